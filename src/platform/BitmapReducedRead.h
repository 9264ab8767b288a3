// Big bitmap files read at the size a view shows them: only the rows and columns shown are taken.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

#include <atomic>
#include <cstdint>

// A bitmap file held in two parts that together make it, Head then Rest: a resource's DIB (Rest, shared
// with the bytes read, never copied) behind the file header made for it (Head). A big picture's file is
// so never copied whole to be read.
struct TBitmapFileParts {
    QByteArray Head;
    QByteArray Rest;
    bool IsEmpty() const { return Head.isEmpty() && Rest.isEmpty(); }
    int64_t Size() const { return int64_t(Head.size()) + Rest.size(); }
    // The first Count bytes (fewer at the end), copied: a header's bytes.
    QByteArray Prefix(int64_t Count) const;
    // The whole file, copied (on a worker, or for a small file).
    QByteArray Joined() const;
    // Where the bytes from Offset on lie in one piece, with Count of them there; null when they straddle
    // the two parts or lie past the end.
    const uint8_t* At(int64_t Offset, int64_t Count) const;
};

// A bitmap file ("BM" and a DIB) holding the picture of File reduced to Shown by the nearest pixel (the
// pixel at x * Width / Shown.width(), y * Height / Shown.height()), with File's header, masks and palette:
// decoded, it gives what the whole file decoded and then reduced so gives, at the cost of the rows shown.
// RLE pixels (8 and 4 bits) come out uncompressed: every run is walked, but only the rows shown are
// unpacked. Empty where that cannot be had so cheaply: header forms other than 40, 52, 56, 108 and 124
// bytes (a 124-byte one without a profile), pixels past the data, damaged RLE data, 32 bits whose fourth
// bytes set alpha only in pixels not shown, a Shown not smaller than the picture, or Cancel set; such a
// file is decoded whole (and its decoder says what is wrong with it).
QByteArray ReducedBitmapFile(const QByteArray& File, QSize Shown, const std::atomic<bool>* Cancel = nullptr);
// The same of a file held in parts; the pixels are read where they lie.
QByteArray ReducedBitmapFile(const TBitmapFileParts& File, QSize Shown, const std::atomic<bool>* Cancel = nullptr);
// The same of the part Source of the picture (rows counted from the top): the pixel at (Source.x() + x *
// Source.width() / Shown.width(), ...) of it; Shown equal to Source's size gives that part as it is. Empty
// as above, and for a Source not inside the picture or smaller than Shown.
QByteArray WindowBitmapFile(const TBitmapFileParts& File, QRect Source, QSize Shown, const std::atomic<bool>* Cancel = nullptr);

// File's pixels are RLE compressed: reading them, even reduced, walks all their bytes.
bool RunLengthBitmapFile(const QByteArray& File);
bool RunLengthBitmapFile(const TBitmapFileParts& File);
