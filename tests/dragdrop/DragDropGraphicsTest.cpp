// Pictures: the pixel offset of a DIB from what its header says (short palettes and larger headers
// included), blocks too short refused, which representation a drop's picture comes from, and metafiles.
#include "DropFilesTesting.h"

#include <gtest/gtest.h>

namespace {

// Builds a 40-byte bitmap info header, little-endian, with one plane and no image size.
QByteArray InfoHeader(int32_t Width, int32_t Height, uint16_t BitCount, uint32_t Compression, uint32_t ClrUsed)
{
    return Le32(40) + Le32(uint32_t(Width)) + Le32(uint32_t(Height)) + Le16(1) + Le16(BitCount) + Le32(Compression) +
           Le32(0) + Le32(2835) + Le32(2835) + Le32(ClrUsed) + Le32(0);
}

// One palette entry or 32-bit pixel in blue, green, red, alpha order.
QByteArray Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 0)
{
    return QByteArray(1, char(b)) + char(g) + char(r) + char(a);
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override { ResetAllDragDrop(); }
};

TEST_F(Pictures, PixelOffsetFromTheHeader)
{
    // Offsets count a 14-byte file header ahead of the info header: 24-bit is 14 + 40 = 54; 8-bit
    // adds 256 entries of 4 bytes, 1078; 1-bit adds 2, 62; bit fields add 3 or 4 masks of 4 bytes,
    // 66 or 70.
    const struct {
        const char* Case;
        QByteArray Header;
        int64_t Offset;
    } cases[] = {
        {"24-bit", InfoHeader(1, 1, 24, BI_RGB, 0), 54},
        {"8-bit", InfoHeader(1, 1, 8, BI_RGB, 0), 1078},
        {"1-bit", InfoHeader(1, 1, 1, BI_RGB, 0), 62},
        {"32-bit bit fields", InfoHeader(1, 1, 32, BI_BITFIELDS, 0), 66},
        {"32-bit alpha bit fields", InfoHeader(1, 1, 32, BI_ALPHABITFIELDS, 0), 70},
        {"8-bit with 16 colours", InfoHeader(1, 1, 8, BI_RGB, 16), 14 + 40 + 64},
        {"4-bit with 3 colours", InfoHeader(1, 1, 4, BI_RGB, 3), 14 + 40 + 12},
        {"24-bit with a palette", InfoHeader(1, 1, 24, BI_RGB, 2), 14 + 40 + 8},
    };
    for (const auto& c : cases) {
        // 2000 trailing bytes keep every palette inside the block, so only the header decides the
        // offset.
        const QByteArray block = c.Header + QByteArray(2000, '\0');
        EXPECT_EQ(DIBPixelOffset(block.constData(), block.size()), c.Offset) << c.Case;
    }
    // A V5 header holds its masks: the pixels follow it directly.
    QByteArray v5 = InfoHeader(1, 1, 32, BI_BITFIELDS, 0) + QByteArray(84, '\0');
    // Setting the header size to 124 makes it a V5 header; 124 bytes do not fit in a block of 100.
    v5.replace(0, 4, Le32(124));
    EXPECT_EQ(DIBPixelOffset(v5.constData(), 100), std::nullopt) << "header past the block";
    v5 += Le32(0);
    // 128 bytes hold the whole header, and the offset is 14 + 124 with no separate masks.
    EXPECT_EQ(DIBPixelOffset(v5.constData(), v5.size()), 14 + 124);
}

TEST_F(Pictures, BlocksThatAreNoDIBAreRefused)
{
    const QByteArray header = InfoHeader(1, 1, 8, BI_RGB, 0);
    QByteArray unknown = header;
    unknown.replace(0, 4, Le32(99));
    // A colour count of all ones cannot fit behind the header.
    QByteArray hugePalette = InfoHeader(1, 1, 24, BI_RGB, 0xFFFFFFFFu) + QByteArray(8, '\0');
    const struct {
        const char* Case;
        QByteArray Block;
    } cases[] = {
        {"three bytes", QByteArray(3, '\x28')},
        {"header cut short", header.left(39)},
        {"palette past the block", header + QByteArray(100, '\0')},
        {"colour count past the block", hugePalette},
        {"unknown header size", unknown + QByteArray(2000, '\0')},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        EXPECT_FALSE(DIBToBitmap(c.Block.constData(), c.Block.size(), bitmap)) << c.Case;
        // A refused block leaves the bitmap empty.
        EXPECT_TRUE(bitmap.Empty());
    }
}

TEST_F(Pictures, ShortPalettesAndLargeHeadersLoadTheirPixels)
{
    {
        // 8 bits, 16 colours: the pixels start right after the 16 entries.
        QByteArray palette = Bgra(0, 0, 255) + Bgra(0, 255, 0) + QByteArray(14 * 4, '\0');
        // The pixel row holds indexes 0 and 1, padded to 4 bytes; palette entry 0 has red 255 and
        // comes back as TColor 0x0000FF.
        const QByteArray dib = InfoHeader(2, 1, 8, BI_RGB, 16) + palette + QByteArray("\x00\x01\x00\x00", 4);
        TBitmap bitmap;
        ASSERT_TRUE(DIBToBitmap(dib.constData(), dib.size(), bitmap));
        EXPECT_EQ(bitmap.Pixel(0, 0), TColor(0x0000FF));
        EXPECT_EQ(bitmap.Pixel(1, 0), TColor(0x00FF00));
    }
    {
        // 4 bits, 3 colours.
        const QByteArray palette = Bgra(255, 0, 0) + Bgra(0, 0, 0) + Bgra(255, 255, 255);
        // The byte 0x02 holds index 0 in its high half for the first pixel and index 2 in its low
        // half for the second.
        const QByteArray dib = InfoHeader(2, 1, 4, BI_RGB, 3) + palette + QByteArray("\x02\x00\x00\x00", 4);
        TBitmap bitmap;
        ASSERT_TRUE(DIBToBitmap(dib.constData(), dib.size(), bitmap));
        EXPECT_EQ(bitmap.Pixel(0, 0), TColor(0xFF0000));
        EXPECT_EQ(bitmap.Pixel(1, 0), TColor(0xFFFFFF));
    }
    {
        // A 124-byte header with an alpha mask keeps the alpha.
        QByteArray header = InfoHeader(1, 1, 32, BI_BITFIELDS, 0);
        header.replace(0, 4, Le32(124));
        // Four masks of 4 bytes follow the 40-byte header, so 124 - 56 bytes complete it; the top
        // byte is the alpha mask.
        header += Le32(0x00FF0000) + Le32(0x0000FF00) + Le32(0x000000FF) + Le32(0xFF000000) + QByteArray(124 - 56, '\0');
        const QByteArray dib = header + Bgra(0x30, 0x20, 0x10, 0x80);
        TBitmap bitmap;
        ASSERT_TRUE(DIBToBitmap(dib.constData(), dib.size(), bitmap));
        // Blue 0x30, green 0x20 and red 0x10 come back as TColor 0x302010.
        EXPECT_EQ(bitmap.Pixel(0, 0), TColor(0x302010));
        EXPECT_EQ(bitmap.PixelAlpha(0, 0), 0x80);
    }
}

TEST_F(Pictures, DIBOfABitmapReadsBack)
{
    TBitmap bitmap(3, 2, pf24bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) bitmap.SetPixel(x, y, TColor(0x010203 * (1 + x + 3 * y)));
    TGlobalBlockPtr block = BitmapToDIB(bitmap);
    ASSERT_TRUE(block);
    const QByteArray dib = block->Bytes();
    // A 24-bit DIB carries no palette, so its pixels start at 54.
    EXPECT_EQ(DIBPixelOffset(dib.constData(), dib.size()), 54);
    TBitmap reread;
    ASSERT_TRUE(DIBToBitmap(dib.constData(), dib.size(), reread));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(reread.Pixel(x, y), bitmap.Pixel(x, y)) << x << "," << y;
    // An empty bitmap gives no block.
    EXPECT_FALSE(BitmapToDIB(TBitmap()));
}

TEST_F(Pictures, DropPictureComesFromTheDIBFirst)
{
    // One 24-bit pixel with red 255, padded to 4 bytes.
    const QByteArray dib = InfoHeader(1, 1, 24, BI_RGB, 0) + QByteArray("\x00\x00\xFF\x00", 4);
    const auto addBitmap = [](TMemoryDataObject& data, TColor color) {
        // Offers a 2 by 2 GDI bitmap filled with the given colour, so a picture from it is told
        // apart from the DIB by its size and colour.
        data.AddMedium(CF_BITMAP, TYMED_GDI, [color](uint32_t, TStgMedium& m) {
            auto gdi = std::make_shared<TGdiBitmap>();
            gdi->Bitmap = TBitmap(2, 2, pf24bit);
            gdi->Bitmap.Fill(color);
            m.tymed = TYMED_GDI;
            m.gdi = gdi;
            return true;
        });
    };
    {
        auto data = std::make_shared<TMemoryDataObject>();
        data->Add(CF_DIB, dib, TYMED_HGLOBAL, -1, 12);
        addBitmap(*data, TColor(0x00FF00));
        data->ClearQueries();
        TBitmapDataFormat pictures;
        ASSERT_TRUE(pictures.GetData(data.get()));
        EXPECT_EQ(pictures.Bitmap().Width(), 1);
        EXPECT_EQ(pictures.Bitmap().Pixel(0, 0), TColor(0x0000FF));
        // With a DIB available, the bitmap entry must not even be queried.
        for (const TFormatEtc& query : data->Queries()) EXPECT_NE(query.cfFormat, CF_BITMAP);
    }
    {
        // No palette offered: the bitmap loads as it is.
        auto data = std::make_shared<TMemoryDataObject>();
        addBitmap(*data, TColor(0x00FF00));
        TBitmapDataFormat pictures;
        ASSERT_TRUE(pictures.GetData(data.get()));
        EXPECT_EQ(pictures.Bitmap().Width(), 2);
        EXPECT_EQ(pictures.Bitmap().Pixel(1, 1), TColor(0x00FF00));
    }
}

TEST_F(Pictures, MetafilesAreReadButNeverOffered)
{
    auto data = std::make_shared<TMemoryDataObject>();
    data->AddMedium(CF_METAFILEPICT, TYMED_MFPICT, [](uint32_t, TStgMedium& m) {
        auto picture = std::make_shared<TMetaFilePict>();
        picture->XExt = 100;
        picture->YExt = 50;
        picture->Bits = QByteArray("\x01\x00\x09\x00", 4);
        m.tymed = TYMED_MFPICT;
        m.gdi = picture;
        return true;
    });
    TMetaFileDataFormat metafiles;
    ASSERT_TRUE(metafiles.GetData(data.get()));
    // A picture read from TYMED_MFPICT is a Windows metafile, not an enhanced one, and keeps its
    // extents and bits.
    EXPECT_FALSE(metafiles.MetaFile().Enhanced());
    EXPECT_EQ(metafiles.MetaFile().XExt(), 100);
    EXPECT_EQ(metafiles.MetaFile().Bits(), QByteArray("\x01\x00\x09\x00", 4));

    TMetaFileClipboardFormat windows;
    TEnhMetaFileClipboardFormat enhanced;
    for (TClipboardFormat* format : {static_cast<TClipboardFormat*>(&windows), static_cast<TClipboardFormat*>(&enhanced)}) {
        TStgMedium medium;
        // Neither metafile format writes to a medium.
        EXPECT_FALSE(format->SetDataToMedium(format->FormatEtc(), medium));
    }
}

} // namespace
