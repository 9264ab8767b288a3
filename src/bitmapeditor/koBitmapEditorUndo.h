#pragma once

// The bitmap editor's part in the undo service: its own provider set, which writes the same record
// stream as the general set but restores inside one editor update with the floating selection held, and
// the providers of the hot spot, the base image and the layer stack.

#include "koBitmapEditorLayerFile.h"
#include "platform/TempFiles.h"
#include "shell/koUndoService.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class TBitmapEditor;

class TBitmapEditorUndoProviders : public TUndoProviders {
public:
    explicit TBitmapEditorUndoProviders(TBitmapEditor* BitmapEditor) : FBitmapEditor(BitmapEditor) {}
    // Restoring commits one editor update; the floating selection is locked meanwhile so the update does
    // not drop it into the image before the snapshot says what floats.
    void RestoreState(TStream& Stream) override;

private:
    TBitmapEditor* FBitmapEditor;
};

class TCustomBitmapEditorUndoProvider : public IUndoProvider {
public:
    explicit TCustomBitmapEditorUndoProvider(TBitmapEditor* BitmapEditor) : FBitmapEditor(BitmapEditor) {}

protected:
    TBitmapEditor* FBitmapEditor;
};

// Int32 X and Y; nothing without a hot spot. Restores only while the editor has a hot spot.
class TBitmapEditorHotspotUndoProvider : public TCustomBitmapEditorUndoProvider {
public:
    using TCustomBitmapEditorUndoProvider::TCustomBitmapEditorUndoProvider;
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
};

// The base image, which holds the pixels while there are no layers: Int32 marker (width x height, or 0
// when the base image is empty or layers hold the pixels), Int32 width and height, then with a marker
// the bounding rectangle of the pixels with alpha and its rows.
class TBitmapEditorBufferUndoProvider : public TCustomBitmapEditorUndoProvider {
public:
    using TCustomBitmapEditorUndoProvider::TCustomBitmapEditorUndoProvider;
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
};

// The file of distinct bands of StripRows rows behind the layers' undo states: each band kept once. It is
// shared, and its calls are locked, so that a worker that reads a picture can put the picture's bands in
// before the editor takes it: the history's first state then costs no pass over the picture.
// A new band is copied into memory the file keeps and written by a thread of the file's own, so that the
// stroke that made it does not wait for the disk; it is read from memory until written.
class TLayerStripFile {
public:
    static constexpr int StripRows = 16;
    // Bands waiting for their write hold at most this many bytes; past it a band is written at once.
    static constexpr int64_t WaitingBytes = int64_t(64) << 20;
    // Buffers of written bands kept for the next ones hold at most this many bytes.
    static constexpr int64_t SpareBytes = int64_t(16) << 20;

    TLayerStripFile();
    ~TLayerStripFile();
    // The offset of Bytes bytes of a band, kept unless the same bytes are kept already.
    int64_t Put(const uint8_t* Data, int64_t Bytes);
    // The offsets of every band of Bitmap; empty when Cancel was seen.
    std::vector<int64_t> PutBands(const TBitmap32& Bitmap, const std::atomic<bool>* Cancel = nullptr);
    // Reads Bytes bytes at Offset into Into; false when the file does not hold them.
    bool ReadAt(int64_t Offset, void* Into, int64_t Bytes);
    // The bytes the file holds.
    int64_t Size() const;
    // For tests: run on the writer before it writes a band, so that a test can hold a write under way.
    static inline std::function<void()> WriteStarts;

private:
    struct TKey {
        uint64_t A = 0;
        uint64_t B = 0;
        int64_t Bytes = 0;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        size_t operator()(const TKey& Key) const { return size_t(Key.A ^ (Key.B * 31) ^ uint64_t(Key.Bytes)); }
    };
    // Shared with the writer thread: whichever of the two lets it go last closes the file, so that the
    // editor's end waits neither for a write under way nor for the system to free the file's blocks.
    struct TState {
        mutable std::mutex Lock;
        std::unique_ptr<TTempFile> File;
        int64_t End = 0;
        std::unordered_map<TKey, int64_t, TKeyHash> Offsets;
        // Bands not yet written, by offset; a band whose write failed stays here.
        std::map<int64_t, std::vector<uint8_t>> Waiting;
        std::deque<int64_t> ToWrite;
        int64_t WaitingBytes = 0;
        // Buffers of written bands, kept for the next ones: their memory is resident already.
        std::vector<std::vector<uint8_t>> Spare;
        int64_t SpareBytes = 0;
        std::condition_variable Wake;
        std::condition_variable Written;
        bool Stopping = false;
        bool Writing = false;
        std::function<void()> WriteStarts;
    };
    static void WriteWaiting(TState& State);
    void CreateFile();

    std::shared_ptr<TState> FState = std::make_shared<TState>();
    std::thread FWriter;
};

// The pixels of the layers in the undo history: each layer as bands of StripRows rows in the strip file, so
// that a state costs the bands that changed since any state before it, not the whole picture again. A
// record holds Int32 the number of bands and an Int64 offset per band. The file goes with the last of the
// editor and the workers that hold it.
class TLayerStripStore : public TLayerPixelStore {
public:
    static constexpr int StripRows = TLayerStripFile::StripRows;

    TLayerStripStore();
    ~TLayerStripStore() override;
    void Write(TStream& Stream, const TBitmap32& Bitmap, TLayerStripMemo* Memo = nullptr) override;
    TBitmap32 Read(TBinaryReader& Reader, int Width, int Height, const QString& What, bool Decode) override;
    // While on, Read decodes nothing and notes each record's size and band offsets instead (Noted).
    struct TNoted {
        int Width = 0;
        int Height = 0;
        std::vector<int64_t> Offsets;
    };
    void SetNoting(bool Value)
    {
        FNoting = Value;
        FNoted.clear();
    }
    const std::vector<TNoted>& Noted() const { return FNoted; }
    // Reads the band at Offset, Rows rows of Width pixels, into Into.
    void ReadStrip(int64_t Offset, int Width, int Rows, TColor32* Into);
    // The bytes the file holds.
    int64_t Size() const { return FStrips->Size(); }
    const std::shared_ptr<TLayerStripFile>& Strips() const { return FStrips; }

private:
    std::shared_ptr<TLayerStripFile> FStrips;
    bool FNoting = false;
    std::vector<TNoted> FNoted;
};

// The layer stack's state, its pixels in the strip store.
class TBitmapEditorLayersUndoProvider : public TCustomBitmapEditorUndoProvider {
public:
    using TCustomBitmapEditorUndoProvider::TCustomBitmapEditorUndoProvider;
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
    const TLayerStripStore& Store() const { return FStore; }
    TLayerStripStore& Store() { return FStore; }

private:
    // A state of the same layers with the same settings: only the bands that differ from what the
    // layers hold are read, into the layers as they are. False (nothing changed) otherwise.
    bool RestoreInPlace(TStream& Stream);
    TLayerStripStore FStore;
};
