// The digest of a flattened picture kept a band of rows at a time: a change of some rows is hashed again
// in those rows' bands only, and the bands join into one digest of the whole picture.
#pragma once

#include "platform/Bitmap32.h"

#include <QPoint>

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

private:
    int FWidth = -1;
    int FHeight = -1;
    std::vector<size_t> FBands;
};
