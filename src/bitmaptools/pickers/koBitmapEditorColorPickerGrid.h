#pragma once

// The grid pickers of the swatches dock: "Palette" shows an image's palette and picks palette indexes,
// "Swatch" shows free colours for true-colour images. Both show a colour grid in a vertical scroller and
// carry an options menu that loads swatch files, builds swatches from the image or a gradient, edits
// and sorts the entries.

#include "bitmapeditor/koBitmapEditorColorPicker.h"
#include "koColorGrid.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>

#include <functional>
#include <vector>

// The order "Sort" puts the entries in, largest key first.
enum TColorSortKey { skHue, skSaturation, skLuminance, skRed, skGreen, skBlue };

class TCustomFrameBitmapEditorColorPickerGrid : public TFrameBitmapEditorColorPicker {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TCustomFrameBitmapEditorColorPickerGrid, TFrameBitmapEditorColorPicker)

public:
    explicit TCustomFrameBitmapEditorColorPickerGrid(QWidget* AOwner = nullptr);
    ~TCustomFrameBitmapEditorColorPickerGrid() override;

    TColorGrid* ColorPicker() const { return FColorPicker; }
    TColor SelectedColor() const { return FColor; }
    int SelectedIndex() const { return FIndex; }
    TCursor ColorPickerCursor() const { return FColorPicker->CellCursor(); }
    void SetColorPickerCursor(TCursor Value) { FColorPicker->SetCellCursor(Value); }

    TColor GetColor() override { return FColor; }
    // All entry colours in the order shown.
    bool GetPalette(TColorArray& Colors) override;

    // The menu's commands.
    void LoadSwatches(const QString& FileName);
    void SaveSwatches();
    void NewEmptySwatch();
    void NewSwatchFromBitmap();
    void NewGradientSwatch();
    void AddColor();
    void DeleteColor();
    void SortColors(TColorSortKey Key);
    void ResetSortOrder();
    virtual void ResetSwatch() {}

    // For each entry, its position in the order it was loaded or built.
    const std::vector<int>& ColorMap() const { return FColorMap; }

    // Seams for the dialogs; tests answer them. Both return False when cancelled.
    std::function<bool(QString& FileName)> OpenDialogExecute;
    std::function<bool(TColor& Color)> ColorDialogExecute;

    QScrollArea* PageScroller1 = nullptr;
    QMenu* PopupMenuSwatches = nullptr;
    QAction* ActionLoad = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionNewEmpty = nullptr;
    QAction* ActionNewFromBitmap = nullptr;
    QAction* ActionNewGradient = nullptr;
    QAction* ActionAddColor = nullptr;
    QAction* ActionDeleteColor = nullptr;
    QAction* ActionSortHue = nullptr;
    QAction* ActionSortSaturation = nullptr;
    QAction* ActionSortLuminance = nullptr;
    QAction* ActionSortRed = nullptr;
    QAction* ActionSortGreen = nullptr;
    QAction* ActionSortBlue = nullptr;
    QAction* ActionSortReset = nullptr;
    QAction* ActionResetSwatch = nullptr;

protected:
    // Loads nest; the scroller takes its new extent when the outermost ends.
    void BeginLoad();
    void EndLoad();
    // Replaces every entry (no names) and makes the loaded order the one shown.
    void AssignColors(const TColorArray& Colors);
    void ResetColorMap();
    void ScrollIntoView(int Index);
    // Picks the cell under the pointer for the button held; true when a cell was there.
    bool Pick(const QPoint& Pos, Qt::MouseButtons Buttons);
    void Resize();

    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TColorGrid* FColorPicker = nullptr;
    TColor FColor = TColor(0);
    int FIndex = -1;
    std::vector<int> FColorMap;

private:
    // Opens the colour dialog on the cell last picked.
    void EditCell(Qt::MouseButtons Buttons);

    int FUpdateCount = 0;
};

class TFrameBitmapEditorColorPickerPalette : public TCustomFrameBitmapEditorColorPickerGrid {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TFrameBitmapEditorColorPickerPalette, TCustomFrameBitmapEditorColorPickerGrid)

public:
    explicit TFrameBitmapEditorColorPickerPalette(QWidget* AOwner = nullptr);

    QString GetCaption() override;
    // Index is a palette index; one beyond the entries keeps the selection. Returns the palette index
    // shown, or -1.
    int SelectColor(TColor Color, int Index) override;
    // The palette index of the entry last picked, wherever sorting moved it.
    int GetColorIndex() override;
    bool SetPalette(const TColorArray& Colors) override;
    // In palette order, so that GetColorIndex indexes it.
    bool GetPalette(TColorArray& Colors) override;
};

class TFrameBitmapEditorColorPickerSwatch : public TCustomFrameBitmapEditorColorPickerGrid {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TFrameBitmapEditorColorPickerSwatch, TCustomFrameBitmapEditorColorPickerGrid)

public:
    explicit TFrameBitmapEditorColorPickerSwatch(QWidget* AOwner = nullptr);

    QString GetCaption() override;
    // Selects the first cell holding Color; returns it, or -1.
    int SelectColor(TColor Color, int Index) override;
    // Reloads the default swatch.
    void ResetSwatch() override;
};

// The default swatch: the 216 colours whose channels are multiples of $33, black filling the gaps.
extern const TColor DefaultSwatch[256];

// Creates the grid pickers with the colour picker cursor.
class TBitmapEditorColorPickerPaletteFactory : public TBitmapEditorColorPickerFactory {
public:
    using TBitmapEditorColorPickerFactory::TBitmapEditorColorPickerFactory;
    std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor* BitmapEditor) override;
};

// Registers "Palette" (palette images) and "Swatch" (true colour) under the ID "swatch".
void koBitmapEditorColorPickerGrid_Initialize();
void koBitmapEditorColorPickerGrid_Finalize();
