// Keeps the sizes a person gives the docked panes by dragging the bars between them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <vector>

class QMainWindow;
class TDockForm;

// Realigning a dock layout (after Open, Revert, a pane shown or hidden) gives each pane the size it keeps
// to come back to (its undock width and height). A bar between panes dragged by the person is the size
// the person wants: once the drag ends, each pane whose width or height it changed keeps that one, so the
// next realignment leaves it where it was dragged. Sizes the drag did not change stay as they were.
class TDockDragSizes : public QObject {
public:
    // Forms: the panes whose sizes are kept (not the host's central one); they outlive this object or
    // are forgotten when they go.
    TDockDragSizes(QMainWindow* Host, const std::vector<TDockForm*>& Forms);
    ~TDockDragSizes() override;
    TDockDragSizes(const TDockDragSizes&) = delete;
    TDockDragSizes& operator=(const TDockDragSizes&) = delete;

    void Add(TDockForm* Form);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TPane {
        QPointer<TDockForm> Form;
        QSize Before; // its size when the drag began
    };
    void DragEnded();

    QPointer<QMainWindow> FHost;
    std::vector<TPane> FPanes;
    bool FDragging = false;
};
