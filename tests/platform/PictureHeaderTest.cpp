/*
 * Builds minimal headers of several picture formats byte by byte and checks that
 * PictureHeaderSides finds their width and height, or returns false when none can be read. Big16
 * and Big32 write the most significant byte first; the BMP, GIF and ICO fields go through Add16
 * and Add32.
 */
#include "platform/PictureHeader.h"

#include "ByteBuilder.h"

#include <gtest/gtest.h>

namespace {

void Big16(QByteArray& d, uint16_t v) { d.append(char(v >> 8)).append(char(v)); }
void Big32(QByteArray& d, uint32_t v)
{
    Big16(d, uint16_t(v >> 16));
    Big16(d, uint16_t(v));
}

QByteArray PngHead(uint32_t Width, uint32_t Height)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    // 13 is the IHDR data length: four bytes of width, four of height and the five bytes appended
    // below.
    Big32(png, 13);
    png += "IHDR";
    Big32(png, Width);
    Big32(png, Height);
    png += QByteArray::fromHex("0806000000");
    Big32(png, 0); // the CRC is not looked at
    return png;
}

QByteArray BmpHead(uint32_t HeaderSize, int32_t Width, int32_t Height)
{
    QByteArray bmp("BM");
    Add32(bmp, 0);
    Add32(bmp, 0);
    Add32(bmp, 0);
    Add32(bmp, HeaderSize);
    if (HeaderSize == 12) {
        Add16(bmp, uint32_t(Width));
        Add16(bmp, uint32_t(Height));
    } else {
        Add32(bmp, uint32_t(Width));
        Add32(bmp, uint32_t(Height));
    }
    return bmp;
}

// A JPEG whose frame header comes after an APP14 segment and a table, and a fill byte.
QByteArray JpegHead(uint16_t Width, uint16_t Height, uint8_t Frame)
{
    QByteArray jpeg = QByteArray::fromHex("FFD8FFEE000E41646F626500640000000001FFDB00040000FF");
    jpeg.append(char(0xFF)).append(char(Frame));
    // The frame length counts itself: 2 length bytes, 1 precision byte, 2 of height, 2 of width
    // and 4 more bytes make 11.
    Big16(jpeg, 11);
    jpeg.append(char(8));
    Big16(jpeg, Height);
    Big16(jpeg, Width);
    jpeg.append(QByteArray::fromHex("01011100"));
    return jpeg;
}

QByteArray IcoOf(const QByteArray& Image)
{
    QByteArray ico;
    Add16(ico, 0);
    Add16(ico, 1);
    Add16(ico, 1);
    ico.append(QByteArray::fromHex("0000000001002000"));
    Add32(ico, uint32_t(Image.size()));
    // The image starts at byte 22: three 16-bit fields (6 bytes), the 8 bytes above, and these two
    // 32-bit fields (8 bytes).
    Add32(ico, 22);
    return ico + Image;
}

} // namespace

TEST(PictureHeader, SidesComeFromTheHeaderOfEachFormat)
{
    QByteArray psd("8BPS");
    Add16(psd, 1);
    psd.append(QByteArray(6, '\0'));
    Add16(psd, 3);
    Big32(psd, 30000); // height
    Big32(psd, 20000); // width
    QByteArray gif("GIF87a");
    Add16(gif, 4000);
    Add16(gif, 65535);
    // Width 0x80000000 is beyond the int32 range, so the sides are int64; the cut BMP keeps 20
    // bytes, which ends two bytes into its 32-bit width, so no size is expected.
    const struct {
        const char* Name;
        QByteArray Bytes;
        int64_t Width, Height; // 0: no size
    } cases[] = {
        {"PNG with 32-bit sides", PngHead(0x80000000u, 3), 0x80000000ll, 3},
        {"BMP, core header", BmpHead(12, 65535, 7), 65535, 7},
        {"BMP, V5 header, top-down", BmpHead(124, 16384, -16384), 16384, 16384},
        {"BMP cut inside its header", BmpHead(40, 5, 5).left(20), 0, 0},
        {"JPEG, baseline after other segments", JpegHead(5792, 4000, 0xC0), 5792, 4000},
        {"JPEG, progressive", JpegHead(300, 200, 0xC2), 300, 200},
        {"JPEG without a frame", QByteArray::fromHex("FFD8FFD9"), 0, 0},
        {"GIF screen", gif, 4000, 65535},
        {"ICO of a PNG image", IcoOf(PngHead(16384, 512)), 16384, 512},
        {"Photoshop document", psd, 20000, 30000},
        {"a format Qt reads (PPM)", QByteArray("P6\n7 9\n255\n"), 7, 9},
        {"no picture", QByteArray("just words"), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starting at -1 means a call that returns true without writing the sides fails the
        // checks.
        int64_t width = -1, height = -1;
        EXPECT_EQ(PictureHeaderSides(c.Bytes, width, height), c.Width != 0);
        if (c.Width == 0) continue;
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
    }
}
