// Big GIF frames in the real main window: the Variants and Frames panes' rows and the preview show the
// picture sampled at the size they show, drawn on a worker rather than on the window's thread.
#include "FrameStripTesting.h"
#include "MainWindowTesting.h"
#include "../platform/GifTestSupport.h"

#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemGIF.h"
#include "shell/koAtelierFrameButtons.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewGraphics.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int Width = 2048;
constexpr int Height = 1024;
const TColor Red = RGBColor(220, 30, 30);
const TColor Blue = RGBColor(30, 30, 220);
const TColor Green = RGBColor(30, 200, 30);

QRgb Rgb(TColor C) { return qRgb(GetRValue(C), GetGValue(C), GetBValue(C)); }

// Left half index 1, right half index 2 of the map {green, red, blue, black}; FirstGreen: a small first
// frame of green before it.
QByteArray HalvesGif(bool FirstGreen)
{
    giftest::TGifRecipe recipe;
    recipe.Width = Width;
    recipe.Height = Height;
    recipe.GlobalMap = {Green, Red, Blue, RGBColor(0, 0, 0)};
    if (FirstGreen) recipe.Frames.push_back(giftest::Frame(0, 0, 64, 64, QByteArray(64 * 64, char(0))));
    QByteArray halves;
    halves.reserve(Width * Height);
    for (int y = 0; y < Height; ++y) halves += QByteArray(Width / 2, char(1)) + QByteArray(Width / 2, char(2));
    recipe.Frames.push_back(giftest::Frame(0, 0, Width, Height, halves));
    return giftest::MakeGif(recipe);
}


class GifThumbnailWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koResourceViewGraphics_Initialize();
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewGraphics_Finalize();
        FinalizeResourceKinds();
    }
    TFrameAtelier* Atelier() const { return Form->FrameAtelier(); }
    // Opens a RES of the GIF and chooses it in the tree, as a person does.
    TGIFResourceItem* OpenAndChoose(const QByteArray& Gif)
    {
        const QString file = Dir.filePath(QStringLiteral("big.res"));
        WriteGifResFile(file, Gif);
        Prompts->OpenName = file;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        TGIFResourceItem* gif = nullptr;
        for (TCustomResourceItem* item : *Atelier()->ResourceModule()->Items())
            if (auto* found = qobject_cast<TGIFResourceItem*>(item)) gif = found;
        if (!gif) return nullptr;
        ChooseInTree(Atelier(), gif);
        Settle();
        return gif;
    }
    QImage Preview() const { return ShownPreview(Form.get()); }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
};

} // namespace

TEST_F(GifThumbnailWindow, BigFramesShowTheirHalvesInTheirRowsAndThePreview)
{
    struct TCase {
        const char* Name;
        bool Animated; // the big frame is the second of two: its row is in the Frames pane
    };
    for (const TCase& c : {TCase{"a GIF of one big frame, its variant's row", false},
                           TCase{"the big second frame of an animation, its frame's row", true}}) {
        SCOPED_TRACE(c.Name);
        TGIFResourceItem* gif = OpenAndChoose(HalvesGif(c.Animated));
        ASSERT_NE(gif, nullptr);
        TResourceItemStrip* strip = c.Animated ? static_cast<TResourceItemStrip*>(Atelier()->FrameStrip())
                                               : Atelier()->VariantStrip();
        ASSERT_TRUE(strip->isVisible());
        const int row = c.Animated ? 1 : 0;
        TCustomResourceItem* item = strip->Item(row);
        ASSERT_EQ(item, c.Animated ? static_cast<TCustomResourceItem*>(gif->Frame(1)) : gif);

        // The row's picture is drawn on a worker at the thumbnail's size; the window only asks for it.
        const TResourceThumbnailRequest request = RequestResourceThumbnail(item);
        EXPECT_EQ(request.ImageSize, QSize(Width, Height));
        EXPECT_EQ(request.Size, QSize(80, 40));
        EXPECT_TRUE(request.Job) << "the thumbnail is drawn on the window's thread";
        EXPECT_TRUE(request.Image.isNull());
        if (request.Job) {
            const QImage drawn = request.Job(nullptr);
            ASSERT_EQ(drawn.size(), QSize(80, 40));
            EXPECT_EQ(drawn.pixel(10, 20) & 0xFFFFFF, Rgb(Red) & 0xFFFFFF);
            EXPECT_EQ(drawn.pixel(70, 20) & 0xFFFFFF, Rgb(Blue) & 0xFFFFFF);
        }

        // What the person sees: the row's glyph (centred, 2 from the top) red on the left, blue on the right.
        if (c.Animated) ClickFrameRow(strip, row);
        Settle();
        const QImage painted = PaintedFrameRow(strip, row);
        ASSERT_FALSE(painted.isNull());
        const int middle = painted.width() / 2;
        EXPECT_EQ(painted.pixel(middle - 20, 2 + 20) & 0xFFFFFF, Rgb(Red) & 0xFFFFFF);
        EXPECT_EQ(painted.pixel(middle + 20, 2 + 20) & 0xFFFFFF, Rgb(Blue) & 0xFFFFFF);
        if (c.Animated) EXPECT_TRUE(strip->RowCaption(row).startsWith(QStringLiteral("Frame #1"))) << strip->RowCaption(row).toStdString();

        // The preview: the frame reduced into its pane, halves kept.
        const QImage preview = Preview();
        ASSERT_FALSE(preview.isNull());
        const int y = preview.height() / 2;
        EXPECT_EQ(preview.pixel(preview.width() / 2 - preview.width() / 8, y) & 0xFFFFFF, Rgb(Red) & 0xFFFFFF);
        EXPECT_EQ(preview.pixel(preview.width() / 2 + preview.width() / 8, y) & 0xFFFFFF, Rgb(Blue) & 0xFFFFFF);
    }
}
