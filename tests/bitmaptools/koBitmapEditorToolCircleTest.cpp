/*
 * Tests for the rasterizers DrawCircle32, DrawEllipse32 and EllipseDistance, and for the circle
 * tool. The free tests draw on small cleared bitmaps and check exact coverage at chosen distances
 * from the centre. Before each test, the CircleTool fixture loads a white 16 x 16 image and takes
 * the circle tool with anti-aliasing off; its tests then check strokes, modifier keys, colours,
 * settings and the options panel.
 */
#include "DrawToolsTestSupport.h"

#include "bitmaptools/tools/koBitmapEditorToolCircle.h"
#include "bitmaptools/tools/koBitmapEditorToolCircleOptions.h"
#include "pixels/koGraphics32Circle.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"

#include <QCheckBox>

namespace circle_test {

using namespace draw_tools_test;

// Transparent black, used as the empty ground and as "no fill" in the draw calls.
constexpr TColor32 Clear = 0;
constexpr TColor32 Red = 0xFFFF0000;
constexpr TColor32 Blue = 0xFF0000FF;

// A bitmap cleared to Ground, which by default is the transparent Clear.
TBitmap32 Blank(int Width, int Height, TColor32 Ground = Clear)
{
    TBitmap32 bitmap(Width, Height);
    bitmap.Clear(Ground);
    return bitmap;
}

int Alpha(const TBitmap32& Bitmap, int X, int Y)
{
    return AlphaComponent(Bitmap.Pixel(X, Y));
}

// A pixel belongs to the ring when its distance lies within sqrt 2 / 2 = 0.71 of the radius 3.
// Pixel (7, 6) is at sqrt 13 = 3.61, which is 0.61 off, so it is set; pixel (6, 5) is at sqrt 5 =
// 2.24, which is 0.76 off, so it is left.
TEST(DrawCircle32, AHardCircleOfWidthOneTakesThePixelsWithinHalfADiagonalOfTheRadius)
{
    TBitmap32 bitmap = Blank(9, 9);
    DrawCircle32(bitmap, Red, 0, 4, 4, 3, 1, 0, false, false);
    EXPECT_EQ(Art(bitmap, Clear), (std::vector<std::string>{".........", "..#####..", ".##...##.", ".#.....#.",
                                                             ".#.....#.", ".#.....#.", ".##...##.", "..#####..",
                                                             "........."}));
    // Filled: the inside up to the ring in the fill colour.
    DrawCircle32(bitmap, Red, Blue, 4, 4, 3, 1, 0, false, false);
    EXPECT_EQ(bitmap.Pixel(4, 4), Blue);
    EXPECT_EQ(bitmap.Pixel(6, 5), Blue); // at sqrt 5, inside 3 - 0.71
    EXPECT_EQ(bitmap.Pixel(6, 6), Red);  // at sqrt 8, on the ring
}

TEST(DrawCircle32, WidthOneAntiAliasedIsTwoRampsMeetingAtTheRadius)
{
    TBitmap32 bitmap = Blank(11, 11);
    DrawCircle32(bitmap, Red, 0, 5, 5, 3, 1, 0, true, false);
    EXPECT_EQ(Alpha(bitmap, 8, 5), 255);  // on the radius
    EXPECT_EQ(Alpha(bitmap, 7, 7), 197);  // sqrt 8 inside
    EXPECT_EQ(Alpha(bitmap, 7, 5), 22);   // 2 inside
    EXPECT_EQ(Alpha(bitmap, 7, 6), 54);   // sqrt 5 inside
    EXPECT_EQ(Alpha(bitmap, 8, 6), 200);  // sqrt 10 outside
    // (6, 6) lies 1.41 from the centre, 1.59 inside the radius, which is past the ramp. (10, 5)
    // lies 2 outside the radius, which is also past the ramp.
    EXPECT_EQ(bitmap.Pixel(6, 6), Clear); // beyond the inner ramp, no fill
    EXPECT_EQ(bitmap.Pixel(5, 5), Clear);
    EXPECT_EQ(bitmap.Pixel(10, 5), Clear);
    // Symmetric in both axes and the diagonal.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            ASSERT_EQ(bitmap.Pixel(x, y), bitmap.Pixel(10 - x, y));
            ASSERT_EQ(bitmap.Pixel(x, y), bitmap.Pixel(x, 10 - y));
            ASSERT_EQ(bitmap.Pixel(x, y), bitmap.Pixel(y, x));
        }
}

TEST(DrawCircle32, AWideRingIsSolidBetweenItsSoftEdgesAndFallsOffMonotonically)
{
    TBitmap32 bitmap = Blank(31, 31);
    DrawCircle32(bitmap, Red, 0, 15, 15, 9, 5, 3, true, false);
    // Ring 7 .. 11 solid; soft zones 2.91 wide either side.
    for (int x = 15 + 7; x <= 15 + 11; ++x) EXPECT_EQ(Alpha(bitmap, x, 15), 255) << x;
    // Walking outward from the solid ring, the alpha may fall but never rise; the second loop
    // walks inward.
    int previous = 255;
    for (int x = 15 + 11; x < 31; ++x) {
        EXPECT_LE(Alpha(bitmap, x, 15), previous);
        previous = Alpha(bitmap, x, 15);
    }
    previous = 255;
    for (int x = 15 + 7; x >= 15; --x) {
        EXPECT_LE(Alpha(bitmap, x, 15), previous);
        previous = Alpha(bitmap, x, 15);
    }
    // 3 from the centre lies inside the inner soft zone, and 15 from the centre lies outside the
    // outer one.
    EXPECT_EQ(bitmap.Pixel(15 + 3, 15), Clear);
    EXPECT_EQ(bitmap.Pixel(15 + 15, 15), Clear);
}

TEST(DrawCircle32, AFillInTheOutlinesColourIsASolidDiscWithOnlyAnOuterEdge)
{
    TBitmap32 bitmap = Blank(11, 11);
    DrawCircle32(bitmap, Red, Red, 5, 5, 3, 1, 0, true, false);
    // Every pixel centre within the radius of 3 is fully red, so with this fill there is no inner
    // ramp.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            if ((x - 5) * (x - 5) + (y - 5) * (y - 5) <= 9) {
                EXPECT_EQ(bitmap.Pixel(x, y), Red) << x << "," << y;
            }
    // The outer ramp is the same as without a fill: 200 at sqrt 10, as in the test above.
    EXPECT_EQ(Alpha(bitmap, 8, 6), 200);
    // With another fill the inner ramp lies over the fill colour.
    DrawCircle32(bitmap, Red, Blue, 5, 5, 3, 1, 0, true, false);
    EXPECT_EQ(bitmap.Pixel(5, 5), Blue);
    const TColor32 ramp = bitmap.Pixel(7, 7);
    EXPECT_EQ(AlphaComponent(ramp), 255);
    EXPECT_GT(RedComponent(ramp), BlueComponent(ramp)); // 197 of 255 red
    EXPECT_GT(BlueComponent(ramp), 0);
}

TEST(DrawCircle32And32Ellipse, ReplaceClearsASoftPixelOfNoCoverageAndBlendLeavesIt)
{
    // At radius 2.6 the pixel 4 away lies 1.4 into the 1.414 soft zone: coverage 0.
    TBitmap32 replaced = Blank(11, 11, 0xFF00FF00);
    DrawCircle32(replaced, Red, 0, 5, 5, 2.6f, 1, 0, true, false);
    // Replace writes red's channels with zero alpha, so the green ground is gone even though
    // nothing is covered.
    EXPECT_EQ(replaced.Pixel(9, 5), 0x00FF0000u);
    // 5 from the centre lies past the soft zone, so the pixel is not touched at all.
    EXPECT_EQ(replaced.Pixel(10, 5), 0xFF00FF00u);
    TBitmap32 ellipse = Blank(11, 11, 0xFF00FF00);
    DrawEllipse32(ellipse, Red, 0, 5, 5, 2.6f, 2.6f, 1, 0, true, false);
    EXPECT_EQ(ellipse.Pixel(9, 5), 0x00FF0000u);
    // The blend runs over a transparent ground that has its own colour bits, so a pixel left alone
    // keeps 0x00123456 exactly.
    TBitmap32 blended = Blank(11, 11, 0x00123456);
    DrawEllipse32(blended, Red, 0, 5, 5, 2.6f, 2.6f, 1, 0, true, true);
    EXPECT_EQ(blended.Pixel(9, 5), 0x00123456u);
    // 0.6 inside the outline: red merged at about a third over the transparent ground.
    EXPECT_EQ(blended.Pixel(7, 5) & 0xFFFFFF, Red & 0xFFFFFF);
    EXPECT_NEAR(AlphaComponent(blended.Pixel(7, 5)), 84.5, 1);
}

TEST(EllipseDistance, IsTheRadialDistanceFromTheOutline)
{
    // The distance is measured along the ray from the centre. (13, 5) lies 8 out where the outline
    // is at 4, giving 4; (5, 2) lies 3 up where it is at 2, giving 1; and the centre gives -2.
    EXPECT_FLOAT_EQ(EllipseDistance(5, 5, 5, 5, 4, 2), -2);
    EXPECT_FLOAT_EQ(EllipseDistance(9, 5, 5, 5, 4, 2), 0);
    EXPECT_FLOAT_EQ(EllipseDistance(5, 7, 5, 5, 4, 2), 0);
    EXPECT_FLOAT_EQ(EllipseDistance(13, 5, 5, 5, 4, 2), 4);
    EXPECT_FLOAT_EQ(EllipseDistance(3, 5, 5, 5, 4, 2), -2);
    EXPECT_FLOAT_EQ(EllipseDistance(5, 2, 5, 5, 4, 2), 1);
}

TEST(DrawEllipse32, HardEllipsesAtTheBoundaries)
{
    TBitmap32 bitmap = Blank(11, 7);
    // Centre (5, 3) with radius 4 across and 2 down, so the ring passes through (1, 3), (9, 3),
    // (5, 1) and (5, 5).
    DrawEllipse32(bitmap, Red, 0, 5, 3, 4, 2, 1, 0, false, false);
    EXPECT_EQ(bitmap.Pixel(1, 3), Red);
    EXPECT_EQ(bitmap.Pixel(9, 3), Red);
    EXPECT_EQ(bitmap.Pixel(5, 1), Red);
    EXPECT_EQ(bitmap.Pixel(5, 5), Red);
    EXPECT_EQ(bitmap.Pixel(5, 3), Clear);
    EXPECT_EQ(bitmap.Pixel(0, 3), Clear);
    EXPECT_EQ(bitmap.Pixel(5, 0), Clear);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(bitmap.Pixel(x, y), bitmap.Pixel(10 - x, y));
            EXPECT_EQ(bitmap.Pixel(x, y), bitmap.Pixel(x, 6 - y));
        }
    // A zero radius draws nothing; an ellipse hanging over the edges is clipped.
    TBitmap32 none = Blank(11, 7);
    // A zero radius across draws nothing, even with a fill, anti-aliasing and width 3.
    DrawEllipse32(none, Red, Red, 5, 3, 0, 2, 3, 0, true, false);
    EXPECT_TRUE(Painted(none, Clear).empty());
    TBitmap32 clipped = Blank(11, 7);
    // Centred on the corner with radii 20 and 9, the filled inside covers the whole 11 x 7 bitmap,
    // so both far corners take the fill colour.
    DrawEllipse32(clipped, Red, Blue, 0, 0, 20, 9, 2, 1, true, true);
    EXPECT_EQ(clipped.Pixel(0, 0), Blue);
    EXPECT_EQ(clipped.Pixel(10, 6), Blue);
}

// --- The tool ---

class CircleTool : public ToolFixture {
protected:
    static void SetUpTestSuite() { koBitmapEditorToolCircle_Initialize(); }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolCircle_Finalize();
        koBitmapEditorTool_Finalize();
    }
    // Each test starts on opaque white with anti-aliasing off, so hard edges give exact pixels.
    void SetUp() override
    {
        ToolFixture::SetUp();
        Editor.SetBitmap(SolidBitmap(16, 16, White));
        Circle = Use(QStringLiteral("circle"));
        Circle->OptionValues()->SetValue(QStringLiteral("AntiAlias"), false);
    }
    // The circle tool made current for the test, shared with the fixture's editor.
    std::shared_ptr<TCustomBitmapEditorTool> Circle;
};

TEST_F(CircleTool, OptionsStartAtTheirDefaults)
{
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(Circle->GetSettings(settings, key));
    EXPECT_EQ(key, QStringLiteral("Circle"));
    // Two options are changed first, so the reset can be seen to restore them.
    Circle->OptionValues()->SetValue(QStringLiteral("Feather"), 4.0);
    Circle->OptionValues()->SetValue(QStringLiteral("Filled"), true);
    settings->ResetDefaults();
    EXPECT_TRUE(Circle->OptionValues()->GetValue(QStringLiteral("Transparent")).toBool());
    EXPECT_FALSE(Circle->OptionValues()->GetValue(QStringLiteral("Filled")).toBool());
    // The reset also brings back the default anti-aliasing that SetUp had turned off.
    EXPECT_TRUE(Circle->OptionValues()->GetValue(QStringLiteral("AntiAlias")).toBool());
    EXPECT_FLOAT_EQ(Circle->OptionValues()->GetValue(QStringLiteral("OutlineWidth")).toFloat(), 1);
    EXPECT_FLOAT_EQ(Circle->OptionValues()->GetValue(QStringLiteral("Feather")).toFloat(), 0);
}

TEST_F(CircleTool, ADragDrawsTheEllipseAroundThePressPointAsOneUndoStep)
{
    // The shape is centred on the press point (8, 8), and the release at (12, 10) sets radii of 4
    // and 2. The move to (2, 2) only draws a rubber band.
    Stroke({ssLeft}, {{8, 8}, {2, 2}, {12, 10}});
    // Radii 4 and 2 around (8, 8).
    EXPECT_EQ(Buffer().Pixel(12, 8), Primary);
    EXPECT_EQ(Buffer().Pixel(4, 8), Primary);
    EXPECT_EQ(Buffer().Pixel(8, 10), Primary);
    EXPECT_EQ(Buffer().Pixel(8, 6), Primary);
    EXPECT_EQ(Buffer().Pixel(8, 8), White);
    EXPECT_EQ(Buffer().Pixel(2, 2), White); // the earlier rubber band is gone
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Circle")});
}

TEST_F(CircleTool, ShiftMakesACircleAndAltCentresTheShape)
{
    // A horizontal drag has no height: no ellipse, but a circle with Shift.
    Stroke({ssLeft}, {{8, 8}, {11, 8}});
    EXPECT_TRUE(Painted(Buffer(), White).empty());
    // With Shift, the 3-pixel horizontal drag becomes the radius of a circle, which reaches (8, 5)
    // and (5, 8).
    Stroke({ssLeft, ssShift}, {{8, 8}, {11, 8}});
    EXPECT_EQ(Buffer().Pixel(8, 5), Primary);
    EXPECT_EQ(Buffer().Pixel(5, 8), Primary);

    // Alt: the box from (2, 4) to (10, 8) has its centre at (6, 6) and radii 4 and 2.
    Buffer().Clear(White);
    Stroke({ssLeft, ssAlt}, {{2, 4}, {10, 8}});
    EXPECT_EQ(Buffer().Pixel(2, 6), Primary);
    EXPECT_EQ(Buffer().Pixel(10, 6), Primary);
    EXPECT_EQ(Buffer().Pixel(6, 4), Primary);
    EXPECT_EQ(Buffer().Pixel(6, 6), White);
    EXPECT_EQ(Buffer().Pixel(1, 6), White);
}

TEST_F(CircleTool, AClickDrawsADotOnlyWithShift)
{
    Circle->OptionValues()->SetValue(QStringLiteral("AntiAlias"), true);
    // A click without Shift has no size, so nothing is drawn.
    Stroke({ssLeft}, {{5, 5}});
    EXPECT_TRUE(Painted(Buffer(), White).empty());
    Stroke({ssRight, ssShift}, {{5, 5}});
    EXPECT_EQ(Buffer().Pixel(5, 5), Secondary);
    // With anti-aliasing, the dot spreads to the next pixel but no further.
    EXPECT_NE(Buffer().Pixel(6, 5), White);
    EXPECT_EQ(Buffer().Pixel(7, 5), White);
    Stroke({ssLeft, ssShift}, {{12, 12}});
    EXPECT_EQ(Buffer().Pixel(12, 12), Primary);
}

TEST_F(CircleTool, FilledUsesTheOtherColourAndOpaqueReplaces)
{
    Circle->OptionValues()->SetValue(QStringLiteral("Filled"), true);
    // The right button draws the outline in the secondary colour and fills with the primary one,
    // so the two colours swap roles.
    Stroke({ssRight, ssShift}, {{8, 8}, {8, 3}});
    EXPECT_EQ(Buffer().Pixel(8, 3), Secondary);
    EXPECT_EQ(Buffer().Pixel(8, 8), Primary);

    Buffer().Clear(White);
    Circle->OptionValues()->SetValue(QStringLiteral("Filled"), false);
    Circle->OptionValues()->SetValue(QStringLiteral("AntiAlias"), true);
    Circle->OptionValues()->SetValue(QStringLiteral("Transparent"), false);
    Stroke({ssLeft, ssShift}, {{8, 8}, {11, 8}});
    // (10, 10) lies sqrt 8 from (8, 8), inside the radius of 3. With Transparent off, its coverage
    // of 197 replaces the white pixel, giving primary at alpha 197.
    EXPECT_EQ(Buffer().Pixel(10, 10), SetAlpha(Primary, 197));
    Buffer().Clear(White);
    Circle->OptionValues()->SetValue(QStringLiteral("Transparent"), true);
    Stroke({ssLeft, ssShift}, {{8, 8}, {11, 8}});
    // With Transparent on, the same coverage blends over opaque white, so the pixel stays fully
    // opaque.
    EXPECT_EQ(Alpha(Buffer(), 10, 10), 255);
}

TEST_F(CircleTool, ThePanelShowsAndWritesTheOptions)
{
    Circle->OptionValues()->SetValue(QStringLiteral("OutlineWidth"), 3.5);
    auto panel = Circle->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolCircleOptions*>(panel.get());
    ASSERT_TRUE(frame);
    // The panel starts from the tool's option values, including the width of 3.5 and the
    // anti-aliasing that SetUp turned off.
    EXPECT_DOUBLE_EQ(frame->EditLineWidth->Value(), 3.5);
    EXPECT_DOUBLE_EQ(frame->EditFeather->MaxValue(), 10);
    EXPECT_FALSE(frame->CheckBoxAntiAlias->isChecked());
    frame->CheckBoxFilled->setChecked(true);
    frame->EditFeather->SetValue(2.5);
    // SaveOptions writes the panel's edits back to the tool's option store.
    panel->SaveOptions(Circle->GetOptions());
    EXPECT_TRUE(Circle->OptionValues()->GetValue(QStringLiteral("Filled")).toBool());
    EXPECT_FLOAT_EQ(Circle->OptionValues()->GetValue(QStringLiteral("Feather")).toFloat(), 2.5f);
}

} // namespace circle_test
