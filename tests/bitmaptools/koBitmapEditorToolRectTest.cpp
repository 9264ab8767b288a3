/*
 * Tests the rectangle tool through the shared ToolFixture on a 16 × 8 white bitmap. It checks the
 * outline and fill shapes for each modifier, the rubber band as one undo step, transparent
 * merging, and the options with their panel. Art and Painted compare against white, so any
 * non-white pixel counts as drawn.
 */
#include "DrawToolsTestSupport.h"

#include "bitmaptools/tools/koBitmapEditorToolRect.h"
#include "bitmaptools/tools/koBitmapEditorToolRectOptions.h"

#include <QCheckBox>

namespace rect_test {

using namespace draw_tools_test;

class RectTool : public ToolFixture {
protected:
    static void SetUpTestSuite() { koBitmapEditorToolRect_Initialize(); }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolRect_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        ToolFixture::SetUp();
        // Every test starts from a fresh 16 × 8 white image, so the Art strings match its size.
        Editor.SetBitmap(SolidBitmap(16, 8, White));
        Rect = Use(QStringLiteral("rect"));
    }
    std::shared_ptr<TCustomBitmapEditorTool> Rect;
};

TEST_F(RectTool, FramesTheDraggedBoxWithBothCornersIncluded)
{
    struct Case {
        const char* Name;
        TShiftState Shift;
        QPoint From, To;
        bool Filled;
        std::vector<std::string> Expected;
    };
    // Both corners are inclusive, so the upwards drag (2,3)-(5,1) frames columns 2 to 5 and rows 1
    // to 3. Alt centres on the press point: (10,5) to (13,6) reaches 3 and 1 each way. Shift
    // squares on the longer side, turning (1,1)-(4,2) into 4 × 4.
    const Case cases[] = {
        {"upwards", {ssLeft}, {2, 3}, {5, 1}, false,
         {"................", "..####..........", "..#..#..........", "..####..........", "................",
          "................", "................", "................"}},
        {"centred", {ssLeft, ssAlt}, {10, 5}, {13, 6}, false,
         {"................", "................", "................", "................", ".......#######..",
          ".......#.....#..", ".......#######..", "................"}},
        {"square", {ssLeft, ssShift}, {1, 1}, {4, 2}, false,
         {"................", ".####...........", ".#..#...........", ".#..#...........", ".####...........",
          "................", "................", "................"}},
        {"click", {ssLeft}, {6, 6}, {6, 6}, true,
         {"................", "................", "................", "................", "................",
          "................", "......#.........", "................"}},
        // Only the right side lies inside.
        {"clipped", {ssLeft}, {-3, -2}, {2, 30}, false,
         {"..#.............", "..#.............", "..#.............", "..#.............", "..#.............",
          "..#.............", "..#.............", "..#............."}},
    };
    for (const Case& c : cases) {
        Editor.GetBuffer().Clear(White);
        Rect->OptionValues()->SetValue(QStringLiteral("Filled"), c.Filled);
        Stroke(c.Shift, {c.From, c.To});
        EXPECT_EQ(Art(Buffer(), White), c.Expected) << c.Name;
    }
}

TEST_F(RectTool, TheFillTakesTheOtherColourInsideTheOutline)
{
    Rect->OptionValues()->SetValue(QStringLiteral("Filled"), true);
    // A 4 × 4 box gives a 12-pixel outline and a 2 × 2 interior, 16 pixels in all.
    Stroke({ssLeft}, {{1, 1}, {4, 4}});
    EXPECT_EQ(Buffer().Pixel(1, 1), Primary);
    EXPECT_EQ(Buffer().Pixel(4, 2), Primary);
    EXPECT_EQ(Buffer().Pixel(2, 2), Secondary);
    EXPECT_EQ(Buffer().Pixel(3, 3), Secondary);
    EXPECT_EQ(Painted(Buffer(), White).size(), 16u);

    Buffer().Clear(White);
    Stroke({ssRight}, {{1, 1}, {4, 4}});
    EXPECT_EQ(Buffer().Pixel(1, 1), Secondary);
    EXPECT_EQ(Buffer().Pixel(2, 2), Primary);

    // One or two pixels across leave no room for a fill.
    for (const QPoint& to : {QPoint(10, 6), QPoint(11, 6), QPoint(10, 1)}) {
        Buffer().Clear(White);
        // Boxes of 1 × 6, 2 × 6 and 1 × 1 have no interior pixel, so only the primary colour may
        // appear.
        Stroke({ssLeft}, {{10, 1}, to});
        for (const auto& [x, y] : Painted(Buffer(), White)) EXPECT_EQ(Buffer().Pixel(x, y), Primary);
    }
}

TEST_F(RectTool, TheRubberBandIsOneUndoStepAndACancelLeavesNothing)
{
    // Only the last box, (1,1)-(3,3), remains with its eight outline pixels.
    Stroke({ssLeft}, {{1, 1}, {12, 6}, {3, 3}});
    EXPECT_EQ(Painted(Buffer(), White), (TPixels{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Rectangle")});
    // A cancelled stroke leaves the committed box as it was.
    Stroke({ssLeft}, {{5, 5}, {9, 7}}, false);
    EXPECT_EQ(Painted(Buffer(), White).size(), 8u);
    Editor.BeginOperation(Buffer(), {ssCtrl}, {2, 2});
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
}

TEST_F(RectTool, TransparentMergesEachFramePixelOnce)
{
    Editor.SetColorPrimary(0x80FF0000);
    // With Transparent off, the half-transparent colour replaces the pixels as it is.
    Stroke({ssLeft}, {{1, 1}, {3, 3}});
    EXPECT_EQ(Buffer().Pixel(1, 1), 0x80FF0000u);
    Rect->OptionValues()->SetValue(QStringLiteral("Transparent"), true);
    Buffer().Clear(White);
    Stroke({ssLeft}, {{1, 1}, {3, 3}});
    // Corners and sides alike: half red over white once.
    for (const auto& [x, y] : Painted(Buffer(), White)) EXPECT_EQ(Buffer().Pixel(x, y), 0xFFFF7F7Fu) << x << "," << y;
    // A pixel blended twice would no longer be 0xFFFF7F7F, so the colour check and the count of 8
    // together show each frame pixel merged once.
    EXPECT_EQ(Painted(Buffer(), White).size(), 8u);
}

TEST_F(RectTool, OptionsKeepTheirValuesOnResetAndThePanelWritesThem)
{
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(Rect->GetSettings(settings, key));
    EXPECT_EQ(key, QStringLiteral("Rect"));
    EXPECT_FALSE(Rect->OptionValues()->GetValue(QStringLiteral("Filled")).toBool());
    Rect->OptionValues()->SetValue(QStringLiteral("Filled"), true);
    // ResetDefaults leaves Filled as it was set, unlike the line tool's Width.
    settings->ResetDefaults();
    EXPECT_TRUE(Rect->OptionValues()->GetValue(QStringLiteral("Filled")).toBool());

    auto panel = Rect->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolRectOptions*>(panel.get());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->CheckBoxFilled->isChecked());
    EXPECT_FALSE(frame->CheckBoxTransparent->isChecked());
    // The checkboxes start from the current options; toggled boxes reach the tool only through
    // SaveOptions.
    frame->CheckBoxTransparent->setChecked(true);
    frame->CheckBoxFilled->setChecked(false);
    panel->SaveOptions(Rect->GetOptions());
    EXPECT_TRUE(Rect->OptionValues()->GetValue(QStringLiteral("Transparent")).toBool());
    EXPECT_FALSE(Rect->OptionValues()->GetValue(QStringLiteral("Filled")).toBool());
}

} // namespace rect_test
