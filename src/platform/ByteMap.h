#pragma once

// A map of one byte per cell (coverage, selection, a single channel), row after row with no padding.

#include <cstddef>
#include <cstdint>
#include <vector>

class TByteMap
{
public:
    TByteMap() = default;
    TByteMap(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    int Count() const { return FWidth * FHeight; }

    // A new size starts with every byte 0 (0 x 0 frees the bytes); the same size keeps the bytes.
    // A negative size is taken as 0.
    void SetSize(int width, int height);
    void Clear(uint8_t value);

    uint8_t Value(int x, int y) const { return FBits[size_t(y) * FWidth + x]; }
    void SetValue(int x, int y, uint8_t value) { FBits[size_t(y) * FWidth + x] = value; }
    uint8_t* ScanLine(int y) { return FBits.data() + size_t(y) * FWidth; }
    const uint8_t* ScanLine(int y) const { return FBits.data() + size_t(y) * FWidth; }
    uint8_t* Bits() { return FBits.data(); }
    const uint8_t* Bits() const { return FBits.data(); }

    // Size and bytes of Source.
    void Assign(const TByteMap& source);
    void Swap(TByteMap& other) noexcept;

    bool operator==(const TByteMap& other) const = default;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FBits;
};
