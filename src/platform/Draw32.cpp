/*
 * Copies and nearest-neighbour stretches of 32-bit bitmaps, with integer rounding helpers.
 * StretchNearest clips the target rectangle to Clip and Dst, maps each target column and row to
 * the source pixel under its centre, and hands each row to CombineLine. CopyBitmap clips against
 * both bitmaps and copies row spans with memcpy.
 */
#include "Draw32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    const int64_t product = int64_t(a) * int64_t(b);
    // The divisor's sign moves into the dividend: MulDiv(7, 1, 2) gives (7 + 1) / 2 = 4 and
    // MulDiv(-7, 1, 2) gives -4, halves going away from zero.
    const int64_t divisor = c < 0 ? -int64_t(c) : int64_t(c);
    const int64_t dividend = c < 0 ? -product : product;
    const int64_t half = divisor / 2;
    // Odd divisors have no exact half, so adding the floor of the half rounds them the same way.
    const int64_t result = dividend >= 0 ? (dividend + half) / divisor : -((-dividend + half) / divisor);
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
    return int(result);
}

int RoundHalfEven(double value)
{
    // nearbyint uses the current rounding mode, halves to even by default: 2.5 gives 2, 3.5 gives
    // 4.
    return int(std::nearbyint(value));
}

void StretchNearest(TBitmap32& Dst, const QRect& DstRect, const QRect& Clip, const TBitmap32& Src, TColor32 M,
                    const TPixelCombineEvent& Combine)
{
    // QRect's right() is inclusive; work with exclusive edges.
    const int dl = DstRect.left(), dt = DstRect.top();
    const int dw = DstRect.width(), dh = DstRect.height();
    if (dw <= 0 || dh <= 0 || Src.Empty() || Dst.Empty()) return;
    const int sw = Src.Width(), sh = Src.Height();
    const int x0 = std::max({dl, Clip.left(), 0});
    const int y0 = std::max({dt, Clip.top(), 0});
    const int x1 = std::min({dl + dw, Clip.left() + Clip.width(), Dst.Width()});
    const int y1 = std::min({dt + dh, Clip.top() + Clip.height(), Dst.Height()});
    if (x0 >= x1 || y0 >= y1) return;

    const bool unscaled = dw == sw && dh == sh;
    std::vector<TColor32> row;
    std::vector<int> columns;
    if (!unscaled) {
        columns.resize(size_t(x1 - x0));
        // Floor of (2(x - dl) + 1) * sw / (2 dw) in 64 bits, mapped once for all rows; with dw = 4
        // and sw = 2, offsets 0 to 3 give columns 0, 0, 1, 1.
        for (int x = x0; x < x1; ++x)
            columns[size_t(x - x0)] = int(((2 * int64_t(x - dl) + 1) * sw) / (2 * int64_t(dw)));
        row.resize(size_t(x1 - x0));
    }
    for (int y = y0; y < y1; ++y) {
        const int sy = unscaled ? y - dt : int(((2 * int64_t(y - dt) + 1) * sh) / (2 * int64_t(dh)));
        const TColor32* src = Src.ScanLine(sy);
        const TColor32* line;
        if (unscaled) {
            line = src + (x0 - dl);
        } else {
            for (size_t i = 0; i < columns.size(); ++i) row[i] = src[columns[i]];
            line = row.data();
        }
        CombineLine(line, Dst.ScanLine(y) + x0, x1 - x0, M, Combine);
    }
}

void CopyBitmap(TBitmap32& Dst, int X, int Y, const TBitmap32& Src)
{
    const int x0 = std::max(X, 0), y0 = std::max(Y, 0);
    // With X = -3, a source 10 wide and a target 5 wide, x0 = 0, x1 = 5 and copying starts at
    // source column 3.
    const int x1 = std::min(X + Src.Width(), Dst.Width()), y1 = std::min(Y + Src.Height(), Dst.Height());
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(Dst.ScanLine(y) + x0, Src.ScanLine(y - Y) + (x0 - X), size_t(x1 - x0) * sizeof(TColor32));
}
