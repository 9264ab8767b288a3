#pragma once

// An anti-aliased polyline whose colour runs through a repeating pattern, one pattern entry per pixel of
// length: the marching outline that shows a shape over any picture.

#include "Bitmap32.h"

#include <QPointF>

#include <vector>

// Points in continuous coordinates (pixel centres at half-integers); Closed joins the last point to the
// first. Each sample is merged over the four pixels around it by its share of their area.
void DrawStippledPolylineAA(TBitmap32& Bitmap, const std::vector<QPointF>& Points, bool Closed,
                            const std::vector<TColor32>& Pattern);
