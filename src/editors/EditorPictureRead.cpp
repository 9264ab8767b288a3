#include "EditorPictureRead.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemPNG.h"
#include "platform/GifImage.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "platform/MappedFiles.h"
#include "platform/Streams.h"
#include "platform/PixelCombine.h"
#include "platform/PngImage.h"
#include "views/koResourceViewGraphics.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <vector>

namespace {

// The module whose budget an item is charged to: an animation's frames belong to it through the animation.
TCustomResourceModule* BudgetModuleOf(const TCustomResourceItem* Item)
{
    while (Item && !Item->Module()) Item = Item->Parent();
    return Item ? Item->Module() : nullptr;
}

// The colour type, depth and transparent colour of a PNG from its chunks before the pixels; false for bytes
// without a header chunk.
struct TPngLook {
    int ColorType = 0;
    int BitDepth = 0;
    bool TransparentColor = false;
};

bool ReadPngLook(const QByteArray& Png, TPngLook& Look)
{
    const TBinaryReader r(Png);
    if (!r.Has(0, 33) || Png.mid(12, 4) != "IHDR") return false;
    Look.BitDepth = r.U8(24);
    Look.ColorType = r.U8(25);
    for (int64_t at = 8; r.Has(at, 8);) {
        const QByteArray name = Png.mid(at + 4, 4);
        if (name == "IDAT" || name == "IEND") break;
        if (name == "tRNS") Look.TransparentColor = true;
        const uint32_t length = uint32_t(r.U8(at)) << 24 | uint32_t(r.U8(at + 1)) << 16 | uint32_t(r.U8(at + 2)) << 8 | r.U8(at + 3);
        at += 12 + int64_t(length);
    }
    return true;
}

// The GIF frame an item's editor shows: the frame itself, or a GIF image's first frame.
TGIFResourceItemFrame* ShownGifFrame(TCustomResourceItem* Item)
{
    if (auto* frame = dynamic_cast<TGIFResourceItemFrame*>(Item)) return frame;
    if (auto* gif = dynamic_cast<TGIFResourceItem*>(Item); gif && gif->FrameCount() > 0) return gif->Frame(0);
    return nullptr;
}

bool Cancelled(const std::atomic<bool>* Cancel) { return Cancel && Cancel->load(std::memory_order_relaxed); }

void SetPermille(std::atomic<int>* Permille, int Value)
{
    if (Permille) Permille->store(Value, std::memory_order_relaxed);
}

// The rows of a picture copied into the editor's pixels, From to 1000 per mille as they go; false when
// Cancel was seen. Row gives the 32-bit row Y as the editor holds it.
template <class TRow>
bool CopyRows(TBitmap32& Pixels, int Width, int Height, const std::atomic<bool>* Cancel, std::atomic<int>* Permille,
              int From, TRow Row)
{
    for (int y = 0; y < Height; ++y) {
        if ((y & 63) == 0) {
            if (Cancelled(Cancel)) return false;
            SetPermille(Permille, From + int(int64_t(1000 - From) * y / std::max(Height, 1)));
        }
        Row(y, Pixels.ScanLine(y), Width);
    }
    SetPermille(Permille, 1000);
    return true;
}

// A picture below 32 bits as the editor's SetBitmap shows it: through its colour table, opaque. ByRows: a
// palette bitmap item's rows go through the table straight into the pixels, with no whole 32-bit picture
// between (GIF frames' and palette PNGs' indices keep the road they had).
bool OpaquePixels(TBitmap&& Bitmap, TBitmap32& Pixels, const std::atomic<bool>* Cancel, std::atomic<int>* Permille,
                  int From, bool ByRows = false)
{
    Bitmap.SetTransparent(false);
    if (const int bits = Bitmap.BitCount(); ByRows && (bits == 1 || bits == 4 || bits == 8)) {
        // Palette rows go through the table straight into the editor's pixels: no whole 32-bit copy between.
        std::vector<TColor32> table;
        for (const TColor colour : Bitmap.Palette()) table.push_back(ColorToQRgb(colour) | 0xFF000000u);
        table.resize(size_t(1) << bits, 0xFF000000u);
        const TBitmap source = std::move(Bitmap);
        return CopyRows(Pixels, source.Width(), source.Height(), Cancel, Permille, From, [&](int Y, TColor32* Out, int Width) {
            const uint8_t* row = source.ScanLine(Y);
            if (bits == 8)
                for (int x = 0; x < Width; ++x) Out[x] = table[row[x]];
            else if (bits == 4)
                for (int x = 0; x < Width; ++x) Out[x] = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
            else
                for (int x = 0; x < Width; ++x) Out[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
        });
    }
    const QImage shown = Bitmap.ToQImage().convertToFormat(QImage::Format_ARGB32);
    Bitmap = TBitmap();
    if (Cancelled(Cancel)) return false;
    return CopyRows(Pixels, shown.width(), shown.height(), Cancel, Permille, From, [&](int Y, TColor32* Out, int Width) {
        const auto* in = reinterpret_cast<const TColor32*>(shown.constScanLine(Y));
        for (int x = 0; x < Width; ++x) Out[x] = in[x] | 0xFF000000u;
    });
}

// A decoded bitmap item's picture as the editor holds it: 32-bit pixels as they are (the editor takes
// them byte for byte), others through their colour table.
bool BitmapPixels(TBitmap&& Bitmap, TBitmap32& Pixels, const std::atomic<bool>* Cancel, std::atomic<int>* Permille,
                  int From)
{
    Pixels = TBitmap32(Bitmap.Width(), Bitmap.Height());
    if (Bitmap.PixelFormat() != pf32bit) return OpaquePixels(std::move(Bitmap), Pixels, Cancel, Permille, From, true);
    return CopyRows(Pixels, Bitmap.Width(), Bitmap.Height(), Cancel, Permille, From, [&](int Y, TColor32* Out, int Width) {
        std::memcpy(Out, Bitmap.ScanLine(Y), size_t(Width) * 4);
    });
}

// A 32-bit bitmap file of BI_RGB pixels: its rows are the editor's pixels byte for byte (as BitmapPixels
// takes them from its decoding), copied from where they lie with no decoding nor file copy between, so that
// reading a big one costs the editor's picture alone; a 24-bit one without a colour table the same way, each
// pixel made opaque as BitmapPixels makes a decoded one. Null, with nothing read, for any other file (and one
// the decoder refuses: it says why); else whether it was read (false: Cancel was seen). Bits: the depth read.
std::optional<bool> UncompressedPixels(const TBitmapFileParts& File, TBitmap32& Pixels, const std::atomic<bool>* Cancel,
                                       std::atomic<int>* Permille, int& Bits)
{
    const QByteArray first = File.Prefix(14 + 40);
    const TBinaryReader r(first);
    if (!r.Has(0, 14 + 40) || r.U16(0) != 0x4D42) return std::nullopt;
    const uint32_t headerSize = r.U32(14);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) return std::nullopt;
    Bits = r.U16(28);
    if (r.U16(26) != 1 || (Bits != 32 && !(Bits == 24 && r.U32(46) == 0)) || r.U32(30) != 0) return std::nullopt;
    const int32_t width = int32_t(r.U32(18)), signedHeight = int32_t(r.U32(22));
    if (width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN || int64_t(r.U32(46)) * 4 > File.Size()) return std::nullopt;
    try {
        // The decoder's checks of the headers and the size (the colour table a 32-bit file may carry is skipped).
        TBitmap::CheckFile(File.Prefix(14 + int64_t(headerSize) + int64_t(r.U32(46)) * 4));
    } catch (const Exception&) {
        return std::nullopt;
    }
    const int height = std::abs(signedHeight);
    // Where the decoder takes the pixels from: past the headers and colour table, or the file's offset past them.
    int64_t at = 14 + int64_t(headerSize) + int64_t(r.U32(46)) * 4;
    if (const int64_t offBits = r.U32(10); offBits >= at && offBits <= File.Size()) at = offBits;
    const int64_t stride = (int64_t(width) * Bits + 31) / 32 * 4;
    const uint8_t* pixels = File.At(at, stride * height);
    if (!pixels) return std::nullopt;
    Pixels = TBitmap32(width, height);
    return CopyRows(Pixels, width, height, Cancel, Permille, 0, [&](int Y, TColor32* Out, int Width) {
        const int64_t stored = signedHeight > 0 ? height - 1 - Y : Y;
        const uint8_t* in = pixels + stored * stride;
        if (Bits == 32) {
            std::memcpy(Out, in, size_t(Width) * 4);
        } else {
            for (int x = 0; x < Width; ++x, in += 3)
                Out[x] = 0xFF000000u | (TColor32(in[2]) << 16) | (TColor32(in[1]) << 8) | in[0];
        }
        // Rows mapped from the module's file are read once here: their pages go again, a band at a time,
        // so that the picture does not cost its bytes twice.
        if (Y % 64 == 63 || Y == height - 1) {
            const int64_t band = std::min<int64_t>(64, int64_t(Y % 64) + 1);
            const int64_t firstStored = signedHeight > 0 ? stored : stored - band + 1;
            ReleaseMappedPages(pixels + firstStored * stride, band * stride);
        }
    });
}

// A GIF frame's indices as the editor holds them: with a transparent index, the colour image widened to
// 32 bits and its key pixels made transparent, as its mask would be merged; else opaque.
bool IndexedPixels(const TBitmap& Indexed, int KeyIndex, TBitmap32& Pixels, const std::atomic<bool>* Cancel,
                   std::atomic<int>* Permille)
{
    Pixels = TBitmap32(Indexed.Width(), Indexed.Height());
    if (KeyIndex < 0) return OpaquePixels(TBitmap(Indexed), Pixels, Cancel, Permille, 300);
    TBitmap colour = Indexed;
    colour.SetPixelFormat(pf32bit);
    if (Cancelled(Cancel)) return false;
    SetPermille(Permille, 500);
    return CopyRows(Pixels, Indexed.Width(), Indexed.Height(), Cancel, Permille, 500, [&](int Y, TColor32* Out, int Width) {
        const uint8_t* index = Indexed.ScanLine(Y);
        std::memcpy(Out, colour.ScanLine(Y), size_t(Width) * 4);
        for (int x = 0; x < Width; ++x)
            Out[x] = index[x] == KeyIndex ? Out[x] & 0x00FFFFFFu : Out[x] | 0xFF000000u;
    });
}

} // namespace

TEditorPicturePlan PlanEditorPicture(TCustomResourceItem* Item)
{
    TEditorPicturePlan plan;
    if (auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(Item)) {
        // Only while it holds bytes as read (decoded or not): the pixels of an edit are the item's own, read
        // on the window's thread.
        QSize sides;
        TBitmapFileParts file = bitmapItem->FilePartsAsRead(&sides);
        if (file.IsEmpty() && bitmapItem->BytesAsRead().isEmpty() && bitmapItem->PixelsDecoded()) {
            // Edited pixels (an RLE bitmap's among them, which no bytes hold until encoded for a save).
            plan.Held = std::make_shared<const TBitmap>(bitmapItem->Bitmap());
            plan.Size = QSize(plan.Held->Width(), plan.Held->Height());
            plan.What = QStringLiteral("bitmap");
            return plan;
        }
        if (file.IsEmpty() || sides.width() <= 0 || sides.height() <= 0) return plan;
        plan.BitmapFile = std::move(file);
        plan.ItemBytes = bitmapItem->BytesAsRead();
        plan.Size = sides;
        plan.Module = BudgetModuleOf(Item);
        // What the item's own decoding calls it when the budget refuses it.
        plan.What = QStringLiteral("bitmap");
        return plan;
    }
    if (TGIFResourceItemFrame* frame = ShownGifFrame(Item)) {
        // The indices were charged with the image when the module was read: nothing more is charged.
        if (!frame->Frame() || frame->Width() <= 0 || frame->Height() <= 0) return plan;
        plan.Size = QSize(frame->Width(), frame->Height());
        plan.Format = pf8bit;
        plan.What = QStringLiteral("GIF image");
        if (PictureArea(plan.Size.width(), plan.Size.height()) < (int64_t(1) << 20)) return plan;
        auto copy = std::make_shared<TGIFImage>();
        frame->Frame()->CopyTo(*copy);
        copy->GlobalColorMap() = frame->Frame()->Image()->GlobalColorMap(); // the frame's map when it shares it
        plan.GifFrame = std::move(copy);
        plan.KeyIndex = frame->Transparent() ? frame->TransparentColorIndex() : -1;
        return plan;
    }
    QByteArray png;
    QString what;
    // Whether the item holds opaque pictures of this PNG at 24 bits: an icon its RGB images only (it decodes
    // grey ones with alpha), a PNG item every image without an alpha channel or a transparent colour.
    bool iconRule = false;
    if (auto* image = dynamic_cast<TCustomIconCursorResourceItem*>(Item)) {
        png = IconImagePngAsRead(image);
        what = image->GetImageType() == 1 ? QStringLiteral("icon image") : QStringLiteral("cursor image");
        iconRule = true;
    } else if (auto* pngItem = dynamic_cast<TPNGResourceItem*>(Item)) {
        png = pngItem->BytesAsRead();
        what = QStringLiteral("PNG image");
        if (png.isEmpty() && pngItem->PixelsDecoded()) {
            // Edited samples, whatever their colour type: the item shows them at 24 bits when opaque (ToBitmap).
            plan.HeldPng = std::make_shared<const TPngImage>(pngItem->Image());
            plan.Size = QSize(plan.HeldPng->Width(), plan.HeldPng->Height());
            plan.Format = plan.HeldPng->TransparencyMode() == ptmNone ? pf24bit : pf32bit;
            plan.What = what;
            return plan;
        }
    }
    TPngLook look;
    if (png.isEmpty() || !ReadPngLook(png, look)) return plan;
    // An icon's palette images keep their palette in the editor (a PNG item shows every image at 24 or 32
    // bits); a transparent colour of 16-bit samples is matched by the item's own decoding at 8 bits.
    if ((iconRule && look.ColorType == 3) || (look.BitDepth == 16 && look.TransparentColor)) return plan;
    int64_t width = 0, height = 0;
    if (!PngHeaderSides(png, width, height) || width <= 0 || height <= 0 || width > 65535 || height > 65535) return plan;
    plan.Png = png;
    plan.Size = QSize(int(width), int(height));
    const bool opaque = iconRule ? look.ColorType == 2 && !look.TransparentColor
                                 : look.ColorType != 4 && look.ColorType != 6 && !look.TransparentColor;
    plan.Format = opaque ? pf24bit : pf32bit;
    plan.Module = BudgetModuleOf(Item);
    plan.What = what;
    return plan;
}

bool ReadEditorPicture(const TEditorPicturePlan& Plan, TBitmap32& Pixels, const std::atomic<bool>* Cancel,
                       std::atomic<int>* Permille, TEditorPictureLook* Look)
{
    if (Plan.GifFrame) {
        const TBitmap indexed = Plan.GifFrame->Frames(0)->ToBitmap();
        if (Look) *Look = {8, indexed.Palette()};
        return IndexedPixels(indexed, Plan.KeyIndex, Pixels, Cancel, Permille);
    }
    if (Plan.Held) {
        if (Look) *Look = {Plan.Held->BitCount(), Plan.Held->Palette(), TBitmap()};
        TBitmap32 pixels;
        if (!BitmapPixels(TBitmap(*Plan.Held), pixels, Cancel, Permille, 0)) return false;
        Pixels = std::move(pixels);
        return true;
    }
    if (Plan.HeldPng) {
        const TPngImage& image = *Plan.HeldPng;
        const bool opaque = Plan.Format != pf32bit;
        TBitmap32 pixels(image.Width(), image.Height());
        const bool read = CopyRows(pixels, image.Width(), image.Height(), Cancel, Permille, 0, [&](int Y, TColor32* Out, int Width) {
            // An ARGB32 pixel is a 32-bit colour of the editor as it stands.
            static_assert(sizeof(TColor32) == sizeof(QRgb));
            image.ScanLineToArgb(Y, reinterpret_cast<QRgb*>(Out));
            if (opaque)
                for (int x = 0; x < Width; ++x) Out[x] |= 0xFF000000u;
        });
        if (!read) return false;
        Pixels = std::move(pixels);
        return true;
    }
    if (!Plan.BitmapFile.IsEmpty()) {
        int bits = 0;
        if (std::optional<bool> read = UncompressedPixels(Plan.BitmapFile, Pixels, Cancel, Permille, bits)) {
            if (Look) *Look = {bits, {}, TBitmap()};
            return *read;
        }
        // The item's own decoding (RLE runs walked whole), then the conversion its editor would make.
        TBitmap bitmap;
        bitmap.LoadFromBytes(Plan.BitmapFile.Joined());
        if (Cancelled(Cancel)) return false;
        SetPermille(Permille, 300);
        if (Look) *Look = {bitmap.BitCount(), bitmap.Palette(), bitmap.BitCount() <= 8 ? bitmap : TBitmap()};
        TBitmap32 pixels;
        if (!BitmapPixels(std::move(bitmap), pixels, Cancel, Permille, 300)) return false;
        Pixels = std::move(pixels);
        return true;
    }
    TBitmap32 pixels(Plan.Size.width(), Plan.Size.height());
    const bool opaque = Plan.Format != pf32bit;
    const size_t rowBytes = size_t(Plan.Size.width()) * sizeof(TColor32);
    const bool read = ReadPngShownRows(
        Plan.Png, Plan.Size,
        [&](int Y, const QRgb* Row) {
            TColor32* out = pixels.ScanLine(Y);
            // An ARGB32 pixel is a 32-bit colour of the editor as it stands.
            std::memcpy(out, Row, rowBytes);
            if (opaque)
                for (int x = 0; x < Plan.Size.width(); ++x) out[x] |= 0xFF000000u;
        },
        Cancel, Permille);
    if (!read) return false;
    Pixels = std::move(pixels);
    return true;
}

size_t FlatPictureDigest(const TEditorPicturePlan& Plan, const TBitmap32& Pixels, TPictureBands& Bands)
{
    const int width = Pixels.Width(), height = Pixels.Height();
    Bands.Reset(width, height);
    std::vector<TColor32> row(size_t(std::max(width, 0)));
    for (int y = 0; y < height; ++y) {
        // The layer drawn over the cleared base image, then finished as flattening finishes a row.
        std::fill(row.begin(), row.end(), TColor32(0));
        MergeLine(Pixels.ScanLine(y), row.data(), width, 0xFFFFu);
        TBitmapEditor::FinishFlatRow(row.data(), width, Plan.Opaque, Plan.ColorOpaque);
        Bands.HashRow(y, row.data());
    }
    return Bands.Digest(Plan.HotSpot);
}
