/*
 * Draws and runs a menu bar and its cascading pop-up menus from the clients of a
 * TMenuBarController. The bar lays out its top-level clients in wrapped rows, and SyncPopups keeps
 * one TXPStylePopupMenuEx per client on the controller's open path, each a child of the host
 * widget placed beside its owner. Mouse events from the bar and from every pop-up go to the bar's
 * MousePress, MouseMove and MouseRelease, which hit-test the topmost pop-up first and pass clicks,
 * hovers and drags on to the controller. In design mode a press that moves past the start-drag
 * distance begins a drag: the bar grabs the mouse and tracks a drop target, a collection and an
 * insertion index, which the bar and the pop-ups paint as a mark.
 */
#include "koResourceViewMenuBar.h"

#include "platform/Exceptions.h"
#include "shell/koCursorService.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace {

// The bar's height before it sizes itself to its clients.
constexpr int DesignBarHeight = 29;
constexpr int MinBarHeight = 20;
constexpr int BarMargin = 2;
constexpr int BarItemPadding = 8;
constexpr int BarSeparatorWidth = 8;

// The colour of the drop mark, shared by the bar and the pop-ups.
QColor DropMarkColor() { return QColor(0, 0, 0x80); }

void ShowDragCursor(bool Accepted)
{
    // The named accept or reject drag cursor is asked for, with crDrag or crNoDrop passed
    // alongside.
    ScreenCursors().SetCursor(CursorService()->GetCursor(Accepted ? QStringLiteral("MENU_DRAG") : QStringLiteral("MENU_DRAG_REJECT"),
                                                         Accepted ? crDrag : crNoDrop));
}

} // namespace

TActionMainMenuBar::TActionMainMenuBar(TMenuBarController* Controller, QWidget* PopupHost, QWidget* Parent)
    : QWidget(Parent), FController(Controller), FPopupHost(PopupHost)
{
    setObjectName(QStringLiteral("ActionMainMenuBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking lets hovering without a button pressed reach MouseMove.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The bar's fixed font is also copied by every pop-up, so the bar and the menus measure text
    // alike.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    setMinimumHeight(MinBarHeight);
}

TActionMainMenuBar::~TActionMainMenuBar()
{
    // A bar destroyed during a drag puts the screen cursor back first.
    if (FDragging) ScreenCursors().SetCursor(crDefault);
    // The pop-ups are children of the host, not of the bar, so the bar deletes them itself.
    for (TXPStylePopupMenuEx* popup : FPopups) delete popup;
}

void TActionMainMenuBar::SetAutoSize(bool Value)
{
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    // updateGeometry makes the parent's layout read sizeHint again.
    updateGeometry();
}

std::vector<TActionMainMenuBar::TItemRect> TActionMainMenuBar::Layout(int Width) const
{
    std::vector<TItemRect> rects;
    const QFontMetrics fm(font());
    // Each row is the font's height plus 7 pixels.
    const int height = fm.height() + 7;
    int x = BarMargin;
    int y = BarMargin;
    TActionClientsEx* clients = FController->BarClients();
    for (int i = 0; i < clients->Count(); ++i) {
        TActionClientItemEx* client = (*clients)[i];
        if (!client->Visible()) continue;
        // A separator is 8 pixels wide; a caption is its text without '&' plus 8 pixels on each
        // side.
        const int w = client->Separator() ? BarSeparatorWidth
                                          : fm.horizontalAdvance(QString(client->Caption()).remove(QLatin1Char('&'))) + 2 * BarItemPadding;
        // Bars wrap their clients into rows, as menu bars do on narrow windows.
        if (x + w > Width - BarMargin && x > BarMargin) {
            x = BarMargin;
            y += height;
        }
        // Invisible clients get no rect, so the list holds only what is drawn.
        rects.push_back({client, QRect(x, y, w, height)});
        x += w;
    }
    return rects;
}

int TActionMainMenuBar::NeededHeight() const
{
    const std::vector<TItemRect> rects = Layout(width());
    if (rects.empty()) return DesignBarHeight;
    // E.g. a font 13 pixels high gives one row from y 2 with height 20, bottom() 21, so the bar
    // needs 21 + 1 + 2 + 1 = 25 pixels; an empty bar keeps 29.
    return std::max(MinBarHeight, rects.back().Rect.bottom() + 1 + BarMargin + 1);
}

QSize TActionMainMenuBar::sizeHint() const { return QSize(320, FAutoSize ? NeededHeight() : DesignBarHeight); }

QSize TActionMainMenuBar::minimumSizeHint() const { return QSize(0, MinBarHeight); }

QRect TActionMainMenuBar::ClientRect(const TActionClientItemEx* Client) const
{
    for (const TItemRect& r : Layout(width()))
        if (r.Client == Client) return r.Rect;
    // A null rect for a client not laid out on the bar: invisible, or not one of the bar's
    // clients.
    return {};
}

QWidget* TActionMainMenuBar::ControlOf(const TActionClientItemEx* Client, QRect* Rect) const
{
    // A bar client is on the bar only when it has a rect; any other client is found in the visible
    // pop-up opened for its parent, and nullptr means no control shows it.
    if (!Client) return nullptr;
    if (Client->Collection() == FController->BarClients()) {
        const QRect r = ClientRect(Client);
        if (Rect) *Rect = r;
        return r.isEmpty() ? nullptr : const_cast<TActionMainMenuBar*>(this);
    }
    for (TXPStylePopupMenuEx* popup : FPopups)
        if (popup->isVisible() && popup->ParentClient() == Client->ParentItem()) {
            if (Rect) *Rect = popup->ClientRect(Client);
            return popup;
        }
    return nullptr;
}

TMenuHit TActionMainMenuBar::HitAt(const QPoint& Global) const
{
    // Pop-ups are walked from the last opened, which SyncPopups raises above the others, so the
    // top one takes the point.
    for (auto it = FPopups.rbegin(); it != FPopups.rend(); ++it) {
        TXPStylePopupMenuEx* popup = *it;
        if (!popup->isVisible()) continue;
        const QPoint pos = popup->mapFromGlobal(Global);
        if (!popup->rect().contains(pos)) continue;
        // A point inside a pop-up but on no entry still hits that pop-up's collection, with no
        // client.
        TMenuHit hit{popup, popup->Clients(), nullptr, false};
        hit.Client = popup->ClientAt(pos, &hit.After);
        return hit;
    }
    const QPoint pos = mapFromGlobal(Global);
    if (!rect().contains(pos)) return {};
    TMenuHit hit{const_cast<TActionMainMenuBar*>(this), FController->BarClients(), nullptr, false};
    // The rects do not overlap, so at most one contains the point; After is set for its right
    // half.
    for (const TItemRect& r : Layout(width()))
        if (r.Rect.contains(pos)) {
            hit.Client = r.Client;
            hit.After = pos.x() >= r.Rect.center().x();
        }
    return hit;
}

TMenuDropTarget TActionMainMenuBar::DropTargetAt(const QPoint& Global) const
{
    const TMenuHit hit = HitAt(Global);
    if (!hit.Control) return {};
    // E.g. the right half of the client at index 2 gives index 3; a point on no client gives the
    // end of the collection, and no control gives an empty target.
    if (hit.Client) return {hit.Clients, hit.Client->Index() + (hit.After ? 1 : 0)};
    return {hit.Clients, hit.Clients->Count()};
}

void TActionMainMenuBar::SyncPopups()
{
    if (FAutoSize && height() != NeededHeight()) updateGeometry();
    const std::vector<TActionClientItemEx*>& path = FController->OpenPath();
    size_t keep = 0;
    while (keep < FPopups.size() && keep < path.size() && FPopups[keep]->ParentClient() == path[keep]) ++keep;
    // A menu may be going away inside its own mouse handler: hide it now, free it later.
    for (size_t i = keep; i < FPopups.size(); ++i) {
        FPopups[i]->hide();
        FPopups[i]->deleteLater();
    }
    FPopups.resize(keep);
    QWidget* host = FPopupHost;
    // Without a host the pop-ups are only trimmed; none are created or moved.
    if (!host) return;
    for (size_t i = keep; i < path.size(); ++i) FPopups.push_back(new TXPStylePopupMenuEx(this, path[i], host));
    const QRect area = host->rect();
    for (size_t i = 0; i < FPopups.size(); ++i) {
        TXPStylePopupMenuEx* popup = FPopups[i];
        // Kept pop-ups are measured again too, so a changed entry resizes its menu.
        popup->Measure();
        const QSize size = popup->size();
        QPoint at;
        if (i == 0) {
            const QRect r = ClientRect(popup->ParentClient());
            // The first pop-up opens 1 pixel below its bar client and is pushed left to fit the
            // host's width.
            at = mapTo(host, r.bottomLeft() + QPoint(0, 1));
            if (at.x() + size.width() > area.right()) at.setX(std::max(0, area.right() + 1 - size.width()));
        } else {
            TXPStylePopupMenuEx* owner = FPopups[i - 1];
            const QRect r = owner->ClientRect(popup->ParentClient());
            // A sub-menu overlaps its owner's right edge by 2 pixels and starts 3 pixels above its
            // parent entry.
            at = QPoint(owner->geometry().right() - 2, owner->y() + r.top() - 3);
            // No room on the right: open to the left of the owner, as menus do at the screen's edge.
            if (at.x() + size.width() > area.right()) at.setX(std::max(0, owner->x() - size.width() + 2));
        }
        // A pop-up that would pass the host's bottom is moved up, but never above 0.
        if (at.y() + size.height() > area.bottom()) at.setY(std::max(0, area.bottom() + 1 - size.height()));
        popup->move(at);
        popup->show();
        // Each later pop-up is raised after its owner, so the newest is on top, the order HitAt
        // walks.
        popup->raise();
        popup->update();
    }
}

void TActionMainMenuBar::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // When the bar sizes itself, a resize to another height than it needs asks the layout again.
    if (FAutoSize && height() != NeededHeight()) updateGeometry();
}

void TActionMainMenuBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    // The bottom edge only.
    p.setPen(palette().mid().color());
    p.drawLine(0, height() - 1, width(), height() - 1);
    const bool design = FController->DesignMode();
    for (const TItemRect& r : Layout(width())) {
        TActionClientItemEx* client = r.Client;
        if (client->Separator()) {
            p.setPen(palette().mid().color());
            p.drawLine(r.Rect.center().x(), r.Rect.top() + 3, r.Rect.center().x(), r.Rect.bottom() - 3);
            p.setPen(palette().light().color());
            p.drawLine(r.Rect.center().x() + 1, r.Rect.top() + 3, r.Rect.center().x() + 1, r.Rect.bottom() - 3);
        } else {
            QStyleOptionMenuItem opt;
            opt.initFrom(this);
            opt.menuItemType = QStyleOptionMenuItem::Normal;
            opt.checkType = QStyleOptionMenuItem::NotCheckable;
            opt.text = client->Caption();
            opt.rect = r.Rect;
            opt.menuRect = rect();
            opt.state = QStyle::State_None;
            if (client->Enabled()) opt.state |= QStyle::State_Enabled;
            else opt.palette.setCurrentColorGroup(QPalette::Disabled);
            const bool open = FController->IsOpen(client);
            // An open client is drawn selected and sunken; the selected client only selected.
            if (open || client == FController->Selected()) opt.state |= QStyle::State_Selected;
            if (open) opt.state |= QStyle::State_Sunken;
            if (client->Default()) opt.font.setBold(true);
            p.setFont(opt.font);
            style()->drawControl(QStyle::CE_MenuBarItem, &opt, &p, this);
        }
        // In design mode the selected client also gets a 1-pixel frame in the design focus colour.
        if (design && client == FController->Selected()) {
            p.setPen(QPen(FColorMap.DesignFocus, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.Rect.adjusted(0, 0, -1, -1));
        }
    }
    // The mark is drawn only while a drag points into the bar's own clients and the controller
    // accepts the drop there.
    if (FDragging && FDropTarget.Clients == FController->BarClients() && FController->AcceptsDrop(FDropTarget)) {
        const std::vector<TItemRect> rects = Layout(width());
        QRect mark;
        for (const TItemRect& r : rects)
            if (r.Client->Index() == FDropTarget.Index) mark = QRect(r.Rect.left() - 1, r.Rect.top(), 2, r.Rect.height());
        if (mark.isNull() && !rects.empty())
            mark = QRect(rects.back().Rect.right(), rects.back().Rect.top(), 2, rects.back().Rect.height());
        if (rects.empty()) mark = QRect(BarMargin, BarMargin, 2, height() - 2 * BarMargin);
        p.fillRect(mark, DropMarkColor());
    }
}

bool TActionMainMenuBar::event(QEvent* Event)
{
    if (Event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Accepting the shortcut override makes Qt deliver the key as a key press to this widget
        // instead of firing a shortcut, for every key the controller wants.
        if (FController->WantsKey(key->key(), key->modifiers())) {
            Event->accept();
            return true;
        }
    }
    return QWidget::event(Event);
}

void TActionMainMenuBar::keyPressEvent(QKeyEvent* Event)
{
    bool handled = false;
    GuardedCall([&] { handled = FController->KeyDown(Event->key(), Event->modifiers()); });
    // An ignored key goes on to the parent widget.
    if (handled) Event->accept();
    else Event->ignore();
}

void TActionMainMenuBar::mousePressEvent(QMouseEvent* Event)
{
    // The global position lets the same handlers serve the pop-ups, which forward their events
    // here.
    MousePress(Event->button(), Event->globalPosition().toPoint());
}

void TActionMainMenuBar::mouseMoveEvent(QMouseEvent* Event)
{
    MouseMove(Event->buttons(), Event->globalPosition().toPoint());
}

void TActionMainMenuBar::mouseReleaseEvent(QMouseEvent* Event)
{
    MouseRelease(Event->button(), Event->globalPosition().toPoint());
}

void TActionMainMenuBar::leaveEvent(QEvent*)
{
    // The hover is cleared only while no drag runs and the controller is not tracking the open
    // menus.
    if (!FDragging && !FController->Tracking()) GuardedCall([this] { FController->Hover(nullptr); });
}

void TActionMainMenuBar::contextMenuEvent(QContextMenuEvent* Event)
{
    // Context menus exist only in design mode and only when OnContextPopup is set.
    if (!FController->DesignMode() || !OnContextPopup) return;
    QPoint global = Event->globalPos();
    TMenuHit hit;
    if (Event->reason() == QContextMenuEvent::Keyboard) {
        // The keyboard's menu shows at the selected client's corner.
        QRect r;
        // From the keyboard the menu opens at the selected client's top-left corner, hit-tested 1
        // pixel inside it; with no visible selection it opens for the bar with no client.
        if (QWidget* control = ControlOf(FController->Selected(), &r)) {
            global = control->mapToGlobal(r.topLeft());
            hit = HitAt(global + QPoint(1, 1));
        } else hit = {this, FController->BarClients(), nullptr, false};
    } else hit = HitAt(global);
    if (!hit.Control) return;
    Event->accept();
    GuardedCall([&] {
        // Right-clicking a client selects it first, keeping it open if it already was, so the
        // context actions act on what is shown selected.
        if (hit.Client && hit.Client != FController->Selected()) FController->Select(hit.Client, FController->IsOpen(hit.Client));
        OnContextPopup(hit.Clients, hit.Client, global);
    });
}

void TActionMainMenuBar::MousePress(Qt::MouseButton Button, const QPoint& Global)
{
    if (Button != Qt::LeftButton) return;
    GuardedCall([&] {
        // In design mode the press gives the bar the focus, so keys reach it even when the press
        // was on a pop-up.
        if (FController->DesignMode()) setFocus(Qt::MouseFocusReason);
        const TMenuHit hit = HitAt(Global);
        // The pressed client and point are kept for MouseMove to start a drag.
        FPressClient = hit.Client;
        FPressPoint = Global;
        // Three cases: a client gets a click; the bar's empty area gets a click on no client plus
        // OnEmptyClick; a point outside every menu gets a click on no client. A pop-up's empty
        // area does nothing.
        if (hit.Client) FController->Click(hit.Client);
        else if (hit.Control == this) {
            FController->Click(nullptr);
            if (OnEmptyClick) OnEmptyClick();
        } else if (!hit.Control) FController->Click(nullptr);
    });
}

void TActionMainMenuBar::MouseMove(Qt::MouseButtons Buttons, const QPoint& Global)
{
    GuardedCall([&] {
        // A drag starts only in design mode, with the left button held since a press on a client,
        // once the mouse has moved at least the platform's start-drag distance (Manhattan length)
        // from the press.
        if ((Buttons & Qt::LeftButton) && FPressClient && !FDragging && FController->DesignMode() &&
            (Global - FPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            FDragging = true;
            // The menu that took the press may close while the drag runs: the bar takes the mouse.
            grabMouse();
            FController->BeginDrag(FPressClient);
        }
        if (FDragging) {
            UpdateDrag(Global);
            return;
        }
        // Hover follows the mouse only with no button held.
        if (Buttons != Qt::NoButton) return;
        const TMenuHit hit = HitAt(Global);
        if (hit.Control) FController->Hover(hit.Client);
    });
}

void TActionMainMenuBar::MouseRelease(Qt::MouseButton Button, const QPoint& Global)
{
    if (Button != Qt::LeftButton) return;
    // The pressed client is dropped on every left release, so the next move cannot start a drag
    // from it.
    FPressClient = nullptr;
    if (!FDragging) return;
    GuardedCall([&] {
        // The controller gets the target after the grab, the mark and the cursor are reset.
        const TMenuDropTarget target = DropTargetAt(Global);
        FDragging = false;
        releaseMouse();
        FDropTarget = {};
        ScreenCursors().SetCursor(crDefault);
        FController->EndDrag(target);
    });
}

void TActionMainMenuBar::CancelDrag()
{
    FPressClient = nullptr;
    if (!FDragging) return;
    FDragging = false;
    releaseMouse();
    FDropTarget = {};
    ScreenCursors().SetCursor(crDefault);
    // An empty target tells the controller the drag ended with no drop.
    FController->EndDrag({});
}

void TActionMainMenuBar::UpdateDrag(const QPoint& Global)
{
    const TMenuHit hit = HitAt(Global);
    // A client under the mouse during a drag is hovered as on a plain move.
    if (hit.Client) FController->Hover(hit.Client);
    FDropTarget = DropTargetAt(Global);
    ShowDragCursor(FController->AcceptsDrop(FDropTarget));
    // The bar and every pop-up repaint, so the old mark goes and the new one shows wherever it is.
    update();
    for (TXPStylePopupMenuEx* popup : FPopups) popup->update();
}

// ---------------------------------------------------------------------------------------------------
// TXPStylePopupMenuEx

namespace {

QStyleOptionMenuItem MenuItemOption(const QWidget* Menu, const TActionClientItemEx* Client, const QFont& Font)
{
    QStyleOptionMenuItem opt;
    opt.initFrom(Menu);
    opt.font = Font;
    if (Client->Default()) opt.font.setBold(true);
    // Room for a check mark is reserved for every entry, checked or not.
    opt.menuHasCheckableItems = true;
    opt.checkType = Client->Checked() ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    opt.checked = Client->Checked();
    opt.state = QStyle::State_None;
    if (Client->Enabled()) opt.state |= QStyle::State_Enabled;
    else opt.palette.setCurrentColorGroup(QPalette::Disabled);
    if (Client->Separator()) opt.menuItemType = QStyleOptionMenuItem::Separator;
    else {
        opt.menuItemType = Client->IsPopup() ? QStyleOptionMenuItem::SubMenu : QStyleOptionMenuItem::Normal;
        opt.text = Client->Caption();
        const QString shortcut = ShortCutToText(Client->ShortCut());
        // The shortcut follows a tab in the text; Measure and the style split it out again.
        if (!shortcut.isEmpty()) opt.text += QLatin1Char('\t') + shortcut;
    }
    return opt;
}

} // namespace

// The pop-up is a child of the host, not of the bar, and uses the bar's font.
TXPStylePopupMenuEx::TXPStylePopupMenuEx(TActionMainMenuBar* Bar, TActionClientItemEx* ParentClient, QWidget* Host)
    : QWidget(Host), FBar(Bar), FParentClient(ParentClient)
{
    setObjectName(QStringLiteral("PopupMenu"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFont(Bar->font());
}

void TXPStylePopupMenuEx::Measure()
{
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const int hmargin = style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, this);
    const int vmargin = style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, this);
    TActionClientsEx* clients = Clients();
    FTabWidth = 0;
    int width = 0;
    std::vector<QSize> sizes;
    for (int i = 0; i < clients->Count(); ++i) {
        TActionClientItemEx* client = (*clients)[i];
        // An invisible client gets an empty size, so FRects stays aligned by index with the
        // collection.
        if (!client->Visible()) {
            sizes.emplace_back();
            continue;
        }
        const QStyleOptionMenuItem opt = MenuItemOption(this, client, font());
        const QFontMetrics fm(opt.font);
        QString text = opt.text;
        if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
            // FTabWidth is the widest shortcut text plus one line height, added to the width of
            // every entry.
            FTabWidth = std::max(FTabWidth, fm.horizontalAdvance(text.mid(tab + 1)) + fm.height());
            text.truncate(tab);
        }
        const QSize content(fm.horizontalAdvance(QString(text).remove(QLatin1Char('&'))), fm.height());
        const QSize size = style()->sizeFromContents(QStyle::CT_MenuItem, &opt, content, this);
        sizes.push_back(size);
        width = std::max(width, size.width());
    }
    FRects.clear();
    int y = frame + vmargin;
    const int x = frame + hmargin;
    width += FTabWidth;
    // Pop-ups are at least 60 pixels wide.
    width = std::max(width, 60);
    for (const QSize& size : sizes) {
        FRects.emplace_back(x, y, width, size.height());
        y += size.height();
    }
    // An empty pop-up shows the room of one entry: there its first one is added from the context menu.
    if (sizes.empty()) {
        QStyleOptionMenuItem room;
        room.initFrom(this);
        room.menuItemType = QStyleOptionMenuItem::Normal;
        y += style()->sizeFromContents(QStyle::CT_MenuItem, &room, QSize(0, QFontMetrics(font()).height()), this).height();
    }
    // The pop-up's size is the widest entry plus frame and margins on both sides, and the height
    // of all entries.
    resize(width + 2 * (frame + hmargin), y + frame + vmargin);
}

QRect TXPStylePopupMenuEx::ClientRect(const TActionClientItemEx* Client) const
{
    // Looks the client up by index in this pop-up's collection; an invisible client gets its empty
    // rect, and an unknown one a null rect.
    const int index = Client ? Clients()->IndexOf(Client) : -1;
    return index >= 0 && index < int(FRects.size()) ? FRects[size_t(index)] : QRect();
}

TActionClientItemEx* TXPStylePopupMenuEx::ClientAt(const QPoint& Pos, bool* After) const
{
    TActionClientsEx* clients = Clients();
    // Only the y position decides the entry; empty rects of invisible clients are skipped.
    for (size_t i = 0; i < FRects.size() && int(i) < clients->Count(); ++i) {
        const QRect& r = FRects[i];
        if (r.isEmpty() || Pos.y() < r.top() || Pos.y() > r.bottom()) continue;
        if (After) *After = Pos.y() >= r.center().y();
        return (*clients)[int(i)];
    }
    return nullptr;
}

void TXPStylePopupMenuEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    {
        QStyleOption frame;
        frame.initFrom(this);
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_PanelMenu, &frame, &p, this);
        style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &p, this);
    }
    TActionClientsEx* clients = Clients();
    TMenuBarController* controller = FBar->Controller();
    for (int i = 0; i < clients->Count() && i < int(FRects.size()); ++i) {
        TActionClientItemEx* client = (*clients)[i];
        if (!client->Visible()) continue;
        QStyleOptionMenuItem opt = MenuItemOption(this, client, font());
        opt.rect = FRects[size_t(i)];
        opt.menuRect = rect();
        opt.reservedShortcutWidth = FTabWidth;
        opt.maxIconWidth = FMaxIconWidth;
        // Separators are never drawn highlighted.
        if (!client->Separator() && (client == controller->Selected() || controller->IsOpen(client)))
            opt.state |= QStyle::State_Selected;
        p.setFont(opt.font);
        style()->drawControl(QStyle::CE_MenuItem, &opt, &p, this);
        if (controller->DesignMode() && client == controller->Selected()) {
            p.setPen(QPen(FBar->ColorMap().DesignFocus, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
    }
    const TMenuDropTarget& target = FBar->ShownDropTarget();
    if (target.Clients == clients && controller->DragClient() && controller->AcceptsDrop(target) && !FRects.empty()) {
        // The index is capped at the rect count; a target past the last entry puts the mark below
        // the last rect.
        const int index = std::min(target.Index, int(FRects.size()));
        const int y = index < int(FRects.size()) ? FRects[size_t(index)].top() : FRects.back().bottom() + 1;
        p.fillRect(QRect(FRects.front().left(), y - 1, FRects.front().width(), 2), DropMarkColor());
    }
}

void TXPStylePopupMenuEx::mousePressEvent(QMouseEvent* Event)
{
    FBar->MousePress(Event->button(), Event->globalPosition().toPoint());
}

void TXPStylePopupMenuEx::mouseMoveEvent(QMouseEvent* Event)
{
    FBar->MouseMove(Event->buttons(), Event->globalPosition().toPoint());
}

void TXPStylePopupMenuEx::mouseReleaseEvent(QMouseEvent* Event)
{
    FBar->MouseRelease(Event->button(), Event->globalPosition().toPoint());
}

void TXPStylePopupMenuEx::contextMenuEvent(QContextMenuEvent* Event)
{
    // The bar finds the client under the point, whichever menu shows it.
    QCoreApplication::sendEvent(FBar, Event);
}
