/*
 * Shows the edited image and routes input to the editor. TImgView32Ex is a scroll area that maps
 * view pixels to image pixels through a scale and two offsets, renders each damaged rectangle into
 * an off-screen 32-bit buffer, and passes mouse, key and wheel input to callbacks inside
 * GuardedCall. TBitmapEditor can take over two of the view's paint stages: a backdrop with drop
 * shadow and checkerboard, then its layer stack composed into a cached buffer of the image's size,
 * in which only invalid or stale pixels are composed again. Zooming follows a table of steps or
 * fits the image to the view, optionally animated with a replaceable clock. Mouse and key input
 * goes through ToolPos to the current tool and drives the open operation, while InvalidateChanges
 * and the layers watcher turn changes into LayersChanged and PictureChanged calls.
 */
#include "koBitmapEditorView.h"

#include "koBitmapEditor.h"
#include "koBitmapEditorOverlays.h"

#include "pixels/koGraphics32DropShadow.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"
#include "platform/VirtualKeys.h"
#include "shell/koCursorService.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

// --- Input helpers ---

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    // Only Shift, Alt and Ctrl and the left, right and middle buttons are carried over; any other
    // modifier or button is dropped.
    TShiftState s;
    if (Modifiers & Qt::ShiftModifier) s.Include(ssShift);
    if (Modifiers & Qt::AltModifier) s.Include(ssAlt);
    if (Modifiers & Qt::ControlModifier) s.Include(ssCtrl);
    if (Buttons & Qt::LeftButton) s.Include(ssLeft);
    if (Buttons & Qt::RightButton) s.Include(ssRight);
    if (Buttons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

namespace {

// Returns false for buttons other than the three main ones, so callers ignore presses and releases
// of those.
bool ButtonOf(Qt::MouseButton Button, TMouseButton& Result)
{
    switch (Button) {
    case Qt::LeftButton: Result = mbLeft; return true;
    case Qt::RightButton: Result = mbRight; return true;
    case Qt::MiddleButton: Result = mbMiddle; return true;
    default: return false;
    }
}

// The shift element that says Button is held; any value other than right or middle gives ssLeft.
TShiftStateElement ShiftOfButton(TMouseButton Button)
{
    switch (Button) {
    case mbRight: return ssRight;
    case mbMiddle: return ssMiddle;
    default: return ssLeft;
    }
}

int FloorDiv(double Value)
{
    return int(std::floor(Value));
}

// A modifier key's own state as it changes: platforms differ on whether its press already reports it.
TShiftState WithKey(TShiftState Shift, int Key, bool Down)
{
    TShiftStateElement element;
    switch (Key) {
    case Qt::Key_Shift: element = ssShift; break;
    case Qt::Key_Control: element = ssCtrl; break;
    case Qt::Key_Alt: element = ssAlt; break;
    // Keys other than Shift, Ctrl and Alt leave the state as it is.
    default: return Shift;
    }
    if (Down)
        Shift.Include(element);
    else
        Shift.Exclude(element);
    return Shift;
}

void FillRect(TBitmap32& Buffer, const QRect& R, TColor32 Color)
{
    // Clipped to the buffer, so callers may pass rectangles partly or wholly outside it; an empty
    // intersection draws nothing.
    const QRect r = R & QRect(0, 0, Buffer.Width(), Buffer.Height());
    for (int y = r.top(); y < r.top() + r.height(); ++y) std::fill_n(Buffer.ScanLine(y) + r.left(), r.width(), Color);
}

} // namespace

// --- TImgView32Ex ---

TImgView32Ex::TImgView32Ex(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Clicks on the viewport give focus to the scroll area, whose key handlers pass keys on to
    // OnKeyDown.
    viewport()->setFocusProxy(this);
    // paintEvent fills every damaged pixel from its buffer, so Qt need not clear the background
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Moves are reported with no button held too, so OnMouseMove can follow the pointer while
    // hovering.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

TImgView32Ex::~TImgView32Ex()
{
    ClearLayers();
}

// Removes the layers from the back of the list to the front.
void TImgView32Ex::ClearLayers()
{
    while (!FLayers.empty()) FLayers.pop_back();
}

void TImgView32Ex::SetBitmap(TBitmap32* Value)
{
    // No check against the old pointer: the same bitmap may hold new pixels, so every call
    // repaints.
    FBitmap = Value;
    Changed();
}

void TImgView32Ex::SetImageSize(int Width, int Height)
{
    if (Width == FImageWidth && Height == FImageHeight) return;
    FImageWidth = Width;
    FImageHeight = Height;
    UpdateScrollBars();
    Changed();
}

void TImgView32Ex::SetScale(float Value)
{
    if (Value == FScale) return;
    FScale = Value;
    UpdateScrollBars();
    Changed();
}

void TImgView32Ex::SetOverSize(int Value)
{
    if (Value == FOverSize) return;
    FOverSize = Value;
    UpdateScrollBars();
    Changed();
}

// No early return, and UpdateScrollBars may then replace these offsets: it centres an axis whose
// content fits and clamps the offset of a scrollable axis to the bar's range.
void TImgView32Ex::SetOffsets(float Horz, float Vert)
{
    FOffsetHorz = Horz;
    FOffsetVert = Vert;
    UpdateScrollBars();
    Changed();
}

void TImgView32Ex::EndUpdate()
{
    // While FUpdateCount is above zero, UpdateScrollBars, Changed and InvalidateRect do nothing,
    // so the last EndUpdate catches up on both at once.
    if (FUpdateCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TImgView32Ex.EndUpdate"));
    if (--FUpdateCount == 0) {
        UpdateScrollBars();
        Changed();
    }
}

void TImgView32Ex::Changed()
{
    if (FUpdateCount == 0) viewport()->update();
}

void TImgView32Ex::InvalidateRect(const QRect& Rect)
{
    if (FUpdateCount == 0) viewport()->update(Rect);
}

QRect TImgView32Ex::GetViewportRect() const
{
    return QRect(QPoint(0, 0), viewport()->size());
}

int TImgView32Ex::ImageLeft() const
{
    // Rounds the float offset half up to a whole view pixel: 3.5 gives 4 and -2.5 gives -2.
    return int(std::floor(FOffsetHorz + 0.5f));
}

int TImgView32Ex::ImageTop() const
{
    return int(std::floor(FOffsetVert + 0.5f));
}

int TImgView32Ex::ControlToBitmapX(int X) const
{
    // Example: scale 4 and ImageLeft 10 give view x 17 as floor(7 / 4) = 1, and view x 9 as
    // floor(-0.25) = -1.
    return FloorDiv(double(X - ImageLeft()) / double(FScale));
}

int TImgView32Ex::ControlToBitmapY(int Y) const
{
    return FloorDiv(double(Y - ImageTop()) / double(FScale));
}

QPoint TImgView32Ex::ControlToBitmap(const QPoint& P) const
{
    return {ControlToBitmapX(P.x()), ControlToBitmapY(P.y())};
}

namespace {

// The first view coordinate whose image coordinate (by ToBitmap) is at least X.
template <typename F>
int FirstViewPixel(int X, int Origin, float Scale, F ToBitmap)
{
    // Starts from the estimate Origin + ceil(X * Scale) and walks until ToBitmap(v - 1) < X <=
    // ToBitmap(v), so float rounding in the estimate cannot be off by a pixel. Example: origin 10,
    // scale 4, X 2 gives 18, since view 17 maps to 1 and view 18 to 2.
    int v = Origin + int(std::ceil(double(X) * double(Scale)));
    while (ToBitmap(v - 1) >= X) --v;
    while (ToBitmap(v) < X) ++v;
    return v;
}

} // namespace

int TImgView32Ex::BitmapToControlX(int X) const
{
    return FirstViewPixel(X, ImageLeft(), FScale, [this](int v) { return ControlToBitmapX(v); });
}

int TImgView32Ex::BitmapToControlY(int Y) const
{
    return FirstViewPixel(Y, ImageTop(), FScale, [this](int v) { return ControlToBitmapY(v); });
}

QPoint TImgView32Ex::BitmapToControl(const QPoint& P) const
{
    return {BitmapToControlX(P.x()), BitmapToControlY(P.y())};
}

QRect TImgView32Ex::GetBitmapRect() const
{
    const int left = ImageLeft(), top = ImageTop();
    // The width and height reach the first view pixel of the image's far edge, so the rectangle
    // covers exactly the view pixels that map into the image.
    return QRect(left, top, BitmapToControlX(FImageWidth) - left, BitmapToControlY(FImageHeight) - top);
}

void TImgView32Ex::UpdateScrollBars()
{
    // FSyncing stops the setValue calls below from reaching scrollContentsBy, which would
    // otherwise derive the offsets again from half-set bars.
    if (FUpdateCount > 0 || FSyncing) return;
    FSyncing = true;
    // Clears FSyncing even when a scroll bar call throws.
    TFinally done([this] { FSyncing = false; });
    const QSize view = viewport()->size();
    const double scale = FScale;
    // OverSize is extra room in image pixels on every side of a scrollable axis; margin is that
    // room in view pixels.
    const int margin = int(std::lround(FOverSize * scale));
    auto axis = [&](QScrollBar* Bar, int Image, int View, float& Offset) {
        const double content = (Image + 2.0 * FOverSize) * scale;
        if (content <= View) {
            Bar->setRange(0, 0);
            // Content that fits is centred and OverSize is ignored: a view of 300 with an image of
            // 100 at scale 2 gives offset floor(100 / 2) = 50.
            Offset = float(std::floor((View - Image * scale) / 2));
            return;
        }
        const int maximum = int(std::ceil(content - View));
        // The bar position is the margin minus the offset, clamped to the range. Example: image
        // 100, OverSize 10, scale 2, view 150 give content 240, maximum 90 and margin 20; offset
        // 40 would give position -20, clamped to 0, so the offset becomes 20.
        const int position = std::clamp(margin - int(std::floor(Offset + 0.5f)), 0, maximum);
        Bar->setRange(0, maximum);
        Bar->setPageStep(std::max(1, View));
        Bar->setSingleStep(std::max(1, int(std::lround(scale))));
        Bar->setValue(position);
        Offset = float(margin - position);
    };
    axis(horizontalScrollBar(), FImageWidth, view.width(), FOffsetHorz);
    axis(verticalScrollBar(), FImageHeight, view.height(), FOffsetVert);
}

void TImgView32Ex::ScrollToCenter()
{
    const QSize view = viewport()->size();
    // A negative offset for an image bigger than the view is clamped by SetOffsets through
    // UpdateScrollBars, which leaves the bars in the middle of their ranges.
    SetOffsets(float(std::floor((view.width() - FImageWidth * double(FScale)) / 2)),
               float(std::floor((view.height() - FImageHeight * double(FScale)) / 2)));
}

void TImgView32Ex::scrollContentsBy(int, int)
{
    // Qt's dx and dy are ignored: the offsets are derived from the bar values, and an axis with
    // maximum 0 keeps its centred offset.
    if (FSyncing) return;
    const int margin = int(std::lround(FOverSize * double(FScale)));
    if (horizontalScrollBar()->maximum() > 0) FOffsetHorz = float(margin - horizontalScrollBar()->value());
    if (verticalScrollBar()->maximum() > 0) FOffsetVert = float(margin - verticalScrollBar()->value());
    Changed();
}

void TImgView32Ex::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    // The view's size sets the scroll ranges and the centring, so both are computed again.
    UpdateScrollBars();
}

void TImgView32Ex::DrawScaled(TBitmap32& Buffer, const QRect& Clip, const TBitmap32& Src) const
{
    // Nearest-neighbour drawing of Src over the image's place in the view, limited to Clip and the
    // buffer.
    const QRect r = GetBitmapRect() & Clip & QRect(0, 0, Buffer.Width(), Buffer.Height());
    // A blank picture draws nothing: its memory is not read (the base image under layers is never drawn on).
    if (r.isEmpty() || Src.Empty() || Src.KnownBlank()) return;
    // Every row uses the same source columns, so they are mapped once per call; clamping keeps
    // reads inside a source smaller than the image size by repeating its edge pixels.
    std::vector<int> columns(size_t(r.width()));
    for (int i = 0; i < r.width(); ++i)
        columns[size_t(i)] = std::clamp(ControlToBitmapX(r.left() + i), 0, Src.Width() - 1);
    for (int y = r.top(); y < r.top() + r.height(); ++y) {
        const TColor32* src = Src.ScanLine(std::clamp(ControlToBitmapY(y), 0, Src.Height() - 1));
        TColor32* dst = Buffer.ScanLine(y) + r.left();
        for (int i = 0; i < r.width(); ++i) {
            const TColor32 f = src[columns[size_t(i)]];
            // Alpha is the top byte: 255 copies the pixel, 0 leaves the buffer as it is, and
            // anything between is blended over it by MergePixel.
            const TColor32 alpha = f >> 24;
            if (alpha == 255)
                dst[i] = f;
            else if (alpha != 0)
                MergePixel(f, dst[i]);
        }
    }
}

void TImgView32Ex::Render(TBitmap32& Buffer, const QRect& Clip)
{
    const QRect clip = Clip & QRect(0, 0, Buffer.Width(), Buffer.Height());
    if (clip.isEmpty()) return;
    // FPaintCount counts renders that had something to draw.
    ++FPaintCount;
    // When OnPaintStage is set, stage 1 takes the place of the grey background and stage 2 takes
    // the place of the view's own layers; the bitmap is drawn between them either way.
    if (OnPaintStage)
        OnPaintStage(Buffer, clip, 1);
    else
        FillRect(Buffer, clip, 0xFFEBEBEB);
    if (FBitmap) DrawScaled(Buffer, clip, *FBitmap);
    if (OnPaintStage) {
        OnPaintStage(Buffer, clip, 2);
    } else {
        for (const auto& layer : FLayers)
            if (layer->Visible()) layer->PaintLayer(Buffer, clip);
    }
}

void TImgView32Ex::paintEvent(QPaintEvent* Event)
{
    const QRect damaged = Event->rect() & viewport()->rect();
    if (damaged.isEmpty()) return;
    // The buffer follows the viewport's size and is only reallocated when that changes.
    if (FBuffer.Width() != viewport()->width() || FBuffer.Height() != viewport()->height())
        FBuffer.SetSize(viewport()->width(), viewport()->height());
    try {
        Render(FBuffer, damaged);
    } catch (...) {
        // An exception while rendering is reported, and the pixels drawn so far are still shown.
        HandleEventException();
    }
    // The screen has no alpha: whatever a stage left there, the pixels are shown opaque.
    for (int y = damaged.top(); y < damaged.top() + damaged.height(); ++y) {
        TColor32* row = FBuffer.ScanLine(y) + damaged.left();
        for (int i = 0; i < damaged.width(); ++i) row[i] |= 0xFF000000u;
    }
    // The QImage wraps FBuffer's memory without copying it, 4 bytes per pixel, and Format_RGB32
    // needs the top byte set to 0xFF as done above.
    const QImage screen(reinterpret_cast<const uchar*>(FBuffer.Bits()), FBuffer.Width(), FBuffer.Height(),
                        FBuffer.Width() * 4, QImage::Format_RGB32);
    QPainter painter(viewport());
    painter.drawImage(damaged.topLeft(), screen, damaged);
}

void TImgView32Ex::Press(QMouseEvent* Event, bool Double)
{
    TMouseButton button;
    // Presses of buttons other than left, right and middle reach no handler.
    if (!ButtonOf(Event->button(), button)) return;
    // On a press, buttons() already holds the pressed button, so the shift state includes it.
    TShiftState shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    if (Double) shift.Include(ssDouble);
    if (OnMouseDown)
        GuardedCall([&] { OnMouseDown(button, shift, FloorDiv(Event->position().x()), FloorDiv(Event->position().y())); });
}

void TImgView32Ex::mousePressEvent(QMouseEvent* Event)
{
    Press(Event, false);
}

void TImgView32Ex::mouseDoubleClickEvent(QMouseEvent* Event)
{
    Press(Event, true);
}

void TImgView32Ex::mouseMoveEvent(QMouseEvent* Event)
{
    const TShiftState shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    if (OnMouseMove)
        GuardedCall([&] { OnMouseMove(shift, FloorDiv(Event->position().x()), FloorDiv(Event->position().y())); });
}

void TImgView32Ex::mouseReleaseEvent(QMouseEvent* Event)
{
    TMouseButton button;
    if (!ButtonOf(Event->button(), button)) return;
    // On a release, buttons() no longer holds the released button.
    const TShiftState shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    if (OnMouseUp)
        GuardedCall([&] { OnMouseUp(button, shift, FloorDiv(Event->position().x()), FloorDiv(Event->position().y())); });
}

void TImgView32Ex::keyPressEvent(QKeyEvent* Event)
{
    // With a handler set, the scroll area never sees keys, so arrow keys do not scroll the view.
    if (OnKeyDown)
        GuardedCall([&] { OnKeyDown(Event); });
    else
        QAbstractScrollArea::keyPressEvent(Event);
}

void TImgView32Ex::keyReleaseEvent(QKeyEvent* Event)
{
    if (OnKeyUp)
        GuardedCall([&] { OnKeyUp(Event); });
    else
        QAbstractScrollArea::keyReleaseEvent(Event);
}

void TImgView32Ex::wheelEvent(QWheelEvent* Event)
{
    if (!OnMouseWheel) {
        QAbstractScrollArea::wheelEvent(Event);
        return;
    }
    // With a handler set, the wheel never scrolls; accepting the event keeps it from reaching the
    // parent's wheelEvent too.
    GuardedCall([&] { OnMouseWheel(Event->position().toPoint(), Event->angleDelta().y()); });
    Event->accept();
}

bool TImgView32Ex::focusNextPrevChild(bool)
{
    // Tab belongs to the tools.
    return false;
}

void TImgView32Ex::SetViewCursor(TCursor Value)
{
    FCursor = Value;
    const HCURSOR handle = ScreenCursors().Handle(Value);
    // The first frame of the registered cursor is shown; an unknown cursor or one without frames
    // shows the arrow.
    viewport()->setCursor(handle && !handle->Frames.empty() ? handle->Frames.front() : QCursor(Qt::ArrowCursor));
}

// --- TBitmapEditor: painting ---

namespace {

// Eleven steps, indexes 0 to 10, from MinZoom to MaxZoom.
constexpr float ZoomSteps[11] = {0.1f, 0.2f, 0.5f, 1, 2, 4, 8, 16, 32, 64, 128};
constexpr float MinZoom = 0.1f;
constexpr float MaxZoom = 128;
constexpr float ZoomStopDelta = 0.05f;

uint32_t SteadyMilliseconds()
{
    using namespace std::chrono;
    // Milliseconds cut to 32 bits: differences taken with unsigned subtraction stay right across a
    // wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

void TBitmapEditor::RenderView(TBitmap32& Buffer, const QRect& Clip)
{
    FImage->Render(Buffer, Clip);
}

void TBitmapEditor::ImagePaintStage(TBitmap32& Buffer, const QRect& Clip, int StageNum)
{
    // Other stage numbers draw nothing.
    if (StageNum == 1)
        PaintBackdrop(Buffer, Clip);
    else if (StageNum == 2)
        PaintLayers(Buffer, Clip);
}

void TBitmapEditor::PaintBackdrop(TBitmap32& Buffer, const QRect& Clip)
{
    FillRect(Buffer, Clip, 0xFFEBEBEB);
    const QRect image = FImage->GetBitmapRect();
    // The shadow rectangle reaches 9 view pixels beyond the image on every side; a one-pixel grey
    // frame is drawn on its edge and white fills its inside, under the image.
    const QRect shadow = image.adjusted(-9, -9, 9, 9);
    DrawDropShadow(FDropShadow, Buffer, shadow, 200, 0x80B0B0B0, 2, &Clip);
    const int right = shadow.left() + shadow.width(), bottom = shadow.top() + shadow.height();
    FillRect(Buffer, QRect(shadow.left(), shadow.top(), shadow.width(), 1) & Clip, 0xFF7F7F7F);
    FillRect(Buffer, QRect(shadow.left(), bottom - 1, shadow.width(), 1) & Clip, 0xFF7F7F7F);
    FillRect(Buffer, QRect(shadow.left(), shadow.top(), 1, shadow.height()) & Clip, 0xFF7F7F7F);
    FillRect(Buffer, QRect(right - 1, shadow.top(), 1, shadow.height()) & Clip, 0xFF7F7F7F);
    FillRect(Buffer, shadow.adjusted(1, 1, -1, -1) & Clip, 0xFFFFFFFF);

    // The squares follow the view's pixels, not the image's, so they keep their size at every zoom.
    const QRect r = image & Clip & QRect(0, 0, Buffer.Width(), Buffer.Height());
    for (int y = r.top(); y < r.top() + r.height(); ++y) {
        TColor32* row = Buffer.ScanLine(y);
        const int parity = (y / 8) & 1;
        // Example: on view rows 0 to 7, columns 0 to 7 take the first colour and columns 8 to 15
        // the second; rows 8 to 15 swap them.
        for (int x = r.left(); x < r.left() + r.width(); ++x) row[x] = FCheckerColors[size_t(((x / 8) + parity) & 1)];
    }
}

void TBitmapEditor::PaintLayers(TBitmap32& Buffer, const QRect& Clip)
{
    QElapsedTimer watch;
    if (FDebug) watch.start();
    // The floating selection is only composed while the editor reports floating.
    TFloatingSelectionLayer* floating = GetIsFloating() ? FFloatingSelectionLayer.get() : nullptr;
    const QRect image = FImage->GetBitmapRect();
    // With no layers and nothing floating, neither branch below runs and only the view's own
    // layers are drawn over the backdrop.
    const bool prepared = floating || FLayers->GetCount() > 0;
    uint32_t paints = 0;
    // One opaque layer over the whole image, nothing floating: its pixels are what composing would
    // give, so they are drawn as they are and no buffer of the picture's size is held.
    TBitmapEditorLayer* single = !floating && FLayers->GetCount() == 1 ? FLayers->LayerAt(0) : nullptr;
    const bool direct = single && (single->GetInternal() || single->GetEnabled()) && single->Visible() &&
                        single->GetOpacity() == 255 && single->LayerRect() == QRect(0, 0, FImageWidth, FImageHeight);
    if (direct) {
        // The cached composition is dropped, so the next composed paint starts from an empty valid
        // area.
        FLayerBuffer.reset();
        FLayerBufferValid = QRect();
        if (!(image & Clip).isEmpty()) FImage->DrawScaled(Buffer, Clip, single->GetBitmap());
        ++paints;
    } else if (prepared) {
        if (!FLayerBuffer) FLayerBuffer = std::make_unique<TBitmap32>();
        // A new image size leaves the cache meaningless, so every layer is marked changed.
        if (FLayerBuffer->Width() != FImageWidth || FLayerBuffer->Height() != FImageHeight) {
            FLayerBuffer->SetSize(FImageWidth, FImageHeight);
            LayersChanged();
        }
        // Only the image pixels that show inside Clip are composed.
        const QRect visible = image & Clip;
        QRect part;
        if (!visible.isEmpty()) {
            const QPoint first = FImage->ControlToBitmap(visible.topLeft());
            const QPoint last = FImage->ControlToBitmap(visible.bottomRight());
            // Both corners are inclusive image pixels. Example: view pixels 0 to 39 at scale 4
            // with ImageLeft 0 map to image pixels 0 to 9.
            part = QRect(first, last) & QRect(0, 0, FImageWidth, FImageHeight);
        }
        // Overlays, scrolling and zooming change nothing of the composed layers: they are composed
        // again only after a change, and where only some pixels changed, only those.
        const bool whole = !FLayerBufferValid.contains(part);
        // Example: valid (0,0,100,100), stale (10,10,5,5) and part (0,0,50,50) compose only the 5
        // by 5 stale square; a part not inside the valid area is composed whole.
        const QRect compose = part.isEmpty() ? QRect() : whole ? part : FLayerBufferStale & part;
        if (!compose.isEmpty()) {
            // Nothing counts as composed until the whole part is (a layer may fail half way).
            const QRect before = FLayerBufferValid;
            FLayerBufferValid = QRect();
            // The composed area starts transparent; the first enabled or internal layer paints
            // with blend false, later ones with true, and a hidden layer still counts for that.
            for (int y = compose.top(); y < compose.top() + compose.height(); ++y)
                std::fill_n(FLayerBuffer->ScanLine(y) + compose.left(), compose.width(), TColor32(0));
            bool blend = false;
            for (int i = 0; i < FLayers->GetCount(); ++i) {
                TBitmapEditorLayer* layer = FLayers->LayerAt(i);
                if (layer->GetInternal() || layer->GetEnabled()) {
                    if (layer->Visible()) {
                        layer->PaintTo(*FLayerBuffer, compose, blend);
                        ++paints;
                    }
                    blend = true;
                }
                // The floating selection is composed once, right over the selected layer, or on
                // top of all layers when no layer is selected.
                if (floating && layer->GetSelected()) {
                    floating->PaintTo(*FLayerBuffer, compose, false);
                    ++paints;
                    floating = nullptr;
                }
            }
            if (floating) {
                floating->PaintTo(*FLayerBuffer, compose, false);
                ++paints;
            }
            if (whole) {
                // After a whole composition only the part is valid: earlier valid pixels outside
                // it no longer count.
                FLayerBufferValid = part;
                FLayerBufferStale = QRect();
            } else {
                // Stale pixels outside the part stay stale.
                FLayerBufferValid = before;
                if (part.contains(FLayerBufferStale)) FLayerBufferStale = QRect();
            }
        }
        if (!part.isEmpty()) FImage->DrawScaled(Buffer, Clip, *FLayerBuffer);
    }
    // Time in units of 100 ns; the view's own layers drawn below are not timed.
    const int64_t ticks = FDebug ? watch.nsecsElapsed() / 100 : 0;
    for (const auto& layer : FImage->Layers())
        if (layer->Visible()) layer->PaintLayer(Buffer, Clip);
    // At least one paint is passed, so the per-frame figures never divide by zero.
    if (FDebug) UpdateDebugForm(std::max<uint32_t>(paints, 1), ticks);
}

void TBitmapEditor::SetDebug(bool Value)
{
    FDebug = Value;
    // Turning debugging off destroys the statistics window; turning it on shows it at the next
    // layer paint.
    if (!FDebug) FDebugForm.reset();
}

void TBitmapEditor::UpdateDebugForm(uint32_t Paints, int64_t Ticks)
{
    if (!FDebugForm) {
        FDebugForm = std::make_unique<QWidget>(nullptr, Qt::Tool);
        FDebugForm->setWindowTitle(QStringLiteral("Layer renderer"));
        auto* layout = new QVBoxLayout(FDebugForm.get());
        auto* label = new QLabel(FDebugForm.get());
        label->setObjectName(QStringLiteral("LabelStats"));
        layout->addWidget(label);
    }
    FDebugForm->show();
    // Ticks are 100 ns. Example: 50000 ticks over 2 paints show 50000 / 10000 / 2 = 2.5 ms per
    // frame and 1e7 / 50000 * 2 = 400 FPS.
    const double ticks = double(std::max<int64_t>(Ticks, 1));
    const QString text = Format(QStringLiteral("Frames: %u\rTicks: %.0n\r%.1n mS per frame\r%.1n FPS"),
                                {Paints, double(Ticks), ticks / 10000 / Paints, 1e7 / ticks * Paints});
    if (auto* label = FDebugForm->findChild<QLabel*>(QStringLiteral("LabelStats")))
        label->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

// --- Zoom ---

float TBitmapEditor::GetMagnification()
{
    const float scale = FImage->Scale();
    // Negative while the image is fitted to the view: a fitted scale of 0.5 reads as -0.5.
    return FAutoScale ? -scale : scale;
}

void TBitmapEditor::SetMagnification(float Value)
{
    // A value of 0 or below fits the image to the view; a positive value is a fixed scale, after
    // which the image is centred.
    ZoomTo(false, Value);
    if (!FAutoScale) FImage->ScrollToCenter();
}

float TBitmapEditor::StepsToMaginification(int Steps)
{
    // The absolute value is used, since a fitted scale reads as negative.
    const float m = std::fabs(GetMagnification());
    // Steps 0 gives 0, which DoZoom takes as fit to view.
    if (Steps == 0) return 0;
    if (Steps > 0) {
        if (m >= MaxZoom) return m;
        int i = 0;
        while (i < 10 && !(m < ZoomSteps[i])) ++i;
        // Goes to the first step above m, then Steps - 1 further, capped at the last: m = 1 and
        // Steps 1 give 2, and m = 3 and Steps 1 give 4.
        return ZoomSteps[std::min(i + Steps - 1, 10)];
    }
    if (m <= MinZoom) return m;
    int i = 10;
    while (i > 0 && !(ZoomSteps[i] < m)) --i;
    // Goes to the last step below m, then further down, floored at the first: m = 1 and Steps -1
    // give 0.5, Steps -2 give 0.2.
    return ZoomSteps[std::max(i + Steps + 1, 0)];
}

void TBitmapEditor::Zoom(float Magnification, const QPoint& Pivot)
{
    DoZoom(TFloatPoint{float(Pivot.x()), float(Pivot.y())}, true, Magnification, FAnimateZoom);
}

void TBitmapEditor::Zoom(const TFloatPoint& Pivot, int Steps)
{
    DoZoom(Pivot, true, StepsToMaginification(Steps), FAnimateZoom);
}

void TBitmapEditor::Zoom(int Steps)
{
    // No pivot and no animation.
    ZoomTo(false, StepsToMaginification(Steps));
}

void TBitmapEditor::ZoomTo(bool Animate, float Magnification)
{
    DoZoom(TFloatPoint{}, false, Magnification, Animate);
}

void TBitmapEditor::DoZoom(TFloatPoint Pivot, bool UsePivot, float Magnification, bool Animate)
{
    float target;
    if (Magnification > 0) {
        FAutoScale = false;
        target = Magnification;
        // The pivot is in image pixels and is kept inside the image.
        Pivot.X = std::clamp(Pivot.X, 0.0f, float(FImageWidth));
        Pivot.Y = std::clamp(Pivot.Y, 0.0f, float(FImageHeight));
    } else {
        FAutoScale = true;
        UsePivot = false;
        // The room the view has once the image fits and no scroll bar shows.
        const QSize room = FImage->maximumViewportSize();
        const int margin = 2 * FImage->OverSize();
        // Example: room 800 by 600, image 400 by 300, OverSize 10 (margin 20) give min(800 / 420,
        // 600 / 320) = 1.875.
        target = std::min(float(room.width()) / float(FImageWidth + margin),
                          float(room.height()) / float(FImageHeight + margin));
        // The quotient may round up: then the image with its margin would be a fraction of a pixel too
        // big for the room and a scroll bar of one pixel would show.
        while (target > 0 && (double(FImageWidth + margin) * target > room.width() ||
                              double(FImageHeight + margin) * target > room.height()))
            target = std::nextafter(target, 0.0f);
    }
    FZoomPivot = Pivot;
    FZoomUsePivot = UsePivot;
    // The raw request, 0 or below when fitting, is what AnimateScale's stop test compares against.
    FZoomRequest = Magnification;
    if (target != FImage->Scale()) {
        // The clamp to MinZoom and MaxZoom comes after the comparison, so a target outside the
        // range still causes a call when clamped to the current scale.
        target = std::clamp(target, MinZoom, MaxZoom);
        // Animation waits for the first zoom made while visible, so the first fit on showing is
        // instant.
        if (Animate && isVisible() && FHasZoomed)
            AnimateScale(300, 5, false, true, target, FImage->Scale());
        else
            ApplyScale(target);
    }
    // Cleared so later ApplyScale calls do not reuse this pivot.
    FZoomUsePivot = false;
    if (FAutoScale) FImage->ScrollToCenter();
    UpdateToolCursor();
}

void TBitmapEditor::ApplyScale(float Scale)
{
    const float old = FImage->Scale();
    if (Scale == old) return;
    // The bracket lets scroll bars be computed once, with the new scale and offsets together;
    // TFinally closes it even on an exception.
    FImage->BeginUpdate();
    {
        TFinally update([this] { FImage->EndUpdate(); });
        const float horz = FImage->OffsetHorz(), vert = FImage->OffsetVert();
        FImage->SetScale(Scale);
        if (FZoomUsePivot)
            FImage->SetOffsets(horz + (old - Scale) * FZoomPivot.X, vert + (old - Scale) * FZoomPivot.Y);
    }
}

void TBitmapEditor::AnimateScale(uint32_t Duration, uint32_t Step, bool EaseIn, bool EaseOut, float Target,
                                 float Start)
{
    // FZoomClock can replace the clock and the sleep; without them steady time and a thread sleep
    // are used, and the loop blocks the calling thread throughout.
    const auto now = FZoomClock.Now ? FZoomClock.Now : SteadyMilliseconds;
    const auto sleep = FZoomClock.Sleep ? FZoomClock.Sleep : [](uint32_t Ms) { QThread::msleep(Ms); };
    // Quadratic easing with change c, start b and duration d. Example with EaseOut only, start 1,
    // target 2, duration 300: at 150 ms the value is -1 * 0.5 * (0.5 - 2) + 1 = 1.75.
    const double c = double(Target) - Start, b = Start, d = Duration;
    auto ease = [&](double t) {
        if (EaseIn && EaseOut) {
            const double u = 2 * t / d;
            if (u < 1) return c / 2 * u * u + b;
            return -c / 2 * ((u - 1) * (u - 3) - 1) + b;
        }
        if (EaseIn) return c * (t / d) * (t / d) + b;
        if (EaseOut) return -c * (t / d) * (t / d - 2) + b;
        return c * t / d + b;
    };
    // One step in the past, so that the first frame already moves.
    const uint32_t origin = now() - Step;
    for (;;) {
        const uint32_t frame = now();
        const uint32_t elapsed = frame - origin;
        // Unsigned differences keep elapsed right across a wrap of the clock.
        if (elapsed > Duration) break;
        const float value = float(ease(double(elapsed)));
        // A frame within ZoomStopDelta of the request or of the shown scale ends the loop; the
        // last call below then sets Target exactly.
        if (std::fabs(value - FZoomRequest) < ZoomStopDelta || std::fabs(value - FImage->Scale()) < ZoomStopDelta) break;
        if (value != FImage->Scale()) {
            ApplyScale(value);
            // repaint draws at once, since no events run while this loop holds the thread.
            FImage->viewport()->repaint();
        }
        const uint32_t took = now() - frame;
        if (took < Step) sleep(Step - took);
    }
    ApplyScale(Target);
}

void TBitmapEditor::ImageMouseWheel(const QPoint& ViewPos, int Delta)
{
    // Fine-grained wheels and touch pads send many small deltas: they add up to whole notches.
    FWheelDelta += Delta;
    const int steps = FWheelDelta / 120;
    // Example: deltas of 40, 40 and 40 give one step on the third; -150 gives -1 step (division
    // truncates) and keeps -30.
    FWheelDelta -= steps * 120;
    if (steps == 0) return;
    const float scale = FImage->Scale();
    // The pivot is the image point under the pointer, in unfloored image pixels, so that point
    // stays in place while zooming.
    const TFloatPoint pivot{float(ViewPos.x() - FImage->ImageLeft()) / scale,
                            float(ViewPos.y() - FImage->ImageTop()) / scale};
    Zoom(pivot, steps);
}

void TBitmapEditor::wheelEvent(QWheelEvent* Event)
{
    // Wheel events that reach the editor itself are mapped into the viewport's coordinates and
    // handled as the view's would be.
    const QPoint pos = FImage->viewport()->mapFrom(this, Event->position().toPoint());
    GuardedCall([&] { ImageMouseWheel(pos, Event->angleDelta().y()); });
    Event->accept();
}

void TBitmapEditor::resizeEvent(QResizeEvent* Event)
{
    FImage->setGeometry(rect());
    // Stopped in every case, so no delayed fit follows an immediate one.
    if (FResizeTimer) FResizeTimer->stop();
    GuardedCall([&] {
        if (FAutoScale && isVisible()) {
            if (!FHasZoomed) {
                FHasZoomed = true;
                // The first resize while visible and fitting fits at once and sets FHasZoomed, so
                // later zooms may be animated.
                ZoomTo(false, 0);
            } else {
                if (!FResizeTimer) {
                    FResizeTimer = std::make_unique<QTimer>();
                    FResizeTimer->setSingleShot(true);
                    FResizeTimer->setInterval(100);
                    QObject::connect(FResizeTimer.get(), &QTimer::timeout, [this] { GuardedCall([this] { ResizeTimerTimer(); }); });
                }
                // Restarted on each resize, so the fit runs once, 100 ms after resizing stops.
                FResizeTimer->start();
            }
        } else {
            // Not fitting, or hidden: the image is fitted at once without animation, and fitting
            // is turned on again.
            ZoomTo(false, 0);
        }
    });
    QWidget::resizeEvent(Event);
}

void TBitmapEditor::ResizeTimerTimer()
{
    if (FResizeTimer) FResizeTimer->stop();
    // Fits again only if the view is still fitting.
    if (FAutoScale) ZoomTo(FAnimateZoom, 0);
}

// --- Mouse and keyboard ---

QPoint TBitmapEditor::ToolPos(int X, int Y)
{
    // Snapping tools get the nearest pixel corner.
    const int snap = FTool && FTool->GetSnapToGrid() ? int(FImage->Scale() / 2) : 0;
    // Example: scale 8 and ImageLeft 0 give view x 13 as (13 + 4) / 8 = 2, the nearest pixel
    // corner, where without snapping it is 1.
    return FImage->ControlToBitmap(QPoint(X + snap, Y + snap));
}

void TBitmapEditor::ImageMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A press during an open operation goes to it too: the polygon selection adds a corner with each
    // click and ends on a double click while its operation stays open between the clicks.
    // A press of another button while the operation's own is held does nothing: it would start the
    // operation over inside itself.
    if (FActiveTool && Shift.Contains(ShiftOfButton(FOperationButton)) && Button != FOperationButton) return;
    // Only ssDouble is kept from the press, and it is added to each move's shift state during the
    // operation.
    FMouseShift = Shift * TShiftState{ssDouble};
    if (Button == mbMiddle) {
        if (FActiveTool) return;
        // The middle button goes back to fitting when a fixed magnification is set, and does
        // nothing during an operation.
        if (GetMagnification() > 0) SetMagnification(0);
        return;
    }
    if (!FTool) return;
    FOperationButton = Button;
    const QPoint pos = ToolPos(X, Y);
    // The local copy keeps the tool alive while its handler runs, even if the handler replaces
    // FTool.
    const std::shared_ptr<IBitmapEditorTool> tool = FTool;
    tool->MouseDown(Button, Shift, pos);
    // The tool sees the press before the operation begins with the current buffer.
    BeginOperation(GetBuffer(), Shift, pos);
}

void TBitmapEditor::ImageMouseMove(TShiftState Shift, int X, int Y)
{
    if (!FTool) return;
    // The cursor layer follows the unsnapped view position.
    if (FCursorLayer) FCursorLayer->SetCenter(QPoint(X, Y));
    // Other buttons held during an operation play no part in it.
    if (FActiveTool) Shift -= TShiftState{ssLeft, ssRight, ssMiddle} - TShiftState{ShiftOfButton(FOperationButton)};
    const QPoint pos = ToolPos(X, Y);
    // Moves that change neither the tool position nor the shift state are dropped.
    if (pos == FLastToolPos && Shift == FLastToolShift) return;
    const std::shared_ptr<IBitmapEditorTool> tool = FTool;
    tool->MouseMove(Shift, pos);
    if (FActiveTool) ContinueOperation(FMouseShift + Shift, pos);
}

void TBitmapEditor::ImageMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!FTool) return;
    // During an operation only its own button's release reaches the tool, and that release ends
    // the operation.
    if (FActiveTool && Button != FOperationButton) return;
    const QPoint pos = ToolPos(X, Y);
    const std::shared_ptr<IBitmapEditorTool> tool = FTool;
    tool->MouseUp(Button, Shift, pos);
    if (FActiveTool) EndOperation(true);
}

void TBitmapEditor::ImageKeyDown(QKeyEvent* Event)
{
    // The shift state also holds the mouse buttons held now, since a key event carries none.
    const TShiftState shift = WithKey(ShiftStateOf(Event->modifiers(), QGuiApplication::mouseButtons()), Event->key(), true);
    // The host's keys work wherever the focus is in the editor: on the control or on its view.
    if (OnKeyDown) {
        bool handled = false;
        OnKeyDown(this, Event, handled);
        // A key the host handled never reaches the tool.
        if (handled) return;
    }
    if (!FTool) return;
    // The tool gets the platform's virtual key code for the Qt key.
    uint16_t key = VirtualKeyOfQtKey(Event->key(), Event->modifiers());
    const std::shared_ptr<IBitmapEditorTool> tool = FTool;
    tool->KeyDown(key, shift);
    // Replays a move at the pointer, so a changed modifier takes effect without waiting for the
    // mouse to move.
    RefreshToolMouse(shift);
}

void TBitmapEditor::ImageKeyUp(QKeyEvent* Event)
{
    // The host is not asked on release; only the tool sees it.
    const TShiftState shift = WithKey(ShiftStateOf(Event->modifiers(), QGuiApplication::mouseButtons()), Event->key(), false);
    if (!FTool) return;
    uint16_t key = VirtualKeyOfQtKey(Event->key(), Event->modifiers());
    const std::shared_ptr<IBitmapEditorTool> tool = FTool;
    tool->KeyUp(key, shift);
    RefreshToolMouse(shift);
}

void TBitmapEditor::keyPressEvent(QKeyEvent* Event)
{
    GuardedCall([&] { ImageKeyDown(Event); });
}

void TBitmapEditor::keyReleaseEvent(QKeyEvent* Event)
{
    GuardedCall([&] { ImageKeyUp(Event); });
}

void TBitmapEditor::RefreshToolMouse(TShiftState Shift)
{
    // The pointer's place in viewport coordinates; it passes through ImageMouseMove, so an
    // unchanged position and state are dropped there.
    const QPoint pos = FImage->viewport()->mapFromGlobal(QCursor::pos());
    ImageMouseMove(Shift, pos.x(), pos.y());
}

// --- Cursors ---

TCursor TBitmapEditor::RegisterCursor(const QString& Name)
{
    return CursorService()->GetCursor(Name, crCross);
}

void TBitmapEditor::SetToolCursor(TCursor NewCursor)
{
    // Qt shows a widget's new cursor at once; nothing needs to nudge the screen.
    if (NewCursor != FImage->ViewCursor()) FImage->SetViewCursor(NewCursor);
}

void TBitmapEditor::SetControlCursor(TCursor Value)
{
    FControlCursor = Value;
    UpdateToolCursor();
}

void TBitmapEditor::UpdateToolCursor()
{
    TCursor cursor = FControlCursor;
    if (FTool) {
        TCursor toolCursor = crDefault;
        // The tool's cursor wins when it supplies one; otherwise the control's cursor shows.
        if (FTool->GetCursor(toolCursor)) cursor = toolCursor;
    }
    SetToolCursor(cursor);
}

void TBitmapEditor::SetToolVectorCursor(const TArrayOfFixedPoint& Polygon, int HotspotX, int HotspotY, TColor32 Color,
                                        const std::vector<TColor32>& OutlinePattern)
{
    // The cursor layer is created once on the view's layers and reused.
    if (!FCursorLayer) FCursorLayer = FImage->AddLayer(std::make_unique<TCursorLayer>(this));
    FCursorLayer->SetPolygon(Polygon);
    FCursorLayer->SetHotspot(QPoint(HotspotX, HotspotY));
    FCursorLayer->SetColor(Color);
    FCursorLayer->SetOutlinePattern(OutlinePattern);
    SetCursorActive(true);
}

void TBitmapEditor::SetCursorActive(bool Value)
{
    FCursorActive = Value;
    UpdateCursorLayer();
}

void TBitmapEditor::UpdateCursorLayer()
{
    // Shown only while a vector cursor is active and the pointer is inside the editor.
    if (FCursorLayer) FCursorLayer->SetVisible(FCursorActive && FCursorVisible);
}

void TBitmapEditor::enterEvent(QEnterEvent* Event)
{
    FCursorVisible = true;
    UpdateCursorLayer();
    QWidget::enterEvent(Event);
}

void TBitmapEditor::leaveEvent(QEvent* Event)
{
    FCursorVisible = false;
    UpdateCursorLayer();
    QWidget::leaveEvent(Event);
}

void TBitmapEditor::Invalidate()
{
    LayersChanged();
    // The whole picture is repainted, so pending damage is dropped.
    FDamage = QRect();
    FDamageAll = false;
    update();
    if (FImage) FImage->Changed();
}

void TBitmapEditor::InvalidateChanges()
{
    // An operation keeps its layer's update open, so what its steps drew is asked of the layer.
    QRect drawn;
    const bool known = FLayer && FLayer->TakeDamage(drawn);
    // Nothing reported may still mean pixels changed unannounced: then everything is drawn again.
    if (!known || FDamageAll || (FDamage.isEmpty() && drawn.isEmpty()) || !FImage) {
        Invalidate();
        return;
    }
    // drawn is in image pixels and marks only those as stale in the composed buffer.
    LayersChanged(drawn);
    const QRect area = std::exchange(FDamage, QRect());
    const QPoint first = FImage->BitmapToControl(area.topLeft());
    // The far corner is the exclusive one, and a pixel is added on every side. Example: scale 4,
    // ImageLeft 0, area (2,3,5,1) give view x 8 to 28 and y 12 to 16, widened to 7 to 29 and 11 to
    // 17.
    const QPoint last = FImage->BitmapToControl(area.topLeft() + QPoint(area.width(), area.height()));
    FImage->InvalidateRect(QRect(first, last).normalized().adjusted(-1, -1, 1, 1));
}

void TBitmapEditor::TLayersWatcher::LayersNotification(IBitmapEditorLayers*, IBitmapEditorLayer* Layer,
                                                      uint8_t Kind)
{
    // A watcher without an editor does nothing.
    if (!Editor) return;
    // A layer's update brackets change nothing by themselves; its changes come as lnChanged.
    if (Layer && (Kind == lnBeginUpdate || Kind == lnEndUpdate)) return;
    QRect area;
    auto* layer = dynamic_cast<TBitmapEditorLayer*>(Layer);
    // An area is known only for lnChanged from a TBitmapEditorLayer that reports one; anything
    // else marks everything changed.
    const bool known = Kind == lnChanged && layer && layer->GetChangedArea(area);
    if (known)
        Editor->LayersChanged(area);
    else
        Editor->LayersChanged();
    // The picture changes with a layer's pixels or properties and with the stack's order, not with the
    // stack's own update brackets.
    if (known)
        Editor->PictureChanged(area);
    else if (Kind == lnChanged || Kind == lnAdded || Kind == lnRemoved || Kind == lnMoved)
        Editor->PictureChanged();
}
