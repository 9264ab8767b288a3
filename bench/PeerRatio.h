#pragma once

// One line per figure that stands beside a peer's, for scripts/bench.sh's table of every bench: appended
// to the file ATELIER_BENCH_RATIOS names (nothing when it is not set). Fields, tab-separated: the bench,
// the case, the peer, our figure, the peer's figure, the unit, the load average (1 min) when measured.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace PeerRatio {

inline std::string LoadAverage()
{
    char text[64] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f)) text[0] = 0;
        std::fclose(f);
    }
    std::string load(text);
    const size_t end = load.find(' ');
    return end == std::string::npos ? load : load.substr(0, end);
}

inline void Record(const std::string& Bench, const std::string& Case, const std::string& Peer, double Ours,
                   double PeerFigure, const std::string& Unit)
{
    const char* file = std::getenv("ATELIER_BENCH_RATIOS");
    if (!file || !*file) return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\t%s\t%s\t%.6g\t%.6g\t%s\t%s\n", Bench.c_str(), Case.c_str(), Peer.c_str(), Ours, PeerFigure,
                     Unit.c_str(), LoadAverage().c_str());
        std::fclose(f);
    }
}

} // namespace PeerRatio
