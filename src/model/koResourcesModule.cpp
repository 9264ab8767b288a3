/*
 * Holds a resource module: its items in a list that reports changes back to the module, its
 * symbols and symbol file, its file stamps and its read source. Every item change passes through
 * ItemNotification. That method bumps the edit mark, keeps the modified flags and a record of
 * items added or removed since the last clean state, and forwards notifications to weakly held
 * subscribers, with changes inside an update batch folded into its outer edges and notifications
 * queued while they are held. A load runs the reader, then FinishLoad, then AfterLoad while
 * msLoading is set; that state also enables the lookup indexes. A save checks completeness,
 * numbers child items, guards the file stamps and writes, and on failure it restores the modified
 * marks. Identifier counters are hidden symbols: a value taken from a counter is lent to its
 * identifier and can go back to the counter when that identifier goes or changes value.
 */
#include "koResourcesModule.h"

#include "NewElementValues.h"
#include "PictureBudget.h"
#include "koResourcesFiler.h"
#include "koResourcesIdentifier.h"
#include "koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/MappedFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <algorithm>
#include <unordered_set>

// The default symbol sets live in the core library's resources.
static void InitSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace {
const char* const SFileContext = "%s";
const char* const SStreamContext = "Resource stream";
const char* const SNoWriter = "Unable to locate a resource module writer for \"%s\"";

// Names the symbol that holds one counter and gives the value a newly made counter starts at.
struct TCounterInfo {
    const char* Symbol;
    int StartValue;
};
// Indexed by TResourceIdentifierCounter, so the order of these entries must follow that enum.
const TCounterInfo Counters[] = {
    {"_APS_NEXT_RESOURCE_VALUE", 101},
    {"_APS_NEXT_COMMAND_VALUE", 40001},
    {"_APS_NEXT_CONTROL_VALUE", 1000},
    {"_APS_NEXT_SYMED_VALUE", 101},
};

// A reader or writer of the registry, reporting its progress to the caller.
template <typename TFiler>
std::unique_ptr<TFiler> CreateFiler(TResourceModuleFilerClass FilerClass, void* ProgressContext,
                                    const TResourceProgress& OnProgress)
{
    // The filer class makes a base-class filer. The assert guards the static_cast below, which
    // moves ownership into a pointer of the requested type.
    std::unique_ptr<TCustomResourceModuleFiler> filer = FilerClass->Create();
    ATELIER_ASSERT(dynamic_cast<TFiler*>(filer.get()) != nullptr);
    filer->OnProgress = OnProgress;
    filer->ProgressContext = ProgressContext;
    return std::unique_ptr<TFiler>(static_cast<TFiler*>(filer.release()));
}
} // namespace

// Items without parent; a snapshot, since items add and free children (string blocks) meanwhile.
static std::vector<TCustomResourceItem*> RootItems(TResourceItemList* items)
{
    std::vector<TCustomResourceItem*> roots;
    for (TCustomResourceItem* item : *items)
        if (!item->Parent()) roots.push_back(item);
    return roots;
}

// TResourceModuleItemList

TResourceModuleItemList::TResourceModuleItemList(TCustomResourceModule* AModule)
    : TResourceItemList(nullptr, true), FModule(AModule)
{
}

// Only the outermost list batch opens a module batch, and EndUpdate closes it only at depth 0, so
// nested list batches reach subscribers as one.
int TResourceModuleItemList::BeginUpdate()
{
    const int depth = TResourceItemList::BeginUpdate();
    if (depth == 1) FModule->BeginUpdate();
    return depth;
}

int TResourceModuleItemList::EndUpdate()
{
    const int depth = TResourceItemList::EndUpdate();
    if (depth == 0) FModule->EndUpdate();
    return depth;
}

void TResourceModuleItemList::Add(TCustomResourceItem* Item)
{
    // The add and the module assignment fall into one batch.
    TUpdateGuard batch(this);
    TResourceItemList::Add(Item);
    Item->SetModule(FModule);
}

TCustomResourceItem* TResourceModuleItemList::Extract(TCustomResourceItem* Item)
{
    TUpdateGuard batch(this);
    // A null result means the item was not in the list; only an item actually taken out loses its
    // module.
    TCustomResourceItem* extracted = TResourceItemList::Extract(Item);
    if (extracted) extracted->SetModule(nullptr);
    return extracted;
}

// TCustomResourceModule

TCustomResourceModule::TCustomResourceModule()
    : FSymbols(std::make_unique<TResourceSymbols>()), FSymbolFile(std::make_unique<TResourceScriptSymbolFile>()),
      FPictureBudget(std::make_shared<TPictureBudget>())
{
}

TCustomResourceModule::~TCustomResourceModule()
{
    // Set first, so notifications raised during teardown skip the read source, the since-clean
    // record and counter returns.
    FModuleState.Include(msDestroying);
    if (FSubscriptions)
        NotifyEach(*FSubscriptions, true, [](IResourceItemNotification* subscriber) {
            // Each subscriber's failure is handled on its own, so the remaining subscribers are
            // still told.
            try {
                subscriber->ResourceItemNotification(nullptr, rnUnsubscribe);
            } catch (...) {
                HandleApplicationException(std::current_exception());
            }
        });
    FSymbols->Clear();
    // Free the items while the list is whole: each leaves the module and tells its own subscribers.
    if (FItems) {
        try {
            // Removing an item can take others with it, such as its children, so the next index is
            // clamped to the new count. For example, with 5 items, removing index 4 along with 2
            // children leaves 2, and the loop goes on at min(3, 1) = 1.
            for (int i = FItems->Count() - 1; i >= 0; i = std::min(i - 1, FItems->Count() - 1))
                FItems->Remove(FItems->Items(i));
        } catch (...) {
            HandleApplicationException(std::current_exception());
        }
        FItems.reset();
    }
    FSymbols.reset();
    FSymbolFile.reset();
    // The file's mapped copy goes with the last of its items (kept bytes elsewhere still hold theirs); the
    // stamps may keep it too.
    FFileStamps = TFileStamps();
    // Runs after the stamps are reset, so mappings that only the stamps held are released as well.
    ReleaseUnusedMappings();
}

std::unique_ptr<TResourceItemList> TCustomResourceModule::CreateItemList()
{
    return std::make_unique<TResourceModuleItemList>(this);
}

TResourceItemList* TCustomResourceModule::Items()
{
    // The list is made on first use through the overridable CreateItemList.
    if (!FItems) FItems = CreateItemList();
    return FItems.get();
}

void TCustomResourceModule::BeginUpdate()
{
    // Only the outermost begin sends rnChanging. Because FUpdateCount is still 0 at that point,
    // ItemNotification forwards it instead of folding it into the batch.
    if (FUpdateCount == 0) ItemNotification(nullptr, rnChanging);
    ++FUpdateCount;
}

void TCustomResourceModule::EndUpdate()
{
    ATELIER_ASSERT(FUpdateCount > 0);
    // Decremented before notifying, so the closing rnChanged with no item is seen outside the
    // batch and marks the end of it.
    --FUpdateCount;
    if (FUpdateCount == 0) ItemNotification(nullptr, rnChanged);
}

void TCustomResourceModule::Subscribe(IResourceItemNotification* Subscriber)
{
    if (!Subscriber) return;
    if (!FSubscriptions) FSubscriptions = std::make_unique<TWeakInterfaceList<IResourceItemNotification>>();
    FSubscriptions->Add(Subscriber);
    // A new subscriber is told rnSubscribe at once; a null one is ignored.
    Subscriber->ResourceItemNotification(nullptr, rnSubscribe);
}

void TCustomResourceModule::Unsubscribe(IResourceItemNotification* Subscriber)
{
    // rnUnsubscribe goes only to a subscriber that was actually in the list.
    if (FSubscriptions && FSubscriptions->Remove(Subscriber)) Subscriber->ResourceItemNotification(nullptr, rnUnsubscribe);
}

void TCustomResourceModule::ItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    // A module being freed keeps no text as read: nothing will be saved.
    if (Notification == rnChanging && Item && FReadSource && !FModuleState.Contains(msDestroying)) FReadSource->ItemChanging(Item);
    const bool inBatch = FUpdateCount > 0;
    // Every notification except subscribe and unsubscribe bumps the mark, so a stored mark that
    // differs means something happened since it was taken.
    if (Notification != rnSubscribe && Notification != rnUnsubscribe) ++FEditMark;
    // An internal item (the Identifiers page's) is never written: its coming or going changes no file.
    const bool comesOrGoes = (Notification == rnAdded || Notification == rnRemoved) && !(Item && Item->Internal());
    // Inside a batch nothing is flagged here; the batch's closing rnChanged, which arrives outside
    // the batch, sets the flag once.
    if (!inBatch && (comesOrGoes || Notification == rnChanged)) FModified = true;
    // What no item's mark records: resources added or removed, a change of the module itself.
    if (comesOrGoes || (Notification == rnChanged && !Item && !inBatch)) FChangedBeside = true;
    // A module being freed keeps no record of what came and went: nothing will compare it or save it.
    const bool tracked = !FModuleState.Contains(msDestroying) && comesOrGoes;
    if (tracked && Notification == rnAdded && Item) {
        // The very item that went coming back (not another one made where a freed one was) takes back
        // its removal.
        if (const auto gone = FSinceClean.Removed.constFind(Item); gone != FSinceClean.Removed.cend() && gone->data() == Item) {
            // A removal taken back inside a batch is remembered, so the batch's end can ask
            // whether the module is back to what was read or saved.
            FSinceClean.Removed.erase(gone);
            FSinceClean.BatchTookBackAdded = FSinceClean.BatchTookBackAdded || inBatch;
        } else {
            FSinceClean.Added.insert(Item);
        }
    }
    // An item added since the clean state and now removed again only leaves Added; anything else
    // is recorded as removed, held weakly under its pointer.
    if (tracked && Notification == rnRemoved && Item) {
        if (FSinceClean.Added.remove(Item))
            FSinceClean.BatchTookBackAdded = FSinceClean.BatchTookBackAdded || inBatch;
        else
            FSinceClean.Removed.insert(Item, Item);
    }
    // A batch that only added or removed items is no other change of the module.
    if (Notification == rnAdded || Notification == rnRemoved) FSinceClean.BatchAddsOrRemoves = FSinceClean.BatchAddsOrRemoves || inBatch;
    // The end of the outermost batch, or a module-level change outside any batch. For example, a
    // batch that adds X and removes it again leaves Added empty and BatchTookBackAdded set, while
    // BatchAddsOrRemoves keeps Other false, so FModified is rebuilt from the item marks alone.
    if (Notification == rnChanged && !Item && !inBatch) {
        if (!std::exchange(FSinceClean.BatchAddsOrRemoves, false)) FSinceClean.Other = true;
        // The batch took away the last of the resources added since the last load or save, or gave back
        // the last of those that went, and nothing else of the module changed: it is what was read or
        // saved, unless an item is still marked. A load or save does its own marking.
        if (std::exchange(FSinceClean.BatchTookBackAdded, false) && FSinceClean.Added.isEmpty() && FSinceClean.Removed.isEmpty() &&
            !FSinceClean.Other && !FModuleState.Contains(msLoading) && !FModuleState.Contains(msSaving)) {
            bool marked = false;
            if (FItems)
                for (TCustomResourceItem* item : *FItems) marked = marked || item->Modified();
            FChangedBeside = false;
            FModified = marked;
        }
    }
    // Adds, removes and module-level changes are counted here; OnlyItemChangedSince compares this
    // count with one taken earlier.
    if (Notification == rnAdded || Notification == rnRemoved || (Notification == rnChanged && !Item)) ++FStructureChanges;
    if (Notification == rnAdded) FItemAdded = true;
    // Item-level rnChanging and rnChanged inside a batch are dropped, because the batch's own
    // outer notifications stand for them.
    if (!FSubscriptions || (inBatch && (Notification == rnChanging || Notification == rnChanged))) return;
    if (FHeld && Notification != rnUnsubscribe) {
        // HasItem records whether an item was given at all, so that release can tell an item freed
        // meanwhile (its pointer now null) from a module-level notification. rnUnsubscribe is
        // never held.
        FHeld->push_back({Item, Item != nullptr, Notification});
        return;
    }
    NotifyEach(*FSubscriptions, Notification == rnUnsubscribe, [&](IResourceItemNotification* subscriber) {
        subscriber->ResourceItemNotification(Item, Notification);
    });
}

// Puts the item back to unmarked, then rebuilds FModified from FChangedBeside and every item's
// mark. While notifications are held, this rnChanged is dropped rather than queued.
void TCustomResourceModule::ItemRestored(TCustomResourceItem* Item)
{
    ATELIER_ASSERT(Item && Item->Module() == this);
    ++FEditMark;
    Item->SetModified(false);
    bool marked = FChangedBeside;
    for (TCustomResourceItem* item : *Items()) marked = marked || item->Modified();
    FModified = marked;
    if (!FSubscriptions || FHeld) return;
    NotifyEach(*FSubscriptions, false, [&](IResourceItemNotification* subscriber) {
        subscriber->ResourceItemNotification(Item, rnChanged);
    });
}

void TCustomResourceModule::ItemChangedBack(TCustomResourceItem* Item, bool Unmark)
{
    ++FEditMark;
    // Unmark clears the flag without looking at other items; the caller is trusted to know the
    // whole module is clean.
    if (Unmark) FModified = false;
    if (!FSubscriptions || FUpdateCount > 0) return;
    if (FHeld) {
        FHeld->push_back({Item, Item != nullptr, rnChanged});
        return;
    }
    NotifyEach(*FSubscriptions, false, [&](IResourceItemNotification* subscriber) { subscriber->ResourceItemNotification(Item, rnChanged); });
}

// Count is an earlier FStructureChanges value. The result is true when nothing was added, removed
// or changed at module level since then, and no item other than Except is marked.
bool TCustomResourceModule::OnlyItemChangedSince(const TCustomResourceItem* Except, int Count) const
{
    if (FStructureChanges != Count) return false;
    if (FItems)
        for (TCustomResourceItem* item : *FItems)
            if (item != Except && item->Modified()) return false;
    return true;
}

void TCustomResourceModule::HoldNotifications()
{
    // Only one hold at a time. The flags and the since-clean record are saved so that a release
    // without delivery can roll them back.
    ATELIER_ASSERT(!FHeld);
    FHeld = std::make_unique<std::vector<THeldNotification>>();
    FHeldModified = FModified;
    FHeldChangedBeside = FChangedBeside;
    FHeldItemAdded = FItemAdded;
    FHeldSinceClean = FSinceClean;
}

void TCustomResourceModule::ReleaseNotifications(bool Deliver)
{
    ATELIER_ASSERT(FHeld);
    std::unique_ptr<std::vector<THeldNotification>> held = std::move(FHeld);
    // Rolls back the flags and the since-clean record and drops the queue; FEditMark and
    // FStructureChanges are not restored.
    if (!Deliver) {
        FModified = FHeldModified;
        FChangedBeside = FHeldChangedBeside;
        FItemAdded = FHeldItemAdded;
        FSinceClean = FHeldSinceClean;
        return;
    }
    for (const THeldNotification& notification : *held) {
        // Queued notifications are replayed in order; one whose item has been freed since is
        // skipped, and replay stops if the subscriber list is gone.
        if (notification.HasItem && !notification.Item) continue;
        if (!FSubscriptions) break;
        NotifyEach(*FSubscriptions, false, [&](IResourceItemNotification* subscriber) {
            subscriber->ResourceItemNotification(notification.Item.data(), notification.Notification);
        });
    }
}

TCustomResourceItem* TCustomResourceModule::Find(const TResourceIdent& ResourceType) const
{
    if (FItems)
        for (TCustomResourceItem* item : *FItems)
            if (item->ResourceType() == ResourceType) return item;
    return nullptr;
}

TCustomResourceItem* TCustomResourceModule::Find(const TResourceIdent& ResourceType, const TResourceIdent& Name) const
{
    // While loading, a hash index replaces the linear scan. Only the first item per type and name
    // goes in, which matches the linear scan's first-in-list answer.
    if (FItems && FModuleState.Contains(msLoading)) {
        const auto key = qMakePair(QString(ResourceType), QString(Name));
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass rebuilds only when the count changed. A second pass rebuilds
            // unconditionally, for an entry that went stale without changing the count: for
            // example, an item renamed from A to B still sits under A until the rebuild.
            if (pass > 0 || FLoadIndexCount != FItems->Count()) {
                FLoadIndex.clear();
                for (TCustomResourceItem* item : *FItems) {
                    const auto itemKey = qMakePair(QString(item->ResourceType()), QString(item->Name()));
                    if (!FLoadIndex.contains(itemKey)) FLoadIndex.insert(itemKey, item);
                }
                FLoadIndexCount = FItems->Count();
            }
            const auto found = FLoadIndex.constFind(key);
            if (found == FLoadIndex.cend()) return nullptr;
            // Checked, so that an item that went or was renamed is never taken.
            TCustomResourceItem* item = found->data();
            if (item && item->Module() == this && item->ResourceType() == ResourceType && item->Name() == Name) return item;
        }
        return nullptr;
    }
    if (FItems)
        for (TCustomResourceItem* item : *FItems)
            if (item->ResourceType() == ResourceType && item->Name() == Name) return item;
    return nullptr;
}

TCustomResourceItem* TCustomResourceModule::Find(const TResourceIdent& ResourceType, const TResourceIdent& Name,
                                                 uint16_t Language) const
{
    if (FItems)
        for (TCustomResourceItem* item : *FItems)
            // The language first: it is a number, and it differs most often.
            if (item->Language() == Language && item->ResourceType() == ResourceType && item->Name() == Name) return item;
    return nullptr;
}

const std::vector<QPointer<TCustomResourceItem>>* TCustomResourceModule::ChildCandidates(TResourceItemClass ParentKind,
                                                                                        uint16_t Ordinal) const
{
    const int count = FItems ? FItems->Count() : 0;
    // Cached only during a load while the count is unchanged; outside a load it is rebuilt on
    // every call. The returned pointer points into FChildIndex and is valid only until the next
    // rebuild, and its weak entries may be null.
    if (FChildIndexCount != count || !FModuleState.Contains(msLoading)) {
        FChildIndex.clear();
        if (FItems)
            for (TCustomResourceItem* item : *FItems) {
                const TResourceItemClass parentKind = item->ClassType()->ParentClass();
                // Only items whose class has a parent class and whose name is an integer go in,
                // keyed by that parent class and the number.
                if (parentKind && item->NameIsInteger()) FChildIndex[qMakePair(static_cast<const void*>(parentKind), item->NameInteger())].emplace_back(item);
            }
        FChildIndexCount = count;
    }
    const auto found = FChildIndex.constFind(qMakePair(static_cast<const void*>(ParentKind), Ordinal));
    return found == FChildIndex.cend() ? nullptr : &*found;
}

bool TCustomResourceModule::EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback)
{
    // Without a callback it reports false, and it stops as soon as an item reports false.
    if (!Callback) return false;
    bool Continue = true;
    if (FItems)
        for (int i = 0; Continue && i < FItems->Count(); ++i) {
            // Callbacks look at what the items decode to (their elements too).
            FItems->Items(i)->Decode();
            Continue = FItems->Items(i)->EnumerateItems(Context, Callback);
        }
    return Continue;
}

void TCustomResourceModule::Clear()
{
    {
        // The batch closes inside this block, and its closing rnChanged sets FModified; that is
        // why the flags are cleared only after the block.
        TUpdateGuard batch(this);
        if (FItems) FItems->Clear();
        FSymbols->Clear();
        FDeferDefaultSymbols = false;
        FDefaultSymbolsLoaded = false;
        FFilename.clear();
    }
    FModified = false;
    FChangedBeside = false;
    MarkClean();
}

void TCustomResourceModule::MarkClean()
{
    // Empties the since-clean record: added, removed, Other and the batch flags.
    FSinceClean = {};
}

TResourceSymbols* TCustomResourceModule::Symbols()
{
    LoadDefaultSymbols();
    return FSymbols.get();
}

void TCustomResourceModule::LoadDefaultSymbols()
{
    // Loaded once per module unless deferred; Clear makes it possible to load them again.
    if (FDeferDefaultSymbols || FDefaultSymbolsLoaded) return;
    FDefaultSymbolsLoaded = true;
    InitSymbolResources();
    QDir dir(QStringLiteral(":/symbols"));
    // Each resource file is taken in name order. Its _filename value names the symbol file it
    // belongs to, and keys starting with an underscore are settings rather than symbols.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile resource(dir.filePath(name));
        if (!resource.open(QIODevice::ReadOnly)) continue;
        TStringList lines;
        lines.SetText(QString::fromLatin1(resource.readAll()));
        const QString fileName = lines.Values(QStringLiteral("_filename"));
        ATELIER_ASSERT(!fileName.isEmpty());
        TResourceSymbolFile* file = FSymbolFile->Files()->Find(fileName, true);
        if (!file) {
            file = FSymbolFile->Files()->Add(fileName, true, true);
            file->SetIncludeOnDemand(true);
        }
        // A hidden file contributes only when it is included on demand.
        if (!file->Hidden() || file->IncludeOnDemand()) {
            const bool hidden = SameText(lines.Values(QStringLiteral("_hidden")), QStringLiteral("true"));
            for (int i = 0; i < lines.Count(); ++i) {
                const QString symbolName = lines.Names(i);
                // An existing name wins, so a file read earlier, or a symbol already in the
                // module, is never overwritten.
                if (symbolName.isEmpty() || symbolName.startsWith(QLatin1Char('_')) || FSymbols->Find(symbolName))
                    continue;
                TResourceSymbol* symbol = FSymbols->Add(symbolName);
                symbol->SetSourceFile(file);
                symbol->SetLiteralValue(lines.ValueFromIndex(i));
                // Unmarked, so that defaults never make the module look edited.
                symbol->SetModified(false);
                symbol->SetHidden(hidden);
            }
        }
        file->SetModified(false);
    }
}

int TCustomResourceModule::GetNextResourceID(TResourceIdentifierCounter Kind, bool Peek)
{
    const TCounterInfo& counter = Counters[Kind];
    const QString name = QString::fromLatin1(counter.Symbol);
    TResourceSymbol* symbol = Symbols()->Find(name);
    // A missing counter is made hidden in the primary symbol file. For example, a missing control
    // counter is made at 1000, and a non-peeking call returns 1000 and leaves 1001.
    if (!symbol) {
        symbol = FSymbols->Add(name);
        symbol->SetValue(counter.StartValue);
        symbol->SetHidden(true);
        symbol->SetSourceFile(FSymbolFile->PrimaryFile());
    }
    // A counter whose text is no number starts again from its default.
    const int result = symbol->IsNumeric() ? symbol->Value().toInt() : counter.StartValue;
    // Peek reads the counter without advancing it.
    if (!Peek) symbol->SetValue(result + 1);
    return result;
}

QVariant TCustomResourceModule::CounterValue(TResourceIdentifierCounter Kind)
{
    const TResourceSymbol* symbol = Symbols()->Find(QString::fromLatin1(Counters[Kind].Symbol));
    // Unlike GetNextResourceID, this never makes the counter; with no counter symbol the result is
    // an invalid QVariant.
    return symbol ? symbol->Value() : QVariant();
}

void TCustomResourceModule::SetCounterValue(TResourceIdentifierCounter Kind, const QVariant& Value)
{
    TResourceSymbol* symbol = Symbols()->Find(QString::fromLatin1(Counters[Kind].Symbol));
    // Only an existing counter is set, and only to a valid value that differs from its current
    // one.
    if (symbol && Value.isValid() && symbol->Value() != Value) symbol->SetValue(Value);
}

void TCustomResourceModule::TakeResourceID(TResourceIdentifierCounter Kind, TCustomResourceOrdinalIdentifier* Identifier)
{
    const int32_t value = GetNextResourceID(Kind, false);
    // A value taken again no longer counts as given back.
    FCounterReturns.remove(value);
    Identifier->SetOrdinal(value);
    // The identifier may not take the value, so the loan is recorded only if the value actually
    // stuck.
    if (Identifier->GetOrdinal() == value) Lend(Kind, value, Identifier);
}

void TCustomResourceModule::CountNewElementValue(TResourceIdentifierCounter Kind, TCustomResourceOrdinalIdentifier* Identifier)
{
    TResourceSymbol* symbol = Symbols()->Find(QString::fromLatin1(Counters[Kind].Symbol));
    const int32_t value = Identifier->GetOrdinal();
    // Ignores a missing or non-numeric counter, a counter already above the value, and values from
    // Largest up.
    if (!symbol || !symbol->IsNumeric() || symbol->Value().toInt() > value || value >= TNewElementValues::Largest) return;
    // Only a counter that stood at the value can go back to it.
    const bool next = symbol->Value().toInt() == value;
    // For example, with the counter at 1005, value 1005 moves it to 1006 and is lent. With value
    // 1010 the counter moves to 1011 but nothing is lent, because the values in between were never
    // handed out.
    symbol->SetValue(value + 1);
    FCounterReturns.remove(value);
    if (next) Lend(Kind, value, Identifier);
}

QSet<int32_t> TCustomResourceModule::IdentifierValuesInUse(TResourceIdentifierCounter Kind) const
{
    QSet<int32_t> values;
    if (FItems)
        for (TCustomResourceItem* item : *FItems) item->AddIdentifierValuesInUse(Kind, values);
    return values;
}

void TCustomResourceModule::GiveNewResourceID(TResourceIdentifierCounter Kind, TCustomResourceOrdinalIdentifier* Identifier,
                                              const QSet<int32_t>* Neighbours)
{
    // The identifier's own value counts as taken: a pasted or duplicated element holds its original's.
    TNewElementValues taken(*this, Kind);
    // With Neighbours given, the search starts above their values.
    if (Neighbours) taken.ClimbAbove(*Neighbours);
    if (UsesIdentifierCounters()) {
        for (;;) {
            const int next = GetNextResourceID(Kind, true);
            // The counter is stepped past taken values, and stops at one outside 1..Largest. For
            // example, with the counter at 1000 and both 1000 and 1001 taken, it is stepped twice,
            // then 1002 is taken and 1003 is left.
            if (next < 1 || next > TNewElementValues::Largest || !taken.Taken(next)) break;
            GetNextResourceID(Kind, false);
        }
        TakeResourceID(Kind, Identifier);
        return;
    }
    // Without counters, a value above the highest taken one is used, starting from the counter's
    // default. A zero result leaves the identifier as it is.
    if (const int32_t value = taken.AboveHighest(Counters[Kind].StartValue)) Identifier->SetOrdinal(value);
}

void TCustomResourceModule::Lend(TResourceIdentifierCounter Kind, int32_t Value, TCustomResourceOrdinalIdentifier* Identifier)
{
    // One loan per identifier: lending again to the same identifier replaces its entry.
    FCounterLoans.insert(Identifier, {Kind, Value, Identifier});
    // An identifier that goes with its value (the entry removed, an undo that loads the state before it
    // was added) lets the value go as a new value does.
    const void* key = Identifier;
    // The key is kept as a raw address only for lookup, since the object is being destroyed when
    // the signal fires. Because the module is the connection's context, the connection ends with
    // the module. A connection whose loan has already been settled finds nothing and returns.
    connect(Identifier, &QObject::destroyed, this, [this, key] {
        const auto loan = FCounterLoans.constFind(static_cast<const TCustomResourceOrdinalIdentifier*>(key));
        if (loan == FCounterLoans.cend()) return;
        const TCounterLoan taken = *loan;
        FCounterLoans.erase(loan);
        // A module read again or going keeps its counters as they are.
        if (!FModuleState.Contains(msDestroying) && !FModuleState.Contains(msLoading)) ReturnToCounter(taken);
    });
}

void TCustomResourceModule::ReturnToCounter(const TCounterLoan& Taken)
{
    // The counter goes back only when nothing was taken from it since, and while no name its file holds
    // as written has the value (a name a save wrote stays, C code may use it): the counter never gives
    // a value its header defines. A name not written yet goes with its element or at the next save.
    TResourceSymbol* symbol = Symbols()->Find(QString::fromLatin1(Counters[Taken.Kind].Symbol));
    // Any visible, unmodified numeric symbol other than the counter that holds the value blocks
    // the return.
    TResourceSymbols* symbols = Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        const TResourceSymbol* name = symbols->Items(i);
        if (name != symbol && !name->Hidden() && !name->Modified() && name->IsNumeric() && name->Value().toInt() == Taken.Value) return;
    }
    // The counter steps back only if it still stands right after the value. For example, with 1005
    // lent and the counter at 1006, it goes back to 1005 and 1005 is recorded as returned; with
    // the counter at 1007 nothing changes.
    if (symbol && symbol->IsNumeric() && symbol->Value().toInt() == Taken.Value + 1) {
        symbol->SetValue(Taken.Value);
        FCounterReturns.insert(Taken.Value, Taken.Kind);
    }
}

void TCustomResourceModule::OrdinalIdentifierChanged(TCustomResourceOrdinalIdentifier* Identifier, int32_t OldValue,
                                                     int32_t NewValue)
{
    // Loads and teardown change values wholesale, so counters are left alone then.
    if (FModuleState.Contains(msLoading) || FModuleState.Contains(msDestroying)) return;
    const auto counterSymbol = [this](TResourceIdentifierCounter Kind) {
        return Symbols()->Find(QString::fromLatin1(Counters[Kind].Symbol));
    };
    if (const auto loan = FCounterLoans.constFind(Identifier); loan != FCounterLoans.cend()) {
        const TCounterLoan taken = *loan;
        FCounterLoans.erase(loan);
        // The loan ends with any change, but the value goes back only when the identifier moved
        // away from exactly the lent value.
        if (taken.Identifier == Identifier && OldValue == taken.Value && NewValue != taken.Value) ReturnToCounter(taken);
    }
    // An identifier that takes a value which was given back, for instance through an undo, takes
    // it from the counter again. For example, with 1005 returned and the counter at 1005, the
    // counter moves to 1006 and 1005 is lent to this identifier.
    if (const auto returned = FCounterReturns.constFind(NewValue); returned != FCounterReturns.cend()) {
        const TResourceIdentifierCounter kind = *returned;
        FCounterReturns.erase(returned);
        TResourceSymbol* symbol = counterSymbol(kind);
        if (symbol && symbol->IsNumeric() && symbol->Value().toInt() <= NewValue) {
            symbol->SetValue(NewValue + 1);
            Lend(kind, NewValue, Identifier);
        }
    }
}

// Steps the counter back one when it stands right after Value; unlike ReturnToCounter, nothing is
// recorded in the returns.
void HoldBackNewValue(TCustomResourceModule& Module, TResourceIdentifierCounter Kind, int32_t Value)
{
    TResourceSymbol* symbol = Module.Symbols()->Find(QString::fromLatin1(Counters[Kind].Symbol));
    if (symbol && symbol->IsNumeric() && symbol->Value().toInt() == Value + 1) symbol->SetValue(Value);
}

// Moves the counter above Value when it is at or below it, for example from 1003 to 1006 for Value
// 1005.
void CountHeldBackValue(TCustomResourceModule& Module, TResourceIdentifierCounter Kind, int32_t Value)
{
    TResourceSymbol* symbol = Module.Symbols()->Find(QString::fromLatin1(Counters[Kind].Symbol));
    if (symbol && symbol->IsNumeric() && symbol->Value().toInt() <= Value) symbol->SetValue(Value + 1);
}

bool TCustomResourceModule::UsesIdentifierCounters()
{
    // True when any of the four counter symbols exists. Going through Symbols() first loads the
    // default symbols.
    for (const TCounterInfo& counter : Counters)
        if (Symbols()->Find(QString::fromLatin1(counter.Symbol))) return true;
    return false;
}

std::unique_ptr<TCustomResourceModule> TCustomResourceModule::FinishLoad(std::unique_ptr<TCustomResourceModule> Module,
                                                                         const QString& FileName)
{
    // A failed read passes through as null. Otherwise the module must still be in its loading
    // state, which AfterLoad ends.
    if (!Module) return nullptr;
    ATELIER_ASSERT(Module->ModuleState().Contains(msLoading));
    Module->SetFilename(FileName);
    if (!FileName.isEmpty()) {
        // The bytes the read kept are not read again.
        const auto record = [&Module](const QString& File) {
            const std::optional<QByteArray> bytes = Module->BytesAsRead(File);
            // Bytes the read kept are recorded as kept or copied into the stamp. A file with no
            // kept bytes is stamped from disk.
            if (bytes && Module->KeepsBytesAsRead())
                Module->FileStamps().RecordKept(File, *bytes);
            else if (bytes)
                Module->FileStamps().Record(File, *bytes);
            else
                Module->FileStamps().RecordFromDisk(File);
        };
        record(FileName);
        // Every other file the read source lists is stamped as well, so that a later save can
        // guard each of them.
        if (Module->ReadSource())
            for (const QString& file : Module->ReadSource()->Files()) record(file);
    }
    Module->AfterLoad();
    return Module;
}

std::unique_ptr<TCustomResourceModule> TCustomResourceModule::LoadFromFile(const QString& FileName, void* ProgressContext,
                                                                           const TResourceProgress& OnProgress)
{
    // The scope lasts for the whole load, so reader messages name the file, and it pops on every
    // exit.
    TMessageContextScope context(Format(QString::fromLatin1(SFileContext), {ExtractFileName(FileName)}));
    TResourceModuleFilerClass readerClass = ResourceModuleFilerDatabase()->FindReader(FileName);
    // No reader means null, not an exception.
    if (!readerClass) return nullptr;
    const auto reader = CreateFiler<TCustomResourceModuleReader>(readerClass, ProgressContext, OnProgress);
    return FinishLoad(reader->LoadFromFile(FileName), FileName);
}

std::unique_ptr<TCustomResourceModule> TCustomResourceModule::LoadFromStream(TStream& Stream, void* ProgressContext,
                                                                             const TResourceProgress& OnProgress)
{
    TMessageContextScope context(QString::fromLatin1(SStreamContext));
    TResourceModuleFilerClass readerClass = ResourceModuleFilerDatabase()->FindReader(&Stream);
    if (!readerClass) return nullptr;
    const auto reader = CreateFiler<TCustomResourceModuleReader>(readerClass, ProgressContext, OnProgress);
    // A stream without a name gets no file name, and so no stamps.
    return FinishLoad(reader->LoadFromStream(Stream), QString());
}

std::unique_ptr<TCustomResourceModule> TCustomResourceModule::LoadFromStream(TStream& Stream, const QString& FileName,
                                                                             void* ProgressContext,
                                                                             const TResourceProgress& OnProgress)
{
    TMessageContextScope context(Format(QString::fromLatin1(SFileContext), {ExtractFileName(FileName)}));
    // The reader is chosen by the file name, not by the stream's content.
    TResourceModuleFilerClass readerClass = ResourceModuleFilerDatabase()->FindReader(FileName);
    if (!readerClass) return nullptr;
    const auto reader = CreateFiler<TCustomResourceModuleReader>(readerClass, ProgressContext, OnProgress);
    return FinishLoad(reader->LoadFromStream(Stream), FileName);
}

void TCustomResourceModule::SaveToFile(const QString& FileName, void* ProgressContext, const TResourceProgress& OnProgress)
{
    TMessageContextScope context(Format(QString::fromLatin1(SFileContext), {ExtractFileName(FileName)}));
    TResourceModuleFilerClass writerClass = ResourceModuleFilerDatabase()->FindWriter(this, FileName);
    // Fails before anything is changed when no writer handles this module and file.
    if (!writerClass) throw Exception(Format(QString::fromLatin1(SNoWriter), {FileName}));
    CheckComplete();
    NumberChildItems();
    // Taken after numbering, so marks set by renumbering the children remain even if the save
    // fails.
    std::vector<std::pair<TCustomResourceItem*, bool>> modified;
    for (TCustomResourceItem* item : *Items()) modified.emplace_back(item, item->Modified());
    const TModuleReadSource* readBefore = FReadSource.get();
    try {
        // Before anything is written: a file another program changed since is never replaced unasked.
        FFileStamps.Guard({FileName});
        DropUnusedMadeSymbols();
        // Records the edit mark at which the save began.
        FSaveStartMark = FEditMark;
        BeforeSave();
        FFileStamps.ClearWritten();
        CreateFiler<TCustomResourceModuleWriter>(writerClass, ProgressContext, OnProgress)->SaveToFile(this, FileName, FEncoding);
        // A writer that read its file back gave the module a new source; otherwise the file read stays
        // behind the edits the save unmarks, and its source keeps them.
        if (FReadSource && FReadSource.get() == readBefore) {
            std::vector<TCustomResourceItem*> marked;
            for (TCustomResourceItem* root : RootItems(Items()))
                root->EnumerateItems(nullptr, [&](TCustomResourceItem* Item, QObject*, void*, bool&) {
                    if (Item->Modified()) marked.push_back(Item);
                });
            if (!marked.empty()) FReadSource->ItemsSavedElsewhere(marked);
        }
    } catch (...) {
        // AfterSave runs on both paths, so msSaving is always cleared. Only items still in the
        // list get their old mark back.
        AfterSave();
        // Nothing was saved: what was modified still is.
        std::unordered_set<const TCustomResourceItem*> present;
        for (TCustomResourceItem* item : *Items()) present.insert(item);
        for (const auto& [item, wasModified] : modified)
            if (present.count(item)) item->SetModified(wasModified);
        throw;
    }
    FFilename = FileName;
    FFileStamps.RecordWritten(FileName);
    // The saving state ends before the flags are cleared, so the notifications it raises cannot
    // leave the module marked.
    AfterSave();
    FModified = false;
    FChangedBeside = false;
    MarkClean();
    // Written now: C code may name them, so they stay whatever happens to their elements.
    FMadeSymbols.clear();
}

void TCustomResourceModule::CheckComplete()
{
    // Every item, children included (they are the module's too); asked without decoding anything more.
    for (TCustomResourceItem* item : *Items()) {
        // Internal items and items still waiting to decode are skipped; the first incomplete
        // element found stops the save with an exception that names the item.
        if (item->Internal() || item->DecodePending()) continue;
        const QString element = item->IncompleteElement();
        if (!element.isEmpty())
            throw Exception(Format(QStringLiteral("%s %s cannot be written: %s. Nothing was saved."),
                                   {item->FriendlyTypeName(), item->FriendlyName(), element}));
    }
}

void TCustomResourceModule::NoteMadeSymbol(TResourceSymbol* Symbol)
{
    // Duplicates are ignored. Entries are weak, so a deleted symbol leaves a null entry behind.
    if (Symbol && !IsMadeSymbol(Symbol)) FMadeSymbols.append(Symbol);
}

bool TCustomResourceModule::IsMadeSymbol(const TResourceSymbol* Symbol) const
{
    return Symbol && std::any_of(FMadeSymbols.cbegin(), FMadeSymbols.cend(), [&](const QPointer<TResourceSymbol>& made) { return made == Symbol; });
}

void TCustomResourceModule::DropUnusedMadeSymbols()
{
    // The list is emptied first, and only symbols still in use are put back. Null entries drop
    // out, and unused symbols are deleted before writing.
    const QList<QPointer<TResourceSymbol>> made = std::exchange(FMadeSymbols, {});
    for (const QPointer<TResourceSymbol>& symbol : made) {
        if (!symbol) continue;
        if (symbol->HasReferences() || !Symbols()->Users(symbol).empty())
            FMadeSymbols.append(symbol);
        else
            Symbols()->Delete(symbol);
    }
}

void TCustomResourceModule::NumberChildItems()
{
    std::vector<TCustomResourceItem*> children;
    for (TCustomResourceItem* item : *Items())
        if (item->Parent() && !item->Internal() && item->ClassType()->Capabilities().Contains(rcWrite))
            children.push_back(item);
    // Numbering follows the sorted order. For example, children of one type named A, A, B in that
    // order get 1, 1 and 2, and a child of the next type starts again at 1.
    SortResourceItems(children, false);
    uint16_t number = 0;
    const TCustomResourceItem* previous = nullptr;
    TResourceIdent previousName;
    for (TCustomResourceItem* child : children) {
        const bool sameType = previous && previous->ResourceType() == child->ResourceType();
        // Language variants of one resource keep sharing a name.
        if (!sameType || child->Name() != previousName) number = sameType ? uint16_t(number + 1) : uint16_t(1);
        previous = child;
        previousName = child->Name();
        // Most children have their number already; asking first spares making their name identifiers.
        if (child->NameIsInteger() && child->NameInteger() == number) continue;
        // Lock and unlock are paired, and the unlock also runs if setting the number throws.
        child->LockUpdate();
        try {
            child->SetNameInteger(number);
        } catch (...) {
            child->UnlockUpdate();
            throw;
        }
        child->UnlockUpdate();
    }
}

void TCustomResourceModule::BeforeLoad()
{
    ClearLoadIndex();
    // Clearing the indexes before entering the loading state makes the first Find or
    // ChildCandidates call rebuild them.
    FModuleState.Include(msLoading);
}

void TCustomResourceModule::ClearLoadIndex() const
{
    FLoadIndex.clear();
    // A count of -1 never matches a real count, so the next use rebuilds the index.
    FLoadIndexCount = -1;
    FChildIndex.clear();
    FChildIndexCount = -1;
}

void TCustomResourceModule::AfterLoad()
{
    try {
        // Groups split over several resources come together under the first, the last of the others
        // first. Groups of other languages stay apart: each is a resource of its own, which a merged group
        // would not write again. Found by type, name and language, so a module of many groups loads in
        // linear time.
        QHash<QPair<QPair<QString, QString>, uint16_t>, size_t> groupIndex;
        std::vector<std::vector<TCustomResourceItem*>> groups;
        // The order of the file, before the list is sorted.
        int readIndex = 0;
        // Read indexes are taken before the sort below changes the order.
        for (TCustomResourceItem* item : *Items()) item->SetReadIndex(readIndex++);
        for (TCustomResourceItem* item : *Items()) {
            if (!item->IsGroup()) continue;
            const auto key = qMakePair(qMakePair(QString(item->ResourceType()), QString(item->Name())), uint16_t(item->Language()));
            const auto found = groupIndex.constFind(key);
            if (found != groupIndex.cend()) {
                groups[*found].push_back(item);
            } else {
                groupIndex.insert(key, groups.size());
                groups.push_back({item});
            }
        }
        for (const std::vector<TCustomResourceItem*>& same : groups) {
            TCustomResourceItem* group = same.front();
            // Walks from the last duplicate back to the second. Each duplicate's children move one
            // at a time, always its last remaining child, and the emptied duplicate is removed.
            // One already gone from the list is skipped.
            for (auto it = same.rbegin(); it != same.rend() - 1; ++it) {
                TCustomResourceItem* other = *it;
                if (!Items()->Contains(other)) continue;
                while (other->HasItems()) other->Items()->Items(other->Items()->Count() - 1)->SetParent(group);
                Items()->Remove(other);
            }
        }
        Items()->Sort();
        // Cleared before the items' own AfterLoad runs, so FItemAdded shows only items added by
        // that step.
        FModified = false;
        FChangedBeside = false;
        FItemAdded = false;
        const std::vector<TCustomResourceItem*> roots = RootItems(Items());
        for (TCustomResourceItem* item : roots)
            if (!item->ClassType()->ParentClass() && Items()->Contains(item)) item->AfterLoad();
        for (TCustomResourceItem* item : roots)
            if (item->ClassType()->ParentClass() && Items()->Contains(item) && !item->Parent()) item->AfterLoad();
        // Sorted again only when the items' AfterLoad added items.
        if (FItemAdded) Items()->Sort();
        // Cleared once more, because the items' AfterLoad may have raised change notifications.
        FModified = false;
        FChangedBeside = false;
        MarkClean();
    } catch (...) {
        // On failure the loading state and the indexes are still ended before the exception is
        // rethrown.
        FModuleState.Exclude(msLoading);
        ClearLoadIndex();
        throw;
    }
    FModuleState.Exclude(msLoading);
    ClearLoadIndex();
}

void TCustomResourceModule::BeforeSave()
{
    // While saving, the batch end in ItemNotification does not treat the module as back to clean,
    // because the save does its own marking.
    FModuleState.Include(msSaving);
    for (TCustomResourceItem* item : RootItems(Items())) item->BeforeSave();
}

void TCustomResourceModule::AfterSave()
{
    // The saving state is cleared even if an item's AfterSave throws.
    TFinally done([this] { FModuleState.Exclude(msSaving); });
    for (TCustomResourceItem* item : RootItems(Items()))
        if (Items()->Contains(item)) item->AfterSave();
}
