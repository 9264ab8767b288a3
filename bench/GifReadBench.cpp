// Reading GIF files: the blocks indexed (what a GIF item does when a module is read), every frame decoded,
// a big frame sampled at a size shown, each beside giflib's own reading of the same file (DGifSlurp, which
// decodes every frame). Ratios: ours / giflib's in the same run.
#include "platform/GifImage.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <gif_lib.h>

namespace {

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
