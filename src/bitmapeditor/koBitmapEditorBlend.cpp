#include "bitmapeditor/koBitmapEditorBlend.h"

#include "bitmapeditor/koGraphics32Color.h"
#include "platform/PixelCombine.h"

#include <algorithm>
#include <cstdlib>

namespace {

// F's alpha scaled by M's low byte, B's by its second byte; a byte of 255 leaves the alpha alone.
inline void ScaleAlphas(TColor32 F, TColor32 B, TColor32 M, uint32_t& FA, uint32_t& BA)
{
    FA = F >> 24;
    const uint32_t fm = M & 0xFF;
    if (fm != 255) FA = Div255(FA * fm);
    BA = B >> 24;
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
        TColor32 result = 0xFF000000u;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const uint32_t f = (FColor >> shift) & 0xFF;
            const uint32_t b = (BColor >> shift) & 0xFF;
            const uint32_t m = Mixer(f, b, shift);
            result |= (FA == 255 ? m : Div255(m * FA + (255 - FA) * b)) << shift;
        }
        return result;
    }
    const uint32_t ra = FA + Div255((255 - FA) * BA);
    if (ra == 0) return 0;
    // Exact shortcut: with an opaque result the foreground's share is its alpha.
    const uint32_t w = ra == 255 ? FA : FA * 255 / ra;
    TColor32 result = ra << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const uint32_t f = (FColor >> shift) & 0xFF;
        const uint32_t b = (BColor >> shift) & 0xFF;
        const uint32_t m = Mixer(f, b, shift);
        const uint32_t t = Div255((255 - BA) * f + BA * m);
        result |= Div255(t * w + (255 - w) * b) << shift;
    }
    return result;
}

inline TColor32 Mixed(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA, TColor32 Mix)
{
    return Composite(FColor, FA, BColor, BA, [Mix](uint32_t, uint32_t, int shift) { return (Mix >> shift) & 0xFF; });
}

using TChannelMix = uint32_t (*)(uint32_t f, uint32_t b);
using TPixelMix = TColor32 (*)(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA);

template <TChannelMix Mix>
inline TColor32 BlendChannels(TColor32 F, TColor32 B, TColor32 M)
{
    uint32_t fa, ba;
    ScaleAlphas(F, B, M, fa, ba);
    return Composite(F & 0xFFFFFF, fa, B & 0xFFFFFF, ba, [](uint32_t f, uint32_t b, int) { return Mix(f, b); });
}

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

void CombineVirtual(const void* Self, TColor32 F, TColor32& B, TColor32 M)
{
    static_cast<const TBitmapEditorBlender*>(Self)->Blend(F, B, M);
}

// --- channel formulas (f foreground, b backdrop, both 0..255) ---

inline uint32_t MixUnder(uint32_t, uint32_t b) { return b; }
inline uint32_t MixDarken(uint32_t f, uint32_t b) { return std::min(f, b); }
inline uint32_t MixMultiply(uint32_t f, uint32_t b) { return Div255(f * b); }

inline uint32_t MixColorBurn(uint32_t f, uint32_t b)
{
    if (f == 0) return 0;
    const uint32_t v = (255 - b) * 255 / f;
    return v > 255 ? 0 : 255 - v;
}

inline uint32_t MixLinearBurn(uint32_t f, uint32_t b) { return f + b < 255 ? 0 : f + b - 255; }
inline uint32_t MixLighten(uint32_t f, uint32_t b) { return std::max(f, b); }
inline uint32_t MixScreen(uint32_t f, uint32_t b) { return 255 - Div255((255 - f) * (255 - b)); }

inline uint32_t MixColorDodge(uint32_t f, uint32_t b)
{
    if (f == 255) return 255;
    return std::min<uint32_t>(255, b * 255 / (255 - f));
}

inline uint32_t MixLinearDodge(uint32_t f, uint32_t b) { return std::min<uint32_t>(255, f + b); }

// Picks without a branch: the split modes take their halves unpredictably on real pictures.
using PixelRow::Select;

inline uint32_t MixOverlay(uint32_t f, uint32_t b)
{
    const uint32_t low = (b * f + 127) >> 7;
    const uint32_t high = 255 - (((255 - b) * (255 - f) + 127) >> 7);
    return Select(b < 128, low, high);
}

inline uint32_t MixSoftLight(uint32_t f, uint32_t b)
{
    const uint32_t p = Div255(f * b);
    const uint32_t s = 255 - Div255((255 - f) * (255 - b));
    // s >= p for all bytes, so the difference is never negative.
    return p + Div255(b * (s - p));
}

inline uint32_t MixHardLight(uint32_t f, uint32_t b)
{
    const uint32_t low = (f * b + 127) >> 7;
    const uint32_t high = 255 - (((255 - f) * (255 - b) + 127) >> 7);
    return Select(f < 128, low, high);
}

inline uint32_t MixVividLight(uint32_t f, uint32_t b)
{
    if (f == 0) return 0;
    if (f == 255) return 255;
    if (f < 128) {
        const uint32_t v = (255 - b) * 256 / (2 * f);
        return v > 255 ? 0 : 255 - v;
    }
    return std::min<uint32_t>(255, b * 256 / (255 - 2 * (f - 128)));
}

inline uint32_t MixLinearLight(uint32_t f, uint32_t b)
{
    // The upper half also covers f = 128, where it gives b.
    const int low = std::max(0, int(2 * f + b) - 255);
    const int high = std::min(255, 2 * (int(f) - 128) + int(b));
    return Select(f < 128, uint32_t(low), uint32_t(high));
}

inline uint32_t MixPinLight(uint32_t f, uint32_t b)
{
    const int low = std::min(int(b), 2 * int(f));
    const int high = std::max(int(b), 2 * (int(f) - 128));
    return Select(f < 128, uint32_t(low), uint32_t(high));
}

inline uint32_t MixHardMix(uint32_t f, uint32_t b) { return MixVividLight(f, b) < 128 ? 0 : 255; }
inline uint32_t MixDifference(uint32_t f, uint32_t b) { return f > b ? f - b : b - f; }
inline uint32_t MixExclusion(uint32_t f, uint32_t b) { return f + b - ((f * b + 127) >> 7); }
inline uint32_t MixNegation(uint32_t f, uint32_t b) { return 255 - MixDifference(f, b); }

// --- whole-pixel formulas ---

TColor32 PixelDarkerColor(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    const TColor32 mix = Lightness(BColor) < Lightness(FColor) ? BColor : FColor;
    return Mixed(FColor, FA, BColor, BA, mix);
}

TColor32 PixelLighterColor(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    const TColor32 mix = Lightness(BColor) > Lightness(FColor) ? BColor : FColor;
    return Mixed(FColor, FA, BColor, BA, mix);
}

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
    return Div255((255 - FA) * BA) << 24 | BColor;
}

TColor32 PixelMask(TColor32, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    return Div255(BA * FA) << 24 | BColor;
}

TColor32 PixelAlpha(TColor32 FColor, uint32_t FA, TColor32 BColor, uint32_t BA)
{
    if (FA == 0 || BA == 0) return 0;
    uint32_t g = (((FColor >> 16) & 0xFF) + ((FColor >> 8) & 0xFF) + (FColor & 0xFF)) / 3;
    if (FA != 255 || BA != 255) g = Div255(Div255(g * FA) * BA);
    return g << 24 | BColor;
}

// --- rows ---

// Composite for a whole row, block by block: Mixer(Block, Src, Dst, N) fills the block's Mix planes
// with the mode's mixed colour. Over an opaque backdrop this gives the same values as Composite's
// shortcuts.
template <class TMixer>
inline void CompositeRow(const TColor32* Src, TColor32* Dst, int Count, TColor32 M, TMixer Mixer)
{
    using namespace PixelRow;
    TBlock block;
    for (int start = 0; start < Count; start += BlockSize) {
        const int n = std::min(BlockSize, Count - start);
        LoadBlock(block, Src + start, Dst + start, n, M);
        Mixer(block, Src + start, Dst + start, n);
        for (int c = 0; c < 3; ++c) {
            uint16_t* f = block.F[c];
            const uint16_t* b = block.B[c];
            const uint16_t* m = block.Mix[c];
            for (int i = 0; i < n; ++i) {
                const uint16_t ba = block.BA[i], w = block.W[i];
                const uint16_t t = Div255(uint16_t((255 - ba) * f[i] + ba * m[i]));
                f[i] = Div255(uint16_t(t * w + (255 - w) * b[i]));
            }
        }
        StoreBlock(block, Dst + start, n);
    }
}

template <TChannelMix Mix>
void CombineChannelsRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositeRow(Src, Dst, Count, M, [](PixelRow::TBlock& K, const TColor32*, const TColor32*, int N) {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < N; ++i) K.Mix[c][i] = uint16_t(Mix(K.F[c][i], K.B[c][i]));
    });
}

// For the modes that mix whole pixels: the mixed colour of each pair, split into the Mix planes.
template <class TPixelMixer>
inline void CompositePixelRow(const TColor32* Src, TColor32* Dst, int Count, TColor32 M, TPixelMixer Mixer)
{
    CompositeRow(Src, Dst, Count, M, [Mixer](PixelRow::TBlock& K, const TColor32* F, const TColor32* B, int N) {
        for (int i = 0; i < N; ++i) {
            const TColor32 mix = Mixer(F[i], B[i]);
            for (int c = 0; c < 3; ++c) K.Mix[c][i] = uint16_t((mix >> (8 * c)) & 0xFF);
        }
    });
}

// The pieces of RGBtoHSL and HSLtoRGB the HSL modes need, without branches or integer division and
// with the same results: a mode takes some of its pieces from each pixel.
struct TRgb
{
    int r, g, b, mx, mn;
};

inline TRgb SplitRgb(TColor32 C)
{
    TRgb p;
    p.r = int((C >> 16) & 0xFF);
    p.g = int((C >> 8) & 0xFF);
    p.b = int(C & 0xFF);
    p.mx = std::max(p.r, std::max(p.g, p.b));
    p.mn = std::min(p.r, std::min(p.g, p.b));
    return p;
}

inline int SelectInt(bool Condition, int A, int B)
{
    return int(Select(Condition, uint32_t(A), uint32_t(B)));
}

// N / D truncated toward zero for |N| below 2^16 and D positive (see PixelRow::Quotient).
inline int SignedQuotient(int N, int D)
{
    return int(float(N) / float(D));
}

inline int HslHue(const TRgb& p)
{
    // RGBtoHSL divides by (mx - mn) * 255 * 6 after multiplying by 255 * 255; one 255 cancels and the
    // truncated quotient stays the same.
    const bool redMax = p.r == p.mx, greenMax = !redMax & (p.g == p.mx);
    const int num = SelectInt(redMax, p.g - p.b, SelectInt(greenMax, p.b - p.r, p.r - p.g));
    const int base = SelectInt(redMax, 0, SelectInt(greenMax, 85, 170));
    const int range = p.mx - p.mn;
    int hue = SignedQuotient(num * 255, 6 * range + (range == 0)) + base;
    hue += SelectInt(hue < 0, 510, 0);
    return SelectInt(range == 0, 0, hue & 255);
}

inline int HslLightness(const TRgb& p)
{
    return (p.mx + p.mn) >> 1;
}

inline int HslSaturation(const TRgb& p)
{
    const int sum = p.mx + p.mn;
    const int divisor = SelectInt(HslLightness(p) <= 127, sum, 510 - sum);
    // A grey has no spread, so its saturation is 0 whatever the divisor.
    return int(PixelRow::Quotient(uint32_t((p.mx - p.mn) * 255), uint32_t(divisor + (divisor == 0))));
}

inline TColor32 HslColor(int h, int s, int l)
{
    // Black needs no case of its own: v = 0 gives m = x = 0 and so a black pixel.
    const int v = SelectInt(l <= 127, (l * (s + 256)) >> 8, l + s - int(Div255(uint16_t(l * s))));
    const int m = 2 * l - v;
    const int h6 = h * 6;
    const int sextant = h6 >> 8;
    const int x = ((h6 & 255) * (v - m)) >> 8;
    const int up = (m + x) & 0xFF, down = (v - x) & 0xFF;
    const int vb = v & 0xFF, mb = m & 0xFF;
    const int r = SelectInt((sextant == 0) | (sextant >= 5), vb,
                            SelectInt(sextant == 1, down, SelectInt(sextant == 4, up, mb)));
    const int g = SelectInt(sextant == 0, up, SelectInt(sextant <= 2, vb, SelectInt(sextant == 3, down, mb)));
    const int b = SelectInt(sextant <= 1, mb, SelectInt(sextant == 2, up, SelectInt(sextant <= 4, vb, down)));
    return TColor32(r << 16 | g << 8 | b);
}

void HueRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        const TRgb f = SplitRgb(F), b = SplitRgb(B);
        return HslColor(HslHue(f), HslSaturation(b), HslLightness(b));
    });
}

void SaturationRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        const TRgb f = SplitRgb(F), b = SplitRgb(B);
        return HslColor(HslHue(b), HslSaturation(f), HslLightness(b));
    });
}

void ColorRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        const TRgb f = SplitRgb(F), b = SplitRgb(B);
        return HslColor(HslHue(f), HslSaturation(f), HslLightness(b));
    });
}

void LuminosityRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        const TRgb f = SplitRgb(F), b = SplitRgb(B);
        return HslColor(HslHue(b), HslSaturation(b), HslLightness(f));
    });
}

void DarkerColorRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        const TColor32 f = F & 0xFFFFFF, b = B & 0xFFFFFF;
        return HslLightness(SplitRgb(b)) < HslLightness(SplitRgb(f)) ? b : f;
    });
}

void LighterColorRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    CompositePixelRow(Src, Dst, Count, M, [](TColor32 F, TColor32 B) {
        const TColor32 f = F & 0xFFFFFF, b = B & 0xFFFFFF;
        return HslLightness(SplitRgb(b)) > HslLightness(SplitRgb(f)) ? b : f;
    });
}

// The alpha-only modes are cheap per pixel; their rows only save the call.
template <TPixelMix Pixel>
void CombinePixelsRow(const void*, const TColor32* Src, TColor32* Dst, int Count, TColor32 M)
{
    for (int i = 0; i < Count; ++i) Dst[i] = BlendPixels<Pixel>(Src[i], Dst[i], M);
}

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
    ScaleAlphas(F, B, M, fa, ba);
    B = BlendPixel(F & 0xFFFFFF, uint8_t(fa), B & 0xFFFFFF, uint8_t(ba));
}

void TBitmapEditorBlender::GetBlendFunc(TPixelCombineEvent& Func) const
{
    Func = {&CombineVirtual, this};
}

TColor32 TBitmapEditorBlender::BlendPixel(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA) const
{
    return Composite(FColor, FA, BColor, BA,
                     [this](uint32_t f, uint32_t b, int) { return uint32_t(BlendChannel(uint8_t(f), uint8_t(b))); });
}

uint8_t TBitmapEditorBlender::BlendChannel(uint8_t, uint8_t) const
{
    return 0;
}

TColor32 TBitmapEditorBlender::BlendMixed(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA, TColor32 Mix)
{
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
    return f;
}

// --- the other modes ---

#define KO_DEFINE_NAMES(Class, ID, Name)                                                                \
    QString Class::GetID() const { return QStringLiteral(ID); }                                         \
    QString Class::GetName() const { return QStringLiteral(Name); }

#define KO_DEFINE_CHANNEL_BLENDER(Class, Mix, ID, Name)                                                 \
    KO_DEFINE_NAMES(Class, ID, Name)                                                                    \
    void Class::Blend(TColor32 F, TColor32& B, TColor32 M) const { B = BlendChannels<Mix>(F, B, M); }   \
    void Class::GetBlendFunc(TPixelCombineEvent& Func) const                                            \
    {                                                                                                   \
        Func = {&CombineChannels<Mix>, this, &CombineChannelsRow<Mix>};                                 \
    }                                                                                                   \
    uint8_t Class::BlendChannel(uint8_t f, uint8_t b) const { return uint8_t(Mix(f, b)); }

#define KO_DEFINE_PIXEL_BLENDER(Class, Pixel, Row, ID, Name)                                            \
    KO_DEFINE_NAMES(Class, ID, Name)                                                                    \
    void Class::Blend(TColor32 F, TColor32& B, TColor32 M) const { B = BlendPixels<Pixel>(F, B, M); }   \
    void Class::GetBlendFunc(TPixelCombineEvent& Func) const { Func = {&CombinePixels<Pixel>, this, Row}; } \
    TColor32 Class::BlendPixel(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA) const          \
    {                                                                                                   \
        return Pixel(FColor, FA, BColor, BA);                                                           \
    }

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
KO_DEFINE_PIXEL_BLENDER(TBitmapEditorBlenderLighterColor, PixelLighterColor, &LighterColorRow, "Lighter", "Lighter color")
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
    if (Registered) return;
    koBitmapEditorAPI_Initialize();
    const std::shared_ptr<IBitmapEditorBlendService> service = BitmapEditorBlendService();
    const auto add = [&service](std::shared_ptr<IBitmapEditorBlender> blender, const char* group, int32_t order) {
        service->Register(blender, QString::fromLatin1(group), order);
    };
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
    Registered = true;
}

void koBitmapEditorBlend_Finalize()
{
    Registered = false;
}
