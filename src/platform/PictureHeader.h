// The size a picture file claims, read from its header alone: what a picture will cost is known before
// a single row of it is decoded.
#pragma once

#include <QByteArray>

#include <cstdint>

// The sides the header of the picture in Bytes claims, found by its signature: PNG, BMP (any header
// version), JPEG (its frame header), GIF (the logical screen), ICO and CUR (the image their reader
// chooses), Photoshop documents; any other format Qt's image readers know by their own header. Sides
// are as the file gives them (up to 32 bits); false when no header gives a size.
bool PictureHeaderSides(const QByteArray& Bytes, int64_t& Width, int64_t& Height);
