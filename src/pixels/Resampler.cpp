/*
 * Implements the kernels' filter functions, the table that samples a kernel, the conversion
 * between packed pixels and premultiplied floats, and the two-pass resampler. ResampleBitmap first
 * builds, for each axis, the source pixels and normalised weights of every output pixel. It then
 * filters each premultiplied source row to the destination width in a float buffer. Finally it
 * sums those buffered rows down each column into Dest, converting back to straight alpha.
 */
#include "Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

double Sinc(double X)
{
    // The 0 case avoids 0 / 0; the limit there is 1.
    if (X == 0) return 1;
    const double t = Pi * X;
    return std::sin(t) / t;
}

// A cubic of the family with parameters B and C (Mitchell and Netravali's form).
double BCCubic(double X, double B, double C)
{
    // Below 1 the inner cubic applies, from 1 to 2 the outer one, and beyond 2 the value is 0. At
    // 0 it gives (6 - 2B) / 6: 1 for B = 0 and 2/3 for the B-spline's B = 1.
    const double x = std::abs(X);
    if (x < 1)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    if (x < 2)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
    return 0;
}

} // namespace

double TBoxKernel::Filter(double X) const
{
    return X >= -0.5 && X < 0.5 ? 1 : 0;
}

double TLinearKernel::Filter(double X) const
{
    const double x = std::abs(X);
    return x < 1 ? 1 - x : 0;
}

double TCosineKernel::Filter(double X) const
{
    const double x = std::abs(X);
    return x < 1 ? (1 + std::cos(Pi * x)) / 2 : 0;
}

double TSplineKernel::Filter(double X) const
{
    return BCCubic(X, 1, 0);
}

double TMitchellKernel::Filter(double X) const
{
    return BCCubic(X, 1.0 / 3, 1.0 / 3);
}

double TCubicKernel::Filter(double X) const
{
    return BCCubic(X, 0, 0.5);
}

double THermiteKernel::Filter(double X) const
{
    const double x = std::abs(X);
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

double TGaussianKernel::Filter(double X) const
{
    // exp(-2 x^2) is exp(-x^2 / (2 sigma^2)) with sigma 0.5, so the cut at 2 lies four sigmas out.
    return std::abs(X) < 2 ? std::exp(-2 * X * X) : 0;
}

double TWindowedSincKernel::Filter(double X) const
{
    const double x = std::abs(X);
    return x < FWidth ? Sinc(x) * Window(x / FWidth) : 0;
}

double TLanczosKernel::Window(double T) const
{
    return Sinc(T);
}

double TBlackmanKernel::Window(double T) const
{
    // At T = 0 the terms sum to 1, and at T = 1 to 0.42 - 0.5 + 0.08 = 0.
    return 0.42 + 0.5 * std::cos(Pi * T) + 0.08 * std::cos(2 * Pi * T);
}

double THannKernel::Window(double T) const
{
    return 0.5 + 0.5 * std::cos(Pi * T);
}

double THammingKernel::Window(double T) const
{
    return 0.54 + 0.46 * std::cos(Pi * T);
}

double TSinshKernel::Window(double T) const
{
    const double w = GetWidth();
    return 1 - std::sinh(w * T) / std::sinh(w);
}

// FScale maps |x| to table steps. Width 2 and N = 4 give scale 2 and samples at 0, 0.5, 1, 1.5 and
// 2; Filter(0.75) then reads t = 1.5, the midpoint of the samples at 0.5 and 1. N below 1 is taken
// as 1.
TKernelTable::TKernelTable(const TCustomKernel& Kernel, int N)
    : FWidth(Kernel.GetWidth()), FN(std::max(N, 1)), FScale(float(FN / FWidth)), FValues(size_t(FN) + 2, 0.0f)
{
    for (int i = 0; i <= FN; ++i) FValues[size_t(i)] = float(Kernel.Filter(FWidth * i / FN));
    // The width itself lies outside the kernel; the extra entry keeps interpolation in bounds.
    FValues[size_t(FN)] = 0;
}

void PremultiplyRow(const TColor32* Source, TFloatPixel* Dest, int Count)
{
    constexpr float Inv255 = 1.0f / 255;
    for (int i = 0; i < Count; ++i) {
        const TColor32 c = Source[i];
        // Blue sits in the low byte and alpha in the high one. Alpha 128 turns red 200 into about
        // 100.4, while alpha is kept unscaled.
        const float a = float(c >> 24);
        const float k = a * Inv255;
        Dest[i] = {float(c & 0xFF) * k, float((c >> 8) & 0xFF) * k, float((c >> 16) & 0xFF) * k, a};
    }
}

TColor32 UnpremultiplyPixel(const TFloatPixel& P)
{
    const float a = std::min(P.A, 255.0f);
    // The negated test also sends NaN alpha to 0. The clamp catches colours that negative kernel
    // lobes leave above their alpha or below 0, and + 0.5 before truncation rounds to nearest.
    if (!(a >= 0.5f)) return 0;
    const float k = 255.0f / a;
    auto channel = [k](float v) { return uint32_t(std::clamp(v * k, 0.0f, 255.0f) + 0.5f); };
    return uint32_t(a + 0.5f) << 24 | channel(P.R) << 16 | channel(P.G) << 8 | channel(P.B);
}

namespace {

// The source pixels one output pixel of a row or column reads, and their weights (summing to one).
struct TContributions {
    std::vector<int> Start, Count, Offset;
    std::vector<float> Weights;
};

TContributions Contributions(int SourceLength, int DestLength, const TCustomKernel& Kernel)
{
    TContributions result;
    const double scale = double(SourceLength) / DestLength;
    const double stretch = std::max(scale, 1.0);
    const double support = Kernel.GetWidth() * stretch;
    std::vector<double> folded;
    for (int j = 0; j < DestLength; ++j) {
        // Example: 4 source pixels onto 2 with the tent kernel. Scale and stretch are 2 and the
        // centre for j = 0 is 0.5. Taps -1..2 weigh 0.25, 0.75, 0.75, 0.25; tap -1 folds onto
        // pixel 0, giving 1, 0.75, 0.25, normalised to 0.5, 0.375, 0.125.
        const double centre = (j + 0.5) * scale - 0.5;
        const int lo = int(std::ceil(centre - support)), hi = int(std::floor(centre + support));
        const int first = std::clamp(lo, 0, SourceLength - 1), last = std::clamp(hi, 0, SourceLength - 1);
        folded.assign(size_t(last - first + 1), 0.0);
        double sum = 0;
        for (int i = lo; i <= hi; ++i) {
            const double w = Kernel.Filter((i - centre) / stretch);
            folded[size_t(std::clamp(i, 0, SourceLength - 1) - first)] += w;
            sum += w;
        }
        int start = first, count = int(folded.size());
        if (std::abs(sum) < 1e-9) {
            // Only a kernel that vanishes between samples gets here: take the nearest pixel.
            start = std::clamp(int(std::floor(centre + 0.5)), 0, SourceLength - 1);
            folded.assign(1, 1.0);
            count = 1;
            sum = 1;
        }
        // Zero weights at the ends cost time and add nothing.
        int skip = 0;
        while (count > 1 && folded[size_t(skip)] == 0) ++skip, --count;
        while (count > 1 && folded[size_t(skip + count - 1)] == 0) --count;
        // Start, Count and Offset share one index per output pixel; Offset is where that pixel's
        // weights begin in the flat Weights array.
        result.Start.push_back(start + skip);
        result.Count.push_back(count);
        result.Offset.push_back(int(result.Weights.size()));
        for (int k = 0; k < count; ++k) result.Weights.push_back(float(folded[size_t(skip + k)] / sum));
    }
    return result;
}

} // namespace

void ResampleBitmap(TBitmap32& Dest, const TBitmap32& Source, const TCustomKernel& Kernel)
{
    // Nothing to fill; an empty Source leaves Dest transparent black.
    if (Dest.Empty()) return;
    if (Source.Empty()) {
        Dest.Clear(0);
        return;
    }
    const int sw = Source.Width(), sh = Source.Height(), dw = Dest.Width(), dh = Dest.Height();
    const TContributions across = Contributions(sw, dw, Kernel);
    const TContributions down = Contributions(sh, dh, Kernel);

    // Rows first: the source rows scaled to the new width.
    std::vector<TFloatPixel> rows(size_t(dw) * sh);
    std::vector<TFloatPixel> line(static_cast<size_t>(sw));
    for (int y = 0; y < sh; ++y) {
        PremultiplyRow(Source.ScanLine(y), line.data(), sw);
        TFloatPixel* out = rows.data() + size_t(y) * dw;
        for (int x = 0; x < dw; ++x) {
            const TFloatPixel* p = line.data() + across.Start[size_t(x)];
            const float* w = across.Weights.data() + across.Offset[size_t(x)];
            float b = 0, g = 0, r = 0, a = 0;
            for (int k = 0, n = across.Count[size_t(x)]; k < n; ++k) {
                b += w[k] * p[k].B;
                g += w[k] * p[k].G;
                r += w[k] * p[k].R;
                a += w[k] * p[k].A;
            }
            out[x] = {b, g, r, a};
        }
    }
    // Then the columns, a whole output row at a time.
    std::vector<float> sum(size_t(dw) * 4);
    for (int y = 0; y < dh; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = down.Weights.data() + down.Offset[size_t(y)];
        for (int k = 0, n = down.Count[size_t(y)]; k < n; ++k) {
            // A buffered row is read as dw x 4 floats in B, G, R, A order, so one loop weights
            // every channel of the whole row.
            const float* src = &rows[size_t(down.Start[size_t(y)] + k) * dw].B;
            const float weight = w[k];
            float* acc = sum.data();
            for (int i = 0; i < dw * 4; ++i) acc[i] += weight * src[i];
        }
        TColor32* out = Dest.ScanLine(y);
        for (int x = 0; x < dw; ++x) {
            const float* p = sum.data() + size_t(x) * 4;
            out[x] = UnpremultiplyPixel({p[0], p[1], p[2], p[3]});
        }
    }
}
