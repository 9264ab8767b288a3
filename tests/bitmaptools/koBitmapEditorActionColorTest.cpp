/*
 * Tests the pixel functions behind the colour, invert, premultiply and zone plate actions by
 * calling them directly on small bitmaps, with no editor. Helpers build a one-row bitmap from
 * listed colours and read every pixel back as a vector. A further helper builds a 256-wide ramp
 * whose pixel i has grey level i, so a per-channel transfer can be read off by index. Expected
 * values are exact integers, and the comments trace the integer arithmetic (div and MulDiv) that
 * produces them.
 */
#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "bitmaptools/actions/koBitmapEditorActionColorInvert.h"
#include "bitmaptools/actions/koBitmapEditorActionPremultiply.h"
#include "bitmaptools/actions/koBitmapEditorActionZonePlate.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace color_filter_test {

// Pixel i of the row holds Pixels[i].
TBitmap32 Row(const std::vector<TColor32>& Pixels)
{
    TBitmap32 bitmap(int(Pixels.size()), 1);
    for (size_t i = 0; i < Pixels.size(); ++i) bitmap.SetPixel(int(i), 0, Pixels[i]);
    return bitmap;
}

std::vector<TColor32> Pixels(const TBitmap32& Bitmap)
{
    // Reads Bits() as width x height contiguous pixels, row after row. The product is taken in
    // size_t.
    return std::vector<TColor32>(Bitmap.Bits(), Bitmap.Bits() + size_t(Bitmap.Width()) * size_t(Bitmap.Height()));
}

// A bitmap whose pixel i holds grey level i (alpha given), to read a channel table back.
TBitmap32 Ramp(int Alpha = 255)
{
    TBitmap32 bitmap(256, 1);
    // A fixed alpha lets a test check that a filter passes alpha through.
    for (int i = 0; i < 256; ++i) bitmap.SetPixel(i, 0, Color32(i, i, i, Alpha));
    return bitmap;
}

TEST(ColorFilters, DesaturateGreysPixelsWithAlphaOnly)
{
    // The fully transparent red must stay untouched, while the half-transparent red gets the same
    // grey as the opaque one.
    TBitmap32 bitmap = Row({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FF0000, 0x80FF0000});
    Desaturate(bitmap);
    // Pure red, green and blue become greys 53, 183 and 17.
    EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{0xFF353535, 0xFFB7B7B7, 0xFF111111, 0x00FF0000, 0x80353535}));
}

TEST(ColorFilters, MonochromeTintsByLightnessAndKeepsAlpha)
{
    // Lightness of (200, 100, 40) is (200 + 40) div 2 = 120.
    const TBitmap32 source = Row({0xFFC86428, 0x00FFFFFF, 0x40000000});
    TBitmap32 white;
    // White tint at lightness 120 gives 0x78 in each channel. The other two pixels come back
    // unchanged.
    Monochrome(source, white, 0xFFFFFFFF);
    EXPECT_EQ(Pixels(white), (std::vector<TColor32>{0xFF787878, 0x00FFFFFF, 0x40000000}));
    TBitmap32 black = source;
    // Source and destination are the same bitmap: the in-place call.
    Monochrome(black, black, 0xFF000000);
    // A black tint zeroes every colour channel, including that of the transparent pixel, and alpha
    // stays.
    EXPECT_EQ(Pixels(black), (std::vector<TColor32>{0xFF000000, 0x00000000, 0x40000000}));
    // MulDiv(255, 120, 255) = 120 and MulDiv(100, 120, 255) = 47.
    TBitmap32 tinted;
    Monochrome(source, tinted, 0xFFFF6400);
    // Red 120 and green 47 per the MulDiv comment above. Blue is 0 because the tint has no blue.
    EXPECT_EQ(tinted.Pixel(0, 0), 0xFF782F00u);
}

TEST(ColorFilters, SepiaAtBothEndsOfDensity)
{
    // Lightness 200: (250 + 150) div 2.
    TBitmap32 bitmap = Row({0x80FA9696});
    TBitmap32 flat = bitmap;
    // Density 0 is plain grey at the lightness, 0xC8. At density 100 red and green clip to 255 and
    // blue keeps 200.
    Sepia(flat, 0);
    EXPECT_EQ(flat.Pixel(0, 0), 0x80C8C8C8u);
    Sepia(bitmap, 100);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x80FFFFC8u);
    // Density 30 on lightness 100: green 130, red 100 + MulDiv(30, 16, 9) = 153.
    TBitmap32 mid = Row({0xFF646464});
    Sepia(mid, 30);
    // Blue stays 100 (0x64), green 130 (0x82), red 153 (0x99).
    EXPECT_EQ(mid.Pixel(0, 0), 0xFF998264u);
}

TEST(ColorFilters, PosterizeBoundaries)
{
    TLevelsTable two, four, all;
    // Two levels split at 128. Four levels give outputs 0, 85, 170 and 255, which switch at inputs
    // 43, 128 and 213.
    BuildPosterizeTable(two, 2);
    EXPECT_EQ(two[127], 0);
    EXPECT_EQ(two[128], 255);
    BuildPosterizeTable(four, 4);
    const std::vector<std::pair<int, int>> expected{{0, 0},     {42, 0},    {43, 85},   {127, 85},
                                                    {128, 170}, {212, 170}, {213, 255}, {255, 255}};
    for (const auto& [in, out] : expected) EXPECT_EQ(four[size_t(in)], out) << in;
    // 256 levels give the identity table.
    BuildPosterizeTable(all, 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(all[size_t(i)], i);

    // A ramp at alpha 0x40 checks that Posterize maps the colour channels through the table and
    // keeps alpha. Input 43 gives 85, which is 0x55.
    TBitmap32 ramp = Ramp(0x40);
    Posterize(ramp, 4);
    EXPECT_EQ(ramp.Pixel(43, 0), 0x40555555u);
    EXPECT_EQ(ramp.Pixel(213, 0), 0x40FFFFFFu);
}

TEST(ColorFilters, PosterizeGivesExactlyTheLevelsAsked)
{
    // For every count from 2 to 256 the table must run from 0 to 255, never decrease and have
    // exactly that many distinct outputs.
    for (int levels = 2; levels <= 256; ++levels) {
        TLevelsTable table;
        BuildPosterizeTable(table, levels);
        EXPECT_EQ(table[0], 0) << levels;
        EXPECT_EQ(table[255], 255) << levels;
        std::set<int> distinct;
        for (int i = 0; i < 256; ++i) {
            distinct.insert(table[size_t(i)]);
            if (i > 0) EXPECT_LE(table[size_t(i - 1)], table[size_t(i)]) << levels << " at " << i;
        }
        EXPECT_EQ(int(distinct.size()), levels);
    }
    // A stored level count out of range must not divide by zero.
    TLevelsTable low;
    // Only entry 128 is checked: it reads 255, as it does with two levels.
    BuildPosterizeTable(low, 1);
    EXPECT_EQ(low[128], 255);
}

TEST(ColorFilters, PixelizeBlocksAtTheEdges)
{
    // 3 x 3 with size 2: blocks of 2 x 2, 1 x 2, 2 x 1 and 1 x 1.
    TBitmap32 bitmap(3, 3);
    // The 2 x 2 block averages (10 + 20 + 30 + 41) div 4 = 25. The right column gives (99 + 50)
    // div 2 = 74 and the bottom row (70 + 80) div 2 = 75, so averages truncate.
    const int values[3][3] = {{10, 20, 99}, {30, 41, 50}, {70, 80, 7}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) bitmap.SetPixel(x, y, Color32(values[y][x], 0, 0, 255));
    Pixelize(bitmap, 2);
    const int expected[3][3] = {{25, 25, 74}, {25, 25, 74}, {75, 75, 7}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.Pixel(x, y), Color32(expected[y][x], 0, 0, 255)) << x << "," << y;

    // Transparent pixels add nothing but still count.
    TBitmap32 half(2, 2);
    half.SetPixel(0, 0, 0xFFFF0000);
    half.SetPixel(1, 1, 0xFFFF0000);
    half.SetPixel(1, 0, 0x00FFFFFF);
    // Two opaque reds over four pixels give alpha and red 510 div 4 = 127. The transparent white
    // adds no green or blue.
    Pixelize(half, 2);
    EXPECT_EQ(Pixels(half), std::vector<TColor32>(4, 0x7F7F0000));
}

TEST(ColorFilters, InvertMaskChoosesTheChannels)
{
    // The flags are alpha, red, green and blue, mapping to the bytes of an ARGB value from high to
    // low.
    EXPECT_EQ(ChannelMask(false, true, true, true), 0x00FFFFFFu);
    EXPECT_EQ(ChannelMask(true, false, false, false), 0xFF000000u);
    EXPECT_EQ(ChannelMask(false, false, true, false), 0x0000FF00u);
}

TEST(ColorAdjustments, BrightnessContrastTable)
{
    struct TCase {
        int Brightness, Contrast;
        std::vector<std::pair<int, int>> Map;
    };
    // Brightness plus or minus 100 saturates to 255 or 0, and contrast -100 flattens to 128.
    // Brightness 50 adds 128 (64 gives 192), and contrast 100 pushes 64 to 1 and 192 to 255.
    const std::vector<TCase> cases{
        {0, 0, {{0, 0}, {1, 1}, {64, 64}, {126, 126}, {127, 128}, {128, 128}, {200, 200}, {255, 255}}},
        {100, 0, {{0, 255}, {127, 255}, {255, 255}}},
        {-100, 0, {{0, 0}, {128, 0}, {255, 0}}},
        {0, -100, {{0, 128}, {64, 128}, {255, 128}}},
        {50, 0, {{0, 128}, {64, 192}, {127, 255}, {200, 255}, {255, 255}}},
        {0, 100, {{64, 1}, {192, 255}, {0, 0}, {255, 255}}},
    };
    for (const TCase& c : cases) {
        // Alpha 0x33 on the ramp must survive every case.
        TBitmap32 ramp = Ramp(0x33);
        AdjustBrightnessContrast(ramp, c.Brightness, c.Contrast);
        for (const auto& [in, out] : c.Map)
            EXPECT_EQ(ramp.Pixel(in, 0), Color32(out, out, out, 0x33))
                << "B " << c.Brightness << " C " << c.Contrast << " at " << in;
    }
}

TEST(ColorAdjustments, HueSaturationLightness)
{
    const TBitmap32 source = Row({0xFFC83C14, 0x8014A0F0, 0x00336699, 0xFF808080});
    TBitmap32 plus = source, minus = source;
    // A hue shift of 180 either way is the same half turn, so both results match and differ from
    // the source.
    AdjustHueSaturationLightness(plus, 180, 0, 0);
    AdjustHueSaturationLightness(minus, -180, 0, 0);
    EXPECT_EQ(Pixels(plus), Pixels(minus));
    EXPECT_NE(plus.Pixel(0, 0), source.Pixel(0, 0));

    // No saturation left: every pixel, transparent ones too, becomes the grey of its lightness.
    TBitmap32 grey = source;
    // The greys are the lightness (max + min) div 2: (200 + 20) div 2 = 110 (0x6E), (20 + 240) div
    // 2 = 130 (0x82), (0x33 + 0x99) div 2 = 102 (0x66), and 128.
    AdjustHueSaturationLightness(grey, 40, -100, 0);
    EXPECT_EQ(Pixels(grey), (std::vector<TColor32>{0xFF6E6E6E, 0x80828282, 0x00666666, 0xFF808080}));

    TBitmap32 white = source;
    // Lightness 100 whitens every pixel and keeps its alpha.
    AdjustHueSaturationLightness(white, 0, 0, 100);
    EXPECT_EQ(Pixels(white), (std::vector<TColor32>{0xFFFFFFFF, 0x80FFFFFF, 0x00FFFFFF, 0xFFFFFFFF}));
}

TEST(ColorAdjustments, AlphaLevelTable)
{
    struct TCase {
        int Level;
        std::vector<std::pair<int, int>> Map;
    };
    // Level -50 halves alpha (200 gives 100, 255 gives 127). Level 50 moves alpha halfway to 255
    // (100 + 155 div 2 = 177). Plus or minus 100 send every nonzero alpha to 255 or 0, and alpha 0
    // stays 0 throughout.
    const std::vector<TCase> cases{
        {-50, {{0, 0}, {200, 100}, {255, 127}}},
        {-100, {{1, 0}, {128, 0}, {255, 0}}},
        {50, {{0, 0}, {100, 177}, {255, 255}}},
        {100, {{0, 0}, {1, 255}, {128, 255}}},
        {0, {{0, 0}, {1, 1}, {200, 200}}},
    };
    for (const TCase& c : cases) {
        TBitmap32 ramp(256, 1);
        // The colour is fixed at (1, 2, 3), so any change in the pixel can only come from alpha.
        for (int i = 0; i < 256; ++i) ramp.SetPixel(i, 0, Color32(1, 2, 3, i));
        AdjustAlphaLevel(ramp, c.Level);
        for (const auto& [in, out] : c.Map) EXPECT_EQ(ramp.Pixel(in, 0), Color32(1, 2, 3, out)) << c.Level << " at " << in;
    }
}

TEST(Premultiply, ExamplesAndTheEndsOfAlpha)
{
    TBitmap32 bitmap = Row({Color32(200, 100, 0, 128), 0xFF123456, 0x00FFFFFF, 0x00000000});
    // 200 x 128 div 255 = 100 and 100 x 128 div 255 = 50. Opaque pixels stay the same, and alpha 0
    // clears the colour.
    PremultiplyBitmap(bitmap);
    EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{Color32(100, 50, 0, 128), 0xFF123456, 0, 0}));
    // Back again: 100 x 255 div 128 = 199 and 50 x 255 div 128 = 99.
    UnpremultiplyBitmap(bitmap);
    // Precision is lost on the way back; opaque and transparent pixels come back as they went.
    EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{Color32(199, 99, 0, 128), 0xFF123456, 0, 0}));

    TBitmap32 straight = Row({0x00FFFFFF, 0xFF808080});
    // Unpremultiply leaves the colour of an alpha-0 pixel as it is rather than clearing it.
    UnpremultiplyBitmap(straight);
    EXPECT_EQ(Pixels(straight), (std::vector<TColor32>{0x00FFFFFF, 0xFF808080}));
}

TEST(Premultiply, ChannelsAboveAlphaSaturateInsteadOfWrapping)
{
    // 200 * 255 div 100 = 510 would keep only its low byte (254) and 120 * 255 div 100 = 306 would give 50.
    TBitmap32 bitmap = Row({Color32(200, 120, 100, 100), Color32(1, 2, 3, 1)});
    // At alpha 1 any nonzero channel overflows, so it clips to 255 too.
    UnpremultiplyBitmap(bitmap);
    EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{Color32(255, 255, 255, 100), Color32(255, 255, 255, 1)}));
}

TEST(ZonePlate, CentreSymmetryAndOpacity)
{
    // Both even and odd sizes, so the centre index w div 2 and h div 2 falls on and off the exact
    // middle.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{16, 16}, {15, 9}, {8, 11}}) {
        TBitmap32 plate;
        DrawZonePlate(plate, w, h, 2.5f);
        ASSERT_EQ(plate.Width(), w);
        ASSERT_EQ(plate.Height(), h);
        const int cx = w / 2, cy = h / 2;
        // At the centre the phase is zero, which gives mid-grey 0x7F.
        EXPECT_EQ(plate.Pixel(cx, cy), 0xFF7F7F7Fu) << w << "x" << h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const TColor32 c = plate.Pixel(x, y);
                ASSERT_EQ(AlphaComponent(c), 255);
                ASSERT_TRUE(RedComponent(c) == GreenComponent(c) && GreenComponent(c) == BlueComponent(c));
                // Mirrors through the centre. A mirror that falls outside the bitmap, such as x 0
                // on an even width, is skipped.
                const int mx = 2 * cx - x, my = 2 * cy - y;
                if (mx >= 0 && mx < w) ASSERT_EQ(plate.Pixel(mx, y), c) << x << "," << y;
                if (my >= 0 && my < h) ASSERT_EQ(plate.Pixel(x, my), c) << x << "," << y;
            }
    }
    // Scale 1 on 4 x 4: one step right of the centre the phase is pi / 4, one step diagonally pi / 2.
    TBitmap32 small;
    DrawZonePlate(small, 4, 4, 1.0f);
    EXPECT_EQ(small.Pixel(3, 2), 0xFF252525u);
    EXPECT_EQ(small.Pixel(3, 3), 0xFF000000u);
}

} // namespace color_filter_test
