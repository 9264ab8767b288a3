/*
 * Watches X11 native events for the destruction of the watched widget's own window while Qt still
 * holds its id, then calls OnGone from a zero-delay timer on that widget. The filter is on the
 * application for the watch's whole lifetime and never consumes an event.
 */
#include "WindowGoneWatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb.h>

TWindowGoneWatch::TWindowGoneWatch(QWidget& Window, std::function<void()> OnGone) : FWindow(&Window), FOnGone(std::move(OnGone))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TWindowGoneWatch::~TWindowGoneWatch()
{
    // The application may already be gone when the watch is destroyed after it.
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool TWindowGoneWatch::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*)
{
    if (EventType != "xcb_generic_event_t" || !FWindow) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    // The high bit marks an event sent by another client, so masking it counts those as well.
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    // Qt's own destruction of the window forgets its id first: an id still held was taken from outside.
    if (destroyed->window != destroyed->event || !FWindow->testAttribute(Qt::WA_WState_Created) ||
        FWindow->internalWinId() != WId(destroyed->window))
        return false;
    // With the widget as the timer's context, the call is dropped if the widget is deleted first.
    QTimer::singleShot(0, FWindow.data(), [this] {
        if (FOnGone) FOnGone();
    });
    return false;
}
