// The dialog editor in the real docked main window, worked by mouse and keys as a developer works it on
// ordinary dialogs: controls inside a group box and below a closed combo box take their clicks (in the
// designer and in test mode), wide dialogs are drawn whole, the Properties pane writes what was typed
// (Enter) or nothing (Esc), a new control gets an ID of its own and a name typed for it becomes its
// symbol, paste keeps the copied order inside the target dialog, and undo and redo show again the
// selection of the state they restore.
#include "DialogEditorWindowTesting.h"
#include "../platform/WineModules.h"

#include "designer/koDesignFormDesigner.h"
#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierDialog.h"
#include "editors/koAtelierDialogClipboard.h"
#include "editors/koDialogForm.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesSymbols.h"
#include "shell/CategoryButtons.h"
#include "shell/koAtelierFrame.h"
#include "shell/koScrollBox.h"
#include "shell/koUndoService.h"
#include "views/AtelierFrameObjectInspector.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace dialog_editor_window_input_test {

const char* const Header = R"(#define IDD_OPTIONS 100
#define IDD_SHORT 101
#define IDD_WIDE 102
#define IDD_WIDEST 103
#define IDC_SHOW 1001
#define IDC_NAME 1002
#define IDC_KIND 1003
#define IDC_BELOW 1004
#define IDC_FAR 1005
#define SHOW_TIPS 1006
#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NEXT_RESOURCE_VALUE 104
#define _APS_NEXT_COMMAND_VALUE 40001
#define _APS_NEXT_CONTROL_VALUE 1010
#define _APS_NEXT_SYMED_VALUE 110
#endif
#endif
)";

// The combo box's list drops over the check box below it, and the combo box comes first (topmost).
const char* const Script = R"(#include <windows.h>
#include "resource.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDD_OPTIONS DIALOGEX 0, 0, 180, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Options"
FONT 8, "MS Shell Dlg"
BEGIN
    AUTOCHECKBOX "Tips", IDC_SHOW, 8, 8, 80, 10
    EDITTEXT IDC_NAME, 8, 24, 80, 14
    COMBOBOX IDC_KIND, 8, 44, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    AUTOCHECKBOX "Below", IDC_BELOW, 8, 66, 80, 10
    DEFPUSHBUTTON "OK", IDOK, 120, 60, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 120, 78, 50, 14
END
IDD_SHORT DIALOGEX 0, 0, 120, 40
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Short"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Short", -1, 4, 4, 40, 8
END
IDD_WIDE DIALOGEX 10, 20, 400, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Wide"
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "Far", IDC_FAR, 340, 80, 50, 14
END
IDD_WIDEST DIALOGEX 10, 20, 1000, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Widest"
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "Far", IDC_FAR, 940, 80, 50, 14
END
)";

class DialogEditorWindowInput : public DialogEditorWindowFixture {
protected:
    void OpenScript()
    {
        Write(QStringLiteral("resource.h"), Header);
        Write(QStringLiteral("options.rc"), Script);
        Form->LoadFile(Dir.filePath(QStringLiteral("options.rc")));
        Settle();
    }
};


// The find dialog: the group box "Direction" comes before the radio buttons it holds, so it lies above
// them; it is transparent inside, in the designer and in test mode.
TEST_F(DialogEditorWindowInput, ControlsInsideAGroupBoxTakeTheirClicksInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    Form->LoadFile(WineModulesFolder() + QStringLiteral("/comdlg32.dll"));
    Settle();
    TDialogResourceItem* find = Dialog(1540, 1033);
    Edit(find);
    TDialogResourceItemControl* group = ControlWithText(find, QStringLiteral("Direction"));
    TDialogResourceItemControl* up = ControlWithText(find, QStringLiteral("&Up"));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(up, nullptr);
    ASSERT_LT(group->Index(), up->Index());

    Editor->ActionLock->trigger();
    // The radio button inside the box.
    Click(Designed(up), Designed(up)->rect().center());
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{up});
    EXPECT_EQ(Pane()->Instance(), up);
    // The box's caption and its frame select the box.
    Click(Designed(group), QPoint(12, 3));
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{group});
    Click(Designed(group), QPoint(1, Designed(group)->height() / 2));
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{group});
    // Inside the box where no control is, the dialog's own area: not the box.
    QPoint empty(-1, -1);
    const QRect inside = Designed(group)->geometry().adjusted(8, 20, -8, -8);
    for (int y = inside.top(); y < inside.bottom() && empty.x() < 0; y += 2)
        for (int x = inside.left(); x < inside.right() && empty.x() < 0; x += 2) {
            bool covered = false;
            for (TDialogDesignerControl* c : Editor->DesignerControls())
                if (c != Designed(group) && c->geometry().contains(QPoint(x, y))) covered = true;
            if (!covered) empty = QPoint(x, y);
        }
    ASSERT_GE(empty.x(), 0) << "no empty place inside the group box";
    Click(Designed(up), Designed(up)->rect().center());
    Click(Editor->DialogForm(), empty);
    EXPECT_FALSE(Selected().contains(group));

    // Test mode: the radio button checks.
    ClickAction(Editor->ActionModeDesign);
    QDialog* test = Editor->TestDialog();
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(test));
    QRadioButton* radio = nullptr;
    for (QRadioButton* r : test->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("&Up")) radio = r;
    ASSERT_NE(radio, nullptr);
    ASSERT_FALSE(radio->isChecked());
    QTest::mouseClick(test->windowHandle(), Qt::LeftButton, {}, test->mapFromGlobal(radio->mapToGlobal(QPoint(6, radio->height() / 2))));
    Settle();
    EXPECT_TRUE(radio->isChecked());
    test->close();
    Settle();
}

// A closed combo box is only its box: below it, over the height its list drops to, lies what is there.
TEST_F(DialogEditorWindowInput, ClickBelowAClosedComboBoxReachesTheControlThere)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    Editor->ActionLock->trigger();
    TDialogResourceItemControl* combo = options->Items()->Items(2);
    TDialogResourceItemControl* below = options->Items()->Items(3);
    ASSERT_TRUE(Designed(combo)->geometry().intersects(Designed(below)->geometry()));
    Click(Designed(below), Designed(below)->rect().center());
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{below});
    // Its box still selects it.
    Click(Designed(combo), QPoint(4, 4));
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{combo});
}

// Dialogs wider than the window's first size are drawn whole: the right border and the rightmost
// control are on the design surface, which scrolls to them.
TEST_F(DialogEditorWindowInput, WideDialogsAreDrawnWhole)
{
    OpenScript();
    for (int number : {102, 103}) {
        SCOPED_TRACE(number);
        Edit(Dialog(number));
        TDialogFormFrame* frame = Editor->DialogForm()->Frame();
        QWidget* surface = frame->parentWidget();
        const QRect frameRect = frame->geometry();
        ASSERT_EQ(frame->width(), Editor->DialogForm()->width() + frame->FrameMargins().left() + frame->FrameMargins().right());
        ASSERT_TRUE(surface->rect().contains(frameRect)) << surface->width() << " " << frameRect.right();

        const QImage painted = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage alone = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(alone.size(), frameRect.size());
        EXPECT_EQ(painted.copy(frameRect), alone);
        // The right border differs from the surface beside it, and the button is drawn there.
        const int mid = frameRect.center().y();
        EXPECT_NE(painted.pixel(frameRect.right(), mid), painted.pixel(frameRect.right() + 4, mid));
        QWidget* far = Designed(Editor->DialogItem()->Items()->Items(0));
        const QRect farRect(far->mapTo(surface, QPoint(0, 0)), far->size());
        ASSERT_TRUE(frameRect.contains(farRect));
        const QImage button = painted.copy(farRect);
        EXPECT_NE(button.pixel(0, button.height() / 2), button.pixel(button.width() / 2, button.height() / 2));
        // The scroll bar reaches the right border.
        auto* box = qobject_cast<TScrollBox*>(Editor->PanelDesigner());
        ASSERT_NE(box, nullptr);
        EXPECT_GE(box->horizontalScrollBar()->maximum() + box->viewport()->width(), frameRect.right() + 1);
    }
}

// Enter writes what was typed, not the symbol offered after it; Esc puts the value back and writes
// nothing, also after a character was deleted.
TEST_F(DialogEditorWindowInput, PaneWritesWhatWasTypedAndEscapeWritesNothing)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    Editor->ActionLock->trigger();
    TDialogResourceItemControl* tips = options->Items()->Items(0);
    Click(Designed(tips), QPoint(4, 4));
    ASSERT_EQ(Pane()->Instance(), tips);

    ClickRow(QStringLiteral("Text"));
    Type(QStringLiteral("Id"));
    // A symbol beginning with the letters is offered after them.
    ASSERT_NE(Pane()->Editor()->text(), QStringLiteral("Id"));
    ASSERT_TRUE(Pane()->Editor()->text().startsWith(QStringLiteral("Id")));
    Key(Qt::Key_Return);
    EXPECT_EQ(tips->Text(), QStringLiteral("Id"));
    EXPECT_EQ(tips->TextID()->Symbol(), nullptr);
    EXPECT_EQ(Shown(QStringLiteral("Text")), QStringLiteral("Id"));

    TDialogResourceItemControl* cancel = options->Items()->Items(5);
    const struct {
        const char* Name;
        TDialogResourceItemControl* Control;
        QList<int> Keys;
    } cases[] = {
        {"typed after the text", options->Items()->Items(4), {Qt::Key_End, 'X', 'Y', 'Z'}},
        {"a character deleted", cancel, {Qt::Key_Home, Qt::Key_Delete}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString before = c.Control->Text();
        Click(Designed(c.Control), QPoint(4, 4));
        ASSERT_EQ(Pane()->Instance(), c.Control);
        const QString undo = Editor->UndoManager()->PeekUndo();
        ClickRow(QStringLiteral("Text"));
        for (int key : c.Keys) Key(key);
        ASSERT_NE(Pane()->Editor()->text(), before);
        Key(Qt::Key_Escape);
        EXPECT_EQ(Pane()->Editor()->text(), before);
        // Leaving the pane for the dialog writes nothing.
        Click(Editor->DialogForm(), QPoint(Editor->DialogForm()->width() - 4, 4));
        EXPECT_EQ(c.Control->Text(), before);
        EXPECT_EQ(Editor->UndoManager()->PeekUndo(), undo);
    }
}

// A control drawn from the palette has an ID of its own (the script's next-control counter), named in the
// project's header after its kind (IDC_CHECKBOX, a number added where the name is taken); a new name typed
// for it in the ID row or the Identifier row becomes a symbol of that ID. The name of a symbol that exists
// takes that symbol's ID, and the counter gets its value back.
TEST_F(DialogEditorWindowInput, NewControlGetsItsOwnIdAndANameTypedForIt)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
    const struct {
        const char* Row;
        const char* Name;
        int X;
    } cases[] = {{"ID", "IDC_ABOUT_STARTUP", 96}, {"ID", "IDC_FAR", 118}, {"ID.Identifier", "IDC_REMEMBER", 140}};
    int expected = 1010;
    for (const auto& c : cases) {
        const TResourceSymbol* existing = module->Symbols()->Find(QString::fromLatin1(c.Name));
        SCOPED_TRACE(c.Row);
        QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(4)); // check box
        ASSERT_NE(button, nullptr);
        Click(button, button->rect().center());
        ASSERT_EQ(Editor->DesignerMode(), dmInsert);
        Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(c.X, Editor->DLU()), DialogUnitsToPixelsY(10, Editor->DLU())));
        TDialogResourceItemControl* added = options->Items()->Items(options->Items()->Count() - 1);
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{added});
        EXPECT_EQ(added->IDValue(), expected);
        ASSERT_NE(added->ID()->Symbol(), nullptr);
        EXPECT_TRUE(added->ID()->Symbol()->Symbol().startsWith(QLatin1String("IDC_CHECKBOX"))) << added->ID()->Symbol()->Symbol().toStdString();
        EXPECT_EQ(added->ID()->Symbol()->Value().toInt(), expected);
        EXPECT_EQ(Pane()->Instance(), added);
        EXPECT_EQ(Shown(QStringLiteral("ID")), added->ID()->Symbol()->Symbol());

        TypeInPane(QString::fromLatin1(c.Row), QString::fromLatin1(c.Name));
        TResourceSymbol* symbol = module->Symbols()->Find(QString::fromLatin1(c.Name));
        ASSERT_NE(symbol, nullptr);
        if (existing) {
            EXPECT_EQ(added->ID()->Symbol(), symbol);
            EXPECT_EQ(added->IDValue(), 1005);
            EXPECT_EQ(module->GetNextResourceID(ricControl, true), expected) << "the counter keeps the value";
            // The name made for the control holds that value until a save drops it: the next control
            // takes the one after.
            ++expected;
            continue;
        }
        EXPECT_EQ(symbol->ValueText(), QString::number(expected));
        EXPECT_EQ(added->ID()->Symbol(), symbol);
        EXPECT_EQ(added->IDValue(), expected);
        EXPECT_EQ(Shown(QStringLiteral("ID")), QString::fromLatin1(c.Name));
        // The symbol's own value typed as the value keeps the binding.
        TypeInPane(QStringLiteral("ID.Value"), QString::number(expected));
        EXPECT_EQ(added->ID()->Symbol(), symbol);
        ++expected;
    }
}

// The editor opens with the layout locked: a drag on a control moves nothing, and the editor says that the
// layout is locked and how to unlock it. Unlocked from the toolbar, the note goes and the drag moves.
TEST_F(DialogEditorWindowInput, ADragOnALockedControlSaysTheLayoutIsLocked)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    TDialogResourceItemControl* ok = options->Items()->Items(4);
    const int left = ok->Left();
    const TDialogBaseUnits u = Editor->DLU();
    QLabel* note = Editor->LockedNote();
    // Where the dialog shows in the editor: the note moves nothing of it.
    const auto surfaceAt = [this] { return Editor->DialogForm()->mapTo(Editor, QPoint(0, 0)); };
    const QPoint placed = surfaceAt();
    Click(Designed(ok), QPoint(4, 4));
    EXPECT_FALSE(note->isVisible()) << "a click is no drag";
    Drag(Designed(ok), QPoint(6, 4), QPoint(-DialogUnitsToPixelsX(20, u), 0));
    EXPECT_EQ(ok->Left(), left);
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(surfaceAt(), placed);
    EXPECT_TRUE(Editor->rect().contains(QRect(note->mapTo(Editor, QPoint(0, 0)), note->size()))) << "the note is in view";
    EXPECT_TRUE(note->text().contains(QStringLiteral("locked"))) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains(Editor->ActionLock->text())) << note->text().toStdString();

    ClickAction(Editor->ActionLock);
    EXPECT_FALSE(note->isVisible());
    Drag(Designed(ok), QPoint(6, 4), QPoint(-DialogUnitsToPixelsX(20, u), 0));
    EXPECT_EQ(ok->Left(), left - 20);
    EXPECT_FALSE(note->isVisible());
}

// An arrow key's move or size step (Ctrl, Shift, both) on a control of the locked layout moves nothing
// and says so as the drag does; a plain arrow only selects and says nothing. Unlocked, the step moves.
TEST_F(DialogEditorWindowInput, AKeyStepOnALockedControlSaysTheLayoutIsLocked)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    TDialogResourceItemControl* ok = options->Items()->Items(4);
    QLabel* note = Editor->LockedNote();
    const auto bounds = [ok] { return QRect(ok->Left(), ok->Top(), ok->Width(), ok->Height()); };
    const QRect read = bounds();
    const auto surfaceAt = [this] { return Editor->DialogForm()->mapTo(Editor, QPoint(0, 0)); };
    const QPoint placed = surfaceAt();
    struct TStep {
        const char* Name;
        Qt::KeyboardModifiers Keys;
        int Key;
    };
    const TStep steps[] = {
        {"Ctrl+Left", Qt::ControlModifier, Qt::Key_Left},
        {"Ctrl+Down", Qt::ControlModifier, Qt::Key_Down},
        {"Shift+Right", Qt::ShiftModifier, Qt::Key_Right},
        {"Ctrl+Shift+Up", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        // Unlocked and locked again: the note of the step before goes.
        ClickAction(Editor->ActionLock);
        ClickAction(Editor->ActionLock);
        ASSERT_TRUE(Editor->ActionLock->isChecked());
        Click(Designed(ok), QPoint(4, 4));
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{ok});
        ASSERT_FALSE(note->isVisible());
        Key(step.Key, step.Keys);
        EXPECT_EQ(bounds(), read);
        EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{ok}) << "the locked control stays selected";
        ASSERT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(Editor->ActionLock->text())) << note->text().toStdString();
        EXPECT_EQ(surfaceAt(), placed) << "the note moves the dialog shown";
        EXPECT_FALSE(Form->Dirty());
    }

    ClickAction(Editor->ActionLock);
    ASSERT_FALSE(note->isVisible());
    Click(Designed(ok), QPoint(4, 4));
    Key(Qt::Key_Up);
    EXPECT_FALSE(note->isVisible()) << "a plain arrow selects";
    Click(Designed(ok), QPoint(4, 4));
    Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_LT(ok->Left(), read.left());
    EXPECT_FALSE(note->isVisible());
}

// Controls selected from the last to the first, copied and pasted into a shorter dialog, come in their
// order (their tab order) and inside it.
TEST_F(DialogEditorWindowInput, PasteKeepsTheOrderAndPlacesInsideTheDialog)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    Editor->ActionLock->trigger();
    TDialogResourceItemControl* ok = options->Items()->Items(4);
    TDialogResourceItemControl* cancel = options->Items()->Items(5);
    Click(Designed(cancel), QPoint(4, 4));
    Click(Designed(ok), QPoint(4, 4), Qt::ControlModifier);
    ASSERT_EQ(Selected().size(), 2);
    ClickAction(Editor->ActionEditCopy);

    TDialogResourceItem* shorter = Dialog(101);
    Edit(shorter);
    ClickAction(Editor->ActionEditPaste);
    ASSERT_EQ(shorter->Items()->Count(), 3);
    TDialogResourceItemControl* first = shorter->Items()->Items(1);
    TDialogResourceItemControl* second = shorter->Items()->Items(2);
    EXPECT_EQ(first->Text(), QStringLiteral("OK"));
    EXPECT_EQ(second->Text(), QStringLiteral("Cancel"));
    QList<TDialogResourceItemControl*> selected = Selected();
    std::sort(selected.begin(), selected.end(), [](auto* a, auto* b) { return a->Index() < b->Index(); });
    EXPECT_EQ(selected, (QList<TDialogResourceItemControl*>{first, second}));
    for (TDialogResourceItemControl* c : {first, second}) {
        EXPECT_GE(int16_t(c->Left()), 0);
        EXPECT_GE(int16_t(c->Top()), 0);
        EXPECT_LE(int16_t(c->Left()) + c->Width(), shorter->Width()) << c->Text().toStdString();
        EXPECT_LE(int16_t(c->Top()) + c->Height(), shorter->Height()) << c->Text().toStdString();
        EXPECT_TRUE(Designed(c)->isVisible());
        // Within a pixel (dialog units round to pixels).
        EXPECT_TRUE(Editor->DialogForm()->rect().adjusted(0, 0, 1, 1).contains(Designed(c)->geometry()));
    }
    // Placed together: as far apart as they were.
    EXPECT_EQ(int16_t(second->Top()) - int16_t(first->Top()), int16_t(cancel->Top()) - int16_t(ok->Top()));
    EXPECT_EQ(first->Left(), second->Left());
    // The short dialog has no control of their IDs: they keep them.
    EXPECT_EQ(first->IDValue(), ok->IDValue());
    EXPECT_EQ(second->IDValue(), cancel->IDValue());
    // A control that fits keeps its place, but for the step that shows it beside its original: pasted
    // back into its own dialog, where it also takes an ID of its own (the counter's next).
    Edit(options);
    Click(Designed(ok), QPoint(4, 4));
    ClickAction(Editor->ActionEditCopy);
    ClickAction(Editor->ActionEditPaste);
    TDialogResourceItemControl* again = options->Items()->Items(options->Items()->Count() - 1);
    EXPECT_EQ(again->Left(), ok->Left() + PasteOffset);
    EXPECT_EQ(again->Top(), ok->Top() + PasteOffset);
    EXPECT_EQ(again->IDValue(), 1010);
    EXPECT_EQ(again->ID()->Symbol(), nullptr) << "IDOK names the original only";
    EXPECT_EQ(ok->IDValue(), 1);
}

// Every kind of step, undone with Ctrl+Z and redone with Ctrl+Y where the focus is after the gesture,
// shows the selection its state holds: in the designer (with the grabs of a single control) and in the
// Properties pane; none is the dialog itself. Undo shows the selection the step started from, redo the
// one the step left (or the one the user had when undoing).
TEST_F(DialogEditorWindowInput, UndoAndRedoShowTheSelectionAgain)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    Editor->ActionLock->trigger();
    auto item = [options](int Index) { return options->Items()->Items(Index); };
    // The controls are made anew by each undo: they are known by their place.
    auto expectSelected = [&](QList<int> Indices) {
        QList<int> selected;
        for (TDialogResourceItemControl* c : Selected()) selected << c->Index();
        std::sort(selected.begin(), selected.end());
        std::sort(Indices.begin(), Indices.end());
        EXPECT_EQ(selected, Indices);
        if (Indices.isEmpty()) {
            EXPECT_EQ(Pane()->InstanceCount(), 1);
            EXPECT_EQ(Pane()->Instance(), options);
            EXPECT_EQ(Shown(QStringLiteral("Caption")), options->Caption());
            for (TDialogDesignerControl* c : Editor->DesignerControls()) EXPECT_EQ(GrabsAround(c), 0);
        } else if (Indices.size() == 1) {
            TDialogResourceItemControl* only = item(Indices.first());
            EXPECT_EQ(Pane()->InstanceCount(), 1);
            EXPECT_EQ(Pane()->Instance(), only);
            EXPECT_EQ(Shown(QStringLiteral("Text")), only->Text());
            EXPECT_EQ(GrabsAround(Designed(only)), 8);
        } else
            EXPECT_EQ(Pane()->InstanceCount(), Indices.size());
    };
    const TDialogBaseUnits u = Editor->DLU();
    const QPoint unitsDelta(DialogUnitsToPixelsX(12, u), DialogUnitsToPixelsY(8, u));
    const QPoint emptyArea(Editor->DialogForm()->width() - 4, 4);
    const int count = options->Items()->Count();

    const struct {
        const char* Name;
        std::function<void()> Gesture;
        QList<int> Before, After;
        int Controls; // after the step
    } steps[] = {
        {"move",
         [&] {
             Click(Designed(item(4)), QPoint(4, 4));
             Drag(Designed(item(0)), QPoint(6, 4), unitsDelta);
         },
         {0}, {0}, count},
        {"resize",
         [&] {
             TRunTimeDesignerGrab* grab = GrabOf(Designed(item(0)), gpBottomRight);
             ASSERT_NE(grab, nullptr);
             Drag(grab, grab->rect().center(), unitsDelta);
         },
         {0}, {0}, count},
        {"move of two",
         [&] {
             Click(Designed(item(0)), QPoint(4, 4));
             Click(Designed(item(1)), QPoint(4, 4), Qt::ControlModifier);
             Drag(Designed(item(1)), QPoint(6, 4), unitsDelta);
         },
         {0, 1}, {0, 1}, count},
        {"insert",
         [&] {
             Click(Designed(item(4)), QPoint(4, 4));
             QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(4)); // check box
             ASSERT_NE(button, nullptr);
             Click(button, button->rect().center());
             Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(100, u), DialogUnitsToPixelsY(10, u)));
         },
         // The press that draws ends the selection first: the step starts from the dialog.
         {}, {count}, count + 1},
        {"delete",
         [&] {
             Click(Designed(item(5)), QPoint(4, 4));
             Key(Qt::Key_Delete);
         },
         {5}, {}, count},
        {"paste",
         [&] {
             Click(Designed(item(4)), QPoint(4, 4));
             Key(Qt::Key_C, Qt::ControlModifier);
             Click(Designed(item(0)), QPoint(4, 4));
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         {0}, {count}, count + 1},
        {"control's text in the pane",
         [&] {
             Click(Designed(item(1)), QPoint(4, 4));
             TypeInPane(QStringLiteral("Text"), QStringLiteral("Name"));
             // Back on the surface, on the same control.
             Click(Designed(item(1)), QPoint(4, 4));
         },
         {1}, {1}, count + 1},
        {"dialog's caption in the pane",
         [&] {
             Click(Editor->DialogForm(), emptyArea);
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Preferences"));
             Click(Editor->DialogForm(), emptyArea);
         },
         {}, {}, count + 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        TMemoryStream was;
        options->SaveToStream(was);
        step.Gesture();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(options->Items()->Count(), step.Controls);
        TMemoryStream edited;
        options->SaveToStream(edited);
        ASSERT_NE(edited.ToByteArray(), was.ToByteArray());
        expectSelected(step.After);

        Key(Qt::Key_Z, Qt::ControlModifier);
        TMemoryStream undone;
        options->SaveToStream(undone);
        EXPECT_EQ(undone.ToByteArray(), was.ToByteArray());
        {
            SCOPED_TRACE("undone");
            expectSelected(step.Before);
        }
        Key(Qt::Key_Y, Qt::ControlModifier);
        TMemoryStream redone;
        options->SaveToStream(redone);
        EXPECT_EQ(redone.ToByteArray(), edited.ToByteArray());
        {
            SCOPED_TRACE("redone");
            expectSelected(step.After);
        }
    }
}

// A click where no control is selects the dialog itself, whatever was selected: its properties in the
// pane, no grabs.
TEST_F(DialogEditorWindowInput, ClickOnTheDialogsAreaSelectsTheDialog)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    Editor->ActionLock->trigger();
    const TDialogBaseUnits u = Editor->DLU();
    const struct {
        const char* Name;
        QList<int> Selected;
        QPoint Empty; // dialog units
    } cases[] = {
        {"one control, right of the check boxes", {0}, {100, 20}},
        {"two controls, the top right corner", {4, 5}, {176, 2}},
        {"one control, between OK and the combo box", {2}, {100, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < c.Selected.size(); ++i)
            Click(Designed(options->Items()->Items(c.Selected[i])), QPoint(4, 4), i ? Qt::ControlModifier : Qt::NoModifier);
        ASSERT_EQ(Selected().size(), c.Selected.size());
        Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(c.Empty.x(), u), DialogUnitsToPixelsY(c.Empty.y(), u)));
        EXPECT_TRUE(Selected().isEmpty());
        EXPECT_EQ(Pane()->InstanceCount(), 1);
        EXPECT_EQ(Pane()->Instance(), options);
        EXPECT_EQ(Shown(QStringLiteral("Caption")), QStringLiteral("Options"));
        for (TDialogDesignerControl* control : Editor->DesignerControls()) EXPECT_EQ(GrabsAround(control), 0);
        // The focus stays on the surface: the dialog's edit keys work there.
        EXPECT_FALSE(Editor->ActionEditDelete->isEnabled());
        EXPECT_TRUE(Editor->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == Editor);
    }
}

// A copy pasted onto its original moves down and to the right, selected, with an ID of its own (and, of
// the default button, as a plain one): dragged by
// the mouse, the copy moves and the original stays (with its place in the tab order); a click where both
// are, with the original not selected, still takes the topmost. Pasted again, the next copy moves past the
// first.
TEST_F(DialogEditorWindowInput, APastedCopyMovesOffItsOriginalAndIsDraggedOut)
{
    OpenScript();
    TDialogResourceItem* options = Dialog(100);
    Edit(options);
    Editor->ActionLock->trigger();
    TDialogResourceItemControl* ok = options->Items()->Items(4);
    const int okLeft = ok->Left(), okTop = ok->Top();
    Click(Designed(ok), QPoint(4, 4));
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(options->Items()->Count(), 7);
    TDialogResourceItemControl* copy = options->Items()->Items(6);
    ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{copy});
    EXPECT_EQ(copy->Left(), okLeft + PasteOffset);
    EXPECT_EQ(copy->Top(), okTop + PasteOffset);
    EXPECT_NE(copy->IDValue(), ok->IDValue());
    // One default button in a dialog: the copy of the default OK is a plain push button.
    EXPECT_EQ(ok->Style() & 0x0Fu, 0x01u);
    EXPECT_EQ(copy->Style() & 0x0Fu, 0x00u);
    EXPECT_EQ(copy->Style() & ~0x0Fu, ok->Style() & ~0x0Fu) << "only the kind changes";
    ASSERT_EQ(Designed(copy)->geometry().size(), Designed(ok)->geometry().size());
    EXPECT_NE(Designed(copy)->geometry().topLeft(), Designed(ok)->geometry().topLeft()) << "the copy is seen";

    const TDialogBaseUnits u = Editor->DLU();
    // Pressed where only the copy is: below the original, which lies above it, and above Cancel (4 dialog
    // units lower), away from the grabs at the copy's corners and the middles of its edges.
    const QPoint onlyCopy(Designed(copy)->width() / 4, DialogUnitsToPixelsY(PasteOffset, u));
    Drag(Designed(copy), onlyCopy, QPoint(-DialogUnitsToPixelsX(60, u), 0));
    EXPECT_EQ(ok->Left(), okLeft);
    EXPECT_EQ(ok->Top(), okTop);
    EXPECT_EQ(copy->Left(), okLeft + PasteOffset - 60);
    EXPECT_EQ(copy->Top(), okTop + PasteOffset);
    EXPECT_EQ(ok->Index(), 4);
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{copy});

    // With the copy overlapping the original again and neither selected, a click where both are takes the
    // topmost, the original.
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(options->Items()->Items(6)->Left(), okLeft + PasteOffset);
    Click(Designed(options->Items()->Items(3)), QPoint(4, 4));
    QWidget* original = Designed(options->Items()->Items(4));
    Click(original, QPoint(original->width() - 3, original->height() - 3));
    EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{options->Items()->Items(4)});

    // The original copied and pasted twice: each copy has a place and an ID no other control has.
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Click(original, QPoint(4, 4));
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(options->Items()->Count(), 9);
    QSet<int> ids;
    QSet<std::pair<int, int>> places;
    for (int i = 0; i < options->Items()->Count(); ++i) {
        TDialogResourceItemControl* c = options->Items()->Items(i);
        EXPECT_FALSE(ids.contains(c->IDValue())) << c->IDValue();
        ids << c->IDValue();
        EXPECT_FALSE(places.contains({c->Left(), c->Top()})) << c->Left() << "," << c->Top();
        places << std::make_pair(int(c->Left()), int(c->Top()));
    }
}



// A project with no designer's counters whose main dialog carries a menu's command on a button.
const char* const CommandsHeader = R"(#define IDD_MAIN 120
#define IDD_OPTIONS 121
#define IDR_MAINMENU 110
#define IDC_NAME 1002
#define IDC_PATH 1003
#define IDC_LEVEL 1008
#define IDC_FIND_WHAT 1009
#define IDM_FILE_OPEN 40001
#define IDM_EDIT_OPTIONS 40005
)";
const char* const CommandsScript = R"(#include <windows.h>
#include "resource.h"
IDR_MAINMENU MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", IDM_FILE_OPEN
        MENUITEM "&Options", IDM_EDIT_OPTIONS
    END
END
IDD_MAIN DIALOGEX 0, 0, 200, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "&Options...", IDM_EDIT_OPTIONS, 8, 8, 50, 14
    EDITTEXT IDC_FIND_WHAT, 8, 30, 80, 14
END
IDD_OPTIONS DIALOGEX 0, 0, 180, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
FONT 8, "MS Shell Dlg"
BEGIN
    EDITTEXT IDC_NAME, 8, 8, 80, 14
    EDITTEXT IDC_PATH, 8, 26, 80, 14
    COMBOBOX IDC_LEVEL, 8, 44, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    DEFPUSHBUTTON "OK", IDOK, 120, 78, 50, 14
END
)";


// Without the designer's counters, a control drawn in a dialog takes the next value after its neighbours'
// (skipping every value the project's names hold), not one past a menu command a button elsewhere sends.
// Its ID emptied in the pane is refused with the field and the control named.
TEST_F(DialogEditorWindowInput, ANewControlIsNumberedAfterItsNeighboursAndAnEmptyIdIsRefusedByName)
{
    Write(QStringLiteral("resource.h"), CommandsHeader);
    Write(QStringLiteral("commands.rc"), CommandsScript);
    Form->LoadFile(Dir.filePath(QStringLiteral("commands.rc")));
    Settle();
    TDialogResourceItem* options = Dialog(121);
    Edit(options);
    QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(4)); // check box
    ASSERT_NE(button, nullptr);
    Click(button, button->rect().center());
    Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(100, Editor->DLU()), DialogUnitsToPixelsY(10, Editor->DLU())));
    TDialogResourceItemControl* added = options->Items()->Items(options->Items()->Count() - 1);
    ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{added});
    EXPECT_EQ(added->IDValue(), 1010) << "after IDC_LEVEL's 1008, past IDC_FIND_WHAT's 1009";
    ASSERT_NE(added->ID()->Symbol(), nullptr);
    EXPECT_TRUE(added->ID()->Symbol()->Symbol().startsWith(QLatin1String("IDC_CHECKBOX")));

    const QString shown = Shown(QStringLiteral("ID"));
    Prompts->Errors.clear();
    ClickRow(QStringLiteral("ID"));
    Key(Qt::Key_Delete);
    Key(Qt::Key_Return);
    Settle();
    ASSERT_EQ(Prompts->Errors.size(), 1) << Prompts->Errors.join('|').toStdString();
    const QString error = Prompts->Errors.first();
    EXPECT_TRUE(error.contains(QStringLiteral("ID of the element \"")) && error.contains(QStringLiteral("in Dialog IDD_OPTIONS")) &&
                error.contains(QStringLiteral("an ID is needed")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("valid integer"))) << error.toStdString();
    EXPECT_EQ(added->IDValue(), 1010);
    EXPECT_EQ(Shown(QStringLiteral("ID")), shown);
}

// A control placed by a click of the palette near the dialog's right or bottom edge is moved in so that it
// fits the dialog whole (its box not cut off in the designer or a test run); one placed inside stays where
// it was put.
TEST_F(DialogEditorWindowInput, AControlPlacedAtAnEdgeIsMovedInsideTheDialog)
{
    OpenScript();
    TDialogResourceItem* shorter = Dialog(101); // 120 x 40 units
    Edit(shorter);
    const struct {
        const char* Name;
        int X, Y;           // where the click lands, in dialog units
        bool MovedLeft, MovedUp;
    } cases[] = {{"inside", 10, 6, false, false},
                 {"bottom edge", 10, 38, false, true},
                 {"right edge", 116, 6, true, false},
                 {"bottom right corner", 118, 39, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(4)); // check box
        ASSERT_NE(button, nullptr);
        Click(button, button->rect().center());
        ASSERT_EQ(Editor->DesignerMode(), dmInsert);
        Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(c.X, Editor->DLU()), DialogUnitsToPixelsY(c.Y, Editor->DLU())));
        TDialogResourceItemControl* added = shorter->Items()->Items(shorter->Items()->Count() - 1);
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{added});
        const int left = int16_t(added->Left()), top = int16_t(added->Top());
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        EXPECT_LE(left + added->Width(), shorter->Width());
        EXPECT_LE(top + added->Height(), shorter->Height());
        // Moved in only as far as needed, and only in the direction of the edge it crossed.
        if (c.MovedLeft) EXPECT_EQ(left + added->Width(), shorter->Width());
        else EXPECT_NEAR(left, c.X, 1);
        if (c.MovedUp) EXPECT_EQ(top + added->Height(), shorter->Height());
        else EXPECT_NEAR(top, c.Y, 1);
        // As drawn: within a pixel of the dialog's area (dialog units round to pixels).
        EXPECT_TRUE(Editor->DialogForm()->rect().adjusted(0, 0, 1, 1).contains(Designed(added)->geometry()));
    }
}

// A control's ID typed in the Properties pane as the ID another control of its dialog holds, by its symbol
// or its number, is asked first, naming that control, No the default: No changes nothing, Yes takes it.
// An ID several controls share as read (two IDOK buttons), -1 given to a label or a group box, the control's
// own ID and a free value are taken unasked; -1 (IDC_STATIC) given to a control that sends commands is asked
// about, naming a label that holds it.
TEST_F(DialogEditorWindowInput, AControlGivenAnIdAnotherControlHoldsIsAskedFirst)
{
    const char* const script = R"(#include <windows.h>
#include "resource.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDD_OPTIONS DIALOGEX 0, 0, 160, 60
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Shared"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "One", -1, 4, 4, 40, 8
    LTEXT "Two", -1, 4, 14, 40, 8
    LTEXT "Three", IDC_NAME, 4, 24, 40, 8
    EDITTEXT IDC_KIND, 50, 4, 40, 12
    DEFPUSHBUTTON "OK", IDOK, 104, 40, 50, 14
    PUSHBUTTON "Also OK", IDOK, 104, 22, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 50, 40, 50, 14
    GROUPBOX "Frame", 1020, 2, 40, 44, 18
END
)";
    const struct {
        int Control;  // the control given the ID
        const char* Typed;
        std::optional<IMainFormPrompts::TAnswer> Answer; // none: no question
        const char* Asked;  // what the question says first
        int ID;       // the control's ID after
        const char* Row = "ID"; // the row of the Properties pane typed in
    } cases[] = {
        {2, "IDC_KIND", IMainFormPrompts::paNo, "IDC_KIND is the ID of the control \"", 1002},
        {2, "idc_kind", IMainFormPrompts::paYes, "IDC_KIND is the ID of the control \"", 1003},
        {2, "1003", IMainFormPrompts::paNo, "1003 is the value of IDC_KIND, the ID of the control \"", 1002},
        {3, "IDCANCEL", IMainFormPrompts::paNo, "IDCANCEL is the ID of the control \"Cancel (IDCANCEL)\" of the dialog.", 1003},
        {6, "IDOK", std::nullopt, "", 1},
        {2, "-1", std::nullopt, "", 0xFFFF},
        {7, "-1", std::nullopt, "", 0xFFFF},
        {7, "IDC_STATIC", std::nullopt, "", 0xFFFF},
        {5, "IDC_STATIC", IMainFormPrompts::paNo, "IDC_STATIC is the ", 1},
        {5, "-1", IMainFormPrompts::paNo, "-1 is the ", 1},
        {3, "-1", IMainFormPrompts::paYes, "-1 is the ", 0xFFFF},
        {6, "IDC_STATIC", IMainFormPrompts::paCancel, "IDC_STATIC is the ", 2},
        {2, "IDC_NAME", std::nullopt, "", 1002},
        {2, "1010", std::nullopt, "", 1010},
        {2, "IDC_KIND", IMainFormPrompts::paNo, "IDC_KIND is the ID of the control \"", 1002, "ID.Identifier"},
        {2, "IDC_KIND", IMainFormPrompts::paYes, "IDC_KIND is the ID of the control \"", 1003, "ID.Identifier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " in " + c.Row + " of control " + std::to_string(c.Control));
        Prompts->Answers.clear();
        Write(QStringLiteral("resource.h"), (std::string(Header) + "#define IDC_STATIC (-1)\n").c_str());
        Write(QStringLiteral("shared.rc"), script);
        Form->LoadFile(Dir.filePath(QStringLiteral("shared.rc")));
        Settle();
        ASSERT_FALSE(Form->Dirty());
        TDialogResourceItem* dialog = Dialog(100);
        Edit(dialog);
        TDialogResourceItemControl* control = dialog->Items()->Items(c.Control);
        const QString owner = control->DisplayName();
        Click(Designed(control), QPoint(4, 4));
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{control});
        Prompts->Asked.clear();
        Prompts->Errors.clear();
        if (c.Answer) Prompts->Answers.push_back(*c.Answer);
        TypeInPane(QString::fromLatin1(c.Row), QString::fromLatin1(c.Typed));
        if (c.Answer) {
            ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join('|').toStdString();
            const QString asked = Prompts->Asked.front();
            EXPECT_TRUE(asked.startsWith(QString::fromLatin1(c.Asked))) << asked.toStdString();
            // The ID row names the control; its Identifier row belongs to the ID alone.
            const QString given = QString::fromLatin1(c.Row) == QLatin1String("ID")
                                      ? QStringLiteral("Give the element \"%1\" in Dialog IDD_OPTIONS the same ID?").arg(owner)
                                      : QStringLiteral("Give this control the same ID?");
            EXPECT_TRUE(asked.contains(given)) << asked.toStdString();
            EXPECT_TRUE(Prompts->Answers.empty());
        } else {
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('|').toStdString();
        }
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(control->IDValue(), c.ID);
        const bool refused = c.Answer && *c.Answer != IMainFormPrompts::paYes;
        EXPECT_EQ(Form->Dirty(), !refused && QString::fromLatin1(c.Typed) != QLatin1String("IDC_NAME"));
    }
}

} // namespace dialog_editor_window_input_test
