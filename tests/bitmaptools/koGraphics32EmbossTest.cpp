#include "pixels/koGraphics32BumpMap.h"
#include "pixels/koGraphics32Emboss.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ko_graphics32_emboss_test {

constexpr float Degree = float(M_PI / 180.0);

// Heights rising by Step per column (or per row).
TIntegerMap Ramp(int width, int height, int step, bool down)
{
    TIntegerMap map(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map.SetValue(x, y, step * (down ? y : x));
    return map;
}

int Grey(TColor32 c)
{
    EXPECT_EQ(RedComponent(c), BlueComponent(c));
    EXPECT_EQ(GreenComponent(c), BlueComponent(c));
    EXPECT_EQ(AlphaComponent(c), 255);
    return BlueComponent(c);
}


TEST(HeightMap, ChannelsAreWeightedByAlpha)
{
    TBitmap32 bitmap(2, 1);
    bitmap.SetPixel(0, 0, Color32(200, 100, 10, 128));
    bitmap.SetPixel(1, 0, Color32(200, 100, 10, 0));
    const struct {
        THeightMap channel;
        int32_t height;
    } cases[] = {{hmAlpha, 32640}, {hmRed, 25600},   {hmGreen, 12800},
                 {hmBlue, 1280},   {hmAverage, 13226}, {hmLightness, 13440}};
    for (const auto& c : cases) {
        TIntegerMap map;
        HeightMapFromBitmap(bitmap, map, c.channel, 2);
        ASSERT_EQ(map.Width(), 2);
        EXPECT_EQ(map.Value(0, 0), 2 * c.height) << c.channel;
        EXPECT_EQ(map.Value(1, 0), 0) << c.channel;
    }
    EXPECT_EQ(LightnessHeight(Color32(200, 100, 10, 128)), 52);
    EXPECT_EQ(LightnessHeight(Color32(255, 255, 255, 255)), 255);
}

TEST(HeightMap, ToBitmapScalesRoundsAndClamps)
{
    TIntegerMap map(6, 1);
    const int32_t cells[] = {0, 1, 2, 100, -5, 10000000};
    for (int x = 0; x < 6; ++x) map.SetValue(x, 0, cells[x]);
    TBitmap32 bitmap;
    HeightMapToBitmap(map, bitmap, 0.01f);
    ASSERT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(Grey(bitmap.Pixel(1, 0)), 3);
    EXPECT_EQ(Grey(bitmap.Pixel(2, 0)), 5);
    EXPECT_EQ(Grey(bitmap.Pixel(3, 0)), 255);
    EXPECT_EQ(Grey(bitmap.Pixel(4, 0)), 0);
    EXPECT_EQ(Grey(bitmap.Pixel(5, 0)), 255);
    // v x 255 beyond 32 bits neither wraps nor goes negative.
    HeightMapToBitmap(map, bitmap, 4e-8f);
    EXPECT_EQ(Grey(bitmap.Pixel(5, 0)), 102);
}

TEST(HeightMap, BoxBlurKeepsTheFullDivisorAtTheEnds)
{
    // Every other cell, so the stride is honoured and the cells between are left alone.
    int32_t line[] = {10, -1, 20, -1, 30, -1, 40, -1, 50};
    BoxBlurIntegerLine(line, 5, 2, 1);
    const int32_t expected[] = {10, -1, 20, -1, 30, -1, 40, -1, 30};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(line[i], expected[i]) << i;

    int32_t spikes[] = {9, 0, 0, 0, 9};
    BoxBlurIntegerLine(spikes, 5, 1, 2);
    const int32_t blurred[] = {1, 1, 3, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(spikes[i], blurred[i]) << i;

    int32_t same[] = {4, 5, 6};
    BoxBlurIntegerLine(same, 3, 1, 0);
    EXPECT_EQ(same[1], 5);
}

TEST(HeightMap, BlurRunsRowsThenColumnsForEachPass)
{
    TIntegerMap map(3, 3);
    map.SetValue(1, 1, 900);
    BlurIntegerMap(map, 1, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(map.Value(x, y), 100) << x << "," << y;
    BlurIntegerMap(map, 1, 2);
    // By hand: after the first pass the rows are 44 66 44 / 66 100 66 / 44 66 44 (corners (66 + 66) div 3
    // of (100 + 100) div 3); the second pass gives 30 at the corner and 59 in the middle.
    EXPECT_EQ(map.Value(0, 0), 30);
    EXPECT_EQ(map.Value(1, 1), 59);
    EXPECT_EQ(map.Value(1, 0), 42);

    // One column: the row pass alone divides each cell by 3 (10 20 30 40 50 -> 3 6 10 13 16), then the
    // column pass sums its clipped windows.
    TIntegerMap column(1, 5);
    for (int y = 0; y < 5; ++y) column.SetValue(0, y, 10 * (y + 1));
    BlurIntegerMap(column, 1, 1);
    const int32_t expected[] = {3, 6, 9, 13, 9};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(column.Value(0, y), expected[y]) << y;
}

TEST(Emboss, FlatMapGivesTheFlatShade)
{
    TIntegerMap flat(4, 3);
    flat.Clear(77);
    TBitmap32 relief;
    Emboss(3, flat, relief, 135 * Degree, 90 * Degree, nullptr);
    ASSERT_EQ(relief.Width(), 4);
    ASSERT_EQ(relief.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(relief.Pixel(x, y), 0xFFFFFFFFu);
    Emboss(3, flat, relief, 0, 45 * Degree, nullptr);
    EXPECT_EQ(Grey(relief.Pixel(2, 1)), 180);

    TBitmap32 colours(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) colours.SetPixel(x, y, Color32(x * 60, y * 90, 33, x == 3 ? 0 : 200));
    TBitmap32 shaded;
    Emboss(3, flat, shaded, 135 * Degree, 30 * Degree, &colours);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(shaded.Pixel(x, y), colours.Pixel(x, y)) << x << "," << y;
}

TEST(Emboss, SlopesFacingTheLightAreBrighter)
{
    // Heights 10 apart: inside, Nx = -60 (against the light from the left at azimuth 180) and at the
    // edges -30, where the missing neighbour is the cell itself. Values of the shading formula by hand.
    const TIntegerMap across = Ramp(5, 3, 10, false);
    TBitmap32 relief;
    Emboss(3, across, relief, 180 * Degree, 45 * Degree, nullptr);
    const struct {
        float azimuth;
        int inside, edge;
    } cases[] = {{180, 200, 191}, {0, 158, 169}};
    for (const auto& c : cases) {
        Emboss(3, across, relief, c.azimuth * Degree, 45 * Degree, nullptr);
        for (int y = 0; y < 3; ++y) {
            EXPECT_NEAR(Grey(relief.Pixel(2, y)), c.inside, 1) << c.azimuth;
            EXPECT_NEAR(Grey(relief.Pixel(0, y)), c.edge, 1) << c.azimuth;
            EXPECT_NEAR(Grey(relief.Pixel(4, y)), c.edge, 1) << c.azimuth;
        }
    }
    // Rows: Ny is the row below less the row above, so a map rising downwards faces azimuth 90.
    const TIntegerMap down = Ramp(3, 5, 10, true);
    Emboss(3, down, relief, 90 * Degree, 45 * Degree, nullptr);
    EXPECT_NEAR(Grey(relief.Pixel(1, 2)), 200, 1);
    Emboss(3, down, relief, 270 * Degree, 45 * Degree, nullptr);
    EXPECT_NEAR(Grey(relief.Pixel(1, 2)), 158, 1);
}

TEST(Emboss, DepthStrengthensTheRelief)
{
    const TIntegerMap across = Ramp(5, 3, 10, false);
    TBitmap32 weak, strong;
    Emboss(1, across, weak, 0, 45 * Degree, nullptr);
    Emboss(100, across, strong, 0, 45 * Degree, nullptr);
    const int flat = 180;
    EXPECT_LT(std::abs(Grey(weak.Pixel(2, 1)) - flat), std::abs(Grey(strong.Pixel(2, 1)) - flat));
    // By hand: Nz 1530 against Nx -60 leaves 173; Nz 15.3 turns the slope away from the light entirely.
    EXPECT_NEAR(Grey(weak.Pixel(2, 1)), 173, 1);
    EXPECT_EQ(Grey(strong.Pixel(2, 1)), 0);
    // Depth 0 is taken as the weakest relief rather than dividing by zero.
    TBitmap32 zero;
    Emboss(0, across, zero, 0, 45 * Degree, nullptr);
    EXPECT_EQ(zero.Pixel(2, 1), weak.Pixel(2, 1));
}

TEST(Emboss, ColoursFollowTheShadeAndTransparentPixelsStay)
{
    const TIntegerMap across = Ramp(5, 1, 10, false);
    TBitmap32 colours(5, 1);
    colours.Clear(Color32(100, 100, 100, 255));
    colours.SetPixel(2, 0, Color32(9, 8, 7, 0));
    TBitmap32 out;
    Emboss(3, across, out, 0, 45 * Degree, &colours);
    EXPECT_EQ(out.Pixel(2, 0), Color32(9, 8, 7, 0));
    // Facing away from the light: darker than the flat grey.
    EXPECT_LT(RedComponent(out.Pixel(1, 0)), 100);
    Emboss(3, across, out, 180 * Degree, 45 * Degree, &colours);
    EXPECT_GT(RedComponent(out.Pixel(1, 0)), 100);

    TBitmap32 small(4, 1);
    EXPECT_THROW(Emboss(3, across, out, 0, 45 * Degree, &small), EAssertionFailed);
}

TEST(ShadeColor, LightnessMovesTowardsBlackOrWhiteAndStaysInRange)
{
    const TColor32 grey100 = Color32(100, 100, 100, 77);
    EXPECT_EQ(ShadeColor(grey100, 0.5f, 0.5f), grey100);
    // No flat shade to compare with (elevation 0): unchanged rather than a failure.
    EXPECT_EQ(ShadeColor(grey100, 0.0f, 0.7f), grey100);
    const TColor32 darker = ShadeColor(Color32(200, 200, 200, 77), 0.5f, 0.25f);
    EXPECT_NEAR(RedComponent(darker), 100, 1);
    EXPECT_EQ(AlphaComponent(darker), 77);
    // 0.4 lies a fifth of the way from the flat 0.25 to full light: L goes a fifth of the way to white.
    const TColor32 brighter = ShadeColor(grey100, 0.25f, 0.4f);
    EXPECT_NEAR(RedComponent(brighter), 131, 1);
    EXPECT_NEAR(GreenComponent(brighter), 131, 1);
    // A low flat shade with full light reaches white and no further.
    EXPECT_EQ(ShadeColor(grey100, 0.1f, 1.0f), Color32(255, 255, 255, 77));
    const TColor32 darkRed = ShadeColor(Color32(255, 0, 0, 255), 0.6f, 0.3f);
    EXPECT_NEAR(RedComponent(darkRed), 128, 1);
    EXPECT_EQ(GreenComponent(darkRed), 0);
    EXPECT_EQ(BlueComponent(darkRed), 0);
}

} // namespace ko_graphics32_emboss_test
