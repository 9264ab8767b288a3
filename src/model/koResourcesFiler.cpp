/*
 * Manages the file types that resource module filers offer, groups them into open and save dialog
 * filters, keeps a priority-ordered registry of filer classes, and loads single resources into a
 * module as items. Filer classes register with a priority and then add file types to their own
 * entry; the database collects those per class and capability into a TResourceFileTypeList, which
 * TResourceFileTypes wraps and TResourceFileTypeGroups splits into runs of equal description for
 * the filter strings. Readers and writers are probed in registry order. LoadResourceItem picks an
 * item class for a resource, loads it, and on a failed decode logs the error and loads the same
 * bytes again as a generic item.
 */
#include "koResourcesFiler.h"

#include "koGenerics.h"
#include "koResourcesKinds.h"
#include "koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QSaveFile>

namespace {
const char* const SAllFilesFilter = "All files (*.*)|*.*";
const char* const SFilerNotRegistered = "Resource module has not been registered: %s";
const char* const SItemCannotWrite = "Item does not support writing";
const char* const SUnknownResourceType = "Unknown resource type: %s";
// The first %s takes the type name of the item class that refused the data, the second the error
// message.
const char* const SNotReadAs = "This resource cannot be shown as %s: %s";

// Holds its entry without owning it; the entry belongs to the TResourceFileTypeList it came from.
class TResourceFileTypeWrapper final : public IResourceFileType {
public:
    explicit TResourceFileTypeWrapper(const TResourceFileType* AFileType) : FResourceFileType(AFileType) {}
    QString GetFileType() const override { return FResourceFileType->FileType(); }
    QString GetDescription() const override { return FResourceFileType->Description(); }
    TResourceFilerCapabilities GetCapabilities() const override { return FResourceFileType->Capabilities(); }

private:
    const TResourceFileType* FResourceFileType;
};

// Drops the first character of what ExtractFileExt gives, so "a.res" yields "res"; a name with no
// extension yields an empty string.
QString FileExtWithoutDot(const QString& Filename)
{
    const QString ext = ExtractFileExt(Filename);
    return ext.isEmpty() ? ext : ext.mid(1);
}

// One function-local registry, made on first call and emptied by koResourcesFiler_Finalize.
TRegistrySingleton<TCustomResourceModuleFilerDatabase, TResourceModuleFilerDatabase>& Registry()
{
    static TRegistrySingleton<TCustomResourceModuleFilerDatabase, TResourceModuleFilerDatabase> registry;
    return registry;
}
} // namespace

// TResourceFileTypeList

TResourceFileType* TResourceFileTypeList::Add(const QString& FileType, const QString& Description, int Priority)
{
    // The list is made on first Add; Items and the callers in this file treat a missing list as
    // empty.
    if (!FList) FList = std::make_unique<std::vector<std::unique_ptr<TResourceFileType>>>();
    auto& list = *FList;
    std::unique_ptr<TResourceFileType> entry;
    // File types match case-insensitively, so each type is listed once. An entry whose priority
    // value is already lower or equal is returned unchanged and the new description is ignored;
    // otherwise the entry is taken out, gets the new priority and, if one is given, the new
    // description, and is inserted again. Example: "res" at 10, then Add("RES", "", 5) moves it to
    // 5 and keeps its description.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!SameText((*it)->FileType(), FileType)) continue;
        if ((*it)->Priority() <= Priority) return it->get();
        entry = std::move(*it);
        list.erase(it);
        entry->SetPriority(Priority);
        if (!Description.isEmpty()) entry->SetDescription(Description);
        break;
    }
    if (!entry) entry = std::make_unique<TResourceFileType>(FileType, Description, Priority);
    // Scans back from the end past entries with a greater priority value, so the list stays
    // ascending and a new entry goes after those of equal priority: in [0, 5, 5, 9], priority 5
    // lands at index 3, before the 9.
    size_t index = list.size();
    while (index > 0 && list[index - 1]->Priority() > Priority) --index;
    TResourceFileType* result = entry.get();
    list.insert(list.begin() + static_cast<ptrdiff_t>(index), std::move(entry));
    return result;
}

// Out of range gives nullptr rather than an error; GetFileType turns that into EListError.
TResourceFileType* TResourceFileTypeList::Items(int Index) const
{
    if (!FList || Index < 0 || Index >= Count()) return nullptr;
    return (*FList)[static_cast<size_t>(Index)].get();
}

// TResourceFileTypes

TResourceFileTypes::TResourceFileTypes(std::unique_ptr<TResourceFileTypeList> AList)
    : FOwnedList(std::move(AList)), FList(FOwnedList.get())
{
}

// Does not own the list, which must outlive this object.
TResourceFileTypes::TResourceFileTypes(const TResourceFileTypeList* AList) : FList(AList) {}

// Each call makes a new wrapper around the stored entry.
IResourceFileTypePtr TResourceFileTypes::GetFileType(int Index) const
{
    const TResourceFileType* type = FList ? FList->Items(Index) : nullptr;
    if (!type) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return std::make_shared<TResourceFileTypeWrapper>(type);
}

int TResourceFileTypes::GetCount() const { return FList ? FList->Count() : 0; }

std::unique_ptr<IResourceFileTypeEnumerator> TResourceFileTypes::GetEnumerator() const
{
    return std::make_unique<TIndexEnumerator<IResourceFileTypeEnumerator, IResourceFileTypes,
                                             &IResourceFileTypes::GetFileType, &IResourceFileTypes::GetCount>>(this);
}

// shared_from_this needs this object to be held by a shared_ptr; the groups keep it alive and are
// built from its content at the time of the call.
std::shared_ptr<IResourceFileTypeGroups> TResourceFileTypes::GetGroups() const
{
    return std::make_shared<TResourceFileTypeGroups>(
        std::const_pointer_cast<TResourceFileTypes>(shared_from_this()));
}

IResourceFileTypePtr TResourceFileTypes::Find(const QString& FileType) const
{
    const int index = IndexOf(FileType);
    return index < 0 ? nullptr : GetFileType(index);
}

// Case-insensitive linear search that returns the first match.
int TResourceFileTypes::IndexOf(const QString& FileType) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FList->Items(i)->FileType(), FileType)) return i;
    return -1;
}

// TResourceFileTypeGroups

TResourceFileTypeGroups::TResourceFileTypeGroups(IResourceFileTypesPtr FileTypes) : FResourceFileTypes(std::move(FileTypes))
{
    // Consecutive types with the same description (compared case-sensitively) form one group: res
    // "Resource", rc "Resource", exe "Program" give two groups, and a later "Resource" type would
    // start a third. current is null for the first type, so it always opens a group, even with an
    // empty description.
    TResourceFileTypeList* current = nullptr;
    QString description;
    for (int i = 0; i < FResourceFileTypes->GetCount(); ++i) {
        const IResourceFileTypePtr type = FResourceFileTypes->GetFileType(i);
        if (!current || type->GetDescription() != description) {
            auto list = std::make_unique<TResourceFileTypeList>();
            current = list.get();
            description = type->GetDescription();
            FGroups.push_back(std::make_shared<TResourceFileTypes>(std::move(list)));
        }
        // Priority 0 for every entry keeps source order, since Add places equal priorities after
        // existing ones. A type repeated in one group is added once and takes the capabilities of
        // its last occurrence.
        current->Add(type->GetFileType(), description, 0)->SetCapabilities(type->GetCapabilities());
    }
}

IResourceFileTypesPtr TResourceFileTypeGroups::GetGroup(int Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FGroups[static_cast<size_t>(Index)];
}

// Dialog filters

QString FileTypesFilter(const IResourceFileTypesPtr& FileTypes, bool AllFilesLast)
{
    QString defaultExt;
    return FileTypesFilterAndDefaultExt(FileTypes, defaultExt, AllFilesLast);
}

// A null FileTypes gives no groups, so the result is the all-files filter alone and DefaultExt
// stays empty.
QString FileTypesFilterAndDefaultExt(const IResourceFileTypesPtr& FileTypes, QString& DefaultExt, bool AllFilesLast)
{
    return FileTypeGroupsFilterAndDefaultExt(FileTypes ? FileTypes->GetGroups() : nullptr, DefaultExt, AllFilesLast);
}

QString FileTypeGroupsFilter(const IResourceFileTypeGroupsPtr& Groups, bool AllFilesLast)
{
    QString defaultExt;
    return FileTypeGroupsFilterAndDefaultExt(Groups, defaultExt, AllFilesLast);
}

// Builds "description (patterns)|patterns" pairs joined by '|'. Example: one group "Resource" with
// res and rc and AllFilesLast false gives "All files (*.*)|*.*|Resource (*.res;*.rc)|*.res;*.rc"
// with DefaultExt "res".
QString FileTypeGroupsFilterAndDefaultExt(const IResourceFileTypeGroupsPtr& Groups, QString& DefaultExt, bool AllFilesLast)
{
    const QString allFiles = QString::fromLatin1(SAllFilesFilter);
    // With all files first the result already holds text, so the first separator is '|'; with all
    // files last it starts empty so the result does not begin with '|'.
    QString result = AllFilesLast ? QString() : allFiles;
    QString separator = AllFilesLast ? QString() : QStringLiteral("|");
    DefaultExt.clear();
    bool first = true;
    for (int g = 0; Groups && g < Groups->GetCount(); ++g) {
        const IResourceFileTypesPtr group = Groups->GetGroup(g);
        QStringList patterns;
        QString description;
        for (int i = 0; i < group->GetCount(); ++i) {
            const IResourceFileTypePtr type = group->GetFileType(i);
            patterns.append(QStringLiteral("*.") + type->GetFileType());
            description = type->GetDescription();
            // The default extension is the first type of the first group, set before the check
            // below, so it can come from a group that is then skipped.
            if (first) {
                DefaultExt = type->GetFileType();
                first = false;
            }
        }
        // A group with no types or an empty description adds nothing and keeps the separator as it
        // is.
        if (description.isEmpty() || patterns.isEmpty()) continue;
        result += separator + Format("%0:s (%1:s)|%1:s", {description, patterns.join(QLatin1Char(';'))});
        separator = QStringLiteral("|");
    }
    if (AllFilesLast) {
        // The '|' goes in only when a group was written, so with no groups the result is just the
        // all-files filter.
        if (!result.isEmpty()) result += QLatin1Char('|');
        result += allFiles;
    }
    return result;
}

// Returns the index of the first group that lists the extension (case-insensitively); Default when
// there are no groups, no extension or no match.
int FindFileTypeGroup(const IResourceFileTypeGroupsPtr& Groups, const QString& Filename, int Default)
{
    const QString ext = FileExtWithoutDot(Filename);
    if (!Groups || ext.isEmpty()) return Default;
    for (int g = 0; g < Groups->GetCount(); ++g)
        if (Groups->GetGroup(g)->IndexOf(ext) >= 0) return g;
    return Default;
}

// Keeps the name when the index is out of range, the group is empty or already lists the
// extension; otherwise puts in the group's first type, so "x.rc" with a group of [res] becomes
// "x.res".
QString ChangeFileExtForGroup(const IResourceFileTypeGroupsPtr& Groups, const QString& Filename, int GroupIndex)
{
    if (!Groups || Filename.isEmpty() || GroupIndex < 0 || GroupIndex >= Groups->GetCount()) return Filename;
    const IResourceFileTypesPtr group = Groups->GetGroup(GroupIndex);
    if (group->GetCount() == 0 || group->IndexOf(FileExtWithoutDot(Filename)) >= 0) return Filename;
    return ChangeFileExt(Filename, QStringLiteral(".") + group->GetFileType(0)->GetFileType());
}

// Filer classes

bool TResourceModuleFilerClassInfo::Handles(const QString& Filename) const
{
    // The file is opened for reading without denying others access and is closed when the stream
    // goes out of scope.
    TFileStream stream(Filename, fmOpenRead | fmShareDenyNone);
    return Handles(&stream);
}

// Reader or writer is decided by class inheritance alone.
bool TResourceModuleFilerClassInfo::IsReader() const { return InheritsFrom(TCustomResourceModuleReader::ClassInfo()); }

bool TResourceModuleFilerClassInfo::IsWriter() const { return InheritsFrom(TCustomResourceModuleWriter::ClassInfo()); }

void TResourceModuleFilerClassInfo::Register(int Priority) const { ResourceModuleFilerDatabase()->Add(this, Priority); }

void TResourceModuleFilerClassInfo::Unregister() const { ResourceModuleFilerDatabase()->Remove(this); }

// A class that counts as a reader registers the type with fcLoad only, even if it is also a
// writer. For a class not in the registry, AddFileType does nothing.
void TResourceModuleFilerClassInfo::RegisterFileType(const QString& FileType, const QString& Description, int Priority) const
{
    ATELIER_ASSERT(IsReader() || IsWriter());
    ResourceModuleFilerDatabase()->AddFileType(this, FileType, IsReader() ? TResourceFilerCapabilities{fcLoad}
                                                                           : TResourceFilerCapabilities{fcSave},
                                               Priority, Description);
}

// Throws when the database has no entry for this class.
IResourceFileTypesPtr TResourceModuleFilerClassInfo::GetFileTypes() const
{
    ATELIER_ASSERT(IsReader() || IsWriter());
    return ResourceModuleFilerDatabase()->FileTypes(this, IsReader() ? TResourceFilerCapabilities{fcLoad}
                                                                     : TResourceFilerCapabilities{fcSave});
}

// Without a handler progress is dropped.
void TCustomResourceModuleFiler::DoProgress(TResourceProgressStage Stage, int CurrentProgress, int MaxProgress,
                                            const QString& Msg)
{
    if (OnProgress) OnProgress(this, Stage, CurrentProgress, MaxProgress, Msg, ProgressContext);
}

std::unique_ptr<TCustomResourceModule> TCustomResourceModuleReader::LoadFromFile(const QString& Filename)
{
    TFileStream stream(Filename, fmOpenRead | fmShareDenyNone);
    return LoadFromStream(stream);
}

// The whole module is serialized into memory first, with the target's directory passed along, and
// then written through QSaveFile, so an existing file is replaced only on a successful commit. If
// SaveToStream throws, the file is not touched; a short write or failed commit throws
// EFCreateError with Qt's error text.
void TCustomResourceModuleWriter::SaveToFile(TCustomResourceModule* Module, const QString& Filename, const QString& Encoding)
{
    TMemoryStream stream;
    SaveToStream(Module, stream, Encoding, ExtractFilePath(Filename));
    QSaveFile file(Filename);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(stream.Memory()), stream.Size()) != stream.Size() || !file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Filename, file.errorString()));
}

// Registry

TResourceModuleFilerClass TCustomResourceModuleFilerDatabase::FindReader(const QString& Filename) const
{
    // Returns the first reader in registry order (ascending priority value) whose Handles accepts
    // the file; each probe opens the file again.
    for (int i = 0; i < GetCount(); ++i) {
        TResourceModuleFilerClass filer = GetItem(i);
        if (filer->IsReader() && filer->Handles(Filename)) return filer;
    }
    return nullptr;
}

// The position is put back after each probe, also when Handles throws, so every filer and the
// caller see the stream where it started. A null stream finds nothing.
TResourceModuleFilerClass TCustomResourceModuleFilerDatabase::FindReader(TStream* Stream) const
{
    if (!Stream) return nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        TResourceModuleFilerClass filer = GetItem(i);
        if (!filer->IsReader()) continue;
        const int64_t position = Stream->Position();
        bool handles;
        try {
            handles = filer->Handles(Stream);
        } catch (...) {
            Stream->SetPosition(position);
            throw;
        }
        Stream->SetPosition(position);
        if (handles) return filer;
    }
    return nullptr;
}

TResourceModuleFilerClass TCustomResourceModuleFilerDatabase::FindWriter(TCustomResourceModule* Module,
                                                                         const QString& Filename) const
{
    for (int i = 0; i < GetCount(); ++i) {
        TResourceModuleFilerClass filer = GetItem(i);
        if (filer->IsWriter() && filer->Handles(Module, Filename)) return filer;
    }
    return nullptr;
}

TResourceModuleFilerClass TResourceModuleFilerDatabase::GetItem(int Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FList[static_cast<size_t>(Index)]->ResourceModuleFilerClass();
}

// Inserts before the first entry whose priority value is not lower, so the list stays ascending
// and a new entry goes before equal ones: in [1, 5, 5], priority 5 lands at index 1. Registering a
// class twice gives two entries.
void TResourceModuleFilerDatabase::Add(TResourceModuleFilerClass FilerClass, int Priority)
{
    auto it = FList.begin();
    while (it != FList.end() && (*it)->Priority() < Priority) ++it;
    FList.insert(it, std::make_unique<TResourceModuleFilerEntry>(FilerClass, Priority));
}

// Removes only the first entry of the class.
void TResourceModuleFilerDatabase::Remove(TResourceModuleFilerClass FilerClass)
{
    for (auto it = FList.begin(); it != FList.end(); ++it)
        if ((*it)->ResourceModuleFilerClass() == FilerClass) {
            FList.erase(it);
            return;
        }
}

// Does nothing when the class has no entry.
void TResourceModuleFilerDatabase::AddFileType(TResourceModuleFilerClass FilerClass, const QString& FileType,
                                               TResourceFilerCapabilities Capabilities, int Priority,
                                               const QString& Description)
{
    for (auto& entry : FList)
        if (entry->ResourceModuleFilerClass() == FilerClass) {
            entry->AddFileType(FileType, Description, Priority, Capabilities);
            return;
        }
}

// No collected list means the class is not registered; the error names it.
IResourceFileTypesPtr TResourceModuleFilerDatabase::FileTypes(TResourceModuleFilerClass FilerClass,
                                                              TResourceFilerCapabilities Capabilities) const
{
    std::unique_ptr<TResourceFileTypeList> list = CollectFileTypes(FList, FilerClass, Capabilities);
    if (!list) throw Exception(Format(QString::fromLatin1(SFilerNotRegistered), {FilerClass->ClassName()}));
    return std::make_shared<TResourceFileTypes>(std::move(list));
}

TCustomResourceModuleFilerDatabase* ResourceModuleFilerDatabase() { return Registry().Get(); }

TResourceModuleFilerDatabaseFactory SetResourceModuleFilerDatabaseClass(TResourceModuleFilerDatabaseFactory Factory)
{
    return Registry().SetFactory(Factory);
}

void koResourcesFiler_Finalize() { Registry().Reset(); }

// Reading and writing helpers of the module filers

QString ResourceItemProgressText(const TCustomResourceItem* Item)
{
    return Format("%s (%s)", {Item->FriendlyName(), Item->FriendlyTypeName()});
}

// Items that a resource file can take, without internal or design items and without items whose
// class lacks rcWrite. Of those, a warning is logged only for items with no children whose class
// is not rcSingle.
std::vector<TCustomResourceItem*> WritableResourceItems(TCustomResourceModule* Module)
{
    std::vector<TCustomResourceItem*> items;
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Internal() || item->Design()) continue;
        if (!item->ClassType()->Capabilities().Contains(rcWrite)) {
            // An item written through its children (a string table through its blocks) loses nothing;
            // one made of the resources it merges has nothing to write while it holds none.
            if (!item->HasItems() && !item->ClassType()->Capabilities().Contains(rcSingle))
                LogMessage(QString::fromLatin1(SItemCannotWrite), rmWarning, item);
            continue;
        }
        items.push_back(item);
    }
    // Stable, so language variants keep their order and output is the same every time.
    SortResourceItems(items, true);
    return items;
}

namespace {
// Loads one resource as an item of Kind. An rcSingle kind merges into an existing item of the same
// type, name and language if there is one; otherwise a new item is made and added to the module
// before loading. Either way BeforeLoad runs first.
TCustomResourceItem* LoadResourceItemAs(TResourceItemClass Kind, TCustomResourceModule* Module,
                                        const TResourceIdent& ResourceType, const TResourceIdent& Name,
                                        uint16_t Language, TStream& Data, int64_t Size,
                                        const std::function<void(TCustomResourceItem*)>& BeforeLoad, bool Defer)
{
    TCustomResourceItem* item = nullptr;
    // Only rcSingle kinds look for an existing item; every other kind always gets a new one.
    if (Kind->Capabilities().Contains(rcSingle)) item = Module->Find(ResourceType, Name, Language);
    const bool created = item == nullptr;
    if (created) {
        TResourceItemPtr made = Kind->Create(Name);
        made->SetResourceType(ResourceType);
        item = made.get();
        // Added before loading; if loading throws, the handler below removes it again.
        Module->Items()->Add(std::move(made));
        item->SetLanguage(Language);
    }
    try {
        TMessageContextScope context(item);
        if (BeforeLoad) BeforeLoad(item);
        const int64_t start = Data.Position();
        // Another item of this kind decoded the same bytes: this one decodes them when first needed. Groups
        // bind their children when loaded, and children are bound by them: both decode now.
        if ((Defer || item->DecodesWhenFirstUsed()) && created && !Kind->Capabilities().Contains(rcSingle) &&
            !Kind->ParentClass() && !item->IsGroup() && item->CanDeferDecoding()) {
            // Reads Size bytes and returns without LoadFromStream or SetSize; the item decodes
            // them later.
            item->DeferDecoding(ReadResourceBytes(Data, Size));
            return item;
        }
        item->LoadFromStream(Data, Size);
        // Size is narrowed to int here.
        item->SetSize(static_cast<int>(Size));
        // An item that took one resource keeps its bytes; one that more resources merge into cannot.
        if (created && !Kind->Capabilities().Contains(rcSingle)) {
            // LoadFromStream has moved the position, so it is rewound to read the raw bytes once
            // more for the item to keep.
            Data.SetPosition(start);
            item->KeepLoadedData(ReadResourceBytes(Data, Size));
        }
    } catch (...) {
        // Only an item made for this resource goes; one that was there before stays.
        if (created) Module->Items()->Remove(item);
        throw;
    }
    return item;
}
} // namespace

// Normalizes the identifiers, picks an item class and loads the resource. Shared is used only when
// Data is a TResourceDataStream: the address of the resource's bytes in its buffer is the key.
// Decoding is deferred when Shared reports those bytes already decoded as this kind, or defers
// every item of the kind; after a successful load the bytes are noted for the kind. EAbort passes
// through unchanged; any other std::exception is logged and, unless the kind is already generic,
// the bytes are loaded again as a generic item. Exceptions not derived from std::exception
// propagate.
TCustomResourceItem* LoadResourceItem(TCustomResourceModule* Module, const TResourceIdent& AResourceType,
                                      const TResourceIdent& AName, uint16_t Language, TStream& Data, int64_t Size,
                                      const std::function<void(TCustomResourceItem*)>& BeforeLoad,
                                      TSharedResourceData* Shared)
{
    // Items keep names upper-case: look them up the same way.
    const TResourceIdent ResourceType = NormalizeResourceIdent(AResourceType);
    const TResourceIdent Name = NormalizeResourceIdent(AName);
    // Taken before Find, which gets the stream, so start is the resource's offset, used both as
    // the key into the shared buffer and to rewind for the fallback.
    const int64_t start = Data.Position();
    TResourceItemClass kind = ResourceItemDatabase()->Find(ResourceType, Name, &Data);
    if (!kind)
        throw Exception(Format(QString::fromLatin1(SUnknownResourceType), {ResourceTypeToFriendlyName(ResourceType)}));
    const TResourceItemClass generic = TResourceItemGeneric::ClassInfo();
    const auto* bytes = Shared ? dynamic_cast<TResourceDataStream*>(&Data) : nullptr;
    const char* at = bytes ? bytes->Bytes().constData() + start : nullptr;
    QString refusal;
    try {
        TCustomResourceItem* item = LoadResourceItemAs(kind, Module, ResourceType, Name, Language, Data, Size,
                                                       BeforeLoad, (at && Shared->Decoded(at, Size, kind)) || (Shared && Shared->DefersAll(kind)));
        if (at) Shared->Note(at, Size, kind);
        return item;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const Exception*>(&e);
        refusal = error ? error->Message() : QString::fromUtf8(e.what());
        LogMessage(refusal, rmError);
        // The generic kind has no further fallback, so its failure goes to the caller.
        if (kind == generic) throw;
    }
    // The failed load may have consumed part of the data; the fallback reads it from the start.
    Data.SetPosition(start);
    // The fallback never defers and is not noted in Shared.
    TCustomResourceItem* raw = LoadResourceItemAs(generic, Module, ResourceType, Name, Language, Data, Size, BeforeLoad, false);
    // The reason reads "This resource cannot be shown as <type name>: <error message>".
    if (auto* held = dynamic_cast<TResourceItemGeneric*>(raw))
        held->SetUnreadReason(Format(QString::fromLatin1(SNotReadAs), {kind->ResourceTypeName(), refusal}));
    return raw;
}
