#pragma once

// Exact geometric permutations of a 32-bit bitmap: mirror images and quarter turns. Pixels move, none
// is computed, so every result is a permutation of the source.

#include "Bitmap32.h"

// Left to right.
void FlipHorz(TBitmap32& Bitmap);
// Top to bottom.
void FlipVert(TBitmap32& Bitmap);
// A quarter turn clockwise on screen; width and height swap.
void RotateClockwise(TBitmap32& Bitmap);
// A quarter turn counter-clockwise on screen; width and height swap.
void RotateCounterClockwise(TBitmap32& Bitmap);
