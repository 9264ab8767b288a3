#pragma once

// The platform's rectangle: edges rather than a size, as window, designer and drop code report them.

#include <QPoint>
#include <QRect>

// Right and Bottom lie just outside the rectangle: Width = Right - Left.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int ALeft, int ATop, int ARight, int ABottom)
        : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom)
    {
    }
    static TRect FromQRect(const QRect& R) { return {R.x(), R.y(), R.x() + R.width(), R.y() + R.height()}; }
    static TRect Bounds(int ALeft, int ATop, int AWidth, int AHeight)
    {
        return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
    }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QPoint TopLeft() const { return {Left, Top}; }
    QPoint BottomRight() const { return {Right, Bottom}; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    // Left not above Right, Top not above Bottom.
    TRect Normalized() const;
    // Empty rectangle (all zero) when they do not meet.
    TRect Intersect(const TRect& Other) const;
    // The two overlap in an area.
    bool Meets(const TRect& Other) const { return !Intersect(Other).IsEmpty(); }

    friend constexpr bool operator==(const TRect& a, const TRect& b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
    friend constexpr bool operator!=(const TRect& a, const TRect& b) { return !(a == b); }
};
