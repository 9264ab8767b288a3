#include "DockDragSizes.h"

#include "koDockForm.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>

TDockDragSizes::TDockDragSizes(QMainWindow* Host, const std::vector<TDockForm*>& Forms) : FHost(Host)
{
    for (TDockForm* form : Forms) Add(form);
    // The bars between docked panes belong to the host itself: a press on them reaches the host, not a pane.
    if (Host) Host->installEventFilter(this);
}

TDockDragSizes::~TDockDragSizes()
{
    if (FHost) FHost->removeEventFilter(this);
}

void TDockDragSizes::Add(TDockForm* Form)
{
    if (Form) FPanes.push_back({Form, {}});
}

bool TDockDragSizes::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != FHost) return false;
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            FDragging = true;
            for (TPane& pane : FPanes)
                if (pane.Form) pane.Before = pane.Form->size();
        }
        break;
    case QEvent::MouseButtonRelease:
        // The host moves the bar on this event (after the filter): sizes are read once it has.
        if (FDragging && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            FDragging = false;
            QMetaObject::invokeMethod(this, [this] { DragEnded(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

void TDockDragSizes::DragEnded()
{
    if (!FHost) return;
    if (QLayout* layout = FHost->layout()) layout->activate();
    for (const TPane& pane : FPanes) {
        TDockForm* form = pane.Form;
        if (!form || !form->isVisibleTo(FHost) || !pane.Before.isValid()) continue;
        if (form->width() != pane.Before.width()) form->SetUndockWidth(form->width());
        if (form->height() != pane.Before.height()) form->SetUndockHeight(form->height());
    }
}
