/*
 * Tests the line tool's geometry helpers and then the tool itself. SnapLine45, SegmentDistance and
 * EdgeCoverage are checked first because DrawWideLine32 builds on them. It takes a pixel's
 * distance to the segment, minus h = width / 2 − 0.5, and turns it into coverage over a 1.5-pixel
 * soft zone. The randomized test rebuilds exactly that rule to check every drawn pixel. The
 * LineTool fixture then drives the registered "line" tool through strokes, checking undo steps,
 * modifiers, colours and the options panel, and it starts each test with anti-aliasing off.
 */
#include "DrawToolsTestSupport.h"

#include "bitmaptools/tools/koBitmapEditorToolLine.h"
#include "bitmaptools/tools/koBitmapEditorToolLineOptions.h"
#include "pixels/koGraphics32Line.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"

#include <QCheckBox>

#include <cmath>
#include <random>

namespace line_test {

using namespace draw_tools_test;

// The fully transparent background; the tests pass it to Art and Painted, so any pixel that
// differs from it counts as drawn.
constexpr TColor32 Clear = 0;
constexpr TColor32 Red = 0xFFFF0000;

// Gives a bitmap with every pixel Clear, so whatever differs from Clear afterwards was painted by
// the call under test.
TBitmap32 Blank(int Width, int Height)
{
    TBitmap32 bitmap(Width, Height);
    bitmap.Clear(Clear);
    return bitmap;
}

// --- Snapping and the distance ---

TEST(SnapLine45, TheNearestOfTheAxesAndDiagonalsWithTiesToTheDiagonal)
{
    struct Case {
        QPoint Drag, Expected;
    };
    // Each drag is applied from the fixed start (100, 50), and the expected point is the snapped
    // drag. For (10, 8) the diagonal lies 1.41 away and the axis 8 away, so the diagonal wins.
    // Projecting onto it gives (10 + 8) / 2 = 9, hence (9, 9).
    const Case cases[] = {
        {{10, 3}, {10, 0}}, {{10, 8}, {9, 9}},     {{-10, 8}, {-9, 9}},  {{10, -8}, {9, -9}},
        {{-10, -8}, {-9, -9}}, {{3, 10}, {0, 10}}, {{-3, -10}, {0, -10}}, {{0, 0}, {0, 0}},
        // (5, 2) lies 2 from the axis and 2.12 from the diagonal; (5, 3) lies 3 from the axis and 1.41 from it.
        {{5, 2}, {5, 0}},   {{5, 3}, {4, 4}},      {{7, 7}, {7, 7}},     {{-6, 6}, {-6, 6}},
        // Odd sums round the projection half to even.
        {{4, 3}, {4, 4}},   {{6, 5}, {6, 6}},      {{-4, 3}, {-4, 4}},
    };
    for (const Case& c : cases) {
        const QPoint start(100, 50);
        QPoint stop = start + c.Drag;
        // Only stop is changed in place; start is const, so stop − start is the snapped drag.
        SnapLine45(start, stop);
        EXPECT_EQ(stop - start, c.Expected) << c.Drag.x() << "," << c.Drag.y();
    }
}

TEST(SegmentDistance, MeasuresToTheNearestPointOfTheSegment)
{
    struct Case {
        int X, Y, X1, Y1, X2, Y2;
        float Distance, T;
    };
    // T is the unclamped projection parameter along the segment, while the distance is measured to
    // the nearest point on it. For example, (-3, 4) projects to t = -3 / 10 = -0.3 but lies 5 from
    // the end (0, 0). A zero-length segment reports t = 0.
    const Case cases[] = {
        {3, 4, 0, 0, 0, 0, 5, 0},     // both ends at one point
        {-3, 4, 0, 0, 10, 0, 5, -0.3f}, // before the first end
        {4, 3, 0, 0, 10, 0, 3, 0.4f},   // beside the segment
        {13, -4, 0, 0, 10, 0, 5, 1.3f}, // beyond the second end
        {-2, 2, -2, 0, 2, 4, std::sqrt(2.0f), 0.25f},
        {0, 2, -2, 0, 2, 4, 0, 0.5f}, // on the segment
    };
    for (const Case& c : cases) {
        // Seeded with -99 so a call that never writes t fails the check.
        float t = -99;
        EXPECT_NEAR(SegmentDistance(c.X, c.Y, c.X1, c.Y1, c.X2, c.Y2, t), c.Distance, 1e-5f);
        EXPECT_NEAR(t, c.T, 1e-5f);
    }
}

TEST(EdgeCoverage, FallsQuadraticallyOverTheZone)
{
    // The expected values follow 255 × (1 − d / 1.5)², rounded, and d = 1 gives 255 / 9 = 28.33,
    // so 28.
    EXPECT_EQ(EdgeCoverage(1.5f, 0), 255);
    EXPECT_EQ(EdgeCoverage(1.5f, 0.75f), 64); // 63.75
    EXPECT_EQ(EdgeCoverage(1.5f, 1), 28);     // 28.33
    EXPECT_EQ(EdgeCoverage(1.5f, 1.5f), 0);
    EXPECT_EQ(EdgeCoverage(1.5f, -1), 255); // clamped
}

// --- The wide line ---

TEST(DrawWideLine32, HardEdgedShapesAtTheBoundaries)
{
    struct Case {
        const char* Name;
        int X1, Y1, X2, Y2;
        float Width;
        std::vector<std::string> Expected;
    };
    // The last three arguments are blend, anti-alias and round caps, as the later tests use them,
    // and here all cases are hard-edged. Without anti-aliasing a pixel is drawn once its coverage
    // reaches 127, so it must lie no more than about 0.44 into the zone. Width 2.2 puts the
    // neighbouring rows 1 − 0.6 = 0.4 in, so they are drawn. Width 0.05 leaves even the centre
    // 0.475 in, giving 119, so nothing is drawn.
    const Case cases[] = {
        {"width 1", 1, 2, 5, 2, 1, {".......", ".......", ".#####.", ".......", "......."}},
        // Width 2 reaches 0.94 pixel: the neighbouring rows at 1 stay out.
        {"width 2", 1, 2, 5, 2, 2, {".......", ".......", ".#####.", ".......", "......."}},
        {"width 2.2", 5, 2, 1, 2, 2.2f, {".......", ".#####.", "#######", ".#####.", "......."}},
        // Width 3 takes the corner pixels at sqrt(2) from the ends.
        {"width 3", 1, 2, 5, 2, 3, {".......", "#######", "#######", "#######", "......."}},
        {"vertical", 3, 0, 3, 4, 1, {"...#...", "...#...", "...#...", "...#...", "...#..."}},
        {"diagonal", 1, 0, 5, 4, 1, {".#.....", "..#....", "...#...", "....#..", ".....#."}},
        // Offsets (1, 2) lie at 2.24 and inside; (2, 2) at 2.83 outside.
        {"dot 5", 3, 2, 3, 2, 5, {"..###..", ".#####.", ".#####.", ".#####.", "..###.."}},
        {"clipped", -5, 1, 2, 1, 1, {".......", "###....", ".......", ".......", "......."}},
        {"outside", -9, -9, -3, -4, 3, {".......", ".......", ".......", ".......", "......."}},
        {"too thin", 1, 2, 5, 2, 0.05f, {".......", ".......", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        TBitmap32 bitmap = Blank(7, 5);
        DrawWideLine32(bitmap, c.X1, c.Y1, c.X2, c.Y2, c.Width, Red, false, false, true);
        EXPECT_EQ(Art(bitmap, Clear), c.Expected) << c.Name;
        // Hard edges must give every reached pixel the full colour, never a partial alpha.
        for (const auto& [x, y] : Painted(bitmap, Clear)) EXPECT_EQ(bitmap.Pixel(x, y), Red) << c.Name;
    }
}

TEST(DrawWideLine32, WithoutRoundCapsTheEndsAreCutSquare)
{
    TBitmap32 bitmap = Blank(7, 5);
    // With square ends, pixels whose projection falls beyond either end are left out, which drops
    // columns 0 and 6 that the round caps took.
    DrawWideLine32(bitmap, 1, 2, 5, 2, 3, Red, false, false, false);
    EXPECT_EQ(Art(bitmap, Clear),
              (std::vector<std::string>{".......", ".#####.", ".#####.", ".#####.", "......."}));
}

TEST(DrawWideLine32, AntiAliasedCoverageAtKnownDistances)
{
    // Width 1: h = 0; a row away lies 1 pixel into the soft zone, two rows away beyond it.
    TBitmap32 bitmap = Blank(9, 7);
    DrawWideLine32(bitmap, 2, 3, 6, 3, 1, Red, false, true, true);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(4, 3)), 255);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(4, 2)), 28);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(4, 4)), 28);
    EXPECT_EQ(bitmap.Pixel(4, 1), Clear);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(1, 3)), 28); // round end
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(1, 2)), 1); // sqrt 2 in: 0.83 rounds up
    EXPECT_EQ(bitmap.Pixel(0, 2), Clear);
    // The replaced pixels keep the colour; only alpha carries the coverage.
    EXPECT_EQ(bitmap.Pixel(4, 2) & 0xFFFFFF, Red & 0xFFFFFF);

    // Width 0.1 with anti-aliasing: a faint line (h = -0.45 gives 125); without, nothing.
    TBitmap32 thin = Blank(9, 7);
    // The centre pixel lies 0.45 into the soft zone, giving 255 × 0.7² = 124.95, which rounds to
    // 125. That is below the hard threshold of 127, so the hard-edged copy draws nothing.
    DrawWideLine32(thin, 2, 3, 6, 3, 0.1f, Red, false, true, true);
    EXPECT_EQ(AlphaComponent(thin.Pixel(4, 3)), 125);
    TBitmap32 hard = Blank(9, 7);
    DrawWideLine32(hard, 2, 3, 6, 3, 0.1f, Red, false, false, true);
    EXPECT_TRUE(Painted(hard, Clear).empty());
}

TEST(DrawWideLine32, AntiAliasingIsSymmetricAndFallsOffMonotonically)
{
    // Symmetric about the midpoint (a pixel centre) whichever way the ends are given.
    for (const auto& [from, to] : {std::pair{QPoint(10, 10), QPoint(20, 14)}, std::pair{QPoint(20, 14), QPoint(10, 10)},
                                   std::pair{QPoint(20, 10), QPoint(10, 14)}}) {
        // The 31 × 25 bitmap maps each (x, y) onto (30 − x, 24 − y) through (15, 12), the midpoint
        // of every segment tried.
        TBitmap32 bitmap = Blank(31, 25);
        DrawWideLine32(bitmap, from.x(), from.y(), to.x(), to.y(), 3.7f, Red, false, true, true);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 31; ++x) ASSERT_EQ(bitmap.Pixel(x, y), bitmap.Pixel(30 - x, 24 - y)) << x << "," << y;
    }
    // Across a horizontal band the alpha never rises going outwards.
    TBitmap32 bitmap = Blank(20, 21);
    // Width 6.5 gives h = 2.75, so row 6 lies 4 − 2.75 = 1.25 into the zone: 255 × (1/6)² ≈ 7.
    DrawWideLine32(bitmap, 4, 10, 15, 10, 6.5f, Red, false, true, true);
    for (int x = 0; x < 20; ++x)
        for (int d = 0; d < 10; ++d) {
            EXPECT_GE(AlphaComponent(bitmap.Pixel(x, 10 - d)), AlphaComponent(bitmap.Pixel(x, 10 - d - 1)));
            EXPECT_EQ(bitmap.Pixel(x, 10 - d), bitmap.Pixel(x, 10 + d));
        }
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(9, 10 - 2)), 255); // within h = 2.75
    EXPECT_LT(AlphaComponent(bitmap.Pixel(9, 10 - 4)), 255);
}

TEST(DrawWideLine32, DrawsExactlyThePixelsWithinReachOfTheSegment)
{
    // The row spans are a shortcut: every pixel the soft edge gives some coverage must be drawn, and
    // no other, for segments of any slope, crossing the edges or not.
    std::mt19937 random(45);
    // Coordinates reach past every side of the 21 × 19 bitmap, so segments that cross or miss it
    // are covered too.
    std::uniform_int_distribution<int> coordinate(-6, 26);
    std::uniform_real_distribution<float> width(0.1f, 9);
    for (int i = 0; i < 300; ++i) {
        const int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
        const float w = width(random);
        // Because i % 2 and i % 3 cycle independently, all four flag combinations occur across the
        // 300 runs.
        const bool antiAlias = i % 2 == 0;
        const bool roundCaps = i % 3 != 0;
        TBitmap32 bitmap = Blank(21, 19);
        DrawWideLine32(bitmap, x1, y1, x2, y2, w, Red, false, antiAlias, roundCaps);
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 21; ++x) {
                float t = 0;
                // This is the reference rule: distance beyond h, then coverage over 1.5 pixels.
                // Square caps drop points whose projection t falls outside 0..1. The threshold is
                // 1 with anti-aliasing and 127 without.
                const float d = SegmentDistance(x, y, x1, y1, x2, y2, t) - (w / 2 - 0.5f);
                const int c = d <= 0 ? 255 : d >= 1.5f ? 0 : EdgeCoverage(1.5f, d);
                const bool reached = (roundCaps || (t >= 0 && t <= 1)) && (antiAlias ? c >= 1 : c >= 127);
                ASSERT_EQ(bitmap.Pixel(x, y) != Clear, reached)
                    << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") width " << w << " at " << x << "," << y;
            }
    }
}

TEST(DrawWideLine32, BlendMergesTheCoveredColourAndReplaceWritesIt)
{
    TBitmap32 merged(5, 3);
    merged.Clear(White);
    // Blending onto opaque white keeps alpha 255 even on the soft rows 0 and 2, so there only the
    // colour shows the coverage of 28.
    DrawWideLine32(merged, 0, 1, 4, 1, 1, 0x80FF0000, true, true, true);
    EXPECT_EQ(merged.Pixel(2, 1), 0xFFFF7F7Fu); // half red over white
    EXPECT_EQ(AlphaComponent(merged.Pixel(2, 0)), 255);
    EXPECT_NE(merged.Pixel(2, 0), White);

    TBitmap32 replaced(5, 3);
    replaced.Clear(White);
    // Replace writes the colour with its alpha scaled by coverage; the fully covered row keeps
    // 0x80.
    DrawWideLine32(replaced, 0, 1, 4, 1, 1, 0x80FF0000, false, true, true);
    EXPECT_EQ(replaced.Pixel(2, 1), 0x80FF0000u);
    EXPECT_EQ(replaced.Pixel(2, 0), 0x0EFF0000u); // 128 * 28 / 255 = 14
}

TEST(DrawLineAA32, SharesEachStepBetweenTheTwoNearestPixelsAndIncludesBothEnds)
{
    TBitmap32 bitmap = Blank(6, 4);
    // The slope is 1/2, so at x = 1 and x = 3 the ideal y is a half-integer and the two rows share
    // that column equally.
    DrawLineAA32(bitmap, {0, 0}, {4, 2}, Red);
    EXPECT_EQ(bitmap.Pixel(0, 0), Red);
    EXPECT_EQ(bitmap.Pixel(4, 2), Red);
    EXPECT_EQ(bitmap.Pixel(2, 1), Red);
    // Half way between two rows at x = 1 and 3.
    for (const auto& [x, y] : {std::pair{1, 0}, std::pair{3, 1}}) {
        EXPECT_EQ(AlphaComponent(bitmap.Pixel(x, y)) + AlphaComponent(bitmap.Pixel(x, y + 1)), 255);
        EXPECT_NEAR(AlphaComponent(bitmap.Pixel(x, y)), 127.5, 0.5);
    }
    EXPECT_EQ(bitmap.Pixel(5, 2), Clear);
}

// --- The tool ---

class LineTool : public ToolFixture {
protected:
    // Registers the line tool once for the whole suite; teardown finalizes it before the general
    // tool unit.
    static void SetUpTestSuite() { koBitmapEditorToolLine_Initialize(); }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolLine_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        ToolFixture::SetUp();
        Line = Use(QStringLiteral("line"));
        // Anti-aliasing defaults to on (see OptionsStartAtTheirDefaults). Turning it off keeps
        // edge pixels at the exact colours the tests compare against.
        Line->OptionValues()->SetValue(QStringLiteral("AntiAlias"), false);
    }
    std::shared_ptr<TCustomBitmapEditorTool> Line;
};

TEST_F(LineTool, OptionsStartAtTheirDefaults)
{
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(Line->GetSettings(settings, key));
    EXPECT_EQ(key, QStringLiteral("Line"));
    // Width is changed first, so the reset is seen to restore 1.0 rather than merely leave it
    // alone.
    Line->OptionValues()->SetValue(QStringLiteral("Width"), 7.5);
    settings->ResetDefaults();
    EXPECT_TRUE(Line->OptionValues()->GetValue(QStringLiteral("Transparent")).toBool());
    EXPECT_TRUE(Line->OptionValues()->GetValue(QStringLiteral("AntiAlias")).toBool());
    EXPECT_FLOAT_EQ(Line->OptionValues()->GetValue(QStringLiteral("Width")).toFloat(), 1.0f);
}

TEST_F(LineTool, TheRubberBandLeavesOnlyTheLastLineAsOneUndoStep)
{
    // The rubber band redraws from the press point to each new position: (10,8), then (1,8), then
    // (6,1). Only the last line remains, and one Line step is committed.
    Stroke({ssLeft}, {{1, 1}, {10, 8}, {1, 8}, {6, 1}});
    EXPECT_EQ(Painted(Buffer(), White), (TPixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}));
    EXPECT_EQ(Buffer().Pixel(3, 1), Primary);
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Line")});
    EXPECT_EQ(Changes.Kinds, (std::vector<int>{enBeginUpdate, enCommitted}));
}

TEST_F(LineTool, AClickLeavesARoundDotOfTheWidth)
{
    Line->OptionValues()->SetValue(QStringLiteral("Width"), 5.0);
    Stroke({ssRight}, {{5, 5}});
    // A zero-length line of width 5 becomes a disc. Offsets (±1, ±2) at 2.24 are in and (±2, ±2)
    // at 2.83 are out, giving 25 − 4 = 21 pixels. The right button paints in the secondary colour.
    EXPECT_EQ(Painted(Buffer(), White).size(), 21u); // 5 x 5 without the corners
    EXPECT_EQ(Buffer().Pixel(5, 3), Secondary);
    EXPECT_EQ(Buffer().Pixel(3, 3), White);
    // A left click after it draws in the primary colour.
    Stroke({ssLeft}, {{12, 5}});
    EXPECT_EQ(Buffer().Pixel(12, 5), Primary);
}

TEST_F(LineTool, ShiftSnapsAndAltDrawsOnePixel)
{
    Line->OptionValues()->SetValue(QStringLiteral("Width"), 3.0);
    // The drag (10, 3) lies nearer the axis than the diagonal, so it snaps to (10, 0).
    Stroke({ssLeft, ssShift}, {{1, 1}, {11, 4}});
    // Snapped to (11, 1): three rows of the band, nothing down at row 4.
    EXPECT_EQ(Buffer().Pixel(11, 4), White);
    EXPECT_EQ(Buffer().Pixel(6, 2), Primary);

    Buffer().Clear(White);
    // With Alt the width of 3 set above is ignored and a one-pixel line is drawn.
    Stroke({ssLeft, ssAlt}, {{0, 9}, {4, 9}});
    EXPECT_EQ(Painted(Buffer(), White), (TPixels{{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}}));

    Buffer().Clear(White);
    Line->OptionValues()->SetValue(QStringLiteral("AntiAlias"), true);
    // With anti-aliasing on, the Alt line keeps its end (4, 2) full, while (1, 0), half way
    // between rows, gets a partial value.
    Stroke({ssLeft, ssAlt}, {{0, 0}, {4, 2}});
    EXPECT_EQ(Buffer().Pixel(4, 2), Primary);
    EXPECT_NE(Buffer().Pixel(1, 0), White);
    EXPECT_NE(Buffer().Pixel(1, 0), Primary);
}

TEST_F(LineTool, TransparentMergesAndOpaqueReplacesTheSoftEdge)
{
    Line->OptionValues()->SetValue(QStringLiteral("AntiAlias"), true);
    Line->OptionValues()->SetValue(QStringLiteral("Transparent"), false);
    // Row 4 lies one pixel from the width-1 line, which gives coverage 28.
    Stroke({ssLeft}, {{2, 5}, {10, 5}});
    // The edge pixels take partially transparent colour instead of the white under them.
    EXPECT_EQ(Buffer().Pixel(6, 4), SetAlpha(Primary, 28));

    Buffer().Clear(White);
    Line->OptionValues()->SetValue(QStringLiteral("Transparent"), true);
    Stroke({ssLeft}, {{2, 5}, {10, 5}});
    EXPECT_EQ(AlphaComponent(Buffer().Pixel(6, 4)), 255);
    EXPECT_NE(Buffer().Pixel(6, 4), White);
}

TEST_F(LineTool, CancelOrNoButtonLeavesTheImage)
{
    // With false as the last argument the stroke is expected to leave the image untouched.
    Stroke({ssLeft}, {{1, 1}, {10, 8}}, false);
    EXPECT_TRUE(Painted(Buffer(), White).empty());
    Changes.Kinds.clear();
    // Shift alone carries no mouse button, so no operation starts.
    Editor.BeginOperation(Buffer(), {ssShift}, {2, 2});
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    EXPECT_TRUE(Painted(Buffer(), White).empty());
}

TEST_F(LineTool, ThePanelShowsAndWritesTheOptions)
{
    Line->OptionValues()->SetValue(QStringLiteral("Width"), 2.5);
    // The panel is built from the current options, so it shows Width 2.5 and the anti-aliasing
    // switched off in SetUp.
    auto panel = Line->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolLineOptions*>(panel.get());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->CheckBoxAntiAlias->isChecked());
    EXPECT_DOUBLE_EQ(frame->EditLineWidth->Value(), 2.5);
    EXPECT_DOUBLE_EQ(frame->EditLineWidth->MinValue(), 0.1);
    EXPECT_DOUBLE_EQ(frame->EditLineWidth->MaxValue(), 50);
    frame->CheckBoxAntiAlias->setChecked(true);
    frame->EditLineWidth->SetValue(12.3);
    // Panel edits reach the tool's options only through SaveOptions.
    panel->SaveOptions(Line->GetOptions());
    EXPECT_TRUE(Line->OptionValues()->GetValue(QStringLiteral("AntiAlias")).toBool());
    EXPECT_NEAR(Line->OptionValues()->GetValue(QStringLiteral("Width")).toDouble(), 12.3, 1e-5);
}

} // namespace line_test
