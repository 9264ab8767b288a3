// GIF properties typed in the Properties pane of the real main window and typed back to the values read:
// the image, its frame, the tree and the window are unmarked again, and the module saved under a new name
// holds the GIF's bytes as read (the RES read back by the tests' reader), not a GIF encoded anew. A value
// left changed keeps the image marked and is saved (read back by giflib).
#include "DialogEditorWindowTesting.h"
#include "FrameStripTesting.h"
#include "../platform/GifTestSupport.h"
#include "../rccompiler/CompilerSupport.h"

#include "kinds/koResourceItemGIF.h"
#include "views/HexDump.h"
#include "views/koResourceViewGeneric.h"
#include "views/koResourceViewGraphics.h"

#include <QLabel>

#include <QDataStream>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace gif_properties_window_test {

namespace {

// Two 4 x 3 frames on a 6 x 4 screen, no loop; the first with a control extension (delay 10, kept after
// the previous frame) and a comment, the second without extensions; a global map of four colours.
QByteArray ReadGif()
{
    giftest::TGifRecipe recipe;
    recipe.Width = 6;
    recipe.Height = 4;
    recipe.GlobalMap = {TColor(0x0000FF), TColor(0x00FF00), TColor(0xFF0000), TColor(0)};
    recipe.Frames.push_back(giftest::Frame(0, 0, 4, 3, QByteArray("\0\1\2\3\3\2\1\0\0\1\2\3", 12)));
    recipe.Frames[0].Control = true;
    recipe.Frames[0].Disposal = 1;
    recipe.Frames[0].Delay = 10;
    recipe.Frames[0].Comment = "made by giflib";
    recipe.Frames.push_back(giftest::Frame(2, 1, 4, 3, QByteArray(12, '\2')));
    return giftest::MakeGif(recipe);
}


class GifPropertiesWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koResourceViewGraphics_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewGraphics_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    TGIFResourceItem* Open(const QString& File)
    {
        WriteGifResFile(File, ReadGif());
        Prompts->OpenName = File;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* gif = qobject_cast<TGIFResourceItem*>(item)) return gif;
        ADD_FAILURE() << "no GIF item";
        return nullptr;
    }
    // The GIF chosen in the tree; its first frame chosen in the Frames pane when asked.
    void Show(TGIFResourceItem* Gif, bool Frame)
    {
        ClickNode(Gif);
        if (HasFatalFailure() || !Frame) return;
        ClickFrameRow(Form->FrameAtelier()->FrameStrip(), 0);
        Settle();
        ASSERT_EQ(Pane()->Instance(), Gif->Items()->Items(0));
    }
    // The GIF record of a RES file as the tests' reader finds it.
    static QByteArray SavedGif(const QString& File)
    {
        for (const TResRecord& r : ReadResRecords(ReadAll(File)))
            if (r.Type == QLatin1String("GIF")) return r.Data;
        return {};
    }
};

} // namespace

TEST_F(GifPropertiesWindow, APropertyTypedBackToItsReadValueGivesTheReadBytesBack)
{
    const struct {
        const char* Row;
        bool Frame; // a row of the first frame, else of the image
        const char* Changed;
        const char* Read;
    } cases[] = {
        {"Loop", false, "True", "False"},
        {"BackgroundColorIndex", false, "2", "0"},
        {"Width", false, "9", "6"},
        {"Delay", true, "25", "10"},
        {"Disposal", true, "dmBackground", "dmNoDisposal"},
        {"Interlaced", true, "True", "False"},
        {"Transparent", true, "True", "False"},
        {"TransparentColorIndex", true, "3", "255"},
        {"Left", true, "1", "0"},
        {"Top", true, "1", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        const QString file = Dir.filePath(QStringLiteral("gif.res"));
        TGIFResourceItem* gif = Open(file);
        ASSERT_NE(gif, nullptr);
        ASSERT_NO_FATAL_FAILURE(Show(gif, c.Frame));
        ASSERT_EQ(Shown(QString::fromLatin1(c.Row)), QString::fromLatin1(c.Read)) << "the value as read";
        TypeInPane(QString::fromLatin1(c.Row), QString::fromLatin1(c.Changed));
        EXPECT_EQ(Shown(QString::fromLatin1(c.Row)), QString::fromLatin1(c.Changed));
        EXPECT_TRUE(gif->Modified());
        EXPECT_TRUE(Form->Dirty());
        TypeInPane(QString::fromLatin1(c.Row), QString::fromLatin1(c.Read));
        EXPECT_EQ(Shown(QString::fromLatin1(c.Row)), QString::fromLatin1(c.Read));
        EXPECT_FALSE(gif->Modified());
        EXPECT_FALSE(gif->Items()->Items(0)->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
        EXPECT_EQ(Form->FrameAtelier()->FindItemNode(gif)->StateIndex(), 0) << "the tree marks it changed";
        EXPECT_EQ(gif->Size(), ReadGif().size());

        const QString saved = Dir.filePath(QStringLiteral("saved.res"));
        QFile::remove(saved);
        Prompts->SaveName = saved;
        ASSERT_TRUE(Form->SaveFile(true)) << Prompts->Errors.join('|').toStdString();
        Settle();
        EXPECT_EQ(SavedGif(saved), ReadGif()) << "a GIF encoded anew was saved";
    }
}

// A value left changed is no value typed back: the image stays marked, and the GIF saved holds the value.
TEST_F(GifPropertiesWindow, AValueLeftChangedIsSaved)
{
    const QString file = Dir.filePath(QStringLiteral("gif.res"));
    TGIFResourceItem* gif = Open(file);
    ASSERT_NE(gif, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(gif, true));
    TypeInPane(QStringLiteral("Delay"), QStringLiteral("25"));
    TypeInPane(QStringLiteral("Delay"), QStringLiteral("30"));
    EXPECT_TRUE(gif->Modified());
    EXPECT_TRUE(Form->Dirty());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const QByteArray saved = SavedGif(file);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_NE(saved, ReadGif());
    giftest::TReadState state;
    GifFileType* read = giftest::Slurp(saved, state);
    ASSERT_NE(read, nullptr) << "giflib refuses the GIF saved";
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(read, 0, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 30);
    int error = 0;
    DGifCloseFile(read, &error);
}

// A frame's rows in the Properties pane tell the frame as it is: its image's language (a frame has none of
// its own), and the bytes it takes in the GIF: with the header, the global table and the trailer, the
// frames' sizes make the GIF's.
TEST_F(GifPropertiesWindow, AFramesLanguageAndSizeAreItsImages)
{
    const QString file = Dir.filePath(QStringLiteral("gif.res"));
    TGIFResourceItem* gif = Open(file);
    ASSERT_NE(gif, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(gif, false));
    const QString language = Shown(QStringLiteral("Language"));
    ASSERT_NE(language, QStringLiteral("<no row>"));
    ASSERT_FALSE(language.contains(QStringLiteral("neutral"), Qt::CaseInsensitive)) << language.toStdString();
    const int header = 13 + 4 * 3, trailer = 1;
    int frames = 0;
    for (int i = 0; i < gif->Items()->Count(); ++i) {
        SCOPED_TRACE(i);
        ClickFrameRow(Form->FrameAtelier()->FrameStrip(), i);
        Settle();
        ASSERT_EQ(Pane()->Instance(), gif->Items()->Items(i));
        EXPECT_EQ(Shown(QStringLiteral("Language")), language);
        const int size = Shown(QStringLiteral("Size")).toInt();
        EXPECT_GT(size, 10) << "no more than an image descriptor: " << Shown(QStringLiteral("Size")).toStdString();
        frames += size;
    }
    EXPECT_EQ(header + frames + trailer, ReadGif().size());
}

// A GIF whose last frame's image data is cut short cannot be shown as a picture: its preview says why (the
// frame and the offset where its data breaks off) above the bytes kept, where the person looks, not only
// in the Messages pane.
TEST_F(GifPropertiesWindow, ACutGifsPreviewSaysWhyItShowsNoPicture)
{
    const QByteArray read = ReadGif();
    const QString file = Dir.filePath(QStringLiteral("cut.res"));
    WriteGifResFile(file, read.left(read.size() - 4));
    Prompts->OpenName = file;
    Form->Action("ActionFileOpen")->trigger();
    Settle();
    ASSERT_EQ(Module()->Items()->Count(), 1);
    TCustomResourceItem* item = Module()->Items()->Items(0);
    ClickNode(item);
    Settle();
    auto* view = dynamic_cast<TGenericResourceItemView*>(Form->FrameAtelier()->GetResourceItemView().get());
    ASSERT_NE(view, nullptr) << "the bytes are not what the preview shows";
    QLabel* why = view->LabelError();
    ASSERT_TRUE(why->isVisible()) << "the preview shows bytes without a word";
    EXPECT_FALSE(why->visibleRegion().isEmpty());
    const QString text = why->text();
    EXPECT_TRUE(text.contains(QStringLiteral("GIF"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("frame 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("offset"))) << text.toStdString();
    EXPECT_TRUE(view->HexDump()->isVisible());
    EXPECT_EQ(item->Size(), read.size() - 4) << "the bytes kept are not those read";
}

} // namespace gif_properties_window_test
