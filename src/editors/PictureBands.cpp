/*
 * Keeps one hash per band of 64 rows (a 130-row picture has 3 bands). Each band's hash is seeded
 * with its band index at the band's first row and chained through its later rows. Digest folds the
 * size, the hot spot and every band into one value.
 */
#include "PictureBands.h"

#include "platform/Graphics.h"

#include <QHashFunctions>

#include <algorithm>

void TPictureBands::Reset(int Width, int Height)
{
    FWidth = Width;
    FHeight = Height;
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
