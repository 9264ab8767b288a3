#pragma once

// What the editor view draws over the image in screen pixels: the pixel grid, the hot-spot marker, the
// outline of a selection being drawn, the marching ants of the mask (which also carries the floating
// selection) and the vector cursor. Each overlay belongs to the view's layer collection.

#include "koBitmapEditorAPI.h"
#include "shell/koUndoService.h"

#include <QRect>

#include <memory>
#include <vector>

class QTimer;
class TBitmapEditor;
class TFloatingSelectionLayer;

using TArrayOfColor32 = std::vector<TColor32>;

struct TFloatRect {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const TFloatRect&) const = default;
};

// The animations of the overlays stand still while the application is not active.
bool ApplicationIsActive();

// An overlay of the editor's view. New overlays are invisible and never take mouse events; the view
// paints the visible ones in the order they were added.
class TBitmapEditorCustomLayer {
public:
    explicit TBitmapEditorCustomLayer(TBitmapEditor* ABitmapEditor);
    virtual ~TBitmapEditorCustomLayer();
    TBitmapEditorCustomLayer(const TBitmapEditorCustomLayer&) = delete;
    TBitmapEditorCustomLayer& operator=(const TBitmapEditorCustomLayer&) = delete;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Paints into the view's buffer (view pixels) within Clip. A layer whose painting fails is hidden
    // and the failure passed on, so it does not repeat on every repaint.
    void PaintLayer(TBitmap32& Buffer, const QRect& Clip);
    // Asks the view to repaint the part of it this layer covers.
    void Changed();
    void Changed(const QRect& Rect);
    TBitmapEditor* BitmapEditor() const { return FBitmapEditor; }

protected:
    virtual void Paint(TBitmap32& Buffer, const QRect& Clip) = 0;
    virtual void VisibleChanged() {}
    // The image's rectangle in view pixels.
    QRect BitmapRect() const;
    float AbsScale() const;

    TBitmapEditor* FBitmapEditor;

private:
    bool FVisible = false;
};

// An overlay with a location; when Scaled the location is in image pixels, else in view pixels.
class TBitmapEditorPositionedLayer : public TBitmapEditorCustomLayer {
public:
    using TBitmapEditorCustomLayer::TBitmapEditorCustomLayer;
    TFloatRect Location() const { return FLocation; }
    void SetLocation(const TFloatRect& Value);
    bool Scaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    // The location in view pixels.
    TFloatRect GetAdjustedLocation() const;

protected:
    virtual void DoSetLocation(const TFloatRect& Value) { FLocation = Value; }

private:
    TFloatRect FLocation;
    bool FScaled = false;
};

class TGridLayer : public TBitmapEditorCustomLayer {
public:
    using TBitmapEditorCustomLayer::TBitmapEditorCustomLayer;
    // Image pixels between two grid lines at a magnification.
    static int GridStep(float Magnification);

protected:
    void Paint(TBitmap32& Buffer, const QRect& Clip) override;
};

class THotSpotLayer : public TBitmapEditorCustomLayer {
public:
    using TBitmapEditorCustomLayer::TBitmapEditorCustomLayer;
    // The marker's rectangle in view pixels; empty when there is no hot spot.
    QRect MarkerRect() const;

protected:
    void Paint(TBitmap32& Buffer, const QRect& Clip) override;
};

// The outline of the selection polygon a tool is drawing.
class TSelectionLayer : public TBitmapEditorCustomLayer {
public:
    explicit TSelectionLayer(TBitmapEditor* ABitmapEditor);
    ~TSelectionLayer() override;

    // The nesting depth after entering.
    int BeginSelection();
    // The depth still open after leaving.
    int EndSelection();
    void UpdateSelection();
    bool SelectionInProgress() const { return FProgress > 0; }
    // One step of the stipple animation (every 50 ms).
    void AnimationTick(bool ApplicationActive);
    float StippleCounter() const { return FSelectionStippleCounter; }
    // The polygon in view pixels (16.16), as last painted.
    const TArrayOfFixedPoint& CachedSelection() const { return FCachedSelection; }

protected:
    void Paint(TBitmap32& Buffer, const QRect& Clip) override;
    void VisibleChanged() override;

private:
    void UpdateCache();

    TArrayOfFixedPoint FCachedSelection;
    QRect FBitmapRect;
    QRect FViewportRect;
    bool FCacheValid = false;
    TArrayOfColor32 FSelectionStipple;
    float FSelectionStippleCounter = 0;
    std::unique_ptr<QTimer> FTimer;
    int FProgress = 0;
};

// The marching ants around the selection mask, and the floating selection's state.
class TMaskLayer : public TBitmapEditorPositionedLayer,
                   public IBitmapEditorMaskNotification,
                   public IBitmapEditorFloatingSelection {
public:
    explicit TMaskLayer(TBitmapEditor* ABitmapEditor);
    ~TMaskLayer() override;

    TFloatingSelectionLayer* FloatingSelectionLayer() const { return FFloatingSelectionLayer; }
    void SetFloatingSelectionLayer(TFloatingSelectionLayer* Value) { FFloatingSelectionLayer = Value; }

    // IBitmapEditorFloatingSelection
    QPoint GetOffset() override;
    void SetOffset(const QPoint& Value) override;
    QPoint GetPosition() override;
    TBitmap32* GetBitmap() override;

    void FloatMask();
    void UnfloatMask();
    bool Floating() const { return FFloating; }
    QPoint Offset() { return GetOffset(); }
    // Puts back a saved offset without moving the location (an undo state holds both).
    void RestoreOffset(const QPoint& Value) { FDelta = Value; }
    // The floating offset in view pixels.
    QPoint ScaledOffset() const;

    // One step of the ants (every 50 ms).
    void AnimationTick(bool ApplicationActive);
    int AnimateBias() const { return FAnimateBias; }

    // IBitmapEditorMaskNotification
    void MaskNotification(IBitmapEditorMask* Mask, uint8_t Kind) override;

protected:
    void Paint(TBitmap32& Buffer, const QRect& Clip) override;
    void DoSetLocation(const TFloatRect& Value) override;
    void VisibleChanged() override;

private:
    // One byte per view pixel of ScreenRect: the edges of the selection that fall on it.
    void BuildBorderMask(const QRect& ScreenRect);

    TFloatingSelectionLayer* FFloatingSelectionLayer = nullptr;
    TFloatRect FOldLocation;
    std::unique_ptr<QTimer> FTimer;
    int FAnimateBias = 0;
    std::vector<uint8_t> FBorderMask;
    bool FBorderMaskValid = false;
    QRect FBorderMaskRect;
    bool FBorderMaskVisible = false;
    QRect FBitmapRect;
    bool FCacheValid = false;
    bool FFloating = false;
    QPoint FDelta;
    QPoint FStartOffset;
    IBitmapEditorMask* FMask = nullptr;
};

// The brush shape drawn at the mouse.
class TCursorLayer : public TBitmapEditorPositionedLayer {
public:
    explicit TCursorLayer(TBitmapEditor* ABitmapEditor);
    ~TCursorLayer() override;

    QPoint Center() const { return FCenter; }
    void SetCenter(const QPoint& Value);
    QPoint Hotspot() const { return FHotspot; }
    void SetHotspot(const QPoint& Value) { FHotspot = Value; }
    const TArrayOfFixedPoint& Polygon() const { return FPolygon; }
    void SetPolygon(const TArrayOfFixedPoint& Value);
    TColor32 Color() const { return FColor; }
    void SetColor(TColor32 Value);
    const TArrayOfColor32& OutlinePattern() const { return FOutlinePattern; }
    void SetOutlinePattern(const TArrayOfColor32& Value) { FOutlinePattern = Value; }
    // One step of the outline animation (every 100 ms).
    void AnimationTick(bool ApplicationActive);
    float StippleCounter() const { return FStippleCounter; }
    bool TimerActive() const;
    // The polygon in view pixels (16.16), as last painted.
    const TArrayOfFixedPoint& ScaledPolygon() const { return FScaledPolygon; }

protected:
    void Paint(TBitmap32& Buffer, const QRect& Clip) override;
    void VisibleChanged() override;

private:
    QPoint FCenter;
    QPoint FPendingOffset;
    TArrayOfFixedPoint FPolygon;
    TArrayOfFixedPoint FScaledPolygon;
    float FStippleCounter = 0;
    std::unique_ptr<QTimer> FTimer;
    TColor32 FColor = 0;
    TArrayOfColor32 FOutlinePattern;
    QPoint FHotspot;
    float FScale = 0;
};

// The floating selection's part of an undo state: flag, location, offset, action and pixels.
class TBitmapEditorSelectionUndoProvider : public IUndoProvider {
public:
    explicit TBitmapEditorSelectionUndoProvider(TMaskLayer* AMaskLayer) : FMaskLayer(AMaskLayer) {}
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;

private:
    TMaskLayer* FMaskLayer;
};
