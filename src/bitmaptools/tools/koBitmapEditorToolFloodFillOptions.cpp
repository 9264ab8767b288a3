/*
 * Adds a Transparent check box below the shared fill panel's separator, and loads and saves it
 * under the key Transparent alongside the shared options.
 */
#include "koBitmapEditorToolFloodFillOptions.h"

#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrameBitmapEditorToolFloodFillOptions::TFrameBitmapEditorToolFloodFillOptions(TCustomBitmapEditorTool* ATool)
    : TCustomFrameBitmapEditorToolFloodFillOptions(ATool)
{
    CheckBoxTransparent = new QCheckBox(QStringLiteral("Transparent"), this);
    CheckBoxTransparent->setObjectName(QStringLiteral("CheckBoxTransparent"));
    Layout()->addWidget(CheckBoxTransparent);
    connect(CheckBoxTransparent, &QCheckBox::toggled, this, [this] { Change(); });
    // Loading here, once the check box exists, fills every control at once; the base constructor
    // leaves loading to this point.
    LoadOptions(ATool->GetOptions());
}

void TFrameBitmapEditorToolFloodFillOptions::LoadOptions(ISettings* Options)
{
    TCustomFrameBitmapEditorToolFloodFillOptions::LoadOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    // Blocked so that showing the stored value does not call Change().
    const QSignalBlocker quiet(CheckBoxTransparent);
    CheckBoxTransparent->setChecked(values->GetValue(QStringLiteral("Transparent")).toBool());
}

void TFrameBitmapEditorToolFloodFillOptions::SaveOptions(ISettings* Options)
{
    TCustomFrameBitmapEditorToolFloodFillOptions::SaveOptions(Options);
    if (auto* values = dynamic_cast<ISettingValues*>(Options))
        values->SetValue(QStringLiteral("Transparent"), CheckBoxTransparent->isChecked());
}
