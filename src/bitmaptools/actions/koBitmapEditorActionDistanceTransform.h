/*
 * Declares a base distance transform action that holds the scale factor and its prompt row. It
 * also declares a 5-7-11 chamfer subclass that adds only the pixel work in DoApply.
 */
#pragma once

// The distance transform action: every transparent pixel becomes a grey of its distance from the
// nearest non-transparent one, which become black.

#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

class TCustomBitmapEditorActionDistanceTransform : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TCustomBitmapEditorActionDistanceTransform, TBitmapEditorPromptingAction)
    Q_PROPERTY(float Factor MEMBER FFactor)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;

    float Factor() const { return FFactor; }
    void SetFactor(float Value) { FFactor = Value; }

    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;

private:
    // Stays 0 until SetupPrompt raises it to 1, so an action applied without its prompt passes 0
    // to the builder.
    float FFactor = 0;
};

// Inherits the scale prompt and its read-back; only DoApply is its own.
class TBitmapEditorActionDistanceTransform5x5Chamfer : public TCustomBitmapEditorActionDistanceTransform {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionDistanceTransform5x5Chamfer,
                               TCustomBitmapEditorActionDistanceTransform)

public:
    using TCustomBitmapEditorActionDistanceTransform::TCustomBitmapEditorActionDistanceTransform;
    static const TBitmapEditorDescriptor Descriptor;

    void DoApply(TBitmap32& Buffer, bool Preview) override;
};

// Registers "filter.morphology.distancetransform" under "filter.morphology".
void koBitmapEditorActionDistanceTransform_Initialize();
void koBitmapEditorActionDistanceTransform_Finalize();
