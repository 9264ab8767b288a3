/*
 * Exercises the brush engine from the outside. TBrushLine spaces dabs evenly along a path and
 * hands each centre to a brush's Draw. TBitmapBrush and TSmudgeBrush place a footprint whose
 * top-left corner is the ceiling of the centre minus half the size, and SmudgePixel does the
 * per-pixel mixing behind smudging. TBrushMap supplies the weight grid that TMappedBrush turns
 * into an accumulated displacement field, sampled with SampleBilinear. TRecordingBrush lets the
 * line tests check dab positions without looking at pixels, and mapped brushes need BeginBrush
 * before their dabs, whose output is sampled from the image as it was at that call.
 */
#include "pixels/koGraphics32Brush.h"

#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace brush_engine_test {

// Records where dabs land instead of drawing them.
class TRecordingBrush : public TCustomBrush {
public:
    // A 1 x 1 size; the line tests read only the recorded centres, never pixels.
    int GetHeight() const override { return 1; }
    int GetWidth() const override { return 1; }
    // The target is ignored; each call appends the centre TBrushLine asked for, in call order.
    void Draw(TBitmap32&, float X, float Y) override { Dabs.push_back({X, Y}); }
    void DrawPreview(TBitmap32&) override {}
    std::vector<std::pair<float, float>> Dabs;
};

// The count is compared first with ASSERT_EQ, which returns from this helper on failure, so the
// loop never indexes past the shorter vector. Coordinates allow 1e-4 for float drift along the
// path, and Name tags every message with its case.
void ExpectDabs(const std::vector<std::pair<float, float>>& Actual, const std::vector<std::pair<float, float>>& Expected,
                const std::string& Name)
{
    ASSERT_EQ(Actual.size(), Expected.size()) << Name;
    for (size_t i = 0; i < Expected.size(); ++i) {
        EXPECT_NEAR(Actual[i].first, Expected[i].first, 1e-4) << Name << " dab " << i;
        EXPECT_NEAR(Actual[i].second, Expected[i].second, 1e-4) << Name << " dab " << i;
    }
}

// Each case presses at the first point and draws LineTo to the rest. In the first case, the
// 10-long segment gives dabs at 0, 4 and 8 and carries 2 units over, so the 3-long segment adds
// one at 12. The turn case carries 3 units round the corner and puts the next dab 1 unit up the
// vertical leg, at (3, 1). The restart case drops the carry on every LineTo, so no 3-long segment
// ever reaches 4.
TEST(TBrushLine, DabsKeepAnEvenSpacingAcrossSegments)
{
    struct Case {
        std::string Name;
        float Step;
        std::vector<std::pair<float, float>> Points; // press, then LineTo each
        // Passed to every LineTo, never to the press.
        bool Restart;
        std::vector<std::pair<float, float>> Dabs;
    };
    const Case cases[] = {
        {"length 10, step 4, then 3 more", 4, {{0, 0}, {10, 0}, {13, 0}}, false, {{0, 0}, {4, 0}, {8, 0}, {12, 0}}},
        {"a diagonal segment of exactly one step", 5, {{1, 1}, {4, 5}}, false, {{1, 1}, {4, 5}}},
        {"short segments add up", 4, {{0, 0}, {0, 1.5f}, {0, 3}, {0, 4.5f}}, false, {{0, 0}, {0, 4}}},
        {"a turn keeps the distance along the path", 4, {{0, 0}, {3, 0}, {3, 3}}, false, {{0, 0}, {3, 1}}},
        {"restart forgets the leftover", 4, {{0, 0}, {3, 0}, {6, 0}}, true, {{0, 0}}},
        {"step 1 dabs every pixel", 1, {{0, 0}, {3, 0}}, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        TBitmap32 target(4, 4);
        TRecordingBrush brush;
        TBrushLine line(target, c.Step, brush);
        // Painting the press puts a dab on the first point, which is why every expected list
        // starts there.
        line.MoveTo(c.Points[0].first, c.Points[0].second, true);
        for (size_t i = 1; i < c.Points.size(); ++i) line.LineTo(c.Points[i].first, c.Points[i].second, c.Restart);
        ExpectDabs(brush.Dabs, c.Dabs, c.Name);
    }
}

// Offset is read after the first segment. A zero-length segment must leave it unchanged, so the
// next real segment still lands its dab at 12.
TEST(TBrushLine, ALineToTheCurrentPointDrawsNothingAndKeepsTheSpacing)
{
    TBitmap32 target(4, 4);
    TRecordingBrush brush;
    TBrushLine line(target, 4, brush);
    line.MoveTo(0, 0, true);
    line.LineTo(10, 0, false);
    const float offset = line.Offset();
    line.LineTo(10, 0, false);
    EXPECT_EQ(line.Offset(), offset);
    line.LineTo(13, 0, false);
    ExpectDabs(brush.Dabs, {{0, 0}, {4, 0}, {8, 0}, {12, 0}}, "after a zero-length segment");
}

TEST(TBrushLine, MoveWithoutPaintDrawsNothing)
{
    TBitmap32 target(4, 4);
    TRecordingBrush brush;
    TBrushLine line(target, 2, brush);
    // An unpainted start still sets the origin for spacing: with step 2, the 4-long segment dabs
    // at 7 and 9 but not at 5.
    line.MoveTo(5, 5, false);
    EXPECT_TRUE(brush.Dabs.empty());
    line.LineTo(9, 5, false);
    ExpectDabs(brush.Dabs, {{7, 5}, {9, 5}}, "first segment after an unpainted start");
    // A step of 0 is refused at construction with EAssertionFailed.
    EXPECT_THROW(TBrushLine(target, 0, brush), EAssertionFailed);
}

// Worked placements for a 3 x 3 brush on a 5 x 5 target. Centre 2 gives ceil(0.5) = 1, so columns
// 1..3, and centre 1.5 gives ceil(0) = 0. (1.6, 2.4) gives ceil(0.1) and ceil(0.9), both 1. (0, 4)
// gives top-left (-1, 3), clipped to columns 0..1 and rows 3..4. Centre -3 starts at column -4 and
// lies wholly outside.
TEST(TBitmapBrush, TheDabsTopLeftIsTheCeilingOfCentreMinusHalfTheSizeAndItIsClipped)
{
    struct Case {
        float X, Y;
        std::vector<std::string> Art;
    };
    const Case cases[] = {
        {2, 2, {".....", ".###.", ".###.", ".###.", "....."}},
        {1.5f, 1.5f, {"###..", "###..", "###..", ".....", "....."}},
        {1.6f, 2.4f, {".....", ".###.", ".###.", ".###.", "....."}},
        {0, 4, {".....", ".....", ".....", "##...", "##..."}},
        {-3, 2, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        TBitmapBrush brush(3, 3);
        // Opaque and not white, so every covered pixel shows as '#'.
        brush.Bitmap().Clear(0xFF102030);
        TBitmap32 target(5, 5);
        target.Clear(0xFFFFFFFF);
        brush.Draw(target, c.X, c.Y);
        std::vector<std::string> art;
        for (int y = 0; y < 5; ++y) {
            std::string row;
            // Any pixel no longer white counts as painted.
            for (int x = 0; x < 5; ++x) row += target.Pixel(x, y) == 0xFFFFFFFF ? '.' : '#';
            art.push_back(row);
        }
        EXPECT_EQ(art, c.Art) << c.X << ", " << c.Y;
    }
}

TEST(TBitmapBrush, TheDabIsMergedOverTheTarget)
{
    TBitmapBrush brush(1, 1);
    // Transparent but with colour bits set, so a plain copy instead of a merge would change the
    // target.
    brush.Bitmap().SetPixel(0, 0, 0x00123456);
    TBitmap32 target(1, 1);
    target.Clear(0xFFABCDEF);
    brush.Draw(target, 0.5f, 0.5f);
    EXPECT_EQ(target.Pixel(0, 0), 0xFFABCDEFu) << "a transparent dab pixel leaves the target";
    brush.Bitmap().SetPixel(0, 0, 0xFF123456);
    brush.Draw(target, 0.5f, 0.5f);
    EXPECT_EQ(target.Pixel(0, 0), 0xFF123456u) << "an opaque dab pixel replaces it";
}

// SmudgePixel mixes the finger F into B in place, weighted by footprint M times pressure P, both
// on 0..255. With M 255 and P 102 the finger weighs 102/255, so red goes from 255 to 102 (0x66)
// and blue to 153 (0x99); M 128 with P 255 gives red 0x80 and blue 0x7F. When one side has alpha 0
// only alpha is mixed: paper alpha 200 times 153/255 is 120 (0x78), and the colour comes from the
// side that has alpha.
TEST(SmudgePixel, Cases)
{
    struct Case {
        const char* Name;
        TColor32 F, B;
        int M, P;
        TColor32 Expected;
    };
    const Case cases[] = {
        {"no pressure", 0xFFFF0000, 0xFF0000FF, 255, 0, 0xFF0000FF},
        {"no footprint", 0xFFFF0000, 0xFF0000FF, 0, 255, 0xFF0000FF},
        {"full weight copies the finger", 0x40FF0000, 0xFF0000FF, 255, 255, 0x40FF0000},
        {"empty finger fades the paper", 0x00FF0000, 0xC8112233, 255, 102, 0x78112233},
        {"empty paper takes the finger, faded", 0xC8112233, 0x000000FF, 255, 102, 0x50112233},
        {"both present: every channel mixed", 0xFFFF0000, 0xFF0000FF, 255, 102, 0xFF660099},
        {"footprint times pressure", 0xFFFF0000, 0xFF0000FF, 128, 255, 0xFF80007F},
    };
    for (const Case& c : cases) {
        // SmudgePixel writes its second argument, so the value from the const table is copied
        // first.
        TColor32 b = c.B;
        SmudgePixel(c.F, b, c.M, c.P);
        EXPECT_EQ(b, c.Expected) << c.Name;
    }
}

// Eight columns of distinct opaque colours, three rows high.
TBitmap32 Columns()
{
    // Channels stay in range up to column 7, which is (210, 45, 49).
    TBitmap32 bitmap(8, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) bitmap.SetPixel(x, y, Color32(x * 30, 255 - x * 30, 7 * x));
    return bitmap;
}

// A 3 x 3 opaque finger centred at x 2 covers columns 1..3, and each later dab shifts one column
// right; pressure 100 copies outright here. The second dab writes original columns 1..3 into 2..4.
// The third writes what now lies under the finger, original 1, 2, 3, into 3..5, and expected lists
// the original column each pixel ends up showing.
TEST(TSmudgeBrush, TheFingerCarriesColourAlongTheStroke)
{
    const TBitmap32 original = Columns();
    TBitmap32 target = original;
    TSmudgeBrush brush(3, 3);
    brush.Bitmap().Clear(0xFF000000);
    brush.SetPressure(100);
    // The first dab has nothing loaded to lay down, so the target must stay byte for byte as it
    // was.
    brush.Draw(target, 2, 1.5f);
    EXPECT_EQ(std::vector<TColor32>(target.Bits(), target.Bits() + 24),
              std::vector<TColor32>(original.Bits(), original.Bits() + 24))
        << "the first dab only loads the finger";
    brush.Draw(target, 3, 1.5f);
    brush.Draw(target, 4, 1.5f);
    const int expected[8] = {0, 1, 1, 1, 2, 3, 6, 7};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.Pixel(x, y), original.Pixel(expected[x], y)) << x << ", " << y;
}

// The dab at 1.5 loads the transparent columns 0..2, and the dab at 2.5 covers 1..3, laying column
// 2's empty finger on the first red column. At half pressure that is the empty-finger case: alpha
// 255 fades to 127, the red is kept, and column 4 is never covered.
TEST(TSmudgeBrush, SmudgingFromTransparentIntoOpaqueFadesTheAlpha)
{
    TBitmap32 target(6, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) target.SetPixel(x, y, x < 3 ? 0x00FFFFFF : 0xFFFF0000);
    TSmudgeBrush brush(3, 3);
    brush.Bitmap().Clear(0xFF000000);
    brush.SetPressure(50);
    brush.Draw(target, 1.5f, 1.5f);
    brush.Draw(target, 2.5f, 1.5f);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(target.Pixel(3, y), 0x7FFF0000u) << "half pressure keeps 127 of 255";
        EXPECT_EQ(target.Pixel(4, y), 0xFFFF0000u);
    }
}

TEST(TSmudgeBrush, OnlyTheFootprintIsTouchedAndTheEdgesAreClipped)
{
    const TBitmap32 original = Columns();
    TBitmap32 target = original;
    TSmudgeBrush brush(3, 3);
    // Clear(0) gives every footprint cell weight 0 except the opaque centre set next, and a zero
    // footprint leaves the paper as it is.
    brush.Bitmap().Clear(0);
    brush.Bitmap().SetPixel(1, 1, 0xFF000000);
    brush.SetPressure(100);
    // At centre (0, 0) the top-left is ceil(-1.5) = -1 on both axes, so the footprint's centre
    // cell lands on (0, 0) and the row and column at -1 are clipped away.
    brush.Draw(target, 0, 0);
    brush.Draw(target, 1, 0);
    brush.Draw(target, 2, 0);
    // Only the footprint's centre carries: (0, 0) -> (1, 0) -> (2, 0), the rest is as it was.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            const TColor32 expected = y == 0 && (x == 1 || x == 2) ? original.Pixel(0, 0) : original.Pixel(x, y);
            EXPECT_EQ(target.Pixel(x, y), expected) << x << ", " << y;
        }
}

// CalcWeight takes a point in a unit-radius disc. With pinch 0 the cases show a cone, 1 minus the
// distance, scaled by pressure and capped at 1, so pressure 4 at 0.5 yields 1 rather than 2. (0.6,
// 0.8) lies at distance exactly 1 and so weighs 0.
TEST(TBrushMap, CalcWeightProfiles)
{
    struct Case {
        float Pressure, Pinch, X, Y, Expected;
    };
    const Case cases[] = {
        // The cone: 1 - distance, scaled by the pressure.
        {1, 0, 0, 0, 1},
        {1, 0, 0.5f, 0, 0.5f},
        {0.25f, 0, 0, 0, 0.25f},
        {1, 0, 0.6f, 0.8f, 0},
        {1, 0, 2, 0, 0},
        // Weights never exceed 1.
        {4, 0, 0.5f, 0, 1},
        // Towards -1 a flat disc, towards +1 a spike, +1 nothing.
        {1, -1, 0.5f, 0, 1},
        {1, -1, 0.999f, 0, 1},
        {1, -1, 1, 0, 0},
        {1, -0.5f, 0.5f, 0, 1 - (1 - std::sqrt(0.5f)) * (1 - std::sqrt(0.5f))},
        {1, 0.5f, 0.5f, 0, 1 - std::sqrt(0.75f)},
        {1, 1, 0, 0, 0},
        {1, 1, 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        TBrushMap map;
        map.SetPressure(c.Pressure);
        map.SetPinch(c.Pinch);
        EXPECT_NEAR(map.CalcWeight(c.X, c.Y), c.Expected, 1e-5)
            << "pressure " << c.Pressure << " pinch " << c.Pinch << " at " << c.X << ", " << c.Y;
    }
    // Pinch values outside -1..1 are clamped to the nearer end.
    TBrushMap map;
    map.SetPinch(3);
    EXPECT_EQ(map.Pinch(), 1.0f);
    map.SetPinch(-7);
    EXPECT_EQ(map.Pinch(), -1.0f);
}

// Weights are 16.16 fixed point, 65536 for 1. On 5 cells each axis runs from -1 to +1 in steps of
// 0.5: cell 2 is the centre (weight 1), cell 1 sits at -0.5 (32768) and cell 0 is on the rim. The
// loop checks left-right, top-bottom and diagonal mirror symmetry.
TEST(TBrushMap, TheWeightGridIsSymmetricAndFollowsChanges)
{
    TBrushMap map;
    map.SetSize(5, 5);
    const int32_t* bits = map.Bits();
    EXPECT_EQ(bits[2 * 5 + 2], 65536) << "the centre";
    EXPECT_EQ(bits[2 * 5 + 1], 32768) << "half way out";
    EXPECT_EQ(bits[2 * 5 + 0], 0) << "the rim";
    EXPECT_EQ(bits[0], 0) << "the corner";
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(bits[j * 5 + i], bits[j * 5 + (4 - i)]);
            EXPECT_EQ(bits[j * 5 + i], bits[(4 - j) * 5 + i]);
            EXPECT_EQ(bits[j * 5 + i], bits[i * 5 + j]);
        }
    map.SetPressure(0.5f);
    EXPECT_EQ(map.Bits()[2 * 5 + 2], 32768) << "a new pressure recomputes the weights";
    map.SetSize(1, 1);
    // A 1 x 1 map therefore weighs nothing, which the mapped-brush cases below rely on.
    EXPECT_EQ(map.Bits()[0], 0) << "a single cell sits on the corner (-1, -1)";
}

// 2^20 by 2^20 is 2^40 weights. The failing SetSize must raise Exception and keep the 3 x 3 map.
TEST(TBrushMap, AMapThatDoesNotFitInMemoryRaises)
{
    TBrushMap map;
    map.SetSize(3, 3);
    try {
        map.SetSize(1 << 20, 1 << 20);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't allocate MappedBrush"));
    }
    EXPECT_EQ(map.Width(), 3) << "the old map stays";
}

// Coordinates are 16.16 fixed point, 65536 per pixel, and a quarter of the way from black to white
// gives 0x40. With a transparent neighbour the alpha still averages to 0x80, but the colour comes
// only from the neighbour that has alpha.
TEST(SampleBilinear, WeightsNeighboursByTheirAlpha)
{
    TBitmap32 source(2, 1);
    source.SetPixel(0, 0, 0xFF000000);
    source.SetPixel(1, 0, 0xFFFFFFFF);
    EXPECT_EQ(SampleBilinear(source, 0, 0), 0xFF000000u);
    EXPECT_EQ(SampleBilinear(source, 65536, 0), 0xFFFFFFFFu);
    EXPECT_EQ(SampleBilinear(source, 32768, 0), 0xFF808080u);
    EXPECT_EQ(SampleBilinear(source, 16384, 0), 0xFF404040u);
    source.SetPixel(1, 0, 0);
    EXPECT_EQ(SampleBilinear(source, 32768, 0), 0x80000000u) << "a transparent neighbour lends no colour";
    source.SetPixel(0, 0, 0xFFFF0000);
    EXPECT_EQ(SampleBilinear(source, 32768, 0), 0x80FF0000u);
    // Beyond the border the edge pixels go on.
    EXPECT_EQ(SampleBilinear(source, -65536, 0), 0xFFFF0000u);
    EXPECT_EQ(SampleBilinear(source, -32768, 0), 0xFFFF0000u) << "half outside takes the edge pixel twice";
    // The source has a single row, so y 5.5 clamps to row 0.
    EXPECT_EQ(SampleBilinear(source, 0, 5 * 65536 + 32768), 0xFFFF0000u) << "below the last row";
    // (3, -1) clamps to pixel (1, 0), the transparent one.
    EXPECT_EQ(SampleBilinear(source, 3 * 65536, -65536), 0u) << "the transparent corner goes on too";
}

// A white 21 x 21 image with a black column at x = 10.
TBitmap32 Stripe()
{
    TBitmap32 bitmap(21, 21);
    bitmap.Clear(0xFFFFFFFF);
    for (int y = 0; y < 21; ++y) bitmap.SetPixel(10, y, 0xFF000000);
    return bitmap;
}

// Sizes are checked before std::equal so the comparison never runs past B's pixels.
bool Same(const TBitmap32& A, const TBitmap32& B)
{
    return A.Width() == B.Width() && A.Height() == B.Height() &&
           std::equal(A.Bits(), A.Bits() + size_t(A.Width()) * A.Height(), B.Bits());
}

// Pinch -1 gives a flat disc of full weight. A displacement is the 16.16 offset at which each
// pixel samples the stroke-start image. After dabs at 10.5, 12.5 and 14.5, pixel 14 samples column
// 10, the black stripe, and pixel 10 samples white column 6. Row 0 is ten rows above the centre,
// outside a 9-wide dab.
TEST(TMappedBrush, AWarpStrokeDragsThePixelsAlongWithThePointer)
{
    const TBitmap32 original = Stripe();
    TBitmap32 target = original;
    TMappedBrush brush(9, 9);
    brush.BrushMap().SetPinch(-1);
    brush.BeginBrush(target);
    // The first dab has no earlier position to drag from.
    brush.Draw(target, 10.5f, 10.5f);
    EXPECT_TRUE(Same(target, original)) << "the first warp dab changes nothing";
    brush.Draw(target, 12.5f, 10.5f);
    brush.Draw(target, 14.5f, 10.5f);
    // The flat profile moves everything under both later dabs by the whole way, 4 pixels.
    EXPECT_EQ(target.Pixel(14, 10), 0xFF000000u);
    EXPECT_EQ(target.Pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(brush.Displacement(14, 10).X, -4 * 65536);
    EXPECT_EQ(brush.Displacement(14, 10).Y, 0);
    EXPECT_EQ(target.Pixel(10, 0), 0xFF000000u) << "rows out of reach keep the stripe";
    brush.EndBrush();
}

// For each transformation, one dab is compared with two dabs at the same spot. The second dab must
// add exactly the same field again, and each output pixel must equal the original sampled at the
// summed offset. Sampling the already warped target instead would fail the last check.
TEST(TMappedBrush, DabsAccumulateInOneFieldSampledFromTheStrokeStartCopy)
{
    // A picture with detail everywhere, so that sampling the wrong image shows.
    TBitmap32 original(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) original.SetPixel(x, y, Color32(x * 8, y * 8, (x * y) & 0xFF));
    for (const TBrushTransformation kind : {btBloat, btPucker, btTwirl}) {
        TBitmap32 once = original;
        TMappedBrush single(15, 15);
        single.SetTransformation(kind);
        single.BeginBrush(once);
        single.Draw(once, 16, 16);

        TBitmap32 twice = original;
        TMappedBrush stroke(15, 15);
        stroke.SetTransformation(kind);
        stroke.BeginBrush(twice);
        stroke.Draw(twice, 16, 16);
        stroke.Draw(twice, 16, 16);
        // A single dab must change the picture, and a second must change it again.
        EXPECT_FALSE(Same(once, original)) << kind;
        EXPECT_FALSE(Same(twice, once)) << kind;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const TFixedVector one = single.Displacement(x, y), two = stroke.Displacement(x, y);
                ASSERT_EQ(two.X, 2 * one.X) << kind << " at " << x << ", " << y;
                ASSERT_EQ(two.Y, 2 * one.Y) << kind << " at " << x << ", " << y;
                ASSERT_EQ(twice.Pixel(x, y), SampleBilinear(original, x * 65536 + two.X, y * 65536 + two.Y))
                    << kind << " at " << x << ", " << y;
            }
    }
}

TEST(TMappedBrush, BloatAndPuckerPushAwayFromAndPullTowardsTheCentre)
{
    const TBitmap32 original = Stripe();
    // sign folds both transformations into one check: bloat makes the left offset positive and the
    // right one negative, and pucker the reverse.
    for (const auto& [kind, sign] : {std::pair{btBloat, -1}, std::pair{btPucker, 1}}) {
        TBitmap32 target = original;
        TMappedBrush brush(11, 11);
        brush.SetTransformation(kind);
        brush.BeginBrush(target);
        brush.Draw(target, 10.5f, 10.5f);
        // Left of the centre (the cell's normalised x is negative) bloat samples further right, so the
        // content there moves left; pucker the other way. The fixed-point step leaves a trace of rounding.
        const TFixedVector left = brush.Displacement(7, 10), right = brush.Displacement(13, 10);
        EXPECT_LT(sign * left.X, 0) << kind;
        EXPECT_GT(sign * right.X, 0) << kind;
        // The two sides mirror each other to within 64/65536 of a pixel, and the vertical part on
        // the centre row stays within 16/65536.
        EXPECT_LE(std::abs(left.X + right.X), 64) << kind;
        EXPECT_LE(std::abs(left.Y), 16) << kind;
        EXPECT_LE(std::abs(brush.Displacement(10, 10).X), 16) << kind << ": the centre stays";
        // The 11-wide dab centred at 10.5 covers rows 5..15, so row 4 lies outside.
        EXPECT_EQ(brush.Displacement(10, 4).X, 0) << kind << ": outside the dab";
        EXPECT_LT(std::abs(left.X), 16 * 65536) << kind;
    }
}

// No case has weight anywhere: pinch +1 zeroes the whole profile, and a 1 x 1 map has its only
// cell on the rim. Six dabs across the stripe must leave it untouched for warp, bloat and twirl
// alike.
TEST(TMappedBrush, BrushesWithoutWeightChangeNothing)
{
    const TBitmap32 original = Stripe();
    struct Case {
        const char* Name;
        int Size;
        float Pinch;
        TBrushTransformation Kind;
    };
    const Case cases[] = {
        {"pinch +1", 9, 1, btWarp},
        {"pinch +1, bloat", 9, 1, btBloat},
        {"size 1, warp", 1, 0, btWarp},
        {"size 1, bloat", 1, 0, btBloat},
        {"size 1, twirl", 1, 0, btTwirl},
    };
    for (const Case& c : cases) {
        TBitmap32 target = original;
        TMappedBrush brush(c.Size, c.Size);
        brush.BrushMap().SetPinch(c.Pinch);
        brush.SetTransformation(c.Kind);
        brush.BeginBrush(target);
        for (float x = 8; x <= 13; x += 1) brush.Draw(target, x, 10);
        EXPECT_TRUE(Same(target, original)) << c.Name;
    }
}

TEST(TMappedBrush, PreviewShowsTheProfileOverAGrid)
{
    // The preview's 3 x 3 size is replaced. For a 100-wide brush it comes out 50 x 50, with black
    // grid lines over white and the area under the default profile filled.
    TMappedBrush brush(100, 100);
    TBitmap32 preview(3, 3);
    brush.DrawPreview(preview);
    ASSERT_EQ(preview.Width(), 50);
    ASSERT_EQ(preview.Height(), 50);
    EXPECT_EQ(preview.Pixel(10, 5), 0xFF000000u) << "a grid line above the curve";
    EXPECT_EQ(preview.Pixel(49, 3), 0xFF000000u) << "the last column";
    EXPECT_EQ(preview.Pixel(5, 5), 0xFFFFFFFFu) << "white above the curve";
    // The expected fill is the semi-transparent colour merged over white with MergePixel.
    TColor32 filled = 0xFFFFFFFF;
    MergePixel(0x806AADDF, filled);
    EXPECT_EQ(preview.Pixel(25, 45), filled) << "the area under the curve";
    EXPECT_EQ(preview.Pixel(5, 35), 0xFFFFFFFFu) << "above the cone's flank";
}

} // namespace brush_engine_test
