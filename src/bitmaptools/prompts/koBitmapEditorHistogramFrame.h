#pragma once

// A small frame that shows a histogram chart stretched over its area and lets the user pick a range of
// slots by dragging over it; its context menu switches between a linear and a logarithmic scale.

#include <QImage>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QMouseEvent;

class TFrameBitmapEditorHistogram : public QWidget {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorHistogram(QWidget* AOwner = nullptr);
    ~TFrameBitmapEditorHistogram() override;

    int RangeLow() const { return FRangeLow; }
    void SetRangeLow(int Value);
    int RangeHigh() const { return FRangeHigh; }
    void SetRangeHigh(int Value);
    bool ScaleLinear() const { return FScaleLinear; }
    void SetScaleLinear(bool Value);

    // The chart shown; repaint the frame after drawing into it.
    QImage& Bitmap() { return FBitmap; }

    // Changes inside an update notify once, at its outermost end.
    void BeginUpdate();
    void EndUpdate();

    // Left button only: press starts a range at the slot under X, moves and the release extend it.
    void ImageHistogramMouseDown(Qt::MouseButton Button, int X);
    void ImageHistogramMouseMove(int X);
    void ImageHistogramMouseUp(Qt::MouseButton Button, int X);
    void MenuItemScaleClick(QAction* Sender);

    std::function<void(TFrameBitmapEditorHistogram*)> OnRangeChanged;

    QWidget* ImageHistogram;
    QMenu* PopupMenu1;
    QAction* MenuItemScaleLinear;
    QAction* MenuItemScaleLogarithmic;

private:
    void Changed();
    // Round(X x 255 / width of the image) clamped to 0..255.
    int SlotAt(int X) const;
    void SelectTo(int X);

    QActionGroup* FScaleGroup;
    QImage FBitmap;
    int FRangeLow = 0;
    int FRangeHigh = 0;
    bool FScaleLinear = true;
    int FUpdateCount = 0;
    bool FChanged = false;
    bool FSelecting = false;
    int FSelectStart = 0;
};
