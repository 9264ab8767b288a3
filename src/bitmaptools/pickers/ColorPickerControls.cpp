/*
 * Implements the colour-picking widgets: a base that turns Qt mouse and tooltip events into the
 * virtual BeginTrack, Track, Hover and HintAt calls, an HSV base holding hue, saturation and
 * value, and four pickers. A left press asks BeginTrack whether to start a drag. Each tracked
 * position updates the picker's fields and calls Change, which repaints and fires OnChange;
 * SetSelectedColor and the other setters never call Change. The field and wheel images are cached
 * and rebuilt on resize, on SetWebSafe, and when a paint finds their size stale.
 */
#include "ColorPickerControls.h"

#include "koColorGrid.h"
#include "platform/Exceptions.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Sqrt3 = 1.7320508075688772;

// std::lround sends halves away from zero, so 127.5 becomes 128.
int RoundTo(double Value)
{
    return int(std::lround(Value));
}

QColor ToQColor(TColor Color)
{
    return QColor::fromRgb(ColorToQRgb(ColorToRGB(Color)));
}

// A position along Length pixels as 0..Max, the first pixel Max.
int FromTop(int Y, int Length, int Max)
{
    // Y 0 gives Max and Y Length-1 gives 0; with Length 101 and Max 255, Y 50 maps to 255 - 128 =
    // 127. A one-pixel length always gives Max.
    if (Length <= 1) return Max;
    return Max - std::clamp(RoundTo(double(Y) * Max / (Length - 1)), 0, Max);
}

// The inverse of FromTop: Value 127 over Length 101 lands at round(128 * 100 / 255) = 50.
int ToTop(int Value, int Length, int Max)
{
    return Length <= 1 ? 0 : RoundTo(double(Max - Value) * (Length - 1) / Max);
}

} // namespace

QString ExpandColorHint(const QString& Format, TColor Color, int Hue, int Saturation, int Luminance, int Value)
{
    const TColor rgb = ColorToRGB(Color);
    QString text = Format;
    // %hex must be replaced before %h, which would otherwise turn it into the hue followed by
    // "ex".
    text.replace(QLatin1String("%hex"), QStringLiteral("%1%2%3")
                                            .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
                                            .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
                                            .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
                                            .toUpper());
    text.replace(QLatin1String("%r"), QString::number(GetRValue(rgb)));
    text.replace(QLatin1String("%g"), QString::number(GetGValue(rgb)));
    text.replace(QLatin1String("%b"), QString::number(GetBValue(rgb)));
    text.replace(QLatin1String("%h"), QString::number(Hue));
    text.replace(QLatin1String("%s"), QString::number(Saturation));
    text.replace(QLatin1String("%l"), QString::number(Luminance));
    text.replace(QLatin1String("%v"), QString::number(Value));
    return text;
}

QString ExpandColorHint(const QString& Format, TColor Color)
{
    double hue = 0, saturation = 0, value = 0, hslSaturation = 0, lightness = 0;
    ColorToHSV(Color, hue, saturation, value);
    ColorToHSL(Color, hue, hslSaturation, lightness);
    // Hue is written by both conversions, so the HSL one stands; % 360 folds a hue that rounds to
    // 360 back to 0.
    return ExpandColorHint(Format, Color, RoundTo(hue) % 360, RoundTo(saturation * 255), RoundTo(lightness * 255),
                           RoundTo(value * 255));
}

TColor WebSafeColor(TColor Color)
{
    const TColor rgb = ColorToRGB(Color);
    // Adding 0x19 before dividing rounds to the nearest multiple of 0x33: 25 goes to 0, 26 goes to
    // 51, and 255 stays 255.
    auto snap = [](int Channel) { return (Channel + 0x19) / 0x33 * 0x33; };
    return RGBColor(snap(GetRValue(rgb)), snap(GetGValue(rgb)), snap(GetBValue(rgb)));
}

TCursor ToolColorPickerCursor()
{
    return CursorService()->GetCursor(QStringLiteral("TOOL_COLOR_PICKER"), crDefault);
}

// ---- TCustomColorPickerControl ----

TCustomColorPickerControl::TCustomColorPickerControl(QWidget* AOwner) : QWidget(AOwner)
{
    // With tracking on, move events arrive without a button held, which Hover needs for its cursor
    // changes.
    setMouseTracking(true);
}

TColor TCustomColorPickerControl::SelectedColor() const
{
    return Shown(RawColor());
}

void TCustomColorPickerControl::SetWebSafe(bool Value)
{
    if (Value == FWebSafe) return;
    FWebSafe = Value;
    // The cached images hold snapped colours, so they must be rebuilt when snapping changes.
    Rebuild();
    update();
}

void TCustomColorPickerControl::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Rebuild();
}

TColor TCustomColorPickerControl::Shown(TColor Color) const
{
    return FWebSafe ? WebSafeColor(Color) : Color;
}

void TCustomColorPickerControl::Change()
{
    update();
    if (OnChange) OnChange(this);
}

// crCross and crHandPoint map straight to Qt shapes. Any other cursor takes the first frame of its
// screen-cursor handle, and crDefault, a missing handle or an empty frame list yields Fallback.
QCursor TCustomColorPickerControl::CursorOf(TCursor Cursor, Qt::CursorShape Fallback)
{
    if (Cursor == crCross) return QCursor(Qt::CrossCursor);
    if (Cursor == crHandPoint) return QCursor(Qt::PointingHandCursor);
    const HCURSOR handle = ScreenCursors().Handle(Cursor);
    if (Cursor != crDefault && handle && !handle->Frames.empty()) return handle->Frames.front();
    return QCursor(Fallback);
}

bool TCustomColorPickerControl::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        QString text = HintAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            // Hint formats use a carriage return for a new line, which the tooltip needs as a line
            // feed.
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // The 1x1 area hides the tip as soon as the pointer leaves that point, so the next
            // tooltip event shows the hint for the new position.
            QToolTip::showText(help->globalPos(), text, this, QRect(help->pos(), QSize(1, 1)));
        }
        return true;
    }
    return QWidget::event(Event);
}

void TCustomColorPickerControl::mousePressEvent(QMouseEvent* Event)
{
    // The right button never picks here.
    if (Event->button() != Qt::LeftButton) return;
    const QPoint pos = Event->position().toPoint();
    GuardedCall([&] {
        // BeginTrack decides once per press whether this is a drag. The press point is tracked at
        // once, so a plain click picks without any movement.
        FTracking = BeginTrack(pos);
        if (FTracking) Track(pos);
    });
}

void TCustomColorPickerControl::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (FTracking && (Event->buttons() & Qt::LeftButton))
        GuardedCall([&] { Track(pos); });
    else
        Hover(pos);
}

void TCustomColorPickerControl::mouseReleaseEvent(QMouseEvent*)
{
    FTracking = false;
}

// ---- TCustomHSVColorPicker ----

TColor TCustomHSVColorPicker::RawColor() const
{
    // Hue is in degrees; saturation and value are scaled from 0..255 to 0..1.
    return HSVToColor(FHue, FSaturation / 255.0, FValue / 255.0);
}

void TCustomHSVColorPicker::SetSelectedColor(TColor Value)
{
    double hue = 0, saturation = 0, value = 0;
    ColorToHSV(Value, hue, saturation, value);
    if (saturation > 0) FHue = RoundTo(hue) % 360;
    FSaturation = RoundTo(saturation * 255);
    // Goes through SetValue so that ValueChanged runs, and only when the value actually differs.
    SetValue(RoundTo(value * 255));
    update();
}

void TCustomHSVColorPicker::SetHue(int Value)
{
    // Wraps both ways: -30 becomes 330 and 725 becomes 5.
    FHue = ((Value % 360) + 360) % 360;
    update();
}

void TCustomHSVColorPicker::SetSaturation(int Value)
{
    FSaturation = std::clamp(Value, 0, 255);
    update();
}

void TCustomHSVColorPicker::SetValue(int Value)
{
    Value = std::clamp(Value, 0, 255);
    // An unchanged value skips ValueChanged, which for the wheel is a full rebuild.
    if (Value == FValue) return;
    FValue = Value;
    ValueChanged();
    update();
}

// ---- THexaColorPicker ----

THexaColorPicker::THexaColorPicker(QWidget* AOwner) : TCustomColorPickerControl(AOwner)
{
    // Ring k begins at axial (k, 0) and takes six sides of k steps, so it holds cells 1 + 3k(k-1)
    // through 3k(k+1); 6 rings make 127 cells. CellAt and SetSelectedColor rely on this order.
    FCells.push_back({0, 0, 0, 0});
    // Each ring starts on the red corner and walks anticlockwise along its six sides.
    const int sides[6][2] = {{0, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 0}, {1, -1}};
    for (int ring = 1; ring <= Rings; ++ring) {
        int q = ring, r = 0, step = 0;
        for (const auto& side : sides)
            for (int i = 0; i < ring; ++i) {
                FCells.push_back({q, r, ring, step++});
                q += side[0];
                r += side[1];
            }
    }
}

TColor THexaColorPicker::CellColor(int Index) const
{
    const TCell& cell = FCells.at(size_t(Index));
    // Hue steps 360 / 6k degrees round ring k from 0 at step 0, and saturation rises by ring; ring
    // 3, step 9 gives hue 180 at saturation 0.5.
    const double hue = cell.Ring == 0 ? 0.0 : 360.0 * cell.Step / (6.0 * cell.Ring);
    return HSVToColor(hue, double(cell.Ring) / Rings, FIntensity / 255.0);
}

QRect THexaColorPicker::SliderRect() const
{
    // A 12-pixel strip 2 pixels above the bottom, with 4-pixel margins. CellRadius and Centre keep
    // the comb out of the 18-pixel band it sits in.
    return QRect(4, height() - 14, std::max(1, width() - 8), 12);
}

double THexaColorPicker::CellRadius() const
{
    const double combHeight = std::max(1, height() - 18);
    // Cells are pointy-topped: the middle row is 2·Rings+1 cells of width r·√3, and the comb is
    // 3·Rings·r + 2r tall. At 180x190 the width allows about 7.99 and the height 172 / 20 = 8.6,
    // so r is about 7.99.
    return std::max(1.0, std::min(width() / (Sqrt3 * (2 * Rings + 1)), combHeight / (3.0 * Rings + 2)));
}

QPointF THexaColorPicker::Centre() const
{
    return QPointF(width() / 2.0, std::max(1, height() - 18) / 2.0);
}

QPointF THexaColorPicker::CellCentre(int Index) const
{
    const TCell& cell = FCells.at(size_t(Index));
    const double r = CellRadius();
    // Axial to pixel for pointy-topped hexagons: each R row shifts half a cell right and 1.5 radii
    // down.
    return Centre() + QPointF(r * Sqrt3 * (cell.Q + cell.R / 2.0), r * 1.5 * cell.R);
}

int THexaColorPicker::CellAt(const QPointF& Pos) const
{
    const double r = CellRadius();
    const QPointF p = Pos - Centre();
    const double fq = (Sqrt3 / 3.0 * p.x() - p.y() / 3.0) / r;
    const double fr = (2.0 / 3.0 * p.y()) / r;
    const double fs = -fq - fr;
    int q = RoundTo(fq), rr = RoundTo(fr), s = RoundTo(fs);
    const double dq = std::abs(q - fq), dr = std::abs(rr - fr), ds = std::abs(s - fs);
    // Cube rounding: the coordinate that moved most under rounding is recomputed from the other
    // two, so that q + r + s stays 0.
    if (dq > dr && dq > ds)
        q = -rr - s;
    else if (dr > ds)
        rr = -q - s;
    const int ring = (std::abs(q) + std::abs(rr) + std::abs(q + rr)) / 2;
    if (ring > Rings) return -1;
    // Cells before this ring, then the position along it.
    const int before = ring == 0 ? 0 : 1 + 3 * ring * (ring - 1);
    for (int i = before; i < int(FCells.size()) && FCells[size_t(i)].Ring == ring; ++i)
        if (FCells[size_t(i)].Q == q && FCells[size_t(i)].R == rr) return i;
    return -1;
}

void THexaColorPicker::SetSelectedColor(TColor Value)
{
    // FColor keeps the colour as given rather than the selected cell's colour.
    FColor = ColorToRGB(Value);
    double hue = 0, saturation = 0, value = 0;
    ColorToHSV(FColor, hue, saturation, value);
    // Black has no hue to show: the comb keeps the cells and the intensity it showed, so the user sees
    // colours to pick rather than a black field (the picker's colour is black all the same).
    if (value <= 0) {
        update();
        return;
    }
    FIntensity = RoundTo(value * 255);
    // Picks the nearest ring by saturation and the nearest step by hue. Pure red at full value
    // gives ring 6, step 0, cell 1 + 3·6·5 = 91; the modulo folds a hue that rounds up to a full
    // turn back to step 0.
    const int ring = std::clamp(RoundTo(saturation * Rings), 0, Rings);
    const int step = ring == 0 ? 0 : RoundTo(hue / 360.0 * 6 * ring) % (6 * ring);
    FSelected = ring == 0 ? 0 : 1 + 3 * ring * (ring - 1) + step;
    update();
}

void THexaColorPicker::SetIntensity(int Value)
{
    // Only repaints the comb; FColor, and so SelectedColor, follows the intensity when Track next
    // runs.
    FIntensity = std::clamp(Value, 0, 255);
    update();
}

void THexaColorPicker::SetPickCursor(TCursor Value)
{
    FPickCursor = Value;
    setCursor(CursorOf(Value, Qt::ArrowCursor));
}

QString THexaColorPicker::HintAt(const QPoint& Pos) const
{
    const int cell = CellAt(Pos);
    if (cell < 0 || FHintFormat.isEmpty()) return QString();
    return ExpandColorHint(FHintFormat, CellColor(cell));
}

bool THexaColorPicker::BeginTrack(const QPoint& Pos)
{
    // The slider's hit area is grown by 4 pixels across and 2 up and down. FSliding holds for the
    // whole drag, so leaving the slider still moves the intensity.
    FSliding = SliderRect().adjusted(-4, -2, 4, 2).contains(Pos);
    return FSliding || CellAt(Pos) >= 0;
}

void THexaColorPicker::Track(const QPoint& Pos)
{
    if (FSliding) {
        const QRect slider = SliderRect();
        // x from the slider's left edge to its last pixel maps onto 0..255, clamped beyond either
        // end.
        FIntensity = std::clamp(RoundTo(double(Pos.x() - slider.left()) * 255 / std::max(1, slider.width() - 1)), 0, 255);
    } else {
        const int cell = CellAt(Pos);
        if (cell < 0) return;
        FSelected = cell;
    }
    // Both paths recompute FColor from the selected cell at the current intensity.
    FColor = CellColor(FSelected);
    Change();
}

void THexaColorPicker::Hover(const QPoint& Pos)
{
    setCursor(SliderRect().adjusted(-4, -2, 4, 2).contains(Pos) ? CursorOf(FSliderCursor, Qt::PointingHandCursor)
                                                               : CursorOf(FPickCursor, Qt::ArrowCursor));
}

void THexaColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = CellRadius();
    QPolygonF hexagon;
    for (int i = 0; i < 6; ++i) {
        // Corners at 30 + 60i degrees give the pointy-topped hexagon that CellCentre lays out.
        const double angle = (60.0 * i + 30.0) * M_PI / 180.0;
        hexagon << QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    p.setPen(QPen(palette().color(QPalette::Window), 1));
    for (int i = 0; i < CellCount(); ++i) {
        p.setBrush(ToQColor(CellColor(i)));
        p.drawPolygon(hexagon.translated(CellCentre(i)));
    }
    if (FSelected >= 0 && FSelected < CellCount()) {
        p.setBrush(Qt::NoBrush);
        // A black ring under a white one keeps the selection visible on both light and dark cells.
        p.setPen(QPen(Qt::black, 2));
        p.drawPolygon(hexagon.translated(CellCentre(FSelected)));
        p.setPen(QPen(Qt::white, 1));
        p.drawPolygon(hexagon.translated(CellCentre(FSelected)));
    }
    const QRect slider = SliderRect();
    QLinearGradient ramp(slider.topLeft(), slider.topRight());
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(slider, ramp);
    const int x = slider.left() + RoundTo(double(FIntensity) * (slider.width() - 1) / 255);
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(x, slider.top() - 1, x, slider.bottom() + 1);
}

// ---- THSLColorPicker ----

THSLColorPicker::THSLColorPicker(QWidget* AOwner) : TCustomColorPickerControl(AOwner)
{
}

QRect THSLColorPicker::LRect() const
{
    // A 16-pixel bar at the right; HSRect stops 4 pixels short of it, and that gap belongs to
    // neither part.
    return QRect(std::max(0, width() - 16), 0, 16, height());
}

QRect THSLColorPicker::HSRect() const
{
    return QRect(0, 0, std::max(1, width() - 20), height());
}

int THSLColorPicker::HueAt(int X) const
{
    const int w = HSRect().width();
    // x 0 gives hue 0 and the last column gives 359; at width 180, x 90 gives round(90 · 359 /
    // 179) = 181.
    return w <= 1 ? 0 : std::clamp(RoundTo(double(X) * 359 / (w - 1)), 0, 359);
}

int THSLColorPicker::SaturationAt(int Y) const
{
    return FromTop(Y, HSRect().height(), 255);
}

int THSLColorPicker::LuminanceAt(int Y) const
{
    return FromTop(Y, LRect().height(), 255);
}

TColor THSLColorPicker::RawColor() const
{
    return HSLToColor(FHue, FSaturation / 255.0, FLuminance / 255.0);
}

void THSLColorPicker::SetSelectedColor(TColor Value)
{
    double hue = 0, saturation = 0, lightness = 0;
    ColorToHSL(Value, hue, saturation, lightness);
    // A grey keeps the hue it had.
    if (saturation > 0) FHue = RoundTo(hue) % 360;
    FSaturation = RoundTo(saturation * 255);
    FLuminance = RoundTo(lightness * 255);
    update();
}

void THSLColorPicker::SetHSPickerCursor(TCursor Value)
{
    FHSPickerCursor = Value;
}

QString THSLColorPicker::HintAt(const QPoint& Pos) const
{
    // Each hint shows the colour under the pointer together with the other part's current setting:
    // the field at the current luminance, the bar at the current hue and saturation.
    if (HSRect().contains(Pos) && !FHSPickerHintFormat.isEmpty()) {
        const int hue = HueAt(Pos.x()), saturation = SaturationAt(Pos.y());
        return ExpandColorHint(FHSPickerHintFormat, HSLToColor(hue, saturation / 255.0, FLuminance / 255.0), hue,
                               saturation, FLuminance, 0);
    }
    if (LRect().contains(Pos) && !FLPickerHintFormat.isEmpty()) {
        const int luminance = LuminanceAt(Pos.y());
        return ExpandColorHint(FLPickerHintFormat, HSLToColor(FHue, FSaturation / 255.0, luminance / 255.0), FHue,
                               FSaturation, luminance, 0);
    }
    return QString();
}

void THSLColorPicker::Rebuild()
{
    const QRect field = HSRect();
    FField = QImage(field.size(), QImage::Format_RGB32);
    for (int y = 0; y < field.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(FField.scanLine(y));
        const double saturation = SaturationAt(y) / 255.0;
        for (int x = 0; x < field.width(); ++x) {
            // The field is painted at luminance 128/255, not at FLuminance, so a luminance change
            // never needs a rebuild; only size and web-safe snapping do.
            const TColor color = Shown(HSLToColor(HueAt(x), saturation, 128 / 255.0));
            line[x] = ColorToQRgb(color);
        }
    }
}

void THSLColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (FField.size() != HSRect().size()) Rebuild();
    p.drawImage(HSRect().topLeft(), FField);
    const QRect bar = LRect();
    // The bar depends on hue and saturation, so it is drawn row by row at every paint rather than
    // cached.
    for (int y = 0; y < bar.height(); ++y) {
        const TColor color = Shown(HSLToColor(FHue, FSaturation / 255.0, LuminanceAt(y) / 255.0));
        p.fillRect(bar.left(), y, bar.width(), 1, ToQColor(color));
    }
    // The marks: a ring on the field, a line across the bar.
    const QRect field = HSRect();
    // The marks invert HueAt, SaturationAt and LuminanceAt.
    const QPoint mark(field.width() <= 1 ? 0 : RoundTo(double(FHue) * (field.width() - 1) / 359),
                      ToTop(FSaturation, field.height(), 255));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(mark), 5, 5);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(QPointF(mark), 4, 4);
    const int y = ToTop(FLuminance, bar.height(), 255);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(bar.left(), y - 1, bar.width() - 1, 2);
}

bool THSLColorPicker::BeginTrack(const QPoint& Pos)
{
    // Which part a drag works on is fixed at the press; a press in the gap starts nothing.
    FOnBar = LRect().contains(Pos);
    return FOnBar || HSRect().contains(Pos);
}

void THSLColorPicker::Track(const QPoint& Pos)
{
    if (FOnBar) {
        // Positions are clamped into the part, so dragging beyond it holds the edge values.
        FLuminance = LuminanceAt(std::clamp(Pos.y(), 0, LRect().height() - 1));
    } else {
        const QRect field = HSRect();
        FHue = HueAt(std::clamp(Pos.x(), 0, field.width() - 1));
        FSaturation = SaturationAt(std::clamp(Pos.y(), 0, field.height() - 1));
    }
    Change();
}

void THSLColorPicker::Hover(const QPoint& Pos)
{
    setCursor(LRect().contains(Pos) ? CursorOf(FLPickerCursor, Qt::PointingHandCursor)
                                    : CursorOf(FHSPickerCursor, Qt::CrossCursor));
}

// ---- THSVColorPicker ----

THSVColorPicker::THSVColorPicker(QWidget* AOwner) : TCustomHSVColorPicker(AOwner)
{
}

QPointF THSVColorPicker::WheelCentre() const
{
    return QPointF(width() / 2.0, height() / 2.0);
}

double THSVColorPicker::WheelRadius() const
{
    // A 2-pixel margin inside the smaller side, never below 1.
    return std::max(1.0, std::min(width(), height()) / 2.0 - 2);
}

QString THSVColorPicker::HintAt(const QPoint& Pos) const
{
    const QPointF d = QPointF(Pos) - WheelCentre();
    const double distance = std::hypot(d.x(), d.y());
    if (distance > WheelRadius() || FHintFormat.isEmpty()) return QString();
    // The y difference is negated because screen y grows downward, so hue runs anticlockwise from
    // red at the right. Adding 360 before fmod keeps the angle in 0..360, and % 360 folds a
    // rounded 360 to 0.
    const int hue = RoundTo(std::fmod(std::atan2(-d.y(), d.x()) * 180.0 / M_PI + 360.0, 360.0)) % 360;
    const int saturation = RoundTo(distance / WheelRadius() * 255);
    return ExpandColorHint(FHintFormat, HSVToColor(hue, saturation / 255.0, FValue / 255.0), hue, saturation, 0, FValue);
}

void THSVColorPicker::Rebuild()
{
    FWheel = QImage(size(), QImage::Format_ARGB32);
    FWheel.fill(Qt::transparent);
    const QPointF centre = WheelCentre();
    const double radius = WheelRadius();
    for (int y = 0; y < FWheel.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(FWheel.scanLine(y));
        const double dy = y + 0.5 - centre.y();
        for (int x = 0; x < FWheel.width(); ++x) {
            const double dx = x + 0.5 - centre.x();
            const double distance = std::hypot(dx, dy);
            if (distance > radius) continue;
            const TColor color = Shown(HSVToColor(std::atan2(-dy, dx) * 180.0 / M_PI, distance / radius, ShownValue() / 255.0));
            line[x] = ColorToQRgb(color);
        }
    }
}

void THSVColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (FWheel.size() != size()) Rebuild();
    p.drawImage(0, 0, FWheel);
    const double angle = FHue * M_PI / 180.0;
    const double distance = FSaturation / 255.0 * WheelRadius();
    // The mark's polar position, with y negated to match the wheel's anticlockwise hue.
    const QPointF mark = WheelCentre() + QPointF(distance * std::cos(angle), -distance * std::sin(angle));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(mark, 5, 5);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(mark, 4, 4);
}

bool THSVColorPicker::BeginTrack(const QPoint& Pos)
{
    const QPointF d = QPointF(Pos) - WheelCentre();
    return std::hypot(d.x(), d.y()) <= WheelRadius() + 1;
}

void THSVColorPicker::Track(const QPoint& Pos)
{
    const QPointF d = QPointF(Pos) - WheelCentre();
    // Distance is capped at the radius, so drags outside the wheel give full saturation at the
    // angle pointed to.
    const double distance = std::min(std::hypot(d.x(), d.y()), WheelRadius());
    FHue = RoundTo(std::fmod(std::atan2(-d.y(), d.x()) * 180.0 / M_PI + 360.0, 360.0)) % 360;
    FSaturation = RoundTo(distance / WheelRadius() * 255);
    // A pick takes the colour the wheel shows, which for black is the full brightness.
    if (FValue != ShownValue()) SetValue(ShownValue());
    Change();
}

// ---- TVColorPicker ----

TVColorPicker::TVColorPicker(QWidget* AOwner) : TCustomHSVColorPicker(AOwner)
{
    setFixedWidth(24);
}

QRect TVColorPicker::BarRect() const
{
    return QRect(0, 0, std::max(1, width() - 8), height());
}

int TVColorPicker::ValueAt(int Y) const
{
    return FromTop(Y, BarRect().height(), 255);
}

void TVColorPicker::SetNewArrowStyle(bool Value)
{
    FNewArrowStyle = Value;
    update();
}

QString TVColorPicker::HintAt(const QPoint& Pos) const
{
    if (!BarRect().contains(Pos) || FHintFormat.isEmpty()) return QString();
    const int value = ValueAt(Pos.y());
    return ExpandColorHint(FHintFormat, HSVToColor(FHue, FSaturation / 255.0, value / 255.0), FHue, FSaturation, 0,
                           value);
}

void TVColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect bar = BarRect();
    for (int y = 0; y < bar.height(); ++y) {
        // The bar is drawn row by row at every paint from the current hue and saturation, so no
        // cache is kept.
        const TColor color = Shown(HSVToColor(FHue, FSaturation / 255.0, ValueAt(y) / 255.0));
        p.fillRect(bar.left(), y, bar.width(), 1, ToQColor(color));
    }
    const int y = ToTop(FValue, bar.height(), 255);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::WindowText));
    QPolygonF arrow;
    // The new arrow's tip sits on the first column past the bar and it spans 8 pixels; the old
    // one's tip is a pixel further out and it spans 6.
    if (FNewArrowStyle)
        arrow << QPointF(bar.right() + 1, y) << QPointF(width(), y - 4) << QPointF(width(), y + 4);
    else
        arrow << QPointF(bar.right() + 2, y) << QPointF(width() - 1, y - 3) << QPointF(width() - 1, y + 3);
    p.drawPolygon(arrow);
}

void TVColorPicker::Track(const QPoint& Pos)
{
    // Clamped so that drags above or below the bar give full or zero value; BeginTrack accepts any
    // press, including one in the arrow column.
    SetValue(ValueAt(std::clamp(Pos.y(), 0, BarRect().height() - 1)));
    Change();
}
