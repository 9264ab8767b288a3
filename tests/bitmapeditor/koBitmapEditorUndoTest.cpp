/*
 * Checks the undo snapshot that the editor's providers write and read back, and the history's band
 * file. A snapshot is a run of records, each a 32-bit provider index, a 64-bit data size and the
 * data, ended by a negative index. The helpers build such bytes by hand and split real snapshots
 * into records, so each provider's part can be compared byte for byte. Each fixture test sets a
 * bitmap, takes a snapshot, changes the editor, restores the snapshot and checks what came back,
 * including what a short or unknown record does to the update and the float lock. The last two
 * tests drive TLayerStripFile directly, from two threads and with its writer held.
 */
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorUndo.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QImage>
#include <QSemaphore>
#include "EditorTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace ko_bitmap_editor_undo_test {

// Writes each value as four bytes, lowest byte first, which is how the snapshot's integers are
// compared here: 256 gives 00 01 00 00 and -1 gives FF FF FF FF.
QByteArray Int32s(std::initializer_list<int32_t> Values)
{
    QByteArray bytes;
    for (int32_t v : Values)
        for (int i = 0; i < 4; ++i) bytes.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
    return bytes;
}

// Keeps only the low 8 bits of each value, one byte per value.
QByteArray Bytes(std::initializer_list<int> Values)
{
    QByteArray bytes;
    for (int v : Values) bytes.append(char(v));
    return bytes;
}

// One record of a snapshot: where it starts, its provider index and its data.
struct TRecord {
    int Offset;
    int Index;
    QByteArray Data;
};

// Walks the records from the start: reads the 4-byte index and stops at the first negative one;
// otherwise it reads the 8-byte size after it and takes that many data bytes starting 12 bytes
// past the record's start. A record with 6 data bytes thus moves the next read 18 bytes on.
std::vector<TRecord> Records(const QByteArray& Snapshot)
{
    std::vector<TRecord> records;
    int at = 0;
    for (;;) {
        int32_t index;
        std::memcpy(&index, Snapshot.constData() + at, 4);
        if (index < 0) break;
        int64_t size;
        std::memcpy(&size, Snapshot.constData() + at + 4, 8);
        records.push_back({at, index, Snapshot.mid(at + 12, int(size))});
        at += 12 + int(size);
    }
    // The end marker must be the last 4 bytes, so a snapshot with bytes after its marker fails
    // here.
    EXPECT_EQ(at + 4, Snapshot.size());
    return records;
}

// Gives the data of the first record with that index, or an empty array when the snapshot has
// none, which compares unequal to any expected non-empty data.
QByteArray Record(const QByteArray& Snapshot, int Index)
{
    for (const TRecord& record : Records(Snapshot))
        if (record.Index == Index) return record.Data;
    return {};
}

std::vector<int> Indexes(const QByteArray& Snapshot)
{
    std::vector<int> indexes;
    for (const TRecord& record : Records(Snapshot)) indexes.push_back(record.Index);
    return indexes;
}

// Corners in the order top-left, top-right, bottom-right, bottom-left, as a closed outline for the
// mask's selection.
TArrayOfFixedPoint Rectangle(int Left, int Top, int Right, int Bottom)
{
    return {FixedPoint(Left, Top), FixedPoint(Right, Top), FixedPoint(Right, Bottom), FixedPoint(Left, Bottom)};
}

// Keeps every notification kind the editor sends, in the order sent, so a test can compare the
// whole sequence.
struct TEditorEvents : IBitmapEditorNotification {
    std::vector<int> Kinds;
    void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override { Kinds.push_back(Kind); }
};

// Writes one byte per save and counts the saves, so a test can tell how often the editor asked
// this provider for its state; restoring reads nothing.
class TCountingProvider : public IUndoProvider {
public:
    int Saves = 0;
    void SaveState(TStream& Stream) override
    {
        ++Saves;
        Stream.WriteByte(7);
    }
    void RestoreState(TStream&) override {}
};

class BitmapEditorUndo : public ::testing::Test {
protected:
    // Runs once before the suite's tests, so the editor API and the blend modes are set up before
    // any fixture's TBitmapEditor is made.
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
    }
    // Every registered provider writes into one memory stream; these bytes are what Restore takes
    // back.
    QByteArray Snapshot()
    {
        TBytesStream stream;
        Editor.UndoProviders()->SaveState(stream);
        return stream.Bytes();
    }
    void Restore(const QByteArray& State)
    {
        TBytesStream stream(State);
        Editor.UndoProviders()->RestoreState(stream);
    }
    // Composes the editor's picture into one bitmap and gives its pixels, so two states can be
    // compared as they are seen.
    std::vector<TColor32> Flat()
    {
        TBitmap32 flat;
        Editor.SaveToBitmap32(flat, false);
        return Pixels(flat);
    }

    TBitmapEditor Editor;
};

TEST_F(BitmapEditorUndo, AFreshEditorWritesMaskBufferLayersAndSelectionInThatOrder)
{
    Editor.SetBitmap(Image(16, 16, 0));
    const QByteArray snapshot = Snapshot();
    EXPECT_EQ(Indexes(snapshot), (std::vector<int>{0, 1, 2, 3}));
    // The mask's record is three 32-bit values; the last two are the 16 by 16 size set above.
    EXPECT_EQ(Record(snapshot, 0), Int32s({0, 16, 16}));
    // Layer state version 1 and no layers; a selection that does not float is one zero byte.
    EXPECT_EQ(Record(snapshot, 2), Bytes({1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Record(snapshot, 3), Bytes({0}));
}

TEST_F(BitmapEditorUndo, BufferStoresTheBoundsOfThePixelsWithAlpha)
{
    // Each case gives whether one opaque pixel is drawn, and the buffer record expected for it:
    // 256, the 16 by 16 size, then the bounds of the pixels with alpha as left, top, right,
    // bottom, with right and bottom one past the last pixel. Pixel (3, 5) gives 3, 5, 4, 6
    // followed by its four bytes 33 22 11 FF. With no such pixel the bounds are 15, 15, 0, 0 and
    // no pixel bytes follow.
    struct TCase {
        bool Pixel;
        QByteArray State;
    } cases[] = {
        {true, Int32s({256, 16, 16, 3, 5, 4, 6}) + Bytes({0x33, 0x22, 0x11, 0xFF})},
        {false, Int32s({256, 16, 16, 15, 15, 0, 0})},
    };
    for (const TCase& c : cases) {
        Editor.SetBitmap(Image(16, 16, 0));
        if (c.Pixel) Editor.GetImageBitmap().SetPixel(3, 5, 0xFF112233);
        const QByteArray snapshot = Snapshot();
        // Compared as spaced hex, so a failure shows which byte differs.
        EXPECT_EQ(Record(snapshot, 1).toHex(' '), c.State.toHex(' '));

        // The buffer is filled with green first, so any pixel the restore does not write shows up
        // below.
        Editor.GetImageBitmap().Clear(0xFF00FF00);
        Restore(snapshot);
        const TBitmap32& buffer = Editor.GetImageBitmap();
        ASSERT_EQ(buffer.Width(), 16);
        ASSERT_EQ(buffer.Height(), 16);
        // Outside the stored bounds the restore gives transparent white, 0x00FFFFFF.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(buffer.Pixel(x, y), c.Pixel && x == 3 && y == 5 ? 0xFF112233u : 0x00FFFFFFu) << x << "," << y;
    }
}

TEST_F(BitmapEditorUndo, HotSpotIsStoredOnlyWhenThereIsOne)
{
    Editor.SetBitmap(Image(8, 8, 0xFF000000));
    const QByteArray none = Snapshot();
    EXPECT_EQ(Indexes(none), (std::vector<int>{0, 1, 2, 3}));

    // A hot spot adds a record of index 4 holding its x and y.
    Editor.SetHotSpot({2, 3});
    const QByteArray spot = Snapshot();
    EXPECT_EQ(Record(spot, 4), Int32s({2, 3}));
    Editor.SetHotSpot({7, 1});
    Restore(spot);
    EXPECT_EQ(Editor.GetHotSpot(), QPoint(2, 3));
    // A snapshot without a hot spot leaves the current one.
    Restore(none);
    EXPECT_EQ(Editor.GetHotSpot(), QPoint(2, 3));
}

TEST_F(BitmapEditorUndo, OnlyTheEndMarkerRestoresNothingInOneUpdate)
{
    Editor.SetBitmap(Image(4, 4, 0xFF102030));
    TEditorEvents events;
    Editor.Subscribe(&events);
    events.Kinds.clear();
    // Four bytes FF FF FF FF: an end marker with no record before it.
    Restore(Int32s({-1}));
    EXPECT_EQ(events.Kinds, (std::vector<int>{enBeginUpdate, enUnchanged}));
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(1, 1), 0xFF102030u);
    Editor.Unsubscribe(&events);
}

TEST_F(BitmapEditorUndo, ATruncatedSnapshotAppliesTheRecordsBeforeTheCut)
{
    Editor.SetBitmap(Image(8, 8, 0xFF0000FF));
    Editor.SetHotSpot({1, 1});
    const QByteArray snapshot = Snapshot();
    const std::vector<TRecord> records = Records(snapshot);
    // The hot spot's record is last, so cutting inside it keeps every earlier record whole.
    ASSERT_EQ(records.back().Index, 4);

    Editor.GetImageBitmap().Clear(0xFFFF0000);
    Editor.SetHotSpot({6, 6});
    // Cut inside the size of the hot spot's record.
    Restore(snapshot.left(records.back().Offset + 7));
    // The buffer's record before the cut is applied, so the pixels are blue again; the half record
    // is dropped without an error, which leaves the hot spot at (6, 6).
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(Editor.GetHotSpot(), QPoint(6, 6));
}

TEST_F(BitmapEditorUndo, AnUnknownProviderRaisesAfterTheUpdateAndTheFloatLockEnd)
{
    Editor.SetBitmap(Image(4, 4, 0xFF0000FF));
    TEditorEvents events;
    Editor.Subscribe(&events);
    events.Kinds.clear();
    // Index 9 belongs to no provider: the bytes are index 9, a 64-bit size of 1 built from the
    // 32-bit halves 1 and 0, one data byte, then the end marker.
    EXPECT_THROW(Restore(Int32s({9, 1, 0}) + Bytes({1}) + Int32s({-1})), EListError);
    EXPECT_EQ(events.Kinds, (std::vector<int>{enBeginUpdate, enUnchanged}));
    // Both were already ended before the throw left Restore, so one more unlock or end finds
    // nothing open and asserts.
    EXPECT_THROW(Editor.UnlockFloat(), EAssertionFailed);
    EXPECT_THROW(Editor.EndUpdate(true), EAssertionFailed);
    Editor.Unsubscribe(&events);
}

TEST_F(BitmapEditorUndo, AProviderRegisteredTwiceKeepsItsIndexAndWritesOnce)
{
    auto provider = std::make_shared<TCountingProvider>();
    const int first = Editor.UndoProviders()->RegisterProvider(provider);
    // Indexes 0 to 4 are the providers seen in the snapshots above, so the next one registered
    // gets 5.
    EXPECT_EQ(first, 5);
    EXPECT_EQ(Editor.UndoProviders()->RegisterProvider(provider), first);
    // The provider is registered twice but saved once per snapshot.
    Snapshot();
    EXPECT_EQ(provider->Saves, 1);
    Editor.UndoProviders()->UnregisterProvider(provider);
    Snapshot();
    EXPECT_EQ(provider->Saves, 1);
}

TEST_F(BitmapEditorUndo, ASnapshotRestoresLayersRingsMaskFloatingSelectionAndHotSpot)
{
    Editor.SetBitmap(Image(16, 16, 0xFF808080));
    Editor.SetHotSpot({4, 5});
    IBitmapEditorLayers* layers = Editor.GetLayers();
    IBitmapEditorLayer* base = layers->Add(); // takes the picture's pixels
    base->SetEnabled(true);
    base->Select(true);
    IBitmapEditorLayer* shade = layers->Add();
    shade->SetEnabled(true);
    shade->SetName(QStringLiteral("Shade \u0416"));
    shade->SetBlendMode(QStringLiteral("multiply"));
    shade->SetOpacity(128);
    shade->SetLock({llMove, llOpacity});
    for (int y = 0; y < 8; ++y)
        for (int x = 2; x < 14; ++x) shade->GetBitmap().SetPixel(x, y, 0xFF3366CC);
    IBitmapEditorLayer* glow = layers->Add();
    glow->SetEnabled(true);
    glow->SetBlendMode(QStringLiteral("screen"));
    glow->GetBitmap().SetPixel(9, 12, 0x80FFEE00);
    base->Link(glow);
    Editor.GetMask()->ApplySelection(Rectangle(2, 2, 6, 6), soReplace);
    Editor.LockFloat();
    ASSERT_NE(Editor.FloatSelection(faCutMove), nullptr);
    Editor.GetFloatingSelection()->SetOffset({3, 1});
    Editor.UnlockFloat();

    std::vector<TLayerFace> faces;
    for (int i = 0; i < layers->GetCount(); ++i) faces.push_back(Face(layers->GetLayer(i)));
    const std::vector<TColor32> flat = Flat();
    // The mask holds one byte per pixel: 16 x 16 = 256 bytes.
    const std::vector<uint8_t> mask(Editor.GetMask()->GetBits(), Editor.GetMask()->GetBits() + 256);
    const std::vector<TColor32> floating = Pixels(*Editor.GetFloatingSelection()->GetBitmap());
    const QByteArray snapshot = Snapshot();

    // Change every part.
    Editor.UnfloatSelection(true);
    layers->Delete(1);
    layers->GetLayer(0)->Link(nullptr);
    layers->GetLayer(0)->SetOpacity(3);
    layers->Add()->SetEnabled(true);
    layers->Move(0, 2);
    Editor.GetMask()->Clear(0);
    Editor.SetHotSpot({0, 0});

    Restore(snapshot);
    ASSERT_EQ(layers->GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Face(layers->GetLayer(i)), faces[size_t(i)]) << "layer " << i;
    // The link made between base and glow comes back, and shade, which was never linked, stays
    // unlinked.
    EXPECT_TRUE(layers->GetLayer(0)->GetLinks()->Contains(layers->GetLayer(2)));
    EXPECT_FALSE(layers->GetLayer(1)->GetLinked());
    EXPECT_EQ(Editor.Layer(), layers->GetLayer(0));
    EXPECT_EQ(std::vector<uint8_t>(Editor.GetMask()->GetBits(), Editor.GetMask()->GetBits() + 256), mask);
    EXPECT_EQ(Editor.GetHotSpot(), QPoint(4, 5));
    ASSERT_NE(Editor.GetFloatingSelection(), nullptr);
    EXPECT_EQ(Editor.GetFloatingSelection()->GetOffset(), QPoint(3, 1));
    // The floating selection is tied to the restored current layer's own bitmap.
    EXPECT_EQ(Editor.FloatingSelectionLayer()->Source(), &layers->GetLayer(0)->GetBitmap());
    EXPECT_EQ(Pixels(*Editor.GetFloatingSelection()->GetBitmap()), floating);
    EXPECT_EQ(Flat(), flat);
    // The restored selection drops into the restored current layer.
    Editor.UnfloatSelection(true);
    EXPECT_EQ(Editor.GetFloatingSelection(), nullptr);
    EXPECT_EQ(Flat(), flat);
}

TEST_F(BitmapEditorUndo, ASnapshotWithoutLayersTakesTheLayersAway)
{
    Editor.SetBitmap(Image(6, 5, 0xFFAA0000));
    const QByteArray plain = Snapshot();
    const std::vector<TColor32> flat = Flat();
    Editor.GetLayers()->Add()->SetEnabled(true);
    Editor.GetLayers()->GetLayer(0)->GetBitmap().Clear(0xFF00AA00);
    Editor.GetLayers()->Add();
    ASSERT_NE(Flat(), flat);

    // The plain snapshot's layer record holds no layers, so every layer added since is removed and
    // the picture is again the 6 by 5 base.
    Restore(plain);
    EXPECT_EQ(Editor.GetLayers()->GetCount(), 0);
    EXPECT_EQ(Editor.Layer(), nullptr);
    EXPECT_EQ(Editor.GetImageSize(), QPoint(6, 5));
    EXPECT_EQ(Flat(), flat);
}

// Bands put into the history's file are read back as they were put, whether their write is still waiting,
// under way or done, from the thread that put them and from another one while more are put: distinct bands,
// the same band again (kept once, at the same offset), and more bands than may wait at once (the rest
// written as they come). No band's read takes another's bytes.
TEST(LayerStripFile, EveryBandPutReadsBackWhileItsWriteWaitsAndAfter)
{
    // Each band is 262144 bytes.
    constexpr int64_t Band = int64_t(256) << 10;
    // Fills a band from a seed with a fixed linear congruential sequence, keeping the top byte of
    // each state, so equal seeds give equal bands and different seeds give different ones.
    const auto bandOf = [](int Seed) {
        std::vector<uint8_t> band(static_cast<size_t>(Band));
        uint32_t v = uint32_t(Seed) * 2654435761u + 1;
        for (uint8_t& b : band) {
            v = v * 1664525u + 1013904223u;
            b = uint8_t(v >> 24);
        }
        return band;
    };
    const struct {
        const char* Name;
        int Bands;
        int Distinct;
    } cases[] = {
        {"distinct bands", 16, 16},
        {"each band four times", 32, 8},
        {"more than may wait", int(TLayerStripFile::WaitingBytes / Band) * 2, int(TLayerStripFile::WaitingBytes / Band) * 2},
    };
    // Each case uses a fresh file. In the second case band i has seed i % 8, so bands 8 to 31
    // repeat the first 8: the file grows by only 8 bands, and each repeat gets its first copy's
    // offset. The third case puts twice as many bands as WaitingBytes lets wait.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto file = std::make_shared<TLayerStripFile>();
        std::vector<int64_t> offsets;
        for (int i = 0; i < c.Bands; ++i) {
            const std::vector<uint8_t> band = bandOf(i % c.Distinct);
            offsets.push_back(file->Put(band.data(), Band));
        }
        EXPECT_EQ(file->Size(), Band * c.Distinct);
        for (int i = c.Distinct; i < c.Bands; ++i) EXPECT_EQ(offsets[size_t(i)], offsets[size_t(i % c.Distinct)]);
        // Counts the bands whose read fails or gives bytes other than those put; every read goes
        // into one buffer the size of a band.
        const auto wrong = [&] {
            int bad = 0;
            std::vector<uint8_t> read(static_cast<size_t>(Band));
            for (int i = 0; i < c.Bands; ++i)
                bad += !file->ReadAt(offsets[size_t(i)], read.data(), Band) || read != bandOf(i % c.Distinct);
            return bad;
        };
        EXPECT_EQ(wrong(), 0) << "read as the writes wait";
        // Another thread reads every band while more are put here.
        int readThere = -1;
        // readThere starts at -1, so a reader that never stored its count fails the check below.
        std::thread reader([&] { readThere = wrong(); });
        // Eight more bands, with seeds far from the ones being read, are put while the other
        // thread reads.
        for (int i = 0; i < 8; ++i) {
            const std::vector<uint8_t> band = bandOf(100000 + i);
            file->Put(band.data(), Band);
        }
        reader.join();
        EXPECT_EQ(readThere, 0) << "read from another thread";
        // Gives the writer time, so that the last read comes after the waiting writes have had
        // their chance to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(wrong(), 0) << "read after the writes";
    }
}

// The editor goes on the window's thread (another item chosen) while the history's writer is in the middle
// of a band: the file's end does not wait for that write, and the writer, let go, ends on its own with the
// file it still holds (a band put meanwhile stays readable until then).
TEST(LayerStripFile, LettingTheFileGoDoesNotWaitForAWriteUnderWay)
{
    auto gate = std::make_shared<QSemaphore>(), started = std::make_shared<QSemaphore>();
    // Called as the writer starts a band: it signals that the write has begun, then blocks until
    // the test opens the gate. The semaphores are held by shared pointer, so they outlive the
    // test's locals while the writer still holds them.
    TLayerStripFile::WriteStarts = [gate, started] {
        started->release();
        gate->acquire();
    };
    auto file = std::make_unique<TLayerStripFile>();
    const std::vector<uint8_t> band(size_t(64) << 10, 0x5A);
    const int64_t offset = file->Put(band.data(), int64_t(band.size()));
    // Cleared right after the one put, so no later write is held.
    TLayerStripFile::WriteStarts = nullptr;
    ASSERT_TRUE(started->tryAcquire(1, 60000)) << "the writer never took the band";
    std::vector<uint8_t> read(band.size());
    // The band is read while its write is still blocked at the gate.
    EXPECT_TRUE(file->ReadAt(offset, read.data(), int64_t(read.size())));
    EXPECT_EQ(read, band) << "read from memory while its write is held";
    // The file is destroyed on another thread, so a destruction that waited for the blocked write
    // would show as a timeout instead of a hang.
    auto gone = std::async(std::launch::async, [&file] { file.reset(); });
    const bool returned = gone.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The gate is opened whether or not the reset returned, so the writer and the reset both
    // finish before the test ends.
    gate->release();
    gone.wait();
    EXPECT_TRUE(returned) << "the file's end waited for the write under way";
    // The writer ends after its band: nothing it holds is gone under it (a sanitizer build sees it).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace ko_bitmap_editor_undo_test
