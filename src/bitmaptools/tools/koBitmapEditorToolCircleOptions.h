/*
 * Declares the ellipse options panel. Its controls are public members created by the constructor,
 * and the two overrides move their values to and from the tool's named options.
 */
#pragma once

// The ellipse tool's options panel.

#include "bitmapeditor/koBitmapEditorTool.h"

class QCheckBox;
class QLabel;
class TBMDSpinEdit;

class TFrameBitmapEditorToolCircleOptions : public TFrameBitmapEditorToolOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolCircleOptions(TCustomBitmapEditorTool* ATool);

    void LoadOptions(ISettings* Options) override;
    // Writes the values with the types the options hold: booleans for the checkboxes and floats
    // for the width and feather.
    void SaveOptions(ISettings* Options) override;

    QCheckBox* CheckBoxAntiAlias = nullptr;
    QCheckBox* CheckBoxTransparent = nullptr;
    QCheckBox* CheckBoxFilled = nullptr;
    QLabel* LabelLineWidth = nullptr;
    TBMDSpinEdit* EditLineWidth = nullptr;
    QLabel* LabelFeather = nullptr;
    TBMDSpinEdit* EditFeather = nullptr;
};
