/*
 * Implements the brush engines: dab placement, the bitmap and smudge brushes, the stroke stepper,
 * and the liquify brush with its weight map and bilinear sampler. TBrushLine calls a brush's Draw
 * at each dab position along a path. The bitmap brush merges its image there; the smudge brush
 * carries the dab area through its finger and paper bitmaps. The mapped brush adds 16.16
 * displacements into a field that lasts the whole stroke and re-renders pixels from the bitmap it
 * kept at BeginBrush, so without BeginBrush its field is empty and Draw changes no pixel.
 * TBrushMap recomputes its weights only when Bits is read after a setting changed.
 */
#include "koGraphics32Brush.h"

#include "koGraphics32Line.h"

#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"
#include "platform/PolygonCoverage.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// Copies the part of Src's Rect (in Src's coordinates) that lies inside Src into Dst with Rect's top-left
// at Dst's (0, 0); Dst pixels outside Src keep their values.
void CopyIn(TBitmap32& Dst, const TBitmap32& Src, const QRect& Rect)
{
    // Only the overlap with Src is copied, so a dab hanging over the image edge leaves those Dst
    // pixels as they were.
    const QRect clip = Rect & QRect(0, 0, Src.Width(), Src.Height());
    if (clip.isEmpty()) return;
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        std::copy_n(Src.ScanLine(y) + clip.left(), clip.width(), Dst.ScanLine(y - Rect.top()) + clip.left() - Rect.left());
}

// The reverse of CopyIn: Src (Rect's size) goes back onto Dst at Rect, clipped to Dst, without blending.
void CopyOut(TBitmap32& Dst, const TBitmap32& Src, const QRect& Rect)
{
    const QRect clip = Rect & QRect(0, 0, Dst.Width(), Dst.Height());
    if (clip.isEmpty()) return;
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        std::copy_n(Src.ScanLine(y - Rect.top()) + clip.left() - Rect.left(), clip.width(), Dst.ScanLine(y) + clip.left());
}

// (x + 127) / 255: a weighted sum of two bytes back to a byte, rounded to nearest.
inline uint32_t Div255Round(uint32_t x)
{
    return Div255(x + 127);
}

// The finger takes up each smudged pixel at once, so the colour it lays on the next dab is what it
// just left on this one.
void SmudgeLine(TColor32* Finger, TColor32* Paper, const TColor32* Mask, int Count, int P)
{
    for (int i = 0; i < Count; ++i) {
        SmudgePixel(Finger[i], Paper[i], int(Mask[i] >> 24), P);
        Finger[i] = Paper[i];
    }
}

// A 16.16 product, with the intermediate in 64 bits so that it cannot overflow: 0x8000 (0.5) times
// 0x20000 (2.0) gives 0x10000 (1.0).
inline int32_t FixedMul(int32_t A, int32_t B)
{
    return int32_t((int64_t(A) * B) >> 16);
}

} // namespace

// For X = 10, Width = 5: ceil(7.5) = 8, so columns 8..12 are covered and 10 is the middle one.
QPoint DabOrigin(float X, float Y, int Width, int Height)
{
    return QPoint(int(std::ceil(X - float(Width) / 2)), int(std::ceil(Y - float(Height) / 2)));
}

// --- TBitmapBrush ---

TBitmapBrush::TBitmapBrush(int Width, int Height)
    : FBitmap(std::max(Width, 0), std::max(Height, 0))
{
}

void TBitmapBrush::Draw(TBitmap32& Bitmap, float X, float Y)
{
    // Dab row y - origin.y is merged onto bitmap row y, starting clip.left - origin.x pixels into
    // the dab image.
    const QPoint origin = DabOrigin(X, Y, Width(), Height());
    const QRect dab(origin, QSize(Width(), Height()));
    const QRect clip = dab & QRect(0, 0, Bitmap.Width(), Bitmap.Height());
    if (clip.isEmpty()) return;
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        MergeLine(FBitmap.ScanLine(y - origin.y()) + clip.left() - origin.x(), Bitmap.ScanLine(y) + clip.left(),
                  clip.width(), 0xFFFF);
}

void TBitmapBrush::DrawPreview(TBitmap32& Bitmap)
{
    // Clipped to the smaller of the two sizes in each direction, so a preview bitmap smaller than
    // the dab takes only its top-left part.
    const int width = std::min(Width(), Bitmap.Width());
    for (int y = 0; y < std::min(Height(), Bitmap.Height()); ++y)
        MergeLine(FBitmap.ScanLine(y), Bitmap.ScanLine(y), width, 0xFFFF);
}

// --- Smudge ---

void SmudgePixel(TColor32 F, TColor32& B, int M, int P)
{
    // c is the share of the finger colour. For M = 255 and P = 128, c is about 128. At 0 the paper
    // stays as it is; at 255 the finger replaces it.
    const int c = MulDiv(M, P, 255);
    if (c <= 0) return;
    if (c >= 255) {
        B = F;
        return;
    }
    const uint32_t rest = uint32_t(255 - c);
    // A transparent finger only fades the paper's alpha and keeps its colour, so colour with no
    // alpha does not get mixed in.
    if (AlphaComponent(F) == 0) {
        B = SetAlpha(B, int(Div255Round(uint32_t(AlphaComponent(B)) * rest)));
        return;
    }
    // On transparent paper the finger's colour is taken whole and only its alpha is scaled by c.
    if (AlphaComponent(B) == 0) {
        B = SetAlpha(F, int(Div255Round(uint32_t(AlphaComponent(F)) * uint32_t(c))));
        return;
    }
    // Each of the four bytes is mixed linearly: f = 200, b = 100, c = 128 gives (25600 + 12700 +
    // 127) / 255 = 150.
    TColor32 result = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const uint32_t f = (F >> shift) & 0xFF;
        const uint32_t b = (B >> shift) & 0xFF;
        result |= Div255Round(f * uint32_t(c) + b * rest) << shift;
    }
    B = result;
}

void Smudge(TBitmap32& Finger, TBitmap32& Paper, int P, const TBitmap32& Mask)
{
    ATELIER_ASSERT(Finger.Width() == Paper.Width() && Finger.Height() == Paper.Height() &&
                   Mask.Width() == Paper.Width() && Mask.Height() == Paper.Height());
    for (int y = 0; y < Paper.Height(); ++y)
        SmudgeLine(Finger.ScanLine(y), Paper.ScanLine(y), Mask.ScanLine(y), Paper.Width(), P);
}

TSmudgeBrush::TSmudgeBrush(int Width, int Height)
    : TBitmapBrush(Width, Height)
{
}

// The pressure, held as 0..100, is scaled to 0..255; the alpha of the dab image FBitmap is the
// footprint mask.
void TSmudgeBrush::Draw(TBitmap32& Bitmap, float X, float Y)
{
    const QRect dab(DabOrigin(X, Y, Width(), Height()), QSize(Width(), Height()));
    // Sizes the finger and paper bitmaps and loads the finger with the image under the first dab;
    // nothing is painted on this call.
    if (FFirst) {
        FFinger.SetSize(Width(), Height());
        FPaper.SetSize(Width(), Height());
        FFirst = false;
        CopyIn(FFinger, Bitmap, dab);
        return;
    }
    // Paper pixels outside the image keep their previous values, and CopyOut does not write them
    // back.
    CopyIn(FPaper, Bitmap, dab);
    Smudge(FFinger, FPaper, MulDiv(FPressure, 255, 100), FBitmap);
    CopyOut(Bitmap, FPaper, dab);
}

// --- TBrushLine ---

TBrushLine::TBrushLine(TBitmap32& Bitmap, float Step, TCustomBrush& Brush)
    : FBitmap(&Bitmap)
    , FBrush(&Brush)
    , FStep(Step)
{
    ATELIER_ASSERT(Step > 0);
}

// Painting a dab resets the carried distance, so the next dab lands a full Step further along.
void TBrushLine::MoveTo(float X, float Y, bool Paint)
{
    FLastX = X;
    FLastY = Y;
    if (Paint) {
        FBrush->Draw(*FBitmap, X, Y);
        FOffset = 0;
    }
}

// FOffset is the distance gone since the last dab. Without Restart the start is moved back by it,
// so dabs keep even spacing across segments. For Step 10, FOffset 4 and a segment of 25: c = 29, n
// = 2, dabs land at 6 and 16 along the segment, and 9 is carried over. With Restart they land at
// 10 and 20, and 5 is carried over.
void TBrushLine::LineTo(float X, float Y, bool Restart)
{
    const float dx = X - FLastX;
    const float dy = Y - FLastY;
    if (dx == 0 && dy == 0) return;
    const float d = std::sqrt(dx * dx + dy * dy);
    // dx and dy can be too small for their squares to register, so the length can still be 0 after
    // the first test.
    if (d == 0) return;
    float startX = FLastX;
    float startY = FLastY;
    float c = d;
    if (!Restart) {
        startX -= dx * FOffset / d;
        startY -= dy * FOffset / d;
        c = d + FOffset;
    }
    const float sx = dx * FStep / d;
    const float sy = dy * FStep / d;
    const int n = int(c / FStep);
    FOffset = c - float(n) * FStep;
    for (int k = 1; k <= n; ++k) FBrush->Draw(*FBitmap, startX + float(k) * sx, startY + float(k) * sy);
    FLastX = X;
    FLastY = Y;
}

// --- TBrushMap ---

void TBrushMap::SetSize(int Width, int Height)
{
    // The new block is built before the swap, so a failed allocation leaves the old weights and
    // size in place and reports the failure as an Exception.
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    try {
        std::vector<int32_t> bits(size_t(Width) * size_t(Height));
        FBits.swap(bits);
    } catch (const std::bad_alloc&) {
        throw Exception(QStringLiteral("Can't allocate MappedBrush"));
    } catch (const std::length_error&) {
        throw Exception(QStringLiteral("Can't allocate MappedBrush"));
    }
    FWidth = Width;
    FHeight = Height;
    FNeedUpdate = true;
}

void TBrushMap::SetPressure(float Value)
{
    FPressure = Value;
    FNeedUpdate = true;
}

void TBrushMap::SetPinch(float Value)
{
    FPinch = std::clamp(Value, -1.0f, 1.0f);
    FNeedUpdate = true;
}

const int32_t* TBrushMap::Bits()
{
    if (FNeedUpdate) Update();
    return FBits.data();
}

// c is 1 at the centre and falls to 0 at distance 1 and beyond. Pinch 1 gives weight 0 everywhere.
// Pinch -1 gives full pressure wherever c is not 0 in 16.16, a hard disc. Otherwise the exponent d
// is 1 / (1 - Pinch) above 0 and Pinch + 1 below. Pinch 0 makes d = 1 and the weight c x Pressure,
// a cone. Pinch 0.5 gives d = 2: at c = 0.5, b = sqrt(0.75) = 0.866, so the weight is 0.134 x
// Pressure.
float TBrushMap::CalcWeight(float X, float Y) const
{
    const float c = std::clamp(1.0f - std::sqrt(X * X + Y * Y), 0.0f, 1.0f);
    float b;
    if (FPinch == 1.0f) {
        b = 1;
    } else if (FPinch == -1.0f) {
        b = RoundHalfEven(double(c) * 65536) == 0 ? 1.0f : 0.0f;
    } else {
        const float d = FPinch > 0 ? 1.0f / (1.0f - FPinch) : FPinch + 1.0f;
        b = std::pow(std::abs(1.0f - std::abs(std::pow(c, d))), 1.0f / d);
    }
    return std::clamp((1.0f - b) * FPressure, 0.0f, 1.0f);
}

void TBrushMap::Update()
{
    FNeedUpdate = false;
    if (FWidth < 1 || FHeight < 1) return;
    // Column 0 maps to -1 and column Width - 1 to +1. For Width 5, sx = 0.5 and x runs -1, -0.5,
    // 0, 0.5, 1. The 0.001 floor keeps a single column or row from dividing by zero.
    const float sx = 2.0f / std::max(float(FWidth - 1), 0.001f);
    const float sy = 2.0f / std::max(float(FHeight - 1), 0.001f);
    for (int j = 0; j < FHeight; ++j) {
        int32_t* row = FBits.data() + size_t(j) * FWidth;
        const float y = -1.0f + float(j) * sy;
        for (int i = 0; i < FWidth; ++i)
            row[i] = RoundHalfEven(double(CalcWeight(-1.0f + float(i) * sx, y)) * 65536);
    }
}

// --- TMappedBrush ---

TColor32 SampleBilinear(const TBitmap32& Source, int32_t X, int32_t Y)
{
    if (Source.Width() <= 0 || Source.Height() <= 0) return 0;
    // The integer part selects the top-left pixel; only the top 8 bits of the fraction are used. X
    // = 0x18000 (1.5) gives ix = 1 and fx = 128. The four weights always sum to 65536.
    const int ix = X >> 16;
    const int iy = Y >> 16;
    const uint32_t fx = (uint32_t(X) >> 8) & 0xFF;
    const uint32_t fy = (uint32_t(Y) >> 8) & 0xFF;
    const uint32_t weights[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
    const int dx[4] = {0, 1, 0, 1};
    const int dy[4] = {0, 0, 1, 1};
    // Sums of weight x alpha (at most 2^16 x 255) and of weight x alpha x channel (below 2^32).
    uint32_t sumA = 0, sumR = 0, sumG = 0, sumB = 0;
    for (int k = 0; k < 4; ++k) {
        if (weights[k] == 0) continue;
        // Beyond the border the edge pixels go on, so a distortion near it pulls in no transparency.
        const int x = std::clamp(ix + dx[k], 0, Source.Width() - 1), y = std::clamp(iy + dy[k], 0, Source.Height() - 1);
        const TColor32 p = Source.ScanLine(y)[x];
        const uint32_t wa = weights[k] * uint32_t(AlphaComponent(p));
        sumA += wa;
        sumR += wa * uint32_t(RedComponent(p));
        sumG += wa * uint32_t(GreenComponent(p));
        sumB += wa * uint32_t(BlueComponent(p));
    }
    // A window with no alpha gives transparent black. Otherwise colour is the alpha-weighted mean,
    // rounded, and alpha is the plain weighted mean rounded back from 16.16.
    if (sumA == 0) return 0;
    const uint32_t half = sumA / 2;
    return Color32(int((uint64_t(sumR) + half) / sumA), int((uint64_t(sumG) + half) / sumA),
                   int((uint64_t(sumB) + half) / sumA), int((sumA + 32768) >> 16));
}

TMappedBrush::TMappedBrush(int Width, int Height)
{
    FBrushMap.SetSize(Width, Height);
}

void TMappedBrush::BeginBrush(TBitmap32& Bitmap)
{
    // Render samples FSource, so every dab of the stroke reads the picture as it was here, not as
    // earlier dabs left it.
    FSource = Bitmap;
    FFieldWidth = FSource.Width();
    FFieldHeight = FSource.Height();
    FField.assign(size_t(FFieldWidth) * size_t(FFieldHeight), TFixedVector());
    FFirst = true;
}

void TMappedBrush::EndBrush()
{
    FSource = TBitmap32();
    // Swapping with an empty vector releases the field's memory, which clear alone would not do.
    std::vector<TFixedVector>().swap(FField);
    FFieldWidth = FFieldHeight = 0;
}

TFixedVector TMappedBrush::Displacement(int X, int Y) const
{
    if (X < 0 || Y < 0 || X >= FFieldWidth || Y >= FFieldHeight) return {};
    return FField[size_t(Y) * FFieldWidth + X];
}

void TMappedBrush::Draw(TBitmap32& Bitmap, float X, float Y)
{
    const int width = Width(), height = Height();
    // The corner is rounded half to even here, whereas DabOrigin takes the ceiling.
    const int left = RoundHalfEven(double(X - float(width) / 2));
    const int top = RoundHalfEven(double(Y - float(height) / 2));
    TFixedVector delta;
    // Warp stores the move from this dab back to the last one. Pixels therefore sample from where
    // the brush came from, and the picture is dragged along. The first dab of a stroke has no
    // move.
    if (FTransformation == btWarp) {
        if (FFirst) {
            FFirst = false;
        } else {
            delta.X = (FLastPos.x() - left) * 65536;
            delta.Y = (FLastPos.y() - top) * 65536;
        }
        FLastPos = QPoint(left, top);
    } else {
        // One cell has no normalised step; such a brush leaves the image alone.
        if (width < 2 || height < 2) return;
        // The other modes use delta as a normalised step, so i x delta - 1 runs from -1 to +1
        // across the dab. For width 5, delta.X is 32768, and i = 0 and i = 4 give -65536 and
        // 65536.
        delta.X = RoundHalfEven(2.0 / (width - 1) * 65536);
        delta.Y = RoundHalfEven(2.0 / (height - 1) * 65536);
    }
    const int32_t* weights = FBrushMap.Bits();
    // Columns i0..i1 and rows j0..j1 are the part of the dab that lies on the field.
    const int i0 = std::max(0, -left), i1 = std::min(width, FFieldWidth - left);
    const int j0 = std::max(0, -top), j1 = std::min(height, FFieldHeight - top);
    constexpr double TwirlAngle = M_PI / 5;
    const double cosA = std::cos(TwirlAngle), sinA = std::sin(TwirlAngle);
    for (int j = j0; j < j1; ++j) {
        const int32_t* wrow = weights + size_t(j) * width;
        const int fy = top + j;
        ATELIER_ASSERT(fy >= 0 && fy < FFieldHeight);
        TFixedVector* frow = FField.data() + size_t(fy) * FFieldWidth;
        const int32_t ny = j * delta.Y - 65536;
        for (int i = i0; i < i1; ++i) {
            const int32_t w = wrow[i];
            if (w == 0) continue;
            const int fx = left + i;
            ATELIER_ASSERT(fx >= 0 && fx < FFieldWidth);
            TFixedVector& v = frow[fx];
            const int32_t nx = i * delta.X - 65536;
            switch (FTransformation) {
            case btWarp:
                v.X += FixedMul(w, delta.X);
                v.Y += FixedMul(w, delta.Y);
                break;
            // The factor 16 lets a full weight at normalised distance 1 move a pixel 16 pixels: w
            // = 0.5 and nx = 0.5 give 4 pixels. Bloat samples nearer the centre, so content
            // spreads outward; pucker samples farther out and pulls it in.
            case btBloat:
                v.X -= FixedMul(w, 16 * nx);
                v.Y -= FixedMul(w, 16 * ny);
                break;
            case btPucker:
                v.X += FixedMul(w, 16 * nx);
                v.Y += FixedMul(w, 16 * ny);
                break;
            case btTwirl: {
                // Turning by the angle is the same as the polar form's angle plus the turn.
                const double x = nx / 65536.0, y = ny / 65536.0;
                // The displacement is the point turned by TwirlAngle minus the point itself.
                const int32_t rx = RoundHalfEven((x * cosA - y * sinA - x) * 65536);
                const int32_t ry = RoundHalfEven((x * sinA + y * cosA - y) * 65536);
                v.X += FixedMul(w, 16 * rx);
                v.Y += FixedMul(w, 16 * ry);
                break;
            }
            }
        }
    }
    // Only the dab's rectangle is rendered again, from the whole accumulated field.
    Render(Bitmap, QRect(left, top, width, height));
    Bitmap.Changed();
}

void TMappedBrush::Render(TBitmap32& Bitmap, const QRect& Rect)
{
    // Clipped to both the bitmap and the field, because the field keeps the size of the bitmap
    // given to BeginBrush.
    const QRect clip = Rect & QRect(0, 0, std::min(Bitmap.Width(), FFieldWidth), std::min(Bitmap.Height(), FFieldHeight));
    if (clip.isEmpty()) return;
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        TColor32* row = Bitmap.ScanLine(y);
        const TFixedVector* frow = FField.data() + size_t(y) * FFieldWidth;
        for (int x = clip.left(); x <= clip.right(); ++x)
            row[x] = SampleBilinear(FSource, x * 65536 + frow[x].X, y * 65536 + frow[x].Y);
    }
}

void TMappedBrush::DrawPreview(TBitmap32& Bitmap)
{
    constexpr int Side = 50;
    constexpr TColor32 Black = 0xFF000000;
    Bitmap.SetSize(Side, Side);
    Bitmap.Clear(0xFFFFFFFF);
    // Grid lines every 10 pixels, plus the last row and column, which the step of 10 does not
    // reach.
    for (int k = 0; k < Side; k += 10) {
        for (int i = 0; i < Side; ++i) {
            Bitmap.SetPixel(k, i, Black);
            Bitmap.SetPixel(i, k, Black);
        }
    }
    for (int i = 0; i < Side; ++i) {
        Bitmap.SetPixel(Side - 1, i, Black);
        Bitmap.SetPixel(i, Side - 1, Black);
    }
    const int width = Width(), height = Height();
    if (width < 1 || height < 1) return;
    // The profile is read from the middle row, columns spread from 0 to width - 1 across the 50
    // samples; a weight is capped at 1 so the curve stays in the picture.
    const int32_t* row = FBrushMap.Bits() + size_t(height / 2) * width;
    std::vector<QPointF> points;
    for (int k = 0; k < Side; ++k) {
        const double weight = std::min(row[MulDiv(width - 1, k, Side - 1)] / 65536.0, 1.0);
        points.emplace_back(k, Side - Side * weight);
    }
    // The corner (Side, Side) closes the region under the curve, which is then filled by coverage
    // and outlined, the last edge running back to the first point.
    points.emplace_back(Side, Side);
    const TPolygonCoverage cover = PolygonCoverage(points, QRect(0, 0, Side, Side));
    for (int y = cover.Rect.top(); y <= cover.Rect.bottom(); ++y)
        for (int x = cover.Rect.left(); x <= cover.Rect.right(); ++x) {
            const uint8_t c = cover.Map.Value(x - cover.Rect.left(), y - cover.Rect.top());
            if (c) MergePixel(0x806AADDF, Bitmap.ScanLine(y)[x], 0xFF00u | c);
        }
    for (size_t k = 0; k < points.size(); ++k) {
        const QPointF& a = points[k];
        const QPointF& b = points[(k + 1) % points.size()];
        DrawLineAA32(Bitmap, a.toPoint(), b.toPoint(), 0xFF6AADFF);
    }
}
