#pragma once

// The "Cube" picker: a comb of hexagonal cells with an intensity slider. It picks the primary colour.

#include "ColorPickerControls.h"
#include "bitmapeditor/koBitmapEditorColorPicker.h"

class TFrameBitmapEditorColorPickerHexagon : public TFrameBitmapEditorColorPicker {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TFrameBitmapEditorColorPickerHexagon, TFrameBitmapEditorColorPicker)

public:
    explicit TFrameBitmapEditorColorPickerHexagon(QWidget* AOwner = nullptr);

    THexaColorPicker* ColorPicker() const { return FColorPicker; }
    TCursor ColorPickerCursor() const { return FColorPicker->PickCursor(); }
    void SetColorPickerCursor(TCursor Value) { FColorPicker->SetPickCursor(Value); }

    QString GetCaption() override;
    TColor GetColor() override;
    // Shows Color without telling anyone; returns -1.
    int SelectColor(TColor Color, int Index) override;

private:
    THexaColorPicker* FColorPicker;
};

class TBitmapEditorColorPickerHexagonFactory : public TBitmapEditorColorPickerFactory {
public:
    using TBitmapEditorColorPickerFactory::TBitmapEditorColorPickerFactory;
    std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor) override;
};

// Registers the picker under "rgb" for true-colour images.
void koBitmapEditorColorPickerHexagon_Initialize();
void koBitmapEditorColorPickerHexagon_Finalize();
