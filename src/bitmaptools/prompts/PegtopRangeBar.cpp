/*
 * Implements the two-thumb range bar on top of the prompt track bar. Every position change,
 * whether from the setters, the mouse, the keys or ResetPositions, passes through MoveThumb or
 * straight to Change. Change clamps and orders the pair, repaints and fires OnChange only when
 * something moved. Painting reuses the base class's caption, track, thumb and end-label drawing
 * and adds the highlighted band between the thumbs. A press picks the nearer thumb, which is then
 * both dragged and moved by the keys.
 */
#include "PegtopRangeBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

TPegtopRangeBar::TPegtopRangeBar(QWidget* Parent) : TPromptTrackBar(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    SetCaptionVisible(true);
}

TPegtopRangeBar::~TPegtopRangeBar() = default;

void TPegtopRangeBar::Change(int Low, int High)
{
    // The upper bound max(Min, Max) keeps clamp's bounds ordered even if Max is below Min. Example
    // with 0..100: Change(120, 30) clamps to 100 and 30, then swaps them to 30..100.
    Low = std::clamp(Low, Min(), std::max(Min(), Max()));
    High = std::clamp(High, Min(), std::max(Min(), Max()));
    if (Low > High) std::swap(Low, High);
    // An unchanged pair neither repaints nor fires OnChange, so SetPositions fires at most once.
    if (Low == FPositionMin && High == FPositionMax) return;
    FPositionMin = Low;
    FPositionMax = High;
    update();
    if (OnChange) OnChange(this);
}

void TPegtopRangeBar::SetPositionMin(int Value)
{
    MoveThumb(thMin, Value);
}

void TPegtopRangeBar::SetPositionMax(int Value)
{
    MoveThumb(thMax, Value);
}

void TPegtopRangeBar::SetPositions(int Low, int High)
{
    Change(Low, High);
}

void TPegtopRangeBar::MoveThumb(TThumb Thumb, int Value)
{
    const int lo = Min(), hi = std::max(Min(), Max());
    Value = std::clamp(Value, lo, hi);
    if (FConstrained) {
        const int width = FPositionMax - FPositionMin;
        int low = Thumb == thMin ? Value : Value - width;
        // Width 20 (30..50), max thumb to 95: low becomes 75, giving 75..95. The max thumb to 100
        // gives low 80, at most hi - width, so the range is 80..100.
        low = std::clamp(low, lo, std::max(lo, hi - width));
        Change(low, low + width);
    } else if (Thumb == thMin) {
        // Unconstrained, the other thumb is pushed rather than blocked. Min to 70 while max is 50
        // gives 70..70.
        Change(Value, std::max(Value, FPositionMax));
    } else {
        Change(std::min(Value, FPositionMin), Value);
    }
}

QString TPegtopRangeBar::CaptionText() const
{
    QString text = LabelCaption();
    text.replace(QStringLiteral("<min>"), QString::number(FPositionMin));
    text.replace(QStringLiteral("<max>"), QString::number(FPositionMax));
    return text;
}

void TPegtopRangeBar::ResetPositions()
{
    Change(FDefaultPositionMin, FDefaultPositionMax);
}

void TPegtopRangeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect track = PaintCaptionAndTrack(p);
    const int x0 = PositionX(FPositionMin), x1 = PositionX(FPositionMax);
    // At least 1 px wide, so a collapsed range still shows a mark.
    p.fillRect(QRect(x0, track.center().y() - 2, std::max(x1 - x0, 1), 4), palette().color(QPalette::Highlight));
    for (TThumb thumb : {thMin, thMax})
        PaintThumb(p, track, thumb == thMin ? x0 : x1, hasFocus() && thumb == FFocusThumb);
    PaintEndLabels(p);
}

void TPegtopRangeBar::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return;
    const int x = qRound(Event->position().x());
    // The nearer thumb; on a tie the one on the side of the pointer.
    const int d0 = std::abs(x - PositionX(FPositionMin)), d1 = std::abs(x - PositionX(FPositionMax));
    // At a tie, such as both thumbs at x 50 and a click at 40, the pointer's side decides: left of
    // the thumbs picks thMin.
    FDragging = d0 < d1 || (d0 == d1 && x < PositionX(FPositionMin)) ? thMin : thMax;
    FFocusThumb = FDragging;
    MoveThumb(FDragging, PositionAt(x));
    // Repaints even when Change returned early, because the focused thumb's highlight may have
    // moved.
    update();
}

void TPegtopRangeBar::mouseMoveEvent(QMouseEvent* Event)
{
    if (FDragging != thNone && (Event->buttons() & Qt::LeftButton))
        MoveThumb(FDragging, PositionAt(qRound(Event->position().x())));
}

void TPegtopRangeBar::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) FDragging = thNone;
}

void TPegtopRangeBar::keyPressEvent(QKeyEvent* Event)
{
    const int position = FFocusThumb == thMin ? FPositionMin : FPositionMax;
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: MoveThumb(FFocusThumb, position - SmallChange()); break;
    case Qt::Key_Right:
    case Qt::Key_Up: MoveThumb(FFocusThumb, position + SmallChange()); break;
    case Qt::Key_Home: MoveThumb(FFocusThumb, Min()); break;
    case Qt::Key_End: MoveThumb(FFocusThumb, Max()); break;
    // Any other key goes to QWidget's handling, not the base track bar's.
    default: QWidget::keyPressEvent(Event); return;
    }
}
