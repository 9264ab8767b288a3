#include "koGraphics32DistanceTransform.h"

#include <algorithm>
#include <vector>

namespace {

// Cells are taken as unsigned: a neighbour at the marker plus a weight stays above the marker without
// wrapping, so "no distance yet" needs no test of its own and min() settles it.
using TCell = uint32_t;
constexpr TCell Marker = TCell(DistanceMarker);

struct TTap {
    int Dx;
    TCell Weight;
};

// The mask rows, nearest row first: forward looks at the rows above and left in its own row, backward
// at the rows below and right in its own row.
constexpr TTap ForwardOwn[] = {{-1, 5}};
constexpr TTap ForwardNear[] = {{-2, 11}, {-1, 7}, {0, 5}, {1, 7}, {2, 11}};
constexpr TTap ForwardFar[] = {{-1, 11}, {1, 11}};
constexpr TTap BackwardOwn[] = {{1, 5}};

inline TCell Through(const TCell* Row, int X, int Width, const TTap* Taps, int Count, TCell Best)
{
    for (int i = 0; i < Count; ++i) {
        const int x = X + Taps[i].Dx;
        if (x >= 0 && x < Width) Best = std::min(Best, Row[x] + Taps[i].Weight);
    }
    return Best;
}

// One row of a pass. Own is the row being written (its cells met earlier in the pass are final), Near
// and Far the rows one and two away in the direction the pass comes from, null beyond the map. Step
// is +1 left to right, -1 right to left; the masks mirror with it.
template <int Step>
void PassRow(TCell* Own, const TCell* Near, const TCell* Far, int Width)
{
    const TTap* nearTaps = ForwardNear;
    const TTap* farTaps = ForwardFar;
    const TTap* ownTaps = Step > 0 ? ForwardOwn : BackwardOwn;
    const int first = Step > 0 ? 0 : Width - 1;
    const int last = Step > 0 ? Width : -1;
    // Columns far enough from both edges take every tap without bounds checks.
    auto inner = [Width](int x) { return x >= 2 && x < Width - 2; };
    for (int x = first; x != last; x += Step) {
        TCell best = Own[x];
        if (inner(x)) {
            best = std::min(best, Own[x - Step] + 5);
            if (Near)
                best = std::min({best, Near[x - 2] + 11, Near[x - 1] + 7, Near[x] + 5, Near[x + 1] + 7,
                                 Near[x + 2] + 11});
            if (Far) best = std::min({best, Far[x - 1] + 11, Far[x + 1] + 11});
        } else {
            best = Through(Own, x, Width, ownTaps, 1, best);
            if (Near) best = Through(Near, x, Width, nearTaps, 5, best);
            if (Far) best = Through(Far, x, Width, farTaps, 2, best);
        }
        Own[x] = best;
    }
}

} // namespace

int ChamferDistanceMap(const TIntegerMap& Source, TIntegerMap& Dest)
{
    const int width = Source.Width(), height = Source.Height();
    if (&Source != &Dest) Dest.SetSize(width, height);
    if (Source.Empty()) return 0;
    auto row = [&Dest](int y) { return reinterpret_cast<TCell*>(Dest.ScanLine(y)); };
    for (int y = 0; y < height; ++y) {
        const int32_t* src = Source.ScanLine(y);
        TCell* dst = row(y);
        for (int x = 0; x < width; ++x) dst[x] = src[x] != 0 ? 0 : Marker;
    }
    for (int y = 0; y < height; ++y)
        PassRow<1>(row(y), y >= 1 ? row(y - 1) : nullptr, y >= 2 ? row(y - 2) : nullptr, width);
    // The scale is the largest distance a cell ends with, so the farthest pixel shows at full Factor.
    TCell result = 0;
    for (int y = height - 1; y >= 0; --y) {
        TCell* own = row(y);
        PassRow<-1>(own, y + 1 < height ? row(y + 1) : nullptr, y + 2 < height ? row(y + 2) : nullptr, width);
        for (int x = 0; x < width; ++x)
            if (own[x] != Marker) result = std::max(result, own[x]);
    }
    return int(result);
}

void TDistanceMapBuilder::Execute(TBitmap32& Bitmap, TCreateDistanceMapFunction CreateDistanceMapFunction)
{
    if (!CreateDistanceMapFunction) CreateDistanceMapFunction = ChamferDistanceMap;
    HeightMapFromBitmap(Bitmap, FMap, FMapMode, 1);
    const int m = std::max(CreateDistanceMapFunction(FMap, FMap), 1);
    // A cell no shape reaches has no distance: it shows black, not as the brightest grey.
    for (int y = 0; y < FMap.Height(); ++y) {
        int32_t* cells = FMap.ScanLine(y);
        for (int x = 0; x < FMap.Width(); ++x)
            if (cells[x] == DistanceMarker) cells[x] = 0;
    }
    HeightMapToBitmap(FMap, Bitmap, FFactor / float(m));
}
