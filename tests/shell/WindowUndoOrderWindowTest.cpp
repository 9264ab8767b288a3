// The window's Undo and Redo in the real docked main window: edits made in the editors (or their
// Properties pane) and tree commands (Clone Resource) come back in the order they were made, whether the
// keys are pressed with the tree focused, from where the focus is after a click in the editor, or the
// tree's menu is used. Undone to the start and saved, the project's files are those read (and compile);
// redone and saved, those of the edits.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrameCommands.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include "TestPaths.h"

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
enum class TRoute { TreeKeys, EditorKeys, TreeMenu };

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
        koBitmapEditorAPI_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koBitmapEditorToolPen_Initialize();
        koAtelierBitmap_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierBitmap_Finalize();
        koBitmapEditorToolPen_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorAction_Finalize();
        koBitmapEditorAPI_Finalize();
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
        case TRoute::TreeMenu: {
            // A right-click on the node of the item shown (the first resource's without one), then the
            // entry clicked.
            TCustomResourceItem* shown = Form->FrameAtelier()->EditResourceItem();
            while (shown && shown->Parent()) shown = shown->Parent();
            if (!shown) shown = Module()->Items()->Items(0);
            QMenu* menu = TreeMenuOn(shown);
            ASSERT_NE(menu, nullptr);
            QAction* chosen = Commands()->Action(QString::fromLatin1(Forward ? "ActionResourceRedo" : "ActionResourceUndo"));
            ASSERT_TRUE(chosen->isEnabled()) << chosen->text().toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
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
    {TRoute::TreeMenu, "the tree's menu"},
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

namespace {

TCustomResourceItem* MainDialog(WindowUndoOrder* T) { return T->Named(RT_DIALOG, QStringLiteral("IDD_MAIN")); }
TCustomResourceItem* Keys(WindowUndoOrder* T) { return T->Named(RT_ACCELERATOR, QStringLiteral("IDR_MENU")); }
TCustomResourceItem* VersionOf(WindowUndoOrder* T) { return T->ItemOf<TVersionResourceItem>(); }

// An edit in each kind's editor of the wizard project (the Properties pane where the kind is edited
// there); Other is the edit made after the tree's command: a string, or a version string where the
// strings are the kind.
const TEditCase KindCases[] = {
    EditCases[0],
    {"dialog caption typed in the Properties pane",
     [](WindowUndoOrder* T) {
         auto* dialog = MainDialog(T);
         ASSERT_NE(dialog, nullptr);
         T->OpenDialog(uint16_t(dialog->NameInteger()));
         if (::testing::Test::HasFatalFailure()) return;
         T->ClickDialog();
         T->PaneText(QStringLiteral("Caption"), QStringLiteral("Start"));
     },
     MainDialog},
    EditCases[1],
    {"accelerator key typed in the Properties pane",
     [](WindowUndoOrder* T) {
         ASSERT_NE(Keys(T), nullptr);
         T->ChooseAccelerator(uint16_t(Keys(T)->NameInteger()), 0);
         if (::testing::Test::HasFatalFailure()) return;
         T->PaneText(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+J"));
     },
     Keys},
    EditCases[2],
    {"digits typed in the binary view of the version",
     [](WindowUndoOrder* T) {
         // The minor part of the file version: the header (6 bytes), "VS_VERSION_INFO" (32), padding (2),
         // signature and structure version (8).
         ASSERT_NE(T->ClickByte(VersionOf(T), 48), nullptr);
         WindowUndoOrder::TypeText(QStringLiteral("05"));
     },
     VersionOf},
};

} // namespace

// Each kind's edit, then Clone Resource of the menu from the tree, then another editor's edit, saved. The
// window's Undo (keys with the tree focused, or after a click in the editor) takes them back newest first,
// each leaving the older ones as they were; undone to the start and saved, the files are those read and
// windres compiles them; redone in the order made and saved, the files are those of the edits.
TEST_F(WindowUndoOrder, EditsAndTreeCommandsOfEveryEditorComeBackInTimeOrderInterop)
{
    const QString windres = FindPeerTool(QString::fromLatin1(ResourceCompilerName(TResourceCompiler::Windres)));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    int folder = 0;
    for (const TEditCase& c : KindCases)
        for (const TRoute route : {TRoute::TreeKeys, TRoute::EditorKeys}) {
            SCOPED_TRACE(std::string(c.Kind) + (route == TRoute::TreeKeys ? ", tree focused" : ", editor focused"));
            const QString project = OpenProject(QStringLiteral("wizard-menus"), QStringLiteral("k%1").arg(++folder));
            if (HasFatalFailure()) return;
            const std::map<QString, QByteArray> read = ProjectFiles(project);
            TCustomResourceItem* edited = c.Edited(this);
            ASSERT_NE(edited, nullptr);
            const TEditCase& other = edited == Strings() ? EditCases[2] : EditCases[1];
            TCustomResourceItem* otherItem = other.Edited(this);
            const QByteArray readBytes = edited->DataBytes(), otherRead = otherItem->DataBytes();

            c.Edit(this);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const QByteArray editedBytes = edited->DataBytes();
            ASSERT_NE(editedBytes, readBytes) << "the edit changed nothing";
            TCustomResourceItem* copy = CloneFromTreeMenu(MainMenu(this));
            ASSERT_NE(copy, nullptr);
            const QString copyName = copy->ID()->Symbol()->Symbol();
            other.Edit(this);
            if (HasFatalFailure()) return;
            const QByteArray otherBytes = otherItem->DataBytes();
            ASSERT_NE(otherBytes, otherRead);
            CtrlS();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const std::map<QString, QByteArray> afterEdits = ProjectFiles(project);

            // Back, newest first.
            Step(route, false);
            if (HasFatalFailure()) return;
            EXPECT_EQ(otherItem->DataBytes(), otherRead) << "the last edit went first";
            EXPECT_NE(Named(RT_MENU, copyName), nullptr);
            EXPECT_EQ(edited->DataBytes(), editedBytes);
            EXPECT_EQ(TreeMenuEntry(edited, false), QStringLiteral("Undo Clone Menu IDR_MENU"));
            Step(route, false);
            if (HasFatalFailure()) return;
            EXPECT_EQ(Named(RT_MENU, copyName), nullptr) << "then the copy";
            EXPECT_EQ(edited->DataBytes(), editedBytes) << "the first edit stays while only the clone is undone";
            Step(route, false);
            if (HasFatalFailure()) return;
            EXPECT_EQ(edited->DataBytes(), readBytes) << "then the first edit";
            EXPECT_EQ(otherItem->DataBytes(), otherRead);
            EXPECT_EQ(TreeMenuEntry(edited, false), QStringLiteral("Undo")) << "nothing older to take back";
            CtrlS();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const std::map<QString, QByteArray> undone = ProjectFiles(project);
            for (const auto& [file, bytes] : read) {
                ASSERT_EQ(undone.count(file), 1u) << file.toStdString();
                EXPECT_EQ(QString::fromLatin1(undone.at(file)).toStdString(), QString::fromLatin1(bytes).toStdString()) << file.toStdString();
            }
            const QString res = QDir(project).filePath(QStringLiteral("undone.res"));
            const TPeerToolResult run = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, QDir(project).filePath(QStringLiteral("app.rc")), res), 60000, project);
            EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
            QFile::remove(res);

            // Forward in the order made.
            Step(route, true);
            if (HasFatalFailure()) return;
            EXPECT_EQ(edited->DataBytes(), editedBytes);
            EXPECT_EQ(Named(RT_MENU, copyName), nullptr);
            Step(route, true);
            if (HasFatalFailure()) return;
            EXPECT_NE(Named(RT_MENU, copyName), nullptr);
            EXPECT_EQ(otherItem->DataBytes(), otherRead);
            Step(route, true);
            if (HasFatalFailure()) return;
            EXPECT_EQ(otherItem->DataBytes(), otherBytes);
            EXPECT_EQ(TreeMenuEntry(edited, true), QStringLiteral("Redo")) << "nothing newer to bring back";
            CtrlS();
            ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            const std::map<QString, QByteArray> redone = ProjectFiles(project);
            for (const auto& [file, bytes] : afterEdits) {
                ASSERT_EQ(redone.count(file), 1u) << file.toStdString();
                if (file != QLatin1String("app.rc")) {
                    EXPECT_EQ(QString::fromLatin1(redone.at(file)).toStdString(), QString::fromLatin1(bytes).toStdString()) << file.toStdString();
                    continue;
                }
                // The copy, written anew after a save that took it away, is compared without its columns.
                const auto withoutCopy = [&copyName](const QByteArray& Script) {
                    QString text = QString::fromLatin1(Script);
                    const qsizetype start = text.indexOf(copyName + QStringLiteral(" MENU"));
                    const qsizetype end = start < 0 ? -1 : text.indexOf(QStringLiteral("\nEND"), start);
                    return start < 0 || end < 0 ? text : text.remove(start, end + 4 - start);
                };
                EXPECT_TRUE(redone.at(file).contains((copyName + QStringLiteral(" MENU")).toLatin1()));
                EXPECT_EQ(withoutCopy(redone.at(file)).toStdString(), withoutCopy(bytes).toStdString());
            }
        }
}

// A new user's steps on the wizard project: Clone Resource of the menu, then the dialog's caption typed in
// the Properties pane, then a click on the dialog's node and Ctrl+Z. The caption goes back first (the copy
// stays), the tree's menu offers no redo of the clone over it, and the next Ctrl+Z takes the copy; Redo
// brings the copy and then the caption back, and undone again both, the save writes the files as read.
TEST_F(WindowUndoOrder, ACaptionTypedAfterACloneIsTakenBackFirstFromTheTree)
{
    const QString project = OpenProject(QStringLiteral("wizard"), QStringLiteral("trial"));
    if (HasFatalFailure()) return;
    const std::map<QString, QByteArray> read = ProjectFiles(project);
    TCustomResourceItem* copy = CloneFromTreeMenu(MainMenu(this));
    ASSERT_NE(copy, nullptr);
    const QString copyName = copy->ID()->Symbol()->Symbol();
    auto* dialog = qobject_cast<TDialogResourceItem*>(MainDialog(this));
    ASSERT_NE(dialog, nullptr);
    const QByteArray readBytes = dialog->DataBytes();
    OpenDialog(uint16_t(dialog->NameInteger()));
    if (HasFatalFailure()) return;
    ClickDialog();
    PaneText(QStringLiteral("Caption"), QStringLiteral("Main window"));
    ASSERT_EQ(dialog->Caption(), QStringLiteral("Main window"));
    const QByteArray captioned = dialog->DataBytes();
    EXPECT_EQ(TreeMenuEntry(dialog, true), QStringLiteral("Redo"));

    ClickNode(dialog);
    QTest::keyClick(Form->FrameAtelier()->TreeViewResources(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(dialog->DataBytes(), readBytes) << "the caption went back first";
    EXPECT_NE(Named(RT_MENU, copyName), nullptr) << "the older clone stays";
    EXPECT_EQ(TreeMenuEntry(dialog, false), QStringLiteral("Undo Clone Menu IDR_MENU"));
    EXPECT_TRUE(TreeMenuEntry(dialog, true).startsWith(QStringLiteral("Redo ")));
    EXPECT_FALSE(TreeMenuEntry(dialog, true).contains(QStringLiteral("Clone")));

    Step(TRoute::TreeKeys, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Named(RT_MENU, copyName), nullptr) << "then the copy";
    EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
    Step(TRoute::TreeKeys, true);
    if (HasFatalFailure()) return;
    EXPECT_NE(Named(RT_MENU, copyName), nullptr);
    EXPECT_EQ(dialog->DataBytes(), readBytes);
    Step(TRoute::EditorKeys, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(dialog->DataBytes(), captioned) << "the caption can still be brought back";
    Step(TRoute::EditorKeys, false);
    Step(TRoute::EditorKeys, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Named(RT_MENU, copyName), nullptr);
    EXPECT_EQ(dialog->DataBytes(), readBytes);
    CtrlS();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const std::map<QString, QByteArray> saved = ProjectFiles(project);
    for (const auto& [file, bytes] : read) {
        ASSERT_EQ(saved.count(file), 1u) << file.toStdString();
        EXPECT_EQ(QString::fromLatin1(saved.at(file)).toStdString(), QString::fromLatin1(bytes).toStdString()) << file.toStdString();
    }
}

// A clone undone, then a caption typed: the typed caption ends what could be redone, in the tree's menu
// and for the keys.
TEST_F(WindowUndoOrder, AnEditEndsTheRedoOfAnUndoneClone)
{
    OpenProject(QStringLiteral("menu-popups"), QStringLiteral("redo"));
    if (HasFatalFailure()) return;
    TCustomResourceItem* original = Named(RT_MENU, QStringLiteral("IDR_MAIN"));
    ASSERT_NE(original, nullptr);
    TCustomResourceItem* copy = CloneFromTreeMenu(original);
    ASSERT_NE(copy, nullptr);
    const QString copyName = copy->ID()->Symbol()->Symbol();
    Step(TRoute::TreeKeys, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Named(RT_MENU, copyName), nullptr);
    ASSERT_EQ(TreeMenuEntry(original, true), QStringLiteral("Redo Clone Menu IDR_MAIN"));
    ASSERT_NE(ClickMenuEntry(uint16_t(original->NameInteger()), "0/4"), nullptr);
    PaneText(QStringLiteral("Caption"), QStringLiteral("E&nd"));
    const QByteArray typed = original->DataBytes();
    EXPECT_EQ(TreeMenuEntry(original, true), QStringLiteral("Redo"));
    Step(TRoute::TreeKeys, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Named(RT_MENU, copyName), nullptr) << "no clone comes back over the newer caption";
    EXPECT_EQ(original->DataBytes(), typed);
    // Taken back, the caption leaves no clone to redo either.
    Step(TRoute::TreeKeys, false);
    if (HasFatalFailure()) return;
    EXPECT_NE(original->DataBytes(), typed);
    EXPECT_TRUE(TreeMenuEntry(original, true).startsWith(QStringLiteral("Redo ")));
    EXPECT_FALSE(TreeMenuEntry(original, true).contains(QStringLiteral("Clone")));
}

// A stroke in the bitmap editor, then the tree's menu and Ctrl+Z with the tree focused: the menu names and
// enables the stroke's undo, the key takes it back, and then the menu offers its redo, which Ctrl+Y takes.
TEST_F(WindowUndoOrder, TheTreeMenuNamesTheBitmapStepTheKeysTake)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 128));
    ASSERT_TRUE(picture.save(Dir.filePath(QStringLiteral("picture.bmp")), "BMP"));
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("app.rc")), "4 BITMAP \"picture.bmp\"\n1 MENU\nBEGIN\n    MENUITEM \"&Open\", 100\nEND\n"));
    Form->LoadFile(Dir.filePath(QStringLiteral("app.rc")));
    Settle();
    ASSERT_NE(Module(), nullptr);
    Prompts->WarningAnswer = true;
    TCustomResourceItem* bitmap = Item(RT_BITMAP, 4);
    ASSERT_NE(bitmap, nullptr);
    const QByteArray read = bitmap->DataBytes();
    DrawOnPicture(bitmap, "pen", QPoint(4, 4), QPoint(8, 4));
    if (HasFatalFailure()) return;
    const QByteArray drawn = bitmap->DataBytes();
    ASSERT_NE(drawn, read);

    const QString undo = TreeMenuEntry(bitmap, false);
    EXPECT_TRUE(undo.startsWith(QStringLiteral("Undo ")) && undo.size() > 5) << undo.toStdString();
    EXPECT_TRUE(Commands()->Action(QStringLiteral("ActionResourceUndo"))->isEnabled());
    Step(TRoute::TreeKeys, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(bitmap->DataBytes(), read);
    EXPECT_EQ(TreeMenuEntry(bitmap, false), QStringLiteral("Undo"));
    EXPECT_EQ(TreeMenuEntry(bitmap, true), QString(undo).replace(0, 4, QStringLiteral("Redo")));
    Step(TRoute::TreeKeys, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(bitmap->DataBytes(), drawn);
}

} // namespace window_undo_order_window_test
