// The dialog editor and the Properties pane in the real docked main window, on an RC script whose
// controls use symbols of its resource.h: a caption changed in the pane, undone and redone with the
// editor's buttons, keeps every symbol, and Save as RC writes them (read back, and compiled by the
// resource compiler); text typed in the pane stays as typed; several selected controls show their
// common values.
#include "DialogEditorWindowTesting.h"
#include "../platform/PeerTools.h"

#include "editors/koDialogForm.h"
#include "shell/koUndoService.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace dialog_editor_pane_window_test {

const char* const Header = R"(#define IDD_OPTIONS 100
#define IDC_SHOW 1001
#define IDC_NAME 1002
#define SHOW_TIPS 1003
#define IDM_MAIN 200
)";

const char* const Script = R"(#include <windows.h>
#include "resource.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDM_MAIN MENU
BEGIN
    MENUITEM "&Close", IDOK
END
IDD_OPTIONS DIALOGEX 0, 0, 180, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Options"
MENU IDM_MAIN
FONT 8, "MS Shell Dlg"
BEGIN
    AUTOCHECKBOX "Tips", IDC_SHOW, 8, 8, 80, 10
    EDITTEXT IDC_NAME, 8, 24, 80, 14
    DEFPUSHBUTTON "OK", IDOK, 120, 56, 50, 14
END
)";

class DialogEditorPaneWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        Write(QStringLiteral("resource.h"), Header);
        Write(QStringLiteral("options.rc"), Script);
        Form->LoadFile(Dir.filePath(QStringLiteral("options.rc")));
        Settle();
        Edit(DialogItem());
    }
    TDialogResourceItem* DialogItem() const
    {
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* dialog = qobject_cast<TDialogResourceItem*>(item)) return dialog;
        return nullptr;
    }
    // The symbol names the dialog's identifiers are bound to, one per control, then the menu's.
    static QStringList Symbols(TDialogResourceItem* Dialog)
    {
        QStringList names;
        for (int i = 0; i < Dialog->Items()->Count(); ++i) names << Dialog->Items()->Items(i)->ID()->Identifier();
        names << Dialog->Menu()->Identifier();
        return names;
    }
};


TEST_F(DialogEditorPaneWindow, UndoAndRedoKeepSymbolsAndSaveAsRcWritesThemInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    TDialogResourceItem* dialog = DialogItem();
    const QStringList symbols{QStringLiteral("IDC_SHOW"), QStringLiteral("IDC_NAME"), QStringLiteral("IDOK"),
                              QStringLiteral("IDM_MAIN")};
    ASSERT_EQ(Symbols(dialog), symbols);

    // The dialog itself in the pane (a click on the dialog's empty area), its caption changed there.
    Click(Editor->DialogForm(), QPoint(Editor->DialogForm()->width() - 10, Editor->DialogForm()->height() - 40));
    ASSERT_EQ(Pane()->Instance(), dialog);
    TypeInPane(QStringLiteral("Caption"), QStringLiteral("Preferences"));
    ASSERT_EQ(dialog->Caption(), QStringLiteral("Preferences"));
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("properties modified"));

    ClickAction(Editor->ActionEditUndo);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Options"));
    EXPECT_EQ(Symbols(dialog), symbols);
    ClickAction(Editor->ActionEditRedo);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Preferences"));
    EXPECT_EQ(Symbols(dialog), symbols);

    const QString saved = Dir.filePath(QStringLiteral("saved.rc"));
    Prompts->SaveName = saved;
    Prompts->WarningAnswer = true; // "written anew from what the compiler read"
    ASSERT_TRUE(Form->SaveFile(true)) << Prompts->Asked.join('\n').toStdString() << Prompts->Errors.join('\n').toStdString();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    for (const QString& name : symbols) EXPECT_TRUE(text.contains(name)) << name.toStdString() << "\n" << text.toStdString();

    // Read back by the program's own RC reader, and compiled by the resource compiler.
    const std::unique_ptr<TCustomResourceModule> reread = TCustomResourceModule::LoadFromFile(saved);
    ASSERT_TRUE(reread);
    TDialogResourceItem* again = nullptr;
    for (TCustomResourceItem* item : *reread->Items())
        if (auto* d = qobject_cast<TDialogResourceItem*>(item)) again = d;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Caption(), QStringLiteral("Preferences"));
    EXPECT_EQ(Symbols(again), symbols);
    const QString res = Dir.filePath(QStringLiteral("saved.res"));
    const TPeerToolResult compiled =
        RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, "saved.rc", res), 60000, Dir.path());
    ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
    const std::unique_ptr<TCustomResourceModule> binary = TCustomResourceModule::LoadFromFile(res);
    ASSERT_TRUE(binary);
    TDialogResourceItem* compiledDialog = nullptr;
    for (TCustomResourceItem* item : *binary->Items())
        if (auto* d = qobject_cast<TDialogResourceItem*>(item)) compiledDialog = d;
    ASSERT_NE(compiledDialog, nullptr);
    EXPECT_EQ(compiledDialog->Caption(), QStringLiteral("Preferences"));
    ASSERT_EQ(compiledDialog->Items()->Count(), 3);
    EXPECT_EQ(compiledDialog->Items()->Items(0)->IDValue(), 1001);
    EXPECT_EQ(compiledDialog->Items()->Items(2)->IDValue(), 1); // IDOK
}

// Typing into the pane's in-place edit keeps the typed text, although the value list offers a symbol
// that begins with the same letters.
TEST_F(DialogEditorPaneWindow, TextTypedInThePaneStaysAsTyped)
{
    TDialogResourceItem* dialog = DialogItem();
    Editor->ActionLock->trigger();
    TDialogDesignerControl* check = Editor->DesignerControlOf(dialog->Items()->Items(0));
    ASSERT_NE(check, nullptr);
    Click(check, QPoint(4, 4));
    ASSERT_EQ(Pane()->Instance(), dialog->Items()->Items(0));
    TypeInPane(QStringLiteral("Text"), QStringLiteral("Show at startup"));
    EXPECT_EQ(dialog->Items()->Items(0)->Text(), QStringLiteral("Show at startup"));
    EXPECT_EQ(Shown(QStringLiteral("Text")), QStringLiteral("Show at startup"));
}

// With three controls selected, a value they share shows and a value that differs is blank.
TEST_F(DialogEditorPaneWindow, SeveralSelectedControlsShowWhatTheyShare)
{
    TDialogResourceItem* dialog = DialogItem();
    Editor->ActionLock->trigger();
    // The check box and the edit share Left (8) and Width (80); Top and Height differ.
    Click(Editor->DesignerControlOf(dialog->Items()->Items(0)), QPoint(4, 4));
    Click(Editor->DesignerControlOf(dialog->Items()->Items(1)), QPoint(4, 4), Qt::ControlModifier);
    ASSERT_EQ(Pane()->InstanceCount(), 2);
    EXPECT_EQ(Shown(QStringLiteral("Left")), QStringLiteral("8"));
    EXPECT_EQ(Shown(QStringLiteral("Width")), QStringLiteral("80"));
    EXPECT_EQ(Shown(QStringLiteral("Top")), QString());
    EXPECT_EQ(Shown(QStringLiteral("Height")), QString());
    // With the button too, nothing of the four is shared but nothing else goes blank for it.
    Click(Editor->DesignerControlOf(dialog->Items()->Items(2)), QPoint(4, 4), Qt::ControlModifier);
    ASSERT_EQ(Pane()->InstanceCount(), 3);
    for (const char* row : {"Left", "Top", "Width", "Height"}) EXPECT_EQ(Shown(QString::fromLatin1(row)), QString()) << row;
    // A value set there goes to all three.
    TypeInPane(QStringLiteral("Height"), QStringLiteral("12"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog->Items()->Items(i)->Height(), 12);
    EXPECT_EQ(Shown(QStringLiteral("Height")), QStringLiteral("12"));
    EXPECT_EQ(Shown(QStringLiteral("Left")), QString());
}

} // namespace dialog_editor_pane_window_test
