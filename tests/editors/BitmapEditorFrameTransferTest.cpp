// The bitmap editor frame with the clipboard and drops: Paste follows the clipboard, a dropped file that
// is no picture changes nothing and says why, and a transparent picture stays transparent. Drops arrive
// as Qt delivers them to the editor panel, through the drop target's event filter.
#include "editors/koAtelierBitmap.h"

#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFile.h"
#include "dragdrop/DragDropFormats.h"
#include "dragdrop/DragDropGraphics.h"
#include "dragdrop/DragDropText.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemBitmap.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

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
    const struct {
        const char* Case;
        QString Path;
        const char* Says;
    } cases[] = {
        {"text named as a picture", write("notes.png", "just some words\n"), ""},
        {"text", write("notes.txt", "just some words\n"), "Unknown picture file extension (.txt)"},
        {"a file that is gone", folder.filePath(QStringLiteral("gone.bmp")), "gone.bmp"},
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
