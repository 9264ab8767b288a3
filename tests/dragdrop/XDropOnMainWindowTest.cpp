// Drops from another X program on the main window: a web link is refused to the source (it is not a file
// to open or add), with the reason in the status bar, whether it falls on the window or on the resource
// tree, and the next drag is heard anew; a file dropped the same way opens and the source is told it was
// taken, a file that does not open is refused. The checks run in a second
// copy of this program on a private Xvfb.
#include "XTesting.h"
#include "../shell/MainWindowTesting.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include "shell/koTreeView.h"
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(XDropOnMainWindow, WebLinkIsRefusedWithItsReasonAndAFileOpens)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    TXServer server;
    if (!server.Start()) GTEST_SKIP() << "no private X display could be started";
    RunChild(server, "XDropOnMainWindowChild.*", {});
}

class XDropOnMainWindowChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsXChild()) GTEST_SKIP() << "runs on the X tests' own display";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->setGeometry(20, 20, 760, 560);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // The workspace and its tree are set up once the window shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Tree()->isVisible(); }, 10000));
        Settle();
    }
    void TearDown() override { CloseMainWindow(Form, Prompts); }

    TTreeView* Tree() const { return Form->FrameAtelier()->TreeViewResources(); }
    static QPoint Centre(QWidget* Widget) { return Widget->mapToGlobal(Widget->rect().center()); }

    TMainWindowUnits Units;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
};

TEST_F(XDropOnMainWindowChild, WebLinkRefusedOnTheWindowAndOnTheTree)
{
    const struct {
        const char* Where;
        QWidget* Widget;
        QString Url;
    } drops[] = {
        {"the tree", Tree()->viewport(), QStringLiteral("https://example.org/tree?id=1")},
        {"the status bar", Form->statusBar(), QStringLiteral("https://example.org/window#part")},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.Where);
        EXPECT_EQ(DragLinkFromXSource(Centre(drop.Widget), drop.Url, QStringLiteral("A page")).toStdString(), "refused");
        EXPECT_TRUE(Form->StatusText(2).contains(QStringLiteral("\"%1\" is not a file").arg(drop.Url))) << Form->StatusText(2).toStdString();
        EXPECT_EQ(Form->Filename(), QString());
        EXPECT_FALSE(Form->Dirty());
    }
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();

    // The next drag, a file, is taken.
    QTemporaryDir dir;
    const QString res = dir.filePath(QStringLiteral("after.res"));
    WritePayloadRes(res, 1);
    EXPECT_EQ(DragLinkFromXSource(Centre(Form->statusBar()), QUrl::fromLocalFile(res).toString(), QStringLiteral("file"))
                  .toStdString(),
              "finished 1");
    EXPECT_EQ(Form->Filename(), res);
}

TEST_F(XDropOnMainWindowChild, FileDroppedOnTheTreeOpensAndTheSourceIsTold)
{
    QTemporaryDir dir;
    const QString res = dir.filePath(QStringLiteral("dropped module.res"));
    WritePayloadRes(res, 2);
    EXPECT_EQ(DragLinkFromXSource(Centre(Tree()->viewport()), QUrl::fromLocalFile(res).toString(), QStringLiteral("module"))
                  .toStdString(),
              "finished 1");
    EXPECT_EQ(Form->Filename(), res);
    EXPECT_EQ(Form->FrameAtelier()->ResourceModule()->Items()->Count(), 2);

    // A file that cannot be read is not taken either: the source hears so, the window says why.
    const QString missing = dir.filePath(QStringLiteral("gone.res"));
    EXPECT_EQ(DragLinkFromXSource(Centre(Tree()->viewport()), QUrl::fromLocalFile(missing).toString(), QStringLiteral("gone"))
                  .toStdString(),
              "finished 0");
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors.first().contains(QStringLiteral("gone.res"))) << Prompts->Errors.first().toStdString();
}

} // namespace
