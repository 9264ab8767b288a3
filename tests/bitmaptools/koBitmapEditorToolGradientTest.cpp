/*
 * Tests for the gradient tool and for DrawLinearGradient32. The fixture loads a 112 by 4 white
 * image, sets black primary and white secondary colours and selects the "gradient" tool. A
 * stroke's first and last points set the axis, and the ramp runs between them and holds the end
 * colours beyond. Tests check the ramp values, the swap on the right button, the drag preview,
 * clicks without an axis, selections, and sub-pixel sampling in the drawing function.
 */
#include "DrawToolsTestSupport.h"

#include "bitmaptools/tools/koBitmapEditorToolGradient.h"

namespace gradient_test {

using namespace draw_tools_test;

constexpr TColor32 Black = 0xFF000000;

class GradientTool : public ToolFixture {
protected:
    static void SetUpTestSuite() { koBitmapEditorToolGradient_Initialize(); }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolGradient_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        ToolFixture::SetUp();
        Editor.SetBitmap(SolidBitmap(112, 4, White));
        Editor.SetColorPrimary(Black);
        Editor.SetColorSecondary(White);
        // Gradient keeps the tool that Use returns for the tests.
        Gradient = Use(QStringLiteral("gradient"));
    }
    std::shared_ptr<TCustomBitmapEditorTool> Gradient;
};

TEST_F(GradientTool, AHorizontalDragRampsBetweenTheEndsAndClampsBeyondThem)
{
    // The middle point does not count, so the ramp runs from x = 5 to x = 105.
    Stroke({ssLeft}, {{5, 1}, {60, 3}, {105, 1}});
    for (int x = 0; x <= 4; ++x) EXPECT_EQ(Buffer().Pixel(x, 0), Black) << x;
    for (int x = 106; x < 112; ++x) EXPECT_EQ(Buffer().Pixel(x, 0), White) << x;
    // x = 55 lies half way along the 100 pixel axis, giving 255 / 2 = 127.5, and x = 30 lies a
    // quarter along, giving 63.75.
    EXPECT_NEAR(RedComponent(Buffer().Pixel(55, 0)), 127.5, 0.5);
    EXPECT_NEAR(RedComponent(Buffer().Pixel(30, 0)), 63.75, 0.5);
    for (int x = 1; x < 112; ++x) {
        EXPECT_GE(RedComponent(Buffer().Pixel(x, 0)), RedComponent(Buffer().Pixel(x - 1, 0))) << x;
        EXPECT_EQ(RedComponent(Buffer().Pixel(x, 0)), BlueComponent(Buffer().Pixel(x, 0)));
        EXPECT_EQ(AlphaComponent(Buffer().Pixel(x, 0)), 255);
        // A horizontal axis makes every row equal to row 0.
        for (int y = 1; y < 4; ++y) ASSERT_EQ(Buffer().Pixel(x, y), Buffer().Pixel(x, 0)) << x << "," << y;
    }
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Gradient")});
}

TEST_F(GradientTool, TheRightButtonSwapsTheColoursAndADiagonalAxisTiltsTheRamp)
{
    // The right button swaps the ends, so white comes before the axis and black after it.
    Stroke({ssRight}, {{5, 1}, {105, 1}});
    EXPECT_EQ(Buffer().Pixel(0, 0), White);
    EXPECT_EQ(Buffer().Pixel(111, 3), Black);

    // Along a diagonal axis the pixels at equal projection are equal.
    Editor.SetBitmap(SolidBitmap(20, 20, White));
    Stroke({ssLeft}, {{2, 2}, {17, 17}});
    // (6, 12) and (12, 6) both have x + y = 18, so they lie at the same point along the (1, 1)
    // direction.
    EXPECT_EQ(Buffer().Pixel(6, 12), Buffer().Pixel(12, 6));
    EXPECT_EQ(Buffer().Pixel(0, 1), Black);
    EXPECT_EQ(Buffer().Pixel(19, 18), White);
    EXPECT_LT(RedComponent(Buffer().Pixel(8, 8)), RedComponent(Buffer().Pixel(11, 11)));
}

TEST_F(GradientTool, AHalfTransparentColourIsMergedOverThePixels)
{
    // The same half transparent red at both ends gives one merged colour over the white at every
    // sampled pixel.
    Editor.SetColorPrimary(0x80FF0000);
    Editor.SetColorSecondary(0x80FF0000);
    Stroke({ssLeft}, {{5, 1}, {105, 1}});
    for (int x = 0; x < 112; x += 10) EXPECT_EQ(Buffer().Pixel(x, 2), 0xFFFF7F7Fu) << x;
}

TEST_F(GradientTool, TheDragShowsTheAxisFromOneColourToTheOther)
{
    Editor.BeginOperation(Buffer(), {ssLeft}, {10, 1});
    Editor.ContinueOperation({ssLeft}, {50, 3});
    // Each move redraws the preview, so the earlier axis to (50, 3) must be gone.
    Editor.ContinueOperation({ssLeft}, {20, 1});
    // Only the latest axis shows: 11 pixels of row 1 from black to white.
    TPixels axis;
    for (int x = 10; x < 20; ++x) axis.insert({x, 1});
    EXPECT_EQ(Painted(Buffer(), White), axis);
    EXPECT_EQ(Buffer().Pixel(10, 1), Black);
    EXPECT_NEAR(RedComponent(Buffer().Pixel(15, 1)), 127.5, 0.5);
    EXPECT_EQ(Buffer().Pixel(20, 1), White);
    // EndOperation(false) drops the preview and leaves the image white.
    Editor.EndOperation(false);
    EXPECT_TRUE(Painted(Buffer(), White).empty());
}

TEST_F(GradientTool, AClickLeavesTheImageAsItWas)
{
    Buffer().SetPixel(3, 3, Black);
    // A single point gives no axis: only the planted black pixel differs, yet a "Gradient" step is
    // committed.
    Stroke({ssLeft}, {{8, 2}});
    EXPECT_EQ(Painted(Buffer(), White), (TPixels{{3, 3}}));
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Gradient")});
    // Alt without a button starts no operation.
    Editor.BeginOperation(Buffer(), {ssAlt}, {8, 2});
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
}

TEST_F(GradientTool, WithASelectionOnlyTheSelectedPixelsAreFilled)
{
    Editor.SetSelection({{Fixed(10), Fixed(1)}, {Fixed(20), Fixed(1)}, {Fixed(20), Fixed(3)}, {Fixed(10), Fixed(3)}});
    // The axis spans well past the selection, but only its 10 by 2 pixels may change.
    Stroke({ssLeft}, {{0, 0}, {100, 0}});
    Editor.UnfloatSelection(true);
    TPixels selected;
    for (int y = 1; y < 3; ++y)
        for (int x = 10; x < 20; ++x) selected.insert({x, y});
    EXPECT_EQ(Painted(Buffer(), White), selected);
}

TEST(DrawLinearGradient32, SubSamplesReachAThirdOfAPixelIntoTheRamp)
{
    TBitmap32 bitmap(8, 1);
    bitmap.Clear(0xFFFFFFFF);
    // The ramp runs from column 2 to column 5, black to white.
    DrawLinearGradient32(bitmap, {2, 0}, {5, 0}, Black, 0xFFFFFFFF);
    // At column 2 one sub-sample column of three lies 1/9 up the ramp: 255 / 27 = 9.4.
    EXPECT_EQ(bitmap.Pixel(1, 0), Black);
    EXPECT_EQ(RedComponent(bitmap.Pixel(2, 0)), 9);
    // Column 3 lies a third of the way, 255 / 3 = 85, and column 5 mirrors column 2: 255 - 9 =
    // 246.
    EXPECT_EQ(RedComponent(bitmap.Pixel(3, 0)), 85);
    EXPECT_EQ(RedComponent(bitmap.Pixel(5, 0)), 246);
    EXPECT_EQ(bitmap.Pixel(6, 0), 0xFFFFFFFFu);
    // No axis: nothing.
    TBitmap32 none(4, 4);
    none.Clear(0xFF123456);
    // Equal end points give no axis, so the bitmap stays as cleared.
    DrawLinearGradient32(none, {2, 2}, {2, 2}, Black, Black);
    EXPECT_TRUE(Painted(none, 0xFF123456).empty());
}

} // namespace gradient_test
