#pragma once
// What the programs that drive the main window as it ships share: the window's questions answered in
// code, a meter of how long the window's thread is busy at a stretch, and running gestures from the
// event loop as a person's input runs.
#include "app/main.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

// File > Open is answered with OpenName; a warning with WarningAnswer (a save that asks goes on when
// it is true); errors are kept in Errors.
class TFiguresPrompts : public IMainFormPrompts {
public:
    explicit TFiguresPrompts(QString OpenName = QString(), bool WarningAnswer = false)
        : FOpenName(std::move(OpenName)), FWarningAnswer(WarningAnswer)
    {
    }
    TAnswer Confirm(QWidget*, const QString&) override { return paNo; }
    bool Warning(QWidget*, const QString& Text, bool) override
    {
        Warnings << Text;
        return FWarningAnswer;
    }
    void Information(QWidget*, const QString&) override {}
    void Error(QWidget*, const QString&, const QString& Text) override { Errors << Text; }
    bool ErrorConfirm(QWidget*, const QString&, const QString& Text) override
    {
        Errors << Text;
        return false;
    }
    bool ExecuteOpen(QWidget*, TOpenDialogState& State) override
    {
        if (FOpenName.isEmpty()) return false;
        State.FileName = FOpenName;
        State.FileNames = {FOpenName};
        return true;
    }
    bool ExecuteSave(QWidget*, TSaveModuleDialog&) override { return false; }
    bool ExecuteSaveFile(QWidget*, TOpenDialogState&) override { return false; }
    QStringList Errors, Warnings;

private:
    QString FOpenName;
    bool FWarningAnswer;
};

// The longest gap between the ticks of a 1 ms timer on the window's thread while it runs: how long the
// thread was busy at a stretch. TakeLongestMs ends a phase: the next one is measured on its own.
class TBusyMeter {
public:
    TBusyMeter()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FClock.start();
        FTimer.start();
    }
    double LongestMs()
    {
        Tick();
        return double(FLongest) / 1e6;
    }
    // CpuMs, when given, takes the window's thread's own processor time in that stretch: on a busy machine a
    // stretch also holds the time other processes had the processor. ReadyMs, when given, takes the time the
    // thread was ready to run in it and waited for a processor (the scheduler's count): a stretch longer than
    // both is the thread asleep (a lock, a worker, the disk).
    double TakeLongestMs(double* CpuMs = nullptr, double* ReadyMs = nullptr)
    {
        Tick();
        const double longest = double(FPhaseLongest) / 1e6;
        if (CpuMs) *CpuMs = double(FPhaseLongestCpu) / 1e6;
        if (ReadyMs) *ReadyMs = double(FPhaseLongestReady) / 1e6;
        FPhaseLongest = 0;
        FPhaseLongestCpu = 0;
        FPhaseLongestReady = 0;
        return longest;
    }
    ~TBusyMeter()
    {
        if (FSchedStat >= 0) ::close(FSchedStat);
    }

private:
    static qint64 ThreadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    // The time the window's thread waited ready to run, from /proc (0 where the system does not say).
    qint64 ThreadReadyNs() const
    {
        if (FSchedStat < 0) return 0;
        char text[96] = {};
        if (::lseek(FSchedStat, 0, SEEK_SET) != 0 || ::read(FSchedStat, text, sizeof text - 1) <= 0) return 0;
        unsigned long long run = 0, waited = 0;
        if (std::sscanf(text, "%llu %llu", &run, &waited) != 2) return 0;
        return qint64(waited);
    }
    void Tick()
    {
        const qint64 now = FClock.nsecsElapsed(), cpu = ThreadCpuNs(), ready = ThreadReadyNs();
        FLongest = std::max(FLongest, now - FLast);
        // With ATELIER_STRETCHES naming a file, every stretch past 50 ms is appended to it with the monotonic
        // clock's time it ended at, to be matched with a profile's samples (perf record -k CLOCK_MONOTONIC).
        if (now - FLast > 50000000)
            if (const char* file = std::getenv("ATELIER_STRETCHES"))
                if (std::FILE* out = std::fopen(file, "a")) {
                    timespec t{};
                    clock_gettime(CLOCK_MONOTONIC, &t);
                    std::fprintf(out, "stretch %lld ms own %lld ready %lld ends %lld.%06ld\n", static_cast<long long>((now - FLast) / 1000000),
                                 static_cast<long long>((cpu - FLastCpu) / 1000000), static_cast<long long>((ready - FLastReady) / 1000000),
                                 static_cast<long long>(t.tv_sec), t.tv_nsec / 1000);
                    std::fclose(out);
                }
        if (now - FLast > FPhaseLongest) {
            FPhaseLongest = now - FLast;
            FPhaseLongestCpu = cpu - FLastCpu;
            FPhaseLongestReady = ready - FLastReady;
        }
        FLast = now;
        FLastCpu = cpu;
        FLastReady = ready;
    }
    // Opened on the window's thread, which makes the meter.
    int FSchedStat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0, FLongest = 0, FPhaseLongest = 0;
    qint64 FLastCpu = ThreadCpuNs(), FPhaseLongestCpu = 0;
    qint64 FLastReady = ThreadReadyNs(), FPhaseLongestReady = 0;
};

// Runs the event loop for Ms milliseconds.
inline void Idle(int Ms)
{
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs Gesture from the event loop, then lets the window settle for SettleMs.
inline void FromTheLoop(const std::function<void()>& Gesture, int SettleMs = 300)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        Gesture();
        loop.quit();
    });
    loop.exec();
    Idle(SettleMs);
}
