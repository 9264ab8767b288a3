/*
 * Tests the image resize and canvas resize actions with their prompts answered in code instead of
 * a window. Two subclasses override the prompt step: one notes the size, aspect lock and filter
 * the prompt showed, then writes the wanted size and filter; the other writes the size and presses
 * one of the anchor buttons. The tests check the new image size, the pixels through the fixture's
 * numbered image, the single committed step and its undo, and that an unchanged size or a cancel
 * records nothing.
 */
#include "TransformTestSupport.h"

#include "bitmaptools/actions/koBitmapEditorActionResize.h"
#include "bitmaptools/prompts/koBitmapEditorPromptResizeCanvas.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

#include <QAction>

#include <string>

using namespace transform_test;

namespace {

class ActionResize : public TransformFixture {};

// Resize with its prompt answered without a window; it notes what the prompt showed.
class TAnsweredResize : public TBitmapEditorActionResize {
public:
    using TBitmapEditorActionResize::TBitmapEditorActionResize;
    int Width = 0, Height = 0;
    TBitmapResampler Filter = brBox;
    bool Answer = true;
    QPoint ShownSize;
    bool ShownLock = false;
    TBitmapResampler ShownFilter = brBox;

protected:
    // Records what the prompt showed before changing anything, then returns the answer the test
    // set.
    bool ShowPrompt(TBitmap32&) override
    {
        TFrameResizePrompt* frame = ResizePrompt();
        ShownSize = {frame->ImageWidth(), frame->ImageHeight()};
        ShownLock = frame->LockAspect();
        ShownFilter = frame->Resampler();
        // The lock is cleared before the sizes are written so both are taken as given, which the
        // non-proportional answers here need, such as 8x4 to 4x4.
        frame->SetLockAspect(false);
        frame->SetImageWidth(Width);
        frame->SetImageHeight(Height);
        frame->SetResampler(Filter);
        return Answer;
    }
};

class TAnsweredCanvas : public TBitmapEditorActionResizeCanvas {
public:
    using TBitmapEditorActionResizeCanvas::TBitmapEditorActionResizeCanvas;
    int Width = 0, Height = 0;
    // Row 1, column 1 is the centre anchor, as the case table of the anchor test shows.
    int Row = 1, Column = 1;
    bool Answer = true;

protected:
    bool ShowPrompt(TBitmap32&) override
    {
        TFrameResizeCanvasPrompt* frame = ResizePrompt();
        frame->SetLockAspect(false);
        frame->SetImageWidth(Width);
        frame->SetImageHeight(Height);
        // Pressing the button is what chooses the anchor.
        frame->Button(Row, Column)->trigger();
        return Answer;
    }
};

} // namespace

TEST_F(ActionResize, ResizeResamplesEveryLayerInOneStepThatUndoTakesBack)
{
    Open(64, 32);
    IBitmapEditorLayers* layers = Editor->GetLayers();
    for (int i = 0; i < 3; ++i) layers->Add()->GetBitmap().Clear(Color32(40 * i, 90, 200, 255));
    // Steps from adding the layers are cleared so only the resize is counted.
    Steps.Committed.clear();
    auto resize = std::make_shared<TAnsweredResize>(Editor.get());
    resize->Width = 32;
    resize->Height = 16;
    resize->Filter = brLanczos;
    resize->Execute(Buffer());
    EXPECT_EQ(Steps.Committed, QStringList{QStringLiteral("Resize")});
    EXPECT_EQ(Editor->GetImageSize(), QPoint(32, 16));
    for (int i = 0; i < 3; ++i) {
        const TBitmap32& bitmap = layers->GetLayer(i)->GetBitmap();
        ASSERT_EQ(bitmap.Width(), 32) << i;
        ASSERT_EQ(bitmap.Height(), 16) << i;
        // A single-colour layer resampled with any filter must still be exactly that colour.
        EXPECT_EQ(bitmap.Pixel(31, 15), Color32(40 * i, 90, 200, 255)) << "a uniform layer stays uniform";
    }
    // One undo brings every layer back to 64 wide, showing all layers changed in the single step.
    Undo->Execute(Buffer());
    EXPECT_EQ(Editor->GetImageSize(), QPoint(64, 32));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(layers->GetLayer(i)->GetBitmap().Width(), 64) << i;
}

TEST_F(ActionResize, ResizeOfOddAndOnePixelImagesWithEveryFilterGivesTheExactSize)
{
    struct Size { int W, H, NewW, NewH; };
    const Size sizes[] = {{1, 1, 3, 5}, {7, 5, 3, 9}, {7, 5, 1, 1}};
    // Steps through every filter from the first to the last by casting the integer, covering
    // growing a 1x1 image, mixed growing and shrinking, and shrinking to 1x1.
    for (int filter = brBox; filter <= brSinsh; ++filter)
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::to_string(filter) + ": " + std::to_string(s.W) + "x" + std::to_string(s.H));
            Open(s.W, s.H);
            // A uniform colour must come out exact at every pixel whatever the filter, so rounding
            // or edge handling cannot shift it.
            Buffer().Clear(Color32(10, 200, 60, 255));
            auto resize = std::make_shared<TAnsweredResize>(Editor.get());
            resize->Width = s.NewW;
            resize->Height = s.NewH;
            resize->Filter = TBitmapResampler(filter);
            resize->Execute(Buffer());
            ASSERT_EQ(Editor->GetImageSize(), QPoint(s.NewW, s.NewH));
            ASSERT_EQ(Buffer().Width(), s.NewW);
            for (int y = 0; y < s.NewH; ++y)
                for (int x = 0; x < s.NewW; ++x) ASSERT_EQ(Buffer().Pixel(x, y), Color32(10, 200, 60, 255));
        }
}

// OK with the size the prompt started at is no edit: like Cancel it records nothing.
TEST_F(ActionResize, TheSameSizeAndACancelRecordNothing)
{
    Open(5, 3);
    auto resize = std::make_shared<TAnsweredResize>(Editor.get());
    resize->Width = 5;
    resize->Height = 3;
    // Because this filter would change the numbered pixels, unchanged numbers below prove no
    // resample took place.
    resize->Filter = brSpline; // smooths: a resampled copy would differ
    resize->Answer = false;
    resize->Execute(Buffer());
    EXPECT_TRUE(Steps.Committed.isEmpty());
    resize->Answer = true;
    resize->Execute(Buffer());
    EXPECT_EQ(Numbers(Buffer()), Numbers(TBitmap32(NumberedImage(5, 3))));
    EXPECT_TRUE(Steps.Committed.isEmpty());
}

TEST_F(ActionResize, TheFilterChosenLastIsPreselectedAndTheAspectLockIsOnAgain)
{
    Open(8, 4);
    auto resize = std::make_shared<TAnsweredResize>(Editor.get());
    resize->Width = 4;
    resize->Height = 4;
    resize->Filter = brHamming;
    resize->Execute(Buffer());
    // The first run shows the first filter; the second shows the one answered in the first run.
    EXPECT_EQ(resize->ShownFilter, brBox) << "a fresh action starts at the first filter";
    resize->Width = 2;
    resize->Height = 2;
    resize->Execute(Buffer());
    EXPECT_EQ(resize->ShownFilter, brHamming);
    // The lock was turned off inside the first prompt yet is shown on again.
    EXPECT_TRUE(resize->ShownLock);
    // The second prompt starts at the 4x4 size left by the first resize.
    EXPECT_EQ(resize->ShownSize, QPoint(4, 4)) << "the prompt starts at the image size";
    EXPECT_EQ(resize->property("Resampler").toInt(), int(brHamming)) << "published, so it is stored";
}

TEST_F(ActionResize, CanvasAnchorsPlaceTheOldPixels)
{
    struct Case {
        int Row, Column;
        TResizeAlignment Alignment;
        QPoint At;
    };
    // Growing 10x10 to 20x20 leaves 10 free pixels per axis: the start edge puts the old image at
    // 0, the centre at 10 / 2 = 5, the far edge at 10.
    const Case cases[] = {
        {0, 0, raTopLeft, {0, 0}},    {0, 1, raTop, {5, 0}},        {0, 2, raTopRight, {10, 0}},
        {1, 0, raLeft, {0, 5}},       {1, 1, raCenter, {5, 5}},     {1, 2, raRight, {10, 5}},
        {2, 0, raBottomLeft, {0, 10}}, {2, 1, raBottom, {5, 10}},    {2, 2, raBottomRight, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Alignment));
        Open(10, 10);
        auto canvas = std::make_shared<TAnsweredCanvas>(Editor.get());
        canvas->Width = 20;
        canvas->Height = 20;
        canvas->Row = c.Row;
        canvas->Column = c.Column;
        canvas->Execute(Buffer());
        EXPECT_EQ(canvas->Alignment(), c.Alignment);
        EXPECT_EQ(Editor->GetImageSize(), QPoint(20, 20));
        EXPECT_EQ(Steps.Committed, QStringList{QStringLiteral("Resize Canvas")});
        const TNumbers pixels = Numbers(Buffer());
        // The numbered image counts from 0 at its top-left to 99 at its bottom-right, so these two
        // check where its corners land.
        EXPECT_EQ(pixels[size_t(c.At.y())][size_t(c.At.x())], 0);
        EXPECT_EQ(pixels[size_t(c.At.y() + 9)][size_t(c.At.x() + 9)], 99);
        // The new area is transparent.
        const int freeX = c.At.x() == 0 ? 19 : 0, freeY = c.At.y() == 0 ? 19 : 0;
        EXPECT_EQ(pixels[size_t(freeY)][size_t(freeX)], -1);
    }
}

TEST_F(ActionResize, ASmallerCanvasCutsAroundTheAnchorAndAnUnchangedSizeRecordsNothing)
{
    Open(10, 10);
    auto canvas = std::make_shared<TAnsweredCanvas>(Editor.get());
    canvas->Width = 10;
    canvas->Height = 10;
    // Answering with the current 10x10 size records nothing.
    canvas->Execute(Buffer());
    EXPECT_TRUE(Steps.Committed.isEmpty());

    canvas->Width = 5;
    canvas->Height = 5;
    canvas->Execute(Buffer());
    // (5 - 10) div 2 = -2: the old pixels (2, 2)..(6, 6) remain.
    EXPECT_EQ(Numbers(Buffer()), (TNumbers{{22, 23, 24, 25, 26},
                                           {32, 33, 34, 35, 36},
                                           {42, 43, 44, 45, 46},
                                           {52, 53, 54, 55, 56},
                                           {62, 63, 64, 65, 66}}));
    EXPECT_EQ(Steps.Committed, QStringList{QStringLiteral("Resize Canvas")});
}
