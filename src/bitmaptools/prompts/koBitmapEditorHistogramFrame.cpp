/*
 * Shows a histogram chart and lets the user mark a range of slots from 0 to 255 by dragging across
 * it with the left button. A private child widget paints the frame's FBitmap stretched over its
 * whole area and passes mouse presses, moves and releases to the frame. The frame turns each x
 * position into a slot, keeps RangeLow below or equal to RangeHigh, and reports changes through
 * OnRangeChanged. Nested BeginUpdate and EndUpdate calls collect several changes into a single
 * notification. A context menu with two exclusive checkable actions sets ScaleLinear.
 */
#include "koBitmapEditorHistogramFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Paints the frame's chart stretched over itself and hands the mouse to the frame.
class THistogramImage : public QWidget {
public:
    THistogramImage(TFrameBitmapEditorHistogram* Frame) : QWidget(Frame), FFrame(Frame)
    {
        setCursor(Qt::CrossCursor);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A null image leaves the area unpainted; a non-null one is scaled to the widget's current
        // size.
        if (!FFrame->Bitmap().isNull()) painter.drawImage(rect(), FFrame->Bitmap());
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        FFrame->ImageHistogramMouseDown(Event->button(), int(Event->position().x()));
    }
    void mouseMoveEvent(QMouseEvent* Event) override { FFrame->ImageHistogramMouseMove(int(Event->position().x())); }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        FFrame->ImageHistogramMouseUp(Event->button(), int(Event->position().x()));
    }

private:
    TFrameBitmapEditorHistogram* FFrame;
};

} // namespace

TFrameBitmapEditorHistogram::TFrameBitmapEditorHistogram(QWidget* AOwner) : QWidget(AOwner)
{
    // 320 x 240 is only the starting size; the layout then fills the frame with the image widget.
    resize(320, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImageHistogram = new THistogramImage(this);
    layout->addWidget(ImageHistogram);

    PopupMenu1 = new QMenu(this);
    FScaleGroup = new QActionGroup(this);
    FScaleGroup->setExclusive(true);
    MenuItemScaleLinear = PopupMenu1->addAction(QStringLiteral("Linear scale"));
    MenuItemScaleLogarithmic = PopupMenu1->addAction(QStringLiteral("Logarithmic scale"));
    for (QAction* item : {MenuItemScaleLinear, MenuItemScaleLogarithmic}) {
        item->setCheckable(true);
        FScaleGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { MenuItemScaleClick(item); });
    }
    MenuItemScaleLinear->setChecked(true);
    // customContextMenuRequested gives the position in the image widget's coordinates, so it is
    // mapped to the screen before the menu opens.
    connect(ImageHistogram, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { PopupMenu1->popup(ImageHistogram->mapToGlobal(Pos)); });
}

TFrameBitmapEditorHistogram::~TFrameBitmapEditorHistogram() = default;

void TFrameBitmapEditorHistogram::SetRangeLow(int Value)
{
    // Setting the value already held does nothing and reports nothing.
    if (Value == FRangeLow) return;
    FRangeLow = Value;
    Changed();
}

void TFrameBitmapEditorHistogram::SetRangeHigh(int Value)
{
    if (Value == FRangeHigh) return;
    FRangeHigh = Value;
    Changed();
}

void TFrameBitmapEditorHistogram::SetScaleLinear(bool Value)
{
    if (Value == FScaleLinear) return;
    FScaleLinear = Value;
    // Both actions are set here, so a change made in code also moves the menu's check mark.
    MenuItemScaleLinear->setChecked(Value);
    MenuItemScaleLogarithmic->setChecked(!Value);
    Changed();
}

void TFrameBitmapEditorHistogram::BeginUpdate()
{
    ++FUpdateCount;
}

void TFrameBitmapEditorHistogram::EndUpdate()
{
    // Only the outermost EndUpdate reports, and only if a change was flagged; the flag is cleared
    // before the callback runs.
    if (--FUpdateCount > 0 || !FChanged) return;
    FChanged = false;
    if (OnRangeChanged) OnRangeChanged(this);
}

void TFrameBitmapEditorHistogram::Changed()
{
    // Outside any update this reports at once; inside an outer update it only sets the flag for
    // the outermost end.
    BeginUpdate();
    FChanged = true;
    EndUpdate();
}

int TFrameBitmapEditorHistogram::SlotAt(int X) const
{
    // A width of at least 1 keeps the division defined for a widget that has not been laid out
    // yet.
    const int width = std::max(ImageHistogram->width(), 1);
    // For a widget 510 px wide, x = 100 gives 100 x 255 / 510 = 50. Positions left of or beyond
    // the widget clamp to 0 or 255.
    return std::clamp(int(std::nearbyint(double(X) * 255 / width)), 0, 255);
}

void TFrameBitmapEditorHistogram::SelectTo(int X)
{
    const int v = SlotAt(X);
    BeginUpdate();
    // Min and max make dragging left of the start work: starting at slot 100 and dragging to 40
    // gives 40 to 100.
    SetRangeLow(std::min(FSelectStart, v));
    SetRangeHigh(std::max(FSelectStart, v));
    EndUpdate();
}

void TFrameBitmapEditorHistogram::ImageHistogramMouseDown(Qt::MouseButton Button, int X)
{
    if (Button != Qt::LeftButton) return;
    FSelecting = true;
    FSelectStart = SlotAt(X);
    // Both ends are set inside one update, so a press reports once even when both values change.
    BeginUpdate();
    SetRangeLow(FSelectStart);
    SetRangeHigh(FSelectStart);
    EndUpdate();
}

void TFrameBitmapEditorHistogram::ImageHistogramMouseMove(int X)
{
    if (FSelecting) SelectTo(X);
}

void TFrameBitmapEditorHistogram::ImageHistogramMouseUp(Qt::MouseButton Button, int X)
{
    // A release with no press before it, or from another button, is ignored.
    if (Button != Qt::LeftButton || !FSelecting) return;
    FSelecting = false;
    SelectTo(X);
}

void TFrameBitmapEditorHistogram::MenuItemScaleClick(QAction* Sender)
{
    // Keeps the clicked item checked, then takes the scale from the linear item's state.
    Sender->setChecked(true);
    SetScaleLinear(MenuItemScaleLinear->isChecked());
}
