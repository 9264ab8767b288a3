/*
 * Provides the press and drag shared by the rubber-band shapes. BeginAction cancels unless the
 * left or right button is held. Otherwise it records the start point and shift state, puts one
 * pixel in that button's active colour, and reports the change. ContinueAction ignores moves with
 * no button held and hands every other move to EndAction.
 */
#include "koBitmapEditorToolShape.h"

#include "koBitmapEditorToolPen.h"

void TCustomBitmapEditorToolShape::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                               TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) {
        State = tarCancel;
        return;
    }
    FStartPos = Pos;
    FLastShift = Shift;
    PutPixel32(*Buffer, Pos, ActiveColor(Shift, false), OptionValues()->GetValue(QStringLiteral("Transparent")).toBool());
    BitmapEditor()->Changed(GetCaption());
}

void TCustomBitmapEditorToolShape::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State)
{
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) return;
    FLastShift = Shift;
    EndAction(Shift, Pos, State);
}
