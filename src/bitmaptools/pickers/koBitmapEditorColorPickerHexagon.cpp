/*
 * Builds the "Cube" picker frame around a single THexaColorPicker and registers a factory for it
 * under "rgb". Changes on the control are reported as primary-colour picks, while SelectColor only
 * sets the control and always returns -1. Initialize creates the file-level factory once, and
 * Finalize releases it.
 */
#include "koBitmapEditorColorPickerHexagon.h"

#include <QVBoxLayout>

namespace {

std::unique_ptr<TBitmapEditorColorPickerHexagonFactory> HexagonFactory;

} // namespace

TFrameBitmapEditorColorPickerHexagon::TFrameBitmapEditorColorPickerHexagon(QWidget* AOwner)
    : TFrameBitmapEditorColorPicker(AOwner)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FColorPicker = new THexaColorPicker(this);
    FColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    layout->addWidget(FColorPicker);
    // The slider gets a fixed hand cursor; the cell pick cursor is set separately by the factory
    // from the tool's colour-picker cursor.
    FColorPicker->SetSliderCursor(crHandPoint);
    FColorPicker->SetHintFormat(tr("Red: %r\rGreen: %g\rBlue: %b\rHex: %hex"));
    FColorPicker->OnChange = [this](TCustomColorPickerControl*) { Notify(cpnPrimaryPicked); };
}

QString TFrameBitmapEditorColorPickerHexagon::GetCaption()
{
    return tr("Cube");
}

TColor TFrameBitmapEditorColorPickerHexagon::GetColor()
{
    return FColorPicker->SelectedColor();
}

int TFrameBitmapEditorColorPickerHexagon::SelectColor(TColor Color, int)
{
    FColorPicker->SetSelectedColor(Color);
    return -1;
}

std::unique_ptr<IBitmapEditorColorPicker>
TBitmapEditorColorPickerHexagonFactory::CreateColorPicker(IBitmapEditor* BitmapEditor)
{
    std::unique_ptr<IBitmapEditorColorPicker> picker = TBitmapEditorColorPickerFactory::CreateColorPicker(BitmapEditor);
    // Only frames of this class receive the tool cursor; any other picker the base factory returns
    // is passed through untouched.
    if (auto* frame = dynamic_cast<TFrameBitmapEditorColorPickerHexagon*>(picker.get()))
        frame->SetColorPickerCursor(ToolColorPickerCursor());
    return picker;
}

void koBitmapEditorColorPickerHexagon_Initialize()
{
    // Repeated calls are ignored until Finalize resets the pointer.
    if (HexagonFactory) return;
    HexagonFactory = std::make_unique<TBitmapEditorColorPickerHexagonFactory>(
        TFrameBitmapEditorColorPickerHexagon::ClassInfo(), QStringLiteral("rgb"), TBitmapEditorColorPickerKinds{cpRGB}, 0);
}

void koBitmapEditorColorPickerHexagon_Finalize()
{
    HexagonFactory.reset();
}
