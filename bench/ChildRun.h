#pragma once
// A program run as a child of a figures program: its wall time and CPU, its own peak memory, its standard
// output read from a file, and how it ended (a child that dies says nothing on its standard output: its
// signal and the end of its standard error say why).
// The peak is the child's own (bench/MeasuredChild.h).
#include "MeasuredChild.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

struct TRun {
    bool Ok = false;
    bool TimedOut = false;
    double Seconds = 0;
    double CpuSeconds = 0; // user and system
    double PeakMiB = 0;
    int ExitCode = -1; // when it exited
    int Signal = 0;    // when a signal ended it
    QByteArray Out;
    QByteArray ErrorsTail; // the last lines of its standard error
};

// How a run ended, for a figures line: "exit 0", "exit 3", "signal 11 (Segmentation fault)".
inline QString Ending(const TRun& Run)
{
    if (Run.Signal) return QStringLiteral("signal %1 (%2)").arg(Run.Signal).arg(QString::fromLocal8Bit(strsignal(Run.Signal)));
    return QStringLiteral("exit %1").arg(Run.ExitCode);
}

// Runs Arguments with its standard output into OutFile (its standard error into OutFile.err, of which the
// last lines are kept), in Folder when one is given.
// A child still running after Limit seconds (0: no limit) is killed, and its figures say so.
inline TRun Run(const QStringList& Arguments, const QString& OutFile, const QString& Folder = QString(), double Limit = 0)
{
    std::vector<QByteArray> storage;
    for (const QString& a : Arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray out = OutFile.toLocal8Bit(), err = (OutFile + QStringLiteral(".err")).toLocal8Bit();
    const QByteArray folder = Folder.toLocal8Bit();
    TRun run;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = StartMeasured(argv, nullptr, folder.constData(), out.constData(), err.constData());
    if (pid < 0) return run;
    const TMeasuredEnd end = WaitMeasured(pid, Limit);
    if (!end.Waited) return run;
    run.TimedOut = end.TimedOut;
    const int status = end.Status;
    const rusage& usage = end.Usage;
    run.Seconds = double(timer.nsecsElapsed()) / 1e9;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
    run.PeakMiB = double(end.PeakKiB) / 1024.0;
    run.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    QFile file(OutFile);
    if (file.open(QIODevice::ReadOnly)) run.Out = file.readAll().trimmed();
    QFile errors(QString::fromLocal8Bit(err));
    if (errors.open(QIODevice::ReadOnly)) {
        const qint64 size = errors.size(), tail = 2000;
        if (size > tail) errors.seek(size - tail);
        run.ErrorsTail = errors.readAll().trimmed();
        errors.close();
        errors.remove();
    }
    return run;
}
