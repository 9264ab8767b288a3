/*
 * Adds hardness and pressure spin edits, each bound to its option, to the base brush panel's grid,
 * and loads the tool's options only once both exist.
 */
#include "koBitmapEditorToolBrushSmudgeOptions.h"

TFrameBitmapEditorToolBrushSmudgeOptions::TFrameBitmapEditorToolBrushSmudgeOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolCustomBrushOptions(ATool, false)
{
    BeginUpdate();
    EditHardness = AddOptionEdit("EditHardness", QStringLiteral("Hardness:"), "Hardness", 0, 100, 1, &LabelHardness);
    EditPressure = AddOptionEdit("EditPressure", QStringLiteral("Pressure:"), "Pressure", 1, 100, 1, &LabelPressure);
    LoadOptions(ATool->GetOptions());
    EndUpdate();
}
