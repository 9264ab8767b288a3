// Big PNG pictures chosen in the main window: the bitmap editor reads them on a worker thread, straight into
// its one picture (no copy of the item's decoding, nor of its own beside it), and shows the pixels the item's
// own decoding gives; Esc stops a reading. The previews decode raw PNG and JPEG data at the size they show.
#include "FrameStripTesting.h"
#include <gtest/gtest.h>

#include "MainWindowTesting.h"
#include "../platform/PeerTools.h"
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmapeditor/koBitmapEditorLayerList.h"
#include "bitmapeditor/koBitmapEditorLayerRow.h"
#include "bitmaptools/tools/koBitmapEditorToolFloodFill.h"
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/EditorPictureRead.h"
#include "editors/koAtelierBitmap.h"
#include "fixtures/PatternPictures.h"
#include "fixtures/PoolHeld.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemPNG.h"
#include "platform/Bitmap.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/MappedFiles.h"
#include "platform/PictureWorkers.h"
#include "model/ItemPendingWrite.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koTreeView.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/koResourceViewGraphics.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <QTimer>
#include <QImage>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QLabel>
#include <QSplitter>
#include <QTemporaryDir>
#include <thread>
#include <QtEndian>
#include <QtTest/QTest>
#include <QCloseEvent>
#include <QWindow>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string>

namespace {

const QString Corpus = QStringLiteral(ATELIER_FUZZ_CORPUS);
constexpr int64_t MiB = int64_t(1) << 20;

int64_t StatusBytes(const char* Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(Field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// The resident peak from now on: the kernel's high-water mark is set back to what is resident now.
class TPeakMeter {
public:
    TPeakMeter()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        FStart = StatusBytes("VmRSS");
    }
    int64_t Growth() const { return StatusBytes("VmHWM") - FStart; }

private:
    int64_t FStart = 0;
};

// A PNG written here from its samples (zlib through qCompress, CRCs by hand), so that every colour type
// and depth can be made exactly: Rows are the filtered-free rows as stored, Trns the tRNS chunk's body,
// Plte the PLTE chunk's.
QByteArray Png(int Width, int Height, int ColorType, int Depth, const std::function<QByteArray(int y)>& Row,
               const QByteArray& Trns = {}, const QByteArray& Plte = {})
{
    const auto crc = [](const QByteArray& Data) {
        uint32_t c = 0xFFFFFFFFu;
        for (const char ch : Data) {
            c ^= uint8_t(ch);
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    // Each returns a QByteArray, not the builder of its sum, whose parts would be gone.
    const auto be32 = [](uint32_t v) -> QByteArray {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto chunk = [&](const char* Type, const QByteArray& Body) -> QByteArray {
        const QByteArray typed = QByteArray(Type) + Body;
        return be32(uint32_t(Body.size())) + typed + be32(crc(typed));
    };
    QByteArray raw;
    for (int y = 0; y < Height; ++y) {
        raw += '\0';
        raw += Row(y);
    }
    QByteArray header = be32(uint32_t(Width)) + be32(uint32_t(Height));
    header += char(Depth);
    header += char(ColorType);
    header += QByteArray(3, '\0');
    QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header);
    if (!Plte.isEmpty()) png += chunk("PLTE", Plte);
    if (!Trns.isEmpty()) png += chunk("tRNS", Trns);
    return png + chunk("IDAT", qCompress(raw, 6).mid(4)) + chunk("IEND", {});
}

// A RES file of the given entries (type, name, data).
void WriteRes(const QString& Name, const QList<std::tuple<uint16_t, uint16_t, QByteArray>>& Entries)
{
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    auto dword = [](uint32_t v) -> QByteArray { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto word = [](uint16_t v) -> QByteArray { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    auto header = [&](uint32_t Size, uint16_t Type, uint16_t Id) -> QByteArray {
        return dword(Size) + dword(32) + word(0xFFFF) + word(Type) + word(0xFFFF) + word(Id) + dword(0) +
               word(Type ? 0x1030 : 0) + word(Type ? 0x0409 : 0) + dword(0) + dword(0);
    };
    file.write(header(0, 0, 0));
    for (const auto& [type, id, data] : Entries) {
        file.write(header(uint32_t(data.size()), type, id));
        file.write(data);
        file.write(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
}

class BigPictureLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koResourceViewGraphics_Initialize();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koAtelierBitmap_Initialize();
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierBitmap_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koResourceViewGraphics_Finalize();
        FinalizeResourceKinds();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    void Open(const QString& File)
    {
        Prompts->Errors.clear();
        Prompts->OpenName = File;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    }
    // Clicks Item in the tree, as a person chooses it; the workspace's deferred selection is run at once.
    // Unsettled, the editor is given back as the click leaves it, before the window runs on.
    TFrameAtelierBitmap* Click(TCustomResourceItem* Item, bool Settled = true)
    {
        TFrameAtelier* frame = Form->FrameAtelier();
        QTreeWidgetItem* node = frame->FindItemNode(Item);
        EXPECT_NE(node, nullptr);
        if (!node) return nullptr;
        for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
        TTreeView* tree = frame->TreeViewResources();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        if (frame->SelectPending()) frame->TimerSelectTimer();
        if (Settled) Settle();
        IResourceItemEditorPtr opened = frame->GetResourceItemEditor();
        return opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    }
    // Lets the window run until the editor has its picture; no refusal shows in its pane.
    void AwaitPicture(TFrameAtelierBitmap* Editor)
    {
        EXPECT_TRUE(QTest::qWaitFor([Editor] { return !Editor->Loading(); }, 300000));
        Settle();
        TFrameAtelier* frame = Form->FrameAtelier();
        EXPECT_FALSE(frame->FrameEditError()->isVisible()) << frame->FrameEditError()->Text().toStdString();
    }
    // A pencil stroke across the picture at Row (a fraction of its height; the middle unless told), as the
    // mouse draws it, the whole picture in view and the focus on it.
    void PenStroke(TBitmapEditor* Editor, double Row = 0.5)
    {
        const QPoint size = Editor->GetImageSize();
        Editor->SetTool(Editor->ToolByIdent(QStringLiteral("pen")));
        // Without the zoom's animation moving the picture under the mouse.
        Editor->SetAnimateZoom(false);
        Editor->SetMagnification(0);
        Settle();
        // Laid out and painted, as the person sees it before drawing.
        Form->grab();
        Editor->Image()->setFocus();
        Settle();
        QAbstractScrollArea* view = Editor->Image();
        const auto at = [&](int X, int Y) {
            return Form->mapFromGlobal(view->viewport()->mapToGlobal(Editor->Image()->BitmapToControl(QPoint(X, Y))));
        };
        const int y = int(size.y() * Row);
        const QPoint from = at(size.x() / 2 - size.x() / 5, y), to = at(size.x() / 2 + size.x() / 5, y);
        ASSERT_TRUE(view->viewport()->rect().contains(view->viewport()->mapFrom(Form.get(), from)));
        QWindow* window = Form->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        Settle();
    }
    // A file of one picture opened, the picture chosen and stroked across its middle with the pen.
    void OpenAndStroke(const QString& File, uint16_t Type, const QByteArray& Data, TFrameAtelierBitmap*& Frame)
    {
        ASSERT_NO_FATAL_FAILURE(WriteRes(File, {{Type, 1, Data}}));
        ASSERT_NO_FATAL_FAILURE(Open(File));
        Frame = Click(Module()->Items()->Items(0));
        ASSERT_NE(Frame, nullptr);
        AwaitPicture(Frame);
        ASSERT_NO_FATAL_FAILURE(PenStroke(Frame->Editor(), 0.5));
    }
    // Ctrl+S where the focus is, without an error; Records are the saved file's, read back field by field.
    void SaveWithKey(const QString& File, std::map<std::pair<int, int>, QByteArray>& Records);
    QTemporaryDir Dir;
    TMainWindowUnits Units;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
};

// The pixels the item's own decoding gives the editor (its picture and masks as the synchronous load
// takes them), ARGB with alpha, and the depth it reports.
std::vector<TColor32> ItemPixels(TCustomResourceItem* Item, int& BitCount)
{
    auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(Item);
    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    transparent->GetBitmaps(bitmap, mask, inverse);
    BitCount = bitmap->BitCount();
    std::vector<TColor32> pixels;
    for (int y = 0; y < bitmap->Height(); ++y) {
        const uint8_t* row = std::as_const(*bitmap).ScanLine(y);
        for (int x = 0; x < bitmap->Width(); ++x) {
            const uint8_t* p = row + x * (BitCount / 8);
            const TColor32 rgb = TColor32(p[2]) << 16 | TColor32(p[1]) << 8 | p[0];
            const bool masked = mask && !((mask->ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1);
            pixels.push_back(BitCount == 32 ? rgb | TColor32(p[3]) << 24 : masked ? rgb : rgb | 0xFF000000u);
        }
    }
    return pixels;
}

} // namespace

// Every colour type and depth a big PNG image comes in, as an icon image and as a PNG item: read in the
// background, the editor holds the pixels and the depth that the item's own decoding gives, and the item
// was not decoded on the window's thread for it.
TEST_F(BigPictureLoad, BackgroundReadingGivesThePixelsOfTheItemsOwnDecoding)
{
    constexpr int Side = 1024;
    // Samples of a row of each kind: gradients across, a band of transparency where the type has it.
    const auto grey = [](int Depth) {
        return [Depth](int y) {
            QByteArray row((Side * Depth + 7) / 8, '\0');
            for (int x = 0; x < Side; ++x) {
                const int value = (x + y) % (1 << std::min(Depth, 8));
                if (Depth == 16) {
                    row[2 * x] = char(value);
                    row[2 * x + 1] = char(x);
                } else if (Depth == 8) {
                    row[x] = char(value);
                } else {
                    row[x * Depth / 8] = char(row[x * Depth / 8] | value << (8 - Depth - (x * Depth) % 8));
                }
            }
            return row;
        };
    };
    const auto rgb = [](int Channels, int Depth) {
        return [Channels, Depth](int y) {
            const int bytes = Depth / 8;
            QByteArray row(Side * Channels * bytes, '\0');
            for (int x = 0; x < Side; ++x)
                for (int c = 0; c < Channels; ++c) {
                    // Alpha: clear in a band, half in another, opaque elsewhere.
                    const int value = c == 3 || (Channels == 2 && c == 1) ? (y < 64 ? 0 : y < 128 ? 128 : 255) : (x * (c + 1) + y) & 0xFF;
                    for (int b = 0; b < bytes; ++b) row[(x * Channels + c) * bytes + b] = char(b == 0 ? value : x & 0xFF);
                }
            return row;
        };
    };
    const struct {
        const char* Name;
        QByteArray Data;
    } pngs[] = {
        {"grey 1", Png(Side, Side, 0, 1, grey(1))},
        {"grey 4 with a transparent grey", Png(Side, Side, 0, 4, grey(4), QByteArray("\0\x03", 2))},
        {"grey 8", Png(Side, Side, 0, 8, grey(8))},
        {"grey 16", Png(Side, Side, 0, 16, grey(16))},
        {"grey and alpha 8", Png(Side, Side, 4, 8, rgb(2, 8))},
        {"RGB 8 (opaque)", Png(Side, Side, 2, 8, rgb(3, 8))},
        {"RGB 8 with a transparent colour", Png(Side, Side, 2, 8, rgb(3, 8), QByteArray("\0\x05\0\x06\0\x07", 6))},
        {"RGB 16", Png(Side, Side, 2, 16, rgb(3, 16))},
        {"RGBA 8", Png(Side, Side, 6, 8, rgb(4, 8))},
        {"RGBA 16", Png(Side, Side, 6, 16, rgb(4, 16))},
    };
    QList<std::tuple<uint16_t, uint16_t, QByteArray>> entries;
    uint16_t id = 1;
    for (const auto& png : pngs) {
        entries.append({RT_ICON, id++, png.Data});
        entries.append({RT_RCDATA, id++, png.Data});
    }
    const QString file = Dir.filePath(QStringLiteral("pngs.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, entries));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    ASSERT_EQ(Module()->Items()->Count(), entries.size());
    for (int i = 0; i < Module()->Items()->Count(); ++i) {
        TCustomResourceItem* item = Module()->Items()->Items(i);
        // Odd names are icon images, even ones RCDATA that the PNG kind takes.
        const int name = item->NameInteger();
        SCOPED_TRACE(std::string(pngs[(name - 1) / 2].Name) + (name % 2 ? " as an icon image" : " as a PNG item"));
        ASSERT_TRUE(name % 2 ? qobject_cast<TIconResourceItem*>(item) != nullptr : qobject_cast<TPNGResourceItem*>(item) != nullptr)
            << item->metaObject()->className();
        TFrameAtelierBitmap* editor = Click(item);
        ASSERT_NE(editor, nullptr);
        AwaitPicture(editor);
        ASSERT_FALSE(editor->Loading());
        if (auto* icon = qobject_cast<TIconResourceItem*>(item)) EXPECT_EQ(icon->DecodeCount(), 0);
        ASSERT_EQ(editor->Editor()->GetLayers()->GetCount(), 1);
        const TBitmap32& layer = editor->Editor()->GetLayers()->GetLayer(0)->GetBitmap();
        ASSERT_EQ(layer.Width(), Side);
        ASSERT_EQ(layer.Height(), Side);
        // What the editor would have read on the window's thread.
        int bits = 0;
        const std::vector<TColor32> expected = ItemPixels(item, bits);
        EXPECT_EQ(editor->PixelFormat(), bits == 32 ? pf32bit : pf24bit);
        int wrong = 0;
        QString first;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                if (layer.ScanLine(y)[x] != expected[size_t(y) * Side + x] && wrong++ == 0)
                    first = QStringLiteral("(%1, %2): %3, the item %4")
                                .arg(x).arg(y).arg(layer.ScanLine(y)[x], 8, 16, QLatin1Char('0'))
                                .arg(expected[size_t(y) * Side + x], 8, 16, QLatin1Char('0'));
        EXPECT_EQ(wrong, 0) << first.toStdString();
        // Icon images this big are shown read-only (and say so); PNG items are edited.
        const bool icon = name % 2;
        EXPECT_EQ(editor->Editor()->isEnabled(), !icon);
        EXPECT_EQ(editor->PanelLoading->isVisible(), icon);
    }
    EXPECT_FALSE(Form->Dirty());
}

// Bitmaps not decoded yet (RLE8, RLE4 and plain; 32-bit ones read from their rows where they lie) and GIF images of 2^20 pixels are read by the editor on a
// worker, as big PNGs are: the editor holds the pattern's pixels with the depth and palette the picture has,
// and a stroke is written back into the item at that depth, the pixels away from it the pattern's.
TEST_F(BigPictureLoad, BitmapsAndGifsAreReadOnAWorkerWithTheirPixelsDepthAndPalette)
{
    using namespace PatternPictures;
    koBitmapEditorToolPen_Initialize();
    constexpr int Side = 1024;
    const struct {
        const char* Name;
        uint16_t Type;
        QByteArray Data;
        int BitCount;
        int KeyIndex;
        TPixelFormat Format;
        int Colors;
    } cases[] = {
        {"RLE8 bitmap", RT_BITMAP, PatternDib(Side, Side, 8), 8, -1, pf8bit, 256},
        {"RLE4 bitmap", RT_BITMAP, PatternDib(Side, Side, 4), 4, -1, pf4bit, 16},
        {"24-bit bitmap", RT_BITMAP, PatternDib(Side, Side, 24), 24, -1, pf24bit, 0},
        {"32-bit bitmap", RT_BITMAP, PatternDib(Side, Side, 32), 32, -1, pf32bit, 0},
        {"32-bit bitmap, top-down", RT_BITMAP, PatternDib(Side, Side, 32, true), 32, -1, pf32bit, 0},
        {"GIF image with a transparent index", RT_RCDATA, PatternGif(Side, Side, 5), 8, 5, pf8bit, 256},
        {"GIF image", RT_RCDATA, PatternGif(Side, Side), 8, -1, pf8bit, 256},
    };
    QList<std::tuple<uint16_t, uint16_t, QByteArray>> entries;
    for (uint16_t i = 0; i < std::size(cases); ++i) entries.append({cases[i].Type, uint16_t(i + 1), cases[i].Data});
    const QString file = Dir.filePath(QStringLiteral("patterns.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, entries));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    ASSERT_EQ(Module()->Items()->Count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Name);
        TCustomResourceItem* item = Module()->Items()->Items(i);
        // The worker's road, planned on the window's thread from what the item holds (a GIF's frame, chosen
        // by its button, as its image).
        EXPECT_TRUE(PlanEditorPicture(item).Valid());
        if (auto* gif = qobject_cast<TGIFResourceItem*>(item)) EXPECT_TRUE(PlanEditorPicture(gif->Frame(0)).Valid());
        TFrameAtelierBitmap* editor = Click(item);
        ASSERT_NE(editor, nullptr);
        AwaitPicture(editor);
        ASSERT_EQ(editor->Editor()->GetLayers()->GetCount(), 1);
        const TBitmap32& layer = editor->Editor()->GetLayers()->GetLayer(0)->GetBitmap();
        ASSERT_EQ(layer.Width(), Side);
        ASSERT_EQ(layer.Height(), Side);
        int wrong = 0;
        QString first;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const QRgb expected = PatternPixel(x, y, c.BitCount, c.KeyIndex);
                if (layer.ScanLine(y)[x] != expected && wrong++ == 0)
                    first = QStringLiteral("(%1, %2): %3, the pattern %4")
                                .arg(x).arg(y).arg(layer.ScanLine(y)[x], 8, 16, QLatin1Char('0'))
                                .arg(expected, 8, 16, QLatin1Char('0'));
            }
        EXPECT_EQ(wrong, 0) << first.toStdString();
        EXPECT_EQ(editor->PixelFormat(), c.Format);
        ASSERT_EQ(int(editor->Palette().size()), c.Colors);
        for (int k = 0; k < c.Colors; ++k)
            EXPECT_EQ(QRgb(ColorToQRgb(editor->Palette()[size_t(k)])) | 0xFF000000u, PaletteColor(k)) << "entry " << k;
        EXPECT_TRUE(editor->Editor()->isEnabled());
        EXPECT_FALSE(item->Modified());

        ASSERT_NO_FATAL_FAILURE(PenStroke(editor->Editor()));
        EXPECT_TRUE(item->Modified());
        const QPoint away[] = {QPoint(0, 0), QPoint(Side - 1, Side - 1), QPoint(100, 900), QPoint(Side / 2, 40)};
        if (auto* bitmap = qobject_cast<TCustomBitmapResourceItem*>(item)) {
            const TBitmap& written = bitmap->Bitmap();
            EXPECT_EQ(written.BitCount(), c.BitCount);
            const QImage shown = written.ToQImage();
            for (const QPoint at : away) EXPECT_EQ(shown.pixel(at), PatternPixel(at.x(), at.y(), c.BitCount)) << at.x() << ", " << at.y();
        } else {
            const TGIFFrame* frame = qobject_cast<TGIFResourceItem*>(item)->Frame(0)->Frame();
            for (const QPoint at : away) EXPECT_EQ(frame->Pixel(at.x(), at.y()), PatternIndex(at.x(), at.y(), 256)) << at.x() << ", " << at.y();
        }
    }
    koBitmapEditorToolPen_Finalize();
}

// An RLE8 bitmap at the budget (5792 x 5792, 280 KB of runs) is read on a worker: the window goes on while
// it is read (the tree's click is over and the editor says it is reading), Esc stops it, and choosing it
// again reads the whole picture on a worker, which hands its decoding to the item (its preview, larger
// than the screen, reads it reduced).
TEST_F(BigPictureLoad, RleBitmapAtTheBudgetIsReadOnAWorkerAndEscStopsIt)
{
    constexpr int Side = 5792;
    const QString file = Dir.filePath(QStringLiteral("rle.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_BITMAP, 1, PatternPictures::PatternDib(Side, Side, 8)},
                                            {RT_BITMAP, 2, PatternPictures::PatternDib(16, 16, 8)}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    auto* bitmap = qobject_cast<TCustomBitmapResourceItem*>(Module()->Items()->Items(0));
    ASSERT_NE(bitmap, nullptr);
    TCustomResourceItem* small = Module()->Items()->Items(1);
    TFrameAtelierBitmap* editor = Click(bitmap);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Loading());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editor->Loading());
    EXPECT_TRUE(editor->LabelLoading->text().contains(QStringLiteral("stopped")));
    ASSERT_NE(Click(small), nullptr);
    editor = Click(bitmap);
    ASSERT_NE(editor, nullptr);
    AwaitPicture(editor);
    ASSERT_EQ(editor->Editor()->GetImageSize(), QPoint(Side, Side));
    const TBitmap32& layer = editor->Editor()->GetLayers()->GetLayer(0)->GetBitmap();
    for (const QPoint at : {QPoint(0, 0), QPoint(Side - 1, Side - 1), QPoint(2896, 17), QPoint(100, 4000)})
        EXPECT_EQ(layer.ScanLine(at.y())[at.x()], PatternPictures::PatternPixel(at.x(), at.y(), 8)) << at.x() << ", " << at.y();
    EXPECT_TRUE(bitmap->UndecodedFile().isEmpty());
    EXPECT_TRUE(bitmap->PixelsDecoded());
    EXPECT_FALSE(bitmap->Modified());
    EXPECT_TRUE(editor->Editor()->isEnabled());
    EXPECT_FALSE(Form->Dirty());
}

// A cursor of 5792 x 5792 (a 4 KB grey PNG just under the module's budget): the editor holds one picture of
// its size (its layer) with the mask beside it, the window's thread never decodes the item, and an edit
// after the reading is saved into the item as usual.
TEST_F(BigPictureLoad, CursorAtTheBudgetIsReadWithOneCopyOfItsPixels)
{
    ASSERT_NO_FATAL_FAILURE(Open(Corpus + "/res/module--res-cursor-png-5792-x100.res"));
    auto* cursor = dynamic_cast<TCustomIconCursorResourceItem*>(Module()->Items()->Items(0));
    ASSERT_NE(cursor, nullptr);
    const int64_t pixels = int64_t(5792) * 5792;
    TPeakMeter reading;
    TFrameAtelierBitmap* editor = Click(cursor);
    ASSERT_NE(editor, nullptr);
    AwaitPicture(editor);
    Form->grab();
    const int64_t growth = reading.Growth();
    ASSERT_EQ(editor->Editor()->GetImageSize(), QPoint(5792, 5792));
    ASSERT_EQ(editor->Editor()->GetLayers()->GetCount(), 1);
    EXPECT_EQ(cursor->DecodeCount(), 0);
    // The layer (4 bytes a pixel) and the selection mask (1), with room for the window's own: a second copy
    // of the picture, of the item's decoding or of the editor's, would pass it.
    EXPECT_LT(growth, 5 * pixels + 96 * MiB) << growth / MiB << " MiB";
    // The picture is the cursor's: its grey PNG decodes to opaque black and white.
    const TBitmap32& layer = editor->Editor()->GetLayers()->GetLayer(0)->GetBitmap();
    const QImage png = QImage::fromData(IconImagePngAsRead(cursor)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(5792, 5792));
    for (const QPoint at : {QPoint(0, 0), QPoint(5791, 5791), QPoint(2896, 17), QPoint(100, 4000)})
        EXPECT_EQ(layer.ScanLine(at.y())[at.x()], png.pixel(at)) << at.x() << ", " << at.y();
}

// Esc while a big picture is read stops it wherever the focus is (the tree, after the click): the editor
// stays empty and disabled and says so, nothing is changed, and choosing the picture again reads it.
TEST_F(BigPictureLoad, EscStopsTheReadingAndAChoiceReadsAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open(Corpus + "/res/module--res-icon-png-5792-x100.res"));
    TCustomResourceItem* first = Module()->Items()->Items(0);
    TCustomResourceItem* second = Module()->Items()->Items(1);
    TFrameAtelierBitmap* editor = Click(first);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Loading());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, Form->FrameAtelier()->TreeViewResources());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(editor->Loading());
    Settle();
    EXPECT_TRUE(editor->Editor()->GetImageBitmap().Empty());
    EXPECT_FALSE(editor->Editor()->isEnabled());
    EXPECT_TRUE(editor->PanelLoading->isVisible());
    EXPECT_TRUE(editor->LabelLoading->text().contains(QStringLiteral("stopped")));
    EXPECT_FALSE(Form->Dirty());
    // Another picture and then the first again: each read whole.
    for (TCustomResourceItem* item : {second, first}) {
        editor = Click(item);
        ASSERT_NE(editor, nullptr);
        AwaitPicture(editor);
        EXPECT_EQ(editor->Editor()->GetImageSize(), QPoint(5792, 5792));
        // Read, no longer stopped: shown read-only, as icon images this big are.
        EXPECT_TRUE(editor->PanelLoading->isVisible());
        EXPECT_FALSE(editor->LabelLoading->text().contains(QStringLiteral("stopped")));
        EXPECT_TRUE(editor->LabelLoading->text().endsWith(QStringLiteral("it is shown read-only.")));
    }
    EXPECT_FALSE(Form->Dirty());
}

// Icon images are written at most 256 pixels a side: a bigger one read from a file (read on the window's
// thread or in the background alike) is shown read-only and says why, and strokes over it change nothing
// and raise nothing; one of 256 is drawn on and undone as usual.
TEST_F(BigPictureLoad, IconImagesPastTheWritableSizeAreShownReadOnly)
{
    koBitmapEditorToolPen_Initialize();
    koBitmapEditorActionClip_Initialize();
    const auto rows = [](int Side) {
        return [Side](int y) {
            QByteArray row(Side * 4, '\xFF');
            for (int x = 0; x < Side; ++x)
                for (int c = 0; c < 3; ++c) row[x * 4 + c] = char(64 + ((x + y * (c + 1)) & 0x7F));
            return row;
        };
    };
    const struct {
        int Side;
        bool Editable;
    } cases[] = {{256, true}, {257, false}, {1100, false}};
    QList<std::tuple<uint16_t, uint16_t, QByteArray>> entries;
    for (const auto& c : cases) entries.append({RT_ICON, uint16_t(entries.size() + 1), Png(c.Side, c.Side, 6, 8, rows(c.Side))});
    const QString file = Dir.filePath(QStringLiteral("icons.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, entries));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    ASSERT_EQ(Module()->Items()->Count(), entries.size());
    // The line above the picture wraps: it does not widen the editor's pane at the tree's expense.
    const int treeWidth = Form->FrameAtelier()->TreeViewResources()->width();
    for (int i = 0; i < Module()->Items()->Count(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Side);
        TCustomResourceItem* item = Module()->Items()->Items(i);
        const QByteArray read = item->DataBytes();
        TFrameAtelierBitmap* frame = Click(item);
        ASSERT_NE(frame, nullptr);
        AwaitPicture(frame);
        ASSERT_EQ(frame->Editor()->GetImageSize(), QPoint(c.Side, c.Side));
        EXPECT_EQ(frame->Editor()->isEnabled(), c.Editable);
        // The layers too: hiding the picture's layer would change it as a stroke does.
        EXPECT_EQ(frame->PanelLayers->isEnabled(), c.Editable);
        EXPECT_EQ(frame->PanelLoading->isVisible(), !c.Editable);
        if (!c.Editable) {
            EXPECT_EQ(frame->LabelLoading->text(),
                      QStringLiteral("This image is %1 x %1 pixels, more than the 256 a side that icon and cursor images "
                                     "are edited in: it is shown read-only.")
                          .arg(c.Side));
        }
        Form->grab();
        EXPECT_EQ(Form->FrameAtelier()->TreeViewResources()->width(), treeWidth);
        if (!c.Editable) {
            // In a narrow pane the line wraps over as many lines as it needs: none is cut off.
            const QList<int> sizes = frame->Splitter1->sizes();
            frame->Splitter1->setSizes({100, sizes.value(0) + sizes.value(1) - 100});
            Settle();
            Form->grab();
            QLabel* label = frame->LabelLoading;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->width();
            frame->Splitter1->setSizes(sizes);
            Settle();
        }
        // Two strokes: the second is where a refused first one used to end the program.
        for (int stroke = 0; stroke < 2; ++stroke) ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor()));
        if (!c.Editable) {
            // An action's shortcut, the focus in a panel of the editor that stays enabled, or in the frame where
            // its panels are disabled with the picture.
            QWidget* panel = nullptr;
            for (QWidget* w : frame->PanelColors->findChildren<QWidget*>())
                if (!panel && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus) panel = w;
            if (!panel) panel = frame;
            panel->setFocus();
            QImage pasted(8, 8, QImage::Format_ARGB32);
            pasted.fill(Qt::red);
            QGuiApplication::clipboard()->setImage(pasted);
            Settle();
            QTest::keyClick(panel, Qt::Key_V, Qt::ControlModifier);
            Settle();
        }
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        EXPECT_EQ(item->Modified(), c.Editable);
        EXPECT_EQ(Form->Dirty(), c.Editable);
        if (c.Editable) {
            for (int undo = 0; undo < 2; ++undo) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
                Settle();
            }
        }
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Form->Dirty());
        EXPECT_EQ(item->DataBytes(), read);
    }
    koBitmapEditorActionClip_Finalize();
    koBitmapEditorToolPen_Finalize();
}

// Raw picture data that no item kind takes (a JPEG in RCDATA) is previewed at no more than the view shows:
// the view holds a picture of at most its screen's size and reports the whole picture's.
TEST_F(BigPictureLoad, PreviewDecodesRawJpegAtTheSizeItShows)
{
    QImage image(6000, 3000, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    for (int x = 0; x < 6000; x += 200) image.setPixelColor(x, 1500, Qt::blue);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&buffer, "JPEG", 90));
    }
    const QString file = Dir.filePath(QStringLiteral("jpeg.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_RCDATA, 1, jpeg}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    TFrameAtelier* frame = Form->FrameAtelier();
    frame->SelectResourceItem(Module()->Items()->Items(0));
    Settle();
    if (frame->SelectPending()) frame->TimerSelectTimer();
    Settle();
    TGraphicResourceItemView* preview = nullptr;
    for (auto* view : Form->findChildren<TGraphicResourceItemView*>())
        if (view->isVisible()) preview = view;
    ASSERT_NE(preview, nullptr);
    QSize size;
    ASSERT_TRUE(preview->GetImageSize(size));
    EXPECT_EQ(size, QSize(6000, 3000));
    // Read on a worker (it is that big): measured from its header meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!preview->Reading()); }, 30000)) << "still waiting: !preview->Reading()";
    ASSERT_TRUE(preview->GetImageSize(size));
    EXPECT_EQ(size, QSize(6000, 3000));
    ASSERT_NE(preview->Image(), nullptr);
    // The panes never show more than the screen (or 1024 pixels a side).
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    EXPECT_LE(preview->Image()->Width(), std::max({1024, screen.width(), screen.height()}));
    EXPECT_EQ(preview->Image()->Width(), 2 * preview->Image()->Height());
    // The pane shows the picture's red.
    const QImage painted = Form->grab().toImage();
    const QPoint middle = preview->PaintBoxPrimary->mapTo(Form.get(), preview->PaintBoxPrimary->rect().center() + QPoint(0, 20));
    const QColor shown = painted.pixelColor(middle * painted.devicePixelRatio());
    EXPECT_NEAR(shown.red(), 200, 12);
    EXPECT_NEAR(shown.green(), 40, 12);
    EXPECT_NEAR(shown.blue(), 40, 12);
}

// A picture read in the background keeps what a synchronous read kept: a pencil stroke marks the item and
// the module, and Ctrl+Z back to the picture read gives the item its bytes as read and unmarks everything
// (the digest of the picture read is made by the worker; were it not the editor's own, the undone picture
// would be written as new bytes).
TEST_F(BigPictureLoad, UndoneToThePictureReadInTheBackgroundLeavesNothingMarked)
{
    koBitmapEditorToolPen_Initialize();
    constexpr int Side = 1024;
    const auto rows = [](int Channels) {
        return [Channels](int y) {
            QByteArray row(Side * Channels, '\0');
            for (int x = 0; x < Side; ++x)
                for (int c = 0; c < Channels; ++c)
                    row[x * Channels + c] = char(c == 3 ? (x < 100 ? 0 : x < 200 ? 100 : 255) : (x + y * (c + 1)) & 0xFF);
            return row;
        };
    };
    // PNG items with alpha, without, and grey (icon images this big cannot be written back: icons hold
    // at most 256 pixels a side).
    const QList<std::tuple<uint16_t, uint16_t, QByteArray>> entries = {
        {RT_RCDATA, 1, Png(Side, Side, 6, 8, rows(4))},
        {RT_RCDATA, 2, Png(Side, Side, 2, 8, rows(3))},
        {RT_RCDATA, 3, Png(Side, Side, 0, 8, rows(1))},
    };
    const QString file = Dir.filePath(QStringLiteral("undo.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, entries));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    for (int i = 0; i < Module()->Items()->Count(); ++i) {
        TCustomResourceItem* item = Module()->Items()->Items(i);
        SCOPED_TRACE(item->NameInteger());
        const QByteArray read = item->DataBytes();
        TFrameAtelierBitmap* frame = Click(item);
        ASSERT_NE(frame, nullptr);
        AwaitPicture(frame);
        ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor()));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        EXPECT_TRUE(item->Modified());
        EXPECT_TRUE(Form->Dirty());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Form->Dirty());
        EXPECT_EQ(item->DataBytes(), read);
    }
    koBitmapEditorToolPen_Finalize();
}

// An animation of big PNG frames: choosing a frame in the tree shows that frame (read by a worker at the
// size shown, the view reading meanwhile), choosing another shows the other, and the frame buttons'
// thumbnails, read by workers too, come to show each its own frame.
TEST_F(BigPictureLoad, FrameChoiceShowsThatFrameReadOnAWorker)
{
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200)};
    // Each returns a QByteArray, not the builder of its sum, whose parts would be gone.
    const auto le32 = [](uint32_t v) -> QByteArray { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto le16 = [](uint16_t v) -> QByteArray { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const auto chunk = [&](const char* Id, const QByteArray& Body) -> QByteArray {
        return QByteArray(Id, 4) + le32(uint32_t(Body.size())) + Body + QByteArray(Body.size() % 2, '\0');
    };
    QByteArray frames("fram");
    for (const QRgb colour : colours) {
        QByteArray row;
        for (int x = 0; x < 1100; ++x) row.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
        const QByteArray png = Png(1100, 1000, 2, 8, [&](int) { return row; });
        const QByteArray icon = le16(0) + le16(1) + le16(1) + QByteArray(4, '\0') + le16(1) + le16(32) +
                                le32(uint32_t(png.size())) + le32(22) + png;
        frames += chunk("icon", icon);
    }
    QByteArray anih;
    for (const uint32_t v : {36u, 3u, 3u, 0u, 0u, 0u, 0u, 10u, 1u}) anih += le32(v);
    const QByteArray ani = chunk("RIFF", QByteArray("ACON") + chunk("anih", anih) + chunk("LIST", frames));
    const QString file = Dir.filePath(QStringLiteral("ani.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{22, 1, ani}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    TCustomAnimatedIconCursorResourceItem* animation = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (auto* found = dynamic_cast<TCustomAnimatedIconCursorResourceItem*>(item)) animation = found;
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->FrameCount(), 3);

    Click(animation);
    TResourceItemStrip* strip = Form->FrameAtelier()->FrameStrip();
    ASSERT_EQ(strip->Count(), 3);
    for (const int index : {2, 0, 1}) {
        SCOPED_TRACE(index);
        // A frame is chosen by its button in the Frames pane.
        ClickFrameRow(strip, index);
        Settle();
        IResourceItemEditorPtr opened = Form->FrameAtelier()->GetResourceItemEditor();
        auto* editor = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
        TGraphicResourceItemView* preview = nullptr;
        for (auto* view : Form->findChildren<TGraphicResourceItemView*>())
            if (view->isVisible()) preview = view;
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([preview] { return !preview->Reading(); }, 60000));
        QSize size;
        ASSERT_TRUE(preview->GetImageSize(size));
        EXPECT_EQ(size, QSize(1100, 1000));
        ASSERT_NE(preview->Image(), nullptr);
        const QImage held = preview->Image()->ToQImage();
        EXPECT_EQ(held.pixel(held.width() / 2, held.height() / 2) | 0xFF000000u, colours[index]);
        if (editor) AwaitPicture(editor);
    }

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The row's thumbnail, 64 pixels high, sits centred at the top of the row.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QImage row = PaintedFrameRow(strip, i);
            return !row.isNull() && row.pixel(row.width() / 2, 2 + 32) == colours[i];
        }, 60000));
    }
}

namespace {
// The pixels the editor shows of an item's picture: 32-bit ones with their alpha, others opaque through their
// colour table.
std::vector<TColor32> HeldPixels(TCustomResourceItem* Item)
{
    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    dynamic_cast<IGraphicTransparentResourceItem*>(Item)->GetBitmaps(bitmap, mask, inverse);
    int bits = bitmap->BitCount();
    if (bits == 32) return ItemPixels(Item, bits);
    const QImage image = bitmap->ToQImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<TColor32> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y) | 0xFF000000u);
    return pixels;
}

// The records of a RES file by type and name (numbers both), read here field by field.
std::map<std::pair<int, int>, QByteArray> ResRecords(const QByteArray& Res)
{
    std::map<std::pair<int, int>, QByteArray> records;
    const auto u32 = [&](qsizetype At) { return qFromLittleEndian<uint32_t>(Res.constData() + At); };
    const auto u16 = [&](qsizetype At) { return qFromLittleEndian<uint16_t>(Res.constData() + At); };
    for (qsizetype at = 0; at + 32 <= Res.size();) {
        const uint32_t size = u32(at), header = u32(at + 4);
        if (u16(at + 8) == 0xFFFF && u16(at + 12) == 0xFFFF && at + header + size <= Res.size())
            records[{u16(at + 10), u16(at + 14)}] = Res.mid(at + header, size);
        at += (header + size + 3) & ~qsizetype(3);
    }
    return records;
}

} // namespace

void BigPictureLoad::SaveWithKey(const QString& File, std::map<std::pair<int, int>, QByteArray>& Records)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    Settle();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    QFile saved(File);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    Records = ResRecords(saved.readAll());
}

namespace {
// A record of a RES file as a picture file: a PNG as it is, a DIB behind the file header it lacks (its
// pixels past the header and the colour table).
QByteArray RecordFile(uint16_t Type, QByteArray Data)
{
    if (Type == RT_BITMAP && Data.size() >= 40) {
        const uint32_t header = qFromLittleEndian<uint32_t>(Data.constData());
        const uint16_t bits = qFromLittleEndian<uint16_t>(Data.constData() + 14);
        const uint32_t colours = qFromLittleEndian<uint32_t>(Data.constData() + 32);
        const uint32_t table = bits > 8 ? colours : colours ? colours : 1u << bits;
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        qToLittleEndian<uint32_t>(uint32_t(14 + Data.size()), file.data() + 2);
        qToLittleEndian<uint32_t>(14 + header + 4 * table, file.data() + 10);
        Data = file + Data;
    }
    return Data;
}

// A record of a RES file as a picture, read by Qt's own readers.
QImage RecordPicture(uint16_t Type, const QByteArray& Data)
{
    return QImage::fromData(RecordFile(Type, Data)).convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of Read differ from Expected (ARGB, row by row); fully transparent pixels keep no colour.
// An empty picture or one of another size counts every pixel.
int64_t WrongPixels(const QImage& Read, const std::vector<TColor32>& Expected)
{
    if (Read.isNull() || size_t(Read.width()) * Read.height() != Expected.size()) return int64_t(Expected.size()) + 1;
    int64_t wrong = 0;
    for (int y = 0; y < Read.height(); ++y)
        for (int x = 0; x < Read.width(); ++x) {
            const TColor32 want = Expected[size_t(y) * Read.width() + x];
            const QRgb got = Read.pixel(x, y);
            wrong += qAlpha(want) == 0 ? qAlpha(got) != 0 : got != want;
        }
    return wrong;
}
} // namespace

// A picture edited, another item chosen and the edited one chosen back: the editor is made anew for it. A
// big one is read again on a worker from the pixels the item holds (the window goes on meanwhile: the click
// is over while it reads), as a small one is read at once; both show the item's edited pixels at its depth,
// keep it and the module marked, start with no step to undo, and a second stroke is written into the item
// beside the first. The saved file, read back by Qt's own readers, holds both strokes.
TEST_F(BigPictureLoad, AnEditedPictureChosenAgainShowsTheEditedPixelsAndTakesMoreStrokes)
{
    using namespace PatternPictures;
    koBitmapEditorToolPen_Initialize();
    constexpr int Side = 1024;
    QByteArray palette;
    for (int i = 0; i < 16; ++i) palette.append(char(i * 16)).append(char(255 - i * 16)).append(char(i * 7));
    const auto indices = [](int Width) {
        return [Width](int y) {
            QByteArray row(Width, '\0');
            for (int x = 0; x < Width; ++x) row[x] = char((x / 32 + y / 32) % 16);
            return row;
        };
    };
    const auto rgba = [](int Width) {
        return [Width](int y) {
            QByteArray row(Width * 4, '\0');
            for (int x = 0; x < Width; ++x)
                for (int c = 0; c < 4; ++c) row[x * 4 + c] = char(c == 3 ? (x < Width / 8 ? 0 : 255) : (x * (c + 1) + y + 40 * c + 7) & 0xFF);
            return row;
        };
    };
    const struct {
        const char* Name;
        uint16_t Type;
        QByteArray Data;
        bool Big;
    } cases[] = {
        {"palette PNG", RT_RCDATA, Png(Side, Side, 3, 8, indices(Side), {}, palette), true},
        {"RGBA PNG", RT_RCDATA, Png(Side, Side, 6, 8, rgba(Side)), true},
        {"RLE8 bitmap", RT_BITMAP, PatternDib(Side, Side, 8), true},
        {"small palette PNG", RT_RCDATA, Png(64, 64, 3, 8, indices(64), {}, palette), false},
        {"small RLE8 bitmap", RT_BITMAP, PatternDib(64, 64, 8), false},
    };
    QList<std::tuple<uint16_t, uint16_t, QByteArray>> entries;
    for (uint16_t i = 0; i < std::size(cases); ++i) entries.append({cases[i].Type, uint16_t(i + 1), cases[i].Data});
    // The item chosen between.
    entries.append({RT_BITMAP, 99, PatternDib(16, 16, 24)});
    const QString file = Dir.filePath(QStringLiteral("again.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, entries));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    // Items by name: the module lists them by type.
    const auto ItemNamed = [this](int Name) -> TCustomResourceItem* {
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->NameInteger() == Name) return item;
        return nullptr;
    };
    TCustomResourceItem* between = ItemNamed(99);
    ASSERT_NE(between, nullptr);
    std::map<int, std::vector<TColor32>> shown;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Name);
        TCustomResourceItem* item = ItemNamed(i + 1);
        ASSERT_NE(item, nullptr);
        TFrameAtelierBitmap* editor = Click(item);
        ASSERT_NE(editor, nullptr);
        AwaitPicture(editor);
        const QPoint size = editor->Editor()->GetImageSize();
        // The middle column as read: a stroke across a row changes it there (the pen's black, or the palette's
        // colour nearest to it).
        std::vector<TColor32> column;
        const TBitmap32& first = editor->Editor()->GetLayers()->GetLayer(0)->GetBitmap();
        for (int y = 0; y < first.Height(); ++y) column.push_back(first.ScanLine(y)[first.Width() / 2]);
        const auto stroked = [&column](const TBitmap32& Layer, double Row) {
            const int x = Layer.Width() / 2, y = int(Layer.Height() * Row);
            for (int k = std::max(y - 2, 0); k <= std::min(y + 2, Layer.Height() - 1); ++k)
                if (Layer.ScanLine(k)[x] != column[size_t(k)]) return true;
            return false;
        };
        ASSERT_NO_FATAL_FAILURE(PenStroke(editor->Editor(), 0.5));
        ASSERT_TRUE(item->Modified());
        const TPixelFormat depth = editor->PixelFormat();

        ASSERT_NE(Click(between), nullptr);
        editor = Click(item, false);
        ASSERT_NE(editor, nullptr);
        // Big, the picture is being read while the window goes on; small, it is there as the click ends.
        EXPECT_EQ(editor->Loading(), c.Big);
        AwaitPicture(editor);
        EXPECT_TRUE(item->Modified());
        EXPECT_TRUE(Form->Dirty());
        EXPECT_EQ(editor->PixelFormat(), depth);
        ASSERT_EQ(editor->Editor()->GetLayers()->GetCount(), 1);
        const TBitmap32& layer = editor->Editor()->GetLayers()->GetLayer(0)->GetBitmap();
        const std::vector<TColor32> held = HeldPixels(item);
        ASSERT_EQ(size_t(layer.Width()) * layer.Height(), held.size());
        int wrong = 0;
        for (int y = 0; y < layer.Height(); ++y)
            for (int x = 0; x < layer.Width(); ++x) wrong += layer.ScanLine(y)[x] != held[size_t(y) * layer.Width() + x];
        EXPECT_EQ(wrong, 0) << "pixels shown that the item does not hold";
        EXPECT_TRUE(stroked(layer, 0.5));
        // A history of its own: nothing before the picture shown.
        QAction* undo = editor->findChild<QAction*>(QStringLiteral("undo"));
        ASSERT_NE(undo, nullptr);
        EXPECT_FALSE(undo->isEnabled());

        ASSERT_NO_FATAL_FAILURE(PenStroke(editor->Editor(), 0.25));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        // Once the window has written the stroke, the item holds both strokes, and the rest as it was.
        EXPECT_TRUE(QTest::qWaitFor([editor] { return !editor->WritePending(); }, 60000));
        const std::vector<TColor32> after = HeldPixels(item);
        ASSERT_EQ(after.size(), held.size());
        TBitmap32 written(layer.Width(), layer.Height());
        for (int y = 0; y < layer.Height(); ++y) std::copy_n(&after[size_t(y) * layer.Width()], layer.Width(), written.ScanLine(y));
        EXPECT_TRUE(stroked(written, 0.5));
        EXPECT_TRUE(stroked(written, 0.25)) << "the second stroke did not reach the item";
        int changed = 0;
        for (size_t k = 0; k < after.size(); ++k) changed += after[k] != held[k];
        EXPECT_GT(changed, 0);
        EXPECT_LT(changed, layer.Width() * 8) << "more than the stroke changed";
        shown[i + 1] = after;
    }
    std::map<std::pair<int, int>, QByteArray> records;
    ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const auto record = records.find({cases[i].Type, i + 1});
        ASSERT_NE(record, records.end());
        EXPECT_EQ(WrongPixels(RecordPicture(cases[i].Type, record->second), shown[i + 1]), 0);
    }
    koBitmapEditorToolPen_Finalize();
}

namespace {
// Rows of a pen stroke on a big picture held back from the item until something reads it.
struct THeldWrites {
    THeldWrites() : Before(TFrameAtelierBitmap::WriteLaterMs)
    {
        koBitmapEditorToolPen_Initialize();
        TFrameAtelierBitmap::WriteLaterMs = 10 * 60 * 1000;
    }
    ~THeldWrites()
    {
        TFrameAtelierBitmap::WriteLaterMs = Before;
        koBitmapEditorToolPen_Finalize();
    }
    const int Before;
};

struct TStrokedPicture {
    const char* Name;
    uint16_t Type;
    QByteArray Data;
};

// Pictures of 2^20 pixels, of the kinds whose rows are written later: PNGs of a palette and of RGBA, bitmaps
// of RLE8 and of 32 bits.
std::vector<TStrokedPicture> BigPicturesToStroke()
{
    using namespace PatternPictures;
    constexpr int Side = 1024;
    QByteArray palette;
    for (int i = 0; i < 16; ++i) palette.append(char(i * 16)).append(char(255 - i * 16)).append(char(i * 7));
    const auto indices = [](int y) {
        QByteArray row(Side, '\0');
        for (int x = 0; x < Side; ++x) row[x] = char((x / 32 + y / 32) % 16);
        return row;
    };
    const auto rgba = [](int y) {
        QByteArray row(Side * 4, '\0');
        for (int x = 0; x < Side; ++x)
            for (int c = 0; c < 4; ++c) row[x * 4 + c] = char(c == 3 ? (x < Side / 8 ? 0 : 255) : (x * (c + 1) + y) & 0xFF);
        return row;
    };
    return {
        {"palette PNG", RT_RCDATA, Png(Side, Side, 3, 8, indices, {}, palette)},
        {"RGBA PNG", RT_RCDATA, Png(Side, Side, 6, 8, rgba)},
        {"RLE8 bitmap", RT_BITMAP, PatternDib(Side, Side, 8)},
        {"32-bit bitmap", RT_BITMAP, PatternDib(Side, Side, 32)},
    };
}

// The picture the editor shows, row by row.
std::vector<TColor32> ShownPixels(TBitmapEditor* Editor)
{
    TBitmap32 shown;
    Editor->SaveToBitmap32(shown, false);
    std::vector<TColor32> pixels;
    for (int y = 0; y < shown.Height(); ++y) pixels.insert(pixels.end(), shown.ScanLine(y), shown.ScanLine(y) + shown.Width());
    return pixels;
}
} // namespace

// A stroke on a big picture marks the item, the module and the caption as the button is let go, before its
// rows go into the item (held back here until something reads the item): Ctrl+S right after it saves the
// stroke, and Alt+F4 right after it asks the save question and saves the stroke on Yes. The saved file, read
// back by Qt's own readers, holds the picture the editor shows; after Ctrl+S nothing is marked or waiting.
TEST_F(BigPictureLoad, StrokeIsMarkedAtOnceAndSavedByTheKeyThatFollows)
{
    const THeldWrites held;
    // The Properties pane's own editors, as the program ships them.
    AtelierFrameObjectInspector_Initialize();
    const TFinally inspectorUnit([] { AtelierFrameObjectInspector_Finalize(); });
    const std::vector<TStrokedPicture> pictures = BigPicturesToStroke();
    const struct {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Asks;
    } keys[] = {
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, false},
        {"Alt+F4", Qt::Key_F4, Qt::AltModifier, true},
    };
    const QString file = Dir.filePath(QStringLiteral("keys.res"));
    for (const auto& picture : pictures)
        for (const auto& key : keys) {
            SCOPED_TRACE(std::string(picture.Name) + ", " + key.Name);
            if (!Form) Form = ShowMainWindow(Prompts);
            TFrameAtelierBitmap* frame = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenAndStroke(file, picture.Type, picture.Data, frame));
            TCustomResourceItem* item = Module()->Items()->Items(0);
            EXPECT_TRUE(item->Modified());
            EXPECT_TRUE(Form->Dirty());
            EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
            EXPECT_TRUE(frame->WritePending()) << "the rows went into the item before the next input";
            const std::vector<TColor32> expected = ShownPixels(frame->Editor());
            // The Properties pane painted again shows no size from before the stroke: it says the change is
            // being written, without writing it (the next input would wait for that), and once the rows are in,
            // the size of the bytes the save writes.
            TRunTimeObjectInspector* pane = Form->FramePropertyInspector()->Inspector();
            const auto shownSize = [pane] {
                pane->viewport()->repaint();
                const int row = pane->RowOf(QStringLiteral("Size"));
                return row < 0 ? QStringLiteral("<no row>") : pane->GetVisualValue(pane->Row(row));
            };
            EXPECT_EQ(shownSize(), QStringLiteral("(being written)"));
            EXPECT_TRUE(frame->WritePending()) << "the pane's paint wrote the rows";

            Prompts->Answers = {IMainFormPrompts::paYes};
            Prompts->Asked.clear();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key(key.Key), key.Modifiers);
            Settle();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
            EXPECT_EQ(Prompts->Asked.filter(QStringLiteral("has been modified")).size(), key.Asks ? 1 : 0)
                << Prompts->Asked.join('\n').toStdString();
            QFile saved(file);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            const auto records = ResRecords(saved.readAll());
            const auto record = records.find({picture.Type, 1});
            ASSERT_NE(record, records.end());
            EXPECT_NE(record->second, picture.Data);
            EXPECT_EQ(WrongPixels(RecordPicture(picture.Type, record->second), expected), 0);
            if (key.Asks) {
                EXPECT_FALSE(Form->isVisible()) << "the window closes after its question";
                CloseMainWindow(Form, Prompts);
            } else {
                EXPECT_FALSE(frame->WritePending());
                EXPECT_EQ(shownSize(), QString::number(record->second.size()));
                EXPECT_FALSE(item->Modified());
                EXPECT_FALSE(Form->Dirty());
                EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
            }
        }
}

namespace {
// Records, as each close the window system asks for reaches the window, what the window shows then.
class TCloseWatch : public QObject {
public:
    std::function<void()> OnClose;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Close && OnClose) OnClose();
        return false;
    }
};

// While one lives, the files this process writes stop at Bytes (as a full disk stops them): a write past it
// fails instead of ending the process.
struct TFileSizeLimit {
    explicit TFileSizeLimit(rlim_t Bytes) : Signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &Before);
        rlimit limit = Before;
        limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Before);
        std::signal(SIGXFSZ, Signal);
    }
    rlimit Before{};
    void (*Signal)(int);
};
} // namespace

// Ctrl+S of a module holding a stroked big picture: its bytes go to the disk while the window answers. A
// close the window system asks for meanwhile (Alt+F4 through the window manager) reaches the window during
// the save, with the status bar saying what is being done, and the window closes itself once the save is
// over, the file written whole. A save the disk refuses (a file size limit standing for a full disk) says so and changes
// nothing: the file as it was, the picture and the module still marked; Ctrl+S again writes the stroke. Both
// files are read back field by field and their pictures by Qt's own readers.
TEST_F(BigPictureLoad, CtrlSWritesWhileTheWindowAnswersAndAFailedSaveChangesNothing)
{
    koBitmapEditorToolPen_Initialize();
    const TFinally penUnit([] { koBitmapEditorToolPen_Finalize(); });
    const int interval = SetAnswerWhileBusyInterval(0);
    const TFinally answering([interval] { SetAnswerWhileBusyInterval(interval); });
    const struct {
        const char* Name;
        bool DiskRefuses;
    } ends[] = {
        {"a close asked for during the save", false},
        {"the disk refuses the bytes", true},
    };
    const QString file = Dir.filePath(QStringLiteral("save.res"));
    for (const TStrokedPicture& picture : BigPicturesToStroke())
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(picture.Name) + ", " + end.Name);
            if (!Form) Form = ShowMainWindow(Prompts);
            TFrameAtelierBitmap* frame = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenAndStroke(file, picture.Type, picture.Data, frame));
            TCustomResourceItem* item = Module()->Items()->Items(0);
            ASSERT_TRUE(item->Modified());
            const std::vector<TColor32> expected = ShownPixels(frame->Editor());
            const auto read = [&file] {
                QFile saved(file);
                return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
            };
            const QByteArray before = read();
            ASSERT_FALSE(before.isEmpty());

            QStringList closes;
            TCloseWatch watch;
            watch.OnClose = [&] {
                closes << (Module() && Module()->Modified() ? QStringLiteral("during the save, the status bar saying ") + Form->StatusText(0)
                                                            : QStringLiteral("after the save"));
            };
            Form->installEventFilter(&watch);
            Prompts->Errors.clear();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (end.DiskRefuses) {
                const TFileSizeLimit full(64);
                QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
            } else {
                QCoreApplication::postEvent(Form->windowHandle(), new QCloseEvent);
                QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
            }
            Settle();
            Form->removeEventFilter(&watch);

            const auto records = ResRecords(read());
            const auto record = records.find({picture.Type, 1});
            ASSERT_NE(record, records.end());
            if (end.DiskRefuses) {
                EXPECT_EQ(Prompts->Errors.size(), 1) << Prompts->Errors.join('\n').toStdString();
                EXPECT_EQ(read(), before) << "a save that failed changed the file";
                EXPECT_TRUE(item->Modified());
                EXPECT_TRUE(Form->Dirty());
                EXPECT_TRUE(Form->isVisible());
                Prompts->Errors.clear();
                std::map<std::pair<int, int>, QByteArray> saved;
                ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, saved));
                ASSERT_EQ(saved.count({picture.Type, 1}), 1u);
                EXPECT_EQ(WrongPixels(RecordPicture(picture.Type, saved[{picture.Type, 1}]), expected), 0);
                EXPECT_FALSE(item->Modified());
                EXPECT_FALSE(Form->Dirty());
            } else {
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
                EXPECT_EQ(closes, QStringList({QStringLiteral("during the save, the status bar saying Saving"),
                                               QStringLiteral("after the save")}));
                EXPECT_FALSE(Form->isVisible()) << "the close asked for during the save never came";
                EXPECT_EQ(WrongPixels(RecordPicture(picture.Type, record->second), expected), 0);
                CloseMainWindow(Form, Prompts);
            }
        }
}

// A command of the item's context menu run right after a stroke on a big picture, before its rows went into
// the item (held back here), takes the item with the stroke: Clone Resource makes a copy that holds it and
// Save Resource as writes it, both read back by Qt's own readers.
TEST_F(BigPictureLoad, ItemCommandsRightAfterAStrokeTakeIt)
{
    const THeldWrites held;
    const char* const commands[] = {"ActionResourceClone", "ActionResourceSave"};
    const QString file = Dir.filePath(QStringLiteral("commands.res")), saved = Dir.filePath(QStringLiteral("saved.picture"));
    for (const TStrokedPicture& picture : BigPicturesToStroke())
        for (const char* command : commands) {
            SCOPED_TRACE(std::string(picture.Name) + ", " + command);
            TFrameAtelierBitmap* frame = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenAndStroke(file, picture.Type, picture.Data, frame));
            TCustomResourceItem* item = Module()->Items()->Items(0);
            ASSERT_TRUE(frame->WritePending());
            const std::vector<TColor32> expected = ShownPixels(frame->Editor());

            Prompts->Errors.clear();
            Prompts->SaveFileName = saved;
            QFile::remove(saved);
            // The entry of the item's context menu, as the menu runs it.
            QAction* action = Form->FrameAtelier()->ItemCommands()->Action(QString::fromLatin1(command));
            ASSERT_NE(action, nullptr);
            action->trigger();
            Settle();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
            QImage read;
            if (std::string(command) == "ActionResourceClone") {
                ASSERT_EQ(Module()->Items()->Count(), 2);
                TCustomResourceItem* copy = Module()->Items()->Items(0) == item ? Module()->Items()->Items(1) : Module()->Items()->Items(0);
                read = RecordPicture(picture.Type, copy->DataBytes());
            } else {
                read = QImage(saved).convertToFormat(QImage::Format_ARGB32);
            }
            EXPECT_EQ(WrongPixels(read, expected), 0);
            EXPECT_FALSE(frame->WritePending());
            Prompts->Answers = {IMainFormPrompts::paNo};
        }
}

// A fill on a palette PNG, small or big (read on a worker), clicked on the docked editor's canvas: the Layers
// pane's thumbnail shows the filled colour, as the canvas does.
TEST_F(BigPictureLoad, FillShowsInTheLayersThumbnail)
{
    koBitmapEditorToolFloodFill_Initialize();
    TFinally finalize([] { koBitmapEditorToolFloodFill_Finalize(); });
    const QRgb teal = qRgb(0x20, 0x80, 0x80), orange = qRgb(0xFF, 0x80, 0x00);
    for (int side : {64, 1024}) {
        SCOPED_TRACE(side);
        if (!Form) Form = ShowMainWindow(Prompts);
        const auto indices = [side](int) { return QByteArray(side, '\0'); };
        const QString file = Dir.filePath(QStringLiteral("fill.res"));
        ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_RCDATA, 1, Png(side, side, 3, 8, indices, {}, QByteArray("\x20\x80\x80\xFF\x80\x00", 6))}}));
        ASSERT_NO_FATAL_FAILURE(Open(file));
        TFrameAtelierBitmap* frame = Click(Module()->Items()->Items(0));
        ASSERT_NE(frame, nullptr);
        AwaitPicture(frame);
        TBitmapEditor* editor = frame->Editor();
        auto* layers = dynamic_cast<TFrameLayerList*>(frame->PanelLayers);
        ASSERT_NE(layers, nullptr);
        ASSERT_EQ(layers->RowCount(), 1);
        const auto thumbnail = [&] {
            const QImage shown = layers->Row(0)->ImageThumbnail->pixmap().toImage();
            return shown.isNull() ? QRgb(0) : shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFFu;
        };
        EXPECT_EQ(thumbnail(), teal & 0xFFFFFFu);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("fill")));
        editor->SetColorPrimary(0xFF000000u | orange);
        editor->SetAnimateZoom(false);
        editor->SetMagnification(0);
        Settle();
        const QPoint at = Form->mapFromGlobal(
            editor->Image()->viewport()->mapToGlobal(editor->Image()->BitmapToControl(QPoint(side / 2, side / 2))));
        QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, at);
        Settle();
        ASSERT_EQ(editor->GetBuffer().Pixel(side / 2, side / 2), 0xFF000000u | orange);
        EXPECT_EQ(thumbnail(), orange & 0xFFFFFFu);
        CloseMainWindow(Form, Prompts);
    }
}

namespace {
// The view's pixels that do not show the picture the editor holds: each opaque image pixel in sight, as the
// view maps it, against what the view painted (grabbed as a person sees it). Away is a view point whose
// surroundings are left out (the pointer's outline where the stroke ended).
int64_t ViewPixelsWrong(TBitmapEditor* Editor, const QPoint& Away)
{
    TImgView32Ex* view = Editor->Image();
    const QImage painted = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    TBitmap32 held;
    Editor->SaveToBitmap32(held, false);
    const QRect shown = view->GetBitmapRect() & QRect(QPoint(0, 0), painted.size());
    int64_t wrong = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x) {
            if ((QPoint(x, y) - Away).manhattanLength() < 24) continue;
            const QPoint at = view->ControlToBitmap(QPoint(x, y));
            if (at.x() < 0 || at.y() < 0 || at.x() >= held.Width() || at.y() >= held.Height()) continue;
            const TColor32 want = held.Pixel(at.x(), at.y());
            if ((want >> 24) != 255) continue;
            wrong += (painted.pixel(x, y) & 0xFFFFFFu) != (want & 0xFFFFFFu);
        }
    return wrong;
}

// A record of a RES file as ImageMagick reads it: its pixels as 8-bit RGBA, row by row (empty when it cannot).
std::vector<TColor32> MagickPixels(uint16_t Type, const QByteArray& Data, const QString& Folder, int Width, int Height)
{
    const QByteArray file = RecordFile(Type, Data);
    const QString name = Folder + (Type == RT_BITMAP ? QStringLiteral("/saved.bmp") : QStringLiteral("/saved.png"));
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return {};
    out.close();
    QProcess convert;
    convert.start(QStringLiteral("convert"), {name, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
    if (!convert.waitForFinished(120000) || convert.exitCode() != 0) return {};
    const QByteArray rgba = convert.readAllStandardOutput();
    if (rgba.size() != qsizetype(Width) * Height * 4) return {};
    // A plain loop over raw bytes: the test program is built without optimization, and a picture has
    // tens of millions of pixels.
    std::vector<TColor32> pixels(size_t(rgba.size() / 4));
    const auto* in = reinterpret_cast<const uint8_t*>(rgba.constData());
    TColor32* at = pixels.data();
    for (size_t i = 0, n = pixels.size(); i < n; ++i, in += 4)
        at[i] = TColor32(in[3]) << 24 | TColor32(in[0]) << 16 | TColor32(in[1]) << 8 | TColor32(in[2]);
    return pixels;
}
} // namespace

// A stroke on a big picture, undone and redone with the keys where the focus is: after each, the view shows
// the picture the editor holds (the stroke's pixels, then the picture as read, then the stroke again), and
// the picture differs from the one read only by the stroke. Ctrl+S saves the stroke: ImageMagick reads it
// back from the saved file.
TEST_F(BigPictureLoad, ViewShowsTheStrokeItsUndoAndRedoAndTheSaveHoldsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    koBitmapEditorToolPen_Initialize();
    TFinally finalize([] { koBitmapEditorToolPen_Finalize(); });
    const QString file = Dir.filePath(QStringLiteral("shown.res"));
    for (const TStrokedPicture& picture : BigPicturesToStroke()) {
        SCOPED_TRACE(picture.Name);
        if (!Form) Form = ShowMainWindow(Prompts);
        ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{picture.Type, 1, picture.Data}}));
        ASSERT_NO_FATAL_FAILURE(Open(file));
        TFrameAtelierBitmap* frame = Click(Module()->Items()->Items(0));
        ASSERT_NE(frame, nullptr);
        AwaitPicture(frame);
        TBitmapEditor* editor = frame->Editor();
        const std::vector<TColor32> read = ShownPixels(editor);
        ASSERT_NO_FATAL_FAILURE(PenStroke(editor, 0.5));
        const QPoint size = editor->GetImageSize();
        const QPoint end = editor->Image()->BitmapToControl(QPoint(size.x() / 2 + size.x() / 5, size.y() / 2));
        const std::vector<TColor32> stroked = ShownPixels(editor);
        int64_t changed = 0;
        for (size_t k = 0; k < read.size() && k < stroked.size(); ++k) changed += read[k] != stroked[k];
        EXPECT_GT(changed, 0);
        EXPECT_LT(changed, int64_t(size.x()) * 8) << "more than the stroke changed";
        EXPECT_EQ(ViewPixelsWrong(editor, end), 0) << "after the stroke";

        const struct {
            const char* Name;
            Qt::KeyboardModifiers Modifiers;
            const std::vector<TColor32>& Shown;
        } keys[] = {
            {"Ctrl+Z", Qt::ControlModifier, read},
            {"Ctrl+Shift+Z", Qt::ControlModifier | Qt::ShiftModifier, stroked},
        };
        for (const auto& key : keys) {
            SCOPED_TRACE(key.Name);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_Z, key.Modifiers);
            Settle();
            EXPECT_TRUE(ShownPixels(editor) == key.Shown);
            EXPECT_EQ(ViewPixelsWrong(editor, end), 0);
        }

        std::map<std::pair<int, int>, QByteArray> records;
        ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
        const auto record = records.find({picture.Type, 1});
        ASSERT_NE(record, records.end());
        const std::vector<TColor32> magick = MagickPixels(picture.Type, record->second, Dir.path(), size.x(), size.y());
        ASSERT_EQ(magick.size(), stroked.size()) << "ImageMagick did not read the saved picture";
        int64_t wrong = 0;
        for (size_t k = 0; k < stroked.size(); ++k)
            if ((stroked[k] >> 24) == 255) wrong += (magick[k] & 0xFFFFFFu) != (stroked[k] & 0xFFFFFFu);
        EXPECT_EQ(wrong, 0) << "pixels saved that the editor did not show";
        CloseMainWindow(Form, Prompts);
    }
}

// A stroke on one picture, then another picture of the module chosen, with room in the module's budget for
// one of them decoded beside what the module holds from the start (a GIF's frames) but not for both: the
// stroked picture's pixels give their room, written into the item's bytes first, so the other's editor
// opens, whether the stroke was saved before or not. Chosen back, the stroked picture shows its stroke and
// takes another stroke and its undo, and the other opens again. The saved file, read back by Qt's own
// readers, holds the first stroke. Small pictures take the editor's road on the window's thread, pictures
// of 2^20 pixels the worker's (icon images that big are shown read-only: small only).
TEST_F(BigPictureLoad, AStrokedPictureGivesItsRoomToTheNextOneChosen)
{
    using namespace PatternPictures;
    koBitmapEditorToolPen_Initialize();
    TFinally finalize([] { koBitmapEditorToolPen_Finalize(); });
    QByteArray palette;
    for (int i = 0; i < 16; ++i) palette.append(char(i * 16)).append(char(255 - i * 16)).append(char(i * 7));
    const auto indices = [](int Side) {
        return [Side](int y) {
            QByteArray row(Side, '\0');
            for (int x = 0; x < Side; ++x) row[x] = char((x / 32 + y / 32) % 16);
            return row;
        };
    };
    const auto rgba = [](int Side) {
        return [Side](int y) {
            QByteArray row(Side * 4, '\0');
            for (int x = 0; x < Side; ++x)
                for (int c = 0; c < 4; ++c) row[x * 4 + c] = char(c == 3 ? 255 : (x * (c + 1) + y) & 0xFF);
            return row;
        };
    };
    const auto pictures = [&](int Side) {
        std::vector<TStrokedPicture> kinds = {
            {"RLE8 bitmap", RT_BITMAP, PatternDib(Side, Side, 8)},
            {"32-bit bitmap", RT_BITMAP, PatternDib(Side, Side, 32)},
            {"palette PNG", RT_RCDATA, Png(Side, Side, 3, 8, indices(Side), {}, palette)},
            {"RGBA PNG", RT_RCDATA, Png(Side, Side, 6, 8, rgba(Side))},
            {"GIF image", RT_RCDATA, PatternGif(Side, Side)},
        };
        if (Side <= 256) kinds.push_back({"icon image", RT_ICON, Png(Side, Side, 6, 8, rgba(Side))});
        return kinds;
    };
    const struct {
        const char* Name;
        bool SaveFirst;
        bool ComeBack;
    } orders[] = {
        {"stroke, choose the other", false, false},
        {"stroke, Ctrl+S, choose the other", true, false},
        {"stroke, choose the other, back, stroke, Ctrl+Z, the other again", false, true},
    };
    const QString file = Dir.filePath(QStringLiteral("budget.res"));
    const auto key = [](Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Key, Modifiers);
        Settle();
    };
    for (const int side : {64, 1024})
        for (const TStrokedPicture& picture : pictures(side))
            for (const auto& order : orders) {
                SCOPED_TRACE(std::to_string(side) + " pixels a side, " + picture.Name + ", " + order.Name);
                ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{picture.Type, 1, picture.Data}, {RT_BITMAP, 2, PatternDib(side, side, 24)}}));
                ASSERT_NO_FATAL_FAILURE(Open(file));
                TCustomResourceItem* stroked = nullptr;
                TCustomResourceItem* other = nullptr;
                for (TCustomResourceItem* item : *Module()->Items()) (item->NameInteger() == 1 ? stroked : other) = item;
                ASSERT_NE(stroked, nullptr);
                ASSERT_NE(other, nullptr);
                const int64_t pixels = int64_t(side) * side;
                Module()->PictureBudget()->SetLimit(Module()->PictureBudget()->Used() + pixels + pixels / 4);

                TFrameAtelierBitmap* frame = Click(stroked);
                ASSERT_NE(frame, nullptr);
                AwaitPicture(frame);
                ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.5));
                ASSERT_TRUE(stroked->Modified());
                const std::vector<TColor32> expected = ShownPixels(frame->Editor());
                if (order.SaveFirst) {
                    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_S, Qt::ControlModifier));
                    EXPECT_FALSE(Form->Dirty());
                }
                // A big PNG's edited samples are encoded on a worker: until then they hold their room, and the
                // pane says so with the figures; the other picture opens as soon as the encoding ends, without
                // another click.
                auto* png = qobject_cast<TPNGResourceItem*>(stroked);
                const bool encodesOnWorker = png && side >= 1024;
                const auto chooseOther = [&] {
                    TFrameAtelierBitmap* next = Click(other);
                    ASSERT_NE(next, nullptr);
                    if (encodesOnWorker && next->PanelLoading->isVisible() && !next->Loading()) {
                        const QString said = next->LabelLoading->text();
                        EXPECT_TRUE(said.contains(QString::number(Module()->PictureBudget()->Limit()))) << said.toStdString();
                        EXPECT_TRUE(said.contains(QStringLiteral("shown as soon as"))) << said.toStdString();
                        EXPECT_FALSE(next->Editor()->isEnabled());
                        EXPECT_FALSE(Form->FrameAtelier()->FrameEditError()->isVisible());
                        EXPECT_TRUE(QTest::qWaitFor([&] { return next->Editor()->isEnabled(); }, 60000))
                            << next->LabelLoading->text().toStdString();
                        EXPECT_EQ(Form->FrameAtelier()->GetResourceItemEditor()->GetControl(), next);
                    }
                    AwaitPicture(next);
                    EXPECT_EQ(next->Editor()->GetImageSize(), QPoint(side, side));
                    EXPECT_TRUE(next->Editor()->isEnabled());
                    EXPECT_FALSE(next->PanelLoading->isVisible()) << next->LabelLoading->text().toStdString();
                };
                ASSERT_NO_FATAL_FAILURE(chooseOther());
                if (order.ComeBack) {
                    frame = Click(stroked);
                    ASSERT_NE(frame, nullptr);
                    AwaitPicture(frame);
                    EXPECT_TRUE(frame->Editor()->isEnabled());
                    EXPECT_TRUE(ShownPixels(frame->Editor()) == expected) << "the first stroke is not shown";
                    ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.25));
                    EXPECT_FALSE(ShownPixels(frame->Editor()) == expected) << "the second stroke changed nothing";
                    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Z, Qt::ControlModifier));
                    EXPECT_TRUE(ShownPixels(frame->Editor()) == expected) << "the undo did not give the pixels back";
                    ASSERT_NO_FATAL_FAILURE(chooseOther());
                }
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
                ASSERT_NO_FATAL_FAILURE(key(Qt::Key_S, Qt::ControlModifier));
                ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
                EXPECT_FALSE(Form->Dirty());
                QFile saved(file);
                ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
                const auto records = ResRecords(saved.readAll());
                const auto record = records.find({picture.Type, 1});
                ASSERT_NE(record, records.end());
                EXPECT_EQ(WrongPixels(RecordPicture(picture.Type, record->second), expected), 0);
            }
}

namespace {
// A 32-bit bottom-up DIB whose pixel (x, y) is blue x, green y, red 0x40, opaque.
QByteArray PlaceDib(int Width, int Height)
{
    QByteArray dib(40 + qsizetype(Width) * Height * 4, '\0');
    qToLittleEndian(uint32_t(40), dib.data());
    qToLittleEndian(uint32_t(Width), dib.data() + 4);
    qToLittleEndian(uint32_t(Height), dib.data() + 8);
    qToLittleEndian(uint32_t(1 | (32 << 16)), dib.data() + 12);
    const auto row = [&](int Y) { return dib.data() + 40 + qsizetype(Height - 1 - Y) * Width * 4; };
    for (int y = 0; y < Height; ++y) {
        // Rows repeat every 256: copied, as the test program is built without optimization.
        if (y >= 256) {
            std::memcpy(row(y), row(y - 256), size_t(Width) * 4);
            continue;
        }
        auto* pixels = reinterpret_cast<uint32_t*>(row(y));
        for (int x = 0; x < Width; ++x) pixels[x] = qToLittleEndian(0xFF400000u | uint32_t(y & 0xFF) << 8 | uint32_t(x & 0xFF));
    }
    return dib;
}

// Holds the worker that copies a big picture's bytes (mapped from the module's file) before the rows of a
// stroke go into them, until released; released at the end in any case, so that no worker stays held.
struct THeldCopy {
    THeldCopy()
    {
        TCustomBitmapResourceItem::DataRowsCopyStarts = [gate = Gate, started = Started] {
            started->release();
            gate->acquire();
        };
    }
    ~THeldCopy()
    {
        TCustomBitmapResourceItem::DataRowsCopyStarts = nullptr;
        Release();
    }
    void Release()
    {
        if (!std::exchange(Released, true)) Gate->release();
    }
    std::shared_ptr<QSemaphore> Gate = std::make_shared<QSemaphore>(), Started = std::make_shared<QSemaphore>();
    bool Released = false;
};

// Holds the worker that encodes an edited GIF image, until released (at the end in any case).
struct THeldEncoding {
    explicit THeldEncoding(std::function<void()>& Hook = TGIFResourceItem::EncodingStarts) : FHook(Hook)
    {
        FHook = [gate = Gate, started = Started] {
            started->release();
            gate->acquire();
        };
    }
    ~THeldEncoding()
    {
        FHook = nullptr;
        Release();
    }
    std::function<void()>& FHook;
    void Release()
    {
        if (!std::exchange(Released, true)) Gate->release();
    }
    std::shared_ptr<QSemaphore> Gate = std::make_shared<QSemaphore>(), Started = std::make_shared<QSemaphore>();
    bool Released = false;
};

std::vector<TColor32> LayerPixels(const TBitmap32& Layer)
{
    std::vector<TColor32> pixels;
    pixels.reserve(size_t(Layer.Width()) * Layer.Height());
    for (int y = 0; y < Layer.Height(); ++y) pixels.insert(pixels.end(), Layer.ScanLine(y), Layer.ScanLine(y) + Layer.Width());
    return pixels;
}
} // namespace

// A stroke on a 4000 x 8000 bitmap, then a click on another item while the worker that copies the picture's
// bytes (128 MB mapped from the module's file) is held: the click chooses the other item and the window
// answers meanwhile; the stroked item is shown as pending when chosen again (its editor disabled, saying
// why), and once the worker hands its copy over the item holds the stroke's rows (and the rest as read),
// the editor opens on the stroked picture, and Ctrl+S saves it.
TEST_F(BigPictureLoad, AClickAfterAStrokeDoesNotWaitForTheCopyOfThePicturesBytes)
{
    const THeldWrites held;
    constexpr int Width = 4000, Height = 8000;
    const QByteArray dib = PlaceDib(Width, Height);
    const QString file = Dir.filePath(QStringLiteral("place.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_BITMAP, 1, dib}, {RT_BITMAP, 2, PlaceDib(16, 16)}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    auto* big = qobject_cast<TCustomBitmapResourceItem*>(Module()->Items()->Items(0));
    TCustomResourceItem* small = Module()->Items()->Items(1);
    ASSERT_TRUE(big && small);
    ASSERT_TRUE(IsMappedBytes(big->BytesAsRead())) << "the picture's bytes lie in the module file's mapping";
    TFrameAtelierBitmap* frame = Click(big);
    ASSERT_NE(frame, nullptr);
    AwaitPicture(frame);

    THeldCopy copy;
    ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.5));
    ASSERT_TRUE(frame->WritePending());
    ASSERT_TRUE(copy.Started->tryAcquire(1, 60000)) << "no worker copies the bytes for the stroke's rows";
    // The rows of the stroke as the editor flattens them, and the band of rows they lie in.
    const int strokeRow = Height / 2;
    const int top = strokeRow - 32, rows = 64;
    TBitmap32 band;
    frame->Editor()->SaveRowsToBitmap32(top, rows, band);
    const auto storedRow = [&](int Y) { return 40 + qsizetype(Height - 1 - Y) * Width * 4; };
    bool bandChanged = false;
    for (int y = 0; y < rows; ++y)
        bandChanged = bandChanged || std::memcmp(band.ScanLine(y), dib.constData() + storedRow(top + y), size_t(Width) * 4) != 0;
    ASSERT_TRUE(bandChanged) << "the stroke changed no pixel near the middle row";

    // The click while the copy is held: the other item is chosen, and a timer queued after it fires.
    ASSERT_NE(Click(small), nullptr);
    EXPECT_TRUE(ItemAwaitsResult(big)) << "the worker is held: its copy cannot have come";
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 5000));
    EXPECT_TRUE(big->Modified());
    EXPECT_TRUE(Form->Dirty());

    // Chosen again meanwhile: shown as pending, not waited for.
    frame = Click(big);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(ItemAwaitsResult(big));
    EXPECT_FALSE(frame->Editor()->isEnabled());
    EXPECT_TRUE(frame->PanelLoading->isVisible());
    EXPECT_TRUE(frame->LabelLoading->text().contains(QStringLiteral("being written"))) << frame->LabelLoading->text().toStdString();

    copy.Release();
    ASSERT_TRUE(QTest::qWaitFor([big] { return !ItemAwaitsResult(big); }, 120000));
    const QByteArray bytes = big->BytesAsRead();
    ASSERT_EQ(bytes.size(), dib.size());
    EXPECT_FALSE(IsMappedBytes(bytes));
    for (int y = 0; y < rows; ++y)
        ASSERT_EQ(std::memcmp(band.ScanLine(y), bytes.constData() + storedRow(top + y), size_t(Width) * 4), 0) << "row " << top + y;
    EXPECT_TRUE(bytes.left(storedRow(top + rows - 1)) == dib.left(storedRow(top + rows - 1))) << "rows below the band";
    EXPECT_TRUE(bytes.mid(storedRow(top - 1)) == dib.mid(storedRow(top - 1))) << "rows above the band";

    // The editor chosen meanwhile opens on the stroked picture.
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->Editor()->isEnabled() || frame->Loading(); }, 10000))
        << frame->LabelLoading->text().toStdString();
    AwaitPicture(frame);
    EXPECT_TRUE(frame->Editor()->isEnabled());
    EXPECT_FALSE(frame->PanelLoading->isVisible()) << frame->LabelLoading->text().toStdString();
    const TBitmap32& layer = frame->Editor()->GetLayers()->GetLayer(0)->GetBitmap();
    for (int y = 0; y < rows; y += 7)
        EXPECT_TRUE(std::equal(band.ScanLine(y), band.ScanLine(y) + Width, layer.ScanLine(top + y))) << "row " << top + y;

    std::map<std::pair<int, int>, QByteArray> records;
    ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
    const auto record = records.find({RT_BITMAP, 1});
    ASSERT_NE(record, records.end());
    EXPECT_TRUE(record->second == bytes);
    EXPECT_FALSE(big->Modified());
}

// A stroke on a 4000 x 8000 bitmap, then Ctrl+S, with every picture worker held. A picture stored as it
// shows (24 or 32 bits uncompressed) is saved without them: Ctrl+S returns while they are still held, the
// file holds the bytes read with the stroke's rows laid over them, the window answers (a timer fires, it
// paints, its editor stays open) and a click on another item chooses it at once; once the workers are let
// go the item takes their copy of its bytes, stays unmarked and keeps them as the bytes saved. An RLE8 picture needs a
// worker's encoding: while the save waits for it the status line says so, the window answers (an event
// posted after a click is delivered, it paints) and the click waits for the save rather than changing the
// module under it; the save ends once the workers are let go, and the click chooses the other item after.
// ImageMagick reads each saved picture as the editor showed it after the stroke.
TEST_F(BigPictureLoad, CtrlSAfterAStrokeWaitsForNoCopyOfThePictureAndAnswersWhileItIsEncoded)
{
    const THeldWrites held;
    constexpr int Width = 4000, Height = 8000;
    const struct {
        const char* Name;
        int Bits;
        // The save needs the worker's encoding of the stroked picture.
        bool Encoded;
    } cases[] = {{"32 bits", 32, false}, {"24 bits", 24, false}, {"RLE8", 8, true}};
    const bool magick = !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray dib = c.Bits == 32 ? PlaceDib(Width, Height) : PatternPictures::PatternDib(Width, Height, c.Bits);
        const QString file = Dir.filePath(QStringLiteral("held%1.res").arg(c.Bits));
        ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_BITMAP, 1, dib}, {RT_BITMAP, 2, PlaceDib(16, 16)}}));
        ASSERT_NO_FATAL_FAILURE(Open(file));
        auto* big = qobject_cast<TCustomBitmapResourceItem*>(Module()->Items()->Items(0));
        TCustomResourceItem* small = Module()->Items()->Items(1);
        ASSERT_TRUE(big && small);
        TFrameAtelierBitmap* frame = Click(big);
        ASSERT_NE(frame, nullptr);
        AwaitPicture(frame);
        const int top = Height / 2 - 32, rows = 64;
        TBitmap32 bandRead, bandStroked;
        frame->Editor()->SaveRowsToBitmap32(top, rows, bandRead);

        TPoolHeld pool(PictureWorkers());
        ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.5));
        ASSERT_TRUE(frame->WritePending());
        frame->Editor()->SaveRowsToBitmap32(top, rows, bandStroked);
        bool bandChanged = false;
        for (int y = 0; y < rows; ++y)
            bandChanged = bandChanged || !std::equal(bandRead.ScanLine(y), bandRead.ScanLine(y) + Width, bandStroked.ScanLine(y));
        ASSERT_TRUE(bandChanged) << "the stroke changed no pixel near the middle row";
        const std::vector<TColor32> stroked = ShownPixels(frame->Editor());

        TFrameAtelier* atelier = Form->FrameAtelier();
        TTreeView* tree = atelier->TreeViewResources();
        QTreeWidgetItem* smallNode = atelier->FindItemNode(small);
        ASSERT_NE(smallNode, nullptr);
        if (!c.Encoded) {
            // Ctrl+S where the stroke was made writes its rows into the item and the file: neither waits
            // for the workers' copy of the bytes, and the editor stays open on the stroke.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            // A save that waited for the workers would never end: they are let go after a while from here,
            // so that the test fails rather than hangs.
            QSemaphore saveEnded;
            std::thread lastResort([&saveEnded, &pool] {
                if (!saveEnded.tryAcquire(1, 60000)) pool.Release();
            });
            QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
            saveEnded.release();
            lastResort.join();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
            EXPECT_TRUE(ItemAwaitsResult(big)) << "the save waited for the held workers";
            EXPECT_FALSE(big->Modified());
            EXPECT_FALSE(Form->Dirty());
            bool fired = false;
            QTimer::singleShot(0, [&fired] { fired = true; });
            EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 5000));
            EXPECT_FALSE(Form->grab().isNull());
            EXPECT_TRUE(frame->Editor()->isEnabled());
            EXPECT_FALSE(frame->PanelLoading->isVisible()) << frame->LabelLoading->text().toStdString();
            // The other item is chosen at once.
            ASSERT_NE(Click(small), nullptr);
            EXPECT_EQ(atelier->EditResourceItem(), small);
            EXPECT_EQ(tree->currentItem(), smallNode);
            EXPECT_TRUE(ItemAwaitsResult(big)) << "the workers are held: their copy cannot have come";
        } else {
            // Once the save waits for the worker: the click on the other item's node, as the mouse sends it
            // to the window, then an event posted behind it, which lets the workers go.
            tree->scrollToItem(smallNode);
            const QPoint smallAt = Form->mapFromGlobal(tree->viewport()->mapToGlobal(tree->visualItemRect(smallNode).center()));
            bool saveReturned = false, clicked = false, answered = false, chosenThen = false, progressShown = false;
            bool painted = false;
            QTimer watch;
            watch.setInterval(10);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (clicked || saveReturned || !Form->StatusText(0).startsWith(QStringLiteral("Saving"))) return;
                clicked = true;
                progressShown = Form->ProgressBar()->isVisible();
                painted = !Form->grab().isNull();
                QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, smallAt);
                QMetaObject::invokeMethod(
                    Form.get(),
                    [&] {
                        answered = true;
                        chosenThen = atelier->SelectPending() || atelier->EditResourceItem() != big || tree->currentItem() == smallNode;
                        pool.Release();
                    },
                    Qt::QueuedConnection);
            });
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            watch.start();
            // A window that waited for the worker without answering would never let it go: it is let go after
            // a while from here, so that the test fails rather than hangs.
            QSemaphore saveEnded;
            std::thread lastResort([&saveEnded, &pool] {
                if (!saveEnded.tryAcquire(1, 60000)) pool.Release();
            });
            QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
            saveReturned = true;
            saveEnded.release();
            lastResort.join();
            watch.stop();
            pool.Release();
            ASSERT_TRUE(clicked) << "while the save waited for the worker's encoding, no timer of the window ran or the status line did not say so";
            EXPECT_TRUE(answered) << "the event posted after the click came only after the save";
            EXPECT_TRUE(painted);
            EXPECT_TRUE(progressShown);
            EXPECT_FALSE(chosenThen) << "the click changed the choice while the save was under way";
            Settle();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
            EXPECT_FALSE(big->Modified());
            EXPECT_FALSE(Form->Dirty());
            // The click held during the save chooses the other item now.
            if (atelier->SelectPending()) atelier->TimerSelectTimer();
            Settle();
            EXPECT_EQ(tree->currentItem(), smallNode);
            EXPECT_EQ(atelier->EditResourceItem(), small);
        }

        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const auto records = ResRecords(saved.readAll());
        saved.close();
        const auto record = records.find({RT_BITMAP, 1});
        ASSERT_NE(record, records.end());
        EXPECT_TRUE(records.count({RT_BITMAP, 2}));
        EXPECT_EQ(qFromLittleEndian<uint32_t>(record->second.constData() + 16), c.Encoded ? 1u : 0u) << "the compression read";

        pool.Release();
        ASSERT_TRUE(QTest::qWaitFor([big] { return !ItemAwaitsResult(big); }, 120000));
        Settle();
        EXPECT_FALSE(big->Modified());
        EXPECT_FALSE(Form->Dirty());
        if (!c.Encoded) {
            EXPECT_TRUE(big->BytesAsRead() == record->second) << "the worker's copy is not what the save wrote";
            EXPECT_TRUE(big->HasLoadedData() && big->LoadedData() == record->second) << "the item does not keep the bytes saved";
        }
        if (!magick) continue;
        const std::vector<TColor32> read = MagickPixels(RT_BITMAP, record->second, Dir.path(), Width, Height);
        ASSERT_EQ(read.size(), stroked.size()) << "ImageMagick did not read the saved picture";
        int64_t wrong = 0;
        const TColor32* readAt = read.data();
        const TColor32* strokedAt = stroked.data();
        for (size_t k = 0, n = stroked.size(); k < n; ++k) wrong += ((readAt[k] ^ strokedAt[k]) & 0xFFFFFFu) != 0;
        EXPECT_EQ(wrong, 0) << "pixels saved that the editor did not show after the stroke";
    }
    if (!magick) GTEST_SKIP() << "ImageMagick is not installed: the saved pictures were not read back";
}

// A stroke on a 4000 x 8000 bitmap saved with Ctrl+S, then a second stroke: the bytes the save wrote stay
// shared as the item's bytes as read, so the second stroke's rows need a copy of the whole picture (128 MB):
// that copy is made by a worker, and while it is held the window answers (a timer fires within a second)
// and the item waits for it. Undone back to the save, the item is unmarked and Ctrl+S writes the saved bytes
// again, which ImageMagick reads as the picture the editor showed after the first stroke.
TEST_F(BigPictureLoad, AStrokeAfterASaveCopiesThePictureOnAWorker)
{
    koBitmapEditorToolPen_Initialize();
    const TFinally penUnit([] { koBitmapEditorToolPen_Finalize(); });
    constexpr int Width = 4000, Height = 8000;
    const QString file = Dir.filePath(QStringLiteral("saved.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_BITMAP, 1, PlaceDib(Width, Height)}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    auto* big = qobject_cast<TCustomBitmapResourceItem*>(Module()->Items()->Items(0));
    ASSERT_NE(big, nullptr);
    TFrameAtelierBitmap* frame = Click(big);
    ASSERT_NE(frame, nullptr);
    AwaitPicture(frame);
    ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.25));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->WritePending() && !ItemAwaitsResult(big); }, 120000));
    const std::vector<TColor32> firstStroke = ShownPixels(frame->Editor());
    std::map<std::pair<int, int>, QByteArray> records;
    ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
    const QByteArray saved = records[{RT_BITMAP, 1}];
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_FALSE(big->Modified());

    THeldCopy copy;
    ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.75));
    EXPECT_TRUE(big->Modified());
    ASSERT_TRUE(copy.Started->tryAcquire(1, 60000)) << "the saved bytes were not copied on a worker for the stroke's rows";
    // The rows go into the item (as the write timer or a read of the item sends them) while the copy is held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->WritePending(); }, 10000));
    EXPECT_TRUE(ItemAwaitsResult(big)) << "the worker is held: its copy cannot have come";
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 1000));
    EXPECT_TRUE(big->Modified());

    copy.Release();
    ASSERT_TRUE(QTest::qWaitFor([big] { return !ItemAwaitsResult(big); }, 120000));
    EXPECT_NE(big->BytesAsRead(), saved) << "the second stroke's rows are in the item's bytes";
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(big->Modified());
    EXPECT_FALSE(Form->Dirty());
    EXPECT_TRUE(big->DataBytes() == saved);
    // Saved again (the module marked by hand: nothing else is changed), the file holds the saved bytes.
    Module()->SetModified(true);
    ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
    EXPECT_TRUE((records[{RT_BITMAP, 1}] == saved));
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::vector<TColor32> read = MagickPixels(RT_BITMAP, saved, Dir.path(), Width, Height);
    ASSERT_EQ(read.size(), firstStroke.size());
    EXPECT_TRUE(read == firstStroke);
}

// A stroke on a 2400 x 1800 bitmap saved with Ctrl+S while the worker's copy of its bytes is held: the save
// waits for no copy (the file holds the bytes read with the stroke's rows laid over them). A second stroke
// before the copy comes, undone with Ctrl+Z, leaves the item and the window unmarked at once, whether the
// copy comes before the undo or after it; once it has come the item keeps the bytes saved, and a save as
// another file (the module marked by hand) writes a file cmp finds equal to the first save. A RES module, and
// a PE module linked by mingw whose bitmap wrestool reads back; ImageMagick reads the saved bitmap as the
// editor showed it after the first stroke.
TEST_F(BigPictureLoad, AStrokeAfterASaveBeforeTheCopyComesUndoneIsUnmarkedAndSavesTheSavedBytes)
{
    koBitmapEditorToolPen_Initialize();
    const TFinally penUnit([] { koBitmapEditorToolPen_Finalize(); });
    constexpr int Width = 2400, Height = 1800;
    const QByteArray dib = PlaceDib(Width, Height);
    const struct {
        const char* Name;
        bool Pe;
        // The copy of the bytes comes before Ctrl+Z, else after it.
        bool CopyBeforeUndo;
    } cases[] = {
        {"RES, the copy comes before the undo", false, true},
        {"RES, the copy comes after the undo", false, false},
        {"PE, the copy comes before the undo", true, true},
        {"PE, the copy comes after the undo", true, false},
    };
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
    const QString wrestool = FindPeerTool(QStringLiteral("wrestool"));
    const QString cmp = FindPeerTool(QStringLiteral("cmp"));
    const bool magick = !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
    ASSERT_FALSE(cmp.isEmpty()) << "cmp is not installed";
    bool peSkipped = false;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ++index;
        if (c.Pe && (windres.isEmpty() || gcc.isEmpty() || wrestool.isEmpty())) {
            peSkipped = true;
            continue;
        }
        const QString res = Dir.filePath(QStringLiteral("undo%1.res").arg(index));
        ASSERT_NO_FATAL_FAILURE(WriteRes(res, {{RT_BITMAP, 1, dib}}));
        QString file = res;
        if (c.Pe) {
            const QString object = Dir.filePath(QStringLiteral("undo%1.o").arg(index)), main = Dir.filePath(QStringLiteral("main.c"));
            file = Dir.filePath(QStringLiteral("undo%1.exe").arg(index));
            const TPeerToolResult converted =
                RunPeerTool(windres, {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"), QStringLiteral("coff"), QStringLiteral("-i"), res,
                                      QStringLiteral("-o"), object}, 120000);
            ASSERT_TRUE(converted.Ok()) << converted.Describe().toStdString();
            QFile source(main);
            ASSERT_TRUE(source.open(QIODevice::WriteOnly));
            source.write("int main(void) { return 0; }\n");
            source.close();
            const TPeerToolResult linked = RunPeerTool(gcc, {main, object, QStringLiteral("-o"), file}, 120000);
            ASSERT_TRUE(linked.Ok()) << linked.Describe().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(Open(file));
        TCustomBitmapResourceItem* big = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (!big) big = qobject_cast<TCustomBitmapResourceItem*>(item);
        ASSERT_NE(big, nullptr);
        TFrameAtelierBitmap* frame = Click(big);
        ASSERT_NE(frame, nullptr);
        AwaitPicture(frame);

        THeldCopy copy;
        ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.25));
        ASSERT_TRUE(copy.Started->tryAcquire(1, 60000)) << "no worker copies the bytes for the stroke's rows";
        const std::vector<TColor32> firstStroke = ShownPixels(frame->Editor());
        // A save that waited for the held copy would never end: it is let go after a while from here, so that
        // the test fails rather than hangs.
        {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QSemaphore saveEnded;
            std::thread lastResort([&saveEnded, &copy] {
                if (!saveEnded.tryAcquire(1, 60000)) copy.Release();
            });
            QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
            saveEnded.release();
            lastResort.join();
        }
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        EXPECT_TRUE(ItemAwaitsResult(big)) << "the save waited for the held copy";
        EXPECT_FALSE(big->Modified());
        EXPECT_FALSE(Form->Dirty());
        // The bitmap as the file holds it, read back by the tests' RES reader or by wrestool.
        QByteArray saved;
        if (c.Pe) {
            const TPeerToolResult extracted = RunPeerTool(
                wrestool, {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-n"), QStringLiteral("1"), file},
                120000);
            ASSERT_TRUE(extracted.Ok()) << extracted.Describe().toStdString();
            saved = extracted.Out;
        } else {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            saved = ResRecords(written.readAll())[{RT_BITMAP, 1}];
        }
        ASSERT_EQ(saved.size(), dib.size());
        EXPECT_FALSE(saved == dib) << "the save holds no stroke";
        if (magick) {
            const std::vector<TColor32> read = MagickPixels(RT_BITMAP, saved, Dir.path(), Width, Height);
            ASSERT_EQ(read.size(), firstStroke.size()) << "ImageMagick did not read the saved picture";
            EXPECT_TRUE(read == firstStroke) << "pixels saved that the editor did not show after the stroke";
        }
        QFile firstFile(file);
        ASSERT_TRUE(firstFile.copy(Dir.filePath(QStringLiteral("first%1").arg(index))));

        // The second stroke, its rows gone into the item while the copy is still held.
        ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.75));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->WritePending(); }, 10000));
        EXPECT_TRUE(ItemAwaitsResult(big)) << "the copy is held: it cannot have come";
        EXPECT_TRUE(big->Modified());
        EXPECT_TRUE(Form->Dirty());
        if (c.CopyBeforeUndo) {
            copy.Release();
            // A copy made later (of bytes someone else holds meanwhile) is not held.
            TCustomBitmapResourceItem::DataRowsCopyStarts = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([big] { return !ItemAwaitsResult(big); }, 120000));
            Settle();
            EXPECT_TRUE(big->Modified());
        }
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        EXPECT_FALSE(big->Modified()) << "undone back to the save, the item stays marked";
        EXPECT_FALSE(Form->Dirty());
        copy.Release();
        TCustomBitmapResourceItem::DataRowsCopyStarts = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([big] { return !ItemAwaitsResult(big); }, 120000));
        Settle();
        EXPECT_FALSE(big->Modified());
        EXPECT_TRUE(big->HasLoadedData() && big->LoadedData() == saved) << "the item does not keep the bytes saved";

        // Saved as another file, nothing else changed: the same file.
        Module()->SetModified(true);
        const QString again = Dir.filePath(QStringLiteral("again%1").arg(index) + (c.Pe ? QStringLiteral(".exe") : QStringLiteral(".res")));
        Prompts->SaveName = again;
        ASSERT_TRUE(Form->SaveFile(true));
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        const TPeerToolResult same = RunPeerTool(cmp, {Dir.filePath(QStringLiteral("first%1").arg(index)), again});
        EXPECT_TRUE(same.Ok()) << same.Describe().toStdString();
    }
    if (peSkipped) GTEST_SKIP() << "windres, mingw's gcc or wrestool is not installed: the PE rows did not run";
    if (!magick) GTEST_SKIP() << "ImageMagick is not installed: the saved pictures were not read back";
}

// An edited RLE8 bitmap of 2^22 pixels is encoded on a worker once it has changed. While that worker is held,
// the size the inspector asks is not waited for; a write while the window answers (as Ctrl+S lets it) handles
// an event posted before it while it waits. The bytes written are the RLE8
// encoding the pixels give in place, the item keeps them (a second write shares them), and they read as the edit.
TEST_F(BigPictureLoad, BigBitmapIsEncodedOnAWorkerOnceEdited)
{
    constexpr int Side = 2048;
    const QString file = Dir.filePath(QStringLiteral("rle.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_BITMAP, 1, PatternPictures::PatternDib(Side, Side, 8)}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    auto* item = qobject_cast<TCustomBitmapResourceItem*>(Module()->Items()->Items(0));
    ASSERT_NE(item, nullptr);
    TBitmap edited = item->Bitmap();
    ASSERT_EQ(edited.BitCount(), 8);
    std::memset(edited.ScanLine(Side / 2), 3, Side / 2);
    TBytesStream inPlace;
    edited.SaveToStream(inPlace);

    THeldEncoding held(TCustomBitmapResourceItem::EncodingStarts);
    item->SetBitmap(edited);
    ASSERT_TRUE(QTest::qWaitFor([&held] { return held.Started->tryAcquire(); }, 60000)) << "no worker encodes the edited picture";
    (void)item->Size();
    EXPECT_TRUE(item->BytesAsRead().isEmpty()) << "the size waited for the held worker";
    bool writing = true, handled = false;
    QMetaObject::invokeMethod(qApp, [&] {
        handled = writing;
        held.Release();
    }, Qt::QueuedConnection);
    TMemoryStream out;
    {
        const TAnsweringWork work;
        item->SaveToStream(out);
    }
    writing = false;
    EXPECT_TRUE(handled) << "the window did not answer while the worker encoded";
    const QByteArray written = out.ToByteArray();
    ASSERT_GE(written.size(), 40);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(written.constData() + 16), 1u) << "RLE8";
    EXPECT_TRUE(written == inPlace.Bytes().mid(14));
    EXPECT_TRUE(item->BytesAsRead() == written) << "the item keeps the encoding";
    EXPECT_EQ(item->Size(), written.size());
    TMemoryStream again;
    item->SaveToStream(again);
    EXPECT_TRUE(again.ToByteArray() == written);
    TBitmap read;
    TBytesStream stream(RecordFile(RT_BITMAP, written));
    read.LoadFromStream(stream);
    EXPECT_EQ(read.ScanLine(Side / 2)[0], 3);
    EXPECT_EQ(read.ScanLine(Side / 2)[Side / 2], edited.ScanLine(Side / 2)[Side / 2]);
}

// An RLE8 bitmap of 4000 x 8000 stroked and saved with Ctrl+S: the bytes the save wrote (the stroke's encoding,
// made on a worker) are what the item keeps as the file's, shared, not encoded a second time. A second stroke is
// encoded on a worker too: while it is held the window answers (a timer fires within a second, the window and
// its inspector paint) and nothing waits for it: the item's bytes come once the worker is let go. Undone back to the save, the item is unmarked and Ctrl+S writes
// the saved RLE8 bytes again, which ImageMagick reads as the picture the editor showed after the first stroke.
TEST_F(BigPictureLoad, AStrokeAfterSavingAnRleBitmapLeavesTheWindowAnswering)
{
    koBitmapEditorToolPen_Initialize();
    const TFinally penUnit([] { koBitmapEditorToolPen_Finalize(); });
    constexpr int Width = 4000, Height = 8000;
    const QString file = Dir.filePath(QStringLiteral("rle8.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_BITMAP, 1, PatternPictures::PatternDib(Width, Height, 8)}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    auto* big = qobject_cast<TCustomBitmapResourceItem*>(Module()->Items()->Items(0));
    ASSERT_NE(big, nullptr);
    TFrameAtelierBitmap* frame = Click(big);
    ASSERT_NE(frame, nullptr);
    AwaitPicture(frame);
    ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.25));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->WritePending() && !ItemAwaitsResult(big); }, 120000));
    const std::vector<TColor32> firstStroke = ShownPixels(frame->Editor());
    std::map<std::pair<int, int>, QByteArray> records;
    ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
    const QByteArray saved = records[{RT_BITMAP, 1}];
    ASSERT_GE(saved.size(), 40);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(saved.constData() + 16), 1u) << "RLE8";
    ASSERT_FALSE(big->Modified());
    ASSERT_TRUE(big->HasLoadedData());
    EXPECT_TRUE(big->LoadedData() == saved);
    EXPECT_EQ(big->LoadedData().constData(), big->BytesAsRead().constData()) << "the saved bytes were encoded again";

    THeldEncoding held(TCustomBitmapResourceItem::EncodingStarts);
    ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.75));
    EXPECT_TRUE(big->Modified());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->WritePending(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&held] { return held.Started->tryAcquire(); }, 60000)) << "no worker encodes the stroked picture";
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 1000));
    Form->grab();
    EXPECT_TRUE(big->BytesAsRead().isEmpty()) << "the window waited for the held worker";
    EXPECT_FALSE(ItemAwaitsResult(big)) << "the editor would show the stroked item as pending";
    EXPECT_TRUE(big->Modified());

    held.Release();
    ASSERT_TRUE(QTest::qWaitFor([big] { return !big->BytesAsRead().isEmpty(); }, 120000));
    EXPECT_FALSE(big->BytesAsRead() == saved) << "the second stroke is in the item's bytes";
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(big->Modified());
    EXPECT_FALSE(Form->Dirty());
    EXPECT_TRUE(big->DataBytes() == saved);
    // Saved again (the module marked by hand: nothing else is changed), the file holds the saved bytes.
    Module()->SetModified(true);
    ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
    EXPECT_TRUE((records[{RT_BITMAP, 1}] == saved));
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::vector<TColor32> read = MagickPixels(RT_BITMAP, saved, Dir.path(), Width, Height);
    ASSERT_EQ(read.size(), firstStroke.size());
    EXPECT_TRUE(read == firstStroke);
}

// A stroke on a GIF of 2048 x 2048, then a click on another item while the worker that encodes the edited
// image is held: the click chooses the other item and the window answers meanwhile; the GIF chosen again
// opens on the stroked picture without waiting for the worker; once the worker hands its bytes over, Ctrl+S
// writes them, and Qt's reader reads them as the editor showed the picture.
TEST_F(BigPictureLoad, AnEditedBigGifIsEncodedOnAWorkerWhileTheWindowAnswers)
{
    const THeldWrites writes;
    constexpr int Side = 2048;
    const QString file = Dir.filePath(QStringLiteral("gif.res"));
    ASSERT_NO_FATAL_FAILURE(WriteRes(file, {{RT_RCDATA, 1, PatternPictures::PatternGif(Side, Side)}, {RT_BITMAP, 2, PlaceDib(16, 16)}}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    TGIFResourceItem* gif = nullptr;
    TCustomResourceItem* small = nullptr;
    for (int i = 0; i < Module()->Items()->Count(); ++i) {
        TCustomResourceItem* item = Module()->Items()->Items(i);
        if (auto* image = qobject_cast<TGIFResourceItem*>(item))
            gif = image;
        else
            small = item;
    }
    ASSERT_TRUE(gif && small);
    TFrameAtelierBitmap* frame = Click(gif);
    ASSERT_NE(frame, nullptr);
    AwaitPicture(frame);
    const std::vector<TColor32> before = LayerPixels(frame->Editor()->GetLayers()->GetLayer(0)->GetBitmap());

    THeldEncoding held;
    ASSERT_NO_FATAL_FAILURE(PenStroke(frame->Editor(), 0.5));
    const std::vector<TColor32> stroked = LayerPixels(frame->Editor()->GetLayers()->GetLayer(0)->GetBitmap());
    ASSERT_NE(stroked, before) << "the stroke changed no pixel";
    ASSERT_NE(Click(small), nullptr);
    ASSERT_TRUE(held.Started->tryAcquire(1, 60000)) << "no worker encodes the edited image";
    EXPECT_TRUE(ItemAwaitsResult(gif)) << "the worker is held: its bytes cannot have come";
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 5000));
    EXPECT_TRUE(gif->Modified());
    EXPECT_TRUE(Form->Dirty());

    // Chosen again meanwhile: its editor, which edits the frame's pixels and not the bytes, opens on the stroke
    // while the worker is still held.
    frame = Click(gif);
    ASSERT_NE(frame, nullptr);
    AwaitPicture(frame);
    EXPECT_TRUE(ItemAwaitsResult(gif));
    EXPECT_TRUE(frame->Editor()->isEnabled());
    EXPECT_TRUE(LayerPixels(frame->Editor()->GetLayers()->GetLayer(0)->GetBitmap()) == stroked) << "the editor opens on the stroke";

    held.Release();
    ASSERT_TRUE(QTest::qWaitFor([gif] { return !ItemAwaitsResult(gif); }, 120000));
    std::map<std::pair<int, int>, QByteArray> records;
    ASSERT_NO_FATAL_FAILURE(SaveWithKey(file, records));
    const auto record = records.find({RT_RCDATA, 1});
    ASSERT_NE(record, records.end());
    EXPECT_EQ(WrongPixels(RecordPicture(RT_RCDATA, record->second), stroked), 0);
    EXPECT_FALSE(gif->Modified());
}
