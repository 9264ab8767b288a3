/*
 * Tests the rectangle, freehand and polygon selection tools, plus the catalogue entries of all
 * selection tools, on a 10 × 8 white image. While a drag runs, the editor's selection holds the
 * outline corners. On EndOperation the outline is rasterised into the mask, the outline is
 * cleared, and one named change is committed. The modifiers held at the press choose how the new
 * outline meets the existing mask, with the SelectMode option as the fallback. Mask renders the
 * mask bytes as '#' for 255, '.' for 0 and '+' for partial values.
 */
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"
#include "bitmaptools/tools/koBitmapEditorToolSelectModeOptions.h"
#include "bitmaptools/tools/koBitmapEditorToolSelectOptions.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koCursorService.h"

#include <QAction>
#include <QSet>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace select_test {

using TRows = std::vector<std::string>;

struct TChanges : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

// Builds an expected outline from integer points in the editor's fixed-point form.
TArrayOfFixedPoint Corners(std::initializer_list<QPoint> Points)
{
    TArrayOfFixedPoint result;
    for (const QPoint& p : Points) result.push_back(FixedPoint(p.x(), p.y()));
    return result;
}

class SelectionTools : public ::testing::Test {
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
        // The Mask rows compared below are therefore 10 characters wide.
        QImage image(10, 8, QImage::Format_ARGB32);
        image.fill(Qt::white);
        Editor.SetBitmap(TBitmap::FromQImage(image));
        Editor.Subscribe(&Changes);
    }
    // Changes is destroyed before Editor, so it is unsubscribed here first.
    void TearDown() override { Editor.Unsubscribe(&Changes); }

    // Reuses a tool already added under ID, or else creates and adds one, then activates it. The
    // same instance, with its options, comes back on later calls.
    std::shared_ptr<TCustomBitmapEditorTool> Use(const QString& ID)
    {
        std::shared_ptr<IBitmapEditorTool> tool = Editor.ToolByIdent(ID);
        if (!tool) {
            tool = BitmapEditorToolService()->CreateTool(&Editor, ID);
            EXPECT_TRUE(tool) << ID.toStdString();
            Editor.AddTool(tool, ID);
        }
        Editor.SetTool(tool);
        return std::dynamic_pointer_cast<TCustomBitmapEditorTool>(tool);
    }
    void Drag(TShiftState Shift, const std::vector<QPoint>& Points)
    {
        Editor.BeginOperation(Editor.GetBuffer(), Shift, Points.front());
        for (size_t i = 1; i < Points.size(); ++i) Editor.ContinueOperation(Shift, Points[i]);
        Editor.EndOperation(true);
    }
    TRows Mask()
    {
        IBitmapEditorMask* mask = Editor.GetMask();
        TRows rows;
        for (int y = 0; y < mask->GetHeight(); ++y) {
            std::string row;
            for (int x = 0; x < mask->GetWidth(); ++x) {
                // Reads the raw bytes row by row, width bytes per row, so feathered or
                // anti-aliased values show as '+'.
                const uint8_t v = mask->GetBits()[y * mask->GetWidth() + x];
                row += v == 255 ? '#' : v == 0 ? '.' : '+';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Makes a plain left-button rectangle selection; the rect tool stays active afterwards.
    void SelectSquare(const QPoint& From, const QPoint& To)
    {
        Use(QStringLiteral("sel.rect"));
        Drag({ssLeft}, {From, To});
    }

    TBitmapEditor Editor;
    TChanges Changes;
};

// --- Rectangle ---

TEST_F(SelectionTools, ARectangleDragShowsFiveCornersAndSelectsTheirPixelsAsOneStep)
{
    Use(QStringLiteral("sel.rect"));
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {2, 2});
    Editor.ContinueOperation({ssLeft}, {5, 7});
    // The outline is closed by repeating the first corner. Corners are pixel boundaries, so the
    // mask takes columns 2 to 4 and rows 2 to 6.
    EXPECT_EQ(Editor.GetSelection(), Corners({{2, 2}, {5, 2}, {5, 7}, {2, 7}, {2, 2}}));
    Editor.EndOperation(true);
    EXPECT_EQ(Mask(), (TRows{"..........", "..........", "..###.....", "..###.....", "..###.....", "..###.....",
                             "..###.....", ".........."}));
    // After the end only the mask keeps the selection; the outline is gone.
    EXPECT_TRUE(Editor.GetSelection().empty());
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Select rectangle")});
}

TEST_F(SelectionTools, ARectangleCornerBeyondTheImageIsClampedToItsBorder)
{
    Use(QStringLiteral("sel.rect"));
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {7, 5});
    // The point (20, −3) is clamped to (10, 0), the image's right and top border.
    Editor.ContinueOperation({ssLeft}, {20, -3});
    EXPECT_EQ(Editor.GetSelection(), Corners({{7, 5}, {10, 5}, {10, 0}, {7, 0}, {7, 5}}));
    Editor.EndOperation(true);
    EXPECT_EQ(Mask()[0], ".......###");
    EXPECT_EQ(Mask()[4], ".......###");
    EXPECT_EQ(Mask()[5], "..........");
}

TEST_F(SelectionTools, ShiftMakesASquareAltCentresAndReleasingAltReturnsTheAnchor)
{
    Use(QStringLiteral("sel.rect"));
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {4, 4});
    // Shift takes the larger extent, 2, for both sides.
    Editor.ContinueOperation({ssLeft, ssShift}, {6, 5});
    EXPECT_EQ(Editor.GetSelection(), Corners({{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}));
    // Alt mirrors the point about the anchor: (4,4) minus the offset (2,1) gives the corner (2,3).
    Editor.ContinueOperation({ssLeft, ssAlt}, {6, 5});
    EXPECT_EQ(Editor.GetSelection(), Corners({{2, 3}, {6, 3}, {6, 5}, {2, 5}, {2, 3}}));
    // Far enough to push the mirrored anchor past the top-left edge: it stops at 0.
    Editor.ContinueOperation({ssLeft, ssAlt}, {9, 6});
    EXPECT_EQ(Editor.GetSelection(), Corners({{0, 2}, {9, 2}, {9, 6}, {0, 6}, {0, 2}}));
    // Without modifiers the box returns to the plain one from the original anchor (4,4).
    Editor.ContinueOperation({ssLeft}, {6, 5});
    EXPECT_EQ(Editor.GetSelection(), Corners({{4, 4}, {6, 4}, {6, 5}, {4, 5}, {4, 4}}));
    Editor.EndOperation(true);
    EXPECT_EQ(Mask()[4], "....##....");
    EXPECT_EQ(Mask()[5], "..........");
}

TEST_F(SelectionTools, TheRightButtonStartsNoSelection)
{
    SelectSquare({0, 0}, {2, 2});
    const TRows before = Mask();
    Changes.Committed.clear();
    // Each tool in turn gets a right-button press; none may start an operation or touch the mask.
    for (const char* id : {"sel.rect", "sel.free", "sel.poly"}) {
        Use(QString::fromLatin1(id));
        Editor.BeginOperation(Editor.GetBuffer(), {ssRight}, {4, 4});
        EXPECT_EQ(Editor.ActiveTool(), nullptr) << id;
    }
    EXPECT_EQ(Mask(), before);
    EXPECT_EQ(Changes.Committed, QStringList{});
}

// --- Modes ---

TEST_F(SelectionTools, TheModifiersAtThePressChooseHowTheOutlineMeetsTheMask)
{
    struct Case {
        TShiftState Shift;
        int Option;
        TRows Expected;
    };
    // The first square covers (0,0)-(4,4), the freehand one (2,2)-(6,6); rows 0 to 6 shown.
    const Case cases[] = {
        {{}, soReplace, {"......", "......", "..####", "..####", "..####", "..####", "......"}},
        {{ssShift}, soReplace, {"####..", "####..", "######", "######", "..####", "..####", "......"}},
        {{ssAlt}, soReplace, {"####..", "####..", "##....", "##....", "......", "......", "......"}},
        {{ssShift, ssAlt}, soReplace, {"......", "......", "..##..", "..##..", "......", "......", "......"}},
        // Ctrl alone replaces whatever the option says; without modifiers the option rules.
        {{ssCtrl}, soExclude, {"......", "......", "..####", "..####", "..####", "..####", "......"}},
        {{}, soExclude, {"####..", "####..", "##....", "##....", "......", "......", "......"}},
        {{}, soIntersect, {"......", "......", "..##..", "..##..", "......", "......", "......"}},
    };
    // Shift adds, Alt subtracts and both together intersect. The rows compare the square's pixels
    // (0,0)-(3,3) with the lasso's pixels (2,2)-(5,5).
    for (const Case& c : cases) {
        Editor.ClearSelection();
        SelectSquare({0, 0}, {4, 4});
        auto lasso = Use(QStringLiteral("sel.free"));
        lasso->OptionValues()->SetValue(QStringLiteral("SelectMode"), c.Option);
        // The modifiers join the left button for the press. The lasso's four points are not closed
        // explicitly.
        Drag(c.Shift + TShiftState{ssLeft}, {{2, 2}, {6, 2}, {6, 6}, {2, 6}});
        TRows shown;
        for (int y = 0; y < 7; ++y) shown.push_back(Mask()[size_t(y)].substr(0, 6));
        EXPECT_EQ(shown, c.Expected) << "option " << c.Option;
        // The option persists in the reused tool, so it is set back to Replace before the next
        // case.
        lasso->OptionValues()->SetValue(QStringLiteral("SelectMode"), int(soReplace));
    }
}

TEST_F(SelectionTools, MovingThePointerWithModifiersSetsTheEditorsMode)
{
    auto tool = std::dynamic_pointer_cast<TCustomBitmapEditorToolSelect>(Use(QStringLiteral("sel.rect")));
    // With the option at Exclude, modifiers override it as the pointer moves. The left button
    // alone is not a modifier and leaves Exclude.
    tool->OptionValues()->SetValue(QStringLiteral("SelectMode"), int(soExclude));
    const std::pair<TShiftState, TSelectionOperation> cases[] = {
        {{}, soExclude}, {{ssShift}, soInclude}, {{ssAlt}, soExclude}, {{ssShift, ssAlt}, soIntersect},
        {{ssCtrl}, soReplace}, {{ssLeft}, soExclude}};
    for (const auto& [shift, mode] : cases) {
        tool->MouseMove(shift, {1, 1});
        EXPECT_EQ(Editor.GetSelectMode(), mode);
    }
    uint16_t key = 0x10;
    // Key presses and releases update the mode from the given shift state, as mouse moves do.
    tool->KeyDown(key, {ssShift});
    EXPECT_EQ(Editor.GetSelectMode(), soInclude);
    tool->KeyUp(key, {});
    EXPECT_EQ(Editor.GetSelectMode(), soExclude);
}

// --- Freehand ---

TEST_F(SelectionTools, AFreehandOutlineTakesEveryDistinctPositionAndIsNotClosedExplicitly)
{
    Use(QStringLiteral("sel.free"));
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {1, 1});
    Editor.ContinueOperation({ssLeft}, {5, 1});
    // The repeated position adds no corner.
    Editor.ContinueOperation({ssLeft}, {5, 1});
    Editor.ContinueOperation({ssLeft}, {5, 5});
    Editor.ContinueOperation({ssLeft}, {1, 5});
    // Unlike the rectangle's outline, the first corner is not repeated at the end.
    EXPECT_EQ(Editor.GetSelection(), Corners({{1, 1}, {5, 1}, {5, 5}, {1, 5}}));
    Editor.EndOperation(true);
    EXPECT_EQ(Mask()[1], ".####.....");
    EXPECT_EQ(Mask()[4], ".####.....");
    EXPECT_EQ(Mask()[5], "..........");
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Select freehand")});
}

// --- Feather ---

TEST_F(SelectionTools, AFeatheredSelectionHasSoftEdgesAndLeavesNoOutline)
{
    // A larger 30 × 30 image leaves room for the falloff around the box.
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    Editor.SetBitmap(TBitmap::FromQImage(image));
    auto tool = Use(QStringLiteral("sel.rect"));
    // Feather 5 softens the mask: the middle stays near full, edge column 10 is partial, and
    // values fall off symmetrically in x and y.
    tool->OptionValues()->SetValue(QStringLiteral("Feather"), 5);
    Drag({ssLeft}, {{10, 10}, {20, 20}});
    EXPECT_TRUE(Editor.GetSelection().empty());
    const uint8_t* bits = Editor.GetMask()->GetBits();
    auto at = [&](int x, int y) { return int(bits[y * 30 + x]); };
    EXPECT_GT(at(15, 15), 200);
    EXPECT_GT(at(10, 15), 0);
    EXPECT_LT(at(10, 15), 255);
    // Falls off away from the middle and is symmetric about it.
    EXPECT_GT(at(15, 15), at(12, 15));
    EXPECT_GT(at(12, 15), at(10, 15));
    EXPECT_GT(at(10, 15), at(7, 15));
    EXPECT_EQ(at(12, 15), at(17, 15));
    EXPECT_EQ(at(15, 12), at(12, 15));
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Select rectangle")});
}

// --- Polygon ---

TEST_F(SelectionTools, APolygonIsBuiltClickByClickAndEndedByADoubleClick)
{
    auto tool = std::dynamic_pointer_cast<TBitmapEditorToolSelectPoly>(Use(QStringLiteral("sel.poly")));
    // A click is a press at P that is released at once; Extra adds modifiers such as ssDouble.
    auto click = [&](const QPoint& P, TShiftState Extra = {}) {
        Editor.BeginOperation(Editor.GetBuffer(), TShiftState{ssLeft} + Extra, P);
        Editor.EndOperation(true);
    };
    click({1, 1});
    EXPECT_TRUE(tool->InProgress());
    EXPECT_NE(Editor.ActiveTool(), nullptr);
    // The first move adds the rubber-band vertex without showing it; the next one shows it.
    Editor.ContinueOperation({}, {3, 1});
    EXPECT_EQ(Editor.GetSelection(), Corners({{1, 1}}));
    Editor.ContinueOperation({}, {6, 1});
    EXPECT_EQ(Editor.GetSelection(), Corners({{1, 1}, {6, 1}}));
    click({6, 1});
    Editor.ContinueOperation({}, {6, 4});
    Editor.ContinueOperation({}, {6, 6});
    click({6, 6});
    Editor.ContinueOperation({}, {3, 6});
    Editor.ContinueOperation({}, {1, 6});
    // Nothing is committed while the polygon is still open.
    EXPECT_EQ(Changes.Committed, QStringList{});
    click({1, 6}, {ssDouble});
    EXPECT_FALSE(tool->InProgress());
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    // Corners (1,1), (6,1), (6,6) and (1,6) are boundaries, so columns and rows 1 to 5 are
    // selected.
    EXPECT_EQ(Mask()[1], ".#####....");
    EXPECT_EQ(Mask()[5], ".#####....");
    EXPECT_EQ(Mask()[6], "..........");
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Select polygon")});
}

TEST_F(SelectionTools, DraggingWithTheButtonHeldDrawsFreehandEdgesOfAPolygon)
{
    Use(QStringLiteral("sel.poly"));
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {1, 1});
    Editor.ContinueOperation({ssLeft}, {4, 1});
    Editor.ContinueOperation({ssLeft}, {4, 4});
    // Each move with the button held adds a corner, as in freehand selection.
    EXPECT_EQ(Editor.GetSelection(), Corners({{1, 1}, {4, 1}, {4, 4}}));
}

TEST_F(SelectionTools, AnyKeyEndsAPolygon)
{
    auto tool = std::dynamic_pointer_cast<TBitmapEditorToolSelectPoly>(Use(QStringLiteral("sel.poly")));
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {0, 0});
    Editor.EndOperation(true);
    Editor.ContinueOperation({}, {4, 0});
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {4, 0});
    Editor.EndOperation(true);
    Editor.ContinueOperation({}, {4, 4});
    uint16_t key = 0x10; // a modifier key counts too
    tool->KeyDown(key, {ssShift});
    EXPECT_FALSE(tool->InProgress());
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    // The triangle (0,0), (4,0), (4,4), the rubber band included: above the diagonal only.
    EXPECT_EQ(Mask()[0].substr(0, 5), "+###.");
    // Pixels cut by the diagonal from (0,0) to (4,4) get partial values, shown as '+'.
    EXPECT_EQ(Mask()[3].substr(0, 5), "...+.");
    EXPECT_EQ(Mask()[4].substr(0, 5), ".....");
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Select polygon")});
}

TEST_F(SelectionTools, ChangingToolsHalfWayThroughAPolygonGivesItUpAndClosesItsOperation)
{
    SelectSquare({0, 0}, {2, 2});
    const TRows before = Mask();
    Changes.Committed.clear();
    auto tool = std::dynamic_pointer_cast<TBitmapEditorToolSelectPoly>(Use(QStringLiteral("sel.poly")));
    // One click and two moves leave an open polygon with its rubber band.
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {4, 4});
    Editor.EndOperation(true);
    Editor.ContinueOperation({}, {8, 4});
    Editor.ContinueOperation({}, {8, 7});
    // Switching to another tool must abandon the open polygon, without touching the mask or
    // committing.
    Use(QStringLiteral("sel.rect"));
    EXPECT_FALSE(tool->InProgress());
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    EXPECT_EQ(Mask(), before);
    EXPECT_TRUE(Editor.GetSelection().empty());
    // The outline batch is closed: the next selection applies.
    Drag({ssLeft}, {{6, 6}, {8, 8}});
    EXPECT_EQ(Mask()[6], "......##..");
    // Row 0 is empty because the plain drag replaced the earlier square.
    EXPECT_EQ(Mask()[0], "..........");
}

TEST_F(SelectionTools, CancellingAPolygonFromOutsideGivesItUp)
{
    auto tool = std::dynamic_pointer_cast<TBitmapEditorToolSelectPoly>(Use(QStringLiteral("sel.poly")));
    Editor.BeginOperation(Editor.GetBuffer(), {ssLeft}, {4, 4});
    Editor.EndOperation(true);
    Editor.ContinueOperation({}, {8, 4});
    // EndOperation(false) from the editor cancels the open polygon, and no mask is created.
    Editor.EndOperation(false);
    EXPECT_FALSE(tool->InProgress());
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    EXPECT_FALSE(Editor.GetMask()->GetHasMask());
    // A later selection still works after the cancel.
    SelectSquare({1, 1}, {2, 2});
    EXPECT_EQ(Mask()[1], ".#........");
}

// --- Catalogue ---

TEST_F(SelectionTools, EveryToolHasItsCaptionMediumGlyphAndCursors)
{
    const struct {
        const char* ID;
        const char* Caption;
    } cases[] = {{"sel.rect", "Select rectangle"}, {"sel.free", "Select freehand"}, {"sel.poly", "Select polygon"},
                 {"sel.move", "Move"}};
    // Collects each tool's glyph so the final count shows all four are distinct.
    QSet<TGlyphHandle> glyphs;
    for (const auto& c : cases) {
        auto tool = Use(QString::fromLatin1(c.ID));
        EXPECT_EQ(tool->GetCaption(), QString::fromLatin1(c.Caption));
        // The large hot and medium normal lookups must give the same handle, whose medium image is
        // 22 × 22.
        const TGlyphHandle glyph = tool->GetGlyph(gsLarge, gsHot);
        EXPECT_NE(glyph, -1) << c.ID;
        EXPECT_EQ(tool->GetGlyph(gsMedium, gsNormal), glyph);
        glyphs.insert(glyph);
        QImage image;
        ASSERT_TRUE(BitmapEditorGlyphService()->GetGlyph(glyph, gsMedium, image, gsNormal));
        EXPECT_EQ(image.size(), QSize(22, 22));
        // Activation loaded the cursors: none falls back to the default.
        TCursor cursor = crDefault;
        EXPECT_TRUE(tool->GetCursor(cursor));
        EXPECT_NE(cursor, crDefault) << c.ID;
    }
    EXPECT_EQ(glyphs.size(), 4);
    // These named cursors are looked up in the cursor service and must not fall back to the
    // default.
    for (const char* name : {"TOOL_SELECT_RECT_ADD", "TOOL_SELECT_LASSO_SUB", "TOOL_SELECT_POLY_AND", "TOOL_MOVE_CUT",
                             "TOOL_MOVE_COPY", "TOOL_MOVE_SELECT"})
        EXPECT_NE(CursorService()->GetCursor(QString::fromLatin1(name), crDefault), crDefault) << name;
    const auto select = BitmapEditorToolService()->GetCategories()->FindCategory(QStringLiteral("select"));
    ASSERT_TRUE(select);
    // The rectangle comes first in its category.
    const auto ids = select->GetExtensions()->GetEnumerator();
    ASSERT_TRUE(ids->MoveNext());
    EXPECT_EQ(ids->GetCurrent(), QStringLiteral("sel.rect"));
}

// --- Options and panels ---

TEST_F(SelectionTools, OptionsAndThePanel)
{
    auto tool = Use(QStringLiteral("sel.free"));
    ISettings* settings = nullptr;
    QString key;
    // The freehand tool keeps its options under the settings key Select.
    ASSERT_TRUE(tool->GetSettings(settings, key));
    EXPECT_EQ(key, QStringLiteral("Select"));
    tool->OptionValues()->SetValue(QStringLiteral("Feather"), 3);
    tool->OptionValues()->SetValue(QStringLiteral("SelectMode"), int(soIntersect));
    // The panel shows Feather 3 and the Intersect button checked, matching the options just set.
    auto panel = tool->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolSelectOptions*>(panel.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->EditFeather->Value(), 3);
    EXPECT_EQ(frame->EditFeather->MaxValue(), 20);
    EXPECT_TRUE(frame->FrameSelectMode->ActionSelectIntersect->isChecked());
    EXPECT_EQ(Editor.GetSelectMode(), soIntersect);

    // A mode button takes effect at once: the tool saves the panel as soon as it changes.
    frame->FrameSelectMode->ActionSelectAdd->trigger();
    EXPECT_EQ(Editor.GetSelectMode(), soInclude);
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("SelectMode")).toInt(), int(soInclude));
    // Unlike the line and rectangle panels, no SaveOptions call is needed for the value to reach
    // the options.
    frame->EditFeather->SetValue(7);
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Feather")).toInt(), 7);

    // The buttons follow the editor's mode.
    Editor.SetSelectMode(soExclude);
    // UpdateActions refreshes the buttons after the editor's mode was changed from outside.
    frame->FrameSelectMode->UpdateActions();
    EXPECT_TRUE(frame->FrameSelectMode->ActionSelectSubtract->isChecked());
    EXPECT_EQ(frame->FrameSelectMode->ActionSelectSubtract->toolTip(), QStringLiteral("Subtract select mode (Alt)"));

    // Unlike the rectangle tool's Filled, these options return to their defaults on reset.
    settings->ResetDefaults();
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Feather")).toInt(), 0);
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("SelectMode")).toInt(), int(soReplace));
    panel.reset();
}

} // namespace select_test
