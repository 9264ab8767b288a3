#pragma once

// The hot-spot tool: the left button sets the hot spot of a cursor image, following the pointer while held.

#include "bitmapeditor/koBitmapEditorTool.h"

class TBitmapEditorToolHotSpot : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolHotSpot, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    // The tool touches no pixels: a selection stays where it is and positions are the image's.
    bool GetAutoFloat() override { return false; }

    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    // Cancels without the left button; otherwise sets the hot spot at Pos, pinned inside the image.
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

// Registers the hot-spot tool.
void koBitmapEditorToolHotSpot_Initialize();
void koBitmapEditorToolHotSpot_Finalize();
