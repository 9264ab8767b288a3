#pragma once

// The press and drag that the rubber-band shape tools (line, rectangle, ellipse) share: a press with a
// mouse button puts a dot in the active colour and names the change; every move redraws the shape from
// the press through EndAction.

#include "bitmapeditor/koBitmapEditorTool.h"

class TCustomBitmapEditorToolShape : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TCustomBitmapEditorToolShape, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;

    // Cancels when neither mouse button is held; otherwise a dot at the press.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;

protected:
    QPoint FStartPos;
    TShiftState FLastShift;
};
