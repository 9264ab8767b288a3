/*
 * Tests whole-bitmap flips and quarter turns, kernel resampling, the sampled kernel table, affine
 * rotation bounds and their inverse, and the affine transformer. Pixel positions are written into
 * the blue byte, so any rearrangement of the picture can be compared as a table of numbers.
 * Uniform pictures show that each kernel's weights add up without drift. The transformer tests
 * compare a nearest-pixel quarter turn against the exact rotation, and check that kernel sampling
 * gives identical results on one thread and on several.
 */
#include "platform/AffineTransform.h"
#include "platform/QuarterTurns.h"
#include "pixels/Resampler.h"
#include "pixels/Transformer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pixel (x, y) holds the number y * 10 + x in its blue byte, so a layout reads as a table of numbers.
TBitmap32 Numbered(int W, int H)
{
    // y*10 + x stays distinct and fits a byte only for widths up to 10; the numbered sizes here
    // are at most 6 x 4.
    TBitmap32 bitmap(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) bitmap.SetPixel(x, y, Color32(0, 0, y * 10 + x, 255));
    return bitmap;
}

// Only the blue byte is read, so other channels do not take part in comparisons through this
// helper.
std::vector<std::vector<int>> Numbers(const TBitmap32& Bitmap)
{
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < Bitmap.Width(); ++x) rows.back().push_back(BlueComponent(Bitmap.Pixel(x, y)));
    }
    return rows;
}

struct TNamedKernel {
    const char* Name;
    std::shared_ptr<TCustomKernel> Kernel;
};

// Fresh kernel objects are built on each call, held by shared_ptr.
std::vector<TNamedKernel> AllKernels()
{
    return {{"box", std::make_shared<TBoxKernel>()},         {"linear", std::make_shared<TLinearKernel>()},
            {"cosine", std::make_shared<TCosineKernel>()},   {"spline", std::make_shared<TSplineKernel>()},
            {"mitchell", std::make_shared<TMitchellKernel>()}, {"cubic", std::make_shared<TCubicKernel>()},
            {"hermite", std::make_shared<THermiteKernel>()}, {"lanczos", std::make_shared<TLanczosKernel>()},
            {"gaussian", std::make_shared<TGaussianKernel>()}, {"blackman", std::make_shared<TBlackmanKernel>()},
            {"hann", std::make_shared<THannKernel>()},       {"hamming", std::make_shared<THammingKernel>()},
            {"sinsh", std::make_shared<TSinshKernel>()}};
}

} // namespace

TEST(QuarterTurns, FlipsAndTurnsArePermutations)
{
    // 3 x 2:  0  1  2
    //        10 11 12
    struct Case {
        const char* Name;
        std::function<void(TBitmap32&)> Op;
        std::vector<std::vector<int>> Expected;
    };
    // A clockwise turn of the 3 x 2 picture gives 2 x 3, whose top row is {10, 0}: the old
    // bottom-left pixel moves to the top-left.
    const Case cases[] = {
        {"flip horizontal", FlipHorz, {{2, 1, 0}, {12, 11, 10}}},
        {"flip vertical", FlipVert, {{10, 11, 12}, {0, 1, 2}}},
        {"clockwise", RotateClockwise, {{10, 0}, {11, 1}, {12, 2}}},
        {"counter-clockwise", RotateCounterClockwise, {{2, 12}, {1, 11}, {0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap32 bitmap = Numbered(3, 2);
        c.Op(bitmap);
        EXPECT_EQ(Numbers(bitmap), c.Expected);
    }
}

TEST(QuarterTurns, OddSizesComeBackAfterFullTurnsAndKeepTheirChangeHandler)
{
    TBitmap32 bitmap = Numbered(5, 3);
    int changes = 0;
    // The handler is counted to show the turns and flips keep it attached. Only the explicit
    // Changed() call is expected to reach it.
    bitmap.OnChange = [&](TBitmap32&) { ++changes; };
    // Each turn swaps 5 x 3 and 3 x 5, so four turns restore the layout.
    for (int i = 0; i < 4; ++i) RotateClockwise(bitmap);
    EXPECT_EQ(Numbers(bitmap), Numbers(Numbered(5, 3)));
    RotateClockwise(bitmap);
    RotateCounterClockwise(bitmap);
    FlipVert(bitmap);
    FlipVert(bitmap);
    EXPECT_EQ(Numbers(bitmap), Numbers(Numbered(5, 3)));
    bitmap.Changed();
    EXPECT_EQ(changes, 1);

    // Operations on an empty bitmap leave it empty.
    TBitmap32 empty;
    RotateClockwise(empty);
    FlipHorz(empty);
    EXPECT_TRUE(empty.Empty());
}

TEST(Resampler, EveryKernelKeepsAUniformPictureUniformAtExactSizes)
{
    const TColor32 colour = Color32(200, 100, 30, 128);
    struct Size { int SW, SH, DW, DH; };
    // The sizes cover equal, pure upscale, pure downscale, down to 1 x 1, and mixed up/down per
    // axis.
    const Size sizes[] = {{1, 1, 1, 1}, {1, 1, 3, 5}, {7, 5, 3, 3}, {7, 5, 11, 9}, {9, 9, 1, 1}, {5, 7, 5, 2}};
    for (const TNamedKernel& k : AllKernels())
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(s.SW) + "x" + std::to_string(s.SH) + " -> " +
                         std::to_string(s.DW) + "x" + std::to_string(s.DH));
            TBitmap32 source(s.SW, s.SH);
            source.Clear(colour);
            TBitmap32 dest(s.DW, s.DH);
            ResampleBitmap(dest, source, *k.Kernel);
            ASSERT_EQ(dest.Width(), s.DW);
            ASSERT_EQ(dest.Height(), s.DH);
            for (int y = 0; y < s.DH; ++y)
                for (int x = 0; x < s.DW; ++x) ASSERT_EQ(dest.Pixel(x, y), colour) << x << "," << y;
        }
}

TEST(Resampler, BoxHalvingIsTheMeanOfEachPairWeightedByAlpha)
{
    TBitmap32 source(4, 1);
    source.SetPixel(0, 0, Color32(10, 10, 10));
    source.SetPixel(1, 0, Color32(41, 41, 41));
    // Beside a transparent pixel the colour stays pure: only the alpha halves.
    source.SetPixel(2, 0, Color32(255, 0, 0));
    source.SetPixel(3, 0, Color32(0, 0, 0, 0));
    TBitmap32 dest(2, 1);
    ResampleBitmap(dest, source, TBoxKernel());
    // (10 + 41) / 2 = 25.5, checked to round to 26.
    EXPECT_EQ(dest.Pixel(0, 0), Color32(26, 26, 26)); // 25.5 rounds up
    // Colours are weighted by alpha, so the transparent black adds no darkness; alpha (255 + 0) /
    // 2 = 127.5 gives 128.
    EXPECT_EQ(dest.Pixel(1, 0), Color32(255, 0, 0, 128));
}

TEST(Resampler, InterpolatingKernelsCopyAtTheSameSize)
{
    const TBitmap32 source = Numbered(6, 4);
    for (const TNamedKernel& k : AllKernels()) {
        const std::string name = k.Name;
        // These three kernels blur even at the same size, so they are not expected to copy.
        if (name == "spline" || name == "mitchell" || name == "gaussian") continue; // these smooth
        SCOPED_TRACE(name);
        TBitmap32 dest(6, 4);
        ResampleBitmap(dest, source, *k.Kernel);
        EXPECT_EQ(Numbers(dest), Numbers(source));
    }
}

TEST(Resampler, KernelTableFollowsTheKernel)
{
    const TLanczosKernel lanczos(3);
    // A Lanczos kernel of radius 3 sampled at 256 points. It is 1 at zero, 0 at the radius and
    // beyond, and close to the kernel in between.
    const TKernelTable table(lanczos, 256);
    EXPECT_FLOAT_EQ(table.Filter(0), 1);
    EXPECT_EQ(table.Filter(3), 0);
    EXPECT_EQ(table.Filter(-7), 0);
    for (float x : {0.3f, 1.4f, -2.2f}) EXPECT_NEAR(table.Filter(x), lanczos.Filter(x), 1e-3) << x;
}

TEST(AffineTransform, RotationBoundsAndReverse)
{
    TAffineTransformation t;
    t.SetSrcRect(QRectF(0, 0, 100, 50));
    t.Rotate(90);
    // Counter-clockwise on screen: the picture turns up above the x axis.
    EXPECT_EQ(t.GetTransformedBounds(), QRectF(QPointF(0, -100), QPointF(50, 0)));
    t.Translate(3, 7);
    const QPointF p(12.5, 31.25);
    // The round trip through the turn and the translation must land back within 1e-9.
    const QPointF back = t.ReverseTransform(t.Transform(p));
    EXPECT_NEAR(back.x(), p.x(), 1e-9);
    EXPECT_NEAR(back.y(), p.y(), 1e-9);
}

TEST(Transformer, NearestQuarterTurnIsTheExactTurn)
{
    const TBitmap32 source = Numbered(5, 3);
    TAffineTransformation t;
    t.SetSrcRect(QRectF(0, 0, 5, 3));
    t.Rotate(90);
    // The 90° turn puts the 5 x 3 picture at y −5..0, and the shift moves it into the 3 x 5
    // destination.
    t.Translate(0, 5);
    TBitmap32 dest(3, 5);
    // With no kernel table, the picture is sampled from the nearest pixels on one thread, and the
    // result must equal the exact counter-clockwise turn.
    TransformBitmap(dest, source, t, nullptr, 1);
    TBitmap32 expected = source;
    RotateCounterClockwise(expected);
    EXPECT_EQ(Numbers(dest), Numbers(expected));
}

TEST(Transformer, KernelRotationKeepsTheInteriorFadesTheEdgeAndIsTheSameOnAnyNumberOfThreads)
{
    TBitmap32 source(40, 40);
    source.Clear(Color32(90, 160, 30));
    TAffineTransformation t;
    t.SetSrcRect(QRectF(0, 0, 40, 40));
    // A 30° turn about the centre (20, 20).
    t.Rotate(30, 20, 20);
    const TKernelTable table(TLanczosKernel(3), 256);
    TBitmap32 one(40, 40), many(40, 40);
    TransformBitmap(one, source, t, &table, 1);
    TransformBitmap(many, source, t, &table, 7);
    EXPECT_EQ(Numbers(one), Numbers(many));
    // Compared as whole 32-bit words over all 40 * 40 = 1600 pixels, not just the blue byte.
    EXPECT_EQ(std::vector<TColor32>(one.Bits(), one.Bits() + 1600), std::vector<TColor32>(many.Bits(), many.Bits() + 1600));
    // The centre is far from every edge; a corner of the square result lies outside the turned picture.
    EXPECT_EQ(one.Pixel(20, 20), Color32(90, 160, 30));
    // Fully transparent black: no source pixel reaches the corner.
    EXPECT_EQ(one.Pixel(0, 0), 0u);
    // Along the turned edge the alpha ramps while the colour stays.
    bool partial = false;
    // Row 3 crosses the turned edge, where coverage is partial.
    for (int x = 0; x < 40; ++x) {
        const TColor32 c = one.Pixel(x, 3);
        if (AlphaComponent(c) > 0 && AlphaComponent(c) < 255) {
            partial = true;
            EXPECT_NEAR(RedComponent(c), 90, 2);
            EXPECT_NEAR(GreenComponent(c), 160, 2);
        }
    }
    EXPECT_TRUE(partial);
}
