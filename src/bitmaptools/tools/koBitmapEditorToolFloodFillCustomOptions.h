#pragma once

// The options panel base of the bucket fill and the magic wand: tolerance, distance mode and
// anti-aliasing.

#include "bitmapeditor/koBitmapEditorTool.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QVBoxLayout;
class TBMDSpinEdit;

class TCustomFrameBitmapEditorToolFloodFillOptions : public TFrameBitmapEditorToolOptions {
    Q_OBJECT

public:
    // Descendants load the options once their own controls exist.
    explicit TCustomFrameBitmapEditorToolFloodFillOptions(TCustomBitmapEditorTool* ATool);

    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QLabel* LabelTolerance = nullptr;
    TBMDSpinEdit* EditTolerance = nullptr;
    QLabel* LabelMode = nullptr;
    QComboBox* ComboBoxMode = nullptr;
    QCheckBox* CheckBoxAntiAlias = nullptr;
    QFrame* PanelSeparator = nullptr;

protected:
    // Descendants add their controls below the separator.
    QVBoxLayout* Layout() const { return FLayout; }

private:
    QVBoxLayout* FLayout = nullptr;
};
