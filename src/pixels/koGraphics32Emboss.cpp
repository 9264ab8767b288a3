/*
 * Shades a height map by a light direction, giving either a grey relief or a copy of a colour
 * image made lighter and darker by that relief. Emboss takes each cell's slope from unweighted
 * column and row differences of its 3 x 3 neighbourhood, dots the resulting normal with the light
 * vector, and either writes that shade as grey or hands it to ShadeColor. ShadeColor goes through
 * HSL with the helpers above it and changes only the lightness.
 */
#include "koGraphics32Emboss.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace {

// Each component runs 0..1; H is the fraction of a full turn.
struct THSL {
    float H, S, L;
};

THSL RGBtoHSL(TColor32 Color)
{
    const float r = RedComponent(Color) / 255.0f;
    const float g = GreenComponent(Color) / 255.0f;
    const float b = BlueComponent(Color) / 255.0f;
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    THSL hsl{0.0f, 0.0f, (mx + mn) / 2.0f};
    const float d = mx - mn;
    // Greys have max equal to min, so hue and saturation stay 0: (128, 128, 128) gives only L =
    // 128 / 255.
    if (d == 0.0f) return hsl;
    hsl.S = hsl.L <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    float h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = 2.0f + (b - r) / d;
    else
        h = 4.0f + (r - g) / d;
    // h arrives in sixths of a turn, from -1 to 5, so a negative one wraps: magenta (255, 0, 255)
    // takes the red branch, h = -1, then -1/6 + 1 = 5/6.
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
    hsl.H = h;
    return hsl;
}

// Callers pass H plus or minus 1/3, so h is first wrapped back into 0..1.
float HueToChannel(float m1, float m2, float h)
{
    if (h < 0.0f) h += 1.0f;
    if (h > 1.0f) h -= 1.0f;
    if (6.0f * h < 1.0f) return m1 + (m2 - m1) * h * 6.0f;
    if (2.0f * h < 1.0f) return m2;
    if (3.0f * h < 2.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
    return m1;
}

int ToByte(float v)
{
    // Rounds to the nearest step and clamps: 1.002 gives 255.5, rounds to 256 and comes back as
    // 255.
    const float b = std::nearbyint(v * 255.0f);
    return b <= 0.0f ? 0 : b >= 255.0f ? 255 : int(b);
}

TColor32 HSLtoRGB(const THSL& hsl, int Alpha)
{
    if (hsl.S == 0.0f) {
        const int v = ToByte(hsl.L);
        return Color32(v, v, v, Alpha);
    }
    const float m2 = hsl.L <= 0.5f ? hsl.L * (1.0f + hsl.S) : hsl.L + hsl.S - hsl.L * hsl.S;
    const float m1 = 2.0f * hsl.L - m2;
    return Color32(ToByte(HueToChannel(m1, m2, hsl.H + 1.0f / 3.0f)), ToByte(HueToChannel(m1, m2, hsl.H)),
                   ToByte(HueToChannel(m1, m2, hsl.H - 1.0f / 3.0f)), Alpha);
}

} // namespace

TColor32 ShadeColor(TColor32 Color, float FlatShade, float Shade)
{
    // Also returns Color unchanged when Shade equals FlatShade, and when FlatShade is NaN, which
    // fails the comparison.
    if (!(FlatShade > 0.0f) || Shade == FlatShade) return Color;
    THSL hsl = RGBtoHSL(Color);
    if (Shade < FlatShade) {
        // Darkening scales lightness by Shade / FlatShade: with flat 0.5, shade 0.25 and L 0.6, L
        // becomes 0.3. A negative Shade counts as 0.
        hsl.L = hsl.L * std::max(Shade, 0.0f) / FlatShade;
    } else {
        // Brighter moves towards white by the share of the way from the flat shade to full light, so
        // the lightness stays within 0..1 for every flat shade.
        const float t = FlatShade >= 1.0f ? 0.0f : std::min((Shade - FlatShade) / (1.0f - FlatShade), 1.0f);
        // With flat 0.5, shade 0.75 and L 0.6, t is 0.5 and L becomes 0.8.
        hsl.L = hsl.L + (1.0f - hsl.L) * t;
    }
    hsl.L = std::clamp(hsl.L, 0.0f, 1.0f);
    return HSLtoRGB(hsl, AlphaComponent(Color));
}

void Emboss(int Depth, const TIntegerMap& HeightMap, TBitmap32& Dest, float Azimuth, float Elevation,
            const TBitmap32* ColorSource)
{
    const int width = HeightMap.Width();
    const int height = HeightMap.Height();
    if (ColorSource) ATELIER_ASSERT(ColorSource->Width() == width && ColorSource->Height() == height);
    // Keeps the divisor below at least 1.
    Depth = std::max(Depth, 1);
    // The unit light vector; a flat cell's normal points straight up, so lz alone is its shade.
    const float lx = std::cos(Azimuth) * std::cos(Elevation);
    const float ly = std::sin(Azimuth) * std::cos(Elevation);
    const float lz = std::sin(Elevation);
    // The upright part of the normal; a larger Depth shrinks it, so the same slope tilts the
    // normal further.
    const float nz = 1530.0f / float(Depth);
    const float nzlz = nz * lz;
    const float nz2 = nz * nz;
    Dest.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        // Borders use the cell itself in place of the missing neighbour.
        const int32_t* above = HeightMap.ScanLine(y > 0 ? y - 1 : y);
        const int32_t* here = HeightMap.ScanLine(y);
        const int32_t* below = HeightMap.ScanLine(y < height - 1 ? y + 1 : y);
        const TColor32* colors = ColorSource ? ColorSource->ScanLine(y) : nullptr;
        TColor32* dst = Dest.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int l = x > 0 ? x - 1 : x;
            const int r = x < width - 1 ? x + 1 : x;
            // Summed in 64 bits, since three 32-bit heights can overflow an int.
            const int64_t nx = (int64_t(above[l]) + here[l] + below[l]) - (int64_t(above[r]) + here[r] + below[r]);
            const int64_t ny = (int64_t(below[l]) + below[x] + below[r]) - (int64_t(above[l]) + above[x] + above[r]);
            float shade;
            bool flat = nx == 0 && ny == 0;
            if (flat) {
                shade = lz;
            } else {
                const float fx = float(nx), fy = float(ny);
                const float d = lx * fx + ly * fy + nzlz;
                // A surface facing away from the light gets shade 0, not a negative value.
                shade = d < 0.0f ? 0.0f : d / std::sqrt(fx * fx + fy * fy + nz2);
            }
            if (!colors) {
                // The shade is a cosine; rounding may carry it a hair past 1, which must not wrap to black.
                const int grey = std::min(ToByte(shade), 255);
                dst[x] = Color32(grey, grey, grey, 255);
            } else {
                const TColor32 c = colors[x];
                // Transparent pixels, flat cells and cells shaded exactly like a flat one keep
                // their colour. When lz is 0 or less, that is at elevation 0 or below, ShadeColor
                // leaves every colour as it is.
                dst[x] = AlphaComponent(c) == 0 || flat || shade == lz ? c : ShadeColor(c, lz, shade);
            }
        }
    }
}
