/*
 * A two-thumb range slider on the track bar keeps a low and a high position within Min to Max.
 * Setters, mouse drags and arrow keys go through MoveThumb, which applies the constrained or
 * pushing rule; like ResetPositions and SetPositions, it ends in Change. Change clamps and orders
 * both values, then repaints and fires OnChange only when something differs. A press picks the
 * nearer thumb, which then follows the drag and takes later key steps.
 */
#include "PegtopRangeBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

TPegtopRangeBar::TPegtopRangeBar(QWidget* Parent) : TPegtopTrackBar(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    resize(width(), 44);
}

TPegtopRangeBar::~TPegtopRangeBar() = default;

void TPegtopRangeBar::Change(int Low, int High)
{
    // The upper bound is max(Min, Max) so std::clamp never gets a high below its low; with Min 10
    // and Max 5 both values become 10.
    Low = std::clamp(Low, Min(), std::max(Min(), Max()));
    High = std::clamp(High, Min(), std::max(Min(), Max()));
    // Swapping keeps FPositionMin never above FPositionMax.
    if (Low > High) std::swap(Low, High);
    // An unchanged pair returns early, so neither a repaint nor OnChange happens.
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
    // Constrained, the span keeps its width and slides to stay inside the range; with 0..100 and
    // positions 20..50, moving max to 90 gives 60..90, and moving min to 80 gives 70..100.
    if (FConstrained) {
        const int width = FPositionMax - FPositionMin;
        int low = Thumb == thMin ? Value : Value - width;
        low = std::clamp(low, lo, std::max(lo, hi - width));
        Change(low, low + width);
    } else if (Thumb == thMin) {
        // Unconstrained, the dragged thumb pushes the other one along instead of crossing it.
        Change(Value, std::max(Value, FPositionMax));
    } else {
        Change(std::min(Value, FPositionMin), Value);
    }
}

void TPegtopRangeBar::SetLabelMin(const QString& Value)
{
    FLabelMin = Value;
    update();
}

void TPegtopRangeBar::SetLabelMax(const QString& Value)
{
    FLabelMax = Value;
    update();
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

QSize TPegtopRangeBar::sizeHint() const
{
    return {200, 44};
}

void TPegtopRangeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int textHeight = fontMetrics().height();
    if (LabelOptions().Contains(ploVisible))
        p.drawText(QRect(0, 0, width(), textHeight), Qt::AlignCenter, CaptionText());
    const QRect track = TrackRect();
    PaintTrack(p, track);
    const int x0 = PositionX(FPositionMin), x1 = PositionX(FPositionMax);
    // The highlighted span is at least one pixel wide, so it still shows when both positions are
    // equal.
    p.fillRect(QRect(x0, track.center().y() - 2, std::max(x1 - x0, 1), 5), palette().color(QPalette::Highlight));
    for (int x : {x0, x1}) {
        p.fillRect(QRect(x - 1, track.top(), 1, track.height()), QColor(96, 96, 96));
        p.fillRect(QRect(x, track.top(), 1, track.height()), Qt::white);
        p.fillRect(QRect(x + 1, track.top(), 1, track.height()), QColor(96, 96, 96));
        const QRect thumb(x - ThumbLength / 2, track.center().y() - ThumbWidth / 2, ThumbLength, ThumbWidth);
        p.setPen(palette().color(QPalette::Shadow));
        p.setBrush(Qt::NoBrush);
        p.drawRect(thumb.adjusted(0, 0, -1, -1));
        // A disabled bar draws only the thumb outlines, without a face.
        if (isEnabled()) p.fillRect(thumb.adjusted(4, 4, -4, -4), ThumbFace());
    }
    const QRect labels(0, height() - textHeight, width(), textHeight);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, FLabelMin);
    p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, FLabelMax);
}

void TPegtopRangeBar::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return;
    const int x = qRound(Event->position().x());
    // The nearer thumb; on a tie the one on the side of the pointer.
    const int d0 = std::abs(x - PositionX(FPositionMin)), d1 = std::abs(x - PositionX(FPositionMax));
    // With both thumbs at x 120, a press at x 110 picks thMin and a press at x 130 picks thMax, so
    // coincident thumbs can still be pulled apart either way.
    FDragging = d0 < d1 || (d0 == d1 && x < PositionX(FPositionMin)) ? thMin : thMax;
    FFocusThumb = FDragging;
    // The chosen thumb jumps to the pressed position at once.
    MoveThumb(FDragging, PositionAt(x));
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
    // The keys move the thumb pressed last.
    const int position = FFocusThumb == thMin ? FPositionMin : FPositionMax;
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: MoveThumb(FFocusThumb, position - SmallChange()); break;
    case Qt::Key_Right:
    case Qt::Key_Up: MoveThumb(FFocusThumb, position + SmallChange()); break;
    case Qt::Key_Home: MoveThumb(FFocusThumb, Min()); break;
    case Qt::Key_End: MoveThumb(FFocusThumb, Max()); break;
    // Other keys go to QWidget, and the function returns without moving anything.
    default: QWidget::keyPressEvent(Event); return;
    }
}
