/*
 * Turns a live form into a design surface. Two event filters route input: one on the form handles
 * activation, closing, painting and resizing, and one on the application picks mouse and key
 * input, finds the designed control it belongs to and hands it to the MouseDown, MouseMove and
 * KeyDown handlers. A mouse-transparent overlay child draws drag frames and the rubber band, and a
 * cached tile paints the grid. FActiveForm, FContainerWindow, FActive, FFocused and FAction are
 * shared by all of these. A form is set with SetActiveForm, optionally narrowed with
 * SetContainerWindow, then switched on with SetActive(true). Destruction of the form or of a
 * watched component comes back through Notification.
 */
#include "designer/koDesignFormDesigner.h"

#include "designer/Components.h"
#include "designer/koDesignWindow.h"
#include "platform/UpdateGuard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>

// The two filters stand for the form's subclassed window procedure and the application's message hook.
class TDesignerFormFilter : public QObject {
public:
    // Sends every event of the form to FormEvent inside GuardedCall. The result stays false, so
    // the event goes on to the form, unless FormEvent returns true.
    explicit TDesignerFormFilter(TRunTimeCustomFormDesigner* ADesigner) : FDesigner(ADesigner) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        bool handled = false;
        GuardedCall([&] { handled = FDesigner->FormEvent(Event); });
        return handled;
    }

private:
    TRunTimeCustomFormDesigner* FDesigner;
};

class TDesignerApplicationFilter : public QObject {
public:
    explicit TDesignerApplicationFilter(TRunTimeCustomFormDesigner* ADesigner) : FDesigner(ADesigner) {}
    // Only mouse, key, shortcut-override and context-menu events reach the designer, and only for
    // widgets. ApplicationEvent relies on this check when it casts the receiver to QWidget.
    bool eventFilter(QObject* Receiver, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu: break;
        default: return false;
        }
        if (!Receiver->isWidgetType()) return false;
        bool handled = false;
        GuardedCall([&] { handled = FDesigner->ApplicationEvent(Receiver, Event); });
        return handled;
    }

private:
    TRunTimeCustomFormDesigner* FDesigner;
};

// Drag frames and the rubber band, above the form's controls; the mouse passes through it.
class TDesignerOverlay : public QWidget {
public:
    // Being transparent for the mouse, clicks fall through to the form's controls and are caught
    // by the application filter. With no system background, only what PaintOverlay draws covers
    // the controls.
    TDesignerOverlay(TRunTimeCustomFormDesigner* ADesigner, QWidget* AParent) : QWidget(AParent), FDesigner(ADesigner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("qt_designer_overlay"));
    }

protected:
    // All drawing is left to the designer. The painter is created before the call so PaintOverlay
    // draws straight onto the overlay.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        GuardedCall([&] { FDesigner->PaintOverlay(painter); });
    }

private:
    TRunTimeCustomFormDesigner* FDesigner;
};

// The designer's hint: a small label window at the pointer.
class TDesignerHintWindow : public QLabel {
public:
    // A frameless tool-tip window that does not take activation when shown, so the form keeps the
    // keyboard while a hint is up. Long hints wrap at 255 pixels.
    TDesignerHintWindow() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMargin(2);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(ColorToQRgb(TColor(0xFF000018)))); // clInfoBk
        p.setColor(QPalette::WindowText, QColor(ColorToQRgb(TColor(0xFF000017))));
        setPalette(p);
        setAutoFillBackground(true);
        setWordWrap(true);
        setMaximumWidth(255);
    }
};

namespace {

// Builds the designer's shift set from Qt modifiers and held buttons. Key events pass no buttons.
// For example, Ctrl held during a left-button drag gives {ssCtrl, ssLeft}.
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton)
{
    TShiftState s;
    if (Modifiers & Qt::ShiftModifier) s.Include(ssShift);
    if (Modifiers & Qt::ControlModifier) s.Include(ssCtrl);
    if (Modifiers & Qt::AltModifier) s.Include(ssAlt);
    if (Buttons & Qt::LeftButton) s.Include(ssLeft);
    if (Buttons & Qt::RightButton) s.Include(ssRight);
    if (Buttons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// The keys the designer takes for itself while it has the keyboard.
bool IsDesignerKey(int Key)
{
    // Used by the ShortcutOverride branch of DispatchDesignMessage, so tab, arrows and delete are
    // claimed before any shortcut can take them.
    switch (Key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Delete: return true;
    default: return false;
    }
}

// Walks from the widget up to its window and is true when some enabled widget on the way accepts
// click focus. ApplicationEvent uses it to decide that a press outside the root moves the keyboard
// away from the designer.
bool CanTakeFocus(QWidget* Widget)
{
    for (QWidget* w = Widget; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) return true;
        if (w->isWindow()) break;
    }
    return false;
}

} // namespace

// Opposite corners share one diagonal cursor, and opposite edges share one straight cursor.
// gpNone, and any value not listed, gives the arrow.
TCursor GrabPositionToCursor(TRunTimeGrabPosition Position)
{
    switch (Position) {
    case gpTopLeft:
    case gpBottomRight: return crSizeNWSE;
    case gpLeft:
    case gpRight: return crSizeWE;
    case gpBottomLeft:
    case gpTopRight: return crSizeNESW;
    case gpTop:
    case gpBottom: return crSizeNS;
    case gpNone: break;
    }
    return crArrow;
}

// ---------------------------------------------------------------------------------------------------
// The designer: state, properties, activation

TRunTimeCustomFormDesigner::TRunTimeCustomFormDesigner(QObject* AOwner)
    : QObject(AOwner), FFormFilter(std::make_unique<TDesignerFormFilter>(this)),
      FApplicationFilter(std::make_unique<TDesignerApplicationFilter>(this)), FLocalPopupMenu(std::make_unique<QMenu>())
{
    // The default shows the menu modally at the given screen point. It can be replaced to present
    // menus another way.
    MenuPresenter = [](QMenu* Menu, QPoint ScreenPt) { Menu->exec(ScreenPt); };
}

// FDestroying is set first, so ReleaseForm skips FreeComponentContainers, SetActive skips
// OnDeactivate and Notification ignores everything but the form. Exceptions are handed to
// HandleEventException so none leave the destructor.
TRunTimeCustomFormDesigner::~TRunTimeCustomFormDesigner()
{
    FDestroying = true;
    try {
        UnhookApplication();
        SetActiveForm(nullptr);
    } catch (...) {
        HandleEventException();
    }
    if (FHintWindow) delete FHintWindow.data();
}

// The container window, when set, narrows the design area to it. A form whose destructor is
// running yields null, and every caller treats null as nothing to design.
QWidget* TRunTimeCustomFormDesigner::Root() const
{
    QWidget* root = FContainerWindow ? FContainerWindow.data() : FActiveForm.data();
    if (!root || BeingDestroyed(root)) return nullptr;
    return root;
}

// Only the active form can be detected this way: FFormClass is its class as recorded in
// SetActiveForm, and any other non-null object reads as alive. Null always counts as being
// destroyed.
bool TRunTimeCustomFormDesigner::BeingDestroyed(QObject* Object) const
{
    if (!Object) return true;
    // A widget's own destructor has run once its class reads as a plain QWidget again.
    return Object == FActiveForm.data() && FFormClass && Object->metaObject() != FFormClass;
}

// The first selected component stands for the active one. The selection getters are not const,
// hence the casts.
QObject* TRunTimeCustomFormDesigner::ActiveComponent() const
{
    return const_cast<TRunTimeCustomFormDesigner*>(this)->GetSelectionCount() > 0
               ? const_cast<TRunTimeCustomFormDesigner*>(this)->GetSelection(0)
               : nullptr;
}

void TRunTimeCustomFormDesigner::SetGrabSize(int Value)
{
    // Out-of-range sizes are pulled in, not rejected. For example, 40 becomes 32 and 1 becomes 3.
    // An unchanged value skips the redraw of the grabs.
    Value = std::clamp(Value, 3, 32);
    if (Value == FGrabSize) return;
    FGrabSize = Value;
    UpdateGrabs(false);
}

// Each expansion defines one colour setter that redraws the grabs only when the colour actually
// changes.
#define DESIGNER_GRAB_COLOUR_SETTER(Name)                                         \
    void TRunTimeCustomFormDesigner::Set##Name(TColor Value)                      \
    {                                                                             \
        if (Value == F##Name) return;                                             \
        F##Name = Value;                                                          \
        UpdateGrabs(false);                                                       \
    }
DESIGNER_GRAB_COLOUR_SETTER(GrabBorderColor)
DESIGNER_GRAB_COLOUR_SETTER(GrabColor)
DESIGNER_GRAB_COLOUR_SETTER(GrabLockedBorderColor)
DESIGNER_GRAB_COLOUR_SETTER(GrabLockedColor)
DESIGNER_GRAB_COLOUR_SETTER(SelectedColor)
DESIGNER_GRAB_COLOUR_SETTER(SelectedHighlightColor)
#undef DESIGNER_GRAB_COLOUR_SETTER

void TRunTimeCustomFormDesigner::SetGridSizeX(int Value)
{
    // The grid step is kept within 2 to 128 pixels. InvalidateGrid drops the cached tile so the
    // next paint rebuilds it with the new step.
    Value = std::clamp(Value, 2, 128);
    if (Value == FGridSizeX) return;
    FGridSizeX = Value;
    InvalidateGrid();
}

void TRunTimeCustomFormDesigner::SetGridSizeY(int Value)
{
    Value = std::clamp(Value, 2, 128);
    if (Value == FGridSizeY) return;
    FGridSizeY = Value;
    InvalidateGrid();
}

void TRunTimeCustomFormDesigner::SetDesignerColor(TColor Value)
{
    if (Value == FDesignerColor) return;
    FDesignerColor = Value;
    InvalidateGrid();
}

void TRunTimeCustomFormDesigner::SetGridColor(TColor Value)
{
    if (Value == FGridColor) return;
    FGridColor = Value;
    InvalidateGrid();
}

void TRunTimeCustomFormDesigner::SetOptions(TDesignerOptions Value)
{
    // Captions make sense only on shown components. For example, {doShowComponentCaptions} alone
    // is stored as an empty set. Turning the grid off frees the cached tile at once, and any hint
    // is hidden.
    if (!Value.Contains(doShowComponents)) Value.Exclude(doShowComponentCaptions);
    if (Value == FOptions) return;
    FOptions = Value;
    if (FActive) {
        if (!FOptions.Contains(doDisplayGrid)) FGridBrush = QImage();
        if (FActiveForm) FActiveForm->update();
        HideHint();
    }
    UpdateComponentContainers(FOptions.Contains(doShowComponents), true);
    if (FActive) UpdateComponentContainers(FOptions.Contains(doShowComponents), true);
}

void TRunTimeCustomFormDesigner::SetLockChildren(TDesignerChildrenMode Value)
{
    if (Value == FLockChildren) return;
    FLockChildren = Value;
    // When the new mode makes the active component locked, it is deselected so no grabs stay on
    // something that may no longer be moved.
    if (FActiveForm && ActiveComponent() && IsLockedComponent(ActiveComponent())) ClearSelection();
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::SetProtectChildren(TDesignerChildrenMode Value)
{
    if (Value == FProtectChildren) return;
    FProtectChildren = Value;
    if (FActiveForm && ActiveComponent() && IsProtectedComponent(ActiveComponent())) ClearSelection();
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::SetTransparentChildren(TDesignerChildrenMode Value)
{
    if (Value == FTransparentChildren) return;
    FTransparentChildren = Value;
    if (FActiveForm && ActiveComponent() && IsTransparentComponent(ActiveComponent())) ClearSelection();
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::SetFocused(bool Value)
{
    if (Value == FFocused) return;
    FFocused = Value;
    // Any popup other than the designer's own menu is closed when the focus changes hands. With
    // nothing selected, the first component is selected so the keys have a target.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != FLocalPopupMenu.get()) popup->close();
    if (GetSelectionCount() == 0) SelectFirst();
}

void TRunTimeCustomFormDesigner::HookApplication()
{
    // The flag keeps installing and removing paired, so repeated calls neither stack filters nor
    // remove one that was never installed.
    if (FApplicationMessageHooked) return;
    qApp->installEventFilter(FApplicationFilter.get());
    FApplicationMessageHooked = true;
}

void TRunTimeCustomFormDesigner::UnhookApplication()
{
    if (!FApplicationMessageHooked) return;
    qApp->removeEventFilter(FApplicationFilter.get());
    FApplicationMessageHooked = false;
}

void TRunTimeCustomFormDesigner::SetActive(bool Value)
{
    // Switching off always unhooks the application filter first, even when there is nothing to
    // design. In that case, or when the state is unchanged, only the flag is cleared.
    if (!Value) UnhookApplication();
    if (Value == FActive || !Root()) {
        if (!Value) FActive = false;
        return;
    }
    QWidget* form = FActiveForm;
    // Suspend raises the busy count, so DispatchDesignMessage ignores input while the handlers
    // below run. The TFinally resumes it and only then sets FActive, refreshes and selects the
    // first component.
    Suspend();
    // Also when a handler raises: the designer ends in the state asked for.
    TFinally finish([this, Value] {
        Resume();
        FActive = Value;
        Refresh();
        SelectFirst();
    });
    if (Value) {
        if (form && !BeingDestroyed(form)) {
            if (OnActivate) OnActivate(this);
            // The application's main form is designed only through a container window. Without
            // one, no filter is installed and ApplicationEvent also refuses it, so the main window
            // keeps working normally.
            if (form != Components::ApplicationMainForm() || FContainerWindow) {
                form->installEventFilter(FFormFilter.get());
                HookApplication();
            }
        }
        if (form) {
            form->show();
            if (Root() == form) form->update();
        }
    } else {
        if (!FDestroying && OnDeactivate) OnDeactivate(this);
        if (form && !BeingDestroyed(form)) {
            form->update();
            form->removeEventFilter(FFormFilter.get());
        }
    }
}

void TRunTimeCustomFormDesigner::SetActiveForm(QWidget* Value)
{
    // The comparison uses the raw Id, not the QPointer, so a form that was destroyed and left the
    // QPointer null is still told apart from a new value of null.
    if (Value == FActiveFormId) return;
    // The old form is deactivated and released before the lists and pointers are replaced, because
    // both steps still work on the old form.
    SetActive(false);
    ReleaseForm();
    FLockedComponents.clear();
    FProtectedComponents.clear();
    FTransparentComponents.clear();
    FActiveForm = Value;
    FActiveFormId = Value;
    FContainerWindowId = nullptr;
    // The class is recorded now, while the form is fully built, for BeingDestroyed to compare
    // against later.
    FFormClass = Value ? Value->metaObject() : nullptr;
    FContainerWindow = nullptr;
    if (Value) connect(Value, &QObject::destroyed, this, &TRunTimeCustomFormDesigner::FormDestroyed, Qt::UniqueConnection);
    SetScreenCursor(GetCursor(crDefault));
}

void TRunTimeCustomFormDesigner::ReleaseForm()
{
    // Deselects, frees the component containers unless the designer is itself going, clears the
    // designing flag of the form and its owned components, stops watching them, then ends any
    // running action and removes the overlay.
    QWidget* form = FActiveForm;
    DoSelectComponent(nullptr, true);
    if (!FDestroying) FreeComponentContainers();
    if (form && !BeingDestroyed(form)) {
        Components::SetDesigning(form, false);
        for (QObject* c : Components::OwnedComponents(form)) {
            SetComponentDesigning(c, false);
            UnwatchComponent(c);
        }
        disconnect(form, &QObject::destroyed, this, &TRunTimeCustomFormDesigner::FormDestroyed);
    }
    CancelAction();
    // Without a form to cancel on, a running action still ends.
    if (FAction != maNone || FDragging) ResetAction();
    if (FOverlay) delete FOverlay.data();
    FDragFrames.clear();
    FBandShown = false;
}

void TRunTimeCustomFormDesigner::FormDestroyed(QObject* Object)
{
    // The container window is connected here too. Notification tells the form and the container
    // window apart by their Ids.
    Notification(Object);
}

void TRunTimeCustomFormDesigner::SetContainerWindow(QWidget* Value)
{
    if (Value == FContainerWindow.data()) return;
    // The designer stays inactive after this. A later SetActive(true) lets Refresh mark the
    // components designing again.
    SetActive(false);
    if (Value) {
        // Checks, in order: the window must accept controls; with no form set, the form of its
        // parent is taken; the window must lie inside that form. A failed check throws
        // EFormDesigner before anything is stored.
        if (!Components::AcceptsControls(Value))
            throw EFormDesigner(QStringLiteral("The new container window can't accept controls!"));
        if (!FActiveForm) SetActiveForm(Components::FormOf(Value->parentWidget()));
        if (!FActiveForm || !ContainsControl(FActiveForm, Value))
            throw EFormDesigner(QStringLiteral("The container window is not a child control of the designer form!"));
        // A container window equal to the form itself means no narrowing, so Root falls back to
        // the form.
        if (Value == FActiveForm.data()) Value = nullptr;
    }
    FContainerWindow = Value;
    FContainerWindowId = Value;
    if (Value) connect(Value, &QObject::destroyed, this, &TRunTimeCustomFormDesigner::FormDestroyed, Qt::UniqueConnection);
    if (FActiveForm && !BeingDestroyed(FActiveForm)) {
        DoSelectComponent(nullptr, true);
        Components::SetDesigning(FActiveForm, false);
        for (QObject* c : Components::OwnedComponents(FActiveForm)) {
            SetComponentDesigning(c, false);
            UnwatchComponent(c);
        }
    }
}

void TRunTimeCustomFormDesigner::Refresh()
{
    QWidget* form = FActiveForm;
    if (!form || BeingDestroyed(form)) return;
    for (QObject* c : Components::OwnedComponents(form)) {
        if (c == this) continue;
        SetComponentDesigning(c, FActive);
        if (c->isWidgetType()) static_cast<QWidget*>(c)->update();
        else if (QWidget* container = ControlOf(c, FOptions.Contains(doShowComponents)))
            container->raise();
    }
    if (FActive) {
        EnsureOverlay();
        UpdateGrabs(false);
        if (Root() == form) Components::SetDesigning(form, true);
    } else {
        ClearSelection();
        Components::SetDesigning(form, false);
        if (FOverlay) delete FOverlay.data();
    }
    if (Root())
        if (QWidget* focus = form->focusWidget(); focus && focus != form && Components::IsDesigning(ComponentOf(FindControlOfWindow(focus))))
            focus->clearFocus();
}

void TRunTimeCustomFormDesigner::Modified()
{
    ShowTabSheet(ActiveComponent());
    UpdateGrabs(true);
    for (TRunTimeDesignWindow* window : TRunTimeDesignWindow::DesignWindows()) window->RefreshWindow();
    if (ActiveComponent() && OnDesignerModified) OnDesignerModified(this);
}

void TRunTimeCustomFormDesigner::BeginUpdate()
{
    // Nested calls count up. UpdateDesign does nothing while the count is above zero, so the work
    // runs once, on the outermost EndUpdate.
    ++FUpdateCount;
}

void TRunTimeCustomFormDesigner::EndUpdate()
{
    // The count never goes below zero. UpdateDesign is called on every EndUpdate but returns early
    // while nested. For example, Begin, Begin, End leaves a count of one and no update.
    if (FUpdateCount > 0) --FUpdateCount;
    UpdateDesign();
}

void TRunTimeCustomFormDesigner::Suspend()
{
    // While the busy count is above zero, Busy() holds and DispatchDesignMessage passes all input
    // through.
    ++FBusyCount;
}

void TRunTimeCustomFormDesigner::Resume()
{
    // Resuming takes the focus back, but only when something is selected.
    if (FBusyCount > 0) --FBusyCount;
    if (FActiveForm && GetSelectionCount() > 0) TakeFocus();
}

void TRunTimeCustomFormDesigner::TakeFocus()
{
    // Acts only while the designer has the keyboard. It closes foreign popups and clears the focus
    // from any control inside the form except the form itself, so no designed control keeps typing
    // input.
    QWidget* root = Root();
    if (!root || !FFocused) return;
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != FLocalPopupMenu.get()) popup->close();
    QWidget* form = Components::FormOf(root);
    if (!form) return;
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != form && ContainsControl(form, focus))
        focus->clearFocus();
}

void TRunTimeCustomFormDesigner::UpdateDesign()
{
    if (FDestroying || !Root() || FUpdateCount > 0) return;
    UpdateComponentContainers(FOptions.Contains(doShowComponents), false);
    UpdateGrabs(false);
}

TCursor TRunTimeCustomFormDesigner::GetCursor(TCursor Cursor)
{
    // OnGetCursor may replace the cursor. It is given the current action, so a handler can pick,
    // for example, a different cursor while sizing.
    if (OnGetCursor) OnGetCursor(this, FAction, Cursor);
    return Cursor;
}

void TRunTimeCustomFormDesigner::SetScreenCursor(TCursor Cursor)
{
    ScreenCursors().SetCursor(Cursor);
}

// ---------------------------------------------------------------------------------------------------
// Free notifications

void TRunTimeCustomFormDesigner::WatchComponent(QObject* AComponent)
{
    // UniqueConnection keeps a single connection however often a component is watched.
    if (!AComponent) return;
    connect(AComponent, &QObject::destroyed, this, &TRunTimeCustomFormDesigner::ComponentDestroyed,
            Qt::UniqueConnection);
}

void TRunTimeCustomFormDesigner::UnwatchComponent(QObject* AComponent)
{
    if (!AComponent || AComponent == FActiveForm.data()) return;
    disconnect(AComponent, &QObject::destroyed, this, &TRunTimeCustomFormDesigner::ComponentDestroyed);
}

void TRunTimeCustomFormDesigner::ComponentDestroyed(QObject* Object)
{
    GuardedCall([&] { Notification(Object); });
}

// Object only names what went: it is no longer the object it was.
void TRunTimeCustomFormDesigner::Notification(QObject* AComponent)
{
    // The QPointers may already read null while the object is being destroyed, so the raw Ids
    // identify the form or container window. Losing either drops the whole form.
    if (AComponent == FActiveFormId || (AComponent && AComponent == FContainerWindowId)) {
        // Nothing of a form being destroyed may be touched any more.
        FActiveForm = nullptr;
        FContainerWindow = nullptr;
        SetActiveForm(nullptr);
        return;
    }
    if (FDestroying) return;
    // The loop runs backwards so that destroying a container by index does not skip the next one.
    // Containers whose component is already gone are removed as well.
    for (int i = int(FContainerComponents.size()) - 1; i >= 0; --i)
        if (FContainerComponents[i].isNull() || FContainerComponents[i].data() == AComponent) DoDestroyComponentContainer(FContainerControls[i], nullptr);
    auto drop = [&](QList<QPointer<QObject>>& list) {
        list.removeIf([AComponent](const QPointer<QObject>& p) { return p.isNull() || p.data() == AComponent; });
    };
    drop(FProtectedComponents);
    drop(FTransparentComponents);
    drop(FLockedComponents);
    // When the destroyed object was selected, any action running on it is cancelled.
    if (PurgeSelection(AComponent)) CancelAction();
}

// ---------------------------------------------------------------------------------------------------
// Routing: the form's own events, then the input of the whole application

bool TRunTimeCustomFormDesigner::FormEvent(QEvent* Event)
{
    // Without an owner nothing is taken from the form: it goes on painting and working.
    if (!parent()) return false;
    // Every branch of the switch except Close returns false, so the form still gets the event and
    // keeps painting and working under the designer.
    QWidget* form = FActiveForm;
    QWidget* root = Root();
    if (!form) return false;
    switch (Event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::FocusIn:
        if (root == form) Components::SetDesigning(form, true);
        // With a selection, the form's focused control loses the focus to the designer. Without
        // one, a designed control that has the focus becomes the selection.
        if (GetSelectionCount() > 0) {
            if (QWidget* focus = form->focusWidget(); focus && focus != form) focus->clearFocus();
        } else if (QWidget* focus = form->focusWidget(); focus && root && ContainsControl(root, focus)) {
            QObject* c = ComponentOf(FindControlOfWindow(focus));
            if (c && Components::IsDesigning(c)) DoSelectComponent(c, true);
        }
        if (Event->type() == QEvent::WindowActivate) {
            if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != FLocalPopupMenu.get())
                popup->close();
            FFocused = true;
        } else if (Event->type() == QEvent::WindowDeactivate)
            FFocused = false;
        UpdateDesign();
        return false;
    case QEvent::Close:
        // Closing the designed form only hides it and ignores the close, so the form object
        // survives. A container window as root leaves closing to the form.
        if (root != form) return false;
        Components::SetDesigning(form, false);
        form->hide();
        Event->ignore();
        return true;
    case QEvent::Paint:
        if (FOptions.Contains(doDisplayGrid)) {
            QPainter painter(form);
            PaintGrid(painter, static_cast<QPaintEvent*>(Event)->rect());
        }
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        // Moving or sizing the root form counts as a design change unless the designer is busy.
        // The overlay always follows the form's client rectangle.
        if (FActive && !Busy()) DoMoveSizeComponent(form);
        if (FOverlay) FOverlay->setGeometry(form->rect());
        return false;
    case QEvent::PaletteChange:
        // The designer colour follows the form's window colour, and the grid tile is rebuilt with
        // it.
        FDesignerColor = QRgbToColor(form->palette().color(QPalette::Window).rgb());
        InvalidateGrid();
        return false;
    default: return false;
    }
}

bool TRunTimeCustomFormDesigner::ApplicationEvent(QObject* Receiver, QEvent* Event)
{
    // Events that DispatchDesignMessage passes on to a control are not taken again.
    if (FPassing > 0) return false;
    QWidget* receiver = static_cast<QWidget*>(Receiver);
    if (FActiveForm == Components::ApplicationMainForm() && !FContainerWindow) return false;
    QWidget* root = Root();
    if (!root) return false;
    const QEvent::Type type = Event->type();
    const bool keyboard = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    if (mouse) {
        auto* m = static_cast<QMouseEvent*>(Event);
        // A press or move a widget ignored comes again for its parent: it is the same input.
        const TInputStamp stamp{type, m->timestamp(), m->globalPosition().toPoint(), m->button()};
        if (stamp == FLastMouse && m->timestamp() != 0) return FLastMouseHandled;
        FLastMouse = stamp;
        FLastMouseHandled = false;
        FLastMousePos = m->globalPosition().toPoint();
    } else if (type == QEvent::ContextMenu)
        FLastMousePos = static_cast<QContextMenuEvent*>(Event)->globalPos();

    QWidget* c = FindControlOfWindow(receiver);
    if (keyboard) {
        auto* k = static_cast<QKeyEvent*>(Event);
        // Escape ends a running action and is consumed. Otherwise it goes on like any key.
        if (type == QEvent::KeyPress && k->key() == Qt::Key_Escape && FAction != maNone) {
            CancelAction();
            return true;
        }
        if (!FFocused) {
            c = nullptr;
            SetScreenCursor(GetCursor(crDefault));
        }
    }
    // Keys have no point of their own: the pointer's last one stands for it.
    const QPoint pt = FLastMousePos;
    // Input over a protected component is left entirely to that component.
    if (c && !IsGrab(c))
        if (QWidget* hit = HitTest(pt); hit && IsProtectedComponent(hit)) return false;
    // Outside the root, keys go to the root while the designer has the keyboard. During an action,
    // the mouse keeps going to the action's control. A press on something outside that can take
    // focus hands the keyboard away.
    if (c && !ContainsControl(root, c)) {
        if (keyboard) {
            if (FFocused) c = root;
            else {
                c = nullptr;
                SetScreenCursor(GetCursor(crDefault));
            }
        } else if (FAction != maNone)
            c = FActionControl ? FActionControl.data() : root;
        else if (!IsGrab(c)) {
            if (type == QEvent::MouseButtonPress && CanTakeFocus(receiver)) FFocused = false;
            c = nullptr;
            SetScreenCursor(GetCursor(crDefault));
        }
    }
    if (!c) return false;
    const bool handled = DispatchDesignMessage(c, receiver, Event);
    if (mouse) FLastMouseHandled = handled;
    return handled;
}

// Called with the designed control and the widget that really received the event. A true result
// consumes the event.
bool TRunTimeCustomFormDesigner::DispatchDesignMessage(QWidget* Control, QWidget* Receiver, QEvent* Event)
{
    QWidget* root = Root();
    if (!FActive || Busy() || !root) return false;
    const QEvent::Type type = Event->type();
    // Accepting the override claims the designer keys, and Escape during an action, before any
    // shortcut sees them. Keys with Alt are left to shortcuts.
    if (type == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(Event);
        const bool alt = k->modifiers() & Qt::AltModifier;
        if (!alt && (IsDesignerKey(k->key()) || (k->key() == Qt::Key_Escape && FAction != maNone))) {
            Event->accept();
            return true;
        }
        return false;
    }
    // Inside the root, the native context menu of an unprotected control is suppressed.
    if (type == QEvent::ContextMenu) return ContainsControl(root, Control) && !IsProtectedComponent(Control);
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(Event);
        TShiftState shift = ShiftOf(k->modifiers());
        // Alt combinations belong to menus and shortcuts, so they end any action and pass through.
        if (shift.Contains(ssAlt)) {
            CancelAction();
            return false;
        }
        int key = k->key();
        // Shift+Tab arrives as Backtab and is turned into Tab with Shift, so KeyDown sees a single
        // tab key.
        if (key == Qt::Key_Backtab) key = Qt::Key_Tab, shift.Include(ssShift);
        key = type == QEvent::KeyPress ? KeyDown(Control, key, shift) : KeyUp(Control, key, shift);
        // KeyDown and KeyUp return zero when they consumed the key. Otherwise the returned key,
        // which may differ from the one pressed, is sent to the receiver.
        if (key == 0) return true;
        // Not consumed: the key goes on to the control, handed on here so that it does not come back
        // to the designer as Qt passes it up to the parents.
        QKeyEvent passed(type, key, k->modifiers(), k->text(), k->isAutoRepeat(), ushort(k->count()));
        {
            ++FPassing;
            TFinally passing([this] { --FPassing; });
            QCoreApplication::sendEvent(Receiver, &passed);
        }
        Event->setAccepted(passed.isAccepted());
        return true;
    }
    auto* m = static_cast<QMouseEvent*>(Event);
    const QPoint pt = m->globalPosition().toPoint();
    // During an action, every mouse event goes to the action's control, wherever the pointer is.
    QWidget* hit = FAction != maNone ? FActionControl.data() : HitTest(pt);
    const int hitCode = HitCodeAt(Receiver, pt);
    const TShiftState shift = ShiftOf(m->modifiers(), m->buttons());
    // A press or release on a scroll bar of the root itself is left to the scroll bar.
    const bool nonClientOnRoot = hitCode != HTCLIENT && Receiver == root;
    switch (type) {
    case QEvent::MouseMove: return MouseMove(hit, shift, hitCode, pt);
    case QEvent::MouseButtonPress:
        if (m->button() != Qt::LeftButton && m->button() != Qt::RightButton) return false;
        if (nonClientOnRoot) return false;
        return MouseDown(hit, m->button() == Qt::RightButton ? mbRight : mbLeft, hitCode, pt, shift);
    case QEvent::MouseButtonRelease: {
        if (m->button() != Qt::LeftButton && m->button() != Qt::RightButton) return false;
        HideHint();
        if (nonClientOnRoot) return false;
        const bool handled = MouseUp(hit, m->button() == Qt::RightButton ? mbRight : mbLeft, hitCode, pt, shift);
        // After a release with no action running, the cursor shows the arrow over designed
        // controls and the default elsewhere.
        if (QWidget* after = HitTest(pt); after && FAction == maNone)
            SetScreenCursor(GetCursor(Components::IsDesigning(ComponentOf(after)) && !IsGrab(after) ? crArrow : crDefault));
        return handled;
    }
    case QEvent::MouseButtonDblClick:
        if (m->button() == Qt::LeftButton) {
            TShiftState s = shift;
            s.Include(ssDouble);
            // Double-clicks on empty space are consumed unless the control is the form. Other
            // buttons are consumed on unprotected controls other than the form.
            return MouseDblClick(hit, s, hitCode, pt) || (!hit && Control != FActiveForm.data());
        }
        return (Control != FActiveForm.data() && !IsProtectedComponent(Control)) || (!hit && Control != FActiveForm.data());
    default: return false;
    }
}

int TRunTimeCustomFormDesigner::HitCodeAt(QWidget* Receiver, QPoint)
{
    // A component's own scroll bars keep working while it is designed.
    if (auto* bar = qobject_cast<QScrollBar*>(Receiver); bar && !Components::Owner(bar))
        return bar->orientation() == Qt::Horizontal ? HTHSCROLL : HTVSCROLL;
    return HTCLIENT;
}

bool TRunTimeCustomFormDesigner::ContainsControl(QWidget* Parent, QWidget* Control) const
{
    // A control counts as contained in itself.
    for (QWidget* w = Control; w; w = w->parentWidget())
        if (w == Parent) return true;
    return false;
}

bool TRunTimeCustomFormDesigner::IsDesignerObject(QObject* Object) const
{
    // Grabs, captions, component containers and the overlay belong to the designer and are never
    // designed themselves.
    return qobject_cast<TRunTimeDesignerGrab*>(Object) || qobject_cast<TRunTimeComponentCaption*>(Object) ||
           qobject_cast<TRunTimeComponentContainer*>(Object) || Object == FOverlay.data();
}

bool TRunTimeCustomFormDesigner::IsFormComponent(QObject* Object) const
{
    QWidget* form = FActiveForm;
    if (!form || !Object) return false;
    // Follows the owner chain upward, so components owned by a component of the form also count.
    for (QObject* owner = Components::Owner(Object); owner; owner = Components::Owner(owner))
        if (owner == form) return true;
    return false;
}

QWidget* TRunTimeCustomFormDesigner::FindControlOfWindow(QWidget* Receiver)
{
    QWidget* form = FActiveForm;
    // Widgets outside the form are returned unchanged. Inside it, for example, a click on a combo
    // box's inner edit walks up to the combo box when the combo box is a form component.
    if (!form || !ContainsControl(form, Receiver)) return Receiver;
    // The inner widgets of a control (a viewport, an edit of a combo box) stand for the control.
    for (QWidget* w = Receiver; w; w = w->parentWidget())
        if (w == form || w == FContainerWindow.data() || IsDesignerObject(w) || IsFormComponent(w)) return w;
    return Receiver;
}

QList<QWidget*> TRunTimeCustomFormDesigner::ChildControls(QWidget* Parent)
{
    QList<QWidget*> result;
    if (!Parent) return result;
    // Only direct children are listed, and only form components or component containers.
    for (QObject* child : Parent->children())
        if (child->isWidgetType() && (IsFormComponent(child) || IsContainerControl(static_cast<QWidget*>(child))))
            result.append(static_cast<QWidget*>(child));
    return result;
}

void TRunTimeCustomFormDesigner::GetComponentRect(QWidget* Control, QWidget* Parent, TRect& Rect, bool)
{
    Rect = TRect();
    // With no parent given, the rectangle is relative to the root.
    QWidget* p = Parent ? Parent : Root();
    if (!Control || !p) return;
    if (Control == p) {
        Rect = TRect(0, 0, Control->width(), Control->height());
        return;
    }
    // Child widgets have no frame outside their rectangle, so their position maps exactly.
    const QPoint origin = ContainsControl(p, Control) ? Control->mapTo(p, QPoint(0, 0))
                                                      : p->mapFromGlobal(Control->mapToGlobal(QPoint(0, 0)));
    // For example, a 40x20 control at (10,20) in a panel placed at (5,5) of the root gives a
    // rectangle from (15,25) to (55,45).
    Rect = TRect::Bounds(origin.x(), origin.y(), Control->width(), Control->height());
}

QPoint TRunTimeCustomFormDesigner::MapToScreen(QWidget* Control, QPoint Pt) const
{
    return Control ? Control->mapToGlobal(Pt) : Pt;
}

void TRunTimeCustomFormDesigner::ShowTabSheet(QObject* Component)
{
    QWidget* w = Component && Component->isWidgetType() ? static_cast<QWidget*>(Component) : nullptr;
    // Looks at the component and its parent. A page of a QTabWidget sits in the tab widget's
    // QStackedWidget. For example, a button placed on a page finds its page at the second level,
    // and that page is made current.
    for (int level = 0; w && level < 2; ++level, w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr) {
            tabs->setCurrentWidget(w);
            return;
        }
    }
}

void TRunTimeCustomFormDesigner::KeepFocusOut(QWidget* Control, bool Designing)
{
    if (Designing) {
        // Qt gives the focus on a press before any filter sees it, so designed controls take none.
        QList<QWidget*> widgets{Control};
        // The control and its inner widgets are covered, but not nested form components, which are
        // handled on their own, or designer objects.
        for (QWidget* inner : Control->findChildren<QWidget*>())
            if (!IsFormComponent(inner) && !IsDesignerObject(inner)) widgets.append(inner);
        for (QWidget* w : widgets) {
            // Widgets already without focus are not saved, so restoring leaves them as they are. A
            // second call while designing adds no duplicates.
            if (w->focusPolicy() == Qt::NoFocus) continue;
            FSavedFocus.append({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
            if (w->hasFocus()) w->clearFocus();
        }
        return;
    }
    // Restores in reverse, dropping entries that read null. Only the control and its inner widgets
    // are restored, not nested form components.
    for (int i = int(FSavedFocus.size()) - 1; i >= 0; --i) {
        QWidget* w = FSavedFocus[i].first;
        if (!w) {
            FSavedFocus.removeAt(i);
            continue;
        }
        if (w == Control || (ContainsControl(Control, w) && !IsFormComponent(w))) {
            w->setFocusPolicy(FSavedFocus[i].second);
            FSavedFocus.removeAt(i);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Overlay, grid and hint

void TRunTimeCustomFormDesigner::EnsureOverlay()
{
    // The overlay is a child of the form, sized to its client area and raised above the controls.
    // FormEvent keeps its geometry on resize.
    QWidget* form = FActiveForm;
    if (!form || FOverlay) return;
    FOverlay = new TDesignerOverlay(this, form);
    FOverlay->setGeometry(form->rect());
    FOverlay->show();
    FOverlay->raise();
}

QWidget* TRunTimeCustomFormDesigner::Overlay() const
{
    return FOverlay;
}

void TRunTimeCustomFormDesigner::UpdateOverlay()
{
    if (!FOverlay) return;
    FOverlay->raise();
    FOverlay->update();
}

void TRunTimeCustomFormDesigner::PaintOverlay(QPainter& Painter)
{
    QWidget* form = FActiveForm;
    if (!form) return;
    // Each frame is in the coordinates of its control's parent, so it is clipped to that parent
    // and translated to it. A control without a parent draws no frame.
    for (auto& [control, r] : FDragFrames) {
        QWidget* parent = control ? control->parentWidget() : nullptr;
        if (!parent) continue;
        // Drawn on the control's parent, so clipped to it.
        const QPoint origin = parent == form ? QPoint(0, 0) : parent->mapTo(form, QPoint(0, 0));
        Painter.save();
        Painter.setClipRect(QRect(origin, parent->size()));
        Painter.translate(origin);
        bool handled = false;
        // OnDrawDragRect may draw the frame itself and set handled. Otherwise a two-pixel grey
        // frame is drawn one pixel inside the rectangle.
        if (OnDrawDragRect) OnDrawDragRect(this, Painter, ComponentOf(control), FAction, r, handled);
        if (!handled) {
            QPen pen(QColor(0x80, 0x80, 0x80), 2);
            pen.setJoinStyle(Qt::MiterJoin);
            Painter.setPen(pen);
            Painter.setBrush(Qt::NoBrush);
            Painter.drawRect(QRect(r.Left + 1, r.Top + 1, r.Width() - 1, r.Height() - 1));
        }
        Painter.restore();
    }
    if (FBandShown) {
        // FActionRect holds screen points and may be dragged in any direction, so it is normalised
        // and then mapped to the form.
        const TRect r = FActionRect.Normalized();
        const QPoint a = form->mapFromGlobal(QPoint(r.Left, r.Top));
        const TRect local = TRect::Bounds(a.x(), a.y(), r.Width(), r.Height());
        bool handled = false;
        if (OnDrawSelectArea) OnDrawSelectArea(this, Painter, ComponentOf(FActionControl), FAction, local, handled);
        if (!handled) {
            // Dotted, in both black and white, so it shows on any background.
            Painter.setBrush(Qt::NoBrush);
            Painter.setPen(QPen(Qt::white, 1));
            Painter.drawRect(local.ToQRect().adjusted(0, 0, -1, -1));
            Painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            Painter.drawRect(local.ToQRect().adjusted(0, 0, -1, -1));
        }
    }
}

QImage TRunTimeCustomFormDesigner::GetGridBitmap()
{
    // The tile is built on first use and kept until InvalidateGrid clears it.
    if (FGridBrush.isNull())
        FGridBrush = DesignGeometry::GridTile(FGridSizeX, FGridSizeY, ColorToQRgb(FDesignerColor), ColorToQRgb(FGridColor));
    return FGridBrush;
}

void TRunTimeCustomFormDesigner::PaintGrid(QPainter& Painter, const QRect& Area)
{
    // The dots sit at every multiple of the grid from the form's client origin.
    Painter.setBrushOrigin(0, 0);
    // A brush origin of zero ties the tiling to the form's origin, so repainting only part of the
    // form keeps the dots aligned.
    Painter.fillRect(Area, QBrush(GetGridBitmap()));
}

void TRunTimeCustomFormDesigner::InvalidateGrid()
{
    FGridBrush = QImage();
    if (FActiveForm && FActive) FActiveForm->update();
}

void TRunTimeCustomFormDesigner::ShowHint(int OffsetX, int OffsetY, const QString& Hint)
{
    // Hints show only while the designer is active. The window is created on first use and deleted
    // with the designer.
    if (!FActive) return;
    if (!FHintWindow) FHintWindow = new TDesignerHintWindow;
    FHintWindow->setText(Hint);
    FHintWindow->adjustSize();
    // The offset is taken from the pointer's last screen position seen by the application filter.
    FHintWindow->move(FLastMousePos + QPoint(OffsetX, OffsetY));
    FHintWindow->show();
}

void TRunTimeCustomFormDesigner::HideHint()
{
    if (FHintWindow) FHintWindow->hide();
}
