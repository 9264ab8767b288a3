/*
 * Steps along each segment at intervals of at most one pixel and splats one anti-aliased sample
 * per step, taking the next pattern colour for each.
 */
#include "Stipple32.h"

#include "PixelCombine.h"

#include <algorithm>
#include <cmath>

namespace {

void Splat(TBitmap32& Bitmap, double X, double Y, TColor32 Color)
{
    // Shifting by half a pixel puts pixel centres on integers. At (4.0, 2.5), ix is 3 and fx is
    // 0.5, so pixels 3 and 4 of row 2 each get half the alpha.
    const double sx = X - 0.5, sy = Y - 0.5;
    const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
    const double fx = sx - ix, fy = sy - iy;
    const double shares[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const int alpha = AlphaComponent(Color);
    for (int k = 0; k < 4; ++k) {
        const int x = ix + (k & 1), y = iy + (k >> 1);
        if (x < 0 || y < 0 || x >= Bitmap.Width() || y >= Bitmap.Height()) continue;
        const int a = int(std::lround(alpha * shares[k]));
        if (a == 0) continue;
        MergePixel(SetAlpha(Color, a), Bitmap.ScanLine(y)[x]);
    }
}

} // namespace

void DrawStippledPolylineAA(TBitmap32& Bitmap, const std::vector<QPointF>& Points, bool Closed,
                            const std::vector<TColor32>& Pattern)
{
    if (Points.size() < 2 || Pattern.empty() || Bitmap.Empty()) return;
    // The counter runs on across segments, so the pattern flows around corners. A 3.2-pixel
    // segment takes 4 samples, 0.8 apart.
    size_t counter = 0;
    const size_t segments = Closed ? Points.size() : Points.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const QPointF a = Points[i], b = Points[(i + 1) % Points.size()];
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const int steps = std::max(1, int(std::ceil(std::hypot(dx, dy))));
        for (int s = 0; s < steps; ++s, ++counter) {
            const double t = double(s) / steps;
            Splat(Bitmap, a.x() + dx * t, a.y() + dy * t, Pattern[counter % Pattern.size()]);
        }
    }
}
