#pragma once

// The rectangle tool's options panel.

#include "bitmapeditor/koBitmapEditorTool.h"

class QCheckBox;

class TFrameBitmapEditorToolRectOptions : public TFrameBitmapEditorToolOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolRectOptions(TCustomBitmapEditorTool* ATool);

    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QCheckBox* CheckBoxTransparent = nullptr;
    QCheckBox* CheckBoxFilled = nullptr;
};
