#pragma once

// The "HSL" picker: a hue-saturation field with a luminance bar. It picks the primary colour.

#include "ColorPickerControls.h"
#include "bitmapeditor/koBitmapEditorColorPicker.h"

#include <QAction>
#include <QMenu>

class TFrameBitmapEditorColorPickerHSL : public TFrameBitmapEditorColorPicker {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TFrameBitmapEditorColorPickerHSL, TFrameBitmapEditorColorPicker)

public:
    explicit TFrameBitmapEditorColorPickerHSL(QWidget* AOwner = nullptr);

    THSLColorPicker* ColorPicker() const { return FColorPicker; }
    TCursor ColorPickerCursor() const { return FColorPicker->HSPickerCursor(); }
    void SetColorPickerCursor(TCursor Value) { FColorPicker->SetHSPickerCursor(Value); }

    QString GetCaption() override;
    TColor GetColor() override;
    // Shows Color without telling anyone; returns -1.
    int SelectColor(TColor Color, int Index) override;

    QMenu* PopupMenu1 = nullptr;
    QAction* WebSafecolors1 = nullptr;

private:
    THSLColorPicker* FColorPicker;
};

class TBitmapEditorColorPickerHSLFactory : public TBitmapEditorColorPickerFactory {
public:
    using TBitmapEditorColorPickerFactory::TBitmapEditorColorPickerFactory;
    std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor) override;
};

// Registers the picker under "hsl" for true-colour images.
void koBitmapEditorColorPickerHSL_Initialize();
void koBitmapEditorColorPickerHSL_Finalize();
