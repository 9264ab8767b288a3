#pragma once

// The circular brush's options panel: the base's size and anti-aliasing, hardness and step.

#include "koBitmapEditorToolCustomBrushOptions.h"

class TFrameBitmapEditorToolBrushOptions : public TFrameBitmapEditorToolCustomBrushOptions {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorToolBrushOptions(TCustomBitmapEditorTool* ATool);

    QLabel* LabelHardness = nullptr;
    TBMDSpinEdit* EditHardness = nullptr;
    QLabel* LabelStep = nullptr;
    TBMDSpinEdit* EditStep = nullptr;
};
