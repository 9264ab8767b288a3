// Runs a fuzz target over saved inputs (files, or every file of folders), so each finding the fuzzer
// made stays fixed: `fuzz_replay <target> <files or folders...>`. Every target is linked in, its entry
// point renamed to FuzzReplay_<target> (fuzz/FuzzTargets.cmake). A finding aborts; the file being run
// is named first. Without the sanitizers the process's address space is bounded, so an input that makes
// a reader allocate far more than the target's budget allows fails here instead of passing slowly.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define REPLAY_SANITIZED 1
#endif
#endif

#define FUZZ_REPLAY_TARGET(name) extern "C" int FuzzReplay_##name(const uint8_t* data, size_t size);
#include "FuzzReplayTargets.inc"
#undef FUZZ_REPLAY_TARGET

namespace {

struct TReplayTarget {
    const char* Name;
    int (*Run)(const uint8_t* data, size_t size);
};

constexpr TReplayTarget ReplayTargets[] = {
#define FUZZ_REPLAY_TARGET(name) {#name, FuzzReplay_##name},
#include "FuzzReplayTargets.inc"
#undef FUZZ_REPLAY_TARGET
};

const TReplayTarget* FindTarget(const char* Name)
{
    for (const TReplayTarget& target : ReplayTargets) {
        if (std::strcmp(target.Name, Name) == 0) return &target;
    }
    return nullptr;
}

// What an input may add to the address space the process has when it starts. The targets' budgets keep
// a reader's pictures to a few megabytes; the rest is room for the toolkit (fonts, threads' arenas).
constexpr int64_t ReplayAddressRoom = int64_t(1536) << 20;

int64_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    statm >> pages;
    return pages * int64_t(sysconf(_SC_PAGESIZE));
}

void BoundAddressSpace()
{
#ifndef REPLAY_SANITIZED
    // The sanitizers reserve terabytes of address space for their shadow memory.
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    const auto bound = rlim_t(AddressSpaceInUse() + ReplayAddressRoom);
    if (limit.rlim_max == RLIM_INFINITY || bound < limit.rlim_max) limit.rlim_cur = bound;
    setrlimit(RLIMIT_AS, &limit);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const TReplayTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: %s TARGET FILE-OR-FOLDER...\ntargets:", argv[0]);
        for (const TReplayTarget& known : ReplayTargets) std::fprintf(stderr, " %s", known.Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    BoundAddressSpace();
    QStringList files;
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) files.append(it.next());
        } else {
            files.append(path);
        }
    }
    files.sort();
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return 1;
        }
        // A copy of exactly the file's size, so that a read past the end is a read past the allocation.
        const QByteArray bytes = file.readAll();
        std::printf("%s (%lld bytes)\n", qPrintable(name), static_cast<long long>(bytes.size()));
        std::fflush(stdout);
        try {
            target->Run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "FUZZ FINDING: %s needs more memory than the replay allows\n", qPrintable(name));
            return 1;
        }
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(files.size()));
    return 0;
}
