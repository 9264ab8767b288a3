/*
 * Implements the value prompt's track bar on top of TPegtopTrackBar. The base class keeps the
 * position and handles the mouse, and this class paints in fixed-height strips: caption, track
 * with thumb and default marker, then end labels. It also shows a tooltip hint during left-button
 * drags. PaintCaptionAndTrack, PaintThumb and PaintEndLabels are shared with the range bar, which
 * calls them in the same order. The heights agree: 44 is the 16 px caption plus 28, and 28 is a 16
 * px track plus the 12 px label strip.
 */
#include "PegtopTrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CaptionHeight = 16;
constexpr int LabelHeight = 12;
constexpr int HeightWithCaption = 44;
constexpr int HeightWithoutCaption = 28;

// Enough decimals to show multiples of Param exactly (0.1 -> 1, 0.25 -> 2), at most 6.
int DecimalsOf(double Param)
{
    double p = std::fabs(Param);
    for (int d = 0; d < 6; ++d) {
        // The tolerance grows with p, so the tiny error of repeated multiplying by 10 does not add
        // a decimal. For 0.25: 0.25 and 2.5 fail, 25 passes, giving 2. A parameter of 0 gives 0.
        if (std::fabs(p - std::round(p)) < 1e-9 * std::max(1.0, p))
            return d;
        p *= 10;
    }
    return 6;
}

} // namespace

TPromptTrackBar::TPromptTrackBar(QWidget* Parent) : TPegtopTrackBar(Parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts with no label options, so the caption is hidden, matching the 28 px height.
    SetLabelOptions({});
    setFixedHeight(HeightWithoutCaption);
}

TPromptTrackBar::~TPromptTrackBar() = default;

void TPromptTrackBar::SetLabelMode(TPegtopLabelMode Value)
{
    FLabelMode = Value;
    update();
}

void TPromptTrackBar::SetLabelParam(double Value)
{
    FLabelParam = Value;
    update();
}

QString TPromptTrackBar::PositionText() const
{
    if (FLabelMode == plmPos)
        return QString::number(Position());
    // Position 12 with parameter 0.1 gives 1.2, shown with DecimalsOf(0.1) = 1 decimal.
    const double value = Position() * FLabelParam;
    // No "-0.0" for a zero position.
    return QString::number(value == 0 ? 0.0 : value, 'f', DecimalsOf(FLabelParam));
}

void TPromptTrackBar::SetLabelMin(const QString& Value)
{
    FLabelMin = Value;
    update();
}

void TPromptTrackBar::SetLabelMax(const QString& Value)
{
    FLabelMax = Value;
    update();
}

QString TPromptTrackBar::CaptionText() const
{
    return Substitute(LabelCaption());
}

void TPromptTrackBar::SetCaptionVisible(bool Value)
{
    // Replaces all label options with just ploVisible or none. CaptionVisible reads these options,
    // so painting and sizeHint follow; updateGeometry lets layouts ask sizeHint again.
    SetLabelOptions(Value ? TPegtopLabelOptions{ploVisible} : TPegtopLabelOptions{});
    setFixedHeight(Value ? HeightWithCaption : HeightWithoutCaption);
    updateGeometry();
}

void TPromptTrackBar::SetDragHint(const QString& Value)
{
    FDragHint = Value;
}

void TPromptTrackBar::ResetPosition()
{
    SetPosition(DefaultPosition());
}

QSize TPromptTrackBar::sizeHint() const
{
    return {200, CaptionVisible() ? HeightWithCaption : HeightWithoutCaption};
}

QString TPromptTrackBar::Substitute(const QString& Text) const
{
    QString result = Text;
    return result.replace(QStringLiteral("<pos>"), PositionText());
}

void TPromptTrackBar::ShowDragHint()
{
    if (FDragHint.isEmpty())
        return;
    // Placed over the thumb, 4 px above the widget, in global coordinates. It is called on every
    // drag move, so it follows the thumb and its updated "<pos>".
    QToolTip::showText(mapToGlobal(QPoint(PositionX(Position()), -4)), Substitute(FDragHint), this);
}

QRect TPromptTrackBar::PaintCaptionAndTrack(QPainter& Painter)
{
    const int top = CaptionVisible() ? CaptionHeight : 0;
    if (CaptionVisible())
        Painter.drawText(QRect(0, 0, width(), CaptionHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         CaptionText());
    // The track fills the space between caption and label strip; max(0) guards a widget shorter
    // than these strips.
    const QRect track(0, top, width(), std::max(0, height() - top - LabelHeight));
    PaintTrack(Painter, track);
    return track;
}

void TPromptTrackBar::PaintThumb(QPainter& Painter, const QRect& Track, int X, bool Focused)
{
    // Centred on X, half of ThumbLength wide and at least 4 px high.
    const QRect thumb(X - ThumbLength / 4, Track.top() + 1, ThumbLength / 2, std::max(4, Track.height() - 2));
    Painter.setPen(palette().color(QPalette::Shadow));
    Painter.setBrush(palette().color(Focused ? QPalette::Highlight : QPalette::Button));
    Painter.drawRect(thumb.adjusted(0, 0, -1, -1));
}

void TPromptTrackBar::PaintEndLabels(QPainter& Painter)
{
    QFont small = font();
    // One point smaller than the widget's font, but not below 6.
    small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
    Painter.setFont(small);
    Painter.setPen(palette().color(QPalette::WindowText));
    const QRect labels(0, height() - LabelHeight, width(), LabelHeight);
    Painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FLabelMin);
    Painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, FLabelMax);
}

void TPromptTrackBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect track = PaintCaptionAndTrack(p);

    const int dx = PositionX(DefaultPosition());
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Dark));
    // A 6 px wide triangle at the default position, its tip 3 px above the track's bottom. Being
    // drawn before the thumb, it is covered when the thumb sits at the default.
    const QPoint marker[3] = {{dx, track.bottom() - 3}, {dx - 3, track.bottom() + 1}, {dx + 3, track.bottom() + 1}};
    p.drawPolygon(marker, 3);

    PaintThumb(p, track, PositionX(Position()), hasFocus());
    PaintEndLabels(p);
}

void TPromptTrackBar::mousePressEvent(QMouseEvent* Event)
{
    // The base class moves the position first, so the hint shows the new value.
    TPegtopTrackBar::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton) {
        FDragging = true;
        ShowDragHint();
    }
}

void TPromptTrackBar::mouseMoveEvent(QMouseEvent* Event)
{
    TPegtopTrackBar::mouseMoveEvent(Event);
    if (FDragging)
        ShowDragHint();
}

void TPromptTrackBar::mouseReleaseEvent(QMouseEvent* Event)
{
    TPegtopTrackBar::mouseReleaseEvent(Event);
    // Only a left release ends the drag and hides the hint started by the left press.
    if (Event->button() == Qt::LeftButton && FDragging) {
        FDragging = false;
        QToolTip::hideText();
    }
}
