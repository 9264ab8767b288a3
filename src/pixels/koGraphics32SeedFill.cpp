/*
 * Computes colour distances and the strength maps the bucket fill and magic wand use, then paints
 * through such a map. SetFillPoint must run first to record the seed colour. ComputeToleranceMap
 * or ComputeGlobalMap then pass the chosen measure, as an inlined lambda for the two RGB measures
 * or as the function pointer otherwise, to the Fill or FillGlobal template. Both write
 * FToleranceMap through a TToleranceRamp built from the upper and lower limits, and FillThroughMap
 * reads a map of the bitmap's size to colour it.
 */
#include "koGraphics32SeedFill.h"

#include "pixels/koGraphics32Color.h"
#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The colour scaling of the pixel layer: every channel times alpha, shr 8.
struct TScaled {
    int A, R, G, B;
};

// Alpha is scaled by itself, so an opaque channel of 255 becomes 254 (65025 shr 8), and red 200 at
// full alpha becomes 199.
TScaled Premultiplied(TColor32 C)
{
    const int a = AlphaComponent(C);
    return {(a * a) >> 8, (RedComponent(C) * a) >> 8, (GreenComponent(C) * a) >> 8, (BlueComponent(C) * a) >> 8};
}

} // namespace

int ColorDistanceRGB(TColor32 S, TColor32 P)
{
    if (S == P) return 0;
    const TScaled s = Premultiplied(S), p = Premultiplied(P);
    const int64_t dA = AlphaComponent(P) - AlphaComponent(S);
    const int64_t meanR = (s.R + p.R) / 2;
    const int64_t dR = p.R - s.R, dG = p.G - s.G, dB = p.B - s.B;
    // Red is weighted by (meanR+512)/256, green by 4 and blue by (767-meanR)/256. Opaque black
    // against opaque white gives 161037 + 258064 + 161290 = 580391, whose root over 4 rounds to
    // 190.
    const int64_t sum = dA * dA + (((meanR + 512) * dR * dR) >> 8) + 4 * dG * dG + (((767 - meanR) * dB * dB) >> 8);
    // Halves go to the even neighbour; a half only occurs for perfect squares, which sqrt gives exactly.
    const int d = int(std::nearbyint(std::sqrt(double(sum)) / 4.0));
    // An alpha difference added to large colour differences can push the result past 255.
    return std::min(d, 255);
}

int ColorDistanceRGBAlpha(TColor32 S, TColor32 P)
{
    // Both pixels being translucent yields 0 before any colour is compared, even when their alphas
    // differ.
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

int ColorDistanceHue(TColor32 S, TColor32 P)
{
    // Byte hues 250 and 5 give 245.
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

void TSeedFill::SetFillPoint(const QPoint& Pos)
{
    if (Pos.x() < 0 || Pos.y() < 0 || Pos.x() >= FBitmap.Width() || Pos.y() >= FBitmap.Height())
        throw EInvalidOperation(QStringLiteral("Fill point outside the bitmap"));
    FFillPoint = Pos;
    // The seed colour is copied here, so a later change to that pixel does not move the seed.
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
    // The same dispatch as ComputeToleranceMap, for the whole-bitmap map.
    if (DistanceProc == &ColorDistanceRGB)
        FillGlobal([](TColor32 S, TColor32 P) { return ColorDistanceRGB(S, P); });
    else if (DistanceProc == &ColorDistanceRGBAlpha)
        FillGlobal([](TColor32 S, TColor32 P) { return ColorDistanceRGBAlpha(S, P); });
    else
        FillGlobal(DistanceProc);
}

template <typename TDistance>
void TSeedFill::FillGlobal(TDistance Distance)
{
    FToleranceMap.SetSize(FBitmap.Width(), FBitmap.Height());
    // With Upper 100 and Lower 20 the factor is 0xFFFFFF/80 = 209715; distance 60 gives 255 -
    // (209715*40 shr 16) = 128. Equal limits give 255 up to the limit.
    const TToleranceRamp ramp(FUpper, FLower);
    const TColor32 seed = FSeedColor;
    for (int y = 0; y < FBitmap.Height(); ++y) {
        const TColor32* pixel = FBitmap.ScanLine(y);
        uint8_t* out = FToleranceMap.ScanLine(y);
        for (int x = 0; x < FBitmap.Width(); ++x) {
            const TColor32 p = pixel[x];
            // No clear is needed: every pixel is written, 0 beyond the upper limit.
            out[x] = ramp.Strength(p == seed ? 0 : Distance(seed, p));
        }
    }
}

template <typename TDistance>
void TSeedFill::Fill(TDistance Distance)
{
    const int width = FBitmap.Width(), height = FBitmap.Height();
    FToleranceMap.SetSize(width, height);
    // Fill writes only pixels found inside, so every other pixel must already read 0.
    FToleranceMap.Clear(0);
    if (width == 0 || height == 0) return;
    ATELIER_ASSERT(FFillPoint.x() >= 0 && FFillPoint.y() >= 0 && FFillPoint.x() < width && FFillPoint.y() < height);

    // Each pixel's distance is computed once: unknown, inside (strength stored), outside, or inside
    // and already spread from.
    enum : uint8_t { stUnknown, stInside, stOutside, stDone };
    // Sizes are widened to size_t so a large width times height cannot overflow int.
    std::vector<uint8_t> state(size_t(width) * size_t(height), stUnknown);
    const TToleranceRamp ramp(FUpper, FLower);
    const TColor32 seed = FSeedColor;

    const TColor32* pixels = FBitmap.Bits();
    uint8_t* map = FToleranceMap.Bits();
    uint8_t* states = state.data();
    // The distance of each pixel is computed at most once; the answer is kept in states and the
    // strength in the map.
    auto inside = [&](size_t i) -> bool {
        const uint8_t s = states[i];
        if (s != stUnknown) return s == stInside;
        const TColor32 p = pixels[i];
        const int d = p == seed ? 0 : Distance(seed, p);
        if (!ramp.Inside(d)) {
            states[i] = stOutside;
            return false;
        }
        states[i] = stInside;
        map[i] = ramp.Strength(d);
        return true;
    };

    std::vector<QPoint> stack;
    // The seed is pushed only if its own pixel passes the ramp, so an outside seed leaves the map
    // all zero.
    if (inside(size_t(FFillPoint.y()) * size_t(width) + size_t(FFillPoint.x()))) stack.push_back(FFillPoint);
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const int y = p.y();
        const size_t row = size_t(y) * size_t(width);
        // A point pushed twice is dropped once its run has been spread from.
        if (states[row + size_t(p.x())] == stDone) continue;
        int left = p.x(), right = p.x();
        while (left > 0 && inside(row + size_t(left - 1))) --left;
        while (right < width - 1 && inside(row + size_t(right + 1))) ++right;
        // Marking the run done lets later pops and the eight-cell skip pass over it.
        std::fill(states + row + size_t(left), states + row + size_t(right) + 1, uint8_t(stDone));
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            const size_t next = size_t(ny) * size_t(width);
            int x = left;
            while (x <= right) {
                // Rows already spread from are skipped eight cells at a time.
                constexpr uint64_t doneWord = 0x0101010101010101ull * stDone;
                // Only whole words lying within left..right are tested; a partly done word falls
                // through to the cell-by-cell check.
                while (x + 8 <= right + 1) {
                    uint64_t word;
                    std::memcpy(&word, states + next + size_t(x), sizeof word);
                    if (word != doneWord) break;
                    x += 8;
                }
                if (x > right) break;
                if (inside(next + size_t(x))) {
                    stack.push_back(QPoint(x, ny));
                    // One seed per run: the run is spread from when the seed is taken.
                    while (x <= right && inside(next + size_t(x))) ++x;
                } else {
                    // An outside cell is stepped over; its state stays stOutside.
                    ++x;
                }
            }
        }
    }
}

QRect FillThroughMap(TBitmap32& Bitmap, const TByteMap& Map, TColor32 Color, bool Transparent)
{
    ATELIER_ASSERT(Map.Width() == Bitmap.Width() && Map.Height() == Bitmap.Height());
    // The first and last rows with any non-zero strength bound the reported rectangle.
    int top = -1, bottom = -1;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const uint8_t* strength = Map.ScanLine(y);
        TColor32* pixel = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) {
            const uint8_t v = strength[x];
            if (v == 0) continue;
            if (top < 0) top = y;
            bottom = y;
            // Full strength of an opaque colour merges to the colour itself.
            if (Transparent && !(v == 255 && AlphaComponent(Color) == 255))
                MergePixel(Color, pixel[x], TColor32(v) | 0xFF00u);
            else
                pixel[x] = Color;
        }
    }
    // Rows 3 to 7 painted give QRect(0, 3, width, 5).
    return top < 0 ? QRect() : QRect(0, top, Bitmap.Width(), bottom - top + 1);
}

