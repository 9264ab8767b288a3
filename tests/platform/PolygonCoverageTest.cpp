/*
 * Checks TByteMap sizing and PolygonCoverage, which turns a polygon into per-pixel coverage bytes,
 * 0 to 255, inside a clip rectangle. A result pairs Rect, the pixel box holding coverage, with
 * Map, a byte grid whose origin is Rect's top-left corner, so the helpers shift clip coordinates
 * before reading. Cases run from exact integer edges to fractional, complementary, self-crossing,
 * clipped and degenerate input, and end with 16.16 fixed-point vertices.
 */
#include "platform/PolygonCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Pixels outside Rect read as 0, because Map spans only Rect; inside, the clip coordinate is
// shifted into Map's own coordinates.
int Coverage(const TPolygonCoverage& c, int x, int y)
{
    return c.Rect.contains(x, y) ? c.Map.Value(x - c.Rect.x(), y - c.Rect.y()) : 0;
}

// Dividing this sum by 255 gives the covered area in whole pixels.
long Total(const TPolygonCoverage& c)
{
    long sum = 0;
    for (int i = 0; i < c.Map.Count(); ++i) sum += c.Map.Bits()[i];
    return sum;
}

const QRect Clip(0, 0, 40, 30);

TPolygonCoverage Cover(const std::vector<QPointF>& points, const QRect& clip = Clip)
{
    return PolygonCoverage(points, clip);
}

} // namespace

TEST(ByteMap, NewSizeZeroesSameSizeKeeps)
{
    TByteMap map(3, 2);
    map.Clear(7);
    map.SetSize(3, 2);
    EXPECT_EQ(map.Value(2, 1), 7);
    // Still six bytes, but a new shape, so the contents are zeroed rather than kept.
    map.SetSize(2, 3);
    EXPECT_EQ(map.Value(1, 2), 0);
    EXPECT_EQ(map.Count(), 6);
    // No area means no bytes at all.
    map.SetSize(0, 5);
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Width(), 0);
    EXPECT_EQ(map.Height(), 0);
    map.SetSize(-3, 4);
    EXPECT_EQ(map.Count(), 0);
}

TEST(PolygonCoverage, IntegerRectangleIsCrisp)
{
    const auto c = Cover({{3, 4}, {13, 4}, {13, 9}, {3, 9}});
    EXPECT_EQ(c.Rect, QRect(3, 4, 10, 5));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Coverage(c, x, y), QRect(3, 4, 10, 5).contains(x, y) ? 255 : 0) << x << "," << y;
}

TEST(PolygonCoverage, EdgesThroughPixelsCoverTheirShare)
{
    // Half a pixel in on every side: edges half covered, corners a quarter.
    const auto c = Cover({{2.5, 2.5}, {8.5, 2.5}, {8.5, 6.5}, {2.5, 6.5}});
    EXPECT_EQ(Coverage(c, 5, 4), 255);
    EXPECT_NEAR(Coverage(c, 2, 4), 128, 2);
    EXPECT_NEAR(Coverage(c, 5, 6), 128, 2);
    // Pixel (2,2) is cut at 2.5 in both directions, leaving a quarter, about 64. The whole
    // rectangle is 6 by 4, hence 24 pixels in the total.
    EXPECT_NEAR(Coverage(c, 2, 2), 64, 2);
    EXPECT_EQ(Coverage(c, 1, 4), 0);
    EXPECT_NEAR(Total(c) / 255.0, 24.0, 0.2);
}

TEST(PolygonCoverage, ComplementsAddUpToFullCoverage)
{
    // A square cut along a slanted line into two polygons.
    const auto a = Cover({{0, 0}, {20, 0}, {20, 3.3}, {0, 17.8}});
    const auto b = Cover({{0, 17.8}, {20, 3.3}, {20, 20}, {0, 20}});
    int partial = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int ca = Coverage(a, x, y), cb = Coverage(b, x, y);
            ASSERT_NEAR(ca + cb, 255, 2) << x << "," << y;
            if (ca > 0 && ca < 255) ++partial;
        }
    // The cut crosses all 20 columns, so partially covered pixels must appear along it.
    EXPECT_GE(partial, 20);
}

TEST(PolygonCoverage, EvenOddLeavesTwiceCrossedPartsOut)
{
    // A pentagram: its centre lies inside two turns of the outline.
    std::vector<QPointF> star;
    for (int i = 0; i < 5; ++i) {
        // Stepping 4*pi/5 visits every second vertex of a regular pentagon, starting straight
        // above (20, 15), so the outline crosses itself.
        const double angle = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({20 + 12 * std::cos(angle), 15 + 12 * std::sin(angle)});
    }
    const auto c = Cover(star);
    EXPECT_EQ(Coverage(c, 20, 15), 0);
    EXPECT_EQ(Coverage(c, 19, 8), 255);
    EXPECT_EQ(Coverage(c, 20, 8), 255);
}

TEST(PolygonCoverage, ClippedAndDegenerateInputs)
{
    const auto c = Cover({{-10, -10}, {50, -10}, {50, 5}, {-10, 5}});
    // The rectangle overhangs the clip on three sides: Rect is trimmed to the clip, and every
    // pixel left inside it is full.
    EXPECT_EQ(c.Rect, QRect(0, 0, 40, 5));
    EXPECT_EQ(Total(c), 40L * 5 * 255);

    EXPECT_TRUE(Cover({{1, 1}, {5, 5}}).Rect.isEmpty());
    EXPECT_TRUE(Cover({{50, 50}, {60, 50}, {60, 60}}).Rect.isEmpty());
    EXPECT_TRUE(Cover({{1, 1}, {NAN, 5}, {5, 1}}).Rect.isEmpty());
    EXPECT_TRUE(Cover({{1, 1}, {9, 1}, {5, 5}}, QRect()).Rect.isEmpty());
    // All points on one line: no area.
    EXPECT_EQ(Total(Cover({{1, 1}, {5, 5}, {9, 9}})), 0);
}

TEST(PolygonCoverage, FixedPointsAreSixteenDotSixteen)
{
    // Fixed(4) + FixedOne / 2 is 4.5 in 16.16, so the shape spans x 1 to 4.5 and y 1 to 3, and
    // column 4 is only half covered.
    const TArrayOfFixedPoint points{FixedPoint(1, 1), {Fixed(4) + FixedOne / 2, Fixed(1)}, FixedPoint(4.5, 3.0),
                                    FixedPoint(1, 3)};
    const auto c = PolygonCoverage(points, Clip);
    EXPECT_EQ(c.Rect, QRect(1, 1, 4, 2));
    EXPECT_EQ(Coverage(c, 3, 2), 255);
    EXPECT_NEAR(Coverage(c, 4, 2), 128, 2);
}
