#pragma once

// Grey-level dilation and erosion on whole pixels: within a square window around each pixel, the pixel
// with the highest (dilate) or lowest (erode) alpha-weighted lightness is copied, all four channels
// together.

#include "pixels/LightnessSamplers.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

#include <memory>

// "Applying filter..." on the editor while a filter runs, also when it raises. None for a preview: that
// runs off the user-interface thread, where the editor is not ours to touch.
class TFilterBusy {
public:
    TFilterBusy(IBitmapEditor* Editor, bool Preview);
    ~TFilterBusy();
    TFilterBusy(const TFilterBusy&) = delete;
    TFilterBusy& operator=(const TFilterBusy&) = delete;

private:
    IBitmapEditor* FEditor;
};

class TCustomBitmapEditorActionMorphology : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TCustomBitmapEditorActionMorphology, TBitmapEditorPromptingAction)
    Q_PROPERTY(int Radius MEMBER FRadius)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;

    int Radius() const { return FRadius; }
    void SetRadius(int Value) { FRadius = Value; }

    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    virtual TLightnessSamplerClass SamplerClass() const = 0;

private:
    int FRadius = 0;
};

class TBitmapEditorActionMorphologyDilate : public TCustomBitmapEditorActionMorphology {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionMorphologyDilate, TCustomBitmapEditorActionMorphology)

public:
    using TCustomBitmapEditorActionMorphology::TCustomBitmapEditorActionMorphology;
    static const TBitmapEditorDescriptor Descriptor;
    TLightnessSamplerClass SamplerClass() const override;
};

class TBitmapEditorActionMorphologyErode : public TCustomBitmapEditorActionMorphology {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionMorphologyErode, TCustomBitmapEditorActionMorphology)

public:
    using TCustomBitmapEditorActionMorphology::TCustomBitmapEditorActionMorphology;
    static const TBitmapEditorDescriptor Descriptor;
    TLightnessSamplerClass SamplerClass() const override;
};

// The menu group of the morphology actions; running it does nothing.
class TBitmapEditorActionGroupMorphology : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionGroupMorphology, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32&) override {}
};

// Registers the group "filter.morphology" under "filter" and dilate and erode under the group.
void koBitmapEditorActionMorphology_Initialize();
void koBitmapEditorActionMorphology_Finalize();
