#pragma once

// The blur filters of the bitmap editor: Gaussian, selective and box blur, and the drop shadow, each
// asking for its values with a live preview of the visible part of the image.

#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

class TFrameColorPrompt;

class TBitmapEditorActionGaussianBlur : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionGaussianBlur, TBitmapEditorPromptingAction)
    Q_PROPERTY(float Radius MEMBER FRadius)

public:
    explicit TBitmapEditorActionGaussianBlur(IBitmapEditor* ABitmapEditor);
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32& Buffer) override;
    void SetupPrompt(TBitmap32& Buffer) override;
    // Radius and sigma are one value in two units: the row that changed sets the other.
    void ReadValues() override;
    void Apply(TBitmap32& Buffer) override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    float Radius() const { return FRadius; }
    void SetRadius(float Value) { FRadius = Value; }
    // Radius x GaussianFWHMToSigma; not stored.
    float Sigma = 0;

private:
    float FRadius = 2.0f;
};

class TBitmapEditorActionSelectiveBlur : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectiveBlur, TBitmapEditorPromptingAction)
    Q_PROPERTY(float Radius MEMBER FRadius)
    Q_PROPERTY(int Delta MEMBER FDelta)
    Q_CLASSINFO("default:Delta", "5")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32& Buffer) override;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void Apply(TBitmap32& Buffer) override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    float Radius() const { return FRadius; }
    void SetRadius(float Value) { FRadius = Value; }
    int Delta() const { return FDelta; }
    void SetDelta(int Value) { FDelta = Value; }

private:
    float FRadius = 0;
    int FDelta = 5;
};

class TBitmapEditorActionBoxBlur : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionBoxBlur, TBitmapEditorPromptingAction)
    Q_PROPERTY(int Radius MEMBER FRadius)
    Q_PROPERTY(int Iterations MEMBER FIterations)
    Q_CLASSINFO("default:Radius", "3")
    Q_CLASSINFO("default:Iterations", "3")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void SetupPrompt(TBitmap32& Buffer) override;
    // The radius never falls below the iteration count: each pass has a radius of at least 1.
    void ReadValues() override;
    void Apply(TBitmap32& Buffer) override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;
    void DoApply(TBitmap32& Buffer, bool Preview) override;

    int Radius() const { return FRadius; }
    void SetRadius(int Value) { FRadius = Value; }
    int Iterations() const { return FIterations; }
    void SetIterations(int Value) { FIterations = Value; }

private:
    // Count passes of Radius, then RestCount passes of RestRadius.
    struct TPasses {
        int Radius, Count, RestRadius, RestCount;
    };
    TPasses Passes() const;
    // How far the passes together carry a pixel.
    int Reach() const;

    int FRadius = 3;
    int FIterations = 3;
    TTrackBarItem* FItemRadius = nullptr;
    TTrackBarItem* FItemIterations = nullptr;
};

class TBitmapEditorActionDropShadow : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionDropShadow, TBitmapEditorPromptingAction)
    Q_PROPERTY(float Radius MEMBER FRadius)
    Q_PROPERTY(int ShiftX MEMBER FShiftX)
    Q_PROPERTY(int ShiftY MEMBER FShiftY)
    Q_PROPERTY(int Opacity MEMBER FOpacity)
    Q_PROPERTY(uint Color MEMBER FColor)
    Q_CLASSINFO("default:ShiftX", "1")
    Q_CLASSINFO("default:ShiftY", "1")
    Q_CLASSINFO("default:Opacity", "255")
    Q_CLASSINFO("default:Color", "0")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    // The shadow goes under the whole buffer: the selection is not lifted.
    bool GetAutoFloat() override { return false; }
    void Execute(TBitmap32& Buffer) override;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void Apply(TBitmap32& Buffer) override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    float Radius() const { return FRadius; }
    void SetRadius(float Value) { FRadius = Value; }
    int ShiftX() const { return FShiftX; }
    void SetShiftX(int Value) { FShiftX = Value; }
    int ShiftY() const { return FShiftY; }
    void SetShiftY(int Value) { FShiftY = Value; }
    int Opacity() const { return FOpacity; }
    void SetOpacity(int Value) { FOpacity = Value; }
    TColor32 Color() const { return FColor; }
    void SetColor(TColor32 Value) { FColor = Value; }
    // The colour row while the prompt is open.
    TFrameColorPrompt* ColorPrompt() const { return FColorPrompt; }

private:
    float FRadius = 0;
    int FShiftX = 1;
    int FShiftY = 1;
    int FOpacity = 255;
    TColor32 FColor = 0;
    TFrameColorPrompt* FColorPrompt = nullptr;
};

// Source moved by (DeltaX, DeltaY) within its own size, right and down for positive values; what is
// uncovered becomes Fill.
void RollBitmap(TBitmap32& Bitmap, int DeltaX, int DeltaY, TColor32 Fill);

// Target takes Source's size and becomes Color (its alpha ignored) with Source's alpha scaled by
// Opacity / 255; Opacity 0 gives an all-transparent target.
void TintBitmap(const TBitmap32& Source, TBitmap32& Target, TColor32 Color, int Opacity);

// Registers the four actions under "filter".
void koBitmapEditorActionBlur_Initialize();
void koBitmapEditorActionBlur_Finalize();
