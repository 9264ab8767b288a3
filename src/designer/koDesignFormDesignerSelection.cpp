// The form designer's selection, grab handles and component states.
#include "designer/koDesignFormDesigner.h"

#include "designer/Components.h"
#include "platform/UpdateGuard.h"

#include <QApplication>
#include <QPainter>

namespace {
// Maps a designer cursor to a Qt cursor by taking the first frame of the screen cursor's handle.
// It falls back to the arrow cursor when there is no handle or the handle holds no frames.
QCursor QtCursor(TCursor Cursor)
{
    if (HCURSOR handle = ScreenCursors().Handle(Cursor); handle && !handle->Frames.empty()) return handle->Frames[0];
    return QCursor(Qt::ArrowCursor);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Grabs and selection objects

TRunTimeDesignerGrab::TRunTimeDesignerGrab(TRunTimeDesignerSelection* AOwner, TRunTimeGrabPosition APosition,
                                           QWidget* AParent)
    : QWidget(AParent), FOwner(AOwner), FPosition(APosition)
{
    setFocusPolicy(Qt::NoFocus);
    // Starts at the designer's GrabSize, or 5 pixels while there is no owner or designer;
    // UpdatePosition later sets the real geometry.
    const int g = AOwner && AOwner->Designer() ? AOwner->Designer()->GrabSize() : 5;
    resize(g, g);
    // Starts transparent to the mouse; SetShown turns mouse input on only while the grab is shown,
    // so a hidden grab does not catch clicks meant for the controls under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    show();
}

void TRunTimeDesignerGrab::SetShown(bool Value)
{
    // Skips the attribute change and the repaint when the state does not change.
    if (Value == FShown) return;
    FShown = Value;
    setAttribute(Qt::WA_TransparentForMouseEvents, !Value);
    update();
}

TRunTimeCustomFormDesigner* TRunTimeDesignerGrab::Designer() const
{
    return FOwner ? FOwner->Designer() : nullptr;
}

QWidget* TRunTimeDesignerGrab::FocusControl() const
{
    return FOwner ? FOwner->Control() : nullptr;
}

// Places the grab in form coordinates. The control's rect is taken relative to the form (passing
// !Multi as the last argument), DesignGeometry::GrabRect derives this position's square of size g,
// and the square is clipped to the rect of the control's parent, so a handle does not reach
// outside the container the control sits in.
void TRunTimeDesignerGrab::UpdatePosition(bool Multi)
{
    TRunTimeCustomFormDesigner* designer = Designer();
    QWidget* control = FocusControl();
    QWidget* form = parentWidget();
    if (!designer || !control || !form) return;
    int g = designer->GrabSize();
    // The host's handler may change g for this component and position before the square is
    // computed.
    if (designer->OnGetGrabSize) designer->OnGetGrabSize(designer, designer->ComponentOf(control), FPosition, g);
    TRect r;
    designer->GetComponentRect(control, form, r, !Multi);
    const TRect square = DesignGeometry::GrabRect(FPosition, r, g, Multi);
    TRect parentRect;
    // A control with no parent widget is clipped to the form itself.
    designer->GetComponentRect(control->parentWidget() ? control->parentWidget() : form, form, parentRect, true);
    setGeometry(square.Intersect(parentRect).ToQRect());
}

void TRunTimeDesignerGrab::paintEvent(QPaintEvent*)
{
    // A hidden grab paints nothing, although it stays a live widget on the form.
    if (!FShown) return;
    QPainter painter(this);
    // The drawing itself is left to the designer's DrawGrab, run inside GuardedCall.
    GuardedCall([&] {
        if (TRunTimeCustomFormDesigner* designer = Designer()) designer->DrawGrab(this, painter);
    });
}

TRunTimeDesignerSelection::TRunTimeDesignerSelection(TRunTimeCustomFormDesigner* ADesigner, QObject* AComponent,
                                                     QWidget* AControl)
    : FDesigner(ADesigner), FComponent(AComponent), FControl(AControl)
{
    // One grab per handle position; index i becomes position i + 1, so positions 1 to 8 are made.
    // Each grab is a child of the designer's active form, not of the control.
    for (int i = 0; i < 8; ++i)
        FGrabs[i] = new TRunTimeDesignerGrab(this, TRunTimeGrabPosition(i + 1), ADesigner->ActiveForm());
}

TRunTimeDesignerSelection::~TRunTimeDesignerSelection()
{
    // The grabs belong to the form's widget tree, so the selection deletes them itself; each entry
    // is checked first, and one that reads as null is skipped.
    for (auto& grab : FGrabs)
        if (grab) delete grab.data();
}

// ---------------------------------------------------------------------------------------------------
// The selection list

TDesignerSelectionList::TDesignerSelectionList(TRunTimeCustomFormDesigner* ADesigner) : FDesigner(ADesigner) {}

TDesignerSelectionList::~TDesignerSelectionList() = default;

// An index outside the list gives null; an entry whose component has been destroyed also reads as
// null through data().
QObject* TDesignerSelectionList::GetItem(int Index) const
{
    return Index >= 0 && Index < FList.size() ? FList[Index].data() : nullptr;
}

// Looks up the resolved component, so a caption, a grab or a container control finds the same
// entry as the component it stands for. Returns -1 when there is no designer.
int TDesignerSelectionList::IndexOf(QObject* AComponent) const
{
    if (!FDesigner) return -1;
    QObject* c = FDesigner->ComponentOf(AComponent);
    for (int i = 0; i < FList.size(); ++i)
        if (FList[i].data() == c) return i;
    return -1;
}

// Compares the stored component as it is, with no resolution; callers pass components that are
// already resolved.
TRunTimeDesignerSelection* TDesignerSelectionList::SelectionOf(QObject* AComponent) const
{
    for (const auto& s : FSelections)
        if (s->Component() == AComponent) return s.get();
    return nullptr;
}

// Grabs are visible only when asked for and the list is not empty; UpdateGrabs applies the new
// state at once.
void TDesignerSelectionList::SetVisible(bool Value)
{
    FVisible = Value && !FList.isEmpty();
    UpdateGrabs(false);
}

void TDesignerSelectionList::AddSelection(QObject* AComponent, bool Exclusive)
{
    QObject* c = FDesigner->ComponentOf(AComponent);
    // The check comes before Clear, so an unselectable component leaves the current selection as
    // it was; a null component passes and only clears.
    if (c && !FDesigner->CanSelect(c)) return;
    // Without doAllowMultiSelect every add replaces the selection.
    if (Exclusive || !FDesigner->Options().Contains(doAllowMultiSelect)) Clear();
    // Null means select nothing: the list has already been cleared for an exclusive or
    // single-selection add.
    if (!c) return;
    int index = IndexOf(c);
    if (index < 0) {
        // A component with no control is listed but gets no selection object, so it has no
        // handles.
        if (QWidget* control = FDesigner->ControlOf(c))
            FSelections.push_back(std::make_unique<TRunTimeDesignerSelection>(FDesigner, c, control));
        FList.append(c);
        index = int(FList.size()) - 1;
    }
    // Moves the entry to the front, also when it was already listed. Example: with [A, B, C],
    // adding C gives [C, A, B].
    FList.move(index, 0);
    // Handles show only while no mouse action runs; during a drag, move or size they stay hidden.
    SetVisible(FDesigner->Action() == maNone);
    FDesigner->ShowTabSheet(c);
    FDesigner->TakeFocus();
}

// Erasing the selection object deletes its eight grabs through its destructor; only the first
// match is removed.
void TDesignerSelectionList::FreeSelection(QObject* AComponent)
{
    for (auto it = FSelections.begin(); it != FSelections.end(); ++it)
        if ((*it)->Component() == AComponent) {
            FSelections.erase(it);
            return;
        }
}

// Removes the entry and its handles. Visibility is then set from whether anything is left, so it
// can turn on even when it was off before.
void TDesignerSelectionList::RemoveSelection(QObject* AComponent)
{
    QObject* c = FDesigner->ComponentOf(AComponent);
    const int index = IndexOf(c);
    if (index >= 0) FList.removeAt(index);
    FreeSelection(c);
    FVisible = !FList.isEmpty();
    UpdateGrabs(false);
}

// An empty list returns at once; otherwise every selection object, with its grabs, is destroyed
// and the list emptied.
void TDesignerSelectionList::Clear()
{
    if (FList.isEmpty()) return;
    while (!FSelections.empty()) FSelections.pop_back();
    FList.clear();
    FVisible = false;
}

// Drops entries whose component has been destroyed or equals Gone, from both the list and the
// selection objects. Walking FList backwards keeps the indexes valid while removing. Visibility
// can only go down here, and grabs are updated only when something went.
bool TDesignerSelectionList::Purge(QObject* Gone)
{
    bool removed = false;
    for (int i = int(FList.size()) - 1; i >= 0; --i)
        if (FList[i].isNull() || FList[i].data() == Gone) {
            FList.removeAt(i);
            removed = true;
        }
    for (auto it = FSelections.begin(); it != FSelections.end();)
        if (!(*it)->Component() || (*it)->Component() == Gone) it = FSelections.erase(it), removed = true;
        else ++it;
    if (removed) {
        FVisible = FVisible && !FList.isEmpty();
        UpdateGrabs(false);
    }
    return removed;
}

// Keeps only the topmost controls: an entry whose control has a selected ancestor below the root
// is removed. Example: with panel P and button B on it both selected, B is dropped. Going
// backwards keeps removals from skipping entries.
void TDesignerSelectionList::ExcludeChildren()
{
    for (int i = int(FList.size()) - 1; i >= 0; --i) {
        QWidget* w = ControlWidget(FList[i]);
        if (w && FDesigner->HasSelectedParent(w)) RemoveSelection(w);
    }
}

// Drops entries that cannot be selected or cannot take the current mouse action, and deselects
// selected direct children of each control it keeps.
void TDesignerSelectionList::ValidateSelection()
{
    int i = 0;
    while (i < FList.size()) {
        QObject* c = FList[i];
        QWidget* w = ControlWidget(c);
        const TDesignerMouseAction action = FDesigner->Action();
        // Dropped: a destroyed component, a locked one, one under a selected parent, one that
        // cannot move during a drag or move, or one that cannot size during sizing.
        const bool drop = !c || FDesigner->IsLockedComponent(c) || (w && FDesigner->HasSelectedParent(w)) ||
                          ((action == maDragging || action == maMoving) && !FDesigner->CanMove(c)) ||
                          (action == maSizing && !FDesigner->CanSize(c));
        if (drop) {
            // DoDeselectComponent resolves c again and may leave the entry in place, for example
            // for a null c. If the entry at i is still c, i advances so the loop does not spin;
            // otherwise the next entry has moved into slot i.
            FDesigner->DoDeselectComponent(c);
            if (i < FList.size() && FList[i].data() == c) ++i; // not removed: go on
            continue;
        }
        // Children are checked with IsGrab first, so grab widgets are never deselected as
        // components.
        if (w)
            for (QObject* child : w->children())
                if (QWidget* cw = ControlWidget(child); cw && !FDesigner->IsGrab(cw) && IndexOf(cw) >= 0)
                    FDesigner->DoDeselectComponent(cw);
        ++i;
    }
}

void TDesignerSelectionList::UpdateGrabs(bool Repaint)
{
    // Nothing is laid out while the designer is inactive or inside an update batch (FUpdateCount
    // above zero).
    if (!FDesigner->Active() || FDesigner->FUpdateCount > 0) return;
    const bool multi = FList.size() > 1;
    for (const auto& selection : FSelections) {
        QObject* component = selection->Component();
        QWidget* control = selection->Control();
        if (!component || !control) continue;
        if (Repaint) control->update();
        const bool canSize = FDesigner->CanSize(component);
        // Handles show when the list is visible or several are selected, and only for a locked or
        // a sizable component; a component that is neither gets none.
        const bool shown = (FVisible || multi) && (FDesigner->IsLockedComponent(component) || canSize);
        for (int i = 0; i < 8; ++i) {
            TRunTimeDesignerGrab* grab = selection->Grab(i);
            if (!grab) continue;
            const TRunTimeGrabPosition position = grab->Position();
            // With several selected only the four corner handles are shown; a single selection
            // shows all eight.
            const bool inMask = !multi || position == gpTopLeft || position == gpBottomLeft || position == gpTopRight ||
                                position == gpBottomRight;
            grab->UpdatePosition(multi);
            // Only a single sizable selection gets the resize cursor of each handle; all other
            // cases use the designer's cursor.
            const TCursor cursor = FList.size() == 1 && canSize ? GrabPositionToCursor(position) : FDesigner->Cursor();
            grab->setCursor(QtCursor(FDesigner->GetCursor(cursor)));
            grab->SetShown(shown && inMask);
            // Raised so the grabs stay above controls that were added or raised after them.
            grab->raise();
            grab->update();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The selection slots: none in the base, the list's in TRunTimeFormDesigner

void TRunTimeCustomFormDesigner::UpdateGrabs(bool) {}
// The base designer keeps no selection: these slots do nothing or report an empty one, and
// TRunTimeFormDesigner routes them to its selection list.
void TRunTimeCustomFormDesigner::ClearSelection() {}
void TRunTimeCustomFormDesigner::SetSelectionVisible(bool) {}
void TRunTimeCustomFormDesigner::ValidateSelection(TDesignerMouseAction) {}
void TRunTimeCustomFormDesigner::ExcludeChildren() {}
int TRunTimeCustomFormDesigner::GetSelectionCount() { return 0; }
QObject* TRunTimeCustomFormDesigner::GetSelection(int) { return nullptr; }
int TRunTimeCustomFormDesigner::IndexOfSelection(QObject*) { return -1; }
bool TRunTimeCustomFormDesigner::HasSelectedParent(QWidget*) { return false; }
bool TRunTimeCustomFormDesigner::IsGrab(QWidget*) { return false; }
TRunTimeGrabPosition TRunTimeCustomFormDesigner::GetGrabPosition(QPoint, QWidget*&) { return gpNone; }
void TRunTimeCustomFormDesigner::AddSelection(QObject*, bool) {}
void TRunTimeCustomFormDesigner::RemoveSelection(QObject*) {}
void TRunTimeCustomFormDesigner::DrawGrab(TRunTimeDesignerGrab*, QPainter&) {}
bool TRunTimeCustomFormDesigner::PurgeSelection(QObject*) { return false; }

TRunTimeFormDesigner::TRunTimeFormDesigner(QObject* AOwner)
    : TRunTimeCustomFormDesigner(AOwner), FSelections(std::make_unique<TDesignerSelectionList>(this))
{
}

TRunTimeFormDesigner::~TRunTimeFormDesigner()
{
    // The selection's grabs go before the form is let go of.
    FSelections->Clear();
}

void TRunTimeFormDesigner::UpdateGrabs(bool Repaint) { FSelections->UpdateGrabs(Repaint); }
void TRunTimeFormDesigner::ClearSelection() { FSelections->Clear(); }
void TRunTimeFormDesigner::SetSelectionVisible(bool Value) { FSelections->SetVisible(Value); }
void TRunTimeFormDesigner::ValidateSelection(TDesignerMouseAction) { FSelections->ValidateSelection(); }
void TRunTimeFormDesigner::ExcludeChildren() { FSelections->ExcludeChildren(); }
int TRunTimeFormDesigner::GetSelectionCount() { return FSelections->Count(); }
QObject* TRunTimeFormDesigner::GetSelection(int Index) { return FSelections->GetItem(Index); }
int TRunTimeFormDesigner::IndexOfSelection(QObject* Component) { return FSelections->IndexOf(Component); }
void TRunTimeFormDesigner::AddSelection(QObject* Component, bool Exclusive) { FSelections->AddSelection(Component, Exclusive); }
void TRunTimeFormDesigner::RemoveSelection(QObject* Component) { FSelections->RemoveSelection(Component); }
bool TRunTimeFormDesigner::PurgeSelection(QObject* Gone) { return FSelections->Purge(Gone); }

// Walks from the control's parent up to, but not including, the root, so the form itself never
// counts as a selected parent.
bool TRunTimeFormDesigner::HasSelectedParent(QWidget* Control)
{
    QWidget* root = Root();
    for (QWidget* p = Control ? Control->parentWidget() : nullptr; p && p != root; p = p->parentWidget())
        if (FSelections->IndexOf(p) >= 0) return true;
    return false;
}

bool TRunTimeFormDesigner::IsGrab(QWidget* Control)
{
    return qobject_cast<TRunTimeDesignerGrab*>(Control) != nullptr;
}

// The point is not used. Control is replaced by the grabbed control, but only a shown grab reports
// its position.
TRunTimeGrabPosition TRunTimeFormDesigner::GetGrabPosition(QPoint, QWidget*& Control)
{
    auto* grab = qobject_cast<TRunTimeDesignerGrab*>(Control);
    if (!grab) return gpNone;
    Control = grab->FocusControl();
    return grab->Shown() ? grab->Position() : gpNone;
}

// Picks colors: with several selected the active component is highlighted and the others get the
// selected color; a single locked component uses the locked colors, any other the normal grab
// colors. OnDrawHandle may paint instead and set handled to skip the default.
void TRunTimeFormDesigner::DrawGrab(TRunTimeDesignerGrab* Grab, QPainter& Canvas)
{
    if (!Grab) return;
    const TRect rect(0, 0, Grab->width(), Grab->height());
    QObject* c = ComponentOf(Grab->FocusControl());
    if (!Root() || !c) return;
    TColor pen, brush;
    if (MultiSelection()) {
        pen = brush = c == ActiveComponent() ? SelectedHighlightColor() : SelectedColor();
    } else if (IsLockedComponent(c)) {
        pen = GrabLockedBorderColor();
        brush = GrabLockedColor();
    } else {
        pen = GrabBorderColor();
        brush = GrabColor();
    }
    bool handled = false;
    if (OnDrawHandle) OnDrawHandle(this, Canvas, c, Action(), rect, Grab->Position(), MultiSelection(), handled);
    if (handled) return;
    Canvas.setPen(QColor(ColorToQRgb(pen)));
    Canvas.setBrush(QColor(ColorToQRgb(brush)));
    // The outline is one pixel smaller because the pen draws one pixel beyond the rect; a 5-pixel
    // grab gets a 0..4 outline filling it exactly.
    Canvas.drawRect(QRect(0, 0, rect.Width() - 1, rect.Height() - 1));
}

// ---------------------------------------------------------------------------------------------------
// Selecting

QObject* TRunTimeCustomFormDesigner::ComponentOf(QObject* C)
{
    // Resolves any object to the component the designer works with, in order: a caption to its
    // owner, a grab to its control, then a container control to the component it hosts. Example: a
    // grab on a container resolves to the container, then to its hosted component.
    if (!C) return nullptr;
    if (auto* caption = qobject_cast<TRunTimeComponentCaption*>(C)) {
        QWidget* owner = caption;
        GetCaptionOwner(owner);
        C = owner;
    }
    if (auto* grab = qobject_cast<TRunTimeDesignerGrab*>(C)) {
        QWidget* control = grab;
        GetGrabPosition(FLastMousePos, control);
        C = control;
        if (!C) return nullptr;
    }
    if (auto* w = ControlWidget(C); w && IsContainerControl(w)) {
        // FContainerControls and FContainerComponents are parallel lists; a container whose
        // component is gone resolves to the container itself.
        const int i = int(FContainerControls.indexOf(w));
        if (i >= 0 && FContainerComponents[i]) return FContainerComponents[i];
    }
    return C;
}

QWidget* TRunTimeCustomFormDesigner::ControlOf(QObject* C, bool Create)
{
    // The reverse of ComponentOf; with Create, a component with no control gets a new container.
    if (!C) return nullptr;
    if (auto* grab = qobject_cast<TRunTimeDesignerGrab*>(C)) return grab->FocusControl();
    if (QWidget* w = ControlWidget(C)) return w;
    for (int i = 0; i < FContainerComponents.size(); ++i)
        if (FContainerComponents[i].data() == C) return FContainerControls[i];
    return Create ? CreateComponentContainer(C) : nullptr;
}

void TRunTimeCustomFormDesigner::SelectComponent(QObject* AComponent, bool Exclusive)
{
    QWidget* root = Root();
    if (!root) return;
    QObject* c = ComponentOf(AComponent);
    // The root is never selected; picking it means selecting null.
    if (c == root) c = nullptr;
    WatchComponent(c ? c : root);
    // Selecting the active component again while it is the only selection does nothing, so the
    // host is not told twice.
    if ((!c || CanSelect(c)) && !(c == ActiveComponent() && GetSelectionCount() <= 1)) DoSelectComponent(c, Exclusive);
    if (GetSelectionCount() > 0) TakeFocus();
}

void TRunTimeCustomFormDesigner::DeselectComponent(QObject* AComponent)
{
    DoDeselectComponent(ComponentOf(AComponent));
}

// Adds each selectable control ChildControls returns, without replacing, inside one update batch.
void TRunTimeCustomFormDesigner::SelectAll()
{
    QWidget* root = Root();
    if (!root) return;
    TUpdateGuard<TRunTimeCustomFormDesigner> batch(this);
    for (QWidget* child : ChildControls(root))
        if (CanSelect(child)) DoSelectComponent(child, false);
}

void TRunTimeCustomFormDesigner::NoSelection()
{
    if (Root()) ClearSelection();
}

void TRunTimeCustomFormDesigner::GetSelections(QList<QObject*>& AComponentList)
{
    AComponentList.clear();
    for (int i = 0; i < GetSelectionCount(); ++i) AComponentList.append(GetSelection(i));
}

// Replaces the selection inside one update batch; null items are skipped, and so are items
// DoSelectComponent refuses.
void TRunTimeCustomFormDesigner::SetSelections(const QList<QObject*>& AComponentList)
{
    TUpdateGuard<TRunTimeCustomFormDesigner> batch(this);
    ClearSelection();
    for (QObject* item : AComponentList)
        if (item) DoSelectComponent(item, false);
    SetSelectionVisible(GetSelectionCount() > 0);
}

bool TRunTimeCustomFormDesigner::InSelection(QObject* AComponent)
{
    // The root never counts as selected.
    return AComponent && AComponent != Root() && IndexOfSelection(AComponent) >= 0;
}

QRect TRunTimeCustomFormDesigner::BoundsRect(QObject* AComponent)
{
    QWidget* control = ControlOf(AComponent);
    return control ? control->geometry() : QRect();
}

void TRunTimeCustomFormDesigner::DoSelectComponent(QObject* Component, bool Exclusive)
{
    QObject* c = ComponentOf(Component);
    if (c && !CanSelect(c)) return;
    const int count = GetSelectionCount();
    // Worked out before adding: true when the add is not exclusive and the list already holds
    // another component. Example: with [A], selecting B gives true and selecting A gives false.
    const bool multi = !Exclusive && (count > 1 || (count == 1 && GetSelection(0) != c));
    // A host that is going away with its designer hears nothing more.
    if (OnSelectComponent && !FDestroying) OnSelectComponent(this, c, multi);
    AddSelection(c, Exclusive);
}

void TRunTimeCustomFormDesigner::DoDeselectComponent(QObject* Component)
{
    QObject* c = ComponentOf(Component);
    // Only a listed component is deselected; the host hears of it after the removal, only while a
    // root exists, inside TDesignerSuspendGuard.
    if (!c || IndexOfSelection(c) < 0) return;
    RemoveSelection(c);
    if (!Root()) return;
    TDesignerSuspendGuard busy(this);
    if (OnDeselectComponent) OnDeselectComponent(this, c);
}

void TRunTimeCustomFormDesigner::SelectFirst()
{
    if (!FActive) return;
    QWidget* root = Root();
    if (!root) return;
    QObject* chosen = nullptr;
    // With an empty selection it takes the first unprotected child control, else the first
    // unprotected owned component; in all other cases the active component is selected again,
    // which may be null.
    if (GetSelectionCount() == 0) {
        for (QWidget* child : ChildControls(root))
            if (!IsProtectedComponent(child)) {
                chosen = child;
                break;
            }
        if (!chosen)
            for (QObject* c : Components::OwnedComponents(root))
                if (!IsProtectedComponent(c)) {
                    chosen = c;
                    break;
                }
    }
    DoSelectComponent(chosen ? chosen : ActiveComponent(), false);
}

// ---------------------------------------------------------------------------------------------------
// Component states

bool TRunTimeCustomFormDesigner::InList(const QList<QPointer<QObject>>& List, TDesignerChildrenMode Mode, QObject* C)
{
    // A direct match comes first. Otherwise, for a control and a Mode other than cmNone, its
    // parents are checked: cmNormal checks only the direct parent, other modes walk up to the root
    // without including it. Non-widgets match only directly.
    for (const auto& entry : List)
        if (entry.data() == C) return true;
    QWidget* w = ControlWidget(C);
    if (!w || Mode == cmNone) return false;
    QWidget* root = Root();
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        for (const auto& entry : List)
            if (entry.data() == p) return true;
        if (Mode == cmNormal) break;
    }
    return false;
}

bool TRunTimeCustomFormDesigner::IsLockedComponent(QObject* AComponent)
{
    QWidget* root = Root();
    QObject* c = ComponentOf(AComponent);
    if (!root || !c) return false;
    if (c == root) return true;
    // Comparing with the inverse option flips the list: with doLockedInverse the listed components
    // are the unlocked ones. The root always counts as locked.
    return InList(FLockedComponents, FLockChildren, c) != FOptions.Contains(doLockedInverse);
}

bool TRunTimeCustomFormDesigner::IsProtectedComponent(QObject* AComponent)
{
    QWidget* root = Root();
    QObject* c = ComponentOf(AComponent);
    if (!root || !c) return false;
    if (c == root) return true;
    // A control outside the root or refused by OnValidateComponent counts as protected whatever
    // the lists and options say.
    if (QWidget* w = ControlWidget(c)) {
        if (!ContainsControl(root, w)) return true;
        if (!ValidateComponent(c)) return true;
    }
    return InList(FProtectedComponents, FProtectChildren, c) != FOptions.Contains(doProtectedInverse);
}

bool TRunTimeCustomFormDesigner::IsTransparentComponent(QObject* AComponent)
{
    QWidget* root = Root();
    QObject* c = ComponentOf(AComponent);
    // Only widgets can be transparent; the root always counts as transparent.
    if (!root || !c || !c->isWidgetType()) return false;
    if (c == root) return true;
    return InList(FTransparentComponents, FTransparentChildren, c) != FOptions.Contains(doTransparentInverse);
}

bool TRunTimeCustomFormDesigner::ValidateComponent(QObject* Component)
{
    bool allowed = true;
    // Allowed unless the host's handler clears the flag.
    if (OnValidateComponent) OnValidateComponent(this, Component, allowed);
    return allowed;
}

bool TRunTimeCustomFormDesigner::CanSelect(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    // Only a component in design state can be selected; the host may still refuse.
    if (!c || !Components::IsDesigning(c)) return false;
    bool allowed = true;
    if (OnCanSelect) OnCanSelect(this, c, allowed);
    return allowed;
}

bool TRunTimeCustomFormDesigner::CanMove(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    // A locked or transparent component cannot move, whatever the host's handler would say.
    if (!c || !Components::IsDesigning(c) || IsLockedComponent(c) || IsTransparentComponent(c)) return false;
    bool allowed = true;
    if (OnCanMove) OnCanMove(this, c, allowed);
    return allowed;
}

bool TRunTimeCustomFormDesigner::CanSize(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    if (!c || !Components::IsDesigning(c) || IsLockedComponent(c) || IsTransparentComponent(c)) return false;
    bool allowed = true;
    if (OnCanSize) OnCanSize(this, c, allowed);
    return allowed;
}

bool TRunTimeCustomFormDesigner::CanDelete(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    // Unlike moving and sizing, deleting is not blocked by transparency.
    if (!c || !Components::IsDesigning(c) || IsLockedComponent(c)) return false;
    bool allowed = true;
    if (OnCanDelete) OnCanDelete(this, c, allowed);
    return allowed;
}

namespace {
bool Listed(const QList<QPointer<QObject>>& List, QObject* C)
{
    for (const auto& entry : List)
        if (entry.data() == C) return true;
    return false;
}
// Also drops entries whose component has been destroyed.
void Unlist(QList<QPointer<QObject>>& List, QObject* C)
{
    List.removeIf([C](const QPointer<QObject>& p) { return p.isNull() || p.data() == C; });
}
} // namespace

void TRunTimeCustomFormDesigner::LockComponent(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    // A component already in any of the three lists is not locked; UpdateDesign runs either way.
    if (c && !Listed(FLockedComponents, c) && !Listed(FProtectedComponents, c) && !Listed(FTransparentComponents, c))
        FLockedComponents.append(c);
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::UnlockComponent(QObject* AComponent)
{
    Unlist(FLockedComponents, ComponentOf(AComponent));
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::ProtectComponent(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    if (!c) return;
    // Out of the design state also when a handler of the deselection raises.
    TFinally leave([this, c] {
        SetComponentDesigning(c, false);
        UpdateDesign();
    });
    if (Listed(FProtectedComponents, c)) return;
    FProtectedComponents.append(c);
    // Protection replaces locking and transparency for this component.
    Unlist(FLockedComponents, c);
    Unlist(FTransparentComponents, c);
    const bool wasActive = c == ActiveComponent();
    DoDeselectComponent(c);
    // When it was the active component the whole selection is cleared, not only this entry.
    if (wasActive) ClearSelection();
}

void TRunTimeCustomFormDesigner::UnprotectComponent(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    if (!c || !Listed(FProtectedComponents, c)) return;
    Unlist(FProtectedComponents, c);
    // Design state returns to the designer's active state, which SetComponentDesigning still
    // refuses for a transparent component.
    SetComponentDesigning(c, FActive);
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::TransparentComponent(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    // Only a control lets clicks through: anything else is not listed at all.
    if (!c || !c->isWidgetType() || Listed(FTransparentComponents, c) || IsProtectedComponent(c)) return;
    FTransparentComponents.append(c);
    Unlist(FLockedComponents, c);
    const bool wasActive = c == ActiveComponent();
    DoDeselectComponent(c);
    if (wasActive) ClearSelection();
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::UntransparentComponent(QObject* AComponent)
{
    Unlist(FTransparentComponents, ComponentOf(AComponent));
}

void TRunTimeCustomFormDesigner::SetComponentDesigning(QObject* Component, bool Designing)
{
    if (!Component) return;
    // A protected or transparent component is never put into design state, whatever was asked.
    if (Designing && (IsProtectedComponent(Component) || IsTransparentComponent(Component))) Designing = false;
    Components::SetDesigning(Component, Designing);
    QWidget* w = ControlWidget(Component);
    // Entering design state watches the component and keeps focus out of its control; leaving
    // undoes the focus rule and repaints.
    if (Designing) {
        WatchComponent(Component);
        if (w) KeepFocusOut(w, true);
    } else {
        if (w) {
            KeepFocusOut(w, false);
            w->update();
        }
    }
}
