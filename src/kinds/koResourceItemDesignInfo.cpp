/*
 * Decodes a design-information resource. The data starts with a 32-bit entry count. Each entry
 * header holds a type and a name (each an ordinal or a zero-terminated UTF-16 string), a language,
 * and the offset and byte size of that entry's tag list, which lies elsewhere in the data.
 * LoadFromStream lets the base class keep the raw bytes, then walks them with a bounds-checked
 * cursor. It builds TDesignInfoItem entries whose TDesignInfoItemTags own the value and mockup
 * tags. Any read outside the data throws, and a failed decode empties the entries so that none is
 * left half built.
 */
#include "koResourceItemDesignInfo.h"

#include "model/koResources.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

namespace {

const char* const SPrematureEnd = "Premature end of data";
const char* const SMalformedItem = "Malformed resource item";
// A cap in characters, so that data with no terminator raises Malformed rather than building one
// huge string.
constexpr int64_t MaxNameLength = 4096;

[[noreturn]] void PrematureEnd() { throw Exception(QString::fromLatin1(SPrematureEnd)); }
[[noreturn]] void Malformed() { throw Exception(QString::fromLatin1(SMalformedItem)); }

// Reads at a cursor; anything that does not lie whole inside the data is a premature end.
class TDesignInfoCursor {
public:
    // Holds a reference, so the reader must outlive the cursor; in LoadFromStream both are locals
    // of the same call.
    explicit TDesignInfoCursor(const TBinaryReader& AReader) : FReader(AReader) {}
    int64_t Position() const { return FPos; }
    void Seek(int64_t Position)
    {
        // A position equal to the size is accepted: it puts the cursor at the end, and the next
        // read there raises PrematureEnd.
        if (Position < 0 || Position > FReader.Size()) PrematureEnd();
        FPos = Position;
    }
    uint32_t U32()
    {
        const std::optional<uint32_t> v = FReader.TryU32(FPos);
        if (!v) PrematureEnd();
        // The position advances only after a successful read, so a thrown PrematureEnd leaves the
        // cursor at the field's start.
        FPos += 4;
        return *v;
    }
    // UTF-16 characters up to a zero, at most MaxNameLength of them; returns the bytes read.
    QString WideZ(int64_t& Bytes)
    {
        QString s;
        const int64_t start = FPos;
        for (;;) {
            const std::optional<uint16_t> c = FReader.TryU16(FPos);
            if (!c) PrematureEnd();
            FPos += 2;
            if (*c == 0) break;
            // Checked before appending: a string of exactly MaxNameLength characters plus its zero
            // is accepted, and one more non-zero character raises Malformed.
            if (s.size() >= MaxNameLength) Malformed();
            s.append(QChar(*c));
        }
        // Counts the terminator too: "AB" reads 6 bytes.
        Bytes = FPos - start;
        return s;
    }
    TResourceIdent SzOrOrd()
    {
        const std::optional<uint16_t> first = FReader.TryU16(FPos);
        if (!first) PrematureEnd();
        // A 0xFFFF word marks an ordinal, which is the next word; the two words take 4 bytes
        // together.
        if (*first == 0xFFFF) {
            const std::optional<uint16_t> ordinal = FReader.TryU16(FPos + 2);
            if (!ordinal) PrematureEnd();
            FPos += 4;
            return TResourceIdent::FromOrdinal(*ordinal);
        }
        int64_t bytes = 0;
        return TResourceIdent(WideZ(bytes));
    }

private:
    const TBinaryReader& FReader;
    int64_t FPos = 0;
};

} // namespace

const TDesignInfoTag DesignInfoTags[11] = {
    {"LEFTMARGIN", 0x45},
    {"RIGHTMARGIN", 0x47},
    {"TOPMARGIN", 0x405},
    {"BOTTOMMARGIN", 0x407},
    {"VERTGUIDE", 0x41},
    {"HORZGUIDE", 0x401},
    {"VERTGUIDE_PROPORTIONAL", 0x42},
    {"VERTGUIDE_RIGHT", 0x43},
    {"HORZGUIDE_PROPORTIONAL", 0x402},
    {"HORZGUIDE_RIGHT", 0x403},
    {"MOCKUP", DesignInfoMockupTag},
};

QString DesignInfoTagName(uint32_t Tag)
{
    // A linear search in table order; the first matching id wins.
    for (const TDesignInfoTag& tag : DesignInfoTags)
        if (tag.ID == Tag) return QString::fromLatin1(tag.Keyword);
    return {};
}

// TDesignInfoItemTags

TDesignInfoItemTag* TDesignInfoItemTags::Items(int Index) const
{
    if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)].get();
}

// TDesignInfoItem

TDesignInfoItem::TDesignInfoItem(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<TDesignInfoResourceItem>(ACollection), FTags(std::make_unique<TDesignInfoItemTags>())
{
}

TDesignInfoItem::~TDesignInfoItem() = default;

QString TDesignInfoItem::DisplayName() const
{
    return ResourceIdentToString(FName) + QStringLiteral(": ") + ResourceTypeToFriendlyName(FResourceType);
}

// TDesignInfoResourceItem

TDesignInfoResourceItem::TDesignInfoResourceItem(const TResourceIdent& AResName)
    : TCustomResourceItemGeneric(TResourceIdent(QString::fromLatin1(DesignInfoResourceTypeName)), AResName),
      FItems(std::make_unique<TDesignInfoItems>(this))
{
}

TDesignInfoResourceItem::~TDesignInfoResourceItem()
{
    // Updates are locked before the entries are freed, so their removal is not reported while the
    // item is being destroyed.
    LockUpdate();
    FItems.reset();
}

bool TDesignInfoResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    // Matched by the string type name alone; the name and data are not looked at.
    return ResourceType == QLatin1StringView(DesignInfoResourceTypeName);
}

void TDesignInfoResourceItem::Clear()
{
    TUpdateGuard batch(this);
    inherited::Clear();
    FItems->Clear();
}

void TDesignInfoResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TUpdateGuard batch(this);
    // The base class keeps the bytes first; Data() then exposes those kept bytes, and the decode
    // below reads them.
    inherited::LoadFromStream(Stream, Size);
    const TBinaryReader data(reinterpret_cast<const char*>(Data()->Memory()), Data()->Size());
    TDesignInfoCursor at(data);
    TUpdateGuard entries(FItems.get());
    try {
        const uint32_t count = at.U32();
        // next remembers where the following header starts, because reading an entry's tags seeks
        // elsewhere in the data.
        int64_t next = at.Position();
        // Every entry header takes at least 16 bytes, so a count past the data ends at the data.
        for (uint32_t i = 0; i < count; ++i) {
            at.Seek(next);
            const TResourceIdent type = at.SzOrOrd();
            const TResourceIdent name = at.SzOrOrd();
            const uint32_t language = at.U32();
            const uint32_t tagsOffset = at.U32();
            const uint32_t tagsSize = at.U32();
            next = at.Position();
            TDesignInfoItem* entry = FItems->Add();
            entry->FResourceType = type;
            entry->FName = name;
            entry->FLanguage = language;
            // tagsOffset counts from the start of the data, not from the header.
            at.Seek(tagsOffset);
            // A signed count: the last record may run past the tag list's size.
            int64_t remaining = tagsSize;
            // With tagsSize 12, one value record (4 + 8 bytes) leaves 0. A mockup record with the
            // 5-character file name "a.png" takes 4 + 16 + 12 = 32 bytes.
            while (remaining > 0) {
                const uint32_t id = at.U32();
                remaining -= 4;
                if (id == DesignInfoMockupTag) {
                    auto mockup = std::make_unique<TDesignInfoItemMockupTag>();
                    mockup->FEnabled = at.U32() != 0;
                    mockup->FOpacity = at.U32();
                    mockup->FLeft = at.U32();
                    mockup->FTop = at.U32();
                    int64_t nameBytes = 0;
                    mockup->FFilename = at.WideZ(nameBytes);
                    remaining -= 16 + nameBytes;
                    entry->Tags()->Add(std::move(mockup));
                } else {
                    const uint32_t value = at.U32();
                    const uint32_t reserved = at.U32();
                    remaining -= 8;
                    // A value record's second DWORD must be zero.
                    if (reserved != 0) Malformed();
                    entry->Tags()->Add(std::make_unique<TDesignInfoItemValueTag>(id, value));
                }
            }
            // With tagsSize 10, one value record leaves -2, which raises Malformed.
            if (remaining < 0) Malformed();
        }
    } catch (...) {
        // Only the decoded entries are dropped; the raw bytes kept by the base call stay.
        FItems->Clear();
        throw;
    }
}

void koResourceItemDesignInfo_Initialize() { TDesignInfoResourceItem::ClassInfo()->Register(-255); }

void koResourceItemDesignInfo_Finalize() { TDesignInfoResourceItem::ClassInfo()->Unregister(); }
