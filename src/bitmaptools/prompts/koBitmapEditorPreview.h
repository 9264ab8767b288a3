#pragma once

// The preview pane of the value prompt: a bitmap on a checkerboard inside a white mat with a soft shadow,
// panned with the left button and zoomed with two buttons, the wheel or a middle click. Every change of
// the view is reported (batched) so the owner can recompute what is visible.

#include "platform/Bitmap32.h"

#include <QCursor>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class TPreviewImageView;

// Where the bitmap lies on the view: what a computation off the user-interface thread needs of it.
struct TPreviewGeometry
{
    double Scale = 1;
    QPointF Origin;    // the bitmap's top-left in view coordinates
    QRect TileRect;    // the visible part of the bitmap, view coordinates
    QRect ViewPort;    // TileRect in bitmap coordinates
    // Both corners from view to bitmap coordinates (left and top down, right and bottom up).
    QRect TileToViewport(const QRect& Rect) const;
};

class TBitmapEditorPreview : public QWidget {
    Q_OBJECT

public:
    explicit TBitmapEditorPreview(QWidget* Owner = nullptr);
    ~TBitmapEditorPreview() override;

    void BeginUpdate();
    void EndUpdate();
    // Flags a change of the view; reported when the outermost update ends.
    void Changed();

    QRect TileToViewport(const QRect& Rect) const;
    void ZoomIn();
    void ZoomOut();

    // The shown bitmap. After resizing or writing it, call BufferChanged (a new size refits the view).
    TBitmap32& Buffer() { return FBuffer; }
    // Drawn over the bitmap, stretched over TileLocation (bitmap coordinates).
    TBitmap32& Tile() { return FTile; }
    QRectF TileLocation() const { return FTileLocation; }
    void SetTileLocation(const QRectF& Value);
    void BufferChanged();
    // BufferChanged and an immediate repaint.
    void RepaintNow();

    QRect TileRect() const;
    QRect ViewPort() const;
    TPreviewGeometry Geometry() const;
    double Scale() const { return FScale; }
    void SetScale(double Value);
    float MinScale() const { return FMinScale; }
    float MaxScale() const { return FMaxScale; }
    bool Panning() const { return FPanning; }

    // The zoom bar and the image view, for those who drive the control.
    QToolButton* ButtonZoomIn() const { return FButtonZoomIn; }
    QToolButton* ButtonZoomOut() const { return FButtonZoomOut; }
    QLabel* LabelZoom() const { return FLabelZoom; }
    QWidget* ImageView() const;

    std::function<void(TBitmapEditorPreview*)> OnChanged;
    std::function<void(TBitmapEditorPreview*)> OnBeginPan;
    std::function<void(TBitmapEditorPreview*)> OnEndPan;

    // The view's background: grey, the shadow and mat around B (the bitmap's on-screen rectangle), and a
    // checkerboard of 8 px squares inside B within Clip.
    static void PaintBackground(TBitmap32& Dest, const QRect& B, const QRect& Clip,
                                std::unique_ptr<TBitmap32>& ShadowCache);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    friend class TPreviewImageView;
    void Fit();
    void ClampScroll();
    void UpdateZoom();
    void PaintView(QPainter& Painter, const QRect& Clip);
    void ViewMouseDown(QMouseEvent* Event);
    void ViewMouseMove(QMouseEvent* Event);
    void ViewMouseUp(QMouseEvent* Event);
    void ViewWheel(QWheelEvent* Event);
    QPointF ViewToBitmap(const QPointF& P) const;
    QPointF Origin() const;
    int ViewWidth() const;
    int ViewHeight() const;

    TPreviewImageView* FImage = nullptr;
    QWidget* FPanelZoomBar = nullptr;
    QWidget* FPanelZoom = nullptr;
    QToolButton* FButtonZoomIn = nullptr;
    QToolButton* FButtonZoomOut = nullptr;
    QLabel* FLabelZoom = nullptr;
    TBitmap32 FBuffer;
    TBitmap32 FTile;
    QRectF FTileLocation;
    QSize FFittedSize;
    std::unique_ptr<TBitmap32> FDropShadow;
    TBitmap32 FPaintBuffer;
    double FScale = 1;
    QPointF FScroll; // the view's top-left within the scrolled content, view pixels
    float FMinScale = 1;
    float FMaxScale = 10;
    QPointF FStartPos;
    QCursor FHoverCursor;
    QCursor FMoveCursor;
    int FUpdateCount = 0;
    bool FUpdated = false;
    int FLockUpdateCount = 0;
    bool FPanning = false;
};
