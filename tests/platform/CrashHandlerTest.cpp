// Crashes in a forked child: the report it leaves, what stderr says, how the process ends, and the
// reports the next run is offered.
#include "platform/CrashHandler.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A file that cannot be opened reads as an empty array, so the checks below treat a missing report
// and an emptied one alike.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ThrowReadError() { throw EReadError(QStringLiteral("Stream read error")); }
// Being noexcept, an exception escaping call makes the runtime call std::terminate, which is why
// the test expecting this ends with SIGABRT rather than by unwinding.
void CallWithoutExceptions(void (*call)()) noexcept { call(); }

// Each test gets a fresh temporary directory, so report counts start from zero.
class CrashHandler : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    // Runs body in a child that installed the handler, its stderr going to a file; returns the wait status.
    int RunCrashing(const std::function<void()>& body)
    {
        // The child does the crashing, so the test process survives and can inspect what the crash
        // left behind.
        const pid_t pid = fork();
        if (pid == 0) {
            // Core dumps are turned off so crashing children leave only the handler's report.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // O_TRUNC empties stderr.txt for every child, so the file holds only the latest run's
            // output.
            const int err = ::open(QFile::encodeName(Dir.filePath("stderr.txt")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
            // Exit code 90 marks a failed install; the parent then sees a normal exit instead of a
            // signal.
            if (!InstallCrashHandler(QStringLiteral("Atelier test"), Reports())) _exit(90);
            body();
            // _exit skips static destructors and atexit handlers inherited from the test process.
            _exit(0);
        }
        int status = 0;
        // Blocks until the child has ended and its report is on disk.
        waitpid(pid, &status, 0);
        return status;
    }

    QString Reports() const { return Dir.filePath("reports"); }

    QTemporaryDir Dir;
};
} // namespace

TEST_F(CrashHandler, FatalSignalsLeaveAReportAndEndTheProcess)
{
    const std::tuple<int, const char*, std::function<void()>> crashes[] = {
        {SIGSEGV, "SIGSEGV", [] {
             // volatile keeps the compiler from dropping the store through the null pointer.
             int* volatile nowhere = nullptr;
             *nowhere = 1;
         }},
        {SIGFPE, "SIGFPE", [] { std::raise(SIGFPE); }},
        {SIGILL, "SIGILL", [] { std::raise(SIGILL); }},
        {SIGBUS, "SIGBUS", [] { std::raise(SIGBUS); }},
        {SIGABRT, "SIGABRT", [] { std::abort(); }},
    };
    // Each entry runs in its own child; removing the report at the end keeps the expected count at
    // exactly one per iteration.
    for (const auto& [signal, name, crash] : crashes) {
        SCOPED_TRACE(name);
        const int status = RunCrashing(crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);

        const QStringList reports = PendingCrashReports(Reports());
        ASSERT_EQ(reports.size(), 1);
        const QByteArray report = ReadAll(reports.first());
        EXPECT_TRUE(report.startsWith("Atelier test crash report\n")) << report.constData();
        // The header appears exactly once, so the handler did not write its report twice.
        EXPECT_EQ(report.count("crash report"), 1) << report.constData();
        EXPECT_TRUE(report.contains(QByteArray(QByteArray("\nSignal: ") + name))) << report.constData();
        EXPECT_TRUE(report.contains("Backtrace")) << report.constData();
        // Frames of this very program, symbolized with its file name.
        EXPECT_TRUE(report.contains("platform_tests")) << report.constData();
        // stderr must name the report's path so the user can find it.
        EXPECT_TRUE(ReadAll(Dir.filePath("stderr.txt")).contains(QFile::encodeName(reports.first())));
        QFile::remove(reports.first());
    }
    // Only the last child's output survives the truncation, and SIGABRT is the last entry in the
    // table.
    EXPECT_TRUE(ReadAll(Dir.filePath("stderr.txt")).contains("Atelier test crashed: SIGABRT"));
}

TEST_F(CrashHandler, UncaughtExceptionIsReportedOnceWithItsMessageAndTheHookIsTold)
{
    const QString hookFile = Dir.filePath("hook.txt");
    // hookFile is captured by value because the lambda runs in the child, after fork.
    const int status = RunCrashing([hookFile] {
        // The hook writes the report path and the description on two lines, matching the
        // comparison at the end of the test.
        SetCrashReportHook([hookFile](const QString& report, const QString& what) {
            QFile f(hookFile);
            if (f.open(QIODevice::WriteOnly)) f.write((report + QLatin1Char('\n') + what).toUtf8());
        });
        CallWithoutExceptions(ThrowReadError);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    const QStringList reports = PendingCrashReports(Reports());
    ASSERT_EQ(reports.size(), 1);
    const QByteArray report = ReadAll(reports.first());
    EXPECT_TRUE(report.contains("Uncaught exception: EReadError: Stream read error\n")) << report.constData();
    EXPECT_FALSE(report.contains("Signal:")) << report.constData();
    // The hook's description begins in lower case, unlike the report line checked above.
    EXPECT_EQ(QString::fromUtf8(ReadAll(hookFile)), reports.first() + "\nuncaught exception: EReadError: Stream read error");
}

TEST_F(CrashHandler, CleanRunsLeaveNothingAndDismissedReportsAreKeptButNotOffered)
{
    // Uninstalling before the child's _exit(0) must leave the reports directory without files.
    int status = RunCrashing([] { UninstallCrashHandler(); });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(QDir(Reports()).entryList(QDir::Files).isEmpty());

    status = RunCrashing([] { std::abort(); });
    const QStringList reports = PendingCrashReports(Reports());
    ASSERT_EQ(reports.size(), 1);
    // Dismissing keeps the file on disk but removes it from the offered list, as the next three
    // checks show.
    DismissCrashReport(reports.first());
    EXPECT_TRUE(PendingCrashReports(Reports()).isEmpty());
    ASSERT_EQ(QDir(Reports()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(ReadAll(QDir(Reports()).entryInfoList(QDir::Files).first().filePath()).contains("SIGABRT"));

    // This run's own report is never offered as an earlier run's.
    ASSERT_TRUE(InstallCrashHandler(QStringLiteral("Atelier test"), Reports()));
    // Writing into this run's own report file makes it non-empty, yet PendingCrashReports must
    // still skip it.
    const QString own = CrashReportFileName();
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("something");
    f.close();
    EXPECT_TRUE(PendingCrashReports(Reports()).isEmpty());
    UninstallCrashHandler();
    QFile::remove(own);
}

TEST_F(CrashHandler, ExitFromAnywhereWithTheWatchdogRunningEndsCleanly)
{
    // Qt calls exit() when the X server goes away: static destructors then run while the freeze watchdog
    // is still running, which once ended in "terminate called without an active exception".
    const int status = RunCrashing([] {
        int argc = 1;
        char name[] = "platform_tests";
        char* argv[] = {name, nullptr};
        std::unique_ptr<QCoreApplication> app;
        // A QCoreApplication is created only if none exists yet, since only one may exist per
        // process.
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
        // A 60 second timeout starts the watchdog without letting it fire during the test.
        SetFreezeTimeout(60000);
        // Unlike _exit, std::exit runs static destructors while the watchdog is still running,
        // which is the case under test.
        std::exit(3);
    });
    // On failure the message shows the signal that ended the child, or 0 if none did.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_TRUE(PendingCrashReports(Reports()).isEmpty());
    EXPECT_FALSE(ReadAll(Dir.filePath("stderr.txt")).contains("crashed")) << ReadAll(Dir.filePath("stderr.txt")).constData();
}

TEST_F(CrashHandler, FrozenMainThreadIsReportedWithItsBacktraceUntilItRunsAgain)
{
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    // stderr into a file for the time of the test.
    const int savedErr = ::dup(STDERR_FILENO);
    const int err = ::open(QFile::encodeName(Dir.filePath("stderr.txt")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    ::close(err);

    ASSERT_TRUE(InstallCrashHandler(QStringLiteral("Atelier test"), Reports()));
    const QString file = CrashReportFileName();
    // With 400 ms, the 600 ms of responding below spans more than one timeout yet must not trigger
    // a report.
    SetFreezeTimeout(400);
    EXPECT_EQ(FreezeTimeout(), 400);
    // Runs the event loop for a while, as a responsive program does.
    const auto respond = [](int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            // Events are processed about every 5 ms, far inside the 400 ms timeout.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    respond(600);
    EXPECT_TRUE(ReadAll(file).isEmpty()) << "a responsive program is not reported";

    // 2500 ms without processing events is over six times the timeout, so the watchdog has to
    // report.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // frozen
    const QByteArray report = ReadAll(file);
    EXPECT_TRUE(report.startsWith("Atelier test crash report\n")) << report.constData();
    EXPECT_TRUE(report.contains("Frozen main thread: no response for ")) << report.constData();
    EXPECT_TRUE(report.contains("Main thread:\nBacktrace")) << report.constData();
    EXPECT_TRUE(report.contains("platform_tests")) << report.constData();
    // A single header despite the long freeze means the freeze is reported once, not once per
    // timeout.
    EXPECT_EQ(report.count("crash report"), 1) << "reported once per freeze";
    EXPECT_TRUE(ReadAll(Dir.filePath("stderr.txt")).contains("Atelier test is not responding"));

    // Running again drops the report: nothing is offered at the next start.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ReadAll(file).isEmpty() && std::chrono::steady_clock::now() < end) respond(20);
    EXPECT_TRUE(ReadAll(file).isEmpty());
    EXPECT_TRUE(ReadAll(Dir.filePath("stderr.txt")).contains("Atelier test responds again"));

    // The timeout is reset before uninstalling, and the check confirms it reads back as 0.
    SetFreezeTimeout(0);
    EXPECT_EQ(FreezeTimeout(), 0);
    UninstallCrashHandler();
    // Neither this run's emptied report nor any other file may be offered at the next start.
    EXPECT_TRUE(PendingCrashReports(Reports()).isEmpty());
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedErr);
}
