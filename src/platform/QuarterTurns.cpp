#include "QuarterTurns.h"

#include <algorithm>
#include <utility>

void FlipHorz(TBitmap32& Bitmap)
{
    for (int y = 0; y < Bitmap.Height(); ++y) {
        TColor32* row = Bitmap.ScanLine(y);
        std::reverse(row, row + Bitmap.Width());
    }
}

void FlipVert(TBitmap32& Bitmap)
{
    const int w = Bitmap.Width();
    for (int top = 0, bottom = Bitmap.Height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(Bitmap.ScanLine(top), Bitmap.ScanLine(top) + w, Bitmap.ScanLine(bottom));
}

namespace {

// Dest (x, y) takes Source (Map(x, y)); done in square tiles so that both sides stay in the cache.
template <class TMap>
void Turn(TBitmap32& Bitmap, TMap Map)
{
    if (Bitmap.Empty()) return;
    const TBitmap32 source = Bitmap;
    const int w = source.Height(), h = source.Width();
    TBitmap32 dest(w, h);
    constexpr int Tile = 64;
    for (int ty = 0; ty < h; ty += Tile)
        for (int tx = 0; tx < w; tx += Tile)
            for (int y = ty; y < std::min(ty + Tile, h); ++y) {
                TColor32* row = dest.ScanLine(y);
                for (int x = tx; x < std::min(tx + Tile, w); ++x) {
                    const auto [sx, sy] = Map(x, y, w, h);
                    row[x] = source.ScanLine(sy)[sx];
                }
            }
    Bitmap = std::move(dest);
}

} // namespace

void RotateClockwise(TBitmap32& Bitmap)
{
    // The new top row is the old left column read bottom up.
    Turn(Bitmap, [](int x, int y, int w, int) { return std::pair{y, w - 1 - x}; });
}

void RotateCounterClockwise(TBitmap32& Bitmap)
{
    // The new top row is the old right column read top down.
    Turn(Bitmap, [](int x, int y, int, int h) { return std::pair{h - 1 - y, x}; });
}
