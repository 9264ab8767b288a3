#pragma once

// The smudge brush's options panel: the base's size and anti-aliasing, hardness and pressure.

#include "koBitmapEditorToolCustomBrushOptions.h"

class TFrameBitmapEditorToolBrushSmudgeOptions : public TFrameBitmapEditorToolCustomBrushOptions {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorToolBrushSmudgeOptions(TCustomBitmapEditorTool* ATool);

    QLabel* LabelHardness = nullptr;
    TBMDSpinEdit* EditHardness = nullptr;
    QLabel* LabelPressure = nullptr;
    TBMDSpinEdit* EditPressure = nullptr;
};
