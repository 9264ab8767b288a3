#include "koGraphics32Blur.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <utility>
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

// --- The recursive filter as a short kernel ---
//
// For small sigmas the recursive filter's response to a single sample dies out within a few pixels. There
// the same filter runs as a direct convolution with that response: rows of premultiplied pixels are
// filtered along the row into a ring of rows, and every output row is the weighted sum of its ring rows,
// so the picture is read once, in order, and nothing but the ring is held. The arithmetic is float across
// the four channels of two or four pixels a vector, four vectors a block, so that the compiler keeps every
// sum in registers.

// Longer kernels cost more than the recursive filter, whose cost does not grow with sigma.
constexpr int MaxKernelRadius = 32;
// Where the kernel is cut: what is left out moves no output (rows then columns) by more than this many
// levels.
constexpr double KernelCutLevels = 1.0;

// Taps w[0..R] of the recursive filter's response to one unit sample (symmetric: w[-k] = w[k]), cut where
// the rest is too small to show and summing to 1; empty where that needs more than MaxKernelRadius.
std::vector<float> RecursiveKernel(const TRecursiveCoefficients& C)
{
    // The filter's boundaries continue the line with its end samples: on a line of zeros the response
    // to a sample in the middle is exactly its response on an endless line.
    constexpr int reach = 4 * MaxKernelRadius;
    constexpr int length = 2 * reach + 1;
    std::vector<float> line(length, 0.0f), work;
    line[reach] = 1.0f;
    RecursiveGaussianLines(line.data(), length, 1, 1, C, work);
    std::vector<double> h(reach + 1);
    for (int k = 0; k <= reach; ++k) h[size_t(k)] = (double(line[size_t(reach + k)]) + double(line[size_t(reach - k)])) / 2;
    // Half the summed difference to the whole response is the most a cut kernel moves one pass of a
    // picture of levels 0 and 255; two passes at most twice that.
    double outside = 0;
    for (int k = reach; k > MaxKernelRadius; --k) outside += 2 * std::abs(h[size_t(k)]);
    for (int r = 0; r <= MaxKernelRadius; ++r) {
        double kept = h[0], rest = outside;
        for (int k = 1; k <= r; ++k) kept += 2 * h[size_t(k)];
        for (int k = r + 1; k <= MaxKernelRadius; ++k) rest += 2 * std::abs(h[size_t(k)]);
        const double scaled = std::abs(kept - 1.0) + rest; // ~ both the kept taps' rescaling and the lost tail
        if (255.0 * scaled > KernelCutLevels) continue;
        std::vector<float> taps(size_t(r) + 1);
        for (int k = 0; k <= r; ++k) taps[size_t(k)] = float(h[size_t(k)] / kept);
        return taps;
    }
    return {};
}

// Vectors of P pixels of four floats (blue, green, red, alpha), and their integer and byte views.
template <int P>
struct TPixelVectors {
    static constexpr int Lanes = 4 * P;
    typedef float TFloat __attribute__((vector_size(Lanes * 4)));
    // Loads and stores of rows at any float's offset.
    typedef float TFloatUnaligned __attribute__((vector_size(Lanes * 4), aligned(4)));
    typedef float THalf __attribute__((vector_size(Lanes * 2)));
    typedef int32_t TInt __attribute__((vector_size(Lanes * 4)));
    typedef int32_t TIntUnaligned __attribute__((vector_size(Lanes * 4), aligned(4)));
    typedef uint8_t TBytes __attribute__((vector_size(Lanes * 4)));
    typedef uint8_t TPixelBytes __attribute__((vector_size(Lanes)));

    // Lane L of Out is lane J * P + L / 4 of In: pixel J * P + L / 4 of a block's values, one a lane, spread
    // over its four channels.
    template <int J, typename V, size_t... L>
    static void Spread(const V& In, V& Out, std::index_sequence<L...>)
    {
        Out = __builtin_shufflevector(In, In, (J * P + int(L) / 4)...);
    }
    template <int J, typename V>
    static void Spread(const V& In, V& Out)
    {
        Spread<J>(In, Out, std::make_index_sequence<Lanes>());
    }
    // Every lane gets its pixel's alpha.
    template <size_t... L>
    static void AlphaOfEach(const TFloat& In, TFloat& Out, std::index_sequence<L...>)
    {
        Out = __builtin_shufflevector(In, In, (int(L) / 4 * 4 + 3)...);
    }
    // The alphas of two vectors' pixels, in order.
    template <size_t... M>
    static void Alphas(const TFloat& A, const TFloat& B, THalf& Out, std::index_sequence<M...>)
    {
        Out = __builtin_shufflevector(A, B, (4 * int(M) + 3)...);
    }
    template <size_t... L>
    static void Join(const THalf& A, const THalf& B, TFloat& Out, std::index_sequence<L...>)
    {
        Out = __builtin_shufflevector(A, B, int(L)...);
    }
    // The low byte of every lane.
    template <size_t... M>
    static void LowBytes(const TBytes& In, TPixelBytes& Out, std::index_sequence<M...>)
    {
        Out = __builtin_shufflevector(In, In, (4 * int(M))...);
    }
};

// Pixels a block: four vectors; rows are padded to a whole number of the longest blocks.
constexpr int KernelBlock = 16;

// Output rows a band (even), and the bytes of the ring rows' columns a band sums at a time.
constexpr int KernelBand = 16;
constexpr int KernelChunkBytes = 32 << 10;

inline size_t KernelPadded(int Width) { return (size_t(Width) + KernelBlock - 1) / KernelBlock * KernelBlock; }

// Pixels before a premultiplied row's first: R of the edge, rounded up so that the row's blocks start on
// 64 bytes, where whole vectors load without crossing cache lines.
inline size_t KernelLead(int R) { return (size_t(R) + 3) / 4 * 4; }

// The floats of KernelBlur's line: one premultiplied row with its edges, whole vectors of 64 bytes.
inline size_t KernelLineFloats(int Width, int R) { return (KernelLead(R) + KernelPadded(Width) + size_t(R) + 3) / 4 * 16; }

// The floats of KernelBlur's work (on 64 bytes): the line and the ring.
inline size_t KernelWorkFloats(int Width, int R)
{
    return KernelLineFloats(Width, R) + size_t(KernelBand + 2 * R) * KernelPadded(Width) * 4;
}

// Blurs Source into Dest (which may be Source, already sized) with the taps W[0..R], P pixels a vector.
template <int P>
inline void KernelBlur(const TBitmap32& Source, TBitmap32& Dest, const float* W, int R, float* Work)
{
    using V = TPixelVectors<P>;
    using TFloat = typename V::TFloat;
    using TInt = typename V::TInt;
    constexpr int lanes = V::Lanes;
    constexpr int block = 4 * P;
    auto load = [](const float* At) -> const typename V::TFloatUnaligned& {
        return *reinterpret_cast<const typename V::TFloatUnaligned*>(At);
    };
    auto storeTo = [](float* At) -> typename V::TFloatUnaligned& { return *reinterpret_cast<typename V::TFloatUnaligned*>(At); };

    const int width = Source.Width(), height = Source.Height();
    const int padded = int(KernelPadded(width));
    const size_t rowFloats = size_t(padded) * 4;
    // One source row premultiplied, R pixels of its edges repeated on each side (and the blocks' tail).
    const size_t lead = KernelLead(R);
    float* line = Work;
    float* ring = Work + KernelLineFloats(width, R);
    const int ringRows = KernelBand + 2 * R;
    TFloat colourLanes, alphaLanes;
    TInt colourMask, byteShifts;
    for (int l = 0; l < lanes; ++l) {
        const bool alpha = l % 4 == 3;
        colourLanes[l] = alpha ? 0.0f : 1.0f;
        alphaLanes[l] = alpha ? 1.0f : 0.0f;
        colourMask[l] = alpha ? 0 : -1;
        byteShifts[l] = 8 * (l % 4);
    }
    const float inv255 = 1.0f / 255.0f;

    // A block of pixels: bytes to floats, colours times alpha / 255 (alpha 255 times exactly 1).
    auto premultiply = [&](const TColor32* Pixels, float* To) {
        const TInt pixels = *reinterpret_cast<const typename V::TIntUnaligned*>(Pixels);
        auto one = [&](const TInt& Lanes, float* Out) {
            const TFloat v = __builtin_convertvector((Lanes >> byteShifts) & 255, TFloat);
            TFloat alpha;
            V::AlphaOfEach(v, alpha, std::make_index_sequence<lanes>());
            storeTo(Out) = v * (alpha * inv255 * colourLanes + alphaLanes);
        };
        TInt spread;
        V::template Spread<0>(pixels, spread);
        one(spread, To);
        V::template Spread<1>(pixels, spread);
        one(spread, To + lanes);
        V::template Spread<2>(pixels, spread);
        one(spread, To + 2 * lanes);
        V::template Spread<3>(pixels, spread);
        one(spread, To + 3 * lanes);
    };

    auto filterRow = [&](int Y, float* Out) {
        const TColor32* src = Source.ScanLine(Y);
        int x = 0;
        for (; x + block <= width; x += block) premultiply(src + x, line + (lead + size_t(x)) * 4);
        TColor32 pixels[KernelBlock];
        if (x < width) {
            // The last few pixels, and after them the last again up to the block's end.
            std::fill(std::copy(src + x, src + width, pixels), pixels + block, src[width - 1]);
            premultiply(pixels, line + (lead + size_t(x)) * 4);
        }
        std::fill(pixels, pixels + block, src[0]);
        pixels[1] = src[width - 1];
        float ends[KernelBlock * 4];
        premultiply(pixels, ends);
        for (size_t i = 0; i < lead; ++i) std::memcpy(line + i * 4, ends, 4 * sizeof(float));
        for (size_t i = lead + size_t(width); i < lead + size_t(padded + R); ++i) std::memcpy(line + i * 4, ends + 4, 4 * sizeof(float));
        for (int b = 0; b < padded; b += block) {
            const float* c = line + (lead + size_t(b)) * 4;
            TFloat s0 = W[0] * load(c), s1 = W[0] * load(c + lanes), s2 = W[0] * load(c + 2 * lanes),
                   s3 = W[0] * load(c + 3 * lanes);
            for (int k = 1; k <= R; ++k) {
                const float* lo = c - 4 * k;
                const float* hi = c + 4 * k;
                const float w = W[k];
                s0 += w * (load(lo) + load(hi));
                s1 += w * (load(lo + lanes) + load(hi + lanes));
                s2 += w * (load(lo + 2 * lanes) + load(hi + 2 * lanes));
                s3 += w * (load(lo + 3 * lanes) + load(hi + 3 * lanes));
            }
            float* out = Out + size_t(b) * 4;
            storeTo(out) = s0;
            storeTo(out + lanes) = s1;
            storeTo(out + 2 * lanes) = s2;
            storeTo(out + 3 * lanes) = s3;
        }
    };

    // A block of premultiplied sums back to bytes: alpha rounded, colours divided by it (one division for
    // the block), then rounded; to nearest, ties to even: adding 1.5 x 2^23 leaves the rounded value in the
    // low bits, clamped in integers, where the vector units have a minimum and maximum.
    auto store = [&](const TFloat& S0, const TFloat& S1, const TFloat& S2, const TFloat& S3, TColor32* To) {
        constexpr float magic = 12582912.0f;
        constexpr int32_t magicBits = 0x4B400000;
        auto round = [&](const TFloat& X, TInt& Out) {
            Out = reinterpret_cast<TInt>(X + magic) - magicBits;
            Out = Out < 0 ? 0 : Out;
            Out = Out > 255 ? 255 : Out;
        };
        typename V::THalf low, high;
        V::Alphas(S0, S1, low, std::make_index_sequence<lanes / 2>());
        V::Alphas(S2, S3, high, std::make_index_sequence<lanes / 2>());
        TFloat alphas;
        V::Join(low, high, alphas, std::make_index_sequence<lanes>());
        TInt alpha;
        round(alphas, alpha);
        // Alpha 0 gives colour 0: 255 / 1 times 0; alpha 255 divides by exactly 1.
        const TInt some = alpha < 1 ? alpha : 1;
        const TInt divisor = alpha > 1 ? alpha : 1;
        const TFloat factor = 255.0f / __builtin_convertvector(divisor, TFloat) * __builtin_convertvector(some, TFloat);
        auto one = [&](const TFloat& S, const TFloat& Factor, const TInt& Alpha, TColor32* Out) {
            TInt colour;
            round(S * Factor, colour);
            const auto bytes = reinterpret_cast<typename V::TBytes>((colour & colourMask) | (Alpha & ~colourMask));
            typename V::TPixelBytes pixels;
            V::LowBytes(bytes, pixels, std::make_index_sequence<lanes>());
            std::memcpy(Out, &pixels, sizeof pixels);
        };
        TFloat f;
        TInt a;
        V::template Spread<0>(factor, f);
        V::template Spread<0>(alpha, a);
        one(S0, f, a, To);
        V::template Spread<1>(factor, f);
        V::template Spread<1>(alpha, a);
        one(S1, f, a, To + P);
        V::template Spread<2>(factor, f);
        V::template Spread<2>(alpha, a);
        one(S2, f, a, To + 2 * P);
        V::template Spread<3>(factor, f);
        V::template Spread<3>(alpha, a);
        one(S3, f, a, To + 3 * P);
    };

    // Bands of KernelBand output rows, a few columns at a time, so that the ring rows a band reads stay in
    // the first-level cache while every output row of the band sums them; two output rows at a time, so
    // that every ring row loaded serves both. Taps of the first and the second by ring row, 0 where a row is
    // out of a kernel's reach.
    std::vector<const float*> rows(size_t(KernelBand + 2 * R + 1));
    std::vector<float> taps(2 * size_t(2 * R + 2), 0.0f);
    float* first = taps.data();
    float* second = first + (2 * R + 2);
    for (int j = 0; j < 2 * R + 2; ++j) {
        if (j <= 2 * R) first[j] = W[std::abs(j - R)];
        if (j >= 1) second[j] = W[std::abs(j - R - 1)];
    }
    const int chunk = std::max(block, KernelChunkBytes / (ringRows * 16) / block * block);
    int next = 0; // the next source row to filter into the ring
    TColor32 tail[KernelBlock];
    for (int top = 0; top < height; top += KernelBand) {
        const int bottom = std::min(height, top + KernelBand);
        for (; next < height && next < bottom + R; ++next) filterRow(next, ring + size_t(next % ringRows) * rowFloats);
        for (int j = 0; j < int(rows.size()); ++j) {
            const int from = std::clamp(top - R + j, 0, height - 1);
            rows[size_t(j)] = ring + size_t(from % ringRows) * rowFloats;
        }
        for (int left = 0; left < padded; left += chunk) {
            const int right = std::min(padded, left + chunk);
            for (int y = top; y < bottom; y += 2) {
                const float* const* in = rows.data() + (y - top);
                TColor32* dst0 = Dest.ScanLine(y);
                TColor32* dst1 = y + 1 < height ? Dest.ScanLine(y + 1) : nullptr;
                for (int b = left; b < right; b += block) {
                    const size_t at = size_t(b) * 4;
                    TFloat s0 = {}, s1 = {}, s2 = {}, s3 = {}, t0 = {}, t1 = {}, t2 = {}, t3 = {};
                    for (int j = 0; j < 2 * R + 2; ++j) {
                        const float* from = in[j] + at;
                        const float w = first[j], v = second[j];
                        const TFloat i0 = load(from), i1 = load(from + lanes), i2 = load(from + 2 * lanes),
                                     i3 = load(from + 3 * lanes);
                        s0 += w * i0;
                        s1 += w * i1;
                        s2 += w * i2;
                        s3 += w * i3;
                        t0 += v * i0;
                        t1 += v * i1;
                        t2 += v * i2;
                        t3 += v * i3;
                    }
                    if (b >= width) continue;
                    const bool whole = b + block <= width;
                    store(s0, s1, s2, s3, whole ? dst0 + b : tail);
                    if (!whole) std::memcpy(dst0 + b, tail, size_t(width - b) * sizeof(TColor32));
                    if (dst1) {
                        store(t0, t1, t2, t3, whole ? dst1 + b : tail);
                        if (!whole) std::memcpy(dst1 + b, tail, size_t(width - b) * sizeof(TColor32));
                    }
                }
            }
        }
    }
}

// The same code compiled for the vector units a processor has, chosen when the blur runs: four pixels a
// vector where the processor has 512-bit vectors, two where it has 256-bit ones.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ATELIER_BLUR_DISPATCH 1
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,fma"), flatten)) void
KernelBlurAvx512(const TBitmap32& Source, TBitmap32& Dest, const float* W, int R, float* Work)
{
    KernelBlur<4>(Source, Dest, W, R, Work);
}

__attribute__((target("avx2,fma"), flatten)) void KernelBlurAvx2(const TBitmap32& Source, TBitmap32& Dest, const float* W,
                                                                   int R, float* Work)
{
    KernelBlur<2>(Source, Dest, W, R, Work);
}
#endif

__attribute__((flatten)) void KernelBlurPlain(const TBitmap32& Source, TBitmap32& Dest, const float* W, int R, float* Work)
{
    KernelBlur<2>(Source, Dest, W, R, Work);
}

void RunKernelBlur(const TBitmap32& Source, TBitmap32& Dest, const std::vector<float>& Taps)
{
    const int r = int(Taps.size()) - 1;
    // Vectors of rows load whole from 64 bytes on.
    const auto buffer = std::make_unique_for_overwrite<float[]>(KernelWorkFloats(Source.Width(), r) + 16);
    float* work = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(buffer.get()) + 63) & ~uintptr_t(63));
#if defined(ATELIER_BLUR_DISPATCH)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma")) {
        KernelBlurAvx512(Source, Dest, Taps.data(), r, work);
        return;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        KernelBlurAvx2(Source, Dest, Taps.data(), r, work);
        return;
    }
#endif
    KernelBlurPlain(Source, Dest, Taps.data(), r, work);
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

std::vector<float> GaussianBlurKernel(float Sigma)
{
    if (!(Sigma > 0.0f)) return {};
    return RecursiveKernel(RecursiveCoefficients(Sigma));
}

void GaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, float Sigma)
{
    if (Sigma > 0.0f && !Source.Empty()) {
        const std::vector<float> taps = GaussianBlurKernel(Sigma);
        if (!taps.empty()) {
            Dest.SetSize(Source.Width(), Source.Height());
            RunKernelBlur(Source, Dest, taps);
            return;
        }
    }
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
    // Written whole at every pass before it is read: not cleared.
    const auto copy = std::make_unique_for_overwrite<TColor32[]>(size_t(Length) * size_t(Count));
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

    // One channel at a time, written whole before it is read: not cleared.
    const size_t count = size_t(width) * size_t(height);
    const auto plane = std::make_unique_for_overwrite<uint8_t[]>(count);
    // How much each pixel's colour counts: its alpha, so that colour under transparent pixels does not
    // bleed in; alpha itself counts alike everywhere.
    const auto alpha = std::make_unique_for_overwrite<uint8_t[]>(count);
    for (size_t i = 0; i < count; ++i) alpha[i] = uint8_t(Source.Bits()[i] >> 24);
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
        for (size_t i = 0; i < count; ++i) plane[i] = uint8_t(Source.Bits()[i] >> shift);
        const bool isAlpha = shift == 24;
        for (int x = 0; x < width; ++x) {
            const int lo = std::max(-r, -x), hi = std::min(r, width - 1 - x);
            if (byValue) {
                for (int yy = 0; yy < height; ++yy) {
                    int64_t e[256] = {}, f[256] = {};
                    const size_t at = size_t(yy) * size_t(width) + size_t(x);
                    const uint8_t* row = plane.get() + at;
                    const uint8_t* weight = alpha.get() + at;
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
                        const uint8_t* row = plane.get() + at;
                        const uint8_t* weight = alpha.get() + at;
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
