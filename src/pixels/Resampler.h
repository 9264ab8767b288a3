#pragma once

// Reconstruction kernels and the separable kernel resampler that scales a whole 32-bit bitmap onto
// another. Weights apply to alpha-premultiplied values, so transparent pixels lend no colour to their
// neighbours; a uniform picture stays uniform with every kernel, as the weights of each output pixel are
// normalised to one. Pixels beyond the source's edges repeat the edge.

#include "platform/Bitmap32.h"

#include <memory>
#include <vector>

// A symmetric kernel: Filter(x) for |x| < Width(), 0 beyond.
class TCustomKernel
{
public:
    virtual ~TCustomKernel() = default;
    virtual double Filter(double X) const = 0;
    virtual double GetWidth() const = 0;
};

// 1 on [-0.5, 0.5).
class TBoxKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 0.5; }
};
// The tent 1 - |x|.
class TLinearKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 1; }
};
// (1 + cos(pi x)) / 2.
class TCosineKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 1; }
};
// The cubic B-spline (smooth, never negative).
class TSplineKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 2; }
};
// The cubic with B = C = 1/3.
class TMitchellKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 2; }
};
// The interpolating cubic with a = -0.5.
class TCubicKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 2; }
};
// 2|x|^3 - 3|x|^2 + 1.
class THermiteKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 1; }
};
// A Gaussian of sigma 0.5, cut at 2.
class TGaussianKernel : public TCustomKernel {
public:
    double Filter(double X) const override;
    double GetWidth() const override { return 2; }
};

// sinc(x) times a window that is 1 at 0 and falls to 0 at the width.
class TWindowedSincKernel : public TCustomKernel {
public:
    explicit TWindowedSincKernel(double AWidth = 3) : FWidth(AWidth > 0 ? AWidth : 1) {}
    double Filter(double X) const override;
    double GetWidth() const override { return FWidth; }

protected:
    // T = |x| / width, 0..1.
    virtual double Window(double T) const = 0;

private:
    double FWidth;
};
// Window sinc(t): the Lanczos kernel of the given width (its number of lobes).
class TLanczosKernel : public TWindowedSincKernel {
public:
    using TWindowedSincKernel::TWindowedSincKernel;
protected:
    double Window(double T) const override;
};
class TBlackmanKernel : public TWindowedSincKernel {
public:
    using TWindowedSincKernel::TWindowedSincKernel;
protected:
    double Window(double T) const override;
};
class THannKernel : public TWindowedSincKernel {
public:
    using TWindowedSincKernel::TWindowedSincKernel;
protected:
    double Window(double T) const override;
};
class THammingKernel : public TWindowedSincKernel {
public:
    using TWindowedSincKernel::TWindowedSincKernel;
protected:
    double Window(double T) const override;
};
// Window 1 - sinh(w t) / sinh(w) with w the width: flat near 0, steep near the edge, so it keeps more of
// the main lobe than Hann and still reaches 0 at the edge.
class TSinshKernel : public TWindowedSincKernel {
public:
    using TWindowedSincKernel::TWindowedSincKernel;
protected:
    double Window(double T) const override;
};

// Samples of a kernel at N + 1 evenly spaced points of [0, width], read back with linear interpolation.
class TKernelTable
{
public:
    TKernelTable(const TCustomKernel& Kernel, int N);
    double GetWidth() const { return FWidth; }
    float Filter(float X) const
    {
        const float t = (X < 0 ? -X : X) * FScale;
        if (!(t < float(FN))) return 0;
        const int i = int(t);
        const float f = t - float(i);
        return FValues[i] + (FValues[i + 1] - FValues[i]) * f;
    }

private:
    double FWidth;
    int FN;
    float FScale;
    std::vector<float> FValues;
};

// Dest keeps its size and receives the whole of Source scaled over it, replacing what was there. When
// shrinking, the kernel is stretched by the factor so that every source pixel contributes.
void ResampleBitmap(TBitmap32& Dest, const TBitmap32& Source, const TCustomKernel& Kernel);

// Alpha-premultiplied float copies of pixels (blue, green, red, alpha), the working form of the resampler
// and the sampler of free transformations.
struct TFloatPixel {
    float B, G, R, A;
};
void PremultiplyRow(const TColor32* Source, TFloatPixel* Dest, int Count);
// Back to straight alpha, rounded and limited to 0..255; a pixel whose alpha rounds to 0 becomes 0.
TColor32 UnpremultiplyPixel(const TFloatPixel& P);
