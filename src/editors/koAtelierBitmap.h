// The editor of bitmaps, icon and cursor images and the other raster kinds: it hosts one bitmap editor,
// turns the item's image (with its masks) into the editor's 32-bit picture with alpha, and writes every
// committed edit back in the item's own depth, palette and masks.
#pragma once

#include "bitmapeditor/koBitmapEditor.h"
#include "kinds/koResourceItemImage.h"
#include "shell/koAtelier.h"

#include <memory>

class TFrameAtelierBitmap : public TCustomResourceItemEditor, public IBitmapEditorNotification {
    Q_OBJECT

public:
    explicit TFrameAtelierBitmap(QWidget* Parent = nullptr);
    ~TFrameAtelierBitmap() override;

    void SetResourceItem(TCustomResourceItem* Item) override;
    QString GetCaption() override;
    // A change made elsewhere reloads the image; the frame's own writes do not.
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    TBitmapEditor* Editor() const { return FEditor; }
    TResourceItemTransparencyMethod Transparency() const { return FTransparency; }
    TColor32 ColorTransparent() const { return FColorTransparent; }
    TColor32 ColorInverse() const { return FColorInverse; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    const TColorArray& Palette() const { return FPalette; }
    bool UsesPalette() const { return FUsesPalette; }

    // Reads the item into the editor; Reset also fits the zoom and starts the colour choice anew.
    void LoadFromItem(bool Reset);
    // Writes the editor's picture into the item in the item's own format.
    void SaveToItem();

    // @@colors-public@@

    static TColor32 ColorToColor32(TColor Color, int Alpha = 0xFF);
    static TColor Color32ToColor(TColor32 Color);

protected:
    void BitmapEditorNotification(IBitmapEditor*, uint8_t) override {}

private:
    void EditorChanged();
    // Colour image below 32 bits plus its masks into one 32-bit image with alpha.
    void MergeMasks(TBitmap& Bitmap, const TBitmap& Mask, const TBitmap* InverseMask) const;
    void MergeInverseMask(TBitmap& Bitmap, const TBitmap& InverseMask) const;
    void MasksFromAlpha(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const;
    void MasksFromChromaKey(const TBitmap& Source, TBitmap& Mask, TBitmap* InverseMask) const;
    // The picture in Format, every colour mapped to that format and (up to 8 bits) to the palette.
    TBitmap DeviceConversion(const TBitmap& Source, TPixelFormat Format) const;

    // @@colors-private@@
    TBitmapEditor* FEditor = nullptr;
    bool FSaving = false;
    TResourceItemTransparencyMethod FTransparency = rtmAlpha;
    TColor32 FColorTransparent = 0;
    TColor32 FColorInverse = 0;
    bool FSupportInverseMask = false;
    TPixelFormat FPixelFormat = pfDevice;
    bool FUsesPalette = false;
    TColorArray FPalette;
};

class TBitmapResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TBitmapResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    // Any raster image with at least one pixel.
    static bool Handles(TCustomResourceItem* ResourceItem);
    // Raw RT_BITMAP data, whatever its name.
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierBitmap_Initialize();
void koAtelierBitmap_Finalize();
