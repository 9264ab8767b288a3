/*
 * Tests the file open and save actions against real files in a temporary folder, going through the
 * editor the actions were made for. Each test starts from a fresh 6x5 editor filled with one
 * opaque colour, with the open and save actions created by name through the action service. A
 * subscriber records the name of every committed change, so tests can check that a load is one
 * undo step and that saving or failing records none. Files are written first with helpers or Qt,
 * then read back by the action, or the other way round.
 */
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "pixels/koGraphics32File.h"

#include "PSDFixtures.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "kinds/koIconEncoder.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace psd_fixtures;

namespace file_actions_test {

// Keeps the change-action name of every commit notification, in order; other kinds are ignored.
struct TSteps : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray ReadAll(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fails the current test if the file cannot be created; nothing else is checked about the write.
void WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

class FileActions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionFile_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionFile_Finalize();
        koBitmapEditorAction_Finalize();
    }
    void SetUp() override
    {
        // The 6x5 size and the colour are what the failing-open, backup and plain-bitmap tests
        // compare against afterwards.
        Editor = std::make_unique<TBitmapEditor>();
        QImage image(6, 5, QImage::Format_ARGB32);
        image.fill(qRgba(1, 2, 3, 255));
        Editor->SetBitmap(TBitmap::FromQImage(image));
        Editor->Subscribe(&Steps);
        // The casts give null if the service hands back another action type, which the assertion
        // below turns into a failure.
        Open = std::dynamic_pointer_cast<TBitmapEditorActionFileOpen>(
            BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("file.open")));
        Save = std::dynamic_pointer_cast<TBitmapEditorActionFileSave>(
            BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("file.save")));
        ASSERT_TRUE(Open && Save);
    }
    void TearDown() override
    {
        // Both actions were created for the raw editor pointer, so they are released before the
        // editor is destroyed.
        Open.reset();
        Save.reset();
        Editor->Unsubscribe(&Steps);
        Editor.reset();
    }
    // Every file lives in the fixture's temporary folder, so tests cannot see each other's files.
    QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    IBitmapEditorLayer* Layer(int Index) { return Editor->GetLayers()->GetLayer(Index); }

    QTemporaryDir Dir;
    std::unique_ptr<TBitmapEditor> Editor;
    std::shared_ptr<TBitmapEditorActionFileOpen> Open;
    std::shared_ptr<TBitmapEditorActionFileSave> Save;
    TSteps Steps;
};

} // namespace file_actions_test

using namespace file_actions_test;

TEST_F(FileActions, PhotoshopLayersBecomeEditorLayers)
{
    TLayer back = SolidLayer("Back", QRect(0, 0, 8, 6), 0xFF102030);
    // Placed at (5, 4) with a 6x6 size on an 8x6 document, so only a 3x2 part lies inside the
    // image.
    TLayer shade = SolidLayer("Shade", QRect(5, 4, 6, 6), 0x80405060, true);
    shade.Flags = 0x02;
    shade.Opacity = 77;
    shade.BlendKey = "mul ";
    TLayer text = SolidLayer("Title", QRect(0, 0, 8, 6), 0xFF000000);
    // Extra information of this kind marks the layer that the open is expected to drop.
    text.ExtraInfo = Info("TySh", QByteArray(4, '\0'));
    // Layers are written back, text, shade; the editor is expected to keep back then shade in that
    // order.
    WriteAll(Path("layers.psd"), Document(8, 6, {back, text, shade}));

    Open->OpenFile(Path("layers.psd"));
    // The whole load, however many layers, is a single commit.
    EXPECT_EQ(Steps.Committed, QStringList{"Load image..."});
    EXPECT_EQ(Editor->GetImageSize(), QPoint(8, 6));
    ASSERT_EQ(Editor->GetLayers()->GetCount(), 2) << "the text layer is skipped";
    EXPECT_EQ(Layer(0)->GetName(), QStringLiteral("Back"));
    EXPECT_TRUE(Layer(0)->GetEnabled());
    EXPECT_TRUE(Layer(0)->GetSelected());
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(7, 5), 0xFF102030u);
    EXPECT_EQ(Layer(1)->GetName(), QStringLiteral("Shade"));
    EXPECT_FALSE(Layer(1)->GetEnabled()) << "hidden";
    EXPECT_FALSE(Layer(1)->GetSelected());
    // The opacity arrives as written, 77, not rescaled.
    EXPECT_EQ(Layer(1)->GetOpacity(), 77);
    EXPECT_EQ(Layer(1)->GetBlendMode().toLower(), QStringLiteral("multiply"));
    // Placed at (5, 4) and cut at the image's edge.
    const TBitmap32& shadePixels = Layer(1)->GetBitmap();
    EXPECT_EQ(shadePixels.Pixel(4, 3), 0u);
    EXPECT_EQ(shadePixels.Pixel(5, 4), 0x80405060u);
    EXPECT_EQ(shadePixels.Pixel(7, 5), 0x80405060u);
}

TEST_F(FileActions, PhotoshopDocumentWithoutLayersOpensAsItsPicture)
{
    WriteAll(Path("flat.psd"), Document(3, 2, {}, -1, 0xFF336699));
    Open->OpenFile(Path("flat.psd"));
    EXPECT_EQ(Editor->GetLayers()->GetCount(), 0);
    EXPECT_EQ(Editor->GetImageSize(), QPoint(3, 2));
    // With no layers the document's own picture fills the buffer.
    EXPECT_EQ(Editor->GetBuffer().Pixel(2, 1), 0xFF336699u);
}

TEST_F(FileActions, PicturesWithoutAlphaOpenOpaqueAndPNGsKeepTheirAlpha)
{
    TBitmap rgb(4, 3, pf24bit);
    // The expected pixel below shows the fill value's bytes in reversed order with full alpha
    // added, because the bitmap has no alpha of its own.
    rgb.Fill(TColor{0x00332211});
    {
        TFileStream stream(Path("rgb.bmp"), fmCreate);
        rgb.SaveToStream(stream);
    }
    Open->OpenFile(Path("rgb.bmp"));
    EXPECT_EQ(Editor->GetImageSize(), QPoint(4, 3));
    EXPECT_EQ(Editor->GetBuffer().Pixel(3, 2), 0xFF112233u);

    QImage alpha(2, 2, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    alpha.setPixel(1, 1, qRgba(200, 100, 50, 99));
    ASSERT_TRUE(alpha.save(Path("alpha.png")));
    Open->OpenFile(Path("alpha.png"));
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0) >> 24, 0u);
    // Matches qRgba(200, 100, 50, 99) as written: alpha 0x63 is 99, then 0xC8, 0x64, 0x32 for red,
    // green and blue.
    EXPECT_EQ(Editor->GetBuffer().Pixel(1, 1), 0x63C86432u);
    EXPECT_EQ(Steps.Committed, (QStringList{"Load image...", "Load image..."}));
}

TEST_F(FileActions, IconsAndGifsKeepTheirTransparentPixels)
{
    // The icon encoder is only needed while the icon is saved and opened, so it is finalized right
    // after the open.
    koIconEncoder_Initialize();
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.setPixel(3, 4, qRgba(10, 200, 30, 128));
    ASSERT_TRUE(icon.save(Path("icon.ico"), "ICO"));
    // A GIF of two colours whose second one is transparent.
    const QByteArray gif = QByteArray::fromHex("47494638396102000100800000000000ffffff21f90401000001002c000000000200010000"
                                               "0202440a003b");
    WriteAll(Path("clear.gif"), gif);

    Open->OpenFile(Path("icon.ico"));
    koIconEncoder_Finalize();
    ASSERT_EQ(Editor->GetImageSize(), QPoint(16, 16));
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0) >> 24, 0u);
    // The half-transparent pixel written at (3, 4) comes back with alpha 0x80 and colour 10, 200,
    // 30 unchanged.
    EXPECT_EQ(Editor->GetBuffer().Pixel(3, 4), 0x800AC81Eu);

    Open->OpenFile(Path("clear.gif"));
    ASSERT_EQ(Editor->GetImageSize(), QPoint(2, 1));
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(Editor->GetBuffer().Pixel(1, 0) >> 24, 0u);
}

TEST_F(FileActions, PictureThatDoesNotReadChangesNothing)
{
    WriteAll(Path("broken.png"), "not a png");
    WriteAll(Path("broken.psd"), "8BPS\0\1");
    // A file that is not a picture, a truncated Photoshop file and a file that does not exist must
    // each throw and leave the 6x5 image as it was.
    for (const char* name : {"broken.png", "broken.psd", "missing.bmp"}) {
        EXPECT_THROW(Open->OpenFile(Path(name)), Exception) << name;
        EXPECT_EQ(Editor->GetImageSize(), QPoint(6, 5)) << name;
    }
    // None of the three failures commits a step.
    EXPECT_TRUE(Steps.Committed.isEmpty());
}

TEST_F(FileActions, LayerFilesSaveAndOpenWhateverTheCaseOfTheirExtension)
{
    Editor->GetLayers()->Add()->SetName(QStringLiteral("Top"));
    const int count = Editor->GetLayers()->GetCount();
    const qsizetype steps = Steps.Committed.size();
    // The upper-case extension must still be recognised as a layer file.
    Save->SaveToFile(Path("IMAGE.LAY"));
    EXPECT_EQ(Steps.Committed.size(), steps) << "saving records nothing";
    // Clearing first proves the layer count and the top name come from the file, not from what was
    // left in the editor.
    Editor->GetLayers()->Clear();
    Open->OpenFile(Path("IMAGE.LAY"));
    ASSERT_EQ(Editor->GetLayers()->GetCount(), count);
    EXPECT_EQ(Layer(count - 1)->GetName(), QStringLiteral("Top"));

    // A picture followed by something that is no layer file.
    {
        TFileStream stream(Path("bad.lay"), fmCreate);
        SaveBitmap32ToStream(TBitmap32(2, 2), stream);
        // Eighteen bytes, the length of the text, follow the picture where a layer file's data is
        // expected.
        stream.WriteBuffer("NotALayerFileAtAll", 18);
    }
    try {
        Open->OpenFile(Path("bad.lay"));
        FAIL() << "a bad layer file was taken";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Invalid file signature"))) << e.Message().toStdString();
    }
    // The update was closed: the next change commits.
    const qsizetype before = Steps.Committed.size();
    // One more commit here shows the failed open did not leave its update bracket open.
    Open->OpenFile(Path("IMAGE.LAY"));
    EXPECT_EQ(Steps.Committed.size(), before + 1);
}

TEST_F(FileActions, SavingKeepsTheReplacedFileAsBackup)
{
    WriteAll(Path("pic.png"), "old picture");
    // An older backup already exists and must be overwritten with the file being replaced.
    WriteAll(Path("pic.png.backup"), "older backup");
    Save->SaveToFile(Path("pic.png"));
    EXPECT_EQ(ReadAll(Path("pic.png.backup")), QByteArray("old picture"));
    const QImage written(Path("pic.png"));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(6, 5));
    // The written file is a real PNG of the editor buffer, not the old bytes.
    EXPECT_EQ(written.pixel(5, 4), qRgba(1, 2, 3, 255));
}

TEST_F(FileActions, OtherExtensionsGetTheBufferAsBitmap)
{
    Save->SaveToFile(Path("x.tga"));
    const QByteArray bytes = ReadAll(Path("x.tga"));
    // 138 bytes are the 14-byte bitmap file header plus the 124-byte version-5 header, then 4
    // bytes for each of the 6 x 5 pixels.
    ASSERT_EQ(bytes.size(), 138 + 6 * 5 * 4);
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(bytes.mid(14, 4), QByteArray::fromHex("7c000000")) << "a version-5 header";
}

TEST_F(FileActions, DialogsStartAtTheLastFileAndTheNameIsKeptInTheSettings)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(Path("red.png")));
    // Replaces running the dialog: it selects the file and accepts, so no window opens.
    Open->ExecuteDialog = [&](QDialog& Dialog) {
        static_cast<QFileDialog&>(Dialog).selectFile(Path("red.png"));
        return int(QDialog::Accepted);
    };
    Open->Execute(Editor->GetBuffer());
    EXPECT_EQ(Open->Filename(), Path("red.png"));
    EXPECT_EQ(Editor->GetImageSize(), QPoint(2, 2));

    QString startedIn;
    // This time the dialog only notes the folder it started in and cancels, so the editor is not
    // touched.
    Open->ExecuteDialog = [&](QDialog& Dialog) {
        startedIn = static_cast<QFileDialog&>(Dialog).directory().absolutePath();
        return int(QDialog::Rejected);
    };
    Open->Execute(Editor->GetBuffer());
    // The start folder is the folder of the file opened last.
    EXPECT_EQ(startedIn, QDir(Dir.path()).absolutePath());

    // Nothing is stored without a name; a stored name comes back into a new action.
    ISettings* saveSettings = Save->GetOptions();
    ASSERT_TRUE(saveSettings);
    // The save action has never had a file name, so it has nothing to store.
    EXPECT_FALSE(saveSettings->UpdateSettings());
    ISettings* settings = Open->GetOptions();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->UpdateSettings());
    EXPECT_EQ(settings->GetSettingsObject()->property("Filename").toString(), Path("red.png"));
    EXPECT_TRUE(settings->GetSettingsObject()->property("Valid").toBool());
    auto other = std::dynamic_pointer_cast<TBitmapEditorActionFileOpen>(
        BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("file.open")));
    ISettings* copy = other->GetOptions();
    // A new action receives the stored values by hand, as they would come back from the settings,
    // and must take over the name.
    copy->GetSettingsObject()->setProperty("Filename", Path("red.png"));
    copy->GetSettingsObject()->setProperty("Valid", true);
    EXPECT_TRUE(copy->ApplySettings());
    EXPECT_EQ(other->Filename(), Path("red.png"));
}

TEST_F(FileActions, LayeredDocumentOfTheConverterInterop)
{
    // The white image comes first, then a red layer named Red and a half-transparent blue 8x6
    // layer named Blue moved to (4, 3).
    const QByteArray document =
        ConvertedDocument({"(", "-size", "16x12", "xc:white", ")", "(", "-size", "16x12", "xc:red", "-set", "label", "Red",
                           ")", "(", "-size", "8x6", "xc:rgba(0,0,255,0.5)", "-set", "label", "Blue", "-repage", "+4+3",
                           ")", "-depth", "8"});
    // An empty result means the converter could not be run, so the test is skipped rather than
    // failed.
    if (document.isEmpty()) GTEST_SKIP() << "/usr/bin/convert is missing";
    WriteAll(Path("magick.psd"), document);
    Open->OpenFile(Path("magick.psd"));
    EXPECT_EQ(Editor->GetImageSize(), QPoint(16, 12));
    // Three images go in but only the red and blue ones become layers.
    ASSERT_EQ(Editor->GetLayers()->GetCount(), 2);
    EXPECT_EQ(Layer(0)->GetName(), QStringLiteral("Red"));
    EXPECT_EQ(Layer(1)->GetName(), QStringLiteral("Blue"));
    EXPECT_EQ(Layer(1)->GetBitmap().Pixel(3, 2), 0u);
    // Outside the moved layer's area the pixel is transparent; inside it the colour, with alpha
    // masked off, is pure blue.
    EXPECT_EQ(Layer(1)->GetBitmap().Pixel(4, 3) & 0xFFFFFFu, 0x0000FFu);
}
