/*
 * Keeps the menu bar's state apart from drawing: the chain of open pop-ups in FOpenPath, the
 * selected client and the dragged client. Keys, clicks, hovers, context actions and drops are
 * turned into changes of that state. KeyDown asks KeyContext which collection the key acts on and
 * sends it to BarKey or PopupKey, and each of these first offers the key to DesignKey. Each state
 * change ends in Changed, which fires OnChanged so the widgets repaint. Edits go through Modified,
 * which first tells the designer the edit's name; SetOpenPath and SetSelected report the menu
 * loop's end and selection changes to the designer in design mode.
 */
#include "koResourceViewMenuDesign.h"

#include <algorithm>

const char* const SMenuAddItem = "Add item";
const char* const SMenuAddSubMenu = "Add sub menu";
const char* const SMenuDeleteItem = "Delete menu item";
const char* const SMenuMoveItem = "Move menu item";

TActionClientItemEx* FirstVisibleClient(TActionClientsEx* Clients)
{
    // A null Clients fails the loop test at once, so the result is nullptr.
    for (int i = 0; Clients && i < Clients->Count(); ++i)
        if ((*Clients)[i]->Visible()) return (*Clients)[i];
    return nullptr;
}

TActionClientItemEx* LastVisibleClient(TActionClientsEx* Clients)
{
    // A null Clients starts the index at -1, so the loop never runs.
    for (int i = Clients ? Clients->Count() - 1 : -1; i >= 0; --i)
        if ((*Clients)[i]->Visible()) return (*Clients)[i];
    return nullptr;
}

namespace {

// The next visible client after From (Delta 1) or before it (Delta -1), wrapping round; from nothing the
// first or the last.
TActionClientItemEx* StepVisible(TActionClientsEx* Clients, TActionClientItemEx* From, int Delta)
{
    const int count = Clients->Count();
    if (count == 0) return nullptr;
    // Without From the start sits one step outside the range, so the first step lands on index 0
    // (Delta 1) or count-1 (Delta -1).
    int index = From ? From->Index() : (Delta > 0 ? -1 : count);
    // At most count steps, so every entry is tried once; if From is the only visible client, the
    // last step lands back on it and it is returned.
    for (int n = 0; n < count; ++n) {
        // Adding count keeps the sum non-negative before the modulo: with count 4, index 0 and
        // Delta -1 this gives (0-1+4)%4 = 3; index 3 with Delta 1 gives 0.
        index = (index + Delta + count) % count;
        if ((*Clients)[index]->Visible()) return (*Clients)[index];
    }
    // No client in the collection is visible.
    return nullptr;
}

} // namespace

bool TMenuBarController::IsOpen(const TActionClientItemEx* Client) const
{
    // Linear search of the open path; nullptr is never open.
    return Client && std::find(FOpenPath.begin(), FOpenPath.end(), Client) != FOpenPath.end();
}

void TMenuBarController::Reset()
{
    // Cleared directly rather than through SetOpenPath and SetSelected, so the designer gets
    // neither MenuLoopEnded nor SelectionChanged.
    FOpenPath.clear();
    FSelected = nullptr;
    FDragClient = nullptr;
}

void TMenuBarController::Changed()
{
    if (OnChanged) OnChanged();
}

void TMenuBarController::SetOpenPath(TActionClientItemEx* Deepest)
{
    // Taken before the path is cleared so that the change from some menus open to none open can be
    // seen.
    const bool wasTracking = Tracking();
    FOpenPath.clear();
    // Walks up from Deepest and keeps only pop-ups, inserting at the front so the path runs from
    // the bar down; a command as Deepest adds nothing itself, leaving its parent menus open.
    for (TActionClientItemEx* client = Deepest; client; client = client->ParentItem())
        if (client->IsPopup()) FOpenPath.insert(FOpenPath.begin(), client);
    // Sent only on the change from open to closed, and only while designing with a designer set.
    if (wasTracking && !Tracking() && DesignMode() && FDesigner) FDesigner->MenuLoopEnded();
}

void TMenuBarController::SetSelected(TActionClientItemEx* Client)
{
    // An unchanged selection sends no second SelectionChanged.
    if (Client == FSelected) return;
    FSelected = Client;
    if (DesignMode() && FDesigner) FDesigner->SelectionChanged(Client);
}

void TMenuBarController::Select(TActionClientItemEx* Client, bool OpenOwn)
{
    // Without OpenOwn only the menus holding Client open, so its own sub-menu stays closed;
    // nullptr closes everything. The path is set before the selection, so the designer hears
    // MenuLoopEnded before SelectionChanged.
    SetOpenPath(Client ? (OpenOwn ? Client : Client->ParentItem()) : nullptr);
    SetSelected(Client);
    Changed();
}

void TMenuBarController::OpenMenu(TActionClientItemEx* Client)
{
    SetOpenPath(Client);
    Changed();
}

void TMenuBarController::CloseMenus()
{
    SetOpenPath(nullptr);
    Changed();
}

// Opening only up to Client's parent closes Client's own menu and every menu below it, and leaves
// Client selected.
void TMenuBarController::CloseMenuOf(TActionClientItemEx* Client) { Select(Client, false); }

void TMenuBarController::Modified(const QString& Action)
{
    // The designer is told before the widgets repaint.
    if (FDesigner) FDesigner->Modified(Action);
    Changed();
}

// ---------------------------------------------------------------------------------------------------
// Keys

TActionClientsEx* TMenuBarController::KeyContext() const
{
    // An open pop-up without entries has nothing to step through: the keys act on the pop-up itself.
    if (FSelected && IsOpen(FSelected) && FSelected->HasItems()) return FSelected->Items();
    // The selected client's siblings.
    if (FSelected) return FSelected->Collection();
    // Nothing selected but menus open: the deepest open menu's entries.
    if (Tracking()) return FOpenPath.back()->Items();
    return BarClients();
}

bool TMenuBarController::WantsKey(int Key, Qt::KeyboardModifiers Modifiers) const
{
    // Alt combinations are never taken.
    if (Modifiers & Qt::AltModifier) return false;
    switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrows are always taken; with Ctrl they are the move and add keys of design mode.
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Escape:
        // Home, End and Escape matter only while designing or while a menu is open.
        return !(Modifiers & Qt::ControlModifier) && (DesignMode() || Tracking());
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Editing keys exist only in design mode.
        return DesignMode() && !(Modifiers & Qt::ControlModifier);
    default:
        return false;
    }
}

bool TMenuBarController::KeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (Modifiers & Qt::AltModifier) return false;
    TActionClientsEx* context = KeyContext();
    // Any collection other than the bar is a pop-up's entries.
    return context == BarClients() ? BarKey(Key, Modifiers) : PopupKey(context, Key, Modifiers);
}

bool TMenuBarController::DesignKey(TActionClientsEx* Clients, TActionClientItemEx* Selected, int Key,
                                   Qt::KeyboardModifiers Modifiers)
{
    if (!DesignMode()) return false;
    // Ctrl with the arrows along the menu moves the selected client; with the arrow across it (either
    // vertical arrow on the bar) gives it a first sub-client.
    const bool bar = Clients == BarClients();
    // The axis along the menu: horizontal on the bar, vertical in a pop-up.
    const int back = bar ? Qt::Key_Left : Qt::Key_Up;
    const int on = bar ? Qt::Key_Right : Qt::Key_Down;
    if ((Modifiers & Qt::ControlModifier) && Selected) {
        if (Key == back || Key == on) {
            // MoveClient wraps, so Ctrl+Left on the first bar client makes it the last.
            MoveClient(Selected, Key == back ? -1 : 1);
            return true;
        }
        const bool across = bar ? Key == Qt::Key_Up || Key == Qt::Key_Down : Key == Qt::Key_Right;
        // A separator or a client that already has sub-clients gets none here; the key then falls
        // through to the switch, which returns false, and the caller's navigation handles the
        // arrow.
        if (across && !Selected->HasItems() && !Selected->Separator()) {
            AddSubClient(Selected);
            return true;
        }
    }
    switch (Key) {
    case Qt::Key_Insert:
        // An open pop-up without entries shows the room for its first one: that is where it goes.
        if (Selected && Selected->IsPopup() && !Selected->HasItems() && IsOpen(Selected)) {
            Select(InsertClient(Selected->Items(), nullptr, false));
            return true;
        }
        // Shift puts the new client after Selected; with nothing selected it is appended.
        InsertClient(Clients, Selected, Modifiers & Qt::ShiftModifier);
        return true;
    case Qt::Key_Delete:
        if (!Selected) return false;
        // Cleared before deleting; if OnConfirmDelete declines, the same client is selected again
        // with its menus open up to its parent.
        SetSelected(nullptr);
        if (!DeleteClient(Selected)) Select(Selected);
        return true;
    default:
        return false;
    }
}

bool TMenuBarController::BarKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    TActionClientsEx* bar = BarClients();
    // The selection counts only if it lies directly on the bar.
    TActionClientItemEx* selected = FSelected && FSelected->Collection() == bar ? FSelected : nullptr;
    if (DesignKey(bar, selected, Key, Modifiers)) return true;
    switch (Key) {
    case Qt::Key_End:
        Select(LastVisibleClient(bar));
        return true;
    case Qt::Key_Home:
        Select(FirstVisibleClient(bar));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With no bar client selected, StepVisible starts at the first or last visible one.
        StepOnBar(selected, Key == Qt::Key_Left ? -1 : 1);
        return true;
    case Qt::Key_Down:
        // The platform's bar opens the selected menu with its first entry.
        if (selected && selected->HasItems()) Select(FirstVisibleClient(selected->Items()));
        return true;
    case Qt::Key_Up:
        // Up is taken on the bar but does nothing.
        return true;
    case Qt::Key_Escape:
        // Escape with no menu open is left to others.
        if (!Tracking()) return false;
        CloseMenus();
        return true;
    default:
        return false;
    }
}

bool TMenuBarController::PopupKey(TActionClientsEx* Menu, int Key, Qt::KeyboardModifiers Modifiers)
{
    // The client whose sub-menu Menu is.
    TActionClientItemEx* parent = Menu->ParentItem();
    // A menu below another pop-up menu; a first-level menu hangs from the horizontal bar.
    const bool vertical = parent->ParentItem() != nullptr;
    // The selection counts only if it is an entry of this menu.
    TActionClientItemEx* selected = FSelected && FSelected->Collection() == Menu ? FSelected : nullptr;
    if (DesignKey(Menu, selected, Key, Modifiers)) return true;
    switch (Key) {
    case Qt::Key_Left:
        // In a nested menu Left closes it back to its parent; in a first-level menu it moves to
        // the previous bar client, and that client's menu opens because a menu was open.
        if (vertical) CloseMenuOf(parent);
        else StepOnBar(parent, -1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With nothing selected, the step starts at the last entry (Up) or the first (Down).
        StepInMenu(Menu, selected, Key == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_Right:
        // Right opens a selected entry's closed sub-menu at its first visible entry. Otherwise, in
        // a nested menu, a selected entry closes this menu back to its parent and no selection
        // picks the first entry; in a first-level menu the next bar client is selected.
        if (selected && selected->HasItems() && !IsOpen(selected)) Select(FirstVisibleClient(selected->Items()));
        else if (selected && vertical) CloseMenuOf(parent);
        else if (!selected && vertical) {
            if (TActionClientItemEx* first = FirstVisibleClient(Menu)) Select(first);
        } else StepOnBar(parent, 1);
        return true;
    case Qt::Key_Home:
        Select(FirstVisibleClient(Menu));
        return true;
    case Qt::Key_End:
        Select(LastVisibleClient(Menu));
        return true;
    case Qt::Key_Escape:
        // Escape closes one level only: the parent stays selected and the menus above it stay
        // open.
        CloseMenuOf(parent);
        return true;
    default:
        return false;
    }
}

void TMenuBarController::StepOnBar(TActionClientItemEx* From, int Delta)
{
    // If a menu was open, the new bar client opens its own; otherwise it is only selected.
    const bool wasOpen = Tracking();
    TActionClientItemEx* next = StepVisible(BarClients(), From, Delta);
    // No visible bar client: nothing changes.
    if (!next) return;
    Select(next, wasOpen);
}

void TMenuBarController::StepInMenu(TActionClientsEx* Menu, TActionClientItemEx* From, int Delta)
{
    if (TActionClientItemEx* next = StepVisible(Menu, From, Delta)) Select(next);
}

// ---------------------------------------------------------------------------------------------------
// Mouse

void TMenuBarController::Click(TActionClientItemEx* Client)
{
    // A click outside every client clears the selection and closes every menu.
    if (!Client) {
        SetSelected(nullptr);
        CloseMenus();
        return;
    }
    const bool onBar = Client->Collection() == BarClients();
    if (DesignMode()) {
        // In design mode a click on a closed client opens its menu; a click on an open one keeps
        // it selected but closes its own menu.
        Select(Client, !IsOpen(Client));
        return;
    }
    if (onBar) {
        // Outside design mode a click on an open bar client closes everything; any other bar
        // client opens.
        if (IsOpen(Client)) {
            SetSelected(nullptr);
            CloseMenus();
        } else Select(Client, true);
    } else if (Client->IsPopup()) Select(Client, true);
    else {
        // A command: the menu closes (a preview runs nothing).
        SetSelected(nullptr);
        CloseMenus();
    }
}

void TMenuBarController::Hover(TActionClientItemEx* Client)
{
    // During a drag, hovering only opens pop-ups so a drop can reach inside them; it never closes
    // a menu or changes the selection.
    if (FDragClient) {
        if (Client && Client->IsPopup() && !IsOpen(Client)) OpenMenu(Client);
        return;
    }
    // In design mode only clicks and keys move the selection.
    if (DesignMode()) return;
    if (!Client) {
        // Leaving all clients drops the highlight only while no menu is open; FSelected is set
        // directly, so the designer is not told.
        if (!Tracking() && FSelected) {
            FSelected = nullptr;
            Changed();
        }
        return;
    }
    const bool onBar = Client->Collection() == BarClients();
    // On the bar with no menu open, hovering highlights without opening.
    if (onBar && !Tracking()) {
        if (FSelected != Client) {
            FSelected = Client;
            Changed();
        }
        return;
    }
    // Nothing to do if it is already selected and its own menu is open or it has none.
    if (FSelected == Client && (IsOpen(Client) || !Client->IsPopup())) return;
    Select(Client, true);
}

// ---------------------------------------------------------------------------------------------------
// Edits

TActionClientItemEx* TMenuBarController::InsertClient(TActionClientsEx* Clients, TActionClientItemEx* Before, bool After)
{
    // Before at index 2 gives index 2, or 3 with After; without Before the client is appended.
    const int index = Before ? Before->Index() + (After ? 1 : 0) : Clients->Count();
    TActionClientItemEx* client = Clients->Insert(index);
    // The designer hears of the edit before the new client is selected.
    Modified(QString::fromLatin1(SMenuAddItem));
    Select(client);
    return client;
}

TActionClientItemEx* TMenuBarController::AddSubClient(TActionClientItemEx* Client)
{
    // Appended after any existing sub-clients; selecting the new client opens Client's menu
    // through the parent path.
    TActionClientItemEx* client = Client->Items()->Add();
    Modified(QString::fromLatin1(SMenuAddSubMenu));
    Select(client);
    return client;
}

void TMenuBarController::MoveClient(TActionClientItemEx* Client, int Delta)
{
    const int count = Client->Collection()->Count();
    // With count 3, index 0 and Delta -1 this gives 2: the first client moves to the end.
    const int index = (Client->Index() + Delta + count) % count;
    // In a collection of one the index is unchanged, so nothing is reported.
    if (index == Client->Index()) return;
    Client->SetIndex(index);
    Modified(QString::fromLatin1(SMenuMoveItem));
}

bool TMenuBarController::DeleteClient(TActionClientItemEx* Client)
{
    // Only clients with sub-clients are confirmed, and only when OnConfirmDelete is set.
    if (Client->HasItems() && OnConfirmDelete && !OnConfirmDelete(Client)) return false;
    TActionClientsEx* clients = Client->Collection();
    // Taken before the delete, which shifts the later siblings down.
    const int index = Client->Index();
    // Nothing may point into what goes.
    if (FSelected && Client->Contains(FSelected)) SetSelected(nullptr);
    if (FDragClient && Client->Contains(FDragClient)) FDragClient = nullptr;
    if (std::any_of(FOpenPath.begin(), FOpenPath.end(), [Client](auto* open) { return Client->Contains(open); }))
        SetOpenPath(Client->ParentItem());
    clients->Delete(index);
    // The sibling that moved into the freed index, else the one before it, else the parent once
    // the collection is empty. With three clients, deleting index 2 leaves two, so index 1 is
    // chosen.
    TActionClientItemEx* neighbour = index < clients->Count() ? (*clients)[index]
        : index > 0                                             ? (*clients)[index - 1]
                                                                : clients->ParentItem();
    Select(neighbour);
    // Unlike the insertion edits, the neighbour is selected before the designer hears of the
    // deletion.
    Modified(QString::fromLatin1(SMenuDeleteItem));
    return true;
}

bool TMenuBarController::CanAddSubMenu(TActionClientsEx* Clients, TActionClientItemEx* Client) const
{
    // A client can take sub-clients only if it has none yet; a bar or menu only if it is empty;
    // null Clients with no client gives false.
    return Client ? !Client->HasItems() : Clients && Clients->Count() == 0;
}

void TMenuBarController::ContextAddItem(TActionClientsEx* Clients, TActionClientItemEx* Client)
{
    // On a pop-up without entries the new one goes into it: it is what the pop-up is waiting for.
    TActionClientsEx* clients = !Client ? Clients : Client->IsPopup() && !Client->HasItems() ? Client->Items() : Client->Collection();
    // No client and no collection: nothing to add to.
    if (!clients) return;
    TActionClientItemEx* added = clients->Add();
    Modified(QString::fromLatin1(SMenuAddItem));
    Select(added);
}

void TMenuBarController::ContextAddSubMenu(TActionClientsEx* Clients, TActionClientItemEx* Client)
{
    if (!CanAddSubMenu(Clients, Client)) return;
    // Into Client's own entries, or into the empty collection the context menu was opened on.
    TActionClientItemEx* added = (Client ? Client->Items() : Clients)->Add();
    Modified(QString::fromLatin1(SMenuAddSubMenu));
    Select(added);
}

void TMenuBarController::ContextDeleteItem(TActionClientItemEx* Context)
{
    // With no client, only the modification is reported and nothing is removed.
    if (!Context) {
        Modified(QString::fromLatin1(SMenuDeleteItem));
        return;
    }
    TActionClientsEx* clients = Context->Collection();
    // No confirmation is asked and nothing new is selected after the removal.
    if (FSelected && Context->Contains(FSelected)) SetSelected(nullptr);
    if (std::any_of(FOpenPath.begin(), FOpenPath.end(), [Context](auto* open) { return Context->Contains(open); }))
        SetOpenPath(Context->ParentItem());
    clients->Delete(Context->Index());
    Modified(QString::fromLatin1(SMenuDeleteItem));
}

// ---------------------------------------------------------------------------------------------------
// Drag

void TMenuBarController::BeginDrag(TActionClientItemEx* Client)
{
    // Dragging exists only in design mode.
    if (!DesignMode() || !Client) return;
    FDragClient = Client;
    // The dragged client becomes selected, with its menus opened up to it.
    if (FSelected != Client) Select(Client);
}

bool TMenuBarController::AcceptsDrop(const TMenuDropTarget& Target) const
{
    // Index may equal Count, which means after the last entry.
    if (!FDragClient || !Target.Clients || Target.Index < 0 || Target.Index > Target.Clients->Count()) return false;
    // Rejects a collection hung below the dragged client.
    return !FDragClient->Contains(Target.Clients->ParentItem());
}

void TMenuBarController::EndDrag(const TMenuDropTarget& Target)
{
    TActionClientItemEx* client = FDragClient;
    // Checked before FDragClient is cleared, because AcceptsDrop reads it.
    const bool accepted = AcceptsDrop(Target);
    FDragClient = nullptr;
    // A rejected or empty drag only repaints, which removes any drop mark.
    if (!client || !accepted) {
        Changed();
        return;
    }
    TActionClientsEx* source = client->Collection();
    int index = Target.Index;
    // Later entries shift down once the client is taken out. A client at 1 dropped at 4 in its own
    // collection goes to 3.
    if (source == Target.Clients && index > client->Index()) --index;
    // Dropping just before or just after itself lands on its own index, for example 1 to 2 becomes
    // 1, so nothing moves.
    if (source == Target.Clients && index == client->Index()) {
        Changed();
        return;
    }
    Target.Clients->Adopt(source->Extract(client->Index()), index);
    Modified(QString::fromLatin1(SMenuMoveItem));
    Select(client);
}
