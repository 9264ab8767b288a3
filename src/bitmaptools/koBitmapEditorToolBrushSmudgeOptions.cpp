/*
 * Options panel for the smudge brush: hardness and pressure edits added to the base panel, loaded
 * from and saved to the tool's settings under the keys Hardness and Pressure. Both are stored as
 * whole numbers, with the spin values cut to int on save.
 */
#include "koBitmapEditorToolBrushSmudgeOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

TFrameBitmapEditorToolBrushSmudgeOptions::TFrameBitmapEditorToolBrushSmudgeOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolCustomBrushOptions(ATool, false)
{
    // The preview needs every control, so changes wait until all are there.
    BeginUpdate();
    EditHardness = AddEdit("EditHardness", QStringLiteral("Hardness:"), 0, 100, 1, 0, &LabelHardness);
    // Pressure starts at 1, unlike hardness, which may be 0.
    EditPressure = AddEdit("EditPressure", QStringLiteral("Pressure:"), 1, 100, 1, 0, &LabelPressure);
    LoadOptions(ATool->GetOptions());
    EndUpdate();
}

void TFrameBitmapEditorToolBrushSmudgeOptions::LoadOptions(ISettings* Options)
{
    BeginUpdate();
    try {
        TFrameBitmapEditorToolCustomBrushOptions::LoadOptions(Options);
        if (auto* values = dynamic_cast<ISettingValues*>(Options)) {
            EditHardness->SetValue(values->GetValue(QStringLiteral("Hardness")).toDouble());
            EditPressure->SetValue(values->GetValue(QStringLiteral("Pressure")).toDouble());
        }
        Change();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TFrameBitmapEditorToolBrushSmudgeOptions::SaveOptions(ISettings* Options)
{
    auto* values = dynamic_cast<ISettingValues*>(Options);
    // Without a value interface nothing is written, not even the base's options, and no update is
    // opened.
    if (!values) return;
    Options->BeginUpdate();
    try {
        TFrameBitmapEditorToolCustomBrushOptions::SaveOptions(Options);
        values->SetValue(QStringLiteral("Hardness"), int(EditHardness->Value()));
        values->SetValue(QStringLiteral("Pressure"), int(EditPressure->Value()));
        Options->Changed();
    } catch (...) {
        // The settings' update is closed before the exception goes on, so it is never left open.
        Options->EndUpdate();
        throw;
    }
    Options->EndUpdate();
}
