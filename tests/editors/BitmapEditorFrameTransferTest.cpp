// The bitmap editor frame with the clipboard and drops: Paste follows the clipboard, a dropped file that
// is no picture changes nothing and says why, and a transparent picture stays transparent. Drops arrive
// as Qt delivers them to the editor panel, through the drop target's event filter. The same on a real X
// display: a PNG that xclip owns, keys from xdotool, and files dragged by another program over XDND.
#include "editors/koAtelierBitmap.h"

#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "bitmaptools/actions/koBitmapEditorActionResize.h"
#include "bitmaptools/prompts/koBitmapEditorPromptResizeCanvas.h"
#include "bitmaptools/prompts/koBitmapEditorPromptResize.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFile.h"
#include "dragdrop/DragDropFormats.h"
#include "dragdrop/DragDropGraphics.h"
#include "dragdrop/DragDropText.h"
#include "dragdrop/DropComboTarget.h"
#include "dragdrop/QtDropBridge.h"
#include "fixtures/PatternPictures.h"
#include "../platform/PeerTools.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemBitmap.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"

#include "x11/XSessionTesting.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

QByteArray Png(const QImage& Image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return png;
}

class BitmapEditorFrameTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionClip_Initialize();
        koBitmapEditorActionFile_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koAtelierBitmap_Initialize();
        DragDrop_Initialize();
        DragDropText_Initialize();
        DragDropFormats_Initialize();
        DragDropFile_Initialize();
        DragDropGraphics_Initialize();
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
        FPreviousHandler = SetApplicationExceptionHandler([this](std::exception_ptr Error) {
            try {
                std::rethrow_exception(Error);
            } catch (const Exception& e) {
                Messages << e.Message();
            }
        });

        Item = new TBitmapResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Item);
        TBitmap colour(4, 4, pf24bit);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) colour.SetPixel(x, y, RGBColor(40 * x, 50 * y, 90));
        Item->SetBitmaps(colour, nullptr, nullptr);
        Module.SetModified(false);
        Frame = std::make_unique<TFrameAtelierBitmap>();
        Frame->resize(400, 300);
        Frame->show();
        Frame->SetResourceItem(Item);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        Frame.reset();
        SetApplicationExceptionHandler(std::move(FPreviousHandler));
        DragDropGraphics_Finalize();
        DragDropFile_Finalize();
        DragDropFormats_Finalize();
        DragDropText_Finalize();
        DragDrop_Finalize();
        koAtelierBitmap_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorActionFile_Finalize();
        koBitmapEditorActionClip_Finalize();
        SetBitmapEditorExtensionSettings(nullptr);
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        FinalizeResourceKinds();
    }
    // The action bar's button of an action.
    QAction* Action(const char* ID)
    {
        for (QAction* action : Frame->findChildren<QAction*>())
            if (action->objectName() == QLatin1String(ID)) return action;
        ADD_FAILURE() << "no action " << ID;
        return nullptr;
    }
    // The item as it would be saved.
    QByteArray ItemBytes()
    {
        TBytesStream stream;
        Item->SaveToStream(stream);
        return stream.Bytes();
    }
    // A drop on the editor panel; true when the drop was taken.
    bool Drop(QMimeData& Data)
    {
        QWidget* panel = Frame->PanelEditor;
        QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enter);
        QDropEvent drop(QPointF(30, 30), Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &drop);
        // Messages come once the drop is over.
        QCoreApplication::processEvents();
        return drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
    }

    TResourceModule Module;
    TBitmapResourceItem* Item = nullptr;
    std::unique_ptr<TFrameAtelierBitmap> Frame;
    QStringList Messages;
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
    TApplicationExceptionHandler FPreviousHandler;
};

} // namespace

TEST_F(BitmapEditorFrameTransfer, DroppedFileThatDoesNotOpenChangesNothingAndSaysWhy)
{
    QTemporaryDir folder;
    const auto write = [&](const char* Name, const QByteArray& Bytes) {
        const QString path = folder.filePath(QString::fromLatin1(Name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    };
    // Each message names the file and gives the reader's reason.
    const struct {
        const char* Case;
        QString Path;
        const char* Says;
    } cases[] = {
        {"text named as a picture", write("notes.png", "just some words\n"), ""},
        {"text", write("notes.txt", "just some words\n"), "Unknown picture file extension (.txt)"},
        {"a file that is gone", folder.filePath(QStringLiteral("gone.bmp")), "Cannot open file"},
        {"a layer file that is none", write("fake.lay", QByteArray(300, 'x')), ""},
    };
    const QByteArray before = ItemBytes();
    const QImage pixels = Frame->Editor()->GetBuffer().ToQImage().copy();
    for (const auto& c : cases) {
        Messages.clear();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(c.Path)});
        EXPECT_FALSE(Drop(data)) << c.Case;
        ASSERT_EQ(Messages.size(), 1) << c.Case;
        EXPECT_TRUE(Messages[0].contains(QLatin1String(c.Says))) << c.Case << ": " << Messages[0].toStdString();
        EXPECT_TRUE(Messages[0].contains(c.Path)) << c.Case << ": " << Messages[0].toStdString();
        EXPECT_FALSE(Module.Modified()) << c.Case;
        EXPECT_EQ(ItemBytes(), before) << c.Case;
        EXPECT_EQ(Frame->Editor()->GetBuffer().ToQImage(), pixels) << c.Case;
        EXPECT_FALSE(Action("undo")->isEnabled()) << c.Case << ": a step was recorded";
    }

    // A real picture file: taken, as one step named after the drop.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(200, 10, 20, 128));
    const QString file = write("real.png", Png(picture));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    Messages.clear();
    EXPECT_TRUE(Drop(data));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Frame->Editor()->GetImageSize(), QPoint(3, 2));
    EXPECT_EQ(Frame->Editor()->GetChangeAction(), QStringLiteral("Load dragged image"));
    EXPECT_TRUE(Module.Modified());
    EXPECT_NE(ItemBytes(), before);
    EXPECT_TRUE(Action("undo")->isEnabled());
}

TEST_F(BitmapEditorFrameTransfer, FullyTransparentPictureDroppedStaysTransparent)
{
    // Colour under every pixel, and not one alpha byte set.
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(QColor(30, 60, 90, 0));
    QMimeData data;
    data.setData(QStringLiteral("image/png"), Png(picture));
    ASSERT_TRUE(Drop(data));
    const TBitmap32& buffer = Frame->Editor()->GetBuffer();
    ASSERT_EQ(buffer.Width(), 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(buffer.Pixel(x, y) >> 24, 0u) << x << "," << y;
}

TEST_F(BitmapEditorFrameTransfer, PasteFollowsTheClipboard)
{
    QAction* paste = Action("paste");
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("words only"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 2000));

    // Another program's PNG: Paste comes alive without any edit.
    auto* other = new QMimeData;
    other->setData(QStringLiteral("image/png"), Png(QImage(2, 2, QImage::Format_ARGB32)));
    clipboard->setMimeData(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 2000));

    clipboard->setText(QStringLiteral("words again"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 2000));

    // The editor's own Copy, by its key.
    TBitmapEditor* editor = Frame->Editor();
    Frame->activateWindow();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 2000));
}

namespace {

void Big16(QByteArray& Out, uint16_t V) { Out.append(char(V >> 8)).append(char(V)); }
void Big32(QByteArray& Out, uint32_t V) { Big16(Out, uint16_t(V >> 16)); Big16(Out, uint16_t(V)); }
void Little16(QByteArray& Out, uint16_t V) { Out.append(char(V)).append(char(V >> 8)); }
void Little32(QByteArray& Out, uint32_t V) { Little16(Out, uint16_t(V)); Little16(Out, uint16_t(V >> 16)); }

// Pictures whose headers claim Side x Side pixels and whose pixels are missing: a reader that decodes
// them fails on the missing data (or takes the memory the header claims), so a refusal that gives the
// header's figures was made before any decoding.
QByteArray ClaimingPng(uint32_t Side)
{
    QByteArray ihdr("IHDR");
    Big32(ihdr, Side);
    Big32(ihdr, Side);
    ihdr.append(QByteArray::fromHex("0800000000")); // 8-bit grey
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    Big32(png, 13);
    png += ihdr;
    Big32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))));
    return png;
}

// A whole, valid grey PNG of Side x Side black pixels: a few kilobytes that decode to Side * Side bytes.
QByteArray BlackPng(uint32_t Side)
{
    QByteArray png = ClaimingPng(Side);
    const QByteArray rows(qsizetype(Side + 1) * Side, '\0'); // filter byte 0 and the row's samples
    uLongf packedSize = compressBound(uLong(rows.size()));
    QByteArray chunk("IDAT");
    chunk.resize(4 + qsizetype(packedSize));
    compress2(reinterpret_cast<Bytef*>(chunk.data() + 4), &packedSize, reinterpret_cast<const Bytef*>(rows.constData()),
              uLong(rows.size()), 9);
    chunk.resize(4 + qsizetype(packedSize));
    const auto add = [&](const QByteArray& Chunk) {
        Big32(png, uint32_t(Chunk.size() - 4));
        png += Chunk;
        Big32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Chunk.constData()), uInt(Chunk.size()))));
    };
    add(chunk);
    add(QByteArray("IEND"));
    return png;
}

QByteArray ClaimingBmp(uint32_t Side, uint32_t Compression)
{
    QByteArray bmp("BM");
    Little32(bmp, 0);
    Little32(bmp, 0);
    Little32(bmp, 14 + 40 + 8);
    Little32(bmp, 40);
    Little32(bmp, Side);
    Little32(bmp, Side);
    Little16(bmp, 1);
    Little16(bmp, Compression == BI_RLE4 ? 4 : 8);
    Little32(bmp, Compression);
    for (int i = 0; i < 4; ++i) Little32(bmp, 0);
    Little32(bmp, 2); // two colours
    Little32(bmp, 0);
    bmp.append(QByteArray::fromHex("00000000FFFFFF00"));
    if (Compression == BI_RLE8 || Compression == BI_RLE4) bmp.append(QByteArray::fromHex("0001")); // all of it in one end of bitmap
    return bmp;
}

QByteArray ClaimingGif(uint16_t Side)
{
    QByteArray gif("GIF89a");
    Little16(gif, Side);
    Little16(gif, Side);
    gif.append(QByteArray::fromHex("000000"));
    gif.append(';');
    return gif;
}

QByteArray ClaimingJpeg(uint16_t Side)
{
    QByteArray jpeg = QByteArray::fromHex("FFD8FFC00011");
    jpeg.append(char(8));
    Big16(jpeg, Side);
    Big16(jpeg, Side);
    jpeg.append(QByteArray::fromHex("03011100021100031100FFD9"));
    return jpeg;
}

// Resize and Resize Canvas with their prompts answered.
class TSizedResize : public TBitmapEditorActionResize {
public:
    using TBitmapEditorActionResize::TBitmapEditorActionResize;
    QSize Size;

protected:
    bool ShowPrompt(TBitmap32&) override
    {
        ResizePrompt()->SetLockAspect(false);
        ResizePrompt()->SetImageWidth(Size.width());
        ResizePrompt()->SetImageHeight(Size.height());
        return true;
    }
};

class TSizedCanvas : public TBitmapEditorActionResizeCanvas {
public:
    using TBitmapEditorActionResizeCanvas::TBitmapEditorActionResizeCanvas;
    QSize Size;

protected:
    bool ShowPrompt(TBitmap32&) override
    {
        ResizePrompt()->SetLockAspect(false);
        ResizePrompt()->SetImageWidth(Size.width());
        ResizePrompt()->SetImageHeight(Size.height());
        return true;
    }
};

} // namespace

// Every way pixels come into the editor measures them from their header against the module's picture
// budget (32 Mi pixels) before decoding them: a picture of 16384 x 16384 is refused with the figures and
// the size of its shape that would fit, and nothing changes.
TEST_F(BitmapEditorFrameTransfer, PicturesPastTheModulesBudgetAreRefusedBeforeTheyAreDecoded)
{
    QTemporaryDir folder;
    const auto write = [&](const QString& Name, const QByteArray& Bytes) {
        const QString path = folder.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    };
    const struct {
        const char* Kind;
        const char* Extension;
        QByteArray Bytes;
        bool OnTheClipboard; // a kind the clipboard and drags carry as data
    } kinds[] = {
        {"PNG", "png", ClaimingPng(16384), true},
        {"BMP", "bmp", ClaimingBmp(16384, BI_RGB), true},
        {"RLE8", "bmp", ClaimingBmp(16384, BI_RLE8), true},
        {"RLE4", "bmp", ClaimingBmp(16384, BI_RLE4), true},
        {"GIF", "gif", ClaimingGif(16384), false},
        {"JPEG", "jpg", ClaimingJpeg(16384), false},
    };
    // The claimed size, the budget and the size of its shape that fits.
    const char* figures[] = {"16384 x 16384", "33554432", "5792 x 5792"};
    TBitmapEditor* editor = Frame->Editor();
    const QByteArray before = ItemBytes();
    const QImage pixels = editor->GetBuffer().ToQImage().copy();
    // The refusal: its message (thrown, or shown once the entry is over) gives the figures; nothing changed.
    const auto refused = [&](const std::string& Case, const std::function<void()>& Enter, bool Said = true) {
        SCOPED_TRACE(Case);
        Messages.clear();
        try {
            Enter();
        } catch (const Exception& e) {
            Messages << e.Message();
        }
        QCoreApplication::processEvents();
        if (Said) {
            ASSERT_EQ(Messages.size(), 1);
            for (const char* figure : figures) EXPECT_TRUE(Messages[0].contains(QLatin1String(figure))) << Messages[0].toStdString();
        }
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(ItemBytes(), before);
        EXPECT_EQ(editor->GetBuffer().ToQImage(), pixels);
        EXPECT_FALSE(Action("undo")->isEnabled()) << "a step was recorded";
    };
    for (const auto& kind : kinds) {
        const QString path = write(QStringLiteral("claim-%1.%2").arg(QLatin1String(kind.Kind), QLatin1String(kind.Extension)), kind.Bytes);
        refused(std::string("Load image of ") + kind.Kind, [&] {
            std::shared_ptr<IBitmapEditorAction> action = BitmapEditorActionService()->CreateAction(editor, QStringLiteral("file.open"));
            dynamic_cast<IBitmapEditorFileOpenAction*>(action.get())->OpenFile(path);
        });
        refused(std::string("dropped file of ") + kind.Kind, [&] {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            EXPECT_FALSE(Drop(data));
        });
        if (!kind.OnTheClipboard) continue;
        const QString type = QString::fromLatin1(kind.Extension == QByteArray("png") ? "image/png" : "image/bmp");
        refused(std::string("paste of ") + kind.Kind, [&] {
            auto* data = new QMimeData;
            data->setData(type, kind.Bytes);
            QGuiApplication::clipboard()->setMimeData(data);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Action("paste")->isEnabled(); }, 2000));
            Action("paste")->trigger();
        });
        // A drag of the picture itself is not taken: the drag shows it cannot be dropped, and the editor's
        // pane says why (a message box would hold the drag). A whole PNG would decode (36 MB) and be taken
        // were it not measured first.
        const bool whole = type == QLatin1String("image/png");
        figures[0] = whole ? "6000 x 6000" : "16384 x 16384";
        refused(std::string("dropped picture of ") + kind.Kind, [&] {
            QMimeData data;
            data.setData(type, whole ? BlackPng(6000) : kind.Bytes);
            EXPECT_FALSE(Drop(data));
            if (Frame->PanelLoading->isVisible()) Messages << Frame->LabelLoading->text();
        });
        figures[0] = "16384 x 16384";
    }
    // New sizes past the budget, though the editor itself could hold them.
    refused("Resize", [&] {
        auto resize = std::make_shared<TSizedResize>(editor);
        resize->Size = QSize(16384, 16384);
        resize->Execute(editor->GetBuffer());
    });
    refused("Resize Canvas", [&] {
        auto canvas = std::make_shared<TSizedCanvas>(editor);
        canvas->Size = QSize(16384, 16384);
        canvas->Execute(editor->GetBuffer());
    });

    // At the budget a picture comes in.
    const QString fits = write(QStringLiteral("fits.png"), Png(QImage(64, 32, QImage::Format_ARGB32)));
    std::shared_ptr<IBitmapEditorAction> action = BitmapEditorActionService()->CreateAction(editor, QStringLiteral("file.open"));
    dynamic_cast<IBitmapEditorFileOpenAction*>(action.get())->OpenFile(fits);
    EXPECT_EQ(editor->GetImageSize(), QPoint(64, 32));
}

// A picture of 2^20 pixels or more opened into the editor (Load image, or a file dropped on it) is decoded
// on a worker, whatever its kind: the call returns while it is read, the editor keeps its picture and takes
// no edit meanwhile, then takes the new one as one step. Esc stops a reading: nothing changes, and the pane
// says so until the next edit.
TEST_F(BitmapEditorFrameTransfer, BigPicturesOpenedAreDecodedOnAWorker)
{
    using namespace PatternPictures;
    constexpr int Side = 1024;
    QTemporaryDir folder;
    QImage pattern(Side, Side, QImage::Format_RGB32);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) pattern.setPixel(x, y, PatternPixel(x, y, 24));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pattern.save(&buffer, "JPG", 95));
    }
    const struct {
        const char* Kind;
        const char* Extension;
        QByteArray Bytes;
        int BitCount;
        int KeyIndex;
        bool Exact; // else lossy: near what another reader decodes of it
    } kinds[] = {
        {"BMP", "bmp", BitmapFile(PatternDib(Side, Side, 24), 0), 24, -1, true},
        {"RLE8", "bmp", BitmapFile(PatternDib(Side, Side, 8), 256), 8, -1, true},
        {"RLE4", "bmp", BitmapFile(PatternDib(Side, Side, 4), 16), 4, -1, true},
        {"GIF", "gif", PatternGif(Side, Side, 5), 8, 5, true},
        {"PNG", "png", Png(pattern), 24, -1, true},
        {"JPEG", "jpg", jpeg, 24, -1, false},
    };
    TBitmapEditor* editor = Frame->Editor();
    const QImage start = editor->GetBuffer().ToQImage().copy();
    std::shared_ptr<IBitmapEditorAction> action = BitmapEditorActionService()->CreateAction(editor, QStringLiteral("file.open"));
    auto* open = dynamic_cast<IBitmapEditorFileOpenAction*>(action.get());
    ASSERT_NE(open, nullptr);
    const auto path = [&](const auto& Kind) {
        const QString name = folder.filePath(QStringLiteral("%1.%2").arg(QLatin1String(Kind.Kind), QLatin1String(Kind.Extension)));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Kind.Bytes);
        return name;
    };
    // Still reading when the entry is over: the window's thread was not held for the decoding.
    const auto reading = [&] {
        EXPECT_TRUE(Frame->Loading());
        EXPECT_FALSE(editor->isEnabled());
        EXPECT_EQ(editor->GetBuffer().ToQImage(), start);
    };

    // Esc stops it wherever the focus is in the window.
    open->OpenFile(path(kinds[1]));
    reading();
    QTest::keyClick(Frame.get(), Qt::Key_Escape);
    EXPECT_FALSE(Frame->Loading());
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(editor->GetBuffer().ToQImage(), start);
    EXPECT_FALSE(Action("undo")->isEnabled()) << "a step was recorded";
    EXPECT_FALSE(Module.Modified());
    EXPECT_TRUE(Frame->PanelLoading->isVisible());
    EXPECT_TRUE(Frame->LabelLoading->text().contains(QStringLiteral("not taken"))) << Frame->LabelLoading->text().toStdString();

    const struct {
        const char* Name;
        std::function<void(const QString&)> Enter;
    } entries[] = {
        {"Load image", [&](const QString& File) { open->OpenFile(File); }},
        {"dropped file", [&](const QString& File) {
             // As Drop does, without running the event loop after it: the reading would end there.
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(File)});
             QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(Frame->PanelEditor, &enter);
             QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(Frame->PanelEditor, &drop);
             EXPECT_TRUE(drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction);
         }},
    };
    for (const auto& entry : entries)
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(entry.Name) + " of " + kind.Kind);
            entry.Enter(path(kind));
            reading();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame->Loading(); }, 120000));
            // The action bar follows once the event is through.
            QCoreApplication::processEvents();
            EXPECT_TRUE(editor->isEnabled());
            EXPECT_FALSE(Frame->PanelLoading->isVisible());
            ASSERT_EQ(editor->GetImageSize(), QPoint(Side, Side));
            const TBitmap32& buffer = editor->GetBuffer();
            const QImage lossy = kind.Exact ? QImage() : QImage::fromData(kind.Bytes).convertToFormat(QImage::Format_ARGB32);
            int wrong = 0;
            for (int y = 0; y < Side; ++y)
                for (int x = 0; x < Side; ++x) {
                    const QRgb got = buffer.Pixel(x, y);
                    if (kind.Exact) {
                        // A transparent pixel's colour is not kept: GIF's own renderer clears it.
                        const QRgb expected = PatternPixel(x, y, kind.BitCount, kind.KeyIndex);
                        wrong += qAlpha(expected) == 0 ? qAlpha(got) != 0 : got != expected;
                        continue;
                    }
                    const QRgb other = lossy.pixel(x, y);
                    wrong += qAlpha(got) != qAlpha(other) || std::abs(qRed(got) - qRed(other)) > 2 ||
                             std::abs(qGreen(got) - qGreen(other)) > 2 || std::abs(qBlue(got) - qBlue(other)) > 2;
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_TRUE(Module.Modified());
            // One step: undone, the picture before comes back.
            EXPECT_TRUE(Action("undo")->isEnabled());
            Action("undo")->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(editor->GetImageSize(), QPoint(4, 4));
            EXPECT_EQ(editor->GetBuffer().ToQImage(), start);
        }
}

// A picture coming into a bitmap of 256 colours or fewer with colours its palette lacks asks first, with
// the figures, instead of quietly keeping only the palette's colours; one within the palette asks nothing.
TEST_F(BitmapEditorFrameTransfer, APictureWithColoursThePaletteLacksAsksBeforeItIsTaken)
{
    auto* paletted = new TBitmapResourceItem(TResourceIdent::FromOrdinal(2));
    Module.Items()->Add(paletted);
    TBitmap colour(4, 4, pf8bit);
    colour.SetPalette({clBlack, clWhite, RGBColor(255, 0, 0), RGBColor(0, 0, 255)});
    for (int y = 0; y < 4; ++y) std::memset(colour.ScanLine(y), 1, 4);
    paletted->SetBitmaps(colour, nullptr, nullptr);
    Module.SetModified(false);
    Frame->SetResourceItem(paletted);
    QCoreApplication::processEvents();
    TBitmapEditor* editor = Frame->Editor();

    // Black and red are the palette's; (250, 10, 10) is not, and its nearest entry is red.
    QImage inPalette(3, 1, QImage::Format_ARGB32);
    inPalette.setPixel(0, 0, qRgb(0, 0, 0));
    inPalette.setPixel(1, 0, qRgb(255, 0, 0));
    inPalette.setPixel(2, 0, qRgb(0, 0, 0));
    QImage offPalette = inPalette.copy();
    offPalette.setPixel(2, 0, qRgb(250, 10, 10));
    QTemporaryDir folder;
    int files = 0;
    const auto file = [&](const QImage& Picture) {
        const QString path = folder.filePath(QStringLiteral("picture%1.png").arg(++files));
        Picture.save(path, "PNG");
        return path;
    };
    // As the action bar runs it: a declined question aborts silently.
    const auto loadImage = [&](const QImage& Picture) {
        GuardedCall([&] {
            std::shared_ptr<IBitmapEditorAction> action = BitmapEditorActionService()->CreateAction(editor, QStringLiteral("file.open"));
            dynamic_cast<IBitmapEditorFileOpenAction*>(action.get())->OpenFile(file(Picture));
        });
    };
    const auto dropPicture = [&](const QImage& Picture) {
        QMimeData data;
        data.setData(QStringLiteral("image/png"), Png(Picture));
        Drop(data);
    };
    const struct {
        const char* Case;
        std::function<void(const QImage&)> Enter;
        QImage Picture;
        bool Answer;
        bool Asked, Taken;
    } cases[] = {
        {"Load image within the palette", loadImage, inPalette, false, false, true},
        {"Load image off the palette, declined", loadImage, offPalette, false, true, false},
        {"Load image off the palette, taken", loadImage, offPalette, true, true, true},
        {"dropped picture off the palette, declined", dropPicture, offPalette, false, true, false},
        {"dropped picture off the palette, taken", dropPicture, offPalette, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Back to the bitmap as it was (an item made in code has no bytes to come back to unmarked).
        for (int i = 0; i < 3 && Action("undo")->isEnabled(); ++i) {
            Action("undo")->trigger();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(editor->GetImageSize(), QPoint(4, 4));
        Module.SetModified(false);
        QStringList asked;
        Frame->ColorLossQuestion = [&](const QString& Text) {
            asked << Text;
            return c.Answer;
        };
        Messages.clear();
        c.Enter(c.Picture);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(asked.size(), c.Asked ? 1 : 0);
        if (c.Asked) {
            for (const char* figure : {"3 colours", "1 of which", "palette of 4 colours"})
                EXPECT_TRUE(asked[0].contains(QLatin1String(figure))) << asked[0].toStdString();
        }
        EXPECT_EQ(Module.Modified(), c.Taken);
        if (!c.Taken) {
            EXPECT_EQ(editor->GetImageSize(), QPoint(4, 4));
            continue;
        }
        // Taken: the item holds the picture in the palette's colours.
        const TBitmap& held = paletted->Bitmap();
        ASSERT_EQ(held.Width(), 3);
        EXPECT_EQ(held.PixelFormat(), pf8bit);
        EXPECT_EQ(held.Pixel(0, 0), clBlack);
        EXPECT_EQ(held.Pixel(1, 0), RGBColor(255, 0, 0));
        EXPECT_EQ(held.Pixel(2, 0), c.Picture.pixel(2, 0) == qRgb(0, 0, 0) ? clBlack : RGBColor(255, 0, 0));
    }
}

// Load image as a person runs it (the action bar's button, its file dialog answered with the picture) into
// bitmaps of 2, 16 and 256 colours: a picture with a colour the palette lacks is taken only after the question
// that gives the figures; declined, nothing changes; taken, the bitmap keeps its depth and palette.
TEST_F(BitmapEditorFrameTransfer, LoadImageIntoAFewColoursBitmapAsksWithTheFiguresFirst)
{
    // Black and white are in every palette here; (250, 10, 10) in none.
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(1, 0, qRgb(255, 255, 255));
    picture.setPixel(2, 0, qRgb(250, 10, 10));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("three-colours.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    TColorArray sixteen{clBlack, clWhite};
    for (int i = 2; i < 16; ++i) sixteen.push_back(RGBColor(0, 16 * i, 255 - 16 * i));
    TColorArray greys;
    for (int i = 0; i < 256; ++i) greys.push_back(RGBColor(i, i, i));
    const struct {
        const char* Case;
        TPixelFormat Depth;
        TColorArray Palette;
        bool Answer;
    } cases[] = {
        {"2 colours, declined", pf1bit, {clBlack, clWhite}, false},
        {"2 colours, taken", pf1bit, {clBlack, clWhite}, true},
        {"16 colours, declined", pf4bit, sixteen, false},
        {"16 colours, taken", pf4bit, sixteen, true},
        {"256 colours, taken", pf8bit, greys, true},
    };
    int name = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        auto* item = new TBitmapResourceItem(TResourceIdent::FromOrdinal(uint16_t(++name)));
        Module.Items()->Add(item);
        TBitmap bitmap(4, 4, c.Depth);
        bitmap.SetPalette(c.Palette);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, y, clWhite);
        item->SetBitmaps(bitmap, nullptr, nullptr);
        Module.SetModified(false);
        Frame->SetResourceItem(item);
        QCoreApplication::processEvents();
        TBytesStream read;
        item->SaveToStream(read);

        QAction* load = Action("file.open");
        ASSERT_TRUE(load && load->isEnabled());
        auto* file = dynamic_cast<TCustomBitmapEditorActionFile*>(static_cast<TActionAction*>(load)->Action().get());
        ASSERT_NE(file, nullptr);
        int dialogs = 0;
        file->ExecuteDialog = [&](QDialog& Dialog) {
            ++dialogs;
            static_cast<QFileDialog&>(Dialog).selectFile(path);
            return int(QDialog::Accepted);
        };
        QStringList asked;
        Frame->ColorLossQuestion = [&](const QString& Text) {
            asked << Text;
            return c.Answer;
        };
        Messages.clear();
        QWidget* button = Frame->ActionToolBarActions->widgetForAction(load);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(asked.size(), 1) << "the colours went without a word";
        const QString figures[] = {QStringLiteral("3 colours"), QStringLiteral("1 of which"),
                                   QStringLiteral("palette of %1 colours").arg(c.Palette.size())};
        for (const QString& figure : figures) EXPECT_TRUE(asked[0].contains(figure)) << asked[0].toStdString();
        EXPECT_EQ(Module.Modified(), c.Answer);
        const TBitmap& held = item->Bitmap();
        if (!c.Answer) {
            TBytesStream now;
            item->SaveToStream(now);
            EXPECT_EQ(now.Bytes(), read.Bytes());
            EXPECT_EQ(Frame->Editor()->GetImageSize(), QPoint(4, 4));
            continue;
        }
        ASSERT_EQ(held.Width(), 3);
        EXPECT_EQ(held.PixelFormat(), c.Depth);
        EXPECT_EQ(held.Palette(), c.Palette);
        EXPECT_EQ(held.Pixel(0, 0), clBlack);
        EXPECT_EQ(held.Pixel(1, 0), clWhite);
        EXPECT_NE(std::find(c.Palette.begin(), c.Palette.end(), held.Pixel(2, 0)), c.Palette.end());
    }
}

namespace bitmap_editor_frame_transfer_test {

// The two colours of the bitmap below, and a colour of a picture with the palette colour it comes nearest to.
const TColor Navy = RGBColor(0, 0, 128), Yellow = RGBColor(255, 255, 0);
struct TTrueColour {
    QRgb Picture;
    TColor Nearest;
};
const TTrueColour TrueColours[] = {
    {qRgb(250, 240, 10), Yellow}, {qRgb(10, 20, 100), Navy}, {qRgb(200, 180, 60), Yellow}, {qRgb(60, 60, 60), Navy}};

// A Width x Height RLE8 bitmap (no file header) of the two colours above, every pixel yellow, rows as
// single runs.
QByteArray YellowRle8(int Width, int Height)
{
    QByteArray dib(40, '\0');
    const auto put = [&dib](int At, uint32_t Value) { qToLittleEndian(Value, dib.data() + At); };
    put(0, 40);
    put(4, uint32_t(Width));
    put(8, uint32_t(Height));
    put(12, 1 | (8 << 16));
    put(16, 1); // BI_RLE8
    put(32, 2); // colours used
    dib.append(QByteArray::fromHex("80000000" "00FFFF00"));
    for (int y = 0; y < Height; ++y) dib.append(char(Width)).append(char(1)).append(QByteArray(2, '\0'));
    dib.append(QByteArray::fromHex("0001"));
    return dib;
}

// What a person sees at the centre of each image pixel in the editor's canvas.
QImage ShownPixels(TBitmapEditor* Editor)
{
    const QPoint size = Editor->GetImageSize();
    const QImage shot = Editor->Image()->viewport()->grab().toImage();
    QImage shown(size.x(), size.y(), QImage::Format_RGB32);
    for (int y = 0; y < size.y(); ++y)
        for (int x = 0; x < size.x(); ++x) {
            const QPoint corner = Editor->Image()->BitmapToControl(QPoint(x, y));
            const QPoint next = Editor->Image()->BitmapToControl(QPoint(x + 1, y + 1));
            const QPoint centre = (corner + next) / 2 * shot.devicePixelRatio();
            shown.setPixel(x, y, shot.valid(centre) ? shot.pixel(centre) : qRgb(1, 2, 3));
        }
    return shown;
}

// A packed bitmap (no file header) as ImageMagick reads it: "width height compression", and its pixels as
// lines "x,y: (r,g,b)".
struct TReadBack {
    QString Described;
    QString Pixels;
};
TReadBack ReadBack(const QByteArray& Dib, const QString& Path)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const uint32_t bits = qFromLittleEndian<uint16_t>(Dib.constData() + 14), used = qFromLittleEndian<uint32_t>(Dib.constData() + 32);
    const uint32_t colours = used ? used : bits <= 8 ? 1u << bits : 0u;
    QByteArray file("BM");
    file.append(QByteArray(12, '\0')).append(Dib);
    qToLittleEndian(uint32_t(file.size()), file.data() + 2);
    qToLittleEndian(14 + qFromLittleEndian<uint32_t>(Dib.constData()) + 4 * colours, file.data() + 10);
    QFile out(Path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return {};
    out.close();
    const TPeerToolResult described = RunPeerTool(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %C"), Path});
    const TPeerToolResult pixels = RunPeerTool(convert, {Path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("txt:-")});
    EXPECT_TRUE(described.Ok() && pixels.Ok()) << described.Describe().toStdString() << pixels.Describe().toStdString();
    return {QString::fromLatin1(described.Out).trimmed(), QString::fromLatin1(pixels.Out)};
}

QString PixelLine(int X, int Y, TColor Colour)
{
    return QStringLiteral("%1,%2: (%3,%4,%5)").arg(X).arg(Y).arg(GetRValue(Colour)).arg(GetGValue(Colour)).arg(GetBValue(Colour));
}

} // namespace bitmap_editor_frame_transfer_test

// A true-colour picture coming into a 2-colour RLE8 bitmap by Load image, a drop or Paste: taken in the
// palette's colours, the canvas shows those colours at once, and the bitmap is written RLE8 with its two
// colours, as ImageMagick reads it; undone, the bytes read come back unmarked. Declined, nothing changes.
TEST_F(BitmapEditorFrameTransfer, APictureTakenInThePalettesColoursShowsThemAndStaysRle8Interop)
{
    using namespace bitmap_editor_frame_transfer_test;
    for (const char* tool : {"identify", "convert"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    // 5 x 3: smaller than the bitmap, so a paste fits, and of another size, so Load image and a drop
    // change the bitmap's size.
    QImage picture(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) picture.setPixel(x, y, TrueColours[(x + y) % 4].Picture);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("true-colour.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));

    const QByteArray read = YellowRle8(6, 4);
    auto* bitmap = new TBitmapResourceItem(TResourceIdent::FromOrdinal(2));
    Module.Items()->Add(bitmap);
    {
        TBytesStream data(read);
        bitmap->LoadFromStream(data, data.Size());
    }
    // As read from a file: its bytes kept, unmarked, as is the fixture's other bitmap.
    bitmap->KeepLoadedData(read);
    bitmap->SetModified(false);
    Item->SetModified(false);
    Module.SetModified(false);
    Frame->SetResourceItem(bitmap);
    QCoreApplication::processEvents();
    TBitmapEditor* editor = Frame->Editor();
    const QImage before = ShownPixels(editor);
    ASSERT_EQ(before.size(), QSize(6, 4));
    ASSERT_EQ(before.pixel(0, 0), qRgb(255, 255, 0));

    const auto loadImage = [&] {
        QAction* load = Action("file.open");
        auto* file = dynamic_cast<TCustomBitmapEditorActionFile*>(static_cast<TActionAction*>(load)->Action().get());
        ASSERT_NE(file, nullptr);
        file->ExecuteDialog = [&](QDialog& Dialog) {
            static_cast<QFileDialog&>(Dialog).selectFile(path);
            return int(QDialog::Accepted);
        };
        QWidget* button = Frame->ActionToolBarActions->widgetForAction(load);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    const auto drop = [&] {
        QMimeData data;
        data.setData(QStringLiteral("image/png"), Png(picture));
        Drop(data);
    };
    const auto paste = [&] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), Png(picture));
        QGuiApplication::clipboard()->setMimeData(data);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Action("paste")->isEnabled(); }, 2000));
        Frame->activateWindow();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    };
    const struct {
        const char* Case;
        std::function<void()> Enter;
        bool Answer;
        QSize Size; // of the picture taken
    } cases[] = {
        {"Load image, taken", loadImage, true, {5, 3}},
        {"Load image, declined", loadImage, false, {}},
        {"dropped picture, taken", drop, true, {5, 3}},
        {"dropped picture, declined", drop, false, {}},
        {"Paste, taken", paste, true, {6, 4}},
        {"Paste, declined", paste, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        int asked = 0;
        Frame->ColorLossQuestion = [&](const QString&) {
            ++asked;
            return c.Answer;
        };
        Messages.clear();
        c.Enter();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(asked, 1);
        TBytesStream now;
        bitmap->SaveToStream(now);
        if (!c.Answer) {
            EXPECT_EQ(ShownPixels(editor), before);
            EXPECT_EQ(now.Bytes(), read);
            EXPECT_FALSE(Module.Modified());
            EXPECT_FALSE(Action("undo")->isEnabled()) << "a step was recorded";
            continue;
        }
        // The canvas shows what the bitmap holds: the palette's colours, right after the answer.
        const auto expected = [&](int X, int Y) {
            return X < picture.width() && Y < picture.height() ? TrueColours[(X + Y) % 4].Nearest : Yellow;
        };
        const QImage shown = ShownPixels(editor);
        ASSERT_EQ(shown.size(), c.Size);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const TColor colour = RGBColor(qRed(shown.pixel(x, y)), qGreen(shown.pixel(x, y)), qBlue(shown.pixel(x, y)));
                EXPECT_EQ(colour, expected(x, y)) << "shown at " << x << "," << y;
            }
        EXPECT_TRUE(Module.Modified());
        // Written RLE8 with its two colours, as another reader finds it.
        const QByteArray saved = now.Bytes();
        ASSERT_GE(saved.size(), 40);
        EXPECT_EQ(qFromLittleEndian<uint16_t>(saved.constData() + 14), 8);
        EXPECT_EQ(qFromLittleEndian<uint32_t>(saved.constData() + 16), 1u) << "not RLE8";
        EXPECT_EQ(qFromLittleEndian<uint32_t>(saved.constData() + 32), 2u) << "not the two colours";
        const TReadBack written = ReadBack(saved, folder.filePath(QStringLiteral("written.bmp")));
        EXPECT_EQ(written.Described, QStringLiteral("%1 %2 RLE").arg(c.Size.width()).arg(c.Size.height()));
        for (int y = 0; y < c.Size.height(); ++y)
            for (int x = 0; x < c.Size.width(); ++x)
                EXPECT_TRUE(written.Pixels.contains(PixelLine(x, y, expected(x, y)))) << PixelLine(x, y, expected(x, y)).toStdString();

        // Undone: the bytes read, unmarked, and the canvas as before.
        ASSERT_TRUE(Action("undo")->isEnabled());
        Action("undo")->trigger();
        QCoreApplication::processEvents();
        TBytesStream undone;
        bitmap->SaveToStream(undone);
        EXPECT_EQ(undone.Bytes(), read);
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(ShownPixels(editor), before);
        EXPECT_FALSE(Action("undo")->isEnabled());
    }

    // Given 24 bits first, as the question advises (in the Properties pane), the picture comes in unasked
    // with its own colours, shown and written so, uncompressed at the new depth.
    SCOPED_TRACE("24 bits first");
    bitmap->SetColorDepth(24);
    QCoreApplication::processEvents();
    int asked = 0;
    Frame->ColorLossQuestion = [&](const QString&) {
        ++asked;
        return true;
    };
    loadImage();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
    const QImage shown = ShownPixels(editor);
    ASSERT_EQ(shown.size(), picture.size());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) EXPECT_EQ(shown.pixel(x, y), picture.pixel(x, y)) << "shown at " << x << "," << y;
    TBytesStream now;
    bitmap->SaveToStream(now);
    ASSERT_GE(now.Bytes().size(), 40);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(now.Bytes().constData() + 14), 24);
    const TReadBack written = ReadBack(now.Bytes(), folder.filePath(QStringLiteral("written24.bmp")));
    EXPECT_EQ(written.Described, QStringLiteral("5 3 None"));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const QRgb p = picture.pixel(x, y);
            EXPECT_TRUE(written.Pixels.contains(PixelLine(x, y, RGBColor(qRed(p), qGreen(p), qBlue(p))))) << x << "," << y;
        }
}

// --- On a real X display, with other programs ---

using namespace x_session_testing;

TEST(BitmapEditorFrameX, ClipboardAndDragsOfOtherProgramsInterop)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    for (const char* tool : {"xclip", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    TPrivateDisplay display;
    if (!display.Start(QStringLiteral("1024x768x24"), true)) GTEST_SKIP() << "no private X display could be started (Xvfb)";
    QTemporaryDir folder;
    int exitCode = -1;
    const QString output = display.RunChild(QStringLiteral("BitmapEditorFrameXChild.*"), folder.path(), exitCode);
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ]"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("[  SKIPPED ]"))) << output.toStdString();
}

namespace {

// A picture with an alpha of its own: clear, half and opaque pixels, colour under all of them.
QImage AlphaPicture()
{
    QImage picture(4, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixel(x, y, qRgba(60 * x, 80 * y, 200, (x * 85 + y * 40) % 256));
    return picture;
}

bool SamePixels(const TBitmap32& Bitmap, const QImage& Image)
{
    if (Bitmap.Width() != Image.width() || Bitmap.Height() != Image.height()) return false;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Bitmap.Pixel(x, y) != Image.pixel(x, y)) return false;
    return true;
}

// Where the last drag move over a widget was, as Qt delivered it.
class TDragMoves : public QObject {
public:
    explicit TDragMoves(QWidget* Widget) { Widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::DragMove || Event->type() == QEvent::DragEnter)
            Last = static_cast<QDragMoveEvent*>(Event)->position().toPoint();
        return false;
    }
    QPoint Last{-1, -1};
};

// The keys that reach a widget, named in the message of a failure.
class TKeyLog : public QObject {
public:
    TKeyLog(QWidget* Widget, QStringList& Log) : FLog(Log) { Widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride)
            FLog << QStringLiteral("%1:%2").arg(int(Event->type())).arg(QKeySequence(static_cast<QKeyEvent*>(Event)->keyCombination()).toString());
        return false;
    }
    QStringList& FLog;
};

// The frame in a real window; the tests run only in the copy on the private display.
class BitmapEditorFrameXChild : public BitmapEditorFrameTransfer {
protected:
    void SetUp() override
    {
        BitmapEditorFrameTransfer::SetUp();
        if (!IsXChild()) GTEST_SKIP() << "runs on the X tests' own display";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Frame->setGeometry(300, 60, 600, 420);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
        Frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    }
    // The scroll area that shows the image.
    QAbstractScrollArea* View() { return Frame->Editor()->findChild<QAbstractScrollArea*>(); }
    // A screen point of a widget, where the pointer goes.
    static QPoint Screen(QWidget* Widget, const QPoint& At) { return Widget->mapToGlobal(At); }
    // A file in the folder shared with the parent.
    static QString Write(const char* Name, const QByteArray& Bytes)
    {
        const QString path = XChildFile(QString::fromLatin1(Name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    QStringList Keys;
    // Another program takes the clipboard over with text.
    void OtherProgramCopiesText()
    {
        const QString path = Write("words.txt", "words only");
        QString errors;
        ASSERT_FALSE(Xclip({QStringLiteral("-i"), path}, &errors).isNull()) << errors.toStdString();
    }
};

} // namespace

TEST_F(BitmapEditorFrameXChild, PasteFollowsTheXClipboardAndKeysPasteWithAlpha)
{
    QAction* paste = Action("paste");
    OtherProgramCopiesText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 5000)) << "Paste with only text on the clipboard";

    // xclip, not this program, owns the PNG: Paste comes alive without any edit here.
    const QImage picture = AlphaPicture();
    const QString png = Write("picture.png", Png(picture));
    QString errors;
    ASSERT_FALSE(Xclip({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), png}, &errors).isNull())
        << errors.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 5000)) << "Paste after another program copied a PNG";

    // A click in the view's corner, away from the image, gives the view the keys.
    QAbstractScrollArea* view = View();
    ASSERT_TRUE(view);
    TKeyLog keyLog(view, Keys);
    const QPoint corner = Screen(view->viewport(), QPoint(8, 8));
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 5000))
        << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame->Editor()->GetFloatingSelection() != nullptr; }, 5000))
        << "nothing was pasted; Paste " << (paste->isEnabled() ? "enabled" : "disabled") << ", last step \""
        << Frame->Editor()->GetChangeAction().toStdString() << "\", keys " << Keys.join(QLatin1Char(' ')).toStdString()
        << ", messages: " << Messages.join(QLatin1Char('\n')).toStdString();
    const TBitmap32* floating = Frame->Editor()->GetFloatingSelection()->GetBitmap();
    ASSERT_TRUE(floating);
    EXPECT_TRUE(SamePixels(*floating, picture)) << "the pasted pixels or their alpha differ";
    EXPECT_EQ(Frame->Editor()->GetChangeAction(), QStringLiteral("Paste"));

    // The editor's own copy, by its keys, reaches the X clipboard and brings Paste back.
    OtherProgramCopiesText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 5000));
    ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 5000)) << "Paste after the editor's own Copy";
    EXPECT_TRUE(Xclip({QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")}).contains("image/png"));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BitmapEditorFrameXChild, FilesDraggedFromAnotherProgram)
{
    const QByteArray before = ItemBytes();
    const QImage pixels = Frame->Editor()->GetBuffer().ToQImage().copy();
    const QPoint target = Screen(Frame->PanelEditor, Frame->PanelEditor->rect().center());

    // A file that is no picture: refused, nothing changed, and the user told why.
    {
        TXDragSource source;
        ASSERT_TRUE(source.Start({Write("notes.txt", "just some words\n")})) << source.Errors().toStdString();
        ASSERT_TRUE(source.DragTo(target)) << "the editor did not take the drag: " << source.Errors().toStdString();
        ASSERT_NE(source.Drop(), -1);
        EXPECT_EQ(source.Taken(), 0) << "the source was not told that the drop was refused";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Messages.isEmpty(); }, 5000)) << "the user was not told";
        QCoreApplication::processEvents(); // the buttons' update, had there been a change
    }
    EXPECT_TRUE(Messages[0].contains(QLatin1String("Unknown picture file extension (.txt)"))) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(XChildFile(QStringLiteral("notes.txt")))) << Messages[0].toStdString();
    EXPECT_FALSE(Module.Modified());
    EXPECT_EQ(ItemBytes(), before);
    EXPECT_EQ(Frame->Editor()->GetBuffer().ToQImage(), pixels);
    EXPECT_FALSE(Action("undo")->isEnabled()) << "a step was recorded";

    // A picture file: it replaces the image, alpha and size included, as one step.
    Messages.clear();
    const QImage picture = AlphaPicture();
    {
        TXDragSource source;
        ASSERT_TRUE(source.Start({Write("dragged.png", Png(picture))})) << source.Errors().toStdString();
        ASSERT_TRUE(source.DragTo(target)) << source.Errors().toStdString();
        EXPECT_EQ(source.Drop(), int(Qt::CopyAction));
        EXPECT_EQ(source.Taken(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Module.Modified(); }, 5000)) << Messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(SamePixels(Frame->Editor()->GetBuffer(), picture));
    EXPECT_EQ(Frame->Editor()->GetChangeAction(), QStringLiteral("Load dragged image"));
    EXPECT_NE(ItemBytes(), before);
    // The buttons follow the editor once its change has been handled.
    QAction* undo = Action("undo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isEnabled(); }, 5000));
    undo->trigger();
    EXPECT_EQ(Frame->Editor()->GetBuffer().ToQImage(), pixels) << "one undo gives the image back";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !undo->isEnabled(); }, 5000)) << "the drop was more than one step";
}

// Another Qt program's picture, copied with QClipboard::setImage and dragged as QMimeData::setImageData:
// Qt offers it as PNG and as a BMP without alpha; the half-transparent pixels arrive as they were.
TEST_F(BitmapEditorFrameXChild, PictureCopiedByAQtProgramPastesWithItsAlpha)
{
    const QImage picture = AlphaPicture();
    const QString png = Write("qt-picture.png", Png(picture));
    QAction* paste = Action("paste");
    {
        OtherProgramCopiesText();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !paste->isEnabled(); }, 5000));
        TXDragSource copier;
        ASSERT_TRUE(copier.StartCopy(png)) << copier.Errors().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return paste->isEnabled(); }, 5000)) << "Paste after a Qt program's copy";
        QAbstractScrollArea* view = View();
        const QPoint corner = Screen(view->viewport(), QPoint(8, 8));
        ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y()),
                             QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 5000));
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame->Editor()->GetFloatingSelection() != nullptr; }, 5000))
            << Messages.join(QLatin1Char('\n')).toStdString();
        const TBitmap32* floating = Frame->Editor()->GetFloatingSelection()->GetBitmap();
        ASSERT_TRUE(floating);
        EXPECT_TRUE(SamePixels(*floating, picture)) << "the pasted pixels or their alpha differ";
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BitmapEditorFrameXChild, PictureDraggedFromAQtProgramDropsWithItsAlpha)
{
    const QImage picture = AlphaPicture();
    const QString png = Write("qt-picture.png", Png(picture));
    {
        TXDragSource source;
        ASSERT_TRUE(source.StartImage(png)) << source.Errors().toStdString();
        ASSERT_TRUE(source.DragTo(Screen(Frame->PanelEditor, Frame->PanelEditor->rect().center()))) << source.Errors().toStdString();
        EXPECT_EQ(source.Drop(), int(Qt::CopyAction));
        EXPECT_EQ(source.Taken(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame->Editor()->GetChangeAction() == QStringLiteral("Load dragged image"); }, 5000))
            << Messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(SamePixels(Frame->Editor()->GetBuffer(), picture)) << "the dropped pixels or their alpha differ";
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
}

// A picture another program drags in that the module's picture budget cannot hold: the drag shows that it
// cannot be dropped, nothing changes, and the pane says why with the figures a dropped file's refusal gives
// (the picture's size, the budget, the largest size of its shape that fits).
TEST_F(BitmapEditorFrameXChild, PictureDraggedFromAQtProgramPastTheBudgetIsRefusedWithItsFigures)
{
    const QByteArray before = ItemBytes();
    const QImage pixels = Frame->Editor()->GetBuffer().ToQImage().copy();
    const QString png = Write("big-picture.png", BlackPng(6000));
    {
        TXDragSource source;
        ASSERT_TRUE(source.StartImage(png)) << source.Errors().toStdString();
        ASSERT_TRUE(source.DragOver(Screen(Frame->PanelEditor, Frame->PanelEditor->rect().center()))) << source.Errors().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Frame->PanelLoading->isVisible(); }, 10000)) << "the pane said nothing";
        EXPECT_EQ(source.Drop(), int(Qt::IgnoreAction)) << "the drag showed it could be dropped";
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(Frame->PanelLoading->isVisible()) << Messages.join(QLatin1Char('\n')).toStdString();
    const QString note = Frame->LabelLoading->text();
    for (const char* figure : {"6000 x 6000", "33554432", "5792 x 5792"})
        EXPECT_TRUE(note.contains(QLatin1String(figure))) << note.toStdString();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Module.Modified());
    EXPECT_EQ(ItemBytes(), before);
    EXPECT_EQ(Frame->Editor()->GetBuffer().ToQImage(), pixels);
}

// Auto-scroll needs a target with scroll bars; the editor panel has none, so a list of files to drop on.
TEST_F(BitmapEditorFrameXChild, DragRestingInTheMarginScrolls)
{
    Frame->hide();
    QScrollArea area;
    auto* content = new QLabel(QStringLiteral("drop files here"));
    content->setFixedSize(300, 3000);
    area.setWidget(content);
    area.setGeometry(300, 60, 320, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    TDropComboTarget target;
    target.SetDragTypes({dtCopy, dtLink});
    target.SetFormats({mfFile});
    target.SetTarget(TWidgetDropControl::Of(&area));
    int drops = 0;
    target.OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) { ++drops; };
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->value(), 0);

    TDragMoves moves(area.viewport());
    TXDragSource source;
    ASSERT_TRUE(source.Start({Write("listed.txt", "a file\n")})) << source.Errors().toStdString();
    // Through the middle, where nothing scrolls, to rest in the band along the bottom edge.
    const QPoint middle = area.viewport()->rect().center();
    ASSERT_TRUE(source.DragTo(Screen(area.viewport(), middle)));
    // A loaded machine may take its time and land a pixel off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (moves.Last - middle).manhattanLength() <= 3; }, 20000));
    QTest::qWait(200); // a start delay and more
    EXPECT_EQ(bar->value(), 0) << "scrolled in the middle";
    const QPoint band(area.viewport()->width() / 2, area.viewport()->height() - 6);
    ASSERT_TRUE(source.Move(Screen(area.viewport(), band)));
    // Not one move more: the timer scrolls on while the pointer rests.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 3 * bar->singleStep(); }, 10000)) << bar->value();
    const int reached = bar->value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > reached; }, 10000)) << "scrolling stopped while resting";

    // Back in the middle it stops, once the target has the move.
    ASSERT_TRUE(source.Move(Screen(area.viewport(), middle)));
    // A loaded machine may take its time and land a pixel off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (moves.Last - middle).manhattanLength() <= 3; }, 20000));
    const int stopped = bar->value();
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), stopped) << "scrolls outside the band";
    EXPECT_EQ(source.Drop(), int(Qt::CopyAction));
    EXPECT_TRUE(QTest::qWaitFor([&] { return drops == 1; }, 5000));
}
