// Blocks of bytes through global memory and streams, the stream handed out for offers, the feedback
// formats and the owned lists.
#include "DragDropTesting.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace drag_drop_formats_test {

// An ANSI string format under its own registered name that exposes its bytes untouched, embedded
// zeros included.
class TRawFormat : public TCustomAnsiStringClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TRawFormat, TCustomAnsiStringClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return RegisterClipboardFormat(QStringLiteral("Atelier test raw")); }
    QByteArray Data() const { return FData; }
    void SetData(const QByteArray& d) { FData = d; }
};

// A data object entry that hands out the given stream.
void AddStream(TMemoryDataObject& data, uint16_t cf, std::shared_ptr<TGlobalStream> stream)
{
    // The lambda shares the one stream, so settings made on it, such as ReportedSize or FailRead,
    // are what the reader sees.
    data.AddMedium(cf, TYMED_ISTREAM, [stream](uint32_t, TStgMedium& m) {
        m.tymed = TYMED_ISTREAM;
        m.stream = stream;
        return true;
    });
}

TEST(SimpleFormats, EmptyBlockReadsAsSuccessAndLeavesTheFormatEmpty)
{
    TMemoryDataObject data;
    data.Add(CF_TEXT, QByteArray(), TYMED_HGLOBAL);
    TAnsiTextClipboardFormat text;
    // An empty global block counts as a successful read, but the format holds nothing afterwards.
    EXPECT_TRUE(text.GetData(&data));
    EXPECT_FALSE(text.HasData());
}

TEST(SimpleFormats, ShortStreamHandsOnZerosNotOldMemory)
{
    TRawFormat raw;
    TMemoryDataObject data;
    auto stream = std::make_shared<TGlobalStream>(TGlobalBlock::FromBytes("abc"));
    // The stream reports 10 bytes but holds 3, so the remaining seven must arrive as zeros.
    stream->ReportedSize = 10;
    AddStream(data, raw.ClipboardFormat(), stream);
    ASSERT_TRUE(raw.GetData(&data));
    EXPECT_EQ(raw.Data(), QByteArray("abc\0\0\0\0\0\0\0", 10));
}

TEST(SimpleFormats, SizesThatDoNotFitAreRefused)
{
    // Sizes of 2^31 and more do not fit the 32-bit signed size; 2^32 + 1 would otherwise truncate
    // to 1.
    for (const uint64_t size : {uint64_t(1) << 31, (uint64_t(1) << 32) + 1, ~uint64_t(0)}) {
        TRawFormat raw;
        TMemoryDataObject data;
        auto stream = std::make_shared<TGlobalStream>(TGlobalBlock::FromBytes("abc"));
        stream->ReportedSize = size;
        AddStream(data, raw.ClipboardFormat(), stream);
        EXPECT_FALSE(raw.GetData(&data)) << size;
        // A refused size leaves the format empty.
        EXPECT_TRUE(raw.Data().isEmpty());
    }
    // A stream whose Stat or read fails gives nothing.
    TRawFormat raw;
    TMemoryDataObject data;
    auto failing = std::make_shared<TGlobalStream>(TGlobalBlock::FromBytes("abc"));
    failing->FailRead = true;
    AddStream(data, raw.ClipboardFormat(), failing);
    EXPECT_FALSE(raw.GetData(&data));
}

TEST(SimpleFormats, LargeStreamCrossesTransferBlocks)
{
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    // The pattern shifts with each 4096-byte block, so a chunk copied to the wrong place would not
    // compare equal.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7 + i / 4096) & 0xFF);
    TRawFormat raw;
    TMemoryDataObject data;
    data.Add(raw.ClipboardFormat(), big, TYMED_ISTREAM);
    ASSERT_TRUE(raw.GetData(&data));
    EXPECT_EQ(raw.Data(), big);
}

TEST(SimpleFormats, BlockShapes)
{
    TMemoryDataObject data;
    data.Add(CF_TEXT, QByteArray("ab\0cd", 5));
    TAnsiTextClipboardFormat text; // trims at the first zero
    ASSERT_TRUE(text.GetData(&data));
    EXPECT_EQ(text.Text(), QByteArray("ab"));
    TRawFormat raw; // does not
    data.Add(raw.ClipboardFormat(), QByteArray("ab\0cd", 5));
    ASSERT_TRUE(raw.GetData(&data));
    EXPECT_EQ(raw.Data(), QByteArray("ab\0cd", 5));

    TCSVClipboardFormat csv;
    data.Add(csv.ClipboardFormat(), QByteArray("a\r\nb"));
    ASSERT_TRUE(csv.GetData(&data));
    EXPECT_EQ(csv.Lines(), (QStringList{"a", "b"}));
    // CSV lines split at CR, LF or CR LF, and reading stops at the first zero, so "junk" is
    // dropped.
    data.Add(csv.ClipboardFormat(), QByteArray("x,1\ry,2\n\0junk", 13));
    ASSERT_TRUE(csv.GetData(&data));
    EXPECT_EQ(csv.Lines(), (QStringList{"x,1", "y,2"}));

    TLocaleClipboardFormat locale;
    // Two bytes are too short for a locale and are refused.
    data.Add(CF_LOCALE, QByteArray("\x19\x04", 2));
    EXPECT_FALSE(locale.GetData(&data));
    // With eight bytes the locale comes from the first four, little-endian; the trailing 0xFF
    // bytes are ignored.
    data.Add(CF_LOCALE, QByteArray("\x19\x04\0\0\xFF\xFF\xFF\xFF", 8));
    ASSERT_TRUE(locale.GetData(&data));
    EXPECT_EQ(locale.Locale(), 0x0419u);
}

TEST(SimpleFormats, OfferChoosesTheMediumAndTheStreamReadsFromItsStart)
{
    TRawFormat raw;
    raw.SetData("payload");
    TFormatEtc request = raw.FormatEtc();
    // Any medium: a global block.
    request.tymed = 0xFFFFFFFFu;
    TStgMedium medium;
    ASSERT_TRUE(raw.SetDataToMedium(request, medium));
    EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
    EXPECT_EQ(medium.hGlobal->Bytes(), QByteArray("payload"));
    // Both named: the stream, handed out at its end, read from the start without a seek.
    request.tymed = TYMED_HGLOBAL | TYMED_ISTREAM;
    ASSERT_TRUE(raw.SetDataToMedium(request, medium));
    ASSERT_EQ(medium.tymed, TYMED_ISTREAM);
    char buffer[16] = {};
    uint32_t got = 0;
    ASSERT_EQ(medium.stream->Read(buffer, sizeof buffer, &got), S_OK);
    EXPECT_EQ(QByteArray(buffer, int(got)), QByteArray("payload"));
    TStatStg stat;
    ASSERT_EQ(medium.stream->Stat(stat, STATFLAG_DEFAULT), S_OK);
    // The stream's Stat reports no name and a size of 7, the length of "payload".
    EXPECT_FALSE(stat.Name.has_value());
    EXPECT_EQ(stat.cbSize, 7u);
    // Another id, or nothing to write: no offer.
    request.cfFormat = CF_TEXT;
    // A request for another format id is refused.
    EXPECT_FALSE(raw.SetDataToMedium(request, medium));
    raw.SetData(QByteArray());
    request = raw.FormatEtc();
    // With no data to write, even a request matching the format is refused.
    EXPECT_FALSE(raw.SetDataToMedium(request, medium));
}

// A stream that takes at most Limit bytes per write.
class TStingyStream : public TGlobalStream {
public:
    // Starts on an empty global block.
    TStingyStream(uint32_t limit) : TGlobalStream(TGlobalBlock::Alloc(0)), Limit(limit) {}
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) override
    {
        // Passes on at most Limit bytes, so pcbWritten tells the caller how much was really taken.
        return TGlobalStream::Write(pv, std::min(cb, Limit), pcbWritten);
    }
    uint32_t Limit;
};

TEST(FixedStreamAdapter, CopyToCopiesEverythingFromTheEndAndReportsShortWrites)
{
    QByteArray content(2 * 1024 * 1024 + 3, 'q');
    content[0] = 'A';
    auto inner = CreateStreamOnHGlobal(TGlobalBlock::FromBytes(content));
    TFixedStreamAdapter adapter(inner);
    // Moves to the end before copying, yet the copy must still deliver all of the content.
    adapter.Seek(0, STREAM_SEEK_END, nullptr);
    auto dest = std::make_shared<TGlobalStream>(TGlobalBlock::Alloc(0));
    uint64_t read = 0, written = 0;
    // A count of all ones asks for everything.
    EXPECT_EQ(adapter.CopyTo(dest.get(), ~uint64_t(0), &read, &written), S_OK);
    EXPECT_EQ(read, uint64_t(content.size()));
    EXPECT_EQ(written, uint64_t(content.size()));
    EXPECT_EQ(dest->Block()->Bytes(), content);

    adapter.Seek(0, STREAM_SEEK_SET, nullptr);
    TStingyStream stingy(100);
    // 1000 bytes are read but the stingy stream takes only 100, and the short write is reported as
    // E_FAIL.
    EXPECT_EQ(adapter.CopyTo(&stingy, 1000, &read, &written), E_FAIL);
    EXPECT_EQ(read, 1000u);
    EXPECT_EQ(written, 100u);
}

TEST(FeedbackFormats, ValuesAndTheGuidInWindowsByteOrder)
{
    // {4657278A-411B-11D2-839A-00C04FD918D0} as the public GUID layout stores it.
    const QByteArray bytes("\x8A\x27\x57\x46\x1B\x41\xD2\x11\x83\x9A\x00\xC0\x4F\xD9\x18\xD0", 16);
    const QUuid clsid(QStringLiteral("{4657278A-411B-11D2-839A-00C04FD918D0}"));
    TTargetCLSIDClipboardFormat format;
    TMemoryDataObject data;
    data.Add(format.ClipboardFormat(), bytes);
    ASSERT_TRUE(format.GetData(&data));
    EXPECT_EQ(format.CLSID(), clsid);
    TStgMedium medium;
    TFormatEtc request = format.FormatEtc();
    request.tymed = TYMED_HGLOBAL;
    ASSERT_TRUE(format.SetDataToMedium(request, medium));
    EXPECT_EQ(medium.hGlobal->Bytes(), bytes);
    // Other sizes are refused; the null GUID is no data.
    data.Add(format.ClipboardFormat(), bytes + QByteArray(4, '\0'));
    EXPECT_FALSE(format.GetData(&data));
    data.Add(format.ClipboardFormat(), QByteArray(16, '\0'));
    // An all-zero GUID reads successfully but leaves the format holding no data.
    EXPECT_TRUE(format.GetData(&data));
    EXPECT_FALSE(format.HasData());

    TInShellDragLoopClipboardFormat loop;
    // Any non-zero value reads as true; writing true produces 1.
    data.Add(loop.ClipboardFormat(), Le32(7));
    ASSERT_TRUE(loop.GetData(&data));
    EXPECT_TRUE(loop.InShellDragLoop());
    loop.SetInShellDragLoop(true);
    request = loop.FormatEtc();
    request.tymed = TYMED_HGLOBAL;
    ASSERT_TRUE(loop.SetDataToMedium(request, medium));
    EXPECT_EQ(medium.hGlobal->Bytes(), Le32(1));
    EXPECT_EQ(GetClipboardFormatName(loop.ClipboardFormat()), QStringLiteral("InShellDragLoop"));
    EXPECT_EQ(TPreferredDropEffectClipboardFormat::GetClassClipboardFormat(),
              RegisterClipboardFormat(QStringLiteral("Preferred DropEffect")));
}

TEST(FeedbackFormats, DataFormatCollectsAllAndClearEmptiesAll)
{
    // Resets drag-and-drop state before the formats are registered.
    ResetDragDrop();
    TMemoryDataObject data;
    data.Add(RegisterClipboardFormat("Preferred DropEffect"), Le32(DROPEFFECT_MOVE));
    data.Add(RegisterClipboardFormat("Paste Succeeded"), Le32(DROPEFFECT_COPY));
    data.Add(RegisterClipboardFormat("Logical Performed DropEffect"), Le32(DROPEFFECT_LINK));
    // Only the last byte is non-zero, enough to make the CLSID non-null.
    data.Add(RegisterClipboardFormat("TargetCLSID"), QByteArray(15, '\0') + '\x01');
    TFeedbackDataFormat feedback;
    ASSERT_TRUE(feedback.GetData(&data));
    EXPECT_EQ(feedback.PreferredDropEffect(), int32_t(DROPEFFECT_MOVE));
    EXPECT_EQ(feedback.PasteSucceeded(), int32_t(DROPEFFECT_COPY));
    EXPECT_EQ(feedback.LogicalPerformedDropEffect(), int32_t(DROPEFFECT_LINK));
    EXPECT_FALSE(feedback.TargetCLSID().isNull());
    int changes = 0;
    feedback.OnChanging = [&changes](TCustomDataFormat*) { ++changes; };
    feedback.Clear();
    // Clearing every field raises OnChanging exactly once.
    EXPECT_EQ(changes, 1);
    // Every field goes, so a cleared format holds no data.
    EXPECT_FALSE(feedback.HasData());
    EXPECT_EQ(feedback.PasteSucceeded(), 0);
    EXPECT_EQ(feedback.LogicalPerformedDropEffect(), 0);
    EXPECT_TRUE(feedback.TargetCLSID().isNull());
    EXPECT_TRUE(feedback.NeedsData());
}

TEST(OwnedLists, StreamsMoveAndInterfacesAppend)
{
    TStreamList a, b;
    auto* s1 = new TMemoryStream();
    auto* s2 = new TMemoryStream();
    s2->WriteBytes("two");
    b.AddNamed(s1, QStringLiteral("one"));
    b.AddNamed(s2, QStringLiteral("two"));
    // Assign on a stream list moves the entries, leaving the source empty.
    a.Assign(b);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(a.Names(), (QStringList{"one", "two"}));
    EXPECT_EQ(a.Streams(1), s2);
    // Delete hands the removed stream to the caller, who must free it.
    std::unique_ptr<TStream> taken(a.Delete(1));
    EXPECT_EQ(taken->Size(), 3); // alive, and the caller's now
    EXPECT_EQ(a.Count(), 1);

    TNamedInterfaceList x, y;
    auto i1 = std::make_shared<TMemoryStorage>();
    auto i2 = std::make_shared<TMemoryStorage>();
    x.AddNamed(i1, QStringLiteral("first"));
    y.AddNamed(i2, QStringLiteral("second"));
    // Assign on an interface list appends and shares the interfaces, so both lists hold i2.
    x.Assign(y);
    ASSERT_EQ(x.Count(), 2);
    EXPECT_EQ(x.Names(0), QStringLiteral("first"));
    EXPECT_EQ(x.Names(1), QStringLiteral("second"));
    EXPECT_EQ(i2.use_count(), 3); // held here, by y and by x
    y.Clear();
    EXPECT_EQ(i2.use_count(), 2);

    TStorageInterfaceList storages;
    // A storage list hands back the same shared pointer it was given.
    storages.Add(i1);
    EXPECT_EQ(storages.Storages(0), i1);
}

TEST(OwnedLists, DataStreamFormatFreesItsStreamsOnClear)
{
    TDataStreamDataFormat streams;
    int changes = 0;
    streams.OnChanging = [&changes](TCustomDataFormat*) { ++changes; };
    // Adding the stream raises OnChanging and makes the format hold data.
    streams.Streams().Add(new TMemoryStream());
    EXPECT_TRUE(streams.HasData());
    EXPECT_FALSE(streams.NeedsData());
    streams.Clear();
    EXPECT_FALSE(streams.HasData());
    // Both the add and the clear raise OnChanging, so at least two changes are counted.
    EXPECT_GE(changes, 2);
}

} // namespace
