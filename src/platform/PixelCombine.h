#pragma once

// Per-pixel combining of 32-bit straight-alpha pixels: the callback a layer's blend mode hands to the
// drawing code, and the ordinary "source over" merge used when a layer has no blend mode. Both work
// in the same integer arithmetic so that a layer without a mode and a mode that mixes nothing give
// the same pixels.

#include "Bitmap32.h"

#include <cassert>
#include <cstdint>

// x div 255 for products of two bytes. Exact for 0..65025; larger sums are a caller's fault.
inline uint32_t Div255(uint32_t x)
{
    assert(x <= 65280);
    return (x * 32897u) >> 23;
}

// A per-pixel combine callback: F is drawn onto B. M carries master alphas: its low byte scales F's
// alpha, its second byte B's alpha. Bound to an object like a method pointer, so a blend mode passes
// itself as Self; an empty event means "draw with MergePixel".
struct TPixelCombineEvent {
    using TFunc = void (*)(const void* Self, TColor32 F, TColor32& B, TColor32 M);
    TFunc Func = nullptr;
    const void* Self = nullptr;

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

// Combines Count pixels of Src onto Dst with one master alpha word, by Combine or, when empty, by
// MergePixel.
inline void CombineLine(const TColor32* Src, TColor32* Dst, int Count, TColor32 M,
                        const TPixelCombineEvent& Combine)
{
    if (Combine) {
        for (int i = 0; i < Count; ++i) Combine(Src[i], Dst[i], M);
    } else {
        for (int i = 0; i < Count; ++i) MergePixel(Src[i], Dst[i], M);
    }
}
