#pragma once

// Anti-aliased circles and axis-aligned ellipses: each pixel is classed by its distance from the outline
// as fill, inner soft zone, solid ring or outer soft zone, with a quadratic coverage ramp in the soft
// zones. Pixel centres lie at integer coordinates.

#include "platform/Bitmap32.h"

// A circle around (X, Y) with an outline Width wide and a soft edge widened by Feather. A FillColor with
// alpha 0 fills nothing. Blend merges over the pixels (coverage as master alpha); otherwise the colour,
// its alpha scaled by the coverage, replaces them.
void DrawCircle32(TBitmap32& Bitmap, TColor32 Color, TColor32 FillColor, float X, float Y, float Radius, float Width,
                  float Feather, bool AntiAlias, bool Blend);

// An axis-aligned ellipse, drawn as the circle; nothing when a radius is 0.
void DrawEllipse32(TBitmap32& Bitmap, TColor32 Color, TColor32 FillColor, float X, float Y, float RadiusX,
                   float RadiusY, float Width, float Feather, bool AntiAlias, bool Blend);

// The distance of pixel (X, Y) from the ellipse's outline along the ray from the centre, negative
// inside; -RadiusY at the centre.
float EllipseDistance(int X, int Y, float CenterX, float CenterY, float RadiusX, float RadiusY);
