#pragma once

// Zone plate: replaces the selection or the whole buffer with concentric rings whose frequency grows
// with the distance from the centre, a test pattern for resampling.

#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

// Dest (Width x Height) becomes opaque grey rings: 255 - round(sin(kx x^2 + ky y^2) * 127.5 + 127.5)
// with kx = pi / Width * Scale, ky = pi / Height * Scale, x and y counted from the centre pixel.
void DrawZonePlate(TBitmap32& Dest, int Width, int Height, float Scale);

class TBitmapEditorActionZonePlate : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionZonePlate, TBitmapEditorPromptingAction)
    Q_PROPERTY(float Scale MEMBER FScale)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    // A Scale of exactly 0 (never set) starts at 1.
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    float Scale() const { return FScale; }
    void SetScale(float Value) { FScale = Value; }

private:
    float FScale = 0;
};

void koBitmapEditorActionZonePlate_Initialize();
void koBitmapEditorActionZonePlate_Finalize();
