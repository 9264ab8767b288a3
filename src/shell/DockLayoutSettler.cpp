/*
 * Fits a saved dock layout again after each resize of its host, until the host reaches the target
 * size or the person gives input in its window. The resize is handled through a queued call so
 * that the host's layout has already run, and FPosted keeps at most one such call pending.
 */
#include "DockLayoutSettler.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>

TDockLayoutSettler::TDockLayoutSettler(QMainWindow* Host, QSize TargetSize, std::function<void()> OnResized)
    : FHost(Host), FTargetSize(TargetSize), FOnResized(std::move(OnResized))
{
    Host->installEventFilter(this);
    // Key and mouse events go to the widget under focus or the pointer rather than to the host, so
    // only an application-wide filter sees them.
    qApp->installEventFilter(this);
}

TDockLayoutSettler::~TDockLayoutSettler() { Stop(); }

void TDockLayoutSettler::Stop()
{
    if (!FActive) return;
    FActive = false;
    if (FHost) FHost->removeEventFilter(this);
    qApp->removeEventFilter(this);
}

bool TDockLayoutSettler::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!FActive || !FHost) return false;
    switch (Event->type()) {
    case QEvent::Resize:
        if (Watched == FHost && !FPosted) {
            // The host's own layout hears of the resize after this filter: fit the layout once it has.
            FPosted = true;
            QMetaObject::invokeMethod(this, [this] { HostResized(); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        if (auto* widget = qobject_cast<QWidget*>(Watched); widget && widget->window() == FHost->window()) Stop();
        break;
    default:
        break;
    }
    return false;
}

void TDockLayoutSettler::HostResized()
{
    FPosted = false;
    if (!FActive || !FHost) return;
    if (FOnResized) FOnResized();
    if (FHost && FHost->size() == FTargetSize) Stop();
}
