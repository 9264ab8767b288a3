#pragma once

// The geometric actions of the bitmap editor: mirror images, quarter turns and free rotation of the
// whole buffer or of the selected pixels together with their selection, and the group "transform" that
// holds them and the resize actions.

#include "bitmapeditor/koBitmapEditorAction.h"

#include <QSize>

class TFormPromptValueTrackbar;

class TBitmapEditorActionGroupTransform : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionGroupTransform, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32&) override {}
};

// Runs Apply on the buffer, or on the selected pixels lifted into a floating selection and, the same
// way, on the selection's mask; one undo step named after the caption.
class TCustomBitmapEditorActionTransform : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TCustomBitmapEditorActionTransform, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    void Execute(TBitmap32& Buffer) override;
    // Asks for the action's values for Bitmap (the pixels about to be transformed); false cancels.
    virtual bool Prompt(TBitmap32& Bitmap);
    // The size the action gives a picture of Width x Height: the budget is checked against it first.
    virtual QSize ResultSize(int Width, int Height) const { return {Width, Height}; }
};

class TBitmapEditorActionFlipVertical : public TCustomBitmapEditorActionTransform {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionFlipVertical, TCustomBitmapEditorActionTransform)

public:
    using TCustomBitmapEditorActionTransform::TCustomBitmapEditorActionTransform;
    static const TBitmapEditorDescriptor Descriptor;
    void DoApply(TBitmap32& Buffer, bool Preview) override;
};

class TBitmapEditorActionFlipHorizontal : public TCustomBitmapEditorActionTransform {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionFlipHorizontal, TCustomBitmapEditorActionTransform)

public:
    using TCustomBitmapEditorActionTransform::TCustomBitmapEditorActionTransform;
    static const TBitmapEditorDescriptor Descriptor;
    void DoApply(TBitmap32& Buffer, bool Preview) override;
};

class TBitmapEditorActionRotate90CW : public TCustomBitmapEditorActionTransform {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionRotate90CW, TCustomBitmapEditorActionTransform)

public:
    using TCustomBitmapEditorActionTransform::TCustomBitmapEditorActionTransform;
    static const TBitmapEditorDescriptor Descriptor;
    void DoApply(TBitmap32& Buffer, bool Preview) override;
};

class TBitmapEditorActionRotate90CCW : public TCustomBitmapEditorActionTransform {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionRotate90CCW, TCustomBitmapEditorActionTransform)

public:
    using TCustomBitmapEditorActionTransform::TCustomBitmapEditorActionTransform;
    static const TBitmapEditorDescriptor Descriptor;
    void DoApply(TBitmap32& Buffer, bool Preview) override;
};

// Free rotation by Angle degrees (positive turns counter-clockwise on screen) into a result just large
// enough for the turned picture, which is centred in it; the corners are transparent. Quality is the
// width of the Lanczos kernel of the final result; previews sample the nearest pixel.
class TBitmapEditorActionRotate : public TCustomBitmapEditorActionTransform {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionRotate, TCustomBitmapEditorActionTransform)
    Q_PROPERTY(float Angle MEMBER FAngle)
    Q_PROPERTY(int Quality MEMBER FQuality)

public:
    using TCustomBitmapEditorActionTransform::TCustomBitmapEditorActionTransform;
    static const TBitmapEditorDescriptor Descriptor;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;
    bool Prompt(TBitmap32& Bitmap) override;
    QSize ResultSize(int Width, int Height) const override;

    float Angle() const { return FAngle; }
    void SetAngle(float Value) { FAngle = Value; }
    int Quality() const { return FQuality; }
    void SetQuality(int Value) { FQuality = Value; }
    // The open rotate prompt, null otherwise.
    TFormPromptValueTrackbar* Dialog() const { return FDialog; }

    // Whether the angle is within a tenth of a degree of a whole turn (or no number at all), which leaves
    // the picture as it is.
    static bool WholeTurn(float Angle);

protected:
    // Shows the prompt modally; true for OK. Tests answer it without a window.
    virtual bool ShowPrompt(TBitmap32& Bitmap);
    // The rows into Angle and Quality (Quality limited to 16 and written back).
    void ReadPromptValues();
    // Renders Source turned by Angle into Dest, sized ResultWidth x ResultHeight (0: just large enough).
    void Rotate(const TBitmap32& Source, TBitmap32& Dest, bool Preview, int TableSize, int ResultWidth,
                int ResultHeight);

private:
    void DialogChange();

    float FAngle = 0;
    int FQuality = 0;
    TFormPromptValueTrackbar* FDialog = nullptr;
};

// Turns the picture 36 times by Angle; at 10 degrees it comes back to where it began, so the difference
// from the source shows what repeated resampling loses.
class TBitmapEditorActionRotateBenchmark : public TBitmapEditorActionRotate {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionRotateBenchmark, TBitmapEditorActionRotate)

public:
    using TBitmapEditorActionRotate::TBitmapEditorActionRotate;
    static const TBitmapEditorDescriptor Descriptor;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;
    QSize ResultSize(int Width, int Height) const override { return {Width, Height}; }
    int Iterations() const { return FIterations; }

private:
    int FIterations = 0;
};

// Registers the group "transform", its actions and the resize actions.
void koBitmapEditorActionTransform_Initialize();
void koBitmapEditorActionTransform_Finalize();
