// Transforms of the bitmap editor on a 2048 x 2048 picture beside ImageMagick doing the same work in the
// same run, every side a fresh process: our time, ImageMagick's and their ratio (MagickBench.h says how
// each side is timed).
//
//
// Rows: resize to 1000 x 1000 with a Lanczos filter of three lobes; free rotation by 30 degrees with the
// same kernel into a result that holds the whole turned picture (ImageMagick's resampling distortion,
// which is the same work; its three-shear rotation, which only interpolates, is shown for reference);
// a hue shift by 30 degrees (ImageMagick's -modulate turns the hue by 180 degrees per 100).
// Target: every ratio at most 1.

#include "MagickBench.h"

#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "platform/AffineTransform.h"
#include "pixels/Resampler.h"
#include "pixels/Transformer.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace MagickBench;

constexpr int Side = 2048;

void Resize(const TBitmap32& Source, TBitmap32& Dest)
{
    Dest.SetSize(1000, 1000);
    ResampleBitmap(Dest, Source, TLanczosKernel(3));
}

// As the rotate action turns a picture: about the origin, into the smallest whole size, centred.
void Rotate(const TBitmap32& Source, TBitmap32& Dest, double Angle, int Quality)
{
    TAffineTransformation t;
    t.SetSrcRect(QRectF(0, 0, Source.Width(), Source.Height()));
    t.Rotate(Angle);
    const QRectF bounds = t.GetTransformedBounds();
    const int w = int(std::ceil(bounds.width() - 0.00001)), h = int(std::ceil(bounds.height() - 0.00001));
    t.Translate((w - bounds.width()) / 2 - bounds.left(), (h - bounds.height()) / 2 - bounds.top());
    Dest.SetSize(w, h);
    const TKernelTable table(TLanczosKernel(Quality), 256);
    TransformBitmap(Dest, Source, t, &table, 1);
}

std::vector<TBenchRow> Rows()
{
    std::vector<TBenchRow> rows;
    rows.push_back({"resize to 1000 x 1000 Lanczos", Resize, "-filter Lanczos -resize 1000x1000!"});
    rows.push_back({"rotate 30 Lanczos",
                    [](const TBitmap32& Source, TBitmap32& Dest) { Rotate(Source, Dest, 30, 3); },
                    "-virtual-pixel transparent -filter Lanczos +distort SRT 30"});
    rows.push_back({"rotate 30 (ImageMagick shears)",
                    [](const TBitmap32& Source, TBitmap32& Dest) { Rotate(Source, Dest, 30, 3); },
                    "-background none -rotate 30", false});
    rows.push_back({"hue shift by 30 degrees",
                    [](const TBitmap32& Source, TBitmap32& Dest) {
                        Dest.Assign(Source);
                        AdjustHueSaturationLightness(Dest, 30, 0, 0);
                    },
                    "-modulate 100,100,116.6667"});
    return rows;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<TBenchRow> rows = Rows();
    return Main(argc, argv, "BitmapTransformsBench", Side, rows, "operation", [&rows](const std::vector<double>& Ours, const std::vector<double>& Magick) {
        bool met = true;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Target && !(Ours[i] <= Magick[i])) met = false;
        std::printf("Target: every ratio at most 1 (the reference row excepted): %s\n", met ? "met" : "not met");
    });
}
