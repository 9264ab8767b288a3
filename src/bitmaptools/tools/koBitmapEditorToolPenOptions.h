#pragma once

// The pencil's options panel: one check box for drawing transparently.

#include "bitmapeditor/koBitmapEditorTool.h"

class QCheckBox;

class TFrameBitmapEditorToolPenOptions : public TFrameBitmapEditorToolOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolPenOptions(TCustomBitmapEditorTool* ATool);

    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QCheckBox* CheckBoxTransparent = nullptr;
};
