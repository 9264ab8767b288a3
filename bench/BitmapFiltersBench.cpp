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

#include "bitmaptools/LightnessSamplers.h"
#include "bitmaptools/koGraphics32Blur.h"
#include "bitmaptools/koGraphics32DistanceTransform.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The units live in the widget library and this program links the core only, so it builds the units it
// needs itself.
#include "../src/bitmaptools/koGraphics32Blur.cpp"
#include "../src/bitmaptools/LightnessSamplers.cpp"
#include "../src/bitmaptools/koGraphics32BumpMap.cpp"
#include "../src/bitmaptools/koGraphics32DistanceTransform.cpp"

namespace {

constexpr int Side = 2048;
constexpr int Runs = 5;

// Colour gradients under soft discs of alpha on a transparent ground: every channel varies and a third
// of the picture is fully transparent.
TBitmap32 Picture()
{
    TBitmap32 bitmap(Side, Side);
    for (int y = 0; y < Side; ++y) {
        TColor32* row = bitmap.ScanLine(y);
        for (int x = 0; x < Side; ++x) {
            const int cx = x % 256 - 128, cy = y % 256 - 128;
            const int d = cx * cx + cy * cy;
            const int a = d < 90 * 90 ? 255 : d < 110 * 110 ? 255 - (d - 8100) * 255 / 4000 : 0;
            row[x] = Color32(x & 255, y & 255, (x + y) & 255, a);
        }
    }
    return bitmap;
}

// One row of the table: what we run on the picture and what ImageMagick runs on the same picture.
struct TBenchRow {
    std::string Name;
    std::function<void(const TBitmap32& Source, TBitmap32& Dest)> Ours;
    std::string MagickOptions;                 // between the input and the null: output
    std::function<TBitmap32()> Input = {};     // the shared picture when empty
};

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
        // @@morphology rows@@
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

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ChildSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

double MagickSeconds(const std::string& Input, const std::string& Options)
{
    const std::string command = "/usr/bin/convert '" + Input + "' " + Options + " null: >/dev/null 2>&1";
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const double start = ChildSeconds();
        const int status = std::system(command.c_str());
        if (status != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            return NAN;
        }
        times.push_back(ChildSeconds() - start);
    }
    return Median(times);
}

double OurSeconds(const TBenchRow& Row, const TBitmap32& Source)
{
    std::vector<double> times;
    TBitmap32 dest;
    for (int i = 0; i < Runs; ++i) {
        const double start = ThreadSeconds();
        Row.Ours(Source, dest);
        times.push_back(ThreadSeconds() - start);
    }
    return Median(times);
}

} // namespace

int main()
{
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    QTemporaryDir folder;
    const TBitmap32 picture = Picture();
    std::string pictureFile;
    auto save = [&](const TBitmap32& Bitmap, const QString& Name) {
        const QString file = folder.filePath(Name);
        Bitmap.ToQImage().save(file);
        // The pixel cache format is mapped, not decoded, so reading it costs next to nothing.
        const QString cache = folder.filePath(Name + ".mpc");
        const std::string command = "/usr/bin/convert '" + file.toStdString() + "' '" + cache.toStdString() + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
        return cache.toStdString();
    };
    pictureFile = save(picture, "picture.png");

    std::printf("%d x %d, median of %d, one thread, processor seconds\n\n", Side, Side, Runs);
    std::printf("| %-28s | %9s | %11s | %7s |\n", "filter", "ours", "ImageMagick", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(30, '-').c_str(), std::string(11, '-').c_str(),
                std::string(13, '-').c_str(), std::string(9, '-').c_str());
    std::vector<std::pair<std::string, double>> ours;
    int counter = 0;
    for (const TBenchRow& row : Rows()) {
        std::string input = pictureFile;
        TBitmap32 source;
        if (row.Input) {
            source = row.Input();
            input = save(source, QString("input%1.png").arg(++counter));
        }
        const TBitmap32& used = row.Input ? source : picture;
        const double mine = OurSeconds(row, used);
        const double magick = MagickSeconds(input, row.MagickOptions) - MagickSeconds(input, "");
        ours.emplace_back(row.Name, mine);
        std::printf("| %-28s | %9.4f | %11.4f | %7.3f |\n", row.Name.c_str(), mine, magick, mine / magick);
        std::fflush(stdout);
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
