/*
 * Keeps a straight-alpha 32-bit picture as one unpadded row-major block of pixel words, with a
 * flag that tracks whether the block is still all zeros since the last resize. SetSize replaces
 * the block with a fresh zeroed one and sets that flag. Anything that hands out writable access
 * clears it: SetPixel, Clear, the writable ScanLine, Bits and the writable QImage view. Copies go
 * through CopiedPixels, so a copy of a blank bitmap gets new zeros instead of the source's memory.
 * Changed clips the reported area to the bitmap and then calls OnChange.
 */
#include "platform/Bitmap32.h"

#include "platform/Exceptions.h"

#include <cstring>

TBitmap32::TBitmap32(int width, int height)
{
    SetSize(width, height);
}

TBitmap32::TBitmap32(const QImage& image)
{
    Assign(image);
}

// Only the size, pixels and blank flag are copied; OnChange and ChangedArea stay at their
// defaults.
TBitmap32::TBitmap32(const TBitmap32& other)
    : FWidth(other.FWidth), FHeight(other.FHeight), FPixels(other.CopiedPixels()), FBlank(other.FBlank)
{
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other)
{
    Assign(other);
    return *this;
}

// The source is left 0x0 and not blank, so KnownBlank and Empty agree on it.
TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : FWidth(other.FWidth), FHeight(other.FHeight), FPixels(std::move(other.FPixels)), FBlank(other.FBlank)
{
    other.FBlank = false;
    other.FWidth = 0;
    other.FHeight = 0;
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept
{
    if (this != &other) {
        FWidth = other.FWidth;
        FHeight = other.FHeight;
        FPixels = std::move(other.FPixels);
        FBlank = other.FBlank;
        other.FBlank = false;
        other.FWidth = 0;
        other.FHeight = 0;
        // The source gets an empty block, which matches its 0x0 size.
        other.FPixels = decltype(FPixels)();
    }
    return *this;
}

void TBitmap32::SetSize(int width, int height)
{
    ATELIER_ASSERT(width >= 0 && height >= 0);
    // A zero side empties both sides, so 5x0 becomes 0x0. An unchanged size returns early and
    // keeps the pixels and the blank flag.
    if (width == 0 || height == 0) width = height = 0;
    if (width == FWidth && height == FHeight) return;
    // The old pixels go first, then a fresh block rather than a fill: its zeros are the system's,
    // not yet resident.
    FPixels = decltype(FPixels)();
    // The count is taken in size_t, so 70000x70000 does not overflow int.
    FPixels = decltype(FPixels)::Zeroed(size_t(width) * size_t(height));
    FWidth = width;
    FHeight = height;
    FBlank = true;
}

TPixelBuffer<TColor32> TBitmap32::CopiedPixels() const
{
    if (KnownBlank()) return decltype(FPixels)::Zeroed(FPixels.size());
    return FPixels;
}

void TBitmap32::Clear(TColor32 color)
{
    // A fill with 0 also clears the flag, because this clears it without looking at the colour.
    FBlank = false;
    FPixels.Fill(color);
}

TColor32 TBitmap32::Pixel(int x, int y) const
{
    ATELIER_ASSERT(x >= 0 && x < FWidth && y >= 0 && y < FHeight);
    // Pixels are indexed y*Width+x; (3,2) in a width of 10 is word 23.
    return FPixels[size_t(y) * size_t(FWidth) + size_t(x)];
}

void TBitmap32::SetPixel(int x, int y, TColor32 color)
{
    ATELIER_ASSERT(x >= 0 && x < FWidth && y >= 0 && y < FHeight);
    FBlank = false;
    FPixels[size_t(y) * size_t(FWidth) + size_t(x)] = color;
}

TColor32* TBitmap32::ScanLine(int y)
{
    ATELIER_ASSERT(y >= 0 && y < FHeight);
    // The caller may write through this pointer, so the bitmap is no longer known blank; the const
    // overload leaves the flag alone.
    FBlank = false;
    return FPixels.data() + size_t(y) * size_t(FWidth);
}

const TColor32* TBitmap32::ScanLine(int y) const
{
    ATELIER_ASSERT(y >= 0 && y < FHeight);
    return FPixels.data() + size_t(y) * size_t(FWidth);
}

void TBitmap32::Assign(const TBitmap32& source)
{
    if (this == &source) return;
    // A block of the same size is written over in place, as the one it replaces was.
    if (source.KnownBlank() || FPixels.size() != source.FPixels.size())
        FPixels = source.CopiedPixels();
    else
        FPixels = source.FPixels;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FBlank = source.FBlank;
}

void TBitmap32::Assign(const QImage& image)
{
    if (image.isNull()) {
        SetSize(0, 0);
        return;
    }
    // The image is converted only when its format differs.
    const QImage argb = image.format() == QImage::Format_ARGB32
                            ? image
                            : ConvertedImage(image, QImage::Format_ARGB32);
    // Every pixel is written below, so a new block is not zeroed first; the same size keeps the block
    // (the image may be a view of it).
    if (argb.width() != FWidth || argb.height() != FHeight) {
        FPixels = decltype(FPixels)();
        FPixels = decltype(FPixels)::Unfilled(size_t(argb.width()) * size_t(argb.height()));
        FWidth = argb.width();
        FHeight = argb.height();
    }
    FBlank = false;
    const size_t rowBytes = size_t(FWidth) * sizeof(TColor32);
    // Copying row by row lets the image's own scan-line stride differ from Width*4.
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(ScanLine(y), argb.constScanLine(y), rowBytes);
}

QImage TBitmap32::ToQImage()
{
    if (Empty()) return QImage();
    // The view shares this memory and can be written through it, so the blank flag is dropped.
    FBlank = false;
    return QImage(reinterpret_cast<uchar*>(FPixels.data()), FWidth, FHeight,
                  qsizetype(FWidth) * qsizetype(sizeof(TColor32)), QImage::Format_ARGB32);
}

QImage TBitmap32::ToQImage() const
{
    if (Empty()) return QImage();
    return QImage(reinterpret_cast<const uchar*>(FPixels.data()), FWidth, FHeight,
                  qsizetype(FWidth) * qsizetype(sizeof(TColor32)), QImage::Format_ARGB32);
}

void TBitmap32::Changed()
{
    Changed(QRect(0, 0, FWidth, FHeight));
}

void TBitmap32::Changed(const QRect& Area)
{
    // The area is clipped before OnChange runs; (-5,-5,10,10) on an 8x8 bitmap becomes (0,0,5,5).
    FChangedArea = Area & QRect(0, 0, FWidth, FHeight);
    if (OnChange) OnChange(*this);
}
