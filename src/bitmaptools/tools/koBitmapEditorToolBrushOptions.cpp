#include "koBitmapEditorToolBrushOptions.h"

TFrameBitmapEditorToolBrushOptions::TFrameBitmapEditorToolBrushOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolCustomBrushOptions(ATool, false)
{
    // The preview needs every control, so changes wait until all are there.
    BeginUpdate();
    EditHardness = AddOptionEdit("EditHardness", QStringLiteral("Hardness:"), "Hardness", 0, 100, 1, &LabelHardness);
    // A new spacing takes effect on the next stroke, so it is reported like the others.
    EditStep = AddOptionEdit("EditStep", QStringLiteral("Step:"), "Step", 1, 100, 1, &LabelStep);
    LoadOptions(ATool->GetOptions());
    EndUpdate();
}
