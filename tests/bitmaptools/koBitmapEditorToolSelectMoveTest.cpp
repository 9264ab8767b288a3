/*
 * Tests the selection move tool on an 8 × 6 white image with a red 2 × 2 block covering pixels
 * (2,2) to (3,3). GetFloatAction uses the selection, the modifiers and the press point to decide
 * whether a drag cuts, copies, moves only the outline or moves the layer. The drag tests then
 * check the floating offset, the pixels, the mask and the committed undo steps. Picture drops the
 * floating selection before reading pixels, so checks on the floating selection must come before
 * it.
 */
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace move_test {

using TRows = std::vector<std::string>;

constexpr TColor32 White = 0xFFFFFFFF;
constexpr TColor32 Red = 0xFFFF0000;

// Records the action name of each committed change, so tests can count undo steps.
struct TChanges : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

class MoveTool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorToolSelect_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolSelect_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        // The red block fills pixels 2 to 3 in both directions.
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(White);
        for (int y = 2; y < 4; ++y)
            for (int x = 2; x < 4; ++x) image.setPixel(x, y, Red);
        Editor.SetBitmap(TBitmap::FromQImage(image));
        // Lifted pixels leave this colour behind, and Picture shows its zero alpha as 't'.
        Editor.SetColorTransparent(0x00FFFFFF);
        // At this zoom one image pixel is beyond the system's drag distance.
        Editor.SetMagnification(32);
        Editor.Subscribe(&Changes);
        auto tool = BitmapEditorToolService()->CreateTool(&Editor, QStringLiteral("sel.move"));
        // The cast confirms the service built the move tool; the ASSERT stops the setup if not.
        Tool = std::dynamic_pointer_cast<TBitmapEditorToolSelectMove>(tool);
        ASSERT_TRUE(Tool);
        Editor.AddTool(tool, QStringLiteral("sel.move"));
        Editor.SetTool(tool);
    }
    // Changes is destroyed before Editor, so it must be unsubscribed here first.
    void TearDown() override { Editor.Unsubscribe(&Changes); }

    // Corners are pixel boundaries, so (2,2)-(4,4) selects exactly the four red pixels.
    void SelectRedBlock() { Editor.SetSelection({FixedPoint(2, 2), FixedPoint(4, 2), FixedPoint(4, 4), FixedPoint(2, 4)}); }
    // Presses at the first point, moves through the rest and finishes with EndOperation(true); a
    // single point makes a click.
    void Drag(TShiftState Shift, const std::vector<QPoint>& Points)
    {
        Editor.BeginOperation(Editor.GetBuffer(), Shift, Points.front());
        for (size_t i = 1; i < Points.size(); ++i) Editor.ContinueOperation(Shift, Points[i]);
        Editor.EndOperation(true);
    }
    // The image after the floating pixels were dropped: 'R' red, '.' white, 't' transparent.
    TRows Picture()
    {
        Editor.UnfloatSelection(true);
        TRows rows;
        const TBitmap32& b = Editor.GetBuffer();
        for (int y = 0; y < b.Height(); ++y) {
            std::string row;
            for (int x = 0; x < b.Width(); ++x) {
                const TColor32 c = b.Pixel(x, y);
                // Any other colour shows as '?', so a stray blend makes the row comparison fail
                // visibly.
                row += c == Red ? 'R' : c == White ? '.' : AlphaComponent(c) == 0 ? 't' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    TRows Mask()
    {
        TRows rows;
        IBitmapEditorMask* mask = Editor.GetMask();
        for (int y = 0; y < mask->GetHeight(); ++y) {
            std::string row;
            for (int x = 0; x < mask->GetWidth(); ++x) row += mask->HitTest(x, y) == mhHit ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    TBitmapEditor Editor;
    TChanges Changes;
    std::shared_ptr<TBitmapEditorToolSelectMove> Tool;
};

TEST_F(MoveTool, WhatADragWouldMoveFollowsTheSelectionAndTheModifiers)
{
    // Without a selection the tool reports itself disabled, yet a press still resolves to moving
    // the layer.
    EXPECT_FALSE(Tool->GetEnabled());
    EXPECT_EQ(Tool->GetFloatAction({}, {2, 2}), faMoveLayer);
    EXPECT_EQ(Tool->GetFloatAction({ssAlt}, {2, 2}), faMoveLayer);
    SelectRedBlock();
    EXPECT_TRUE(Tool->GetEnabled());
    const struct {
        TShiftState Shift;
        QPoint Pos;
        TFloatSelectionAction Expected;
    } cases[] = {
        {{}, {3, 3}, faCutMove}, {{ssShift}, {2, 2}, faMoveMask}, {{ssAlt}, {3, 2}, faCopyMove},
        {{ssAlt}, {7, 5}, faCopyMove}, {{}, {0, 0}, faMoveLayer}, {{ssShift}, {4, 4}, faMoveLayer},
    };
    // Pixel (4, 4) lies outside the block, so Shift there moves the layer. Alt copies even from
    // (7, 5), outside the selection.
    for (const auto& c : cases) EXPECT_EQ(Tool->GetFloatAction(c.Shift, c.Pos), c.Expected) << c.Pos.x() << "," << c.Pos.y();
}

TEST_F(MoveTool, DraggingInsideTheSelectionLiftsThePixelsAndLeavesTheTransparentColour)
{
    SelectRedBlock();
    Changes.Committed.clear();
    // Dragging from (2,2) to (5,3) gives an offset of (3, 1), and the block's old place turns
    // transparent.
    Drag({ssLeft}, {{2, 2}, {3, 2}, {5, 3}});
    EXPECT_EQ(Changes.Committed.size(), 1);
    // Still floating after the drag.
    ASSERT_NE(Editor.GetFloatingSelection(), nullptr);
    EXPECT_EQ(Editor.GetFloatingSelection()->GetOffset(), QPoint(3, 1));
    EXPECT_EQ(Picture(), (TRows{"........", "........", "..tt....", "..tt.RR.", ".....RR.", "........"}));
    EXPECT_EQ(Mask(), (TRows{"........", "........", "........", ".....##.", ".....##.", "........"}));
}

TEST_F(MoveTool, AltCopiesThePixelsAndShiftMovesOnlyTheOutline)
{
    SelectRedBlock();
    Drag({ssLeft, ssAlt}, {{2, 2}, {5, 2}});
    EXPECT_EQ(Picture(), (TRows{"........", "........", "..RR.RR.", "..RR.RR.", "........", "........"}));

    SelectRedBlock();
    // Shift moves only the outline, up by 2: the pixels stay and the mask follows.
    Drag({ssLeft, ssShift}, {{3, 3}, {3, 1}});
    EXPECT_EQ(Picture(), (TRows{"........", "........", "..RR.RR.", "..RR.RR.", "........", "........"}));
    EXPECT_EQ(Mask(), (TRows{"..##....", "..##....", "........", "........", "........", "........"}));
}

TEST_F(MoveTool, AClickWithoutMovementMovesNothingAndRecordsNothing)
{
    SelectRedBlock();
    Changes.Committed.clear();
    // A press and release at one point moves nothing, so nothing floats and nothing is committed.
    Drag({ssLeft}, {{2, 2}});
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    EXPECT_EQ(Editor.GetFloatingSelection(), nullptr);
    EXPECT_EQ(Changes.Committed, QStringList{});
    EXPECT_EQ(Picture(), (TRows{"........", "........", "..RR....", "..RR....", "........", "........"}));
    // The float lock of the operation is released: the next update drops nothing it should not.
    EXPECT_EQ(Tool->CurrentAction(), faNone);
}

TEST_F(MoveTool, TheRightButtonDoesNothing)
{
    SelectRedBlock();
    Changes.Committed.clear();
    Editor.BeginOperation(Editor.GetBuffer(), {ssRight}, {2, 2});
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    EXPECT_EQ(Changes.Committed, QStringList{});
    EXPECT_EQ(Editor.GetFloatingSelection(), nullptr);
}

TEST_F(MoveTool, OutsideTheSelectionTheLayerMovesAndAfterwardsASelectionDragMovesOnlyTheSelection)
{
    // The new layer becomes current, so a layer move acts on it.
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    Editor.GetLayers()->Select(layer, true);
    Editor.SetLayer(layer);
    layer->GetBitmap().SetPixel(0, 5, Red);
    Changes.Committed.clear();
    // Without a selection the layer moves, greyed button or not.
    Drag({ssLeft}, {{6, 1}, {7, 1}, {7, 0}});
    EXPECT_EQ(layer->GetPosition(), (TFloatPoint{1, -1}));
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Move")});

    // A selection drag later moves the selection, not the layer.
    SelectRedBlock();
    const TFloatPoint before = layer->GetPosition();
    // Dragging from (2,2) to (2,4) floats the block by (0, 2) while the layer stays put.
    Drag({ssLeft}, {{2, 2}, {2, 4}});
    EXPECT_EQ(layer->GetPosition(), before);
    ASSERT_NE(Editor.GetFloatingSelection(), nullptr);
    EXPECT_EQ(Editor.GetFloatingSelection()->GetOffset(), QPoint(0, 2));
}

} // namespace move_test
