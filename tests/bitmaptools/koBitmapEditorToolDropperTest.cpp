/*
 * Tests for the dropper, hot spot and zoom tools, driven through the shared ToolFixture with its
 * Use and Stroke helpers and its Editor and Changes members. The suite setup initializes the three
 * tool units once, and the teardown finalizes them in reverse order before finalizing the general
 * tool unit last. Before each test a red pixel is planted at (3, 3) and a green one at (1, 1). A
 * test picks a tool by id, drives it with strokes or direct BeginOperation calls, then checks the
 * editor's colours, hot spot, magnification or committed steps.
 */
#include "DrawToolsTestSupport.h"

#include "bitmaptools/tools/koBitmapEditorToolDropper.h"
#include "bitmaptools/tools/koBitmapEditorToolHotSpot.h"
#include "bitmaptools/tools/koBitmapEditorToolZoom.h"

#include "bitmapeditor/koBitmapEditorView.h"

#include <QApplication>

namespace dropper_test {

using namespace draw_tools_test;

constexpr TColor32 Red = 0xFFFF0000;
constexpr TColor32 Green = 0xFF00FF00;

class StateTools : public ToolFixture {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorToolDropper_Initialize();
        koBitmapEditorToolZoom_Initialize();
        koBitmapEditorToolHotSpot_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolHotSpot_Finalize();
        koBitmapEditorToolZoom_Finalize();
        koBitmapEditorToolDropper_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        ToolFixture::SetUp();
        // Two different known colours, so a pick can be told apart from the background and from
        // the other planted pixel.
        Buffer().SetPixel(3, 3, Red);
        Buffer().SetPixel(1, 1, Green);
    }
};

TEST_F(StateTools, TheDropperPicksByButtonFollowsTheDragAndRecordsNothing)
{
    Use(QStringLiteral("dropper"));
    // A left click sets only the primary colour; the secondary keeps the fixture's value.
    Stroke({ssLeft}, {{3, 3}});
    EXPECT_EQ(Editor.GetColorPrimary(), Red);
    EXPECT_EQ(Editor.GetColorSecondary(), Secondary);
    // Each point of the right drag picks in turn, so (0, 0) and red (3, 3) are passed over and the
    // final green is what remains.
    Stroke({ssRight}, {{0, 0}, {3, 3}, {1, 1}});
    EXPECT_EQ(Editor.GetColorSecondary(), Green); // the last position wins
    EXPECT_EQ(Editor.GetColorPrimary(), Red);
    // Outside the image: the outer colour.
    Stroke({ssLeft}, {{-1, 4}});
    // (-1, 4) lies left of the bitmap and (16, 0) lies beyond its width; both give 0, a fully
    // transparent colour.
    EXPECT_EQ(Editor.GetColorPrimary(), 0u);
    Stroke({ssLeft}, {{16, 0}});
    EXPECT_EQ(Editor.GetColorPrimary(), 0u);
    // Picking changes only the colours and never commits an undo step.
    EXPECT_TRUE(Changes.Committed.isEmpty());
    // No button: nothing picked, no operation.
    Editor.SetColorPrimary(Primary);
    // Shift alone is no button, so no tool becomes active and the primary colour reset just above
    // stays.
    Editor.BeginOperation(Buffer(), {ssShift}, {3, 3});
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    EXPECT_EQ(Editor.GetColorPrimary(), Primary);
}

TEST_F(StateTools, WithAltTheDropperPicksTheCompositeOfAllLayers)
{
    // The first layer takes the image's pixels; the second starts empty.
    IBitmapEditorLayer* base = Editor.GetLayers()->Add();
    base->GetBitmap().SetPixel(1, 1, Green);
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    // Both layers are enabled so that the Alt pick's composite includes both.
    base->SetEnabled(true);
    layer->SetEnabled(true);
    Editor.GetLayers()->Select(layer, true);
    // The empty upper layer is both selected and current, so a plain pick reads its pixels.
    Editor.SetLayer(layer);
    layer->GetBitmap().SetPixel(5, 5, Red);
    Use(QStringLiteral("dropper"));
    // The layer's own bitmap is passed in, and each pick is closed with EndOperation(true) before
    // the next.
    Editor.BeginOperation(layer->GetBitmap(), {ssLeft}, {1, 1});
    Editor.EndOperation(true);
    EXPECT_EQ(AlphaComponent(Editor.GetColorPrimary()), 0); // the empty layer
    Editor.BeginOperation(layer->GetBitmap(), {ssLeft, ssAlt}, {1, 1});
    Editor.EndOperation(true);
    EXPECT_EQ(Editor.GetColorPrimary(), Green); // the image under it
    // Red exists only on the upper layer, and the composite shows it there as opaque.
    Editor.BeginOperation(layer->GetBitmap(), {ssLeft, ssAlt}, {5, 5});
    Editor.EndOperation(true);
    EXPECT_EQ(Editor.GetColorPrimary(), Red);
}

TEST_F(StateTools, WithAFloatingSelectionTheAltDropperSamplesAtTheImagePosition)
{
    Use(QStringLiteral("dropper"));
    // A square from (2, 2) to (6, 6) in Fixed coordinates; picking inside it is what the floating
    // case tests.
    Editor.SetSelection({{Fixed(2), Fixed(2)}, {Fixed(6), Fixed(2)}, {Fixed(6), Fixed(6)}, {Fixed(2), Fixed(6)}});
    // Image pixel (3, 3), which is (1, 1) of the floating bitmap: both ways give red, not the green of (1, 1).
    Stroke({ssLeft}, {{3, 3}});
    EXPECT_EQ(Editor.GetColorPrimary(), Red);
    // Resetting the primary proves the Alt pick writes red itself rather than leaving the earlier
    // result.
    Editor.SetColorPrimary(Primary);
    Stroke({ssLeft, ssAlt}, {{3, 3}});
    EXPECT_EQ(Editor.GetColorPrimary(), Red);
}

TEST_F(StateTools, TheHotSpotFollowsTheLeftButtonAsOneStepAndTheRightDoesNothing)
{
    auto tool = Use(QStringLiteral("hotspot"));
    // The hot spot tool does not float a selection, which the last check relies on.
    EXPECT_FALSE(tool->GetAutoFloat());
    // One left stroke over three points leaves the spot at the last point and commits a single
    // "HotSpot" step.
    Stroke({ssLeft}, {{2, 3}, {5, 6}, {7, 4}});
    EXPECT_EQ(Editor.GetHotSpot(), QPoint(7, 4));
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("HotSpot")});
    Stroke({ssRight}, {{9, 9}});
    EXPECT_EQ(Editor.GetHotSpot(), QPoint(7, 4));
    EXPECT_EQ(Changes.Committed.size(), 1);
    // A selection neither floats nor shifts the spot.
    Editor.SetSelection({{Fixed(2), Fixed(2)}, {Fixed(6), Fixed(2)}, {Fixed(6), Fixed(6)}, {Fixed(2), Fixed(6)}});
    Stroke({ssLeft}, {{4, 5}});
    EXPECT_EQ(Editor.GetHotSpot(), QPoint(4, 5));
    EXPECT_EQ(Editor.GetFloatingSelection(), nullptr);
}

TEST_F(StateTools, ZoomDoublesOrHalvesAroundTheClickedPixel)
{
    // This editor is resized, shown and given processEvents, so its view has a real size for
    // BitmapToControl.
    TBitmapEditor shown;
    shown.resize(400, 400);
    shown.show();
    // Larger than the view at every step, so that no centring moves the image.
    shown.SetBitmap(SolidBitmap(256, 256, White));
    // With animation off the magnification changes at once, so it can be read right after the
    // click.
    shown.SetAnimateZoom(false);
    QApplication::processEvents();
    auto zoom = BitmapEditorToolService()->CreateTool(&shown, QStringLiteral("zoom"));
    shown.AddTool(zoom, QStringLiteral("zoom"));
    shown.SetTool(zoom);
    shown.SetMagnification(4);
    const QPoint pixel(100, 120);
    const QPoint before = shown.Image()->BitmapToControl(pixel);
    // A left click at magnification 4 gives 8; the clicked pixel may drift by at most 8 control
    // pixels, one bitmap pixel at that size.
    shown.BeginOperation(shown.GetBuffer(), {ssLeft}, pixel);
    EXPECT_EQ(shown.ActiveTool(), nullptr); // done at once
    EXPECT_FLOAT_EQ(shown.GetMagnification(), 8);
    EXPECT_LE((shown.Image()->BitmapToControl(pixel) - before).manhattanLength(), 8);
    // Two right clicks halve 8 to 4 and then to 2.
    shown.BeginOperation(shown.GetBuffer(), {ssRight}, pixel);
    shown.BeginOperation(shown.GetBuffer(), {ssRight}, pixel);
    EXPECT_FLOAT_EQ(shown.GetMagnification(), 2);
    EXPECT_LE((shown.Image()->BitmapToControl(pixel) - before).manhattanLength(), 8);
}

TEST_F(StateTools, TheToolsHaveNoOptions)
{
    for (const char* id : {"dropper", "zoom", "hotspot"}) {
        auto tool = Use(QString::fromLatin1(id));
        ISettings* settings = nullptr;
        QString key;
        // The id streamed into each failure message names the tool that failed.
        EXPECT_FALSE(tool->GetSettings(settings, key)) << id;
        EXPECT_EQ(tool->CreateOptionsPanel(), nullptr) << id;
    }
    EXPECT_EQ(Use(QStringLiteral("dropper"))->GetCaption(), QStringLiteral("Dropper"));
    EXPECT_EQ(Use(QStringLiteral("zoom"))->GetCaption(), QStringLiteral("Zoom"));
    EXPECT_EQ(Use(QStringLiteral("hotspot"))->GetCaption(), QStringLiteral("HotSpot"));
}

} // namespace dropper_test
