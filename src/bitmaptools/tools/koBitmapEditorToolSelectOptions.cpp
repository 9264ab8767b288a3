/*
 * Builds the options panel of the selection tools, with a feather box of whole values from 0 to 20
 * above the mode buttons. It moves these values to and from the settings under the keys Feather
 * and SelectMode. An edit in either control goes through Change(), and loading also pushes the
 * mode into the tool's editor.
 */
#include "koBitmapEditorToolSelectOptions.h"

#include "koBitmapEditorToolSelectModeOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TFrameBitmapEditorToolSelectOptions::TFrameBitmapEditorToolSelectOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolOptions(ATool)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout();
    layout->addLayout(row);
    LabelFeather = new QLabel(QStringLiteral("Feather:"), this);
    EditFeather = new TBMDSpinEdit(this);
    EditFeather->setObjectName(QStringLiteral("EditFeather"));
    EditFeather->SetMinValue(0);
    EditFeather->SetMaxValue(20);
    EditFeather->SetIncrement(1);
    EditFeather->SetPrecision(0);
    LabelFeather->setBuddy(EditFeather);
    row->addWidget(LabelFeather);
    row->addWidget(EditFeather);
    FrameSelectMode = new TFrameBitmapEditorToolSelectModeOptions(this);
    FrameSelectMode->setObjectName(QStringLiteral("FrameSelectMode"));
    layout->addWidget(FrameSelectMode);
    // The mode buttons drive this tool's editor, so they get the tool before the options are
    // loaded below.
    FrameSelectMode->SetTool(ATool);
    FrameSelectMode->OnChange = [this] { Change(); };
    EditFeather->OnChange = [this](TBMDSpinEdit*) { Change(); };
    LoadOptions(ATool->GetOptions());
}

void TFrameBitmapEditorToolSelectOptions::LoadOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::LoadOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    // Settings without named values leave the controls unchanged.
    if (!values) return;
    const QSignalBlocker quiet(EditFeather);
    BeginUpdate();
    EditFeather->SetValue(values->GetValue(QStringLiteral("Feather")).toInt());
    // A stored mode out of range is clamped to the nearest end; for example, one above soIntersect
    // becomes soIntersect.
    const auto mode = TSelectionOperation(
        std::clamp(values->GetValue(QStringLiteral("SelectMode")).toInt(), int(soReplace), int(soIntersect)));
    FrameSelectMode->SetSelectMode(mode);
    // The loaded mode goes to the editor as well, so it holds before any button is pressed.
    if (Tool() && Tool()->BitmapEditor()) Tool()->BitmapEditor()->SetSelectMode(mode);
    EndUpdate();
}

void TFrameBitmapEditorToolSelectOptions::SaveOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::SaveOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    // trunc turns the box's value into a whole number, so 3.0 is stored as 3.
    values->SetValue(QStringLiteral("Feather"), int(std::trunc(EditFeather->Value())));
    // The mode saved is the one last pressed or loaded, not a mode the modifier keys show for the
    // moment.
    values->SetValue(QStringLiteral("SelectMode"), int(FrameSelectMode->SelectMode()));
}
