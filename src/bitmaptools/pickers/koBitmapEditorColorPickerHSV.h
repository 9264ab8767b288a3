#pragma once

// The "HSV" picker: a hue-saturation wheel beside a value bar, kept in step with each other. It picks the
// primary colour.

#include "ColorPickerControls.h"
#include "bitmapeditor/koBitmapEditorColorPicker.h"

#include <QAction>
#include <QMenu>

class TFrameBitmapEditorColorPickerHSV : public TFrameBitmapEditorColorPicker {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TFrameBitmapEditorColorPickerHSV, TFrameBitmapEditorColorPicker)

public:
    explicit TFrameBitmapEditorColorPickerHSV(QWidget* AOwner = nullptr);

    THSVColorPicker* ColorPicker() const { return FColorPicker; }
    TVColorPicker* VColorPicker() const { return FVColorPicker; }
    TCursor ColorPickerCursor() const { return FCursor; }
    void SetColorPickerCursor(TCursor Value);

    QString GetCaption() override;
    TColor GetColor() override;
    // Shows Color on the wheel and the bar without telling anyone; returns -1.
    int SelectColor(TColor Color, int Index) override;

    QMenu* PopupMenu1 = nullptr;
    QAction* WebSafecolors1 = nullptr;

private:
    void ColorPickerChange();
    void VColorPickerChange();

    THSVColorPicker* FColorPicker;
    TVColorPicker* FVColorPicker;
    TCursor FCursor = crCross;
    bool FChanging = false;
};

class TBitmapEditorColorPickerHSVFactory : public TBitmapEditorColorPickerFactory {
public:
    using TBitmapEditorColorPickerFactory::TBitmapEditorColorPickerFactory;
    std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor) override;
};

// Registers the picker under "HSV" for true-colour images.
void koBitmapEditorColorPickerHSV_Initialize();
void koBitmapEditorColorPickerHSV_Finalize();
