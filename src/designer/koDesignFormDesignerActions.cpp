// The form designer's mouse and keyboard actions: drag, move and size by the mouse, the rubber band,
// the context menu, double clicks and the designer's keys.
#include "designer/koDesignFormDesigner.h"

#include "designer/Components.h"
#include "platform/UpdateGuard.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>

namespace {
// The design hit test: asks a control whether it wants the mouse itself while designed.
const QEvent::Type DesignHitTestEventType = QEvent::Type(QEvent::registerEventType());
} // namespace


// Qt constructs a QEvent as accepted, so the event is set back to unaccepted here; a control that
// ignores it leaves the answer "no", and only a control that calls accept() claims the mouse.
TDesignHitTestEvent::TDesignHitTestEvent(QPoint APos) : QEvent(EventType()), FPos(APos)
{
    setAccepted(false);
}

QEvent::Type TDesignHitTestEvent::EventType()
{
    // The type is registered once, when the file's statics are initialised, so every instance
    // shares one event type.
    return DesignHitTestEventType;
}

// Pt is in global coordinates. The deepest child under the point is lifted to the control the
// designer handles, so a click on a control's inner widget counts as a click on that control.
QWidget* TRunTimeCustomFormDesigner::HitTest(QPoint Pt)
{
    QWidget* form = FActiveForm;
    if (!form) return nullptr;
    const QPoint local = form->mapFromGlobal(Pt);
    if (!form->rect().contains(local)) return nullptr;
    QWidget* c = form->childAt(local);
    if (!c) c = form;
    // The inner widgets of a control stand for it.
    while (c != form && !IsDesignerObject(c) && !IsFormComponent(c) && c != FContainerWindow.data())
        c = c->parentWidget();
    GetCaptionOwner(c);
    // Example: a button owned by a frame that the form owns. The loop climbs from the button to
    // the frame, because the frame's owner is the form, and c becomes the frame's control.
    if (c && !IsDesignerObject(c) && c != Root() && Components::Owner(c) != form) {
        // A control inside a component that owns it (a frame) stands for that component.
        QObject* owner = c;
        while (owner && Components::Owner(owner) && Components::Owner(owner) != form) owner = Components::Owner(owner);
        if (owner && Components::Owner(owner) == form)
            if (QWidget* control = ControlOf(owner)) c = control;
    }
    // A hit on the bare root is reported as no control, so InitAction treats it like empty space
    // and starts a rubber band.
    if (c == Root()) c = nullptr;
    // The handler receives the computed answer and replaces it only when it sets handled;
    // otherwise any value it wrote is dropped.
    if (OnHitTest) {
        QWidget* answer = c;
        bool handled = false;
        OnHitTest(this, answer, Pt, handled);
        if (handled) c = answer;
    }
    return c;
}

// The event is sent synchronously, with the point mapped into the control's coordinates. True
// means the control wants the click for itself, and MouseDown then declines to drag it.
bool TRunTimeCustomFormDesigner::DesignHitTest(QWidget* Control, QPoint Pt)
{
    if (!Control) return false;
    TDesignHitTestEvent event(Control->mapFromGlobal(Pt));
    QCoreApplication::sendEvent(Control, &event);
    return event.isAccepted();
}

// A size handle counts only for a grab that can be sized while it is the single selection; with
// two or more selected, a handle press becomes a drag. Modifiers choose the rest: Shift gives a
// band, Ctrl toggles selection, and a plain press drags. OnInitAction may replace the choice.
TDesignerMouseAction TRunTimeCustomFormDesigner::InitAction(QPoint Pt, TShiftState Shift, QWidget*& Control)
{
    FSelectionHandle = gpNone;
    if (Control && IsGrab(Control)) {
        FSelectionHandle = GetGrabPosition(Pt, Control);
        if (!CanSize(Control) || GetSelectionCount() > 1) FSelectionHandle = gpNone;
    }
    TDesignerMouseAction action;
    if (FSelectionHandle != gpNone) action = maSizing;
    else if (!Control) action = maRangeSelecting;
    else if (Shift.Contains(ssShift)) action = maRangeSelecting;
    else if (Shift.Contains(ssCtrl)) action = maMultiSelecting;
    else action = maDragging;
    if (OnInitAction) OnInitAction(this, ComponentOf(Control), Pt, Shift, action);
    return action;
}

bool TRunTimeCustomFormDesigner::MouseDown(QWidget* Control, TMouseButton Button, int HitCode, QPoint Pt,
                                           TShiftState Shift)
{
    FFocused = true;
    // Moves and sizes count from here, also for a press not routed through the form's events.
    FActionStartPoint = Pt;
    try {
        // Protected components neither take focus nor become selected, even on a right click.
        const bool isProtected = Control && IsProtectedComponent(Control);
        if (!isProtected) TakeFocus();
        // The right press only records the component. MouseUp shows the menu only if the release
        // lands on this same component.
        if (Button == mbRight) {
            FMenuComponent = nullptr;
            if (!isProtected) {
                FMenuComponent = Control ? ComponentOf(Control) : Root();
                // The second argument is true for empty space or an unselected control, and false
                // for a control that is already selected, so a right click inside a
                // multi-selection treats the existing selection differently.
                DoSelectComponent(Control, !Control || !InSelection(Control));
            }
            return true;
        }
        const TDesignerMouseAction a = InitAction(Pt, Shift, Control);
        if (a == maRangeSelecting || a == maMultiSelecting || a == maSimpleSelecting) {
            // A Ctrl click toggles the control's membership, but the last selected control is
            // never removed, because of the count check. The return value says whether the press
            // is consumed: this happens only in the client area, when the control does not claim
            // it.
            if (a == maMultiSelecting && Control) {
                const bool result = HitCode == HTCLIENT && !DesignHitTest(Control, Pt);
                ResetAction();
                if (InSelection(Control)) {
                    if (GetSelectionCount() > 1) DoDeselectComponent(Control);
                } else
                    DoSelectComponent(Control, false);
                TakeFocus();
                return result;
            }
            return StartSelecting(Control, a, HitCode, Pt);
        }
        // With no control, InitAction already chose a band, so arriving here without one means
        // OnInitAction changed the action.
        if (!Control || IsProtectedComponent(Control)) {
            if (!Control) DoSelectComponent(nullptr, true);
            else if (Control->focusPolicy() != Qt::NoFocus) Control->setFocus(Qt::MouseFocusReason);
            return false;
        }
        // A locked control, or one whose parent is selected, clears the selection instead of
        // joining it.
        if (IsLockedComponent(Control) || HasSelectedParent(Control)) NoSelection();
        else ValidateSelection(a);
        {
            TDesignerSuspendGuard busy(this);
            // The flag is true when the pressed control is one of two or more selected controls.
            if (OnSelectComponent)
                OnSelectComponent(this, ComponentOf(Control), GetSelectionCount() >= 2 && InSelection(Control));
        }
        // Grab handles stay visible during the press only for a locked control; EndMoveSize shows
        // them again.
        SetSelectionVisible(IsLockedComponent(Control));
        if (a == maDragging || a == maMoving) {
            // With a single selection, an unselected control, or a control that claims the click,
            // the press may still end as a plain select. If the control cannot move or claims the
            // click, the action is dropped and the control is only selected.
            const bool result = HitCode == HTCLIENT && !DesignHitTest(Control, Pt);
            if (GetSelectionCount() < 2 || !InSelection(Control) || !result) {
                if (!InSelection(Control)) NoSelection();
                if (!CanMove(Control) || !result) {
                    ResetAction();
                    DoSelectComponent(Control, false);
                    return result;
                }
            }
        }
        return StartMoveSize(Control, a, HitCode, Pt);
    } catch (...) {
        CancelAction();
        HandleEventException();
        return true;
    }
}

bool TRunTimeCustomFormDesigner::StartMoveSize(QWidget* Control, TDesignerMouseAction A, int, QPoint Pt)
{
    // The form itself is never moved, and a second action is not started while one runs.
    if (!FActiveForm || !Control || Control == FActiveForm.data() || FAction != maNone) return false;
    if (A != maDragging && A != maMoving && A != maSizing) return false;
    FDragging = true;
    FActionControl = Control;
    // The action rectangle starts at the control's current bounds, in its parent's coordinates.
    FActionRect = BoundsOf(Control);
    FAction = A; // the frames are drawn for this action
    // Frames appear at once only for a size handle, or for a single drag image when that option is
    // set, and never for a locked control. FActionCount records that frames are on show, so later
    // calls know they must be taken away.
    if ((FSelectionHandle != gpNone ||
         (FOptions.Contains(doAlwaysDisplaySingleDragImage) && GetSelectionCount() <= 1)) &&
        !IsLockedComponent(Control)) {
        DrawDragRects();
        ++FActionCount;
    }
    SetScreenCursor(GetCursor(GrabPositionToCursor(FSelectionHandle)));
    if (Control->parentWidget() && OnStartAction)
        OnStartAction(this, ComponentOf(Control), FAction, ScreenRect(Control, BoundsOf(Control)), Pt);
    TakeFocus();
    return true;
}

void TRunTimeCustomFormDesigner::MoveSizeStep(QPoint Pt)
{
    QWidget* control = FActionControl;
    if (!control) return;
    // Offsets count from the press point. Example: a press at (100,100) and a pointer at (107,103)
    // give dx=7 and dy=3; if the handler removes ddVertical, dy becomes 0.
    int dx = Pt.x() - FActionStartPoint.x();
    int dy = Pt.y() - FActionStartPoint.y();
    TDesignerDragDirection direction{ddHorizontal, ddVertical};
    if (OnGetDragDirection) OnGetDragDirection(this, ComponentOf(control), FAction, direction);
    if (!direction.Contains(ddHorizontal)) dx = 0;
    if (!direction.Contains(ddVertical)) dy = 0;
    TDesignerSnapPoints snaps;
    const TRect bounds = BoundsOf(control);
    TRect r = DesignGeometry::MoveSizeStepRect(bounds, FSelectionHandle, dx, dy, snaps);
    TRect snapped;
    if (SnapRect(control, r, snapped, snaps)) {
        // Sizing takes the snapped rectangle as it is, while moving only shifts by the snap
        // difference and keeps the size. Example: r at left 17, top 20, snapped to 16, 24, moves
        // by (-1,+4).
        if (FAction == maSizing) r = snapped;
        else r = r.Offset(snapped.Left - r.Left, snapped.Top - r.Top);
    }
    // Nothing is redrawn or reported when the rectangle did not change.
    if (r == FActionRect) return;
    HideHint();
    // DrawDragRects toggles, so this call takes the old frames away before the new rectangle is
    // stored.
    if (FActionCount != 0) DrawDragRects();
    FActionRect = r;
    FActionCount = 0;
    // New frames are drawn only once the rectangle differs from the control's bounds, unless the
    // single drag image option keeps them shown.
    if (r != bounds || (GetSelectionCount() == 1 && FOptions.Contains(doAlwaysDisplaySingleDragImage))) {
        DrawDragRects();
        ++FActionCount;
    }
    if (OnAction && control->parentWidget())
        OnAction(this, ComponentOf(control), FAction, ScreenRect(control, FActionRect).Normalized(), Pt);
}

void TRunTimeCustomFormDesigner::EndMoveSize(QPoint Pt)
{
    QWidget* control = FActionControl;
    if (!FActiveForm || !control || FAction == maNone) return;
    // Suspend and Resume stay paired through TFinally, even when a handler throws.
    Suspend();
    // The action ends however the step ends.
    TFinally end([this] {
        ResetAction();
        Resume();
    });
    HideHint();
    if (FActionCount != 0) DrawDragRects();
    FActionCount = 0;
    // Every other selected control moves by the action control's offset. Example: the control is
    // at (40,30) and FActionRect starts at (52,30), so ox=12 and oy=0; a second control at (10,10)
    // goes to (22,10).
    const int ox = FActionRect.Left - control->x();
    const int oy = FActionRect.Top - control->y();
    DoSelectComponent(control, !InSelection(control));
    // Normalising turns a size dragged past the opposite edge into a rectangle with positive width
    // and height.
    FActionRect = FActionRect.Normalized();
    QList<QObject*> selection;
    GetSelections(selection);
    for (QObject* c : selection) {
        QWidget* w = ControlOf(c);
        if (!w) continue;
        // A control takes part if it can move, or, for a size action, if it can be sized.
        const bool takesPart = (FAction == maSizing && CanSize(c)) || CanMove(c);
        if (!takesPart) continue;
        TRect r = w == control ? FActionRect : BoundsOf(w).Offset(ox, oy);
        if (FAction == maSizing) LimitSizeRect(c, r);
        // Only changed bounds are applied and announced through DoMoveSizeComponent.
        if (r != BoundsOf(w)) {
            SetBoundsRect(w, r);
            DoMoveSizeComponent(c);
        }
    }
    // The bounds are read back after limiting, so OnEndAction reports where the control really
    // ended up.
    FActionRect = BoundsOf(control);
    if (OnEndAction && control->parentWidget())
        OnEndAction(this, ComponentOf(control), FAction, ScreenRect(control, FActionRect), Pt);
    SetSelectionVisible(true);
}

bool TRunTimeCustomFormDesigner::StartSelecting(QWidget* Control, TDesignerMouseAction A, int, QPoint Pt)
{
    QWidget* root = Root();
    if (!FActiveForm || !root || FAction != maNone) return false;
    if (A != maRangeSelecting && A != maMultiSelecting && A != maSimpleSelecting) return false;
    // A press on empty space or on a component container bands over the root.
    FActionControl = !Control || qobject_cast<TRunTimeComponentContainer*>(Control) ? root : Control;
    if (OnSelectComponent) OnSelectComponent(this, nullptr, false);
    SetSelectionVisible(false);
    // The band starts as a zero-size rectangle at the global press point; SelectingStep moves only
    // its right and bottom edges.
    FActionRect = TRect(Pt.x(), Pt.y(), Pt.x(), Pt.y());
    if (FActionControl != FActiveForm.data()) {
        // The control is lifted to the nearest ancestor that accepts controls, so the band selects
        // among that container's children.
        QWidget* w = FActionControl;
        while (w && w != root && !Components::AcceptsControls(w)) w = w->parentWidget();
        FActionControl = w ? w : root;
    }
    NoSelection();
    TakeFocus();
    FAction = A;
    if (OnStartAction) OnStartAction(this, ComponentOf(FActionControl), FAction, FActionRect, Pt);
    return true;
}

void TRunTimeCustomFormDesigner::SelectingStep(QPoint Pt)
{
    if (FAction == maNone) return;
    // The band stays anchored where the button went down (StartSelecting): the first move may arrive far
    // from there when the pointer jumps.
    FActionRect.Right = Pt.x();
    FActionRect.Bottom = Pt.y();
    // The overlay shows the band as it is now (drawing twice erased it on the screen).
    DrawSelectArea(FActionCount != 0);
    // The cross cursor appears only once the band has an area.
    if (!FActionRect.Normalized().IsEmpty()) SetScreenCursor(GetCursor(crCross));
    ++FActionCount;
    if (OnAction) OnAction(this, ComponentOf(FActionControl), FAction, FActionRect.Normalized(), Pt);
}

void TRunTimeCustomFormDesigner::EndSelecting(QPoint Pt)
{
    QWidget* control = FActionControl;
    if (!FActiveForm || !control || FAction == maNone) return;
    Suspend();
    // The action ends however the step ends.
    TFinally end([this] {
        ResetAction();
        Resume();
    });
    DrawSelectArea(false);
    // Normalising lets a band dragged up or to the left select in the same way.
    FActionRect = FActionRect.Normalized();
    {
        // The selection changes are batched under one update guard.
        TUpdateGuard<TRunTimeCustomFormDesigner> batch(this);
        try {
            // A simple selecting action selects nothing here.
            if (FAction != maSimpleSelecting) {
                // A band without area counts as a click: the control under the press point is
                // selected.
                if (FActionRect.IsEmpty()) {
                    if (QWidget* hit = HitTest(FActionRect.TopLeft())) DoSelectComponent(ComponentOf(hit), false);
                } else {
                    // The band is moved into the control's local coordinates. Example: the
                    // control's origin at global (200,100) and a band of (250,130)-(300,180) give
                    // (50,30)-(100,80), which is then tested against each child's bounds.
                    const QPoint origin = control->mapToGlobal(QPoint(0, 0));
                    const TRect band = FActionRect.Offset(-origin.x(), -origin.y());
                    for (QWidget* child : ChildControls(control))
                        if (CanSelect(child) && BoundsOf(child).Meets(band)) DoSelectComponent(ComponentOf(child), false);
                }
            }
        } catch (...) {
            // Grab handles are shown again before the exception moves on; TFinally still resets
            // the action.
            SetSelectionVisible(true);
            throw;
        }
    }
    if (OnEndAction) {
        // When another component is active, its screen rectangle is reported instead of the band.
        TRect reported = FActionRect;
        QWidget* active = ControlOf(ActiveComponent());
        if (active && active->parentWidget() && active != control)
            reported = ScreenRect(active, BoundsOf(active));
        if (FAction == maSimpleSelecting) LimitSizeRect(control, reported);
        OnEndAction(this, ComponentOf(control), FAction, reported, Pt);
    }
    SetSelectionVisible(true);
}

bool TRunTimeCustomFormDesigner::MouseMove(QWidget* Control, TShiftState Shift, int, QPoint Pt)
{
    if (FAction == maDragging || FAction == maMoving || FAction == maSizing) MoveSizeStep(Pt);
    else if (FAction == maRangeSelecting || FAction == maMultiSelecting || FAction == maSimpleSelecting)
        SelectingStep(Pt);
    else if (!QWidget::mouseGrabber()) {
        TCursor cursor = FCursor;
        if (Control) {
            QObject* c = ComponentOf(Control);
            cursor = c && Components::IsDesigning(c) && !IsGrab(Control) && !IsLockedComponent(c) ? crArrow : crDefault;
        }
        SetScreenCursor(GetCursor(cursor));
    }
    if (OnMouseMove) OnMouseMove(this, ComponentOf(Control), FAction, Shift, Pt);
    // The move counts as consumed while an action runs or a drag press is pending.
    return FAction != maNone || FDragging;
}

bool TRunTimeCustomFormDesigner::MouseUp(QWidget* Control, TMouseButton Button, int, QPoint Pt, TShiftState)
{
    if (Button == mbRight) {
        QObject* c = Control ? ComponentOf(Control) : Root();
        // A release over a different component than the press shows no menu, yet it is still
        // consumed.
        if (!FMenuComponent || FMenuComponent.data() != c) return true;
        QMenu* local = FLocalPopupMenu.get();
        // Clearing deletes the entries the local menu owns, together with their connections, from
        // the previous showing.
        local->clear();
        QObject* component = FMenuComponent;
        // Editor verbs are offered only for a single selection; each entry stores its verb index
        // as data.
        if (TRunTimeComponentEditorClass editorClass = GetComponentEditorClass(component);
            editorClass && GetSelectionCount() == 1) {
            std::unique_ptr<TRunTimeComponentEditor> editor = editorClass(FMenuComponent, this);
            for (int i = 0; editor && i < editor->GetVerbCount(); ++i) {
                QAction* entry = local->addAction(editor->GetVerb(i));
                entry->setData(i);
                connect(entry, &QAction::triggered, this, [this, entry] { GuardedCall([&] { VerbClick(entry); }); });
            }
        }
        QMenu* m = FPopupMenu;
        // The handler may swap in another menu or clear the pointer.
        if (OnPopupMenu) OnPopupMenu(this, FMenuComponent, m);
        if (m && !m->actions().isEmpty()) {
            if (!local->actions().isEmpty()) local->addSeparator();
            for (QAction* source : m->actions()) {
                if (source->menu()) continue; // sub-menus are not copied
                auto* entry = new QAction(source->icon(), source->text(), local);
                entry->setShortcut(source->shortcut());
                entry->setCheckable(source->isCheckable());
                entry->setChecked(source->isChecked());
                entry->setEnabled(source->isEnabled());
                entry->setVisible(source->isVisible());
                entry->setToolTip(source->toolTip());
                entry->setStatusTip(source->statusTip());
                entry->setSeparator(source->isSeparator());
                entry->setActionGroup(source->actionGroup());
                QPointer<QAction> target = source;
                // Each copy triggers its source action. The connection's context is the source, so
                // the connection goes when the source does, and the QPointer guards the call.
                connect(entry, &QAction::triggered, source, [target](bool checked) {
                    if (target) target->trigger();
                    Q_UNUSED(checked);
                });
                local->addAction(entry);
            }
        }
        TDesignerSuspendGuard busy(this);
        if (!local->actions().isEmpty()) {
            // VerbClick reads the component from this property, so a verb acts on the component
            // the menu was built for.
            local->setProperty("popupComponent", QVariant::fromValue<QObject*>(FMenuComponent.data()));
            if (MenuPresenter) MenuPresenter(local, Pt);
        }
        return true;
    }
    if (FAction == maDragging || FAction == maMoving || FAction == maSizing) {
        EndMoveSize(Pt);
        return true;
    }
    if (FAction == maRangeSelecting || FAction == maMultiSelecting || FAction == maSimpleSelecting) {
        EndSelecting(Pt);
        return true;
    }
    // A press that set FDragging without leaving an action still gets reset and refocused here.
    if (FDragging) {
        ResetAction();
        TakeFocus();
    }
    SetSelectionVisible(true);
    // After a press that started nothing, the selection and its grabs are shown again.
    UpdateGrabs(false);
    return false;
}

void TRunTimeCustomFormDesigner::VerbClick(QAction* Entry)
{
    QObject* component = FLocalPopupMenu->property("popupComponent").value<QObject*>();
    TRunTimeComponentEditorClass editorClass = GetComponentEditorClass(component);
    if (!editorClass || !Entry) return;
    // A new editor is made for each verb click and is destroyed when the call returns.
    std::unique_ptr<TRunTimeComponentEditor> editor = editorClass(component, this);
    if (editor) editor->ExecuteVerb(Entry->data().toInt());
}

bool TRunTimeCustomFormDesigner::MouseDblClick(QWidget* Control, TShiftState Shift, int, QPoint Pt)
{
    if (!Control || IsProtectedComponent(Control)) return false;
    QObject* c = ComponentOf(Control);
    DoSelectComponent(c, true);
    if (TRunTimeComponentEditorClass editorClass = GetComponentEditorClass(c)) {
        // The old editor is destroyed before the new one is made; the new one stays in
        // FComponentEditor after Edit returns.
        FComponentEditor.reset();
        FComponentEditor = editorClass(c, this);
        if (FComponentEditor) FComponentEditor->Edit();
    } else if (OnMouseDblClick) {
        // Without an editor, the double click goes to the handler while the designer is suspended.
        TDesignerSuspendGuard busy(this);
        OnMouseDblClick(this, ComponentOf(Control), FAction, Shift, Pt);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Frames on the overlay (the platform drew them with XOR on the screen)

void TRunTimeCustomFormDesigner::DrawDragRects()
{
    QWidget* control = FActionControl;
    if (!FActiveForm || !control || !control->parentWidget()) return;
    // Drawing again takes the frames away, as XOR drawing did.
    if (!FDragFrames.empty()) {
        FDragFrames.clear();
        UpdateOverlay();
        return;
    }
    // Every selected control gets a frame at the action control's offset; with nothing selected,
    // the action control alone gets one.
    const int ox = FActionRect.Left - control->x();
    const int oy = FActionRect.Top - control->y();
    QList<QWidget*> controls;
    if (GetSelectionCount() > 0) {
        for (int i = 0; i < GetSelectionCount(); ++i)
            if (QWidget* w = ControlOf(GetSelection(i))) controls.append(w);
    } else
        controls.append(control);
    for (QWidget* w : controls) {
        // During a move, a control that cannot move gets no frame.
        if (!w->parentWidget() || !(FAction == maSizing || CanMove(w))) continue;
        FDragFrames.emplace_back(w, w == control ? FActionRect : BoundsOf(w).Offset(ox, oy));
    }
    EnsureOverlay();
    UpdateOverlay();
}

void TRunTimeCustomFormDesigner::DrawSelectArea(bool Show)
{
    // The function only records whether the band shows, then repaints the overlay.
    if (!FActiveForm || !FActionControl) return;
    FBandShown = Show;
    EnsureOverlay();
    UpdateOverlay();
}

void TRunTimeCustomFormDesigner::ResetAction()
{
    FDragging = false;
    HideHint();
    FAction = maNone;
    FActionCount = 0;
    FActionControl = nullptr;
    FSelectionHandle = gpNone;
    FActionRect = TRect();
    // The overlay is repainted only if a frame or the band was showing.
    if (!FDragFrames.empty() || FBandShown) {
        FDragFrames.clear();
        FBandShown = false;
        UpdateOverlay();
    }
    SetScreenCursor(GetCursor(crDefault));
}

void TRunTimeCustomFormDesigner::CancelAction()
{
    if (!Root()) return;
    // Frames are erased through the toggle in DrawDragRects; the band is hidden.
    if (FAction != maNone && FActionCount != 0) {
        if (FAction == maDragging || FAction == maMoving || FAction == maSizing) {
            if (!FDragFrames.empty()) DrawDragRects();
        } else
            DrawSelectArea(false);
    }
    ResetAction();
    AddSelection(ActiveComponent(), false);
    // OnReset is skipped while the designer is being destroyed.
    if (!FDestroying && OnReset) OnReset(this);
}

// ---------------------------------------------------------------------------------------------------
// Keys

int TRunTimeCustomFormDesigner::KeyDown(QWidget* Control, int Key, TShiftState Shift)
{
    switch (Key) {
    case Qt::Key_Tab: {
        CancelAction();
        QWidget* s = nullptr;
        // With nothing selected, the search starts from the form's focus widget. Returning 0 marks
        // the key as consumed; the key comes back only when nothing got selected.
        if (GetSelectionCount() == 0 && FActiveForm) s = FActiveForm->focusWidget();
        DoSelectComponent(FindNextComponent(s, !Shift.Contains(ssShift)), true);
        return GetSelectionCount() > 0 ? 0 : Key;
    }
    case Qt::Key_Escape: {
        // Escape first cancels a running action. Otherwise it selects the nearest selectable
        // ancestor below the root, or clears the selection at the top.
        if (FAction != maNone) {
            CancelAction();
            return Key;
        }
        QWidget* root = Root();
        QWidget* control = ControlOf(ActiveComponent());
        QWidget* parent = control ? control->parentWidget() : nullptr;
        while (parent && parent != root && !CanSelect(parent)) parent = parent->parentWidget();
        if (parent && parent != root) DoSelectComponent(parent, true);
        else DoSelectComponent(nullptr, true);
        return Key;
    }
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        CancelAction();
        // Modifiers choose the step: none moves the selection to a neighbour, Ctrl moves by the
        // grid, Shift sizes, and Ctrl+Shift moves.
        TDesignerMouseAction action = maSimpleSelecting;
        if (Shift.Contains(ssShift) && Shift.Contains(ssCtrl)) action = maMoving;
        else if (Shift.Contains(ssShift)) action = maSizing;
        else if (Shift.Contains(ssCtrl)) action = maDragging;
        // FAction holds the step's kind only during this call, so LimitMoveRect limits correctly;
        // TFinally puts it back to maNone.
        FAction = action;
        // A locked control the step leaves where it is; told once the designer is itself again.
        QObject* held = nullptr;
        {
            Suspend();
            TFinally done([this] {
                FAction = maNone;
                Resume();
            });
            if (action == maSimpleSelecting) {
                if (QObject* next = FindNeighbour(Control, Key)) DoSelectComponent(next, true);
            } else {
                // Locked controls do not move; a step on them alone keeps them selected rather than
                // dropping them from the selection (and the Properties pane) without a word.
                QList<QObject*> selection;
                GetSelections(selection);
                const auto locked = std::find_if(selection.begin(), selection.end(), [this](QObject* c) { return IsLockedComponent(c); });
                if (locked != selection.end()) held = *locked;
                // The step runs when the selection is empty or holds at least one unlocked
                // control.
                if (selection.isEmpty() ||
                    !std::all_of(selection.begin(), selection.end(), [this](QObject* c) { return IsLockedComponent(c); }))
                    KeyStepSelection(Key, action);
            }
        }
        SetSelectionVisible(true);
        // The handler is called after Resume, with the first locked control found.
        if (held && OnLockedKeyStep) OnLockedKeyStep(this, held);
        return 0;
    }
    case Qt::Key_Delete:
        if (FAction != maNone) {
            CancelAction();
            return 0;
        }
        // The owner may take the deletion over (to make it one step of its own) by clearing the key.
        if (OnKeyDown) {
            // The handler gets a copy, and a cleared copy means it took the deletion over.
            int key = Key;
            OnKeyDown(this, key, Shift);
            if (key == 0) return 0;
        }
        DeleteSelection();
        return 0;
    default:
        if (OnKeyDown) OnKeyDown(this, Key, Shift);
        return Key;
    }
}

void TRunTimeCustomFormDesigner::KeyStepSelection(int Key, TDesignerMouseAction Action)
{
    // Each unlocked selected control gets its new rectangle from the key, the action and the grid,
    // limited before it is applied.
    ValidateSelection(Action);
    QList<QObject*> selection;
    GetSelections(selection);
    for (QObject* c : selection) {
        QWidget* w = ControlOf(c);
        if (!w || IsLockedComponent(c)) continue;
        TRect r = DesignGeometry::KeyStepRect(BoundsOf(w), Key, Action, FGridSizeX, FGridSizeY);
        LimitMoveRect(c, r);
        if (r != BoundsOf(w)) {
            SetBoundsRect(w, r);
            DoMoveSizeComponent(c);
        }
    }
}

int TRunTimeCustomFormDesigner::KeyUp(QWidget*, int Key, TShiftState Shift)
{
    // Tab and the arrows are swallowed on release as well, because KeyDown handled them.
    switch (Key) {
    case Qt::Key_Tab:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: return 0;
    default:
        if (OnKeyUp) OnKeyUp(this, Key, Shift);
        return Key;
    }
}

void TRunTimeCustomFormDesigner::LimitMoveRect(QObject* Component, TRect& R)
{
    // Size steps go through the size limits; moves are limited only when OnLimitMove is set.
    if (FAction == maSizing) {
        LimitSizeRect(Component, R);
        return;
    }
    if ((FAction != maDragging && FAction != maMoving) || !OnLimitMove) return;
    QWidget* control = ControlOf(Component);
    QWidget* parent = control ? control->parentWidget() : nullptr;
    // The default limit is the parent's client rectangle, which the handler may change; without a
    // parent it is an empty TRect.
    TRect limit = parent ? TRect(0, 0, parent->width(), parent->height()) : TRect();
    OnLimitMove(this, ComponentOf(Component), limit);
    R = DesignGeometry::LimitMoveRect(R, limit);
}

void TRunTimeCustomFormDesigner::LimitSizeRect(QObject* Component, TRect& R)
{
    // By default there is no limit, from 0 to INT_MAX; OnLimitSize can narrow the range.
    QPoint minSize(0, 0), maxSize(INT_MAX, INT_MAX);
    if (OnLimitSize) OnLimitSize(this, ComponentOf(Component), minSize, maxSize);
    R = DesignGeometry::LimitSizeRect(R, minSize, maxSize);
}

QObject* TRunTimeCustomFormDesigner::FindNextComponent(QWidget* Control, bool Forward)
{
    QWidget* form = FActiveForm;
    if (!form) return nullptr;
    QObject* c = ComponentOf(Control);
    if (!c || c == Root()) c = ActiveComponent();
    const QList<QObject*> components = Components::OwnedComponents(form);
    if (components.isEmpty()) return nullptr;
    const int n = int(components.size());
    const int s = c ? int(components.indexOf(c)) : -1;
    // The walk is cyclic and stops at the start. Example: with n=5 and the start at index 3,
    // forward checks 4, 0, 1 and 2. An unknown start begins before index 0, or after n-1 when
    // going backward, so all n entries are checked.
    int i = s < 0 ? (Forward ? -1 : n) : s;
    for (int step = 0; step < n; ++step) {
        i = Forward ? (i + 1) % n : (i - 1 + n) % n;
        if (i == s) break;
        QObject* candidate = components[i];
        QWidget* control = ControlOf(candidate);
        if (candidate != c && Components::IsDesigning(candidate) && control && !IsGrab(control))
            return ComponentOf(candidate);
    }
    // If no other designed, non-grab control is found, the active component stays selected.
    return ActiveComponent();
}

QObject* TRunTimeCustomFormDesigner::FindNeighbour(QWidget* Control, int Key)
{
    if (GetSelectionCount() == 0) return nullptr;
    QWidget* k = ControlOf(Control);
    if (!k || k == Root()) k = ControlOf(ActiveComponent());
    if (!k || !k->parentWidget()) return nullptr;
    // Candidates are siblings under k's parent. The three lists run in parallel, so the index
    // found maps back to its widget.
    std::vector<TRect> candidates;
    std::vector<bool> containers;
    QList<QWidget*> widgets;
    for (QObject* child : k->parentWidget()->children()) {
        QWidget* a = ControlWidget(child);
        if (!a || a == k) continue;
        const bool container = IsContainerControl(a);
        // Designer objects count only when they are containers, and unselectable widgets are
        // skipped.
        if ((IsDesignerObject(a) && !container) || !CanSelect(a)) continue;
        widgets.append(a);
        candidates.push_back(BoundsOf(a));
        containers.push_back(container);
    }
    const int found = DesignGeometry::FindNeighbour(Key, BoundsOf(k), candidates, containers);
    return found >= 0 ? ComponentOf(widgets[found]) : nullptr;
}
