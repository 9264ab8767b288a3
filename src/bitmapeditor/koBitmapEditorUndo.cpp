/*
 * Saves and restores the bitmap editor's undo state through providers for the mask, the base
 * image, the layers, the selection and the hot spot. The base image provider writes pixels only
 * while there are no layers. The layers provider hands pixels to a strip store. The store cuts
 * each layer into bands of StripRows rows, keeps each distinct band once in a shared temporary
 * file, and puts only band offsets in the state. The file copies new bands into memory and a
 * writer thread of its own writes them; reads take waiting bands from memory. Restoring layers
 * first patches the current layers band by band and falls back to a full load.
 */
#include "koBitmapEditorUndo.h"
#include "platform/PictureWorkers.h"

#include "koBitmapEditor.h"
#include "koBitmapEditorLayerFile.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <QDateTime>

#include <bit>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <limits>

// --- TBitmapEditorUndoProviders ---

void TBitmapEditorUndoProviders::RestoreState(TStream& Stream)
{
    // Locals are destroyed in reverse order, so EndUpdate(true) runs while the float is still
    // locked, and both run if a provider throws.
    FBitmapEditor->LockFloat();
    TFinally unlockFloat([this] { FBitmapEditor->UnlockFloat(); });
    FBitmapEditor->BeginUpdate();
    TFinally endUpdate([this] { FBitmapEditor->EndUpdate(true); });
    TUndoProviders::RestoreState(Stream);
    // A restored floating selection belongs to the restored layers, not to the bitmap it came from.
    if (FBitmapEditor->GetIsFloating()) FBitmapEditor->FloatingSelectionLayer()->SetSource(&FBitmapEditor->GetBuffer());
}

// --- Hot spot ---

void TBitmapEditorHotspotUndoProvider::SaveState(TStream& Stream)
{
    const QPoint hotSpot = FBitmapEditor->GetHotSpot();
    // A negative X means no hot spot, and the record stays empty.
    if (hotSpot.x() < 0) return;
    Stream.WriteDWord(uint32_t(hotSpot.x()));
    Stream.WriteDWord(uint32_t(hotSpot.y()));
}

// Reads only while the editor has a hot spot. A record saved without one is empty, and with no hot
// spot now nothing is read from it.
void TBitmapEditorHotspotUndoProvider::RestoreState(TStream& Stream)
{
    // Images without a hot spot never get one from a snapshot.
    if (FBitmapEditor->GetHotSpot().x() < 0) return;
    // Casting back to int32 undoes the uint32 cast of SaveState, so negative coordinates survive
    // the round trip.
    const auto x = int32_t(Stream.ReadDWord());
    const auto y = int32_t(Stream.ReadDWord());
    FBitmapEditor->SetHotSpot({x, y});
}

// --- Base image ---

void TBitmapEditorBufferUndoProvider::SaveState(TStream& Stream)
{
    const QPoint size = FBitmapEditor->GetImageSize();
    const TBitmap32& buffer = FBitmapEditor->GetImageBitmap();
    // Pixels are stored only while the base image holds the picture, that is, with no layers.
    const bool stored = !buffer.Empty() && FBitmapEditor->GetLayers()->GetCount() == 0;
    const int64_t pixels = int64_t(size.x()) * size.y();
    // The marker only says whether pixels follow. The clamp keeps it positive when stored: a 70000
    // x 70000 image (4.9e9 pixels) gives INT32_MAX, and a zero area still gives 1.
    const int32_t marker = stored ? int32_t(std::clamp<int64_t>(pixels, 1, std::numeric_limits<int32_t>::max())) : 0;
    Stream.WriteDWord(uint32_t(marker));
    Stream.WriteDWord(uint32_t(size.x()));
    Stream.WriteDWord(uint32_t(size.y()));
    if (marker > 0) WritePixelBlock(Stream, buffer);
}

void TBitmapEditorBufferUndoProvider::RestoreState(TStream& Stream)
{
    TStreamReader reader(Stream);
    TBinaryReader& r = reader.Reader();
    const auto marker = int32_t(r.ReadU32("Base image state"));
    const auto width = int32_t(r.ReadU32("Base image state"));
    const auto height = int32_t(r.ReadU32("Base image state"));
    // The size is checked before any pixel block is read or allocated.
    if (!ValidLayerSize(width, height))
        throw EBinaryReadError(QStringLiteral("The base image state has the size %1 x %2, which is not valid.")
                                   .arg(width).arg(height));
    TBitmap32 pixels;
    if (marker > 0)
        pixels = ReadPixelBlock(r, width, height, QStringLiteral("Base image state"));
    // All reading and checks end here, before the editor is touched, so a malformed record throws
    // with the image unchanged.
    reader.Finish();
    // Under layers the base image is cleared: one of the same size stays as it is, and the picture with it.
    TBitmap32& current = FBitmapEditor->GetImageBitmap();
    if (marker == 0 && FBitmapEditor->GetLayers()->GetCount() > 0 && current.Width() == width && current.Height() == height)
        return;
    // With no pixels stored, a blank bitmap of the saved size replaces the buffer.
    if (marker == 0) pixels.SetSize(width, height);

    FBitmapEditor->SetImageSize({width, height});
    TBitmap32& buffer = FBitmapEditor->GetImageBitmap();
    {
        // The size and the pixels arrive together: one change event.
        auto onChange = std::move(buffer.OnChange);
        TFinally rebind([&] { buffer.OnChange = std::move(onChange); });
        buffer = std::move(pixels);
    }
    // Fired after the handler is bound again, so listeners see the new size and pixels in one
    // event.
    buffer.Changed();
}

// --- Layer pixels ---

namespace {

// Two independent 64-bit hashes of a band, a word at a time: equal keys stand for equal bytes.
void HashBytes(const uint8_t* Data, int64_t Size, uint64_t& A, uint64_t& B)
{
    // Both seeds take in the length, so runs of different lengths start from different states.
    uint64_t a = 0x9E3779B97F4A7C15ull ^ uint64_t(Size);
    uint64_t b = 0xC2B2AE3D27D4EB4Full + uint64_t(Size);
    int64_t i = 0;
    for (; i + 8 <= Size; i += 8) {
        uint64_t word;
        // memcpy reads the word without any alignment demand on Data.
        std::memcpy(&word, Data + i, 8);
        a = std::rotl((a ^ word) * 0xFF51AFD7ED558CCDull, 29);
        b = std::rotl(b + word * 0xC4CEB9FE1A85EC53ull, 31) * 0x100000001B3ull;
    }
    // The last 0 to 7 bytes are mixed in one at a time.
    for (; i < Size; ++i) {
        a = (a ^ Data[i]) * 0x100000001B3ull;
        b = std::rotl(b + Data[i], 7) * 0xFF51AFD7ED558CCDull;
    }
    // The final shifts fold the high bits into the low ones.
    A = a ^ (a >> 33);
    B = b ^ (b >> 29);
}

uint32_t NextStoreNumber()
{
    // Seeded from the time and the process id, so that runs sharing the temp folder start at
    // different names. The counter is one for every file in the process.
    static uint32_t counter = uint32_t(QDateTime::currentMSecsSinceEpoch()) ^ (uint32_t(::getpid()) * 2654435761u);
    return counter++;
}

} // namespace

TLayerStripFile::TLayerStripFile() = default;

TLayerStripFile::~TLayerStripFile()
{
    {
        const std::lock_guard lock(FState->Lock);
        // Set under the lock so that the writer's wait predicate sees it.
        FState->Stopping = true;
    }
    FState->Wake.notify_all();
    // The editor goes on the window's thread: the writer ends its band and closes the file on its own.
    if (FWriter.joinable())
        FWriter.detach();
    else if (FState->File)
        std::thread([state = std::move(FState)] {}).detach();
}

void TLayerStripFile::CreateFile()
{
    const QString folder = TempFolder();
    // Tries up to 256 fresh names. A counter of 0x1A2B gives layers00001A2B.tmp.
    for (int tries = 0; tries < 256 && !FState->File; ++tries)
        FState->File = TTempFile::CreateNew(Format("%slayers%.8X.tmp", {folder, NextStoreNumber()}));
    if (!FState->File) throw EFCreateError(Format("Cannot create undo file: %slayers.tmp", {folder}));
}

int64_t TLayerStripFile::Put(const uint8_t* Data, int64_t Bytes)
{
    TKey key;
    key.Bytes = Bytes;
    // Hashed before taking the lock, so hashing does not hold up the writer or readers.
    HashBytes(Data, Bytes, key.A, key.B);
    TState& s = *FState;
    std::unique_lock lock(s.Lock);
    if (!s.File) CreateFile();
    // The key includes the length. Equal bytes already kept return their first offset, and nothing
    // is added.
    auto [found, added] = s.Offsets.try_emplace(key, s.End);
    if (!added) return found->second;
    const int64_t offset = s.End;
    // Over the budget the band is written at once, under the lock: with 64 MiB waiting, even a
    // 4096-byte band goes straight to disk.
    if (s.WaitingBytes + Bytes > WaitingBytes) {
        try {
            s.File->WriteAt(offset, Data, Bytes);
        } catch (...) {
            // The key is dropped so that a later Put of the same bytes tries again; End has not
            // moved.
            s.Offsets.erase(found);
            throw;
        }
    } else {
        std::vector<uint8_t> copy;
        // A spare buffer's memory is reused; resize below only grows it when needed.
        if (!s.Spare.empty()) {
            copy = std::move(s.Spare.back());
            s.Spare.pop_back();
            s.SpareBytes -= int64_t(copy.capacity());
        }
        try {
            // The writer starts with the first queued band. It takes a copy of the test hook in
            // the shared state.
            if (!FWriter.joinable()) {
                s.WriteStarts = WriteStarts;
                FWriter = std::thread([state = FState] {
                    YieldToTheWindow();
                    WriteWaiting(*state);
                });
            }
            copy.resize(size_t(Bytes));
            std::memcpy(copy.data(), Data, size_t(Bytes));
            s.Waiting.emplace(offset, std::move(copy));
            s.ToWrite.push_back(offset);
        } catch (...) {
            // Undoes whatever of the queueing happened before the throw, so no key points at bytes
            // that were never kept.
            s.Waiting.erase(offset);
            s.Offsets.erase(found);
            throw;
        }
        s.WaitingBytes += Bytes;
        s.Wake.notify_one();
    }
    // End moves only after success, so bands lie end to end: the first 4096-byte band goes at 0,
    // and the next at 4096.
    s.End += Bytes;
    return offset;
}

void TLayerStripFile::WriteWaiting(TState& State)
{
    TState& s = State;
    std::unique_lock lock(s.Lock);
    for (;;) {
        // On Stopping it returns even with bands still queued.
        s.Wake.wait(lock, [&s] { return s.Stopping || !s.ToWrite.empty(); });
        // The file goes: what waits goes with it.
        if (s.Stopping) return;
        const int64_t offset = s.ToWrite.front();
        s.ToWrite.pop_front();
        // The reference stays valid after unlocking: std::map entries do not move when others are
        // added, and only this thread erases written bands.
        const std::vector<uint8_t>& band = s.Waiting.at(offset);
        // Lets ReadAt wait for a write already taken off the queue.
        s.Writing = true;
        lock.unlock();
        // The band's bytes change no more: they are written without the lock, readers take them from memory.
        bool written = true;
        try {
            if (s.WriteStarts) s.WriteStarts();
            s.File->WriteAt(offset, band.data(), int64_t(band.size()));
        } catch (...) {
            written = false;
        }
        lock.lock();
        s.Writing = false;
        if (written) {
            auto at = s.Waiting.find(offset);
            s.WaitingBytes -= int64_t(at->second.size());
            // A written band's buffer is kept as a spare while the spares stay within SpareBytes;
            // otherwise it is freed by the erase.
            if (s.SpareBytes + int64_t(at->second.capacity()) <= SpareBytes) {
                s.SpareBytes += int64_t(at->second.capacity());
                s.Spare.push_back(std::move(at->second));
            }
            s.Waiting.erase(at);
        }
        // A band that could not be written stays in memory: what was put is never lost.
        s.Written.notify_all();
    }
}

std::vector<int64_t> TLayerStripFile::PutBands(const TBitmap32& Bitmap, const std::atomic<bool>* Cancel)
{
    const int width = Bitmap.Width();
    const int height = Bitmap.Height();
    std::vector<int64_t> offsets;
    // One offset per band, rounding up: 40 rows give three bands of 16, 16 and 8 rows.
    offsets.reserve(size_t(std::max(0, (height + StripRows - 1) / StripRows)));
    for (int y = 0; y < height; y += StripRows) {
        // Bands put before the cancel stay in the file; only the offsets are dropped.
        if (Cancel && Cancel->load(std::memory_order_relaxed)) return {};
        // Put reads width × rows × 4 bytes from ScanLine(y), so this relies on a band's rows lying
        // one after another in memory.
        offsets.push_back(Put(reinterpret_cast<const uint8_t*>(Bitmap.ScanLine(y)),
                              int64_t(width) * std::min(StripRows, height - y) * 4));
    }
    return offsets;
}

bool TLayerStripFile::ReadAt(int64_t Offset, void* Into, int64_t Bytes)
{
    TState& s = *FState;
    std::unique_lock lock(s.Lock);
    // Comparing with End - Bytes keeps Offset + Bytes from overflowing.
    if (!s.File || Offset < 0 || Offset > s.End - Bytes) return false;
    // A band still in memory is read there; a read across waiting bands waits for their writes.
    if (const auto at = s.Waiting.find(Offset); at != s.Waiting.end() && int64_t(at->second.size()) >= Bytes) {
        std::memcpy(Into, at->second.data(), size_t(Bytes));
        return true;
    }
    // lower_bound finds the first waiting band starting at or past the read's end; the one before
    // it is the last that starts earlier. Bands do not overlap, so if that one ends by Offset, all
    // earlier ones do too. Example: a waiting band at 4096 of 4096 bytes, and a read of 1000 bytes
    // at 6000: 8192 > 6000, so it overlaps.
    const auto overlaps = [&] {
        auto next = s.Waiting.lower_bound(Offset + Bytes);
        if (next == s.Waiting.begin()) return false;
        --next;
        return next->first + int64_t(next->second.size()) > Offset;
    };
    if (overlaps()) {
        // Waits until the queue is empty and no write is under way.
        s.Written.wait(lock, [&s] { return s.ToWrite.empty() && !s.Writing; });
        // What stays waiting now could not be written: it is read from memory, as above, or not at all.
        if (overlaps()) return false;
    }
    // A short read counts as failure.
    return s.File->ReadAt(Offset, Into, Bytes) == Bytes;
}

int64_t TLayerStripFile::Size() const
{
    const std::lock_guard lock(FState->Lock);
    return FState->End;
}

TLayerStripStore::TLayerStripStore() : FStrips(std::make_shared<TLayerStripFile>()) {}

TLayerStripStore::~TLayerStripStore() = default;

void TLayerStripStore::Write(TStream& Stream, const TBitmap32& Bitmap, TLayerStripMemo* Memo)
{
    const int width = Bitmap.Width();
    const int height = Bitmap.Height();
    // Rounds up: 100 rows give 7 bands.
    const int strips = (height + StripRows - 1) / StripRows;
    Stream.WriteDWord(uint32_t(strips));
    // The bands kept last time stand for themselves unless rows of theirs changed since.
    const bool known = Memo && Memo->Store == this && !Memo->All && Memo->Width == width && Memo->Height == height &&
                       Memo->Offsets.size() == size_t(strips);
    std::vector<int64_t> offsets(static_cast<size_t>(strips));
    for (int y = 0; y < height; y += StripRows) {
        int64_t& offset = offsets[size_t(y / StripRows)];
        // A memo band is reused only if it lies wholly outside the changed rows [Top, Bottom).
        // With Top 20 and Bottom 21, the band at 16 is put again, and the bands at 0 and 32 keep
        // their offsets. A band put again still gets its old offset when its bytes are equal.
        if (known && (y + StripRows <= Memo->Top || y >= Memo->Bottom))
            offset = Memo->Offsets[size_t(y / StripRows)];
        else
            offset = FStrips->Put(reinterpret_cast<const uint8_t*>(Bitmap.ScanLine(y)),
                                  int64_t(width) * std::min(StripRows, height - y) * 4);
        Stream.WriteQWord(uint64_t(offset));
    }
    // The memo now describes this state's bands, with no rows changed since.
    if (Memo) {
        Memo->Store = this;
        Memo->Width = width;
        Memo->Height = height;
        Memo->Offsets = std::move(offsets);
        Memo->All = false;
        Memo->Top = Memo->Bottom = 0;
    }
}

void TLayerStripStore::ReadStrip(int64_t Offset, int Width, int Rows, TColor32* Into)
{
    if (!FStrips->ReadAt(Offset, Into, int64_t(Width) * Rows * 4)) throw EReadError(QStringLiteral("Stream read error"));
}

TBitmap32 TLayerStripStore::Read(TBinaryReader& Reader, int Width, int Height, const QString& What, bool Decode)
{
    // The absolute position is kept for error messages only.
    const int64_t at = Reader.Base() + Reader.Offset();
    const QByteArray what = (What + QStringLiteral(" strips")).toLatin1();
    const uint32_t strips = Reader.ReadU32(what.constData());
    // The band count must match the height rounded up to whole bands.
    if (int64_t(strips) != (int64_t(Height) + StripRows - 1) / StripRows)
        throw EBinaryReadError(QStringLiteral("%1 at offset %2 has %3 strips for %4 rows.").arg(What).arg(at).arg(strips).arg(Height));
    TBinaryReader offsets = Reader.ReadSub(int64_t(strips) * 8, what.constData());
    // Noting replaces decoding; offsets are still checked.
    if (FNoting) {
        Decode = false;
        FNoted.push_back({Width, Height, {}});
        FNoted.back().Offsets.reserve(strips);
    }
    TBitmap32 bitmap;
    if (Decode) bitmap.SetSize(Width, Height);
    // Each offset must lie inside the bytes the file holds, checked before it is noted or decoded.
    const int64_t end = FStrips->Size();
    for (uint32_t i = 0; i < strips; ++i) {
        const auto offset = int64_t(offsets.ReadU64(what.constData()));
        const int y = int(i) * StripRows;
        const int64_t bytes = int64_t(Width) * std::min(StripRows, Height - y) * 4;
        if (offset < 0 || offset > end - bytes)
            throw EBinaryReadError(QStringLiteral("%1 at offset %2 names strip bytes the history does not hold.").arg(What).arg(at));
        if (FNoting) FNoted.back().Offsets.push_back(offset);
        // Decoding reads each band straight into the bitmap's rows from y on.
        if (Decode && !FStrips->ReadAt(offset, bitmap.ScanLine(y), bytes)) throw EReadError(QStringLiteral("Stream read error"));
    }
    return bitmap;
}

// --- Layers ---

void TBitmapEditorLayersUndoProvider::SaveState(TStream& Stream)
{
    static_cast<TBitmapEditorLayers*>(FBitmapEditor->GetLayers())->SaveStateTo(Stream, &FStore);
}

void TBitmapEditorLayersUndoProvider::RestoreState(TStream& Stream)
{
    // RestoreInPlace may read the record and then give up, so the full load starts over from here.
    const int64_t start = Stream.Position();
    if (RestoreInPlace(Stream)) return;
    Stream.SetPosition(start);
    static_cast<TBitmapEditorLayers*>(FBitmapEditor->GetLayers())->LoadStateFrom(Stream, &FStore);
}

bool TBitmapEditorLayersUndoProvider::RestoreInPlace(TStream& Stream)
{
    auto* layers = static_cast<TBitmapEditorLayers*>(FBitmapEditor->GetLayers());
    // A floating selection or an empty stack always takes the full load.
    if (FBitmapEditor->GetFloatingSelection() || layers->GetCount() == 0) return false;
    std::vector<TLayerStripStore::TNoted> noted;
    {
        // SetNoting clears earlier notes.
        FStore.SetNoting(true);
        TFinally stop([this] { FStore.SetNoting(false); });
        TStreamReader reader(Stream);
        // The check pass and the reading pass both note; the reading pass's notes are kept.
        const std::vector<TBitmapEditorLayerRecord> records =
            ReadLayerState(reader.Reader(), std::numeric_limits<int64_t>::max(), &FStore, [this] { FStore.SetNoting(true); });
        reader.Finish();
        noted = FStore.Noted();
        // Each layer must have exactly one record and one set of notes.
        if (records.size() != size_t(layers->GetCount()) || noted.size() != records.size()) return false;
        for (size_t i = 0; i < records.size(); ++i) {
            TBitmapEditorLayer* layer = layers->LayerAt(int(i));
            const TBitmapEditorLayerRecord& r = records[i];
            const TLayerStripMemo& memo = layer->StripMemo();
            // A layer whose bands this store kept, of the same size and settings.
            if (memo.Store != &FStore || memo.Width != layer->GetBitmap().Width() ||
                memo.Height != layer->GetBitmap().Height() || noted[i].Width != memo.Width ||
                noted[i].Height != memo.Height || noted[i].Offsets.size() != memo.Offsets.size() || r.Version < 4 ||
                r.Name != layer->GetName() || !(r.Position == layer->GetPosition()) || r.Internal != layer->GetInternal() ||
                r.Enabled != layer->GetEnabled() || r.Selected != layer->GetSelected() || r.Locks != layer->GetLock() ||
                r.NameIndex != layer->NameIndex() || r.LinkGroupID != layer->LinkGroupID() ||
                r.Opacity != layer->GetOpacity() || r.BlendMode != layer->GetBlendMode())
                return false;
        }
    }
    // Only the bands that differ from those the layers hold, or whose rows changed since, are read.
    for (int i = 0; i < layers->GetCount(); ++i) {
        TBitmapEditorLayer* layer = layers->LayerAt(i);
        TLayerStripMemo& memo = layer->StripMemo();
        TBitmap32& pixels = layer->GetBitmap();
        int top = 0, bottom = 0;
        const int width = pixels.Width();
        // One band's worth of pixels, reused for every band of the layer.
        std::vector<TColor32> strip(size_t(width) * TLayerStripStore::StripRows);
        for (size_t k = 0; k < noted[size_t(i)].Offsets.size(); ++k) {
            const int y = int(k) * TLayerStripStore::StripRows;
            // A band overlapping the rows changed since the last save has to be read even if its
            // offset is the same.
            const bool changed = memo.All || (y < memo.Bottom && y + TLayerStripStore::StripRows > memo.Top);
            // An equal offset means equal bytes, since the file keeps each distinct band once.
            if (!changed && noted[size_t(i)].Offsets[k] == memo.Offsets[k]) continue;
            const int rows = std::min(TLayerStripStore::StripRows, pixels.Height() - y);
            FStore.ReadStrip(noted[size_t(i)].Offsets[k], width, rows, strip.data());
            // The rows that differ are the change, so that a copy of the picture takes those alone.
            for (int r = 0; r < rows; ++r) {
                const TColor32* from = strip.data() + size_t(r) * size_t(width);
                if (std::memcmp(pixels.ScanLine(y + r), from, size_t(width) * 4) == 0) continue;
                std::memcpy(pixels.ScanLine(y + r), from, size_t(width) * 4);
                // Top takes the first differing row and Bottom is one past the last: rows 18 and
                // 40 differing give one change of rows 18 to 40.
                if (top == bottom) top = y + r;
                bottom = y + r + 1;
            }
        }
        if (top < bottom) pixels.Changed(QRect(0, top, pixels.Width(), bottom - top));
        // The layer holds the state's bands now.
        memo.Offsets = std::move(noted[size_t(i)].Offsets);
        memo.All = false;
        memo.Top = memo.Bottom = 0;
    }
    return true;
}

// --- The editor's provider set ---

int64_t TBitmapEditor::UndoPixelBytes() const { return FLayersUndoProvider ? FLayersUndoProvider->Store().Size() : 0; }

std::shared_ptr<TLayerStripFile> TBitmapEditor::UndoStrips() const
{
    // Null until the layers provider exists.
    return FLayersUndoProvider ? FLayersUndoProvider->Store().Strips() : nullptr;
}

bool TBitmapEditor::TakeLayerStrips(const std::shared_ptr<TLayerStripFile>& Strips, std::vector<int64_t> Offsets)
{
    // Only offsets from this editor's own file, for a single layer, are taken.
    if (!Strips || Strips != UndoStrips() || FLayers->GetCount() != 1) return false;
    TBitmapEditorLayer* layer = FLayers->LayerAt(0);
    const TBitmap32& pixels = layer->GetBitmap();
    const int strips = (pixels.Height() + TLayerStripStore::StripRows - 1) / TLayerStripStore::StripRows;
    // Needs one offset per band: a 100-row layer needs 7.
    if (pixels.Empty() || Offsets.size() != size_t(strips)) return false;
    TLayerStripMemo& memo = layer->StripMemo();
    // The next Write finds the memo its own and reuses these offsets without putting the bands
    // again.
    memo.Store = &FLayersUndoProvider->Store();
    memo.Width = pixels.Width();
    memo.Height = pixels.Height();
    memo.Offsets = std::move(Offsets);
    memo.All = false;
    memo.Top = memo.Bottom = 0;
    return true;
}

void TBitmapEditor::CreateUndoProviders()
{
    // The mask and selection providers must exist before the set is built.
    ATELIER_ASSERT(FMask && FSelectionUndoProvider);
    auto providers = std::make_shared<TBitmapEditorUndoProviders>(this);
    providers->RegisterProvider(FMask);
    providers->RegisterProvider(std::make_shared<TBitmapEditorBufferUndoProvider>(this));
    auto layers = std::make_shared<TBitmapEditorLayersUndoProvider>(this);
    // The set owns the provider; this pointer serves Store lookups.
    FLayersUndoProvider = layers.get();
    providers->RegisterProvider(layers);
    providers->RegisterProvider(FSelectionUndoProvider);
    providers->RegisterProvider(std::make_shared<TBitmapEditorHotspotUndoProvider>(this));
    FUndoProviders = std::move(providers);
}
