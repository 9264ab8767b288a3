/*
 * Tests the bitmap class's reading and writing of bitmap files, against files built here field by
 * field and against QImage as a second decoder. TBmp holds the fields of one file, PackRows packs
 * its pixel rows, and Bytes joins header, masks, palette, gap and pixels under a computed file
 * header. Load and Save run a TBitmap through a byte stream. One rule runs through the writing
 * cases: a bitmap read and left unchanged saves exactly the bytes it was read from, and any change
 * drops those bytes, so the saved file is rebuilt from the pixels. Further cases check format
 * conversion, QImage conversion, colour conversion, drawing, and every bitmap resource of the Wine
 * modules when they are present.
 */
#include "platform/Bitmap.h"
#include "platform/BinaryReader.h"
#include "platform/WineModules.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QtEndian>
#include "platform/ByteBuilder.h"

#include <gtest/gtest.h>

#include <functional>

// The cases below name only the fields of a bitmap file that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bitmap_test {

// ---- a builder of bitmap files ----


// Stored rows: each value is an index (up to 8 bits), a 16-bit word, 0xRRGGBB (24) or 0xAARRGGBB (32);
// rows are given top-down and written bottom-up unless topDown.
QByteArray PackRows(int bits, const std::vector<std::vector<uint32_t>>& rows, bool topDown = false)
{
    // Rows are appended in file order, and each one is padded to a multiple of four bytes before
    // it is added.
    QByteArray out;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        // A bottom-up file stores the bottom row first, so without topDown the last given row is
        // written first. With three rows, i = 0 picks rows[2].
        const auto& row = rows[size_t(topDown ? i : n - 1 - i)];
        QByteArray r;
        if (bits < 8) {
            // Packed depths get one byte per eight bits of row, rounded up. Five pixels at 4 bits
            // take (20 + 7) / 8 = 3 bytes.
            r.fill('\0', qsizetype((row.size() * size_t(bits) + 7) / 8));
            for (size_t x = 0; x < row.size(); ++x) {
                // The first pixel goes in the high bits of its byte. At 4 bits, x = 0 shifts by 4
                // and x = 1 by 0. At 1 bit, x = 3 shifts by 4.
                const int shift = 8 - bits - int(x * size_t(bits) % 8);
                // The value is ORed into a byte that starts at zero, so each value must fit in the
                // given number of bits or it would reach a neighbour's bits.
                r[qsizetype(x * size_t(bits) / 8)] = char(uint8_t(r[qsizetype(x * size_t(bits) / 8)]) | (row[x] << shift));
            }
        } else {
            // Bytes are written low byte first. A 24-bit 0xRRGGBB therefore lands as blue, green,
            // red, and at 32 bits the top byte follows as the fourth byte.
            for (const uint32_t v : row) {
                if (bits == 8) r.append(char(v));
                if (bits == 16) Add16(r, v);
                if (bits >= 24) r.append(char(v)).append(char(v >> 8)).append(char(v >> 16));
                if (bits == 32) r.append(char(v >> 24));
            }
        }
        while (r.size() % 4) r.append('\0');
        // After padding, a 5-pixel 24-bit row of 15 bytes takes 16.
        out += r;
    }
    return out;
}

// Holds one bitmap file's fields. The defaults give a 40-byte header at 24 bits, BI_RGB, with zero
// size, so cases set only what they test.
struct TBmp {
    // Picks the header layout Header writes: 12 core, 40, 52 and 56 with masks inside, 64 without
    // them, and 108 and 124 with a colour space.
    uint32_t HeaderSize = 40;
    int32_t Width = 0;
    int32_t Height = 0; // negative: top-down
    uint16_t Bits = 24;
    uint32_t Compression = BI_RGB;
    // When 0, Header works out the count from the palette.
    uint32_t ClrUsed = 0;
    // Written as given. The default 0 leaves the image size unstated.
    uint32_t SizeImage = 0;
    std::vector<uint32_t> Masks; // inside a 52+ header, else after the 40-byte one
    std::vector<TColor> Palette;
    QByteArray Pixels;
    QByteArray Gap;        // bytes between the tables and the pixels
    int64_t OffBits = -1;  // -1: where the pixels are
    // The default is the value the V5 test reads back as sRGB after a changed save. The V5 test
    // sets the embedded-profile value, 0x4D424544, which makes the V5 tail point at a profile.
    uint32_t CSType = 0x73524742;

    // Builds exactly HeaderSize bytes, except for the core form, which returns its own 12.
    QByteArray Header() const
    {
        QByteArray h;
        Add32(h, HeaderSize);
        // A core header holds 16-bit width and height, planes and bits, and nothing else.
        if (HeaderSize == 12) {
            Add16(h, uint32_t(Width));
            Add16(h, uint32_t(Height));
            Add16(h, 1);
            Add16(h, Bits);
            return h;
        }
        Add32(h, uint32_t(Width));
        Add32(h, uint32_t(Height));
        Add16(h, 1);
        Add16(h, Bits);
        Add32(h, Compression);
        Add32(h, SizeImage);
        Add32(h, 2835);
        Add32(h, 2835);
        // A short palette is counted; a full one left at 0.
        Add32(h, ClrUsed ? ClrUsed : Bits <= 8 && Palette.size() < size_t(1) << Bits ? uint32_t(Palette.size()) : 0);
        // biClrImportant, always 0.
        Add32(h, 0);
        // Masks sit inside headers of 52 bytes and up, except 64. A 52-byte header holds three
        // masks; 56 and larger hold a fourth, for alpha. Missing masks are written as 0.
        if (HeaderSize >= 52 && HeaderSize != 64)
            for (size_t i = 0; i < (HeaderSize >= 56 ? 4u : 3u); ++i) Add32(h, i < Masks.size() ? Masks[i] : 0);
        if (HeaderSize >= 108) {
            // CSType follows the four masks, at offset 56 of the header; the V5 test reads it at
            // 14 + 56.
            Add32(h, CSType);
            while (h.size() < qsizetype(HeaderSize)) h.append('\x11'); // end points, gamma... kept as they are
            // The V5 tail at header offset 108 holds intent, profile offset, profile size and a
            // reserved word. For an embedded profile it points 8 bytes at offset 124, just past
            // the header, where the V5 test's Gap sits.
            if (HeaderSize == 124) {
                QByteArray tail;
                Add32(tail, 4);          // intent
                Add32(tail, CSType == 0x4D424544 ? 124 : 0); // profile data
                Add32(tail, CSType == 0x4D424544 ? 8 : 0);   // profile size
                Add32(tail, 0);
                h.replace(108, 16, tail);
            }
        }
        // Pads or trims to the declared size. A 52-byte header is 40 bytes plus three masks. A
        // 64-byte one is 40 bytes plus zeros.
        h.resize(qsizetype(HeaderSize), '\0');
        return h;
    }

    // File order: header, masks (after a 40-byte header only), palette, gap, pixels. The file
    // header's size and offset are derived from these.
    QByteArray Bytes() const
    {
        QByteArray body = Header();
        if (HeaderSize == 40)
            for (const uint32_t m : Masks) Add32(body, m);
        for (const TColor c : Palette) {
            body.append(char(GetBValue(c))).append(char(GetGValue(c))).append(char(GetRValue(c)));
            // Core-header palettes use three-byte entries; every other header adds a zero fourth
            // byte.
            if (HeaderSize != 12) body.append('\0');
        }
        body += Gap;
        QByteArray file("BM");
        // bfSize counts the 14-byte file header as well.
        Add32(file, uint32_t(14 + body.size() + Pixels.size()));
        Add32(file, 0);
        // An OffBits of 0 or more overrides the true offset, so cases can point it past the tables
        // or inside them.
        Add32(file, uint32_t(OffBits >= 0 ? OffBits : 14 + body.size()));
        return file + body + Pixels;
    }
};

// Any exception from LoadFromStream passes through to the test.
TBitmap Load(const QByteArray& bytes)
{
    TBytesStream stream(bytes);
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    return bitmap;
}

// Saves into an empty stream and returns everything written.
QByteArray Save(const TBitmap& bitmap)
{
    TBytesStream stream;
    bitmap.SaveToStream(stream);
    return stream.Bytes();
}

// Asymmetric colours, so that a red/blue swap shows.
const std::vector<TColor> Colors16 = {
    RGBColor(0x10, 0x80, 0xF0), RGBColor(0xF0, 0x20, 0x30), RGBColor(0x01, 0x02, 0x03), RGBColor(0xFE, 0xFD, 0xFC),
    RGBColor(0x40, 0x00, 0x00), RGBColor(0x00, 0x50, 0x00), RGBColor(0x00, 0x00, 0x60), RGBColor(0x70, 0x71, 0x72),
    RGBColor(0x81, 0x18, 0x01), RGBColor(0x91, 0x19, 0x09), RGBColor(0xA0, 0x0A, 0xAA), RGBColor(0xB0, 0xBB, 0x0B),
    RGBColor(0xC3, 0x3C, 0xCC), RGBColor(0xD0, 0x0D, 0xDD), RGBColor(0xE1, 0x1E, 0x0E), RGBColor(0xFF, 0xFF, 0xFF)};

// A 5 x 3 picture (odd width: rows need padding) in the given depth; values cycle through the colours.
TBmp Sample(int bits, uint32_t headerSize = 40)
{
    // Fifteen pixels; i runs from 0 to 14 in row order, from the top row down.
    TBmp b;
    b.HeaderSize = headerSize;
    b.Width = 5;
    b.Height = 3;
    b.Bits = uint16_t(bits);
    std::vector<std::vector<uint32_t>> rows(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const int i = (x + y * 5) % 16;
            if (bits <= 8) {
                // At 1 bit only indices 0 and 1 remain, alternating; 4 and 8 bits keep i.
                rows[size_t(y)].push_back(uint32_t(i % (1 << bits)));
            } else {
                // At 32 bits each pixel also carries alpha 0x20 × (x + 1), from 0x20 at the left
                // to 0xA0 at the right, so every fourth byte is set.
                const TColor c = Colors16[size_t(i)];
                // 16 bits is packed 5-5-5 from the top five bits of each channel. Colour 0x10,
                // 0x80, 0xF0 becomes 2 << 10 | 16 << 5 | 30 = 0x0A1E.
                if (bits == 16)
                    rows[size_t(y)].push_back(uint32_t(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3)));
                else
                    rows[size_t(y)].push_back(uint32_t((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)) |
                                             (bits == 32 ? uint32_t(0x20 * (x + 1)) << 24 : 0));
            }
        }
    // Palettes hold 2 entries at 1 bit, 16 at 4 bits, and 16 at 8 bits.
    if (bits <= 8) b.Palette.assign(Colors16.begin(), Colors16.begin() + std::min(16, 1 << bits));
    // Matches what Header would derive from a 16-entry table at 8 bits.
    if (bits == 8 && headerSize != 12) b.ClrUsed = 16;
    if (bits == 8 && headerSize == 12) { // a core header has no colour count: the table is full
        // Entries 16 to 255 of the default palette complete the 256-entry table.
        const TColorArray rest = DefaultPalette(8);
        b.Palette.insert(b.Palette.end(), rest.begin() + 16, rest.end());
    }
    b.Pixels = PackRows(bits, rows);
    return b;
}

// QImage is the reference decoder. Converting to ARGB32 lets pixel() values be compared with
// ToQImage's. A file Qt refuses gives a null image.
QImage ViaQImage(const QByteArray& bytes) { return QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_ARGB32); }

std::vector<QRgb> PixelsOf(const QImage& image)
{
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
    return out;
}

// Row 0 comes first, so a case's expected colours are listed top-down.
std::vector<TColor> ColorsOf(const TBitmap& b)
{
    std::vector<TColor> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(b.Pixel(x, y));
    return out;
}

// ---- reading ----

TEST(Bitmap, EveryPlainDepthAndHeaderVersionReadsLikeQImage)
{
    struct Case {
        int Bits;
        uint32_t HeaderSize;
        TPixelFormat Format;
    };
    // 16 bits reads as pf15bit because Sample packs it 5-5-5 with no masks.
    const Case cases[] = {
        {1, 12, pf1bit},  {4, 12, pf4bit},   {8, 12, pf8bit},   {24, 12, pf24bit}, {1, 40, pf1bit},
        {4, 40, pf4bit},  {8, 40, pf8bit},   {16, 40, pf15bit}, {24, 40, pf24bit}, {1, 108, pf1bit},
        {8, 108, pf8bit}, {24, 108, pf24bit}, {4, 124, pf4bit}, {16, 124, pf15bit}, {24, 124, pf24bit},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = Sample(c.Bits, c.HeaderSize).Bytes();
        const TBitmap bitmap = Load(bytes);
        const std::string name = std::to_string(c.Bits) + " bits, header " + std::to_string(c.HeaderSize);
        EXPECT_EQ(bitmap.PixelFormat(), c.Format) << name;
        // Info keeps the header version that was read, not a normalised one.
        EXPECT_EQ(bitmap.Info().HeaderSize, c.HeaderSize) << name;
        const QImage expected = ViaQImage(bytes);
        ASSERT_FALSE(expected.isNull()) << name;
        EXPECT_EQ(PixelsOf(bitmap.ToQImage()), PixelsOf(expected)) << name;
    }
    // One pixel by hand: the first of the 24-bit sample is red 0x10, green 0x80, blue 0xF0.
    EXPECT_EQ(Load(Sample(24).Bytes()).Pixel(0, 0), RGBColor(0x10, 0x80, 0xF0));
    // With biClrUsed 16, the palette holds only those 16 entries, not 256.
    EXPECT_EQ(Load(Sample(8).Bytes()).Palette().size(), 16u);
}

// What QImage reads differently or not at all: the expected pixels are worked out by hand.
TEST(Bitmap, AlphaBitfieldsRleTopDownAndOddTablesDecodeAsComputed)
{
    struct Case {
        const char* Name;
        std::function<TBmp()> Make;
        TPixelFormat Format;
        std::vector<TColor> Colors; // top-down
        std::vector<int> Alpha;     // 32 bits only; empty: not checked
        // Checked only when Alpha is given.
        TAlphaFormat AlphaFormat = afIgnored;
    };
    // a and b are the first two entries of Colors16, so the 24-bit values below match palette
    // cases too.
    const TColor a = RGBColor(0x10, 0x80, 0xF0), b = RGBColor(0xF0, 0x20, 0x30), k = clBlack;
    const Case cases[] = {
        {"32-bit BI_RGB with alpha",
         [=] {
             TBmp m{.Width = 2, .Height = 1, .Bits = 32};
             // One nonzero alpha byte is enough for afDefined.
             m.Pixels = PackRows(32, {{0x801080F0, 0x00F02030}});
             return m;
         },
         pf32bit, {a, b}, {0x80, 0x00}, afDefined},
        {"32-bit BI_RGB, alpha all zero",
         [=] {
             TBmp m{.Width = 2, .Height = 1, .Bits = 32};
             // With every fourth byte zero, alpha counts as ignored and the picture shows opaque.
             m.Pixels = PackRows(32, {{0x001080F0, 0x00F02030}});
             return m;
         },
         pf32bit, {a, b}, {0, 0}, afIgnored},
        {"24-bit top-down",
         [=] {
             // A negative height marks the rows top-down, and PackRows writes them in the given
             // order.
             TBmp m{.Width = 1, .Height = -2, .Bits = 24};
             m.Pixels = PackRows(24, {{0x1080F0}, {0xF02030}}, true);
             return m;
         },
         pf24bit, {a, b}},
        {"V5 32-bit bitfields with alpha",
         [=] {
             TBmp m{.HeaderSize = 124, .Width = 2, .Height = 1, .Bits = 32, .Compression = BI_BITFIELDS};
             m.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
             m.Pixels = PackRows(32, {{0xFF1080F0, 0x40F02030}});
             return m;
         },
         pf32bit, {a, b}, {0xFF, 0x40}, afDefined},
        {"32-bit bitfields in another order, without alpha",
         [=] {
             // With the red mask on the low byte, 0x00F08010 reads as red 0x10, green 0x80, blue
             // 0xF0, which is a. With no alpha mask the result is pf24bit.
             TBmp m{.Width = 2, .Height = 1, .Bits = 32, .Compression = BI_BITFIELDS};
             m.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000}; // R in the low byte
             m.Pixels = PackRows(32, {{0x00F08010, 0x003020F0}});
             return m;
         },
         pf24bit, {a, b}},
        {"16-bit 5-6-5 bitfields",
         [=] {
             TBmp m{.Width = 2, .Height = 1, .Bits = 16, .Compression = BI_BITFIELDS};
             // Channels keep their bits without scaling: 0xF800 gives red 0xF8. 0x07FF gives green
             // 0x3F << 2 = 0xFC and blue 0x1F << 3 = 0xF8.
             m.Masks = {0xF800, 0x07E0, 0x001F};
             m.Pixels = PackRows(16, {{0xF800, 0x07FF}});
             return m;
         },
         pf16bit, {RGBColor(0xF8, 0, 0), RGBColor(0, 0xFC, 0xF8)}},
        {"16-bit 5-5-5 bitfields",
         [=] {
             TBmp m{.Width = 2, .Height = 1, .Bits = 16, .Compression = BI_BITFIELDS};
             // These masks are 5-5-5, so the format is pf15bit. 0x0010 is blue 16 << 3 = 0x80.
             m.Masks = {0x7C00, 0x03E0, 0x001F};
             m.Pixels = PackRows(16, {{0x7C00, 0x0010}});
             return m;
         },
         pf15bit, {RGBColor(0xF8, 0, 0), RGBColor(0, 0, 0x80)}},
        {"V3 header: 16-bit 1-5-5-5 with its alpha mask inside",
         [=] {
             // An alpha mask makes the result pf32bit, and there channels are spread to the full
             // range. 0xFC00 has the alpha bit and red 0x1F, giving red 0xFF and alpha 0xFF.
             // 0x001F gives blue 0xFF and alpha 0.
             TBmp m{.HeaderSize = 56, .Width = 2, .Height = 1, .Bits = 16, .Compression = BI_BITFIELDS};
             m.Masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
             m.Pixels = PackRows(16, {{0xFC00, 0x001F}});
             return m;
         },
         pf32bit, {RGBColor(0xFF, 0, 0), RGBColor(0, 0, 0xFF)}, {0xFF, 0}, afDefined},
        {"16-bit 4-4-4-4 alpha bitfields",
         [=] {
             // Four-bit fields spread as nibble repeats. 0x8F10 gives alpha 0x88, red 0xFF, green
             // 0x11 and blue 0.
             TBmp m{.Width = 2, .Height = 1, .Bits = 16, .Compression = BI_ALPHABITFIELDS};
             m.Masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
             m.Pixels = PackRows(16, {{0x8F10, 0x0000}});
             return m;
         },
         pf32bit, {RGBColor(0xFF, 0x11, 0x00), k}, {0x88, 0}, afDefined},
        {"8-bit RLE with delta, end of line and odd absolute run",
         [=] {
             TBmp m{.Width = 4, .Height = 3, .Bits = 8, .Compression = BI_RLE8, .Palette = {k, a, b}};
             // Bottom row: 2 x index 1, then end of line; middle: delta (1, 1) to the top row;
             // top row from x 1: absolute run 2 1 2 (padded), end of bitmap.
             m.Pixels = QByteArray::fromHex("0201 0000 0002 0101 0003 020102 00 0001");
             // Pixels no code reaches stay index 0, which is black, as the expected middle row
             // shows.
             return m;
         },
         pf8bit, {k, b, a, b, k, k, k, k, a, a, k, k}},
        {"4-bit RLE",
         [=] {
             // The run's byte 0x12 alternates its high and low nibble, giving 1 2 1 2 1 along the
             // bottom row. The top row's last two pixels are never written and stay index 0.
             TBmp m{.Width = 5, .Height = 2, .Bits = 4, .Compression = BI_RLE4, .Palette = {k, a, b}};
             // Bottom row: 5 pixels alternating 1 2; top row: absolute run of 3 (2 1 2), end of bitmap.
             m.Pixels = QByteArray::fromHex("0512 0000 0003 2120 0001");
             return m;
         },
         pf4bit, {b, a, b, k, k, a, b, a, b, a}},
        {"RLE without end of bitmap",
         [=] {
             // The data stops once the one row is full. The missing end-of-bitmap code is
             // accepted.
             TBmp m{.Width = 2, .Height = 1, .Bits = 8, .Compression = BI_RLE8, .Palette = {k, a}};
             m.Pixels = QByteArray::fromHex("0201");
             return m;
         },
         pf8bit, {a, a}},
        {"core header 8 bits with triples",
         [=] {
             // A core header at 8 bits carries the full 256-entry table as three-byte entries.
             TBmp m{.HeaderSize = 12, .Width = 2, .Height = 1, .Bits = 8, .Palette = DefaultPalette(8)};
             m.Palette[7] = a;
             m.Palette[200] = b;
             m.Pixels = PackRows(8, {{7, 200}});
             return m;
         },
         pf8bit, {a, b}},
        {"bfOffBits past the tables is honoured",
         [=] {
             TBmp m{.Width = 1, .Height = 1, .Bits = 24};
             m.Gap = QByteArray(6, '\x55');
             // The six gap bytes are skipped; pixels are read where bfOffBits points.
             m.OffBits = 14 + 40 + 6;
             m.Pixels = PackRows(24, {{0x1080F0}});
             return m;
         },
         pf24bit, {a}},
        {"bfOffBits inside the palette is ignored",
         [=] {
             TBmp m{.Width = 2, .Height = 1, .Bits = 1, .Palette = {a, b}};
             // The offset points at the start of the 8-byte palette. The pixels are still read
             // after the table: index 1 gives b and index 0 gives a.
             m.OffBits = 14 + 40;
             m.Pixels = PackRows(1, {{1, 0}});
             return m;
         },
         pf1bit, {b, a}},
        {"biClrUsed beyond the depth: table skipped, palette limited",
         [=] {
             // All three table entries are stepped over to reach the pixels. A 1-bit palette still
             // keeps only two colours.
             TBmp m{.Width = 2, .Height = 1, .Bits = 1, .ClrUsed = 3, .Palette = {a, b, k}};
             m.Pixels = PackRows(1, {{1, 0}});
             return m;
         },
         pf1bit, {b, a}},
        {"24-bit with an optimisation colour table",
         [=] {
             // At 24 bits the table is skipped, and the pixel after it reads as b.
             TBmp m{.Width = 1, .Height = 1, .Bits = 24, .ClrUsed = 2, .Palette = {k, k}};
             m.Pixels = PackRows(24, {{0xF02030}});
             return m;
         },
         pf24bit, {b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray bytes = c.Make().Bytes();
        TBitmap bitmap;
        // The assignment inside the check keeps the loaded bitmap for the checks that follow.
        ASSERT_NO_THROW(bitmap = Load(bytes));
        EXPECT_EQ(bitmap.PixelFormat(), c.Format);
        EXPECT_EQ(ColorsOf(bitmap), c.Colors);
        if (!c.Alpha.empty()) {
            EXPECT_EQ(bitmap.AlphaFormat(), c.AlphaFormat);
            const QImage shown = bitmap.ToQImage();
            for (int i = 0; i < int(c.Alpha.size()); ++i) {
                // PixelAlpha returns the stored byte even when alpha is ignored; only the QImage
                // view shows opaque.
                EXPECT_EQ(bitmap.PixelAlpha(i, 0), c.Alpha[size_t(i)]);
                // All-zero alpha shows opaque.
                EXPECT_EQ(qAlpha(shown.pixel(i, 0)), c.AlphaFormat == afDefined ? c.Alpha[size_t(i)] : 255);
            }
        }
        // This holds for every case above, gaps and odd offsets included.
        EXPECT_EQ(Save(bitmap), bytes) << "an untouched bitmap writes the bytes it was read from";
    }
    // Unlike the 1-bit case, a 4-bit table of 3 declared colours keeps all 3.
    EXPECT_EQ(Load(TBmp{.Width = 2, .Height = 1, .Bits = 4, .ClrUsed = 3, .Palette = {a, b, k},
                        .Pixels = PackRows(4, {{2, 1}})}.Bytes())
                  .Palette()
                  .size(),
              3u);
}

TEST(Bitmap, DamagedDataRaisesACleanErrorAndLeavesTheBitmapEmpty)
{
    struct Case {
        const char* Name;
        std::function<QByteArray()> Make;
        const char* Message; // part of the message; empty: any
    };
    // A 4 × 2 8-bit RLE file with a black and white palette, holding the given codes as its
    // pixels.
    auto rle8 = [](const char* hex, int width = 4, int height = 2) {
        TBmp m{.Width = width, .Height = height, .Bits = 8, .Compression = BI_RLE8, .Palette = {clBlack, clWhite}};
        m.Pixels = QByteArray::fromHex(hex);
        return m.Bytes();
    };
    // A 1 × 1 bit-fields file. The masks follow the 40-byte header, and four zero bytes hold the
    // padded pixel.
    auto withMasks = [](std::vector<uint32_t> masks, uint16_t bits = 16) {
        TBmp m{.Width = 1, .Height = 1, .Bits = bits, .Compression = BI_BITFIELDS, .Masks = masks};
        m.Pixels = QByteArray(4, '\0');
        return m.Bytes();
    };
    // Each case damages one thing. "RLE past the last row" ends three rows in a two-row picture.
    // The absolute run writes 5 pixels into a 4-wide row. The huge RLE case claims 0x100000
    // squared pixels from two bytes of data.
    const Case cases[] = {
        {"not a bitmap", [=] { return QByteArray("XM").append(60, '\0'); }, "Bitmap image is not valid"},
        {"truncated file header", [=] { return QByteArray("BM\0\0", 4); }, "file header"},
        {"truncated info header", [=] { return Sample(24).Bytes().left(30); }, "info header at offset 14"},
        {"unknown header size", [=] { return Sample(24).Bytes().replace(14, 1, "\x20"); }, "unsupported size of 32"},
        {"pixels cut short", [=] { return Sample(24).Bytes().chopped(3); }, "bitmap bits"},
        {"huge width and height",
         [=] { return TBmp{.Width = 0x7FFFFFFF, .Height = 0x7FFFFFFF, .Bits = 32}.Bytes(); }, "bitmap bits"},
        {"huge height, zero width", [=] { return TBmp{.Width = 0, .Height = 0x7FFFFFFF, .Bits = 24}.Bytes(); }, "too large"},
        {"most negative height", [=] { return TBmp{.Width = 1, .Height = INT32_MIN, .Bits = 24}.Bytes(); }, "height"},
        {"negative width", [=] { return TBmp{.Width = -4, .Height = 1, .Bits = 24}.Bytes(); }, "width"},
        {"huge biClrUsed",
         [=] { return TBmp{.Width = 1, .Height = 1, .Bits = 8, .ClrUsed = 0xFFFFFFFF, .Pixels = QByteArray(4, 0)}.Bytes(); },
         "colour table"},
        {"palette cut short", [=] { return Sample(8).Bytes().left(14 + 40 + 20); }, "colour table"},
        {"2 bits per pixel", [=] { return TBmp{.Width = 1, .Height = 1, .Bits = 2}.Bytes(); }, "unsupported compression"},
        {"JPEG inside", [=] { return TBmp{.Width = 1, .Height = 1, .Bits = 0, .Compression = BI_JPEG}.Bytes(); }, "unsupported compression"},
        {"RLE8 at 4 bits", [=] { return TBmp{.Width = 1, .Height = 1, .Bits = 4, .Compression = BI_RLE8}.Bytes(); }, "unsupported compression"},
        {"bitfields in an OS/2 header",
         [=] { return TBmp{.HeaderSize = 64, .Width = 1, .Height = 1, .Bits = 16, .Compression = BI_BITFIELDS}.Bytes(); },
         "unsupported compression"},
        {"RLE top-down",
         [=] { return TBmp{.Width = 1, .Height = -1, .Bits = 8, .Compression = BI_RLE8, .Pixels = QByteArray("\0\1", 2)}.Bytes(); }, "top-down"},
        {"RLE run past the row", [=] { return rle8("0501 0001"); }, "past the end of the row"},
        {"RLE absolute run past the row", [=] { return rle8("0005 0102030405 00"); }, "past the end of the row"},
        {"RLE absolute run past the data", [=] { return rle8("0006 0102"); }, "absolute run"},
        {"RLE past the last row", [=] { return rle8("0401 0000 0401 0000 0101"); }, "past the last row"},
        {"RLE delta past the bitmap", [=] { return rle8("0002 0500"); }, "delta"},
        {"RLE delta cut short", [=] { return rle8("0002 01"); }, "delta"},
        {"RLE huge size in a few bytes", [=] { return rle8("0001", 0x100000, 0x100000); }, "too large"},
        {"masks overlap", [=] { return withMasks({0xF800, 0x0FE0, 0x001F}); }, "masks"},
        {"mask not contiguous", [=] { return withMasks({0xF000, 0x07E0, 0x001F | 0x0200}); }, "masks"},
        {"mask zero", [=] { return withMasks({0xF800, 0, 0x001F}); }, "masks"},
        {"mask wider than the pixel", [=] { return withMasks({0xF8000, 0x07E0, 0x001F}); }, "masks"},
        {"masks cut short", [=] { return withMasks({0xF800}); }, "masks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap = Load(Sample(8).Bytes()); // what it held before must not survive
        TBytesStream stream(c.Make());
        // A failure may come as either error type. Read errors are matched without regard to case.
        try {
            bitmap.LoadFromStream(stream);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << e.Message().toStdString();
        } catch (const EBinaryReadError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message), Qt::CaseInsensitive)) << e.Message().toStdString();
        }
        EXPECT_TRUE(bitmap.Empty());
        // A failed load also leaves no source bytes, so the earlier picture's file cannot be saved
        // back.
        EXPECT_FALSE(bitmap.Untouched());
    }
}

// ---- writing ----

TEST(Bitmap, ChangedBitmapsSaveAndReloadWithTheirFormatPaletteAndPixels)
{
    // SavedHeader is the header size after a rewrite. QImageReads marks the files QImage decodes
    // with the same colours.
    struct Case {
        const char* Name;
        QByteArray Bytes;
        uint32_t SavedHeader;
        bool QImageReads; // and shows the same colours
    };
    // The hand-checked RLE8 stream again, this time with the 16-colour palette.
    TBmp rle{.Width = 4, .Height = 3, .Bits = 8, .Compression = BI_RLE8, .Palette = Colors16};
    rle.Pixels = QByteArray::fromHex("0201 0000 0002 0101 0003 020102 00 0001");
    // The V5 32-bit sample, stored as bit fields in the usual order with an alpha mask.
    TBmp bf32 = Sample(32, 124);
    bf32.Compression = BI_BITFIELDS;
    bf32.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    TBmp bf565{.Width = 3, .Height = 2, .Bits = 16, .Compression = BI_BITFIELDS, .Masks = {0xF800, 0x07E0, 0x001F}};
    // Two rows of 5-6-5 words, including all bits set and a lone top bit.
    bf565.Pixels = PackRows(16, {{0xF800, 0x07E0, 0x001F}, {0x1234, 0xFFFF, 0x8000}});
    TBmp short4 = Sample(4, 40);
    // Only 5 table entries, so ClrUsed must be set, and every index drawn is below 5.
    short4.Palette.resize(5);
    short4.ClrUsed = 5;
    short4.Pixels = PackRows(4, {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 1, 1, 1, 1}});
    TBmp topDown = Sample(24, 108);
    // A negative height makes the V4 sample top-down; the save must keep it that way.
    topDown.Height = -3;
    const Case cases[] = {
        {"1 bit core", Sample(1, 12).Bytes(), 12, true},
        {"4 bits core", Sample(4, 12).Bytes(), 12, true},
        {"8 bits core", Sample(8, 12).Bytes(), 12, true},
        {"24 bits core", Sample(24, 12).Bytes(), 12, true},
        {"1 bit", Sample(1).Bytes(), 40, true},
        {"4 bits, 5 colours", short4.Bytes(), 40, true},
        {"8 bits, 16 colours", Sample(8).Bytes(), 40, true},
        {"15 bits", Sample(16).Bytes(), 40, true},
        {"16 bits 5-6-5", bf565.Bytes(), 40, true},
        {"24 bits V4", Sample(24, 108).Bytes(), 108, true},
        {"24 bits V4 top-down", topDown.Bytes(), 108, true},
        {"32 bits", Sample(32).Bytes(), 40, false},
        {"32 bits V5 bitfields", bf32.Bytes(), 124, false},
        {"8 bits V2", Sample(8, 52).Bytes(), 52, false},
        {"RLE8 stays RLE8", rle.Bytes(), 40, true},
        {"OS/2 header becomes 40 bytes", Sample(8, 64).Bytes(), 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap = Load(c.Bytes);
        const std::vector<TColor> colors = ColorsOf(bitmap);
        std::vector<int> alpha;
        if (bitmap.PixelFormat() == pf32bit)
            for (int x = 0; x < bitmap.Width(); ++x) alpha.push_back(bitmap.PixelAlpha(x, 0));
        bitmap.ScanLine(0); // a writable row: the source bytes are gone
        ASSERT_FALSE(bitmap.Untouched());
        const QByteArray saved = Save(bitmap);
        // FileSize predicts the length of what Save writes.
        EXPECT_EQ(bitmap.FileSize(), saved.size());
        // The DIB form is the file without its 14-byte file header.
        EXPECT_EQ(bitmap.SaveToDIB(), saved.mid(14));
        const TBitmap again = Load(saved);
        EXPECT_EQ(again.PixelFormat(), bitmap.PixelFormat());
        EXPECT_EQ(again.Palette(), bitmap.Palette());
        EXPECT_EQ(ColorsOf(again), colors);
        EXPECT_EQ(again.Info().HeaderSize, c.SavedHeader);
        EXPECT_EQ(again.Info().TopDown, bitmap.Info().TopDown);
        // A reloaded save is untouched, so saving it again reproduces it exactly.
        EXPECT_EQ(Save(again), saved);
        for (int x = 0; x < int(alpha.size()); ++x) {
            EXPECT_EQ(again.PixelAlpha(x, 0), alpha[size_t(x)]);
        }
        if (again.PixelFormat() == pf32bit) {
            EXPECT_EQ(again.AlphaFormat(), bitmap.AlphaFormat());
        }
        // The file header and table sizes agree with the data.
        const TBinaryReader r(saved);
        // Offset 2 is bfSize.
        EXPECT_EQ(r.U32(2), uint32_t(saved.size()));
        if (c.QImageReads) {
            EXPECT_EQ(PixelsOf(ViaQImage(saved)), PixelsOf(again.ToQImage()));
        }
    }
    // The changed 32-bit bitfields bitmap stays bitfields; 5-6-5 is written with its masks.
    TBitmap b = Load(bf32.Bytes());
    // The bitmap is now changed, so it is rebuilt; it keeps the bit-fields compression and its
    // alpha mask.
    b.SetPixel(0, 0, clWhite);
    EXPECT_EQ(Load(Save(b)).Info().Compression, uint32_t(BI_BITFIELDS));
    EXPECT_EQ(Load(Save(b)).Info().Masks[3], 0xFF000000u);
    TBitmap rgb = Load(Sample(24).Bytes());
    // Converting to pf16bit makes the save use BI_BITFIELDS, and it reloads as pf16bit.
    rgb.SetPixelFormat(pf16bit);
    EXPECT_EQ(Load(Save(rgb)).Info().Compression, uint32_t(BI_BITFIELDS));
    EXPECT_EQ(Load(Save(rgb)).PixelFormat(), pf16bit);
}

TEST(Bitmap, ChangedRleBitmapsAreWrittenRunLengthEncodedAgain)
{
    // Rows given as index patterns: long runs (past the 255 of one run), lone pixels, pairs, literal
    // stretches of odd and even length and longer than one absolute run holds.
    std::vector<int> mixed;
    for (int i = 0; i < 7; ++i) mixed.push_back(i % 3);       // literal of 7
    for (int i = 0; i < 2; ++i) mixed.push_back(5);           // pair
    mixed.push_back(6);                                       // lone
    for (int i = 0; i < 300; ++i) mixed.push_back(1);         // run past 255
    for (int i = 0; i < 260; ++i) mixed.push_back(i % 13);    // literal past 255
    for (int i = 0; i < 4; ++i) mixed.push_back(2 + (i & 1)); // alternating tail
    struct Case {
        const char* Name;
        int Bits;
        std::vector<std::vector<int>> Rows; // top-down
    };
    const Case cases[] = {
        {"8 bits, runs and literals", 8, {mixed, std::vector<int>(mixed.rbegin(), mixed.rend()), std::vector<int>(mixed.size(), 9)}},
        {"8 bits, one pixel", 8, {{3}}},
        {"8 bits, three distinct", 8, {{1, 2, 3}, {4, 4, 4}}},
        {"4 bits, odd literal and runs", 4, {{1, 2, 3, 4, 5, 6, 7}, {8, 8, 8, 8, 8, 8, 1}, {15, 0, 15, 0, 15, 0, 15}}},
        {"4 bits, runs past 255", 4, {std::vector<int>(601, 14), std::vector<int>(601, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every row has the length of the first.
        const int width = int(c.Rows[0].size());
        const int height = int(c.Rows.size());
        // Read as RLE (an empty picture), then painted: the bitmap is changed, its header says RLE.
        TBmp m{.Width = width, .Height = height, .Bits = uint16_t(c.Bits), .Compression = uint32_t(c.Bits == 8 ? BI_RLE8 : BI_RLE4)};
        m.Palette.assign(Colors16.begin(), Colors16.end());
        // The data holds only an end-of-bitmap code, so the picture read is all index 0.
        m.Pixels = QByteArray::fromHex("0001");
        TBitmap bitmap = Load(m.Bytes());
        for (int y = 0; y < height; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const int v = c.Rows[size_t(y)][size_t(x)];
                if (c.Bits == 8)
                    row[x] = uint8_t(v);
                else
                    row[x / 2] = uint8_t(x & 1 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | v << 4);
            }
        }
        const QByteArray saved = Save(bitmap);
        EXPECT_EQ(bitmap.FileSize(), saved.size());
        const TBinaryReader r(saved);
        // Offset 30 is biCompression, at 14 + 16.
        EXPECT_EQ(r.U32(30), uint32_t(c.Bits == 8 ? BI_RLE8 : BI_RLE4));
        // Offset 34 is biSizeImage, and offset 10 is bfOffBits.
        EXPECT_EQ(int64_t(r.U32(34)), saved.size() - int64_t(r.U32(10))); // biSizeImage is the RLE data's
        const TBitmap again = Load(saved);
        EXPECT_EQ(again.Info().Compression, uint32_t(c.Bits == 8 ? BI_RLE8 : BI_RLE4));
        EXPECT_EQ(ColorsOf(again), ColorsOf(bitmap));
        // Another reader sees the same picture.
        EXPECT_EQ(PixelsOf(ViaQImage(saved)), PixelsOf(again.ToQImage()));
    }
    // A picture of long runs stays a fraction of its uncompressed size.
    TBmp m{.Width = 4000, .Height = 800, .Bits = 8, .Compression = BI_RLE8, .Palette = Colors16};
    m.Pixels = QByteArray::fromHex("0001");
    TBitmap big = Load(m.Bytes());
    big.ScanLine(400)[2000] = 7;
    // Uncompressed, the picture is 3,200,000 bytes, so the encoded file must stay below 64,000.
    EXPECT_LT(Save(big).size(), 4000 * 800 / 50);
}

TEST(Bitmap, AChangedV5BitmapDropsItsProfileCleanly)
{
    TBmp m = Sample(24, 124);
    m.CSType = 0x4D424544; // embedded profile, which a changed save does not carry
    // The 8 bytes stand for the profile, at offset 124, where the header's tail points.
    m.Gap = QByteArray(8, '\x77');
    TBitmap bitmap = Load(m.Bytes());
    bitmap.SetPixel(0, 0, clWhite);
    const QByteArray saved = Save(bitmap);
    const TBinaryReader r(saved);
    // After the change, the colour space is back to the default value, and the profile offset and
    // size below are zero.
    EXPECT_EQ(r.U32(14 + 56), 0x73524742u); // sRGB
    EXPECT_EQ(r.U32(14 + 112), 0u);
    EXPECT_EQ(r.U32(14 + 116), 0u);
    EXPECT_EQ(r.U32(14 + 108), 4u); // the intent stays
    // The pixels follow the 124-byte header directly: no profile bytes remain, and 24 bits has no
    // table.
    EXPECT_EQ(r.U32(10), 14u + 124u);
    EXPECT_EQ(Load(saved).Pixel(0, 0), clWhite);
}

TEST(Bitmap, NewBitmapsOfEveryFormatSaveAndReload)
{
    for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(format));
        TBitmap bitmap(7, 5, format);
        // Each new bitmap gets the default palette of its depth; above 8 bits that is
        // DefaultPalette(0).
        EXPECT_EQ(bitmap.Palette(), DefaultPalette(format == pf1bit ? 1 : format == pf4bit ? 4 : format == pf8bit ? 8 : 0));
        bitmap.SetPixel(1, 2, RGBColor(0xFF, 0, 0));
        bitmap.SetPixel(6, 4, clWhite);
        const TBitmap again = Load(Save(bitmap));
        EXPECT_EQ(again.PixelFormat(), format);
        EXPECT_EQ(ColorsOf(again), ColorsOf(bitmap));
        // Red is nearer black in the 1-bit palette. At 15 and 16 bits the red channel keeps its
        // top five bits, so 0xFF becomes 0xF8.
        const TColor red = format == pf1bit ? clBlack : format == pf15bit || format == pf16bit ? RGBColor(0xF8, 0, 0) : RGBColor(0xFF, 0, 0);
        EXPECT_EQ(again.Pixel(1, 2), red);
        // Pixels never set stay black.
        EXPECT_EQ(again.Pixel(0, 0), clBlack);
    }
}

// ---- pixels and formats ----

TEST(Bitmap, EveryChangeDropsTheBytesItWasReadFrom)
{
    // Every public setter that alters pixels, size, format or palette must drop the source bytes.
    const std::vector<std::pair<const char*, std::function<void(TBitmap&)>>> changes = {
        {"ScanLine", [](TBitmap& b) { b.ScanLine(0); }},
        {"SetPixel", [](TBitmap& b) { b.SetPixel(0, 0, clWhite); }},
        {"SetPixelIndex", [](TBitmap& b) { b.SetPixelIndex(0, 0, 1); }},
        {"SetPalette", [](TBitmap& b) { b.SetPalette({clWhite}); }},
        {"SetSize", [](TBitmap& b) { b.SetSize(2, 2); }},
        {"SetWidth", [](TBitmap& b) { b.SetWidth(9); }},
        {"SetPixelFormat", [](TBitmap& b) { b.SetPixelFormat(pf24bit); }},
        {"Fill", [](TBitmap& b) { b.Fill(clWhite); }},
        {"CopyPixels", [](TBitmap& b) { b.CopyPixels(TBitmap(b.Width(), b.Height())); }},
    };
    const QByteArray bytes = Sample(8).Bytes();
    for (const auto& [name, change] : changes) {
        TBitmap bitmap = Load(bytes);
        ASSERT_TRUE(bitmap.Untouched());
        // While untouched, FileSize is the length of the file read.
        EXPECT_EQ(bitmap.FileSize(), bytes.size());
        change(bitmap);
        EXPECT_FALSE(bitmap.Untouched()) << name;
    }
    TBitmap alpha = Load(Sample(32).Bytes());
    // Setting alpha counts as a change too.
    alpha.SetPixelAlpha(0, 0, 1);
    EXPECT_FALSE(alpha.Untouched());
}

TEST(Bitmap, FormatChangesAreExactUpwardAndNearestDownward)
{
    TBitmap source = Load(Sample(24).Bytes());
    const std::vector<TColor> colors = ColorsOf(source);

    TBitmap wide = source;
    wide.SetPixelFormat(pf32bit);
    EXPECT_EQ(ColorsOf(wide), colors);
    // Widening to 32 bits makes every pixel opaque.
    EXPECT_EQ(wide.PixelAlpha(4, 2), 255);
    // And back: the colours alone, whatever the alpha was.
    wide.SetPixelAlpha(4, 2, 7);
    TBitmap narrow = wide;
    narrow.SetPixelFormat(pf24bit);
    EXPECT_EQ(ColorsOf(narrow), colors);

    TBitmap mono = source;
    mono.SetPixelFormat(pf1bit);
    EXPECT_EQ(mono.Palette(), DefaultPalette(1));
    EXPECT_EQ(mono.Pixel(0, 0), clWhite) << "0x1080F0 is nearer white";
    EXPECT_EQ(mono.Pixel(2, 0), clBlack) << "0x010203 is black";

    // Thousands of colours through the conversion's cache of nearest entries.
    TBitmap many(97, 61, pf24bit);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) many.SetPixel(x, y, RGBColor(x * 37 + y, y * 53 + x * 3, (x * y) & 0xFF));
    for (const TPixelFormat format : {pf4bit, pf8bit}) {
        TBitmap reduced = many;
        reduced.SetPixelFormat(format);
        const TColorArray palette = DefaultPalette(format == pf4bit ? 4 : 8);
        int wrong = 0;
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) wrong += reduced.PixelIndex(x, y) != NearestPaletteIndex(palette, many.Pixel(x, y));
        EXPECT_EQ(wrong, 0) << int(format);
    }

    TBitmap up = Load(Sample(1).Bytes());
    // Widening a 1-bit picture to 8 bits keeps its two-entry palette and its indices.
    up.SetPixelFormat(pf8bit);
    EXPECT_EQ(up.Palette(), Load(Sample(1).Bytes()).Palette());
    EXPECT_EQ(up.PixelIndex(1, 0), 1);
    EXPECT_EQ(ColorsOf(up), ColorsOf(Load(Sample(1).Bytes())));

    // 5-6-5 keeps the top bits of each channel.
    TBitmap hi(1, 1, pf24bit);
    hi.SetPixel(0, 0, RGBColor(0x10, 0x80, 0xF0));
    hi.SetPixelFormat(pf16bit);
    // These channels have zero low bits (3 for red and blue, 2 for green), so 5-6-5 holds them
    // exactly.
    EXPECT_EQ(hi.Pixel(0, 0), RGBColor(0x10, 0x80, 0xF0));
    hi.SetPixel(0, 0, RGBColor(0x17, 0x83, 0xF7));
    // 0x17, 0x83 and 0xF7 lose their low bits and read back as 0x10, 0x80 and 0xF0.
    EXPECT_EQ(hi.Pixel(0, 0), RGBColor(0x10, 0x80, 0xF0));

    // The 256-colour palette holds the VGA colours first and no more than 256 entries.
    const TColorArray halftone = DefaultPalette(8);
    EXPECT_EQ(halftone.size(), 256u);
    const TColorArray vgaColors = DefaultPalette(4);
    EXPECT_TRUE(std::equal(vgaColors.begin(), vgaColors.end(), halftone.begin()));
    // Entry 9 of the 16-colour table is pure red.
    EXPECT_EQ(DefaultPalette(4)[9], RGBColor(255, 0, 0));
    EXPECT_EQ(NearestPaletteIndex({clWhite, clBlack, clBlack}, RGBColor(1, 1, 1)), 1) << "the first of equals";
}

TEST(Bitmap, CopyPixelsAndResizeKeepWhatTheyShould)
{
    TBitmap target(5, 3, pf8bit);
    target.SetPalette({clBlack, RGBColor(0xF0, 0x20, 0x30), RGBColor(0x10, 0x80, 0xF0)});
    // Each copied colour maps to the nearest entry of the target's palette. a and b match exactly,
    // and 0x010203 becomes black.
    target.CopyPixels(Load(Sample(24).Bytes()));
    EXPECT_EQ(target.Pixel(0, 0), RGBColor(0x10, 0x80, 0xF0));
    EXPECT_EQ(target.Pixel(1, 0), RGBColor(0xF0, 0x20, 0x30));
    EXPECT_EQ(target.Pixel(2, 0), clBlack);

    TBitmap packed = Load(Sample(4).Bytes());
    const TBitmap before = packed;
    // Rows and columns that remain keep their indices, and the new bottom row is index 0.
    packed.SetSize(3, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(packed.PixelIndex(x, y), before.PixelIndex(x, y));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(packed.PixelIndex(x, 3), 0);
    // Three pixels at 4 bits take 2 bytes, padded to 4.
    EXPECT_EQ(packed.RowSize(), 4);
}

TEST(Bitmap, QImageConversionAppliesAlphaAndTransparency)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x10, 0x80, 0xF0, 0x40));
    image.setPixel(1, 0, qRgba(0xF0, 0x20, 0x30, 0xFF));
    // An ARGB32 image becomes pf32bit with defined alpha, and the colour keeps its channel order.
    const TBitmap withAlpha = TBitmap::FromQImage(image);
    EXPECT_EQ(withAlpha.PixelFormat(), pf32bit);
    EXPECT_EQ(withAlpha.AlphaFormat(), afDefined);
    EXPECT_EQ(withAlpha.Pixel(0, 0), RGBColor(0x10, 0x80, 0xF0));
    EXPECT_EQ(withAlpha.ToQImage().pixel(0, 0), qRgba(0x10, 0x80, 0xF0, 0x40));

    // An image without alpha becomes pf24bit.
    const TBitmap opaque = TBitmap::FromQImage(image.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(opaque.PixelFormat(), pf24bit);
    EXPECT_EQ(opaque.ToQImage().pixel(1, 0), qRgb(0xF0, 0x20, 0x30));

    TBitmap keyed = Load(Sample(24).Bytes());
    keyed.SetTransparent(true);
    // Turning on transparency without a colour takes the bottom-left pixel, at row 2 of 3.
    EXPECT_EQ(keyed.TransparentColor(), keyed.Pixel(0, 2)) << "bottom-left pixel";
    keyed.SetTransparentColor(RGBColor(0xF0, 0x20, 0x30));
    EXPECT_EQ(keyed.TransparentMode(), tmFixed);
    const QImage shown = keyed.ToQImage();
    // Pixel (1, 0) is b, the fixed transparent colour, so it shows fully transparent; pixel (0, 0)
    // stays opaque.
    EXPECT_EQ(qAlpha(shown.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 255);

    TBitmap premultiplied(1, 1, pf32bit);
    premultiplied.SetPixel(0, 0, RGBColor(0x40, 0x20, 0x10));
    premultiplied.SetPixelAlpha(0, 0, 0x80);
    premultiplied.SetAlphaFormat(afPremultiplied);
    // Stored premultiplied, 0x40, 0x20 and 0x10 at alpha 0x80 show as roughly double: 0x80, 0x40,
    // 0x20.
    EXPECT_EQ(premultiplied.ToQImage().pixel(0, 0), qRgba(0x80, 0x40, 0x20, 0x80));
}

TEST(Graphics, ColoursConvertBetweenWindowsAndQtOrder)
{
    // Values of 0x80000000 plus an index are system colours and resolve to fixed RGB values.
    EXPECT_EQ(ColorToRGB(TColor(0x80000000u + 15)), RGBColor(192, 192, 192)); // button face
    EXPECT_EQ(ColorToRGB(TColor(0x80000000u + 5)), clWhite);                // window
    EXPECT_EQ(ColorToRGB(TColor(0x80000000u + 24)), RGBColor(255, 255, 225)); // tooltip
    EXPECT_EQ(ColorToRGB(TColor(0x80000000u + 2)), RGBColor(0, 0, 128));
    EXPECT_EQ(ColorToRGB(TColor(0xFF000000u + 15)), RGBColor(192, 192, 192)); // clBtnFace as properties hold it
    // Any other high byte is dropped, leaving the low three bytes.
    EXPECT_EQ(ColorToRGB(TColor(0x02F08010)), TColor(0xF08010));
    // A QRgb is 0xAARRGGBB. The alpha defaults to 0xFF, the second argument sets it, and
    // converting back drops it.
    EXPECT_EQ(ColorToQRgb(RGBColor(0x10, 0x80, 0xF0)), 0xFF1080F0u);
    EXPECT_EQ(ColorToQRgb(RGBColor(0x10, 0x80, 0xF0), 0x20), 0x201080F0u);
    EXPECT_EQ(QRgbToColor(0x801080F0u), RGBColor(0x10, 0x80, 0xF0));
}

TEST(Graphics, DrawStretchesWithoutSmoothing)
{
    TBitmap bitmap(2, 1, pf24bit);
    bitmap.SetPixel(0, 0, RGBColor(0xFF, 0, 0));
    bitmap.SetPixel(1, 0, RGBColor(0, 0, 0xFF));
    QImage canvas(8, 4, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The smoothing hint is set on purpose: Draw must still give a hard edge at x = 4.
        bitmap.Draw(painter, QRect(0, 0, 8, 4));
    }
    for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.pixel(x, 2), x < 4 ? 0xFFFF0000u : 0xFF0000FFu) << x;
}

// ---- real bitmaps ----

// The bitmap file form of RT_BITMAP data, as the bitmap kind builds it.
QByteArray FileFormOf(const QByteArray& dib)
{
    // Works out bfOffBits from the DIB header alone. Core tables use 3 bytes per entry, a full
    // 2^bits entries. Other tables use 4 bytes per entry: biClrUsed entries, or the full table up
    // to 8 bits. Masks after a 40-byte header add 12 or 16 bytes. An 8-bit 40-byte DIB with no
    // count gets 14 + 40 + 1024 = 1078.
    const TBinaryReader r(dib);
    const uint32_t headerSize = r.U32(0);
    int64_t tables = 0;
    if (headerSize == 12) {
        const int bits = r.U16(10);
        tables = bits <= 8 ? 3 * (int64_t(1) << bits) : 0;
    } else {
        const int bits = r.U16(14);
        const uint32_t compression = r.U32(16), used = r.U32(32);
        tables = 4 * (used ? used : bits <= 8 ? int64_t(1) << bits : 0);
        if (headerSize == 40 && compression == BI_BITFIELDS) tables += 12;
        if (headerSize == 40 && compression == BI_ALPHABITFIELDS) tables += 16;
    }
    QByteArray file("BM");
    Add32(file, uint32_t(14 + dib.size()));
    Add32(file, 0);
    Add32(file, uint32_t(14 + headerSize + tables));
    return file + dib;
}

TEST(BitmapInterop, EveryBitmapResourceOfWineModulesLoadsAndSavesBack)
{
    // These cases run only where the Wine modules are present.
    if (!HasWineModules()) GTEST_SKIP() << "no wine modules here";
    int total = 0, comparedWithQImage = 0;
    std::map<std::string, int> kinds;
    // Type 2 is RT_BITMAP.
    for (const auto& [name, resource] : WineResources({2})) {
        ++total;
        const QByteArray bytes = FileFormOf(resource.Data);
        const std::string where = name.toStdString() + " bitmap " + std::to_string(resource.Name.at(1).unicode());
        TBitmap bitmap;
        try {
            bitmap = Load(bytes);
        } catch (const Exception& e) {
            ADD_FAILURE() << where << ": " << e.Message().toStdString();
            continue;
        }
        const TBitmapInfo& info = bitmap.Info();
        ++kinds[std::to_string(info.HeaderSize) + "/" + std::to_string(info.BitCount) + "/" + std::to_string(info.Compression)];
        // Each loaded resource is untouched, so its save must match the built file byte for byte.
        EXPECT_EQ(Save(bitmap), bytes) << where;
        // 32-bit and bit-fields bitmaps skip the QImage comparison, since QImage reads those
        // differently.
        if (info.BitCount == 32 || info.Compression == BI_BITFIELDS || info.Compression == BI_ALPHABITFIELDS) continue;
        const QImage expected = ViaQImage(bytes);
        if (expected.isNull()) continue;
        ++comparedWithQImage;
        EXPECT_EQ(PixelsOf(bitmap.ToQImage()), PixelsOf(expected)) << where;
    }
    std::string summary;
    for (const auto& [kind, count] : kinds) summary += " " + kind + ":" + std::to_string(count);
    // Prints the counts and a tally of each header size, depth and compression seen.
    std::cout << "[ wine    ] " << total << " bitmaps loaded and saved back, " << comparedWithQImage
              << " compared with QImage; header/bits/compression:" << summary << std::endl;
    EXPECT_GT(total, 0);
}

} // namespace
