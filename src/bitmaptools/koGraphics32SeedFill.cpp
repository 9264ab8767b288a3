/*
 * Builds a tolerance map for a flood fill, one byte of fill strength per pixel, from the colour
 * distance between each pixel and a seed colour. SetFillPoint checks the point and captures the
 * seed. ComputeToleranceMap then spreads from that point to the 4-connected pixels inside the
 * TToleranceRamp made from FUpper and FLower, while ComputeGlobalMap scores every pixel.
 * FillThroughMap paints a bitmap wherever the map is non-zero.
 */
#include "koGraphics32SeedFill.h"

#include "bitmapeditor/koGraphics32Color.h"
#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The colour scaling of the pixel layer: every channel times alpha, shr 8.
struct TScaled {
    int A, R, G, B;
};

// Alpha is scaled by itself as well as the colours, so fainter pixels count for less in every
// channel; at alpha 255 a channel of 255 becomes 254.
TScaled Premultiplied(TColor32 C)
{
    const int a = AlphaComponent(C);
    return {(a * a) >> 8, (RedComponent(C) * a) >> 8, (GreenComponent(C) * a) >> 8, (BlueComponent(C) * a) >> 8};
}

} // namespace

// Identical colours short-cut to 0. Otherwise the result is a red-weighted Euclidean distance over
// the scaled channels plus the raw alpha difference, square-rooted and divided by 4.
int ColorDistanceRGB(TColor32 S, TColor32 P)
{
    if (S == P) return 0;
    const TScaled s = Premultiplied(S), p = Premultiplied(P);
    const int64_t dA = AlphaComponent(P) - AlphaComponent(S);
    const int64_t meanR = (s.R + p.R) / 2;
    const int64_t dR = p.R - s.R, dG = p.G - s.G, dB = p.B - s.B;
    // Example, opaque (0,0,0) against opaque (255,255,255): scaled channels are 0 and 254 and
    // meanR is 127, so the sum is 161041 + 258064 + 161290 = 580395, whose root of about 761.84
    // divided by 4 rounds to 190.
    const int64_t sum = dA * dA + (((meanR + 512) * dR * dR) >> 8) + 4 * dG * dG + (((767 - meanR) * dB * dB) >> 8);
    // Halves go to the even neighbour; a half only occurs for perfect squares, which sqrt gives exactly.
    const int d = int(std::nearbyint(std::sqrt(double(sum)) / 4.0));
    return std::min(d, 255);
}

// Two colours that are both less than fully opaque count as equal, so the fill crosses freely
// between partly transparent pixels.
int ColorDistanceRGBAlpha(TColor32 S, TColor32 P)
{
    if (S == P || (AlphaComponent(S) < 255 && AlphaComponent(P) < 255)) return 0;
    return ColorDistanceRGB(S, P);
}

namespace {

struct THSL {
    uint8_t H, S, L;
};

THSL ToHSL(TColor32 C)
{
    THSL hsl{};
    RGBtoHSL(C, hsl.H, hsl.S, hsl.L);
    return hsl;
}

} // namespace

// Plain difference of one 8-bit HSL component, 0 to 255; hue does not wrap, so hues at opposite
// ends of its range come out far apart.
int ColorDistanceHue(TColor32 S, TColor32 P)
{
    return std::abs(int(ToHSL(S).H) - int(ToHSL(P).H));
}

int ColorDistanceSaturation(TColor32 S, TColor32 P)
{
    return std::abs(int(ToHSL(S).S) - int(ToHSL(P).S));
}

int ColorDistanceBrightness(TColor32 S, TColor32 P)
{
    return std::abs(int(ToHSL(S).L) - int(ToHSL(P).L));
}

// --- TSeedFill ---

TSeedFill::TSeedFill(const TBitmap32& Bitmap) : FBitmap(Bitmap) {}

// The seed colour is read now, so later edits to the bitmap are still measured against the old
// colour.
void TSeedFill::SetFillPoint(const QPoint& Pos)
{
    if (Pos.x() < 0 || Pos.y() < 0 || Pos.x() >= FBitmap.Width() || Pos.y() >= FBitmap.Height())
        throw EInvalidOperation(QStringLiteral("Fill point outside the bitmap"));
    FFillPoint = Pos;
    FSeedColor = FBitmap.Pixel(Pos.x(), Pos.y());
}

void TSeedFill::ComputeToleranceMap(TColorDistanceProc DistanceProc)
{
    ATELIER_ASSERT(DistanceProc);
    // The common measures are bound at compile time so that the inner loop calls nothing.
    if (DistanceProc == &ColorDistanceRGB)
        Fill([](TColor32 S, TColor32 P) { return ColorDistanceRGB(S, P); });
    else if (DistanceProc == &ColorDistanceRGBAlpha)
        Fill([](TColor32 S, TColor32 P) { return ColorDistanceRGBAlpha(S, P); });
    else
        Fill(DistanceProc);
}

void TSeedFill::ComputeGlobalMap(TColorDistanceProc DistanceProc)
{
    ATELIER_ASSERT(DistanceProc);
    if (DistanceProc == &ColorDistanceRGB)
        FillGlobal([](TColor32 S, TColor32 P) { return ColorDistanceRGB(S, P); });
    else if (DistanceProc == &ColorDistanceRGBAlpha)
        FillGlobal([](TColor32 S, TColor32 P) { return ColorDistanceRGBAlpha(S, P); });
    else
        FillGlobal(DistanceProc);
}

// Scores each pixel from its own distance, whether it is reachable or not; pixels equal to the
// seed skip the distance call.
template <typename TDistance>
void TSeedFill::FillGlobal(TDistance Distance)
{
    FToleranceMap.SetSize(FBitmap.Width(), FBitmap.Height());
    const TToleranceRamp ramp(FUpper, FLower);
    const TColor32 seed = FSeedColor;
    for (int y = 0; y < FBitmap.Height(); ++y) {
        const TColor32* pixel = FBitmap.ScanLine(y);
        uint8_t* out = FToleranceMap.ScanLine(y);
        for (int x = 0; x < FBitmap.Width(); ++x) {
            const TColor32 p = pixel[x];
            out[x] = ramp.Strength(p == seed ? 0 : Distance(seed, p));
        }
    }
}

// The map is cleared first, so every pixel the spread never reaches keeps strength 0.
template <typename TDistance>
void TSeedFill::Fill(TDistance Distance)
{
    const int width = FBitmap.Width(), height = FBitmap.Height();
    FToleranceMap.SetSize(width, height);
    FToleranceMap.Clear(0);
    if (width == 0 || height == 0) return;
    ATELIER_ASSERT(FFillPoint.x() >= 0 && FFillPoint.y() >= 0 && FFillPoint.x() < width && FFillPoint.y() < height);

    // Each pixel's distance is computed once: unknown, inside (strength stored), outside, or inside
    // and already spread from.
    enum : uint8_t { stUnknown, stInside, stOutside, stDone };
    std::vector<uint8_t> state(size_t(width) * size_t(height), stUnknown);
    const TToleranceRamp ramp(FUpper, FLower);
    const TColor32 seed = FSeedColor;

    // Measures each pixel at most once and stores its strength when it is inside. A pixel already
    // marked done answers false, so later scans neither grow into nor reseed spans already spread
    // from.
    auto inside = [&](int x, int y) -> bool {
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        const uint8_t s = state[i];
        if (s != stUnknown) return s == stInside;
        const TColor32 p = FBitmap.ScanLine(y)[x];
        const int d = p == seed ? 0 : Distance(seed, p);
        if (!ramp.Inside(d)) {
            state[i] = stOutside;
            return false;
        }
        state[i] = stInside;
        FToleranceMap.ScanLine(y)[x] = ramp.Strength(d);
        return true;
    };

    std::vector<QPoint> stack;
    if (inside(FFillPoint.x(), FFillPoint.y())) stack.push_back(FFillPoint);
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const int y = p.y();
        uint8_t* row = state.data() + size_t(y) * size_t(width);
        // A run can be pushed from both the row above and the row below before it is taken, so the
        // second pop finds it done.
        if (row[p.x()] == stDone) continue;
        int left = p.x(), right = p.x();
        while (left > 0 && inside(left - 1, y)) --left;
        while (right < width - 1 && inside(right + 1, y)) ++right;
        std::fill(row + left, row + right + 1, uint8_t(stDone));
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            int x = left;
            while (x <= right) {
                if (inside(x, ny)) {
                    stack.push_back(QPoint(x, ny));
                    // One seed per run: the run is spread from when the seed is taken.
                    while (x <= right && inside(x, ny)) ++x;
                } else {
                    ++x;
                }
            }
        }
    }
}

// The map must match the bitmap's size, and zero strengths leave pixels untouched. Without
// Transparent, Color replaces the pixel whatever the strength; with it, MergePixel gets a value
// built from the strength.
void FillThroughMap(TBitmap32& Bitmap, const TByteMap& Map, TColor32 Color, bool Transparent)
{
    ATELIER_ASSERT(Map.Width() == Bitmap.Width() && Map.Height() == Bitmap.Height());
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const uint8_t* strength = Map.ScanLine(y);
        TColor32* pixel = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) {
            const uint8_t v = strength[x];
            if (v == 0) continue;
            if (Transparent)
                MergePixel(Color, pixel[x], TColor32(v) | 0xFF00u);
            else
                pixel[x] = Color;
        }
    }
}

