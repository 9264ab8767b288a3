#pragma once

// The soft shadow drawn to the right of and below a framed picture.

#include "platform/Bitmap32.h"

#include <QRect>

#include <memory>

// Draws the shadow of Rect (right and bottom edges exclusive) into Dest, within Clip when one is given.
// Rectangles under 32 pixels high or wide get a plain Offset-wide strip in Color; larger ones get
// 16-pixel pieces of the 64 x 64 shadow picture in black, with master alpha Opacity. ShadowBitmap
// caches the shadow; the caller keeps it and frees it.
void DrawDropShadow(std::unique_ptr<TBitmap32>& ShadowBitmap, TBitmap32& Dest, const QRect& Rect, uint8_t Opacity,
                    TColor32 Color, int Offset, const QRect* Clip = nullptr);

// The 64 x 64 shadow picture, grey (B = G = R) and opaque: white except for a soft shadow 16 pixels wide
// down the right edge and along the bottom, darkest next to the white square at the top left.
TBitmap32 ShadowPicture();
