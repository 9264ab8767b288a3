/*
 * Reads and writes animated icons and cursors in the RIFF "ACON" layout, and imports animated GIFs
 * into them. An animation holds its frames as child icon or cursor items, plus a separate sequence
 * of steps, each naming a frame index and a display rate. ChildNotification keeps the steps'
 * indices in line as frames come and go, except while a TKeepSequence guard on FKeepSequence holds
 * the sequence still during loading and frame release. LoadFromStream checks the tags, clears, and
 * lets ReadChunks build header, steps, texts and frames before checking every step. SaveToStream
 * builds the whole file in memory with BeginChunk and EndChunk, writing "rate" and "seq " chunks
 * only where the steps differ from plain frame order at one shared rate.
 */
#include "koResourceItemAnimatedIconCursor.h"

#include "model/koResources.h"
#include "model/koResourcesMessages.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <climits>

namespace {

// Fixed message texts, passed to Fail or LogMessage through Located so that each one ends with
// where in the data the problem was found.
const char* const SInvalidRIFFHeader = "Invalid RIFF header";
const char* const SInvalidRIFFAnimationHeader = "Invalid RIFF animation header";
const char* const SMalformedRIFFAnimationHeader = "Malformed RIFF animation header";
const char* const SPrematureEnd = "Premature end of data";
const char* const STooManyFrames = "Too many frames";
const char* const SInvalidFrameImageType = "Invalid frame image type";
const char* const SInvalidFrameIndex = "Invalid RIFF animation frame index";
const char* const SMalformedRateChunk = "Malformed RIFF animation rate chunk";
const char* const SUnexpectedSequenceChunk = "Unexpected RIFF animation sequence chunk";
const char* const SMalformedSequenceChunk = "Malformed RIFF animation sequence chunk";

// bfAttributes of the "anih" header.
constexpr uint32_t AF_ICON = 1;     // frames are .ico/.cur files
constexpr uint32_t AF_SEQUENCE = 2; // a "seq " chunk is present
// The "anih" payload is nine 32-bit values: size, frames, steps, four zeros, rate and attributes,
// as SaveToStream writes them.
constexpr int AniHeaderSize = 36;
// A 4-byte chunk ID followed by a 4-byte little-endian size.
constexpr int ChunkHeaderSize = 8;

// The message people know, then where in the data it went wrong.
QString Located(const char* Message, const QString& Where)
{
    // Located(SPrematureEnd, "x") gives "Premature end of data (x)"; an empty Where gives the
    // message alone.
    QString text = QString::fromLatin1(Message);
    if (!Where.isEmpty()) text += QStringLiteral(" (") + Where + QLatin1Char(')');
    return text;
}

[[noreturn]] void Fail(const char* Message, const QString& Where = QString())
{
    throw Exception(Located(Message, Where));
}

// A chunk ID as text; bytes that are no printable ASCII show as "?".
QString ChunkID(const QByteArray& ID)
{
    QString text;
    // Any byte outside 0x20..0x7E fails the test whether char is signed or not, so the bytes a, b,
    // 0x01, c show as "ab?c", quotes included.
    for (const char c : ID) text += (c >= 0x20 && c < 0x7F) ? QLatin1Char(c) : QLatin1Char('?');
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString ChunkAt(const QByteArray& ID, int64_t At)
{
    // ChunkAt("anih", 12) gives: the "anih" chunk at offset 12.
    return QStringLiteral("the %1 chunk at offset %2").arg(ChunkID(ID)).arg(At);
}

// Data reads the chunk's payload only; At is absolute, so messages about nested chunks still point
// into the whole file.
struct TChunk {
    QByteArray ID;
    int64_t At = 0; // absolute offset of the chunk header
    TBinaryReader Data;
};

// The next chunk of Parent (at least 8 bytes must be left); its size must lie inside Parent. The pad
// byte after odd-sized data is skipped where it is there (some writers leave it out at the very end).
TChunk ReadChunk(TBinaryReader& Parent)
{
    TChunk chunk;
    // Parent may itself be a sub-reader, so its base is added to get the offset in the whole file.
    chunk.At = Parent.Base() + Parent.Offset();
    chunk.ID = Parent.ReadBytes(4, "RIFF chunk header");
    const uint32_t size = Parent.ReadU32("RIFF chunk header");
    // A declared size of 100 with 40 bytes left fails here, before any payload is read.
    if (size > Parent.Remaining())
        Fail(SPrematureEnd, QStringLiteral("%1 holds %2 bytes, %3 are left")
                                .arg(ChunkAt(chunk.ID, chunk.At))
                                .arg(size)
                                .arg(Parent.Remaining()));
    // ReadSub also moves Parent past the payload, so the next ReadChunk starts at the pad byte or
    // the next header.
    chunk.Data = Parent.ReadSub(size, "RIFF chunk");
    // A 5-byte payload is followed by one pad byte, skipped so the next chunk starts on an even
    // offset; at the end of Parent nothing is skipped.
    if ((size & 1) != 0 && Parent.Remaining() > 0) Parent.Skip(1);
    return chunk;
}

void Put32(QByteArray& Out, uint32_t Value)
{
    // All RIFF sizes and values here are little-endian 32-bit.
    char bytes[4];
    qToLittleEndian(Value, bytes);
    Out.append(bytes, 4);
}

// Starts a chunk; returns where its size goes.
qsizetype BeginChunk(QByteArray& Out, const char* ID)
{
    Out.append(ID, 4);
    // The offset is an index, not a pointer, so it stays valid while Out grows; the zero
    // placeholder is overwritten by EndChunk.
    const qsizetype at = Out.size();
    Put32(Out, 0);
    return at;
}

// The size counts the data after the chunk header; odd data gets a zero pad byte that the size leaves out.
void EndChunk(QByteArray& Out, qsizetype SizeAt, uint32_t Extra = 0)
{
    // The size counts the bytes after the size field: "RIFF" at 0 puts the size at 4, and with 10
    // bytes appended Out holds 18, giving 18 - 4 - 4 = 10.
    const auto size = uint32_t(Out.size() - SizeAt - 4);
    // Extra changes only the stored value, never the pad decision, which goes by the real payload
    // size.
    qToLittleEndian(size + Extra, Out.data() + SizeAt);
    if ((size & 1) != 0) Out.append('\0');
}

// Text up to its terminating zero (also when a writer left the zero out).
QByteArray InfoText(const TBinaryReader& Data)
{
    // "Title" followed by two zero bytes gives "Title"; bytes with no zero are taken whole.
    const QByteArray bytes = Data.Bytes(0, Data.Size());
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

// Type 1 makes an icon frame and type 2 a cursor frame, the same type word ReadFrame finds in an
// embedded icon file; anything else throws, so a null frame is never returned. Every frame is
// named ordinal 0.
TCustomIconCursorResourceItem* MakeFrame(int ImageType)
{
    const TResourceIdent name = TResourceIdent::FromOrdinal(0);
    switch (ImageType) {
    case 1:
        return new TAnimatedIconResourceItemFrame(name);
    case 2:
        return new TAnimatedCursorResourceItemFrame(name);
    default:
        // Fail is noreturn, so no return is needed after the switch.
        Fail(SInvalidFrameImageType, QStringLiteral("image type %1").arg(ImageType));
    }
}

// Holds the sequence as it is for a scope.
class TKeepSequence {
public:
    // Guards nest by counting; the destructor lowers the count again even when the scope is left
    // by an exception, and ChildNotification leaves the steps alone while the count is above zero.
    explicit TKeepSequence(int& Counter) : FCounter(Counter) { ++FCounter; }
    ~TKeepSequence() { --FCounter; }
    TKeepSequence(const TKeepSequence&) = delete;
    TKeepSequence& operator=(const TKeepSequence&) = delete;

private:
    int& FCounter;
};

} // namespace

// TAnimatedIconSequenceStep

TAnimatedIconSequenceStep::TAnimatedIconSequenceStep(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<TCustomAnimatedIconCursorResourceItem>(ACollection)
{
    // Steps are made at the end of the sequence: the own index is the count before this one.
    const int own = ACollection->Count();
    // With 3 frames, steps 0, 1 and 2 show frames 0, 1 and 2 and a fourth step shows frame 2; with
    // no frames the index is -1, which ReadChunks and ChildNotification later turn into 0.
    const int frames = ResourceItem()->FrameCount();
    FFrameIndex = own < frames ? own : frames - 1;
    FDisplayRate = ResourceItem()->DefaultDisplayRate();
}

void TAnimatedIconSequenceStep::SetFrameIndex(int Value)
{
    // Only frames that exist can be chosen here; loading and frame bookkeeping use StoreFrameIndex
    // instead, since steps can be read before their frames.
    if (Value < 0 || Value >= ResourceItem()->FrameCount())
        Fail(SInvalidFrameIndex, QStringLiteral("frame %1 of %2").arg(Value).arg(ResourceItem()->FrameCount()));
    // The change is made inside an update batch of the step collection.
    TUpdateGuard batch(Collection());
    FFrameIndex = Value;
}

void TAnimatedIconSequenceStep::SetDisplayRate(int Value)
{
    TUpdateGuard batch(Collection());
    FDisplayRate = Value;
}

// TCustomAnimatedIconCursorResourceItem

TCustomAnimatedIconCursorResourceItem::TCustomAnimatedIconCursorResourceItem(uint16_t TypeID,
                                                                             const TResourceIdent& AResName)
    : TBasicGraphicResourceItem(TypeID, AResName), FSequence(std::make_unique<TAnimatedIconSequence>(this))
{
}

TCustomAnimatedIconCursorResourceItem::~TCustomAnimatedIconCursorResourceItem()
{
    // Deleted without the item deleter: the frames still need their owner's care.
    LockUpdate();
    // ReleaseFrames holds the sequence, so dropping the frames neither deletes nor renumbers
    // steps.
    ReleaseFrames();
    UnlockUpdate();
}

void TCustomAnimatedIconCursorResourceItem::BeforeDestruction()
{
    // A dying animation reports no change while its frames go.
    LockUpdate();
    ReleaseFrames();
    UnlockUpdate();
    // The base class runs only after the frames are gone.
    inherited::BeforeDestruction();
}

void TCustomAnimatedIconCursorResourceItem::ReleaseFrames()
{
    // chRemoved notifications raised while the frames go find FKeepSequence above zero and leave
    // the steps as they are.
    TKeepSequence keep(FKeepSequence);
    FFrames.Release();
}

bool TCustomAnimatedIconCursorResourceItem::HandlesFile(const QString& Filename, TStream* Data)
{
    const QString suffix = QFileInfo(Filename).suffix();
    // A file is accepted by an .ani or .gif suffix in any case, or by the ANI signature under any
    // name; a GIF is recognised by its content only later, in LoadFromFileStream.
    return suffix.compare(QLatin1String("ani"), Qt::CaseInsensitive) == 0 ||
           MatchSignature(Data, AniSignature(), AniSignatureMask(), 0) ||
           suffix.compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

void TCustomAnimatedIconCursorResourceItem::SetDefaultDisplayRate(int Value)
{
    // A rate of zero or less is ignored and the previous default stays.
    if (Value > 0) FDefaultDisplayRate = Value;
}

int TCustomAnimatedIconCursorResourceItem::FrameCount() const
{
    // HasItems is asked first, so an item without a child list reports 0 without reaching Items(),
    // which is not const.
    return HasItems() ? const_cast<TCustomAnimatedIconCursorResourceItem*>(this)->Items()->Count() : 0;
}

TCustomIconCursorResourceItem* TCustomAnimatedIconCursorResourceItem::Frame(int Index) const
{
    auto* self = const_cast<TCustomAnimatedIconCursorResourceItem*>(this);
    // No bounds check here; the cast yields null for a child that is no icon or cursor item.
    return dynamic_cast<TCustomIconCursorResourceItem*>(self->Items()->Items(Index));
}

void TCustomAnimatedIconCursorResourceItem::Clear()
{
    TUpdateGuard batch(this);
    FTitle.clear();
    FAuthor.clear();
    FCopyright.clear();
    // Clear resets the default rate to 5.
    FDefaultDisplayRate = 5;
    // The sequence is emptied before the frames go, so their removal finds no steps to renumber.
    FSequence->Clear();
    ReleaseFrames();
}

void TCustomAnimatedIconCursorResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    inherited::InitializeNewItem();
    // A new animation starts with one frame, made by AddChild and set up like a new item, at a
    // default rate of 1.
    TCustomResourceItem* frame = AddChild();
    frame->InitializeNewItem();
    FDefaultDisplayRate = 1;
}

void TCustomAnimatedIconCursorResourceItem::ChildNotification(TCustomResourceItem* Child,
                                                              TResourceChildNotification Notification)
{
    inherited::ChildNotification(Child, Notification);
    if (Notification != chAdded && Notification != chRemoved) return;
    // The frame list is told of every add and remove, even while the sequence is held or empty.
    FFrames.Notify(Child, Notification);
    // No steps means plain frame order, which needs no adjusting.
    if (FKeepSequence > 0 || FSequence->Count() == 0) return;

    // The child is still listed when it is removed, and already listed when it is added.
    const int index = Items()->IndexOf(Child);
    if (index < 0) return;
    TUpdateGuard batch(FSequence.get());
    if (Notification == chRemoved) {
        // Steps showing frames 0, 2, 1, 2 lose frame 1 as 0, 1, 1: the step showing it goes,
        // higher indices drop by one. Walking backwards keeps Delete from shifting steps not yet
        // visited.
        for (int i = FSequence->Count() - 1; i >= 0; --i) {
            TAnimatedIconSequenceStep* step = FSequence->Items(i);
            if (step->FrameIndex() == index)
                FSequence->Delete(i);
            else if (step->FrameIndex() > index)
                step->StoreFrameIndex(step->FrameIndex() - 1);
        }
    } else {
        // Placeholder steps at -1 get frame 0; a frame no step shows gets a new step at the end,
        // at the default rate, so steps 0, 1 plus a frame at index 2 become 0, 1, 2.
        bool shown = false;
        for (int i = 0; i < FSequence->Count(); ++i) {
            TAnimatedIconSequenceStep* step = FSequence->Items(i);
            if (step->FrameIndex() < 0) step->StoreFrameIndex(0);
            shown = shown || step->FrameIndex() == index;
        }
        if (!shown) FSequence->Add()->StoreFrameIndex(index);
    }
}

bool TCustomAnimatedIconCursorResourceItem::RatesVary() const
{
    // Every rate is compared with the first; zero or one step never varies.
    for (int i = 1; i < FSequence->Count(); ++i)
        if (FSequence->Items(i)->DisplayRate() != FSequence->Items(0)->DisplayRate()) return true;
    return false;
}

bool TCustomAnimatedIconCursorResourceItem::CustomOrder() const
{
    // With 3 frames, steps 0, 1, 2 are plain order, while 0, 2, 1 or just 0, 1 are custom; no
    // steps at all is plain.
    if (FSequence->Count() == 0) return false;
    if (FSequence->Count() != FrameCount()) return true;
    for (int i = 0; i < FSequence->Count(); ++i)
        if (FSequence->Items(i)->FrameIndex() != i) return true;
    return false;
}

void TCustomAnimatedIconCursorResourceItem::EnsureSteps(int N, int Frames)
{
    // Only grows the sequence, never shrinks it. N = 5 with Frames = 3 gives frame indices 0, 1,
    // 2, 2, 2 at the default rate; Frames = 0 gives -1 for each.
    if (FSequence->Count() >= N) return;
    TUpdateGuard batch(FSequence.get());
    while (FSequence->Count() < N) {
        TAnimatedIconSequenceStep* step = FSequence->Add();
        const int own = FSequence->Count() - 1;
        step->StoreFrameIndex(own < Frames ? own : Frames - 1);
        step->StoreDisplayRate(FDefaultDisplayRate);
    }
}

void TCustomAnimatedIconCursorResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    // A negative Size reads nothing; a read shorter than Size fails on the next line.
    const QByteArray data = Stream.ReadBytes(std::max<int64_t>(Size, 0));
    if (data.size() < Size)
        Fail(SPrematureEnd, QStringLiteral("%1 of %2 bytes of animation data").arg(data.size()).arg(Size));
    const TBinaryReader file(data);
    // The RIFF size at offset 4 is skipped; only the two tags are checked.
    if (!file.Has(0, 8) || file.Bytes(0, 4) != "RIFF") Fail(SInvalidRIFFHeader);
    // The RIFF size is not used: files written here count 8 bytes more than the standard.
    if (!file.Has(8, 4) || file.Bytes(8, 4) != "ACON") Fail(SInvalidRIFFAnimationHeader);

    TUpdateGuard batch(this);
    // The guard spans Clear and ReadChunks, so frames added by ReadFrame append no steps: the
    // sequence comes only from the header and the "rate" and "seq " chunks.
    TKeepSequence keep(FKeepSequence);
    Clear();
    ReadChunks(file);
}

void TCustomAnimatedIconCursorResourceItem::ReadChunks(const TBinaryReader& File)
{
    // The "anih" values; "rate", "seq " and "fram" go by those read before them.
    uint32_t nFrames = 0;
    uint32_t attributes = 0;
    // The lambda reads nFrames when called, so it sees the header's value; counts above INT_MAX
    // are capped so they fit an int.
    auto framesForSteps = [&nFrames] { return int(std::min<uint32_t>(nFrames, INT_MAX)); };

    // Skips "RIFF", its size and "ACON"; fewer than 8 bytes left at the end are ignored.
    TBinaryReader body = File.Sub(12, File.Size() - 12);
    while (body.Remaining() >= ChunkHeaderSize) {
        TChunk chunk = ReadChunk(body);
        TBinaryReader& data = chunk.Data;
        if (chunk.ID == "anih") {
            // The header is 36 bytes; what a longer chunk holds beyond them is not ours to read.
            if (data.Size() < AniHeaderSize)
                Fail(SMalformedRIFFAnimationHeader,
                     QStringLiteral("%1 holds %2 bytes, not %3")
                         .arg(ChunkAt(chunk.ID, chunk.At))
                         .arg(data.Size())
                         .arg(AniHeaderSize));
            // Offsets 4, 8, 28 and 32 are the frames, steps, rate and attribute values in the
            // layout SaveToStream writes.
            nFrames = data.U32(4);
            uint32_t nSteps = data.U32(8);
            const uint32_t displayRate = data.U32(28);
            attributes = data.U32(32);
            if ((attributes & AF_ICON) == 0)
                Fail(SMalformedRIFFAnimationHeader,
                     QStringLiteral("%1 does not say its frames are icons").arg(ChunkAt(chunk.ID, chunk.At)));
            // Without AF_SEQUENCE there is one step per frame.
            if ((attributes & AF_SEQUENCE) == 0) nSteps = nFrames;
            // Every step needs at least a 4-byte "seq " entry or a frame of its own: more steps than
            // that cannot be right, and would only cost memory.
            if (nSteps > File.Size() / 4)
                Fail(SMalformedRIFFAnimationHeader, QStringLiteral("%1 declares %2 steps in %3 bytes of data")
                                                        .arg(ChunkAt(chunk.ID, chunk.At))
                                                        .arg(nSteps)
                                                        .arg(File.Size()));
            FDefaultDisplayRate = int(displayRate);
            // The steps show frames by their own index, capped at the header's frame count; a
            // header declaring no frames leaves them at -1.
            EnsureSteps(int(nSteps), framesForSteps());
        } else if (chunk.ID == "rate" || chunk.ID == "seq ") {
            const bool rates = chunk.ID == "rate";
            // A sequence chunk without the flag is still read; it only warns.
            if (!rates && (attributes & AF_SEQUENCE) == 0)
                LogMessage(Located(SUnexpectedSequenceChunk, ChunkAt(chunk.ID, chunk.At)), rmWarning);
            // A size that is no multiple of 4 reads its whole values; the rest is skipped.
            const int count = int(data.Size() / 4);
            // The count mismatch only warns: 4 steps and 6 rates add 2 steps and store all 6,
            // while 3 rates replace only the first 3 and leave the fourth as it was.
            if (count != FSequence->Count()) {
                LogMessage(Located(rates ? SMalformedRateChunk : SMalformedSequenceChunk,
                                   QStringLiteral("%1 holds %2 values for %3 steps")
                                       .arg(ChunkAt(chunk.ID, chunk.At))
                                       .arg(count)
                                       .arg(FSequence->Count())),
                           rmWarning);
                EnsureSteps(count, framesForSteps());
            }
            for (int i = 0; i < count; ++i) {
                const uint32_t value = data.U32(int64_t(i) * 4);
                if (rates) {
                    FSequence->Items(i)->StoreDisplayRate(int(value));
                } else {
                    // Entries are checked against the header's frame count, so a "seq " chunk
                    // before "anih" sees 0 frames and fails on its first entry.
                    if (value >= nFrames)
                        Fail(SInvalidFrameIndex, QStringLiteral("entry %1 of %2 shows frame %3 of %4")
                                                     .arg(i)
                                                     .arg(ChunkAt(chunk.ID, chunk.At))
                                                     .arg(value)
                                                     .arg(nFrames));
                    FSequence->Items(i)->StoreFrameIndex(int(value));
                }
            }
        } else if (chunk.ID == "LIST") {
            if (data.Size() < 4)
                Fail(SPrematureEnd, QStringLiteral("%1 holds no list type").arg(ChunkAt(chunk.ID, chunk.At)));
            const QByteArray listType = data.ReadBytes(4, "RIFF list type");
            // Lists other than INFO and fram are skipped whole.
            if (listType != "INFO" && listType != "fram") continue;
            while (data.Remaining() >= ChunkHeaderSize) {
                TChunk sub = ReadChunk(data);
                // Unknown INFO texts are ignored; a repeated one replaces the earlier.
                if (listType == "INFO") {
                    if (sub.ID == "INAM")
                        FTitle = InfoText(sub.Data);
                    else if (sub.ID == "IART")
                        FAuthor = InfoText(sub.Data);
                    else if (sub.ID == "ICOP")
                        FCopyright = InfoText(sub.Data);
                } else if (sub.ID == "icon") {
                    // A header declaring 2 frames fails on the third "icon" chunk; other chunks in
                    // the fram list are ignored.
                    if (uint32_t(FrameCount()) >= nFrames)
                        Fail(STooManyFrames, QStringLiteral("%1 is frame %2, the header declares %3")
                                                 .arg(ChunkAt(sub.ID, sub.At))
                                                 .arg(FrameCount() + 1)
                                                 .arg(nFrames));
                    ReadFrame(sub.Data, sub.At);
                }
            }
        }
    }

    // Every step must show a frame that is there. Steps made before the header knew the frames show -1.
    const int frames = FrameCount();
    for (int i = 0; i < FSequence->Count(); ++i) {
        TAnimatedIconSequenceStep* step = FSequence->Items(i);
        if (step->FrameIndex() < 0 && frames > 0) step->StoreFrameIndex(0);
        if (step->FrameIndex() < 0 || step->FrameIndex() >= frames)
            Fail(SInvalidFrameIndex,
                 QStringLiteral("step %1 shows frame %2, the data holds %3 frames")
                     .arg(i)
                     .arg(step->FrameIndex())
                     .arg(frames));
    }

    // Equal rates become the default rate; a plain sequence is no sequence.
    if (FSequence->Count() > 0 && !RatesVary() && FSequence->Items(0)->DisplayRate() > 0)
        FDefaultDisplayRate = FSequence->Items(0)->DisplayRate();
    // 3 frames shown as 0, 1, 2 at rate 8 leave a default rate of 8 and an empty sequence; rates
    // of 0 leave the default as it was.
    if (FSequence->Count() == frames && !RatesVary() && !CustomOrder()) FSequence->Clear();
}

void TCustomAnimatedIconCursorResourceItem::ReadFrame(const TBinaryReader& Chunk, int64_t At)
{
    // The type word of the embedded icon file sits at offset 2; fewer than 4 bytes give no value.
    const std::optional<uint16_t> type = Chunk.TryU16(2);
    if (!type)
        Fail(SPrematureEnd, QStringLiteral("%1 holds %2 bytes, too few for an icon file")
                                .arg(ChunkAt("icon", At))
                                .arg(Chunk.Size()));
    if (*type != 1 && *type != 2)
        Fail(SInvalidFrameImageType, QStringLiteral("%1 holds image type %2").arg(ChunkAt("icon", At)).arg(*type));
    // NewFrame goes by the file's own type, so either kind of animation can hold icon or cursor
    // frames.
    TResourceItemPtr frame(NewFrame(*type));
    TBytesStream stream(Chunk.Bytes(0, Chunk.Size()));
    static_cast<TCustomIconCursorResourceItem*>(frame.get())->LoadFromFileStream(stream, 0);
    // Only a frame that read well joins the animation, which then holds it.
    frame->SetParent(this);
    (void)frame.release();
}

void TCustomAnimatedIconCursorResourceItem::SaveToStream(TStream& Stream)
{
    QByteArray out;
    // The RIFF chunk is closed last, after everything else is inside it.
    const qsizetype riff = BeginChunk(out, "RIFF");
    out.append("ACON", 4);

    // The INFO list is written only when one text exists, and empty texts get no chunk.
    if (!FTitle.isEmpty() || !FAuthor.isEmpty() || !FCopyright.isEmpty()) {
        const qsizetype list = BeginChunk(out, "LIST");
        out.append("INFO", 4);
        const std::pair<const char*, const QByteArray*> texts[] = {
            {"INAM", &FTitle}, {"IART", &FAuthor}, {"ICOP", &FCopyright}};
        for (const auto& [id, text] : texts) {
            if (text->isEmpty()) continue;
            const qsizetype sub = BeginChunk(out, id);
            out.append(*text);
            // The terminating zero is written here and stripped again by InfoText.
            out.append('\0');
            EndChunk(out, sub);
        }
        EndChunk(out, list);
    }

    const bool customOrder = CustomOrder();
    const int frames = FrameCount();
    // Steps that share a rate of 0 or less keep it in a "rate" chunk: in the header it would replace
    // the default rate, which a reader keeps when the steps' rate is no rate at all.
    const bool sharedRate = !RatesVary() && FSequence->Count() > 0;
    const int firstRate = FSequence->Count() > 0 ? FSequence->Items(0)->DisplayRate() : 0;
    // Steps all at 8 put 8 in the header and need no "rate" chunk; steps all at 0 with a default
    // of 5 put 5 there and write the zeros in a "rate" chunk; no steps writes the default rate.
    const int headerRate = sharedRate && firstRate > 0 ? firstRate : FDefaultDisplayRate;
    const bool writeRates = RatesVary() || (sharedRate && firstRate != headerRate);
    const qsizetype anih = BeginChunk(out, "anih");
    Put32(out, AniHeaderSize);
    Put32(out, uint32_t(frames));
    // The sequence's count is written when a "rate" or "seq " chunk follows; otherwise one step
    // per frame.
    Put32(out, uint32_t(writeRates || customOrder ? FSequence->Count() : frames));
    for (int i = 0; i < 4; ++i) Put32(out, 0); // iWidth, iHeight, iBitCount, nPlanes
    Put32(out, uint32_t(headerRate));
    // AF_SEQUENCE goes with a "seq " chunk only, so a "rate" chunk alone keeps plain frame order.
    Put32(out, customOrder ? AF_ICON | AF_SEQUENCE : AF_ICON);
    EndChunk(out, anih);

    if (writeRates) {
        const qsizetype rate = BeginChunk(out, "rate");
        for (int i = 0; i < FSequence->Count(); ++i) Put32(out, uint32_t(FSequence->Items(i)->DisplayRate()));
        EndChunk(out, rate);
    }
    if (customOrder) {
        const qsizetype seq = BeginChunk(out, "seq ");
        for (int i = 0; i < FSequence->Count(); ++i) Put32(out, uint32_t(FSequence->Items(i)->FrameIndex()));
        EndChunk(out, seq);
    }

    const qsizetype fram = BeginChunk(out, "LIST");
    out.append("fram", 4);
    for (int i = 0; i < frames; ++i) {
        TBytesStream file;
        // Each frame is a complete icon or cursor file inside its "icon" chunk, as ReadFrame reads
        // it back.
        Frame(i)->SaveToFileStream(file);
        const qsizetype icon = BeginChunk(out, "icon");
        out.append(file.Bytes());
        EndChunk(out, icon);
    }
    EndChunk(out, fram);

    // Stored files count the RIFF chunk's own header in its size and end in 16 zero bytes; kept so.
    EndChunk(out, riff, ChunkHeaderSize);
    out.append(16, '\0');
    // The file is written in one call, so nothing reaches Stream when building it throws.
    Stream.WriteBytes(out);
}

void TCustomAnimatedIconCursorResourceItem::LoadFromFileStream(TStream& Stream)
{
    // Either GIF version is recognised by its signature at offset 0; anything else goes to the
    // base class's file loading.
    if (!MatchSignature(&Stream, QByteArray("GIF87a"), {}, 0) && !MatchSignature(&Stream, QByteArray("GIF89a"), {}, 0)) {
        inherited::LoadFromFileStream(Stream);
        return;
    }
    TUpdateGuard batch(this);
    Clear();
    TGIFImage image;
    image.LoadFromStream(Stream);
    ImportGIF(image);
}

void TCustomAnimatedIconCursorResourceItem::Assign(const TGraphic& Source)
{
    // GIF images become frames; every other graphic goes to the base class.
    if (const auto* gif = dynamic_cast<const TGIFImage*>(&Source)) {
        ImportGIF(*gif);
        return;
    }
    inherited::Assign(Source);
}

void TCustomAnimatedIconCursorResourceItem::ImportGIF(const TGIFImage& Image)
{
    TUpdateGuard batch(this);
    Clear();
    // Frames that draw onto what came before need the composed picture; only when every frame restores
    // the previous picture does each frame stand alone.
    bool compose = false;
    for (int i = 0; i < Image.FrameCount(); ++i) {
        const TGIFFrame* frame = Image.Frames(i);
        // A frame that draws something and has no graphic control extension, or one that does not
        // restore the previous picture, forces composing.
        if (!frame->Empty() && (!frame->FindExtension<TGIFGraphicControlExtension>() || frame->Disposal() != dmPrevious))
            compose = true;
    }
    // For standalone frames the hot spot moves with the frame's offset so it stays on the same
    // screen point: a 32x32 screen with a frame at left 8 and top 4 gives (16 - 8, 16 - 4) = (8,
    // 12).
    const QPoint center(Image.Width() / 2, Image.Height() / 2);
    if (compose) {
        // Composed frames have the screen's size, which must be an image's size: refused before the
        // screen is drawn.
        const QSize screen = TGIFRenderer::ScreenSize(Image);
        if (screen.width() < 1 || screen.width() > 256 || screen.height() < 1 || screen.height() > 256)
            throw Exception(QStringLiteral("Invalid image size"));
        TGIFRenderer renderer(Image);
        // The icon images' transparent colour; undrawn pixels keep alpha 0, drawn ones are opaque.
        renderer.SetBackgroundColor(TColor(0x00FFD2D2));
        // Frames are taken until the renderer's index wraps back to or before the last one taken:
        // frames 0, 1, 2 followed by 0 give three frames, and a single frame gives one.
        for (int index = renderer.FrameIndex();;) {
            AddImportedFrame(TBitmap::FromQImage(renderer.Canvas()), center);
            renderer.NextFrame();
            if (renderer.FrameIndex() <= index) break;
            index = renderer.FrameIndex();
        }
        return;
    }
    for (int i = 0; i < Image.FrameCount(); ++i) {
        const TGIFFrame* frame = Image.Frames(i);
        if (frame->Empty()) continue;
        // Each standalone frame is checked for size on its own; empty frames are skipped before
        // the check.
        if (frame->Width() > 256 || frame->Height() > 256) throw Exception(QStringLiteral("Invalid image size"));
        AddImportedFrame(TBitmap::FromQImage(frame->ToQImage()), center - QPoint(frame->Left(), frame->Top()));
    }
}

void TCustomAnimatedIconCursorResourceItem::AddImportedFrame(const TBitmap& Bitmap, QPoint Hotspot)
{
    // CreateChild is the kind's own, so an animated icon gets icon frames and an animated cursor
    // gets cursor frames.
    TResourceItemPtr frame(CreateChild());
    auto* image = dynamic_cast<TBasicGraphicResourceItem*>(frame.get());
    ATELIER_ASSERT(image != nullptr);
    image->Assign(Bitmap);
    if (auto* hotspot = dynamic_cast<IGraphicHotspotResourceItem*>(image)) {
        // A hot spot outside the frame could not be used.
        Hotspot.setX(std::clamp(Hotspot.x(), 0, std::max(0, Bitmap.Width() - 1)));
        Hotspot.setY(std::clamp(Hotspot.y(), 0, std::max(0, Bitmap.Height() - 1)));
        hotspot->SetHotspot(Hotspot);
    }
    // The animation owns the frame from here.
    frame.release()->SetParent(this);
}

void TCustomAnimatedIconCursorResourceItem::AssignTo(TGraphic& Dest)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(&Dest)) {
        // A bitmap gets the first frame, or an empty bitmap when there are no frames.
        if (FrameCount() == 0)
            *bitmap = TBitmap();
        else
            Frame(0)->AssignTo(Dest);
        return;
    }
    inherited::AssignTo(Dest);
}

void TCustomAnimatedIconCursorResourceItem::MoveFrame(int OldIndex, int NewIndex) { Items()->Move(OldIndex, NewIndex); }

int TCustomAnimatedIconCursorResourceItem::GetWidth() const
{
    int width = 0;
    // The animation is as wide as its widest frame, and 0 wide without frames.
    for (int i = 0; i < FrameCount(); ++i) width = std::max(width, Frame(i)->Width());
    return width;
}

int TCustomAnimatedIconCursorResourceItem::GetHeight() const
{
    int height = 0;
    // The animation is as tall as its tallest frame, and 0 tall without frames.
    for (int i = 0; i < FrameCount(); ++i) height = std::max(height, Frame(i)->Height());
    return height;
}

// An animation without frames reports size 0.
int TCustomAnimatedIconCursorResourceItem::GetSize() const { return FrameCount() == 0 ? 0 : inherited::GetSize(); }

QString TCustomAnimatedIconCursorResourceItem::GetDescription() const
{
    // Gives, for example, "32x32, 4 frames".
    return QStringLiteral("%1x%2, %3 frames").arg(Width()).arg(Height()).arg(FrameCount());
}

// Frames

TResourceItemClass TAnimatedIconResourceItemFrame::ParentClass()
{
    // A frame of either kind is only ever placed under an animation.
    return TCustomAnimatedIconCursorResourceItem::ClassInfo();
}

void TAnimatedIconResourceItemFrame::DoSetModule(TCustomResourceModule* Value)
{
    // A frame is only ever given a null module; it belongs to a module through its animation.
    ATELIER_ASSERT(Value == nullptr);
    inherited::DoSetModule(Value);
}

TResourceItemClass TAnimatedCursorResourceItemFrame::ParentClass()
{
    return TCustomAnimatedIconCursorResourceItem::ClassInfo();
}

void TAnimatedCursorResourceItemFrame::DoSetModule(TCustomResourceModule* Value)
{
    ATELIER_ASSERT(Value == nullptr);
    inherited::DoSetModule(Value);
}

// TAnimatedIconResourceItem

TAnimatedIconResourceItem::TAnimatedIconResourceItem(const TResourceIdent& AResName)
    : TCustomAnimatedIconCursorResourceItem(RT_ANIICON, AResName)
{
}

bool TAnimatedIconResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    // Only the ordinal type RT_ANIICON is accepted, whatever the name or data.
    return IsOrdinalResourceIdent(ResourceType) && ResourceIdentOrdinal(ResourceType) == RT_ANIICON;
}

TResourceItemGlyphHandle TAnimatedIconResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_ANIICON_TYPE"), QStringLiteral("aniicon.type"));
    return LoadResourceGlyph(QStringLiteral("RES_ANIICON_ITEM"), QStringLiteral("aniicon.item"));
}

// New frames of an animated icon are icon frames (type 1).
TCustomResourceItem* TAnimatedIconResourceItem::CreateChild() { return NewFrame(1); }

TCustomIconCursorResourceItem* TAnimatedIconResourceItem::NewFrame(int ImageType) { return MakeFrame(ImageType); }

// TAnimatedCursorResourceItem

TAnimatedCursorResourceItem::TAnimatedCursorResourceItem(const TResourceIdent& AResName)
    : TCustomAnimatedIconCursorResourceItem(RT_ANICURSOR, AResName)
{
}

bool TAnimatedCursorResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    // Only the ordinal type RT_ANICURSOR is accepted, whatever the name or data.
    return IsOrdinalResourceIdent(ResourceType) && ResourceIdentOrdinal(ResourceType) == RT_ANICURSOR;
}

TResourceItemGlyphHandle TAnimatedCursorResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType)
        return LoadResourceGlyph(QStringLiteral("RES_ANICURSOR_TYPE"), QStringLiteral("anicursor.type"));
    return LoadResourceGlyph(QStringLiteral("RES_ANICURSOR_ITEM"), QStringLiteral("anicursor.item"));
}

// New frames of an animated cursor are cursor frames (type 2).
TCustomResourceItem* TAnimatedCursorResourceItem::CreateChild() { return NewFrame(2); }

TCustomIconCursorResourceItem* TAnimatedCursorResourceItem::NewFrame(int ImageType) { return MakeFrame(ImageType); }

void koResourceItemAnimatedIconCursor_Initialize()
{
    // Registered last, the cursor kind answers first for .ani files.
    TAnimatedIconResourceItem::ClassInfo()->Register(0);
    TAnimatedCursorResourceItem::ClassInfo()->Register(0);
    // .ani files load and save as animated cursors; GIF files are load-only.
    TAnimatedCursorResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("ani"),
                                                               QStringLiteral("Animated cursors"), {fcLoad, fcSave}, 0);
    TAnimatedCursorResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("gif"), QStringLiteral("Animated GIF"),
                                                               {fcLoad}, 255);
}

void koResourceItemAnimatedIconCursor_Finalize()
{
    // Unregistered in the reverse order of registration.
    TAnimatedCursorResourceItem::ClassInfo()->Unregister();
    TAnimatedIconResourceItem::ClassInfo()->Unregister();
}
