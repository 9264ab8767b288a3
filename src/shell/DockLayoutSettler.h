// Keeps a dock layout read at start-up until its host has the size the layout was saved at.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>

class QMainWindow;

// A window that opens maximized shows first at its normal size and is resized a moment later. A layout
// fitted into the smaller host and grown again does not give the panes back their saved sizes (a dock
// layout shrinks its panes by other rules than it grows them), and what is saved at exit drifts a little
// further every run. The settler watches the host meanwhile: after each resize, once the host has laid
// itself out, it calls OnResized so the saved layout is fitted again from the start. It stops when the host
// has TargetSize, or at the first key or mouse button pressed in the window: from then on the layout is
// the person's own.
class TDockLayoutSettler : public QObject {
public:
    TDockLayoutSettler(QMainWindow* Host, QSize TargetSize, std::function<void()> OnResized);
    ~TDockLayoutSettler() override;
    TDockLayoutSettler(const TDockLayoutSettler&) = delete;
    TDockLayoutSettler& operator=(const TDockLayoutSettler&) = delete;

    bool Active() const { return FActive; }
    void Stop();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void HostResized();

    QPointer<QMainWindow> FHost;
    QSize FTargetSize;
    std::function<void()> FOnResized;
    bool FActive = true;
    bool FPosted = false;
};
