#pragma once

// The seed fill engine of the bucket fill and the magic wand: colour distances, the strength ramp of a
// tolerance, the connected and the global strength maps, and painting through a map. Pure functions on
// the pixel layer's bitmaps and byte maps.

#include "platform/Bitmap32.h"
#include "platform/ByteMap.h"

#include <QPoint>
#include <QRect>

#include <cstdint>

// The distance of a pixel colour P from the seed colour S, 0 .. 255.
using TColorDistanceProc = int (*)(TColor32 S, TColor32 P);

// A weighted distance of the colours premultiplied by their own alphas, plus the alpha difference.
int ColorDistanceRGB(TColor32 S, TColor32 P);
// As ColorDistanceRGB, but any two colours that are both not fully opaque count as equal.
int ColorDistanceRGBAlpha(TColor32 S, TColor32 P);
// Differences of the byte hue, saturation and lightness; the hue does not wrap around.
int ColorDistanceHue(TColor32 S, TColor32 P);
int ColorDistanceSaturation(TColor32 S, TColor32 P);
int ColorDistanceBrightness(TColor32 S, TColor32 P);

// The strength of a pixel at distance D: 255 at Lower and below, falling linearly to 0 at Upper; 0
// beyond Upper.
class TToleranceRamp {
public:
    TToleranceRamp(int Upper, int Lower)
        : FUpper(Upper), FLower(Lower), FFactor(Upper == Lower ? 0xFFFFFF : 0xFFFFFF / (Upper - Lower))
    {
    }
    uint8_t Strength(int D) const
    {
        if (D > FUpper) return 0;
        const int over = D > FLower ? D - FLower : 0;
        return uint8_t(255 - ((uint32_t(FFactor) * uint32_t(over)) >> 16));
    }
    bool Inside(int D) const { return D <= FUpper; }

private:
    int FUpper;
    int FLower;
    int FFactor;
};

// The seed fill engine: a scanline fill with an explicit span stack, so its cost follows the filled
// area and deep regions cannot overflow the call stack. The bitmap must outlive the engine.
class TSeedFill {
public:
    explicit TSeedFill(const TBitmap32& Bitmap);

    // Kept for callers that show the fill as it runs; the engine never animates.
    bool Animate() const { return FAnimate; }
    void SetAnimate(bool Value) { FAnimate = Value; }
    // Records the seed pixel's colour; a point outside the bitmap raises EInvalidOperation.
    void SetFillPoint(const QPoint& Pos);
    QPoint FillPoint() const { return FFillPoint; }
    TColor32 SeedColor() const { return FSeedColor; }
    int UpperLimit() const { return FUpper; }
    void SetUpperLimit(int Value) { FUpper = Value; }
    int LowerLimit() const { return FLower; }
    void SetLowerLimit(int Value) { FLower = Value; }

    // The strength of every pixel of the 4-connected region around the fill point whose distance is at
    // most the upper limit; 0 elsewhere.
    void ComputeToleranceMap(TColorDistanceProc DistanceProc);
    // The strength of every pixel of the bitmap, connected to the fill point or not.
    void ComputeGlobalMap(TColorDistanceProc DistanceProc);
    // The map of the last computation: one byte per pixel, rows top to bottom.
    TByteMap& ToleranceMap() { return FToleranceMap; }
    const TBitmap32& Bitmap() const { return FBitmap; }

private:
    template <typename TDistance>
    void Fill(TDistance Distance);
    template <typename TDistance>
    void FillGlobal(TDistance Distance);

    const TBitmap32& FBitmap;
    bool FAnimate = true;
    QPoint FFillPoint;
    TColor32 FSeedColor = 0;
    int FUpper = 0;
    int FLower = 0;
    TByteMap FToleranceMap;
};

// Paints Color through the strength map: merged with the strength as its opacity when Transparent,
// otherwise replacing every pixel of non-zero strength. Map has the bitmap's size. Answers the rows
// painted, as a rectangle the bitmap's width wide (empty when none), for the change to be reported.
QRect FillThroughMap(TBitmap32& Bitmap, const TByteMap& Map, TColor32 Color, bool Transparent);

