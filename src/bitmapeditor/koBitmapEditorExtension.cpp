/*
 * Implements the registry behind the extension service: tool entries kept in one sorted vector of
 * slots, categories in a second sorted vector, and parent links that nest entries for the host's
 * menus. Entries sort by category, then by order and tool ID, with equal tool IDs sorted by
 * priority. Unregistering empties a slot, so indexes held by enumerators keep pointing at the same
 * slots. The service hands out enumerators and wrappers that share the database through a shared
 * pointer and refer to entries by slot index, handle or ID rather than by pointer. The file also
 * caches the configuration section for extension settings and loads descriptor glyphs.
 */
#include "koBitmapEditorExtension.h"

#include "koBitmapEditorGlyphs.h"

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

// Orders and priorities span the whole Integer range, so they are compared, never subtracted.
int CompareInt(int a, int b)
{
    // Example: subtracting 1 from INT_MIN would overflow, while this returns -1.
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

// ---- TExtensionEntry ----

TExtensionEntry::TExtensionEntry(IBitmapEditorExtensionFactory* Factory, const QString& CategoryID,
                                 const QString& ToolID, int Order, int Priority,
                                 TBitmapEditorExtensionFactoryHandle Handle)
    : FFactory(Factory), FCategoryID(CategoryID), FToolID(ToolID), FOrder(Order), FPriority(Priority), FHandle(Handle)
{
}

// Detaching from the parent removes this entry from its siblings. Each child is then detached in
// turn, and since SetParent erases it from FItems the loop ends on an empty list; the children
// survive as parentless entries.
TExtensionEntry::~TExtensionEntry()
{
    SetParent(nullptr);
    while (!FItems.empty())
        FItems.back()->SetParent(nullptr);
}

// The arguments are reversed: the result is positive when Entry sorts after this one. Categories
// decide first; equal tool IDs then go by priority alone, other entries by order and, for equal
// orders, by tool ID. Example in one category: A of order 10 and B of order 5 make B.Compare(A)
// positive, so B is placed before A.
int TExtensionEntry::Compare(const TExtensionEntry& Entry) const
{
    if (const int c = CompareText(Entry.FCategoryID, FCategoryID); c != 0)
        return c;
    const int byID = CompareText(Entry.FToolID, FToolID);
    if (byID == 0)
        return CompareInt(Entry.FPriority, FPriority);
    if (Entry.FOrder != FOrder)
        return CompareInt(Entry.FOrder, FOrder);
    return byID;
}

void TExtensionEntry::SetParent(TExtensionEntry* Value)
{
    // Setting the same parent again keeps the entry's place among its siblings.
    if (Value == FParent)
        return;
    if (FParent) {
        auto& siblings = FParent->FItems;
        const auto it = std::find(siblings.begin(), siblings.end(), this);
        // An entry with a parent must be in that parent's item list; the link is kept in both
        // directions.
        ATELIER_ASSERT(it != siblings.end());
        siblings.erase(it);
        FParent = nullptr;
    }
    if (Value) {
        auto& siblings = Value->FItems;
        ATELIER_ASSERT(std::find(siblings.begin(), siblings.end(), this) == siblings.end());
        // Children keep the registry's entry order (order, then ID), whatever order units attach them in.
        const auto at = std::find_if(siblings.begin(), siblings.end(),
                                     [this](const TExtensionEntry* s) { return Compare(*s) > 0; });
        // Inserted before the first sibling that sorts after it, so a newcomer follows the
        // siblings that compare equal to it.
        siblings.insert(at, this);
        FParent = Value;
    }
}

// ---- TCategoryEntry ----

int TCategoryEntry::Compare(const TCategoryEntry& Entry) const
{
    // Categories sort by ascending order and, for equal orders, by ID without regard to case.
    if (Entry.FOrder != FOrder)
        return CompareInt(Entry.FOrder, FOrder);
    return CompareText(Entry.FCategoryID, FCategoryID);
}

// ---- TBitmapEditorExtensionDatabase ----

TBitmapEditorExtensionDatabase::~TBitmapEditorExtensionDatabase()
{
    // Clear destroys the entries through their own destructors, so parent links are undone before
    // the memory is freed.
    Clear();
}

void TBitmapEditorExtensionDatabase::Clear()
{
    // Slots are emptied one at a time rather than erased. Each entry's destructor unlinks it from
    // its parent and children while those still exist. The slot count stays the same, so
    // enumerators holding indexes read empty slots.
    for (auto& slot : FExtensions)
        slot.reset();
    FCategories.clear();
}

TBitmapEditorExtensionFactoryHandle TBitmapEditorExtensionDatabase::AddExtension(
    IBitmapEditorExtensionFactory* Factory, const QString& CategoryID, const QString& ToolID, int Order, int Priority)
{
    // A factory already registered returns its handle; the new IDs, order and priority are
    // ignored.
    for (const auto& slot : FExtensions)
        if (slot && slot->Factory() == Factory)
            return slot->Handle();

    auto entry = std::make_unique<TExtensionEntry>(Factory, CategoryID, ToolID, Order, Priority, FNextHandle++);
    const TBitmapEditorExtensionFactoryHandle handle = entry->Handle();
    // Inserted before the first non-empty slot that sorts after the new entry; empty slots never
    // stop the search, so the entry may land after one.
    auto at = std::find_if(FExtensions.begin(), FExtensions.end(),
                           [&](const auto& slot) { return slot && entry->Compare(*slot) > 0; });
    FExtensions.insert(at, std::move(entry));

    // A category met for the first time gets order 1024; an existing category keeps its order, and
    // a later RegisterCategory can move it.
    if (!FindCategory(CategoryID))
        AddCategory(CategoryID, 1024);
    return handle;
}

void TBitmapEditorExtensionDatabase::RemoveExtension(TBitmapEditorExtensionFactoryHandle Handle)
{
    for (auto& slot : FExtensions)
        if (slot && slot->Handle() == Handle) {
            // Destroying the entry detaches its children, which then list as parentless items of
            // their category; the category itself stays registered even when empty.
            slot.reset();
            return;
        }
    // Unknown handles, including one already unregistered, throw.
    throw Exception(QStringLiteral("Invalid tool handle"));
}

TCategoryEntry* TBitmapEditorExtensionDatabase::AddCategory(const QString& CategoryID, int Order)
{
    std::unique_ptr<TCategoryEntry> category;
    const auto existing = std::find_if(FCategories.begin(), FCategories.end(),
                                       [&](const auto& c) { return SameText(c->CategoryID(), CategoryID); });
    // A known ID with the same order is returned unchanged. With a new order, the same object is
    // taken out, renumbered and reinserted, so pointers to it stay valid.
    if (existing != FCategories.end()) {
        if ((*existing)->Order() == Order)
            return existing->get();
        category = std::move(*existing);
        FCategories.erase(existing);
        category->SetOrder(Order);
    } else {
        category = std::make_unique<TCategoryEntry>(CategoryID, Order);
    }
    TCategoryEntry* result = category.get();
    // Example: with orders 100 and 1024 listed, a category of order 500 goes between them, since
    // 1024 is the first to compare after it.
    const auto at = std::find_if(FCategories.begin(), FCategories.end(),
                                 [&](const auto& c) { return result->Compare(*c) > 0; });
    FCategories.insert(at, std::move(category));
    return result;
}

void TBitmapEditorExtensionDatabase::RemoveCategory(const QString& CategoryID)
{
    const auto it = std::find_if(FCategories.begin(), FCategories.end(),
                                 [&](const auto& c) { return SameText(c->CategoryID(), CategoryID); });
    // Only the category record goes: its extensions stay registered and still appear in
    // GetExtensions, but the categories enumerator no longer offers them. Unknown IDs are ignored.
    if (it != FCategories.end())
        FCategories.erase(it);
}

TExtensionEntry* TBitmapEditorExtensionDatabase::FindExtension(const QString& ToolID) const
{
    // The first match in registry order; within a category equal tool IDs are ordered by ascending
    // priority, so the lowest priority wins there.
    for (const auto& slot : FExtensions)
        if (slot && SameText(slot->ToolID(), ToolID))
            return slot.get();
    return nullptr;
}

TCategoryEntry* TBitmapEditorExtensionDatabase::FindCategory(const QString& CategoryID) const
{
    for (const auto& c : FCategories)
        if (SameText(c->CategoryID(), CategoryID))
            return c.get();
    return nullptr;
}

TExtensionEntry* TBitmapEditorExtensionDatabase::EntryOf(TBitmapEditorExtensionFactoryHandle Handle) const
{
    for (const auto& slot : FExtensions)
        if (slot && slot->Handle() == Handle)
            return slot.get();
    return nullptr;
}

int TBitmapEditorExtensionDatabase::SetParent(const QString& ID, const QString& ParentID, int Priority)
{
    TExtensionEntry* entry = FindExtension(ID);
    // An unknown ID returns 0 and changes nothing.
    if (!entry)
        return 0;
    // A lower or equal priority replaces an earlier link; a higher one is refused and the priority
    // in force is returned. Example: with a link at priority 10, a call with 20 returns 10 and
    // changes nothing, while a call with 5 relinks and returns 5.
    if (entry->ParentPriority() < Priority)
        return entry->ParentPriority();
    // An unknown ParentID gives null, which detaches the entry while still recording Priority.
    TExtensionEntry* parent = FindExtension(ParentID);
    // A parent below the entry itself would make the host's nested menus endless.
    for (TExtensionEntry* p = parent; p; p = p->Parent())
        ATELIER_ASSERT(p != entry);
    entry->SetParent(parent);
    entry->SetParentPriority(Priority);
    return Priority;
}

// ---- views ----

namespace {

using TDatabasePtr = std::shared_ptr<TBitmapEditorExtensionDatabase>;

bool NextSlot(const TBitmapEditorExtensionDatabase& database, int& index)
{
    // Advances past empty slots; when none is left, index ends at the slot count. Example: over
    // slots [A, empty, B], a call from index 0 moves to 2.
    while (++index < database.ExtensionSlotCount())
        if (database.ExtensionSlot(index))
            return true;
    return false;
}

bool ContainsID(const TBitmapEditorExtensionDatabase& database, const QString& ID)
{
    return database.FindExtension(ID) != nullptr;
}

} // namespace

// Every entry, or the run of one category's entries. A category's entries are adjacent because the
// list is ordered by category first.
class TCustomBitmapEditorExtensionService::TExtensionsEnumerator final : public IBitmapEditorExtensions,
                                                                         public IBitmapEditorExtensionEnumerator {
public:
    TExtensionsEnumerator(TDatabasePtr Database, bool Constrained, const QString& CategoryID)
        : FDatabase(std::move(Database)), FConstrained(Constrained), FCategoryID(CategoryID)
    {
    }

    bool Contains(const QString& ID) override { return ContainsID(*FDatabase, ID); }
    std::shared_ptr<IBitmapEditorExtensionEnumerator> GetEnumerator() override
    {
        // Each call gives a new enumerator positioned before the first slot, so walks never share
        // a position.
        return std::make_shared<TExtensionsEnumerator>(FDatabase, FConstrained, FCategoryID);
    }

    QString GetCurrent() override
    {
        // Positions out of range, and slots emptied since the move, give an empty ID.
        if (FEnumerator < 0 || FEnumerator >= FDatabase->ExtensionSlotCount())
            return {};
        const TExtensionEntry* entry = FDatabase->ExtensionSlot(FEnumerator);
        return entry ? entry->ToolID() : QString();
    }
    bool MoveNext() override
    {
        if (!FConstrained)
            return NextSlot(*FDatabase, FEnumerator);
        // The first call skips ahead to the category's first entry. Later calls stop at the first
        // entry of another category and jump to the end, so the walk depends on a category's
        // entries being adjacent.
        if (!FPositioned) {
            while (NextSlot(*FDatabase, FEnumerator))
                if (SameText(FDatabase->ExtensionSlot(FEnumerator)->CategoryID(), FCategoryID)) {
                    FPositioned = true;
                    return true;
                }
            return false;
        }
        if (!NextSlot(*FDatabase, FEnumerator))
            return false;
        if (SameText(FDatabase->ExtensionSlot(FEnumerator)->CategoryID(), FCategoryID))
            return true;
        // With the index at the slot count, NextSlot makes every later call return false.
        FEnumerator = FDatabase->ExtensionSlotCount();
        return false;
    }

private:
    TDatabasePtr FDatabase;
    int FEnumerator = -1;
    bool FConstrained;
    QString FCategoryID;
    bool FPositioned = false;
};

// Entries are named by handle, so a view kept past an unregistration finds nothing instead of a freed
// entry.
class TCustomBitmapEditorExtensionService::TExtensionItemWrapper final : public IBitmapEditorExtensionItem {
public:
    TExtensionItemWrapper(TDatabasePtr Database, TBitmapEditorExtensionFactoryHandle Item)
        : FDatabase(std::move(Database)), FItem(Item)
    {
    }
    QString GetID() override
    {
        // An unregistered handle gives an empty ID.
        const TExtensionEntry* entry = FDatabase->EntryOf(FItem);
        return entry ? entry->ToolID() : QString();
    }
    std::shared_ptr<IBitmapEditorExtensionItems> GetItems() override;

private:
    TDatabasePtr FDatabase;
    TBitmapEditorExtensionFactoryHandle FItem;
};

// The parentless entries of a category (Parent -1), or the children of the entry Parent.
class TCustomBitmapEditorExtensionService::TExtensionItemEnumerator final
    : public IBitmapEditorExtensionItemEnumerator {
public:
    TExtensionItemEnumerator(TDatabasePtr Database, const QString& CategoryID,
                             TBitmapEditorExtensionFactoryHandle Parent)
        : FDatabase(std::move(Database)), FCategoryID(CategoryID), FParent(Parent)
    {
    }

    std::shared_ptr<IBitmapEditorExtensionItem> GetCurrent() override
    {
        TExtensionEntry* entry = Current();
        return entry ? std::make_shared<TExtensionItemWrapper>(FDatabase, entry->Handle()) : nullptr;
    }
    bool MoveNext() override
    {
        // With a parent handle, the parent's children are listed by index; if the parent has been
        // unregistered, the walk ends.
        if (FParent >= 0) {
            const TExtensionEntry* parent = FDatabase->EntryOf(FParent);
            if (!parent || FEnumerator >= parent->ItemCount())
                return false;
            // Once the index reaches the item count it stays there, so further calls return false.
            return ++FEnumerator < parent->ItemCount();
        }
        // Slots of other categories are skipped until the category's run starts and end the walk
        // after it; entries with a parent are passed over without ending the run.
        while (NextSlot(*FDatabase, FEnumerator)) {
            const TExtensionEntry* entry = FDatabase->ExtensionSlot(FEnumerator);
            if (!SameText(entry->CategoryID(), FCategoryID)) {
                if (FPositioned)
                    break;
                continue;
            }
            FPositioned = true;
            if (!entry->Parent())
                return true;
        }
        // Reached at the end of the slots or of the category's run; leaves the position past the
        // end.
        FEnumerator = FDatabase->ExtensionSlotCount();
        return false;
    }

private:
    TExtensionEntry* Current() const
    {
        if (FParent >= 0) {
            const TExtensionEntry* parent = FDatabase->EntryOf(FParent);
            return parent && FEnumerator >= 0 && FEnumerator < parent->ItemCount() ? parent->Items(FEnumerator)
                                                                                   : nullptr;
        }
        // The slot may have been emptied since MoveNext, which gives null and so a null item from
        // GetCurrent.
        return FEnumerator >= 0 && FEnumerator < FDatabase->ExtensionSlotCount() ? FDatabase->ExtensionSlot(FEnumerator)
                                                                                  : nullptr;
    }

    TDatabasePtr FDatabase;
    QString FCategoryID;
    TBitmapEditorExtensionFactoryHandle FParent;
    int FEnumerator = -1;
    bool FPositioned = false;
};

class TCustomBitmapEditorExtensionService::TExtensionItemsWrapper final : public IBitmapEditorExtensionItems {
public:
    TExtensionItemsWrapper(TDatabasePtr Database, const QString& CategoryID,
                           TBitmapEditorExtensionFactoryHandle Parent)
        : FDatabase(std::move(Database)), FCategoryID(CategoryID), FParent(Parent)
    {
    }

    std::shared_ptr<IBitmapEditorExtensionItem> FindItem(const QString& ID) override
    {
        // A fresh enumerator, so FindItem never disturbs another walk; the first case-insensitive
        // match wins.
        const auto items = GetEnumerator();
        while (items->MoveNext()) {
            auto item = items->GetCurrent();
            if (SameText(item->GetID(), ID))
                return item;
        }
        return nullptr;
    }
    std::shared_ptr<IBitmapEditorExtensionItemEnumerator> GetEnumerator() override
    {
        return std::make_shared<TExtensionItemEnumerator>(FDatabase, FCategoryID, FParent);
    }

private:
    TDatabasePtr FDatabase;
    QString FCategoryID;
    TBitmapEditorExtensionFactoryHandle FParent;
};

std::shared_ptr<IBitmapEditorExtensionItems> TCustomBitmapEditorExtensionService::TExtensionItemWrapper::GetItems()
{
    const TExtensionEntry* entry = FDatabase->EntryOf(FItem);
    // For an unregistered entry the category is empty and the handle finds no parent, so the
    // returned items list nothing.
    return std::make_shared<TExtensionItemsWrapper>(FDatabase, entry ? entry->CategoryID() : QString(), FItem);
}

// A category as the categories enumerator hands it out: it keeps describing the same category after
// the enumerator has moved on.
class TCustomBitmapEditorExtensionService::TCategoryWrapper final : public IBitmapEditorExtensionCategory {
public:
    TCategoryWrapper(TDatabasePtr Database, const QString& CategoryID)
        : FDatabase(std::move(Database)), FCategoryID(CategoryID)
    {
    }
    QString GetCategoryID() override { return FCategoryID; }
    std::shared_ptr<IBitmapEditorExtensions> GetExtensions() override
    {
        // Constrained to this category, so only its adjacent run of entries is walked.
        return std::make_shared<TExtensionsEnumerator>(FDatabase, true, FCategoryID);
    }
    std::shared_ptr<IBitmapEditorExtensionItems> GetItems() override
    {
        // Parent -1 selects the category's parentless entries.
        return std::make_shared<TExtensionItemsWrapper>(FDatabase, FCategoryID, -1);
    }

private:
    TDatabasePtr FDatabase;
    QString FCategoryID;
};

class TCustomBitmapEditorExtensionService::TCategoriesEnumerator final
    : public IBitmapEditorExtensionCategoriesEnumerator {
public:
    explicit TCategoriesEnumerator(TDatabasePtr Database) : FDatabase(std::move(Database)) {}
    std::shared_ptr<IBitmapEditorExtensionCategory> GetCurrent() override
    {
        if (FEnumerator < 0 || FEnumerator >= FDatabase->CategoryCount())
            return nullptr;
        // Each call builds a new wrapper that names the category by ID, so it stays usable after
        // the enumerator moves or the category is reordered.
        return std::make_shared<TCategoryWrapper>(FDatabase, FDatabase->Category(FEnumerator)->CategoryID());
    }
    bool MoveNext() override
    {
        // Past the end the index stays put, so repeated calls keep returning false.
        if (FEnumerator >= FDatabase->CategoryCount())
            return false;
        return ++FEnumerator < FDatabase->CategoryCount();
    }

private:
    TDatabasePtr FDatabase;
    int FEnumerator = -1;
};

class TCustomBitmapEditorExtensionService::TCategoriesWrapper final : public IBitmapEditorExtensionCategories {
public:
    explicit TCategoriesWrapper(TDatabasePtr Database) : FDatabase(std::move(Database)) {}
    std::shared_ptr<IBitmapEditorExtensionCategory> FindCategory(const QString& CategoryID) override
    {
        const auto categories = GetEnumerator();
        while (categories->MoveNext()) {
            auto category = categories->GetCurrent();
            if (SameText(category->GetCategoryID(), CategoryID))
                return category;
        }
        return nullptr;
    }
    std::shared_ptr<IBitmapEditorExtensionCategoriesEnumerator> GetEnumerator() override
    {
        return std::make_shared<TCategoriesEnumerator>(FDatabase);
    }

private:
    TDatabasePtr FDatabase;
};

// ---- TCustomBitmapEditorExtensionService ----

TCustomBitmapEditorExtensionService::TCustomBitmapEditorExtensionService()
    : FExtensions(std::make_shared<TBitmapEditorExtensionDatabase>())
{
}

TCustomBitmapEditorExtensionService::~TCustomBitmapEditorExtensionService()
{
    // The database is shared with every view handed out and may outlive the service; after
    // clearing, such views find only empty slots and no categories.
    FExtensions->Clear();
}

TBitmapEditorExtensionFactoryHandle TCustomBitmapEditorExtensionService::RegisterExtension(
    IBitmapEditorExtensionFactory* Factory, const QString& CategoryID, const QString& ID, int Order, int Priority)
{
    return FExtensions->AddExtension(Factory, CategoryID, ID, Order, Priority);
}

void TCustomBitmapEditorExtensionService::UnregisterExtension(TBitmapEditorExtensionFactoryHandle Handle)
{
    FExtensions->RemoveExtension(Handle);
}

void TCustomBitmapEditorExtensionService::RegisterCategory(const QString& CategoryID, int Order)
{
    FExtensions->AddCategory(CategoryID, Order);
}

int TCustomBitmapEditorExtensionService::SetParent(const QString& ID, const QString& ParentID, int Priority)
{
    return FExtensions->SetParent(ID, ParentID, Priority);
}

std::shared_ptr<IBitmapEditorExtension> TCustomBitmapEditorExtensionService::CreateExtension(IBitmapEditor* BitmapEditor,
                                                                                             const QString& ID)
{
    const TExtensionEntry* entry = FExtensions->FindExtension(ID);
    // An unknown ID gives null rather than throwing.
    if (!entry)
        return nullptr;
    ATELIER_ASSERT(entry->Factory() != nullptr);
    return entry->Factory()->CreateExtension(BitmapEditor);
}

std::shared_ptr<IBitmapEditorExtensions> TCustomBitmapEditorExtensionService::GetExtensions()
{
    // Unconstrained: lists the tool IDs of every registered entry across all categories.
    return std::make_shared<TExtensionsEnumerator>(FExtensions, false, QString());
}

std::shared_ptr<IBitmapEditorExtensionCategories> TCustomBitmapEditorExtensionService::GetCategories()
{
    return std::make_shared<TCategoriesWrapper>(FExtensions);
}

void ExtensionServiceSingletonFailure()
{
    // Always throws EAssertionFailed.
    throw EAssertionFailed(QStringLiteral("Assertion failure"));
}

// ---- extension settings ----

namespace {

IConfigurationServicePtr& ExtensionSettingsVariable()
{
    // A function-local static, empty until the first BitmapEditorExtensionSettings call or a
    // SetBitmapEditorExtensionSettings call fills it.
    static IConfigurationServicePtr section;
    return section;
}

} // namespace

IConfigurationServicePtr BitmapEditorExtensionSettings()
{
    IConfigurationServicePtr& section = ExtensionSettingsVariable();
    // The section is opened on first use and cached. After SetBitmapEditorExtensionSettings with
    // null, or after finalization, it is opened again.
    if (!section)
        section = ConfigurationService()->OpenSection(QString::fromLatin1(BitmapEditorExtensionSettingsSection));
    return section;
}

void SetBitmapEditorExtensionSettings(IConfigurationServicePtr Value)
{
    // Later calls return Value until it is replaced or finalized.
    ExtensionSettingsVariable() = std::move(Value);
}

void koBitmapEditorExtension_Finalize()
{
    // Drops the cached section, so the next call opens it anew.
    ExtensionSettingsVariable().reset();
}

// ---- TBitmapEditorDescriptor ----

TGlyphHandle TBitmapEditorDescriptor::LoadGlyph(const char* Fallback, TGlyphSize Size) const
{
    // Glyph decides both names: with its own Glyph the descriptor's GlyphIdent goes with it,
    // otherwise Fallback goes with the "default" ident. The glyph state is always gsNormal.
    const bool own = Glyph != nullptr;
    return BitmapEditorGlyphService()->LoadGlyph(QLatin1String(own ? Glyph : Fallback),
                                                  QLatin1String(own ? GlyphIdent : "default"), Size, gsNormal);
}

// Compiled here rather than with every other moc file, whose names clash with the editor faces' enumerations.
#include "moc_koBitmapEditorExtension.cpp"
