#pragma once

// The bucket fill's options panel: the shared fill options and whether the fill is blended.

#include "koBitmapEditorToolFloodFillCustomOptions.h"

class TFrameBitmapEditorToolFloodFillOptions : public TCustomFrameBitmapEditorToolFloodFillOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolFloodFillOptions(TCustomBitmapEditorTool* ATool);

    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    QCheckBox* CheckBoxTransparent = nullptr;
};
