#pragma once

// The liquify brush's options panel: size, pressure and pinch (as percentages), step and kind, with the
// profile preview; the base's anti-alias box is hidden.

#include "koBitmapEditorToolCustomBrushOptions.h"

class QComboBox;

class TFrameBitmapEditorToolMappedBrushOptions : public TFrameBitmapEditorToolCustomBrushOptions {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorToolMappedBrushOptions(TCustomBitmapEditorTool* ATool);

    QLabel* LabelPressure = nullptr;
    TBMDSpinEdit* EditPressure = nullptr;
    QLabel* LabelPinch = nullptr;
    TBMDSpinEdit* EditPinch = nullptr;
    QLabel* LabelStep = nullptr;
    TBMDSpinEdit* EditStep = nullptr;
    QLabel* LabelKind = nullptr;
    QComboBox* ComboBoxKind = nullptr;

protected:
    // The kind.
    void LoadValues(ISettingValues* Values) override;
    void SaveValues(ISettingValues* Values) override;
};
