#pragma once

// Distance maps: the distance of every transparent pixel from the nearest non-transparent one, shown as
// grey, by a two-pass 5-7-11 chamfer approximation of the Euclidean distance (5 per orthogonal step,
// 7 per diagonal step, 11 per knight's move).

#include "pixels/koGraphics32BumpMap.h"
#include "platform/Bitmap32.h"

#include <cstdint>

// A cell that no shape cell reaches.
constexpr int32_t DistanceMarker = 2147483647;

// Fills Dest with the distances of Source's zero cells from its non-zero cells (which become 0) and
// returns the largest distance, 0 when there is none; cells no shape reaches hold DistanceMarker. Dest
// takes Source's size; it may be Source itself.
using TCreateDistanceMapFunction = int (*)(const TIntegerMap& Source, TIntegerMap& Dest);

// The two-pass 5 x 5 chamfer: linear in the cells.
int ChamferDistanceMap(const TIntegerMap& Source, TIntegerMap& Dest);

class TDistanceMapBuilder {
public:
    TDistanceMapBuilder() = default;
    TDistanceMapBuilder(const TDistanceMapBuilder&) = delete;
    TDistanceMapBuilder& operator=(const TDistanceMapBuilder&) = delete;

    const TIntegerMap& Map() const { return FMap; }
    // Brightness scale of the output: the largest distance shows as Factor x 255.
    float Factor() const { return FFactor; }
    void SetFactor(float Value) { FFactor = Value; }
    THeightMap MapMode() const { return FMapMode; }
    void SetMapMode(THeightMap Value) { FMapMode = Value; }

    // Replaces Bitmap by the opaque grey distance map: shape pixels and pixels that no shape reaches
    // are black. ChamferDistanceMap when no function is given.
    void Execute(TBitmap32& Bitmap, TCreateDistanceMapFunction CreateDistanceMapFunction = nullptr);

private:
    TIntegerMap FMap;
    float FFactor = 1.0f;
    THeightMap FMapMode = hmAlpha;
};
