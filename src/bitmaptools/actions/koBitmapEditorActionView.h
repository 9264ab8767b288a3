#pragma once

// The view actions: they change how the editor shows the image (pixel grid, checker backdrop), never
// the image itself, so they record no change and no undo step.

#include "bitmapeditor/koBitmapEditorAction.h"

class TBitmapEditorActionViewGrid : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionViewGrid, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;

    // Shows the grid when hidden and hides it when shown.
    void Execute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionViewCheckerPattern : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionViewCheckerPattern, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;

    // Only images with alpha show a backdrop worth changing.
    bool GetEnabled() override;
    // None, light, medium, dark, and round again; a custom backdrop goes to none.
    void Execute(TBitmap32& Buffer) override;
};

// Registers the two actions, grid first.
void koBitmapEditorActionView_Initialize();
void koBitmapEditorActionView_Finalize();
