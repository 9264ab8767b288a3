// The bitmap editor frame's Swatches panel with the program's own pickers: the default swatch and the
// colour pickers for true-colour images, the image's palette for palette images, and what picking and
// editing there does to the frame's colours and palette.
#include "editors/koAtelierBitmap.h"

#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerGrid.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSL.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSV.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHexagon.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemIconCursor.h"
#include "model/koResourcesModule.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"
#include "shell/koDockForm.h"

#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

namespace bitmap_swatches_test {

// Fixture that opens a bitmap or icon item in a real bitmap editor frame. SetUp registers the
// resource kinds, the editor, the frame and the four picker kinds, and swaps in the dummy
// configuration service factory. TearDown undoes each of these and puts the earlier factory back.
class BitmapEditorSwatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koAtelierBitmap_Initialize();
        koBitmapEditorColorPickerGrid_Initialize();
        koBitmapEditorColorPickerHexagon_Initialize();
        koBitmapEditorColorPickerHSL_Initialize();
        koBitmapEditorColorPickerHSV_Initialize();
        // The factory that was in place is kept so TearDown can restore it, leaving later tests
        // with the configuration they expect.
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    }
    void TearDown() override
    {
        // The frame is destroyed first, while the picker, editor and kind registrations it was
        // built with are still in place.
        Frame.reset();
        koBitmapEditorColorPickerHSV_Finalize();
        koBitmapEditorColorPickerHSL_Finalize();
        koBitmapEditorColorPickerHexagon_Finalize();
        koBitmapEditorColorPickerGrid_Finalize();
        koBitmapEditorColorPicker_Finalize();
        koAtelierBitmap_Finalize();
        SetBitmapEditorExtensionSettings(nullptr);
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        FinalizeResourceKinds();
    }
    // Adds the item to the fixture's module, then builds the frame and shows it at a fixed size
    // before loading the item. The grid is then laid out, so the mouse positions used by Press
    // land on real cells.
    void Open(TCustomResourceItem* Item)
    {
        Module.Items()->Add(Item);
        Frame = std::make_unique<TFrameAtelierBitmap>();
        Frame->resize(600, 500);
        Frame->show();
        Frame->SetResourceItem(Item);
    }
    QStringList Tabs() const
    {
        QStringList tabs;
        // Collects the tab captions in their shown order, so a test can compare the whole list at
        // once.
        for (int i = 0; i < Frame->TabSetColors->count(); ++i) tabs << Frame->TabSetColors->tabText(i);
        return tabs;
    }
    TCustomFrameBitmapEditorColorPickerGrid* Grid() const
    {
        // Returns null when the first picker is not a grid, which is why tests assert on it before
        // use.
        return dynamic_cast<TCustomFrameBitmapEditorColorPickerGrid*>(Frame->ColorPicker(0));
    }
    // Presses a cell of the shown grid.
    void Press(int Cell, Qt::MouseButton Button)
    {
        TColorGrid* grid = Grid()->ColorPicker();
        int x = 0, y = 0;
        // ColorIndexToMouse fills x and y with the position of the cell. The click is then placed
        // GridSize() plus 2 pixels further along each axis.
        grid->ColorIndexToMouse(Cell, x, y);
        QTest::mouseClick(grid, Button, {}, QPoint(x + grid->GridSize() + 2, y + grid->GridSize() + 2));
    }

    TResourceModule Module;
    std::unique_ptr<TFrameAtelierBitmap> Frame;
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
};

// Builds a 16-entry palette whose red values, (i*7 mod 16)*16, run through 0 to 240 in steps of 16
// in a shuffled order. For example, entry 5 gets red 3*16 = 48, green 175 and blue 45. Because
// every red value differs, sorting by red must move entries; entry 5 ranks fourth or thirteenth,
// never sixth.
TColorArray Sixteen()
{
    TColorArray palette;
    for (int i = 0; i < 16; ++i) palette.push_back(RGBColor((i * 7) % 16 * 16, 255 - i * 16, i * 9));
    return palette;
}

} // namespace bitmap_swatches_test

using namespace bitmap_swatches_test;

// A 24-bit image has no palette, so the panel offers the default 256-colour swatch and the colour
// pickers. The panel's dock popup menu is the grid's swatches menu.
TEST_F(BitmapEditorSwatches, TrueColourImagesShowTheDefaultSwatchAndTheColourPickers)
{
    auto* bitmap = new TBitmapResourceItem(TResourceIdent::FromOrdinal(1));
    bitmap->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
    Open(bitmap);
    EXPECT_EQ(Tabs(), (QStringList{"Swatch", "Cube", "HSV", "HSL"}));
    ASSERT_TRUE(Grid());
    EXPECT_EQ(Grid()->ColorPicker()->Colors().Count(), 256);
    EXPECT_EQ(DockClientPopupMenu(Frame->PanelSwatches), Grid()->PopupMenuSwatches);

    // The left button sets the frame's primary colour and the right button sets its secondary
    // colour.
    Press(6, Qt::LeftButton);
    EXPECT_EQ(Frame->ColorPrimary(), 0xFFFFCC00u);
    Press(16, Qt::RightButton);
    EXPECT_EQ(Frame->ColorSecondary(), TFrameAtelierBitmap::ColorToColor32(DefaultSwatch[16]));
    // The frame's colour is shown on the swatch.
    Frame->SetColorPrimary(0xFF3366FFu);
    EXPECT_EQ(Grid()->ColorPicker()->SelectedColor(), RGBColor(0x33, 0x66, 0xFF));
    EXPECT_EQ(Grid()->ColorPicker()->Colors().Color(Grid()->ColorPicker()->SelectedColorIndex()), RGBColor(0x33, 0x66, 0xFF));
}

// Every palette entry is used because pixel (x, y) gets index (x+y) mod 16. The all-zero mask goes
// in as the icon's mask.
TEST_F(BitmapEditorSwatches, PaletteImagesPickAndEditPaletteEntriesEvenAfterSorting)
{
    auto* icon = new TIconResourceItem(TResourceIdent::FromOrdinal(2));
    TBitmap colour(16, 16, pf4bit);
    colour.SetPalette(Sixteen());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) colour.SetPixelIndex(x, y, (x + y) % 16);
    TBitmap mask(16, 16, pf1bit);
    for (int y = 0; y < 16; ++y) std::memset(mask.ScanLine(y), 0, size_t(mask.RowSize()));
    icon->SetBitmaps(colour, &mask, nullptr);
    Open(icon);
    ASSERT_TRUE(Frame->UsesPalette());
    EXPECT_EQ(Tabs(), QStringList{"Palette"});
    const TColorArray palette = Frame->Palette();
    TColorArray shown;
    ASSERT_TRUE(Grid()->GetPalette(shown));
    EXPECT_EQ(shown, palette);

    Grid()->SortColors(skRed);
    // The cell that now shows entry 5.
    const auto& map = Grid()->ColorMap();
    // ColorMap gives, for each cell, the palette entry it shows, so the position of 5 in the map
    // is the cell that now holds entry 5.
    const int cell = int(std::find(map.begin(), map.end(), 5) - map.begin());
    ASSERT_NE(cell, 5);
    Press(cell, Qt::LeftButton);
    EXPECT_EQ(Frame->ColorPrimaryIndex(), 5);
    // Only the low 24 bits are compared, so the alpha byte is left out of the check.
    EXPECT_EQ(Frame->ColorPrimary() & 0xFFFFFF, TFrameAtelierBitmap::ColorToColor32(palette[5]) & 0xFFFFFF);

    // Editing that cell changes entry 5 of the image's palette and nothing else.
    Grid()->ColorDialogExecute = [](TColor& Color) {
        Color = RGBColor(1, 2, 3);
        return true;
    };
    TColorGrid* grid = Grid()->ColorPicker();
    int x = 0, y = 0;
    grid->ColorIndexToMouse(cell, x, y);
    // A double-click inside the sorted cell must write to palette entry 5, not entry 'cell', which
    // shows that the sort map is applied when editing.
    QTest::mouseDClick(grid, Qt::LeftButton, {}, QPoint(x + 3, y + 3));
    TColorArray expected = palette;
    expected[5] = RGBColor(1, 2, 3);
    EXPECT_EQ(Frame->Palette(), expected);
}
