// Content brought back to what was read without undo, in the real docked main window: a control moved
// with Ctrl+Down and back with Ctrl+Up, a caption typed and typed back, Esc right after a double-click
// that stepped a value, a style flag double-clicked on and off, a menu entry's caption typed and typed
// back. The item and the window are unmarked afterwards, and Ctrl+S writes what was read: the script
// byte for byte (a classic DIALOG stays DIALOG), the RES record with the classic template's bytes, read
// back by the tests' reader. The Style rows of the Properties pane offer flags only: the bits that say
// what a control is (a button's type, a static control's, a combo box's, an edit box's alignment, a
// scroll bar's direction) show in its Kind row, so a double-click on a Style row never changes them.
#include "DialogEditorWindowTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "../views/MenuTesting.h"

#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemToolbar.h"
#include "views/koResourceViewAccelerator.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewMenuBar.h"
#include "views/koResourceViewToolbar.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace unmarked_content_test {

namespace {

const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
100 DIALOG 0, 0, 200, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Find"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Find &what:", -1, 4, 8, 40, 8
    EDITTEXT 1001, 48, 6, 96, 12, ES_AUTOHSCROLL
    COMBOBOX 1003, 48, 22, 96, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    SCROLLBAR 1004, 4, 62, 100, 10
    AUTOCHECKBOX "Match &case", 1002, 4, 40, 60, 10
    DEFPUSHBUTTON "OK", IDOK, 150, 6, 45, 14
END
200 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 201
        MENUITEM "E&xit", 202
    END
END
)";

class ContentAsReadInterop : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierMenu_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierMenu_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    TMenuResourceItem* Menu() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* menu = qobject_cast<TMenuResourceItem*>(item)) return menu;
        return nullptr;
    }
    TDialogResourceItemControl* ControlOfClass(TResourceDialogControlClass Class) const
    {
        for (int i = 0; i < Dialog(100)->Items()->Count(); ++i)
            if (Dialog(100)->Items()->Items(i)->ControlClass() == Class) return Dialog(100)->Items()->Items(i);
        return nullptr;
    }
    void Select(TDialogResourceItemControl* Control)
    {
        ASSERT_NE(Control, nullptr);
        Click(Designed(Control), QPoint(3, 3));
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{Control});
    }
    // A double-click on the value of the row, where a person selects its text.
    void DoubleClickValue(const QString& Row)
    {
        ClickRow(Row);
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(Pane()->Editor(), Pane()->Editor()->rect().center()));
        Settle();
    }
    // The menu's "&Open", selected on the editor's bar.
    void SelectOpen()
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Menu());
        auto* menu = editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
        ASSERT_NE(menu, nullptr);
        TMenuResourceItemView* view = menu->GetView();
        QRect r;
        QWidget* control = view->ActionMainMenuBar->ControlOf(ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0")), &r);
        ASSERT_NE(control, nullptr);
        Click(control, r.center());
        Key(Qt::Key_Down);
        ASSERT_EQ(PathOf(view->Controller()->Selected()), QStringLiteral("0/0"));
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
};

// The same window without a peer tool.
class StyleRowsWindow : public ContentAsReadInterop {};

// A RES of strings, a version, accelerators and a toolbar, compiled by windres; the strings lie in two
// blocks.
const char* const TableScript = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
10 ACCELERATORS
BEGIN
    "A", 101, VIRTKEY, CONTROL, SHIFT
END
1 241
BEGIN
    1, 16, 15, 2, 101, 102
END
STRINGTABLE
BEGIN
    1 "first"
    2 "second"
    40 "far"
END
1 VERSIONINFO
FILEVERSION 1,0,0,0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Old Company"
            VALUE "FileDescription", "Tool"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
)";

// The editors of the strings and the version, and the views of accelerators and toolbars whose entries
// the Properties pane edits: none keeps an undo of its own.
class TablesAsReadInterop : public ContentAsReadInterop {
protected:
    void SetUp() override
    {
        ContentAsReadInterop::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koResourceViewAccelerator_Initialize();
        koResourceViewToolbar_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewToolbar_Finalize();
        koResourceViewAccelerator_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        ContentAsReadInterop::TearDown();
    }
    TCustomResourceItem* ItemOfType(uint16_t Type) const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (!item->Parent() && item->ResourceType() == TResourceIdent::FromOrdinal(Type)) return item;
        return nullptr;
    }
    // The cell of the string that shows Shown in its text, its edit open and its text all selected.
    void EditStringCell(const QString& Shown, int Column)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, ItemOfType(6));
        auto* strings = editor ? dynamic_cast<TFrameAtelierStrings*>(editor->GetControl()) : nullptr;
        ASSERT_NE(strings, nullptr);
        TStringsListView* list = strings->ListViewStrings;
        const int row = RowWith(list, 2, Shown);
        ASSERT_GE(row, 0) << Shown.toStdString();
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(list->model()->index(row, Column)).center()));
        Settle();
        ASSERT_NE(list->Editor(), nullptr);
    }
    void EditVersionValue(const QString& Name)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, ItemOfType(16));
        auto* version = editor ? dynamic_cast<TFrameAtelierVersion*>(editor->GetControl()) : nullptr;
        ASSERT_NE(version, nullptr);
        TValueListEditor* grid = version->ValueListEditorStrings;
        const int row = grid->FindRow(Name);
        ASSERT_GE(row, 0) << Name.toStdString();
        const QModelIndex cell = grid->model()->index(row, 1);
        // A click moves to the cell and opens its edit; on the cell that is current already, F2 opens it.
        if (grid->currentIndex() == cell && grid->hasFocus())
            Key(Qt::Key_F2);
        else
            Click(grid->viewport(), grid->visualRect(cell).center());
        ASSERT_NE(grid->indexWidget(grid->currentIndex()), nullptr);
    }
    void Enter(const QString& Text)
    {
        TypeOver(Text);
        Key(Qt::Key_Return);
    }
    // Text typed into a row of the pane, then the value it showed before typed back.
    void TypeInPaneAndBack(const QString& Row, const QString& Text)
    {
        const QString read = Shown(Row);
        TypeInPane(Row, Text);
        EXPECT_EQ(Shown(Row), Text);
        EXPECT_TRUE(TitleMarked());
        TypeInPane(Row, read);
    }
};

} // namespace

TEST_F(ContentAsReadInterop, ContentBackAsReadIsUnmarkedAndSavedAsRead)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    QByteArray resRead;
    {
        // The same module compiled by windres: the dialog a classic template.
        QTemporaryDir source;
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("app.rc")), Script));
        const QString res = source.filePath(QStringLiteral("app.res"));
        const TPeerToolResult run = RunPeerTool(
            windres, ResourceCompilerArguments(TResourceCompiler::Windres, source.filePath(QStringLiteral("app.rc")), res), 60000,
            source.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        resRead = ReadAll(res);
    }
    const auto dialogRecord = [](const QByteArray& Res) {
        for (const TResRecord& record : ReadResRecords(Res))
            if (record.Type == QLatin1String("#5")) return record.Data;
        return QByteArray();
    };
    ASSERT_FALSE(dialogRecord(resRead).startsWith(QByteArray::fromHex("0100ffff"))) << "a classic template";

    struct TGesture {
        const char* Name;
        std::function<void()> Do;
        std::function<TCustomResourceItem*()> Item;
    };
    const auto dialog = [this]() -> TCustomResourceItem* { return Dialog(100); };
    const TGesture gestures[] = {
        {"Ctrl+Down, then Ctrl+Up",
         [this] {
             Edit(Dialog(100));
             // Locked controls take no step: unlocked first, as a person would.
             if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
             Select(ControlWithText(Dialog(100), QStringLiteral("Match &case")));
             const int top = ControlWithText(Dialog(100), QStringLiteral("Match &case"))->Top();
             Key(Qt::Key_Down, Qt::ControlModifier);
             EXPECT_EQ(ControlWithText(Dialog(100), QStringLiteral("Match &case"))->Top(), top + 1);
             EXPECT_TRUE(TitleMarked());
             Key(Qt::Key_Up, Qt::ControlModifier);
         },
         dialog},
        {"a caption typed, then typed back",
         [this] {
             Edit(Dialog(100));
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Other"));
             EXPECT_EQ(Dialog(100)->Caption(), QStringLiteral("Other"));
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Find"));
         },
         dialog},
        {"Esc after a double-click that stepped an alignment",
         [this] {
             Edit(Dialog(100));
             TDialogResourceItemControl* edit = ControlOfClass(ccEdit);
             Select(edit);
             const uint32_t style = edit->Style();
             DoubleClickValue(QStringLiteral("Control Style.Kind"));
             EXPECT_NE(edit->Style(), style);
             Key(Qt::Key_Escape);
         },
         dialog},
        {"Esc after a double-click on WS_Popup, which takes WS_Child out",
         [this] {
             Edit(Dialog(100));
             TDialogResourceItemControl* edit = ControlOfClass(ccEdit);
             Select(edit);
             const uint32_t style = edit->Style();
             ASSERT_TRUE(style & 0x40000000u);
             Pane()->ExpandPath(QStringLiteral("WindowStyle.WS_Popup"));
             DoubleClickValue(QStringLiteral("WindowStyle.WS_Popup"));
             EXPECT_EQ(edit->Style() & 0xC0000000u, 0x80000000u);
             Key(Qt::Key_Escape);
             EXPECT_EQ(edit->Style(), style);
         },
         dialog},
        {"a style flag double-clicked on and off",
         [this] {
             Edit(Dialog(100));
             TDialogResourceItemControl* edit = ControlOfClass(ccEdit);
             Select(edit);
             DoubleClickValue(QStringLiteral("Control Style.Style.es_ReadOnly"));
             EXPECT_TRUE(edit->Style() & 0x0800);
             DoubleClickValue(QStringLiteral("Control Style.Style.es_ReadOnly"));
         },
         dialog},
        {"a menu entry's caption typed, then typed back",
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Other"));
             EXPECT_EQ(Menu()->Items()->Items(0)->Items()->Items(0)->Caption(), QStringLiteral("Other"));
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("&Open"));
         },
         [this]() -> TCustomResourceItem* { return Menu(); }},
    };
    const struct {
        const char* Name;
        const char* File;
    } sources[] = {{"script", "project.rc"}, {"RES", "project.res"}};
    for (const auto& source : sources)
        for (const TGesture& gesture : gestures) {
            SCOPED_TRACE(std::string(source.Name) + ", " + gesture.Name);
            const QString file = Dir.filePath(QString::fromLatin1(source.File));
            const QByteArray read = QByteArray(source.File).endsWith(".rc") ? QByteArray(Script) : resRead;
            ASSERT_TRUE(WriteAll(file, read));
            Form->LoadFile(file);
            Settle();
            Prompts->WarningAnswer = true;
            ASSERT_NE(Dialog(100), nullptr);
            gesture.Do();
            if (HasFatalFailure()) return;
            TCustomResourceItem* item = gesture.Item();
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(item->Modified());
            EXPECT_FALSE(Module()->Modified());
            EXPECT_FALSE(Form->Dirty());
            EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
            EXPECT_FALSE(Dialog(100)->WritesExtended());
            Prompts->Asked.clear();
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            const QByteArray saved = ReadAll(file);
            if (QByteArray(source.File).endsWith(".rc")) {
                EXPECT_EQ(saved.toStdString(), read.toStdString());
            } else {
                EXPECT_EQ(dialogRecord(saved).toHex().toStdString(), dialogRecord(read).toHex().toStdString());
            }
        }
}

// The Style rows of a control offer its flags only: the bits of its kind have no row. A flag
// double-clicked steps the flag and leaves the kind, and Esc gives it back.
TEST_F(StyleRowsWindow, StyleRowsNeverChangeWhatAControlIs)
{
    Write(QStringLiteral("project.rc"), Script);
    Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
    Settle();
    Prompts->WarningAnswer = true;
    Edit(Dialog(100));
    const struct {
        const char* Name;
        std::function<TDialogResourceItemControl*()> Control;
        QStringList KindRows; // no row of these
        const char* Flag;     // a row that is there
        uint32_t FlagBit;
    } cases[] = {
        {"a default push button", [this] { return ControlWithText(Dialog(100), QStringLiteral("OK")); },
         {"bs_0001", "bs_0002", "bs_0004", "bs_0008", "bs_0010"}, "bs_Flat", 0x8000},
        {"an auto check box", [this] { return ControlWithText(Dialog(100), QStringLiteral("Match &case")); },
         {"bs_0001", "bs_0002", "bs_0004", "bs_0008", "bs_0010"}, "bs_PushLike", 0x1000},
        {"a static text", [this] { return ControlOfClass(ccStatic); },
         {"ss_0001", "ss_0002", "ss_0004", "ss_0008", "ss_0010", "ss_0020", "ss_EndEllipsis", "ss_PathEllipsis",
          "ss_EndElipsis", "ss_PathElipsis"},
         "ss_Notify", 0x0100},
        {"a drop-down list", [this] { return ControlOfClass(ccCombobox); }, {"cbs_0001", "cbs_0002"}, "cbs_Sort", 0x0100},
        {"an edit box", [this] { return ControlOfClass(ccEdit); }, {"es_0001", "es_0002"}, "es_Number", 0x2000},
        {"a scroll bar", [this] { return ControlOfClass(ccScrollbar); },
         {"sbs_0001", "sbs_SizeBox", "sbs_SizeGrip"}, "sbs_TopLeftAlign", 0x0002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDialogResourceItemControl* control = c.Control();
        Select(control);
        if (HasFatalFailure()) return;
        const uint32_t style = control->Style();
        const QString flag = QStringLiteral("Control Style.Style.") + QString::fromLatin1(c.Flag);
        Pane()->ExpandPath(flag);
        ASSERT_GE(Pane()->RowOf(flag), 0);
        const QString kind = Shown(QStringLiteral("Control Style.Kind"));
        for (const QString& row : c.KindRows) EXPECT_LT(Pane()->RowOf(QStringLiteral("Control Style.Style.") + row), 0) << row.toStdString();
        DoubleClickValue(flag);
        EXPECT_EQ(control->Style(), style ^ c.FlagBit);
        EXPECT_EQ(Shown(QStringLiteral("Control Style.Kind")), kind);
        Key(Qt::Key_Escape);
        EXPECT_EQ(control->Style(), style);
        EXPECT_FALSE(Form->Dirty());
    }
    // The Kind row steps through the kinds that have names (an edit box's alignments), never through a
    // value that only shows one read without meaning, and around to the kind read.
    {
        SCOPED_TRACE("an edit box's Kind row double-clicked around");
        TDialogResourceItemControl* edit = ControlOfClass(ccEdit);
        Select(edit);
        const uint32_t style = edit->Style();
        Pane()->ExpandPath(QStringLiteral("Control Style.Kind"));
        const QString kind = Shown(QStringLiteral("Control Style.Kind"));
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            DoubleClickValue(QStringLiteral("Control Style.Kind"));
            seen << Shown(QStringLiteral("Control Style.Kind"));
        }
        EXPECT_FALSE(seen.join(QLatin1Char(' ')).contains(QStringLiteral("Unknown"))) << seen.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(seen.last(), kind) << seen.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(edit->Style(), style);
    }
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("project.rc"))).toStdString(), std::string(Script));
}

// A string or a version value typed and typed back, or typed and dropped with Esc: the table and the
// version are what was read, nothing is marked, and a save writes the bytes read, the RES read back by
// the tests' reader record by record.
TEST_F(TablesAsReadInterop, TablesTypedBackAreUnmarkedAndSavedAsRead)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    QByteArray resRead;
    {
        QTemporaryDir source;
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("app.rc")), TableScript));
        const QString res = source.filePath(QStringLiteral("app.res"));
        const TPeerToolResult run = RunPeerTool(
            windres, ResourceCompilerArguments(TResourceCompiler::Windres, source.filePath(QStringLiteral("app.rc")), res), 60000,
            source.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        resRead = ReadAll(res);
    }
    // Type, name, language and data of every record, as text that shows where two files differ.
    const auto records = [](const QByteArray& Res) {
        QStringList list;
        for (const TResRecord& record : ReadResRecords(Res))
            list << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(record.Type, record.Name)
                        .arg(record.Language)
                        .arg(record.MemoryFlags)
                        .arg(record.Version)
                        .arg(record.Characteristics)
                        .arg(QString::fromLatin1(record.Data.toHex()));
        return list.join(QLatin1Char('\n')).toStdString();
    };
    struct TGesture {
        const char* Name;
        std::function<void()> Do;
        uint16_t Type; // the kind of the item edited
    };
    const TGesture gestures[] = {
        {"a string typed, then typed back",
         [this] {
             EditStringCell(QStringLiteral("second"), 2);
             if (HasFatalFailure()) return;
             Enter(QStringLiteral("Other"));
             EXPECT_TRUE(TitleMarked());
             EditStringCell(QStringLiteral("Other"), 2);
             if (HasFatalFailure()) return;
             Enter(QStringLiteral("second"));
         },
         6},
        {"a string's ID typed into another block, then typed back",
         [this] {
             EditStringCell(QStringLiteral("far"), 1);
             if (HasFatalFailure()) return;
             Enter(QStringLiteral("3"));
             EXPECT_TRUE(TitleMarked());
             EditStringCell(QStringLiteral("far"), 1);
             if (HasFatalFailure()) return;
             Enter(QStringLiteral("40"));
         },
         6},
        {"a string typed, then Esc",
         [this] {
             EditStringCell(QStringLiteral("first"), 2);
             if (HasFatalFailure()) return;
             TypeOver(QStringLiteral("Other"));
             Key(Qt::Key_Escape);
         },
         6},
        {"a version value typed, then typed back",
         [this] {
             EditVersionValue(QStringLiteral("CompanyName"));
             if (HasFatalFailure()) return;
             Enter(QStringLiteral("New Company"));
             EXPECT_TRUE(TitleMarked());
             EditVersionValue(QStringLiteral("CompanyName"));
             if (HasFatalFailure()) return;
             Enter(QStringLiteral("Old Company"));
         },
         16},
        {"an accelerator's key typed, then typed back",
         [this] {
             ShowCollectionEntry(ItemOfType(9), QStringLiteral("Accelerators"), 0);
             if (HasFatalFailure()) return;
             TypeInPaneAndBack(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+B"));
         },
         9},
        {"an accelerator's command typed, then typed back",
         [this] {
             ShowCollectionEntry(ItemOfType(9), QStringLiteral("Accelerators"), 0);
             if (HasFatalFailure()) return;
             TypeInPaneAndBack(QStringLiteral("Command"), QStringLiteral("150"));
         },
         9},
        {"a toolbar button's command typed, then typed back",
         [this] {
             ShowCollectionEntry(ItemOfType(RT_TOOLBAR), QStringLiteral("Items"), 1);
             if (HasFatalFailure()) return;
             TypeInPaneAndBack(QStringLiteral("Command"), QStringLiteral("150"));
         },
         RT_TOOLBAR},
        {"a toolbar's button width typed, then typed back",
         [this] {
             ClickNode(ItemOfType(RT_TOOLBAR));
             TypeInPaneAndBack(QStringLiteral("Width"), QStringLiteral("20"));
         },
         RT_TOOLBAR},
        {"a version value typed, then Esc",
         [this] {
             EditVersionValue(QStringLiteral("FileDescription"));
             if (HasFatalFailure()) return;
             TypeOver(QStringLiteral("Other"));
             Key(Qt::Key_Escape);
         },
         16},
    };
    const QString file = Dir.filePath(QStringLiteral("project.res"));
    for (const TGesture& gesture : gestures) {
        SCOPED_TRACE(gesture.Name);
        ASSERT_TRUE(WriteAll(file, resRead));
        Form->LoadFile(file);
        Settle();
        gesture.Do();
        if (HasFatalFailure()) return;
        TCustomResourceItem* item = ItemOfType(gesture.Type);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
        EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
        // Ctrl+S, then Save as, which writes whatever is marked.
        Key(Qt::Key_S, Qt::ControlModifier);
        const QString other = Dir.filePath(QStringLiteral("other.res"));
        Prompts->SaveName = other;
        Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        for (const QString& saved : {file, other}) {
            EXPECT_EQ(records(ReadAll(saved)), records(resRead)) << saved.toStdString();
            EXPECT_EQ(ReadAll(saved), resRead) << saved.toStdString();
        }
        QFile::remove(other);
    }
}

} // namespace unmarked_content_test
