// The benches' children: each one's peak is its own, not the peak of the bench that started it; the rest of a
// run (folder, output, exit code, signal, time limit) as the figures programs read it.
#include "../../bench/ChildRun.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace MeasuredChildTest {

constexpr long MiB = 1024; // in KiB

// Runs Arguments as a measured child; its end.
TMeasuredEnd Measure(const std::vector<const char*>& Arguments)
{
    std::vector<QByteArray> storage(Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = StartMeasured(argv, nullptr, nullptr, nullptr, "/dev/null");
    EXPECT_GT(pid, 0);
    return WaitMeasured(pid);
}

} // namespace MeasuredChildTest

using namespace MeasuredChildTest;

TEST(MeasuredChild, PeakIsTheChildsOwnNotTheGrownParents)
{
    // The parent grows to 400 MiB (touched, so resident) before it starts its children.
    const size_t size = size_t(400) << 20;
    std::unique_ptr<char[]> grown(new char[size]);
    std::memset(grown.get(), 1, size);
    const TMeasuredEnd small = Measure({"true"});
    ASSERT_TRUE(small.Waited);
    // What wait4 says of it is the parent's peak: the fault the figures must not show.
    ASSERT_GT(small.Usage.ru_maxrss, 300 * MiB);
    EXPECT_LT(small.PeakKiB, 50 * MiB);
    // A child that does take memory is read as taking it: dd's 64 MiB block, not the parent's 400.
    const TMeasuredEnd big = Measure({"dd", "if=/dev/zero", "of=/dev/null", "bs=64M", "count=1"});
    ASSERT_TRUE(big.Waited);
    EXPECT_GT(big.PeakKiB, 64 * MiB);
    EXPECT_LT(big.PeakKiB, 150 * MiB);
    // And so is one whose memory is taken by a process it starts, as windres's preprocessor takes it.
    const TMeasuredEnd parent = Measure({"sh", "-c", "dd if=/dev/zero of=/dev/null bs=64M count=1; exit 0"});
    ASSERT_TRUE(parent.Waited);
    EXPECT_TRUE(WIFEXITED(parent.Status) && WEXITSTATUS(parent.Status) == 0);
    EXPECT_GT(parent.PeakKiB, 64 * MiB);
    EXPECT_LT(parent.PeakKiB, 150 * MiB);
    EXPECT_EQ(grown[size - 1], 1);
}

TEST(MeasuredChild, RunsInItsFolderAndSaysHowItEnded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString folder = QDir(dir.path()).canonicalPath();
    const TRun where = ::Run({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("pwd; echo said >&2")}, out, folder);
    EXPECT_TRUE(where.Ok);
    EXPECT_EQ(QString::fromLocal8Bit(where.Out), folder);
    EXPECT_EQ(where.ErrorsTail, QByteArray("said"));
    EXPECT_GT(where.PeakMiB, 0);
    const struct {
        const char* Script;
        int ExitCode;
        int Signal;
    } cases[] = {
        {"exit 3", 3, 0},
        // A program that starts itself again: the later exec is no signal to it.
        {"exec sh -c 'exit 4'", 4, 0},
        // A signal the child gets is passed on by the tracing parent: it ends the child as it would untraced.
        {"kill -SEGV $$", -1, SIGSEGV},
        {"kill -USR1 $$", -1, SIGUSR1},
    };
    for (const auto& c : cases) {
        const TRun run = ::Run({QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(c.Script)}, out);
        EXPECT_FALSE(run.Ok) << c.Script;
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Script;
        EXPECT_EQ(run.Signal, c.Signal) << c.Script;
    }
    const TRun late = ::Run({QStringLiteral("sleep"), QStringLiteral("30")}, out, QString(), 0.3);
    EXPECT_TRUE(late.TimedOut);
    EXPECT_EQ(late.Signal, SIGKILL);
    EXPECT_LT(late.Seconds, 5);
}
