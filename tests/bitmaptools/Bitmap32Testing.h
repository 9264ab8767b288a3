#pragma once

// Exact comparison of two 32-bit bitmaps: size and every pixel, alpha included.

#include "platform/Bitmap32.h"

inline bool SameBitmap32(const TBitmap32& A, const TBitmap32& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y)) return false;
    return true;
}
