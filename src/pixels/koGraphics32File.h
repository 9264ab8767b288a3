#pragma once

// 32-bit bitmaps written in the Windows bitmap format with a version-5 information header, the header
// that declares an alpha channel: as a packed DIB (clipboard) and as a ".bmp" file.

#include "platform/Bitmap32.h"

class TStream;

// The information header (BI_RGB) and the pixel rows, bottom row first, at the stream's position. Returns 124,
// the offset of the pixels from the start of what it wrote.
int SaveBitmap32DIBToStream(const TBitmap32& Bitmap, TStream& Stream);

// The 14-byte file header in front of the packed form, the header saying BI_BITFIELDS (its masks, alpha
// included, are the ones the packed form carries), which every reader takes with the alpha. Returns the number of bytes written and leaves
// the stream after them; the stream must be able to seek backwards. Meant for pixel blocks below 2 GB
// (the sizes in the headers are 32-bit).
int SaveBitmap32ToStream(const TBitmap32& Bitmap, TStream& Stream);
