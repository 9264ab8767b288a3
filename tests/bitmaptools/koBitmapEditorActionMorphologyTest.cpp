/*
 * Tests the lightness dilate and erode samplers directly on small bitmaps, then the morphology and
 * distance transform actions through an editor. Sampler tests build bitmaps row by row, run one
 * sampler at a given radius and compare every pixel. Action tests answer the prompt without a
 * window, then check that the buffer equals what the sampler or the distance map builder gives on
 * the same source, that exactly one step is committed, and that only applying, not previewing,
 * brackets the editor as busy.
 */
#include "bitmaptools/actions/koBitmapEditorActionDistanceTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionMorphology.h"
#include "pixels/koGraphics32DistanceTransform.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "ActionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace morphology_test {

// Rows are given top to bottom; the width comes from the first row, so every row must be at least
// that long and the list must not be empty.
TBitmap32 FromRows(const std::vector<std::vector<TColor32>>& Rows)
{
    TBitmap32 bitmap(int(Rows.front().size()), int(Rows.size()));
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) bitmap.SetPixel(x, y, Rows[y][x]);
    return bitmap;
}

// Checks the size first so the pixel loop never reads outside the expected rows.
void ExpectRows(const TBitmap32& Bitmap, const std::vector<std::vector<TColor32>>& Rows, const char* What)
{
    ASSERT_EQ(Bitmap.Height(), int(Rows.size())) << What;
    ASSERT_EQ(Bitmap.Width(), int(Rows.front().size())) << What;
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x)
            EXPECT_EQ(Bitmap.Pixel(x, y), Rows[y][x]) << What << " at " << x << "," << y;
}

// The radius is set before rasterizing; the destination starts empty and is sized by the sampler.
TBitmap32 Filter(TLightnessMorphologySampler&& Sampler, int Radius, const TBitmap32& Source)
{
    Sampler.SetRadius(Radius);
    TBitmap32 dest;
    Sampler.Rasterize(Source, dest);
    return dest;
}

} // namespace morphology_test

using namespace morphology_test;

TEST(LightnessMorphology, PixelValuesWeighLightnessByAlpha)
{
    struct Case {
        TColor32 Pixel;
        int Dilate, Erode;
    };
    // Lightness is (max + min) / 2 of the channels, weighed by alpha; for (200, 100, 0, 128) it is
    // 100, giving 128 x 100 / 255 = 50 for the dilater and the same 50 from 128 x 200 / 510 for
    // the eroder.
    const Case cases[] = {
        {Color32(255, 255, 255), 255, 255},
        {Color32(0, 0, 0), 0, 0},
        {Color32(255, 255, 255, 0), 0, 0},       // transparent counts 0 whatever its colour
        {Color32(200, 100, 0, 128), 50, 50},     // 128 x 100 / 255, 128 x 200 / 510
        {Color32(3, 0, 0, 170), 0, 1},           // the dilater halves the lightness before weighing
        {Color32(3, 0, 0, 255), 1, 1},
        {Color32(10, 240, 30, 255), 125, 125},   // max + min = 250
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TLightnessDilater::Value(c.Pixel), c.Dilate) << std::hex << c.Pixel;
        EXPECT_EQ(TLightnessEroder::Value(c.Pixel), c.Erode) << std::hex << c.Pixel;
    }
}

TEST(LightnessMorphology, TiesKeepThePixelMetFirstRowByRow)
{
    // Red and blue have the same value; red lies in the upper row and so wins every window holding both,
    // though blue lies further left.
    const TColor32 R = Color32(200, 0, 0), B = Color32(0, 0, 200);
    for (bool dilate : {true, false}) {
        // Grey has a lower value than red or blue, so it loses to them when dilating; white has a
        // higher value, so it loses to them when eroding.
        const TColor32 G = dilate ? Color32(50, 50, 50) : Color32(255, 255, 255);
        const TBitmap32 source = FromRows({{G, G, R}, {B, G, G}});
        const TBitmap32 result =
            dilate ? Filter(TLightnessDilater(), 1, source) : Filter(TLightnessEroder(), 1, source);
        // At (0, 0) the window reaches only columns 0 and 1, so it holds blue but not red; every
        // other window holds both and keeps red.
        ExpectRows(result, {{B, R, R}, {B, R, R}}, dilate ? "dilate" : "erode");
    }
}

TEST(LightnessMorphology, DilateOfNothingBrightIsTransparentBlack)
{
    // Opaque black has value 0 like transparency: windows of only black come out transparent.
    const TColor32 K = Color32(0, 0, 0), W = Color32(90, 180, 40, 200);
    const TBitmap32 source = FromRows({{K, K, K, K, K}, {K, K, K, K, K}, {K, K, W, K, K}, {K, K, K, K, K}});
    // Only the 3x3 windows around the lit pixel at (2, 2) hold anything brighter than 0; all other
    // pixels become 0.
    ExpectRows(Filter(TLightnessDilater(), 1, source),
               {{0, 0, 0, 0, 0}, {0, W, W, W, 0}, {0, W, W, W, 0}, {0, W, W, W, 0}}, "dilate");
    // The eroder's start loses to the first pixel, so black stays black.
    ExpectRows(Filter(TLightnessEroder(), 1, source),
               {{K, K, K, K, K}, {K, K, K, K, K}, {K, K, K, K, K}, {K, K, K, K, K}}, "erode");
}

TEST(LightnessMorphology, ErodeGrowsTransparencyByTheRadius)
{
    const TColor32 W = Color32(255, 255, 255), T = Color32(10, 20, 30, 0);
    TBitmap32 source(7, 7);
    source.Clear(W);
    source.SetPixel(3, 3, T);
    // The single transparent pixel has value 0, the lowest, so every window within 2 of (3, 3)
    // takes it: columns and rows 1 to 5.
    const TBitmap32 result = Filter(TLightnessEroder(), 2, source);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 5;
            EXPECT_EQ(result.Pixel(x, y), inside ? T : W) << x << "," << y;
        }
}

TEST(LightnessMorphology, UniformImagesAndTheirBordersStayUnchanged)
{
    // Cells beyond the border must not count as transparent, or erode would eat the edge.
    for (TColor32 colour : {Color32(255, 255, 255), Color32(120, 30, 200, 77)})
        for (int radius : {1, 4, 10}) {
            // Radius 10 is larger than both sides of the 6x9 image, so every window reaches past
            // all four borders.
            TBitmap32 source(6, 9);
            source.Clear(colour);
            for (bool dilate : {true, false}) {
                const TBitmap32 result =
                    dilate ? Filter(TLightnessDilater(), radius, source) : Filter(TLightnessEroder(), radius, source);
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 6; ++x)
                        ASSERT_EQ(result.Pixel(x, y), colour) << (dilate ? "dilate r" : "erode r") << radius;
            }
        }
}

TEST(LightnessMorphology, TheWindowReachesExactlyTheRadius)
{
    for (int radius : {1, 10}) {
        TBitmap32 source(25, 25);
        source.Clear(Color32(0, 0, 0));
        const TColor32 W = Color32(255, 255, 255);
        // The only bright pixel is in the bottom-left corner, so its reach shows the window's
        // extent in both directions.
        source.SetPixel(0, 24, W);
        const TBitmap32 result = Filter(TLightnessDilater(), radius, source);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x) {
                // The window is a square: a pixel is reached when both its column and row
                // distances are at most the radius, diagonal corners included; the rest, being
                // black, comes out transparent.
                const bool reached = x <= radius && y >= 24 - radius;
                ASSERT_EQ(result.Pixel(x, y), reached ? W : 0u) << "radius " << radius << " at " << x << "," << y;
            }
    }
}

TEST(LightnessMorphology, EmptySourceGivesEmptyDest)
{
    TBitmap32 dest(3, 3);
    // The destination had a 3x3 size before; an empty source must leave it empty, not keep the old
    // size.
    TLightnessDilater().Rasterize(TBitmap32(), dest);
    EXPECT_TRUE(dest.Empty());
}

namespace morphology_test {

using action_test::SolidBitmap;
using action_test::TAnswered;
using action_test::TKinds;

// Counts the busy brackets: previews run off the user-interface thread and must leave the editor alone.
class TBusyEditor : public TBitmapEditor {
public:
    // Counts of busy brackets begun and ended, and the message of the last one begun.
    int Begun = 0, Ended = 0;
    QString Message;
    void BeginBusy(const QString& Msg) override
    {
        ++Begun;
        Message = Msg;
        // The base editor still runs, so the counts change nothing else.
        TBitmapEditor::BeginBusy(Msg);
    }
    void EndBusy() override
    {
        ++Ended;
        TBitmapEditor::EndBusy();
    }
};

class MorphologyActions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionMorphology_Initialize();
        koBitmapEditorActionDistanceTransform_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionDistanceTransform_Finalize();
        koBitmapEditorActionMorphology_Finalize();
        koBitmapEditorAction_Finalize();
    }
    void SetUp() override
    {
        Editor = std::make_unique<TBusyEditor>();
        // The buffer gets a colour that changes with position, and every pixel where x + y is a
        // multiple of 4 is transparent, for example (0, 0), (3, 1) and (2, 2), so both samplers
        // have edges to act on.
        Editor->SetBitmap(SolidBitmap(9, 7, 0));
        TBitmap32& buffer = Editor->GetBuffer();
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                buffer.SetPixel(x, y, Color32(x * 30, y * 40, 90, (x + y) % 4 == 0 ? 0 : 255));
        // The untouched copy is the source of every expected result and is restored before each
        // run.
        Before = buffer;
        Editor->Subscribe(&Kinds);
    }
    void TearDown() override
    {
        Editor->Unsubscribe(&Kinds);
        Editor.reset();
    }
    // Counts the recorded notifications of kind 3.
    int Commits() const { return int(std::count(Kinds.Kinds.begin(), Kinds.Kinds.end(), 3)); }
    void ExpectBuffer(const TBitmap32& Expected)
    {
        const TBitmap32& buffer = Editor->GetBuffer();
        ASSERT_EQ(buffer.Width(), Expected.Width());
        ASSERT_EQ(buffer.Height(), Expected.Height());
        for (int y = 0; y < buffer.Height(); ++y)
            for (int x = 0; x < buffer.Width(); ++x) ASSERT_EQ(buffer.Pixel(x, y), Expected.Pixel(x, y)) << x << "," << y;
    }

    std::unique_ptr<TBusyEditor> Editor;
    TBitmap32 Before;
    TKinds Kinds;
};

} // namespace morphology_test

TEST_F(MorphologyActions, RegisteredUnderTheMorphologyGroup)
{
    const struct {
        const char* ID;
        const char* Caption;
        const char* Hint;
    } cases[] = {
        {"filter.morphology", "Morphology", "Perform a morphological operation on the image"},
        {"filter.morphology.dilate", "Dilate (Grow)", "Performs morphological dilation based on lightness and alpha"},
        {"filter.morphology.erode", "Erode (Shrink)", "Performs morphological erosion based on lightness and alpha"},
        {"filter.morphology.distancetransform", "Distance transform (5-7-11 chamfer)",
         "Approximated Euclidean Distance Transform using a two pass 5-7-11 chamfer mask"},
    };
    for (const auto& c : cases) {
        auto action = BitmapEditorActionService()->CreateAction(Editor.get(), QString::fromLatin1(c.ID));
        ASSERT_TRUE(action) << c.ID;
        EXPECT_EQ(action->GetCaption(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(action->GetHint(), QString::fromLatin1(c.Hint));
    }
}

TEST_F(MorphologyActions, DilateAndErodeApplyTheWindowAsOneStep)
{
    for (bool dilate : {true, false}) {
        // Restoring the buffer and clearing the kinds makes each pass start from the same image
        // with no earlier commits.
        Editor->GetBuffer().Assign(Before);
        Kinds.Kinds.clear();
        TBitmap32 expected;
        QVariant shown;
        if (dilate) {
            // A radius never set starts the row at 1.
            TAnswered<TBitmapEditorActionMorphologyDilate> action(Editor.get());
            // The prompt's first row is answered with 2, while the row shows the radius held
            // before, 1.
            action.Rows = {{0, 2}};
            action.Execute(Editor->GetBuffer());
            shown = action.Shown.at(0);
            EXPECT_EQ(action.Radius(), 2);
            TLightnessDilater sampler;
            sampler.SetRadius(2);
            sampler.Rasterize(Before, expected);
        } else {
            TAnswered<TBitmapEditorActionMorphologyErode> action(Editor.get());
            // Set before the prompt, so the row shows 3 and, with no answer given, 3 is used.
            action.SetRadius(3);
            action.Execute(Editor->GetBuffer());
            shown = action.Shown.at(0);
            TLightnessEroder sampler;
            sampler.SetRadius(3);
            sampler.Rasterize(Before, expected);
        }
        EXPECT_EQ(shown, QVariant(dilate ? 1 : 3));
        // The action's result must be exactly the sampler's result on the untouched image.
        ExpectBuffer(expected);
        EXPECT_EQ(Commits(), 1);
    }
}

TEST_F(MorphologyActions, DistanceTransformUsesItsScale)
{
    TAnswered<TBitmapEditorActionDistanceTransform5x5Chamfer> action(Editor.get());
    // Answers the scale row with 2, which must reach the builder as a factor of 2.
    action.Rows = {{0, 2.0}};
    action.Execute(Editor->GetBuffer());
    // A scale never set starts the row at 1.
    EXPECT_DOUBLE_EQ(action.Shown.at(0).toDouble(), 1.0);
    EXPECT_FLOAT_EQ(action.Factor(), 2.0f);
    TBitmap32 expected = Before;
    TDistanceMapBuilder builder;
    builder.SetFactor(2.0f);
    // The builder works in place on a copy of the untouched image.
    builder.Execute(expected);
    ExpectBuffer(expected);
    EXPECT_EQ(Commits(), 1);
}

TEST_F(MorphologyActions, OnlyTheAppliedFilterShowsTheEditorBusy)
{
    TBitmapEditorActionMorphologyErode erode(Editor.get());
    TBitmapEditorActionDistanceTransform5x5Chamfer distance(Editor.get());
    erode.SetRadius(1);
    distance.SetFactor(1);
    TBitmap32 preview;
    // Previews write to a separate bitmap and must not touch the editor's busy state.
    erode.PreviewTo(Before, preview);
    distance.PreviewTo(Before, preview);
    EXPECT_EQ(Editor->Begun, 0);
    TBitmap32 buffer = Before;
    erode.Apply(buffer);
    distance.Apply(buffer);
    // Each of the two applies brackets once, and each bracket is closed.
    EXPECT_EQ(Editor->Begun, 2);
    EXPECT_EQ(Editor->Ended, 2);
    EXPECT_EQ(Editor->Message, QStringLiteral("Applying filter..."));
}
