#include "koGraphics32Blur.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// The filter's tails decay towards zero; in denormal range every operation would cost a hundred
// times more. Values that small are far below what any byte can show, so they are flushed to zero
// while a blur runs.
class TFlushDenormals {
public:
#if defined(__SSE__)
    TFlushDenormals() : FSaved(_mm_getcsr()) { _mm_setcsr(FSaved | 0x8040); }
    ~TFlushDenormals() { _mm_setcsr(FSaved); }

private:
    unsigned FSaved;
#endif
};

// y[n] = B*x[n] + a1*y[n-1] + a2*y[n-2] + a3*y[n-3], run forwards and then backwards, with the
// right-hand boundary values of the backward run solved from the forward run (M).
struct TRecursiveCoefficients {
    float B = 0, a1 = 0, a2 = 0, a3 = 0;
    float M[3][3] = {};
};

void CalcRecursiveCoefficientsFit(float Sigma, TRecursiveCoefficients& C)
{
    float q;
    if (Sigma >= 1.0f && Sigma <= 4.0f) {
        const float s2 = Sigma * Sigma;
        q = 0.0001f * s2 * s2 - 0.0021f * s2 * Sigma + 0.0207f * s2 + 0.3797f * Sigma + 0.1763f;
    } else if (Sigma >= 2.5f) {
        q = 0.98711f * Sigma - 0.9633f;
    } else if (Sigma >= 0.5f) {
        q = 3.97156f - 4.14554f * std::sqrt(1.0f - 0.26891f * Sigma);
    } else {
        q = 0.1147705f;
    }
    const float q2 = q * q;
    const float q3 = q2 * q;
    const float b0 = 1.57825f + 2.44413f * q + 1.4281f * q2 + 0.422205f * q3;
    C.a1 = (2.44413f * q + 2.85619f * q2 + 1.26661f * q3) / b0;
    C.a2 = -(1.4281f * q2 + 1.26661f * q3) / b0;
    C.a3 = 0.422205f * q3 / b0;
    C.B = 1.0f - (C.a1 + C.a2 + C.a3);
}

using TComplex = std::complex<double>;

// z^w through the logarithm, as the coefficient solver needs it for the complex pole.
TComplex Power(TComplex z, double w)
{
    if (std::norm(z) == 0) return w == 0 ? TComplex(1, 0) : TComplex(0, 0);
    return std::exp(TComplex(std::log(std::abs(z)), std::arg(z)) * w);
}

void CalcRecursiveCoefficientsPoles(float Sigma, TRecursiveCoefficients& C)
{
    const TComplex d1(1.40098, 1.00236);
    const double d3 = 1.85132;
    const float variance = Sigma * Sigma;
    float lo = 1.0f;
    float hi = 2.0f * Sigma;
    // A float interval stops shrinking after a few dozen halvings; the cap only guards odd inputs.
    for (int i = 0; i < 200 && hi - lo > Sigma / 1048576.0f; ++i) {
        const float mid = (lo + hi) / 2.0f;
        const TComplex z = Power(d1, 1.0 / mid);
        const double d = std::pow(d3, 1.0 / mid);
        const TComplex zm1 = z - 1.0;
        const double v = 2.0 * (2.0 * (z / (zm1 * zm1)).real() + d / ((d - 1.0) * (d - 1.0)));
        if (v >= variance)
            hi = mid;
        else
            lo = mid;
    }
    const float q = (lo + hi) / 2.0f;
    const TComplex z = Power(d1, 1.0 / q);
    const float d = float(std::pow(d3, 1.0 / q));
    const float n = float(std::norm(z));
    const float h = float(2.0 * z.real());
    const float l = 1.0f / (d * n);
    C.a1 = (d * h + n) * l;
    C.a2 = -(d + h) * l;
    C.a3 = l;
    C.B = 1.0f - (C.a1 + C.a2 + C.a3);
}

void CalcBoundaryMatrix(TRecursiveCoefficients& C)
{
    const float a1 = C.a1, a2 = C.a2, a3 = C.a3;
    const float s = 1.0f / ((1.0f + a1 - a2 + a3) * (1.0f - a1 - a2 - a3) * (1.0f + a2 + (a1 - a3) * a3));
    C.M[0][0] = s * (1.0f - a3 * a1 - a3 * a3 - a2);
    C.M[0][1] = s * (a3 + a1) * (a2 + a3 * a1);
    C.M[0][2] = s * a3 * (a1 + a3 * a2);
    C.M[1][0] = s * (a1 + a3 * a2);
    C.M[1][1] = -s * (a2 - 1.0f) * (a2 + a3 * a1);
    C.M[1][2] = -s * a3 * (a3 * a1 + a3 * a3 + a2 - 1.0f);
    C.M[2][0] = s * (a3 * a1 + a2 + a1 * a1 - a2 * a2);
    C.M[2][1] = s * (a1 * a2 + a3 * a2 * a2 - a1 * a3 * a3 - a3 * a3 * a3 - a3 * a2 + a3);
    C.M[2][2] = C.M[0][2];
}

TRecursiveCoefficients RecursiveCoefficients(float Sigma)
{
    // No finite sigma needs more than this.
    Sigma = std::min(Sigma, 1.0e6f);
    TRecursiveCoefficients C;
    if (Sigma > 2.0f)
        CalcRecursiveCoefficientsPoles(Sigma, C);
    else
        CalcRecursiveCoefficientsFit(Sigma, C);
    CalcBoundaryMatrix(C);
    return C;
}

// Filters Lanes independent lines of Length samples in place. Sample n of lane k is at
// Data[n * Stride + k], so a step along the lines is a whole row of lanes and the arithmetic runs
// across the lanes. Each lane gets exactly the operations of a single line, in the same order.
void RecursiveGaussianLines(float* Data, int Length, int Lanes, int Stride, const TRecursiveCoefficients& C,
                            std::vector<float>& Work)
{
    if (Length <= 0 || Lanes <= 0) return;
    Work.resize(size_t(Lanes) * 4);
    float* history = Work.data();     // y[-1] = y[-2] = y[-3]
    float* last = history + Lanes;    // x[N-1], before the forward run overwrites it
    float* extra0 = last + Lanes;     // v[N]
    float* extra1 = extra0 + Lanes;   // v[N+1]
    const float B = C.B, a1 = C.a1, a2 = C.a2, a3 = C.a3;
    const float sum = B + a1 + a2 + a3;
    auto row = [&](int n) -> float* { return n < 0 ? history : Data + size_t(n) * size_t(Stride); };

    for (int k = 0; k < Lanes; ++k) {
        history[k] = Data[k] / sum;
        last[k] = row(Length - 1)[k];
    }
    for (int n = 0; n < Length; ++n) {
        float* y = row(n);
        const float* y1 = row(n - 1);
        const float* y2 = row(n - 2);
        const float* y3 = row(n - 3);
        for (int k = 0; k < Lanes; ++k) y[k] = B * y[k] + a1 * y1[k] + a2 * y2[k] + a3 * y3[k];
    }
    {
        float* v = row(Length - 1);
        const float* y2 = row(Length - 2);
        const float* y3 = row(Length - 3);
        for (int k = 0; k < Lanes; ++k) {
            const float u = last[k];
            const float d1 = v[k] - u, d2 = y2[k] - u, d3 = y3[k] - u;
            v[k] = u + B * (C.M[0][0] * d1 + C.M[0][1] * d2 + C.M[0][2] * d3);
            extra0[k] = u + B * (C.M[1][0] * d1 + C.M[1][1] * d2 + C.M[1][2] * d3);
            extra1[k] = u + B * (C.M[2][0] * d1 + C.M[2][1] * d2 + C.M[2][2] * d3);
        }
    }
    auto after = [&](int n) -> const float* {
        return n < Length ? row(n) : n == Length ? extra0 : extra1;
    };
    for (int n = Length - 2; n >= 0; --n) {
        float* v = row(n);
        const float* v1 = after(n + 1);
        const float* v2 = after(n + 2);
        const float* v3 = after(n + 3);
        for (int k = 0; k < Lanes; ++k) v[k] = B * v[k] + a1 * v1[k] + a2 * v2[k] + a3 * v3[k];
    }
}

constexpr int StripLanes = 16;
// Lanes of one band of the column pass: the band's rows stay in the cache between the forward and the
// backward run.
constexpr int ColumnBandLanes = 256;

// Where a float plane of every channel together stays this small, the channels are filtered together
// (four lanes a pixel, one pass over the picture); larger pictures go a channel at a time, so that the
// working memory stays at a float a pixel.
constexpr size_t AllChannelsPlaneBytes = size_t(64) << 20;


// A plane of Width x Height pixels of Channels floats each, filtered along rows and then along columns.
// Fill(Lanes, Top, Rows) writes rows Top..Top+Rows-1 into a transposed strip (sample x of lane r * Channels
// + c at x * Lanes + ...); the rows go through that small strip so that both directions run across lanes.
// No buffer is cleared: every sample is written before it is read.
class TGaussianPlane {
public:
    TGaussianPlane(int Width, int Height, int Channels)
        : FWidth(Width), FHeight(Height), FChannels(Channels),
          FPlane(new float[size_t(Width) * size_t(Height) * size_t(Channels)])
    {
    }

    template <typename TFill>
    void Filter(const TRecursiveCoefficients& C, const TFill& FillRow)
    {
        const int rowsPerStrip = std::max(1, StripLanes / FChannels);
        const int lanes = rowsPerStrip * FChannels;
        const size_t rowFloats = size_t(FWidth) * size_t(FChannels);
        std::unique_ptr<float[]> strip(new float[size_t(FWidth) * size_t(lanes)]);
        std::vector<float> work;
        for (int top = 0; top < FHeight; top += rowsPerStrip) {
            const int rows = std::min(rowsPerStrip, FHeight - top);
            for (int r = 0; r < rows; ++r) FillRow(top + r, strip.get() + r * FChannels, lanes);
            // Unused lanes of the last strip are filtered too and thrown away.
            for (int r = rows; r < rowsPerStrip; ++r)
                for (int x = 0; x < FWidth; ++x)
                    for (int c = 0; c < FChannels; ++c) strip[size_t(x) * lanes + size_t(r * FChannels + c)] = 0.0f;
            RecursiveGaussianLines(strip.get(), FWidth, lanes, lanes, C, work);
            for (int r = 0; r < rows; ++r) {
                float* dst = FPlane.get() + size_t(top + r) * rowFloats;
                const float* src = strip.get() + r * FChannels;
                for (int x = 0; x < FWidth; ++x)
                    for (int c = 0; c < FChannels; ++c) dst[size_t(x) * FChannels + c] = src[size_t(x) * lanes + c];
            }
        }
        for (size_t band = 0; band < rowFloats; band += ColumnBandLanes) {
            const int bandLanes = int(std::min<size_t>(ColumnBandLanes, rowFloats - band));
            RecursiveGaussianLines(FPlane.get() + band, FHeight, bandLanes, int(rowFloats), C, work);
        }
    }

    const float* Row(int Y) const { return FPlane.get() + size_t(Y) * size_t(FWidth) * size_t(FChannels); }

private:
    int FWidth, FHeight, FChannels;
    std::unique_ptr<float[]> FPlane;
};

// Round to nearest, ties to even, into 0..255.
inline uint8_t RoundByte(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
#if defined(__SSE__)
    // The conversion rounds as the current mode does (to nearest, ties to even), as lrint would, without
    // a call per sample.
    return uint8_t(_mm_cvt_ss2si(_mm_set_ss(v)));
#else
    return uint8_t(std::lrint(v));
#endif
}

// A colour weighted by its pixel's alpha, so that colour under transparent pixels does not bleed in.
inline float Premultiplied(uint32_t Value, uint32_t Alpha)
{
    constexpr float inv255 = 1.0f / 255.0f;
    return Alpha == 0 ? 0.0f : Alpha == 255 ? float(Value) : float(Value) * float(Alpha) * inv255;
}

inline uint8_t Unpremultiplied(float Value, uint32_t Alpha)
{
    return Alpha == 0 ? 0 : Alpha == 255 ? RoundByte(Value) : RoundByte(Value * 255.0f / float(Alpha));
}

} // namespace

void GaussianBlurPlane8(uint8_t* Plane, int Width, int Height, float Sigma)
{
    // No width (or not a number): no blur at all, rather than the filter's smallest spread.
    if (Width <= 0 || Height <= 0 || !(Sigma > 0.0f)) return;
    const TRecursiveCoefficients C = RecursiveCoefficients(Sigma);
    const TFlushDenormals flush;
    TGaussianPlane plane(Width, Height, 1);
    plane.Filter(C, [&](int Y, float* Lane, int Lanes) {
        const uint8_t* src = Plane + size_t(Y) * size_t(Width);
        for (int x = 0; x < Width; ++x) Lane[size_t(x) * Lanes] = float(src[x]);
    });
    for (int y = 0; y < Height; ++y) {
        const float* row = plane.Row(y);
        uint8_t* dst = Plane + size_t(y) * size_t(Width);
        for (int x = 0; x < Width; ++x) dst[x] = RoundByte(row[x]);
    }
}

void GaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, float Sigma)
{
    GaussianBlur32(Source, Dest, Sigma, AllChannelsPlaneBytes);
}

void GaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, float Sigma, size_t WorkingBytes)
{
    const int width = Source.Width();
    const int height = Source.Height();
    const size_t count = size_t(width) * size_t(height);
    if (!(Sigma > 0.0f)) {
        if (&Dest != &Source) Dest.Assign(Source);
        return;
    }
    if (count == 0) {
        Dest.SetSize(width, height);
        return;
    }
    const TRecursiveCoefficients C = RecursiveCoefficients(Sigma);
    const TFlushDenormals flush;

    if (count * 4 * sizeof(float) <= WorkingBytes) {
        // Every channel is read into the plane before Dest is written, so Dest may be Source.
        TGaussianPlane plane(width, height, 4);
        plane.Filter(C, [&](int Y, float* Lane, int Lanes) {
            const TColor32* src = Source.ScanLine(Y);
            for (int x = 0; x < width; ++x) {
                const TColor32 p = src[x];
                const uint32_t a = p >> 24;
                float* out = Lane + size_t(x) * Lanes;
                out[0] = Premultiplied(p & 0xFF, a);
                out[1] = Premultiplied((p >> 8) & 0xFF, a);
                out[2] = Premultiplied((p >> 16) & 0xFF, a);
                out[3] = float(a);
            }
        });
        Dest.SetSize(width, height);
        for (int y = 0; y < height; ++y) {
            const float* row = plane.Row(y);
            TColor32* dst = Dest.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const float* v = row + size_t(x) * 4;
                const uint32_t a = RoundByte(v[3]);
                dst[x] = TColor32(a) << 24 | TColor32(Unpremultiplied(v[2], a)) << 16 |
                         TColor32(Unpremultiplied(v[1], a)) << 8 | TColor32(Unpremultiplied(v[0], a));
            }
        }
        return;
    }

    // Colour is weighted by the source's own alpha, also when Dest is Source and its alpha is
    // rewritten before the colours are read.
    std::unique_ptr<uint8_t[]> sourceAlpha(new uint8_t[count]);
    for (size_t i = 0; i < count; ++i) sourceAlpha[i] = uint8_t(Source.Bits()[i] >> 24);
    Dest.SetSize(width, height);
    for (int shift = 24; shift >= 0; shift -= 8) {
        TGaussianPlane plane(width, height, 1);
        plane.Filter(C, [&](int Y, float* Lane, int Lanes) {
            const TColor32* src = Source.ScanLine(Y);
            const uint8_t* alpha = sourceAlpha.get() + size_t(Y) * size_t(width);
            for (int x = 0; x < width; ++x)
                Lane[size_t(x) * Lanes] = shift == 24 ? float(alpha[x]) : Premultiplied((src[x] >> shift) & 0xFF, alpha[x]);
        });
        const TColor32 keep = ~(TColor32(0xFF) << shift);
        for (int y = 0; y < height; ++y) {
            const float* row = plane.Row(y);
            TColor32* dst = Dest.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const uint8_t value = shift == 24 ? RoundByte(row[x]) : Unpremultiplied(row[x], dst[x] >> 24);
                dst[x] = (dst[x] & keep) | (TColor32(value) << shift);
            }
        }
    }
}

// --- Box blurs ---

namespace {

// Boxes along Count lines of Length pixels: pixel n of line k is at Data[n * Step + k * LineStep].
// Rows are one line each (Step 1); for columns the lines are the image's columns, walked a row at a time
// with one running sum per column, so that memory is read in order.
template <bool Premultiplied>
void BoxBlurLines(TColor32* Data, int Length, int Count, size_t Step, size_t LineStep, int Radius, int Passes)
{
    const uint64_t divisor = 2 * uint64_t(Radius) + 1;
    // Sums of one window per line: blue, green, red, alpha; weighted by alpha (and not yet divided)
    // when premultiplied, so that no truncation darkens a translucent area pass after pass.
    std::vector<uint64_t> sums(size_t(Count) * 4);
    std::vector<TColor32> copy(size_t(Length) * size_t(Count));
    auto in = [&](int n, int k) -> TColor32 {
        n = std::clamp(n, 0, Length - 1);
        return copy[size_t(n) * size_t(Count) + size_t(k)];
    };
    auto add = [&](uint64_t* sum, TColor32 c, int sign) {
        const uint64_t a = c >> 24;
        uint64_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = (c >> 16) & 0xFF;
        if constexpr (Premultiplied) {
            b *= a;
            g *= a;
            r *= a;
        }
        if (sign > 0) {
            sum[0] += b, sum[1] += g, sum[2] += r, sum[3] += a;
        } else {
            sum[0] -= b, sum[1] -= g, sum[2] -= r, sum[3] -= a;
        }
    };
    // Averages rounded to nearest: a uniform area keeps its value, and the passes add no bias.
    auto divide = [](uint64_t Sum, uint64_t Divisor) { return TColor32((2 * Sum + Divisor) / (2 * Divisor)); };
    for (int pass = 0; pass < Passes; ++pass) {
        for (int n = 0; n < Length; ++n)
            for (int k = 0; k < Count; ++k)
                copy[size_t(n) * size_t(Count) + size_t(k)] = Data[size_t(n) * Step + size_t(k) * LineStep];
        std::fill(sums.begin(), sums.end(), 0u);
        for (int k = 0; k < Count; ++k)
            for (int n = -Radius; n <= Radius; ++n) add(&sums[size_t(k) * 4], in(n, k), 1);
        for (int n = 0; n < Length; ++n) {
            TColor32* out = Data + size_t(n) * Step;
            for (int k = 0; k < Count; ++k) {
                uint64_t* sum = &sums[size_t(k) * 4];
                TColor32 value;
                if constexpr (Premultiplied) {
                    if (sum[3] == 0) {
                        value = 0;
                    } else {
                        value = divide(sum[3], divisor) << 24 | divide(sum[2], sum[3]) << 16 |
                                divide(sum[1], sum[3]) << 8 | divide(sum[0], sum[3]);
                    }
                } else {
                    value = divide(sum[3], divisor) << 24 | divide(sum[2], divisor) << 16 |
                            divide(sum[1], divisor) << 8 | divide(sum[0], divisor);
                }
                out[size_t(k) * LineStep] = value;
                add(sum, in(n - Radius, k), -1);
                add(sum, in(n + Radius + 1, k), 1);
            }
        }
    }
}

template <bool Premultiplied>
void BoxBlur(TBitmap32& Bitmap, int Radius, int Passes)
{
    if (Radius <= 0 || Passes <= 0 || Bitmap.Empty()) return;
    // No image is wider than this; it keeps the window's sums far inside 64 bits.
    Radius = std::min(Radius, 30000);
    const int width = Bitmap.Width(), height = Bitmap.Height();
    for (int y = 0; y < height; ++y) BoxBlurLines<Premultiplied>(Bitmap.ScanLine(y), width, 1, 1, 0, Radius, Passes);
    BoxBlurLines<Premultiplied>(Bitmap.Bits(), height, width, size_t(width), 1, Radius, Passes);
}

} // namespace

void BoxBlur32(TBitmap32& Bitmap, int Radius, int Passes)
{
    BoxBlur<false>(Bitmap, Radius, Passes);
}

void BoxBlurPremultiplied32(TBitmap32& Bitmap, int Radius, int Passes)
{
    BoxBlur<true>(Bitmap, Radius, Passes);
}

// --- Selective Gaussian ---

void SelectiveGaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, int Delta, float Radius)
{
    ATELIER_ASSERT(&Source != &Dest);
    const int width = Source.Width(), height = Source.Height();
    Dest.SetSize(width, height);
    if (Source.Empty()) return;
    if (!(Radius > 0.0f)) {
        Dest.Assign(Source);
        return;
    }
    // With no neighbour in range not even the centre would count and the weights would sum to 0.
    Delta = std::max(Delta, 1);
    const int r = int(std::ceil(std::min(Radius, 1000.0f)));
    const double s = double(Radius) / double(GaussianKernelRadiusFactor);
    std::vector<int64_t> kernel(size_t(2 * r + 1));
    for (int i = -r; i <= r; ++i) kernel[size_t(i + r)] = int64_t(std::nearbyint(255.0 * std::exp(-double(i) * i / (2 * s * s))));
    const int64_t* k = kernel.data() + r;

    std::vector<uint8_t> plane(size_t(width) * size_t(height));
    // How much each pixel's colour counts: its alpha, so that colour under transparent pixels does not
    // bleed in; alpha itself counts alike everywhere.
    std::vector<uint8_t> alpha(plane.size());
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(Source.Bits()[i] >> 24);
    // Per image row and centre value: the row's weighted sum and weight sum, valid for one column.
    struct TRowTerm {
        int64_t E, F;
    };
    // Wide windows over busy images would compute most rows anew for every centre value, a cost of
    // the square of the radius per pixel. There each row's window is summed once per column by value,
    // as running totals over the values, so that any centre value's range takes two look-ups.
    const bool byValue = r >= 8;
    std::vector<TRowTerm> cache(byValue ? 0 : size_t(height) * 256);
    int lastRow[256];
    std::vector<int64_t> totalE(byValue ? size_t(height) * 257 : 0), totalF(totalE.size());
    // The average rounded to nearest, so that a uniform area keeps its value exactly; where no weight
    // counts (only transparent pixels in range) the colour stays as it was.
    auto average = [](int64_t E, int64_t F, int v) -> TColor32 {
        return F > 0 ? TColor32(std::min<int64_t>((2 * E + F) / (2 * F), 255)) : TColor32(v);
    };
    for (int shift = 0; shift < 32; shift += 8) {
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(Source.Bits()[i] >> shift);
        const bool isAlpha = shift == 24;
        for (int x = 0; x < width; ++x) {
            const int lo = std::max(-r, -x), hi = std::min(r, width - 1 - x);
            if (byValue) {
                for (int yy = 0; yy < height; ++yy) {
                    int64_t e[256] = {}, f[256] = {};
                    const size_t at = size_t(yy) * size_t(width) + size_t(x);
                    const uint8_t* row = plane.data() + at;
                    const uint8_t* weight = alpha.data() + at;
                    for (int i = lo; i <= hi; ++i) {
                        const int value = row[i];
                        const int64_t w = isAlpha ? k[i] : k[i] * weight[i];
                        e[value] += value * w;
                        f[value] += w;
                    }
                    int64_t* te = totalE.data() + size_t(yy) * 257;
                    int64_t* tf = totalF.data() + size_t(yy) * 257;
                    te[0] = tf[0] = 0;
                    for (int value = 0; value < 256; ++value) {
                        te[value + 1] = te[value] + e[value];
                        tf[value + 1] = tf[value] + f[value];
                    }
                }
                for (int y = 0; y < height; ++y) {
                    const int v = plane[size_t(y) * size_t(width) + size_t(x)];
                    const int first = std::max(v - Delta + 1, 0), last = std::min(v + Delta - 1, 255) + 1;
                    const int top = std::max(y - r, 0), bottom = std::min(y + r, height - 1);
                    int64_t E = 0, F = 0;
                    for (int yy = top; yy <= bottom; ++yy) {
                        const int64_t* te = totalE.data() + size_t(yy) * 257;
                        const int64_t* tf = totalF.data() + size_t(yy) * 257;
                        E += k[yy - y] * (te[last] - te[first]);
                        F += k[yy - y] * (tf[last] - tf[first]);
                    }
                    TColor32& out = Dest.Bits()[size_t(y) * size_t(width) + size_t(x)];
                    out = (out & ~(TColor32(0xFF) << shift)) | (average(E, F, v) << shift);
                }
                continue;
            }
            std::fill(std::begin(lastRow), std::end(lastRow), -1);
            for (int y = 0; y < height; ++y) {
                const int v = plane[size_t(y) * size_t(width) + size_t(x)];
                const int low = v - Delta, high = v + Delta;
                const int top = std::max(y - r, 0), bottom = std::min(y + r, height - 1);
                int64_t E = 0, F = 0;
                for (int yy = top; yy <= bottom; ++yy) {
                    TRowTerm& term = cache[size_t(yy) * 256 + size_t(v)];
                    if (yy > lastRow[v]) {
                        const size_t at = size_t(yy) * size_t(width) + size_t(x);
                        const uint8_t* row = plane.data() + at;
                        const uint8_t* weight = alpha.data() + at;
                        int64_t e = 0, f = 0;
                        for (int i = lo; i <= hi; ++i) {
                            const int value = row[i];
                            if (low < value && value < high) {
                                const int64_t w = isAlpha ? k[i] : k[i] * weight[i];
                                e += value * w;
                                f += w;
                            }
                        }
                        term = {e, f};
                    }
                    E += k[yy - y] * term.E;
                    F += k[yy - y] * term.F;
                }
                lastRow[v] = std::max(lastRow[v], bottom);
                TColor32& out = Dest.Bits()[size_t(y) * size_t(width) + size_t(x)];
                out = (out & ~(TColor32(0xFF) << shift)) | (average(E, F, v) << shift);
            }
        }
    }
}
