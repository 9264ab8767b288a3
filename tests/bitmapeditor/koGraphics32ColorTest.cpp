/*
 * Checks the 32-bit colour helpers against reference formulas written out locally in this file.
 * The helpers cover lightness, luminance, average, hue, saturation, RGB/HSL conversion, sepia,
 * desaturation, HSL adjustment, levels tables and XOR line fills. Most tests run over a palette of
 * every combination of 13 boundary channel values, with alpha cycling through four levels, laid
 * out as a 13-wide bitmap or image. Bitmap tests also count OnChange notifications, check in-place
 * use where source and destination are the same bitmap, and check behaviour on empty sources. The
 * levels tests check that every table entry is written, and the XOR tests check that writes stay
 * inside the requested count.
 */
#include "pixels/koGraphics32Color.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The reference functions below are written from the formulas, in a different shape from the
// production code (sorted channels, explicit byte casts), so a slip in either one shows up.

namespace {

// Channels of a packed colour as plain ints, so differences and sums can go negative or past 255
// without wrapping.
struct Rgb
{
    int r, g, b;
};

// Takes red from bits 16-23, green from bits 8-15 and blue from bits 0-7, and drops alpha;
// 0xFFC83636 splits to 200, 54, 54.
Rgb Split(TColor32 c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

int Hi(const Rgb& c) { return std::max({c.r, c.g, c.b}); }
int Lo(const Rgb& c) { return std::min({c.r, c.g, c.b}); }

// Puts alpha in the top byte; each argument is expected to be in 0..255.
TColor32 Pack(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The weights add up to 256, so white gives 255*256/256 = 255, and pure red gives 255*54/256 = 53.
int RefLuminance(TColor32 c)
{
    const Rgb p = Split(c);
    return (p.r * 54 + p.g * 184 + p.b * 18) / 256;
}

// Hue on a 0..255 circle. 65025 is 255*255, and the red, green and blue sectors start at 0, 510
// and 1020 before the division by 6, which maps them to 0, 85 and 170.
int RefHueValue(TColor32 c)
{
    const Rgb p = Split(c);
    // Greys have no hue; this also keeps d from being zero.
    if (Hi(p) == Lo(p)) return 0;
    const int d = (Hi(p) - Lo(p)) * 255;
    int v = p.r == Hi(p) ? (p.g - p.b) * 65025 / d
          : p.g == Hi(p) ? (p.b - p.r) * 65025 / d + 510
                         : (p.r - p.g) * 65025 / d + 1020;
    // Truncates toward zero before the wrap. For 0xFFFF000A, v = -10, so -10/6 = -1, then -1 + 510
    // = 509, and 509 % 256 = 253.
    v = v / 6;
    if (v < 0) v = v + 510;
    return v % 256;
}

// Uses the "< 127" boundary. For 0xFFC83636, sum = 254 and 127 is not below 127, so the result is
// 146*255/(510-254) = 145.
int RefSaturationValue(TColor32 c)
{
    const Rgb p = Split(c);
    // Grey returns 0 before sum or 510 - sum could be zero.
    if (Hi(p) == Lo(p)) return 0;
    const int d = (Hi(p) - Lo(p)) * 255;
    const int sum = Hi(p) + Lo(p);
    return sum / 2 < 127 ? d / sum : d / (510 - sum);
}

struct Hsl
{
    int h, s, l;
};

// Reaches the same hue as RefHueValue by dividing by d*6 in one step with offsets 85 and 170.
// Saturation switches to 510 - sum only above lightness 127, so 0xFFC83636 gets 37230/254 = 146
// here.
Hsl RefRGBtoHSL(TColor32 c)
{
    const Rgb p = Split(c);
    const int sum = Hi(p) + Lo(p);
    Hsl out{0, 0, sum / 2};
    if (Hi(p) == Lo(p)) return out;
    const int d = (Hi(p) - Lo(p)) * 255;
    out.s = out.l <= 127 ? d / sum : d / (510 - sum);
    int h;
    if (p.r == Hi(p))
        h = (p.g - p.b) * 65025 / (d * 6);
    else if (p.g == Hi(p))
        h = (p.b - p.r) * 65025 / (d * 6) + 85;
    else
        h = (p.r - p.g) * 65025 / (d * 6) + 170;
    // The uint8_t cast below keeps the low byte of the wrapped value. For example, -1 + 510 = 509
    // becomes 253.
    if (h < 0) h += 510;
    out.h = uint8_t(h);
    return out;
}

// v is the largest output channel and m the smallest. Each sixth of the hue circle fixes which
// channel is V, which is M and which ramps between them.
TColor32 RefHSLtoRGB(int h, int s, int l)
{
    int v;
    if (l <= 127)
        v = l * (s + 256) / 256;
    else
        v = l + s - l * s / 255;
    // Lightness 0 (or any non-positive v) gives 0, which has zero alpha as well as black channels.
    if (v <= 0) return 0;
    const int m = 2 * l - v;
    // The position inside the current sixth, scaled to 0..255. For h = 43, h*6 = 258, so the row
    // is 1 and f = 2.
    const int f = (h * 6) % 256;
    const int x = f * (v - m) / 256;
    const uint8_t V = uint8_t(v), M = uint8_t(m), up = uint8_t(m + x), down = uint8_t(v - x);
    const uint8_t table[6][3] = {{V, up, M}, {down, V, M}, {M, V, up}, {M, down, V}, {up, M, V}, {V, M, down}};
    // h below 256 keeps the row in 0..5. HSLtoRGB(0, 255, 127) gives v = 127*511/256 = 253 and m =
    // 1, so row 0 gives 0x00FD0101.
    const uint8_t* rgb = table[h * 6 / 256];
    return Pack(0, rgb[0], rgb[1], rgb[2]);
}

// Converts to HSL, shifts the hue with wraparound, clamps saturation and lightness, converts back,
// and restores the source alpha. The conversion itself always yields alpha 0.
TColor32 RefAdjust(TColor32 c, int dh, int ds, int dl)
{
    Hsl hsl = RefRGBtoHSL(c);
    // The double modulo wraps negative shifts. Hue 0 with dh = -1000 gives -1000 % 256 = -232,
    // then +256 = 24. dh = 256 leaves the hue unchanged.
    hsl.h = ((hsl.h + dh) % 256 + 256) % 256;
    hsl.s = std::clamp(hsl.s + ds, 0, 255);
    hsl.l = std::clamp(hsl.l + dl, 0, 255);
    return (RefHSLtoRGB(hsl.h, hsl.s, hsl.l) & 0x00FFFFFFu) | (c & 0xFF000000u);
}

// Blends each channel toward the luminance grey, with the two terms truncated separately. For
// amount 128 on pure red: y = 53, red = 6784/255 + 127 = 26 + 127 = 153, and green and blue = 26.
TColor32 RefDesaturateColor(TColor32 c, int amount)
{
    const Rgb p = Split(c);
    const int y = (p.r * 54 + p.g * 184 + p.b * 18) >> 8;
    const int a = int(c >> 24);
    // Amounts outside 0..255 behave like the nearest end, so -5 changes nothing and 400 gives full
    // grey.
    if (amount <= 0) return c;
    if (amount >= 255) return Pack(a, y, y, y);
    auto mix = [&](int ch) { return y * amount / 255 + ch * (255 - amount) / 255; };
    return Pack(a, mix(p.r), mix(p.g), mix(p.b));
}

// Every combination of a handful of channel values that sit on the formulas' boundaries.
std::vector<TColor32> Palette()
{
    // The values sit at the ends and around the 127/128 split that the lightness and saturation
    // formulas branch on.
    const int levels[] = {0, 1, 2, 54, 64, 126, 127, 128, 129, 200, 253, 254, 255};
    const int alphas[] = {0, 1, 128, 255};
    std::vector<TColor32> colors;
    size_t n = 0;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels) colors.push_back(Pack(alphas[n++ % 4], r, g, b));
    return colors;
}

TBitmap32 PaletteBitmap()
{
    const std::vector<TColor32> colors = Palette();
    // 13*13*13 = 2197 colours give 13 columns by 169 rows. Bits() is filled as one contiguous run.
    TBitmap32 bmp(13, int(colors.size() / 13));
    std::copy(colors.begin(), colors.end(), bmp.Bits());
    return bmp;
}

QImage PaletteImage()
{
    // ToQImage shares the bitmap's memory (see the in-place desaturation test). The copy gives the
    // image its own pixels before the temporary bitmap is destroyed.
    return PaletteBitmap().ToQImage().copy();
}

} // namespace

TEST(koGraphics32Color, KnownValues)
{
    EXPECT_EQ(Lightness(255, 0, 0), 127);
    EXPECT_EQ(Lightness(0xFFFF0000u), 127);
    EXPECT_EQ(Luminance(0xFFFFFFFFu), 255);
    EXPECT_EQ(Luminance(0xFFFF0000u), 53);
    // Average ignores alpha: (3+6+9)/3 = 6 and 255/3 = 85.
    EXPECT_EQ(Average(0x00030609u), 6);
    EXPECT_EQ(Average(0xFF0000FFu), 85);

    struct Case { TColor32 color; int h, s, l; };
    const Case cases[] = {
        {0xFF808080u, 0, 0, 128},
        {0xFFFF0000u, 0, 255, 127},
        {0xFF00FF00u, 85, 255, 127},
        {0xFF0000FFu, 170, 255, 127},
        {0xFFFF000Au, 253, 255, 127}, // slightly negative hue: +510, low byte
        {0xFFC83636u, 0, 146, 127},   // lightness 127 divides by max + min
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        // Starting from 99 shows that RGBtoHSL writes all three outputs, including the zeros for
        // grey.
        uint8_t h = 99, s = 99, l = 99;
        RGBtoHSL(c.color, h, s, l);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(l, c.l);
    }
    // SaturationValue's boundary is "< 127", so the same colour divides by 510 - max - min.
    EXPECT_EQ(SaturationValue(0xFFC83636u), 145);
    EXPECT_EQ(HueValue(0xFF00FF00u), 85);
    EXPECT_EQ(HueValue(0xFF0000FFu), 170);

    EXPECT_EQ(HSLtoRGB(0, 255, 127), 0x00FD0101u);
    EXPECT_EQ(HSLtoRGB(123, 200, 0), 0u);
    // ColorToGray keeps alpha 0x80 and sets each channel to red's luminance, 53 (0x35).
    EXPECT_EQ(ColorToGray(0x80FF0000u), 0x80353535u);
}

TEST(koGraphics32Color, MeasuresMatchFormulasOverPalette)
{
    for (TColor32 c : Palette()) {
        SCOPED_TRACE(c);
        const Rgb p = Split(c);
        // Lightness is the truncated midpoint of the largest and smallest channel, both for a
        // packed colour and for separate channels.
        EXPECT_EQ(Lightness(c), (Hi(p) + Lo(p)) / 2);
        EXPECT_EQ(Lightness(p.r, p.g, p.b), (Hi(p) + Lo(p)) / 2);
        EXPECT_EQ(Luminance(c), RefLuminance(c));
        EXPECT_EQ(Average(c), (p.r + p.g + p.b) / 3);
        EXPECT_EQ(HueValue(c), RefHueValue(c));
        EXPECT_EQ(SaturationValue(c), RefSaturationValue(c));
        const int y = RefLuminance(c);
        EXPECT_EQ(ColorToGray(c), Pack(int(c >> 24), y, y, y));

        uint8_t h, s, l;
        RGBtoHSL(c, h, s, l);
        const Hsl ref = RefRGBtoHSL(c);
        EXPECT_EQ(h, ref.h);
        EXPECT_EQ(s, ref.s);
        EXPECT_EQ(l, ref.l);
    }
}

TEST(koGraphics32Color, HSLtoRGBMatchesFormulaEverywhere)
{
    // Steps of 3, 5 and 7 sample the whole HSL cube. ASSERT stops at the first mismatch so one
    // slip doesn't flood the output.
    for (int h = 0; h < 256; h += 3)
        for (int s = 0; s < 256; s += 5)
            for (int l = 0; l < 256; l += 7) {
                const TColor32 got = HSLtoRGB(h, s, l);
                ASSERT_EQ(got, RefHSLtoRGB(h, s, l)) << h << ", " << s << ", " << l;
            }
    EXPECT_EQ(HSLtoRGB(255, 255, 255), RefHSLtoRGB(255, 255, 255));
    // Lightness 128 takes the upper v formula, and hue 43 is the first value that falls in the
    // second sixth.
    EXPECT_EQ(HSLtoRGB(43, 255, 128), RefHSLtoRGB(43, 255, 128));
}

TEST(koGraphics32Color, Sepia)
{
    struct Case { int depth; int redOffset; };
    // Depth * 16 / 9 rounded halves away from zero.
    const Case cases[] = {{0, 0}, {36, 64}, {10, 18}, {-20, -36}, {200, 356}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        TBitmap32 bmp = PaletteBitmap();
        const TBitmap32 before = bmp;
        int changes = 0;
        bmp.OnChange = [&](TBitmap32&) { ++changes; };
        Sepia(bmp, c.depth);
        // Sepia must report exactly one change per call.
        EXPECT_EQ(changes, 1);
        for (size_t i = 0; i < size_t(bmp.Width() * bmp.Height()); ++i) {
            const TColor32 was = before.Bits()[i];
            const Rgb p = Split(was);
            // Each pixel starts from its lightness grey. Red gets the rounded offset and green
            // gets the depth, both clamped, while blue stays at the grey and alpha is kept.
            const int g = (Hi(p) + Lo(p)) / 2;
            const TColor32 want = Pack(int(was >> 24), std::clamp(g + c.redOffset, 0, 255),
                                       std::clamp(g + c.depth, 0, 255), g);
            ASSERT_EQ(bmp.Bits()[i], want) << i;
        }
    }
}

TEST(koGraphics32Color, DesaturateKeepsTransparentPixels)
{
    TBitmap32 bmp = PaletteBitmap();
    const TBitmap32 before = bmp;
    int changes = 0;
    bmp.OnChange = [&](TBitmap32&) { ++changes; };
    Desaturate(bmp);
    // The test expects Desaturate to raise no OnChange.
    EXPECT_EQ(changes, 0);
    for (size_t i = 0; i < size_t(bmp.Width() * bmp.Height()); ++i) {
        const TColor32 was = before.Bits()[i];
        const int y = RefLuminance(was);
        // Pixels with alpha 0 must come out bit-for-bit unchanged; every other pixel becomes its
        // luminance grey.
        const TColor32 want = (was >> 24) == 0 ? was : Pack(int(was >> 24), y, y, y);
        ASSERT_EQ(bmp.Bits()[i], want) << i;
    }
}

TEST(koGraphics32Color, DesaturateBitmap)
{
    const QImage source = PaletteImage();
    // Includes amounts below 0 and above 255, which the reference treats as 0 and 255.
    for (int amount : {-5, 0, 1, 100, 128, 254, 255, 400}) {
        SCOPED_TRACE(amount);
        QImage image = source.copy();
        DesaturateBitmap(image, amount);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const TColor32 was = source.pixel(x, y);
                ASSERT_EQ(TColor32(image.pixel(x, y)), RefDesaturateColor(was, amount)) << x << "," << y;
                EXPECT_EQ(DesaturateColor(was, amount), RefDesaturateColor(was, amount));
            }
        if (amount <= 0) {
            // A non-positive amount must leave the whole image equal to its source.
            EXPECT_EQ(image, source);
        }
    }

    QImage full = source.copy();
    DesaturateBitmap(full, 255);
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            const QRgb p = full.pixel(x, y);
            EXPECT_EQ(qRed(p), qGreen(p));
            EXPECT_EQ(qGreen(p), qBlue(p));
            EXPECT_EQ(qAlpha(p), qAlpha(source.pixel(x, y)));
        }

    // Works in place on a bitmap's own memory.
    TBitmap32 bmp(1, 1);
    // Desaturating the QImage view must change the bitmap itself, so red at alpha 0x40 becomes
    // 0x40353535.
    bmp.SetPixel(0, 0, 0x40FF0000u);
    QImage view = bmp.ToQImage();
    DesaturateBitmap(view, 255);
    EXPECT_EQ(bmp.Pixel(0, 0), 0x40353535u);

    QImage indexed(2, 2, QImage::Format_Indexed8);
    // Only 32-bit formats are accepted; indexed and 24-bit images raise EAssertionFailed.
    EXPECT_THROW(DesaturateBitmap(indexed, 255), EAssertionFailed);
    QImage rgb24(2, 2, QImage::Format_RGB888);
    EXPECT_THROW(DesaturateBitmap(rgb24, 255), EAssertionFailed);
}

TEST(koGraphics32Color, AdjustHSL)
{
    struct Case { int dh, ds, dl; };
    // Covers a full turn (256), shifts both ways, saturation and lightness pushed past their
    // limits, and a large negative hue.
    const Case cases[] = {{0, 0, 0}, {256, 0, 0}, {30, 0, 0}, {-30, 0, 0}, {0, 300, 0},
                          {0, -300, 0}, {0, 0, 300}, {0, 0, -300}, {-1000, 40, -40}};
    const TBitmap32 source = PaletteBitmap();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dh << " " << c.ds << " " << c.dl);
        // The 2x2 destination must be resized to the source's size, with exactly one change
        // reported.
        TBitmap32 dest(2, 2);
        int changes = 0;
        dest.OnChange = [&](TBitmap32&) { ++changes; };
        AdjustHSL(source, dest, int16_t(c.dh), int16_t(c.ds), int16_t(c.dl));
        EXPECT_EQ(changes, 1);
        ASSERT_EQ(dest.Width(), source.Width());
        ASSERT_EQ(dest.Height(), source.Height());
        for (size_t i = 0; i < size_t(source.Width() * source.Height()); ++i)
            ASSERT_EQ(dest.Bits()[i], RefAdjust(source.Bits()[i], c.dh, c.ds, c.dl)) << i;
    }

    TBitmap32 zero, full;
    AdjustHSL(source, zero, 0, 0, 0);
    AdjustHSL(source, full, 256, 0, 0);
    // A hue shift of 256 must give the same pixels as no shift.
    EXPECT_TRUE(std::equal(zero.Bits(), zero.Bits() + zero.Width() * zero.Height(), full.Bits()));

    // The same bitmap as source and destination.
    TBitmap32 same = PaletteBitmap();
    // Source and destination are the same bitmap, so each pixel must be read before it is
    // overwritten.
    AdjustHSL(same, same, 17, -9, 5);
    for (size_t i = 0; i < size_t(same.Width() * same.Height()); ++i)
        ASSERT_EQ(same.Bits()[i], RefAdjust(source.Bits()[i], 17, -9, 5)) << i;

    // An empty source leaves the destination alone and reports nothing.
    TBitmap32 untouched(3, 3);
    untouched.Clear(0x12345678u);
    int changes = 0;
    untouched.OnChange = [&](TBitmap32&) { ++changes; };
    // An empty source must leave the destination's size and pixels alone and report no change.
    AdjustHSL(TBitmap32(), untouched, 0, 0, 0);
    EXPECT_EQ(untouched.Width(), 3);
    EXPECT_EQ(untouched.Pixel(2, 2), 0x12345678u);
    EXPECT_EQ(changes, 0);
}

TEST(koGraphics32Color, AdjustHSLBitmapSkipsTransparentPixels)
{
    const QImage source = PaletteImage();
    // The fill value shows which destination pixels AdjustHSLBitmap left untouched.
    const TColor32 marker = 0x5AA55AA5u;
    struct Case { int dh, ds, dl; };
    for (const Case& c : {Case{0, -255, 32}, Case{40, 20, -10}, Case{-300, 255, 255}}) {
        SCOPED_TRACE(testing::Message() << c.dh << " " << c.ds << " " << c.dl);
        QImage dest(source.size(), QImage::Format_ARGB32);
        dest.fill(marker);
        AdjustHSLBitmap(source, dest, int16_t(c.dh), int16_t(c.ds), int16_t(c.dl));
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const TColor32 was = source.pixel(x, y);
                // Unlike AdjustHSL, pixels whose source alpha is 0 are skipped, so the destination
                // keeps its old value there.
                const TColor32 want = (was >> 24) == 0 ? marker : RefAdjust(was, c.dh, c.ds, c.dl);
                ASSERT_EQ(TColor32(dest.pixel(x, y)), want) << x << "," << y;
            }
    }

    // What the glyph service relies on: every visible pixel becomes the grey of its lightness + 32.
    QImage glyph = source.copy();
    // Saturation -255 clamps s to 0, so v = m = l and all three channels equal the lightness. Pure
    // red has lightness 127, so it becomes grey 159.
    AdjustHSLBitmap(glyph, glyph, 0, -255, 32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const TColor32 was = source.pixel(x, y);
            const Rgb p = Split(was);
            const int grey = std::min(255, (Hi(p) + Lo(p)) / 2 + 32);
            const TColor32 want = (was >> 24) == 0 ? was : Pack(int(was >> 24), grey, grey, grey);
            ASSERT_EQ(TColor32(glyph.pixel(x, y)), want) << x << "," << y;
        }

    // A destination of another size is replaced; its new pixels under transparent ones stay 0.
    QImage small(1, 1, QImage::Format_ARGB32);
    small.fill(marker);
    AdjustHSLBitmap(source, small, 0, 0, 0);
    ASSERT_EQ(small.size(), source.size());
    // A replaced destination starts at 0, and the first source pixel is transparent, so nothing is
    // written over that 0.
    EXPECT_EQ(small.pixel(0, 0), 0u); // the palette's first colour has alpha 0

    QImage kept(3, 3, QImage::Format_ARGB32);
    kept.fill(marker);
    // An empty source must leave a destination of another size unchanged.
    AdjustHSLBitmap(QImage(), kept, 0, 0, 0);
    EXPECT_EQ(kept.size(), QSize(3, 3));
    EXPECT_EQ(kept.pixel(1, 1), marker);
}

namespace {

// Maps each input level through five steps in single precision. First, a piecewise-linear stretch
// puts inLow at 0, inMid at 0.5 and inHigh at 1. Then come the gamma exponent 10^(gamma/200),
// contrast scaling by 1 + c around 0.5, and the brightness offset. Last, the result is clamped to
// the output range and rounded with lrintf.
TLevelsTable RefLevels(int bright, int contrast, int gamma, int inLow, int inMid, int inHigh,
                       int outLow, int outHigh)
{
    TLevelsTable t{};
    const float b = float(bright) / 100.0f, c = float(contrast) / 100.0f;
    const float g = powf(10.0f, float(gamma) / 200.0f);
    const float il = float(inLow) / 255.0f, im = float(inMid) / 255.0f, ih = float(inHigh) / 255.0f;
    const float ol = float(outLow) / 255.0f, oh = float(outHigh) / 255.0f;
    for (int i = 0; i < 256; ++i) {
        const float x = float(i) / 255.0f;
        // Levels outside the input range bypass the output range entirely and become 0 or 255.
        if (x < il) { t[size_t(i)] = 0; continue; }
        if (x > ih) { t[size_t(i)] = 255; continue; }
        float v;
        if (x < im)
            v = (x - il) / 2.0f / (im - il);
        else
            v = (x - im) / 2.0f / (ih - im) + 0.5f;
        v = powf(v, g);
        v = (1.0f + c) * (v - 0.5f) + 0.5f + b;
        v = std::min(std::max(v, ol), oh);
        // lrintf uses the current rounding mode, which by default rounds halves to even.
        t[size_t(i)] = uint8_t(lrintf(v * 255.0f));
    }
    return t;
}

} // namespace

TEST(koGraphics32Color, LevelsTable)
{
    TLevelsTable table;
    table.fill(7);
    // Pre-filling with 7 shows that every entry gets written. table[127] sits exactly at inMid,
    // which gives 0.5*255 = 127.5, rounded to 128.
    BuildLevelsTable(table, 0, 0, 0, 0, 127, 255, 0, 255);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[127], 128); // 127.5 rounds to even
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(table, RefLevels(0, 0, 0, 0, 127, 255, 0, 255));

    struct Case { int b, c, g, il, im, ih, ol, oh; };
    const Case cases[] = {
        {40, 0, 0, 0, 127, 255, 0, 255},    {-40, 0, 0, 0, 127, 255, 0, 255},
        {0, 50, 0, 0, 127, 255, 0, 255},    {0, -100, 0, 0, 127, 255, 0, 255},
        {0, 0, 100, 0, 127, 255, 0, 255},   {0, 0, -128, 0, 127, 255, 0, 255},
        {10, 20, 30, 30, 100, 220, 20, 240}, {127, 127, 127, 1, 2, 254, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b << " " << c.c << " " << c.g << " " << c.il << " " << c.im
                                        << " " << c.ih << " " << c.ol << " " << c.oh);
        BuildLevelsTable(table, int8_t(c.b), int8_t(c.c), int8_t(c.g), uint8_t(c.il), uint8_t(c.im),
                         uint8_t(c.ih), uint8_t(c.ol), uint8_t(c.oh));
        EXPECT_EQ(table, RefLevels(c.b, c.c, c.g, c.il, c.im, c.ih, c.ol, c.oh));
    }

    // An exact half in single precision: 76.5 goes to the even neighbour.
    BuildLevelsTable(table, -96, 52, 0, 0, 127, 255, 0, 255);
    EXPECT_EQ(table[255], 76);

    // Outside the input range the entries are 0 and 255 whatever the output range is.
    BuildLevelsTable(table, 0, 0, 0, 30, 100, 220, 20, 240);
    EXPECT_EQ(table[29], 0);
    // At exactly inLow the stretched value is 0, so the clamp lifts it to the output low of 20; at
    // inHigh it is 1, clamped down to 240.
    EXPECT_EQ(table[30], 20);
    EXPECT_EQ(table[220], 240);
    EXPECT_EQ(table[221], 255);
}

TEST(koGraphics32Color, XorLines)
{
    TColorBindings& bindings = ColorBindings();
    EXPECT_EQ(bindings.Name, QStringLiteral("koGraphics32Color bindings"));
    // The registry must list two XorLine variants and one XorCopyLine variant, and both active
    // pointers must be set.
    ASSERT_EQ(bindings.XorLineImplementations.size(), 2u);
    ASSERT_EQ(bindings.XorCopyLineImplementations.size(), 1u);
    ASSERT_NE(bindings.XorLine, nullptr);
    ASSERT_NE(bindings.XorCopyLine, nullptr);

    const std::vector<TColor32> source = Palette();
    const TColor32 value = 0xFF00FF0Fu;
    const int count = 37;
    std::vector<TXorLineProc> procs = bindings.XorLineImplementations;
    procs.push_back(&XorLine);
    for (TXorLineProc proc : procs) {
        std::vector<TColor32> line = source;
        // Starting one element in leaves a neighbour on each side, so a write before or after the
        // span would show.
        proc(line.data() + 1, count, value);
        EXPECT_EQ(line[0], source[0]);
        for (int i = 1; i <= count; ++i) ASSERT_EQ(line[size_t(i)], source[size_t(i)] ^ value) << i;
        EXPECT_EQ(line[count + 1], source[count + 1]);

        for (int none : {0, -1, -100}) {
            std::vector<TColor32> untouched = source;
            // A zero or negative count must write nothing.
            proc(untouched.data(), none, value);
            EXPECT_EQ(untouched, source);
        }
    }

    std::vector<TXorCopyLineProc> copies = bindings.XorCopyLineImplementations;
    copies.push_back(&XorCopyLine);
    for (TXorCopyLineProc proc : copies) {
        // The 0xCDCDCDCD sentinel shows that only the first count destination entries are written.
        std::vector<TColor32> dst(source.size(), 0xCDCDCDCDu);
        proc(source.data(), dst.data(), count, value);
        for (int i = 0; i < count; ++i) ASSERT_EQ(dst[size_t(i)], source[size_t(i)] ^ value) << i;
        EXPECT_EQ(dst[count], 0xCDCDCDCDu);
    }
}
