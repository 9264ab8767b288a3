/*
 * Implements the layer blend modes as 8-bit formulas and composites each result over the backdrop
 * with source-over alpha. Channel modes mix each colour byte on its own; whole-pixel modes (darker
 * or lighter colour, the four HSL modes, the alpha modes) build one mixed colour per pair of
 * pixels. Each blender class answers Blend for one pixel and GetBlendFunc for a combine event made
 * of a per-pixel function, the blender as its self pointer and, except for the base class, a row
 * function. The row functions work on blocks of 16-bit planes so that many pixels are mixed at
 * once. koBitmapEditorBlend_Initialize registers one instance of each mode with the blend service
 * under a group and an order, only once until Finalize.
 */
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "pixels/koGraphics32Color.h"
#include "platform/PixelCombine.h"

#include <algorithm>
#include <cstdlib>

namespace {

// F's alpha scaled by M's low byte, B's by its second byte; a byte of 255 leaves the alpha alone.
inline void ScaleAlphas(TColor32 F, TColor32 B, TColor32 M, uint32_t& FA, uint32_t& BA)
{
    FA = F >> 24;
    const uint32_t fm = M & 0xFF;
    // Example: FA = 200 and a mask byte of 128 give Div255(25600), about 100, so a half-strength
    // mask halves the foreground's alpha.
    if (fm != 255) FA = Div255(FA * fm);
    BA = B >> 24;
    // The mask's second byte scales the backdrop, so one mask value can weaken either side
    // separately.
    const uint32_t bm = (M >> 8) & 0xFF;
    if (bm != 255) BA = Div255(BA * bm);
}

// Separable blend with source-over alpha. Mixer(f, b, shift) gives the mixed value of the channel at
// shift. Every Div255 argument stays within 255 * 255.
template <class TMixer>
inline TColor32 Composite(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA, TMixer Mixer)
{
    // Exact shortcuts for an opaque backdrop, the common case when flattening: the result is opaque,
    // the mixed value stands for itself (div255(255 * m) = m) and the foreground's share is its alpha.
    if (BA == 255) {
        // An opaque backdrop makes the result alpha FA + (255 - FA) = 255, so the alpha byte is
        // fixed before the loop.
        TColor32 result = 0xFF000000u;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const uint32_t f = (FColor >> shift) & 0xFF;
            const uint32_t b = (BColor >> shift) & 0xFF;
            const uint32_t m = Mixer(f, b, shift);
            // With FA = 0 this gives Div255(255 * b) = b and the backdrop is unchanged; with FA =
            // 255 the mixed value replaces it.
            result |= (FA == 255 ? m : Div255(m * FA + (255 - FA) * b)) << shift;
        }
        return result;
    }
    // The union of both alphas. Example: FA = 128 and BA = 128 give 128 + Div255(127 * 128), about
    // 192.
    const uint32_t ra = FA + Div255((255 - FA) * BA);
    // Both sides transparent: the result is a zero pixel, which also keeps ra out of the division
    // below.
    if (ra == 0) return 0;
    // Exact shortcut: with an opaque result the foreground's share is its alpha.
    const uint32_t w = ra == 255 ? FA : FA * 255 / ra;
    TColor32 result = ra << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const uint32_t f = (FColor >> shift) & 0xFF;
        const uint32_t b = (BColor >> shift) & 0xFF;
        const uint32_t m = Mixer(f, b, shift);
        // Where the backdrop is transparent the plain foreground shows, where it is opaque the
        // mixed value does; BA = 0 gives t = f.
        const uint32_t t = Div255((255 - BA) * f + BA * m);
        // The result channel lies between t and the backdrop by the weight w.
        result |= Div255(t * w + (255 - w) * b) << shift;
    }
    return result;
}

// For modes that compute the whole mixed colour beforehand: the mixer ignores f and b and reads
// the byte of Mix at the same shift.
inline TColor32 Mixed(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA, TColor32 Mix)
{
    return Composite(FColor, FA, BColor, BA, [Mix](uint32_t, uint32_t, int shift) { return (Mix >> shift) & 0xFF; });
}

using TChannelMix = uint16_t (*)(uint16_t f, uint16_t b);
using TPixelMix = TColor32 (*)(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA);

// The alpha bytes are stripped before compositing so the mixers only ever see colour bytes.
template <TChannelMix Mix>
inline TColor32 BlendChannels(TColor32 F, TColor32 B, TColor32 M)
{
    uint32_t fa, ba;
    ScaleAlphas(F, B, M, fa, ba);
    return Composite(F & 0xFFFFFF, fa, B & 0xFFFFFF, ba,
                     [](uint32_t f, uint32_t b, int) { return uint32_t(Mix(uint16_t(f), uint16_t(b))); });
}

// Has the signature of the combine event's pixel function; the self pointer is ignored because the
// formula is fixed at compile time.
template <TChannelMix Mix>
void CombineChannels(const void*, TColor32 F, TColor32& B, TColor32 M)
{
    B = BlendChannels<Mix>(F, B, M);
}

template <TPixelMix Pixel>
inline TColor32 BlendPixels(TColor32 F, TColor32 B, TColor32 M)
{
    uint32_t fa, ba;
    ScaleAlphas(F, B, M, fa, ba);
    return Pixel(F & 0xFFFFFF, fa, B & 0xFFFFFF, ba);
}

template <TPixelMix Pixel>
void CombinePixels(const void*, TColor32 F, TColor32& B, TColor32 M)
{
    B = BlendPixels<Pixel>(F, B, M);
}

// Used by the base class's combine event so that a blender overriding only Blend, BlendPixel or
// BlendChannel is still reached through its virtual Blend.
void CombineVirtual(const void* Self, TColor32 F, TColor32& B, TColor32 M)
{
    static_cast<const TBitmapEditorBlender*>(Self)->Blend(F, B, M);
}

// --- channel formulas (f foreground, b backdrop, both 0..255) ---

// Channel values, their products and sums of two products all fit 16 bits; the formulas keep every
// step there so that the compiler mixes eight channels at a time.
using T16 = uint16_t;

// Every argument here is at most 255 * 255 = 65025, which fits 16 bits.
inline T16 Div255S(T16 x)
{
    return T16(Div255(x));
}

// Picks without a branch: the split modes take their halves unpredictably on real pictures.
using PixelRow::Select;

// Returning b makes an opaque backdrop stay as it is, while the foreground shows where the
// backdrop is transparent (t = f when BA = 0): the foreground goes underneath.
inline T16 MixUnder(T16, T16 b) { return b; }
inline T16 MixDarken(T16 f, T16 b) { return std::min(f, b); }
inline T16 MixMultiply(T16 f, T16 b) { return Div255S(T16(f * b)); }

inline T16 MixColorBurn(T16 f, T16 b)
{
    // f = 0 would divide by zero. Example: f = 128, b = 200 give v = 55 * 255 / 128 = 109 and a
    // result of 146.
    if (f == 0) return 0;
    const uint32_t v = (255u - b) * 255u / f;
    return T16(v > 255 ? 0 : 255 - v);
}

inline T16 MixLinearBurn(T16 f, T16 b)
{
    const T16 sum = T16(f + b);
    // The sum reaches 510, which T16 holds; below 255 the result clamps to 0.
    return sum < 255 ? T16(0) : T16(sum - 255);
}

inline T16 MixLighten(T16 f, T16 b) { return std::max(f, b); }
// 255 minus the product of the inverted channels, so white on either side gives white.
inline T16 MixScreen(T16 f, T16 b) { return T16(255 - Div255S(T16((255 - f) * (255 - b)))); }

inline T16 MixColorDodge(T16 f, T16 b)
{
    // f = 255 would divide by zero. Example: f = 128, b = 100 give 25500 / 127 = 200.
    if (f == 255) return 255;
    return T16(std::min<uint32_t>(255, b * 255u / (255u - f)));
}

inline T16 MixLinearDodge(T16 f, T16 b) { return std::min(T16(255), T16(f + b)); }

inline T16 MixOverlay(T16 f, T16 b)
{
    // Shifting by 7 stands for doubling and dividing by 255; the + 127 rounds. Example: b = 64, f
    // = 200 give 12927 >> 7 = 100. Both halves are computed and b picks one.
    const T16 low = T16(T16(b * f + 127) >> 7);
    const T16 high = T16(255 - (T16((255 - b) * (255 - f) + 127) >> 7));
    return b < 128 ? low : high;
}

inline T16 MixSoftLight(T16 f, T16 b)
{
    const T16 p = Div255S(T16(f * b));
    const T16 s = T16(255 - Div255S(T16((255 - f) * (255 - b))));
    // s >= p for all bytes, so the difference is never negative.
    return T16(p + Div255S(T16(b * T16(s - p))));
}

inline T16 MixHardLight(T16 f, T16 b)
{
    // Overlay with the roles swapped: f, not b, picks the half.
    const T16 low = T16(T16(f * b + 127) >> 7);
    const T16 high = T16(255 - (T16((255 - f) * (255 - b) + 127) >> 7));
    return f < 128 ? low : high;
}

inline T16 MixVividLight(T16 f, T16 b)
{
    // f = 0 would make the divisor 2f zero; f = 255 answers 255 whatever b is.
    if (f == 0) return 0;
    if (f == 255) return 255;
    // The lower half burns with 2f and the upper half dodges with 2(f - 128).
    if (f < 128) {
        const uint32_t v = (255u - b) * 256u / (2u * f);
        return T16(v > 255 ? 0 : 255 - v);
    }
    return T16(std::min<uint32_t>(255, b * 256u / (255u - 2u * (f - 128u))));
}

inline T16 MixLinearLight(T16 f, T16 b)
{
    // The upper half also covers f = 128, where it gives b.
    const int low = std::max(0, 2 * f + b - 255);
    // Example: f = 200, b = 100 give 2 * 72 + 100 = 244. For f below 128 this half can be
    // negative, but Select then discards it.
    const int high = std::min(255, 2 * (f - 128) + b);
    return T16(Select(f < 128, uint32_t(low), uint32_t(high)));
}

inline T16 MixPinLight(T16 f, T16 b)
{
    // Below 128 the foreground can only darken (min with 2f); above, only lighten (max with 2(f -
    // 128)).
    const int low = std::min(int(b), 2 * f);
    const int high = std::max(int(b), 2 * (f - 128));
    return T16(Select(f < 128, uint32_t(low), uint32_t(high)));
}

// Vivid Light pushed to 0 or 255 at its midpoint.
inline T16 MixHardMix(T16 f, T16 b) { return MixVividLight(f, b) < 128 ? 0 : 255; }
inline T16 MixDifference(T16 f, T16 b) { return f > b ? T16(f - b) : T16(b - f); }
// f + b less twice their product over 255, with >> 7 again standing for doubling and dividing.
// Example: f = 255, b = 0 give 255.
inline T16 MixExclusion(T16 f, T16 b) { return T16(f + b - (T16(f * b + 127) >> 7)); }
// Difference inverted: equal channels give white.
inline T16 MixNegation(T16 f, T16 b) { return T16(255 - MixDifference(f, b)); }

// --- whole-pixel formulas ---

TColor32 PixelDarkerColor(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    // Ties keep the foreground's colour.
    const TColor32 mix = Lightness(BColor) < Lightness(FColor) ? BColor : FColor;
    return Mixed(FColor, FA, BColor, BA, mix);
}

TColor32 PixelLighterColor(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    const TColor32 mix = Lightness(BColor) > Lightness(FColor) ? BColor : FColor;
    return Mixed(FColor, FA, BColor, BA, mix);
}

// HSL as bytes, as RGBtoHSL writes them.
struct THsl
{
    uint8_t H, S, L;
};

inline THsl ToHsl(TColor32 color)
{
    THsl hsl;
    RGBtoHSL(color, hsl.H, hsl.S, hsl.L);
    return hsl;
}

TColor32 PixelHue(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    // Each HSL mode builds its mixed colour from the foreground's hue and the backdrop's
    // saturation and lightness, or another mix of the two; only the hue's source differs between
    // this function and PixelColor.
    const THsl f = ToHsl(FColor), b = ToHsl(BColor);
    return Mixed(FColor, FA, BColor, BA, HSLtoRGB(f.H, b.S, b.L));
}

TColor32 PixelSaturation(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    const THsl f = ToHsl(FColor), b = ToHsl(BColor);
    return Mixed(FColor, FA, BColor, BA, HSLtoRGB(b.H, f.S, b.L));
}

TColor32 PixelColor(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    const THsl f = ToHsl(FColor), b = ToHsl(BColor);
    return Mixed(FColor, FA, BColor, BA, HSLtoRGB(f.H, f.S, b.L));
}

TColor32 PixelLuminosity(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    const THsl f = ToHsl(FColor), b = ToHsl(BColor);
    return Mixed(FColor, FA, BColor, BA, HSLtoRGB(b.H, b.S, f.L));
}

TColor32 PixelClear(TColor32, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    // The foreground's alpha erases: FA = 255 leaves alpha 0, FA = 0 keeps BA; the backdrop's
    // colour bytes stay.
    return Div255((255 - FA) * BA) << 24 | BColor;
}

TColor32 PixelMask(TColor32, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    // Keeps the backdrop only where the foreground is opaque; its alpha becomes the product of
    // both alphas.
    return Div255(BA * FA) << 24 | BColor;
}

TColor32 PixelAlpha(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    // Either side transparent gives a zero pixel.
    if (FA == 0 || BA == 0) return 0;
    // The foreground's grey becomes the result alpha. Example: channels 30, 60 and 90 give 60,
    // then scaled by both alphas when either is below 255.
    uint32_t g = (((FColor >> 16) & 0xFF) + ((FColor >> 8) & 0xFF) + (FColor & 0xFF)) / 3;
    if (FA != 255 || BA != 255) g = Div255(Div255(g * FA) * BA);
    return g << 24 | BColor;
}

// --- rows ---

// Composite for a whole row, block by block: Prepare(Block, Src, Dst, N) readies what MixAt(Block, c,
// i) needs to give the mixed value of channel c of pixel i. Over an opaque backdrop this gives the
// same values as Composite's shortcuts.
template <class TPrepare, class TMixAt>
inline void CompositeRow(const TColor32* Src, TColor32* Dst, int Count, TColor32 M, TPrepare Prepare, TMixAt MixAt)
{
    using namespace PixelRow;
    TBlock block;
    for (int start = 0; start < Count; start += BlockSize) {
        // The last block is shorter when Count is not a multiple of BlockSize.
        const int n = std::min(BlockSize, Count - start);
        LoadBlock(block, Src + start, Dst + start, n, M);
        // Runs after LoadBlock because the HSL and whole-pixel modes read the loaded planes or
        // pixels here.
        Prepare(block, Src + start, Dst + start, n);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i) {
                const uint16_t m = MixAt(block, c, i);
                const uint16_t ba = block.BA[i], w = block.W[i];
                // Same formula as Composite's t; both products stay within 255 * 255, so uint16_t
                // holds them.
                const uint16_t t = Div255(uint16_t((255 - ba) * block.F[c][i] + ba * m));
                // The result overwrites F[c][i] after MixAt has read it for this channel, and
                // StoreBlock writes the block back to Dst.
                block.F[c][i] = Div255(uint16_t(t * w + (255 - w) * block.B[c][i]));
            }
        StoreBlock(block, Dst + start, n);
    }
}

template <TChannelMix Mix>
void CombineChannelsRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    // Channel modes need nothing prepared: MixAt reads both planes directly.
    CompositeRow(
        Src, Dst, Count, M, [](PixelRow::TBlock&, const TColor32*, const TColor32*, int) {},
        [](const PixelRow::TBlock& K, int c, int i) { return uint16_t(Mix(K.F[c][i], K.B[c][i])); });
}

// For the modes that mix whole pixels: the mixed colour of each pair, split into the Mix planes.
template <class TPixelMixer>
inline void CompositePixelRow(const TColor32* Src, TColor32* Dst, int Count, TColor32 M, TPixelMixer Mixer)
{
    CompositeRow(
        Src, Dst, Count, M,
        [Mixer](PixelRow::TBlock& K, const TColor32* F, const TColor32* B, int N) {
            // F and B here are whole pixels with their alpha bytes, so the mixer must strip them
            // itself.
            for (int i = 0; i < N; ++i) {
                const TColor32 mix = Mixer(F[i], B[i]);
                // Plane 0 takes the low byte and plane 2 the byte at shift 16, the order
                // CompositeRow's channel index follows.
                K.Mix[0][i] = uint16_t(mix & 0xFF);
                K.Mix[1][i] = uint16_t((mix >> 8) & 0xFF);
                K.Mix[2][i] = uint16_t((mix >> 16) & 0xFF);
            }
        },
        [](const PixelRow::TBlock& K, int c, int i) { return K.Mix[c][i]; });
}

// The pieces of RGBtoHSL and HSLtoRGB the HSL modes need, plane by plane, without branches or integer
// division and with the same results: a mode takes some of its pieces from each pixel. Channel planes
// come red, green, blue.
using TPlane = T16[PixelRow::BlockSize];

// Hue on a 0..255 circle with sextants 85 apart: base 0 when red is the largest, 85 for green and
// 170 for blue.
void HuePlane(const T16* R, const T16* G, const T16* B, T16* H, int N)
{
    for (int i = 0; i < N; ++i) {
        const T16 r = R[i], g = G[i], b = B[i];
        const T16 mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
        // Ties go to red first, then green, so r = g = 200 takes the red branch.
        const bool redMax = r == mx, greenMax = !redMax & (g == mx);
        const int16_t num = int16_t(redMax ? g - b : greenMax ? b - r : r - g);
        const int16_t base = int16_t(redMax ? 0 : greenMax ? 85 : 170);
        const T16 range = T16(mx - mn);
        // RGBtoHSL divides by (mx - mn) * 255 * 6 after multiplying by 255 * 255; one 255 cancels and
        // the truncated quotient stays the same (see PixelRow::Quotient, here with a sign).
        const int16_t quotient = int16_t(float(num * 255) / float(6 * range + (range == 0)));
        int16_t hue = int16_t(quotient + base);
        hue = int16_t(hue < 0 ? hue + 510 : hue);
        // A grey has no hue; the + 1 in the divisor only keeps its division finite.
        H[i] = range == 0 ? T16(0) : T16(hue & 255);
    }
}

void SaturationPlane(const T16* R, const T16* G, const T16* B, T16* S, int N)
{
    for (int i = 0; i < N; ++i) {
        const T16 r = R[i], g = G[i], b = B[i];
        const T16 mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
        const T16 sum = T16(mx + mn);
        // Light colours divide by the distance to white instead of the sum. Example: 200, 100, 50
        // give sum 250, divisor 250 and 150 * 255 / 250 = 153.
        const T16 divisor = (sum >> 1) <= 127 ? sum : T16(510 - sum);
        // A grey has no spread, so its saturation is 0 whatever the divisor.
        S[i] = T16(PixelRow::Quotient(uint32_t((mx - mn) * 255), uint32_t(divisor + (divisor == 0))));
    }
}

void LightnessPlane(const T16* R, const T16* G, const T16* B, T16* L, int N)
{
    for (int i = 0; i < N; ++i) {
        const T16 r = R[i], g = G[i], b = B[i];
        // Lightness is the mean of the largest and smallest channel.
        L[i] = T16((std::max(r, std::max(g, b)) + std::min(r, std::min(g, b))) >> 1);
    }
}

// Select for 16-bit values: nested choices stay free of branches.
inline T16 Pick(bool Condition, T16 A, T16 B)
{
    // True gives an all-ones mask and so A; false gives B.
    const T16 mask = T16(0 - T16(Condition));
    return T16((A & mask) | (B & ~mask));
}

// HSLtoRGB into the Mix planes. Black needs no case of its own: v = 0 gives m = x = 0 and so a black
// pixel. v - m is at most 254, so x's product fits 16 bits.
void ColorPlanes(const T16* H, const T16* S, const T16* L, PixelRow::TBlock& K, int N)
{
    for (int i = 0; i < N; ++i) {
        const T16 h = H[i], s = S[i], l = L[i];
        // l * (s + 256) reaches 127 * 511 = 64897, which still fits 16 bits.
        const T16 v = l <= 127 ? T16(T16(l * (s + 256)) >> 8) : T16(l + s - Div255S(T16(l * s)));
        const T16 m = T16(2 * l - v);
        // h * 6 reaches 1530; its high byte is the sextant 0..5 and its low byte the position
        // inside it. Example: h = 100 gives 600, sextant 2, position 88.
        const T16 h6 = T16(h * 6);
        const T16 sextant = T16(h6 >> 8);
        const T16 x = T16(T16((h6 & 255) * T16(v - m)) >> 8);
        const T16 up = T16((m + x) & 0xFF), down = T16((v - x) & 0xFF);
        const T16 vb = T16(v & 0xFF), mb = T16(m & 0xFF);
        // Plane 2 is red: v in sextants 0 and 5, falling in 1, rising in 4, m in 2 and 3. Planes 1
        // and 0 follow the same wheel shifted by two sextants each.
        K.Mix[2][i] = Pick((sextant == 0) | (sextant >= 5), vb, Pick(sextant == 1, down, Pick(sextant == 4, up, mb)));
        K.Mix[1][i] = Pick(sextant == 0, up, Pick(sextant <= 2, vb, Pick(sextant == 3, down, mb)));
        K.Mix[0][i] = Pick(sextant <= 1, mb, Pick(sextant == 2, up, Pick(sextant <= 4, vb, down)));
    }
}

// The HSL modes: which pixel gives the hue, the saturation and the lightness.
enum THslSource { hsForeground, hsBackdrop };

template <THslSource Hue, THslSource Saturation, THslSource Lightness>
void HslRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositeRow(
        Src, Dst, Count, M,
        [](PixelRow::TBlock& K, const TColor32*, const TColor32*, int N) {
            // Returns the foreground's or the backdrop's channel planes, with red at index 2.
            const auto planes = [&K](THslSource Source) { return Source == hsForeground ? K.F : K.B; };
            // Scratch planes for one block; only the first N entries are filled and read.
            alignas(16) TPlane h, s, l;
            const auto* hue = planes(Hue);
            const auto* saturation = planes(Saturation);
            const auto* lightness = planes(Lightness);
            HuePlane(hue[2], hue[1], hue[0], h, N);
            SaturationPlane(saturation[2], saturation[1], saturation[0], s, N);
            LightnessPlane(lightness[2], lightness[1], lightness[0], l, N);
            ColorPlanes(h, s, l, K, N);
        },
        [](const PixelRow::TBlock& K, int c, int i) { return K.Mix[c][i]; });
}

void HueRow(const void* Self, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    // The template arguments name the source of hue, saturation and lightness, in that order;
    // these four functions only fix them.
    HslRow<hsForeground, hsBackdrop, hsBackdrop>(Self, Src, Dst, Count, M);
}

void SaturationRow(const void* Self, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    HslRow<hsBackdrop, hsForeground, hsBackdrop>(Self, Src, Dst, Count, M);
}

void ColorRow(const void* Self, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    HslRow<hsForeground, hsForeground, hsBackdrop>(Self, Src, Dst, Count, M);
}

void LuminosityRow(const void* Self, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    HslRow<hsBackdrop, hsBackdrop, hsForeground>(Self, Src, Dst, Count, M);
}

inline int HslLightness(TColor32 C)
{
    const int r = int((C >> 16) & 0xFF), g = int((C >> 8) & 0xFF), b = int(C & 0xFF);
    return (std::max(r, std::max(g, b)) + std::min(r, std::min(g, b))) >> 1;
}

void DarkerColorRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        // Alpha bytes are stripped so the chosen colour carries none into the Mix planes; ties
        // keep the foreground.
        const TColor32 f = F & 0xFFFFFF, b = B & 0xFFFFFF;
        return HslLightness(b) < HslLightness(f) ? b : f;
    });
}

void LighterColorRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        const TColor32 f = F & 0xFFFFFF, b = B & 0xFFFFFF;
        return HslLightness(b) > HslLightness(f) ? b : f;
    });
}

// The alpha-only modes are cheap per pixel; their rows only save the call.
template <TPixelMix Pixel>
void CombinePixelsRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    // No planes: each pixel goes through the same path as the single-pixel Blend.
    for (int i = 0; i < Count; ++i) Dst[i] = BlendPixels<Pixel>(Src[i], Dst[i], M);
}

// Set by Initialize after every mode is registered and cleared by Finalize.
bool Registered = false;

} // namespace

// --- base ---

QString TBitmapEditorBlender::GetID() const
{
    return GetName();
}

void TBitmapEditorBlender::Blend(TColor32 F, TColor32& B, TColor32 M) const
{
    uint32_t fa, ba;
    // The base class scales the alphas here so that overrides of BlendPixel receive them already
    // masked.
    ScaleAlphas(F, B, M, fa, ba);
    B = BlendPixel(F & 0xFFFFFF, uint8_t(fa), B & 0xFFFFFF, uint8_t(ba));
}

void TBitmapEditorBlender::GetBlendFunc(TPixelCombineEvent& Func) const
{
    // Only the pixel function and self are given; no row function is set, so rows go pixel by
    // pixel through the virtual Blend.
    Func = {&CombineVirtual, this};
}

TColor32 TBitmapEditorBlender::BlendPixel(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA) const
{
    // Composites with BlendChannel as the mixer, so a subclass overriding only BlendChannel gets
    // full alpha handling.
    return Composite(FColor, FA, BColor, BA,
                     [this](uint32_t f, uint32_t b, int) { return uint32_t(BlendChannel(uint8_t(f), uint8_t(b))); });
}

uint8_t TBitmapEditorBlender::BlendChannel(uint8_t, uint8_t) const
{
    // A mixed value of 0 for every channel unless a subclass overrides it.
    return 0;
}

TColor32 TBitmapEditorBlender::BlendMixed(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA, TColor32 Mix)
{
    // Lets subclasses composite a whole mixed colour they computed themselves.
    return Mixed(FColor, FA, BColor, BA, Mix);
}

// --- normal ---

QString TBitmapEditorBlenderNormal::GetID() const
{
    return QString();
}

QString TBitmapEditorBlenderNormal::GetName() const
{
    return QStringLiteral("Normal");
}

// Never called by the layers (they merge themselves when there is no blend function); answers the
// same pixels as that merge for anyone who calls it directly.
void TBitmapEditorBlenderNormal::Blend(TColor32 F, TColor32& B, TColor32 M) const
{
    MergePixel(F, B, M);
}

void TBitmapEditorBlenderNormal::GetBlendFunc(TPixelCombineEvent& Func) const
{
    Func = {};
}

uint8_t TBitmapEditorBlenderNormal::BlendChannel(uint8_t f, uint8_t) const
{
    // Returning f makes Composite a plain source-over.
    return f;
}

// --- the other modes ---

#define KO_DEFINE_NAMES(Class, ID, Name)                                                                \
    QString Class::GetID() const { return QStringLiteral(ID); }                                         \
    QString Class::GetName() const { return QStringLiteral(Name); }

// Defines ID, name, Blend, BlendChannel and GetBlendFunc for a channel formula; the event carries
// the per-pixel and the row function of the same Mix.
#define KO_DEFINE_CHANNEL_BLENDER(Class, Mix, ID, Name)                                                 \
    KO_DEFINE_NAMES(Class, ID, Name)                                                                    \
    void Class::Blend(TColor32 F, TColor32& B, TColor32 M) const { B = BlendChannels<Mix>(F, B, M); }   \
    void Class::GetBlendFunc(TPixelCombineEvent& Func) const                                            \
    {                                                                                                   \
        Func = {&CombineChannels<Mix>, this, &CombineChannelsRow<Mix>};                                 \
    }                                                                                                   \
    uint8_t Class::BlendChannel(uint8_t f, uint8_t b) const { return uint8_t(Mix(f, b)); }

// Whole-pixel modes override BlendPixel directly with their formula and give their own row
// function.
#define KO_DEFINE_PIXEL_BLENDER(Class, Pixel, Row, ID, Name)                                            \
    KO_DEFINE_NAMES(Class, ID, Name)                                                                    \
    void Class::Blend(TColor32 F, TColor32& B, TColor32 M) const { B = BlendPixels<Pixel>(F, B, M); }   \
    void Class::GetBlendFunc(TPixelCombineEvent& Func) const { Func = {&CombinePixels<Pixel>, this, Row}; }  \
    TColor32 Class::BlendPixel(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA) const          \
    {                                                                                                   \
        return Pixel(FColor, FA, BColor, BA);                                                           \
    }

// Arguments are class, formula, ID and display name; IDs differ from names in case or wording for
// some modes, so they must be matched as written.
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderUnder, MixUnder, "under", "Under")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderDarken, MixDarken, "Darken", "Darken")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderMultiply, MixMultiply, "multiply", "Multiply")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderColorBurn, MixColorBurn, "ColorBurn", "Color Burn")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderLinearBurn, MixLinearBurn, "LinearBurn", "Linear Burn")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderDarkerColor, PixelDarkerColor, &DarkerColorRow, "Darker", "Darker color")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderLighten, MixLighten, "Lighten", "Lighten")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderScreen, MixScreen, "screen", "Screen")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderColorDodge, MixColorDodge, "ColorDodge", "Color Dodge")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderLinearDodge, MixLinearDodge, "Add", "Linear Dodge (Add)")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderLighterColor, PixelLighterColor, &LighterColorRow, "Lighter",
                        "Lighter color")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderOverlay, MixOverlay, "Overlay", "Overlay")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderSoftLight, MixSoftLight, "SoftLight", "Soft Light")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderHardLight, MixHardLight, "HardLight", "Hard Light")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderVividLight, MixVividLight, "VividLight", "Vivid Light")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderLinearLight, MixLinearLight, "LinearLight", "Linear Light")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderPinLight, MixPinLight, "PinLight", "Pin Light")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderHardMix, MixHardMix, "HardMix", "Hard Mix")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderDifference, MixDifference, "Difference", "Difference")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderExclusion, MixExclusion, "Exclusion", "Exclusion")
KO_DEFINE_CHANNEL_BLENDER(TBitmapEditorBlenderNegation, MixNegation, "Negation", "Negation")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderHue, PixelHue, &HueRow, "Hue", "Hue")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderSaturation, PixelSaturation, &SaturationRow, "Saturation", "Saturation")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderColor, PixelColor, &ColorRow, "Color", "Color")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderLuminance, PixelLuminosity, &LuminosityRow, "Luminosity", "Luminosity")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderClear, PixelClear, &CombinePixelsRow<PixelClear>, "Clear", "Clear")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderMask, PixelMask, &CombinePixelsRow<PixelMask>, "mask", "Mask")
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderAlpha, PixelAlpha, &CombinePixelsRow<PixelAlpha>, "alpha", "Alpha")

#undef KO_DEFINE_NAMES
#undef KO_DEFINE_CHANNEL_BLENDER
#undef KO_DEFINE_PIXEL_BLENDER

void koBitmapEditorBlend_Initialize()
{
    // Calls after the first do nothing until Finalize clears the flag.
    if (Registered) return;
    koBitmapEditorAPI_Initialize();
    const std::shared_ptr<IBitmapEditorBlendService> service = BitmapEditorBlendService();
    // The group is converted with fromLatin1 and order places the mode within its group.
    const auto add = [&service](std::shared_ptr<IBitmapEditorBlender> blender, const char* group, int32_t order) {
        service->Register(blender, QString::fromLatin1(group), order);
    };
    // Normal and Under go in the group with no name; the other group names begin with numbers that
    // rise with their order of registration.
    add(std::make_shared<TBitmapEditorBlenderNormal>(), "", 0);
    add(std::make_shared<TBitmapEditorBlenderUnder>(), "", 1);
    add(std::make_shared<TBitmapEditorBlenderDarken>(), "10darken", 0);
    add(std::make_shared<TBitmapEditorBlenderMultiply>(), "10darken", 1);
    add(std::make_shared<TBitmapEditorBlenderColorBurn>(), "10darken", 2);
    add(std::make_shared<TBitmapEditorBlenderLinearBurn>(), "10darken", 3);
    add(std::make_shared<TBitmapEditorBlenderDarkerColor>(), "10darken", 4);
    add(std::make_shared<TBitmapEditorBlenderLighten>(), "20lighten", 0);
    add(std::make_shared<TBitmapEditorBlenderScreen>(), "20lighten", 1);
    add(std::make_shared<TBitmapEditorBlenderColorDodge>(), "20lighten", 2);
    add(std::make_shared<TBitmapEditorBlenderLinearDodge>(), "20lighten", 3);
    add(std::make_shared<TBitmapEditorBlenderLighterColor>(), "20lighten", 4);
    add(std::make_shared<TBitmapEditorBlenderOverlay>(), "30contrast", 0);
    add(std::make_shared<TBitmapEditorBlenderSoftLight>(), "30contrast", 1);
    add(std::make_shared<TBitmapEditorBlenderHardLight>(), "30contrast", 2);
    add(std::make_shared<TBitmapEditorBlenderVividLight>(), "30contrast", 3);
    add(std::make_shared<TBitmapEditorBlenderLinearLight>(), "30contrast", 4);
    add(std::make_shared<TBitmapEditorBlenderPinLight>(), "30contrast", 5);
    add(std::make_shared<TBitmapEditorBlenderHardMix>(), "30contrast", 6);
    add(std::make_shared<TBitmapEditorBlenderDifference>(), "40compare", 0);
    add(std::make_shared<TBitmapEditorBlenderExclusion>(), "40compare", 1);
    add(std::make_shared<TBitmapEditorBlenderNegation>(), "40compare", 2);
    add(std::make_shared<TBitmapEditorBlenderHue>(), "50composite", 0);
    add(std::make_shared<TBitmapEditorBlenderSaturation>(), "50composite", 1);
    add(std::make_shared<TBitmapEditorBlenderColor>(), "50composite", 2);
    add(std::make_shared<TBitmapEditorBlenderLuminance>(), "50composite", 3);
    add(std::make_shared<TBitmapEditorBlenderClear>(), "60alpha", 0);
    add(std::make_shared<TBitmapEditorBlenderMask>(), "60alpha", 1);
    add(std::make_shared<TBitmapEditorBlenderAlpha>(), "60alpha", 2);
    // Set only after the last Register call returns.
    Registered = true;
}

void koBitmapEditorBlend_Finalize()
{
    // Only clears the flag, so a later Initialize registers every mode again.
    Registered = false;
}
