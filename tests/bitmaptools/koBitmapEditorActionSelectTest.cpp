/*
 * Tests the selection actions of the bitmap editor. Each test starts from its own transparent 40 x
 * 48 editor and runs actions by ID through the action service, or through TAnswered wrappers that
 * answer an action's prompt without a window. It then checks the mask bytes, the pixels and the
 * step names that the subscribed TChanges recorded. SetMask writes mask bytes directly and then
 * clears the recorded steps, so Changes.Committed holds only what the action under test committed.
 * The last test walks the registered menu to check the order of the select group.
 */
#include "bitmaptools/actions/koBitmapEditorActionSelect.h"

#include "ActionTestSupport.h"
#include "bitmapeditor/koBitmapEditorAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace select_action_test {

using draw_tools_test::SolidBitmap;
using draw_tools_test::TChanges;

// Clear is the background of every fresh editor, so Trim finds a non-transparent pixel only where
// a test paints Ink.
constexpr TColor32 Clear = 0x00000000;
constexpr TColor32 Ink = 0xFF204060;

using action_test::TAnswered;

class SelectionActions : public ::testing::Test {
protected:
    // Runs once per suite, before any CreateAction; the action service and the select actions must
    // be initialised before an action can be created by ID.
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionSelect_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionSelect_Finalize();
        koBitmapEditorAction_Finalize();
    }
    void SetUp() override
    {
        // Each test gets its own editor, so no mask or history carries over from one test to the
        // next.
        Editor = std::make_unique<TBitmapEditor>();
        Editor->SetBitmap(SolidBitmap(40, 48, Clear));
        Editor->Subscribe(&Changes);
    }
    // Unsubscribing here matters because members are destroyed in reverse order: Changes goes
    // before Editor, and the editor must not keep a pointer to it.
    void TearDown() override { Editor->Unsubscribe(&Changes); }

    std::shared_ptr<IBitmapEditorAction> Action(const char* ID)
    {
        return BitmapEditorActionService()->CreateAction(Editor.get(), QLatin1String(ID));
    }
    void Run(const char* ID)
    {
        std::shared_ptr<IBitmapEditorAction> action = Action(ID);
        // An ASSERT inside a void helper returns only from Run, not from the test; streaming ID
        // names the action that could not be created.
        ASSERT_TRUE(action) << ID;
        action->Execute(Editor->GetBuffer());
    }
    template <class T>
    std::shared_ptr<TAnswered<T>> Prompting()
    {
        // Binds a TAnswered<T> to the editor; tests set its Accept, Rows and BeforeRead and read
        // Shown afterwards instead of opening a dialog.
        return std::make_shared<TAnswered<T>>(Editor.get());
    }
    // Sets the mask byte by byte, then forgets the steps this recorded.
    void SetMask(const std::function<uint8_t(int, int)>& Byte)
    {
        IBitmapEditorMask* mask = Editor->GetMask();
        // The direct writes through GetBits sit between BeginUpdate and EndUpdate, with Changed
        // before EndUpdate so the mask reports the new bytes; Byte is called with (x, y) and
        // stored row-major at y * width + x.
        mask->BeginUpdate();
        mask->Clear(0);
        uint8_t* bits = mask->GetBits();
        for (int y = 0; y < mask->GetHeight(); ++y)
            for (int x = 0; x < mask->GetWidth(); ++x) bits[y * mask->GetWidth() + x] = Byte(x, y);
        mask->Changed();
        mask->EndUpdate();
        // Tests that compare Committed with a single name thus see only the action's own step.
        Changes.Committed.clear();
    }
    // Row-major lookup with no bounds check; X and Y must lie inside the mask.
    uint8_t MaskAt(int X, int Y) { return Editor->GetMask()->GetBits()[Y * Editor->GetMask()->GetWidth() + X]; }
    int SelectedCount()
    {
        int count = 0;
        // Any non-zero byte counts, so partial strengths such as 1 or 128 count as selected.
        for (int i = 0; i < Editor->GetMask()->GetCount(); ++i) count += Editor->GetMask()->GetBits()[i] != 0;
        return count;
    }

    std::unique_ptr<TBitmapEditor> Editor;
    TChanges Changes;
};

TEST_F(SelectionActions, SelectAllFillsTheMaskAndNamesItsStep)
{
    // Replacing the bitmap resizes the mask to 16 x 16, which is where the 256 comes from.
    Editor->SetBitmap(SolidBitmap(16, 16, Clear));
    Run("select.all");
    ASSERT_EQ(Editor->GetMask()->GetCount(), 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Editor->GetMask()->GetBits()[i], 255) << i;
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Select All")});
}

TEST_F(SelectionActions, WithoutSelectionOnlySelectAllAndTrimAreEnabled)
{
    // Select all then remove leaves a mask with no selected byte, so the table checks the
    // no-selection state after a selection existed rather than before one was ever made.
    Run("select.all");
    Run("select.remove");
    EXPECT_EQ(SelectedCount(), 0);
    const struct {
        const char* ID;
        bool Enabled;
    } cases[] = {{"select.all", true},     {"select.trim", true},    {"select.clear", false},
                 {"select.remove", false}, {"select.crop", false},   {"select.invert", false},
                 {"select.feather", false}, {"select.dilate", false}, {"select.erode", false}};
    for (const auto& c : cases) EXPECT_EQ(Action(c.ID)->GetEnabled(), c.Enabled) << c.ID;
    // Once something is selected, the actions that need a selection turn on.
    Run("select.all");
    EXPECT_TRUE(Action("select.invert")->GetEnabled());
}

TEST_F(SelectionActions, InvertTurnsEachByteOver)
{
    // Column 0 gets 0, column 1 gets 100 and the rest get 255; inverting maps b to 255 - b, so 0
    // becomes 255, 100 becomes 155 and 255 becomes 0 on every row, and row 3 is just one sample.
    SetMask([](int x, int) { return uint8_t(x == 0 ? 0 : x == 1 ? 100 : 255); });
    Run("select.invert");
    EXPECT_EQ(MaskAt(0, 3), 255);
    EXPECT_EQ(MaskAt(1, 3), 155);
    EXPECT_EQ(MaskAt(2, 3), 0);
    EXPECT_EQ(Changes.Committed.value(0), QStringLiteral("Invert"));
}

TEST_F(SelectionActions, TrimSelectsTheBoundsOfWhatIsNotTransparent)
{
    const struct {
        std::vector<QPoint> Opaque;
        QRect Expected; // empty: the selection is removed
    } cases[] = {
        {{{3, 5}}, QRect(3, 5, 1, 1)},
        {{}, QRect()},
        {{{0, 0}, {39, 47}}, QRect(0, 0, 40, 48)},
        // Hits inside the extent of earlier rows must not hide a later row's wider hit.
        {{{5, 1}, {20, 1}, {10, 2}, {12, 2}, {25, 2}, {2, 9}}, QRect(2, 1, 24, 9)},
        {{{7, 3}, {8, 3}, {9, 3}, {30, 4}, {8, 4}, {31, 4}}, QRect(7, 3, 25, 2)},
    };
    // In the fourth case, x runs from 2 to 25 and y from 1 to 9, giving QRect(2, 1, 24, 9). In the
    // fifth, x runs from 7 to 31 and y from 3 to 4, giving width 25 and height 2.
    for (const auto& c : cases) {
        Editor->SetBitmap(SolidBitmap(40, 48, Clear));
        // Each case starts from a full selection, so the empty case shows that Trim removes the
        // selection instead of leaving it.
        Run("select.all");
        for (const QPoint& p : c.Opaque) Editor->GetBuffer().SetPixel(p.x(), p.y(), Ink);
        // copy() takes a deep snapshot so the later comparison sees the pixels as they were before
        // Trim.
        const QImage before = Editor->GetBuffer().ToQImage().copy();
        Changes.Committed.clear();
        Run("select.trim");
        EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Trim")});
        EXPECT_EQ(Editor->GetBuffer().ToQImage(), before) << "Trim changes no pixel";
        if (c.Expected.isEmpty()) {
            EXPECT_EQ(SelectedCount(), 0);
            continue;
        }
        EXPECT_EQ(Editor->GetMask()->GetBounds(0), c.Expected);
        // A count equal to the area shows the trimmed mask is a filled rectangle, not just its
        // outline.
        EXPECT_EQ(SelectedCount(), c.Expected.width() * c.Expected.height());
    }
}

TEST_F(SelectionActions, TrimCountsFloatingPixels)
{
    TBitmap32 patch(2, 2);
    patch.Clear(Ink);
    // The 2 x 2 patch floats above the transparent image at (6, 8); Trim has to take its pixels
    // into account and ends the float.
    Editor->FloatBitmap(6, 8, patch, true);
    Run("select.trim");
    EXPECT_EQ(Editor->GetFloatingSelection(), nullptr);
    EXPECT_EQ(Editor->GetMask()->GetBounds(0), QRect(6, 8, 2, 2));
}

TEST_F(SelectionActions, CropCutsTheImageToTheMaskBounds)
{
    // Each pixel is opaque, with x in the second byte and y in the low byte, so after the crop a
    // pixel's value tells where it came from; x up to 39 and y up to 47 each fit in a byte.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 40; ++x) Editor->GetBuffer().SetPixel(x, y, 0xFF000000 | (x << 8) | y);
    // The selected block spans x 10..29 and y 20..39; column 10 has strength 1 only, yet still
    // sets the left edge, so any non-zero byte counts for the bounds.
    SetMask([](int x, int y) { return uint8_t(x >= 10 && x < 30 && y >= 20 && y < 40 ? (x == 10 ? 1 : 200) : 0); });
    Run("select.crop");
    EXPECT_EQ(Editor->GetImageSize(), QPoint(20, 20));
    // The crop is 20 x 20: (0, 0) comes from (10, 20) and (19, 19) from (29, 39).
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0), 0xFF000000u | (10 << 8) | 20);
    EXPECT_EQ(Editor->GetBuffer().Pixel(19, 19), 0xFF000000u | (29 << 8) | 39);
    EXPECT_EQ(Changes.Committed.value(0), QStringLiteral("Crop"));
}

TEST_F(SelectionActions, ClearMixesBySelectionStrength)
{
    Editor->SetBitmap(SolidBitmap(4, 1, Ink));
    // Strengths are 255, 128, 0 and 0: full strength clears alpha to 0, and 128 leaves about 255 *
    // 127 / 255 = 127; the tolerance of 2 absorbs rounding.
    SetMask([](int x, int) { return uint8_t(x == 0 ? 255 : x == 1 ? 128 : 0); });
    Run("select.clear");
    TBitmap32& pixels = Editor->GetBuffer();
    EXPECT_EQ(AlphaComponent(pixels.Pixel(0, 0)), 0);
    EXPECT_NEAR(AlphaComponent(pixels.Pixel(1, 0)), 127, 2);
    EXPECT_EQ(pixels.Pixel(2, 0), Ink);
    EXPECT_EQ(MaskAt(1, 0), 128) << "the mask stays";
}

TEST_F(SelectionActions, GrowAndShrinkByOne)
{
    // A single pixel at (20, 20); growing by 1 gives the 3 x 3 block at (19, 19), 9 pixels.
    // Shrinking by 1 keeps only the centre, the one pixel whose 3 x 3 neighbourhood is fully
    // selected.
    SetMask([](int x, int y) { return uint8_t(x == 20 && y == 20 ? 255 : 0); });
    auto grow = Prompting<TBitmapEditorActionSelectDilate>();
    grow->Execute(Editor->GetBuffer());
    EXPECT_EQ(grow->Shown.at(0).toDouble(), 1.0) << "a stored radius of 0 opens at 1";
    EXPECT_EQ(Editor->GetMask()->GetBounds(0), QRect(19, 19, 3, 3));
    EXPECT_EQ(SelectedCount(), 9);
    auto shrink = Prompting<TBitmapEditorActionSelectErode>();
    shrink->Execute(Editor->GetBuffer());
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_EQ(MaskAt(20, 20), 255);
    EXPECT_EQ(Changes.Committed, (QStringList{QStringLiteral("Change selection"), QStringLiteral("Change selection")}));

    // The border of the image does not count as unselected.
    Run("select.all");
    // The same shrink object keeps its radius of 1. With everything selected, all 40 * 48 = 1920
    // bytes stay, because the image border does not erode the mask.
    shrink->Execute(Editor->GetBuffer());
    EXPECT_EQ(SelectedCount(), 40 * 48);
}

TEST_F(SelectionActions, GrowRoundsItsRadiusHalfToEven)
{
    SetMask([](int x, int y) { return uint8_t(x == 20 && y == 20 ? 255 : 0); });
    auto grow = Prompting<TBitmapEditorActionSelectDilate>();
    // 2.5 lies halfway; half-to-even picks 2, giving 20 - 2 .. 20 + 2, 5 wide, where rounding up
    // would give 7.
    grow->SetRadius(2.5f);
    // The track has integer steps: the row starts at the stored radius as the track shows it.
    grow->Execute(Editor->GetBuffer());
    EXPECT_EQ(Editor->GetMask()->GetBounds(0).width(), 5) << "2.5 rounds to 2";
}

TEST_F(SelectionActions, FeatherPromptsInTenthsAndCancelChangesNothing)
{
    // A 20 x 20 square over x and y 10..29; the first run is cancelled, and row 0 is answered with
    // 4.0.
    SetMask([](int x, int y) { return uint8_t(x >= 10 && x < 30 && y >= 10 && y < 30 ? 255 : 0); });
    auto feather = Prompting<TBitmapEditorActionSelectFeather>();
    feather->Accept = false;
    feather->Rows = {{0, 4.0}};
    QVariant shownMin, shownStep;
    // Captures the limits of row 0 as the dialog shows them, before the answer is read, to check
    // the tenths step and minimum.
    feather->BeforeRead = [&](auto& Action) {
        shownMin = Action.Dialog()->TrackBars()->Items(0)->MinValue;
        shownStep = Action.Dialog()->TrackBars()->Items(0)->Step;
    };
    feather->Execute(Editor->GetBuffer());
    EXPECT_EQ(feather->Shown.at(0).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(shownMin.toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(shownStep.toDouble(), 0.1);
    // After a cancel the dialog is released and the mask and history are untouched.
    EXPECT_FALSE(feather->Dialog());
    EXPECT_EQ(MaskAt(10, 20), 255);
    EXPECT_EQ(MaskAt(9, 20), 0);
    EXPECT_TRUE(Changes.Committed.isEmpty());

    feather->Accept = true;
    feather->Execute(Editor->GetBuffer());
    // The accepted radius of 4 softens both sides of the edge at x = 10, while the centre at 20,
    // ten pixels inside, stays at 255.
    EXPECT_FLOAT_EQ(feather->Radius(), 4.0f);
    EXPECT_GT(MaskAt(9, 20), 0);
    EXPECT_LT(MaskAt(10, 20), 255);
    EXPECT_EQ(MaskAt(20, 20), 255);
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Change selection")});
}

} // namespace select_action_test

namespace select_action_test {

TEST_F(SelectionActions, TheMenuListsItsItemsByOrderThenID)
{
    auto group = BitmapEditorActionService()->GetCategories()->GetEnumerator();
    std::shared_ptr<IBitmapEditorExtensionItem> select;
    // Stops at the first category whose ID is select and takes its select item; the captions then
    // follow the item's enumeration order.
    while (!select && group->MoveNext())
        if (group->GetCurrent()->GetCategoryID() == QLatin1String("select"))
            select = group->GetCurrent()->GetItems()->FindItem(QStringLiteral("select"));
    ASSERT_TRUE(select);
    QStringList captions;
    auto items = select->GetItems()->GetEnumerator();
    while (items->MoveNext()) captions << Action(items->GetCurrent()->GetID().toLatin1().constData())->GetCaption();
    EXPECT_EQ(captions, (QStringList{"Select All", "Clear", "Deselect", "Crop", "Invert", "Trim", "Grow", "Shrink",
                                     "Feather"}));
}

} // namespace select_action_test
