/*
 * Builds the rectangle tool's options panel. Its two check boxes, Transparent and Filled, are
 * stacked at the top and report their toggles through Change. Both are loaded from and saved to
 * the tool's ISettingValues.
 */
#include "koBitmapEditorToolRectOptions.h"

#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QVBoxLayout>

TFrameBitmapEditorToolRectOptions::TFrameBitmapEditorToolRectOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolOptions(ATool)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    CheckBoxTransparent = new QCheckBox(QStringLiteral("Transparent"), this);
    CheckBoxTransparent->setObjectName(QStringLiteral("CheckBoxTransparent"));
    layout->addWidget(CheckBoxTransparent);
    CheckBoxFilled = new QCheckBox(QStringLiteral("Filled"), this);
    CheckBoxFilled->setObjectName(QStringLiteral("CheckBoxFilled"));
    layout->addWidget(CheckBoxFilled);
    // The stretch keeps the boxes at the top when the panel is taller.
    layout->addStretch();
    connect(CheckBoxTransparent, &QCheckBox::toggled, this, [this] { Change(); });
    connect(CheckBoxFilled, &QCheckBox::toggled, this, [this] { Change(); });
    // Loading blocks both boxes' signals, so building the panel reports no change.
    LoadOptions(ATool->GetOptions());
}

void TFrameBitmapEditorToolRectOptions::LoadOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::LoadOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    // Showing the options is no change of them.
    const QSignalBlocker quietTransparent(CheckBoxTransparent);
    const QSignalBlocker quietFilled(CheckBoxFilled);
    CheckBoxTransparent->setChecked(values->GetValue(QStringLiteral("Transparent")).toBool());
    CheckBoxFilled->setChecked(values->GetValue(QStringLiteral("Filled")).toBool());
}

void TFrameBitmapEditorToolRectOptions::SaveOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::SaveOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    // Options that are not ISettingValues keep only what the base saves.
    if (!values) return;
    values->SetValue(QStringLiteral("Transparent"), CheckBoxTransparent->isChecked());
    values->SetValue(QStringLiteral("Filled"), CheckBoxFilled->isChecked());
}
