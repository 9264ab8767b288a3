/*
 * Holds a bitmap in memory as top-down rows of 1, 4, 8, 16, 24 or 32 bits per pixel, with a
 * palette for the indexed depths, and reads and writes it in the BMP file layout. Read parses the
 * headers through a checked TBinaryReader and checks compression, masks and sizes. It decodes
 * plain, RLE or bit-field rows into a TDecoded before replacing the object's state. The header
 * read (FInfo) and the file (FSource) are kept: while Untouched() holds, FileSize and SaveToStream
 * give back the source bytes. Otherwise LayoutOf plans a new file from FInfo and the current
 * format, and EncodeRLE recompresses when KeepsRLE allows. Members that change pixels, palette or
 * header call Touch() first.
 */
#include "Bitmap.h"

#include "BinaryReader.h"
#include "Streams.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// No real picture comes near these; RLE data could otherwise ask for any size with a few bytes, and a
// zero-area header for any number of empty rows.
constexpr int64_t MaxDimension = MaxBitmapSide;
// MaxPixels bounds plain rows, whose bytes the file must hold. RLE pictures are also held to
// MaxRlePixels, 2^25, because their data can be tiny for any area.
constexpr int64_t MaxPixels = MaxBitmapPixels;
// Uncompressed pixels cost what the file holds; RLE pixels cost nothing in the file.
constexpr int64_t MaxRlePixels = int64_t(1) << 25;

constexpr uint32_t LCS_sRGB = 0x73524742;          // 'sRGB'
constexpr uint32_t PROFILE_LINKED = 0x4C494E4B;    // 'LINK'
constexpr uint32_t PROFILE_EMBEDDED = 0x4D424544;  // 'MBED'
// Offsets in TBitmapInfo::Extra (header offset 56 on) of the V5 fields a changed save rewrites.
constexpr int ExtraCSType = 0;
// Extra begins at header offset 56, so these fields sit at header offsets 56, 112 and 116.
constexpr int ExtraProfileData = 56;
constexpr int ExtraProfileSize = 60;

// Hex(255) gives "0xFF".
QString Hex(uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper(); }

// Format errors found here go out as EInvalidGraphic; short data found by TBinaryReader raises its
// own EBinaryReadError.
[[noreturn]] void Fail(const QString& message) { throw EInvalidGraphic(message); }

// Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes.
int64_t RowBytes(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// pf15bit and pf16bit both store 16 bits. pf32bit and any format not listed, pfDevice and pfCustom
// among them, store 32.
int BitsOf(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
    }
}

bool IsPaletteFormat(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

// pfDevice and pfCustom are stored as pf32bit, so FPixelFormat only ever holds a format with its
// own row layout.
TPixelFormat Stored(TPixelFormat format) { return format == pfDevice || format == pfCustom ? pf32bit : format; }

// The 5-5-5 and 5-6-5 red, green and blue masks, and the blue, green, red byte layout used for 24
// and 32 bits. Alpha is not part of the comparison.
std::array<uint32_t, 3> StandardMasks(TPixelFormat format)
{
    switch (format) {
    case pf15bit: return {0x7C00, 0x03E0, 0x001F};
    case pf16bit: return {0xF800, 0x07E0, 0x001F};
    default: return {0x00FF0000, 0x0000FF00, 0x000000FF};
    }
}

bool HasStandardMasks(const std::array<uint32_t, 4>& masks, TPixelFormat format)
{
    const auto standard = StandardMasks(format);
    return masks[0] == standard[0] && masks[1] == standard[1] && masks[2] == standard[2];
}

// As the screen shows them: the stored bits on top, the low bits zero (5-5-5 white is 0xF8F8F8).
int Expand5(int v) { return v << 3; }
// A 6-bit green of 63 becomes 252.
int Expand6(int v) { return v << 2; }

// Each channel keeps its top 5 bits, or 6 for green in Pack16. White packs to 0x7FFF in 5-5-5 and
// to 0xFFFF in 5-6-5.
uint16_t Pack15(TColor c) { return uint16_t(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3)); }
uint16_t Pack16(TColor c) { return uint16_t(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3)); }

// A little-endian 16-bit value, read byte by byte so p need not be aligned.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void PutWord(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Pixels are packed most significant bits first. At 1 bit, x = 10 is bit 5 of byte 1. At 4 bits,
// an even x is the high nibble.
int IndexAt(const uint8_t* row, int x, int bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
    }
}

void PutIndex(uint8_t* row, int x, int bits, int index)
{
    switch (bits) {
    case 1: {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        // Only the pixel's own bit or nibble changes; its neighbours in the byte are kept.
        row[x >> 3] = index & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit;
        break;
    }
    case 4:
        row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                              : uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    default: row[x] = uint8_t(index);
    }
}

// A bit-field mask: where it starts and how many bits it has; contiguous or zero.
struct TMaskField {
    int Shift = 0;
    int Bits = 0;
    uint32_t Mask = 0;
    // Fields of 8 bits or more keep their top 8 bits. Narrower ones are scaled to 0..255 with
    // rounding: a 5-bit 31 gives (31 * 255 + 15) / 31 = 255, and 16 gives 132.
    int Extract(uint32_t pixel) const
    {
        if (Bits == 0) return 0;
        const uint32_t v = (pixel & Mask) >> Shift;
        if (Bits >= 8) return int(v >> (Bits - 8));
        const uint32_t max = (1u << Bits) - 1;
        return int((v * 255 + max / 2) / max);
    }
};

TMaskField MaskField(uint32_t mask)
{
    TMaskField f;
    f.Mask = mask;
    // Shift ends at the lowest set bit and Bits counts the run above it. A zero mask leaves both
    // 0, and Extract then returns 0.
    if (mask == 0) return f;
    while (!((mask >> f.Shift) & 1)) ++f.Shift;
    while (f.Shift + f.Bits < 32 && ((mask >> (f.Shift + f.Bits)) & 1)) ++f.Bits;
    return f;
}

bool Contiguous(uint32_t mask)
{
    if (mask == 0) return true;
    // Adding the lowest set bit carries through the lowest run of ones, so any bit the sum shares
    // with the mask belongs to a second run. 0xF0 gives 0x100, which shares nothing; 0x0A gives
    // 0x0C, which shares 0x08.
    const uint32_t low = mask & (~mask + 1); // lowest set bit
    const uint32_t filled = mask + low;      // carries through the run
    return (filled & mask) == 0;
}

// What a changed bitmap is written as.
struct TLayout {
    uint32_t HeaderSize = bhInfo;
    uint32_t Compression = BI_RGB;
    std::array<uint32_t, 4> Masks{};
    int MaskBytes = 0; // masks after a 40-byte header
    int PaletteCount = 0;
    int EntrySize = 4;
    uint32_t ClrUsed = 0;
    int64_t ImageSize = 0;
    // The file offset of the pixel data, after the file header, info header, masks and palette.
    int64_t OffBits = 0;
    int64_t FileSize = 0;
};

} // namespace

// 1 bit gives black and white, 4 bits the 16 VGA colours, and 8 bits 16 + 216 + 24 = 256 entries.
// Any other depth gets no palette.
TColorArray DefaultPalette(int BitCount)
{
    switch (BitCount) {
    case 1: return {clBlack, clWhite};
    case 4:
        return {RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),   RGBColor(128, 128, 0),
                RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(192, 192, 192),
                RGBColor(128, 128, 128), RGBColor(255, 0, 0),   RGBColor(0, 255, 0),   RGBColor(255, 255, 0),
                RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255), RGBColor(255, 255, 255)};
    case 8: {
        // Our halftone palette: the 16 VGA colours, a 6x6x6 colour cube (levels 0, 51, ... 255), then 24
        // greys between the cube's (8, 18, ... 238).
        TColorArray palette = DefaultPalette(4);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) palette.push_back(RGBColor(r * 51, g * 51, b * 51));
        // The last grey, i = 23, is 238.
        for (int i = 0; i < 24; ++i) palette.push_back(RGBColor(8 + i * 10, 8 + i * 10, 8 + i * 10));
        return palette;
    }
    default: return {};
    }
}

// Measures squared RGB distance after ColorToRGB on both sides. The first entry at the least
// distance wins, and an exact match ends the search. An empty palette gives -1.
int NearestPaletteIndex(const TColorArray& Palette, TColor Color)
{
    const TColor c = ColorToRGB(Color);
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < int(Palette.size()); ++i) {
        const TColor p = ColorToRGB(Palette[size_t(i)]);
        const int dr = GetRValue(p) - GetRValue(c), dg = GetGValue(p) - GetGValue(c), db = GetBValue(p) - GetBValue(c);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

// ---- storage and pixels ----

TBitmap::TBitmap(int Width, int Height, TPixelFormat Format)
{
    ATELIER_ASSERT(Width >= 0 && Height >= 0);
    FWidth = Width;
    FHeight = Height;
    FPixelFormat = Stored(Format);
    // Rows start as zeros: index 0 for palette formats, black for the others.
    if (IsPaletteFormat(FPixelFormat)) FPalette = DefaultPalette(BitCount());
    Allocate();
}

void TBitmap::Allocate()
{
    // Checked before anything is allocated, so an oversized request throws instead of asking for
    // memory.
    if (FWidth > MaxDimension || FHeight > MaxDimension || int64_t(FWidth) * FHeight > MaxPixels)
        throw EInvalidGraphicOperation(QStringLiteral("A bitmap of %1 x %2 pixels is too large.").arg(FWidth).arg(FHeight));
    FBits = QByteArray(qsizetype(int64_t(RowSize()) * FHeight), '\0');
}

int TBitmap::BitCount() const { return BitsOf(FPixelFormat); }

int TBitmap::RowSize() const { return int(RowBytes(FWidth, BitCount())); }

void TBitmap::SetWidth(int Value) { SetSize(Value, FHeight); }

void TBitmap::SetHeight(int Value) { SetSize(FWidth, Value); }

void TBitmap::SetSize(int Width, int Height)
{
    ATELIER_ASSERT(Width >= 0 && Height >= 0);
    if (Width == FWidth && Height == FHeight) return;
    // The old pixels are kept in a copy because Allocate replaces FBits with zeros. The
    // overlapping top-left part is copied back; the rest stays zero.
    TBitmap old = *this;
    FWidth = Width;
    FHeight = Height;
    Touch();
    Allocate();
    const int w = std::min(Width, old.FWidth), h = std::min(Height, old.FHeight);
    const int bits = BitCount();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = old.ScanLine(y);
        uint8_t* dst = reinterpret_cast<uint8_t*>(FBits.data()) + int64_t(y) * RowSize();
        // Whole-byte formats copy w pixels of bits / 8 bytes each. 1- and 4-bit rows go pixel by
        // pixel because their last byte can hold pixels past the new width.
        if (bits >= 8)
            std::memcpy(dst, src, size_t(w) * size_t(bits / 8));
        else
            for (int x = 0; x < w; ++x) PutIndex(dst, x, bits, IndexAt(src, x, bits));
    }
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    ATELIER_ASSERT(y >= 0 && y < FHeight);
    return reinterpret_cast<const uint8_t*>(FBits.constData()) + int64_t(y) * RowSize();
}

uint8_t* TBitmap::ScanLine(int y)
{
    ATELIER_ASSERT(y >= 0 && y < FHeight);
    // Every writable row counts as a change whether or not the caller writes to it. The const
    // overload above touches nothing.
    Touch();
    return reinterpret_cast<uint8_t*>(FBits.data()) + int64_t(y) * RowSize();
}

TColor TBitmap::Pixel(int x, int y) const
{
    ATELIER_ASSERT(x >= 0 && x < FWidth);
    const uint8_t* row = ScanLine(y);
    switch (FPixelFormat) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
        const size_t index = size_t(IndexAt(row, x, BitCount()));
        // An index past the end of a short palette reads as black.
        return index < FPalette.size() ? FPalette[index] : clBlack;
    }
    case pf15bit: {
        const int w = Word(row + 2 * x);
        return RGBColor(Expand5((w >> 10) & 31), Expand5((w >> 5) & 31), Expand5(w & 31));
    }
    case pf16bit: {
        const int w = Word(row + 2 * x);
        return RGBColor(Expand5((w >> 11) & 31), Expand6((w >> 5) & 63), Expand5(w & 31));
    }
    case pf24bit: return RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return RGBColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

void TBitmap::SetPixel(int x, int y, TColor Color)
{
    ATELIER_ASSERT(x >= 0 && x < FWidth);
    const TColor c = ColorToRGB(Color);
    uint8_t* row = ScanLine(y);
    switch (FPixelFormat) {
    case pf1bit:
    case pf4bit:
    // A colour not in the palette is stored as its nearest entry; an empty palette gives index 0.
    case pf8bit: PutIndex(row, x, BitCount(), std::max(0, NearestPaletteIndex(FPalette, c))); break;
    case pf15bit: PutWord(row + 2 * x, Pack15(c)); break;
    case pf16bit: PutWord(row + 2 * x, Pack16(c)); break;
    case pf24bit:
        row[3 * x] = uint8_t(GetBValue(c));
        row[3 * x + 1] = uint8_t(GetGValue(c));
        row[3 * x + 2] = uint8_t(GetRValue(c));
        break;
    default: // the alpha byte stays
        row[4 * x] = uint8_t(GetBValue(c));
        row[4 * x + 1] = uint8_t(GetGValue(c));
        row[4 * x + 2] = uint8_t(GetRValue(c));
    }
}

int TBitmap::PixelIndex(int x, int y) const
{
    ATELIER_ASSERT(IsPaletteFormat(FPixelFormat) && x >= 0 && x < FWidth);
    return IndexAt(ScanLine(y), x, BitCount());
}

void TBitmap::SetPixelIndex(int x, int y, int Index)
{
    ATELIER_ASSERT(IsPaletteFormat(FPixelFormat) && x >= 0 && x < FWidth);
    // The index must fit the depth: below 2 at 1 bit, 16 at 4 bits and 256 at 8 bits.
    ATELIER_ASSERT(Index >= 0 && Index < (1 << BitCount()));
    PutIndex(ScanLine(y), x, BitCount(), Index);
}

int TBitmap::PixelAlpha(int x, int y) const
{
    ATELIER_ASSERT(FPixelFormat == pf32bit && x >= 0 && x < FWidth);
    return ScanLine(y)[4 * x + 3];
}

void TBitmap::SetPixelAlpha(int x, int y, int Alpha)
{
    ATELIER_ASSERT(FPixelFormat == pf32bit && x >= 0 && x < FWidth);
    ScanLine(y)[4 * x + 3] = uint8_t(Alpha);
}

void TBitmap::SetPalette(const TColorArray& Value)
{
    ATELIER_ASSERT(IsPaletteFormat(FPixelFormat));
    // At most 2^bits entries are allowed. Fewer are allowed too, and the indices past them then
    // read as black.
    ATELIER_ASSERT(Value.size() <= size_t(1) << BitCount());
    Touch();
    FPalette = Value;
}

void TBitmap::KeepHeaderOf(const QByteArray& File)
{
    // Only the header of File is read. A file that fails, or whose width, height or bit count
    // differ from this bitmap's, leaves FInfo as it was.
    TBitmap read;
    try {
        read.Read(File, true);
    } catch (const Exception&) {
        return;
    }
    const TBitmapInfo& head = read.FInfo;
    if (head.Width != FWidth || head.Height != FHeight || head.BitCount != BitCount()) return;
    Touch();
    FInfo = head;
}

void TBitmap::KeepHeaderOf(const TBitmap& Other)
{
    // The header is taken only for the same stored format; width and height are not compared.
    if (&Other == this || Other.FPixelFormat != FPixelFormat) return;
    Touch();
    FInfo = Other.FInfo;
}

void TBitmap::CopyPixels(const TBitmap& Source)
{
    ATELIER_ASSERT(Source.FWidth == FWidth && Source.FHeight == FHeight);
    Touch();
    const bool palette = IsPaletteFormat(FPixelFormat);
    // Nearest entries of recent colours, direct-mapped: a fixed 512 KiB however many colours a photo has.
    struct TSlot {
        uint32_t Color = 0xFFFFFFFFu; // no 24-bit colour
        int Index = 0;
    };
    // 65536 slots holding a colour and its index, filled on demand. A colour that lands in a taken
    // slot replaces it, so the cache never grows.
    std::vector<TSlot> nearest(palette ? size_t(1) << 16 : 0);
    std::vector<std::array<int, 3>> entries; // the palette's channels, as NearestPaletteIndex sees them
    for (const TColor p : FPalette) {
        const TColor rgb = ColorToRGB(p);
        entries.push_back({GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)});
    }
    // The same squared distance as NearestPaletteIndex, over channels worked out once. It starts
    // at index 0, so an empty palette gives 0 rather than -1.
    auto nearestIndex = [&](TColor c) {
        int best = 0, bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < int(entries.size()) && bestDistance > 0; ++i) {
            const auto& e = entries[size_t(i)];
            const int dr = e[0] - GetRValue(c), dg = e[1] - GetGValue(c), db = e[2] - GetBValue(c);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    };
    const int bits = BitCount();
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* row = reinterpret_cast<uint8_t*>(FBits.data()) + int64_t(y) * RowSize();
        const uint8_t* src = Source.ScanLine(y);
        // Same colour format, so the rows are byte for byte alike and are copied whole, padding
        // included.
        if (Source.FPixelFormat == FPixelFormat && !palette) {
            std::memcpy(row, src, size_t(RowSize()));
            continue;
        }
        // Between 24 and 32 bits the channels are the same bytes (blue, green, red): copied as bytes, not
        // as colours (an edit of a big picture's rows written back into a 24-bit bitmap).
        if (FPixelFormat == pf24bit && Source.FPixelFormat == pf32bit) {
            for (int x = 0; x < FWidth; ++x) std::memcpy(row + 3 * x, src + 4 * x, 3);
            continue;
        }
        if (FPixelFormat == pf32bit && Source.FPixelFormat == pf24bit) {
            for (int x = 0; x < FWidth; ++x) {
                std::memcpy(row + 4 * x, src + 3 * x, 3);
                // A 24-bit source has no alpha, so the copy is made opaque.
                row[4 * x + 3] = 255;
            }
            continue;
        }
        for (int x = 0; x < FWidth; ++x) {
            const TColor c = Source.Pixel(x, y);
            if (palette) {
                // The colour times a constant, shifted right by 16, picks the slot. The colour
                // stored in the slot tells a hit from a collision.
                TSlot& slot = nearest[(c.Value * 2654435761u) >> 16];
                if (slot.Color != c.Value) slot = {c.Value, nearestIndex(c)};
                PutIndex(row, x, bits, slot.Index);
            } else {
                // SetPixel writes red, green and blue only; the alpha byte is set on the next
                // line.
                SetPixel(x, y, c);
                // Pixels of a format without alpha are opaque.
                if (FPixelFormat == pf32bit) row[4 * x + 3] = Source.FPixelFormat == pf32bit ? src[4 * x + 3] : 255;
            }
        }
    }
}

void TBitmap::Fill(TColor Color)
{
    Touch();
    // Touch() comes before the empty check, so filling an empty bitmap still counts as a change.
    if (Empty()) return;
    for (int x = 0; x < FWidth; ++x) SetPixel(x, 0, Color);
    // Row 0 is built pixel by pixel and the other rows are copied from it, so the colour
    // conversion runs FWidth times, not once per pixel.
    for (int y = 1; y < FHeight; ++y) std::memcpy(ScanLine(y), ScanLine(0), size_t(RowSize()));
}

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    Value = Stored(Value);
    if (Value == FPixelFormat) return;
    TBitmap result(FWidth, FHeight, Value);
    // Going up between palette formats, 4 to 8 bits keeps index 13 as 13 and the 16-entry palette
    // as it is.
    if (IsPaletteFormat(Value) && IsPaletteFormat(FPixelFormat) && BitsOf(Value) > BitCount()) {
        // Upward between palette formats: the same palette and indices.
        result.FPalette = FPalette;
        for (int y = 0; y < FHeight; ++y) {
            uint8_t* row = reinterpret_cast<uint8_t*>(result.FBits.data()) + int64_t(y) * result.RowSize();
            for (int x = 0; x < FWidth; ++x) PutIndex(row, x, BitsOf(Value), PixelIndex(x, y));
        }
    } else {
        // Other conversions go by colour through CopyPixels: downward palettes, palette to colour
        // and colour to palette. A palette target uses result's default palette.
        result.CopyPixels(*this);
    }
    FPixelFormat = Value;
    FPalette = std::move(result.FPalette);
    FBits = std::move(result.FBits);
    // Only pf32bit has an alpha byte to keep.
    if (Value != pf32bit) FAlphaFormat = afIgnored;
    Touch();
}

TColor TBitmap::TransparentColor() const
{
    if (FTransparentMode == tmFixed) return FTransparentColor;
    // tmAuto takes the bottom-left pixel, which is row FHeight - 1 because rows are stored
    // top-down. An empty bitmap gives clDefault.
    return Empty() ? clDefault : Pixel(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor Value)
{
    FTransparentColor = Value;
    // Setting clDefault goes back to tmAuto.
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
}

// ---- QImage ----

QImage TBitmap::ToQImage() const
{
    if (Empty()) return QImage();
    QImage image = NewImage(FWidth, FHeight, QImage::Format_ARGB32);
    std::vector<QRgb> table;
    for (const TColor c : FPalette) table.push_back(ColorToQRgb(c));
    // Indices past the palette read as opaque black.
    table.resize(size_t(1) << std::min(BitCount(), 8), qRgba(0, 0, 0, 255));
    bool alpha = false;
    // Bit fields that declare an alpha mask mean alpha even where all of it is 0 (a fully transparent
    // picture); otherwise an alpha channel of zeros is taken for one that was never filled.
    const bool declared = (FInfo.Compression == BI_BITFIELDS || FInfo.Compression == BI_ALPHABITFIELDS) &&
                          FInfo.Masks[3] != 0;
    if (FPixelFormat == pf32bit && FAlphaFormat != afIgnored) {
        alpha = declared;
        // A single nonzero fourth byte makes the whole picture use its alpha.
        for (qsizetype i = 3; i < FBits.size() && !alpha; i += 4) alpha = FBits[i] != 0;
    }
    const int bits = BitCount();
    for (int y = 0; y < FHeight; ++y) {
        const uint8_t* row = ScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < FWidth; ++x) {
            if (bits <= 8) {
                out[x] = table[size_t(IndexAt(row, x, bits))];
            } else if (FPixelFormat == pf32bit) {
                const uint8_t* p = row + 4 * x;
                int r = p[2], g = p[1], b = p[0];
                const int a = alpha ? p[3] : 255;
                // Premultiplied channels are divided by alpha with rounding: r = 64 at a = 128
                // gives (16320 + 64) / 128 = 128. Alpha of 0 and 255 leaves them as they are.
                if (alpha && FAlphaFormat == afPremultiplied && a > 0 && a < 255) {
                    r = std::min(255, (r * 255 + a / 2) / a);
                    g = std::min(255, (g * 255 + a / 2) / a);
                    b = std::min(255, (b * 255 + a / 2) / a);
                }
                out[x] = qRgba(r, g, b, a);
            } else {
                out[x] = ColorToQRgb(Pixel(x, y));
            }
        }
    }
    // Pixels whose RGB equals the transparent colour get alpha 0 and keep their colour bits.
    if (FTransparent) {
        const QRgb key = ColorToQRgb(TransparentColor()) & 0x00FFFFFFu;
        for (int y = 0; y < FHeight; ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < FWidth; ++x)
                if ((out[x] & 0x00FFFFFFu) == key) out[x] &= 0x00FFFFFFu;
        }
    }
    return image;
}

TBitmap TBitmap::FromQImage(const QImage& Image)
{
    if (Image.isNull()) return TBitmap();
    // Pictures with an alpha channel become pf32bit with afDefined; others become pf24bit. Both
    // are read as 32-bit QRgb rows.
    const bool alpha = Image.hasAlphaChannel();
    const QImage source = ConvertedImage(Image, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    TBitmap result(source.width(), source.height(), alpha ? pf32bit : pf24bit);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uint8_t* row = result.ScanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            uint8_t* p = row + x * (alpha ? 4 : 3);
            p[0] = uint8_t(qBlue(in[x]));
            p[1] = uint8_t(qGreen(in[x]));
            p[2] = uint8_t(qRed(in[x]));
            if (alpha) p[3] = uint8_t(qAlpha(in[x]));
        }
    }
    if (alpha) result.FAlphaFormat = afDefined;
    return result;
}

// ---- reading ----

namespace {

// The DIB's pixel data after its header: everything LoadFromStream found, before it becomes a TBitmap.
struct TDecoded {
    TPixelFormat Format = pf24bit;
    int Width = 0;
    int Height = 0;
    TColorArray Palette;
    QByteArray Bits; // top-down rows
    TAlphaFormat AlphaFormat = afIgnored;
};

void DecodeRLE(const TBinaryReader& data, const TBitmapInfo& info, TDecoded& out)
{
    const int bits = info.BitCount;
    const int64_t rowSize = RowBytes(info.Width, bits);
    // Rows start as zeros, so pixels skipped by a delta or an early end of line stay at index 0.
    out.Bits = QByteArray(qsizetype(rowSize * info.Height), '\0');
    uint8_t* bits8 = reinterpret_cast<uint8_t*>(out.Bits.data());
    TBinaryReader r = data;
    int64_t x = 0, y = 0; // y counts from the bottom row
    auto row = [&](int64_t at) {
        if (y >= info.Height)
            Fail(QStringLiteral("The RLE data at offset %1 runs past the last row of the bitmap.").arg(r.Base() + at));
        // y = 0, the file's first row, is the last stored row: with Height 10 it lands in row 9.
        return bits8 + (info.Height - 1 - y) * rowSize;
    };
    while (!r.AtEnd()) {
        const int64_t at = r.Offset();
        // Each code is a count byte and a value byte. A nonzero count repeats the value, and at 4
        // bits it alternates the high and low nibble. A zero count makes the value an escape.
        const int count = r.ReadU8("The RLE data");
        const int value = r.ReadU8("The RLE data");
        if (count > 0) {
            if (x + count > info.Width)
                Fail(QStringLiteral("The RLE run at offset %1 runs past the end of the row.").arg(r.Base() + at));
            uint8_t* p = row(at);
            for (int i = 0; i < count; ++i, ++x)
                PutIndex(p, int(x), bits, bits == 8 ? value : (i & 1 ? value & 0x0F : value >> 4));
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            x += r.ReadU8("The RLE delta");
            y += r.ReadU8("The RLE delta");
            // A delta may end exactly at the width or the height. A pixel written there still
            // fails afterwards, in the run check or in row().
            if (x > info.Width || y > info.Height)
                Fail(QStringLiteral("The RLE delta at offset %1 moves past the bitmap.").arg(r.Base() + at));
        } else { // absolute run, padded to a word
            // An absolute run of value pixels takes value bytes at 8 bits, or half that rounded up
            // at 4 bits. One padding byte follows when that byte count is odd, so 5 pixels at 4
            // bits read 3 + 1 bytes.
            const int bytes = bits == 8 ? value : (value + 1) / 2;
            const QByteArray run = r.ReadBytes(bytes + (bytes & 1), "The RLE absolute run");
            if (x + value > info.Width)
                Fail(QStringLiteral("The RLE run at offset %1 runs past the end of the row.").arg(r.Base() + at));
            uint8_t* p = row(at);
            for (int i = 0; i < value; ++i, ++x) {
                const uint8_t b = uint8_t(run[bits == 8 ? i : i / 2]);
                PutIndex(p, int(x), bits, bits == 8 ? b : (i & 1 ? b & 0x0F : b >> 4));
            }
        }
    }
}

void DecodeMasked(const TBinaryReader& pixels, const TBitmapInfo& info, int64_t rowSize, TDecoded& out)
{
    const TMaskField red = MaskField(info.Masks[0]), green = MaskField(info.Masks[1]),
                     blue = MaskField(info.Masks[2]), alpha = MaskField(info.Masks[3]);
    // A nonzero alpha mask gives 32-bit output with alpha; otherwise the output is 24-bit.
    out.Format = info.Masks[3] ? pf32bit : pf24bit;
    const int bytes = out.Format == pf32bit ? 4 : 3;
    const int64_t outRow = RowBytes(info.Width, bytes * 8);
    out.Bits = QByteArray(qsizetype(outRow * info.Height), '\0');
    bool anyAlpha = false;
    for (int y = 0; y < info.Height; ++y) {
        // A bottom-up file stores the last row first, so output row y reads the file row it shows.
        const int64_t fileRow = info.TopDown ? y : info.Height - 1 - y;
        uint8_t* p = reinterpret_cast<uint8_t*>(out.Bits.data()) + y * outRow;
        for (int x = 0; x < info.Width; ++x, p += bytes) {
            const int64_t at = fileRow * rowSize + int64_t(x) * (info.BitCount / 8);
            // These are the checked random-access reads, so a short window raises rather than
            // reading past it.
            const uint32_t v = info.BitCount == 16 ? pixels.U16(at) : pixels.U32(at);
            p[0] = uint8_t(blue.Extract(v));
            p[1] = uint8_t(green.Extract(v));
            p[2] = uint8_t(red.Extract(v));
            if (bytes == 4) {
                p[3] = uint8_t(alpha.Extract(v));
                anyAlpha = anyAlpha || p[3] != 0;
            }
        }
    }
    // Bit fields with an alpha mask declare alpha, a fully transparent picture included.
    out.AlphaFormat = anyAlpha || info.Masks[3] != 0 ? afDefined : afIgnored;
}

} // namespace

// Everything from the stream's position to its end is read as one file.
void TBitmap::LoadFromStream(TStream& Stream) { Read(Stream.ReadBytes(Stream.Size() - Stream.Position()), false); }

// Only the header is read, into a throwaway bitmap, so a bad header throws without changing
// anything here.
void TBitmap::CheckFile(const QByteArray& File) { TBitmap().Read(File, true); }

void TBitmap::Read(const QByteArray& file, bool HeaderOnly)
{
    try {
        const TBinaryReader r(file);
        // The two bytes SaveToStream writes as 'B' and 'M'.
        if (r.U16(0, "The bitmap file header") != 0x4D42) Fail(QStringLiteral("Bitmap image is not valid"));
        const uint32_t offBits = r.U32(10, "The bitmap file header");
        TBitmapInfo info;
        info.HeaderSize = r.U32(14, "The bitmap info header");
        switch (info.HeaderSize) {
        case bhCore: case bhInfo: case bhV2: case bhV3: case bhOS2: case bhV4: case bhV5: break;
        default:
            Fail(QStringLiteral("The bitmap info header at offset 14 has an unsupported size of %1 bytes.")
                     .arg(info.HeaderSize));
        }
        // The whole declared header must lie in the file before any field is read.
        const TBinaryReader h = r.Sub(14, info.HeaderSize, "The bitmap info header");
        int64_t height = 0;
        // The core header holds 16-bit sizes and no compression field, so Compression keeps its
        // default.
        if (info.HeaderSize == bhCore) {
            info.Width = h.U16(4);
            height = h.U16(6);
            info.Planes = h.U16(8);
            info.BitCount = h.U16(10);
        } else {
            info.Width = int32_t(h.U32(4));
            height = int32_t(h.U32(8));
            info.Planes = h.U16(12);
            info.BitCount = h.U16(14);
            info.Compression = h.U32(16);
            info.SizeImage = h.U32(20);
            info.XPelsPerMeter = int32_t(h.U32(24));
            info.YPelsPerMeter = int32_t(h.U32(28));
            info.ClrUsed = h.U32(32);
            info.ClrImportant = h.U32(36);
            // Larger Windows headers carry three masks, then a fourth. The OS/2 header has other
            // fields there and keeps its bytes past offset 40 in Extra instead.
            if (info.HeaderSize >= bhV2 && info.HeaderSize != bhOS2)
                for (int i = 0; i < 3; ++i) info.Masks[size_t(i)] = h.U32(40 + 4 * i);
            if (info.HeaderSize >= bhV3 && info.HeaderSize != bhOS2) info.Masks[3] = h.U32(52);
            if (info.HeaderSize == bhOS2) info.Extra = h.Bytes(40, bhOS2 - 40);
            // V4 and V5 headers keep everything from offset 56 in Extra, and SaveToStream writes
            // it back.
            if (info.HeaderSize >= bhV4) info.Extra = h.Bytes(56, info.HeaderSize - 56);
        }
        if (info.Width < 0) Fail(QStringLiteral("The bitmap width %1 at offset 18 is not valid.").arg(info.Width));
        if (height < 0) {
            // The smallest int32 has no positive counterpart, so it is refused before the
            // negation.
            if (height == std::numeric_limits<int32_t>::min())
                Fail(QStringLiteral("The bitmap height at offset 22 is not valid."));
            height = -height;
            // A negative height marks rows stored top-down.
            info.TopDown = true;
        }
        info.Height = int32_t(height);

        const uint32_t c = info.Compression;
        const int b = info.BitCount;
        const bool os2 = info.HeaderSize == bhOS2; // its compressions 3 and 4 are Huffman and RLE24
        // Accepted: plain RGB at 1 to 32 bits (but not 16 or 32 with a core header), RLE8 at 8
        // bits, RLE4 at 4 bits, and bit fields at 16 or 32 bits outside OS/2.
        const bool valid = (c == BI_RGB && (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) &&
                            (info.HeaderSize != bhCore || (b != 16 && b != 32))) ||
                           (c == BI_RLE8 && b == 8) || (c == BI_RLE4 && b == 4) ||
                           (!os2 && (c == BI_BITFIELDS || c == BI_ALPHABITFIELDS) && (b == 16 || b == 32));
        if (!valid)
            Fail(QStringLiteral("The bitmap info header at offset 14 has an unsupported compression %1 at %2 bits per pixel.")
                     .arg(c).arg(b));
        const bool rle = c == BI_RLE8 || c == BI_RLE4;
        // RLE data is always bottom-up.
        if (rle && info.TopDown) Fail(QStringLiteral("A top-down bitmap at offset 14 cannot be RLE compressed."));

        // Masks after a 40-byte header.
        int64_t pos = 14 + info.HeaderSize;
        const bool bitfields = c == BI_BITFIELDS || c == BI_ALPHABITFIELDS;
        // Only the 40-byte header keeps its masks after itself; larger headers were read above.
        if (bitfields && info.HeaderSize == bhInfo) {
            const int count = c == BI_ALPHABITFIELDS ? 4 : 3;
            for (int i = 0; i < count; ++i) info.Masks[size_t(i)] = r.U32(pos + 4 * i, "The bitmap colour masks");
            pos += 4 * count;
        }
        if (bitfields) {
            const uint32_t limit = b == 16 ? 0xFFFFu : 0xFFFFFFFFu;
            uint32_t seen = 0;
            // The red, green and blue masks must be nonzero. Each of the four must be one run, fit
            // the pixel width and share no bit with the ones before it. 0xF800, 0x07E0 and 0x001F
            // pass at 16 bits.
            bool ok = info.Masks[0] && info.Masks[1] && info.Masks[2];
            for (const uint32_t m : info.Masks) {
                ok = ok && Contiguous(m) && (m & ~limit) == 0 && (m & seen) == 0;
                seen |= m;
            }
            if (!ok)
                Fail(QStringLiteral("The bitmap colour masks at offset 54 are not valid (%1, %2, %3, %4).")
                         .arg(Hex(info.Masks[0]), Hex(info.Masks[1]), Hex(info.Masks[2]), Hex(info.Masks[3])));
        }

        // The colour table: biClrUsed entries (2^bits when 0); beyond 2^bits only skipped.
        const int entrySize = info.HeaderSize == bhCore ? 3 : 4;
        int64_t entries = info.ClrUsed;
        // An 8-bit picture with ClrUsed 0 has 256 entries, 1024 bytes after a 40-byte header, so
        // its pixels start at 14 + 40 + 1024 = 1078.
        if (entries == 0 && b <= 8) entries = int64_t(1) << b;
        TDecoded out;
        {
            // The whole declared table must be present, including entries past 2^bits, which are
            // skipped. Pictures above 8 bits skip any table they declare.
            const TBinaryReader table = r.Sub(pos, entries * entrySize, "The bitmap colour table");
            if (b <= 8) {
                const int64_t kept = std::min<int64_t>(entries, int64_t(1) << b);
                for (int64_t i = 0; i < kept; ++i)
                    out.Palette.push_back(RGBColor(table.U8(i * entrySize + 2), table.U8(i * entrySize + 1),
                                                   table.U8(i * entrySize)));
            }
            pos += table.Size();
        }
        // Real files often have a bfOffBits too small; one that points past the tables is honoured.
        if (offBits >= pos && offBits <= file.size()) pos = offBits;

        out.Width = info.Width;
        out.Height = info.Height;
        switch (b) {
        case 1: out.Format = pf1bit; break;
        case 4: out.Format = pf4bit; break;
        case 8: out.Format = pf8bit; break;
        // Plain 16-bit data is 5-5-5; 5-6-5 masks switch it to pf16bit below.
        case 16: out.Format = pf15bit; break;
        case 24: out.Format = pf24bit; break;
        default: out.Format = pf32bit;
        }
        auto checkSize = [&] {
            if (info.Width > MaxDimension || info.Height > MaxDimension || int64_t(info.Width) * info.Height > MaxPixels)
                Fail(QStringLiteral("The bitmap size %1 x %2 at offset 18 is too large.").arg(info.Width).arg(info.Height));
        };
        // A header-only read checks the size and keeps FInfo, but leaves the pixels, the format
        // and FSource alone.
        if (HeaderOnly) {
            checkSize();
            FInfo = info;
            return;
        }
        if (rle) {
            // RLE data can claim any size in a few bytes: cap the pixels before allocating, at what a
            // module's pictures may hold, as every caller decodes without one.
            checkSize();
            if (int64_t(info.Width) * info.Height > MaxRlePixels)
                Fail(QStringLiteral("The bitmap size %1 x %2 at offset 18 is too large.").arg(info.Width).arg(info.Height));
            const int64_t available = file.size() - pos;
            // SizeImage is used when it is set and fits in the file; otherwise the RLE data runs
            // from pos to the file's end.
            const int64_t size = info.SizeImage && info.SizeImage <= available ? info.SizeImage : available;
            DecodeRLE(r.Sub(pos, size, "The RLE data"), info, out);
        } else {
            const int64_t rowSize = RowBytes(info.Width, b); // below 2^34: no overflow times a height below 2^31
            // imageSize saturates instead of overflowing, and Sub then fails for it.
            const int64_t imageSize = rowSize <= std::numeric_limits<int64_t>::max() / std::max<int64_t>(info.Height, 1)
                                          ? rowSize * info.Height
                                          : std::numeric_limits<int64_t>::max();
            // This runs before checkSize, so truncated data is reported as "The bitmap bits"
            // first.
            const TBinaryReader pixels = r.Sub(pos, imageSize, "The bitmap bits");
            checkSize();
            // The standard layouts are 5-5-5 or 5-6-5 without alpha at 16 bits, and blue, green,
            // red bytes at 32 bits with no alpha or alpha in the top byte. Those copy their rows
            // as stored; any other masks go through DecodeMasked.
            const bool standard = !bitfields ||
                                  (b == 16 && (HasStandardMasks(info.Masks, pf15bit) || HasStandardMasks(info.Masks, pf16bit)) &&
                                   info.Masks[3] == 0) ||
                                  (b == 32 && HasStandardMasks(info.Masks, pf32bit) &&
                                   (info.Masks[3] == 0 || info.Masks[3] == 0xFF000000u));
            if (standard) {
                if (b == 16 && bitfields && HasStandardMasks(info.Masks, pf16bit)) out.Format = pf16bit;
                // The window was checked to hold every row.
                out.Bits = QByteArray(qsizetype(pixels.Size()), Qt::Uninitialized);
                for (int y = 0; y < info.Height; ++y) {
                    const int64_t fileRow = info.TopDown ? y : info.Height - 1 - y;
                    // Each row goes to its top-down place: in a bottom-up file of height 3, file
                    // row 2 becomes row 0.
                    std::memcpy(out.Bits.data() + y * rowSize, pixels.Data() + fileRow * rowSize, size_t(rowSize));
                }
                if (b == 32) {
                    // The fourth byte is alpha when bit fields declare an alpha mask (a fully transparent
                    // picture included), or, without masks, when any is set.
                    bool any = false;
                    for (qsizetype i = 3; i < out.Bits.size() && !any; i += 4) any = out.Bits[i] != 0;
                    out.AlphaFormat = (bitfields ? info.Masks[3] != 0 : any) ? afDefined : afIgnored;
                }
            } else {
                DecodeMasked(pixels, info, rowSize, out);
            }
        }

        // The transparency settings survive the reset that clears the rest of the object.
        const TTransparentMode mode = FTransparentMode;
        const TColor transparent = FTransparentColor;
        const bool isTransparent = FTransparent;
        *this = TBitmap();
        FTransparent = isTransparent;
        FTransparentMode = mode;
        FTransparentColor = transparent;
        FWidth = out.Width;
        FHeight = out.Height;
        FPixelFormat = out.Format;
        FPalette = std::move(out.Palette);
        FBits = std::move(out.Bits);
        FAlphaFormat = out.AlphaFormat;
        FInfo = info;
        // FSource keeps the file, so an unchanged bitmap is saved byte for byte.
        FSource = file;
    } catch (...) {
        // On any failure the bitmap is emptied, keeping only FTransparent, and the exception is
        // passed on.
        const bool isTransparent = FTransparent;
        *this = TBitmap();
        FTransparent = isTransparent;
        throw;
    }
}

// ---- writing ----

namespace {

// A picture read run-length encoded is written so again while its depth allows it: an edit of a few pixels
// must not turn a small file into its full uncompressed size.
bool KeepsRLE(const TBitmapInfo& info, int bits)
{
    // Only 40-byte and larger Windows headers keep RLE, and only at the matching depth; any other
    // depth writes plain rows.
    return info.HeaderSize != bhCore && info.HeaderSize != bhOS2 &&
           ((info.Compression == BI_RLE8 && bits == 8) || (info.Compression == BI_RLE4 && bits == 4));
}

// The rows (top-down, rowSize bytes each) as BI_RLE8 or BI_RLE4 data, bottom row first: runs of two or more
// equal pixels are encoded runs, the pixels between them absolute runs (three or more, padded to a word)
// or single encoded runs. Every row ends with an end of line, the data with an end of bitmap.
QByteArray EncodeRLE(const QByteArray& rowsTopDown, int64_t rowSize, int width, int height, int bits)
{
    QByteArray out;
    std::vector<uint8_t> row(size_t(std::max(width, 0)));
    auto put = [&](int a, int b) {
        out.append(char(a));
        out.append(char(b));
    };
    for (int y = height - 1; y >= 0; --y) {
        const auto* source = reinterpret_cast<const uint8_t*>(rowsTopDown.constData()) + int64_t(y) * rowSize;
        // Each pixel becomes one index; at 4 bits an even x comes from the high nibble.
        for (int x = 0; x < width; ++x) row[size_t(x)] = bits == 8 ? source[x] : (x & 1 ? source[x / 2] & 0x0F : source[x / 2] >> 4);
        // At 4 bits the index fills both nibbles, so DecodeRLE's alternation gives the same pixel
        // each time.
        auto code = [&](uint8_t index) { return bits == 8 ? index : uint8_t(index << 4 | index); };
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 255 && row[size_t(x + run)] == row[size_t(x)]) ++run;
            if (run >= 2) {
                put(run, code(row[size_t(x)]));
                x += run;
                continue;
            }
            // Pixels up to the next run of three equal ones (or 255 of them) go as they are.
            int end = x;
            // The row 5 5 5 1 2 3 4 4 4 gives the run (3, 5), then the absolute run (0, 3) with 1
            // 2 3 and a padding byte, then (3, 4).
            while (end < width && end - x < 255 &&
                   !(end + 2 < width && row[size_t(end)] == row[size_t(end + 1)] && row[size_t(end)] == row[size_t(end + 2)]))
                ++end;
            const int count = end - x;
            // Counts of 1 or 2 after a zero byte would be escapes, so short stretches go as runs
            // of one.
            if (count < 3) {
                for (; x < end; ++x) put(1, code(row[size_t(x)]));
                continue;
            }
            put(0, count);
            const int bytes = bits == 8 ? count : (count + 1) / 2;
            for (int i = 0; i < bytes; ++i) {
                if (bits == 8) {
                    out.append(char(row[size_t(x + i)]));
                } else {
                    const uint8_t high = row[size_t(x + 2 * i)];
                    // An odd count leaves the last low nibble 0.
                    const uint8_t low = 2 * i + 1 < count ? row[size_t(x + 2 * i + 1)] : 0;
                    out.append(char(high << 4 | low));
                }
            }
            // Absolute runs end on a 16-bit boundary.
            if (bytes & 1) out.append('\0');
            x = end;
        }
        put(0, 0);
    }
    put(0, 1);
    return out;
}

TLayout LayoutOf(const TBitmapInfo& info, TPixelFormat format, int width, int height, int paletteSize,
                 int64_t rleSize = -1)
{
    TLayout l;
    const int bits = BitsOf(format);
    l.HeaderSize = info.HeaderSize;
    // The OS/2 header is written as a 40-byte one.
    if (l.HeaderSize == bhOS2) l.HeaderSize = bhInfo;
    // A core header holds only 16-bit sizes and no compression. Depths above 8 other than 24, or
    // sizes over 65535, move to a 40-byte header.
    if (l.HeaderSize == bhCore && ((bits > 8 && bits != 24) || width > 0xFFFF || height > 0xFFFF)) l.HeaderSize = bhInfo;
    if (rleSize >= 0) l.Compression = info.Compression;
    // Bit fields are kept when the picture was read with them at this depth and its colour masks
    // are the standard ones.
    const bool wasBitfields = (info.Compression == BI_BITFIELDS || info.Compression == BI_ALPHABITFIELDS) &&
                              info.BitCount == bits && HasStandardMasks(info.Masks, format);
    // pf16bit always needs BI_BITFIELDS, because plain 16-bit data means 5-5-5.
    if (format == pf16bit || wasBitfields) {
        l.Compression = wasBitfields ? info.Compression : uint32_t(BI_BITFIELDS);
        const auto standard = StandardMasks(format);
        l.Masks = {standard[0], standard[1], standard[2], wasBitfields ? info.Masks[3] : 0};
        if (l.HeaderSize == bhInfo) l.MaskBytes = l.Compression == BI_ALPHABITFIELDS ? 16 : 12;
    } else if (info.BitCount == bits && info.Compression == BI_RGB) {
        // Plain data at the same depth keeps the masks a V2 or larger header held, since they are
        // written back there.
        l.Masks = info.Masks;
    }
    if (bits <= 8) {
        const int full = 1 << bits;
        l.PaletteCount = paletteSize == 0 ? full : paletteSize;
        // ClrUsed stays 0 when the palette is full and the source said 0; otherwise it gives the
        // count.
        l.ClrUsed = l.PaletteCount == full && info.ClrUsed == 0 ? 0 : uint32_t(l.PaletteCount);
    }
    l.EntrySize = l.HeaderSize == bhCore ? 3 : 4;
    // An 8-bit 100 x 50 picture with 256 entries and a 40-byte header gives OffBits 1078, image
    // 5000 and file 6078.
    l.ImageSize = rleSize >= 0 ? rleSize : RowBytes(width, bits) * height;
    l.OffBits = 14 + l.HeaderSize + l.MaskBytes + int64_t(l.PaletteCount) * l.EntrySize;
    l.FileSize = l.OffBits + l.ImageSize;
    return l;
}

void Put16(QByteArray& d, int64_t at, uint16_t v) { qToLittleEndian(v, d.data() + at); }
void Put32(QByteArray& d, int64_t at, uint32_t v) { qToLittleEndian(v, d.data() + at); }

} // namespace

int64_t TBitmap::FileSize() const
{
    // An untouched bitmap reports its source's size.
    if (Untouched()) return FSource.size();
    // The size of RLE data is known only by encoding the rows.
    const int64_t rleSize = KeepsRLE(FInfo, BitCount()) ? EncodeRLE(FBits, RowSize(), FWidth, FHeight, BitCount()).size() : -1;
    return LayoutOf(FInfo, FPixelFormat, FWidth, FHeight, int(FPalette.size()), rleSize).FileSize;
}

void TBitmap::SaveToStream(TStream& Stream) const
{
    if (Untouched()) {
        Stream.WriteBytes(FSource);
        return;
    }
    const QByteArray rle = KeepsRLE(FInfo, BitCount()) ? EncodeRLE(FBits, RowSize(), FWidth, FHeight, BitCount()) : QByteArray();
    const bool keepsRLE = KeepsRLE(FInfo, BitCount());
    const TLayout l = LayoutOf(FInfo, FPixelFormat, FWidth, FHeight, int(FPalette.size()), keepsRLE ? rle.size() : -1);
    QByteArray d(qsizetype(l.FileSize), '\0');
    d[0] = 'B';
    d[1] = 'M';
    Put32(d, 2, uint32_t(l.FileSize));
    Put32(d, 10, uint32_t(l.OffBits));
    Put32(d, 14, l.HeaderSize);
    const int bits = BitCount();
    if (l.HeaderSize == bhCore) {
        Put16(d, 18, uint16_t(FWidth));
        Put16(d, 20, uint16_t(FHeight));
        Put16(d, 22, 1);
        Put16(d, 24, uint16_t(bits));
    } else {
        Put32(d, 18, uint32_t(FWidth));
        // A top-down source stays top-down: its height is written negative.
        Put32(d, 22, uint32_t(FInfo.TopDown ? -FHeight : FHeight));
        Put16(d, 26, 1);
        Put16(d, 28, uint16_t(bits));
        Put32(d, 30, l.Compression);
        Put32(d, 34, uint32_t(l.ImageSize));
        Put32(d, 38, uint32_t(FInfo.XPelsPerMeter));
        Put32(d, 42, uint32_t(FInfo.YPelsPerMeter));
        Put32(d, 46, l.ClrUsed);
        // A ClrImportant larger than the written palette becomes 0.
        Put32(d, 50, FInfo.ClrImportant <= uint32_t(l.PaletteCount) ? FInfo.ClrImportant : 0);
        // V3 and larger headers hold four masks and V2 three. A 40-byte header writes its
        // MaskBytes, 12 or 16, just after it.
        const int maskCount = l.HeaderSize >= bhV3 ? 4 : l.HeaderSize == bhV2 ? 3 : l.MaskBytes / 4;
        for (int i = 0; i < maskCount; ++i) Put32(d, 54 + 4 * i, l.Masks[size_t(i)]);
        if (l.HeaderSize >= bhV4) {
            // Extra is padded with zeros, or cut, to the header's size.
            QByteArray extra = FInfo.Extra.leftJustified(qsizetype(l.HeaderSize - 56), '\0', true);
            // The profile of a V5 header is not written again: the picture falls back to sRGB.
            if (l.HeaderSize == bhV5) {
                const uint32_t cs = qFromLittleEndian<uint32_t>(extra.constData() + ExtraCSType);
                if (cs == PROFILE_EMBEDDED || cs == PROFILE_LINKED) qToLittleEndian(LCS_sRGB, extra.data() + ExtraCSType);
                qToLittleEndian(uint32_t(0), extra.data() + ExtraProfileData);
                qToLittleEndian(uint32_t(0), extra.data() + ExtraProfileSize);
            }
            std::memcpy(d.data() + 14 + 56, extra.constData(), size_t(extra.size()));
        }
    }
    int64_t at = 14 + l.HeaderSize + l.MaskBytes;
    // A palette format with no palette writes PaletteCount black entries.
    const TColorArray palette = FPalette.empty() && bits <= 8 ? TColorArray(size_t(l.PaletteCount), clBlack) : FPalette;
    for (int i = 0; i < l.PaletteCount; ++i, at += l.EntrySize) {
        const TColor c = ColorToRGB(palette[size_t(i)]);
        d[qsizetype(at)] = char(GetBValue(c));
        d[qsizetype(at + 1)] = char(GetGValue(c));
        d[qsizetype(at + 2)] = char(GetRValue(c));
    }
    if (keepsRLE) {
        std::memcpy(d.data() + l.OffBits, rle.constData(), size_t(rle.size()));
        Stream.WriteBytes(d);
        return;
    }
    const int64_t rowSize = RowSize();
    for (int y = 0; y < FHeight; ++y) {
        // Bottom-up files take the last row first.
        const int64_t fileRow = FInfo.TopDown ? y : FHeight - 1 - y;
        std::memcpy(d.data() + l.OffBits + fileRow * rowSize, FBits.constData() + int64_t(y) * rowSize, size_t(rowSize));
    }
    Stream.WriteBytes(d);
}

QByteArray TBitmap::SaveToDIB() const
{
    TBytesStream stream;
    SaveToStream(stream);
    // Drops the 14-byte file header, leaving the info header, masks, palette and bits.
    return stream.Bytes().mid(14);
}
