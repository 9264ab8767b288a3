// The panes of the main window across restarts: what a person leaves at exit is what the next start shows.
#include "MainWindowTesting.h"
#include "kinds/koResourceItemIconCursor.h"
#include "platform/RegistryStore.h"
#include "platform/UpdateGuard.h"
#include "shell/koDockForm.h"
#include "shell/koMessageList.h"
#include "shell/koTreeView.h"

#include <QApplication>
#include <QDataStream>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window with the settings store the program uses, in a registry file of the test's own.
class DockLayoutRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FPreviousFile = SetRegistryFileName(FDir.filePath(QStringLiteral("registry.json")));
        koConfigurationService_Initialize();
        SetConfigurationServiceRoot({}, QString::fromLatin1(ConfigurationServiceAtelierRoot));
    }
    void TearDown() override
    {
        Form.reset();
        Settle();
        koConfigurationService_Finalize();
        SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
        SetRegistryFileName(FPreviousFile);
    }
    // Made and shown as the program's start does: the window places itself from its settings.
    void Start()
    {
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
        QTest::qWait(50);
        Settle();
    }
    // Closed as a person closes it; the window saves its settings as it goes.
    void Exit()
    {
        Prompts->Answers = {IMainFormPrompts::paNo};
        Form->close();
        Form.reset();
        Settle();
    }
    // An entry of the View menu chosen with the keyboard, as a person does: Alt+V, then its letter.
    void ChooseFromViewMenu(Qt::Key Letter)
    {
        QTest::keyClick(Form.get(), Qt::Key_V, Qt::AltModifier);
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << "the View menu did not open";
        QTest::keyClick(menu, Letter);
        Settle();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    QWidget* Properties() const { return Form->PropertiesPane(); }
    std::map<std::string, QSize> Sizes() const
    {
        std::map<std::string, QSize> sizes;
        sizes["window"] = Form->size();
        sizes["tree"] = Frame()->TreeViewResources()->size();
        const std::pair<const char*, QWidget*> panes[] = {{"resources", Frame()->PanelResources()},
                                                          {"variants", Frame()->PanelVariants()},
                                                          {"preview", Frame()->PanelPreview()},
                                                          {"properties", Properties()},
                                                          {"messages", Form->MessagesPane()}};
        for (const auto& [name, pane] : panes) {
            TDockForm* form = Frame()->DockFormOf(pane);
            sizes[name] = form->isVisible() ? form->size() : QSize();
        }
        return sizes;
    }

    QTemporaryDir FDir;
    QString FPreviousFile;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
};

// The sizes a person sees, within a pixel or two; an empty size for a pane not shown.
void ExpectSameSizes(const std::map<std::string, QSize>& Found, const std::map<std::string, QSize>& Left)
{
    for (const auto& [name, left] : Left) {
        const QSize found = Found.at(name);
        EXPECT_EQ(found.isEmpty(), left.isEmpty()) << name;
        EXPECT_LE(std::abs(found.width() - left.width()), 2) << name << " width " << found.width() << " was " << left.width();
        EXPECT_LE(std::abs(found.height() - left.height()), 2) << name << " height " << found.height() << " was " << left.height();
    }
}

// A fresh profile starts with the layout that View > Layout > Restore default layout gives back.
TEST_F(DockLayoutRestart, AFreshStartShowsTheDefaultLayout)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::map<std::string, QSize> fresh = Sizes();
    QTest::keyClick(Form.get(), Qt::Key_V, Qt::AltModifier);
    QWidget* view = QApplication::activePopupWidget();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_L);
    QWidget* layouts = QApplication::activePopupWidget();
    ASSERT_NE(layouts, view) << "the Layout menu did not open";
    QTest::keyClick(layouts, Qt::Key_R);
    Settle();
    ExpectSameSizes(Sizes(), fresh);
}

// Each case: a gesture before the first exit, then five restarts. Every start must show the panes as the
// last run left them; a pane closed at exit stays closed and comes back, from the View menu, at the size
// it had when it was last seen.
TEST_F(DockLayoutRestart, ThePanesComeBackAsTheyWereLeftRunAfterRun)
{
    const struct {
        const char* Name;
        std::function<void()> Gesture;
        const char* ClosedPane;   // a pane closed at exit, or nullptr
        Qt::Key ClosedPaneLetter; // its entry in the View menu
    } cases[] = {
        {"as it first opens", [] {}, nullptr, Qt::Key_unknown},
        {"the tree made shorter",
         [this] {
             // The separator between the tree and the properties under it, dragged up.
             QMainWindow* host = Frame()->DockHost();
             const QRect tree = Frame()->DockFormOf(Frame()->PanelResources())->geometry();
             const QRect properties = Frame()->DockFormOf(Properties())->geometry();
             const QPoint grip(tree.center().x(), (tree.bottom() + properties.top()) / 2);
             QTest::mousePress(host, Qt::LeftButton, {}, grip);
             // The host follows the separator on a zero timer.
             for (const int up : {60, 120}) {
                 QTest::mouseMove(host, grip - QPoint(0, up));
                 Settle();
             }
             QTest::mouseRelease(host, Qt::LeftButton, {}, grip - QPoint(0, 120));
             Settle();
         },
         nullptr, Qt::Key_unknown},
        // It shows at its normal size first and is maximized a moment later.
        {"a maximized window",
         [this] {
             Form->showMaximized();
             ASSERT_TRUE(QTest::qWaitFor([&] { return Form->isMaximized(); }));
             Settle();
         },
         nullptr, Qt::Key_unknown},
        {"the properties closed", [this] { ChooseFromViewMenu(Qt::Key_R); }, "properties", Qt::Key_R},
        // The window closes the messages as it goes.
        {"the messages shown", [this] { ChooseFromViewMenu(Qt::Key_M); }, "messages", Qt::Key_M},
    };
    for (const auto& [name, gesture, closedPane, closedPaneLetter] : cases) {
        SCOPED_TRACE(name);
        QFile::remove(FDir.filePath(QStringLiteral("registry.json")));
        ASSERT_NO_FATAL_FAILURE(Start());
        Form->resize(1000, 700);
        Settle();
        const std::map<std::string, QSize> opened = Sizes();
        ASSERT_NO_FATAL_FAILURE(gesture());
        Settle();
        std::map<std::string, QSize> left = Sizes();
        if (name != cases[0].Name) ASSERT_NE(left, opened) << "the gesture changed nothing";
        // The panes as they were when the closed one was last seen.
        const std::map<std::string, QSize> lastSeen = closedPane && !left.at(closedPane).isEmpty() ? left : opened;
        for (int run = 1; run <= 5; ++run) {
            SCOPED_TRACE(run);
            const bool messagesAtExit = !left.at("messages").isEmpty();
            Exit();
            ASSERT_NO_FATAL_FAILURE(Start());
            const std::map<std::string, QSize> found = Sizes();
            if (closedPane) EXPECT_TRUE(found.at(closedPane).isEmpty()) << closedPane << " shows again by itself";
            // With the messages gone the others have more room: from the next run on, nothing may move.
            if (!messagesAtExit) ExpectSameSizes(found, left);
            left = found;
        }
        if (closedPane) {
            ASSERT_NO_FATAL_FAILURE(ChooseFromViewMenu(closedPaneLetter));
            ExpectSameSizes(Sizes(), lastSeen);
        }
        Exit();
    }
}

// A file opened from the command line is read while the window still settles its panes to the size they
// were saved at: what reading it logged must still be listed once they are settled, maximized or not.
TEST_F(DockLayoutRestart, WhatOpeningAFileLogsStaysListedWhileThePanesSettle)
{
    koResourceItemIconCursor_Initialize();
    const TFinally kinds([this] {
        Form.reset();
        Settle();
        koResourceItemIconCursor_Finalize();
    });
    // An icon image without the group that lists it: the tree reports it.
    const QString file = FDir.filePath(QStringLiteral("orphan.res"));
    {
        // Two entries as a resource compiler writes them: the empty one that marks the format, then the image.
        const auto entry = [](quint16 type, quint16 name, int size) -> QByteArray {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setByteOrder(QDataStream::LittleEndian);
            out << quint32(size) << quint32(32) << quint16(0xFFFF) << type << quint16(0xFFFF) << name << quint32(0)
                << quint16(size ? 0x1030 : 0) << quint16(size ? 0x409 : 0) << quint32(0) << quint32(0);
            return bytes + QByteArray(size, '\0');
        };
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(entry(0, 0, 0)).append(entry(RT_ICON, 7, 40)));
    }
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "normal");
        QFile::remove(FDir.filePath(QStringLiteral("registry.json")));
        ASSERT_NO_FATAL_FAILURE(Start());
        if (maximized) {
            Form->showMaximized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Form->isMaximized(); }));
        } else {
            Form->resize(1000, 700);
        }
        Settle();
        Exit();
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->SetCommandLine({file});
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Filename().isEmpty(); }));
        Settle();
        QTest::qWait(100);
        Settle();
        EXPECT_TRUE(Frame()->DockFormOf(Form->MessagesPane())->isVisible());
        ASSERT_EQ(Form->MessageList()->rowCount(), 1);
        EXPECT_TRUE(Form->MessageList()->Text(0).startsWith(QStringLiteral("Orphaned child item"))) << Form->MessageList()->Text(0).toStdString();
        Exit();
    }
}

} // namespace
