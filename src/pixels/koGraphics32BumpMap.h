#pragma once

// Height maps: one 32-bit integer per pixel, built from a channel of a bitmap, blurred, or shown as grey.

#include "platform/Bitmap32.h"
#include "platform/PixelBuffer.h"

#include <cstdint>
#include <vector>

// Cells row after row with no padding.
class TIntegerMap
{
public:
    TIntegerMap() = default;
    TIntegerMap(int Width, int Height) { SetSize(Width, Height); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    int Count() const { return FWidth * FHeight; }

    // A new size starts with every cell 0; the same size keeps the cells. A negative size is taken as 0.
    void SetSize(int Width, int Height);
    void Clear(int32_t Value);

    int32_t Value(int X, int Y) const { return FBits[size_t(Y) * size_t(FWidth) + size_t(X)]; }
    void SetValue(int X, int Y, int32_t Value) { FBits[size_t(Y) * size_t(FWidth) + size_t(X)] = Value; }
    int32_t* ScanLine(int Y) { return FBits.data() + size_t(Y) * size_t(FWidth); }
    const int32_t* ScanLine(int Y) const { return FBits.data() + size_t(Y) * size_t(FWidth); }
    int32_t* Bits() { return FBits.data(); }
    const int32_t* Bits() const { return FBits.data(); }

private:
    int FWidth = 0;
    int FHeight = 0;
    TPixelBuffer<int32_t> FBits;
};

enum THeightMap { hmAlpha, hmRed, hmGreen, hmBlue, hmAverage, hmLightness };

// Lightness weighted by alpha, 0..255: what the emboss takes as the height of a pixel.
inline int32_t LightnessHeight(TColor32 Color)
{
    const int r = RedComponent(Color), g = GreenComponent(Color), b = BlueComponent(Color);
    const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    return AlphaComponent(Color) * ((mx + mn) >> 1) / 255;
}

// Cell i = Scale * HeightFunc(pixel i); HeightFunc is any callable taking a TColor32, inlined per row.
template <class THeightFunc>
void BuildHeightMap(const TBitmap32& Bitmap, TIntegerMap& Map, THeightFunc HeightFunc, int Scale)
{
    Map.SetSize(Bitmap.Width(), Bitmap.Height());
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const TColor32* src = Bitmap.ScanLine(y);
        int32_t* dst = Map.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) dst[x] = Scale * HeightFunc(src[x]);
    }
}

// The heights of one channel, alpha-weighted: alpha x 255 for hmAlpha, alpha x channel for the others.
void HeightMapFromBitmap(const TBitmap32& Bitmap, TIntegerMap& Map, THeightMap Channel, int Scale);

// Opaque grey Round(v x 255 x Scale) clamped to 0..255 for every cell v; a cell of 0 is opaque black.
void HeightMapToBitmap(const TIntegerMap& Map, TBitmap32& Bitmap, float Scale);

// Cell i of Count cells Stride apart becomes the sum of the cells i - Radius .. i + Radius (clipped at
// the ends) divided by 2 x Radius + 1, all from before the pass.
void BoxBlurIntegerLine(int32_t* Line, int Count, int Stride, int Radius);

// Passes times: every row, then every column through BoxBlurIntegerLine.
void BlurIntegerMap(TIntegerMap& Map, int Radius, int Passes);
