// Filters of the bitmap editor on a 2048 x 2048 picture beside ImageMagick (and libvips for the Gaussian
// blur) doing the same work in the same run, every side a fresh process (bench/MagickBench.h says how).
//
// Targets: ours at most half of ImageMagick's time on every row and no more than libvips's; the Gaussian
// blur at radius 50 (the recursive filter, whose cost does not grow with the radius) at most three times
// radius 10 (a short kernel, whose cost does).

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
            "-channel RGBA -blur 0x" + SigmaText(Radius), true, "gaussblur " + SigmaText(Radius)};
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

int main(int argc, char* argv[])
{
    return Main(argc, argv, "BitmapFiltersBench", Side, Rows(), "filter", [](const std::vector<double>& Ours, const std::vector<double>&) {
        // Rows 1 and 2 are the Gaussian blur at radius 10 and 50.
        std::printf("Targets: every ImageMagick ratio at most 0.5, libvips at most 1; gaussian radius 50 / radius 10 = "
                    "%.3f, at most 3\n", Ours[2] / Ours[1]);
    });
}
