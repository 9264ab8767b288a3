/*
 * Builds the ellipse tool's panel from three checkboxes and two one-decimal spin edits. Each
 * control reports edits through Change. LoadOptions fills the controls from the named options, and
 * SaveOptions writes them back with matching types.
 */
#include "koBitmapEditorToolCircleOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Each real-valued edit shows one decimal and steps by 0.1 within Min..Max.
TBMDSpinEdit* SpinEdit(QWidget* Parent, const char* Name, double Min, double Max)
{
    auto* edit = new TBMDSpinEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->SetPrecision(1);
    edit->SetMinValue(Min);
    edit->SetMaxValue(Max);
    edit->SetIncrement(0.1);
    return edit;
}

} // namespace

TFrameBitmapEditorToolCircleOptions::TFrameBitmapEditorToolCircleOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolOptions(ATool)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Each checkbox is stacked in the vertical layout above the grid, and each toggle is reported
    // through Change.
    const auto check = [&](const char* Name, const char* Caption) {
        auto* box = new QCheckBox(QString::fromLatin1(Caption), this);
        box->setObjectName(QString::fromLatin1(Name));
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { Change(); });
        return box;
    };
    CheckBoxAntiAlias = check("CheckBoxAntiAlias", "Anti-alias");
    CheckBoxTransparent = check("CheckBoxTransparent", "Transparent");
    CheckBoxFilled = check("CheckBoxFilled", "Filled");
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    LabelLineWidth = new QLabel(QStringLiteral("Line width:"), this);
    // The outline width cannot go below 0.1, so a zero-width outline cannot be chosen here.
    EditLineWidth = SpinEdit(this, "EditLineWidth", 0.1, 50);
    LabelLineWidth->setBuddy(EditLineWidth);
    grid->addWidget(LabelLineWidth, 0, 0);
    grid->addWidget(EditLineWidth, 0, 1);
    LabelFeather = new QLabel(QStringLiteral("Feather:"), this);
    // A feather of 0 is allowed and is the reset default.
    EditFeather = SpinEdit(this, "EditFeather", 0, 10);
    LabelFeather->setBuddy(EditFeather);
    grid->addWidget(LabelFeather, 1, 0);
    grid->addWidget(EditFeather, 1, 1);
    layout->addStretch();
    // Spin edits report through their callback rather than a Qt signal, so these are set after the
    // controls are placed.
    EditLineWidth->OnChange = [this](TBMDSpinEdit*) { Change(); };
    EditFeather->OnChange = [this](TBMDSpinEdit*) { Change(); };
    // Every control must exist before this call, because LoadOptions writes into all of them.
    LoadOptions(ATool->GetOptions());
}

void TFrameBitmapEditorToolCircleOptions::LoadOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::LoadOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    // For options without named values only the base part is loaded.
    if (!values) return;
    // Showing the options is no change of them.
    const QSignalBlocker quietAntiAlias(CheckBoxAntiAlias);
    const QSignalBlocker quietTransparent(CheckBoxTransparent);
    const QSignalBlocker quietFilled(CheckBoxFilled);
    const QSignalBlocker quietWidth(EditLineWidth);
    const QSignalBlocker quietFeather(EditFeather);
    // The values are read by name. An option that is absent gives an empty variant, which converts
    // to false or 0.
    CheckBoxAntiAlias->setChecked(values->GetValue(QStringLiteral("AntiAlias")).toBool());
    CheckBoxTransparent->setChecked(values->GetValue(QStringLiteral("Transparent")).toBool());
    CheckBoxFilled->setChecked(values->GetValue(QStringLiteral("Filled")).toBool());
    EditLineWidth->SetValue(values->GetValue(QStringLiteral("OutlineWidth")).toDouble());
    EditFeather->SetValue(values->GetValue(QStringLiteral("Feather")).toDouble());
}

void TFrameBitmapEditorToolCircleOptions::SaveOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::SaveOptions(Options);
    // Options without named values get only the base part written.
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    values->SetValue(QStringLiteral("AntiAlias"), CheckBoxAntiAlias->isChecked());
    values->SetValue(QStringLiteral("Transparent"), CheckBoxTransparent->isChecked());
    values->SetValue(QStringLiteral("Filled"), CheckBoxFilled->isChecked());
    // The properties are floats while the edits hold doubles, so the values are narrowed to keep
    // the stored type.
    values->SetValue(QStringLiteral("OutlineWidth"), float(EditLineWidth->Value()));
    values->SetValue(QStringLiteral("Feather"), float(EditFeather->Value()));
}
