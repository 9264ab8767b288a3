/*
 * Tests the transform actions: flips, quarter turns, free rotation and the rotate benchmark.
 * TransformFixture opens numbered images and selections and reads them back as numbers or mask
 * rows. TAnsweredRotate replaces the rotate prompt: it records the values the dialog opens with,
 * writes the test's answers into track row 0 (angle) and row 1 (quality), and accepts or cancels.
 * Whole-image turns, selection turns that leave a floating selection, result sizes, previews and
 * the refusal of oversized results are each checked, along with undo and history steps.
 */
#include "TransformTestSupport.h"

#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

#include <cmath>
#include <limits>
#include <string>

using namespace transform_test;

namespace {

// An empty subclass that only names the suite.
class ActionTransform : public TransformFixture {};

// A rotate action whose prompt is answered without a window.
class TAnsweredRotate : public TBitmapEditorActionRotate {
public:
    using TBitmapEditorActionRotate::TBitmapEditorActionRotate;
    // An invalid QVariant leaves that row at the value the dialog showed.
    QVariant AngleAnswer, QualityAnswer;
    bool Answer = true;
    int Prompts = 0;
    QVariant ShownAngle, ShownQuality;

protected:
    // Returning Answer stands for accept or cancel; Dialog() must already exist when the action
    // calls this.
    bool ShowPrompt(TBitmap32&) override
    {
        ++Prompts;
        TTrackBars* rows = Dialog()->TrackBars();
        // The shown values are read before the answers overwrite them, so they record what the
        // dialog opened with.
        ShownAngle = rows->Items(0)->Value;
        ShownQuality = rows->Items(1)->Value;
        if (AngleAnswer.isValid()) rows->Items(0)->Value = AngleAnswer;
        if (QualityAnswer.isValid()) rows->Items(1)->Value = QualityAnswer;
        return Answer;
    }
};

} // namespace

TEST_F(ActionTransform, FlipsAndQuarterTurnsOfTheWholeImageAreExactPermutationsInOneNamedStep)
{
    struct Case {
        const char* ID;
        const char* Caption;
        TNumbers Expected;
    };
    // NumberedImage gives pixel (x, y) the number 10 * y + x, as the expected rows show. Turning
    // clockwise, the left column read bottom-up, 10 then 0, becomes the first row.
    const Case cases[] = {
        {"transform.flip.ver", "Flip vertical", {{10, 11, 12}, {0, 1, 2}}},
        {"transform.flip.hor", "Flip horizontal", {{2, 1, 0}, {12, 11, 10}}},
        {"transform.rotate.90cw", "Rotate 90° clockwise", {{10, 0}, {11, 1}, {12, 2}}},
        {"transform.rotate.90ccw", "Rotate 90° counter clockwise", {{2, 12}, {1, 11}, {0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        // Each case reopens a fresh 3 x 2 image, so every case turns the same source.
        Open(3, 2);
        auto action = Action(c.ID);
        EXPECT_EQ(action->GetCaption(), QString::fromUtf8(c.Caption));
        action->Execute(Buffer());
        EXPECT_EQ(Numbers(Buffer()), c.Expected);
        const QPoint size = Editor->GetImageSize();
        // Width is the length of an expected row and height the number of rows, so 3 x 2 becomes 2
        // x 3 for the quarter turns.
        EXPECT_EQ(size, QPoint(int(c.Expected[0].size()), int(c.Expected.size()))) << "a quarter turn swaps the sides";
        EXPECT_EQ(Steps.Committed, QStringList{QString::fromUtf8(c.Caption)});
        EXPECT_EQ(Editor->GetMask()->GetWidth(), size.x());
        Undo->Execute(Buffer());
        EXPECT_EQ(Numbers(Buffer()), Numbers(TBitmap32(NumberedImage(3, 2))));
    }
}

TEST_F(ActionTransform, AFlipOfASelectionMovesOnlyTheSelectedPixelsWithTheirMaskAndLeavesThemFloating)
{
    Open(5, 4);
    // An L: the mask's own shape shows whether it was flipped with the pixels.
    Select({".....", ".#...", ".###.", "....."});
    // The flip works within the selection's bounds, rows 1 to 2 and columns 1 to 3.
    Action("transform.flip.ver")->Execute(Buffer());
    EXPECT_EQ(Steps.Committed, QStringList{QStringLiteral("Flip vertical")});
    ASSERT_NE(Editor->GetFloatingSelection(), nullptr);
    Editor->UnfloatSelection(true);
    EXPECT_EQ(MaskRows(), (std::vector<std::string>{".....", ".###.", ".#...", "....."}));
    // Selected 11 and 21..23 swap rows: 21..23 land on row 1 over the unselected 12 and 13, and 11
    // lands on row 2. Row 2 columns 2 to 3 are left as -1, the transparent cut.
    EXPECT_EQ(Numbers(Buffer()), (TNumbers{{0, 1, 2, 3, 4},
                                           {10, 21, 22, 23, 14},
                                           {20, 11, -1, -1, 24},
                                           {30, 31, 32, 33, 34}}))
        << "the flipped bar covers 12 and 13; where it was, only the transparent cut remains";
}

TEST_F(ActionTransform, AQuarterTurnOfASelectionTurnsItsMaskAndKeepsItCentredOnTheOldPlace)
{
    Open(6, 5);
    Select({"......", ".###..", ".###..", "......", "......"});
    // The 3 x 2 block of 11..13 and 21..23 turns into columns [21, 22, 23] and [11, 12, 13] at (1,
    // 1); column 3 on rows 1 and 2 becomes the transparent cut, while 33 outside the old block
    // stays.
    Action("transform.rotate.90cw")->Execute(Buffer());
    ASSERT_NE(Editor->GetFloatingSelection(), nullptr);
    Editor->UnfloatSelection(true);
    // 3 x 2 at (1, 1) turns into 2 x 3; (3 - 2) div 2 = 0 and (2 - 3) div 2 = 0 keep the corner.
    EXPECT_EQ(MaskRows(), (std::vector<std::string>{"......", ".##...", ".##...", ".##...", "......"}));
    const TNumbers pixels = Numbers(Buffer());
    EXPECT_EQ(pixels[1], (std::vector<int>{10, 21, 11, -1, 14, 15}));
    EXPECT_EQ(pixels[2], (std::vector<int>{20, 22, 12, -1, 24, 25}));
    EXPECT_EQ(pixels[3], (std::vector<int>{30, 23, 13, 33, 34, 35}));
    EXPECT_EQ(Editor->GetImageSize(), QPoint(6, 5)) << "turning a selection leaves the image size";
}

TEST_F(ActionTransform, FreeRotationResultSizes)
{
    struct Case {
        int W, H;
        float Angle;
        int ExpectedW, ExpectedH;
    };
    // Sizes are the rotated bounding box rounded up: 10 x 10 at 45 gives 14.14, hence 15. For 7 x
    // 3 at 30, width is 7 * 0.866 + 3 * 0.5 = 7.56, hence 8, and height 3.5 + 2.6 = 6.1, hence 7.
    const Case cases[] = {
        {100, 50, 90, 50, 100}, {100, 50, -90, 50, 100}, {100, 50, 180, 100, 50}, {10, 10, 45, 15, 15},
        {7, 3, 30, 8, 7}, {1, 1, 45, 2, 2},
    };
    // No editor is needed for DoApplyTo, so one object is reused for every case.
    TAnsweredRotate rotate(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " by " + std::to_string(c.Angle));
        TBitmap32 source(c.W, c.H), dest;
        source.Clear(0xFF808080);
        rotate.SetAngle(c.Angle);
        rotate.SetQuality(3);
        rotate.DoApplyTo(source, dest, true);
        EXPECT_EQ(dest.Width(), c.ExpectedW);
        EXPECT_EQ(dest.Height(), c.ExpectedH);
    }
}

TEST_F(ActionTransform, FreeRotationNearAWholeTurnCopiesAndAtFortyFiveDegreesLeavesTransparentCorners)
{
    Open(10, 10);
    auto rotate = std::make_shared<TAnsweredRotate>(Editor.get());
    const TNumbers original = Numbers(Buffer());
    // Whole turns, a turn of 0.05 degrees and NaN all give an exact copy of the numbered image.
    for (float angle : {360.0f, -360.0f, 0.05f, 720.0f, std::numeric_limits<float>::quiet_NaN()}) {
        TBitmap32 dest;
        rotate->SetAngle(angle);
        rotate->DoApplyTo(Buffer(), dest, false);
        EXPECT_EQ(Numbers(dest), original) << angle;
    }
    rotate->SetAngle(45);
    rotate->SetQuality(4);
    TBitmap32 dest;
    rotate->DoApplyTo(Buffer(), dest, false);
    ASSERT_EQ(dest.Width(), 15);
    // The four corners of the 15 x 15 result lie outside the turned square and come out as 0,
    // while the centre stays opaque.
    for (const QPoint corner : {QPoint(0, 0), QPoint(14, 0), QPoint(0, 14), QPoint(14, 14)})
        EXPECT_EQ(dest.Pixel(corner.x(), corner.y()), 0u) << corner.x() << "," << corner.y();
    EXPECT_EQ(AlphaComponent(dest.Pixel(7, 7)), 255);
}

TEST_F(ActionTransform, FreeRotationByAQuarterTurnMatchesTheExactTurn)
{
    Open(7, 4);
    auto rotate = std::make_shared<TAnsweredRotate>(Editor.get());
    // A free turn of +90 is compared with the counter-clockwise quarter turn.
    rotate->SetAngle(90);
    rotate->SetQuality(3);
    TBitmap32 dest;
    rotate->DoApplyTo(Buffer(), dest, false);
    TBitmap32 expected = Buffer();
    // DoApply turns a separate bitmap directly, so the exact result is built without an Execute.
    std::dynamic_pointer_cast<TCustomBitmapEditorAction>(Action("transform.rotate.90ccw"))->DoApply(expected, false);
    ASSERT_EQ(dest.Width(), expected.Width());
    ASSERT_EQ(dest.Height(), expected.Height());
    for (int y = 0; y < dest.Height(); ++y)
        for (int x = 0; x < dest.Width(); ++x) {
            // Blue may differ by 1 from resampling, but alpha stays 255 everywhere: a quarter turn
            // leaves no transparent edge.
            EXPECT_NEAR(BlueComponent(dest.Pixel(x, y)), BlueComponent(expected.Pixel(x, y)), 1) << x << "," << y;
            EXPECT_EQ(AlphaComponent(dest.Pixel(x, y)), 255);
        }
}

TEST_F(ActionTransform, RotateAsksFirstAndACancelChangesNothingButKeepsTheAngleShown)
{
    Open(10, 6);
    Select({"..........", ".####.....", ".####....."});
    auto rotate = std::make_shared<TAnsweredRotate>(Editor.get());
    // The answers are written into the dialog even though the prompt is then cancelled, to show
    // that the values are read back on cancel too.
    rotate->AngleAnswer = 30.5;
    rotate->QualityAnswer = 40;
    rotate->Answer = false;
    rotate->Execute(Buffer());
    // The stored angle 0 is shown as it is, but a stored quality of 0 is raised to the minimum of
    // 1.
    EXPECT_EQ(rotate->ShownAngle.toDouble(), 0);
    EXPECT_EQ(rotate->ShownQuality.toInt(), 1) << "a quality of 0 shows as the least";
    EXPECT_FLOAT_EQ(rotate->Angle(), 30.5f);
    // The answer of 40 is read back limited to 16.
    EXPECT_EQ(rotate->Quality(), 16) << "read back within its limit";
    EXPECT_TRUE(Steps.Committed.isEmpty());
    EXPECT_EQ(Editor->GetFloatingSelection(), nullptr) << "nothing is lifted before the answer";
    EXPECT_EQ(Numbers(Buffer()), Numbers(TBitmap32(NumberedImage(10, 6))));
    // The mask is cleared so the accepted turn applies to the whole picture; that is why 10 x 6
    // becomes 6 x 10.
    Editor->GetMask()->Clear(0);

    rotate->AngleAnswer = 90;
    rotate->Answer = true;
    rotate->Execute(Buffer());
    EXPECT_EQ(rotate->ShownAngle.toDouble(), 30.5) << "the next prompt starts at the last values";
    EXPECT_EQ(Steps.Committed, QStringList{QStringLiteral("Rotate")});
    EXPECT_EQ(Editor->GetImageSize(), QPoint(6, 10));
}

TEST_F(ActionTransform, RotateBenchmarkTurnsThirtySixTimesAndComesBackCloseToTheSource)
{
    Open(24, 24);
    // A smooth picture: resampling loses little of it.
    TBitmap32& buffer = Buffer();
    // A gradient with red x * 10 and green y * 10 (at most 230) changes smoothly, so small
    // resampling errors stay small.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) buffer.SetPixel(x, y, Color32(x * 10, y * 10, 128));
    const TBitmap32 source = buffer;
    // Casting first to TCustomBitmapEditorAction and then to the benchmark type yields null if the
    // created action is of another type, and the ASSERT catches that.
    auto benchmark = std::dynamic_pointer_cast<TBitmapEditorActionRotateBenchmark>(
        std::dynamic_pointer_cast<TCustomBitmapEditorAction>(Action("transform.rotate.benchmark")));
    ASSERT_TRUE(benchmark);
    benchmark->SetAngle(10);
    benchmark->SetQuality(4);
    TBitmap32 result;
    // DoApplyTo takes a non-const source; source stays as the reference for the error sum.
    benchmark->DoApplyTo(const_cast<TBitmap32&>(source), result, false);
    // 36 turns of 10 degrees make a full turn, which is why the result is compared with the
    // source.
    EXPECT_EQ(benchmark->Iterations(), 36);
    ASSERT_EQ(result.Width(), 24);
    ASSERT_EQ(result.Height(), 24);
    // The middle stays clear of the corners that every turn cuts off.
    double error = 0;
    int count = 0;
    // Only the 8 x 8 centre is compared, where the corners cut off by the intermediate turns do
    // not reach; the mean red plus green error must stay under 6.
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x, ++count)
            error += std::abs(RedComponent(result.Pixel(x, y)) - RedComponent(source.Pixel(x, y))) +
                     std::abs(GreenComponent(result.Pixel(x, y)) - GreenComponent(source.Pixel(x, y)));
    EXPECT_LT(error / count, 6.0);
}

TEST_F(ActionTransform, GroupsAndChildrenAreRegisteredInTheirPlaces)
{
    auto filter = BitmapEditorActionService()->GetCategories()->FindCategory(QStringLiteral("filter"));
    ASSERT_TRUE(filter);
    auto top = filter->GetItems();
    // The filter category holds the transform, filter and adjust groups at its top level.
    for (const char* id : {"transform", "filter", "adjust"}) EXPECT_TRUE(top->FindItem(QString::fromLatin1(id))) << id;
    auto transform = top->FindItem(QStringLiteral("transform"));
    ASSERT_TRUE(transform);
    std::vector<QString> children;
    for (auto items = transform->GetItems()->GetEnumerator(); items->MoveNext();)
        children.push_back(items->GetCurrent()->GetID());
    // Children come in registration order, which this list fixes.
    EXPECT_EQ(children, (std::vector<QString>{"transform.resize", "transform.size", "transform.flip.ver",
                                              "transform.flip.hor", "transform.rotate.90cw", "transform.rotate.90ccw",
                                              "transform.rotate", "transform.rotate.benchmark"}));
    EXPECT_EQ(Action("adjust")->GetCaption(), QStringLiteral("Adjust"));
    EXPECT_EQ(Action("filter")->GetHint(), QStringLiteral("Applies a filter to the bitmap"));
}

TEST_F(ActionTransform, ThePreviewSamplesTheNearestPixelAndOutlinesTheTurnedPicture)
{
    // A nullptr editor shows that computing a preview reaches no editor.
    TAnsweredRotate rotate(nullptr); // a preview must not need the editor
    TBitmap32 source(9, 9);
    source.Clear(Color32(0, 160, 0));
    rotate.SetAngle(90);
    TBitmap32 preview;
    int changes = 0;
    // The handler set before DoApplyTo must still fire afterwards, so the destination keeps its
    // OnChange while it is resized.
    preview.OnChange = [&](TBitmap32&) { ++changes; };
    rotate.DoApplyTo(source, preview, true);
    ASSERT_EQ(preview.Width(), 9);
    preview.Changed();
    EXPECT_EQ(changes, 1) << "the destination keeps its change handler";
    // Inside, a quarter turn of a uniform picture is the picture; its edge carries the white and black
    // marching outline.
    EXPECT_EQ(preview.Pixel(4, 4), Color32(0, 160, 0));
    int outlined = 0;
    // The four edges give 36 samples, counting each corner twice; more than 20 of them must differ
    // from the source colour.
    for (int i = 0; i < 9; ++i)
        for (const TColor32 c : {preview.Pixel(i, 0), preview.Pixel(0, i), preview.Pixel(i, 8), preview.Pixel(8, i)})
            if (c != Color32(0, 160, 0)) ++outlined;
    EXPECT_GT(outlined, 20);
    // The source has red 0 and green 160, so red above 60 marks a light outline pixel and green
    // below 100 a dark one.
    bool light = false, dark = false;
    for (int i = 0; i < 9; ++i) {
        const TColor32 c = preview.Pixel(i, 0);
        light |= RedComponent(c) > 60;
        dark |= GreenComponent(c) < 100;
    }
    EXPECT_TRUE(light && dark) << "the outline alternates white and black";
}

// A turn whose result would pass what a picture may hold is refused before anything is made, the whole
// picture (counted as the one layer it holds) as a selection (its pixels and its mask turned): nothing
// floats, no step, the picture as it was.
TEST_F(ActionTransform, TurnsPastWhatAPictureMayHoldAreRefusedBeforeAnythingIsMade)
{
    // A 45-degree turn of 24000 x 2 gives (24000 + 2) * 0.7071, about 16971.98, rounded up to
    // 16972 per side; 16972 * 16972 = 288048784 exceeds the limit named in both messages.
    struct Case {
        const char* What;
        bool SelectAll;
        const char* Message;
    } cases[] = {
        {"the whole picture", false,
         "A picture of 16972 x 16972 pixels with 1 layer would hold 288048784 pixels, more than the 268435456 "
         "pixels a picture may hold."},
        {"all of it selected", true,
         "The selection of 24000 x 2 pixels would become 16972 x 16972 pixels, which with its mask would hold more "
         "than the 268435456 pixels a picture may hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Open(24000, 2);
        if (c.SelectAll) {
            const std::string row(24000, '#');
            Select({row.c_str(), row.c_str()});
        }
        const TNumbers before = Numbers(Buffer());
        const std::vector<std::string> maskBefore = MaskRows();
        auto rotate = std::make_shared<TAnsweredRotate>(Editor.get());
        rotate->AngleAnswer = 45.0;
        QString message;
        // The refusal comes as an Exception out of Execute; if nothing is thrown, message stays
        // empty and the comparison fails.
        try {
            rotate->Execute(Buffer());
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, QString::fromLatin1(c.Message));
        EXPECT_TRUE(Steps.Committed.isEmpty());
        EXPECT_EQ(Editor->GetFloatingSelection(), nullptr);
        EXPECT_EQ(Editor->GetImageSize(), QPoint(24000, 2));
        EXPECT_EQ(Numbers(Buffer()), before);
        EXPECT_EQ(MaskRows(), maskBefore);
    }
}
