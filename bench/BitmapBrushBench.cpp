// The brushes on a 2048 x 2048 image: a 500-dab stroke of a soft round brush 64 pixels across (the
// circular brush's dab at hardness 75, one dab per pixel of the path), the same stroke smudged, and one
// twirl step of a liquify brush of radius 100. The median of five repetitions is the figure to read;
// each row's label gives the target, and the ms_per_dab counter (wall time) is ours to compare with it.

#include "pixels/koGraphics32Brush.h"
#include "pixels/koGraphics32Circle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

constexpr int Side = 2048;
constexpr int Dabs = 500;
constexpr float BrushSize = 64;

TBitmap32 Picture()
{
    TBitmap32 bitmap(Side, Side);
    for (int y = 0; y < Side; ++y) {
        TColor32* row = bitmap.ScanLine(y);
        for (int x = 0; x < Side; ++x) row[x] = Color32(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    return bitmap;
}

// Wall time of the timed bodies, to report milliseconds per dab beside the target.
class TDabClock {
public:
    void Start() { FStart = std::chrono::steady_clock::now(); }
    void Stop() { FTotal += std::chrono::steady_clock::now() - FStart; }
    void Report(benchmark::State& State, int DabsPerIteration) const
    {
        const double ms = std::chrono::duration<double, std::milli>(FTotal).count();
        State.counters["ms_per_dab"] = ms / (double(State.iterations()) * DabsPerIteration);
    }

private:
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::duration FTotal{};
};

// The dab the circular brush tool makes for size 64 at hardness 75.
template <class TBrush>
std::unique_ptr<TBrush> SoftDab()
{
    const int side = int(std::ceil(BrushSize)) + 2;
    auto brush = std::make_unique<TBrush>(side, side);
    brush->Bitmap().Clear(0x00FFFFFF);
    const float feather = BrushSize - BrushSize / 100 * 75;
    DrawCircle32(brush->Bitmap(), 0xFF2060A0, 0xFF2060A0, side / 2.0f - 0.5f, side / 2.0f - 0.5f,
                 (BrushSize - feather) / 2, 0, feather, true, true);
    return brush;
}

// A diagonal path exactly Dabs - 1 pixels long, so step 1 gives Dabs dabs with the press's.
void Stroke(TBitmap32& Bitmap, TCustomBrush& Brush)
{
    const float length = Dabs - 1;
    const float dx = length / std::sqrt(2.0f);
    TBrushLine line(Bitmap, 1, Brush);
    Brush.BeginBrush(Bitmap);
    line.MoveTo(700, 700, true);
    // As a drag delivers it: a move every few pixels.
    for (int k = 1; k <= 100; ++k) line.LineTo(700 + dx * k / 100, 700 + dx * k / 100, false);
    Brush.EndBrush();
}

void BM_SoftBrushStroke(benchmark::State& State)
{
    const TBitmap32 source = Picture();
    TBitmap32 bitmap = source;
    auto brush = SoftDab<TBitmapBrush>();
    TDabClock clock;
    for (auto _ : State) {
        clock.Start();
        Stroke(bitmap, *brush);
        clock.Stop();
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    clock.Report(State, Dabs);
    State.SetLabel("target: under 2 ms per dab");
}
BENCHMARK(BM_SoftBrushStroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SmudgeStroke(benchmark::State& State)
{
    const TBitmap32 source = Picture();
    TBitmap32 bitmap = source;
    TDabClock clock;
    for (auto _ : State) {
        clock.Start();
        // The finger belongs to one stroke.
        auto brush = SoftDab<TSmudgeBrush>();
        brush->SetPressure(50);
        Stroke(bitmap, *brush);
        clock.Stop();
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    clock.Report(State, Dabs);
    State.SetLabel("target: under 2 ms per dab");
}
BENCHMARK(BM_SmudgeStroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One dab of the stroke: the field under the brush grows and the dab's square is rendered again from the
// stroke-start copy. Taking the copy belongs to the press, not to the step.
void BM_LiquifyTwirlStep(benchmark::State& State)
{
    TBitmap32 bitmap = Picture();
    TMappedBrush brush(200, 200);
    brush.BrushMap().SetPressure(0.25f);
    brush.SetTransformation(btTwirl);
    brush.BeginBrush(bitmap);
    float x = 900;
    TDabClock clock;
    for (auto _ : State) {
        clock.Start();
        brush.Draw(bitmap, x, 1000);
        clock.Stop();
        x += 1;
        if (x > 1100) x = 900;
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    brush.EndBrush();
    clock.Report(State, 1);
    State.SetLabel("target: under 10 ms per liquify step");
}
BENCHMARK(BM_LiquifyTwirlStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
