/*
 * Builds the liquify brush's options panel on top of the shared brush panel. It narrows the size
 * edit, adds pressure, pinch and step edits, and adds a row with a combo box of the four kinds. It
 * then loads the tool's options while updates are held. The combo's item index is the stored
 * Transformation value, which LoadValues reads and SaveValues writes.
 */
#include "koBitmapEditorToolMappedBrushOptions.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QAbstractItemView>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

TFrameBitmapEditorToolMappedBrushOptions::TFrameBitmapEditorToolMappedBrushOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolCustomBrushOptions(ATool, false)
{
    // The preview needs every control, so changes wait until all are there.
    BeginUpdate();
    CheckBoxAntiAlias->hide();
    // Whole pixels from 1 to 500 here, a narrower range than the option's own bound.
    EditWidth->SetMinValue(1);
    EditWidth->SetMaxValue(500);
    EditWidth->SetIncrement(1);
    EditWidth->SetPrecision(0);
    // Shown in hundredths, so a pressure of 0.25 appears as 25 and a pinch of -1 as -100.
    EditPressure = AddOptionEdit("EditPressure", QStringLiteral("Pressure:"), "Pressure", 0, 100, 100, &LabelPressure);
    EditPinch = AddOptionEdit("EditPinch", QStringLiteral("Pinch:"), "Pinch", -100, 100, 100, &LabelPinch);
    // A new spacing takes effect on the next stroke, so it is reported like the others.
    EditStep = AddOptionEdit("EditStep", QStringLiteral("Step:"), "Step", 1, 100, 1, &LabelStep);
    // Taken after the three edits are added, so the kind row sits below them.
    const int row = Grid->rowCount();
    LabelKind = new QLabel(QStringLiteral("Kind:"), this);
    ComboBoxKind = new QComboBox(this);
    ComboBoxKind->setObjectName(QStringLiteral("ComboBoxKind"));
    const char* const kinds[] = {"Warp", "Bloat", "Pucker", "Twirl"};
    const char* const glyphs[] = {"LIQUIFY_WARP16", "LIQUIFY_BLOAT16", "LIQUIFY_PUCKER16", "LIQUIFY_TWIRL16"};
    // The item index is the value stored as Transformation, so this order is the stored numbering.
    for (int i = 0; i < 4; ++i)
        ComboBoxKind->addItem(QIcon(QPixmap(QStringLiteral(":/res/BITMAP/") + QString::fromLatin1(glyphs[i]))),
                              QString::fromLatin1(kinds[i]));
    ComboBoxKind->setCurrentIndex(0);
    // Every kind shows whole, on the face and in the list, however narrow the panel's other rows are.
    ComboBoxKind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBoxKind->setMinimumWidth(ComboBoxKind->minimumSizeHint().width());
    ComboBoxKind->view()->setTextElideMode(Qt::ElideNone);
    // Wide enough for the widest item plus the frame on both sides.
    ComboBoxKind->view()->setMinimumWidth(ComboBoxKind->view()->sizeHintForColumn(0) +
                                          2 * ComboBoxKind->view()->frameWidth());
    LabelKind->setBuddy(ComboBoxKind);
    Grid->addWidget(LabelKind, row, 0);
    Grid->addWidget(ComboBoxKind, row, 1);
    // Connected after the items and the first selection are set, so filling the list reports no
    // change.
    connect(ComboBoxKind, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    LoadOptions(ATool->GetOptions());
    EndUpdate();
}

void TFrameBitmapEditorToolMappedBrushOptions::LoadValues(ISettingValues* Values)
{
    ComboBoxKind->setCurrentIndex(Values->GetValue(QStringLiteral("Transformation")).toInt());
}

void TFrameBitmapEditorToolMappedBrushOptions::SaveValues(ISettingValues* Values)
{
    // An empty selection (index -1) is saved as 0.
    Values->SetValue(QStringLiteral("Transformation"), std::max(ComboBoxKind->currentIndex(), 0));
}
