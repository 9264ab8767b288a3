/*
 * Draws a button with a glyph above its title and description, a rounded outline and fills whose
 * colours depend on its state. Changing the title or description only marks the button stale, and
 * the next paint rebuilds the glyph, height and caption through UpdateButton before drawing.
 * ChooseColors turns the hot, down and active flags into one TFancyGlyphColors, which
 * PaintFancyGlyph can draw into any rectangle of any painter. Enter and leave events drive the hot
 * look, and the toggled signal clears the active look when a peer takes the check.
 */
#include "shell/koFancyGlyphButton.h"
#include "shell/PlainText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

QColor clGradientInactiveCaption() { return QColor(215, 228, 242); }
QColor clGradientActiveCaption() { return QColor(185, 209, 234); }
QColor clInactiveCaption() { return QColor(191, 205, 219); }
// Highlight colours come from the application palette's active group, so they follow the platform
// style.
QColor clHighlight() { return QApplication::palette().color(QPalette::Active, QPalette::Highlight); }
QColor clHighlightText()
{
    return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
}

// Returns an opaque colour; an invalid colour passes through unchanged, so "none" stays "none".
QColor FancyHighLightColor(const QColor& color, int percent)
{
    if (!color.isValid())
        return color;
    const auto shift = [percent](int c) {
        // A positive percent moves each channel toward 255 and a negative one toward 0: channel
        // 100 at 60 gives 100 + 155*60/100 = 193, and at -50 gives 50.
        return percent >= 0 ? c + (255 - c) * percent / 100 : c + c * percent / 100;
    };
    return QColor(shift(color.red()), shift(color.green()), shift(color.blue()));
}

namespace {

constexpr int CornerRadius = 4; // a corner of 8 is the ellipse's width

bool IsNone(const QColor& color) { return !color.isValid(); }

// The down state falls back to the normal look when there is no selected colour to show.
bool LooksUp(bool down, bool active, const QColor& selected, const QColor& inactive)
{
    // Down with neither a selected colour nor a usable inactive one gives the up look.
    return !down || (IsNone(selected) && (active || IsNone(inactive)));
}

QColor SelectedOrInactive(bool active, const QColor& selected, const QColor& inactive)
{
    // The inactive colour is used only while inactive and only when it is set.
    return active || IsNone(inactive) ? selected : inactive;
}

QColor FrameColor(bool hot, bool down, bool active, const QColor& normal, const QColor& hotColor,
                  const QColor& selected, const QColor& inactive)
{
    // A set hot colour wins over the down look for frame parts, but not for the area fills below.
    if (hot && !IsNone(hotColor))
        return hotColor;
    if (LooksUp(down, active, selected, inactive))
        return normal;
    return SelectedOrInactive(active, selected, inactive);
}

QColor AreaColor(bool hot, bool down, bool active, const QColor& hotColor, const QColor& selected,
                 const QColor& inactive)
{
    // In the up look, areas are filled only while hot; the invalid colour means no fill.
    if (LooksUp(down, active, selected, inactive))
        return hot ? hotColor : QColor();
    return SelectedOrInactive(active, selected, inactive);
}

} // namespace

TCustomFancyGlyphButton::TCustomFancyGlyphButton(QWidget* owner)
    : QAbstractButton(owner)
    , FOutlineColor(clGradientInactiveCaption())
    , FSelectedOutlineColor(clGradientInactiveCaption())
    , FSelectedDividerColor(clInactiveCaption())
    , FSelectedGlyphColor(clGradientInactiveCaption())
    , FSelectedTextColor(clHighlight())
    , FSelectedFontColor(clHighlightText())
    , FHotOutlineColor(clGradientActiveCaption())
{
    // Hot and inactive shades are lightened copies of the selected ones, so they follow those
    // colours as set at construction.
    FHotTextColor = FancyHighLightColor(FSelectedTextColor, 60);
    FHotGlyphColor = FancyHighLightColor(clGradientInactiveCaption(), 60);
    FInactiveTextColor = FancyHighLightColor(FSelectedTextColor, 40);
    FInactiveGlyphColor = FancyHighLightColor(FSelectedGlyphColor, 40);
    FInactiveFontColor = FancyHighLightColor(FSelectedFontColor, 40);
    resize(112, 100);
    setAttribute(Qt::WA_Hover);
    // The toggled signal lets GroupToggled drop the active look when an exclusive peer takes the
    // check.
    connect(this, &QAbstractButton::toggled, this, &TCustomFancyGlyphButton::GroupToggled);
}

void TCustomFancyGlyphButton::SetActive(bool value)
{
    // SetActive repaints at once, unlike the text setters, which defer their work to the next
    // paint.
    if (FActive == value)
        return;
    FActive = value;
    update();
}

void TCustomFancyGlyphButton::SetTitle(const QString& value)
{
    if (FTitle == value)
        return;
    FTitle = value;
    ScheduleUpdate();
}

void TCustomFancyGlyphButton::SetDescription(const QString& value)
{
    if (FDescription == value)
        return;
    FDescription = value;
    ScheduleUpdate();
}

void TCustomFancyGlyphButton::ScheduleUpdate()
{
    // While an update is pending, later changes need no further repaint request, because
    // UpdateButton reads the latest title and description when it runs.
    if (FNeedUpdate)
        return;
    FNeedUpdate = true;
    update();
}

// Counts only sibling TCustomFancyGlyphButtons in the parent's child order, so other widgets
// between them do not shift the number; -1 without a parent.
int TCustomFancyGlyphButton::ButtonIndex() const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return -1;
    int index = 0;
    for (const QObject* child : parent->children()) {
        if (child == this)
            return index;
        if (qobject_cast<const TCustomFancyGlyphButton*>(child))
            ++index;
    }
    return -1;
}

void TCustomFancyGlyphButton::UpdateButton()
{
    if (!FNeedUpdate)
        return;
    FCurrentTitle = FTitle;
    FCurrentDescription = FDescription;
    FNeedUpdate = false;
    // UpdateGlyph starts from a null image, so a glyph it does not produce leaves the button
    // text-only.
    FGlyph = QImage();
    UpdateGlyph(FGlyph, FCurrentTitle, FCurrentDescription);

    // A glyph 32 pixels high gives a 68-pixel button; without one the button is 36 pixels high.
    FButtonHeight = FGlyph.isNull() ? 36 : FGlyph.height() + 36;
    resize(width(), FButtonHeight);
    updateGeometry();

    // Qt breaks lines at a line feed where the caption of the desktop joins with a carriage return.
    QString caption;
    if (!FCurrentTitle.isEmpty() && !FCurrentDescription.isEmpty())
        caption = FCurrentTitle + QLatin1Char('\n') + FCurrentDescription;
    else if (!FCurrentTitle.isEmpty())
        caption = FCurrentTitle;
    else if (!FCurrentDescription.isEmpty())
        caption = FCurrentDescription;
    else
        caption = QStringLiteral("#%1").arg(ButtonIndex() + 1);
    setText(caption);
    setToolTip(PlainToolTip(caption)); // titles are item names
}

QSize TCustomFancyGlyphButton::sizeHint() const { return QSize(112, FButtonHeight); }

TFancyGlyphColors TCustomFancyGlyphButton::ChooseColors(bool hot, bool down) const
{
    TFancyGlyphColors colors;
    colors.Outline = FrameColor(hot, down, FActive, FOutlineColor, FHotOutlineColor,
                                FSelectedOutlineColor, FInactiveOutlineColor);
    colors.Divider = FrameColor(hot, down, FActive, FDividerColor, FHotDividerColor,
                                FSelectedDividerColor, FInactiveDividerColor);
    colors.Glyph =
        AreaColor(hot, down, FActive, FHotGlyphColor, FSelectedGlyphColor, FInactiveGlyphColor);
    colors.Text = AreaColor(hot, down, FActive, FHotTextColor, FSelectedTextColor, FInactiveTextColor);
    // Up look: the hot font colour only if hot and set, else the palette's button text.
    if (LooksUp(down, FActive, FSelectedFontColor, FInactiveFontColor))
        colors.Font = hot && !IsNone(FHotFontColor) ? FHotFontColor : palette().color(QPalette::ButtonText);
    else
        colors.Font = SelectedOrInactive(FActive, FSelectedFontColor, FInactiveFontColor);
    return colors;
}

namespace {
void PaintFancyGlyphAt(QPainter& painter, const QRect& r, const TFancyGlyphColors& colors, const QImage& glyph,
                       const QString& caption, const QFont& font, bool hot, bool down)
{
    // The glyph band is the glyph's height plus 4; a 32-pixel glyph puts the divider row at y 35
    // and the text from y 36.
    const int divider = glyph.isNull() ? 0 : glyph.height() + 4;
    const QRect glyphArea(0, 0, r.width(), divider);
    const QRect textArea(0, divider, r.width(), r.height() - divider);

    // Fills are clipped to the rounded outline so the square fill rectangles do not show past the
    // corners.
    if (hot || down) {
        QPainterPath region;
        region.addRoundedRect(QRectF(r), CornerRadius, CornerRadius);
        painter.save();
        painter.setClipPath(region);
        if (!glyph.isNull()) {
            if (!IsNone(colors.Glyph))
                painter.fillRect(glyphArea, colors.Glyph);
            if (!IsNone(colors.Divider)) {
                painter.setPen(colors.Divider);
                painter.drawLine(0, divider - 1, r.width() - 1, divider - 1);
            }
        }
        if (!IsNone(colors.Text))
            painter.fillRect(textArea, colors.Text);
        painter.restore();
    }

    if (!IsNone(colors.Outline)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colors.Outline);
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts a 1-pixel antialiased stroke on pixel centres inside r.
        painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius, CornerRadius);
        painter.restore();
    }

    // The glyph is centred horizontally, 2 pixels below the top of its band.
    if (!glyph.isNull())
        painter.drawImage((r.width() - glyph.width()) / 2, 2, glyph);

    if (!IsNone(colors.Font)) {
        const QRect bounds = textArea.adjusted(2, 0, -2, 0);
        const QFontMetrics metrics(font);
        QStringList lines = caption.split(QLatin1Char('\n'));
        int boxHeight = 0;
        for (QString& line : lines) {
            // Each line is elided separately to the text width, which is 4 pixels narrower than
            // the button.
            line = metrics.elidedText(line, Qt::ElideRight, bounds.width());
            boxHeight += metrics.height();
        }
        // The whole block of lines is centred vertically; a block taller than the area starts
        // above its top.
        int y = bounds.top() + (bounds.height() - boxHeight) / 2;
        painter.setPen(colors.Font);
        painter.setFont(font);
        for (const QString& line : lines) {
            painter.drawText(QRect(bounds.left(), y, bounds.width(), metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, line);
            y += metrics.height();
        }
    }
}
} // namespace

void TCustomFancyGlyphButton::paintEvent(QPaintEvent*)
{
    // Pending title and description changes are applied before anything is drawn.
    UpdateButton();
    const bool hot = FMouseInControl;
    // A checked button draws like a pressed one.
    const bool down = isDown() || isChecked();
    QPainter painter(this);
    PaintFancyGlyph(painter, rect(), ChooseColors(hot, down), FGlyph, text(), font(), hot, down);
}

void PaintFancyGlyph(QPainter& painter, const QRect& r, const TFancyGlyphColors& colors, const QImage& glyph,
                     const QString& caption, const QFont& font, bool hot, bool down)
{
    painter.save();
    // The helper draws from the origin, and the restore removes the translation again.
    painter.translate(r.topLeft());
    PaintFancyGlyphAt(painter, QRect(QPoint(0, 0), r.size()), colors, glyph, caption, font, hot, down);
    painter.restore();
}

void TCustomFancyGlyphButton::enterEvent(QEnterEvent* event)
{
    // FMouseInControl, not Qt's hover state, decides the hot look used in paintEvent.
    FMouseInControl = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TCustomFancyGlyphButton::leaveEvent(QEvent* event)
{
    FMouseInControl = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Qt unchecks the previous button of an exclusive group while the new one is already checked.
void TCustomFancyGlyphButton::GroupToggled(bool checked)
{
    if (checked)
        return;
    // Peers come from the button group, or for auto-exclusive buttons from every direct child
    // button of the parent.
    QList<QAbstractButton*> peers;
    if (QButtonGroup* buttonGroup = group())
        peers = buttonGroup->buttons();
    else if (autoExclusive() && parentWidget())
        peers = parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    // The active look is cleared only when another peer holds the check; unchecking with no
    // checked peer keeps it.
    for (QAbstractButton* peer : peers)
        if (peer != this && peer->isChecked()) {
            SetActive(false);
            return;
        }
}
