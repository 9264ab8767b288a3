#pragma once

// The actions that change the image size: Resize scales every layer with a chosen resampling filter;
// Resize Canvas keeps the pixels at their size and anchors them at a corner, an edge or the centre.
// Both ask in the value prompt holding a resize frame, and ignore the selection.

#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmaptools/prompts/koBitmapEditorPromptResize.h"

class TFormPromptValueTrackbar;
class TFrameResizeCanvasPrompt;
class TCustomKernel;

// The kernel of a resampling filter.
std::unique_ptr<TCustomKernel> CreateResamplerKernel(TBitmapResampler Resampler);

class TBitmapEditorActionResize : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionResize, TCustomBitmapEditorAction)
    Q_PROPERTY(BitmapResamplers::TBitmapResampler Resampler MEMBER FResampler)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetAutoFloat() override { return false; }
    void Execute(TBitmap32& Buffer) override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    TBitmapResampler Resampler() const { return FResampler; }
    void SetResampler(TBitmapResampler Value) { FResampler = Value; }
    // The new size the last confirmed prompt gave.
    int NewWidth() const { return FWidth; }
    int NewHeight() const { return FHeight; }
    bool LockAspectRatio() const { return FLockAspect; }

protected:
    // Shows the prompt modally; true for OK. Tests answer it through ResizePrompt without a window.
    virtual bool ShowPrompt(TBitmap32& Buffer);
    TFormPromptValueTrackbar* Dialog() const { return FDialog; }
    TFrameResizePrompt* ResizePrompt() const { return FResizePrompt; }

private:
    TFormPromptValueTrackbar* FDialog = nullptr;
    TFrameResizePrompt* FResizePrompt = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    bool FLockAspect = true;
    TBitmapResampler FResampler = brBox;
};

class TBitmapEditorActionResizeCanvas : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionResizeCanvas, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetAutoFloat() override { return false; }
    void Execute(TBitmap32& Buffer) override;

    int NewWidth() const { return FWidth; }
    int NewHeight() const { return FHeight; }
    TResizeAlignment Alignment() const { return FAlignment; }

protected:
    virtual bool ShowPrompt(TBitmap32& Buffer);
    TFormPromptValueTrackbar* Dialog() const { return FDialog; }
    TFrameResizeCanvasPrompt* ResizePrompt() const { return FResizePrompt; }

private:
    TFormPromptValueTrackbar* FDialog = nullptr;
    TFrameResizeCanvasPrompt* FResizePrompt = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    bool FLockAspect = true;
    TResizeAlignment FAlignment = raCenter;
};
