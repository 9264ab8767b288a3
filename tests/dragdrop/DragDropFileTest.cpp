// File names and virtual files: DROPFILES blocks and name lists read within their bytes, the sizes and
// bytes written, which representation a drop's names come from, group descriptors (hostile counts
// refused), and the contents read as streams, on demand and as storages.
#include "DropFilesTesting.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace drag_drop_file_test {

// Copies a string list into a QStringList so whole lists can be compared with EXPECT_EQ.
QStringList ListOf(const TUnicodeStrings& Strings)
{
    QStringList list;
    Strings.AssignTo(list);
    return list;
}

class FileFormats : public ::testing::Test {
protected:
    // Each test starts from reset drag-and-drop state, so nothing from an earlier test carries
    // over.
    void SetUp() override { ResetAllDragDrop(); }
};

TEST_F(FileFormats, DropFilesBlocksReadInBothWidths)
{
    // Each case pairs a DROPFILES block, built as the 20-byte header followed by the given name
    // bytes with the wide flag as given, with the names it must read back.
    const struct {
        const char* Case;
        QByteArray Block;
        QStringList Files;
    } cases[] = {
        {"wide", DropFilesBlock(Utf16Bytes("C:\\a.txt") + Utf16Bytes("D:\\b.bmp") + Le16(0), true),
         {"C:\\a.txt", "D:\\b.bmp"}},
        {"ansi", DropFilesBlock(Ansi("C:\\a.txt") + Ansi("D:\\b.bmp") + Ansi(""), false), {"C:\\a.txt", "D:\\b.bmp"}},
        // U+4E00 has a zero low byte: only a whole zero character ends a name.
        {"zero low byte", DropFilesBlock(Utf16Bytes(QString(QChar(0x4E00)) + "x") + Le16(0), true),
         {QString(QChar(0x4E00)) + "x"}},
        // No closing empty name, and the last name without its zero: the block's end ends both.
        {"no terminators", DropFilesBlock(Utf16Bytes("a") + Utf16Bytes("bc", false), true), {"a", "bc"}},
        {"ansi cut at end", DropFilesBlock(QByteArray("abc"), false), {"abc"}},
        {"odd byte left", DropFilesBlock(Utf16Bytes("ab", false) + QByteArray(1, 'x'), true), {"ab"}},
    };
    // Every case must read successfully; the Case label shows which one failed.
    for (const auto& c : cases) {
        TFileClipboardFormat format;
        ASSERT_TRUE(format.ReadData(c.Block.constData(), int32_t(c.Block.size()))) << c.Case;
        EXPECT_EQ(ListOf(format.Files()), c.Files) << c.Case;
    }
}

TEST_F(FileFormats, DropFilesBlocksWithoutNamesReadAsNoData)
{
    // Starts from a valid wide block, then overwrites its first four bytes, the offset to the name
    // list, with 4000, far past the block's end.
    QByteArray beyond = DropFilesBlock(Utf16Bytes("a"), true);
    beyond.replace(0, 4, Le32(4000));
    // Each block is read and refused: a bare header, a list holding only the closing zero, a list
    // offset outside the block, and a header cut to 19 bytes.
    const QByteArray blocks[] = {
        DropFilesBlock(QByteArray(), true),           // exactly 20 bytes
        DropFilesBlock(Le16(0), true),                // an empty list
        beyond,                                       // list offset past the end
        DropFilesBlock(Utf16Bytes("a"), true).left(19),
    };
    for (const QByteArray& block : blocks) {
        TFileClipboardFormat format;
        EXPECT_FALSE(format.ReadData(block.constData(), int32_t(block.size()))) << block.toHex().toStdString();
        // A refused read leaves no names behind.
        EXPECT_EQ(format.Files().Count(), 0);
    }
}

// Worked size: the 20-byte header, then "ab" and its zero (3 UTF-16 characters, 6 bytes), then the
// closing zero (2 bytes), gives 28.
TEST_F(FileFormats, DropFilesSizeAndBytesOfOneWideName)
{
    TFileClipboardFormat format;
    format.Files().Add(QStringLiteral("ab"));
    ASSERT_EQ(format.GetSize(), 28);
    // The buffer is filled with 0x55 so that any byte left unwritten would show up in the
    // comparison.
    QByteArray block(28, '\x55');
    ASSERT_TRUE(format.WriteData(block.data(), 28));
    // The header holds the list offset 20, three zero fields and the wide flag 1, followed by the
    // names.
    EXPECT_EQ(block, Le32(20) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + Utf16Bytes("ab") + Le16(0));
    char small[20];
    // A buffer of header size only has no room for the list, so the write is refused.
    EXPECT_FALSE(format.WriteData(small, 20));
}

TEST_F(FileFormats, NameListWriterLeavesOutWhatDoesNotFit)
{
    TUnicodeStringList names;
    names.Add(QStringLiteral("abc"));
    names.Add(QStringLiteral("de"));
    // "abc" and its zero take 4 bytes and the closing zero 1: "de" no longer fits in 6.
    QByteArray block(7, '\x55');
    // Only 6 of the 7 bytes are offered; after "abc", its zero and the closing zero, bytes 5 and 6
    // keep their 0x55.
    ASSERT_TRUE(WriteNullSeparatedList(block.data(), 6, false, names));
    EXPECT_EQ(block, QByteArray("abc\0\0\x55\x55", 7));
    // Not even the first name fits: nothing but the closing zero.
    QByteArray tiny(3, '\x55');
    // In wide mode "abc" alone needs 8 bytes, so only the 2-byte closing zero is written and the
    // call reports failure.
    EXPECT_FALSE(WriteNullSeparatedList(tiny.data(), 2, true, names));
    EXPECT_EQ(tiny, QByteArray("\0\0\x55", 3));
}

TEST_F(FileFormats, MapSizes)
{
    // Worked ANSI size: the closing zero 1, "a.txt" and its zero 6, "bc" and its zero 3, giving
    // 10.
    TAnsiFilenameMapClipboardFormat ansi;
    ansi.FileMaps() << QStringLiteral("a.txt") << QStringLiteral("bc");
    EXPECT_EQ(ansi.GetSize(), 1 + 6 + 3);
    TUnicodeFilenameMapClipboardFormat wide;
    wide.FileMaps().Add(QStringLiteral("a.txt"));
    // The wide map counts characters the same way but at 2 bytes each: (6 + 1) * 2 = 14.
    EXPECT_EQ(wide.GetSize(), 2 * (1 + 6));
    QByteArray block(wide.GetSize(), '\x55');
    ASSERT_TRUE(wide.WriteData(block.data(), int32_t(block.size())));
    EXPECT_EQ(block, Utf16Bytes("a.txt") + Le16(0));
}

TEST_F(FileFormats, DropNamesComeFromTheFirstRepresentationOffered)
{
    const uint16_t fileNameW = RegisterClipboardFormat(QStringLiteral("FileNameW"));
    const uint16_t fileName = RegisterClipboardFormat(QStringLiteral("FileName"));
    {
        // FileNameW is added before CF_HDROP, yet the names come from the DROPFILES block, so the
        // reader's order of preference decides, not the order of entries.
        auto data = std::make_shared<TMemoryDataObject>();
        data->Add(fileNameW, Utf16Bytes("C:\\single.png"));
        data->Add(CF_HDROP, DropFilesBlock(Utf16Bytes("C:\\a.png") + Utf16Bytes("C:\\b.png") + Le16(0), true));
        TFileDataFormat files;
        ASSERT_TRUE(files.GetData(data.get()));
        EXPECT_EQ(ListOf(files.Files()), QStringList({"C:\\a.png", "C:\\b.png"}));
    }
    {
        auto data = std::make_shared<TMemoryDataObject>();
        // With no DROPFILES block on offer, the wide single name is taken ahead of the ANSI one.
        data->Add(fileNameW, Utf16Bytes("C:\\single.png"), TYMED_HGLOBAL, -1, 6);
        data->Add(fileName, Ansi("C:\\other.png"));
        TFileDataFormat files;
        ASSERT_TRUE(files.GetData(data.get()));
        EXPECT_EQ(ListOf(files.Files()), QStringList({"C:\\single.png"}));
    }
    {
        // A DROPFILES block without names lets the next representation speak.
        auto data = std::make_shared<TMemoryDataObject>();
        data->Add(CF_HDROP, DropFilesBlock(Le16(0), true));
        // The ANSI name's byte 0xE9 must come out as the accented character of the expected name.
        data->Add(fileName, Ansi("C:\\caf\xE9.png"));
        TFileDataFormat files;
        ASSERT_TRUE(files.GetData(data.get()));
        EXPECT_EQ(ListOf(files.Files()), QStringList({QStringLiteral("C:\\café.png")}));
    }
}

TEST_F(FileFormats, SingleNameKeepsItsNameWhenTheFilesAreEmpty)
{
    TUnicodeFilenameClipboardFormat format;
    format.SetFilename(QStringLiteral("kept"));
    TFileDataFormat empty;
    // Assigning from a file format that holds no names fails and leaves the single name as it was.
    EXPECT_FALSE(format.Assign(&empty));
    EXPECT_EQ(format.Filename(), QStringLiteral("kept"));
}

TEST_F(FileFormats, WideMapIsPreferred)
{
    auto data = std::make_shared<TMemoryDataObject>();
    // The ANSI map is added first, but only the wide map's names are read.
    data->Add(RegisterClipboardFormat(QStringLiteral("FileNameMap")), Ansi("ansi.txt") + Ansi(""));
    data->Add(RegisterClipboardFormat(QStringLiteral("FileNameMapW")), Utf16Bytes("wide.txt") + Le16(0));
    TFileMapDataFormat maps;
    ASSERT_TRUE(maps.GetData(data.get()));
    EXPECT_EQ(ListOf(maps.FileMaps()), QStringList({"wide.txt"}));
}

// --- group descriptors ---

TEST_F(FileFormats, DescriptorNamesAtTheirOffsets)
{
    // Builds a wide group descriptor of two entries; the name field starts 76 bytes into the block
    // and each wide entry takes 592 bytes.
    const QByteArray wideBlock = GroupDescriptor({"one.txt", "two.txt"}, true);
    TUnicodeFileGroupDescriptorClipboardFormat wide;
    ASSERT_TRUE(wide.ReadData(wideBlock.constData(), int32_t(wideBlock.size())));
    ASSERT_EQ(wide.Count(), 2);
    EXPECT_EQ(wide.GetFilename(1), QStringLiteral("two.txt"));
    // The second name starts at 76 + 592.
    EXPECT_EQ(wideBlock.mid(76 + 592, 4), Utf16Bytes("tw", false));

    // An ANSI entry takes 332 bytes, so the second name starts at 76 + 332.
    const QByteArray ansiBlock = GroupDescriptor({"a.msg", "b.msg"}, false);
    TAnsiFileGroupDescriptorClipboardFormat ansi;
    ASSERT_TRUE(ansi.ReadData(ansiBlock.constData(), int32_t(ansiBlock.size())));
    EXPECT_EQ(ansi.GetFilename(1), QStringLiteral("b.msg"));
    EXPECT_EQ(ansiBlock.mid(76 + 332, 5), QByteArray("b.msg"));

    // Indexes below zero or at Count must throw, with the index in the message.
    for (int index : {-1, 2}) {
        try {
            ansi.GetFilename(index);
            ADD_FAILURE() << index;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Filename index out of bounds (%1)").arg(index));
        }
    }
}

TEST_F(FileFormats, DescriptorCountsTheBlockCannotHoldAreRefused)
{
    // 4 + 592 * 0x6EB3E5 wraps round to a small number in 32 bits.
    const uint32_t wrapping = 0x006EB3E5u;
    // Each case claims a count its entries cannot fill: too many by one, the largest count, one
    // whose byte total wraps in 32 bits, and a count with the top bit set.
    const struct {
        uint32_t Count;
        int Entries;
    } cases[] = {{2, 1}, {0xFFFFFFFFu, 1}, {wrapping, 1}, {0x80000000u, 2}};
    for (const auto& c : cases) {
        QStringList names;
        for (int i = 0; i < c.Entries; ++i) names << QStringLiteral("x");
        const QByteArray block = GroupDescriptor(names, true, c.Count);
        TUnicodeFileGroupDescriptorClipboardFormat wide;
        EXPECT_FALSE(wide.ReadData(block.constData(), int32_t(block.size()))) << c.Count;
        // A refused descriptor leaves Count at zero rather than keeping part of the entries.
        EXPECT_EQ(wide.Count(), 0);
    }
}

TEST_F(FileFormats, DescriptorNamesAreBoundedByTheirField)
{
    QByteArray block = GroupDescriptor({"x"}, false);
    // The 260-byte ANSI name field is filled with no terminating zero, and 40 more bytes follow
    // it, so reading past the field would show up as trailing 'm' characters.
    block.replace(76, 260, QByteArray(260, 'n')); // no zero in the field
    block.append(QByteArray(40, 'm'));
    TAnsiFileGroupDescriptorClipboardFormat ansi;
    ASSERT_TRUE(ansi.ReadData(block.constData(), int32_t(block.size())));
    // The name ends where the field ends: exactly 260 characters.
    EXPECT_EQ(ansi.GetFilename(0), QString(260, QLatin1Char('n')));

    TUnicodeFileGroupDescriptorClipboardFormat wide;
    wide.SetCount(1);
    // A 300-character name is cut to 259 wide characters, which leaves room for the zero written
    // right after them.
    wide.SetFilename(0, QString(300, QLatin1Char('w')));
    EXPECT_EQ(wide.GetFilename(0), QString(259, QLatin1Char('w')));
    EXPECT_EQ(wide.FileGroupDescriptor().mid(76 + 2 * 259, 2), Le16(0));
}

// --- contents ---

TEST_F(FileFormats, ContentsAsStreamsNamedByTheWideDescriptor)
{
    auto data = std::make_shared<TMemoryDataObject>();
    // Both descriptors are offered with different names; the stream names must come from the wide
    // one.
    data->Add(RegisterClipboardFormat(QStringLiteral("FileGroupDescriptor")), GroupDescriptor({"A1", "A2", "A3"}, false));
    data->Add(RegisterClipboardFormat(QStringLiteral("FileGroupDescriptorW")), GroupDescriptor({"w1", "w2", "w3"}, true));
    for (int i = 0; i < 3; ++i)
        data->Add(FileContentsClipboardFormatId(), QByteArray("contents ") + char('1' + i), TYMED_ISTREAM, i);
    TFileContentsStreamClipboardFormat format;
    ASSERT_TRUE(format.GetData(data.get()));
    ASSERT_EQ(format.Streams().Count(), 3);
    EXPECT_EQ(format.Streams().Names(), QStringList({"w1", "w2", "w3"}));
    for (int i = 0; i < 3; ++i) {
        TStream* stream = format.Streams().Streams(i);
        // Each stream is handed over at position 0, so reading Size bytes returns all of its
        // contents.
        EXPECT_EQ(stream->Position(), 0);
        EXPECT_EQ(stream->ReadBytes(stream->Size()), QByteArray("contents ") + char('1' + i));
    }
}

TEST_F(FileFormats, StreamReaderStopsAtAFailedRequestAndSkipsGlobalMemory)
{
    auto data = std::make_shared<TMemoryDataObject>();
    data->Add(RegisterClipboardFormat(QStringLiteral("FileGroupDescriptorW")), GroupDescriptor({"a", "b", "c"}, true));
    data->Add(FileContentsClipboardFormatId(), "first", TYMED_ISTREAM, 0);
    // Index 1 is offered only in global memory, which the stream reader does not request; reading
    // stops there, so index 2 is never fetched even though it is offered as a stream.
    data->Add(FileContentsClipboardFormatId(), "second", TYMED_HGLOBAL, 1); // not a medium it asks for
    data->Add(FileContentsClipboardFormatId(), "third", TYMED_ISTREAM, 2);
    TFileContentsStreamClipboardFormat format;
    EXPECT_TRUE(format.GetData(data.get()));
    // GetData still succeeds, with the stream read before the gap.
    EXPECT_EQ(format.Streams().Names(), QStringList({"a"}));
}

TEST_F(FileFormats, StorageReaderPrefersTheAnsiDescriptor)
{
    auto data = std::make_shared<TMemoryDataObject>();
    data->Add(RegisterClipboardFormat(QStringLiteral("FileGroupDescriptor")), GroupDescriptor({"a.msg", "b.msg"}, false));
    data->Add(RegisterClipboardFormat(QStringLiteral("FileGroupDescriptorW")), GroupDescriptor({"W1", "W2"}, true));
    for (int i = 0; i < 2; ++i)
        data->AddMedium(FileContentsClipboardFormatId(), TYMED_ISTORAGE,
                        [](uint32_t, TStgMedium& m) {
                            m.tymed = TYMED_ISTORAGE;
                            m.storage = std::make_shared<TMemoryStorage>();
                            return true;
                        },
                        i);
    TFileContentsStorageClipboardFormat format;
    ASSERT_TRUE(format.GetData(data.get()));
    ASSERT_EQ(format.Storages().Count(), 2);
    // Names follow the ANSI descriptor even though the wide one is also offered.
    EXPECT_EQ(format.Storages().Names(1), QStringLiteral("b.msg"));
}

TEST_F(FileFormats, OnDemandContentsOfferedAsGlobalMemoryOnlyWhenWhole)
{
    TFileContentsStreamOnDemandClipboardFormat format;
    QByteArray served = "0123456789";
    std::optional<uint64_t> reported;
    // Serves ten digits plus the index digit, 11 bytes in all, with the size its Stat reports
    // taken from reported (unset means the true size).
    format.OnGetStream = [&](TFileContentsStreamOnDemandClipboardFormat*, int Index, IStreamPtr& Stream) {
        auto stream = std::make_shared<TGlobalStream>(TGlobalBlock::FromBytes(served + char('0' + Index)));
        stream->ReportedSize = reported;
        Stream = stream;
    };
    TFormatEtc request = format.FormatEtc();
    request.tymed = TYMED_HGLOBAL;
    request.lindex = 2;
    TStgMedium medium;
    ASSERT_TRUE(format.DoSetData(request, medium));
    // lindex 2 gives "0123456789" followed by '2'.
    EXPECT_EQ(medium.hGlobal->Bytes(), served + '2');
    reported = 20; // claims more than it holds
    TStgMedium shortMedium;
    // With 20 reported but only 11 held, the contents are not whole and no global block is
    // offered.
    EXPECT_FALSE(format.DoSetData(request, shortMedium));
    request.lindex = -5;
    TStgMedium negative;
    // A negative file index is refused.
    EXPECT_FALSE(format.DoSetData(request, negative));
}

// The drop target that owns a virtual file data format, so that contents can be fetched on demand.
class TVirtualFileTarget : public TCustomDropTarget {
public:
    // The base class's data formats are created before the virtual file format that is built on
    // this target.
    TVirtualFileTarget()
    {
        CreateDataFormats();
        Format = std::make_unique<TVirtualFileStreamDataFormat>(this);
    }
    // Releases the format, which holds a pointer to this target, before the base part of the
    // target is destroyed.
    ~TVirtualFileTarget() override { Format.reset(); }
    std::unique_ptr<TVirtualFileStreamDataFormat> Format;
    using TCustomDropTarget::SetDataObject;

protected:
    // Each drop-target hook is passed on to the single virtual file format.
    bool DoGetData() override { return Format->GetData(DataObject()); }
    void ClearData() override { Format->Clear(); }
    bool HasValidFormats(IDataObject* Data) override { return Format->HasValidFormats(Data); }
};

TEST_F(FileFormats, VirtualFilesReadDescriptorsThenContentsOnDemand)
{
    TVirtualFileTarget target;
    auto data = std::make_shared<TMemoryDataObject>();
    const uint16_t ansiId = RegisterClipboardFormat(QStringLiteral("FileGroupDescriptor"));
    data->Add(ansiId, GroupDescriptor({"ansi"}, false));
    data->Add(RegisterClipboardFormat(QStringLiteral("FileGroupDescriptorW")), GroupDescriptor({"x.txt", "y.txt", "z.txt"}, true));
    data->Add(FileContentsClipboardFormatId(), "whole", TYMED_ISTREAM, -1);
    data->Add(FileContentsClipboardFormatId(), "third", TYMED_HGLOBAL, 2);
    // Clears the query log so only the queries made by the next read are checked.
    data->ClearQueries();
    // The target is given the data object so the format can fetch contents later, after GetData
    // has returned.
    target.SetDataObject(data);
    ASSERT_TRUE(target.Format->GetData(data.get()));
    EXPECT_EQ(target.Format->FileNames().Strings(), QStringList({"x.txt", "y.txt", "z.txt"}));
    // The names alone satisfy the format; the contents are not fetched yet.
    EXPECT_FALSE(target.Format->NeedsData());
    // Once the wide descriptor is read, the ANSI one must never be asked for.
    for (const TFormatEtc& query : data->Queries()) EXPECT_NE(query.cfFormat, ansiId) << "read past the contents";

    data->ClearQueries();
    // Contents for index 2 are fetched only now, from the global-memory entry offered at that
    // index.
    IStreamPtr stream = target.Format->FileContentsClipboardFormat()->GetStream(2);
    ASSERT_TRUE(stream);
    QByteArray bytes(5, '\0');
    uint32_t got = 0;
    stream->Read(bytes.data(), 5, &got);
    EXPECT_EQ(bytes, QByteArray("third"));
    // No entry is offered for index 1, so no stream is returned.
    EXPECT_FALSE(target.Format->FileContentsClipboardFormat()->GetStream(1));
    // Drops the data object before the target goes out of scope.
    target.SetDataObject(nullptr);
}

} // namespace
