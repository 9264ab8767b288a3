// The bitmap editor's model on large images, on one core: flattening 8 layers of 2048 x 2048 with mixed
// blend modes and opacities, feathering a 2048 x 2048 selection by 10 pixels, and resizing a 2048 x 2048
// image to 4096 x 4096. Each figure is the median of 5 runs, with the bytes the operation must at least
// read and write divided by its time, beside the machine's memcpy rate as the ceiling.
// Usage: BitmapEditorModelWidgetFigures
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr int Side = 2048;

double MedianMs(const std::function<void()>& Prepare, const std::function<void()>& Run)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        Prepare();
        QElapsedTimer timer;
        timer.start();
        Run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[Runs / 2];
}

void Report(const char* What, double Ms, double Bytes, double CeilingGBs)
{
    const double rate = Bytes / (Ms / 1000) / 1e9;
    std::printf("%-44s %9.1f ms  %6.2f GB/s  %5.1f%% of memcpy\n", What, Ms, rate, 100 * rate / CeilingGBs);
}

void FillNoise(TBitmap32& Bitmap, uint32_t Seed)
{
    std::mt19937 random(Seed);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        TColor32* row = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) row[x] = random();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    koBitmapEditorAPI_Initialize();
    koBitmapEditorBlend_Initialize();

    // The ceiling: copying 256 MB reads and writes each byte once.
    std::vector<char> from(size_t(256) << 20, 1), to(from.size());
    const double copyMs = MedianMs([] {}, [&] { std::memcpy(to.data(), from.data(), from.size()); });
    const double ceiling = 2.0 * double(from.size()) / (copyMs / 1000) / 1e9;
    std::printf("%-44s %9.1f ms  %6.2f GB/s\n", "memcpy 256 MB", copyMs, ceiling);

    const double plane = double(Side) * Side * 4;
    {
        TBitmapEditor editor;
        editor.SetImageSize({Side, Side});
        const char* modes[] = {"", "multiply", "screen", "Overlay", "Hue", "", "Difference", "SoftLight"};
        for (int i = 0; i < 8; ++i) {
            IBitmapEditorLayer* layer = editor.GetLayers()->Add();
            FillNoise(layer->GetBitmap(), uint32_t(i + 1));
            layer->SetBlendMode(QString::fromLatin1(modes[i]));
            layer->SetOpacity(i % 3 == 0 ? 255 : 160);
            layer->SetEnabled(true);
        }
        TBitmap32 flat;
        const double ms = MedianMs([] {}, [&] { editor.SaveToBitmap32(flat, false); });
        // Each layer is read once and the target read and written once per layer.
        Report("flatten 8 layers 2048x2048", ms, plane * (8 * 3 + 1), ceiling);
    }
    {
        TBitmapEditor editor;
        editor.SetImageSize({Side, Side});
        IBitmapEditorMask* mask = editor.GetMask();
        auto select = [&] {
            mask->Clear(0);
            TByteMap& bytes = mask->GetMask();
            for (int y = Side / 4; y < 3 * Side / 4; ++y)
                std::memset(bytes.ScanLine(y) + Side / 4, 255, Side / 2);
        };
        const double ms = MedianMs(select, [&] { mask->Blur(10); });
        // The mask goes into a 32-bit image and back; the blur reads and writes that image once.
        Report("feather 2048x2048 mask by 10", ms, double(Side) * Side * 2 + plane * 2, ceiling);
    }
    {
        // The resize itself, inside an update, and then the end of that update, which writes the
        // flattened 4096 x 4096 image into the editor's picture.
        TBitmapEditor editor;
        std::vector<double> commits;
        bool open = false;
        const double ms = MedianMs(
            [&] {
                if (open) editor.EndUpdate(false);
                editor.SetImageSize({Side, Side});
                FillNoise(editor.GetImageBitmap(), 7);
                editor.BeginUpdate();
                open = true;
            },
            [&] { editor.ResizeImage(2 * Side, 2 * Side, 0, 0, raCenter); });
        editor.EndUpdate(true);
        for (int i = 0; i < Runs; ++i) {
            editor.SetImageSize({Side, Side});
            editor.BeginUpdate();
            editor.ResizeImage(2 * Side, 2 * Side, 0, 0, raCenter);
            QElapsedTimer timer;
            timer.start();
            editor.EndUpdate(true);
            commits.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(commits.begin(), commits.end());
        // The old image is read once, the new one written once.
        Report("resize 2048x2048 to 4096x4096", ms, plane + 4 * plane, ceiling);
        // Flattening reads the image and writes it twice (the flat copy and the picture).
        Report("  then commit the 4096x4096 picture", commits[Runs / 2], 4 * plane * 3, ceiling);
    }
    return 0;
}
