/*
 * Hashes picture rows into bands of 64 rows each. Every band is seeded with its own index at its
 * first row, so equal content in different bands hashes differently. Digest folds the sides, hot
 * spot and bands into one value. StoredPictureDigest hashes only the pixel bits of each row, then
 * adds depth and palette.
 */
#include "PictureBands.h"

#include "platform/Graphics.h"

#include <QHashFunctions>

#include <cstring>

#include <algorithm>

void TPictureBands::Reset(int Width, int Height)
{
    FWidth = Width;
    FHeight = Height;
    // This rounds up; a height of 130 gives 3 bands, and a negative height gives none.
    FBands.assign(size_t(std::max(0, (Height + BandRows - 1) / BandRows)), 0);
}

void TPictureBands::HashRow(int Y, const TColor32* Row)
{
    size_t& band = FBands.at(size_t(Y / BandRows));
    if (Y % BandRows == 0) band = size_t(Y / BandRows);
    band = qHashBits(Row, size_t(FWidth) * 4, band);
}

size_t TPictureBands::Digest(const QPoint& HotSpot) const
{
    size_t digest = qHashMulti(0, FWidth, FHeight, HotSpot.x(), HotSpot.y(), int(pf32bit));
    for (const size_t band : FBands) digest = qHashMulti(digest, band);
    return digest;
}

void TPictureBands::HashStoredRow(int Y, const uint8_t* Row, size_t Bits)
{
    size_t& band = FBands.at(size_t(Y / BandRows));
    if (Y % BandRows == 0) band = size_t(Y / BandRows);
    const size_t whole = Bits / 8, rest = Bits % 8;
    band = qHashBits(Row, whole, band);
    // A partial last byte keeps only its top bits. Example: 12 bits hashes one whole byte plus the
    // top 4 bits of the next.
    if (rest) band = qHashMulti(band, int(Row[whole] & uint8_t(0xFF << (8 - rest))));
}

size_t StoredPictureDigest(int Width, int Height, int BitsPerPixel, const TColorArray& Palette,
                           const std::function<const uint8_t*(int Y)>& Row)
{
    TPictureBands bands;
    bands.Reset(Width, Height);
    const size_t bits = size_t(std::max(0, Width)) * size_t(std::max(0, BitsPerPixel));
    for (int y = 0; y < Height; ++y) bands.HashStoredRow(y, Row(y), bits);
    // The hot spot (-1,-1) marks stored pictures, which have none.
    size_t digest = qHashMulti(bands.Digest({-1, -1}), BitsPerPixel, Palette.size());
    for (const TColor colour : Palette) digest = qHashMulti(digest, colour.Value);
    return digest;
}

bool HeldBytesAreRead(const QByteArray& Held, const QByteArray& Read, qsizetype Compared)
{
    // Empty bytes never count as read. Equal content at another address counts only when there are
    // at most Compared bytes.
    return !Held.isEmpty() && Held.size() == Read.size() &&
           (Held.constData() == Read.constData() ||
            (Read.size() <= Compared && std::memcmp(Held.constData(), Read.constData(), size_t(Read.size())) == 0));
}
