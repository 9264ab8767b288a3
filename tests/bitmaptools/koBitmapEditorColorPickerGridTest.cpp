// The Palette and Swatch pickers: picking with the mouse, editing cells, building, sorting and
// restoring swatches, and the palette indexes they report to the host after sorting.

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerGrid.h"
#include "ColorPickerTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using namespace color_picker_test;

namespace {

// Reads the grid's colour list in the order the cells show it, so after a sort it gives the sorted
// order, not the loaded one.
std::vector<uint32_t> Values(TCustomFrameBitmapEditorColorPickerGrid& Picker)
{
    std::vector<uint32_t> result;
    const TColorList& list = Picker.ColorPicker()->Colors();
    for (int i = 0; i < list.Count(); ++i) result.push_back(list.Color(i));
    return result;
}

// Same walk over the entry names; the sort tests follow whole entries by name, because two entries
// can share a colour.
QStringList Names(TCustomFrameBitmapEditorColorPickerGrid& Picker)
{
    QStringList result;
    const TColorList& list = Picker.ColorPicker()->Colors();
    for (int i = 0; i < list.Count(); ++i) result << list.Name(i);
    return result;
}

// The centre of a cell, in grid coordinates.
QPoint CellCentre(const TColorGrid& Grid, int Index)
{
    int x = 0, y = 0;
    // ColorIndexToMouse fills x and y with the cell's corner, in grid coordinates.
    Grid.ColorIndexToMouse(Index, x, y);
    // GridSize() plus half a cell lands mid-cell: with the fixture's 16-pixel cells that is
    // GridSize() + 8 from the corner.
    const int half = Grid.GridSize() + Grid.CellSize() / 2;
    return {x + half, y + half};
}

TBitmap Image(int Width, int Height, const std::vector<QRgb>& Pixels)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    // Pixels are read row by row, so entry i lands at (i % Width, i / Width): with Width 3, entry
    // 4 is (1, 1). Pixels needs Width * Height entries.
    for (int i = 0; i < Width * Height; ++i) image.setPixel(i % Width, i / Width, Pixels[size_t(i)]);
    return TBitmap::FromQImage(image);
}

// Counts the resizes of the widgets it watches.
class TResizeCounter : public QObject {
public:
    // Public so a test can zero it between settling and measuring.
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Resize) ++Count;
        // Returning false lets every event reach the watched widget, so counting does not change
        // the layout under test.
        return false;
    }
};

void ProcessEvents(int Rounds)
{
    // One pass may leave layout and resize work that earlier events posted; several rounds give
    // the widgets time to settle.
    for (int i = 0; i < Rounds; ++i) QCoreApplication::processEvents();
}

class ColorPickerGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
    }
    // A picker shown at a size that gives 16-pixel cells, subscribed to Kinds.
    template <class T>
    std::unique_ptr<T> Make()
    {
        auto picker = std::make_unique<T>();
        picker->SetBitmapEditor(&Editor);
        picker->resize(300, 200);
        picker->show();
        // Subscribing last means Kinds holds only notices from the test's own calls and clicks.
        picker->Subscribe(&Kinds);
        return picker;
    }

    // The test body's picker is destroyed when the body ends, before this fixture-owned editor
    // goes.
    TBitmapEditor Editor;
    TKinds Kinds;
};

} // namespace

TEST(DefaultSwatch, HoldsTheWebColoursInItsOwnOrder)
{
    uint32_t sum = 0;
    std::set<uint32_t> distinct;
    for (TColor color : DefaultSwatch) {
        // Multiplying by 31 before each add makes the sum depend on order as well as content, so
        // the constant below pins the sequence; uint32_t arithmetic wraps modulo 2^32.
        sum = sum * 31 + color.Value;
        distinct.insert(color.Value);
        // Each channel must be one of 0, 0x33, ..., 0xFF. Six levels per channel give 6 * 6 * 6 =
        // 216 colours, and the distinct count requires all of them.
        for (int channel : {GetRValue(color), GetGValue(color), GetBValue(color)}) EXPECT_EQ(channel % 0x33, 0);
    }
    EXPECT_EQ(sum, 0xE6A922D1u);
    // There are 256 entries (index 255, and the swatch picker shows 256), so 40 repeat a colour.
    EXPECT_EQ(distinct.size(), 216u);
    EXPECT_EQ(DefaultSwatch[6], RGBColor(0xFF, 0xCC, 0x00));
    EXPECT_EQ(DefaultSwatch[255], clWhite);
}

TEST_F(ColorPickerGrid, TheSwatchPickerStartsWithTheDefaultSwatchAndPicksWithEitherButton)
{
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    EXPECT_EQ(picker->GetCaption(), QStringLiteral("Swatch"));
    TColorArray colors;
    ASSERT_TRUE(picker->GetPalette(colors));
    EXPECT_TRUE(std::equal(colors.begin(), colors.end(), std::begin(DefaultSwatch), std::end(DefaultSwatch)));
    // The swatch picker refuses a host palette, and its picks report palette index -1 below.
    EXPECT_FALSE(picker->SetPalette({clBlack}));
    EXPECT_EQ(picker->ColorPicker()->CellSize(), 16);

    TColorGrid* grid = picker->ColorPicker();
    // The left button sets the primary colour and the right button the secondary, as the two
    // notice kinds show.
    Click(grid, Qt::LeftButton, CellCentre(*grid, 6));
    EXPECT_EQ(picker->GetColor(), RGBColor(0xFF, 0xCC, 0x00));
    EXPECT_EQ(picker->GetColorIndex(), -1);
    Click(grid, Qt::RightButton, CellCentre(*grid, 17));
    EXPECT_EQ(picker->GetColor(), clBlack);
    // A press beside the cells picks nothing.
    Click(grid, Qt::LeftButton, QPoint(grid->width() - 1, grid->height() - 1) + QPoint(0, 50));
    EXPECT_EQ(Kinds.Kinds, (std::vector<int>{cpnPrimaryPicked, cpnSecondaryPicked}));

    // The colour is looked up among the cells and its cell (6) is returned; the index 99 does not
    // override a match.
    EXPECT_EQ(picker->SelectColor(RGBColor(0xFF, 0xCC, 0x00), 99), 6);
    // A colour no cell holds gives -1, even when the index names a real cell.
    EXPECT_EQ(picker->SelectColor(RGBColor(1, 2, 3), 6), -1);
    // Selecting from the host sends no notice.
    EXPECT_EQ(Kinds.Kinds.size(), 2u);
}

TEST_F(ColorPickerGrid, EditingACellTellsThePaletteChangeOnlyForANewColour)
{
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    TColorGrid* grid = picker->ColorPicker();
    TColor answer = DefaultSwatch[3];
    int asked = 0;
    // The dialog hook counts calls, checks that it is offered the cell's colour, writes back the
    // answer and reports acceptance.
    picker->ColorDialogExecute = [&](TColor& Color) {
        ++asked;
        EXPECT_EQ(Color, DefaultSwatch[3]);
        Color = answer;
        return true;
    };
    // The first edit answers the cell's existing colour, so the cell stays as it was and no
    // palette-change notice is sent.
    DoubleClick(grid, Qt::LeftButton, CellCentre(*grid, 3));
    EXPECT_EQ(asked, 1);
    // This is counted anywhere in Kinds, because the double-click's presses add pick notices.
    EXPECT_EQ(std::count(Kinds.Kinds.begin(), Kinds.Kinds.end(), int(cpnPaletteChanged)), 0);
    EXPECT_EQ(Values(*picker)[3], DefaultSwatch[3]);

    // Cleared so the checks below see only the second edit.
    Kinds.Kinds.clear();
    answer = RGBColor(1, 2, 3);
    DoubleClick(grid, Qt::RightButton, CellCentre(*grid, 3));
    EXPECT_EQ(Values(*picker)[3], RGBColor(1, 2, 3));
    EXPECT_EQ(picker->GetColor(), RGBColor(1, 2, 3));
    // Asserted first so that index size() - 2 cannot wrap on a short list.
    ASSERT_GE(Kinds.Kinds.size(), 2u);
    EXPECT_EQ(Kinds.Kinds[Kinds.Kinds.size() - 2], cpnPaletteChanged);
    EXPECT_EQ(Kinds.Kinds.back(), cpnSecondaryPicked);
    EXPECT_EQ(grid->SelectedColorIndex(), 3);
}

TEST_F(ColorPickerGrid, SortingMovesWholeEntriesAndResetBringsBackTheLoadedOrder)
{
    // Red bytes 10, 30, 30, 20 with names: a stable sort keeps b before c.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("named.aco")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray aco("\0\2\0\4", 4);
    // Each record carries a red byte and a one-letter name; green and blue read back as 0.
    for (auto [red, name] : {std::pair{0x0A, 'a'}, std::pair{0x1E, 'b'}, std::pair{0x1E, 'c'}, std::pair{0x14, 'd'}}) {
        aco += QByteArray("\0\0", 2) + char(red) + QByteArray(7, '\0');
        aco += QByteArray("\0\0\0\2\0", 5) + name + QByteArray("\0\0", 2);
    }
    file.write(aco);
    file.close();
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    picker->LoadSwatches(file.fileName());
    ASSERT_EQ(Names(*picker), (QStringList{"a", "b", "c", "d"}));

    // Sorting puts the highest red first: 30, 30, 20, 10 gives b, c, d, a.
    picker->SortColors(skRed);
    EXPECT_EQ(Names(*picker), (QStringList{"b", "c", "d", "a"}));
    // For each shown cell, ColorMap gives the entry's loaded position: b was 1, c 2, d 3 and a 0.
    EXPECT_EQ(picker->ColorMap(), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(Values(*picker)[0], RGBColor(0x1E, 0, 0));
    picker->ResetSortOrder();
    EXPECT_EQ(Names(*picker), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(Values(*picker)[3], RGBColor(0x14, 0, 0));

    // Deleting after a sort keeps the record whole: the others still go back to their order.
    picker->SortColors(skRed);
    picker->ColorPicker()->SetSelectedColorIndex(1); // "c"
    // After the sort, b, c, d, a are shown, so this removes c.
    picker->DeleteColor();
    picker->ResetSortOrder();
    EXPECT_EQ(Names(*picker), (QStringList{"a", "b", "d"}));
}

TEST_F(ColorPickerGrid, ThePalettePickerSpeaksPaletteIndexesAfterSorting)
{
    auto picker = Make<TFrameBitmapEditorColorPickerPalette>();
    EXPECT_EQ(picker->GetCaption(), QStringLiteral("Palette"));
    EXPECT_EQ(picker->ColorPicker()->Colors().Count(), 0);
    const TColorArray palette{RGBColor(10, 0, 0), RGBColor(40, 0, 0), RGBColor(20, 0, 0), RGBColor(30, 0, 0)};
    ASSERT_TRUE(picker->SetPalette(palette));
    // With clNone the index alone chooses: index 2 selects cell 2 and returns it.
    EXPECT_EQ(picker->SelectColor(clNone, 2), 2);
    EXPECT_EQ(picker->ColorPicker()->SelectedColorIndex(), 2);

    // Cells now hold host indexes 1, 3, 2, 0.
    picker->SortColors(skRed); // 40, 30, 20, 10
    TColorGrid* grid = picker->ColorPicker();
    Click(grid, Qt::LeftButton, CellCentre(*grid, 1));
    EXPECT_EQ(picker->GetColor(), RGBColor(30, 0, 0));
    // The pick reports the host's index 3 for red 30, not cell number 1.
    EXPECT_EQ(picker->GetColorIndex(), 3);
    TColorArray colors;
    ASSERT_TRUE(picker->GetPalette(colors));
    // GetPalette keeps the host's order whatever the sort, which the next line relies on.
    EXPECT_EQ(colors, palette);
    EXPECT_EQ(colors[size_t(picker->GetColorIndex())], picker->GetColor());

    // The host's index 0 is the cell that now shows red 10; an index beyond keeps it.
    EXPECT_EQ(picker->SelectColor(clNone, 0), 0);
    EXPECT_EQ(grid->SelectedColorIndex(), 3);
    EXPECT_EQ(picker->SelectColor(clNone, 4), 0);
    EXPECT_EQ(grid->SelectedColorIndex(), 3);

    picker->ResetSortOrder();
    EXPECT_EQ(Values(*picker), (std::vector<uint32_t>{palette.begin(), palette.end()}));
    EXPECT_EQ(picker->GetColorIndex(), 3);
    // Once the shown order is the loaded one again, the reset action is disabled.
    EXPECT_FALSE(picker->ActionResetSwatch->isEnabled());
}

TEST_F(ColorPickerGrid, SwatchesFromTheBitmapAndFromAGradient)
{
    // Blue (0x0000FF) sorts before dark red (0x010000) by the 24-bit value with red high; the
    // transparent pixel's colour is left out.
    Editor.SetBitmap(Image(3, 2, {0xFF010000, 0xFF0000FF, 0x00123456, 0xFF0000FF, 0x80010000, 0xFF010000}));
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    picker->NewSwatchFromBitmap();
    // Six pixels give two entries. Repeats merge, and the half-transparent 0x80010000 adds
    // nothing, since its colour is the opaque pixels' dark red.
    EXPECT_EQ(Values(*picker), (std::vector<uint32_t>{RGBColor(0, 0, 0xFF), RGBColor(1, 0, 0)}));
    // A newly built swatch counts as loaded in its built order, so the map is the identity.
    EXPECT_EQ(picker->ColorMap(), (std::vector<int>{0, 1}));

    Editor.SetColorPrimary(0xFFFF0000);
    Editor.SetColorSecondary(0x800000FF);
    // The gradient runs from the secondary colour at 0 to the primary at 255, with alpha dropped,
    // so entry i is (i, 0, 255 - i): 128 gives red 128, blue 127.
    picker->NewGradientSwatch();
    const std::vector<uint32_t> gradient = Values(*picker);
    ASSERT_EQ(gradient.size(), 256u);
    EXPECT_EQ(gradient.front(), RGBColor(0, 0, 255));
    EXPECT_EQ(gradient.back(), RGBColor(255, 0, 0));
    EXPECT_EQ(gradient[128], RGBColor(128, 0, 127));
    EXPECT_EQ(gradient[127], RGBColor(127, 0, 128));

    picker->NewEmptySwatch();
    EXPECT_EQ(picker->ColorPicker()->Colors().Count(), 0);
    picker->ResetSwatch();
    EXPECT_EQ(picker->ColorPicker()->Colors().Count(), 256);
}

TEST_F(ColorPickerGrid, AddingTakesTheColourLastShownEvenWhenNoCellHoldsIt)
{
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    // The colour is in no cell, so -1 is returned, yet the picker keeps it as the colour shown.
    EXPECT_EQ(picker->SelectColor(RGBColor(1, 2, 3), -1), -1);
    // AddColor appends that colour as cell 256, selects it, and maps it to loaded position 256.
    picker->AddColor();
    ASSERT_EQ(picker->ColorPicker()->Colors().Count(), 257);
    EXPECT_EQ(Values(*picker).back(), RGBColor(1, 2, 3));
    EXPECT_EQ(picker->ColorPicker()->SelectedColorIndex(), 256);
    EXPECT_EQ(picker->ColorMap().back(), 256);
}

TEST_F(ColorPickerGrid, AFailedLoadKeepsTheCurrentSwatchAndReportsTheError)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("cut.aco")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\0\1\0\3\0\0\xFF\0\0\0\0\0\0\0\0\0\0\0\xFF\0\0\0\0\0\0", 24));
    file.close();
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    const std::vector<uint32_t> before = Values(*picker);
    ASSERT_EQ(before.size(), 256u);
    // The file holds two whole colours of three: none of them replaces the swatch the user had.
    EXPECT_THROW(picker->LoadSwatches(file.fileName()), ESwatchError);
    // The failed load changes nothing: values and map stay those of the default swatch.
    EXPECT_EQ(Values(*picker), before);
    EXPECT_EQ(picker->ColorMap().size(), 256u);
    EXPECT_THROW(picker->SaveSwatches(), Exception);
    EXPECT_FALSE(picker->ActionSave->isVisible());
}

TEST(ColorPickerGridRegistry, PaletteImagesGetThePalettePickerAndOthersTheSwatch)
{
    // Registers the grid pickers with the shared service; Finalize below withdraws them, which the
    // last check needs.
    koBitmapEditorColorPickerGrid_Initialize();
    auto captionOf = [](TBitmapEditorColorPickerKind Kind) {
        auto pickers = BitmapEditorColorPickerService()->GetColorPickers(Kind)->GetEnumerator();
        QStringList captions;
        while (pickers->MoveNext()) captions << pickers->GetCurrent()->CreateColorPicker(nullptr)->GetCaption();
        return captions;
    };
    EXPECT_TRUE(captionOf(cpIndex).contains(QStringLiteral("Palette")));
    // Indexed images get the palette picker but not the swatch picker.
    EXPECT_FALSE(captionOf(cpIndex).contains(QStringLiteral("Swatch")));
    EXPECT_TRUE(captionOf(cpRGB).contains(QStringLiteral("Swatch")));
    koBitmapEditorColorPickerGrid_Finalize();
    EXPECT_FALSE(captionOf(cpRGB).contains(QStringLiteral("Swatch")));
}

TEST_F(ColorPickerGrid, TheMenuLoadsWhatTheOpenDialogNames)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("three.pal")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n");
    file.close();
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    bool cancelled = true;
    // The hook sets a name even when it reports cancel, so the first trigger proves that
    // cancelling loads nothing.
    picker->OpenDialogExecute = [&](QString& FileName) {
        FileName = file.fileName();
        return !cancelled;
    };
    picker->ActionLoad->trigger();
    EXPECT_EQ(picker->ColorPicker()->Colors().Count(), 256);
    cancelled = false;
    picker->ActionLoad->trigger();
    EXPECT_EQ(Values(*picker), (std::vector<uint32_t>{RGBColor(1, 2, 3), RGBColor(4, 5, 6), RGBColor(7, 8, 9)}));
    picker->ActionSortBlue->trigger();
    // Highest blue first puts (7, 8, 9) in front.
    EXPECT_EQ(Values(*picker).front(), RGBColor(7, 8, 9));
    picker->ActionResetSwatch->trigger();
    // Resetting the swatch returns to the 256 default colours, not to the three loaded ones.
    EXPECT_EQ(picker->ColorPicker()->Colors().Count(), 256);
}

// The cells follow the scroller's width, and its bar takes width away: where wide cells overflow the
// height but narrow ones fit, the bar showed and hid for ever and the program spun. At every size the
// rows must either fit with the bar hidden or overflow with it shown, and stay so.
TEST_F(ColorPickerGrid, TheSwatchScrollerSettlesAtEverySize)
{
    auto picker = Make<TFrameBitmapEditorColorPickerSwatch>();
    QScrollArea* scroller = picker->PageScroller1;
    TColorGrid* grid = picker->ColorPicker();
    // Resizes of either the viewport or the grid mean the layout has not settled.
    TResizeCounter resizes;
    scroller->viewport()->installEventFilter(&resizes);
    grid->installEventFilter(&resizes);
    QStringList restless, wrong;
    // Four widths by 111 heights (100 to 320 in steps of 2) give 444 sizes.
    for (const int width : {180, 200, 230, 290})
        for (int height = 100; height <= 320; height += 2) {
            picker->resize(width, height);
            ProcessEvents(4);
            // After four settling rounds the count is zeroed; any resize in the next eight marks
            // the size restless.
            resizes.Count = 0;
            ProcessEvents(8);
            const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
            if (resizes.Count > 0) restless << size;
            const bool bar = scroller->verticalScrollBar()->isVisible();
            const QSize view = scroller->viewport()->size();
            // Rows hidden with no bar to reach them, a bar with nothing to scroll, or cells under the bar.
            if (bar != (grid->height() > view.height()) || grid->width() > view.width()) wrong << size;
        }
    EXPECT_TRUE(restless.isEmpty()) << restless.join(u' ').toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u' ').toStdString();
}
