// The digest of a flattened picture kept a band of rows at a time: a change of some rows is hashed again
// in those rows' bands only, and the bands join into one digest of the whole picture.
#pragma once

#include "platform/Bitmap32.h"
#include "platform/Graphics.h"

#include <QByteArray>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <vector>

class TPictureBands {
public:
    static constexpr int BandRows = 64;

    // Every band unknown, for a picture of Width x Height.
    void Reset(int Width, int Height);
    bool Fits(int Width, int Height) const { return Width == FWidth && Height == FHeight; }
    // Row Y of the picture, Width pixels; the rows of a band come in order, its first one starting it.
    void HashRow(int Y, const TColor32* Row);
    // The picture's digest, with the hot spot it is written with.
    size_t Digest(const QPoint& HotSpot) const;
    // Row Y as an item stores it: Bits bits of pixels from its start (the padding after them is no content).
    void HashStoredRow(int Y, const uint8_t* Row, size_t Bits);

private:
    int FWidth = -1;
    int FHeight = -1;
    std::vector<size_t> FBands;
};

// The digest of a picture as an item holds it, for "is this what was read?": its sides, its depth, its
// palette and the pixel bits of each row (Row(Y) from the top, BitsPerPixel each), hashed a band at a time.
size_t StoredPictureDigest(int Width, int Height, int BitsPerPixel, const TColorArray& Palette,
                           const std::function<const uint8_t*(int Y)>& Row);

// Whether the bytes an item holds are its bytes as read: the same bytes, or equal ones where there are at
// most Compared of them (more are told by the picture's digest, off the window's thread).
bool HeldBytesAreRead(const QByteArray& Held, const QByteArray& Read, qsizetype Compared);

// The digest of the picture an item's bytes as read decode to, kept with those bytes (shared, not
// copied): a change asks "is this what was read?" without decoding them again.
struct TPictureDigestAsRead {
    QByteArray Bytes;
    size_t Digest = 0;
    bool Of(const QByteArray& Read) const
    {
        return !Bytes.isNull() && Bytes.constData() == Read.constData() && Bytes.size() == Read.size();
    }
};
