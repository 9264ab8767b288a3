#pragma once

// The layered bitmap editor control: it owns the base image, the layer stack, the selection mask and
// the floating selection layer, runs the update cycle that turns edits into one notification and one
// flattened picture per user action, and exchanges its image with its host through a platform bitmap.

#include "koBitmapEditorAPI.h"
#include "koBitmapEditorLayers.h"
#include "koBitmapEditorMask.h"
#include "model/koGenerics.h"
#include "platform/Bitmap.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class IRecall;

class TBitmapEditor : public QWidget,
                      public IBitmapEditorLayerNotification,
                      public IBitmapEditorLayersNotification,
                      public IBitmapEditorMaskNotification,
                      public IBitmapEditorInternal,
                      public IBitmapEditor {
public:
    explicit TBitmapEditor(QWidget* AOwner = nullptr);
    ~TBitmapEditor() override;

    // IBitmapEditor
    TColor32 GetColorPrimary() override { return FColorPrimary; }
    void SetColorPrimary(TColor32 Value) override;
    TColor32 GetColorSecondary() override { return FColorSecondary; }
    void SetColorSecondary(TColor32 Value) override;
    TColor32 GetColorTransparent() override { return FColorTransparent; }
    TPixelFormat GetPixelFormat() override { return FPixelFormat; }
    void SetHotSpot(const QPoint& Value) override;
    QPoint GetHotSpot() override { return FHotSpot; }
    QString GetChangeAction() override { return FChangeAction; }
    IBitmapEditorMask* GetMask() override;
    TSelectionOperation GetSelectMode() override { return FSelectMode; }
    void SetSelectMode(TSelectionOperation Value) override { FSelectMode = Value; }
    IBitmapEditorLayers* GetLayers() override;
    QPoint GetImageSize() override { return {FImageWidth, FImageHeight}; }
    void SetImageSize(const QPoint& Value) override;
    TBitmap32& GetBuffer() override;
    TBitmap32& GetImageBitmap() override { return FImageBitmap; }
    void BeginUpdate() override;
    void Changed(const QString& Action) override;
    void EndUpdate(bool Commit = true) override;
    void BeginBusy(const QString& Msg) override;
    void Progress(const QString&, int, int) override {}
    void EndBusy() override;
    void Subscribe(IBitmapEditorNotification* Subscriber) override;
    void Unsubscribe(IBitmapEditorNotification* Subscriber) override;
    std::shared_ptr<IInterface> SetToolState(const QString& ID, std::shared_ptr<IInterface> State) override;
    std::shared_ptr<IInterface> GetToolState(const QString& ID) override;
    void SaveToBitmap32(TBitmap32& Bitmap, bool Opaque) override;
    void ResizeImage(int NewWidth, int NewHeight, int OffsetX, int OffsetY, TResizeAlignment Alignment) override;

    // IBitmapEditorInternal
    void SetBackgroundColor(TBackgroundColor Value) override;
    TBackgroundColor GetBackgroundColor() override { return FBackgroundColor; }
    void SetGrid(bool Value) override;
    bool GetGrid() override { return FGrid; }

    void LockUpdate() { ++FLockUpdateCount; }
    void UnlockUpdate();
    void LockFloat() { ++FLockFloatCount; }
    void UnlockFloat();
    bool Modified() const { return FChanged; }

    // The resource-facing image. Assigning it reloads the editor; every committed update writes the
    // flattened image back into it.
    const TBitmap& Bitmap() const { return FBitmap; }
    void SetBitmap(const TBitmap& Value);
    // Tells the editor that its Bitmap was changed in place by someone else.
    TBitmap& BitmapForUpdate() { return FBitmap; }
    void BitmapChanged();
    void ReloadBitmap();
    void SaveBitmap();
    void SaveToBitmap(TBitmap& Bitmap);
    // Gives every base-image pixel whose colour is OldColor's the colour of NewColor, keeping alphas.
    bool ReplaceColor(TColor32 OldColor, TColor32 NewColor);
    // Call after changing the base image's size or pixels directly.
    void ImageBitmapChanged();

    // The current layer: the lowest selected one unless set.
    IBitmapEditorLayer* Layer();
    void SetLayer(IBitmapEditorLayer* Value);
    TFloatingSelectionLayer* FloatingSelectionLayer() const { return FFloatingSelectionLayer.get(); }

    bool OpaqueMode() const { return FOpaque; }
    void SetOpaqueMode(bool Value) { FOpaque = Value; }
    TColor32 ColorOpaque() const { return FColorOpaque; }
    void SetColorOpaque(TColor32 Value) { FColorOpaque = Value; }
    void SetColorTransparent(TColor32 Value) { FColorTransparent = Value; }
    TColor32 ColorHotSpot() const { return FColorHotSpot; }
    void SetColorHotSpot(TColor32 Value);
    const TCheckerColors& CheckerColors() const { return FCheckerColors; }
    void SetCheckerColors(const TCheckerColors& Value);
    const std::vector<TColor32>& GridPatternMajor() const { return FGridStippleMajor; }
    const std::vector<TColor32>& GridPatternMinor() const { return FGridStippleMinor; }
    void SetGridPatternMajor(const std::vector<TColor32>& Value);
    void SetGridPatternMinor(const std::vector<TColor32>& Value);
    void CreateGridPatternMajor(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff);
    void CreateGridPatternMinor(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff);
    static std::vector<TColor32> CreateGridPattern(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff);
    // The view's margin around the image, in image pixels.
    int OverSize() const { return FOverSize; }

    // @@view-public@@
    // @@operation-public@@

    std::function<void(TBitmapEditor*)> OnChange;
    std::function<void(TBitmapEditor*)> OnChanged;
    std::function<void(TBitmapEditor*)> OnColorChanged;

    static TCheckerColors BackgroundCheckerColors(TBackgroundColor Value);

protected:
    // IBitmapEditorLayerNotification: the current layer's own news need nothing here.
    void LayerNotification(IBitmapEditorLayer*, uint8_t) override {}
    void LayersNotification(IBitmapEditorLayers* Layers, IBitmapEditorLayer* Layer, uint8_t Kind) override;
    void MaskNotification(IBitmapEditorMask* Mask, uint8_t Kind) override;

private:
    bool DoSetImageSize(int Width, int Height);
    QPoint GetResizeOffset(int OldWidth, int OldHeight, int NewWidth, int NewHeight, int OffsetX, int OffsetY,
                           TResizeAlignment Alignment) const;
    bool ResizeBitmap(TBitmap32& Bitmap, const QPoint& Offset);
    void Notify(uint8_t Kind);
    IBitmapEditorLayer* FirstSelectedLayer();
    // No selection can float until the view's mask layer carries one.
    bool SelectionFloats() const { return false; }
    void UnfloatSelection(bool) {}

    TBitmap FBitmap;
    TPixelFormat FPixelFormat = pfDevice;
    TBitmap32 FImageBitmap;
    int FImageWidth = 0;
    int FImageHeight = 0;
    int FOverSize = 2;
    std::unique_ptr<TBitmapEditorLayers> FLayers;
    TBitmapEditorLayer* FLayer = nullptr;
    std::unique_ptr<TFloatingSelectionLayer> FFloatingSelectionLayer;
    std::shared_ptr<TBitmapEditorMask> FMask;
    TSelectionOperation FSelectMode = soReplace;
    TColor32 FColorPrimary = 0xFF000000;
    TColor32 FColorSecondary = 0xFFFF0000;
    TColor32 FColorTransparent = 0x00FFFFFF;
    TColor32 FColorOpaque = 0;
    bool FOpaque = false;
    TColor32 FColorHotSpot = 0x0000FF00;
    QPoint FHotSpot{-1, -1};
    bool FGrid = false;
    std::vector<TColor32> FGridStippleMajor;
    std::vector<TColor32> FGridStippleMinor;
    TCheckerColors FCheckerColors{0xFFFFFFFF, 0xFFD0D0D0};
    TBackgroundColor FBackgroundColor = bcCustom;
    std::vector<std::pair<QString, std::shared_ptr<IInterface>>> FToolStateList;
    bool FChanged = false;
    QString FChangeAction;
    int FUpdateCount = 0;
    int FBusyCount = 0;
    std::shared_ptr<IRecall> FCursorRecall;
    int FLockUpdateCount = 0;
    int FLockFloatCount = 0;
    TWeakInterfaceList<IBitmapEditorNotification> FSubscriptions;
    bool FDestroying = false;
    // @@view-private@@
    // @@operation-private@@
};
