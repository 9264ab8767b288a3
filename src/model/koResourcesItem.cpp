#include "koResourcesItem.h"
#include "ItemEditCheck.h"
#include "ItemPendingWrite.h"
#include "NewElementValues.h"

#include "koResourcesMessages.h"
#include "koResourcesModule.h"
#include "koResourceModulePE.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Languages.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {
const char* const SOperationNotApplicable = "Operation not applicable";
const char* const SFunctionalityNotSupported = "Functionality not supported";
const char* const SNoParentAllowed = "Resource item does not allow parent";
const char* const SInvalidParent = "Invalid resource item parent";
const char* const SDuplicateName = "An item with the specified name already exist.";
const char* const SDuplicateIdentity = "A %s resource named %s in %s already exists";
const char* const SAssignError = "Cannot assign a %s to a %s";
const char* const SListIndexError = "List index out of bounds (%d)";
// As an open says of a resource its kind refused (it is then kept as raw data).
const char* const SNotDecoded = "This resource cannot be shown as %s: %s";

[[noreturn]] void RaiseAssignError(const QObject* source, const QObject* dest)
{
    const QString sourceName = source ? QString::fromLatin1(source->metaObject()->className()) : QStringLiteral("nil");
    throw EConvertError(Format(QString::fromLatin1(SAssignError),
                               {sourceName, QString::fromLatin1(dest->metaObject()->className())}));
}

TItemPropertyInspectorHook& propertyInspectorHook()
{
    static TItemPropertyInspectorHook hook;
    return hook;
}

} // namespace

// TResourceItemDeleter

void TResourceItemDeleter::operator()(TCustomResourceItem* item) const
{
    if (!item) return;
    if (!item->FDestroying) item->BeforeDestruction();
    delete item;
}

void DeleteResourceItem(TCustomResourceItem* Item)
{
    if (!Item) return;
    TCustomResourceItem* group = Item->Parent() && Item->Parent()->IsGroup() ? Item->Parent() : nullptr;
    std::optional<TUpdateGuard<TCustomResourceModule>> batch;
    if (TCustomResourceModule* module = Item->Module()) batch.emplace(module);
    TResourceItemDeleter()(Item);
    if (group && !group->HasItems()) TResourceItemDeleter()(group);
}

// TResourceItemList

TResourceItemList::TResourceItemList(TCustomResourceItem* AParent, bool AOwnsObjects)
    : FParent(AParent), FOwnsObjects(AOwnsObjects)
{
}

TResourceItemList::~TResourceItemList()
{
    // Owners empty their lists while they are whole; what is left here is freed without notifications.
    if (FOwnsObjects)
        for (auto it = FList.rbegin(); it != FList.rend(); ++it) TResourceItemDeleter()(*it);
}

TCustomResourceItem* TResourceItemList::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError(Format(QString::fromLatin1(SListIndexError), {index}));
    return FList[static_cast<size_t>(index)];
}

int TResourceItemList::BeginUpdate() { return ++FUpdateCount; }

int TResourceItemList::EndUpdate()
{
    ATELIER_ASSERT(FUpdateCount > 0);
    return --FUpdateCount;
}

void TResourceItemList::Add(TCustomResourceItem* Item)
{
    if (Contains(Item)) return;
    TUpdateGuard batch(this);
    FList.push_back(Item);
    FMembers.insert(Item);
}

void TResourceItemList::Remove(TCustomResourceItem* Item)
{
    TCustomResourceItem* extracted;
    {
        TUpdateGuard batch(this);
        extracted = Extract(Item);
    }
    if (extracted && FOwnsObjects) TResourceItemDeleter()(extracted);
}

TCustomResourceItem* TResourceItemList::Extract(TCustomResourceItem* Item)
{
    TUpdateGuard batch(this);
    if (!FMembers.remove(Item)) return nullptr;
    // Lists are emptied from the end, so the search starts there.
    const auto it = std::find(FList.rbegin(), FList.rend(), Item);
    FList.erase(std::next(it).base());
    return Item;
}

void TResourceItemList::Move(int OldIndex, int NewIndex)
{
    TUpdateGuard batch(this);
    TCustomResourceItem* item = Items(OldIndex);
    Items(NewIndex); // range check before anything moves
    FList.erase(FList.begin() + OldIndex);
    FList.insert(FList.begin() + NewIndex, item);
}

void TResourceItemList::Clear()
{
    if (FList.empty()) return;
    TUpdateGuard batch(this);
    // Removing an item may take others with it; continue from whatever is last now.
    for (int i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) Remove(Items(i));
}

void TResourceItemList::Delete(int Index) { Remove(Items(Index)); }

bool TResourceItemList::Contains(const TCustomResourceItem* Item) const { return FMembers.contains(Item); }

int TResourceItemList::IndexOf(const TCustomResourceItem* Item) const
{
    if (!Contains(Item)) return -1;
    auto it = std::find(FList.begin(), FList.end(), Item);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TResourceItemList::Sort()
{
    SortResourceItems(FList, false);
}

std::unique_ptr<IResourceItemEnumerator> TResourceItemList::GetEnumerator() const
{
    return std::make_unique<TIndexEnumerator<IResourceItemEnumerator, TResourceItemList, &TResourceItemList::Items, &TResourceItemList::Count>>(this);
}

// TResourceGroupList

TResourceGroupList::TResourceGroupList(TCustomResourceItem* AParent) : TResourceItemList(AParent, false) {}

int TResourceGroupList::BeginUpdate()
{
    const int depth = TResourceItemList::BeginUpdate();
    if (depth == 1) Parent()->BeginUpdate();
    return depth;
}

int TResourceGroupList::EndUpdate()
{
    const int depth = TResourceItemList::EndUpdate();
    if (depth == 0) Parent()->EndUpdate();
    return depth;
}

void TResourceGroupList::Add(TCustomResourceItem* Item)
{
    TUpdateGuard batch(this);
    TResourceItemList::Add(Item);
    Item->SetParent(Parent());
}

TCustomResourceItem* TResourceGroupList::Extract(TCustomResourceItem* Item)
{
    TUpdateGuard batch(this);
    TCustomResourceItem* extracted = TResourceItemList::Extract(Item);
    if (extracted) extracted->SetParent(nullptr);
    return extracted;
}

void TResourceGroupList::Move(int OldIndex, int NewIndex)
{
    TUpdateGuard batch(this);
    TResourceItemList::Move(OldIndex, NewIndex);
    if (OldIndex == NewIndex) return;
    TCustomResourceItem* a = Items(OldIndex);
    TCustomResourceItem* b = Items(NewIndex);
    const TResourceIdent nameA = a->Name();
    const TResourceIdent nameB = b->Name();
    // Locked, so the exchange is not refused as a duplicate halfway through.
    a->LockUpdate();
    b->LockUpdate();
    try {
        a->SetName(nameB);
        b->SetName(nameA);
    } catch (...) {
        a->UnlockUpdate();
        b->UnlockUpdate();
        throw;
    }
    a->UnlockUpdate();
    b->UnlockUpdate();
}

// TCustomResourceItem

TCustomResourceItem::TCustomResourceItem() = default;

TCustomResourceItem::TCustomResourceItem(const TResourceIdent& AResType, const TResourceIdent& AResName)
{
    LockUpdate();
    FPendingName = NormalizeResourceIdent(AResName);
    SetResourceType(AResType);
    UnlockUpdate();
}

TCustomResourceItem::TCustomResourceItem(uint16_t TypeID, const TResourceIdent& AResName)
    : TCustomResourceItem(TResourceIdent::FromOrdinal(TypeID), AResName)
{
}

// What an item the edit check watches held when its change under way started.
struct TItemEditStart {
    QByteArray Content;
    bool Modified = false;
    bool HadLoadedData = false;
    QByteArray LoadedData;
    bool KeptByBatch = false; // taken by BeginUpdate before the read bytes went: Changing keeps it
    bool Ahead = false;       // taken before the change starts (KeepItemEditStart): its start keeps it
    uint64_t Check = 0;       // the check it was taken for: a check installed since lets it go
};

namespace {
TItemEditCheck& editCheck()
{
    static TItemEditCheck check;
    return check;
}

int& editCheckPauses()
{
    static int pauses = 0;
    return pauses;
}

// Counts the checks installed, so that an item's start taken for an earlier one is not used.
uint64_t& editCheckNumber()
{
    static uint64_t number = 0;
    return number;
}
} // namespace

TItemEditStart* TCustomResourceItem::EditStart()
{
    if (FEditStart && FEditStart->Check != editCheckNumber()) FEditStart.reset();
    return FEditStart.get();
}

void TCustomResourceItem::KeepEditStart(bool ByBatch)
{
    FEditStart.reset();
    const TItemEditCheck& check = editCheck();
    if (!check.Watches || !check.Keep || !check.Restore || !check.Check || FParent || FDestroying || editCheckPauses() > 0) return;
    // A module being freed lets go of its symbols first: what that does to its items is no one's edit.
    if (FModule && FModule->ModuleState().Contains(msDestroying)) return;
    if (!check.Watches(this)) return;
    FEditStart = std::make_unique<TItemEditStart>(
        TItemEditStart{check.Keep(this), FModified, FHasLoadedData, FLoadedData, ByBatch, false, editCheckNumber()});
}

void KeepItemEditStart(TCustomResourceItem* Item)
{
    if (Item->UpdateCount() > 0 || Item->IsLocked()) return;
    // The batch that tells of the change comes after it: whoever keeps what the item was read as takes it now.
    if (TCustomResourceModule* module = Item->Module(); module && module->ReadSource()) module->ReadSource()->ItemChanging(Item);
    if (!editCheck().Watches) return;
    Item->KeepEditStart(false);
    if (Item->FEditStart) Item->FEditStart->Ahead = true;
}

// Whether the edit start kept ahead of the change is taken as the change's own.
bool TCustomResourceItem::TakeEditStartAhead()
{
    TItemEditStart* kept = EditStart();
    if (!kept || !kept->Ahead) return false;
    kept->Ahead = false;
    kept->KeptByBatch = true;
    return true;
}

void SetItemPendingWrite(TCustomResourceItem* Item, std::function<void()> Write)
{
    const bool had = bool(Item->FPendingWrite);
    Item->FPendingWrite = std::move(Write);
    const bool has = bool(Item->FPendingWrite);
    if (had != has && Item->FParent) Item->FParent->FChildWritesPending += has ? 1 : -1;
}

void TCustomResourceItem::RunPendingWrite()
{
    // Taken out first: the write reads the item too.
    const std::function<void()> write = std::exchange(FPendingWrite, {});
    if (FParent) --FParent->FChildWritesPending;
    write();
}

bool ItemWritePending(const TCustomResourceItem* Item)
{
    // The item's own write, or one of its children's, which the parent counts, or a worker's result.
    return Item && (Item->FPendingWrite || Item->FChildWritesPending > 0 || Item->FAwaitedResult);
}

void SetItemAwaitedResult(TCustomResourceItem* Item, std::function<void()> Take) { Item->FAwaitedResult = std::move(Take); }

bool ItemAwaitsResult(const TCustomResourceItem* Item) { return Item && Item->FAwaitedResult; }

void RunItemWrites(const TCustomResourceItem* Item, bool TakeAwaited)
{
    // The editor that writes lives on the window's thread: a reader elsewhere takes the item as it stands.
    if (Item->thread() != QThread::currentThread()) return;
    auto* item = const_cast<TCustomResourceItem*>(Item);
    if ((item->FPendingWrite || item->FChildWritesPending > 0) && Item->UpdateCount() == 0 && !Item->IsLocked()) {
        // A parent's data is made of its children's (a group's entries, an image's frames).
        if (item->FChildWritesPending > 0 && item->FItems)
            for (int i = 0; i < item->FItems->Count() && item->FChildWritesPending > 0; ++i)
                if (TCustomResourceItem* child = item->FItems->Items(i); child->FPendingWrite) child->RunPendingWrite();
        if (item->FPendingWrite) item->RunPendingWrite();
    }
    // The rows an editor wrote may be waiting for the worker's copy of the bytes they go into.
    if (TakeAwaited && item->FAwaitedResult) {
        const std::function<void()> take = item->FAwaitedResult;
        take();
    }
}

void WriteItemPending(const TCustomResourceItem* Item) { RunItemWrites(Item, true); }

TItemEditCheck SetItemEditCheck(TItemEditCheck Check)
{
    TItemEditCheck previous = std::move(editCheck());
    editCheck() = std::move(Check);
    ++editCheckNumber();
    return previous;
}

std::vector<TCustomResourceItem*> LinkedItems(TCustomResourceItem* Item)
{
    const TItemEditCheck& check = editCheck();
    return check.Linked && Item ? check.Linked(Item) : std::vector<TCustomResourceItem*>();
}

TItemEditCheckPause::TItemEditCheckPause() { ++editCheckPauses(); }
TItemEditCheckPause::~TItemEditCheckPause() { --editCheckPauses(); }

namespace {
QByteArray contentOf(const TItemEditCheck& Check, TCustomResourceItem* Item) { return Check.Content ? Check.Content(Item) : Check.Keep(Item); }
} // namespace

TItemKept KeepItem(TCustomResourceItem* Item)
{
    TItemKept kept;
    const TItemEditCheck& check = editCheck();
    if (!Item || !check.Keep) return kept;
    kept.Item = Item;
    kept.Content = contentOf(check, Item);
    kept.Modified = Item->Modified();
    kept.ModuleModified = Item->Module() && Item->Module()->Modified();
    kept.HadLoadedData = Item->HasLoadedData();
    kept.LoadedData = Item->LoadedData();
    kept.SaveCount = Item->SaveCount();
    return kept;
}

void GiveItemBack(const TItemKept& Kept, bool UnmarkModule)
{
    TCustomResourceItem* item = Kept.Item.data();
    const TItemEditCheck& check = editCheck();
    if (!item || !check.Keep || !check.Restore || contentOf(check, item) == Kept.Content) return;
    TItemEditCheckPause pause;
    item->Changing();
    {
        item->LockUpdate();
        TFinally unlock([item] { item->UnlockUpdate(); });
        check.Restore(item, Kept.Content);
    }
    item->Changed();
    // Kept unmarked before a save since, the state is no longer what the files hold: the item stays marked
    // unless its content is what that save wrote (Changed unmarked it then).
    if (Kept.Modified || Kept.SaveCount != item->SaveCount()) return;
    if (Kept.HadLoadedData) item->KeepLoadedData(Kept.LoadedData);
    item->ChangedBack(UnmarkModule && !Kept.ModuleModified);
}

TCustomResourceItem::~TCustomResourceItem()
{
    if (!FDestroying) BeforeDestruction();
}

void TCustomResourceItem::BeforeDestruction()
{
    FDestroying = true;
    if (FItemID) FItemID->ReleaseSymbol();
    if (FSubscriptions) {
        NotifySubscribers(rnUnsubscribe);
        FSubscriptions.reset();
    }
    if (FItems) {
        for (int i = FItems->Count() - 1; i >= 0; i = std::min(i - 1, FItems->Count() - 1))
            FItems->Items(i)->SetParent(nullptr);
        FItems.reset();
    }
    SetParent(nullptr);
    SetModule(nullptr);
}

template <typename T>
void TCustomResourceItem::SetField(T& field, const T& value)
{
    if (field == value) return;
    TUpdateGuard batch(this);
    field = value;
}

void TCustomResourceItem::SetResourceType(const TResourceIdent& Value)
{
    const TResourceIdent normalized = NormalizeResourceIdent(Value);
    if (normalized != FResourceType) {
        CheckMayRestructure();
        CheckIdentityFree(normalized, Name(), FLanguage);
    }
    SetField(FResourceType, normalized);
}

bool TCustomResourceItem::ResourceTypeIsInteger() const { return IsOrdinalResourceIdent(FResourceType); }

uint16_t TCustomResourceItem::ResourceTypeInteger() const
{
    if (!ResourceTypeIsInteger()) throw EInvalidOperation(QString::fromLatin1(SOperationNotApplicable));
    return ResourceIdentOrdinal(FResourceType);
}

void TCustomResourceItem::SetResourceTypeInteger(uint16_t Value) { SetResourceType(TResourceIdent::FromOrdinal(Value)); }

QString TCustomResourceItem::ResourceTypeAsString() const { return ResourceIdentToText(FResourceType); }

TResourceIdent TCustomResourceItem::Name() const { return FItemID ? FItemID->IdentifierValue() : FPendingName; }

bool TCustomResourceItem::NameIsInteger() const { return IsOrdinalResourceIdent(Name()); }

uint16_t TCustomResourceItem::NameInteger() const
{
    if (!NameIsInteger()) throw EInvalidOperation(QString::fromLatin1(SOperationNotApplicable));
    return ResourceIdentOrdinal(Name());
}

void TCustomResourceItem::SetNameInteger(uint16_t Value) { SetName(TResourceIdent::FromOrdinal(Value)); }

QString TCustomResourceItem::NameAsString() const { return ResourceIdentToText(Name()); }

TResourceIdentifier* TCustomResourceItem::LocalID() const
{
    if (!FItemID) {
        auto* self = const_cast<TCustomResourceItem*>(this);
        FItemID = GetIdentifierClass()(self);
        FItemID->StoreIdentifierValue(FPendingName);
        FPendingName.clear();
    }
    return FItemID.get();
}

void TCustomResourceItem::SetLocalID(TResourceIdentifier* Value) { LocalID()->Assign(Value); }

TResourceIdentifier* TCustomResourceItem::ID() const { return FParent ? FParent->ID() : LocalID(); }

void TCustomResourceItem::SetID(TResourceIdentifier* Value) { ID()->Assign(Value); }

void TCustomResourceItem::SetLanguage(TLanguageID Value)
{
    if (Value.Value == FLanguage) return;
    CheckMayRestructure();
    CheckIdentityFree(FResourceType, Name(), Value.Value);
    TUpdateGuard batch(this);
    SetField(FLanguage, Value.Value);
    // The members of a group follow it, so the group finds them in its language.
    if (IsGroup() && FItems)
        for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->SetLanguage(Value);
}
void TCustomResourceItem::SetVersion(uint32_t Value) { SetField(FVersion, Value); }
void TCustomResourceItem::SetCharacteristics(uint32_t Value) { SetField(FCharacteristics, Value); }
void TCustomResourceItem::SetDataVersion(uint32_t Value) { SetField(FDataVersion, Value); }
void TCustomResourceItem::SetMemoryFlags(uint16_t Value) { SetField(FMemoryFlags, Value); }

uint32_t TCustomResourceItem::CodePage() const { return LanguageAnsiCodePage(FLanguage); }

void TCustomResourceItem::DoSetFilename(const QString& Value) { SetField(FFilename, Value); }

TResourceItemList* TCustomResourceItem::Items()
{
    if (!FItems) FItems = std::make_unique<TResourceGroupList>(this);
    return FItems.get();
}

bool TCustomResourceItem::HasItems() const { return FItems && FItems->Count() > 0; }

TStringList* TCustomResourceItem::PropertyMap()
{
    if (!FPropertyMap) {
        FPropertyMap = std::make_unique<TStringList>();
        InitPropertyMap();
    }
    return FPropertyMap.get();
}

void TCustomResourceItem::InitPropertyMap() { FPropertyMap->SetValues(QStringLiteral("ItemType"), QStringLiteral("Type")); }

QString TCustomResourceItem::MapPropertyName(const QString& Name)
{
    const QString caption = PropertyMap()->Values(Name);
    return caption.isEmpty() ? Name : caption;
}

void TCustomResourceItem::Subscribe(IResourceItemNotification* Subscriber)
{
    ATELIER_ASSERT(Subscriber != nullptr);
    if (!FSubscriptions) FSubscriptions = std::make_unique<TWeakInterfaceList<IResourceItemNotification>>();
    FSubscriptions->Add(Subscriber);
    Subscriber->ResourceItemNotification(this, rnSubscribe);
}

void TCustomResourceItem::Unsubscribe(IResourceItemNotification* Subscriber)
{
    if (FSubscriptions && FSubscriptions->Remove(Subscriber)) Subscriber->ResourceItemNotification(this, rnUnsubscribe);
}

void TCustomResourceItem::NotifySubscribers(TResourceItemNotification Notification)
{
    if (!FSubscriptions) return;
    NotifyEach(*FSubscriptions, Notification == rnUnsubscribe, [&](IResourceItemNotification* subscriber) {
        try {
            subscriber->ResourceItemNotification(this, Notification);
        } catch (...) {
            if (!HandleApplicationException(std::current_exception())) throw;
        }
    });
}

void TCustomResourceItem::BeginUpdate()
{
    // A change starts from what the bytes decode to.
    Decode();
    if (FUpdateCount == 0 && FLockUpdate == 0) NoteReadState(true);
    else if (FUpdateCount == 0) NoteReadStateAhead();
    // Anything but the name changes in this batch.
    FNameOnlyBatch = false;
    if (FUpdateCount == 0 && FLockUpdate == 0 && editCheck().Watches && !TakeEditStartAhead()) KeepEditStart(true);
    DropChangedData();
    if (FUpdateCount == 0 && FLockUpdate == 0) Changing();
    ++FUpdateCount;
}

void TCustomResourceItem::BeginNameUpdate()
{
    if (FUpdateCount == 0) FNameOnlyBatch = true;
    if (FUpdateCount == 0 && FLockUpdate == 0) NoteReadState(true);
    if (FUpdateCount == 0 && FLockUpdate == 0 && editCheck().Watches && !TakeEditStartAhead()) KeepEditStart(true);
    DropChangedData();
    if (FUpdateCount == 0 && FLockUpdate == 0) Changing();
    ++FUpdateCount;
}

bool TCustomResourceItem::IsNameIdentifier(const TCustomResourceIdentifier* Identifier) const
{
    return Identifier && FItemID && static_cast<const TCustomResourceIdentifier*>(FItemID.get()) == Identifier;
}

void TCustomResourceItem::EndUpdate()
{
    ATELIER_ASSERT(FUpdateCount > 0);
    --FUpdateCount;
    if (FUpdateCount == 0 && FLockUpdate == 0) Changed();
    if (FUpdateCount == 0) FNameOnlyBatch = false;
}

void TCustomResourceItem::DropChangedData()
{
    if (!FNameOnlyBatch) {
        DropLoadedData();
        return;
    }
    if (FParent) FParent->DropLoadedData();
}

void TCustomResourceItem::LockUpdate() { ++FLockUpdate; }

void TCustomResourceItem::UnlockUpdate()
{
    ATELIER_ASSERT(FLockUpdate > 0);
    --FLockUpdate;
}

void TCustomResourceItem::Changing()
{
    // A change of the name alone leaves what the bytes decode to (a reader binds every item's name).
    if (!FNameOnlyBatch) Decode();
    if (FUpdateCount > 0 || FLockUpdate > 0) return;
    NoteReadState(false);
    if (editCheck().Watches) {
        if (TItemEditStart* kept = EditStart(); kept && (kept->KeptByBatch || kept->Ahead))
            kept->KeptByBatch = kept->Ahead = false;
        else
            KeepEditStart(false);
    }
    if (FModule) FModule->ItemNotification(this, rnChanging);
    NotifySubscribers(rnChanging);
    if (FParent) {
        FParent->ChildNotification(this, chChanging);
        FParent->Changing();
    }
}

void TCustomResourceItem::Changed()
{
    DropChangedData();
    if (FLockUpdate > 0) return;
    FModified = true;
    ++FChangeCount;
    FSize = -1;
    if (FUpdateCount > 0) return;
    if (EditStart()) {
        const TItemEditStart start = std::move(*FEditStart);
        FEditStart.reset();
        const TItemEditCheck& check = editCheck();
        try {
            check.Check(this);
        } catch (...) {
            // Refused: the item holds again what it held when the change started, unheard by anyone.
            {
                LockUpdate();
                TFinally unlock([this] { UnlockUpdate(); });
                check.Restore(this, start.Content);
            }
            if (start.HadLoadedData)
                KeepLoadedData(start.LoadedData);
            else
                DropLoadedData();
            FModified = start.Modified;
            FSize = -1;
            if (FSubscriptions)
                NotifyEach(*FSubscriptions, false, [this](IResourceItemNotification* subscriber) {
                    try {
                        if (auto* listener = dynamic_cast<IResourceItemGivenBack*>(subscriber)) listener->ResourceItemGivenBack(this);
                    } catch (...) {
                        if (!HandleApplicationException(std::current_exception())) throw;
                    }
                });
            throw;
        }
    }
    const bool back = TakeBackReadState();
    FReadStateAhead = false;
    NotifySubscribers(rnChanged);
    // A subscriber (an editor) that found the item back at what was read or saved has given the change
    // back (ChangedBack), which told the module already: marked now, the module would stay marked.
    if (FModule && FModified)
        FModule->ItemNotification(this, rnChanged);
    else if (FModule && back && !FModified)
        FModule->ItemRestored(this);
    if (FParent) {
        FParent->ChildNotification(this, chChanged);
        TCustomResourceItem* parent = FParent;
        parent->Changed();
        // A parent marked only through this child's change is unmarked with it.
        if (back && FReadState.ParentUnmarked) UnmarkParentOfRestored(parent);
    }
}

QByteArray TCustomResourceItem::HeaderFingerprint() const
{
    TMemoryStream header;
    const QString name = ResourceIdentToText(Name()), type = ResourceTypeAsString();
    const QString symbol = LocalID()->Symbol() ? LocalID()->Identifier() : QString();
    for (const QString& text : {type, name, symbol, FFilename}) {
        header.WriteDWord(uint32_t(text.size()));
        header.WriteBuffer(text.constData(), text.size() * int64_t(sizeof(QChar)));
    }
    header.WriteWord(FLanguage);
    header.WriteDWord(FVersion);
    header.WriteDWord(FCharacteristics);
    header.WriteDWord(FDataVersion);
    header.WriteWord(FMemoryFlags);
    return header.ToByteArray() + ElementNames();
}

void TCustomResourceItem::NoteReadState(bool Starting)
{
    // Before the bytes go: a change of a child drops its parents' too. An unmarked item without them as
    // its change starts holds nothing a state noted earlier would stand for.
    for (TCustomResourceItem* item = this; item; item = item->FParent) {
        if (item->FModified || item->FLockUpdate > 0) continue;
        // Noted already as a locked change took the bytes: that stands until the change is told.
        if (item->FReadStateAhead && !item->FHasLoadedData) continue;
        if (item->FHasLoadedData)
            item->FReadState = {true, item->FLoadedData, item->HeaderFingerprint()};
        // A kind's own form stands for what a module read (not for a scratch item a comparison loads).
        else if (QByteArray form = item->FModule ? item->ContentAsRead() : QByteArray(); !form.isNull())
            item->FReadState = {true, std::move(form), item->HeaderFingerprint(), false, true};
        else if (Starting)
            item->FReadState = {};
        item->FReadState.ParentUnmarked = item->FParent && !item->FParent->FModified;
    }
}

void TCustomResourceItem::NoteReadStateAhead()
{
    // A view that changes the item locked and tells of it after (a menu entry deleted on the bar): the
    // bytes it holds unmarked are what it was, and they go now.
    if (FModified || !FHasLoadedData || FDestroying) return;
    if (FModule && FModule->ModuleState().Contains(msLoading)) return;
    FReadState = {true, FLoadedData, HeaderFingerprint()};
    FReadState.ParentUnmarked = FParent && !FParent->FModified;
    FReadStateAhead = true;
}

bool TCustomResourceItem::TakeBackReadState()
{
    if (!FModified || !FReadState.Valid || FDestroying) return false;
    if (FModule && FModule->ModuleState().Contains(msLoading)) return false;
    const TReadState state = FReadState;
    try {
        if (HeaderFingerprint() != state.Header || !ContentIs(state.Bytes)) return false;
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        TakeBackContent(state.Bytes);
    } catch (...) {
        return false; // what cannot be compared or given back stays a change
    }
    if (!state.OwnForm) KeepLoadedData(state.Bytes);
    FModified = false;
    return true;
}

void TCustomResourceItem::ContentJudgedLater()
{
    if (FUpdateCount > 0 || FLockUpdate > 0 || !FModified || FDestroying) return;
    const bool parentUnmarked = FReadState.ParentUnmarked;
    if (!TakeBackReadState()) return;
    // Only the mark changed: what the item holds is what its subscribers show already.
    if (FModule) FModule->ItemRestored(this);
    if (FParent && parentUnmarked) UnmarkParentOfRestored(FParent);
}

void TCustomResourceItem::UnmarkParentOfRestored(TCustomResourceItem* Parent)
{
    if (!Parent->FModified || !Parent->FItems) return;
    for (TCustomResourceItem* child : *Parent->FItems)
        if (child->FModified) return;
    if (Parent->FModule)
        Parent->FModule->ItemRestored(Parent);
    else
        Parent->FModified = false;
}

void TCustomResourceItem::TakeBackContent(const QByteArray& Bytes)
{
    TBytesStream stream(Bytes);
    LoadFromStream(stream, stream.Size());
}

void TCustomResourceItem::ChangedBack(bool UnmarkModule)
{
    FModified = false;
    FSize = -1;
    NotifySubscribers(rnChanged);
    if (FModule) FModule->ItemChangedBack(this, UnmarkModule);
}

void TCustomResourceItem::KeepLoadedData(const QByteArray& Bytes)
{
    FLoadedData = Bytes;
    FHasLoadedData = true;
    FSize = static_cast<int>(Bytes.size());
}

void TCustomResourceItem::DeferDecoding(const QByteArray& Bytes)
{
    ReadHeader(Bytes);
    KeepLoadedData(Bytes);
    FDecodePending = true;
}

void TCustomResourceItem::Decode()
{
    // Taken for a view or an editor, the item waits for no worker's result when there is nothing to decode:
    // they show it as pending until it has come (ItemAwaitsResult).
    RunItemWrites(this, FDecodePending);
    if (!FDecodePending) return;
    FDecodePending = false;
    const QByteArray bytes = FLoadedData;
    try {
        // Decoding is no change: nobody hears of it and the item keeps the bytes it was read with.
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        TResourceDataStream data(bytes);
        LoadFromStream(data, bytes.size());
    } catch (const EAbort&) {
        KeepLoadedData(bytes);
        FDecodePending = true;
        throw;
    } catch (const std::exception& e) {
        // A fault an open would have found: the item stays what was read, and says why wherever it is asked.
        const auto* error = dynamic_cast<const Exception*>(&e);
        FDecodeError = Format(QString::fromLatin1(SNotDecoded),
                              {ClassType()->ResourceTypeName(), error ? error->Message() : QString::fromUtf8(e.what())});
        try {
            LockUpdate();
            TFinally unlock([this] { UnlockUpdate(); });
            Clear();
        } catch (...) {
            // What a half-read item holds is never shown or written: the bytes are.
        }
        KeepLoadedData(bytes);
        FAfterLoadPending = false;
        LogMessage(FDecodeError, rmError, this);
        return;
    }
    KeepLoadedData(bytes);
    if (FAfterLoadPending) {
        FAfterLoadPending = false;
        const bool modified = FModified;
        AfterLoad();
        FModified = modified;
    }
    AfterDecode();
}

bool TCustomResourceItem::HasSubscribers() const { return FSubscriptions && FSubscriptions->Count() > 0; }

bool TCustomResourceItem::HasDecodedDataHolders() const
{
    if (!FSubscriptions) return false;
    for (int i = 0; i < FSubscriptions->Count(); ++i)
        if (FSubscriptions->Items(i)->HoldsDecodedData()) return true;
    return false;
}

bool TCustomResourceItem::PutDecodingOff(const std::function<void()>& LetGo)
{
    if (FDecodePending || !FHasLoadedData || FModified || FUpdateCount > 0 || FLockUpdate > 0 || HasDecodedDataHolders() || FDestroying)
        return false;
    const QByteArray bytes = FLoadedData;
    {
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        LetGo();
    }
    KeepLoadedData(bytes);
    FModified = false;
    FDecodePending = true;
    // Bindings made as the item was decoded go with what it decoded: they are made again with it.
    FAfterLoadPending = true;
    return true;
}

void TCustomResourceItem::DropLoadedData()
{
    // The bytes are all an item whose decoding was put off holds.
    Decode();
    // Nor can an item whose bytes did not decode change: its bytes are all it holds.
    if (!FDecodeError.isEmpty() && FLockUpdate == 0) throw Exception(FDecodeError);
    if (FHasLoadedData) {
        FHasLoadedData = false;
        FLoadedData.clear();
        // The size was theirs.
        FSize = -1;
    }
    if (FParent) FParent->DropLoadedData();
}

void TCustomResourceItem::SaveDataToStream(TStream& Stream)
{
    RunItemWrites(this, !SavesAwaitingResult());
    if (FHasLoadedData)
        Stream.WriteBuffer(FLoadedData.constData(), FLoadedData.size());
    else
        SaveToStream(Stream);
}

QByteArray TCustomResourceItem::SavedDataBytes(TRowsOver& Rows)
{
    Rows.clear();
    RunItemWrites(this, !SavesAwaitingResult());
    if (FHasLoadedData) return FLoadedData;
    // The rows on their way are written laid over the bytes held: the worker is not waited for.
    if (QByteArray held; SavesAwaitingResult() && ItemAwaitsResult(this) && HeldBytesWithRows(held, Rows)) return held;
    Rows.clear();
    return DataBytes();
}

QByteArray TCustomResourceItem::DataBytes()
{
    WriteItemPending(this);
    if (FHasLoadedData) return FLoadedData;
    if (QByteArray held = BytesHeld(); !held.isNull()) return held;
    TMemoryStream stream;
    SaveToStream(stream);
    return stream.ToByteArray();
}

void TCustomResourceItem::LoadFromFileStream(TStream& Stream)
{
    if (!ClassType()->Capabilities().Contains(rcLoad))
        throw EInvalidOperation(QString::fromLatin1(SFunctionalityNotSupported));
    LoadFromStream(Stream, Stream.Size());
}

void TCustomResourceItem::SaveToStream(TStream&) { throw EInvalidOperation(QString::fromLatin1(SFunctionalityNotSupported)); }

void TCustomResourceItem::AfterLoad()
{
    if (FDecodePending) FAfterLoadPending = true;
    if (FItems)
        for (TCustomResourceItem* child : *FItems) child->AfterLoad();
    FModified = false;
}

void TCustomResourceItem::BeforeSave()
{
    if (FItems)
        for (TCustomResourceItem* child : *FItems) child->BeforeSave();
}

void TCustomResourceItem::AfterSave()
{
    if (FItems)
        for (TCustomResourceItem* child : *FItems) child->AfterSave();
    ++FSaveCount;
    // The file holds what was saved now: that is the content a change back to unmarks, and the bytes a
    // later save writes while it is unchanged.
    if (FModified) {
        FReadState = {};
        FReadStateAhead = false;
        KeepSavedData();
    }
    FModified = false;
}

void TCustomResourceItem::KeepSavedData()
{
    if (FHasLoadedData || FDecodePending || !FDecodeError.isEmpty() || GetInternal() || GetDesign()) return;
    if (!ClassType()->Capabilities().Contains(rcWrite)) return;
    // The bytes held are not yet all the item holds (a worker's result is on its way): the kind keeps
    // what was saved once that result has come.
    if (ItemAwaitsResult(this)) return;
    try {
        // A picture that holds its bytes as they are shares them: nothing is written again.
        if (QByteArray held = BytesHeld(); !held.isNull()) {
            KeepLoadedData(held);
            return;
        }
        TMemoryStream stream;
        SaveToStream(stream);
        KeepLoadedData(stream.ToByteArray());
    } catch (...) {
        // What cannot be written again stays without bytes: a change back then keeps its mark.
    }
}

bool TCustomResourceItem::EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback)
{
    if (!Callback) return false;
    bool Continue = true;
    Callback(this, this, Context, Continue);
    if (FItems)
        for (int i = 0; Continue && i < FItems->Count(); ++i) Continue = FItems->Items(i)->EnumerateItems(Context, Callback);
    return Continue;
}

TCustomResourceItem* TCustomResourceItem::AddChild()
{
    TUpdateGuard batch(this);
    TCustomResourceItem* child = CreateChild();
    if (child) Items()->Add(child);
    return child;
}

void TCustomResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    SetNameInteger(static_cast<uint16_t>(GetUniqueIdentifier()));
    // A member of a group is found by the group's language (tools that extract a group look its members
    // up in that language): it takes the group's.
    SetLanguage(FParent ? FParent->Language().Value : 0);
}

int TCustomResourceItem::GetUniqueIdentifier() const
{
    if (FModule) {
        TNewElementValues taken(*FModule, FResourceType, this);
        if (const TCompanion companion = NewCompanion(); companion.Kind)
            for (const TCustomResourceItem* item : *FModule->Items())
                if (item->ResourceType() == companion.Type && item->NameIsInteger()) taken.Take(item->NameInteger());
        // Numbers kept by convention or by blocks (cursor and icon images, string and message tables, the
        // font directory, the version and the manifest, which a loader looks for as 1) neither count nor
        // follow any numbering: they take the smallest free one, with the resource compiler's counters too.
        static const QSet<int> Unnumbered{1, 3, 6, 7, 11, 16, 24};
        const auto unnumbered = [](const TResourceIdent& Type) {
            return IsOrdinalResourceIdent(Type) && Unnumbered.contains(ResourceIdentOrdinal(Type));
        };
        // Only items of the type count there: a symbol or another kind's resource of that value does not
        // make a manifest 1 anything else to a loader.
        if (!FParent && unnumbered(FResourceType)) {
            QSet<int32_t> same;
            for (const TCustomResourceItem* item : *FModule->Items())
                if (item != this && item->ResourceType() == FResourceType && item->NameIsInteger()) same.insert(item->NameInteger());
            // A loader looks for a library's own manifest as 2 (1 is a program's).
            const bool library = FResourceType == TResourceIdent::FromOrdinal(RT_MANIFEST) && ModuleMachine(*FModule).value_or(TModuleMachine()).Library;
            int candidate = library && !same.contains(2) ? 2 : 1;
            while (candidate < 0xFFFF && same.contains(candidate)) ++candidate;
            return candidate;
        }
        // With the resource compiler's counters every other candidate is taken from the item counter.
        if (FModule->UsesIdentifierCounters()) {
            int candidate = FModule->GetNextResourceID(ricItem, false);
            while (candidate <= 0xFFFF && taken.Taken(candidate)) candidate = FModule->GetNextResourceID(ricItem, false);
            return candidate;
        }
        // A resource follows the module's own numbering, as a header of the project numbers its next
        // one: the first free number above the highest resource number; the images of a group take the
        // smallest free one.
        if (FParent) return taken.Lowest(1);
        QSet<int32_t> numbers;
        for (const TCustomResourceItem* item : *FModule->Items())
            if (item != this && !item->FParent && item->NameIsInteger() && !item->Internal() && !unnumbered(item->FResourceType))
                numbers.insert(item->NameInteger());
        taken.ClimbAbove(numbers);
        return taken.AboveHighest(1);
    }
    if (!FParent || !FParent->HasItems()) return 1;
    QSet<int> taken;
    for (const TCustomResourceItem* item : *FParent->FItems)
        if (item != this && item->ResourceType() == FResourceType && item->NameIsInteger()) taken.insert(item->NameInteger());
    int candidate = 1;
    while (candidate <= 0xFFFF && taken.contains(candidate)) ++candidate;
    return candidate;
}

void TCustomResourceItem::ValidateID(const TResourceIdent& Value)
{
    // Children are renamed only by code (numbering before a save, moves), which expects success.
    if (FParent || !FModule || Name() == Value || FLockUpdate > 0) return;
    const TResourceIdent normalized = NormalizeResourceIdent(Value);
    for (const TCustomResourceItem* item : *FModule->Items()) {
        if (item == this || item->ResourceType() != FResourceType || item->Hidden() || item->Internal()) continue;
        if (item->Name() == normalized) throw Exception(QString::fromLatin1(SDuplicateName));
    }
}

void TCustomResourceItem::CheckMayRestructure() const
{
    const TCustomResourceItem* top = this;
    while (top->FParent) top = top->FParent;
    const TCustomResourceModule* module = top->FModule;
    if (const QString reason = module && module->ReadSource() ? module->ReadSource()->KeptAsRead(top) : QString(); !reason.isEmpty())
        throw Exception(reason);
}

QString TCustomResourceItem::ReadOnlyReason() const
{
    const TCustomResourceItem* top = this;
    while (top->FParent) top = top->FParent;
    const TCustomResourceModule* module = top->FModule;
    return module && module->ReadSource() ? module->ReadSource()->ContentKeptAsRead(top) : QString();
}

void TCustomResourceItem::CheckIdentityFree(const TResourceIdent& AResourceType, const TResourceIdent& AName,
                                            uint16_t ALanguage) const
{
    // Readers may meet the same resource twice and deal with it themselves; children are numbered
    // before every save; internal items are never written.
    if (FParent || !FModule || FLockUpdate > 0 || FModule->ModuleState().Contains(msLoading) || GetInternal()) return;
    for (const TCustomResourceItem* item : *FModule->Items()) {
        if (item == this || item->Parent() || item->Internal() || item->FLanguage != ALanguage ||
            item->ResourceType() != AResourceType || item->Name() != AName)
            continue;
        // Every file format holds one resource of a type, name and language: a save would drop one.
        throw Exception(Format(QString::fromLatin1(SDuplicateIdentity),
                               {ResourceTypeToFriendlyName(AResourceType), item->FriendlyName(), LanguageIDToString(ALanguage)}));
    }
}

void TCustomResourceItem::Assign(QObject* Source)
{
    auto* source = qobject_cast<TCustomResourceItem*>(Source);
    if (!source) RaiseAssignError(Source, this);
    // Decide first whether the data can be exchanged, so a refused assignment leaves this item as it was.
    const TResourceItemCapabilities sourceCaps = source->ClassType()->Capabilities();
    if (!sourceCaps.Contains(rcWrite) &&
        !(sourceCaps.Contains(rcSave) && ClassType()->Capabilities().Contains(rcLoad)))
        RaiseAssignError(source, this);
    TUpdateGuard batch(this);
    Clear();
    // A copy takes the identity of its source for a moment; the caller gives it a name or language of its own.
    SetField(FResourceType, NormalizeResourceIdent(source->ResourceType()));
    SetField(FLanguage, source->Language().Value);
    SetDataVersion(source->DataVersion());
    SetMemoryFlags(source->MemoryFlags());
    SetVersion(source->Version());
    SetCharacteristics(source->Characteristics());
    source->AssignTo(this);
}

void TCustomResourceItem::AssignTo(QObject* Dest)
{
    auto* dest = qobject_cast<TCustomResourceItem*>(Dest);
    if (!dest || dest->ResourceType() != FResourceType) RaiseAssignError(this, Dest);
    dest->AssignFromItem(this);
}

void TCustomResourceItem::AssignToItem(TCustomResourceItem* Dest)
{
    const TResourceItemCapabilities caps = ClassType()->Capabilities();
    TMemoryStream stream;
    if (caps.Contains(rcWrite)) {
        SaveDataToStream(stream);
        FSize = static_cast<int>(stream.Size());
        stream.SetPosition(0);
        Dest->LoadFromStream(stream, stream.Size());
        Dest->FSize = static_cast<int>(stream.Size());
    } else if (caps.Contains(rcSave) && Dest->ClassType()->Capabilities().Contains(rcLoad)) {
        // File data is not resource data: the cached sizes stay as they are.
        SaveToFileStream(stream);
        stream.SetPosition(0);
        Dest->LoadFromFileStream(stream);
    } else {
        RaiseAssignError(this, Dest);
    }
}

void TCustomResourceItem::ResourceSymbolNotification(TResourceSymbol* Symbol, TResourceSymbolNotification Notification)
{
    // The name's own identifier follows its symbol; an item told directly does the same.
    LocalID()->ResourceSymbolNotification(Symbol, Notification);
}

TCustomResourceItem::TIdentifierFactory TCustomResourceItem::GetIdentifierClass() const
{
    return &TResourceNameIdentifier::Create;
}

void TCustomResourceItem::DoSetParent(TCustomResourceItem* Value)
{
    if (Value == FParent) return;
    if (Value) {
        const TResourceItemClass parentClass = ClassType()->ParentClass();
        if (!parentClass) throw Exception(QString::fromLatin1(SNoParentAllowed));
        if (!Value->IsGroup() && !Value->ClassType()->InheritsFrom(parentClass))
            throw Exception(QString::fromLatin1(SInvalidParent));
    }
    if (TCustomResourceItem* oldParent = FParent) {
        oldParent->ChildNotification(this, chRemoved);
        FParent = nullptr;
        if (FPendingWrite) --oldParent->FChildWritesPending;
        if (oldParent->FItems) oldParent->FItems->Remove(this);
    }
    FParent = Value;
    if (FParent && FPendingWrite) ++FParent->FChildWritesPending;
    if (Value) {
        Value->Items()->Add(this);
        Value->ChildNotification(this, chAdded);
    }
}

QString TCustomResourceItem::GetFriendlyName() const { return LocalID()->ID(); }

QString TCustomResourceItem::GetFriendlyTypeName() const { return ResourceTypeToFriendlyName(FResourceType); }

void TCustomResourceItem::DoSetItemType(const QString& Value)
{
    const uint16_t id = ResourceTypeKeywordToID(Value);
    SetResourceType(id != 0 ? TResourceIdent::FromOrdinal(id) : TResourceIdent(Value));
}

void TCustomResourceItem::DoSetModule(TCustomResourceModule* Value)
{
    if (Value == FModule) return;
    if (TCustomResourceModule* oldModule = FModule) {
        TUpdateGuard batch(oldModule);
        NotifySubscribers(rnRemoved);
        oldModule->ItemNotification(this, rnRemoved);
        FModule = nullptr;
        oldModule->Items()->Extract(this);
    }
    FModule = Value;
    if (Value) {
        TUpdateGuard batch(Value);
        Value->Items()->Add(this);
        Value->ItemNotification(this, rnAdded);
        NotifySubscribers(rnAdded);
    }
}

void TCustomResourceItem::DoSetName(const TResourceIdent& Value) { LocalID()->SetIdentifierValue(Value); }

int TCustomResourceItem::Size() const
{
    // Bytes kept undecoded (or that did not decode) are the data: a kind's own measure would see nothing.
    if ((FDecodePending || !FDecodeError.isEmpty()) && FHasLoadedData) return static_cast<int>(FLoadedData.size());
    return GetSize();
}

int TCustomResourceItem::GetSize() const
{
    WriteItemPending(this);
    if (FSize >= 0) return FSize;
    if (FHasLoadedData) return FSize = static_cast<int>(FLoadedData.size());
    if (!ClassType()->Capabilities().Contains(rcWrite)) return 0;
    TMemoryStream stream;
    const_cast<TCustomResourceItem*>(this)->SaveToStream(stream);
    FSize = static_cast<int>(stream.Size());
    return FSize;
}

// TResourceItemOnDemandStream

void TResourceItemOnDemandStream::Fetch()
{
    if (FHasData) return;
    FHasData = true;
    // A kind that produces no data offers an empty stream rather than an error to the tests that look.
    if (FResourceItem && FResourceItem->ClassType()->Capabilities().Contains(rcWrite)) {
        // Asked which view or editor takes the item: a worker's result it awaits (the copy the rows of an edit
        // go into) does not change what its bytes are, so the bytes as they stand answer without the wait.
        QByteArray held;
        if (ItemAwaitsResult(FResourceItem))
            held = FResourceItem->HasLoadedData() ? FResourceItem->LoadedData() : FResourceItem->BytesHeld();
        FData = !held.isNull() ? held : FResourceItem->DataBytes();
        FMemory = reinterpret_cast<uint8_t*>(const_cast<char*>(FData.constData()));
        FSize = FData.size();
        FShared = true;
    }
    TMemoryStream::Seek(0, soBeginning);
}

void TResourceItemOnDemandStream::Own()
{
    Fetch();
    if (!FShared) return;
    FShared = false;
    FData.detach();
    FMemory = reinterpret_cast<uint8_t*>(FData.data());
}

int64_t TResourceItemOnDemandStream::Write(const void* buffer, int64_t count)
{
    Own();
    return TMemoryStream::Write(buffer, count);
}

void TResourceItemOnDemandStream::SetSize(int64_t value)
{
    Own();
    TMemoryStream::SetSize(value);
}

int64_t TResourceItemOnDemandStream::Read(void* buffer, int64_t count)
{
    Fetch();
    return TMemoryStream::Read(buffer, count);
}

int64_t TResourceItemOnDemandStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // A rewind before the first look (each factory asked about the item rewinds) stays where it is: the
    // item is not made to write its bytes, nor to wait for a worker encoding them, when nobody reads them.
    if (!FHasData && offset == 0 && origin != soEnd) return 0;
    Fetch();
    return TMemoryStream::Seek(offset, origin);
}

int64_t TResourceItemOnDemandStream::Size()
{
    Fetch();
    return TMemoryStream::Size();
}

// Shared bytes

QByteArray SharedSlice(const QByteArray& Whole, qsizetype Offset, qsizetype Size)
{
    ATELIER_ASSERT(Offset >= 0 && Size >= 0 && Offset + Size <= Whole.size());
    // The part refers to the whole's allocation with a reference of its own, as Qt's own arrays do when
    // bytes are taken off their front; a whole that owns no memory gives a part that owns none either.
    QByteArray::DataPointer& whole = const_cast<QByteArray&>(Whole).data_ptr();
    auto* header = whole.d_ptr();
    if (!header) return QByteArray::fromRawData(Whole.constData() + Offset, Size);
    header->ref();
    return QByteArray(QByteArray::DataPointer(header, whole.data() + Offset, Size));
}

TResourceDataStream::TResourceDataStream(const QByteArray& Bytes) : FBytes(Bytes)
{
    SetPointer(FBytes.constData(), FBytes.size());
}

QByteArray ReadResourceBytes(TStream& Stream, int64_t Size)
{
    auto* shared = dynamic_cast<TResourceDataStream*>(&Stream);
    if (!shared) return Stream.ReadBytes(Size);
    const int64_t position = Stream.Position();
    const int64_t count = std::clamp<int64_t>(std::min<int64_t>(Size, shared->Size() - position), 0, INT64_MAX);
    if (count == 0) return {};
    Stream.Seek(count, soCurrent);
    return SharedSlice(shared->Bytes(), static_cast<qsizetype>(position), static_cast<qsizetype>(count));
}

// Property inspector hook

IAtelierPropertyInspector* GetItemPropertyInspector(TCustomResourceItem* Item)
{
    const auto& hook = propertyInspectorHook();
    return hook ? hook(Item) : nullptr;
}

TItemPropertyInspectorHook SetItemPropertyInspectorHook(TItemPropertyInspectorHook Hook)
{
    TItemPropertyInspectorHook previous = std::move(propertyInspectorHook());
    propertyInspectorHook() = std::move(Hook);
    return previous;
}

namespace {
TResourceGlyphLoader& glyphLoader()
{
    static TResourceGlyphLoader loader;
    return loader;
}
} // namespace

TResourceGlyphLoader SetResourceGlyphLoader(TResourceGlyphLoader Loader)
{
    TResourceGlyphLoader previous = std::move(glyphLoader());
    glyphLoader() = std::move(Loader);
    return previous;
}

TResourceItemGlyphHandle LoadResourceGlyph(const QString& ResName, const QString& Ident)
{
    const auto& loader = glyphLoader();
    return loader ? loader(ResName, Ident) : -1;
}

void koResourcesItem_Initialize()
{
    qRegisterMetaType<TResourceIdent>();
    qRegisterMetaType<TLanguageID>();
}
