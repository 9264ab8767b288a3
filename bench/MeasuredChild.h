#pragma once
// A child started to be measured: its own peak memory, read as it exits.
// The peak is the child's own memory's high-water mark (VmHWM): not wait4's ru_maxrss, which a child started
// from a bench that already grew begins at the bench's peak (exec keeps the larger of the memory it leaves
// and the one it gets). The child is traced for that one stop only, so peers (windres, convert, wrestool)
// and the bench's own children are read the same way, with nothing for them to call. A child that starts
// itself again (exec at start-up) is read in the program it ends as.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

// The high-water mark of a process's memory in KiB (VmHWM of /proc/PID/status; "self" for this one),
// 0 when it cannot be read.
inline long HighWaterKiB(const QByteArray& Pid = "self")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(Pid)));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A child started for measuring: traced so that it stops once as it exits, its memory still there to read.
// In the child only calls safe after fork: Folder, OutFile and ErrFile may be empty (kept as they are).
// Environment null: this process's. Returns the child's id, or -1.
inline pid_t StartMeasured(std::vector<char*>& Argv, char** Environment, const char* Folder, const char* OutFile, const char* ErrFile)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (Folder && *Folder && ::chdir(Folder) != 0) ::_exit(127);
    const auto redirect = [](const char* File, int Into) {
        if (!File || !*File) return;
        const int fd = ::open(File, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) ::_exit(127);
        ::dup2(fd, Into);
        ::close(fd);
    };
    redirect(OutFile, 1);
    redirect(ErrFile, 2);
    if (Environment) ::execvpe(Argv[0], Argv.data(), Environment);
    else ::execvp(Argv[0], Argv.data());
    ::_exit(127);
}

struct TMeasuredEnd {
    bool Waited = false;  // false: the wait failed
    bool TimedOut = false;
    int Status = 0;
    rusage Usage{};
    long PeakKiB = 0; // its own high-water mark; ru_maxrss when the exit stop could not be read
};

// Waits for a child of StartMeasured, passing its signals on; reads its peak at its exit stop, and those of
// the processes it starts at theirs. A child still
// running after Limit seconds (0: no limit) is killed.
inline TMeasuredEnd WaitMeasured(pid_t Pid, double Limit = 0)
{
    TMeasuredEnd end;
    QElapsedTimer timer;
    timer.start();
    long peak = 0;
    bool traced = false;
    // The processes the child starts (windres its preprocessor) are followed too, as wait4's figure
    // counted them: the peak is the largest of the child's and theirs. Threads are not followed.
    std::vector<pid_t> started;
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t done = ::wait4(traced ? -1 : Pid, &status, __WALL | (Limit > 0 ? WNOHANG : 0), &usage);
        if (done < 0) return end;
        if (done > 0 && WIFSTOPPED(status)) {
            const int signal = WSTOPSIG(status);
            const int event = status >> 16;
            const bool fresh = done != Pid && std::find(started.begin(), started.end(), done) == started.end();
            if (!traced && signal == SIGTRAP) {
                // The stop after exec: from here on only exits, execs and new processes stop it (execs of a
                // program that starts itself again are events, not signals to pass on).
                traced = true;
                ::ptrace(PTRACE_SETOPTIONS, Pid, nullptr,
                         reinterpret_cast<void*>(long(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_TRACEFORK |
                                                      PTRACE_O_TRACEVFORK | PTRACE_O_EXITKILL)));
                ::ptrace(PTRACE_CONT, Pid, nullptr, nullptr);
            } else if (signal == SIGTRAP && event == PTRACE_EVENT_EXIT) {
                peak = std::max(peak, HighWaterKiB(QByteArray::number(done)));
                ::ptrace(PTRACE_CONT, done, nullptr, nullptr);
            } else if (signal == SIGTRAP && event != 0) {
                ::ptrace(PTRACE_CONT, done, nullptr, nullptr);
            } else if (fresh && signal == SIGSTOP) {
                // A process the child started, stopped as it is first followed.
                started.push_back(done);
                ::ptrace(PTRACE_CONT, done, nullptr, nullptr);
            } else {
                ::ptrace(PTRACE_CONT, done, nullptr, reinterpret_cast<void*>(long(signal)));
            }
            continue;
        }
        if (done == Pid) {
            end.Waited = true;
            end.Status = status;
            end.Usage = usage;
            break;
        }
        if (done > 0) continue; // one the child started, ended
        if (double(timer.elapsed()) / 1000 > Limit && !end.TimedOut) {
            end.TimedOut = true;
            ::kill(Pid, SIGKILL);
        }
        ::usleep(20000);
    }
    end.PeakKiB = peak > 0 ? peak : end.Usage.ru_maxrss;
    return end;
}
