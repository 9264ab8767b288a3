// The dialog editor on real dialogs: edits through the designer's own operations, each one undo step
// that restores the template's bytes; modes and the actions they allow; the clipboard between dialogs;
// test mode; changes made elsewhere.
#include "editors/koAtelierDialog.h"
#include "editors/koAtelierDialogClipboard.h"
#include "editors/koDialogForm.h"

#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "shell/CategoryButtons.h"
#include "shell/koUndoService.h"
#include "model/OrdinalIdent.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <functional>

namespace dialog_editor_test {

// Serializes the whole template through SaveToStream, so the undo and redo checks compare every
// stored field, not only the ones Dump prints.
QByteArray Bytes(TDialogResourceItem* Dialog)
{
    TMemoryStream out;
    Dialog->SaveToStream(out);
    return out.ToByteArray();
}

// Appends a control and sets each field from Rect. The uint16_t casts store a negative coordinate
// as its 16-bit wraparound, which Dump reads back as negative through int16_t. Text defaults to
// empty.
TDialogResourceItemControl* AddControl(TDialogResourceItem* Dialog, const QString& ClassName, uint32_t Style, QRect Rect,
                                       uint16_t ID, const QString& Text = QString())
{
    TDialogResourceItemControl* c = Dialog->Items()->Add();
    c->SetControlClassName(ClassName);
    c->SetStyle(Style);
    c->SetLeft(uint16_t(Rect.x()));
    c->SetTop(uint16_t(Rect.y()));
    c->SetWidth(uint16_t(Rect.width()));
    c->SetHeight(uint16_t(Rect.height()));
    c->ID()->SetOrdinalValue(ID);
    c->SetText(Text);
    return c;
}

// A dialog of three controls in a module: a label, an edit and a button.
TDialogResourceItem* AddDialog(TResourceModule& Module, uint16_t Name = 100)
{
    // Ord(Name) gives each dialog its own ordinal, so AddDialog(Module, 101) adds a second,
    // distinct dialog to the same module.
    auto* dialog = new TDialogResourceItem(Ord(Name));
    dialog->SetStyle(0x80C800C8); // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
    dialog->SetCaption(QStringLiteral("Sample"));
    dialog->Font()->SetName(QStringLiteral("MS Shell Dlg"));
    dialog->Font()->SetSize(8);
    dialog->SetWidth(200);
    dialog->SetHeight(120);
    // Tests address controls by this order: index 0 is the label, 1 the edit and 2 the OK button.
    // Dump lists them in the same order after its header line.
    AddControl(dialog, QStringLiteral("Static"), 0x50000000, QRect(7, 7, 60, 8), 1001, QStringLiteral("&Name:"));
    AddControl(dialog, QStringLiteral("Edit"), 0x50810080, QRect(7, 18, 120, 14), 1002);
    AddControl(dialog, QStringLiteral("Button"), 0x50010001, QRect(143, 99, 50, 14), 1, QStringLiteral("OK"));
    Module.Items()->Add(dialog);
    return dialog;
}

// The fixture drives the designer directly through MouseDown, MouseMove, MouseUp and
// SelectComponent rather than through window events. SetUp opens AddDialog's three-control dialog
// in a new editor.
class DialogEditor : public ::testing::Test {
public:
    void SetUp() override { Open(AddDialog(Module)); }
    void Open(TDialogResourceItem* Dialog)
    {
        // Assigning the new frame destroys any earlier one, so each reopened dialog starts with a
        // fresh editor and undo history.
        Editor = std::make_unique<TFrameAtelierDialog>();
        Editor->resize(900, 600);
        Editor->show();
        Editor->SetResourceItem(Dialog);
        // Dialog_ follows the item given here, not the one from SetUp, because Control, Dump and
        // the byte checks read through it.
        Dialog_ = Dialog;
        QApplication::processEvents();
    }
    TDialogDesignerControl* Control(int Index) const
    {
        return Editor->DesignerControlOf(Dialog_->Items()->Items(Index));
    }
    TRunTimeFormDesigner* Designer() const { return Editor->DialogDesigner(); }
    // Selects as a click does, the event loop running afterwards.
    void Select(std::initializer_list<int> Indexes)
    {
        // Only the first index passes true and the rest pass false. Select({0, 1}) therefore
        // leaves both controls selected, which the drag test relies on.
        bool first = true;
        for (int i : Indexes) {
            Designer()->SelectComponent(Control(i), first);
            first = false;
        }
        QApplication::processEvents();
    }
    void Unlock()
    {
        // The state is changed through trigger so the editor's handler runs; setChecked alone
        // would change the action without emitting triggered.
        Editor->ActionLock->setChecked(false);
        Editor->ActionLock->trigger(); // toggles back to checked; trigger again to land unchecked
        if (Editor->ActionLock->isChecked()) Editor->ActionLock->trigger();
        // The designer's own option is checked rather than the action, so the test fails if the
        // two disagree.
        ASSERT_FALSE(Designer()->Options().Contains(doLockedInverse));
    }
    QPoint Global(QWidget* Widget, QPoint Local) const { return Widget->mapToGlobal(Local); }
    // A mouse action as the designer's routing hands it over: press, a few moves, release.
    void Drag(QWidget* Control, QPoint From, QPoint To, TShiftState Shift = {})
    {
        // All three events carry the client-area hit code and the same Shift state.
        Designer()->MouseDown(Control, mbLeft, HTCLIENT, From, Shift);
        // The moves land at quarter steps of To - From, computed with integer division, and the
        // last one lands on To. For example, From 0 and To 10 on x gives moves at 2, 5, 7 and 10.
        for (int i = 1; i <= 4; ++i) Designer()->MouseMove(Control, Shift, HTCLIENT, From + (To - From) * i / 4);
        Designer()->MouseUp(Control, mbLeft, HTCLIENT, To, Shift);
    }
    int UndoCount() const
    {
        // Reads the stack pointer as a count of steps. It returns -1 when the stack is not a
        // TUndoStack, which makes the steps + 1 comparisons fail.
        auto* stack = dynamic_cast<TUndoStack*>(Editor->UndoManager()->Stack().get());
        return stack ? stack->StackPointer() : -1;
    }

    TResourceModule Module;
    TDialogResourceItem* Dialog_ = nullptr;
    std::unique_ptr<TFrameAtelierDialog> Editor;
};

// The dialog's controls as text, one line each, in dialog units.
QString Dump(TDialogResourceItem* Dialog)
{
    // The first line gives the dialog's size in units. Each control line gives class, ID, left and
    // top as int16_t (negative left of or above the dialog), size, style as eight hex digits, then
    // text. Edit tables patch these strings, so the format must stay exact, including the trailing
    // space when the text is empty.
    QStringList lines;
    lines << QStringLiteral("dialog %1x%2").arg(Dialog->Width()).arg(Dialog->Height());
    for (int i = 0; i < Dialog->Items()->Count(); ++i) {
        TDialogResourceItemControl* c = Dialog->Items()->Items(i);
        lines << QStringLiteral("%1 %2 (%3,%4 %5x%6) %7 %8")
                     .arg(c->ControlClassName())
                     .arg(c->IDValue())
                     .arg(int16_t(c->Left()))
                     .arg(int16_t(c->Top()))
                     .arg(c->Width())
                     .arg(c->Height())
                     .arg(c->Style(), 8, 16, QLatin1Char('0'))
                     .arg(c->Text());
    }
    return lines.join(QLatin1Char('\n'));
}

// Expected is computed from the freshly opened, unedited dialog. UndoName is both the label the
// undo manager must report and the suffix of the Undo tooltip.
struct TEditRow {
    const char* Name;
    // Makes the edit through the editor and the designer.
    std::function<void(DialogEditor&)> Edit;
    // The model after the edit, from the model before it.
    std::function<QString(TDialogResourceItem* Before)> Expected;
    QString UndoName;
};

// Every edit is exactly the change it names, in dialog units, one undo step with its name; undo gives
// back the template's bytes and redo the edited ones.
TEST_F(DialogEditor, EditsAreOneNamedStepThatUndoAndRedoExactly)
{
    // The conversions come from the SetUp editor. Every row reopens the same 200 x 120 dialog, and
    // the pixel offsets below are built with these base units.
    const TDialogBaseUnits u = Editor->DLU();
    const auto x = [u](int d) { return DialogUnitsToPixelsX(d, u); };
    const auto y = [u](int d) { return DialogUnitsToPixelsY(d, u); };
    const QList<TEditRow> rows = {
        {"move the edit 10 units right and 6 down",
         [&](DialogEditor& t) {
             t.Unlock();
             QWidget* c = t.Control(1);
             const QPoint from = t.Global(c, QPoint(5, 5));
             // The offset is x(17) - x(7) rather than x(10), the difference of the two converted
             // positions. Rounding in the conversion therefore cannot leave the edit a unit short
             // of 17,24.
             t.Drag(c, from, from + QPoint(x(17) - x(7), y(24) - y(18)));
         },
         [](TDialogResourceItem* d) {
             return Dump(d).replace(QStringLiteral("Edit 1002 (7,18 120x14)"), QStringLiteral("Edit 1002 (17,24 120x14)"));
         },
         QStringLiteral("Move/Resize")},
        {"size the button from its lower right grab",
         [&](DialogEditor& t) {
             t.Unlock();
             t.Select({2});
             // The grab is taken by its index in the control's selection. ASSERT_NE inside the
             // lambda only returns from the lambda, so a missing grab shows up as a failed model
             // comparison.
             TRunTimeDesignerGrab* grab = t.Designer()->Selections()->SelectionOf(t.Control(2))->Grab(7);
             ASSERT_NE(grab, nullptr);
             const QPoint from = grab->mapToGlobal(grab->rect().center());
             // The drag is handed to the grab widget rather than the control, so the designer
             // resizes instead of moving: 50x14 becomes 60x20 units.
             t.Drag(grab, from, from + QPoint(x(60) - x(50), y(20) - y(14)));
         },
         [](TDialogResourceItem* d) {
             return Dump(d).replace(QStringLiteral("(143,99 50x14)"), QStringLiteral("(143,99 60x20)"));
         },
         QStringLiteral("Move/Resize")},
        {"insert an edit from the palette",
         [&](DialogEditor& t) {
             // Passing false means the insert does not keep insert mode, so one insert returns the
             // designer to select mode, as checked below.
             t.Editor->SelectInsertControl(t.Editor->PaletteAction(3), false);
             QWidget* form = t.Editor->DialogForm();
             // The band spans 40 by 12 units from 20,60. The expected line gives the new control
             // ID 1003, one that none of the three existing controls uses.
             const QPoint from = t.Global(form, QPoint(x(20), y(60)));
             const QPoint to = t.Global(form, QPoint(x(60), y(72)));
             // The band starts where the button went down.
             t.Designer()->MouseDown(form, mbLeft, HTCLIENT, from, {});
             // This move sits on the press point and adds no size, so the whole rectangle comes
             // from the jump to `to`.
             t.Designer()->MouseMove(form, {}, HTCLIENT, from);
             t.Designer()->MouseMove(form, {}, HTCLIENT, to);
             t.Designer()->MouseUp(form, mbLeft, HTCLIENT, to, {});
             EXPECT_EQ(t.Editor->DesignerMode(), dmSelect);
         },
         [](TDialogResourceItem* d) -> QString { return Dump(d) + QStringLiteral("\nEdit 1003 (20,60 40x12) 50010080 "); },
         QStringLiteral("Add Edit")},
        {"delete the label",
         [&](DialogEditor& t) {
             t.Unlock();
             t.Select({0});
             t.Editor->ActionEditDelete->trigger();
         },
         [](TDialogResourceItem* d) {
             QStringList lines = Dump(d).split(QLatin1Char('\n'));
             lines.removeAt(1);
             return lines.join(QLatin1Char('\n'));
         },
         QStringLiteral("Delete")},
        {"bring the button to front",
         [&](DialogEditor& t) {
             t.Unlock();
             t.Select({2});
             t.Editor->ActionEditMoveFront->trigger();
         },
         [](TDialogResourceItem* d) {
             QStringList lines = Dump(d).split(QLatin1Char('\n'));
             lines.move(3, 1);
             return lines.join(QLatin1Char('\n'));
         },
         QStringLiteral("Bring to front")},
        {"send the label to back",
         [&](DialogEditor& t) {
             t.Unlock();
             t.Select({0});
             t.Editor->ActionEditMoveBack->trigger();
         },
         [](TDialogResourceItem* d) {
             QStringList lines = Dump(d).split(QLatin1Char('\n'));
             // The label's line goes to the end, so it becomes the last control in the template.
             lines.move(1, 3);
             return lines.join(QLatin1Char('\n'));
         },
         QStringLiteral("Send to back")},
        {"paste the edit after copying it",
         [&](DialogEditor& t) {
             t.Select({1});
             t.Editor->ActionEditCopy->trigger();
             t.Editor->ActionEditPaste->trigger();
         },
         [](TDialogResourceItem* d) {
             // Pasted over its original, the copy takes an ID of its own and lies 8 dialog units lower
             // and further right.
             QStringList lines = Dump(d).split(QLatin1Char('\n'));
             // lines[2] is the edit's line. Its patched copy is appended last, so the pasted
             // control is expected at the end of the item list.
             lines << QString(lines[2]).replace(QStringLiteral("1002 (7,18"), QStringLiteral("1003 (15,26"));
             return lines.join(QLatin1Char('\n'));
         },
         QStringLiteral("Paste")},
    };
    // Each row opens a new dialog in its own local module and a new editor, so no row sees another
    // row's edits or history.
    for (const TEditRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TResourceModule module;
        Open(AddDialog(module));
        const QByteArray before = Bytes(Dialog_);
        // Expected runs before Edit because every Expected function patches the current dump.
        const QString expected = row.Expected(Dialog_);
        const int steps = UndoCount();
        row.Edit(*this);
        const QByteArray after = Bytes(Dialog_);
        EXPECT_EQ(Dump(Dialog_).toStdString(), expected.toStdString());
        // Exactly one step is recorded, however many designer events the edit produced.
        EXPECT_EQ(UndoCount(), steps + 1);
        EXPECT_EQ(Editor->UndoManager()->PeekUndo().toStdString(), row.UndoName.toStdString());
        EXPECT_TRUE(Editor->ActionEditUndo->isEnabled());
        EXPECT_EQ(Editor->ActionEditUndo->toolTip().toStdString(), "Undo " + row.UndoName.toStdString());
        Editor->ActionEditUndo->trigger();
        // Undo must restore the exact bytes, and the designer must again have one widget per model
        // control.
        EXPECT_EQ(Bytes(Dialog_), before);
        EXPECT_EQ(Editor->DesignerControls().size(), Dialog_->Items()->Count());
        Editor->ActionEditRedo->trigger();
        // Redo must reproduce the edited bytes themselves, not only an equal dump.
        EXPECT_EQ(Bytes(Dialog_), after);
        // The editor is destroyed inside the iteration, while the row's local module and dialog
        // still exist.
        Editor.reset();
    }
}

TEST_F(DialogEditor, InsertedControlTakesThePaletteRowAndAClickGivesItsKindsSize)
{
    Editor->SelectInsertControl(Editor->PaletteAction(3), false);
    EXPECT_EQ(Editor->DesignerMode(), dmInsert);
    QWidget* form = Editor->DialogForm();
    const QPoint at = form->mapToGlobal(QPoint(100, 90));
    // Press and release at one point with no move count as a click, so the palette's default size
    // applies.
    Designer()->MouseDown(form, mbLeft, HTCLIENT, at, {});
    Designer()->MouseUp(form, mbLeft, HTCLIENT, at, {});
    ASSERT_EQ(Dialog_->Items()->Count(), 4);
    TDialogResourceItemControl* added = Dialog_->Items()->Items(3);
    const TDialogBaseUnits u = Editor->DLU();
    EXPECT_EQ(added->ControlClassName(), QStringLiteral("Edit"));
    EXPECT_EQ(added->Style(), 0x50010080u);
    EXPECT_EQ(added->ExStyle(), 0x200u);
    // Left and top are the click point converted with the editor's own base units, so the check
    // holds for any font metrics.
    EXPECT_EQ(added->Left(), PixelsToDialogUnitsX(100, u));
    EXPECT_EQ(added->Top(), PixelsToDialogUnitsY(90, u));
    // An edit as an IDE's palette gives it, tall enough for a line of text.
    EXPECT_EQ(added->Width(), 40);
    EXPECT_EQ(added->Height(), 14);
    EXPECT_EQ(Editor->DesignerMode(), dmSelect);
    // The new control is the selection.
    QList<QObject*> selection;
    Designer()->GetSelections(selection);
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(qobject_cast<TDialogDesignerControl*>(selection[0])->Item(), added);

    // With Shift held while choosing, insert mode stays for the next one.
    Editor->SelectInsertControl(Editor->PaletteAction(4), true);
    // Two clicks 40 pixels apart with the keep flag set. Each adds a control, taking the count
    // from 4 to 6, and the mode stays dmInsert after each.
    for (int i = 0; i < 2; ++i) {
        const QPoint p = form->mapToGlobal(QPoint(30 + 40 * i, 100));
        Designer()->MouseDown(form, mbLeft, HTCLIENT, p, {});
        Designer()->MouseUp(form, mbLeft, HTCLIENT, p, {});
        EXPECT_EQ(Editor->DesignerMode(), dmInsert);
    }
    EXPECT_EQ(Dialog_->Items()->Count(), 6);
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("Add Check box"));
    // Only an explicit switch back to select mode ends the kept insert mode.
    Editor->ActionMouseModeSelect->trigger();
    EXPECT_EQ(Editor->DesignerMode(), dmSelect);
}

// A click with a palette row chosen inserts the kind at the size an IDE's palette gives it; a kind that
// shows a text gets one, and is wide enough for it in the dialog's font (beside the box of a check box or
// radio button). A drawn rectangle keeps its own size.
TEST_F(DialogEditor, PaletteClicksGiveEachKindASizeThatShowsItsText)
{
    QWidget* form = Editor->DialogForm();
    const TDialogBaseUnits u = Editor->DLU();
    // Row indexes both the palette and ControlInfos. Width and Height are exact for kinds without
    // text. For kinds with text, Width is a lower bound.
    const struct {
        int Row;
        const char* Text; // nullptr: the kind shows none
        int Width, Height; // the least size
        int Margin; // pixels beside the text: the box of a check box or radio button
    } cases[] = {
        {1, "Static", 19, 8, 0},        {2, "Button", 50, 14, 0},   {3, nullptr, 40, 14, 0},
        {4, "Check", 39, 10, 12},       {5, "Radio", 39, 10, 12},   {8, "Group", 48, 40, 0},
        {9, nullptr, 48, 30, 0},        {10, nullptr, 48, 40, 0},   {12, nullptr, 11, 40, 0},
        {15, nullptr, 60, 50, 0},       {19, nullptr, 100, 15, 0},
    };
    for (const auto& c : cases) {
        // ControlInfos[c.Row] supplies both the trace name and the class the inserted control must
        // have, compared without regard to case.
        SCOPED_TRACE(ControlInfos[c.Row].Name);
        const int count = Dialog_->Items()->Count();
        Editor->SelectInsertControl(Editor->PaletteAction(c.Row), false);
        // Every click lands at 4,4 form pixels and is handed to the form widget itself, even where
        // earlier inserts now lie.
        const QPoint at = form->mapToGlobal(QPoint(4, 4));
        Designer()->MouseDown(form, mbLeft, HTCLIENT, at, {});
        Designer()->MouseUp(form, mbLeft, HTCLIENT, at, {});
        ASSERT_EQ(Dialog_->Items()->Count(), count + 1);
        TDialogResourceItemControl* added = Dialog_->Items()->Items(count);
        EXPECT_EQ(added->ControlClassName().compare(QString::fromLatin1(ControlInfos[c.Row].ClassName), Qt::CaseInsensitive), 0);
        EXPECT_EQ(added->Height(), c.Height);
        // A kind without text must come out with no text and exactly the table's width.
        if (!c.Text) {
            EXPECT_EQ(added->Text(), QString());
            EXPECT_EQ(added->Width(), c.Width);
            continue;
        }
        EXPECT_EQ(added->Text(), QString::fromLatin1(c.Text));
        EXPECT_GE(added->Width(), c.Width);
        // The text fits in what the dialog shows of the control.
        const int shown = DialogUnitsToPixelsX(added->Width(), u);
        EXPECT_GE(shown, QFontMetrics(form->font()).horizontalAdvance(QString::fromLatin1(c.Text)) + DialogUnitsToPixelsX(c.Margin, u));
        TDialogDesignerControl* designed = Editor->DesignerControlOf(added);
        ASSERT_NE(designed, nullptr);
        // EXPECT_NEAR allows the designer widget to differ by one pixel from the converted width.
        EXPECT_NEAR(designed->width(), shown, 1);
    }
    // A drawn rectangle keeps what was drawn.
    Editor->SelectInsertControl(Editor->PaletteAction(2), false);
    const QPoint from = form->mapToGlobal(QPoint(10, 10));
    const QPoint to = from + QPoint(DialogUnitsToPixelsX(30, u), DialogUnitsToPixelsY(20, u));
    Designer()->MouseDown(form, mbLeft, HTCLIENT, from, {});
    Designer()->MouseMove(form, {}, HTCLIENT, to);
    Designer()->MouseUp(form, mbLeft, HTCLIENT, to, {});
    // The drawn control is read from the end of the list, since inserts append.
    TDialogResourceItemControl* drawn = Dialog_->Items()->Items(Dialog_->Items()->Count() - 1);
    EXPECT_EQ(drawn->Width(), 30);
    EXPECT_EQ(drawn->Height(), 20);
}

TEST_F(DialogEditor, OneDragIsOneStepWhateverItMovesAndAPixelThatChangesNoUnitIsNoStep)
{
    Unlock();
    // The label and the edit are both selected and the drag starts on the edit. Both left edges go
    // from 7 to 15, that is 8 units more.
    Select({0, 1});
    const int steps = UndoCount();
    const QByteArray before = Bytes(Dialog_);
    const TDialogBaseUnits u = Editor->DLU();
    QWidget* c = Control(1);
    const QPoint from = c->mapToGlobal(QPoint(4, 4));
    Drag(c, from, from + QPoint(DialogUnitsToPixelsX(8, u), 0));
    EXPECT_EQ(Dialog_->Items()->Items(0)->Left(), 15);
    EXPECT_EQ(Dialog_->Items()->Items(1)->Left(), 15);
    EXPECT_EQ(UndoCount(), steps + 1);
    const QByteArray moved = Bytes(Dialog_);
    // A second drag is a second step; undoing it gives back the first drag's result, both controls.
    Drag(c, c->mapToGlobal(QPoint(4, 4)), c->mapToGlobal(QPoint(4, 4)) + QPoint(0, DialogUnitsToPixelsY(4, u)));
    EXPECT_EQ(UndoCount(), steps + 2);
    Editor->Undo();
    EXPECT_EQ(Bytes(Dialog_), moved);
    Editor->Undo();
    EXPECT_EQ(Bytes(Dialog_), before);
    Editor->Redo();
    EXPECT_EQ(Bytes(Dialog_), moved);

    // Less than half a unit: the snap keeps the control where it is, nothing changes, no step.
    const int count = UndoCount();
    QWidget* label = Control(0);
    const QPoint p = label->mapToGlobal(QPoint(2, 2));
    Drag(label, p, p + QPoint(1, 0));
    // Both the bytes and the step count must be unchanged.
    EXPECT_EQ(Bytes(Dialog_), moved);
    EXPECT_EQ(UndoCount(), count);
}

TEST_F(DialogEditor, LockModesAndActionsAllowWhatTheyShould)
{
    // Locked at the start: editing the selection is off, copying stays.
    Select({0});
    // A dialog with controls opens locked, and the Lock action shows it checked.
    EXPECT_TRUE(Editor->ActionLock->isChecked());
    for (QAction* a : {Editor->ActionEditCut, Editor->ActionEditDelete, Editor->ActionEditMoveFront,
                       Editor->ActionEditMoveBack, Editor->ActionAlign})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(Editor->ActionEditCopy->isEnabled());
    Unlock();
    for (QAction* a : {Editor->ActionEditCut, Editor->ActionEditDelete, Editor->ActionEditMoveFront})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

    // Something to undo, but not in insert or test mode.
    Editor->MoveSelection(true);
    EXPECT_TRUE(Editor->ActionEditUndo->isEnabled());
    // Choosing a palette row enters insert mode, where Undo and Paste are off even with history
    // present.
    Editor->SelectInsertControl(Editor->PaletteAction(1), false);
    EXPECT_FALSE(Editor->ActionEditUndo->isEnabled());
    EXPECT_FALSE(Editor->ActionEditPaste->isEnabled());
    Editor->SetDesignerMode(dmTest);
    EXPECT_FALSE(Editor->ActionEditUndo->isEnabled());
    EXPECT_FALSE(Editor->ActionModeDesign->isChecked());
    // Back in select mode Undo is on again, because the history survived both the insert and test
    // modes.
    Editor->SetDesignerMode(dmSelect);
    EXPECT_TRUE(Editor->ActionEditUndo->isEnabled());

    // A dialog without controls starts unlocked.
    auto* empty = new TDialogResourceItem(Ord(7));
    empty->SetWidth(50);
    empty->SetHeight(30);
    Module.Items()->Add(empty);
    Open(empty);
    EXPECT_FALSE(Designer()->Options().Contains(doLockedInverse));
    EXPECT_FALSE(Editor->ActionLock->isChecked());
}

TEST_F(DialogEditor, PaletteHasEveryRowInItsCategoryOneCategoryOpen)
{
    TCategoryButtons* palette = Editor->Palette();
    ASSERT_EQ(palette->CategoryCount(), 3);
    EXPECT_EQ(palette->CategoryCaption(0), QStringLiteral("Standard"));
    EXPECT_FALSE(palette->Collapsed(0));
    EXPECT_TRUE(palette->Collapsed(1));
    int buttons = 0;
    // Rows 0 to 34 are probed. A row without a button gives null and is skipped, and 32 rows must
    // have one, each named as its ControlInfos entry and with an icon.
    for (int row = 0; row < 35; ++row)
        if (QAction* a = Editor->PaletteAction(row)) {
            ++buttons;
            EXPECT_EQ(a->text(), QString::fromLatin1(ControlInfos[row].Name));
            EXPECT_FALSE(a->icon().isNull()) << ControlInfos[row].Name;
        }
    EXPECT_EQ(buttons, 32);
    // Choosing a control of a closed category opens it and closes the others.
    Editor->SelectInsertControl(Editor->PaletteAction(20), false);
    EXPECT_FALSE(palette->Collapsed(1));
    EXPECT_TRUE(palette->Collapsed(0));
    EXPECT_EQ(palette->SelectedItem(), Editor->PaletteAction(20));
    // Leaving insert mode clears the palette's selected item.
    Editor->SetDesignerMode(dmSelect);
    EXPECT_EQ(palette->SelectedItem(), nullptr);
}

TEST_F(DialogEditor, CopyAndPasteBetweenDialogsAndDamagedDataChangeNothing)
{
    // Dump is taken right after copying, so it describes exactly what went to the clipboard.
    Select({0, 1, 2});
    Editor->CopyToClipboard();
    const QString source = Dump(Dialog_);

    auto* other = new TDialogResourceItem(Ord(200));
    other->SetWidth(220);
    other->SetHeight(140);
    AddControl(other, QStringLiteral("Button"), 0x50010000, QRect(4, 4, 40, 12), 7, QStringLiteral("Other"));
    Module.Items()->Add(other);
    // The clipboard content outlives the first editor, which Open replaces.
    Open(other);
    ASSERT_TRUE(Editor->ActionEditPaste->isEnabled());
    Editor->ActionEditPaste->trigger();
    ASSERT_EQ(other->Items()->Count(), 4);
    // The three controls at the end, as they were (same units, IDs, styles and texts), selected.
    QStringList pasted = Dump(other).split(QLatin1Char('\n')).mid(2);
    QStringList copied = source.split(QLatin1Char('\n')).mid(1);
    std::sort(pasted.begin(), pasted.end());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(pasted, copied);
    QList<QObject*> selection;
    Designer()->GetSelections(selection);
    EXPECT_EQ(selection.size(), 3);
    // Undo takes all three away at once.
    Editor->Undo();
    EXPECT_EQ(other->Items()->Count(), 1);

    const QByteArray before = Bytes(other);
    // Each malformed payload goes on the clipboard under the dialog item format. Pasting must
    // throw Exception and leave both the bytes and the single designer control as they were.
    for (const QByteArray& damaged : {QByteArray("TPF1\x01\x00\x00", 7), QByteArray("TPF0\x01\x04Left\x02", 11),
                                      QByteArray("TPF0\x02", 5)}) {
        // QClipboard::setMimeData takes ownership of the QMimeData it is given.
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(DialogItemClipboardFormat), damaged);
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_THROW(Editor->PasteFromClipboard(), Exception) << damaged.toHex().toStdString();
        EXPECT_EQ(Bytes(other), before);
        EXPECT_EQ(Editor->DesignerControls().size(), 1);
    }
}

TEST_F(DialogEditor, ChangesMadeElsewhereAreOneStepAndTheFormFollows)
{
    const QByteArray before = Bytes(Dialog_);
    const int steps = UndoCount();
    // The text is set on the model directly, not through the editor, yet the editor records it as
    // one step named "properties modified".
    Dialog_->Items()->Items(2)->SetText(QStringLiteral("Done"));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("properties modified"));
    // A width set from outside resizes the form to the converted width at once, without the event
    // loop running.
    Dialog_->SetWidth(250);
    EXPECT_EQ(Editor->DialogForm()->width(), DialogUnitsToPixelsX(250, Editor->DLU()));
    // Two undos, one per outside change, restore both the bytes and the form's width.
    Editor->Undo();
    Editor->Undo();
    EXPECT_EQ(Bytes(Dialog_), before);
    EXPECT_EQ(Editor->DialogForm()->width(), DialogUnitsToPixelsX(200, Editor->DLU()));
}

TEST_F(DialogEditor, TestModeShowsTheDialogAsTheTemplateMakesItAndClosingItReturns)
{
    // Test mode builds a real window from the template: its title comes from the caption, and it
    // has one widget child per control.
    Editor->SetDesignerMode(dmTest);
    QDialog* test = Editor->TestDialog();
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    EXPECT_TRUE(test->isWindow());
    EXPECT_EQ(test->windowTitle(), QStringLiteral("Sample"));
    int controls = 0;
    // Only widget children count, so any other QObject children of the dialog are left out of the
    // total.
    for (QObject* child : test->children())
        if (child->isWidgetType()) ++controls;
    EXPECT_EQ(controls, 3);
    // In test mode the image designer is shown in place of the panel designer; closing the window
    // swaps them back.
    EXPECT_TRUE(Editor->ImageDesigner()->isVisible());
    EXPECT_FALSE(Editor->PanelDesigner()->isVisible());
    for (QAction* a : {Editor->ActionEditCopy, Editor->ActionSelectAll, Editor->ActionViewGrid})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Closing the test window alone returns the editor to select mode and clears TestDialog.
    test->close();
    EXPECT_EQ(Editor->DesignerMode(), dmSelect);
    EXPECT_EQ(Editor->TestDialog(), nullptr);
    EXPECT_FALSE(Editor->ImageDesigner()->isVisible());
    EXPECT_TRUE(Editor->PanelDesigner()->isVisible());
    // Esc also leaves it.
    Editor->SetDesignerMode(dmTest);
    // Escape goes to the editor frame, not to the test dialog.
    QTest::keyClick(Editor.get(), Qt::Key_Escape);
    EXPECT_EQ(Editor->DesignerMode(), dmSelect);
}

// A dialog too large for a window is not tried: the refusal says why, and the designer stays as it was.
TEST_F(DialogEditor, TestModeRefusesADialogTooLargeForAWindowAndSaysWhy)
{
    // Only the start of the message is checked; the pixel figure that follows depends on the base
    // units.
    Dialog_->SetWidth(32767);
    Dialog_->SetHeight(32767);
    QString refusal;
    try {
        // SetDesignerMode throws; the catch keeps the message so the checks below can confirm the
        // editor stayed in select mode.
        Editor->SetDesignerMode(dmTest);
    } catch (const Exception& e) {
        refusal = e.Message();
    }
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("The dialog is too large to try: 32767 x 32767 dialog units make a window of ")))
        << refusal.toStdString();
    EXPECT_EQ(Editor->DesignerMode(), dmSelect);
    EXPECT_EQ(Editor->TestDialog(), nullptr);
    EXPECT_TRUE(Editor->ActionModeDesign->isChecked());
    EXPECT_TRUE(Editor->PanelDesigner()->isVisible());
    EXPECT_FALSE(Editor->ImageDesigner()->isVisible());
    // Back to a size a window holds, it is tried.
    Dialog_->SetWidth(300);
    Dialog_->SetHeight(200);
    Editor->SetDesignerMode(dmTest);
    ASSERT_NE(Editor->TestDialog(), nullptr);
    EXPECT_TRUE(Editor->TestDialog()->isVisible());
    Editor->SetDesignerMode(dmSelect);
}

TEST_F(DialogEditor, MenuBarShiftsControlsByItsHeightInPixelsOnly)
{
    // A menu with a File item holding Exit is added to the same module, so the dialog can name it
    // by ordinal 300.
    auto* menu = new TMenuResourceItem(Ord(300));
    Module.Items()->Add(menu);
    TResourceMenuItem* file = menu->Items()->Add();
    file->SetCaption(QStringLiteral("&File"));
    file->Items()->Add()->SetCaption(QStringLiteral("E&xit"));
    const int topBefore = Control(1)->y();
    // Setting the menu on the model, not through the editor, is enough to rebuild the form with a
    // bar.
    Dialog_->Menu()->SetIdentifierValue(Ord(300));
    // The change came from outside: the form is rebuilt with the bar.
    const int offset = Editor->MenuOffset();
    ASSERT_GT(offset, 0);
    EXPECT_TRUE(Editor->DialogForm()->MenuBar()->isVisible());
    // Controls move down and the form grows by the bar's pixel height, while the dialog's height
    // in units stays 120.
    EXPECT_EQ(Control(1)->y(), topBefore + offset);
    EXPECT_EQ(Editor->DialogForm()->height(), DialogUnitsToPixelsY(120, Editor->DLU()) + offset);
    // Moving a control keeps the bar out of its units.
    Unlock();
    QWidget* c = Control(1);
    const QPoint from = c->mapToGlobal(QPoint(3, 3));
    // The drag covers the pixel difference from 18 to 26 units. A stored top of 26 shows the bar's
    // pixels were not counted as units.
    Drag(c, from, from + QPoint(0, DialogUnitsToPixelsY(26, Editor->DLU()) - DialogUnitsToPixelsY(18, Editor->DLU())));
    EXPECT_EQ(Dialog_->Items()->Items(1)->Top(), 26);
}

TEST_F(DialogEditor, NavigatingToAMessageAboutAControlSelectsIt)
{
    // A minimal message: a trackable warning whose item is a model control and whose context names
    // the dialog.
    class TMessage : public IResourceMessageItem {
    public:
        TMessage(IResourceMessageContextPtr C, QObject* I) : FContext(std::move(C)), FItem(I) {}
        IResourceMessageContextPtr GetContext() const override { return FContext; }
        void SetContext(IResourceMessageContextPtr C) override { FContext = std::move(C); }
        TResourceMessageKind GetKind() const override { return rmWarning; }
        QString GetMessage() const override { return QStringLiteral("about a control"); }
        bool CanTrack() const override { return true; }
        QObject* GetItem() const override { return FItem; }

    private:
        IResourceMessageContextPtr FContext;
        QObject* FItem;
    };
    // The context gives the dialog as its resource, with no parent context and an empty
    // description.
    class TContext : public IResourceMessageContext {
    public:
        explicit TContext(TCustomResourceItem* I) : FItem(I) {}
        IResourceMessageContextPtr GetContext() const override { return nullptr; }
        void SetContext(IResourceMessageContextPtr) override {}
        TCustomResourceItem* GetResourceItem() const override { return FItem; }
        QString GetDescription() const override { return {}; }

    private:
        TCustomResourceItem* FItem;
    };
    // The message's item is the model control at index 2; afterwards its designer widget must be
    // the only selection.
    Editor->Navigate(std::make_shared<TMessage>(std::make_shared<TContext>(Dialog_), Dialog_->Items()->Items(2)));
    QList<QObject*> selection;
    Designer()->GetSelections(selection);
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection[0], Control(2));
}

} // namespace dialog_editor_test
#include "../platform/WineModules.h"
namespace dialog_editor_test {

// Every dialog of wine's common dialogs, shell and user modules opens in the editor, and the module
// then saves it with the bytes it was read with.
TEST(DialogEditorInterop, WineDialogsOpenAndSaveUneditedInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    const QStringList modules = {QStringLiteral("comdlg32.dll"), QStringLiteral("shell32.dll"), QStringLiteral("user32.dll")};
    int opened = 0;
    for (const TWineResource& resource : WineResources({RT_DIALOG})) {
        // Dialogs from modules outside the three listed are skipped.
        if (!modules.contains(resource.Module, Qt::CaseInsensitive)) continue;
        const std::string where = resource.Module.toStdString() + " " + ResourceIdentToText(resource.Resource.Name).toStdString();
        TResourceModule module;
        // The dialog is loaded from the raw resource bytes, and those bytes are kept in the item
        // so DataBytes can be compared once the editor has opened it.
        auto* dialog = new TDialogResourceItem(TResourceIdent(resource.Resource.Name));
        TBytesStream data(resource.Resource.Data);
        dialog->LoadFromStream(data, resource.Resource.Data.size());
        dialog->KeepLoadedData(resource.Resource.Data);
        module.Items()->Add(dialog);
        auto editor = std::make_unique<TFrameAtelierDialog>();
        editor->resize(900, 700);
        editor->show();
        // `where` names the module and resource in every failure message.
        ASSERT_NO_THROW(editor->SetResourceItem(dialog)) << where;
        QApplication::processEvents();
        EXPECT_EQ(editor->DesignerControls().size(), dialog->Items()->Count()) << where;
        // Opening must leave the dialog's data equal to the loaded bytes and must record no undo
        // step.
        EXPECT_EQ(dialog->DataBytes(), resource.Resource.Data) << where;
        EXPECT_FALSE(editor->UndoManager()->CanUndo()) << where;
        ++opened;
    }
    // More than 500 dialogs must be opened, so a filter that matched almost nothing would fail the
    // test.
    EXPECT_GT(opened, 500);
}

// One editor given another dialog shows that one with a history of its own; a dialog that goes away
// while shown leaves an empty editor whose commands do nothing.
TEST_F(DialogEditor, AnotherDialogOrNoneLeavesNothingOfTheOldOne)
{
    Unlock();
    Select({0});
    // The delete puts a step on the first dialog's history before the switch.
    Editor->ActionEditDelete->trigger();
    ASSERT_TRUE(Editor->UndoManager()->CanUndo());
    TDialogResourceItem* second = AddDialog(Module, 101);
    // The second dialog gets its own ordinal, 101, and a changed label text.
    second->Items()->Items(0)->SetText(QStringLiteral("Second"));
    Editor->SetResourceItem(second);
    EXPECT_EQ(Editor->DialogItem(), second);
    EXPECT_EQ(Editor->DialogForm()->ResourceItem(), second);
    EXPECT_EQ(Editor->DesignerControls().size(), 3);
    // The second dialog starts with no undo steps; the first dialog's delete is not in its
    // history.
    EXPECT_FALSE(Editor->UndoManager()->CanUndo());

    Select({0, 1});
    // The dialog is deleted while shown and with two controls selected; the editor must then hold
    // no dialog and no designer controls.
    DeleteResourceItem(second);
    EXPECT_EQ(Editor->DialogItem(), nullptr);
    EXPECT_TRUE(Editor->DesignerControls().isEmpty());
    // Without a dialog, copy and paste return without throwing, and Copy is disabled.
    EXPECT_NO_THROW(Editor->CopyToClipboard());
    EXPECT_NO_THROW(Editor->PasteFromClipboard());
    EXPECT_FALSE(Editor->ActionEditCopy->isEnabled());
}

} // namespace dialog_editor_test
