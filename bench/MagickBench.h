#pragma once

// What the benchmarks that run beside ImageMagick (and libvips, where it does the same work) share: the
// picture every side works on, and one table of whole processes.
//
// Every side runs as a fresh process, the way a user waits for it: ours is this program started again
// with `--one ROW` (it makes the picture and runs that row once), ImageMagick is /usr/bin/convert reading
// the picture, libvips is `vips` reading it. Each side's figure is the processor time (user + system) of
// the command with the operation less that of the same command without it (making or reading the
// picture, writing nothing), so it is the operation's own cost, first call included. The runs of the sides
// alternate and each figure is a median of five. MAGICK_THREAD_LIMIT=1 and VIPS_CONCURRENCY=1: one thread.

#include "ChildRun.h"
#include "PeerRatio.h"

#include "platform/Bitmap32.h"

#include <QString>
#include <QTemporaryDir>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace MagickBench {

constexpr int Runs = 5;

// One row of the table: what we run on the picture and what the peers run on the same picture.
struct TBenchRow {
    std::string Name;
    std::function<void(const TBitmap32& Source, TBitmap32& Dest)> Ours;
    std::string MagickOptions; // between the input and the null: output
    bool Target = true;        // false: shown for reference, not held to the target
    std::string VipsOperation; // `vips OPERATION in out ARGUMENTS`; empty: libvips has no such row

    TBenchRow(std::string Name_, std::function<void(const TBitmap32&, TBitmap32&)> Ours_, std::string Magick_,
              bool Target_ = true, std::string Vips_ = {})
        : Name(std::move(Name_)), Ours(std::move(Ours_)), MagickOptions(std::move(Magick_)), Target(Target_),
          VipsOperation(std::move(Vips_))
    {
    }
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

inline double Median(std::vector<double> Values)
{
    if (Values.empty()) return NAN;
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// Processor seconds (user + system) of one run of Arguments, its output in Folder (thrown away); NaN when it
// failed.
inline double ProcessSeconds(const QTemporaryDir& Folder, const std::vector<std::string>& Arguments)
{
    QStringList arguments;
    for (const std::string& a : Arguments) arguments << QString::fromStdString(a);
    const TRun run = Run(arguments, Folder.filePath(QStringLiteral("process-out.txt")));
    if (!run.Ok) {
        std::fprintf(stderr, "failed (%s): %s\n", qPrintable(Ending(run)), qPrintable(arguments.join(QLatin1Char(' '))));
        return NAN;
    }
    return run.CpuSeconds;
}

inline std::vector<std::string> Words(const std::string& Text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : Text) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The whole program: `PROGRAM` prints the table, `PROGRAM --one ROW` is the child that makes the picture and
// runs row ROW once (ROW -1: the picture alone). Bench is the program's name, Title the table's first column.
inline int Main(int argc, char* argv[], const char* Bench, int Side, const std::vector<TBenchRow>& Rows, const char* Title,
                const std::function<void(const std::vector<double>& Ours, const std::vector<double>& Magick)>& Targets)
{
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0) {
        const int row = std::atoi(argv[2]);
        const TBitmap32 picture = Picture(Side);
        if (row >= 0 && row < int(Rows.size())) {
            TBitmap32 dest;
            Rows[size_t(row)].Ours(picture, dest);
            // Reading a pixel keeps the work from being thrown away as unused.
            std::printf("%u\n", dest.Empty() ? 0u : unsigned(dest.Bits()[0]));
        }
        return 0;
    }
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    setenv("VIPS_CONCURRENCY", "1", 1);
    QTemporaryDir folder;
    const TBitmap32 picture = Picture(Side);
    const QString png = folder.filePath(QStringLiteral("picture.png"));
    picture.ToQImage().save(png);
    // ImageMagick's own pixel cache and libvips's own format are mapped, not decoded: reading them costs
    // next to nothing beside the operation.
    const std::string cache = folder.filePath(QStringLiteral("picture.mpc")).toStdString();
    const std::string vipsIn = folder.filePath(QStringLiteral("picture.v")).toStdString();
    const std::string vipsOut = folder.filePath(QStringLiteral("out.v")).toStdString();
    ProcessSeconds(folder, {"/usr/bin/convert", png.toStdString(), cache});
    const bool haveVips = std::system("command -v vips >/dev/null 2>&1") == 0 &&
                          !std::isnan(ProcessSeconds(folder, {"/usr/bin/vips", "copy", png.toStdString(), vipsIn}));
    const std::string self = argv[0][0] == '/' ? std::string(argv[0]) : std::string(realpath(argv[0], nullptr));

    const std::string loadBefore = PeerRatio::LoadAverage();
    std::printf("%d x %d, one thread, processor seconds of a fresh process less the same process without the "
                "operation, median of %d alternated runs\n\n", Side, Side, Runs);
    std::printf("| %-32s | %9s | %11s | %7s | %9s | %7s |\n", Title, "ours", "ImageMagick", "ratio", "libvips", "ratio");
    std::printf("|%s|-----------|-------------|---------|-----------|---------|\n", std::string(34, '-').c_str());
    auto magick = [&](const std::string& Options) {
        std::vector<std::string> args{"/usr/bin/convert", cache};
        for (const std::string& w : Words(Options)) args.push_back(w);
        args.push_back("null:");
        return ProcessSeconds(folder, args);
    };
    auto vips = [&](const std::string& Operation) {
        std::vector<std::string> words = Words(Operation);
        std::vector<std::string> args{"/usr/bin/vips", words.empty() ? "copy" : words[0], vipsIn, vipsOut};
        for (size_t i = 1; i < words.size(); ++i) args.push_back(words[i]);
        return ProcessSeconds(folder, args);
    };
    std::vector<double> oursAll, magickAll;
    for (size_t r = 0; r < Rows.size(); ++r) {
        const TBenchRow& row = Rows[r];
        std::vector<double> ours, oursBase, im, imBase, vi, viBase;
        for (int i = 0; i < Runs; ++i) {
            ours.push_back(ProcessSeconds(folder, {self, "--one", std::to_string(r)}));
            oursBase.push_back(ProcessSeconds(folder, {self, "--one", "-1"}));
            im.push_back(magick(row.MagickOptions));
            imBase.push_back(magick(""));
            if (haveVips && !row.VipsOperation.empty()) {
                vi.push_back(vips(row.VipsOperation));
                viBase.push_back(vips(""));
            }
        }
        const double o = Median(ours) - Median(oursBase);
        const double m = Median(im) - Median(imBase);
        const double v = vi.empty() ? NAN : Median(vi) - Median(viBase);
        oursAll.push_back(o);
        magickAll.push_back(m);
        if (std::isnan(v)) {
            std::printf("| %-32s | %9.4f | %11.4f | %7.3f | %9s | %7s |\n", row.Name.c_str(), o, m, o / m, "", "");
        } else {
            std::printf("| %-32s | %9.4f | %11.4f | %7.3f | %9.4f | %7.3f |\n", row.Name.c_str(), o, m, o / m, v, o / v);
        }
        PeerRatio::Record(Bench, row.Name, "ImageMagick", o, m, "CPU s");
        if (!std::isnan(v)) PeerRatio::Record(Bench, row.Name, "libvips", o, v, "CPU s");
        std::fflush(stdout);
    }
    std::printf("\nLoad average (1 min) before: %s, after: %s\n", loadBefore.c_str(), PeerRatio::LoadAverage().c_str());
    Targets(oursAll, magickAll);
    return 0;
}

} // namespace MagickBench
