// The form designer's arithmetic, without widgets.
#include "designer/koDesignFormDesignerGeometry.h"

#include <gtest/gtest.h>

using namespace DesignGeometry;

TEST(FormDesignerGeometry, GrabSquaresStraddleASingleSelectionAndSitInsideAMultipleOne)
{
    struct Case {
        TRunTimeGrabPosition Position;
        TRect Rect;
        int G;
        bool Multi;
        TRect Expected;
    };
    const TRect r(10, 20, 110, 70); // 100 x 50
    const Case cases[] = {
        {gpTopLeft, r, 5, false, {8, 18, 13, 23}},
        {gpTop, r, 5, false, {57, 18, 62, 23}},
        {gpTopRight, r, 5, false, {107, 18, 112, 23}},
        {gpLeft, r, 5, false, {8, 42, 13, 47}},
        {gpRight, r, 5, false, {107, 42, 112, 47}},
        {gpBottomLeft, r, 5, false, {8, 67, 13, 72}},
        {gpBottom, r, 5, false, {57, 67, 62, 72}},
        {gpBottomRight, r, 5, false, {107, 67, 112, 72}},
        {gpTopLeft, r, 5, true, {10, 20, 15, 25}},
        {gpBottomRight, r, 5, true, {105, 65, 110, 70}},
        {gpTopRight, r, 6, true, {104, 20, 110, 26}},
        // Even grab size: G div 2 = 3 on the left, the right column one further in.
        {gpTopLeft, r, 6, false, {7, 17, 13, 23}},
        {gpBottomRight, r, 6, false, {106, 66, 112, 72}},
        // A width smaller than the grab: (3 - 5) div 2 truncates toward zero to -1.
        {gpTop, TRect(0, 0, 3, 3), 5, false, {-1, -2, 4, 3}},
        {gpNone, r, 5, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrabRect(c.Position, c.Rect, c.G, c.Multi), c.Expected)
            << "position " << c.Position << " G " << c.G << " multi " << c.Multi;
}

TEST(FormDesignerGeometry, SnappingRoundsHalfToEvenOnTheChosenSides)
{
    EXPECT_EQ(SnapToGrid(4, 8), 0);
    EXPECT_EQ(SnapToGrid(12, 8), 16);
    EXPECT_EQ(SnapToGrid(20, 8), 16);
    EXPECT_EQ(SnapToGrid(5, 8), 8);
    EXPECT_EQ(SnapToGrid(-4, 8), 0);
    EXPECT_EQ(SnapToGrid(-13, 8), -16);
    EXPECT_EQ(SnapSides(TRect(4, 12, 21, 29), {spLeft, spBottom}, 8, 8), TRect(0, 12, 21, 32));
    EXPECT_EQ(SnapSides(TRect(4, 12, 21, 29), {}, 8, 8), TRect(4, 12, 21, 29));
    EXPECT_EQ(SnapSides(TRect(3, 3, 9, 9), {spLeft, spTop, spRight, spBottom}, 4, 6), TRect(4, 0, 8, 12));
}

TEST(FormDesignerGeometry, GridTileHoldsADotAtEveryCrossing)
{
    const QRgb back = qRgb(240, 240, 240), dot = qRgb(0, 0, 0);
    const QImage eight = GridTile(8, 8, back, dot);
    EXPECT_EQ(eight.size(), QSize(8, 8));
    int dots = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dots += eight.pixel(x, y) == dot;
    EXPECT_EQ(dots, 1);
    EXPECT_EQ(eight.pixel(0, 0), dot);

    const QImage four = GridTile(4, 10, back, dot);
    EXPECT_EQ(four.size(), QSize(32, 10));
    for (int x = 0; x < 32; ++x) EXPECT_EQ(four.pixel(x, 0) == dot, x % 4 == 0) << x;
    EXPECT_EQ(four.pixel(4, 1), back);
}

TEST(FormDesignerGeometry, MouseStepsMoveOrSizeByTheHeldGrab)
{
    const TRect r(10, 10, 50, 30);
    struct Case {
        TRunTimeGrabPosition Grab;
        TRect Expected;
        TDesignerSnapPoints Snaps;
    };
    const Case cases[] = {
        {gpNone, {13, 15, 53, 35}, {spLeft, spTop}},
        {gpTopLeft, {13, 15, 50, 30}, {spLeft, spTop}},
        {gpLeft, {13, 10, 50, 30}, {spLeft}},
        {gpBottomLeft, {13, 10, 50, 35}, {spLeft, spBottom}},
        {gpTop, {10, 15, 50, 30}, {spTop}},
        {gpBottom, {10, 10, 50, 35}, {spBottom}},
        {gpTopRight, {10, 15, 53, 30}, {spRight, spTop}},
        {gpRight, {10, 10, 53, 30}, {spRight}},
        {gpBottomRight, {10, 10, 53, 35}, {spRight, spBottom}},
    };
    for (const Case& c : cases) {
        TDesignerSnapPoints snaps;
        EXPECT_EQ(MoveSizeStepRect(r, c.Grab, 3, 5, snaps), c.Expected) << c.Grab;
        EXPECT_EQ(snaps, c.Snaps) << c.Grab;
    }
}

TEST(FormDesignerGeometry, ArrowKeysMoveByAPixelOrAGridStepOrSize)
{
    const TRect r(10, 10, 50, 30);
    EXPECT_EQ(KeyStepRect(r, Qt::Key_Right, maDragging, 8, 6), TRect(11, 10, 51, 30));
    EXPECT_EQ(KeyStepRect(r, Qt::Key_Up, maDragging, 8, 6), TRect(10, 9, 50, 29));
    EXPECT_EQ(KeyStepRect(r, Qt::Key_Right, maMoving, 8, 6), TRect(18, 10, 58, 30));
    EXPECT_EQ(KeyStepRect(r, Qt::Key_Down, maMoving, 8, 6), TRect(10, 16, 50, 36));
    EXPECT_EQ(KeyStepRect(r, Qt::Key_Right, maSizing, 8, 6), TRect(10, 10, 51, 30));
    EXPECT_EQ(KeyStepRect(r, Qt::Key_Up, maSizing, 8, 6), TRect(10, 10, 50, 29));
}

TEST(FormDesignerGeometry, LimitsShiftIntoTheLimitAndBoundTheSize)
{
    const TRect limit(0, 0, 100, 100);
    EXPECT_EQ(LimitMoveRect(TRect(10, -1, 30, 19), limit), TRect(10, 0, 30, 20));
    EXPECT_EQ(LimitMoveRect(TRect(-5, 10, 15, 30), limit), TRect(0, 10, 20, 30));
    EXPECT_EQ(LimitMoveRect(TRect(90, 95, 110, 105), limit), TRect(80, 90, 100, 100));
    // Too wide to fit: the shift to the right edge comes last and wins.
    EXPECT_EQ(LimitMoveRect(TRect(-10, 0, 140, 20), limit), TRect(-50, 0, 100, 20));
    // An empty limit is no limit; a reversed one is normalized.
    EXPECT_EQ(LimitMoveRect(TRect(-5, -5, 5, 5), TRect()), TRect(-5, -5, 5, 5));
    EXPECT_EQ(LimitMoveRect(TRect(-5, 10, 15, 30), TRect(100, 100, 0, 0)), TRect(0, 10, 20, 30));

    EXPECT_EQ(LimitSizeRect(TRect(0, 0, 3, 4), QPoint(10, 10)), TRect(0, 0, 10, 10));
    EXPECT_EQ(LimitSizeRect(TRect(0, 0, 30, 40), QPoint(0, 0), QPoint(20, 20)), TRect(0, 0, 20, 20));
    // The maximum wins over the minimum.
    EXPECT_EQ(LimitSizeRect(TRect(0, 0, 5, 5), QPoint(30, 30), QPoint(20, 20)), TRect(0, 0, 20, 20));
}

TEST(FormDesignerGeometry, NamesLoseOnlyAnUpperCaseT)
{
    EXPECT_EQ(NameStem(QStringLiteral("TButton")), QStringLiteral("Button"));
    EXPECT_EQ(NameStem(QStringLiteral("Timer")), QStringLiteral("imer"));
    EXPECT_EQ(NameStem(QStringLiteral("tEdit")), QStringLiteral("tEdit"));
    EXPECT_EQ(NameStem(QStringLiteral("Label")), QStringLiteral("Label"));
}

TEST(FormDesignerGeometry, AlignmentModes)
{
    const std::vector<TAlignItem> items{{10, 20}, {13, 30}, {40, 10}};
    // Left: the smallest left edge; centre between the least left and the farthest right edge.
    EXPECT_EQ(AlignPositions(1, items, items, 0), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(AlignPositions(2, items, items, 0), (std::vector<int>{20, 15, 25}));
    EXPECT_EQ(AlignPositions(3, items, items, 0), (std::vector<int>{30, 20, 40}));
    // Equal steps between left edges (integer division): 10, 25, 40.
    EXPECT_EQ(AlignPositions(4, items, items, 0), (std::vector<int>{10, 25, 40}));
    const std::vector<TAlignItem> shuffled{{40, 10}, {10, 20}, {13, 30}};
    EXPECT_EQ(AlignPositions(4, shuffled, shuffled, 0), (std::vector<int>{40, 10, 25}));
    EXPECT_EQ(AlignPositions(5, items, items, 100), (std::vector<int>{40, 35, 45}));
    // To a reference: every item takes its edge.
    EXPECT_EQ(AlignPositions(1, items, {{13, 30}}, 0), (std::vector<int>{13, 13, 13}));
    EXPECT_EQ(AlignPositions(3, items, {{13, 30}}, 0), (std::vector<int>{23, 13, 33}));
    // Spacing needs two: one control changes nothing (instead of dividing by zero).
    EXPECT_TRUE(AlignPositions(4, {{10, 20}}, {{10, 20}}, 0).empty());
    EXPECT_TRUE(AlignPositions(0, items, items, 0).empty());
}

TEST(FormDesignerGeometry, NeighbourSearchFollowsTheArrow)
{
    const TRect k(100, 100, 140, 120);
    const std::vector<TRect> candidates{
        {100, 40, 140, 60},  // 0: straight above
        {100, 70, 140, 90},  // 1: above, nearer
        {100, 160, 140, 180}, // 2: below
        {20, 100, 60, 120},  // 3: left
        {200, 100, 240, 120}, // 4: right
        {60, 75, 80, 95},    // 5: above and to the left, narrow: widened leftwards it misses k
        {150, 80, 160, 90},  // 6: above right, narrow: widened leftwards to k's width it meets k
    };
    const std::vector<bool> none(candidates.size(), false);
    // Above, the nearest top wins: the narrow one to the right, widened leftwards, meets k.
    EXPECT_EQ(FindNeighbour(Qt::Key_Up, k, candidates, none), 6);
    EXPECT_EQ(FindNeighbour(Qt::Key_Up, k, {candidates.begin(), candidates.begin() + 6}, none), 1);
    EXPECT_EQ(FindNeighbour(Qt::Key_Down, k, candidates, none), 2);
    EXPECT_EQ(FindNeighbour(Qt::Key_Left, k, candidates, none), 3);
    EXPECT_EQ(FindNeighbour(Qt::Key_Right, k, candidates, none), 4);

    // Widening: a narrow control above and to the right counts once stretched to k's width.
    EXPECT_EQ(FindNeighbour(Qt::Key_Up, k, {{150, 80, 160, 90}}, {false}), 0);
    // A container is never widened, so it is not found.
    EXPECT_EQ(FindNeighbour(Qt::Key_Up, k, {{150, 80, 160, 90}}, {true}), -1);
    EXPECT_EQ(FindNeighbour(Qt::Key_Up, k, {{60, 75, 80, 95}}, {false}), -1);
    EXPECT_EQ(FindNeighbour(Qt::Key_Up, k, {}, {}), -1);
    // Overlapping from above counts.
    EXPECT_EQ(FindNeighbour(Qt::Key_Up, k, {{90, 95, 110, 105}}, {false}), 0);
}
