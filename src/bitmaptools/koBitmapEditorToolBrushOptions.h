#pragma once

// The circular brush's options panel: the base's size and anti-aliasing, hardness and step.

#include "koBitmapEditorToolCustomBrushOptions.h"

class TFrameBitmapEditorToolBrushOptions : public TFrameBitmapEditorToolCustomBrushOptions {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorToolBrushOptions(TCustomBitmapEditorTool* ATool);

    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QLabel* LabelHardness = nullptr;
    TBMDSpinEdit* EditHardness = nullptr;
    QLabel* LabelStep = nullptr;
    TBMDSpinEdit* EditStep = nullptr;
};
