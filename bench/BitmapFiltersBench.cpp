// Filters of the bitmap editor on a 2048 x 2048 picture beside ImageMagick doing the same work in the
// same run: our time, ImageMagick's and their ratio, each the median of five runs on one thread.
//
// Times are processor time (this thread's for ours, the child's user + system time for ImageMagick), so
// other work on the machine does not count. ImageMagick's figure is that of the command with the filter
// less that of the same command without it (reading the picture, writing nothing), so it is the
// filter's own cost. ImageMagick runs as /usr/bin/convert with MAGICK_THREAD_LIMIT=1.
//
// Targets: ours at most half of ImageMagick's time on every row; the Gaussian blur's time the same for
// radius 10 and 50 within 20 %.

#include "pixels/LightnessSamplers.h"
#include "pixels/koGraphics32Blur.h"
#include "pixels/koGraphics32DistanceTransform.h"

#include "MagickBench.h"

#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace MagickBench;

constexpr int Side = 2048;

std::string SigmaText(float Radius)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(Radius * GaussianFWHMToSigma));
    return text;
}

TBenchRow GaussianRow(float Radius)
{
    return {"gaussian blur radius " + std::to_string(int(Radius)),
            [Radius](const TBitmap32& Source, TBitmap32& Dest) { GaussianBlur32(Source, Dest, Radius * GaussianFWHMToSigma); },
            "-channel RGBA -blur 0x" + SigmaText(Radius)};
}

std::vector<TBenchRow> Rows()
{
    return {
        GaussianRow(2),
        GaussianRow(10),
        GaussianRow(50),
        {"dilate by 5",
         [](const TBitmap32& Source, TBitmap32& Dest) {
             TLightnessDilater dilater;
             dilater.SetRadius(5);
             dilater.Rasterize(Source, Dest);
         },
         "-morphology Dilate Square:5"},
        // Ours measures the distance of the transparent third from the shapes, ImageMagick its own
        // distance of the picture's channels.
        {"distance transform",
         [](const TBitmap32& Source, TBitmap32& Dest) {
             Dest = Source;
             TDistanceMapBuilder builder;
             builder.Execute(Dest);
         },
         "-morphology Distance Euclidean"},
    };
}

} // namespace

int main()
{
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    QTemporaryDir folder;
    const TBitmap32 picture = Picture(Side);
    const std::string input = SaveForMagick(picture, folder, QStringLiteral("picture"));

    std::printf("%d x %d, median of %d, one thread, processor seconds\n\n", Side, Side, Runs);
    PrintHeader("filter", 28);
    const double baseline = MagickSeconds(input, "");
    std::vector<std::pair<std::string, double>> ours;
    for (const TBenchRow& row : Rows()) {
        TBitmap32 dest;
        const double mine = OurSeconds([&] { row.Ours(picture, dest); });
        const double magick = MagickSeconds(input, row.MagickOptions) - baseline;
        ours.emplace_back(row.Name, mine);
        PrintRow(row.Name, 28, mine, magick);
    }
    double r10 = NAN, r50 = NAN;
    for (const auto& [name, seconds] : ours) {
        if (name == "gaussian blur radius 10") r10 = seconds;
        if (name == "gaussian blur radius 50") r50 = seconds;
    }
    std::printf("\nTargets: every ratio at most 0.5; gaussian radius 50 / radius 10 = %.3f, within 0.8 .. 1.2\n",
                r50 / r10);
    return 0;
}
