/*
 * Builds the wand's options panel on top of the shared flood-fill panel by adding a feather edit,
 * a contiguity check box and a selection-mode frame, and moves their values to and from the tool's
 * settings. Each of these controls routes its change to Change(). LoadOptions brackets its writes
 * with BeginUpdate/EndUpdate and blocks Qt signals on the feather edit and the check box while it
 * fills them. The constructor ends by loading the tool's current options, so every control must
 * exist before that call.
 */
#include "koBitmapEditorToolSelectWandOptions.h"

#include "koBitmapEditorToolSelectModeOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TFrameBitmapEditorToolSelectWandOptions::TFrameBitmapEditorToolSelectWandOptions(TCustomBitmapEditorTool* ATool)
    : TCustomFrameBitmapEditorToolFloodFillOptions(ATool)
{
    Layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout();
    Layout()->addLayout(row);
    LabelFeather = new QLabel(QStringLiteral("Feather:"), this);
    EditFeather = new TBMDSpinEdit(this);
    EditFeather->setObjectName(QStringLiteral("EditFeather"));
    EditFeather->SetMinValue(0);
    // Feather is edited in tenths from 0 to 100 but stored as a whole number: SaveOptions
    // truncates, so 2.7 is saved as 2.
    EditFeather->SetMaxValue(100);
    EditFeather->SetIncrement(0.1);
    EditFeather->SetPrecision(1);
    LabelFeather->setBuddy(EditFeather);
    row->addWidget(LabelFeather);
    row->addWidget(EditFeather);
    CheckBoxContiguous = new QCheckBox(QStringLiteral("Contiguous"), this);
    CheckBoxContiguous->setObjectName(QStringLiteral("CheckBoxContiguous"));
    Layout()->addWidget(CheckBoxContiguous);
    FrameSelectMode = new TFrameBitmapEditorToolSelectModeOptions(this);
    FrameSelectMode->setObjectName(QStringLiteral("FrameSelectMode"));
    Layout()->addWidget(FrameSelectMode);
    FrameSelectMode->SetTool(ATool);
    FrameSelectMode->OnChange = [this] { Change(); };
    EditFeather->OnChange = [this](TBMDSpinEdit*) { Change(); };
    connect(CheckBoxContiguous, &QCheckBox::toggled, this, [this] { Change(); });
    // This must come last, because LoadOptions writes to every control created above.
    LoadOptions(ATool->GetOptions());
}

void TFrameBitmapEditorToolSelectWandOptions::LoadOptions(ISettings* Options)
{
    BeginUpdate();
    TCustomFrameBitmapEditorToolFloodFillOptions::LoadOptions(Options);
    if (auto* values = dynamic_cast<ISettingValues*>(Options)) {
        // The blockers stop toggled from firing Change while stored values are shown. They are
        // released when the if block ends, before EndUpdate.
        const QSignalBlocker quietFeather(EditFeather);
        const QSignalBlocker quietContiguous(CheckBoxContiguous);
        EditFeather->SetValue(values->GetValue(QStringLiteral("Feather")).toInt());
        CheckBoxContiguous->setChecked(values->GetValue(QStringLiteral("Contiguous")).toBool());
        // A stored mode outside soReplace..soIntersect is clamped to the nearest end rather than
        // rejected.
        const auto mode = TSelectionOperation(
            std::clamp(values->GetValue(QStringLiteral("SelectMode")).toInt(), int(soReplace), int(soIntersect)));
        FrameSelectMode->SetSelectMode(mode);
        // The mode is also pushed to the editor when the tool has one, because the wand applies
        // the editor's mode, not the panel's.
        if (Tool() && Tool()->BitmapEditor()) Tool()->BitmapEditor()->SetSelectMode(mode);
    }
    EndUpdate();
}

void TFrameBitmapEditorToolSelectWandOptions::SaveOptions(ISettings* Options)
{
    TCustomFrameBitmapEditorToolFloodFillOptions::SaveOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    // Settings that are not value settings get only the shared fill options.
    if (!values) return;
    values->SetValue(QStringLiteral("Feather"), int(std::trunc(EditFeather->Value())));
    values->SetValue(QStringLiteral("Contiguous"), CheckBoxContiguous->isChecked());
    values->SetValue(QStringLiteral("SelectMode"), int(FrameSelectMode->SelectMode()));
}
