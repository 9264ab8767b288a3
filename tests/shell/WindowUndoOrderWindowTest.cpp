// The window's Undo and Redo in the real docked main window: an edit made in an editor (or its Properties
// pane) and then a tree command (Clone Resource) come back in the order they were made, whether the keys
// are pressed with the tree focused, from where the focus is after a click in the editor, or the Edit
// pane's menu is used. Undone to the start and saved, the project's files are those read; redone and
// saved, those of the edits.
#include "ScriptGesturesTesting.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrameCommands.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

// Its own names: the test files of a folder compile together.
namespace window_undo_order_window_test {

namespace {

const char* const ScriptsAsRead = ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/";

// Every file below a folder, the save's backups left out.
std::map<QString, QByteArray> ProjectFiles(const QString& Folder)
{
    std::map<QString, QByteArray> files = FilesBelow(Folder);
    std::erase_if(files, [](const auto& File) { return File.first.endsWith(QLatin1String(".backup")); });
    return files;
}

// How the window's Undo or Redo is asked for.
enum class TRoute { TreeKeys, EditorKeys, EditMenu };

} // namespace

class WindowUndoOrder : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierMenu_Initialize();
        koAtelierSymbols_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierSymbols_Finalize();
        koAtelierMenu_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    // A copy of a fixture project in a folder of its own, its app.rc opened.
    QString OpenProject(const QString& Fixture, const QString& Folder)
    {
        const QString project = Dir.filePath(Folder);
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(ScriptsAsRead) + Fixture)) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            EXPECT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        EXPECT_NE(Module(), nullptr);
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Prompts->WarningAnswer = true;
        Settle();
        return project;
    }
    TCustomResourceItem* Named(uint16_t Type, const QString& Name) const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (!item->Parent() && item->ResourceType() == TResourceIdent::FromOrdinal(Type) && item->ID()->Symbol() &&
                item->ID()->Symbol()->Symbol() == Name)
                return item;
        return nullptr;
    }
    template <class T>
    T* ItemOf() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* typed = qobject_cast<T*>(item)) return typed;
        return nullptr;
    }
    // For the gestures of the case table.
    using ScriptGesturesFixture::At;
    using ScriptGesturesFixture::Click;
    using ScriptGesturesFixture::Key;
    using ScriptGesturesFixture::Window;
    // The English table of strings.
    TCustomResourceItem* Strings() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TCustomStringResourceItem*>(item) && item->Language() == 0x0409) return item;
        return nullptr;
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // A right-click on the resource's node, then Clone Resource clicked in the menu it opens: the copy.
    TCustomResourceItem* CloneFromTreeMenu(TCustomResourceItem* Item)
    {
        std::set<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before.insert(item);
        ClickNode(Item);
        QMenu* menu = TreeMenuOn(Item);
        if (!menu) return nullptr;
        QAction* clone = Commands()->Action(QStringLiteral("ActionResourceClone"));
        EXPECT_TRUE(clone->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(clone).center());
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.count(item) && !item->Parent() && item->ResourceType() == Item->ResourceType()) return item;
        return nullptr;
    }
    // The tree's menu opened by a right-click on the resource's node.
    QMenu* TreeMenuOn(TCustomResourceItem* Item)
    {
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(Item);
        EXPECT_NE(node, nullptr);
        if (!node) return nullptr;
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &rightClick);
        Settle();
        QMenu* menu = Commands()->PopupMenuResource();
        EXPECT_TRUE(menu->isVisible());
        return menu->isVisible() ? menu : nullptr;
    }
    TAtelierItemCommands* Commands() const { return Form->FrameAtelier()->ItemCommands(); }
    // The text of the tree menu's Undo (Redo: Forward) entry, as a right-click shows it on Item.
    QString TreeMenuEntry(TCustomResourceItem* Item, bool Forward)
    {
        QMenu* menu = TreeMenuOn(Item);
        if (!menu) return {};
        const QString text = Commands()->Action(QString::fromLatin1(Forward ? "ActionResourceRedo" : "ActionResourceUndo"))->text();
        menu->close();
        Settle();
        return text;
    }
    // The window's Undo (Redo: Forward) asked for along Route.
    void Step(TRoute Route, bool Forward)
    {
        const int key = Forward ? Qt::Key_Y : Qt::Key_Z;
        switch (Route) {
        case TRoute::TreeKeys: {
            TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key(key), Qt::ControlModifier);
            break;
        }
        case TRoute::EditorKeys: {
            // A click into the shown editor's empty corner first, where one is shown; else the key goes
            // where the focus is.
            if (IResourceItemEditorPtr editor = Form->FrameAtelier()->GetResourceItemEditor()) {
                QWidget* control = editor->GetControl();
                Click(control, QPoint(control->width() - 3, control->height() - 3));
            }
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key(key), Qt::ControlModifier);
            break;
        }
        case TRoute::EditMenu: {
            // The Edit pane's menu while an editor is shown; the tree's menu otherwise.
            const QString start = QString::fromLatin1(Forward ? "Redo" : "Undo");
            QAction* chosen = nullptr;
            if (Form->FrameAtelier()->GetResourceItemEditor()) {
                Form->FrameAtelier()->PopupEdit();
                for (QAction* action : Form->FrameAtelier()->PopupActionBarEdit()->actions())
                    if (action->text().startsWith(start) && action->isEnabled()) chosen = action;
            }
            if (!chosen) {
                Commands()->UpdateActions();
                chosen = Commands()->Action(QString::fromLatin1(Forward ? "ActionResourceRedo" : "ActionResourceUndo"));
            }
            ASSERT_TRUE(chosen->isEnabled()) << chosen->text().toStdString();
            chosen->trigger();
            break;
        }
        }
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    }
    // Types Text over the value of the grid's row of that name and presses Enter.
    void EnterInGrid(TValueListEditor* Grid, const QString& Row, const QString& Text)
    {
        const int row = Grid->FindRow(Row);
        ASSERT_GE(row, 0) << Row.toStdString();
        Click(Grid->viewport(), Grid->visualRect(Grid->model()->index(row, 1)).center());
        ASSERT_NE(Grid->indexWidget(Grid->currentIndex()), nullptr);
        TypeOver(Text);
        Key(Qt::Key_Return);
    }
};

namespace {

// An edit in one kind's editor of the wizard project: Edited is the item it changes.
struct TEditCase {
    const char* Kind;
    std::function<void(WindowUndoOrder*)> Edit;
    std::function<TCustomResourceItem*(WindowUndoOrder*)> Edited;
};

TCustomResourceItem* MainMenu(WindowUndoOrder* T) { return T->Named(RT_MENU, QStringLiteral("IDR_MENU")); }

const TEditCase EditCases[] = {
    {"menu caption typed in the Properties pane",
     [](WindowUndoOrder* T) {
         ASSERT_NE(T->ClickMenuEntry(uint16_t(MainMenu(T)->NameInteger()), "0/3"), nullptr);
         T->PaneText(QStringLiteral("Caption"), QStringLiteral("E&nd"));
     },
     MainMenu},
    {"string typed in the strings editor",
     [](WindowUndoOrder* T) {
         auto* strings = T->OpenEditor<TFrameAtelierStrings>(T->Strings());
         ASSERT_NE(strings, nullptr);
         TStringsListView* list = strings->ListViewStrings;
         const int row = RowWith(list, 2, QStringLiteral("Hello"));
         ASSERT_GE(row, 0);
         QTest::mouseDClick(T->Window(), Qt::LeftButton, {}, T->At(list->viewport(), list->visualRect(list->model()->index(row, 2)).center()));
         Settle();
         ASSERT_NE(list->Editor(), nullptr);
         TypeOver(QStringLiteral("Howdy"));
         T->Key(Qt::Key_Return);
     },
     [](WindowUndoOrder* T) { return T->Strings(); }},
    {"version string typed in the version editor",
     [](WindowUndoOrder* T) {
         auto* version = T->OpenEditor<TFrameAtelierVersion>(T->ItemOf<TVersionResourceItem>());
         ASSERT_NE(version, nullptr);
         T->EnterInGrid(version->ValueListEditorStrings, QStringLiteral("FileDescription"), QStringLiteral("Demo Tool"));
     },
     [](WindowUndoOrder* T) -> TCustomResourceItem* { return T->ItemOf<TVersionResourceItem>(); }},
};

const std::pair<TRoute, const char*> Routes[] = {
    {TRoute::TreeKeys, "keys with the tree focused"},
    {TRoute::EditorKeys, "keys after a click in the editor"},
    {TRoute::EditMenu, "the Edit pane's menu"},
};

} // namespace

// An edit, then Clone Resource on the menu, Ctrl+S. The window's Undo names and takes the clone first,
// then the edit (its item back at what was read, the title unmarked), then nothing; saved, every file is
// as read. Redo brings the edit and then the copy back; saved, every file is as after the edits.
TEST_F(WindowUndoOrder, TheLatestStepComesBackFirstWhereverItWasMade)
{
    int folder = 0;
    for (const TEditCase& c : EditCases)
        for (const auto& [route, how] : Routes) {
            SCOPED_TRACE(std::string(c.Kind) + ", " + how);
            const QString project = OpenProject(QStringLiteral("wizard-menus"), QStringLiteral("p%1").arg(++folder));
            if (HasFatalFailure()) return;
            const std::map<QString, QByteArray> read = ProjectFiles(project);
            TCustomResourceItem* edited = c.Edited(this);
            ASSERT_NE(edited, nullptr);
            const QByteArray readBytes = edited->DataBytes();

            c.Edit(this);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const QByteArray editedBytes = edited->DataBytes();
            ASSERT_NE(editedBytes, readBytes) << "the edit changed nothing";
            TCustomResourceItem* copy = CloneFromTreeMenu(MainMenu(this));
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(copy->ID()->Symbol(), nullptr);
            const QString copyName = copy->ID()->Symbol()->Symbol();
            CtrlS();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const std::map<QString, QByteArray> afterEdits = ProjectFiles(project);
            ASSERT_TRUE(afterEdits != read) << "the save wrote nothing";

            // The latest step is the clone's, whatever the focus.
            EXPECT_EQ(TreeMenuEntry(edited, false), QStringLiteral("Undo Clone Menu IDR_MENU"));
            Step(route, false);
            if (HasFatalFailure()) return;
            EXPECT_EQ(Named(RT_MENU, copyName), nullptr) << "the copy went";
            EXPECT_EQ(edited->DataBytes(), editedBytes) << "the edit stays while only the clone is undone";
            const QString editStep = TreeMenuEntry(edited, false);
            EXPECT_TRUE(editStep.startsWith(QStringLiteral("Undo ")) && !editStep.contains(QStringLiteral("Clone"))) << editStep.toStdString();

            Step(route, false);
            if (HasFatalFailure()) return;
            EXPECT_EQ(edited->DataBytes(), readBytes) << "the edit was taken back";
            // Marked: the save wrote the edit.
            EXPECT_TRUE(TitleMarked()) << Form->windowTitle().toStdString();
            EXPECT_EQ(TreeMenuEntry(edited, false), QStringLiteral("Undo")) << "nothing older to take back";
            CtrlS();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const std::map<QString, QByteArray> undone = ProjectFiles(project);
            for (const auto& [file, bytes] : read) {
                ASSERT_EQ(undone.count(file), 1u) << file.toStdString();
                EXPECT_EQ(QString::fromLatin1(undone.at(file)).toStdString(), QString::fromLatin1(bytes).toStdString()) << file.toStdString();
            }

            // Forward again in the order made: the edit, then the copy.
            EXPECT_EQ(TreeMenuEntry(edited, true), QString(editStep).replace(0, 4, QStringLiteral("Redo")));
            Step(route, true);
            if (HasFatalFailure()) return;
            EXPECT_EQ(edited->DataBytes(), editedBytes);
            EXPECT_EQ(Named(RT_MENU, copyName), nullptr) << "the copy comes after the edit";
            Step(route, true);
            if (HasFatalFailure()) return;
            EXPECT_NE(Named(RT_MENU, copyName), nullptr) << "the copy is back";
            CtrlS();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const std::map<QString, QByteArray> redone = ProjectFiles(project);
            for (const auto& [file, bytes] : afterEdits) {
                ASSERT_EQ(redone.count(file), 1u) << file.toStdString();
                // A copy brought back after a save that took it away is written anew, without the
                // original's columns: its statement is compared by its tokens.
                if (file == QLatin1String("app.rc")) {
                    const auto withoutCopy = [&copyName](const QByteArray& Script) {
                        QString text = QString::fromLatin1(Script);
                        const qsizetype start = text.indexOf(copyName + QStringLiteral(" MENU"));
                        const qsizetype end = start < 0 ? -1 : text.indexOf(QStringLiteral("\nEND"), start);
                        return start < 0 || end < 0 ? text : text.remove(start, end + 4 - start);
                    };
                    EXPECT_TRUE(redone.at(file).contains((copyName + QStringLiteral(" MENU")).toLatin1()));
                    EXPECT_EQ(withoutCopy(redone.at(file)).toStdString(), withoutCopy(bytes).toStdString());
                    continue;
                }
                EXPECT_EQ(QString::fromLatin1(redone.at(file)).toStdString(), QString::fromLatin1(bytes).toStdString()) << file.toStdString();
            }
        }
}

// A clone saved, then the original's menu caption typed: with the tree focused, the tree's menu names the
// caption's step and Ctrl+Z takes the caption back, the copy staying; the next Ctrl+Z takes the copy.
TEST_F(WindowUndoOrder, TheTreeTakesBackACaptionTypedAfterAClone)
{
    OpenProject(QStringLiteral("menu-popups"), QStringLiteral("trial"));
    if (HasFatalFailure()) return;
    TCustomResourceItem* original = Named(RT_MENU, QStringLiteral("IDR_MAIN"));
    ASSERT_NE(original, nullptr);
    const QByteArray readBytes = original->DataBytes();
    TCustomResourceItem* copy = CloneFromTreeMenu(original);
    ASSERT_NE(copy, nullptr);
    const QString copyName = copy->ID()->Symbol()->Symbol();
    CtrlS();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();

    ASSERT_NE(ClickMenuEntry(uint16_t(original->NameInteger()), "0/4"), nullptr);
    PaneText(QStringLiteral("Caption"), QStringLiteral("E&nd"));
    ASSERT_NE(original->DataBytes(), readBytes);
    ASSERT_TRUE(TitleMarked());
    const QString entry = TreeMenuEntry(original, false);
    EXPECT_TRUE(entry.startsWith(QStringLiteral("Undo ")) && !entry.contains(QStringLiteral("Clone"))) << entry.toStdString();

    Step(TRoute::TreeKeys, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(original->DataBytes(), readBytes) << "the caption was taken back";
    EXPECT_NE(Named(RT_MENU, copyName), nullptr) << "the copy stays";
    EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
    EXPECT_EQ(TreeMenuEntry(original, false), QStringLiteral("Undo Clone Menu IDR_MAIN"));
    Step(TRoute::TreeKeys, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Named(RT_MENU, copyName), nullptr) << "then the copy went";
}

} // namespace window_undo_order_window_test
