// The dialog editor and the Properties pane worked as a developer moves on, in the docked window: a
// value typed in the pane and left by a click elsewhere goes to the control that was edited while the
// click takes what it hit; a double click on a symbol changes nothing; undone to the start (or to the
// last save) a dialog is what was read and nothing is marked; a rename keeps a classic DIALOG; test mode
// keeps radio groups apart; controls that share an ID are told of; Ctrl+Z in the pane undoes typing
// first.
#include "DialogEditorWindowTesting.h"
#include "../platform/PeerTools.h"
#include "../platform/WineModules.h"
#include "../rccompiler/CompilerSupport.h"

#include "designer/koDesignRTTI.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "shell/koAtelierFrameTree.h"
#include "shell/koUndoService.h"
#include "shell/koTreeView.h"

#include <QApplication>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace dialog_editor_pane_gesture_window_test {

const char* const Header = R"(#define IDD_FIND 100
#define IDD_OTHER 101
#define IDD_SIZES 102
#define IDC_WHAT 1001
#define IDC_CASE 1002
#define IDM_MAIN 200
#define IDM_FIND 201
#define IDS_HELLO 300
)";

// A classic template, as the platform's own find dialog is.
const char* const Script = R"(#include <windows.h>
#include "resource.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDD_FIND DIALOG 0, 0, 200, 60
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Find"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Find &what:", -1, 4, 8, 40, 8
    EDITTEXT IDC_WHAT, 48, 6, 96, 12, ES_AUTOHSCROLL | WS_GROUP
    AUTOCHECKBOX "Match &case", IDC_CASE, 4, 30, 60, 10
    DEFPUSHBUTTON "Find Next", IDOK, 150, 6, 45, 14
    PUSHBUTTON "Cancel", IDCANCEL, 150, 24, 45, 14
END
IDM_MAIN MENU
BEGIN
    POPUP "&Edit"
    BEGIN
        MENUITEM "&Find...\tCtrl+F", IDM_FIND
    END
END
STRINGTABLE
BEGIN
    IDS_HELLO "Hello"
END
IDD_SIZES DIALOGEX 0, 0, 120, 60
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Sizes"
FONT 8, "MS Shell Dlg"
BEGIN
    AUTORADIOBUTTON "Small", 2001, 4, 4, 50, 10, WS_GROUP
    AUTORADIOBUTTON "Large", 2002, 4, 16, 50, 10
    AUTORADIOBUTTON "Red", 2003, 60, 4, 50, 10, WS_GROUP
    AUTORADIOBUTTON "Blue", 2004, 60, 16, 50, 10
    PUSHBUTTON "OK", IDOK, 4, 40, 50, 14, WS_GROUP
END
IDD_OTHER DIALOGEX 0, 0, 100, 40
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Other"
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "Close", IDCANCEL, 4, 4, 45, 14
END
)";

class DialogEditorPaneGesture : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        Write(QStringLiteral("resource.h"), Header);
        Write(QStringLiteral("find.rc"), Script);
        Form->LoadFile(Dir.filePath(QStringLiteral("find.rc")));
        Settle();
        Find = Dialog(100);
        ASSERT_NE(Find, nullptr);
        Edit(Find);
        Editor->ActionLock->trigger();
    }
    TDialogResourceItemControl* Control(int Index) const { return Find->Items()->Items(Index); }
    // The rows of the Messages pane, their columns joined.
    QStringList Messages() const
    {
        Form->FlushMessages();
        QStringList texts;
        QAbstractItemModel* model = Form->ListViewMessages()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList columns;
            for (int column = 0; column < model->columnCount(); ++column) columns << model->index(row, column).data().toString();
            texts << columns.join(QLatin1Char(' '));
        }
        return texts;
    }
    // Save as Name in the test's folder, every warning answered OK: the file's text.
    QString SaveAs(const QString& Name)
    {
        const QString path = Dir.filePath(Name);
        Prompts->SaveName = path;
        Prompts->WarningAnswer = true;
        EXPECT_TRUE(Form->SaveFile(true)) << Prompts->Errors.join('\n').toStdString();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    // What windres makes of a script of the test's folder, read by the tests' RES reader.
    std::vector<TResRecord> CompileWithWindres(const QString& Script)
    {
        const QString res = Dir.filePath(QStringLiteral("compiled.res"));
        const TPeerToolResult compiled = RunPeerTool(FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres")),
                                                     ResourceCompilerArguments(TResourceCompiler::Windres, Script, res), 120000, Dir.path());
        EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
        QFile file(res);
        return file.open(QIODevice::ReadOnly) ? ReadResRecords(file.readAll()) : std::vector<TResRecord>();
    }
    // A click on the item's node in the tree, F2, the name typed and Enter.
    void RenameInTree(TCustomResourceItem* Item, const QString& Name)
    {
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(Item);
        ASSERT_NE(node, nullptr);
        tree->scrollToItem(node);
        Click(tree->viewport(), tree->visualItemRect(node).center());
        QTest::keyClick(tree, Qt::Key_F2);
        auto* rename = tree->findChild<QLineEdit*>();
        ASSERT_NE(rename, nullptr);
        rename->selectAll();
        QTest::keyClicks(rename, Name);
        QTest::keyClick(rename, Qt::Key_Return);
        Settle();
    }

    TDialogResourceItem* Find = nullptr;
};


// Type in a row of each kind, then click somewhere else without Enter. The press takes the focus from
// the pane's edit, which writes the value, and the dialog's form follows the change while the press is
// still on its way to what it hit.
TEST_F(DialogEditorPaneGesture, TypedValueThenAClickElsewhereKeepsBothAndCrashesNothing)
{
    // Undo makes the controls anew: the check box is looked up each time.
    const auto check = [&] { return Control(2); };
    const struct TRowCase {
        const char* Kind;
        const char* Row;
        const char* Typed;
        std::function<QString()> Value; // of the check box, as the model holds it
    } rows[] = {
        {"text", "Text", "Whole word", [&] { return check()->Text(); }},
        {"number", "Left", "6", [&] { return QString::number(check()->Left()); }},
        {"list", "WindowStyle.WS_Group", "True", [&] { return check()->Style() & 0x00020000 ? QStringLiteral("True") : QStringLiteral("False"); }},
        {"identifier", "ID", "1234", [&] { return QString::number(check()->IDValue()); }},
    };
    // Where the click goes, and what then shows that it was taken.
    struct TTargetCase {
        const char* Name;
        bool TestMode;
        std::function<void()> Click;
        std::function<void()> Check;
    };
    QString clickedRow;
    // A click on another window makes it active first.
    const auto activateTest = [&] {
        Editor->TestDialog()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor->TestDialog()));
    };
    const TTargetCase targets[] = {
        {"a push button of the dialog", false,
         [&] { Click(Designed(Control(3)), QPoint(6, 4)); },
         [&] {
             EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{Control(3)});
             EXPECT_EQ(Pane()->Instance(), Control(3));
         }},
        {"an edit of the dialog", false,
         [&] { Click(Designed(Control(1)), QPoint(6, 4)); },
         [&] {
             EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{Control(1)});
             EXPECT_EQ(Pane()->Instance(), Control(1));
         }},
        {"the dialog's caption", false,
         [&] { Click(Editor->DialogForm()->Frame(), QPoint(Editor->DialogForm()->Frame()->width() / 2, 6)); },
         [&] {
             EXPECT_TRUE(Selected().isEmpty());
             EXPECT_EQ(Pane()->Instance(), Find);
         }},
        {"the dialog's node in the tree", false,
         [&] {
             TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
             QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(Find);
             ASSERT_NE(node, nullptr);
             Click(tree->viewport(), tree->visualItemRect(node).center());
         },
         [&] {
             EXPECT_EQ(Form->FrameAtelier()->TreeViewResources()->currentItem(), Form->FrameAtelier()->FindItemNode(Find));
             EXPECT_EQ(Form->FrameAtelier()->TreeViewResources(), QApplication::focusWidget());
         }},
        {"another row of the pane", false,
         [&] {
             // The row above the edited one, in view with it.
             const int row = Pane()->ItemIndex() - 1;
             ASSERT_GE(row, 0);
             ASSERT_TRUE(Pane()->viewport()->rect().contains(Pane()->NameRect(row)));
             clickedRow = Pane()->Row(row)->FullName();
             Click(Pane()->viewport(), Pane()->NameRect(row).center());
         },
         [&] {
             ASSERT_NE(Pane()->SelectedProperty(), nullptr);
             EXPECT_EQ(Pane()->SelectedProperty()->FullName(), clickedRow);
             EXPECT_EQ(Pane()->Instance(), check());
         }},
        {"a push button of the test dialog", true,
         [&] {
             QPushButton* button = nullptr;
             for (QPushButton* b : Editor->TestDialog()->findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("Cancel")) button = b;
             ASSERT_NE(button, nullptr);
             activateTest();
             QTest::mouseClick(Editor->TestDialog()->windowHandle(), Qt::LeftButton, {},
                               Editor->TestDialog()->mapFromGlobal(button->mapToGlobal(button->rect().center())));
             Settle();
         },
         [&] { EXPECT_EQ(Editor->DesignerMode(), dmTest); }},
        {"an edit of the test dialog", true,
         [&] {
             QLineEdit* edit = Editor->TestDialog()->findChild<QLineEdit*>();
             ASSERT_NE(edit, nullptr);
             activateTest();
             QTest::mouseClick(Editor->TestDialog()->windowHandle(), Qt::LeftButton, {},
                               Editor->TestDialog()->mapFromGlobal(edit->mapToGlobal(edit->rect().center())));
             Settle();
         },
         [&] {
             ASSERT_NE(Editor->TestDialog(), nullptr);
             EXPECT_EQ(QApplication::focusWidget(), Editor->TestDialog()->findChild<QLineEdit*>());
         }},
    };
    for (const TTargetCase& target : targets)
        for (const TRowCase& row : rows) {
            SCOPED_TRACE(std::string(row.Kind) + " row, then " + target.Name);
            Click(Designed(check()), QPoint(4, 4));
            ASSERT_EQ(Pane()->Instance(), check());
            if (target.TestMode) {
                ClickAction(Editor->ActionModeDesign);
                ASSERT_NE(Editor->TestDialog(), nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor->TestDialog()));
                ASSERT_EQ(Pane()->Instance(), check());
                // Back to the main window, as a click on it makes it active.
                Form->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
            }
            ClickRow(QString::fromLatin1(row.Row));
            Type(QString::fromLatin1(row.Typed));
            target.Click();
            if (HasFatalFailure()) return;
            target.Check();
            if (target.TestMode) {
                // Another window takes the focus: the value waits in the pane, as when switching to
                // any window, or is written; either way it is not lost.
                if (row.Value() != QString::fromLatin1(row.Typed)) {
                    EXPECT_EQ(Pane()->Editor()->text(), QString::fromLatin1(row.Typed));
                }
                Editor->TestDialog()->close();
                Settle();
                ASSERT_EQ(Editor->DesignerMode(), dmSelect);
                if (row.Value() != QString::fromLatin1(row.Typed)) {
                    Pane()->Editor()->setFocus();
                    Key(Qt::Key_Return);
                }
            }
            EXPECT_EQ(row.Value(), QString::fromLatin1(row.Typed));
            EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("properties modified"));
            // Back to what it was, for the next case.
            ClickAction(Editor->ActionEditUndo);
            ASSERT_NE(row.Value(), QString::fromLatin1(row.Typed));
        }
}

// A double click on a value whose list holds symbols or shortcuts selects the word, as in any edit,
// and Esc leaves everything as it was; an enumeration of fixed values still steps to its next value.
TEST_F(DialogEditorPaneGesture, DoubleClickOnASymbolValueSelectsTheWordAndChangesNothing)
{
    TDialogResourceItemControl* check = Control(2);
    TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
    const auto doubleClickValue = [&](const QString& Row) {
        ClickRow(Row);
        QWidget* edit = Pane()->Editor();
        // On the first letters of the value, where a person aims.
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(edit, QPoint(6, edit->height() / 2)));
        Settle();
    };
    const struct {
        const char* Row;
        const char* Shown;
    } rows[] = {
        {"ID", "IDC_CASE"},
        {"Text", "Match &case"},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.Row);
        Click(Designed(check), QPoint(4, 4));
        const QByteArray before = Find->DataBytes();
        const bool modified = module->Modified();
        const QString undo = Editor->UndoManager()->PeekUndo();
        doubleClickValue(QString::fromLatin1(c.Row));
        EXPECT_EQ(Pane()->Editor()->text(), QString::fromLatin1(c.Shown));
        // The word under the pointer is selected, not the next value of the list taken.
        EXPECT_TRUE(Pane()->Editor()->hasSelectedText());
        EXPECT_TRUE(QString::fromLatin1(c.Shown).contains(Pane()->Editor()->selectedText()));
        Key(Qt::Key_Escape);
        Click(Editor->DialogForm(), QPoint(Editor->DialogForm()->width() - 4, Editor->DialogForm()->height() - 4));
        EXPECT_EQ(Find->DataBytes(), before);
        EXPECT_EQ(module->Modified(), modified);
        EXPECT_EQ(Editor->UndoManager()->PeekUndo(), undo);
        EXPECT_EQ(check->ID()->Identifier(), QStringLiteral("IDC_CASE"));
    }
    // A Boolean steps on.
    Click(Designed(check), QPoint(4, 4));
    ASSERT_FALSE(check->Style() & 0x00020000);
    doubleClickValue(QStringLiteral("WindowStyle.WS_Group"));
    EXPECT_TRUE(check->Style() & 0x00020000);
}

// The same for the values of a menu's entry and a string, shown in the pane as their editors show them.
TEST_F(DialogEditorPaneGesture, DoubleClickOnAMenuOrStringValueChangesNothing)
{
    TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
    TMenuResourceItem* menu = nullptr;
    TCustomStringResourceItem* strings = nullptr;
    for (TCustomResourceItem* item : *module->Items()) {
        if (auto* m = qobject_cast<TMenuResourceItem*>(item)) menu = m;
        if (auto* s = qobject_cast<TCustomStringResourceItem*>(item)) strings = s;
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(menu->Items()->Count(), 1);
    TResourceMenuItem* find = menu->Items()->Items(0)->Items()->Items(0);
    ASSERT_GT(strings->Strings()->Count(), 0);
    TResourceStringsString* hello = strings->Strings()->Items(0);
    const struct {
        const char* Name;
        TCustomResourceItem* Item;
        QObject* Element;
        const char* Row;
        const char* Shown;
    } cases[] = {
        {"menu entry's ID", menu, find, "ID", "IDM_FIND"},
        {"menu entry's shortcut", menu, find, "ShortCut", "Ctrl+F"},
        {"string's ID", strings, hello, "ID", "IDS_HELLO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFramePropertyInspector* pane = Form->FramePropertyInspector();
        pane->SetResourceItem(c.Item);
        pane->AddInstance(c.Element, true);
        Settle();
        const QByteArray before = c.Item->DataBytes();
        const bool modified = module->Modified();
        ClickRow(QString::fromLatin1(c.Row));
        ASSERT_EQ(Pane()->Editor()->text(), QString::fromLatin1(c.Shown));
        QWidget* edit = Pane()->Editor();
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(edit, QPoint(6, edit->height() / 2)));
        Settle();
        EXPECT_EQ(Pane()->Editor()->text(), QString::fromLatin1(c.Shown));
        Key(Qt::Key_Escape);
        Key(Qt::Key_Return);
        EXPECT_EQ(c.Item->DataBytes(), before);
        EXPECT_EQ(c.Item->Modified(), false);
        EXPECT_EQ(module->Modified(), modified);
    }
}

// The data of each resource of a RES file, by type and name ("#5", "#100"), read by the tests' reader.
QMap<QPair<QString, QString>, QByteArray> ReadResEntries(const QString& FileName)
{
    QMap<QPair<QString, QString>, QByteArray> entries;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    for (const TResRecord& record : ReadResRecords(file.readAll())) entries[{record.Type, record.Name}] = record.Data;
    return entries;
}

// Moved, sized, deleted or changed in the pane, then undone to the start with Ctrl+Z: the dialog is
// what was read (its bytes, its classic layout), nothing is marked, and a save writes the bytes read.
TEST_F(DialogEditorPaneGesture, UndoneToTheStartGivesBackWhatWasRead)
{
    TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
    TDialogResourceItem* other = Dialog(101);
    ASSERT_TRUE(Find->HasLoadedData());
    ASSERT_TRUE(other->HasLoadedData());
    const QByteArray findRead = Find->LoadedData(), otherRead = other->LoadedData();
    ASSERT_FALSE(Find->Extended());
    ASSERT_TRUE(other->Extended());
    const TDialogBaseUnits u = Editor->DLU();
    const QPoint unitsDelta(DialogUnitsToPixelsX(8, u), DialogUnitsToPixelsY(4, u));
    const auto unmarked = [&](TDialogResourceItem* Dialog, const QByteArray& Read, bool Extended) {
        EXPECT_FALSE(Dialog->Modified());
        EXPECT_FALSE(module->Modified());
        EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
        EXPECT_EQ(Form->FrameAtelier()->FindItemNode(Dialog)->StateIndex(), 0);
        EXPECT_TRUE(Dialog->HasLoadedData());
        EXPECT_EQ(Dialog->DataBytes(), Read);
        // The pane shows the layout a save writes.
        Click(Editor->DialogForm()->Frame(), QPoint(Editor->DialogForm()->Frame()->width() / 2, 6));
        EXPECT_EQ(Shown(QStringLiteral("Extended")), Extended ? QStringLiteral("True") : QStringLiteral("False"));
    };
    const struct {
        const char* Name;
        int Dialog; // 100 classic, 101 extended
        std::function<void()> Gesture;
        int Steps;
    } cases[] = {
        {"move", 100, [&] { Drag(Designed(Control(2)), QPoint(6, 4), unitsDelta); }, 1},
        {"two moves", 100,
         [&] {
             Drag(Designed(Control(2)), QPoint(6, 4), unitsDelta);
             Drag(Designed(Control(3)), QPoint(6, 4), -unitsDelta);
         },
         2},
        {"size", 100,
         [&] {
             Click(Designed(Control(4)), QPoint(4, 4));
             TRunTimeDesignerGrab* grab = GrabOf(Designed(Control(4)), gpBottomRight);
             ASSERT_NE(grab, nullptr);
             Drag(grab, grab->rect().center(), unitsDelta);
         },
         1},
        {"delete", 100,
         [&] {
             Click(Designed(Control(1)), QPoint(4, 4));
             Key(Qt::Key_Delete);
         },
         1},
        {"text in the pane", 100,
         [&] {
             Click(Designed(Control(3)), QPoint(4, 4));
             TypeInPane(QStringLiteral("Text"), QStringLiteral("Next"));
             Click(Designed(Control(3)), QPoint(4, 4));
         },
         1},
        {"move of an extended dialog", 101,
         [&] { Drag(Designed(other->Items()->Items(0)), QPoint(6, 4), unitsDelta); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDialogResourceItem* dialog = Dialog(c.Dialog);
        const QByteArray read = c.Dialog == 100 ? findRead : otherRead;
        Edit(dialog);
        if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
        c.Gesture();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dialog->Modified());
        ASSERT_TRUE(module->Modified());
        ASSERT_TRUE(Form->windowTitle().contains(QStringLiteral("Changed")));
        for (int i = 0; i < c.Steps; ++i) {
            // Not yet at the start: still marked.
            ASSERT_TRUE(dialog->Modified()) << i;
            Click(Editor->DialogForm()->Frame(), QPoint(Editor->DialogForm()->Frame()->width() / 2, 6));
            Key(Qt::Key_Z, Qt::ControlModifier);
        }
        ASSERT_FALSE(Editor->ActionEditUndo->isEnabled());
        unmarked(dialog, read, c.Dialog == 101);
        // Redone, marked again.
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(dialog->Modified());
        EXPECT_TRUE(module->Modified());
        Key(Qt::Key_Z, Qt::ControlModifier);
        unmarked(dialog, read, c.Dialog == 101);
    }

    // Saved as RES with nothing marked: the bytes read, for both.
    SaveAs(QStringLiteral("saved.res"));
    const QMap<QPair<QString, QString>, QByteArray> entries = ReadResEntries(Dir.filePath(QStringLiteral("saved.res")));
    EXPECT_EQ(entries.value({QStringLiteral("#5"), QStringLiteral("#100")}), findRead);
    EXPECT_EQ(entries.value({QStringLiteral("#5"), QStringLiteral("#101")}), otherRead);
}

// Saved after a step, the dialog is unmarked where it was saved: undone past it, marked; redone to
// it, unmarked again.
TEST_F(DialogEditorPaneGesture, UndoFollowsTheLastSave)
{
    TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
    const TDialogBaseUnits u = Editor->DLU();
    const QPoint unitsDelta(DialogUnitsToPixelsX(8, u), 0);
    Drag(Designed(Control(2)), QPoint(6, 4), unitsDelta);
    SaveAs(QStringLiteral("saved.res"));
    ASSERT_FALSE(Find->Modified());
    ASSERT_FALSE(module->Modified());
    Drag(Designed(Control(3)), QPoint(6, 4), unitsDelta);
    ASSERT_TRUE(Find->Modified());
    ASSERT_TRUE(Form->windowTitle().contains(QStringLiteral("Changed")));
    const struct {
        const char* Name;
        int Key;
        bool Marked;
    } steps[] = {
        {"undone to the save", Qt::Key_Z, false},
        {"undone past the save", Qt::Key_Z, true},
        {"redone to the save", Qt::Key_Y, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        Key(s.Key, Qt::ControlModifier);
        EXPECT_EQ(Find->Modified(), s.Marked);
        EXPECT_EQ(module->Modified(), s.Marked);
        EXPECT_EQ(Form->windowTitle().contains(QStringLiteral("Changed")), s.Marked);
    }
}

// A new name (a string name: one in the form of a symbol would make a symbol) is no edit of the template:
// renamed in the tree, a classic dialog is written as DIALOG,
// which the resource compiler turns into the bytes read.
TEST_F(DialogEditorPaneGesture, RenamedClassicDialogStaysDialogInTheScriptInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QByteArray read = Find->LoadedData();
    RenameInTree(Find, QStringLiteral("SEARCHDLG"));
    if (HasFatalFailure()) return;
    ASSERT_EQ(Find->Name(), TResourceIdent(QStringLiteral("SEARCHDLG")));
    EXPECT_TRUE(Find->Modified());
    EXPECT_EQ(Find->DataBytes(), read);
    // The editor took no step for it.
    EXPECT_FALSE(Editor->ActionEditUndo->isEnabled());

    const QString text = SaveAs(QStringLiteral("saved.rc"));
    EXPECT_TRUE(text.contains(QStringLiteral("SEARCHDLG DIALOG 0, 0, 200, 60"))) << text.toStdString();
    int compiled = 0;
    for (const TResRecord& record : CompileWithWindres(QStringLiteral("saved.rc")))
        if (record.Type == QStringLiteral("#5") && record.Name == QStringLiteral("SEARCHDLG")) {
            ++compiled;
            EXPECT_EQ(record.Data, read);
        }
    EXPECT_EQ(compiled, 1);
}

// A control moved, then the dialog renamed in the tree: Ctrl+Z in the editor takes back the move alone,
// and Ctrl+Y brings it back; the name the tree gave stays through both.
TEST_F(DialogEditorPaneGesture, UndoInTheEditorKeepsTheNameGivenInTheTree)
{
    const int left = Control(0)->Left();
    Drag(Designed(Control(0)), QPoint(4, 4), QPoint(DialogUnitsToPixelsX(8, Editor->DLU()), 0));
    const int moved = Control(0)->Left();
    ASSERT_NE(moved, left);
    RenameInTree(Find, QStringLiteral("SEARCHDLG"));
    if (HasFatalFailure()) return;
    ASSERT_EQ(Find->Name(), TResourceIdent(QStringLiteral("SEARCHDLG")));
    ClickAction(Editor->ActionEditUndo);
    EXPECT_EQ(Control(0)->Left(), left);
    EXPECT_EQ(Find->Name(), TResourceIdent(QStringLiteral("SEARCHDLG")));
    EXPECT_TRUE(Find->Modified());
    EXPECT_FALSE(Editor->ActionEditUndo->isEnabled());
    ClickAction(Editor->ActionEditRedo);
    EXPECT_EQ(Control(0)->Left(), moved);
    EXPECT_EQ(Find->Name(), TResourceIdent(QStringLiteral("SEARCHDLG")));
}

// Test mode: a group of auto radio buttons runs from a control with WS_GROUP to the next one; a click
// switches off only the others of its group.
TEST_F(DialogEditorPaneGesture, TestModeRadioButtonsSwitchOffOnlyTheirGroup)
{
    Edit(Dialog(102));
    ClickAction(Editor->ActionModeDesign);
    QDialog* test = Editor->TestDialog();
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(test));
    QMap<QString, QRadioButton*> radios;
    for (QRadioButton* r : test->findChildren<QRadioButton*>()) radios[r->text()] = r;
    ASSERT_EQ(radios.size(), 4);
    const struct {
        const char* Clicked;
        QStringList Checked;
    } clicks[] = {
        {"Small", {"Small"}},
        {"Red", {"Small", "Red"}},
        {"Large", {"Large", "Red"}},
        {"Blue", {"Large", "Blue"}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.Clicked);
        QRadioButton* radio = radios.value(QString::fromLatin1(c.Clicked));
        QTest::mouseClick(test->windowHandle(), Qt::LeftButton, {}, test->mapFromGlobal(radio->mapToGlobal(QPoint(6, radio->height() / 2))));
        Settle();
        QStringList checked;
        for (QRadioButton* r : radios)
            if (r->isChecked()) checked << r->text();
        checked.sort();
        QStringList expected = c.Checked;
        expected.sort();
        EXPECT_EQ(checked, expected);
    }
    test->close();
    Settle();
}

// Two controls of a dialog with one ID (other than -1) are told in the Messages pane, by name: a copy
// pasted into its own dialog, and an ID typed that another control has (once the question is answered Yes).
TEST_F(DialogEditorPaneGesture, ControlsThatShareAnIdAreToldOf)
{
    const auto messages = [&] { return Messages(); };
    ASSERT_TRUE(messages().filter(QStringLiteral("share")).isEmpty());
    const struct {
        const char* Name;
        std::function<void()> Gesture;
        const char* ID;
        QStringList Named;
    } cases[] = {
        {"an ID typed",
         [&] {
             Click(Designed(Control(4)), QPoint(4, 4));
             // Asked first, as another control holds it: Yes.
             Prompts->Answers.push_back(IMainFormPrompts::paYes);
             TypeInPane(QStringLiteral("ID"), QStringLiteral("IDC_WHAT"));
         },
         "IDC_WHAT", {"(IDC_WHAT)", "Cancel (IDC_WHAT)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = int(messages().size());
        c.Gesture();
        const QStringList told = messages().mid(before).filter(QStringLiteral("share"));
        ASSERT_EQ(told.size(), 1) << messages().join('\n').toStdString();
        EXPECT_TRUE(told.first().contains(QString::fromLatin1(c.ID))) << told.first().toStdString();
        for (const QString& name : c.Named) EXPECT_TRUE(told.first().contains(name)) << told.first().toStdString();
    }
    // Labels all share -1 unspoken, and a copy pasted beside its original takes an ID of its own; nothing
    // is told twice.
    const int before = int(messages().size());
    for (int copied : {0, 3}) {
        Click(Designed(Control(copied)), QPoint(4, 4));
        Key(Qt::Key_C, Qt::ControlModifier);
        Key(Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_TRUE(messages().mid(before).filter(QStringLiteral("share")).isEmpty()) << messages().join('\n').toStdString();
}

// The message follows the dialog: an undo or an edit that ends the sharing takes it out of the pane, a
// redo gives it again, and so does showing the dialog again, once however often it is shown.
TEST_F(DialogEditorPaneGesture, TheMessageOfASharedIdFollowsTheDialog)
{
    const auto told = [&] { return Messages().filter(QStringLiteral("share the ID")); };
    Click(Designed(Control(4)), QPoint(4, 4));
    Prompts->Answers.push_back(IMainFormPrompts::paYes);
    TypeInPane(QStringLiteral("ID"), QStringLiteral("IDC_WHAT"));
    ASSERT_EQ(told().size(), 1) << Messages().join('\n').toStdString();
    Click(Designed(Control(3)), QPoint(4, 4));
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(Control(4)->IDValue(), Control(1)->IDValue());
    EXPECT_TRUE(told().isEmpty()) << "undone";
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(Control(4)->IDValue(), Control(1)->IDValue());
    EXPECT_EQ(told().size(), 1) << "redone";

    for (int shown = 0; shown < 2; ++shown) {
        Edit(Dialog(101));
        EXPECT_TRUE(told().isEmpty()) << "another dialog shown";
        Edit(Find);
        EXPECT_EQ(told().size(), 1) << "shown again";
    }
    Click(Designed(Control(4)), QPoint(4, 4));
    TypeInPane(QStringLiteral("ID"), QStringLiteral("IDCANCEL"));
    EXPECT_TRUE(told().isEmpty()) << "its own ID typed back";
    EXPECT_FALSE(Messages().isEmpty()) << "the pane keeps the messages of the file";
}

// Ctrl+Z in the pane's edit takes back what was typed there first; with nothing typed, the editor's
// last step.
TEST_F(DialogEditorPaneGesture, CtrlZInThePaneUndoesTypingThenTheEditorsStep)
{
    TDialogResourceItemControl* check = Control(2);
    const uint16_t left = check->Left();
    Drag(Designed(check), QPoint(6, 4), QPoint(DialogUnitsToPixelsX(8, Editor->DLU()), 0));
    ASSERT_NE(check->Left(), left);
    const uint16_t moved = check->Left();
    Click(Designed(check), QPoint(4, 4));
    ClickRow(QStringLiteral("Text"));
    Type(QStringLiteral("Whole word"));
    ASSERT_EQ(Pane()->Editor()->text(), QStringLiteral("Whole word"));
    for (int i = 0; i < 20 && Pane()->Editor()->text() != QStringLiteral("Match &case"); ++i) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(check->Left(), moved);
    }
    EXPECT_EQ(Pane()->Editor()->text(), QStringLiteral("Match &case"));
    EXPECT_EQ(check->Text(), QStringLiteral("Match &case"));
    EXPECT_EQ(check->Left(), moved);
    // Nothing typed now: the move goes.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Control(2)->Left(), left);
    EXPECT_FALSE(Find->Modified());
}

// The platform's own dialogs: comdlg32's classic find dialog moved or cleared of a control and undone is
// unmarked with the bytes read; its open dialog renamed is still written as DIALOG in every language,
// which windres compiles to the layout and size read.
TEST_F(DialogEditorPaneGesture, ComdlgDialogsUndoneOrRenamedKeepTheirBytesInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QString module = Dir.filePath(QStringLiteral("comdlg32.dll"));
    ASSERT_TRUE(QFile::copy(WineModulesFolder() + QStringLiteral("/comdlg32.dll"), module));
    Form->LoadFile(module);
    Settle();
    TCustomResourceModule* loaded = Form->FrameAtelier()->ResourceModule();
    TDialogResourceItem* find = Dialog(1540, 1033);
    ASSERT_NE(find, nullptr);
    ASSERT_FALSE(find->Extended());
    const QByteArray read = find->DataBytes();
    Edit(find);
    if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
    const struct {
        const char* Name;
        std::function<void()> Gesture;
    } gestures[] = {
        {"move", [&] { Drag(Designed(find->Items()->Items(1)), QPoint(4, 4), QPoint(DialogUnitsToPixelsX(6, Editor->DLU()), 0)); }},
        {"delete",
         [&] {
             Click(Designed(find->Items()->Items(1)), QPoint(4, 4));
             Key(Qt::Key_Delete);
         }},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.Name);
        g.Gesture();
        ASSERT_TRUE(find->Modified());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(find->Modified());
        EXPECT_FALSE(loaded->Modified());
        EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed")));
        EXPECT_EQ(find->DataBytes(), read);
    }

    // Every language of 1547, renamed at once in the tree.
    QMap<uint16_t, QByteArray> open;
    for (TCustomResourceItem* item : *loaded->Items())
        if (qobject_cast<TDialogResourceItem*>(item) && item->Name() == TResourceIdent::FromOrdinal(1547)) open[item->Language().Value] = item->DataBytes();
    ASSERT_GT(open.size(), 1);
    RenameInTree(Dialog(1547, 1033), QStringLiteral("OPENDLG"));
    if (HasFatalFailure()) return;
    const QString text = SaveAs(QStringLiteral("comdlg32.rc"));
    EXPECT_EQ(text.count(QStringLiteral("OPENDLG DIALOG ")), open.size());
    EXPECT_EQ(text.count(QStringLiteral("OPENDLG DIALOGEX")), 0);
    int variants = 0;
    for (const TResRecord& record : CompileWithWindres(QStringLiteral("comdlg32.rc")))
        if (record.Type == QStringLiteral("#5") && record.Name == QStringLiteral("OPENDLG")) {
            ++variants;
            // windres writes the custom class name in capitals; the layout and the size are those read.
            EXPECT_FALSE(record.Data.startsWith(QByteArray("\x01\x00\xFF\xFF", 4))) << record.Language;
            EXPECT_EQ(record.Data.size(), open.value(record.Language).size()) << record.Language;
            EXPECT_EQ(record.Data.toUpper(), open.value(record.Language).toUpper()) << record.Language;
        }
    EXPECT_EQ(variants, open.size());
}

} // namespace dialog_editor_pane_gesture_window_test
