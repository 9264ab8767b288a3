#include "koResourceItemPNG.h"

#include <QScopedValueRollback>

#include "model/koResources.h"
#include "platform/BinaryReader.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/Bitmap.h"
#include "platform/PictureWorkers.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <vector>

// What a PNG's header says of its size, and whether it has transparency (an alpha channel, or a
// transparency chunk before the image data), read without inflating anything.
struct TPNGHead {
    int Width = 0;
    int Height = 0;
    bool Transparent = false;
    bool Palette = false;
    int BitDepth = 8;
    // The entries of a palette image's colour table (0: none read).
    int Colors = 0;
};

namespace {
const QByteArray& PNGSignature()
{
    static const QByteArray s("\x89PNG\r\n\x1A\n", 8);
    return s;
}

const QString& PNGWhat()
{
    static const QString s = QStringLiteral("PNG image");
    return s;
}

uint32_t U32BE(const TBinaryReader& R, int64_t At, const char* What)
{
    return uint32_t(R.U8(At, What)) << 24 | uint32_t(R.U8(At + 1, What)) << 16 | uint32_t(R.U8(At + 2, What)) << 8 |
           R.U8(At + 3, What);
}

TPNGHead ReadPNGHead(const QByteArray& Data)
{
    const TBinaryReader r(Data);
    if (Data.size() < 33 || !Data.startsWith(PNGSignature()) || r.Bytes(12, 4) != "IHDR")
        throw EInvalidGraphic(QStringLiteral("The PNG image has no header chunk."));
    const uint32_t width = U32BE(r, 16, "The PNG header");
    const uint32_t height = U32BE(r, 20, "The PNG header");
    if (width == 0 || height == 0 || width > uint32_t(MaxBitmapSide) || height > uint32_t(MaxBitmapSide))
        throw EInvalidGraphic(QStringLiteral("The PNG image size %1 x %2 is not valid.").arg(width).arg(height));
    TPNGHead head{int(width), int(height), false};
    const uint8_t colorType = r.U8(25, "The PNG header");
    head.Palette = colorType == COLOR_PALETTE;
    head.BitDepth = r.U8(24, "The PNG header");
    head.Transparent = colorType == 4 || colorType == 6;
    for (int64_t at = 33; !head.Transparent && at + 8 <= Data.size();) {
        const uint32_t length = U32BE(r, at, "The PNG chunk");
        const QByteArray type = r.Bytes(at + 4, 4);
        if (type == "IDAT" || type == "IEND") break;
        head.Transparent = type == "tRNS";
        if (type == "PLTE") head.Colors = int(length / 3);
        at += 12 + int64_t(length);
    }
    return head;
}
} // namespace

TPNGResourceItem::TPNGResourceItem(const TResourceIdent& AResName)
    : TCustomGraphicResourceItem(TResourceIdent(QStringLiteral("PNG")), AResName), FImage(std::make_unique<TPngImage>())
{
    ResetImage();
}

TPNGResourceItem::~TPNGResourceItem() = default;

bool TPNGResourceItem::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    return MatchSignature(Data, PNGSignature(), {}, 0);
}

bool TPNGResourceItem::HandlesFile(const QString& Filename, TStream* Data)
{
    return QFileInfo(Filename).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 ||
           MatchSignature(Data, PNGSignature(), {}, 0);
}

TResourceItemGlyphHandle TPNGResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgItem) return LoadResourceGlyph(QStringLiteral("RES_PNG_ITEM"), QStringLiteral("png.item"));
    return inherited::GetGlyph(Kind);
}

void TPNGResourceItem::ResetImage()
{
    Reencode();
    FImage->CreateBlank(COLOR_RGBALPHA, 8, 64, 64);
    Edited();
}

const TPngImage& TPNGResourceItem::Image() const
{
    EnsureImage();
    return *FImage;
}

void TPNGResourceItem::EnsureImage() const
{
    if (!FNeedDecode) return;
    FCharge.Take(Module(), FHeaderWidth, FHeaderHeight, true, PNGWhat());
    TPngImage image;
    try {
        TBytesStream memory(FData);
        image.LoadFromStream(memory);
    } catch (...) {
        FCharge.Release();
        throw;
    }
    *FImage = std::move(image);
    HoldDecoded();
}

void TPNGResourceItem::HoldDecoded() const
{
    FNeedDecode = false;
    // The pixels are the decoding of the bytes held: rows written from now on are counted from them.
    FRowsBefore = {!FData.isEmpty(), FData, {}};
    // Unchanged, the pixels can be decoded again: they make room for other pictures when needed.
    FCharge.SetDroppable([this] {
        *FImage = TPngImage();
        FNeedDecode = true;
        FCharge.Release();
    });
}

bool TPNGResourceItem::TakeBackBytes(QByteArray Bytes)
{
    if (Bytes.isEmpty() || !PixelsDecoded()) return false;
    TPNGHead head;
    try {
        head = ReadPNGHead(Bytes);
    } catch (const Exception&) {
        return false;
    }
    if (!FImage->TakeLookOf(Bytes)) return false;
    TUpdateGuard<TPNGResourceItem> batch(this);
    Reencode();
    FData = std::move(Bytes);
    TakeHead(head);
    HoldDecoded();
    return true;
}

namespace {
// The largest picture whose pixels, and the most bytes held, compared with those read at a change.
constexpr int64_t ComparedPngPixels = int64_t(1) << 20;
constexpr qsizetype ComparedPngBytes = qsizetype(64) << 20;

// What the picture shows, pixel by pixel (ARGB, a fully transparent pixel as 0): its colour type, depth and
// palette are how it is stored, which a stroke and its undo may change (a palette grown by a colour drawn,
// a depth the palette grew past) while it shows the same again.
size_t PngDigest(const TPngImage& Image)
{
    std::vector<QRgb> row(size_t(std::max(Image.Width(), 0)));
    return StoredPictureDigest(Image.Width(), Image.Height(), 32, TColorArray(), [&](int Y) {
        Image.ScanLineToArgb(Y, row.data());
        for (QRgb& pixel : row)
            if (qAlpha(pixel) == 0) pixel = 0;
        return reinterpret_cast<const uint8_t*>(row.data());
    });
}
} // namespace

bool TPNGResourceItem::ContentIs(const QByteArray& Bytes)
{
    if (Bytes.isEmpty()) return false;
    if (HeldBytesAreRead(FData, Bytes, ComparedPngBytes)) return true;
    // Pixels decoded from those bytes, rows written since: those rows tell (bytes of 16 bits a sample are
    // compared by their samples below).
    if (PngHeaderBitDepth(Bytes) != 16)
        if (const std::optional<bool> rows = DecodedRowsAre(Bytes)) return *rows;
    // Bytes of 16 bits a sample (held or read) are compared at 16 bits: the pixels below keep only the high
    // byte of each sample, and a change of the low bits alone is a change. Pixels edited at 8 bits are
    // compared at what they hold. A big picture is not compared so: it stays a change.
    if (!FData.isEmpty() && (PngHeaderBitDepth(FData) == 16 || PngHeaderBitDepth(Bytes) == 16)) {
        if (int64_t(GetWidth()) * GetHeight() > ComparedPngPixels) return false;
        int64_t width = 0, height = 0;
        if (!PngHeaderSides(Bytes, width, height) || width * height > ComparedPngPixels) return false;
        return PngStoredSamples(FData) == PngStoredSamples(Bytes);
    }
    // Other bytes (a picture loaded from a file, encoded otherwise) or pixels: what they show is compared,
    // a big picture by a worker.
    if (int64_t(GetWidth()) * GetHeight() > ComparedPngPixels) return BigContentIs(Bytes);
    EnsureImage();
    if (FImage->Empty()) return false;
    // The bytes read are decoded once for the digest of their picture, not at each change.
    if (!FDigestAsRead.Of(Bytes)) {
        int64_t width = 0, height = 0;
        if (!PngHeaderSides(Bytes, width, height) || width * height > ComparedPngPixels) return false;
        TPngImage read;
        TBytesStream stream(Bytes);
        read.LoadFromStream(stream);
        FDigestAsRead = {Bytes, PngDigest(read)};
    }
    return PngDigest(*FImage) == FDigestAsRead.Digest;
}

namespace {
size_t DigestOfPng(const QByteArray& Bytes)
{
    TPngImage image;
    TBytesStream stream(Bytes);
    image.LoadFromStream(stream);
    return PngDigest(image);
}
} // namespace

bool TPNGResourceItem::BigContentIs(const QByteArray& Bytes)
{
    if (!FJudge) FJudge = std::make_unique<TPictureJudge>(this, [this] { ContentJudgedLater(); });
    return FJudge->IsSame(
        Bytes, ChangeCount(), [](const QByteArray& Read) { return DigestOfPng(Read); },
        [this]() -> TPictureJudge::TDigestWork {
            // The pixels held, or the bytes they are kept in, shared with the worker while it hashes them.
            if (!FNeedDecode && !FImage->Empty()) return [held = *FImage] { return PngDigest(held); };
            if (FData.isEmpty()) return {};
            return [data = FData] { return DigestOfPng(data); };
        },
        [this] { return ChangeCount(); });
}

void TPNGResourceItem::TakeBackContent(const QByteArray& Bytes)
{
    if (!TakeBackBytes(Bytes)) TCustomGraphicResourceItem::TakeBackContent(Bytes);
}

void TPNGResourceItem::TakeHead(const TPNGHead& Head)
{
    FKnownSize = static_cast<int>(FData.size());
    FHeaderWidth = Head.Width;
    FHeaderHeight = Head.Height;
    FHeaderTransparent = Head.Transparent;
    FHeaderPalette = Head.Palette;
    FHeaderBitDepth = Head.BitDepth;
    FHeaderColors = Head.Colors;
}

std::vector<QRgb> TPNGResourceItem::ShownRow(int Y) const
{
    std::vector<QRgb> row(size_t(std::max(FImage->Width(), 0)));
    FImage->ScanLineToArgb(Y, row.data());
    for (QRgb& pixel : row)
        if (qAlpha(pixel) == 0) pixel = 0;
    return row;
}

std::optional<bool> TPNGResourceItem::DecodedRowsAre(const QByteArray& Bytes) const
{
    if (FNeedDecode || !FRowsBefore.Valid || FImage->Empty() || !HeldBytesAreRead(FRowsBefore.Of, Bytes, ComparedPngBytes))
        return std::nullopt;
    for (const auto& [y, before] : FRowsBefore.Rows)
        if (ShownRow(y) != before) return false;
    return true;
}

void TPNGResourceItem::Edited()
{
    // Pixels changed otherwise than by rows written are no longer counted from the bytes they were.
    if (!FWritingRows) FRowsBefore = {};
    FData.clear();
    FNeedDecode = false;
    FCharge.Take(Module(), FImage->Width(), FImage->Height(), false, PNGWhat());
    // Edited pixels make room for other pictures too: the module's budget counts only what is held.
    FCharge.SetDroppable([this] { KeepEncodedAsData(); });
}

void TPNGResourceItem::SetImage(const TPngImage& Value)
{
    TUpdateGuard<TPNGResourceItem> batch(this);
    Reencode();
    *FImage = Value;
    Edited();
}

void TPNGResourceItem::SetWidth(int Value)
{
    if (Value == Width()) return;
    EnsureImage();
    TUpdateGuard<TPNGResourceItem> batch(this);
    // New columns are zero samples: transparent where the image has alpha, untouched alpha otherwise.
    Reencode();
    FImage->SetSize(Value, FImage->Height());
    Edited();
}

void TPNGResourceItem::SetHeight(int Value)
{
    if (Value == Height()) return;
    EnsureImage();
    TUpdateGuard<TPNGResourceItem> batch(this);
    Reencode();
    FImage->SetSize(FImage->Width(), Value);
    Edited();
}

void TPNGResourceItem::AssignBitmap(const TBitmap& Bitmap)
{
    TUpdateGuard<TPNGResourceItem> batch(this);
    const bool alpha = Bitmap.PixelFormat() == pf32bit;
    QImage image = Bitmap.ToQImage();
    if (alpha) {
        // The alpha bytes as they are, whatever the bitmap's alpha format says.
        for (int y = 0; y < Bitmap.Height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < Bitmap.Width(); ++x)
                line[x] = (line[x] & 0x00FFFFFFu) | (QRgb(Bitmap.PixelAlpha(x, y)) << 24);
        }
    }
    Reencode();
    // A palette image stays one when the picture's colours fit its palette (new ones appended).
    const bool palette = FNeedDecode ? FHeaderPalette : FImage->ColorType() == COLOR_PALETTE;
    bool kept = false;
    if (palette && Bitmap.Width() == GetWidth() && Bitmap.Height() == GetHeight()) {
        try {
            EnsureImage();
            const QImage argb = ConvertedImage(image, QImage::Format_ARGB32);
            kept = FImage->SetArgbRows(0, argb.height(), [&](int y) { return reinterpret_cast<const QRgb*>(argb.constScanLine(y)); });
        } catch (const Exception&) {
            // Bytes as read that cannot be decoded (damage, the budget) are replaced by the picture given.
        }
    }
    if (!kept) FImage->AssignImage(image, alpha);
    Edited();
}

bool TPNGResourceItem::SetImageRows(int Top, const QImage& Rows)
{
    if (Rows.format() != QImage::Format_ARGB32 || Rows.width() != GetWidth() || Top < 0 ||
        Top + int64_t(Rows.height()) > GetHeight())
        return false;
    try {
        EnsureImage();
    } catch (const Exception&) {
        return false;
    }
    const auto row = [&](int y) { return reinterpret_cast<const QRgb*>(Rows.constScanLine(y - Top)); };
    // The rows as they showed before their first write since the pixels were the bytes'.
    std::map<int, std::vector<QRgb>> before;
    if (FRowsBefore.Valid)
        for (int y = Top; y < Top + Rows.height(); ++y)
            if (!FRowsBefore.Rows.count(y)) before.emplace(y, ShownRow(y));
    if (!FImage->SetArgbRows(Top, Rows.height(), row)) {
        // Colours a full palette or a grey image cannot hold make it RGB (RGBA where it has transparency), as
        // the whole picture given would; a grey or RGB image's transparent colour is left to the whole picture.
        if (FImage->HasTransparentColor()) return false;
        TPngImage converted = *FImage;
        converted.ConvertToTrueColor(converted.TransparencyMode() != ptmNone);
        if (!converted.SetArgbRows(Top, Rows.height(), row)) return false;
        *FImage = std::move(converted);
    }
    FRowsBefore.Rows.merge(before);
    TUpdateGuard<TPNGResourceItem> batch(this);
    Reencode();
    const QScopedValueRollback<bool> writing(FWritingRows, true);
    Edited();
    return true;
}

TBitmap TPNGResourceItem::ToBitmap() const
{
    TBitmap bitmap = TBitmap::FromQImage(Image().ToQImage());
    if (FImage->TransparencyMode() == ptmNone && bitmap.PixelFormat() == pf32bit) bitmap.SetPixelFormat(pf24bit);
    return bitmap;
}

void TPNGResourceItem::Clear()
{
    TUpdateGuard<TPNGResourceItem> batch(this);
    ResetImage();
}

void TPNGResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    // Only the header is read here: the pixels wait until they are needed (EnsureImage).
    QByteArray data = Stream.ReadBytes(Size);
    if (data.size() < Size) throw EReadError(QStringLiteral("Stream read error"));
    const TPNGHead head = ReadPNGHead(data);
    TUpdateGuard<TPNGResourceItem> batch(this);
    FCharge.Release();
    FImage->CreateBlank(COLOR_RGBALPHA, 8, 1, 1);
    Reencode();
    FData = std::move(data);
    FNeedDecode = true;
    TakeHead(head);
}

void TPNGResourceItem::SaveToStream(TStream& Stream)
{
    if (!FData.isEmpty()) {
        Stream.WriteBuffer(FData.constData(), FData.size());
        return;
    }
    const QByteArray& bytes = Encoded(true);
    Stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TPNGResourceItem::InitializeNewItem()
{
    TUpdateGuard<TPNGResourceItem> batch(this);
    inherited::InitializeNewItem();
    ResetImage();
}

bool TPNGResourceItem::HasTransparency() const
{
    return FNeedDecode ? FHeaderTransparent : FImage->TransparencyMode() != ptmNone;
}

uint64_t TPNGResourceItem::GetColorCount() const
{
    // A palette image has the colours of its palette, however deep its indices.
    const bool palette = FNeedDecode ? FHeaderPalette : FImage->ColorType() == COLOR_PALETTE;
    const int colors = FNeedDecode ? FHeaderColors : int(FImage->Palette().size());
    return palette && colors > 0 ? uint64_t(colors) : TCustomGraphicResourceItem::GetColorCount();
}

QString TPNGResourceItem::GetDescription() const
{
    const bool palette = FNeedDecode ? FHeaderPalette : FImage->ColorType() == COLOR_PALETTE;
    if (!palette || (FNeedDecode ? FHeaderColors : int(FImage->Palette().size())) <= 0)
        return TCustomGraphicResourceItem::GetDescription();
    return Format(QStringLiteral("%dx%d, %d"), {Width(), Height(), int(GetColorCount())});
}

TColorDepth TPNGResourceItem::GetColorDepth() const
{
    // A palette image is as deep as its indices; the others are shown at 24 bits, or 32 with transparency.
    if (FNeedDecode ? FHeaderPalette : FImage->ColorType() == COLOR_PALETTE)
        return FNeedDecode ? FHeaderBitDepth : FImage->BitDepth();
    return HasTransparency() ? 32 : 24;
}

// A copy of the picture encoded on a worker: the item may change while the window answers.
struct TPngEncodeJob {
    TPngImage Image;
    QByteArray Bytes;
    std::exception_ptr Error;
    QSemaphore Done;
    // The item's changes when it started.
    uint64_t Generation = 0;
};

namespace {

// Below this many pixels a PNG encodes in well under the time a person notices: no worker.
constexpr int64_t EncodeOnWorkerPixels = int64_t(1) << 20;

QByteArray EncodePng(const TPngImage& Image)
{
    TMemoryStream data;
    Image.SaveToStream(data);
    return data.ToByteArray();
}

} // namespace

void TPNGResourceItem::Reencode()
{
    ++FGeneration;
    FEncoded.clear();
    FEncoding.reset();
}

namespace {
bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}
} // namespace

int TPNGResourceItem::GetSize() const
{
    if (!FData.isEmpty()) return FKnownSize = static_cast<int>(FData.size());
    if (!FEncoded.isEmpty()) return FKnownSize = static_cast<int>(FEncoded.size());
    // Asked while painting (the published Size): no events may be handed over from within, and a big
    // picture is not waited for either. The size before answers until the worker's bytes come (SizeKnown).
    if (OnWindowThread() && int64_t(FImage->Width()) * FImage->Height() >= EncodeOnWorkerPixels) {
        StartEncoding();
        return FKnownSize;
    }
    return FKnownSize = static_cast<int>(Encoded(false).size());
}

void TPNGResourceItem::StartEncoding() const
{
    if (FEncoding) return;
    auto job = std::make_shared<TPngEncodeJob>();
    job->Image = *FImage;
    job->Generation = FGeneration;
    FEncoding = job;
    PictureWorkers()->start([job] {
        YieldToTheWindow();
        try {
            job->Bytes = EncodePng(job->Image);
        } catch (...) {
            job->Error = std::current_exception();
        }
        job->Image = TPngImage();
        job->Done.release();
    });
    if (!OnWindowThread()) return;
    if (!FEncodingWatch) {
        auto* self = const_cast<TPNGResourceItem*>(this);
        FEncodingWatch = new QTimer(self);
        FEncodingWatch->setInterval(20);
        QObject::connect(FEncodingWatch, &QTimer::timeout, self, [self] { self->TakeFinishedEncoding(); });
    }
    FEncodingWatch->start();
}

void TPNGResourceItem::TakeFinishedEncoding()
{
    const std::shared_ptr<TPngEncodeJob> job = FEncoding;
    if (!job) {
        // Taken by a save that waited for it, or dropped by a change.
        FEncodingWatch->stop();
        GiveAskedRoom();
        if (!FEncoded.isEmpty() && FKnownSize != FEncoded.size()) {
            FKnownSize = static_cast<int>(FEncoded.size());
            Q_EMIT SizeKnown();
        }
        return;
    }
    if (!job->Done.tryAcquire(1, 0)) return;
    // Whoever else waits for the same encoding may take it too.
    job->Done.release();
    FEncodingWatch->stop();
    FEncoding.reset();
    // A failure is raised by the next encoding asked for (a save), not here.
    if (job->Error || job->Generation != FGeneration) {
        GiveAskedRoom();
        return;
    }
    FEncoded = job->Bytes;
    FKnownSize = static_cast<int>(FEncoded.size());
    GiveAskedRoom();
    Q_EMIT SizeKnown();
}

void TPNGResourceItem::GiveAskedRoom()
{
    // The pixels another picture waits for go as soon as their bytes are there; without the bytes, the
    // next ask for room encodes them again.
    if (FCharge.TakeDropLater()) KeepEncodedAsData();
}

const QByteArray& TPNGResourceItem::Encoded(bool Answer) const
{
    if (!FEncoded.isEmpty()) return FEncoded;
    if (!FEncoding && (!OnWindowThread() || int64_t(FImage->Width()) * FImage->Height() < EncodeOnWorkerPixels)) {
        FEncoded = EncodePng(*FImage);
        return FEncoded;
    }
    const uint64_t generation = FGeneration;
    StartEncoding();
    std::shared_ptr<TPngEncodeJob> job = FEncoding;
    do {
        if (Answer) AnswerWhileBusy();
    } while (!job->Done.tryAcquire(1, 10));
    // Whoever else waits for the same encoding (asked again while the window answered) may take it too.
    job->Done.release();
    if (FEncoding == job) FEncoding.reset();
    if (job->Error) std::rethrow_exception(job->Error);
    if (generation != FGeneration) {
        // The item changed while the window answered: these bytes are of the pixels before.
        FEncoded = Encoded(Answer);
        return FEncoded;
    }
    FEncoded = job->Bytes;
    return FEncoded;
}

void TPNGResourceItem::KeepEncodedAsData()
{
    if (FNeedDecode || !FData.isEmpty()) return;
    TPNGHead head;
    try {
        // An encoding done on a worker is taken now rather than by the item's timer.
        if (FEncoded.isEmpty() && FEncoding && FEncoding->Done.tryAcquire(1, 0)) {
            FEncoding->Done.release();
            if (!FEncoding->Error && FEncoding->Generation == FGeneration) FEncoded = FEncoding->Bytes;
            FEncoding.reset();
        }
        // Encoding a big picture here would hold the window: it waits for the worker's encoding.
        if (FEncoded.isEmpty() && (FEncoding || int64_t(FImage->Width()) * FImage->Height() >= EncodeOnWorkerPixels)) {
            StartEncoding();
            FCharge.DropLater();
            return;
        }
        head = ReadPNGHead(Encoded(false));
    } catch (const Exception&) {
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    FData = FEncoded;
    TakeHead(head);
    *FImage = TPngImage();
    FNeedDecode = true;
    FCharge.Release();
}

TResourceItemTransparencyMethod TPNGResourceItem::GetTransparencyMethod()
{
    return HasTransparency() ? rtmAlpha : rtmNone;
}

void TPNGResourceItem::GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                                  std::unique_ptr<TBitmap>& InverseMask)
{
    Mask.reset();
    InverseMask.reset();
    Bitmap = std::make_unique<TBitmap>(ToBitmap());
}

void TPNGResourceItem::SetBitmaps(const TBitmap& Bitmap, const TBitmap*, const TBitmap*) { AssignBitmap(Bitmap); }

void koResourceItemPNG_Initialize()
{
    TPNGResourceItem::ClassInfo()->Register(255);
    TPNGResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("png"), QStringLiteral("PNG images"), {fcLoad, fcSave}, 0);
}

void koResourceItemPNG_Finalize() { TPNGResourceItem::ClassInfo()->Unregister(); }
