/*
 * Builds the line tool's panel: Transparent and Anti-alias check boxes and a width spin edit from
 * 0.1 to 50 in steps of 0.1, each reporting its edits through Change(). The constructor loads the
 * tool's current options once all controls exist. LoadOptions shows Transparent, AntiAlias and
 * Width with signals blocked. SaveOptions writes the same three keys back, the width as a float to
 * match the option's property type.
 */
#include "koBitmapEditorToolLineOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TFrameBitmapEditorToolLineOptions::TFrameBitmapEditorToolLineOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolOptions(ATool)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    CheckBoxTransparent = new QCheckBox(QStringLiteral("Transparent"), this);
    CheckBoxTransparent->setObjectName(QStringLiteral("CheckBoxTransparent"));
    layout->addWidget(CheckBoxTransparent);
    CheckBoxAntiAlias = new QCheckBox(QStringLiteral("Anti-alias"), this);
    CheckBoxAntiAlias->setObjectName(QStringLiteral("CheckBoxAntiAlias"));
    layout->addWidget(CheckBoxAntiAlias);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    LabelLineWidth = new QLabel(QStringLiteral("Line width:"), this);
    EditLineWidth = new TBMDSpinEdit(this);
    EditLineWidth->setObjectName(QStringLiteral("EditLineWidth"));
    EditLineWidth->SetPrecision(1);
    EditLineWidth->SetMinValue(0.1);
    EditLineWidth->SetMaxValue(50);
    EditLineWidth->SetIncrement(0.1);
    LabelLineWidth->setBuddy(EditLineWidth);
    grid->addWidget(LabelLineWidth, 0, 0);
    grid->addWidget(EditLineWidth, 0, 1);
    // The stretch keeps the controls at the top of the panel.
    layout->addStretch();

    connect(CheckBoxTransparent, &QCheckBox::toggled, this, [this] { Change(); });
    connect(CheckBoxAntiAlias, &QCheckBox::toggled, this, [this] { Change(); });
    EditLineWidth->OnChange = [this](TBMDSpinEdit*) { Change(); };
    LoadOptions(ATool->GetOptions());
}

void TFrameBitmapEditorToolLineOptions::LoadOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::LoadOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    // Settings without readable values leave the controls showing what they had.
    if (!values) return;
    // Showing the options is no change of them.
    BeginUpdate();
    // These are destroyed at return, after EndUpdate has run, so the whole load stays quiet.
    const QSignalBlocker quietTransparent(CheckBoxTransparent);
    const QSignalBlocker quietAntiAlias(CheckBoxAntiAlias);
    const QSignalBlocker quietWidth(EditLineWidth);
    CheckBoxTransparent->setChecked(values->GetValue(QStringLiteral("Transparent")).toBool());
    CheckBoxAntiAlias->setChecked(values->GetValue(QStringLiteral("AntiAlias")).toBool());
    EditLineWidth->SetValue(values->GetValue(QStringLiteral("Width")).toDouble());
    EndUpdate();
}

void TFrameBitmapEditorToolLineOptions::SaveOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::SaveOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    values->SetValue(QStringLiteral("Transparent"), CheckBoxTransparent->isChecked());
    values->SetValue(QStringLiteral("AntiAlias"), CheckBoxAntiAlias->isChecked());
    // The double from the edit is narrowed to float, the type of the Width property.
    values->SetValue(QStringLiteral("Width"), float(EditLineWidth->Value()));
}
