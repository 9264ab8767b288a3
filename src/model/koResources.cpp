/*
 * Resource types and names are held as a QString that is either text or two characters: the
 * ordinal marker, then a 16-bit ordinal. The functions here convert such idents to and from plain
 * text, "#n" text and the pointer form, in which values up to 0xFFFF carry an ordinal. They also
 * give the keywords and display names of the 24 standard types and the names of languages. Ordinal
 * idents compare before text ones, and SortResourceItems uses that order. Little-endian readers
 * and writers move idents and strings through streams, beside helpers that pad to an alignment and
 * match masked signatures. koResources_Initialize registers the text form of TResourceIdent as a
 * property type.
 */
#include "koResources.h"

#include "koResourcesItem.h"
#include "platform/Exceptions.h"
#include "platform/Languages.h"
#include "platform/PublishedProperties.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QVariant>
#include <array>
#include <algorithm>

namespace {
const char* const SLanguageNeutral = "Language neutral";

struct TResourceTypeName {
    const char* Keyword;
    const char* DisplayText; // nullptr: the keyword is shown
};

// Row i describes type ordinal i + 1, so the 24 rows cover ordinals 1 to 24.
const TResourceTypeName ResourceTypeNames[24] = {
    {"CURSOR", "Cursor"},
    {"BITMAP", "Bitmap"},
    {"ICON", "Icon"},
    {"MENU", "Menu"},
    {"DIALOG", "Dialog"},
    {"STRING", "String table"},
    {"FONTDIR", "Font directory"},
    {"FONT", "Font"},
    {"ACCELERATOR", "Accelerator"},
    {"RCDATA", "RCDATA"},
    {"MESSAGETABLE", "Message table"},
    {"GROUP_CURSOR", "Cursor"},
    {"*NEWBITMAP", nullptr},
    {"GROUP_ICON", "Icon"},
    {"*NAMETABLE", nullptr},
    {"VERSION", "VersionInfo"},
    {"DLGINCLUDE", nullptr},
    {"*DIALOGEX", nullptr},
    {"PLUGPLAY", "Plug and Play"},
    {"VXD", "VXD"},
    {"ANICURSOR", "Animated cursor"},
    {"ANIICON", "Animated icon"},
    {"HTML", "HTML"},
    {"MANIFEST", "Manifest"},
};

// Reads one sz_Or_Ord or string field; marker2 is a second ordinal marker (0 for none).
template <typename TChar, typename TString>
int ReadField(TStream& stream, TString& result, int maxLen, bool stopAtNull, bool allowOrdinal, char16_t marker2)
{
    // Returns the bytes consumed, not the characters stored. maxLen limits stored characters, and
    // a short read ends the field quietly. For example, UTF-16 "AB" and a zero read with
    // stopAtNull give "AB" and return 6.
    result.clear();
    if (maxLen <= 0) return 0;
    int bytes = 0;
    int stored = 0;
    while (stored < maxLen) {
        uint8_t raw[sizeof(TChar)];
        if (stream.Read(raw, sizeof(TChar)) < static_cast<int64_t>(sizeof(TChar))) break;
        TChar ch = raw[0];
        // Two bytes make one UTF-16 unit, low byte first.
        if constexpr (sizeof(TChar) == 2) ch = static_cast<TChar>(raw[0] | (raw[1] << 8));
        if constexpr (sizeof(TChar) == 2) {
            // An ordinal is recognised only as the field's first unit. Either marker is stored as
            // ResourceOrdinalMarker, so both give the same ident. If the ordinal word cannot be
            // read, only the marker is stored and 2 is returned.
            if (allowOrdinal && bytes == 0 && (ch == ResourceOrdinalMarker || (marker2 != 0 && ch == marker2))) {
                result.append(QChar(ResourceOrdinalMarker));
                bytes += 2;
                uint8_t value[2];
                if (stream.Read(value, 2) == 2) {
                    result.append(QChar(static_cast<char16_t>(value[0] | (value[1] << 8))));
                    bytes += 2;
                }
                return bytes;
            }
        }
        bytes += sizeof(TChar);
        // The terminator counts in the bytes returned but is neither stored nor counted against
        // maxLen.
        if (stopAtNull && ch == 0) break;
        if constexpr (sizeof(TChar) == 1)
            result.append(static_cast<char>(ch));
        else
            result.append(QChar(ch));
        ++stored;
    }
    return bytes;
}
} // namespace

TResourceIdent TResourceIdent::FromOrdinal(uint16_t value)
{
    // Kinds compare every loaded type with the standard ones; sharing their texts saves an allocation
    // per comparison.
    static const std::array<QString, 256> small = [] {
        std::array<QString, 256> texts;
        for (size_t i = 0; i < texts.size(); ++i) {
            texts[i] = QString(2, QChar(ResourceOrdinalMarker));
            texts[i][1] = QChar(char16_t(i));
        }
        return texts;
    }();
    if (value < small.size()) return TResourceIdent(small[value]);
    QString s(2, QChar(ResourceOrdinalMarker));
    s[1] = QChar(value);
    return TResourceIdent(s);
}

bool IsOrdinalResourceIdent(const QString& ident, char16_t marker)
{
    // Any string of two or more characters that starts with the marker is an ordinal; the marker
    // alone is text.
    return ident.size() >= 2 && ident.at(0).unicode() == marker;
}

uint16_t ResourceIdentOrdinal(const QString& ident)
{
    return ident.size() >= 2 ? ident.at(1).unicode() : 0;
}

QString ResourceIdentToText(const QString& ident)
{
    return IsOrdinalResourceIdent(ident) ? QString::number(ResourceIdentOrdinal(ident)) : ident;
}

TResourceIdent TextToResourceIdent(const QString& text)
{
    int32_t value;
    // The integer is cut to 16 bits, so 65537 becomes ordinal 1 and -1 becomes 65535. Text that is
    // not an integer stays a name.
    if (TryStrToInt(text, value)) return TResourceIdent::FromOrdinal(static_cast<uint16_t>(value));
    return TResourceIdent(text);
}

TResourceIdent PCharToResourceIdent(const char16_t* p)
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    // Pointer values up to 0xFFFF carry an ordinal rather than an address, as in MAKEINTRESOURCE.
    if (address <= 0xFFFF) return TResourceIdent::FromOrdinal(static_cast<uint16_t>(address));
    // Taken as it stands: a leading U+FEFF is part of the name.
    const QString text(reinterpret_cast<const QChar*>(p));
    // "#12" becomes ordinal 12, while a lone "#" stays a name.
    if (text.size() > 1 && text.at(0) == QLatin1Char('#'))
        return TResourceIdent::FromOrdinal(static_cast<uint16_t>(StrToInt(text.mid(1))));
    return TResourceIdent(text);
}

const char16_t* ResourceIdentToPChar(const TResourceIdent& ident)
{
    if (IsOrdinalResourceIdent(ident))
        return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(ResourceIdentOrdinal(ident)));
    // The pointer is into ident's own buffer and is valid only while ident lives unchanged.
    return reinterpret_cast<const char16_t*>(ident.utf16());
}

QString ResourceIdentToString(const QString& ident)
{
    // This "#n" form is what PCharToResourceIdent turns back into an ordinal.
    return IsOrdinalResourceIdent(ident) ? QStringLiteral("#%1").arg(ResourceIdentOrdinal(ident)) : ident;
}

QString LanguageIDToString(uint16_t langID)
{
    if (langID == 0) return QString::fromLatin1(SLanguageNeutral);
    if (const TLanguageInfo* info = FindLanguage(langID)) return QString::fromUtf8(info->Name);
    // A language without sublanguage is named after the language of its default sublanguage.
    if (SubLangID(langID) == 0)
        if (const TLanguageInfo* info = FindLanguage(MakeLangID(PrimaryLangID(langID), 1))) {
            const QString name = QString::fromUtf8(info->Name);
            const int region = name.indexOf(QLatin1String(" ("));
            return region > 0 ? name.left(region) : name;
        }
    return QString::number(langID);
}

QString ResourceTypeIDToKeyword(uint16_t typeID)
{
    // Outside 1 to 24 the number is shown, so 0 gives "#0" and 240 gives "#240".
    if (typeID >= 1 && typeID <= 24) return QString::fromLatin1(ResourceTypeNames[typeID - 1].Keyword);
    return QStringLiteral("#%1").arg(typeID);
}

QString ResourceTypeToKeyword(const QString& type)
{
    return IsOrdinalResourceIdent(type) ? ResourceTypeIDToKeyword(ResourceIdentOrdinal(type)) : type;
}

QString ResourceTypeToFriendlyName(const QString& type)
{
    if (IsOrdinalResourceIdent(type)) {
        const uint16_t id = ResourceIdentOrdinal(type);
        // Rows without display text fall back to the keyword, so 13 shows "*NEWBITMAP", while 12
        // and 14 show the same words as 1 and 3.
        if (id >= 1 && id <= 24 && ResourceTypeNames[id - 1].DisplayText)
            return QString::fromLatin1(ResourceTypeNames[id - 1].DisplayText);
    }
    return ResourceTypeToKeyword(type);
}

uint16_t ResourceTypeKeywordToID(const QString& keyword)
{
    // SameText decides the match. Since no row stands for 0, 0 means the keyword is unknown.
    for (int i = 0; i < 24; ++i)
        if (SameText(keyword, QString::fromLatin1(ResourceTypeNames[i].Keyword))) return static_cast<uint16_t>(i + 1);
    return 0;
}

int CompareResourceIdents(const QString& a, const QString& b)
{
    const bool ordA = IsOrdinalResourceIdent(a);
    const bool ordB = IsOrdinalResourceIdent(b);
    // Two 16-bit values differ by less than what an int holds, so the subtraction cannot overflow.
    // Ordinals come before any text.
    if (ordA && ordB) return int(ResourceIdentOrdinal(a)) - int(ResourceIdentOrdinal(b));
    if (ordA) return -1;
    if (ordB) return 1;
    return CompareText(a, b);
}

int CompareResourceItems(const TCustomResourceItem* a, const TCustomResourceItem* b)
{
    const int result = CompareResourceIdents(a->ResourceType(), b->ResourceType());
    if (result != 0) return result;
    return CompareResourceIdents(a->Name(), b->Name());
}

void SortResourceItems(std::vector<TCustomResourceItem*>& Items, bool Stable)
{
    // Each type and name becomes a number that orders as CompareResourceIdents does: an ordinal its value, a
    // name 0x10000 and up by its rank among the names met (names that compare equal alike). The sort then
    // compares numbers, with the same outcome for every pair, so it leaves the items in the same order.
    struct TKeyed {
        // The type's number sits in the high 32 bits and the name's in the low 32 bits, so
        // comparing keys compares the type first.
        uint64_t Key;
        TCustomResourceItem* Item;
    };
    // Ordinals are below 0x10000, so every text ident sorts after every ordinal.
    constexpr uint32_t NamesFrom = 0x10000;
    std::vector<TKeyed> keyed;
    keyed.reserve(Items.size());
    std::vector<QString> texts;
    // Where a name's rank goes: the item's index, and whether it is its type (high half) or its name.
    std::vector<std::pair<size_t, bool>> textOwners;
    const auto rank = [&](const QString& Ident, bool IsType) -> uint32_t {
        if (IsOrdinalResourceIdent(Ident)) return ResourceIdentOrdinal(Ident);
        texts.push_back(Ident);
        textOwners.emplace_back(keyed.size(), IsType);
        // Text gets 0 for now; its rank is ORed into the key once all texts are known.
        return 0;
    };
    for (TCustomResourceItem* item : Items) {
        const uint64_t type = rank(item->ResourceType(), true);
        const uint64_t name = rank(item->Name(), false);
        keyed.push_back({type << 32 | name, item});
    }
    if (!texts.empty()) {
        std::vector<uint32_t> order(texts.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return CompareText(texts[a], texts[b]) < 0; });
        uint32_t value = NamesFrom;
        for (size_t i = 0; i < order.size(); ++i) {
            // The rank rises only where neighbours differ, so equal texts share a number. If
            // CompareText puts "x" before "y", then "x", "y", "x" become 0x10000, 0x10001,
            // 0x10000.
            if (i > 0 && CompareText(texts[order[i - 1]], texts[order[i]]) != 0) ++value;
            const auto [index, isType] = textOwners[order[i]];
            keyed[index].Key |= isType ? uint64_t(value) << 32 : uint64_t(value);
        }
    }
    const auto less = [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; };
    // Items already in order are left untouched.
    if (std::is_sorted(keyed.begin(), keyed.end(), less)) return;
    // Stable keeps items with the same type and name in their input order; std::sort may not.
    if (Stable)
        std::stable_sort(keyed.begin(), keyed.end(), less);
    else
        std::sort(keyed.begin(), keyed.end(), less);
    for (size_t i = 0; i < keyed.size(); ++i) Items[i] = keyed[i].Item;
}

bool ExtractResourceIdent(const uint8_t*& p, const uint8_t* end, int maxLen, TResourceIdent& ident)
{
    auto word = [](const uint8_t* at) { return static_cast<char16_t>(at[0] | (at[1] << 8)); };
    const uint8_t* q = p;
    if (end - q < 2) return false;
    if (word(q) == ResourceOrdinalMarker) {
        // An ordinal needs four bytes: the marker and the value.
        if (end - q < 4) return false;
        ident = TResourceIdent::FromOrdinal(word(q + 2));
        p = q + 4;
        return true;
    }
    QString name;
    while (name.size() < maxLen && end - q >= 2 && word(q) != 0) {
        name.append(QChar(word(q)));
        q += 2;
    }
    // Skip the terminator (or the word after a name cut at maxLen); it must be inside the data.
    if (end - q < 2) return false;
    ident = TResourceIdent(name);
    // p advances only on success; every false return leaves it where it was.
    p = q + 2;
    return true;
}

int StoreResourceIdent(const TResourceIdent& ident, uint8_t*& p, const uint8_t* end, int maxSize)
{
    ATELIER_ASSERT(maxSize > 0);
    auto put = [&p](char16_t ch) {
        p[0] = static_cast<uint8_t>(ch);
        p[1] = static_cast<uint8_t>(ch >> 8);
        p += 2;
    };
    if (IsOrdinalResourceIdent(ident)) {
        ATELIER_ASSERT(end - p >= 4);
        put(ResourceOrdinalMarker);
        put(ResourceIdentOrdinal(ident));
        return 4;
    }
    // maxSize counts the terminator. For maxSize 4, "ABCDE" is stored as "ABC" and a zero, and 8
    // is returned.
    const int count = std::min<int>(maxSize - 1, static_cast<int>(ident.size()));
    ATELIER_ASSERT(end - p >= 2 * (count + 1));
    for (int i = 0; i < count; ++i) put(ident.at(i).unicode());
    put(0);
    return 2 * (count + 1);
}

int ReadResourceIdent(TStream& stream, TResourceIdent& ident, int maxLen, bool stopAtNull)
{
    QString s;
    const int bytes = ReadField<char16_t>(stream, s, maxLen, stopAtNull, true, 0);
    ident = TResourceIdent(s);
    return bytes;
}

int ReadResourceIdentString(TStream& stream, QString& ident, int maxLen, bool stopAtNull)
{
    return ReadField<char16_t>(stream, ident, maxLen, stopAtNull, true, 0);
}

int ReadResourceIdentEx(TStream& stream, TResourceIdent& ident, int maxLen, bool stopAtNull)
{
    QString s;
    // A unit of 0xFF00 at the start is also taken as an ordinal marker and stored as the standard
    // one.
    const int bytes = ReadField<char16_t>(stream, s, maxLen, stopAtNull, true, 0xFF00);
    ident = TResourceIdent(s);
    return bytes;
}

int ReadWideString(TStream& stream, QString& s, int count, bool stopAtNull)
{
    // The marker gets no special meaning here: it is read as a plain character.
    return ReadField<char16_t>(stream, s, count, stopAtNull, false, 0);
}

int ReadAnsiString(TStream& stream, QByteArray& s, int count, bool stopAtNull)
{
    return ReadField<uint8_t>(stream, s, count, stopAtNull, false, 0);
}

int WriteResourceIdent(TStream& stream, const QString& ident, char16_t marker)
{
    // The ident's own two characters are written, marker first, so the marker passed in must match
    // the stored one for the ident to be written as an ordinal.
    if (IsOrdinalResourceIdent(ident, marker)) {
        stream.WriteWord(ident.at(0).unicode());
        stream.WriteWord(ident.at(1).unicode());
        return 4;
    }
    return WriteWideString(stream, ident, true);
}

int WriteWideString(TStream& stream, const QString& s, bool withNull)
{
    QByteArray bytes;
    bytes.reserve((s.size() + 1) * 2);
    for (QChar ch : s) {
        // Each UTF-16 unit goes out low byte first, as ReadField reads it back.
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    if (withNull) bytes.append(2, '\0');
    stream.WriteBytes(bytes);
    return static_cast<int>(bytes.size());
}

int AlignStream(TStream& stream, int position, int alignment)
{
    ATELIER_ASSERT(alignment > 0 && (alignment & (alignment - 1)) == 0);
    // position is the caller's count, which may differ from the stream's position. Position 13
    // with alignment 4 writes three zeros and returns 16.
    while ((position & (alignment - 1)) != 0) {
        stream.WriteByte(0);
        ++position;
    }
    return position;
}

bool MatchSignature(TStream* stream, const QByteArray& signature, const QByteArray& mask, int64_t offset)
{
    ATELIER_ASSERT(mask.size() <= signature.size());
    if (!stream) return false;
    // The stream's position is restored both after the read and when it throws.
    const int64_t saved = stream->Position();
    QByteArray data;
    try {
        stream->SetPosition(offset);
        data = stream->ReadBytes(signature.size());
    } catch (...) {
        stream->SetPosition(saved);
        throw;
    }
    stream->SetPosition(saved);
    // A stream shorter than offset plus the signature's length does not match.
    if (data.size() < signature.size()) return false;
    for (qsizetype i = 0; i < signature.size(); ++i) {
        const uint8_t d = static_cast<uint8_t>(data.at(i));
        const uint8_t s = static_cast<uint8_t>(signature.at(i));
        if (i < mask.size()) {
            const uint8_t m = static_cast<uint8_t>(mask.at(i));
            // Only the mask's bits are compared, so a mask byte of 0 accepts any byte. Bytes past
            // the end of the mask must match exactly.
            if ((d & m) != (s & m)) return false;
        } else if (d != s) {
            return false;
        }
    }
    return true;
}

bool MatchWideSignature(TStream* stream, const QString& text, int64_t offset)
{
    QByteArray signature;
    for (QChar ch : text) {
        signature.append(static_cast<char>(ch.unicode() & 0xFF));
        signature.append(static_cast<char>(ch.unicode() >> 8));
    }
    // An empty mask makes every byte compare exactly.
    return MatchSignature(stream, signature, QByteArray(), offset);
}

void koResources_Initialize()
{
    // Property editors show an ident in the form ResourceIdentToText gives and read it back
    // through TextToResourceIdent.
    RegisterPropertyType(QMetaType::fromType<TResourceIdent>(),
                         {QStringLiteral("TResourceIdent"),
                          [](const QVariant& v) { return ResourceIdentToText(v.value<TResourceIdent>()); },
                          [](const QString& text) { return QVariant::fromValue(TextToResourceIdent(text)); }});
}
