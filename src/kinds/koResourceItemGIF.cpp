/*
 * Holds a GIF image as one resource item whose child items are its frames; each frame item wraps a
 * frame of the item's image, so edits to a frame change the image directly. A change notes the
 * result and, for large images, encodes it on a worker so that size and save do not stall; smaller
 * ones are encoded when first saved or measured. Reading notes a snapshot of the read image, so a
 * change undone returns the item to its read bytes and unmarks it. An image whose headers claim
 * more pixels than the module's budget is never decoded: its bytes are kept and written back
 * unchanged.
 */
#include "koResourceItemGIF.h"

#include "kinds/koColorDither.h"
#include "kinds/koColorQuantize.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/ItemPendingWrite.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/Bitmap.h"
#include "platform/PictureWorkers.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QScopedValueRollback>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <optional>

namespace {

// Both signatures are six bytes and are matched only at the start of the data.
const QByteArray GIF87aSignature("GIF87a");
const QByteArray GIF89aSignature("GIF89a");

bool HasGIFSignature(TStream* Data)
{
    return MatchSignature(Data, GIF87aSignature, {}, 0) || MatchSignature(Data, GIF89aSignature, {}, 0);
}

// Each value is widened to eight bytes in host order, so fields of different types cannot run into
// one another; the result is only compared with fingerprints built the same way in this process.
void PutNumber(QByteArray& To, int64_t Value) { To.append(reinterpret_cast<const char*>(&Value), sizeof Value); }

// The count goes first, so a map that is a prefix of another still gives different bytes.
void PutColors(QByteArray& To, const TGIFColorMap& Map)
{
    PutNumber(To, Map.Count());
    for (const TColor colour : Map.ExportPalette()) PutNumber(To, colour.Value);
}

// Length-prefixed UTF-16 units, so the lines "ab","c" and "a","bc" give different bytes.
void PutText(QByteArray& To, const QString& Text)
{
    PutNumber(To, Text.size());
    To.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

// One extension as the writer puts it in the file; a loop extension of the first frame is the item's
// (its Loop and LoopCount), so the caller writes that one.
void PutExtension(QByteArray& To, const TGIFExtension& Extension)
{
    // Each kind is tagged by a letter before its fields, so kinds that happen to carry the same
    // numbers still differ; an extension of any other type adds nothing.
    if (const auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(&Extension)) {
        // One that says nothing is no extension: a delay typed and typed back to 0 leaves it behind.
        if (control->Disposal == dmNone && !control->UserInput && !control->Transparent &&
            control->TransparentColorIndex == 0 && control->Delay == 0)
            return;
        To += 'G';
        PutNumber(To, control->Disposal);
        PutNumber(To, control->UserInput);
        PutNumber(To, control->Transparent);
        PutNumber(To, control->TransparentColorIndex);
        PutNumber(To, control->Delay);
    } else if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&Extension)) {
        To += 'C';
        PutNumber(To, comment->Text.size());
        for (const QString& line : comment->Text) PutText(To, line);
    } else if (const auto* loop = dynamic_cast<const TGIFLoopExtension*>(&Extension)) {
        To += 'L';
        PutNumber(To, loop->LoopCount);
    } else if (const auto* other = dynamic_cast<const TGIFUnknownExtension*>(&Extension)) {
        // Function code, block count, then each block's length and bytes, so blocks cannot be
        // merged or split without changing the result.
        To += 'U';
        PutNumber(To, other->Function);
        PutNumber(To, int64_t(other->Blocks.size()));
        for (const QByteArray& block : other->Blocks) {
            PutNumber(To, block.size());
            To += block;
        }
    }
}

// Batches opened on several items, closed in reverse order.
class TUpdateBatches {
public:
    // BeginUpdate runs before the item is recorded, so only batches that really began are ended.
    void Open(TCustomResourceItem* Item)
    {
        Item->BeginUpdate();
        FItems.push_back(Item);
    }
    // An exception from EndUpdate is passed on only when no other one is in flight; during
    // unwinding it is swallowed so the first exception is not lost to std::terminate.
    ~TUpdateBatches() noexcept(false)
    {
        while (!FItems.empty()) {
            TCustomResourceItem* item = FItems.back();
            FItems.pop_back();
            try {
                item->EndUpdate();
            } catch (...) {
                if (std::uncaught_exceptions() == 0) throw;
            }
        }
    }

private:
    std::vector<TCustomResourceItem*> FItems;
};

// Built once on first use; it labels this kind's charges against the picture budget.
const QString& GIFWhat()
{
    static const QString s = QStringLiteral("GIF image");
    return s;
}

// Frames of at least this many pixels in all are encoded on a worker after a change.
constexpr int64_t EncodedOnAWorker = int64_t(1) << 20;

// The image's bytes with its loop as the item says (the loop extension of the first frame).
QByteArray EncodeImage(TGIFImage& Image, bool Loop, int LoopCount)
{
    // Needs at least one frame, as it reads Frames(0); every caller checks FrameCount first.
    TMemoryStream encoded;
    auto& extensions = Image.Frames(0)->Extensions();
    // Only the first loop extension of the first frame stands for the item's Loop and LoopCount.
    const auto found = std::find_if(extensions.begin(), extensions.end(), [](const auto& e) {
        return dynamic_cast<const TGIFLoopExtension*>(e.get()) != nullptr;
    });
    if (found != extensions.end() && !Loop) {
        // Written without it, but kept in its place: Loop turned on again puts it back where it was read.
        const auto at = found - extensions.begin();
        std::unique_ptr<TGIFExtension> loop = std::move(*found);
        extensions.erase(found);
        // Put back even if SaveToStream throws, at the same index it was taken from.
        TFinally keep([&] { extensions.insert(extensions.begin() + at, std::move(loop)); });
        Image.SaveToStream(encoded);
        return encoded.ToByteArray();
    }
    // The stored count is overwritten with the item's; SetLoopCount keeps it within 16 bits.
    if (found != extensions.end())
        static_cast<TGIFLoopExtension*>(found->get())->LoopCount = uint16_t(LoopCount);
    else if (Loop) {
        auto loop = std::make_unique<TGIFLoopExtension>();
        loop->LoopCount = uint16_t(LoopCount);
        extensions.push_back(std::move(loop));
    }
    Image.SaveToStream(encoded);
    return encoded.ToByteArray();
}

} // namespace

// Shared by pointer between the item and the worker job, so the item can drop its hold
// (DropEncoding) while the worker still writes into it.
struct TGIFEncoding : TWorkerHandOver {
    // Run on the worker before encoding, copied from EncodingStarts when the job is set up.
    std::function<void()> Starts;
    std::unique_ptr<TGIFImage> Image; // the worker's copy until it is done
    bool Loop = false;
    int LoopCount = 0;
    // The encoded bytes; left empty when Failed is set, so the item encodes again on its own
    // thread.
    QByteArray Bytes;
    bool Failed = false;
};

// TGIFResourceItem

TGIFResourceItem::TGIFResourceItem(const TResourceIdent& AResName)
    : TBasicGraphicResourceItem(TResourceIdent(QStringLiteral("GIF")), AResName), FImage(std::make_unique<TGIFImage>())
{
}

// Frames release their platform frames under a locked update, as in BeforeDestruction, for an item
// destroyed without that step.
TGIFResourceItem::~TGIFResourceItem()
{
    LockUpdate();
    ReleaseFrames();
    UnlockUpdate();
}

void TGIFResourceItem::BeforeDestruction()
{
    LockUpdate();
    ReleaseFrames();
    UnlockUpdate();
    inherited::BeforeDestruction();
}

void TGIFResourceItem::ReleaseFrames()
{
    // Each frame takes its platform frame out of the image.
    FFrames.Release();
}

bool TGIFResourceItem::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    return HasGIFSignature(Data);
}

bool TGIFResourceItem::HandlesFile(const QString& Filename, TStream* Data)
{
    // A .gif suffix in any case is enough on its own; otherwise the data must start with a
    // signature.
    return QFileInfo(Filename).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0 ||
           HasGIFSignature(Data);
}

TResourceItemGlyphHandle TGIFResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgItem) return LoadResourceGlyph(QStringLiteral("RES_GIF_ITEM"), QStringLiteral("gif.item"));
    return inherited::GetGlyph(Kind);
}

// A 6x6x6 cube with levels 0, 51, 102, 153, 204, 255; the first argument varies fastest, so entry
// 0 is (0,0,0), entry 1 is (51,0,0) and entry 215 is (255,255,255).
TColorArray TGIFResourceItem::DefaultPalette()
{
    TColorArray palette;
    palette.reserve(216);
    for (int j = 0; j < 6; ++j)
        for (int k = 0; k < 6; ++k)
            for (int l = 0; l < 6; ++l) palette.push_back(RGBColor(l * 51, k * 51, j * 51));
    return palette;
}

int TGIFResourceItem::FrameCount() const
{
    // Pending decoding runs first, so the count matches the frame items it builds.
    DecodeIfPending();
    return HasItems() ? const_cast<TGIFResourceItem*>(this)->Items()->Count() : 0;
}

TGIFResourceItemFrame* TGIFResourceItem::Frame(int Index) const
{
    DecodeIfPending();
    // A child that is not a frame item gives null; the index is not checked here.
    return dynamic_cast<TGIFResourceItemFrame*>(const_cast<TGIFResourceItem*>(this)->Items()->Items(Index));
}

// One frame item per image frame, each named ordinal 0 and wrapping the image's own frame; callers
// release the old frame items first.
void TGIFResourceItem::BuildFrames()
{
    TUpdateGuard batch(this);
    for (int i = 0; i < FImage->FrameCount(); ++i) {
        auto* frame = new TGIFResourceItemFrame(TResourceIdent::FromOrdinal(0), FImage->Frames(i));
        frame->SetParent(this);
    }
    // Loop settings are only set here, never cleared: callers that need them off rely on Clear or
    // assign them afterwards.
    if (FImage->FrameCount() > 0)
        if (const auto* loop = FImage->Frames(0)->FindExtension<TGIFLoopExtension>()) {
            FLoop = true;
            FLoopCount = loop->LoopCount;
        }
}

void TGIFResourceItem::SetImage(const TGIFImage& Value)
{
    TUpdateGuard batch(this);
    const TGIFImage copy(Value); // Value may be this item's own image
    ReleaseFrames();
    *FImage = copy;
    BuildFrames();
}

// GIF screen sizes are 16-bit, so 70000 is stored as 65535 and -5 as 0.
void TGIFResourceItem::SetWidth(int Value)
{
    if (Value == FImage->Width()) return;
    TUpdateGuard batch(this);
    FImage->SetWidth(std::clamp(Value, 0, 0xFFFF));
}

void TGIFResourceItem::SetHeight(int Value)
{
    if (Value == FImage->Height()) return;
    TUpdateGuard batch(this);
    FImage->SetHeight(std::clamp(Value, 0, 0xFFFF));
}

void TGIFResourceItem::SetBackgroundColorIndex(int Value)
{
    // No early return: setting the same index still notifies a change.
    TUpdateGuard batch(this);
    FImage->SetBackgroundColorIndex(uint8_t(std::clamp(Value, 0, 255)));
}

void TGIFResourceItem::SetLoop(bool Value)
{
    if (Value == Loop()) return;
    TUpdateGuard batch(this);
    FLoop = Value;
}

void TGIFResourceItem::SetLoopCount(int Value)
{
    Value = std::clamp(Value, 0, 0xFFFF); // 16 bits in the file
    if (Value == LoopCount()) return;
    TUpdateGuard batch(this);
    FLoopCount = Value;
}

void TGIFResourceItem::SetPalette(const TColorArray& Value)
{
    // Checked before the batch opens, so an oversized palette changes and notifies nothing.
    if (Value.size() > size_t(TGIFColorMap::MaxColors)) throw EGIFError(QStringLiteral("Color table overflow"));
    TUpdateGuard batch(this);
    FImage->GlobalColorMap().SetPalette(Value);
}

void TGIFResourceItem::Clear()
{
    TUpdateGuard batch(this);
    // The encoding is dropped first, so a worker's bytes for the old image are never taken for the
    // emptied one.
    DropEncoding();
    ReleaseFrames();
    FImage->Clear();
    // The budget charge is given back, along with any bytes kept undecoded and their refusal.
    FCharge.Release();
    FUndecoded.clear();
    FRefusal.clear();
    FLoop = false;
    FLoopCount = 0;
}

void TGIFResourceItem::Changed()
{
    // A size of -1 means not measured; GetSize measures again on next use.
    FSize = -1;
    // The last encoded bytes move to FBytesBefore, so size and held bytes answer them while a new
    // encoding is under way.
    if (!FEncoded.isEmpty()) FBytesBefore = std::exchange(FEncoded, {});
    DropEncoding();
    FImage->DropCachedBitmaps();
    inherited::Changed();
    // Given back already (an editor's clean point), or a change still under way.
    if (!Modified() || UpdateCount() > 0 || IsLocked()) return;
    // Not back at the read image: encode afresh, on a worker when it is large enough, else later
    // on demand.
    if (!AtCleanImage()) {
        StartEncoding();
        return;
    }
    // The indices as read again, where a colour the map holds twice came back in another of its entries.
    for (int i = 0; i < FImage->FrameCount(); ++i)
        if (const QByteArray& then = FClean.Pixels[size_t(i)];
            !then.isNull() && FImage->Frames(i)->Pixels().constData() != then.constData())
            FImage->Frames(i)->SetPixels(then);
    // The read bytes are held again, so a save writes them byte for byte.
    KeepLoadedData(FClean.Bytes);
    for (int i = 0; i < FrameCount(); ++i)
        if (TGIFResourceItemFrame* frame = Frame(i)) frame->SetModified(false);
    TCustomResourceModule* module = Module();
    // Reported as changed back only when the module was unmarked at the snapshot and no other item
    // changed in it since.
    ChangedBack(module && !FClean.ModuleMarked && module->OnlyItemChangedSince(this, FClean.StructureChanges));
}

void TGIFResourceItem::DropLoadedData()
{
    // A change starts from the image the bytes decode to, noted as read.
    Decode();
    // Fully decoded first, and noted only for an unmodified, unlocked item within budget; any
    // other state leaves the old snapshot as it is.
    if (HasLoadedData() && !Modified() && !IsLocked() && !DecodePending() && FUndecoded.isEmpty()) {
        FClean.Valid = true;
        FClean.Bytes = LoadedData();
        FClean.Fingerprint = CleanFingerprint();
        FClean.Pixels.clear();
        // A frame not decoded yet is noted as such: it is at its read pixels while it answers PixelsAsRead.
        for (int i = 0; i < FImage->FrameCount(); ++i) {
            const TGIFFrame* frame = FImage->Frames(i);
            // The noted arrays share storage with the frames' (Qt's implicit sharing), so
            // AtCleanImage sees untouched pixels by pointer alone; a write detaches them.
            FClean.Pixels.push_back(frame->PixelsPending() ? QByteArray() : frame->Pixels());
        }
        TCustomResourceModule* module = Module();
        // An already marked module, or none, means Changed never reports the item as changed back.
        FClean.ModuleMarked = !module || module->Modified();
        FClean.StructureChanges = module ? module->StructureChanges() : 0;
    }
    inherited::DropLoadedData();
}

void TGIFResourceItem::AfterSave()
{
    inherited::AfterSave();
    // Saved without its bytes kept, the image as noted is no longer what the file holds.
    if (!HasLoadedData()) FClean = TCleanImage();
}

// Everything but pixels that a save writes, so the fingerprint of the read image and that of the
// current one match only when those parts match.
QByteArray TGIFResourceItem::CleanFingerprint() const
{
    QByteArray to;
    PutNumber(to, FImage->Width());
    PutNumber(to, FImage->Height());
    PutNumber(to, FImage->BackgroundColorIndex());
    PutColors(to, FImage->GlobalColorMap());
    PutNumber(to, FImage->FrameCount());
    for (int i = 0; i < FImage->FrameCount(); ++i) {
        const TGIFFrame* frame = FImage->Frames(i);
        PutNumber(to, frame->Left());
        PutNumber(to, frame->Top());
        PutNumber(to, frame->Width());
        PutNumber(to, frame->Height());
        PutNumber(to, frame->Interlaced());
        PutColors(to, frame->ColorMap());
        bool loopWritten = false;
        for (const auto& extension : frame->Extensions()) {
            // The first frame's first loop extension is written from Loop and LoopCount (SaveToStream).
            if (i == 0 && !loopWritten && dynamic_cast<const TGIFLoopExtension*>(extension.get())) {
                if (FLoop) {
                    to += 'L';
                    PutNumber(to, FLoopCount);
                }
                loopWritten = true;
                continue;
            }
            PutExtension(to, *extension);
        }
        // A loop turned on where the file had none counts as a difference from the read image.
        if (i == 0 && FLoop && !loopWritten) {
            to += 'L';
            PutNumber(to, FLoopCount);
        }
        // Ends each frame, so the extensions of neighbouring frames cannot be mistaken for one
        // another.
        to += '|';
    }
    for (const auto& extension : FImage->TrailingExtensions()) PutExtension(to, *extension);
    return to;
}

namespace {
// Whether a frame's indices Now show what Then showed: the same indices, or indices of one colour where the
// frame's colour map holds it more than once (an editor writes a colour as one of its entries); the
// transparent index stands for itself alone.
bool ShowsAlike(const TGIFFrame& Frame, const QByteArray& Now, const QByteArray& Then)
{
    // A different size means a resize, never alike.
    if (Now.size() != Then.size()) return false;
    const TColorArray colours = Frame.ActiveColorMap().ExportPalette();
    // -1 when the frame has no transparency, which no byte index can equal.
    const int key = Frame.Transparent() ? Frame.TransparentColorIndex() : -1;
    const auto* now = reinterpret_cast<const uint8_t*>(Now.constData());
    const auto* then = reinterpret_cast<const uint8_t*>(Then.constData());
    for (qsizetype i = 0; i < Now.size(); ++i) {
        if (now[i] == then[i]) continue;
        // Example: entries 3 and 7 both red, now 3 and then 7, is alike; if 7 is the transparent
        // index, or either index lies past the map, it is not.
        if (now[i] == key || then[i] == key || now[i] >= colours.size() || then[i] >= colours.size() ||
            colours[now[i]] != colours[then[i]])
            return false;
    }
    return true;
}
} // namespace

bool TGIFResourceItem::AtCleanImage() const
{
    // Not noted, kept undecoded, or with frames added or removed: never clean.
    if (!FClean.Valid || !FUndecoded.isEmpty() || FImage->FrameCount() != int(FClean.Pixels.size())) return false;
    for (int i = 0; i < FImage->FrameCount(); ++i) {
        const TGIFFrame* frame = FImage->Frames(i);
        const QByteArray& then = FClean.Pixels[size_t(i)];
        if (then.isNull()) {
            // A frame undecoded at the snapshot must still hold its pixels as read.
            if (!frame->PixelsAsRead()) return false;
            continue;
        }
        const QByteArray& now = frame->Pixels();
        // Shared storage first, then equal bytes, then the per-colour check, cheapest first.
        if (now.constData() != then.constData() && now != then && !ShowsAlike(*frame, now, then)) return false;
    }
    return CleanFingerprint() == FClean.Fingerprint;
}

void TGIFResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    // Read, the image is what the bytes say: nothing to encode (the batch's end comes before this goes).
    const QScopedValueRollback<bool> reading(FReading, true);
    TUpdateGuard batch(this);
    Clear();
    // What an item without frames saved: nothing.
    if (Size == 0) return;
    const QByteArray data = Stream.ReadBytes(Size);
    // A short read throws before anything is indexed.
    if (data.size() < Size) throw EReadError(QStringLiteral("Stream read error"));
    // The frames are indexed from the blocks alone, each decoding its pixels when first shown or changed; what
    // they and the screen claim is charged from their headers first, and past the module's budget the bytes
    // are kept as they are instead.
    FImage->LoadIndexed(data);
    // Over the budget the bytes are kept undecoded and no frame items are built.
    if (!TakeCharge(data, FImage->Width(), FImage->Height(), FImage->FrameCount(), FImage->ClaimedPixels())) return;
    BuildFrames();
}

// Only the screen size and the budget charge; no frames are indexed or built.
void TGIFResourceItem::ReadHeader(const QByteArray& Bytes)
{
    // Read unlocked and unmarked, as a reader leaves a new item: nothing but the screen and the charge.
    FCharge.Release();
    FUndecoded.clear();
    FRefusal.clear();
    if (Bytes.isEmpty()) return;
    const TGIFImage::THeaders headers = TGIFImage::ReadHeaders(Bytes);
    FImage->SetWidth(headers.Width);
    FImage->SetHeight(headers.Height);
    // Past the budget, TakeCharge keeps the bytes undecoded; within it, only the charge is held.
    TakeCharge(Bytes, headers.Width, headers.Height, headers.Frames, headers.ClaimedPixels);
}

// On EPictureBudget the refusal is noted and the bytes kept instead of raising; any other
// exception passes to the caller. Returns whether decoding may go on.
bool TGIFResourceItem::TakeCharge(const QByteArray& Data, int Width, int Height, int Frames, int64_t Claimed)
{
    TCustomResourceModule* module = Module();
    try {
        FCharge.Take(module, Claimed, 1, true, GIFWhat());
        return true;
    } catch (const EPictureBudget&) {
        const TPictureBudget& budget = *module->PictureBudget();
        FRefusal = QStringLiteral("The GIF image of %1 frames (%2 pixels with its screen) is not decoded: %3. Its data "
                                  "is kept unchanged.")
                       .arg(Frames)
                       .arg(Claimed)
                       .arg(PictureBudgetReason(Claimed, budget));
        // True when this image alone exceeds the limit; e.g. a limit of 1,000,000 against a claim
        // of 1,200,000.
        FRefusalAlone = Claimed > budget.Limit();
        // SaveToStream writes these bytes unchanged while they are held.
        FUndecoded = Data;
        // The size the item answers is the screen's, as its header gives it.
        FImage->Clear();
        FImage->SetWidth(Width);
        FImage->SetHeight(Height);
        return false;
    }
}

// Callers that need pixels raise the noted refusal, so the user learns why the image shows
// nothing.
void TGIFResourceItem::CheckDecoded() const
{
    if (!FRefusal.isEmpty()) throw EPictureBudget(FRefusal, FRefusalAlone);
}

// Order matters: undecoded bytes verbatim, nothing for an image without frames (matching a load of
// size 0), then a finished worker encoding, then a fresh encoding on this thread.
void TGIFResourceItem::SaveToStream(TStream& Stream)
{
    DecodeIfPending();
    if (!FUndecoded.isEmpty()) {
        Stream.WriteBytes(FUndecoded);
        return;
    }
    if (FImage->FrameCount() == 0) return;
    TakeEncoding(true);
    // Kept until the next change, so repeated saves and measuring encode once.
    if (FEncoded.isEmpty()) FEncoded = EncodeImage(*FImage, FLoop, FLoopCount);
    Stream.WriteBytes(FEncoded);
}

QByteArray TGIFResourceItem::BytesHeld() const
{
    // While a worker encodes, the bytes from before the change; an empty holding answers a null
    // array.
    if (FEncoding) return FBytesBefore.isEmpty() ? QByteArray() : FBytesBefore;
    return FEncoded.isEmpty() ? QByteArray() : FEncoded;
}

void TGIFResourceItem::StartEncoding()
{
    // Never during a load, off the item's thread, for undecoded bytes or without frames.
    if (FReading || thread() != QThread::currentThread() || !FUndecoded.isEmpty() || FImage->FrameCount() == 0) return;
    int64_t pixels = 0;
    for (int i = 0; i < FImage->FrameCount(); ++i) pixels += int64_t(FImage->Frames(i)->Width()) * FImage->Frames(i)->Height();
    // Summed over frames: ten 320x320 frames (1,024,000 pixels) go to a worker, fifty 100x100
    // frames (500,000) do not.
    if (pixels < EncodedOnAWorker) return;
    auto encoding = std::make_shared<TGIFEncoding>();
    // The frames' pixels are shared with the copy until one of them changes.
    encoding->Image = std::make_unique<TGIFImage>(*FImage);
    encoding->Loop = FLoop;
    encoding->LoopCount = FLoopCount;
    encoding->Starts = EncodingStarts;
    FEncoding = encoding;
    // Seeded with the read bytes, so GetSize has an answer during the first encoding after a load.
    if (FBytesBefore.isEmpty()) FBytesBefore = FClean.Bytes;
    // A reader that must have the result waits for the worker through this.
    SetItemAwaitedResult(this, [this] { TakeEncoding(true); });
    PictureWorkers()->start([encoding] {
        YieldToTheWindow();
        try {
            if (encoding->Starts) encoding->Starts();
            encoding->Bytes = EncodeImage(*encoding->Image, encoding->Loop, encoding->LoopCount);
        } catch (...) {
            // Encoded again where it is read, which says why it cannot be.
            encoding->Failed = true;
        }
        // Freed on the worker, so the copy's hold on the frames' pixel storage ends there.
        encoding->Image.reset();
        encoding->Done.release();
    });
    // Made once and owned by the item; every 20 ms it takes a finished result without waiting.
    if (!FEncodingWatch) {
        FEncodingWatch = new QTimer(this);
        FEncodingWatch->setInterval(20);
        connect(FEncodingWatch, &QTimer::timeout, this, [this] { TakeEncoding(false); });
    }
    FEncodingWatch->start();
}

// Wait true blocks until the worker is done; false takes only a result already there.
void TGIFResourceItem::TakeEncoding(bool Wait)
{
    // The local copy keeps the handover alive while Ready lets other events run.
    const std::shared_ptr<TGIFEncoding> encoding = FEncoding;
    if (!encoding || thread() != QThread::currentThread() || !encoding->Ready(Wait)) return;
    // Changed while the window answered: that change started its own.
    if (FEncoding != encoding) return;
    DropEncoding();
    // After a failure FEncoded stays empty, so the next save encodes on this thread.
    if (!encoding->Failed) FEncoded = std::move(encoding->Bytes);
    FBytesBefore.clear();
    // Told once the reader that took it is done.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT ResultArrived(); }, Qt::QueuedConnection);
}

// The worker is not stopped; its bytes land in a handover the item no longer holds and are dropped
// with it.
void TGIFResourceItem::DropEncoding()
{
    if (FEncodingWatch) FEncodingWatch->stop();
    if (!FEncoding) return;
    FEncoding.reset();
    SetItemAwaitedResult(this, {});
}

int TGIFResourceItem::GetSize() const
{
    // Bytes kept as read are what a save writes: measured without encoding the frames again.
    if (HasLoadedData()) return int(LoadedData().size());
    // An encoding under way is not waited for (the inspector asks while it paints): until its bytes come, the
    // size as it stood, which readers told the item's write is pending (ItemWritePending) show as such.
    const_cast<TGIFResourceItem*>(this)->TakeEncoding(false);
    if (FEncoding) return int(FBytesBefore.size());
    // Measured by a full save into memory, then cached until Changed or a child notification.
    if (FSize < 0) {
        TMemoryStream data;
        const_cast<TGIFResourceItem*>(this)->SaveToStream(data);
        FSize = int(data.Size());
    }
    return FSize;
}

TCustomResourceItem* TGIFResourceItem::CreateChild()
{
    TUpdateGuard batch(this);
    // The new frame is built on this item's image; the frame item removes it again when destroyed.
    return new TGIFResourceItemFrame(TResourceIdent::FromOrdinal(0), new TGIFFrame(FImage.get()));
}

void TGIFResourceItem::ChildNotification(TCustomResourceItem* Child, TResourceChildNotification Notification)
{
    // A frame added, removed or changing changes what the image writes, batched or not.
    if (!FEncoded.isEmpty()) FBytesBefore = std::exchange(FEncoded, {});
    DropEncoding();
    FSize = -1;
    inherited::ChildNotification(Child, Notification);
    FFrames.Notify(Child, Notification);
}

void TGIFResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    Clear();
    inherited::InitializeNewItem();
    // Set before the frame is added, so the frame's own setup sees a global map and shares it.
    SetPalette(DefaultPalette());
    TCustomResourceItem* frame = AddChild();
    frame->InitializeNewItem();
    // The logical screen holds the new frame.
    FImage->SetWidth(FImage->Frames(0)->Width());
    FImage->SetHeight(FImage->Frames(0)->Height());
}

void TGIFResourceItem::Assign(const TGraphic& Source)
{
    TUpdateGuard batch(this);
    // Cloned before Clear, which would otherwise empty the source when it is this item's own
    // image.
    std::unique_ptr<TGraphic> copy = Source.Clone(); // Source may be this item's own image
    Clear();
    FImage->Assign(*copy);
    BuildFrames();
}

void TGIFResourceItem::Assign(QObject* Source)
{
    if (auto* other = dynamic_cast<TGIFResourceItem*>(Source)) {
        if (other == this) return;
        TUpdateGuard batch(this);
        Clear();
        *FImage = other->Image();
        BuildFrames();
        // Copied after BuildFrames, so the other item's settings win over what the copied
        // extensions say.
        FLoop = other->Loop();
        FLoopCount = other->LoopCount();
        return;
    }
    inherited::Assign(Source);
}

void TGIFResourceItem::AssignTo(TGraphic& Dest)
{
    DecodeIfPending();
    CheckDecoded();
    // A GIF destination gets the whole image; any other gets the first frame, and a bitmap with no
    // frames an empty bitmap.
    if (auto* gif = dynamic_cast<TGIFImage*>(&Dest)) {
        *gif = *FImage;
        return;
    }
    if (FrameCount() > 0) {
        Frame(0)->AssignTo(Dest);
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(&Dest)) {
        *bitmap = TBitmap();
        return;
    }
    inherited::AssignTo(Dest);
}

void TGIFResourceItem::MoveFrame(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex) return;
    TUpdateGuard batch(this);
    DecodeIfPending();
    // The image's frames and the child items move alike, so Frame(i) keeps wrapping Frames(i).
    FImage->MoveFrame(CurIndex, NewIndex);
    Items()->Move(CurIndex, NewIndex);
}

TResourceItemTransparencyMethod TGIFResourceItem::GetTransparencyMethod()
{
    return FrameCount() > 0 ? Frame(0)->GetTransparencyMethod() : rtmNone;
}

void TGIFResourceItem::GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                                  std::unique_ptr<TBitmap>& InverseMask)
{
    // Emptied first, so a refusal from CheckDecoded leaves no stale bitmaps behind.
    Bitmap.reset();
    Mask.reset();
    InverseMask.reset();
    DecodeIfPending();
    CheckDecoded();
    if (FrameCount() > 0) Frame(0)->GetBitmaps(Bitmap, Mask, InverseMask);
}

void TGIFResourceItem::SetBitmaps(const TBitmap& Bitmap, const TBitmap* Mask, const TBitmap* InverseMask)
{
    TUpdateGuard batch(this);
    // An item without frames gets one, set up as a new frame, to take the bitmaps.
    if (FrameCount() == 0) AddChild()->InitializeNewItem();
    Frame(0)->SetBitmaps(Bitmap, Mask, InverseMask);
}

// TGIFResourceItemFrame

TGIFResourceItemFrame::TGIFResourceItemFrame(const TResourceIdent& AResName, TGIFFrame* AFrame)
    : TCustomGraphicResourceItem(TResourceIdent(QStringLiteral("GIF")), AResName), FFrame(AFrame)
{
}

// A frame without a parent image gets its own, which it owns together with the frame.
TGIFResourceItemFrame::TGIFResourceItemFrame(const TResourceIdent& AResName)
    : TCustomGraphicResourceItem(TResourceIdent(QStringLiteral("GIF")), AResName),
      FOwnImage(std::make_unique<TGIFImage>())
{
    FFrame = new TGIFFrame(FOwnImage.get());
}

TGIFResourceItemFrame::~TGIFResourceItemFrame()
{
    // A frame of a parent image is taken out of that image; one with its own image goes with it.
    if (!FOwnImage) FFrame->Image()->DeleteFrame(FFrame);
}

// Reading the pixels decodes a frame indexed but not yet decoded; setters do it before their batch
// so a change starts from real pixels.
void TGIFResourceItemFrame::DecodeFirst() const { FFrame->Pixels(); }

TGIFResourceItem* TGIFResourceItemFrame::GIFItem() const { return dynamic_cast<TGIFResourceItem*>(Parent()); }

TLanguageID TGIFResourceItemFrame::ImageLanguage() const
{
    const TGIFResourceItem* image = GIFItem();
    return image ? image->Language() : Language();
}

int TGIFResourceItemFrame::GetSize() const
{
    // As read, the frame's span in the file; else what a save writes for it: the image with and without it.
    if (FFrame->FileBytes() > 0 && FFrame->PixelsAsRead()) return int(FFrame->FileBytes());
    const TGIFImage* image = FFrame->Image();
    TGIFImage screen;
    screen.SetWidth(image->Width());
    screen.SetHeight(image->Height());
    screen.GlobalColorMap() = image->GlobalColorMap();
    TMemoryStream without;
    screen.SaveToStream(without);
    FFrame->CopyTo(screen);
    TMemoryStream with;
    screen.SaveToStream(with);
    // Example: 1,300 bytes with the frame and 40 for the bare screen give 1,260, its local map and
    // extensions included.
    return int(with.Size() - without.Size());
}

void TGIFResourceItemFrame::DoSetModule(TCustomResourceModule* Value)
{
    // A frame follows its parent image and is never given a module of its own.
    ATELIER_ASSERT(Value == nullptr);
    inherited::DoSetModule(Value);
}

void TGIFResourceItemFrame::SetLeft(int Value)
{
    if (Value == Left()) return;
    TUpdateGuard batch(this);
    FFrame->SetLeft(Value);
}

void TGIFResourceItemFrame::SetTop(int Value)
{
    if (Value == Top()) return;
    TUpdateGuard batch(this);
    FFrame->SetTop(Value);
}

void TGIFResourceItemFrame::SetWidth(int Value)
{
    if (Value == Width()) return;
    DecodeFirst();
    TUpdateGuard batch(this);
    FFrame->SetSize(Value, FFrame->Height());
}

void TGIFResourceItemFrame::SetHeight(int Value)
{
    if (Value == Height()) return;
    DecodeFirst();
    TUpdateGuard batch(this);
    FFrame->SetSize(FFrame->Width(), Value);
}

void TGIFResourceItemFrame::SetInterlaced(bool Value)
{
    if (Value == Interlaced()) return;
    DecodeFirst();
    TUpdateGuard batch(this);
    FFrame->SetInterlaced(Value);
}

template <class Setter>
void TGIFResourceItemFrame::SetControl(bool Empty, bool Same, Setter Set)
{
    const auto* gce = FFrame->FindExtension<TGIFGraphicControlExtension>();
    // Empty means the value is what a frame without the extension implies; that value on an absent
    // extension, or the current value on a present one, changes nothing. A value set back to its
    // default leaves the extension in place; the fingerprint skips one that says nothing.
    if ((Empty && !gce) || (gce && Same)) return;
    TUpdateGuard batch(this);
    Set(FFrame->GraphicControlExtension());
}

void TGIFResourceItemFrame::SetTransparent(bool Value)
{
    SetControl(!Value, Value == Transparent(), [Value](TGIFGraphicControlExtension& gce) { gce.Transparent = Value; });
}

void TGIFResourceItemFrame::SetTransparentColorIndex(int Value)
{
    // 300 is stored as 255, -1 as 0.
    const auto index = uint8_t(std::clamp(Value, 0, 255));
    SetControl(index == 0, index == TransparentColorIndex(),
               [index](TGIFGraphicControlExtension& gce) { gce.TransparentColorIndex = index; });
}

void TGIFResourceItemFrame::SetDelay(int Value)
{
    const auto delay = uint16_t(std::clamp(Value, 0, 0xFFFF));
    SetControl(delay == 0, delay == Delay(), [delay](TGIFGraphicControlExtension& gce) { gce.Delay = delay; });
}

void TGIFResourceItemFrame::SetDisposal(TDisposalMethod Value)
{
    SetControl(Value == dmNone, Value == Disposal(), [Value](TGIFGraphicControlExtension& gce) { gce.Disposal = Value; });
}

QStringList TGIFResourceItemFrame::Comment() const
{
    const auto* comment = FFrame->FindExtension<TGIFCommentExtension>();
    return comment ? comment->Text : QStringList();
}

void TGIFResourceItemFrame::SetComment(const QStringList& Value)
{
    TUpdateGuard batch(this);
    auto* comment = FFrame->FindExtension<TGIFCommentExtension>();
    // An empty list, or a single empty line, removes the comment; the batch still notifies a
    // change when nothing was there.
    if (Value.isEmpty() || (Value.size() == 1 && Value[0].isEmpty())) {
        if (comment) FFrame->RemoveExtension(comment);
        return;
    }
    if (!comment) {
        FFrame->Extensions().push_back(std::make_unique<TGIFCommentExtension>());
        comment = static_cast<TGIFCommentExtension*>(FFrame->Extensions().back().get());
    }
    comment->Text = Value;
}

void TGIFResourceItemFrame::SetSharedPalette(bool Value)
{
    if (Value == SharedPalette()) return;
    TUpdateGuard batch(this);
    TGIFImage* image = FFrame->Image();
    if (Value) {
        // Turning sharing on: an empty global map first takes this frame's colours, then the
        // frame's own map is emptied.
        if (image->GlobalColorMap().Empty()) image->GlobalColorMap().Assign(FFrame->ColorMap());
        FFrame->ColorMap().Clear();
    } else {
        FFrame->ColorMap().Assign(image->GlobalColorMap());
        bool used = false;
        // Every frame is checked, this one included: the global map is cleared only when no frame
        // has an empty local map left.
        for (int i = 0; i < image->FrameCount(); ++i) used = used || image->Frames(i)->ColorMap().Empty();
        if (!used) image->GlobalColorMap().Clear();
    }
}

TColorDepth TGIFResourceItemFrame::GetColorDepth() const
{
    int depth = 0;
    // The floor of the log base 2 of the count: 256 gives 8, 20 and 16 give 4, 2 gives 1, 1 or 0
    // give 0.
    for (int count = FFrame->ActiveColorMap().Count(); count > 1; count /= 2) ++depth;
    return depth;
}

void TGIFResourceItemFrame::SetColorDepth(int Value)
{
    // Depth 1 to 8, so n runs from 2 to 256 entries.
    Value = std::clamp(Value, 1, 8);
    const int n = 1 << Value;
    TGIFColorMap& map = FFrame->ActiveColorMap();
    if (map.Count() == n) return;

    // The frames that use the map: every frame item sharing the global map, or this one.
    const bool shared = SharedPalette();
    std::vector<TGIFResourceItemFrame*> frames;
    TGIFResourceItem* gif = GIFItem();
    if (shared && gif) {
        for (int i = 0; i < gif->FrameCount(); ++i)
            if (TGIFResourceItemFrame* frame = gif->Frame(i); frame && frame->SharedPalette()) frames.push_back(frame);
    }
    // A frame with its own map, or not found among the shared ones, works on itself alone.
    if (std::find(frames.begin(), frames.end(), this) == frames.end()) frames.push_back(this);
    // All decoded before any batch opens, so quantizing reads real pixels.
    for (const TGIFResourceItemFrame* frame : frames) frame->DecodeFirst();
    TUpdateBatches batches;
    for (TGIFResourceItemFrame* frame : frames) batches.Open(frame);

    // Growing only appends black entries; no pixel index changes. The batches end as this returns.
    if (n > map.Count()) {
        while (map.Count() < n) map.Add(clBlack);
        return;
    }

    bool transparent = false;
    TColor transparentColor{0};
    // For a shared map, the first transparent frame's colour takes the last slot for all of them.
    if (shared) {
        const TGIFImage* image = FFrame->Image();
        for (int i = 0; i < image->FrameCount() && !transparent; ++i)
            if (image->Frames(i)->Transparent()) {
                transparent = true;
                transparentColor = image->Frames(i)->TransparentColor();
            }
    } else if (Transparent()) {
        transparent = true;
        transparentColor = FFrame->TransparentColor();
    }

    // The colour values go in as stored (red in the low byte) and come back the same way.
    const auto colorOf = [&map](uint8_t Index) { return Index < map.Count() ? map.Colors(Index).Value : 0u; };
    // One slot is held back when transparency needs its own entry: depth 4 allows 15 colours plus
    // the key.
    TColorQuantizer quantizer(transparent ? n - 1 : n, 8);
    for (const TGIFResourceItemFrame* frame : frames) {
        const TGIFFrame* f = frame->FFrame;
        const bool keyed = f->Transparent();
        const int key = f->TransparentColorIndex();
        for (int y = 0; y < f->Height(); ++y) {
            const uint8_t* row = f->ScanLine(y);
            for (int x = 0; x < f->Width(); ++x)
                if (!(keyed && row[x] == key)) quantizer.ProcessPixel(colorOf(row[x]));
        }
    }
    std::vector<TRGBQuad> table;
    // c counts the colours found, which may be fewer than asked for.
    const int c = quantizer.GetColorTable(table);
    TOctreeColorLookup lookup(&quantizer);

    for (TGIFResourceItemFrame* frame : frames) {
        TGIFFrame* f = frame->FFrame;
        const bool keyed = f->Transparent();
        const int oldKey = f->TransparentColorIndex();
        // The key moves to c, the entry right after the new colours.
        if (keyed) f->GraphicControlExtension().TransparentColorIndex = uint8_t(c);
        TDitherEngine engine(f->Width(), &lookup);
        for (int y = 0; y < f->Height(); ++y) {
            uint8_t* row = f->ScanLine(y);
            for (int i = 0; i < f->Width(); ++i) {
                // The engine decides which column comes next; i only counts columns.
                const int x = engine.Column();
                if (keyed && row[x] == oldKey) {
                    row[x] = uint8_t(c);
                    // Transparent pixels take the new key and pass on no dither error.
                    engine.NextColumn();
                } else {
                    uint32_t out = 0;
                    row[x] = engine.Dither(colorOf(row[x]), out);
                }
            }
            engine.NextLine();
        }
    }

    // Example: c = 15 with transparency keeps 16 entries; the map only shrinks here, since n is
    // below its old count.
    const int count = transparent ? c + 1 : c;
    while (map.Count() > count) map.Delete(map.Count() - 1);
    for (int i = 0; i < c; ++i)
        map.SetColors(i, TColor((uint32_t(table[size_t(i)].rgbRed) << 16) | (uint32_t(table[size_t(i)].rgbGreen) << 8) |
                                table[size_t(i)].rgbBlue));
    if (transparent) map.SetColors(c, transparentColor);
}

void TGIFResourceItemFrame::Changed()
{
    // The cached bitmap goes first, so whatever the notification reaches draws the current pixels.
    FFrame->DropCachedBitmap();
    inherited::Changed();
}

void TGIFResourceItemFrame::InitializeNewItem()
{
    TUpdateGuard batch(this);
    inherited::InitializeNewItem();
    TGIFImage* image = FFrame->Image();
    // The picture's own size, which a new image has yet to take from its first frame.
    SetWidth(image->Width() > 0 ? image->Width() : 16);
    SetHeight(image->Height() > 0 ? image->Height() : 16);
    // With a global map the frame shares it; otherwise it takes its own default palette.
    if (!image->GlobalColorMap().Empty())
        FFrame->ColorMap().Clear();
    else
        FFrame->ColorMap().SetPalette(TGIFResourceItem::DefaultPalette());
    for (int i = 0; i < image->FrameCount(); ++i) {
        const TGIFFrame* other = image->Frames(i);
        // The first other transparent frame gives its key, and every pixel is set to it, so the
        // new frame starts fully transparent.
        if (other == FFrame || !other->Transparent()) continue;
        TGIFGraphicControlExtension& gce = FFrame->GraphicControlExtension();
        gce.Transparent = true;
        gce.TransparentColorIndex = uint8_t(other->TransparentColorIndex());
        for (int y = 0; y < FFrame->Height(); ++y) std::fill_n(FFrame->ScanLine(y), FFrame->Width(), gce.TransparentColorIndex);
        break;
    }
}

void TGIFResourceItemFrame::Assign(const TGraphic& Source)
{
    TUpdateGuard batch(this);
    FFrame->Assign(Source);
}

void TGIFResourceItemFrame::AssignTo(TGraphic& Dest)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(&Dest)) {
        *bitmap = FFrame->ToBitmap();
        return;
    }
    inherited::AssignTo(Dest);
}

void TGIFResourceItemFrame::GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                                       std::unique_ptr<TBitmap>& InverseMask)
{
    InverseMask.reset();
    Mask.reset();
    // The inverse mask is never made; the mask only for a transparent frame.
    Bitmap = std::make_unique<TBitmap>(FFrame->ToBitmap());
    if (!Transparent()) return;
    Mask = std::make_unique<TBitmap>(Width(), Height(), pf1bit);
    const int key = TransparentColorIndex();
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* row = FFrame->ScanLine(y);
        // 0 where the pixel is the key, 1 everywhere else.
        for (int x = 0; x < Width(); ++x) Mask->SetPixelIndex(x, y, row[x] == key ? 0 : 1);
    }
}

void TGIFResourceItemFrame::SetBitmaps(const TBitmap& Bitmap, const TBitmap* Mask, const TBitmap*)
{
    // Only 8-bit bitmaps: their indices are copied as they are and read against the frame's map.
    if (Bitmap.PixelFormat() != pf8bit) throw EInvalidGraphicOperation(QStringLiteral("Bitmap must be 8-bit"));
    DecodeFirst();
    TUpdateGuard batch(this);
    FFrame->SetSize(Bitmap.Width(), Bitmap.Height());
    const auto key = uint8_t(TransparentColorIndex());
    for (int y = 0; y < Bitmap.Height(); ++y) {
        uint8_t* row = FFrame->ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) {
            // No mask shows every pixel; a mask pixel of 0, or one beyond the mask, writes the
            // transparent index.
            const bool visible = !Mask || (x < Mask->Width() && y < Mask->Height() && Mask->PixelIndex(x, y) != 0);
            row[x] = visible ? uint8_t(Bitmap.PixelIndex(x, y)) : key;
        }
    }
}

// Maps ARGB rows back to indices for rows Top onward; returns false, changing nothing, for a wrong
// format or width, rows outside the frame, or a colour no visible entry holds.
bool TGIFResourceItemFrame::SetFrameRows(int Top, const QImage& Rows)
{
    if (Rows.format() != QImage::Format_ARGB32 || Rows.width() != Width() || Top < 0 ||
        Top + Rows.height() > Height())
        return false;
    const TGIFColorMap& map = FFrame->ActiveColorMap();
    const bool keyed = Transparent();
    const int key = TransparentColorIndex();
    // Each entry's colour as the rows carry it; an entry past the map (an index the map lacks) shows nothing.
    std::array<QRgb, 256> shown{};
    std::array<bool, 256> showing{};
    for (int i = 0; i < map.Count() && i < 256; ++i) {
        const TColor c = map.Colors(i);
        // Alpha is cleared to match the masked input colours below.
        shown[size_t(i)] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0x00FFFFFFu;
        showing[size_t(i)] = !(keyed && i == key);
    }
    QHash<QRgb, uint8_t> first;
    // Filled from the last entry down, so a colour held twice maps to its lowest index: red at 2
    // and 9 gives 2.
    for (int i = map.Count() - 1; i >= 0; --i)
        if (showing[size_t(i)]) first.insert(shown[size_t(i)], uint8_t(i));

    // The indices of every row first: a colour in no entry leaves the frame untouched.
    const int width = Width();
    QByteArray indices(qsizetype(width) * Rows.height(), Qt::Uninitialized);
    // Has alpha bits set, which no masked colour has, so the first lookup always runs.
    QRgb lastColour = 0xFFFFFFFFu;
    int lastIndex = -1;
    for (int y = 0; y < Rows.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(Rows.constScanLine(y));
        const uint8_t* was = std::as_const(*FFrame).ScanLine(Top + y);
        auto* out = reinterpret_cast<uint8_t*>(indices.data()) + qsizetype(y) * width;
        for (int x = 0; x < width; ++x) {
            // Only a transparent frame reads alpha; otherwise fully transparent input takes its
            // colour.
            if (keyed && qAlpha(in[x]) == 0) {
                out[x] = uint8_t(key);
                continue;
            }
            const QRgb colour = in[x] & 0x00FFFFFFu;
            // The old index is kept when it still shows the colour, so a duplicate entry an editor
            // chose survives; indices past the map never show.
            if (showing[was[x]] && shown[was[x]] == colour) {
                out[x] = was[x];
                continue;
            }
            if (colour != lastColour) {
                const auto found = first.constFind(colour);
                if (found == first.constEnd()) return false;
                lastColour = colour;
                lastIndex = *found;
            }
            out[x] = uint8_t(lastIndex);
        }
    }
    // Opened only once every row is converted, so a refusal notifies nothing.
    TUpdateGuard batch(this);
    for (int y = 0; y < Rows.height(); ++y)
        std::memcpy(FFrame->ScanLine(Top + y), indices.constData() + qsizetype(y) * width, size_t(width));
    return true;
}

void TGIFResourceItemFrame::SetPalette(const TColorArray& Palette)
{
    TGIFColorMap& map = FFrame->ActiveColorMap();
    std::optional<TUpdateGuard<TGIFResourceItemFrame>> batch;
    // Only entries the map already has are set: the map's size never changes here, and extra
    // colours are ignored.
    const int count = std::min<int>(int(Palette.size()), map.Count());
    for (int i = 0; i < count; ++i) {
        const TColor color(Palette[size_t(i)].Value & 0xFFFFFF);
        if (map.Colors(i) == color) continue;
        // Opened at the first entry that differs, so a palette equal to the map notifies nothing.
        if (!batch) batch.emplace(this);
        map.SetColors(i, color);
    }
}

void koResourceItemGIF_Initialize()
{
    // Registers the item kind and the .gif file type, for both load and save.
    TGIFResourceItem::ClassInfo()->Register(255);
    TGIFResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("gif"), QStringLiteral("GIF images"), {fcLoad, fcSave}, 0);
}

void koResourceItemGIF_Finalize() { TGIFResourceItem::ClassInfo()->Unregister(); }
