#pragma once

// Lines of any width, anti-aliased by each pixel's distance from the segment, and the one-pixel
// anti-aliased line.

#include "platform/Bitmap32.h"

#include <QPoint>

// The distance of pixel (X, Y) from the segment (X1, Y1)-(X2, Y2); T is the segment parameter of the
// projection, 0 at the first end and 1 at the second (0 when the ends coincide).
float SegmentDistance(int X, int Y, int X1, int Y1, int X2, int Y2, float& T);

// The coverage of a pixel D pixels into a soft edge Zone wide: round((1 - D / Zone)^2 * 255), 0 .. 255.
int EdgeCoverage(float Zone, float D);

// The segment as a band Width pixels wide with a soft edge of 1.5 pixels (hard at about 0.44 pixel
// without AntiAlias). Blend merges the colour over the pixels; otherwise the colour, its alpha scaled by
// the coverage, replaces them. Without RoundCaps the ends are cut square. Widths below 0.1 draw nothing.
void DrawWideLine32(TBitmap32& Bitmap, int X1, int Y1, int X2, int Y2, float Width, TColor32 Color, bool Blend,
                    bool AntiAlias, bool RoundCaps);

// A one-pixel anti-aliased line, both ends included, always merged over the pixels: each step of the
// longer axis shares the colour between the two pixels nearest the exact line.
void DrawLineAA32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color);
