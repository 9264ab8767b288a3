/*
 * Builds, blurs and displays integer height maps. HeightMapFromBitmap turns one alpha-weighted
 * channel per pixel into a cell through BuildHeightMap. BlurIntegerMap runs rounds of box
 * averages, first along rows with BoxBlurIntegerLine and then down columns with a running window
 * sum. HeightMapToBitmap turns the cells back into opaque greys. TIntegerMap keeps its cells when
 * the size is unchanged and zeroes them on any new size.
 */
#include "koGraphics32BumpMap.h"

#include <algorithm>
#include <cmath>

void TIntegerMap::SetSize(int Width, int Height)
{
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    // An unchanged size keeps the cells as they are; callers that need zeros must Clear.
    if (Width == FWidth && Height == FHeight) return;
    FWidth = Width;
    FHeight = Height;
    // The old cells go first, then a fresh block rather than a fill: its zeros are the system's, not yet
    // resident, and a map written whole pays for no clearing.
    FBits = decltype(FBits)();
    FBits = decltype(FBits)::Zeroed(size_t(Width) * size_t(Height));
}

void TIntegerMap::Clear(int32_t Value)
{
    FBits.Fill(Value);
}

namespace {

int Max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }
int Min3(int a, int b, int c) { return std::min(a, std::min(b, c)); }

} // namespace

// Each channel case gives alpha x channel, 0..65025, times Scale. Lightness takes (max + min) / 2:
// r = 200, g = 100, b = 50 at alpha 255 gives 125 x 255 = 31875.
void HeightMapFromBitmap(const TBitmap32& Bitmap, TIntegerMap& Map, THeightMap Channel, int Scale)
{
    switch (Channel) {
    case hmAlpha:
        BuildHeightMap(Bitmap, Map, [](TColor32 c) { return AlphaComponent(c) * 255; }, Scale);
        break;
    case hmRed:
        BuildHeightMap(Bitmap, Map, [](TColor32 c) { return AlphaComponent(c) * RedComponent(c); }, Scale);
        break;
    case hmGreen:
        BuildHeightMap(Bitmap, Map, [](TColor32 c) { return AlphaComponent(c) * GreenComponent(c); }, Scale);
        break;
    case hmBlue:
        BuildHeightMap(Bitmap, Map, [](TColor32 c) { return AlphaComponent(c) * BlueComponent(c); }, Scale);
        break;
    case hmAverage:
        BuildHeightMap(
            Bitmap, Map,
            [](TColor32 c) { return (RedComponent(c) + GreenComponent(c) + BlueComponent(c)) * AlphaComponent(c) / 3; },
            Scale);
        break;
    case hmLightness:
        BuildHeightMap(
            Bitmap, Map,
            [](TColor32 c) {
                const int r = RedComponent(c), g = GreenComponent(c), b = BlueComponent(c);
                return ((Max3(r, g, b) + Min3(r, g, b)) / 2) * AlphaComponent(c);
            },
            Scale);
        break;
    }
}

void HeightMapToBitmap(const TIntegerMap& Map, TBitmap32& Bitmap, float Scale)
{
    Bitmap.SetSize(Map.Width(), Map.Height());
    // The product v x 255 is taken in 64 bits: large heights saturate to white instead of wrapping.
    const double scale = double(Scale);
    for (int y = 0; y < Map.Height(); ++y) {
        const int32_t* src = Map.ScanLine(y);
        TColor32* dst = Bitmap.ScanLine(y);
        for (int x = 0; x < Map.Width(); ++x) {
            const int32_t v = src[x];
            if (v == 0) {
                dst[x] = 0xFF000000;
                continue;
            }
            // For Scale = 1 / 65025, a full height of 65025 comes out as 255. Negative heights
            // clamp to black.
            const double g = std::nearbyint(double(int64_t(v) * 255) * scale);
            const int grey = g <= 0 ? 0 : g >= 255 ? 255 : int(g);
            dst[x] = Color32(grey, grey, grey, 255);
        }
    }
}

void BoxBlurIntegerLine(int32_t* Line, int Count, int Stride, int Radius)
{
    if (Count <= 0 || Radius <= 0) return;
    // Prefix sums in 64 bits: a window of full-scale heights passes 2^31 long before a radius of 100.
    std::vector<int64_t> sums(size_t(Count) + 1);
    for (int i = 0; i < Count; ++i) sums[size_t(i) + 1] = sums[size_t(i)] + Line[size_t(i) * size_t(Stride)];
    // The divisor is the full window even where the window is clipped, so edges fall off: three
    // cells of 9 with Radius 1 become 6, 9, 6.
    const int64_t divisor = 2 * int64_t(Radius) + 1;
    for (int i = 0; i < Count; ++i) {
        const int lo = std::max(i - Radius, 0);
        const int hi = std::min(i + Radius, Count - 1);
        Line[size_t(i) * size_t(Stride)] = int32_t((sums[size_t(hi) + 1] - sums[size_t(lo)]) / divisor);
    }
}

namespace {

// BoxBlurIntegerLine down every column at once: one running window sum per column, the rows walked in
// memory order.
void BoxBlurIntegerColumns(TIntegerMap& Map, int Radius)
{
    const int width = Map.Width(), height = Map.Height();
    // The window reads from a copy because the rows are overwritten as the window passes them.
    const std::vector<int32_t> copy(Map.Bits(), Map.Bits() + size_t(width) * size_t(height));
    std::vector<int64_t> sums(static_cast<size_t>(width));
    auto add = [&](int Row, int Sign) {
        const int32_t* row = copy.data() + size_t(Row) * size_t(width);
        for (int x = 0; x < width; ++x) sums[size_t(x)] += Sign * int64_t(row[x]);
    };
    for (int y = 0; y <= std::min(Radius, height - 1); ++y) add(y, 1);
    const int64_t divisor = 2 * int64_t(Radius) + 1;
    for (int y = 0; y < height; ++y) {
        int32_t* out = Map.ScanLine(y);
        for (int x = 0; x < width; ++x) out[x] = int32_t(sums[size_t(x)] / divisor);
        // After row y is written, the window moves to rows y + 1 - Radius .. y + 1 + Radius, and
        // rows outside the map are never added. This gives the same clipping and divisor as
        // BoxBlurIntegerLine.
        if (y + Radius + 1 < height) add(y + Radius + 1, 1);
        if (y - Radius >= 0) add(y - Radius, -1);
    }
}

} // namespace

void BlurIntegerMap(TIntegerMap& Map, int Radius, int Passes)
{
    if (Map.Empty() || Radius <= 0) return;
    for (int pass = 0; pass < Passes; ++pass) {
        for (int y = 0; y < Map.Height(); ++y) BoxBlurIntegerLine(Map.ScanLine(y), Map.Width(), 1, Radius);
        BoxBlurIntegerColumns(Map, Radius);
    }
}
