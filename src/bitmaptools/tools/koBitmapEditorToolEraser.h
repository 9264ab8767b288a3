#pragma once

// The eraser: the pencil's strokes in the editor's transparent colour, always replacing the pixels.

#include "koBitmapEditorToolPen.h"

class TBitmapEditorToolEraser : public TCustomBitmapEditorToolPen {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolEraser, TCustomBitmapEditorToolPen)

public:
    using TCustomBitmapEditorToolPen::TCustomBitmapEditorToolPen;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    // The editor's transparent colour with either button.
    TColor32 ActiveColor(TShiftState Shift, bool Invert) override;
};

// Registers the eraser.
void koBitmapEditorToolEraser_Initialize();
void koBitmapEditorToolEraser_Finalize();
