#pragma once

// Shading of a height map by a light direction: a grey relief, or the relief applied to an image's
// colours.

#include "pixels/koGraphics32BumpMap.h"

// Dest takes the map's size. Azimuth and Elevation are in radians; Depth 1 gives the weakest relief.
// Without ColorSource Dest is the grey relief; with one (of the map's size) each pixel of ColorSource is
// lightened or darkened by its shade relative to that of a flat cell, transparent pixels unchanged.
void Emboss(int Depth, const TIntegerMap& HeightMap, TBitmap32& Dest, float Azimuth, float Elevation,
            const TBitmap32* ColorSource);

// Color with its HSL lightness moved by how far Shade lies from FlatShade: scaled towards black below
// it, towards white above it; alpha kept. A flat shade of 0 or less has no relation to scale by, so
// Color comes back unchanged.
TColor32 ShadeColor(TColor32 Color, float FlatShade, float Shade);
