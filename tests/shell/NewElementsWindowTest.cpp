// New elements made as a person makes them in the real main window, in a script whose header keeps the
// designer's counters, in a program without them and in a new module: a menu entry (Insert in the menu
// editor), an accelerator entry (Add of the collection editor opened from the Properties pane), a string
// (Ins in the string editor) and a control (a click on the palette, then on the dialog). Each takes a value of its own that no
// element of its kind uses, never 0; a name typed for it becomes a symbol of that value. Saved, windres
// reads every value back, and a program built from the saved script finds the new elements by name.
#include "DialogEditorWindowTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "../platform/WineModules.h"
#include "../views/MenuTesting.h"
#include "designer/koDesignCollectionEditor.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourcesSymbols.h"
#include "platform/UpdateGuard.h"
#include "shell/CategoryButtons.h"
#include "shell/koMessageList.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewMenu.h"

#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

// Its own names: the test files of a folder compile together.
namespace new_elements_window_test {

namespace {

const char* const Header = R"(#define IDD_MAIN 100
#define IDR_MAIN 200
#define IDC_FIRST 1000
#define IDM_OPEN 40001
#define IDS_TITLE 1
#define IDS_SPARE 2
#define IDB_SPARE 101
#define IDC_SPARE 1002
#define IDM_SPARE 40004
#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NEXT_RESOURCE_VALUE 101
#define _APS_NEXT_COMMAND_VALUE 40002
#define _APS_NEXT_CONTROL_VALUE 1001
#define _APS_NEXT_SYMED_VALUE 101
#endif
#endif
)";

const char* const Script = R"(#include <windows.h>
#include "resource.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDD_MAIN DIALOGEX 0, 0, 200, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Main"
FONT 8, "MS Shell Dlg"
BEGIN
    EDITTEXT IDC_FIRST, 7, 7, 60, 14
END
IDR_MAIN MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", IDM_OPEN
    END
END
IDR_MAIN ACCELERATORS
BEGIN
    "O", IDM_OPEN, VIRTKEY, CONTROL
END
STRINGTABLE
BEGIN
    IDS_TITLE "Title"
END
)";

// The C side: the new menu entry, accelerator and string found by the names typed for them.
const char* const MainC = "#include <windows.h>\n"
                          "#include <stdio.h>\n"
                          "#include \"resource.h\"\n"
                          "int main(void) {\n"
                          "    HINSTANCE module = GetModuleHandleW(NULL);\n"
                          "    int fails = 0;\n"
                          "    WCHAR text[64];\n"
                          "    if (LoadStringW(module, IDS_ADDED, text, 64) <= 0 || lstrcmpW(text, L\"Added\")) { printf(\"FAIL string\\n\"); ++fails; }\n"
                          "    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAIN));\n"
                          "    if (!menu || GetMenuState(menu, IDM_ADDED, MF_BYCOMMAND) == (UINT)-1) { printf(\"FAIL menu\\n\"); ++fails; }\n"
                          "    ACCEL keys[8];\n"
                          "    int count = CopyAcceleratorTableW(LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDR_MAIN)), keys, 8);\n"
                          "    if (count != 2 || keys[1].cmd != IDM_KEY_ADDED) { printf(\"FAIL accelerators\\n\"); ++fails; }\n"
                          "    if (!fails) printf(\"OK\\n\");\n"
                          "    return fails;\n"
                          "}\n";

enum class TModuleKind { Script, Program, New };

// What was made in one module: the four new elements' identifiers.
struct TMade {
    TCustomResourceOrdinalIdentifier* MenuEntry = nullptr;
    TCustomResourceOrdinalIdentifier* Accelerator = nullptr;
    TCustomResourceOrdinalIdentifier* String = nullptr;
    TCustomResourceOrdinalIdentifier* Control = nullptr;
};

class NewElementsWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        koAtelierMenu_Initialize();
        koAtelierStrings_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierStrings_Finalize();
        koAtelierMenu_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    // The first item of the kind in the module, English where there are several languages.
    template <class T>
    T* First() const
    {
        T* found = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* t = qobject_cast<T*>(item); t && (!found || (found->Language() != 0x0409 && t->Language() == 0x0409)))
                found = t;
        return found;
    }
    template <class T>
    T* AddKind()
    {
        GuardedCall([&] { Form->FrameAtelier()->ItemCommands()->ResourceAddKind(T::ClassInfo()); });
        Settle();
        return First<T>();
    }
    QString Open(TModuleKind Kind)
    {
        switch (Kind) {
        case TModuleKind::Script:
            Write(QStringLiteral("resource.h"), Header);
            Write(QStringLiteral("app.rc"), Script);
            Form->LoadFile(Dir.filePath(QStringLiteral("app.rc")));
            Settle();
            return Dir.filePath(QStringLiteral("app.rc"));
        case TModuleKind::Program: {
            const QString program = Dir.filePath(QStringLiteral("notepad.exe"));
            EXPECT_TRUE(QFile::copy(WineModulesFolder() + QStringLiteral("/notepad.exe"), program));
            Form->LoadFile(program);
            Settle();
            return program;
        }
        case TModuleKind::New:
            Form->NewFile();
            Settle();
            AddKind<TDialogResourceItem>();
            AddKind<TMenuResourceItem>();
            AddKind<TAcceleratorResourceItem>();
            AddKind<TStringListResourceItem>();
            return Dir.filePath(QStringLiteral("new.res"));
        }
        return {};
    }

    // Insert in the menu editor, on the first entry of the first menu (or on the first top-level entry
    // when it has none); the new entry is named in the Properties pane.
    TCustomResourceOrdinalIdentifier* AddMenuEntry(TMenuResourceItem* Menu, const QString& Name)
    {
        QSet<TResourceMenuItem*> before;
        VisitEntries(Menu->Items(), [&](TResourceMenuItem* e) { before << e; });
        IResourceItemEditorPtr editor = EditInWindow(*Form, Menu);
        auto* frame = editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        TMenuResourceItemView* view = frame->GetView();
        TActionMainMenuBar* bar = view->ActionMainMenuBar;
        TActionClientItemEx* first = ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0"));
        QRect r;
        QWidget* control = bar->ControlOf(first, &r);
        EXPECT_NE(control, nullptr);
        if (!control) return nullptr;
        QTest::mouseClick(Window(), Qt::LeftButton, {}, Form->mapFromGlobal(control->mapToGlobal(r.center())));
        Settle();
        if (first->HasItems() && first->Items()->Count() > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        Settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        Settle();
        TResourceMenuItem* added = nullptr;
        VisitEntries(Menu->Items(), [&](TResourceMenuItem* e) {
            if (!before.contains(e)) added = e;
        });
        EXPECT_NE(added, nullptr) << "Insert made no entry";
        if (!added) return nullptr;
        EXPECT_EQ(Pane()->Instance(), added);
        if (!Name.isEmpty()) TypeInPane(QStringLiteral("ID"), Name);
        return added->ID();
    }
    static void VisitEntries(TResourceMenuItems* Items, const std::function<void(TResourceMenuItem*)>& Visit)
    {
        for (int i = 0; i < Items->Count(); ++i) {
            Visit(Items->Items(i));
            if (Items->Items(i)->HasSubItems()) VisitEntries(Items->Items(i)->Items(), Visit);
        }
    }
    // The table chosen in the tree, the button of its Accelerators row in the Properties pane, Add in the
    // collection editor that opens; the new entry shows in the pane, where its key and name are typed.
    TCustomResourceOrdinalIdentifier* AddAccelerator(TAcceleratorResourceItem* Table, const QString& Name, const QString& Key)
    {
        EditInWindow(*Form, Table);
        const int count = Table->Accelerators()->Count();
        const int row = Pane()->RowOf(QStringLiteral("Accelerators"));
        EXPECT_GE(row, 0);
        if (row < 0) return nullptr;
        Pane()->MakeVisible(row);
        Click(Pane()->viewport(), Pane()->ValueRect(row).center());
        TRunTimeObjectInspectorEdit* edit = Pane()->Editor();
        EXPECT_TRUE(edit && edit->Button());
        if (!edit || !edit->Button()) return nullptr;
        QTest::mouseClick(edit->Button(), Qt::LeftButton);
        Settle();
        TRunTimeCollectionEditor* entries = TRunTimeCollectionEditor::Find(Table, QStringLiteral("Accelerators"));
        EXPECT_NE(entries, nullptr);
        if (!entries) return nullptr;
        QWidget* add = entries->ToolbarButtons->widgetForAction(entries->ActionAddItem);
        EXPECT_NE(add, nullptr);
        if (add) QTest::mouseClick(add, Qt::LeftButton);
        Settle();
        EXPECT_EQ(Table->Accelerators()->Count(), count + 1);
        if (Table->Accelerators()->Count() != count + 1) return nullptr;
        TAcceleratorItem* entry = Table->Accelerators()->Items(count);
        EXPECT_EQ(Pane()->Instance(), entry);
        // Back in the main window (a click there makes it the active window again), the name is typed.
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
        if (!Key.isEmpty()) TypeInPane(QStringLiteral("Shortcut"), Key);
        if (!Name.isEmpty()) TypeInPane(QStringLiteral("Command"), Name);
        entries->close();
        Settle();
        return entry->Command();
    }
    // Ins in the string editor after a click on its first row; the text, then the name in the ID cell.
    TCustomResourceOrdinalIdentifier* AddString(TStringListResourceItem* Table, const QString& Name)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Table);
        auto* frame = editor ? dynamic_cast<TFrameAtelierStrings*>(editor->GetControl()) : nullptr;
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        TStringsListView* list = frame->ListViewStrings;
        if (list->model()->rowCount() > 0) {
            const QPoint cell = list->visualRect(list->model()->index(0, 1)).center();
            QTest::mouseClick(Window(), Qt::LeftButton, {}, Form->mapFromGlobal(list->viewport()->mapToGlobal(cell)));
        } else {
            // An empty table: a click on the list itself.
            QTest::mouseClick(Window(), Qt::LeftButton, {}, Form->mapFromGlobal(list->viewport()->mapToGlobal(QPoint(20, 20))));
        }
        Settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        Settle();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Added"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        const int row = list->Selected();
        EXPECT_GE(row, 0);
        if (row < 0) return nullptr;
        TResourceStringsString* string = frame->Items()[size_t(row)];
        EXPECT_EQ(string->Value(), QStringLiteral("Added"));
        const QPoint idCell = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(Window(), Qt::LeftButton, {}, Form->mapFromGlobal(list->viewport()->mapToGlobal(idCell)));
        Settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        Settle();
        QTest::keyClicks(QApplication::focusWidget(), Name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        return string->ID();
    }
    // A click on the check box of the palette, then on the dialog; the name typed in the Properties pane.
    TCustomResourceOrdinalIdentifier* AddControl(TDialogResourceItem* Dialog, const QString& Name)
    {
        Edit(Dialog);
        const int count = Dialog->Items()->Count();
        QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(4));
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        Click(button, button->rect().center());
        // The middle of the dialog: on a control there too, a click inserts.
        Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(Dialog->Width() / 2, Editor->DLU()),
                                           DialogUnitsToPixelsY(Dialog->Height() / 2, Editor->DLU()) + Editor->MenuOffset()));
        EXPECT_EQ(Dialog->Items()->Count(), count + 1);
        if (Dialog->Items()->Count() != count + 1) return nullptr;
        TDialogResourceItemControl* added = Dialog->Items()->Items(count);
        if (!Name.isEmpty()) TypeInPane(QStringLiteral("ID"), Name);
        return added->ID();
    }
    // The saved resources as windres writes them back into a script (a RES copy of the module).
    QString Decompiled(const QString& Windres)
    {
        const QString res = Dir.filePath(QStringLiteral("copy.res"));
        const QString document = Module()->Filename();
        Module()->SaveToFile(res);
        Module()->SetFilename(document);
        const QString script = Dir.filePath(QStringLiteral("copy.rc"));
        const TPeerToolResult run = RunPeerTool(Windres, {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-i"), res,
                                                          QStringLiteral("-O"), QStringLiteral("rc"), QStringLiteral("-o"), script});
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        QFile file(script);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QString text = QString::fromLatin1(file.readAll());
        // What windres wrote compiles again.
        const TPeerToolResult again = RunPeerTool(Windres, {QStringLiteral("-i"), script, QStringLiteral("-o"),
                                                            Dir.filePath(QStringLiteral("again.res"))});
        EXPECT_TRUE(again.Ok()) << again.Describe().toStdString();
        return text;
    }
};

// Commands are shared by menus and accelerator tables, control IDs are the dialog's own, string IDs the
// table's own: the values of each kind in use before anything is made.
QSet<int> CommandsInUse(TCustomResourceModule* Module)
{
    const QSet<int32_t> used = Module->IdentifierValuesInUse(ricCommand);
    return QSet<int>(used.begin(), used.end());
}

// Little-endian reads over a resource's data that read zeros past its end, so a short template ends the
// walk instead of reading outside it.
struct TTemplateBytes {
    const QByteArray& Data;
    qsizetype At = 0;
    bool More() const { return At < Data.size(); }
    uint16_t U16()
    {
        const uint16_t v = At >= 0 && At + 1 < Data.size() ? uint16_t(uint8_t(Data[At]) | uint8_t(Data[At + 1]) << 8) : 0;
        At += 2;
        return v;
    }
    uint32_t U32()
    {
        const uint32_t low = U16();
        return low | uint32_t(U16()) << 16;
    }
    void Text()
    {
        while (At + 1 < Data.size() && U16() != 0) {
        }
        if (At + 1 >= Data.size()) At = std::max(At, Data.size());
    }
    void NameOrOrdinal()
    {
        if (U16() == 0xFFFF) {
            U16();
            return;
        }
        At -= 2;
        Text();
    }
    void Align() { At = (At + 3) & ~qsizetype(3); }
};

// The command IDs of a MENU or MENUEX template's entries; popups (which carry no command) and
// separators are left out.
QList<int> MenuCommands(const QByteArray& Data)
{
    TTemplateBytes b{Data};
    const uint16_t version = b.U16();
    const uint16_t offset = b.U16();
    QList<int> commands;
    if (version == 0) {
        while (b.More()) {
            const uint16_t flags = b.U16();
            const int id = (flags & 0x10) ? -1 : b.U16();
            b.Text();
            if (id > 0) commands << id;
        }
        return commands;
    }
    b.At = 4 + offset;
    while (b.At + 14 <= Data.size()) {
        const uint32_t type = b.U32();
        b.U32();
        const uint32_t id = b.U32();
        const uint16_t flags = b.U16();
        b.Text();
        b.Align();
        if (flags & 0x01) b.U32(); // a popup's help ID
        else if (!(type & 0x800)) commands << int(id);
    }
    return commands;
}

// The control IDs of a DIALOG or DIALOGEX template, 16-bit as C code sees them.
QList<int> DialogControlIDs(const QByteArray& Data)
{
    TTemplateBytes b{Data};
    const bool extended = b.U16() == 1 && b.U16() == 0xFFFF;
    uint32_t style;
    if (extended) {
        b.At = 8;
        b.U32();
        style = b.U32();
    } else {
        b.At = 0;
        style = b.U32();
        b.U32();
    }
    const int count = b.U16();
    b.At += 8;
    b.NameOrOrdinal(); // menu
    b.NameOrOrdinal(); // class
    b.Text();          // caption
    if (style & 0x40) { // DS_SETFONT
        b.U16();
        if (extended) b.At += 4;
        b.Text();
    }
    QList<int> ids;
    for (int i = 0; i < count && b.More(); ++i) {
        b.Align();
        if (extended) {
            b.At += 12 + 8;
            ids << int(b.U32() & 0xFFFF);
        } else {
            b.At += 8 + 8;
            ids << int(b.U16());
        }
        b.NameOrOrdinal();
        b.NameOrOrdinal();
        b.At += b.U16();
    }
    return ids;
}

} // namespace

TEST_F(NewElementsWindow, NewElementsTakeFreeValuesAndTypedNamesKeepThemInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Name;
        TModuleKind Kind;
    } modules[] = {{"script with the designer's counters", TModuleKind::Script},
                   {"program without counters", TModuleKind::Program},
                   {"new module", TModuleKind::New}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.Name);
        if (m.Kind == TModuleKind::Program && !HasWineModules()) continue;
        const QString file = Open(m.Kind);
        ASSERT_NE(Module(), nullptr);
        auto* menu = First<TMenuResourceItem>();
        auto* table = First<TAcceleratorResourceItem>();
        auto* strings = First<TStringListResourceItem>();
        auto* dialog = First<TDialogResourceItem>();
        ASSERT_TRUE(menu && table && strings && dialog);
        const QSet<int> commands = CommandsInUse(Module());
        QSet<int> controls;
        for (int i = 0; i < dialog->Items()->Count(); ++i) controls << dialog->Items()->Items(i)->IDValue();
        QSet<int> stringIDs;
        for (int i = 0; i < strings->Strings()->Count(); ++i) stringIDs << int(strings->Strings()->Items(i)->IDValue());

        TMade made;
        made.MenuEntry = AddMenuEntry(menu, QStringLiteral("IDM_ADDED"));
        ASSERT_FALSE(HasFatalFailure());
        made.Accelerator = AddAccelerator(table, QStringLiteral("IDM_KEY_ADDED"), QStringLiteral("K"));
        made.String = AddString(strings, QStringLiteral("IDS_ADDED"));
        ASSERT_FALSE(HasFatalFailure());
        made.Control = AddControl(dialog, QStringLiteral("IDC_ADDED"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(made.MenuEntry && made.Accelerator && made.String && made.Control);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();

        const struct {
            const char* What;
            TCustomResourceOrdinalIdentifier* Identifier;
            const char* Symbol;
            QSet<int> InUse;
        } elements[] = {{"menu entry", made.MenuEntry, "IDM_ADDED", commands},
                        {"accelerator", made.Accelerator, "IDM_KEY_ADDED", commands},
                        {"string", made.String, "IDS_ADDED", stringIDs},
                        {"control", made.Control, "IDC_ADDED", controls}};
        for (const auto& e : elements) {
            SCOPED_TRACE(e.What);
            const int value = e.Identifier->GetOrdinal();
            EXPECT_NE(value, 0);
            EXPECT_FALSE(e.InUse.contains(value)) << value;
            TResourceSymbol* symbol = Module()->Symbols()->Find(QString::fromLatin1(e.Symbol));
            ASSERT_NE(symbol, nullptr);
            EXPECT_EQ(e.Identifier->Symbol(), symbol) << "the typed name is bound";
            EXPECT_EQ(symbol->Value().toInt(), value) << "the name keeps the element's value";
        }
        const int menuCommand = made.MenuEntry->GetOrdinal(), keyCommand = made.Accelerator->GetOrdinal();
        EXPECT_NE(menuCommand, keyCommand);
        if (m.Kind == TModuleKind::Script) {
            // The designer's counters give them, and move on.
            EXPECT_EQ(menuCommand, 40002);
            EXPECT_EQ(keyCommand, 40003);
            EXPECT_EQ(made.Control->GetOrdinal(), 1001);
            EXPECT_EQ(Module()->GetNextResourceID(ricCommand, true), 40004);
            EXPECT_EQ(Module()->GetNextResourceID(ricControl, true), 1002);
        } else {
            // As the IDE numbers commands, above every command in use; no counter is added.
            EXPECT_GE(menuCommand, 40001);
            EXPECT_GE(keyCommand, 40001);
            EXPECT_FALSE(Module()->UsesIdentifierCounters());
        }

        // Giving a symbol another value and typing its name again keeps the new value.
        TResourceSymbol* symbol = Module()->Symbols()->Find(QStringLiteral("IDM_ADDED"));
        symbol->SetLiteralValue(QString::number(menuCommand + 100));
        EXPECT_EQ(made.MenuEntry->GetOrdinal(), menuCommand + 100);
        made.MenuEntry->SetID(QStringLiteral("IDM_ADDED"));
        EXPECT_EQ(made.MenuEntry->GetOrdinal(), menuCommand + 100);
        symbol->SetLiteralValue(QString::number(menuCommand));
        EXPECT_EQ(made.MenuEntry->GetOrdinal(), menuCommand);

        Prompts->SaveName = file;
        // The script is written anew from what was compiled: said, and answered OK.
        Prompts->WarningAnswer = true;
        ASSERT_TRUE(Form->SaveFile(m.Kind == TModuleKind::New)) << Prompts->Errors.join('|').toStdString();
        Settle();
        // windres reads back every value the program saved.
        const QString text = Decompiled(windres);
        auto has = [&](const QString& pattern) {
            EXPECT_TRUE(text.contains(QRegularExpression(pattern, QRegularExpression::MultilineOption)))
                << pattern.toStdString() << "\n" << text.toStdString();
        };
        has(QStringLiteral("\"New item\",\\s*%1\\b").arg(menuCommand));
        has(QStringLiteral("^\\s*\\S+,\\s*%1\\b").arg(keyCommand));
        has(QStringLiteral("\\b%1,\\s*\"Added\"").arg(made.String->GetOrdinal()));
        has(QStringLiteral("\"Check\",\\s*%1,").arg(made.Control->GetOrdinal()));

        if (m.Kind != TModuleKind::Script) continue;
        // The header names the values; a program built from the saved script finds the new elements.
        const QString header = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("resource.h"))));
        for (const auto& e : elements)
            EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(QString::fromLatin1(e.Symbol)).arg(e.Identifier->GetOrdinal()))))
                << e.Symbol << "\n" << header.toStdString();
        const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
        const QString wine = FindPeerTool(QStringLiteral("wine64"), {QStringLiteral("/usr/lib/wine")});
        if (gcc.isEmpty() || wine.isEmpty()) continue;
        Write(QStringLiteral("main.c"), MainC);
        const TPeerToolResult object = RunPeerTool(windres, {QStringLiteral("-i"), file, QStringLiteral("-O"), QStringLiteral("coff"),
                                                             QStringLiteral("-o"), Dir.filePath(QStringLiteral("app.o"))},
                                                   60000, Dir.path());
        ASSERT_TRUE(object.Ok()) << object.Describe().toStdString();
        const TPeerToolResult build = RunPeerTool(gcc, {Dir.filePath(QStringLiteral("main.c")), Dir.filePath(QStringLiteral("app.o")),
                                                        QStringLiteral("-o"), Dir.filePath(QStringLiteral("main.exe"))},
                                                  120000, Dir.path());
        ASSERT_TRUE(build.Ok()) << build.Describe().toStdString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        const TPeerToolResult run = RunPeerTool(wine, {Dir.filePath(QStringLiteral("main.exe"))}, 180000, Dir.path(), environment);
        EXPECT_TRUE(run.Ok() && run.Out.contains("OK")) << run.Describe().toStdString() << run.Out.toStdString();
    }
}

// Every road by which an element comes into being gives it a value that no other element and no symbol of
// the project's header holds, in a script with the designer's counters (whose header names values no
// element uses yet), in a program without them and in a new module: a control from the palette, a copy of
// a control pasted into its own dialog (Ctrl+C, Ctrl+V on the dialog), a new toolbar's button and the
// toolbar's own number, a menu entry (Insert), an accelerator entry (Add), a string (Ins in the string
// editor, named there), a new dialog's number and that of its clone (Clone Resource). Saved and read back with the tests' RES reader, each
// new command is held once among the commands of every menu, accelerator table and toolbar together (C
// code sees them side by side), each new control once among its dialog's controls, and none is 0. An
// accelerator entry left without a key is not written. Saved as a script (the program and the new module
// by Save As into a folder of their own), both compilers compile it, and C code that includes only the
// resource.h beside it puts every command and control in one switch with the values the module and its
// symbols held before, the string in another, each new resource's number in one with its type's: a value
// taken twice is a duplicate case, which fails the compile.
TEST_F(NewElementsWindow, EveryRoadGivesAValueNoElementOrSymbolHoldsInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Name;
        TModuleKind Kind;
    } modules[] = {{"script with the designer's counters", TModuleKind::Script},
                   {"program without counters", TModuleKind::Program},
                   {"new module", TModuleKind::New}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.Name);
        if (m.Kind == TModuleKind::Program && !HasWineModules()) continue;
        const QString file = Open(m.Kind);
        ASSERT_NE(Module(), nullptr);
        auto* menu = First<TMenuResourceItem>();
        auto* table = First<TAcceleratorResourceItem>();
        auto* dialog = First<TDialogResourceItem>();
        auto* strings = First<TStringListResourceItem>();
        ASSERT_TRUE(menu && table && dialog && strings);
        // What C code saw before: commands and controls, strings, resource numbers by type, and the
        // values of the project's own symbols.
        QSet<int> symbolValues;
        for (int i = 0; i < Module()->Symbols()->Count(); ++i) {
            const TResourceSymbol* symbol = Module()->Symbols()->Items(i);
            if (!symbol->Hidden() && !symbol->ReadOnly() && symbol->IsNumeric() && !symbol->Symbol().startsWith(QLatin1String("_APS_")))
                symbolValues << (symbol->Value().toInt() & 0xFFFF);
        }
        QSet<int> commandsAndControls = CommandsInUse(Module()) + symbolValues, stringIDs = symbolValues;
        for (int i = 0; i < dialog->Items()->Count(); ++i) commandsAndControls << dialog->Items()->Items(i)->IDValue();
        QMap<QString, QSet<int>> numbers; // by resource type
        for (TCustomResourceItem* item : *Module()->Items()) {
            if (auto* t = qobject_cast<TCustomStringResourceItem*>(item))
                for (int i = 0; i < t->Strings()->Count(); ++i) stringIDs << int(t->Strings()->Items(i)->IDValue());
            if (!item->Parent() && item->NameIsInteger()) numbers[item->ResourceType()] << item->NameInteger();
        }

        TCustomResourceOrdinalIdentifier* control = AddControl(dialog, QString());
        ASSERT_NE(control, nullptr);
        const int controlValue = control->GetOrdinal();
        // The dialog's first control with an ID of its own (labels share -1) that a click selects (no other
        // lies over it) copied and pasted where it is.
        TDialogResourceItemControl* original = nullptr;
        for (int i = 0; i < dialog->Items()->Count() && !original; ++i) {
            TDialogResourceItemControl* c = dialog->Items()->Items(i);
            if (c->IDValue() == 0 || c->IDValue() == 0xFFFF || !Designed(c)) continue;
            Click(Designed(c), Designed(c)->rect().center());
            if (Selected() == QList<TDialogResourceItemControl*>{c}) original = c;
        }
        ASSERT_NE(original, nullptr);
        Key(Qt::Key_C, Qt::ControlModifier);
        Key(Qt::Key_V, Qt::ControlModifier);
        TDialogResourceItemControl* pasted = dialog->Items()->Items(dialog->Items()->Count() - 1);
        ASSERT_NE(pasted, original);
        const int pastedValue = pasted->IDValue();
        EXPECT_NE(pastedValue, int(original->IDValue()));
        EXPECT_NE(std::make_pair(pasted->Left(), pasted->Top()), std::make_pair(original->Left(), original->Top()))
            << "the copy lies beside its original, not hidden under it";

        auto* toolbar = AddKind<TToolbarResourceItem>();
        ASSERT_NE(toolbar, nullptr);
        ASSERT_EQ(toolbar->Buttons()->Count(), 1);
        const int buttonValue = toolbar->Buttons()->Items(0)->Command()->OrdinalValue();
        ASSERT_TRUE(toolbar->NameIsInteger());
        const int toolbarNumber = toolbar->NameInteger();

        TCustomResourceOrdinalIdentifier* entry = AddMenuEntry(menu, QString());
        ASSERT_NE(entry, nullptr);
        const int entryValue = entry->GetOrdinal();
        TCustomResourceOrdinalIdentifier* keyed = AddAccelerator(table, QString(), QStringLiteral("K"));
        ASSERT_NE(keyed, nullptr);
        const int keyedValue = keyed->GetOrdinal();
        TCustomResourceOrdinalIdentifier* keyless = AddAccelerator(table, QString(), QString());
        ASSERT_NE(keyless, nullptr);
        const int keylessValue = keyless->GetOrdinal();
        TCustomResourceOrdinalIdentifier* string = AddString(strings, QStringLiteral("IDS_ROAD"));
        ASSERT_NE(string, nullptr);
        QSet<TCustomResourceItem*> dialogs;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TDialogResourceItem*>(item)) dialogs << item;
        AddKind<TDialogResourceItem>();
        TCustomResourceItem* newDialog = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TDialogResourceItem*>(item) && !dialogs.contains(item)) newDialog = item;
        ASSERT_TRUE(newDialog && newDialog->NameIsInteger());
        // Clone Resource on the new dialog, chosen in the tree.
        dialogs << newDialog;
        Form->FrameAtelier()->SelectResourceItem(newDialog);
        Settle();
        GuardedCall([&] { Form->FrameAtelier()->ItemCommands()->ResourceClone(); });
        Settle();
        TCustomResourceItem* clone = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TDialogResourceItem*>(item) && !dialogs.contains(item)) clone = item;
        ASSERT_TRUE(clone && clone->NameIsInteger());
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();

        Prompts->SaveName = file;
        Prompts->WarningAnswer = true;
        ASSERT_TRUE(Form->SaveFile(m.Kind == TModuleKind::New)) << Prompts->Errors.join('|').toStdString();
        Settle();
        // A script as windres compiles it; the others as the program writes their resources.
        QString res = Dir.filePath(QStringLiteral("back.res"));
        QFile::remove(res);
        if (m.Kind == TModuleKind::Script) {
            const TPeerToolResult run =
                RunPeerTool(windres, {QStringLiteral("-i"), file, QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res},
                            60000, Dir.path());
            ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        } else if (m.Kind == TModuleKind::New) {
            res = file;
        } else {
            Module()->SaveToFile(res);
            Module()->SetFilename(file);
        }
        const std::vector<TResRecord> records = ReadResRecords(ReadAll(res));
        ASSERT_FALSE(records.empty());
        const QString dialogName = dialog->NameIsInteger() ? QStringLiteral("#%1").arg(dialog->NameInteger()) : dialog->NameAsString();
        QList<int> commands, controls;
        bool keyZero = false, toolbarFound = false;
        for (const TResRecord& r : records) {
            if (r.Type == QLatin1String("#4")) commands << MenuCommands(r.Data);
            if (r.Type == QLatin1String("#9"))
                for (qsizetype at = 0; at + 8 <= r.Data.size(); at += 8) {
                    TTemplateBytes b{r.Data, at};
                    b.U16();
                    keyZero = keyZero || b.U16() == 0;
                    commands << b.U16();
                }
            if (r.Type == QLatin1String("#241")) {
                TTemplateBytes b{r.Data, 6};
                const int count = b.U16();
                for (int i = 0; i < count; ++i)
                    if (const int id = b.U16()) commands << id;
                toolbarFound = toolbarFound || r.Name == QStringLiteral("#%1").arg(toolbarNumber);
            }
            if (r.Type == QLatin1String("#5") && r.Name == dialogName && r.Language == uint16_t(dialog->Language()))
                controls = DialogControlIDs(r.Data);
        }
        EXPECT_TRUE(toolbarFound) << "the toolbar is saved under its number " << toolbarNumber;
        EXPECT_FALSE(keyZero) << "an entry without a key was written";
        EXPECT_EQ(commands.count(keylessValue), 0) << "the entry without a key is written";
        const struct {
            const char* What;
            int Value;
            const QList<int>& Among;
        } made[] = {{"control from the palette", controlValue, controls},
                    {"pasted control", pastedValue, controls},
                    {"toolbar button", buttonValue, commands},
                    {"menu entry", entryValue, commands},
                    {"accelerator entry", keyedValue, commands}};
        for (const auto& e : made) {
            SCOPED_TRACE(e.What);
            EXPECT_NE(e.Value, 0);
            EXPECT_EQ(e.Among.count(e.Value), 1) << e.Value;
        }
        // C code that names an element by its symbol where it has one.
        const auto label = [](const TCustomResourceIdentifier* Identifier, int Value) {
            return Identifier && Identifier->Symbol() ? Identifier->Symbol()->Symbol() : QString::number(Value);
        };
        const struct {
            const char* Switch;
            QSet<int> Before;
            QStringList Made;
        } switches[] = {
            {"commands_and_controls", commandsAndControls,
             {label(control, controlValue), label(pasted->ID(), pastedValue), label(toolbar->Buttons()->Items(0)->Command(), buttonValue),
              label(entry, entryValue), label(keyed, keyedValue)}},
            {"strings", stringIDs, {label(string, string->GetOrdinal())}},
            {"toolbars", numbers.value(toolbar->ResourceType()) + symbolValues, {QString::number(toolbarNumber)}},
            {"dialogs", numbers.value(newDialog->ResourceType()) + symbolValues,
             {QString::number(newDialog->NameInteger()), QString::number(clone->NameInteger())}},
        };
        QString c = QStringLiteral("#include \"resource.h\"\n");
        for (const auto& w : switches) {
            c += QStringLiteral("int %1(int id)\n{\n    switch (id) {\n").arg(QString::fromLatin1(w.Switch));
            for (const int value : w.Before) c += QStringLiteral("    case %1:\n").arg(value);
            for (const QString& made : w.Made) c += QStringLiteral("    case %1:\n").arg(made);
            c += QStringLiteral("        return 1;\n    }\n    return 0;\n}\n");
        }
        QString script = file;
        if (m.Kind != TModuleKind::Script) {
            script = Dir.filePath(QStringLiteral("%1/saved.rc").arg(m.Kind == TModuleKind::New ? "new" : "program"));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(script).absolutePath()));
            Prompts->SaveName = script;
            ASSERT_TRUE(Form->SaveFile(true)) << Prompts->Errors.join('|').toStdString();
            Settle();
        }
        const QString folder = QFileInfo(script).absolutePath();
        EXPECT_TRUE(QString::fromLatin1(ReadAll(script)).contains(QStringLiteral("#include \"resource.h\"")));
        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
            if (tool.isEmpty() && compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
            if (tool.isEmpty()) continue;
            const QString compiled = QDir(folder).filePath(QStringLiteral("compiled.res"));
            const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, script, compiled), 60000, folder);
            EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
            EXPECT_FALSE(ReadResRecords(ReadAll(compiled)).empty());
        }
        const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
        if (!gcc.isEmpty()) {
            const QString source = QDir(folder).filePath(QStringLiteral("ids.c"));
            ASSERT_TRUE(WriteAll(source, c.toLatin1()));
            const TPeerToolResult compiled = RunPeerTool(gcc, {QStringLiteral("-fsyntax-only"), source}, 60000, folder);
            EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString() << "\n" << ReadAll(QDir(folder).filePath(QStringLiteral("resource.h"))).toStdString();
        }

        if (m.Kind != TModuleKind::Script) continue;
        // The header's names: none of them stands for a new element's value or the new toolbar's number.
        const QString header = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("resource.h"))));
        QMap<int, QString> named;
        const QRegularExpression define(QStringLiteral("^#define\\s+(\\w+)\\s+(\\d+)\\s*$"), QRegularExpression::MultilineOption);
        for (auto i = define.globalMatch(header); i.hasNext();) {
            const QRegularExpressionMatch d = i.next();
            if (!d.captured(1).startsWith(QStringLiteral("_APS_"))) named.insert(d.captured(2).toInt(), d.captured(1));
        }
        ASSERT_TRUE(named.contains(1002) && named.contains(40004)) << header.toStdString();
        for (const auto& e : made) EXPECT_FALSE(named.contains(e.Value)) << e.What << ": " << named.value(e.Value).toStdString();
        EXPECT_FALSE(named.contains(toolbarNumber)) << named.value(toolbarNumber).toStdString();
    }
}

// A name in the form of the project's symbols typed for a new resource in the tree (F2, the name, Enter)
// becomes a symbol of a number no other dialog and no symbol holds, the dialog bound to it, as a name
// typed for a menu entry or control does. Saved as a script, the header defines it: C code that includes
// the header and names the dialog compiles; the script names the dialog by it and windres compiles it.
TEST_F(NewElementsWindow, ANameTypedForANewResourceBecomesItsSymbolInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
    if (windres.isEmpty() || gcc.isEmpty()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    Open(TModuleKind::Script);
    QSet<TCustomResourceItem*> before;
    for (TCustomResourceItem* item : *Module()->Items()) before << item;
    GuardedCall([&] { Form->FrameAtelier()->ItemCommands()->ResourceAddKind(TDialogResourceItem::ClassInfo()); });
    Settle();
    TDialogResourceItem* dialog = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (auto* d = qobject_cast<TDialogResourceItem*>(item); d && !before.contains(item)) dialog = d;
    ASSERT_NE(dialog, nullptr);
    TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
    TCustomTreeNodeResourceItem* node = Form->FrameAtelier()->FindItemNode(dialog);
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);
    tree->setFocus();
    Settle();
    QTest::keyClick(tree, Qt::Key_F2);
    QWidget* edit = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(edit), nullptr);
    qobject_cast<QLineEdit*>(edit)->selectAll();
    QTest::keyClicks(edit, QStringLiteral("IDD_LOGIN"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();

    TResourceSymbol* symbol = Module()->Symbols()->Find(QStringLiteral("IDD_LOGIN"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(dialog->ID()->Symbol(), symbol);
    ASSERT_TRUE(dialog->NameIsInteger());
    const int number = dialog->NameInteger();
    EXPECT_EQ(symbol->Value().toInt(), number);
    EXPECT_EQ(node->text(0), QStringLiteral("IDD_LOGIN"));
    // IDD_MAIN's 100 and IDB_SPARE's 101 are taken.
    EXPECT_NE(number, 100);
    EXPECT_NE(number, 101);

    const QString script = Dir.filePath(QStringLiteral("app.rc"));
    Prompts->SaveName = script;
    Prompts->WarningAnswer = true;
    ASSERT_TRUE(Form->SaveFile(false)) << Prompts->Errors.join('|').toStdString();
    const QString header = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("resource.h"))));
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+IDD_LOGIN\\s+%1\\b").arg(number)))) << header.toStdString();
    EXPECT_TRUE(QString::fromLatin1(ReadAll(script)).contains(QRegularExpression(QStringLiteral("^IDD_LOGIN\\s+DIALOG"), QRegularExpression::MultilineOption)))
        << ReadAll(script).toStdString();
    Write(QStringLiteral("login.c"), "#include \"resource.h\"\nint login_dialog(void) { return IDD_LOGIN; }\n");
    const TPeerToolResult compiled = RunPeerTool(gcc, {QStringLiteral("-fsyntax-only"), Dir.filePath(QStringLiteral("login.c"))}, 60000, Dir.path());
    EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
    const QString res = Dir.filePath(QStringLiteral("login.res"));
    const TPeerToolResult run =
        RunPeerTool(windres, {QStringLiteral("-i"), script, QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res}, 60000, Dir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    bool found = false;
    for (const TResRecord& r : ReadResRecords(ReadAll(res)))
        found = found || (r.Type == QLatin1String("#5") && r.Name == QStringLiteral("#%1").arg(number));
    EXPECT_TRUE(found) << "the dialog compiles under its number";
}

// Images added to an icon group in a language (Add variant, Clone, Add from file with PNG pictures as the
// bitmap editor opens them) are in the group's language, so a tool that extracts the group finds every
// one. A 256-pixel PNG stays a PNG image; a smaller one becomes the group's usual bitmap image.
TEST_F(NewElementsWindow, IconGroupMembersTakeTheGroupsLanguageAndTheGroupExtractsInterop)
{
    const QString wrestool = FindPeerTool(QStringLiteral("wrestool"));
    const QString icotool = FindPeerTool(QStringLiteral("icotool"));
    if (wrestool.isEmpty() || icotool.isEmpty()) GTEST_SKIP() << "wrestool or icotool is not installed";
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    auto png = [&](const char* Name, int Side) {
        QImage image(Side, Side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int i = 0; i < Side; ++i) image.setPixel(i, i, qRgba(200, 20, 20, 255));
        const QString path = Dir.filePath(QString::fromLatin1(Name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    };
    const QString large = png("large.png", 256), small = png("small.png", 48);
    // The icon is made in a program, as a person makes one for theirs.
    const QString program = Open(TModuleKind::Program);
    QSet<TCustomResourceItem*> groups;
    for (TCustomResourceItem* item : *Module()->Items())
        if (qobject_cast<TIconGroupResourceItem*>(item)) groups << item;
    TAtelierItemCommands* commands = Form->FrameAtelier()->ItemCommands();
    GuardedCall([&] { commands->ResourceAddKind(TIconResourceItem::ClassInfo()); });
    Settle();
    TCustomResourceItem* group = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (qobject_cast<TIconGroupResourceItem*>(item) && !groups.contains(item)) group = item;
    ASSERT_NE(group, nullptr);
    group->SetLanguage(TLanguageID(0x0409));
    ASSERT_EQ(group->Items()->Count(), 1);
    EXPECT_EQ(uint16_t(group->Items()->Items(0)->Language()), 0x0409) << "the first image follows its group";
    EditInWindow(*Form, group);
    // A click on the image's variant button.
    Form->FrameAtelier()->SelectChild(group->Items()->Items(0));
    Settle();
    ASSERT_EQ(Form->FrameAtelier()->ChildResourceItem(), group->Items()->Items(0));
    GuardedCall([&] { commands->ChildAdd(); });
    Settle();
    GuardedCall([&] { commands->ChildClone(); });
    Settle();
    Prompts->OpenNames = {large, small};
    GuardedCall([&] { commands->ChildAddLoad(); });
    Settle();
    EXPECT_TRUE(Prompts->LastOpen.Filter.contains(QStringLiteral("*.png"))) << Prompts->LastOpen.Filter.toStdString();
    EXPECT_TRUE(Prompts->LastOpen.Filter.contains(QStringLiteral("*.ico"))) << Prompts->LastOpen.Filter.toStdString();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_EQ(group->Items()->Count(), 5);
    for (TCustomResourceItem* member : *group->Items())
        EXPECT_EQ(uint16_t(member->Language()), 0x0409) << member->FriendlyName().toStdString();
    auto* loadedLarge = qobject_cast<TCustomIconCursorResourceItem*>(group->Items()->Items(3));
    auto* loadedSmall = qobject_cast<TCustomIconCursorResourceItem*>(group->Items()->Items(4));
    ASSERT_TRUE(loadedLarge && loadedSmall);
    EXPECT_EQ(loadedLarge->Width(), 256);
    EXPECT_EQ(loadedLarge->Compression(), icPNG);
    EXPECT_TRUE(loadedLarge->ResourceData().startsWith("\x89PNG"));
    EXPECT_EQ(loadedSmall->Width(), 48);
    EXPECT_EQ(loadedSmall->Compression(), icBMP);
    EXPECT_EQ(loadedSmall->ColorDepth(), 32);

    Prompts->SaveName = program;
    ASSERT_TRUE(Form->SaveFile(false)) << Prompts->Errors.join('|').toStdString();
    Settle();
    const QString ico = Dir.filePath(QStringLiteral("extracted.ico"));
    const TPeerToolResult extracted =
        RunPeerTool(wrestool, {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"), QStringLiteral("-n"),
                               group->NameAsString(), QStringLiteral("-o"), ico, program});
    ASSERT_TRUE(extracted.Ok()) << extracted.Describe().toStdString();
    const TPeerToolResult listed = RunPeerTool(icotool, {QStringLiteral("-l"), ico});
    ASSERT_TRUE(listed.Ok()) << listed.Describe().toStdString();
    EXPECT_EQ(listed.Out.count("--width=32 --height=32"), 3) << listed.Out.toStdString();
    EXPECT_EQ(listed.Out.count("--width=256 --height=256"), 1) << listed.Out.toStdString();
    EXPECT_EQ(listed.Out.count("--width=48 --height=48"), 1) << listed.Out.toStdString();
}

// A script that compiles cleanly opens without a word about the compiler, and its Identifiers editor
// lists the script's own symbols first, the locked ones of the system's headers after them.
TEST_F(NewElementsWindow, ScriptOpensQuietlyAndListsItsOwnSymbolsFirst)
{
    koAtelierSymbols_Initialize();
    TFinally finalize([] { koAtelierSymbols_Finalize(); });
    Open(TModuleKind::Script);
    Form->FlushMessages();
    QStringList messages;
    for (int i = 0; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
    EXPECT_FALSE(messages.join('|').contains(QStringLiteral("compiler not found"))) << messages.join('|').toStdString();
    EXPECT_FALSE(messages.join('|').contains(QStringLiteral("embedded"))) << messages.join('|').toStdString();

    GuardedCall([&] { Form->FrameAtelier()->ItemCommands()->ResourceAddKind(TSymbolsResourceItem::ClassInfo()); });
    Settle();
    TSymbolsResourceItem* item = nullptr;
    for (TCustomResourceItem* i : *Module()->Items())
        if (auto* symbols = qobject_cast<TSymbolsResourceItem*>(i)) item = symbols;
    ASSERT_NE(item, nullptr);
    IResourceItemEditorPtr editor = EditInWindow(*Form, item);
    auto* frame = editor ? dynamic_cast<TFrameAtelierSymbols*>(editor->GetControl()) : nullptr;
    ASSERT_NE(frame, nullptr);
    QTreeWidget* list = frame->ListViewSymbols;
    ASSERT_GT(list->topLevelItemCount(), 10) << "the system's symbols are listed too";
    QStringList order;
    int firstLocked = -1, lastOwn = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const TResourceSymbol* symbol = frame->RowSymbol(list->topLevelItem(i));
        ASSERT_NE(symbol, nullptr);
        if (symbol->ReadOnly()) {
            if (firstLocked < 0) firstLocked = i;
        } else lastOwn = i;
        if (firstLocked < 0) order << symbol->Symbol();
    }
    ASSERT_GE(firstLocked, 0) << "a system header's symbols are locked";
    EXPECT_LT(lastOwn, firstLocked);
    // The script's header, before every locked one.
    for (const char* name : {"IDD_MAIN", "IDR_MAIN", "IDC_FIRST", "IDM_OPEN", "IDS_TITLE"})
        EXPECT_TRUE(order.contains(QString::fromLatin1(name))) << name << ": " << order.join(' ').toStdString();
}

} // namespace new_elements_window_test
