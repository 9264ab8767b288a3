/*
 * Tests the overlays the bitmap editor paints over its image: the pixel grid, the hot-spot marker,
 * the marching ants of the mask layer, the selection outline, a failing custom layer, the vector
 * cursor and the undo state of the floating selection. Each test shows a transparent image in a
 * TShownEditor with known checker colours, renders the view, and checks view pixels found through
 * Corner, which maps an image pixel's top-left corner to view coordinates. Many tests render once
 * before and once after a change and compare the two buffers, so only pixels the overlay touched
 * count. Animation is stepped by calling AnimationTick by hand, whose argument tells whether the
 * application is active.
 */
#include "ViewTestTools.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <cstring>

using namespace viewtest;

namespace ko_bitmap_editor_overlays_test {

// The two checkerboard colours set in Show; a pixel inside a grid cell must be one of these, which
// tells it apart from grid, marker and ant colours.
constexpr TColor32 CheckerA = 0xFF808080;
constexpr TColor32 CheckerB = 0xFF404040;
// The default grid patterns (0x55555555): entry 0 is the "off" colour, entry 1 the "on" colour.
constexpr TColor32 Minor0 = 0xFFBFBFBF, Minor1 = 0xFFA0A0A0;
// Major0 equals Minor1, so a test tells a major line from a minor one by its second entry, Major1,
// or by Minor0.
constexpr TColor32 Major0 = 0xFFA0A0A0, Major1 = 0xFF353535;

// Builds the four corners of a rectangle, top-left first and then clockwise in view order; Right
// and Bottom are exclusive edges, so Rectangle(5, 6, 6, 7) covers exactly image pixel (5, 6).
TArrayOfFixedPoint Rectangle(int Left, int Top, int Right, int Bottom)
{
    return {FixedPoint(Left, Top), FixedPoint(Right, Top), FixedPoint(Right, Bottom), FixedPoint(Left, Bottom)};
}

// A transparent image over grey squares, so that overlay pixels stand out.
class BitmapEditorOverlays : public ::testing::Test {
protected:
    // Recreates the whole shown editor, so a test may call Show again with other sizes; the
    // checker colours are set before the magnification, and the view is square at ViewSize on each
    // side.
    void Show(int ImageWidth, int ImageHeight, float Scale, int ViewSize = 300)
    {
        Shown = std::make_unique<TShownEditor>(ViewSize, ViewSize, TransparentImage(ImageWidth, ImageHeight));
        Editor().SetCheckerColors({CheckerA, CheckerB});
        Editor().SetMagnification(Scale);
    }
    TBitmapEditor& Editor() { return *Shown->Editor; }
    TImgView32Ex& View() { return *Shown->View(); }
    // Goes through the view's own BitmapToControl, so the expected positions follow its scroll and
    // centring instead of computing an origin by hand.
    QPoint Corner(int X, int Y) { return View().BitmapToControl(QPoint(X, Y)); }
    // Marching ants are drawn only in opaque black or opaque white, so any other colour at an
    // outline pixel means the ants are not there.
    static bool IsAnt(TColor32 C) { return C == 0xFF000000u || C == 0xFFFFFFFFu; }

    std::unique_ptr<TShownEditor> Shown;
};

// --- Grid ---

TEST_F(BitmapEditorOverlays, GridStepFollowsTheMagnification)
{
    // The step shrinks as the magnification grows: 0.25 gives a line every 16 image pixels, 0.5
    // every 8, 1 to 3 every 4, and from 4 on every pixel; a negative magnification falls to 1
    // rather than failing.
    EXPECT_EQ(TGridLayer::GridStep(0.25f), 16);
    EXPECT_EQ(TGridLayer::GridStep(0.5f), 8);
    EXPECT_EQ(TGridLayer::GridStep(1), 4);
    EXPECT_EQ(TGridLayer::GridStep(2), 4);
    EXPECT_EQ(TGridLayer::GridStep(3), 4);
    EXPECT_EQ(TGridLayer::GridStep(4), 1);
    EXPECT_EQ(TGridLayer::GridStep(-8), 1);
}

TEST_F(BitmapEditorOverlays, GridAtHalfMagnificationHasMinorLinesEveryEightPixels)
{
    // At 0.5 GridStep gives 8, so lines fall at image columns 8, 64 and 120, that is 4, 32 and 60
    // view pixels right of the origin.
    Show(128, 128, 0.5f);
    Editor().SetGrid(true);
    const TBitmap32 buffer = Shown->Render();
    const QPoint origin = Corner(0, 0);
    for (int x : {8, 64, 120}) {
        const int column = Corner(x, 0).x();
        // Checks the mapping first, so a failure here points at the view's scaling and not at the
        // grid painting.
        ASSERT_EQ(column, origin.x() + x / 2);
        // The stipple starts at the top of the image plus one, one entry per pixel.
        EXPECT_EQ(buffer.Pixel(column, origin.y() + 1), Minor0) << x;
        EXPECT_EQ(buffer.Pixel(column, origin.y() + 2), Minor1) << x;
        EXPECT_EQ(buffer.Pixel(column, origin.y() + 3), Minor0) << x;
    }
    // No line between two grid lines.
    EXPECT_NE(buffer.Pixel(origin.x() + 2, origin.y() + 3), Minor0);
    EXPECT_NE(buffer.Pixel(origin.x() + 2, origin.y() + 3), Minor1);
}

TEST_F(BitmapEditorOverlays, GridAtEightHasLinesEveryPixelAndEveryEighthMajor)
{
    // At magnification 8 each image pixel is 8 view pixels wide, so view column origin+8 is image
    // column 1 and origin+64 is image column 8.
    Show(32, 32, 8);
    Editor().SetGrid(true);
    const TBitmap32 buffer = Shown->Render();
    const QPoint origin = Corner(0, 0);
    // Image column 1: a minor line; image column 8: a major line in its place.
    EXPECT_EQ(buffer.Pixel(origin.x() + 8, origin.y() + 1), Minor0);
    EXPECT_EQ(buffer.Pixel(origin.x() + 8, origin.y() + 2), Minor1);
    EXPECT_EQ(buffer.Pixel(origin.x() + 64, origin.y() + 1), Major0);
    EXPECT_EQ(buffer.Pixel(origin.x() + 64, origin.y() + 2), Major1);
    // Rows alike.
    EXPECT_EQ(buffer.Pixel(origin.x() + 2, origin.y() + 16), Minor1);
    EXPECT_EQ(buffer.Pixel(origin.x() + 2, origin.y() + 64), Major1);
    // The border: the left edge's stipple starts one entry in.
    EXPECT_EQ(buffer.Pixel(origin.x(), origin.y()), Major1);
    EXPECT_EQ(buffer.Pixel(origin.x(), origin.y() + 1), Major0);
    // Inside a cell, the checkerboard.
    const TColor32 inside = buffer.Pixel(origin.x() + 4, origin.y() + 4);
    EXPECT_TRUE(inside == CheckerA || inside == CheckerB);
}

TEST_F(BitmapEditorOverlays, GridOffDrawsNothing)
{
    Show(32, 32, 8);
    const TBitmap32 before = Shown->Render();
    // Switching the grid on and off again must leave no trace: the buffers are compared byte for
    // byte, four bytes per 32-bit pixel.
    Editor().SetGrid(true);
    Editor().SetGrid(false);
    const TBitmap32 after = Shown->Render();
    EXPECT_EQ(std::memcmp(before.Bits(), after.Bits(), size_t(before.Width() * before.Height() * 4)), 0);
}

// --- Hot spot ---

TEST_F(BitmapEditorOverlays, HotSpotMarkerIsInsetFromThePixel)
{
    // At magnification 10 each image pixel spans 10 view pixels starting at p.
    Show(16, 16, 10);
    Editor().SetHotSpot(QPoint(3, 4));
    const QPoint p = Corner(3, 4);
    // trunc(10 / 5) = 2 on each side.
    EXPECT_EQ(Editor().HotSpotLayer()->MarkerRect(), QRect(p + QPoint(2, 2), QSize(6, 6)));
    // With the grid, one more on the top-left, inside the grid line.
    Editor().SetGrid(true);
    // The right and bottom edges stay where they were: 2 + 6 and 3 + 5 both end at p + 8.
    EXPECT_EQ(Editor().HotSpotLayer()->MarkerRect(), QRect(p + QPoint(3, 3), QSize(5, 5)));
    const TBitmap32 buffer = Shown->Render();
    const TColor32 marker = Editor().ColorHotSpot();
    // Pixels p+3 through p+7 inclusive are the marker; the three misses check one pixel past its
    // left, right and bottom edges.
    EXPECT_EQ(buffer.Pixel(p.x() + 3, p.y() + 3), marker);
    EXPECT_EQ(buffer.Pixel(p.x() + 7, p.y() + 7), marker);
    EXPECT_NE(buffer.Pixel(p.x() + 2, p.y() + 3), marker);
    EXPECT_NE(buffer.Pixel(p.x() + 8, p.y() + 7), marker);
    EXPECT_NE(buffer.Pixel(p.x() + 7, p.y() + 8), marker);
}

TEST_F(BitmapEditorOverlays, HotSpotWithoutAPointDrawsNothing)
{
    Show(16, 16, 10);
    const TBitmap32 before = Shown->Render();
    Editor().SetHotSpot(QPoint(3, 4));
    // A negative point clears the hot spot, so the marker rect is empty and the render matches the
    // one taken before any hot spot.
    Editor().SetHotSpot(QPoint(-1, -1));
    EXPECT_TRUE(Editor().HotSpotLayer()->MarkerRect().isEmpty());
    const TBitmap32 after = Shown->Render();
    EXPECT_EQ(std::memcmp(before.Bits(), after.Bits(), size_t(before.Width() * before.Height() * 4)), 0);
}

// --- Marching ants ---

class BitmapEditorAnts : public BitmapEditorOverlays {
protected:
    // The view pixels that the ants changed.
    std::vector<QPoint> AntPixels(const TBitmap32& Before, const TBitmap32& After)
    {
        // Walks every pixel of both buffers; the two must be the same size, as two renders of one
        // view are.
        std::vector<QPoint> changed;
        for (int y = 0; y < Before.Height(); ++y)
            for (int x = 0; x < Before.Width(); ++x)
                if (Before.Pixel(x, y) != After.Pixel(x, y)) changed.emplace_back(x, y);
        return changed;
    }
};

TEST_F(BitmapEditorAnts, OnePixelSelectionAtOneMarksItsOneScreenPixel)
{
    // At magnification 1 one image pixel is one view pixel, so the selection's whole outline
    // collapses onto that single view pixel.
    Show(32, 32, 1);
    const TBitmap32 before = Shown->Render();
    Editor().GetMask()->ApplySelection(Rectangle(5, 6, 6, 7), soReplace);
    // Applying a selection shows the mask layer without any other call.
    ASSERT_TRUE(Editor().MaskLayer()->Visible());
    const TBitmap32 after = Shown->Render();
    const std::vector<QPoint> ants = AntPixels(before, after);
    ASSERT_EQ(ants.size(), 1u);
    EXPECT_EQ(ants[0], Corner(5, 6));
    EXPECT_TRUE(IsAnt(after.Pixel(ants[0].x(), ants[0].y())));
}

TEST_F(BitmapEditorAnts, OnePixelSelectionAtEightIsAnOutlinedSquare)
{
    // At magnification 8 the one-pixel selection spans an 8 x 8 square of view pixels.
    Show(32, 32, 8);
    const TBitmap32 before = Shown->Render();
    Editor().GetMask()->ApplySelection(Rectangle(5, 6, 6, 7), soReplace);
    const TBitmap32 after = Shown->Render();
    const QPoint p = Corner(5, 6);
    const std::vector<QPoint> ants = AntPixels(before, after);
    // 28 is the ring of an 8 x 8 square: 64 pixels less the 6 x 6 inside.
    EXPECT_EQ(ants.size(), 28u);
    for (const QPoint& a : ants) {
        const QPoint d = a - p;
        // Every changed pixel lies inside the square and on its border, so the ants draw no fill
        // and spill nowhere.
        EXPECT_TRUE(d.x() >= 0 && d.x() < 8 && d.y() >= 0 && d.y() < 8) << d.x() << "," << d.y();
        EXPECT_TRUE(d.x() == 0 || d.x() == 7 || d.y() == 0 || d.y() == 7) << d.x() << "," << d.y();
        EXPECT_TRUE(IsAnt(after.Pixel(a.x(), a.y())));
    }
}

// Diagonal stripes of four black and four white pixels that move one pixel per tick, and only while
// the application is active.
TEST_F(BitmapEditorAnts, StripesMoveOnePixelPerActiveTick)
{
    Show(64, 64, 1);
    // A one-pixel-high selection across the whole row gives a long straight run of ants along view
    // row p.y().
    Editor().GetMask()->ApplySelection(Rectangle(0, 0, 64, 1), soReplace);
    TMaskLayer* ants = Editor().MaskLayer();
    const QPoint p = Corner(0, 0);
    // Renders the whole view for each lookup, so each value reflects the bias as it is at that
    // moment.
    const auto colourAt = [&](int X) { return Shown->Render().Pixel(p.x() + X, p.y()); };
    // Along a row, the colour changes every four pixels.
    std::vector<TColor32> row;
    for (int x = 0; x < 16; ++x) row.push_back(colourAt(x));
    // Four pixels apart always differ, which holds only if the stripes are four pixels wide and
    // alternate.
    for (int x = 0; x + 4 < 16; ++x) EXPECT_NE(row[size_t(x)], row[size_t(x + 4)]) << x;
    // An inactive tick leaves the bias at 0 and the picture as it was.
    ants->AnimationTick(false);
    EXPECT_EQ(ants->AnimateBias(), 0);
    EXPECT_EQ(colourAt(5), row[5]);
    ants->AnimationTick(true);
    // The first active tick takes the bias from 0 round to 7, and the next one to 6: the bias
    // counts down and wraps.
    EXPECT_EQ(ants->AnimateBias(), 7);
    // The bias fell by one: every stripe moved one pixel to the right.
    for (int x = 1; x < 16; ++x) EXPECT_EQ(colourAt(x), row[size_t(x - 1)]) << x;
    ants->AnimationTick(true);
    EXPECT_EQ(ants->AnimateBias(), 6);
}

TEST_F(BitmapEditorAnts, ClearingTheSelectionHidesTheAnts)
{
    // At magnification 4 the selection from 2 to 10 is 32 view pixels on a side.
    Show(32, 32, 4);
    const TBitmap32 before = Shown->Render();
    Editor().GetMask()->ApplySelection(Rectangle(2, 2, 10, 10), soReplace);
    EXPECT_TRUE(Editor().MaskLayer()->Visible());
    // Clearing marks no change (the mask tells of no change), but nothing is left to draw.
    Editor().GetMask()->Clear(0);
    const TBitmap32 after = Shown->Render();
    EXPECT_TRUE(AntPixels(before, after).empty());
}

TEST_F(BitmapEditorAnts, FloatingOffsetMovesTheAntsAndTheFloatingPixels)
{
    // The selection covers image pixels 2 to 3, so the mask layer's location is the rectangle (2,
    // 2, 4, 4) in image units.
    Show(32, 32, 4);
    Editor().GetMask()->ApplySelection(Rectangle(2, 2, 4, 4), soReplace);
    TMaskLayer* layer = Editor().MaskLayer();
    EXPECT_EQ(layer->Location(), (TFloatRect{2, 2, 4, 4}));
    const TBitmap32 still = Shown->Render();
    // Floating the mask shows the floating selection layer.
    layer->FloatMask();
    EXPECT_TRUE(Editor().FloatingSelectionLayer()->Visible());
    layer->SetOffset(QPoint(3, 1));
    EXPECT_EQ(layer->GetOffset(), QPoint(3, 1));
    // The scaled offset is the offset times the magnification: (3, 1) × 4 = (12, 4).
    EXPECT_EQ(layer->ScaledOffset(), QPoint(12, 4));
    // The position is the location's top-left plus the offset: (2 + 3, 2 + 1) = (5, 3), and the
    // floating layer takes the same point.
    EXPECT_EQ(layer->GetPosition(), QPoint(5, 3));
    EXPECT_EQ(Editor().FloatingSelectionLayer()->GetPosition(), (TFloatPoint{5, 3}));
    const TBitmap32 moved = Shown->Render();
    // The ants' top-left corner moved by the scaled offset.
    const QPoint corner = Corner(2, 2);
    EXPECT_TRUE(IsAnt(still.Pixel(corner.x(), corner.y())));
    EXPECT_TRUE(IsAnt(moved.Pixel(corner.x() + 12, corner.y() + 4)));
    EXPECT_FALSE(IsAnt(moved.Pixel(corner.x(), corner.y())));
    // Unfloating hides the floating layer and resets the offset, and unfloating again when not
    // floating throws EAssertionFailed.
    layer->UnfloatMask();
    EXPECT_FALSE(Editor().FloatingSelectionLayer()->Visible());
    EXPECT_EQ(layer->GetOffset(), QPoint());
    EXPECT_THROW(layer->UnfloatMask(), EAssertionFailed);
}

// --- Selection outline ---

TEST_F(BitmapEditorOverlays, SelectionOutlineIsOpenWhileDrawnAndClosedAfter)
{
    // BeginSelection puts the selection layer in progress, so SetSelection draws an open outline
    // first.
    Show(32, 32, 4);
    const TBitmap32 before = Shown->Render();
    Editor().BeginSelection();
    Editor().SetSelection(Rectangle(2, 2, 10, 10));
    ASSERT_TRUE(Editor().SelectionLayer()->Visible());
    ASSERT_TRUE(Editor().SelectionLayer()->SelectionInProgress());
    // The closing edge runs down the left side, from image (2, 10) back to (2, 2).
    const QPoint onClosingEdge = Corner(2, 6);
    const QPoint onTopEdge = Corner(6, 2);
    const TBitmap32 open = Shown->Render();
    // The top edge is drawn while the selection is in progress, but the left edge, which closes
    // the polygon, is not.
    EXPECT_NE(open.Pixel(onTopEdge.x(), onTopEdge.y()), before.Pixel(onTopEdge.x(), onTopEdge.y()));
    EXPECT_EQ(open.Pixel(onClosingEdge.x(), onClosingEdge.y()), before.Pixel(onClosingEdge.x(), onClosingEdge.y()));
    // Ending the selection returns 0 here and closes the outline, so the left edge then differs
    // from the empty render.
    EXPECT_EQ(Editor().SelectionLayer()->EndSelection(), 0);
    const TBitmap32 closed = Shown->Render();
    EXPECT_NE(closed.Pixel(onClosingEdge.x(), onClosingEdge.y()), before.Pixel(onClosingEdge.x(), onClosingEdge.y()));
}

TEST_F(BitmapEditorOverlays, SelectionStippleAdvancesOnlyWhileActive)
{
    Show(32, 32, 4);
    TSelectionLayer* layer = Editor().SelectionLayer();
    // An inactive tick does not move the stipple.
    layer->AnimationTick(false);
    EXPECT_EQ(layer->StippleCounter(), 0);
    for (int i = 0; i < 21; ++i) layer->AnimationTick(true);
    // 21 active ticks give 31.5, so each tick adds 1.5; the 22nd would reach 33.
    EXPECT_FLOAT_EQ(layer->StippleCounter(), 31.5f);
    layer->AnimationTick(true); // 33: past the 32 entries, back to the start
    EXPECT_EQ(layer->StippleCounter(), 0);
}

// --- Failures ---

class TFailingOverlay : public TBitmapEditorCustomLayer {
public:
    using TBitmapEditorCustomLayer::TBitmapEditorCustomLayer;

protected:
    // Always throws, so any render that reaches this layer fails.
    void Paint(TBitmap32&, const QRect&) override { throw Exception(QStringLiteral("paint failed")); }
};

TEST_F(BitmapEditorOverlays, AnOverlayThatFailsToPaintIsHiddenAndTheFailurePassesOn)
{
    Show(16, 16, 4);
    // The layer is added to the view's stack and shown; it paints nothing but throws.
    auto* failing = View().AddLayer(std::make_unique<TFailingOverlay>(&Editor()));
    failing->SetVisible(true);
    TBitmap32 buffer(View().viewport()->width(), View().viewport()->height());
    // The exception reaches the caller of RenderView, and the layer is hidden while the render
    // fails, so the next render, without it, succeeds.
    EXPECT_THROW(Editor().RenderView(buffer, QRect(0, 0, buffer.Width(), buffer.Height())), Exception);
    EXPECT_FALSE(failing->Visible());
    EXPECT_NO_THROW(Editor().RenderView(buffer, QRect(0, 0, buffer.Width(), buffer.Height())));
}

// --- Vector cursor ---

TEST_F(BitmapEditorOverlays, VectorCursorIsTheScaledPolygonAroundTheMouse)
{
    Show(32, 32, 4);
    const TArrayOfFixedPoint square = Rectangle(0, 0, 4, 4);
    // The polygon is a 4 x 4 image-pixel square with hot spot (2, 2), drawn in red with a green
    // second colour.
    Editor().SetToolVectorCursor(square, 2, 2, 0xFFFF0000, {0xFF00FF00});
    TCursorLayer* cursor = Editor().CursorLayer();
    cursor->SetVisible(true);
    cursor->SetCenter(QPoint(100, 80));
    const TBitmap32 buffer = Shown->Render();
    // Hot spot (2, 2) at the mouse; 4 view pixels per image pixel: the square spans 92..108, 72..88.
    EXPECT_EQ(cursor->ScaledPolygon().front(), FixedPoint(92, 72));
    // The mouse point and (95, 75) lie inside the square and are filled red; (111, 80) lies past
    // the right edge at 108.
    EXPECT_EQ(buffer.Pixel(100, 80), 0xFFFF0000u);
    EXPECT_EQ(buffer.Pixel(95, 75), 0xFFFF0000u);
    EXPECT_NE(buffer.Pixel(111, 80), 0xFFFF0000u);
    // Moving the mouse moves the polygon without rebuilding it.
    cursor->SetCenter(QPoint(110, 80));
    Shown->Render();
    // Moving by 10 view pixels shifts the scaled polygon's first corner from (92, 72) to (102,
    // 72).
    EXPECT_EQ(cursor->ScaledPolygon().front(), FixedPoint(102, 72));
}

// --- Undo state of the floating selection ---

TEST_F(BitmapEditorOverlays, UndoStateOfANonFloatingSelectionIsOneZeroByte)
{
    Show(16, 16, 4);
    TBytesStream stream;
    // Without a floating selection the state is just the one flag byte, set to zero.
    Editor().SelectionUndoProvider()->SaveState(stream);
    EXPECT_EQ(stream.Bytes(), QByteArray(1, '\0'));
}

TEST_F(BitmapEditorOverlays, UndoStateOfAFloatingSelectionRoundTrips)
{
    Show(16, 16, 4);
    TMaskLayer* layer = Editor().MaskLayer();
    TFloatingSelectionLayer* floating = Editor().FloatingSelectionLayer();
    // The location is set before floating; the offset of (1, -1) moves it to where the saved state
    // records it.
    layer->SetLocation({2, 3, 4, 4});
    layer->FloatMask();
    layer->SetOffset(QPoint(1, -1));
    floating->SetFloatingSelectionAction(faCopyMove);
    floating->GetBitmap().SetSize(2, 1);
    floating->GetBitmap().SetPixel(0, 0, 0x80112233);
    floating->GetBitmap().SetPixel(1, 0, 0xFF445566);

    TBytesStream stream;
    Editor().SelectionUndoProvider()->SaveState(stream);
    const QByteArray bytes = stream.Bytes();
    // One flag byte, four floats of location, two 32-bit offsets, one action byte, a 54-byte BMP
    // header, and 2 pixels × 4 bytes.
    ASSERT_EQ(bytes.size(), 1 + 16 + 8 + 1 + 54 + 8);
    EXPECT_EQ(bytes[0], 1);
    float location[4];
    std::memcpy(location, bytes.constData() + 1, 16);
    // The saved rectangle is the set one moved by the offset: (2 + 1, 3 − 1, 4 + 1, 4 − 1) = (3,
    // 2, 5, 3).
    EXPECT_EQ(location[0], 3);
    EXPECT_EQ(location[1], 2);
    EXPECT_EQ(location[2], 5);
    EXPECT_EQ(location[3], 3);
    int32_t offset[2];
    std::memcpy(offset, bytes.constData() + 17, 8);
    EXPECT_EQ(offset[0], 1);
    EXPECT_EQ(offset[1], -1);
    EXPECT_EQ(bytes[25], char(faCopyMove));
    // The bitmap is written as a BMP file starting right after the action byte at byte 26.
    const QByteArray bmp = bytes.mid(26);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    int32_t header[4];
    // Byte 10 of a BMP file holds the offset of the pixel data, and bytes 14 to 25 hold the info
    // header's size, width and height.
    std::memcpy(header, bmp.constData() + 10, 4);
    EXPECT_EQ(header[0], 54);
    std::memcpy(header, bmp.constData() + 14, 12);
    EXPECT_EQ(header[0], 40);
    EXPECT_EQ(header[1], 2);
    EXPECT_EQ(header[2], -1); // top-down
    // Each pixel's 32-bit value is written low byte first: 0x80112233 becomes 33 22 11 80.
    EXPECT_EQ(bmp.mid(54), QByteArray::fromHex("33221180665544ff"));

    // Unfloating and emptying the bitmap first makes the restore do all the work that the checks
    // below see.
    layer->UnfloatMask();
    floating->GetBitmap().SetSize(0, 0);
    stream.SetPosition(0);
    // Rewinding is needed because SaveState left the position at the end of the stream.
    Editor().SelectionUndoProvider()->RestoreState(stream);
    EXPECT_TRUE(layer->Floating());
    EXPECT_TRUE(floating->Visible());
    // The restored location keeps the moved rectangle and the offset is restored too; the
    // rectangle is not moved by it once more.
    EXPECT_EQ(layer->Location(), (TFloatRect{3, 2, 5, 3}));
    EXPECT_EQ(layer->GetOffset(), QPoint(1, -1));
    EXPECT_EQ(floating->FloatingSelectionAction(), faCopyMove);
    ASSERT_EQ(floating->GetBitmap().Width(), 2);
    EXPECT_EQ(floating->GetBitmap().Pixel(0, 0), 0x80112233u);
    EXPECT_EQ(floating->GetBitmap().Pixel(1, 0), 0xFF445566u);

    // Restoring a state without a floating selection drops the floating one.
    TBytesStream none(QByteArray(1, '\0'));
    // A single zero flag byte is a state without a floating selection.
    Editor().SelectionUndoProvider()->RestoreState(none);
    EXPECT_FALSE(layer->Floating());
    EXPECT_FALSE(floating->Visible());
}

TEST_F(BitmapEditorOverlays, UndoStateRejectsABrokenBitmapAndAnInconsistentLayer)
{
    Show(16, 16, 4);
    // Floating, 2 x 1 pixels claimed, but the pixel bytes are missing.
    TBytesStream writer;
    const uint8_t flag = 1;
    writer.WriteBuffer(&flag, 1);
    const float location[4] = {0, 0, 2, 1};
    writer.WriteBuffer(location, 16);
    const int32_t offset[2] = {0, 0};
    writer.WriteBuffer(offset, 8);
    const uint8_t action = faCutMove;
    writer.WriteBuffer(&action, 1);
    const uint8_t header[54] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0};
    writer.WriteBuffer(header, 54);
    TBytesStream broken(writer.Bytes());
    // The restore fails with EStreamError at the missing pixel bytes and leaves the mask layer not
    // floating.
    EXPECT_THROW(Editor().SelectionUndoProvider()->RestoreState(broken), EStreamError);
    EXPECT_FALSE(Editor().MaskLayer()->Floating());

    // The floating layer shown while the mask layer does not float.
    Editor().FloatingSelectionLayer()->SetVisible(true);
    TBytesStream out;
    // Saving checks that the floating layer is shown only while the mask layer floats, and throws
    // EAssertionFailed otherwise; hiding it again restores that rule for the fixture's teardown.
    EXPECT_THROW(Editor().SelectionUndoProvider()->SaveState(out), EAssertionFailed);
    Editor().FloatingSelectionLayer()->SetVisible(false);
}

} // namespace
