#pragma once

// Per-pixel combining of 32-bit straight-alpha pixels: the callback a layer's blend mode hands to the
// drawing code, and the ordinary "source over" merge used when a layer has no blend mode. Both work
// in the same integer arithmetic so that a layer without a mode and a mode that mixes nothing give
// the same pixels.

#include "Bitmap32.h"

#include <cassert>
#include <cstdint>

// x div 255 for products of two bytes. Exact for 0..65025; larger sums are a caller's fault. It is
// (x * 32897) >> 23, taken as the high half of a 16-bit product shifted by 7 more, which the compiler
// finds as one instruction on eight values at a time.
inline uint32_t Div255(uint32_t x)
{
    assert(x <= 65280);
    const uint16_t high = uint16_t((uint32_t(uint16_t(x)) * 32897u) >> 16);
    return uint32_t(high >> 7);
}

// A per-pixel combine callback: F is drawn onto B. M carries master alphas: its low byte scales F's
// alpha, its second byte B's alpha. Bound to an object like a method pointer, so a blend mode passes
// itself as Self; an empty event means "draw with MergePixel". Row, when set, combines a whole row
// with the same pixels as Func would, without a call per pixel.
struct TPixelCombineEvent {
    using TFunc = void (*)(const void* Self, TColor32 F, TColor32& B, TColor32 M);
    using TRowFunc = void (*)(const void* Self, const TColor32* F, TColor32* B, int Count, TColor32 M);
    TFunc Func = nullptr;
    const void* Self = nullptr;
    TRowFunc Row = nullptr;

    explicit operator bool() const { return Func != nullptr; }
    void operator()(TColor32 F, TColor32& B, TColor32 M) const { Func(Self, F, B, M); }
    bool operator==(const TPixelCombineEvent&) const = default;
};

// Straight-alpha "source over": F over B, F's alpha first scaled by M's low byte and B's alpha by M's
// second byte (each skipped when 255).
inline void MergePixel(TColor32 F, TColor32& B, TColor32 M = 0xFFFF)
{
    uint32_t fa = F >> 24;
    const uint32_t fm = M & 0xFF;
    if (fm != 255) fa = Div255(fa * fm);
    uint32_t ba = B >> 24;
    const uint32_t bm = (M >> 8) & 0xFF;
    if (bm != 255) ba = Div255(ba * bm);
    const uint32_t ra = fa + Div255((255 - fa) * ba);
    if (ra == 0) {
        B = 0;
        return;
    }
    const uint32_t w = (fa * 255) / ra;
    TColor32 result = ra << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t f = (F >> shift) & 0xFF;
        const uint32_t b = (B >> shift) & 0xFF;
        result |= Div255(f * w + (255 - w) * b) << shift;
    }
    B = result;
}

// Helpers of the row composites below. They give the same values as the per-pixel code without
// branches or integer division, and a row is split into blocks of 16-bit planes, so that the compiler
// runs eight channels at a time.
namespace PixelRow {

// N / D for N below 2^16 and D positive: a single-precision quotient is off by far less than the
// distance of any non-integral quotient to the next integer (at least 1 / N of it), so truncating it
// is exact.
inline uint32_t Quotient(uint32_t N, uint32_t D)
{
    return uint32_t(int32_t(float(int32_t(N)) / float(int32_t(D))));
}

inline uint32_t Select(bool Condition, uint32_t A, uint32_t B)
{
    const uint32_t mask = 0u - uint32_t(Condition);
    return (A & mask) | (B & ~mask);
}

constexpr int BlockSize = 128;

// Part of a row: the channels of both pixels (index 0 is blue, 2 red), the alphas after the master
// alphas, the result alpha and the foreground's share W of each channel. Mix is for a blend mode's
// mixed colour; the composite leaves its channels in F.
struct TBlock
{
    alignas(16) uint16_t F[3][BlockSize];
    alignas(16) uint16_t B[3][BlockSize];
    alignas(16) uint16_t Mix[3][BlockSize];
    alignas(16) uint16_t FA[BlockSize];
    alignas(16) uint16_t BA[BlockSize];
    alignas(16) uint16_t RA[BlockSize];
    alignas(16) uint16_t W[BlockSize];
};

// Scaling by a master alpha of 255 changes nothing (div255(255 * a) = a), so it needs no test.
inline void LoadBlock(TBlock& K, const TColor32* Src, const TColor32* Dst, int N, TColor32 M)
{
    const uint16_t fm = uint16_t(M & 0xFF), bm = uint16_t((M >> 8) & 0xFF);
    for (int i = 0; i < N; ++i) {
        const TColor32 F = Src[i], B = Dst[i];
        K.F[0][i] = uint16_t(F & 0xFF);
        K.F[1][i] = uint16_t((F >> 8) & 0xFF);
        K.F[2][i] = uint16_t((F >> 16) & 0xFF);
        K.B[0][i] = uint16_t(B & 0xFF);
        K.B[1][i] = uint16_t((B >> 8) & 0xFF);
        K.B[2][i] = uint16_t((B >> 16) & 0xFF);
        K.FA[i] = uint16_t(F >> 24);
        K.BA[i] = uint16_t(B >> 24);
    }
    for (int i = 0; i < N; ++i) {
        const uint16_t fa = Div255(uint16_t(K.FA[i] * fm)), ba = Div255(uint16_t(K.BA[i] * bm));
        K.FA[i] = fa;
        K.BA[i] = ba;
        K.RA[i] = uint16_t(fa + Div255(uint16_t((255 - fa) * ba)));
    }
    for (int i = 0; i < N; ++i) {
        const uint32_t ra = K.RA[i];
        K.W[i] = uint16_t(Quotient(K.FA[i] * 255u, ra | (ra == 0)));
    }
}

// Nothing over nothing is 0, whatever the colour bits were.
inline void StoreBlock(const TBlock& K, TColor32* Dst, int N)
{
    for (int i = 0; i < N; ++i) {
        const uint32_t ra = K.RA[i];
        const TColor32 pixel = ra << 24 | uint32_t(K.F[2][i]) << 16 | uint32_t(K.F[1][i]) << 8 | K.F[0][i];
        Dst[i] = Select(ra != 0, pixel, 0);
    }
}

} // namespace PixelRow

// Combines a row like MergePixel does each pixel.
inline void MergeLine(const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    using namespace PixelRow;
    TBlock block;
    for (int start = 0; start < Count; start += BlockSize) {
        const int n = Count - start < BlockSize ? Count - start : BlockSize;
        const TColor32* src = Src + start;
        TColor32* dst = Dst + start;
        // Whole blocks of an opaque or empty layer are common and have exact shortcuts: an opaque
        // pixel replaces the backdrop, an empty one leaves it (a backdrop without alpha becomes 0).
        TColor32 all = 0xFFFFFFFFu, any = 0;
        for (int i = 0; i < n; ++i) {
            all &= src[i];
            any |= src[i];
        }
        if ((M & 0xFF) == 0xFF && all >> 24 == 255) {
            for (int i = 0; i < n; ++i) dst[i] = src[i];
            continue;
        }
        if ((M & 0xFF00) == 0xFF00 && (any >> 24 == 0 || (M & 0xFF) == 0)) {
            for (int i = 0; i < n; ++i) dst[i] = dst[i] >> 24 == 0 ? 0 : dst[i];
            continue;
        }
        LoadBlock(block, src, dst, n, M);
        for (int i = 0; i < n; ++i) {
            const uint16_t w = block.W[i], rest = uint16_t(255 - w);
            block.F[0][i] = Div255(uint16_t(block.F[0][i] * w + rest * block.B[0][i]));
            block.F[1][i] = Div255(uint16_t(block.F[1][i] * w + rest * block.B[1][i]));
            block.F[2][i] = Div255(uint16_t(block.F[2][i] * w + rest * block.B[2][i]));
        }
        StoreBlock(block, dst, n);
    }
}

// Combines Count pixels of Src onto Dst with one master alpha word, by Combine or, when empty, by
// MergePixel.
inline void CombineLine(const TColor32* Src, TColor32* Dst, int Count, TColor32 M,
                        const TPixelCombineEvent& Combine)
{
    if (Combine.Row) {
        Combine.Row(Combine.Self, Src, Dst, Count, M);
    } else if (Combine) {
        for (int i = 0; i < Count; ++i) Combine(Src[i], Dst[i], M);
    } else {
        MergeLine(Src, Dst, Count, M);
    }
}
