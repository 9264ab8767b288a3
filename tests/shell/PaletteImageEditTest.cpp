// Paletted pictures edited in the docked bitmap editor keep the palette their file gives them: one pencil
// click in another palette entry, saved, and the RES read back by the tests' own reader and DIB parser
// gives the file's palette and exactly that one pixel changed. A 1-bit icon whose table is not black and
// white used to come back all black.
#include "../rccompiler/CompilerSupport.h"
#include "MainWindowTesting.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerGrid.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "editors/koAtelierBitmap.h"
#include "kinds/ResourceKindUnits.h"
#include "shell/koAtelierFrame.h"

#include <QAbstractScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int Side = 16;

struct TPictureCase {
    const char* What;
    uint16_t Type; // RT_ICON or RT_BITMAP
    int Bits;
    std::vector<uint32_t> Palette; // $RRGGBB
    int Background;                // palette index of every pixel
    int Pen;                       // palette index the click draws
};

int RowSize(int Width, int Bits) { return ((Width * Bits + 31) / 32) * 4; }

// The colour an independent reader gives a pixel the AND mask leaves transparent.
constexpr uint32_t Transparent = 0xFF000000u;
// Where the icons have a transparent pixel (AND bit set, colour entry 0).
const QPoint Hole(0, 0);

// A DIB filled with one palette index; an icon's has twice the height and an AND mask that leaves only
// Hole transparent.
QByteArray Dib(const TPictureCase& Case)
{
    const bool icon = Case.Type == RT_ICON;
    const int rowSize = RowSize(Side, Case.Bits), maskRow = RowSize(Side, 1);
    QByteArray dib;
    auto u16 = [&](uint16_t v) { dib.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
    u32(40);
    u32(Side);
    u32(icon ? 2 * Side : Side);
    u16(1);
    u16(uint16_t(Case.Bits));
    u32(0);
    u32(uint32_t(Side * (rowSize + (icon ? maskRow : 0))));
    u32(0), u32(0);
    u32(uint32_t(Case.Palette.size()));
    u32(0);
    for (uint32_t rgb : Case.Palette) u32(rgb); // RGBQUAD: blue, green, red, 0
    QByteArray row(rowSize, '\0');
    for (int x = 0; x < Side; ++x) {
        const int bit = x * Case.Bits;
        row[bit / 8] = char(uint8_t(row[bit / 8]) | (Case.Background << (8 - Case.Bits - bit % 8)));
    }
    QByteArray rows;
    for (int y = 0; y < Side; ++y) {
        QByteArray line = row;
        if (icon && y == Hole.y()) {
            const int bit = Hole.x() * Case.Bits;
            line[bit / 8] = char(uint8_t(line[bit / 8]) & ~(((1 << Case.Bits) - 1) << (8 - Case.Bits - bit % 8)));
        }
        rows.prepend(line); // bottom-up
    }
    dib.append(rows);
    if (icon) {
        QByteArray mask(Side * maskRow, '\0');
        mask[(Side - 1 - Hole.y()) * maskRow + Hole.x() / 8] = char(0x80 >> (Hole.x() % 8));
        dib.append(mask);
    }
    return dib;
}

// What an independent reader sees in a DIB: its colour table and the colour of every pixel, top down.
// An icon pixel under a set AND bit is Transparent when its colour leaves the screen as it is: entry 0 at
// 1 bit (a monochrome icon's bits, not its table, decide), black above.
struct TDibPicture {
    int Bits = 0;
    std::vector<uint32_t> Palette;
    std::vector<uint32_t> Pixels;
};

TDibPicture ReadDib(const QByteArray& Data, bool Icon)
{
    TBinaryReader r(Data);
    TDibPicture p;
    const uint32_t headerSize = r.U32(0, "header");
    const int width = int(r.U32(4, "width"));
    const int height = int(r.U32(8, "height")) / (Icon ? 2 : 1);
    p.Bits = r.U16(14, "bits");
    const uint32_t used = r.U32(32, "colours used");
    const int colours = used ? int(used) : 1 << p.Bits;
    for (int i = 0; i < colours; ++i) p.Palette.push_back(r.U32(headerSize + 4 * i, "table") & 0xFFFFFF);
    const int64_t bits = headerSize + 4 * colours, rowSize = RowSize(width, p.Bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int bit = x * p.Bits;
            const uint8_t byte = uint8_t(Data.at(qsizetype(bits + (height - 1 - y) * rowSize + bit / 8)));
            const int index = (byte >> (8 - p.Bits - bit % 8)) & ((1 << p.Bits) - 1);
            const int64_t maskRow = RowSize(width, 1), maskStart = bits + height * rowSize;
            const bool masked = Icon && (uint8_t(Data.at(qsizetype(maskStart + (height - 1 - y) * maskRow + x / 8))) &
                                         (0x80 >> (x % 8)));
            const uint32_t colour = p.Palette.at(size_t(index));
            const bool clear = p.Bits == 1 ? index == 0 : colour == 0;
            p.Pixels.push_back(masked ? (clear ? Transparent : ~colour) : colour);
        }
    return p;
}

// Distinct colours that are not the standard ones; black first, as the transparent pixels' colour.
std::vector<uint32_t> Ramp(int Count)
{
    std::vector<uint32_t> palette{0x000000};
    for (int i = 1; i < Count; ++i) {
        const uint32_t v = uint32_t(i * 255 / (Count - 1));
        palette.push_back((v << 16) | ((255 - v) << 8) | ((v * 7 + 40) & 0xFF));
    }
    return palette;
}

TColorArray AsColors(const std::vector<uint32_t>& Palette)
{
    TColorArray colors;
    for (uint32_t rgb : Palette) colors.push_back(RGBColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
    return colors;
}

class PaletteImageEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorToolPen_Initialize();
        koBitmapEditorColorPickerGrid_Initialize();
        koAtelierBitmap_Initialize();
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierBitmap_Finalize();
        koBitmapEditorColorPickerGrid_Finalize();
        koBitmapEditorToolPen_Finalize();
        FinalizeResourceKinds();
    }
    QPoint At(TBitmapEditor* Editor, int X, int Y) const
    {
        const QPoint corner = Editor->Image()->BitmapToControl(QPoint(X, Y));
        const QPoint next = Editor->Image()->BitmapToControl(QPoint(X + 1, Y + 1));
        return Form->mapFromGlobal(Editor->Image()->viewport()->mapToGlobal((corner + next) / 2));
    }
    TCustomResourceItem* Item(uint16_t Type, uint16_t Name) const
    {
        TResourceItemList* items = Form->FrameAtelier()->ResourceModule()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (items->Items(i)->ResourceType() == Ord(Type) && items->Items(i)->Name() == Ord(Name))
                return items->Items(i);
        return nullptr;
    }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
};

} // namespace

TEST_F(PaletteImageEdit, PencilClickKeepsTheFilesPaletteThroughSaveAndReadBack)
{
    std::vector<uint32_t> sixteen = Ramp(16);
    const std::vector<TPictureCase> cases = {
        {"1-bit icon, green and black", RT_ICON, 1, {0x008000, 0x000000}, 0, 1},
        {"1-bit icon, red and blue", RT_ICON, 1, {0xC00000, 0x0000C0}, 1, 0},
        {"4-bit icon", RT_ICON, 4, sixteen, 2, 7},
        {"8-bit icon", RT_ICON, 8, Ramp(256), 200, 13},
        {"4-bit bitmap", RT_BITMAP, 4, sixteen, 5, 11},
    };
    const QString file = Dir.filePath(QStringLiteral("pictures.res"));
    {
        auto module = std::make_unique<TResourceModule>();
        for (size_t i = 0; i < cases.size(); ++i) {
            auto item = std::make_unique<TResourceItemGeneric>(Ord(uint16_t(i + 1)));
            item->SetResourceType(Ord(cases[i].Type));
            TMemoryStream data;
            data.WriteBytes(Dib(cases[i]));
            data.SetPosition(0);
            item->LoadFromStream(data, data.Size());
            module->Items()->Add(item.release());
        }
        module->SaveToFile(file);
    }
    Form->LoadFile(file);
    Settle();
    const QPoint pixel(3, 4);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].What);
        TCustomResourceItem* item = Item(cases[i].Type, uint16_t(i + 1));
        ASSERT_NE(item, nullptr);
        IResourceItemEditorPtr opened = EditInWindow(*Form, item);
        auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
        ASSERT_NE(frame, nullptr);
        TBitmapEditor* editor = frame->Editor();
        editor->SetMagnification(4);
        Settle();

        // The Palette tab offers the file's colours.
        const TColorArray palette = AsColors(cases[i].Palette);
        ASSERT_TRUE(frame->UsesPalette());
        ASSERT_GE(frame->ColorPickerCount(), 1);
        TColorArray shown;
        ASSERT_TRUE(frame->ColorPicker(0)->GetPalette(shown));
        EXPECT_EQ(shown, palette);

        frame->SetColorPrimaryIndex(cases[i].Pen);
        QWindow* window = Form->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, At(editor, pixel.x(), pixel.y()));
        QTest::mouseRelease(window, Qt::LeftButton, {}, At(editor, pixel.x(), pixel.y()));
        Settle();
        EXPECT_EQ(editor->GetChangeAction(), QStringLiteral("Pencil"));
    }

    Prompts->SaveName = file;
    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    std::map<QString, QByteArray> saved;
    for (const TResRecord& record : ReadResRecords(ReadAll(file))) saved[record.Type + record.Name] = record.Data;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].What);
        const QString key = QStringLiteral("#%1#%2").arg(cases[i].Type).arg(i + 1);
        ASSERT_TRUE(saved.count(key));
        const TDibPicture picture = ReadDib(saved[key], cases[i].Type == RT_ICON);
        EXPECT_EQ(picture.Bits, cases[i].Bits);
        EXPECT_EQ(picture.Palette, cases[i].Palette);
        std::vector<uint32_t> expected(size_t(Side * Side), cases[i].Palette[size_t(cases[i].Background)]);
        expected[size_t(pixel.y() * Side + pixel.x())] = cases[i].Palette[size_t(cases[i].Pen)];
        if (cases[i].Type == RT_ICON) expected[size_t(Hole.y() * Side + Hole.x())] = Transparent;
        EXPECT_EQ(picture.Pixels, expected);
    }
}
