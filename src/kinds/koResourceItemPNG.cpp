#include "koResourceItemPNG.h"

#include "model/koResources.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>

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

// What a PNG's header says of its size, and whether it has transparency (an alpha channel, or a
// transparency chunk before the image data), read without inflating anything.
struct TPNGHead {
    int Width = 0;
    int Height = 0;
    bool Transparent = false;
    bool Palette = false;
};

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
    head.Transparent = colorType == 4 || colorType == 6;
    for (int64_t at = 33; !head.Transparent && at + 8 <= Data.size();) {
        const uint32_t length = U32BE(r, at, "The PNG chunk");
        const QByteArray type = r.Bytes(at + 4, 4);
        if (type == "IDAT" || type == "IEND") break;
        head.Transparent = type == "tRNS";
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
    FSize = -1;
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
    FNeedDecode = false;
    // Unchanged, the pixels can be decoded again: they make room for other pictures when needed.
    FCharge.SetDroppable([this] {
        *FImage = TPngImage();
        FNeedDecode = true;
        FCharge.Release();
    });
}

void TPNGResourceItem::Edited()
{
    FData.clear();
    FNeedDecode = false;
    FCharge.Take(Module(), FImage->Width(), FImage->Height(), false, PNGWhat());
}

void TPNGResourceItem::SetImage(const TPngImage& Value)
{
    TUpdateGuard<TPNGResourceItem> batch(this);
    FSize = -1;
    *FImage = Value;
    Edited();
}

void TPNGResourceItem::SetWidth(int Value)
{
    if (Value == Width()) return;
    EnsureImage();
    TUpdateGuard<TPNGResourceItem> batch(this);
    // New columns are zero samples: transparent where the image has alpha, untouched alpha otherwise.
    FSize = -1;
    FImage->SetSize(Value, FImage->Height());
    Edited();
}

void TPNGResourceItem::SetHeight(int Value)
{
    if (Value == Height()) return;
    EnsureImage();
    TUpdateGuard<TPNGResourceItem> batch(this);
    FSize = -1;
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
    FSize = -1;
    // A palette image stays one when the picture is in its colours.
    const bool palette = FNeedDecode ? FHeaderPalette : FImage->ColorType() == COLOR_PALETTE;
    bool kept = false;
    if (palette && Bitmap.Width() == GetWidth() && Bitmap.Height() == GetHeight()) {
        try {
            EnsureImage();
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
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
    if (!FImage->SetArgbRows(Top, Rows.height(), row)) {
        // Colours a palette or grey image cannot hold make it RGB (RGBA where it has transparency), as the
        // whole picture given would; a grey or RGB image's transparent colour is left to the whole picture.
        if (FImage->HasTransparentColor()) return false;
        TPngImage converted = *FImage;
        converted.ConvertToTrueColor(converted.TransparencyMode() != ptmNone);
        if (!converted.SetArgbRows(Top, Rows.height(), row)) return false;
        *FImage = std::move(converted);
    }
    TUpdateGuard<TPNGResourceItem> batch(this);
    FSize = -1;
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
    FSize = -1;
    FData = std::move(data);
    FNeedDecode = true;
    FHeaderWidth = head.Width;
    FHeaderHeight = head.Height;
    FHeaderTransparent = head.Transparent;
    FHeaderPalette = head.Palette;
}

void TPNGResourceItem::SaveToStream(TStream& Stream)
{
    if (!FData.isEmpty()) {
        Stream.WriteBuffer(FData.constData(), FData.size());
        return;
    }
    FImage->SaveToStream(Stream);
}

void TPNGResourceItem::InitializeNewItem()
{
    TUpdateGuard<TPNGResourceItem> batch(this);
    inherited::InitializeNewItem();
    ResetImage();
}

TColorDepth TPNGResourceItem::GetColorDepth() const
{
    const bool transparent = FNeedDecode ? FHeaderTransparent : FImage->TransparencyMode() != ptmNone;
    return transparent ? 32 : 24;
}

int TPNGResourceItem::GetSize() const
{
    if (!FData.isEmpty()) return static_cast<int>(FData.size());
    if (FSize < 0) {
        TMemoryStream data;
        FImage->SaveToStream(data);
        FSize = static_cast<int>(data.Size());
    }
    return FSize;
}

TResourceItemTransparencyMethod TPNGResourceItem::GetTransparencyMethod()
{
    return ColorDepth() == 32 ? rtmAlpha : rtmNone;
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
