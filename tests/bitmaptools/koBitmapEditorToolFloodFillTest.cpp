/*
 * Tests for the flood fill at four levels: the colour distance measures, the tolerance ramp that
 * turns a distance into a strength, the TSeedFill that spreads from a seed into a byte map of
 * strengths, and the bucket fill tool in an editor. Picture builds a bitmap from rows of letters
 * and Shape turns a strength map back into rows, so expected regions read as small drawings.
 * ToleranceMapOf runs one seed fill with given limits and measure. The BucketFill fixture loads a
 * picture, sets red primary and blue secondary colours, subscribes Changes and installs the "fill"
 * tool, and its tests click and read the buffer back as letters.
 */
#include "bitmaptools/tools/koBitmapEditorToolFloodFill.h"
#include "bitmaptools/tools/koBitmapEditorToolFloodFillOptions.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "shell/koCursorService.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "platform/PixelCombine.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

#include "DrawToolsTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace floodfill_test {

constexpr TColor32 White = 0xFFFFFFFF;
constexpr TColor32 Black = 0xFF000000;
constexpr TColor32 Red = 0xFFFF0000;
constexpr TColor32 Blue = 0xFF0000FF;

// Red, green and blue are all equal, so greys differ only in their level.
TColor32 Grey(int g) { return Color32(g, g, g); }

// A bitmap drawn as rows of letters, each letter one colour.
TBitmap32 Picture(const std::vector<std::string>& Rows, const std::map<char, TColor32>& Colours)
{
    // Width comes from the first row and height from the row count, so rows must be non-empty and
    // equally long; Colours.at throws on a letter missing from the map.
    TBitmap32 bitmap(int(Rows.front().size()), int(Rows.size()));
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) bitmap.SetPixel(x, y, Colours.at(Rows[y][x]));
    return bitmap;
}

// The map as rows: '#' full strength, '.' none, '+' anything between.
std::vector<std::string> Shape(const TByteMap& Map)
{
    std::vector<std::string> rows;
    for (int y = 0; y < Map.Height(); ++y) {
        std::string row;
        for (int x = 0; x < Map.Width(); ++x) {
            const uint8_t v = Map.Value(x, y);
            row += v == 255 ? '#' : v == 0 ? '.' : '+';
        }
        rows.push_back(row);
    }
    return rows;
}

TByteMap ToleranceMapOf(TBitmap32& Bitmap, const QPoint& Seed, int Upper, int Lower,
                        TColorDistanceProc Distance = &ColorDistanceRGB)
{
    // The seed and both limits are set before ComputeToleranceMap, and the map is read only after
    // it.
    TSeedFill fill(Bitmap);
    fill.SetFillPoint(Seed);
    fill.SetUpperLimit(Upper);
    fill.SetLowerLimit(Lower);
    // Without a Distance argument the plain RGB measure is used.
    fill.ComputeToleranceMap(Distance);
    return fill.ToleranceMap();
}

// --- Distances ---

TEST(ColorDistance, HandComputedValuesOfEveryMeasure)
{
    // S and P are passed to Proc in that order, and Name goes into the failure message.
    struct Case {
        const char* Name;
        TColorDistanceProc Proc;
        TColor32 S, P;
        int Expected;
    };
    const Case cases[] = {
        {"same colour", &ColorDistanceRGB, 0x80123456, 0x80123456, 0},
        // Green 2 scales to 1: sqrt(4) / 4 = 0.5, a tie that goes to the even 0.
        {"half rounds to even 0", &ColorDistanceRGB, Black, 0xFF000200, 0},
        {"green 3 scales to 2", &ColorDistanceRGB, Black, 0xFF000300, 1},
        // Green 4 scales to 3: sqrt(36) / 4 = 1.5, which goes to 2.
        {"half rounds to even 2", &ColorDistanceRGB, Black, 0xFF000400, 2},
        // Green 1 scales to 0: no difference is left.
        {"below the scaling", &ColorDistanceRGB, Black, 0xFF000100, 0},
        {"black to white", &ColorDistanceRGB, Black, White, 190},
        // Only the alpha differs: sqrt(255^2) / 4 = 63.75.
        {"transparent to opaque black", &ColorDistanceRGB, 0x00000000, Black, 64},
        {"Alt: two non-opaque colours", &ColorDistanceRGBAlpha, 0x00FFFFFF, 0x80123456, 0},
        {"Alt: an opaque pixel", &ColorDistanceRGBAlpha, 0x00000000, Black, 64},
        {"Alt: both opaque", &ColorDistanceRGBAlpha, Black, White, 190},
        // Hue 250 (red with a little blue) against hue 5 (red with a little green): no wrap around.
        {"hue without wrap", &ColorDistanceHue, Color32(255, 0, 24), Color32(255, 30, 0), 245},
        {"hue ignores lightness", &ColorDistanceHue, Color32(255, 0, 0), Color32(128, 0, 0), 0},
        {"saturation grey to red", &ColorDistanceSaturation, Grey(128), Red, 255},
        {"brightness black to white", &ColorDistanceBrightness, Black, White, 255},
        {"brightness of red", &ColorDistanceBrightness, Black, Red, 127},
    };
    // Each case reports its Name on failure, so one bad measure does not hide the rest.
    for (const Case& c : cases) EXPECT_EQ(c.Proc(c.S, c.P), c.Expected) << c.Name;
}

TEST(ToleranceRamp, FallsLinearlyWithAntiAliasAndIsFullWithout)
{
    // With the limits 40 and 0 the strength falls from 255 at distance 0 to 0 at 40 and stays 0
    // beyond.
    const TToleranceRamp soft(40, 0);
    EXPECT_EQ(soft.Strength(0), 255);
    // 255 - ((16777215 div 40) * 20 shr 16) = 255 - 127.
    EXPECT_EQ(soft.Strength(20), 128);
    EXPECT_EQ(soft.Strength(40), 0);
    EXPECT_EQ(soft.Strength(41), 0);
    // Starting above the largest strength, the loop checks that the ramp never rises as the
    // distance grows.
    int previous = 256;
    for (int d = 0; d <= 40; ++d) {
        EXPECT_LE(soft.Strength(d), previous) << d;
        previous = soft.Strength(d);
    }
    // Equal limits leave no slope: full strength up to 40, and 41 falls outside.
    const TToleranceRamp hard(40, 40);
    EXPECT_EQ(hard.Strength(20), 255);
    EXPECT_EQ(hard.Strength(40), 255);
    EXPECT_FALSE(hard.Inside(41));
    // With both limits 0 only distance 0 counts as inside.
    const TToleranceRamp zero(0, 0);
    EXPECT_EQ(zero.Strength(0), 255);
    EXPECT_FALSE(zero.Inside(1));
}

// --- The seed fill ---

TEST(SeedFill, TheRegionIsFourConnected)
{
    const std::map<char, TColor32> colours{{'A', White}, {'B', Black}};
    struct Case {
        std::vector<std::string> Picture;
        QPoint Seed;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        // A diagonal contact does not carry the fill.
        {{"AAB", "ABA", "BAA"}, {0, 0}, {"##.", "#..", "..."}},
        {{"AAB", "ABA", "BAA"}, {2, 2}, {"...", "..#", ".##"}},
        // A winding corridor, filled through every turn, also leftwards and upwards from the seed.
        {{"AAAAA", "BBBBA", "AAAAA", "ABBBB", "AAAAA"}, {4, 4},
         {"#####", "....#", "#####", "#....", "#####"}},
        // One pixel.
        {{"A"}, {0, 0}, {"#"}},
        // The seed's colour decides: a click on the wall fills the wall.
        {{"ABA", "ABA"}, {1, 1}, {".#.", ".#."}},
    };
    for (const Case& c : cases) {
        TBitmap32 bitmap = Picture(c.Picture, colours);
        // Limits of 0 admit only pixels of exactly the seed's colour, so the shapes show
        // connectivity alone.
        EXPECT_EQ(Shape(ToleranceMapOf(bitmap, c.Seed, 0, 0)), c.Expected) << c.Picture.front();
    }
}

TEST(SeedFill, StrengthFallsToZeroAtTheToleranceAndBeyondItBlocks)
{
    // Greys in brightness mode: distances 0, 10, 20 and 40 from the seed, then 0 again behind the 40.
    TBitmap32 bitmap = Picture({"abcda"}, {{'a', Grey(100)}, {'b', Grey(110)}, {'c', Grey(120)}, {'d', Grey(140)}});
    // Upper 20 and lower 0: 'b' at distance 10 gets 128, 'c' at 20 gets 0, and 'd' at 40 blocks,
    // so the final 'a' is never reached despite distance 0.
    const TByteMap soft = ToleranceMapOf(bitmap, {0, 0}, 20, 0, &ColorDistanceBrightness);
    EXPECT_EQ(soft.Value(0, 0), 255);
    EXPECT_EQ(soft.Value(1, 0), 128);
    EXPECT_EQ(soft.Value(2, 0), 0);
    EXPECT_EQ(soft.Value(3, 0), 0);
    EXPECT_EQ(soft.Value(4, 0), 0);
    // Both limits 20: 'a', 'b' and 'c' are full, and 'd' still cuts off the last pixel.
    const TByteMap hard = ToleranceMapOf(bitmap, {0, 0}, 20, 20, &ColorDistanceBrightness);
    EXPECT_EQ(Shape(hard), (std::vector<std::string>{"###.."}));
}

TEST(SeedFill, ALargeUniformImageIsFilledWholeWithoutDeepCalls)
{
    // 2048 by 2048 is 4,194,304 pixels of one grey, and all of them must be reached from a seed
    // near the top edge.
    TBitmap32 bitmap(2048, 2048);
    bitmap.Clear(Grey(7));
    const TByteMap map = ToleranceMapOf(bitmap, {1000, 5}, 0, 0);
    // A grid every 511 rows and 127 columns samples the map, and the far corner is checked apart.
    for (int y = 0; y < map.Height(); y += 511)
        for (int x = 0; x < map.Width(); x += 127) ASSERT_EQ(map.Value(x, y), 255) << x << "," << y;
    EXPECT_EQ(map.Value(2047, 2047), 255);
}

TEST(SeedFill, ACheckerOfTwoColoursFillsOnlyTheSeedPixel)
{
    // Every neighbour differs: the worst case for span fills stays one pixel.
    TBitmap32 bitmap(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) bitmap.SetPixel(x, y, (x + y) % 2 ? White : Black);
    const TByteMap map = ToleranceMapOf(bitmap, {10, 10}, 0, 0);
    int filled = 0;
    // Count non-zero strengths across the whole byte map through Bits and Count.
    for (int i = 0; i < map.Count(); ++i) filled += map.Bits()[i] != 0;
    EXPECT_EQ(filled, 1);
}

TEST(SeedFill, OnAMazeTheRegionIsClosedUnderFourNeighboursAndHoldsOnlyTheSeedColour)
{
    // Rows wider than a machine word, with walls at irregular places: runs start and end mid-word.
    constexpr int W = 101, H = 67;
    TBitmap32 bitmap(W, H);
    // A xorshift generator with a fixed seed gives the same maze on every run.
    uint32_t random = 2463534242u;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            // About 35 in 100 pixels become black walls.
            bitmap.SetPixel(x, y, random % 100 < 35 ? Black : White);
        }
    // The seed pixel is forced white so the fill starts on open ground.
    bitmap.SetPixel(50, 33, White);
    const TByteMap map = ToleranceMapOf(bitmap, {50, 33}, 0, 0);
    ASSERT_EQ(map.Value(50, 33), 255);
    int filled = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool in = map.Value(x, y) != 0;
            filled += in;
            if (in) {
                // Every filled pixel must carry the seed's colour.
                EXPECT_EQ(bitmap.Pixel(x, y), White) << x << "," << y;
                continue;
            }
            // Black pixels are walls and need no further check.
            if (bitmap.Pixel(x, y) != White) continue;
            // A pixel of the seed's colour left out has no filled neighbour.
            const QPoint around[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const QPoint& n : around)
                if (n.x() >= 0 && n.y() >= 0 && n.x() < W && n.y() < H) {
                    EXPECT_EQ(map.Value(n.x(), n.y()), 0) << x << "," << y << " next to " << n.x() << "," << n.y();
                }
        }
    // The open share of the maze percolates: the region is large, not a pocket.
    EXPECT_GT(filled, W * H / 3);
}

TEST(SeedFill, AFillPointOutsideTheBitmapIsRefused)
{
    TBitmap32 bitmap(3, 3);
    TSeedFill fill(bitmap);
    // x = 3 equals the width and y = -1 lies above the first row; both throw EInvalidOperation.
    EXPECT_THROW(fill.SetFillPoint({3, 0}), EInvalidOperation);
    EXPECT_THROW(fill.SetFillPoint({0, -1}), EInvalidOperation);
}

// --- The tool ---

using draw_tools_test::TChanges;

class BucketFill : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorToolFloodFill_Initialize();
    }
    static void TearDownTestSuite()
    {
        // The fill tool unit is finalized first and the general tool unit last.
        koBitmapEditorToolFloodFill_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        // A 6 by 4 white picture split by a black wall in column 3 into a region three pixels wide
        // and one two pixels wide.
        Load({"AAABAA", "AAABAA", "AAABAA", "AAABAA"}, {{'A', White}, {'B', Black}});
        Editor.SetColorPrimary(Red);
        Editor.SetColorSecondary(Blue);
        Editor.Subscribe(&Changes);
        auto tool = BitmapEditorToolService()->CreateTool(&Editor, QStringLiteral("fill"));
        // The cast gives access to OptionValues; the assertion stops setup when the "fill" tool is
        // not a TCustomBitmapEditorTool.
        Tool = std::dynamic_pointer_cast<TCustomBitmapEditorTool>(tool);
        ASSERT_TRUE(Tool);
        Editor.AddTool(tool, QStringLiteral("fill"));
        Editor.SetTool(tool);
    }
    void TearDown() override { Editor.Unsubscribe(&Changes); }

    void Load(const std::vector<std::string>& Rows, const std::map<char, TColor32>& Colours)
    {
        const TBitmap32 picture = Picture(Rows, Colours);
        // The letter picture reaches the editor through a QImage converted into a TBitmap.
        Editor.SetBitmap(TBitmap::FromQImage(picture.ToQImage()));
    }
    void Click(TShiftState Shift, const QPoint& Pos)
    {
        // A click begins and ends the operation at one point and keeps the result.
        Editor.BeginOperation(Editor.GetBuffer(), Shift, Pos);
        Editor.EndOperation(true);
    }
    // Set writes one option by name straight into the tool's option values.
    void Set(const char* Name, const QVariant& Value) { Tool->OptionValues()->SetValue(QString::fromLatin1(Name), Value); }
    std::vector<std::string> Colours(const std::map<TColor32, char>& Letters)
    {
        std::vector<std::string> rows;
        const TBitmap32& b = Editor.GetBuffer();
        for (int y = 0; y < b.Height(); ++y) {
            std::string row;
            for (int x = 0; x < b.Width(); ++x) {
                auto it = Letters.find(b.Pixel(x, y));
                // A colour missing from the map shows as '?', so stray colours appear in the
                // failure output.
                row += it == Letters.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

    TBitmapEditor Editor;
    TChanges Changes;
    std::shared_ptr<TCustomBitmapEditorTool> Tool;
};

TEST_F(BucketFill, AClickFillsTheRegionInTheButtonsColourAsOneUndoStep)
{
    // A left click in the left region fills it red and commits one "Bucket fill" step after a
    // BeginUpdate.
    Click({ssLeft}, {1, 2});
    const std::map<TColor32, char> letters{{White, 'A'}, {Black, 'B'}, {Red, 'R'}, {Blue, 'U'}};
    EXPECT_EQ(Colours(letters), (std::vector<std::string>{"RRRBAA", "RRRBAA", "RRRBAA", "RRRBAA"}));
    EXPECT_EQ(Changes.Kinds, (std::vector<int>{enBeginUpdate, enCommitted}));
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Bucket fill")});

    // A right click in the right region fills it with the blue secondary colour as a second step.
    Click({ssRight}, {5, 0});
    EXPECT_EQ(Colours(letters), (std::vector<std::string>{"RRRBUU", "RRRBUU", "RRRBUU", "RRRBUU"}));
    EXPECT_EQ(Changes.Committed.size(), 2);
}

TEST_F(BucketFill, AClickOutsideOrWithoutAButtonRecordsNothing)
{
    const TBitmap32 before = Editor.GetBuffer();
    // (6, 0) is one past the last column, (-1, 2) lies before the first, and Shift alone is no
    // button; each gives BeginUpdate then Unchanged.
    Click({ssLeft}, {6, 0});
    Click({ssLeft}, {-1, 2});
    Click({ssShift}, {1, 1});
    EXPECT_EQ(Changes.Committed, QStringList{});
    EXPECT_EQ(Changes.Kinds, (std::vector<int>{enBeginUpdate, enUnchanged, enBeginUpdate, enUnchanged,
                                               enBeginUpdate, enUnchanged}));
    for (int y = 0; y < before.Height(); ++y)
        for (int x = 0; x < before.Width(); ++x) EXPECT_EQ(Editor.GetBuffer().Pixel(x, y), before.Pixel(x, y));
}

TEST_F(BucketFill, TransparentUsesTheStrengthAndOpaqueReplacesWhateverTheStrength)
{
    const std::map<char, TColor32> greys{{'a', Grey(100)}, {'b', Grey(110)}, {'c', Grey(120)}, {'d', Grey(140)}};
    // Brightness mode with tolerance 20 gives the grey distances 0, 10, 20 and 40 from 'a'.
    Set("Mode", int(dmBrightness));
    Set("Tolerance", 20);

    Load({"abcda"}, greys);
    Set("Transparent", true);
    Click({ssLeft}, {0, 0});
    const TBitmap32& b = Editor.GetBuffer();
    EXPECT_EQ(b.Pixel(0, 0), Red);
    TColor32 half = Grey(110);
    // The expected colour merges red onto Grey(110) through the same MergePixel at 128, the
    // strength distance 10 gets.
    MergePixel(Red, half, 128 | 0xFF00);
    EXPECT_EQ(b.Pixel(1, 0), half);
    // Red rose and green fell, so the pixel moved towards the fill colour.
    EXPECT_GT(RedComponent(half), 110);
    EXPECT_LT(GreenComponent(half), 110);
    // At the tolerance the strength is 0: untouched in both modes.
    EXPECT_EQ(b.Pixel(2, 0), Grey(120));
    EXPECT_EQ(b.Pixel(3, 0), Grey(140));
    EXPECT_EQ(b.Pixel(4, 0), Grey(100));

    Load({"abcda"}, greys);
    Set("Transparent", false);
    Click({ssLeft}, {0, 0});
    // Opaque filling replaces every pixel of non-zero strength, so the half strength pixel becomes
    // full red.
    EXPECT_EQ(b.Pixel(0, 0), Red);
    EXPECT_EQ(b.Pixel(1, 0), Red);
    EXPECT_EQ(b.Pixel(2, 0), Grey(120));

    // Without anti-aliasing everything within the tolerance is filled fully.
    Load({"abcda"}, greys);
    Set("Transparent", true);
    // Without anti-aliasing the ramp is hard, so 'c' at the tolerance is filled and 'd' at 40
    // still blocks.
    Set("AntiAlias", false);
    Click({ssLeft}, {0, 0});
    EXPECT_EQ(b.Pixel(1, 0), Red);
    EXPECT_EQ(b.Pixel(2, 0), Red);
    EXPECT_EQ(b.Pixel(3, 0), Grey(140));
}

TEST_F(BucketFill, WithAltAFillFromATransparentPixelSpreadsOverEveryPixelThatIsNotOpaque)
{
    const std::map<char, TColor32> colours{
        {'t', 0x00000000}, {'h', 0x80FF00FF}, {'w', 0x01FFFFFF}, {'o', Black}};
    Set("Transparent", false);
    Load({"thwot", "whhot"}, colours);
    // From a transparent seed with Alt the fill takes 't', 'h' and 'w' alike and stops at the
    // opaque column, leaving the 't' pixels behind it.
    Click({ssLeft, ssAlt}, {0, 0});
    const std::map<TColor32, char> letters{{0x00000000, 't'}, {Black, 'o'}, {Red, 'R'}};
    EXPECT_EQ(Colours(letters), (std::vector<std::string>{"RRRot", "RRRot"}));

    // Without Alt only the exact colour is taken.
    Load({"thwot", "whhot"}, colours);
    // Without Alt the half transparent (1, 0) differs from the seed and is left.
    Click({ssLeft}, {0, 0});
    EXPECT_EQ(Editor.GetBuffer().Pixel(0, 0), Red);
    EXPECT_EQ(Editor.GetBuffer().Pixel(1, 0), 0x80FF00FFu);
}

TEST_F(BucketFill, WithASelectionTheFillStaysInsideIt)
{
    // The selection covers columns 0 to 1 of rows 1 and 2.
    Editor.SetSelection({{Fixed(0), Fixed(1)}, {Fixed(2), Fixed(1)}, {Fixed(2), Fixed(3)}, {Fixed(0), Fixed(3)}});
    Set("Transparent", false);
    Click({ssLeft}, {0, 1});
    // Unfloating writes the filled selection back into the buffer before it is read.
    Editor.UnfloatSelection(true);
    const std::map<TColor32, char> letters{{White, 'A'}, {Black, 'B'}, {Red, 'R'}};
    // Column 2 joins the white region but lies outside the selection, so it stays white.
    EXPECT_EQ(Colours(letters), (std::vector<std::string>{"AAABAA", "RRABAA", "RRABAA", "AAABAA"}));
}

TEST_F(BucketFill, CaptionGlyphAndCursor)
{
    EXPECT_EQ(Tool->GetCaption(), QStringLiteral("Bucket fill"));
    EXPECT_NE(Tool->GetGlyph(gsSmall, gsDisabled), -1);
    TCursor cursor = crDefault;
    EXPECT_TRUE(Tool->GetCursor(cursor));
    // The tool supplies a cursor of its own instead of the default.
    EXPECT_NE(cursor, crDefault);
}

TEST_F(BucketFill, OptionsDefaultsAndThePanel)
{
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(Tool->GetSettings(settings, key));
    EXPECT_EQ(key, QStringLiteral("FloodFill"));
    Set("Mode", int(dmHue));
    // 300 is stored as 255.
    Set("Tolerance", 300);
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("Tolerance")).toInt(), 255);
    Set("AntiAlias", false);
    Set("Transparent", false);
    // ResetDefaults brings back RGB mode, tolerance 0, anti-aliasing on and transparent filling
    // on.
    settings->ResetDefaults();
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("Mode")).toInt(), int(dmRGB));
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("Tolerance")).toInt(), 0);
    EXPECT_TRUE(Tool->OptionValues()->GetValue(QStringLiteral("AntiAlias")).toBool());
    EXPECT_TRUE(Tool->OptionValues()->GetValue(QStringLiteral("Transparent")).toBool());

    Set("Tolerance", 12);
    Set("Mode", int(dmSaturation));
    // The panel is built from the current values, so it must show tolerance 12 and Saturation.
    auto panel = Tool->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolFloodFillOptions*>(panel.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->EditTolerance->Value(), 12);
    EXPECT_EQ(frame->ComboBoxMode->currentText(), QStringLiteral("Saturation"));
    EXPECT_TRUE(frame->CheckBoxAntiAlias->isChecked());
    EXPECT_TRUE(frame->CheckBoxTransparent->isChecked());
    EXPECT_EQ(frame->EditTolerance->MaxValue(), 100);

    frame->EditTolerance->SetValue(37.4);
    frame->ComboBoxMode->setCurrentIndex(3);
    frame->CheckBoxTransparent->setChecked(false);
    // SaveOptions copies the panel into the option values: 37.4 is stored as 37 and combo index 3
    // as dmBrightness.
    frame->SaveOptions(settings);
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("Tolerance")).toInt(), 37);
    EXPECT_EQ(Tool->OptionValues()->GetValue(QStringLiteral("Mode")).toInt(), int(dmBrightness));
    EXPECT_FALSE(Tool->OptionValues()->GetValue(QStringLiteral("Transparent")).toBool());
}

} // namespace floodfill_test
