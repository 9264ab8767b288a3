// New elements made as a person makes them in the real main window, in a script whose header keeps the
// designer's counters, in a program without them and in a new module: a menu entry (Insert in the menu
// editor), an accelerator entry (Add of the collection editor opened from the Properties pane), a string
// (Ins in the string editor) and a control (a click on the palette, then on the dialog). Each takes a value of its own that no
// element of its kind uses, never 0; a name typed for it becomes a symbol of that value. Saved, windres
// reads every value back, and a program built from the saved script finds the new elements by name.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "../platform/WineModules.h"
#include "../views/MenuTesting.h"
#include "designer/koDesignCollectionEditor.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemBitmap.h"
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
#include "views/koResourceViewAccelerator.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewToolbar.h"

#include <QDirIterator>
#include <QListWidget>
#include <QtEndian>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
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

// A program built with the saved resources prints what C code sees of them through the Win32 API, every
// language of each: "command <id>" for every menu entry (LoadMenuIndirectW), accelerator and toolbar
// button, "control <dialog>/<language> <id>" for every control of a dialog template.
const char* const IdsC = R"C(#include <windows.h>
#include <stdio.h>

static const BYTE* Skip(const BYTE* p, const BYTE* end)
{
    if (p + 2 <= end && *(const WORD*)p == 0xFFFF) return p + 4;
    while (p + 2 <= end && *(const WORD*)p) p += 2;
    return p + 2;
}
static void Menu(HMENU menu)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        HMENU sub = GetSubMenu(menu, i);
        MENUITEMINFOW info = {sizeof info, MIIM_FTYPE | MIIM_ID};
        if (sub) Menu(sub);
        else if (GetMenuItemInfoW(menu, i, TRUE, &info) && !(info.fType & MFT_SEPARATOR)) printf("command %u\n", info.wID & 0xFFFF);
    }
}
static BOOL CALLBACK Language(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR unused)
{
    HRSRC found = FindResourceExW(module, type, name, language);
    const BYTE* base = found ? (const BYTE*)LockResource(LoadResource(module, found)) : NULL;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    const BYTE* end = base + size;
    if (!base) { printf("FAIL load\n"); return TRUE; }
    if (type == RT_MENU) {
        HMENU menu = LoadMenuIndirectW(base);
        if (!menu) { printf("FAIL menu\n"); return TRUE; }
        Menu(menu);
        DestroyMenu(menu);
    } else if (type == RT_ACCELERATOR) {
        for (const BYTE* at = base; at + 8 <= end; at += 8) printf("command %u\n", *(const WORD*)(at + 4));
    } else if (type == MAKEINTRESOURCEW(241)) {
        /* Version 1 with 16-bit fields; windres lays a TOOLBAR statement out in 32-bit fields without one. */
        const WORD* words = (const WORD*)base;
        const DWORD* dwords = (const DWORD*)base;
        if (size >= 8 && words[0] == 1) {
            for (int i = 0; i < words[3] && 10 + 2 * i <= (int)size; ++i)
                if (words[4 + i]) printf("command %u\n", words[4 + i]);
        } else {
            for (DWORD i = 0; size >= 12 && i < dwords[2] && 16 + 4 * i <= size; ++i)
                if (dwords[3 + i]) printf("command %u\n", (unsigned)(dwords[3 + i] & 0xFFFF));
        }
    } else if (size >= 18) {
        char label[64];
        if (IS_INTRESOURCE(name)) sprintf(label, "#%u", (unsigned)(ULONG_PTR)name);
        else WideCharToMultiByte(CP_ACP, 0, name, -1, label, sizeof label, NULL, NULL);
        const BOOL extended = ((const WORD*)base)[1] == 0xFFFF;
        const DWORD style = *(const DWORD*)(base + (extended ? 12 : 0));
        const int count = *(const WORD*)(base + (extended ? 16 : 8));
        const BYTE* at = Skip(Skip(Skip(base + (extended ? 26 : 18), end), end), end);
        if (style & DS_SETFONT) at = Skip(at + (extended ? 6 : 2), end);
        for (int i = 0; i < count && at < end; ++i) {
            at = base + (((at - base) + 3) & ~3);
            const DWORD id = extended ? *(const DWORD*)(at + 20) : *(const WORD*)(at + 16);
            at = Skip(Skip(at + (extended ? 24 : 18), end), end);
            at += 2 + *(const WORD*)at;
            printf("control %s/%u %u\n", label, language, id & 0xFFFF);
        }
    }
    return TRUE;
}
static BOOL CALLBACK Name(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR unused)
{
    return EnumResourceLanguagesW(module, type, name, Language, 0);
}
int main(void)
{
    HMODULE module = GetModuleHandleW(NULL);
    LPCWSTR types[] = {RT_MENU, RT_ACCELERATOR, MAKEINTRESOURCEW(241), RT_DIALOG};
    for (int i = 0; i < 4; ++i) EnumResourceNamesW(module, types[i], Name, 0);
    printf("end\n");
    return 0;
}
)C";

enum class TModuleKind { Script, Program, New };

// What was made in one module: the four new elements' identifiers.
struct TMade {
    TCustomResourceOrdinalIdentifier* MenuEntry = nullptr;
    TCustomResourceOrdinalIdentifier* Accelerator = nullptr;
    TCustomResourceOrdinalIdentifier* String = nullptr;
    TCustomResourceOrdinalIdentifier* Control = nullptr;
};

class NewElementsWindow : public ScriptGesturesFixture {
protected:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        koAtelierMenu_Initialize();
        koAtelierStrings_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierStrings_Finalize();
        koAtelierMenu_Finalize();
        ScriptGesturesFixture::TearDown();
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
        // The menu's Icon entry makes an icon group with its first image.
        if constexpr (std::is_same_v<T, TIconGroupResourceItem>) AddFromMenu(TIconResourceItem::ClassInfo());
        else AddFromMenu(T::ClassInfo());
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
    // The item chosen in the tree, the button of its List row in the Properties pane, Add in the collection
    // editor that opens; the new element shows in the pane. Back in the main window (a click there makes it
    // the active window again), the rows are typed in the pane, then the collection editor is closed.
    template <class TElement>
    TElement* AddInList(TCustomResourceItem* Item, TCustomResourceItemItems* Elements, const QString& List,
                        const std::vector<std::pair<QString, QString>>& Typed)
    {
        EditInWindow(*Form, Item);
        const int count = Elements->Count();
        const int row = Pane()->RowOf(List);
        EXPECT_GE(row, 0);
        if (row < 0) return nullptr;
        Pane()->MakeVisible(row);
        Click(Pane()->viewport(), Pane()->ValueRect(row).center());
        TRunTimeObjectInspectorEdit* edit = Pane()->Editor();
        EXPECT_TRUE(edit && edit->Button());
        if (!edit || !edit->Button()) return nullptr;
        QTest::mouseClick(edit->Button(), Qt::LeftButton);
        Settle();
        TRunTimeCollectionEditor* entries = TRunTimeCollectionEditor::Find(Item, List);
        EXPECT_NE(entries, nullptr);
        if (!entries) return nullptr;
        QWidget* add = entries->ToolbarButtons->widgetForAction(entries->ActionAddItem);
        EXPECT_NE(add, nullptr);
        if (add) QTest::mouseClick(add, Qt::LeftButton);
        Settle();
        EXPECT_EQ(Elements->Count(), count + 1);
        if (Elements->Count() != count + 1) return nullptr;
        auto* element = static_cast<TElement*>(Elements->Item(count));
        EXPECT_EQ(Pane()->Instance(), element);
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
        for (const auto& [rowName, text] : Typed)
            if (!text.isEmpty()) TypeInPane(rowName, text);
        entries->close();
        Settle();
        return element;
    }
    // A new accelerator entry from the table's Accelerators list, its key and name typed.
    TCustomResourceOrdinalIdentifier* AddAccelerator(TAcceleratorResourceItem* Table, const QString& Name, const QString& Key)
    {
        auto* entry = AddInList<TAcceleratorItem>(Table, Table->Accelerators(), QStringLiteral("Accelerators"),
                                                  {{QStringLiteral("Shortcut"), Key}, {QStringLiteral("Command"), Name}});
        return entry ? entry->Command() : nullptr;
    }
    // A new top-level menu entry from the menu's Items list: the bar's empty end clicked in the menu editor
    // first, so that the pane shows the menu rather than an entry chosen before.
    TCustomResourceOrdinalIdentifier* AddMenuEntryFromList(TMenuResourceItem* Menu)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Menu);
        auto* frame = editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        TActionMainMenuBar* bar = frame->GetView()->ActionMainMenuBar;
        Click(bar, QPoint(bar->width() - 4, bar->height() / 2));
        EXPECT_EQ(Pane()->Instance(), Menu) << "the pane does not show the menu";
        auto* entry = AddInList<TResourceMenuItem>(Menu, Menu->Items(), QStringLiteral("Items"), {});
        if (!entry) return nullptr;
        // A caption a person sees, as the bar's new entries have.
        EXPECT_EQ(entry->Caption(), QStringLiteral("New item"));
        return entry->ID();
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
        // Over the name the new string was given.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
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
    // The palette's check box clicked with Shift held, then Count clicks on the dialog's upper right
    // quarter, each placing one more control, and Esc to stop: the new controls' IDs.
    QList<int> AddControlsWithShift(TDialogResourceItem* Dialog, int Count)
    {
        Edit(Dialog);
        const int count = Dialog->Items()->Count();
        QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(4));
        EXPECT_NE(button, nullptr);
        if (!button) return {};
        Click(button, button->rect().center(), Qt::ShiftModifier);
        for (int i = 0; i < Count; ++i)
            Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(Dialog->Width() * (2 + i) / (3 + Count), Editor->DLU()),
                                               DialogUnitsToPixelsY(Dialog->Height() / 4, Editor->DLU()) + Editor->MenuOffset()));
        Key(Qt::Key_Escape);
        EXPECT_EQ(Dialog->Items()->Count(), count + Count) << "Shift held did not keep the control to place";
        QList<int> values;
        for (int i = count; i < Dialog->Items()->Count(); ++i) values << Dialog->Items()->Items(i)->IDValue();
        return values;
    }
    // The editor's Insert menu (the drop-down of the mode button on its tool bar): a check box chosen there
    // with a click, then a click on the dialog's lower left quarter.
    TCustomResourceOrdinalIdentifier* InsertControlFromMenu(TDialogResourceItem* Dialog)
    {
        Edit(Dialog);
        const int count = Dialog->Items()->Count();
        QWidget* button = Editor->ToolBar()->widgetForAction(Editor->ActionMouseMode);
        QAction* check = Editor->PaletteAction(4);
        EXPECT_TRUE(button && check);
        if (!button || !check) return nullptr;
        // The menu runs a loop of its own while it is open: the click on its entry comes from a timer.
        bool chosen = false;
        QTimer::singleShot(0, qApp, [&] {
            QMenu* menu = nullptr;
            for (int i = 0; i < 200 && !menu; ++i) {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) QTest::qWait(5);
            }
            if (!menu) return;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(check).center());
            chosen = true;
        });
        Click(button, button->rect().center());
        EXPECT_TRUE(chosen) << "the Insert menu did not open";
        // The closed menu hands the activation back to the main window, as the platform would.
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(Dialog->Width() / 4, Editor->DLU()),
                                           DialogUnitsToPixelsY(Dialog->Height() * 3 / 4, Editor->DLU()) + Editor->MenuOffset()));
        EXPECT_EQ(Dialog->Items()->Count(), count + 1);
        if (Dialog->Items()->Count() != count + 1) return nullptr;
        return Dialog->Items()->Items(count)->ID();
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

// The commands of a toolbar resource, separators left out: version 1 with 16-bit fields as the program
// and Windows' loaders lay it out, or the 32-bit fields without a version windres makes of a TOOLBAR
// statement.
QList<int> ToolbarCommands(const QByteArray& Data)
{
    TTemplateBytes b{Data};
    QList<int> commands;
    if (b.U16() == 1) {
        b.At = 6;
        const int count = b.U16();
        for (int i = 0; i < count && b.More(); ++i)
            if (const int id = b.U16()) commands << id;
        return commands;
    }
    b.At = 8;
    const uint32_t count = b.U32();
    for (uint32_t i = 0; i < count && b.More(); ++i)
        if (const int id = int(b.U32() & 0xFFFF)) commands << id;
    return commands;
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

        // A program's file keeps numbers only: its new elements are not named (a name is refused there).
        const bool named = m.Kind != TModuleKind::Program;
        const auto name = [&](const char* Text) { return named ? QString::fromLatin1(Text) : QString(); };
        TMade made;
        made.MenuEntry = AddMenuEntry(menu, name("IDM_ADDED"));
        ASSERT_FALSE(HasFatalFailure());
        made.Accelerator = AddAccelerator(table, name("IDM_KEY_ADDED"), QStringLiteral("K"));
        made.String = AddString(strings, name("IDS_ADDED"));
        ASSERT_FALSE(HasFatalFailure());
        made.Control = AddControl(dialog, name("IDC_ADDED"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(made.MenuEntry && made.Accelerator && made.String && made.Control);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        if (!named) {
            // Typed in the Properties pane, a name is refused with the reason; the control keeps its number.
            TCustomResourceOrdinalIdentifier* refused = made.Control;
            const int value = refused->GetOrdinal();
            TypeInPane(QStringLiteral("ID"), QStringLiteral("IDC_NAMED"));
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(refused->GetOrdinal(), value);
            EXPECT_EQ(Prompts->Errors.filter(QStringLiteral("keeps no symbol names")).size(), 1) << Prompts->Errors.join('|').toStdString();
            EXPECT_TRUE(refused->Identifier().isEmpty());
            EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("IDC_NAMED")), nullptr);
            Prompts->Errors.clear();
        }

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
            if (!named) continue;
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
        if (named) {
            TResourceSymbol* symbol = Module()->Symbols()->Find(QStringLiteral("IDM_ADDED"));
            ASSERT_NE(symbol, nullptr);
            symbol->SetLiteralValue(QString::number(menuCommand + 100));
            EXPECT_EQ(made.MenuEntry->GetOrdinal(), menuCommand + 100);
            made.MenuEntry->SetID(QStringLiteral("IDM_ADDED"));
            EXPECT_EQ(made.MenuEntry->GetOrdinal(), menuCommand + 100);
            symbol->SetLiteralValue(QString::number(menuCommand));
            EXPECT_EQ(made.MenuEntry->GetOrdinal(), menuCommand);
        }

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
// element uses yet), in a program without them and in a new module: a control from the palette, two placed
// one after another with Shift held on the palette's button, a copy of
// a control pasted into its own dialog (Ctrl+C, Ctrl+V on the dialog), a new toolbar's button and the
// toolbar's own number, a menu entry (Insert), an accelerator entry (Add), a string (Ins in the string
// editor, named there), a new dialog's number and that of its clone (Clone Resource). Saved and read back with the tests' RES reader, each
// new command is held once among the commands of every menu, accelerator table and toolbar together (C
// code sees them side by side), each new control once among its dialog's controls, and none is 0. An
// accelerator entry left without a key stops the save, named, until it is given its key. Saved as a script (the program and the new module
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
    // A program per row, built from the saved script and run under wine after the last row.
    struct TRunRow {
        QString Name;
        QString Program;
        QString Dialog; // as the program names it: "#<number>" or its name, "/", its language
        QList<int> Commands, Controls; // the new ones
    };
    std::vector<TRunRow> runs;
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
        TCustomResourceOrdinalIdentifier* inserted = InsertControlFromMenu(dialog);
        ASSERT_NE(inserted, nullptr);
        const int insertedValue = inserted->GetOrdinal();
        const QList<int> several = AddControlsWithShift(dialog, 2);
        ASSERT_EQ(several.size(), 2);
        // The dialog's first control with an ID of its own (labels share -1) that a person sees and can click,
        // copied and pasted where it is. It is scrolled into view, as they scroll to it, and clicked in the
        // middle of its part inside the dialog (a combo box's list reaches past a short dialog's bottom)
        // where no other control lies over it.
        auto* designArea = qobject_cast<QScrollArea*>(Editor->PanelDesigner());
        ASSERT_NE(designArea, nullptr);
        const auto shownMiddle = [&](QWidget* Designed) {
            designArea->ensureWidgetVisible(Designed);
            Settle();
            const QRect shown = Designed->geometry() & Designed->parentWidget()->rect();
            return shown.isEmpty() ? QPoint(-1, -1) : Designed->mapFromParent(shown.center());
        };
        TDialogResourceItemControl* original = nullptr;
        for (int i = 0; i < dialog->Items()->Count() && !original; ++i) {
            TDialogResourceItemControl* c = dialog->Items()->Items(i);
            QWidget* designed = Designed(c);
            if (c->IDValue() == 0 || c->IDValue() == 0xFFFF || !designed) continue;
            const QPoint middle = shownMiddle(designed);
            QWidget* seen = Form->childAt(At(designed, middle));
            if (!designed->rect().contains(middle) || (seen != designed && !designed->isAncestorOf(seen))) continue;
            Click(designed, middle);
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
        // The original chosen again and duplicated (Ctrl+D): the clipboard plays no part.
        Click(Designed(original), shownMiddle(Designed(original)));
        ASSERT_TRUE(Selected() == QList<TDialogResourceItemControl*>{original});
        Key(Qt::Key_D, Qt::ControlModifier);
        TDialogResourceItemControl* duplicated = dialog->Items()->Items(dialog->Items()->Count() - 1);
        ASSERT_NE(duplicated, pasted) << "Ctrl+D made no copy";
        const int duplicatedValue = duplicated->IDValue();
        EXPECT_TRUE(Selected() == QList<TDialogResourceItemControl*>{duplicated}) << "the copy is chosen, as a pasted one is";
        EXPECT_NE(std::make_pair(duplicated->Left(), duplicated->Top()), std::make_pair(pasted->Left(), pasted->Top()))
            << "the second copy lies beside the first";

        auto* toolbar = AddKind<TToolbarResourceItem>();
        ASSERT_NE(toolbar, nullptr);
        ASSERT_EQ(toolbar->Buttons()->Count(), 1);
        const int buttonValue = toolbar->Buttons()->Items(0)->Command()->OrdinalValue();
        ASSERT_TRUE(toolbar->NameIsInteger());
        const int toolbarNumber = toolbar->NameInteger();

        TCustomResourceOrdinalIdentifier* entry = AddMenuEntry(menu, QString());
        ASSERT_NE(entry, nullptr);
        const int entryValue = entry->GetOrdinal();
        TCustomResourceOrdinalIdentifier* listed = AddMenuEntryFromList(menu);
        ASSERT_NE(listed, nullptr);
        const int listedValue = listed->GetOrdinal();
        TCustomResourceOrdinalIdentifier* keyed = AddAccelerator(table, QString(), QStringLiteral("K"));
        ASSERT_NE(keyed, nullptr);
        const int keyedValue = keyed->GetOrdinal();
        TCustomResourceOrdinalIdentifier* keyless = AddAccelerator(table, QString(), QString());
        ASSERT_NE(keyless, nullptr);
        const int keylessValue = keyless->GetOrdinal();
        // A program's file keeps numbers only: no name there.
        TCustomResourceOrdinalIdentifier* string =
            AddString(strings, m.Kind == TModuleKind::Program ? QString() : QStringLiteral("IDS_ROAD"));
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
        // The entry left without a key stops the save, named; given its key, it is saved with the rest.
        Prompts->Errors.clear();
        GuardedCall([&] { Form->SaveFile(m.Kind == TModuleKind::New); });
        Settle();
        ASSERT_EQ(Prompts->Errors.size(), 1);
        EXPECT_TRUE(Prompts->Errors[0].contains(QStringLiteral("has no key"))) << Prompts->Errors[0].toStdString();
        Prompts->Errors.clear();
        ASSERT_EQ(table->Accelerators()->Items(table->Accelerators()->Count() - 1)->Command(), keyless);
        ShowCollectionEntry(table, QStringLiteral("Accelerators"), table->Accelerators()->Count() - 1);
        ASSERT_FALSE(HasFatalFailure());
        TypeInPane(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+J"));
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
                commands << ToolbarCommands(r.Data);
                toolbarFound = toolbarFound || r.Name == QStringLiteral("#%1").arg(toolbarNumber);
            }
            if (r.Type == QLatin1String("#5") && r.Name == dialogName && r.Language == uint16_t(dialog->Language()))
                controls = DialogControlIDs(r.Data);
        }
        EXPECT_TRUE(toolbarFound) << "the toolbar is saved under its number " << toolbarNumber;
        EXPECT_FALSE(keyZero) << "an entry without a key was written";
        EXPECT_EQ(commands.count(keylessValue), 1) << "the entry given its key after the save stopped";
        const struct {
            const char* What;
            int Value;
            const QList<int>& Among;
        } made[] = {{"control from the palette", controlValue, controls},
                    {"control from the Insert menu", insertedValue, controls},
                    {"first control placed with Shift held", several[0], controls},
                    {"second control placed with Shift held", several[1], controls},
                    {"pasted control", pastedValue, controls},
                    {"duplicated control", duplicatedValue, controls},
                    {"toolbar button", buttonValue, commands},
                    {"menu entry", entryValue, commands},
                    {"menu entry from the Items list", listedValue, commands},
                    {"accelerator entry", keyedValue, commands}};
        for (const auto& e : made) {
            SCOPED_TRACE(e.What);
            EXPECT_NE(e.Value, 0);
            EXPECT_EQ(e.Among.count(e.Value), 1) << e.Value;
        }
        // A project with a header of its own, and a new one (which gets one with its first save as a
        // script), names every new command there, as C code names it.
        if (m.Kind != TModuleKind::Program) {
            const struct {
                const char* What;
                const TCustomResourceIdentifier* Identifier;
            } commandNames[] = {{"toolbar button", toolbar->Buttons()->Items(0)->Command()},
                                {"menu entry", entry},
                                {"menu entry from the Items list", listed},
                                {"accelerator entry", keyed}};
            for (const auto& n : commandNames) EXPECT_TRUE(n.Identifier->Symbol() != nullptr) << n.What << " has no name";
        }
        // C code that names an element by its symbol where it has one.
        const auto label = [](const TCustomResourceIdentifier* Identifier, int Value) {
            return Identifier && Identifier->Symbol() ? Identifier->Symbol()->Symbol() : QString::number(Value);
        };
        const auto controlOf = [&](int Value) -> const TCustomResourceIdentifier* {
            for (int i = 0; i < dialog->Items()->Count(); ++i)
                if (dialog->Items()->Items(i)->IDValue() == Value) return dialog->Items()->Items(i)->ID();
            return nullptr;
        };
        const struct {
            const char* Switch;
            QSet<int> Before;
            QStringList Made;
        } switches[] = {
            {"commands_and_controls", commandsAndControls,
             {label(control, controlValue), label(inserted, insertedValue), label(controlOf(several[0]), several[0]),
              label(controlOf(several[1]), several[1]),
              label(pasted->ID(), pastedValue),
              label(duplicated->ID(), duplicatedValue), label(toolbar->Buttons()->Items(0)->Command(), buttonValue),
              label(entry, entryValue), label(listed, listedValue), label(keyed, keyedValue)}},
            {"strings", stringIDs, {label(string, string->GetOrdinal())}},
            {"toolbars", numbers.value(toolbar->ResourceType()) + symbolValues, {label(toolbar->ID(), toolbarNumber)}},
            {"dialogs", numbers.value(newDialog->ResourceType()) + symbolValues,
             {label(newDialog->ID(), newDialog->NameInteger()), label(clone->ID(), clone->NameInteger())}},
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
            QString compiledScript = script;
            // llvm-rc reads no TOOLBAR statement (a new toolbar is written as one): the rest of the script
            // compiles.
            if (compiler == TResourceCompiler::LlvmRc) {
                compiledScript = QDir(folder).filePath(QStringLiteral("no-toolbar.rc"));
                ASSERT_TRUE(WriteAll(compiledScript, WithoutToolbarStatements(QString::fromLatin1(ReadAll(script))).toLatin1()));
            }
            const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, compiledScript, compiled), 60000, folder);
            EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
            EXPECT_FALSE(ReadResRecords(ReadAll(compiled)).empty());
        }
        const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
        if (!gcc.isEmpty()) {
            const QString source = QDir(folder).filePath(QStringLiteral("ids.c"));
            ASSERT_TRUE(WriteAll(source, c.toLatin1()));
            const TPeerToolResult compiled = RunPeerTool(gcc, {QStringLiteral("-fsyntax-only"), source}, 60000, folder);
            EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString() << "\n" << ReadAll(QDir(folder).filePath(QStringLiteral("resource.h"))).toStdString();
            // A program linking the saved script's resources, run under wine with the other rows' below.
            const QString object = QDir(folder).filePath(QStringLiteral("resources.o"));
            const TPeerToolResult resources =
                RunPeerTool(windres, {QStringLiteral("--include-dir=") + QString::fromLatin1(MingwIncludeDir), QStringLiteral("-i"), script,
                                      QStringLiteral("-O"), QStringLiteral("coff"), QStringLiteral("-o"), object},
                            60000, folder);
            ASSERT_TRUE(resources.Ok()) << resources.Describe().toStdString();
            const QString program = QDir(folder).filePath(QStringLiteral("printids.c"));
            ASSERT_TRUE(WriteAll(program, IdsC));
            TRunRow row{QString::fromLatin1(m.Name), QDir(folder).filePath(QStringLiteral("ids.exe")),
                        QStringLiteral("%1/%2").arg(dialogName.toUpper()).arg(uint16_t(dialog->Language())),
                        {buttonValue, entryValue, keyedValue}, {controlValue, insertedValue, several[0], several[1], pastedValue, duplicatedValue}};
            const TPeerToolResult built = RunPeerTool(gcc, {program, object, QStringLiteral("-o"), row.Program}, 120000, folder);
            ASSERT_TRUE(built.Ok()) << built.Describe().toStdString();
            runs.push_back(row);
        }

        if (m.Kind != TModuleKind::Script) continue;
        // The header's names: none of them stands for a new element's value or the new toolbar's number, but
        // the name made for that element.
        const QString header = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("resource.h"))));
        QMultiMap<int, QString> named;
        const QRegularExpression define(QStringLiteral("^#define\\s+(\\w+)\\s+(\\d+)\\s*$"), QRegularExpression::MultilineOption);
        for (auto i = define.globalMatch(header); i.hasNext();) {
            const QRegularExpressionMatch d = i.next();
            if (!d.captured(1).startsWith(QStringLiteral("_APS_"))) named.insert(d.captured(2).toInt(), d.captured(1));
        }
        ASSERT_TRUE(named.contains(1002) && named.contains(40004)) << header.toStdString();
        // The counters moved past every new value they gave.
        const QRegularExpressionMatch controlCounter = QRegularExpression(QStringLiteral("#define\\s+_APS_NEXT_CONTROL_VALUE\\s+(\\d+)")).match(header);
        ASSERT_TRUE(controlCounter.hasMatch()) << header.toStdString();
        for (const int value : {controlValue, insertedValue, several[0], several[1], pastedValue, duplicatedValue})
            EXPECT_GT(controlCounter.captured(1).toInt(), value) << header.toStdString();
        const QStringList& ownNames = switches[0].Made;
        for (const auto& e : made)
            for (const QString& name : named.values(e.Value)) EXPECT_TRUE(ownNames.contains(name)) << e.What << ": " << name.toStdString();
        // The new toolbar's number is named by the toolbar's own symbol alone.
        ASSERT_NE(toolbar->ID()->Symbol(), nullptr);
        EXPECT_EQ(named.values(toolbarNumber), QList<QString>{toolbar->ID()->Symbol()->Symbol()});
    }

    // Every row's program in one run of wine (its start is the cost): what each prints of its menus,
    // accelerator tables, toolbars and dialog templates holds each new command once among the commands and
    // the dialog's controls together (one WM_COMMAND id), each new control once among them too.
    if (runs.empty()) return;
    const QString wine = FindPeerTool(QStringLiteral("wine64"), {QStringLiteral("/usr/lib/wine")});
    if (wine.isEmpty()) GTEST_SKIP() << "wine64 is not installed: the built programs did not run";
    QByteArray batch;
    for (const TRunRow& row : runs)
        batch += "@echo row " + row.Name.toLatin1() + "\r\n@" + QDir::toNativeSeparators(row.Program).toLatin1() + "\r\n";
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("rows.bat")), batch));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), Dir.filePath(QStringLiteral("wineprefix")));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    environment.remove(QStringLiteral("DISPLAY"));
    const TPeerToolResult run = RunPeerTool(wine, {QStringLiteral("cmd"), QStringLiteral("/c"), Dir.filePath(QStringLiteral("rows.bat"))},
                                            300000, Dir.path(), environment);
    if (const QString wineserver = FindPeerTool(QStringLiteral("wineserver"), {QStringLiteral("/usr/lib/wine")}); !wineserver.isEmpty())
        RunPeerTool(wineserver, {QStringLiteral("-k")}, 30000, Dir.path(), environment);
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    const QString out = QString::fromLatin1(run.Out).remove(QLatin1Char('\r'));
    QMap<QString, QStringList> printed; // by row
    QString current;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("row "))) current = line.mid(4);
        else printed[current] << line;
    }
    for (const TRunRow& row : runs) {
        SCOPED_TRACE(row.Name.toStdString());
        const QStringList lines = printed.value(row.Name);
        ASSERT_TRUE(lines.contains(QStringLiteral("end"))) << "the program did not run to its end\n" << out.toStdString();
        EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("FAIL"))) << lines.join('\n').toStdString();
        QList<int> shared; // the commands and the dialog's controls, as one WM_COMMAND id
        for (const QString& line : lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 2 && words[0] == QLatin1String("command")) shared << words[1].toInt();
            if (words.size() == 3 && words[0] == QLatin1String("control") && words[1].toUpper() == row.Dialog) shared << words[2].toInt();
        }
        for (const QList<int>* values : {&row.Commands, &row.Controls})
            for (const int value : *values) {
                EXPECT_NE(value, 0);
                EXPECT_EQ(shared.count(value), 1) << value << "\n" << lines.join('\n').toStdString();
            }
    }
}

// A new accelerator entry left without a key is listed by the table's view (nothing the person added
// is hidden), and Save stops, naming it, with the script and the header as they were. Given its key
// afterwards, it is saved and the designer's command counter in the header written again (a string is
// named too) counts it. The script saved is compiled by windres; its table holds what the view lists.
TEST_F(NewElementsWindow, AnEntryWithoutAKeyIsListedAndNotCountedUntilItHasOneInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    koResourceViewAccelerator_Initialize();
    TFinally finalize([] { koResourceViewAccelerator_Finalize(); });
    const struct {
        const char* Name;
        const char* Key;
        int Counter; // _APS_NEXT_COMMAND_VALUE saved; 0: the save stops
        QList<int> Commands; // of the table listed (and saved, where the save goes through)
    } cases[] = {
        {"left without a key", "", 0, {40001, 40002}},
        {"given its key after it was added", "K", 40003, {40001, 40002}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Open(TModuleKind::Script);
        auto* table = First<TAcceleratorResourceItem>();
        ASSERT_NE(table, nullptr);
        ASSERT_NE(AddAccelerator(table, QString(), QString::fromLatin1(c.Key)), nullptr);
        // A string named too, so the header is written again.
        ASSERT_NE(AddString(First<TStringListResourceItem>(), QStringLiteral("IDS_ADDED")), nullptr);
        ASSERT_FALSE(HasFatalFailure());
        Form->FrameAtelier()->SelectResourceItem(table);
        Settle();
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
        Settle();
        auto* view = Form->findChild<TAcceleratorResourceItemView*>();
        ASSERT_NE(view, nullptr);
        QList<int> listed;
        const QAbstractItemModel* rows = view->ListViewAccelerators->model();
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QString command = rows->index(i, 0).data().toString();
            TResourceSymbol* symbol = Module()->Symbols()->Find(command);
            listed << (symbol ? symbol->Value().toInt() : command.toInt());
        }
        EXPECT_EQ(listed, c.Commands) << "the view lists every entry";

        Prompts->SaveName = file;
        Prompts->WarningAnswer = true;
        if (c.Counter == 0) {
            // The entry the table cannot write stops the save, named: nothing is written.
            const QByteArray script = ReadAll(file), header = ReadAll(Dir.filePath(QStringLiteral("resource.h")));
            Prompts->Errors.clear();
            GuardedCall([&] { Form->SaveFile(false); });
            Settle();
            ASSERT_EQ(Prompts->Errors.size(), 1);
            // Named by the symbol its command was given as it was added.
            EXPECT_TRUE(Prompts->Errors[0].contains(QStringLiteral("the accelerator of command IDM_ACCELERATOR40002 has no key")))
                << Prompts->Errors[0].toStdString();
            EXPECT_EQ(ReadAll(file), script);
            EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("resource.h"))), header);
            continue;
        }
        ASSERT_TRUE(Form->SaveFile(false)) << Prompts->Errors.join('|').toStdString();
        Settle();
        const QString header = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("resource.h"))));
        const QRegularExpressionMatch counter = QRegularExpression(QStringLiteral("#define\\s+_APS_NEXT_COMMAND_VALUE\\s+(\\d+)")).match(header);
        ASSERT_TRUE(counter.hasMatch()) << header.toStdString();
        EXPECT_EQ(counter.captured(1).toInt(), c.Counter) << header.toStdString();
        const QString res = Dir.filePath(QStringLiteral("back.res"));
        const TPeerToolResult run =
            RunPeerTool(windres, {QStringLiteral("-i"), file, QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res},
                        60000, Dir.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        QList<int> saved;
        for (const TResRecord& r : ReadResRecords(ReadAll(res)))
            if (r.Type == QLatin1String("#9"))
                for (qsizetype at = 0; at + 8 <= r.Data.size(); at += 8) {
                    TTemplateBytes b{r.Data, at + 4};
                    saved << b.U16();
                }
        EXPECT_EQ(saved, c.Commands);
    }
}

// A new accelerator entry left without a key is a change while it is there: the table, its node and the
// window are marked, so Ctrl+S does not pass it by. The save stops and names it before anything is written,
// and the marks stay. Ctrl+K pressed in its Shortcut field (a key press, as a shortcut field takes one) gives
// it that key: the save asks nothing and writes it.
// windres compiles the saved script; its table holds what was saved.
TEST_F(NewElementsWindow, AnEntryWithoutAKeyIsMarkedAndNamedBeforeASaveInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    koResourceViewAccelerator_Initialize();
    TFinally finalize([] { koResourceViewAccelerator_Finalize(); });
    const struct {
        const char* Name;
        bool PressKey; // Ctrl+K in the entry's Shortcut field
        bool Answer; // to the save's questions
        bool Saved;
        QList<std::pair<int, int>> Entries; // (command, key) of the table windres compiles
    } cases[] = {
        {"left without a key, the save stops", false, true, false, {{40001, 'O'}}},
        {"Ctrl+K pressed in its Shortcut field", true, true, true, {{40001, 'O'}, {40002, 'K'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Open(TModuleKind::Script);
        const QByteArray read = ReadAll(file);
        auto* table = First<TAcceleratorResourceItem>();
        ASSERT_NE(table, nullptr);
        TCustomResourceOrdinalIdentifier* command = AddAccelerator(table, QString(), QString());
        ASSERT_NE(command, nullptr);
        TAcceleratorItem* entry = table->Accelerators()->Items(table->Accelerators()->Count() - 1);
        ASSERT_EQ(entry->Command(), command);
        if (c.PressKey) {
            ShowCollectionEntry(table, QStringLiteral("Accelerators"), table->Accelerators()->Count() - 1);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(Pane()->Instance(), entry);
            ClickRow(QStringLiteral("Shortcut"));
            ASSERT_FALSE(HasFatalFailure());
            Key(Qt::Key_K, Qt::ControlModifier);
            EXPECT_EQ(AcceleratorToText(entry->Shortcut()), QStringLiteral("Ctrl+K"));
            EXPECT_EQ(Pane()->Editor()->text(), QStringLiteral("Ctrl+K")) << "the field shows the key pressed";
        }
        // The person goes to the tree.
        ClickNode(table);
        EXPECT_TRUE(table->Modified());
        EXPECT_TRUE(Module()->Modified());
        EXPECT_NE(Form->FrameAtelier()->FindItemNode(table)->StateIndex(), 0) << "the tree shows the table unchanged";
        EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();

        Prompts->Asked.clear();
        Prompts->WarningAnswer = c.Answer;
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Asked.filter(QStringLiteral("no key")).isEmpty()) << Prompts->Asked.join('|').toStdString();
        if (c.PressKey) {
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        } else {
            // Stopped before anything is written, the entry named by its command and table.
            ASSERT_EQ(Prompts->Errors.size(), 1);
            EXPECT_TRUE(Prompts->Errors[0].contains(QStringLiteral("IDR_MAIN cannot be written: the accelerator of command ") +
                                                    command->ID() + QStringLiteral(" has no key")))
                << Prompts->Errors[0].toStdString();
            Prompts->Errors.clear();
        }
        EXPECT_EQ(Module()->Modified(), !c.Saved);
        if (!c.Saved) {
            EXPECT_EQ(ReadAll(file), read) << "a cancelled save wrote the script";
            EXPECT_TRUE(table->Modified());
            EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Changed")));
        }
        const QString res = Dir.filePath(QStringLiteral("back.res"));
        QFile::remove(res);
        const TPeerToolResult run =
            RunPeerTool(windres, {QStringLiteral("-i"), file, QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res},
                        60000, Dir.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        QList<std::pair<int, int>> saved;
        for (const TResRecord& r : ReadResRecords(ReadAll(res)))
            if (r.Type == QLatin1String("#9"))
                for (qsizetype at = 0; at + 8 <= r.Data.size(); at += 8) {
                    TTemplateBytes key{r.Data, at + 2};
                    TTemplateBytes cmd{r.Data, at + 4};
                    saved.append({cmd.U16(), key.U16()});
                }
        EXPECT_EQ(saved, c.Entries);
    }
}

// A control placed from the palette next to a menu command: WM_COMMAND carries the low word of either ID,
// so the control skips 1 beside a MENUEX command 0x10001 as it does beside a classic menu's command 1.
// Saved, windres compiles the script and the control holds that ID.
TEST_F(NewElementsWindow, ControlsSkipTheLowWordOfMenuCommandsInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Name;
        const char* DialogKeyword;
        const char* Menu;
        int Expected;
    } cases[] = {
        {"DIALOGEX beside MENUEX 0x10001", "DIALOGEX", "IDR_MAIN MENUEX\nBEGIN\n    MENUITEM \"&Wide\", 65537\nEND\n", 2},
        {"DIALOG beside MENUEX 0x10001", "DIALOG", "IDR_MAIN MENUEX\nBEGIN\n    MENUITEM \"&Wide\", 65537\nEND\n", 2},
        {"DIALOGEX beside MENU command 1", "DIALOGEX", "IDR_MAIN MENU\nBEGIN\n    MENUITEM \"&Narrow\", 1\nEND\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QDir folder(Dir.filePath(QString::fromLatin1(c.Name).replace(QLatin1Char(' '), QLatin1Char('_'))));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        ASSERT_TRUE(WriteAll(folder.filePath(QStringLiteral("resource.h")),
                             "#define IDD_MAIN 100\n#define IDR_MAIN 200\n#define IDC_FIRST 1000\n"
                             "#ifdef APSTUDIO_INVOKED\n#ifndef APSTUDIO_READONLY_SYMBOLS\n#define _APS_NEXT_RESOURCE_VALUE 101\n"
                             "#define _APS_NEXT_COMMAND_VALUE 40001\n#define _APS_NEXT_CONTROL_VALUE 1\n#define _APS_NEXT_SYMED_VALUE 101\n"
                             "#endif\n#endif\n"));
        const QString file = folder.filePath(QStringLiteral("app.rc"));
        ASSERT_TRUE(WriteAll(file, QStringLiteral("#include <windows.h>\n#include \"resource.h\"\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
                                                 "IDD_MAIN %1 0, 0, 200, 100\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\nCAPTION \"Main\"\n"
                                                 "FONT 8, \"MS Shell Dlg\"\nBEGIN\n    EDITTEXT IDC_FIRST, 7, 7, 60, 14\nEND\n%2")
                                      .arg(QString::fromLatin1(c.DialogKeyword), QString::fromLatin1(c.Menu))
                                      .toLatin1()));
        Form->LoadFile(file);
        Settle();
        auto* dialog = First<TDialogResourceItem>();
        ASSERT_NE(dialog, nullptr);
        TCustomResourceOrdinalIdentifier* control = AddControl(dialog, QString());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetOrdinal(), c.Expected);
        Prompts->SaveName = file;
        Prompts->WarningAnswer = true;
        ASSERT_TRUE(Form->SaveFile(false)) << Prompts->Errors.join('|').toStdString();
        Settle();
        const QString res = folder.filePath(QStringLiteral("back.res"));
        const TPeerToolResult run = RunPeerTool(windres, {QStringLiteral("-i"), file, QStringLiteral("-O"), QStringLiteral("res"),
                                                          QStringLiteral("-o"), res},
                                                60000, folder.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        QList<int> controls;
        for (const TResRecord& r : ReadResRecords(ReadAll(res)))
            if (r.Type == QLatin1String("#5")) controls = DialogControlIDs(r.Data);
        EXPECT_EQ(controls, (QList<int>{1000, c.Expected}));
    }
}

// A new project saved as a script where no folder can hold it (the folder named is a file) is not saved and
// keeps its symbols where they were: no header of that save stays behind. Saved then into a folder whose
// resource.h belongs to another project, it leaves that file as it is and writes its symbols into a header
// named after the script, which the script includes.
TEST_F(NewElementsWindow, AFailedScriptSaveLeavesNoMainHeaderBehind)
{
    Open(TModuleKind::New);
    ASSERT_NE(AddMenuEntry(First<TMenuResourceItem>(), QStringLiteral("IDM_ADDED")), nullptr);
    TResourceScriptSymbolFile* script = Module()->SymbolFile();
    TResourceSymbol* symbol = Module()->Symbols()->Find(QStringLiteral("IDM_ADDED"));
    ASSERT_NE(symbol, nullptr);
    const auto state = [&] {
        QStringList files;
        for (int i = 0; i < script->Files()->Count(); ++i) files << script->Files()->Items(i)->Filename();
        return QStringLiteral("files: %1; primary: %2; IDM_ADDED in: %3; module marked: %4")
            .arg(files.join(','), script->PrimaryFile()->Filename(), symbol->SourceFile()->Filename())
            .arg(Module()->Modified());
    };
    const QString before = state();

    // The folder chosen is a file (a name mistyped, a path copied wrong): nothing can be written there,
    // whoever runs the program.
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("blocker")), "not a folder\n"));
    Prompts->SaveName = Dir.filePath(QStringLiteral("blocker/app.rc"));
    Prompts->WarningAnswer = true;
    // The failure reaches the person as the message of the error the save throws.
    try {
        Form->SaveFile(true);
        ADD_FAILURE() << "a script was saved into a file";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("blocker"))) << error.Message().toStdString();
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("blocker"))), QByteArray("not a folder\n"));

    const QByteArray foreign = "// Another project's names\n#define IDD_OTHER 5\n";
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("other")));
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("other/resource.h")), foreign));
    Prompts->Errors.clear();
    Prompts->SaveName = Dir.filePath(QStringLiteral("other/app.rc"));
    ASSERT_TRUE(Form->SaveFile(true)) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("other/resource.h"))), foreign);
    const QString header = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("other/app_resource.h"))));
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+IDM_ADDED\\s+%1\\b").arg(symbol->Value().toInt()))))
        << header.toStdString();
    EXPECT_TRUE(ReadAll(Dir.filePath(QStringLiteral("other/app.rc"))).contains("#include \"app_resource.h\""));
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
    AddFromMenu(TDialogResourceItem::ClassInfo());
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
    AddFromMenu(TIconResourceItem::ClassInfo());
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
    // Add variant on the variants pane's bar.
    QWidget* addVariant = commands->ToolBarVariants()->widgetForAction(commands->Action(QStringLiteral("ActionResourceChildAdd")));
    ASSERT_NE(addVariant, nullptr);
    ASSERT_TRUE(addVariant->isEnabled());
    QTest::mouseClick(addVariant, Qt::LeftButton);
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
    QTreeView* list = frame->ListViewSymbols;
    ASSERT_GT(list->model()->rowCount(), 10) << "the system's symbols are listed too";
    QStringList order;
    int firstLocked = -1, lastOwn = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const TResourceSymbol* symbol = frame->RowSymbol(list->model()->index(i, 0));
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

// New toolbars, compiled with windres, with the toolbar preview in the window.
class NewToolbarsWindow : public NewElementsWindow {
protected:
    void SetUp() override
    {
        NewElementsWindow::SetUp();
        Windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
        if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
        koResourceViewToolbar_Initialize();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorToolPen_Initialize();
        koAtelierBitmap_Initialize();
    }
    void TearDown() override
    {
        if (!Windres.isEmpty()) {
            koAtelierBitmap_Finalize();
            koBitmapEditorToolPen_Finalize();
            koBitmapEditorAPI_Finalize();
            koResourceViewToolbar_Finalize();
        }
        NewElementsWindow::TearDown();
    }
    QString Windres;
};

// A new toolbar made in a script whose header keeps the designer's counters (Insert resource), a button
// added in its Items list: the toolbar comes with the bitmap of its images, which the preview cuts its
// button from; each button sends a command no menu entry, accelerator, control or symbol holds, named
// in resource.h. Ctrl+S adds the TOOLBAR statement, the BITMAP statement and its file, and the names:
// every other line of every file beside the script stays. windres compiles the script (llvm-rc reads no
// TOOLBAR statement: the rest compiles), C code that includes resource.h sees both commands, and the
// script reopens unmarked with the same toolbar; saved again unedited, no file changes.
TEST_F(NewToolbarsWindow, ANewToolbarIsAStatementWithItsBitmapAndNamedCommandsInterop)
{
    const QString script = Open(TModuleKind::Script);
    ASSERT_NE(Module(), nullptr);
    const auto files = [&] {
        QMap<QString, QByteArray> all;
        QDirIterator it(Dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            all.insert(QDir(Dir.path()).relativeFilePath(path), ReadAll(path));
        }
        return all;
    };
    const QMap<QString, QByteArray> before = files();
    const auto ctrlS = [&] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    };
    QSet<int> taken = CommandsInUse(Module());
    for (TCustomResourceItem* item : *Module()->Items())
        if (auto* dialog = qobject_cast<TDialogResourceItem*>(item))
            for (int i = 0; i < dialog->Items()->Count(); ++i) taken << dialog->Items()->Items(i)->IDValue();
    for (int i = 0; i < Module()->Symbols()->Count(); ++i)
        if (const TResourceSymbol* symbol = Module()->Symbols()->Items(i); !symbol->Hidden() && symbol->IsNumeric())
            taken << symbol->Value().toInt();

    auto* toolbar = AddKind<TToolbarResourceItem>();
    ASSERT_NE(toolbar, nullptr);
    const TResourceIdent name = toolbar->Name();
    ASSERT_TRUE(toolbar->NameIsInteger());
    const int number = toolbar->NameInteger();
    ASSERT_NE(toolbar->ID()->Symbol(), nullptr) << "the project names its resources by symbols; the new toolbar has none";
    const QString toolbarName = toolbar->ID()->Symbol()->Symbol();
    TCustomResourceItem* images = Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP), name);
    ASSERT_NE(images, nullptr) << "the toolbar came without its bitmap";
    // The preview cuts the button's image from it: no word of a missing bitmap.
    ClickNode(toolbar);
    auto* preview = dynamic_cast<TToolbarResourceItemView*>(Form->FrameAtelier()->GetResourceItemView().get());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->PanelError->isHidden()) << preview->LabelError->text().toStdString();
    EXPECT_EQ(preview->ToolBar1->findChildren<QToolButton*>().size(), 1);

    auto* added = AddInList<TResourceToolbarItem>(toolbar, toolbar->Buttons(), QStringLiteral("Items"), {});
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(toolbar->Buttons()->Count(), 2);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    QList<int> values;
    QStringList names;
    for (int i = 0; i < toolbar->Buttons()->Count(); ++i) {
        SCOPED_TRACE(i);
        TResourceToolbarItem::TResourceToolbarIdentifier* command = toolbar->Buttons()->Items(i)->Command();
        const int value = command->OrdinalValue();
        EXPECT_NE(value, 0);
        EXPECT_FALSE(taken.contains(value)) << value;
        EXPECT_FALSE(values.contains(value)) << value;
        ASSERT_NE(command->Symbol(), nullptr) << "no name for " << value;
        EXPECT_EQ(command->Symbol()->Value().toInt(), value);
        values << value;
        names << command->Identifier();
    }

    Prompts->SaveName = script;
    Prompts->WarningAnswer = true;
    ctrlS();
    ASSERT_FALSE(Module()->Modified()) << Prompts->Errors.join('|').toStdString();
    const QMap<QString, QByteArray> saved = files();
    // Every file beside the script: lines added, none taken away but the counters' own, one new file.
    const auto lines = [](const QByteArray& Bytes) { return QString::fromLatin1(Bytes).remove(QLatin1Char('\r')).split(QLatin1Char('\n')); };
    QStringList newFiles;
    for (auto file = saved.cbegin(); file != saved.cend(); ++file) {
        SCOPED_TRACE(file.key().toStdString());
        if (!before.contains(file.key())) {
            // A file the save replaced is kept as it was beside it.
            if (const QString kept = QString(file.key()).remove(QRegularExpression(QStringLiteral("\\.backup$"))); kept != file.key())
                EXPECT_EQ(file.value(), before.value(kept));
            else
                newFiles << file.key();
            continue;
        }
        const QStringList was = lines(before.value(file.key())), now = lines(file.value());
        for (const QString& line : was)
            if (!now.contains(line)) EXPECT_TRUE(line.contains(QStringLiteral("_APS_NEXT_"))) << "taken away: " << line.toStdString();
        QStringList addedLines;
        for (const QString& line : now)
            if (!was.contains(line)) addedLines << line;
        const QString text = addedLines.join(QLatin1Char('\n'));
        if (file.key() == QLatin1String("resource.h")) {
            for (int i = 0; i < values.size(); ++i)
                EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(names[i]).arg(values[i]))))
                    << text.toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(toolbarName).arg(number))))
                << text.toStdString();
        } else if (file.key() == QLatin1String("app.rc")) {
            // Both named by the toolbar's symbol, as the project names its resources.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^%1\\s+TOOLBAR\\s+16,\\s*15$").arg(toolbarName), QRegularExpression::MultilineOption)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^%1\\s+BITMAP\\s+\"[^\"]+\\.bmp\"$").arg(toolbarName), QRegularExpression::MultilineOption)))
                << text.toStdString();
            for (const QString& command : names)
                EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^\\s*BUTTON\\s+%1$").arg(command), QRegularExpression::MultilineOption)))
                    << text.toStdString();
        } else {
            EXPECT_EQ(file.value(), before.value(file.key()));
        }
    }
    ASSERT_EQ(newFiles.size(), 1) << newFiles.join(' ').toStdString();
    EXPECT_TRUE(newFiles[0].endsWith(QStringLiteral(".bmp"))) << newFiles[0].toStdString();

    // windres: the toolbar (in its own layout of the statement) with both commands, and the bitmap.
    const QString res = Dir.filePath(QStringLiteral("windres.res"));
    const TPeerToolResult run = RunPeerTool(Windres, {QStringLiteral("-i"), script, QStringLiteral("-O"), QStringLiteral("res"),
                                                      QStringLiteral("-o"), res}, 60000, Dir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    bool bitmapFound = false;
    QList<int> compiled;
    for (const TResRecord& r : ReadResRecords(ReadAll(res))) {
        if (r.Name != QStringLiteral("#%1").arg(number)) continue;
        if (r.Type == QLatin1String("#241")) compiled = ToolbarCommands(r.Data);
        bitmapFound = bitmapFound || r.Type == QLatin1String("#2");
    }
    EXPECT_EQ(compiled, values);
    EXPECT_TRUE(bitmapFound);
    QFile::remove(res);
    // llvm-rc takes TOOLBAR for a type of its own and refuses the statement's numbers: the rest compiles.
    QString llvmRc = FindPeerTool(QStringLiteral("llvm-rc"));
    if (llvmRc.isEmpty()) llvmRc = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (!llvmRc.isEmpty()) {
        const QString cut = Dir.filePath(QStringLiteral("cut/app.rc"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(cut).absolutePath()));
        for (const QString& file : saved.keys())
            if (file != QLatin1String("app.rc")) ASSERT_TRUE(WriteAll(QFileInfo(cut).absolutePath() + QLatin1Char('/') + file, saved.value(file)));
        ASSERT_TRUE(WriteAll(cut, WithoutToolbarStatements(QString::fromLatin1(saved.value(QStringLiteral("app.rc")))).toLatin1()));
        const QString out = Dir.filePath(QStringLiteral("cut/llvm.res"));
        const TPeerToolResult cutRun = RunPeerTool(llvmRc, ResourceCompilerArguments(TResourceCompiler::LlvmRc, cut, out), 60000,
                                                   QFileInfo(cut).absolutePath());
        EXPECT_TRUE(cutRun.Ok()) << cutRun.Describe().toStdString();
        QDir(QFileInfo(cut).absolutePath()).removeRecursively();
    }
    // C code that includes resource.h handles both commands.
    if (const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc")); !gcc.isEmpty()) {
        const QString c = Dir.filePath(QStringLiteral("buttons.c"));
        ASSERT_TRUE(WriteAll(c, QStringLiteral("#include \"resource.h\"\nint button(int id)\n{\n    switch (id) {\n    case %1:\n    case %2:\n"
                                               "        return 1;\n    }\n    return 0;\n}\n")
                                    .arg(names[0], names[1]).toLatin1()));
        const TPeerToolResult built = RunPeerTool(gcc, {QStringLiteral("-c"), c, QStringLiteral("-o"), Dir.filePath(QStringLiteral("buttons.o"))},
                                                  60000, Dir.path());
        EXPECT_TRUE(built.Ok()) << built.Describe().toStdString();
        QFile::remove(c);
        QFile::remove(Dir.filePath(QStringLiteral("buttons.o")));
    }

    // Reopened: unmarked, the same toolbar with its names, its bitmap; saved unedited, nothing changes.
    Form->LoadFile(script);
    Settle();
    ASSERT_NE(Module(), nullptr);
    EXPECT_FALSE(Module()->Modified());
    auto* reopened = qobject_cast<TToolbarResourceItem*>(Module()->Find(TResourceIdent::FromOrdinal(RT_TOOLBAR), name));
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->Modified());
    EXPECT_EQ(reopened->Width(), 16);
    EXPECT_EQ(reopened->Height(), 15);
    ASSERT_EQ(reopened->Buttons()->Count(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(int(reopened->Buttons()->Items(i)->Command()->OrdinalValue()), values[i]);
        EXPECT_EQ(reopened->Buttons()->Items(i)->Command()->Identifier(), names[i]);
    }
    EXPECT_NE(Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP), name), nullptr);
    Form->FrameAtelier()->SelectResourceItem(reopened);
    Settle();
    ctrlS();
    EXPECT_EQ(files(), saved);
}

// A new toolbar's bitmap as the person shapes the toolbar: Add and Delete in its Items list (the collection
// editor opened from the pane) leave one image per button, each button keeping its image (a dot drawn with
// the pen into the second image stays with the second button when the first goes); the preview cuts every
// button's image with no word of a mismatch. The toolbar and its bitmap share one number: the designer's
// counter moves by one. Ctrl+S: the BITMAP file beside the script and windres's RES hold the width of
// the buttons; a button added and deleted again leaves both unmarked as saved. Remove Resource on the
// toolbar takes its bitmap too, as Delete on the Variants pane's bar does for a toolbar just made; saved,
// the script has neither statement, every other line stays, and windres compiles it.
TEST_F(NewToolbarsWindow, ANewToolbarsBitmapFollowsItsButtonsAndGoesWithItInterop)
{
    const QString script = Open(TModuleKind::Script);
    ASSERT_NE(Module(), nullptr);
    const QByteArray scriptBefore = ReadAll(script), headerBefore = ReadAll(Dir.filePath(QStringLiteral("resource.h")));
    const auto ctrlS = [&] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    };
    const int counter = Module()->GetNextResourceID(ricItem, true);

    auto* toolbar = AddKind<TToolbarResourceItem>();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(toolbar->NameIsInteger());
    const int number = toolbar->NameInteger();
    const TResourceIdent name = toolbar->Name();
    auto* images = qobject_cast<TCustomBitmapResourceItem*>(Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP), name, toolbar->Language()));
    ASSERT_NE(images, nullptr);
    ASSERT_NE(toolbar->ID()->Symbol(), nullptr) << "the project names its resources by symbols; the new toolbar has none";
    const QString toolbarName = toolbar->ID()->Symbol()->Symbol();
    EXPECT_GE(number, counter);
    EXPECT_EQ(Module()->GetNextResourceID(ricItem, true), number + 1) << "the toolbar and its bitmap take one value";

    const auto imageCount = [&] { return images->Width() / toolbar->Width(); };
    const auto preview = [&](int Buttons) {
        ClickNode(toolbar);
        auto* view = dynamic_cast<TToolbarResourceItemView*>(Form->FrameAtelier()->GetResourceItemView().get());
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->PanelError->isHidden()) << view->LabelError->text().toStdString();
        EXPECT_EQ(view->ToolBar1->findChildren<QToolButton*>().size(), Buttons);
    };
    const struct {
        const char* Gesture;
        int Index;
        bool Add;
        int Buttons;
    } steps[] = {{"a button added", -1, true, 2}, {"another added", -1, true, 3}, {"the first deleted", 0, false, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Gesture);
        if (step.Index == 0) {
            // A dot drawn with the pen into the second button's image: it must stay that button's when the
            // first goes.
            DrawOnPicture(images, "pen", {toolbar->Width() + 3, 4}, {toolbar->Width() + 3, 4});
            if (HasFatalFailure()) return;
        }
        ListButton(toolbar, QStringLiteral("Items"), step.Index, step.Add);
        if (HasFatalFailure()) return;
        ASSERT_EQ(toolbar->Buttons()->Count(), step.Buttons);
        EXPECT_EQ(images->Height(), toolbar->Height());
        EXPECT_EQ(images->Width(), step.Buttons * toolbar->Width());
        preview(step.Buttons);
        if (HasFatalFailure()) return;
    }
    EXPECT_NE(images->Bitmap().Pixel(3, 4), images->Bitmap().Pixel(4, 4)) << "the dot went with another button";
    EXPECT_EQ(images->Bitmap().Pixel(16 + 3, 4), images->Bitmap().Pixel(16 + 4, 4)) << "the dot stayed where the button was";
    EXPECT_EQ(imageCount(), 2);

    Prompts->SaveName = script;
    Prompts->WarningAnswer = true;
    ctrlS();
    ASSERT_FALSE(Module()->Modified()) << Prompts->Errors.join('|').toStdString();
    const QString header = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("resource.h"))));
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+_APS_NEXT_RESOURCE_VALUE\\s+%1\\b").arg(number + 1))))
        << header.toStdString();
    const QString text = QString::fromLatin1(ReadAll(script));
    // Named by the toolbar's symbol, as the project names its resources.
    const QRegularExpressionMatch file =
        QRegularExpression(QStringLiteral("^%1\\s+BITMAP\\s+\"([^\"]+)\"$").arg(toolbarName), QRegularExpression::MultilineOption).match(text);
    ASSERT_TRUE(file.hasMatch()) << text.toStdString();
    // The file beside the script, as any reader takes it: a BMP file header, then the DIB's width and height.
    const QByteArray bmp = ReadAll(Dir.filePath(QString(file.captured(1)).replace(QStringLiteral("\\\\"), QStringLiteral("/"))));
    ASSERT_GE(bmp.size(), 26);
    EXPECT_EQ(qFromLittleEndian<int32_t>(bmp.constData() + 18), 2 * 16);
    EXPECT_EQ(qAbs(qFromLittleEndian<int32_t>(bmp.constData() + 22)), 15);
    const QString res = Dir.filePath(QStringLiteral("windres.res"));
    TPeerToolResult run = RunPeerTool(Windres, {QStringLiteral("-i"), script, QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res},
                                      60000, Dir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    bool bitmapFound = false;
    for (const TResRecord& r : ReadResRecords(ReadAll(res)))
        if (r.Type == QLatin1String("#2") && r.Name == QStringLiteral("#%1").arg(number)) {
            bitmapFound = true;
            ASSERT_GE(r.Data.size(), 12);
            EXPECT_EQ(qFromLittleEndian<int32_t>(r.Data.constData() + 4), 2 * 16);
        }
    EXPECT_TRUE(bitmapFound);
    QFile::remove(res);

    // A button added and deleted again: the toolbar and its bitmap are as saved, unmarked, and Ctrl+S
    // changes no file.
    const QByteArray savedScript = ReadAll(script), savedHeader = ReadAll(Dir.filePath(QStringLiteral("resource.h")));
    ListButton(toolbar, QStringLiteral("Items"), -1, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(images->Width(), 3 * 16);
    ListButton(toolbar, QStringLiteral("Items"), 2, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(images->Width(), 2 * 16);
    EXPECT_FALSE(images->Modified());
    EXPECT_FALSE(toolbar->Modified());
    EXPECT_FALSE(Module()->Modified());
    ctrlS();
    EXPECT_EQ(ReadAll(script), savedScript);
    EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("resource.h"))), savedHeader);

    // Remove Resource on the toolbar: its bitmap goes too; then the same with Delete on the Variants pane's
    // bar, on a toolbar just made.
    const struct {
        const char* Gesture;
        const char* Action;
        QToolBar* Bar;
    } removals[] = {{"Remove Resource", "ActionResourceRemove", Form->FrameAtelier()->ItemCommands()->ToolBarResources()},
                    {"Delete variant", "ActionResourceChildDelete", Form->FrameAtelier()->ItemCommands()->ToolBarVariants()}};
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.Gesture);
        TToolbarResourceItem* removed = toolbar;
        if (removal.Bar != removals[0].Bar) {
            removed = AddKind<TToolbarResourceItem>();
            ASSERT_NE(removed, nullptr);
        }
        const TResourceIdent removedName = removed->Name();
        ASSERT_NE(Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP), removedName), nullptr);
        ClickNode(removed);
        QAction* remove = Form->FrameAtelier()->ItemCommands()->Action(QString::fromLatin1(removal.Action));
        QWidget* button = removal.Bar->widgetForAction(remove);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(remove->isEnabled());
        Click(button, button->rect().center());
        Settle();
        EXPECT_EQ(Module()->Find(TResourceIdent::FromOrdinal(RT_TOOLBAR), removedName), nullptr);
        EXPECT_EQ(Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP), removedName), nullptr) << "the toolbar's bitmap stayed";
        EXPECT_EQ(Form->FrameAtelier()->FindTypeNode(TResourceIdent::FromOrdinal(RT_BITMAP)), nullptr);
    }
    ctrlS();
    ASSERT_FALSE(Module()->Modified()) << Prompts->Errors.join('|').toStdString();
    // The script as it was read; the header keeps only the names and counters the saved toolbar brought
    // (C code may name them); the name made for the toolbar removed before a save went with it.
    EXPECT_EQ(QString::fromLatin1(ReadAll(script)), QString::fromLatin1(scriptBefore));
    const QStringList was = QString::fromLatin1(headerBefore).split(QLatin1Char('\n'));
    const QRegularExpression savedToolbar(QStringLiteral("^#define\\s+%1\\s").arg(toolbarName));
    for (const QString& line : QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("resource.h")))).split(QLatin1Char('\n')))
        if (!was.contains(line))
            EXPECT_TRUE(line.contains(QStringLiteral("_APS_NEXT_")) || line.contains(QStringLiteral("BUTTON")) || savedToolbar.match(line).hasMatch())
                << line.toStdString();
    run = RunPeerTool(Windres, {QStringLiteral("-i"), script, QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res}, 60000,
                      Dir.path());
    EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
}

// A module made in the window from File > New: a dialog with a control drawn from the palette, a menu with
// an entry inserted, an accelerator entry, a string, a toolbar with a button added and its clone, an
// icon. File > Save As app.rc: every element and resource is named in resource.h, each name by one
// value no other name has; windres builds the script and, where the mingw-w64 compiler is installed, it
// links a program whose C code includes the header and switches on every name (a value twice would not
// compile).
TEST_F(NewToolbarsWindow, AModuleMadeInTheWindowBuildsWithEveryIDNamedOnceInterop)
{
    const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
    Form->NewFile();
    Settle();
    ASSERT_NE(Module(), nullptr);
    auto* dialog = AddKind<TDialogResourceItem>();
    auto* menu = AddKind<TMenuResourceItem>();
    auto* table = AddKind<TAcceleratorResourceItem>();
    auto* strings = AddKind<TStringListResourceItem>();
    auto* toolbar = AddKind<TToolbarResourceItem>();
    auto* icon = AddKind<TIconGroupResourceItem>();
    ASSERT_TRUE(dialog && menu && table && strings && toolbar && icon);
    ASSERT_NE(AddMenuEntry(menu, {}), nullptr);
    ASSERT_NE(AddAccelerator(table, {}, QStringLiteral("K")), nullptr);
    ASSERT_NE(AddString(strings, {}), nullptr);
    ASSERT_NE(AddControl(dialog, {}), nullptr);
    ASSERT_NE((AddInList<TResourceToolbarItem>(toolbar, toolbar->Buttons(), QStringLiteral("Items"), {})), nullptr);
    ClickNode(toolbar);
    QAction* clone = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceClone"));
    Form->FrameAtelier()->ItemCommands()->UpdateActions();
    ASSERT_TRUE(clone->isEnabled());
    clone->trigger();
    Settle();
    std::vector<TToolbarResourceItem*> toolbars;
    for (TCustomResourceItem* item : *Module()->Items())
        if (auto* t = qobject_cast<TToolbarResourceItem*>(item)) toolbars.push_back(t);
    ASSERT_EQ(toolbars.size(), 2u);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();

    // The resources made (a save as a script adds the designer's TEXTINCLUDE data of its own).
    std::vector<TCustomResourceItem*> made;
    for (TCustomResourceItem* item : *Module()->Items())
        if (!item->Parent() && !item->Internal() && !qobject_cast<TStringListResourceItem*>(item)) made.push_back(item);
    ASSERT_EQ(made.size(), 8u) << "five resources beside the strings, the copy and the two toolbars' bitmaps";
    const QString folder = Dir.filePath(QStringLiteral("made"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString script = QDir(folder).filePath(QStringLiteral("app.rc"));
    Prompts->SaveName = script;
    Prompts->WarningAnswer = true;
    Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
    Settle();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const QString header = QString::fromLatin1(ReadAll(QDir(folder).filePath(QStringLiteral("resource.h"))));

    // The header's names and values, read as C reads them.
    QMap<QString, int> defined;
    QMultiMap<int, QString> names;
    const QRegularExpression define(QStringLiteral("^#define\\s+(\\w+)\\s+(\\S+)\\s*$"), QRegularExpression::MultilineOption);
    for (auto i = define.globalMatch(header); i.hasNext();) {
        const QRegularExpressionMatch d = i.next();
        bool number = false;
        const int value = d.captured(2).toInt(&number, 0);
        if (!number || d.captured(1).startsWith(QLatin1Char('_'))) continue;
        defined.insert(d.captured(1), value);
        names.insert(value, d.captured(1));
    }
    for (const int value : names.uniqueKeys()) EXPECT_EQ(names.values(value).size(), 1) << value << ": " << names.values(value).join(' ').toStdString();

    // Every element and resource, by the name the header gives its value; the system's IDOK and IDCANCEL
    // (a new dialog's buttons) and the static controls' -1 are the system headers'.
    struct TNamed {
        QString What;
        const TCustomResourceIdentifier* Identifier;
        int Value;
    };
    std::vector<TNamed> elements;
    for (TCustomResourceItem* item : made)
        elements.push_back({item->FriendlyTypeName() + QStringLiteral(" ") + item->NameAsString(), item->ID(), item->NameInteger()});
    for (int i = 0; i < dialog->Items()->Count(); ++i)
        if (const int value = dialog->Items()->Items(i)->IDValue(); value != 1 && value != 2 && value != 0xFFFF)
            elements.push_back({QStringLiteral("control"), dialog->Items()->Items(i)->ID(), value});
    VisitEntries(menu->Items(), [&](TResourceMenuItem* entry) {
        if (!entry->HasSubItems() && !entry->Separator()) elements.push_back({QStringLiteral("menu entry"), entry->ID(), entry->ID()->GetOrdinal()});
    });
    for (int i = 0; i < table->Accelerators()->Count(); ++i)
        elements.push_back({QStringLiteral("accelerator"), table->Accelerators()->Items(i)->Command(), table->Accelerators()->Items(i)->Command()->GetOrdinal()});
    for (int i = 0; i < strings->Strings()->Count(); ++i)
        elements.push_back({QStringLiteral("string"), strings->Strings()->Items(i)->ID(), int(strings->Strings()->Items(i)->IDValue())});
    for (TToolbarResourceItem* t : toolbars)
        for (int i = 0; i < t->Buttons()->Count(); ++i)
            if (!t->Buttons()->Items(i)->Separator())
                elements.push_back({QStringLiteral("toolbar button"), t->Buttons()->Items(i)->Command(), t->Buttons()->Items(i)->Command()->OrdinalValue()});
    ASSERT_GE(elements.size(), 14u);
    QStringList switched;
    for (const TNamed& e : elements) {
        SCOPED_TRACE(e.What.toStdString());
        const TResourceSymbol* symbol = e.Identifier->Symbol();
        ASSERT_NE(symbol, nullptr) << "named by its number " << e.Value;
        EXPECT_EQ(defined.value(symbol->Symbol(), -1), e.Value) << symbol->Symbol().toStdString() << "\n" << header.toStdString();
        if (!switched.contains(symbol->Symbol())) switched << symbol->Symbol();
    }

    // windres builds the script; a program that switches on every name compiles and links with it.
    const QString object = QDir(folder).filePath(QStringLiteral("resources.o"));
    const TPeerToolResult resources = RunPeerTool(
        Windres, {QStringLiteral("--include-dir=") + QString::fromLatin1(MingwIncludeDir), QStringLiteral("-i"), script, QStringLiteral("-O"),
                  QStringLiteral("coff"), QStringLiteral("-o"), object},
        60000, folder);
    ASSERT_TRUE(resources.Ok()) << resources.Describe().toStdString();
    if (gcc.isEmpty()) return;
    QString c = QStringLiteral("#include <windows.h>\n#include \"resource.h\"\nint known(int id)\n{\n    switch (id) {\n");
    for (const QString& name : switched) c += QStringLiteral("    case %1:\n").arg(name);
    c += QStringLiteral("        return 1;\n    }\n    return 0;\n}\nint main(void)\n{\n"
                        "    return LoadMenuW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(%1)) && known(%1) ? 0 : 1;\n}\n")
             .arg(menu->ID()->Symbol() ? menu->ID()->Symbol()->Symbol() : QStringLiteral("0"));
    const QString source = QDir(folder).filePath(QStringLiteral("main.c"));
    ASSERT_TRUE(WriteAll(source, c.toLatin1()));
    const TPeerToolResult built =
        RunPeerTool(gcc, {source, object, QStringLiteral("-o"), QDir(folder).filePath(QStringLiteral("app.exe"))}, 120000, folder);
    EXPECT_TRUE(built.Ok()) << built.Describe().toStdString() << "\n" << header.toStdString();
}

} // namespace new_elements_window_test
