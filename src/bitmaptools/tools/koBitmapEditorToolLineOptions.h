#pragma once

// The line tool's options panel.

#include "bitmapeditor/koBitmapEditorTool.h"

class QCheckBox;
class QLabel;
class TBMDSpinEdit;

class TFrameBitmapEditorToolLineOptions : public TFrameBitmapEditorToolOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolLineOptions(TCustomBitmapEditorTool* ATool);

    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QCheckBox* CheckBoxTransparent = nullptr;
    QCheckBox* CheckBoxAntiAlias = nullptr;
    QLabel* LabelLineWidth = nullptr;
    TBMDSpinEdit* EditLineWidth = nullptr;
};
