#include "LightnessSamplers.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <memory>

namespace {

inline int MaxMin(TColor32 c)
{
    const int r = RedComponent(c), g = GreenComponent(c), b = BlueComponent(c);
    return std::max(r, std::max(g, b)) + std::min(r, std::min(g, b));
}

// Index of the winning value in Values[Lo..Hi]: strictly better replaces, so the first of equals stays.
template <bool Highest>
inline int Best(const uint8_t* Values, int Lo, int Hi)
{
    int best = Lo;
    uint8_t value = Values[Lo];
    for (int i = Lo + 1; i <= Hi; ++i) {
        const uint8_t v = Values[i];
        if (Highest ? v > value : v < value) {
            value = v;
            best = i;
        }
    }
    return best;
}

// One row of the window's first, horizontal pass: per column the winner's value and column.
template <bool Highest>
void RowPass(const uint8_t* Values, uint8_t* BestValues, int32_t* BestColumns, int Width, int Radius)
{
    for (int x = 0; x < Width; ++x) {
        const int i = Best<Highest>(Values, std::max(0, x - Radius), std::min(Width - 1, x + Radius));
        BestColumns[x] = i;
        BestValues[x] = Values[i];
    }
}

// Folds one row of row winners into the running winners of the output row: a lower row only wins with
// a strictly better value, which keeps the row-by-row scan order for ties.
template <bool Highest>
void FoldRow(const uint8_t* Values, int Row, uint8_t* Value, int32_t* BestRow, int Width)
{
    for (int x = 0; x < Width; ++x) {
        const bool better = Highest ? Values[x] > Value[x] : Values[x] < Value[x];
        Value[x] = better ? Values[x] : Value[x];
        BestRow[x] = better ? Row : BestRow[x];
    }
}

template <bool Highest>
void RasterizeWindow(const TBitmap32& Source, TBitmap32& Dest, const uint8_t* Values, int Radius)
{
    const int width = Source.Width(), height = Source.Height();
    // Every buffer is written whole before it is read: none is cleared first.
    const auto rowValues = std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * height);
    const auto rowColumns = std::make_unique_for_overwrite<int32_t[]>(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const size_t at = size_t(y) * width;
        RowPass<Highest>(Values + at, rowValues.get() + at, rowColumns.get() + at, width, Radius);
    }
    const auto value = std::make_unique_for_overwrite<uint8_t[]>(size_t(width));
    const auto bestRow = std::make_unique_for_overwrite<int32_t[]>(size_t(width));
    for (int y = 0; y < height; ++y) {
        const int top = std::max(0, y - Radius), bottom = std::min(height - 1, y + Radius);
        std::copy_n(rowValues.get() + size_t(top) * width, width, value.get());
        std::fill_n(bestRow.get(), width, top);
        for (int row = top + 1; row <= bottom; ++row)
            FoldRow<Highest>(rowValues.get() + size_t(row) * width, row, value.get(), bestRow.get(), width);
        TColor32* dst = Dest.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int row = bestRow[x];
            // The dilater starts at transparent black of value 0, which only a higher value replaces.
            dst[x] = Highest && value[x] == 0 ? 0 : Source.Pixel(rowColumns[size_t(row) * width + x], row);
        }
    }
}

} // namespace

void TLightnessMorphologySampler::Rasterize(const TBitmap32& Source, TBitmap32& Dest) const
{
    ATELIER_ASSERT(&Source != &Dest);
    Dest.SetSize(Source.Width(), Source.Height());
    if (Source.Empty()) return;
    const auto values = std::make_unique_for_overwrite<uint8_t[]>(size_t(Source.Width()) * Source.Height());
    for (int y = 0; y < Source.Height(); ++y)
        Values(Source.ScanLine(y), values.get() + size_t(y) * Source.Width(), Source.Width());
    if (KeepsHighest())
        RasterizeWindow<true>(Source, Dest, values.get(), FRadius);
    else
        RasterizeWindow<false>(Source, Dest, values.get(), FRadius);
}

int TLightnessDilater::Value(TColor32 Color)
{
    const int a = AlphaComponent(Color);
    return a == 0 ? 0 : a * (MaxMin(Color) >> 1) / 255;
}

void TLightnessDilater::Values(const TColor32* Pixels, uint8_t* Values, int Count) const
{
    for (int i = 0; i < Count; ++i) Values[i] = uint8_t(Value(Pixels[i]));
}

int TLightnessEroder::Value(TColor32 Color)
{
    const int a = AlphaComponent(Color);
    return a == 0 ? 0 : a * MaxMin(Color) / 510;
}

void TLightnessEroder::Values(const TColor32* Pixels, uint8_t* Values, int Count) const
{
    for (int i = 0; i < Count; ++i) Values[i] = uint8_t(Value(Pixels[i]));
}

