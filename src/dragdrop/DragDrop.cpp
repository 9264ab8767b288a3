/*
 * Links data formats, which components work with, to clipboard formats, which move bytes through a
 * data object. A process-wide map holds class pairs with a priority and conversion capabilities,
 * and a list holds the registered data format classes. Both are created on first use and deleted
 * by DragDrop_Finalize, after which the class registration calls return early. A data format
 * builds its compatible clipboard formats lazily, from its owning component or from the map by
 * direction, and reads a data object by trying them in order until it has data. A clipboard format
 * finds its id lazily and asks about mediums one bit at a time.
 */
#include "DragDrop.h"

#include "platform/Format.h"

#include <QDebug>
#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

bool ShuttingDown = false;
TDataFormatMap* MapInstance = nullptr;
TDataFormatClasses* ClassesInstance = nullptr;

} // namespace

void DragDrop_Initialize()
{
    ShuttingDown = false;
}

void DragDrop_Finalize()
{
    ShuttingDown = true;
    // After this, Instance() creates a fresh object again, logging that it happened during
    // shutdown.
    delete MapInstance;
    delete ClassesInstance;
}

bool DragDropShuttingDown()
{
    return ShuttingDown;
}

// --- class-level registration ---

void TClipboardFormatClassInfo::UnregisterClipboardFormat() const
{
    if (ShuttingDown) return;
    TDataFormatMap::Instance()->DeleteByClipboardFormat(this);
}

void TClipboardFormatClassInfo::RegisterDataConversion(TDataFormatClass DataFormatClass, int32_t Priority,
                                                       TConversionCapabilities Conversions) const
{
    // This call does not check ShuttingDown.
    TDataFormatMap::Instance()->RegisterFormatMap(DataFormatClass, this, Priority, Conversions);
}

void TClipboardFormatClassInfo::RegisterDataConversion(TDataFormatClass DataFormatClass) const
{
    // Defaults to the largest priority, with the clipboard format able to write into the data
    // format.
    RegisterDataConversion(DataFormatClass, INT_MAX, {ccWriteToDataFormat});
}

void TDataFormatClassInfo::RegisterDataFormat() const
{
    if (ShuttingDown) return;
    TDataFormatClasses::Add(this);
    RegisterCompatibleFormats();
}

void TDataFormatClassInfo::UnregisterDataFormat() const
{
    if (ShuttingDown) return;
    TDataFormatMap::Instance()->DeleteByDataFormat(this);
    TDataFormatClasses::Remove(this);
}

void TDataFormatClassInfo::RegisterCompatibleFormat(TClipboardFormatClass ClipboardFormatClass, int32_t Priority,
                                                    TConversionCapabilities Conversions) const
{
    if (ShuttingDown) return;
    TDataFormatMap::Instance()->RegisterFormatMap(this, ClipboardFormatClass, Priority, Conversions);
}

// --- TClipboardFormat ---

TClipboardFormat::TClipboardFormat() : TClipboardFormat(uint32_t(TYMED_NULL)) {}

TClipboardFormat::TClipboardFormat(uint32_t Mediums)
{
    FFormatEtc.tymed = Mediums;
}

TClipboardFormat::TClipboardFormat(const TFormatEtc& FormatEtc) : FFormatEtc(FormatEtc), FFormatKnown(true) {}

TClipboardFormat::~TClipboardFormat() = default;

const TFormatEtc& TClipboardFormat::FormatEtc() const
{
    if (!FFormatKnown) {
        // The id is fetched from the virtual GetClipboardFormat only once; later calls use the
        // stored value until DoSetClipboardFormat replaces it.
        FFormatEtc.cfFormat = const_cast<TClipboardFormat*>(this)->GetClipboardFormat();
        FFormatKnown = true;
    }
    return FFormatEtc;
}

void TClipboardFormat::SetClipboardFormat(uint16_t Value)
{
    DoSetClipboardFormat(Value);
}

void TClipboardFormat::SetClipboardFormatName(const QString& Value)
{
    DoSetClipboardFormatName(Value);
}

bool TClipboardFormat::DoGetData(IDataObject*, const TStgMedium&)
{
    return false;
}

bool TClipboardFormat::DoSetData(const TFormatEtc&, TStgMedium&)
{
    return false;
}

uint16_t TClipboardFormat::GetClipboardFormat()
{
    // The base class has no id of its own, so a class that does not give one throws on first use
    // of FormatEtc.
    throw Exception(Format(QStringLiteral("Internal error: %s.%s needs implementation"),
                           {ClassName(), QStringLiteral("GetClipboardFormat")}));
}

void TClipboardFormat::DoSetClipboardFormat(uint16_t Value)
{
    FFormatEtc.cfFormat = Value;
    FFormatKnown = true;
}

QString TClipboardFormat::GetClipboardFormatName()
{
    // The name of this format's registered id, cut to 255 characters; empty for predefined ids.
    return ::GetClipboardFormatName(ClipboardFormat()).left(255);
}

void TClipboardFormat::DoSetClipboardFormatName(const QString&)
{
    // The base class refuses every name, so SetClipboardFormatName throws unless a class overrides
    // this.
    throw Exception(Format(QStringLiteral("%s.ClipboardFormat is read-only"), {ClassName()}));
}

uint32_t TClipboardFormat::GetAvailableMediums(IDataObject* DataObject)
{
    uint32_t result = 0;
    TFormatEtc query = FormatEtc();
    const uint32_t mask = query.tymed;
    // One question per set bit of the mask, e.g. mask 5 asks about 1 and 4 and skips 2; bit != 0
    // ends the loop when the shift runs past the top bit.
    for (uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if (!(mask & bit)) continue;
        query.tymed = bit;
        if (DataObject->QueryGetData(query) == S_OK) result |= bit;
    }
    return result;
}

bool TClipboardFormat::HasValidFormats(IDataObject* DataObject)
{
    TFormatEtc query = FormatEtc();
    const uint32_t mask = query.tymed;
    for (uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if (!(mask & bit)) continue;
        query.tymed = bit;
        if (DataObject->QueryGetData(query) == S_OK) return true;
    }
    return false;
}

bool TClipboardFormat::AcceptFormat(const TFormatEtc& Offered)
{
    const TFormatEtc& own = FormatEtc();
    return Offered.cfFormat == own.cfFormat && !Offered.HasTargetDevice && Offered.dwAspect == own.dwAspect &&
           (Offered.tymed & own.tymed) != 0;
}

bool TClipboardFormat::GetData(IDataObject* DataObject)
{
    Clear();
    TStgMedium medium;
    TFormatEtc query = FormatEtc();
    // The request names every medium the object answered yes to; the object picks one of them.
    query.tymed = GetAvailableMediums(DataObject);
    if (DataObject->GetData(query, medium) != S_OK) return false;
    return GetDataFromMedium(DataObject, medium);
}

bool TClipboardFormat::GetDataFromMedium(IDataObject* DataObject, TStgMedium& Medium)
{
    Clear();
    try {
        // A medium of a kind this format does not take is refused without calling DoGetData.
        const bool result = (Medium.tymed & FormatEtc().tymed) != 0 && DoGetData(DataObject, Medium);
        // The medium is released on success, on refusal and on an exception, so callers never
        // release it themselves.
        ReleaseStgMedium(Medium);
        return result;
    } catch (...) {
        ReleaseStgMedium(Medium);
        throw;
    }
}

bool TClipboardFormat::SetDataToMedium(const TFormatEtc& FormatEtcIn, TStgMedium& Medium)
{
    Medium = TStgMedium();
    const TFormatEtc& own = FormatEtc();
    // Only the format id, aspect and medium overlap are compared; item index and target device are
    // not.
    if (FormatEtcIn.cfFormat != own.cfFormat || FormatEtcIn.dwAspect != own.dwAspect ||
        (FormatEtcIn.tymed & own.tymed) == 0)
        return false;
    return DoSetData(FormatEtcIn, Medium);
}

bool TClipboardFormat::SetData(IDataObject* DataObject, const TFormatEtc& FormatEtcIn, TStgMedium& Medium)
{
    bool result = SetDataToMedium(FormatEtcIn, Medium);
    // With release true the data object takes the medium when it accepts; any failure releases it
    // here.
    if (result) result = DataObject->SetData(FormatEtc(), Medium, true) == S_OK;
    if (!result) ReleaseStgMedium(Medium);
    return result;
}

bool TClipboardFormat::Assign(TCustomDataFormat*)
{
    return false;
}

bool TClipboardFormat::AssignTo(TCustomDataFormat*)
{
    return false;
}

bool TClipboardFormat::HasData()
{
    return true;
}

// --- TClipboardFormats ---

TClipboardFormats::TClipboardFormats(TCustomDataFormat* ADataFormat, bool AOwnsObjects)
    : FOwnsObjects(AOwnsObjects), FDataFormat(ADataFormat)
{
}

TClipboardFormats::~TClipboardFormats()
{
    Clear();
}

int TClipboardFormats::Add(TClipboardFormat* ClipboardFormat)
{
    FList.push_back(ClipboardFormat);
    // Only an owning list ties each added format to its data format.
    if (FOwnsObjects && FDataFormat) ClipboardFormat->SetDataFormat(FDataFormat);
    return int(FList.size()) - 1;
}

TClipboardFormat* TClipboardFormats::Formats(int Index) const
{
    return FList.at(size_t(Index));
}

TClipboardFormat* TClipboardFormats::FindFormat(TClipboardFormatClass ClipboardFormatClass) const
{
    for (TClipboardFormat* f : FList)
        if (f->ClassType()->InheritsFrom(ClipboardFormatClass)) return f;
    return nullptr;
}

TClipboardFormat* TClipboardFormats::FindFormat(uint16_t ClipboardFormat) const
{
    for (TClipboardFormat* f : FList)
        if (f->GetClipboardFormat() == ClipboardFormat) return f;
    return nullptr;
}

namespace {
QString DataFormatName(TCustomDataFormat* f)
{
    return f ? f->ClassType()->ClassName() : QString();
}
} // namespace

TClipboardFormat* TClipboardFormats::GetFormat(TClipboardFormatClass ClipboardFormatClass) const
{
    if (TClipboardFormat* f = FindFormat(ClipboardFormatClass)) return f;
    throw Exception(Format(QStringLiteral("Clipboard format %s does not exist in %s's list of copatible formats"),
                           {ClipboardFormatClass->ClassName(), DataFormatName(FDataFormat)}));
}

TClipboardFormat* TClipboardFormats::GetFormat(uint16_t ClipboardFormat) const
{
    if (TClipboardFormat* f = FindFormat(ClipboardFormat)) return f;
    throw Exception(Format(QStringLiteral("Clipboard format %d does not exist in %s's list of copatible formats"),
                           {int(ClipboardFormat), DataFormatName(FDataFormat)}));
}

void TClipboardFormats::Assign(const TClipboardFormats& Source)
{
    Clear();
    // The copy shares the source's objects, so it must not delete them.
    FOwnsObjects = false;
    for (TClipboardFormat* f : Source.FList) Add(f);
}

void TClipboardFormats::Clear()
{
    std::vector<TClipboardFormat*> list;
    // FList is empty before any delete runs.
    list.swap(FList);
    if (FOwnsObjects)
        for (TClipboardFormat* f : list) delete f;
}

// --- TCustomDataFormat ---

TCustomDataFormat::TCustomDataFormat(TDragDropComponent* AOwner) : FOwner(AOwner)
{
    if (FOwner && FOwner->DataFormats()) FOwner->DataFormats()->Add(this);
}

TCustomDataFormat::TCustomDataFormat(TDataFormatDirection Direction) : FHasDirection(true), FDirection(Direction) {}

TCustomDataFormat::~TCustomDataFormat()
{
    FCompatibleFormats.reset();
    if (FOwner && FOwner->DataFormats()) FOwner->DataFormats()->Remove(this);
}

TClipboardFormats& TCustomDataFormat::CompatibleFormats()
{
    if (!FCompatibleFormats) {
        // Building the list needs either an owner or a direction.
        ATELIER_ASSERT(FOwner || FHasDirection);
        FCompatibleFormats = std::make_unique<TClipboardFormats>(this, true);
        if (FOwner) {
            FOwner->GetCompatibleClipboardFormats(ClassType(), *FCompatibleFormats);
        } else {
            // A consumer receives, so it asks for what fills it.
            TDataFormatMap::Instance()->GetClipboardFormats(
                ClassType(), *FCompatibleFormats, FDirection == dfdConsumer ? ddtTarget : ddtSource);
        }
    }
    return *FCompatibleFormats;
}

void TCustomDataFormat::Changing()
{
    if (OnChanging) OnChanging(this);
}

bool TCustomDataFormat::Assign(TClipboardFormat* ClipboardFormat)
{
    return ClipboardFormat->AssignTo(this);
}

bool TCustomDataFormat::AssignTo(TClipboardFormat* ClipboardFormat)
{
    return ClipboardFormat->Assign(this);
}

bool TCustomDataFormat::GetData(IDataObject* DataObject)
{
    // The caller's reference keeps the data object alive for the whole read.
    bool result = false;
    TClipboardFormats& formats = CompatibleFormats();
    // Stops as soon as the data format has data, so earlier formats in the list take precedence.
    for (int i = 0; i < formats.Count() && NeedsData(); ++i) {
        TClipboardFormat* f = formats.Formats(i);
        f->Clear();
        // Each format is cleared before and after a successful assignment, so no copy of the data
        // stays in the clipboard format.
        if (f->GetData(DataObject) && f->HasData() && Assign(f)) {
            f->Clear();
            result = true;
        }
    }
    return result;
}

bool TCustomDataFormat::NeedsData()
{
    return !HasData();
}

bool TCustomDataFormat::HasValidFormats(IDataObject* DataObject)
{
    TClipboardFormats& formats = CompatibleFormats();
    for (int i = 0; i < formats.Count(); ++i)
        if (formats.Formats(i)->HasValidFormats(DataObject)) return true;
    return false;
}

bool TCustomDataFormat::AcceptFormat(const TFormatEtc& FormatEtc)
{
    TClipboardFormats& formats = CompatibleFormats();
    for (int i = 0; i < formats.Count(); ++i)
        if (formats.Formats(i)->AcceptFormat(FormatEtc)) return true;
    return false;
}

// --- TDataFormats ---

TDataFormats::~TDataFormats()
{
    FList.clear();
}

int TDataFormats::Add(TCustomDataFormat* DataFormat)
{
    // Adding the same data format twice returns its first index.
    const int existing = IndexOf(DataFormat);
    if (existing >= 0) return existing;
    FList.push_back(DataFormat);
    return int(FList.size()) - 1;
}

int TDataFormats::IndexOf(TCustomDataFormat* DataFormat) const
{
    const auto it = std::find(FList.begin(), FList.end(), DataFormat);
    return it == FList.end() ? -1 : int(it - FList.begin());
}

void TDataFormats::Remove(TCustomDataFormat* DataFormat)
{
    const int i = IndexOf(DataFormat);
    if (i >= 0) FList.erase(FList.begin() + i);
}

// --- TDataFormatClasses ---

TDataFormatClasses::TDataFormatClasses()
{
    ATELIER_ASSERT(ClassesInstance == nullptr);
    ClassesInstance = this;
}

TDataFormatClasses::~TDataFormatClasses()
{
    ATELIER_ASSERT(ClassesInstance == this);
    ClassesInstance = nullptr;
}

TDataFormatClasses* TDataFormatClasses::Instance()
{
    if (!ClassesInstance) {
        if (ShuttingDown) qDebug("DragDrop.TDataFormatClasses recreated during shutdown");
        // The constructor stores itself in ClassesInstance, so the new object needs no other owner
        // until DragDrop_Finalize.
        new TDataFormatClasses();
    }
    return ClassesInstance;
}

void TDataFormatClasses::Add(TDataFormatClass DataFormat)
{
    TDataFormatClasses* r = Instance();
    if (std::find(r->FList.begin(), r->FList.end(), DataFormat) == r->FList.end()) r->FList.push_back(DataFormat);
}

void TDataFormatClasses::Remove(TDataFormatClass DataFormat)
{
    TDataFormatClasses* r = Instance();
    r->FList.erase(std::remove(r->FList.begin(), r->FList.end(), DataFormat), r->FList.end());
}

// --- TDataFormatMap ---

TDataFormatMap::TDataFormatMap()
{
    ATELIER_ASSERT(MapInstance == nullptr);
    MapInstance = this;
}

TDataFormatMap::~TDataFormatMap()
{
    ATELIER_ASSERT(MapInstance == this);
    MapInstance = nullptr;
}

TDataFormatMap* TDataFormatMap::Instance()
{
    if (!MapInstance) {
        if (ShuttingDown) qDebug("DragDrop.TDataFormatMap recreated during shutdown");
        new TDataFormatMap();
    }
    return MapInstance;
}

int TDataFormatMap::FindEntry(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass) const
{
    // An entry matches when its classes inherit from the ones asked for, so a query for a base
    // class finds entries of derived classes.
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].DataFormatClass->InheritsFrom(DataFormatClass) &&
            FList[i].ClipboardFormatClass->InheritsFrom(ClipboardFormatClass))
            return int(i);
    return -1;
}

void TDataFormatMap::Add(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass,
                         int32_t Priority, TConversionCapabilities Conversions)
{
    const int found = FindEntry(DataFormatClass, ClipboardFormatClass);
    TFormatMapEntry entry;
    if (found < 0) {
        entry = TFormatMapEntry{DataFormatClass, ClipboardFormatClass, 0, Conversions};
    } else {
        entry = FList[size_t(found)];
        // An existing entry is taken out and merged with the new capabilities, then inserted
        // again, so it may move within its run.
        FList.erase(FList.begin() + found);
        entry.Conversions += Conversions;
    }
    // Only a registration that can fill a clipboard format from the data format records its priority.
    if (Conversions.Contains(ccReadFromDataFormat)) entry.Priority = Priority;

    // Within the run of its data format class, after the last entry of lower priority; among equal
    // priorities the latest registration comes first.
    int last = int(FList.size()) - 1;
    while (last >= 0 && FList[size_t(last)].DataFormatClass != entry.DataFormatClass) --last;
    // The first entry for a data format class goes at the end of the list.
    if (last < 0) {
        FList.push_back(entry);
        return;
    }
    int i = last;
    while (i >= 0 && FList[size_t(i)].DataFormatClass == entry.DataFormatClass &&
           FList[size_t(i)].Priority >= entry.Priority)
        --i;
    // i is the entry of strictly lower priority, or the one before the run.
    FList.insert(FList.begin() + (i + 1), entry);
}

void TDataFormatMap::Delete(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass)
{
    const int i = FindEntry(DataFormatClass, ClipboardFormatClass);
    if (i >= 0) FList.erase(FList.begin() + i);
}

void TDataFormatMap::DeleteByDataFormat(TDataFormatClass DataFormatClass)
{
    FList.erase(std::remove_if(FList.begin(), FList.end(),
                               [&](const TFormatMapEntry& e) { return e.DataFormatClass->InheritsFrom(DataFormatClass); }),
                FList.end());
}

void TDataFormatMap::DeleteByClipboardFormat(TClipboardFormatClass ClipboardFormatClass)
{
    FList.erase(std::remove_if(FList.begin(), FList.end(),
                               [&](const TFormatMapEntry& e) {
                                   return e.ClipboardFormatClass->InheritsFrom(ClipboardFormatClass);
                               }),
                FList.end());
}

bool TDataFormatMap::CanMap(TDataFormatClass DataFormatClass, TClipboardFormatClass ClipboardFormatClass) const
{
    return FindEntry(DataFormatClass, ClipboardFormatClass) >= 0;
}

void TDataFormatMap::GetClipboardFormats(TDataFormatClass DataFormatClass, TClipboardFormats& ClipboardFormats,
                                         TDragDropTier Tier) const
{
    ClipboardFormats.Clear();
    for (const TFormatMapEntry& e : FList) {
        if (!e.DataFormatClass->InheritsFrom(DataFormatClass)) continue;
        // A target needs clipboard formats that fill the data format; a source needs ones the data
        // format can fill, or ones the clipboard class marks for writing.
        const bool qualifies = Tier == ddtTarget
                                   ? e.Conversions.Contains(ccWriteToDataFormat) ||
                                         e.ClipboardFormatClass->DataDirection().Contains(ddRead)
                                   : e.Conversions.Contains(ccReadFromDataFormat) ||
                                         e.ClipboardFormatClass->DataDirection().Contains(ddWrite);
        // Each qualifying entry adds a newly created clipboard format object, in map order, which
        // owning lists delete in Clear.
        if (qualifies) ClipboardFormats.Add(e.ClipboardFormatClass->Create());
    }
}

// --- TDragDropComponent ---

TDragDropComponent::TDragDropComponent(QObject* AOwner) : QObject(AOwner) {}

TDragDropComponent::~TDragDropComponent() = default;

void TDragDropComponent::GetCompatibleClipboardFormats(TDataFormatClass, TClipboardFormats& ClipboardFormats)
{
    ClipboardFormats.Clear();
}

// --- helpers ---

char16_t* CopyWideChars(char16_t* Dest, const char16_t* Source, int MaxLength)
{
    int i = 0;
    // At most MaxLength characters plus a terminator are written, so Dest needs MaxLength + 1
    // slots; a null Source gives an empty string.
    if (Source)
        for (; i < MaxLength && Source[i] != 0; ++i) Dest[i] = Source[i];
    Dest[i] = 0;
    return Dest;
}

char16_t* StringToWideChars(char16_t* Dest, const QString& Text, int MaxLength)
{
    int i = 0;
    // Copying also stops at an embedded zero character.
    for (; i < MaxLength && i < Text.size() && Text[i].unicode() != 0; ++i) Dest[i] = Text[i].unicode();
    Dest[i] = 0;
    return Dest;
}

void RaiseLastSystemError()
{
    RaiseLastOSError(errno);
}

QString ClipboardFormatToString(uint16_t Format)
{
    static const char* const Names[16] = {"CF_TEXT",   "CF_BITMAP",  "CF_METAFILEPICT", "CF_SYLK",
                                          "CF_DIF",    "CF_TIFF",    "CF_OEMTEXT",      "CF_DIB",
                                          "CF_PALETTE", "CF_PENDATA", "CF_RIFF",        "CF_WAVE",
                                          "CF_UNICODETEXT", "CF_ENHMETAFILE", "CF_HDROP", "CF_LOCALE"};
    // Ids 1 to 16 come from the table; other ids go through the switch, and registered ids give
    // their name cut to 255 characters.
    if (Format >= 1 && Format <= 16) return QString::fromLatin1(Names[Format - 1]);
    switch (Format) {
    case CF_DIBV5: return QStringLiteral("CF_DIBV5");
    case CF_MAX_XP: return QStringLiteral("CF_MAX_XP");
    case CF_OWNERDISPLAY: return QStringLiteral("CF_OWNERDISPLAY");
    case CF_DSPTEXT: return QStringLiteral("CF_DSPTEXT");
    case CF_DSPBITMAP: return QStringLiteral("CF_DSPBITMAP");
    case CF_DSPMETAFILEPICT: return QStringLiteral("CF_DSPMETAFILEPICT");
    case CF_DSPENHMETAFILE: return QStringLiteral("CF_DSPENHMETAFILE");
    // An unknown id that is not registered gives an empty string.
    default: return GetClipboardFormatName(Format).left(255);
    }
}
