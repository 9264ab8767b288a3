// Pictures answer "is this what was read?" by what they show, whatever editor or road gave them their pixels:
// a picture given back in another form of the same look (a colour the palette holds twice written as its other
// entry, a transparent pixel without the colour it carried, a PNG palette grown by a colour no pixel uses any
// more, a GIF frame's grey in the other entry of its map) is unmarked and holds the bytes read again; a pixel
// that shows otherwise stays a change.
#include "../platform/GifTestSupport.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemPNG.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Bitmap.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace picture_shown_as_read_test {

class PictureShownAsRead : public ::testing::Test {
protected:
    void SetUp() override { InitializeResourceKinds(); }
    void TearDown() override { FinalizeResourceKinds(); }
    // As a module's reader leaves an item: loaded locked, its bytes kept, unmarked.
    template <typename T>
    T* Read(const QByteArray& Bytes)
    {
        auto* item = new T(TResourceIdent::FromOrdinal(uint16_t(++Names)));
        Module.Items()->Add(item);
        TBytesStream data(Bytes);
        item->LockUpdate();
        item->LoadFromStream(data, data.Size());
        item->UnlockUpdate();
        item->KeepLoadedData(Bytes);
        item->AfterLoad();
        Module.SetModified(false);
        return item;
    }
    // What was read comes back in another form: unmarked, the bytes read, the module unmarked too; a picture
    // that shows one pixel otherwise stays marked.
    void ExpectBackAsRead(TCustomResourceItem* Item, const QByteArray& Read, const std::function<void()>& SameLook,
                          const std::function<void()>& OtherLook)
    {
        OtherLook();
        EXPECT_TRUE(Item->Modified()) << "a pixel shown otherwise";
        EXPECT_TRUE(Module.Modified());
        SameLook();
        EXPECT_FALSE(Item->Modified()) << "the same look in another form";
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(Item->DataBytes(), Read);
    }
    TResourceModule Module;
    int Names = 0;
};

// Palette bitmaps of 4 and 8 bits whose palette shows grey twice; 32 bits with colour under transparent pixels.
TEST_F(PictureShownAsRead, BitmapsAreJudgedByTheColoursTheyShow)
{
    const int width = 12, height = 6;
    const TColorArray palette{RGBColor(128, 128, 128), RGBColor(255, 0, 0), RGBColor(0, 0, 255), RGBColor(128, 128, 128)};
    for (const TPixelFormat format : {pf4bit, pf8bit}) {
        SCOPED_TRACE(format == pf4bit ? "4 bits" : "8 bits");
        // Grey as entry 3 in every other column, as entry 0 elsewhere; red and blue in the last rows.
        const auto picture = [&](int GreyEntry, int Red) {
            TBitmap bitmap(width, height, format);
            bitmap.SetPalette(palette);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int entry = y >= 4 ? (x == Red ? 1 : 2) : (x % 2 ? GreyEntry : 0);
                    uint8_t* row = bitmap.ScanLine(y);
                    if (format == pf8bit)
                        row[x] = uint8_t(entry);
                    else
                        row[x / 2] = uint8_t(x % 2 ? (row[x / 2] & 0xF0) | entry : (row[x / 2] & 0x0F) | (entry << 4));
                }
            return bitmap;
        };
        const QByteArray read = picture(3, 5).SaveToDIB();
        auto* item = Read<TBitmapResourceItem>(read);
        ExpectBackAsRead(
            item, read, [&] { item->SetBitmap(picture(0, 5)); }, [&] { item->SetBitmap(picture(0, 6)); });
        TBitmap decoded = item->Bitmap();
        EXPECT_EQ(decoded.ScanLine(0)[format == pf8bit ? 1 : 0] & 0x0F, 3) << "the entry read";
    }
    {
        SCOPED_TRACE("32 bits");
        // Rows 0 and 3 transparent, carrying colour; the others opaque.
        const auto picture = [&](bool ColourUnder, int Opaque) {
            TBitmap bitmap(width, height, pf32bit);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool transparent = (y % 3 == 0) && x != Opaque;
                    const uint8_t colour = transparent && !ColourUnder ? 0 : uint8_t(x * 20 + y);
                    uint8_t* pixel = bitmap.ScanLine(y) + x * 4;
                    pixel[0] = colour, pixel[1] = colour, pixel[2] = 0x40, pixel[3] = transparent ? 0 : 0xFF;
                    if (transparent && !ColourUnder) pixel[2] = 0;
                }
            return bitmap;
        };
        const QByteArray read = picture(true, -1).SaveToDIB();
        auto* item = Read<TBitmapResourceItem>(read);
        ExpectBackAsRead(
            item, read, [&] { item->SetBitmap(picture(false, -1)); }, [&] { item->SetBitmap(picture(false, 4)); });
    }
}

// A palette PNG of 2 bits given back as an RGBA picture of the same pixels (a stroke's colour added to the
// palette and undone leaves it grown, at 4 bits).
TEST_F(PictureShownAsRead, PngImagesAreJudgedByThePixelsTheyShowNotTheirStorage)
{
    QImage indexed(9, 5, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 0), qRgba(0, 0, 0, 0)});
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x) indexed.setPixel(x, y, uint((x + y) % 3));
    QByteArray read;
    {
        QBuffer buffer(&read);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(indexed.save(&buffer, "PNG"));
    }
    ASSERT_EQ(uint8_t(read[25]), 3) << "a palette PNG";
    auto* item = Read<TPNGResourceItem>(read);
    const auto rgba = [&](QRgb Corner) {
        QImage image = indexed.convertToFormat(QImage::Format_ARGB32);
        image.setPixel(0, 0, Corner);
        TPngImage png;
        png.AssignImage(image, true);
        return png;
    };
    ExpectBackAsRead(
        item, read, [&] { item->SetImage(rgba(indexed.color(0))); }, [&] { item->SetImage(rgba(qRgb(1, 2, 3))); });
}

// A PNG of 16 bits a sample is compared at 16 bits whatever bytes it is given: a sample whose low byte
// alone changed, or the picture cut to its high bytes at 8 bits, is a change; the same samples compressed
// otherwise are what was read, and the item holds the bytes read again.
TEST_F(PictureShownAsRead, PngImagesOfSixteenBitsAreComparedAtSixteenBits)
{
    QImage deep(6, 4, QImage::Format_RGBA64);
    for (int y = 0; y < deep.height(); ++y)
        for (int x = 0; x < deep.width(); ++x)
            deep.setPixelColor(x, y, QColor::fromRgba64(uint16_t(1000 * x + 7), uint16_t(9000 * y + 301), uint16_t(40000 + x * y), 65535));
    const auto encoded = [](const QImage& Image, int Quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "PNG");
        writer.setQuality(Quality);
        EXPECT_TRUE(writer.write(Image));
        return bytes;
    };
    const QByteArray read = encoded(deep, 100);
    ASSERT_EQ(uint8_t(read[24]), 16) << "a PNG of 16 bits a sample";
    QImage lowByte = deep;
    const QRgba64 corner = lowByte.pixelColor(2, 1).rgba64();
    lowByte.setPixelColor(2, 1, QColor::fromRgba64(QRgba64::fromRgba64(corner.red() ^ 1, corner.green(), corner.blue(), corner.alpha())));
    const QByteArray eightBits = encoded(deep.convertToFormat(QImage::Format_RGBA8888), 100);
    ASSERT_EQ(uint8_t(eightBits[24]), 8);
    const QByteArray otherwise = encoded(deep, 0);
    ASSERT_NE(otherwise, read) << "the same samples compressed otherwise";
    const struct {
        const char* What;
        QByteArray Given;
        bool Change;
    } cases[] = {
        {"a sample's low byte changed", encoded(lowByte, 100), true},
        {"the high bytes alone, at 8 bits", eightBits, true},
        {"the same samples compressed otherwise", otherwise, false},
    };
    auto* item = Read<TPNGResourceItem>(read);
    const auto give = [item](const QByteArray& Bytes) {
        TUpdateGuard<TPNGResourceItem> batch(item);
        TBytesStream data(Bytes);
        item->LoadFromStream(data, data.Size());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        give(c.Given);
        EXPECT_EQ(item->Modified(), c.Change);
        EXPECT_EQ(Module.Modified(), c.Change);
        EXPECT_EQ(item->DataBytes() == read, !c.Change) << "the bytes read are held exactly when nothing changed";
        give(read);
        EXPECT_FALSE(item->Modified());
    }
}

// A GIF frame whose map holds grey twice: its grey given back in the other entry is what was read, and the
// frame has its indices as read again; the transparent index stands for itself.
TEST_F(PictureShownAsRead, GifFramesAreJudgedByTheColoursOfTheirIndices)
{
    const int width = 8, height = 4, key = 2;
    giftest::TGifRecipe recipe;
    recipe.Width = width;
    recipe.Height = height;
    recipe.GlobalMap = {RGBColor(128, 128, 128), RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(128, 128, 128)};
    QByteArray pixels;
    for (int i = 0; i < width * height; ++i) pixels.append(char(i % 4));
    recipe.Frames = {giftest::Frame(0, 0, width, height, pixels)};
    recipe.Frames[0].Control = true;
    recipe.Frames[0].Transparent = key;
    const QByteArray read = giftest::MakeGif(recipe);
    auto* gif = Read<TGIFResourceItem>(read);
    TGIFResourceItemFrame* frame = gif->Frame(0);
    ASSERT_EQ(frame->Frame()->Pixels(), pixels);
    const auto give = [&](char From, char To) {
        QByteArray given = pixels;
        for (char& index : given)
            if (index == From) index = To;
        TUpdateGuard<TGIFResourceItemFrame> batch(frame);
        frame->Frame()->SetPixels(given);
    };
    // The key's pixels made green show otherwise; grey in entry 0 shows the same.
    const auto back = [&] {
        ASSERT_FALSE(frame->Frame()->Pixels() == pixels);
        give(3, 0);
    };
    ExpectBackAsRead(gif, read, back, [&] { give(char(key), 1); });
    EXPECT_EQ(frame->Frame()->Pixels(), pixels) << "the indices read";
    EXPECT_FALSE(frame->Modified());
}

} // namespace picture_shown_as_read_test

namespace picture_shown_as_read_test {

// A big bitmap (over the pixels compared at each change) whose rows are written and written back, in place in
// its undecoded bytes (24 bits) and into its decoded pixels (RLE8, which decodes to take rows): unmarked at
// once, its bytes as read, without a worker's answer; a row left otherwise stays a change.
TEST_F(PictureShownAsRead, BigBitmapsRowsWrittenBackAreWhatWasReadAtOnce)
{
    const int width = 1200, height = 1000;
    for (const bool rle : {false, true}) {
        SCOPED_TRACE(rle ? "RLE8, decoded" : "24 bits, in place");
        QByteArray read;
        TBitmap rows(width, 3, rle ? pf8bit : pf24bit);
        const TColorArray palette{RGBColor(10, 20, 30), RGBColor(200, 0, 0), RGBColor(0, 0, 200)};
        if (rle) {
            // Run-length encoded rows of entry y % 2, each a run of 200 six times.
            QByteArray dib(40, '\0');
            const auto put = [&](int At, uint32_t Value) { std::memcpy(dib.data() + At, &Value, 4); };
            put(0, 40), put(4, width), put(8, height), put(12, 1 | (8 << 16)), put(16, 1), put(32, 3);
            for (const TColor colour : palette)
                dib.append(char(GetBValue(colour))).append(char(GetGValue(colour))).append(char(GetRValue(colour))).append('\0');
            for (int y = 0; y < height; ++y) {
                for (int run = 0; run < 6; ++run) dib.append(char(200)).append(char(y % 2));
                dib.append(QByteArray(2, '\0'));
            }
            dib.append(QByteArray::fromHex("0001"));
            read = dib;
            rows.SetPalette(palette);
        } else {
            TBitmap picture(width, height, pf24bit);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) picture.SetPixel(x, y, RGBColor(x % 256, y % 256, 0x40));
            read = picture.SaveToDIB();
        }
        auto* item = Read<TBitmapResourceItem>(read);
        const int top = 500;
        const auto give = [&](bool Changed) {
            for (int y = 0; y < rows.Height(); ++y)
                for (int x = 0; x < width; ++x) {
                    const int stored = height - 1 - (top + y);
                    const TColor was = rle ? palette[size_t(stored % 2)] : RGBColor(x % 256, (top + y) % 256, 0x40);
                    rows.SetPixel(x, y, Changed && x == 7 ? palette[2] : was);
                }
            ASSERT_TRUE(item->SetBitmapRows(top, rows));
        };
        ExpectBackAsRead(
            item, read, [&] { give(false); }, [&] { give(true); });
    }
}

// A big PNG (over the pixels compared at each change) whose rows are written and written back: unmarked at
// once, its bytes as read, without a worker's answer; a row left otherwise stays a change. With alpha, a
// transparent pixel given back in another colour shows the same.
TEST_F(PictureShownAsRead, BigPngRowsWrittenBackAreWhatWasReadAtOnce)
{
    const int width = 1100, height = 1000;
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        QImage picture(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, alpha && x < 50 ? qRgba(0, 0, 0, 0) : qRgb(x % 256, y % 256, 0x40));
        QByteArray read;
        QBuffer buffer(&read);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
        buffer.close();
        auto* item = Read<TPNGResourceItem>(read);
        const int top = 500;
        const auto give = [&](bool Changed) {
            QImage rows(width, 3, QImage::Format_ARGB32);
            for (int y = 0; y < rows.height(); ++y)
                for (int x = 0; x < width; ++x) {
                    const QRgb was = alpha && x < 50 ? qRgba(9, 9, 9, 0) : picture.pixel(x, top + y) | 0xFF000000u;
                    rows.setPixel(x, y, Changed && x == 70 ? qRgb(1, 2, 3) : was);
                }
            ASSERT_TRUE(item->SetImageRows(top, rows));
        };
        ExpectBackAsRead(
            item, read, [&] { give(false); }, [&] { give(true); });
    }
}

} // namespace picture_shown_as_read_test
