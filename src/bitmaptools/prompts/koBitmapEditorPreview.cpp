/*
 * Shows a bitmap buffer at a zoom scale inside a grey area, drawn over a checkerboard within a
 * white mat that has a frame and a drop shadow, with an optional tile bitmap drawn on top.
 * TBitmapEditorPreview keeps the scale, scroll and fitting state, computes the origin and the
 * visible geometry from them, and paints into an off-screen buffer whenever its child view
 * repaints. The child TPreviewImageView only forwards painting, mouse and wheel events to its
 * owner. Any change to the view goes through Changed, which is batched by BeginUpdate and
 * EndUpdate and reaches OnChanged once, at the outermost end. FLockUpdateCount stops changes made
 * inside OnChanged or during Fit from being reported again.
 */
#include "koBitmapEditorPreview.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "pixels/koGraphics32DropShadow.h"
#include "platform/Draw32.h"
#include "shell/koCursorService.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int OverSize = 16;       // a fitted bitmap keeps half of it on every side
constexpr int ZoomBarHeight = 14;
constexpr int ZoomPanelWidth = 80;
constexpr int ZoomButtonWidth = 14;
constexpr TColor32 BackgroundColor = 0xFFEBEBEB;
constexpr TColor32 FrameColor = 0xFF7F7F7F;
constexpr TColor32 CheckerLight = 0xFFFFFFFF;
constexpr TColor32 CheckerDark = 0xFFD0D0D0;

// Holds an update of the preview open for a scope.
class TPreviewUpdate {
public:
    // Tied to a scope, so EndUpdate runs even when the code inside throws.
    explicit TPreviewUpdate(TBitmapEditorPreview& Preview) : FPreview(Preview) { FPreview.BeginUpdate(); }
    ~TPreviewUpdate() { FPreview.EndUpdate(); }
    TPreviewUpdate(const TPreviewUpdate&) = delete;
    TPreviewUpdate& operator=(const TPreviewUpdate&) = delete;

private:
    TBitmapEditorPreview& FPreview;
};

void FillRect32(TBitmap32& Dest, const QRect& R, TColor32 Color)
{
    // The rectangle is first cut to the bitmap, so only pixels inside it are written, and an empty
    // overlap writes nothing.
    const QRect r = R & QRect(0, 0, Dest.Width(), Dest.Height());
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(Dest.ScanLine(y) + r.left(), r.width(), Color);
}

void FrameRect32(TBitmap32& Dest, const QRect& R, TColor32 Color)
{
    // Four 1 px strips along the edges of R, each clipped by FillRect32.
    FillRect32(Dest, QRect(R.left(), R.top(), R.width(), 1), Color);
    FillRect32(Dest, QRect(R.left(), R.bottom(), R.width(), 1), Color);
    FillRect32(Dest, QRect(R.left(), R.top(), 1, R.height()), Color);
    FillRect32(Dest, QRect(R.right(), R.top(), 1, R.height()), Color);
}

QCursor PreviewCursor(const QString& Name, Qt::CursorShape Fallback)
{
    const HCURSOR handle = ScreenCursors().Handle(CursorService()->GetCursor(Name, crDefault));
    // When no handle is found, or the cursor has no frames, the given Qt shape is used instead.
    return handle && !handle->Frames.empty() ? handle->Frames.front() : QCursor(Fallback);
}

QIcon PreviewGlyph(const QString& Name)
{
    QPixmap pixmap(QStringLiteral(":/res/BITMAP/") + Name);
    // A resource that does not load gives an empty icon.
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace

// The image view: paints what its owner computes and hands it the mouse.
class TPreviewImageView : public QWidget {
public:
    explicit TPreviewImageView(TBitmapEditorPreview* Owner) : QWidget(Owner), FOwner(Owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QPainter painter(this);
        FOwner->PaintView(painter, Event->rect());
    }
    void mousePressEvent(QMouseEvent* Event) override { FOwner->ViewMouseDown(Event); }
    void mouseMoveEvent(QMouseEvent* Event) override { FOwner->ViewMouseMove(Event); }
    void mouseReleaseEvent(QMouseEvent* Event) override { FOwner->ViewMouseUp(Event); }
    void wheelEvent(QWheelEvent* Event) override { FOwner->ViewWheel(Event); }

private:
    TBitmapEditorPreview* FOwner;
};

QRect TPreviewGeometry::TileToViewport(const QRect& Rect) const
{
    if (Scale <= 0)
        return {};
    // Left and top are floored and right and bottom are ceiled, so a view pixel that covers only
    // part of a bitmap pixel still includes it. At scale 2 and origin (10, 10), a rect with left
    // 11 and width 4 gives floor(0.5) = 0 and ceil(2.5) = 3, so columns 0 to 2.
    const int left = int(std::floor((Rect.left() - Origin.x()) / Scale));
    const int top = int(std::floor((Rect.top() - Origin.y()) / Scale));
    const int right = int(std::ceil((Rect.left() + Rect.width() - Origin.x()) / Scale));
    const int bottom = int(std::ceil((Rect.top() + Rect.height() - Origin.y()) / Scale));
    // QRect corners are inclusive, which is why one is taken off the exclusive right and bottom.
    return {QPoint(left, top), QPoint(right - 1, bottom - 1)};
}

TBitmapEditorPreview::TBitmapEditorPreview(QWidget* Owner) : QWidget(Owner)
{
    FMaxScale = 10;
    FImage = new TPreviewImageView(this);
    FHoverCursor = PreviewCursor(QStringLiteral("PREVIEW_HOVER"), Qt::OpenHandCursor);
    FMoveCursor = PreviewCursor(QStringLiteral("PREVIEW_MOVE"), Qt::ClosedHandCursor);
    FImage->setCursor(FHoverCursor);

    FPanelZoomBar = new QWidget(this);
    FPanelZoom = new QWidget(FPanelZoomBar);
    FPanelZoom->setGeometry(0, 0, ZoomPanelWidth, ZoomBarHeight);
    FButtonZoomOut = new QToolButton(FPanelZoom);
    FButtonZoomOut->setGeometry(0, 0, ZoomButtonWidth, ZoomBarHeight);
    FButtonZoomOut->setAutoRaise(true);
    FButtonZoomOut->setIcon(PreviewGlyph(QStringLiteral("PREVIEW_ZOOMOUT")));
    FButtonZoomOut->setToolTip(tr("Decrease magnification"));
    FButtonZoomOut->setFocusPolicy(Qt::NoFocus);
    FButtonZoomIn = new QToolButton(FPanelZoom);
    FButtonZoomIn->setGeometry(ZoomPanelWidth - ZoomButtonWidth, 0, ZoomButtonWidth, ZoomBarHeight);
    FButtonZoomIn->setAutoRaise(true);
    FButtonZoomIn->setIcon(PreviewGlyph(QStringLiteral("PREVIEW_ZOOMIN")));
    FButtonZoomIn->setToolTip(tr("Increase magnification"));
    FButtonZoomIn->setFocusPolicy(Qt::NoFocus);
    FLabelZoom = new QLabel(FPanelZoom);
    // The label fills the space between the two buttons, leaving 80 - 28 = 52 px.
    FLabelZoom->setGeometry(ZoomButtonWidth, 0, ZoomPanelWidth - 2 * ZoomButtonWidth, ZoomBarHeight);
    FLabelZoom->setAlignment(Qt::AlignCenter);
    FLabelZoom->setTextFormat(Qt::PlainText);
    connect(FButtonZoomIn, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(FButtonZoomOut, &QToolButton::clicked, this, [this] { ZoomOut(); });

    setMinimumSize(ZoomPanelWidth, ZoomBarHeight + 1);
    resize(360, 200);
    // Sets the label and the button states for the starting scale of 1.
    UpdateZoom();
}

TBitmapEditorPreview::~TBitmapEditorPreview() = default;

QWidget* TBitmapEditorPreview::ImageView() const
{
    return FImage;
}

// The image view's size from the control's, valid before a hidden control gets its resize event.
int TBitmapEditorPreview::ViewWidth() const
{
    return width();
}

int TBitmapEditorPreview::ViewHeight() const
{
    // Leaves room for the zoom bar below the view, and never goes below 0.
    return std::max(0, height() - ZoomBarHeight);
}

void TBitmapEditorPreview::BeginUpdate()
{
    ++FUpdateCount;
}

void TBitmapEditorPreview::EndUpdate()
{
    // Only the outermost end goes on, and only when something was flagged.
    if (--FUpdateCount > 0 || !FUpdated)
        return;
    FUpdated = false;
    // Raising the lock makes Changed ignore anything OnChanged does. TUnlock clears the flag after
    // the callback even if it throws, so those changes are not reported again.
    if (FLockUpdateCount == 0 && OnChanged) {
        ++FLockUpdateCount;
        struct TUnlock {
            TBitmapEditorPreview* Self;
            ~TUnlock()
            {
                --Self->FLockUpdateCount;
                Self->FUpdated = false;
            }
        } unlock{this};
        OnChanged(this);
    }
    // The zoom label and buttons are refreshed after every flagged update, even one that the lock
    // kept from being reported.
    UpdateZoom();
}

void TBitmapEditorPreview::Changed()
{
    // While locked, changes are dropped instead of flagged. Otherwise a one-level update is
    // opened, so with no outer update the change is reported at once.
    if (FLockUpdateCount > 0)
        return;
    TPreviewUpdate update(*this);
    FUpdated = true;
}

QPointF TBitmapEditorPreview::Origin() const
{
    const double w = FBuffer.Width() * FScale, h = FBuffer.Height() * FScale;
    const double vw = ViewWidth(), vh = ViewHeight();
    // If the scaled bitmap plus OverSize fits, it is centred. With a view 360 px wide and a 100 px
    // bitmap at scale 2, 216 fits and x = 80. If it does not fit, it starts half of OverSize in
    // and moves with the scroll.
    const double x = w + OverSize <= vw ? (vw - w) / 2 : OverSize / 2 - FScroll.x();
    const double y = h + OverSize <= vh ? (vh - h) / 2 : OverSize / 2 - FScroll.y();
    // Whole pixels, so the checkerboard and the bitmap stay on the grid.
    return {std::round(x), std::round(y)};
}

void TBitmapEditorPreview::ClampScroll()
{
    // The scrollable content is the scaled bitmap plus OverSize, and the scroll runs from 0 to the
    // content minus the view; content smaller than the view pins the scroll to 0.
    const double cw = FBuffer.Width() * FScale + OverSize, ch = FBuffer.Height() * FScale + OverSize;
    FScroll.setX(std::clamp(FScroll.x(), 0.0, std::max(0.0, cw - ViewWidth())));
    FScroll.setY(std::clamp(FScroll.y(), 0.0, std::max(0.0, ch - ViewHeight())));
}

QPointF TBitmapEditorPreview::ViewToBitmap(const QPointF& P) const
{
    const QPointF o = Origin();
    // The inverse of Origin and scale: view pixels to bitmap coordinates, with fractions kept.
    return {(P.x() - o.x()) / FScale, (P.y() - o.y()) / FScale};
}

TPreviewGeometry TBitmapEditorPreview::Geometry() const
{
    TPreviewGeometry g;
    g.Scale = FScale;
    g.Origin = Origin();
    const QRectF bitmap(g.Origin, QSizeF(FBuffer.Width() * FScale, FBuffer.Height() * FScale));
    // The bitmap's rectangle on the view, cut to the view; toAlignedRect widens it outward to
    // whole pixels.
    const QRectF visible = bitmap & QRectF(0, 0, ViewWidth(), ViewHeight());
    g.TileRect = visible.isEmpty() ? QRect() : visible.toAlignedRect();
    g.ViewPort = g.TileRect.isEmpty()
                     ? QRect()
                     : g.TileToViewport(g.TileRect) & QRect(0, 0, FBuffer.Width(), FBuffer.Height());
    return g;
}

QRect TBitmapEditorPreview::TileRect() const
{
    return Geometry().TileRect;
}

QRect TBitmapEditorPreview::ViewPort() const
{
    return Geometry().ViewPort;
}

QRect TBitmapEditorPreview::TileToViewport(const QRect& Rect) const
{
    return Geometry().TileToViewport(Rect);
}

void TBitmapEditorPreview::SetTileLocation(const QRectF& Value)
{
    FTileLocation = Value;
    FImage->update();
}

void TBitmapEditorPreview::SetScale(double Value)
{
    // The value is clamped to the limits in single precision and compared in that precision, so a
    // value that rounds to the current scale does nothing.
    const float x = std::max(std::min(float(Value), FMaxScale), FMinScale);
    if (x == float(FScale))
        return;
    TPreviewUpdate update(*this);
    // Zoom about the centre of the view.
    const QPointF centre(ViewWidth() / 2.0, ViewHeight() / 2.0);
    const QPointF pivot = ViewToBitmap(centre);
    FScale = x;
    // The scroll is chosen so that the bitmap point found under the centre returns there, since
    // the origin is OverSize / 2 minus the scroll. ClampScroll can move it when the content gets
    // smaller than the view.
    FScroll = pivot * FScale + QPointF(OverSize / 2, OverSize / 2) - centre;
    ClampScroll();
    FImage->update();
    Changed();
}

void TBitmapEditorPreview::ZoomIn()
{
    const float s = float(FScale);
    // At 1 or more the scale steps up by whole numbers, for example 2.4 + 1 = 3.4 gives 3, up to
    // the maximum. Below 1 it doubles, for example 0.3 to 0.6 and 0.6 to 1.2 capped at 1.
    if (s >= 1)
        SetScale(std::min(float(RoundHalfEven(s + 1)), FMaxScale));
    else
        SetScale(std::min(2 * s, 1.0f));
}

void TBitmapEditorPreview::ZoomOut()
{
    const float s = float(FScale);
    // Above 1 it steps down by one, for example 3 to 2, but not below the minimum. At 1 or below
    // it halves until it reaches the minimum.
    if (s > 1)
        SetScale(std::max(float(RoundHalfEven(s - 1)), FMinScale));
    else
        SetScale(std::max(s / 2, FMinScale));
}

void TBitmapEditorPreview::UpdateZoom()
{
    // Single precision as the scale is kept, so 0.6 shows 60% and not 59%.
    const int percent = int(float(FScale) * 100.0f);
    FLabelZoom->setText(QStringLiteral("%1%").arg(percent));
    FButtonZoomOut->setEnabled(float(FScale) > FMinScale);
    // Each button is disabled once its limit is reached.
    FButtonZoomIn->setEnabled(float(FScale) < FMaxScale);
}

void TBitmapEditorPreview::Fit()
{
    // Locked for the whole fit, so the SetScale and scroll changes made here are not reported.
    ++FLockUpdateCount;
    struct TUnlock {
        int& Count;
        ~TUnlock() { --Count; }
    } unlock{FLockUpdateCount};
    const int bw = FBuffer.Width(), bh = FBuffer.Height();
    // The largest scale at which the bitmap and OverSize fit the view. A buffer of 800 x 400 in a
    // view of 360 x 186 gives min(344 / 800, 170 / 400) = 0.425.
    float fit = std::min(float(ViewWidth() - OverSize) / bw, float(ViewHeight() - OverSize) / bh);
    // A view too small to show anything still zooms out only so far.
    fit = std::max(fit, 1.0f / std::max(bw, bh));
    // The fit scale becomes the minimum, but a bitmap that fits at full size keeps a minimum of 1.
    FMinScale = fit <= 1 ? fit : 1.0f;
    // The current scale is kept if it lies within the new limits; otherwise it is clamped to them.
    SetScale(std::min(std::max(float(FScale), FMinScale), FMaxScale));
    const double cw = bw * FScale + OverSize, ch = bh * FScale + OverSize;
    // The scroll centres the content; for content smaller than the view, ClampScroll sets it to 0
    // and Origin centres it instead.
    FScroll = {(cw - ViewWidth()) / 2, (ch - ViewHeight()) / 2};
    ClampScroll();
    FTileLocation = QRectF(0, 0, bw, bh);
    // Records the size that was fitted, so BufferChanged refits only when the size changes.
    FFittedSize = QSize(bw, bh);
    UpdateZoom();
    FImage->update();
}

void TBitmapEditorPreview::BufferChanged()
{
    const QSize size(FBuffer.Width(), FBuffer.Height());
    if (size != FFittedSize) {
        // An empty buffer only records its size; Fit would divide by its zero width and height.
        if (FBuffer.Empty())
            FFittedSize = size;
        else
            Fit();
    }
    FImage->update();
}

void TBitmapEditorPreview::RepaintNow()
{
    BufferChanged();
    // repaint draws at once, while the update in BufferChanged only schedules a paint.
    FImage->repaint();
}

void TBitmapEditorPreview::resizeEvent(QResizeEvent* Event)
{
    // The layout, the refit and Changed all fall inside one update, so a resize is reported once.
    TPreviewUpdate update(*this);
    QWidget::resizeEvent(Event);
    FImage->setGeometry(0, 0, width(), std::max(0, height() - ZoomBarHeight));
    FPanelZoomBar->setGeometry(0, height() - ZoomBarHeight, width(), ZoomBarHeight);
    // Keeps the zoom buttons and label centred in the bar.
    FPanelZoom->move((FPanelZoomBar->width() - FPanelZoom->width()) / 2, 0);
    // The fitting scale depends on the room the view has.
    if (!FBuffer.Empty())
        Fit();
    Changed();
}

void TBitmapEditorPreview::PaintBackground(TBitmap32& Dest, const QRect& B, const QRect& Clip,
                                           std::unique_ptr<TBitmap32>& ShadowCache)
{
    // The white mat is 8 px wide around a bitmap larger than 16 px in either direction, and 4 px
    // otherwise.
    const int m = B.width() > 16 || B.height() > 16 ? 8 : 4;
    Dest.Clear(BackgroundColor);
    // R is B grown by the mat plus 1 px: the shadow goes first, then the 1 px frame on R's edge,
    // then the white mat inside it.
    const QRect R = B.adjusted(-(m + 1), -(m + 1), m + 1, m + 1);
    DrawDropShadow(ShadowCache, Dest, R, 200, 0x80B0B0B0, 2);
    FrameRect32(Dest, R, FrameColor);
    FillRect32(Dest, R.adjusted(1, 1, -1, -1), 0xFFFFFFFF);

    // The checkerboard covers only the part of B that lies inside both the clip and the buffer.
    const QRect area = B & Clip & QRect(0, 0, Dest.Width(), Dest.Height());
    if (area.isEmpty())
        return;
    // Two rows of 8 px squares on the view's grid, starting white or grey; each row of the board is
    // one of them.
    std::vector<TColor32> patterns[2];
    for (int k = 0; k < 2; ++k) {
        patterns[k].resize(size_t(area.width()));
        for (int x = area.left(); x <= area.right(); ++x)
            patterns[k][size_t(x - area.left())] = ((x / 8) + k) % 2 == 0 ? CheckerLight : CheckerDark;
    }
    // The squares are counted from the view's own pixels, not the bitmap's, so panning moves the
    // bitmap across a board that stays put.
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::copy(patterns[(y / 8) % 2].begin(), patterns[(y / 8) % 2].end(), Dest.ScanLine(y) + area.left());
}

void TBitmapEditorPreview::PaintView(QPainter& Painter, const QRect& Clip)
{
    const int w = FImage->width(), h = FImage->height();
    if (w <= 0 || h <= 0)
        return;
    // The off-screen buffer follows the view's size; only the clipped part is copied to the screen
    // at the end.
    if (FPaintBuffer.Width() != w || FPaintBuffer.Height() != h)
        FPaintBuffer.SetSize(w, h);
    const QPointF o = Origin();
    // The bitmap's rectangle on the view: the origin, which is already whole pixels, and the
    // scaled size rounded to the nearest pixel.
    const QRect b(int(o.x()), int(o.y()), int(std::lround(FBuffer.Width() * FScale)),
                  int(std::lround(FBuffer.Height() * FScale)));
    PaintBackground(FPaintBuffer, b, Clip, FDropShadow);
    if (!FBuffer.Empty())
        StretchNearest(FPaintBuffer, b, Clip, FBuffer, 0xFFFF, {});
    if (!FTile.Empty() && !FTileLocation.isEmpty()) {
        const QRectF t(o + FTileLocation.topLeft() * FScale, FTileLocation.size() * FScale);
        // The tile is placed at TileLocation times the scale from the origin, and is drawn only
        // inside the bitmap's rectangle.
        StretchNearest(FPaintBuffer, t.toRect(), Clip & b, FTile, 0xFFFF, {});
    }
    Painter.drawImage(Clip.topLeft(), FPaintBuffer.ToQImage(), Clip);
}

void TBitmapEditorPreview::ViewMouseDown(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && !FPanning) {
        // Remembers the bitmap point under the mouse and opens an update that ViewMouseUp closes,
        // so the whole drag reports through one EndUpdate.
        FStartPos = ViewToBitmap(Event->position());
        FImage->setCursor(FMoveCursor);
        BeginUpdate();
        FPanning = true;
        if (OnBeginPan) {
            OnBeginPan(this);
            Changed();
        }
    } else if (Event->button() == Qt::MiddleButton && !(Event->buttons() & Qt::LeftButton)) {
        // A middle click with the left button not held resets the scale to 1.
        SetScale(1);
    }
}

void TBitmapEditorPreview::ViewMouseMove(QMouseEvent* Event)
{
    if (!FPanning)
        return;
    const QPointF p = ViewToBitmap(Event->position());
    // At scale 2, moving the mouse 10 px to the right makes d.x = -5, so the scroll drops by 10
    // and the bitmap moves 10 px right.
    const QPointF d = FStartPos - p;
    if (d.x() != 0 || d.y() != 0) {
        // Keeps the grabbed bitmap point under the mouse.
        FScroll += d * FScale;
        ClampScroll();
        FImage->repaint();
    }
    // Called even when the mouse has not moved. Inside the open update it only flags a change.
    Changed();
}

void TBitmapEditorPreview::ViewMouseUp(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || !FPanning)
        return;
    FPanning = false;
    FImage->setCursor(FHoverCursor);
    // If OnEndPan throws, the update opened by the press is still closed before the exception goes
    // on.
    try {
        if (OnEndPan) {
            OnEndPan(this);
            Changed();
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    // Reports the whole pan once.
    EndUpdate();
}

void TBitmapEditorPreview::ViewWheel(QWheelEvent* Event)
{
    // Only the vertical wheel angle counts, and each event zooms by one step whatever its size.
    const int delta = Event->angleDelta().y();
    if (delta > 0)
        ZoomIn();
    else if (delta < 0)
        ZoomOut();
    // Accepting the event keeps it from reaching the parent widget.
    Event->accept();
}
