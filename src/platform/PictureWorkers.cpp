#include "PictureWorkers.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <sched.h>

int UsableCores()
{
    // The cores the process may run on (taskset, a container's cpuset), not the machine's: a thread more
    // than those only waits for one of them and holds its picture meanwhile.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return std::max(1, QThread::idealThreadCount());
}

QThreadPool* PictureWorkers()
{
    static QThreadPool* pool = [] {
        // Never destroyed: a reading still under way at exit must not be waited for.
        auto* p = new QThreadPool;
        p->setMaxThreadCount(UsableCores());
        return p;
    }();
    return pool;
}
