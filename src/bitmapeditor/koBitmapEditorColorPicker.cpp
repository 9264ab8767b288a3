/*
 * Implements the colour-picker framework: a base picker frame with a subscriber list, a factory
 * that registers one picker class with the process-wide registry when constructed, and the
 * registry itself. The registry keeps its entries in a vector of slots sorted by ID and priority.
 * Unregistering empties a slot instead of erasing it. Enumerators share that vector through a
 * shared pointer and skip empty slots and entries of other kinds. BitmapEditorColorPickerService
 * creates the registry on first use and koBitmapEditorColorPicker_Finalize frees it; factory
 * destructors look it up without creating it.
 */
#include "koBitmapEditorColorPicker.h"

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QSizePolicy>

#include <algorithm>

namespace {

// A kind outside the enumeration never matches (and must never reach the set's bit shift).
bool Serves(const TBitmapEditorColorPickerEntry& Entry, TBitmapEditorColorPickerKind Kind)
{
    return (Kind == cpIndex || Kind == cpRGB) && Entry.Kinds.Contains(Kind);
}

// Never destroyed: factories registered by other units may outlive it at exit without finalization,
// and their destructors still ask for it; the finalization releases what it holds.
std::unique_ptr<TBitmapEditorColorPickerDatabase>& DatabaseVariable()
{
    // Only the registry inside this holder is reset by ReleaseInstance; the holder itself is
    // reused, so Instance can build a fresh registry after a release.
    static auto* database = new std::unique_ptr<TBitmapEditorColorPickerDatabase>;
    return *database;
}

} // namespace

// ---- TFrameBitmapEditorColorPicker ----

TFrameBitmapEditorColorPicker::TFrameBitmapEditorColorPicker(QWidget* AOwner) : QFrame(AOwner)
{
    // The frame takes the size its contents ask for.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TFrameBitmapEditorColorPicker::~TFrameBitmapEditorColorPicker()
{
    // Clearing the editor first means a subscriber that asks BitmapEditor() while being told
    // cpnUnsubscribed gets null.
    FBitmapEditor = nullptr;
    Notify(cpnUnsubscribed);
    // From here on Notify and Unsubscribe find no list and return at once.
    FSubscriptions.reset();
}

void TFrameBitmapEditorColorPicker::Subscribe(IBitmapEditorColorPickerNotification* Subscriber)
{
    // The list is created on the first subscription; until then Notify and Unsubscribe do nothing.
    if (!FSubscriptions)
        FSubscriptions = std::make_unique<TWeakInterfaceList<IBitmapEditorColorPickerNotification>>();
    FSubscriptions->Add(Subscriber);
    // The subscriber is told cpnSubscribed only after it is already in the list.
    Subscriber->ColorPickerNotification(this, cpnSubscribed);
}

void TFrameBitmapEditorColorPicker::Unsubscribe(IBitmapEditorColorPickerNotification* Subscriber)
{
    // A subscriber that was never added, or was removed already, makes Remove return false, so it
    // is not told cpnUnsubscribed again.
    if (!FSubscriptions || !FSubscriptions->Remove(Subscriber))
        return;
    Subscriber->ColorPickerNotification(this, cpnUnsubscribed);
}

bool TFrameBitmapEditorColorPicker::GetPalette(TColorArray& Colors)
{
    // The base picker keeps no palette: the output is emptied, so a caller never reads colours
    // left over in it.
    Colors.clear();
    return false;
}

void TFrameBitmapEditorColorPicker::Notify(uint8_t Kind)
{
    if (!FSubscriptions)
        return;
    // The flag passed to NotifyEach is true only for cpnUnsubscribed, the kind whose subscribers
    // leave the list before they are told.
    NotifyEach(*FSubscriptions, Kind == cpnUnsubscribed,
               [&](IBitmapEditorColorPickerNotification* subscriber) { subscriber->ColorPickerNotification(this, Kind); });
}

// ---- TBitmapEditorColorPickerFactory ----

TBitmapEditorColorPickerFactory::TBitmapEditorColorPickerFactory(TBitmapEditorColorPickerClass ColorPickerClass,
                                                                 const QString& ID,
                                                                 TBitmapEditorColorPickerKinds Kinds, int Priority)
    : FColorPickerClass(ColorPickerClass)
{
    // Registering from the constructor creates the registry when it does not exist yet; the handle
    // is kept for Handle().
    FHandle = BitmapEditorColorPickerService()->RegisterColorPicker(this, ID, Kinds, Priority);
}

// Removal goes by factory pointer, not by FHandle, and does nothing when the factory is no longer
// registered.
TBitmapEditorColorPickerFactory::~TBitmapEditorColorPickerFactory()
{
    // A registry released first (or released and made again) no longer holds this factory.
    if (TBitmapEditorColorPickerDatabase* database = TBitmapEditorColorPickerDatabase::Assigned())
        database->Remove(this);
}

std::unique_ptr<IBitmapEditorColorPicker> TBitmapEditorColorPickerFactory::CreateColorPicker(IBitmapEditor* BitmapEditor)
{
    // The picker is created without an owner; the caller gets sole ownership through the returned
    // pointer and parents the control itself.
    std::unique_ptr<TFrameBitmapEditorColorPicker> picker(FColorPickerClass->Create(nullptr));
    picker->SetBitmapEditor(BitmapEditor);
    return picker;
}

// ---- enumerators ----

class TBitmapEditorColorPickerDatabase::TBitmapEditorColorPickerEnumerator
    : public IBitmapEditorColorPickerEnumerator,
      public IBitmapEditorColorPickerEnumeratorProxy,
      public std::enable_shared_from_this<TBitmapEditorColorPickerEnumerator> {
public:
    explicit TBitmapEditorColorPickerEnumerator(std::shared_ptr<TEntries> Database) : FDatabase(std::move(Database)) {}

    // The proxy is its own enumerator: every GetEnumerator call returns this same object, so all
    // walks through one proxy share one position. This needs the object to be held by a
    // shared_ptr, as GetColorPickers makes it.
    std::shared_ptr<IBitmapEditorColorPickerEnumerator> GetEnumerator() override { return shared_from_this(); }

    IBitmapEditorColorPickerFactory* GetCurrent() override
    {
        // Index -1 before the first MoveNext, and size() after the last, give null.
        if (FIndex < 0 || FIndex >= int(FDatabase->size()))
            return nullptr;
        const auto& entry = (*FDatabase)[size_t(FIndex)];
        ATELIER_ASSERT(entry != nullptr);
        return entry->Factory;
    }
    bool MoveNext() override
    {
        // Example with slots [A, empty, B]: from -1 the first call stops at 0 on A, the second
        // skips empty slot 1 and stops at 2 on B, the third moves to 3 and returns false. Once
        // FIndex equals size() the loop no longer runs, so later calls return false.
        while (FIndex < int(FDatabase->size())) {
            ++FIndex;
            if (FIndex < int(FDatabase->size()) && Accepts((*FDatabase)[size_t(FIndex)].get()))
                return true;
        }
        return false;
    }

protected:
    // The base accepts every non-empty slot; the kind enumerator narrows this to entries serving
    // its kind.
    virtual bool Accepts(const TBitmapEditorColorPickerEntry* Entry) const { return Entry != nullptr; }

    int FIndex = -1;
    std::shared_ptr<TEntries> FDatabase;
};

class TBitmapEditorColorPickerDatabase::TBitmapEditorColorPickerKindEnumerator final
    : public TBitmapEditorColorPickerEnumerator {
public:
    TBitmapEditorColorPickerKindEnumerator(std::shared_ptr<TEntries> Database, TBitmapEditorColorPickerKind Kind)
        : TBitmapEditorColorPickerEnumerator(std::move(Database)), FKind(Kind)
    {
    }
    TBitmapEditorColorPickerKind Kind() const { return FKind; }

protected:
    bool Accepts(const TBitmapEditorColorPickerEntry* Entry) const override { return Entry && Serves(*Entry, FKind); }

private:
    TBitmapEditorColorPickerKind FKind;
};

// ---- TBitmapEditorColorPickerDatabase ----

int TBitmapEditorColorPickerDatabase::Add(IBitmapEditorColorPickerFactory* Factory, const QString& ID,
                                          TBitmapEditorColorPickerKinds Kinds, int Priority)
{
    // A factory already present returns its handle; the new ID, kinds and priority are ignored.
    TEntries& entries = *FEntries;
    for (const auto& entry : entries)
        if (entry && entry->Factory == Factory)
            return entry->Handle;
    auto entry = std::make_unique<TBitmapEditorColorPickerEntry>();
    entry->Factory = Factory;
    entry->ID = ID;
    entry->Kinds = Kinds;
    entry->Priority = Priority;
    // Handles only grow, so a handle freed by unregistering is never given out again by this
    // registry; a registry made after ReleaseInstance starts again at 0.
    entry->Handle = FNextHandle++;
    const int handle = entry->Handle;
    // The new entry goes before the first entry with a smaller ID, or with an equal ID and a
    // priority at least its own; empty slots never stop the search. Example: with "RGB" priority 5
    // listed, a new "RGB" of priority 3 or 5 lands before it and one of 7 after it; "HSV" added to
    // ["RGB"] is appended, since "RGB" compares greater.
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
        if (!e)
            return false;
        const int c = CompareText(e->ID, ID);
        return c < 0 || (c == 0 && e->Priority >= Priority);
    });
    entries.insert(at, std::move(entry));
    return handle;
}

void TBitmapEditorColorPickerDatabase::Remove(IBitmapEditorColorPickerFactory* Factory)
{
    // A factory that is not found is ignored, so a factory destroyed against a fresh registry
    // changes nothing.
    for (auto& entry : *FEntries)
        if (entry && entry->Factory == Factory) {
            entry.reset();
            return;
        }
}

void TBitmapEditorColorPickerDatabase::Remove(int Handle)
{
    for (auto& entry : *FEntries)
        if (entry && entry->Handle == Handle) {
            entry.reset();
            return;
        }
    // Reached for an unknown handle, including one whose slot was emptied already.
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Handle));
}

bool TBitmapEditorColorPickerDatabase::Holds(int Handle) const
{
    return std::any_of(FEntries->begin(), FEntries->end(), [&](const auto& e) { return e && e->Handle == Handle; });
}

IBitmapEditorColorPickerFactory* TBitmapEditorColorPickerDatabase::Find(const QString& ID,
                                                                        TBitmapEditorColorPickerKind Kind) const
{
    // Equal IDs are listed by ascending priority, so among pickers of that ID serving Kind the
    // lowest priority wins.
    for (const auto& entry : *FEntries)
        if (entry && Serves(*entry, Kind) && SameText(entry->ID, ID))
            return entry->Factory;
    return nullptr;
}

std::unique_ptr<IBitmapEditorColorPicker> TBitmapEditorColorPickerDatabase::CreateColorPicker(
    IBitmapEditor* BitmapEditor, const QString& ID, TBitmapEditorColorPickerKind Kind)
{
    IBitmapEditorColorPickerFactory* factory = Find(ID, Kind);
    return factory ? factory->CreateColorPicker(BitmapEditor) : nullptr;
}

std::shared_ptr<IBitmapEditorColorPickerEnumeratorProxy> TBitmapEditorColorPickerDatabase::GetColorPickers(
    TBitmapEditorColorPickerKind Kind)
{
    // Each call gives a new enumerator positioned before the first slot, reading the registry's
    // live slot vector rather than a copy.
    return std::make_shared<TBitmapEditorColorPickerKindEnumerator>(FEntries, Kind);
}

TBitmapEditorColorPickerDatabase* TBitmapEditorColorPickerDatabase::Instance()
{
    auto& database = DatabaseVariable();
    // After ReleaseInstance this builds a new, empty registry; factories still alive are not in
    // it.
    if (!database)
        database = std::make_unique<TBitmapEditorColorPickerDatabase>();
    return database.get();
}

TBitmapEditorColorPickerDatabase* TBitmapEditorColorPickerDatabase::Assigned()
{
    // Factory destructors use this so that destruction at exit never creates a registry again.
    return DatabaseVariable().get();
}

void TBitmapEditorColorPickerDatabase::ReleaseInstance()
{
    // Destroys the registry; enumerators still held keep only the shared slot vector alive.
    DatabaseVariable().reset();
}

IBitmapEditorColorPickerService* BitmapEditorColorPickerService()
{
    return TBitmapEditorColorPickerDatabase::Instance();
}

void koBitmapEditorColorPicker_Finalize()
{
    TBitmapEditorColorPickerDatabase::ReleaseInstance();
}

// Compiled here rather than with every other moc file, whose names clash with the editor faces' enumerations.
#include "moc_koBitmapEditorColorPicker.cpp"
