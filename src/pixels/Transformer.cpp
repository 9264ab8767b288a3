/*
 * Maps each destination pixel centre back into the source through the inverse affine transform and
 * samples there. Sampling takes either the nearest pixel or a separable kernel table over
 * premultiplied source pixels. TransformBitmap reduces the transform to an origin and two step
 * vectors and shares one read-only job with every band of rows. Each band writes only its own
 * rows. Exceptions are kept per band, and the first is rethrown after all threads have joined.
 */
#include "Transformer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

namespace {

// Caps the taps per axis, and with them the kernel's reach, at 32 pixels; KernelRow's fixed arrays
// hold this many.
constexpr int MaxTaps = 64;

struct TRenderJob {
    TBitmap32* Dest;
    const TBitmap32* Source;
    const std::vector<TFloatPixel>* Premultiplied;
    const TKernelTable* Kernel;
    // Source point of the destination point (x, y): (U0 + Ux x + Uy y, V0 + Vx x + Vy y).
    double U0, Ux, Uy, V0, Vx, Vy;
};

void NearestRow(const TRenderJob& Job, int Y)
{
    const int sw = Job.Source->Width(), sh = Job.Source->Height();
    TColor32* out = Job.Dest->ScanLine(Y);
    const double cy = Y + 0.5;
    for (int x = 0, n = Job.Dest->Width(); x < n; ++x) {
        const double cx = x + 0.5;
        const double u = Job.U0 + Job.Ux * cx + Job.Uy * cy, v = Job.V0 + Job.Vx * cx + Job.Vy * cy;
        // With the identity, centre x + 0.5 floors back to pixel x.
        const double fx = std::floor(u), fy = std::floor(v);
        out[x] = fx >= 0 && fy >= 0 && fx < sw && fy < sh ? Job.Source->ScanLine(int(fy))[int(fx)] : 0;
    }
}

void KernelRow(const TRenderJob& Job, int Y)
{
    const int sw = Job.Source->Width(), sh = Job.Source->Height();
    const TKernelTable& kernel = *Job.Kernel;
    const int reach = std::clamp(int(std::ceil(kernel.GetWidth())), 1, MaxTaps / 2);
    const int taps = 2 * reach;
    const TFloatPixel* pixels = Job.Premultiplied->data();
    float wx[MaxTaps], wy[MaxTaps];
    TColor32* out = Job.Dest->ScanLine(Y);
    const double cy = Y + 0.5;
    for (int x = 0, n = Job.Dest->Width(); x < n; ++x) {
        const double cx = x + 0.5;
        // Pixel centres lie at half-integers, so the sample position in pixel indices is half less.
        const double sx = Job.U0 + Job.Ux * cx + Job.Uy * cy - 0.5;
        const double sy = Job.V0 + Job.Vx * cx + Job.Vy * cy - 0.5;
        if (sx <= -reach || sy <= -reach || sx >= sw - 1 + reach || sy >= sh - 1 + reach) {
            out[x] = 0;
            continue;
        }
        // sx = 10.3 with reach 2 gives ix = 9 and taps 9..12, at distances -1.3, -0.3, 0.7 and
        // 1.7.
        const int ix = int(std::floor(sx)) - reach + 1, iy = int(std::floor(sy)) - reach + 1;
        float sumX = 0, sumY = 0;
        for (int k = 0; k < taps; ++k) {
            wx[k] = kernel.Filter(float(ix + k - sx));
            wy[k] = kernel.Filter(float(iy + k - sy));
            sumX += wx[k];
            sumY += wy[k];
        }
        // Taps beyond the source are transparent: they keep their share of the weight.
        const int x0 = std::max(ix, 0) - ix, x1 = std::min(ix + taps, sw) - ix;
        const int y0 = std::max(iy, 0) - iy, y1 = std::min(iy + taps, sh) - iy;
        float b = 0, g = 0, r = 0, a = 0;
        for (int j = y0; j < y1; ++j) {
            const TFloatPixel* p = pixels + size_t(iy + j) * sw + ix;
            float rb = 0, rg = 0, rr = 0, ra = 0;
            for (int k = x0; k < x1; ++k) {
                rb += wx[k] * p[k].B;
                rg += wx[k] * p[k].G;
                rr += wx[k] * p[k].R;
                ra += wx[k] * p[k].A;
            }
            b += wy[j] * rb;
            g += wy[j] * rg;
            r += wy[j] * rr;
            a += wy[j] * ra;
        }
        const float norm = sumX * sumY;
        // A kernel that is 0 at every tap leaves nothing to normalise.
        if (norm == 0) {
            out[x] = 0;
            continue;
        }
        const float k = 1 / norm;
        out[x] = UnpremultiplyPixel({b * k, g * k, r * k, a * k});
    }
}

void RenderRows(const TRenderJob& Job, int First, int Last)
{
    for (int y = First; y < Last; ++y) {
        if (Job.Kernel)
            KernelRow(Job, y);
        else
            NearestRow(Job, y);
    }
}

} // namespace

void TransformBitmap(TBitmap32& Dest, const TBitmap32& Source, const TAffineTransformation& Transformation,
                     const TKernelTable* Kernel, int Threads)
{
    if (Dest.Empty()) return;
    if (Source.Empty()) {
        Dest.Clear(0);
        return;
    }
    TRenderJob job{&Dest, &Source, nullptr, Kernel, 0, 0, 0, 0, 0, 0};
    const QPointF origin = Transformation.ReverseTransform({0, 0});
    // Since the transform is affine, the source point of (x, y) is origin + x ex + y ey: three
    // reverse transforms serve every pixel.
    const QPointF ex = Transformation.ReverseTransform({1, 0}) - origin;
    const QPointF ey = Transformation.ReverseTransform({0, 1}) - origin;
    job.U0 = origin.x();
    job.V0 = origin.y();
    job.Ux = ex.x();
    job.Vx = ex.y();
    job.Uy = ey.x();
    job.Vy = ey.y();
    std::vector<TFloatPixel> premultiplied;
    if (Kernel) {
        premultiplied.resize(size_t(Source.Width()) * Source.Height());
        for (int y = 0; y < Source.Height(); ++y)
            PremultiplyRow(Source.ScanLine(y), premultiplied.data() + size_t(y) * Source.Width(), Source.Width());
        job.Premultiplied = &premultiplied;
    }
    // hardware_concurrency may report 0, hence the floor of 1. Capping at the height keeps every
    // band non-empty.
    int bands = Threads > 0 ? Threads : int(std::max(1u, std::thread::hardware_concurrency()));
    bands = std::clamp(bands, 1, Dest.Height());
    if (bands == 1) {
        RenderRows(job, 0, Dest.Height());
        return;
    }
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    const int h = Dest.Height();
    // h = 10 with three bands gives rows 0-3, 3-6 and 6-10; band 0 runs on the calling thread.
    for (int i = 1; i < bands; ++i) {
        workers.emplace_back([&, i] {
            try {
                RenderRows(job, h * i / bands, h * (i + 1) / bands);
            } catch (...) {
                errors[size_t(i)] = std::current_exception();
            }
        });
    }
    try {
        RenderRows(job, 0, h / bands);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    // Joining comes first: a std::thread destroyed while joinable calls std::terminate, and the
    // workers use this function's locals.
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}
