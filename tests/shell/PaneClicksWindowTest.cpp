// Clicks and keys on the Properties pane of the real docked main window, as a person gives them: Esc in a
// row's edit closes it with the value as read; one click on a True/False value turns it over as a check
// box does; a click on the dialog's node in the tree, already selected, shows the dialog in the pane
// again. Saved, the script is what was read wherever the value came back.
#include "../rccompiler/CompilerSupport.h"
#include "DialogEditorWindowTesting.h"

#include "kinds/koResourceItemDialogControls.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace pane_clicks_window_test {

namespace {

const char* const Script = "#include <windows.h>\r\n"
                           "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                           "100 DIALOG 0, 0, 200, 80\r\n"
                           "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                           "CAPTION \"Find\"\r\n"
                           "FONT 8, \"MS Shell Dlg\"\r\n"
                           "BEGIN\r\n"
                           "    EDITTEXT 1001, 48, 6, 96, 12, ES_AUTOHSCROLL\r\n"
                           "    DEFPUSHBUTTON \"OK\", IDOK, 150, 6, 45, 14\r\n"
                           "END\r\n";

class PaneClicksWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        Write(QStringLiteral("find.rc"), Script);
        Form->LoadFile(Dir.filePath(QStringLiteral("find.rc")));
        Settle();
        ASSERT_NE(Dialog(100), nullptr);
        ClickNode(Dialog(100));
        Edit(Dialog(100));
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    TDialogResourceItemControl* EditBox() const { return Dialog(100)->Items()->Items(0); }
    void Select(TDialogResourceItemControl* Control)
    {
        Click(Designed(Control), QPoint(3, 3));
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{Control});
        ASSERT_EQ(Pane()->Instance(), Control);
    }
    bool EditOpen() const { return Pane()->Editor() && Pane()->Editor()->isVisible(); }
    // Undo pressed on the editor's tool bar until there is nothing left to undo.
    int UndoAll()
    {
        int steps = 0;
        for (; steps < 20 && Editor->ActionEditUndo->isEnabled(); ++steps) ClickAction(Editor->ActionEditUndo);
        return steps;
    }
    void ExpectAsRead()
    {
        EXPECT_FALSE(Dialog(100)->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("find.rc"))), QByteArray(Script));
    }
};

} // namespace

// Esc in a row's edit, after typing or after a mere click on a read-only row: the edit closes, the value
// is the one read and nothing is marked. A read-only row takes no typed text.
TEST_F(PaneClicksWindow, EscClosesTheRowsEditWithTheValueAsRead)
{
    const struct {
        const char* Name;
        bool OnControl; // the edit box chosen in the designer, else the dialog
        const char* Row;
        const char* Typed;
    } cases[] = {
        {"the dialog's caption typed over", false, "Caption", "Other"},
        {"the dialog's read-only size, typed into", false, "Size", "12"},
        {"a control's text typed over", true, "Text", "typed"},
        {"a control's width typed over", true, "Width", "33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OnControl) Select(EditBox());
        else ClickNode(Dialog(100));
        if (HasFatalFailure()) return;
        const QString row = QString::fromLatin1(c.Row);
        const QString before = Shown(row);
        ClickRow(row);
        if (HasFatalFailure()) return;
        TRunTimeObjectInspectorEdit* edit = Pane()->Editor();
        Type(QString::fromLatin1(c.Typed));
        if (Pane()->Row(Pane()->RowOf(row))->ReadOnly())
            EXPECT_EQ(edit->text(), before) << "a read-only row took typed text";
        Key(Qt::Key_Escape);
        EXPECT_FALSE(EditOpen()) << "Esc left the edit open";
        EXPECT_NE(QApplication::focusWidget(), edit);
        EXPECT_EQ(Shown(row), before);
        // The row opens again with a click, showing the value as read.
        ClickRow(row);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Pane()->Editor()->text(), before);
        Key(Qt::Key_Escape);
    }
    EXPECT_EQ(UndoAll(), 0);
    ExpectAsRead();
}

// One click on the check box of a True/False value turns it over, as a check box does, whether the row
// is chosen or not: one undo step, the item marked, no list opened. A second click turns it back and the
// item is as read; a double-click is two clicks. A read-only one (the dialog's Extended) does not turn.
TEST_F(PaneClicksWindow, OneClickTurnsATrueFalseValueOver)
{
    const struct {
        const char* Name;
        bool OnControl;
        const char* Row;
    } cases[] = {
        {"the dialog's system menu", false, "Window Style.ws_SysMenu"},
        {"the edit box's tab stop", true, "WindowStyle.WS_TabStop"},
        {"the edit box's number flag", true, "Control Style.Style.es_Number"},
    };
    const auto clickValue = [&](const QString& Row, bool Twice) {
        const int row = Pane()->RowOf(Row);
        ASSERT_GE(row, 0) << Row.toStdString();
        Pane()->MakeVisible(row);
        const QRect value = Pane()->ValueRect(row);
        // The box is drawn at the start of the value, as high as the row.
        const QPoint at = At(Pane()->viewport(), QPoint(value.left() + value.height() / 2, value.center().y()));
        if (Twice) QTest::mouseDClick(Window(), Qt::LeftButton, {}, at);
        else QTest::mouseClick(Window(), Qt::LeftButton, {}, at);
        Settle();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OnControl) Select(EditBox());
        else ClickNode(Dialog(100));
        if (HasFatalFailure()) return;
        const QString row = QString::fromLatin1(c.Row);
        Pane()->ExpandPath(row);
        ASSERT_GE(Pane()->RowOf(row), 0);
        const QString before = Shown(row);
        const QString other = before == QLatin1String("True") ? QStringLiteral("False") : QStringLiteral("True");
        ASSERT_TRUE(before == QLatin1String("True") || before == QLatin1String("False")) << before.toStdString();

        clickValue(row, false);
        EXPECT_EQ(Shown(row), other) << "one click did not turn the value over";
        EXPECT_TRUE(Dialog(100)->Modified());
        EXPECT_FALSE(Pane()->Editor()->DropDownList() && Pane()->Editor()->DropDownList()->isVisible()) << "a list opened";
        clickValue(row, false);
        EXPECT_EQ(Shown(row), before);
        EXPECT_FALSE(Dialog(100)->Modified()) << "turned back, the item is still marked";
        // A double-click: over and back.
        clickValue(row, true);
        EXPECT_EQ(Shown(row), before);
        EXPECT_FALSE(Dialog(100)->Modified());
        // Once more, then one undo: the click was one step.
        clickValue(row, false);
        ASSERT_EQ(Shown(row), other);
        ClickAction(Editor->ActionEditUndo);
        if (c.OnControl) Select(EditBox());
        else ClickNode(Dialog(100));
        Pane()->ExpandPath(row);
        EXPECT_EQ(Shown(row), before) << "one undo did not take the click back";
    }
    ClickNode(Dialog(100));
    clickValue(QStringLiteral("Extended"), false);
    EXPECT_EQ(Shown(QStringLiteral("Extended")), QStringLiteral("False"));
    ExpectAsRead();
}

// A click on the dialog's node, already selected in the tree, while a control is chosen in the designer:
// the pane shows the dialog again, the control's handles go (the designer shows no choice the pane does
// not), and a value typed there is the dialog's.
TEST_F(PaneClicksWindow, AClickOnTheSelectedNodeShowsTheDialog)
{
    Select(EditBox());
    if (HasFatalFailure()) return;
    ASSERT_GT(GrabsAround(Designed(EditBox())), 0);
    TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
    ASSERT_EQ(tree->currentItem(), Form->FrameAtelier()->FindItemNode(Dialog(100)));
    ClickNode(Dialog(100));
    EXPECT_EQ(Pane()->Instance(), Dialog(100));
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(GrabsAround(Designed(EditBox())), 0) << "the control's handles are still shown";
    EXPECT_EQ(QApplication::focusWidget(), tree) << "the click leaves the focus in the tree";
    TypeInPane(QStringLiteral("Caption"), QStringLiteral("Search"));
    EXPECT_EQ(Dialog(100)->Caption(), QStringLiteral("Search"));
    EXPECT_EQ(EditBox()->Text(), QString());
}

} // namespace pane_clicks_window_test
