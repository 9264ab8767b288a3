#pragma once

// The dropper: picks the primary (left button) or secondary (right button) colour from the image while the button is held; with Alt from the visible composite of all layers.

#include "bitmapeditor/koBitmapEditorTool.h"

class TBitmapEditorToolDropper : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolDropper, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;

    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    // Cancels without a button; otherwise picks at Pos and goes on.
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

// Registers the dropper.
void koBitmapEditorToolDropper_Initialize();
void koBitmapEditorToolDropper_Finalize();
