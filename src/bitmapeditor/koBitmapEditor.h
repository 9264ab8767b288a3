#pragma once

// The layered bitmap editor control: it owns the base image, the layer stack, the selection mask and
// the floating selection layer, runs the update cycle that turns edits into one notification and one
// flattened picture per user action, and exchanges its image with its host through a platform bitmap.

#include "koBitmapEditorAPI.h"
#include "koBitmapEditorBackup.h"
#include "koBitmapEditorLayers.h"
#include "koBitmapEditorMask.h"
#include "koBitmapEditorOverlays.h"
#include "koBitmapEditorView.h"
#include "model/koGenerics.h"
#include "platform/Bitmap.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IRecall;
class TBitmapEditorLayersUndoProvider;
class TLayerStripFile;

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
    bool Modified() const { return FChanged; }

    // The resource-facing image. Assigning it reloads the editor; every committed update flattens the
    // image into it, or, where the owner does not keep it (SetKeepBitmap(false)), lets the old one go and
    // makes it from the current pixels when next asked for: a big picture is not held once more for
    // every commit nobody reads.
    const TBitmap& Bitmap() const;
    bool KeepBitmap() const { return FKeepBitmap; }
    void SetKeepBitmap(bool Value) { FKeepBitmap = Value; }
    void SetBitmap(const TBitmap& Value);
    // Reloads the editor with Pixels (ARGB, straight alpha) as the picture, taking their memory: the
    // picture as SetBitmap would load a bitmap of Format holding those pixels, without a copy of it. The
    // resource-facing image is made from the layers when next asked for.
    void TakePixels(TBitmap32&& Pixels, TPixelFormat Format);
    // Tells the editor that its Bitmap was changed in place by someone else.
    TBitmap& BitmapForUpdate();
    void BitmapChanged();
    void ReloadBitmap();
    // Makes the flattened image now.
    void SaveBitmap();
    // Lets the flattened image go until it is next asked for.
    void ReleaseBitmap();
    // Held: outside opaque mode, fully transparent pixels keep the colours they hold (a picture written back
    // keeps the bytes of pixels nobody touched) instead of transparent black turning transparent white.
    void SaveToBitmap(TBitmap& Bitmap, bool Held = false);
    // The flattened picture's rows from Top on, as many as Rows is high (Rows takes the image's width):
    // the rows SaveToBitmap makes, a band at a time, so a reader of the whole picture needs no copy of it.
    void SaveRowsToBitmap32(int Top, int Count, TBitmap32& Rows, bool Held = false);
    // Gives every pixel of the base image, of every layer and of a floating selection whose colour is
    // OldColor's the colour of NewColor, keeping alphas.
    bool ReplaceColor(TColor32 OldColor, TColor32 NewColor);
    // Call after changing the base image's size or pixels directly.
    void ImageBitmapChanged();
    // What of the flattened picture changed since the last call: the image rows Top up to Bottom (none when
    // equal), or false when anything may have (the picture replaced, layers added, removed, moved or
    // altered, pixels changed unannounced, a selection floating). Whoever keeps a copy of the picture
    // copies those rows only.
    bool TakePictureChanges(int& Top, int& Bottom);
    void PictureChanged()
    {
        FPictureChangedAll = true;
        FPictureNoted = true;
    }
    void PictureChanged(const QRect& Area)
    {
        // With a margin: a tool's report of what it drew may be a pixel short.
        FPictureChanged |= Area.adjusted(-1, -1, 1, 1);
        FPictureNoted = true;
    }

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

    // --- The view: zoom, input and cursors ---
    // Repaints the control and its view.
    void Invalidate();
    // Repaints what changed since the view was last told: the reported pixels, or everything.
    void InvalidateChanges();
    // The composed layers must be composed again at the next paint.
    void LayersChanged()
    {
        FLayerBufferValid = QRect();
        FLayerBufferStale = QRect();
        FDamageAll = true;
    }
    // Only Area (image pixels) of the composed layers is out of date.
    void LayersChanged(const QRect& Area)
    {
        FLayerBufferStale |= Area;
        FDamage |= Area;
    }
    TImgView32Ex* Image() const { return FImage; }
    float GetMagnification() override;
    void SetMagnification(float Value) override;
    TCursor RegisterCursor(const QString& Name) override;
    void SetToolCursor(TCursor NewCursor) override;
    void SetToolVectorCursor(const TArrayOfFixedPoint& Polygon, int HotspotX, int HotspotY, TColor32 Color,
                             const std::vector<TColor32>& OutlinePattern) override;
    void Zoom(float Magnification, const QPoint& Pivot) override;
    void Zoom(int Steps) override;
    void Zoom(const TFloatPoint& Pivot, int Steps);
    // The magnification Steps entries along the zoom-step table from the current one; 0 for fit mode.
    float StepsToMaginification(int Steps);
    void UpdateToolCursor();
    void SetCursorActive(bool Value);
    bool AnimateZoom() const { return FAnimateZoom; }
    void SetAnimateZoom(bool Value) { FAnimateZoom = Value; }
    // Shows the renderer's statistics in a tool window.
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value);
    // The editor control's own cursor, shown when the tool has none.
    TCursor ControlCursor() const { return FControlCursor; }
    void SetControlCursor(TCursor Value);
    bool AutoScale() const { return FAutoScale; }
    // Paints the view pixels inside Clip into Buffer (the viewport's size), as the view does.
    void RenderView(TBitmap32& Buffer, const QRect& Clip);
    void ResizeTimerTimer();
    // The clock of the zoom animation, in milliseconds, and its wait between frames.
    struct TZoomClock {
        std::function<uint32_t()> Now;
        std::function<void(uint32_t Ms)> Sleep;
    };
    void SetZoomClock(TZoomClock Value) { FZoomClock = std::move(Value); }
    TMaskLayer* MaskLayer() const { return FMaskLayer; }
    TSelectionLayer* SelectionLayer() const { return FSelectionLayer; }
    TGridLayer* GridLayer() const { return FGridLayer; }
    THotSpotLayer* HotSpotLayer() const { return FHotSpotLayer; }
    // Null until the first vector cursor.
    TCursorLayer* CursorLayer() const { return FCursorLayer; }
    std::shared_ptr<IUndoProvider> SelectionUndoProvider() const { return FSelectionUndoProvider; }
    // Tools, operations and the floating selection.
    std::shared_ptr<IBitmapEditorTool> PushTool(std::shared_ptr<IBitmapEditorTool> NewTool) override;
    std::shared_ptr<IBitmapEditorTool> PopTool() override;
    void RestoreBackup() override;
    void BeginOperation(TBitmap32& Buffer, TShiftState Shift, const QPoint& Pos) override;
    void ContinueOperation(TShiftState Shift, const QPoint& Pos) override;
    void EndOperation(bool Complete) override;
    const TArrayOfFixedPoint& GetSelection() override { return FSelection; }
    void SetSelection(const TArrayOfFixedPoint& Value) override;
    bool GetSelectionCopy(TArrayOfFixedPoint& Selection) override;
    void BeginSelection() override;
    void EndSelection(TSelectionOperation Operation) override;
    void ApplySelection(TSelectionOperation Operation) override;
    IBitmapEditorFloatingSelection* FloatSelection(TFloatSelectionAction Action) override;
    void UnfloatSelection(bool Apply) override;
    IBitmapEditorFloatingSelection* GetFloatingSelection() override;
    void LockFloat() override { ++FLockFloatCount; }
    void UnlockFloat() override;
    void FloatBitmap(int X, int Y, const TBitmap32& Bitmap, bool ClearMask) override;

    void AddTool(std::shared_ptr<IBitmapEditorTool> NewTool, const QString& Ident);
    std::shared_ptr<IBitmapEditorTool> ToolByIdent(const QString& Ident) const;
    QString IdentByTool(const IBitmapEditorTool* Tool) const;
    // False when OnToolChange refused (and ForceChange was not given) or the new tool's Activate did.
    bool ChangeCurrentTool(std::shared_ptr<IBitmapEditorTool> NewTool, bool ForceChange);
    const std::shared_ptr<IBitmapEditorTool>& Tool() const { return FTool; }
    void SetTool(std::shared_ptr<IBitmapEditorTool> Value);
    // The tool whose operation is running; null when none runs.
    const std::shared_ptr<IBitmapEditorTool>& ActiveTool() const { return FActiveTool; }
    bool HasSelection() const { return !FSelection.empty(); }
    void ClearSelection();
    bool GetIsFloating() const;

    // Undo participants and the layer file.
    std::shared_ptr<IUndoProviders> UndoProviders() override { return FUndoProviders; }
    // The bytes of layer pixels the undo history keeps apart from its states (each band of rows once).
    int64_t UndoPixelBytes() const;
    // The file the history keeps layer bands in: a worker reading a picture puts its bands there
    // (TLayerStripFile::PutBands), and TakeLayerStrips gives their offsets to the one layer holding that
    // picture, so that the state before the first change costs no pass over it. False, with nothing
    // changed, for another file or a picture of another size or of more layers.
    std::shared_ptr<TLayerStripFile> UndoStrips() const;
    bool TakeLayerStrips(const std::shared_ptr<TLayerStripFile>& Strips, std::vector<int64_t> Offsets);
    // What the running operation would give back on cancel.
    const TOperationBackup& OperationBackup() const { return FBackup; }
    void SaveToStream(TStream& Stream) override;
    void LoadFromStream(TStream& Stream) override;

    // AllowChange starts true; setting it false refuses the change.
    std::function<void(TBitmapEditor*, IBitmapEditorTool* OldTool, IBitmapEditorTool* NewTool, bool& AllowChange)>
        OnToolChange;
    std::function<void(TBitmapEditor*, IBitmapEditorTool* OldTool, IBitmapEditorTool* NewTool)> OnToolChanged;

    std::function<void(TBitmapEditor*)> OnChange;
    std::function<void(TBitmapEditor*)> OnChanged;
    std::function<void(TBitmapEditor*)> OnColorChanged;
    // Keys pressed on the editor or its view, before the tool sees them; Handled keeps them from the tool.
    std::function<void(TBitmapEditor*, QKeyEvent* Event, bool& Handled)> OnKeyDown;
    // A picture of Width x Height about to come in (a file, the clipboard, a drop, a new size), measured
    // from its header before it is decoded or made: raises to refuse it (the frame of an item refuses what
    // its module's picture budget cannot hold). What names where it comes from.
    std::function<void(int64_t Width, int64_t Height, const QString& What)> OnCheckPictureSize;
    // The same picture once decoded, before it changes anything: raises EAbort to leave it out, or changes
    // it into what will be kept of it (the frame of a palette bitmap asks before it keeps only the
    // palette's colours of it, and then gives the picture those colours, so it shows as it is kept).
    std::function<void(TBitmap32& Picture)> OnCheckPictureColors;
    // A big picture coming in (a file opened into the editor) decoded off the window's thread: Read runs on
    // a worker (Cancel asks it to stop, Permille shows how far it is), then Done on the window's thread
    // unless the reading was stopped; Read's exception is raised there instead. False when it cannot be
    // read so now: the caller reads it in place. Set by the frame that shows the progress and takes Esc.
    using TIncomingRead = std::function<void(const std::atomic<bool>* Cancel, std::atomic<int>* Permille)>;
    std::function<bool(TIncomingRead Read, std::function<void()> Done)> OnReadIncoming;

    static TCheckerColors BackgroundCheckerColors(TBackgroundColor Value);

protected:
    // IBitmapEditorLayerNotification: the current layer's own news need nothing here.
    void LayerNotification(IBitmapEditorLayer*, uint8_t) override {}
    void LayersNotification(IBitmapEditorLayers* Layers, IBitmapEditorLayer* Layer, uint8_t Kind) override;
    void MaskNotification(IBitmapEditorMask* Mask, uint8_t Kind) override;

private:
    // The post-processing of a flattened row (Opaque: over white, transparent to ColorOpaque; else
    // transparent black to transparent white).
    void FinishFlatRow(TColor32* Row, int Width, bool Opaque) const;
public:
    // The same for an editor in the given opaque colour, from any thread: what flattening does to a row
    // once the layers are drawn.
    static void FinishFlatRow(TColor32* Row, int Width, bool Opaque, TColor32 ColorOpaque);
private:
    bool DoSetImageSize(int Width, int Height);
    // Names the open update without marking it changed: lifting a selection leaves the picture as it was,
    // so alone it records no step, while a change made in the same update keeps the name.
    void NameChange(const QString& Action);
    QPoint GetResizeOffset(int OldWidth, int OldHeight, int NewWidth, int NewHeight, int OffsetX, int OffsetY,
                           TResizeAlignment Alignment) const;
    bool ResizeBitmap(TBitmap32& Bitmap, const QPoint& Offset);
    void Notify(uint8_t Kind);
    IBitmapEditorLayer* FirstSelectedLayer();

    // Made again from the layers when FBitmapStale.
    mutable TBitmap FBitmap;
    mutable bool FBitmapStale = false;
    bool FKeepBitmap = true;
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
    // The picture's changes since TakePictureChanges; FPictureNoted: some change was reported in the
    // open update (a change committed with none reported was made unannounced).
    QRect FPictureChanged;
    bool FPictureChangedAll = true;
    bool FPictureNoted = false;
    QString FChangeAction;
    // The open update was named by NameChange, which a later change keeps.
    bool FChangeNamed = false;
    int FUpdateCount = 0;
    int FBusyCount = 0;
    std::shared_ptr<IRecall> FCursorRecall;
    int FLockUpdateCount = 0;
    int FLockFloatCount = 0;
    TWeakInterfaceList<IBitmapEditorNotification> FSubscriptions;
    bool FDestroying = false;
    // Input reaching the control itself (the view hands its own on).
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    // The view's stages, zoom and input.
    void DoZoom(TFloatPoint Pivot, bool UsePivot, float Magnification, bool Animate);
    void ZoomTo(bool Animate, float Magnification);
    void ApplyScale(float Scale);
    void AnimateScale(uint32_t Duration, uint32_t Step, bool EaseIn, bool EaseOut, float Target, float Start);
    void ImagePaintStage(TBitmap32& Buffer, const QRect& Clip, int StageNum);
    void PaintBackdrop(TBitmap32& Buffer, const QRect& Clip);
    void PaintLayers(TBitmap32& Buffer, const QRect& Clip);
    void ImageMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageMouseMove(TShiftState Shift, int X, int Y);
    void ImageMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageKeyDown(QKeyEvent* Event);
    void ImageKeyUp(QKeyEvent* Event);
    void RefreshToolMouse(TShiftState Shift);
    // Wheel movement at a view pixel.
    void ImageMouseWheel(const QPoint& ViewPos, int Delta);
    // The image pixel (or, for a snapping tool, the nearest pixel corner) under a view pixel.
    QPoint ToolPos(int X, int Y);
    void UpdateCursorLayer();
    void UpdateDebugForm(uint32_t Paints, int64_t Ticks);

    TImgView32Ex* FImage = nullptr;
    TMaskLayer* FMaskLayer = nullptr;
    TSelectionLayer* FSelectionLayer = nullptr;
    TGridLayer* FGridLayer = nullptr;
    THotSpotLayer* FHotSpotLayer = nullptr;
    TCursorLayer* FCursorLayer = nullptr;
    std::shared_ptr<IUndoProvider> FSelectionUndoProvider;
    std::unique_ptr<TBitmap32> FLayerBuffer;
    // The part of the layer buffer (image pixels) that was composed, less FLayerBufferStale, holds the
    // layers as they are now.
    QRect FLayerBufferValid;
    QRect FLayerBufferStale;
    // What changed since the view was last told (image pixels), or anything.
    QRect FDamage;
    bool FDamageAll = false;
    // Any news of the stack or its layers makes the composed layers stale: where a layer's pixels
    // changed, or everywhere.
    struct TLayersWatcher : IBitmapEditorLayersNotification {
        TBitmapEditor* Editor = nullptr;
        void LayersNotification(IBitmapEditorLayers*, IBitmapEditorLayer* Layer, uint8_t Kind) override;
    };
    TLayersWatcher FLayersWatcher;
    std::unique_ptr<TBitmap32> FDropShadow;
    bool FAutoScale = false;
    bool FHasZoomed = false;
    bool FAnimateZoom = false;
    std::unique_ptr<QTimer> FResizeTimer;
    bool FCursorActive = false;
    bool FCursorVisible = false;
    TCursor FControlCursor = crDefault;
    bool FDebug = false;
    std::unique_ptr<QWidget> FDebugForm;
    // Wheel movement not yet worth a whole zoom step.
    int FWheelDelta = 0;
    // The zoom under way: its pivot in image pixels and the magnification asked for.
    TFloatPoint FZoomPivot;
    bool FZoomUsePivot = false;
    float FZoomRequest = 0;
    TZoomClock FZoomClock;
    void SetActiveTool(std::shared_ptr<IBitmapEditorTool> Tool);
    void BeginBackup(TBitmap32& Buffer);
    void CancelBackup();
    void CommitBackup();
    // Closes a running operation after the tool answered cancel or done (or raised).
    void FinishOperation(TToolActionResult State);
    TBitmap32& FloatingBitmap() { return FFloatingSelectionLayer->GetBitmap(); }

    std::vector<std::pair<std::shared_ptr<IBitmapEditorTool>, QString>> FTools;
    std::shared_ptr<IBitmapEditorTool> FTool;
    std::shared_ptr<IBitmapEditorTool> FActiveTool;
    std::shared_ptr<IBitmapEditorTool> FToolStack;
    TBitmap32* FToolBuffer = nullptr;
    QPoint FToolOffset;
    QPoint FLastToolPos;
    TShiftState FLastToolShift;
    TShiftState FMouseShift;
    // The button whose press runs the operation; other buttons pressed or released meanwhile do nothing.
    TMouseButton FOperationButton = mbLeft;
    bool FToolFloatLocked = false;
    TOperationBackup FBackup;
    TArrayOfFixedPoint FSelection;
    // Registered in a fixed order: the order is each provider's record index in the snapshots.
    void CreateUndoProviders();
    std::shared_ptr<IUndoProviders> FUndoProviders;
    // Owned by FUndoProviders.
    TBitmapEditorLayersUndoProvider* FLayersUndoProvider = nullptr;
};

// Raises what the editor refuses of a picture of Width x Height coming in (OnCheckPictureSize), before
// it is decoded or made; editors of other kinds take any size.
void CheckIncomingPictureSize(IBitmapEditor* Editor, int64_t Width, int64_t Height, const QString& What);
// Raises what the editor refuses of a decoded picture coming in, or changes it into what the editor will
// keep of it (OnCheckPictureColors).
void CheckIncomingPictureColors(IBitmapEditor* Editor, TBitmap32& Picture);
// Hands a picture coming in to the editor's reading off the window's thread (OnReadIncoming); false when
// the caller is to read it in place.
bool ReadIncomingPicture(IBitmapEditor* Editor, TBitmapEditor::TIncomingRead Read, std::function<void()> Done);
