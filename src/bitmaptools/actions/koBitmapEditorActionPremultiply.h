#pragma once

// Premultiply and Unpremultiply: convert the whole buffer between straight and premultiplied alpha in
// one step, without prompt or preview.

#include "bitmapeditor/koBitmapEditorAction.h"

// Colour channels times alpha / 255 (truncated) wherever alpha is not 255.
void PremultiplyBitmap(TBitmap32& Bitmap);
// Colour channels times 255 / alpha (truncated) wherever alpha is not 0; a channel above its alpha
// (a picture that was not premultiplied) gives 255 rather than wrapping round.
void UnpremultiplyBitmap(TBitmap32& Bitmap);

class TBitmapEditorActionPremultiply : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionPremultiply, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionUnpremultiply : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionUnpremultiply, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32& Buffer) override;
};

void koBitmapEditorActionPremultiply_Initialize();
void koBitmapEditorActionPremultiply_Finalize();
