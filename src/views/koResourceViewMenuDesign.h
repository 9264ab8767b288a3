// What the menu bar does apart from drawing: which menus are open, which client is selected, the keys of
// the bar and of its pop-up menus, mouse tracking, the context-menu actions and item drag. No widgets:
// the bar's widgets show this state and hand it their input.
#pragma once

#include "koResourceViewMenuClients.h"

#include <QString>
#include <Qt>

#include <functional>
#include <vector>

// Names of the edits the bar makes, told with each modification (they name undo steps).
extern const char* const SMenuAddItem;
extern const char* const SMenuAddSubMenu;
extern const char* const SMenuDeleteItem;
extern const char* const SMenuMoveItem;

// Who is told of the bar's edits and selections while it is designed (the menu view).
class IActionBarDesigner {
public:
    virtual ~IActionBarDesigner() = default;
    // The clients changed; Action names the edit.
    virtual void Modified(const QString& Action) = 0;
    // The selected client changed; nullptr: nothing is selected.
    virtual void SelectionChanged(TActionClientItemEx* Client) = 0;
    // Every menu closed.
    virtual void MenuLoopEnded() = 0;
};

// A place where a dragged client may go: before the client at Index of Clients (Index == Count: at the end).
struct TMenuDropTarget {
    TActionClientsEx* Clients = nullptr;
    int Index = -1;
};

class TMenuBarController {
public:
    explicit TMenuBarController(TActionManagerEx* Manager) : FManager(Manager) {}

    TActionManagerEx* Manager() const { return FManager; }
    TActionClientsEx* BarClients() const { return FManager->Items(); }
    bool DesignMode() const { return FManager->DesignMode(); }
    void SetDesigner(IActionBarDesigner* Value) { FDesigner = Value; }
    // Asked before a client with sub-clients is deleted; without an answer the deletion goes ahead.
    std::function<bool(TActionClientItemEx* Client)> OnConfirmDelete;
    // The state changed: the widgets lay out and paint again.
    std::function<void()> OnChanged;

    // The clients whose sub-menus are open, from the bar down; empty when no menu is open.
    const std::vector<TActionClientItemEx*>& OpenPath() const { return FOpenPath; }
    bool Tracking() const { return !FOpenPath.empty(); }
    bool IsOpen(const TActionClientItemEx* Client) const;
    TActionClientItemEx* Selected() const { return FSelected; }
    // Forgets every client: the clients are about to be rebuilt. Nothing is told.
    void Reset();

    // Selects Client (nullptr: none), opening the menus that hold it; OpenOwn also opens its own.
    void Select(TActionClientItemEx* Client, bool OpenOwn = false);
    // Opens the menus down to Client's own (when it has sub-clients) without selecting anything.
    void OpenMenu(TActionClientItemEx* Client);
    // Closes every menu; the selection stays.
    void CloseMenus();

    // --- input
    // A key pressed; false when the bar has no use for it.
    bool KeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    // Keys the bar takes for itself before window shortcuts see them.
    bool WantsKey(int Key, Qt::KeyboardModifiers Modifiers) const;
    // The left button on a client (nullptr: on the bar or a menu, but on no client).
    void Click(TActionClientItemEx* Client);
    // The pointer over a client: while a menu is open (or a drag runs) the menus follow it.
    void Hover(TActionClientItemEx* Client);

    // --- edits (design mode only; each tells the designer)
    // A new client "New item" in Clients: before Before, after it with After, or at the end without it.
    TActionClientItemEx* InsertClient(TActionClientsEx* Clients, TActionClientItemEx* Before, bool After);
    // Adds "New item" below Client (no sub-clients, no separator), opens its menu and selects the new one.
    TActionClientItemEx* AddSubClient(TActionClientItemEx* Client);
    // Moves Client one place (Delta -1 or 1) in its collection, wrapping round at the ends.
    void MoveClient(TActionClientItemEx* Client, int Delta);
    // Deletes Client (asking first when it has sub-clients) and selects a neighbour; false when declined.
    bool DeleteClient(TActionClientItemEx* Client);
    // The context menu's actions, opened on Client, or on the bar or menu that shows Clients when
    // Client is nullptr.
    bool CanAddSubMenu(TActionClientsEx* Clients, TActionClientItemEx* Client) const;
    void ContextAddItem(TActionClientsEx* Clients, TActionClientItemEx* Client);
    void ContextAddSubMenu(TActionClientsEx* Clients, TActionClientItemEx* Client);
    void ContextDeleteItem(TActionClientItemEx* Client);

    // --- item drag
    void BeginDrag(TActionClientItemEx* Client);
    TActionClientItemEx* DragClient() const { return FDragClient; }
    // Whether Target can take the dragged client (never into itself or below itself).
    bool AcceptsDrop(const TMenuDropTarget& Target) const;
    // Drops the client: an accepted target moves it there, anything else changes nothing.
    void EndDrag(const TMenuDropTarget& Target);

private:
    // The collection whose keys apply: the selected client's, else the deepest open menu's, else the bar's.
    TActionClientsEx* KeyContext() const;
    // The editing keys, in the bar or a menu showing Clients; false when the key edits nothing.
    bool DesignKey(TActionClientsEx* Clients, TActionClientItemEx* Selected, int Key, Qt::KeyboardModifiers Modifiers);
    bool BarKey(int Key, Qt::KeyboardModifiers Modifiers);
    bool PopupKey(TActionClientsEx* Menu, int Key, Qt::KeyboardModifiers Modifiers);
    // Moves the selection along the bar (Delta -1 or 1); an open menu follows to the new client.
    void StepOnBar(TActionClientItemEx* From, int Delta);
    void StepInMenu(TActionClientsEx* Menu, TActionClientItemEx* From, int Delta);
    // Closes the menu that shows Client's sub-clients and those below it.
    void CloseMenuOf(TActionClientItemEx* Client);
    void SetOpenPath(TActionClientItemEx* Deepest);
    void SetSelected(TActionClientItemEx* Client);
    void Modified(const QString& Action);
    void Changed();

    TActionManagerEx* FManager;
    IActionBarDesigner* FDesigner = nullptr;
    std::vector<TActionClientItemEx*> FOpenPath;
    TActionClientItemEx* FSelected = nullptr;
    TActionClientItemEx* FDragClient = nullptr;
};

// The first or last visible client of a collection; nullptr when none is visible.
TActionClientItemEx* FirstVisibleClient(TActionClientsEx* Clients);
TActionClientItemEx* LastVisibleClient(TActionClientsEx* Clients);
