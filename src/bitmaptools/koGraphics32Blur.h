#pragma once

// Blurs of 32-bit bitmaps.

#include "platform/Bitmap32.h"

#include <cstdint>

// 1 / (2 * sqrt(2 * ln 2)): turns a full width at half maximum ("radius") into a sigma.
constexpr float GaussianFWHMToSigma = 0.42466089f;

// A recursive Gaussian on all four channels, colour weighted by alpha; the cost does not grow with
// Sigma. Dest is sized like Source; Source and Dest may be the same bitmap.
void GaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, float Sigma);

// The same filter on one plane of Width x Height bytes, in place: what GaussianBlur32 does to the
// alpha channel.
void GaussianBlurPlane8(uint8_t* Plane, int Width, int Height, float Sigma);
