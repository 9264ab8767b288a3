/*
 * Counts the pixels of 32-bit bitmaps into 256 slots through a caller's function and draws the
 * counts as a bar chart in a QImage. TBitmapHistogram keeps adding across Process calls until
 * Clear. Its renderer, made on first request, reads the slots through GetSlots each time it draws,
 * so a chart shows the counts as they are at that moment. Draw sizes and clears the image, greys
 * the range, then draws the bars; FillColumns does all the filling.
 */
#include "koGraphics32Histogram.h"

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>

namespace {

// TColor is unpacked with red in the low byte, green in the next and blue in the third.
QRgb ToRgb(TColor Color)
{
    return qRgb(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

// Fills columns Left up to but not including Right, from row Top to the last row. Left and Top are
// clipped at 0 and Right at the image width; an inverted span fills nothing.
void FillColumns(QImage& Bitmap, int Left, int Right, int Top, QRgb Color)
{
    Left = std::max(Left, 0);
    Right = std::min(Right, Bitmap.width());
    Top = std::max(Top, 0);
    for (int y = Top; y < Bitmap.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
        std::fill(line + Left, line + std::max(Left, Right), Color);
    }
}

} // namespace

// --- TBitmapHistogramRenderer ---

void TBitmapHistogramRenderer::Draw(QImage& Bitmap, int Height, TColor Color, int LowSlot, int HighSlot,
                                    int RangeLow, int RangeHigh)
{
    const int width = std::max(HighSlot - LowSlot + 1, 0);
    // The image is replaced only when its size or format differs, so repeated draws reuse it.
    if (Bitmap.width() != width || Bitmap.height() != std::max(Height, 0) || Bitmap.format() != QImage::Format_RGB32)
        Bitmap = NewImage(width, std::max(Height, 0), QImage::Format_RGB32);
    DrawClear(Bitmap);
    // An inverted slot range leaves a zero-width image.
    if (LowSlot > HighSlot) return;
    // The range is drawn before the bars, so bars cover the grey.
    if (RangeLow != -1 && RangeHigh != -1) DrawRange(Bitmap, LowSlot, RangeLow, RangeHigh);
    DrawSlots(Bitmap, Color, LowSlot, HighSlot);
}

void TBitmapHistogramRenderer::DrawClear(QImage& Bitmap)
{
    Bitmap.fill(qRgb(255, 255, 255));
}

void TBitmapHistogramRenderer::DrawRange(QImage& Bitmap, int LowSlot, int RangeLow, int RangeHigh)
{
    // Columns count from LowSlot: with LowSlot 10 and range 20..30, columns 10 through 20 are
    // greyed.
    FillColumns(Bitmap, RangeLow - LowSlot, RangeHigh - LowSlot + 1, 0, qRgb(0xC0, 0xC0, 0xC0));
}

void TBitmapHistogramRenderer::DrawSlots(QImage& Bitmap, TColor Color, int LowSlot, int HighSlot)
{
    THistogramChannel slots;
    GetSlots(slots);
    // Columns may reach outside 0..255, but only real slots are read.
    const int low = std::max(LowSlot, 0), high = std::min(HighSlot, 255);
    float maximum = 0;
    for (int s = low; s <= high; ++s) maximum = std::max(maximum, float(slots[size_t(s)]));
    // When every shown slot is empty, the chart stays white and grey.
    if (maximum == 0) return;
    const bool log = FScale == hrScaleLog;
    // With a largest count of 1 the logarithmic scale has no height to divide by; every shown slot
    // then equals the largest, so each gets a full bar as on the linear scale.
    const bool flat = log && maximum == 1;
    if (log) maximum = std::log2(maximum);
    const int height = Bitmap.height();
    const QRgb rgb = ToRgb(Color);
    for (int s = low; s <= high; ++s) {
        double v = slots[size_t(s)];
        if (v == 0) continue;
        if (flat)
            v = 1;
        else if (log)
            v = std::log2(v);
        // With height 100 and a largest count of 8, a count of 2 gives top 75 (25 rows) on the
        // linear scale, and 100 * 1 / 3 = 33 rows on the log scale. A count of 1 on the log scale
        // has log 0 and so gets no rows.
        const int top = height - int(std::nearbyint(height * v / maximum));
        const int column = s - LowSlot;
        FillColumns(Bitmap, column, column + 1, top, rgb);
    }
}

// --- TBitmapHistogram ---

TBitmapHistogramRenderer* TBitmapHistogram::Renderer()
{
    // The histogram owns the renderer, so the pointer lives as long as the histogram.
    if (!FRenderer) FRenderer = std::make_unique<TRenderer>(this);
    return FRenderer.get();
}

void TBitmapHistogram::Clear()
{
    FSlots.fill(0);
    FCount = 0;
}

void TBitmapHistogram::Process(const TBitmap32& Bitmap, THistogramWeightFunc WeightFunc)
{
    ATELIER_ASSERT(WeightFunc != nullptr);
    // Whole counts per row first: doubles added one at a time are slow and the sum is the same.
    std::array<int64_t, 256> counts{};
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const TColor32* line = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) {
            const int slot = WeightFunc(line[x]);
            // Checked before the slot indexes the 256-entry array.
            ATELIER_ASSERT(slot >= 0 && slot <= 255);
            ++counts[size_t(slot)];
        }
    }
    for (size_t i = 0; i < 256; ++i) FSlots[i] += double(counts[i]);
    // FCount and FSlots keep adding across calls until Clear.
    FCount += Bitmap.Width() * Bitmap.Height();
}
