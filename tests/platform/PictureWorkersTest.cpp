// The picture pool's threads follow the cores the process may use, not the machine's, leaving one to the
// window's thread; work beside the window runs at a smaller weight than the thread that started it.
#include "platform/PictureWorkers.h"

#include <QThreadPool>
#include <QSemaphore>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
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
TEST(PictureWorkers, PoolLeavesTheWindowACoreOfThoseTheProcessMayUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<int> allowed = AllowedCores();
    ASSERT_FALSE(allowed.empty());
    // Cores allowed, and the pool's threads: a single core still has a worker, which takes turns with the
    // window; two cores keep two, so that a long encoding leaves a worker to read pictures.
    const struct {
        int Cores, Workers;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}};
    for (const auto& c : cases) {
        const int cores = c.Cores, workers = c.Workers;
        if (size_t(cores) > allowed.size()) continue;
        SCOPED_TRACE(cores);
        EXPECT_EXIT(
            {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int i = 0; i < cores; ++i) CPU_SET(allowed[size_t(i)], &set);
                if (sched_setaffinity(0, sizeof set, &set) != 0) std::exit(2);
                std::exit(PictureWorkers()->maxThreadCount() == workers && UsableCores() == cores ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

int Niceness()
{
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    return errno == 0 ? value : -100;
}

// In a process of its own: the calling thread set to Start, a task on the pool asks twice to give way.
// 0 when the task ran at Start plus the steps (19 at most) both times and the caller kept Start.
int YieldedFrom(int Start)
{
    if (setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), Start) != 0 || Niceness() != Start) return 2;
    int first = -100;
    int again = -100;
    QSemaphore done;
    PictureWorkers()->start([&] {
        YieldToTheWindow();
        first = Niceness();
        YieldToTheWindow();
        again = Niceness();
        done.release();
    });
    done.acquire();
    const int expected = std::min(19, Start + WorkerNiceness);
    return first == expected && again == expected && Niceness() == Start ? 0 : 1;
}

// A reading on the pool gives way to the thread that started it, by the same steps whatever niceness the
// process runs at, once however often it asks.
TEST(PictureWorkers, WorkBesideTheWindowRunsNicerThanTheWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int start : {0, 5, 15}) {
        SCOPED_TRACE(start);
        EXPECT_EXIT(std::exit(YieldedFrom(start)), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
