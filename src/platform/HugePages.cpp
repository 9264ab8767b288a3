#include "HugePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

void AdviseHugePages(const void* Data, size_t Bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t HugePage = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(Data) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(HugePage - 1);
    // Only the pages the range holds whole: a partly covered page may belong to other allocations.
    if (Data && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)Data;
    (void)Bytes;
#endif
}

#if defined(__linux__) && defined(__GLIBC__)
namespace {

// The library reads its settings once, at start: hence the restart.
const char* const Tunables = "GLIBC_TUNABLES";
const char* const HugeHeap = "glibc.malloc.hugetlb=1";
// Set in the restarted program only: the person's own settings ("+" and them), or empty when they had none.
const char* const KeptTunables = "ATELIER_KEPT_GLIBC_TUNABLES";

// Huge pages only where asked for: "always" backs the heap with them already, "never" not at all.
bool HugePagesWhenAsked()
{
    std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file) return false;
    char text[128] = {};
    const size_t read = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[read] = 0;
    return std::strstr(text, "[madvise]") != nullptr;
}

// A program started again under a memory checker would run on without it: its preloaded libraries say so.
bool UnderMemoryChecker()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload") != nullptr;
}

void GiveBackTunables(const char* Kept)
{
    if (Kept[0] == '+')
        setenv(Tunables, Kept + 1, 1);
    else
        unsetenv(Tunables);
    unsetenv(KeptTunables);
}

} // namespace
#endif

void RestartWithHugePageHeap(char** Argv)
{
#if defined(__linux__) && defined(__GLIBC__)
    if (const char* kept = std::getenv(KeptTunables)) {
        GiveBackTunables(std::string(kept).c_str());
        return;
    }
    const char* own = std::getenv(Tunables);
    // The person chose the heap's huge pages themselves: theirs stands.
    if (!Argv || !Argv[0] || (own && std::strstr(own, "glibc.malloc.hugetlb")) || UnderMemoryChecker() ||
        !HugePagesWhenAsked())
        return;
    const std::string kept = own ? std::string("+") + own : std::string();
    const std::string tunables = own && own[0] ? std::string(own) + ":" + HugeHeap : std::string(HugeHeap);
    setenv(KeptTunables, kept.c_str(), 1);
    setenv(Tunables, tunables.c_str(), 1);
    execv("/proc/self/exe", Argv);
    // Not restarted: the program goes on as it is, with the settings it had.
    GiveBackTunables(kept.c_str());
#else
    (void)Argv;
#endif
}

void UseOneHeapForAllThreads()
{
#if defined(__linux__) && defined(__GLIBC__) && defined(M_ARENA_MAX)
    // A number of heaps the person chose stands.
    const char* own = std::getenv("GLIBC_TUNABLES");
    if ((own && std::strstr(own, "glibc.malloc.arena_max")) || std::getenv("MALLOC_ARENA_MAX")) return;
    mallopt(M_ARENA_MAX, 1);
#endif
}
