/*
 * Turns one icon or cursor image between its stored forms and a colour bitmap plus a 1-bit AND
 * mask. A stored DIB has its header read, validated and measured, then is cut into standalone BMP
 * files that TBitmap loads itself: image rows first, AND rows after them. A PNG is decoded into a
 * palette, 24-bit or 32-bit bitmap. Encoding runs the other way, and each encoder sets its width,
 * height, depth, colour count and palette only after it succeeds. DecodeIconImage picks the
 * encoder from the PNG signature and is the decoder registered with TIcon.
 */
#include "koIconEncoder.h"

#include "model/koResourcesMessages.h"
#include "platform/BinaryReader.h"
#include "platform/Icon.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace {

const char* const SPrematureEnd = "Premature end of data";
const char* const SMalformedBitmap = "Malformed Bitmap in icon";
const char* const SMalformedPNG = "Malformed PNG in icon";
// DecodeIconImage compares an exception's message with this text to decide whether to show the PNG
// plainly. Throwing this message elsewhere therefore changes which failures fall back.
const char* const SUnsupportedPNG = "Unsupported PNG format";
const char* const SInvalidPNGSource = "Invalid source format for PNG compression";
const char* const SPaletteFull =
    "PNG compression with color depth of 1, 4 and 8 bit requires that at least one color in the palette is unused";

// Larger images are no icons; the bound keeps every size computation far from overflow.
constexpr int32_t MaxIconDimension = 0xFFFF;
// The length of the plain info header: the smallest header accepted, and the number of header
// bytes PutHeader always writes.
constexpr int DIBHeaderSize = 40;

[[noreturn]] void Fail(const char* Message) { throw EInvalidGraphic(QString::fromLatin1(Message)); }

// Rows are padded to 32-bit words. Width 17 at 4 bits gives (68 + 31) / 32 * 4 = 12 bytes, and at
// 1 bit gives (17 + 31) / 32 * 4 = 4 bytes.
int64_t RowBytes(int64_t Width, int BitCount) { return (Width * BitCount + 31) / 32 * 4; }

// --- DIB layout ------------------------------------------------------------------------------------

TIconDIBHeader ReadDIBHeader(const TBinaryReader& Reader)
{
    // Reads each field at its fixed offset within the first 40 bytes, whatever biSize says. Every
    // caller checks that 40 bytes are present first.
    TIconDIBHeader h;
    h.biSize = Reader.U32(0, "icon bitmap header");
    h.biWidth = int32_t(Reader.U32(4, "icon bitmap header"));
    h.biHeight = int32_t(Reader.U32(8, "icon bitmap header"));
    h.biPlanes = Reader.U16(12, "icon bitmap header");
    h.biBitCount = Reader.U16(14, "icon bitmap header");
    h.biCompression = Reader.U32(16, "icon bitmap header");
    h.biSizeImage = Reader.U32(20, "icon bitmap header");
    h.biXPelsPerMeter = int32_t(Reader.U32(24, "icon bitmap header"));
    h.biYPelsPerMeter = int32_t(Reader.U32(28, "icon bitmap header"));
    h.biClrUsed = Reader.U32(32, "icon bitmap header");
    h.biClrImportant = Reader.U32(36, "icon bitmap header");
    return h;
}

// Appends the 40-byte layout, converting each field to little-endian whatever the host's byte
// order.
void PutHeader(QByteArray& Out, const TIconDIBHeader& h)
{
    char b[DIBHeaderSize];
    qToLittleEndian<uint32_t>(h.biSize, b);
    qToLittleEndian<int32_t>(h.biWidth, b + 4);
    qToLittleEndian<int32_t>(h.biHeight, b + 8);
    qToLittleEndian<uint16_t>(h.biPlanes, b + 12);
    qToLittleEndian<uint16_t>(h.biBitCount, b + 14);
    qToLittleEndian<uint32_t>(h.biCompression, b + 16);
    qToLittleEndian<uint32_t>(h.biSizeImage, b + 20);
    qToLittleEndian<int32_t>(h.biXPelsPerMeter, b + 24);
    qToLittleEndian<int32_t>(h.biYPelsPerMeter, b + 28);
    qToLittleEndian<uint32_t>(h.biClrUsed, b + 32);
    qToLittleEndian<uint32_t>(h.biClrImportant, b + 36);
    Out.append(b, DIBHeaderSize);
}

void PutU32(QByteArray& Out, uint32_t Value)
{
    char b[4];
    qToLittleEndian(Value, b);
    Out.append(b, 4);
}

// Writes an RGBQUAD as a DIB colour table stores it: blue, green, red, then a zero byte.
void PutColor(QByteArray& Out, TColor Color)
{
    const char quad[4] = {char(GetBValue(Color)), char(GetGValue(Color)), char(GetRValue(Color)), 0};
    Out.append(quad, 4);
}

// Colour masks follow a 40-byte header of masked formats; longer headers hold them.
int64_t ColorMaskBytes(const TIconDIBHeader& h)
{
    // Twelve bytes hold three 32-bit masks. After validation, a nonzero compression can only be
    // BI_BITFIELDS at 16 or 32 bits. So a 40-byte header gives 12 here, and any longer header
    // gives 0.
    return h.biBitCount > 8 && h.biSize <= uint32_t(DIBHeaderSize) && (h.biCompression & 3) != 0 ? 12 : 0;
}

int64_t ColorTableEntries(const TIconDIBHeader& h)
{
    // Palette formats with biClrUsed 0 have the full table; 4 bits give 16 entries. Otherwise
    // biClrUsed counts, even above a palette's room or for a true-colour image, whose optional
    // table is then measured and skipped.
    if (h.biBitCount <= 8 && h.biClrUsed == 0) return int64_t(1) << h.biBitCount;
    return h.biClrUsed;
}

struct TIconDIBSizes {
    int64_t HeaderPart = 0; // header, colour masks and colour table
    int64_t Bits = 0;       // E: XOR and AND bits
    int64_t MaskBits = 0;   // C: the AND bits
};

// At 1 bit, biHeight counts both halves at the same row size, so the mask is half the bits.
// Otherwise the height is halved, and each row pair holds an image row and a mask row. Example: 32
// by 32 at 8 bits (biHeight 64) has rows of 32 and 4 bytes, so Bits = 32 * 36 = 1152, MaskBits =
// 128, and HeaderPart = 40 + 256 * 4 = 1064.
TIconDIBSizes ComputeIconDIBSizes(const TIconDIBHeader& h)
{
    TIconDIBSizes s;
    s.HeaderPart = std::max<int64_t>(DIBHeaderSize, h.biSize) + ColorMaskBytes(h) + 4 * ColorTableEntries(h);
    const int64_t width = std::abs(int64_t(h.biWidth));
    const int64_t fullHeight = std::abs(int64_t(h.biHeight));
    const int64_t rowSize = RowBytes(width, h.biBitCount);
    const int64_t maskRowSize = RowBytes(width, 1);
    if (h.biBitCount == 1) {
        s.Bits = fullHeight * rowSize;
        s.MaskBits = s.Bits / 2;
    } else {
        const int64_t height = fullHeight / 2;
        s.Bits = height * (rowSize + maskRowSize);
        s.MaskBits = height * maskRowSize;
    }
    return s;
}

// What an icon DIB must be for its bitmaps to be made; checked before any size is trusted.
void ValidateIconDIBHeader(const TIconDIBHeader& h)
{
    // biSize must be one of the known header lengths, the depth one a DIB can have, and the
    // compression plain or, at 16 and 32 bits only, masked. Negative (top-down) heights fail the
    // range checks, which also cap the width and each half at 65535.
    if (h.biSize < uint32_t(DIBHeaderSize) || h.biPlanes != 1 || h.biBitCount > 32) Fail(SMalformedBitmap);
    switch (h.biSize) {
    case bhInfo:
    case bhV2:
    case bhV3:
    case bhV4:
    case bhV5: break;
    default: Fail(SMalformedBitmap);
    }
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: Fail(SMalformedBitmap);
    }
    const bool masked = h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32);
    if (h.biCompression != BI_RGB && !masked) Fail(SMalformedBitmap);
    if (h.biWidth <= 0 || h.biWidth > MaxIconDimension) Fail(SMalformedBitmap);
    // Both halves (image and mask) must hold at least one row.
    if (h.biHeight < 2 || h.biHeight / 2 > MaxIconDimension) Fail(SMalformedBitmap);
}

// A bitmap from the parts of a DIB, read by the bitmap class itself so that it keeps the header as the
// icon had it.
std::unique_ptr<TBitmap> LoadDIB(const QByteArray& Header, const QByteArray& Masks, const QByteArray& Table,
                                 const char* Bits, int64_t BitsSize)
{
    // A 14-byte BMP file header goes first: signature, total size, four zero reserved bytes, and
    // the offset of the bits. An 8-bit image with a full table and no masks gives 14 + 40 + 1024 =
    // 1078.
    const int64_t offBits = 14 + Header.size() + Masks.size() + Table.size();
    QByteArray file;
    file.reserve(qsizetype(offBits + BitsSize));
    file.append("BM", 2);
    PutU32(file, uint32_t(offBits + BitsSize));
    PutU32(file, 0);
    PutU32(file, uint32_t(offBits));
    file.append(Header).append(Masks).append(Table).append(Bits, qsizetype(BitsSize));
    TBytesStream stream(file);
    auto bitmap = std::make_unique<TBitmap>();
    try {
        bitmap->LoadFromStream(stream);
    } catch (const Exception&) {
        // What the bitmap class still refuses (colour masks, sizes) it names at offsets of a file that
        // only exists here.
        Fail(SMalformedBitmap);
    }
    return bitmap;
}

// Overwrites one field of a header copy in place, little-endian. Offset plus 4 must lie within the
// header; every validated header has at least 40 bytes.
void PatchU32(QByteArray& Header, int Offset, uint32_t Value) { qToLittleEndian(Value, Header.data() + Offset); }

// --- writing ---------------------------------------------------------------------------------------

// The header fields a bitmap was read with, while they still describe it.
bool InfoDescribes(const TBitmap& Bitmap)
{
    // The header kept from reading applies only while width, height and bit count still match.
    // Once any of them changes, PutBitmapHeader falls back to defaults and the full size.
    const TBitmapInfo& info = Bitmap.Info();
    return info.Width == Bitmap.Width() && info.Height == Bitmap.Height() && info.BitCount == Bitmap.BitCount();
}

// Header, colour masks and colour table of a bitmap written as an icon DIB. RowsSize is the size of the
// bitmap's own rows, FullSize that of all the bits the DIB holds, HalfSize that of the XOR half of a
// 1-bit image (-1 otherwise).
void PutBitmapHeader(QByteArray& Out, const TBitmap& Bitmap, int32_t HeaderHeight, int64_t RowsSize,
                     int64_t FullSize, int64_t HalfSize)
{
    const bool known = InfoDescribes(Bitmap);
    const TBitmapInfo& info = Bitmap.Info();
    const int bitCount = Bitmap.BitCount();
    TIconDIBHeader h;
    h.biWidth = Bitmap.Width();
    // HeaderHeight is already the DIB height: twice the rows for a colour image, or the stacked
    // height of a 1-bit one.
    h.biHeight = HeaderHeight;
    h.biBitCount = uint16_t(bitCount);
    // Icons commonly count only the XOR bits (or, at 1 bit, one half); keep the form a file had.
    const int64_t kept = info.SizeImage;
    // A size read from a file survives only if it still matches one of the forms. Example: 32 by
    // 32 at 8 bits has RowsSize 1024 and FullSize 1152, so a file's 1024 is written again, while 0
    // or any other value becomes 1152.
    h.biSizeImage = uint32_t(known && (kept == RowsSize || kept == HalfSize || kept == FullSize) ? kept : FullSize);
    if (known) {
        h.biXPelsPerMeter = info.XPelsPerMeter;
        h.biYPelsPerMeter = info.YPelsPerMeter;
    }
    TColorArray table;
    QByteArray masks;
    if (bitCount <= 8) {
        // Palette images always get a table, cut to 2^bitCount entries or filled with black when
        // the bitmap has no palette. biClrUsed stays 0 only when the file said 0 and the table is
        // full; otherwise it counts the entries written.
        PaletteToColors(Bitmap, table);
        const size_t tableSize = size_t(1) << bitCount;
        if (table.size() > tableSize) table.resize(tableSize);
        if (table.empty()) table.resize(tableSize, clBlack);
        h.biClrUsed = known && info.ClrUsed == 0 && table.size() == tableSize ? 0 : uint32_t(table.size());
        // The file's biClrImportant is kept unless it names more entries than the table has.
        if (known && info.ClrImportant <= table.size()) h.biClrImportant = info.ClrImportant;
    } else if (known && info.Compression == BI_BITFIELDS &&
               (bitCount == 16 || (info.Masks[0] == 0xFF0000 && info.Masks[1] == 0xFF00 && info.Masks[2] == 0xFF))) {
        // Rows kept as stored; other masks were turned into plain pixels when read.
        h.biCompression = BI_BITFIELDS;
        // Masks follow the 40-byte header, where ColorMaskBytes expects them when the DIB is read
        // back.
        for (int i = 0; i < 3; ++i) PutU32(masks, info.Masks[size_t(i)]);
    } else if (Bitmap.PixelFormat() == pf16bit) {
        // Plain 16-bit DIBs are 5-5-5: 5-6-5 words need their masks.
        h.biCompression = BI_BITFIELDS;
        // The 5-6-5 masks: red in the top five bits, green in the middle six, blue in the low
        // five.
        for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) PutU32(masks, m);
    }
    PutHeader(Out, h);
    Out.append(masks);
    // Table entries follow the header and masks, the layout ComputeIconDIBSizes measures on
    // reading.
    for (TColor c : table) PutColor(Out, c);
}

void PutRows(QByteArray& Out, const TBitmap& Bitmap)
{
    const int rowSize = Bitmap.RowSize();
    // DIB rows are bottom-up, so the last scan line goes first. Each row is appended at the
    // bitmap's RowSize, the same size Encode counts for the header.
    for (int y = Bitmap.Height() - 1; y >= 0; --y) Out.append(reinterpret_cast<const char*>(Bitmap.ScanLine(y)), rowSize);
}

// The entries of a PNG's PLTE chunk as stored: the PNG reader keeps no more than the bit depth allows.
int64_t StoredPaletteEntries(const QByteArray& Png)
{
    const TBinaryReader reader(Png);
    // Chunks start after the 8-byte signature. Each is a big-endian length (hence the swap), a
    // 4-byte type, the data and a 4-byte CRC, so the next chunk begins 12 + length bytes on. A
    // PLTE of length 48 holds 16 entries. PLTE comes before IDAT, so reaching IDAT or the end
    // means 0.
    int64_t offset = 8;
    while (reader.Has(offset, 8)) {
        const uint32_t length = qbswap(reader.U32(offset, "PNG chunk length"));
        const QByteArray type = reader.Bytes(offset + 4, 4, "PNG chunk type");
        if (type == "PLTE") return length / 3;
        if (type == "IDAT") break;
        offset += 12 + int64_t(length);
    }
    return 0;
}

} // namespace

TBitmap MaskFromAlpha(const TBitmap& Bitmap32)
{
    // Only a 32-bit bitmap carries alpha; any other format fails.
    if (Bitmap32.PixelFormat() != pf32bit) Fail(SMalformedBitmap);
    TBitmap mask(Bitmap32.Width(), Bitmap32.Height(), pf1bit);
    for (int y = 0; y < Bitmap32.Height(); ++y) {
        const uint8_t* src = Bitmap32.ScanLine(y);
        uint8_t* dst = mask.ScanLine(y);
        // Only pixels with alpha exactly 0 set their AND bit, most significant bit first: x = 10
        // sets 0x20 in byte 1. Partly transparent pixels count as opaque in the mask.
        for (int x = 0; x < Bitmap32.Width(); ++x)
            if (src[4 * x + 3] == 0) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    return mask;
}

// --- TIconEncoder ----------------------------------------------------------------------------------

void TIconEncoder::DecodeInfo(TStream& Stream, TColorDepth ExpectedColorDepth)
{
    // Runs a full Decode only for the fields it sets, then discards the bitmaps. The stream goes
    // back to where it was, both after success and before an exception is passed on.
    const int64_t position = Stream.Position();
    std::unique_ptr<TBitmap> color, mask;
    try {
        Decode(Stream, color, mask, ExpectedColorDepth);
    } catch (...) {
        Stream.SetPosition(position);
        throw;
    }
    Stream.SetPosition(position);
}

// --- DIB routines ----------------------------------------------------------------------------------

int64_t IconDIBSize(const TIconDIBHeader& Header)
{
    const TIconDIBSizes s = ComputeIconDIBSizes(Header);
    const int64_t given = Header.biSizeImage;
    // Counting only the XOR bits is what real icons almost always do: not worth a word.
    if (given != 0 && given != s.Bits && given != s.Bits - s.MaskBits)
        LogMessage(QStringLiteral("Icon/Cursor DIB size mismatch. Header.biSizeImage: %1, Calculated: %2")
                       .arg(given)
                       .arg(s.Bits),
                   rmWarning);
    // The result comes from the header's dimensions and table, never from biSizeImage. Example: 32
    // by 32 at 8 bits with biClrUsed 0 gives 1064 + 1152 = 2216; biSizeImage 0, 1152 and 1024 pass
    // without a warning.
    return s.HeaderPart + s.Bits;
}

void CreateIconBitmaps(const QByteArray& DIB, std::unique_ptr<TBitmap>& Color, std::unique_ptr<TBitmap>& Mask)
{
    // Both outputs are emptied first and set only at the end, so a failure leaves them null.
    Color.reset();
    Mask.reset();
    const TBinaryReader reader(DIB);
    if (!reader.Has(0, DIBHeaderSize)) Fail(SPrematureEnd);
    const TIconDIBHeader h = ReadDIBHeader(reader);
    ValidateIconDIBHeader(h);
    const TIconDIBSizes sizes = ComputeIconDIBSizes(h);
    // The whole measured DIB must be present before any part is copied out of it.
    if (DIB.size() < sizes.HeaderPart + sizes.Bits) Fail(SPrematureEnd);

    const int bitCount = h.biBitCount;
    // A 1-bit DIB is loaded as one bitmap of the full stacked height. Other depths take only the
    // image half: 32 by 32 at 8 bits gives 32 rows and rowsSize 1024.
    const int32_t rows = bitCount == 1 ? h.biHeight : h.biHeight / 2;
    const int64_t rowsSize = RowBytes(h.biWidth, bitCount) * rows;
    const int64_t masksOffset = h.biSize;
    const int64_t tableOffset = masksOffset + ColorMaskBytes(h);
    const int64_t bitsOffset = sizes.HeaderPart;

    QByteArray header = reader.Bytes(0, h.biSize, "icon bitmap header");
    // The copied header must describe only the rows loaded, so biHeight (offset 8) becomes the row
    // count.
    PatchU32(header, 8, uint32_t(rows));
    // The size the icon gave stays with the bitmap where it is one an icon may have; any other becomes
    // the size of the rows.
    const int64_t given = h.biSizeImage;
    const int64_t maskSize = RowBytes(h.biWidth, 1) * rows;
    const bool keepSize = given == 0 || given == rowsSize ||
                          (bitCount == 1 ? given == rowsSize / 2 : given == rowsSize + maskSize);
    // Example: 32 by 32 at 4 bits has rowsSize 512 and maskSize 128, so 0, 512 and 640 are kept
    // and 700 becomes 512.
    PatchU32(header, 20, uint32_t(keepSize ? given : rowsSize));
    QByteArray table;
    if (bitCount <= 8) {
        const int64_t tableSize = int64_t(1) << bitCount;
        int64_t entries = ColorTableEntries(h);
        // A biClrUsed beyond the palette's room is cut in the copied header too: 300 at 8 bits
        // becomes 256. The bits are still found after all declared entries, because bitsOffset was
        // measured with the uncut count.
        if (entries > tableSize) {
            entries = tableSize;
            PatchU32(header, 32, uint32_t(entries));
        }
        table = reader.Bytes(tableOffset, 4 * entries, "icon colour table");
    } else {
        // A colour table of a true-colour image only helps palette displays: dropped.
        PatchU32(header, 32, 0);
        PatchU32(header, 36, 0);
    }
    // Only a 40-byte masked header has separate masks. For longer headers they are already inside
    // the copied header bytes.
    const QByteArray masks = reader.Bytes(masksOffset, ColorMaskBytes(h), "icon colour masks");
    std::unique_ptr<TBitmap> image = LoadDIB(header, masks, table, DIB.constData() + bitsOffset, rowsSize);
    // The single 1-bit bitmap holds both halves and is handed back as the mask; Color stays null.
    if (bitCount == 1) {
        Mask = std::move(image);
        return;
    }

    // The AND rows get a header of their own: 1 bit, the same width and rows, and a two-entry
    // table.
    TIconDIBHeader m;
    m.biWidth = h.biWidth;
    m.biHeight = rows;
    m.biBitCount = 1;
    m.biSizeImage = uint32_t(maskSize);
    m.biXPelsPerMeter = h.biXPelsPerMeter;
    m.biYPelsPerMeter = h.biYPelsPerMeter;
    m.biClrUsed = 2;
    QByteArray maskHeader;
    PutHeader(maskHeader, m);
    QByteArray maskTable;
    // Entry 0 is black and entry 1 white, so a set AND bit reads as white.
    PutColor(maskTable, clBlack);
    PutColor(maskTable, clWhite);
    std::unique_ptr<TBitmap> mask =
        LoadDIB(maskHeader, {}, maskTable, DIB.constData() + bitsOffset + rowsSize, maskSize);
    Color = std::move(image);
    Mask = std::move(mask);
}

// --- TIconBMPEncoder -------------------------------------------------------------------------------

void TIconBMPEncoder::Decode(TStream& Stream, std::unique_ptr<TBitmap>& Color, std::unique_ptr<TBitmap>& Mask,
                             TColorDepth)
{
    // Reads the header once to measure, then rewinds and reads exactly the measured DIB, leaving
    // the stream at its end.
    Color.reset();
    Mask.reset();
    const int64_t start = Stream.Position();
    const QByteArray headerBytes = Stream.ReadBytes(DIBHeaderSize);
    if (headerBytes.size() < DIBHeaderSize) Fail(SPrematureEnd);
    const TIconDIBHeader h = ReadDIBHeader(TBinaryReader(headerBytes));
    ValidateIconDIBHeader(h);

    const int64_t size = IconDIBSize(h);
    Stream.SetPosition(start);
    if (Stream.Size() - start < size) Fail(SPrematureEnd);
    const QByteArray dib = Stream.ReadBytes(size);
    if (dib.size() < size) Fail(SPrematureEnd);

    const int bitCount = h.biBitCount;
    // Above 8 bits no colours are counted. Otherwise biClrUsed is used when it lies between 1 and
    // the palette's room, else the full room: at 4 bits, both 0 and 20 give 16.
    const int colorsUsed = bitCount > 8 ? 0
                           : h.biClrUsed >= 1 && h.biClrUsed <= (1u << bitCount) ? int(h.biClrUsed)
                                                                               : 1 << bitCount;
    TColorArray palette;
    if (bitCount == 1) {
        // A 1-bit palette is always black and white, whatever the file's table holds.
        palette = {clBlack, clWhite};
    } else if (bitCount <= 8) {
        const TBinaryReader reader(dib);
        const int64_t tableOffset = int64_t(h.biSize) + ColorMaskBytes(h);
        for (int i = 0; i < colorsUsed; ++i) {
            // A table quad holds blue in its low byte, so bits 16 to 23 are red.
            const uint32_t quad = reader.U32(tableOffset + 4 * i, "icon colour table");
            palette.push_back(RGBColor(int((quad >> 16) & 0xFF), int((quad >> 8) & 0xFF), int(quad & 0xFF)));
        }
    }

    std::unique_ptr<TBitmap> color, mask;
    CreateIconBitmaps(dib, color, mask);
    // State changes only after the bitmaps are made. FHeight is half of biHeight at every depth, 1
    // bit included.
    FColorDepth = bitCount;
    FWidth = h.biWidth;
    FHeight = h.biHeight / 2;
    FColorsUsed = colorsUsed;
    FPalette = std::move(palette);
    Color = std::move(color);
    Mask = std::move(mask);
}

void TIconBMPEncoder::DecodeInfo(TStream& Stream, TColorDepth)
{
    // Reads only the header, without validating it, and rewinds before anything can fail, so the
    // stream stays where it was even on short data.
    const int64_t start = Stream.Position();
    const QByteArray headerBytes = Stream.ReadBytes(DIBHeaderSize);
    Stream.SetPosition(start);
    if (headerBytes.size() < DIBHeaderSize) Fail(SPrematureEnd);
    const TIconDIBHeader h = ReadDIBHeader(TBinaryReader(headerBytes));
    // Both words may be anything here: their product can pass the range of int.
    const int64_t bitCount = int64_t(h.biPlanes) * h.biBitCount;
    FColorDepth = int(std::min<int64_t>(bitCount, INT32_MAX));
    FWidth = h.biWidth;
    FHeight = h.biHeight / 2;
    // Depths up to 8 count a full palette and ignore biClrUsed.
    FColorsUsed = bitCount <= 8 ? 1 << bitCount : 0;
}

void TIconBMPEncoder::Encode(TStream& Stream, const TBitmap* Color, const TBitmap* Mask)
{
    // At least one bitmap is needed. A colour bitmap alone gets its mask from its alpha, which
    // fails unless it is 32-bit.
    if (!Color && !Mask) Fail(SMalformedBitmap);
    TBitmap alphaMask;
    if (Color && !Mask) {
        alphaMask = MaskFromAlpha(*Color);
        Mask = &alphaMask;
    }
    // The mask must be 1-bit and not empty, and exactly as large as the colour image.
    if (Mask->PixelFormat() != pf1bit || Mask->Empty()) Fail(SMalformedBitmap);
    if (Color && (Color->Width() != Mask->Width() || Color->Height() != Mask->Height())) Fail(SMalformedBitmap);

    const int64_t maskSize = int64_t(Mask->RowSize()) * Mask->Height();
    QByteArray out;
    if (Color) {
        const int64_t colorSize = int64_t(Color->RowSize()) * Color->Height();
        out.reserve(qsizetype(DIBHeaderSize + 1024 + colorSize + maskSize));
        // The header height counts image and mask rows. Example: 32 by 32 at 8 bits writes
        // biHeight 64, RowsSize 1024 and FullSize 1152; 1024 bytes are reserved for a full table.
        PutBitmapHeader(out, *Color, 2 * Color->Height(), colorSize, colorSize + maskSize, -1);
        // Image rows come first, then the AND rows, the order CreateIconBitmaps reads them.
        PutRows(out, *Color);
        PutRows(out, *Mask);
        FWidth = Mask->Width();
        FHeight = Mask->Height();
        FColorDepth = Color->BitCount();
    } else {
        out.reserve(qsizetype(DIBHeaderSize + 8 + maskSize));
        // Without a colour bitmap, the mask is the whole stacked 1-bit image as CreateIconBitmaps
        // returns it. Its height is the DIB height, half of it is the icon's, and HalfSize is the
        // image half.
        PutBitmapHeader(out, *Mask, Mask->Height(), maskSize, maskSize, maskSize / 2);
        PutRows(out, *Mask);
        FWidth = Mask->Width();
        FHeight = Mask->Height() / 2;
        FColorDepth = 1;
    }
    Stream.WriteBytes(out);
}

// --- TIconPNGEncoder -------------------------------------------------------------------------------

void TIconPNGEncoder::Decode(TStream& Stream, std::unique_ptr<TBitmap>& Color, std::unique_ptr<TBitmap>& Mask,
                             TColorDepth ExpectedColorDepth)
{
    Color.reset();
    Mask.reset();
    TPngImage png;
    const int64_t start = Stream.Position();
    png.LoadFromStream(Stream);
    // Grey PNGs are refused before anything else; each other colour type takes one branch below.
    if (png.ColorType() == COLOR_GRAYSCALE || png.ColorType() == COLOR_GRAYSCALEALPHA) Fail(SUnsupportedPNG);
    const int width = png.Width();
    const int height = png.Height();
    std::unique_ptr<TBitmap> color, mask;
    TColorArray palette;
    int depth = 0;
    int colorsUsed = 0;

    if (png.ColorType() == COLOR_PALETTE) {
        depth = png.BitDepth();
        int transparentIndex = -1;
        const bool onOff = png.TransparencyMode() == ptmBit;
        // With on-off transparency, the first palette entry whose alpha is 0 becomes the
        // transparent one. Later clear entries stay ordinary colours.
        if (onOff) {
            if (!png.HasTransparencyChunk()) Fail(SUnsupportedPNG);
            const QByteArray& alpha = png.Transparency();
            for (int i = 0; i < alpha.size(); ++i)
                if (uint8_t(alpha[i]) == 0) {
                    transparentIndex = i;
                    break;
                }
        }
        const int maxEntries = 1 << depth;
        // The bytes the PNG reader consumed are read again to count the PLTE entries as stored,
        // since the reader keeps only what the depth allows. A palette too long for its depth is
        // refused rather than cut.
        const int64_t end = Stream.Position();
        Stream.SetPosition(start);
        const int64_t storedEntries = StoredPaletteEntries(Stream.ReadBytes(end - start));
        if (std::max<int64_t>(int64_t(png.Palette().size()), storedEntries) > maxEntries) Fail(SMalformedPNG);
        palette = png.Palette();
        // A tRNS with more entries than the palette is refused.
        if (onOff && png.Transparency().size() > qsizetype(palette.size())) Fail(SMalformedPNG);
        // The top byte of each entry is cleared, keeping only the colour bytes.
        for (TColor& c : palette) c = TColor(c.Value & 0xFFFFFF);
        // Only depths 1, 4 and 8 are taken; 2-bit palettes are refused.
        if (depth != 1 && depth != 4 && depth != 8) Fail(SUnsupportedPNG);

        TBitmap pixels(width, height, pf32bit);
        mask = std::make_unique<TBitmap>(width, height, pf1bit);
        int highest = -1;
        for (int y = 0; y < height; ++y) {
            uint8_t* maskRow = mask->ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const int index = png.PixelIndex(x, y);
                const TColor entry = index < int(palette.size()) ? palette[size_t(index)] : clBlack;
                // A transparent pixel sets its AND bit and is painted black, except at 1 bit,
                // where the entry's own colour is kept. Only opaque pixels count towards the
                // highest index.
                if (index == transparentIndex) {
                    maskRow[x >> 3] |= uint8_t(0x80 >> (x & 7));
                    pixels.SetPixel(x, y, depth == 1 ? entry : clBlack);
                } else {
                    pixels.SetPixel(x, y, entry);
                    highest = std::max(highest, index);
                }
            }
        }
        // Example: opaque pixels using indexes 0 to 10 give colorsUsed 11.
        colorsUsed = highest + 1;
        // The transparent entry is removed from the palette that both the colour bitmap and
        // FPalette receive.
        if (transparentIndex >= 0 && transparentIndex < int(palette.size()))
            palette.erase(palette.begin() + transparentIndex);

        // The depth drops to the smallest one, from ExpectedColorDepth up, whose room holds
        // colorsUsed, and the palette is set to one entry less than that room. Example: an 8-bit
        // PNG with colorsUsed 11 and expected depth 4 becomes 4 bits with 15 entries. An expected
        // depth above 8 keeps the PNG's depth.
        for (int d = std::max(1, ExpectedColorDepth); d <= 8 && d < depth; ++d) {
            if (colorsUsed <= 1 << d) {
                palette.resize(size_t((1 << d) - 1), clBlack);
                depth = d;
                break;
            }
        }
        // The pixels drawn at 32 bits are copied into a bitmap of the final depth that carries
        // this palette.
        color = std::make_unique<TBitmap>(width, height, ColorDepthToPixelFormat(depth));
        SetBitmapPalette(*color, ColorsToPalette(palette));
        color->CopyPixels(pixels);
    } else if (png.TransparencyMode() == ptmPartial) {
        if (png.ColorType() != COLOR_RGBALPHA) Fail(SUnsupportedPNG);
        color = std::make_unique<TBitmap>(width, height, pf32bit);
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = png.ScanLine(y);
            uint8_t* dst = color->ScanLine(y);
            for (int x = 0; x < width; ++x) {
                dst[4 * x] = src[4 * x + 2];
                dst[4 * x + 1] = src[4 * x + 1];
                dst[4 * x + 2] = src[4 * x];
                dst[4 * x + 3] = src[4 * x + 3];
            }
        }
        color->SetAlphaFormat(afDefined);
        depth = PixelFormatToColorDepth(color->PixelFormat());
    } else {
        // What remains must be plain RGB without any transparency. It becomes a 24-bit bitmap with
        // red and blue swapped.
        if (png.TransparencyMode() != ptmNone || png.ColorType() != COLOR_RGB) Fail(SUnsupportedPNG);
        color = std::make_unique<TBitmap>(width, height, pf24bit);
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = png.ScanLine(y);
            uint8_t* dst = color->ScanLine(y);
            for (int x = 0; x < width; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        depth = PixelFormatToColorDepth(color->PixelFormat());
    }

    // State is set last, after every refusal; colorsUsed stays 0 for true-colour images.
    FWidth = width;
    FHeight = height;
    FColorDepth = depth;
    FColorsUsed = colorsUsed;
    FPalette = std::move(palette);
    Color = std::move(color);
    Mask = std::move(mask);
}

void TIconPNGEncoder::Encode(TStream& Stream, const TBitmap* Color, const TBitmap* Mask)
{
    // Only a colour bitmap can be written as PNG; the mask is read only at 1, 4 and 8 bits.
    if (!Color) Fail(SInvalidPNGSource);
    const int width = Color->Width();
    const int height = Color->Height();
    const TColorDepth depth = PixelFormatToColorDepth(Color->PixelFormat());
    TPngImage png;
    int colorsUsed = 0;
    // 32 bits keep their alpha. 24 bits become RGBA with every pixel opaque (255).
    if (depth == 32) {
        png.CreateBlank(COLOR_RGBALPHA, 8, width, height);
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = Color->ScanLine(y);
            uint8_t* dst = png.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                dst[4 * x] = src[4 * x + 2];
                dst[4 * x + 1] = src[4 * x + 1];
                dst[4 * x + 2] = src[4 * x];
                dst[4 * x + 3] = src[4 * x + 3];
            }
        }
    } else if (depth == 24) {
        png.CreateBlank(COLOR_RGBALPHA, 8, width, height);
        for (int y = 0; y < height; ++y) {
            uint8_t* dst = png.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const TColor c = Color->Pixel(x, y);
                dst[4 * x] = uint8_t(GetRValue(c));
                dst[4 * x + 1] = uint8_t(GetGValue(c));
                dst[4 * x + 2] = uint8_t(GetBValue(c));
                dst[4 * x + 3] = 255;
            }
        }
    } else if (depth == 1 || depth == 4 || depth == 8) {
        // Palette depths need a mask at least as large as the image to find the transparent
        // pixels.
        if (!Mask || Mask->Width() < width || Mask->Height() < height) Fail(SInvalidPNGSource);
        png.CreateBlank(COLOR_PALETTE, depth, width, height);
        int highest = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Entry 0 is the transparent one, so every colour moves up by one; at 1 bit too, where only
                // colour 0 then has room (painting every pixel in it would lose the other).
                const int index = Mask->PixelIndex(x, y) != 0 ? 0 : Color->PixelIndex(x, y) + 1;
                // An index past the table only happens when the last entry is in use, refused below.
                png.SetPixelIndex(x, y, std::min(index, (1 << depth) - 1));
                highest = std::max(highest, index);
            }
        colorsUsed = highest + 1;
        // An image that uses its last palette index has no entry left after the shift. Example: at
        // 4 bits, index 15 becomes 16, colorsUsed is 17 > 16, and the image is refused.
        if ((1 << depth) < colorsUsed) Fail(SPaletteFull);
        TColorArray palette;
        PaletteToColors(*Color, palette);
        palette.resize(size_t(1) << depth, clBlack);
        // The bitmap's colours, padded to the full table, move up one place behind a new entry 0
        // and lose the last one. The table keeps 2^depth entries and matches the shifted indexes.
        palette.insert(palette.begin(), TColor(0x0000FADE));
        palette.pop_back();
        png.SetPalette(palette);
        // A tRNS of one zero byte makes entry 0 clear and leaves every other entry opaque.
        png.SetTransparency(QByteArray(1, '\0'));
    } else {
        // 16 bits and other depths above 8 are an invalid source; other depths of 8 or less are
        // unsupported.
        Fail(depth > 8 ? SInvalidPNGSource : SUnsupportedPNG);
    }
    png.SaveToStream(Stream);
    FWidth = width;
    FHeight = height;
    FColorDepth = depth;
    FColorsUsed = colorsUsed;
}

// --- choice of encoder and the icon picture's decoder ----------------------------------------------

std::unique_ptr<TIconEncoder> CreateIconEncoder(TIconCompression Compression)
{
    // PNG data gets the PNG encoder; every other compression gets the DIB encoder.
    if (Compression == icPNG) return std::make_unique<TIconPNGEncoder>();
    return std::make_unique<TIconBMPEncoder>();
}

TIconCompression IconCompressionOf(const QByteArray& ImageData)
{
    // Data that does not start with the eight-byte PNG signature is taken as a DIB.
    static const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
    return ImageData.startsWith(signature) ? icPNG : icBMP;
}

bool PngPaletteAlphaFitsMask(const QByteArray& Png)
{
    // Byte 25 is the IHDR colour type: 8 signature bytes, 8 bytes of chunk length and type, then 9
    // bytes of width, height and bit depth. Anything but a palette image, or data too short to
    // hold that byte, passes.
    if (Png.size() < 26 || Png[25] != '\3') return true;
    const auto u32 = [&Png](qsizetype At) {
        return uint32_t(uint8_t(Png[At])) << 24 | uint32_t(uint8_t(Png[At + 1])) << 16 |
               uint32_t(uint8_t(Png[At + 2])) << 8 | uint32_t(uint8_t(Png[At + 3]));
    };
    // Chunks from the signature's end; the transparency chunk comes before the image data.
    for (qsizetype at = 8; at + 8 <= Png.size();) {
        const uint32_t length = u32(at);
        const QByteArray type = Png.mid(at + 4, 4);
        // The search stops, passing, at the image data or at a chunk whose length runs past the
        // data.
        if (type == "IDAT" || length > uint32_t(Png.size() - at - 8)) return true;
        if (type == "tRNS") {
            int clear = 0;
            for (char a : Png.mid(at + 8, qsizetype(length))) {
                if (uint8_t(a) != 0 && uint8_t(a) != 255) return false;
                clear += uint8_t(a) == 0;
            }
            // Every alpha must be 0 or 255, with at most one 0, the single transparent entry the
            // decoder turns into a mask. Alphas {0, 255, 0} fail; {255, 0} pass.
            return clear <= 1;
        }
        at += 12 + qsizetype(length);
    }
    return true;
}

QImage DecodeIconImage(const QByteArray& ImageData)
{
    TBytesStream stream(ImageData);
    const TIconCompression compression = IconCompressionOf(ImageData);
    std::unique_ptr<TIconEncoder> encoder = CreateIconEncoder(compression);
    std::unique_ptr<TBitmap> color, mask;
    try {
        // Palette alphas a mask cannot express are refused as unsupported, so they take the plain
        // PNG path below.
        if (compression == icPNG && !PngPaletteAlphaFitsMask(ImageData)) Fail(SUnsupportedPNG);
        // Palette images keep their own depth: a preview needs no reduction.
        encoder->Decode(stream, color, mask, 32);
    } catch (const EInvalidGraphic& e) {
        // Grey images, transparent colours and graded palettes are valid PNG files an icon item cannot edit;
        // they still show.
        if (compression != icPNG || e.Message() != QLatin1String(SUnsupportedPNG)) throw;
        // Decoded again from the start of a fresh stream, shown as the PNG reader makes it, with
        // no icon mask.
        TBytesStream again(ImageData);
        TPngImage png;
        png.LoadFromStream(again);
        return png.ToQImage();
    }
    // True-colour images come without a mask, so a 1-bit one of the same size is made for
    // SetBitmaps.
    if (!mask) mask = std::make_unique<TBitmap>(color->Width(), color->Height(), pf1bit);
    TIcon icon;
    icon.SetBitmaps(color.get(), *mask);
    return icon.ToQImage();
}

// Makes DecodeIconImage TIcon's picture decoder; koIconEncoder_Finalize removes it again.
void koIconEncoder_Initialize() { TIcon::SetImageDecoder(DecodeIconImage); }

void koIconEncoder_Finalize() { TIcon::SetImageDecoder(nullptr); }
