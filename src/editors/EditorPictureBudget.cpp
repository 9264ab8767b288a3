/*
 * Measures pictures against limits before they are taken, and works on their colours.
 * CheckEditorPictureSize first checks an icon or cursor item's sides, then finds the item's budget
 * through ItemPictureBudget; when the picture is past the limit, it uses FittedPictureSize to
 * offer the largest size of the same shape. CountPictureColors and MapPictureToPalette each walk a
 * 32-bit picture's visible pixels once.
 */
#include "EditorPictureBudget.h"

#include "kinds/koResourceItemIconCursor.h"
#include "model/PictureBudget.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/Bitmap.h"
#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <vector>

QSize FittedPictureSize(int64_t Width, int64_t Height, int64_t Pixels)
{
    // A zero or negative side gives an empty size.
    if (Width <= 0 || Height <= 0) return {};
    // The square root of the area ratio scales both sides alike, capped at 1 so a picture never
    // grows; e.g. 4000 x 3000 into 1,000,000 pixels gives a scale of about 0.2887, so 1154 x 866,
    // 999,364 pixels, and the loop below does nothing.
    const double scale = std::min(1.0, std::sqrt(double(Pixels) / (double(Width) * double(Height))));
    int64_t w = std::max<int64_t>(1, int64_t(double(Width) * scale));
    int64_t h = std::max<int64_t>(1, int64_t(double(Height) * scale));
    // Rounding may leave a few pixels over: the longer side gives way.
    while (w * h > Pixels && (w > 1 || h > 1)) {
        if (w >= h)
            --w;
        else
            --h;
    }
    return QSize(int(std::min<int64_t>(w, INT32_MAX)), int(std::min<int64_t>(h, INT32_MAX)));
}

TPictureBudget* ItemPictureBudget(const TCustomResourceItem* Item)
{
    // An animation's frames are charged to the animation's module.
    while (Item && !Item->Module()) Item = Item->Parent();
    // The budget stays owned by the module; the pointer is only borrowed.
    return Item ? Item->Module()->PictureBudget().get() : nullptr;
}

void CheckEditorPictureSize(TCustomResourceItem* Item, int64_t Width, int64_t Height, const QString& What)
{
    // The side check for icons and cursors comes first and applies even when no budget is found.
    if (dynamic_cast<TCustomIconCursorResourceItem*>(Item)) {
        constexpr int Most = TCustomIconCursorResourceItem::MaxImageSide;
        if (Width > Most || Height > Most)
            throw EPictureBudget(Format(QStringLiteral("The %s of %d x %d pixels is not taken: an icon or cursor image "
                                                       "holds at most %d pixels a side."),
                                        {What, Width, Height, Most}));
    }
    const TPictureBudget* budget = ItemPictureBudget(Item);
    if (!budget) return;
    const int64_t limit = budget->Limit();
    if (PictureArea(Width, Height) <= limit) return;
    // E.g. a limit of 67,108,864 pixels shows as 256 MiB, since 67,108,864 / 262,144 = 256.
    const QSize fitted = FittedPictureSize(Width, Height, limit);
    // 32-bit pixels: 262,144 make a MiB.
    throw EPictureBudget(Format(QStringLiteral("The %s of %d x %d pixels is not taken: the module's pictures hold at "
                                               "most %d pixels (%d MiB decoded), and it alone would take %d (%d MiB). "
                                               "At most %d x %d pixels of its shape fit."),
                                {What, Width, Height, limit, limit / 262144, PictureArea(Width, Height),
                                 PictureArea(Width, Height) / 262144, fitted.width(), fitted.height()}));
}

// Two bitsets of 2^24 entries, about 2 MiB each, make lookup and de-duplication constant time
// whatever the picture holds.
TPictureColors CountPictureColors(const TBitmap32& Picture, const TColorArray& Palette)
{
    // One bit per 24-bit colour: the palette's, and those seen.
    std::vector<bool> inPalette(size_t(1) << 24), seen(size_t(1) << 24);
    for (const TColor colour : Palette) {
        const TColor rgb = ColorToRGB(colour);
        // Packs R, G and B into the same 24-bit index that a pixel's low 24 bits give below.
        inPalette[(uint32_t(GetRValue(rgb)) << 16) | (uint32_t(GetGValue(rgb)) << 8) | GetBValue(rgb)] = true;
    }
    TPictureColors colors;
    for (int y = 0; y < Picture.Height(); ++y) {
        const TColor32* row = Picture.ScanLine(y);
        for (int x = 0; x < Picture.Width(); ++x) {
            if ((row[x] >> 24) == 0) continue;
            const uint32_t rgb = row[x] & 0x00FFFFFFu;
            // A colour already seen is counted once, so All counts distinct colours.
            if (seen[rgb]) continue;
            seen[rgb] = true;
            ++colors.All;
            if (!inPalette[rgb]) ++colors.Missing;
        }
    }
    return colors;
}

void MapPictureToPalette(TBitmap32& Picture, const TColorArray& Palette)
{
    // An empty palette has no nearest entry, so the picture is left as it is.
    if (Palette.empty()) return;
    // The nearest entries of recent colours, direct-mapped: a fixed 512 KiB however many colours a photo has.
    struct TSlot {
        uint32_t Rgb = 0xFFFFFFFFu; // no 24-bit colour
        TColor32 Entry = 0;
    };
    std::vector<TSlot> nearest(size_t(1) << 16);
    for (int y = 0; y < Picture.Height(); ++y) {
        TColor32* row = Picture.ScanLine(y);
        for (int x = 0; x < Picture.Width(); ++x) {
            if ((row[x] >> 24) == 0) continue;
            const uint32_t rgb = row[x] & 0x00FFFFFFu;
            // The product wraps at 32 bits and its top 16 bits pick one of 65,536 slots; two
            // colours sharing a slot just overwrite each other, which costs a fresh search, never
            // a wrong colour.
            TSlot& slot = nearest[(rgb * 2654435761u) >> 16];
            if (slot.Rgb != rgb) {
                const TColor wanted = RGBColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
                const TColor entry = ColorToRGB(Palette[size_t(NearestPaletteIndex(Palette, wanted))]);
                slot = {rgb, (uint32_t(GetRValue(entry)) << 16) | (uint32_t(GetGValue(entry)) << 8) | GetBValue(entry)};
            }
            // The alpha bits are kept; only the colour bits take the entry's.
            row[x] = (row[x] & 0xFF000000u) | slot.Entry;
        }
    }
}
