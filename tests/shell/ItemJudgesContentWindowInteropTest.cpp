// Menus, accelerator tables and dialogs judge their own content, whichever road changed them, in the real
// docked main window: a value typed and typed back (or taken back by undo) leaves the item and the window
// unmarked, and Save As writes what was read (the script as read, which windres builds to what the
// original builds to; the RES record by record as windres made it); typed back to what was last saved,
// the same, the save being what was read. A menu command left without an ID
// (also one typed 0, undone and redone) or an accelerator left without a key stops Save, named, with
// nothing written and nothing typed lost;
// completed, the save is read back by windres and llvm-rc.
#include "DialogEditorWindowTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "../views/MenuTesting.h"

#include "editors/koAtelierMenu.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemToolbar.h"
#include "designer/koDesignCollectionEditor.h"
#include "views/koResourceViewAccelerator.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewMenuBar.h"
#include "views/koResourceViewToolbar.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace item_judges_content_test {

namespace {

// Each gesture test below moves a value away from this script and back to it. The values it relies
// on are the dialog's "Find &what:" label and the OK button at Left 150. The menu has "&Open" 201
// and "E&xit" 202 under "&File", and accelerator table 10 holds one entry, Ctrl+O for command 201.
const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
100 DIALOG 0, 0, 200, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Find"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Find &what:", -1, 4, 8, 40, 8
    EDITTEXT 1001, 48, 6, 96, 12, ES_AUTOHSCROLL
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
10 ACCELERATORS
BEGIN
    "O", 201, VIRTKEY, CONTROL
END
)";

// A toolbar and its bitmap, for the scripts only windres reads (llvm-rc reads no TOOLBAR statement).
const char* const ToolbarLines = R"(300 BITMAP "tb.bmp"
300 TOOLBAR 16, 15
BEGIN
    BUTTON 201
    SEPARATOR
    BUTTON 202
END
)";

// The toolbar's bitmap beside the script: two buttons of 16 x 15.
bool WriteToolbarBitmap(const QString& Folder)
{
    // The 32 x 15 image is the two 16 x 15 buttons of ToolbarLines side by side. It is saved as
    // tb.bmp because that is the name the BITMAP line refers to, so windres finds it beside the
    // script.
    QImage image(32, 15, QImage::Format_RGB888);
    image.fill(QColor(0, 128, 128));
    return image.save(QDir(Folder).filePath(QStringLiteral("tb.bmp")), "BMP");
}

// Adds the menu, accelerator and toolbar editors to the dialog editor window fixture, and the
// helpers that reach items, select entries, save and build.
class JudgedContentInterop : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        // A fatal failure in the base set-up leaves no window, so the editors are not initialized
        // on top of it.
        if (HasFatalFailure()) return;
        koAtelierMenu_Initialize();
        koResourceViewAccelerator_Initialize();
        koResourceViewToolbar_Initialize();
    }
    void TearDown() override
    {
        // The window is closed first, while the editors it may still use are initialized; they are
        // finalized in the reverse order of SetUp.
        CloseMainWindow(Form, Prompts);
        koResourceViewToolbar_Finalize();
        koResourceViewAccelerator_Finalize();
        koAtelierMenu_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    template <typename T>
    T* First() const
    {
        // Returns the first item of the module that qobject_cast accepts as T, or nullptr. The
        // scripts here hold one item of each kind, so this is the only one.
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* found = qobject_cast<T*>(item)) return found;
        return nullptr;
    }
    TMenuResourceItem* Menu() const { return First<TMenuResourceItem>(); }
    TToolbarResourceItem* Toolbar() const { return First<TToolbarResourceItem>(); }
    // A button of the bar of the collection editor of the toolbar's Items (shown) clicked.
    void ClickCollectionAction(QAction* TRunTimeCollectionEditor::*Action)
    {
        // The pointer to member lets the same helper press either Move Down or Move Up on the
        // collection editor that shows the toolbar's Items.
        TRunTimeCollectionEditor* editor = TRunTimeCollectionEditor::Find(Toolbar(), QStringLiteral("Items"));
        ASSERT_NE(editor, nullptr);
        QWidget* button = editor->ToolbarButtons->widgetForAction(editor->*Action);
        ASSERT_NE(button, nullptr);
        // A disabled button would take the click and do nothing, so this is checked first;
        // otherwise the test would blame the judging of content.
        ASSERT_TRUE(button->isEnabled());
        const QPoint at = button->mapToGlobal(button->rect().center());
        // The click goes to the editor's window at the button's centre, mapped from screen to
        // editor coordinates, as a real mouse click would. Settle then lets the move take effect
        // before anything is read.
        QTest::mouseClick(editor->windowHandle(), Qt::LeftButton, {}, editor->mapFromGlobal(at));
        Settle();
    }
    // The toolbar's buttons' commands (0 for a separator), in order.
    QList<int> ToolbarCommands() const
    {
        QList<int> commands;
        // Each button's command ordinal, in order. For the toolbar in ToolbarLines this gives
        // {201, 0, 202}.
        for (int i = 0; i < Toolbar()->Buttons()->Count(); ++i) commands << int(Toolbar()->Buttons()->Items(i)->Command()->OrdinalValue());
        return commands;
    }
    TAcceleratorResourceItem* Table() const { return First<TAcceleratorResourceItem>(); }
    // The first entry of the first popup, which is "&Open" (ID 201) in Script.
    TResourceMenuItem* OpenEntry() const { return Menu()->Items()->Items(0)->Items()->Items(0); }
    // The window title containing "Changed" is what this test takes as the window being marked
    // modified.
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // The menu's "&Open" selected on the editor's bar: the File entry clicked, then Down.
    void SelectOpen()
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Menu());
        auto* menu = editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
        ASSERT_NE(menu, nullptr);
        TMenuResourceItemView* view = menu->GetView();
        QRect r;
        // Path "0" is the File popup on the editor's bar. Clicking its centre opens it, and Down
        // moves the selection to its first child, path "0/0".
        QWidget* control = view->ActionMainMenuBar->ControlOf(ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0")), &r);
        ASSERT_NE(control, nullptr);
        Click(control, r.center());
        Key(Qt::Key_Down);
        ASSERT_EQ(PathOf(view->Controller()->Selected()), QStringLiteral("0/0"));
    }
    // A key where the focus is (the bar after SelectOpen).
    void KeyAtFocus(int AKey, Qt::KeyboardModifiers Keys)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The key is sent to the focused widget, not to the main window, so Ctrl+Z and Ctrl+Y
        // reach the menu editor's bar and go through its undo.
        QTest::keyClick(focus, Qt::Key(AKey), Keys);
        Settle();
    }
    void SelectControl(const QString& Text)
    {
        TDialogResourceItemControl* control = ControlWithText(Dialog(100), Text);
        ASSERT_NE(control, nullptr) << Text.toStdString();
        // The point (3, 3) lies inside the control's top-left corner, so only this control ends up
        // selected; the assertion then checks exactly that.
        Click(Designed(control), QPoint(3, 3));
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{control});
    }
    // Save As under Name, as the File menu's command does.
    void SaveAs(const QString& Name)
    {
        // The prompts stub answers the save dialog with this path and agrees to any warning, so
        // triggering the action runs through without a person.
        Prompts->SaveName = Dir.filePath(Name);
        Prompts->WarningAnswer = true;
        Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
        Settle();
    }
    // The RES the compiler builds of the script; empty (with a failure) when it does not build.
    QByteArray Build(const QString& Compiler, TResourceCompiler Kind, const QString& Script)
    {
        // The output is named after the script's base name, for example copy.rc gives
        // copy.built.res. It is removed first so that a file left over from an earlier build
        // cannot pass for this one.
        const QString res = Dir.filePath(QFileInfo(Script).completeBaseName() + QStringLiteral(".built.res"));
        QFile::remove(res);
        // The compiler runs in Dir with a 60000 ms limit, so that relative paths in the script,
        // such as tb.bmp, resolve beside it.
        const TPeerToolResult run = RunPeerTool(Compiler, ResourceCompilerArguments(Kind, Script, res), 60000, Dir.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        // On failure the EXPECT above records the failure and an empty array comes back. Callers
        // compare Records of it, so a failed build shows as a difference.
        return run.Ok() ? ReadAll(res) : QByteArray();
    }
};

// Every record of a RES as text (type, name, language, flags, version, characteristics, data), so that
// two files that differ show where.
std::string Records(const QByteArray& Res)
{
    QStringList list;
    // Each record becomes one line; the data is written as hex so that any differing byte is
    // visible in the gtest diff.
    for (const TResRecord& record : ReadResRecords(Res))
        list << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                    .arg(record.Type, record.Name)
                    .arg(record.Language)
                    .arg(record.MemoryFlags)
                    .arg(record.Version)
                    .arg(record.Characteristics)
                    .arg(QString::fromLatin1(record.Data.toHex()));
    return list.join(QLatin1Char('\n')).toStdString();
}

// The menu entries and accelerator entries of a RES: "text:ID" depth first, "key/flags:command".
QString MenuAndKeys(const QByteArray& Res)
{
    QStringList parts;
    for (const TResRecord& record : ReadResRecords(Res)) {
        // Type "#4" is the ordinal of a menu resource. Its data is loaded into a fresh
        // TMenuResourceItem, and each entry is listed as caption and ID.
        if (record.Type == QLatin1String("#4")) {
            TMenuResourceItem menu;
            TBytesStream data(record.Data);
            menu.LoadFromStream(data, data.Size());
            VisitItems(menu.Items(), [&](TResourceMenuItem* entry) {
                parts << QStringLiteral("%1:%2").arg(entry->Text()).arg(entry->ID()->GetOrdinal());
                return true;
            });
        } else if (record.Type == QLatin1String("#9")) {
            // Reads a little-endian 16-bit word at the given byte offset of the record data.
            const auto word = [&record](qsizetype At) { return uint8_t(record.Data[At]) | uint8_t(record.Data[At + 1]) << 8; };
            // Each accelerator entry is 8 bytes: flags at 0, key at 2, command at 4. The mask 0x7F
            // drops the end-of-table bit 0x80 so that the last entry reads like the others. For
            // Script, VIRTKEY (1) with CONTROL (8) on key "O" (79) for 201 gives "79/9:201".
            for (qsizetype at = 0; at + 8 <= record.Data.size(); at += 8)
                parts << QStringLiteral("%1/%2:%3").arg(word(at + 2)).arg(word(at) & 0x7F).arg(word(at + 4));
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// A value typed and typed back, or undone, by each road that reaches it (a toolbar's button moved and
// moved back too): the item and the window are unmarked, Ctrl+S writes nothing, and Save As writes what
// was read.
TEST_F(JudgedContentInterop, TypedBackIsWhatWasReadInTheFileAndTheBuild)
{
    // The test is skipped when windres cannot be found, because both its RES source and its checks
    // are built by windres.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // This test adds the toolbar, which only windres reads, so the toolbar gesture can run on both
    // the script and the RES.
    const QByteArray withToolbar = QByteArray(Script) + ToolbarLines;
    ASSERT_TRUE(WriteToolbarBitmap(Dir.path()));
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("original.rc")), withToolbar));
    // resRead is both the RES that the ".res" rounds load and the reference that every build is
    // compared with.
    const QByteArray resRead = Build(windres, TResourceCompiler::Windres, Dir.filePath(QStringLiteral("original.rc")));
    ASSERT_FALSE(resRead.isEmpty());

    // Do performs a gesture that ends on the value it started from. Item looks up, after the
    // gesture, the item whose flag is then judged.
    struct TGesture {
        const char* Name;
        std::function<void()> Do;
        std::function<TCustomResourceItem*()> Item;
    };
    const auto menu = [this]() -> TCustomResourceItem* { return Menu(); };
    const auto table = [this]() -> TCustomResourceItem* { return Table(); };
    const auto dialog = [this]() -> TCustomResourceItem* { return Dialog(100); };
    const auto toolbar = [this]() -> TCustomResourceItem* { return Toolbar(); };
    const TGesture gestures[] = {
        {"a menu item's text typed, then typed back",
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             // Typing a new caption must mark the window; typing the original "&Open" back must
             // clear the mark again, which the loop checks after Do.
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Other"));
             EXPECT_EQ(OpenEntry()->Caption(), QStringLiteral("Other"));
             EXPECT_TRUE(TitleMarked());
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("&Open"));
         },
         menu},
        {"a menu item's ID typed, then typed back",
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("ID"), QStringLiteral("250"));
             EXPECT_EQ(OpenEntry()->ID()->GetOrdinal(), 250);
             EXPECT_TRUE(TitleMarked());
             TypeInPane(QStringLiteral("ID"), QStringLiteral("201"));
         },
         menu},
        {"a menu item's ID typed, undone, redone and typed back",
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("ID"), QStringLiteral("250"));
             // Typing in the pane took the focus, so "&Open" is selected again to put the focus
             // back on the bar before Ctrl+Z goes there.
             SelectOpen();
             if (HasFatalFailure()) return;
             KeyAtFocus(Qt::Key_Z, Qt::ControlModifier);
             // Undo returns 250 to 201, the value read, and that alone must already clear the
             // mark. Redo then brings 250 and the mark back.
             EXPECT_EQ(OpenEntry()->ID()->GetOrdinal(), 201);
             EXPECT_FALSE(TitleMarked());
             KeyAtFocus(Qt::Key_Y, Qt::ControlModifier);
             EXPECT_EQ(OpenEntry()->ID()->GetOrdinal(), 250);
             EXPECT_TRUE(TitleMarked());
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("ID"), QStringLiteral("201"));
         },
         menu},
        {"an accelerator's key typed, then typed back",
         [this] {
             ShowCollectionEntry(Table(), QStringLiteral("Accelerators"), 0);
             if (HasFatalFailure()) return;
             // Ctrl+O is the key the script's only accelerator had, so typing it back returns the
             // table to what was read.
             TypeInPane(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+B"));
             EXPECT_EQ(AcceleratorToText(Table()->Accelerators()->Items(0)->Shortcut()), QStringLiteral("Ctrl+B"));
             EXPECT_TRUE(TitleMarked());
             TypeInPane(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+O"));
         },
         table},
        {"a dialog control's text typed, then typed back",
         [this] {
             Edit(Dialog(100));
             SelectControl(QStringLiteral("Find &what:"));
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("Text"), QStringLiteral("Look for:"));
             EXPECT_NE(ControlWithText(Dialog(100), QStringLiteral("Look for:")), nullptr);
             EXPECT_TRUE(TitleMarked());
             TypeInPane(QStringLiteral("Text"), QStringLiteral("Find &what:"));
         },
         dialog},
        {"a dialog control's position typed, then typed back",
         [this] {
             Edit(Dialog(100));
             SelectControl(QStringLiteral("OK"));
             if (HasFatalFailure()) return;
             // OK stands at Left 150 in Script; 120 moves it away and 150 brings it back.
             TypeInPane(QStringLiteral("Left"), QStringLiteral("120"));
             EXPECT_EQ(ControlWithText(Dialog(100), QStringLiteral("OK"))->Left(), 120);
             EXPECT_TRUE(TitleMarked());
             TypeInPane(QStringLiteral("Left"), QStringLiteral("150"));
         },
         dialog},
        {"a dialog control moved, undone, redone and moved back",
         [this] {
             Edit(Dialog(100));
             // Locked controls take no step: unlocked first, as a person would.
             if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
             SelectControl(QStringLiteral("OK"));
             if (HasFatalFailure()) return;
             // Ctrl+Right nudges the selected control by one unit, from 150 to 151. Undo, redo and
             // Ctrl+Left then walk it back to 150.
             Key(Qt::Key_Right, Qt::ControlModifier);
             EXPECT_EQ(ControlWithText(Dialog(100), QStringLiteral("OK"))->Left(), 151);
             EXPECT_TRUE(TitleMarked());
             Key(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(ControlWithText(Dialog(100), QStringLiteral("OK"))->Left(), 150);
             EXPECT_FALSE(TitleMarked());
             Key(Qt::Key_Y, Qt::ControlModifier);
             EXPECT_EQ(ControlWithText(Dialog(100), QStringLiteral("OK"))->Left(), 151);
             EXPECT_TRUE(TitleMarked());
             SelectControl(QStringLiteral("OK"));
             if (HasFatalFailure()) return;
             Key(Qt::Key_Left, Qt::ControlModifier);
         },
         dialog},
        {"a toolbar button moved down, then up",
         [this] {
             ASSERT_NE(Toolbar(), nullptr);
             ShowCollectionEntry(Toolbar(), QStringLiteral("Items"), 0);
             if (HasFatalFailure()) return;
             // Move Down on entry 0 swaps button 201 with the separator, giving {0, 201, 202};
             // Move Up on it restores {201, 0, 202}.
             ClickCollectionAction(&TRunTimeCollectionEditor::ActionMoveDown);
             if (HasFatalFailure()) return;
             EXPECT_EQ(ToolbarCommands(), (QList<int>{0, 201, 202}));
             EXPECT_TRUE(TitleMarked());
             ClickCollectionAction(&TRunTimeCollectionEditor::ActionMoveUp);
             EXPECT_EQ(ToolbarCommands(), (QList<int>{201, 0, 202}));
         },
         toolbar},
    };
    // Every gesture runs once on the script and once on the windres RES. Each round writes the
    // source again and reloads it, so every gesture starts from what was read.
    const char* const sources[] = {"project.rc", "project.res"};
    for (const char* source : sources)
        for (const TGesture& gesture : gestures) {
            SCOPED_TRACE(std::string(source) + ", " + gesture.Name);
            const bool script = QByteArray(source).endsWith(".rc");
            const QString file = Dir.filePath(QString::fromLatin1(source));
            const QByteArray read = script ? withToolbar : resRead;
            ASSERT_TRUE(WriteAll(file, read));
            Form->LoadFile(file);
            Settle();
            // Dialog 100 is checked only to make sure the load succeeded before a gesture relies
            // on it.
            ASSERT_NE(Dialog(100), nullptr);
            gesture.Do();
            if (HasFatalFailure()) return;
            TCustomResourceItem* item = gesture.Item();
            ASSERT_NE(item, nullptr);
            // The item, the module and the title are all checked, because each can keep a mark
            // that the others have lost.
            EXPECT_FALSE(item->Modified());
            EXPECT_FALSE(Module()->Modified());
            EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
            // Ctrl+S writes nothing.
            Key(Qt::Key_S, Qt::ControlModifier);
            // With nothing modified, Ctrl+S must leave the file byte for byte as it was written.
            EXPECT_EQ(ReadAll(file), read);

            // Save As writes every resource: the one typed back as it was read.
            const QString copy = script ? QStringLiteral("copy.rc") : QStringLiteral("copy.res");
            // Errors are cleared so that only problems raised by this Save As are checked.
            Prompts->Errors.clear();
            SaveAs(copy);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            const QByteArray saved = ReadAll(Dir.filePath(copy));
            if (script) {
                // Saved beside the script under another name, the bitmap goes under the script's new name.
                EXPECT_EQ(saved.toStdString(), QByteArray(read).replace("\"tb.bmp\"", "\"copy_tb.bmp\"").toStdString());
                EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("copy_tb.bmp"))), ReadAll(Dir.filePath(QStringLiteral("tb.bmp"))));
                // The saved script is also checked by building it: windres must produce the same
                // records as it did from the original.
                EXPECT_EQ(Records(Build(windres, TResourceCompiler::Windres, Dir.filePath(copy))), Records(resRead));
            } else {
                // The records are compared first so that a mismatch names the record that differs;
                // the byte comparison then also covers order and padding.
                EXPECT_EQ(Records(saved), Records(read));
                EXPECT_EQ(saved, read);
            }
        }
}

// A value typed and saved, then typed away and back to what was saved (by typing or by undo): the item
// and the window are unmarked, Ctrl+S writes nothing, and Save As writes what the first save wrote (the
// script as saved, which windres builds as it builds the saved one; the RES record by record).
TEST_F(JudgedContentInterop, TypedBackToWhatWasLastSavedIsUnmarkedAndWrittenAsSaved)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // Only Script is used here, with no toolbar, and windres builds the RES that the ".res" rounds
    // load.
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("original.rc")), Script));
    const QByteArray resRead = Build(windres, TResourceCompiler::Windres, Dir.filePath(QStringLiteral("original.rc")));
    ASSERT_FALSE(resRead.isEmpty());
    // Each helper selects its target afresh and types one value into the property pane. A fatal
    // failure during the selection stops it before typing.
    const auto menuValue = [this](const QString& Field, const QString& Value) {
        SelectOpen();
        if (HasFatalFailure()) return;
        TypeInPane(Field, Value);
    };
    const auto shortcut = [this](const QString& Value) {
        ShowCollectionEntry(Table(), QStringLiteral("Accelerators"), 0);
        if (HasFatalFailure()) return;
        TypeInPane(QStringLiteral("Shortcut"), Value);
    };
    const auto controlValue = [this](const QString& Text, const QString& Field, const QString& Value) {
        Edit(Dialog(100));
        SelectControl(Text);
        if (HasFatalFailure()) return;
        TypeInPane(Field, Value);
    };
    // Saved types a value that the first Ctrl+S writes, Away moves off it, and Back returns to it
    // by typing or by undo. Item names the item that must then be unmarked.
    const struct {
        const char* Name;
        std::function<void()> Saved, Away, Back;
        std::function<TCustomResourceItem*()> Item;
    } rows[] = {
        {"a menu item's text",
         [&] { menuValue(QStringLiteral("Caption"), QStringLiteral("&Load")); },
         [&] { menuValue(QStringLiteral("Caption"), QStringLiteral("&Fetch")); },
         [&] { menuValue(QStringLiteral("Caption"), QStringLiteral("&Load")); },
         [this] { return static_cast<TCustomResourceItem*>(Menu()); }},
        {"a menu item's ID, the change undone",
         [&] { menuValue(QStringLiteral("ID"), QStringLiteral("250")); },
         [&] { menuValue(QStringLiteral("ID"), QStringLiteral("260")); },
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             // Undo takes 260 back to 250, the value that was saved, not to 201, the value that
             // was read.
             KeyAtFocus(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(OpenEntry()->ID()->GetOrdinal(), 250);
         },
         [this] { return static_cast<TCustomResourceItem*>(Menu()); }},
        {"an accelerator's key",
         [&] { shortcut(QStringLiteral("Ctrl+B")); },
         [&] { shortcut(QStringLiteral("Ctrl+D")); },
         [&] { shortcut(QStringLiteral("Ctrl+B")); },
         [this] { return static_cast<TCustomResourceItem*>(Table()); }},
        {"a dialog control's text",
         [&] { controlValue(QStringLiteral("Find &what:"), QStringLiteral("Text"), QStringLiteral("Look for:")); },
         [&] { controlValue(QStringLiteral("Look for:"), QStringLiteral("Text"), QStringLiteral("Seek:")); },
         [&] { controlValue(QStringLiteral("Seek:"), QStringLiteral("Text"), QStringLiteral("Look for:")); },
         [this] { return static_cast<TCustomResourceItem*>(Dialog(100)); }},
        {"a dialog control's position, a move undone",
         [&] { controlValue(QStringLiteral("OK"), QStringLiteral("Top"), QStringLiteral("40")); },
         [this] {
             // Away nudges OK right from 150 to 151, after the Top of 40 was saved. Back undoes
             // only the nudge, which leaves the control as saved.
             Edit(Dialog(100));
             if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
             SelectControl(QStringLiteral("OK"));
             if (HasFatalFailure()) return;
             Key(Qt::Key_Right, Qt::ControlModifier);
             EXPECT_EQ(ControlWithText(Dialog(100), QStringLiteral("OK"))->Left(), 151);
         },
         [this] {
             Key(Qt::Key_Z, Qt::ControlModifier);
             EXPECT_EQ(ControlWithText(Dialog(100), QStringLiteral("OK"))->Left(), 150);
         },
         [this] { return static_cast<TCustomResourceItem*>(Dialog(100)); }},
    };
    for (const char* source : {"project.rc", "project.res"})
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(source) + ", " + row.Name);
            const bool script = QByteArray(source).endsWith(".rc");
            const QString file = Dir.filePath(QString::fromLatin1(source));
            // Each row starts from the original content, so no row sees another row's saves.
            ASSERT_TRUE(WriteAll(file, script ? QByteArray(Script) : resRead));
            Form->LoadFile(file);
            Settle();
            ASSERT_NE(Dialog(100), nullptr);
            row.Saved();
            if (HasFatalFailure()) return;
            // The mark before saving shows that Saved really changed something.
            EXPECT_TRUE(TitleMarked());
            Prompts->Errors.clear();
            Prompts->WarningAnswer = true;
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(TitleMarked());
            const QByteArray saved = ReadAll(file);
            // If the first save had written nothing new, every later comparison with saved would
            // prove nothing.
            ASSERT_NE(saved, script ? QByteArray(Script) : resRead) << "the first save wrote nothing";

            row.Away();
            if (HasFatalFailure()) return;
            // Away must mark the window, or Back would have nothing to take back.
            EXPECT_TRUE(TitleMarked());
            row.Back();
            if (HasFatalFailure()) return;
            TCustomResourceItem* item = row.Item();
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(item->Modified());
            EXPECT_FALSE(Module()->Modified());
            EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();

            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            // With everything back as last saved, Ctrl+S must not rewrite the file.
            EXPECT_EQ(ReadAll(file), saved) << "Ctrl+S wrote again";
            const QString copy = script ? QStringLiteral("copy.rc") : QStringLiteral("copy.res");
            SaveAs(copy);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            const QByteArray written = ReadAll(Dir.filePath(copy));
            if (script) {
                EXPECT_EQ(written.toStdString(), saved.toStdString());
                // The copy and the saved file are built separately with windres and must give the
                // same records.
                EXPECT_EQ(Records(Build(windres, TResourceCompiler::Windres, Dir.filePath(copy))),
                          Records(Build(windres, TResourceCompiler::Windres, file)));
            } else {
                EXPECT_EQ(Records(written), Records(saved));
            }
        }
}

// A menu command given no ID, or an accelerator given no key: Save stops and names it, writes nothing, and
// what was typed stays; completed, the save builds with windres and llvm-rc to what was typed.
TEST_F(JudgedContentInterop, IncompleteElementStopsSaveAndKeepsWhatWasTyped)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // Both compilers are required, because the completed save must build with each of them.
    REQUIRE_PEER_TOOL(llvmRc, "llvm-rc");
    // Leave types values that leave the element incomplete, and Named is the part the one error
    // message must contain. Check shows the typed values survived the refused save, Complete
    // finishes the element, and Built is MenuAndKeys of the build.
    const struct {
        const char* Name;
        std::function<void()> Leave; // types values, leaving the element incomplete
        const char* Named; // in the message
        std::function<void()> Check; // the typed values are still there
        std::function<void()> Complete;
        const char* Built; // menu and accelerator entries of the build
    } cases[] = {
        {"a menu command without an ID",
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("&Load"));
             // An ID of 0 counts as no ID, which is what makes the save refuse.
             TypeInPane(QStringLiteral("ID"), QStringLiteral("0"));
         },
         "Menu 200 cannot be written: the menu item \"&Load\" has no ID",
         [this] {
             EXPECT_EQ(OpenEntry()->Caption(), QStringLiteral("&Load"));
             EXPECT_EQ(OpenEntry()->ID()->GetOrdinal(), 0);
             // The pane must still show the typed caption, not only the model.
             EXPECT_EQ(Shown(QStringLiteral("Caption")), QStringLiteral("&Load"));
         },
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("ID"), QStringLiteral("203"));
         },
         "&File:0 &Load:203 E&xit:202 79/9:201"},
        {"a menu command whose ID was typed 0, then undone and redone",
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("ID"), QStringLiteral("0"));
             SelectOpen();
             if (HasFatalFailure()) return;
             KeyAtFocus(Qt::Key_Z, Qt::ControlModifier);
             // Undo brings back 201, a complete entry. Redo then sets 0 again, so the save must be
             // judged on the redone value.
             EXPECT_EQ(OpenEntry()->ID()->GetOrdinal(), 201);
             KeyAtFocus(Qt::Key_Y, Qt::ControlModifier);
         },
         "Menu 200 cannot be written: the menu item \"&Open\" has no ID",
         [this] { EXPECT_EQ(OpenEntry()->ID()->GetOrdinal(), 0); },
         [this] {
             SelectOpen();
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("ID"), QStringLiteral("203"));
         },
         "&File:0 &Open:203 E&xit:202 79/9:201"},
        {"an accelerator without a key",
         [this] {
             ShowCollectionEntry(Table(), QStringLiteral("Accelerators"), 0);
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("Command"), QStringLiteral("202"));
             // The command is changed first so that the message names it: "command 202", not the
             // 201 that was read.
             TypeInPane(QStringLiteral("Shortcut"), QStringLiteral("(None)"));
         },
         "Accelerator 10 cannot be written: the accelerator of command 202 has no key",
         [this] {
             EXPECT_EQ(Table()->Accelerators()->Items(0)->Command()->GetOrdinal(), 202);
             // A key of 0 in the accelerator is the "(None)" that was typed.
             EXPECT_EQ(Table()->Accelerators()->Items(0)->ItemToAccelerator().key, 0);
         },
         [this] {
             ShowCollectionEntry(Table(), QStringLiteral("Accelerators"), 0);
             if (HasFatalFailure()) return;
             TypeInPane(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+Q"));
         },
         "&File:0 &Open:201 E&xit:202 81/9:202"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Dir.filePath(QStringLiteral("project.rc"));
        // Each case writes Script to the same project.rc and reloads it, so it starts from what
        // was read.
        ASSERT_TRUE(WriteAll(file, Script));
        Form->LoadFile(file);
        Settle();
        ASSERT_NE(Menu(), nullptr);
        c.Leave();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(TitleMarked());

        Prompts->Errors.clear();
        // Asked is cleared so that the check below can show that Save stopped before it put any
        // question.
        Prompts->Asked.clear();
        Prompts->WarningAnswer = true;
        Key(Qt::Key_S, Qt::ControlModifier);
        // Exactly one error is expected; if there is another count, the questions that were asked
        // are printed to show where Save went.
        ASSERT_EQ(Prompts->Errors.size(), 1) << Prompts->Asked.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(Prompts->Errors[0].contains(QString::fromLatin1(c.Named))) << Prompts->Errors[0].toStdString();
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << "stopped before any question: " << Prompts->Asked.join(QLatin1Char('|')).toStdString();
        // The file must still be Script byte for byte, since nothing may be written when the save
        // stops.
        EXPECT_EQ(ReadAll(file).toStdString(), std::string(Script)) << "nothing written";
        // The window stays marked, since the typed values were neither saved nor dropped.
        EXPECT_TRUE(TitleMarked());
        c.Check();

        c.Complete();
        if (HasFatalFailure()) return;
        Prompts->Errors.clear();
        // With the element completed, the same Ctrl+S must succeed and clear the mark.
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(TitleMarked());
        // The saved script is built by both compilers and read as entries. In the accelerator
        // case, Ctrl+Q gives key 81 with flags 9 for command 202, so the entry reads "81/9:202".
        for (const auto& [tool, kind] : {std::pair{windres, TResourceCompiler::Windres}, std::pair{llvmRc, TResourceCompiler::LlvmRc}}) {
            SCOPED_TRACE(ResourceCompilerName(kind));
            EXPECT_EQ(MenuAndKeys(Build(tool, kind, file)), QString::fromLatin1(c.Built));
        }
    }
}

} // namespace item_judges_content_test
