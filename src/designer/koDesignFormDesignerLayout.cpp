// The form designer's layout services: snapping, alignment, sizing, order, creation and deletion.
#include "designer/koDesignFormDesigner.h"

#include "designer/Components.h"

#include <algorithm>

namespace {
// Updates held off for a scope (the platform locked the window's drawing instead).
class TUpdatesLock {
public:
    // The previous updates state is remembered, and updates are turned off for the rest of the
    // scope.
    explicit TUpdatesLock(QWidget* AWidget) : FWidget(AWidget), FWas(AWidget->updatesEnabled())
    {
        FWidget->setUpdatesEnabled(false);
    }
    ~TUpdatesLock()
    {
        // The previous state is restored only if the widget still exists, since FWidget is a
        // guarded pointer.
        if (FWidget) FWidget->setUpdatesEnabled(FWas);
    }
    // The lock is not copyable, so the state is restored exactly once.
    TUpdatesLock(const TUpdatesLock&) = delete;
    TUpdatesLock& operator=(const TUpdatesLock&) = delete;

private:
    QPointer<QWidget> FWidget;
    bool FWas;
};
} // namespace

TRect TRunTimeCustomFormDesigner::BoundsOf(QWidget* Control) const
{
    // A null control gives an empty TRect.
    return Control ? TRect::FromQRect(Control->geometry()) : TRect();
}

void TRunTimeCustomFormDesigner::SetBoundsRect(QWidget* Control, const TRect& R)
{
    if (Control) Control->setGeometry(R.ToQRect());
}

TRect TRunTimeCustomFormDesigner::ScreenRect(QWidget* Control, const TRect& R) const
{
    // R lies in the coordinates of Control's parent.
    QWidget* parent = Control ? Control->parentWidget() : nullptr;
    // Adds the screen origin of the control's parent; without a parent, R is returned unchanged.
    const QPoint origin = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    return R.Offset(origin.x(), origin.y());
}

void TRunTimeCustomFormDesigner::DoMoveSizeComponent(QObject* Component)
{
    // This needs both a handler and a component. The event reports the geometry of the control in
    // its parent's coordinates.
    if (!OnMoveSizeComponent || !Component) return;
    QWidget* control = ControlOf(Component);
    if (!control) return;
    OnMoveSizeComponent(this, ComponentOf(Component), control->x(), control->y(), control->width(), control->height());
}

bool TRunTimeCustomFormDesigner::SnapRect(QWidget* Control, const TRect& Rect, TRect& SnappedRect,
                                          TDesignerSnapPoints Snaps)
{
    SnappedRect = Rect;
    // Grid snapping applies only with doSnapToGrid and at least one side named. OnSnap then sees
    // that result and may change SnappedRect again.
    if (FOptions.Contains(doSnapToGrid) && !Snaps.IsEmpty())
        SnappedRect = DesignGeometry::SnapSides(Rect, Snaps, FGridSizeX, FGridSizeY);
    if (OnSnap) {
        const TRect snapped = SnappedRect;
        OnSnap(this, Control, snapped, SnappedRect, Snaps);
    }
    // The result is true only when the final rectangle differs from the input; AlignToGrid uses
    // this to skip work.
    return SnappedRect != Rect;
}

void TRunTimeCustomFormDesigner::AlignToGrid(QObject* AComponent)
{
    QObject* c = ComponentOf(AComponent);
    // Nothing happens without an active form, or for a component that is not designing or is
    // locked.
    if (!FActiveForm || !c || !Components::IsDesigning(c) || IsLockedComponent(c)) return;
    QWidget* control = ControlOf(c);
    if (!control) return;
    TRect snapped;
    // All four sides are snapped. When nothing changes, no bounds are set and no event is raised.
    if (!SnapRect(control, BoundsOf(control), snapped, {spLeft, spTop, spRight, spBottom})) return;
    SetBoundsRect(control, snapped);
    DoMoveSizeComponent(control);
    if (InSelection(c)) UpdateGrabs(false);
}

void TRunTimeCustomFormDesigner::AlignSelection(TDesignerAlignHorzMode Hor, TDesignerAlignVertMode Ver,
                                                QObject* HAlignTo, QObject* VAlignTo)
{
    // Alignment needs two or more selected components. ValidateSelection may remove some, so the
    // count is checked again after it.
    if (!FActiveForm || GetSelectionCount() <= 1) return;
    TDesignerSuspendGuard busy(this);
    ValidateSelection(maDragging);
    if (GetSelectionCount() <= 1) return;
    QList<QWidget*> controls;
    for (int i = 0; i < GetSelectionCount(); ++i)
        if (QWidget* control = ControlOf(GetSelection(i))) controls.append(control);
    if (controls.isEmpty()) return;
    const bool horzShared = Hor == hmCenter || Hor == hmSpace || Hor == hmWindowCenter;
    const bool vertShared = Ver == vmCenter || Ver == vmSpace || Ver == vmWindowCenter;
    // Centre, spacing and window-centre compare controls with each other, so every control must
    // share one parent, or the whole call does nothing. These modes also ignore any reference and
    // align to the whole selection.
    if (horzShared || vertShared) {
        for (QWidget* control : controls)
            if (control->parentWidget() != controls.first()->parentWidget()) return;
        if (horzShared) HAlignTo = nullptr;
        if (vertShared) VAlignTo = nullptr;
    }
    // A reference component has to be part of the selection.
    if ((HAlignTo && !InSelection(HAlignTo)) || (VAlignTo && !InSelection(VAlignTo))) return;

    // Edges compare on the screen; each control's new position goes back into its own parent's.
    auto align = [&](int mode, QObject* reference, bool horizontal) {
        // The enum ordinals serve as AlignPositions modes, and 0 means no change on this axis.
        if (mode == 0) return;
        std::vector<DesignGeometry::TAlignItem> items, listed;
        for (QWidget* control : controls) {
            const TRect s = ScreenRect(control, BoundsOf(control));
            items.push_back(horizontal ? DesignGeometry::TAlignItem{s.Left, s.Width()}
                                       : DesignGeometry::TAlignItem{s.Top, s.Height()});
        }
        if (reference) {
            QWidget* control = ControlOf(reference);
            if (!control) return;
            const TRect s = ScreenRect(control, BoundsOf(control));
            listed.push_back(horizontal ? DesignGeometry::TAlignItem{s.Left, s.Width()}
                                        : DesignGeometry::TAlignItem{s.Top, s.Height()});
        } else
            listed = items;
        // The parent extent used by window-centre comes from the active component's parent.
        QWidget* activeParent = ControlOf(ActiveComponent()) ? ControlOf(ActiveComponent())->parentWidget() : nullptr;
        int parentExtent = activeParent ? (horizontal ? activeParent->width() : activeParent->height()) : 0;
        // Zeroing the positions and, below, the origin keeps the window-centre result in the
        // parent's coordinates: with a parent 200 wide and a control 50 wide, x becomes 75.
        if (mode == 5) {
            // Centred in the parent: positions in the parent's own coordinates.
            for (size_t i = 0; i < items.size(); ++i) items[i].Position = 0;
        }
        const std::vector<int> positions = DesignGeometry::AlignPositions(mode, items, listed, parentExtent);
        // Positions follow the order of controls. An empty result, such as spacing fewer than two
        // controls, moves nothing.
        for (size_t i = 0; i < positions.size() && i < size_t(controls.size()); ++i) {
            QWidget* control = controls[int(i)];
            QPoint origin = control->parentWidget() ? control->parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint();
            if (mode == 5) origin = QPoint(0, 0);
            if (horizontal) control->move(positions[i] - origin.x(), control->y());
            else control->move(control->x(), positions[i] - origin.y());
        }
    };
    align(int(Hor), HAlignTo, true);
    align(int(Ver), VAlignTo, false);
    // After moving, every selected component is reported through OnMoveSizeComponent, and then the
    // grabs are redrawn.
    for (int i = 0; i < GetSelectionCount(); ++i) DoMoveSizeComponent(GetSelection(i));
    UpdateGrabs(false);
}

void TRunTimeCustomFormDesigner::SizeSelection(TDesignerSizeMode WidthMode, int AWidth, TDesignerSizeMode HeightMode,
                                               int AHeight)
{
    if (!FActiveForm || GetSelectionCount() <= 1) return;
    TDesignerSuspendGuard busy(this);
    // The selection is validated only when at least one axis actually changes.
    if (WidthMode != smNoChange || HeightMode != smNoChange) ValidateSelection(maSizing);
    QList<QWidget*> controls;
    for (int i = 0; i < GetSelectionCount(); ++i)
        if (QWidget* control = ControlOf(GetSelection(i))) controls.append(control);
    if (controls.isEmpty()) return;
    auto size = [&](TDesignerSizeMode mode, int value, bool horizontal) {
        auto extent = [&](QWidget* w) { return horizontal ? w->width() : w->height(); };
        int target = -1;
        // The target is the smallest or largest extent over all controls. smValue needs a positive
        // value, and any other case leaves the axis untouched.
        if (mode == smToSmallest || mode == smToLargest) {
            target = extent(controls.first());
            for (QWidget* w : controls)
                target = mode == smToSmallest ? std::min(target, extent(w)) : std::max(target, extent(w));
        } else if (mode == smValue && value > 0)
            target = value;
        if (target < 0) return;
        // Only the given axis is resized; the other dimension is kept.
        for (QWidget* w : controls) horizontal ? w->resize(target, w->height()) : w->resize(w->width(), target);
    };
    size(WidthMode, AWidth, true);
    size(HeightMode, AHeight, false);
    for (int i = 0; i < GetSelectionCount(); ++i) DoMoveSizeComponent(GetSelection(i));
    UpdateGrabs(false);
}

void TRunTimeCustomFormDesigner::BringToFront()
{
    QWidget* root = Root();
    if (!root) return;
    TUpdatesLock lock(root);
    QList<QObject*> selection;
    GetSelections(selection);
    // Stacking order: selected controls are raised first, then every container above them. Then
    // selected non-visual components' foreign containers are raised again, then the grabs are
    // redrawn, and the overlay goes to the very top.
    for (QObject* c : selection)
        if (QWidget* w = ControlWidget(c)) w->raise();
    for (const auto& container : FContainerControls)
        if (auto* own = qobject_cast<TRunTimeComponentContainer*>(container.data())) own->BringToFront();
        else if (container) container->raise();
    for (QObject* c : selection)
        if (!c->isWidgetType())
            if (QWidget* control = ControlOf(c); control && !qobject_cast<TRunTimeComponentContainer*>(control))
                control->raise();
    UpdateGrabs(false);
    if (QWidget* overlay = Overlay()) overlay->raise();
}

void TRunTimeCustomFormDesigner::SendToBack()
{
    QWidget* root = Root();
    if (!root) return;
    TUpdatesLock lock(root);
    QList<QObject*> selection;
    GetSelections(selection);
    // Selected foreign containers are lowered first. Every control is then lowered in reverse list
    // order, so the first in the list ends lowest, and the selection finally goes beneath them
    // all.
    for (QObject* c : selection)
        if (!c->isWidgetType())
            if (QWidget* control = ControlOf(c); control && !qobject_cast<TRunTimeComponentContainer*>(control))
                control->lower();
    // Puts every control into the order of the form's component list.
    const QList<QObject*> owned = Components::OwnedComponents(FActiveForm);
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        if (QWidget* w = ControlWidget(*it)) w->lower();
    for (QObject* c : selection)
        if (QWidget* w = ControlWidget(c)) w->lower();
    UpdateGrabs(false);
}

QString TRunTimeCustomFormDesigner::UniqueName(const QString& BaseName)
{
    // Counts up from 1 until FindComponent misses: "TButton" gives Button1, or Button2 if Button1
    // is taken. An empty base or no form gives an empty name.
    if (!FActiveForm || BaseName.isEmpty()) return {};
    const QString stem = DesignGeometry::NameStem(BaseName);
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!Components::FindComponent(FActiveForm, name)) return name;
    }
}

QObject* TRunTimeCustomFormDesigner::CreateComponent(const QString& ClassName, const TComponentFactory& Factory,
                                                     QObject* AParent, int ALeft, int ATop, int AWidth, int AHeight)
{
    QWidget* form = FActiveForm;
    QWidget* root = Root();
    QWidget* parentControl = ControlWidget(AParent);
    // The parent control must lie inside Root, and a factory and an active form are required.
    if (!Factory || !form || !root || !parentControl || !ContainsControl(root, parentControl)) return nullptr;
    QObject* component = Factory(form);
    if (!component) return nullptr;
    // The component is inserted into the form before validation, and one that fails validation is
    // deleted again.
    Components::InsertComponent(form, component);
    if (!ValidateComponent(component)) {
        delete component;
        return nullptr;
    }
    QWidget* p = parentControl;
    while (p != root && !Components::AcceptsControls(p)) p = p->parentWidget();
    // ALeft and ATop are screen coordinates, mapped into that parent.
    const QPoint pt = p->mapFromGlobal(QPoint(ALeft, ATop));
    component->setObjectName(UniqueName(ClassName));
    if (QWidget* control = ControlWidget(component)) {
        control->setParent(p);
        control->move(pt);
        // A width or height of 8 or less keeps the control's own default.
        control->resize(AWidth > 8 ? AWidth : control->width(), AHeight > 8 ? AHeight : control->height());
        control->show();
    } else {
        TRect offset;
        GetComponentRect(p, root, offset, true);
        // A non-visual component's position is made relative to Root by adding p's offset from
        // GetComponentRect. It is then packed like moveEvent's design info.
        const QPoint at = pt + QPoint(offset.Left, offset.Top);
        Components::SetDesignInfo(component, (uint32_t(uint16_t(at.y())) << 16) | uint16_t(at.x()));
        if (QWidget* container = CreateComponentContainer(component)) container->move(at);
    }
    SetComponentDesigning(component, true);
    // Snapping comes after the designing flag is set, because AlignToGrid skips components that
    // are not designing.
    if (FOptions.Contains(doSnapToGrid)) AlignToGrid(component);
    if (OnCreateComponent) OnCreateComponent(this, component);
    DoSelectComponent(component, true);
    // Containers are raised above the new control, and the overlay above everything.
    for (const auto& container : FContainerControls)
        if (container) container->raise();
    if (QWidget* overlay = Overlay()) overlay->raise();
    return component;
}

void TRunTimeCustomFormDesigner::DeleteSelection()
{
    QWidget* root = Root();
    if (!root) return;
    TUpdatesLock lock(root);
    QWidget* parent = nullptr;
    // With exactly one selected control, its parent is remembered so it can be selected once the
    // control is gone.
    if (GetSelectionCount() == 1)
        if (QWidget* control = ControlOf(GetSelection(0))) parent = control->parentWidget();
    QList<QObject*> selected;
    GetSelections(selected);
    // Freeing a selected container frees the selected controls on it too: those are skipped.
    const QList<QPointer<QObject>> selection(selected.cbegin(), selected.cend());
    int freed = 0;
    for (auto it = selection.crbegin(); it != selection.crend(); ++it) {
        QObject* c = *it;
        if (!c || !CanDelete(c)) continue;
        // The designing flag is cleared on the component and on every descendant widget before the
        // delete.
        Components::SetDesigning(c, false);
        if (QWidget* w = ControlWidget(c))
            for (QWidget* child : w->findChildren<QWidget*>()) Components::SetDesigning(child, false);
        delete c;
        ++freed;
    }
    PurgeSelection(nullptr);
    if (freed > 0 && OnDeleteComponent) OnDeleteComponent(this);
    // With nothing left selected, the remembered parent is selected unless it is Root. Otherwise
    // the active component is selected again.
    if (GetSelectionCount() == 0) {
        if (parent && parent != root) DoSelectComponent(parent, true);
    } else
        DoSelectComponent(ActiveComponent(), GetSelectionCount() > 1);
}

