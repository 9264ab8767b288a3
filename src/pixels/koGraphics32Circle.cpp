/*
 * Rasterises circles and axis-aligned ellipses. Every pixel of a box around the shape is sorted,
 * by its distance from the outline, into fill, inner soft zone, solid ring, outer soft zone or
 * untouched. Zones turns Width, Feather and AntiAlias into a soft-zone width and a half ring. Each
 * Draw function derives the zone limits, packs them into a row record and hands every scanline to
 * CircleRow or EllipseRow, which call a TPainter for each class. The circle compares squared
 * distances with squared radii, so it takes a square root only in the soft zones.
 */
#include "koGraphics32Circle.h"

#include "platform/PixelCombine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float Sqrt2 = 1.4142135f;

// The soft-zone width L and the half ring M.
struct TZones {
    float L, M;
};

// With AntiAlias, L covers half the feather plus one pixel diagonal and the solid core is Width -
// 1, so Width 3, Feather 0 gives L 1.414 and M 1. Without it L is 0 and the ring is widened by the
// diagonal instead, so Width 1 gives M 0.707.
TZones Zones(float Width, float Feather, bool AntiAlias)
{
    if (AntiAlias) return {Feather / 2 + Sqrt2, Width > 1 ? (Width - 1) / 2 : 0};
    return {0, (Width + Sqrt2 - 1) / 2};
}

// Squares the linear coverage, so the edge falls off quadratically: F 0.5 gives round(63.75) = 64,
// and values outside 0..1 clamp to 0 or 255.
int Ramp(float F)
{
    return int(std::clamp(std::nearbyint(F * F * 255), 0.0f, 255.0f));
}

// How the classes of pixels are painted; shared by the circle and the ellipse.
struct TPainter {
    TColor32 Color, FillColor;
    bool HasFill, Blend;

    void Put(TColor32& Pixel, TColor32 C) const
    {
        if (Blend)
            MergePixel(C, Pixel);
        else
            Pixel = C;
    }
    void Fill(TColor32& Pixel) const
    {
        if (HasFill) Put(Pixel, FillColor);
    }
    void Ring(TColor32& Pixel) const { Put(Pixel, Color); }
    // The colour at coverage C.
    void Soft(TColor32& Pixel, int C) const
    {
        // The coverage goes in the low byte of MergePixel's master alpha. Without Blend the pixel
        // is overwritten, so zero coverage writes Color with alpha 0.
        if (Blend) {
            // Nothing to merge: the pixel stays as it is, even a transparent one.
            if (C > 0) MergePixel(Color, Pixel, 0xFF00u | uint32_t(C));
        } else
            Pixel = SetAlpha(Color, int(Div255(uint32_t(AlphaComponent(Color)) * uint32_t(C))));
    }
    // Inside the ring the soft edge lies over the fill, when there is one.
    void InnerSoft(TColor32& Pixel, int C) const
    {
        if (!HasFill) {
            Soft(Pixel, C);
            return;
        }
        // The edge is merged onto the fill colour at coverage C and the result is painted as one
        // colour, so the fill, not the old pixel, shows where coverage is low.
        TColor32 over = FillColor;
        MergePixel(Color, over, 0xFF00u | uint32_t(C));
        Put(Pixel, over);
    }
};

struct TCircleRow {
    float Rf2, Ri2, Ro2, Rs2, Ri, Ro, L;
    bool AntiAlias, OuterSoftOnly;
};

void CircleRow(TColor32* Row, float Dy2, const float* Dx2, int First, int Last, const TCircleRow& R,
               const TPainter& P)
{
    for (int x = First; x <= Last; ++x) {
        const float h = Dy2 + Dx2[x - First];
        TColor32& pixel = Row[x];
        if (h < R.Rf2)
            P.Fill(pixel);
        else if (R.AntiAlias && h < R.Ri2)
            P.InnerSoft(pixel, Ramp(1 - (R.Ri - std::sqrt(h)) / R.L));
        else if (h > R.Ro2 || R.OuterSoftOnly) {
            // OuterSoftOnly sends the ring band here as well, so a thin anti-aliased outline has
            // no solid pixels. The ramp is 255 at Ro and 0 at Rs; pixels beyond Rs, or any pixel
            // here without AntiAlias, are left alone.
            if (R.AntiAlias && h <= R.Rs2) P.Soft(pixel, Ramp(1 - (std::sqrt(h) - R.Ro) / R.L));
        } else
            P.Ring(pixel);
    }
}

struct TEllipseRow {
    float CenterX, CenterY, RadiusX, RadiusY, I, M, L;
    bool AntiAlias, OuterSoftOnly;
};

void EllipseRow(TColor32* Row, int Y, int First, int Last, const TEllipseRow& E, const TPainter& P)
{
    for (int x = First; x <= Last; ++x) {
        const float s = EllipseDistance(x, Y, E.CenterX, E.CenterY, E.RadiusX, E.RadiusY);
        TColor32& pixel = Row[x];
        if (s <= E.I)
            P.Fill(pixel);
        else if (E.AntiAlias && s <= -E.M)
            P.InnerSoft(pixel, Ramp(1 - (-E.M - s) / E.L));
        else if (s > E.M || E.OuterSoftOnly) {
            if (E.AntiAlias && s <= E.M + E.L) P.Soft(pixel, Ramp(1 - (s - E.M) / E.L));
        } else
            P.Ring(pixel);
    }
}

} // namespace

float EllipseDistance(int X, int Y, float CenterX, float CenterY, float RadiusX, float RadiusY)
{
    const float dx = float(X) - CenterX;
    const float dy = float(Y) - CenterY;
    // Without this case the division below would be by zero.
    if (dx == 0 && dy == 0) return -RadiusY;
    // s is the factor that moves the pixel along its ray onto the outline, so (1 - s) times its
    // distance is its offset from the outline. For a circle of radius 10 and the pixel (3, 4), s
    // is 2 and the result -5.
    const float s = RadiusX * RadiusY / std::sqrt((dx * RadiusY) * (dx * RadiusY) + (dy * RadiusX) * (dy * RadiusX));
    return (1 - s) * std::sqrt(dx * dx + dy * dy);
}

void DrawCircle32(TBitmap32& Bitmap, TColor32 Color, TColor32 FillColor, float X, float Y, float Radius, float Width,
                  float Feather, bool AntiAlias, bool Blend)
{
    if (Bitmap.Empty()) return;
    const TZones z = Zones(Width, Feather, AntiAlias);
    const float ro = Radius + z.M;
    const float rs = ro + z.L;
    const float ri = std::max(Radius - z.M, 0.0f);
    float rf = std::max(ri - z.L, 0.0f);
    const TPainter painter{Color, FillColor, AlphaComponent(FillColor) > 0, Blend};
    // A fill in the ring's own colour reaches ro, so the inner soft zone and the ring are painted
    // as fill.
    if (painter.HasFill && FillColor == Color) rf = ro;
    const int left = std::max(0, int(std::floor(X - rs)));
    const int right = std::min(Bitmap.Width() - 1, int(std::ceil(X + rs)));
    const int top = std::max(0, int(std::floor(Y - rs)));
    const int bottom = std::min(Bitmap.Height() - 1, int(std::ceil(Y + rs)));
    if (left <= right && top <= bottom) {
        std::vector<float> dx2(size_t(right - left + 1));
        for (int x = left; x <= right; ++x) dx2[size_t(x - left)] = (float(x) - X) * (float(x) - X);
        const TCircleRow row{rf * rf, ri * ri, ro * ro, rs * rs, ri, ro, z.L, AntiAlias, AntiAlias && Width <= 1};
        for (int y = top; y <= bottom; ++y)
            CircleRow(Bitmap.ScanLine(y), (float(y) - Y) * (float(y) - Y), dx2.data(), left, right, row, painter);
    }
    Bitmap.Changed();
}

void DrawEllipse32(TBitmap32& Bitmap, TColor32 Color, TColor32 FillColor, float X, float Y, float RadiusX,
                   float RadiusY, float Width, float Feather, bool AntiAlias, bool Blend)
{
    if (RadiusX == 0 || RadiusY == 0 || Bitmap.Empty()) return;
    RadiusX = std::abs(RadiusX);
    RadiusY = std::abs(RadiusY);
    const TZones z = Zones(Width, Feather, AntiAlias);
    const TPainter painter{Color, FillColor, AlphaComponent(FillColor) > 0, Blend};
    // As in the circle, a fill in the ring's colour reaches the ring's outer edge; otherwise it
    // stops where the inner soft zone begins.
    const float inner = painter.HasFill && FillColor == Color ? z.M : -z.M - z.L;
    const int left = std::max(0, int(std::floor(X - RadiusX - z.M - z.L)));
    const int right = std::min(Bitmap.Width() - 1, int(std::ceil(X + RadiusX + z.M + z.L)));
    const int top = std::max(0, int(std::floor(Y - RadiusY - z.M - z.L)));
    const int bottom = std::min(Bitmap.Height() - 1, int(std::ceil(Y + RadiusY + z.M + z.L)));
    const TEllipseRow row{X, Y, RadiusX, RadiusY, inner, z.M, z.L, AntiAlias, AntiAlias && Width <= 1};
    for (int y = top; y <= bottom && left <= right; ++y) EllipseRow(Bitmap.ScanLine(y), y, left, right, row, painter);
    Bitmap.Changed();
}
