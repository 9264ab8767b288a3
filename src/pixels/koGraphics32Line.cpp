/*
 * Draws lines into 32-bit bitmaps: bands of any width, covered pixel by pixel according to their
 * distance from the segment, and one-pixel anti-aliased lines. DrawWideLine32 orders the ends and
 * packs its settings into TWideLine. For each row, RowReach bounds the columns near the band;
 * DrawWideLineRow then measures every pixel in that span with SegmentDistance, turns the distance
 * into coverage with EdgeCoverage and writes it with PutCovered. DrawLineAA32 is separate: it
 * steps along the longer axis and splits the colour between the two nearest pixels.
 */
#include "koGraphics32Line.h"

#include "platform/PixelCombine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// What a row of the wide line needs; one call per row keeps the pixel loop free of indirection.
struct TWideLine {
    int X1, Y1, X2, Y2;
    float Half; // Width / 2 - 0.5: the distance up to which a pixel is fully covered
    TColor32 Color;
    bool Blend, AntiAlias, RoundCaps;
};

// The width beyond Half over which coverage falls from 255 to 0.
constexpr float SoftZone = 1.5f;

void PutCovered(TColor32& Pixel, TColor32 Color, uint32_t Coverage, bool Blend)
{
    if (Blend) {
        MergePixel(Color, Pixel, 0xFF00u | Coverage);
    } else {
        // 32897 / 2^23 is close to 1 / 255, so this is alpha * coverage / 255: 255 and 255 give
        // 255, 128 and 255 give 128. The product stays within 32 bits.
        const uint32_t alpha = ((Color >> 24) * Coverage * 32897u) >> 23;
        Pixel = (Color & 0x00FFFFFFu) | (alpha << 24);
    }
}

void DrawWideLineRow(TColor32* Row, int Y, int First, int Last, const TWideLine& L)
{
    for (int x = First; x <= Last; ++x) {
        float t = 0;
        // Negative inside the fully covered band, and how far past it the pixel lies otherwise.
        const float d = SegmentDistance(x, Y, L.X1, L.Y1, L.X2, L.Y2, t) - L.Half;
        // A projection outside 0..1 means an end is the nearest point; square caps drop those
        // pixels, while round caps keep the end discs.
        if (!L.RoundCaps && (t < 0 || t > 1)) continue;
        // With Width 4, Half is 1.5, so a pixel 2.25 away has d 0.75 and gets coverage round(0.25
        // * 255) = 64.
        int c = d <= 0 ? 255 : d >= SoftZone ? 0 : EdgeCoverage(SoftZone, d);
        if (!L.AntiAlias) c = c >= 127 ? 255 : 0;
        if (c == 0) continue;
        PutCovered(Row[x], L.Color, uint32_t(c), L.Blend);
    }
}

// The columns of row Y within Reach of the segment, as reals: the band is a capsule, convex, so its
// row is one interval, the hull of the two end discs and the straight part.
bool RowReach(const TWideLine& L, double Y, double Reach, double& Lo, double& Hi)
{
    // Starts as an empty interval, so a row that no part of the band reaches returns false.
    Lo = HUGE_VAL;
    Hi = -HUGE_VAL;
    // Each end disc of radius Reach adds its chord at row Y.
    const auto disc = [&](double Px, double Py) {
        const double dy = Y - Py;
        if (std::abs(dy) > Reach) return;
        const double w = std::sqrt(Reach * Reach - dy * dy);
        Lo = std::min(Lo, Px - w);
        Hi = std::max(Hi, Px + w);
    };
    disc(L.X1, L.Y1);
    disc(L.X2, L.Y2);
    const double dx = double(L.X2) - L.X1;
    const double dy = double(L.Y2) - L.Y1;
    const double len2 = dx * dx + dy * dy;
    if (len2 > 0) {
        const double ry = Y - L.Y1;
        double a, b;
        // A horizontal segment within Reach of the row spans its ends; the discs add the parts
        // beyond them.
        if (dy == 0) {
            if (std::abs(ry) > Reach) return Lo <= Hi;
            a = std::min(L.X1, L.X2);
            b = std::max(L.X1, L.X2);
        } else {
            const double len = std::sqrt(len2);
            // Across the segment: |(x - X1) dy - ry dx| <= Reach len.
            double p = (ry * dx - Reach * len) / dy, q = (ry * dx + Reach * len) / dy;
            a = L.X1 + std::min(p, q);
            b = L.X1 + std::max(p, q);
            // Along it: 0 <= (x - X1) dx + ry dy <= len2.
            if (dx == 0) {
                // A vertical segment's straight part covers only rows between its ends; other rows
                // get only the discs.
                if (ry * dy < 0 || ry * dy > len2) return Lo <= Hi;
            } else {
                p = -ry * dy / dx;
                q = (len2 - ry * dy) / dx;
                a = std::max(a, L.X1 + std::min(p, q));
                b = std::min(b, L.X1 + std::max(p, q));
            }
        }
        // a above b means the straight part misses this row.
        if (a <= b) {
            Lo = std::min(Lo, a);
            Hi = std::max(Hi, b);
        }
    }
    return Lo <= Hi;
}

} // namespace

// Projects the pixel onto the segment's line and clamps to the nearer end. On (0,0)-(10,0), pixel
// (5,3) gives T 0.5 and distance 3; pixel (12,0) gives T 1.2 and distance 2, measured from the
// second end.
float SegmentDistance(int X, int Y, int X1, int Y1, int X2, int Y2, float& T)
{
    const float dx = float(X2 - X1);
    const float dy = float(Y2 - Y1);
    const float px = float(X - X1);
    const float py = float(Y - Y1);
    const float len2 = dx * dx + dy * dy;
    if (len2 == 0) {
        T = 0;
        return std::sqrt(px * px + py * py);
    }
    T = (px * dx + py * dy) / len2;
    if (T <= 0) return std::sqrt(px * px + py * py);
    if (T >= 1) {
        const float qx = float(X - X2), qy = float(Y - Y2);
        return std::sqrt(qx * qx + qy * qy);
    }
    const float ex = px - T * dx, ey = py - T * dy;
    return std::sqrt(ex * ex + ey * ey);
}

int EdgeCoverage(float Zone, float D)
{
    // Callers keep D within 0..Zone, where f runs from 1 to 0. Zone 1.5 with D 0.75 gives 64.
    const float f = 1 - D / Zone;
    const float c = std::nearbyint(f * f * 255);
    return int(std::clamp(c, 0.0f, 255.0f));
}

void DrawWideLine32(TBitmap32& Bitmap, int X1, int Y1, int X2, int Y2, float Width, TColor32 Color, bool Blend,
                    bool AntiAlias, bool RoundCaps)
{
    // The negated comparison also rejects a NaN width.
    if (!(Width >= 0.1f) || Bitmap.Empty()) return;
    // After this, Y1 <= Y2 for every input, which top and bottom below rely on.
    if ((X1 >= X2 && Y2 < Y1) || (X2 >= X1 && Y1 >= Y2)) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    const TWideLine line{X1, Y1, X2, Y2, Width / 2 - 0.5f, Color, Blend, AntiAlias, RoundCaps};
    // Half the width plus the soft edge and slack: Width 5 gives 5.
    const int margin = int(std::ceil(Width / 2 + 2));
    const int top = std::max(0, Y1 - margin);
    const int bottom = std::min(Bitmap.Height() - 1, Y2 + margin);
    const int left = std::max(0, std::min(X1, X2) - margin);
    const int right = std::min(Bitmap.Width() - 1, std::max(X1, X2) + margin);
    // Nothing beyond the soft edge is drawn; a pixel of slack on each side absorbs the rounding of the
    // reals, and every pixel of the span is still measured exactly.
    const double reach = double(line.Half) + SoftZone;
    for (int y = top; y <= bottom; ++y) {
        double lo, hi;
        if (!RowReach(line, y, reach, lo, hi)) continue;
        const int first = int(std::max<double>(left, std::floor(lo) - 1));
        const int last = int(std::min<double>(right, std::ceil(hi) + 1));
        if (first <= last) DrawWideLineRow(Bitmap.ScanLine(y), y, first, last, line);
    }
    // Signalled once, after all rows have been drawn.
    Bitmap.Changed();
}

void DrawLineAA32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color)
{
    // Skips zero coverage and pixels off the bitmap, so the line may run past the edges.
    const auto put = [&](int X, int Y, uint32_t Coverage) {
        if (Coverage == 0 || X < 0 || Y < 0 || X >= Bitmap.Width() || Y >= Bitmap.Height()) return;
        MergePixel(Color, Bitmap.ScanLine(Y)[X], 0xFF00u | Coverage);
    };
    const int dx = To.x() - From.x();
    const int dy = To.y() - From.y();
    const int n = std::max(std::abs(dx), std::abs(dy));
    // Coincident ends draw a single fully covered pixel.
    if (n == 0) {
        put(From.x(), From.y(), 255);
        Bitmap.Changed();
        return;
    }
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    const int sign = (horizontal ? dx : dy) < 0 ? -1 : 1;
    // The minor-axis step per pixel: (0,0) to (4,1) steps x by 1 with slope 0.25.
    const double slope = double(horizontal ? dy : dx) / n;
    for (int i = 0; i <= n; ++i) {
        const int major = (horizontal ? From.x() : From.y()) + sign * i;
        const double minor = (horizontal ? From.y() : From.x()) + slope * i;
        const double base = std::floor(minor);
        // The fractional part goes to the farther pixel: at step 2 of that line, minor is 0.5, so
        // y 1 gets 128 and y 0 gets 127.
        const uint32_t upper = uint32_t(std::lround((minor - base) * 255));
        const int m = int(base);
        if (horizontal) {
            put(major, m, 255 - upper);
            put(major, m + 1, upper);
        } else {
            put(m, major, 255 - upper);
            put(m + 1, major, upper);
        }
    }
    Bitmap.Changed();
}
