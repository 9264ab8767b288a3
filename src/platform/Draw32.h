#pragma once

// Drawing of 32-bit bitmaps onto each other: plain copies, nearest-neighbour stretches and integer
// helpers with the rounding rules the image code relies on.

#include "Bitmap32.h"
#include "PixelCombine.h"

#include <QRect>

#include <cstdint>

// a * b / c with a 64-bit product, halves rounded away from zero; -1 when c is 0 or the result
// does not fit an int.
int MulDiv(int a, int b, int c);

// Round to nearest with halves to even, as image positions are rounded.
int RoundHalfEven(double value);

// Draws the whole of Src stretched over DstRect (right and bottom exclusive) of Dst, clipped to Clip and
// to Dst. Each destination pixel takes the source pixel under its centre. Pixels are combined by Combine
// or, when it is empty, merged over with master alpha M.
void StretchNearest(TBitmap32& Dst, const QRect& DstRect, const QRect& Clip, const TBitmap32& Src, TColor32 M,
                    const TPixelCombineEvent& Combine);

// Copies Src with its top-left at (X, Y) into Dst without blending, clipped to both.
void CopyBitmap(TBitmap32& Dst, int X, int Y, const TBitmap32& Src);
