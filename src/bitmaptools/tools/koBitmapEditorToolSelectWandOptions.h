#pragma once

// The magic wand's options panel: the shared fill options, feather, contiguity and selection mode.

#include "koBitmapEditorToolFloodFillCustomOptions.h"

class TFrameBitmapEditorToolSelectModeOptions;

class TFrameBitmapEditorToolSelectWandOptions : public TCustomFrameBitmapEditorToolFloodFillOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolSelectWandOptions(TCustomBitmapEditorTool* ATool);

    // Also sets the editor's selection mode to the loaded one.
    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QLabel* LabelFeather = nullptr;
    TBMDSpinEdit* EditFeather = nullptr;
    QCheckBox* CheckBoxContiguous = nullptr;
    TFrameBitmapEditorToolSelectModeOptions* FrameSelectMode = nullptr;
};
