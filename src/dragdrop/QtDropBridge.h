// Widgets as drop-target controls: Qt's drag events on a widget become the drop target's enter, over,
// leave and drop, with the key state, the screen point and the source's effects; the target's answer
// becomes Qt's drop action. Scroll areas scroll through their scroll bars.
#pragma once

#include "DropTarget.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QDropEvent;

class TWidgetDropControl : public QObject, public TDropTargetControl {
public:
    // The control of a widget, made on first use and gone with the widget.
    static TWidgetDropControl* Of(QWidget* Widget);

    QWidget* Widget() const { return FWidget; }
    QPoint ScreenToClient(const QPoint& ScreenPoint) const override;
    QPoint ClientToScreen(const QPoint& ClientPoint) const override;
    TRect ClientRect() const override;
    bool ContainsControl(const TDropTargetControl* Control) const override;
    bool ContainsScreenPoint(const QPoint& ScreenPoint) const override;
    TScrollBarKinds ScrollBars() const override;
    TScrollInfo GetScrollInfo(TScrollBarKind Kind) const override;
    void ScrollLine(TScrollBarKind Kind, bool Forward) override;
    QSize ScrollArrowSize() const override;
    void Attach(TCustomDropTarget* Target) override;
    void Detach(TCustomDropTarget* Target) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    explicit TWidgetDropControl(QWidget* Widget);
    ~TWidgetDropControl() override;
    // The widget that receives the drag events: a scroll area's viewport.
    QWidget* EventWidget() const;
    QAbstractScrollArea* ScrollArea() const;

    QWidget* FWidget;
    QPointer<TCustomDropTarget> FTarget;
    bool FOldAcceptDrops = false;
};

// The key state of a drag event.
uint32_t KeyStateOfDropEvent(const QDropEvent* Event);
// Qt's single drop action for an effect: the proposed action when allowed, else copy, move, link.
Qt::DropAction DropActionOfEffect(uint32_t Effect, Qt::DropAction Proposed);
