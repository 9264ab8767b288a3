#include "ByteBuilder.h"
#include "platform/Bitmap.h"
#include "platform/BitmapReducedRead.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {
struct TBmpForm {
    const char* Name;
    int Bits;
    uint32_t Compression; // 0 BI_RGB, 3 BI_BITFIELDS
    int HeaderSize;
    bool TopDown;
    // 32 bits: the fourth byte of every pixel (0: none set).
    uint8_t Alpha;
};

// A bitmap file of Width x Height whose every pixel differs from its neighbours (palette indices and
// colour bytes from the position), with a palette up to 8 bits and 5-6-5 masks for 16-bit bit fields.
QByteArray BmpFile(const TBmpForm& Form, int Width, int Height)
{
    const int stride = (Width * Form.Bits + 31) / 32 * 4;
    const bool masks = Form.Compression == 3;
    const int colours = Form.Bits <= 8 ? 1 << Form.Bits : 0;
    const int offBits = 14 + Form.HeaderSize + (masks && Form.HeaderSize == 40 ? 12 : 0) + colours * 4;
    QByteArray d("BM");
    Add32(d, uint32_t(offBits + stride * Height));
    Add32(d, 0);
    Add32(d, uint32_t(offBits));
    QByteArray header;
    Add32(header, uint32_t(Form.HeaderSize));
    Add32(header, uint32_t(Width));
    Add32(header, uint32_t(Form.TopDown ? -Height : Height));
    Add16(header, 1);
    Add16(header, uint32_t(Form.Bits));
    Add32(header, Form.Compression);
    Add32(header, uint32_t(stride * Height));
    Add32(header, 2835), Add32(header, 2835), Add32(header, 0), Add32(header, 0);
    const bool fiveSixFive = Form.Bits == 16;
    const uint32_t fieldMasks[4] = {fiveSixFive ? 0xF800u : 0x00FF0000u, fiveSixFive ? 0x07E0u : 0x0000FF00u,
                                    fiveSixFive ? 0x001Fu : 0x000000FFu, fiveSixFive ? 0u : 0xFF000000u};
    if (masks)
        for (int i = 0; i < (Form.HeaderSize == 40 ? 3 : 4) && header.size() < Form.HeaderSize; ++i) Add32(header, fieldMasks[i]);
    header.append(QByteArray(Form.HeaderSize - header.size(), '\0'));
    d.append(header);
    if (masks && Form.HeaderSize == 40)
        for (int i = 0; i < 3; ++i) Add32(d, fieldMasks[i]);
    for (int i = 0; i < colours; ++i) Add32(d, uint32_t((i * 37) & 0xFF) | uint32_t((i * 91) & 0xFF) << 8 | uint32_t((255 - i) & 0xFF) << 16);
    for (int y = 0; y < Height; ++y) {
        QByteArray row(stride, '\0');
        auto* r = reinterpret_cast<uint8_t*>(row.data());
        for (int x = 0; x < Width; ++x) {
            const uint32_t v = uint32_t(x * 7 + y * 13 + (x ^ y));
            switch (Form.Bits) {
            case 1: r[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
            case 4: r[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: r[x] = uint8_t(v); break;
            case 16: r[x * 2] = uint8_t(v), r[x * 2 + 1] = uint8_t(v >> 3); break;
            default:
                for (int b = 0; b < Form.Bits / 8; ++b) r[x * Form.Bits / 8 + b] = uint8_t(v * (b + 3));
                if (Form.Bits == 32) r[x * 4 + 3] = Form.Alpha;
            }
        }
        d.append(row);
    }
    return d;
}

// An RLE bitmap file (8 or 4 bits) of Width x Height whose rows mix what the encoding holds: repeated
// runs, absolute runs (odd lengths padded), rows ended early, deltas that skip pixels and rows, and an
// end of bitmap before the top rows. Body, when given, stands for the runs.
QByteArray RleFile(int Bits, int Width, int Height, const QByteArray& Body = {})
{
    QByteArray runs;
    const auto add = [&](int a, int b) { runs.append(char(a)), runs.append(char(b)); };
    const int mask = Bits == 8 ? 0xFF : 0x0F;
    for (int y = 0; y < Height - 3 && Body.isEmpty(); ++y) {
        int x = 0;
        if (y % 11 == 5) {
            // Skips 7 pixels and, every other time, a row.
            add(0, 2), add(7, y % 22 == 5 ? 1 : 0);
            x = 7;
            if (y % 22 == 5) ++y;
        }
        while (x < Width) {
            const int left = Width - x;
            if ((x + y) % 3 == 0 && left >= 3) {
                const int n = std::min(left, 3 + (x * 5 + y) % 60);
                const int a = (x + y) & mask, b = (x * 3 + 1) & mask;
                add(n, Bits == 8 ? a : (a << 4 | b));
                x += n;
            } else if (left >= 3) {
                const int n = std::min(left, 3 + (x + y * 3) % 9);
                runs.append(char(0)), runs.append(char(n));
                const int bytes = Bits == 8 ? n : (n + 1) / 2;
                for (int i = 0; i < bytes; ++i) runs.append(char(((x + i) * 7 + y * 13) & 0xFF));
                if (bytes & 1) runs.append(char(0));
                x += n;
            } else {
                add(left, (y * 5) & 0xFF);
                x = Width;
            }
            if (y % 7 == 3 && x > Width / 2) break; // the rest of the row left blank
        }
        add(0, 0);
    }
    if (Body.isEmpty()) add(0, 1);
    const QByteArray& pixels = Body.isEmpty() ? runs : Body;
    const int colours = 1 << Bits;
    const int offBits = 14 + 40 + colours * 4;
    QByteArray d("BM");
    Add32(d, uint32_t(offBits + pixels.size()));
    Add32(d, 0);
    Add32(d, uint32_t(offBits));
    Add32(d, 40), Add32(d, uint32_t(Width)), Add32(d, uint32_t(Height));
    Add16(d, 1), Add16(d, uint32_t(Bits));
    Add32(d, Bits == 8 ? 1 : 2);
    Add32(d, uint32_t(pixels.size()));
    Add32(d, 2835), Add32(d, 2835), Add32(d, 0), Add32(d, 0);
    for (int i = 0; i < colours; ++i) Add32(d, uint32_t((i * 37) & 0xFF) | uint32_t((i * 91) & 0xFF) << 8 | uint32_t((255 - i) & 0xFF) << 16);
    d.append(pixels);
    return d;
}

TBitmap Decoded(const QByteArray& File)
{
    TBitmap bitmap;
    TBytesStream stream(File);
    bitmap.LoadFromStream(stream);
    return bitmap;
}
} // namespace

// A file read reduced decodes to the whole file decoded and then reduced by the nearest pixel: every
// depth and layout the reader takes, bottom-up and top-down, sides that do not divide evenly.
TEST(BitmapReducedRead, GivesTheWholePictureReducedPixelForPixel)
{
    const TBmpForm forms[] = {
        {"1 bit", 1, 0, 40, false, 0},         {"4 bits", 4, 0, 40, false, 0},
        {"8 bits", 8, 0, 40, false, 0},        {"8 bits, top-down", 8, 0, 40, true, 0},
        {"16 bits 5-5-5", 16, 0, 40, false, 0}, {"16 bits 5-6-5 masks", 16, 3, 40, false, 0},
        {"24 bits", 24, 0, 40, false, 0},      {"24 bits, top-down", 24, 0, 40, true, 0},
        {"32 bits, no alpha", 32, 0, 40, false, 0}, {"32 bits, alpha", 32, 0, 40, false, 0x80},
        {"32 bits, V5 masks with alpha", 32, 3, 124, false, 0x40}, {"24 bits, V4 header", 24, 0, 108, false, 0},
    };
    const QSize shownSizes[] = {QSize(40, 30), QSize(97, 13), QSize(1, 1)};
    for (const TBmpForm& form : forms) {
        SCOPED_TRACE(form.Name);
        const QByteArray file = BmpFile(form, 301, 203);
        const TBitmap whole = Decoded(file);
        ASSERT_EQ(whole.Width(), 301);
        const QImage wholeImage = whole.ToQImage();
        for (const QSize shown : shownSizes) {
            SCOPED_TRACE(shown.width());
            const QByteArray reducedFile = ReducedBitmapFile(file, shown);
            ASSERT_FALSE(reducedFile.isEmpty());
            EXPECT_LT(reducedFile.size(), file.size());
            const TBitmap reduced = Decoded(reducedFile);
            EXPECT_EQ(reduced.PixelFormat(), whole.PixelFormat());
            EXPECT_EQ(reduced.AlphaFormat(), whole.AlphaFormat());
            const QImage image = reduced.ToQImage();
            ASSERT_EQ(image.size(), shown);
            int wrong = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    wrong += image.pixel(x, y) != wholeImage.pixel(x * 301 / shown.width(), y * 203 / shown.height());
            EXPECT_EQ(wrong, 0);
        }
    }
}

// RLE pixels read reduced come out uncompressed: the whole RLE picture decoded and then reduced, pixel
// for pixel, at both depths and at sizes that do not divide evenly.
TEST(BitmapReducedRead, UnpacksOnlyTheRleRowsShown)
{
    for (const int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const QByteArray file = RleFile(bits, 301, 203);
        ASSERT_TRUE(RunLengthBitmapFile(file));
        const TBitmap whole = Decoded(file);
        ASSERT_EQ(whole.Width(), 301);
        const QImage wholeImage = whole.ToQImage();
        for (const QSize shown : {QSize(40, 30), QSize(97, 13), QSize(301, 100), QSize(1, 1)}) {
            SCOPED_TRACE(shown.width());
            const QByteArray reducedFile = ReducedBitmapFile(file, shown);
            ASSERT_FALSE(reducedFile.isEmpty());
            EXPECT_FALSE(RunLengthBitmapFile(reducedFile));
            const TBitmap reduced = Decoded(reducedFile);
            EXPECT_EQ(reduced.PixelFormat(), whole.PixelFormat());
            EXPECT_EQ(reduced.Palette(), whole.Palette());
            const QImage image = reduced.ToQImage();
            ASSERT_EQ(image.size(), shown);
            int wrong = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    wrong += image.pixel(x, y) != wholeImage.pixel(x * 301 / shown.width(), y * 203 / shown.height());
            EXPECT_EQ(wrong, 0);
        }
        const std::atomic<bool> stop{true};
        EXPECT_TRUE(ReducedBitmapFile(file, QSize(40, 30), &stop).isEmpty()) << "stopped";
    }
}

// A part of the picture read at its size (or reduced) gives the whole decoding's pixels of that part, RLE
// and plain, bottom-up and top-down; a part outside the picture gives nothing.
TEST(BitmapReducedRead, APartReadsAsTheWholeDecodingOfIt)
{
    const QByteArray files[] = {RleFile(8, 301, 203), RleFile(4, 301, 203), BmpFile({"24", 24, 0, 40, false, 0}, 301, 203),
                                BmpFile({"8 top-down", 8, 0, 40, true, 0}, 301, 203)};
    for (const QByteArray& file : files) {
        const QImage whole = Decoded(file).ToQImage();
        for (const auto& [part, shown] : {std::pair{QRect(0, 0, 14, 8), QSize(14, 8)}, std::pair{QRect(150, 100, 60, 50), QSize(60, 50)},
                                          std::pair{QRect(10, 190, 291, 13), QSize(97, 13)}}) {
            SCOPED_TRACE(part.x());
            const QByteArray read = WindowBitmapFile(TBitmapFileParts{file, {}}, part, shown);
            ASSERT_FALSE(read.isEmpty());
            const QImage image = Decoded(read).ToQImage();
            ASSERT_EQ(image.size(), shown);
            int wrong = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    wrong += image.pixel(x, y) != whole.pixel(part.x() + x * part.width() / shown.width(),
                                                              part.y() + y * part.height() / shown.height());
            EXPECT_EQ(wrong, 0);
        }
        EXPECT_TRUE(WindowBitmapFile(TBitmapFileParts{file, {}}, QRect(290, 0, 20, 8), QSize(20, 8)).isEmpty());
    }
}

// A picture whose memory cannot be had is refused with a message, never handed out null to be written into.
TEST(BitmapReducedRead, AnImageThatCannotBeHadIsRefused)
{
    EXPECT_THROW(NewImage(1 << 30, 1 << 30, QImage::Format_ARGB32), EInvalidGraphicOperation);
    EXPECT_EQ(NewImage(3, 2, QImage::Format_ARGB32).size(), QSize(3, 2));
    EXPECT_TRUE(NewImage(0, 5, QImage::Format_ARGB32).isNull());
}

// A file held in two parts (a resource's DIB shared behind the file header made for it) reads as the same
// file whole, wherever the parts meet before the pixels; pixels that straddle the parts are left to the
// whole decoding rather than read from the wrong place.
TEST(BitmapReducedRead, AFileInPartsReadsAsTheWholeFile)
{
    const struct {
        const char* Name;
        QByteArray File;
    } files[] = {
        {"32 bits", BmpFile({"32 bits", 32, 0, 40, false, 0x80}, 301, 203)},
        {"24 bits, top-down", BmpFile({"24 bits", 24, 0, 40, true, 0}, 301, 203)},
        {"8 bits, its palette", BmpFile({"8 bits", 8, 0, 40, false, 0}, 301, 203)},
        {"32 bits, V5 masks", BmpFile({"V5", 32, 3, 124, false, 0x40}, 301, 203)},
        {"RLE8", RleFile(8, 301, 203)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        const QSize shown(40, 30);
        const QByteArray whole = ReducedBitmapFile(f.File, shown);
        ASSERT_FALSE(whole.isEmpty());
        const int64_t offBits = uint8_t(f.File[10]) | uint8_t(f.File[11]) << 8 | uint8_t(f.File[12]) << 16;
        for (const int64_t split : {int64_t(0), int64_t(14), int64_t(20), offBits, int64_t(f.File.size())}) {
            SCOPED_TRACE(split);
            const TBitmapFileParts parts{f.File.left(split), f.File.mid(split)};
            EXPECT_EQ(parts.Joined(), f.File);
            EXPECT_EQ(RunLengthBitmapFile(parts), RunLengthBitmapFile(f.File));
            EXPECT_EQ(ReducedBitmapFile(parts, shown), whole);
        }
        // The parts meet among the pixels: nothing is read from the wrong part.
        const TBitmapFileParts straddling{f.File.left(offBits + 7), f.File.mid(offBits + 7)};
        EXPECT_TRUE(ReducedBitmapFile(straddling, shown).isEmpty());
    }
}

// Files it cannot read so cheaply, or that need no reduction, come back empty (decoded whole instead).
TEST(BitmapReducedRead, LeavesWhatItCannotReadCheaplyToTheWholeDecoding)
{
    const QByteArray plain = BmpFile({"24 bits", 24, 0, 40, false, 0}, 64, 48);
    QByteArray alphaUnshown = BmpFile({"32 bits", 32, 0, 40, false, 0}, 64, 48);
    // One fourth byte set, in a pixel the reduction skips: the whole picture has alpha, the sample none.
    alphaUnshown[54 + 1 * 4 + 3] = char(0x7F);
    QByteArray rle = plain;
    rle[30] = 1;
    QByteArray core = plain;
    core[14] = 12;
    QByteArray shortOffset = BmpFile({"8 bits", 8, 0, 40, false, 0}, 64, 48);
    shortOffset[10] = 54; // inside the palette
    shortOffset[11] = 0;
    const struct {
        const char* Name;
        QByteArray File;
        QSize Shown;
        bool WholeRefuses = false;
    } cases[] = {
        {"not smaller", plain, QSize(64, 48)},
        {"larger on one side", plain, QSize(80, 20)},
        {"truncated pixels", plain.left(plain.size() - 10), QSize(16, 12)},
        {"alpha only in pixels not shown", alphaUnshown, QSize(16, 12)},
        {"RLE", rle, QSize(16, 12)},
        {"core header", core, QSize(16, 12)},
        {"offset inside the palette", shortOffset, QSize(16, 12)},
        {"not a bitmap file", QByteArray("GIF89a") + QByteArray(80, '\0'), QSize(16, 12)},
        {"empty size", plain, QSize(0, 12)},
        // Damaged RLE data, which the whole decoder refuses with its message.
        {"RLE run past the row", RleFile(8, 64, 48, QByteArray::fromHex("4101")), QSize(16, 12), true},
        {"RLE delta past the bitmap", RleFile(8, 64, 48, QByteArray::fromHex("00020031")), QSize(16, 12), true},
        {"RLE rows past the top", RleFile(8, 64, 48, QByteArray::fromHex("0000").repeated(48) + QByteArray::fromHex("0101")), QSize(16, 12), true},
        {"RLE absolute run cut short", RleFile(8, 64, 48, QByteArray::fromHex("0005AABB")), QSize(16, 12), true},
        {"RLE escape cut short", RleFile(8, 64, 48, QByteArray::fromHex("000200")), QSize(16, 12), true},
        {"RLE top-down", [] { QByteArray f = RleFile(8, 64, 48); f[25] = char(0xFF), f[24] = char(0xFF), f[23] = char(0xFF), f[22] = char(-48); return f; }(), QSize(16, 12), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ReducedBitmapFile(c.File, c.Shown).isEmpty());
        if (c.WholeRefuses) EXPECT_THROW(Decoded(c.File), Exception);
    }
    // The same 32-bit picture with its fourth byte in a pixel shown is read reduced, with alpha.
    QByteArray alphaShown = BmpFile({"32 bits", 32, 0, 40, false, 0}, 64, 48);
    alphaShown[54 + 47 * 64 * 4 + 3] = char(0x7F); // the top row's first pixel (rows bottom-up)
    const QByteArray reduced = ReducedBitmapFile(alphaShown, QSize(16, 12));
    ASSERT_FALSE(reduced.isEmpty());
    EXPECT_EQ(Decoded(reduced).AlphaFormat(), Decoded(alphaShown).AlphaFormat());
}
