// The picture pool's threads follow the cores the process may use, not the machine's.
#include "platform/PictureWorkers.h"

#include <QThreadPool>
#include <gtest/gtest.h>
#include <sched.h>
#include <vector>

namespace {

std::vector<int> AllowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cores.push_back(cpu);
    return cores;
}

// Run in a process of its own (the pool is made once per process), narrowed to Cores of those allowed.
TEST(PictureWorkers, PoolHasAThreadPerCoreTheProcessMayUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<int> allowed = AllowedCores();
    ASSERT_FALSE(allowed.empty());
    for (const int cores : {1, 2, 3}) {
        if (size_t(cores) > allowed.size()) continue;
        SCOPED_TRACE(cores);
        EXPECT_EXIT(
            {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int i = 0; i < cores; ++i) CPU_SET(allowed[size_t(i)], &set);
                if (sched_setaffinity(0, sizeof set, &set) != 0) std::exit(2);
                std::exit(PictureWorkers()->maxThreadCount() == cores && UsableCores() == cores ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
