/*
 * Options panel for the liquify brush: it narrows the base panel's width edit, hides
 * anti-aliasing, and adds pressure, pinch, step and a kind selector whose four entries carry
 * icons. Pressure and pinch are stored as fractions and shown as percentages, so loading
 * multiplies by 100 and saving divides by 100. A change of kind calls Change().
 */
#include "koBitmapEditorToolMappedBrushOptions.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

TFrameBitmapEditorToolMappedBrushOptions::TFrameBitmapEditorToolMappedBrushOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolCustomBrushOptions(ATool, false)
{
    // The preview needs every control, so changes wait until all are there.
    BeginUpdate();
    CheckBoxAntiAlias->hide();
    // Width becomes a whole number from 1 to 500.
    EditWidth->SetMinValue(1);
    EditWidth->SetMaxValue(500);
    EditWidth->SetIncrement(1);
    EditWidth->SetPrecision(0);
    EditPressure = AddEdit("EditPressure", QStringLiteral("Pressure:"), 0, 100, 1, 0, &LabelPressure);
    EditPinch = AddEdit("EditPinch", QStringLiteral("Pinch:"), -100, 100, 1, 0, &LabelPinch);
    // A new spacing takes effect on the next stroke, so it is reported like the others.
    EditStep = AddEdit("EditStep", QStringLiteral("Step:"), 1, 100, 1, 0, &LabelStep);
    // The kind row goes below every row added so far, so it has to be built after the edits.
    const int row = Grid->rowCount();
    LabelKind = new QLabel(QStringLiteral("Kind:"), this);
    ComboBoxKind = new QComboBox(this);
    ComboBoxKind->setObjectName(QStringLiteral("ComboBoxKind"));
    const char* const kinds[] = {"Warp", "Bloat", "Pucker", "Twirl"};
    const char* const glyphs[] = {"LIQUIFY_WARP16", "LIQUIFY_BLOAT16", "LIQUIFY_PUCKER16", "LIQUIFY_TWIRL16"};
    for (int i = 0; i < 4; ++i)
        ComboBoxKind->addItem(QIcon(QPixmap(QStringLiteral(":/res/BITMAP/") + QString::fromLatin1(glyphs[i]))),
                              QString::fromLatin1(kinds[i]));
    ComboBoxKind->setCurrentIndex(0);
    LabelKind->setBuddy(ComboBoxKind);
    Grid->addWidget(LabelKind, row, 0);
    Grid->addWidget(ComboBoxKind, row, 1);
    // The connection is made before LoadOptions, so selecting the stored kind there also calls
    // Change() when it differs from the first kind.
    connect(ComboBoxKind, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    LoadOptions(ATool->GetOptions());
    EndUpdate();
}

void TFrameBitmapEditorToolMappedBrushOptions::LoadOptions(ISettings* Options)
{
    BeginUpdate();
    try {
        TFrameBitmapEditorToolCustomBrushOptions::LoadOptions(Options);
        if (auto* values = dynamic_cast<ISettingValues*>(Options)) {
            // A stored pressure of 0.35 shows as 35; a pinch of -0.5 shows as -50.
            EditPressure->SetValue(values->GetValue(QStringLiteral("Pressure")).toDouble() * 100);
            EditPinch->SetValue(values->GetValue(QStringLiteral("Pinch")).toDouble() * 100);
            // A stored index that is out of range leaves the combo with no current item.
            ComboBoxKind->setCurrentIndex(values->GetValue(QStringLiteral("Transformation")).toInt());
            EditStep->SetValue(values->GetValue(QStringLiteral("Step")).toDouble());
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TFrameBitmapEditorToolMappedBrushOptions::SaveOptions(ISettings* Options)
{
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    Options->BeginUpdate();
    try {
        TFrameBitmapEditorToolCustomBrushOptions::SaveOptions(Options);
        values->SetValue(QStringLiteral("Size"), int(EditWidth->Value()));
        // The edits go back to fractions: 35 is saved as 0.35.
        values->SetValue(QStringLiteral("Pressure"), float(EditPressure->Value() / 100));
        values->SetValue(QStringLiteral("Pinch"), float(EditPinch->Value() / 100));
        // No current item reads as -1, which is saved as 0, the first kind, Warp.
        values->SetValue(QStringLiteral("Transformation"), std::max(ComboBoxKind->currentIndex(), 0));
        values->SetValue(QStringLiteral("Step"), int(EditStep->Value()));
        Options->Changed();
    } catch (...) {
        Options->EndUpdate();
        throw;
    }
    Options->EndUpdate();
}
