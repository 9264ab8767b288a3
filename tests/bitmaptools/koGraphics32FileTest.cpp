/*
 * Checks SaveBitmap32ToStream and SaveBitmap32DIBToStream byte for byte against hand-built files,
 * then against real readers. Bytes turns a list of ints into raw bytes, V5Header builds the
 * expected 124-byte information header, Write saves a bitmap into an empty in-memory stream and
 * checks the count it returns, and TwoByTwo gives a fixed fixture with a different alpha in each
 * pixel. The golden tests compare hex dumps, so a failure shows which byte differs. The last two
 * tests decode the output with QImage and, when they are installed, with ImageMagick's identify
 * and convert.
 */
#include "pixels/koGraphics32File.h"

#include "platform/Streams.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// char(v) keeps only the low byte of each int, so callers must pass values from 0 to 255.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values) bytes.append(char(v));
    return bytes;
}

// The 124-byte information header the writer gives a W x H bitmap whose sizes fit a byte: files say
// BI_BITFIELDS (3), the packed form BI_RGB (0).
QByteArray V5Header(int Width, int Height, int Compression)
{
    // Four bytes per pixel, and only the low two bytes are written: 2 x 2 gives 16, written as 16,
    // 0.
    const int image = Width * Height * 4;
    QByteArray header = Bytes({124, 0, 0, 0, Width, 0, 0, 0, Height, 0, 0, 0, 1, 0, 32, 0, Compression, 0, 0, 0,
                               image & 0xFF, image >> 8, 0, 0});
    header.append(QByteArray(16, '\0'));                   // resolutions, colours used, important
    // Read as little-endian 32-bit words, these are R 0x00FF0000, G 0x0000FF00, B 0x000000FF and A
    // 0xFF000000.
    header.append(Bytes({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF})); // masks R, G, B, A
    header.append("BGRs");                                  // LCS_sRGB
    header.append(QByteArray(36 + 12, '\0'));               // end points, gammas
    header.append(Bytes({4, 0, 0, 0}));                     // LCS_GM_IMAGES
    header.append(QByteArray(12, '\0'));                    // profile data, size, reserved
    return header;
}

// Checking the returned count against the stream size, and the position against the end, makes
// every test that uses Write also check that the writer reports exactly the bytes it wrote.
QByteArray Write(const TBitmap32& Bitmap)
{
    TBytesStream stream;
    const int written = SaveBitmap32ToStream(Bitmap, stream);
    EXPECT_EQ(written, stream.Size());
    EXPECT_EQ(stream.Position(), stream.Size());
    return stream.Bytes();
}

// Pixels are 0xAARRGGBB: half-transparent red, opaque green, quarter-alpha blue and opaque
// 0x123456, so each alpha byte can be found in its place in the golden bytes.
TBitmap32 TwoByTwo()
{
    TBitmap32 bitmap(2, 2);
    bitmap.SetPixel(0, 0, 0x80FF0000);
    bitmap.SetPixel(1, 0, 0xFF00FF00);
    bitmap.SetPixel(0, 1, 0x400000FF);
    bitmap.SetPixel(1, 1, 0xFF123456);
    return bitmap;
}

} // namespace

TEST(Graphics32File, TwoByTwoGoldenBytes)
{
    // 154 = 14-byte file header + 124-byte information header + 16 pixel bytes; 138 = 14 + 124 is
    // where the pixels start.
    QByteArray expected = Bytes({'B', 'M', 154, 0, 0, 0, 0, 0, 0, 0, 138, 0, 0, 0});
    expected.append(V5Header(2, 2, 3));
    // Bottom row first, each pixel B, G, R, A.
    expected.append(Bytes({0xFF, 0, 0, 0x40, 0x56, 0x34, 0x12, 0xFF}));
    // The top row comes last: red at alpha 0x80 is stored as 00 00 FF 80.
    expected.append(Bytes({0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0xFF}));
    ASSERT_EQ(expected.size(), 154);
    EXPECT_EQ(Write(TwoByTwo()).toHex(' '), expected.toHex(' '));
}

TEST(Graphics32File, SizesOfSmallBitmaps)
{
    TBitmap32 wide(2, 1);
    wide.SetPixel(0, 0, 0x80FF0000);
    wide.SetPixel(1, 0, 0xFF00FF00);
    const QByteArray file = Write(wide);
    // 146 = 138 + 2 x 4. Rows of 32-bit pixels are always a multiple of four bytes, so there are
    // no padding bytes.
    EXPECT_EQ(file.size(), 146);
    EXPECT_EQ(file.left(6), Bytes({'B', 'M', 146, 0, 0, 0}));
    EXPECT_EQ(file.right(8), Bytes({0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF}));

    TBitmap32 tall(1, 2);
    tall.SetPixel(0, 0, 0xFF010203);
    tall.SetPixel(0, 1, 0xFF0A0B0C);
    // Row y = 1 is written first, so 0C 0B 0A FF comes before 03 02 01 FF.
    EXPECT_EQ(Write(tall).right(8), Bytes({0x0C, 0x0B, 0x0A, 0xFF, 0x03, 0x02, 0x01, 0xFF}));

    // An empty bitmap still gets both headers, 138 bytes in all, with an image size of 0.
    QByteArray empty = Bytes({'B', 'M', 138, 0, 0, 0, 0, 0, 0, 0, 138, 0, 0, 0});
    empty.append(V5Header(0, 0, 3));
    EXPECT_EQ(Write(TBitmap32()).toHex(' '), empty.toHex(' '));
}

TEST(Graphics32File, WritesAtTheStreamPosition)
{
    // The position sits at the end of 100 existing bytes, so the file must be appended there, and
    // the returned 154 counts only the new bytes.
    TBytesStream stream(QByteArray(100, 'x'));
    stream.SetPosition(100);
    const int written = SaveBitmap32ToStream(TwoByTwo(), stream);
    EXPECT_EQ(written, 154);
    EXPECT_EQ(stream.Position(), 254);
    const QByteArray bytes = stream.Bytes();
    EXPECT_EQ(bytes.left(100), QByteArray(100, 'x'));
    // The appended bytes equal a fresh write, so the file's offsets stay relative to the file's
    // own start.
    EXPECT_EQ(bytes.mid(100), Write(TwoByTwo()));
}

TEST(Graphics32File, PackedFormHasNoFileHeader)
{
    TBitmap32 bitmap(3, 5);
    TBytesStream stream;
    // The packed form returns 124, the header alone, although the stream also holds 3 x 5 x 4 = 60
    // pixel bytes; its header gives compression 0, not 3.
    EXPECT_EQ(SaveBitmap32DIBToStream(bitmap, stream), 124);
    EXPECT_EQ(stream.Size(), 124 + 3 * 5 * 4);
    EXPECT_EQ(stream.Bytes().left(124), V5Header(3, 5, 0));
}

TEST(Graphics32File, QImageReadsTheFile)
{
    TBitmap32 bitmap(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) bitmap.SetPixel(x, y, Color32(40 * x, 70 * y, 200, 255));
    // Every pixel is opaque, so only the low 24 colour bits are compared.
    const QImage image = QImage::fromData(Write(bitmap), "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, bitmap.Pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

// ImageMagick honours the alpha mask only under BI_BITFIELDS: it must read every alpha byte, the fully
// transparent pixel included, in identify and in convert.
TEST(Graphics32File, ImageMagickReadsTheAlphaInterop)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (identify.isEmpty() || convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    TBitmap32 bitmap(2, 2);
    bitmap.SetPixel(0, 0, 0x00FF00FF); // colour under full transparency
    bitmap.SetPixel(1, 0, 0x40123456);
    bitmap.SetPixel(0, 1, 0x80FF0000);
    bitmap.SetPixel(1, 1, 0xFF00FF00);
    {
        // The inner block ends the file stream's life before the tools read the path.
        TFileStream file(path, fmCreate);
        SaveBitmap32ToStream(bitmap, file);
    }
    const auto run = [](const QString& Program, const QStringList& Arguments) {
        QProcess process;
        process.start(Program, Arguments);
        // A 60-second wait; a hang or a nonzero exit fails the test, with stderr in the message.
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    };
    // %A reports whether the image has an alpha channel, so True shows that the alpha mask was
    // honoured.
    EXPECT_EQ(run(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h %A"), path}), QStringLiteral("BMP 2 2 True"));
    // One pixel a line, as (x,y): #RRGGBBAA.
    const QString pixels = run(convert, {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("txt:-")});
    // The fully transparent pixel must keep its magenta colour as well as its alpha of 0.
    for (const char* expected : {"0,0: (255,0,255,0)", "1,0: (18,52,86,64)", "0,1: (255,0,0,128)", "1,1: (0,255,0,255)"})
        EXPECT_TRUE(pixels.contains(QLatin1String(expected))) << expected << "\n" << pixels.toStdString();
}
