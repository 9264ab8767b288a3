#include "EditorPictureRead.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemPNG.h"
#include "platform/BinaryReader.h"
#include "platform/PixelCombine.h"
#include "platform/PngImage.h"
#include "views/koResourceViewGraphics.h"

#include <QHash>

#include <algorithm>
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

} // namespace

TEditorPicturePlan PlanEditorPicture(TCustomResourceItem* Item)
{
    TEditorPicturePlan plan;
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
    }
    TPngLook look;
    if (png.isEmpty() || !ReadPngLook(png, look)) return plan;
    // Palette images keep their palette in the editor; a transparent colour of 16-bit samples is matched
    // by the item's own decoding at 8 bits.
    if (look.ColorType == 3 || (look.BitDepth == 16 && look.TransparentColor)) return plan;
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
                       std::atomic<int>* Permille)
{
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
