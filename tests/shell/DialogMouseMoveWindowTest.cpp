// A control dragged by the mouse in the docked dialog editor changes its position alone: whatever its
// kind and size (a combo box's drop-down height, an icon's size), in a classic DIALOG with a menu and
// in a wizard's DIALOGEX, the saved script differs from the one read in that control's x and y only.
#include "DialogEditorWindowTesting.h"

#include <QFile>
#include <gtest/gtest.h>

namespace dialog_mouse_move_window_test {

// A classic DIALOG with CRLF line ends, a MENU line and eleven controls of different kinds,
// indexed 0 to 10 in the cases below; every byte of it must come back except one control's x and
// y.
const char* const Script = "#include <windows.h>\r\n"
                           "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                           "100 DIALOG 0, 0, 240, 160\r\n"
                           "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                           "CAPTION \"Moves\"\r\n"
                           "MENU 300\r\nFONT 10, \"MS Sans Serif\"\r\n"
                           "BEGIN\r\n"
                           "    CONTROL         \"&Admin\",1001,\"Button\",BS_AUTORADIOBUTTON | WS_GROUP,7,7,50,10\r\n"
                           "    CONTROL         \"\",1002,\"Static\",SS_BLACKFRAME,7,20,50,10\r\n"
                           "    CONTROL         \"\",1003,\"ScrollBar\",SBS_HORZ,7,35,50,10\r\n"
                           "    ICON            \"\",1004,9,50,20,20\r\n"
                           "    COMBOBOX        1005,80,7,60,100,CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\r\n"
                           "    EDITTEXT        1006,80,30,60,12,ES_AUTOHSCROLL\r\n"
                           "    LISTBOX         1007,80,50,60,40,LBS_SORT | WS_VSCROLL\r\n"
                           "    LTEXT           \"Name:\",-1,150,7,40,8\r\n"
                           "    AUTOCHECKBOX    \"Check\",1008,150,20,50,10\r\n"
                           "    GROUPBOX        \"Group\",1009,150,35,80,40\r\n"
                           "    DEFPUSHBUTTON   \"OK\",IDOK,7,75,50,14\r\n"
                           "END\r\n";

// A wizard's form: LF line ends, symbols of a header, a control under #ifdef, a comment after the caption.
const char* const WizardHeader = "#define IDD_MAIN 101\n#define IDC_ADMIN 1001\n#define IDC_PICTURE 1002\n#define IDC_STATIC -1\n";
// Its dialog is IDD_MAIN, 101 by resource.h, so its cases pass Dialog 101; the push button's index
// 2 shows the LTEXT under #ifdef _DEBUG is not read as a control.
const char* const WizardScript = "#include <windows.h>\n"
                                 "#include \"resource.h\"\n"
                                 "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
                                 "IDD_MAIN DIALOGEX 0, 0, 200, 100\n"
                                 "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                                 "CAPTION \"Main\"          // the title bar\n"
                                 "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
                                 "BEGIN\n"
                                 "    CONTROL         \"&Admin\",IDC_ADMIN,\"Button\",BS_AUTORADIOBUTTON | WS_GROUP,7,7,50,10\n"
                                 "    ICON            \"\",IDC_PICTURE,9,50,20,20\n"
                                 "#ifdef _DEBUG\n"
                                 "    LTEXT           \"Debug build\",IDC_STATIC,70,7,60,8\n"
                                 "#endif\n"
                                 "    DEFPUSHBUTTON   \"OK\",IDOK,140,60,50,14\n"
                                 "END\n";

// One case: Index picks the control in the dialog's item list, and From and To are its
// comma-bounded x and y as text before and after an 8 unit move.
struct TMove {
    const char* Name;
    int Index;     // the control's index
    const char* From; // its x, y as read
    const char* To;   // as saved
    int Dialog = 100;
    const char* Text = Script;
    // Null for the classic script, which includes no header of its own, so no resource.h is
    // written.
    const char* Header = nullptr;
};

class DialogMouseMove : public DialogEditorWindowFixture, public ::testing::WithParamInterface<TMove> {};

TEST_P(DialogMouseMove, OnlyItsPositionTokensChange)
{
    const TMove& c = GetParam();
    // Written first so resource.h is on disk when the script that includes it is loaded.
    if (c.Header) Write(QStringLiteral("resource.h"), c.Header);
    Write(QStringLiteral("moves.rc"), c.Text);
    Form->LoadFile(Dir.filePath(QStringLiteral("moves.rc")));
    Settle();
    TDialogResourceItem* dialog = Dialog(c.Dialog);
    ASSERT_NE(dialog, nullptr);
    Edit(dialog);
    // Triggered only when checked, because the action is a toggle and triggering it on an unlocked
    // editor would lock it.
    if (Editor->ActionLock->isChecked()) Editor->ActionLock->trigger();
    TDialogResourceItemControl* control = dialog->Items()->Items(c.Index);
    QWidget* shown = Designed(control);
    ASSERT_NE(shown, nullptr);
    // Kept to prove the drag moved the control without resizing it; the combo box's 100 high
    // drop-down size must survive too.
    const uint16_t width = control->Width(), height = control->Height();
    // Eight dialog units right and down, grabbed near the control's top left corner.
    Drag(shown, QPoint(2, 2), QPoint(DialogUnitsToPixelsX(8, Editor->DLU()), DialogUnitsToPixelsY(8, Editor->DLU())));
    EXPECT_EQ(control->Width(), width);
    EXPECT_EQ(control->Height(), height);
    // On failure the errors the scripted prompts collected are printed.
    ASSERT_TRUE(Form->SaveFile(false)) << Prompts->Errors.join('\n').toStdString();
    QFile file(Dir.filePath(QStringLiteral("moves.rc")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected file is the input with one line changed; everything else, line ends, the
    // comment after the caption and the #ifdef lines included, must come back unchanged.
    QByteArray expected(c.Text);
    QByteArray line;
    // Split on LF only, so each classic line keeps its trailing CR and the replace below matches
    // the whole line with it; when several lines held From, the last would be taken.
    for (const QByteArray& each : QByteArray(c.Text).split('\n'))
        if (each.contains(c.From)) line = each;
    QByteArray moved = line;
    // For RadioButton ",7,7," becomes ",15,15,": 8 units added to x and y, the same 8 passed to
    // the drag.
    moved.replace(c.From, c.To);
    // If From were found in no line, line and moved would both be empty and equal, and the test
    // stops here instead of comparing against an unchanged script.
    ASSERT_NE(moved, line);
    expected.replace(line, moved);
    EXPECT_EQ(file.readAll().toStdString(), expected.toStdString());
}

// Each To is From plus 8 in both coordinates; From keeps both commas so that ",7,7," cannot match
// inside ",7,75," of the push button.
const TMove Moves[] = {
    {"RadioButton", 0, ",7,7,", ",15,15,"},  {"Frame", 1, ",7,20,", ",15,28,"},    {"ScrollBar", 2, ",7,35,", ",15,43,"},
    {"Icon", 3, ",9,50,", ",17,58,"},         {"ComboBox", 4, ",80,7,", ",88,15,"},  {"Edit", 5, ",80,30,", ",88,38,"},
    {"ListBox", 6, ",80,50,", ",88,58,"},     {"Text", 7, ",150,7,", ",158,15,"},   {"CheckBox", 8, ",150,20,", ",158,28,"},
    {"GroupBox", 9, ",150,35,", ",158,43,"}, {"PushButton", 10, ",7,75,", ",15,83,"},
    {"WizardRadioButton", 0, ",7,7,", ",15,15,", 101, WizardScript, WizardHeader},
    {"WizardIcon", 1, ",9,50,", ",17,58,", 101, WizardScript, WizardHeader},
    {"WizardPushButton", 2, ",140,60,", ",148,68,", 101, WizardScript, WizardHeader},
};

// Each case's Name becomes the test's name suffix, as in
// Kinds/DialogMouseMove.OnlyItsPositionTokensChange/Icon.
INSTANTIATE_TEST_SUITE_P(Kinds, DialogMouseMove, ::testing::ValuesIn(Moves),
                         [](const ::testing::TestParamInfo<TMove>& Info) { return std::string(Info.param.Name); });

} // namespace dialog_mouse_move_window_test
