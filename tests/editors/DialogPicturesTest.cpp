// Pictures that static controls of a dialog name, in the dialog editor: one decoding of the part shown,
// shared by every control naming the picture, made on a worker and charged to the module's budget; a
// pending frame until it comes, the missing-image frame past the budget.
#include "editors/koAtelierDialog.h"
#include "editors/koDialogControlFactory.h"
#include "editors/koDialogForm.h"

#include "kinds/DialogControlPictures.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemIconCursor.h"
#include "model/OrdinalIdent.h"
#include "model/PictureBudget.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace dialog_pictures_test {

constexpr uint32_t SsIcon = 3, SsBitmap = 14, SsRealSizeImage = 0x800;

void Put16(QByteArray& D, uint32_t V) { D.append(char(V & 0xFF)).append(char((V >> 8) & 0xFF)); }
void Put32(QByteArray& D, uint32_t V)
{
    Put16(D, V & 0xFFFF);
    Put16(D, V >> 16);
}

// A Side x Side RLE8 DIB of two colours: the top Band rows red, the rest blue, as compact runs.
QByteArray Rle8Dib(int Side, int Band)
{
    QByteArray runs;
    // Rows bottom-up: blue rows first.
    for (int y = Side - 1; y >= 0; --y) {
        int left = Side;
        const char index = y < Band ? 1 : 0;
        while (left > 0) {
            const int n = std::min(left, 255);
            runs.append(char(n)).append(index);
            left -= n;
        }
        runs.append('\0').append('\0');
    }
    runs.append('\0').append('\1');
    QByteArray d;
    Put32(d, 40);
    Put32(d, uint32_t(Side));
    Put32(d, uint32_t(Side));
    Put16(d, 1);
    Put16(d, 8);
    Put32(d, 1); // BI_RLE8
    Put32(d, uint32_t(runs.size()));
    Put32(d, 0);
    Put32(d, 0);
    Put32(d, 2);
    Put32(d, 0);
    Put32(d, 0x000000FF); // index 0: blue (RGBQUAD bytes B, G, R)
    Put32(d, 0x00FF0000); // index 1: red
    return d + runs;
}

QByteArray Png(int Side, QRgb Color)
{
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The group of one PNG icon image of ordinal 1.
QByteArray IconGroup(int Side, int Bytes)
{
    QByteArray d;
    Put16(d, 0);
    Put16(d, 1);
    Put16(d, 1);
    d.append(char(Side >= 256 ? 0 : Side)).append(char(Side >= 256 ? 0 : Side)).append('\0').append('\0');
    Put16(d, 1);
    Put16(d, 32);
    Put32(d, uint32_t(Bytes));
    Put16(d, 1);
    return d;
}

class DialogPictures : public ::testing::Test {
public:
    void SetUp() override
    {
        koResourceItemBitmap_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceItemDialogControls_Initialize();
    }
    template <class T>
    void Add(const TResourceIdent& Name, const QByteArray& Data)
    {
        auto* item = new T(Name);
        Module.Items()->Add(item);
        TBytesStream stream(Data);
        item->LoadFromStream(stream, stream.Size());
    }
    // A dialog of Count controls of Style naming picture 1, 9 x 5 units each, in rows.
    TDialogResourceItem* AddDialog(uint32_t Style, int Count)
    {
        auto* dialog = new TDialogResourceItem(Ord(1));
        dialog->SetStyle(0x80C800C8);
        dialog->Font()->SetName(QStringLiteral("MS Shell Dlg"));
        dialog->Font()->SetSize(8);
        dialog->SetWidth(400);
        dialog->SetHeight(300);
        for (int i = 0; i < Count; ++i) {
            TDialogResourceItemControl* c = dialog->Items()->Add();
            c->SetControlClassName(QStringLiteral("Static"));
            c->SetStyle(0x50000000 | Style);
            c->SetLeft(uint16_t(i % 40 * 10));
            c->SetTop(uint16_t(i / 40 * 6));
            c->SetWidth(9);
            c->SetHeight(5);
            c->ID()->SetOrdinalValue(uint16_t(100 + i));
            c->SetText(Ord(1));
        }
        Module.Items()->Add(dialog);
        return dialog;
    }
    // Sized first, or as the window opens an editor: given its dialog before its pane has a size.
    void Open(TDialogResourceItem* Dialog, bool SizedFirst = true)
    {
        Dialog_ = Dialog;
        Editor = std::make_unique<TFrameAtelierDialog>();
        if (SizedFirst) {
            Editor->resize(900, 700);
            Editor->show();
        }
        Editor->SetResourceItem(Dialog);
        Editor->resize(900, 700);
        Editor->show();
    }
    std::vector<TDialogStaticControl*> Statics() const
    {
        std::vector<TDialogStaticControl*> found;
        for (int i = 0; i < Dialog_->Items()->Count(); ++i)
            if (TDialogDesignerControl* control = Editor->DesignerControlOf(Dialog_->Items()->Items(i)))
                if (auto* image = qobject_cast<TDialogStaticControl*>(control->LiveControl())) found.push_back(image);
        return found;
    }
    // Runs the event loop until no control waits for its picture (at most 20 s).
    void Settle()
    {
        for (int i = 0; i < 2000; ++i) {
            bool pending = false;
            for (TDialogStaticControl* control : Statics())
                pending = pending || !control->Picture() || control->Picture()->State() == TDialogControlPicture::psPending;
            if (!pending) return;
            QTest::qWait(10);
        }
        FAIL() << "pictures still pending";
    }

    TResourceModule Module;
    TDialogResourceItem* Dialog_ = nullptr;
    std::unique_ptr<TFrameAtelierDialog> Editor;
};

// Every control naming one big picture shows its own corner of it from one decoding of that corner:
// the module's budget holds the pixels of one control, not of the picture, nor of one per control.
TEST_F(DialogPictures, OneDecodingOfThePartShownIsShared)
{
    const struct {
        const char* Case;
        uint32_t Style;
        QRgb Corner; // the colour the controls show
    } cases[] = {
        {"RLE8 bitmap", SsBitmap, qRgb(255, 0, 0)},
        {"PNG icon image at its real size", SsIcon | SsRealSizeImage, qRgb(10, 200, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Editor.reset();
        Module.Clear();
        const int side = 2048;
        if (c.Style == SsBitmap) {
            Add<TBitmapResourceItem>(Ord(1), Rle8Dib(side, 64));
        } else {
            const QByteArray png = Png(side, c.Corner);
            Module.BeforeLoad();
            Add<TIconResourceItem>(Ord(1), png);
            Add<TIconGroupResourceItem>(Ord(1), IconGroup(side, int(png.size())));
            Module.AfterLoad();
        }
        const int64_t before = Module.PictureBudget()->Used();
        Open(AddDialog(c.Style, 120));

        // Nothing is decoded while the controls are made: each shows the pending frame.
        std::vector<TDialogStaticControl*> controls = Statics();
        ASSERT_EQ(controls.size(), 120u);
        EXPECT_EQ(Module.PictureBudget()->Used(), before);
        for (TDialogStaticControl* control : controls) {
            ASSERT_NE(control->Picture(), nullptr);
            EXPECT_EQ(control->Picture()->State(), TDialogControlPicture::psPending);
        }
        const QImage pending = controls.front()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_NE(pending.pixelColor(pending.width() / 2, pending.height() / 2), QColor(c.Corner));

        Settle();
        std::set<const TDialogControlPicture*> pictures;
        for (TDialogStaticControl* control : Statics()) pictures.insert(control->Picture());
        ASSERT_EQ(pictures.size(), 1u);
        const TDialogControlPicture* picture = *pictures.begin();
        ASSERT_EQ(picture->State(), TDialogControlPicture::psReady) << picture->Message().toStdString();
        // The part one control shows: a few dozen pixels, charged once.
        const QSize shown = controls.front()->size();
        EXPECT_LE(picture->Image().width(), shown.width());
        EXPECT_LE(picture->Image().height(), shown.height());
        EXPECT_EQ(Module.PictureBudget()->Used() - before, picture->ChargedPixels());
        const QImage painted = Statics().back()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2), QColor(c.Corner));
        Editor.reset();
    }
}

// A picture the budget cannot hold shows the missing-image frame, and the window carries on.
TEST_F(DialogPictures, PastTheBudgetTheMissingFrameShows)
{
    Add<TBitmapResourceItem>(Ord(1), Rle8Dib(512, 16));
    Module.PictureBudget()->SetLimit(100);
    Open(AddDialog(SsBitmap, 3));
    Settle();
    for (TDialogStaticControl* control : Statics()) {
        ASSERT_NE(control->Picture(), nullptr);
        EXPECT_EQ(control->Picture()->State(), TDialogControlPicture::psMissing);
        EXPECT_FALSE(control->Picture()->Message().isEmpty());
        EXPECT_EQ(control->Image(), DialogMissingImage(IDialogStaticImageControl::itBitmap));
    }
    EXPECT_EQ(Module.PictureBudget()->Used(), 0);
}

// A picture control costs by the pixels it can show within its dialog, not as one plain control.
TEST_F(DialogPictures, APictureCostsByThePixelsItShows)
{
    TDialogResourceItem* dialog = AddDialog(SsBitmap, 2);
    TDialogResourceItemControl* small = dialog->Items()->Items(0);
    TDialogResourceItemControl* large = dialog->Items()->Items(1);
    large->SetLeft(0);
    large->SetTop(0);
    large->SetWidth(400);
    large->SetHeight(300);
    EXPECT_EQ(DialogControlCost(*small), 1);
    EXPECT_GT(DialogControlCost(*large), 50);
    // Beyond the dialog nothing more shows.
    large->SetWidth(32000);
    large->SetHeight(32000);
    EXPECT_LT(DialogControlCost(*large), 100);
}


// An icon image as its resource holds it: a DIB of twice the height, the colour rows of Bits bits (palette
// images index their table: 0 the colour Inside, 1 black) and the AND mask, whose set bits make the
// top-left Clear x Clear pixels transparent; 32-bit rows carry alpha (0 where masked).
QByteArray IconDib(int Side, int Bits, QRgb Inside, int Clear)
{
    const int colors = Bits <= 8 ? 1 << Bits : 0;
    QByteArray d;
    Put32(d, 40);
    Put32(d, uint32_t(Side));
    Put32(d, uint32_t(Side * 2));
    Put16(d, 1);
    Put16(d, uint32_t(Bits));
    Put32(d, 0);
    Put32(d, 0);
    Put32(d, 0);
    Put32(d, 0);
    Put32(d, 0);
    Put32(d, 0);
    for (int i = 0; i < colors; ++i) Put32(d, i == 0 ? (Inside & 0xFFFFFF) : 0);
    const auto masked = [&](int X, int Y) { return X < Clear && Y < Clear; };
    const int stride = (Side * Bits + 31) / 32 * 4;
    for (int y = Side - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < Side; ++x) {
            if (Bits == 24 || Bits == 32) {
                const int at = x * Bits / 8;
                const bool clear = masked(x, y);
                row[at] = char(clear ? 0 : qBlue(Inside));
                row[at + 1] = char(clear ? 0 : qGreen(Inside));
                row[at + 2] = char(clear ? 0 : qRed(Inside));
                if (Bits == 32) row[at + 3] = char(clear ? 0 : 255);
            }
            // Palette images: index 0 (Inside) everywhere; masked pixels index 0 too, the mask clears them.
        }
        d += row;
    }
    const int maskStride = (Side + 31) / 32 * 4;
    for (int y = Side - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < Side; ++x)
            if (masked(x, y)) row[x / 8] = char(uint8_t(row[x / 8]) | (0x80 >> (x % 8)));
        d += row;
    }
    return d;
}

// The group naming images FirstId.. of the given sides, bit counts and byte counts.
QByteArray IconGroupOf(int FirstId, const std::vector<std::tuple<int, int, int>>& Images)
{
    QByteArray d;
    Put16(d, 0);
    Put16(d, 1);
    Put16(d, uint32_t(Images.size()));
    int id = FirstId;
    for (const auto& [side, bits, bytes] : Images) {
        d.append(char(side >= 256 ? 0 : side)).append(char(side >= 256 ? 0 : side));
        d.append(char(bits < 8 ? 1 << bits : 0)).append('\0');
        Put16(d, 1);
        Put16(d, uint32_t(bits));
        Put32(d, uint32_t(bytes));
        Put16(d, uint32_t(id++));
    }
    return d;
}

struct TIconCase {
    const char* Case;
    int Bits; // 0: PNG
};

class DialogIconPictures : public DialogPictures, public ::testing::WithParamInterface<TIconCase> {};

// An ICON control of 20 x 20 units shows its group's image as the system shows it: the image of the icon
// size, in its colours, clear where its mask says; whatever the image's format; also where the editor's
// pane had no size yet when the control was made (it showed one pixel of the icon).
TEST_P(DialogIconPictures, AnIconControlShowsTheGroupsImageWithItsMask)
{
    const TIconCase& c = GetParam();
    const QRgb inside = qRgb(0, 128, 0), small = qRgb(255, 0, 0);
    QByteArray big;
    if (c.Bits) {
        big = IconDib(32, c.Bits, inside, 8);
    } else {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(inside);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) image.setPixel(x, y, qRgba(0, 0, 0, 0));
        QBuffer buffer(&big);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const int bits = c.Bits ? c.Bits : 32;
    const QByteArray little = IconDib(16, bits, small, 0);
    Module.BeforeLoad();
    Add<TIconResourceItem>(Ord(1), little);
    Add<TIconResourceItem>(Ord(2), big);
    Add<TIconGroupResourceItem>(Ord(1), IconGroupOf(1, {{16, bits, int(little.size())}, {32, bits, int(big.size())}}));
    Module.AfterLoad();
    TDialogResourceItem* dialog = AddDialog(SsIcon, 1);
    TDialogResourceItemControl* control = dialog->Items()->Items(0);
    control->SetLeft(7);
    control->SetTop(7);
    control->SetWidth(20);
    control->SetHeight(20);
    Open(dialog, false);
    Settle();
    std::vector<TDialogStaticControl*> statics = Statics();
    ASSERT_EQ(statics.size(), 1u);
    ASSERT_NE(statics[0]->Picture(), nullptr);
    EXPECT_EQ(statics[0]->Picture()->State(), TDialogControlPicture::psReady) << statics[0]->Picture()->Message().toStdString();
    // Through the dialog form, as the person sees it: the form shows through where the mask clears.
    QWidget* form = statics[0]->parentWidget();
    const QImage painted = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = statics[0]->mapTo(form, QPoint(0, 0));
    statics[0]->hide();
    const QImage bare = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    statics[0]->show();
    EXPECT_EQ(painted.pixelColor(origin + QPoint(20, 20)), QColor(inside));
    EXPECT_NE(bare.pixelColor(origin + QPoint(20, 20)), QColor(inside));
    EXPECT_EQ(painted.pixelColor(origin + QPoint(3, 3)), bare.pixelColor(origin + QPoint(3, 3)));
}

INSTANTIATE_TEST_SUITE_P(Formats, DialogIconPictures,
                         ::testing::Values(TIconCase{"1bit", 1}, TIconCase{"4bits", 4}, TIconCase{"8bits", 8},
                                           TIconCase{"24bits", 24}, TIconCase{"32bits", 32}, TIconCase{"PNG", 0}),
                         [](const ::testing::TestParamInfo<TIconCase>& Info) { return std::string(Info.param.Case); });

} // namespace dialog_pictures_test
