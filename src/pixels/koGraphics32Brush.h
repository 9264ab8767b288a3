#pragma once

// The painting engines of the brush tools: a brush stamps one dab at a floating-point position, and a
// stroke stepper turns pointer movements into dabs spaced evenly along the path. The bitmap brush blends
// a prepared dab image; the smudge brush drags colour along like a finger, its dab image's alpha being
// the footprint.

#include "platform/Bitmap32.h"

#include <QPoint>
#include <QRect>

#include <memory>

class TCustomBrush {
public:
    TCustomBrush() = default;
    virtual ~TCustomBrush() = default;
    TCustomBrush(const TCustomBrush&) = delete;
    TCustomBrush& operator=(const TCustomBrush&) = delete;

    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    int Height() const { return GetHeight(); }
    int Width() const { return GetWidth(); }

    // Start and end of a stroke on Bitmap.
    virtual void BeginBrush(TBitmap32& Bitmap) {}
    virtual void EndBrush() {}
    // One dab centred on (X, Y).
    virtual void Draw(TBitmap32& Bitmap, float X, float Y) = 0;
    // The picture an options panel shows of the brush.
    virtual void DrawPreview(TBitmap32& Bitmap) = 0;
};

// The top-left corner of a dab of Width x Height centred on (X, Y): Ceil(X - Width / 2), likewise y.
QPoint DabOrigin(float X, float Y, int Width, int Height);

class TBitmapBrush : public TCustomBrush {
public:
    // The dab image starts all zero.
    TBitmapBrush(int Width, int Height);

    int GetHeight() const override { return FBitmap.Height(); }
    int GetWidth() const override { return FBitmap.Width(); }
    TBitmap32& Bitmap() { return FBitmap; }

    // Merges the dab image over Bitmap, clipped.
    void Draw(TBitmap32& Bitmap, float X, float Y) override;
    // Merges the dab image over Bitmap at (0, 0).
    void DrawPreview(TBitmap32& Bitmap) override;

protected:
    TBitmap32 FBitmap;
};

// Makes the bitmap brush (or a descendant) that a brush tool paints with.
using TBitmapBrushClass = std::unique_ptr<TBitmapBrush> (*)(int Width, int Height);

// One pixel of the smudge: the finger colour F laid on B by the footprint alpha M times the pressure P
// (both 0..255).
void SmudgePixel(TColor32 F, TColor32& B, int M, int P);
// SmudgePixel over three bitmaps of one size, the finger then taking up the result.
void Smudge(TBitmap32& Finger, TBitmap32& Paper, int P, const TBitmap32& Mask);

class TSmudgeBrush : public TBitmapBrush {
public:
    TSmudgeBrush(int Width, int Height);

    int Pressure() const { return FPressure; }
    void SetPressure(int Value) { FPressure = Value; }
    const TBitmap32& Finger() const { return FFinger; }

    // The first dab of a stroke only loads the finger; the later ones smudge.
    void Draw(TBitmap32& Bitmap, float X, float Y) override;

private:
    bool FFirst = true;
    TBitmap32 FFinger;
    TBitmap32 FPaper;
    int FPressure = 0;
};

// Places the dabs of a stroke every Step pixels along the path, carrying the distance left over from one
// segment to the next.
class TBrushLine {
public:
    // Step must be above 0.
    TBrushLine(TBitmap32& Bitmap, float Step, TCustomBrush& Brush);

    void MoveTo(float X, float Y, bool Paint);
    void LineTo(float X, float Y, bool Restart);

    float Offset() const { return FOffset; }

private:
    float FLastX = 0;
    float FLastY = 0;
    TBitmap32* FBitmap;
    TCustomBrush* FBrush;
    float FStep;
    float FOffset = 0;
};

// --- The liquify brush ---

enum TBrushTransformation { btWarp, btBloat, btPucker, btTwirl };

// A Width x Height map of 16.16 brush weights from a radial profile shaped by Pressure and Pinch,
// computed when first asked for after a change.
class TBrushMap {
public:
    TBrushMap() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Raises "Can't allocate MappedBrush" when the weights do not fit in memory.
    void SetSize(int Width, int Height);
    QRect BoundsRect() const { return QRect(0, 0, FWidth, FHeight); }

    float Pressure() const { return FPressure; }
    void SetPressure(float Value);
    float Pinch() const { return FPinch; }
    // Clamped to -1 .. 1.
    void SetPinch(float Value);

    // The weights, row by row.
    const int32_t* Bits();
    // The weight at normalised coordinates (X, Y), -1 .. 1 across the map.
    float CalcWeight(float X, float Y) const;

private:
    void Update();

    int FWidth = 0;
    int FHeight = 0;
    std::vector<int32_t> FBits;
    float FPressure = 1.0f;
    float FPinch = 0;
    bool FNeedUpdate = true;
};

// A 16.16 fixed-point displacement per image pixel.
struct TFixedVector {
    int32_t X = 0;
    int32_t Y = 0;
};

// Distorts instead of painting: each dab adds weighted displacements to a field that covers the image
// and lives for the whole stroke, then renders the dab's rectangle from the stroke-start copy sampled
// through the field, so overlapping dabs add up rather than distort distorted pixels.
class TMappedBrush : public TCustomBrush {
public:
    TMappedBrush(int Width, int Height);

    int GetHeight() const override { return FBrushMap.Height(); }
    int GetWidth() const override { return FBrushMap.Width(); }
    TBrushMap& BrushMap() { return FBrushMap; }
    TBrushTransformation Transformation() const { return FTransformation; }
    void SetTransformation(TBrushTransformation Value) { FTransformation = Value; }

    void BeginBrush(TBitmap32& Bitmap) override;
    void EndBrush() override;
    void Draw(TBitmap32& Bitmap, float X, float Y) override;
    // The weight profile across the middle row over a grid, 50 x 50.
    void DrawPreview(TBitmap32& Bitmap) override;

    // The displacement of image pixel (X, Y); zero outside the field.
    TFixedVector Displacement(int X, int Y) const;

private:
    void Render(TBitmap32& Bitmap, const QRect& Rect);

    TBrushMap FBrushMap;
    TBrushTransformation FTransformation = btWarp;
    std::vector<TFixedVector> FField;
    int FFieldWidth = 0;
    int FFieldHeight = 0;
    QPoint FLastPos;
    TBitmap32 FSource;
    bool FFirst = true;
};

// Samples Source at the 16.16 position (X, Y) bilinearly; outside, the nearest edge pixel stands, and
// colours are weighted by their alpha so that transparent neighbours lend no colour.
TColor32 SampleBilinear(const TBitmap32& Source, int32_t X, int32_t Y);
