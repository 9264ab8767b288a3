/*
 * Keeps a TByteMap's size and its byte vector in step: SetSize reallocates only on a real size
 * change and zeroes the new bytes, while Assign and Swap move size and bytes together, so Count
 * always equals the vector's length.
 */
#include "ByteMap.h"

#include <algorithm>
#include <utility>

TByteMap::TByteMap(int width, int height)
{
    SetSize(width, height);
}

void TByteMap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A 5 x 0 request becomes 0 x 0, so every empty map has one shape for the defaulted operator==
    // and the old bytes are let go.
    if (width == 0 || height == 0) width = height = 0;
    if (width == FWidth && height == FHeight) return;
    std::vector<uint8_t> bits(size_t(width) * size_t(height), 0);
    FBits.swap(bits);
    FWidth = width;
    FHeight = height;
}

void TByteMap::Clear(uint8_t value)
{
    std::fill(FBits.begin(), FBits.end(), value);
}

void TByteMap::Assign(const TByteMap& source)
{
    if (&source == this) return;
    FBits = source.FBits;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
}

void TByteMap::Swap(TByteMap& other) noexcept
{
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    FBits.swap(other.FBits);
}
