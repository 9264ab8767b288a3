// The bitmap editor frame's colours: pads, swap and reset, opacity and colour edits, special colours of
// masked images, palette images whose pickers recolour the image and save in the image's own depth,
// the dropper's colours, and the screen eyedropper.
#include "editors/koAtelierBitmap.h"

#include "bitmapeditor/koBitmapEditorAlphaPanel.h"
#include "bitmapeditor/koBitmapEditorColorPicker.h"
#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmapeditor/koBitmapEditorLayerList.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "bitmapeditor/koBitmapEditorTool.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemIconCursor.h"
#include "model/koResourcesModule.h"
#include "shell/koConfigurationService.h"

#include <QLabel>
#include <QToolBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace bitmap_colors_test {

// An index picker whose picks and palette edits the test makes.
class TPalettePicker : public TFrameBitmapEditorColorPicker {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TPalettePicker, TFrameBitmapEditorColorPicker)
public:
    explicit TPalettePicker(QWidget* AOwner) : TFrameBitmapEditorColorPicker(AOwner) {}
    QString GetCaption() override { return QStringLiteral("Palette"); }
    int SelectColor(TColor Color, int Index) override
    {
        Selected = Color;
        FIndex = Index;
        return Index;
    }
    TColor GetColor() override { return FIndex >= 0 && FIndex < int(Colors.size()) ? Colors[size_t(FIndex)] : clBlack; }
    int GetColorIndex() override { return FIndex; }
    bool SetPalette(const TColorArray& Value) override
    {
        Colors = Value;
        ++PalettesGiven;
        return true;
    }
    bool GetPalette(TColorArray& Value) override
    {
        Value = Colors;
        return !Colors.empty();
    }
    void Pick(int Index, bool Primary)
    {
        FIndex = Index;
        Notify(Primary ? cpnPrimaryPicked : cpnSecondaryPicked);
    }
    void Edit(int Index, TColor Color)
    {
        FIndex = Index;
        Colors[size_t(Index)] = Color;
        Notify(cpnPaletteChanged);
    }

    TColorArray Colors;
    TColor Selected;
    int PalettesGiven = 0;

private:
    int FIndex = -1;
};

class TDropperTool : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TDropperTool, TCustomBitmapEditorTool)
public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    QString GetCaption() override { return QStringLiteral("Dropper"); }
};

struct TUndoSteps : IBitmapEditorNotification {
    std::vector<QString> Steps;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Steps.push_back(Editor->GetChangeAction());
    }
};

TBitmap Mask(int Width, int Height, bool Set)
{
    TBitmap mask(Width, Height, pf1bit);
    for (int y = 0; y < Height; ++y) std::memset(mask.ScanLine(y), Set ? 0xFF : 0, size_t(mask.RowSize()));
    return mask;
}

class BitmapEditorColors : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koAtelierBitmap_Initialize();
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    }
    void TearDown() override
    {
        Frame.reset();
        Pickers.reset();
        koBitmapEditorColorPicker_Finalize();
        koAtelierBitmap_Finalize();
        SetBitmapEditorExtensionSettings(nullptr);
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        FinalizeResourceKinds();
    }
    template <typename T>
    T* Add()
    {
        auto* item = new T(TResourceIdent::FromOrdinal(uint16_t(++Names)));
        Module.Items()->Add(item);
        return item;
    }
    TBitmapEditor* Open(TCustomResourceItem* Item)
    {
        Frame = std::make_unique<TFrameAtelierBitmap>();
        Frame->resize(500, 400);
        Frame->show();
        Frame->SetResourceItem(Item);
        return Frame->Editor();
    }
    // A 24-bit bitmap item.
    TBitmapEditor* OpenTrueColour()
    {
        auto* bitmap = Add<TBitmapResourceItem>();
        bitmap->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
        return Open(bitmap);
    }
    // A 4-bit icon, opaque where Visible, pixel (x, y) holding index (x + y) % 16.
    TIconResourceItem* FourBitIcon(const TColorArray& Palette, bool Visible = true)
    {
        auto* icon = Add<TIconResourceItem>();
        TBitmap colour(16, 16, pf4bit);
        if (!Palette.empty()) colour.SetPalette(Palette);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) colour.SetPixelIndex(x, y, (x + y) % 16);
        TBitmap visible = Mask(16, 16, Visible);
        icon->SetBitmaps(colour, &visible, nullptr);
        return icon;
    }
    TPalettePicker* Picker() const { return dynamic_cast<TPalettePicker*>(Frame->ColorPicker(0)); }
    void RegisterPicker()
    {
        Pickers = std::make_unique<TBitmapEditorColorPickerFactory>(TPalettePicker::ClassInfo(), QStringLiteral("palette"),
                                                                    TBitmapEditorColorPickerKinds{cpIndex, cpRGB}, 0);
    }

    TResourceModule Module;
    std::unique_ptr<TFrameAtelierBitmap> Frame;
    std::unique_ptr<TBitmapEditorColorPickerFactory> Pickers;
    int Names = 0;
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
};

TColorArray Vga()
{
    TColorArray palette;
    for (int i = 0; i < 16; ++i) palette.push_back(RGBColor(i * 16, 255 - i * 16, (i * 37) & 0xFF));
    return palette;
}

} // namespace bitmap_colors_test

using namespace bitmap_colors_test;

TEST_F(BitmapEditorColors, SwapExchangesAndResetReturnsToTheStart)
{
    TBitmapEditor* editor = OpenTrueColour();
    EXPECT_EQ(Frame->ColorPrimary(), 0xFF000000u);
    EXPECT_EQ(Frame->ColorSecondary(), 0xFFFFFFFFu);
    EXPECT_EQ(editor->GetColorSecondary(), 0xFFFFFFFFu); // the editor's own start is another colour
    Frame->SetColorPrimary(0xFF123456);
    EXPECT_EQ(editor->GetColorPrimary(), 0xFF123456u);
    EXPECT_EQ(Frame->ShapeColorPrimary->toolTip(),
              QStringLiteral("Red: 18\nGreen: 52\nBlue: 86\nAlpha: 255\nHex: 123456"));

    Frame->ActionColorSwap->trigger();
    EXPECT_EQ(Frame->ColorPrimary(), 0xFFFFFFFFu);
    EXPECT_EQ(Frame->ColorSecondary(), 0xFF123456u);
    EXPECT_EQ(editor->GetColorPrimary(), 0xFFFFFFFFu);
    EXPECT_EQ(editor->GetColorSecondary(), 0xFF123456u);
    EXPECT_EQ(Frame->ColorEditFrame()->Color() & 0xFFFFFF, 0xFFFFFFu);

    Frame->ActionColorDefault->trigger();
    EXPECT_EQ(Frame->ColorPrimary(), 0xFF000000u);
    EXPECT_EQ(Frame->ColorSecondary(), 0xFFFFFFFFu);
    EXPECT_EQ(editor->GetColorSecondary(), 0xFFFFFFFFu);
}

TEST_F(BitmapEditorColors, OpacityAndColourEditsKeepEachOthersPart)
{
    TBitmapEditor* editor = OpenTrueColour();
    Frame->SetColorPrimary(0xFF336699);
    // The user moves the opacity to 128: alpha only.
    Frame->FrameColorAlpha->TrackBarAlpha->SetPosition(128);
    EXPECT_EQ(Frame->ColorAlpha(), 128);
    EXPECT_EQ(Frame->ColorPrimary(), 0x80336699u);
    EXPECT_EQ(editor->GetColorPrimary(), 0x80336699u);
    // Editing green keeps the alpha; so does luminance in the HSL edit.
    auto* rgb = dynamic_cast<TFrameBitmapEditorColorEditRGB*>(Frame->ColorEditFrame());
    ASSERT_TRUE(rgb);
    rgb->EditColorGreen->SetValue(0);
    EXPECT_EQ(Frame->ColorPrimary(), 0x80330099u);
    Frame->ActionColorHSL->trigger();
    auto* hsl = dynamic_cast<TFrameBitmapEditorColorEditHSL*>(Frame->ColorEditFrame());
    ASSERT_TRUE(hsl);
    hsl->EditColorL->SetValue(240);
    EXPECT_EQ(Frame->ColorPrimary(), 0x80FFFFFFu);
    // Later picks carry the opacity.
    Frame->FrameColorAlpha->TrackBarAlpha->SetPosition(255);
    EXPECT_EQ(Frame->ColorPrimary(), 0xFFFFFFFFu);
}

TEST_F(BitmapEditorColors, MaskedImagesOfferTheTransparentColourWhichKeepsTheOpacity)
{
    TBitmapEditor* editor = Open(FourBitIcon({}));
    EXPECT_TRUE(Frame->ActionColorTransparent->isVisible());
    Frame->FrameColorAlpha->TrackBarAlpha->SetPosition(200);
    Frame->ActionColorTransparent->trigger();
    EXPECT_EQ(Frame->ColorPrimaryKind(), TFrameAtelierBitmap::ckTransparent);
    EXPECT_EQ(Frame->ColorPrimary() >> 24, 0u);
    EXPECT_EQ(editor->GetColorPrimary(), Frame->ColorTransparent());
    EXPECT_EQ(Frame->ColorPadImage(true), 0);
    EXPECT_EQ(Frame->ShapeColorPrimary->toolTip(), QStringLiteral("Transparent"));
    EXPECT_TRUE(Frame->FrameColorAlpha->isHidden());
    EXPECT_TRUE(Frame->ColorEditFrame()->isHidden());
    // A plain colour picked afterwards is painted with the opacity chosen before, not transparent.
    Frame->SetColorPrimaryIndex(4);
    EXPECT_EQ(Frame->ColorPrimaryKind(), TFrameAtelierBitmap::ckColor);
    EXPECT_EQ(Frame->ColorPrimary() >> 24, 200u);
    EXPECT_FALSE(Frame->FrameColorAlpha->isHidden());

    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
    Frame->SetResourceItem(bitmap);
    EXPECT_FALSE(Frame->ActionColorTransparent->isVisible());
    EXPECT_FALSE(Frame->ActionColorXor->isVisible());
}

// Editing entry 3 in a picker recolours the pixels of that colour in one "Alter palette" step, gives
// every picker the new palette, and the icon is saved in 4 bits with the new entry and the old indexes.
TEST_F(BitmapEditorColors, PaletteEditsRecolourTheImageAndSaveInItsOwnDepth)
{
    RegisterPicker();
    TIconResourceItem* icon = FourBitIcon(Vga());
    TBitmapEditor* editor = Open(icon);
    ASSERT_EQ(Frame->ColorPickerCount(), 1);
    TPalettePicker* picker = Picker();
    ASSERT_TRUE(picker);
    const TColorArray palette = Frame->Palette();
    ASSERT_EQ(palette.size(), 16u);
    EXPECT_EQ(Frame->ColorPrimaryIndex(), 0);
    EXPECT_EQ(Frame->ColorSecondaryIndex(), 15);
    EXPECT_EQ(picker->Colors, palette);

    picker->Pick(3, true);
    picker->Pick(3, false);
    EXPECT_EQ(Frame->ColorPrimary(), TFrameAtelierBitmap::ColorToColor32(palette[3]));
    EXPECT_EQ(Frame->ShapeColorPrimary->toolTip().left(9), QStringLiteral("Index: 3\n"));
    TUndoSteps steps;
    editor->Subscribe(&steps);
    const int given = picker->PalettesGiven;
    const TColor recoloured = RGBColor(1, 2, 3);
    TMemoryStream before; // what an undo step keeps of the editor
    editor->UndoProviders()->SaveState(before);
    picker->Edit(3, recoloured);
    editor->Unsubscribe(&steps);

    EXPECT_EQ(steps.Steps, (std::vector<QString>{QStringLiteral("Alter palette")}));
    EXPECT_GT(picker->PalettesGiven, given);
    EXPECT_EQ(picker->Colors[3], recoloured);
    EXPECT_EQ(Frame->Palette()[3], recoloured);
    EXPECT_EQ(Frame->ColorPrimary(), TFrameAtelierBitmap::ColorToColor32(recoloured));
    EXPECT_EQ(Frame->ColorSecondary(), TFrameAtelierBitmap::ColorToColor32(recoloured)); // both used index 3
    EXPECT_EQ(editor->GetBuffer().Pixel(1, 2), TFrameAtelierBitmap::ColorToColor32(recoloured));
    EXPECT_EQ(editor->GetBuffer().Pixel(0, 4), TFrameAtelierBitmap::ColorToColor32(palette[4]));

    std::unique_ptr<TBitmap> colour, mask, inverse;
    icon->GetBitmaps(colour, mask, inverse);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->BitCount(), 4);
    TColorArray expected = palette;
    expected[3] = recoloured;
    EXPECT_EQ(colour->Palette(), expected);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(colour->PixelIndex(x, y), (x + y) % 16) << x << "," << y;

    // Undoing the step gives back the entry with the pixels, so the saved image keeps its colours.
    before.SetPosition(0);
    editor->UndoProviders()->RestoreState(before);
    EXPECT_EQ(Frame->Palette(), palette);
    EXPECT_EQ(picker->Colors, palette);
    icon->GetBitmaps(colour, mask, inverse);
    EXPECT_EQ(colour->Palette(), palette);
    EXPECT_EQ(colour->PixelIndex(1, 2), 3);
}

// With layers, a palette edit recolours every layer: the canvas shows what the saved icon holds.
TEST_F(BitmapEditorColors, PaletteEditsRecolourEveryLayerSoTheCanvasIsWhatIsSaved)
{
    RegisterPicker();
    koBitmapEditorToolPen_Initialize();
    TIconResourceItem* icon = FourBitIcon(Vga());
    TBitmapEditor* editor = Open(icon);
    Frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    ASSERT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("pen"));
    editor->SetMagnification(8);
    QCoreApplication::processEvents();
    // Two layers: the picture's own and one from the panel's button, where the pencil draws.
    auto* layers = dynamic_cast<TFrameLayerList*>(Frame->PanelLayers);
    ASSERT_NE(layers, nullptr);
    QTest::mouseClick(layers->ToolBar1->widgetForAction(layers->ActionLayerAdd), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(editor->GetLayers()->GetCount(), 2);
    const TColorArray palette = Frame->Palette();
    Picker()->Pick(3, true);
    const auto at = [editor](int X, int Y) {
        const QPoint centre = editor->Image()->BitmapToControl(QPoint(X, Y)) + QPoint(4, 4);
        return editor->window()->mapFromGlobal(editor->Image()->viewport()->mapToGlobal(centre));
    };
    QTest::mouseClick(Frame->windowHandle(), Qt::LeftButton, {}, at(0, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->GetLayers()->GetLayer(1)->GetBitmap().Pixel(0, 0), TFrameAtelierBitmap::ColorToColor32(palette[3]));

    const TColor recoloured = RGBColor(1, 2, 3);
    Picker()->Edit(3, recoloured);

    std::unique_ptr<TBitmap> colour, mask, inverse;
    icon->GetBitmaps(colour, mask, inverse);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->Palette()[3], recoloured);
    EXPECT_EQ(colour->PixelIndex(0, 0), 3) << "drawn on the upper layer";
    EXPECT_EQ(colour->PixelIndex(1, 2), 3) << "from the picture, now on the lower layer";
    // The canvas: the layers as the view shows them.
    TBitmap32 canvas;
    editor->SaveToBitmap32(canvas, true);
    int differ = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (TFrameAtelierBitmap::Color32ToColor(canvas.Pixel(x, y)) != colour->Pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(TFrameAtelierBitmap::Color32ToColor(canvas.Pixel(0, 0)), recoloured);
    Frame.reset();
    koBitmapEditorToolPen_Finalize();
}

TEST_F(BitmapEditorColors, EqualFirstAndLastEntriesWalkTheSecondaryDownButNotBelowOne)
{
    TColorArray palette = Vga();
    palette[14] = palette[15] = palette[0];
    Open(FourBitIcon(palette));
    EXPECT_EQ(Frame->ColorPrimaryIndex(), 0);
    EXPECT_EQ(Frame->ColorSecondaryIndex(), 13);

    TColorArray flat(16, RGBColor(9, 9, 9));
    Frame->SetResourceItem(FourBitIcon(flat));
    EXPECT_EQ(Frame->ColorSecondaryIndex(), 1);
    EXPECT_EQ(Frame->ColorPrimaryIndex(), 0);
}

TEST_F(BitmapEditorColors, TheDropperClassifiesWhatItTakesFromTheCanvas)
{
    TBitmapEditorToolFactory dropper(TDropperTool::ClassInfo(), QStringLiteral("dropper"), QString(), 0);
    TBitmapEditor* editor = Open(FourBitIcon(Vga()));
    const TColorArray palette = Frame->Palette();
    // Without the dropper the editor's colour changes are not the frame's.
    editor->SetColorPrimary(0xFF020202);
    EXPECT_NE(Frame->ColorPrimary(), 0xFF020202u);

    editor->SetTool(editor->ToolByIdent(QStringLiteral("dropper")));
    ASSERT_TRUE(editor->Tool());
    editor->SetColorPrimary(0xFF010101);
    EXPECT_EQ(Frame->ColorPrimary(), 0xFF010101u);
    EXPECT_EQ(Frame->ColorPrimaryIndex(), -1);
    EXPECT_EQ(Frame->ColorPadImage(true), 2);
    EXPECT_EQ(Frame->ShapeColorPrimary->toolTip(), QStringLiteral("Color does not exist in palette"));
    EXPECT_EQ(Frame->Palette(), palette); // no entry was changed for it

    editor->SetColorPrimary(TFrameAtelierBitmap::ColorToColor32(palette[6]));
    EXPECT_EQ(Frame->ColorPrimaryIndex(), 6);
    EXPECT_EQ(Frame->ColorPadImage(true), -1);

    editor->SetColorSecondary(0x00ABCDEF); // transparent on a masked image
    EXPECT_EQ(Frame->ColorSecondaryKind(), TFrameAtelierBitmap::ckTransparent);
    EXPECT_EQ(Frame->ColorPadImage(false), 0);
    EXPECT_EQ(Frame->ShapeColorSecondary->toolTip(), QStringLiteral("Transparent"));
}

TEST_F(BitmapEditorColors, PickersAreBuiltPerKindOnTabsAndPickPlainColoursWithTheOpacity)
{
    RegisterPicker();
    OpenTrueColour();
    ASSERT_EQ(Frame->ColorPickerCount(), 1);
    EXPECT_EQ(Frame->TabSetColors->count(), 1);
    EXPECT_EQ(Frame->TabSetColors->tabText(0), QStringLiteral("Palette"));
    EXPECT_EQ(Frame->PageControlColors->currentIndex(), 0);
    TPalettePicker* picker = Picker();
    picker->Colors = Vga();
    Frame->SetColorAlpha(0x40);
    picker->Pick(2, false);
    EXPECT_EQ(Frame->ColorSecondary(), (TFrameAtelierBitmap::ColorToColor32(Vga()[2]) & 0xFFFFFF) | 0x40000000u);
    // The pickers show the primary colour.
    Frame->SetColorPrimary(0xFF102030);
    EXPECT_EQ(picker->Selected, RGBColor(0x10, 0x20, 0x30));
}

TEST_F(BitmapEditorColors, TheScreenEyedropperShowsTheSavedColourOverItsPadAndTakesTheLastColour)
{
    OpenTrueColour();
    Frame->SetColorPrimary(0xFF112233);
    Frame->ColorScreenPixel = [](const QPoint& Pos) { return RGBColor(Pos.x() & 0xFF, 7, 9); };
    QWidget* pad = Frame->ShapeColorPrimary;
    const TCursor before = ScreenCursors().Cursor();
    QTest::mousePress(pad, Qt::LeftButton, Qt::AltModifier, QPoint(3, 3));
    ASSERT_TRUE(Frame->ColorEyeDropper());
    EXPECT_EQ(Frame->ColorPrimary(), 0xFF112233u); // the press is on the pad

    const QPoint outside(100, 100);
    const auto expected = [&](const QPoint& Local) {
        return 0xFF000709u | (TColor32(pad->mapToGlobal(Local).x() & 0xFF) << 16);
    };
    QTest::mouseMove(pad, outside);
    EXPECT_EQ(Frame->ColorPrimary(), expected(outside));
    QTest::mouseMove(pad, QPoint(5, 5));
    EXPECT_EQ(Frame->ColorPrimary(), 0xFF112233u);
    QTest::mouseMove(pad, outside + QPoint(1, 0));
    QTest::mouseRelease(pad, Qt::LeftButton, Qt::AltModifier, outside + QPoint(1, 0));
    EXPECT_FALSE(Frame->ColorEyeDropper());
    EXPECT_EQ(Frame->ColorPrimary(), expected(outside + QPoint(1, 0)));
    EXPECT_EQ(ScreenCursors().Cursor(), before);
}

TEST_F(BitmapEditorColors, DoubleClickingAPadAsksTheColourDialog)
{
    OpenTrueColour();
    Frame->SetColorAlpha(0x90);
    TColor offered;
    Frame->ColorDialogExecute = [&](TColor& Color) {
        offered = Color;
        Color = RGBColor(0xAA, 0xBB, 0xCC);
        return true;
    };
    QTest::mouseDClick(Frame->ShapeColorSecondary, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(offered, clWhite);
    EXPECT_EQ(Frame->ColorSecondary(), 0x90AABBCCu);
    Frame->ColorDialogExecute = [](TColor&) { return false; };
    QTest::mouseDClick(Frame->ShapeColorPrimary, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Frame->ColorPrimary(), 0x90000000u);
}

#include "BitmapEditorColorsTest.moc"
