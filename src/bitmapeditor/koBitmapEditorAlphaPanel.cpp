/*
 * Opacity-picker widgets: a generic track bar, an alpha track bar whose track is a cached picture
 * of the colour blended over a checker pattern, a picture widget that forwards mouse events, and
 * the frame that shows one of three forms (label with swatch, track bar, or five-cell step strip).
 * SetValue pushes a value into the label, the track bar caption and the track bar position without
 * firing OnChange. User edits arrive through the track bar's OnChange (TrackBarChange), the label
 * drag callback, or PickStep, which moves the track bar and so reaches TrackBarChange. DrawImages
 * rebuilds the swatch and strip only when FNeedAlphaImage is set and the track bar is not the
 * shown form. An application-wide event filter switches forms on Ctrl.
 */
#include "koBitmapEditorAlphaPanel.h"

#include "koBitmapEditorValueEdits.h"
#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "shell/koCursorService.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Colour over the row's pixels at a constant opacity (0..255).
void BlendRow(QRgb* Row, int Count, QRgb Color, int Alpha)
{
    // Each channel is (colour*Alpha + pixel*(255-Alpha) + 127)/255, rounded to nearest; e.g. black
    // over white at 128 gives (0 + 255*127 + 127)/255 = 127. Alpha 255 yields the colour exactly,
    // 0 the pixel; qRgb writes an opaque result.
    const int r = qRed(Color), g = qGreen(Color), b = qBlue(Color);
    const int rest = 255 - Alpha;
    for (int i = 0; i < Count; ++i) {
        const QRgb p = Row[i];
        Row[i] = qRgb((r * Alpha + qRed(p) * rest + 127) / 255, (g * Alpha + qGreen(p) * rest + 127) / 255,
                      (b * Alpha + qBlue(p) * rest + 127) / 255);
    }
}

void BlendRect(QImage& Image, QRect Rect, QRgb Color, int Alpha)
{
    // Clips to the image so callers may pass any rectangle; rows are read as QRgb, which relies on
    // the 32-bit images Checkered produces.
    Rect &= Image.rect();
    if (Rect.isEmpty()) return;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        BlendRow(reinterpret_cast<QRgb*>(Image.scanLine(y)) + Rect.left(), Rect.width(), Color, Alpha);
}

// The image filled with the pattern, which is anchored at the bottom-right corner.
QImage Checkered(QSize Size, const QImage& Pattern)
{
    // A negative size is raised to zero; a zero size gives a null image, which is returned as is
    // and which every caller checks.
    QImage image(Size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    QPainter p(&image);
    // Setting the brush origin to the far corner aligns the tiling with the bottom-right edge, so
    // the pattern's phase there does not depend on the width.
    p.setBrushOrigin(Size.width(), Size.height());
    p.fillRect(image.rect(), QBrush(Pattern));
    return image;
}

QCursor CursorOf(TCursor Cursor, Qt::CursorShape Fallback)
{
    // Uses the first frame of the service's cursor; without a handle or frames the Qt shape stands
    // in.
    const HCURSOR handle = ScreenCursors().Handle(Cursor);
    if (handle && !handle->Frames.empty()) return handle->Frames.front();
    return QCursor(Fallback);
}

} // namespace

QImage AlphaCheckerPattern()
{
    QImage pattern(QStringLiteral(":/res/BITMAP/EDITOR_BITMAP_CHECKERS"));
    // Converted so the resource and the fallback share the RGB32 format.
    if (!pattern.isNull()) return pattern.convertToFormat(QImage::Format_RGB32);
    // Without the resource the previews still need a ground that shows transparency.
    pattern = QImage(8, 8, QImage::Format_RGB32);
    // Four 4x4 quarters: grey where exactly one of x<4 and y<4 holds, e.g. (5,1) is grey and (1,1)
    // white.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pattern.setPixel(x, y, ((x < 4) != (y < 4)) ? qRgb(204, 204, 204) : qRgb(255, 255, 255));
    return pattern;
}

// --- Track bar ---

TPegtopTrackBar::TPegtopTrackBar(QWidget* Parent) : QWidget(Parent)
{
    // Strong focus lets the arrow, Home and End keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    resize(150, 34);
}

void TPegtopTrackBar::SetMin(int Value)
{
    FMin = Value;
    // Min and Max are kept ordered; re-setting the position re-clamps it and fires OnChange if
    // clamping moved it.
    FMax = std::max(FMax, FMin);
    SetPosition(FPosition);
    // SetPosition returns early when nothing moved, so the new range still needs its own repaint.
    update();
}

void TPegtopTrackBar::SetMax(int Value)
{
    FMax = Value;
    FMin = std::min(FMin, FMax);
    SetPosition(FPosition);
    update();
}

void TPegtopTrackBar::SetPosition(int Value)
{
    // No OnChange fires for an unchanged value, which the frame relies on when it sets the
    // position itself.
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    update();
    if (OnChange) GuardedCall([this] { OnChange(this); });
}

void TPegtopTrackBar::SetSmallChange(int Value)
{
    // Kept at least 1, as it is also a divisor in TAlphaTrackBar::BuildBackground.
    FSmallChange = std::max(1, Value);
    update();
}

void TPegtopTrackBar::SetLabelOptions(TPegtopLabelOptions Value)
{
    FLabelOptions = Value;
    // With ploHint the caption becomes the tooltip; otherwise the tooltip is cleared.
    setToolTip(FLabelOptions.Contains(ploHint) ? FLabelCaption : QString());
    update();
}

void TPegtopTrackBar::SetLabelCaption(const QString& Value)
{
    FLabelCaption = Value;
    if (FLabelOptions.Contains(ploHint)) setToolTip(Value);
    update();
}

QRect TPegtopTrackBar::TrackRect() const
{
    const int label = FLabelOptions.Contains(ploVisible) ? fontMetrics().height() : 0;
    return QRect(0, label, width(), std::max(0, height() - label));
}

int TPegtopTrackBar::PositionX(int Position) const
{
    // Maps Min..Max linearly onto the span between the thumb's half-length at each end; e.g. width
    // 150, range 0..255, position 128: span 130, x = 10 + 128*130/255 = 75. The product is done in
    // 64 bits.
    const int span = std::max(1, width() - ThumbLength);
    if (FMax == FMin) return ThumbLength / 2;
    return ThumbLength / 2 + int((int64_t(Position - FMin) * span) / (FMax - FMin));
}

int TPegtopTrackBar::PositionAt(int X) const
{
    // Inverse of PositionX, rounded to nearest: X 75 gives offset 65 and (65*255 + 65)/130 = 128,
    // so a click on the mark keeps its value.
    const int span = std::max(1, width() - ThumbLength);
    const int64_t offset = std::clamp(X - ThumbLength / 2, 0, span);
    return FMin + int((offset * (FMax - FMin) + span / 2) / span);
}

void TPegtopTrackBar::PaintTrack(QPainter& Painter, const QRect& Track)
{
    const int y = Track.center().y();
    // A 4-pixel groove centred vertically, covering only the range the thumb centre can take.
    Painter.fillRect(QRect(ThumbLength / 2, y - 2, std::max(0, Track.width() - ThumbLength), 4), palette().color(QPalette::Mid));
}

QColor TPegtopTrackBar::ThumbFace() const
{
    return palette().color(QPalette::Button);
}

void TPegtopTrackBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (FLabelOptions.Contains(ploVisible))
        p.drawText(QRect(0, 0, width(), fontMetrics().height()), Qt::AlignCenter, FLabelCaption);
    const QRect track = TrackRect();
    PaintTrack(p, track);
    const int x = PositionX(FPosition);
    // The mark: a white line between two dark ones, across the track.
    p.fillRect(QRect(x - 1, track.top(), 1, track.height()), QColor(96, 96, 96));
    p.fillRect(QRect(x, track.top(), 1, track.height()), Qt::white);
    p.fillRect(QRect(x + 1, track.top(), 1, track.height()), QColor(96, 96, 96));
    const QRect thumb(x - ThumbLength / 2, track.center().y() - ThumbWidth / 2, ThumbLength, ThumbWidth);
    p.setPen(palette().color(QPalette::Shadow));
    p.setBrush(Qt::NoBrush);
    p.drawRect(thumb.adjusted(0, 0, -1, -1));
    // The face is filled only when enabled, so a disabled bar shows just the outline.
    if (isEnabled()) p.fillRect(thumb.adjusted(4, 4, -4, -4), ThumbFace());
}

void TPegtopTrackBar::mousePressEvent(QMouseEvent* Event)
{
    // A press jumps straight to the clicked position.
    if (Event->button() == Qt::LeftButton) SetPosition(PositionAt(qRound(Event->position().x())));
}

void TPegtopTrackBar::mouseMoveEvent(QMouseEvent* Event)
{
    // Mouse tracking is off, so moves arrive only while a button is held; the check limits
    // dragging to the left button.
    if (Event->buttons() & Qt::LeftButton) SetPosition(PositionAt(qRound(Event->position().x())));
}

void TPegtopTrackBar::keyPressEvent(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: SetPosition(FPosition - FSmallChange); break;
    case Qt::Key_Right:
    case Qt::Key_Up: SetPosition(FPosition + FSmallChange); break;
    case Qt::Key_Home: SetPosition(FMin); break;
    case Qt::Key_End: SetPosition(FMax); break;
    // Other keys go to QWidget and the return skips nothing further.
    default: QWidget::keyPressEvent(Event); return;
    }
}

void TPegtopTrackBar::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    // The frame uses this to drop back to the label form.
    if (OnMouseLeave) GuardedCall([this] { OnMouseLeave(this); });
}

// --- Alpha track bar ---

TAlphaTrackBar::TAlphaTrackBar(QWidget* Parent) : TPegtopTrackBar(Parent)
{
    resize(width(), 34);
}

void TAlphaTrackBar::SetBackgroundPattern(const QImage& Value)
{
    FBackgroundPattern = Value;
    // Invalidated only; Background rebuilds lazily on the next paint.
    FBackgroundValid = false;
    update();
}

void TAlphaTrackBar::SetBackgroundColor(TColor Value)
{
    // Skips the rebuild when the colour is unchanged and the cache is current.
    if (Value == FBackgroundColor && FBackgroundValid) return;
    FBackgroundColor = Value;
    FBackgroundValid = false;
    update();
}

const QImage& TAlphaTrackBar::Background()
{
    if (!FBackgroundValid) BuildBackground();
    return FBackground;
}

void TAlphaTrackBar::BuildBackground()
{
    // Marked valid before building, so a null picture (zero-size track) is not retried until the
    // next invalidation.
    FBackgroundValid = true;
    if (FBackgroundPattern.isNull()) FBackgroundPattern = AlphaCheckerPattern();
    const QRect track = TrackRect();
    FBackground = Checkered(track.size(), FBackgroundPattern);
    if (FBackground.isNull()) return;
    const int w = FBackground.width();
    // One band per SmallChange step: range 0..255 with SmallChange 1 gives 256 bands. Band edges
    // are MulDiv(w, i+1, steps); on a narrow track many bands are under a pixel wide and are
    // skipped by the right > left check.
    const int steps = std::max(1, (Max() - Min() + 1) / SmallChange());
    const QRgb color = ColorToQRgb(FBackgroundColor);
    int left = 0;
    for (int i = 0; i < steps; ++i) {
        const int right = MulDiv(w, i + 1, steps);
        if (right > left) {
            // Alpha rises from 0 in the first band to MulDiv(256, steps-1, steps-1) = 256, capped
            // to 255, in the last.
            const int alpha = steps > 1 ? std::min(MulDiv(256, i, steps - 1), 255) : 255;
            BlendRect(FBackground, QRect(left, 0, right - left, FBackground.height()), color, alpha);
        }
        // Keeps left monotonic so bands never overlap.
        left = std::max(left, right);
    }
}

void TAlphaTrackBar::PaintTrack(QPainter& Painter, const QRect& Track)
{
    // The cached picture was built at TrackRect's size, so it is drawn at the track's corner
    // unscaled.
    Painter.drawImage(Track.topLeft(), Background());
}

QColor TAlphaTrackBar::ThumbFace() const
{
    // The thumb face shows the panel's colour.
    return QColor::fromRgb(ColorToQRgb(FBackgroundColor));
}

void TAlphaTrackBar::resizeEvent(QResizeEvent* Event)
{
    // The cache depends on the track size, so a resize forces a rebuild.
    FBackgroundValid = false;
    TPegtopTrackBar::resizeEvent(Event);
}

// --- Picture ---

TAlphaImage::TAlphaImage(QWidget* Parent) : QWidget(Parent)
{
    // Tracking delivers moves without a pressed button as well; the frame's strip handler checks
    // the button itself.
    setMouseTracking(true);
}

void TAlphaImage::SetPicture(const QImage& Value)
{
    FPicture = Value;
    update();
}

void TAlphaImage::paintEvent(QPaintEvent*)
{
    if (FPicture.isNull()) return;
    QPainter(this).drawImage(0, 0, FPicture);
}

void TAlphaImage::mousePressEvent(QMouseEvent* Event)
{
    // Remembered so a release counts as a click only after a left press here.
    FPressed = Event->button() == Qt::LeftButton;
    if (OnMouseDown) GuardedCall([&] { OnMouseDown(Event); });
}

void TAlphaImage::mouseMoveEvent(QMouseEvent* Event)
{
    if (OnMouseMove) GuardedCall([&] { OnMouseMove(Event); });
}

void TAlphaImage::mouseReleaseEvent(QMouseEvent* Event)
{
    // A click needs a left press and a left release inside this widget.
    const bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    if (click && OnClick) GuardedCall([&] { OnClick(Event); });
}

void TAlphaImage::enterEvent(QEnterEvent* Event)
{
    QWidget::enterEvent(Event);
    // Read by the frame's DrawImages to decide whether the strip shows percentages.
    FMouseInside = true;
    if (OnMouseEnter) GuardedCall([this] { OnMouseEnter(); });
}

void TAlphaImage::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    FMouseInside = false;
    if (OnMouseLeave) GuardedCall([this] { OnMouseLeave(); });
}

void TAlphaImage::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // Lets the frame redraw its pictures at the new size.
    if (OnResize) GuardedCall([this] { OnResize(); });
}

// --- Frame ---

TFrameColorAlpha::TFrameColorAlpha(QWidget* AOwner) : QFrame(AOwner)
{
    setObjectName(QStringLiteral("FrameColorAlpha"));
    // Three forms share PanelOuter; the track bar and step strip start hidden, matching FAlphaMode
    // amLabel.
    setFixedHeight(30);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    PanelOuter = new QFrame(this);
    PanelOuter->setObjectName(QStringLiteral("PanelOuter"));
    root->addWidget(PanelOuter);
    auto* stack = new QVBoxLayout(PanelOuter);
    stack->setContentsMargins(0, 2, 0, 0);
    stack->setSpacing(0);

    TrackBarAlpha = new TAlphaTrackBar(PanelOuter);
    TrackBarAlpha->setObjectName(QStringLiteral("TrackBarAlpha"));
    TrackBarAlpha->setFixedHeight(22);
    // The track bar covers the full alpha range 0..255.
    TrackBarAlpha->SetMax(255);
    TrackBarAlpha->setCursor(Qt::PointingHandCursor);
    TrackBarAlpha->hide();
    stack->addWidget(TrackBarAlpha);

    PanelSteps = new QWidget(PanelOuter);
    PanelSteps->setObjectName(QStringLiteral("PanelSteps"));
    PanelSteps->setFixedHeight(22);
    PanelSteps->hide();
    auto* steps = new QHBoxLayout(PanelSteps);
    steps->setContentsMargins(0, 0, 0, 0);
    ImageAlpha = new TAlphaImage(PanelSteps);
    ImageAlpha->setObjectName(QStringLiteral("ImageAlpha"));
    steps->addWidget(ImageAlpha);
    stack->addWidget(PanelSteps);

    PanelLabelAlpha = new QWidget(PanelOuter);
    PanelLabelAlpha->setObjectName(QStringLiteral("PanelLabelAlpha"));
    PanelLabelAlpha->setFixedHeight(22);
    auto* line = new QHBoxLayout(PanelLabelAlpha);
    line->setContentsMargins(10, 0, 0, 0);
    line->setSpacing(0);
    PanelSwatch = new QFrame(PanelLabelAlpha);
    PanelSwatch->setObjectName(QStringLiteral("PanelSwatch"));
    PanelSwatch->setFrameShape(QFrame::Box);
    PanelSwatch->setLineWidth(1);
    PanelSwatch->setFixedSize(22, 22);
    PanelSwatch->setToolTip(tr("Click to change opacity or press [Ctrl]"));
    auto* swatch = new QHBoxLayout(PanelSwatch);
    swatch->setContentsMargins(1, 1, 1, 1);
    ImageLabelAlpha = new TAlphaImage(PanelSwatch);
    ImageLabelAlpha->setObjectName(QStringLiteral("ImageLabelAlpha"));
    ImageLabelAlpha->setToolTip(PanelSwatch->toolTip());
    swatch->addWidget(ImageLabelAlpha);
    line->addWidget(PanelSwatch);
    LabelAlpha = new QLabel(PanelLabelAlpha);
    LabelAlpha->setObjectName(QStringLiteral("LabelAlpha"));
    LabelAlpha->setTextFormat(Qt::PlainText);
    LabelAlpha->setContentsMargins(8, 0, 8, 0);
    LabelAlpha->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(LabelAlpha, 1);
    stack->addWidget(PanelLabelAlpha);
    stack->addStretch();
    SetBorder(true);

    FTransparentPattern = AlphaCheckerPattern();
    TrackBarAlpha->SetBackgroundPattern(FTransparentPattern);
    // Default position is fully opaque.
    TrackBarAlpha->SetDefaultPosition(255);
    // Leaving the track bar returns to the label form.
    TrackBarAlpha->OnMouseLeave = [this](TPegtopTrackBar*) {
        if (FAlphaMode == amTrackbar) SetAlphaMode(amLabel);
    };
    // The caption is not drawn above the track; it becomes the tooltip instead.
    TrackBarAlpha->SetLabelOptions(TrackBarAlpha->LabelOptions() - TPegtopLabelOptions{ploVisible} + TPegtopLabelOptions{ploHint});
    TrackBarAlpha->OnChange = [this](TPegtopTrackBar*) { TrackBarChange(); };
    LabelAlpha->setCursor(CursorOf(CursorService()->GetCursor(QStringLiteral("VALUE_TRACKER_HOR"), crSizeWE), Qt::SizeHorCursor));
    // Dragging the label horizontally adjusts the value over 0..255; the callback calls Change
    // itself because SetValue never fires OnChange.
    TLabelMouseHandlers::Of(LabelAlpha, true)->OnMouseDown = [this](QLabel* Label, QMouseEvent* Event) {
        if (Event->button() != Qt::LeftButton) return;
        TrackValue(Label, qRound(Event->globalPosition().x()), 0, 1, 255, 0, float(FValue),
                   [this](int, bool&, float Value) {
                       SetValue(int(Value));
                       Change();
                   });
    };
    // A click on the swatch opens the track bar, or the step strip when Ctrl is held.
    ImageLabelAlpha->OnClick = [this](QMouseEvent* Event) {
        SetAlphaMode(Event->modifiers().testFlag(Qt::ControlModifier) ? amSteps : amTrackbar);
    };
    ImageAlpha->OnMouseDown = [this](QMouseEvent* Event) {
        // Picking goes through the track bar, whose OnChange then reports the change.
        if (Event->button() == Qt::LeftButton) PickStep(qRound(Event->position().x()));
    };
    ImageAlpha->OnMouseMove = [this](QMouseEvent* Event) {
        if (Event->buttons() & Qt::LeftButton) PickStep(qRound(Event->position().x()));
    };
    ImageAlpha->OnMouseEnter = [this] {
        // Entering or leaving shows or hides the strip's percent labels, so the strip is redrawn.
        FNeedAlphaImage = true;
        DrawImages();
    };
    ImageAlpha->OnMouseLeave = [this] {
        if (FAlphaMode == amSteps) SetAlphaMode(amLabel);
        FNeedAlphaImage = true;
        DrawImages();
    };
    ImageAlpha->OnResize = ImageLabelAlpha->OnResize = [this] {
        FNeedAlphaImage = true;
        DrawImages();
    };
    // Each frame watches Ctrl for itself, so that one frame going away leaves the others working.
    qApp->installEventFilter(this);

    // FValue starts at -1, so this call is never skipped and fills the label, track bar and
    // pictures.
    SetValue(0);
}

TFrameColorAlpha::~TFrameColorAlpha()
{
    // The filter was installed on the application, so it must be removed before the frame goes.
    qApp->removeEventFilter(this);
}

QString TFrameColorAlpha::AlphaText(int Value)
{
    // 255 counts as 256 so full opacity reads 100.0%; e.g. 128 gives 50.0%, 254 gives 99.2%.
    const int counted = Value == 255 ? 256 : Value;
    return Format(tr("Alpha: %d (%.1f%%)"), {Value, double(counted) * 100.0 / 256.0});
}

void TFrameColorAlpha::SetValue(int Value)
{
    if (Value == FValue) return;
    // FValue is stored before moving the track bar, so the resulting TrackBarChange sees no
    // difference and returns without calling Change.
    FValue = Value;
    FNeedAlphaImage = true;
    const bool changing = FChanging;
    // The previous flag is restored rather than cleared, so a nested call inside Change keeps it
    // set.
    FChanging = true;
    const QString text = AlphaText(Value);
    LabelAlpha->setText(text);
    TrackBarAlpha->SetLabelCaption(text);
    TrackBarAlpha->SetPosition(Value);
    FChanging = changing;
    DrawImages();
}

void TFrameColorAlpha::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    const bool changing = FChanging;
    FChanging = true;
    // Keeps the track bar in step even while the track bar is the shown form, when DrawImages
    // returns early.
    TrackBarAlpha->SetBackgroundColor(Value);
    FNeedAlphaImage = true;
    DrawImages();
    FChanging = changing;
}

bool TFrameColorAlpha::Border() const
{
    return !PanelOuter->styleSheet().isEmpty();
}

void TFrameColorAlpha::SetBorder(bool Value)
{
    PanelOuter->setStyleSheet(Value ? QStringLiteral("#PanelOuter { border-top: 1px solid palette(mid); }") : QString());
}

void TFrameColorAlpha::DrawImages()
{
    // While the track bar is shown its sibling pictures are hidden; the flag stays set so
    // switching forms redraws them.
    if (!FNeedAlphaImage || FAlphaMode == amTrackbar) return;
    FNeedAlphaImage = false;
    TrackBarAlpha->SetBackgroundColor(FColor);
    const QRgb color = ColorToQRgb(FColor);

    QImage swatch = Checkered(ImageLabelAlpha->size(), FTransparentPattern);
    // The swatch is the colour at the current alpha over the checker pattern.
    if (!swatch.isNull()) BlendRect(swatch, swatch.rect(), color, std::clamp(FValue, 0, 255));
    ImageLabelAlpha->SetPicture(swatch);

    QImage strip = Checkered(ImageAlpha->size(), FTransparentPattern);
    if (!strip.isNull()) {
        QPainter p(&strip);
        QFont font = p.font();
        font.setPixelSize(std::max(8, strip.height() / 2));
        p.setFont(font);
        int left = 0;
        // Five cells at alphas 0, 64, 128, 192 and 256 capped to 255.
        for (int i = 0; i < 5; ++i) {
            const int right = MulDiv(strip.width(), i + 1, 5);
            const int alpha = std::min(MulDiv(256, i, 4), 255);
            const QRect cell(left, 0, right - left, strip.height());
            BlendRect(strip, cell, color, alpha);
            if (ImageAlpha->MouseInside()) {
                // The text grey is half the cell's alpha, so labels stay darker than the blended
                // colour behind them.
                const int grey = alpha / 2;
                p.setPen(QColor(grey, grey, grey));
                p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, Format(QStringLiteral("%d%%"), {MulDiv(100, i, 4)}));
            }
            left = right;
        }
    }
    ImageAlpha->SetPicture(strip);
}

void TFrameColorAlpha::TrackBarChange()
{
    const int position = TrackBarAlpha->Position();
    // Ignores reports of the value already held, such as those caused by SetValue itself.
    if (position == FValue) return;
    SetValue(position);
    // Only user moves report; changes made inside SetValue or an OnChange handler do not.
    if (!FChanging) Change();
}

void TFrameColorAlpha::Change()
{
    if (!OnChange) return;
    const bool changing = FChanging;
    // Guarding the handler keeps a value it sets from reporting back into OnChange.
    FChanging = true;
    GuardedCall([this] { OnChange(this); });
    FChanging = changing;
}

void TFrameColorAlpha::PickStep(int X)
{
    // A strip narrower than its five cells has no cell to pick.
    const int cell = ImageAlpha->width() / 5;
    if (cell <= 0) return;
    // A pointer on the leftover pixels past five cells gives index 5, i.e. 320, hence the cap at
    // 255.
    TrackBarAlpha->SetPosition(std::min(MulDiv(X / cell, 256, 4), 255));
}

void TFrameColorAlpha::SetAlphaMode(TAlphaMode Value)
{
    // Same form or a form not enabled is ignored.
    if (Value == FAlphaMode || !FEnabledAlphaModes.Contains(Value)) return;
    const TAlphaMode old = FAlphaMode;
    FAlphaMode = Value;
    switch (old) {
    case amLabel: PanelLabelAlpha->hide(); break;
    case amTrackbar: TrackBarAlpha->hide(); break;
    case amSteps: PanelSteps->hide(); break;
    }
    // The label and strip forms need fresh pictures when shown, as DrawImages skipped them
    // meanwhile.
    if (Value != amTrackbar) FNeedAlphaImage = true;
    switch (Value) {
    case amLabel: PanelLabelAlpha->show(); break;
    case amTrackbar: TrackBarAlpha->show(); break;
    case amSteps: PanelSteps->show(); break;
    }
    DrawImages();
}

void TFrameColorAlpha::enterEvent(QEnterEvent* Event)
{
    QFrame::enterEvent(Event);
    // Recorded for the Ctrl filter, along with underMouse.
    FMouseInside = true;
}

void TFrameColorAlpha::leaveEvent(QEvent* Event)
{
    QFrame::leaveEvent(Event);
    FMouseInside = false;
}

bool TFrameColorAlpha::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    // Every key in the application passes here; Ctrl counts only while the pointer is over the
    // frame or the strip is shown. Press shows the strip, release the track bar.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Control &&
        (FMouseInside || underMouse() || FAlphaMode == amSteps))
        SetAlphaMode(type == QEvent::KeyPress ? amSteps : amTrackbar);
    // The event is handed on to the base filter rather than consumed here.
    return QFrame::eventFilter(Watched, Event);
}
