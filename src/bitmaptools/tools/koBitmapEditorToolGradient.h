#pragma once

// The gradient tool: fills the target bitmap with a linear two-colour gradient along the dragged axis,
// the button's colour at the press point and the other colour at the release point.

#include "bitmapeditor/koBitmapEditorTool.h"

#include <QPoint>

// Merges over every pixel of Bitmap the ramp from Color0 at From to Color1 at To, clamped beyond both
// ends: each pixel takes the ramp's colour at the mean parameter of 3 x 3 sub-samples a third of a
// pixel apart. An axis of no length draws nothing.
void DrawLinearGradient32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color0, TColor32 Color1);

// A one-pixel line from From to To, both ends included, running once from Color0 to Color1; merged.
void DrawGradientLine32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color0, TColor32 Color1);

class TBitmapEditorToolGradient : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolGradient, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;

    // Cancels when neither mouse button is held; otherwise a dot at the press.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    // Shows the axis as a line running from one colour to the other.
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    // Fills the bitmap with the gradient from the press point to Pos.
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;

private:
    QPoint FStartPos;
    QPoint FLastPos;
    TShiftState FLastShift;
};

// Registers the gradient tool.
void koBitmapEditorToolGradient_Initialize();
void koBitmapEditorToolGradient_Finalize();
