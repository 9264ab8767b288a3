/*
 * Tests of the PNG resource item: images are encoded by Qt's PNG writer (or by TPngImage), loaded
 * through LoadFromStream, then changed by size setters, SetBitmaps or SetImageRows and checked by
 * depth, transparency method, pixels and saved bytes. Each test builds its own item, so no state
 * passes between them.
 */
#include "kinds/koResourceItemPNG.h"
#include "model/koResourcesFiler.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// The result of save is not looked at; the caller gets whatever bytes reached the buffer.
QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

TEST(PngResources, NewItemIsATransparentRgbaSquare)
{
    TPNGResourceItem item(Ord(1));
    item.InitializeNewItem();
    EXPECT_EQ(item.ResourceType(), TResourceIdent(QStringLiteral("PNG")));
    EXPECT_EQ(item.Width(), 64);
    EXPECT_EQ(item.Height(), 64);
    EXPECT_EQ(item.ColorDepth(), 32);
    EXPECT_EQ(item.GetTransparencyMethod(), rtmAlpha);
    EXPECT_EQ(item.Image().PixelAlpha(10, 50), 0);
}

// The translucent picture widened from 64 to 80 gains columns 64 to 79, so column 70 reads alpha 0
// while column 10 keeps 200; the opaque one, loaded at depth 24, stays at 24 after growing to 70
// rows and keeps its colour, so no alpha channel is added.
TEST(PngResources, GrowingAddsTransparentAreaOnlyWhereThereIsAlpha)
{
    QImage opaque(64, 64, QImage::Format_RGB32);
    opaque.fill(QColor(0x10, 0x80, 0xF0));
    QImage translucent(64, 64, QImage::Format_ARGB32);
    translucent.fill(QColor(0x10, 0x80, 0xF0, 200));

    TPNGResourceItem withAlpha(Ord(1));
    TBytesStream a(PngBytes(translucent));
    withAlpha.LoadFromStream(a, a.Size());
    withAlpha.SetWidth(80);
    EXPECT_EQ(withAlpha.Width(), 80);
    EXPECT_EQ(withAlpha.Image().PixelAlpha(70, 10), 0);
    EXPECT_EQ(withAlpha.Image().PixelAlpha(10, 10), 200);

    TPNGResourceItem without(Ord(2));
    TBytesStream b(PngBytes(opaque));
    without.LoadFromStream(b, b.Size());
    EXPECT_EQ(without.ColorDepth(), 24);
    without.SetHeight(70);
    EXPECT_EQ(without.Height(), 70);
    EXPECT_EQ(without.ColorDepth(), 24);
    EXPECT_EQ(without.Image().Pixel(5, 5), RGBColor(0x10, 0x80, 0xF0));
}

// A 32-bit bitmap with alpha 128 makes the item 32 bits deep; a 24-bit one then makes it plain
// RGB, and GetBitmaps hands back a 24-bit bitmap with no mask.
TEST(PngResources, BitmapsBringTheirAlpha)
{
    TBitmap translucent(8, 8, pf32bit);
    translucent.Fill(RGBColor(0x10, 0x80, 0xF0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) translucent.SetPixelAlpha(x, y, 128);
    TPNGResourceItem item(Ord(1));
    item.SetBitmaps(translucent, nullptr, nullptr);
    EXPECT_EQ(item.ColorDepth(), 32);
    EXPECT_EQ(item.Image().PixelAlpha(3, 3), 128);
    EXPECT_EQ(item.Image().Pixel(3, 3), RGBColor(0x10, 0x80, 0xF0));

    TBitmap opaque(8, 8, pf24bit);
    opaque.Fill(RGBColor(0x10, 0x80, 0xF0));
    item.SetBitmaps(opaque, nullptr, nullptr);
    EXPECT_EQ(item.ColorDepth(), 24);
    EXPECT_EQ(item.Image().ColorType(), COLOR_RGB);

    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    item.GetBitmaps(bitmap, mask, inverse);
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(mask);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap->Pixel(1, 1), RGBColor(0x10, 0x80, 0xF0));
}

TEST(PngResources, UntouchedDataSavesAsRead)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(QColor(1, 2, 3, 4));
    const QByteArray bytes = PngBytes(image);
    TPNGResourceItem item(Ord(1));
    TBytesStream data(bytes);
    item.LoadFromStream(data, data.Size());
    TMemoryStream saved;
    item.SaveToStream(saved);
    EXPECT_EQ(saved.ToByteArray(), bytes);
    EXPECT_EQ(item.Size(), bytes.size());
    // After a change the size is the new encoding's, every time it changes.
    for (int width : {40, 90}) {
        item.SetWidth(width);
        TMemoryStream changed;
        item.SaveToStream(changed);
        EXPECT_EQ(item.Size(), changed.Size()) << width;
    }
    // The 8-byte PNG signature plus 17 bytes of text make the 25 passed in; a stream that only
    // starts like a PNG must throw rather than load.
    TBytesStream garbage(QByteArray("\x89PNG\r\n\x1A\nthis is not a png", 25));
    EXPECT_THROW(item.LoadFromStream(garbage, garbage.Size()), Exception);
}

// A palette image is as deep as its indices, as read and after rows that keep its palette (deeper only when its
// palette outgrows the depth); a transparency chunk makes it no deeper but still transparent. Its description
// gives the colours of its palette, not those its depth could hold.
TEST(PngResources, PaletteImagesGiveTheirOwnDepth)
{
    // Depth is the bit depth written, Chunk whether a transparency chunk is added, and Drawn the
    // colour put at pixel 2 of the row; DepthAfter and EntriesAfter are what the item shows after
    // that row.
    struct TCase {
        int Depth;
        bool Chunk;
        QRgb Drawn;
        int DepthAfter;
        int Entries;     // the palette's entries as read: red, then blue
        int EntriesAfter;
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    // Worked case: at 1 bit with red and blue, green drawn adds a third entry, and 1 bit holds
    // only two, so the depth becomes 2. With the chunk, blue is half transparent, so opaque blue
    // drawn is a new colour and also adds a third entry.
    for (const TCase& c : {TCase{1, false, blue, 1, 2, 2}, TCase{1, false, qRgb(0, 255, 0), 2, 2, 3}, TCase{2, false, blue, 2, 2, 2},
                           TCase{4, true, blue, 4, 2, 3}, TCase{8, false, blue, 8, 2, 2}, TCase{8, true, blue, 8, 2, 3},
                           TCase{8, false, red, 8, 1, 1}, TCase{8, false, blue, 8, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.Depth << " bits, " << c.Entries << " entries" << (c.Chunk ? " with a transparency chunk" : ""));
        TPngImage png;
        png.CreateBlank(COLOR_PALETTE, c.Depth, 6, 4);
        png.SetPalette(c.Entries == 1 ? TColorArray{RGBColor(255, 0, 0)} : TColorArray{RGBColor(255, 0, 0), RGBColor(0, 0, 255)});
        // The chunk gives entry 0 (red) alpha 0xFF and entry 1 (blue) alpha 0x80.
        if (c.Chunk) png.SetTransparency(QByteArray("\xFF\x80", 2));
        TBytesStream bytes;
        png.SaveToStream(bytes);
        TPNGResourceItem item(Ord(1));
        TBytesStream data(bytes.Bytes());
        item.LoadFromStream(data, data.Size());
        const TResourceItemTransparencyMethod method = c.Chunk ? rtmAlpha : rtmNone;
        EXPECT_EQ(item.ColorDepth(), c.Depth) << "as read";
        EXPECT_EQ(item.GetTransparencyMethod(), method);
        EXPECT_EQ(item.ColorCount(), uint64_t(c.Entries));
        // The count is the palette's own entries: 2 at 8 bits reads "6x4, 2", not 256.
        EXPECT_EQ(item.Description(), QStringLiteral("6x4, %1").arg(c.Entries)) << item.Description().toStdString();

        // Every pixel but one is red, which the palette always holds, so only the colour drawn at
        // pixel 2 can grow the palette.
        QImage row(6, 1, QImage::Format_ARGB32);
        row.fill(red);
        row.setPixel(2, 0, c.Drawn);
        ASSERT_TRUE(item.SetImageRows(1, row));
        EXPECT_EQ(item.Image().ColorType(), COLOR_PALETTE);
        EXPECT_EQ(item.ColorDepth(), c.DepthAfter) << "after a row";
        EXPECT_EQ(item.GetTransparencyMethod(), method);
        EXPECT_EQ(item.ColorCount(), uint64_t(c.EntriesAfter));
        EXPECT_EQ(item.Description(), QStringLiteral("6x4, %1").arg(c.EntriesAfter)) << item.Description().toStdString();
    }
}
