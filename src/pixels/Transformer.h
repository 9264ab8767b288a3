#pragma once

// Renders a bitmap through an affine transformation: every pixel of the destination takes the source
// sampled at the point its centre maps back to. Outside the source everything is transparent, so the
// picture's border is anti-aliased by the kernel sampler. The destination's rows are split into bands
// rendered on worker threads; the bands are disjoint, so the result does not depend on their number.

#include "platform/AffineTransform.h"
#include "platform/Bitmap32.h"
#include "Resampler.h"

// Kernel null: the nearest source pixel (whose area holds the mapped point). Otherwise the kernel's
// table, read over a square of 2 x ceil(width) source pixels. Threads 0 uses one per processor. Dest
// keeps its size; every one of its pixels is written.
void TransformBitmap(TBitmap32& Dest, const TBitmap32& Source, const TAffineTransformation& Transformation,
                     const TKernelTable* Kernel, int Threads = 0);
