#include "HugePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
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
