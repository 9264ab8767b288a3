/*
 * Builds the pencil's options panel: one check box that reports each toggle through Change, loaded
 * from the tool's options when the panel is made and written back to any ISettingValues on save.
 */
#include "koBitmapEditorToolPenOptions.h"

#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QVBoxLayout>

TFrameBitmapEditorToolPenOptions::TFrameBitmapEditorToolPenOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolOptions(ATool)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    CheckBoxTransparent = new QCheckBox(QStringLiteral("Transparent"), this);
    CheckBoxTransparent->setObjectName(QStringLiteral("CheckBoxTransparent"));
    layout->addWidget(CheckBoxTransparent);
    connect(CheckBoxTransparent, &QCheckBox::toggled, this, [this] { Change(); });
    // The signal is connected first; LoadOptions blocks it while setting the box, so the initial
    // state reports no change.
    LoadOptions(ATool->GetOptions());
}

void TFrameBitmapEditorToolPenOptions::LoadOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::LoadOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    // Showing the options is no change of them.
    const QSignalBlocker quiet(CheckBoxTransparent);
    CheckBoxTransparent->setChecked(values->GetValue(QStringLiteral("Transparent")).toBool());
}

void TFrameBitmapEditorToolPenOptions::SaveOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::SaveOptions(Options);
    // Options that are not ISettingValues keep only what the base saves.
    if (auto* values = dynamic_cast<ISettingValues*>(Options))
        values->SetValue(QStringLiteral("Transparent"), CheckBoxTransparent->isChecked());
}
