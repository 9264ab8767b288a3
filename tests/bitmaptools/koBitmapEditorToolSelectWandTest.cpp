/*
 * Drives the magic-wand selection tool through a real TBitmapEditor. Each test loads a small
 * picture from rows of letters, sets tool options by name, clicks through BeginOperation and
 * EndOperation, and reads the mask back as rows of '#', '+' and '.'. TChanges stays subscribed for
 * the whole test and keeps the action name of each committed change, so a test can count undo
 * steps. The suite runs the API, blend and wand initializers once, and SetUp builds a fresh
 * "sel.wand" tool for each test and makes it current. The last test calls BuildToleranceMap on its
 * own, without an editor.
 */
#include "bitmaptools/tools/koBitmapEditorToolSelectWand.h"
#include "bitmaptools/tools/koBitmapEditorToolSelectModeOptions.h"
#include "bitmaptools/tools/koBitmapEditorToolSelectWandOptions.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "shell/koCursorService.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"

#include <QAction>
#include <QCheckBox>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace wand_test {

using TRows = std::vector<std::string>;

// Equal channels keep brightness distances exact: Grey(100) and Grey(120) are 20 apart.
TColor32 Grey(int g) { return Color32(g, g, g); }

// Only enCommitted notifications are recorded, so Committed.size() is the number of finished steps
// and its entries are their action names.
struct TChanges : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

class MagicWand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorToolSelectWand_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolSelectWand_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        // Default picture, 5 by 3: the white 2x2 block at the top left is cut off from the white
        // columns 3 and 4 by the black column 2 and the black bottom row.
        Load({"AABAA", "AABAA", "BBBAA"}, {{'A', 0xFFFFFFFF}, {'B', 0xFF000000}});
        Editor.Subscribe(&Changes);
        // The tool comes from the service and is cast to its concrete type so tests can reach
        // OptionValues and MouseMove; ASSERT_TRUE stops the test if the cast gives null.
        auto tool = BitmapEditorToolService()->CreateTool(&Editor, QStringLiteral("sel.wand"));
        Tool = std::dynamic_pointer_cast<TBitmapEditorToolSelectWand>(tool);
        ASSERT_TRUE(Tool);
        Editor.AddTool(tool, QStringLiteral("sel.wand"));
        Editor.SetTool(tool);
    }
    // Changes is declared after Editor, so it is destroyed first; unsubscribing here keeps the
    // editor from holding a pointer to it.
    void TearDown() override { Editor.Unsubscribe(&Changes); }

    void Load(const TRows& Rows, const std::map<char, TColor32>& Colours)
    {
        // The width comes from the first row and the height from the row count, so all rows must
        // be equally long; Colours.at throws for a letter that has no colour.
        QImage image(int(Rows.front().size()), int(Rows.size()), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, Colours.at(Rows[size_t(y)][size_t(x)]));
        Editor.SetBitmap(TBitmap::FromQImage(image));
    }
    void Click(TShiftState Shift, const QPoint& Pos)
    {
        // One press and release at Pos; the button travels in Shift together with any modifiers.
        Editor.BeginOperation(Editor.GetBuffer(), Shift, Pos);
        Editor.EndOperation(true);
    }
    void Set(const char* Name, const QVariant& Value) { Tool->OptionValues()->SetValue(QString::fromLatin1(Name), Value); }
    // Row-major mask bytes with no bounds check: (3, 1) in the 5-wide mask is byte 1 * 5 + 3 = 8.
    uint8_t At(int X, int Y) { return Editor.GetMask()->GetBits()[Y * Editor.GetMask()->GetWidth() + X]; }
    TRows Mask()
    {
        TRows rows;
        for (int y = 0; y < Editor.GetMask()->GetHeight(); ++y) {
            std::string row;
            for (int x = 0; x < Editor.GetMask()->GetWidth(); ++x) row += At(x, y) == 255 ? '#' : At(x, y) ? '+' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    TBitmapEditor Editor;
    TChanges Changes;
    std::shared_ptr<TBitmapEditorToolSelectWand> Tool;
};

TEST_F(MagicWand, AClickSelectsTheConnectedColourOrEveryPixelOfItAsOneStep)
{
    Click({ssLeft}, {0, 0});
    // Only the connected block around the seed is taken, and the click commits a single step named
    // after the tool's caption.
    EXPECT_EQ(Mask(), (TRows{"##...", "##...", "....."}));
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Select fuzzy")});

    Set("Contiguous", false);
    // Without contiguity every white pixel is chosen, columns 3 and 4 included; the earlier mask
    // is replaced rather than added to, and a second step is committed.
    Click({ssLeft}, {0, 0});
    EXPECT_EQ(Mask(), (TRows{"##.##", "##.##", "...##"}));
    EXPECT_EQ(Changes.Committed.size(), 2);
}

TEST_F(MagicWand, AntiAliasedStrengthFallsToHalfAtHalfTheToleranceAndNothingBeyond)
{
    // Brightness distances from the seed: 0, 20, 40 and 41; the second 'b' lies behind the 41.
    Load({"abcdb"}, {{'a', Grey(100)}, {'b', Grey(120)}, {'c', Grey(140)}, {'d', Grey(141)}});
    Set("Mode", int(dmBrightness));
    Set("Tolerance", 40);
    for (bool contiguous : {true, false}) {
        Set("Contiguous", contiguous);
        Click({ssLeft}, {0, 0});
        // Seed brightness 100 with tolerance 40: distance 0 gives 255, distance 20 (half the
        // tolerance) gives 128, and distances 40 and 41 give nothing.
        EXPECT_EQ(At(0, 0), 255);
        EXPECT_EQ(At(1, 0), 128);
        EXPECT_EQ(At(2, 0), 0);
        EXPECT_EQ(At(3, 0), 0);
        // Contiguous filling stops at the zero-strength pixels, so the far 'b' is reached only
        // with contiguity off, where it gets the same 128 as the near one.
        EXPECT_EQ(At(4, 0), contiguous ? 0 : 128);
    }
}

TEST_F(MagicWand, AClickOutsideTheImageSelectsFromTheNearestBorderPixel)
{
    // (-7, 1) seeds from (0, 1), which lies inside the white block.
    Click({ssLeft}, {-7, 1});
    EXPECT_EQ(Mask(), (TRows{"##...", "##...", "....."}));
    // (30, 30) seeds from the corner (4, 2), which lies in the white columns 3 and 4.
    Click({ssLeft}, {30, 30});
    EXPECT_EQ(Mask(), (TRows{"...##", "...##", "...##"}));
}

TEST_F(MagicWand, TheModeFollowsTheModifiersOfTheLastMove)
{
    struct Case {
        TShiftState Shift;
        TRows Expected;
    };
    // Before each click the columns 1 and 2 are selected; the wand picks the top-left block.
    const Case cases[] = {
        {{}, {"##...", "##...", "....."}},
        {{ssShift}, {"###..", "###..", ".##.."}},
        {{ssAlt}, {"..#..", "..#..", ".##.."}},
        {{ssShift, ssAlt}, {".#...", ".#...", "....."}},
    };
    for (const Case& c : cases) {
        // The fixed-point polygon from x 1 to 3 and y 0 to 3 covers columns 1 and 2 in all three
        // rows.
        Editor.SetSelection({FixedPoint(1, 0), FixedPoint(3, 0), FixedPoint(3, 3), FixedPoint(1, 3)});
        // Only this move carries modifiers, because Click passes ssLeft alone: no modifier
        // replaces the selection, Shift adds, Alt subtracts, and Shift with Alt intersects.
        Tool->MouseMove(c.Shift, {0, 0});
        Click({ssLeft}, {0, 0});
        EXPECT_EQ(Mask(), c.Expected);
    }
}

TEST_F(MagicWand, TheRightButtonSelectsNothing)
{
    Click({ssRight}, {0, 0});
    // A right click leaves the mask unset, not merely empty.
    EXPECT_FALSE(Editor.GetMask()->GetHasMask());
    EXPECT_EQ(Changes.Committed, QStringList{});
}

TEST_F(MagicWand, AFeatheredSelectionIsSoft)
{
    // A white 24x24 picture with a black square spanning 8..15 on both axes; the click at (10, 10)
    // seeds inside the square.
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x) image.setPixel(x, y, 0xFF000000);
    Editor.SetBitmap(TBitmap::FromQImage(image));
    Set("Feather", 3);
    Click({ssLeft}, {10, 10});
    // Feather 3 softens the edge on both sides: deep inside stays near full, the border pixel (8,
    // 12) is partial, the outside pixel (6, 12) is weaker but above zero, and the left and right
    // borders (8 and 15) match.
    EXPECT_GT(At(12, 12), 200);
    EXPECT_GT(At(8, 12), 0);
    EXPECT_LT(At(8, 12), 255);
    EXPECT_GT(At(6, 12), 0);
    EXPECT_GT(At(8, 12), At(6, 12));
    EXPECT_EQ(At(8, 12), At(15, 12));
    // A feathered result lives only in the mask, and no outline polygon is kept.
    EXPECT_TRUE(Editor.GetSelection().empty());
}

TEST_F(MagicWand, CaptionGlyphAndCursor)
{
    EXPECT_EQ(Tool->GetCaption(), QStringLiteral("Select fuzzy"));
    EXPECT_NE(Tool->GetGlyph(gsSmall, gsDisabled), -1);
    TCursor cursor = crDefault;
    EXPECT_TRUE(Tool->GetCursor(cursor));
    EXPECT_NE(cursor, crDefault);
    // The cursor service must resolve this name to something other than the crDefault fallback
    // passed in.
    EXPECT_NE(CursorService()->GetCursor(QStringLiteral("TOOL_SELECT_WAND_AND"), crDefault), crDefault);
}

TEST_F(MagicWand, OptionsAndThePanel)
{
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(Tool->GetSettings(settings, key));
    EXPECT_EQ(key, QStringLiteral("Select\\Fuzzy"));
    EXPECT_TRUE(Tool->OptionValues()->GetValue(QStringLiteral("Contiguous")).toBool());
    Set("Feather", 4);
    Set("SelectMode", int(soExclude));
    Set("Contiguous", false);
    // A reset restores only options that declare a default, so Contiguous returns to true.
    settings->ResetDefaults();
    // Feather and SelectMode declare no default and keep their values.
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("Feather")).toInt(), 4);
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("SelectMode")).toInt(), int(soExclude));
    EXPECT_TRUE(Tool->OptionValues()->GetValue(QStringLiteral("Contiguous")).toBool());

    // The panel is built from the current values, and showing soExclude also checks the subtract
    // action and sets the editor's select mode.
    auto panel = Tool->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolSelectWandOptions*>(panel.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->EditFeather->Value(), 4);
    EXPECT_TRUE(frame->CheckBoxContiguous->isChecked());
    EXPECT_TRUE(frame->FrameSelectMode->ActionSelectSubtract->isChecked());
    EXPECT_EQ(Editor.GetSelectMode(), soExclude);
    // A changed panel is saved at once; the feather is stored truncated.
    frame->EditFeather->SetValue(2.7);
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("Feather")).toInt(), 2);
    frame->CheckBoxContiguous->setChecked(false);
    EXPECT_FALSE(Tool->OptionValues()->GetValue(QStringLiteral("Contiguous")).toBool());
    frame->FrameSelectMode->ActionSelectIntersect->trigger();
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("SelectMode")).toInt(), int(soIntersect));
}

TEST(BuildToleranceMap, EveryPixelByItsDistanceWithoutConnectivity)
{
    TBitmap32 bitmap(4, 1);
    for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, 0, Grey(100 + 10 * x));
    TByteMap map;
    // Greys 100 to 130 in steps of 10, seed 0, tolerance 20, last argument 0: distances 0, 10, 20
    // and 30 give 255, 128, 0 and 0, with no regard to connectivity.
    BuildToleranceMap(bitmap, {0, 0}, &ColorDistanceBrightness, 20, 0, map);
    EXPECT_EQ(map.Value(0, 0), 255);
    EXPECT_EQ(map.Value(1, 0), 128);
    EXPECT_EQ(map.Value(2, 0), 0);
    EXPECT_EQ(map.Value(3, 0), 0);
    // From seed 3 with the last argument 20, distance 20 (pixel 1) and distance 0 (pixel 3) both
    // give 255, while distance 30 (pixel 0) still gives 0.
    BuildToleranceMap(bitmap, {3, 0}, &ColorDistanceBrightness, 20, 20, map);
    EXPECT_EQ(map.Value(0, 0), 0);
    EXPECT_EQ(map.Value(1, 0), 255);
    EXPECT_EQ(map.Value(3, 0), 255);
    // x = 4 is one past the 4-pixel width, and the call throws instead of clamping the seed.
    EXPECT_THROW(BuildToleranceMap(bitmap, {4, 0}, &ColorDistanceBrightness, 0, 0, map), EInvalidOperation);
}

} // namespace wand_test
