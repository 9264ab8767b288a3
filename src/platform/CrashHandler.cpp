/*
 * Writes crash and freeze reports. InstallCrashHandler prepares in TCrashState everything the
 * handlers need (header bytes, notices, an open report file, an alternate stack), then installs
 * OnSignal for fatal signals and OnTerminate for std::terminate. Each handler writes a header, the
 * cause and a backtrace to the file and a notice to stderr, then lets the process end.
 * SetFreezeTimeout adds a main-thread heartbeat and a watchdog thread that reports a long silence
 * and empties the report again if beats resume. PendingCrashReports and DismissCrashReport list
 * older non-empty reports and rename them.
 */
#include "CrashHandler.h"

#include "Exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {
// Previous in TCrashState holds one saved action per entry in this order, and uninstalling
// restores them by index.
constexpr int Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SignalCount = int(std::size(Signals));
constexpr int MaxFrames = 64;
// A report stays pending under this prefix until DismissCrashReport renames it to the dismissed
// prefix; only pending files are listed.
const char* const PendingPrefix = "crash-";
const char* const DismissedPrefix = "reported-";

// Everything the signal handler touches is prepared here, before any failure: the handler formats
// numbers by hand and writes with write(2) only.
struct TCrashState {
    bool Installed = false;
    // -1 when the report file could not be opened; WriteAll then writes nothing, but stderr still
    // gets a notice.
    int ReportFd = -1;
    QString ReportFileName;
    QByteArray Title;
    QByteArray Header;       // title and process, first in every report
    QByteArray NoticePrefix; // "\n<title> crashed"
    QByteArray NoticeSuffix; // ". A report was written to <file>.\n"
    // The actions replaced when installing, put back when uninstalling.
    struct sigaction Previous[SignalCount];
    std::terminate_handler PreviousTerminate = nullptr;
    // Called from OnTerminate only, and only when a report file is open.
    TCrashReportHook Hook;
};

// Never destroyed: exit() from anywhere (Qt calls it when the X server goes) runs static destructors
// in an order of its own, and the handlers still read this state while they do.
TCrashState& State()
{
    static TCrashState& state = *new TCrashState;
    return state;
}

// Set by whichever handler runs first, so a second fault or a terminate during a report writes
// nothing more and just ends the process; cleared on each install.
volatile sig_atomic_t Handling = 0;
// The stack the fatal-signal handler runs on (SA_ONSTACK), so an overflowed main stack can still
// be reported.
alignas(16) char AlternateStack[64 * 1024];

// Loops because write may take fewer bytes than asked; gives up quietly on an error or a zero
// write, as a handler has nothing else to do.
void WriteAll(int fd, const char* text, size_t size)
{
    while (fd >= 0 && size > 0) {
        const ssize_t written = ::write(fd, text, size);
        if (written <= 0) return;
        text += written;
        size -= size_t(written);
    }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }
void WriteBytes(int fd, const QByteArray& bytes) { WriteAll(fd, bytes.constData(), size_t(bytes.size())); }

// Formats without the C library's formatting: digits are gathered least significant first, then
// reversed. Example: 255 in base 16 gives "ff", written as "0xff"; 0 gives "0".
void WriteNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    char text[34];
    int at = 0;
    if (base == 16) {
        text[at++] = '0';
        text[at++] = 'x';
    }
    while (n > 0) text[at++] = digits[--n];
    WriteAll(fd, text, size_t(at));
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "signal";
    }
}

// backtrace_symbols_fd writes straight to the descriptor rather than building strings, so it suits
// a signal handler.
void WriteBacktrace(int fd)
{
    void* frames[MaxFrames];
    const int count = backtrace(frames, MaxFrames);
    WriteText(fd, "Backtrace (addr2line -Cfe <file> <+offset> names a frame):\n");
    backtrace_symbols_fd(frames, count, fd);
}

// Writes "\n<title> crashed: <what>" and then either the suffix naming the report file or a plain
// full stop.
void TellStderr(const char* what)
{
    const TCrashState& state = State();
    WriteBytes(STDERR_FILENO, state.NoticePrefix);
    WriteText(STDERR_FILENO, ": ");
    WriteText(STDERR_FILENO, what);
    if (state.ReportFd >= 0) WriteBytes(STDERR_FILENO, state.NoticeSuffix);
    else WriteText(STDERR_FILENO, ".\n");
}

// Reports a fatal signal once. No fault address is written for SIGABRT.
void OnSignal(int signal, siginfo_t* info, void*)
{
    if (!Handling) {
        Handling = 1;
        const TCrashState& state = State();
        const int fd = state.ReportFd;
        WriteBytes(fd, state.Header);
        WriteText(fd, "Signal: ");
        WriteText(fd, SignalName(signal));
        WriteText(fd, "\n");
        if (info && signal != SIGABRT) {
            WriteText(fd, "Address: ");
            WriteNumber(fd, reinterpret_cast<uintptr_t>(info->si_addr), 16);
            WriteText(fd, "\n");
        }
        WriteBacktrace(fd);
        // The report is flushed to disk before the stderr notice, so it survives even if the
        // process ends during that notice.
        if (fd >= 0) ::fsync(fd);
        TellStderr(SignalName(signal));
    }
    // The handler was reset on entry: the signal, raised again, ends the process as it would have
    // (a fault re-raises itself when the instruction runs again).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Falls back to the raw name when demangling fails; free then receives a null pointer.
QString Demangled(const char* name)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && demangled ? demangled : name);
    std::free(demangled);
    return text;
}

// Rethrows the current exception to learn its type: an Exception gives its class name and message,
// a std::exception its demangled dynamic type and what().
QString DescribeCurrentException()
{
    const std::exception_ptr error = std::current_exception();
    if (!error) return QStringLiteral("terminate called without an active exception");
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return QString::fromUtf8(e.ClassName()) + QStringLiteral(": ") + e.Message();
    } catch (const std::exception& e) {
        return Demangled(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

// Runs from std::terminate rather than inside a signal handler, so it builds QStrings and calls
// the hook; exceptions from the hook are swallowed so that abort is still reached.
[[noreturn]] void OnTerminate()
{
    if (!Handling) {
        Handling = 1;
        TCrashState& state = State();
        const QString description = DescribeCurrentException();
        const QString what = QStringLiteral("uncaught exception: ") + description;
        const QByteArray whatBytes = what.toUtf8();
        WriteBytes(state.ReportFd, state.Header);
        WriteText(state.ReportFd, "Uncaught exception: ");
        WriteBytes(state.ReportFd, description.toUtf8());
        WriteText(state.ReportFd, "\n");
        WriteBacktrace(state.ReportFd);
        if (state.ReportFd >= 0) ::fsync(state.ReportFd);
        TellStderr(whatBytes.constData());
        if (state.Hook && state.ReportFd >= 0) {
            try {
                state.Hook(state.ReportFileName, what);
            } catch (...) {
            }
        }
    }
    // Ending the process must not write a second report for the abort.
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// Freeze detection: the main thread beats on a timer; a watchdog thread compares the last beat with
// the clock. Only the watchdog writes the report's header; the main thread, interrupted by a signal,
// writes its own backtrace.
struct TFreezeState {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::thread Watchdog;
    bool Stop = false;
    // 0 means off. The watchdog rereads it after every wait.
    std::atomic<int> Timeout{0};
    // Steady-clock milliseconds of the last heartbeat, written by the main thread's timer and read
    // by the watchdog.
    std::atomic<int64_t> LastBeat{0};
    // Set by the main thread's handler once its backtrace is written; the watchdog polls it.
    std::atomic<bool> BacktraceWritten{false};
    pthread_t MainThread{};
    // A QPointer, so a timer already deleted along with the application object reads as null.
    QPointer<QTimer> Heartbeat;
    bool SignalInstalled = false;
    struct sigaction PreviousAction {};
};

// Never destroyed, as State(): destroying it with the watchdog still running terminated the process
// when exit() came before the handler was uninstalled.
TFreezeState& Freeze()
{
    static TFreezeState& state = *new TFreezeState;
    return state;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first real-time signal, used only to ask the main thread for its backtrace.
int BacktraceSignal() { return SIGRTMIN; }

// How often the main thread beats and the watchdog looks.
int FreezeInterval(int timeout) { return std::clamp(timeout / 4, 10, 250); }

// Runs on the main thread, interrupted wherever it is stuck, so the backtrace is that of the
// frozen stack; it follows the header the watchdog already wrote.
void OnBacktraceRequest(int)
{
    const int fd = State().ReportFd;
    WriteText(fd, "Main thread:\n");
    WriteBacktrace(fd);
    Freeze().BacktraceWritten = true;
}

// Waits up to 200 x 10 ms = 2 s for the main thread's backtrace; if pthread_kill fails or the
// handler never runs, the report holds only the header.
void WriteFreezeReport(int64_t silence)
{
    TCrashState& state = State();
    TFreezeState& freeze = Freeze();
    const int fd = state.ReportFd;
    WriteBytes(fd, state.Header);
    WriteText(fd, "Frozen main thread: no response for ");
    WriteNumber(fd, static_cast<unsigned long long>(silence), 10);
    WriteText(fd, " ms\n");
    // Cleared before signalling so a flag left from an earlier report cannot end the wait early.
    freeze.BacktraceWritten = false;
    if (pthread_kill(freeze.MainThread, BacktraceSignal()) == 0)
        for (int i = 0; i < 200 && !freeze.BacktraceWritten; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (fd >= 0) ::fsync(fd);
    WriteText(STDERR_FILENO, "\n");
    WriteBytes(STDERR_FILENO, state.Title);
    WriteText(STDERR_FILENO, " is not responding");
    if (fd >= 0) WriteBytes(STDERR_FILENO, state.NoticeSuffix);
    else WriteText(STDERR_FILENO, ".\n");
}

// Empties the file and rewinds, so a later report starts at offset 0 and uninstalling finds the
// file empty and deletes it.
void ForgetFreezeReport()
{
    TCrashState& state = State();
    WriteBytes(STDERR_FILENO, state.Title);
    WriteText(STDERR_FILENO, " responds again; the report was dropped.\n");
    if (state.ReportFd >= 0 && ::ftruncate(state.ReportFd, 0) == 0) ::lseek(state.ReportFd, 0, SEEK_SET);
}

// Holds the mutex except while waiting, so Stop set by StopWatchdog is seen at the next wake. One
// report per freeze: after reporting it waits for a beat later than the report time, then drops
// the report and watches again.
void WatchdogLoop()
{
    TFreezeState& freeze = Freeze();
    bool reported = false;
    int64_t reportedAt = 0;
    std::unique_lock lock(freeze.Mutex);
    while (!freeze.Stop) {
        const int timeout = freeze.Timeout;
        // FreezeInterval is a quarter of the timeout held between 10 and 250 ms: 2000 gives 250,
        // 200 gives 50. While off it still wakes every 250 ms (FreezeInterval(1000)).
        freeze.Wake.wait_for(lock, std::chrono::milliseconds(FreezeInterval(timeout > 0 ? timeout : 1000)));
        if (freeze.Stop) break;
        // A timeout changed during the wait takes effect next round, and turning it off forgets a
        // pending report without emptying the file.
        if (timeout <= 0 || freeze.Timeout != timeout) {
            reported = false;
            continue;
        }
        const int64_t now = NowMs(), last = freeze.LastBeat;
        // Example: timeout 2000, last beat at 10000, now 12300: the silence of 2300 exceeds 2000,
        // so a report with 2300 ms is written.
        if (!reported && now - last > timeout) {
            WriteFreezeReport(now - last);
            reported = true;
            reportedAt = now;
        } else if (reported && last > reportedAt) {
            ForgetFreezeReport();
            reported = false;
        }
    }
}

// Joins the thread before restoring the backtrace signal's old action, so no request can arrive
// without its handler; Stop is cleared so a later SetFreezeTimeout can start a new thread.
void StopWatchdog()
{
    TFreezeState& freeze = Freeze();
    if (freeze.Watchdog.joinable()) {
        {
            std::lock_guard lock(freeze.Mutex);
            freeze.Stop = true;
        }
        freeze.Wake.notify_all();
        freeze.Watchdog.join();
        freeze.Stop = false;
    }
    freeze.Timeout = 0;
    if (freeze.SignalInstalled) {
        sigaction(BacktraceSignal(), &freeze.PreviousAction, nullptr);
        freeze.SignalInstalled = false;
    }
    // Deleting the timer sets the QPointer to null, and deleting null does nothing.
    delete freeze.Heartbeat.data();
}

// Registered with atexit so that at a normal exit the watchdog is joined and an empty report file
// is removed.
void UninstallAtExit() { UninstallCrashHandler(); }
} // namespace

// Prefers the generic cache location and falls back to the temp folder when Qt gives none.
QString DefaultCrashReportFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) return cache + QStringLiteral("/Atelier/crash");
    return QDir::tempPath() + QStringLiteral("/Atelier-crash");
}

// Uninstalls first, so the saved handlers are those that ran before any install. Returns whether
// the report file opened; the handlers are installed either way.
bool InstallCrashHandler(const QString& Title, const QString& ReportFolder)
{
    UninstallCrashHandler();
    TCrashState& state = State();
    const QByteArray title = Title.toUtf8();
    const qint64 pid = ::getpid();
    const QDateTime started = QDateTime::currentDateTime();
    state.Header = title + " crash report\nProcess: " + QByteArray::number(pid) + ", started " +
                   started.toString(Qt::ISODate).toUtf8() + "\n";
    state.Title = title;
    state.NoticePrefix = "\n" + title + " crashed";

    QDir().mkpath(ReportFolder);
    // The start time down to milliseconds plus the pid keeps each run's file name distinct.
    const QString name = QDir(ReportFolder).filePath(QString::fromLatin1(PendingPrefix) +
                                                     started.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
                                                     QLatin1Char('-') + QString::number(pid) + QStringLiteral(".txt"));
    // Created now and left empty; a run without a crash or freeze leaves it empty, and
    // uninstalling deletes it.
    state.ReportFd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (state.ReportFd >= 0) {
        state.ReportFileName = name;
        state.NoticeSuffix = ". A report was written to " + QFile::encodeName(name) + ".\n";
    }

    // backtrace() loads its unwinder on first use; do that now rather than inside a handler.
    void* frame[1];
    backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = AlternateStack;
    stack.ss_size = sizeof(AlternateStack);
    sigaltstack(&stack, nullptr); // a stack overflow still gets its report
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    // SA_RESETHAND restores the default action on entry, which OnSignal relies on when it raises
    // the signal again; SA_ONSTACK uses AlternateStack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SignalCount; ++i) sigaction(Signals[i], &action, &state.Previous[i]);
    state.PreviousTerminate = std::set_terminate(OnTerminate);

    // atexit is registered once per process, however often the handler is installed.
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        atExitRegistered = true;
        std::atexit(UninstallAtExit);
    }
    state.Installed = true;
    // Cleared so a reinstalled handler reports again.
    Handling = 0;
    return state.ReportFd >= 0;
}

void UninstallCrashHandler()
{
    TCrashState& state = State();
    if (!state.Installed) return;
    StopWatchdog();
    for (int i = 0; i < SignalCount; ++i) sigaction(Signals[i], &state.Previous[i], nullptr);
    std::set_terminate(state.PreviousTerminate);
    // The file is removed only when empty, so a freeze report that was never dropped stays for
    // PendingCrashReports.
    if (state.ReportFd >= 0) {
        struct stat info {};
        const bool empty = ::fstat(state.ReportFd, &info) == 0 && info.st_size == 0;
        ::close(state.ReportFd);
        if (empty) QFile::remove(state.ReportFileName);
    }
    state.ReportFd = -1;
    state.ReportFileName.clear();
    state.Installed = false;
}

QString CrashReportFileName() { return State().ReportFileName; }

// Turning it off (≤ 0) only stops the timer; the watchdog idles until uninstall. Turning it on
// needs an installed handler and an application object, and the calling thread becomes the target
// of backtrace requests.
void SetFreezeTimeout(int Milliseconds)
{
    TFreezeState& freeze = Freeze();
    if (Milliseconds <= 0) {
        freeze.Timeout = 0;
        if (freeze.Heartbeat) freeze.Heartbeat->stop();
        return;
    }
    if (!State().Installed || !QCoreApplication::instance()) return;
    freeze.MainThread = pthread_self();
    if (!freeze.SignalInstalled) {
        struct sigaction action {};
        action.sa_handler = OnBacktraceRequest;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(BacktraceSignal(), &action, &freeze.PreviousAction);
        freeze.SignalInstalled = true;
    }
    if (!freeze.Heartbeat) {
        // Parented to the application object; each tick stamps LastBeat.
        freeze.Heartbeat = new QTimer(QCoreApplication::instance());
        QObject::connect(freeze.Heartbeat, &QTimer::timeout, [] { Freeze().LastBeat = NowMs(); });
    }
    // LastBeat is reset before Timeout is set so the watchdog cannot read an old beat as a long
    // silence.
    freeze.LastBeat = NowMs();
    freeze.Heartbeat->start(FreezeInterval(Milliseconds));
    freeze.Timeout = Milliseconds;
    if (!freeze.Watchdog.joinable()) freeze.Watchdog = std::thread(WatchdogLoop);
    // Wakes the watchdog so a new timeout applies now rather than after the previous interval.
    freeze.Wake.notify_all();
}

int FreezeTimeout() { return Freeze().Timeout; }

void SetCrashReportHook(TCrashReportHook Hook) { State().Hook = std::move(Hook); }

// Skips empty files and this run's own report; name order follows the start timestamp in each
// name.
QStringList PendingCrashReports(const QString& ReportFolder)
{
    QStringList reports;
    const QDir folder(ReportFolder);
    const QString current = QFileInfo(State().ReportFileName).fileName();
    for (const QFileInfo& file : folder.entryInfoList({QString::fromLatin1(PendingPrefix) + QStringLiteral("*.txt")},
                                                      QDir::Files, QDir::Name))
        if (file.size() > 0 && file.fileName() != current) reports.append(file.filePath());
    return reports;
}

// Renames a pending report to the dismissed prefix in the same folder; any other name is left
// alone.
void DismissCrashReport(const QString& ReportFileName)
{
    const QFileInfo file(ReportFileName);
    const QString name = file.fileName();
    if (!name.startsWith(QLatin1String(PendingPrefix))) return;
    QFile::rename(ReportFileName, file.dir().filePath(QString::fromLatin1(DismissedPrefix) +
                                                      name.mid(int(std::strlen(PendingPrefix)))));
}
