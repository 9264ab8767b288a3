// PNG pictures through libpng, keeping what the icon and PNG formats care about and QImage does not
// tell: the colour type, the bit depth of palette images, the palette and the transparency chunk.
#pragma once

#include "Graphics.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <atomic>
#include <functional>
#include <cstdint>

class TBitmap;

enum TPngColorType : uint8_t {
    COLOR_GRAYSCALE = 0,
    COLOR_RGB = 2,
    COLOR_PALETTE = 3,
    COLOR_GRAYSCALEALPHA = 4,
    COLOR_RGBALPHA = 6,
};

// ptmBit: a transparency chunk whose entries are all 0 or 255, or a transparent colour of a grey or RGB
// image; ptmPartial: an alpha channel, or graded entries in the chunk of a palette image.
enum TPngTransparencyMode { ptmNone, ptmBit, ptmPartial };

class TPngImage : public TGraphic {
public:
    static const char* StaticClassName() { return "TPngImage"; }

    TPngImage() = default;
    const char* ClassName() const override { return StaticClassName(); }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPngImage>(*this); }

    bool Empty() const override { return FWidth == 0 || FHeight == 0; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }

    // A new image, every sample 0. Palette images take BitDepth 1, 2, 4 or 8 and an empty palette;
    // the other colour types are stored at 8 bits per sample.
    void CreateBlank(TPngColorType ColorType, int BitDepth, int Width, int Height);

    // Any valid PNG. 16-bit samples are kept as their high byte (BitDepth then says 8); grey images
    // below 8 bits are widened to 8. libpng's errors become EInvalidGraphic with its message.
    void LoadFromStream(TStream& Stream) override;
    // An untouched image writes the bytes it was read from.
    void SaveToStream(TStream& Stream) const override;
    bool Untouched() const { return !FSource.isEmpty(); }

    TPngColorType ColorType() const { return FColorType; }
    int BitDepth() const { return FBitDepth; }
    TPngTransparencyMode TransparencyMode() const;
    bool HasAlphaChannel() const { return FColorType == COLOR_RGBALPHA || FColorType == COLOR_GRAYSCALEALPHA; }

    // Palette images: the PLTE entries (alpha not included) and the tRNS alpha values (may be shorter
    // than the palette, empty without a chunk).
    const TColorArray& Palette() const { return FPalette; }
    void SetPalette(const TColorArray& Value);
    const QByteArray& Transparency() const { return FTransparency; }
    bool HasTransparencyChunk() const { return FHasTransparency; }
    void SetTransparency(const QByteArray& Value);
    void RemoveTransparency();
    // Grey and RGB images: the tRNS colour, when there is one.
    bool HasTransparentColor() const;
    TColor TransparentColor() const;

    // Samples, one byte each, row y from the top: palette index; grey; grey, alpha; R, G, B; R, G, B, A.
    int SamplesPerPixel() const;
    const uint8_t* ScanLine(int y) const;
    uint8_t* ScanLine(int y);
    int PixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, int Index);
    // Colour and alpha of a pixel in any colour type (palette and tRNS resolved).
    TColor Pixel(int x, int y) const;
    int PixelAlpha(int x, int y) const;

    // Resizing keeps the top-left area; new samples are 0 (transparent where there is alpha).
    void SetSize(int Width, int Height);
    // RGB at 8 bits (COLOR_RGB), or RGBA when WithAlpha.
    void AssignImage(const QImage& Image, bool WithAlpha);
    QImage ToQImage() const override;
    // Row y as ARGB32 pixels (straight alpha, palette and tRNS resolved) into Out, Width() of them: the
    // memory layout of a 32-bit bitmap row too.
    void ScanLineToArgb(int y, QRgb* Out) const;
    // Rows from Top, each Width() ARGB32 pixels (straight alpha) from Row(y), taken in the image's own colour
    // type: a palette image keeps its palette (a pixel keeps its index where that entry still gives it) and
    // appends the colours it lacks while it holds fewer than 256 (the bit depth raised only when the palette
    // outgrows it), grey pixels stay grey, an RGB image's stay opaque. False, with nothing changed, when a
    // pixel does not fit (a 257th colour, alpha an RGB image or a grey or RGB transparent colour cannot hold).
    bool SetArgbRows(int Top, int Count, const std::function<const QRgb*(int y)>& Row);

    // Png holds these very pixels (an edit came back to them): the image takes its header's look (a palette
    // image the palette, transparency and depth it was read with, entries appended since dropped) and writes
    // Png while untouched. False, with nothing changed, when Png's header or palette cannot hold the pixels
    // (another size or colour type, an index past its palette, a palette showing a colour twice, whose rows
    // given back may hold the other entry); its pixels are not inflated.
    bool TakeLookOf(const QByteArray& Png);

    // Converts to an RGB image of the same pixels with an alpha channel (COLOR_RGBALPHA, 8 bits).
    void ConvertToRGBA();
    // The same pixels as RGB at 8 bits, with an alpha channel when WithAlpha (else alpha is dropped), a row at
    // a time through one row of 32-bit pixels.
    void ConvertToTrueColor(bool WithAlpha);

private:
    void Touch() { FSource.clear(); }

    int FWidth = 0;
    int FHeight = 0;
    TPngColorType FColorType = COLOR_RGBALPHA;
    int FBitDepth = 8;
    TColorArray FPalette;
    QByteArray FTransparency;
    bool FHasTransparency = false;
    // tRNS of grey (one value) and RGB (three values) images, 8-bit samples.
    uint16_t FTransparentSample[3] = {0, 0, 0};
    // Rows top-down, SamplesPerPixel() * Width bytes each.
    QByteArray FSamples;
    QByteArray FSource;
};

// The sides a PNG's header claims (32-bit values); false when Bytes do not start with a PNG header.
bool PngHeaderSides(const QByteArray& Bytes, int64_t& Width, int64_t& Height);

// The PNG at the start of Bytes as shown at no more than Bound (aspect kept, the nearest pixel, never
// enlarged), in ARGB32 (not premultiplied): rows are inflated one at a time, only the rows shown are held
// and only the pixels shown converted, so the cost in memory follows the size shown, not the picture's.
// A null image when Cancel is set on the way. libpng's errors raise EInvalidGraphic with its message.
QImage ReadPngScaled(const QByteArray& Bytes, QSize Bound, const std::atomic<bool>* Cancel = nullptr);

// The bit depth a PNG's header gives its samples; 0 when Bytes do not start with a PNG header.
int PngHeaderBitDepth(const QByteArray& Bytes);
// The PNG at the start of Bytes as it stores its picture, every bit of it (16-bit samples whole, which
// TPngImage keeps the high byte of): its sides, depth, colour type, palette and transparency, then its rows
// with interlacing undone. Two PNGs with equal samples hold the same picture at that depth. libpng's
// errors raise EInvalidGraphic with its message.
QByteArray PngStoredSamples(const QByteArray& Bytes);

// Full reduced to fit Bound, aspect kept, never enlarged, at least 1 x 1.
QSize ShownWithin(const QSize& Full, QSize Bound);

// The rows of the PNG at the start of Bytes as ReadPngScaled shows them, handed to Row top down, one at a
// time (Width() pixels valid until Row returns), without a picture of any size between: a PNG that is not
// interlaced holds one row of its samples. Permille, when given, follows the rows read (0 to 1000). False
// when Cancel was seen (checked every 64 rows); libpng's errors raise EInvalidGraphic with its message.
bool ReadPngShownRows(const QByteArray& Bytes, QSize Bound, const std::function<void(int Y, const QRgb* Row)>& Row,
                      const std::atomic<bool>* Cancel = nullptr, std::atomic<int>* Permille = nullptr);
