#pragma once

// Blurs of 32-bit bitmaps.

#include "platform/Bitmap32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// 1 / (2 * sqrt(2 * ln 2)): turns a full width at half maximum ("radius") into a sigma.
constexpr float GaussianFWHMToSigma = 0.42466089f;

// A recursive Gaussian on all four channels, colour weighted by alpha. Dest is sized like Source; Source
// and Dest may be the same bitmap. Where the filter's response to one pixel is short (small sigmas) it
// runs as a convolution with that response (GaussianBlurKernel), reading the picture once and holding a
// few rows: alpha differs from the recursive run's by a level or so, and so does colour where alpha is
// high. Elsewhere it runs recursively, at a cost that does not grow with Sigma.
void GaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, float Sigma);

// The recursive run whatever the sigma: the four channels filtered together while a float plane of them
// all takes at most WorkingBytes, else one at a time (a quarter of the memory, four passes); the result
// is the same.
void GaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, float Sigma, size_t WorkingBytes);

// The taps w[0..R] (w[-k] = w[k], summing to 1) GaussianBlur32 convolves with at Sigma: the recursive
// filter's response to one sample, cut where the rest moves no output (rows and columns) by more than a
// level; empty where the recursive run is used.
std::vector<float> GaussianBlurKernel(float Sigma);

// The same filter on one plane of Width x Height bytes, in place: what GaussianBlur32 does to the
// alpha channel.
void GaussianBlurPlane8(uint8_t* Plane, int Width, int Height, float Sigma);

// sqrt(2 ln 255): a sampled kernel of sigma Radius / GaussianKernelRadiusFactor falls to 1/255 at Radius.
constexpr float GaussianKernelRadiusFactor = 3.329042969f;

// A Gaussian of reach Radius that averages only the neighbours whose byte lies within Delta of the
// centre pixel's unfiltered byte (strictly), over the whole square window. Colour is weighted by alpha
// (colour under transparent pixels does not bleed in), alpha by the kernel alone; averages are rounded,
// so a uniform image comes out exactly as it was. Dest is sized like Source and must be another bitmap.
// A Delta below 1 is taken as 1: the centre always counts.
void SelectiveGaussianBlur32(const TBitmap32& Source, TBitmap32& Dest, int Delta, float Radius);

// Passes running boxes of 2 x Radius + 1 along every row, then down every column, in place; the ends
// repeat the edge pixel. Every byte alike, averages rounded; nothing happens for a Radius of 0 or less.
void BoxBlur32(TBitmap32& Bitmap, int Radius, int Passes);

// The same with the colours weighted by alpha, so colour under transparent pixels does not bleed in; a
// window without alpha gives a transparent black pixel.
void BoxBlurPremultiplied32(TBitmap32& Bitmap, int Radius, int Passes);
