#pragma once

// The zoom tool: a left click doubles the magnification around the clicked pixel, a right click halves it, a middle click fits the image to the view.

#include "bitmapeditor/koBitmapEditorTool.h"

class TBitmapEditorToolZoom : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolZoom, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    // The tool touches no pixels: a selection stays where it is and positions are the image's.
    bool GetAutoFloat() override { return false; }

    // Zooms and is done.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

// Registers the zoom tool.
void koBitmapEditorToolZoom_Initialize();
void koBitmapEditorToolZoom_Finalize();
