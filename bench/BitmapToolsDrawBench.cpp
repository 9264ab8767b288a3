// The wide anti-aliased line: a 1,000-point polyline drawn segment by segment, as the line tool would draw
// one segment per call. The median of five repetitions is the figure to read.

#include "pixels/koGraphics32Line.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<QPoint> Polyline(int Count, int Size)
{
    std::vector<QPoint> points;
    points.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        // A stroke: a widening spiral in steps of a few pixels, as a drag delivers them.
        const double a = i * 0.02;
        const double r = 40 + i * 0.4;
        points.emplace_back(int(std::lround(Size / 2 + std::cos(a) * r)), int(std::lround(Size / 2 + std::sin(a) * r)));
    }
    return points;
}

void BM_WideLineAntiAliased(benchmark::State& State)
{
    const float width = float(State.range(0));
    TBitmap32 bitmap(1024, 1024);
    bitmap.Clear(0xFFFFFFFF);
    const std::vector<QPoint> points = Polyline(1000, 1024);
    for (auto _ : State) {
        for (size_t i = 1; i < points.size(); ++i)
            DrawWideLine32(bitmap, points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), width,
                           0x80FF4020, true, true, true);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * int64_t(points.size() - 1));
}
BENCHMARK(BM_WideLineAntiAliased)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
