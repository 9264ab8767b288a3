// File > Open of a big script can be stopped while its compile runs: the status bar's Cancel (clicked, or
// Esc) reaches the window although the open keeps other input back, the open stops, the module open
// before stays as it was, the status bar is cleared, and the Messages pane says the open was cancelled;
// a file named on the command line leaves the window open. The same file then opens in full. The click comes from the compile's first line handed to the window, so it lands while the compile
// runs on its worker, whatever the machine's speed.
#include "MainWindowTesting.h"
#include "model/koResourcesMessages.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/Exceptions.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace cancel_open_window_test {

// Calls OnMessage for each message logged.
class TMessageWatch : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override
    {
        Texts << Msg->GetMessage();
        if (OnMessage) OnMessage(Msg->GetMessage());
    }
    QStringList Texts;
    std::function<void(const QString&)> OnMessage;
};

void WriteScript(const QString& Path, int Count)
{
    QByteArray script = "#define FIRST 1\r\n";
    for (int i = 1; i <= Count; ++i)
        script += QByteArray::number(i) + " RCDATA { " + QByteArray::number(i) + ", 2, \"text " + QByteArray::number(i) + "\" }\r\n";
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
}

class CancelOpenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        MessageLogger()->Subscribe(Watch);
        Form->resize(900, 600);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::setActiveWindow(Form.get());
    }
    void TearDown() override
    {
        MessageLogger()->Unsubscribe(Watch);
        Form.reset();
    }
    void Open(const QString& File)
    {
        Prompts->OpenName = File;
        Form->Action("ActionFileOpen")->trigger();
    }
    QStringList Messages() const
    {
        Form->FlushMessages();
        QStringList texts;
        QAbstractItemModel* model = Form->ListViewMessages()->model();
        for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, 1).data().toString();
        return texts;
    }

    TMainWindowUnits Units;
    QTemporaryDir Dir;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
    std::shared_ptr<TMessageWatch> Watch = std::make_shared<TMessageWatch>();
};

TEST_F(CancelOpenWindow, CancelDuringTheCompileKeepsThePreviousModuleAndTheFileOpensAfter)
{
    constexpr int Statements = 30000;
    const QString small = Dir.filePath("small.rc"), big = Dir.filePath("big.rc");
    WriteScript(small, 3);
    WriteScript(big, Statements);

    struct TCase {
        const char* Name;
        bool Previous;    // a module was open before (else the new, empty one)
        bool ByKey;       // Esc rather than a click
        bool CommandLine; // the file named on the command line rather than chosen with File > Open
    };
    const TCase cases[] = {
        {"click, a script open before", true, false, false},
        {"Esc, a script open before", true, true, false},
        {"click, nothing open before", false, false, false},
        {"Esc, the file named on the command line", false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->Action("ActionFileNewModule")->trigger();
        if (c.Previous) Open(small);
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QStringLiteral("; ")).toStdString();
        const QString nameBefore = Form->Filename(), titleBefore = Form->windowTitle();
        const int itemsBefore = Form->FrameAtelier()->ResourceModule()->Items()->Count();
        EXPECT_FALSE(titleBefore.contains(QStringLiteral("Changed")));
        EXPECT_FALSE(Form->CancelOpenButton()->isVisible()) << "Cancel shows only while an open works";

        // A key typed while the compile runs is kept back, where only Cancel goes through.
        QLineEdit typed;
        typed.show();
        bool clicked = false, compiledBeforeCancel = false, cancelShown = false, typedMeanwhile = true;
        Watch->Texts.clear();
        Watch->OnMessage = [&](const QString& Text) {
            if (Text == QLatin1String("RC file compiled") && !clicked) compiledBeforeCancel = true;
            if (clicked || !Text.startsWith(QLatin1String("Compiling "))) return;
            clicked = true;
            QToolButton* cancel = Form->CancelOpenButton();
            cancelShown = cancel->isVisible();
            QTest::keyClick(typed.windowHandle(), Qt::Key_X);
            typedMeanwhile = !typed.text().isEmpty();
            if (c.ByKey)
                QTest::keyClick(Form->windowHandle(), Qt::Key_Escape);
            else
                QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, cancel->mapTo(Form.get(), cancel->rect().center()));
        };
        // The program goes on after an open from the command line is stopped, as after any.
        bool quit = false;
        if (c.CommandLine) {
            // As at start-up: the open runs within the application's loop, which a quit ends with 0.
            QTimer::singleShot(0, Form.get(), [&] {
                Form->OpenCommandLine({big});
                QTimer::singleShot(200, qApp, [] { QCoreApplication::exit(1); });
            });
            quit = QApplication::exec() == 0;
        } else {
            Open(big);
        }
        Watch->OnMessage = nullptr;
        EXPECT_FALSE(quit) << "the program ended";
        EXPECT_TRUE(Form->isVisible());
        ASSERT_TRUE(clicked);
        EXPECT_TRUE(cancelShown);
        EXPECT_FALSE(compiledBeforeCancel) << "the compile ran to its end";
        EXPECT_FALSE(Watch->Texts.contains(QStringLiteral("RC file compiled"))) << "the compile was not stopped";
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << "a cancel is no error: " << Prompts->Errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(Form->Filename(), nameBefore);
        EXPECT_EQ(Form->windowTitle(), titleBefore);
        EXPECT_EQ(Form->FrameAtelier()->ResourceModule()->Items()->Count(), itemsBefore);
        EXPECT_FALSE(Form->FrameAtelier()->ResourceModule()->Modified());
        EXPECT_FALSE(Form->CancelOpenButton()->isVisible());
        EXPECT_EQ(Form->StatusText(0), QString()) << "the status bar still says what was stopped";
        EXPECT_FALSE(Form->ProgressBar()->isVisible());
        EXPECT_TRUE(Messages().contains(QStringLiteral("Opening \"%1\" was cancelled").arg(big))) << Messages().join('\n').toStdString();
        EXPECT_FALSE(typedMeanwhile);

        Open(big);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(Form->Filename(), big);
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("big.rc - Atelier"));
        TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
        int rcdata = 0;
        for (int i = 0; i < module->Items()->Count(); ++i)
            if (module->Items()->Items(i)->ResourceType() == TResourceIdent::FromOrdinal(RT_RCDATA)) ++rcdata;
        EXPECT_EQ(rcdata, Statements);
        EXPECT_FALSE(Messages().contains(QStringLiteral("Opening \"%1\" was cancelled").arg(big)));
    }
}

// While the compile works through a stretch that reports nothing (the preprocessing of a big script),
// the window still hears where it stands a few times a second: a Cancel given then stops the compile in
// that stretch, not once the statements are reached.
TEST(CancelOpenCompile, ACancelGivenWhileTheCompileReportsNothingStopsItThere)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("big.rc"), res = dir.filePath("big.res");
    WriteScript(script, 30000);
    class THost : public rc::ICompilerHost {
    public:
        void Line(const QString& Text, bool) override
        {
            Lines << Text;
            Started = Started || Text.startsWith(QLatin1String("Compiling "));
        }
        void Progress(int Percent) override
        {
            if (!Started) return;
            StoppedAt = Percent;
            Abort();
        }
        QStringList Lines;
        bool Started = false;
        int StoppedAt = -1;
    } host;
    bool aborted = false;
    try {
        CompileAnswering(host, {QStringLiteral("koAtelier"), QStringLiteral("/v"), QStringLiteral("/s"), QStringLiteral("/r"),
                                QStringLiteral("/fo") + res, script});
    } catch (const EAbort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(host.Started) << host.Lines.join('\n').toStdString();
    EXPECT_GE(host.StoppedAt, 0);
    EXPECT_LT(host.StoppedAt, 40) << "the compile was heard from only once its preprocessing had ended";
    EXPECT_FALSE(QFile::exists(res));
}

} // namespace cancel_open_window_test
