/*
 * Implements the registry of resource item kinds and the generic kinds that hold a resource as raw
 * bytes. Kinds register with a priority into one lazily created database, kept sorted so lower
 * priorities come first. Find and FindFileFormat ask each kind in that order whether it handles a
 * resource or file, restoring the stream's position after every question. File types hang off each
 * kind's entry, and costly ones come from providers run when file types are first asked for.
 * koResourcesKinds_Initialize registers TResourceItemGeneric at 1024, and
 * koResourcesKinds_Finalize unregisters it and frees the database.
 */
#include "koResourcesKinds.h"

#include <cstring>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

namespace {
const char* const SGeneric = "Generic";
const char* const SItemNotRegistered = "Resource Item has not been registered: %s";
// The starting best priority in FindFileType: a file type must have a priority strictly below it
// to be chosen, so one registered at 1024 or more is never found by extension.
const int NoFileTypePriority = 1024;

// A function-local static is built on its first call, so registration code anywhere can reach it
// regardless of static initialization order.
TRegistrySingleton<TCustomResourceItemDatabase, TResourceItemDatabase>& Registry()
{
    static TRegistrySingleton<TCustomResourceItemDatabase, TResourceItemDatabase> registry;
    return registry;
}

// Asks a question about Data and puts its position back, whatever the answer.
template <typename F>
bool AskRestoring(TStream* Data, F&& question)
{
    // Without a stream there is no position to restore.
    if (!Data) return question();
    const int64_t position = Data->Position();
    bool answer;
    try {
        answer = question();
    } catch (...) {
        // A question that raises still leaves the stream where it was before the exception goes
        // on.
        Data->SetPosition(position);
        throw;
    }
    Data->SetPosition(position);
    return answer;
}
} // namespace

// Class-level registration of item kinds

void TResourceItemClassInfo::Register(int Priority) const { ResourceItemDatabase()->Add(this, Priority); }

void TResourceItemClassInfo::Unregister() const { ResourceItemDatabase()->Remove(this); }

void TResourceItemClassInfo::RegisterFileType(const QString& FileType, const QString& Description,
                                              TResourceFilerCapabilities Capabilities, int Priority) const
{
    ResourceItemDatabase()->AddFileType(this, FileType, Capabilities, Priority, Description);
}

std::shared_ptr<IResourceFileTypes> TResourceItemClassInfo::GetFileTypes(TResourceFileCapability Capability) const
{
    return ResourceItemDatabase()->FileTypes(this, {Capability});
}

// Registry

TResourceItemClass TCustomResourceItemDatabase::Find(const TResourceIdent& ResourceType, const TResourceIdent& Name,
                                                     TStream* Data) const
{
    // Every resource opened asks each kind: Data is put back where it was after each question, its place
    // taken once.
    const int64_t position = Data ? Data->Position() : 0;
    // A kind bound to one ordinal type is asked only about resources of that type.
    const uint16_t ordinal = IsOrdinalResourceIdent(ResourceType) ? ResourceIdentOrdinal(ResourceType) : 0;
    const bool named = !IsOrdinalResourceIdent(ResourceType);
    for (int i = 0; i < GetCount(); ++i) {
        TResourceItemClass kind = GetItem(i);
        // Example: a kind bound to ordinal 5 is asked about a resource of ordinal type 5, but
        // skipped for ordinal type 6 and for any named type.
        if (const uint16_t only = kind->OnlyOrdinalType(); only != 0 && (named || only != ordinal)) continue;
        bool answer;
        try {
            answer = kind->Handles(ResourceType, Name, Data);
        } catch (...) {
            if (Data) Data->SetPosition(position);
            throw;
        }
        if (Data) Data->SetPosition(position);
        if (answer) return kind;
    }
    return nullptr;
}

TResourceItemClass TCustomResourceItemDatabase::FindFileFormat(const QString& Filename, TStream* Data) const
{
    // The kind registered for the extension with load capability is asked first; if it refuses,
    // every kind is asked in priority order, that one included.
    if (TResourceItemClass kind = FindFileType(Filename, {fcLoad}))
        if (AskRestoring(Data, [&] { return kind->HandlesFile(Filename, Data); })) return kind;
    for (int i = 0; i < GetCount(); ++i) {
        TResourceItemClass kind = GetItem(i);
        if (AskRestoring(Data, [&] { return kind->HandlesFile(Filename, Data); })) return kind;
    }
    return nullptr;
}

std::unique_ptr<IResourceItemClassEnumerator> TCustomResourceItemDatabase::GetEnumerator() const
{
    return std::make_unique<TIndexEnumerator<IResourceItemClassEnumerator, TCustomResourceItemDatabase,
                                             &TCustomResourceItemDatabase::GetItem, &TCustomResourceItemDatabase::GetCount>>(this);
}

TResourceItemClass TResourceItemDatabase::GetItem(int Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[static_cast<size_t>(Index)]->ResourceItemClass();
}

TResourceItemEntry* TResourceItemDatabase::EntryOf(TResourceItemClass ResourceItemClass) const
{
    for (const auto& entry : FItems)
        if (entry->ResourceItemClass() == ResourceItemClass) return entry.get();
    return nullptr;
}

void TResourceItemDatabase::Add(TResourceItemClass ResourceItemClass, int Priority)
{
    std::unique_ptr<TResourceItemEntry> entry;
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if ((*it)->ResourceItemClass() != ResourceItemClass) continue;
        // Registering again at an equal or higher priority keeps the current place; a lower one
        // moves the existing entry, with its file types, rather than making a new one.
        if (Priority >= (*it)->Priority()) return;
        entry = std::move(*it);
        FItems.erase(it);
        entry->SetPriority(Priority);
        break;
    }
    if (!entry) entry = std::make_unique<TResourceItemEntry>(ResourceItemClass, Priority);
    // Before every entry of equal or higher priority: among equals the latest comes first.
    size_t index = FItems.size();
    while (index > 0 && FItems[index - 1]->Priority() >= Priority) --index;
    // Example: priorities [10, 20, 20, 1024] and a new 20: the index walks back from 4 past 1024,
    // 20, 20 and stops at 10, giving [10, new 20, 20, 20, 1024].
    FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(index), std::move(entry));
}

void TResourceItemDatabase::AddFileTypeProvider(TResourceItemClass ResourceItemClass, const std::function<void()>& Provider)
{
    FFileTypeProviders.emplace_back(ResourceItemClass, Provider);
}

void TResourceItemDatabase::RunFileTypeProviders() const
{
    // A provider may add more providers while it runs; the swap takes the current batch out, so
    // those go into the emptied vector and run on the next pass, until none are left.
    while (!FFileTypeProviders.empty()) {
        std::vector<std::pair<TResourceItemClass, std::function<void()>>> providers;
        providers.swap(FFileTypeProviders);
        for (const auto& provider : providers) provider.second();
    }
}

void TResourceItemDatabase::Remove(TResourceItemClass ResourceItemClass)
{
    // Pending providers of a removed class are dropped so they never run for it.
    std::erase_if(FFileTypeProviders, [&](const auto& provider) { return provider.first == ResourceItemClass; });
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if ((*it)->ResourceItemClass() == ResourceItemClass) {
            FItems.erase(it);
            return;
        }
}

void TResourceItemDatabase::AddFileType(TResourceItemClass ResourceItemClass, const QString& FileType,
                                        TResourceFilerCapabilities Capabilities, int Priority, const QString& Description)
{
    TResourceItemEntry* entry = EntryOf(ResourceItemClass);
    if (!entry) return;
    entry->AddFileType(FileType, Description, Priority, Capabilities);
}

TResourceItemClass TResourceItemDatabase::FindFileType(const QString& Filename, TResourceFilerCapabilities Capabilities) const
{
    RunFileTypeProviders();
    QString ext = ExtractFileExt(Filename);
    // Drops the extension's leading character so it compares, case-insensitively through SameText,
    // with registered file types.
    if (!ext.isEmpty()) ext.remove(0, 1);
    int best = NoFileTypePriority;
    TResourceItemClass result = nullptr;
    for (const auto& entry : FItems) {
        const TResourceFileTypeList* types = entry->FileTypesIfAny();
        for (int i = 0; types && i < types->Count(); ++i) {
            const TResourceFileType* type = types->Items(i);
            if (!SameText(type->FileType(), ext)) continue;
            // Strict "<" means that among equal priorities the earlier entry in registry order
            // wins; the type must also share at least one capability with those asked for.
            if (type->Priority() < best && !(type->Capabilities() * Capabilities).IsEmpty()) {
                best = type->Priority();
                result = entry->ResourceItemClass();
            }
            // Within one entry only the first type with this extension counts, even when it lacks
            // the capability.
            break; // only the first matching type of an entry is looked at
        }
    }
    return result;
}

IResourceFileTypesPtr TResourceItemDatabase::FileTypes(TResourceItemClass ResourceItemClass,
                                                       TResourceFilerCapabilities Capabilities) const
{
    RunFileTypeProviders();
    std::unique_ptr<TResourceFileTypeList> list = CollectFileTypes(FItems, ResourceItemClass, Capabilities);
    // CollectFileTypes gave no list: no entry matched the class, so this raises with the class
    // name.
    if (!list) throw Exception(Format(QString::fromLatin1(SItemNotRegistered), {ResourceItemClass->ClassName()}));
    return std::make_shared<TResourceFileTypes>(std::move(list));
}

TCustomResourceItemDatabase* ResourceItemDatabase() { return Registry().Get(); }

TResourceItemDatabaseFactory SetResourceItemDatabaseClass(TResourceItemDatabaseFactory Factory)
{
    return Registry().SetFactory(Factory);
}

// Generic kinds

TCustomResourceItemGeneric::TCustomResourceItemGeneric(const TResourceIdent& AResType, const TResourceIdent& AResName)
    : TResourceItem(AResType, AResName), FData(std::make_unique<TMemoryStream>())
{
}

TCustomResourceItemGeneric::~TCustomResourceItemGeneric() = default;

QString TCustomResourceItemGeneric::ResourceTypeName() { return QString::fromLatin1(SGeneric); }

void TCustomResourceItemGeneric::Clear()
{
    // The clear is made inside a batch on the item that lasts for the guard's scope.
    TUpdateGuard batch(this);
    FData->Clear();
}

void TCustomResourceItemGeneric::LoadFromStream(TStream& Stream, int64_t Size)
{
    // Read first: data that turns out short leaves the item as it was.
    auto data = std::make_unique<TMemoryStream>();
    // An empty source or a size of zero or less leaves the new stream empty; a short read raises
    // here, before FData is touched.
    if (Stream.Size() > 0 && Size > 0) data->CopyFrom(Stream, Size);
    data->SetPosition(0);
    TUpdateGuard batch(this);
    // Clear opens a batch nested in this one, so the change is reported once, when the outer guard
    // closes.
    Clear();
    FData = std::move(data);
}

void TCustomResourceItemGeneric::SaveToStream(TStream& Stream)
{
    // Bytes whose decoding was put off (data shared by entries of a module) are written as they decode.
    Decode();
    // Empty data writes nothing.
    if (FData->Size() == 0) return;
    FData->SetPosition(0);
    Stream.CopyFrom(*FData, FData->Size());
    // The position goes back to the start so later readers of Data see it from the beginning.
    FData->SetPosition(0);
}

bool TCustomResourceItemGeneric::ContentIs(const QByteArray& Bytes)
{
    // What the item writes: kinds that hold more than the bytes (a toolbar's buttons) write it from that.
    TMemoryStream written;
    SaveToStream(written);
    // Sizes are compared first, and memcmp runs only on non-empty data.
    return written.Size() == Bytes.size() &&
           (Bytes.isEmpty() || std::memcmp(written.Memory(), Bytes.constData(), size_t(Bytes.size())) == 0);
}

TResourceItemGeneric::TResourceItemGeneric(const TResourceIdent& AResName)
    : TResourceItemGenericPersistable(TResourceIdent(QString::fromLatin1(SGeneric)), AResName)
{
}

void TResourceItemGeneric::DoSetSize(int Value)
{
    // A negative or unchanged size is ignored, so no change is reported.
    if (Value < 0 || Value == Size()) return;
    Data()->SetSize(Value);
    TCustomResourceItem::DoSetSize(Value);
    Changed();
}

// At 1024 the generic kind goes before any entry registered at 1024 or above and after all lower
// ones.
void koResourcesKinds_Initialize() { TResourceItemGeneric::ClassInfo()->Register(1024); }

void koResourcesKinds_Finalize()
{
    TResourceItemGeneric::ClassInfo()->Unregister();
    // Frees the database, so the next call to ResourceItemDatabase builds a new one from the
    // factory.
    Registry().Reset();
}
