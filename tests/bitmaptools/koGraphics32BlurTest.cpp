#include "pixels/koGraphics32Blur.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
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

    // The alpha channel alone, through the plane routine, is what the recursive run gives.
    TBitmap32 recursive;
    GaussianBlur32(source, recursive, 2.5f, SIZE_MAX);
    std::vector<uint8_t> alpha(size_t(37) * 23);
    for (int i = 0; i < 37 * 23; ++i) alpha[size_t(i)] = uint8_t(source.Bits()[i] >> 24);
    GaussianBlurPlane8(alpha.data(), 37, 23, 2.5f);
    for (int i = 0; i < 37 * 23; ++i) ASSERT_EQ(alpha[size_t(i)], recursive.Bits()[i] >> 24) << i;
}

TEST(GaussianBlur32, ChannelsOneAtATimeGiveWhatChannelsTogetherGive)
{
    // Big pictures are filtered a channel at a time to bound the working memory; the pixels must not
    // depend on it, nor on whether Dest is Source.
    const TBitmap32 source = Pattern(53, 31);
    for (const float sigma : {0.6f, 2.5f, 40.0f}) {
        TBitmap32 together, apart;
        GaussianBlur32(source, together, sigma, SIZE_MAX);
        GaussianBlur32(source, apart, sigma, 0);
        TBitmap32 apartInPlace = source;
        GaussianBlur32(apartInPlace, apartInPlace, sigma, 0);
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 53; ++x) {
                ASSERT_EQ(apart.Pixel(x, y), together.Pixel(x, y)) << sigma << ": " << x << "," << y;
                ASSERT_EQ(apartInPlace.Pixel(x, y), together.Pixel(x, y)) << sigma << ": " << x << "," << y;
            }
    }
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

TEST(GaussianBlur32, SingleWhitePixelSpreadsSymmetricallyAndKeepsItsSum)
{
    const int size = 41, c = 20;
    TBitmap32 bitmap(size, size);
    bitmap.Clear(0);
    bitmap.SetPixel(c, c, 0xFFFFFFFF);
    TBitmap32 out;
    GaussianBlur32(bitmap, out, 3 * GaussianFWHMToSigma);
    long total = 0;
    int touched = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const TColor32 p = out.Pixel(x, y);
            const int a = AlphaComponent(p);
            total += a;
            touched += a > 0;
            ASSERT_NEAR(a, AlphaComponent(out.Pixel(size - 1 - x, y)), 1) << x << "," << y;
            ASSERT_NEAR(a, AlphaComponent(out.Pixel(x, size - 1 - y)), 1) << x << "," << y;
            ASSERT_NEAR(a, AlphaComponent(out.Pixel(y, x)), 1) << x << "," << y;
            if (a >= 2) {
                ASSERT_GE(RedComponent(p), 170) << x << "," << y;
            }
        }
    // Each pixel that got some of it rounds by at most half a level.
    EXPECT_LE(std::abs(total - 255), touched / 2) << touched;
    EXPECT_LT(AlphaComponent(out.Pixel(c, c)), 255);
    EXPECT_GT(AlphaComponent(out.Pixel(c + 2, c)), 0);
}

TEST(GaussianBlur32, RadiusZeroChangesNothing)
{
    const TBitmap32 source = Pattern(13, 9);
    const float sigmas[] = {0.0f, -1.0f, NAN};
    for (float sigma : sigmas) {
        TBitmap32 out(3, 3);
        GaussianBlur32(source, out, sigma);
        ASSERT_EQ(out.Width(), 13);
        ASSERT_EQ(out.Height(), 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(out.Pixel(x, y), source.Pixel(x, y)) << sigma;
        std::vector<uint8_t> plane = StepPlane(8, 2);
        const std::vector<uint8_t> before = plane;
        GaussianBlurPlane8(plane.data(), 8, 2, sigma);
        EXPECT_EQ(plane, before);
    }
}

TEST(GaussianBlur32, EdgesRepeatTheBorderPixel)
{
    // A bright first and last column: beyond the border the image goes on as the border pixel, so the
    // edge sees bright on half of the kernel and keeps more than half its value; the middle gets little.
    std::vector<uint8_t> plane(size_t(60) * 3);
    for (int y = 0; y < 3; ++y) plane[size_t(y) * 60] = plane[size_t(y) * 60 + 59] = 255;
    GaussianBlurPlane8(plane.data(), 60, 3, 3.0f);
    for (int y = 0; y < 3; ++y) {
        // 255 x P(X < 0.5 sigma-units of 3) = 144.
        EXPECT_NEAR(plane[size_t(y) * 60], 144, 4);
        EXPECT_NEAR(plane[size_t(y) * 60 + 59], 144, 4);
        EXPECT_EQ(plane[size_t(y) * 60 + 30], 0);
    }
}

namespace koGraphics32BlurTest {

// The blur by its definition, plainly: colours weighted by alpha, the taps along every row and then down
// every column with the edge pixels repeated, in doubles; alpha rounded, colours divided by it and rounded.
TBitmap32 ReferenceBlur(const TBitmap32& Source, const std::vector<float>& Taps)
{
    const int w = Source.Width(), h = Source.Height(), r = int(Taps.size()) - 1;
    std::vector<double> plane(size_t(w) * h * 4), rows(plane.size());
    for (int i = 0; i < w * h; ++i) {
        const TColor32 p = Source.Bits()[i];
        const double a = p >> 24;
        for (int c = 0; c < 3; ++c) plane[size_t(i) * 4 + c] = double((p >> (8 * c)) & 255) * a / 255.0;
        plane[size_t(i) * 4 + 3] = a;
    }
    auto at = [&](std::vector<double>& Plane, int X, int Y, int C) -> double& {
        return Plane[(size_t(std::clamp(Y, 0, h - 1)) * w + std::clamp(X, 0, w - 1)) * 4 + C];
    };
    std::vector<double> out(plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = -r; k <= r; ++k) sum += Taps[size_t(std::abs(k))] * at(plane, x + k, y, c);
                rows[(size_t(y) * w + x) * 4 + c] = sum;
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = -r; k <= r; ++k) sum += Taps[size_t(std::abs(k))] * at(rows, x, y + k, c);
                out[(size_t(y) * w + x) * 4 + c] = sum;
            }
    TBitmap32 result(w, h);
    for (int i = 0; i < w * h; ++i) {
        const double* v = &out[size_t(i) * 4];
        const int a = int(std::nearbyint(std::clamp(v[3], 0.0, 255.0)));
        TColor32 p = TColor32(a) << 24;
        for (int c = 0; c < 3 && a > 0; ++c) p |= TColor32(std::nearbyint(std::clamp(v[c] * 255.0 / a, 0.0, 255.0))) << (8 * c);
        result.Bits()[i] = p;
    }
    return result;
}

// The largest difference of a channel between two blurs: alpha everywhere, colours where both alphas are
// at least MinAlpha (below, a level of premultiplied colour is many levels of colour).
int MaxDifference(const TBitmap32& A, const TBitmap32& B, int Shift, int MinAlpha)
{
    int most = 0;
    for (int i = 0; i < A.Width() * A.Height(); ++i) {
        const TColor32 p = A.Bits()[i], q = B.Bits()[i];
        if (Shift != 24 && int(std::min(p >> 24, q >> 24)) < MinAlpha) continue;
        most = std::max(most, std::abs(int((p >> Shift) & 255) - int((q >> Shift) & 255)));
    }
    return most;
}

} // namespace koGraphics32BlurTest

TEST(GaussianBlur32, SmallSigmasConvolveWithTheRecursiveFiltersOwnResponse)
{
    using namespace koGraphics32BlurTest;
    // Radius 1, 2, 3 and 10 as the blur action turns them into sigmas, and the two sides of sigma 2.
    const float sigmas[] = {1 * GaussianFWHMToSigma, 2 * GaussianFWHMToSigma, 3 * GaussianFWHMToSigma, 2.0f, 2.0001f,
                            10 * GaussianFWHMToSigma};
    // A line each way, odd sizes, more rows than a band and more columns than a band's chunk (so that the
    // edges of both show), pictures smaller than the kernel, all with alpha edges (Pattern has transparent
    // pixels beside opaque and translucent ones).
    const QSize sizes[] = {{1, 1}, {1, 37}, {41, 1}, {3, 2}, {23, 17}, {70, 37}, {5, 4}};
    for (float sigma : sigmas) {
        const std::vector<float> taps = GaussianBlurKernel(sigma);
        ASSERT_FALSE(taps.empty()) << sigma;
        double sum = taps[0];
        for (size_t k = 1; k < taps.size(); ++k) sum += 2 * double(taps[k]);
        EXPECT_NEAR(sum, 1.0, 1e-5) << sigma;
        for (QSize size : sizes) {
            const TBitmap32 source = Pattern(size.width(), size.height());
            TBitmap32 ours, recursive;
            GaussianBlur32(source, ours, sigma);
            GaussianBlur32(source, recursive, sigma, SIZE_MAX);
            const TBitmap32 reference = ReferenceBlur(source, taps);
            ASSERT_EQ(ours.Width(), size.width());
            ASSERT_EQ(ours.Height(), size.height());
            const std::string where = "sigma " + std::to_string(sigma) + ", " + std::to_string(size.width()) + " x " +
                                      std::to_string(size.height());
            for (int shift = 0; shift < 32; shift += 8) {
                // The kernel as the definition says, to the rounding of floats.
                EXPECT_LE(MaxDifference(ours, reference, shift, 16), 1) << where << ", channel " << shift / 8;
                // What the recursive run gives, but for the tails cut off and rounding.
                EXPECT_LE(MaxDifference(ours, recursive, shift, 128), 2) << where << ", channel " << shift / 8;
                EXPECT_LE(MaxDifference(ours, recursive, shift, 32), 8) << where << ", channel " << shift / 8;
            }
        }
    }
}

TEST(GaussianBlur32, KernelGrowsWithSigmaUpToWhereTheRecursiveRunIsCheaper)
{
    size_t previous = 0;
    for (float sigma : {0.3f, 1.0f, 2.0f, 3.0f, 4.5f}) {
        const std::vector<float> taps = GaussianBlurKernel(sigma);
        ASSERT_GT(taps.size(), previous) << sigma;
        previous = taps.size();
        // The taps fall away from the centre (the recursive filter's small late ripples aside).
        EXPECT_GT(taps[0], taps[1]) << sigma;
        if (sigma > 2.0f) {
            // Past 2 the filter is solved for the variance: the kernel's spread is sigma.
            double variance = 0;
            for (size_t k = 1; k < taps.size(); ++k) variance += 2 * double(taps[k]) * double(k * k);
            EXPECT_NEAR(std::sqrt(variance), sigma, 0.05 * sigma) << sigma;
        }
    }
    for (float sigma : {20.0f, 0.0f, -1.0f, NAN}) EXPECT_TRUE(GaussianBlurKernel(sigma).empty()) << sigma;
}

namespace {

TColor32 Bytes(int v) { return TColor32(v) * 0x01010101u; }

} // namespace

TEST(BoxBlur32, RowsThenColumnsWithTheEdgePixelRepeated)
{
    const int values[] = {0, 30, 60, 90, 255};
    const struct {
        int passes;
        int expected[5];
    } cases[] = {{1, {10, 30, 60, 135, 200}}, {2, {17, 33, 75, 132, 178}}};
    for (const auto& c : cases) {
        TBitmap32 row(5, 1), column(1, 5);
        for (int i = 0; i < 5; ++i) {
            row.SetPixel(i, 0, Bytes(values[i]));
            column.SetPixel(0, i, Bytes(values[i]));
        }
        BoxBlur32(row, 1, c.passes);
        BoxBlur32(column, 1, c.passes);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(row.Pixel(i, 0), Bytes(c.expected[i])) << c.passes << " passes, " << i;
            EXPECT_EQ(column.Pixel(0, i), Bytes(c.expected[i])) << c.passes << " passes, " << i;
        }
    }
    TBitmap32 spot(3, 3);
    spot.Clear(0);
    spot.SetPixel(1, 1, Bytes(90));
    BoxBlur32(spot, 1, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(spot.Pixel(x, y), Bytes(10)) << x << "," << y;
}

TEST(BoxBlur32, RadiusZeroAndUniformImagesStay)
{
    const TBitmap32 source = Pattern(9, 7);
    TBitmap32 bitmap = source;
    BoxBlur32(bitmap, 0, 3);
    BoxBlurPremultiplied32(bitmap, -2, 3);
    for (int i = 0; i < 9 * 7; ++i) ASSERT_EQ(bitmap.Bits()[i], source.Bits()[i]);
    // Opaque and translucent alike: the alpha-weighted sums are divided once, rounded, so no pass
    // darkens a uniform area (a premultiplied byte truncated per pixel would lose a level or more).
    for (const TColor32 colour : {Color32(10, 200, 33, 255), Color32(0, 128, 0, 128), Color32(255, 99, 1, 3)}) {
        TBitmap32 uniform(9, 7);
        uniform.Clear(colour);
        BoxBlur32(uniform, 4, 3);
        BoxBlurPremultiplied32(uniform, 3, 2);
        BoxBlurPremultiplied32(uniform, 1, 10);
        for (int i = 0; i < 9 * 7; ++i) ASSERT_EQ(uniform.Bits()[i], colour) << std::hex << colour;
    }
}

TEST(BoxBlur32, PremultipliedKeepsColourUnderTransparencyOut)
{
    auto make = [] {
        TBitmap32 bitmap(3, 1);
        bitmap.SetPixel(0, 0, Color32(255, 0, 0, 255));
        bitmap.SetPixel(1, 0, Color32(0, 255, 0, 0));
        bitmap.SetPixel(2, 0, Color32(0, 255, 0, 0));
        return bitmap;
    };
    TBitmap32 weighted = make();
    BoxBlurPremultiplied32(weighted, 1, 1);
    EXPECT_EQ(weighted.Pixel(0, 0), Color32(255, 0, 0, 170));
    EXPECT_EQ(weighted.Pixel(1, 0), Color32(255, 0, 0, 85));
    EXPECT_EQ(weighted.Pixel(2, 0), 0u);
    // Every byte alike: the green under the transparent pixels bleeds in.
    TBitmap32 plain = make();
    BoxBlur32(plain, 1, 1);
    EXPECT_EQ(plain.Pixel(0, 0), Color32(170, 85, 0, 170));
    EXPECT_EQ(plain.Pixel(2, 0), Color32(0, 255, 0, 0));
}

TEST(SelectiveGaussianBlur32, AveragesOnlyNeighboursWithinDelta)
{
    // Radius 2: weights 1, 64, 255, 64, 1. Opaque red values 10, 20, 200 with Delta 15, by hand:
    // 10 takes 20 at weight 64: (10 x 255 + 20 x 64) / 319 = 12.005 -> 12; 20 takes 10: 17.99 -> 18;
    // 200 has no neighbour in range and stays.
    TBitmap32 source(3, 1);
    const int values[] = {10, 20, 200};
    for (int x = 0; x < 3; ++x) source.SetPixel(x, 0, Color32(values[x], 0, 0, 255));
    TBitmap32 dest;
    SelectiveGaussianBlur32(source, dest, 15, 2.0f);
    ASSERT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.Pixel(0, 0), Color32(12, 0, 0, 255));
    EXPECT_EQ(dest.Pixel(1, 0), Color32(18, 0, 0, 255));
    EXPECT_EQ(dest.Pixel(2, 0), Color32(200, 0, 0, 255));
    // The source stays as it was.
    EXPECT_EQ(source.Pixel(2, 0), Color32(200, 0, 0, 255));
    // Delta 0 would leave even the centre out; it is taken as 1.
    TBitmap32 zero, one;
    SelectiveGaussianBlur32(source, zero, 0, 1.0f);
    SelectiveGaussianBlur32(source, one, 1, 1.0f);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(zero.Pixel(x, 0), one.Pixel(x, 0));
}

TEST(SelectiveGaussianBlur32, NarrowAndWideWindowsFollowTheDefinition)
{
    // The definition written plainly: integer weights Round(255 exp(-i^2 / 2s^2)), neighbours strictly
    // within Delta of the unfiltered centre, colour weighted by each neighbour's alpha, the weighted mean
    // rounded to nearest; a colour with no weight in range stays.
    auto reference = [](const TBitmap32& Source, int Delta, float Radius) {
        const int w = Source.Width(), h = Source.Height(), r = int(std::ceil(Radius));
        const double s = Radius / 3.329042969;
        TBitmap32 out(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int shift = 0; shift < 32; shift += 8) {
                    const int v = int((Source.Pixel(x, y) >> shift) & 255);
                    long long E = 0, F = 0;
                    for (int yy = std::max(y - r, 0); yy <= std::min(y + r, h - 1); ++yy) {
                        const long long ky = std::llrint(255 * std::exp(-double(yy - y) * (yy - y) / (2 * s * s)));
                        for (int xx = std::max(x - r, 0); xx <= std::min(x + r, w - 1); ++xx) {
                            const long long kx = std::llrint(255 * std::exp(-double(xx - x) * (xx - x) / (2 * s * s)));
                            const int value = int((Source.Pixel(xx, yy) >> shift) & 255);
                            const long long alpha = shift == 24 ? 1 : Source.Pixel(xx, yy) >> 24;
                            if (v - Delta < value && value < v + Delta) {
                                E += ky * kx * alpha * value;
                                F += ky * kx * alpha;
                            }
                        }
                    }
                    const long long result = F > 0 ? std::llround(double(E) / double(F)) : v;
                    out.SetPixel(x, y, out.Pixel(x, y) | TColor32(result) << shift);
                }
        return out;
    };
    TBitmap32 source(23, 17);
    unsigned seed = 12345;
    for (int i = 0; i < 23 * 17; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Clusters of near values, so that some neighbours count and others do not; some transparent.
        source.Bits()[i] = (seed >> 8) & 0x3F3F3F3Fu | ((i / 5) % 3 == 0 ? 0x80808080u : 0);
        if (i % 11 == 0) source.Bits()[i] &= 0x00FFFFFFu;
    }
    for (float radius : {3.0f, 7.5f, 12.0f}) {
        TBitmap32 dest;
        SelectiveGaussianBlur32(source, dest, 40, radius);
        const TBitmap32 expected = reference(source, 40, radius);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x) ASSERT_EQ(dest.Pixel(x, y), expected.Pixel(x, y)) << radius << " at " << x << "," << y;
    }
}

TEST(SelectiveGaussianBlur32, UniformImagesStayExactlyTheSame)
{
    // Narrow windows (row sums cached per value) and wide ones (totals by value) alike.
    for (const TColor32 colour : {Color32(0, 128, 0, 255), Color32(255, 255, 255, 255), Color32(40, 80, 160, 77)})
        for (const float radius : {1.0f, 3.0f, 10.0f, 50.0f}) {
            TBitmap32 source(25, 23);
            source.Clear(colour);
            TBitmap32 dest;
            SelectiveGaussianBlur32(source, dest, 5, radius);
            for (int i = 0; i < 25 * 23; ++i) ASSERT_EQ(dest.Bits()[i], colour) << radius << " at " << i;
        }
}

TEST(SelectiveGaussianBlur32, ColourUnderTransparentPixelsDoesNotBleedIn)
{
    // An opaque red square on a transparent ground that carries green: with every value in range the
    // alpha spreads, but the square's colour stays pure.
    TBitmap32 source(9, 9);
    source.Clear(Color32(0, 255, 0, 0));
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) source.SetPixel(x, y, Color32(255, 0, 0, 255));
    TBitmap32 dest;
    SelectiveGaussianBlur32(source, dest, 256, 3.0f);
    EXPECT_EQ(dest.Pixel(4, 4) & 0x00FFFFFFu, Color32(255, 0, 0, 0));
    EXPECT_EQ(dest.Pixel(3, 3) & 0x00FFFFFFu, Color32(255, 0, 0, 0));
    EXPECT_LT(AlphaComponent(dest.Pixel(3, 3)), 255);
    EXPECT_GT(AlphaComponent(dest.Pixel(2, 2)), 0);
}

TEST(SelectiveGaussianBlur32, EdgesStaySharpAndTheSameBitmapIsRefused)
{
    TBitmap32 source(12, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) source.SetPixel(x, y, x < 6 ? Color32(0, 0, 0, 255) : Color32(200, 200, 200, 255));
    TBitmap32 dest;
    SelectiveGaussianBlur32(source, dest, 30, 3.0f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            const TColor32 p = dest.Pixel(x, y);
            if (x < 6) {
                ASSERT_EQ(RedComponent(p), 0) << x << "," << y;
            } else {
                ASSERT_NEAR(RedComponent(p), 200, 3) << x << "," << y;
            }
        }
    // With every value in range it is an ordinary blur: the step spreads.
    SelectiveGaussianBlur32(source, dest, 256, 3.0f);
    EXPECT_GT(RedComponent(dest.Pixel(5, 2)), 0);
    EXPECT_LT(RedComponent(dest.Pixel(6, 2)), 195);
    EXPECT_THROW(SelectiveGaussianBlur32(source, source, 5, 2.0f), EAssertionFailed);
}
