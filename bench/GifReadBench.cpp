// Reading GIF files: the blocks indexed (what a GIF item does when a module is read), every frame decoded,
// a big frame sampled at a size shown, each beside giflib's own reading of the same file (DGifSlurp, which
// decodes every frame). Ratios: ours / giflib's in the same run.
// BM_GifModuleOpenFreshProcess: a module (RES file) holding the GIF of 40,000 frames opened by a fresh process
// of this program (every kind registered, as the program reads modules): the child's CPU and peak memory,
// and those of the same child that opens nothing, whose difference is what the open costs.
// BM_GifDecodeFreshProcess: the GIF file decoded whole by a fresh process, ours beside giflib's, in turns,
// each less a child that only reads the file; medians (scripts/bench.sh's table: bench/PeerRatio.h).
#include "kinds/ResourceKindUnits.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/GifImage.h"
#include "platform/PublishedProperties.h"
#include "platform/Streams.h"
#include "PeerRatio.h"
#include "MeasuredChild.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* OpenVariable = "GIF_READ_BENCH_OPEN";
constexpr const char* DecodeVariable = "GIF_READ_BENCH_DECODE"; // "ours:FILE", "giflib:FILE" or "read:FILE"

// The decoding child's side: FILE read, then decoded whole by ours or by giflib (nothing for "read").
[[maybe_unused]] const bool DecodeChild = [] {
    const char* value = std::getenv(DecodeVariable);
    if (!value) return false;
    const QByteArray all(value);
    const qsizetype colon = all.indexOf(':');
    const QByteArray how = all.left(colon), path = all.mid(colon + 1);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) std::_Exit(3);
    const QByteArray data = file.readAll();
    int status = 0;
    if (how == "ours") {
        try {
            TBytesStream stream(data);
            TGIFImage image;
            image.LoadFromStream(stream);
            status = image.FrameCount() > 0 ? 0 : 1;
        } catch (...) {
            status = 2;
        }
    } else if (how == "giflib") {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.constData(), &error);
        status = gif && DGifSlurp(gif) == GIF_OK ? 0 : 1;
        if (gif) DGifCloseFile(gif, &error);
    }
    std::fflush(nullptr);
    std::_Exit(status);
}();

// The child's side, before the benchmarks' main: the units a module's reading needs, then the open when a
// file is named (an empty name opens nothing).
[[maybe_unused]] const bool OpenChild = [] {
    const char* file = std::getenv(OpenVariable);
    if (!file) return false;
    PublishedProperties_Initialize();
    koResources_Initialize();
    koResourcesItem_Initialize();
    koResourcesKinds_Initialize();
    InitializeResourceKinds();
    koResourceModuleRes_Initialize();
    int status = 0;
    if (*file) {
        try {
            auto module = TCustomResourceModule::LoadFromFile(QString::fromLocal8Bit(file));
            status = module && module->Items()->Count() > 0 ? 0 : 1;
        } catch (...) {
            status = 2;
        }
    }
    std::fflush(nullptr);
    std::_Exit(status); // the process ends: its module is not taken apart
}();

// 40,000 frames of 1 x 1, each with a graphic control extension (delay 10): 920 KB.
QByteArray ManyFrames()
{
    static const QByteArray file = []() -> QByteArray {
        QByteArray gif = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
        const QByteArray frame = QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8) +
                                 QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) +
                                 QByteArray("\x02\x02\x44\x01\x00", 5);
        for (int i = 0; i < 40000; ++i) gif += frame;
        return gif + ';';
    }();
    return file;
}

// One frame of 4000 x 4000 in 16 colours (rows of runs), written by our writer through giflib.
QByteArray BigFrame()
{
    static const QByteArray file = []() -> QByteArray {
        TGIFImage image;
        image.SetWidth(4000);
        image.SetHeight(4000);
        TColorArray colours;
        for (int i = 0; i < 16; ++i) colours.push_back(RGBColor(i * 16, 255 - i * 16, i));
        image.GlobalColorMap().SetPalette(colours);
        auto* frame = new TGIFFrame(&image);
        frame->SetSize(4000, 4000);
        for (int y = 0; y < 4000; ++y) {
            uint8_t* row = frame->ScanLine(y);
            for (int x = 0; x < 4000; ++x) row[x] = uint8_t((x / 37 + y / 53) % 16);
        }
        TBytesStream out;
        image.SaveToStream(out);
        return out.Bytes();
    }();
    return file;
}

// The GIF as the one resource (type "GIF", name 1) of a RES file.
QByteArray ResFile(const QByteArray& Data)
{
    QByteArray res;
    auto put32 = [&](uint32_t v) { res.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { res.append(reinterpret_cast<const char*>(&v), 2); };
    // The empty entry that starts every RES file.
    put32(0), put32(32), put16(0xFFFF), put16(0), put16(0xFFFF), put16(0), put32(0), put16(0), put16(0), put32(0), put32(0);
    put32(uint32_t(Data.size())), put32(36);
    for (const char c : QByteArray("GIF")) put16(uint16_t(c));
    put16(0), put16(0xFFFF), put16(1), put32(0), put16(0x1030), put16(0x409), put32(0), put32(0);
    res += Data;
    while (res.size() % 4) res += '\0';
    return res;
}

struct TChild {
    double Cpu = 0;
    double PeakMiB = 0;
};

TChild RunChild(const QByteArray& File, const char* Variable = OpenVariable)
{
    const QByteArray variable = QByteArray(Variable) + '=' + File;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(variable.constData()));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    TChild child;
    pid_t pid = 0;
    std::vector<char*> arguments(argv, argv + 2);
    pid = StartMeasured(arguments, env.data(), nullptr, nullptr, nullptr);
    if (pid < 0) return child;
    const TMeasuredEnd end = WaitMeasured(pid);
    if (!end.Waited || !WIFEXITED(end.Status) || WEXITSTATUS(end.Status) != 0) return child;
    const rusage& usage = end.Usage;
    child.Cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    child.PeakMiB = double(end.PeakKiB) / 1024.0; // its own (bench/MeasuredChild.h)
    return child;
}

void BM_GifModuleOpenFreshProcess(benchmark::State& state)
{
    const QString path = QDir::temp().filePath(QStringLiteral("gif-read-bench-%1.res").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(ResFile(ManyFrames())) < 0) {
            state.SkipWithError("cannot write the module");
            return;
        }
    }
    double cpu = 0, peak = 0, emptyCpu = 0, emptyPeak = 0;
    for (auto _ : state) {
        // In turns, so that a busy machine slows both alike.
        const TChild opened = RunChild(QFile::encodeName(path));
        const TChild empty = RunChild(QByteArray());
        if (opened.Cpu == 0 || empty.Cpu == 0) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(opened.Cpu);
        cpu += opened.Cpu, peak += opened.PeakMiB, emptyCpu += empty.Cpu, emptyPeak += empty.PeakMiB;
    }
    QFile::remove(path);
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["open_cpu_ms"] = 1000 * (cpu - emptyCpu) / n;
    state.counters["peak_MiB"] = peak / n;
    state.counters["peak_above_empty_MiB"] = (peak - emptyPeak) / n;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

// The file decoded whole as a user's program waits for it: a fresh process each, ours and giflib's in turns.
void DecodeFreshProcess(benchmark::State& state, const QByteArray& Data, const char* Case)
{
    const QString path = QDir::temp().filePath(QStringLiteral("gif-read-bench-%1.gif").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Data) < 0) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    const QByteArray name = QFile::encodeName(path);
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        const TChild read = RunChild("read:" + name, DecodeVariable);
        const TChild mine = RunChild("ours:" + name, DecodeVariable);
        const TChild giflib = RunChild("giflib:" + name, DecodeVariable);
        if (read.Cpu == 0 || mine.Cpu == 0 || giflib.Cpu == 0) {
            state.SkipWithError("a child failed");
            break;
        }
        ours.push_back(std::max(0.0, mine.Cpu - read.Cpu));
        theirs.push_back(std::max(0.0, giflib.Cpu - read.Cpu));
        state.SetIterationTime(mine.Cpu);
    }
    QFile::remove(path);
    if (ours.empty()) return;
    state.counters["ours_cpu_ms"] = 1000 * Median(ours);
    state.counters["giflib_cpu_ms"] = 1000 * Median(theirs);
    PeerRatio::Record("GifReadBench", Case, "giflib DGifSlurp", Median(ours), Median(theirs), "CPU s");
}

void BM_GifManyFramesDecodedFreshProcess(benchmark::State& state)
{
    DecodeFreshProcess(state, ManyFrames(), "40,000 frames of 1 x 1, every frame decoded, fresh process");
}
BENCHMARK(BM_GifManyFramesDecodedFreshProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GifBigFrameDecodedFreshProcess(benchmark::State& state)
{
    DecodeFreshProcess(state, BigFrame(), "one frame of 4000 x 4000 decoded, fresh process");
}
BENCHMARK(BM_GifBigFrameDecodedFreshProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

struct TFeed {
    const QByteArray* Data;
    int At = 0;
};

int Feed(GifFileType* Gif, GifByteType* Buffer, int Length)
{
    auto* feed = static_cast<TFeed*>(Gif->UserData);
    const int n = std::max(0, std::min(Length, int(feed->Data->size()) - feed->At));
    std::memcpy(Buffer, feed->Data->constData() + feed->At, size_t(n));
    feed->At += n;
    return n;
}

void GiflibSlurp(benchmark::State& state, const QByteArray& Data)
{
    for (auto _ : state) {
        TFeed feed{&Data};
        int error = 0;
        GifFileType* gif = DGifOpen(&feed, Feed, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib refused the file");
        benchmark::DoNotOptimize(gif);
        if (gif) DGifCloseFile(gif, &error);
    }
}

void BM_GifManyFramesIndexed(benchmark::State& state)
{
    const QByteArray data = ManyFrames();
    for (auto _ : state) {
        TGIFImage image;
        image.LoadIndexed(data);
        benchmark::DoNotOptimize(image.FrameCount());
    }
}
BENCHMARK(BM_GifManyFramesIndexed)->Unit(benchmark::kMillisecond);

// Every frame decoded, as a picture file is loaded.
void Decoded(benchmark::State& state, const QByteArray& Data)
{
    for (auto _ : state) {
        TBytesStream stream(Data);
        TGIFImage image;
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.Frames(0)->Pixels().size());
    }
}

void BM_GifManyFramesDecoded(benchmark::State& state) { Decoded(state, ManyFrames()); }
BENCHMARK(BM_GifManyFramesDecoded)->Unit(benchmark::kMillisecond);

void BM_GifManyFramesGiflib(benchmark::State& state) { GiflibSlurp(state, ManyFrames()); }
BENCHMARK(BM_GifManyFramesGiflib)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GifModuleOpenFreshProcess)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_GifBigFrameSampledAt1024(benchmark::State& state)
{
    const QByteArray data = BigFrame();
    for (auto _ : state) {
        TGIFImage image;
        image.LoadIndexed(data);
        benchmark::DoNotOptimize(image.Frames(0)->SampledPixels(QSize(1024, 1024)).size());
    }
}
BENCHMARK(BM_GifBigFrameSampledAt1024)->Unit(benchmark::kMillisecond);

void BM_GifBigFrameDecoded(benchmark::State& state) { Decoded(state, BigFrame()); }
BENCHMARK(BM_GifBigFrameDecoded)->Unit(benchmark::kMillisecond);

void BM_GifBigFrameGiflib(benchmark::State& state) { GiflibSlurp(state, BigFrame()); }
BENCHMARK(BM_GifBigFrameGiflib)->Unit(benchmark::kMillisecond);

} // namespace
