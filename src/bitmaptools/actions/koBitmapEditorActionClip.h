#pragma once

// Copy, cut and paste of the bitmap editor: the selected pixels (or the whole current buffer) go to the
// clipboard with their alpha; a paste floats the clipboard's bitmap at the image's top-left corner,
// where it can be moved before it is applied.

#include "bitmapeditor/koBitmapEditorAction.h"

class TBitmapEditorActionClipCopy : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionClipCopy, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;

    // The floating pixels as they are, the masked copy of the selection's bounds, or the whole buffer.
    // Records no change.
    void Execute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionClipCut : public TBitmapEditorActionClipCopy {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionClipCut, TBitmapEditorActionClipCopy)

public:
    using TBitmapEditorActionClipCopy::TBitmapEditorActionClipCopy;
    static const TBitmapEditorDescriptor Descriptor;

    // Only with a selection.
    bool GetEnabled() override;
    // Copies, then clears the selection (or the whole buffer) to the transparent colour, as one change.
    void Execute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionClipPaste : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionClipPaste, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;

    // Follows the clipboard's content.
    bool GetEnabled() override;
    // Floats the clipboard's bitmap at (0, 0) with a new selection around it, as one change. A clipboard
    // without pixels changes nothing; a picture wider or taller than the image raises, changing nothing.
    void Execute(TBitmap32& Buffer) override;
};

// Registers copy, cut and paste in the category "clipboard".
void koBitmapEditorActionClip_Initialize();
void koBitmapEditorActionClip_Finalize();
