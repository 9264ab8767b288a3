// Big bitmap files read at the size a view shows them: only the rows and columns shown are taken.
#pragma once

#include <QByteArray>
#include <QSize>

// A bitmap file ("BM" and a DIB) holding the picture of File reduced to Shown by the nearest pixel (the
// pixel at x * Width / Shown.width(), y * Height / Shown.height()), with File's header, masks and palette:
// decoded, it gives what the whole file decoded and then reduced so gives, at the cost of the rows shown.
// Empty where that cannot be had so cheaply: RLE, header forms other than 40, 52, 56, 108 and 124 bytes
// (a 124-byte one without a profile), pixels past the data, 32 bits whose fourth bytes set alpha only
// in pixels not shown, or a Shown not smaller than the picture; such a file is decoded whole.
QByteArray ReducedBitmapFile(const QByteArray& File, QSize Shown);
