#include "PolygonCoverage.h"

#include "Graphics.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>

TPolygonCoverage PolygonCoverage(const std::vector<QPointF>& Points, const QRect& Clip)
{
    TPolygonCoverage result;
    if (Points.size() < 3 || Clip.isEmpty()) return result;
    double minX = Points.front().x(), maxX = minX;
    double minY = Points.front().y(), maxY = minY;
    for (const QPointF& p : Points) {
        // A point that is not a number has no place; such a polygon covers nothing.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return result;
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Clip in floating point first, so far-away points cannot overflow the integer rectangle.
    const double left = std::max(std::floor(minX), double(Clip.left()));
    const double top = std::max(std::floor(minY), double(Clip.top()));
    const double right = std::min(std::ceil(maxX), double(Clip.x()) + Clip.width());
    const double bottom = std::min(std::ceil(maxY), double(Clip.y()) + Clip.height());
    if (right <= left || bottom <= top) return result;
    const QRect rect(int(left), int(top), int(right - left), int(bottom - top));

    // Qt's anti-aliased raster fill computes the covered area of each pixel, with pixel corners on
    // integer coordinates.
    QImage image = NewImage(rect.width(), rect.height(), QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        QPolygonF polygon;
        polygon.reserve(qsizetype(Points.size()));
        for (const QPointF& p : Points) polygon.append(QPointF(p.x() - rect.x(), p.y() - rect.y()));
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }

    result.Rect = rect;
    result.Map.SetSize(rect.width(), rect.height());
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(result.Map.ScanLine(y), image.constScanLine(y), size_t(rect.width()));
    return result;
}

TPolygonCoverage PolygonCoverage(const TArrayOfFixedPoint& Points, const QRect& Clip)
{
    std::vector<QPointF> points;
    points.reserve(Points.size());
    for (const TFixedPoint& p : Points) points.push_back(FixedToPointF(p));
    return PolygonCoverage(points, Clip);
}
