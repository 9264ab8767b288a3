// The program itself on a private X display with a window manager, closed the ways a person or another
// program closes a window there: the manager's Alt+F4 (which asks the window to close) and a window
// destroyed outright by another client. Each must end the program with exit code 0, during an open's
// compile too; nothing unsaved is lost without the question.
#include "platform/TestFiles.h"
#include "x11/XSessionTesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include "TestPaths.h"

namespace window_manager_close_test {

using namespace x_session_testing;

// A script whose compile lasts a while: many dialogs of many controls and a long string table.
QByteArray BigScript()
{
    QByteArray text = "#define WS_POPUP 0x80000000L\n#define WS_CAPTION 0x00C00000L\n";
    for (int d = 0; d < 80; ++d) {
        text += QByteArray::number(100 + d) + " DIALOGEX 0, 0, 400, 300\nSTYLE WS_POPUP | WS_CAPTION\nCAPTION \"Dialog " +
                QByteArray::number(d) + "\"\nBEGIN\n";
        for (int c = 0; c < 500; ++c)
            text += "    LTEXT \"Label " + QByteArray::number(c) + "\", " + QByteArray::number(1000 + c) + ", " +
                    QByteArray::number(c % 20 * 20) + ", " + QByteArray::number(c / 20 * 10) + ", 18, 8\n";
        text += "END\n\n";
    }
    text += "STRINGTABLE\nBEGIN\n";
    for (int s = 1; s <= 20000; ++s) text += "    " + QByteArray::number(s) + ", \"String number " + QByteArray::number(s) + "\"\n";
    return text + "END\n";
}

class TProgramOnX {
public:
    explicit TProgramOnX(const TPrivateDisplay& Display) : FDisplay(Display) {}
    ~TProgramOnX()
    {
        if (FProcess.state() == QProcess::NotRunning) return;
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }

    bool Start(const QString& File, const QTemporaryDir& Settings)
    {
        QProcessEnvironment environment = FDisplay.Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("ATELIER_REGISTRY_FILE"), Settings.filePath("registry.json"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), Settings.filePath("cache"));
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(QStringLiteral(ATELIER_PROGRAM_PATH), {File});
        return FProcess.waitForStarted(10000);
    }

    // xdotool on the display; its output, or a null array when it failed.
    QByteArray Xdotool(const QStringList& Arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(FDisplay.Environment());
        tool.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), Arguments);
        if (!tool.waitForFinished(20000) || tool.exitCode() != 0) return {};
        const QByteArray output = tool.readAllStandardOutput();
        return output.isNull() ? QByteArray("") : output;
    }

    // The id of this program's visible window whose title matches Title, once there is one; empty when
    // none came.
    QString WaitForWindow(const QString& Title, int Milliseconds = 60000) const
    {
        QString found;
        QTest::qWaitFor([&] {
            const QList<QByteArray> ids = Xdotool({"search", "--onlyvisible", "--pid", QString::number(FProcess.processId()),
                                                   "--name", Title})
                                              .split('\n');
            for (const QByteArray& id : ids)
                if (!id.trimmed().isEmpty()) found = QString::fromLatin1(id.trimmed());
            return !found.isEmpty() || FProcess.state() == QProcess::NotRunning;
        }, Milliseconds);
        return found;
    }

    bool Ended(int Milliseconds = 120000) { return FProcess.waitForFinished(Milliseconds); }
    QProcess& Process() { return FProcess; }

private:
    const TPrivateDisplay& FDisplay;
    QProcess FProcess;
};

enum class TClose { AltF4, Destroyed };

TEST(WindowManagerClose, EveryCloseOfTheWindowEndsTheProgramInterop)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    for (const char* tool : {"xdotool", "openbox", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    if (!QFile::exists(QStringLiteral(ATELIER_PROGRAM_PATH))) GTEST_SKIP() << "program not built";
    TPrivateDisplay display;
    if (!display.Start(QStringLiteral("1280x1024x24"), true) || !display.HasWindowManager)
        GTEST_SKIP() << "no private X display with a window manager could be started";
    const QByteArray small = "1 RCDATA { \"one\" }\n2 RCDATA { \"two\" }\n";
    const QByteArray big = BigScript();
    const struct {
        const char* Name;
        QByteArray Script;
        TClose Close;
        bool WhileCompiling; // closed as soon as the window names the script, the open under way
    } cases[] = {
        {"Alt+F4 on a module opened", small, TClose::AltF4, false},
        {"Alt+F4 while the script compiles", big, TClose::AltF4, true},
        {"destroyed on a module opened", small, TClose::Destroyed, false},
        {"destroyed while the script compiles", big, TClose::Destroyed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString script = dir.filePath("app.rc");
        WriteFile(script, c.Script);
        TProgramOnX program(display);
        ASSERT_TRUE(program.Start(script, dir));
        const QString title = QStringLiteral("^app.rc - Atelier$");
        QString window = program.WaitForWindow(title);
        ASSERT_FALSE(window.isEmpty()) << "no window named the script: " << program.Process().readAll().toStdString();
        if (!c.WhileCompiling) {
            // Opened: the tree shows, the compile's messages are in.
            QTest::qWait(1500);
            window = program.WaitForWindow(title);
        }
        if (c.Close == TClose::AltF4) {
            // As a person does it: the window manager takes the key and asks the window to close.
            ASSERT_FALSE(program.Xdotool({"windowactivate", "--sync", window}).isNull());
            ASSERT_FALSE(program.Xdotool({"key", "alt+F4"}).isNull());
        } else {
            ASSERT_FALSE(program.Xdotool({"windowclose", window}).isNull());
        }
        ASSERT_TRUE(program.Ended()) << "the program runs on after its window was closed";
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process().exitCode(), 0) << program.Process().readAll().toStdString();
        EXPECT_EQ(ReadFile(script), c.Script) << "the script was written";
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*backup*")}).isEmpty());
    }
}

// A window destroyed by another program while changes are unsaved comes back with the save question
// rather than ending without a word; No ends the program and leaves the file as it was.
TEST(WindowManagerClose, DestroyedWindowWithChangesAsksInAWindowMadeAgainInterop)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    for (const char* tool : {"xdotool", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    if (!QFile::exists(QStringLiteral(ATELIER_PROGRAM_PATH))) GTEST_SKIP() << "program not built";
    TPrivateDisplay display;
    if (!display.Start(QStringLiteral("1280x1024x24"), true) || !display.HasWindowManager)
        GTEST_SKIP() << "no private X display with a window manager could be started";
    QTemporaryDir dir;
    const QString script = dir.filePath("app.rc");
    const QByteArray text = "1 RCDATA { \"one\" }\n2 RCDATA { \"two\" }\n";
    WriteFile(script, text);
    TProgramOnX program(display);
    ASSERT_TRUE(program.Start(script, dir));
    QString window = program.WaitForWindow(QStringLiteral("^app.rc - Atelier$"));
    ASSERT_FALSE(window.isEmpty());
    QTest::qWait(1500);
    window = program.WaitForWindow(QStringLiteral("^app.rc - Atelier$"));
    // The first resource removed from the tree's menu: a click on the tree's first row (the script's
    // identifiers), the resources' row below it opened, its first item, the context menu's second entry.
    ASSERT_FALSE(program.Xdotool({"windowactivate", "--sync", window}).isNull());
    for (const QStringList& step : {QStringList{"mousemove", "--window", window, "60", "80", "click", "1"}, QStringList{"key", "Down"},
                                    QStringList{"key", "Right"}, QStringList{"key", "Down"}, QStringList{"key", "Menu"}, QStringList{"key", "Down"},
                                    QStringList{"key", "Down"}, QStringList{"key", "Return"}}) {
        ASSERT_FALSE(program.Xdotool(step).isNull()) << step.join(' ').toStdString();
        QTest::qWait(600);
    }
    ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^app.rc - Atelier - Changed$")).isEmpty()) << "the removal was not made";
    window = program.WaitForWindow(QStringLiteral("^app.rc - Atelier - Changed$"));
    ASSERT_FALSE(program.Xdotool({"windowclose", window}).isNull());
    // The window is made again, and the question stands over it.
    const QString again = program.WaitForWindow(QStringLiteral("^app.rc - Atelier - Changed$"), 30000);
    ASSERT_FALSE(again.isEmpty()) << "the program ended or hid without asking";
    EXPECT_NE(again, window);
    const QString question = program.WaitForWindow(QStringLiteral("^Atelier$"), 30000);
    ASSERT_FALSE(question.isEmpty()) << "no save question";
    ASSERT_EQ(program.Process().state(), QProcess::Running);
    // The question's No, once it has the focus (the window manager gives it a moment after the window
    // behind it came back).
    bool ended = false;
    for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
        program.Xdotool({"windowactivate", "--sync", question});
        program.Xdotool({"windowfocus", "--sync", question});
        program.Xdotool({"key", "--clearmodifiers", "alt+n"});
        ended = program.Ended(3000);
    }
    ASSERT_TRUE(ended) << "No did not end the program";
    EXPECT_EQ(program.Process().exitCode(), 0) << program.Process().readAll().toStdString();
    EXPECT_EQ(ReadFile(script), text);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*backup*")}).isEmpty());
}

} // namespace window_manager_close_test
