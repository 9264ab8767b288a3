#pragma once

// The emboss filter: the image's lightness (or the selection) as a height map, lit from a direction,
// either shading the image's own colours or giving a grey relief.

#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"
#include "platform/ByteMap.h"

#include <QPoint>


class QButtonGroup;
class QGroupBox;

enum TEmbossMode { emEmboss, emBump };

class TBitmapEditorActionEmboss : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionEmboss, TBitmapEditorPromptingAction)
    // A TEmbossMode.
    Q_PROPERTY(int Mode READ Mode WRITE SetMode)
    Q_PROPERTY(float Azimuth MEMBER FAzimuth)
    Q_PROPERTY(float Elevation MEMBER FElevation)
    Q_PROPERTY(int Radius MEMBER FRadius)
    Q_PROPERTY(int Depth MEMBER FDepth)
    Q_CLASSINFO("default:Mode", "0")
    Q_CLASSINFO("default:Radius", "2")
    Q_CLASSINFO("default:Depth", "3")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    // Works on the buffer itself, selection or not: the selection gives the heights.
    bool GetAutoFloat() override { return false; }
    // Takes the selection as it is when the prompt opens.
    void Execute(TBitmap32& Buffer) override;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void Apply(TBitmap32& Buffer) override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    int Mode() const { return FMode; }
    // A value that names no mode is taken as emEmboss.
    void SetMode(int Value) { FMode = Value == emBump ? emBump : emEmboss; }
    float Azimuth() const { return FAzimuth; }
    float Elevation() const { return FElevation; }
    int Radius() const { return FRadius; }
    int Depth() const { return FDepth; }
    // The mode buttons while the prompt is open (id = mode).
    QButtonGroup* ModeButtons() const { return FModeButtons; }

private:
    QPoint LayerOffset(TBitmap32& Buffer);

    int FMode = emEmboss;
    // A light from the upper left, well above the surface, until the prompt stores other values: a flat
    // elevation of 0 would leave no shade to compare with.
    float FAzimuth = 135;
    float FElevation = 30;
    int FRadius = 2;
    int FDepth = 3;
    QGroupBox* FModeRadioGroup = nullptr;
    QButtonGroup* FModeButtons = nullptr;
    // The selection as it was when the prompt opened; previews must not read the editor.
    bool FHasMask = false;
    TByteMap FMask;
    // Where the buffer's top left lies in the mask: a layer's position in the image.
    QPoint FMaskOffset;
};

void koBitmapEditorActionEmboss_Initialize();
void koBitmapEditorActionEmboss_Finalize();
