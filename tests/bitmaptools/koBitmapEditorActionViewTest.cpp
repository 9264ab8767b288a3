/*
 * Tests the "view.grid" and "view.checker" actions against a real editor through the action
 * service. Per suite, the fixture initialises the base action module and then the view module, and
 * finalises them in reverse. Before each test it loads a 32-bit image, creates both actions and
 * only then subscribes a listener, so loading the image is not recorded. The tests run Execute and
 * check the editor's grid and backdrop state, when each action is enabled for a pixel format, and
 * the entries in the "view" category. They also check captions, hints and glyphs, and expect an
 * empty record, meaning the actions sent no notification.
 */
#include "bitmaptools/actions/koBitmapEditorActionView.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"

#include <gtest/gtest.h>

#include <vector>

namespace view_test {

// Builds a 4x4 opaque image of one colour and then sets the requested format, so the tests vary
// only in pixel depth.
TBitmap ImageOfDepth(TPixelFormat Format)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    TBitmap bitmap = TBitmap::FromQImage(image);
    bitmap.SetPixelFormat(Format);
    return bitmap;
}

// Records every notification kind except subscribe and unsubscribe, so an empty list means the
// editor sent nothing else while the test ran.
struct TKinds : IBitmapEditorNotification {
    std::vector<int> Kinds;
    void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override
    {
        // The two subscription kinds are skipped because Subscribe and Unsubscribe in the fixture
        // would otherwise always leave entries.
        if (Kind != enSubscribed && Kind != enUnsubscribed) Kinds.push_back(Kind);
    }
};

class ViewActions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionView_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionView_Finalize();
        koBitmapEditorAction_Finalize();
    }
    void SetUp() override
    {
        Editor.SetBitmap(ImageOfDepth(pf32bit));
        Grid = BitmapEditorActionService()->CreateAction(&Editor, QStringLiteral("view.grid"));
        Checker = BitmapEditorActionService()->CreateAction(&Editor, QStringLiteral("view.checker"));
        // Asserting here stops the test before any body dereferences a null action if either ID is
        // not registered.
        ASSERT_TRUE(Grid && Checker);
        // Subscribed after SetBitmap, so the image load in SetUp never lands in Kinds.
        Editor.Subscribe(&Kinds);
    }
    void TearDown() override { Editor.Unsubscribe(&Kinds); }

    TBitmapEditor Editor;
    std::shared_ptr<IBitmapEditorAction> Grid;
    std::shared_ptr<IBitmapEditorAction> Checker;
    TKinds Kinds;
};

} // namespace view_test

using namespace view_test;

TEST_F(ViewActions, TheGridButtonTogglesTheGridAndRecordsNoChange)
{
    const bool start = Editor.GetGrid();
    EXPECT_TRUE(Grid->GetEnabled());
    // The buffer is passed, but the grid is display state: two runs must return it to its start
    // value without touching pixels.
    Grid->Execute(Editor.GetBuffer());
    EXPECT_NE(Editor.GetGrid(), start);
    Grid->Execute(Editor.GetBuffer());
    EXPECT_EQ(Editor.GetGrid(), start);
    EXPECT_TRUE(Kinds.Kinds.empty()) << "a display change is no edit";
}

TEST_F(ViewActions, TheBackdropButtonStepsThroughTheIntensities)
{
    // Each pair is a starting backdrop and the one expected after one press; bcCustom is outside
    // the cycle and drops to bcNone.
    const std::pair<TBackgroundColor, TBackgroundColor> steps[] = {
        {bcNone, bcLight}, {bcLight, bcMedium}, {bcMedium, bcDark}, {bcDark, bcNone}, {bcCustom, bcNone}};
    for (const auto& [from, to] : steps) {
        Editor.SetBackgroundColor(from);
        Checker->Execute(Editor.GetBuffer());
        EXPECT_EQ(Editor.GetBackgroundColor(), to) << "from " << int(from);
    }
    // Four presses from light come round to light again, through medium, dark and none.
    Editor.SetBackgroundColor(bcLight);
    std::vector<TBackgroundColor> seen;
    for (int i = 0; i < 4; ++i) {
        Checker->Execute(Editor.GetBuffer());
        seen.push_back(Editor.GetBackgroundColor());
    }
    // Starting at light, the cycle goes to medium, then dark, then none, and then back to light.
    EXPECT_EQ(seen, (std::vector<TBackgroundColor>{bcMedium, bcDark, bcNone, bcLight}));
    // The checker the view paints follows.
    EXPECT_EQ(Editor.CheckerColors(), TBitmapEditor::BackgroundCheckerColors(bcLight));
    EXPECT_TRUE(Kinds.Kinds.empty());
}

TEST_F(ViewActions, TheBackdropButtonIsEnabledOnlyForImagesWithAlpha)
{
    // Only 32-bit images, which carry alpha, should enable the backdrop button; the grid button
    // stays enabled at every depth.
    const std::pair<TPixelFormat, bool> cases[] = {{pf32bit, true}, {pf24bit, false}, {pf8bit, false}, {pf1bit, false}};
    for (const auto& [format, enabled] : cases) {
        Editor.SetBitmap(ImageOfDepth(format));
        // Asserted first so a failed format conversion is not reported as a wrong enabled state.
        ASSERT_EQ(Editor.GetPixelFormat(), format);
        EXPECT_EQ(Checker->GetEnabled(), enabled) << int(format);
        EXPECT_TRUE(Grid->GetEnabled());
    }
}

TEST_F(ViewActions, RegisteredInTheViewCategoryWithTheirTextsAndGlyphs)
{
    const auto view = BitmapEditorActionService()->GetCategories()->FindCategory(QStringLiteral("view"));
    ASSERT_TRUE(view);
    QStringList ids;
    const auto e = view->GetExtensions()->GetEnumerator();
    while (e->MoveNext()) ids << e->GetCurrent();
    // Enumeration order is part of the check: grid comes before checker.
    EXPECT_EQ(ids, (QStringList{"view.grid", "view.checker"}));

    EXPECT_EQ(Grid->GetCaption(), QStringLiteral("Grid"));
    EXPECT_EQ(Grid->GetHint(), QStringLiteral("Hide or display the pixel grid"));
    EXPECT_EQ(Checker->GetCaption(), QStringLiteral("Background pattern"));
    EXPECT_EQ(Checker->GetHint(), QStringLiteral("Change the intensity of the background pattern"));
    for (const auto& action : {Grid, Checker}) {
        EXPECT_EQ(action->GetShortCut(), TShortCut(0));
        // -1 means no glyph; the same handle is expected for every size and state.
        const TGlyphHandle glyph = action->GetGlyph(gsSmall, gsNormal);
        EXPECT_NE(glyph, -1);
        EXPECT_EQ(action->GetGlyph(gsMedium, gsDisabled), glyph);
        QImage image;
        ASSERT_TRUE(BitmapEditorGlyphService()->GetGlyph(glyph, gsSmall, image, gsNormal));
        EXPECT_EQ(image.size(), QSize(16, 16));
        ISettings* settings = nullptr;
        QString key;
        // Neither action offers settings. The reference dynamic_cast throws std::bad_cast if an
        // action is not an ISettingsProvider.
        EXPECT_FALSE(dynamic_cast<ISettingsProvider&>(*action).GetSettings(settings, key));
    }
}
