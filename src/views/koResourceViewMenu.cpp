/*
 * Shows a menu resource as a bar of action clients and writes edits back into the menu's entries.
 * LoadView copies the entry tree into the action manager's client tree, binding each client to its
 * entry with SetItem; the controller and TActionMainMenuBar draw and edit those clients. In design
 * mode the controller reports each edit through Modified, and SaveMenu then moves, inserts and
 * updates entries until they match the clients. FLoading keeps the change notifications raised
 * while loading or saving from reloading the view. The context-menu actions act on FContextClients
 * and FContextItem, which are captured when the pop-up opens and read again when an action runs.
 */
#include "koResourceViewMenu.h"

#include "ReportListView.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"
#include "shell/MainFormPrompts.h"
#include "shell/PlainText.h"
#include "shell/QuestionOwner.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

const char* const SMenuViewCaption = "Menu";
const char* const SMenuBarCaption = "Menu editor";
// %1 is the client's caption with every '&' removed, as ConfirmDelete builds it.
const char* const SConfirmDeleteMenu = "Delete \"%1\" and every entry below it?";

namespace {

// Builds a Qt resource path, e.g. "MENU_ADD_ITEM" gives ":/res/BITMAP/MENU_ADD_ITEM".
QIcon ContextGlyph(const char* Name) { return QIcon(QStringLiteral(":/res/BITMAP/") + QLatin1String(Name)); }

// The bar's fixed height until it sizes itself to its clients; the bar's own file uses the same
// value.
constexpr int DesignBarHeight = 29;

} // namespace

// FController is built from FActionManager.get(), which works because FActionManager is declared
// before FController in the class and so is initialized first.
TMenuResourceItemView::TMenuResourceItemView(QWidget* Parent)
    : TCustomResourceItemView(Parent),
      FActionManager(std::make_unique<TActionManagerEx>()),
      FController(std::make_unique<TMenuBarController>(FActionManager.get()))
{
    setObjectName(QStringLiteral("MenuResourceItemView"));
    resize(320, 240);
    setAutoFillBackground(true);
    // The view is both the pop-up host and the parent, so the bar's pop-up menus are placed inside
    // the view's area.
    ActionMainMenuBar = new TActionMainMenuBar(FController.get(), this, this);
    ActionMainMenuBar->setWindowTitle(QString::fromLatin1(SMenuBarCaption));
    ActionMainMenuBar->setGeometry(0, 0, width(), DesignBarHeight);
    // In design mode the selected client's focus frame is drawn in the bar's button frame colour.
    ActionMainMenuBar->ColorMap().DesignFocus = ActionMainMenuBar->ColorMap().BtnFrameColor;
    // A click on the bar where no client is shows the whole resource in the property inspector.
    ActionMainMenuBar->OnEmptyClick = [this] { AnywhereClick(); };
    ActionMainMenuBar->OnContextPopup = [this](TActionClientsEx* Clients, TActionClientItemEx* Client, const QPoint& Global) {
        PopupActionBar1Popup(Clients, Client, Global);
    };
    // Any change the controller reports resizes and repaints the bar and re-creates or moves its
    // open pop-ups.
    FController->OnChanged = [this] { RefreshBar(); };
    // The controller's delete goes on only when ConfirmDelete returns true.
    FController->OnConfirmDelete = [this](TActionClientItemEx* Client) { return ConfirmDelete(Client); };

    PopupActionBar1 = new QMenu(this);
    PopupActionBar1->setObjectName(QStringLiteral("PopupActionBar1"));
    ActionMenuInsertItem = new QAction(ContextGlyph("MENU_ADD_ITEM"), QString::fromLatin1(SMenuAddItem), this);
    ActionMenuInsertSubMenu = new QAction(ContextGlyph("MENU_ADD_SUBMENU"), QString::fromLatin1(SMenuAddSubMenu), this);
    ActionMenuDeleteItem = new QAction(ContextGlyph("MENU_DELETE_ITEM"), QString::fromLatin1(SMenuDeleteItem), this);
    ActionMenuInsertItem->setObjectName(QStringLiteral("ActionMenuInsertItem"));
    ActionMenuInsertSubMenu->setObjectName(QStringLiteral("ActionMenuInsertSubMenu"));
    ActionMenuDeleteItem->setObjectName(QStringLiteral("ActionMenuDeleteItem"));
    PopupActionBar1->addAction(ActionMenuInsertItem);
    PopupActionBar1->addAction(ActionMenuInsertSubMenu);
    PopupActionBar1->addSeparator();
    PopupActionBar1->addAction(ActionMenuDeleteItem);
    // The context may be gone by the time an action runs (the menu was rebuilt): it is looked at then.
    connect(ActionMenuInsertItem, &QAction::triggered, this, [this] {
        GuardedCall([this] {
            if (FContextClients) FController->ContextAddItem(FContextClients, FContextItem);
        });
    });
    connect(ActionMenuInsertSubMenu, &QAction::triggered, this, [this] {
        GuardedCall([this] {
            if (FContextClients) FController->ContextAddSubMenu(FContextClients, FContextItem);
        });
    });
    connect(ActionMenuDeleteItem, &QAction::triggered, this, [this] {
        GuardedCall([this] {
            if (FContextClients) {
                // FContextItem is cleared before the delete so the view keeps no pointer to the
                // client being deleted.
                TActionClientItemEx* item = FContextItem;
                FContextItem = nullptr;
                FController->ContextDeleteItem(item);
            }
        });
    });
    // No context menu has opened yet, so all three actions start disabled.
    UpdateContextActions();
}

TMenuResourceItemView::~TMenuResourceItemView()
{
    // Leaving design mode first detaches this view as the controller's designer; ClearClients then
    // drops every client and closes the pop-ups.
    SetDesignMode(false);
    ClearClients();
    // The bar and its menus go while the controller they read still exists.
    FController->OnChanged = nullptr;
    // The unique_ptr members are destroyed right after this body, before the QWidget base deletes
    // its children, so leaving the bar to Qt would have it outlive the controller it reads.
    delete ActionMainMenuBar;
    ActionMainMenuBar = nullptr;
}

// Null when there is no item or the item is not a menu resource.
TMenuResourceItem* TMenuResourceItemView::MenuItem() const { return qobject_cast<TMenuResourceItem*>(ResourceItem()); }

QString TMenuResourceItemView::GetCaption() { return QString::fromLatin1(SMenuViewCaption); }

void TMenuResourceItemView::SetResourceItem(TCustomResourceItem* Item)
{
    // Only a change of item clears the clients and unsubscribes from the old item; setting the
    // same item again keeps the bar and its open menus as they are.
    const bool other = Item != ResourceItem();
    if (other) {
        ClearClients();
        if (ResourceItem()) ResourceItem()->Unsubscribe(this);
    }
    TCustomResourceItemView::SetResourceItem(Item);
    // The reload waits until the view has been loaded once; before that LoadView runs by itself.
    if (other && HasLoaded()) LoadView();
}

// ---------------------------------------------------------------------------------------------------
// Loading

void TMenuResourceItemView::ClearClients()
{
    // The drag is cancelled and the controller reset before the pop-ups are synced and the clients
    // cleared, so no drag, selection or open menu points to a client that is about to go.
    ActionMainMenuBar->CancelDrag();
    FController->Reset();
    ActionMainMenuBar->SyncPopups();
    FSelection = nullptr;
    FContextItem = nullptr;
    FContextClients = nullptr;
    FActionManager->Items()->Clear();
}

void TMenuResourceItemView::LoadView()
{
    // The loading scope on FLoading covers the reload; while FLoading is set,
    // ResourceItemNotification and Modified return at once.
    TLoadingScope loading(FLoading);
    ClearClients();
    if (TMenuResourceItem* menu = MenuItem()) LoadClients(menu->Items(), FActionManager->Items());
    // Auto-size is switched on only once there is a client; an empty menu keeps the fixed design
    // height.
    if (FActionManager->Items()->Count() > 0) ActionMainMenuBar->SetAutoSize(true);
    RefreshBar();
}

void TMenuResourceItemView::LoadClients(TResourceMenuItems* Entries, TActionClientsEx* Clients)
{
    // Depth first, one client per entry in entry order, so positions match what SameStructure
    // later checks.
    for (int i = 0; i < Entries->Count(); ++i) {
        TResourceMenuItem* entry = Entries->Items(i);
        TActionClientItemEx* client = Clients->Add();
        client->SetVisible(true);
        AssignClientFromItem(client, entry);
        if (entry->HasSubItems()) LoadClients(entry->Items(), client->Items());
    }
}

void TMenuResourceItemView::AssignClientFromItem(TActionClientItemEx* Client, TResourceMenuItem* Entry)
{
    // A separator gets no action and a fixed caption in place of the entry's caption.
    if (Entry->Separator()) {
        Client->SetHasAction(false);
        Client->SetCaption(QString::fromLatin1(SSeparatorCaption));
    } else {
        Client->SetHasAction(true);
        Client->SetCaption(Entry->Caption());
    }
    Client->SetShortCut(Entry->ShortCut());
    Client->SetDefault(Entry->Default());
    // A separator is never a pop-up, even when its entry says so.
    Client->SetPopup(Entry->IsPopup() && !Entry->Separator());
    Client->SetItem(Entry);
}

void TMenuResourceItemView::AssignItemFromClient(TActionClientItemEx* Client, TResourceMenuItem* Entry)
{
    // Only the separator flag or the caption goes back into the entry; shortcut and default are
    // not written from the client.
    if (Client->Separator()) {
        Client->SetHasAction(false);
        Entry->SetSeparator(true);
    } else {
        Client->SetHasAction(true);
        Entry->SetCaption(Client->Caption());
    }
    Client->SetItem(Entry);
}

bool TMenuResourceItemView::SameStructure(TResourceMenuItems* Entries, TActionClientsEx* Clients)
{
    // Levels without sub-items count as 0 on both sides. E.g. entries [A, B with 2 sub-entries]
    // and clients [a, b with 2 sub-clients] bound a to A and b to B give true only when the two
    // sub-levels also match position by position.
    if (Entries->Count() != Clients->Count()) return false;
    for (int i = 0; i < Entries->Count(); ++i) {
        TResourceMenuItem* entry = Entries->Items(i);
        TActionClientItemEx* client = (*Clients)[i];
        if (client->Item() != entry) return false;
        const int entries = entry->HasSubItems() ? entry->Items()->Count() : 0;
        const int clients = client->HasItems() ? client->Items()->Count() : 0;
        if (entries != clients) return false;
        if (entries > 0 && !SameStructure(entry->Items(), client->Items())) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Writing back

namespace {

// Puts the entries of Clients into Target in client order. Entries are moved, never taken out: an error
// half-way leaves every entry in the menu.
void SaveClients(TResourceMenuItems* Target, TActionClientsEx* Clients)
{
    for (int i = 0; i < Clients->Count(); ++i) {
        TActionClientItemEx* client = (*Clients)[i];
        TResourceMenuItem* entry = client->Item();
        if (entry) {
            // An entry bound to a client from another level (moved by a drag) first changes
            // collection to Target.
            if (entry->ParentItems() != Target) entry->SetCollection(Target);
            // Positions 0 to i-1 are already in client order, so one move per client is enough.
            // E.g. Target [X, Y, Z] and clients bound to [Z, X, Y]: at i = 0 Z moves from 2 to 0,
            // giving [Z, X, Y], and i = 1 and 2 then need no move.
            if (const int index = entry->Index(); index != i) Target->Move(index, i);
            TMenuResourceItemView::AssignClientFromItem(client, entry);
        } else {
            // The collection gives a new command its value; a separator holds none.
            entry = client->Separator() ? Target->InsertSeparator(i) : Target->Insert(i);
            TMenuResourceItemView::AssignItemFromClient(client, entry);
        }
        // Recurses with the entry's own sub-entries as the next Target, whether the entry was
        // bound or just inserted.
        if (client->HasItems()) SaveClients(entry->Items(), client->Items());
    }
}

void RefreshClients(TActionClientsEx* Clients)
{
    // Walks every level; each bound client takes caption, shortcut, default and pop-up flag again
    // from its entry, and unbound clients stay as they are.
    TActionManagerEx::ForEach(Clients, [](TActionClientItemEx* client) {
        if (client->Item()) TMenuResourceItemView::AssignClientFromItem(client, client->Item());
    });
}

} // namespace

void TMenuResourceItemView::SaveMenu()
{
    TMenuResourceItem* menu = MenuItem();
    if (!menu) return;
    {
        // FLoading keeps the menu's change notifications during the write from reloading the view
        // and closing its menus; the update guard on the menu spans the whole write.
        TLoadingScope loading(FLoading);
        TUpdateGuard batch(menu);
        SaveClients(menu->Items(), FActionManager->Items());
    }
    if (FActionManager->Items()->Count() > 0) ActionMainMenuBar->SetAutoSize(true);
    RefreshBar();
}

// Gives the stored name and leaves FEditName empty, so a second call returns an empty string.
QString TMenuResourceItemView::TakeEditName() { return std::exchange(FEditName, QString()); }

void TMenuResourceItemView::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    // Only a change of this view's own item is handled here; other notifications go on to the base
    // class.
    if (Notification == rnChanged && Item && Item == ResourceItem()) {
        if (FLoading) return;
        TMenuResourceItem* menu = MenuItem();
        if (FDesignMode && menu && SameStructure(menu->Items(), FActionManager->Items())) {
            // The inspector changed an entry: the bar follows without closing its menus. The entries are
            // in client order already, so nothing is written and no second change is reported.
            RefreshClients(FActionManager->Items());
            RefreshBar();
        } else LoadView();
        return;
    }
    // The entries go with the item: nothing may point to them.
    if (Notification == rnUnsubscribe) ClearClients();
    TCustomResourceItemView::ResourceItemNotification(Item, Notification);
}

void TMenuResourceItemView::ResourceItemGivenBack(TCustomResourceItem* Item)
{
    // Items other than this view's own are ignored.
    if (!Item || Item != ResourceItem()) return;
    QList<int> path;
    // The selection's place as indexes from the bar down, e.g. the third entry in the menu of the
    // second bar client gives [1, 2].
    for (TActionClientItemEx* client = FController->Selected(); client; client = client->ParentItem()) path.prepend(client->Index());
    // Every client is unbound now, while the entries may be going, not when the deferred reload
    // runs.
    TActionManagerEx::ForEach(FActionManager->Items(), [](TActionClientItemEx* client) { client->SetItem(nullptr); });
    FEditName.clear();
    // A zero-time single shot runs after the current event is handled; the lambda copies the path,
    // and the view as context drops the call if the view is gone first.
    QTimer::singleShot(0, this, [this, path] {
        if (!ResourceItem()) return;
        LoadView();
        TActionClientsEx* clients = FActionManager->Items();
        TActionClientItemEx* client = nullptr;
        for (int index : path) {
            // A path that no longer fits the reloaded tree stops the walk and selects nothing.
            if (!clients || index < 0 || index >= clients->Count()) return;
            client = (*clients)[index];
            clients = client->HasItems() ? client->Items() : nullptr;
        }
        if (client) FController->Select(client);
    });
}

TActionClientItemEx* TMenuResourceItemView::ClientOf(const TResourceMenuItem* Entry) const
{
    TActionClientItemEx* found = nullptr;
    // Walks the whole tree; the first client bound to Entry wins and later matches are ignored.
    TActionManagerEx::ForEach(FActionManager->Items(), [&](TActionClientItemEx* client) {
        if (!found && client->Item() == Entry) found = client;
    });
    return found;
}

void TMenuResourceItemView::SelectItem(QObject* Item)
{
    auto* entry = qobject_cast<TResourceMenuItem*>(Item);
    if (!entry) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    if (TActionClientItemEx* client = ClientOf(entry)) FController->Select(client);
}

// ---------------------------------------------------------------------------------------------------
// Design mode

void TMenuResourceItemView::SetDesignMode(bool Value)
{
    // Setting the current value does nothing.
    if (Value == FDesignMode) return;
    FDesignMode = Value;
    // Drag, designer and selection are dropped before the action manager changes mode, and the
    // designer is attached again only when switching on, so no designer callback reaches the view
    // during the switch.
    ActionMainMenuBar->CancelDrag();
    FController->SetDesigner(nullptr);
    FController->Select(nullptr);
    FActionManager->SetDesignMode(Value);
    FController->SetDesigner(Value ? this : nullptr);
    FSelection = nullptr;
    ActionMainMenuBar->update();
}

bool TMenuResourceItemView::IsTracking() { return FController->Tracking(); }

void TMenuResourceItemView::KeyUp(int& Key)
{
    // Return or Enter in design mode activates the property inspector; setting Key to 0 tells the
    // caller the key was taken.
    if (!FDesignMode || (Key != Qt::Key_Return && Key != Qt::Key_Enter)) return;
    if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(ResourceItem())) inspector->Activate();
    Key = 0;
}

void TMenuResourceItemView::Modified(const QString& Action)
{
    if (!FDesignMode || FLoading) return;
    // The edit's name is stored before the write, so whoever handles the change the save causes
    // can read it once with TakeEditName.
    FEditName = Action;
    SaveMenu();
}

void TMenuResourceItemView::SelectionChanged(TActionClientItemEx* Client)
{
    if (!FDesignMode) return;
    IAtelierPropertyInspector* inspector = GetItemPropertyInspector(ResourceItem());
    FSelection = Client;
    // A client bound to an entry shows that entry in the inspector; no client, or an unbound one,
    // takes the instance out of the inspector.
    if (Client && Client->Item()) {
        if (inspector) {
            inspector->SetResourceItem(ResourceItem());
            inspector->AddInstance(Client->Item(), true);
        }
    } else if (inspector) inspector->RemoveInstance(nullptr);
}

void TMenuResourceItemView::MenuLoopEnded()
{
    if (!FDesignMode) return;
    // When the menus close and the last reported selection is not the controller's current one,
    // the inspector stops showing an entry.
    if (!FSelection || FSelection != FController->Selected())
        if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(ResourceItem())) inspector->RemoveInstance(nullptr);
}

void TMenuResourceItemView::AnywhereClick()
{
    // The inspector then shows the resource item itself rather than an entry.
    if (!FDesignMode || !ResourceItem()) return;
    if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(ResourceItem())) {
        inspector->SetResourceItem(ResourceItem());
        inspector->AddInstance(ResourceItem(), true);
    }
}

// ---------------------------------------------------------------------------------------------------
// Context menu

void TMenuResourceItemView::UpdateContextActions()
{
    const bool context = FContextClients != nullptr;
    ActionMenuInsertItem->setEnabled(context);
    // Adding a sub-menu also needs the controller's consent for this place.
    ActionMenuInsertSubMenu->setEnabled(context && FController->CanAddSubMenu(FContextClients, FContextItem));
    ActionMenuDeleteItem->setEnabled(context);
}

void TMenuResourceItemView::PopupActionBar1Popup(TActionClientsEx* Clients, TActionClientItemEx* Client, const QPoint& Global)
{
    // The context is stored before the menu shows; popup does not wait, so the actions read these
    // fields when they are triggered.
    FContextClients = Clients;
    FContextItem = Client;
    UpdateContextActions();
    PopupActionBar1->popup(Global);
}

bool TMenuResourceItemView::ConfirmDelete(TActionClientItemEx* Client)
{
    // E.g. caption "&File" gives: Delete "File" and every entry below it?
    const QString text = QString::fromLatin1(SConfirmDeleteMenu).arg(QString(Client->Caption()).remove(QLatin1Char('&')));
    // The order of answers is OnConfirm, then the main window's prompts, then a message box whose
    // default button is Cancel.
    if (OnConfirm) return OnConfirm(text);
    if (IMainFormPrompts* prompts = MainFormPromptsOf(this)) return prompts->Warning(this, text, false);
    const auto box =
        CreatePlainMessageBox(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Ok | QMessageBox::Cancel, QuestionOwner(this));
    box->setDefaultButton(QMessageBox::Cancel);
    return ExecAboveProgram(*box) == QMessageBox::Ok;
}

// ---------------------------------------------------------------------------------------------------
// Widget events

void TMenuResourceItemView::AdjustBar()
{
    ActionMainMenuBar->resize(width(), ActionMainMenuBar->height());
    // The width always follows the view; the height is the bar's needed height when it sizes
    // itself, otherwise the fixed design height.
    const int height = ActionMainMenuBar->AutoSize() ? ActionMainMenuBar->NeededHeight() : DesignBarHeight;
    if (ActionMainMenuBar->geometry() != QRect(0, 0, width(), height)) ActionMainMenuBar->setGeometry(0, 0, width(), height);
}

void TMenuResourceItemView::RefreshBar()
{
    AdjustBar();
    ActionMainMenuBar->update();
    ActionMainMenuBar->SyncPopups();
}

void TMenuResourceItemView::resizeEvent(QResizeEvent* Event)
{
    TCustomResourceItemView::resizeEvent(Event);
    AdjustBar();
    ActionMainMenuBar->SyncPopups();
}

void TMenuResourceItemView::mousePressEvent(QMouseEvent* Event)
{
    // Only a left press on the view outside the bar is handled: the controller gets a click on no
    // client, then the inspector shows the whole resource.
    if (Event->button() != Qt::LeftButton) return;
    GuardedCall([this] {
        FController->Click(nullptr);
        AnywhereClick();
    });
}

void TMenuResourceItemView::keyPressEvent(QKeyEvent* Event)
{
    int key = Event->key();
    KeyDown(key);
    // KeyDown is empty in this class, so key is never 0 here and every key reaches the base class.
    if (key != 0) TCustomResourceItemView::keyPressEvent(Event);
}

void TMenuResourceItemView::keyReleaseEvent(QKeyEvent* Event)
{
    int key = Event->key();
    // A key that KeyUp took (set to 0) is accepted here; any other key goes to the base class.
    GuardedCall([&] { KeyUp(key); });
    if (key == 0) Event->accept();
    else TCustomResourceItemView::keyReleaseEvent(Event);
}

// ---------------------------------------------------------------------------------------------------
// Factory

bool TMenuResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    // Any item that casts to a menu resource gets this view.
    return qobject_cast<TMenuResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemViewPtr TMenuResourceItemViewFactory::CreateView() { return std::make_shared<TMenuResourceItemView>(); }

void koResourceViewMenu_Initialize() { TMenuResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewMenu_Finalize() { TMenuResourceItemViewFactory::ClassInfo()->Unregister(); }
