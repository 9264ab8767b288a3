// The main window as it ships: shown, its workspace docked into the window's dock host, the focus where
// a person leaves it. Commands that replace the module or the editor while that editor has the focus
// once crashed the program here.
#include "../model/TestKinds.h"
#include "MainWindowTesting.h"
#include "editors/koAtelierBinary.h"
#include "model/koResourceModulePE.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "shell/koAtelier.h"
#include "shell/koAtelierFrame.h"
#include "shell/koConfigurationService.h"
#include "app/main.h"
#include "views/koResourceViewGeneric.h"
#include "views/koResourceViewHtml.h"
#include "platform/UpdateGuard.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace {



// Each test gets its own main window, built with scripted prompts, shown and made active, plus two
// payload resource files written into a temporary folder that is removed with the fixture.
class DockedWindow : public ::testing::Test {
public:
    void SetUp() override
    {
        // The form takes ownership of the prompts; Prompts keeps a raw pointer to them, so it is
        // usable only while Form lives, and tests set answers through it before they trigger a
        // command.
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        ResFile = Dir.filePath(QStringLiteral("first.res"));
        WritePayloadRes(ResFile, 3);
        OtherResFile = Dir.filePath(QStringLiteral("second.res"));
        WritePayloadRes(OtherResFile, 2);
        // The window must be active before any test runs, because the tests depend on keyboard
        // focus and shortcut routing; the ASSERT stops the test if the window never becomes
        // active.
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    void TearDown() override
    {
        // Form is already null when a case has reset it. Otherwise the close answers No to the
        // question about unsaved changes, so an edited module is discarded without a dialog.
        if (Form) {
            Prompts->Answers = {IMainFormPrompts::paNo};
            Form->close();
        }
        // Destroying the form and then settling lets deferred deletions run before the next test
        // builds its window.
        Form.reset();
        Settle();
    }

    // These accessors go through Form on every call, so after a command replaces the workspace or
    // the module they return the current objects rather than stale ones.
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    TCustomResourceModule* Module() const { return Frame()->ResourceModule(); }

    // Selects the first resource as a click in the tree does, then clicks into its editor and types
    // there: the editor has the focus and the module has changed.
    QWidget* FocusEditorAndType()
    {
        // The loaded module must have at least one item, since the first one is taken without a
        // check.
        TCustomResourceItem* item = Module()->Items()->Items(0);
        Frame()->SelectResourceItem(item);
        Settle();
        // Selection is debounced by a timer. If a selection is still pending, calling the timer
        // handler directly attaches the editor now instead of waiting for the timer to fire.
        if (Frame()->SelectPending()) Frame()->TimerSelectTimer();
        Settle();
        EXPECT_EQ(Frame()->EditResourceItem(), item);
        IResourceItemEditorPtr editor = Frame()->GetResourceItemEditor();
        if (!editor) return nullptr;
        QWidget* control = editor->GetControl();
        // The click is aimed at the focus proxy if there is one, and then at the last child that
        // accepts click focus, so it lands on the widget that actually takes typed input.
        QWidget* target = control->focusProxy() ? control->focusProxy() : control;
        for (QWidget* child : control->findChildren<QWidget*>())
            if (child->focusPolicy() & Qt::ClickFocus) target = child;
        // The click goes to the horizontal middle, 8 pixels from the top. setFocus then makes sure
        // of the focus even if the click hit a part that does not take it.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, 8));
        target->setFocus(Qt::MouseFocusReason);
        Settle();
        // Typing "41" is what marks the module as changed. The returned widget is whatever has the
        // focus afterwards, which may be null.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("41"));
        Settle();
        return QApplication::focusWidget();
    }

    TMainWindowUnits Units;
    QTemporaryDir Dir;
    QString ResFile, OtherResFile;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
};

// Each case is one command run while an editor has the focus. Run performs it on the fixture.
// ExpectedFile gives the file name the window should show afterwards; when it is null (as for
// Close), that check is skipped.
struct TCommandCase {
    const char* Name;
    std::function<void(DockedWindow&)> Run;
    // What the window shows afterwards: the file name, or empty for a new module.
    std::function<QString(DockedWindow&)> ExpectedFile;
};

// This suite runs once for each TCommandCase listed in INSTANTIATE_TEST_SUITE_P below.
class DockedWindowCommand : public DockedWindow, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(DockedWindowCommand, RunsWhileAnEditorHasTheFocus)
{
    const TCommandCase& command = GetParam();
    Form->LoadFile(ResFile);
    Settle();
    // A QPointer becomes null if the command deletes the focused widget, so the later checks never
    // touch a destroyed editor.
    QPointer<QWidget> focused = FocusEditorAndType();
    ASSERT_TRUE(focused);
    // The focused widget must lie inside the workspace or the window. Otherwise the command would
    // not be running against a focused editor, which is the situation under test.
    ASSERT_TRUE(Frame()->isAncestorOf(focused) || Form->isAncestorOf(focused));
    command.Run(*this);
    Settle();
    // Only the Close case resets Form; after it there is nothing left to check.
    if (!Form) return; // closed and gone without a crash
    // The window survived and shows what the command asked for; the focus is on a live widget.
    if (command.ExpectedFile) {
        EXPECT_EQ(Form->Filename(), command.ExpectedFile(*this));
    }
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    // Whatever keeps the focus must be visible unless its whole window is hidden. Focus left on a
    // hidden widget in a shown window would mean it stayed on an editor that was replaced.
    if (QWidget* focus = QApplication::focusWidget()) {
        EXPECT_TRUE(focus->isVisible() || !focus->window()->isVisible());
    }
    // The workspace keeps working: another selection attaches a view and an editor again.
    if (Form->isVisible() && Module()->Items()->Count() > 0) {
        FocusEditorAndType();
        EXPECT_TRUE(Frame()->GetResourceItemView());
    }
}

// Returns the first action that is neither a separator nor checked, that is, a choice other than
// the current one. For example, from [checked Binary, separator, Text] it returns Text. If every
// action is a separator or checked, it falls back to the first action, and it returns nullptr for
// an empty menu.
QAction* FirstActionOf(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions)
        if (!action->isSeparator() && !action->isChecked()) return action;
    return actions.isEmpty() ? nullptr : actions.front();
}

// The Name of each case becomes the last part of the test name, for example
// Commands/DockedWindowCommand.RunsWhileAnEditorHasTheFocus/New.
INSTANTIATE_TEST_SUITE_P(
    Commands, DockedWindowCommand,
    ::testing::Values(
        TCommandCase{"New",
                     [](DockedWindow& t) {
                         // paNo answers the question about the typed changes, so they are
                         // discarded and the new module replaces the old one.
                         t.Prompts->Answers = {IMainFormPrompts::paNo};
                         t.Form->Action("ActionFileNewModule")->trigger();
                     },
                     [](DockedWindow&) { return QString(); }},
        TCommandCase{"OpenThroughTheDialog",
                     [](DockedWindow& t) {
                         t.Prompts->Answers = {IMainFormPrompts::paNo};
                         // OpenName is the path the scripted open dialog hands back.
                         t.Prompts->OpenName = t.OtherResFile;
                         t.Form->Action("ActionFileOpen")->trigger();
                     },
                     [](DockedWindow& t) { return t.OtherResFile; }},
        TCommandCase{"Revert",
                     [](DockedWindow& t) {
                         // Yes confirms that the module goes back to the file on disk.
                         t.Prompts->Answers = {IMainFormPrompts::paYes};
                         // Revert asks before it discards the typing: OK lets it run.
                         t.Prompts->WarningAnswer = true;
                         ASSERT_TRUE(t.Form->Action("ActionFileRevert")->isEnabled());
                         t.Form->Action("ActionFileRevert")->trigger();
                     },
                     [](DockedWindow& t) { return t.ResFile; }},
        TCommandCase{"OpenRecent",
                     [](DockedWindow& t) {
                         t.Prompts->Answers = {IMainFormPrompts::paNo};
                         // The recent menu is rebuilt first, so that its first entry is ResFile,
                         // which the test loaded before it typed.
                         t.Form->UpdateRecentMenu();
                         QAction* recent = t.Form->RecentMenu()->actions().value(0);
                         ASSERT_TRUE(recent);
                         recent->trigger();
                     },
                     [](DockedWindow& t) { return t.ResFile; }},
        TCommandCase{"DropAModule",
                     [](DockedWindow& t) {
                         t.Prompts->Answers = {IMainFormPrompts::paNo};
                         t.Form->DropFiles({t.OtherResFile});
                     },
                     [](DockedWindow& t) { return t.OtherResFile; }},
        TCommandCase{"EditAs",
                     [](DockedWindow& t) {
                         // PopupEdit fills the menu with the editors on offer for the item, and
                         // FirstActionOf then picks one other than the current one.
                         t.Frame()->PopupEdit();
                         QAction* action = FirstActionOf(t.Frame()->PopupActionBarEdit());
                         ASSERT_TRUE(action);
                         action->trigger();
                     },
                     [](DockedWindow& t) { return t.ResFile; }},
        TCommandCase{"ViewAs",
                     [](DockedWindow& t) {
                         // In the same way, PopupPreview fills the preview menu, and a view other
                         // than the checked one is chosen.
                         t.Frame()->PopupPreview();
                         QAction* action = FirstActionOf(t.Frame()->PopupActionBarPreview());
                         ASSERT_TRUE(action);
                         action->trigger();
                     },
                     [](DockedWindow& t) { return t.ResFile; }},
        TCommandCase{"Close",
                     [](DockedWindow& t) {
                         t.Prompts->Answers = {IMainFormPrompts::paNo};
                         // Settling between the close and the reset lets the close and its
                         // deferred work finish before the form object is destroyed.
                         t.Form->close();
                         Settle();
                         t.Form.reset();
                         Settle();
                     },
                     nullptr}),
    [](const ::testing::TestParamInfo<TCommandCase>& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// An action of the editor, as an editor offers its own commands.
QAction* AddEditorAction(QWidget* editor, const QKeySequence& key, int& hits)
{
    // The action is parented to the editor, so it is deleted with it. hits is captured by
    // reference and counts each trigger.
    auto* action = new QAction(editor);
    action->setShortcut(key);
    editor->addAction(action);
    QObject::connect(action, &QAction::triggered, [&hits] { ++hits; });
    return action;
}

// Serialises the first item into memory, rewinds to the start and reads the whole stream back.
// Comparing two results shows whether the item's data changed between them.
QByteArray FirstItemData(TCustomResourceModule* module)
{
    TMemoryStream data;
    module->Items()->Items(0)->SaveToStream(data);
    data.SetPosition(0);
    return data.ReadBytes(data.Size());
}

TEST_F(DockedWindow, KeysGoToTheWindowFirstThenTheEditorAndActOnce)
{
    Form->LoadFile(ResFile);
    Settle();
    QWidget* focus = FocusEditorAndType();
    ASSERT_TRUE(focus);
    // The module must be changed after the typing, so that Ctrl+S has something to save and Dirty
    // can be seen to go false.
    ASSERT_TRUE(Form->Dirty());
    QWidget* editor = Frame()->GetResourceItemEditor()->GetControl();
    int saveHits = 0, letterHits = 0;
    AddEditorAction(editor, QKeySequence(Qt::CTRL | Qt::Key_S), saveHits);
    AddEditorAction(editor, QKeySequence(Qt::Key_B), letterHits);

    // The window's Save wins over the editor's command of the same key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    // Both the window and the editor claim Ctrl+S. The window's Save runs, so Dirty clears and the
    // editor's counter stays at 0.
    Settle();
    EXPECT_FALSE(Form->Dirty());
    EXPECT_EQ(saveHits, 0);

    // A key only the editor knows acts once: its command runs and nothing is typed into the data.
    const QByteArray before = FirstItemData(Module());
    // B is claimed only by the editor's action: the counter goes to 1, and the data snapshot taken
    // just before shows that no letter was inserted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
    Settle();
    EXPECT_EQ(letterHits, 1);
    EXPECT_EQ(FirstItemData(Module()), before);
    EXPECT_FALSE(Form->Dirty());

    // Keys nobody claims still reach the focused editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
    // C has no shortcut, so it is typed into the editor and the item's data changes.
    Settle();
    EXPECT_NE(FirstItemData(Module()), before);
}

} // namespace

namespace {

// An editor that remembers where it was asked to go.
class TNavigationRecorder : public TCustomResourceItemEditor {
public:
    // Navigate records each target in one static vector shared by every recorder. The factory
    // creates the editors, so the test has no instance to ask.
    void Navigate(const IResourceMessagePtr& Target) override { Targets().push_back(Target); }
    static std::vector<IResourceMessagePtr>& Targets()
    {
        // The vector is static, so it outlives the editors that fill it; the test clears it when
        // it ends.
        static std::vector<IResourceMessagePtr> targets;
        return targets;
    }
};

class TNavigationRecorderFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TNavigationRecorderFactory, TCustomResourceItemEditorFactory)
public:
    // The factory accepts every item, so once registered it supplies the editor for whatever is
    // selected.
    static bool Handles(TCustomResourceItem*) { return true; }
    static IResourceItemEditorPtr CreateEditor() { return std::make_shared<TNavigationRecorder>(); }
};

TEST_F(DockedWindow, ViewResourceItemSelectsTheItemAndNavigatesItsEditor)
{
    TNavigationRecorderFactory::ClassInfo()->Register(0);
    // The destructor runs even when an ASSERT returns early. It clears the recorded targets and
    // unregisters the factory, so later tests get the normal editors.
    struct TUnregister {
        ~TUnregister()
        {
            TNavigationRecorder::Targets().clear();
            TNavigationRecorderFactory::ClassInfo()->Unregister();
        }
    } unregister;
    Form->LoadFile(ResFile);
    Settle();
    TCustomResourceItem* item = Module()->Items()->Items(1);
    // The message is tied to the second item. FlushMessages moves it into the Messages list now,
    // so exactly one row can be checked.
    LogMessage(QStringLiteral("Something about the second item"), rmWarning, item);
    Form->FlushMessages();
    QTreeView* list = Form->ListViewMessages();
    ASSERT_EQ(list->model()->rowCount(), 1);
    // Making the message row current is what enables ActionMessagesViewItem.
    list->setCurrentIndex(list->model()->index(0, 0));
    ASSERT_TRUE(Form->Action("ActionMessagesViewItem")->isEnabled());
    Form->Action("ActionMessagesViewItem")->trigger();
    Settle();
    if (Frame()->SelectPending()) Frame()->TimerSelectTimer();
    Settle();
    EXPECT_EQ(Frame()->EditResourceItem(), item);
    // Exactly one Navigate call must reach the editor, carrying the logged message.
    ASSERT_EQ(TNavigationRecorder::Targets().size(), 1u);
    EXPECT_EQ(TNavigationRecorder::Targets()[0]->GetMessage(), QStringLiteral("Something about the second item"));
}

} // namespace

namespace {

TEST_F(DockedWindow, AClosedPropertiesPaneComesBackFromTheViewMenu)
{
    QWidget* pane = Form->PropertiesPane();
    ASSERT_TRUE(Frame()->PaneVisible(pane));
    QDockWidget* form = nullptr;
    // The loop walks up the parents from the pane until it reaches the QDockWidget that holds it.
    for (QWidget* w = pane; w && !form; w = w->parentWidget()) form = qobject_cast<QDockWidget*>(w);
    ASSERT_TRUE(form);
    form->close(); // the caption's close button
    Settle();
    EXPECT_FALSE(Frame()->PaneVisible(pane));
    QAction* action = Form->Action("ActionViewProperties");
    ASSERT_TRUE(action);
    // Triggering a checkable action toggles it. Unchecking it first makes the trigger check it,
    // which means "show the pane".
    action->setChecked(false);
    action->trigger();
    Settle();
    EXPECT_TRUE(Frame()->PaneVisible(pane));
    EXPECT_TRUE(pane->isVisible());
}

// Ctrl+S with nothing changed, pressed while the HTML view still reads a big page into its document:
// nothing is written (bytes and time), nothing is marked, and the page is read to its end; then saved
// again, still nothing.
TEST_F(DockedWindow, SaveWithNothingChangedWhileABigPageIsReadWritesNothing)
{
    koResourceViewHtml_Initialize();
    // TFinally calls the finalizer when the scope ends, even after a failed assertion.
    TFinally finalize([] { koResourceViewHtml_Finalize(); });
    const QString folder = Dir.filePath(QStringLiteral("html"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/page.res");
    QByteArray page = "<html><body>";
    for (int i = 0; i < 125000; ++i) page += "<p>x</p>";
    WriteItemsRes(file, RT_HTML, {page + "</body></html>"});
    Form->LoadFile(file);
    Settle();
    AgeFiles(folder);
    const auto before = FolderState(folder);
    EditInWindow(*Form, Module()->Items()->Items(0));
    auto* browser = Form->findChild<THtmlBrowser*>();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->ReadingPieces()) << "the page is read in pieces";
    // The first save happens while the page is still being read, and the second once reading has
    // finished; both must leave the folder unchanged.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save == 0 ? "while the page is read" : "once it is read");
        QWidget* focus = QApplication::focusWidget();
        // Ctrl+S goes to the focused widget, or to the form if nothing has the focus.
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        EXPECT_FALSE(Form->Dirty());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_EQ(FolderState(folder), before);
        // The test waits up to 120000 ms for reading to finish. Each of the 125000 paragraphs then
        // ends up as one document block.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->ReadingPieces(); }, 120000)) << "still waiting: !browser->ReadingPieces()";
        EXPECT_EQ(browser->document()->blockCount(), 125000);
    }
}

} // namespace
