// Notices when another program destroys the X window of a top-level widget (a window manager's forced
// close, `xdotool windowclose`): Qt keeps such a widget as if it were shown, so without this the program
// would run on with no window to close.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <functional>

class TWindowGoneWatch : public QAbstractNativeEventFilter {
public:
    // OnGone runs from the event loop, after the event that told of the loss has been handled.
    TWindowGoneWatch(QWidget& Window, std::function<void()> OnGone);
    ~TWindowGoneWatch() override;
    TWindowGoneWatch(const TWindowGoneWatch&) = delete;
    TWindowGoneWatch& operator=(const TWindowGoneWatch&) = delete;

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;

private:
    QPointer<QWidget> FWindow;
    std::function<void()> FOnGone;
};
