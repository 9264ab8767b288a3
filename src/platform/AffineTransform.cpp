/*
 * Keeps a 2x3 affine matrix that Rotate, Scale and Translate compose in call order, each new step
 * applied after those before it. Transform maps a point forward. ReverseTransform maps it back by
 * solving the 2x2 linear part. GetTransformedBounds runs the source rectangle's corners through
 * the same matrix.
 */
#include "AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void TAffineTransformation::Clear()
{
    M[0][0] = 1; M[0][1] = 0; M[0][2] = 0;
    M[1][0] = 0; M[1][1] = 1; M[1][2] = 0;
}

// This := A * This, so A is applied after what was there.
void TAffineTransformation::Multiply(const double A[2][3])
{
    // The products go to a temporary because each entry of the result reads several entries of M.
    double r[2][3];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = A[i][0] * M[0][j] + A[i][1] * M[1][j];
        // For j = 2 the sum applies A's linear part to M's translation column, and A's own
        // translation is added after it: with A the identity plus (5, 0), an old offset (1, 2)
        // becomes (6, 2).
        r[i][2] += A[i][2];
    }
    std::copy(&r[0][0], &r[0][0] + 6, &M[0][0]);
}

void TAffineTransformation::Rotate(double Alpha, double Cx, double Cy)
{
    // The centre is moved to the origin, turned and moved back. With centre (10, 0) and 90
    // degrees, (11, 0) goes to (1, 0), then (0, -1), then (10, -1).
    Translate(-Cx, -Cy);
    const double radians = Alpha * std::numbers::pi / 180.0;
    double s = std::sin(radians), c = std::cos(radians);
    // Whole quarter turns map pixel centres onto pixel centres exactly.
    if (std::fmod(Alpha, 90.0) == 0) {
        // At 90 degrees cos comes out near 6e-17 rather than 0, and rounding makes it exactly 0.
        // std::fmod also gives 0 for -90 and 270.
        s = std::round(s);
        c = std::round(c);
    }
    // y points down, so a counter-clockwise turn on screen takes (1, 0) to (0, -1).
    const double a[2][3] = {{c, s, 0}, {-s, c, 0}};
    Multiply(a);
    Translate(Cx, Cy);
}

void TAffineTransformation::Translate(double Dx, double Dy)
{
    M[0][2] += Dx;
    M[1][2] += Dy;
}

void TAffineTransformation::Scale(double Sx, double Sy)
{
    const double a[2][3] = {{Sx, 0, 0}, {0, Sy, 0}};
    Multiply(a);
}

QPointF TAffineTransformation::Transform(const QPointF& P) const
{
    return {M[0][0] * P.x() + M[0][1] * P.y() + M[0][2], M[1][0] * P.x() + M[1][1] * P.y() + M[1][2]};
}

QPointF TAffineTransformation::ReverseTransform(const QPointF& P) const
{
    // The translation is taken off first, then the linear part is inverted by Cramer's rule. A
    // zero determinant, as after a scale by 0, returns P unchanged.
    const double det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    if (det == 0) return P;
    const double x = P.x() - M[0][2], y = P.y() - M[1][2];
    return {(M[1][1] * x - M[0][1] * y) / det, (M[0][0] * y - M[1][0] * x) / det};
}

QRectF TAffineTransformation::GetTransformedBounds() const
{
    const QPointF corners[4] = {Transform(FSrcRect.topLeft()), Transform({FSrcRect.right(), FSrcRect.top()}),
                                Transform(FSrcRect.bottomRight()), Transform({FSrcRect.left(), FSrcRect.bottom()})};
    double x0 = corners[0].x(), x1 = x0, y0 = corners[0].y(), y1 = y0;
    for (const QPointF& p : corners) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}
