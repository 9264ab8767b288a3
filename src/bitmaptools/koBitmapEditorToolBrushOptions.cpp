/*
 * Options panel for the circular brush: it adds hardness and step edits to the base panel's
 * controls, fills them from the tool's stored settings and writes them back. Loading and saving
 * each run the base class's part first and then the two extra keys, with the update calls kept
 * paired even when something throws.
 */
#include "koBitmapEditorToolBrushOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

TFrameBitmapEditorToolBrushOptions::TFrameBitmapEditorToolBrushOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolCustomBrushOptions(ATool, false)
{
    // The preview needs every control, so changes wait until all are there.
    BeginUpdate();
    // Hardness ranges from 0 to 100 and step from 1 to 100, in whole steps.
    EditHardness = AddEdit("EditHardness", QStringLiteral("Hardness:"), 0, 100, 1, 0, &LabelHardness);
    // A new spacing takes effect on the next stroke, so it is reported like the others.
    EditStep = AddEdit("EditStep", QStringLiteral("Step:"), 1, 100, 1, 0, &LabelStep);
    LoadOptions(ATool->GetOptions());
    EndUpdate();
}

void TFrameBitmapEditorToolBrushOptions::LoadOptions(ISettings* Options)
{
    BeginUpdate();
    try {
        TFrameBitmapEditorToolCustomBrushOptions::LoadOptions(Options);
        // Settings without a value interface leave both edits as they are; the base's part has
        // still been loaded.
        if (auto* values = dynamic_cast<ISettingValues*>(Options)) {
            EditHardness->SetValue(values->GetValue(QStringLiteral("Hardness")).toDouble());
            EditStep->SetValue(values->GetValue(QStringLiteral("Step")).toDouble());
        }
        Change();
    } catch (...) {
        // Closing the update before rethrowing keeps BeginUpdate and EndUpdate paired.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TFrameBitmapEditorToolBrushOptions::SaveOptions(ISettings* Options)
{
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    Options->BeginUpdate();
    try {
        TFrameBitmapEditorToolCustomBrushOptions::SaveOptions(Options);
        values->SetValue(QStringLiteral("Hardness"), int(EditHardness->Value()));
        values->SetValue(QStringLiteral("Step"), int(EditStep->Value()));
        Options->Changed();
    } catch (...) {
        Options->EndUpdate();
        throw;
    }
    Options->EndUpdate();
}
