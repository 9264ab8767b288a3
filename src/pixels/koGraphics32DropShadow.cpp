/*
 * Draws a soft drop shadow along the right and bottom edges of a rectangle. It cuts pieces from a
 * 64 x 64 shadow tile that is built once into the caller's cache, turned into black with varying
 * alpha, and reused. Rectangles under 32 pixels on a side get two flat bands instead.
 */
#include "koGraphics32DropShadow.h"

#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int ShadowSize = 64;
constexpr int Band = 16;

double Smooth(double u)
{
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// How much of the shadow reaches coordinate T of the picture along one axis.
double Reach(int T)
{
    // Smooth is a clamped smoothstep sampled at the pixel's centre: T 48 gives about 0.997 and T
    // 63 about 0.003.
    if (T >= ShadowSize - Band) return Smooth((ShadowSize - T - 0.5) / Band); // fading outwards
    if (T < Band) return Smooth((T + 0.5) / Band);                            // the far ends fade in
    return 1;
}

QRect Clipped(const QRect& R, const TBitmap32& Dest, const QRect* Clip)
{
    QRect r = R & QRect(0, 0, Dest.Width(), Dest.Height());
    if (Clip) r &= *Clip;
    return r;
}

void FillBlended(TBitmap32& Dest, const QRect& R, TColor32 Color, const QRect* Clip)
{
    const QRect r = Clipped(R, Dest, Clip);
    for (int y = r.top(); y < r.top() + r.height(); ++y) {
        TColor32* row = Dest.ScanLine(y) + r.left();
        for (int i = 0; i < r.width(); ++i) MergePixel(Color, row[i]);
    }
}

// Draws Part of Src with its top-left at (X, Y), merged with master alpha M.
void DrawPart(TBitmap32& Dest, int X, int Y, const TBitmap32& Src, const QRect& Part, uint8_t M, const QRect* Clip)
{
    if (Part.isEmpty()) return;
    const QRect r = Clipped(QRect(X, Y, Part.width(), Part.height()), Dest, Clip);
    const TColor32 master = TColor32(M) | 0xFF00;
    for (int y = r.top(); y < r.top() + r.height(); ++y) {
        // The source row and column move with any clipping of the destination's top and left.
        const TColor32* src = Src.ScanLine(Part.top() + y - Y) + Part.left() + (r.left() - X);
        CombineLine(src, Dest.ScanLine(y) + r.left(), r.width(), master, {});
    }
}

} // namespace

TBitmap32 ShadowPicture()
{
    TBitmap32 picture(ShadowSize, ShadowSize);
    const int square = ShadowSize - Band;
    for (int y = 0; y < ShadowSize; ++y) {
        TColor32* row = picture.ScanLine(y);
        for (int x = 0; x < ShadowSize; ++x) {
            int grey = 255;
            // Only the right and bottom 16-pixel bands are shaded. The darkest grey is 255 - 235 =
            // 20, and the top-left 48 x 48 square stays white.
            if (x >= square || y >= square) grey = 255 - int(std::lround(235 * Reach(x) * Reach(y)));
            row[x] = Color32(grey, grey, grey);
        }
    }
    return picture;
}

void DrawDropShadow(std::unique_ptr<TBitmap32>& ShadowBitmap, TBitmap32& Dest, const QRect& Rect, uint8_t Opacity,
                    TColor32 Color, int Offset, const QRect* Clip)
{
    const int left = Rect.left(), top = Rect.top();
    const int right = Rect.left() + Rect.width(), bottom = Rect.top() + Rect.height();
    // These QRects include both corner points, so each band is Offset + 1 pixels wide. Color is
    // used only on this path.
    if (Rect.height() < 32 || Rect.width() < 32) {
        FillBlended(Dest, QRect(QPoint(right, top + Offset), QPoint(right + Offset, bottom + Offset)), Color, Clip);
        FillBlended(Dest, QRect(QPoint(left + Offset, bottom), QPoint(right - 1, bottom + Offset)), Color, Clip);
        return;
    }
    // Made once per cache: converting an already converted shadow again would turn it solid black.
    if (!ShadowBitmap) {
        ShadowBitmap = std::make_unique<TBitmap32>(ShadowPicture());
        if (ShadowBitmap->Width() != ShadowSize || ShadowBitmap->Height() != ShadowSize)
            throw EAssertionFailed(QStringLiteral("Assertion failure"));
        for (int y = 0; y < ShadowSize; ++y) {
            TColor32* row = ShadowBitmap->ScanLine(y);
            // Blue is inverted into alpha and the colour bits are zeroed, so white becomes fully
            // transparent and grey 20 becomes black with alpha 235.
            for (int x = 0; x < ShadowSize; ++x) row[x] = TColor32(255 - BlueComponent(row[x])) << 24;
        }
    }
    const TBitmap32& shadow = *ShadowBitmap;
    DrawPart(Dest, right, top, shadow, QRect(48, 0, 16, 16), Opacity, Clip);
    DrawPart(Dest, left, bottom, shadow, QRect(0, 48, 16, 16), Opacity, Clip);
    // The 32 x 32 corner block straddles the rectangle's corner. Its top-left quarter is
    // transparent, so only its bands show.
    DrawPart(Dest, right - 16, bottom - 16, shadow, QRect(32, 32, 32, 32), Opacity, Clip);

    int partBottom = 32;
    for (int y = top + 16; y < bottom - 16; y += 16) {
        // The last strip is shortened to end where the corner block begins: with top 0 and bottom
        // 40 it covers rows 16 to 23, and the corner starts at 24.
        if (y + 32 > bottom) partBottom -= y + 32 - bottom;
        if (partBottom <= 16) break;
        DrawPart(Dest, right, y, shadow, QRect(QPoint(48, 16), QPoint(63, partBottom - 1)), Opacity, Clip);
    }
    int partRight = 32;
    for (int x = left + 16; x < right - 16; x += 16) {
        if (x + 32 > right) partRight -= x + 32 - right;
        if (partRight <= 16) break;
        DrawPart(Dest, x, bottom, shadow, QRect(QPoint(16, 48), QPoint(partRight - 1, 63)), Opacity, Clip);
    }
}
