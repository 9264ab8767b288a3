#pragma once

// 32-bit bitmaps with straight alpha between the bitmap editor and the clipboard. Copying offers the
// packed version-5 DIB (alpha exact, under the id that stands for CF_DIBV5 here) and, for other
// programs, a PNG and a BMP file, both with alpha. Pasting takes the version-5 DIB when its header is one
// this unit understands, else the standard picture the clipboard offers.

#include "platform/Bitmap32.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QMimeData;

extern const char* const SInsufficientClipboardData; // "Insufficient clipboard data"
extern const char* const SInconsistentClipboardData; // "Inconsistent clipboard data"

// The registered clipboard format that carries the packed version-5 DIB between programs (X11 has no
// predefined formats), and the MIME type it travels under.
uint16_t DIBV5ClipboardFormat();
QString DIBV5MimeType();

// The packed block: the 124-byte header and the rows bottom-up.
QByteArray Bitmap32ToDIBV5(const TBitmap32& Bitmap);
// Reads a packed version-5 DIB of 32-bit pixels. Raises SInsufficientClipboardData for a block shorter
// than the header and SInconsistentClipboardData for a header size other than 124; false, with Bitmap
// untouched, for any other header it does not take (other depths, top-down rows, foreign masks, sizes
// that do not agree with each other or with the block).
bool ReadBitmap32DIBV5(const QByteArray& Block, TBitmap32& Bitmap);

class IDataObject;

// The sides of the picture a data object (the clipboard's, a drop's) offers, from the header of the
// block it would be read from, before anything is decoded; false when no header gives them.
bool DataObjectPictureSides(IDataObject* Data, int64_t& Width, int64_t& Height);
// The same for the clipboard's picture.
bool ClipboardPictureSides(int64_t& Width, int64_t& Height);

// The clipboard content a copy offers, owned by the caller until handed to the clipboard.
QMimeData* CreateBitmap32MimeData(const TBitmap32& Bitmap);

bool CopyBitmap32ToClipboard(const TBitmap32& Bitmap);
// True when pixels were taken; Bitmap is left alone otherwise.
bool PasteBitmap32FromClipboard(TBitmap32& Bitmap);
// The clipboard offers the version-5 DIB or a standard picture.
bool CanPasteBitmap32();
