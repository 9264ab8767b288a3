#pragma once

// Anti-aliased coverage of a polygon filled with the even-odd rule. Coordinates are pixel corners:
// the pixel (x, y) is the square from (x, y) to (x + 1, y + 1), so a rectangle with integer corners
// covers its pixels fully (255) and nothing else (0); pixels cut by an edge get the covered part of
// their area.

#include "ByteMap.h"

#include <QPointF>
#include <QRect>

#include <cmath>
#include <cstdint>
#include <vector>

// 16.16 fixed-point numbers and points, the form in which selection tools hand over their polygons.
using TFixed = int32_t;
constexpr TFixed FixedOne = 0x10000;
struct TFixedPoint {
    TFixed X = 0;
    TFixed Y = 0;
    bool operator==(const TFixedPoint&) const = default;
};
using TArrayOfFixedPoint = std::vector<TFixedPoint>;

constexpr TFixed Fixed(int value) { return TFixed(value) * FixedOne; }
inline TFixed Fixed(double value) { return TFixed(std::lround(value * FixedOne)); }
inline TFixedPoint FixedPoint(int x, int y) { return {Fixed(x), Fixed(y)}; }
inline TFixedPoint FixedPoint(double x, double y) { return {Fixed(x), Fixed(y)}; }
inline QPointF FixedToPointF(const TFixedPoint& p) { return {p.X / 65536.0, p.Y / 65536.0}; }

// The coverage of a closed polygon inside Clip: Map holds one byte per pixel of Rect (the pixels of
// Clip that the polygon's bounds touch); every pixel outside Rect has coverage 0. Rect is empty when
// the polygon has fewer than three points or lies outside Clip.
struct TPolygonCoverage {
    QRect Rect;
    TByteMap Map;
};
TPolygonCoverage PolygonCoverage(const std::vector<QPointF>& Points, const QRect& Clip);
TPolygonCoverage PolygonCoverage(const TArrayOfFixedPoint& Points, const QRect& Clip);
