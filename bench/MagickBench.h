#pragma once

// What the benchmarks that run beside ImageMagick share: the picture both sides work on, processor-time
// clocks for this thread and for child processes, and the median of five runs of either side.
//
// ImageMagick's figure is that of a command with the operation less that of the same command without it
// (reading the picture, writing nothing), so it is the operation's own cost. It runs as /usr/bin/convert;
// callers set MAGICK_THREAD_LIMIT=1.

#include "platform/Bitmap32.h"

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace MagickBench {

constexpr int Runs = 5;

// One row of the table: what we run on the picture and what ImageMagick runs on the same picture.
struct TBenchRow {
    std::string Name;
    std::function<void(const TBitmap32& Source, TBitmap32& Dest)> Ours;
    std::string MagickOptions; // between the input and the null: output
    bool Target = true;        // false: shown for reference, not held to the target
};

// Colour gradients under soft discs of alpha on a transparent ground: every channel varies and a third
// of the picture is fully transparent.
inline TBitmap32 Picture(int Side)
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

inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double ChildSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

inline double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// Median processor time of `convert Input Options null:`; NaN when the command fails.
inline double MagickSeconds(const std::string& Input, const std::string& Options)
{
    const std::string command = "/usr/bin/convert '" + Input + "' " + Options + " null: >/dev/null 2>&1";
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const double start = ChildSeconds();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            return NAN;
        }
        times.push_back(ChildSeconds() - start);
    }
    return Median(times);
}

// Median processor time of Run on this thread.
inline double OurSeconds(const std::function<void()>& Run)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const double start = ThreadSeconds();
        Run();
        times.push_back(ThreadSeconds() - start);
    }
    return Median(times);
}

// Saves Bitmap into Folder in ImageMagick's pixel cache format, which is mapped rather than decoded, so
// reading it costs next to nothing; returns the file name.
inline std::string SaveForMagick(const TBitmap32& Bitmap, const QTemporaryDir& Folder, const QString& Name)
{
    const QString file = Folder.filePath(Name + ".png");
    Bitmap.ToQImage().save(file);
    const std::string cache = Folder.filePath(Name + ".mpc").toStdString();
    const std::string command = "/usr/bin/convert '" + file.toStdString() + "' '" + cache + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return cache;
}

// The table both sides' figures go into: a header, then one row per operation.
inline void PrintHeader(const char* FirstColumn, int Width)
{
    std::printf("| %-*s | %9s | %11s | %7s |\n", Width, FirstColumn, "ours", "ImageMagick", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(size_t(Width) + 2, '-').c_str(), std::string(11, '-').c_str(),
                std::string(13, '-').c_str(), std::string(9, '-').c_str());
}

inline void PrintRow(const std::string& Name, int Width, double Ours, double Magick)
{
    std::printf("| %-*s | %9.4f | %11.4f | %7.3f |\n", Width, Name.c_str(), Ours, Magick, Ours / Magick);
    std::fflush(stdout);
}

} // namespace MagickBench
