/*
 * Decodes the resource compiler's HWB symbol resources into collections of read-only entries.
 * Handles picks a kind from the type "HWB" and a two-character ordinal name; the base item takes
 * any other HWB resource. Loading keeps only the raw bytes and marks the entries pending, and the
 * first EntriesBase call runs the kind's Decode. Decode walks the bytes with THWBCursor and stops
 * with a warning at a record cut short or out of place, keeping the entries made before it.
 * ReadHWBSymbolFiles and ReadHWBSymbolMap return views into the item's data, and the
 * symbol-definition and symbol-map kinds copy those views into their entries.
 */
#include "koResourceItemHWB.h"

#include "model/koResources.h"
#include "model/koResourcesMessages.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace {

const char* const SPrematureEnd = "Premature end of data";
// %1 takes the item's name and %2 the offset where the failing record began; the malformed form
// adds the reason as %3.
const char* const SSymbolDataCutShort = "Resource script symbols (%1) end inside a record at offset %2";
const char* const SSymbolDataMalformed = "Resource script symbols (%1) are malformed at offset %2: %3";

// In the symbol definitions, a "!" record with an empty filename followed by this word ends the
// file list.
constexpr uint16_t EndOfFileList = 0xFFE3;
// After a "$" text, this word ends the whole symbol map, or one entry's list of child symbols.
constexpr uint16_t EndOfSymbolMap = 0xFFFF;
constexpr int MaxSourceFilename = 260;

// Builds the identifier from the type name on each call.
TResourceIdent HWBType() { return TResourceIdent(QString::fromLatin1(HWBResourceTypeName)); }

// Every resource opened is asked: compared as it stands, no identifier made for the comparison.
bool IsHWBType(const TResourceIdent& ResourceType) { return ResourceType == QLatin1StringView(HWBResourceTypeName); }

bool HandlesHWB(const TResourceIdent& ResourceType, const TResourceIdent& Name, uint16_t Ordinal)
{
    // Only a name of exactly two characters matches: the ordinal marker, then Ordinal as a
    // character. For HWB_FILEMAP the name must be marker then 201; a textual name "201" is
    // rejected.
    return IsHWBType(ResourceType) && Name.size() == 2 && Name.at(0).unicode() == ResourceOrdinalMarker &&
           Name.at(1).unicode() == Ordinal;
}

// Reads records at a cursor. Every read answers nullopt when its field does not lie whole inside the
// data, so a decoder stops at a record cut short without reading past the end.
class THWBCursor {
public:
    explicit THWBCursor(const TBinaryReader& AReader) : FReader(AReader) {}
    int64_t Position() const { return FPos; }
    bool Inside() const { return FPos < FReader.Size(); }
    // Rounds up to a multiple of Alignment counted from the data's start: with Alignment 4,
    // position 13 becomes 16 and 16 stays 16. Alignment must be positive.
    void AlignFromStart(int64_t Alignment) { FPos = (FPos + Alignment - 1) / Alignment * Alignment; }

    // Each read moves the cursor only when the whole value was there, so a failed read leaves the
    // position at the start of that field.
    std::optional<uint8_t> U8() { return Advance(FReader.TryU8(FPos), 1); }
    std::optional<uint16_t> U16() { return Advance(FReader.TryU16(FPos), 2); }
    std::optional<uint32_t> U32() { return Advance(FReader.TryU32(FPos), 4); }
    // Reads without moving, so a test for an end marker consumes nothing when the marker is
    // absent.
    std::optional<uint16_t> PeekU16() const { return FReader.TryU16(FPos); }
    // A zero-terminated text, viewed where it lies.
    std::optional<QByteArrayView> Ansi()
    {
        const char* data = FReader.Data();
        if (!FReader.Has(FPos, 0)) return std::nullopt;
        for (int64_t at = FPos; at < FReader.Size(); ++at)
            if (data[at] == '\0') {
                // The view points into the reader's bytes, not a copy.
                const QByteArrayView s(data + FPos, qsizetype(at - FPos));
                FPos = at + 1;
                return s;
            }
        // With no zero before the end, the text is cut short and the cursor stays where it was.
        return std::nullopt;
    }
    // 0xFFFF and an ordinal, or UTF-16 characters up to a zero.
    std::optional<TResourceIdent> SzOrOrd()
    {
        const std::optional<uint16_t> first = FReader.TryU16(FPos);
        if (!first) return std::nullopt;
        // The ordinal form is always four bytes: a word of 0xFFFF, then a word of 5, gives ordinal
        // 5 and moves the cursor 4 bytes.
        if (*first == 0xFFFF) {
            const std::optional<uint16_t> ordinal = FReader.TryU16(FPos + 2);
            if (!ordinal) return std::nullopt;
            FPos += 4;
            return TResourceIdent::FromOrdinal(*ordinal);
        }
        std::optional<QString> s = FReader.TryUtf16Z(FPos);
        if (!s) return std::nullopt;
        // Moves past the characters and their terminating zero at two bytes each, so "AB" advances
        // the cursor 6 bytes.
        FPos += 2 * (s->size() + 1);
        return TResourceIdent(*s);
    }

private:
    template <typename T>
    std::optional<T> Advance(std::optional<T> Value, int64_t Count)
    {
        if (Value) FPos += Count;
        return Value;
    }
    const TBinaryReader& FReader;
    int64_t FPos = 0;
};

void LogCutShort(TCustomResourceItem* Item, int64_t Offset)
{
    // Logs at warning level against the item, giving the offset where the record started.
    LogMessage(QString::fromLatin1(SSymbolDataCutShort).arg(Item->NameAsString()).arg(Offset), rmWarning, Item);
}

void LogMalformed(TCustomResourceItem* Item, int64_t Offset, const char* What)
{
    LogMessage(QString::fromLatin1(SSymbolDataMalformed).arg(Item->NameAsString()).arg(Offset).arg(QLatin1String(What)),
               rmWarning, Item);
}

// The item's raw bytes, viewed where they lie.
TBinaryReader RawData(const TCustomResourceItemGeneric* Item)
{
    // The reader holds the stream's memory pointer, so it and every view taken from it are only
    // good while the data keeps that memory.
    return TBinaryReader(reinterpret_cast<const char*>(Item->Data()->Memory()), Item->Data()->Size());
}

QString TypeText(const TResourceIdent& Type) { return ResourceTypeToKeyword(Type); }

} // namespace

// TCustomHWBResourceItem

TCustomHWBResourceItem::TCustomHWBResourceItem(const TResourceIdent& AResName)
    : TCustomResourceItemGeneric(HWBType(), AResName)
{
}

bool TCustomHWBResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    // The name is not checked, so this accepts every HWB resource, including the numbered ones the
    // other kinds decode.
    return IsHWBType(ResourceType);
}

QString TCustomHWBResourceItem::ResourceTypeName() { return QStringLiteral("Resource Script Symbols"); }

QString TCustomHWBResourceItem::GetSubType() const { return QStringLiteral("Unknown usage"); }

// TCustomHWBEntriesResourceItem

TCustomHWBEntriesResourceItem::~TCustomHWBEntriesResourceItem()
{
    // The entries go while the item is whole and quiet.
    LockUpdate();
    FEntries.reset();
}

void TCustomHWBEntriesResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TUpdateGuard batch(this);
    inherited::LoadFromStream(Stream, Size);
    // The flag is set after the base load, so the next EntriesBase call decodes the bytes just
    // loaded rather than decoding at load time.
    FEntriesPending = true;
}

TBinaryReader TCustomHWBEntriesResourceItem::RawRecords() const { return RawData(this); }

TCustomResourceItemItems* TCustomHWBEntriesResourceItem::EntriesBase() const
{
    if (FEntriesPending) {
        auto* self = const_cast<TCustomHWBEntriesResourceItem*>(this);
        // The flag drops before decoding, so Decode's own calls to Entries() reach this method
        // again and get the collection instead of recursing.
        self->FEntriesPending = false;
        // Decoding is no change: nobody hears of it and the item keeps the bytes it was read with.
        const bool hadLoadedData = HasLoadedData();
        const QByteArray loadedData = LoadedData();
        {
            self->LockUpdate();
            // Unlocks even when Decode throws, so a bad record cannot leave the item locked.
            TFinally unlock([self] { self->UnlockUpdate(); });
            TUpdateGuard entries(FEntries.get());
            self->Decode(RawData(this));
        }
        if (hadLoadedData) self->KeepLoadedData(loadedData);
    }
    return FEntries.get();
}

void TCustomHWBEntriesResourceItem::Clear()
{
    TUpdateGuard batch(this);
    inherited::Clear();
    // Cleared data has nothing to decode, so a pending decode is dropped. The null test covers a
    // Clear that runs before a kind's constructor has called SetEntries.
    FEntriesPending = false;
    if (FEntries) FEntries->Clear();
}

// THWBSourceInfoResourceItem

bool THWBSourceInfoResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream*)
{
    return HandlesHWB(ResourceType, Name, HWB_SOURCEINFO);
}

void THWBSourceInfoResourceItem::Clear()
{
    TUpdateGuard batch(this);
    inherited::Clear();
    FOffset = 0;
    FFilename.clear();
}

void THWBSourceInfoResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TUpdateGuard batch(this);
    inherited::LoadFromStream(Stream, Size);
    const TBinaryReader data = RawData(this);
    const std::optional<uint32_t> offset = data.TryU32(0);
    // Fewer than 4 bytes throws, and the raw bytes loaded above are still in place.
    if (!offset) throw Exception(QString::fromLatin1(SPrematureEnd));
    FOffset = *offset;
    // At most 260 characters, ended by a zero or by the data.
    const QByteArray rest = data.Bytes(4, std::min<int64_t>(data.Size() - 4, MaxSourceFilename));
    const qsizetype zero = rest.indexOf('\0');
    // With no zero, every byte taken becomes the name.
    FFilename = zero >= 0 ? rest.left(zero) : rest;
}

// TResourceMapItem

QString TResourceMapItem::ResType() const { return TypeText(FResType); }

QString TResourceMapItem::ResName() const { return ResourceIdentToString(FResName); }

QString TResourceMapItem::DisplayName() const { return QStringLiteral("%1 : %2").arg(ResType(), ResName()); }

// THWBResourceMapResourceItem

THWBResourceMapResourceItem::THWBResourceMapResourceItem(const TResourceIdent& AResName) : TCustomHWBEntriesResourceItem(AResName)
{
    // The collection must exist before any load, because EntriesBase and Clear reach it through
    // FEntries.
    SetEntries(std::make_unique<TResourceMapItems>(this));
}

bool THWBResourceMapResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream*)
{
    return HandlesHWB(ResourceType, Name, HWB_RESOURCEMAP);
}

void THWBResourceMapResourceItem::Decode(const TBinaryReader& Data)
{
    THWBCursor at(Data);
    // Record layout: size, offset, type, name, padding to 4, then structure version, flags,
    // language, version and characteristics. The stored size is kept and is not used to skip, so
    // the next record starts right after characteristics.
    while (at.Inside()) {
        const int64_t start = at.Position();
        const std::optional<uint32_t> size = at.U32();
        // A size of zero ends the map; a size that is missing falls through to the cut-short check
        // below.
        if (size && *size == 0) break;
        const std::optional<uint32_t> offset = at.U32();
        // Each field is read only when the one before it was read, so the first missing field
        // empties all later ones and a single check below catches it.
        const std::optional<TResourceIdent> type = offset ? at.SzOrOrd() : std::nullopt;
        const std::optional<TResourceIdent> name = type ? at.SzOrOrd() : std::nullopt;
        // Type and name vary in length. For example, a name ending at byte 22 moves the fixed
        // fields to start at byte 24.
        if (name) at.AlignFromStart(4);
        const std::optional<uint32_t> structVersion = name ? at.U32() : std::nullopt;
        const std::optional<uint16_t> flags = structVersion ? at.U16() : std::nullopt;
        const std::optional<uint16_t> language = flags ? at.U16() : std::nullopt;
        const std::optional<uint32_t> version = language ? at.U32() : std::nullopt;
        const std::optional<uint32_t> characteristics = version ? at.U32() : std::nullopt;
        // Characteristics is the last field, so having it proves every field before it was read.
        if (!size || !characteristics) {
            LogCutShort(this, start);
            break;
        }
        // Entries() does not decode again here, because the pending flag is already down.
        TResourceMapItem* entry = Entries()->Add();
        entry->FSize = *size;
        entry->FOffset = *offset;
        entry->FResType = *type;
        entry->FResName = *name;
        entry->FStructVersion = *structVersion;
        entry->FFlags = *flags;
        entry->FLanguage = *language;
        entry->FVersion = *version;
        entry->FCharacteristics = *characteristics;
    }
}

// TSymbolDefItem

QString TSymbolDefItem::DisplayName() const
{
    return QStringLiteral("%1 = %2").arg(QString::fromLatin1(FSymbol), QString::fromLatin1(FValue));
}

TCustomResourceItem* TSymbolDefItem::GetBaseResourceItem() const { return Collection()->ResourceItem(); }

// TSymbolDefCollection

void TSymbolDefCollection::Update(TCustomResourceItemItem*)
{
    // A symbol's change is its file's change.
    FFileItem->Changed();
}

// TSymbolDefFileItems

void TSymbolDefFileItems::Add(TSymbolDefFileItem* Item)
{
    // Adding an item already in the list does nothing, so relinking the same child keeps one copy.
    if (std::find(FList.begin(), FList.end(), Item) == FList.end()) FList.push_back(Item);
}

void TSymbolDefFileItems::Remove(TSymbolDefFileItem* Item)
{
    const auto it = std::find(FList.begin(), FList.end(), Item);
    // Removing an item that is not in the list does nothing.
    if (it != FList.end()) FList.erase(it);
}

TSymbolDefFileItem* TSymbolDefFileItems::Items(int Index) const
{
    // Valid indexes run from 0 to Count()-1; an index of Count() throws.
    if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FList[size_t(Index)];
}

// TSymbolDefFileItem

TSymbolDefFileItem::TSymbolDefFileItem(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<THWBSymbolDefResourceItem>(ACollection),
      FSymbols(std::make_unique<TSymbolDefCollection>(ACollection->ResourceItem(), this))
{
}

TSymbolDefFileItem::~TSymbolDefFileItem()
{
    // Leaves the parent's list so the parent is not left holding a pointer to a destroyed entry.
    if (FParentFile) FParentFile->FChildFiles.Remove(this);
    FParentFile = nullptr;
    // Quietly: the item may be going away as a whole.
    FSymbols.reset();
    // The children stay in the collection but no longer point back at this entry.
    for (int i = 0; i < FChildFiles.Count(); ++i) FChildFiles.Items(i)->FParentFile = nullptr;
    FChildFiles.Clear();
}

void TSymbolDefFileItem::SetParentFile(TSymbolDefFileItem* Value)
{
    // Setting the same parent neither relinks nor reports a change.
    if (Value == FParentFile) return;
    if (FParentFile) FParentFile->FChildFiles.Remove(this);
    FParentFile = Value;
    if (FParentFile) FParentFile->FChildFiles.Add(this);
    // The change is reported only after both child lists agree with the new parent.
    Changed();
}

QString TSymbolDefFileItem::DisplayName() const
{
    // For example, "resource.h (12 symbols)".
    return QStringLiteral("%1 (%2 symbols)").arg(QString::fromLatin1(FFilename)).arg(FSymbols->Count());
}

// THWBSymbolDefResourceItem

THWBSymbolDefResourceItem::THWBSymbolDefResourceItem(const TResourceIdent& AResName) : TCustomHWBEntriesResourceItem(AResName)
{
    SetEntries(std::make_unique<TSymbolDefFileItemCollection>(this));
}

bool THWBSymbolDefResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream*)
{
    return HandlesHWB(ResourceType, Name, HWB_SYMBOLDEFS);
}

TResourceItemCapabilities THWBSymbolDefResourceItem::Capabilities()
{
    TResourceItemCapabilities result = inherited::Capabilities();
    // The debugger is checked each time capabilities are asked for, so saving appears and
    // disappears with it.
    if (DebuggerAttached()) result.Include(rcSave);
    return result;
}

std::vector<THWBSymbolFileRecord> ReadHWBSymbolFiles(const TBinaryReader& Data, TCustomResourceItem* Item)
{
    std::vector<THWBSymbolFileRecord> files;
    // Each record is two zero-ended texts, a word and a byte. When the first text is "!", the
    // record is a file marker: filename, level, read-only. Otherwise it is a symbol: name, value,
    // line, read-only.
    THWBCursor at(Data);
    // -1 means no file has been entered yet.
    int current = -1;
    std::vector<int> stack;
    // The first entry of each name: a file entered again is found without a search.
    QHash<QByteArrayView, int> byName;
    while (at.Inside()) {
        const int64_t start = at.Position();
        const std::optional<QByteArrayView> a = at.Ansi();
        // An empty first text ends the list before the remaining fields are read.
        if (a && a->isEmpty()) break;
        const std::optional<QByteArrayView> b = a ? at.Ansi() : std::nullopt;
        const std::optional<uint16_t> w = b ? at.U16() : std::nullopt;
        const std::optional<uint8_t> f = w ? at.U8() : std::nullopt;
        if (!f) {
            LogCutShort(Item, start);
            break;
        }
        if (*a == "!") {
            if (b->isEmpty() && *w == EndOfFileList) break;
            if (current >= 0) {
                // A named "!" inside a file enters an include: the current file is pushed, and the
                // name is looked up among the files seen so far. A name seen before appends to its
                // first record; an unseen name gives -1, so a new file record is made below.
                if (!b->isEmpty()) {
                    stack.push_back(current);
                    current = byName.value(*b, -1);
                } else {
                    // A return with nothing to return to: what follows belongs to no known file.
                    if (stack.empty()) {
                        LogMalformed(Item, start, "return without an include");
                        break;
                    }
                    // An empty-named "!" returns to the file that was current before the matching
                    // include.
                    current = stack.back();
                    stack.pop_back();
                }
            }
            if (current < 0) {
                THWBSymbolFileRecord file;
                file.Filename = *b;
                file.ReadOnly = *f;
                file.Level = *w;
                current = int(files.size());
                // A nested file with nothing on the stack stays at the top of the tree.
                if (*w != 0 && !stack.empty()) {
                    file.Parent = stack.back();
                    files[size_t(stack.back())].Children.push_back(current);
                }
                files.push_back(std::move(file));
                // The keys are views into the data, so the table is only good while the data is.
                if (!byName.contains(*b)) byName.insert(*b, current);
            }
            continue;
        }
        // A symbol is kept only under a file; one that comes before any marker ends the list.
        if (current < 0) {
            LogMalformed(Item, start, "symbol before any file");
            break;
        }
        files[size_t(current)].Symbols.push_back({*a, *b, *w, *f});
    }
    return files;
}

void THWBSymbolDefResourceItem::Decode(const TBinaryReader& Data)
{
    const std::vector<THWBSymbolFileRecord> records = ReadHWBSymbolFiles(Data, this);
    std::vector<TSymbolDefFileItem*> files;
    // Entries are pushed in record order, so files[i] is the entry for records[i] and a record's
    // Parent index finds its parent's entry.
    files.reserve(records.size());
    for (const THWBSymbolFileRecord& record : records) {
        TSymbolDefFileItem* file = Files()->Add();
        // The views are copied here, so the entries stay valid after the raw data changes.
        file->FFilename = record.Filename.toByteArray();
        file->FReadOnly = record.ReadOnly;
        file->FLevel = record.Level;
        // Parents come before the files they include.
        if (record.Parent >= 0) file->SetParentFile(files[size_t(record.Parent)]);
        files.push_back(file);
        for (const THWBSymbolDefinitionRecord& definition : record.Symbols) {
            TSymbolDefItem* symbol = file->Symbols()->Add();
            symbol->FSymbol = definition.Symbol.toByteArray();
            symbol->FValue = definition.Value.toByteArray();
            symbol->FLineNumber = definition.LineNumber;
            symbol->FReadOnly = definition.ReadOnly;
        }
    }
}

void THWBSymbolDefResourceItem::SaveToFileStream(TStream& Stream)
{
    // The check happens at save time, so the same item writes different bytes depending on whether
    // a debugger is attached.
    if (DebuggerAttached())
        SaveSymbolList(Stream);
    else
        inherited::SaveToFileStream(Stream);
}

void THWBSymbolDefResourceItem::SaveSymbolList(TStream& Stream) const
{
    // Counted strings: names and values longer than a byte can count are cut.
    auto writeCounted = [&Stream](const QByteArray& S) {
        // A 300-byte name writes a count of 255, then its first 255 bytes.
        const QByteArray text = S.left(255);
        Stream.WriteByte(uint8_t(text.size()));
        Stream.Write(text.constData(), text.size());
    };
    // One leading word, then a counted symbol and a counted value for each pair, in file order and
    // then symbol order.
    Stream.WriteWord(1);
    for (int i = 0; i < Files()->Count(); ++i) {
        const TSymbolDefCollection* symbols = Files()->Items(i)->Symbols();
        for (int j = 0; j < symbols->Count(); ++j) {
            const TSymbolDefItem* symbol = symbols->Items(j);
            // A pair is skipped when either its symbol or its value is empty.
            if (symbol->Symbol().isEmpty() || symbol->Value().isEmpty()) continue;
            writeCounted(symbol->Symbol());
            writeCounted(symbol->Value());
        }
    }
}

// TFileMapItem

QString TFileMapItem::ResType() const { return TypeText(FResType); }

QString TFileMapItem::ResName() const { return ResourceIdentToString(FResName); }

QString TFileMapItem::DisplayName() const
{
    QString result = QStringLiteral("%1 : %2").arg(ResType(), ResName());
    // The bracketed filename is added only when one was read.
    if (!FFilename.isEmpty()) result += QStringLiteral(" (%1)").arg(FFilename);
    return result;
}

// THWBFileMapResourceItem

THWBFileMapResourceItem::THWBFileMapResourceItem(const TResourceIdent& AResName) : TCustomHWBEntriesResourceItem(AResName)
{
    SetEntries(std::make_unique<TFileMapItems>(this));
}

bool THWBFileMapResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream*)
{
    return HandlesHWB(ResourceType, Name, HWB_FILEMAP);
}

void THWBFileMapResourceItem::Decode(const TBinaryReader& Data)
{
    // Record layout: type, name, language word, then filename. The filename may itself be an
    // ordinal, which ResourceIdentToString turns into text.
    THWBCursor at(Data);
    while (at.Inside()) {
        const int64_t start = at.Position();
        const std::optional<TResourceIdent> type = at.SzOrOrd();
        const std::optional<TResourceIdent> name = type ? at.SzOrOrd() : std::nullopt;
        const std::optional<uint16_t> language = name ? at.U16() : std::nullopt;
        const std::optional<TResourceIdent> filename = language ? at.SzOrOrd() : std::nullopt;
        // The filename is the last field, so having it proves the type, name and language were all
        // read.
        if (!filename) {
            LogCutShort(this, start);
            break;
        }
        TFileMapItem* entry = Entries()->Add();
        entry->FResType = *type;
        entry->FResName = *name;
        entry->FLanguage = *language;
        entry->FFilename = ResourceIdentToString(*filename);
    }
}

// TSymbolMapSymbolItem

QString TSymbolMapSymbolItem::DisplayName() const
{
    // For example, "IDC_OK (1)".
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(FName)).arg(FID);
}

TCustomResourceItem* TSymbolMapSymbolItem::GetBaseResourceItem() const { return Collection()->ResourceItem(); }

// TSymbolMapItem

TSymbolMapItem::TSymbolMapItem(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<THWBSymbolMapResourceItem>(ACollection),
      FSymbols(std::make_unique<TSymbolMapSymbolItems>(ACollection->ResourceItem()))
{
}

TSymbolMapItem::~TSymbolMapItem() = default;

QString TSymbolMapItem::DisplayName() const
{
    QString result = QStringLiteral("%1 : %2").arg(QString::fromLatin1(FResType), QString::fromLatin1(FResID));
    if (!FSymbol.isEmpty()) result += QStringLiteral(" (%1)").arg(QString::fromLatin1(FSymbol));
    // The symbol is added in brackets only when it is not empty.
    return result;
}

// THWBSymbolMapResourceItem

THWBSymbolMapResourceItem::THWBSymbolMapResourceItem(const TResourceIdent& AResName) : TCustomHWBEntriesResourceItem(AResName)
{
    SetEntries(std::make_unique<TSymbolMapItems>(this));
}

bool THWBSymbolMapResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream*)
{
    return HandlesHWB(ResourceType, Name, HWB_SYMBOLMAP);
}

std::vector<THWBSymbolMapRecord> ReadHWBSymbolMap(const TBinaryReader& Data, TCustomResourceItem* Item)
{
    std::vector<THWBSymbolMapRecord> entries;
    THWBCursor at(Data);
    // Record layout: four zero-ended texts (type, ID, symbol, filename) and a line word, then
    // (name, ID) pairs up to "$" with the end word.
    while (at.Inside()) {
        const int64_t start = at.Position();
        const std::optional<QByteArrayView> type = at.Ansi();
        // PeekU16 leaves the cursor alone, so a "$" type without the end word is read on as an
        // ordinary record, and a missing word compares false.
        if (type && *type == "$" && at.PeekU16() == EndOfSymbolMap) break;
        const std::optional<QByteArrayView> id = type ? at.Ansi() : std::nullopt;
        const std::optional<QByteArrayView> symbol = id ? at.Ansi() : std::nullopt;
        const std::optional<QByteArrayView> filename = symbol ? at.Ansi() : std::nullopt;
        const std::optional<uint16_t> line = filename ? at.U16() : std::nullopt;
        if (!line) {
            LogCutShort(Item, start);
            break;
        }
        // The entry is stored before its pairs are read, so an entry whose pairs are cut short
        // keeps the pairs read so far, and then the map ends.
        THWBSymbolMapRecord& entry = entries.emplace_back();
        entry.ResType = *type;
        entry.ResID = *id;
        entry.Symbol = *symbol;
        entry.Filename = *filename;
        entry.LineNumber = *line;
        bool cutShort = false;
        // Data that runs out between pairs ends this entry and the map without a warning.
        while (at.Inside()) {
            const int64_t pairStart = at.Position();
            const std::optional<QByteArrayView> name = at.Ansi();
            const std::optional<uint16_t> childID = name ? at.U16() : std::nullopt;
            if (!childID) {
                LogCutShort(Item, pairStart);
                cutShort = true;
                break;
            }
            if (*name == "$" && *childID == EndOfSymbolMap) break;
            // A pair with an empty name and ID 0 is skipped rather than stored.
            if (name->isEmpty() && *childID == 0) continue;
            entry.Symbols.push_back({*name, *childID});
        }
        if (cutShort) break;
    }
    return entries;
}

void THWBSymbolMapResourceItem::Decode(const TBinaryReader& Data)
{
    for (const THWBSymbolMapRecord& record : ReadHWBSymbolMap(Data, this)) {
        TSymbolMapItem* entry = Entries()->Add();
        entry->FResType = record.ResType.toByteArray();
        entry->FResID = record.ResID.toByteArray();
        entry->FSymbol = record.Symbol.toByteArray();
        entry->FFilename = record.Filename.toByteArray();
        entry->FLineNumber = record.LineNumber;
        // The child collection is held under its own guard while its pairs are added.
        TUpdateGuard children(entry->FSymbols.get());
        for (const THWBSymbolMapChildRecord& pair : record.Symbols) {
            TSymbolMapSymbolItem* child = entry->FSymbols->Add();
            child->FName = pair.Name.toByteArray();
            child->FID = pair.ID;
        }
    }
}

// Unit start-up: the decoded kinds are asked before the base, which takes any other HWB resource.

void koResourceItemHWB_Initialize()
{
    // The base Handles takes every HWB resource, so it would claim the numbered kinds too if it
    // were asked first.
    TCustomHWBResourceItem::ClassInfo()->Register(255);
    THWBSourceInfoResourceItem::ClassInfo()->Register(-255);
    THWBResourceMapResourceItem::ClassInfo()->Register(-255);
    THWBSymbolDefResourceItem::ClassInfo()->Register(-255);
    THWBFileMapResourceItem::ClassInfo()->Register(-255);
    THWBSymbolMapResourceItem::ClassInfo()->Register(-255);
}

void koResourceItemHWB_Finalize()
{
    // Unregisters in the reverse of the order Initialize registered them.
    THWBSymbolMapResourceItem::ClassInfo()->Unregister();
    THWBFileMapResourceItem::ClassInfo()->Unregister();
    THWBSymbolDefResourceItem::ClassInfo()->Unregister();
    THWBResourceMapResourceItem::ClassInfo()->Unregister();
    THWBSourceInfoResourceItem::ClassInfo()->Unregister();
    TCustomHWBResourceItem::ClassInfo()->Unregister();
}
