#include "koGraphics32Blur.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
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
    // Not a number or no width: the smallest filter; no finite sigma needs more than this.
    if (!(Sigma > 0.0f)) Sigma = 0.0f;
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

constexpr int StripRows = 16;

// Rows first, then columns, as a row filter over a transposed plane would do it: the rows go through
// a small transposed strip of StripRows rows so that both directions run across lanes.
void RecursiveGaussianPlane(float* Plane, int Width, int Height, const TRecursiveCoefficients& C)
{
    std::vector<float> work;
    std::vector<float> strip(size_t(Width) * StripRows);
    for (int top = 0; top < Height; top += StripRows) {
        const int rows = std::min(StripRows, Height - top);
        for (int r = 0; r < rows; ++r) {
            const float* src = Plane + size_t(top + r) * size_t(Width);
            for (int x = 0; x < Width; ++x) strip[size_t(x) * StripRows + r] = src[x];
        }
        // Unused lanes of the last strip are filtered too and thrown away.
        for (int r = rows; r < StripRows; ++r)
            for (int x = 0; x < Width; ++x) strip[size_t(x) * StripRows + r] = 0.0f;
        RecursiveGaussianLines(strip.data(), Width, StripRows, StripRows, C, work);
        for (int r = 0; r < rows; ++r) {
            float* dst = Plane + size_t(top + r) * size_t(Width);
            for (int x = 0; x < Width; ++x) dst[x] = strip[size_t(x) * StripRows + r];
        }
    }
    RecursiveGaussianLines(Plane, Height, Width, Width, C, work);
}

// Round to nearest, ties to even, into 0..255.
inline uint8_t RoundByte(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(std::lrint(v));
}

} // namespace

void GaussianBlurPlane8(uint8_t* Plane, int Width, int Height, float Sigma)
{
    if (Width <= 0 || Height <= 0) return;
    const TRecursiveCoefficients C = RecursiveCoefficients(Sigma);
    const TFlushDenormals flush;
    const size_t count = size_t(Width) * size_t(Height);
    std::vector<float> plane(count);
    for (size_t i = 0; i < count; ++i) plane[i] = float(Plane[i]);
    RecursiveGaussianPlane(plane.data(), Width, Height, C);
    for (size_t i = 0; i < count; ++i) Plane[i] = RoundByte(plane[i]);
}

void GaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, float Sigma)
{
    const int width = Source.Width();
    const int height = Source.Height();
    const size_t count = size_t(width) * size_t(height);
    // Colour is weighted by the source's own alpha, also when Dest is Source and its alpha is
    // rewritten before the colours are read.
    std::vector<uint8_t> sourceAlpha(count);
    for (size_t i = 0; i < count; ++i) sourceAlpha[i] = uint8_t(Source.Bits()[i] >> 24);
    Dest.SetSize(width, height);
    if (count == 0) return;

    const TRecursiveCoefficients C = RecursiveCoefficients(Sigma);
    const TFlushDenormals flush;
    std::vector<float> plane(count);
    const float inv255 = 1.0f / 255.0f;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const TColor32* src = Source.Bits();
        if (shift == 24) {
            for (size_t i = 0; i < count; ++i) plane[i] = float(sourceAlpha[i]);
        } else {
            for (size_t i = 0; i < count; ++i) {
                const uint32_t a = sourceAlpha[i];
                const uint32_t value = (src[i] >> shift) & 0xFF;
                plane[i] = a == 0 ? 0.0f : a == 255 ? float(value) : float(value) * float(a) * inv255;
            }
        }
        RecursiveGaussianPlane(plane.data(), width, height, C);
        TColor32* dst = Dest.Bits();
        const TColor32 keep = ~(TColor32(0xFF) << shift);
        if (shift == 24) {
            for (size_t i = 0; i < count; ++i) dst[i] = (dst[i] & keep) | (TColor32(RoundByte(plane[i])) << 24);
        } else {
            for (size_t i = 0; i < count; ++i) {
                const uint32_t a = dst[i] >> 24;
                const uint8_t value = a == 0     ? 0
                                      : a == 255 ? RoundByte(plane[i])
                                                 : RoundByte(plane[i] * 255.0f / float(a));
                dst[i] = (dst[i] & keep) | (TColor32(value) << shift);
            }
        }
    }
}
