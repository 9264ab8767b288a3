/*
 * Reads the headers of a Windows PE module (DOS stub pointer, file header, optional header, data
 * directories, section table), maps relative addresses to file offsets, and walks the three-level
 * resource directory into a flat list of resources. It also writes a new module whose resource
 * directory is built from such a list. TResourceReplacer::Run orders that work: BuildTree sorts
 * the resources as the loader searches them, TResourceBlob plans the section's layout, Place puts
 * it in the old section, grows that section and moves what follows it, or appends a new section,
 * and Finish rewrites the headers and checksum. The new file is held in TOutput as pieces that
 * refer to the source bytes, to resource bytes, to bytes made here, or to runs of zeros. Only the
 * pages that are written over are copied, and Join builds one array when a caller needs it.
 */
#include "PEImage.h"

#include "BinaryReader.h"

#include <QHash>
#include <QSet>
#include <QtEndian>
#ifdef __SSE2__
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif
#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace {

// Sizes in bytes of the fixed records read and written here: the DOS header, the COFF file header,
// one section header, the fixed part of a resource directory table, one of its entries, a resource
// data entry and a debug directory entry.
constexpr int64_t DosHeaderSize = 64;
constexpr int64_t FileHeaderSize = 20;
constexpr int64_t SectionHeaderSize = 40;
constexpr int64_t DirectoryTableSize = 16;
constexpr int64_t DirectoryEntrySize = 8;
constexpr int64_t DataEntrySize = 16;
constexpr int64_t DebugEntrySize = 28;
// Parse keeps no more data directories than this, so FDirectories holds at most 16 even when the
// header declares more.
constexpr int MaxDataDirectories = 16;

// File header fields.
constexpr int64_t FhNumberOfSections = 2;
// The symbol count follows at offset 12; SectionLabel reads it as this field plus 4.
constexpr int64_t FhPointerToSymbolTable = 8;
constexpr int64_t FhSizeOfOptionalHeader = 16;
// Optional header fields; the same offsets in PE32 and PE32+ up to the data directory count.
constexpr int64_t OhSizeOfInitializedData = 8;
// Offsets within the optional header. Up to the checksum they are the same in PE32 and PE32+.
constexpr int64_t OhAddressOfEntryPoint = 16;
constexpr int64_t OhSectionAlignment = 32;
constexpr int64_t OhFileAlignment = 36;
constexpr int64_t OhSizeOfImage = 56;
constexpr int64_t OhSizeOfHeaders = 60;
constexpr int64_t OhCheckSum = 64;
// PE32+ widens the image base and the four stack and heap sizes to 8 bytes, so its directory count
// lies 16 bytes later. The directory entries follow straight after the count.
constexpr int64_t OhDirectoryCount32 = 92;
constexpr int64_t OhDirectoryCount64 = 108;

// Section characteristics. Code and execute mark sections that placement never rewrites or moves.
// Discardable marks sections that may be moved. A new resource section gets initialized data and
// read.
constexpr uint32_t ScnCntCode = 0x00000020;
constexpr uint32_t ScnCntInitializedData = 0x00000040;
constexpr uint32_t ScnMemDiscardable = 0x02000000;
constexpr uint32_t ScnMemExecute = 0x20000000;
constexpr uint32_t ScnMemRead = 0x40000000;

// In a resource directory entry this bit marks a named entry in the first word, or a subdirectory
// in the second. In the tree that is written it is set the same way.
constexpr uint32_t HighBit = 0x80000000u;
// Offsets inside the resource directory are 31-bit.
constexpr uint64_t MaxBlobSize = 0x7FFFFFF0u;

// Messages shared by more than one failure or warning below.
const char* const SNoHeaderRoom = "No room in the file header for a new section";
const char* const SNoAddressSpace = "The resources do not fit into the module's address space.";
const char* const SSignatureRemoved =
    "The module's digital signature was removed: it no longer matches the changed file.";

// Upper-case hexadecimal for messages, for example 255 becomes "0xFF".
QString Hex(uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper(); }

// Every failure raised in this file, including those that start as binary read errors, reaches the
// caller as EPEImageError.
[[noreturn]] void Fail(const QString& message) { throw EPEImageError(message); }

// Works for any nonzero alignment. For example, AlignUp(0x1234, 0x200) takes 0x1433 / 0x200 = 10
// and returns 0x1400. Run checks that both of the image's alignments are powers of two before
// layout uses them.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// A power of two has a single set bit, so clearing the lowest set bit leaves zero. For example,
// 0x1000 & 0xFFF is 0. Zero is excluded explicitly.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The loader maps SizeOfRawData when VirtualSize is 0.
uint64_t MappedSize(const TPESection& s) { return s.VirtualSize ? s.VirtualSize : s.SizeOfRawData; }

// Computed in 64 bits, so a pointer and size that add up past 4 GB do not wrap around.
uint64_t RawEnd(const TPESection& s) { return uint64_t(s.PointerToRawData) + s.SizeOfRawData; }

// Finds the first section in table order whose mapped range holds rva, and returns the file offset
// plus the bytes that follow it in the file. Take a section at 0x1000 that maps 0x3000 bytes and
// has 0x400 raw bytes at 0x200. rva 0x1100 gives offset 0x300 with 0x300 available. rva 0x1500
// lies in the zero-filled part and gives false.
bool MapRvaIn(const QList<TPESection>& sections, uint32_t sizeOfHeaders, int64_t dataSize, uint32_t rva,
              int64_t& offset, int64_t& available)
{
    for (const TPESection& s : sections) {
        const uint64_t mapped = MappedSize(s);
        // Written as a difference so that VirtualAddress plus the size cannot overflow 32 bits.
        if (rva < s.VirtualAddress || rva - s.VirtualAddress >= mapped) continue;
        const uint64_t delta = rva - s.VirtualAddress;
        // Beyond the raw data the loader fills zeros; those bytes are not in the file.
        const uint64_t backed = std::min<uint64_t>(mapped, s.SizeOfRawData);
        if (delta >= backed) return false;
        const uint64_t start = uint64_t(s.PointerToRawData) + delta;
        const uint64_t end = std::min<uint64_t>(uint64_t(s.PointerToRawData) + backed, uint64_t(dataSize));
        // True when the section's raw data starts at or beyond the end of the file.
        if (start >= end) return false;
        offset = int64_t(start);
        available = int64_t(end - start);
        return true;
    }
    // The headers are mapped at RVA 0.
    const uint64_t headerEnd = std::min<uint64_t>(sizeOfHeaders, uint64_t(dataSize));
    // Reached only when no section holds rva, so a section mapped at a low address takes
    // precedence over the headers.
    if (rva < headerEnd) {
        offset = rva;
        available = int64_t(headerEnd - rva);
        return true;
    }
    return false;
}

// An identifier as messages show it: an ordinal as its number, a name in quotes.
QString IdentText(const QString& ident)
{
    // Ordinals are stored as the unit 0xFFFF followed by the id. OrdinalIdent(3) is shown as 3,
    // and a name ICON is shown as "ICON" in quotes.
    if (ident.size() == 2 && ident.at(0).unicode() == 0xFFFF) return QString::number(ident.at(1).unicode());
    return QLatin1Char('"') + ident + QLatin1Char('"');
}

// The two-unit form that IdentText, ParseIdent and the resource lists use for numeric ids.
// ParseIdent rejects names that start with 0xFFFF, so a name never reads as an ordinal.
QString OrdinalIdent(uint16_t id)
{
    QString result;
    result.reserve(2);
    result.append(QChar(char16_t(0xFFFF)));
    result.append(QChar(char16_t(id)));
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Reading the resource directory.

// Type, name and language of a resource, hashed: a big module's directory is checked for repeats in one pass.
struct TResourceKey {
    // Each part as it is held in TPEResource: either a name, or the two-unit ordinal form.
    QString Type;
    QString Name;
    uint16_t Language = 0;
    bool operator==(const TResourceKey& Other) const
    {
        return Language == Other.Language && Type == Other.Type && Name == Other.Name;
    }
};

// Lets QSet hash the key: all three parts go into the hash, matching operator==.
size_t qHash(const TResourceKey& Key, size_t Seed = 0) { return qHashMulti(Seed, Key.Type, Key.Name, Key.Language); }

// Walks a resource directory that starts at file offset base and holds limit bytes: type tables,
// then name tables, then language tables, then data entries. Offsets inside the directory are
// relative to its start. Data entries hold image-relative addresses, which are resolved through
// the whole image.
class TDirectoryReader {
public:
    // FDirectory reads relative offsets and reports Base() as its file offset for messages. FWarn
    // is kept by reference, so a reader must not outlive the callback it was given.
    TDirectoryReader(const TPEImage& image, int64_t base, int64_t limit,
                     const std::function<void(const QString&)>& warn, TPEImage::TDataMode mode)
        : FImage(image), FFileSize(image.Data().size()), FDirectory(image.Data().constData() + base, limit, base),
          FWarn(warn), FMode(mode)
    {
    }

    // Produces resources in directory order: named entries before ids at each level, as ReadTable
    // returns them. Every failure throws, so a directory is read whole or not at all.
    QList<TPEResource> Read()
    {
        QList<TPEResource> result;
        // The loader finds one resource per type, name and language; a repeated one is kept once.
        QSet<TResourceKey> seen;
        seen.reserve(256);
        for (const TEntry& type : ReadTable(0, 1)) {
            const QString typeIdent = Ident(type);
            for (const TEntry& name : ReadTable(type.Target, 2)) {
                const QString nameIdent = Ident(name);
                for (const TEntry& language : ReadTable(name.Target, 3)) {
                    // A language must be a 16-bit id, so a named entry at the third level is
                    // passed over without a warning.
                    if (language.Named) continue;
                    // Only the low 16 bits of the entry's name field are kept as the language.
                    const uint16_t languageId = uint16_t(language.NameField);
                    // Comparing the size before and after the insert detects a repeat with a
                    // single lookup.
                    const qsizetype before = seen.size();
                    seen.insert({typeIdent, nameIdent, languageId});
                    if (seen.size() == before) {
                        if (FWarn)
                            FWarn(QStringLiteral("The resource directory entry at offset %1 repeats type %2, name "
                                                 "%3, language %4; only the first one was read.")
                                      .arg(Hex(uint64_t(language.At)), IdentText(typeIdent), IdentText(nameIdent))
                                      .arg(languageId));
                        continue;
                    }
                    TPEResource resource;
                    resource.Type = typeIdent;
                    resource.Name = nameIdent;
                    resource.Language = languageId;
                    ReadDataEntry(language.Target, resource);
                    result.append(std::move(resource));
                }
            }
        }
        return result;
    }

private:
    // One 8-byte directory entry as read from a table, with its own file offset kept for messages.
    struct TEntry {
        bool Named;
        uint32_t NameField;
        // Relative to the directory start, like every offset in FDirectory.
        uint32_t Target; // offset within the directory, subdirectory flag removed
        int64_t At;      // file offset of the entry
    };

    // The file offset of a directory-relative position, formatted for messages.
    QString At(uint64_t relative) const { return Hex(uint64_t(FDirectory.Base()) + relative); }

    // A table is 16 bytes, with its count of named entries at +12 and its count of id entries at
    // +14. Its 8-byte entries follow. At levels 1 and 2 every entry must lead to a subdirectory,
    // and at level 3 to a data entry.
    QList<TEntry> ReadTable(uint32_t relative, int level)
    {
        if (!FDirectory.Has(relative, DirectoryTableSize))
            Fail(QStringLiteral("The resource directory table at offset %1 lies beyond the end of the resource section.")
                     .arg(At(relative)));
        // Each table may be read once. This ends a directory that loops, and it also ends one
        // where two entries lead to the same table.
        if (FVisited.contains(relative))
            Fail(QStringLiteral("The resource directory table at offset %1 is reached a second time "
                                "(the directory loops).")
                     .arg(At(relative)));
        FVisited.insert(relative);
        // The sum of two 16-bit counts is at most 131070, so count times 8 cannot overflow below.
        const uint32_t count = uint32_t(FDirectory.U16(relative + 12, "resource directory table")) +
                               FDirectory.U16(relative + 14, "resource directory table");
        if (!FDirectory.Has(relative + DirectoryTableSize, int64_t(count) * DirectoryEntrySize))
            Fail(QStringLiteral("The resource directory table at offset %1 has %2 entries, which run past the "
                                "end of the resource section.")
                     .arg(At(relative))
                     .arg(count));
        QList<TEntry> entries;
        entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const int64_t at = relative + DirectoryTableSize + int64_t(i) * DirectoryEntrySize;
            const uint32_t nameField = FDirectory.U32(at, "resource directory entry");
            const uint32_t target = FDirectory.U32(at + 4, "resource directory entry");
            const bool isDirectory = (target & HighBit) != 0;
            if (level < 3 && !isDirectory)
                Fail(QStringLiteral("The resource directory entry at offset %1 points to data where a "
                                    "directory belongs (fewer than 3 levels).")
                         .arg(At(uint64_t(at))));
            if (level == 3 && isDirectory)
                Fail(QStringLiteral("The resource directory entry at offset %1 goes deeper than 3 levels.")
                         .arg(At(uint64_t(at))));
            // The high bit is removed from the target so that it can be used directly as an
            // offset.
            entries.append({(nameField & HighBit) != 0, nameField, target & ~HighBit, FDirectory.Base() + at});
        }
        // The enumeration reports named entries before ids even when a file mixes them.
        std::stable_partition(entries.begin(), entries.end(), [](const TEntry& e) { return e.Named; });
        return entries;
    }

    // Ids become the ordinal form. A name is a 16-bit length followed by that many UTF-16 units,
    // with no terminator, at the directory-relative offset held in the low 31 bits of the name
    // field.
    QString Ident(const TEntry& entry) const
    {
        if (!entry.Named) return OrdinalIdent(uint16_t(entry.NameField));
        // The same offset, relative to the directory start, whatever level the entry is at.
        const int64_t relative = entry.NameField & ~HighBit;
        if (!FDirectory.Has(relative, 2))
            Fail(QStringLiteral("The resource name string at offset %1 lies beyond the end of the resource section.")
                     .arg(At(uint64_t(relative))));
        const uint16_t length = FDirectory.U16(relative, "resource name string");
        // The length counts UTF-16 units, so the string takes 2 + 2 * length bytes.
        if (!FDirectory.Has(relative + 2, 2 * int64_t(length)))
            Fail(QStringLiteral("The resource name string at offset %1 (%2 characters) runs past the end of "
                                "the resource section.")
                     .arg(At(uint64_t(relative)))
                     .arg(length));
        QString name(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            name[i] = QChar(char16_t(FDirectory.U16(relative + 2 + 2 * i, "resource name string")));
        return name;
    }

    // A data entry is 16 bytes: RVA, size, code page, and a reserved word. The RVA is
    // image-relative, so it is resolved through the image's sections, not through the directory.
    void ReadDataEntry(uint32_t relative, TPEResource& resource)
    {
        if (!FDirectory.Has(relative, DataEntrySize))
            Fail(QStringLiteral("The resource data entry at offset %1 lies beyond the end of the resource section.")
                     .arg(At(relative)));
        const int64_t at = FDirectory.Base() + relative;
        const uint32_t rva = FDirectory.U32(relative, "resource data entry");
        const uint32_t size = FDirectory.U32(relative + 4, "resource data entry");
        resource.CodePage = FDirectory.U32(relative + 8, "resource data entry");
        // An empty resource keeps empty Data and its code page. Its RVA is never checked.
        if (size == 0) return;
        const int64_t offset = FImage.RvaToOffset(rva, size);
        if (offset < 0)
            Fail(QStringLiteral("The resource data entry at offset %1 points to %2 bytes at relative address %3, "
                                "which lie outside the file's sections.")
                     .arg(Hex(uint64_t(at)))
                     .arg(size)
                     .arg(Hex(rva)));
        // Data shared by several entries (legal, and common for language variants) is read once and the
        // entries share its bytes; the model decodes it once too. Distinct ranges that together hold more
        // than the file would make a small file claim far more memory than it holds (each decoded apart).
        const quint64 key = (quint64(rva) << 32) | size;
        const auto cached = FLoaded.constFind(key);
        // Each distinct range counts once. For a 1 MB file, two entries of 600 KB at nearly the
        // same address add up to 1.2 MB and fail, even though their bytes overlap.
        if (cached == FLoaded.constEnd()) FLoadedBytes += size;
        if (FLoadedBytes > uint64_t(FFileSize))
            Fail(QStringLiteral("The resource data entry at offset %1 (type %2, name %3, language %4) cannot be held: "
                                "its data overlaps that of other entries, and together they hold more bytes than "
                                "the file.")
                     .arg(Hex(uint64_t(at)), IdentText(resource.Type), IdentText(resource.Name))
                     .arg(resource.Language));
        // A repeated range gets the same QByteArray as the entry that first read it, so the
        // entries share its storage.
        if (cached != FLoaded.constEnd()) {
            resource.Data = *cached;
            return;
        }
        // In View mode the bytes point into the image's data without being copied. The image's
        // bytes must then stay alive and unchanged for as long as the resources are used.
        resource.Data = FMode == TPEImage::View
                            ? QByteArray::fromRawData(FImage.Data().constData() + offset, qsizetype(size))
                            : FImage.Data().mid(offset, size);
        FLoaded.insert(key, resource.Data);
    }

    // FImage is a reference: the reader lives only as long as the Resources call that made it.
    const TPEImage& FImage;
    const int64_t FFileSize;
    const TBinaryReader FDirectory;
    const std::function<void(const QString&)>& FWarn;
    const TPEImage::TDataMode FMode;
    // Relative offsets of the tables already read. ReadTable fails on the second visit to any of
    // them.
    QSet<uint32_t> FVisited;
    QHash<quint64, QByteArray> FLoaded;
    // The sum of the sizes of the distinct ranges loaded so far, compared with the file size at
    // each entry.
    uint64_t FLoadedBytes = 0;
};

// ---------------------------------------------------------------------------------------------------
// The new file as pieces.

// A piece of the new file: bytes of the source or of a resource (not writable), bytes made here (writable,
// held by Keep), or Size zeros (no Data).
struct TPiece {
    // Points into the source, into a resource's bytes, or into Keep's buffer. Null means Size
    // zeros.
    const char* Data = nullptr;
    int64_t Size = 0;
    // Owns the bytes for made pieces, and for resource pieces the array that owns them. Copies of
    // a piece share this buffer, so split pieces keep it alive.
    QByteArray Keep;
    // Only made pieces are written through. Write const-casts Data, so any piece of another kind
    // is copied first by MakeWritable.
    bool Writable = false;
};

// Zeros that take no memory: Read fills them, and WordSum skips them.
TPiece ZeroPiece(int64_t size) { return {nullptr, size, {}, false}; }

// Data is taken from the same buffer that Keep then shares, so it stays valid for as long as the
// piece or any copy of it exists.
TPiece MadePiece(QByteArray bytes)
{
    TPiece piece{bytes.constData(), bytes.size(), bytes, true};
    return piece;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The words of 32-byte blocks summed where the processor has AVX2, half the instructions a byte of the 16-byte
// loop below (the saved module's checksum reads every byte written): a word is its low byte plus 256 times its
// high byte, so the sum of every byte plus 255 times that of the high bytes, each summed eight at a time
// into 64-bit lanes. The blocks summed are taken off Bytes and Size.
__attribute__((target("avx2"))) uint64_t WordSumWide(const uint8_t*& Bytes, int64_t& Size)
{
    const uint8_t* bytes = Bytes;
    // Rounded down to whole 32-byte blocks. With Size 100, 96 bytes are summed here and 4 are left
    // to the caller.
    const uint8_t* const end = bytes + Size / 32 * 32;
    const __m256i zero = _mm256_setzero_si256();
    __m256i all = zero, high = zero, all2 = zero, high2 = zero;
    // Two blocks a turn, into lanes of their own.
    for (; end - bytes >= 64; bytes += 64) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        all = _mm256_add_epi64(all, _mm256_sad_epu8(v, zero));
        // A shift of each 16-bit word right by 8 leaves its high byte in the low byte with zero
        // above it, so the sum of absolute differences adds up only the high bytes.
        high = _mm256_add_epi64(high, _mm256_sad_epu8(_mm256_srli_epi16(v, 8), zero));
        all2 = _mm256_add_epi64(all2, _mm256_sad_epu8(w, zero));
        high2 = _mm256_add_epi64(high2, _mm256_sad_epu8(_mm256_srli_epi16(w, 8), zero));
    }
    // One block is left over when the number of blocks is odd.
    if (bytes != end) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        all = _mm256_add_epi64(all, _mm256_sad_epu8(v, zero));
        high = _mm256_add_epi64(high, _mm256_sad_epu8(_mm256_srli_epi16(v, 8), zero));
        bytes += 32;
    }
    all = _mm256_add_epi64(all, all2);
    high = _mm256_add_epi64(high, high2);
    // The caller's pointer and count move past what was summed, so its remaining loops start where
    // this one stopped.
    Size -= bytes - Bytes;
    Bytes = bytes;
    uint64_t a[4], h[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a), all);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), high);
    // A word equals (low + high) + 255 * high. The first sum covers every byte and the second
    // covers the high bytes.
    return a[0] + a[1] + a[2] + a[3] + 255 * (h[0] + h[1] + h[2] + h[3]);
}

// The processor is asked once, and the answer is kept in a function-local static.
bool HasWideWordSum()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The sum of the 16-bit little-endian words of the bytes at file offset `at`; a byte at an odd offset is the
// high byte of its word.
uint64_t WordSumAt(const char* data, int64_t size, int64_t at)
{
    // The sum has no fold, so the sums of consecutive pieces can simply be added. Only the word
    // parity of their file offsets matters.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    uint64_t sum = 0;
    // An odd start puts the first byte in the high half of a word begun by the previous piece. At
    // offset 5 a byte b adds b << 8. The rest then starts on an even offset.
    if (size > 0 && at % 2) {
        sum += uint64_t(bytes[0]) << 8;
        ++bytes;
        --size;
    }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Takes only whole 32-byte blocks. The SSE2 and scalar loops below take what remains.
    if (size >= 32 && HasWideWordSum()) sum += WordSumWide(bytes, size);
#endif
#ifdef __SSE2__
    // A word's value is its low byte plus 256 times its high byte: the low and the high bytes are summed
    // apart, eight at a time into 64-bit lanes that cannot overflow for any file.
    if (size >= 16) {
        const __m128i lowMask = _mm_set1_epi16(0x00FF);
        const __m128i zero = _mm_setzero_si128();
        __m128i low = zero, high = zero;
        for (; size >= 16; bytes += 16, size -= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            // The mask keeps the low byte of each word, so this sum counts the low bytes alone.
            low = _mm_add_epi64(low, _mm_sad_epu8(_mm_and_si128(v, lowMask), zero));
            high = _mm_add_epi64(high, _mm_sad_epu8(_mm_srli_epi16(v, 8), zero));
        }
        uint64_t l[2], h[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h), high);
        // The high bytes are worth 256 each, so their sum is shifted by 8.
        sum += l[0] + l[1] + ((h[0] + h[1]) << 8);
    }
#endif
    // Words summed in 32-bit lanes of 64-bit values, flushed before a lane could overflow.
    while (size >= 8) {
        // Each 64-bit value adds at most 2 * 0xFFFF to a 32-bit lane, and 0x8000 values add at
        // most 0x8000 * 0x1FFFE = 0xFFFF0000, which still fits in the lane.
        const int64_t chunk = std::min<int64_t>(size / 8, 0x8000);
        uint64_t lanes = 0;
        for (int64_t i = 0; i < chunk; ++i) {
            uint64_t v;
            std::memcpy(&v, bytes + 8 * i, 8);
            v = qFromLittleEndian(v);
            // The mask takes words 0 and 2 into the two lanes, and the 16-bit shift brings words 1
            // and 3 under the same mask.
            lanes += (v & 0x0000FFFF0000FFFFull) + ((v >> 16) & 0x0000FFFF0000FFFFull);
        }
        // Both lanes are added into the 64-bit total before the next chunk starts again from zero.
        sum += (lanes & 0xFFFFFFFFu) + (lanes >> 32);
        bytes += 8 * chunk;
        size -= 8 * chunk;
    }
    for (; size >= 2; bytes += 2, size -= 2) sum += uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8);
    // Since the start is even by now, a last odd byte is the low byte of its word.
    if (size) sum += bytes[0];
    return sum;
}

// The new file while it is being made: the source image at first, then pieces replaced, written over,
// appended and cut off. Only the bytes written over are copied, a page around them at a time.
class TOutput {
public:
    // The source's bytes are referred to, not copied, and that piece holds nothing in Keep. The
    // source must therefore outlive this object and the parts it returns.
    explicit TOutput(const QByteArray& source) : FSize(source.size())
    {
        if (!source.isEmpty()) FPieces.push_back({source.constData(), source.size(), {}, false});
    }

    int64_t Size() const { return FSize; }

    // Walks the pieces while tracking each one's start, and copies or zero-fills the overlap with
    // [at, at + count). Bytes asked for past Size() are left as they were in dest.
    void Read(int64_t at, char* dest, int64_t count) const
    {
        int64_t start = 0;
        for (const TPiece& piece : FPieces) {
            const int64_t end = start + piece.Size;
            if (count > 0 && at < end) {
                const int64_t n = std::min(count, end - at);
                if (piece.Data)
                    std::memcpy(dest, piece.Data + (at - start), size_t(n));
                else
                    std::memset(dest, 0, size_t(n));
                dest += n;
                at += n;
                count -= n;
            }
            start = end;
        }
    }

    uint32_t U32(int64_t at) const
    {
        char bytes[4];
        Read(at, bytes, 4);
        return qFromLittleEndian<uint32_t>(bytes);
    }

    // Reads the range into a temporary array and tests every byte.
    bool AllZero(int64_t at, int64_t count) const
    {
        QByteArray bytes(qsizetype(count), Qt::Uninitialized);
        Read(at, bytes.data(), count);
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
    }

    // Each turn makes the piece that holds `at` writable and fills it up to its end. A range over
    // several pieces takes several turns. A null source writes zeros.
    void Write(int64_t at, const char* source, int64_t count)
    {
        while (count > 0) {
            int64_t start = 0;
            const size_t index = MakeWritable(at, start);
            TPiece& piece = FPieces[index];
            const int64_t n = std::min(count, start + piece.Size - at);
            // MakeWritable has made this piece one built here, so writing through its pointer
            // changes only this output's buffer.
            char* dest = const_cast<char*>(piece.Data) + (at - start);
            if (source) {
                std::memcpy(dest, source, size_t(n));
                source += n;
            } else {
                std::memset(dest, 0, size_t(n));
            }
            at += n;
            count -= n;
        }
    }
    void Zero(int64_t at, int64_t count) { Write(at, nullptr, count); }
    void Put16(int64_t at, uint16_t value)
    {
        char bytes[2];
        qToLittleEndian(value, bytes);
        Write(at, bytes, 2);
    }
    void Put32(int64_t at, uint32_t value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        Write(at, bytes, 4);
    }

    // The count bytes at `at` make way for the pieces; what follows moves along.
    void Replace(int64_t at, int64_t count, std::vector<TPiece> pieces)
    {
        const size_t first = SplitAt(at);
        const size_t last = SplitAt(at + count);
        FPieces.erase(FPieces.begin() + qsizetype(first), FPieces.begin() + qsizetype(last));
        int64_t added = 0;
        for (const TPiece& piece : pieces) added += piece.Size;
        // Empty pieces are dropped so that no piece has size zero. SplitAt and MakeWritable rely
        // on every piece covering at least one byte.
        pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const TPiece& p) { return p.Size == 0; }),
                     pieces.end());
        FPieces.insert(FPieces.begin() + qsizetype(first), std::make_move_iterator(pieces.begin()),
                       std::make_move_iterator(pieces.end()));
        FSize += added - count;
    }
    // Replacing nothing at the end adds the pieces after the current last byte.
    void Append(std::vector<TPiece> pieces) { Replace(FSize, 0, std::move(pieces)); }

    // Only shortens the output: a size at or past the end leaves it as it is.
    void Truncate(int64_t size)
    {
        if (size >= FSize) return;
        const size_t first = SplitAt(size);
        FPieces.erase(FPieces.begin() + qsizetype(first), FPieces.end());
        FSize = size;
    }

    // Zero pieces add nothing. Each other piece passes its file offset so that its odd bytes count
    // as high bytes.
    uint64_t WordSum() const
    {
        uint64_t sum = 0;
        int64_t at = 0;
        for (const TPiece& piece : FPieces) {
            if (piece.Data) sum += WordSumAt(piece.Data, piece.Size, at);
            at += piece.Size;
        }
        return sum;
    }

    // The writable flag is dropped. Keep goes along, so made bytes and resource owners live as
    // long as the parts.
    TPEImageParts Parts() const
    {
        TPEImageParts parts;
        parts.Pieces.reserve(FPieces.size());
        for (const TPiece& piece : FPieces) parts.Pieces.push_back({piece.Data, piece.Size, piece.Keep});
        return parts;
    }

private:
    // The index of the piece that starts at `at` (the count of pieces at the end), splitting one.
    size_t SplitAt(int64_t at)
    {
        int64_t start = 0;
        for (size_t i = 0; i < FPieces.size(); ++i) {
            const int64_t size = FPieces[i].Size;
            if (at == start) return i;
            if (at < start + size) {
                TPiece second = FPieces[i];
                second.Data = second.Data ? second.Data + (at - start) : nullptr;
                // The second half keeps the same Keep and Writable, so both halves share one
                // buffer.
                second.Size = start + size - at;
                FPieces[i].Size = at - start;
                FPieces.insert(FPieces.begin() + qsizetype(i) + 1, std::move(second));
                return i + 1;
            }
            start += size;
        }
        return FPieces.size();
    }

    // The index of the writable piece holding `at`, and its start: the page around `at` is copied first when
    // its bytes are not made here.
    size_t MakeWritable(int64_t at, int64_t& pieceStart)
    {
        int64_t start = 0;
        size_t index = 0;
        for (; index < FPieces.size() && at >= start + FPieces[index].Size; ++index) start += FPieces[index].Size;
        // Writes must fall within the output: `at` must be below Size().
        ATELIER_ASSERT(index < FPieces.size());
        if (FPieces[index].Writable) {
            pieceStart = start;
            return index;
        }
        // The page is clipped to the piece, so a copy never takes bytes from a neighbouring piece.
        const int64_t windowStart = std::max(start, at & ~int64_t(0xFFF));
        const int64_t windowEnd = std::min(start + FPieces[index].Size, (at & ~int64_t(0xFFF)) + 0x1000);
        QByteArray bytes(qsizetype(windowEnd - windowStart), '\0');
        if (const char* data = FPieces[index].Data) std::memcpy(bytes.data(), data + (windowStart - start), size_t(bytes.size()));
        Replace(windowStart, windowEnd - windowStart, {MadePiece(bytes)});
        return MakeWritable(at, pieceStart);
    }

    std::vector<TPiece> FPieces;
    int64_t FSize = 0;
};

// ---------------------------------------------------------------------------------------------------
// Building a resource section.

struct TIdent {
    // Ids have IsName false. Names keep both their text and their upper-cased key.
    bool IsName = false;
    uint16_t Id = 0;
    QString Name;
    QString Upper; // the loader's key: each UTF-16 unit upper-cased
};

// Compares raw UTF-16 units as numbers, and a prefix sorts before a longer string. No locale is
// involved.
bool UnitsLess(const QString& a, const QString& b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// The loader binary-searches each table: names first, by their upper-cased units, then ids ascending.
struct TIdentLess {
    // For names "b", "A", "Z" and ids 5 and 2, the order is "A", "b", "Z", 2, 5. Names compare by
    // their upper-cased units.
    bool operator()(const TIdent& a, const TIdent& b) const
    {
        if (a.IsName != b.IsName) return a.IsName;
        if (!a.IsName) return a.Id < b.Id;
        if (UnitsLess(a.Upper, b.Upper)) return true;
        if (UnitsLess(b.Upper, a.Upper)) return false;
        // For "A" and "a", the upper forms are equal, so the raw units decide: 0x41 comes before
        // 0x61 and "A" is first.
        return UnitsLess(a.Name, b.Name); // names differing only in case: keep both, in a fixed order
    }
};

// The ordinal form is recognised first. Names must be non-empty, must not start with 0xFFFF, and
// must fit the 16-bit length field of a directory string.
TIdent ParseIdent(const QString& text, const char* what)
{
    TIdent ident;
    if (text.size() == 2 && text.at(0).unicode() == 0xFFFF) {
        ident.Id = text.at(1).unicode();
        return ident;
    }
    if (text.isEmpty()) Fail(QStringLiteral("A resource %1 is empty.").arg(QLatin1String(what)));
    if (text.at(0).unicode() == 0xFFFF)
        Fail(QStringLiteral("A resource %1 is not a valid identifier.").arg(QLatin1String(what)));
    if (text.size() > 0xFFFF)
        Fail(QStringLiteral("A resource %1 is longer than 65535 characters.").arg(QLatin1String(what)));
    ident.IsName = true;
    ident.Name = text;
    ident.Upper = text;
    // Each unit is upper-cased alone, so surrogate pairs are left as they are.
    for (QChar& c : ident.Upper) c = c.toUpper();
    return ident;
}

// Each language's resource, one of those handed in.
using TLanguageMap = std::map<uint16_t, const TPEResource*>;
using TNameMap = std::map<TIdent, TLanguageMap, TIdentLess>;
using TTypeMap = std::map<TIdent, TNameMap, TIdentLess>;

// The maps hold pointers into resources, so that list must outlive the tree and any TResourceBlob
// made from it. ParseIdent failures are thrown before anything is returned.
TTypeMap BuildTree(const QList<TPEResource>& resources, const std::function<void(const QString&)>& warn)
{
    TTypeMap types;
    for (const TPEResource& r : resources) {
        // operator[] creates the type's and the name's maps on first use, so each type and name
        // appears once, in TIdentLess order.
        TLanguageMap& languages = types[ParseIdent(r.Type, "type")][ParseIdent(r.Name, "name")];
        const auto [at, added] = languages.try_emplace(r.Language, &r);
        if (added) continue;
        // For a repeated type, name and language, the later resource in the list replaces the
        // earlier one.
        at->second = &r;
        if (warn)
            warn(QStringLiteral("The resource %1 %2, language %3, is listed more than once; the last one was "
                                "saved.")
                     .arg(IdentText(r.Type), IdentText(r.Name))
                     .arg(r.Language));
    }
    return types;
}

// The sum of the 16-bit little-endian words of data, which starts on an even file offset; the four bytes
// at skip (relative to data) count as zeros.
uint64_t WordSum(const char* data, int64_t size, int64_t skip)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    uint64_t sum = 0;
    for (int64_t i = 0; i + 1 < size; i += 2) sum += uint32_t(bytes[i]) | (uint32_t(bytes[i + 1]) << 8);
    if (size % 2) sum += bytes[size - 1];
    for (int64_t i = std::max<int64_t>(skip, 0); skip >= 0 && i < skip + 4 && i < size; ++i)
        sum -= uint64_t(bytes[i]) << (i % 2 ? 8 : 0);
    return sum;
}

void Store16(char* p, uint16_t value) { qToLittleEndian(value, p); }
void Store32(char* p, uint32_t value) { qToLittleEndian(value, p); }

// The section contents for a given base RVA; only the data entries' RVAs depend on it. The layout is
// planned first and the bytes written once, straight into the new file.
class TResourceBlob {
public:
    explicit TResourceBlob(const TTypeMap& types) : FTypes(types)
    {
        // The root table, with an entry for each type. The loop adds one name table per type and
        // one language table per name.
        uint64_t tables = DirectoryTableSize + DirectoryEntrySize * types.size();
        uint64_t resourceCount = 0;
        // Equal names share one string. Its offset is set once all tables and entries are counted.
        const auto addString = [this](const TIdent& ident) {
            if (ident.IsName) FStrings.emplace(ident.Name, 0);
        };
        CheckCounts(types);
        for (const auto& [type, names] : types) {
            addString(type);
            tables += DirectoryTableSize + DirectoryEntrySize * names.size();
            CheckCounts(names);
            for (const auto& [name, languages] : names) {
                addString(name);
                // Language tables hold only ids, so their total alone is checked.
                if (languages.size() > 0xFFFF)
                    Fail(QStringLiteral("A resource directory table would hold more than 65535 entries of a kind."));
                tables += DirectoryTableSize + DirectoryEntrySize * languages.size();
                resourceCount += languages.size();
            }
        }
        FEntriesStart = tables;
        // With a single id type, id name and language: tables take 3 * (16 + 8) = 72 bytes, and
        // the data entry ends at 88. A 10-byte resource then ends at AlignUp(98, 8) = 104, which
        // becomes Size().
        uint64_t cursor = FEntriesStart + DataEntrySize * resourceCount;
        for (auto& [text, offset] : FStrings) {
            offset = cursor;
            cursor += 2 + 2 * uint64_t(text.size());
        }
        // Data starts on an 8-byte boundary after the last string.
        cursor = AlignUp(cursor, 8);
        FDataStart = cursor;
        for (const auto& [type, names] : types)
            for (const auto& [name, languages] : names)
                for (const auto& [language, resource] : languages) {
                    const QByteArray& data = resource->Data;
                    // Resources that share their bytes (entries that shared data when read) share them here;
                    // bytes with rows laid over them are the resource's own.
                    if (!data.isEmpty() && !FDataAt.emplace(DataKey(*resource), cursor).second) continue;
                    // Empty data leaves the cursor where it is. Data placed earlier never reaches
                    // this point.
                    cursor = AlignUp(cursor + uint64_t(data.size()), 8);
                    // Checked as the cursor grows, so even a long list of small resources stops at
                    // the limit.
                    if (cursor > MaxBlobSize) Fail(QStringLiteral("The resources are too large for a module."));
                }
        FSize = int64_t(cursor);
    }

    int64_t Size() const { return FSize; }

    // The Size() bytes of the section for base RVA rva: the tables, entries and names made here, then each
    // resource's data as it stands, padded with zeros.
    std::vector<TPiece> Pieces(uint32_t rva) const
    {
        // The section's last byte must still have a 32-bit RVA.
        if (uint64_t(rva) + uint64_t(FSize) > 0xFFFFFFFFu) Fail(QString::fromLatin1(SNoAddressSpace));
        // Tables, data entries and strings are zero-filled up to the data start. Every field not
        // written below, such as a table's time stamp or a language table's named count, stays
        // zero.
        QByteArray head(qsizetype(FDataStart), '\0');
        char* dest = head.data();
        std::vector<TPiece> pieces;
        // Tables breadth first: the root, every name table, every language table.
        uint64_t nextTable = DirectoryTableSize + DirectoryEntrySize * FTypes.size();
        uint64_t nextLanguageTable = nextTable;
        for (const auto& [type, names] : FTypes)
            nextLanguageTable += DirectoryTableSize + DirectoryEntrySize * names.size();
        uint64_t nextEntry = FEntriesStart;
        uint64_t nextData = FDataStart;

        // A named entry points to its string's offset with the high bit set. An id entry holds the
        // id itself.
        const auto nameField = [this](const TIdent& ident) -> uint32_t {
            return ident.IsName ? uint32_t(HighBit | FStrings.at(ident.Name)) : ident.Id;
        };
        const auto writeEntry = [dest](uint64_t slot, uint32_t name, uint32_t target) {
            Store32(dest + slot, name);
            Store32(dest + slot + 4, target);
        };
        WriteTableHeader(dest, 0, FTypes);
        uint64_t typeSlot = DirectoryTableSize;
        for (const auto& [type, names] : FTypes) {
            const uint64_t nameTable = nextTable;
            nextTable += DirectoryTableSize + DirectoryEntrySize * names.size();
            // Type and name entries set the high bit because they lead to subdirectories.
            writeEntry(typeSlot, nameField(type), uint32_t(HighBit | nameTable));
            typeSlot += DirectoryEntrySize;
            WriteTableHeader(dest, nameTable, names);
            uint64_t nameSlot = nameTable + DirectoryTableSize;
            for (const auto& [name, languages] : names) {
                const uint64_t languageTable = nextLanguageTable;
                nextLanguageTable += DirectoryTableSize + DirectoryEntrySize * languages.size();
                writeEntry(nameSlot, nameField(name), uint32_t(HighBit | languageTable));
                nameSlot += DirectoryEntrySize;
                Store16(dest + languageTable + 14, uint16_t(languages.size()));
                uint64_t languageSlot = languageTable + DirectoryTableSize;
                for (const auto& [language, resource] : languages) {
                    const QByteArray& data = resource->Data;
                    // A language entry leads to a data entry, so its high bit stays clear.
                    writeEntry(languageSlot, language, uint32_t(nextEntry));
                    languageSlot += DirectoryEntrySize;
                    // The walk is in the same order as the constructor's, so the first resource
                    // with a given key is met when nextData equals its planned offset. Later ones
                    // get that same offset.
                    const uint64_t at = data.isEmpty() ? nextData : FDataAt.at(DataKey(*resource));
                    // Data entries hold image-relative addresses. At base 0x5000 and offset 88,
                    // the RVA is 0x5058.
                    Store32(dest + nextEntry, uint32_t(at) + rva);
                    Store32(dest + nextEntry + 4, uint32_t(data.size()));
                    nextEntry += DataEntrySize;
                    if (at != nextData) continue; // placed with an earlier resource
                    const uint64_t end = AlignUp(nextData + uint64_t(data.size()), 8);
                    if (!data.isEmpty())
                        ForEachPieceOver(data, resource->Over, [&pieces](const char* Data, qsizetype Size, const QByteArray& Owner) {
                            pieces.push_back({Data, Size, Owner, false});
                        });
                    // Zeros up to the next 8-byte boundary, matching the cursor's alignment in the
                    // constructor.
                    if (end > nextData + uint64_t(data.size()))
                        pieces.push_back(ZeroPiece(int64_t(end - nextData - uint64_t(data.size()))));
                    nextData = end;
                }
            }
        }
        // Strings are written as a 16-bit length followed by the UTF-16 units, with no terminator.
        for (const auto& [text, offset] : FStrings) {
            Store16(dest + offset, uint16_t(text.size()));
            for (qsizetype i = 0; i < text.size(); ++i) Store16(dest + offset + 2 + 2 * i, text.at(i).unicode());
        }
        // The head holds the tables, entries and strings, and comes first in the section.
        pieces.insert(pieces.begin(), MadePiece(head));
        return pieces;
    }

private:
    // A table counts its named entries and its ids in 16 bits each; 65536 languages cannot occur in
    // practice but ids 0..65535 could.
    template <typename Map>
    static void CheckCounts(const Map& entries)
    {
        const auto named = std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.first.IsName; });
        if (named > 0xFFFF || entries.size() - size_t(named) > 0xFFFF)
            Fail(QStringLiteral("A resource directory table would hold more than 65535 entries of a kind."));
    }

    // Named entries are counted at +12 and ids at +14. The maps already order named entries before
    // ids.
    template <typename Map>
    static void WriteTableHeader(char* dest, uint64_t table, const Map& entries)
    {
        const auto named = std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.first.IsName; });
        Store16(dest + table + 12, uint16_t(named));
        Store16(dest + table + 14, uint16_t(entries.size() - size_t(named)));
    }

    // The bytes a resource is written with: its data, else (rows laid over it) the resource itself.
    static std::pair<const void*, qsizetype> DataKey(const TPEResource& Resource)
    {
        if (!Resource.Over.empty()) return {&Resource, -1};
        return {Resource.Data.constData(), Resource.Data.size()};
    }

    // The tree the blob was planned from. Pieces reads it again, so the tree must outlive the
    // blob.
    const TTypeMap& FTypes;
    // Sorted by exact text, and offsets are assigned in that order.
    std::map<QString, uint64_t> FStrings; // exact text -> offset, shared by equal names
    std::map<std::pair<const void*, qsizetype>, uint64_t> FDataAt; // resource bytes -> offset
    uint64_t FEntriesStart = 0;
    uint64_t FDataStart = 0;
    int64_t FSize = 0;
};

// ---------------------------------------------------------------------------------------------------
// Replacing the resources of an image.

class TResourceReplacer {
public:
    // FImage parses the source and throws on bad headers. FOut starts as the whole source.
    // FSections is a working copy that Finish writes back into the section table.
    TResourceReplacer(const QByteArray& image, const std::function<void(const QString&)>& warn)
        : FImage(image), FOut(image), FSections(FImage.Sections()), FWarn(warn)
    {
    }

    // Builds the tree and checks the image before it writes anything. The blob is built before
    // DropCertificate, so resources that are too large fail before the warning that the signature
    // was removed.
    TPEImageParts Run(const QList<TPEResource>& resources)
    {
        const TTypeMap types = BuildTree(resources, FWarn);
        const TPEDataDirectory old = FImage.DataDirectory(TPEImage::ddResource);
        const bool hadDirectory = old.VirtualAddress != 0;
        // Without a directory, without resources and with a zero size entry, the source is
        // returned as it is, and even the checksum is not recomputed.
        if (!hadDirectory && types.empty() && old.Size == 0) return FOut.Parts(); // nothing changes
        // Every way of laying the image out below aligns sections and sizes.
        if (!IsPowerOfTwo(FImage.SectionAlignment()) || !IsPowerOfTwo(FImage.FileAlignment()) ||
            FImage.FileAlignment() > 0x10000)
            Fail(QStringLiteral("The optional header at offset %1 has an invalid section or file alignment "
                                "(%2, %3).")
                     .arg(Hex(uint64_t(FImage.OptionalHeaderOffset())), Hex(FImage.SectionAlignment()),
                          Hex(FImage.FileAlignment())));
        // Runs before any layout choice: sections or a directory inside the headers would be cut
        // off or overwritten when the headers are rewritten.
        CheckHeadersApart(hadDirectory ? old.VirtualAddress : 0);
        CheckSectionsApart();
        // There is no directory to empty, only a nonzero size to clear.
        if (!hadDirectory && types.empty()) {
            DropCertificate();
            SetDirectory(TPEImage::ddResource, 0, 0);
            return Finish();
        }
        if (FImage.NumberOfDataDirectories() <= TPEImage::ddResource)
            Fail(QStringLiteral("The optional header at offset %1 has no entry for a resource directory.")
                     .arg(Hex(uint64_t(FImage.OptionalHeaderOffset()))));
        const TResourceBlob blob(types);

        DropCertificate();

        // -1 also covers a directory inside a section that other data shares. That case gets a new
        // section unless the directory is emptied in place.
        const int own = hadDirectory ? OwnSection(old.VirtualAddress) : -1;
        // An emptied directory inside a foreign section stays there: only its root is cleared.
        if (!(types.empty() && own < 0 && EmptyInPlace(old.VirtualAddress))) Place(own, blob);
        return Finish();
    }

private:
    // Tried in order: a new section when there is no section of its own, a rewrite in place when
    // the blob fits, growth with the following sections moved, and otherwise the old section left
    // behind and a new one appended.
    void Place(int own, const TResourceBlob& blob)
    {
        if (own < 0) return AppendSection(blob);
        if (FitsInPlace(own, blob)) return WriteInPlace(own, blob);
        if (MovableAfter(own)) return GrowAndMoveUp(own, blob);
        // Tools that find resources by section name must not take the old, unreferenced copy for them.
        if (FSections[own].Name.startsWith(".rsrc")) FSections[own].Name = QByteArray(".oldrsrc", 8);
        AppendSection(blob);
    }

    // A file range [Start, End) that moved by Delta bytes. Finish uses it for file offsets held in
    // headers and debug entries.
    struct TMove {
        uint64_t Start, End;
        int64_t Delta;
    };

    // The headers are rewritten in place and sections are grown or moved by truncating the file at their
    // data: data lying in the headers would be cut off or overwritten.
    void CheckHeadersApart(uint32_t directoryRva) const
    {
        const uint64_t tableEnd = uint64_t(FImage.SectionTableOffset()) + SectionHeaderSize * FSections.size();
        for (qsizetype i = 0; i < FSections.size(); ++i) {
            const TPESection& s = FSections[i];
            if (s.SizeOfRawData && s.PointerToRawData < tableEnd)
                Fail(QStringLiteral("The data of section %1 at offset %2 lies inside the headers, which end at "
                                    "offset %3.")
                         .arg(SectionLabel(i), Hex(s.PointerToRawData), Hex(tableEnd)));
        }
        if (!directoryRva) return;
        // A directory inside any section's mapped range is fine here. Placement decides what to do
        // with it later.
        for (const TPESection& s : FSections)
            if (directoryRva >= s.VirtualAddress && directoryRva - s.VirtualAddress < MappedSize(s)) return;
        if (directoryRva < FImage.SizeOfHeaders())
            Fail(QStringLiteral("The module's resource directory, at relative address %1, lies inside the file headers.")
                     .arg(Hex(directoryRva)));
    }

    // "name" in quotes, or the section's number in the table when it has none.
    QString SectionLabel(qsizetype index) const { return FImage.SectionLabel(index); }

    // Placement reasons about sections by address; overlapping ones would make that meaningless.
    void CheckSectionsApart() const
    {
        QList<const TPESection*> byAddress;
        for (const TPESection& s : FSections) byAddress.append(&s);
        std::sort(byAddress.begin(), byAddress.end(),
                  [](const TPESection* a, const TPESection* b) { return a->VirtualAddress < b->VirtualAddress; });
        for (qsizetype i = 1; i < byAddress.size(); ++i)
            if (uint64_t(byAddress[i - 1]->VirtualAddress) + MappedSize(*byAddress[i - 1]) >
                byAddress[i]->VirtualAddress)
                Fail(QStringLiteral("The sections at relative addresses %1 and %2 overlap.")
                         .arg(Hex(byAddress[i - 1]->VirtualAddress), Hex(byAddress[i]->VirtualAddress)));
    }

    int64_t Opt(int64_t field) const { return FImage.OptionalHeaderOffset() + field; }
    // Each directory is an 8-byte RVA followed by a size.
    int64_t DirectoryField(int index) const { return FImage.DataDirectoryOffset() + 8 * index; }

    // Does nothing when the header has no entry at that index, so a short directory list is never
    // written past its end.
    void SetDirectory(int index, uint32_t rva, uint32_t size)
    {
        if (index >= FImage.NumberOfDataDirectories()) return;
        FOut.Put32(DirectoryField(index), rva);
        FOut.Put32(DirectoryField(index) + 4, size);
    }

    // The end of the highest raw data, but never less than the end of the headers.
    uint64_t SectionsRawEnd() const
    {
        uint64_t end = FImage.SizeOfHeaders();
        for (const TPESection& s : FSections)
            if (s.SizeOfRawData) end = std::max(end, RawEnd(s));
        return end;
    }

    // Any change breaks an Authenticode signature, so the certificate table goes, and with it its bytes
    // when they end the file.
    void DropCertificate()
    {
        const TPEDataDirectory cert = FImage.DataDirectory(TPEImage::ddSecurity);
        if (cert.VirtualAddress == 0 && cert.Size == 0) return;
        const uint64_t start = cert.VirtualAddress;
        const uint64_t end = start + cert.Size;
        if (start >= SectionsRawEnd() && end <= uint64_t(FOut.Size()) && uint64_t(FOut.Size()) - end < 8)
            FOut.Truncate(int64_t(start));
        SetDirectory(TPEImage::ddSecurity, 0, 0);
        if (FWarn) FWarn(QString::fromLatin1(SSignatureRemoved));
    }

    // Computed once: placement asks for every section.
    const QList<TPEDataDirectory>& OtherDirectoryRanges() const
    {
        if (!FRangesKnown) {
            FRanges = FindOtherDirectoryRanges();
            FRangesKnown = true;
        }
        return FRanges;
    }

    // The ranges of the other directories that have an address. It also adds each debug entry's
    // mapped data: size at +16 and address at +20 of a 28-byte entry. Entries are read only when
    // the whole debug directory lies in the file.
    QList<TPEDataDirectory> FindOtherDirectoryRanges() const
    {
        static const int others[] = {TPEImage::ddExport, TPEImage::ddImport, TPEImage::ddException,
                                     TPEImage::ddBaseReloc, TPEImage::ddDebug, TPEImage::ddTLS,
                                     TPEImage::ddLoadConfig, TPEImage::ddIAT, TPEImage::ddDelayImport,
                                     TPEImage::ddCLR};
        QList<TPEDataDirectory> ranges;
        for (int index : others) {
            const TPEDataDirectory d = FImage.DataDirectory(index);
            if (d.VirtualAddress) ranges.append(d);
        }
        // Debug data mapped into the image counts as well.
        const TPEDataDirectory debug = FImage.DataDirectory(TPEImage::ddDebug);
        const int64_t at = debug.VirtualAddress ? FImage.RvaToOffset(debug.VirtualAddress, debug.Size) : -1;
        if (at >= 0)
            for (int64_t e = at; e + DebugEntrySize <= at + debug.Size; e += DebugEntrySize) {
                const uint32_t size = FIn.U32(e + 16, "debug directory entry");
                const uint32_t rva = FIn.U32(e + 20, "debug directory entry");
                if (rva) ranges.append({rva, size});
            }
        return ranges;
    }

    // True when the section holds nothing the rest of the image refers to by address.
    bool HoldsNothingElse(const TPESection& s) const
    {
        if (s.Characteristics & (ScnCntCode | ScnMemExecute)) return false;
        const uint64_t start = s.VirtualAddress;
        const uint64_t end = start + MappedSize(s);
        for (const TPEDataDirectory& d : OtherDirectoryRanges()) {
            const uint64_t dEnd = uint64_t(d.VirtualAddress) + std::max<uint32_t>(d.Size, 1);
            if (d.VirtualAddress < end && dEnd > start) return false;
        }
        const uint32_t entry = FImage.AddressOfEntryPoint();
        if (entry && entry >= start && entry < end) return false;
        return RawEnd(s) <= uint64_t(FOut.Size());
    }

    // The section the resource directory may be rewritten in: it starts there and holds nothing else.
    int OwnSection(uint32_t rva) const
    {
        for (int i = 0; i < FSections.size(); ++i) {
            const TPESection& s = FSections[i];
            if (s.VirtualAddress == rva && MappedSize(s) > 0) return HoldsNothingElse(s) ? i : -1;
        }
        return -1;
    }

    // Section indexes by ascending address, computed once.
    const QList<int>& ByAddress()
    {
        if (FByAddress.size() != FSections.size()) {
            FByAddress.clear();
            for (int i = 0; i < FSections.size(); ++i) FByAddress.append(i);
            std::stable_sort(FByAddress.begin(), FByAddress.end(), [this](int a, int b) {
                return FSections[a].VirtualAddress < FSections[b].VirtualAddress;
            });
        }
        return FByAddress;
    }

    // The section mapped next above index, or -1 when it is the highest.
    int NextByAddress(int index)
    {
        const QList<int>& order = ByAddress();
        const auto at = std::find(order.begin(), order.end(), index);
        return at + 1 < order.end() ? *(at + 1) : -1;
    }

    // The blob must fit in the section's raw data and, in memory, end at or before the next
    // section. A section at 0x5000 with 0x1000 raw bytes, a 0xC00-byte blob and the next section
    // at 0x6000 fits.
    bool FitsInPlace(int index, const TResourceBlob& blob)
    {
        const TPESection& s = FSections[index];
        if (blob.Size() > int64_t(s.SizeOfRawData)) return false;
        const int next = NextByAddress(index);
        return next < 0 || uint64_t(s.VirtualAddress) + uint64_t(blob.Size()) <= FSections[next].VirtualAddress;
    }

    // True when the resource section at `index` can grow by moving everything after it up, in memory and in
    // the file: every section after it in memory can be placed anywhere (the loader may drop it, nothing
    // refers to it by address but the base relocation directory, which moves along, and no base relocation
    // patches it), and no other section's data lies after its data in the file.
    bool MovableAfter(int index)
    {
        const TPESection& s = FSections[index];
        const QList<int>& order = ByAddress();
        const qsizetype position = order.indexOf(index);
        if (position + 1 == order.size()) return RawEnd(s) <= uint64_t(FOut.Size()) && NothingAfterInFile(index, {});
        // The sections after it cover one range of addresses.
        const uint64_t low = FSections[order[position + 1]].VirtualAddress;
        uint64_t high = low;
        QSet<int> followers;
        for (qsizetype i = position + 1; i < order.size(); ++i) {
            const TPESection& t = FSections[order[i]];
            // Every section above it must be discardable and not code.
            if (!(t.Characteristics & ScnMemDiscardable) || (t.Characteristics & (ScnCntCode | ScnMemExecute)))
                return false;
            // Their data must come after the resource section's data and lie wholly in the file,
            // so that it can move up as one block.
            if (t.SizeOfRawData && (t.PointerToRawData < RawEnd(s) || RawEnd(t) > uint64_t(FOut.Size()))) return false;
            high = std::max(high, uint64_t(t.VirtualAddress) + MappedSize(t));
            followers.insert(order[i]);
        }
        const TPEDataDirectory relocs = FImage.DataDirectory(TPEImage::ddBaseReloc);
        // Base relocations that live in the moving range move along, provided one section holds
        // them whole.
        const bool relocsInside = relocs.VirtualAddress >= low && relocs.VirtualAddress < high;
        if (relocsInside && !SectionHolds(relocs)) return false;
        for (const TPEDataDirectory& d : OtherDirectoryRanges()) {
            // The relocation directory itself is skipped here, since it moves along.
            if (relocsInside && d.VirtualAddress == relocs.VirtualAddress && d.Size == relocs.Size) continue;
            const uint64_t dEnd = uint64_t(d.VirtualAddress) + std::max<uint32_t>(d.Size, 1);
            if (d.VirtualAddress < high && dEnd > low) return false;
        }
        const uint32_t entry = FImage.AddressOfEntryPoint();
        if (entry && entry >= low && entry < high) return false;
        return NothingAfterInFile(index, followers) && !Relocated(low, high);
    }

    // True when one section holds the whole range.
    bool SectionHolds(const TPEDataDirectory& range) const
    {
        for (const TPESection& t : FSections)
            if (range.VirtualAddress >= t.VirtualAddress &&
                uint64_t(range.VirtualAddress) + range.Size <= uint64_t(t.VirtualAddress) + MappedSize(t))
                return true;
        return false;
    }

    // Sections other than index and the followers must end their data at or before the start of
    // index's data.
    bool NothingAfterInFile(int index, const QSet<int>& followers) const
    {
        for (int i = 0; i < FSections.size(); ++i)
            if (i != index && !followers.contains(i) && FSections[i].SizeOfRawData &&
                RawEnd(FSections[i]) > FSections[index].PointerToRawData)
                return false;
        return true;
    }

    // True when a base relocation block patches a page in [low, high).
    bool Relocated(uint64_t low, uint64_t high) const
    {
        const TPEDataDirectory relocs = FImage.DataDirectory(TPEImage::ddBaseReloc);
        int64_t at = 0;
        int64_t available = 0;
        if (!relocs.VirtualAddress ||
            !MapRvaIn(FImage.Sections(), FImage.SizeOfHeaders(), FImage.Data().size(), relocs.VirtualAddress, at,
                      available))
            return false;
        // The walk is limited to the directory's size and to the bytes the file actually holds
        // there.
        const TBinaryReader blocks = FIn.Sub(at, std::min<int64_t>(relocs.Size, available), "base relocations");
        for (int64_t block = 0; blocks.Has(block, 8);) {
            const uint32_t page = blocks.U32(block, "base relocation block");
            const uint32_t size = blocks.U32(block + 4, "base relocation block");
            // For the range [0x8000, 0x9000), a block for page 0x7000 does not patch it (0x8000 is
            // not above 0x8000), while one for page 0x8000 does.
            if (uint64_t(page) + 0x1000 > low && page < high) return true;
            if (size < 8) break;
            block += AlignUp(size, 4);
        }
        return false;
    }

    // Zeroing the 16-byte root leaves a table with no entries. The directory then covers just that
    // root. The result is false when the root is not in the file.
    bool EmptyInPlace(uint32_t rva)
    {
        const int64_t at = FImage.RvaToOffset(rva, DirectoryTableSize);
        if (at < 0 || at + DirectoryTableSize > FOut.Size()) return false;
        FOut.Zero(at, DirectoryTableSize);
        SetDirectory(TPEImage::ddResource, rva, uint32_t(DirectoryTableSize));
        return true;
    }

    // The raw pointer and raw size stay the same. The blob is padded with zeros to the old raw
    // size, and VirtualSize becomes the blob's size.
    void WriteInPlace(int index, const TResourceBlob& blob)
    {
        TPESection& s = FSections[index];
        std::vector<TPiece> pieces = blob.Pieces(s.VirtualAddress);
        pieces.push_back(ZeroPiece(int64_t(s.SizeOfRawData) - blob.Size()));
        FOut.Replace(s.PointerToRawData, s.SizeOfRawData, std::move(pieces));
        s.VirtualSize = uint32_t(blob.Size());
        // The loader wants no gap before the next section; the rest of the section maps as zeros.
        const int next = NextByAddress(index);
        // At VirtualAddress 0x5000, a 0x300-byte blob and alignment 0x1000 reach 0x6000. With the
        // next section at 0x8000, VirtualSize becomes 0x3000.
        if (next >= 0 && AlignUp(uint64_t(s.VirtualAddress) + s.VirtualSize, FImage.SectionAlignment()) <
                             FSections[next].VirtualAddress)
            s.VirtualSize = FSections[next].VirtualAddress - s.VirtualAddress;
        SetDirectory(TPEImage::ddResource, s.VirtualAddress, uint32_t(blob.Size()));
    }

    // Raw pointers and sizes are 32-bit, so the file cannot pass 4 GB.
    void CheckFileSize(uint64_t size) const
    {
        if (size > 0xFFFFFFFFu) Fail(QStringLiteral("The module would grow beyond 4 GB."));
    }

    // The resource section takes the room it needs; what follows it in memory and in the file (sections, the
    // overlay) moves up by whole alignment units, keeping its own layout.
    void GrowAndMoveUp(int index, const TResourceBlob& blob)
    {
        TPESection& s = FSections[index];
        const uint64_t fileAlignment = FImage.FileAlignment();
        const uint64_t rawSize = AlignUp(uint64_t(blob.Size()), fileAlignment);
        const uint64_t tail = std::min<uint64_t>(RawEnd(s), uint64_t(FOut.Size()));
        const uint64_t needed = uint64_t(s.PointerToRawData) + rawSize;
        const uint64_t rawDelta = needed > tail ? AlignUp(needed - tail, fileAlignment) : 0;
        const uint64_t tailSize = uint64_t(FOut.Size()) - tail;
        CheckFileSize(tail + rawDelta + tailSize);

        const QList<int>& order = ByAddress();
        const qsizetype position = order.indexOf(index);
        uint64_t vaDelta = 0;
        if (position + 1 < order.size()) {
            const uint32_t first = FSections[order[position + 1]].VirtualAddress;
            // With the section at 0x5000, a 0x1900-byte blob and alignment 0x1000, wanted is
            // 0x7000. A follower at 0x6000 then moves up by 0x1000.
            const uint64_t wanted = AlignUp(uint64_t(s.VirtualAddress) + uint64_t(blob.Size()), FImage.SectionAlignment());
            vaDelta = wanted > first ? AlignUp(wanted - first, FImage.SectionAlignment()) : 0;
            const TPESection& last = FSections[order.last()];
            if (uint64_t(last.VirtualAddress) + vaDelta + MappedSize(last) > 0xFFFFFFFFu)
                Fail(QString::fromLatin1(SNoAddressSpace));
        }
        // What follows the section in the file moves up with it.
        if (rawDelta) FMoves.append({tail, uint64_t(FOut.Size()), int64_t(rawDelta)});
        std::vector<TPiece> pieces = blob.Pieces(s.VirtualAddress);
        pieces.push_back(ZeroPiece(int64_t(tail + rawDelta - s.PointerToRawData) - blob.Size()));
        // Replacing up to the tail with more bytes shifts everything after it by rawDelta.
        FOut.Replace(s.PointerToRawData, int64_t(tail - s.PointerToRawData), std::move(pieces));
        s.VirtualSize = uint32_t(blob.Size());
        s.SizeOfRawData = uint32_t(tail + rawDelta - s.PointerToRawData);

        const TPEDataDirectory relocs = FImage.DataDirectory(TPEImage::ddBaseReloc);
        for (qsizetype i = position + 1; i < order.size(); ++i) {
            TPESection& t = FSections[order[i]];
            // Tested against the follower's old address, before it moves. That is why the test
            // comes before the move in this loop.
            if (relocs.VirtualAddress >= t.VirtualAddress && relocs.VirtualAddress - t.VirtualAddress < MappedSize(t))
                SetDirectory(TPEImage::ddBaseReloc, uint32_t(relocs.VirtualAddress + vaDelta), relocs.Size);
            t.VirtualAddress = uint32_t(t.VirtualAddress + vaDelta);
            // A section without raw data keeps a pointer of zero.
            if (t.SizeOfRawData) t.PointerToRawData = uint32_t(t.PointerToRawData + rawDelta);
        }
        // The loader wants no gap before the next section; the rest of the section maps as zeros.
        if (position + 1 < order.size()) {
            // The follower's address already includes vaDelta.
            const uint32_t next = FSections[order[position + 1]].VirtualAddress;
            if (AlignUp(uint64_t(s.VirtualAddress) + s.VirtualSize, FImage.SectionAlignment()) < next)
                s.VirtualSize = next - s.VirtualAddress;
        }
        SetDirectory(TPEImage::ddResource, s.VirtualAddress, uint32_t(blob.Size()));
    }

    // 40 zero bytes after the section table, inside the headers and before any section's data.
    bool HeaderRoom()
    {
        const int64_t tableEnd = FImage.SectionTableOffset() + SectionHeaderSize * FSections.size();
        uint64_t limit = std::min<uint64_t>(FImage.SizeOfHeaders(), uint64_t(FOut.Size()));
        for (const TPESection& s : FSections)
            if (s.SizeOfRawData) limit = std::min<uint64_t>(limit, s.PointerToRawData);
        if (uint64_t(tableEnd + SectionHeaderSize) > limit) return false;
        const auto isFree = [&] { return FOut.AllZero(tableEnd, SectionHeaderSize); };
        if (isFree()) return true;
        // Bound imports usually sit right after the section table; the loader does without them.
        const TPEDataDirectory bound = FImage.DataDirectory(TPEImage::ddBoundImport);
        // In the headers an RVA equals its file offset, because the headers are mapped at 0.
        if (bound.VirtualAddress < uint64_t(tableEnd) || bound.VirtualAddress >= limit) return false;
        const uint64_t boundEnd = std::min<uint64_t>(uint64_t(bound.VirtualAddress) + bound.Size, limit);
        FOut.Zero(bound.VirtualAddress, int64_t(boundEnd - bound.VirtualAddress));
        SetDirectory(TPEImage::ddBoundImport, 0, 0);
        return isFree();
    }

    // The new section's data goes at the end of the file, where in a file cut short other sections say
    // their data lies: they keep the bytes the file holds (up to its end, padded to the file alignment),
    // the rest maps as zeros, as it would have been read.
    void TrimSectionsCutShort()
    {
        const uint64_t size = uint64_t(FOut.Size());
        qsizetype first = -1, count = 0;
        for (qsizetype i = 0; i < FSections.size(); ++i) {
            TPESection& s = FSections[i];
            if (!s.SizeOfRawData || RawEnd(s) <= size) continue;
            if (first < 0) first = i;
            ++count;
            const uint64_t held = s.PointerToRawData < size ? AlignUp(size - s.PointerToRawData, FImage.FileAlignment()) : 0;
            s.SizeOfRawData = uint32_t(std::min<uint64_t>(held, s.SizeOfRawData));
            // A section whose data lies wholly past the end keeps no raw data and no pointer.
            if (!s.SizeOfRawData) s.PointerToRawData = 0;
        }
        if (first < 0 || !FWarn) return;
        FWarn(QStringLiteral("The file ends at offset %1, before the data of section %2%3 does: the new resource "
                             "section follows the end of the file, and %4 now hold%5 only the bytes the file has.")
                  .arg(Hex(size), SectionLabel(first),
                       count > 1 ? QStringLiteral(" and %1 more").arg(count - 1) : QString(),
                       count > 1 ? QStringLiteral("they") : QStringLiteral("it"),
                       count > 1 ? QString() : QStringLiteral("s")));
    }

    // The order matters. HeaderRoom may clear bound imports. The trim runs before the raw offset
    // is taken. The file is padded to the alignment, then the blob and its padding are appended.
    // The new header is added to FSections and written by Finish.
    void AppendSection(const TResourceBlob& blob)
    {
        // NumberOfSections is a 16-bit field.
        if (FSections.size() >= 0xFFFF || !HeaderRoom()) Fail(QString::fromLatin1(SNoHeaderRoom));
        uint64_t end = FImage.SizeOfHeaders();
        for (const TPESection& s : FSections) end = std::max(end, uint64_t(s.VirtualAddress) + MappedSize(s));
        // The new section goes above the highest mapped address, aligned to the section alignment.
        const uint64_t rva = AlignUp(end, FImage.SectionAlignment());
        if (rva + uint64_t(blob.Size()) > 0xFFFFFFFFu) Fail(QString::fromLatin1(SNoAddressSpace));
        const uint64_t rawSize = AlignUp(uint64_t(blob.Size()), FImage.FileAlignment());
        TrimSectionsCutShort();
        const uint64_t raw = AlignUp(uint64_t(FOut.Size()), FImage.FileAlignment());
        CheckFileSize(raw + rawSize);
        std::vector<TPiece> pieces = blob.Pieces(uint32_t(rva));
        pieces.insert(pieces.begin(), ZeroPiece(int64_t(raw) - FOut.Size()));
        pieces.push_back(ZeroPiece(int64_t(rawSize) - blob.Size()));
        FOut.Append(std::move(pieces));
        TPESection section;
        // ".rsrc" padded with zeros to the 8 bytes of the name field.
        section.Name = QByteArray(".rsrc\0\0\0", 8);
        section.VirtualSize = uint32_t(blob.Size());
        section.VirtualAddress = uint32_t(rva);
        section.SizeOfRawData = uint32_t(rawSize);
        section.PointerToRawData = uint32_t(raw);
        section.Characteristics = ScnCntInitializedData | ScnMemRead;
        FSections.append(section);
        SetDirectory(TPEImage::ddResource, uint32_t(rva), uint32_t(blob.Size()));
    }

    // An offset inside a moved range is shifted by that range's Delta. Offsets outside every range
    // stay as they are.
    uint32_t Moved(uint32_t offset) const
    {
        for (const TMove& m : FMoves)
            if (offset >= m.Start && offset < m.End) return uint32_t(int64_t(offset) + m.Delta);
        return offset;
    }

    // Moves file offsets that point into moved bytes, writes the section table, moves debug data
    // pointers, then sets the section count, SizeOfImage and SizeOfInitializedData. The checksum
    // comes last, because it covers every byte before it.
    TPEImageParts Finish()
    {
        const int64_t fileHeader = FImage.FileHeaderOffset();
        if (!FMoves.isEmpty()) {
            // Read from the source: the file header has not been written yet at this point.
            const uint32_t symbols = FIn.U32(fileHeader + FhPointerToSymbolTable, "file header");
            if (symbols) FOut.Put32(fileHeader + FhPointerToSymbolTable, Moved(symbols));
            for (TPESection& s : FSections) {
                if (s.PointerToRelocations) s.PointerToRelocations = Moved(s.PointerToRelocations);
                if (s.PointerToLinenumbers) s.PointerToLinenumbers = Moved(s.PointerToLinenumbers);
            }
        }
        WriteSectionTable();
        if (!FMoves.isEmpty()) MoveDebugData();

        FOut.Put16(fileHeader + FhNumberOfSections, uint16_t(FSections.size()));
        uint64_t imageEnd = FImage.SizeOfHeaders();
        // Linkers differ in what they count as initialized data (code sections, debug sections): the
        // field moves by what the sections gained or lost, so a rewrite in place leaves it as it was.
        int64_t initialized = FIn.U32(Opt(OhSizeOfInitializedData), "optional header");
        for (const TPESection& s : FSections) {
            imageEnd = std::max(imageEnd, uint64_t(s.VirtualAddress) + MappedSize(s));
            if (s.Characteristics & ScnCntInitializedData) initialized += s.SizeOfRawData;
        }
        for (const TPESection& s : FImage.Sections())
            if (s.Characteristics & ScnCntInitializedData) initialized -= s.SizeOfRawData;
        FOut.Put32(Opt(OhSizeOfImage), uint32_t(AlignUp(imageEnd, FImage.SectionAlignment())));
        FOut.Put32(Opt(OhSizeOfInitializedData), uint32_t(std::clamp<int64_t>(initialized, 0, 0xFFFFFFFF)));
        // A zero checksum is left at zero.
        if (FImage.CheckSum() != 0) {
            // The checksum field counts as zero.
            FOut.Put32(Opt(OhCheckSum), 0);
            // The sum is folded to 16 bits, then the file size is added. For example, 0x2FFFF
            // folds to 0x10001 and then to 0x2.
            uint64_t sum = FOut.WordSum();
            while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
            FOut.Put32(Opt(OhCheckSum), uint32_t(sum) + uint32_t(FOut.Size()));
        }
        return FOut.Parts();
    }

    // Every header is rewritten in table order into its 40-byte slot. An appended section lands in
    // the slot that HeaderRoom checked.
    void WriteSectionTable()
    {
        for (int i = 0; i < FSections.size(); ++i) {
            const TPESection& s = FSections[i];
            const int64_t at = FImage.SectionTableOffset() + SectionHeaderSize * i;
            FOut.Write(at, s.Name.constData(), 8);
            FOut.Put32(at + 8, s.VirtualSize);
            FOut.Put32(at + 12, s.VirtualAddress);
            FOut.Put32(at + 16, s.SizeOfRawData);
            FOut.Put32(at + 20, s.PointerToRawData);
            FOut.Put32(at + 24, s.PointerToRelocations);
            FOut.Put32(at + 28, s.PointerToLinenumbers);
            FOut.Put16(at + 32, s.NumberOfRelocations);
            FOut.Put16(at + 34, s.NumberOfLinenumbers);
            FOut.Put32(at + 36, s.Characteristics);
        }
    }

    // Debug entries give the file offset of their data too; data in the overlay moved with it.
    void MoveDebugData()
    {
        const TPEDataDirectory debug = FImage.DataDirectory(TPEImage::ddDebug);
        int64_t at = 0;
        int64_t available = 0;
        if (!debug.VirtualAddress ||
            !MapRvaIn(FSections, FImage.SizeOfHeaders(), FOut.Size(), debug.VirtualAddress, at, available))
            return;
        const int64_t end = at + std::min<int64_t>(debug.Size, available);
        for (int64_t e = at; e + DebugEntrySize <= end; e += DebugEntrySize) {
            const uint32_t pointer = FOut.U32(e + 24);
            if (pointer) FOut.Put32(e + 24, Moved(pointer));
        }
    }

    // The source, parsed once and never changed.
    const TPEImage FImage;
    // Reads the source bytes, used for values the output may already have changed.
    const TBinaryReader FIn{FImage.Data()};
    TOutput FOut;
    // The section headers as they will be written, edited by placement.
    QList<TPESection> FSections;
    QList<TMove> FMoves;
    QList<int> FByAddress;
    mutable QList<TPEDataDirectory> FRanges;
    mutable bool FRangesKnown = false;
    // A reference to the caller's callback. An empty function gives no warnings.
    const std::function<void(const QString&)>& FWarn;
};

} // namespace

// ---------------------------------------------------------------------------------------------------

bool TPEImage::IsPEImage(const QByteArray& data)
{
    // Checks only the "MZ" mark and the PE signature that the field at 0x3C points to. It never
    // parses the headers or throws.
    const TBinaryReader file(data);
    if (data.size() < DosHeaderSize || data.at(0) != 'M' || data.at(1) != 'Z') return false;
    const uint32_t offset = file.U32(0x3C, "DOS header");
    return file.Has(offset, 4) && std::memcmp(data.constData() + offset, "PE\0\0", 4) == 0;
}

// Parse runs at construction, so an image that exists has readable headers and section table.
TPEImage::TPEImage(const QByteArray& data) : FData(data)
{
    try {
        Parse();
    } catch (const EBinaryReadError& e) {
        // The checks below come first; this keeps the error's class should one be missing.
        Fail(e.Message());
    }
}

// The order matters: each step reads fields whose place the step before it found. First the DOS
// header, then the signature, file header, optional header, directories, and finally the section
// table.
void TPEImage::Parse()
{
    const TBinaryReader file(FData);
    const int64_t size = file.Size();
    if (size < DosHeaderSize)
        Fail(QStringLiteral("The file is too small for a DOS header (%1 bytes).").arg(size));
    if (FData.at(0) != 'M' || FData.at(1) != 'Z') Fail(QStringLiteral("The file is not a Windows module: it does not start with \"MZ\"."));
    const uint32_t peOffset = file.U32(0x3C, "DOS header");
    if (!file.Has(peOffset, 4 + FileHeaderSize))
        Fail(QStringLiteral("The DOS header (field at offset 0x3C) points to a PE header at offset %1, beyond "
                            "the end of the file (%2 bytes).")
                 .arg(Hex(peOffset))
                 .arg(size));
    if (std::memcmp(FData.constData() + peOffset, "PE\0\0", 4) != 0)
        Fail(QStringLiteral("The file is not a Windows module: there is no PE signature at offset %1, where its "
                            "DOS header points.").arg(Hex(peOffset)));

    // The file header follows the 4-byte signature.
    FFileHeaderOffset = int64_t(peOffset) + 4;
    FMachine = file.U16(FFileHeaderOffset, "file header");
    const uint16_t sectionCount = file.U16(FFileHeaderOffset + FhNumberOfSections, "file header");
    const uint16_t optionalSize = file.U16(FFileHeaderOffset + FhSizeOfOptionalHeader, "file header");
    FOptionalHeaderOffset = FFileHeaderOffset + FileHeaderSize;
    const QString optionalAt = Hex(uint64_t(FOptionalHeaderOffset));
    if (!file.Has(FOptionalHeaderOffset, optionalSize))
        Fail(QStringLiteral("The optional header at offset %1 (%2 bytes) runs past the end of the file.")
                 .arg(optionalAt)
                 .arg(optionalSize));
    if (optionalSize < 2)
        Fail(QStringLiteral("The optional header at offset %1 is missing (%2 bytes).")
                 .arg(optionalAt)
                 .arg(optionalSize));
    const TBinaryReader optional = file.Sub(FOptionalHeaderOffset, optionalSize, "optional header");
    const uint16_t magic = optional.U16(0, "optional header");
    // 0x20B marks PE32+ and 0x10B marks PE32. Any other value fails.
    if (magic == 0x20B)
        FIs64 = true;
    else if (magic != 0x10B)
        Fail(QStringLiteral("The optional header at offset %1 is of an unknown kind (magic number %2); modules "
                            "have PE32 or PE32+ headers.")
                 .arg(optionalAt, Hex(magic)));
    const int64_t countField = FIs64 ? OhDirectoryCount64 : OhDirectoryCount32;
    // The count field and its 4 bytes must lie inside the declared optional header.
    if (optionalSize < countField + 4)
        Fail(QStringLiteral("The optional header at offset %1 is too small (%2 bytes) for a %3 header.")
                 .arg(optionalAt)
                 .arg(optionalSize)
                 .arg(FIs64 ? QStringLiteral("PE32+") : QStringLiteral("PE32")));
    const uint32_t directoryCount = optional.U32(countField, "optional header");
    // A 224-byte PE32 header has room for (224 - 92 - 4) / 8 = 16 directories, and a 240-byte
    // PE32+ header for (240 - 108 - 4) / 8 = 16.
    const uint32_t directoryRoom = uint32_t((optionalSize - countField - 4) / 8);
    if (directoryCount > directoryRoom)
        Fail(QStringLiteral("The optional header at offset %1 declares %2 data directories but has room for %3.")
                 .arg(optionalAt)
                 .arg(directoryCount)
                 .arg(directoryRoom));
    FNumberOfDirectories = int(std::min<uint32_t>(directoryCount, MaxDataDirectories));
    FDataDirectoryOffset = FOptionalHeaderOffset + countField + 4;
    for (int i = 0; i < FNumberOfDirectories; ++i)
        FDirectories[i] = {optional.U32(countField + 4 + 8 * i, "data directory"),
                           optional.U32(countField + 8 + 8 * i, "data directory")};
    FSectionAlignment = optional.U32(OhSectionAlignment, "optional header");
    FFileAlignment = optional.U32(OhFileAlignment, "optional header");
    FSizeOfImage = optional.U32(OhSizeOfImage, "optional header");
    FSizeOfHeaders = optional.U32(OhSizeOfHeaders, "optional header");
    FCheckSum = optional.U32(OhCheckSum, "optional header");
    FAddressOfEntryPoint = optional.U32(OhAddressOfEntryPoint, "optional header");

    // The section table starts at the declared optional header size, whatever the magic number.
    FSectionTableOffset = FOptionalHeaderOffset + optionalSize;
    if (!file.Has(FSectionTableOffset, SectionHeaderSize * sectionCount))
        Fail(QStringLiteral("The section table at offset %1 (%2 sections) runs past the end of the file.")
                 .arg(Hex(uint64_t(FSectionTableOffset)))
                 .arg(sectionCount));
    FSections.reserve(sectionCount);
    TBinaryReader table = file.Sub(FSectionTableOffset, SectionHeaderSize * sectionCount, "section table");
    for (int i = 0; i < sectionCount; ++i) {
        TPESection s;
        s.Name = table.ReadBytes(8, "section header");
        s.VirtualSize = table.ReadU32("section header");
        s.VirtualAddress = table.ReadU32("section header");
        s.SizeOfRawData = table.ReadU32("section header");
        s.PointerToRawData = table.ReadU32("section header");
        s.PointerToRelocations = table.ReadU32("section header");
        s.PointerToLinenumbers = table.ReadU32("section header");
        s.NumberOfRelocations = table.ReadU16("section header");
        s.NumberOfLinenumbers = table.ReadU16("section header");
        s.Characteristics = table.ReadU32("section header");
        FSections.append(s);
    }
}

// A name of the form "/n" refers to the string table at offset n. With the symbol table at S and C
// symbols, the name is read at S + 18 * C + n. Without a usable string table the name is shown as
// written. An empty name gets the section's number.
QString TPEImage::SectionLabel(qsizetype index) const
{
    const QByteArray& raw = FSections[index].Name;
    QString name = QString::fromLatin1(raw.constData(), qstrnlen(raw.constData(), size_t(raw.size())));
    if (name.size() > 1 && name.startsWith(QLatin1Char('/'))) {
        // The string table follows the symbol table (18 bytes a symbol); its first 4 bytes are its size.
        const TBinaryReader file(FData);
        bool ok = false;
        const uint32_t offset = name.mid(1).toUInt(&ok);
        const uint32_t symbols = file.TryU32(FFileHeaderOffset + FhPointerToSymbolTable).value_or(0);
        const uint32_t count = file.TryU32(FFileHeaderOffset + FhPointerToSymbolTable + 4).value_or(0);
        const int64_t at = int64_t(symbols) + 18 * int64_t(count) + offset;
        // Offsets below 4 would fall in the table's size field.
        if (ok && symbols && offset >= 4 && file.Has(at, 0)) {
            // Names are short; a table without a zero there is not read to its end.
            const TBinaryReader window(FData.constData() + at, std::min<int64_t>(256, file.Size() - at), at);
            if (const auto text = window.TryAnsiZ(0); text && !text->isEmpty()) name = QString::fromUtf8(*text);
        }
    }
    // The third section, unnamed, is shown as "3 (unnamed)".
    return name.isEmpty() ? QStringLiteral("%1 (unnamed)").arg(index + 1) : QLatin1Char('"') + name + QLatin1Char('"');
}

// Sections whose raw data runs past the end of the file, by index. Sections without raw data never
// count.
QList<qsizetype> TPEImage::SectionsCutShort() const
{
    QList<qsizetype> result;
    for (qsizetype i = 0; i < FSections.size(); ++i)
        if (FSections[i].SizeOfRawData && RawEnd(FSections[i]) > uint64_t(FData.size())) result.append(i);
    return result;
}

// Empty when no section is cut short. Otherwise it names the first such section and counts the
// rest.
QString TPEImage::CutShortWarning() const
{
    const QList<qsizetype> cut = SectionsCutShort();
    if (cut.isEmpty()) return {};
    const TPESection& first = FSections[cut.first()];
    QString text = QStringLiteral("The file is cut short: it ends at offset %1, before the end of section %2, whose "
                                  "data runs from offset %3 to %4")
                       .arg(Hex(uint64_t(FData.size())), SectionLabel(cut.first()), Hex(first.PointerToRawData),
                            Hex(RawEnd(first)));
    if (cut.size() > 1)
        text += cut.size() == 2 ? QStringLiteral(" (1 more section runs past it too)")
                                : QStringLiteral(" (%1 more sections run past it too)").arg(cut.size() - 1);
    return text + QStringLiteral(". What the file holds is read, and a save keeps it.");
}

// An index out of range gives an all-zero entry, so callers test VirtualAddress to see whether a
// directory is present.
TPEDataDirectory TPEImage::DataDirectory(int index) const
{
    if (index < 0 || index >= FNumberOfDirectories) return {};
    return FDirectories[index];
}

bool TPEImage::MapRva(uint32_t rva, int64_t& offset, int64_t& available) const
{
    return MapRvaIn(FSections, FSizeOfHeaders, FData.size(), rva, offset, available);
}

// -1 when rva is not backed by the file or fewer than size bytes follow it. A size of 0 fits at
// any mapped address.
int64_t TPEImage::RvaToOffset(uint32_t rva, uint32_t size) const
{
    int64_t offset = 0;
    int64_t available = 0;
    if (!MapRva(rva, offset, available) || int64_t(size) > available) return -1;
    return offset;
}

// Returns no resources when there is no directory. The reader may read from the directory start to
// the end of that section's raw data in the file. Read errors surface as EPEImageError.
QList<TPEResource> TPEImage::Resources(const std::function<void(const QString&)>& warn, TDataMode mode) const
{
    const TPEDataDirectory directory = DataDirectory(ddResource);
    if (directory.VirtualAddress == 0) return {};
    int64_t base = 0;
    int64_t available = 0;
    if (!MapRva(directory.VirtualAddress, base, available))
        Fail(QStringLiteral("The module's resource directory, at relative address %1, lies outside the file's sections.")
                 .arg(Hex(directory.VirtualAddress)));
    try {
        return TDirectoryReader(*this, base, available, warn, mode).Read();
    } catch (const EBinaryReadError& e) {
        Fail(e.Message());
    }
}

// Works on a whole file in one array, with the four bytes at checkSumOffset counted as zeros.
// Finish instead zeroes the field in the output before summing.
uint32_t TPEImage::ComputeCheckSum(const QByteArray& data, int64_t checkSumOffset)
{
    // A sum of 16-bit words folded once at the end equals one folded at every step.
    uint64_t sum = WordSum(data.constData(), data.size(), checkSumOffset);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum) + uint32_t(data.size());
}

int64_t TPEImageParts::Size() const
{
    int64_t size = 0;
    for (const TPEImagePiece& piece : Pieces) size += piece.Size;
    return size;
}

// One array of exactly Size() bytes. Zero pieces are filled with zeros, and every other piece is
// copied.
QByteArray TPEImageParts::Join() const
{
    QByteArray bytes(qsizetype(Size()), Qt::Uninitialized);
    char* at = bytes.data();
    for (const TPEImagePiece& piece : Pieces) {
        if (piece.Data)
            std::memcpy(at, piece.Data, size_t(piece.Size));
        else
            std::memset(at, 0, size_t(piece.Size));
        at += piece.Size;
    }
    return bytes;
}

// The parts may refer to image's bytes and to the resources' bytes, so those must outlive the
// parts.
TPEImageParts ReplacePEResourcesInParts(const QByteArray& image, const QList<TPEResource>& resources,
                                        const std::function<void(const QString&)>& warn)
{
    return TResourceReplacer(image, warn).Run(resources);
}

// The same result joined into a single array, which holds its bytes on its own.
QByteArray ReplacePEResources(const QByteArray& image, const QList<TPEResource>& resources,
                              const std::function<void(const QString&)>& warn)
{
    return ReplacePEResourcesInParts(image, resources, warn).Join();
}
