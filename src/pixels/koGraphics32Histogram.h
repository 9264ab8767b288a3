#pragma once

// Histograms of a bitmap: pixels counted into 256 slots by a caller's function, and drawn as a bar
// chart with an optional highlighted range.

#include "platform/Bitmap32.h"
#include "platform/Graphics.h"

#include <QImage>

#include <array>
#include <memory>

using THistogramChannel = std::array<double, 256>;
// The slot 0..255 of a pixel.
using THistogramWeightFunc = int (*)(TColor32 Color);

enum THistogramRendererScale { hrScaleLinear, hrScaleLog };

class TBitmapHistogramRenderer {
public:
    virtual ~TBitmapHistogramRenderer() = default;

    THistogramRendererScale Scale() const { return FScale; }
    void SetScale(THistogramRendererScale Value) { FScale = Value; }

    // Bitmap becomes HighSlot - LowSlot + 1 columns by Height rows: white, the columns of
    // RangeLow..RangeHigh light grey unless either is -1, and a bar of Color per non-empty slot, the
    // largest slot of the shown ones full height.
    void Draw(QImage& Bitmap, int Height, TColor Color, int LowSlot, int HighSlot, int RangeLow, int RangeHigh);

protected:
    virtual void GetSlots(THistogramChannel& Slots) const = 0;

    void DrawClear(QImage& Bitmap);
    void DrawRange(QImage& Bitmap, int LowSlot, int RangeLow, int RangeHigh);
    void DrawSlots(QImage& Bitmap, TColor Color, int LowSlot, int HighSlot);

private:
    THistogramRendererScale FScale = hrScaleLinear;
};

class TBitmapHistogram {
public:
    TBitmapHistogram() = default;
    TBitmapHistogram(const TBitmapHistogram&) = delete;
    TBitmapHistogram& operator=(const TBitmapHistogram&) = delete;

    // Draws this histogram's slots; created on first use.
    class TRenderer : public TBitmapHistogramRenderer {
    public:
        explicit TRenderer(const TBitmapHistogram* AHistogram) : FHistogram(AHistogram) {}

    protected:
        void GetSlots(THistogramChannel& Slots) const override { Slots = FHistogram->Slots(); }

    private:
        const TBitmapHistogram* FHistogram;
    };

    int Count() const { return FCount; }
    const THistogramChannel& Slots() const { return FSlots; }
    double Slot(int Index) const { return FSlots[size_t(Index)]; }
    TBitmapHistogramRenderer* Renderer();

    void Clear();
    // Adds every pixel of Bitmap to its slot (Clear first for a fresh count). WeightFunc must be given
    // and answer 0..255.
    void Process(const TBitmap32& Bitmap, THistogramWeightFunc WeightFunc);

private:
    int FCount = 0;
    THistogramChannel FSlots{};
    std::unique_ptr<TRenderer> FRenderer;
};
