#include "koResourceItemBitmap.h"

#include "model/ItemPendingWrite.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesMessages.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/BinaryReader.h"
#include "platform/Format.h"
#include "platform/MappedFiles.h"
#include "platform/PictureWorkers.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>
#include <QHash>
#include <QScopedValueRollback>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Entries that show one colour, numbered alike (the first such entry's index); empty when every entry
// shows a colour of its own.
std::vector<uint8_t> SameColourEntries(const TColorArray& Palette)
{
    const size_t count = std::min<size_t>(Palette.size(), 256);
    std::vector<uint8_t> same(count);
    QHash<uint32_t, uint8_t> first;
    bool shared = false;
    for (size_t i = 0; i < count; ++i) {
        const auto found = first.constFind(Palette[i].Value);
        shared = shared || found != first.constEnd();
        same[i] = found != first.constEnd() ? *found : uint8_t(i);
        if (found == first.constEnd()) first.insert(Palette[i].Value, uint8_t(i));
    }
    if (!shared) same.clear();
    return same;
}

// Row is a row of a palette picture of Bits bits, Given the same row as the edit gives it: a pixel the edit
// gives in the colour it had keeps its index, although another entry shows that colour too (the edit maps
// a colour to one entry), so that what was not changed is written as it was read.
void CopyPaletteRow(uint8_t* Row, const uint8_t* Given, int Width, int Bits, int RowSize, const std::vector<uint8_t>& Same)
{
    if (Same.empty()) {
        std::memcpy(Row, Given, size_t(RowSize));
        return;
    }
    const int mask = (1 << Bits) - 1;
    const int perByte = 8 / Bits;
    for (int x = 0; x < Width; ++x) {
        const int at = x / perByte;
        const int shift = 8 - Bits - (x % perByte) * Bits;
        const int old = (Row[at] >> shift) & mask;
        const int given = (Given[at] >> shift) & mask;
        const bool keep = old != given && size_t(old) < Same.size() && size_t(given) < Same.size() && Same[size_t(old)] == Same[size_t(given)];
        Row[at] = uint8_t((Row[at] & ~(mask << shift)) | ((keep ? old : given) << shift));
    }
}
const char* const SInvalidBitmapSize = "Invalid bitmap size";
const char* const SUnsupportedBitmapFormat = "Unsupported bitmap format";
const char* const SInvalidBitmapHeader = "Invalid bitmap header";
const char* const SBitmapDataTooShort = "Bitmap data of %d bytes is too short for a bitmap header";
const char* const SBitmapRepairEmpty = "Invalid bitmap header: the image size at offset 6 is 0";
const char* const SBitmapNotDecoded = "The picture of bitmap %s could not be decoded (%s): its bytes are written as they were read";

const QByteArray& BMSignature()
{
    static const QByteArray s("BM", 2);
    return s;
}

constexpr int FileHeaderSize = 14;

int PaletteColors(uint16_t bitCount, uint32_t clrUsed)
{
    if (clrUsed != 0) return static_cast<int>(std::min<uint32_t>(clrUsed, 1u << 16));
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

void PutWord(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void PutDWord(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// What a bitmap file's header says of its size and depth, read without touching its pixels.
struct TBitmapHead {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
};

TBitmapHead ReadBitmapHead(const QByteArray& File)
{
    const TBinaryReader r(File);
    if (r.U16(0, "The bitmap file header") != 0x4D42) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    const uint32_t headerSize = r.U32(14, "The bitmap info header");
    TBitmapHead head;
    int64_t height = 0;
    switch (headerSize) {
    case bhCore:
        head.Width = r.U16(18, "The bitmap info header");
        height = r.U16(20, "The bitmap info header");
        head.BitCount = r.U16(24, "The bitmap info header");
        break;
    case bhInfo: case bhV2: case bhV3: case bhOS2: case bhV4: case bhV5:
        head.Width = int32_t(r.U32(18, "The bitmap info header"));
        height = int32_t(r.U32(22, "The bitmap info header"));
        head.BitCount = r.U16(28, "The bitmap info header");
        break;
    default:
        throw EInvalidGraphic(QStringLiteral("The bitmap info header at offset 14 has an unsupported size of %1 bytes.")
                                  .arg(headerSize));
    }
    if (head.Width < 0 || head.Width > MaxBitmapSide)
        throw EInvalidGraphic(QStringLiteral("The bitmap width %1 at offset 18 is not valid.").arg(head.Width));
    height = std::abs(height);
    if (height > MaxBitmapSide) throw EInvalidGraphic(QStringLiteral("The bitmap height at offset 22 is not valid."));
    head.Height = int(height);
    return head;
}

// RT_BITMAP data as a bitmap file held in parts: a file header (and a 40-byte header rebuilt in front of
// the truncated one of old tools, warned about when Warn) in front of the data, which is shared, not copied.
TBitmapFileParts BitmapResourceToFileParts(const QByteArray& Data, bool Warn)
{
    const int64_t Size = Data.size();
    TBinaryReader reader(Data);
    QByteArray head(FileHeaderSize, '\0');
    head[0] = 'B';
    head[1] = 'M';
    PutDWord(head, 2, static_cast<uint32_t>(Size + FileHeaderSize));
    if (reader.U16(0, "bitmap header") == 4) {
        // A truncated header of old tools: rebuild a 40-byte one in front of it, squarest size.
        if (Warn) LogMessage(QString::fromLatin1(SInvalidBitmapHeader), rmWarning);
        const int64_t pixels = 2 * int64_t(reader.U32(6, "bitmap image size"));
        if (pixels == 0) throw EInvalidGraphic(QString::fromLatin1(SBitmapRepairEmpty));
        const int64_t width = static_cast<int64_t>(std::ceil(std::sqrt(double(pixels))));
        const int64_t height = pixels / width;
        QByteArray header(14, '\0');
        PutDWord(header, 0, 40);
        PutDWord(header, 4, static_cast<uint32_t>(width));
        PutDWord(header, 8, static_cast<uint32_t>(height));
        PutWord(header, 12, 1);
        head += header;
    }
    TBitmapFileParts file{head, Data};

    // The pixels' offset from the header at file offset 14; headers beyond the 40-byte one are
    // common (V4 and V5 in most bitmaps), and bit-field masks follow a 40-byte header.
    const QByteArray first = file.Prefix(FileHeaderSize + 40);
    TBinaryReader dib(first.constData() + FileHeaderSize, first.size() - FileHeaderSize, 0);
    const uint32_t headerSize = dib.U32(0, "bitmap header");
    uint32_t offBits = 0;
    if (headerSize == bhCore) {
        offBits = FileHeaderSize + bhCore + 3 * PaletteColors(dib.U16(10, "bitmap header"), 0);
    } else if (headerSize == bhInfo || headerSize == bhV2 || headerSize == bhV3 || headerSize == bhOS2 ||
               headerSize == bhV4 || headerSize == bhV5) {
        const uint16_t bitCount = dib.U16(14, "bitmap header");
        const uint32_t compression = dib.U32(16, "bitmap header");
        const uint32_t clrUsed = headerSize >= 36 ? dib.U32(32, "bitmap header") : 0;
        uint32_t masks = 0;
        if (headerSize == bhInfo && compression == BI_BITFIELDS) masks = 12;
        if (headerSize == bhInfo && compression == BI_ALPHABITFIELDS) masks = 16;
        offBits = FileHeaderSize + headerSize + masks + 4 * PaletteColors(bitCount, clrUsed);
    } else {
        throw EInvalidGraphic(QString::fromLatin1(SUnsupportedBitmapFormat));
    }
    PutDWord(file.Head, 10, offBits);
    return file;
}

QByteArray BitmapResourceToFile(const QByteArray& Data, bool Warn) { return BitmapResourceToFileParts(Data, Warn).Joined(); }

// The first bytes of a bitmap file: enough for ReadBitmapHead.
constexpr int64_t HeadBytes = FileHeaderSize + 40;

// A bitmap file's headers, masks and colour table, without its pixels: what TBitmap::CheckFile looks at.
QByteArray HeadersOf(const TBitmapFileParts& File)
{
    const QByteArray first = File.Prefix(HeadBytes);
    const std::optional<uint32_t> used = TBinaryReader(first).TryU32(FileHeaderSize + 32);
    return File.Prefix(FileHeaderSize + bhV5 + 16 + std::max<int64_t>(used.value_or(0), 256) * 4);
}

const QString& BitmapWhat()
{
    static const QString s = QStringLiteral("bitmap");
    return s;
}
} // namespace

// --- bitmap items ----------------------------------------------------------------------------------

TCustomBitmapResourceItem::TCustomBitmapResourceItem() : FBitmap(std::make_unique<TBitmap>()) {}

TCustomBitmapResourceItem::TCustomBitmapResourceItem(const TResourceIdent& AResName)
    : TCustomGraphicResourceItem(RT_BITMAP, AResName), FBitmap(std::make_unique<TBitmap>())
{
}

TCustomBitmapResourceItem::~TCustomBitmapResourceItem() = default;

bool TCustomBitmapResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return IsOrdinalResourceIdent(ResourceType) && ResourceIdentOrdinal(ResourceType) == RT_BITMAP;
}

bool TCustomBitmapResourceItem::HandlesFile(const QString& Filename, TStream* Data)
{
    return QFileInfo(Filename).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0 ||
           MatchSignature(Data, BMSignature(), {}, 0);
}

TResourceItemGlyphHandle TCustomBitmapResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgItem) return LoadResourceGlyph(QStringLiteral("RES_BITMAP_ITEM"), QStringLiteral("bitmap.item"));
    return inherited::GetGlyph(Kind);
}

TResourceItemGlyphHandle TBitmapResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_BITMAP_TYPE"), QStringLiteral("bitmap.type"));
    return inherited::GetGlyph(Kind);
}

const TBitmap& TCustomBitmapResourceItem::Bitmap() const
{
    EnsureBitmap();
    return *FBitmap;
}

void TCustomBitmapResourceItem::KeepData(QByteArray Data, const QByteArray& File)
{
    const TBitmapHead head = ReadBitmapHead(File.left(HeadBytes));
    DropData();
    FBitmap->SetSize(0, 0);
    FData = std::move(Data);
    ForgetRowsWritten();
    FNeedDecode = true;
    FHeaderWidth = head.Width;
    FHeaderHeight = head.Height;
    FHeaderDepth = PixelFormatToColorDepth(BitCountToPixelFormat(head.BitCount));
}

const QByteArray& TCustomBitmapResourceItem::BytesAsRead() const
{
    TakeDataRowsCopy(true);
    return FData;
}

TBitmapFileParts TCustomBitmapResourceItem::DataAsFileParts() const
{
    TakeDataRowsCopy(true);
    // The repaired header was warned about when the bytes were read.
    return BitmapResourceToFileParts(FData, false);
}

QByteArray TCustomBitmapResourceItem::DataAsFile() const { return DataAsFileParts().Joined(); }

QByteArray TCustomBitmapResourceItem::UndecodedFile(QSize* Sides) const { return UndecodedFileParts(Sides).Joined(); }

TBitmapFileParts TCustomBitmapResourceItem::UndecodedFileParts(QSize* Sides) const
{
    if (!FNeedDecode || FData.isEmpty()) return {};
    if (Sides) *Sides = QSize(FHeaderWidth, FHeaderHeight);
    return DataAsFileParts();
}

TBitmapFileParts TCustomBitmapResourceItem::FilePartsAsRead(QSize* Sides) const
{
    if (FData.isEmpty()) return {};
    if (Sides) *Sides = QSize(FHeaderWidth, FHeaderHeight);
    return DataAsFileParts();
}

void TCustomBitmapResourceItem::DecodeData(TBitmap& Bitmap) const { Bitmap.LoadFromBytes(DataAsFile()); }

void TCustomBitmapResourceItem::EnsureBitmap() const
{
    if (!FNeedDecode) return;
    FCharge.Take(Module(), FHeaderWidth, FHeaderHeight, true, BitmapWhat());
    TBitmap bitmap;
    try {
        DecodeData(bitmap);
    } catch (...) {
        FCharge.Release();
        throw;
    }
    Decoded(std::move(bitmap));
}

bool TCustomBitmapResourceItem::TakeDecoded(TBitmap&& Picture, const QByteArray& Bytes)
{
    if (!FNeedDecode || Bytes.isEmpty() || Bytes.constData() != FData.constData() || Bytes.size() != FData.size() ||
        Picture.Empty())
        return false;
    // Made already: charged as an edit's pixels are, past the budget too; they make room when dropped.
    Decoded(std::move(Picture));
    return true;
}

bool TCustomBitmapResourceItem::TakeBackBytes(QByteArray Bytes)
{
    if (Bytes.isEmpty()) return false;
    if (FNeedDecode) {
        // Bytes edited in place (SetDataRows) give way to those of the same size and header.
        const std::optional<uint32_t> header = TBinaryReader(Bytes).TryU32(0);
        if (!header || *header > 124 || Bytes.size() != FData.size() || Bytes.size() < qsizetype(*header) ||
            std::memcmp(Bytes.constData(), FData.constData(), *header) != 0)
            return false;
        TUpdateGuard<TCustomBitmapResourceItem> batch(this);
        // The rows queued for the copy under way are of the change these bytes take back.
        DropDataRowsCopy();
        DropEncoding();
        FData = std::move(Bytes);
        ForgetRowsWritten();
        return true;
    }
    if (FBitmap->Empty()) return false;
    // Rows given back in a colour that two entries show hold the entry the edit chose, not always the one
    // read: such pixels are decoded from the bytes again rather than kept.
    if (FBitmap->BitCount() <= 8 && !SameColourEntries(FBitmap->Palette()).empty()) return false;
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    DropDataRowsCopy();
    DropEncoding();
    FData = std::move(Bytes);
    ForgetRowsWritten();
    FHeaderWidth = FBitmap->Width();
    FHeaderHeight = FBitmap->Height();
    FHeaderDepth = PixelFormatToColorDepth(FBitmap->PixelFormat());
    HoldDecoded();
    return true;
}

namespace {
// The largest picture whose pixels, and the most bytes held, compared with those read at a change.
constexpr int64_t ComparedPixels = int64_t(1) << 20;
constexpr qsizetype ComparedBytes = qsizetype(64) << 20;

// The digest of a picture's rows as what they show: at 32 bits a pixel of alpha 0 is transparent whatever
// colour it carries (an editor writes it as 0); of a palette that shows a colour twice the pixels are told by
// colour, each index as the first entry of its colour (an editor writes a colour as one entry).
size_t ShownRowsDigest(int Width, int Height, int Bits, const TColorArray& Palette,
                       const std::function<const uint8_t*(int Y)>& Row)
{
    const std::vector<uint8_t> same = Bits <= 8 ? SameColourEntries(Palette) : std::vector<uint8_t>();
    if (Bits != 32 && same.empty()) return StoredPictureDigest(Width, Height, Bits, Palette, Row);
    QByteArray shown(qsizetype((int64_t(std::max(Width, 0)) * Bits + 7) / 8), '\0');
    auto* out = reinterpret_cast<uint8_t*>(shown.data());
    return StoredPictureDigest(Width, Height, Bits, Palette, [&](int Y) -> const uint8_t* {
        const uint8_t* in = Row(Y);
        if (Bits == 32) {
            for (int x = 0; x < Width; ++x) {
                const uint8_t* pixel = in + size_t(x) * 4;
                if (pixel[3] == 0)
                    std::memset(out + size_t(x) * 4, 0, 4);
                else
                    std::memcpy(out + size_t(x) * 4, pixel, 4);
            }
            return out;
        }
        const int perByte = 8 / Bits, mask = (1 << Bits) - 1;
        std::memset(out, 0, size_t(shown.size()));
        for (int x = 0; x < Width; ++x) {
            const int shift = 8 - Bits - (x % perByte) * Bits;
            const int index = (in[x / perByte] >> shift) & mask;
            const int first = size_t(index) < same.size() ? same[size_t(index)] : index;
            out[x / perByte] = uint8_t(out[x / perByte] | (first << shift));
        }
        return out;
    });
}

size_t BitmapDigest(const TBitmap& Bitmap)
{
    const int bits = Bitmap.BitCount();
    const size_t rows = ShownRowsDigest(Bitmap.Width(), Bitmap.Height(), bits, bits <= 8 ? Bitmap.Palette() : TColorArray(),
                                        [&](int Y) { return Bitmap.ScanLine(Y); });
    return qHashMulti(rows, int(Bitmap.PixelFormat()));
}
} // namespace

namespace {
// The content saved with rows still on their way (TSavedOver::Form): no bitmap data starts with a zero byte,
// as a header is at least 12 bytes long.
const QByteArray& SavedOverForm()
{
    static constexpr char Text[] = "\0saved with rows laid over the bytes";
    static const QByteArray form(Text, sizeof Text - 1);
    return form;
}
} // namespace

QByteArray TCustomBitmapResourceItem::ContentAsRead() const { return FSavedOver ? FSavedOver->Form : QByteArray(); }

bool TCustomBitmapResourceItem::ContentIs(const QByteArray& Bytes)
{
    if (Bytes.isEmpty()) return false;
    if (Bytes == SavedOverForm()) return FSavedOver && Bytes.constData() == FSavedOver->Form.constData() && SavedOverIs();
    // Bytes written in place from those, or pixels decoded from them written since: the rows written tell.
    if (const std::optional<bool> rows = RowsWrittenAre(Bytes)) return *rows;
    if (const std::optional<bool> rows = DecodedRowsAre(Bytes)) return *rows;
    // Rows on their way into a copy of the bytes: the bytes held are not yet all the item holds.
    if (DataRowsCopyUnderWay()) return false;
    if (HeldBytesAreRead(FData, Bytes, ComparedBytes)) return true;
    // Other bytes (a picture loaded from a file, encoded otherwise) or pixels: what they show is compared,
    // a big picture by a worker.
    if (int64_t(GetWidth()) * GetHeight() > ComparedPixels) return BigContentIs(Bytes);
    EnsureBitmap();
    if (FBitmap->Empty()) return false;
    // The bytes read are decoded once for the digest of their picture, not at each change.
    if (!FDigestAsRead.Of(Bytes)) {
        const TResourceItemPtr other = ClassType()->Create(TResourceIdent());
        auto& read = static_cast<TCustomBitmapResourceItem&>(*other);
        TBytesStream stream(Bytes);
        read.LoadFromStream(stream, stream.Size());
        if (int64_t(read.FHeaderWidth) * read.FHeaderHeight > ComparedPixels) return false;
        FDigestAsRead = {Bytes, BitmapDigest(read.Bitmap())};
    }
    return BitmapDigest(*FBitmap) == FDigestAsRead.Digest;
}

namespace {
// The digest of the rows of an uncompressed picture of 24 or 32 bits where they lie in its file (a big
// picture hashed without a decoded copy beside it, as its decoding's rows are the same bytes); nothing for
// other files.
std::optional<size_t> DigestInPlace(const TBitmapFileParts& File)
{
    const QByteArray head = File.Prefix(14 + 40 + 12);
    if (head.size() < 14 + 40) return std::nullopt;
    const TBinaryReader r(head);
    const uint32_t offset = r.U32(10), headerSize = r.U32(14), compression = r.U32(30);
    const int32_t width = int32_t(r.U32(18)), height = int32_t(r.U32(22));
    const int bits = r.U16(28);
    if ((headerSize != 40 && headerSize != 108 && headerSize != 124) || width <= 0 || height == 0 || height == INT32_MIN ||
        (bits != 24 && bits != 32))
        return std::nullopt;
    if (compression == 3) {
        if (bits != 32 || head.size() < 14 + 52 || r.U32(54) != 0x00FF0000u || r.U32(58) != 0x0000FF00u || r.U32(62) != 0x000000FFu)
            return std::nullopt;
    } else if (compression != 0) {
        return std::nullopt;
    }
    const int rows = int(std::abs(int64_t(height)));
    const int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
    if (!File.At(offset, stride * rows)) return std::nullopt;
    const size_t digest = ShownRowsDigest(width, rows, bits, TColorArray(), [&](int Y) {
        const int64_t stored = height > 0 ? rows - 1 - Y : Y;
        return File.At(offset + stored * stride, stride);
    });
    return qHashMulti(digest, int(bits == 32 ? pf32bit : pf24bit));
}

size_t DigestOfBytes(const QByteArray& Bytes, bool WholeFile)
{
    const TBitmapFileParts file = WholeFile ? TBitmapFileParts{{}, Bytes} : BitmapResourceToFileParts(Bytes, false);
    if (const std::optional<size_t> inPlace = DigestInPlace(file)) return *inPlace;
    TBitmap picture;
    picture.LoadFromBytes(file.Joined());
    return BitmapDigest(picture);
}
} // namespace

bool TCustomBitmapResourceItem::BigContentIs(const QByteArray& Bytes)
{
    if (!FJudge) FJudge = std::make_unique<TPictureJudge>(this, [this] { ContentJudgedLater(); });
    const bool wholeFile = dynamic_cast<const TDIBResourceItem*>(this) != nullptr;
    return FJudge->IsSame(
        Bytes, ChangeCount(), [wholeFile](const QByteArray& Read) { return DigestOfBytes(Read, wholeFile); },
        [this]() -> TPictureJudge::TDigestWork {
            if (DataRowsCopyUnderWay()) return {};
            // The pixels held, shared with the worker while it hashes them. Bytes held undecoded are the
            // bytes an editor writes its rows into: shared, its next rows would copy them on the window's
            // thread (the rows written in place are compared alone, RowsWrittenAre).
            if (FNeedDecode || FBitmap->Empty()) return {};
            return [held = *FBitmap] { return BitmapDigest(held); };
        },
        [this] { return ChangeCount(); });
}

void TCustomBitmapResourceItem::TakeBackContent(const QByteArray& Bytes)
{
    if (FSavedOver && Bytes.constData() == FSavedOver->Form.constData()) {
        // The bytes held are what the save wrote: kept as the bytes saved, or, while a copy is still under
        // way (the one the save wrote the rows of, or one made since), once it comes.
        if (DataRowsCopyUnderWay()) {
            FSavedBeforeCopy = FDataRowsCopy;
            return;
        }
        FSavedOver.reset();
        KeepLoadedData(FData);
        return;
    }
    if (!TakeBackBytes(Bytes)) TCustomGraphicResourceItem::TakeBackContent(Bytes);
}

void TCustomBitmapResourceItem::AfterSave()
{
    const bool changed = Modified();
    std::optional<TSavedOver> saving = std::exchange(FSavingOver, std::nullopt);
    inherited::AfterSave();
    if (!changed) return;
    // What the file holds now is what a change back unmarks: the save's rows still on their way, or bytes
    // kept as saved (decoded pixels of them count their rows written from them).
    FSavedOver = HasLoadedData() ? std::nullopt : std::move(saving);
    if (HasLoadedData() && LoadedData().constData() == FData.constData() && !FNeedDecode && !FBitmap->Empty())
        FRowsBefore = {true, FData, {}};
}

void TCustomBitmapResourceItem::Decoded(TBitmap&& Picture) const
{
    *FBitmap = std::move(Picture);
    HoldDecoded();
}

void TCustomBitmapResourceItem::HoldDecoded() const
{
    FNeedDecode = false;
    // The pixels are the decoding of the bytes held: rows written from now on are counted from them.
    FRowsBefore = {!FData.isEmpty(), FData, {}};
    // What the pixels hold, should the header have said otherwise.
    FCharge.Take(Module(), FBitmap->Width(), FBitmap->Height(), false, BitmapWhat());
    // Unchanged, the pixels can be decoded again: they make room for other pictures when needed.
    FCharge.SetDroppable([this] {
        *FBitmap = TBitmap();
        FNeedDecode = true;
        FCharge.Release();
    });
}

struct TDataRowsCopy : TWorkerHandOver {
    QByteArray Source;         // the worker's until it is done
    const char* Made = nullptr; // the bytes it copies, to tell them by
    qsizetype Size = 0;
    QByteArray Copy;
    std::function<void()> Starts;
    std::mutex Lock;
    // Under Lock: the worker has put the rows queued into its copy (or failed to copy) and takes no more.
    bool Finished = false;
    // Under Lock: rows written while the copy is made, at their offsets in the bytes; the worker puts them
    // into its copy; when it could not copy, the taker puts them into its own.
    std::vector<std::pair<qsizetype, QByteArray>> Rows;
};

// Bytes the item may not write into as they stand: mapped from the module's file, or shared with whoever
// keeps them (a save's bytes kept as read, the read state): writing would copy the whole picture first.
static bool BytesNotOwn(const QByteArray& Bytes)
{
    return !Bytes.isEmpty() && (!Bytes.isDetached() || IsMappedBytes(Bytes));
}

void TCustomBitmapResourceItem::PrepareDataRows()
{
    if (!BytesNotOwn(FData) || (FDataRowsCopy && FDataRowsCopy->Made == FData.constData())) return;
    auto copy = std::make_shared<TDataRowsCopy>();
    copy->Source = FData;
    copy->Made = FData.constData();
    copy->Size = FData.size();
    copy->Starts = DataRowsCopyStarts;
    FDataRowsCopy = copy;
    PictureWorkers()->start([copy] {
        YieldToTheWindow();
        try {
            if (copy->Starts) copy->Starts();
            copy->Copy = DetachedBytes(copy->Source);
        } catch (...) {
            // Made where the rows are written instead.
            copy->Copy = QByteArray();
        }
        copy->Source = QByteArray();
        {
            const std::lock_guard<std::mutex> guard(copy->Lock);
            if (copy->Copy.size() == copy->Size) {
                char* data = copy->Copy.data();
                for (const auto& [offset, row] : copy->Rows) std::memcpy(data + offset, row.constData(), size_t(row.size()));
                copy->Rows.clear();
            }
            copy->Finished = true;
        }
        copy->Done.release();
    });
}

bool TCustomBitmapResourceItem::DataRowsCopyUnderWay() const
{
    const std::shared_ptr<TDataRowsCopy> copy = FDataRowsCopy;
    if (!copy || copy->Made != FData.constData() || copy->Size != FData.size()) return false;
    const std::lock_guard<std::mutex> guard(copy->Lock);
    return !copy->Finished;
}

bool TCustomBitmapResourceItem::QueueDataRows(std::vector<std::pair<qsizetype, QByteArray>>& Rows)
{
    const std::shared_ptr<TDataRowsCopy> copy = FDataRowsCopy;
    if (!copy || copy->Made != FData.constData() || copy->Size != FData.size()) return false;
    {
        const std::lock_guard<std::mutex> guard(copy->Lock);
        if (copy->Finished) return false;
        for (auto& row : Rows) copy->Rows.push_back(std::move(row));
    }
    // The window's thread does not wait for the copy: the item takes it when the worker hands it over, or
    // when its bytes are read first.
    SetItemAwaitedResult(this, [this] { TakeDataRowsCopy(true); });
    if (!FDataRowsWatch) {
        FDataRowsWatch = new QTimer(this);
        FDataRowsWatch->setInterval(20);
        connect(FDataRowsWatch, &QTimer::timeout, this, [this] { TakeDataRowsCopy(false); });
    }
    FDataRowsWatch->start();
    return true;
}

void TCustomBitmapResourceItem::TakeDataRowsCopy(bool Wait) const
{
    const std::shared_ptr<TDataRowsCopy> copy = FDataRowsCopy;
    if (!copy || !ItemAwaitsResult(this) || thread() != QThread::currentThread() || !copy->Ready(Wait)) return;
    auto* self = const_cast<TCustomBitmapResourceItem*>(this);
    // Taken while the window answered (a change that gave other bytes back): nothing left to take.
    if (self->FDataRowsCopy != copy) return;
    self->FDataRowsCopy.reset();
    SetItemAwaitedResult(self, {});
    if (FDataRowsWatch) FDataRowsWatch->stop();
    QByteArray bytes = copy->Copy.size() == copy->Size ? std::move(copy->Copy) : DetachedBytes(FData);
    for (const auto& [offset, row] : copy->Rows) std::memcpy(bytes.data() + offset, row.constData(), size_t(row.size()));
    self->FData = std::move(bytes);
    // Saved while the copy was made, and unchanged since: the copy holds what the file does.
    if (self->FSavedBeforeCopy.lock() == copy && !Modified() && !HasLoadedData() && UpdateCount() == 0 && !IsLocked()) {
        self->KeepLoadedData(FData);
        self->FSavedOver.reset();
    }
    self->FSavedBeforeCopy.reset();
    // Told once the reader that took it is done.
    QMetaObject::invokeMethod(self, [self] { Q_EMIT self->ResultArrived(); }, Qt::QueuedConnection);
}

void TCustomBitmapResourceItem::DropDataRowsCopy()
{
    FDataRowsCopy.reset();
    if (!ItemAwaitsResult(this)) return;
    SetItemAwaitedResult(this, {});
    if (FDataRowsWatch) FDataRowsWatch->stop();
    // Whoever showed the item as pending loads it again.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT ResultArrived(); }, Qt::QueuedConnection);
}

QByteArray TCustomBitmapResourceItem::DetachedData()
{
    const std::shared_ptr<TDataRowsCopy> copy = std::exchange(FDataRowsCopy, {});
    FSavedBeforeCopy.reset();
    if (ItemAwaitsResult(this)) {
        // Taken here rather than by the item's timer: whoever showed the item as pending loads it again.
        SetItemAwaitedResult(this, {});
        if (FDataRowsWatch) FDataRowsWatch->stop();
        QMetaObject::invokeMethod(this, [this] { Q_EMIT ResultArrived(); }, Qt::QueuedConnection);
    }
    if (copy && copy->Made == FData.constData() && copy->Size == FData.size()) {
        // Asked once the worker has finished (while it works, rows go to it instead): what it made is
        // read under its lock, without waiting for its hand-over.
        const std::lock_guard<std::mutex> guard(copy->Lock);
        QByteArray bytes = copy->Finished && copy->Copy.size() == FData.size() ? std::move(copy->Copy) : DetachedBytes(FData);
        // Rows it did not put in (it failed to copy) are put in here.
        for (const auto& [offset, row] : copy->Rows) std::memcpy(bytes.data() + offset, row.constData(), size_t(row.size()));
        return bytes;
    }
    return DetachedBytes(FData);
}

bool TCustomBitmapResourceItem::QueuedRowsOver(TRowsOver& Rows) const
{
    Rows.clear();
    const std::shared_ptr<TDataRowsCopy> copy = FDataRowsCopy;
    if (!copy || copy->Made != FData.constData() || copy->Size != FData.size()) return false;
    // The last row queued at an offset is what the copy holds there.
    std::map<qsizetype, QByteArray> rows;
    {
        const std::lock_guard<std::mutex> guard(copy->Lock);
        if (copy->Finished) return false;
        for (const auto& [offset, row] : copy->Rows) rows[offset] = row;
    }
    Rows.assign(rows.begin(), rows.end());
    if (RowsFitOver(FData, Rows)) return true;
    Rows.clear();
    return false;
}

void TCustomBitmapResourceItem::SavingWithRows(const TRowsOver& Rows)
{
    FSavedBeforeCopy = FDataRowsCopy;
    FSavingOver = TSavedOver{SavedOverForm(), FData, {Rows.begin(), Rows.end()}, {}};
    // Its own copy of the form: the item tells its own save by where the form lies.
    FSavingOver->Form.detach();
}

bool TCustomBitmapResourceItem::HeldBytesWithRows(QByteArray& Bytes, TRowsOver& Rows)
{
    TakeDataRowsCopy(false);
    if (!QueuedRowsOver(Rows)) return false;
    Bytes = FData;
    SavingWithRows(Rows);
    return true;
}

bool TCustomBitmapResourceItem::WriteDataWithQueuedRows(TStream& Stream, const QByteArray& Head)
{
    TRowsOver rows;
    if (!QueuedRowsOver(rows)) return false;
    // Kept while the save writes, should the copy come (and replace the bytes held) meanwhile.
    const QByteArray data = FData;
    if (!Head.isEmpty()) Stream.WriteBuffer(Head.constData(), Head.size());
    // Rows next to each other go out together, the bytes between them as they are.
    constexpr qsizetype Gathered = qsizetype(1) << 20;
    QByteArray run;
    qsizetype at = 0;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        Stream.WriteBuffer(run.constData(), run.size());
        at += run.size();
        run.clear();
    };
    for (const auto& [offset, row] : rows) {
        if (!run.isEmpty() && (offset != at + run.size() || run.size() >= Gathered)) flush();
        if (run.isEmpty() && offset > at) {
            Stream.WriteBuffer(data.constData() + at, offset - at);
            at = offset;
        }
        run += row;
    }
    flush();
    if (at < data.size()) Stream.WriteBuffer(data.constData() + at, data.size() - at);
    SavingWithRows(rows);
    return true;
}

void TCustomBitmapResourceItem::Edited()
{
    // Pixels changed otherwise than by rows written are no longer counted from the bytes they were.
    if (!FWritingRows) FRowsBefore = {};
    DropDataRowsCopy();
    DropEncoding();
    if (!FData.isEmpty()) FSizeBefore = int(FData.size());
    FData.clear();
    ForgetRowsWritten();
    FNeedDecode = false;
    FCharge.Take(Module(), FBitmap->Width(), FBitmap->Height(), false, BitmapWhat());
    // Edited pixels make room for other pictures too: written into the item's bytes first, they are
    // decoded from those when needed again, and the module's budget counts only what is held.
    FCharge.SetDroppable([this] { KeepPixelsAsData(); });
    QueueEncoding();
}

void TCustomBitmapResourceItem::KeepPixelsAsData()
{
    if (FBitmap->Empty() || !FData.isEmpty()) return;
    try {
        // The encoding made ahead on a worker, else one made now.
        TakeEncoding(true);
        if (FData.isEmpty()) {
            TMemoryStream data;
            SaveToStream(data);
            if (FData.isEmpty()) FData = data.ToByteArray();
        }
        ForgetRowsWritten();
    } catch (const Exception&) {
        // Pixels that cannot be written stay, and their charge with them.
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    FHeaderWidth = FBitmap->Width();
    FHeaderHeight = FBitmap->Height();
    FHeaderDepth = PixelFormatToColorDepth(FBitmap->PixelFormat());
    *FBitmap = TBitmap();
    FNeedDecode = true;
    FCharge.Release();
}

void TCustomBitmapResourceItem::DropData()
{
    DropDataRowsCopy();
    DropEncoding();
    FData.clear();
    ForgetRowsWritten();
    FNeedDecode = false;
    FCharge.Release();
}

void TCustomBitmapResourceItem::SetBitmap(const TBitmap& Value)
{
    // Bytes that cannot be decoded (past the budget, damaged) are replaced; their header still says how
    // the new pixels are written (run-length encoded stays so).
    QByteArray undecoded;
    try {
        EnsureBitmap();
    } catch (const Exception&) {
        if (!FData.isEmpty()) undecoded = DataAsFile();
        DropData();
        FBitmap->SetSize(0, 0);
    }
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    // Pixels of the same size and depth go into the bitmap as read, which keeps its header (version,
    // colour masks with the alpha one, colour space, run-length encoding): an edit changes the pixels
    // only, and the palette where an entry was given another colour.
    if (!FBitmap->Empty() && Value.Width() == FBitmap->Width() && Value.Height() == FBitmap->Height() &&
        Value.PixelFormat() == FBitmap->PixelFormat() && Value.RowSize() == FBitmap->RowSize() &&
        (Value.Palette() == FBitmap->Palette() ||
         Value.BitCount() <= 8)) {
        if (Value.Palette() != FBitmap->Palette()) FBitmap->SetPalette(Value.Palette());
        const std::vector<uint8_t> same = Value.BitCount() <= 8 ? SameColourEntries(Value.Palette()) : std::vector<uint8_t>();
        for (int y = 0; y < Value.Height(); ++y)
            CopyPaletteRow(FBitmap->ScanLine(y), Value.ScanLine(y), Value.Width(), Value.BitCount(), Value.RowSize(), same);
        Edited();
        return;
    }
    // Pixels of another size keep the header too while the pixel format stays (a picture loaded into an
    // RLE8 bitmap is written RLE8 again), unless they come with the bytes of a file of their own.
    {
        const TBitmap replaced = std::exchange(*FBitmap, Value);
        if (!undecoded.isEmpty())
            FBitmap->KeepHeaderOf(undecoded);
        else if (!replaced.Empty() && !Value.Untouched())
            FBitmap->KeepHeaderOf(replaced);
    }
    Edited();
}

bool TCustomBitmapResourceItem::SetDataRows(int Top, const TBitmap& Rows)
{
    // A whole bitmap file (DIB items) keeps its pixels where its file header says; only RT_BITMAP data here.
    if (!FNeedDecode || dynamic_cast<const TDIBResourceItem*>(this)) return false;
    const TBinaryReader r(FData);
    if (!r.Has(0, 40)) return false;
    const uint32_t headerSize = r.U32(0), compression = r.U32(16), used = r.U32(32);
    const int32_t width = int32_t(r.U32(4)), height = int32_t(r.U32(8));
    const int bits = r.U16(14);
    if ((headerSize != 40 && headerSize != 108 && headerSize != 124) || width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    const int64_t rows = std::abs(int64_t(height));
    int64_t pixels = int64_t(headerSize) + int64_t(used) * 4;
    if (compression == 3) {
        // Bit fields of the usual masks store pixels as they are; the masks follow a 40-byte header, or
        // are in a longer one at the same place.
        if (headerSize == 40) pixels += 12;
        if (!r.Has(40, 12) || r.U32(40) != 0x00FF0000u || r.U32(44) != 0x0000FF00u || r.U32(48) != 0x000000FFu) return false;
    } else if (compression != 0) {
        return false;
    }
    const TPixelFormat format = bits == 32 ? pf32bit : bits == 24 ? pf24bit : pfCustom;
    const int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
    if (format == pfCustom || Rows.PixelFormat() != format || Rows.Width() != width || Top < 0 ||
        Rows.Height() > rows - Top || !r.Has(pixels, stride * rows))
        return false;
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    const size_t rowBytes = size_t(width) * size_t(bits / 8);
    const auto storedAt = [&](int Y) {
        const int64_t stored = height > 0 ? rows - 1 - (Top + Y) : Top + Y;
        return qsizetype(pixels + stored * stride);
    };
    if (Rows.Height() > 0) NoteRowsWritten(storedAt(0), Rows.Height(), height > 0 ? -stride : stride, rowBytes, bits);
    // Bytes mapped from the module's file (or shared with whoever keeps them) become the item's own first;
    // a big mapping is copied a band at a time, so its pages do not stay beside the copy. A copy the worker
    // is still making takes the rows itself: the window's thread does not wait for it.
    if (DataRowsCopyUnderWay()) {
        std::vector<std::pair<qsizetype, QByteArray>> queued;
        queued.reserve(size_t(Rows.Height()));
        for (int y = 0; y < Rows.Height(); ++y)
            queued.emplace_back(storedAt(y), QByteArray(reinterpret_cast<const char*>(Rows.ScanLine(y)), qsizetype(rowBytes)));
        if (QueueDataRows(queued)) return true;
    }
    if (BytesNotOwn(FData)) FData = DetachedData();
    char* data = FData.data();
    for (int y = 0; y < Rows.Height(); ++y) std::memcpy(data + storedAt(y), Rows.ScanLine(y), rowBytes);
    return true;
}

void TCustomBitmapResourceItem::NoteRowsWritten(qsizetype First, qsizetype Count, int64_t Step, size_t RowBytes, int Bits)
{
    // Counted from bytes that others hold too (the module's file, the bytes read): bytes nobody else holds
    // any more have nothing left to be compared with. Bytes others hold now (a save's, kept as read) that
    // are not counted from yet are counted from anew, beside the first ones.
    if (FRowBytes != RowBytes || FRowBits != Bits) {
        // Rows of another layout: none written so far (or bytes of another picture) to count from.
        if (FRowBytes != 0) FSavedOver.reset();
        FRowsFrom.clear();
        FRowBytes = 0;
        FRowBits = 0;
    }
    std::erase_if(FRowsFrom, [](const TRowsFrom& From) { return From.Bytes.isDetached(); });
    const bool counted = std::any_of(FRowsFrom.begin(), FRowsFrom.end(),
                                     [this](const TRowsFrom& From) { return From.Bytes.constData() == FData.constData(); });
    if (!counted && BytesNotOwn(FData)) {
        // The first bytes and the last two shared are kept: those of a save, and those held since.
        if (FRowsFrom.size() >= 3) FRowsFrom.erase(FRowsFrom.begin() + 1);
        FRowsFrom.push_back({FData, {}});
    }
    if (FRowsFrom.empty() && !FSavedOver) return;
    FRowBytes = RowBytes;
    FRowBits = Bits;
    for (TRowsFrom& from : FRowsFrom)
        for (qsizetype i = 0; i < Count; ++i) from.Written.insert(First + qsizetype(i * Step));
    // Since a save that wrote rows still on their way, whatever bytes are held now.
    if (FSavedOver)
        for (qsizetype i = 0; i < Count; ++i) FSavedOver->Written.insert(First + qsizetype(i * Step));
}

void TCustomBitmapResourceItem::ForgetRowsWritten()
{
    FSavedOver.reset();
    FRowsFrom.clear();
    FRowBytes = 0;
    FRowBits = 0;
}

std::optional<bool> TCustomBitmapResourceItem::DecodedRowsAre(const QByteArray& Bytes) const
{
    if (FNeedDecode || !FRowsBefore.Valid || FBitmap->Empty() || !HeldBytesAreRead(FRowsBefore.Of, Bytes, ComparedBytes))
        return std::nullopt;
    const int bits = FBitmap->BitCount();
    const size_t pixelBytes = (size_t(FBitmap->Width()) * size_t(bits) + 7) / 8;
    // Of a palette that shows a colour twice, an index stands for its colour's first entry: the edit gives a
    // pixel back in the entry it maps that colour to.
    const std::vector<uint8_t> same = bits <= 8 ? SameColourEntries(FBitmap->Palette()) : std::vector<uint8_t>();
    const auto first = [&same](int Index) { return size_t(Index) < same.size() ? same[size_t(Index)] : Index; };
    for (const auto& [y, before] : FRowsBefore.Rows) {
        const auto* now = std::as_const(*FBitmap).ScanLine(y);
        const auto* then = reinterpret_cast<const uint8_t*>(before.constData());
        if (!same.empty()) {
            const int perByte = 8 / bits, mask = (1 << bits) - 1;
            for (int x = 0; x < FBitmap->Width(); ++x) {
                const int shift = 8 - bits - (x % perByte) * bits;
                if (first((now[x / perByte] >> shift) & mask) != first((then[x / perByte] >> shift) & mask)) return false;
            }
            continue;
        }
        if (bits != 32) {
            // The bits of pixels: the padding of a row is no content.
            const size_t whole = size_t(FBitmap->Width()) * size_t(bits) / 8, rest = size_t(FBitmap->Width()) * size_t(bits) % 8;
            if (std::memcmp(now, then, whole) != 0) return false;
            if (rest && ((now[whole] ^ then[whole]) & uint8_t(0xFF << (8 - rest))) != 0) return false;
            continue;
        }
        // A pixel of alpha 0 is transparent whatever colour it carries.
        for (size_t at = 0; at < pixelBytes; at += 4)
            if (std::memcmp(now + at, then + at, 4) != 0 && (now[at + 3] != 0 || then[at + 3] != 0)) return false;
    }
    return true;
}

bool TCustomBitmapResourceItem::WrittenRowsAre(const std::set<qsizetype>& Written,
                                               const std::function<const char*(qsizetype)>& Then) const
{
    // Rows on their way into a copy of the bytes: the last one queued at an offset is what it holds there.
    std::map<qsizetype, QByteArray> queued;
    if (const std::shared_ptr<TDataRowsCopy> copy = FDataRowsCopy; copy && DataRowsCopyUnderWay()) {
        const std::lock_guard<std::mutex> guard(copy->Lock);
        for (const auto& [offset, row] : copy->Rows) queued[offset] = row;
    }
    for (const qsizetype offset : Written) {
        const auto found = queued.find(offset);
        const char* now = found != queued.end() ? found->second.constData() : FData.constData() + offset;
        const char* then = Then(offset);
        if (FRowBits != 32) {
            if (std::memcmp(now, then, FRowBytes) != 0) return false;
            continue;
        }
        // A pixel of alpha 0 is transparent whatever colour it carries.
        for (size_t at = 0; at < FRowBytes; at += 4)
            if (std::memcmp(now + at, then + at, 4) != 0 && (now[at + 3] != 0 || then[at + 3] != 0)) return false;
    }
    return true;
}

std::optional<bool> TCustomBitmapResourceItem::RowsWrittenAre(const QByteArray& Bytes) const
{
    const auto from = std::find_if(FRowsFrom.begin(), FRowsFrom.end(), [&Bytes](const TRowsFrom& From) {
        return From.Bytes.constData() == Bytes.constData() && From.Bytes.size() == Bytes.size();
    });
    if (!FNeedDecode || from == FRowsFrom.end() || FData.size() != Bytes.size()) return std::nullopt;
    return WrittenRowsAre(from->Written, [&Bytes](qsizetype Offset) { return Bytes.constData() + Offset; });
}

bool TCustomBitmapResourceItem::SavedOverIs() const
{
    if (!FSavedOver || !FNeedDecode || FData.size() != FSavedOver->Bytes.size()) return false;
    const TSavedOver& over = *FSavedOver;
    return WrittenRowsAre(over.Written, [&over](qsizetype Offset) {
        const auto saved = over.Rows.find(Offset);
        return saved != over.Rows.end() ? saved->second.constData() : over.Bytes.constData() + Offset;
    });
}

bool TCustomBitmapResourceItem::SetBitmapRows(int Top, const TBitmap& Rows)
{
    if (SetDataRows(Top, Rows)) return true;
    EnsureBitmap();
    if (FBitmap->Empty() || Top < 0 || Rows.Width() != FBitmap->Width() || Rows.Height() > FBitmap->Height() - Top ||
        Rows.PixelFormat() != FBitmap->PixelFormat() || Rows.Palette() != FBitmap->Palette() ||
        Rows.RowSize() != FBitmap->RowSize())
        return false;
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    const std::vector<uint8_t> same = Rows.BitCount() <= 8 ? SameColourEntries(Rows.Palette()) : std::vector<uint8_t>();
    for (int y = 0; y < Rows.Height(); ++y) {
        if (FRowsBefore.Valid && !FRowsBefore.Rows.count(Top + y))
            FRowsBefore.Rows.emplace(Top + y, QByteArray(reinterpret_cast<const char*>(std::as_const(*FBitmap).ScanLine(Top + y)),
                                                         qsizetype(FBitmap->RowSize())));
        CopyPaletteRow(FBitmap->ScanLine(Top + y), Rows.ScanLine(y), Rows.Width(), Rows.BitCount(), Rows.RowSize(), same);
    }
    const QScopedValueRollback<bool> writing(FWritingRows, true);
    Edited();
    return true;
}

void TCustomBitmapResourceItem::SetWidth(int Value)
{
    if (Value <= 0) throw Exception(QString::fromLatin1(SInvalidBitmapSize));
    if (Value == Width()) return;
    EnsureBitmap();
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    FBitmap->SetWidth(Value);
    Edited();
}

void TCustomBitmapResourceItem::SetHeight(int Value)
{
    if (Value <= 0) throw Exception(QString::fromLatin1(SInvalidBitmapSize));
    if (Value == Height()) return;
    EnsureBitmap();
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    FBitmap->SetHeight(Value);
    Edited();
}

void TCustomBitmapResourceItem::SetColorDepth(int Value)
{
    if (!SupportedColorDepths().Contains(Value) || Value == ColorDepth()) return;
    EnsureBitmap();
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    ConvertPixelFormat(*FBitmap, ColorDepthToPixelFormat(Value));
    Edited();
}

void TCustomBitmapResourceItem::Clear()
{
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    DropData();
    FBitmap->SetSize(0, 0);
}

void TCustomBitmapResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    // Only the header is read here: the pixels wait until they are needed (EnsureBitmap).
    if (Size < 26) throw EInvalidGraphic(Format(QString::fromLatin1(SBitmapDataTooShort), {Size}));
    // Shared with the module's bytes as read (a big file's mapped copy), not copied.
    QByteArray data = ReadResourceBytes(Stream, Size);
    if (data.size() < Size) throw EReadError(QStringLiteral("Stream read error"));
    const QByteArray head = BitmapResourceToFileParts(data, true).Prefix(HeadBytes);
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    KeepData(std::move(data), head);
}

namespace {
// From this many pixels on, a save that lets the window answer encodes the picture on a thread of its own,
// and an edit of a picture written run-length encoded has it encoded on a worker.
constexpr int64_t EncodeAnsweringPixels = int64_t(1) << 20;

bool BigPicture(const TBitmap& Bitmap) { return int64_t(Bitmap.Width()) * Bitmap.Height() >= EncodeAnsweringPixels; }

// Edited pixels a save writes run-length encoded (as they were read, at their depth): their file form and its
// size cost a pass over every pixel.
bool WritesRuns(const TBitmap& Bitmap)
{
    const TBitmapInfo& info = Bitmap.Info();
    return !Bitmap.Untouched() && info.HeaderSize != bhCore && info.HeaderSize != bhOS2 &&
           ((info.Compression == BI_RLE8 && Bitmap.BitCount() == 8) || (info.Compression == BI_RLE4 && Bitmap.BitCount() == 4));
}

// Bitmap written as a bitmap file (WholeFile) or as RT_BITMAP data (without the file header).
QByteArray EncodeBitmap(const TBitmap& Bitmap, bool WholeFile)
{
    TBytesStream stream;
    Bitmap.SaveToStream(stream);
    return WholeFile ? stream.Bytes() : stream.Bytes().sliced(FileHeaderSize);
}

// The same; a big one (an RLE bitmap's runs to find) encoded while the window answers when a save or an
// open lets it (WaitAnswering), else in place.
QByteArray EncodedBitmap(const TBitmap& Bitmap, bool WholeFile)
{
    QByteArray data;
    const auto encode = [&] { data = EncodeBitmap(Bitmap, WholeFile); };
    if (BigPicture(Bitmap))
        WaitAnswering(encode);
    else
        encode();
    return data;
}
} // namespace

struct TBitmapEncoding : TWorkerHandOver {
    std::function<void()> Starts;
    TBitmap Picture; // the worker's (sharing the item's pixels) until it is done
    bool WholeFile = false;
    QByteArray Bytes;
    bool Failed = false;
};

void TCustomBitmapResourceItem::QueueEncoding()
{
    if (FBitmap->Empty() || !FData.isEmpty() || thread() != QThread::currentThread() || !BigPicture(*FBitmap) ||
        !WritesRuns(*FBitmap))
        return;
    FEncodingQueued = true;
    if (!FEncodingWatch) {
        FEncodingWatch = new QTimer(this);
        FEncodingWatch->setInterval(20);
        connect(FEncodingWatch, &QTimer::timeout, this, [this] { TakeEncoding(false); });
    }
    FEncodingWatch->start();
}

void TCustomBitmapResourceItem::StartEncoding()
{
    if (FBitmap->Empty() || !FData.isEmpty()) {
        DropEncoding();
        return;
    }
    FEncodingQueued = false;
    auto encoding = std::make_shared<TBitmapEncoding>();
    // The pixels are shared with the copy until the item's next change.
    encoding->Picture = *FBitmap;
    encoding->WholeFile = dynamic_cast<const TDIBResourceItem*>(this) != nullptr;
    encoding->Starts = EncodingStarts;
    FEncoding = encoding;
    PictureWorkers()->start([encoding] {
        YieldToTheWindow();
        try {
            if (encoding->Starts) encoding->Starts();
            encoding->Bytes = EncodeBitmap(encoding->Picture, encoding->WholeFile);
        } catch (...) {
            // Encoded again where it is written, which says why it cannot be.
            encoding->Failed = true;
        }
        // Let go here: the item's next change then writes its pixels without a copy.
        encoding->Picture = TBitmap();
        encoding->Done.release();
    });
}

void TCustomBitmapResourceItem::TakeEncoding(bool Wait) const
{
    if (thread() != QThread::currentThread()) return;
    // Started once the rows of one write are all in (a write puts them in a band at a time).
    if (FEncodingQueued) const_cast<TCustomBitmapResourceItem*>(this)->StartEncoding();
    const std::shared_ptr<TBitmapEncoding> encoding = FEncoding;
    if (!encoding || thread() != QThread::currentThread() || !encoding->Ready(Wait)) return;
    auto* self = const_cast<TCustomBitmapResourceItem*>(this);
    // Changed while the window answered: that change started its own.
    if (self->FEncoding != encoding) return;
    self->DropEncoding();
    if (!encoding->Failed) self->HoldEncoded(std::move(encoding->Bytes));
    // Told once the reader that took it is done.
    QMetaObject::invokeMethod(self, [self] { Q_EMIT self->ResultArrived(); }, Qt::QueuedConnection);
}

void TCustomBitmapResourceItem::DropEncoding()
{
    if (FEncodingWatch) FEncodingWatch->stop();
    FEncoding.reset();
    FEncodingQueued = false;
}

void TCustomBitmapResourceItem::HoldEncoded(QByteArray Bytes)
{
    if (Bytes.isEmpty() || FBitmap->Empty() || !FData.isEmpty()) return;
    FData = std::move(Bytes);
    FHeaderWidth = FBitmap->Width();
    FHeaderHeight = FBitmap->Height();
    FHeaderDepth = PixelFormatToColorDepth(FBitmap->PixelFormat());
    // The pixels stay what they were: rows written since other bytes (those read or last saved) still
    // tell whether the pixels are those bytes' again, without a worker's comparison of the whole picture.
    TRowsBefore before = std::move(FRowsBefore);
    HoldDecoded();
    if (before.Valid) FRowsBefore = std::move(before);
}

bool TCustomBitmapResourceItem::KeepsSaveEncoding() const
{
    TCustomResourceModule* module = Module();
    return BigPicture(*FBitmap) && module && module->ModuleState().Contains(msSaving) && thread() == QThread::currentThread();
}

void TCustomBitmapResourceItem::SaveToStream(TStream& Stream)
{
    // A copy of the bytes the worker still makes is not waited for: what it will hold is written.
    TakeDataRowsCopy(false);
    if (WriteDataWithQueuedRows(Stream)) return;
    TakeDataRowsCopy(true);
    TakeEncoding(true);
    if (!FData.isEmpty()) {
        Stream.WriteBuffer(FData.constData(), FData.size());
        return;
    }
    if (FBitmap->Empty()) return;
    QByteArray data = EncodedBitmap(*FBitmap, false);
    Stream.WriteBuffer(data.constData(), data.size());
    if (KeepsSaveEncoding()) HoldEncoded(std::move(data));
}

void TCustomBitmapResourceItem::LoadFromFileStream(TStream& Stream)
{
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    TBitmap bitmap;
    bitmap.LoadFromStream(Stream);
    *FBitmap = std::move(bitmap);
    Edited();
}

void TCustomBitmapResourceItem::SaveToFileStream(TStream& Stream)
{
    TakeEncoding(true);
    if (FData.isEmpty()) {
        Bitmap().SaveToStream(Stream);
        return;
    }
    // Bytes nobody changed are written as read, without a decode: a big picture costs nothing, and one
    // this program cannot decode still goes where it belongs, with a word that it was not checked.
    // Rows on their way into a worker's copy of the bytes are laid over them, without waiting for it.
    TakeDataRowsCopy(false);
    if (DataRowsCopyUnderWay() && !dynamic_cast<const TDIBResourceItem*>(this)) {
        if (WriteDataWithQueuedRows(Stream, BitmapResourceToFileParts(FData, false).Head)) return;
    }
    const TBitmapFileParts file = DataAsFileParts();
    if (FNeedDecode) {
        try {
            TBitmap::CheckFile(HeadersOf(file));
        } catch (const Exception& error) {
            LogMessage(Format(QString::fromLatin1(SBitmapNotDecoded), {FriendlyName(), error.Message()}), rmWarning, this);
        }
    }
    Stream.WriteBuffer(file.Head.constData(), file.Head.size());
    Stream.WriteBuffer(file.Rest.constData(), file.Rest.size());
}

void TCustomBitmapResourceItem::InitializeNewItem()
{
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    inherited::InitializeNewItem();
    TBitmap bitmap(16, 16, pf24bit);
    bitmap.Fill(clWhite);
    bitmap.SetTransparent(false);
    *FBitmap = std::move(bitmap);
    Edited();
}

int TCustomBitmapResourceItem::GetWidth() const { return FNeedDecode ? FHeaderWidth : FBitmap->Width(); }
int TCustomBitmapResourceItem::GetHeight() const { return FNeedDecode ? FHeaderHeight : FBitmap->Height(); }
TColorDepth TCustomBitmapResourceItem::GetColorDepth() const
{
    return FNeedDecode ? FHeaderDepth : PixelFormatToColorDepth(FBitmap->PixelFormat());
}

int TCustomBitmapResourceItem::GetSize() const
{
    TakeEncoding(false);
    if (!FData.isEmpty()) return static_cast<int>(FData.size());
    if (FBitmap->Empty()) return 0;
    // An encoding under way is not waited for (the inspector asks while it paints): the size before the
    // change until its bytes come.
    if (Encoding()) return FSizeBefore;
    return static_cast<int>(FBitmap->FileSize() - FileHeaderSize);
}

void TCustomBitmapResourceItem::LoadBitmapResource(TBitmap& Bitmap, TStream& Stream, int64_t Size)
{
    constexpr int HeadSize = 26;
    if (Size < HeadSize) throw EInvalidGraphic(Format(QString::fromLatin1(SBitmapDataTooShort), {Size}));
    const QByteArray data = Stream.ReadBytes(Size);
    if (data.size() < Size) throw EReadError(QStringLiteral("Stream read error"));
    TBytesStream memory(BitmapResourceToFile(data, true));
    Bitmap.LoadFromStream(memory);
}

std::unique_ptr<TBitmap> TCustomBitmapResourceItem::ItemToBitmap(TCustomResourceItem* Item)
{
    if (!Item) return nullptr;
    try {
        // A bitmap item's picture is decoded once, under its module's budget.
        if (auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(Item); bitmapItem && !dynamic_cast<TDIBResourceItem*>(Item))
            return std::make_unique<TBitmap>(bitmapItem->Bitmap());
        TMemoryStream data;
        Item->SaveToStream(data);
        if (data.Size() < 26) return nullptr;
        const QByteArray file = BitmapResourceToFile(data.ToByteArray(), false);
        // Other data is decoded for the caller alone, but only when it fits what the module has left.
        const TBitmapHead head = ReadBitmapHead(file);
        if (TCustomResourceModule* module = Item->Module();
            module && !module->PictureBudget()->Fits(int64_t(head.Width) * head.Height))
            return nullptr;
        TBytesStream memory(file);
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromStream(memory);
        return bitmap;
    } catch (const Exception&) {
        // Previews ask this of any data; what is no bitmap simply has no picture.
        return nullptr;
    }
}

TResourceItemTransparencyMethod TCustomBitmapResourceItem::GetTransparencyMethod()
{
    return ColorDepth() == 32 ? rtmAlpha : rtmNone;
}

TColor TCustomBitmapResourceItem::GetTransparentColor() { return Bitmap().TransparentColor(); }

void TCustomBitmapResourceItem::GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                                           std::unique_ptr<TBitmap>& InverseMask)
{
    Mask.reset();
    InverseMask.reset();
    Bitmap = std::make_unique<TBitmap>(this->Bitmap());
}

void TCustomBitmapResourceItem::SetBitmaps(const TBitmap& Bitmap, const TBitmap*, const TBitmap*)
{
    SetBitmap(Bitmap);
}

// --- bitmap files as resources ---------------------------------------------------------------------

bool TDIBResourceItem::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    return MatchSignature(Data, BMSignature(), QByteArray("\xFF\xFF", 2), 0);
}

TResourceItemGlyphHandle TDIBResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgItem) return LoadResourceGlyph(QStringLiteral("RES_DIB_ITEM"), QStringLiteral("dib.item"));
    return TCustomGraphicResourceItem::GetGlyph(Kind);
}

void TDIBResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    QByteArray data = ReadResourceBytes(Stream, Size);
    if (data.size() < Size) throw EReadError(QStringLiteral("Stream read error"));
    TUpdateGuard<TCustomBitmapResourceItem> batch(this);
    const QByteArray file = data;
    KeepData(std::move(data), file);
}

TBitmapFileParts TDIBResourceItem::DataAsFileParts() const { return {{}, FData}; }

void TDIBResourceItem::SaveToStream(TStream& Stream)
{
    TakeEncoding(true);
    if (!FData.isEmpty()) {
        Stream.WriteBuffer(FData.constData(), FData.size());
        return;
    }
    if (FBitmap->Empty()) return;
    QByteArray file = EncodedBitmap(*FBitmap, true);
    Stream.WriteBytes(file);
    if (KeepsSaveEncoding()) HoldEncoded(std::move(file));
}

int TDIBResourceItem::GetSize() const
{
    TakeEncoding(false);
    if (!FData.isEmpty()) return static_cast<int>(FData.size());
    // An encoding under way is not waited for (the inspector asks while it paints): the size before the
    // change until its bytes come.
    if (Encoding()) return SizeWhileEncoding();
    return FBitmap->Empty() ? 0 : static_cast<int>(FBitmap->FileSize());
}

void koResourceItemBitmap_Initialize()
{
    TBitmapResourceItem::ClassInfo()->Register(0);
    TBitmapResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("bmp"), QStringLiteral("Bitmap images"),
                                                        {fcLoad, fcSave}, 0);
    TDIBResourceItem::ClassInfo()->Register(0);
    TDIBResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("bmp"), QStringLiteral("Bitmap images"),
                                                     {fcLoad, fcSave}, 255);
}

void koResourceItemBitmap_Finalize()
{
    TDIBResourceItem::ClassInfo()->Unregister();
    TBitmapResourceItem::ClassInfo()->Unregister();
}
