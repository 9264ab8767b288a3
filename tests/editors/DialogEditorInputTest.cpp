// The dialog editor worked as a person works it: mouse and keys go to the editor's window, through the
// designer's routing and hit test. A band from the dialog's background, controls drawn from the palette
// onto empty area and into an empty dialog, sizing by every grab, Delete of several controls as one step.
#include "editors/koAtelierDialog.h"
#include "editors/koDialogForm.h"

#include "kinds/koResourceItemDialog.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/Streams.h"
#include "shell/CategoryButtons.h"
#include "shell/koUndoService.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace dialog_editor_input_test {

QByteArray Bytes(TDialogResourceItem* Dialog)
{
    TMemoryStream out;
    Dialog->SaveToStream(out);
    return out.ToByteArray();
}

// A dialog of 200 x 120 units; with Controls, three buttons side by side in its upper half.
TDialogResourceItem* AddDialog(TResourceModule& Module, bool Controls)
{
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(100));
    dialog->SetStyle(0x80C800C8); // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
    dialog->SetCaption(QStringLiteral("Sample"));
    dialog->Font()->SetName(QStringLiteral("MS Shell Dlg"));
    dialog->Font()->SetSize(8);
    dialog->SetWidth(200);
    dialog->SetHeight(120);
    for (int i = 0; Controls && i < 3; ++i) {
        TDialogResourceItemControl* c = dialog->Items()->Add();
        c->SetControlClassName(QStringLiteral("Button"));
        c->SetStyle(0x50010000);
        c->SetLeft(uint16_t(10 + 60 * i));
        c->SetTop(10);
        c->SetWidth(50);
        c->SetHeight(14);
        c->ID()->SetOrdinalValue(uint16_t(1001 + i));
        c->SetText(QStringLiteral("B%1").arg(i));
    }
    Module.Items()->Add(dialog);
    return dialog;
}

class DialogEditorInput : public ::testing::Test {
public:
    void Open(bool Controls)
    {
        Dialog = AddDialog(Module, Controls);
        Editor = std::make_unique<TFrameAtelierDialog>();
        Editor->resize(900, 600);
        Editor->show();
        Editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
        Editor->SetResourceItem(Dialog);
        QApplication::processEvents();
    }
    QWindow* Window() const { return Editor->windowHandle(); }
    // A point of a widget in the coordinates of the editor's window.
    QPoint At(QWidget* Widget, QPoint Local) const { return Editor->mapFromGlobal(Widget->mapToGlobal(Local)); }
    QWidget* Form() const { return Editor->DialogForm(); }
    // A point of the dialog in dialog units.
    QPoint Units(int X, int Y) const
    {
        return At(Form(), QPoint(DialogUnitsToPixelsX(X, Editor->DLU()), DialogUnitsToPixelsY(Y, Editor->DLU())));
    }
    // Press, moves in steps, release: the mouse of a person.
    void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Keys = {})
    {
        QTest::mousePress(Window(), Qt::LeftButton, Keys, From);
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(Window(), From + (To - From) * i / 4);
        QTest::mouseRelease(Window(), Qt::LeftButton, Keys, To);
        QApplication::processEvents();
    }
    void Click(QPoint Pos, Qt::KeyboardModifiers Keys = {})
    {
        QTest::mouseClick(Window(), Qt::LeftButton, Keys, Pos);
        QApplication::processEvents();
    }
    // The Lock button of the tool bar, clicked off.
    void Unlock()
    {
        if (!Editor->ActionLock->isChecked()) return;
        QWidget* button = Editor->ToolBar()->widgetForAction(Editor->ActionLock);
        ASSERT_NE(button, nullptr);
        Click(At(button, button->rect().center()));
        ASSERT_FALSE(Editor->ActionLock->isChecked());
    }
    // A palette button, clicked.
    void ChoosePalette(int Row)
    {
        QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(Row));
        ASSERT_NE(button, nullptr);
        Click(At(button, button->rect().center()));
        ASSERT_EQ(Editor->DesignerMode(), dmInsert);
    }
    QList<TDialogResourceItemControl*> Selected() const
    {
        QList<QObject*> list;
        Editor->DialogDesigner()->GetSelections(list);
        QList<TDialogResourceItemControl*> items;
        for (QObject* c : list)
            if (auto* control = qobject_cast<TDialogDesignerControl*>(c)) items << control->Item();
        return items;
    }
    TDialogResourceItemControl* Item(int Index) const { return Dialog->Items()->Items(Index); }
    QWidget* Control(int Index) const { return Editor->DesignerControlOf(Item(Index)); }
    void Key(int AKey, Qt::KeyboardModifiers Keys = {})
    {
        QTest::keyClick(Window(), Qt::Key(AKey), Keys);
        QApplication::processEvents();
    }

    TResourceModule Module;
    TDialogResourceItem* Dialog = nullptr;
    std::unique_ptr<TFrameAtelierDialog> Editor;
};


TEST_F(DialogEditorInput, BandFromTheBackgroundSelectsTheControlsItMeets)
{
    Open(true);
    // Over the first two buttons (10..60 and 70..120 units), short of the third (130..180).
    Drag(Units(4, 4), Units(100, 40));
    QList<TDialogResourceItemControl*> selected = Selected();
    std::sort(selected.begin(), selected.end(), [](auto* a, auto* b) { return a->Index() < b->Index(); });
    EXPECT_EQ(selected, (QList<TDialogResourceItemControl*>{Item(0), Item(1)}));
    // From the right, over all three.
    Drag(Units(195, 50), Units(40, 5));
    EXPECT_EQ(Selected().size(), 3);
    // A click on the background takes the selection away.
    Click(Units(100, 100));
    EXPECT_TRUE(Selected().isEmpty());
}

struct TInsertCase {
    const char* Name;
    bool Controls; // the dialog has controls (the drawing goes on empty area)
    bool Draw;     // a rectangle drawn, else a click
};

// An edit control from the palette, on the dialog's own area: drawn, it takes the rectangle; clicked, an
// edit's usual size (40 by 14 dialog units). One step "Add Edit", and select mode again.
TEST_F(DialogEditorInput, PaletteControlGoesOnEmptyAreaByDrawingAndByAClick)
{
    const TInsertCase cases[] = {
        {"drawn beside controls", true, true},
        {"clicked beside controls", true, false},
        {"drawn into an empty dialog", false, true},
        {"clicked into an empty dialog", false, false},
    };
    for (const TInsertCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Module.Items()->Clear();
        Editor.reset();
        Open(c.Controls);
        const int before = Dialog->Items()->Count();
        ChoosePalette(3); // Edit
        if (c.Draw) {
            // The band starts at the press, though the first move arrives half way (a pointer that jumps).
            QTest::mousePress(Window(), Qt::LeftButton, {}, Units(20, 60));
            QTest::mouseMove(Window(), Units(50, 66));
            QTest::mouseMove(Window(), Units(80, 74));
            QTest::mouseRelease(Window(), Qt::LeftButton, {}, Units(80, 74));
            QApplication::processEvents();
        } else
            Click(Units(30, 70));
        ASSERT_EQ(Dialog->Items()->Count(), before + 1);
        TDialogResourceItemControl* added = Item(before);
        EXPECT_EQ(added->ControlClassName(), QStringLiteral("Edit"));
        EXPECT_EQ(added->Style(), 0x50010080u);
        EXPECT_EQ(added->ExStyle(), 0x200u);
        const QRect expected = c.Draw ? QRect(20, 60, 60, 14) : QRect(30, 70, 40, 14);
        EXPECT_EQ(QRect(added->Left(), added->Top(), added->Width(), added->Height()), expected);
        EXPECT_EQ(Editor->DesignerMode(), dmSelect);
        EXPECT_EQ(Selected(), QList<TDialogResourceItemControl*>{added});
        EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("Add Edit"));
        // The new control is a control of the form, where it was drawn.
        ASSERT_NE(Editor->DesignerControlOf(added), nullptr);
        EXPECT_TRUE(Editor->DesignerControlOf(added)->isVisible());
    }
}

struct TGrabCase {
    TRunTimeGrabPosition Position;
    QRect Expected; // in dialog units
};

// A press anywhere on a shown grab sizes: here at its centre, which lies on the control itself. Only the
// sides the grab holds move.
TEST_F(DialogEditorInput, PressOnEachGrabSizesTheControl)
{
    Open(true);
    Unlock();
    // The middle button: 70,10 50x14.
    const TGrabCase cases[] = {
        {gpTopLeft, {66, 8, 54, 16}},  {gpLeft, {66, 10, 54, 14}},  {gpBottomLeft, {66, 10, 54, 18}},
        {gpTop, {70, 8, 50, 16}},      {gpBottom, {70, 10, 50, 18}}, {gpTopRight, {70, 8, 56, 16}},
        {gpRight, {70, 10, 56, 14}},   {gpBottomRight, {70, 10, 56, 18}},
    };
    const QByteArray original = Bytes(Dialog);
    const TDialogBaseUnits u = Editor->DLU();
    const auto x = [u](int d) { return DialogUnitsToPixelsX(d, u); };
    const auto y = [u](int d) { return DialogUnitsToPixelsY(d, u); };
    // The pixel edges of a control of the dialog: x(Left) .. x(Left) + x(Width).
    const auto edges = [&](const QRect& r) { return QRect(QPoint(x(r.left()), y(r.top())), QSize(x(r.width()), y(r.height()))); };
    for (const TGrabCase& c : cases) {
        SCOPED_TRACE(int(c.Position));
        Click(At(Control(1), QPoint(10, 5)));
        ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{Item(1)});
        TRunTimeDesignerGrab* grab = nullptr;
        for (TRunTimeDesignerGrab* g : Form()->findChildren<TRunTimeDesignerGrab*>())
            if (g->Position() == c.Position && g->Shown() && g->isVisible()) grab = g;
        ASSERT_NE(grab, nullptr);
        // The pointer goes as far as the edge it holds must go.
        const QRect now = edges(QRect(70, 10, 50, 14)), then = edges(c.Expected);
        const bool left = c.Position == gpTopLeft || c.Position == gpLeft || c.Position == gpBottomLeft;
        const bool right = c.Position == gpTopRight || c.Position == gpRight || c.Position == gpBottomRight;
        const bool top = c.Position == gpTopLeft || c.Position == gpTop || c.Position == gpTopRight;
        const bool bottom = c.Position == gpBottomLeft || c.Position == gpBottom || c.Position == gpBottomRight;
        const QPoint delta(left ? then.left() - now.left() : right ? then.right() - now.right() : 0,
                           top ? then.top() - now.top() : bottom ? then.bottom() - now.bottom() : 0);
        const QPoint from = At(grab, grab->rect().center());
        Drag(from, from + delta);
        TDialogResourceItemControl* item = Item(1);
        EXPECT_EQ(QRect(item->Left(), item->Top(), item->Width(), item->Height()), c.Expected);
        EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("Move/Resize"));
        // The other controls stay.
        EXPECT_EQ(Item(0)->Left(), 10);
        EXPECT_EQ(Item(2)->Left(), 130);
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(Bytes(Dialog), original);
    }
}

// Delete on three selected controls is one step named "Delete", as the tool bar's Delete; one Ctrl+Z
// brings all three back.
TEST_F(DialogEditorInput, DeleteKeyOnSeveralControlsIsOneStep)
{
    Open(true);
    Unlock();
    const QByteArray original = Bytes(Dialog);
    Click(At(Control(0), QPoint(5, 5)));
    Click(At(Control(1), QPoint(5, 5)), Qt::ControlModifier);
    Click(At(Control(2), QPoint(5, 5)), Qt::ControlModifier);
    ASSERT_EQ(Selected().size(), 3);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Dialog->Items()->Count(), 0);
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("Delete"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Bytes(Dialog), original);
    EXPECT_EQ(Editor->DesignerControls().size(), 3);
    EXPECT_FALSE(Editor->UndoManager()->CanUndo());
    // Redo deletes all three again.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Dialog->Items()->Count(), 0);
}

// While a control is dragged the hint tells where it is in dialog units, negative left of the dialog.
TEST_F(DialogEditorInput, DragHintShowsSignedUnits)
{
    Open(true);
    Unlock();
    const QPoint from = At(Control(0), QPoint(5, 5));
    const TDialogBaseUnits u = Editor->DLU();
    QTest::mousePress(Window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Window(), from + QPoint(-2, 0));
    QTest::mouseMove(Window(), from + QPoint(-DialogUnitsToPixelsX(16, u), DialogUnitsToPixelsY(6, u)));
    QApplication::processEvents();
    QLabel* hint = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible() && label->text().startsWith('('))
            hint = label;
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("(-6, 16)"));
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, from + QPoint(-DialogUnitsToPixelsX(16, u), DialogUnitsToPixelsY(6, u)));
    QApplication::processEvents();
    EXPECT_EQ(int16_t(Item(0)->Left()), -6);
}

} // namespace dialog_editor_input_test
