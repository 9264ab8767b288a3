// The menu bar and its pop-up menus as widgets: they draw the clients and the controller's state and
// hand it the mouse and the keys. Pop-up menus are panels inside the view, not windows of their own,
// so they never grab the pointer and show in the view's pictures.
#pragma once

#include "koResourceViewMenuDesign.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class TXPStylePopupMenuEx;

// Colours of the bar (the colour map of the platform's bars).
struct TXPColorMap {
    QColor HighlightColor{0xF7, 0xF6, 0xEE};
    QColor UnusedColor{0xF7, 0xF6, 0xEE};
    QColor BtnFrameColor{0x00, 0x00, 0x80};
    QColor DesignFocus{0x00, 0x00, 0x80};
};

// Where a point of the screen falls on the bar or an open menu.
struct TMenuHit {
    QWidget* Control = nullptr;            // the bar or a pop-up menu; nullptr: outside every menu
    TActionClientsEx* Clients = nullptr;   // the clients the control shows
    TActionClientItemEx* Client = nullptr; // the client under the point, if any
    bool After = false;                    // the point lies in the client's second half
};

class TActionMainMenuBar : public QWidget {
    Q_OBJECT

public:
    // PopupHost holds the pop-up menus (the view); it must contain the bar.
    TActionMainMenuBar(TMenuBarController* Controller, QWidget* PopupHost, QWidget* Parent = nullptr);
    ~TActionMainMenuBar() override;

    TMenuBarController* Controller() const { return FController; }
    bool TrackingMenu() const { return FController->Tracking(); }
    TXPColorMap& ColorMap() { return FColorMap; }
    // Grows to show every client once the bar has any.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // The height the clients need at the bar's width.
    int NeededHeight() const;
    // Lays the pop-up menus out again after the clients or the open menus changed.
    void SyncPopups();
    const std::vector<TXPStylePopupMenuEx*>& Popups() const { return FPopups; }

    TMenuHit HitAt(const QPoint& Global) const;
    // The client's rectangle in the bar; empty for a client not on the bar.
    QRect ClientRect(const TActionClientItemEx* Client) const;
    // The control showing Client, and its rectangle there; nullptr when no open menu shows it.
    QWidget* ControlOf(const TActionClientItemEx* Client, QRect* Rect = nullptr) const;
    // Where a drop at the point would go.
    TMenuDropTarget DropTargetAt(const QPoint& Global) const;
    // The drop place shown while an item is dragged.
    const TMenuDropTarget& ShownDropTarget() const { return FDropTarget; }

    // The context menu in design mode: the clients of the bar or menu under the point, the client there
    // (nullptr: none) and where to show it.
    std::function<void(TActionClientsEx* Clients, TActionClientItemEx* Client, const QPoint& Global)> OnContextPopup;
    // A click on the bar where there is no client.
    std::function<void()> OnEmptyClick;

    // Mouse input of the bar and of every pop-up menu, in screen coordinates.
    void MousePress(Qt::MouseButton Button, const QPoint& Global);
    void MouseMove(Qt::MouseButtons Buttons, const QPoint& Global);
    void MouseRelease(Qt::MouseButton Button, const QPoint& Global);
    // Ends a running drag without a drop.
    void CancelDrag();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    struct TItemRect {
        TActionClientItemEx* Client;
        QRect Rect;
    };
    std::vector<TItemRect> Layout(int Width) const;
    void UpdateDrag(const QPoint& Global);

    TMenuBarController* FController;
    QPointer<QWidget> FPopupHost;
    std::vector<TXPStylePopupMenuEx*> FPopups;
    TXPColorMap FColorMap;
    bool FAutoSize = false;
    // A press that may become a drag: the client and where it was pressed.
    TActionClientItemEx* FPressClient = nullptr;
    QPoint FPressPoint;
    bool FDragging = false;
    TMenuDropTarget FDropTarget;
};

// One open menu: the sub-clients of ParentClient, one below the other.
class TXPStylePopupMenuEx : public QWidget {
    Q_OBJECT

public:
    TXPStylePopupMenuEx(TActionMainMenuBar* Bar, TActionClientItemEx* ParentClient, QWidget* Host);
    TActionClientItemEx* ParentClient() const { return FParentClient; }
    TActionClientsEx* Clients() const { return FParentClient->Items(); }
    // The client at a point of the menu (nullptr: none), and whether the point is in its lower half.
    TActionClientItemEx* ClientAt(const QPoint& Pos, bool* After = nullptr) const;
    QRect ClientRect(const TActionClientItemEx* Client) const;
    // Measures the clients and takes the size they need.
    void Measure();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    TActionMainMenuBar* FBar;
    TActionClientItemEx* FParentClient;
    std::vector<QRect> FRects;
    int FTabWidth = 0;
    int FMaxIconWidth = 0;
};
