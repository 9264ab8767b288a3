#pragma once

// The groups "filter" and "adjust" of the action bar, under which the filter actions of other units hang.

#include "bitmapeditor/koBitmapEditorAction.h"

class TBitmapEditorActionGroupFilter : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionGroupFilter, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32&) override {}
};

class TBitmapEditorActionGroupAdjust : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionGroupAdjust, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32&) override {}
};

void koBitmapEditorActionFilter_Initialize();
void koBitmapEditorActionFilter_Finalize();
