#include "bitmaptools/koGraphics32Blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Where a row first rises through Level, between samples by straight interpolation.
double Crossing(const std::vector<uint8_t>& plane, int width, int row, double level)
{
    const uint8_t* p = plane.data() + size_t(row) * width;
    for (int x = 1; x < width; ++x)
        if (p[x - 1] < level && p[x] >= level) return x - 1 + (level - p[x - 1]) / double(p[x] - p[x - 1]);
    return NAN;
}

std::vector<uint8_t> StepPlane(int width, int height)
{
    std::vector<uint8_t> plane(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) plane[size_t(y) * width + x] = 255;
    return plane;
}

TBitmap32 Pattern(int width, int height)
{
    TBitmap32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int a = (x * 37 + y * 11) % 7 == 0 ? 0 : (x * 13 + y * 29) % 256;
            bitmap.SetPixel(x, y, Color32(x * 9, y * 7, (x ^ y) * 5, a));
        }
    return bitmap;
}

} // namespace

TEST(GaussianBlur32, UniformImagesStayExactlyTheSame)
{
    const float sigmas[] = {0.0f, 0.3f, 1.0f, 2.0f, 2.0001f, 5.0f, 30.0f, NAN};
    const QSize sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 3}, {33, 20}};
    for (float sigma : sigmas)
        for (QSize size : sizes) {
            TBitmap32 bitmap(size.width(), size.height());
            bitmap.Clear(Color32(200, 10, 99, 255));
            TBitmap32 out;
            GaussianBlur32(bitmap, out, sigma);
            ASSERT_EQ(out.Width(), size.width());
            ASSERT_EQ(out.Height(), size.height());
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ(out.Pixel(x, y), Color32(200, 10, 99, 255))
                        << "sigma " << sigma << " at " << x << "," << y << " of " << size.width() << "x" << size.height();
        }
}

TEST(GaussianBlur32, TransparentSourceLeaksNoColour)
{
    TBitmap32 bitmap(20, 10);
    bitmap.Clear(0x00FF8040);
    TBitmap32 out;
    GaussianBlur32(bitmap, out, 3.0f);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(out.Pixel(x, y), 0u);

    // Colour under transparent pixels next to an opaque one does not show in the blur.
    bitmap.SetPixel(10, 5, Color32(0, 0, 255, 255));
    GaussianBlur32(bitmap, out, 1.5f);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const TColor32 p = out.Pixel(x, y);
            if (AlphaComponent(p) == 0) continue;
            ASSERT_EQ(RedComponent(p), 0) << x << "," << y;
            ASSERT_EQ(GreenComponent(p), 0) << x << "," << y;
            // Down where alpha is a few levels, dividing by the rounded alpha dims the colour.
            if (AlphaComponent(p) >= 32) {
                ASSERT_NEAR(BlueComponent(p), 255, 4) << x << "," << y;
            }
        }
}

TEST(GaussianBlur32, StepEdgeSpreadsByTwoSigmaBetweenTheSixteenthAndEightyFourthPercentiles)
{
    // Above 2 the poles are solved for the variance, so the spread is 2 sigma. Up to 2 the polynomial
    // fit blurs somewhat wider at the small end, never narrower.
    const float sigmas[] = {1.0f, 1.5f, 2.0f, 2.0001f, 3.0f, 8.0f, 20.0f};
    double previous = 0;
    for (float sigma : sigmas) {
        const int width = 240, height = 3;
        std::vector<uint8_t> plane = StepPlane(width, height);
        GaussianBlurPlane8(plane.data(), width, height, sigma);
        const double lo = Crossing(plane, width, 1, 255 * 0.158655);
        const double hi = Crossing(plane, width, 1, 255 * 0.841345);
        const double mid = Crossing(plane, width, 1, 127.5);
        if (sigma > 2.0f) {
            EXPECT_NEAR(hi - lo, 2 * sigma, 0.04 * sigma + 0.3) << "sigma " << sigma;
        } else {
            EXPECT_GE(hi - lo, 2 * sigma - 0.3) << "sigma " << sigma;
            EXPECT_LE(hi - lo, 3 * sigma + 0.3) << "sigma " << sigma;
            EXPECT_GT(hi - lo, previous) << "sigma " << sigma;
        }
        previous = hi - lo;
        // The edge stays where it was, between columns 119 and 120.
        EXPECT_NEAR(mid, 119.5, 0.3) << "sigma " << sigma;
        // Far from the edge nothing changes.
        EXPECT_EQ(plane[width + 0], 0) << "sigma " << sigma;
        EXPECT_EQ(plane[width + width - 1], 255) << "sigma " << sigma;
    }
}

TEST(GaussianBlur32, SpotSpreadsSymmetricallyAndKeepsItsWeight)
{
    const int size = 61;
    std::vector<uint8_t> plane(size_t(size) * size);
    for (int y = 28; y <= 32; ++y)
        for (int x = 28; x <= 32; ++x) plane[size_t(y) * size + x] = 255;
    GaussianBlurPlane8(plane.data(), size, size, 3.0f);
    long total = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int v = plane[size_t(y) * size + x];
            total += v;
            ASSERT_NEAR(v, plane[size_t(y) * size + (size - 1 - x)], 1) << x << "," << y;
            ASSERT_NEAR(v, plane[size_t(size - 1 - y) * size + x], 1) << x << "," << y;
            ASSERT_NEAR(v, plane[size_t(x) * size + y], 1) << x << "," << y;
        }
    EXPECT_NEAR(total, 25 * 255, 25 * 255 * 0.02);
    EXPECT_LT(plane[size_t(30) * size + 30], 255);
    EXPECT_GT(plane[size_t(30) * size + 37], 0);
}

TEST(GaussianBlur32, InPlaceGivesWhatASeparateDestGets)
{
    const TBitmap32 source = Pattern(37, 23);
    TBitmap32 separate(5, 5);
    GaussianBlur32(source, separate, 2.5f);
    TBitmap32 inPlace = source;
    GaussianBlur32(inPlace, inPlace, 2.5f);
    ASSERT_EQ(separate.Width(), 37);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(inPlace.Pixel(x, y), separate.Pixel(x, y)) << x << "," << y;

    // The alpha channel alone, through the plane routine, is the same too.
    std::vector<uint8_t> alpha(size_t(37) * 23);
    for (int i = 0; i < 37 * 23; ++i) alpha[size_t(i)] = uint8_t(source.Bits()[i] >> 24);
    GaussianBlurPlane8(alpha.data(), 37, 23, 2.5f);
    for (int i = 0; i < 37 * 23; ++i) ASSERT_EQ(alpha[size_t(i)], separate.Bits()[i] >> 24) << i;
}

TEST(GaussianBlur32, OneColourUnderVaryingAlphaKeepsItsColour)
{
    TBitmap32 bitmap(40, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) bitmap.SetPixel(x, y, Color32(255, 128, 0, x < 10 ? 0 : std::min(255, x * 9)));
    GaussianBlur32(bitmap, bitmap, 2.0f);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor32 p = bitmap.Pixel(x, y);
            if (AlphaComponent(p) < 32) continue;
            ASSERT_NEAR(RedComponent(p), 255, 2) << x << "," << y;
            ASSERT_NEAR(GreenComponent(p), 128, 2) << x << "," << y;
            ASSERT_EQ(BlueComponent(p), 0) << x << "," << y;
        }
}

TEST(GaussianBlur32, EmptySourceEmptiesDest)
{
    TBitmap32 empty;
    TBitmap32 dest(4, 4);
    GaussianBlur32(empty, dest, 2.0f);
    EXPECT_TRUE(dest.Empty());
    GaussianBlurPlane8(nullptr, 0, 0, 2.0f);
}

TEST(GaussianBlur32, RadiusToSigma)
{
    EXPECT_FLOAT_EQ(GaussianFWHMToSigma, float(1.0 / (2.0 * std::sqrt(2.0 * std::log(2.0)))));
}
