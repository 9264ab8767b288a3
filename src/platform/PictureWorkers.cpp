#include "PictureWorkers.h"

#include <QFile>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <cmath>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The processor time a control group allows, in cores (rounded up); 0 when it sets no bound. Version 2
// gives "quota period" in cpu.max ("max" for none), version 1 the two in files of their own (-1 for none).
int QuotaCores()
{
    const auto read = [](const char* Name) {
        QFile file(QString::fromLatin1(Name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(64)).trimmed() : QString();
    };
    const auto cores = [](double Quota, double Period) { return Quota > 0 && Period > 0 ? int(std::ceil(Quota / Period)) : 0; };
    if (const QString max = read("/sys/fs/cgroup/cpu.max"); !max.isEmpty()) {
        const QStringList parts = max.split(QLatin1Char(' '));
        return parts.size() == 2 ? cores(parts[0].toDouble(), parts[1].toDouble()) : 0;
    }
    return cores(read("/sys/fs/cgroup/cpu/cpu.cfs_quota_us").toDouble(), read("/sys/fs/cgroup/cpu/cpu.cfs_period_us").toDouble());
}

} // namespace

int UsableCores()
{
    // The cores the process may run on (taskset, a container's cpuset) and the time its control group
    // allows, not the machine's: a thread more than those only waits for one and holds its picture meanwhile.
    int count = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
    if (count <= 0) count = QThread::idealThreadCount();
    if (const int quota = QuotaCores(); quota > 0) count = std::min(count, quota);
    return std::max(1, count);
}

int PictureWorkerCount(int Cores)
{
    // One core is left to the window's thread: with a worker on every core, the window's thread shares its
    // core with one whenever it has work, and with them the process's share of a busy machine. Two cores
    // keep two workers: with one, a long encoding would keep every other picture from being read.
    return std::max(std::min(Cores, 2), Cores - 1);
}

QThreadPool* PictureWorkers()
{
    static QThreadPool* pool = [] {
        // Never destroyed: a reading still under way at exit must not be waited for.
        auto* p = new QThreadPool;
        p->setMaxThreadCount(PictureWorkerCount(UsableCores()));
        return p;
    }();
    return pool;
}

void YieldToTheWindow()
{
    thread_local bool yielded = false;
    if (std::exchange(yielded, true)) return;
    // Ten steps of niceness: about a tenth of the window thread's weight where both are ready to run. Where
    // the scheduler shares processors between sessions first (terminals, builds), the process's share on
    // a core follows its threads' weights there, so workers of full weight took the window's share too;
    // with the window idle, its workers still get the whole of the process's share. On Linux the niceness
    // is the thread's own; a refusal leaves the thread as it was.
    const auto thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) setpriority(PRIO_PROCESS, thread, std::min(19, now + WorkerNiceness));
}
