/*
 * Tests the PE reader TPEImage and the resource writer ReplacePEResources on PE32 and PE32+
 * modules. Most tests build modules in memory: TImage::Build lays out headers, data directories,
 * sections and an overlay at fixed offsets, and MinimalDirectory, TreeDirectory or hand-placed
 * tables supply resource directories whose offsets the expected messages quote. They cover
 * recognition, header and directory errors, RVA mapping, duplicate and shared data, table order,
 * in-place rewrites, moved or appended sections, checksums and certificate removal. PEInterop
 * compiles real modules once per suite with the mingw tool chains and checks the rewritten ones
 * with llvm-readobj, objdump and wine, skipping when a tool is absent.
 */
#include "platform/PEImage.h"

#include "PeerTools.h"
#include "platform/QStringPrinter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// Little-endian reads and writes at a byte offset; they do no range check, so every caller keeps
// the offset and its 2 or 4 bytes inside the array.
uint16_t Get16(const QByteArray& d, qsizetype at) { return qFromLittleEndian<uint16_t>(d.constData() + at); }
uint32_t Get32(const QByteArray& d, qsizetype at) { return qFromLittleEndian<uint32_t>(d.constData() + at); }
void Put16(QByteArray& d, qsizetype at, uint16_t v) { qToLittleEndian(v, d.data() + at); }
void Put32(QByteArray& d, qsizetype at, uint32_t v) { qToLittleEndian(v, d.data() + at); }

// Rounds up to a multiple: AlignUp(0x5C, 0x200) = 0x200, AlignUp(0x200, 0x200) stays 0x200,
// AlignUp(0x3001, 0x1000) = 0x4000.
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// An id is spelled as two UTF-16 units, 0xFFFF and then the number, so Ord(10) and the name "10"
// differ; IdentText turns it back into "#10" for messages.
QString Ord(uint16_t id)
{
    QString result;
    result.append(QChar(char16_t(0xFFFF)));
    result.append(QChar(char16_t(id)));
    return result;
}

TPEResource Res(const QString& type, const QString& name, uint16_t language, const QByteArray& data)
{
    TPEResource r;
    r.Type = type;
    r.Name = name;
    r.Language = language;
    r.Data = data;
    return r;
}

QString IdentText(const QString& ident)
{
    // Only the exact two-unit Ord shape counts as an id; anything else, including the three-unit
    // text the identifier test rejects, prints as it stands.
    if (ident.size() == 2 && ident.at(0).unicode() == 0xFFFF) return QStringLiteral("#%1").arg(ident.at(1).unicode());
    return ident;
}

// One line per resource, readable in a failure message; the data as size and digest.
QString Line(const QString& type, const QString& name, uint16_t language, const QByteArray& data)
{
    // A resource of type 10, name CONFIG, language 0x409 and 11 bytes prints as "#10/CONFIG/1033
    // 11 bytes" and then twelve hex digits of its MD5, so differing data shows without dumping it.
    return QStringLiteral("%1/%2/%3 %4 bytes %5")
        .arg(IdentText(type), IdentText(name))
        .arg(language)
        .arg(data.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().left(12)));
}

// Keeps the list order, so equal Describe results mean the same resources in the same order;
// Sorted drops the order where only the set matters.
QStringList Describe(const QList<TPEResource>& resources)
{
    QStringList lines;
    for (const TPEResource& r : resources) lines.append(Line(r.Type, r.Name, r.Language, r.Data));
    return lines;
}

QStringList Sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

template <typename F>
QString ErrorOf(F&& action)
{
    // Only EPEImageError is caught; any other exception escapes and fails the test. "<no error>"
    // contains none of the expected messages, so a missing error fails the contains checks.
    try {
        action();
    } catch (const EPEImageError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

QByteArray DirectoryBytes(const TPEImage& image, int index)
{
    const TPEDataDirectory d = image.DataDirectory(index);
    // RvaToOffset gives a negative offset when the file does not hold the whole range, and the
    // marker then takes the place of the bytes.
    const int64_t at = image.RvaToOffset(d.VirtualAddress, d.Size);
    return at < 0 ? QByteArray("<unmapped>") : image.Data().mid(at, d.Size);
}

// The checksum written out longhand: a plain sum of the 16-bit words, folded once at the end.
uint32_t ReferenceCheckSum(QByteArray data, qsizetype field)
{
    const auto length = uint32_t(data.size());
    // The checksum field itself counts as zero, whatever it held.
    for (int i = 0; i < 4; ++i) data[field + i] = 0;
    // An odd length gets a zero byte, so the last byte becomes the low half of a final word; the
    // length added at the end is the one taken before padding.
    if (data.size() % 2) data.append('\0');
    uint64_t sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 2) sum += Get16(data, i);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // The file length is added last: the two bytes 01 02 give the word 0x0201 and a checksum of
    // 0x0201 + 2.
    return uint32_t(sum) + length;
}

// ---------------------------------------------------------------------------------------------------
// Images made in memory: DOS header, PE header at 0x80, the optional header at 0x98, 16 data directories,
// sections laid out from SizeOfHeaders in file order, 0x1000 / 0x200 alignment.

constexpr qsizetype PeOffset = 0x80;
// The optional header follows the 4-byte signature and the 20-byte file header: 0x80 + 24 = 0x98,
// the offset the error messages name.
constexpr qsizetype OptionalHeader = PeOffset + 24;

// A section as Build lays it out: Raw is padded to 0x200 in the file, VirtualSize is written as
// given, and the default Characteristics carry the 0x40 bit that Build counts as initialized data.
struct TSection {
    QByteArray Name;
    uint32_t VirtualAddress = 0;
    uint32_t VirtualSize = 0;
    QByteArray Raw;
    uint32_t Characteristics = 0x40000040;
};

// The layout an image is built from; Directories maps a data-directory index to its RVA and size,
// and Overlay is appended after the last section's raw data.
struct TImage {
    bool Is64 = true;
    uint32_t SizeOfHeaders = 0x400;
    uint32_t CheckSum = 0;
    QList<TSection> Sections;
    std::map<int, std::pair<uint32_t, uint32_t>> Directories;
    QByteArray Overlay;

    // Directories start 112 bytes into a PE32+ optional header and 96 bytes into a PE32 one, 8
    // bytes each: index 0 of a PE32+ image sits at 0x98 + 112 = 0x108.
    qsizetype DirectoryField(int index) const { return OptionalHeader + (Is64 ? 112 : 96) + 8 * index; }
    // The section table follows the 16 directories: 0x98 + 240 = 0x188 for PE32+ and 0x98 + 224 =
    // 0x178 for PE32; each section header takes 40 bytes.
    qsizetype SectionTable() const { return OptionalHeader + (Is64 ? 240 : 224); }
    qsizetype SectionTableEnd() const { return SectionTable() + 40 * Sections.size(); }

    QByteArray Build() const
    {
        // The headers are zero-filled up to SizeOfHeaders, so every field not written below reads
        // as zero and the room after the section table is free.
        QByteArray image(SizeOfHeaders, '\0');
        image[0] = 'M';
        image[1] = 'Z';
        // The DOS header's pointer at 0x3C sends readers to the PE signature at PeOffset.
        Put32(image, 0x3C, PeOffset);
        image.replace(PeOffset, 4, QByteArray("PE\0\0", 4));
        // The machine value and the optional-header magic written below go together, 0x8664 with
        // 0x20B for PE32+ and 0x14C with 0x10B for PE32, as the header tests read them back.
        Put16(image, PeOffset + 4, Is64 ? 0x8664 : 0x14C);
        Put16(image, PeOffset + 6, uint16_t(Sections.size()));
        // The declared optional-header size is exactly the room up to the section table.
        Put16(image, PeOffset + 20, Is64 ? 240 : 224);
        Put16(image, PeOffset + 22, 0x0102);
        Put16(image, OptionalHeader, Is64 ? 0x20B : 0x10B);
        // Section alignment 0x1000 and file alignment 0x200, the pair the alignment error quotes
        // in that order.
        Put32(image, OptionalHeader + 32, 0x1000);
        Put32(image, OptionalHeader + 36, 0x200);
        Put32(image, OptionalHeader + 60, SizeOfHeaders);
        // The checksum is written as given, never computed; tests set 1 so that the writer
        // recomputes it and 0 to see it left alone.
        Put32(image, OptionalHeader + 64, CheckSum);
        Put16(image, OptionalHeader + 68, 3);
        // 16 directories are declared, at +108 in PE32+ and at +92 in PE32; tests overwrite this
        // count to declare fewer or more.
        Put32(image, OptionalHeader + (Is64 ? 108 : 92), 16);
        for (const auto& [index, directory] : Directories) {
            Put32(image, DirectoryField(index), directory.first);
            Put32(image, DirectoryField(index) + 4, directory.second);
        }
        // imageEnd starts past the header page, so an image without sections still has SizeOfImage
        // 0x1000.
        uint32_t imageEnd = 0x1000;
        uint32_t initialized = 0;
        for (qsizetype i = 0; i < Sections.size(); ++i) {
            const TSection& s = Sections[i];
            const qsizetype at = SectionTable() + 40 * i;
            image.replace(at, s.Name.size(), s.Name);
            QByteArray raw = s.Raw;
            // Raw data is padded to the file alignment: a 0x5C-byte directory takes 0x200 bytes in
            // the file.
            raw.resize(AlignUp(uint32_t(raw.size()), 0x200), '\0');
            Put32(image, at + 8, s.VirtualSize);
            Put32(image, at + 12, s.VirtualAddress);
            Put32(image, at + 16, uint32_t(raw.size()));
            // Each section's data goes at the current end of the image, so sections lie in list
            // order right after the headers: with SizeOfHeaders 0x400 the first starts at 0x400
            // and the next at 0x600 if the first took 0x200. An empty Raw gets pointer 0.
            Put32(image, at + 20, raw.isEmpty() ? 0 : uint32_t(image.size()));
            Put32(image, at + 36, s.Characteristics);
            image += raw;
            // The initialized-data count sums the padded raw sizes of sections with the 0x40 bit.
            if (s.Characteristics & 0x40) initialized += uint32_t(raw.size());
            // VirtualSize 0 counts as one byte so the section still takes a page: VA 0x3000 gives
            // AlignUp(0x3001, 0x1000) = 0x4000.
            imageEnd = std::max(imageEnd, AlignUp(s.VirtualAddress + std::max<uint32_t>(s.VirtualSize, 1), 0x1000));
        }
        Put32(image, OptionalHeader + 8, initialized);
        Put32(image, OptionalHeader + 56, imageEnd);
        // The overlay follows unaligned, so its offset is the built size minus its length, as
        // MovesFileOffsetsIntoMovedData computes it.
        return image + Overlay;
    }
};

// A resource directory for a section at `va`, offsets relative to its start:
//   0x00 root table, one id entry (10)        -> 0x18
//   0x18 name table, one id entry (1)         -> 0x30
//   0x30 language table, one id entry (0x409) -> data entry 0x48
//   0x48 data entry: RVA va + 0x58, 4 bytes, code page 1252
//   0x58 "abcd"
QByteArray MinimalDirectory(uint32_t va)
{
    // Each table is a 16-byte header, with the named count at +12 and the id count at +14,
    // followed by 8-byte entries of name and then target.
    QByteArray d(0x5C, '\0');
    Put16(d, 0x0E, 1);
    Put32(d, 0x10, 10);
    // The top bit of a target marks a subdirectory offset; the language entry's target 0x48 has it
    // clear and so names a data entry.
    Put32(d, 0x14, 0x80000018);
    Put16(d, 0x18 + 0x0E, 1);
    Put32(d, 0x28, 1);
    Put32(d, 0x2C, 0x80000030);
    Put16(d, 0x30 + 0x0E, 1);
    Put32(d, 0x40, 0x409);
    Put32(d, 0x44, 0x48);
    // The data RVA is va + 0x58, the place of "abcd" in a section that starts at va. Callers pass
    // the RVA where the directory itself lies, such as 0x1020 when it sits 0x20 bytes into a
    // section at 0x1000.
    Put32(d, 0x48, va + 0x58);
    Put32(d, 0x4C, 4);
    Put32(d, 0x50, 1252);
    d.replace(0x58, 4, "abcd");
    return d;
}

// A directory laid out table by table exactly as the nodes say, repeats and all; ids only. Tables come
// depth first from offset 0, then each data entry followed by its data.
struct TNode {
    uint32_t Id;
    QList<TNode> Children; // none at the language level
    QByteArray Data;
};

QByteArray TreeDirectory(uint32_t va, const QList<TNode>& types)
{
    QByteArray d;
    QList<std::pair<qsizetype, QByteArray>> leaves; // entry slot, data
    // A std::function so that the lambda can call itself; it returns the table's offset, which the
    // parent stores with the top bit set.
    std::function<qsizetype(const QList<TNode>&, int)> table = [&](const QList<TNode>& nodes, int level) {
        const qsizetype at = d.size();
        // Resizing zero-fills the new table, leaving its characteristics, time stamp, version and
        // named count zero; only ids are written.
        d.resize(at + 16 + 8 * nodes.size(), '\0');
        Put16(d, at + 14, uint16_t(nodes.size()));
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const qsizetype slot = at + 16 + 8 * i;
            Put32(d, slot, nodes[i].Id);
            // At the language level the slot's target is left for the loop below, since data
            // entries are placed only after all tables.
            if (level == 3) {
                leaves.append({slot, nodes[i].Data});
                continue;
            }
            // The child table is appended at once, so tables come depth first: the root at 0, then
            // the first type's name table, then its language table, and only then the next type's
            // tables.
            const qsizetype child = table(nodes[i].Children, level + 1);
            Put32(d, slot + 4, 0x80000000u | uint32_t(child));
        }
        return at;
    };
    table(types, 1);
    // Data entries follow the tables in leaf order, each 16 bytes long and followed directly by
    // its data, then padded to 8 so that the next entry is aligned.
    for (const auto& [slot, data] : leaves) {
        const qsizetype entry = d.size();
        Put32(d, slot + 4, uint32_t(entry));
        d.resize(entry + 16, '\0');
        // The data lies right after its entry, so its RVA is va + entry + 16: an entry at 0x48 in
        // a section at 0x1000 points at 0x1058.
        Put32(d, entry, va + uint32_t(entry) + 16);
        Put32(d, entry + 4, uint32_t(data.size()));
        d += data;
        d.resize(AlignUp(uint32_t(d.size()), 8), '\0');
    }
    return d;
}

// One section ".rsrc" at RVA 0x1000, file offset 0x400, holding `directory`.
TImage ResourceImage(const QByteArray& directory, bool is64 = true)
{
    TImage image;
    image.Is64 = is64;
    image.Sections.append({".rsrc", 0x1000, uint32_t(directory.size()), directory});
    image.Directories[TPEImage::ddResource] = {0x1000, uint32_t(directory.size())};
    return image;
}

// There is no resource directory entry, and the section lacks the 0x40 bit, so no initialized data
// is counted.
TImage CodeOnlyImage(bool is64 = true)
{
    TImage image;
    image.Is64 = is64;
    image.Sections.append({".text", 0x1000, 0x10, QByteArray(16, '\xC3'), 0x60000020});
    return image;
}

QList<TPEResource> SampleResources()
{
    // A named type and id types, named and id names, and languages 0x409, 0x407 and 0.
    return {Res(Ord(10), QStringLiteral("CONFIG"), 0x409, "config data"),
            Res(QStringLiteral("PNG"), QStringLiteral("LOGO"), 0x409, QByteArray("\x89PNG\r\n\x1a\n", 8)),
            Res(Ord(6), Ord(1), 0x407, QByteArray(34, 'x')), Res(Ord(10), Ord(7), 0, "seven")};
}

// The warning the writer is expected to give each time it drops a certificate table.
const char* const SignatureRemoved =
    "The module's digital signature was removed: it no longer matches the changed file.";

// ---------------------------------------------------------------------------------------------------
// Recognising and parsing images.

TEST(PEImage, RecognisesTheSignatures)
{
    // A code-only image is the smallest valid input; each case below damages a copy of it.
    const QByteArray good = CodeOnlyImage().Build();
    struct Case {
        const char* Name;
        std::function<QByteArray()> Make;
        bool Expected;
    } cases[] = {
        {"a built image", [&] { return good; }, true},
        {"empty", [] { return QByteArray(); }, false},
        {"shorter than a DOS header", [&] { return good.left(63); }, false},
        {"no MZ", [&] { QByteArray d = good; d[1] = 'X'; return d; }, false},
        {"PE offset past the end", [&] { QByteArray d = good; Put32(d, 0x3C, 0xFFFFFFFE); return d; }, false},
        {"signature cut off", [&] { return good.left(PeOffset + 3); }, false},
        {"signature exactly at the end", [&] { return good.left(PeOffset + 4); }, true},
        {"wrong signature", [&] { QByteArray d = good; d[PeOffset + 2] = 'X'; return d; }, false},
    };
    // "signature exactly at the end" passes: recognition needs only the DOS header, a pointer in
    // range and the four signature bytes, not the rest of the headers. 0xFFFFFFFE plus the 4
    // signature bytes passes 2^32, and that image must still be refused.
    for (const Case& c : cases) EXPECT_EQ(TPEImage::IsPEImage(c.Make()), c.Expected) << c.Name;
}

TEST(PEImage, ReadsHeadersOfBothForms)
{
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        // The directory is built for RVA 0x1000, where ResourceImage places its section.
        TImage layout = ResourceImage(MinimalDirectory(0x1000), is64);
        layout.CheckSum = 0x1234;
        const TPEImage image(layout.Build());
        EXPECT_EQ(image.Is64(), is64);
        EXPECT_EQ(image.Machine(), is64 ? 0x8664 : 0x14C);
        EXPECT_EQ(image.CheckSum(), 0x1234u);
        EXPECT_EQ(image.NumberOfDataDirectories(), 16);
        ASSERT_EQ(image.Sections().size(), 1);
        // The name field is the whole 8 bytes, zero padding included.
        EXPECT_EQ(image.Sections()[0].Name, QByteArray(".rsrc\0\0\0", 8));
        EXPECT_EQ(image.Sections()[0].PointerToRawData, 0x400u);
        EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).VirtualAddress, 0x1000u);
        // An index past the directory count gives an empty entry rather than an error.
        EXPECT_EQ(image.DataDirectory(99).VirtualAddress, 0u);
    }
}

TEST(PEImage, RejectsDamagedHeadersWithTheOffset)
{
    const QByteArray good = ResourceImage(MinimalDirectory(0x1000)).Build();
    struct Case {
        const char* Name;
        std::function<void(QByteArray&)> Damage;
        const char* Message;
    } cases[] = {
        {"truncated DOS header", [](QByteArray& d) { d.truncate(10); }, "too small for a DOS header (10 bytes)"},
        {"no MZ", [](QByteArray& d) { d[0] = 'X'; }, "not a Windows module: it does not start with \"MZ\""},
        {"e_lfanew past the end", [](QByteArray& d) { Put32(d, 0x3C, 0xFFFFFFF0); },
         "DOS header (field at offset 0x3C) points to a PE header at offset 0xFFFFFFF0, beyond the end of the file"},
        {"file header cut off", [](QByteArray& d) { d.truncate(PeOffset + 10); },
         "points to a PE header at offset 0x80, beyond the end of the file (138 bytes)"},
        {"no PE signature", [](QByteArray& d) { d[PeOffset + 1] = 'X'; }, "no PE signature at offset 0x80, where its DOS header points"},
        {"optional header cut off", [](QByteArray& d) { d.truncate(OptionalHeader + 100); },
         "optional header at offset 0x98 (240 bytes) runs past the end of the file"},
        {"unknown magic", [](QByteArray& d) { Put16(d, OptionalHeader, 0x30B); },
         "optional header at offset 0x98 is of an unknown kind (magic number 0x30B)"},
        {"optional header too small", [](QByteArray& d) { Put16(d, PeOffset + 20, 64); },
         "optional header at offset 0x98 is too small (64 bytes) for a PE32+ header"},
        {"more directories than room", [](QByteArray& d) { Put32(d, OptionalHeader + 108, 0x1000); },
         "declares 4096 data directories but has room for 16"},
        {"section table past the end", [](QByteArray& d) { Put16(d, PeOffset + 6, 0xFFFF); },
         "section table at offset 0x188 (65535 sections) runs past the end of the file"},
    };
    for (const Case& c : cases) {
        QByteArray data = good;
        c.Damage(data);
        // ErrorOf runs the constructor a second time only to print the actual message when the
        // check fails. Traced sizes: the cut file header leaves 0x80 + 10 = 138 bytes, and 240
        // bytes of optional header hold (240 − 112) / 8 = 16 directories, so 4096 do not fit.
        EXPECT_TRUE(ErrorOf([&] { TPEImage image(data); }).contains(QString::fromUtf8(c.Message)))
            << c.Name << ": " << ErrorOf([&] { TPEImage image(data); }).toStdString();
    }
}

TEST(PEImage, MapsRvaRangesOnlyWhenTheFileHoldsThemWholly)
{
    TImage layout = ResourceImage(MinimalDirectory(0x1000));
    // Memory beyond the raw data is zero-filled by the loader, not read from the file.
    layout.Sections.append({".data", 0x2000, 0x1000, QByteArray(0x10, 'd')});
    // VirtualSize 0 means the raw size.
    layout.Sections.append({".zero", 0x3000, 0, QByteArray(0x10, 'z')});
    const TPEImage image(layout.Build());
    // Traced against the built layout: .rsrc has 0x5C bytes at 0x400 (raw 0x200), .data 0x10 bytes
    // at 0x600 and .zero 0x10 at 0x800. 0x1000 + 0x5D passes VirtualSize even though the raw
    // padding holds it, and RVAs below 0x400 map to themselves. 0x2200 lies in .data's zero-filled
    // tail. .zero's VirtualSize 0 means 0x200, so 0x3200 is out. Ranges that wrap past 32 bits
    // never map.
    struct Case {
        uint32_t Rva, Size;
        int64_t Expected;
    } cases[] = {
        {0x1000, 0x5C, 0x400},       {0x1010, 0, 0x410},         {0x1000, 0x5D, -1}, // past VirtualSize
        {0x0, 0x40, 0x0},            {0x3F0, 0x10, 0x3F0},       {0x3FF, 2, -1},     // headers end at 0x400
        {0x2000, 0x200, 0x600},      {0x2100, 4, 0x700},         {0x2200, 4, -1},    // zero-filled part
        {0x3000, 0x200, 0x800},      {0x3200, 1, -1},            {0x5000, 1, -1},
        {0xFFFFFFFF, 2, -1},         {0x1000, 0xFFFFFFFF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.RvaToOffset(c.Rva, c.Size), c.Expected) << std::hex << c.Rva << " size " << c.Size;
}

// ---------------------------------------------------------------------------------------------------
// Reading resource directories.

TEST(PEImage, ReadsAMinimalDirectory)
{
    const TPEImage image(ResourceImage(MinimalDirectory(0x1000)).Build());
    const QList<TPEResource> resources = image.Resources();
    ASSERT_EQ(resources.size(), 1);
    EXPECT_EQ(resources[0].Type, Ord(10));
    EXPECT_EQ(resources[0].Name, Ord(1));
    EXPECT_EQ(resources[0].Language, 0x409);
    EXPECT_EQ(resources[0].CodePage, 1252u);
    EXPECT_EQ(resources[0].Data, "abcd");
}

TEST(PEImage, ListsNoResourcesWithoutADirectoryOrWithAnEmptyOne)
{
    // Three empty cases: no resource directory entry at all, a 16-byte root whose counts are zero,
    // and a count of 2 data directories, which does not reach the resource entry.
    EXPECT_TRUE(TPEImage(CodeOnlyImage().Build()).Resources().isEmpty());
    EXPECT_TRUE(TPEImage(ResourceImage(QByteArray(16, '\0')).Build()).Resources().isEmpty());
    // Fewer data directories than the resource entry.
    QByteArray few = CodeOnlyImage().Build();
    Put32(few, OptionalHeader + 108, 2);
    EXPECT_TRUE(TPEImage(few).Resources().isEmpty());
}

TEST(PEImage, ListsNamedEntriesFirstAndSkipsNamedLanguages)
{
    // 0x00 root: an id entry (10 -> 0x30) stored before a named one ("ZZ" -> 0x48)
    // 0x30 names of type 10: id 1 -> 0x60;  0x48 names of type "ZZ": id 2 -> 0x80
    // 0x60 languages of 10/1: a named one, then 0x407 -> 0xA0;  0x80 languages of ZZ/2: 0 -> 0xB0
    // 0xA0, 0xB0 data entries; 0xC0 "de", 0xC8 "zzz"; 0xE0 the name "ZZ"
    QByteArray d(0x100, '\0');
    // A table header: the named count at +12, the id count at +14; the entries follow at +16.
    const auto table = [&](int at, uint16_t named, uint16_t ids) {
        Put16(d, at + 12, named);
        Put16(d, at + 14, ids);
    };
    const auto entry = [&](int at, uint32_t name, uint32_t target) {
        Put32(d, at, name);
        Put32(d, at + 4, target);
    };
    table(0x00, 1, 1);
    entry(0x10, 10, 0x80000030);
    // The top bit of the name field makes this a named entry, pointing at the length-prefixed
    // UTF-16 "ZZ" at 0xE0.
    entry(0x18, 0x800000E0, 0x80000048);
    table(0x30, 0, 1);
    entry(0x40, 1, 0x80000060);
    table(0x48, 0, 1);
    entry(0x58, 2, 0x80000080);
    table(0x60, 1, 1);
    // A named language entry, which the reader is expected to skip; only 0x407 is listed for 10/1.
    entry(0x70, 0x800000E0, 0xA0);
    entry(0x78, 0x407, 0xA0);
    table(0x80, 0, 1);
    entry(0x90, 0, 0xB0);
    // Data entries hold RVAs: the section starts at 0x1000, so 0x10C0 is the "de" at offset 0xC0.
    entry(0xA0, 0x10C0, 2);
    entry(0xB0, 0x10C8, 3);
    d.replace(0xC0, 2, "de");
    d.replace(0xC8, 3, "zzz");
    d.replace(0xE0, 6, QByteArray("\x02\0Z\0Z\0", 6));
    const QList<TPEResource> resources = TPEImage(ResourceImage(d).Build()).Resources();
    // The named type comes first, though its entry is stored after the id entry.
    EXPECT_EQ(Describe(resources), (QStringList{Line("ZZ", Ord(2), 0, "zzz"), Line(Ord(10), Ord(1), 0x407, "de")}));
}

TEST(PEImage, ResolvesDataOutsideTheResourceSection)
{
    QByteArray directory = MinimalDirectory(0x1000);
    // The data entry is moved to RVA 0x2010, 16 bytes into .rdata, with size 6, so only the first
    // six bytes of "faraway" are read.
    Put32(directory, 0x48, 0x2010);
    Put32(directory, 0x4C, 6);
    TImage layout = ResourceImage(directory);
    layout.Sections.append({".rdata", 0x2000, 0x20, QByteArray(16, '-') + "faraway"});
    const QList<TPEResource> resources = TPEImage(layout.Build()).Resources();
    ASSERT_EQ(resources.size(), 1);
    EXPECT_EQ(resources[0].Data, "farawa");
}

TEST(PEImage, RejectsDamagedDirectoriesWithTheOffset)
{
    // The directory lies at file offset 0x400 (see MinimalDirectory for its layout).
    struct Case {
        const char* Name;
        std::function<void(QByteArray& directory, TImage& image)> Damage;
        const char* Message;
    } cases[] = {
        {"name entry pointing back to the root", [](QByteArray& d, TImage&) { Put32(d, 0x2C, 0x80000000); },
         "table at offset 0x400 is reached a second time (the directory loops)"},
        {"huge id count", [](QByteArray& d, TImage&) { Put16(d, 0x0E, 0xFFFF); },
         "table at offset 0x400 has 65535 entries, which run past the end of the resource section"},
        {"huge named count", [](QByteArray& d, TImage&) { Put16(d, 0x18 + 0x0C, 0x7FFF); },
         "table at offset 0x418 has 32768 entries, which run past the end of the resource section"},
        {"subdirectory past the end", [](QByteArray& d, TImage&) { Put32(d, 0x14, 0x80007FF0); },
         "table at offset 0x83F0 lies beyond the end of the resource section"},
        {"deeper than 3 levels",
         [](QByteArray& d, TImage&) {
             // The language entry now points to a fourth table at 0x60, whose entry leads to the
             // data entry, so the walk meets a table below the language level.
             d.resize(0x78);
             Put32(d, 0x44, 0x80000060);
             Put16(d, 0x60 + 0x0E, 1);
             Put32(d, 0x70, 0x409);
             Put32(d, 0x74, 0x48);
         },
         "entry at offset 0x440 goes deeper than 3 levels"},
        {"fewer than 3 levels", [](QByteArray& d, TImage&) { Put32(d, 0x14, 0x48); },
         "entry at offset 0x410 points to data where a directory belongs"},
        {"name string past the end", [](QByteArray& d, TImage&) { Put32(d, 0x10, 0x80000FFF); },
         "name string at offset 0x13FF lies beyond the end of the resource section"},
        {"name string longer than the data", [](QByteArray& d, TImage&) {
             // A name string at 0x50 whose length field claims 0x4000 = 16384 characters, far more
             // than the 0x5C-byte section holds.
             Put32(d, 0x10, 0x80000050);
             Put16(d, 0x50, 0x4000);
         },
         "name string at offset 0x450 (16384 characters) runs past the end of the resource section"},
        {"data entry past the end", [](QByteArray& d, TImage&) { Put32(d, 0x44, 0x7FF0); },
         "data entry at offset 0x83F0 lies beyond the end of the resource section"},
        {"data RVA outside the image", [](QByteArray& d, TImage&) { Put32(d, 0x48, 0x9000); },
         "data entry at offset 0x448 points to 4 bytes at relative address 0x9000, which lie outside the file's sections"},
        {"data size beyond the section", [](QByteArray& d, TImage&) { Put32(d, 0x4C, 0x1000); },
         "data entry at offset 0x448 points to 4096 bytes at relative address 0x1058, which lie outside"},
        {"data size wrapping around", [](QByteArray& d, TImage&) { Put32(d, 0x4C, 0xFFFFFFF0); },
         "points to 4294967280 bytes at relative address 0x1058, which lie outside"},
        {"directory RVA outside the image",
         [](QByteArray&, TImage& image) { image.Directories[TPEImage::ddResource] = {0x5000, 0x5C}; },
         "resource directory, at relative address 0x5000, lies outside the file's sections"},
    };
    // Each case damages a fresh copy, and the section then takes the damaged directory as its data
    // and its size, so a case that lengthens the directory still fits. Offsets in messages are
    // file offsets: the section's data starts at 0x400, so table 0x18 is reported at 0x418, a
    // target of 0x7FF0 at 0x83F0 and a name at 0xFFF at 0x13FF.
    for (const Case& c : cases) {
        QByteArray directory = MinimalDirectory(0x1000);
        TImage layout = ResourceImage(directory);
        c.Damage(directory, layout);
        layout.Sections[0].Raw = directory;
        layout.Sections[0].VirtualSize = uint32_t(directory.size());
        // The headers must still parse; the damage only shows when Resources walks the directory.
        const TPEImage image(layout.Build());
        const QString message = ErrorOf([&] { image.Resources(); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << c.Name << ": " << message.toStdString();
    }
}

TEST(PEImage, ReadsARepeatedResourceOnceWithAWarning)
{
    // leaf builds a language-level node with data and name a node with child tables; both hold ids
    // only, as TreeDirectory writes them.
    const auto leaf = [](uint32_t language, const char* data) { return TNode{language, {}, data}; };
    const auto name = [](uint32_t id, QList<TNode> languages) { return TNode{id, std::move(languages), {}}; };
    struct Case {
        const char* Name;
        QList<TNode> Types;
        QStringList Expected;
        QStringList Warnings;
    } cases[] = {
        {"a language twice in its table",
         {name(10, {name(1, {leaf(0x409, "first"), leaf(0x409, "second")})})},
         {Line(Ord(10), Ord(1), 0x409, "first")},
         // root 0x00, name table 0x18, language table 0x30: its second entry at 0x48
         {"The resource directory entry at offset 0x448 repeats type 10, name 1, language 1033; only the first "
          "one was read."}},
        {"a type twice at the root",
         {name(10, {name(1, {leaf(0x409, "first")})}), name(10, {name(1, {leaf(0x409, "second")})})},
         {Line(Ord(10), Ord(1), 0x409, "first")},
         // root 0x00 (two entries), first name and language tables 0x20 and 0x38, second ones 0x50 and 0x68
         {"The resource directory entry at offset 0x478 repeats type 10, name 1, language 1033; only the first "
          "one was read."}},
        {"a type twice with different names",
         {name(10, {name(1, {leaf(0x409, "first")})}), name(10, {name(2, {leaf(0x409, "second")})})},
         {Line(Ord(10), Ord(1), 0x409, "first"), Line(Ord(10), Ord(2), 0x409, "second")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // TreeDirectory writes the repeats as given, so the reader meets them as a file would hold
        // them.
        const QByteArray before = ResourceImage(TreeDirectory(0x1000, c.Types)).Build();
        QStringList warnings;
        const QList<TPEResource> resources =
            TPEImage(before).Resources([&](const QString& w) { warnings.append(w); });
        EXPECT_EQ(Describe(resources), c.Expected);
        EXPECT_EQ(warnings, c.Warnings);
        // Saved back, the module holds what was read, and no more warnings come.
        warnings.clear();
        // The list read back holds no repeat, so writing it gives none and the writer has nothing
        // to warn about.
        const QByteArray after = ReplacePEResources(before, resources, [&](const QString& w) { warnings.append(w); });
        EXPECT_EQ(Describe(TPEImage(after).Resources()), c.Expected);
        EXPECT_TRUE(warnings.isEmpty());
    }
}

TEST(PEImage, ReadsSharedDataOnceAndRefusesOverlapsBeyondTheFile)
{
    // 200 languages whose data entries each claim 3 KB of a 4 KB section, all through one data entry or
    // each shifted by one byte from the last.
    const int count = 200;
    const auto languages = [&](bool shared) {
        // Layout: the root at 0, the name table at 0x18, the language table at 0x30 with its
        // entries from 0x40; data entries start at 0x40 + 8 × 200 = 0x680, and the section is
        // 0x1000 bytes.
        QByteArray d(0x60 + 8 * count + 16 * count, '\0');
        Put16(d, 0x0E, 1);
        Put32(d, 0x10, 10);
        Put32(d, 0x14, 0x80000018);
        Put16(d, 0x18 + 0x0E, 1);
        Put32(d, 0x28, 1);
        Put32(d, 0x2C, 0x80000030);
        Put16(d, 0x30 + 0x0E, uint16_t(count));
        const int entries = 0x40 + 8 * count;
        for (int i = 0; i < count; ++i) {
            // When shared, every language points to the one data entry at 0x680; otherwise entry i
            // has its own.
            const int entry = shared ? 0 : i;
            Put32(d, 0x40 + 8 * i, uint32_t(i));
            Put32(d, 0x44 + 8 * i, uint32_t(entries + 16 * entry));
            // Data starts at RVA 0x1000 + entry, the section's own start, so the claimed 0xC00
            // bytes overlap the tables as well, and each unshared range begins one byte after the
            // one before.
            Put32(d, entries + 16 * entry, 0x1000 + uint32_t(entry));
            Put32(d, entries + 16 * entry + 4, 0xC00);
        }
        d.resize(0x1000);
        return ResourceImage(d).Build();
    };
    // Shared data is legal: every entry reads it, and the entries share one copy of it (or the image's bytes).
    for (const TPEImage::TDataMode mode : {TPEImage::Copy, TPEImage::View}) {
        const QByteArray image = languages(true);
        const QList<TPEResource> resources = TPEImage(image).Resources({}, mode);
        ASSERT_EQ(resources.size(), count);
        for (const TPEResource& resource : resources) {
            EXPECT_EQ(resource.Data, resources[0].Data);
            // Equal data pointers mean all entries share one buffer rather than holding 200
            // copies, whether the data is copied or viewed in the image's bytes.
            EXPECT_EQ(resource.Data.constData(), resources[0].Data.constData());
        }
        EXPECT_EQ(resources[0].Data.size(), 0xC00);
        // Written back, they share one copy of it again, and each entry reads it.
        const QByteArray saved = ReplacePEResources(image, resources);
        // 200 separate copies would add 200 × 0xC00 bytes; growth under 0x2000 leaves room for at
        // most two.
        EXPECT_LT(saved.size(), image.size() + 0x2000);
        const QList<TPEResource> reread = TPEImage(saved).Resources({}, mode);
        ASSERT_EQ(reread.size(), count);
        for (const TPEResource& resource : reread) EXPECT_EQ(resource.Data, resources[0].Data);
    }
    // Distinct ranges that together hold more than the file are each decoded apart: refused, the entry named.
    const QString message = ErrorOf([&] { TPEImage(languages(false)).Resources({}, TPEImage::View); });
    EXPECT_TRUE(message.contains(QStringLiteral("(type 10, name 1, language "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(") cannot be held: its data overlaps that of other entries, and "
                                                "together they hold more bytes than the file.")))
        << message.toStdString();
}

// Every truncation, single-byte changes everywhere and random scribbles: each damaged image either reads or
// raises EPEImageError, and a rewrite that succeeds lists exactly what was written.
TEST(PEImage, SurvivesDamagedInput)
{
    const QList<TPEResource> replacement = {Res(Ord(10), QStringLiteral("NEW"), 0x409, QByteArray(3000, 'n'))};
    const QStringList expected = Describe(replacement);
    // Each damaged input must either make it through parse, read, rewrite and re-read, listing
    // exactly the replacement, or raise EPEImageError with a message; any other exception, or a
    // crash, fails the test.
    const auto probe = [&](const QByteArray& data, const std::string& what) {
        try {
            const TPEImage image(data);
            image.Resources();
            const QByteArray out = ReplacePEResources(data, replacement);
            EXPECT_EQ(Describe(TPEImage(out).Resources()), expected) << what;
        } catch (const EPEImageError& e) {
            EXPECT_FALSE(e.Message().isEmpty()) << what;
        }
    };
    // A fixed seed makes every run scribble the same bytes, so a failing round can be reproduced
    // by its number.
    std::mt19937 random(20240611);
    for (bool is64 : {false, true}) {
        // The base is the writer's own output with SampleResources, so the damage hits a directory
        // of several tables, named entries and languages.
        const QByteArray base =
            ReplacePEResources(ResourceImage(MinimalDirectory(0x1000), is64).Build(), SampleResources());
        // Every third length, from empty up to just short of the whole image.
        for (qsizetype length = 0; length < base.size(); length += 3) probe(base.left(length), "truncated");
        for (qsizetype at = 0; at < base.size(); ++at)
            for (char value : {'\xFF', '\x80', '\x01'}) {
                QByteArray data = base;
                // XOR with 0xFF, 0x80 and 0x01 flips all bits, the top bit and the low bit of each
                // byte in turn.
                data[at] = char(data[at] ^ value);
                probe(data, "byte " + std::to_string(at));
            }
        for (int round = 0; round < 3000; ++round) {
            QByteArray data = base;
            const int writes = 1 + int(random() % 8);
            // Each round sets one to eight random bytes at random positions.
            for (int i = 0; i < writes; ++i) data[qsizetype(random() % uint32_t(data.size()))] = char(random());
            probe(data, "round " + std::to_string(round));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Writing resource directories (in memory).

TEST(PEImage, WritesTablesInTheOrderTheLoaderSearches)
{
    const QList<TPEResource> input = {
        Res(Ord(10), QStringLiteral("b"), 0x409, "1"),      Res(Ord(10), Ord(5), 0x409, "2"),
        Res(QStringLiteral("ZETA"), Ord(1), 0, "3"),        Res(Ord(10), QStringLiteral("_x"), 0x409, "4"),
        Res(Ord(10), QStringLiteral("ab"), 0x409, "5"),     Res(Ord(3), Ord(1), 0, "6"),
        Res(Ord(10), QStringLiteral("a"), 0x409, "7"),      Res(QStringLiteral("alpha"), Ord(1), 0, "8"),
        Res(Ord(10), Ord(2), 0x409, "9"),                   Res(QStringLiteral("Beta"), Ord(1), 0, "10"),
        Res(Ord(10), QStringLiteral("A"), 0x409, "11"),     Res(Ord(10), Ord(2), 0x407, "12"),
        Res(Ord(10), Ord(2), 0, "13"),
    };
    // Names by their upper-cased UTF-16 units ("_" 0x5F sorts after "A" 0x41 once upper-cased), a shorter
    // prefix first, names equal but for case in a fixed order; then ids; languages ascending.
    const QList<TPEResource> expected = {
        Res(QStringLiteral("alpha"), Ord(1), 0, "8"),       Res(QStringLiteral("Beta"), Ord(1), 0, "10"),
        Res(QStringLiteral("ZETA"), Ord(1), 0, "3"),        Res(Ord(3), Ord(1), 0, "6"),
        Res(Ord(10), QStringLiteral("A"), 0x409, "11"),     Res(Ord(10), QStringLiteral("a"), 0x409, "7"),
        Res(Ord(10), QStringLiteral("ab"), 0x409, "5"),     Res(Ord(10), QStringLiteral("b"), 0x409, "1"),
        Res(Ord(10), QStringLiteral("_x"), 0x409, "4"),     Res(Ord(10), Ord(2), 0, "13"),
        Res(Ord(10), Ord(2), 0x407, "12"),                  Res(Ord(10), Ord(2), 0x409, "9"),
        Res(Ord(10), Ord(5), 0x409, "2"),
    };
    // Resources lists entries in the order they are stored, so comparing with expected checks the
    // written order; "A" is written before "a" although "a" came first in the input.
    for (bool is64 : {false, true}) {
        const QByteArray out = ReplacePEResources(ResourceImage(MinimalDirectory(0x1000), is64).Build(), input);
        EXPECT_EQ(Describe(TPEImage(out).Resources()), Describe(expected)) << (is64 ? "PE32+" : "PE32");
    }
}

TEST(PEImage, WritesDeterministicHeadersAndAlignedData)
{
    const QByteArray out = ReplacePEResources(ResourceImage(MinimalDirectory(0x1000)).Build(),
                                              {Res(QStringLiteral("T"), QStringLiteral("N"), 1, "odd"),
                                               Res(QStringLiteral("T"), QStringLiteral("M"), 1, "x")});
    const TPEImage image(out);
    // Directory offsets are relative to this root, and the top bit marks a subdirectory, hence the
    // masks below.
    const int64_t root = image.RvaToOffset(image.DataDirectory(TPEImage::ddResource).VirtualAddress, 16);
    ASSERT_GE(root, 0);
    // Characteristics, time stamp and version of the root are zero: equal input, equal output.
    EXPECT_EQ(out.mid(root, 12), QByteArray(12, '\0'));
    // Rewriting the output with the resources it holds reproduces it byte for byte.
    EXPECT_EQ(ReplacePEResources(image.Data(), image.Resources()), out);
    // Walk to each data entry: RVAs aligned to 8, code page 0, the name stored without terminator.
    const int64_t typeTable = root + (Get32(out, root + 20) & 0x7FFFFFFF);
    const uint32_t typeName = Get32(out, root + 16) & 0x7FFFFFFF;
    // The name is stored as its length, 1, then "T" in UTF-16, with nothing after it.
    EXPECT_EQ(out.mid(root + typeName, 4), QByteArray("\x01\0T\0", 4));
    for (int i = 0; i < 2; ++i) {
        // typeTable + 20 + 8 × i is the target of the i-th name entry; at + 20 in its language
        // table is the first language's target, a data entry offset with the top bit clear.
        const int64_t languages = root + (Get32(out, typeTable + 20 + 8 * i) & 0x7FFFFFFF);
        const int64_t entry = root + Get32(out, languages + 20);
        // entry + 0 holds the data RVA and entry + 8 the code page.
        EXPECT_EQ(Get32(out, entry) % 8, 0u);
        EXPECT_EQ(Get32(out, entry + 8), 0u);
    }
}

// A resource handed with rows laid over its data is written as its data with the rows in place, wherever
// they lie (the first bytes, the middle, the last bytes, rows side by side and apart); another resource
// handed the same data without rows keeps the data as it is, and the checksum counts the rows.
TEST(PEImage, WritesRowsLaidOverTheDataInPlace)
{
    // 36 characters repeated three times give 108 bytes, so the "END" row starts at 105.
    const QByteArray data = QByteArray("0123456789abcdefghijklmnopqrstuvwxyz").repeated(3);
    const struct {
        const char* Name;
        TRowsOver Over;
    } cases[] = {
        {"the first bytes", {{0, "AB"}}},
        {"the middle", {{40, "MIDDLE"}}},
        {"the last bytes", {{data.size() - 3, "END"}}},
        {"side by side and apart", {{10, "xx"}, {12, "yyy"}, {70, "z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray joined = data;
        // The expected bytes: a copy of the data with each row written over it at its offset.
        for (const auto& [offset, row] : c.Over) joined.replace(offset, row.size(), row);
        ASSERT_NE(joined, data);
        TPEResource over = Res(Ord(10), Ord(1), 0x409, data);
        over.Over = c.Over;
        TImage layout = ResourceImage(MinimalDirectory(0x1000));
        layout.CheckSum = 1;
        // The second resource passes the same bytes without rows; it must read back untouched, so
        // the rows may not reach the data it shares with the first.
        const QByteArray out = ReplacePEResources(layout.Build(), {over, Res(Ord(10), Ord(2), 0x409, data)});
        const QList<TPEResource> read = TPEImage(out).Resources();
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(read[0].Data, joined);
        EXPECT_EQ(read[1].Data, data);
        // The stored checksum must match one computed over the written file, rows included.
        EXPECT_EQ(TPEImage(out).CheckSum(), TPEImage::ComputeCheckSum(out, OptionalHeader + 64));
        EXPECT_TRUE(BytesOverAre(data, c.Over, joined));
        EXPECT_FALSE(BytesOverAre(data, c.Over, data));
    }
}

TEST(PEImage, LaterDuplicatesReplaceEarlierOnes)
{
    const QList<TPEResource> input = {Res(Ord(10), QStringLiteral("NAME"), 0x409, "first"),
                                      Res(Ord(10), QStringLiteral("NAME"), 0x407, "other language"),
                                      Res(Ord(10), QStringLiteral("NAME"), 0x409, "second")};
    QStringList warnings;
    const QByteArray out = ReplacePEResources(ResourceImage(MinimalDirectory(0x1000)).Build(), input,
                                              [&](const QString& w) { warnings.append(w); });
    // The two 0x409 entries share type, name and language, so the second replaces the first and
    // the writer warns once; the 0x407 entry stays, and languages come out ascending.
    EXPECT_EQ(Describe(TPEImage(out).Resources()),
              (QStringList{Line(Ord(10), "NAME", 0x407, "other language"), Line(Ord(10), "NAME", 0x409, "second")}));
    EXPECT_EQ(warnings, QStringList{QStringLiteral(
                            "The resource 10 \"NAME\", language 1033, is listed more than once; the last one was saved.")});
}

TEST(PEImage, RejectsIdentifiersTheDirectoryCannotHold)
{
    const QByteArray image = ResourceImage(MinimalDirectory(0x1000)).Build();
    // Three units starting with 0xFFFF: the id marker without the exact two-unit shape of Ord.
    const QString badOrdinal = QString(QChar(char16_t(0xFFFF))) + QStringLiteral("ab");
    struct Case {
        const char* Name;
        TPEResource Resource;
        const char* Message;
    } cases[] = {
        {"empty type", Res(QString(), Ord(1), 0, "x"), "A resource type is empty."},
        {"empty name", Res(Ord(10), QString(), 0, "x"), "A resource name is empty."},
        {"malformed ordinal", Res(Ord(10), badOrdinal, 0, "x"), "A resource name is not a valid identifier."},
        {"name too long", Res(Ord(10), QString(70000, 'N'), 0, "x"), "longer than 65535 characters"},
    };
    for (const Case& c : cases) {
        const QString message = ErrorOf([&] { ReplacePEResources(image, {c.Resource}); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << c.Name << ": " << message.toStdString();
    }
}

TEST(PEImage, RejectsTablesBeyondTheirCounts)
{
    // Every language id at once: one table with 65536 ids, one more than its count can say.
    QList<TPEResource> resources;
    // The counter is 32-bit because a 16-bit one could never pass 0xFFFF and the loop would not
    // end; 0x10000 languages are one more than the 16-bit entry count can say.
    for (uint32_t language = 0; language <= 0xFFFF; ++language)
        resources.append(Res(Ord(10), Ord(1), uint16_t(language), QByteArray()));
    const QByteArray image = ResourceImage(MinimalDirectory(0x1000)).Build();
    EXPECT_TRUE(ErrorOf([&] { ReplacePEResources(image, resources); }).contains("more than 65535 entries"));
    resources.removeLast();
    // Without the last one, 65535 entries fit and all of them read back.
    EXPECT_EQ(TPEImage(ReplacePEResources(image, resources)).Resources().size(), 0xFFFF);
}

TEST(PEImage, EmptyListDropsOrEmptiesTheDirectory)
{
    // No directory before: nothing to change.
    const QByteArray plain = CodeOnlyImage().Build();
    // The image has no resource directory entry, so with nothing to write it comes back unchanged.
    EXPECT_EQ(ReplacePEResources(plain, {}), plain);

    // An own section: an empty root in place.
    const QByteArray own = ResourceImage(MinimalDirectory(0x1000)).Build();
    const QByteArray emptied = ReplacePEResources(own, {});
    const TPEImage image(emptied);
    EXPECT_TRUE(image.Resources().isEmpty());
    // The directory keeps its RVA and shrinks to a 16-byte root with zero counts; the section and
    // the file keep their sizes, and the section's 0x200 raw bytes are cleared.
    EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).VirtualAddress, 0x1000u);
    EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).Size, 16u);
    EXPECT_EQ(image.Sections().size(), 1);
    EXPECT_EQ(emptied.size(), own.size());
    EXPECT_EQ(emptied.mid(0x400, 0x200), QByteArray(0x200, '\0'));

    // A directory inside another section: only its root is emptied, nothing else is touched.
    TImage shared;
    // The directory sits 0x20 bytes into .data, so it is built for RVA 0x1020 and lies at file
    // offset 0x420.
    QByteArray data = QByteArray(0x20, 'D') + MinimalDirectory(0x1020);
    shared.Sections.append({".data", 0x1000, uint32_t(data.size()), data, 0xC0000040});
    shared.Directories[TPEImage::ddResource] = {0x1020, 0x5C};
    const QByteArray before = shared.Build();
    const QByteArray after = ReplacePEResources(before, {});
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(TPEImage(after).DataDirectory(TPEImage::ddResource).Size, 16u);
    EXPECT_EQ(after.mid(0x420, 16), QByteArray(16, '\0'));
    // Apart from the 16 root bytes, only the directory size may change, and only its low byte
    // does: 0x5C becomes 0x10.
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && (i < 0x420 || i >= 0x430)) {
            EXPECT_EQ(i, shared.DirectoryField(TPEImage::ddResource) + 4) << "changed byte " << std::hex << i;
        }
}

TEST(PEImage, InPlaceKeepsTheNextSectionAdjacent)
{
    // A large resource section followed by another: a small directory must not leave a gap in memory.
    TImage layout = ResourceImage(MinimalDirectory(0x1000) + QByteArray(0x2800, 'r'));
    layout.Sections[0].VirtualSize = 0x3000;
    layout.Sections.append({".data", 0x4000, 0x10, QByteArray(0x10, 'd'), 0xC0000040});
    const QByteArray before = layout.Build();
    // Traced: the directory of one 5-byte resource is three 24-byte tables, a 16-byte data entry
    // and the data padded to 8, 96 bytes. The section keeps VirtualSize 0x3000, so .data at 0x4000
    // stays adjacent.
    const TPEImage image(ReplacePEResources(before, {Res(Ord(10), Ord(1), 0, "small")}));
    ASSERT_EQ(image.Sections().size(), 2);
    EXPECT_EQ(image.Data().size(), before.size());
    EXPECT_EQ(image.Sections()[0].VirtualSize, 0x3000u);
    EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).Size, 96u);
    EXPECT_EQ(Describe(image.Resources()), QStringList{Line(Ord(10), Ord(1), 0, "small")});
}

// Growing the resource section moves what follows it in the file; the file offsets that point there move too.
TEST(PEImage, MovesFileOffsetsIntoMovedData)
{
    QByteArray debug(0x40, '\0');
    // Debug directory entries are 28 bytes; offset 16 is the data size and offset 24 the file
    // pointer, so 28 + 24 is the second entry's pointer.
    Put32(debug, 16, 8);         // the first entry's data: 8 bytes in the overlay (pointer set below)
    Put32(debug, 28 + 24, 0x10); // the second entry's data lies in the headers, which stay
    const QByteArray block("\0\x10\0\0\x0C\0\0\0\x08\xA0\0\0", 12); // page 0x1000, one fix-up
    for (bool beforeReloc : {false, true}) {
        SCOPED_TRACE(beforeReloc ? ".rsrc before .reloc" : ".rsrc last");
        TImage layout = ResourceImage(MinimalDirectory(0x2000));
        layout.Sections[0].VirtualAddress = 0x2000;
        layout.Directories[TPEImage::ddResource] = {0x2000, 0x5C};
        // .rdata comes first, at RVA 0x1000 and file offset 0x400, and holds the debug directory;
        // .rsrc follows at 0x2000 and file offset 0x600.
        layout.Sections.prepend({".rdata", 0x1000, uint32_t(debug.size()), debug});
        layout.Directories[TPEImage::ddDebug] = {0x1000, 2 * 28};
        if (beforeReloc) {
            layout.Sections.append({".reloc", 0x3000, 0x0C, block, 0x42000040});
            layout.Directories[TPEImage::ddBaseReloc] = {0x3000, 0x0C};
        }
        layout.Overlay = "SYMBOLS!DEBUGDAT";
        QByteArray before = layout.Build();
        const qsizetype overlay = before.size() - layout.Overlay.size();
        // The file header's symbol pointer and the first debug entry's file pointer both point
        // into the overlay, which moves when .rsrc grows.
        Put32(before, PeOffset + 12, uint32_t(overlay));
        Put32(before, 0x400 + 24, uint32_t(overlay + 8));

        // 0x3000 bytes of data make .rsrc grow far past its 0x200 raw bytes, shifting everything
        // after it in the file.
        const QByteArray after = ReplacePEResources(before, {Res(Ord(10), Ord(1), 0, QByteArray(0x3000, 'b'))});
        const TPEImage image(after);
        EXPECT_EQ(after.mid(Get32(after, PeOffset + 12), 8), "SYMBOLS!");
        const int64_t entries = image.RvaToOffset(0x1000, 2 * 28);
        ASSERT_GE(entries, 0);
        EXPECT_EQ(after.mid(Get32(after, entries + 24), 8), "DEBUGDAT");
        // The second debug entry points into the headers, which do not move, so it keeps 0x10.
        EXPECT_EQ(Get32(after, entries + 28 + 24), 0x10u);
        EXPECT_EQ(Describe(image.Resources()), QStringList{Line(Ord(10), Ord(1), 0, QByteArray(0x3000, 'b'))});
        if (beforeReloc) {
            // .rsrc at 0x2000 now spans a little over 0x3000 bytes, so .reloc moves from 0x3000 to
            // the next free page, 0x6000; its directory entry follows, and its bytes stay the
            // same.
            EXPECT_EQ(image.Sections().last().VirtualAddress, 0x6000u);
            EXPECT_EQ(image.DataDirectory(TPEImage::ddBaseReloc).VirtualAddress, 0x6000u);
            EXPECT_EQ(DirectoryBytes(image, TPEImage::ddBaseReloc), block);
        }
    }
}

TEST(PEImage, AppendsASectionWhenTheResourceSectionHoldsMore)
{
    // Another data directory inside the resource section: it is not ours to rewrite.
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        TImage layout = ResourceImage(MinimalDirectory(0x1000) + QByteArray(0x40, 'g'), is64);
        // The debug directory at RVA 0x1060 lies inside .rsrc, in the 0x40 bytes after the
        // resource directory, so that section is not the resources' own and a new one is appended.
        layout.Directories[TPEImage::ddDebug] = {0x1060, 0x1C};
        const QByteArray before = layout.Build();
        const QByteArray after = ReplacePEResources(before, SampleResources());
        const TPEImage image(after);
        ASSERT_EQ(image.Sections().size(), 2);
        const TPESection& added = image.Sections()[1];
        EXPECT_EQ(added.Name, QByteArray(".rsrc\0\0\0", 8));
        EXPECT_EQ(added.Characteristics, 0x40000040u);
        // .rsrc ends at 0x1000 + 0x9C, so the next free page is 0x2000; the new section's data
        // starts at the old end of the file.
        EXPECT_EQ(added.VirtualAddress, 0x2000u);
        EXPECT_EQ(added.PointerToRawData, uint32_t(before.size()));
        EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).VirtualAddress, 0x2000u);
        EXPECT_EQ(image.SizeOfImage(), AlignUp(0x2000 + added.VirtualSize, 0x1000));
        // The initialized-data count grows by exactly the new section's raw size.
        EXPECT_EQ(Get32(after, OptionalHeader + 8), Get32(before, OptionalHeader + 8) + added.SizeOfRawData);
        EXPECT_EQ(after.mid(0x400, 0x200), before.mid(0x400, 0x200)); // the old section stays
        EXPECT_EQ(Sorted(Describe(image.Resources())), Sorted(Describe(SampleResources())));
    }
}

// Linkers count initialized data their own way (wine's modules leave their debug sections out): a save
// moves the field only by the raw bytes the sections gained.
TEST(PEImage, KeepsTheLinkersInitializedDataCount)
{
    struct TCase {
        const char* Name;
        bool ForceAppend;
        QList<TPEResource> Resources;
        uint32_t Gained;
    };
    const QList<TCase> cases = {
        {"in place", false, {Res(Ord(10), Ord(1), 0, "small")}, 0},
        {"appended section", true, SampleResources(), 0x200},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImage layout = ResourceImage(MinimalDirectory(0x1000) + QByteArray(0x40, 'g'));
        layout.Sections.prepend({".text", 0x3000, 0x10, QByteArray(16, '\xC3'), 0x60000020});
        if (c.ForceAppend) layout.Directories[TPEImage::ddDebug] = {0x1060, 0x1C};
        QByteArray before = layout.Build();
        // A value unrelated to the built sections, so a recount from them would show. In place it
        // stays 0x7000, and appending adds the new section's 0x200 raw bytes.
        Put32(before, OptionalHeader + 8, 0x7000);
        const QByteArray after = ReplacePEResources(before, c.Resources);
        EXPECT_EQ(Get32(after, OptionalHeader + 8), 0x7000u + c.Gained);
        EXPECT_EQ(Sorted(Describe(TPEImage(after).Resources())), Sorted(Describe(c.Resources)));
    }
}

// The resource section grows by moving what follows it only when nothing can tell: the sections after it
// are ones the loader may drop, nothing points into them and no base relocation patches them.
TEST(PEImage, MovesOnlySectionsNothingPointsInto)
{
    // One relocation block: the page RVA, the block size 12 and one 16-bit entry; the page decides
    // which section the fix-up patches.
    const auto relocBlock = [](uint32_t page) {
        QByteArray block(12, '\0');
        Put32(block, 0, page);
        Put32(block, 4, 12);
        Put16(block, 8, 0xA010);
        return block;
    };
    const auto layout = [&](uint32_t debugCharacteristics, uint32_t relocPage) {
        TImage image;
        image.Sections.append({".text", 0x1000, 0x10, QByteArray(16, '\xC3'), 0x60000020});
        image.Sections.append({".rsrc", 0x2000, 0x5C, MinimalDirectory(0x2000)});
        image.Sections.append({".debug", 0x3000, 0x20, QByteArray("DEBUG INFORMATION, 32 BYTES LONG"),
                               debugCharacteristics});
        image.Sections.append({".reloc", 0x4000, 12, relocBlock(relocPage), 0x42000040});
        image.Directories[TPEImage::ddResource] = {0x2000, 0x5C};
        image.Directories[TPEImage::ddBaseReloc] = {0x4000, 12};
        image.Overlay = "OVERLAY";
        return image;
    };
    // The debug directory entry points into .debug, which therefore cannot move.
    TImage debugDirectory = layout(0x42000040, 0x1000);
    debugDirectory.Directories[TPEImage::ddDebug] = {0x3000, 28};
    struct Case {
        const char* Name;
        TImage Layout;
        bool Moves;
    } cases[] = {
        {"dropped by the loader, unreferenced", layout(0x42000040, 0x1000), true},
        {"kept by the loader", layout(0x40000040, 0x1000), false},
        {"holding the debug directory", debugDirectory, false},
        {"patched by base relocations", layout(0x42000040, 0x3000), false},
    };
    QList<TPEResource> resources = SampleResources();
    // 0x1800 more bytes than .rsrc's raw 0x200 can hold, so either it grows or a section is
    // appended.
    resources.append(Res(Ord(10), QStringLiteral("BIG"), 0, QByteArray(0x1800, 'b')));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray before = c.Layout.Build();
        const QByteArray after = ReplacePEResources(before, resources);
        const TPEImage image(after);
        EXPECT_EQ(Sorted(Describe(image.Resources())), Sorted(Describe(resources)));
        if (!c.Moves) {
            // A new section, the old ones where they were.
            ASSERT_EQ(image.Sections().size(), 5);
            EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).VirtualAddress, 0x5000u);
            // Not moved: the bytes of the four old sections, file offsets 0x400 to 0xC00, are
            // unchanged, and the new section comes after them.
            EXPECT_EQ(after.left(0xC00).mid(0x400), before.left(0xC00).mid(0x400));
            continue;
        }
        EXPECT_TRUE(after.endsWith("OVERLAY"));
        ASSERT_EQ(image.Sections().size(), 4);
        const TPESection& rsrc = image.Sections()[1];
        const TPESection& debug = image.Sections()[2];
        const TPESection& reloc = image.Sections()[3];
        // Moved, traced: .rsrc keeps offset 0x600 and grows to 0x1A00 raw bytes. .debug follows at
        // 0x600 + 0x1A00 = 0x2000 in the file and 0x4000 in memory, and .reloc sits at 0x5000.
        // SizeOfImage becomes 0x6000, and the file grows by 0x1A00 − 0x200 = 0x1800.
        EXPECT_EQ(rsrc.PointerToRawData, 0x600u);
        EXPECT_EQ(rsrc.SizeOfRawData, 0x1A00u);
        EXPECT_EQ(debug.VirtualAddress, 0x4000u);
        EXPECT_EQ(debug.PointerToRawData, 0x2000u);
        EXPECT_EQ(after.mid(debug.PointerToRawData, 32), QByteArray("DEBUG INFORMATION, 32 BYTES LONG"));
        EXPECT_EQ(reloc.VirtualAddress, 0x5000u);
        EXPECT_EQ(image.DataDirectory(TPEImage::ddBaseReloc).VirtualAddress, 0x5000u);
        // .reloc's block still names page 0x1000, in .text, which did not move.
        EXPECT_EQ(after.mid(reloc.PointerToRawData, 12), relocBlock(0x1000));
        EXPECT_EQ(image.SizeOfImage(), 0x6000u);
        EXPECT_EQ(after.size(), before.size() + 0x1800);
    }
}

// The writer takes the new file as pieces: the unchanged end straight from the source and each resource's
// data where it lies, so that a large module is not copied in memory. Joined, they are the file
// ReplacePEResources makes, the checksum included.
TEST(PEImage, HandsTheUnchangedEndAndTheResourcesOverInPlace)
{
    TImage layout = ResourceImage(MinimalDirectory(0x1000));
    layout.Sections.append({".reloc", 0x2000, 12, QByteArray("RELOCATIONS!"), 0x42000040});
    layout.Directories[TPEImage::ddBaseReloc] = {0x2000, 12};
    layout.Overlay = QByteArray(0x900, 'o');
    layout.CheckSum = 1;
    const QByteArray before = layout.Build();
    // .rsrc's raw data runs from 0x400 to 0x600; from 0x600 on come .reloc and the 0x900-byte
    // overlay, which the writer is expected to hand over unchanged.
    const int64_t unchangedEnd = 0x600;
    struct Case {
        const char* Name;
        QList<TPEResource> Resources;
    } cases[] = {
        {"rewritten in place", SampleResources()},
        {"grown, .reloc moved up", {Res(Ord(10), Ord(1), 0, QByteArray(0x1000, 'g'))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The pieces point into before and into each resource's buffer, so both must outlive parts
        // until it is joined or written.
        const TPEImageParts parts = ReplacePEResourcesInParts(before, c.Resources);
        int64_t fromEnd = 0;
        // Pieces that point into the source past 0x600 are handed over without copying; together
        // they must cover the whole tail.
        for (const TPEImagePiece& piece : parts.Pieces)
            if (piece.Data >= before.constData() + unchangedEnd && piece.Data < before.constData() + before.size())
                fromEnd += piece.Size;
        EXPECT_EQ(fromEnd, before.size() - unchangedEnd);
        for (const TPEResource& r : c.Resources) {
            // Each non-empty resource must appear as one piece pointing at its own buffer, with
            // its full size.
            const bool inPlace = std::any_of(parts.Pieces.begin(), parts.Pieces.end(), [&](const TPEImagePiece& p) {
                return p.Data == r.Data.constData() && p.Size == r.Data.size();
            });
            EXPECT_TRUE(r.Data.isEmpty() || inPlace) << r.Data.size();
        }
        const QByteArray whole = parts.Join();
        EXPECT_EQ(whole.size(), parts.Size());
        // Joined, the pieces are byte for byte what ReplacePEResources returns, and the checksum
        // written into them matches the longhand reference.
        EXPECT_EQ(whole, ReplacePEResources(before, c.Resources));
        const TPEImage image(whole);
        EXPECT_EQ(image.CheckSum(), ReferenceCheckSum(whole, OptionalHeader + 64));
        EXPECT_EQ(Sorted(Describe(image.Resources())), Sorted(Describe(c.Resources)));
    }
}

TEST(PEImage, NeedsFortyFreeHeaderBytesForANewSection)
{
    struct Case {
        const char* Name;
        std::function<void(TImage&, QByteArray&)> Prepare;
        bool Works;
    } cases[] = {
        {"free room", [](TImage&, QByteArray&) {}, true},
        {"room taken", [](TImage& s, QByteArray& d) { d.replace(s.SectionTableEnd() + 39, 1, "\xCC"); }, false},
        {"headers end too early",
         [](TImage& s, QByteArray& d) { Put32(d, OptionalHeader + 60, uint32_t(s.SectionTableEnd() + 39)); }, false},
        {"bound imports in the room",
         [](TImage& s, QByteArray& d) {
             // The bound import directory covers these 0x30 bytes, so the writer may clear it to
             // make room; the checks below expect its entry to be zeroed.
             d.replace(s.SectionTableEnd(), 0x30, QByteArray(0x30, '\xCC'));
             Put32(d, s.DirectoryField(TPEImage::ddBoundImport), uint32_t(s.SectionTableEnd()));
             Put32(d, s.DirectoryField(TPEImage::ddBoundImport) + 4, 0x30);
         },
         true},
        {"bound imports and more",
         [](TImage& s, QByteArray& d) {
             // 0x40 nonzero bytes, but a bound import size of only 0x10: the rest of the room is
             // taken by something else, so there is none for a new header.
             d.replace(s.SectionTableEnd(), 0x40, QByteArray(0x40, '\xCC'));
             Put32(d, s.DirectoryField(TPEImage::ddBoundImport), uint32_t(s.SectionTableEnd()));
             Put32(d, s.DirectoryField(TPEImage::ddBoundImport) + 4, 0x10);
         },
         false},
    };
    for (bool is64 : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (is64 ? " PE32+" : " PE32"));
            TImage layout = CodeOnlyImage(is64);
            QByteArray before = layout.Build();
            // A new section header needs 40 zero bytes between the end of the section table and
            // SizeOfHeaders; one nonzero byte in them, or SizeOfHeaders one byte short, refuses
            // the save.
            c.Prepare(layout, before);
            if (!c.Works) {
                EXPECT_EQ(ErrorOf([&] { ReplacePEResources(before, SampleResources()); }),
                          QStringLiteral("No room in the file header for a new section"));
                continue;
            }
            const TPEImage image(ReplacePEResources(before, SampleResources()));
            EXPECT_EQ(image.Sections().size(), 2);
            EXPECT_EQ(image.DataDirectory(TPEImage::ddBoundImport).VirtualAddress, 0u);
            EXPECT_EQ(Sorted(Describe(image.Resources())), Sorted(Describe(SampleResources())));
        }
}

TEST(PEImage, ComputesTheImageCheckSum)
{
    struct Case {
        QByteArray Data;
        qsizetype Field;
        uint32_t Expected;
    } cases[] = {
        {QByteArray(), 0, 0},
        {QByteArray("\x01\x02", 2), 8, 0x0201 + 2},
        {QByteArray("\xFF\xFF\x01\x00", 4), 8, 1 + 4}, // the carry folds back in
        {QByteArray("\xFF\xFF\xFF\xFF\x03", 5), 8, 3 + 5},
        {QByteArray("\x10\x00\xAA\xBB\xCC\xDD\x20\x00", 8), 2, 0x30 + 8}, // the field counts as zero
    };
    // Traced: FF FF 01 00 sums 0xFFFF + 0x0001 = 0x10000, folded to 1, plus the length 4 gives 5.
    // Five bytes give 0xFFFF + 0xFFFF + 0x0003 = 0x20001, folded to 3, plus 5. A field at 2 zeroes
    // bytes 2 to 5, leaving 0x10 + 0x20. A field beyond short data has no effect.
    for (const Case& c : cases)
        EXPECT_EQ(TPEImage::ComputeCheckSum(c.Data, c.Field), c.Expected) << c.Data.toHex().toStdString();
}

TEST(PEImage, RecomputesANonZeroCheckSumAndKeepsAZeroOne)
{
    for (uint32_t initial : {0u, 1u}) {
        TImage layout = ResourceImage(MinimalDirectory(0x1000));
        layout.CheckSum = initial;
        layout.Overlay = "odd"; // an odd length exercises the last half word
        const QByteArray out = ReplacePEResources(layout.Build(), SampleResources());
        // A zero checksum is kept and any other value is recomputed; built sizes are multiples of
        // 0x200, so the 3-byte overlay makes the length odd.
        EXPECT_EQ(TPEImage(out).CheckSum(), initial ? ReferenceCheckSum(out, OptionalHeader + 64) : 0u);
    }
}

TEST(PEImage, ChecksumsLargeResourcesOfOddSizesAndHighBytes)
{
    // Resource data of every byte value and of odd lengths put the words of the pieces at odd offsets and
    // carry out of every lane the sum uses.
    QByteArray data;
    uint32_t seed = 12345;
    // Pseudo-random bytes from a linear congruential step, every seventh one forced to 0xFF;
    // 300001 is odd, so the data ends mid-word.
    for (int i = 0; i < 300001; ++i) {
        seed = seed * 1103515245u + 12345u;
        data.append(char(i % 7 == 0 ? 0xFF : seed >> 24));
    }
    const QList<TPEResource> resources = {Res(Ord(10), Ord(1), 0x409, data),
                                          Res(Ord(10), Ord(2), 0x409, data.left(4097)),
                                          Res(Ord(10), Ord(3), 0x409, QByteArray(70001, char(0xFF)))};
    TImage layout = ResourceImage(MinimalDirectory(0x1000));
    layout.CheckSum = 1;
    layout.Overlay = data.left(1031);
    const QByteArray out = ReplacePEResources(layout.Build(), resources);
    // Checked against the longhand reference and against ComputeCheckSum, which must agree on the
    // same bytes.
    EXPECT_EQ(TPEImage(out).CheckSum(), ReferenceCheckSum(out, OptionalHeader + 64));
    EXPECT_EQ(TPEImage(out).CheckSum(), TPEImage::ComputeCheckSum(out, OptionalHeader + 64));
}

TEST(PEImage, ChecksumsResourcesAroundTheSumsBlockSizes)
{
    // The sum takes 64, 32, 16 and 8 bytes at a time where it can: lengths on either side of each block size,
    // of bytes that carry out of every lane and of bytes that differ in each position, each after a piece
    // of odd length so that some start at odd offsets.
    const QByteArray pattern = [] {
        QByteArray bytes;
        for (int i = 0; i < 4200; ++i) bytes.append(char((i * 37 + (i >> 8)) & 0xFF));
        return bytes;
    }();
    for (const int size : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 4095, 4097})
        for (const char fill : {char(0xFF), char(0)}) {
            // Lengths sit on either side of 8, 16, 32, 64 and 4096; the first resource's 3 bytes
            // push the others to odd offsets, and data.left(size − 1) is empty for size 1.
            SCOPED_TRACE(std::to_string(size) + (fill ? " bytes of 0xFF" : " bytes of the pattern"));
            const QByteArray data = fill ? QByteArray(size, fill) : pattern.left(size);
            const QList<TPEResource> resources = {Res(Ord(10), Ord(1), 0x409, QByteArray(3, char(0xFE))),
                                                  Res(Ord(10), Ord(2), 0x409, data),
                                                  Res(Ord(10), Ord(3), 0x409, data.left(size - 1))};
            TImage layout = ResourceImage(MinimalDirectory(0x1000));
            layout.CheckSum = 1;
            layout.Overlay = data;
            const QByteArray out = ReplacePEResources(layout.Build(), resources);
            EXPECT_EQ(TPEImage(out).CheckSum(), ReferenceCheckSum(out, OptionalHeader + 64));
        }
}

TEST(PEImage, DropsTheCertificateTableWithAWarning)
{
    const QByteArray certificate = QByteArray("\x18\0\0\0\0\x02\x02\0", 8) + QByteArray(16, '\xAB');
    struct Case {
        const char* Name;
        bool AtEnd;
    } cases[] = {{"at the end", true}, {"followed by other data", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TImage layout = ResourceImage(MinimalDirectory(0x1000));
        layout.Overlay = "OVERLAY!";
        // The certificate table starts right after "OVERLAY!", at the size of the image built so
        // far; its directory entry holds this file offset, not an RVA.
        const uint32_t at = uint32_t(layout.Build().size());
        layout.Overlay += certificate;
        if (!c.AtEnd) layout.Overlay += "TRAILING DATA";
        layout.Directories[TPEImage::ddSecurity] = {at, uint32_t(certificate.size())};
        QStringList warnings;
        const QByteArray out = ReplacePEResources(layout.Build(), SampleResources(),
                                                  [&](const QString& w) { warnings.append(w); });
        EXPECT_EQ(warnings, QStringList{QString::fromLatin1(SignatureRemoved)});
        const TPEImage image(out);
        EXPECT_EQ(image.DataDirectory(TPEImage::ddSecurity).VirtualAddress, 0u);
        EXPECT_EQ(image.DataDirectory(TPEImage::ddSecurity).Size, 0u);
        // At the end of the file, the certificate is cut off; followed by other data, its bytes
        // stay and only the directory entry is cleared.
        EXPECT_EQ(out.contains(certificate), !c.AtEnd);
        EXPECT_TRUE(out.endsWith(c.AtEnd ? QByteArray("OVERLAY!") : certificate + "TRAILING DATA"));
        EXPECT_EQ(Sorted(Describe(image.Resources())), Sorted(Describe(SampleResources())));
    }
    // Without a certificate there is nothing to say.
    QStringList warnings;
    ReplacePEResources(ResourceImage(MinimalDirectory(0x1000)).Build(), SampleResources(),
                       [&](const QString& w) { warnings.append(w); });
    EXPECT_TRUE(warnings.isEmpty());
}

TEST(PEImage, RejectsImagesItCannotLayOut)
{
    // .data at 0x1008 starts inside .text's page, which runs to 0x2000 in memory.
    TImage overlapping = CodeOnlyImage();
    overlapping.Sections.append({".data", 0x1008, 0x10, QByteArray(0x10, 'd')});
    QByteArray badAlignment = CodeOnlyImage().Build();
    Put32(badAlignment, OptionalHeader + 36, 0x300);
    QByteArray noEntry = CodeOnlyImage().Build();
    Put32(noEntry, OptionalHeader + 108, 2);
    // No section alignment, and a directory entry with a size but no address.
    QByteArray noSectionAlignment = CodeOnlyImage().Build();
    // Section alignment 0, together with a resource entry that has a size but no address.
    Put32(noSectionAlignment, OptionalHeader + 32, 0);
    Put32(noSectionAlignment, CodeOnlyImage().DirectoryField(TPEImage::ddResource) + 4, 0x5C);
    // Section data that starts inside the headers: at 0, on the PE header, on the section table.
    const TImage resources = ResourceImage(MinimalDirectory(0x1000));
    const auto dataAt = [&](uint32_t offset) {
        QByteArray image = resources.Build();
        // At + 20 in a section header is the raw data pointer; overwriting it puts .rsrc's data
        // elsewhere.
        Put32(image, resources.SectionTable() + 20, offset);
        return image;
    };
    // No sections: the directory lies in the headers, after the section table.
    TImage inHeaders;
    // Without sections, RVA 0x300 maps straight to file offset 0x300, past the empty section table
    // at 0x188 but inside the 0x400 bytes of headers.
    inHeaders.Directories[TPEImage::ddResource] = {0x300, 0x5C};
    QByteArray directoryInHeaders = inHeaders.Build();
    directoryInHeaders.replace(0x300, 0x5C, MinimalDirectory(0x300));
    struct Case {
        const char* Name;
        QByteArray Image;
        const char* Message;
        bool EvenWhenEmptied;
    } cases[] = {
        {"overlapping sections", overlapping.Build(), "The sections at relative addresses 0x1000 and 0x1008 overlap.", false},
        {"file alignment not a power of two", badAlignment, "invalid section or file alignment (0x1000, 0x300)",
         false},
        {"no section alignment", noSectionAlignment, "invalid section or file alignment (0x0, 0x200)", true},
        {"no resource directory entry", noEntry, "has no entry for a resource directory", false},
        {"section data at offset 0", dataAt(0),
         "The data of section \".rsrc\" at offset 0x0 lies inside the headers, which end at offset 0x1B0.", true},
        {"section data on the PE header", dataAt(PeOffset),
         "The data of section \".rsrc\" at offset 0x80 lies inside the headers", true},
        {"section data on the section table", dataAt(uint32_t(resources.SectionTable() + 8)),
         "The data of section \".rsrc\" at offset 0x190 lies inside the headers", true},
        {"directory in the headers", directoryInHeaders,
         "The module's resource directory, at relative address 0x300, lies inside the file headers.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<QList<TPEResource>> lists = {SampleResources()};
        // Cases marked EvenWhenEmptied must fail with an empty list as well, not only when
        // resources are written.
        if (c.EvenWhenEmptied) lists.append(QList<TPEResource>());
        for (const QList<TPEResource>& list : lists) {
            const QString message = ErrorOf([&] { ReplacePEResources(c.Image, list); });
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << message.toStdString();
        }
    }
    // Data right after the section table is no trouble.
    const QByteArray tight = dataAt(uint32_t(resources.SectionTableEnd()));
    // The headers end at 0x188 + 40 = 0x1B0, the offset the messages quote, so data starting
    // exactly there is allowed.
    EXPECT_EQ(ErrorOf([&] { ReplacePEResources(tight, SampleResources()); }), QStringLiteral("<no error>"));
}

// ---------------------------------------------------------------------------------------------------
// Against modules the mingw tool chains link, checked with llvm-readobj, objdump and wine.

struct TDumpedResource {
    QString Type;
    QString Name;
    uint16_t Language = 0;
    uint32_t DataRva = 0;
    QByteArray Data;
};

QString DumpedIdent(const QString& text)
{
    // "RCDATA (ID 10)", "(ID 1)" and "ID 256" are ids; anything else is a name.
    static const QRegularExpression id(QStringLiteral(R"(^(?:.*\()?ID (\d+)\)?$)"));
    // Traced: "RCDATA (ID 10)" and "(ID 1)" match with their parenthesised part and "ID 256"
    // without it, each becoming Ord of its number; "LOGO" does not match and stays a name.
    const QRegularExpressionMatch m = id.match(text);
    return m.hasMatch() ? Ord(uint16_t(m.captured(1).toUInt())) : text;
}

// llvm-readobj dumps every section named ".rsrc"; keep the one whose table starts at file offset `base`.
QList<TDumpedResource> ParseReadobjResources(const QByteArray& output, int64_t base)
{
    static const QRegularExpression level(QStringLiteral(R"(^\s*(Type|Name|Language): (.*) \[$)"));
    static const QRegularExpression field(QStringLiteral(R"(^\s*(Base Table Address|DataRVA): 0x([0-9A-Fa-f]+)$)"));
    // A small state machine over the dump. A "Base Table Address" line decides whether the
    // following entries belong to the wanted directory, and Type and Name lines set the current
    // pair. Each Language line starts a resource, and lines between "Data (" and ")" add bytes to
    // the last one.
    QList<TDumpedResource> result;
    QString type, name;
    bool inBlock = false;
    bool inData = false;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (inData) {
            if (line.trimmed() == QLatin1String(")")) {
                inData = false;
                continue;
            }
            const qsizetype colon = line.indexOf(QLatin1String(": "));
            const qsizetype bar = line.indexOf(QLatin1Char('|'));
            if (colon > 0 && bar > colon)
                result.last().Data += QByteArray::fromHex(line.mid(colon + 2, bar - colon - 2).remove(' ').toLatin1());
            continue;
        }
        if (const QRegularExpressionMatch f = field.match(line); f.hasMatch()) {
            const uint32_t value = f.captured(2).toUInt(nullptr, 16);
            // Every base-table line resets inBlock, so entries of other ".rsrc" sections in the
            // dump are ignored.
            if (f.captured(1) == QLatin1String("Base Table Address"))
                inBlock = value == base;
            else if (inBlock && !result.isEmpty())
                result.last().DataRva = value;
        } else if (!inBlock) {
            continue;
        } else if (const QRegularExpressionMatch m = level.match(line); m.hasMatch()) {
            if (m.captured(1) == QLatin1String("Type")) type = DumpedIdent(m.captured(2));
            if (m.captured(1) == QLatin1String("Name")) name = DumpedIdent(m.captured(2));
            if (m.captured(1) == QLatin1String("Language")) {
                TDumpedResource r;
                r.Type = type;
                r.Name = name;
                // The language is parsed like an id and read back from Ord's second unit.
                r.Language = DumpedIdent(m.captured(2)).at(1).unicode();
                result.append(r);
            }
        } else if (line.trimmed() == QLatin1String("Data (") && !result.isEmpty()) {
            inData = true;
        }
    }
    return result;
}

// Empty when equal, else the first line that differs (tool dumps are too long to print whole).
std::string FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> left = a.split('\n');
    const QList<QByteArray> right = b.split('\n');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A shorter dump shows "<end>" where its lines run out; line numbers count from 1.
        const QByteArray l = left.value(i, "<end>");
        const QByteArray r = right.value(i, "<end>");
        if (l != r) return "line " + std::to_string(i + 1) + ": " + l.toStdString() + " | " + r.toStdString();
    }
    return {};
}

// The 8-byte name field is zero padded; the zeros are removed.
QString SectionName(const TPESection& s) { return QString::fromLatin1(s.Name).remove(QChar(0)); }

int SectionAt(const TPEImage& image, uint32_t rva)
{
    for (int i = 0; i < image.Sections().size(); ++i) {
        const TPESection& s = image.Sections()[i];
        // A section spans the larger of its virtual and raw sizes, so an RVA in either counts; -1
        // when no section holds it.
        if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.VirtualSize, s.SizeOfRawData)) return i;
    }
    return -1;
}

QList<TPEResource> LargeResources()
{
    QByteArray big(40000, '\0');
    // Bytes that vary with position, so a shifted copy would not match; 40000 of them are what the
    // tests expect to force growth or a new section.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
    return {Res(Ord(10), QStringLiteral("BIG"), 0x409, big),
            Res(QStringLiteral("PNG"), QStringLiteral("LOGO"), 0x409, QByteArray("\x89PNG\r\n\x1a\nxx", 10)),
            Res(Ord(6), Ord(1), 0x407, QByteArray(34, 's')),
            Res(Ord(10), QStringLiteral("ALPHA"), 0x409, "alpha us"),
            Res(Ord(10), QStringLiteral("ALPHA"), 0x407, "alpha de"),
            Res(Ord(10), QStringLiteral("ALPHA"), 0, "alpha neutral"),
            Res(Ord(10), QStringLiteral("EMPTY"), 0, QByteArray()),
            Res(Ord(0x100), Ord(3), 0x409, "user type by id")};
}

// Small enough to fit in the compiled modules' resource sections in place.
QList<TPEResource> SmallResources() { return {Res(Ord(10), Ord(1), 0x409, "tiny")}; }

struct TArch {
    const char* Name;
    bool Is64;
    const char* Gcc;
    const char* Windres;
};
// Indexed through Is64, so Modules[false] holds the PE32 builds and Modules[true] the PE32+ ones.
const TArch Arches[] = {{"PE32", false, "i686-w64-mingw32-gcc", "i686-w64-mingw32-windres"},
                        {"PE32+", true, "x86_64-w64-mingw32-gcc", "x86_64-w64-mingw32-windres"}};

struct TModules {
    QByteArray App;      // not stripped: .rsrc, .reloc, debug sections, COFF symbols
    QByteArray Stripped; // .rsrc followed by .reloc
    QByteArray Last;     // .rsrc is the last section
    QByteArray Dll;      // .rsrc followed by .reloc
    QByteArray Plain;    // no resources
    QByteArray Show;     // prints two RCDATA resources
    QByteArray ShowDebug; // the same, not stripped: debug sections after .reloc
};

// Five resources: type 10 id 1 in two languages, type 10 named ALPHA, one string table block of
// type 6, and LOGO of type PNG; the two LANGUAGE lines give 0x409 and 0x407, as
// ReadsTheResourcesTheLinkerPutIn expects.
const char* const ResourceScript = R"(LANGUAGE 9, 1
1 RCDATA { "hello" }
ALPHA RCDATA { "alpha data" }
STRINGTABLE { 1, "one" 2, "two" }
LOGO PNG "logo.png"
LANGUAGE 7, 1
1 RCDATA { "hallo" }
)";

const char* const MainSource = R"(#include <stdio.h>
int main(void) { printf("atelier says hi\n"); return 0; }
)";

const char* const DllSource = R"(__declspec(dllexport) int answer(void) { return 42; }
)";

// Looks up type 10 by the name GREETING and by id 7 and prints their data, or "missing"; the wine
// test replaces both.
const char* const ShowSource = R"(#include <windows.h>
#include <stdio.h>
static void show(const wchar_t* name)
{
    HRSRC r = FindResourceW(NULL, name, MAKEINTRESOURCEW(10));
    if (!r) { printf("missing\n"); return; }
    printf("%.*s\n", (int)SizeofResource(NULL, r), (const char*)LockResource(LoadResource(NULL, r)));
}
int main(void) { show(L"GREETING"); show(MAKEINTRESOURCEW(7)); return 0; }
)";

class PEInterop : public ::testing::Test {
protected:
    // Runs once for the suite; a missing tool or a failed build is kept in Missing or Failure
    // rather than asserted, and SetUp turns it into a skip or a failure in every test.
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<QTemporaryDir>();
        QStringList tools = {QStringLiteral("llvm-readobj"), QStringLiteral("x86_64-w64-mingw32-objdump")};
        for (const TArch& arch : Arches) tools << QString::fromLatin1(arch.Gcc) << QString::fromLatin1(arch.Windres);
        for (const QString& tool : tools) {
            const QString path = FindPeerTool(tool);
            // The first missing tool stops the setup, so every test skips and names that tool.
            if (path.isEmpty()) {
                Missing = tool + QStringLiteral(" is not installed");
                return;
            }
            Tools[tool] = path;
        }
        const QDir dir(Dir->path());
        const auto write = [&](const char* name, const QByteArray& data) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::WriteOnly)) file.write(data);
        };
        write("res.rc", ResourceScript);
        write("logo.png", QByteArray("\x89PNG\r\n\x1a\nxx", 10));
        write("main.c", MainSource);
        write("lib.c", DllSource);
        write("show.c", ShowSource);

        // Compile the scripts, then link every module at once.
        struct TJob {
            QString Program;
            QStringList Arguments;
        };
        // All compiles run together first; the links wait until every compile has finished, since
        // they read the res*.o objects.
        std::vector<TJob> compile, link;
        for (const TArch& arch : Arches) {
            const QString a = QString::fromLatin1(arch.Is64 ? "64" : "32");
            const QString gcc = Tools[QString::fromLatin1(arch.Gcc)];
            const QString res = QStringLiteral("res%1.o").arg(a);
            compile.push_back({Tools[QString::fromLatin1(arch.Windres)], {"res.rc", "-O", "coff", "-o", res}});
            link.push_back({gcc, {"-o", "app" + a + ".exe", "main.c", res}});
            link.push_back({gcc, {"-s", "-o", "stripped" + a + ".exe", "main.c", res}});
            link.push_back({gcc, {"-s", "-Wl,--disable-dynamicbase,--disable-reloc-section", "-o", "last" + a + ".exe",
                                  "main.c", res}});
            link.push_back({gcc, {"-s", "-shared", "-o", "lib" + a + ".dll", "lib.c", res}});
            link.push_back({gcc, {"-s", "-o", "plain" + a + ".exe", "main.c"}});
            link.push_back({gcc, {"-s", "-o", "show" + a + ".exe", "show.c", res}});
            link.push_back({gcc, {"-g", "-o", "showdebug" + a + ".exe", "show.c", res}});
        }
        for (const auto* jobs : {&compile, &link}) {
            std::vector<std::unique_ptr<QProcess>> running;
            for (const TJob& job : *jobs) {
                running.push_back(std::make_unique<QProcess>());
                running.back()->setWorkingDirectory(Dir->path());
                // Merged channels so that a failure message shows everything the tool printed.
                running.back()->setProcessChannelMode(QProcess::MergedChannels);
                running.back()->start(job.Program, job.Arguments);
            }
            for (size_t i = 0; i < running.size(); ++i) {
                QProcess& p = *running[i];
                // Each job gets two minutes; a timeout, a crash or a nonzero exit is added to
                // Failure with its command line and output.
                if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                    Failure += QStringLiteral("%1 %2 failed: %3\n")
                                   .arg((*jobs)[i].Program, (*jobs)[i].Arguments.join(' '),
                                        QString::fromLocal8Bit(p.readAll()));
            }
            // A failed group stops here, so no link runs after a failed compile and Modules stay
            // empty.
            if (!Failure.isEmpty()) return;
        }
        const auto read = [&](const QString& name) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        for (const TArch& arch : Arches) {
            const QString a = QString::fromLatin1(arch.Is64 ? "64" : "32");
            // A module that failed to build reads as empty bytes.
            Modules[arch.Is64] = {read("app" + a + ".exe"),  read("stripped" + a + ".exe"), read("last" + a + ".exe"),
                                  read("lib" + a + ".dll"), read("plain" + a + ".exe"),    read("show" + a + ".exe"),
                                  read("showdebug" + a + ".exe")};
        }
    }

    static void TearDownTestSuite()
    {
        // The folder and every saved check go; Modules, Missing and Failure keep their values.
        Dir.reset();
        Tools.clear();
    }

    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body as well.
        if (!Missing.isEmpty()) GTEST_SKIP() << Missing.toStdString();
        ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
    }

    static QString Tool(const char* name) { return Tools.value(QString::fromLatin1(name)); }

    static QString Save(const QByteArray& data, const QString& suffix = QStringLiteral(".exe"))
    {
        // A running number across the suite gives every saved image a new name: check1.exe,
        // check2.exe and so on.
        const QString path = QDir(Dir->path()).filePath(QStringLiteral("check%1%2").arg(++Saved).arg(suffix));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        return path;
    }

    static QByteArray Readobj(const QByteArray& image, const QStringList& options)
    {
        const TPeerToolResult r = RunPeerTool(Tool("llvm-readobj"), options + QStringList{Save(image)});
        EXPECT_TRUE(r.Ok()) << r.Describe().toStdString();
        // The file name line differs between calls.
        QList<QByteArray> lines = r.Out.split('\n');
        // Each call saves to a new path, so the "File: " line would always differ.
        lines.removeIf([](const QByteArray& l) { return l.startsWith("File: "); });
        return lines.join('\n');
    }

    // What llvm-readobj finds equals what our reader finds, in the same order.
    static void ExpectReadobjAgrees(const QByteArray& image)
    {
        const TPEImage parsed(image);
        const QList<TPEResource> ours = parsed.Resources();
        // The file offset of the resource root picks, among possibly several ".rsrc" dumps, the
        // one our reader used.
        const int64_t base = parsed.RvaToOffset(parsed.DataDirectory(TPEImage::ddResource).VirtualAddress, 16);
        const QList<TDumpedResource> theirs = ParseReadobjResources(Readobj(image, {"--coff-resources"}), base);
        QStringList lines;
        for (const TDumpedResource& r : theirs) {
            lines.append(Line(r.Type, r.Name, r.Language, r.Data));
            // Each data RVA must be a multiple of 4.
            EXPECT_EQ(r.DataRva % 4, 0u) << Line(r.Type, r.Name, r.Language, r.Data).toStdString();
        }
        EXPECT_EQ(lines, Describe(ours));
    }

    // The rewritten module holds exactly `expected`, the tools still read it, its sections are laid out as
    // the loader demands and the imports, exports and base relocations did not change.
    static void ExpectSound(const QByteArray& before, const QByteArray& after, const QList<TPEResource>& expected)
    {
        const TPEImage image(after);
        EXPECT_EQ(Sorted(Describe(image.Resources())), Sorted(Describe(expected)));
        ExpectReadobjAgrees(after);
        // The checksum is checked only when the input had one, since a zero checksum is kept.
        if (TPEImage(before).CheckSum() != 0) {
            EXPECT_EQ(image.CheckSum(), ReferenceCheckSum(after, image.OptionalHeaderOffset() + 64));
        }

        const TPeerToolResult dump = RunPeerTool(Tool("x86_64-w64-mingw32-objdump"), {"-p", Save(after)});
        // objdump must finish successfully and print nothing on standard error.
        EXPECT_TRUE(dump.Ok() && dump.Err.isEmpty()) << dump.Describe().toStdString();

        const QStringList others = {"--coff-imports", "--coff-exports", "--coff-basereloc"};
        // Imports, exports and base relocations must read the same as before, and the relocation
        // bytes must be identical.
        EXPECT_EQ(FirstDifference(Readobj(after, others), Readobj(before, others)), std::string());
        EXPECT_EQ(DirectoryBytes(image, TPEImage::ddBaseReloc),
                  DirectoryBytes(TPEImage(before), TPEImage::ddBaseReloc));

        // Sections follow each other in memory without gaps; raw data lies in the file.
        const QList<TPESection>& sections = image.Sections();
        const uint32_t alignment = image.SectionAlignment();
        for (int i = 0; i < sections.size(); ++i) {
            const TPESection& s = sections[i];
            // VirtualSize 0 stands for the raw size.
            const uint32_t size = s.VirtualSize ? s.VirtualSize : s.SizeOfRawData;
            // Each section must start at the aligned end of the one before, and the last one's
            // aligned end must be SizeOfImage.
            if (i + 1 < sections.size())
                EXPECT_EQ(sections[i + 1].VirtualAddress, AlignUp(s.VirtualAddress + size, alignment))
                    << SectionName(s).toStdString();
            else
                EXPECT_EQ(image.SizeOfImage(), AlignUp(s.VirtualAddress + size, alignment));
            EXPECT_LE(uint64_t(s.PointerToRawData) + s.SizeOfRawData, uint64_t(after.size()));
        }
    }

    static inline std::unique_ptr<QTemporaryDir> Dir;
    static inline QHash<QString, QString> Tools;
    static inline QString Missing;
    static inline QString Failure;
    static inline TModules Modules[2];
    static inline int Saved = 0;
};

TEST_F(PEInterop, ReadsTheResourcesTheLinkerPutIn)
{
    // Named types before ids (PNG before 10), named entries before ids within type 10, and
    // languages ascending within a name.
    const QList<TPEResource> expected = {
        Res(QStringLiteral("PNG"), QStringLiteral("LOGO"), 0x409, QByteArray("\x89PNG\r\n\x1a\nxx", 10)),
        Res(Ord(10), QStringLiteral("ALPHA"), 0x409, "alpha data"),
        Res(Ord(10), Ord(1), 0x407, "hallo"),
        Res(Ord(10), Ord(1), 0x409, "hello"),
    };
    for (const TArch& arch : Arches) {
        const TModules& m = Modules[arch.Is64];
        for (const QByteArray* module : {&m.App, &m.Stripped, &m.Last, &m.Dll}) {
            SCOPED_TRACE(arch.Name);
            const TPEImage image(*module);
            EXPECT_EQ(image.Is64(), arch.Is64);
            EXPECT_EQ(image.Machine(), arch.Is64 ? 0x8664 : 0x14C);
            QList<TPEResource> resources = image.Resources();
            // The compiled modules hold the script's five resources; index 1 is the string table
            // block, checked by type here and by llvm-readobj below.
            ASSERT_EQ(resources.size(), 5);
            // The string table block is checked by llvm-readobj below; the rest against the script.
            EXPECT_EQ(resources[1].Type, Ord(6));
            resources.removeAt(1);
            EXPECT_EQ(Describe(resources), Describe(expected));
            ExpectReadobjAgrees(*module);
        }
        // A module linked without resources lists none.
        EXPECT_TRUE(TPEImage(m.Plain).Resources().isEmpty());
    }
}

TEST_F(PEInterop, RewritesInPlaceWhenTheResourcesFit)
{
    for (const TArch& arch : Arches)
        for (const QByteArray* module : {&Modules[arch.Is64].Stripped, &Modules[arch.Is64].Dll}) {
            SCOPED_TRACE(arch.Name);
            const TPEImage before(*module);
            const QByteArray after = ReplacePEResources(*module, SmallResources());
            const TPEImage image(after);
            // In place: the same file size and section count, the directory keeps its RVA and the
            // section its file offset, and the section's VirtualSize becomes the directory size.
            EXPECT_EQ(after.size(), module->size());
            ASSERT_EQ(image.Sections().size(), before.Sections().size());
            const int index = SectionAt(before, before.DataDirectory(TPEImage::ddResource).VirtualAddress);
            ASSERT_GE(index, 0);
            EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).VirtualAddress,
                      before.DataDirectory(TPEImage::ddResource).VirtualAddress);
            EXPECT_EQ(image.Sections()[index].PointerToRawData, before.Sections()[index].PointerToRawData);
            EXPECT_EQ(image.Sections()[index].VirtualSize, image.DataDirectory(TPEImage::ddResource).Size);
            ExpectSound(*module, after, SmallResources());

            // And to none at all: an empty root.
            const QByteArray emptied = ReplacePEResources(*module, {});
            // An empty list leaves a 16-byte root.
            EXPECT_EQ(TPEImage(emptied).DataDirectory(TPEImage::ddResource).Size, 16u);
            ExpectSound(*module, emptied, {});
        }
}

TEST_F(PEInterop, GrowsTheLastSectionAndKeepsTheOverlay)
{
    for (const TArch& arch : Arches) {
        SCOPED_TRACE(arch.Name);
        const QByteArray& module = Modules[arch.Is64].Last;
        const TPEImage original(module);
        const int index = SectionAt(original, original.DataDirectory(TPEImage::ddResource).VirtualAddress);
        // Linked without a relocation section, .rsrc is the last section, the case this test
        // needs.
        ASSERT_EQ(index, original.Sections().size() - 1) << "the fixture's .rsrc is not last";

        // An overlay, then a certificate table at the end.
        QByteArray overlay = QByteArray("ATELIER-OVERLAY").repeated(100);
        // Padding puts the certificate on a multiple of 8: a 0x2E00-byte module plus 1500 overlay
        // bytes makes 13276, so 4 zeros bring it to 13280.
        overlay.resize(AlignUp(uint32_t(module.size() + overlay.size()), 8) - module.size(), '\0');
        const QByteArray certificate = QByteArray("\x18\0\0\0\0\x02\x02\0", 8) + QByteArray(16, '\xAB');
        QByteArray before = module + overlay;
        // The security entry's first field holds the certificate's file offset, the second its
        // size.
        Put32(before, original.DataDirectoryOffset() + 8 * TPEImage::ddSecurity, uint32_t(before.size()));
        Put32(before, original.DataDirectoryOffset() + 8 * TPEImage::ddSecurity + 4, uint32_t(certificate.size()));
        before += certificate;

        QStringList warnings;
        const QByteArray after =
            ReplacePEResources(before, LargeResources(), [&](const QString& w) { warnings.append(w); });
        EXPECT_EQ(warnings, QStringList{QString::fromLatin1(SignatureRemoved)});
        const TPEImage image(after);
        ASSERT_EQ(image.Sections().size(), original.Sections().size());
        const TPESection& grown = image.Sections()[index];
        EXPECT_EQ(grown.PointerToRawData, original.Sections()[index].PointerToRawData);
        EXPECT_GE(grown.SizeOfRawData, 40000u);
        EXPECT_EQ(grown.SizeOfRawData % image.FileAlignment(), 0u);
        // The grown section keeps its file offset, the overlay follows right after it, and the
        // certificate is gone.
        EXPECT_EQ(after.size(), qsizetype(grown.PointerToRawData + grown.SizeOfRawData) + overlay.size());
        EXPECT_TRUE(after.endsWith(overlay));
        EXPECT_FALSE(after.contains(certificate));
        EXPECT_EQ(image.DataDirectory(TPEImage::ddSecurity).VirtualAddress, 0u);
        ExpectSound(module, after, LargeResources());
    }
}

TEST_F(PEInterop, MovesTheRelocationSectionUp)
{
    for (const TArch& arch : Arches)
        for (const QByteArray* module : {&Modules[arch.Is64].Stripped, &Modules[arch.Is64].Dll}) {
            SCOPED_TRACE(arch.Name);
            const TPEImage before(*module);
            const int index = SectionAt(before, before.DataDirectory(TPEImage::ddResource).VirtualAddress);
            // The stripped and DLL modules have .rsrc second to last, with .reloc after it.
            ASSERT_EQ(index, before.Sections().size() - 2);
            ASSERT_EQ(SectionName(before.Sections()[index + 1]), QStringLiteral(".reloc"));

            // With some overlay behind .reloc.
            const QByteArray withOverlay = *module + "OVERLAY";
            const QByteArray after = ReplacePEResources(withOverlay, LargeResources());
            const TPEImage image(after);
            ASSERT_EQ(image.Sections().size(), before.Sections().size());
            const TPESection& reloc = image.Sections()[index + 1];
            // .reloc moves up in memory, its file offset stays aligned, and the base relocation
            // entry follows it.
            EXPECT_GT(reloc.VirtualAddress, before.Sections()[index + 1].VirtualAddress);
            EXPECT_EQ(reloc.PointerToRawData % image.FileAlignment(), 0u);
            EXPECT_EQ(image.DataDirectory(TPEImage::ddBaseReloc).VirtualAddress, reloc.VirtualAddress);
            EXPECT_TRUE(after.endsWith("OVERLAY"));
            ExpectSound(*module, after, LargeResources());

            // Rewriting the result with the same resources fits in place and changes nothing.
            EXPECT_EQ(ReplacePEResources(after, LargeResources()), after);
        }
}

TEST_F(PEInterop, AppendsASectionWhenTheResourceSectionCannotGrow)
{
    for (const TArch& arch : Arches) {
        SCOPED_TRACE(arch.Name);
        const TModules& m = Modules[arch.Is64];
        // An executable resource section is not the resources' own.
        QByteArray shared = m.Stripped;
        const TPEImage stripped(shared);
        const int index = SectionAt(stripped, stripped.DataDirectory(TPEImage::ddResource).VirtualAddress);
        ASSERT_GE(index, 0);
        const qsizetype characteristics = stripped.SectionTableOffset() + 40 * index + 36;
        // The old section must then be left as it is and a new one appended.
        Put32(shared, characteristics, Get32(shared, characteristics) | 0x20000000);

        // A section after the resources that the loader keeps cannot be moved.
        QByteArray pinned = m.App;
        const TPEImage app(pinned);
        const int last = int(app.Sections().size()) - 1;
        ASSERT_GT(last, index);
        const qsizetype lastCharacteristics = app.SectionTableOffset() + 40 * last + 36;
        Put32(pinned, lastCharacteristics, Get32(pinned, lastCharacteristics) & ~0x02000000u);

        struct Case {
            const char* Name;
            QByteArray Module;
        } cases[] = {{"no resources", m.Plain}, {"a kept section after .reloc", pinned}, {"shared section", shared}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            const TPEImage before(c.Module);
            const QByteArray after = ReplacePEResources(c.Module, LargeResources());
            const TPEImage image(after);
            ASSERT_EQ(image.Sections().size(), before.Sections().size() + 1);
            const TPESection& added = image.Sections().last();
            EXPECT_EQ(SectionName(added), QStringLiteral(".rsrc"));
            EXPECT_EQ(added.Characteristics, 0x40000040u);
            EXPECT_EQ(image.DataDirectory(TPEImage::ddResource).VirtualAddress, added.VirtualAddress);
            // Everything before the new section's data is as it was, but for the headers.
            EXPECT_EQ(after.mid(before.SizeOfHeaders(), c.Module.size() - before.SizeOfHeaders()),
                      c.Module.mid(before.SizeOfHeaders()));
            ExpectSound(c.Module, after, LargeResources());
        }
        // The COFF symbols of the unstripped module stay where they were and still read; only the old
        // resource section, now unreferenced, has a new name.
        QByteArray symbolsAfter = Readobj(ReplacePEResources(pinned, LargeResources()), {"--symbols"});
        // The old section is renamed .oldrsrc; once that name is undone in the listing, the
        // symbols must read the same.
        symbolsAfter.replace("Section: .oldrsrc", "Section: .rsrc");
        EXPECT_EQ(FirstDifference(symbolsAfter, Readobj(pinned, {"--symbols"})), std::string());
        // Tools that look for resources by section name see only the new directory.
        const QByteArray renamed = ReplacePEResources(pinned, LargeResources());
        const TPEImage renamedImage(renamed);
        int resourceSections = 0;
        for (const TPESection& section : renamedImage.Sections())
            if (SectionName(section) == QStringLiteral(".rsrc")) ++resourceSections;
        EXPECT_EQ(resourceSections, 1);
    }
}

// Debug sections and the base relocations after the resources move up in memory and in the file, with the
// COFF symbols behind them: the file grows by what the resources grew, nothing is duplicated.
TEST_F(PEInterop, MovesTheSectionsAfterTheResourcesUp)
{
    for (const TArch& arch : Arches) {
        SCOPED_TRACE(arch.Name);
        const QByteArray& module = Modules[arch.Is64].App;
        const TPEImage before(module);
        const int index = SectionAt(before, before.DataDirectory(TPEImage::ddResource).VirtualAddress);
        ASSERT_GE(index, 0);
        // Unstripped, the module has .reloc and debug sections after .rsrc.
        ASSERT_GT(before.Sections().size(), index + 2) << "the fixture has no debug sections after .reloc";

        const QByteArray after = ReplacePEResources(module, LargeResources());
        const TPEImage image(after);
        ASSERT_EQ(image.Sections().size(), before.Sections().size());
        const TPESection& grown = image.Sections()[index];
        const TPESection& old = before.Sections()[index];
        EXPECT_EQ(grown.VirtualAddress, old.VirtualAddress);
        EXPECT_EQ(grown.PointerToRawData, old.PointerToRawData);
        const int64_t rawGrowth = int64_t(grown.SizeOfRawData) - int64_t(old.SizeOfRawData);
        EXPECT_GT(rawGrowth, 0);
        EXPECT_EQ(after.size() - module.size(), rawGrowth) << "the file grows by the resource section's growth";
        // Every later section moved by one distance in memory and one in the file, its bytes unchanged.
        const uint32_t vaDelta = image.Sections()[index + 1].VirtualAddress - before.Sections()[index + 1].VirtualAddress;
        EXPECT_EQ(vaDelta % image.SectionAlignment(), 0u);
        for (int i = index + 1; i < before.Sections().size(); ++i) {
            const TPESection& was = before.Sections()[i];
            const TPESection& is = image.Sections()[i];
            SCOPED_TRACE(SectionName(is).toStdString());
            EXPECT_EQ(is.VirtualAddress, was.VirtualAddress + vaDelta);
            EXPECT_EQ(int64_t(is.PointerToRawData), int64_t(was.PointerToRawData) + rawGrowth);
            // Each later section keeps its bytes; only its addresses change.
            EXPECT_EQ(after.mid(is.PointerToRawData, is.SizeOfRawData), module.mid(was.PointerToRawData, was.SizeOfRawData));
        }
        EXPECT_EQ(image.DataDirectory(TPEImage::ddBaseReloc).VirtualAddress,
                  before.DataDirectory(TPEImage::ddBaseReloc).VirtualAddress + vaDelta);
        ExpectSound(module, after, LargeResources());
        EXPECT_EQ(FirstDifference(Readobj(after, {"--symbols"}), Readobj(module, {"--symbols"})), std::string());
        // The debug information reads the same.
        const auto dwarf = [&](const QByteArray& image) {
            const TPeerToolResult r = RunPeerTool(Tool("x86_64-w64-mingw32-objdump"), {"--dwarf=info,decodedline", Save(image)});
            EXPECT_TRUE(r.Ok() && r.Err.isEmpty()) << r.Describe().toStdString();
            QList<QByteArray> lines = r.Out.split('\n');
            // Lines naming the file format hold the saved path, which changes between calls.
            lines.removeIf([](const QByteArray& l) { return l.contains("file format"); });
            return lines.join('\n');
        };
        EXPECT_EQ(FirstDifference(dwarf(after), dwarf(module)), std::string());
    }
}

// The mingw linker writes the image checksum, so every module above had one to recompute; here the
// linker's own sum vouches for ours, and a cleared one stays cleared.
TEST_F(PEInterop, RecomputesTheCheckSum)
{
    for (const TArch& arch : Arches)
        for (const QByteArray* module :
             {&Modules[arch.Is64].Stripped, &Modules[arch.Is64].Last, &Modules[arch.Is64].Dll}) {
            SCOPED_TRACE(arch.Name);
            const TPEImage original(*module);
            const qsizetype field = original.OptionalHeaderOffset() + 64;
            // The linker wrote a checksum, and ComputeCheckSum must reproduce it exactly on the
            // untouched module.
            ASSERT_NE(original.CheckSum(), 0u);
            EXPECT_EQ(TPEImage::ComputeCheckSum(*module, field), original.CheckSum());

            const QByteArray after = ReplacePEResources(*module, LargeResources());
            EXPECT_EQ(TPEImage(after).CheckSum(), ReferenceCheckSum(after, field));
            QByteArray cleared = *module;
            Put32(cleared, field, 0);
            // A cleared checksum stays zero after the save.
            EXPECT_EQ(TPEImage(ReplacePEResources(cleared, LargeResources())).CheckSum(), 0u);
        }
}

// The section table as llvm-readobj lists it: name (resolved, and the 8 bytes of the header field),
// file offset and size of the data.
struct TListedSection {
    QString Name;
    QString HeaderName;
    uint32_t Pointer = 0;
    uint32_t Size = 0;
};

QList<TListedSection> ListedSections(const QByteArray& listing)
{
    // The name as listed, then the header field's 8 bytes in hex, which are decoded and cut at the
    // first zero byte.
    static const QRegularExpression name(QStringLiteral("^Name: (\\S+) \\(([0-9A-F ]+)\\)$"));
    QList<TListedSection> result;
    for (const QByteArray& raw : listing.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (const auto m = name.match(line); m.hasMatch()) {
            QByteArray header = QByteArray::fromHex(m.captured(2).remove(QLatin1Char(' ')).toLatin1());
            result.append({m.captured(1), QString::fromLatin1(header.left(header.indexOf('\0')))});
        } else if (line.startsWith(QLatin1String("RawDataSize: ")) && !result.isEmpty()) {
            // The raw size is read as decimal and the pointer as hex, as the dump prints them.
            result.last().Size = line.mid(13).toUInt();
        } else if (line.startsWith(QLatin1String("PointerToRawData: ")) && !result.isEmpty()) {
            result.last().Pointer = line.mid(18).toUInt(nullptr, 16);
        }
    }
    return result;
}

// Upper-case digits after "0x": 0x1b0 prints as "0x1B0".
QString HexText(uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper(); }

// A module cut short inside its debug sections, or one whose last section claims more than the file holds,
// says which section the file ends before and where; its resources are replaced keeping every byte it
// holds: in place the rest of the file is untouched; a new section goes after the end of the file, where the
// sections cut short no longer say their data lies.
TEST_F(PEInterop, AModuleCutShortKeepsWhatItHolds)
{
    for (const TArch& arch : Arches) {
        SCOPED_TRACE(arch.Name);
        const QByteArray& whole = Modules[arch.Is64].App;
        const QList<TListedSection> sections = ListedSections(Readobj(whole, {"--sections"}));
        qsizetype debug = -1;
        for (qsizetype i = 0; i < sections.size() && debug < 0; ++i)
            if (sections[i].Name == QLatin1String(".debug_info")) debug = i;
        ASSERT_GE(debug, 0) << "the fixture has no .debug_info";
        const TListedSection& info = sections[debug];
        const TListedSection& last = sections.last();
        // A header name starting with '/' refers to the COFF string table, which the cut file
        // loses, so the warning can only quote the header's text.
        ASSERT_TRUE(info.HeaderName.startsWith(QLatin1Char('/'))) << "a long name, read from the string table";

        QByteArray claiming = whole;
        // The last section header's raw size field, at +16, taking the dump's order to be the
        // table's order.
        const qsizetype lastSize = TPEImage(whole).SectionTableOffset() + 40 * (sections.size() - 1) + 16;
        // The section now claims 0x10000 bytes more than the file holds.
        Put32(claiming, lastSize, last.Size + 0x10000);
        struct Case {
            const char* Name;
            QByteArray Module;
            QString Warning;
        } cases[] = {
            // The string table went with the end of the file: the name is the header's.
            {"cut inside .debug_info", whole.left(info.Pointer + info.Size / 2),
             QStringLiteral("The file is cut short: it ends at offset %1, before the end of section \"%2\", whose data "
                            "runs from offset %3 to %4 (%5 more sections run past it too). What the file holds is "
                            "read, and a save keeps it.")
                 .arg(HexText(info.Pointer + info.Size / 2), info.HeaderName, HexText(info.Pointer),
                      HexText(info.Pointer + info.Size))
                 .arg(sections.size() - 1 - debug)},
            {"last section claims more", claiming,
             QStringLiteral("The file is cut short: it ends at offset %1, before the end of section \"%2\", whose data "
                            "runs from offset %3 to %4. What the file holds is read, and a save keeps it.")
                 .arg(HexText(uint64_t(whole.size())), last.Name, HexText(last.Pointer),
                      HexText(uint64_t(last.Pointer) + last.Size + 0x10000))},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            const TPEImage before(c.Module);
            EXPECT_EQ(before.CutShortWarning(), c.Warning);
            EXPECT_TRUE(TPEImage(whole).CutShortWarning().isEmpty());
            const int rsrc = SectionAt(before, before.DataDirectory(TPEImage::ddResource).VirtualAddress);
            ASSERT_GE(rsrc, 0);
            const qsizetype rsrcEnd = before.Sections()[rsrc].PointerToRawData + before.Sections()[rsrc].SizeOfRawData;

            // In place: only the resource section and the headers change; the file stays as short as it was.
            QStringList warnings;
            const auto warn = [&](const QString& w) { warnings.append(w); };
            const QByteArray inPlace = ReplacePEResources(c.Module, SmallResources(), warn);
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            EXPECT_EQ(inPlace.size(), c.Module.size());
            // In place, nothing from the end of .rsrc onward changes, and the cut-short warning
            // still describes the result.
            EXPECT_EQ(inPlace.mid(rsrcEnd), c.Module.mid(rsrcEnd));
            EXPECT_EQ(Describe(TPEImage(inPlace).Resources()), Describe(SmallResources()));
            EXPECT_EQ(TPEImage(inPlace).CutShortWarning(), c.Warning);

            // Appended: every byte of the file stays where it was; no section's data lies past the end.
            const QByteArray appended = ReplacePEResources(c.Module, LargeResources(), warn);
            // Appending gives exactly one warning, naming the offset where the file ends.
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("The file ends at offset %1, before the data of section")
                                                   .arg(HexText(uint64_t(c.Module.size())))))
                << warnings[0].toStdString();
            const TPEImage after(appended);
            EXPECT_EQ(Sorted(Describe(after.Resources())), Sorted(Describe(LargeResources())));
            EXPECT_TRUE(after.SectionsCutShort().isEmpty());
            EXPECT_TRUE(after.CutShortWarning().isEmpty());
            EXPECT_EQ(appended.mid(before.SizeOfHeaders(), c.Module.size() - before.SizeOfHeaders()),
                      c.Module.mid(before.SizeOfHeaders()));
            for (qsizetype i = 0; i < before.Sections().size(); ++i) {
                const TPESection& was = before.Sections()[i];
                const TPESection& now = after.Sections()[i];
                SCOPED_TRACE(i);
                // Sections wholly inside the file keep their raw size. One that starts inside is
                // trimmed to what is left, rounded up to the file alignment, and one that starts
                // past the end gets 0. Data at 0x5000 with 0x2000 bytes, in a file of 0x5A10
                // bytes, keeps AlignUp(0xA10, 0x200) = 0xC00.
                if (uint64_t(was.PointerToRawData) + was.SizeOfRawData <= uint64_t(c.Module.size())) {
                    EXPECT_EQ(now.SizeOfRawData, was.SizeOfRawData);
                } else if (was.PointerToRawData < uint64_t(c.Module.size())) {
                    EXPECT_EQ(now.SizeOfRawData, AlignUp(uint32_t(c.Module.size()) - was.PointerToRawData, before.FileAlignment()));
                } else {
                    EXPECT_EQ(now.SizeOfRawData, 0u);
                }
            }
        }
    }
}

TEST_F(PEInterop, RewrittenExecutableRunsUnderWine)
{
    QString wine = FindPeerTool(QStringLiteral("wine64"), {QStringLiteral("/usr/lib/wine")});
    if (wine.isEmpty()) GTEST_SKIP() << "wine64 is not installed";
    // Many named entries around the ones looked up, so the loader's binary search has work to do.
    QList<TPEResource> resources;
    // Names NAME00 to NAME39 are zero padded, so they sort in numeric order.
    for (int i = 0; i < 40; ++i)
        resources.append(Res(Ord(10), QStringLiteral("NAME%1").arg(i, 2, 10, QLatin1Char('0')), 0,
                              QStringLiteral("value %1").arg(i).toLatin1()));
    resources.append(Res(Ord(10), QStringLiteral("GREETING"), 0, "rewritten greeting"));
    resources.append(Res(Ord(10), Ord(7), 0, "seven by ordinal"));
    // 60000 bytes force the resources to grow, moving the sections after them.
    resources.append(Res(Ord(10), Ord(9), 0, QByteArray(60000, 'p')));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A wine prefix of its own in the temporary folder, wine's debug output off, two DLLs disabled
    // by an empty override and no display, so the run needs no desktop.
    environment.insert(QStringLiteral("WINEPREFIX"), QDir(Dir->path()).filePath(QStringLiteral("wineprefix")));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    environment.remove(QStringLiteral("DISPLAY"));
    // Stripped, .reloc moves; with debug information, the debug sections move as well.
    for (const QByteArray* module : {&Modules[true].Show, &Modules[true].ShowDebug}) {
        const QByteArray after = ReplacePEResources(*module, resources);
        // The same section count means the sections moved rather than a new one being added.
        EXPECT_EQ(TPEImage(after).Sections().size(), TPEImage(*module).Sections().size());
        EXPECT_NE(TPEImage(after).Sections().last().VirtualAddress, TPEImage(*module).Sections().last().VirtualAddress)
            << "expected the sections after the resources to move";
        const TPeerToolResult run = RunPeerTool(wine, {Save(after)}, 120000, Dir->path(), environment);
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        // Under wine the program's text output ends its lines with CR LF; the CRs are dropped
        // before comparing.
        EXPECT_EQ(QString::fromLatin1(run.Out).remove(QLatin1Char('\r')),
                  QStringLiteral("rewritten greeting\nseven by ordinal\n"));
    }
    const QString wineserver =
        FindPeerTool(QStringLiteral("wineserver"), {QStringLiteral("/usr/lib/wine")});
    // Stops the wine server for this prefix so it does not outlive the test.
    if (!wineserver.isEmpty()) RunPeerTool(wineserver, {QStringLiteral("-k")}, 30000, Dir->path(), environment);
}

} // namespace
