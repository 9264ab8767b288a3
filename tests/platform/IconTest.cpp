/*
 * Tests TIcon: how SetBitmaps merges colour and mask bitmaps into pixels, how LoadFromStream picks
 * one image from an icon or cursor directory and refuses damaged files, and how SaveToStream
 * writes a single 32-bit image. Loading hands the chosen image's bytes to a decoder installed with
 * TIcon::SetImageDecoder. The tests install either FakeDecoder, which reports through its red
 * channel which entry was picked, or DibDecoder, which really decodes saved data. The decoder is
 * process-wide state, so the fixture resets it after each test.
 */
#include "platform/Icon.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"

#include <QtEndian>
#include "platform/ByteBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace icon_test {

// Blue and BlueRgb are the same colour in the two colour types, so TBitmap input can be compared
// with expected QImage pixels.
const TColor Blue = RGBColor(0x10, 0x80, 0xF0);
const QRgb BlueRgb = qRgb(0x10, 0x80, 0xF0);
// Clear is fully transparent; Black is opaque, which is how an inverting pixel (white over a set
// mask bit) is expected to come out.
const QRgb Clear = qRgba(0, 0, 0, 0);
const QRgb Black = qRgb(0, 0, 0);

// Flattens row by row, top row first: a 3x2 image gives (0,0), (1,0), (2,0), (0,1), and so on.
std::vector<QRgb> PixelsOf(const QImage& image)
{
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
    return out;
}

// Takes the bits row by row: with width 3, entry 4 lands at x 1, y 1.
TBitmap Mask(int width, int height, const std::vector<int>& bits)
{
    TBitmap mask(width, height, pf1bit);
    for (int i = 0; i < int(bits.size()); ++i) mask.SetPixelIndex(i % width, i / width, bits[size_t(i)]);
    return mask;
}

TEST(Icon, SetBitmapsCombinesColourAndMask)
{
    // 4 bits: a colour, white over a set mask bit (inverting), black and another colour over set bits.
    TBitmap color(3, 2, pf4bit);
    color.SetPalette({clBlack, clWhite, Blue, RGBColor(0xF0, 0x20, 0x30)});
    // Index 1 (white) at x 1 of row 0 lies over mask 1 and is expected as Black; index 0 at x 2
    // and index 3 at x 0 of row 1 lie over mask 1 and come out Clear.
    const int indices[] = {2, 1, 0, 3, 1, 2};
    for (int i = 0; i < 6; ++i) color.SetPixelIndex(i % 3, i / 3, indices[i]);
    TIcon icon;
    icon.SetBitmaps(&color, Mask(3, 2, {0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(PixelsOf(icon.ToQImage()), (std::vector<QRgb>{BlueRgb, Black, Clear, Clear, qRgb(255, 255, 255), BlueRgb}));
    EXPECT_EQ(icon.Width(), 3);
    EXPECT_TRUE(icon.IsIcon());

    // 1 bit: one mask of twice the height, AND mask on top, the image below.
    TIcon mono;
    // The false marks a cursor with hot spot (1, 0); with no colour bitmap the 2x4 mask splits
    // into a 2x2 AND half and a 2x2 image half, so the result is 2 high.
    mono.SetBitmaps(nullptr, Mask(2, 4, {0, 0, 1, 1, /* image */ 0, 1, 0, 1}), false, QPoint(1, 0));
    // Per pixel (AND, image): (0,0) black, (0,1) white, (1,0) clear, (1,1) black as the inverting
    // case.
    EXPECT_EQ(PixelsOf(mono.ToQImage()), (std::vector<QRgb>{Black, qRgb(255, 255, 255), Clear, Black}));
    EXPECT_EQ(mono.Height(), 2);
    EXPECT_FALSE(mono.IsIcon());
    EXPECT_EQ(mono.Hotspot(), QPoint(1, 0));

    // 32 bits with alpha: the alpha shows and the mask is ignored; all-zero alpha uses the mask.
    TBitmap argb(2, 1, pf32bit);
    argb.SetPixel(0, 0, Blue);
    argb.SetPixelAlpha(0, 0, 0x80);
    argb.SetPixel(1, 0, clWhite);
    TIcon withAlpha;
    withAlpha.SetBitmaps(&argb, Mask(2, 1, {1, 1}));
    // Pixel 1 is expected with alpha 0 and its white kept rather than masked, because pixel 0's
    // alpha makes the mask ignored.
    EXPECT_EQ(PixelsOf(withAlpha.ToQImage()), (std::vector<QRgb>{qRgba(0x10, 0x80, 0xF0, 0x80), qRgba(255, 255, 255, 0)}));
    // Now no pixel has alpha, so mask {0, 1} applies: blue stays opaque and white over a set bit
    // turns black.
    argb.SetPixelAlpha(0, 0, 0);
    withAlpha.SetBitmaps(&argb, Mask(2, 1, {0, 1}));
    EXPECT_EQ(PixelsOf(withAlpha.ToQImage()), (std::vector<QRgb>{BlueRgb, Black}));
}

// ---- icon files ----


struct TEntry {
    // Each is written as one byte, so 0 stands for 256.
    int Width, Height, Colors;
    // Planes and bit count for icons; hot spot x and y for cursors.
    uint16_t PlanesOrX, BitsOrY;
    QByteArray Image;
};

// Image data the fake decoder understands: a DIB-like header whose bit count is at 14, and a marker
// in the last byte.
QByteArray FakeImage(int bits, char marker)
{
    QByteArray d(40, '\0');
    qToLittleEndian(uint16_t(bits), d.data() + 14);
    d[39] = marker;
    return d;
}

// Builds an icon (type 1) or cursor (type 2) file: a 6-byte header, one 16-byte directory entry
// per image, then the images back to back in entry order.
QByteArray IconFile(int type, const std::vector<TEntry>& entries)
{
    QByteArray d;
    Add16(d, 0);
    Add16(d, uint32_t(type));
    Add16(d, uint32_t(entries.size()));
    // The first image starts right after the directory, at 6 + 48 = 54 for 3 entries; each later
    // one follows the previous image's bytes.
    int64_t offset = 6 + 16 * int64_t(entries.size());
    for (const TEntry& e : entries) {
        // A width or height of 256 does not fit the char, so tests write 0 for it; the fourth byte
        // is reserved.
        d.append(char(e.Width)).append(char(e.Height)).append(char(e.Colors)).append('\0');
        Add16(d, e.PlanesOrX);
        Add16(d, e.BitsOrY);
        Add32(d, uint32_t(e.Image.size()));
        Add32(d, uint32_t(offset));
        offset += e.Image.size();
    }
    for (const TEntry& e : entries) d += e.Image;
    return d;
}

QImage FakeDecoder(const QByteArray& data)
{
    // Shorter data yields a null image, which the loader must refuse as undecodable.
    if (data.size() < 40) return QImage();
    QImage image(1, 1, QImage::Format_ARGB32);
    // The red channel carries the marker byte, telling a test which entry the loader picked.
    image.setPixel(0, 0, qRgb(uint8_t(data.back()), 0, 0));
    return image;
}

// Decodes the colour rows of an icon image's DIB with TBitmap: half the header's double height.
QImage DibDecoder(const QByteArray& data)
{
    const TBinaryReader r(data);
    QByteArray dib = data;
    // The DIB height covers the colour rows and the AND mask; halving it makes TBitmap read only
    // the colour rows, so a saved 3x2 image's 4 becomes 2.
    qToLittleEndian(r.U32(8) / 2, dib.data() + 8);
    // Wraps the DIB in a 14-byte BMP file header so LoadFromStream accepts it.
    QByteArray file("BM");
    Add32(file, uint32_t(14 + dib.size()));
    Add32(file, 0);
    // The pixel offset takes the rows to follow the header directly, with no colour table, as in
    // the 32-bit images saved below.
    Add32(file, 14 + r.U32(0));
    TBytesStream stream(file + dib);
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    return bitmap.ToQImage();
}

class IconFiles : public ::testing::Test {
protected:
    // The decoder is static, so it is reset to keep one test's decoder out of the next.
    void TearDown() override { TIcon::SetImageDecoder(nullptr); }
    static TIcon Load(const QByteArray& bytes)
    {
        TBytesStream stream(bytes);
        TIcon icon;
        icon.LoadFromStream(stream);
        return icon;
    }
};

TEST_F(IconFiles, LoadPicksTheLargestImageThenTheMostColours)
{
    TIcon::SetImageDecoder(FakeDecoder);
    struct Case {
        const char* Name;
        int Type;
        std::vector<TEntry> Entries;
        int Marker;
        QPoint Hotspot;
    };
    // In the first case both 32x32 entries beat the deeper 16x16 one, and 8 bits beats 4, so
    // marker 3 wins.
    const Case cases[] = {
        {"largest first", 1,
         {{16, 16, 0, 1, 32, FakeImage(32, 1)}, {32, 32, 16, 1, 4, FakeImage(4, 2)}, {32, 32, 0, 1, 8, FakeImage(8, 3)}}, 3, {}},
        {"256 written as 0", 1, {{48, 48, 0, 1, 32, FakeImage(32, 1)}, {0, 0, 0, 1, 32, FakeImage(32, 2)}}, 2, {}},
        {"ties keep the first", 1, {{32, 32, 0, 1, 8, FakeImage(8, 1)}, {32, 32, 0, 1, 8, FakeImage(8, 2)}}, 1, {}},
        // Cursors keep the hot spot where icons have planes and bits: the image header tells the depth.
        {"cursor", 2, {{32, 32, 0, 7, 9, FakeImage(32, 1)}, {32, 32, 2, 3, 4, FakeImage(1, 2)}}, 1, {7, 9}},
        {"cursor with a PNG", 2,
         {{32, 32, 0, 5, 6, FakeImage(8, 1)}, {32, 32, 0, 1, 2, QByteArray("\x89PNG", 4) + FakeImage(0, 2)}}, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIcon icon = Load(IconFile(c.Type, c.Entries));
        EXPECT_EQ(qRed(icon.ToQImage().pixel(0, 0)), c.Marker);
        EXPECT_EQ(icon.IsIcon(), c.Type == 1);
        // Icons are expected with QPoint(), cursors with the picked entry's x and y.
        EXPECT_EQ(icon.Hotspot(), c.Hotspot);
    }
}

TEST_F(IconFiles, DamagedDirectoriesAndMissingDecodersAreRefused)
{
    // One entry: header and directory take 22 bytes, so the 40-byte image sits at 22 in a 62-byte
    // file; its size is at 14 and its offset at 18.
    const QByteArray good = IconFile(1, {{16, 16, 0, 1, 32, FakeImage(32, 1)}});
    // Copies good before replacing, so each case alters only its own bytes.
    auto patched = [&](int at, const QByteArray& bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    struct Case {
        const char* Name;
        QByteArray Data;
        const char* Message;
    };
    // Count 5 needs a directory of 6 + 80 bytes; offset 0x20 ends the image at 72; offset
    // 0xFFFFFFFF overflows 32 bits once the size is added.
    const Case cases[] = {
        {"truncated header", good.left(4), "icon header"},
        {"not an icon", patched(2, QByteArray("\x03\0", 2)), "not valid"},
        {"reserved word set", patched(0, QByteArray("\x01\0", 2)), "not valid"},
        {"no images", patched(4, QByteArray("\0\0", 2)), "no images"},
        {"more entries than the data", patched(4, QByteArray("\x05\0", 2)), "icon directory"},
        {"image past the end", patched(18, QByteArray("\x20\0\0\0", 4)), "icon image"},
        {"huge image offset", patched(18, QByteArray("\xFF\xFF\xFF\xFF", 4)), "icon image"},
        {"huge image size", patched(14, QByteArray("\xFF\xFF\xFF\x7F", 4)), "icon image"},
        {"empty image", patched(14, QByteArray(4, '\0')), "empty image"},
        {"image the decoder refuses", IconFile(1, {{16, 16, 0, 1, 32, QByteArray(8, 'x')}}), "not valid"},
    };
    TIcon::SetImageDecoder(FakeDecoder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIcon icon;
        // Starting from a loaded picture lets Empty() below show that a failed load also clears
        // what was there.
        icon.SetImage(QImage(2, 2, QImage::Format_ARGB32));
        TBytesStream stream(c.Data);
        try {
            icon.LoadFromStream(stream);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(dynamic_cast<const EInvalidGraphic*>(&e) || dynamic_cast<const EBinaryReadError*>(&e)) << e.ClassName();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << e.Message().toStdString();
        }
        EXPECT_TRUE(icon.Empty());
    }
    // With no decoder installed, even the good file is refused.
    TIcon::SetImageDecoder(nullptr);
    TBytesStream stream(good);
    TIcon icon;
    EXPECT_THROW(icon.LoadFromStream(stream), EInvalidGraphic);
}

TEST_F(IconFiles, SaveWritesOne32BitImageWithAMaskFromAlpha)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(0x10, 0x80, 0xF0, 0xFF));
    image.setPixel(2, 1, qRgba(0xF0, 0x20, 0x30, 0x40));
    for (const bool isIcon : {true, false}) {
        SCOPED_TRACE(isIcon ? "icon" : "cursor");
        TIcon icon;
        icon.SetImage(image, isIcon, isIcon ? QPoint() : QPoint(2, 1));
        TBytesStream out;
        icon.SaveToStream(out);
        const QByteArray bytes = out.Bytes();
        const TBinaryReader r(bytes);
        EXPECT_EQ(r.U16(2), isIcon ? 1 : 2);
        EXPECT_EQ(r.U16(4), 1);
        // A single entry, so the image fills everything after the 22 bytes of header and
        // directory.
        EXPECT_EQ(r.U32(14), uint32_t(bytes.size() - 22));
        // The DIB height counts colour rows and mask rows, 2 + 2.
        EXPECT_EQ(r.U32(22 + 8), 4u) << "double height";
        EXPECT_EQ(r.U16(22 + 14), 32);
        // The AND mask after the colour rows, bottom-up; set bits are the transparent pixels.
        const int64_t masks = 22 + 40 + 3 * 4 * 2;
        // Masks start at 86, after 24 bytes of colour rows; each row is padded to 4 bytes. The
        // bottom row has alpha 0 at x 0 and 1 but 0x40 at x 2, so bits 110 give 0xC0: only alpha 0
        // sets a bit.
        EXPECT_EQ(r.U8(masks), 0xC0) << "bottom row: x 0 and 1 transparent";
        EXPECT_EQ(r.U8(masks + 4), 0x60) << "top row: x 1 and 2 transparent";

        // DibDecoder reads back only the colour rows, so pixels, alpha included, must match
        // exactly.
        TIcon::SetImageDecoder(DibDecoder);
        TBytesStream in(bytes);
        TIcon again;
        again.LoadFromStream(in);
        EXPECT_EQ(PixelsOf(again.ToQImage()), PixelsOf(image));
        // The cursor's hot spot (2, 1) must survive the directory's x and y fields.
        EXPECT_EQ(again.Hotspot(), icon.Hotspot());
        EXPECT_EQ(again.IsIcon(), isIcon);
    }
    // Qt reads it too (through premultiplied pixels: translucent colours may be off by one).
    TIcon icon;
    icon.SetImage(image);
    TBytesStream out;
    icon.SaveToStream(out);
    const QImage viaQt = QImage::fromData(out.Bytes(), "ICO").convertToFormat(QImage::Format_ARGB32);
    // fromData gives a null image when no ICO reader is available, and the checks are then
    // skipped.
    if (!viaQt.isNull()) {
        EXPECT_EQ(viaQt.size(), image.size());
        EXPECT_EQ(viaQt.pixel(0, 0), image.pixel(0, 0));
        EXPECT_EQ(qAlpha(viaQt.pixel(2, 1)), 0x40);
        EXPECT_EQ(qAlpha(viaQt.pixel(1, 1)), 0);
    }
}

} // namespace
