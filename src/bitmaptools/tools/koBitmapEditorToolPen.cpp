#include "koBitmapEditorToolPen.h"

#include "koBitmapEditorToolPenOptions.h"

#include "platform/PixelCombine.h"
#include "shell/koCursorService.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> PenFactory;

// Offset along an axis of Delta at step I of N: I * |Delta| / N rounded, halves away from the start.
int StepOffset(int64_t I, int Delta, int64_t N)
{
    const int64_t magnitude = (2 * I * std::abs(int64_t(Delta)) + N) / (2 * N);
    return int(Delta < 0 ? -magnitude : magnitude);
}

} // namespace

bool PutPixel32(TBitmap32& Bitmap, const QPoint& Pos, TColor32 Color, bool Blend)
{
    if (Pos.x() < 0 || Pos.y() < 0 || Pos.x() >= Bitmap.Width() || Pos.y() >= Bitmap.Height()) return false;
    TColor32& pixel = Bitmap.ScanLine(Pos.y())[Pos.x()];
    const TColor32 before = pixel;
    if (Blend)
        MergePixel(Color, pixel);
    else
        pixel = Color;
    return pixel != before;
}

bool DrawLine32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color, bool Blend,
                bool IncludeLast)
{
    const int dx = To.x() - From.x();
    const int dy = To.y() - From.y();
    const int64_t n = std::max(std::abs(int64_t(dx)), std::abs(int64_t(dy)));
    if (n == 0) return IncludeLast && PutPixel32(Bitmap, From, Color, Blend);
    // Only the steps whose coordinate on the longer axis lies inside the bitmap can hit it, so a line
    // reaching far outside costs no more than its visible part.
    const bool horizontal = std::abs(int64_t(dx)) >= std::abs(int64_t(dy));
    const int start = horizontal ? From.x() : From.y();
    const int sign = (horizontal ? dx : dy) < 0 ? -1 : 1;
    const int64_t size = horizontal ? Bitmap.Width() : Bitmap.Height();
    int64_t first = 0;
    int64_t last = IncludeLast ? n : n - 1;
    if (sign > 0) {
        first = std::max<int64_t>(first, -int64_t(start));
        last = std::min<int64_t>(last, size - 1 - start);
    } else {
        first = std::max<int64_t>(first, int64_t(start) - (size - 1));
        last = std::min<int64_t>(last, int64_t(start));
    }
    bool changed = false;
    for (int64_t i = first; i <= last; ++i)
        changed = PutPixel32(Bitmap, QPoint(From.x() + StepOffset(i, dx, n), From.y() + StepOffset(i, dy, n)), Color,
                             Blend) ||
                  changed;
    return changed;
}

// --- TCustomBitmapEditorToolPen ---

void TCustomBitmapEditorToolPen::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                             TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) {
        State = tarCancel;
        return;
    }
    FLastPos = Pos;
    // A click beside the image, outside the selection or in the pixel's own colour changes nothing and
    // so records nothing.
    if (!PutPixel32(*Buffer, Pos, ActiveColor(Shift, false), GetTransparent())) return;
    // The bitmap tells its layer (and so the layer panel's thumbnail) which of its pixels changed.
    Buffer->Changed(QRect(Pos, QSize(1, 1)));
    BitmapEditor()->Changed(GetCaption());
}

void TCustomBitmapEditorToolPen::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    if (Shift.Contains(ssLeft) || Shift.Contains(ssRight)) DrawSegment(Shift, Pos);
}

void TCustomBitmapEditorToolPen::EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    DrawSegment(Shift, Pos);
}

void TCustomBitmapEditorToolPen::DrawSegment(TShiftState Shift, const QPoint& Pos)
{
    if (!Buffer()) return;
    const bool changed = DrawLine32(*Buffer(), Pos, FLastPos, ActiveColor(Shift, false), GetTransparent(), false);
    const QPoint from = FLastPos;
    FLastPos = Pos;
    if (!changed) return;
    // Both ends are pixels of the line: QRect's normalized() would leave them out of a line drawn up or left.
    Buffer()->Changed(QRect(QPoint(std::min(Pos.x(), from.x()), std::min(Pos.y(), from.y())),
                            QPoint(std::max(Pos.x(), from.x()), std::max(Pos.y(), from.y()))));
    BitmapEditor()->Changed(GetCaption());
}

// --- TBitmapEditorToolPen ---

const TBitmapEditorDescriptor TBitmapEditorToolPen::Descriptor{
    .Caption = "Pencil", .Glyph = "TOOL_PEN22", .GlyphIdent = "pen"};

bool TBitmapEditorToolPen::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_PEN"), crDefault);
    return true;
}

void TBitmapEditorToolPen::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolPenOptions>();
    Name = QStringLiteral("Pen");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolPen::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolPenOptions>(this);
}

bool TBitmapEditorToolPen::GetTransparent()
{
    ISettingValues* values = OptionValues();
    return values && values->GetValue(QStringLiteral("Transparent")).toBool();
}

void koBitmapEditorToolPen_Initialize()
{
    if (PenFactory) return;
    PenFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolPen::ClassInfo(), QStringLiteral("pen"),
                                                            QStringLiteral("pen"), -255);
}

void koBitmapEditorToolPen_Finalize()
{
    PenFactory.reset();
}
