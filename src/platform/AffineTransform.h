#pragma once

// A plane transformation by a 3 x 3 matrix (the last row 0, 0, 1) over a source rectangle: rotations
// and translations composed in the order they are applied, the bounds of the transformed rectangle, and
// the mapping in both directions. Coordinates are continuous: pixel (x, y) covers [x, x + 1) x [y, y + 1).

#include <QPointF>
#include <QRectF>

class TAffineTransformation
{
public:
    TAffineTransformation() { Clear(); }

    // Back to the identity.
    void Clear();
    // Turns by Alpha degrees about (Cx, Cy); positive turns counter-clockwise on screen (y points down).
    void Rotate(double Alpha, double Cx = 0, double Cy = 0);
    void Translate(double Dx, double Dy);
    void Scale(double Sx, double Sy);

    QRectF SrcRect() const { return FSrcRect; }
    void SetSrcRect(const QRectF& Value) { FSrcRect = Value; }

    QPointF Transform(const QPointF& P) const;
    // Source point of destination point P; the identity is returned for a singular matrix.
    QPointF ReverseTransform(const QPointF& P) const;
    // The smallest rectangle holding the four transformed corners of SrcRect.
    QRectF GetTransformedBounds() const;

    // Row-major: x' = M[0][0] x + M[0][1] y + M[0][2]; y' = M[1][0] x + M[1][1] y + M[1][2].
    double M[2][3];

private:
    void Multiply(const double A[2][3]);

    QRectF FSrcRect;
};
