#include "QtDropBridge.h"

#include "MimeDataObject.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScrollBar>
#include <QStyle>

uint32_t KeyStateOfDropEvent(const QDropEvent* Event)
{
    uint32_t state = 0;
    const Qt::KeyboardModifiers modifiers = Event->modifiers();
    if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier) state |= MK_ALT;
    const Qt::MouseButtons buttons = Event->buttons();
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
    return state;
}

Qt::DropAction DropActionOfEffect(uint32_t Effect, Qt::DropAction Proposed)
{
    const uint32_t effect = Effect & ~DROPEFFECT_SCROLL;
    if (effect == DROPEFFECT_NONE) return Qt::IgnoreAction;
    if (Proposed != Qt::IgnoreAction && (effect & uint32_t(Proposed)) == uint32_t(Proposed)) return Proposed;
    for (const Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (effect & uint32_t(a)) return a;
    return Qt::IgnoreAction;
}

TWidgetDropControl::TWidgetDropControl(QWidget* Widget) : QObject(Widget), FWidget(Widget)
{
    setObjectName(QStringLiteral("TWidgetDropControl"));
}

TWidgetDropControl::~TWidgetDropControl() = default;

TWidgetDropControl* TWidgetDropControl::Of(QWidget* Widget)
{
    if (!Widget) return nullptr;
    for (QObject* child : Widget->children())
        if (auto* existing = dynamic_cast<TWidgetDropControl*>(child)) return existing;
    return new TWidgetDropControl(Widget);
}

QAbstractScrollArea* TWidgetDropControl::ScrollArea() const
{
    return qobject_cast<QAbstractScrollArea*>(FWidget);
}

QWidget* TWidgetDropControl::EventWidget() const
{
    QAbstractScrollArea* area = ScrollArea();
    return area ? area->viewport() : FWidget;
}

QPoint TWidgetDropControl::ScreenToClient(const QPoint& ScreenPoint) const
{
    return EventWidget()->mapFromGlobal(ScreenPoint);
}

QPoint TWidgetDropControl::ClientToScreen(const QPoint& ClientPoint) const
{
    return EventWidget()->mapToGlobal(ClientPoint);
}

TRect TWidgetDropControl::ClientRect() const
{
    const QSize size = EventWidget()->size();
    return TRect{0, 0, size.width(), size.height()};
}

bool TWidgetDropControl::ContainsControl(const TDropTargetControl* Control) const
{
    const auto* other = dynamic_cast<const TWidgetDropControl*>(Control);
    return other && other != this && FWidget->isAncestorOf(other->FWidget);
}

bool TWidgetDropControl::ContainsScreenPoint(const QPoint& ScreenPoint) const
{
    QWidget* under = QApplication::widgetAt(ScreenPoint);
    if (under) return under == FWidget || FWidget->isAncestorOf(under);
    // Platforms without window stacking answer nothing: the widget's own rectangle decides.
    return FWidget->isVisible() && FWidget->rect().contains(FWidget->mapFromGlobal(ScreenPoint));
}

TScrollBarKinds TWidgetDropControl::ScrollBars() const
{
    TScrollBarKinds result;
    if (QAbstractScrollArea* area = ScrollArea()) {
        if (area->horizontalScrollBar()->isVisibleTo(area)) result.Include(sbHorizontal);
        if (area->verticalScrollBar()->isVisibleTo(area)) result.Include(sbVertical);
    }
    return result;
}

TScrollInfo TWidgetDropControl::GetScrollInfo(TScrollBarKind Kind) const
{
    QAbstractScrollArea* area = ScrollArea();
    if (!area) return {};
    const QScrollBar* bar = Kind == sbVertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    // Qt's maximum is the last position; the platform's range ends a page later.
    return TScrollInfo{bar->minimum(), bar->maximum() + bar->pageStep() - 1, bar->pageStep(), bar->value()};
}

void TWidgetDropControl::ScrollLine(TScrollBarKind Kind, bool Forward)
{
    QAbstractScrollArea* area = ScrollArea();
    if (!area) return;
    QScrollBar* bar = Kind == sbVertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    bar->triggerAction(Forward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}

QSize TWidgetDropControl::ScrollArrowSize() const
{
    const int extent = FWidget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FWidget);
    return QSize(extent, extent);
}

void TWidgetDropControl::Attach(TCustomDropTarget* Target)
{
    QWidget* w = EventWidget();
    if (!FTarget) {
        FOldAcceptDrops = w->acceptDrops();
        w->installEventFilter(this);
    }
    FTarget = Target;
    w->setAcceptDrops(true);
    if (w != FWidget) FWidget->setAcceptDrops(true);
}

void TWidgetDropControl::Detach(TCustomDropTarget* Target)
{
    if (FTarget != Target) return;
    QWidget* w = EventWidget();
    w->removeEventFilter(this);
    w->setAcceptDrops(FOldAcceptDrops);
    FTarget = nullptr;
}

bool TWidgetDropControl::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != EventWidget() || !FTarget) return QObject::eventFilter(Watched, Event);
    const QEvent::Type type = Event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return QObject::eventFilter(Watched, Event);
    // No exception may leave an event handler; the drop target answers its own failures already.
    try {
        if (type == QEvent::DragLeave) {
            FTarget->DragLeave();
            Event->accept();
            return true;
        }
        auto* drop = static_cast<QDropEvent*>(Event);
        const uint32_t keyState = KeyStateOfDropEvent(drop);
        const QPoint screen = EventWidget()->mapToGlobal(drop->position().toPoint());
        uint32_t effect = uint32_t(drop->possibleActions()) & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        HRESULT result = S_OK;
        // Another program's drag (no source here) has its data on the X drag selection.
        const auto dataObject = [drop] {
            auto data = std::make_shared<TMimeDataObject>(drop->mimeData());
            if (!drop->source()) data->SetXSelection("XdndSelection");
            return data;
        };
        if (type == QEvent::DragEnter) {
            result = FTarget->DragEnter(dataObject(), keyState, screen, effect);
            // Accepted in any case, so that moves (with other keys) and the leave keep coming.
            static_cast<QDragEnterEvent*>(drop)->accept();
            const Qt::DropAction action = DropActionOfEffect(effect, drop->proposedAction());
            if (Succeeded(result) && action != Qt::IgnoreAction) drop->setDropAction(action);
            return true;
        }
        if (type == QEvent::DragMove) {
            result = FTarget->DragOver(keyState, screen, effect);
        } else {
            // The source's data lives only as long as this event: the drop reads everything now.
            result = FTarget->Drop(dataObject(), keyState, screen, effect);
        }
        const Qt::DropAction action = DropActionOfEffect(effect, drop->proposedAction());
        if (Succeeded(result) && action != Qt::IgnoreAction) {
            drop->setDropAction(action);
            drop->accept();
        } else {
            drop->ignore();
        }
    } catch (...) {
        HandleEventException();
        Event->ignore();
    }
    return true;
}
