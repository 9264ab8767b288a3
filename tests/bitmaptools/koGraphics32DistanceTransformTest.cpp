/*
 * Checks the chamfer distance transform and the grey map built on it. ChamferDistanceMap is
 * compared cell by cell with a brute-force search under the 5-7-11 metric on random maps, and must
 * also work with one map as both source and destination. TDistanceMapBuilder treats any pixel with
 * alpha as shape and writes opaque greys: black for shape, white for the farthest distance, scaled
 * by a factor and held at white.
 */
#include "pixels/koGraphics32DistanceTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace distance_test {

// The 5-7-11 metric between two cells, plainly: the cheapest mix of straight, diagonal and knight's
// steps that adds up to the offset.
int ChamferMetric(int dx, int dy)
{
    // Mirroring and swapping reduce every offset to dx ≥ dy ≥ 0. Each knight's step covers (2, 1),
    // so the number of knights fixes how many diagonals finish dy and straights finish dx. For (5,
    // 3), 0 knights cost 31, 1 costs 30, 2 cost 29 and 3 overshoot. Zero knights always fit, so
    // best is always set.
    dx = std::abs(dx);
    dy = std::abs(dy);
    if (dy > dx) std::swap(dx, dy);
    int best = -1;
    for (int knights = 0; knights <= dy; ++knights) {
        const int diagonals = dy - knights;
        const int straights = dx - diagonals - 2 * knights;
        if (straights < 0) continue;
        const int cost = 5 * straights + 7 * diagonals + 11 * knights;
        if (best < 0 || cost < best) best = cost;
    }
    return best;
}

// Every cell against every shape cell.
std::vector<int> BruteForce(const TIntegerMap& Map)
{
    // Cells no shape reaches keep DistanceMarker, which the transform must match when a map has no
    // shape at all.
    std::vector<int> result(size_t(Map.Count()), DistanceMarker);
    for (int y = 0; y < Map.Height(); ++y)
        for (int x = 0; x < Map.Width(); ++x)
            for (int v = 0; v < Map.Height(); ++v)
                for (int u = 0; u < Map.Width(); ++u)
                    if (Map.Value(u, v) != 0) {
                        int& cell = result[size_t(y) * Map.Width() + x];
                        cell = std::min(cell, ChamferMetric(x - u, y - v));
                    }
    return result;
}

TBitmap32 Shape(int Width, int Height, const std::vector<QPoint>& Points, int Alpha = 255)
{
    TBitmap32 bitmap(Width, Height);
    for (const QPoint& p : Points) bitmap.SetPixel(p.x(), p.y(), Color32(200, 50, 10, Alpha));
    return bitmap;
}

int Grey(const TBitmap32& Bitmap, int X, int Y)
{
    const TColor32 c = Bitmap.Pixel(X, Y);
    // The pixel must also be opaque and neutral.
    EXPECT_EQ(AlphaComponent(c), 255);
    EXPECT_EQ(RedComponent(c), BlueComponent(c));
    return RedComponent(c);
}

} // namespace distance_test

using namespace distance_test;

// density is a percentage, and shape values are nonzero multiples of 255, so any nonzero value
// must count. The returned maximum must be the largest finite distance, or 0 with no shape.
TEST(ChamferDistanceMap, MatchesTheMetricOnRandomImages)
{
    std::mt19937 random(49);
    const QSize sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 5}, {16, 11}, {23, 17}};
    for (QSize size : sizes)
        for (int density : {2, 10, 40}) {
            TIntegerMap source(size.width(), size.height());
            int shapes = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (int(random() % 100) < density) {
                        source.SetValue(x, y, 255 * int(1 + random() % 255));
                        ++shapes;
                    }
            TIntegerMap dest;
            const int maximum = ChamferDistanceMap(source, dest);
            const std::vector<int> expected = BruteForce(source);
            int largest = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const int want = expected[size_t(y) * size.width() + x];
                    ASSERT_EQ(dest.Value(x, y), want) << size.width() << "x" << size.height() << " density "
                                                      << density << " at " << x << "," << y;
                    if (want != DistanceMarker) largest = std::max(largest, want);
                }
            EXPECT_EQ(maximum, shapes ? largest : 0);
        }
}

TEST(ChamferDistanceMap, WorksInPlace)
{
    TIntegerMap map(6, 4);
    map.SetValue(5, 3, 1);
    EXPECT_EQ(ChamferDistanceMap(map, map), 2 * 11 + 7); // (0, 0): two knight's moves and a diagonal
    EXPECT_EQ(map.Value(5, 3), 0);
    // From the single shape cell: a straight step costs 5, a diagonal 7 and a knight's step 11.
    EXPECT_EQ(map.Value(4, 3), 5);
    EXPECT_EQ(map.Value(4, 2), 7);
    EXPECT_EQ(map.Value(3, 2), 11);
    EXPECT_EQ(map.Value(0, 0), 29);
}

TEST(DistanceMapBuilder, ShapesAreBlackAndTheFarthestPixelIsWhite)
{
    // Alpha 1 counts as shape.
    TBitmap32 bitmap = Shape(5, 1, {{0, 0}}, 1);
    TDistanceMapBuilder builder;
    builder.Execute(bitmap);
    // Distances 0, 5, 10, 15, 20 over a maximum of 20.
    const int expected[] = {0, 64, 128, 191, 255};
    // 5/20 of 255 is 63.75, expected as 64; 15/20 is 191.25, expected as 191.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Grey(bitmap, x, 0), expected[x]) << x;
}

TEST(DistanceMapBuilder, FactorScalesAndSaturates)
{
    struct Case {
        float Factor;
        int Grey[5];
    };
    // With factor 2, 5/20 × 2 × 255 = 127.5 gives 128, and from distance 10 on the value would
    // pass 255 and is held there.
    const Case cases[] = {
        {2.0f, {0, 128, 255, 255, 255}},
        {0.1f, {0, 6, 13, 19, 25}},
    };
    for (const Case& c : cases) {
        TBitmap32 bitmap = Shape(5, 1, {{0, 0}});
        TDistanceMapBuilder builder;
        builder.SetFactor(c.Factor);
        builder.Execute(bitmap);
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Grey(bitmap, x, 0), c.Grey[x]) << "factor " << c.Factor << " at " << x;
    }
}

TEST(DistanceMapBuilder, AnImageWithoutShapeIsBlack)
{
    // Alpha 0 everywhere means no shape whatever the colour, and every pixel must come out opaque
    // black.
    TBitmap32 bitmap(4, 3);
    bitmap.Clear(Color32(255, 255, 255, 0));
    TDistanceMapBuilder builder;
    builder.Execute(bitmap);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap.Pixel(x, y), 0xFF000000u) << x << "," << y;
}
