// The bucket fill and the magic wand on a 4096 x 4096 image holding one region: the strength map of the
// connected region, then the paint through it (fill) or the copy into a selection mask (wand). The
// median of five repetitions is the figure to read.

#include "pixels/koGraphics32SeedFill.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int Side = 4096;

// One region: everything but a one-pixel frame of another colour, so the fill reaches every edge of
// the region and stops at the frame.
TBitmap32 OneRegion()
{
    TBitmap32 bitmap(Side, Side);
    bitmap.Clear(0xFF336699);
    for (int x = 0; x < Side; ++x) {
        bitmap.SetPixel(x, 0, 0xFF000000);
        bitmap.SetPixel(x, Side - 1, 0xFF000000);
    }
    for (int y = 0; y < Side; ++y) {
        bitmap.SetPixel(0, y, 0xFF000000);
        bitmap.SetPixel(Side - 1, y, 0xFF000000);
    }
    return bitmap;
}

void BM_FloodFill(benchmark::State& State)
{
    const TBitmap32 source = OneRegion();
    TBitmap32 bitmap = source;
    for (auto _ : State) {
        State.PauseTiming();
        bitmap = source;
        State.ResumeTiming();
        TSeedFill fill(bitmap);
        fill.SetFillPoint({Side / 2, Side / 2});
        fill.SetUpperLimit(10);
        fill.SetLowerLimit(0);
        fill.ComputeToleranceMap(&ColorDistanceRGB);
        FillThroughMap(bitmap, fill.ToleranceMap(), 0xFFFF0000, true);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Side) * Side);
}
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MagicWand(benchmark::State& State)
{
    const TBitmap32 bitmap = OneRegion();
    TByteMap mask(Side, Side);
    for (auto _ : State) {
        TSeedFill fill(bitmap);
        fill.SetFillPoint({Side / 2, Side / 2});
        fill.SetUpperLimit(10);
        fill.SetLowerLimit(0);
        fill.ComputeToleranceMap(&ColorDistanceRGB);
        // Replacing the selection copies the map into the mask.
        std::memcpy(mask.Bits(), fill.ToleranceMap().Bits(), size_t(mask.Count()));
        benchmark::DoNotOptimize(mask.Bits());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Side) * Side);
}
BENCHMARK(BM_MagicWand)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Not contiguous: every pixel of the image by its distance.
void BM_MagicWandGlobal(benchmark::State& State)
{
    const TBitmap32 bitmap = OneRegion();
    for (auto _ : State) {
        TSeedFill fill(bitmap);
        fill.SetFillPoint({Side / 2, Side / 2});
        fill.SetUpperLimit(10);
        fill.SetLowerLimit(0);
        fill.ComputeGlobalMap(&ColorDistanceRGB);
        benchmark::DoNotOptimize(fill.ToleranceMap().Bits());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Side) * Side);
}
BENCHMARK(BM_MagicWandGlobal)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
