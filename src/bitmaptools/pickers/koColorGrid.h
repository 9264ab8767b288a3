#pragma once

// A list of colours with optional names, the grid control that shows one 16 cells to a row, and the
// readers of the swatch files (.act, .aco, .pal) that fill such a list. Swatches are read, never written.

#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "shell/koCursorService.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// A swatch file that cannot be read: its message says why.
ATELIER_EXCEPTION_CLASS(ESwatchError, Exception)

class TColorList {
public:
    TColorList() = default;
    TColorList(const TColorList&) = delete;
    TColorList& operator=(const TColorList&) = delete;

    int Count() const { return int(FList.size()); }
    // Appends; returns the index.
    int Add(TColor Color, const QString& Name = QString());
    void Delete(int Index);
    void Clear();
    // The first match, -1 when none; names without regard to case.
    int IndexOf(const QString& Name) const;
    int IndexOf(TColor Color) const;
    // Deletes the first match; nothing when there is none.
    void Remove(TColor Color);
    void Remove(const QString& Name);

    TColor Color(int Index) const;
    // Replaces the colour and keeps the name.
    void SetColor(int Index, TColor Value);
    QString Name(int Index) const;

    // Changes inside an update fire OnChanged once, at the outermost end.
    void BeginUpdate();
    void EndUpdate();

    // Replaces the entries with at most 256 palette colours, without names; returns their number.
    int ImportPalette(const TColorArray& Palette);
    // At most 256 entries, as plain RGB.
    TColorArray ExportPalette() const;

    std::function<void(TColorList*)> OnChanged;

private:
    struct TEntry {
        QString Name;
        TColor Color;
    };
    void Changed();
    void CheckIndex(int Index) const;

    std::vector<TEntry> FList;
    int FUpdateCount = 0;
    bool FChanged = false;
};

// Swatch files, chosen by the file name's extension without regard to case. Each replaces the list's
// entries; on failure the list keeps what was read before the failure.
enum class TSwatchFileType { Unknown, AdobeColorTable, AdobeSwatch, PaintShopPro };
TSwatchFileType SwatchFileType(const QString& FileName);
// Raises "Unknown swatch file type" for another extension; the list is then left as it was.
void LoadSwatchFile(TColorList& List, const QString& FileName);
void LoadSwatch(TColorList& List, const QByteArray& Data, TSwatchFileType Type);
void LoadAdobeColorTable(TColorList& List, const QByteArray& Data);
void LoadAdobeSwatch(TColorList& List, const QByteArray& Data);
void LoadPaintShopProPalette(TColorList& List, const QByteArray& Data);

// The colour models a swatch may store, as RGB.
TColor LabToColor(float L, float A, float B);
// Hue in degrees, saturation and brightness in percent.
TColor HSBToColor(int Hue, int Saturation, int Brightness);
// Hue in degrees (any turn), the others 0 to 1; channels rounded to the nearest level.
TColor HSVToColor(double Hue, double Saturation, double Value);
TColor HSLToColor(double Hue, double Saturation, double Lightness);
// Hue 0 up to 360 (0 for greys), the others 0 to 1.
void ColorToHSV(TColor Color, double& Hue, double& Saturation, double& Value);
void ColorToHSL(TColor Color, double& Hue, double& Saturation, double& Lightness);
// Ink coverages in percent.
TColor CMYKToColor(int Cyan, int Magenta, int Yellow, int Black);

class TColorGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int ColCount = 16;

    explicit TColorGrid(QWidget* AOwner = nullptr);

    TColorList& Colors() { return FColors; }
    const TColorList& Colors() const { return FColors; }
    int RowCount() const { return (FColors.Count() + ColCount - 1) / ColCount; }

    int GridSize() const { return FGridSize; }
    void SetGridSize(int Value);
    int CellSize() const { return FCellSize; }
    void SetCellSize(int Value);
    int MinCellSize() const { return FMinCellSize; }
    void SetMinCellSize(int Value);
    int MaxCellSize() const { return FMaxCellSize; }
    void SetMaxCellSize(int Value);
    bool AutoCellSize() const { return FAutoCellSize; }
    // Exclusive with AutoSize.
    void SetAutoCellSize(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor Value);
    bool DrawGrid() const { return FDrawGrid; }
    void SetDrawGrid(bool Value);
    bool DrawSelection() const { return FDrawSelection; }
    void SetDrawSelection(bool Value);
    int FrameDeltaLuminance() const { return FFrameDeltaLuminance; }
    void SetFrameDeltaLuminance(int Value);
    // May be a colour that no cell holds.
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor Value);
    int SelectedColorIndex() const { return FSelectedColorIndex; }
    void SetSelectedColorIndex(int Value);
    TCursor CellCursor() const { return FCellCursor; }
    void SetCellCursor(TCursor Value);
    // A format with four integers: index, red, green, blue.
    QString Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }

    QRect GridRect() const;
    // -1 outside the cells. A cell's slot takes in the grid line before it.
    int MouseToColorIndex(int X, int Y) const;
    bool MouseToColor(int X, int Y, TColor& Color) const;
    void ColorIndexToMouse(int Index, int& X, int& Y) const;
    // The colour a cell of Color is outlined in.
    TColor OutlineColor(TColor Color) const;
    // The hint of the cell at (X, Y); empty over no cell.
    QString CellHint(int X, int Y) const;

    // Asks for a size: cell sizes follow it with AutoCellSize, and the result snaps to the grid.
    void RequestSize(QSize Size);
    // The size RequestSize(Size) would give, without giving it.
    QSize SizeFor(QSize Size) const;

    QSize sizeHint() const override;

    std::function<void(TColorGrid*)> OnChanged;
    // After a press has selected a cell, as the control's own mouse-down event.
    std::function<void(TColorGrid*, QMouseEvent*)> OnMouseDown;
    std::function<void(TColorGrid*, QMouseEvent*)> OnMouseMove;
    std::function<void(TColorGrid*, QMouseEvent*)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void ColorsChanged();
    void AdjustGridSize();
    void SelectAt(const QPoint& Pos);
    bool CellSizeValid(int Value) const;
    QSize SnappedSize(int CellSize) const;
    // The cell size a request for Size gives.
    int CellSizeFor(QSize Size) const;

    TColorList FColors;
    int FGridSize = 1;
    int FCellSize = 12;
    int FMinCellSize = 8;
    int FMaxCellSize = 16;
    bool FAutoCellSize = false;
    bool FAutoSize = true;
    TColor FGridColor = RGBColor(112, 112, 112);
    bool FDrawGrid = false;
    bool FDrawSelection = true;
    int FFrameDeltaLuminance = 60;
    TColor FSelectedColor = TColor(0);
    int FSelectedColorIndex = -1;
    TCursor FCellCursor = crDefault;
    QString FHint;
    bool FResizing = false;
};
