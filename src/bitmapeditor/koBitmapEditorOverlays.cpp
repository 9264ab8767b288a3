/*
 * Draws the bitmap editor's overlay layers into the view's 32-bit buffer: a pixel grid, a hot-spot
 * marker, a polygon selection outline, the mask outline with marching ants and a tool cursor
 * polygon, and saves or restores a floating selection for undo. Each layer reports repaints to the
 * editor's image view, either whole or as one rectangle. Positioned layers keep a location that is
 * mapped into view coordinates when Scaled is set. Animated layers own a timer that VisibleChanged
 * starts and stops, and ticks repaint only while the application is active. The mask layer
 * subscribes to the editor's mask and rebuilds its cached screen-space border whenever the mask
 * reports a change or the drawn area moves.
 */
#include "koBitmapEditorOverlays.h"

#include "koBitmapEditor.h"
#include "koBitmapEditorView.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

// Animation ticks return early when this is false, so hidden or background windows do not keep
// repainting.
bool ApplicationIsActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

namespace {

// Raised by the consistency checks below, for example when the mask's size differs from the
// image's or when a mask is unfloated twice.
[[noreturn]] void AssertionFailed()
{
    throw EAssertionFailed(QStringLiteral("Assertion failure"));
}

// The timer is returned stopped and owned by the caller; layers start it from VisibleChanged and
// reset it first in their destructors, so no tick can reach a layer that is being destroyed. Each
// tick runs through GuardedCall.
std::unique_ptr<QTimer> MakeTimer(int Interval, std::function<void()> Tick)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(Interval);
    QObject::connect(timer.get(), &QTimer::timeout, [Tick = std::move(Tick)] { GuardedCall(Tick); });
    return timer;
}

// One stippled line along an axis: the pixel at distance i from the line's start takes
// Pattern[trunc(Counter + i)], with a stipple step of 1. Only the part inside Clip is drawn.
void VertLineTS(TBitmap32& Buffer, const QRect& Clip, int X, int Y1, int Y2, const TArrayOfColor32& Pattern,
                int Counter)
{
    // A column outside the clip, or an empty pattern, draws nothing.
    if (Pattern.empty() || X < Clip.left() || X >= Clip.left() + Clip.width()) return;
    // Y2 is inclusive. For example, Y1 0, Y2 10 and a clip with top 3 and height 4 draw rows 3 to
    // 6.
    const int first = std::max(Y1, Clip.top()), last = std::min(Y2, Clip.top() + Clip.height() - 1);
    const int length = int(Pattern.size());
    // The phase is taken from the line's start rather than the clipped start, so clipping does not
    // shift the pattern. With Counter 1 and 32 entries, row Y1 + 31 takes entry 0.
    for (int y = first; y <= last; ++y) Buffer.ScanLine(y)[X] = Pattern[size_t((Counter + y - Y1) % length)];
}

void HorzLineTS(TBitmap32& Buffer, const QRect& Clip, int Y, int X1, int X2, const TArrayOfColor32& Pattern,
                int Counter)
{
    if (Pattern.empty() || Y < Clip.top() || Y >= Clip.top() + Clip.height()) return;
    // Same clamping as VertLineTS, but along the row; X2 is inclusive.
    const int first = std::max(X1, Clip.left()), last = std::min(X2, Clip.left() + Clip.width() - 1);
    const int length = int(Pattern.size());
    TColor32* row = Buffer.ScanLine(Y);
    for (int x = first; x <= last; ++x) row[x] = Pattern[size_t((Counter + x - X1) % length)];
}

QColor ColorOf(TColor32 C)
{
    // Unpacks the 32-bit colour into a QColor that keeps the alpha channel.
    return QColor(RedComponent(C), GreenComponent(C), BlueComponent(C), AlphaComponent(C));
}

// A closed or open anti-aliased polyline through fixed-point view coordinates, in Pattern's colours:
// each entry covers 1 / Step pixels along the line, starting at entry Counter.
void DrawStippledPolyline(TBitmap32& Buffer, const QRect& Clip, const TArrayOfFixedPoint& Points, bool Closed,
                          const TArrayOfColor32& Pattern, float Counter, float Step)
{
    // Fewer than two points cannot form a segment.
    if (Points.size() < 2 || Pattern.empty()) return;
    QImage image = Buffer.ToQImage();
    QPainter painter(&image);
    painter.setClipRect(Clip);
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF polygon;
    // Whole coordinates name pixels; the painter's name pixel corners.
    for (const TFixedPoint& p : Points) polygon << QPointF(p.X / 65536.0 + 0.5, p.Y / 65536.0 + 0.5);
    // Repeating the first point closes the outline.
    if (Closed) polygon << polygon.front();
    const int n = int(Pattern.size());
    // Pixels per pattern entry: a Step of 0.5 gives each entry two pixels.
    const double entry = 1.0 / Step;
    std::vector<TColor32> done;
    // One stroke per distinct colour. Each stroke dashes its own colour and leaves gaps where the
    // pattern holds other colours, which the other strokes fill.
    for (int i = 0; i < n; ++i) {
        const TColor32 color = Pattern[size_t(i)];
        if (std::find(done.begin(), done.end(), color) != done.end()) continue;
        done.push_back(color);
        QPen pen(ColorOf(color), 1);
        pen.setCapStyle(Qt::FlatCap);
        // Start at an entry of this colour that follows one of another colour, so the runs alternate.
        int start = -1;
        // When the pattern holds a single colour, no entry follows another colour, start stays -1
        // and the pen stays solid.
        for (int k = 0; k < n && start < 0; ++k)
            if (Pattern[size_t(k)] == color && Pattern[size_t((k + n - 1) % n)] != color) start = k;
        if (start >= 0) {
            QList<qreal> dashes;
            int k = 0;
            // Run-length codes the pattern as alternating on and off runs, starting on. Because
            // the entry before start has another colour, the list ends with an off run and so has
            // the even count that QPen dash patterns expect. For the pattern A A B B B with Step
            // 1, A gives dashes 2 and 3, and B (start 2) gives 3 and 2.
            while (k < n) {
                const bool on = Pattern[size_t((start + k) % n)] == color;
                int run = 0;
                while (k < n && (Pattern[size_t((start + k) % n)] == color) == on) ++run, ++k;
                dashes << run * entry;
            }
            pen.setDashPattern(dashes);
            // Shifts the dashes so that entry Counter lands at the line's start. In the A A B B B
            // example with Counter 0, B's offset is (0 - 2 + 5) = 3. The line therefore opens with
            // 2 pixels of gap, then 3 of B, while A draws 2 pixels and then leaves 3 of gap.
            pen.setDashOffset(std::fmod((Counter - start + n) * entry, n * entry));
        }
        painter.setPen(pen);
        painter.drawPolyline(polygon);
    }
}

// Little-endian values on a stream.
template <typename T>
void WriteValue(TStream& Stream, T Value)
{
    Stream.WriteBuffer(&Value, sizeof(T));
}

template <typename T>
T ReadValue(TStream& Stream)
{
    // Zero-initialised, so a failed read that does not throw still returns 0.
    T value{};
    Stream.ReadBuffer(&value, sizeof(T));
    return value;
}

// A top-down 32-bit BMP with a 40-byte info header.
void WriteBitmap(TStream& Stream, const TBitmap32& Bitmap)
{
    // Four bytes per pixel; a 16 x 16 image gives 1024 bytes and a file size of 1078.
    const uint32_t imageSize = uint32_t(Bitmap.Width()) * uint32_t(Bitmap.Height()) * 4;
    // The BMP signature, written as a 16-bit value.
    WriteValue<uint16_t>(Stream, 0x4D42);
    // 54 is the 14-byte file header plus the 40-byte info header, so the pixels start right after
    // the headers.
    WriteValue<uint32_t>(Stream, 54 + imageSize);
    WriteValue<uint16_t>(Stream, 0);
    WriteValue<uint16_t>(Stream, 0);
    WriteValue<uint32_t>(Stream, 54);
    WriteValue<uint32_t>(Stream, 40);
    WriteValue<int32_t>(Stream, Bitmap.Width());
    // A negative height marks rows stored top-down, matching the order of Bits().
    WriteValue<int32_t>(Stream, -Bitmap.Height());
    WriteValue<uint16_t>(Stream, 1);
    WriteValue<uint16_t>(Stream, 32);
    // Compression 0 means uncompressed pixels.
    WriteValue<uint32_t>(Stream, 0);
    WriteValue<uint32_t>(Stream, imageSize);
    // Image resolutions and colour counts are left at zero.
    for (int i = 0; i < 4; ++i) WriteValue<uint32_t>(Stream, 0);
    if (imageSize > 0) Stream.WriteBuffer(Bitmap.Bits(), imageSize);
}

void ReadBitmap(TStream& Stream, TBitmap32& Bitmap)
{
    const auto invalid = [] { throw EReadError(QStringLiteral("Bitmap image is not valid")); };
    if (ReadValue<uint16_t>(Stream) != 0x4D42) invalid();
    // The file size and the reserved words are read past without being checked.
    ReadValue<uint32_t>(Stream);
    ReadValue<uint32_t>(Stream);
    // The pixels must start directly after the two headers; any other layout is rejected.
    if (ReadValue<uint32_t>(Stream) != 54) invalid();
    if (ReadValue<uint32_t>(Stream) != 40) invalid();
    const int32_t width = ReadValue<int32_t>(Stream);
    const int32_t height = ReadValue<int32_t>(Stream);
    const uint16_t planes = ReadValue<uint16_t>(Stream);
    const uint16_t bits = ReadValue<uint16_t>(Stream);
    const uint32_t compression = ReadValue<uint32_t>(Stream);
    // Skips the image size, the resolutions and the colour counts.
    for (int i = 0; i < 5; ++i) ReadValue<uint32_t>(Stream);
    // INT32_MIN is rejected because std::abs of it would overflow.
    if (planes != 1 || bits != 32 || compression != 0 || width < 0 || height == INT32_MIN) invalid();
    const int rows = std::abs(height);
    // The pixels must be there before anything is allocated for them.
    if (int64_t(width) * rows * 4 > Stream.Size() - Stream.Position()) invalid();
    Bitmap.SetSize(width, rows);
    for (int i = 0; i < rows; ++i) {
        // A positive height stores the bottom row first, so rows are written into the bitmap in
        // reverse.
        const int y = height < 0 ? i : rows - 1 - i;
        // A width of 0 leaves every row empty and reads nothing.
        if (width > 0) Stream.ReadBuffer(Bitmap.ScanLine(y), int64_t(width) * 4);
    }
}

} // namespace

// --- TBitmapEditorCustomLayer ---

TBitmapEditorCustomLayer::TBitmapEditorCustomLayer(TBitmapEditor* ABitmapEditor) : FBitmapEditor(ABitmapEditor) {}

TBitmapEditorCustomLayer::~TBitmapEditorCustomLayer()
{
    FBitmapEditor = nullptr;
}

// VisibleChanged runs only on a real change, which is where animated layers start or stop their
// timers.
void TBitmapEditorCustomLayer::SetVisible(bool Value)
{
    if (Value == FVisible) return;
    FVisible = Value;
    VisibleChanged();
    Changed();
}

// A layer whose Paint throws is hidden before the exception is passed on, which also stops its
// animation timer.
void TBitmapEditorCustomLayer::PaintLayer(TBitmap32& Buffer, const QRect& Clip)
{
    try {
        Paint(Buffer, Clip);
    } catch (...) {
        SetVisible(false);
        throw;
    }
}

// Does nothing without an editor or an image view, for example during teardown, once the
// destructor has cleared FBitmapEditor.
void TBitmapEditorCustomLayer::Changed()
{
    if (FBitmapEditor && FBitmapEditor->Image()) FBitmapEditor->Image()->Changed();
}

// Only the given area of the view is invalidated.
void TBitmapEditorCustomLayer::Changed(const QRect& Rect)
{
    if (FBitmapEditor && FBitmapEditor->Image()) FBitmapEditor->Image()->InvalidateRect(Rect);
}

// Unlike Changed, this assumes the image view exists.
QRect TBitmapEditorCustomLayer::BitmapRect() const
{
    return FBitmapEditor->Image()->GetBitmapRect();
}

float TBitmapEditorCustomLayer::AbsScale() const
{
    // The view's scale can be negative; the layers only use its magnitude.
    return std::fabs(FBitmapEditor->Image()->Scale());
}

// --- TBitmapEditorPositionedLayer ---

void TBitmapEditorPositionedLayer::SetLocation(const TFloatRect& Value)
{
    // DoSetLocation is the hook that subclasses override; the mask layer uses it to move the
    // floating selection.
    if (Value == FLocation) return;
    DoSetLocation(Value);
    Changed();
}

TFloatRect TBitmapEditorPositionedLayer::GetAdjustedLocation() const
{
    // Unscaled locations are already view coordinates. Scaled ones are bitmap coordinates: with
    // scale 4 and an image left of 10, a left of 3 maps to 22.
    if (!FScaled) return FLocation;
    const TImgView32Ex* view = FBitmapEditor->Image();
    const float scale = view->Scale();
    const float left = float(view->ImageLeft()), top = float(view->ImageTop());
    return {left + FLocation.Left * scale, top + FLocation.Top * scale, left + FLocation.Right * scale,
            top + FLocation.Bottom * scale};
}

// --- TGridLayer ---

int TGridLayer::GridStep(float Magnification)
{
    // Returns the step between minor lines in bitmap pixels, so that lines stay at least 4 screen
    // pixels apart. A magnification of 4 or more gives 1, 2 gives 4 and 0.5 gives 8.
    const float m = std::fabs(Magnification);
    int step = m >= 4 ? 1 : 4;
    return std::max(step, int(std::ceil(4 / m)));
}

void TGridLayer::Paint(TBitmap32& Buffer, const QRect& Clip)
{
    const TImgView32Ex* view = FBitmapEditor->Image();
    const float m = AbsScale();
    const int step = GridStep(m);
    const QRect b = BitmapRect();
    const int left = b.left(), top = b.top(), right = b.left() + b.width(), bottom = b.top() + b.height();
    const QPoint size = FBitmapEditor->GetImageSize();
    const int width = size.x(), height = size.y();
    // All drawing stays inside both the requested clip and the buffer.
    const QRect clip = Clip & QRect(0, 0, Buffer.Width(), Buffer.Height());
    const TArrayOfColor32& minor = FBitmapEditor->GridPatternMinor();
    const TArrayOfColor32& major = FBitmapEditor->GridPatternMajor();

    // A single counter serves both axes: vertical lines are drawn while x is below the width,
    // horizontal ones while it is below the height. When major lines are drawn as well, every
    // eighth minor line is skipped, because the major pass covers it.
    auto lines = [&](int Step, const TArrayOfColor32& Pattern, bool SkipMajor) {
        int n = 1;
        for (int x = Step; x < width || x < height; x += Step, ++n) {
            if (SkipMajor && m > 4 && n % 8 == 0) continue;
            // Lines run from top + 1 to bottom - 1 so that they do not overwrite the frame drawn
            // afterwards.
            if (x < width) VertLineTS(Buffer, clip, view->BitmapToControlX(x), top + 1, bottom - 1, Pattern, 0);
            if (x < height) HorzLineTS(Buffer, clip, view->BitmapToControlY(x), left + 1, right - 1, Pattern, 0);
        }
    };
    lines(step, minor, true);
    if (m > 4) lines(8 * step, major, false);

    // The frame is drawn last, in the major pattern; the vertical edges start one pattern entry
    // later than the horizontal ones.
    VertLineTS(Buffer, clip, left, top, bottom, major, 1);
    VertLineTS(Buffer, clip, right, top, bottom, major, 1);
    HorzLineTS(Buffer, clip, top, left + 1, right - 1, major, 0);
    HorzLineTS(Buffer, clip, bottom, left + 1, right - 1, major, 0);
}

// --- THotSpotLayer ---

QRect THotSpotLayer::MarkerRect() const
{
    const QPoint hotSpot = FBitmapEditor->GetHotSpot();
    // A negative coordinate means there is no hot spot; the empty rectangle then paints nothing.
    if (hotSpot.x() < 0 || hotSpot.y() < 0) return {};
    const TImgView32Ex* view = FBitmapEditor->Image();
    const float m = AbsScale();
    QPoint p1 = view->BitmapToControl(hotSpot);
    // The corner of the next pixel, so p1 to p2 spans the hot-spot pixel's whole screen cell.
    QPoint p2 = view->BitmapToControl(hotSpot + QPoint(1, 1));
    // Inside the grid line.
    if (FBitmapEditor->GetGrid() && m >= 3) p1 += QPoint(1, 1);
    // The marker shrinks by a fifth of the magnification on each side; below 5 there is no inset.
    const int inset = int(m / 5);
    if (inset > 0) {
        p1 += QPoint(inset, inset);
        p2 -= QPoint(inset, inset);
    }
    // QRect(p1, p2) is inclusive, hence the minus one. For a cell from 0 to 10 at magnification 10
    // with the grid on, p1 becomes 3 and p2 becomes 8, giving columns 3 to 7.
    return QRect(p1, p2 - QPoint(1, 1));
}

void THotSpotLayer::Paint(TBitmap32& Buffer, const QRect& Clip)
{
    const QRect r = MarkerRect() & Clip & QRect(0, 0, Buffer.Width(), Buffer.Height());
    const TColor32 color = FBitmapEditor->ColorHotSpot();
    for (int y = r.top(); y < r.top() + r.height(); ++y) std::fill_n(Buffer.ScanLine(y) + r.left(), r.width(), color);
}

// --- TSelectionLayer ---

TSelectionLayer::TSelectionLayer(TBitmapEditor* ABitmapEditor)
    : TBitmapEditorCustomLayer(ABitmapEditor), FSelectionStipple(32)
{
    // Entry i is black when bit 31 - i of the constant is set and white otherwise.
    for (int i = 0; i < 32; ++i)
        FSelectionStipple[size_t(i)] = (0xF0F0F0F0u >> (31 - i)) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
    FTimer = MakeTimer(50, [this] { AnimationTick(ApplicationIsActive()); });
}

TSelectionLayer::~TSelectionLayer()
{
    FTimer.reset();
}

int TSelectionLayer::BeginSelection()
{
    // Nesting count; EndSelection returns the depth that is left and refreshes the outline at
    // every level.
    return ++FProgress;
}

int TSelectionLayer::EndSelection()
{
    --FProgress;
    UpdateSelection();
    return FProgress;
}

// Drops the cached screen points and shows the layer only while the editor has a selection, which
// also starts or stops the timer.
void TSelectionLayer::UpdateSelection()
{
    FCacheValid = false;
    SetVisible(FBitmapEditor->HasSelection());
    Changed();
}

void TSelectionLayer::VisibleChanged()
{
    if (Visible())
        FTimer->start();
    else
        FTimer->stop();
}

void TSelectionLayer::AnimationTick(bool ApplicationActive)
{
    if (!ApplicationActive) return;
    // The counter advances 1.5 entries per 50 ms tick and falls back to 0 once its whole part
    // reaches the 32 entries: 21 ticks give 31.5, and the 22nd gives 33, which resets it.
    FSelectionStippleCounter += 1.5f;
    if (int(FSelectionStippleCounter) >= int(FSelectionStipple.size())) FSelectionStippleCounter = 0;
    Changed(BitmapRect());
}

void TSelectionLayer::UpdateCache()
{
    const TImgView32Ex* view = FBitmapEditor->Image();
    const QRect bitmapRect = BitmapRect();
    const QRect viewportRect = view->GetViewportRect() & bitmapRect;
    // The screen points depend only on the bitmap rectangle and its visible part, so they are
    // rebuilt only when either changes or UpdateSelection has cleared the cache.
    if (FCacheValid && bitmapRect == FBitmapRect && viewportRect == FViewportRect) return;
    FBitmapRect = bitmapRect;
    FViewportRect = viewportRect;
    TArrayOfFixedPoint selection;
    FBitmapEditor->GetSelectionCopy(selection);
    FCachedSelection.resize(selection.size());
    for (size_t i = 0; i < selection.size(); ++i) {
        // 16.16 fixed-point points are rounded to the nearest whole pixel before mapping, so 98304
        // (1.5) becomes pixel 2.
        const QPoint pixel(int(std::lround(selection[i].X / 65536.0)), int(std::lround(selection[i].Y / 65536.0)));
        const QPoint screen = view->BitmapToControl(pixel);
        FCachedSelection[i] = FixedPoint(screen.x(), screen.y());
    }
    FCacheValid = true;
}

void TSelectionLayer::Paint(TBitmap32& Buffer, const QRect& Clip)
{
    if (!FBitmapEditor->HasSelection()) return;
    UpdateCache();
    // The outline stays open while a selection is still being drawn and closes once it is
    // finished.
    DrawStippledPolyline(Buffer, Clip, FCachedSelection, !SelectionInProgress(), FSelectionStipple,
                         FSelectionStippleCounter, 1);
}

// --- TMaskLayer ---

TMaskLayer::TMaskLayer(TBitmapEditor* ABitmapEditor) : TBitmapEditorPositionedLayer(ABitmapEditor)
{
    // The location is kept in bitmap pixels and scaled into the view by GetAdjustedLocation.
    SetScaled(true);
    FTimer = MakeTimer(50, [this] { AnimationTick(ApplicationIsActive()); });
    // Without a mask the layer never subscribes and Paint draws nothing.
    FMask = ABitmapEditor->GetMask();
    if (FMask) FMask->Subscribe(this);
}

TMaskLayer::~TMaskLayer()
{
    FTimer.reset();
    if (FMask) FMask->Unsubscribe(this);
}

QPoint TMaskLayer::GetOffset()
{
    // The offset only counts while the mask floats.
    return FFloating ? FDelta : QPoint();
}

void TMaskLayer::SetOffset(const QPoint& Value)
{
    if (!FFloating) return;
    // Moves the location by the change in offset and snaps it to whole pixels. With FDelta (2, 0),
    // a Value of (5, 1) and a left of 10.3, left becomes 13 and top grows by 1.
    const QPoint move = Value - FDelta;
    const TFloatRect l = Location();
    const float left = std::round(l.Left), top = std::round(l.Top);
    SetLocation({left + move.x(), top + move.y(), std::round(l.Right) + move.x(), std::round(l.Bottom) + move.y()});
    FDelta = Value;
    Changed();
}

QPoint TMaskLayer::GetPosition()
{
    const TFloatRect l = Location();
    return QPoint(int(std::lround(l.Left)), int(std::lround(l.Top)));
}

TBitmap32* TMaskLayer::GetBitmap()
{
    // Null unless the mask floats and a floating selection layer exists.
    return FFloating && FFloatingSelectionLayer ? &FFloatingSelectionLayer->GetBitmap() : nullptr;
}

void TMaskLayer::FloatMask()
{
    if (FFloating) return;
    FFloating = true;
    // Records the offset at which floating began.
    FStartOffset = FDelta;
    if (FFloatingSelectionLayer) FFloatingSelectionLayer->SetVisible(true);
    FBitmapEditor->LayersChanged();
    Changed();
}

void TMaskLayer::UnfloatMask()
{
    // Unfloating a mask that does not float raises EAssertionFailed.
    if (!FFloating) AssertionFailed();
    FFloating = false;
    if (FFloatingSelectionLayer) {
        FFloatingSelectionLayer->SetVisible(false);
        FFloatingSelectionLayer->SetFloatingSelectionAction(faNone);
    }
    FDelta = QPoint();
    FBitmapEditor->LayersChanged();
    Changed();
}

QPoint TMaskLayer::ScaledOffset() const
{
    const float scale = FBitmapEditor->Image()->Scale();
    // Converts the bitmap-pixel offset into view pixels: an offset of 3 at scale 2.5 gives 7.5,
    // which rounds to 8.
    return QPoint(int(std::lround(FDelta.x() * scale)), int(std::lround(FDelta.y() * scale)));
}

void TMaskLayer::DoSetLocation(const TFloatRect& Value)
{
    TBitmapEditorPositionedLayer::DoSetLocation(Value);
    // The floating pixels follow the layer's top-left corner; outside floating, the offset is
    // cleared, and the border cache is dropped either way.
    if (FFloatingSelectionLayer) FFloatingSelectionLayer->SetPosition(TFloatPoint{Value.Left, Value.Top});
    if (FFloating) FBitmapEditor->LayersChanged();
    if (!FFloating) FDelta = QPoint();
    FCacheValid = false;
}

void TMaskLayer::VisibleChanged()
{
    if (Visible())
        FTimer->start();
    else
        FTimer->stop();
}

void TMaskLayer::AnimationTick(bool ApplicationActive)
{
    if (!ApplicationActive) return;
    // The bias cycles 7, 6, ... 0, 7, since (0 - 1) & 7 is 7. Each step shifts the ants in Paint
    // by one pixel.
    FAnimateBias = (FAnimateBias - 1) & 7;
    Changed(BitmapRect().translated(ScaledOffset()));
}

void TMaskLayer::MaskNotification(IBitmapEditorMask* Mask, uint8_t Kind)
{
    // Kind mnUnsubscribed arrives from a mask that is going away.
    if (Kind == mnUnsubscribed && Mask) {
        // The mask is going away before this layer.
        FMask = nullptr;
        return;
    }
    if (Kind != mnChanged || !FMask) return;
    FCacheValid = false;
    FBorderMaskValid = false;
    SetVisible(FMask->GetHasMask());
    if (Visible()) {
        // A floating mask is shown at its bounds plus the current offset; the right and bottom
        // edges are exclusive (left plus width).
        QRect bounds = FMask->GetBounds(255);
        if (FFloating) bounds.translate(FDelta);
        SetLocation({float(bounds.left()), float(bounds.top()), float(bounds.left() + bounds.width()),
                     float(bounds.top() + bounds.height())});
    }
    Changed();
}

// Builds one byte per screen pixel of ScreenRect, set to 1 where an edge of the selection outline
// falls.
void TMaskLayer::BuildBorderMask(const QRect& ScreenRect)
{
    FBorderMaskRect = ScreenRect;
    FBorderMaskValid = true;
    FBorderMaskVisible = false;
    // Sized and zeroed before the early return, so Paint can always index it by the rectangle's
    // width.
    FBorderMask.assign(size_t(std::max(0, ScreenRect.width())) * size_t(std::max(0, ScreenRect.height())), 0);
    if (ScreenRect.isEmpty()) return;
    const QPoint size = FBitmapEditor->GetImageSize();
    const int width = size.x(), height = size.y();
    if (FMask->GetWidth() != width || FMask->GetHeight() != height) AssertionFailed();
    const TBorderArray border = FMask->GetBorderMask();
    if (border.Length() != width * height) AssertionFailed();

    const TImgView32Ex* view = FBitmapEditor->Image();
    const int sLeft = ScreenRect.left(), sTop = ScreenRect.top();
    const int sRight = sLeft + ScreenRect.width(), sBottom = sTop + ScreenRect.height();
    // The range of bitmap pixels visible in ScreenRect, found by mapping its edges back to the
    // bitmap and clamping them to the image.
    const int x0 = std::max(0, view->ControlToBitmapX(sLeft)), x1 = std::min(width - 1, view->ControlToBitmapX(sRight - 1));
    const int y0 = std::max(0, view->ControlToBitmapY(sTop)), y1 = std::min(height - 1, view->ControlToBitmapY(sBottom - 1));
    if (x0 > x1 || y0 > y1) return;
    // One extra entry per axis, so that columns[x1 + 1] and rows[y1 + 1] give the far edge of the
    // last pixel.
    std::vector<int> columns(size_t(x1 - x0 + 2)), rows(size_t(y1 - y0 + 2));
    for (int x = x0; x <= x1 + 1; ++x) columns[size_t(x - x0)] = view->BitmapToControlX(x);
    for (int y = y0; y <= y1 + 1; ++y) rows[size_t(y - y0)] = view->BitmapToControlY(y);
    // At scale 1 or below, every bitmap pixel is drawn as a single screen pixel, even where
    // several share one.
    const bool single = AbsScale() <= 1;
    const int stride = ScreenRect.width();
    // Row-major index relative to ScreenRect's top-left.
    auto mark = [&](int X, int Y) { FBorderMask[size_t((Y - sTop) * stride + (X - sLeft))] = 1; };

    for (int y = y0; y <= y1; ++y) {
        const TSelectionBorder* cells = border.Data() + size_t(y) * size_t(width);
        for (int x = x0; x <= x1; ++x) {
            const TSelectionBorder b = cells[x];
            if (b.IsEmpty()) continue;
            const int left = columns[size_t(x - x0)], top = rows[size_t(y - y0)];
            // Each cell is at least one screen pixel wide and tall. At scale 4, a pixel spanning
            // columns 8 to 12 with a top edge marks columns 8 to 11 of its top row.
            const int right = single ? left + 1 : std::max(left + 1, columns[size_t(x - x0 + 1)]);
            const int bottom = single ? top + 1 : std::max(top + 1, rows[size_t(y - y0 + 1)]);
            const int l = std::max(left, sLeft), t = std::max(top, sTop);
            const int r = std::min(right, sRight), bt = std::min(bottom, sBottom);
            if (l >= r || t >= bt) continue;
            // An edge cut off by the clipping is not drawn.
            if (b.Contains(sbTop) && t == top)
                for (int i = l; i < r; ++i) mark(i, t);
            if (b.Contains(sbBottom) && bt == bottom)
                for (int i = l; i < r; ++i) mark(i, bt - 1);
            if (b.Contains(sbLeft) && l == left)
                for (int j = t; j < bt; ++j) mark(l, j);
            if (b.Contains(sbRight) && r == right)
                for (int j = t; j < bt; ++j) mark(r - 1, j);
            // Set for any outline cell that overlaps the rectangle, even when all of its edges
            // were clipped away.
            FBorderMaskVisible = true;
        }
    }
}

void TMaskLayer::Paint(TBitmap32& Buffer, const QRect& Clip)
{
    if (!FMask || !FMask->GetHasMask()) return;
    const QRect bitmapRect = BitmapRect();
    // A changed view rectangle (after a zoom or scroll) invalidates the border, whose screen
    // positions depend on it.
    if (bitmapRect != FBitmapRect) {
        FBitmapRect = bitmapRect;
        FBorderMaskValid = false;
    }
    const QPoint offset = ScaledOffset();
    // drawRect is where the shifted mask appears inside the buffer; screenRect is the same area
    // before the shift. The border is built in unshifted coordinates and painted at the shifted
    // position.
    const QRect drawRect = bitmapRect.translated(offset) & QRect(0, 0, Buffer.Width(), Buffer.Height());
    const QRect screenRect = drawRect.translated(-offset);
    if (!FBorderMaskValid || screenRect != FBorderMaskRect) BuildBorderMask(screenRect);
    if (!FBorderMaskVisible) return;
    const QRect r = drawRect & Clip;
    const int stride = FBorderMaskRect.width();
    for (int y = r.top(); y < r.top() + r.height(); ++y) {
        const uint8_t* cells = FBorderMask.data() + size_t((y - drawRect.top()) * stride);
        TColor32* row = Buffer.ScanLine(y);
        for (int x = r.left(); x < r.left() + r.width(); ++x)
            if (cells[x - drawRect.left()]) row[x] = ((x + y + FAnimateBias) & 4) ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

// --- TCursorLayer ---

TCursorLayer::TCursorLayer(TBitmapEditor* ABitmapEditor) : TBitmapEditorPositionedLayer(ABitmapEditor) {}

TCursorLayer::~TCursorLayer()
{
    FTimer.reset();
}

void TCursorLayer::SetCenter(const QPoint& Value)
{
    if (Value == FCenter) return;
    // Moves accumulate here so that Paint can shift the already scaled polygon instead of scaling
    // it again.
    FPendingOffset += Value - FCenter;
    FCenter = Value;
    Changed();
}

void TCursorLayer::SetPolygon(const TArrayOfFixedPoint& Value)
{
    FPolygon = Value;
    // A scale of 0 forces the polygon to be rescaled at the next paint.
    FScale = 0;
    Changed();
}

void TCursorLayer::SetColor(TColor32 Value)
{
    FColor = Value;
    Changed();
}

bool TCursorLayer::TimerActive() const
{
    return FTimer && FTimer->isActive();
}

void TCursorLayer::VisibleChanged()
{
    // The timer is created on first need and runs only for patterns of two or more entries, which
    // are the only ones that animate.
    if (Visible() && FOutlinePattern.size() >= 2) {
        if (!FTimer) FTimer = MakeTimer(100, [this] { AnimationTick(ApplicationIsActive()); });
        FTimer->start();
    } else if (!Visible() && FTimer) {
        FTimer->stop();
    }
}

void TCursorLayer::AnimationTick(bool ApplicationActive)
{
    if (!ApplicationActive) return;
    // Advances half an entry per 100 ms tick and wraps to 0 at the pattern's length.
    FStippleCounter += 0.5f;
    if (int(FStippleCounter) >= int(FOutlinePattern.size())) FStippleCounter = 0;
    Changed();
}

void TCursorLayer::Paint(TBitmap32& Buffer, const QRect& Clip)
{
    if (FPolygon.size() <= 1) return;
    const float scale = AbsScale();
    // Each point becomes center + (point - hotspot) * scale in 16.16 fixed point. With hotspot (2,
    // 2), point (4, 2), scale 3 and center (100, 50), X becomes 106. Because the center is already
    // included, any pending offset is dropped.
    if (scale != FScale) {
        FScale = scale;
        FScaledPolygon.resize(FPolygon.size());
        for (size_t i = 0; i < FPolygon.size(); ++i) {
            FScaledPolygon[i].X = FCenter.x() * FixedOne +
                                  TFixed(std::lround(double(FPolygon[i].X - FHotspot.x() * FixedOne) * scale));
            FScaledPolygon[i].Y = FCenter.y() * FixedOne +
                                  TFixed(std::lround(double(FPolygon[i].Y - FHotspot.y() * FixedOne) * scale));
        }
        FPendingOffset = QPoint();
    }
    if (!FPendingOffset.isNull()) {
        for (TFixedPoint& p : FScaledPolygon) {
            p.X += FPendingOffset.x() * FixedOne;
            p.Y += FPendingOffset.y() * FixedOne;
        }
        FPendingOffset = QPoint();
    }
    const QRect clip = Clip & QRect(0, 0, Buffer.Width(), Buffer.Height());
    // The fill is skipped when the colour's alpha is 0 or there are fewer than three points.
    if ((FColor >> 24) != 0 && FScaledPolygon.size() > 2) {
        const TPolygonCoverage coverage = PolygonCoverage(FScaledPolygon, clip);
        const QRect r = coverage.Rect;
        for (int y = r.top(); y < r.top() + r.height(); ++y) {
            TColor32* row = Buffer.ScanLine(y);
            for (int x = r.left(); x < r.left() + r.width(); ++x) {
                // Each pixel's polygon coverage sets how strongly the fill colour is merged into
                // the pixel.
                const uint8_t c = coverage.Map.Value(x - r.left(), y - r.top());
                if (c) MergePixel(FColor, row[x], c | 0xFF00u);
            }
        }
    }
    // A one-entry outline is drawn solid and still; longer patterns animate at two pixels per
    // entry.
    if (FOutlinePattern.size() == 1)
        DrawStippledPolyline(Buffer, clip, FScaledPolygon, true, FOutlinePattern, 0, 1);
    else if (FOutlinePattern.size() >= 2)
        DrawStippledPolyline(Buffer, clip, FScaledPolygon, true, FOutlinePattern, FStippleCounter, 0.5f);
}

// --- TBitmapEditorSelectionUndoProvider ---

void TBitmapEditorSelectionUndoProvider::SaveState(TStream& Stream)
{
    TFloatingSelectionLayer* layer = FMaskLayer->FloatingSelectionLayer();
    const bool floating = FMaskLayer->Floating();
    // A floating selection layer must exist, and its visibility must match the floating state.
    if (!layer || layer->Visible() != floating) AssertionFailed();
    // Layout: one flag byte; only when floating, four float location values, the int32 offset, the
    // action byte and the pixels as a BMP.
    WriteValue<uint8_t>(Stream, floating ? 1 : 0);
    if (!floating) return;
    const TFloatRect location = FMaskLayer->Location();
    WriteValue<float>(Stream, location.Left);
    WriteValue<float>(Stream, location.Top);
    WriteValue<float>(Stream, location.Right);
    WriteValue<float>(Stream, location.Bottom);
    const QPoint offset = FMaskLayer->GetOffset();
    WriteValue<int32_t>(Stream, offset.x());
    WriteValue<int32_t>(Stream, offset.y());
    WriteValue<uint8_t>(Stream, uint8_t(layer->FloatingSelectionAction()));
    WriteBitmap(Stream, layer->GetBitmap());
}

void TBitmapEditorSelectionUndoProvider::RestoreState(TStream& Stream)
{
    const uint8_t floating = ReadValue<uint8_t>(Stream);
    // Any flag other than 1 restores the non-floating state.
    if (floating != 1) {
        if (FMaskLayer->Floating()) FMaskLayer->UnfloatMask();
        return;
    }
    TFloatRect location;
    location.Left = ReadValue<float>(Stream);
    location.Top = ReadValue<float>(Stream);
    location.Right = ReadValue<float>(Stream);
    location.Bottom = ReadValue<float>(Stream);
    const int32_t x = ReadValue<int32_t>(Stream);
    const int32_t y = ReadValue<int32_t>(Stream);
    const uint8_t action = ReadValue<uint8_t>(Stream);
    // The action and the pixels are fully checked and read before the layer changes, so a bad
    // stream throws and leaves the current state as it was.
    if (action > faMoveLayer) throw EReadError(QStringLiteral("Invalid floating selection action"));
    TBitmap32 pixels;
    ReadBitmap(Stream, pixels);
    // FloatMask does nothing if the mask already floats. The location is set before the offset is
    // restored, and the action and pixels follow before the editor is told that its layers
    // changed.
    FMaskLayer->FloatMask();
    FMaskLayer->SetLocation(location);
    FMaskLayer->RestoreOffset(QPoint(x, y));
    TFloatingSelectionLayer* layer = FMaskLayer->FloatingSelectionLayer();
    layer->SetFloatingSelectionAction(TFloatSelectionAction(action));
    layer->GetBitmap().Assign(pixels);
    layer->GetBitmap().Changed();
    FMaskLayer->BitmapEditor()->LayersChanged();
}
