// The window's thread keeps running its timers (and painting) while File > Open builds the module it
// reads: the work that follows a script's compile, or a RES file's read, is done in steps that hand the
// thread over, where it held the window for seconds on a big file. The hand-over is set to every step so
// that the cases do not depend on the machine's speed. The status bar says what is being done meanwhile.
#include "MainWindowTesting.h"
#include "model/koResourcesMessages.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/Exceptions.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QCloseEvent>
#include <QTimer>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Calls OnMessage for each message logged.
class TMessageWatch : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override
    {
        if (OnMessage) OnMessage(Msg->GetMessage());
    }
    std::function<void(const QString&)> OnMessage;
};

class BusyWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        FInterval = SetAnswerWhileBusyInterval(0);
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        MessageLogger()->Subscribe(Watch);
    }
    void TearDown() override
    {
        MessageLogger()->Unsubscribe(Watch);
        Form.reset();
        SetAnswerWhileBusyInterval(FInterval);
    }

    TMainWindowUnits Units;
    QTemporaryDir Dir;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
    std::shared_ptr<TMessageWatch> Watch = std::make_shared<TMessageWatch>();

private:
    int FInterval = 0;
};

TEST_F(BusyWindow, TimersRunWhileFileOpenBuildsTheModule)
{
    QByteArray script;
    for (int i = 1; i <= 40; ++i) script += QByteArray::number(i) + " RCDATA { " + QByteArray::number(i) + ", 2, 3 }\r\n";
    QFile rc(Dir.filePath("many.rc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write(script);
    rc.close();
    const QString res = Dir.filePath("many.res");
    WritePayloadRes(res, 40);

    struct TCase {
        const char* Name;
        QString File;
        // The timer starts on this message (empty: as File > Open is chosen): a script's compile runs its
        // own event loop, so its timer starts once the compile has ended.
        const char* StartOn;
        // What the status bar says meanwhile.
        QStringList Shown;
    };
    const TCase cases[] = {
        {"RES file", res, "", {QStringLiteral("Loading")}},
        {"script, after its compile", Dir.filePath("many.rc"), "RC file compiled",
         {QStringLiteral("Loading"), QStringLiteral("Reading symbols and statements")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTimer timer;
        bool opening = true, started = false, answered = false;
        QStringList shown;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!opening) return;
            answered = true;
            const QString status = Form->StatusText(0);
            if (!status.isEmpty() && !shown.contains(status)) shown << status;
        });
        const auto start = [&] {
            started = true;
            timer.start(0);
        };
        Watch->OnMessage = [&](const QString& Text) {
            if (!started && *c.StartOn && Text == QLatin1String(c.StartOn)) start();
        };
        if (!*c.StartOn) start();
        Prompts->OpenName = c.File;
        Form->Action("ActionFileOpen")->trigger();
        opening = false;
        timer.stop();
        Watch->OnMessage = nullptr;
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(Form->Filename(), c.File);
        EXPECT_GE(Form->FrameAtelier()->ResourceModule()->Items()->Count(), 40);
        EXPECT_TRUE(started);
        EXPECT_TRUE(answered);
        EXPECT_EQ(shown, c.Shown);
    }
}

// A close the window system asks for while File > Open works (the person clicked the title bar's cross)
// ends the open at its next step, the compile of a script included, then closes the window: the
// half-made module is never asked about or torn down under the open, and nobody waits for a module
// that will not be shown.
TEST_F(BusyWindow, ACloseAskedForDuringOpenEndsTheOpenThenCloses)
{
    const QString res = Dir.filePath("many.res");
    WritePayloadRes(res, 40);
    QByteArray script;
    for (int i = 1; i <= 3000; ++i) script += QByteArray::number(i) + " RCDATA { " + QByteArray::number(i) + ", 2, 3 }\r\n";
    QFile rc(Dir.filePath("many.rc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write(script);
    rc.close();
    Form->show();
    for (const QString& file : {res, rc.fileName()}) {
        SCOPED_TRACE(file.toStdString());
        Form->show();
        bool closedDuringOpen = false, opening = true, asked = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!opening) return;
            timer.stop();
            asked = true;
            QCoreApplication::postEvent(Form.get(), new QCloseEvent());
            QCoreApplication::sendPostedEvents(Form.get(), QEvent::Close);
            closedDuringOpen = !Form->isVisible();
        });
        timer.start(0);
        Prompts->OpenName = file;
        Form->Action("ActionFileOpen")->trigger();
        opening = false;
        ASSERT_TRUE(asked);
        EXPECT_FALSE(closedDuringOpen);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_NE(Form->Filename(), file) << "the open went on to the end after the close was asked for";
        for (int i = 0; i < 20 && Form->isVisible(); ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(Form->isVisible()) << "the close asked for during the open never came";
    }
}

// Keys and clicks that reach a window while work hands the thread over wait, and come back in order
// once it is free: what was typed is all there, a shortcut among the keys runs its command then, a click
// lands; none of them acts under the work.
TEST(BusyWindowInput, InputDuringAHandOverComesBackInOrderAfterIt)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    edit->setGeometry(0, 0, 200, 24);
    button->setGeometry(0, 40, 80, 24);
    int triggered = 0, clicked = 0;
    QAction action(&window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    window.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    window.resize(240, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    const int interval = SetAnswerWhileBusyInterval(0);
    {
        const TInputHold hold;
        QTest::keyClick(window.windowHandle(), Qt::Key_A);
        QTest::keyClick(window.windowHandle(), Qt::Key_J, Qt::ControlModifier);
        QTest::keyClick(window.windowHandle(), Qt::Key_B);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        AnswerWhileBusy();
        EXPECT_EQ(edit->text(), QString());
        EXPECT_EQ(triggered, 0);
        EXPECT_EQ(clicked, 0);
    }
    SetAnswerWhileBusyInterval(interval);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(clicked, 1);
}

// Work on a worker (a script's compile) hands over what it queued while it runs, on the window's thread;
// when that hand-over fails (a progress that aborts) it stops being called, and its failure is the one
// thrown once the work ends, before the work's own.
TEST(BusyWindowWorker, WhatTheWorkQueuesIsHandedOverWhileItRuns)
{
    struct TCase {
        const char* Name;
        bool WorkThrows, MeanwhileThrows;
        const char* Thrown; // nullptr: nothing
    };
    const TCase cases[] = {
        {"nothing fails", false, false, nullptr},
        {"the work fails", true, false, "work"},
        {"the hand-over fails", false, true, "meanwhile"},
        {"both fail", true, true, "meanwhile"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::atomic<int> handedOver{0};
        std::atomic<bool> onWorker{false};
        const Qt::HANDLE windowThread = QThread::currentThreadId();
        bool meanwhileOnWindowThread = true;
        QString thrown;
        try {
            RunAnswering(
                [&] {
                    onWorker = QThread::currentThreadId() != windowThread;
                    // Runs until the hand-over has been called (twice where it goes on), and where it
                    // failed a while after, where it must not be called again.
                    const int wanted = c.MeanwhileThrows ? 1 : 2;
                    QElapsedTimer clock;
                    clock.start();
                    while (handedOver < wanted && clock.elapsed() < 10000) QThread::msleep(5);
                    if (c.MeanwhileThrows) QThread::msleep(300);
                    if (c.WorkThrows) throw Exception(QStringLiteral("work"));
                },
                [&] {
                    meanwhileOnWindowThread = meanwhileOnWindowThread && QThread::currentThreadId() == windowThread;
                    ++handedOver;
                    if (c.MeanwhileThrows) throw Exception(QStringLiteral("meanwhile"));
                });
        } catch (const Exception& e) {
            thrown = e.Message();
        }
        EXPECT_TRUE(onWorker);
        EXPECT_TRUE(meanwhileOnWindowThread);
        EXPECT_EQ(thrown, c.Thrown ? QString::fromLatin1(c.Thrown) : QString());
        if (c.MeanwhileThrows)
            EXPECT_EQ(handedOver, 1);
        else
            EXPECT_GE(handedOver, 2);
    }
}

} // namespace
