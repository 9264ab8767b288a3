#include "koAtelierBitmap.h"

#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemIconCursor.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QVBoxLayout>

#include <cstring>

namespace {

TPixelFormat FormatOfBitCount(int BitCount)
{
    switch (BitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
    }
}

bool MaskBit(const TBitmap& Mask, int X, int Y)
{
    return (Mask.ScanLine(Y)[X >> 3] >> (7 - (X & 7))) & 1;
}

void SetMaskBit(TBitmap& Mask, int X, int Y, bool Value)
{
    uint8_t& byte = Mask.ScanLine(Y)[X >> 3];
    const uint8_t bit = uint8_t(0x80 >> (X & 7));
    byte = Value ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

// A 1-bit bitmap of the size, all bits clear, palette black and white.
TBitmap NewMask(int Width, int Height)
{
    TBitmap mask(Width, Height, pf1bit);
    mask.SetPalette({clBlack, clWhite});
    for (int y = 0; y < Height; ++y) std::memset(mask.ScanLine(y), 0, size_t(mask.RowSize()));
    return mask;
}

// The 32-bit pixel of a pf32bit bitmap as 0xAARRGGBB.
TColor32 Pixel32(const TBitmap& Bitmap, int X, int Y)
{
    TColor32 value;
    std::memcpy(&value, Bitmap.ScanLine(Y) + size_t(X) * 4, 4);
    return value;
}

void SetPixel32(TBitmap& Bitmap, int X, int Y, TColor32 Value)
{
    std::memcpy(Bitmap.ScanLine(Y) + size_t(X) * 4, &Value, 4);
}

// A 32-bit copy whose fully transparent pixels are 0.
TBitmap ClearedTransparent(const TBitmap& Source)
{
    TBitmap copy = Source;
    for (int y = 0; y < copy.Height(); ++y)
        for (int x = 0; x < copy.Width(); ++x)
            if ((Pixel32(copy, x, y) >> 24) == 0) SetPixel32(copy, x, y, 0);
    return copy;
}

} // namespace

TColor32 TFrameAtelierBitmap::ColorToColor32(TColor Color, int Alpha)
{
    const TColor rgb = ColorToRGB(Color);
    return Color32(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), Alpha);
}

TColor TFrameAtelierBitmap::Color32ToColor(TColor32 Color)
{
    return RGBColor(RedComponent(Color), GreenComponent(Color), BlueComponent(Color));
}

TFrameAtelierBitmap::TFrameAtelierBitmap(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TFrameAtelierBitmap::~TFrameAtelierBitmap()
{
    // @@colors-destroy@@
    if (FEditor) {
        FEditor->OnChanged = nullptr;
        FEditor->Unsubscribe(this);
        delete FEditor;
        FEditor = nullptr;
    }
}

QString TFrameAtelierBitmap::GetCaption()
{
    return tr("Image");
}

void TFrameAtelierBitmap::SetResourceItem(TCustomResourceItem* Item)
{
    TCustomResourceItemEditor::SetResourceItem(Item);
    if (!FEditor) {
        FEditor = new TBitmapEditor(this);
        layout()->addWidget(FEditor);
        FEditor->OnChanged = [this](TBitmapEditor*) { EditorChanged(); };
        // @@colors-init@@
    }
    LoadFromItem(true);
    FEditor->Subscribe(this);
    FEditor->show();
    FEditor->SetAnimateZoom(true);
}

void TFrameAtelierBitmap::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    if (Item && Item == ResourceItem() && Notification == rnChanged && !FSaving && FEditor) LoadFromItem(false);
}

void TFrameAtelierBitmap::EditorChanged()
{
    SaveToItem();
}

void TFrameAtelierBitmap::MergeMasks(TBitmap& Bitmap, const TBitmap& Mask, const TBitmap* InverseMask) const
{
    Bitmap.SetPixelFormat(pf32bit);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        for (int x = 0; x < Bitmap.Width(); ++x) {
            TColor32 pixel = Pixel32(Bitmap, x, y);
            if (MaskBit(Mask, x, y)) {
                if (InverseMask && MaskBit(*InverseMask, x, y)) pixel = FColorInverse;
                pixel |= 0xFF000000u;
            } else {
                pixel &= 0x00FFFFFFu;
            }
            SetPixel32(Bitmap, x, y, pixel);
        }
    }
    Bitmap.SetAlphaFormat(afDefined);
}

void TFrameAtelierBitmap::MergeInverseMask(TBitmap& Bitmap, const TBitmap& InverseMask) const
{
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x)
            if ((Pixel32(Bitmap, x, y) >> 24) == 0xFF && MaskBit(InverseMask, x, y))
                SetPixel32(Bitmap, x, y, FColorInverse | 0xFF000000u);
}

void TFrameAtelierBitmap::MasksFromAlpha(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const
{
    Mask = NewMask(Source.Width(), Source.Height());
    if (InverseMask) *InverseMask = NewMask(Source.Width(), Source.Height());
    const TColor32 inverse = FColorInverse | 0xFF000000u;
    for (int y = 0; y < Source.Height(); ++y) {
        for (int x = 0; x < Source.Width(); ++x) {
            const TColor32 pixel = Pixel32(Source, x, y);
            if ((pixel >> 24) == 0) continue;
            SetMaskBit(Mask, x, y, true);
            if (InverseMask && pixel == inverse) SetMaskBit(*InverseMask, x, y, true);
        }
    }
}

void TFrameAtelierBitmap::MasksFromChromaKey(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const
{
    Mask = NewMask(Source.Width(), Source.Height());
    if (InverseMask) *InverseMask = NewMask(Source.Width(), Source.Height());
    const TColor32 key = FColorTransparent | 0xFF000000u;
    const TColor32 inverse = FColorInverse | 0xFF000000u;
    for (int y = 0; y < Source.Height(); ++y) {
        for (int x = 0; x < Source.Width(); ++x) {
            const TColor32 pixel = Pixel32(Source, x, y);
            if ((pixel >> 24) == 0 || pixel == key) continue;
            SetMaskBit(Mask, x, y, true);
            if (InverseMask && pixel == inverse) SetMaskBit(*InverseMask, x, y, true);
        }
    }
}

TBitmap TFrameAtelierBitmap::DeviceConversion(const TBitmap& Source, TPixelFormat Format) const
{
    TBitmap target(Source.Width(), Source.Height(), Format);
    if (Format <= pf8bit && !FPalette.empty()) {
        TColorArray palette(FPalette.begin(), FPalette.begin() + std::min<size_t>(FPalette.size(), 256));
        target.SetPalette(palette);
    }
    // An exact palette colour always maps to itself; others take the nearest entry.
    target.CopyPixels(Source);
    return target;
}

void TFrameAtelierBitmap::LoadFromItem(bool Reset)
{
    TCustomResourceItem* item = ResourceItem();
    if (!item || !FEditor) return;
    auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(item);
    auto* hotspot = dynamic_cast<IGraphicHotspotResourceItem*>(item);
    auto* graphic = dynamic_cast<TCustomGraphicResourceItem*>(item);

    const TColor transparentDisplay = TCustomIconCursorResourceItem::TransparentDisplayColor();
    TResourceItemTransparencyMethod transparency = rtmNone;
    TColor32 colorTransparent = ColorToColor32(transparentDisplay) & 0x00FFFFFFu;
    if (transparent) {
        transparency = transparent->GetTransparencyMethod();
        if (transparency == rtmMask)
            colorTransparent = ColorToColor32(transparentDisplay) & 0x00FFFFFFu;
        else if (transparency == rtmChromaKey)
            colorTransparent = ColorToColor32(transparent->GetTransparentColor());
        else
            colorTransparent = 0;
    }
    const TColor32 colorInverse = ColorToColor32(TCustomIconCursorResourceItem::InverseDisplayColor());
    const bool supportInverse = transparent && transparent->GetSupportsInverseMask();

    // The picture first: when the item cannot give one, the editor keeps what it shows.
    std::unique_ptr<TBitmap> bitmap;
    TPixelFormat pixelFormat = pfDevice;
    FColorInverse = colorInverse;
    if (transparent) {
        std::unique_ptr<TBitmap> mask, inverseMask;
        transparent->GetBitmaps(bitmap, mask, inverseMask);
        if (!bitmap) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
        pixelFormat = FormatOfBitCount(bitmap->BitCount());
        if (mask && bitmap->BitCount() < 32)
            MergeMasks(*bitmap, *mask, inverseMask.get());
        else if (!mask && inverseMask && bitmap->BitCount() == 32)
            MergeInverseMask(*bitmap, *inverseMask);
    } else if (graphic) {
        bitmap = std::make_unique<TBitmap>();
        graphic->AssignTo(*bitmap);
        pixelFormat = graphic->PixelFormat();
    } else {
        bitmap = TCustomBitmapResourceItem::ItemToBitmap(item);
        if (!bitmap) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
        pixelFormat = FormatOfBitCount(bitmap->BitCount());
    }

    FTransparency = transparency;
    FColorTransparent = colorTransparent;
    FSupportInverseMask = supportInverse;
    FPixelFormat = pixelFormat;
    if (hotspot) {
        QPoint spot;
        hotspot->GetHotspot(spot);
        FEditor->SetHotSpot(spot);
    } else {
        FEditor->SetHotSpot({-1, -1});
    }

    const bool usedPalette = FUsesPalette;
    const TColorArray previousPalette = Reset ? TColorArray() : FPalette;
    FUsesPalette = false;
    FPalette.clear();
    if (auto* paletteItem = dynamic_cast<IGraphicPaletteResourceItem*>(item); paletteItem && paletteItem->GetUsesPalette()) {
        FUsesPalette = true;
        paletteItem->GetPalette(FPalette);
    }
    if (!FUsesPalette && FPixelFormat <= pf8bit && bitmap) {
        const TColorArray& own = bitmap->Palette();
        FPalette.assign(own.begin(), own.begin() + std::min<size_t>(own.size(), 256));
        FUsesPalette = !FPalette.empty();
    }

    FEditor->SetBitmap(*bitmap);
    FEditor->SetOpaqueMode(FTransparency != rtmAlpha);
    const TColor32 editorTransparent =
        FTransparency == rtmMask || FTransparency == rtmChromaKey ? FColorTransparent : 0x00FFFFFFu;
    FEditor->SetColorTransparent(editorTransparent);
    switch (FTransparency) {
    case rtmNone: FEditor->SetColorOpaque(0xFFFFFFFF); break;
    case rtmMask:
    case rtmChromaKey: FEditor->SetColorOpaque(editorTransparent); break;
    case rtmAlpha: FEditor->SetColorOpaque(0x00FFFFFF); break;
    }

    const bool paletteChanged = Reset || usedPalette != FUsesPalette || (FUsesPalette && previousPalette != FPalette);
    // @@colors-load@@
    Q_UNUSED(paletteChanged)
    if (Reset || FEditor->GetMagnification() <= 0) FEditor->SetMagnification(0);
}

void TFrameAtelierBitmap::SaveToItem()
{
    TCustomResourceItem* item = ResourceItem();
    if (!item || !FEditor) return;
    const TBitmap& edited = FEditor->Bitmap();
    if (edited.Empty()) return;
    ATELIER_ASSERT(edited.PixelFormat() == pf32bit);
    FSaving = true;
    TFinally done([this] { FSaving = false; });

    if (auto* hotspot = dynamic_cast<IGraphicHotspotResourceItem*>(item)) hotspot->SetHotspot(FEditor->GetHotSpot());

    if (auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(item)) {
        TBitmap colour;
        std::unique_ptr<TBitmap> mask, inverseMask;
        if (FPixelFormat == pf32bit) {
            colour = ClearedTransparent(edited);
        } else if (FTransparency == rtmNone || FTransparency == rtmAlpha) {
            // An alpha method below 32 bits has no mask to carry transparency: the picture is kept opaque.
            if (FPixelFormat == pfDevice || FPixelFormat == pfCustom) {
                colour = ClearedTransparent(edited);
            } else if (FPixelFormat > pf8bit) {
                colour = ClearedTransparent(edited);
                colour.SetPixelFormat(FPixelFormat);
            } else {
                colour = DeviceConversion(edited, FPixelFormat);
            }
        } else {
            colour = DeviceConversion(edited, FPixelFormat);
            mask = std::make_unique<TBitmap>();
            if (FSupportInverseMask) inverseMask = std::make_unique<TBitmap>();
            if (FTransparency == rtmMask)
                MasksFromAlpha(edited, *mask, inverseMask.get());
            else
                MasksFromChromaKey(edited, *mask, inverseMask.get());
            // Transparent pixels carry black in the colour image.
            for (int y = 0; y < colour.Height(); ++y)
                for (int x = 0; x < colour.Width(); ++x)
                    if (!MaskBit(*mask, x, y)) colour.SetPixel(x, y, clBlack);
        }
        transparent->SetBitmaps(colour, mask.get(), inverseMask.get());
    } else if (auto* graphic = dynamic_cast<TCustomGraphicResourceItem*>(item)) {
        const TPixelFormat format = graphic->PixelFormat();
        if (format == pf32bit) {
            graphic->Assign(edited);
        } else {
            TBitmap copy;
            if (format >= pf1bit && format <= pf8bit) {
                copy = DeviceConversion(edited, format);
            } else {
                copy = edited;
                copy.SetPixelFormat(pf24bit);
            }
            graphic->Assign(copy);
        }
    } else {
        // Raw bitmap data: the kind must take bitmaps at all.
        if (!item->ClassType()->Handles(TResourceIdent::FromOrdinal(RT_BITMAP), TResourceIdent(), nullptr))
            throw EInvalidOperation(Format(QStringLiteral("Unsupported ResourceItem type: %s"),
                                           {QString::fromLatin1(item->metaObject()->className())}));
        TBitmap copy = edited;
        if (FPixelFormat >= pf1bit && FPixelFormat <= pf8bit)
            copy = DeviceConversion(edited, FPixelFormat);
        else if (FPixelFormat != pf32bit && FPixelFormat != pfDevice && FPixelFormat != pfCustom)
            copy.SetPixelFormat(FPixelFormat);
        TMemoryStream file;
        copy.SaveToStream(file);
        file.SetPosition(14);
        item->LoadFromStream(file, file.Size() - 14);
    }

    if (auto* paletteItem = dynamic_cast<IGraphicPaletteResourceItem*>(item)) paletteItem->SetPalette(FPalette);
}

// --- Factory ---

bool TBitmapResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    auto* graphic = dynamic_cast<TCustomGraphicResourceItem*>(ResourceItem);
    return graphic && graphic->Width() >= 1 && graphic->Height() >= 1;
}

bool TBitmapResourceItemEditorFactory::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_BITMAP);
}

IResourceItemEditorPtr TBitmapResourceItemEditorFactory::CreateEditor()
{
    return std::make_shared<TFrameAtelierBitmap>();
}

void koAtelierBitmap_Initialize() { TBitmapResourceItemEditorFactory::ClassInfo()->Register(0); }

void koAtelierBitmap_Finalize() { TBitmapResourceItemEditorFactory::ClassInfo()->Unregister(); }
