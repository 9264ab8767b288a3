#pragma once

// The scrollable, scalable image view of the bitmap editor. It shows a base image at a scale with a
// margin around it, converts between view and image pixels, keeps overlay layers, and paints in
// stages: a backdrop stage, the base image, a layer stage. Painting goes through Render, which draws
// only a given rectangle into a buffer and needs no window, so it can be checked pixel by pixel.

#include "koBitmapEditorAPI.h"
#include "platform/ShiftState.h"

#include <QAbstractScrollArea>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class TBitmapEditorCustomLayer;

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);

class TImgView32Ex : public QAbstractScrollArea {
public:
    explicit TImgView32Ex(QWidget* Parent);
    ~TImgView32Ex() override;

    // The base image; not owned.
    TBitmap32* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap32* Value);
    // The size of the image in image pixels; the scroll range and the mapping follow it.
    QSize ImageSize() const { return {FImageWidth, FImageHeight}; }
    void SetImageSize(int Width, int Height);

    float Scale() const { return FScale; }
    void SetScale(float Value);
    // The margin around the image, in image pixels.
    int OverSize() const { return FOverSize; }
    void SetOverSize(int Value);
    // The image's top-left corner in view pixels.
    float OffsetHorz() const { return FOffsetHorz; }
    float OffsetVert() const { return FOffsetVert; }
    void SetOffsets(float Horz, float Vert);

    // Changes of scale and offsets inside an update take effect together at its end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Repaints everything.
    void Changed();
    void InvalidateRect(const QRect& Rect);

    // The image's top-left corner as a whole view pixel.
    int ImageLeft() const;
    int ImageTop() const;
    // The visible area, in view pixels.
    QRect GetViewportRect() const;
    // The image in view pixels: its left and top, and the first column and row after it.
    QRect GetBitmapRect() const;
    // The image pixel drawn at a view pixel (it may lie outside the image).
    QPoint ControlToBitmap(const QPoint& P) const;
    int ControlToBitmapX(int X) const;
    int ControlToBitmapY(int Y) const;
    // The first view pixel that shows an image pixel (or corner) at or after P.
    QPoint BitmapToControl(const QPoint& P) const;
    int BitmapToControlX(int X) const;
    int BitmapToControlY(int Y) const;
    // Scrolls so the middle of the image is in the middle of the view, as far as the scroll range allows.
    void ScrollToCenter();

    // Overlays in painting order; the view owns them.
    template <typename T>
    T* AddLayer(std::unique_ptr<T> Layer)
    {
        T* result = Layer.get();
        FLayers.push_back(std::move(Layer));
        return result;
    }
    const std::vector<std::unique_ptr<TBitmapEditorCustomLayer>>& Layers() const { return FLayers; }
    void ClearLayers();

    // Draws Src (the image's size) over the image's rectangle, each view pixel from the image pixel that
    // ControlToBitmap gives for it, merged over Buffer, within Clip.
    void DrawScaled(TBitmap32& Buffer, const QRect& Clip, const TBitmap32& Src) const;
    // Paints the view pixels inside Clip: stage 1, the base image, stage 2.
    void Render(TBitmap32& Buffer, const QRect& Clip);

    TCursor ViewCursor() const { return FCursor; }
    void SetViewCursor(TCursor Value);

    // Stage 1 draws the backdrop, stage 2 the layers and overlays.
    std::function<void(TBitmap32& Buffer, const QRect& Clip, int StageNum)> OnPaintStage;
    // X, Y in view pixels.
    std::function<void(TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown;
    std::function<void(TShiftState Shift, int X, int Y)> OnMouseMove;
    std::function<void(TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseUp;
    std::function<void(QKeyEvent* Event)> OnKeyDown;
    std::function<void(QKeyEvent* Event)> OnKeyUp;
    // Pos in view pixels, Delta in eighths of a degree.
    std::function<void(const QPoint& Pos, int Delta)> OnMouseWheel;

    // Paints counted since creation, for figures.
    int PaintCount() const { return FPaintCount; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int DX, int DY) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    bool focusNextPrevChild(bool Next) override;

private:
    // Scroll bars from the offsets, and the offsets kept within what the bars can reach.
    void UpdateScrollBars();
    void Press(QMouseEvent* Event, bool Double);

    TBitmap32* FBitmap = nullptr;
    int FImageWidth = 0;
    int FImageHeight = 0;
    float FScale = 1;
    int FOverSize = 0;
    float FOffsetHorz = 0;
    float FOffsetVert = 0;
    int FUpdateCount = 0;
    bool FSyncing = false;
    std::vector<std::unique_ptr<TBitmapEditorCustomLayer>> FLayers;
    TBitmap32 FBuffer;
    TCursor FCursor = crDefault;
    int FPaintCount = 0;
};
