// Big bitmap files read at the size a view shows them: only the rows and columns shown are taken.
#pragma once

#include <QByteArray>
#include <QSize>

#include <atomic>

// A bitmap file ("BM" and a DIB) holding the picture of File reduced to Shown by the nearest pixel (the
// pixel at x * Width / Shown.width(), y * Height / Shown.height()), with File's header, masks and palette:
// decoded, it gives what the whole file decoded and then reduced so gives, at the cost of the rows shown.
// RLE pixels (8 and 4 bits) come out uncompressed: every run is walked, but only the rows shown are
// unpacked. Empty where that cannot be had so cheaply: header forms other than 40, 52, 56, 108 and 124
// bytes (a 124-byte one without a profile), pixels past the data, damaged RLE data, 32 bits whose fourth
// bytes set alpha only in pixels not shown, a Shown not smaller than the picture, or Cancel set; such a
// file is decoded whole (and its decoder says what is wrong with it).
QByteArray ReducedBitmapFile(const QByteArray& File, QSize Shown, const std::atomic<bool>* Cancel = nullptr);

// File's pixels are RLE compressed: reading them, even reduced, walks all their bytes.
bool RunLengthBitmapFile(const QByteArray& File);
