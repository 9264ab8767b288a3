/*
 * Keeps the menu bar's client tree: each collection owns its clients, and each client makes and
 * owns its own collection of sub-clients when first asked. All collections of one tree share one
 * manager. Clients move inside a collection or between collections through Extract and Adopt,
 * which keep the bound entry. Delete in design mode also frees the resource entries bound below
 * the client.
 */
#include "koResourceViewMenuClients.h"

#include "kinds/koResourceItemMenu.h"
#include "model/ItemEditCheck.h"
#include "platform/Exceptions.h"

const char* const SNewMenuClient = "New item";
const char* const SSeparatorCaption = "-";

TActionClientItemEx::TActionClientItemEx(TActionClientsEx* Collection)
    : FCollection(Collection), FCaption(QString::fromLatin1(SNewMenuClient))
{
}

TActionClientItemEx::~TActionClientItemEx() = default;

TActionClientItemEx* TActionClientItemEx::ParentItem() const { return FCollection->ParentItem(); }

int TActionClientItemEx::Index() const { return FCollection->IndexOf(this); }

void TActionClientItemEx::SetIndex(int Value) { FCollection->Move(Index(), Value); }

bool TActionClientItemEx::Checked() const { return FItem && FItem->Checked(); }

bool TActionClientItemEx::Enabled() const { return FItem && FItem->Enabled(); }

TActionClientsEx* TActionClientItemEx::Items()
{
    // The new collection shares this client's manager and names this client as its parent, so
    // ParentItem of every sub-client leads back here.
    if (!FItems) FItems = std::make_unique<TActionClientsEx>(FCollection->Manager(), this);
    return FItems.get();
}

bool TActionClientItemEx::HasItems() const { return FItems && FItems->Count() > 0; }

bool TActionClientItemEx::Contains(const TActionClientItemEx* Client) const
{
    // Walks up from Client through its parents; a client in another tree reaches nullptr and gives
    // false.
    for (; Client; Client = Client->ParentItem())
        if (Client == this) return true;
    return false;
}

// TActionClientsEx

TActionClientsEx::TActionClientsEx(TActionManagerEx* Manager, TActionClientItemEx* ParentItem)
    : FManager(Manager), FParentItem(ParentItem)
{
}

TActionClientsEx::~TActionClientsEx() = default;

TActionClientItemEx* TActionClientsEx::operator[](int Index) const
{
    // An index out of range throws EListError instead of giving nullptr.
    if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)].get();
}

int TActionClientsEx::IndexOf(const TActionClientItemEx* Client) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Client) return int(i);
    return -1;
}

TActionClientItemEx* TActionClientsEx::Insert(int Index)
{
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    auto client = std::make_unique<TActionClientItemEx>(this);
    TActionClientItemEx* result = client.get();
    FItems.insert(FItems.begin() + Index, std::move(client));
    return result;
}

void TActionClientsEx::Move(int OldIndex, int NewIndex)
{
    // Extract runs first, so NewIndex counts positions after the removal: moving 0 to 2 in [A, B,
    // C] gives [B, C, A].
    if (OldIndex == NewIndex) return;
    Adopt(Extract(OldIndex), NewIndex);
}

std::unique_ptr<TActionClientItemEx> TActionClientsEx::Extract(int Index)
{
    (void)(*this)[Index];
    std::unique_ptr<TActionClientItemEx> client = std::move(FItems[size_t(Index)]);
    FItems.erase(FItems.begin() + Index);
    return client;
}

void TActionClientsEx::Adopt(std::unique_ptr<TActionClientItemEx> Client, int Index)
{
    if (Index < 0 || Index > Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // Rebinding FCollection makes ParentItem and Index answer for the new collection.
    ATELIER_ASSERT(Client->FCollection->Manager() == FManager);
    Client->FCollection = this;
    FItems.insert(FItems.begin() + Index, std::move(Client));
}

namespace {

// Frees the entries bound below Client (last first, depth first), then Client's own.
void FreeBoundEntries(TActionClientItemEx* Client)
{
    // HasItems is asked first so that no empty collection is made; last-first order keeps earlier
    // siblings' indices valid while entries are deleted.
    if (Client->HasItems())
        for (int i = Client->Items()->Count() - 1; i >= 0; --i) FreeBoundEntries((*Client->Items())[i]);
    if (TResourceMenuItem* entry = Client->Item()) {
        // The client lets go of the entry before it is freed, so it never points at a freed entry.
        Client->SetItem(nullptr);
        entry->ParentItems()->Delete(entry->Index());
    }
}

} // namespace

void TActionClientsEx::Delete(int Index)
{
    TActionClientItemEx* client = (*this)[Index];
    // Outside design mode only the clients go and the entries stay.
    if (FManager->DesignMode() && client->Item()) {
        TMenuResourceItem* menu = client->Item()->ResourceItem();
        // The write-back that follows tells of the change: a refusal gives the entries back.
        KeepItemEditStart(menu);
        menu->LockUpdate();
        // The guard releases the update lock even when freeing throws.
        struct Unlock {
            TMenuResourceItem* Menu;
            ~Unlock() { Menu->UnlockUpdate(); }
        } unlock{menu};
        FreeBoundEntries(client);
    }
    // Erasing the owning pointer destroys the client together with its sub-clients.
    FItems.erase(FItems.begin() + Index);
}

void TActionClientsEx::Clear() { FItems.clear(); }

// TActionManagerEx

TActionManagerEx::TActionManagerEx() : FItems(std::make_unique<TActionClientsEx>(this, nullptr)) {}

TActionManagerEx::~TActionManagerEx() = default;
