// Undo that takes back all its step did, and a change mark that follows the content, in the docked
// window on a resource script of a dialog, a menu and a header with the designer's counters: a menu entry
// deleted, undone and redone is saved and asked about; each font row typed in the pane is a step of its
// own that later undos keep; a symbol typed for a new control and undone leaves the header; undone to
// what was read after a save, a classic dialog gives back its read bytes; a Ctrl+arrow step and its
// reverse cancel; an include added on the Identifiers page marks the module and is written at save.
#include "DialogEditorWindowTesting.h"
#include "../editors/RCProjectSupport.h"
#include "../platform/WineModules.h"
#include "../views/MenuTesting.h"

#include "editors/koAtelierMenu.h"
#include "editors/koAtelierSymbols.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesSymbols.h"
#include "shell/CategoryButtons.h"
#include "shell/koTreeView.h"
#include "shell/koUndoService.h"
#include "views/koResourceViewMenu.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

const char* const Header = R"(#define IDD_FIND 100
#define IDM_MAIN 200
#define IDC_WHAT 1001
#define IDC_CASE 1002
#define IDM_UNDO 40001
#define IDM_CUT 40002
#define IDM_COPY 40003
#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NEXT_RESOURCE_VALUE 101
#define _APS_NEXT_COMMAND_VALUE 40004
#define _APS_NEXT_CONTROL_VALUE 1015
#define _APS_NEXT_SYMED_VALUE 101
#endif
#endif
)";

// A classic template, as the platform's own find dialog is, and an Edit menu as editors have it.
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
    DEFPUSHBUTTON "OK", IDOK, 150, 6, 45, 14
    PUSHBUTTON "Cancel", IDCANCEL, 150, 24, 45, 14
END
IDM_MAIN MENU
BEGIN
    POPUP "&Edit"
    BEGIN
        MENUITEM "&Undo\tCtrl+Z", IDM_UNDO
        MENUITEM "Cu&t\tCtrl+X", IDM_CUT
        MENUITEM "&Copy\tCtrl+C", IDM_COPY
    END
END
)";

class UndoTakesBack : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierMenu_Initialize();
        koAtelierSymbols_Initialize();
        Prompts->WarningAnswer = true;
        Open(Header, Script);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierSymbols_Finalize();
        koAtelierMenu_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    // The project written afresh and read, as File > Open reads it.
    void Open(const char* AHeader, const char* AScript)
    {
        Write(QStringLiteral("resource.h"), AHeader);
        Write(QStringLiteral("project.rc"), AScript);
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    QString FileText(const QString& Name) const
    {
        QFile file(Dir.filePath(Name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // The names of the module's symbols, in order.
    QStringList SymbolNames() const
    {
        QStringList names;
        for (int i = 0; i < Module()->Symbols()->Count(); ++i) names << Module()->Symbols()->Items(i)->Symbol();
        return names;
    }
    // Ctrl+S where the focus is.
    void CtrlS()
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    }
    // Closing the window: true when it asked (the question answered Cancel, so the window stays).
    bool CloseAsks()
    {
        Prompts->Asked.clear();
        Prompts->Answers = {IMainFormPrompts::paCancel};
        Form->close();
        Settle();
        const bool asked = !Prompts->Asked.isEmpty();
        EXPECT_EQ(Form->isVisible(), asked);
        return asked;
    }
    // A click on the dialog's area, where the focus goes before a key for the editor.
    void ClickDialog() { Click(Editor->DialogForm()->Frame(), QPoint(Editor->DialogForm()->Frame()->width() / 2, 6)); }
    TMenuResourceItem* Menu() const
    {
        return qobject_cast<TMenuResourceItem*>(Module()->Find(TResourceIdent::FromOrdinal(RT_MENU), TResourceIdent::FromOrdinal(200)));
    }
    // A new check box drawn from the palette at X, Y dialog units.
    TDialogResourceItemControl* DrawCheckBox(int X, int Y)
    {
        QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(4));
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        Click(button, button->rect().center());
        EXPECT_EQ(Editor->DesignerMode(), dmInsert);
        const int before = Editor->DialogItem()->Items()->Count();
        Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(X, Editor->DLU()), DialogUnitsToPixelsY(Y, Editor->DLU())));
        TResourceDialogItems* items = Editor->DialogItem()->Items();
        EXPECT_EQ(items->Count(), before + 1);
        return items->Count() > before ? items->Items(items->Count() - 1) : nullptr;
    }
    // A click on the menu bar's entry at Path (indices: "0/2"); where it is not shown and OpenPopups,
    // its pop-up is opened first with a click.
    void ClickEntry(TFrameAtelierMenu* Editor, const QString& Path, bool OpenPopups = false)
    {
        TMenuResourceItemView* view = Editor->GetView();
        TActionMainMenuBar* bar = view->ActionMainMenuBar;
        QRect r;
        QWidget* control = bar->ControlOf(ClientAtPath(view->ActionManager()->Items(), Path), &r);
        if (!control && OpenPopups && Path.contains(QLatin1Char('/'))) {
            ClickEntry(Editor, Path.section(QLatin1Char('/'), 0, -2), true);
            control = bar->ControlOf(ClientAtPath(view->ActionManager()->Items(), Path), &r);
        }
        ASSERT_NE(control, nullptr) << Path.toStdString();
        QTest::mouseClick(Window(), Qt::LeftButton, {}, At(control, r.center()));
        Settle();
    }
    // Ctrl+Z on the dialog until nothing is left to undo.
    void UndoAll()
    {
        for (int i = 0; i < 20 && Editor->ActionEditUndo->isEnabled(); ++i) {
            ClickDialog();
            Key(Qt::Key_Z, Qt::ControlModifier);
        }
        ASSERT_FALSE(Editor->ActionEditUndo->isEnabled());
    }
};

} // namespace

// Cut deleted from the Edit menu and the deletion undone and redone: the mark follows the content, so
// Ctrl+S writes the menu without Cut and closing asks; undone to what was read, nothing is marked, and
// after a save between, the menu is marked yet gives back the classic bytes it was read with.
TEST_F(UndoTakesBack, MenuDeletionUndoneAndRedoneIsMarkedSavedAndAsked)
{
    const struct {
        const char* Name;
        QList<QKeyCombination> Keys;
        bool Marked;
        bool CutKept;
    } cases[] = {
        {"delete, undo, redo", {Qt::Key_Delete, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}, true, false},
        {"delete, undo", {Qt::Key_Delete, Qt::CTRL | Qt::Key_Z}, false, true},
        {"delete, undo, redo, undo, redo",
         {Qt::Key_Delete, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y},
         true, false},
        {"delete, save, undo", {Qt::Key_Delete, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_Z}, true, true},
        {"delete, save, undo, redo", {Qt::Key_Delete, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y},
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(Header, Script);
        TMenuResourceItem* menu = Menu();
        ASSERT_NE(menu, nullptr);
        const QString read = MenuText(menu->Items());
        const QByteArray readBytes = menu->DataBytes();
        IResourceItemEditorPtr opened = EditInWindow(*Form, menu);
        auto* editor = opened ? dynamic_cast<TFrameAtelierMenu*>(opened->GetControl()) : nullptr;
        ASSERT_NE(editor, nullptr);
        TMenuResourceItemView* view = editor->GetView();
        TActionMainMenuBar* bar = view->ActionMainMenuBar;
        TActionClientsEx* clients = view->ActionManager()->Items();
        const auto at = [&](const char* Path) {
            QRect r;
            QWidget* control = bar->ControlOf(ClientAtPath(clients, QString::fromLatin1(Path)), &r);
            EXPECT_NE(control, nullptr) << Path;
            return control ? At(control, r.center()) : QPoint();
        };
        // Edit opens on a click, Cut is selected by a click on it.
        QTest::mouseClick(Window(), Qt::LeftButton, {}, at("0"));
        Settle();
        QTest::mouseClick(Window(), Qt::LeftButton, {}, at("0/1"));
        Settle();
        ASSERT_EQ(PathOf(view->Controller()->Selected()), QStringLiteral("0/1"));
        ASSERT_TRUE(view->Controller()->Selected()->Caption().startsWith(QStringLiteral("Cu&t")));
        for (QKeyCombination key : c.Keys) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
            Settle();
        }
        const QString shown = MenuText(menu->Items());
        EXPECT_EQ(shown.contains(QStringLiteral("Cu&t")), c.CutKept) << shown.toStdString();
        if (c.CutKept) {
            EXPECT_EQ(menu->DataBytes(), readBytes);
        }
        EXPECT_EQ(menu->Modified(), c.Marked);
        EXPECT_EQ(Module()->Modified(), c.Marked);
        EXPECT_EQ(TitleMarked(), c.Marked);
        if (c.Marked) {
            EXPECT_TRUE(CloseAsks());
        }

        CtrlS();
        EXPECT_FALSE(TitleMarked());
        const QString saved = FileText(QStringLiteral("project.rc"));
        EXPECT_EQ(saved.contains(QStringLiteral("Cu&t")), c.CutKept) << saved.toStdString();
        EXPECT_TRUE(saved.contains(QRegularExpression(QStringLiteral("IDM_MAIN MENU\\s")))) << saved.toStdString();
        // An entry written back into the kept script stands where its siblings stand.
        const auto indentOf = [&saved](const QString& Text) {
            for (const QString& line : saved.split(QLatin1Char('\n')))
                if (line.contains(Text)) return line.left(line.indexOf(QLatin1String("MENUITEM")));
            return QStringLiteral("(none)");
        };
        if (c.CutKept) {
            EXPECT_EQ(indentOf(QStringLiteral("Cu&t")), indentOf(QStringLiteral("&Copy"))) << saved.toStdString();
        }
        // Read again, the menu is what the window showed.
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        ASSERT_NE(Menu(), nullptr);
        EXPECT_EQ(MenuText(Menu()->Items()), shown);
        EXPECT_EQ(MenuText(Menu()->Items()) == read, c.CutKept);
        if (c.CutKept) {
            EXPECT_EQ(Menu()->DataBytes(), readBytes);
        }
    }
}

// Each font row typed in the pane is one undo step and the form draws the new font at once; a control
// moved and the move undone leaves the dialog marked with the new font, which Ctrl+S writes; undone, the
// font is the one read and nothing is marked.
TEST_F(UndoTakesBack, EachFontRowIsAStepThatLaterUndosKeep)
{
    const struct {
        const char* Row;
        const char* Typed;
        std::function<bool(const TDialogFont&)> Holds;
        const char* Written; // in the saved script's FONT line
    } rows[] = {
        {"Font.Size", "10", [](const TDialogFont& f) { return f.Size() == 10; }, "FONT 10, \"MS Shell Dlg\""},
        {"Font.Name", "Courier New", [](const TDialogFont& f) { return f.Name() == QStringLiteral("Courier New"); },
         "FONT 8, \"Courier New\""},
        {"Font.Charset", "2", [](const TDialogFont& f) { return f.Charset() == 2; }, "FONT 8, \"MS Shell Dlg\", 0, 0, 2"},
        {"Font.Style.Bold", "True", [](const TDialogFont& f) { return f.IsBold(); }, "FONT 8, \"MS Shell Dlg\", 700, 0, 1"},
        {"Font.Style.Italic", "True", [](const TDialogFont& f) { return f.IsItalic(); }, "FONT 8, \"MS Shell Dlg\", 0, 1, 1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Row);
        Open(Header, Script);
        TDialogResourceItem* find = Dialog(100);
        ASSERT_NE(find, nullptr);
        const QByteArray read = find->DataBytes();
        Edit(find);
        if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
        ClickDialog();
        const QFont before = Editor->DialogForm()->font();
        TypeInPane(QString::fromLatin1(r.Row), QString::fromLatin1(r.Typed));
        ASSERT_TRUE(r.Holds(*find->Font()));
        EXPECT_TRUE(find->Modified());
        EXPECT_TRUE(TitleMarked());
        // One step, and the form follows the font (but for the character set, which it has not).
        EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("properties modified"));
        if (QByteArray(r.Row) != "Font.Charset") {
            EXPECT_NE(Editor->DialogForm()->font(), before);
        }

        // A later step undone: the font stays, and so does the mark.
        TDialogResourceItemControl* ok = ControlWithText(find, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        Drag(Designed(ok), QPoint(4, 4), QPoint(DialogUnitsToPixelsX(8, Editor->DLU()), 0));
        ClickDialog();
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(r.Holds(*find->Font()));
        ASSERT_NE(ControlWithText(find, QStringLiteral("OK")), nullptr);
        EXPECT_EQ(ControlWithText(find, QStringLiteral("OK"))->Left(), 150);
        EXPECT_TRUE(find->Modified());
        EXPECT_TRUE(Module()->Modified());
        EXPECT_TRUE(TitleMarked());

        // The font step undone: what was read, unmarked; redone and saved, the script has the font.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(r.Holds(*find->Font()));
        EXPECT_EQ(Editor->DialogForm()->font(), before);
        EXPECT_FALSE(find->Modified());
        EXPECT_FALSE(TitleMarked());
        EXPECT_EQ(find->DataBytes(), read);
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(r.Holds(*find->Font()));
        EXPECT_TRUE(TitleMarked());
        CtrlS();
        const QString saved = FileText(QStringLiteral("project.rc"));
        EXPECT_TRUE(saved.contains(QString::fromLatin1(r.Written))) << saved.toStdString();
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        ASSERT_NE(Dialog(100), nullptr);
        EXPECT_TRUE(r.Holds(*Dialog(100)->Font()));
    }
}

// A check box drawn (its ID from the counter) and named in the pane: undone to the start, the symbol
// leaves the table, and a later save writes a header without it whose counter gives the next control a
// value nothing uses; redone, the symbol and the counter come back with it.
TEST_F(UndoTakesBack, SymbolTypedForANewControlGoesWithItsUndo)
{
    const struct {
        const char* Name;
        bool Redone;
    } cases[] = {{"undone", false}, {"undone and redone", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(Header, Script);
        TDialogResourceItem* find = Dialog(100);
        ASSERT_NE(find, nullptr);
        Edit(find);
        if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
        TDialogResourceItemControl* added = DrawCheckBox(4, 44);
        ASSERT_NE(added, nullptr);
        ASSERT_EQ(added->IDValue(), 1015);
        TypeInPane(QStringLiteral("ID"), QStringLiteral("IDC_NEWCHK"));
        ASSERT_NE(Module()->Symbols()->Find(QStringLiteral("IDC_NEWCHK")), nullptr);

        UndoAll();
        if (HasFatalFailure()) return;
        EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("IDC_NEWCHK")), nullptr);
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
        if (c.Redone) {
            for (int i = 0; i < 20 && Editor->ActionEditRedo->isEnabled(); ++i) Key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_FALSE(Editor->ActionEditRedo->isEnabled());
            TResourceSymbol* symbol = Module()->Symbols()->Find(QStringLiteral("IDC_NEWCHK"));
            ASSERT_NE(symbol, nullptr);
            EXPECT_EQ(symbol->Value().toInt(), 1015);
            TDialogResourceItemControl* back = find->Items()->Items(find->Items()->Count() - 1);
            EXPECT_EQ(back->ID()->Symbol(), symbol);
        }

        // OK moved, and the project saved.
        TDialogResourceItemControl* ok = ControlWithText(find, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        Drag(Designed(ok), QPoint(4, 4), QPoint(0, DialogUnitsToPixelsY(8, Editor->DLU())));
        CtrlS();
        EXPECT_FALSE(TitleMarked());
        const QString header = FileText(QStringLiteral("resource.h"));
        const QRegularExpression defined(QStringLiteral("#define IDC_NEWCHK\\s+1015\\b"));
        EXPECT_EQ(header.contains(defined), c.Redone) << header.toStdString();
        const QRegularExpression counter(QStringLiteral("#define _APS_NEXT_CONTROL_VALUE\\s+%1\\b").arg(c.Redone ? 1016 : 1015));
        EXPECT_TRUE(header.contains(counter)) << header.toStdString();
        // As after a plain move: only OK's line changes (the classic statement stays one), every other
        // line stays as read, the controls' shorthand statements included.
        QString expected = QString::fromLatin1(Script);
        expected.replace(QStringLiteral("IDOK, 150, 6,"), QStringLiteral("IDOK, 150, 14,"));
        QStringList saved = FileText(QStringLiteral("project.rc")).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        // The control made again stands among the controls, indented as they are.
        for (const QString& line : saved)
            if (line.contains(QStringLiteral("IDC_NEWCHK"))) EXPECT_TRUE(line.startsWith(QStringLiteral("    A"))) << line.toStdString();
        EXPECT_EQ(saved.removeIf([](const QString& Line) { return Line.contains(QStringLiteral("IDC_NEWCHK")); }), c.Redone ? 1 : 0);
        EXPECT_EQ(saved.join(QLatin1Char('\n')), expected);

        // Read again: the next control drawn gets a value that no symbol and no control has.
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        find = Dialog(100);
        ASSERT_NE(find, nullptr);
        Edit(find);
        if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
        TDialogResourceItemControl* next = DrawCheckBox(80, 44);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->IDValue(), c.Redone ? 1016 : 1015);
        for (int i = 0; i < find->Items()->Count() - 1; ++i) EXPECT_NE(find->Items()->Items(i)->IDValue(), next->IDValue()) << i;
        TResourceSymbols* symbols = Module()->Symbols();
        // The name made for it is its own.
        for (int i = 0; i < symbols->Count(); ++i)
            if (!symbols->Items(i)->Hidden() && symbols->Items(i)->Filename() == QStringLiteral("resource.h") && symbols->Items(i) != next->ID()->Symbol()) {
                EXPECT_NE(symbols->Items(i)->Value().toInt(), next->IDValue()) << symbols->Items(i)->Symbol().toStdString();
            }
    }
}

// A rename in the dialog editor's pane is one step of its own, named so: the dialog's ID typed as a new
// name (which becomes a symbol of a free number) or as a number, and a control's ID typed as a new name.
// Ctrl+Z gives back the name read with the bytes read, nothing marked and no symbol the rename made;
// Ctrl+Y the name typed, which Ctrl+S writes to the script and the header.
TEST_F(UndoTakesBack, RenameInTheDialogEditorIsOneStep)
{
    const struct {
        const char* Name;
        const char* Control; // the control whose ID is typed; nullptr: the dialog's
        const char* Typed;
        const char* Step;
        const char* Written; // in the saved script
        const char* Defined; // in the saved header, or nullptr
    } cases[] = {
        {"the dialog's ID typed as a new name", nullptr, "IDD_SEARCH", "rename", "IDD_SEARCH DIALOG 0, 0, 200, 60",
         "#define IDD_SEARCH 100"},
        {"the dialog's ID typed as a number", nullptr, "120", "rename", "120 DIALOG 0, 0, 200, 60", nullptr},
        {"a control's ID typed as a new name", "Match &case", "IDC_MATCHCASE", "properties modified",
         "AUTOCHECKBOX \"Match &case\", IDC_MATCHCASE, 4, 30, 60, 10", "#define IDC_MATCHCASE 1002"},
    };
    // An identifier as the pane shows it: its symbol's name, or its number.
    const auto shown = [](const TCustomResourceIdentifier* Id) { return Id->Symbol() ? Id->Identifier() : Id->Value(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(Header, Script);
        TDialogResourceItem* find = Dialog(100);
        ASSERT_NE(find, nullptr);
        const QByteArray read = find->DataBytes();
        const QStringList symbolsRead = SymbolNames();
        Edit(find);
        if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
        ASSERT_FALSE(Editor->ActionEditUndo->isEnabled());
        TCustomResourceIdentifier* id = find->ID();
        if (c.Control) {
            TDialogResourceItemControl* control = ControlWithText(find, QString::fromLatin1(c.Control));
            ASSERT_NE(control, nullptr);
            Click(Designed(control), QPoint(3, 3));
            ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{control});
            id = control->ID();
        } else {
            ClickDialog();
        }
        const QString before = shown(id);
        TypeInPane(QStringLiteral("ID"), QString::fromLatin1(c.Typed));
        ASSERT_EQ(shown(id), QString::fromLatin1(c.Typed));
        EXPECT_TRUE(TitleMarked());
        EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QString::fromLatin1(c.Step));

        ClickDialog();
        Key(Qt::Key_Z, Qt::ControlModifier);
        // A control's identifier is made again by the undo.
        if (c.Control) id = ControlWithText(find, QString::fromLatin1(c.Control))->ID();
        EXPECT_EQ(shown(id), before);
        EXPECT_EQ(find->Name(), TResourceIdent::FromOrdinal(100));
        EXPECT_EQ(find->DataBytes(), read);
        EXPECT_FALSE(find->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
        EXPECT_EQ(SymbolNames(), symbolsRead);
        EXPECT_FALSE(Editor->ActionEditUndo->isEnabled()) << "the rename took more than one step";

        Key(Qt::Key_Y, Qt::ControlModifier);
        if (c.Control) id = ControlWithText(find, QString::fromLatin1(c.Control))->ID();
        EXPECT_EQ(shown(id), QString::fromLatin1(c.Typed));
        EXPECT_TRUE(TitleMarked());
        CtrlS();
        EXPECT_FALSE(TitleMarked());
        EXPECT_TRUE(FileText(QStringLiteral("project.rc")).contains(QString::fromLatin1(c.Written))) << FileText(QStringLiteral("project.rc")).toStdString();
        if (c.Defined) {
            const QString header = FileText(QStringLiteral("resource.h")).simplified();
            EXPECT_TRUE(header.contains(QString::fromLatin1(c.Defined))) << header.toStdString();
        }
        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            rcproject::Compile(compiler, Dir.path(), QStringLiteral("project.rc"));
        }
    }
}

// A menu entry inserted (its ID from the command counter) and named in the pane, then undone to the
// start: the symbol leaves the table and the saved header, and the counter is where it was.
TEST_F(UndoTakesBack, SymbolTypedForANewMenuEntryGoesWithItsUndo)
{
    TMenuResourceItem* menu = Menu();
    ASSERT_NE(menu, nullptr);
    IResourceItemEditorPtr opened = EditInWindow(*Form, menu);
    auto* editor = opened ? dynamic_cast<TFrameAtelierMenu*>(opened->GetControl()) : nullptr;
    ASSERT_NE(editor, nullptr);
    TActionMainMenuBar* bar = editor->GetView()->ActionMainMenuBar;
    const auto clickOn = [&](const char* Path) { ClickEntry(editor, QString::fromLatin1(Path)); };
    clickOn("0");
    clickOn("0/0");
    QTest::keyClick(bar, Qt::Key_Insert);
    Settle();
    TResourceMenuItem* entry = menu->Items()->Items(0)->Items()->Items(0);
    ASSERT_EQ(entry->ID()->GetOrdinal(), 40004);
    TypeInPane(QStringLiteral("ID"), QStringLiteral("IDM_NEWCMD"));
    ASSERT_NE(Module()->Symbols()->Find(QStringLiteral("IDM_NEWCMD")), nullptr);

    for (int i = 0; i < 10 && editor->ActionEditUndo->isEnabled(); ++i) {
        clickOn("0");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        Settle();
    }
    EXPECT_FALSE(editor->ActionEditUndo->isEnabled());
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("IDM_NEWCMD")), nullptr);
    EXPECT_FALSE(menu->Modified());
    EXPECT_FALSE(TitleMarked());

    // Redone, the symbol is back on the entry; undone again and another edit saved: not in the header.
    for (int i = 0; i < 10 && editor->ActionEditRedo->isEnabled(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        Settle();
    }
    TResourceSymbol* symbol = Module()->Symbols()->Find(QStringLiteral("IDM_NEWCMD"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(menu->Items()->Items(0)->Items()->Items(0)->ID()->Symbol(), symbol);
    for (int i = 0; i < 10 && editor->ActionEditUndo->isEnabled(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        Settle();
    }
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("IDM_NEWCMD")), nullptr);
    clickOn("0");
    clickOn("0/2");
    QTest::keyClick(bar, Qt::Key_Delete);
    Settle();
    ASSERT_TRUE(TitleMarked());
    CtrlS();
    const QString header = FileText(QStringLiteral("resource.h"));
    EXPECT_FALSE(header.contains(QStringLiteral("IDM_NEWCMD"))) << header.toStdString();
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define _APS_NEXT_COMMAND_VALUE\\s+40004\\b"))))
        << header.toStdString();
}

// Saved after a move, then undone to what was read: the dialog is marked (the file holds the move) yet
// gives back its read bytes, classic layout and all, so a second save writes DIALOG again; redone to the
// first save it is marked, undone to the last save it is not. So in a script and in wine's comdlg32,
// whose find dialog 1540 is a classic template of 492 bytes.
TEST_F(UndoTakesBack, UndoneToWhatWasReadAfterASaveKeepsTheClassicForm)
{
    const struct {
        const char* Name;
        const char* File;
        std::function<TDialogResourceItem*()> Load;
    } sources[] = {
        {"script", "project.rc", [&] { return Dialog(100); }},
        {"comdlg32", "comdlg32.dll",
         [&]() -> TDialogResourceItem* {
             if (!HasWineModules()) return nullptr;
             const QString module = Dir.filePath(QStringLiteral("comdlg32.dll"));
             EXPECT_TRUE(QFile::copy(WineModulesFolder() + QStringLiteral("/comdlg32.dll"), module));
             Form->LoadFile(module);
             Settle();
             return Dialog(1540, 1033);
         }},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.Name);
        TDialogResourceItem* find = source.Load();
        if (!find) {
            EXPECT_FALSE(HasWineModules());
            continue;
        }
        const bool script = QByteArray(source.File).endsWith(".rc");
        ASSERT_FALSE(find->Extended());
        const QByteArray read = find->DataBytes();
        if (!script) {
            EXPECT_EQ(read.size(), 492);
        }
        Edit(find);
        if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
        Drag(Designed(find->Items()->Items(1)), QPoint(4, 4), QPoint(DialogUnitsToPixelsX(8, Editor->DLU()), 0));
        const QByteArray moved = find->DataBytes();
        ASSERT_NE(moved, read);
        CtrlS();
        ASSERT_FALSE(TitleMarked());

        const struct {
            const char* Name;
            std::function<void()> Gesture;
            bool Marked;
            bool Read; // the bytes read, else those of the move
            bool ClassicInFile; // the script on disk has the classic template (a move keeps the statement)
        } steps[] = {
            {"undone to what was read", [&] { Key(Qt::Key_Z, Qt::ControlModifier); }, true, true, true},
            {"saved again", [&] { CtrlS(); }, false, true, true},
            {"redone to the first save", [&] { Key(Qt::Key_Y, Qt::ControlModifier); }, true, false, true},
            {"undone to the last save", [&] { Key(Qt::Key_Z, Qt::ControlModifier); }, false, true, true},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.Name);
            ClickDialog();
            s.Gesture();
            EXPECT_EQ(find->Modified(), s.Marked);
            EXPECT_EQ(Module()->Modified(), s.Marked);
            EXPECT_EQ(TitleMarked(), s.Marked);
            EXPECT_EQ(find->DataBytes(), s.Read ? read : moved);
            if (s.Read) {
                EXPECT_FALSE(find->WritesExtended());
            }
            if (script) {
                const QString text = FileText(QString::fromLatin1(source.File));
                EXPECT_EQ(text.contains(QStringLiteral("IDD_FIND DIALOG 0, 0, 200, 60")), s.ClassicInFile) << text.toStdString();
            }
        }
        // What the last save wrote reads back as the bytes read.
        Form->LoadFile(Dir.filePath(QString::fromLatin1(source.File)));
        Settle();
        TDialogResourceItem* reread = script ? Dialog(100) : Dialog(1540, 1033);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(reread->DataBytes(), read);
        EXPECT_FALSE(reread->Extended());
    }
}

// A step with Ctrl+arrow (move) or Shift+arrow (size) changes the control by one dialog unit, and the
// reverse step puts it back where it was, whatever the rounding between units and pixels.
TEST_F(UndoTakesBack, ArrowStepAndItsReverseCancel)
{
    TDialogResourceItem* find = Dialog(100);
    ASSERT_NE(find, nullptr);
    Edit(find);
    if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
    TDialogResourceItemControl* check = ControlWithText(find, QStringLiteral("Match &case"));
    ASSERT_NE(check, nullptr);
    const auto geometry = [&] { return QRect(int16_t(check->Left()), int16_t(check->Top()), check->Width(), check->Height()); };
    const QRect start = geometry();
    const struct {
        const char* Name;
        Qt::Key Step, Reverse;
        Qt::KeyboardModifiers Keys;
        QRect Stepped;
    } cases[] = {
        {"down, up", Qt::Key_Down, Qt::Key_Up, Qt::ControlModifier, start.translated(0, 1)},
        {"up, down", Qt::Key_Up, Qt::Key_Down, Qt::ControlModifier, start.translated(0, -1)},
        {"right, left", Qt::Key_Right, Qt::Key_Left, Qt::ControlModifier, start.translated(1, 0)},
        {"left, right", Qt::Key_Left, Qt::Key_Right, Qt::ControlModifier, start.translated(-1, 0)},
        {"taller, shorter", Qt::Key_Down, Qt::Key_Up, Qt::ShiftModifier, start.adjusted(0, 0, 0, 1)},
        {"shorter, taller", Qt::Key_Up, Qt::Key_Down, Qt::ShiftModifier, start.adjusted(0, 0, 0, -1)},
        {"wider, narrower", Qt::Key_Right, Qt::Key_Left, Qt::ShiftModifier, start.adjusted(0, 0, 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Click(Designed(check), QPoint(4, 4));
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{check});
        Key(c.Step, c.Keys);
        EXPECT_EQ(geometry(), c.Stepped);
        // The stepped control stays selected, so that the reverse step needs no click between.
        EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{check});
        Key(c.Reverse, c.Keys);
        EXPECT_EQ(geometry(), start);
        EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{check});
        // The designer shows it where the template has it (the dialog has no menu bar above).
        EXPECT_EQ(Designed(check)->pos(), QPoint(DialogUnitsToPixelsX(start.left(), Editor->DLU()),
                                                 DialogUnitsToPixelsY(start.top(), Editor->DLU())));
    }
    // With the controls locked a step moves nothing, and the control stays selected with its
    // properties shown.
    Editor->ActionLock->trigger();
    ASSERT_TRUE(Editor->DialogDesigner()->Options().Contains(doLockedInverse));
    Click(Designed(check), QPoint(4, 4));
    ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{check});
    for (Qt::Key step : {Qt::Key_Down, Qt::Key_Right}) {
        Key(step, Qt::ControlModifier);
        Key(step, Qt::ShiftModifier);
    }
    EXPECT_EQ(geometry(), start);
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{check});
    Editor->ActionLock->trigger();
    // Ten steps down and ten back: where it started, and so in the saved script.
    Click(Designed(check), QPoint(4, 4));
    for (int i = 0; i < 10; ++i) Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(geometry(), start.translated(0, 10));
    for (int i = 0; i < 10; ++i) Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(geometry(), start);
    CtrlS();
    EXPECT_TRUE(FileText(QStringLiteral("project.rc")).contains(QStringLiteral("\"Match &case\", IDC_CASE, 4, 30, 60, 10")))
        << FileText(QStringLiteral("project.rc")).toStdString();
}

// An include added on the Identifiers page under the name it offers (resource.h, the main header of a
// script that has none; Enter or Esc in its name) marks the module: closing asks, and Ctrl+S creates the
// header and includes it.
TEST_F(UndoTakesBack, IncludeAddedOnTheIdentifiersPageMarksAndIsWritten)
{
    const char* const plain = R"(#define IDD_ABOUT 100
LANGUAGE 9, 1
IDD_ABOUT DIALOGEX 0, 0, 100, 40
STYLE 0x80C80080
CAPTION "About"
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "Close", 2, 4, 4, 45, 14
END
)";
    // The name offered is taken with Enter, or kept with Esc.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Esc");
        QFile::remove(Dir.filePath(QStringLiteral("resource.h")));
        Write(QStringLiteral("project.rc"), plain);
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        ASSERT_FALSE(TitleMarked());
        TCustomResourceItem* symbols = Form->FrameAtelier()->SymbolsResourceItem();
        ASSERT_NE(symbols, nullptr);
        IResourceItemEditorPtr opened = EditInWindow(*Form, symbols);
        auto* editor = opened ? dynamic_cast<TFrameAtelierSymbols*>(opened->GetControl()) : nullptr;
        ASSERT_NE(editor, nullptr);
        editor->PageControl->setCurrentIndex(1);
        Settle();
        QTreeWidgetItem* root = editor->TreeViewFiles->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        Click(editor->TreeViewFiles->viewport(), editor->TreeViewFiles->visualItemRect(root).center());
        auto* add = editor->findChild<QPushButton*>(QStringLiteral("ButtonFilesAdd"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isEnabled());
        Click(add, add->rect().center());
        auto* name = editor->TreeViewFiles->findChild<QLineEdit*>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("resource.h"));
        QTest::keyClick(name, key);
        Settle();
        EXPECT_TRUE(Module()->Modified());
        EXPECT_TRUE(TitleMarked());
        EXPECT_TRUE(CloseAsks());

        CtrlS();
        EXPECT_FALSE(TitleMarked());
        EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("resource.h"))));
        EXPECT_TRUE(FileText(QStringLiteral("project.rc")).contains(QStringLiteral("#include \"resource.h\"")))
            << FileText(QStringLiteral("project.rc")).toStdString();
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        EXPECT_NE(Module()->SymbolFile()->Files()->Find(QStringLiteral("resource.h"), false), nullptr);
        EXPECT_NE(Dialog(100), nullptr);
    }
}

namespace {

// What a menu step can change: each entry (depth, caption, command and its name), the menu's name, and
// every symbol of the project's header with its value, the designer's counters among them.
QStringList MenuAndSymbols(TMenuResourceItem& Menu, TCustomResourceModule& Module, bool Numbers = true)
{
    QStringList state;
    const std::function<void(TResourceMenuItems*, int)> visit = [&](TResourceMenuItems* Items, int Depth) {
        for (int i = 0; i < Items->Count(); ++i) {
            TResourceMenuItem* entry = Items->Items(i);
            state << QStringLiteral("%1%2 %3 %4")
                         .arg(QString(Depth * 2, QLatin1Char(' ')), entry->Text())
                         .arg(Numbers ? entry->ID()->GetOrdinal() : entry->ID()->GetOrdinal() != 0)
                         .arg(entry->ID()->Identifier());
            if (entry->HasSubItems()) visit(entry->Items(), Depth + 1);
        }
    };
    state << Menu.ID()->ID();
    visit(Menu.Items(), 0);
    TResourceSymbols* symbols = Module.Symbols();
    QStringList defined;
    for (int i = 0; i < symbols->Count(); ++i)
        if (symbols->Items(i)->Filename() == QStringLiteral("resource.h"))
            defined << symbols->Items(i)->Symbol() + (Numbers ? QLatin1Char('=') + symbols->Items(i)->LiteralValue() : QString());
    defined.sort();
    return state + defined;
}

} // namespace

// Steps in the menu editor that make or change a command's name, each undone and redone with the keys:
// undo gives back exactly the menu and the symbols before the step (no name made by the step is left,
// none made earlier comes back in its place), redo the ones after. A pop-up that loses its last entry is
// an entry again and sends a command of its own that no other element has, named in the header; saved,
// the script and the header compile and no command is 0.
TEST_F(UndoTakesBack, MenuStepsUndoneAndRedoneAreExact)
{
    const auto entryPath = [](TMenuResourceItem* Menu, const QString& Caption) {
        QString found;
        const std::function<void(TResourceMenuItems*, const QString&)> visit = [&](TResourceMenuItems* Items, const QString& Path) {
            for (int i = 0; i < Items->Count(); ++i) {
                const QString path = Path.isEmpty() ? QString::number(i) : Path + QLatin1Char('/') + QString::number(i);
                if (Items->Items(i)->Text() == Caption && found.isEmpty()) found = path;
                if (Items->Items(i)->HasSubItems()) visit(Items->Items(i)->Items(), path);
            }
        };
        visit(Menu->Items(), QString());
        return found;
    };
    TActionMainMenuBar* shownBar = nullptr; // the bar of the menu editor open
    struct TCase {
        const char* Name;
        std::function<void(const std::function<void(const QString&)>&)> Before; // steps that stay
        std::function<void(const std::function<void(const QString&)>&)> Step;   // the step undone
        std::function<void(TMenuResourceItem*)> Check;                            // the menu after the step
    };
    const TCase cases[] = {
        {"a caption typed for a new entry, then another",
         [&](const auto& ClickOn) {
             ClickOn(QStringLiteral("0/1"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
             Settle();
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Paste"));
         },
         [&](const auto&) { TypeInPane(QStringLiteral("Caption"), QStringLiteral("Paste Special")); },
         [&](TMenuResourceItem* Menu) {
             const QString path = entryPath(Menu, QStringLiteral("Paste Special"));
             ASSERT_FALSE(path.isEmpty());
         }},
        {"a new name typed as an entry's command",
         [&](const auto& ClickOn) { ClickOn(QStringLiteral("0/1")); },
         [&](const auto&) { TypeInPane(QStringLiteral("ID"), QStringLiteral("IDM_SNIP")); },
         [&](TMenuResourceItem* Menu) { EXPECT_EQ(Menu->Items()->Items(0)->Items()->Items(1)->ID()->Identifier(), QStringLiteral("IDM_SNIP")); }},
        {"a new name typed as the menu's ID",
         [&](const auto&) {
             // A click on the bar beside its entries shows the menu itself in the pane.
             ASSERT_NE(shownBar, nullptr);
             Click(shownBar, QPoint(shownBar->width() - 4, shownBar->height() / 2));
         },
         [&](const auto&) { TypeInPane(QStringLiteral("ID"), QStringLiteral("IDR_EDITMENU")); },
         [&](TMenuResourceItem* Menu) { EXPECT_EQ(Menu->ID()->Identifier(), QStringLiteral("IDR_EDITMENU")); }},
        {"the last entry of a pop-up deleted",
         [&](const auto& ClickOn) {
             ClickOn(QStringLiteral("0/2"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
             Settle();
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Paste"));
             ClickOn(entryPath(Menu(), QStringLiteral("Paste")));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier);
             Settle();
         },
         [&](const auto& ClickOn) {
             const QString pasted = entryPath(Menu(), QStringLiteral("Paste"));
             ASSERT_TRUE(Menu()->Items()->Items(0)->Items()->Items(pasted.section(QLatin1Char('/'), 1, 1).toInt())->HasSubItems());
             ClickOn(pasted);
             ClickOn(pasted + QStringLiteral("/0"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
             Settle();
         },
         [&](TMenuResourceItem* Menu) {
             const QString path = entryPath(Menu, QStringLiteral("Paste"));
             ASSERT_FALSE(path.isEmpty());
             TResourceMenuItem* emptied = Menu->Items()->Items(0)->Items()->Items(path.section(QLatin1Char('/'), 1, 1).toInt());
             EXPECT_FALSE(emptied->HasSubItems());
             EXPECT_NE(emptied->ID()->GetOrdinal(), 0);
             EXPECT_FALSE(emptied->ID()->Identifier().isEmpty());
             for (int i = 0; i < Menu->Items()->Items(0)->Items()->Count(); ++i) {
                 TResourceMenuItem* other = Menu->Items()->Items(0)->Items()->Items(i);
                 if (other != emptied) EXPECT_NE(other->ID()->GetOrdinal(), emptied->ID()->GetOrdinal()) << i;
             }
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(Header, Script);
        TMenuResourceItem* menu = Menu();
        ASSERT_NE(menu, nullptr);
        IResourceItemEditorPtr opened = EditInWindow(*Form, menu);
        auto* editor = opened ? dynamic_cast<TFrameAtelierMenu*>(opened->GetControl()) : nullptr;
        ASSERT_NE(editor, nullptr);
        shownBar = editor->GetView()->ActionMainMenuBar;
        const std::function<void(const QString&)> clickOn = [&](const QString& Path) { ClickEntry(editor, Path, true); };
        const auto keys = [&](Qt::Key Key) {
            clickOn(QStringLiteral("0"));
            QTest::keyClick(QApplication::focusWidget(), Key, Qt::ControlModifier);
            Settle();
        };
        c.Before(clickOn);
        if (HasFatalFailure()) return;
        const QStringList before = MenuAndSymbols(*menu, *Module());
        c.Step(clickOn);
        if (HasFatalFailure()) return;
        c.Check(menu);
        if (HasFatalFailure()) return;
        const QStringList after = MenuAndSymbols(*menu, *Module());
        ASSERT_NE(after, before);
        keys(Qt::Key_Z);
        EXPECT_EQ(MenuAndSymbols(*menu, *Module()), before);
        keys(Qt::Key_Y);
        // Redone: the same entries, commands, names and counters as the step left.
        EXPECT_EQ(MenuAndSymbols(*menu, *Module()), after);
        c.Check(menu);
        // Undone and redone once more: the same again.
        keys(Qt::Key_Z);
        EXPECT_EQ(MenuAndSymbols(*menu, *Module()), before);
        keys(Qt::Key_Y);
        EXPECT_EQ(MenuAndSymbols(*menu, *Module()), after);

        // Saved: every command of the menu is a name the header defines, none is 0, and both compilers
        // take the script.
        CtrlS();
        EXPECT_FALSE(TitleMarked());
        const QString header = FileText(QStringLiteral("resource.h"));
        const QString script = FileText(QStringLiteral("project.rc"));
        const QRegularExpression command(QStringLiteral("MENUITEM\\s+\"[^\"]*\",\\s*(\\w+)"));
        for (auto match = command.globalMatch(script); match.hasNext();) {
            const QString name = match.next().captured(1);
            EXPECT_NE(name, QStringLiteral("0")) << script.toStdString();
            EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+\\d+").arg(name)))) << name.toStdString();
        }
        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            // A compiler that fails fails the test; one not installed compiles nothing.
            rcproject::Compile(compiler, Dir.path(), QStringLiteral("project.rc"));
        }
    }
}

namespace {

// What a symbol step can change besides the menu: each control of the find dialog with its number and
// the name it is bound to.
QStringList DialogControls(TDialogResourceItem& Dialog)
{
    QStringList state;
    for (int i = 0; i < Dialog.Items()->Count(); ++i) {
        TDialogResourceItemControl* control = Dialog.Items()->Items(i);
        state << QStringLiteral("%1 %2").arg(control->ID()->GetOrdinal()).arg(control->ID()->Identifier());
    }
    return state;
}

} // namespace

// Each command of the Identifiers page that changes a symbol is one step, named in the Edit pane's menu,
// and Ctrl+Z takes back the symbol with every element that followed it (the dialog's control, the menu's
// command): a value changed, a name changed, a symbol removed (its users keep the number and lose the
// name) and a symbol added. Redo makes the step again, and undone there is nothing left to undo.
TEST_F(UndoTakesBack, SymbolStepsTakeTheirUsesBack)
{
    struct TCase {
        const char* Name;
        const char* Symbol; // the row selected; nullptr: none
        const char* Button;
        QList<QStringList> Dialogs; // name, value, file
        QList<QMessageBox::StandardButton> Answers;
        const char* Step; // the Undo entry's text after the command
    } cases[] = {
        {"value changed", "IDC_CASE", "ButtonEdit", {{QString(), QStringLiteral("1010"), QString()}}, {}, "Undo value of IDC_CASE changed"},
        {"renamed", "IDM_CUT", "ButtonRename", {{QStringLiteral("IDM_CUT_TEXT"), QString(), QString()}}, {}, "Undo IDM_CUT renamed"},
        {"removed", "IDC_WHAT", "ButtonRemove", {}, {QMessageBox::Yes}, "Undo IDC_WHAT removed"},
        {"added", nullptr, "ButtonAdd", {{QStringLiteral("IDC_MORE"), QStringLiteral("1020"), QStringLiteral("resource.h")}}, {}, "Undo symbol added"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomResourceItem* symbols = Form->FrameAtelier()->SymbolsResourceItem();
        ASSERT_NE(symbols, nullptr);
        IResourceItemEditorPtr opened = EditInWindow(*Form, symbols);
        auto* editor = opened ? dynamic_cast<TFrameAtelierSymbols*>(opened->GetControl()) : nullptr;
        ASSERT_NE(editor, nullptr);
        rcproject::TEditorAnswers answers;
        answers.Install(*editor);
        answers.Dialogs = c.Dialogs;
        answers.Answers = c.Answers;
        TDialogResourceItem* dialog = Dialog(100);
        ASSERT_NE(dialog, nullptr);
        const QStringList before = MenuAndSymbols(*Menu(), *Module()) + DialogControls(*dialog);

        if (c.Symbol) {
            const QModelIndex row = editor->FindSymbolRow(Module()->Symbols()->Find(QString::fromLatin1(c.Symbol)));
            ASSERT_TRUE(row.isValid());
            editor->ListViewSymbols->scrollTo(row);
            Click(editor->ListViewSymbols->viewport(), editor->ListViewSymbols->visualRect(row).center());
        }
        auto* button = editor->findChild<QPushButton*>(QString::fromLatin1(c.Button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        Click(button, button->rect().center());
        const QStringList after = MenuAndSymbols(*Menu(), *Module()) + DialogControls(*dialog);
        ASSERT_NE(after, before) << "the command changed nothing";
        EXPECT_TRUE(TitleMarked());
        Form->FrameAtelier()->PopupEdit();
        QString entry;
        for (QAction* action : Form->FrameAtelier()->PopupActionBarEdit()->actions())
            if (action->text().startsWith(QStringLiteral("Undo"))) entry = action->text();
        EXPECT_EQ(entry.toStdString(), std::string(c.Step));

        // The keys where a click on the list leaves the focus.
        Click(editor->ListViewSymbols->viewport(), QPoint(4, editor->ListViewSymbols->viewport()->height() - 4));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(MenuAndSymbols(*Menu(), *Module()) + DialogControls(*dialog), before);
        EXPECT_EQ(editor->FindSymbolRow(Module()->Symbols()->Find(QString::fromLatin1(c.Symbol ? c.Symbol : "IDC_MORE"))).isValid(), c.Symbol != nullptr)
            << "the list shows the undo";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(MenuAndSymbols(*Menu(), *Module()) + DialogControls(*dialog), after);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(MenuAndSymbols(*Menu(), *Module()) + DialogControls(*dialog), before);
        EXPECT_FALSE(editor->ActionEditUndo->isEnabled());
    }
}
