/*
 * Reads, edits and writes a version-information resource item, a tree of blocks each made of a
 * 6-byte header (total length, value length, text flag), a zero-terminated UTF-16 key, then a
 * 4-byte-aligned value and child blocks. LoadFromStream walks the tree with ForEachChild, filling
 * a fixed-file-info record, a string list grouped into per-translation tables, and a translation
 * list. SaveToStream first brings the translation list in line with the strings, then the static
 * writer classes rebuild the tree through WriteBlock, which patches each header once its value and
 * children are appended. Both lists report every edit through OnChange/OnChanged callbacks that
 * the item turns into BeginUpdate/EndUpdate. Version-number text conversion, raw translation
 * scanning, content comparison and value-name tables complete the file.
 */
#include "koResourceItemVersionInfo.h"

#include "model/VersionInfo.h"
#include "model/koResourcesMessages.h"
#include "platform/BinaryReader.h"
#include "platform/SysUtils.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Languages.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace {
const char* const SVersionInfo = "VersionInfo";
const char* const SDuplicateString = "Duplicate version info string: %.8X %s";
const char* const SDuplicateTranslation = "Duplicate version info translation ID: %.8X";
// Bit mask applied by FileFlags and FileFlagsMask on read, so flag bits above it are never
// reported.
constexpr uint32_t FileFlagBits = 0x3F;
// Thirteen 32-bit fields: the count TVersionInfoWriter::WriteValue appends and LoadFromStream
// reads; a root whose nonzero ValueLength differs from this is refused.
constexpr int FixedFileInfoSize = 13 * 4;
const char* const SPrematureEnd = "Premature end of data";
const char* const SMalformedItem = "Malformed resource item";
const char* const SSizeMismatch = "VersionInfo size mismatch";
const char* const SInvalidKey = "Invalid VersionInfo key value";
const char* const SInvalidSignature = "Invalid version file info signature";
const char* const SInvalidValueLength = "Invalid ValueLength value";
const char* const SMalformedVersionInfo = "Malformed version info";
const char* const SMalformedStringRecord = "Malformed StringFileInfo version record";
const char* const SMalformedVarItem = "Malformed VarFileInfo version record item";
const char* const SMalformedVarRecord = "Malformed VarFileInfo version record";
const char* const SMissingTranslation = "Missing translation item:  %1";

// Never returns, so callers use it as a one-line guard with no else branch.
[[noreturn]] void Raise(const char* Message) { throw Exception(QString::fromLatin1(Message)); }

// The child blocks of a parent, in order. A child whose length reaches past its parent, or whose header
// does not fit, makes the item malformed; a tail too short for a header is padding.
template <typename F>
void ForEachChild(const TBinaryReader& Data, const TVersionBlock& Parent, F&& Visit)
{
    qsizetype at = Parent.ChildrenStart;
    // Six bytes is the smallest header; once fewer remain before the parent's end, the rest is
    // taken as padding and the walk stops without error.
    while (at + 6 <= Parent.End) {
        const std::optional<TVersionBlock> child = ReadVersionBlock(Data, at, Parent.End);
        if (!child || child->Overruns) Raise(SMalformedItem);
        // A visitor returning false ends the walk early; LoadFromStream relies on this to stop at
        // the first key it does not know.
        if (!Visit(*child)) return;
        // The next sibling starts where VersionBlockAlign moves this child's end to, not directly
        // at the end.
        at = VersionBlockAlign(child->End);
    }
}

// Parses one half of an eight-character string-table key as a 16-bit hex number.
uint16_t HexWord(const QString& Text)
{
    bool ok = false;
    const uint value = Text.toUInt(&ok, 16);
    // Empty text and a leading sign are refused explicitly, so only bare hex digits pass: "0409"
    // gives 0x0409, while "-409" throws EConvertError.
    if (!ok || Text.isEmpty() || Text.startsWith(QLatin1Char('+')) || Text.startsWith(QLatin1Char('-')))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    // Callers pass at most four characters, so the parsed value fits in 16 bits.
    return uint16_t(value);
}

// --- block writers. Each writes into the whole resource's bytes, where alignment counts from.

void PadTo4(QByteArray& Stream)
{
    while (Stream.size() % 4 != 0) Stream.append('\0');
}

// Little-endian, low byte first: 0x1234 appends 0x34 then 0x12.
void AppendU16(QByteArray& Stream, uint16_t Value)
{
    Stream.append(char(Value & 0xFF));
    Stream.append(char(Value >> 8));
}

void AppendU32(QByteArray& Stream, uint32_t Value)
{
    // Low half first, so the 32-bit value is little-endian as a whole.
    AppendU16(Stream, uint16_t(Value & 0xFFFF));
    AppendU16(Stream, uint16_t(Value >> 16));
}

void AppendText(QByteArray& Stream, const QString& Text)
{
    // Each UTF-16 code unit is written little-endian, then a zero unit: "AB" takes six bytes.
    for (QChar c : Text) AppendU16(Stream, c.unicode());
    AppendU16(Stream, 0);
}

// Writer is a static policy class supplying Key, KeyText, IsText, WriteValue and WriteChildren;
// Context is handed unchanged to each hook.
template <typename Writer, typename Context>
int WriteBlock(const Context& AContext, QByteArray& Stream)
{
    // The header's offset is kept so its six bytes can be patched once the value and child sizes
    // are known.
    const qsizetype header = Stream.size();
    Stream.append(6, '\0');
    // The key always ends in its zero, an empty one too, so that every block reads back.
    AppendText(Stream, QString::fromLatin1(Writer::Key(AContext)) + Writer::KeyText(AContext));
    // Padding after the key makes the value start on a 4-byte boundary of the whole stream.
    PadTo4(Stream);
    const int valueLength = Writer::WriteValue(AContext, Stream);
    // Measured before the padding that follows the value, so a block without children records no
    // trailing padding.
    const qsizetype length = Stream.size() - header;
    PadTo4(Stream);
    // Bytes of padding added after the value; returned to the caller so its own child sum counts
    // them.
    const qsizetype padding = Stream.size() - header - length;
    // Each child writer returns its recorded length plus its post-value padding, and these are
    // summed here.
    const int children = Writer::WriteChildren(AContext, Stream);
    const qsizetype total = length + children;
    // The header holds a 16-bit length, so a larger block cannot be encoded and throws.
    if (total > 0xFFFF) throw Exception(QString::fromLatin1(SMalformedVersionInfo));
    // Header bytes, little-endian: total length, value length, then the type word (1 for text, 0
    // for binary).
    Stream[header] = char(total & 0xFF);
    Stream[header + 1] = char(total >> 8);
    Stream[header + 2] = char(valueLength & 0xFF);
    Stream[header + 3] = char(valueLength >> 8);
    Stream[header + 4] = char(Writer::IsText ? 1 : 0);
    Stream[header + 5] = 0;
    return int(total + padding);
}
} // namespace

// The writers of the blocks: the fixed key (or the key of the context), whether the value is text, the
// value and the children.
class TVersionBlockWriter {
public:
    // Defaults describe a binary block with no key suffix, no value and no children; a writer
    // overrides only what its block has, and must always supply Key itself.
    static constexpr bool IsText = false;
    template <typename C>
    static QString KeyText(const C&)
    {
        return {};
    }
    template <typename C>
    static int WriteValue(const C&, QByteArray&)
    {
        return 0;
    }
    template <typename C>
    static int WriteChildren(const C&, QByteArray&)
    {
        return 0;
    }
};

class TVersionStringFileInfoChildStringWriter : public TVersionBlockWriter {
public:
    static constexpr bool IsText = true;
    // The fixed key part is empty: the whole key is the string's name, supplied by KeyText.
    static const char* Key(const TVersionInfoString*) { return ""; }
    static QString KeyText(const TVersionInfoString* String) { return String->Key(); }
    static int WriteValue(const TVersionInfoString* String, QByteArray& Stream)
    {
        // An empty value keeps its terminating zero, as the resource compilers write it: without it
        // windres cannot read the resource back.
        AppendText(Stream, String->Value());
        // Value length counts UTF-16 units including the terminator, so "1.0" records 4;
        // ReadStringFileInfo expects twice this many bytes.
        return int(String->Value().size() + 1);
    }
    static int Write(const TVersionInfoString* String, QByteArray& Stream)
    {
        return WriteBlock<TVersionStringFileInfoChildStringWriter>(String, Stream);
    }
};

// One translation's table: its key and its strings.
struct TVersionStringGroup {
    QString Key;
    std::vector<const TVersionInfoString*> Strings;
};

class TVersionStringFileInfoChildWriter : public TVersionBlockWriter {
public:
    // A block of blocks is typed text, as the resource compilers write it: an item given back the values
    // it was compiled with writes the bytes it was read with.
    static constexpr bool IsText = true;
    static const char* Key(const TVersionStringGroup&) { return ""; }
    static QString KeyText(const TVersionStringGroup& Group)
    {
        return Group.Key;
    }
    static int WriteChildren(const TVersionStringGroup& Group, QByteArray& Stream)
    {
        int size = 0;
        // Strings are written in list order, each as its own block.
        for (const TVersionInfoString* string : Group.Strings) size += TVersionStringFileInfoChildStringWriter::Write(string, Stream);
        return size;
    }
    static int Write(const TVersionStringGroup& Group, QByteArray& Stream)
    {
        return WriteBlock<TVersionStringFileInfoChildWriter>(Group, Stream);
    }
};

class TVersionStringFileInfoWriter : public TVersionBlockWriter {
public:
    // A block of blocks is typed text, as the resource compilers write it: an item given back the values
    // it was compiled with writes the bytes it was read with.
    static constexpr bool IsText = true;
    static const char* Key(const TVersionResourceItem*) { return "StringFileInfo"; }
    static int WriteChildren(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        int size = 0;
        // StringTables groups strings by translation in first-appearance order; each group is
        // created holding its first string, so front() always exists.
        for (auto& strings : Item->StringTables()) {
            // The tables vector lives for the loop, so each group's pointers can be moved into the
            // group rather than copied.
            const TVersionStringGroup group{Item->TableKey(strings.front()->Translation()), std::move(strings)};
            size += TVersionStringFileInfoChildWriter::Write(group, Stream);
        }
        return size;
    }
    static int Write(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        return WriteBlock<TVersionStringFileInfoWriter>(Item, Stream);
    }
};

class TVersionVarFileInfoChildWriter : public TVersionBlockWriter {
public:
    // The single VarFileInfo child, a binary block whose value is the translation list.
    static const char* Key(const TVersionResourceItem*) { return "Translation"; }
    static int WriteValue(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        const TVersionInfoTranslationList& translations = *Item->Translations();
        // Each identifier is one little-endian 32-bit word; unlike the string writer, value length
        // is counted in bytes, so two identifiers record 8.
        for (int i = 0; i < translations.Count(); ++i) AppendU32(Stream, translations[i]);
        return 4 * translations.Count();
    }
    static int Write(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        return WriteBlock<TVersionVarFileInfoChildWriter>(Item, Stream);
    }
};

class TVersionVarFileInfoWriter : public TVersionBlockWriter {
public:
    // A block of blocks is typed text, as the resource compilers write it: an item given back the values
    // it was compiled with writes the bytes it was read with.
    static constexpr bool IsText = true;
    static const char* Key(const TVersionResourceItem*) { return "VarFileInfo"; }
    static int WriteChildren(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        // VarFileInfo always has exactly one child, the Translation block.
        return TVersionVarFileInfoChildWriter::Write(Item, Stream);
    }
    static int Write(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        return WriteBlock<TVersionVarFileInfoWriter>(Item, Stream);
    }
};

class TVersionInfoWriter : public TVersionBlockWriter {
public:
    static const char* Key(const TVersionResourceItem*) { return "VS_VERSION_INFO"; }
    static int WriteValue(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        const VS_FIXEDFILEINFO& info = Item->FileInfo();
        // Signature and structure version come from the constants, not from the stored record, so
        // whatever was loaded into those two fields is never written.
        for (uint32_t field : {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, info.dwFileVersionMS, info.dwFileVersionLS,
                               info.dwProductVersionMS, info.dwProductVersionLS, info.dwFileFlagsMask,
                               info.dwFileFlags, info.dwFileOS, info.dwFileType, info.dwFileSubtype,
                               info.dwFileDateMS, info.dwFileDateLS})
            AppendU32(Stream, field);
        return FixedFileInfoSize;
    }
    static int WriteChildren(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        int size = 0;
        // An empty string list or translation list omits its whole section.
        const bool strings = Item->Strings()->Count() > 0, translations = Item->Translations()->Count() > 0;
        // VarFileInfoFirst keeps the section order seen on load, so a loaded item saves its
        // sections in the order they were read.
        if (translations && Item->VarFileInfoFirst()) size += TVersionVarFileInfoWriter::Write(Item, Stream);
        if (strings) size += TVersionStringFileInfoWriter::Write(Item, Stream);
        if (translations && !Item->VarFileInfoFirst()) size += TVersionVarFileInfoWriter::Write(Item, Stream);
        return size;
    }
    static int Write(const TVersionResourceItem* Item, QByteArray& Stream)
    {
        return WriteBlock<TVersionInfoWriter>(Item, Stream);
    }
};

// --- strings

TVersionInfoStringList::~TVersionInfoStringList() = default;

void TVersionInfoStringList::DoChange()
{
    // Runs before each mutation; an unset callback is skipped.
    if (OnChange) OnChange();
}

void TVersionInfoStringList::DoChanged()
{
    if (OnChanged) OnChanged();
}

// Adds a string under a language and character set; a duplicate of key, language and charset is
// only logged as a warning and the existing entry is returned with its value unchanged.
TVersionInfoString* TVersionInfoStringList::Add(const QString& Key, const QString& Value, uint16_t Language,
                                                uint16_t Charset)
{
    const int existing = IndexOf(Key, Language, Charset);
    if (existing >= 0) {
        LogMessage(Format(QString::fromLatin1(SDuplicateString), {MakeTranslation(Language, Charset), Key}),
                   rmWarning);
        return FItems[existing].get();
    }
    // The push is bracketed by the change callbacks so the owning item sees one update.
    DoChange();
    FItems.push_back(std::make_unique<TVersionInfoString>(Key, Value, Language, Charset));
    DoChanged();
    return FItems.back().get();
}

TVersionInfoString* TVersionInfoStringList::Add(const QString& Key, const QString& Value, uint32_t Translation)
{
    // The low 16 bits are the language, the high 16 the character set: 0x00020001 gives language
    // 1, charset 2.
    return Add(Key, Value, uint16_t(Translation & 0xFFFF), uint16_t(Translation >> 16));
}

TVersionInfoString* TVersionInfoStringList::Items(int Index) const
{
    // Any index outside 0..Count()-1 throws EListError.
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[Index].get();
}

void TVersionInfoStringList::Delete(int Index)
{
    // Called only for its bounds check, so a bad index throws before DoChange fires and no update
    // is begun.
    Items(Index);
    DoChange();
    FItems.erase(FItems.begin() + Index);
    DoChanged();
}

void TVersionInfoStringList::Remove(TVersionInfoString* Item)
{
    // A pointer not in the list is ignored.
    const int index = IndexOf(Item);
    if (index >= 0) Delete(index);
}

void TVersionInfoStringList::Clear()
{
    // The callbacks fire even when the list is already empty.
    DoChange();
    FItems.clear();
    DoChanged();
}

int TVersionInfoStringList::IndexOf(const QString& Key, uint16_t Language, uint16_t Charset) const
{
    // Searches from the end and returns the first match found there, or -1.
    for (int i = Count() - 1; i >= 0; --i) {
        const TVersionInfoString& s = *FItems[i];
        if (s.Language() == Language && s.Charset() == Charset && s.Key() == Key) return i;
    }
    return -1;
}

int TVersionInfoStringList::IndexOf(const QString& Key, uint32_t Translation) const
{
    return IndexOf(Key, uint16_t(Translation & 0xFFFF), uint16_t(Translation >> 16));
}

int TVersionInfoStringList::IndexOf(const TVersionInfoString* Item) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[i].get() == Item) return i;
    return -1;
}

// --- translations

void TVersionInfoTranslationList::DoChange()
{
    if (OnChange) OnChange();
}

void TVersionInfoTranslationList::DoChanged()
{
    if (OnChanged) OnChanged();
}

// A duplicate identifier is logged as a warning and its existing index returned; otherwise the new
// index is the last one.
int TVersionInfoTranslationList::Add(uint32_t TranslationID)
{
    const int existing = IndexOf(TranslationID);
    if (existing >= 0) {
        LogMessage(Format(QString::fromLatin1(SDuplicateTranslation), {TranslationID}), rmWarning);
        return existing;
    }
    DoChange();
    FItems.push_back(TranslationID);
    DoChanged();
    return Count() - 1;
}

int TVersionInfoTranslationList::Add(uint16_t LanguageID, uint16_t CharsetID)
{
    return Add(MakeTranslation(LanguageID, CharsetID));
}

uint32_t TVersionInfoTranslationList::Items(int Index) const
{
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[Index];
}

void TVersionInfoTranslationList::Delete(int Index)
{
    // Bounds check only, before any notification.
    Items(Index);
    DoChange();
    FItems.erase(FItems.begin() + Index);
    DoChanged();
}

void TVersionInfoTranslationList::Remove(uint32_t TranslationID)
{
    // The callbacks fire even when the identifier is absent; only its first occurrence is removed.
    DoChange();
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (*it == TranslationID) {
            FItems.erase(it);
            break;
        }
    DoChanged();
}

void TVersionInfoTranslationList::Clear()
{
    DoChange();
    FItems.clear();
    DoChanged();
}

int TVersionInfoTranslationList::IndexOf(uint32_t TranslationID) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[i] == TranslationID) return i;
    return -1;
}

QString TVersionInfoTranslationList::LanguageName(int Index) const
{
    // Language part of the identifier at Index; an unknown language is named "Language Neutral".
    const uint16_t language = LanguageID(Index);
    if (const TLanguageInfo* info = FindLanguage(language)) return QString::fromUtf8(info->Name);
    return QStringLiteral("Language Neutral");
}

// --- the item

TVersionResourceItem::TVersionResourceItem(const TResourceIdent& AResName)
    : TResourceItem(TResourceIdent::FromOrdinal(RT_VERSION), AResName),
      FStrings(std::make_unique<TVersionInfoStringList>()),
      FTranslations(std::make_unique<TVersionInfoTranslationList>())
{
    // Every list edit opens and closes an update on the item, so edits made under an outer
    // TUpdateGuard join that update.
    FStrings->OnChange = [this] { BeginUpdate(); };
    FStrings->OnChanged = [this] { EndUpdate(); };
    FTranslations->OnChange = [this] { BeginUpdate(); };
    FTranslations->OnChanged = [this] { EndUpdate(); };
}

TVersionResourceItem::~TVersionResourceItem()
{
    // The callbacks are cleared first, so no notification during the lists' destruction reaches
    // the item.
    FStrings->OnChange = nullptr;
    FStrings->OnChanged = nullptr;
    FTranslations->OnChange = nullptr;
    FTranslations->OnChanged = nullptr;
}

bool TVersionResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    // Decided by resource type alone; the name and stream are not consulted.
    return ResourceType == TResourceIdent::FromOrdinal(RT_VERSION);
}

QString TVersionResourceItem::ResourceTypeName() { return QString::fromLatin1(SVersionInfo); }

TResourceItemGlyphHandle TVersionResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    // Only the type glyph is specific to this item; all other kinds come from the base class.
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_VERSION_TYPE"), QStringLiteral("version.type"));
    return inherited::GetGlyph(Kind);
}

// A pointer to member lets one setter serve every fixed-info field; an equal value returns before
// the guard, so no update is signalled.
void TVersionResourceItem::SetFileInfoField(uint32_t VS_FIXEDFILEINFO::*Field, uint32_t Value)
{
    if (FFileInfo.*Field == Value) return;
    TUpdateGuard guard(this);
    FFileInfo.*Field = Value;
}

uint64_t TVersionResourceItem::GetVersionPair(uint32_t VS_FIXEDFILEINFO::*MS, uint32_t VS_FIXEDFILEINFO::*LS) const
{
    return (uint64_t(FileInfo().*MS) << 32) | FileInfo().*LS;
}

void TVersionResourceItem::SetVersionPair(uint32_t VS_FIXEDFILEINFO::*MS, uint32_t VS_FIXEDFILEINFO::*LS, uint64_t Value)
{
    // Unchanged pairs signal no update.
    if (Value == GetVersionPair(MS, LS)) return;
    TUpdateGuard guard(this);
    FFileInfo.*MS = uint32_t(Value >> 32);
    FFileInfo.*LS = uint32_t(Value);
}

uint64_t TVersionResourceItem::FileVersion() const
{
    return GetVersionPair(&VS_FIXEDFILEINFO::dwFileVersionMS, &VS_FIXEDFILEINFO::dwFileVersionLS);
}

void TVersionResourceItem::SetFileVersion(uint64_t Value)
{
    SetVersionPair(&VS_FIXEDFILEINFO::dwFileVersionMS, &VS_FIXEDFILEINFO::dwFileVersionLS, Value);
}

uint64_t TVersionResourceItem::ProductVersion() const
{
    return GetVersionPair(&VS_FIXEDFILEINFO::dwProductVersionMS, &VS_FIXEDFILEINFO::dwProductVersionLS);
}

void TVersionResourceItem::SetProductVersion(uint64_t Value)
{
    SetVersionPair(&VS_FIXEDFILEINFO::dwProductVersionMS, &VS_FIXEDFILEINFO::dwProductVersionLS, Value);
}

TVersionInfoFileFlags TVersionResourceItem::FileFlags() const
{
    // A flag is reported only when it is also set in the stored mask and in FileFlagBits.
    return TVersionInfoFileFlags::FromBits(FileInfo().dwFileFlags & FileInfo().dwFileFlagsMask & FileFlagBits);
}

void TVersionResourceItem::SetFileFlags(TVersionInfoFileFlags Value)
{
    // Bits outside the current mask are dropped when stored, so setting the mask before the flags
    // keeps them.
    SetFileInfoField(&VS_FIXEDFILEINFO::dwFileFlags, uint32_t(Value.Bits()) & FFileInfo.dwFileFlagsMask);
}

TVersionInfoFileFlags TVersionResourceItem::FileFlagsMask() const
{
    return TVersionInfoFileFlags::FromBits(FileInfo().dwFileFlagsMask & FileFlagBits);
}

void TVersionResourceItem::SetFileFlagsMask(TVersionInfoFileFlags Value)
{
    SetFileInfoField(&VS_FIXEDFILEINFO::dwFileFlagsMask, uint32_t(Value.Bits()));
}

void TVersionResourceItem::SetFileOS(uint32_t Value) { SetFileInfoField(&VS_FIXEDFILEINFO::dwFileOS, Value); }

void TVersionResourceItem::SetFileOSHost(TVersionInfoFileOSHost Value)
{
    // The host occupies the high 16 bits of dwFileOS; the low half is kept.
    SetFileInfoField(&VS_FIXEDFILEINFO::dwFileOS, (uint32_t(Value) << 16) | (FFileInfo.dwFileOS & 0xFFFF));
}

void TVersionResourceItem::SetFileOSShell(TVersionInfoFileOSShell Value)
{
    // The shell occupies the low 16 bits; the high half is kept.
    SetFileInfoField(&VS_FIXEDFILEINFO::dwFileOS, (FFileInfo.dwFileOS & 0xFFFF0000) | (uint32_t(Value) & 0xFFFF));
}

void TVersionResourceItem::SetFileType(TVersionInfoFileType Value)
{
    SetFileInfoField(&VS_FIXEDFILEINFO::dwFileType, uint32_t(Value));
}

void TVersionResourceItem::SetFileSubType(uint32_t Value)
{
    SetFileInfoField(&VS_FIXEDFILEINFO::dwFileSubtype, Value);
}

// One guarded update empties both lists and the read-back state (table key spellings, section
// order, the unknown block's key); the fixed file info is left as it is.
void TVersionResourceItem::Clear()
{
    TUpdateGuard guard(this);
    FStrings->Clear();
    FTranslations->Clear();
    FTableKeys.clear();
    FVarFileInfoFirst = false;
    FUnreadBlock.clear();
}

// Groups strings by translation, tables in order of first appearance and strings in list order:
// translations A, B, A give tables [A: s0, s2] and [B: s1].
std::vector<std::vector<const TVersionInfoString*>> TVersionResourceItem::StringTables() const
{
    std::vector<std::vector<const TVersionInfoString*>> tables;
    QHash<uint32_t, size_t> index;
    for (int i = 0; i < FStrings->Count(); ++i) {
        const TVersionInfoString* string = (*FStrings)[i];
        const auto found = index.constFind(string->Translation());
        if (found != index.cend()) {
            tables[*found].push_back(string);
            continue;
        }
        // Records where the new table sits so later strings of the same translation join it.
        index.insert(string->Translation(), tables.size());
        tables.push_back({string});
    }
    return tables;
}

// Builds the key as eight upper-case hex digits, language then charset: translation 0x00020001
// gives "00010002".
QString TVersionResourceItem::TableKey(uint32_t Translation) const
{
    const QString upper = QStringLiteral("%1%2")
                              .arg(Translation & 0xFFFF, 4, 16, QLatin1Char('0'))
                              .arg(Translation >> 16, 4, 16, QLatin1Char('0'))
                              .toUpper();
    const QString read = FTableKeys.value(Translation);
    // A key read from the resource that differs only in case is reused, so a lower-case key read
    // in is written back as it was.
    return read.compare(upper, Qt::CaseInsensitive) == 0 ? read : upper;
}

void TVersionResourceItem::InitializeNewItem()
{
    // The whole reset is one update; the record is zeroed before the shell and type are set, then
    // ten empty standard strings are added under the item's language and code page.
    TUpdateGuard guard(this);
    inherited::InitializeNewItem();
    FFileInfo = VS_FIXEDFILEINFO();
    SetFileOSShell(osWin32);
    SetFileType(ftApplication);
    FTranslations->Clear();
    FStrings->Clear();
    const uint16_t language = Language();
    // The code page is narrowed to the 16-bit charset field.
    const uint16_t charset = uint16_t(CodePage());
    for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                            "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"})
        FStrings->Add(QString::fromLatin1(key), QString(), language, charset);
}

void TVersionResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    {
        TUpdateGuard guard(this);
        Clear();
        const QByteArray bytes = Stream.ReadBytes(Size);
        // Fewer than six bytes cannot hold the root's header.
        if (bytes.size() < Size || Size < 6) Raise(SPrematureEnd);
        const TBinaryReader data(bytes);
        const std::optional<TVersionBlock> root = ReadVersionBlock(data, 0, data.Size());
        if (!root) Raise(SMalformedItem);
        // The root's recorded length must equal the item size exactly.
        if (root->Length != Size) Raise(SSizeMismatch);
        if (root->Key != QLatin1String("VS_VERSION_INFO")) Raise(SInvalidKey);
        // The root value is either the full fixed-file-info record or absent; any other length is
        // refused.
        if (root->ValueLength == FixedFileInfoSize) {
            if (root->ValueStart + FixedFileInfoSize > root->End) Raise(SPrematureEnd);
            uint32_t fields[13];
            for (int i = 0; i < 13; ++i) fields[i] = data.U32(root->ValueStart + 4 * i);
            // Only the signature is checked; the structure version is taken as read.
            if (fields[0] != VS_FFI_SIGNATURE) Raise(SInvalidSignature);
            FFileInfo = {fields[0], fields[1], fields[2],  fields[3],  fields[4],  fields[5], fields[6],
                         fields[7], fields[8], fields[9], fields[10], fields[11], fields[12]};
        } else if (root->ValueLength == 0) {
            FFileInfo = VS_FIXEDFILEINFO();
        } else {
            Raise(SInvalidValueLength);
        }
        // Set once a StringFileInfo is seen, so a VarFileInfo before it marks FVarFileInfoFirst.
        bool seenStrings = false;
        ForEachChild(data, *root, [&](const TVersionBlock& child) {
            if (child.Key == QLatin1String("StringFileInfo")) {
                seenStrings = true;
                ReadStringFileInfo(data, child);
            } else if (child.Key == QLatin1String("VarFileInfo")) {
                if (!seenStrings) FVarFileInfoFirst = true;
                ReadVarFileInfo(data, child);
            } else {
                // An unknown section's key is remembered and reading stops there; later sections
                // are not read.
                FUnreadBlock = child.Key;
                return false;
            }
            return true;
        });
    }
    // FTranslationsLoaded is the list exactly as read, before missing translations are added
    // below; ContentIs compares it.
    FTranslationsLoaded.clear();
    for (int i = 0; i < FTranslations->Count(); ++i) FTranslationsLoaded.push_back(FTranslations->Items(i));
    uint32_t previous = 0;
    for (int i = 0; i < FStrings->Count(); ++i) {
        const uint32_t translation = FStrings->Items(i)->Translation();
        // A string whose translation differs from the previous string's and is not listed gets it
        // added, so a run of strings of one table adds it once.
        if ((i == 0 || translation != previous) && FTranslations->IndexOf(translation) < 0) {
            FTranslations->Add(translation);
            // Named as its string table is (language, then character set), and told once: the binary
            // view reads the item anew at every byte typed.
            if (!FMissingTranslationsTold.contains(translation)) {
                FMissingTranslationsTold.insert(translation);
                LogMessage(QString::fromLatin1(SMissingTranslation).arg(TableKey(translation)), rmWarning);
            }
        }
        previous = translation;
    }
}

void TVersionResourceItem::ReadStringFileInfo(const TBinaryReader& Data, const TVersionBlock& Block)
{
    ForEachChild(Data, Block, [&](const TVersionBlock& table) {
        // A string table carries no value of its own.
        if (table.ValueLength != 0) Raise(SMalformedVersionInfo);
        // Key characters 1-4 are the language and 5-8 the charset: "00010002" gives language 1,
        // charset 2.
        const uint16_t language = HexWord(table.Key.mid(0, 4));
        const uint16_t charset = HexWord(table.Key.mid(4, 4));
        // The key's own spelling is kept so TableKey can write it back.
        FTableKeys.insert(MakeTranslation(language, charset), table.Key);
        ForEachChild(Data, table, [&](const TVersionBlock& string) {
            const qsizetype available = string.End - string.ValueStart;
            qsizetype length = qsizetype(string.ValueLength);
            // Older tools count the value in bytes; the block's length tells what is there.
            if (length * 2 != available) {
                LogMessage(QString::fromLatin1(SMalformedStringRecord), rmWarning);
                length = available / 2;
            }
            QString value;
            if (length > 0) {
                value = Data.Utf16(string.ValueStart, length);
                const qsizetype zero = value.indexOf(QChar(0));
                // Text ends at the first zero, dropping the terminator and anything after it.
                if (zero >= 0) value.truncate(zero);
            }
            // A duplicate string is dropped by Add with a warning.
            FStrings->Add(string.Key, value, language, charset);
            return true;
        });
        return true;
    });
}

void TVersionResourceItem::ReadVarFileInfo(const TBinaryReader& Data, const TVersionBlock& Block)
{
    ForEachChild(Data, Block, [&](const TVersionBlock& var) {
        const qsizetype header = var.HeaderSize();
        // A block with no value bytes is skipped.
        if (var.Length > header) {
            // The value is counted in bytes, must hold whole 32-bit identifiers and must fill the
            // block exactly.
            if (var.ValueLength % 4 != 0) Raise(SMalformedVarItem);
            if (header + var.ValueLength != var.Length) Raise(SMalformedVarRecord);
            for (qsizetype at = var.ValueStart; at < var.ValueStart + var.ValueLength; at += 4)
                FTranslations->Add(Data.U32(at));
        }
        return true;
    });
}

// Lists the translation identifiers in raw version bytes without building an item; returns nullopt
// when the root cannot be read or overruns, or any walk throws.
std::optional<std::vector<uint32_t>> VersionTranslationsIn(const QByteArray& Bytes)
{
    try {
        const TBinaryReader data(Bytes);
        const std::optional<TVersionBlock> root = ReadVersionBlock(data, 0, data.Size());
        if (!root || root->Overruns) return std::nullopt;
        std::vector<uint32_t> translations;
        // As a load reads them: the children up to the first it does not know.
        ForEachChild(data, *root, [&](const TVersionBlock& child) {
            // String tables are skipped but the walk goes on past them.
            if (child.Key == QLatin1String("StringFileInfo")) return true;
            if (child.Key != QLatin1String("VarFileInfo")) return false;
            ForEachChild(data, child, [&](const TVersionBlock& var) {
                if (var.Length > var.HeaderSize())
                    for (qsizetype at = var.ValueStart; at + 4 <= var.ValueStart + var.ValueLength; at += 4)
                        if (std::find(translations.begin(), translations.end(), data.U32(at)) == translations.end())
                            translations.push_back(data.U32(at));
                return true;
            });
            return true;
        });
        return translations;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

void TVersionResourceItem::SaveToStream(TStream& Stream)
{
    // Bytes whose decoding was put off (data shared by entries of a module) are written as they decode.
    Decode();
    // FMatchingTranslations is set while translations are aligned, so a SaveToStream reached
    // during these edits skips the alignment; the rollback restores it at scope end, even on a
    // throw.
    if (!FMatchingTranslations) {
        const QScopedValueRollback<bool> matching(FMatchingTranslations, true);
        // With more than one translation, a list whose first entry is not the first string's
        // translation, or with no strings, is cleared and rebuilt from the strings.
        if (FTranslations->Count() > 1
            && (FStrings->Count() == 0 || FStrings->Items(0)->Translation() != FTranslations->Items(0)))
            FTranslations->Clear();
        uint32_t previous = 0;
        // Same rule as on load: each run of strings adds its translation once if it is absent.
        for (int i = 0; i < FStrings->Count(); ++i) {
            const uint32_t translation = FStrings->Items(i)->Translation();
            if ((i == 0 || translation != previous) && FTranslations->IndexOf(translation) < 0)
                FTranslations->Add(translation);
            previous = translation;
        }
    }
    QByteArray bytes;
    // Written into an empty array so alignment counts from the start of the resource.
    TVersionInfoWriter::Write(this, bytes);
    Stream.WriteBytes(bytes);
}

namespace {

// What a version item holds as the user edits it, in a form two items compare by.
QByteArray VersionContent(const TVersionResourceItem& Item)
{
    TMemoryStream content;
    const VS_FIXEDFILEINFO& info = Item.FileInfo();
    for (uint32_t field : {info.dwSignature, info.dwStrucVersion, info.dwFileVersionMS, info.dwFileVersionLS,
                           info.dwProductVersionMS, info.dwProductVersionLS, info.dwFileFlagsMask, info.dwFileFlags,
                           info.dwFileOS, info.dwFileType, info.dwFileSubtype, info.dwFileDateMS, info.dwFileDateLS})
        content.WriteDWord(field);
    const auto text = [&content](const QString& Text) {
        content.WriteDWord(uint32_t(Text.size()));
        // Each text is length-prefixed, so key "ab" with value "c" differs from key "a" with value
        // "bc".
        content.WriteBuffer(Text.constData(), Text.size() * int64_t(sizeof(QChar)));
    };
    for (const std::vector<const TVersionInfoString*>& table : Item.StringTables()) {
        // Table sizes are written too, so strings moved between tables change the result.
        content.WriteDWord(uint32_t(table.size()));
        for (const TVersionInfoString* string : table) {
            content.WriteDWord(string->Translation());
            text(string->Key());
            text(string->Value());
        }
    }
    content.WriteDWord(uint32_t(Item.Translations()->Count()));
    for (int i = 0; i < Item.Translations()->Count(); ++i) content.WriteDWord(Item.Translations()->Items(i));
    return content.ToByteArray();
}

} // namespace

// Loads Bytes into a fresh item of the same class and compares both the translations as loaded and
// the edited content; malformed bytes throw from LoadFromStream.
bool TVersionResourceItem::ContentIs(const QByteArray& Bytes)
{
    Decode();
    const TResourceItemPtr other = ClassType()->Create(TResourceIdent());
    auto& read = static_cast<TVersionResourceItem&>(*other);
    // The warnings of these bytes were told when they were read.
    read.FMissingTranslationsTold = FMissingTranslationsTold;
    TBytesStream stream(Bytes);
    read.LoadFromStream(stream, stream.Size());
    return FTranslationsLoaded == read.FTranslationsLoaded && VersionContent(*this) == VersionContent(read);
}

// Returns a message about the first string with no name, or empty text when every string has one.
QString TVersionResourceItem::IncompleteElement() const
{
    for (int i = 0; i < FStrings->Count(); ++i) {
        const TVersionInfoString* string = FStrings->Items(i);
        if (string->Key().isEmpty())
            return QStringLiteral("a value of the table %1 (\"%2\") has no name").arg(TableKey(string->Translation()), string->Value());
    }
    return {};
}

QString VersionToStr(uint64_t Version, QChar Separator)
{
    const QString sep(Separator);
    return QStringLiteral("%1%2%3%4%5%6%7")
        .arg(Version >> 48)
        .arg(sep)
        .arg((Version >> 32) & 0xFFFF)
        .arg(sep)
        .arg((Version >> 16) & 0xFFFF)
        .arg(sep)
        .arg(Version & 0xFFFF);
}

// Parses up to four parts; a missing or non-numeric part counts as 0, extra parts are ignored, and
// each is cut to 16 bits: "1.2" gives 0x0001000200000000 and "70000" a first part of 4464.
uint64_t StrToVersion(const QString& Text, QChar Separator)
{
    const QStringList parts = Text.split(Separator);
    uint64_t result = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t part = 0;
        if (i < parts.size()) {
            bool ok = false;
            const uint value = parts[i].trimmed().toUInt(&ok, 10);
            if (ok) part = value & 0xFFFF;
        }
        result = (result << 16) | part;
    }
    return result;
}

// --- names of the fixed file information's values

namespace {
// In each list the index is the value minus the table's first value.
const char* const OSHostNameList[] = {"Unknown", "DOS", "OS/2, 16 bit", "OS/2, 32 bit", "Windows NT", "Windows CE"};
const char* const OSShellNameList[] = {"Base", "Win16", "PresentationManager, 16 bit", "PresentationManager, 32 bit",
                                       "Win32"};
const char* const FileTypeNameList[] = {"Unknown", "Application", "DLL", "Driver", "Font", "VXD", "Invalid (6)",
                                        "Library"};
const char* const DriverSubTypeNameList[] = {"Unknown", "Printer", "Keyboard", "Language", "Display", "Mouse",
                                             "Network", "System",  "Installable", "Sound", "Comm"};
// This table starts at value 1 (see FontSubTypeNames).
const char* const FontSubTypeNameList[] = {"Raster", "Vector", "TrueType"};
} // namespace

QString TVersionInfoNameTable::Name(uint32_t Value) const
{
    // The unsigned subtraction also rejects values below the first: with first 1, value 0 gives
    // empty text and value 3 "TrueType".
    if (Value < FFirst || Value - FFirst >= FCount) return QString();
    return QString::fromLatin1(FNames[Value - FFirst]);
}

int64_t TVersionInfoNameTable::Value(const QString& Name) const
{
    for (uint32_t i = 0; i < FCount; ++i)
        if (Name.compare(QLatin1String(FNames[i]), Qt::CaseInsensitive) == 0) return int64_t(FFirst) + i;
    return -1;
}

QStringList TVersionInfoNameTable::Names() const
{
    QStringList result;
    for (uint32_t i = 0; i < FCount; ++i) result << QString::fromLatin1(FNames[i]);
    return result;
}

const TVersionInfoNameTable& FileOSHostNames()
{
    static const TVersionInfoNameTable table(OSHostNameList);
    return table;
}

const TVersionInfoNameTable& FileOSShellNames()
{
    static const TVersionInfoNameTable table(OSShellNameList);
    return table;
}

const TVersionInfoNameTable& FileTypeNames()
{
    static const TVersionInfoNameTable table(FileTypeNameList);
    return table;
}

const TVersionInfoNameTable& DriverSubTypeNames()
{
    static const TVersionInfoNameTable table(DriverSubTypeNameList);
    return table;
}

const TVersionInfoNameTable& FontSubTypeNames()
{
    static const TVersionInfoNameTable table(FontSubTypeNameList, 1);
    return table;
}

const TVersionInfoNameTable* FileSubTypeNames(TVersionInfoFileType FileType)
{
    // Only drivers and fonts have named subtypes; any other type gives null.
    switch (FileType) {
    case ftDriver: return &DriverSubTypeNames();
    case ftFont: return &FontSubTypeNames();
    default: return nullptr;
    }
}

// Registers the item class with the resource item registry.
void koResourceItemVersionInfo_Initialize() { TVersionResourceItem::ClassInfo()->Register(0); }

// Undoes the registration made by the initializer.
void koResourceItemVersionInfo_Finalize() { TVersionResourceItem::ClassInfo()->Unregister(); }
