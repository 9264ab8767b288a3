/*
 * Draws the rectangle tool's shape straight into the bitmap, with frame and fill helpers that walk
 * clipped row spans. At the release the tool restores the bitmap of the press and works out the
 * corners from the press point, the pointer and the modifiers. It then draws the frame and, if
 * Filled is set, the interior.
 */
#include "koBitmapEditorToolRect.h"

#include "koBitmapEditorToolPen.h"
#include "koBitmapEditorToolRectOptions.h"

#include "platform/PixelCombine.h"
#include "shell/koCursorService.h"

#include <algorithm>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> RectFactory;

// Fills columns First..Last of one row, both inclusive; the caller has already clipped them.
void PutRow(TColor32* Row, int First, int Last, TColor32 Color, bool Blend)
{
    if (Blend)
        for (int x = First; x <= Last; ++x) MergePixel(Color, Row[x]);
    else
        std::fill(Row + First, Row + Last + 1, Color);
}

// A span of row Y from First to Last, clipped.
void Span(TBitmap32& Bitmap, int Y, int First, int Last, TColor32 Color, bool Blend)
{
    if (Y < 0 || Y >= Bitmap.Height()) return;
    First = std::max(First, 0);
    Last = std::min(Last, Bitmap.Width() - 1);
    if (First <= Last) PutRow(Bitmap.ScanLine(Y), First, Last, Color, Blend);
}

} // namespace

void FrameRect32(TBitmap32& Bitmap, const QRect& Rect, TColor32 Color, bool Blend)
{
    const int left = Rect.left(), top = Rect.top();
    // Inclusive right and bottom: a 4 x 5 rectangle at (2,3) gives right 5 and bottom 7.
    const int right = left + Rect.width() - 1, bottom = top + Rect.height() - 1;
    if (right < left || bottom < top) return;
    Span(Bitmap, top, left, right, Color, Blend);
    // A rectangle one row high draws that row once.
    if (bottom != top) Span(Bitmap, bottom, left, right, Color, Blend);
    // Side columns only between top and bottom, limited to the bitmap's rows; a one-column
    // rectangle draws its single column once.
    for (int y = std::max(top + 1, 0); y <= std::min(bottom - 1, Bitmap.Height() - 1); ++y) {
        Span(Bitmap, y, left, left, Color, Blend);
        if (right != left) Span(Bitmap, y, right, right, Color, Blend);
    }
    Bitmap.Changed();
}

void FillRect32(TBitmap32& Bitmap, const QRect& Rect, TColor32 Color, bool Blend)
{
    const int left = Rect.left(), top = Rect.top();
    const int right = left + Rect.width() - 1, bottom = top + Rect.height() - 1;
    // A rectangle that is empty or wholly outside the bitmap leaves the loop without drawing a
    // row.
    for (int y = std::max(top, 0); y <= std::min(bottom, Bitmap.Height() - 1); ++y)
        Span(Bitmap, y, left, right, Color, Blend);
    Bitmap.Changed();
}

const TBitmapEditorDescriptor TBitmapEditorToolRect::Descriptor{
    .Caption = "Rectangle", .Glyph = "TOOL_RECT22", .GlyphIdent = "rect"};

bool TBitmapEditorToolRect::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_RECT"), crDefault);
    return true;
}

void TBitmapEditorToolRect::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolRectOptions>();
    Name = QStringLiteral("Rect");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolRect::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolRectOptions>(this);
}

void TBitmapEditorToolRect::EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    if (!Buffer()) return;
    BitmapEditor()->RestoreBackup();
    ISettingValues* options = OptionValues();
    const bool transparent = options->GetValue(QStringLiteral("Transparent")).toBool();
    int left = FStartPos.x(), top = FStartPos.y();
    QPoint corner = Pos;
    // The corner is constrained before any mirroring, so Shift and Alt together give a centred
    // constrained shape.
    if (Shift.Contains(ssShift)) ConstrainPoint(FStartPos, corner);
    int right = corner.x(), bottom = corner.y();
    if (Shift.Contains(ssAlt)) {
        // Mirrors the pointer through the press point: press (10,10) and pointer (14,12) give left
        // 6, top 8, right 14, bottom 12.
        left = 2 * left - right;
        top = 2 * top - bottom;
    }
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Built from two inclusive corners after sorting, so any drag direction gives the same
    // rectangle.
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    FrameRect32(*Buffer(), rect, ActiveColor(FLastShift, false), transparent);
    if (options->GetValue(QStringLiteral("Filled")).toBool())
        FillRect32(*Buffer(), rect.adjusted(1, 1, -1, -1), ActiveColor(FLastShift, true), transparent);
    BitmapEditor()->Changed(GetCaption());
}

void koBitmapEditorToolRect_Initialize()
{
    // A second call keeps the existing registration.
    if (RectFactory) return;
    RectFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolRect::ClassInfo(), QStringLiteral("rect"),
                                                             QStringLiteral("shape"), 0);
}

void koBitmapEditorToolRect_Finalize()
{
    RectFactory.reset();
}
