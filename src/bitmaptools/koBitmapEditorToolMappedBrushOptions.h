#pragma once

// The liquify brush's options panel: size, pressure, pinch, step and kind, with the profile preview;
// the base's anti-alias box is hidden.

#include "koBitmapEditorToolCustomBrushOptions.h"

class QComboBox;

class TFrameBitmapEditorToolMappedBrushOptions : public TFrameBitmapEditorToolCustomBrushOptions {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorToolMappedBrushOptions(TCustomBitmapEditorTool* ATool);

    // Pressure and pinch show as percentages.
    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QLabel* LabelPressure = nullptr;
    TBMDSpinEdit* EditPressure = nullptr;
    QLabel* LabelPinch = nullptr;
    TBMDSpinEdit* EditPinch = nullptr;
    QLabel* LabelStep = nullptr;
    TBMDSpinEdit* EditStep = nullptr;
    QLabel* LabelKind = nullptr;
    QComboBox* ComboBoxKind = nullptr;
};
