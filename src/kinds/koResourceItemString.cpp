#include "koResourceItemString.h"

#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QChar>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <set>
#include <utility>

namespace {
const int TextProbeSize = 1024;

bool HasBOM(TStream& Stream, const char* bom, int size)
{
    return MatchSignature(&Stream, QByteArray(bom, size), QByteArray(size, char(0xFF)), 0);
}

// Code units of a probe: after a zero only zeros pass, unless zero is accepted.
template <typename TAccept>
bool ZeroAwareScan(int count, const TAccept& unitAt, bool zeroAccepted)
{
    bool previousZero = false;
    for (int i = 0; i < count; ++i) {
        bool accepted;
        uint32_t unit;
        if (!unitAt(i, unit, accepted)) break;
        if (!accepted || (previousZero && unit != 0 && !zeroAccepted)) return false;
        previousZero = unit == 0;
    }
    return true;
}

bool UnicodeUnitAccepted(char16_t unit, const TByteSet& Extra)
{
    if (unit == 0 || Extra.Contains(static_cast<uint8_t>(unit & 0xFF))) return true;
    const QChar::Category category = QChar(unit).category();
    return category != QChar::Other_Control && category != QChar::Other_NotAssigned &&
           category != QChar::Other_PrivateUse;
}

bool IsUnicodeAtPosition(TStream& Stream, const TByteSet& Extra)
{
    const int64_t available = Stream.Size() - Stream.Position();
    if (available < 2 || available % 2 != 0) return false;
    if (HasBOM(Stream, "\xFF\xFE", 2)) return true;
    const QByteArray bytes = Stream.ReadBytes(2 * TextProbeSize);
    const int units = static_cast<int>(bytes.size() / 2);
    return ZeroAwareScan(
        units,
        [&](int i, uint32_t& unit, bool& accepted) {
            unit = static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
            accepted = UnicodeUnitAccepted(static_cast<char16_t>(unit), Extra);
            return true;
        },
        Extra.Contains(0));
}
} // namespace

bool IsASCIIText(TStream& Stream, const TByteSet& Extra)
{
    const int64_t position = Stream.Position();
    TFinally restore([&] { Stream.SetPosition(position); });
    const QByteArray bytes = Stream.ReadBytes(TextProbeSize);
    if (bytes.isEmpty()) return false;
    return ZeroAwareScan(
        static_cast<int>(bytes.size()),
        [&](int i, uint32_t& unit, bool& accepted) {
            unit = static_cast<uint8_t>(bytes[i]);
            accepted = unit == 0 || unit == 9 || unit == 10 || unit == 13 || (unit >= 32 && unit <= 126) ||
                       Extra.Contains(static_cast<uint8_t>(unit));
            return true;
        },
        Extra.Contains(0));
}

bool IsANSIText(TStream& Stream, const TByteSet& Extra)
{
    TByteSet extra = Extra;
    extra.IncludeRange(128, 255);
    return IsASCIIText(Stream, extra);
}

bool IsUnicodeText(TStream& Stream, const TByteSet& Extra)
{
    const int64_t position = Stream.Position();
    TFinally restore([&] { Stream.SetPosition(position); });
    return IsUnicodeAtPosition(Stream, Extra);
}

bool IsUTF8Text(TStream& Stream, const TByteSet& Extra)
{
    const int64_t position = Stream.Position();
    TFinally restore([&] { Stream.SetPosition(position); });
    if (Stream.Size() - position < 1) return false;
    if (HasBOM(Stream, "\xEF\xBB\xBF", 3)) return true;
    // Continuation bytes of the last character may lie past the probe.
    const QByteArray bytes = Stream.ReadBytes(TextProbeSize + 3);
    const int leadLimit = std::min<int>(static_cast<int>(bytes.size()), TextProbeSize);
    int i = 0;
    int characters = 0;
    while (i < leadLimit && characters < TextProbeSize) {
        const auto lead = static_cast<uint8_t>(bytes[i++]);
        int length;
        if (lead <= 0x7F) length = 1;
        else if (lead >= 0xC0 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
        else if (lead >= 0xF0 && lead <= 0xF7) length = 4;
        else return false;
        ++characters;
        for (int k = 1; k < length; ++k) {
            if (i >= bytes.size()) return false;
            const auto next = static_cast<uint8_t>(bytes[i++]);
            if (next < 0x80 || next > 0xBF) return false;
        }
    }
    // The decoded probe must also be acceptable text; a cut last character becomes U+FFFD.
    QByteArray probe = bytes.left(TextProbeSize);
    probe.append(QByteArray(TextProbeSize - probe.size(), '\0'));
    const QString text = QString::fromUtf8(probe);
    TMemoryStream utf16;
    utf16.WriteBytes(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    utf16.SetPosition(0);
    TByteSet extra = Extra;
    extra.Include(9).Include(10).Include(13);
    return IsUnicodeAtPosition(utf16, extra);
}

// String tables

namespace {
const char* const SDuplicateStringID = "Duplicate string ID: %u";
const char* const SDuplicateStringIDOf = "Duplicate string ID: %u is the ID of %s, another string of the same table";
const char* const SLengthPastEnd = "The length of string %d of block %d (at offset %d) runs past the end of its data (%s).";
const char* const SStringPastEnd = "String %d of block %d (%s at offset %d) runs past the end of its data (%s).";
const char* const SNotABlockName = "A string block is named by a number from 1 to 4096, not %s; it is kept as raw data.";
const char* const SBlockAlreadyLoaded =
    "String block %d (IDs %d to %d) is already in the string table of its language; this copy is kept as raw data.";

// "1 byte", "2 bytes".
QString Counted(int64_t Count, const char* One, const char* Several)
{
    return QString::number(Count) + QLatin1Char(' ') + QString::fromLatin1(Count == 1 ? One : Several);
}

const char* const SRawBlockCollision =
    "String block %d (%s) would be written twice: from the string table and from the raw string resource of the "
    "same name and language. Delete, rename or change the language of one of them.";
const char* const SStringTable = "String table";
const char* const SStrings = "Strings";
const char* const SSymbolNotResolved = "Symbol not resolved for STRINGLIST item: %s";
const char* const SEmptyTableNotWritten = "%s %s is empty: nothing of it is written until it holds a string";
const char* const SStringIDTooLarge = "String ID %u does not fit in a string table; the largest ID is 65535";
const char* const SStringTooLong = "A string of %d characters does not fit in a string table; the longest holds 65535";
const int StringsPerBlock = 16;
// Block N holds the IDs (N - 1) * 16 to N * 16 - 1 of 16-bit string IDs.
const uint16_t LastBlock = 4096;

void WriteCounted(TStream& Stream, const QString& text)
{
    Stream.WriteWord(static_cast<uint16_t>(text.size()));
    WriteWideString(Stream, text, false);
}

// Lines of a text file: a byte-order mark chooses UTF-16 or UTF-8, else UTF-8; CR, LF and CR LF end lines.
QStringList ReadTextLines(TStream& Stream)
{
    const QByteArray bytes = Stream.ReadBytes(Stream.Size() - Stream.Position());
    QString text;
    // Past the mark the text is taken as it stands: a second U+FEFF is a character of the first line.
    if (bytes.startsWith("\xFF\xFE"))
        text = TBinaryReader(bytes).Utf16(2, (bytes.size() - 2) / 2);
    else if (bytes.startsWith("\xFE\xFF")) {
        QByteArray swapped = bytes.mid(2);
        for (qsizetype i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        text = TBinaryReader(swapped).Utf16(0, swapped.size() / 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool IsStringTable(const TCustomResourceItem* Item, uint16_t Language)
{
    return Item->Language() == Language && qobject_cast<const TStringListResourceItem*>(Item) &&
           Item->Name() == TResourceIdent();
}

// The merged table of a language. Every block asks, so the answer is kept: a search of the module per
// block would make loading quadratic. The cache belongs to the module last asked about.
TStringListResourceItem* FindStringTable(TCustomResourceModule* Module, uint16_t Language)
{
    thread_local QPointer<TCustomResourceModule> cachedModule;
    thread_local QHash<uint16_t, QPointer<TStringListResourceItem>> cache;
    if (cachedModule != Module) {
        cache.clear();
        cachedModule = Module;
    }
    if (const auto it = cache.constFind(Language); it != cache.constEnd()) {
        TStringListResourceItem* table = it->data();
        if (table && table->Module() == Module && IsStringTable(table, Language)) return table;
        cache.remove(Language);
    }
    auto* table = qobject_cast<TStringListResourceItem*>(
        Module->Find(TResourceIdent::FromOrdinal(RT_STRING), TResourceIdent(), Language));
    if (table) cache.insert(Language, table);
    return table;
}
} // namespace

// TResourceStringsStringIdentifier

namespace {
// A string table names its blocks with 16 bits: an ID beyond them is refused when it is typed, not
// first when the table is saved.
void CheckStringTableID(const TResourceStringsString* String, int64_t Value)
{
    if (qobject_cast<TStringListResourceItem*>(String->Collection()->ResourceItem()) && uint32_t(Value) > 0xFFFF)
        throw Exception(Format(QString::fromLatin1(SStringIDTooLarge), {uint32_t(Value)}));
}
} // namespace

void TResourceStringsStringIdentifier::SetOrdinal(int32_t Value)
{
    if (Value == GetOrdinal()) return;
    CheckStringTableID(FItem, Value);
    auto* strings = static_cast<TResourceStrings*>(FItem->Collection());
    if (const TResourceStringsString* other = strings->FByID.value(Value); other && other != FItem) RaiseDuplicate(other);
    const int32_t old = GetOrdinal();
    // The index follows the value however the change ends.
    TFinally rekey([&] { strings->Rekey(FItem, old); });
    TResourceOrdinalDwordChildIdentifier<TResourceStringsString>::SetOrdinal(Value);
}

void TResourceStringsStringIdentifier::ValidateValue(const QVariant& Value)
{
    TResourceOrdinalDwordChildIdentifier<TResourceStringsString>::ValidateValue(Value);
    const int32_t number = Value.typeId() == QMetaType::Int ? Value.toInt() : StrToInt(Value.toString());
    if (number == GetOrdinal()) return;
    CheckStringTableID(FItem, number);
    auto* strings = static_cast<TResourceStrings*>(FItem->Collection());
    if (const TResourceStringsString* other = strings->FByID.value(number); other && other != FItem) RaiseDuplicate(other);
}

void TResourceStringsStringIdentifier::RaiseDuplicate(const TResourceStringsString* Other) const
{
    // The string that holds the ID, by the name C code knows it by, and by its text.
    QString text = Other->Value().size() > 40 ? Other->Value().left(40) + QStringLiteral("...") : Other->Value();
    // On one line, as the table shows it.
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    const QString symbol = Other->ID()->Symbol() ? Other->ID()->Identifier() + QLatin1Char(' ') : QString();
    throw Exception(Format(QString::fromLatin1(SDuplicateStringIDOf),
                           {Other->IDValue(), QString(symbol + QLatin1Char('"') + text + QLatin1Char('"'))}));
}

// TResourceStringsString

TResourceStringsString::TResourceStringsString(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<TCustomStringResourceItem>(ACollection),
      FID(std::make_unique<TResourceStringsStringIdentifier>(ACollection->ResourceItem(), this))
{
    auto* strings = static_cast<TResourceStrings*>(ACollection);
    // Set past the index: the string is not in it yet.
    FID->TCustomResourceOrdinalIdentifier::SetOrdinal(strings->NewStringID());
    strings->Attach(this);
}

TResourceStringsString::~TResourceStringsString() { static_cast<TResourceStrings*>(Collection())->Detach(this); }

void TResourceStringsString::SetID(const TCustomResourceIdentifier* Value) { FID->Assign(Value); }

void TResourceStringsString::SetValue(const QString& AValue)
{
    if (AValue == FValue) return;
    // Strings are stored with a 16-bit length: a longer one would be written with a wrong count.
    if (AValue.size() > 0xFFFF) throw Exception(Format(QString::fromLatin1(SStringTooLong), {int(AValue.size())}));
    TUpdateGuard batch(Collection());
    FValue = AValue;
}

// TResourceStrings

TResourceStrings::~TResourceStrings()
{
    // The strings go while the index is still there; emptied first, it has nothing to look up.
    FByID.clear();
    Clear();
}

TResourceStringsString* TResourceStrings::FindID(uint32_t ID) const { return FByID.value(static_cast<int32_t>(ID)); }

int TResourceStrings::IndexOfID(uint32_t ID) const
{
    const TResourceStringsString* string = FindID(ID);
    return string ? IndexOf(string) : -1;
}

QString TResourceStrings::ValueByID(uint32_t ID) const
{
    const TResourceStringsString* string = FindID(ID);
    return string ? string->Value() : QString();
}

TResourceStringsString* TResourceStrings::AddID(uint32_t ID)
{
    const auto id = static_cast<int32_t>(ID);
    if (FByID.contains(id)) throw Exception(Format(QString::fromLatin1(SDuplicateStringID), {ID}));
    FRequestedID = id;
    TFinally reset([this] { FRequestedID.reset(); });
    return Add();
}

int32_t TResourceStrings::NewStringID()
{
    if (FRequestedID) return *std::exchange(FRequestedID, std::nullopt);
    while (FByID.contains(FFreeHint)) ++FFreeHint;
    return FFreeHint;
}

void TResourceStrings::Attach(TResourceStringsString* String) { FByID.insert(String->ID()->GetOrdinal(), String); }

void TResourceStrings::Detach(TResourceStringsString* String)
{
    const int32_t id = String->ID()->GetOrdinal();
    const auto it = FByID.find(id);
    if (it == FByID.end() || it.value() != String) return;
    FByID.erase(it);
    if (id >= 1 && id < FFreeHint) FFreeHint = id;
}

void TResourceStrings::Rekey(TResourceStringsString* String, int32_t OldID)
{
    const int32_t id = String->ID()->GetOrdinal();
    if (id == OldID) return;
    if (const auto it = FByID.find(OldID); it != FByID.end() && it.value() == String) {
        FByID.erase(it);
        if (OldID >= 1 && OldID < FFreeHint) FFreeHint = OldID;
    }
    FByID.insert(id, String);
}

// TCustomStringResourceItem

TCustomStringResourceItem::TCustomStringResourceItem(const TResourceIdent& AResType, const TResourceIdent& AResName)
    : TCustomResourceItem(AResType, AResName), FStrings(std::make_unique<TResourceStrings>(this))
{
}

TCustomStringResourceItem::~TCustomStringResourceItem()
{
    // The strings' identifiers let go of their symbols while the item is whole.
    LockUpdate();
    FStrings.reset();
}

void TCustomStringResourceItem::Clear()
{
    TUpdateGuard batch(this);
    TCustomResourceItem::Clear();
    Strings()->Clear();
}

bool TCustomStringResourceItem::EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback)
{
    return TCustomResourceItem::EnumerateItems(Context, Callback) && Strings()->EnumerateItems(Context, Callback);
}

// TStringListResourceItem

TStringListResourceItem::TStringListResourceItem(const TResourceIdent&)
    : TCustomStringResourceItem(TResourceIdent::FromOrdinal(RT_STRING), TResourceIdent())
{
}

bool TStringListResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_STRING);
}

bool TStringListResourceItem::HandlesFile(const QString&, TStream* Data)
{
    // A rich text document is text too, but one document: it stays whole as raw data, which the rich
    // text view shows formatted.
    return Data && (IsASCIIText(*Data) || IsUnicodeText(*Data)) &&
           !MatchSignature(Data, QByteArrayLiteral("{\\rtf"), {}, 0);
}

QString TStringListResourceItem::ResourceTypeName() { return QString::fromLatin1(SStringTable); }

QString TStringListResourceItem::GetFriendlyName() const { return QString::fromLatin1(SStrings); }

void TStringListResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    TCustomStringResourceItem::InitializeNewItem();
    Strings()->Clear();
}

void TStringListResourceItem::Assign(QObject* Source)
{
    auto* source = qobject_cast<TStringListResourceItem*>(Source);
    if (!source || source == this) {
        TCustomStringResourceItem::Assign(Source);
        return;
    }
    TUpdateGuard batch(this);
    Strings()->Clear();
    for (int i = 0; i < source->Strings()->Count(); ++i) {
        const TResourceStringsString* string = source->Strings()->Items(i);
        TResourceStringsString* copy = Strings()->AddID(string->IDValue());
        copy->SetValue(string->Value());
        if (string->ID()->Symbol()) copy->ID()->Assign(string->ID());
    }
}

void TStringListResourceItem::LoadFromFileStream(TStream& Stream)
{
    TUpdateGuard batch(this);
    const QStringList lines = ReadTextLines(Stream);
    // Asked first: a table with a text name has no IDs to number from, and then keeps its strings.
    const int32_t first = (int32_t(NameInteger()) - 1) * StringsPerBlock;
    TUpdateGuard stringsBatch(Strings());
    Strings()->Clear();
    for (int k = 0; k < lines.size(); ++k) Strings()->AddID(static_cast<uint32_t>(first + k))->SetValue(lines[k]);
}

void TStringListResourceItem::SaveToStream(TStream& Stream)
{
    // Bytes whose decoding was put off (data shared by entries of a module) are written as they decode.
    Decode();
    for (int i = 0; i < Strings()->Count(); ++i) WriteCounted(Stream, Strings()->Items(i)->Value());
}

void TStringListResourceItem::FreeBlocks()
{
    if (!HasItems()) return;
    TCustomResourceModule* module = Module();
    TResourceItemList* batched = module ? module->Items() : nullptr;
    if (batched) batched->BeginUpdate();
    TFinally endBatch([batched] {
        if (batched) batched->EndUpdate();
    });
    while (HasItems()) {
        TCustomResourceItem* block = Items()->Items(Items()->Count() - 1);
        if (module && module->Items()->Contains(block))
            module->Items()->Remove(block);
        else
            block->SetParent(nullptr);
    }
}

void TStringListResourceItem::AfterLoad()
{
    TCustomStringResourceItem::AfterLoad();
    // Letting go of the blocks is no change.
    LockUpdate();
    TFinally unlock([this] { UnlockUpdate(); });
    FreeBlocks();
    FBlocksAsRead = true;
}

namespace {

QByteArray StringTableContent(const TResourceStrings& Strings)
{
    std::vector<const TResourceStringsString*> ordered;
    ordered.reserve(size_t(Strings.Count()));
    for (int i = 0; i < Strings.Count(); ++i) ordered.push_back(Strings.Items(i));
    std::sort(ordered.begin(), ordered.end(),
              [](const TResourceStringsString* A, const TResourceStringsString* B) { return A->IDValue() < B->IDValue(); });
    TMemoryStream content;
    // Not null for a table without strings.
    content.WriteDWord(uint32_t(ordered.size()));
    for (const TResourceStringsString* string : ordered) {
        const QString symbol = string->ID()->Symbol() ? string->ID()->Identifier() : QString();
        content.WriteDWord(string->IDValue());
        for (const QString& text : {symbol, string->Value()}) {
            content.WriteDWord(uint32_t(text.size()));
            content.WriteBuffer(text.constData(), text.size() * int64_t(sizeof(QChar)));
        }
    }
    return content.ToByteArray();
}

} // namespace

bool TStringListResourceItem::ContentIs(const QByteArray& Bytes)
{
    if (StringsWaitUnnamed() && MadeStrings()->Count() == 0) return PendingContent() == Bytes;
    return StringTableContent(*Strings()) == Bytes;
}

namespace {

// Each string of Blocks as read, in their order: Take(ID, text). An empty entry is no string (a symbol bound
// to its ID makes one, see AssignChildItemIdentifier). Checked when read: every entry is whole.
template <class Headers, class Take>
void ForEachBlockString(const Headers& BlockHeaders, const std::vector<uint16_t>& Blocks, Take&& TakeString)
{
    for (const uint16_t block : Blocks) {
        const auto header = BlockHeaders.find(block);
        if (header == BlockHeaders.end()) continue;
        const TBinaryReader data(header->second.Bytes);
        const uint32_t first = (uint32_t(block) - 1) * StringsPerBlock;
        int64_t offset = 0;
        for (uint32_t i = 0; i < uint32_t(StringsPerBlock); ++i) {
            const uint16_t length = *data.TryU16(offset);
            if (length > 0) TakeString(first + i, data.Utf16(offset + 2, length));
            offset += 2 + int64_t(length) * 2;
        }
    }
}

} // namespace

QByteArray TStringListResourceItem::ContentAsRead() const
{
    // Asked of an unmarked table as a change starts: its strings are those read, or those last saved.
    FNotedBlocksAsRead = FBlocksAsRead && !FBlockHeaders.empty();
    // A table nobody looked into (a save makes its blocks) keeps its strings waiting.
    if (StringsWaitUnnamed() && MadeStrings()->Count() == 0) return PendingContent();
    return StringTableContent(*Strings());
}

QByteArray TStringListResourceItem::PendingContent() const
{
    std::vector<uint16_t> blocks = FPendingBlocks;
    std::sort(blocks.begin(), blocks.end());
    TMemoryStream content;
    content.WriteDWord(0); // the count, set below
    uint32_t count = 0;
    ForEachBlockString(FBlockHeaders, blocks, [&](uint32_t ID, const QString& Text) {
        content.WriteDWord(ID);
        content.WriteDWord(0);
        content.WriteDWord(uint32_t(Text.size()));
        content.WriteBuffer(Text.constData(), Text.size() * int64_t(sizeof(QChar)));
        ++count;
    });
    content.SetPosition(0);
    content.WriteDWord(count);
    return content.ToByteArray();
}

void TStringListResourceItem::DropLoadedData()
{
    FBlocksAsRead = false;
    TCustomStringResourceItem::DropLoadedData();
}

void TStringListResourceItem::BeforeSave()
{
    // Adding the blocks below is no change of the table.
    const bool asRead = FBlocksAsRead;
    std::set<uint32_t> blocks;
    // A table never looked into is its blocks as read: those with text are written again, unmade. One
    // whose IDs symbols name is written from its strings, as it was when the open made them.
    if (StringsWaitUnnamed() && asRead) {
        for (const auto& [name, header] : FBlockHeaders)
            if (header.HasText) blocks.insert(uint32_t(name) - 1);
    } else {
        for (int i = 0; i < Strings()->Count(); ++i) {
            const uint32_t id = Strings()->Items(i)->IDValue();
            // A block name has 16 bits: a larger ID would be lost without a word.
            if (id > 0xFFFF) throw Exception(Format(QString::fromLatin1(SStringIDTooLarge), {id}));
            blocks.insert(id >> 4);
        }
    }
    TCustomResourceModule* module = Module();
    // A table without strings has no block to be written in any file: it is kept in the window, and the
    // person is told that the save leaves it out (a new language's table not yet filled).
    if (blocks.empty() && module && !Hidden() && !Internal())
        LogMessage(Format(QString::fromLatin1(SEmptyTableNotWritten), {FriendlyTypeName(), FriendlyName()}), rmInfo, this);
    if (module)
        for (TCustomResourceItem* item : *module->Items()) {
            if (item->Parent() || item->Language() != Language() || qobject_cast<TCustomStringResourceItem*>(item) ||
                item->ResourceType() != TResourceIdent::FromOrdinal(RT_STRING) || !item->NameIsInteger())
                continue;
            if (item->NameInteger() >= 1 && blocks.count(item->NameInteger() - 1u))
                throw Exception(Format(QString::fromLatin1(SRawBlockCollision),
                                       {int(item->NameInteger()), LanguageIDToString(Language())}));
        }
    // A new block takes the header fields of the blocks the table was read with.
    TBlockHeader fallback{DataVersion(), MemoryFlags(), Version(), Characteristics(), {}};
    if (!FBlockHeaders.empty()) fallback = FBlockHeaders.begin()->second;
    // The table's subscribers (an open editor) and the module's (the tree) hear of the blocks as one
    // change, not one per block: each reloaded the whole table.
    TResourceItemList* batched = module && !blocks.empty() ? module->Items() : nullptr;
    if (batched) batched->BeginUpdate();
    TFinally endBatch([batched] {
        if (batched) batched->EndUpdate();
    });
    {
        // A table nobody looked into, nor listens to, gets back the blocks it was read with: no change to
        // tell (telling one builds its strings twice to find it unchanged).
        const bool unchanged =
            StringsWaitUnnamed() && asRead && (!MadeStrings() || MadeStrings()->Count() == 0) && !HasSubscribers();
        TCustomResourceItem* table = blocks.empty() ? nullptr : this;
        if (table) unchanged ? table->LockUpdate() : table->BeginUpdate();
        TFinally endTable([table, unchanged] {
            if (table) unchanged ? table->UnlockUpdate() : table->EndUpdate();
        });
        for (uint32_t block : blocks) {
            const auto name = static_cast<uint16_t>(block + 1);
            const auto recorded = FBlockHeaders.find(name);
            const TBlockHeader& header = recorded != FBlockHeaders.end() ? recorded->second : fallback;
            auto* item = new TStringListBlockResourceItem(TResourceIdent::FromOrdinal(name));
            item->SetLanguage(Language());
            item->SetDataVersion(header.DataVersion);
            item->SetMemoryFlags(header.MemoryFlags);
            item->SetVersion(header.Version);
            item->SetCharacteristics(header.Characteristics);
            if (module) module->Items()->Add(item);
            item->SetParent(this);
            if (asRead && recorded != FBlockHeaders.end()) item->KeepLoadedData(recorded->second.Bytes);
        }
    }
    FBlocksAsRead = asRead;
    TCustomStringResourceItem::BeforeSave();
}

void TStringListResourceItem::AfterSave()
{
    const bool asRead = FBlocksAsRead;
    TCustomStringResourceItem::AfterSave();
    LockUpdate();
    TFinally unlock([this] { UnlockUpdate(); });
    FreeBlocks();
    FBlocksAsRead = asRead;
}

// TStringListBlockResourceItem

TStringListBlockResourceItem::TStringListBlockResourceItem(const TResourceIdent& AResName)
    : TResourceItem(TResourceIdent::FromOrdinal(RT_STRING), AResName)
{
}

bool TStringListBlockResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_STRING);
}

QString TStringListBlockResourceItem::ResourceTypeName() { return QString::fromLatin1(SStringTable); }

// A block that cannot be merged whole raises before it touches the table, so that the reader keeps it as
// raw data and none of its strings is taken: nothing is lost and nothing is written twice.
void TStringListBlockResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TCustomResourceModule* module = Module();
    if (!module) throw EInvalidOperation(QStringLiteral("A string block is read into a module."));
    if (!NameIsInteger() || NameInteger() == 0 || NameInteger() > LastBlock)
        throw Exception(Format(QString::fromLatin1(SNotABlockName), {ResourceIdentToText(Name())}));
    const int block = NameInteger();
    const QByteArray bytes = ReadResourceBytes(Stream, std::max<int64_t>(Size, 0));
    const TBinaryReader data(bytes);
    // The lengths are checked now; the texts are read when the table is first looked into.
    bool hasText = false;
    int64_t offset = 0;
    for (int i = 0; i < StringsPerBlock; ++i) {
        const std::optional<uint16_t> length = data.TryU16(offset);
        if (!length)
            throw Exception(Format(QString::fromLatin1(SLengthPastEnd), {i, block, offset, Counted(data.Size(), "byte", "bytes")}));
        if (!data.Has(offset + 2, int64_t(*length) * 2))
            throw Exception(Format(QString::fromLatin1(SStringPastEnd), {i, block, Counted(*length, "character", "characters"), offset + 2,
                                                                           Counted(data.Size(), "byte", "bytes")}));
        hasText = hasText || *length > 0;
        offset += 2 + int64_t(*length) * 2;
    }
    // Bytes after the sixteenth string are no string.

    const int32_t first = (block - 1) * StringsPerBlock;
    TStringListResourceItem* table = FindStringTable(module, Language());
    if (table) {
        bool loaded = table->FBlockHeaders.count(static_cast<uint16_t>(block)) > 0;
        // Strings already made (not waiting in blocks) may hold the block's IDs too.
        for (int i = 0; !loaded && i < StringsPerBlock && table->FPendingBlocks.empty(); ++i)
            loaded = table->Strings()->FindID(static_cast<uint32_t>(first + i)) != nullptr;
        if (loaded)
            throw Exception(Format(QString::fromLatin1(SBlockAlreadyLoaded), {block, first, first + StringsPerBlock - 1}));
    }
    if (!table) {
        table = new TStringListResourceItem();
        module->Items()->Add(table);
        table->SetLanguage(Language());
    }
    TUpdateGuard batch(this);
    table->FBlockHeaders[static_cast<uint16_t>(block)] = {DataVersion(), MemoryFlags(), Version(), Characteristics(), bytes, hasText};
    table->FBlockReadOrder.push_back(static_cast<uint16_t>(block));
    SetParent(table);
    if (hasText) {
        table->FPendingBlocks.push_back(static_cast<uint16_t>(block));
        table->FStringsPending = true;
    }
}

void TStringListResourceItem::MakeStrings()
{
    TCustomStringResourceItem::MakeStrings();
    const std::vector<uint16_t> blocks = std::move(FPendingBlocks);
    FPendingBlocks.clear();
    // Making what was read is no change: nobody hears of it, and blocks read stay as read.
    const bool asRead = FBlocksAsRead;
    const bool modified = Modified();
    LockUpdate();
    TFinally unlock([&] {
        UnlockUpdate();
        FBlocksAsRead = asRead;
        SetModified(modified);
    });
    TResourceStrings* strings = Strings();
    TUpdateGuard stringsBatch(strings);
    ForEachBlockString(FBlockHeaders, blocks, [&](uint32_t ID, const QString& Text) { strings->AddID(ID)->SetValue(Text); });
    // The symbols the reader gave their IDs, as it would have bound them with the strings made: an empty
    // entry named by one is a string from then on.
    for (const auto& [id, name] : std::exchange(FWaitingIdentifiers, {})) {
        try {
            TResourceStringsString* string = strings->FindID(id);
            if (!string) string = strings->AddID(id);
            string->ID()->SetIdentifier(name);
        } catch (const Exception& e) {
            LogMessage(e.Message(), rmWarning, this);
        }
    }
}

bool TStringListResourceItem::StringAsRead(uint32_t ID, QString& Value, QString& Name) const
{
    const auto made = [&](const TResourceStringsString* String) {
        if (!String) return false;
        Value = String->Value();
        Name = String->DisplayName();
        return true;
    };
    const uint32_t block = ID / StringsPerBlock + 1;
    const bool waits = FStringsPending && block <= 0xFFFF &&
                       std::find(FPendingBlocks.begin(), FPendingBlocks.end(), uint16_t(block)) != FPendingBlocks.end();
    if (!waits) return made(FStringsPending ? MadeStrings()->FindID(ID) : Strings()->FindID(ID));
    const auto header = FBlockHeaders.find(uint16_t(block));
    if (header == FBlockHeaders.end()) return false;
    // The entry's text, its lengths checked when the block was read.
    const TBinaryReader data(header->second.Bytes);
    int64_t offset = 0;
    for (uint32_t i = 0; i < ID % StringsPerBlock; ++i) offset += 2 + int64_t(*data.TryU16(offset)) * 2;
    const uint16_t length = *data.TryU16(offset);
    // The last symbol given the ID names it, as the strings take them in order.
    const QString* name = nullptr;
    for (const auto& [id, waiting] : FWaitingIdentifiers)
        if (id == ID) name = &waiting;
    // An empty entry is a string only where a symbol names it.
    if (length == 0 && !name) return false;
    Value = length > 0 ? data.Utf16(offset + 2, length) : QString();
    const TResourceSymbol* symbol = name && Module() ? Module()->Symbols()->FindIgnoringCase(*name) : nullptr;
    Name = symbol ? symbol->Symbol() : QString::number(ID);
    return true;
}

bool TStringListResourceItem::WaitIdentifier(uint32_t ID, const QString& Name)
{
    TCustomResourceModule* module = Module();
    if (!FStringsPending || !module) return false;
    // A name no symbol has yet makes one as it binds: only a known symbol's binding waits.
    TResourceSymbol* symbol = module->Symbols()->FindIgnoringCase(Name);
    if (!symbol) return false;
    FWaitingIdentifiers.emplace_back(ID, Name);
    module->Symbols()->WaitBinding(symbol, this);
    return true;
}

void TStringListBlockResourceItem::SaveToStream(TStream& Stream)
{
    auto* table = qobject_cast<TStringListResourceItem*>(Parent());
    if (!table || !NameIsInteger() || NameInteger() == 0)
        throw EInvalidOperation(QStringLiteral("A string block is written from its string table."));
    const uint32_t first = (uint32_t(NameInteger()) - 1) * StringsPerBlock;
    for (uint32_t id = first; id < first + StringsPerBlock; ++id) WriteCounted(Stream, table->Strings()->ValueByID(id));
}

void TStringListBlockResourceItem::AssignChildItemIdentifier(int ID, const QByteArray& Identifier)
{
    TResourceItem::AssignChildItemIdentifier(ID, Identifier);
    auto* table = qobject_cast<TStringListResourceItem*>(Parent());
    if (!table) return;
    const QString name = QString::fromLatin1(Identifier);
    // IDs are unique in a table: at most one string takes the symbol. An empty entry of this block was
    // no string until a symbol names it.
    const int64_t first = NameIsInteger() ? (int64_t(NameInteger()) - 1) * StringsPerBlock : -1;
    const bool ofBlock = first >= 0 && ID >= first && ID < first + StringsPerBlock;
    // Strings still waiting in the blocks read are not made for it: the symbol names its string when they are.
    if (ofBlock && table->WaitIdentifier(static_cast<uint32_t>(ID), name)) return;
    TResourceStringsString* string = table->Strings()->FindID(static_cast<uint32_t>(ID));
    if (!string && ofBlock)
        string = table->Strings()->AddID(static_cast<uint32_t>(ID));
    if (string)
        string->ID()->SetIdentifier(name);
    else
        LogMessage(Format(QString::fromLatin1(SSymbolNotResolved), {name}), rmWarning);
}

void koResourceItemString_Initialize()
{
    TStringListResourceItem::ClassInfo()->Register(255);
    TStringListBlockResourceItem::ClassInfo()->Register(0);
}

void koResourceItemString_Finalize()
{
    TStringListBlockResourceItem::ClassInfo()->Unregister();
    TStringListResourceItem::ClassInfo()->Unregister();
}
