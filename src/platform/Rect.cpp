/*
 * Normalized orders each edge pair so that Left <= Right and Top <= Bottom; Intersect keeps the
 * overlapping edges and gives an all-zero rectangle when nothing overlaps.
 */
#include "Rect.h"

#include <algorithm>

TRect TRect::Normalized() const
{
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

TRect TRect::Intersect(const TRect& Other) const
{
    const TRect r(std::max(Left, Other.Left), std::max(Top, Other.Top), std::min(Right, Other.Right),
                  std::min(Bottom, Other.Bottom));
    return r.IsEmpty() ? TRect() : r;
}
