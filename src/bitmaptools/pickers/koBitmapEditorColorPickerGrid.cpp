/*
 * Implements grid colour pickers that show a TColorGrid inside a vertical QScrollArea, turn mouse
 * presses, drags and double-clicks into picks or cell edits, and offer a menu that rebuilds, edits
 * and sorts the entries. FColorMap stores, for each shown entry, its position in the order it was
 * loaded or built. Adding, deleting, sorting and resetting all keep FColorMap and FIndex in step
 * with the grid's list. The Palette subclass uses FColorMap to translate between shown cells and
 * palette indexes. BeginLoad and EndLoad defer sizing until the outermost load ends, and the two
 * registration functions add or drop the pickers' factories in a process-wide vector.
 */
#include "koBitmapEditorColorPickerGrid.h"

#include "ColorPickerControls.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "platform/PixelCombine.h"
#include "platform/UpdateGuard.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// Red is taken from bits 16–23, green from 8–15 and blue from 0–7, and the alpha byte is dropped;
// for example 0x80FF8000 gives RGBColor(255, 128, 0).
TColor RGBOf(TColor32 Color)
{
    return RGBColor(int((Color >> 16) & 0xFF), int((Color >> 8) & 0xFF), int(Color & 0xFF));
}

// Returns the value "Sort" orders by; larger keys come first there.
int SortKey(TColor Color, TColorSortKey Key)
{
    // The colour is normalised through ColorToRGB before any channel or HLS value is read.
    const TColor rgb = ColorToRGB(Color);
    int hue = 0, luminance = 0, saturation = 0;
    switch (Key) {
    case skRed: return GetRValue(rgb);
    case skGreen: return GetGValue(rgb);
    case skBlue: return GetBValue(rgb);
    default: break;
    }
    // Only the hue, saturation and luminance keys reach this point; any key other than hue or
    // saturation yields luminance.
    ColorRGBToHLS(rgb, hue, luminance, saturation);
    return Key == skHue ? hue : Key == skSaturation ? saturation : luminance;
}

// Never destroyed: a process that ends without finalizing (Qt calls exit() when its display goes) must
// not run the factories' destructors after the registry they unregister from.
std::vector<std::unique_ptr<TBitmapEditorColorPickerFactory>>& Factories()
{
    static auto* factories = new std::vector<std::unique_ptr<TBitmapEditorColorPickerFactory>>;
    return *factories;
}

} // namespace

// Rows of the default swatch, each value 0x00BBGGRR.
const TColor DefaultSwatch[256] = {
#define C(v) TColor(v)
    C(0xFFFFFF), C(0xCCCCCC), C(0x999999), C(0x666666), C(0x333333), C(0x000000), C(0x00CCFF), C(0x0099FF),
    C(0x0066FF), C(0x0033FF), C(0x000000), C(0x333333), C(0x666666), C(0x999999), C(0xCCCCCC), C(0xFFFFFF),
    C(0x00CC99), C(0x000000), C(0x000000), C(0x000000), C(0x000000), C(0x0099CC), C(0x33CCFF), C(0x66CCFF),
    C(0x6699FF), C(0x3366FF), C(0x0033CC), C(0x000000), C(0x000000), C(0x000000), C(0x000000), C(0x3300CC),
    C(0x00FFCC), C(0x33FFCC), C(0x003333), C(0x006666), C(0x009999), C(0x00CCCC), C(0x00FFFF), C(0x3399CC),
    C(0x3366CC), C(0x000033), C(0x000066), C(0x000099), C(0x0000CC), C(0x0000FF), C(0x6633FF), C(0x3300FF),
    C(0x00FF99), C(0x66FFCC), C(0x33CC99), C(0x336666), C(0x339999), C(0x33CCCC), C(0x33FFFF), C(0x006699),
    C(0x003399), C(0x333366), C(0x333399), C(0x3333CC), C(0x3333FF), C(0x6633CC), C(0x9966FF), C(0x6600FF),
    C(0x00FF66), C(0x66FF99), C(0x33CC66), C(0x009966), C(0x669999), C(0x66CCCC), C(0x66FFFF), C(0x336699),
    C(0x003366), C(0x666699), C(0x6666CC), C(0x6666FF), C(0x330099), C(0x9933CC), C(0xCC66FF), C(0x9900FF),
    C(0x00FF33), C(0x33FF66), C(0x009933), C(0x00CC66), C(0x33FF99), C(0x99CCCC), C(0x99FFFF), C(0x6699CC),
    C(0x0066CC), C(0x9999CC), C(0x9999FF), C(0x9933FF), C(0x6600CC), C(0x660099), C(0xCC33FF), C(0xCC00FF),
    C(0x00CC00), C(0x00CC33), C(0x006633), C(0x339966), C(0x66CC99), C(0x99FFCC), C(0xCCFFFF), C(0x99CCFF),
    C(0x3399FF), C(0xCCCCFF), C(0xCC99FF), C(0x9966CC), C(0x663399), C(0x330066), C(0x9900CC), C(0x330033),
    C(0x33CC33), C(0x66CC66), C(0x00FF00), C(0x33FF33), C(0x66FF66), C(0x99FF99), C(0xCCFFCC), C(0x000000),
    C(0x000000), C(0x000000), C(0xCC99CC), C(0x996699), C(0x993399), C(0x990099), C(0x663366), C(0x660066),
    C(0x006600), C(0x336633), C(0x009900), C(0x339933), C(0x669966), C(0x99CC99), C(0x000000), C(0x000000),
    C(0x000000), C(0xFFCCFF), C(0xFF99FF), C(0xFF66FF), C(0xFF33FF), C(0xFF00FF), C(0xCC66CC), C(0xCC33CC),
    C(0x003300), C(0x33CC00), C(0x336600), C(0x669933), C(0x99CC66), C(0xCCFF99), C(0xFFFFCC), C(0xFF9933),
    C(0xFFCC99), C(0xFFCCCC), C(0xFF99CC), C(0xCC6699), C(0x993366), C(0x660033), C(0xCC0099), C(0xCC00CC),
    C(0x33FF00), C(0x66FF33), C(0x339900), C(0x66CC00), C(0x99FF33), C(0xFFFF99), C(0xCCCC99), C(0xCC6600),
    C(0xCC9966), C(0xFF9999), C(0xCC9999), C(0xFF3399), C(0xCC0066), C(0x990066), C(0xFF33CC), C(0xFF00CC),
    C(0x66FF00), C(0x99FF66), C(0x66CC33), C(0x669900), C(0xFFFF66), C(0xCCCC66), C(0x999966), C(0x663300),
    C(0x996633), C(0xFF6666), C(0xCC6666), C(0x996666), C(0x990033), C(0xCC3399), C(0xFF66CC), C(0xFF0099),
    C(0x99FF00), C(0xCCFF66), C(0x99CC33), C(0xFFFF33), C(0xCCCC33), C(0x999933), C(0x666633), C(0x996600),
    C(0x993300), C(0xFF3333), C(0xCC3333), C(0x993333), C(0x663333), C(0xCC3366), C(0xFF6699), C(0xFF0066),
    C(0xCCFF00), C(0xCCFF33), C(0xFFFF00), C(0xCCCC00), C(0x999900), C(0x666600), C(0x333300), C(0xCC9933),
    C(0xCC6633), C(0xFF0000), C(0xCC0000), C(0x990000), C(0x660000), C(0x330000), C(0xFF3366), C(0xFF0033),
    C(0x99CC00), C(0x000000), C(0x000000), C(0x000000), C(0x000000), C(0xCC9900), C(0xFFCC33), C(0xFFCC66),
    C(0xFF9966), C(0xFF6633), C(0xCC3300), C(0x000000), C(0x000000), C(0x000000), C(0x000000), C(0xCC0033),
    C(0xFFFFFF), C(0xCCCCCC), C(0x999999), C(0x666666), C(0x333333), C(0x000000), C(0xFFCC00), C(0xFF9900),
    C(0xFF6600), C(0xFF3300), C(0x000000), C(0x333333), C(0x666666), C(0x999999), C(0xCCCCCC), C(0xFFFFFF),
#undef C
};

// ---- TCustomFrameBitmapEditorColorPickerGrid ----

TCustomFrameBitmapEditorColorPickerGrid::TCustomFrameBitmapEditorColorPickerGrid(QWidget* AOwner)
    : TFrameBitmapEditorColorPicker(AOwner)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageScroller1 = new QScrollArea(this);
    PageScroller1->setObjectName(QStringLiteral("PageScroller1"));
    PageScroller1->setFrameShape(QFrame::Box);
    PageScroller1->setLineWidth(1);
    // With the horizontal bar off and widgetResizable false, only Resize sets the grid's size: its
    // width fits the scroller and its height grows with the rows.
    PageScroller1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PageScroller1->setWidgetResizable(false);
    PageScroller1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(PageScroller1);
    FColorPicker = new TColorGrid;
    FColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    FColorPicker->SetAutoCellSize(true);
    FColorPicker->SetMinCellSize(8);
    FColorPicker->SetMaxCellSize(16);
    FColorPicker->setAutoFillBackground(false);
    PageScroller1->setWidget(FColorPicker);
    // The filter lets eventFilter re-run Resize on viewport resizes and take over wheel scrolling.
    PageScroller1->viewport()->installEventFilter(this);

    FColorPicker->OnMouseDown = [this](TColorGrid*, QMouseEvent* Event) {
        // ORing in button() makes sure the button that caused the press counts, so left picks
        // primary and right picks secondary.
        GuardedCall([&] { Pick(Event->position().toPoint(), Event->buttons() | Event->button()); });
    };
    FColorPicker->OnMouseMove = [this](TColorGrid*, QMouseEvent* Event) {
        // A drag keeps picking whichever cell is under the pointer, but only while left or right
        // is held; plain hovering does nothing.
        if (Event->buttons() & (Qt::LeftButton | Qt::RightButton))
            GuardedCall([&] { Pick(Event->position().toPoint(), Event->buttons()); });
    };
    // A double-click edits FIndex, the cell picked by the press that came just before it.
    FColorPicker->OnDblClick = [this](TColorGrid*, QMouseEvent* Event) {
        const Qt::MouseButtons buttons = Event->buttons() | Event->button();
        if (buttons & (Qt::LeftButton | Qt::RightButton)) GuardedCall([&] { EditCell(buttons); });
    };

    // This default shows a read-only open dialog and returns false when the user cancels, which
    // leaves the name empty.
    OpenDialogExecute = [this](QString& FileName) {
        FileName = QFileDialog::getOpenFileName(
            this, tr("Open swatch file"), QString(),
            tr("All supported swatch files (*.act *.aco *.pal);;PhotoShop swatch files (*.aco);;"
               "PhotoShop color tables (*.act);;PaintShopPro (*.pal);;All files (*)"),
            nullptr, QFileDialog::ReadOnly);
        return !FileName.isEmpty();
    };
    // An invalid QColor from the dialog means it was cancelled, and Color is then left untouched.
    ColorDialogExecute = [this](TColor& Color) {
        const QColor chosen =
            QColorDialog::getColor(QColor::fromRgb(ColorToQRgb(Color)), this, QString(), QColorDialog::DontUseNativeDialog);
        if (!chosen.isValid()) return false;
        Color = QRgbToColor(chosen.rgb());
        return true;
    };

    PopupMenuSwatches = new QMenu(this);
    PopupMenuSwatches->setObjectName(QStringLiteral("PopupMenuSwatches"));
    // Each command is copied into its slot and run through GuardedCall, as the mouse handlers are.
    auto add = [this](QMenu* Menu, const QString& Caption, const std::function<void()>& Command) {
        QAction* action = Menu->addAction(Caption);
        connect(action, &QAction::triggered, this, [Command] { GuardedCall(Command); });
        return action;
    };
    ActionLoad = add(PopupMenuSwatches, tr("Load swatches..."), [this] {
        QString fileName;
        // The seam is checked for null because it can be replaced or cleared from outside.
        if (OpenDialogExecute && OpenDialogExecute(fileName)) LoadSwatches(fileName);
    });
    ActionSave = add(PopupMenuSwatches, tr("Save swatches..."), [this] { SaveSwatches(); });
    // Swatch files are only read, so saving is not offered.
    ActionSave->setVisible(false);
    PopupMenuSwatches->addSeparator();
    ActionNewEmpty = add(PopupMenuSwatches, tr("New empty swatch"), [this] { NewEmptySwatch(); });
    ActionNewFromBitmap = add(PopupMenuSwatches, tr("New swatch from bitmap"), [this] { NewSwatchFromBitmap(); });
    ActionNewGradient = add(PopupMenuSwatches, tr("New gradient swatch..."), [this] { NewGradientSwatch(); });
    PopupMenuSwatches->addSeparator();
    ActionAddColor = add(PopupMenuSwatches, tr("Add color"), [this] { AddColor(); });
    ActionDeleteColor = add(PopupMenuSwatches, tr("Delete color"), [this] { DeleteColor(); });
    PopupMenuSwatches->addSeparator();
    QMenu* sort = PopupMenuSwatches->addMenu(tr("Sort"));
    ActionSortHue = add(sort, tr("Hue"), [this] { SortColors(skHue); });
    ActionSortSaturation = add(sort, tr("Saturation"), [this] { SortColors(skSaturation); });
    ActionSortLuminance = add(sort, tr("Luminance"), [this] { SortColors(skLuminance); });
    sort->addSeparator();
    ActionSortRed = add(sort, tr("Red"), [this] { SortColors(skRed); });
    ActionSortGreen = add(sort, tr("Green"), [this] { SortColors(skGreen); });
    ActionSortBlue = add(sort, tr("Blue"), [this] { SortColors(skBlue); });
    sort->addSeparator();
    ActionSortReset = add(sort, tr("Reset sort order"), [this] { ResetSortOrder(); });
    PopupMenuSwatches->addSeparator();
    ActionResetSwatch = add(PopupMenuSwatches, tr("Reset swatch"), [this] { ResetSwatch(); });
    // The enabled state is re-evaluated each time the menu opens, so Delete works only while the
    // grid has a selected cell.
    connect(PopupMenuSwatches, &QMenu::aboutToShow, this,
            [this] { ActionDeleteColor->setEnabled(FColorPicker->SelectedColorIndex() >= 0); });
    // Context menus are off so that right-clicks serve picking; the menu is only published through
    // the "PopupMenu" property.
    setProperty("PopupMenu", QVariant::fromValue<QObject*>(PopupMenuSwatches));
    setContextMenuPolicy(Qt::NoContextMenu);
}

TCustomFrameBitmapEditorColorPickerGrid::~TCustomFrameBitmapEditorColorPickerGrid()
{
    // The lambdas capture this, and the grid is a child widget destroyed after this destructor
    // body, so any grid event during that teardown must not reach a half-destroyed frame.
    FColorPicker->OnMouseDown = nullptr;
    FColorPicker->OnMouseMove = nullptr;
    FColorPicker->OnDblClick = nullptr;
}

bool TCustomFrameBitmapEditorColorPickerGrid::GetPalette(TColorArray& Colors)
{
    // The colours are copied in shown order, including any sorting; the call always succeeds.
    const TColorList& list = FColorPicker->Colors();
    Colors.clear();
    Colors.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) Colors.push_back(list.Color(i));
    return true;
}

void TCustomFrameBitmapEditorColorPickerGrid::BeginLoad()
{
    ++FUpdateCount;
}

void TCustomFrameBitmapEditorColorPickerGrid::EndLoad()
{
    // Only the outermost EndLoad resizes, so a nested load costs one layout pass.
    if (--FUpdateCount == 0) Resize();
}

void TCustomFrameBitmapEditorColorPickerGrid::ResetColorMap()
{
    // Sets the identity map, e.g. {0, 1, 2, 3} for four entries, making the current order the
    // loaded order.
    FColorMap.resize(size_t(FColorPicker->Colors().Count()));
    std::iota(FColorMap.begin(), FColorMap.end(), 0);
}

void TCustomFrameBitmapEditorColorPickerGrid::AssignColors(const TColorArray& Colors)
{
    BeginLoad();
    // TFinally runs EndLoad even if an Add throws; it is destroyed last, so Resize sees the
    // finished list and map.
    TFinally done([this] { EndLoad(); });
    TColorList& list = FColorPicker->Colors();
    list.BeginUpdate();
    {
        // The list update ends at this brace, before ResetColorMap reads the new count.
        TFinally listDone([&] { list.EndUpdate(); });
        list.Clear();
        for (TColor color : Colors) list.Add(color);
    }
    FIndex = -1;
    // New entries drop the old pick, and the map becomes the identity over the new count.
    ResetColorMap();
}

void TCustomFrameBitmapEditorColorPickerGrid::LoadSwatches(const QString& FileName)
{
    // Read the whole file first: a file that fails to load leaves the current swatch as it was.
    TColorList loaded;
    // Any failure here throws before the shown list is touched.
    LoadSwatchFile(loaded, FileName);
    BeginLoad();
    // Declared before listDone, so it runs after list.EndUpdate; the map is rebuilt from whatever
    // entries the list ended up with, even when an Add fails. Unlike AssignColors, the file's
    // colour names are kept.
    TFinally done([this] {
        FIndex = -1;
        ResetColorMap();
        EndLoad();
    });
    TColorList& list = FColorPicker->Colors();
    list.BeginUpdate();
    TFinally listDone([&] { list.EndUpdate(); });
    list.Clear();
    for (int i = 0; i < loaded.Count(); ++i) list.Add(loaded.Color(i), loaded.Name(i));
}

void TCustomFrameBitmapEditorColorPickerGrid::SaveSwatches()
{
    throw EInvalidOperation(QStringLiteral("Not implemented"));
}

void TCustomFrameBitmapEditorColorPickerGrid::NewEmptySwatch()
{
    // Clears every entry, the pick and the map.
    AssignColors({});
}

void TCustomFrameBitmapEditorColorPickerGrid::NewSwatchFromBitmap()
{
    if (!BitmapEditor()) return;
    const auto busy = SaveCursor(crHourGlass);
    const TBitmap32& buffer = BitmapEditor()->GetBuffer();
    std::vector<uint32_t> colors;
    for (int y = 0; y < buffer.Height(); ++y) {
        const TColor32* row = buffer.ScanLine(y);
        for (int x = 0; x < buffer.Width(); ++x)
            if (row[x] >> 24) colors.push_back(row[x] & 0xFFFFFF);
    }
    // Sorting and then removing adjacent duplicates leaves each distinct colour once, in ascending
    // 0xRRGGBB order.
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    TColorArray entries;
    entries.reserve(colors.size());
    for (uint32_t c : colors) entries.push_back(RGBOf(c));
    AssignColors(entries);
}

void TCustomFrameBitmapEditorColorPickerGrid::NewGradientSwatch()
{
    if (!BitmapEditor()) return;
    const auto busy = SaveCursor(crHourGlass);
    const TColor32 primary = BitmapEditor()->GetColorPrimary();
    const TColor32 secondary = BitmapEditor()->GetColorSecondary();
    // Both halves weigh the primary by k and the secondary by 255 - k.
    TColorArray entries;
    entries.reserve(256);
    for (uint32_t k = 0; k < 256; ++k) {
        TColor32 mixed = 0;
        // Shifts 0, 8 and 16 visit blue, green and red; the alpha byte of mixed stays zero, and
        // RGBOf ignores it anyway.
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t p = (primary >> shift) & 0xFF;
            const uint32_t s = (secondary >> shift) & 0xFF;
            // At k = 0 the sum is 255·s, so entry 0 is the secondary colour and entry 255 the
            // primary; k = 128 with p = 255 and s = 0 gives 128.
            mixed |= Div255(k * p + (255 - k) * s) << shift;
        }
        entries.push_back(RGBOf(mixed));
    }
    AssignColors(entries);
}

void TCustomFrameBitmapEditorColorPickerGrid::AddColor()
{
    TColorList& list = FColorPicker->Colors();
    // The copied colour is the grid's selected colour, not FColor.
    const TColor color = FColorPicker->SelectedColor();
    const int index = list.Add(color);
    // The map is a permutation of 0..n-1, so the new entry's load position, n, equals its index in
    // the list.
    FColorMap.push_back(index);
    FColorPicker->SetSelectedColorIndex(index);
    // This runs outside BeginLoad, so the grid grows at once and ScrollIntoView sees the new row.
    Resize();
    ScrollIntoView(index);
}

void TCustomFrameBitmapEditorColorPickerGrid::DeleteColor()
{
    const int index = FColorPicker->SelectedColorIndex();
    if (index < 0) return;
    // The selection is cleared first so the grid never points at a removed or shifted cell.
    FColorPicker->SetSelectedColorIndex(-1);
    const int loaded = FColorMap[size_t(index)];
    FColorMap.erase(FColorMap.begin() + index);
    // The gap in load positions is closed so the map stays a permutation: map {2, 0, 3, 1},
    // deleting index 0 (loaded 2), becomes {0, 3, 1} and then {0, 2, 1}.
    for (int& position : FColorMap)
        if (position > loaded) --position;
    // FIndex forgets the deleted cell, or moves down one when it lay beyond it.
    if (FIndex == index)
        FIndex = -1;
    else if (FIndex > index)
        --FIndex;
    FColorPicker->Colors().Delete(index);
    Resize();
}

void TCustomFrameBitmapEditorColorPickerGrid::SortColors(TColorSortKey Key)
{
    const auto busy = SaveCursor(crHourGlass);
    TColorList& list = FColorPicker->Colors();
    const int count = list.Count();
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> keys(static_cast<size_t>(count));
    // Each key is computed once per entry, not once per comparison.
    for (int i = 0; i < count; ++i) keys[size_t(i)] = SortKey(list.Color(i), Key);
    // The sort is stable and descending, so keys {5, 9, 5} give order {1, 0, 2}, and equal keys
    // keep their current relative order.
    std::stable_sort(order.begin(), order.end(), [&](int A, int B) { return keys[size_t(A)] > keys[size_t(B)]; });

    std::vector<std::pair<TColor, QString>> entries;
    entries.reserve(size_t(count));
    // Colours and names are copied out because Clear discards them.
    for (int i = 0; i < count; ++i) entries.emplace_back(list.Color(i), list.Name(i));
    std::vector<int> map(static_cast<size_t>(count));
    int picked = -1;
    list.BeginUpdate();
    {
        TFinally done([&] { list.EndUpdate(); });
        list.Clear();
        for (int i = 0; i < count; ++i) {
            const int from = order[size_t(i)];
            list.Add(entries[size_t(from)].first, entries[size_t(from)].second);
            // Each entry carries its load position with it, so ResetSortOrder can undo any number
            // of sorts.
            map[size_t(i)] = FColorMap[size_t(from)];
            // The pick follows its cell to its new position; when FIndex is -1 it stays -1.
            if (from == FIndex) picked = i;
        }
    }
    FColorMap = std::move(map);
    FIndex = picked;
}

void TCustomFrameBitmapEditorColorPickerGrid::ResetSortOrder()
{
    const auto busy = SaveCursor(crHourGlass);
    TColorList& list = FColorPicker->Colors();
    const int count = list.Count();
    std::vector<std::pair<TColor, QString>> entries(static_cast<size_t>(count));
    // Entries are scattered back to their load positions: map {2, 0, 1} with entries A, B, C
    // yields B, C, A.
    for (int i = 0; i < count; ++i) entries[size_t(FColorMap[size_t(i)])] = {list.Color(i), list.Name(i)};
    // Under the identity map that ResetColorMap sets next, the load position is the picked cell's
    // new index.
    const int picked = FIndex >= 0 ? FColorMap[size_t(FIndex)] : -1;
    list.BeginUpdate();
    {
        TFinally done([&] { list.EndUpdate(); });
        list.Clear();
        for (const auto& entry : entries) list.Add(entry.first, entry.second);
    }
    ResetColorMap();
    FIndex = picked;
}

void TCustomFrameBitmapEditorColorPickerGrid::ScrollIntoView(int Index)
{
    if (Index < 0) return;
    const int visible = PageScroller1->viewport()->height();
    // When the whole grid fits in the viewport there is nothing to scroll.
    if (FColorPicker->height() <= visible) return;
    int x = 0, y = 0;
    FColorPicker->ColorIndexToMouse(Index, x, y);
    QScrollBar* bar = PageScroller1->verticalScrollBar();
    const int position = bar->value();
    // A cell outside the visible band [position, position + visible) is centred: visible 200 and y
    // 500 give value 400. QScrollBar clamps the value into its range.
    if (y < position || y >= position + visible) bar->setValue(y - visible / 2);
}

bool TCustomFrameBitmapEditorColorPickerGrid::Pick(const QPoint& Pos, Qt::MouseButtons Buttons)
{
    const int index = FColorPicker->MouseToColorIndex(Pos.x(), Pos.y());
    // A click between or beyond the cells changes neither FColor nor FIndex.
    if (index < 0) return false;
    FColor = FColorPicker->Colors().Color(index);
    FIndex = index;
    // Left wins when both buttons are held; a press with neither button records the pick without
    // notifying.
    if (Buttons & Qt::LeftButton)
        Notify(cpnPrimaryPicked);
    else if (Buttons & Qt::RightButton)
        Notify(cpnSecondaryPicked);
    return true;
}

void TCustomFrameBitmapEditorColorPickerGrid::EditCell(Qt::MouseButtons Buttons)
{
    const int index = FIndex;
    // FIndex is checked against the count as well as against -1, and nothing happens without a
    // dialog seam.
    if (index < 0 || index >= FColorPicker->Colors().Count() || !ColorDialogExecute) return;
    TColor color = FColorPicker->Colors().Color(index);
    // Cancelling, or choosing the same colour, returns without any notification.
    if (!ColorDialogExecute(color) || color == FColorPicker->Colors().Color(index)) return;
    FColorPicker->Colors().SetColor(index, color);
    FColorPicker->SetSelectedColorIndex(index);
    FColor = color;
    FIndex = index;
    // The palette change is announced before the pick, so listeners see the new entry first; any
    // button other than left counts as secondary.
    Notify(cpnPaletteChanged);
    Notify((Buttons & Qt::LeftButton) ? cpnPrimaryPicked : cpnSecondaryPicked);
}

void TCustomFrameBitmapEditorColorPickerGrid::Resize()
{
    if (FUpdateCount > 0) return;
    // The width decides the cells; the height follows the rows. The width is taken from the room the
    // scroller has without its bar, less the bar whenever the rows outgrow that room: a width read off
    // the viewport would change with the bar, and where wide cells overflow but narrow ones fit, the bar
    // would show and hide for ever.
    const QSize room = PageScroller1->maximumViewportSize();
    int width = room.width();
    // With a height limit too large to bind, this asks how tall the rows would be at the bar-less
    // width.
    if (FColorPicker->SizeFor(QSize(width, QWIDGETSIZE_MAX / 2)).height() > room.height())
        width -= PageScroller1->verticalScrollBar()->sizeHint().width();
    FColorPicker->RequestSize(QSize(width, QWIDGETSIZE_MAX / 2));
    // One scroll step is one row: a cell plus the grid line.
    PageScroller1->verticalScrollBar()->setSingleStep(FColorPicker->CellSize() + FColorPicker->GridSize());
}

void TCustomFrameBitmapEditorColorPickerGrid::resizeEvent(QResizeEvent* Event)
{
    TFrameBitmapEditorColorPicker::resizeEvent(Event);
    Resize();
}

bool TCustomFrameBitmapEditorColorPickerGrid::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PageScroller1->viewport()) {
        if (Event->type() == QEvent::Resize) {
            // The resize is not consumed; it still passes on to the base filter.
            Resize();
        } else if (Event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(Event);
            const int step = FColorPicker->CellSize() + FColorPicker->GridSize();
            QScrollBar* bar = PageScroller1->verticalScrollBar();
            // Qt reports 120 per wheel notch, so one notch up scrolls one row up and -240 scrolls
            // two rows down; smaller deltas truncate to no movement.
            bar->setValue(bar->value() - (wheel->angleDelta().y() / 120) * step);
            // Consuming the event stops the scroll area from scrolling a second time.
            return true;
        }
    }
    return TFrameBitmapEditorColorPicker::eventFilter(Watched, Event);
}

// ---- TFrameBitmapEditorColorPickerPalette ----

TFrameBitmapEditorColorPickerPalette::TFrameBitmapEditorColorPickerPalette(QWidget* AOwner)
    : TCustomFrameBitmapEditorColorPickerGrid(AOwner)
{
    FColorPicker->SetHint(tr("Index: %0:d\rRed: %1:d\rGreen: %2:d\rBlue: %3:d\rHex: %1:.2X%2:.2X%3:.2X"));
    // The Palette picker keeps the base class's empty ResetSwatch, so the command is disabled.
    ActionResetSwatch->setEnabled(false);
}

QString TFrameBitmapEditorColorPickerPalette::GetCaption()
{
    return tr("Palette");
}

int TFrameBitmapEditorColorPickerPalette::SelectColor(TColor, int Index)
{
    // The host speaks palette indexes; the cells may have been sorted.
    const auto cell = std::find(FColorMap.begin(), FColorMap.end(), Index);
    // An Index of -1, or one not found in the map, leaves the grid's selection as it was.
    if (Index >= 0 && cell != FColorMap.end()) {
        const int position = int(cell - FColorMap.begin());
        FColorPicker->SetSelectedColorIndex(position);
        ScrollIntoView(position);
    }
    const int selected = FColorPicker->SelectedColorIndex();
    // The returned value is a palette index: with map {2, 0, 1}, Index 0 selects cell 1 and
    // returns 0.
    return selected >= 0 ? FColorMap[size_t(selected)] : -1;
}

int TFrameBitmapEditorColorPickerPalette::GetColorIndex()
{
    // The range check covers an FIndex beyond the map, which yields -1.
    return FIndex >= 0 && FIndex < int(FColorMap.size()) ? FColorMap[size_t(FIndex)] : -1;
}

bool TFrameBitmapEditorColorPickerPalette::SetPalette(const TColorArray& Colors)
{
    // AssignColors sets the identity map, so each palette index starts equal to its cell position.
    AssignColors(Colors);
    return true;
}

bool TFrameBitmapEditorColorPickerPalette::GetPalette(TColorArray& Colors)
{
    const TColorList& list = FColorPicker->Colors();
    ATELIER_ASSERT(int(FColorMap.size()) == list.Count());
    Colors.assign(size_t(list.Count()), TColor(0));
    // The inverse of the map puts each colour back at its palette index, undoing any sorting.
    for (int i = 0; i < list.Count(); ++i) Colors[size_t(FColorMap[size_t(i)])] = list.Color(i);
    return true;
}

// ---- TFrameBitmapEditorColorPickerSwatch ----

TFrameBitmapEditorColorPickerSwatch::TFrameBitmapEditorColorPickerSwatch(QWidget* AOwner)
    : TCustomFrameBitmapEditorColorPickerGrid(AOwner)
{
    FColorPicker->SetHint(tr("Red: %1:d\rGreen: %2:d\rBlue: %3:d\rHex: %1:.2X%2:.2X%3:.2X"));
    // The new picker starts filled with the default swatch.
    ResetSwatch();
}

QString TFrameBitmapEditorColorPickerSwatch::GetCaption()
{
    return tr("Swatch");
}

int TFrameBitmapEditorColorPickerSwatch::SelectColor(TColor Color, int)
{
    // The Index argument is ignored; the grid selects by colour, and the value returned is a shown
    // position.
    FColorPicker->SetSelectedColor(Color);
    const int selected = FColorPicker->SelectedColorIndex();
    ScrollIntoView(selected);
    return selected;
}

void TFrameBitmapEditorColorPickerSwatch::ResetSwatch()
{
    // All 256 entries are copied, and the map becomes the identity.
    AssignColors(TColorArray(std::begin(DefaultSwatch), std::end(DefaultSwatch)));
}

// ---- factory and registration ----

std::unique_ptr<IBitmapEditorColorPicker>
TBitmapEditorColorPickerPaletteFactory::CreateColorPicker(IBitmapEditor* BitmapEditor)
{
    // The base factory creates the picker; only grid pickers receive the colour-picker cursor, and
    // any other picker is returned as it is.
    std::unique_ptr<IBitmapEditorColorPicker> picker = TBitmapEditorColorPickerFactory::CreateColorPicker(BitmapEditor);
    if (auto* grid = dynamic_cast<TCustomFrameBitmapEditorColorPickerGrid*>(picker.get()))
        grid->SetColorPickerCursor(ToolColorPickerCursor());
    return picker;
}

void koBitmapEditorColorPickerGrid_Initialize()
{
    // A second call returns early, so the factories are never registered twice.
    if (!Factories().empty()) return;
    // Both factories share the ID "swatch" and are told apart by their kinds: cpIndex for Palette,
    // cpRGB for Swatch.
    Factories().push_back(std::make_unique<TBitmapEditorColorPickerPaletteFactory>(
        TFrameBitmapEditorColorPickerPalette::ClassInfo(), QStringLiteral("swatch"), TBitmapEditorColorPickerKinds{cpIndex}, 0));
    Factories().push_back(std::make_unique<TBitmapEditorColorPickerPaletteFactory>(
        TFrameBitmapEditorColorPickerSwatch::ClassInfo(), QStringLiteral("swatch"), TBitmapEditorColorPickerKinds{cpRGB}, 0));
}

// Factories are destroyed in reverse order of registration; the vector itself remains, so
// Initialize can run again.
void koBitmapEditorColorPickerGrid_Finalize()
{
    while (!Factories().empty()) Factories().pop_back();
}
