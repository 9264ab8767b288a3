#pragma once

// The options panel of the rectangle, freehand and polygon selections: feather and selection mode.

#include "bitmapeditor/koBitmapEditorTool.h"

class QLabel;
class TBMDSpinEdit;
class TFrameBitmapEditorToolSelectModeOptions;

class TFrameBitmapEditorToolSelectOptions : public TFrameBitmapEditorToolOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolSelectOptions(TCustomBitmapEditorTool* ATool);

    // Also sets the editor's selection mode to the loaded one.
    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QLabel* LabelFeather = nullptr;
    TBMDSpinEdit* EditFeather = nullptr;
    TFrameBitmapEditorToolSelectModeOptions* FrameSelectMode = nullptr;
};
