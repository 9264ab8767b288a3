/*
 * Checks the clipboard path for 32-bit bitmaps with alpha. Bitmap32ToDIBV5 packs a 124-byte
 * BITMAPV5HEADER followed by bottom-up rows of 32-bit pixels. ReadBitmap32DIBV5 returns false for
 * headers it refuses and raises for blocks too short or with another header size, leaving the
 * target as it was in both cases. Copy and paste go through the Qt clipboard, which also carries
 * PNG and BMP versions, and paste falls back to a standard picture when the block is refused.
 */
#include "bitmaptools/actions/koGraphics32Clipboard.h"

#include "Bitmap32Testing.h"

#include "platform/Exceptions.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace clipboard_test {

TBitmap32 Noise(int Width, int Height, unsigned Seed)
{
    // A fixed seed keeps the noise, and so any failure, repeatable.
    std::mt19937 random(Seed);
    TBitmap32 bitmap(Width, Height);
    // TColor32(random()) randomises alpha as well as colour.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) bitmap.SetPixel(x, y, TColor32(random()));
    // Both ends of alpha, with colour under the transparent one.
    bitmap.SetPixel(0, 0, 0x00123456);
    bitmap.SetPixel(Width - 1, Height - 1, 0xFF654321);
    return bitmap;
}

void Put32(QByteArray& Block, int Offset, uint32_t Value)
{
    // Offset + 4 must lie inside Block; data() gives a writable pointer into the array.
    qToLittleEndian(Value, Block.data() + Offset);
}

void Put16(QByteArray& Block, int Offset, uint16_t Value)
{
    qToLittleEndian(Value, Block.data() + Offset);
}

// A 3 x 2 block with rows bottom-up: the top row red, green, blue at alpha 0x80, the bottom row grey.
TBitmap32 ThreeByTwo()
{
    TBitmap32 bitmap(3, 2);
    bitmap.SetPixel(0, 0, 0x80FF0000);
    bitmap.SetPixel(1, 0, 0x8000FF00);
    bitmap.SetPixel(2, 0, 0x800000FF);
    for (int x = 0; x < 3; ++x) bitmap.SetPixel(x, 1, 0xFF808080);
    return bitmap;
}

void SetClipboard(QMimeData* Data)
{
    // QClipboard takes ownership of the mime data, so callers pass a new object and never delete
    // it.
    QGuiApplication::clipboard()->setMimeData(Data, QClipboard::Clipboard);
}

} // namespace clipboard_test

using namespace clipboard_test;

// Offsets follow BITMAPV5HEADER, where offset 20 holds the image size: 3 x 2 pixels x 4 bytes =
// 24. The first stored row, the grey bottom one, starts right after the header at 124. The top row
// starts at 124 + 12, where the red pixel keeps its 0x80 alpha unchanged.
TEST(Graphics32Clipboard, PackedBlockIsTheHeaderAndBottomUpRows)
{
    const QByteArray block = Bitmap32ToDIBV5(ThreeByTwo());
    ASSERT_EQ(block.size(), 124 + 24);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(block.constData() + 20), 24u);
    // The grey bottom row comes first.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(block.constData() + 124), 0xFF808080u);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(block.constData() + 124 + 12), 0x80FF0000u);
}

// Each case damages one field of a valid block, and every one must make the reader return false
// with the 1 x 1 target unchanged. The fields are 4 width, 8 height (negative means top-down), 12
// planes, 14 bits per pixel, 16 compression (1 run-length, 3 bit fields), 20 image size, 32
// colours used, and 40 and 48 the red and blue masks. Height 3 with a matching size of 36 still
// asks for more than the 24 pixel bytes present.
TEST(Graphics32Clipboard, HeadersTheReaderRefusesLeaveTheBitmapAlone)
{
    const QByteArray good = Bitmap32ToDIBV5(ThreeByTwo());
    const struct {
        const char* Name;
        std::function<void(QByteArray&)> Damage;
    } cases[] = {
        {"24 bits per pixel", [](QByteArray& b) { Put16(b, 14, 24); }},
        {"two planes", [](QByteArray& b) { Put16(b, 12, 2); }},
        {"top-down rows", [](QByteArray& b) { Put32(b, 8, uint32_t(-2)); }},
        {"negative width and height", [](QByteArray& b) { Put32(b, 4, uint32_t(-3)); Put32(b, 8, uint32_t(-2)); Put32(b, 20, 24); }},
        {"zero width", [](QByteArray& b) { Put32(b, 4, 0); Put32(b, 20, 0); }},
        {"image size 0", [](QByteArray& b) { Put32(b, 20, 0); }},
        {"image size disagrees", [](QByteArray& b) { Put32(b, 20, 28); }},
        {"run-length compression", [](QByteArray& b) { Put32(b, 16, 1); }},
        {"bit fields with other masks", [](QByteArray& b) { Put32(b, 16, 3); Put32(b, 40, 0x000000FF); Put32(b, 48, 0x00FF0000); }},
        // 4 x 0x40000001 x 1 is 4 in 32 bits: a product that wraps must not match the field.
        {"size product that wraps", [](QByteArray& b) { Put32(b, 4, 0x40000001); Put32(b, 8, 1); Put32(b, 20, 4); }},
        // Sides of 2^31 - 1: the product of pixels alone passes what the 32-bit field can hold.
        {"sides past the size field", [](QByteArray& b) { Put32(b, 4, 0x7FFFFFFF); Put32(b, 8, 0x7FFFFFFF); Put32(b, 20, 0xFFFFFFFC); }},
        {"more pixels than the block holds", [](QByteArray& b) { Put32(b, 8, 3); Put32(b, 20, 36); }},
        {"colour table past the block", [](QByteArray& b) { Put32(b, 32, 0x40000000); }},
        {"block cut short", [](QByteArray& b) { b.chop(1); }},
    };
    for (const auto& c : cases) {
        QByteArray block = good;
        c.Damage(block);
        TBitmap32 bitmap(1, 1);
        bitmap.SetPixel(0, 0, 0x11223344);
        EXPECT_FALSE(ReadBitmap32DIBV5(block, bitmap)) << c.Name;
        EXPECT_EQ(bitmap.Width(), 1) << c.Name;
        EXPECT_EQ(bitmap.Pixel(0, 0), 0x11223344u) << c.Name;
    }
}

// Unlike the refusals above, these fail by exception. A block shorter than the 124-byte header
// raises one message and a header size of 40 raises another, while the target stays empty.
TEST(Graphics32Clipboard, ShortBlocksAndForeignHeaderSizesRaise)
{
    TBitmap32 bitmap;
    try {
        ReadBitmap32DIBV5(QByteArray(100, '\0'), bitmap);
        FAIL() << "a 100-byte block was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Insufficient clipboard data"));
    }
    QByteArray block = Bitmap32ToDIBV5(ThreeByTwo());
    Put32(block, 0, 40);
    try {
        ReadBitmap32DIBV5(block, bitmap);
        FAIL() << "a 40-byte header was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Inconsistent clipboard data"));
    }
    EXPECT_TRUE(bitmap.Empty());
}

// With compression 3 the reader skips 12 bytes of mask room after the header, and each colour
// counted at offset 32 adds 4 more, giving gaps of 12, 8 and 12 + 4. The gap is filled with 0x55
// bytes, so reading from the wrong offset shows in the pixels.
TEST(Graphics32Clipboard, PixelsStartAfterTheMaskRoomAndTheColourTable)
{
    const TBitmap32 expected = ThreeByTwo();
    const QByteArray plain = Bitmap32ToDIBV5(expected);
    const QByteArray rows = plain.mid(124);
    const struct {
        uint32_t Compression;
        uint32_t ColorsUsed;
        int Gap;
    } cases[] = {{3, 0, 12}, {0, 2, 8}, {3, 1, 16}};
    for (const auto& c : cases) {
        // The masks left in the header are the writer's own, which the reader accepts.
        QByteArray block = plain.left(124) + QByteArray(c.Gap, '\x55') + rows;
        Put32(block, 16, c.Compression);
        Put32(block, 32, c.ColorsUsed);
        TBitmap32 bitmap;
        ASSERT_TRUE(ReadBitmap32DIBV5(block, bitmap)) << c.Compression << " " << c.ColorsUsed;
        EXPECT_TRUE(SameBitmap32(bitmap, expected)) << c.Compression << " " << c.ColorsUsed;
    }
}

TEST(Graphics32Clipboard, CopyAndPasteRoundTripEveryPixelWithAlpha)
{
    const TBitmap32 original = Noise(37, 11, 7);
    ASSERT_TRUE(CopyBitmap32ToClipboard(original));
    EXPECT_TRUE(CanPasteBitmap32());
    TBitmap32 pasted;
    ASSERT_TRUE(PasteBitmap32FromClipboard(pasted));
    EXPECT_TRUE(SameBitmap32(pasted, original));

    // What other programs read: a PNG and a BMP file, both with the exact alpha.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The block has room for three masks after the pixels, as the platform's allocation gives it.
    const QByteArray block = data->data(DIBV5MimeType());
    const QByteArray packed = Bitmap32ToDIBV5(original);
    // The clipboard copy is twelve bytes longer, with the packed block as its prefix.
    EXPECT_EQ(block.size(), packed.size() + 12);
    EXPECT_EQ(block.left(packed.size()), packed);
    // Both files are decoded by QImageReader and must match every pixel, alpha included.
    for (const char* type : {"image/png", "image/bmp"}) {
        const QByteArray file = data->data(QString::fromLatin1(type));
        QBuffer buffer;
        buffer.setData(file);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << type << ": " << reader.errorString().toStdString();
        EXPECT_TRUE(SameBitmap32(TBitmap32(image), original)) << type;
    }
}

// A text-only clipboard offers nothing, and the failed paste leaves the bitmap's size and pixels
// alone.
TEST(Graphics32Clipboard, TextOnlyClipboardOffersNothingToPaste)
{
    auto* text = new QMimeData;
    text->setText(QStringLiteral("not a picture"));
    SetClipboard(text);
    EXPECT_FALSE(CanPasteBitmap32());
    TBitmap32 bitmap(2, 2);
    bitmap.Clear(0xFF0000FF);
    EXPECT_FALSE(PasteBitmap32FromClipboard(bitmap));
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Pixel(1, 1), 0xFF0000FFu);
}

// Height -2 makes the block top-down, which the reader refuses, so the paste must come from the
// PNG.
TEST(Graphics32Clipboard, RefusedBlockFallsBackToTheStandardPicture)
{
    // A top-down block next to a PNG with alpha, as another program might offer them.
    QByteArray block = Bitmap32ToDIBV5(ThreeByTwo());
    Put32(block, 8, uint32_t(-2));
    const TBitmap32 picture = Noise(5, 4, 3);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.ToQImage().save(&buffer, "PNG"));
    auto* data = new QMimeData;
    data->setData(DIBV5MimeType(), block);
    data->setData(QStringLiteral("image/png"), png);
    SetClipboard(data);

    ASSERT_TRUE(CanPasteBitmap32());
    TBitmap32 pasted;
    ASSERT_TRUE(PasteBitmap32FromClipboard(pasted));
    EXPECT_TRUE(SameBitmap32(pasted, picture));
}

// setImageData offers the picture in Qt's standard image form; the pixels come back with alpha
// 0xFF and colour (10, 20, 30).
TEST(Graphics32Clipboard, PictureWithoutAlphaPastesOpaque)
{
    QImage rgb(4, 3, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    auto* data = new QMimeData;
    data->setImageData(rgb);
    SetClipboard(data);
    TBitmap32 pasted;
    ASSERT_TRUE(PasteBitmap32FromClipboard(pasted));
    ASSERT_EQ(pasted.Width(), 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pasted.Pixel(x, y), 0xFF0A141Eu);
}
