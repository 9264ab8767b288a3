/*
 * Builds the panel shared by the fill tools. It holds a tolerance spin edit from 0 to 100, a
 * distance-mode combo whose items follow the order of TColorDistanceMethod, and an anti-alias
 * check box, with a separator below them where descendants add their own controls. Every control's
 * edit goes to Change(). LoadOptions fills the controls from the settings with their signals
 * blocked, and SaveOptions writes them back under the same keys. The constructor loads nothing, so
 * a descendant calls LoadOptions once its own controls exist.
 */
#include "koBitmapEditorToolFloodFillCustomOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TCustomFrameBitmapEditorToolFloodFillOptions::TCustomFrameBitmapEditorToolFloodFillOptions(
    TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolOptions(ATool)
{
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(4, 4, 4, 4);
    auto* grid = new QGridLayout();
    FLayout->addLayout(grid);

    LabelTolerance = new QLabel(QStringLiteral("Tolerance:"), this);
    EditTolerance = new TBMDSpinEdit(this);
    EditTolerance->setObjectName(QStringLiteral("EditTolerance"));
    EditTolerance->SetMinValue(0);
    EditTolerance->SetMaxValue(100);
    EditTolerance->SetIncrement(1);
    EditTolerance->SetPrecision(0);
    LabelTolerance->setBuddy(EditTolerance);
    grid->addWidget(LabelTolerance, 0, 0);
    grid->addWidget(EditTolerance, 0, 1);

    LabelMode = new QLabel(QStringLiteral("Mode:"), this);
    ComboBoxMode = new QComboBox(this);
    ComboBoxMode->setObjectName(QStringLiteral("ComboBoxMode"));
    ComboBoxMode->addItems({QStringLiteral("RGB"), QStringLiteral("Hue"), QStringLiteral("Saturation"),
                            QStringLiteral("Brightness")});
    ComboBoxMode->setCurrentIndex(0);
    LabelMode->setBuddy(ComboBoxMode);
    grid->addWidget(LabelMode, 1, 0);
    grid->addWidget(ComboBoxMode, 1, 1);

    CheckBoxAntiAlias = new QCheckBox(QStringLiteral("Anti-alias"), this);
    CheckBoxAntiAlias->setObjectName(QStringLiteral("CheckBoxAntiAlias"));
    FLayout->addWidget(CheckBoxAntiAlias);

    PanelSeparator = new QFrame(this);
    PanelSeparator->setFrameShape(QFrame::HLine);
    PanelSeparator->setFixedHeight(1);
    FLayout->addWidget(PanelSeparator);

    // The spin edit reports through its OnChange callback, while the combo and check box use Qt
    // signals; all three end in Change().
    EditTolerance->OnChange = [this](TBMDSpinEdit*) { Change(); };
    connect(ComboBoxMode, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    connect(CheckBoxAntiAlias, &QCheckBox::toggled, this, [this] { Change(); });
}

void TCustomFrameBitmapEditorToolFloodFillOptions::LoadOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::LoadOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    // Settings that expose no values leave the controls as they are, after the base class has
    // loaded its part.
    if (!values) return;
    // Showing the options is no change of them.
    const QSignalBlocker quietTolerance(EditTolerance);
    const QSignalBlocker quietMode(ComboBoxMode);
    const QSignalBlocker quietAntiAlias(CheckBoxAntiAlias);
    // The blockers were made before BeginUpdate, so they are destroyed at return, after EndUpdate
    // has run, and the whole load stays quiet.
    BeginUpdate();
    EditTolerance->SetValue(values->GetValue(QStringLiteral("Tolerance")).toInt());
    const int mode = values->GetValue(QStringLiteral("Mode")).toInt();
    // A stored mode outside the combo's items, such as 7 or -1, shows as index 0, RGB, which
    // matches SetMode's fallback.
    ComboBoxMode->setCurrentIndex(mode >= 0 && mode < ComboBoxMode->count() ? mode : 0);
    CheckBoxAntiAlias->setChecked(values->GetValue(QStringLiteral("AntiAlias")).toBool());
    EndUpdate();
}

void TCustomFrameBitmapEditorToolFloodFillOptions::SaveOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::SaveOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    // The edit holds a double; truncation stores an integer, so 12.9 is stored as 12.
    values->SetValue(QStringLiteral("Tolerance"), int(std::trunc(EditTolerance->Value())));
    // currentIndex() is -1 when no item is current; max turns that into 0, RGB.
    values->SetValue(QStringLiteral("Mode"), std::max(0, ComboBoxMode->currentIndex()));
    values->SetValue(QStringLiteral("AntiAlias"), CheckBoxAntiAlias->isChecked());
}
