/*
 * Reads and writes icon and cursor files as one ARGB32 picture with an icon-or-cursor flag and a
 * hot spot. ChooseImage walks the directory and picks one entry; LoadFromStream hands that entry's
 * bytes to the decoder installed through SetImageDecoder and stores the result through SetImage.
 * ChosenImageSize and ChosenImageData use the same choice but answer empty on any failure instead
 * of raising. SetBitmaps builds the picture from a colour bitmap and an AND mask. SaveToStream
 * always writes a single-entry file holding a 32-bit DIB.
 */
#include "Icon.h"

#include "BinaryReader.h"
#include "Bitmap.h"
#include "Streams.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Null until SetImageDecoder installs one; LoadFromStream raises while it is null.
TIcon::TImageDecoder ImageDecoder = nullptr;

// The bits per pixel an entry's image holds: the entry says so for icons; cursors keep their hot spot
// there, so the image's own header (a DIB's bit count; a PNG counts as 32 bits) decides.
int DepthOf(const TBinaryReader& image, bool isIcon, int entryBits, int entryColors)
{
    if (isIcon && entryBits > 0) return entryBits;
    // A PNG counts as 32 bits; otherwise bytes 14..15 of a DIB header are its bit count.
    if (image.TryU32(0) == 0x474E5089u) return 32; // "\x89PNG"
    if (const auto bits = image.TryU16(14)) return *bits;
    // Last resort, the entry's colour count as a power of two: 16 colours shift 16, 8, 4, 2 to 1,
    // giving depth 4; 0 or 1 colours give 8.
    int depth = 0;
    while (entryColors > 1) {
        entryColors >>= 1;
        ++depth;
    }
    return depth ? depth : 8;
}

// The caller sizes d first: these write little-endian values into bytes that must already exist.
void Put16(QByteArray& d, qsizetype at, uint16_t v) { qToLittleEndian(v, d.data() + at); }
void Put32(QByteArray& d, qsizetype at, uint32_t v) { qToLittleEndian(v, d.data() + at); }

} // namespace

void TIcon::SetImageDecoder(TImageDecoder Decoder) { ImageDecoder = Decoder; }

void TIcon::SetImage(const QImage& Image, bool IsIcon, QPoint Hotspot)
{
    // A null image stays null rather than being converted.
    FImage = Image.isNull() ? QImage() : ConvertedImage(Image, QImage::Format_ARGB32);
    FIsIcon = IsIcon;
    FHotspot = Hotspot;
}

void TIcon::SetBitmaps(const TBitmap* Color, const TBitmap& Mask, bool IsIcon, QPoint Hotspot)
{
    // Without a colour bitmap the mask is twice as high: AND mask on top, image below.
    const int width = Color ? Color->Width() : Mask.Width();
    const int height = Color ? Color->Height() : Mask.Height() / 2;
    const int imageTop = Color ? 0 : height;
    QImage image = NewImage(width, height, QImage::Format_ARGB32);
    // The colour bitmap's alpha is used only when some pixel has non-zero alpha; an all-zero alpha
    // channel leaves the mask to decide.
    bool alpha = false;
    if (Color && Color->PixelFormat() == pf32bit)
        for (int y = 0; y < height && !alpha; ++y)
            for (int x = 0; x < width && !alpha; ++x) alpha = Color->PixelAlpha(x, y) != 0;
    const bool indexedMask = Mask.PixelFormat() == pf1bit || Mask.PixelFormat() == pf4bit || Mask.PixelFormat() == pf8bit;
    auto maskBit = [&](int x, int y) {
        // Pixels outside a smaller mask count as opaque.
        if (x >= Mask.Width() || y >= Mask.Height()) return false;
        return indexedMask ? Mask.PixelIndex(x, y) != 0 : ColorToRGB(Mask.Pixel(x, y)) != clBlack;
    };
    for (int y = 0; y < height; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const TColor c = Color ? Color->Pixel(x, y) : Mask.Pixel(x, imageTop + y);
            if (alpha) {
                out[x] = ColorToQRgb(c, Color->PixelAlpha(x, y));
            } else if (!maskBit(x, y)) {
                out[x] = ColorToQRgb(c);
            } else if (ColorToRGB(c) == clWhite) {
                out[x] = qRgba(0, 0, 0, 255); // screen-inverting: shown black
            } else {
                out[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    // A zero side gives an empty icon rather than a zero-sized image.
    FImage = width > 0 && height > 0 ? image : QImage();
    FIsIcon = IsIcon;
    FHotspot = Hotspot;
}

namespace {

// The image of a directory that an icon shows: the largest, then the one with most colours.
struct TChosenImage {
    uint32_t Size = 0;
    uint32_t Offset = 0;
    QPoint Hotspot;
    bool IsIcon = true;
};

TChosenImage ChooseImage(const TBinaryReader& r)
{
    const uint16_t reserved = r.U16(0, "The icon header"), type = r.U16(2, "The icon header"),
                   count = r.U16(4, "The icon header");
    // Type 1 is an icon and type 2 a cursor; anything else, or a non-zero reserved word, is
    // refused.
    if (reserved != 0 || (type != 1 && type != 2)) throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    if (count == 0) throw EInvalidGraphic(QStringLiteral("The icon directory at offset 6 has no images."));
    TChosenImage chosen;
    chosen.IsIcon = type == 1;
    // Each directory entry is 16 bytes, starting at offset 6.
    const TBinaryReader directory = r.Sub(6, int64_t(count) * 16, "The icon directory");
    int64_t bestArea = -1;
    int bestDepth = -1;
    for (int i = 0; i < count; ++i) {
        const int64_t at = int64_t(i) * 16;
        // A side byte of 0 stands for 256.
        const int width = directory.U8(at) ? directory.U8(at) : 256;
        const int height = directory.U8(at + 1) ? directory.U8(at + 1) : 256;
        const uint16_t planes = directory.U16(at + 4), bits = directory.U16(at + 6);
        const uint32_t size = directory.U32(at + 8), offset = directory.U32(at + 12);
        if (size == 0)
            throw EInvalidGraphic(QStringLiteral("The icon directory entry at offset %1 has an empty image.")
                                      .arg(directory.Base() + at));
        // The image range is taken for every entry, not only for the one chosen.
        const TBinaryReader image = r.Sub(offset, size, "The icon image");
        const int depth = DepthOf(image, chosen.IsIcon, bits, directory.U8(at + 2));
        const int64_t area = int64_t(width) * height;
        // Only a strictly larger area, or a deeper image of equal area, replaces the choice, so
        // among exact ties the earliest entry wins.
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            bestArea = area;
            bestDepth = depth;
            chosen.Size = size;
            chosen.Offset = offset;
            // A cursor keeps its hot spot's x and y in the planes and bit-count fields.
            chosen.Hotspot = chosen.IsIcon ? QPoint() : QPoint(planes, bits);
        }
    }
    return chosen;
}

int ClampSide(int64_t Side) { return int(std::clamp<int64_t>(Side, 0, std::numeric_limits<int>::max())); }

} // namespace

QSize IconImageHeaderSize(const QByteArray& ImageData)
{
    const TBinaryReader image(ImageData);
    // In a PNG, the IHDR chunk's width and height sit at offsets 16 and 20.
    if (image.TryU32(0) == 0x474E5089u) { // "\x89PNG": the header chunk's sides, big-endian
        const auto w = image.TryU32(16), h = image.TryU32(20);
        if (!w || !h) return {};
        return QSize(ClampSide(qFromBigEndian(*w)), ClampSide(qFromBigEndian(*h)));
    }
    const auto headerSize = image.TryU32(0);
    if (!headerSize) return {};
    if (*headerSize == 12) { // a core header: 16-bit sides
        const auto w = image.TryU16(4), h = image.TryU16(6);
        // The DIB height includes the AND mask, so it is halved.
        return w && h ? QSize(*w, *h / 2) : QSize();
    }
    const auto w = image.TryU32(4), h = image.TryU32(8);
    if (!w || !h) return {};
    // The height counts the AND mask below the colours.
    return QSize(ClampSide(std::abs(int64_t(int32_t(*w)))), ClampSide(std::abs(int64_t(int32_t(*h))) / 2));
}

QSize TIcon::ChosenImageSize(const QByteArray& Data)
{
    try {
        const TBinaryReader r(Data);
        const TChosenImage chosen = ChooseImage(r);
        return IconImageHeaderSize(r.Bytes(chosen.Offset, chosen.Size, "The icon image"));
    } catch (const Exception&) {
        return {};
    }
}

QByteArray TIcon::ChosenImageData(const QByteArray& Data)
{
    try {
        const TBinaryReader r(Data);
        const TChosenImage chosen = ChooseImage(r);
        return r.Bytes(chosen.Offset, chosen.Size, "The icon image");
    } catch (const Exception&) {
        return {};
    }
}

void TIcon::LoadFromStream(TStream& Stream)
{
    // The icon is read from the stream's position to its end.
    const QByteArray data = Stream.ReadBytes(Stream.Size() - Stream.Position());
    try {
        FImage = QImage();
        const TBinaryReader r(data);
        const TChosenImage chosen = ChooseImage(r);
        if (!ImageDecoder) throw EInvalidGraphic(QStringLiteral("No decoder of icon images is installed."));
        const QImage image = ImageDecoder(r.Bytes(chosen.Offset, chosen.Size, "The icon image"));
        if (image.isNull()) throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
        SetImage(image, chosen.IsIcon, chosen.Hotspot);
    } catch (...) {
        FImage = QImage();
        throw;
    }
}

void TIcon::SaveToStream(TStream& Stream) const
{
    if (Empty()) return;
    const QImage image = ConvertedImage(FImage, QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    // The mask takes one bit per pixel, in rows padded to 32 bits: width 40 gives (40 + 31) / 32 *
    // 4 = 8 bytes.
    const qsizetype colorRow = qsizetype(w) * 4, maskRow = (qsizetype(w) + 31) / 32 * 4;
    const qsizetype dibSize = 40 + (colorRow + maskRow) * h;
    QByteArray d(6 + 16 + dibSize, '\0');
    Put16(d, 2, FIsIcon ? 1 : 2);
    Put16(d, 4, 1);
    // Sides of 256 or more are stored as 0.
    d[6] = char(w >= 256 ? 0 : w);
    d[7] = char(h >= 256 ? 0 : h);
    // An icon stores 1 plane and 32 bits here; a cursor stores its hot spot instead.
    Put16(d, 10, uint16_t(FIsIcon ? 1 : FHotspot.x()));
    Put16(d, 12, uint16_t(FIsIcon ? 32 : FHotspot.y()));
    Put32(d, 14, uint32_t(dibSize));
    // The image starts after the 6-byte header and the one 16-byte entry.
    Put32(d, 18, 22);
    // A 32-bit BI_RGB DIB of twice the height (colour, then AND mask), rows bottom-up.
    Put32(d, 22, 40);
    Put32(d, 26, uint32_t(w));
    // The DIB's height covers both the colour rows and the mask rows.
    Put32(d, 30, uint32_t(2 * h));
    Put16(d, 34, 1);
    Put16(d, 36, 32);
    // biSizeImage, at offset 20 of the DIB header.
    Put32(d, 42, uint32_t((colorRow + maskRow) * h));
    const qsizetype colors = 22 + 40, masks = colors + colorRow * h;
    for (int y = 0; y < h; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Rows are stored bottom-up, so y = 0 lands in the last stored row.
        char* color = d.data() + colors + (h - 1 - y) * colorRow;
        char* mask = d.data() + masks + (h - 1 - y) * maskRow;
        for (int x = 0; x < w; ++x) {
            color[4 * x] = char(qBlue(in[x]));
            color[4 * x + 1] = char(qGreen(in[x]));
            color[4 * x + 2] = char(qRed(in[x]));
            color[4 * x + 3] = char(qAlpha(in[x]));
            // Pixels with alpha 0 get their AND bit set, most significant bit first: x = 9 sets
            // 0x40 in byte 1.
            if (qAlpha(in[x]) == 0) mask[x >> 3] = char(mask[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    Stream.WriteBytes(d);
}
