/*
 * Tests recognition of image data by its leading bytes, the colour-depth and pixel-format helpers,
 * picking an image from a group by size and colours, bitmap format conversion, the palette and
 * mask helpers, and the JPEG kind's test of segments up to the frame. Every test runs between
 * SetUp, which initializes the kinds and then the image item, and TearDown, which finalizes them
 * in the opposite order and then the filer. Each probe of a stream is checked to leave the
 * stream's position where it found it, so that a later reader starts at the same byte.
 */
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemImage.h"
#include "model/koResourcesFiler.h"
#include "platform/Icon.h"
#include "platform/JpegImage.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Each test gets freshly initialized registries, so formats and classes added by one test do not
// reach another.
class ImageKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemImage_Initialize();
    }
    void TearDown() override
    {
        koResourceItemImage_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
};

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// An image that may live in a group, as the images of icon groups do.
class TGroupImage : public TBitmapResourceItem {
    // ParentClass names TResourceItemGeneric, the class of the group built in
    // FindMatchPicksNearestSizeThenMostColours, so these images can be its children.
    RESOURCE_ITEM_CLASS(TGroupImage, TBitmapResourceItem)
public:
    using TBitmapResourceItem::TBitmapResourceItem;
    static TResourceItemClass ParentClass() { return TResourceItemGeneric::ClassInfo(); }
};
} // namespace

TEST_F(ImageKinds, FormatsAreLookedUpLongestSignatureFirst)
{
    QStringList order;
    for (const auto& format : ImageFormats()) order << QString::fromLatin1(format->GraphicClass()->ClassName());
    // Longer signatures come first, so a short signature that is a prefix of a longer one cannot
    // claim its data first.
    EXPECT_EQ(order, (QStringList{"TJPEGImage", "TJPEGImage", "TPngImage", "TIcon", "TIcon", "TJPEGImage", "TBitmap"}));

    struct TCase {
        QByteArray data;
        const char* graphic; // nullptr: no format
    } cases[] = {
        {Hex("424d000000"), "TBitmap"},
        {Hex("0000010001001010"), "TIcon"},
        {Hex("000001002c01"), nullptr}, // 300 images: the count's high byte is not 0
        {Hex("00000100ff00"), "TIcon"},
        {Hex("0000020001001010"), "TIcon"},
        {Hex("89504e470d0a1a0a0000"), "TPngImage"},
        {Hex("ffd8ffe00010") + QByteArray("JFIF", 5), "TJPEGImage"},
        {Hex("ffd8ffe1abcd") + QByteArray("Exif", 5), "TJPEGImage"},
        {Hex("ffd8ffe10010") + QByteArray("JFIF", 5), nullptr},
        {QByteArray("GIF89a"), nullptr},
        {Hex("01000000"), nullptr},
    };
    // Each probe must rewind the stream to 0, and a format is either found with the expected class
    // or not found at all.
    for (const auto& c : cases) {
        TBytesStream stream(c.data);
        const TImageFormat* format = ImageFormats().Find(&stream);
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(format != nullptr, c.graphic != nullptr) << c.data.toHex().toStdString();
        if (format && c.graphic) {
            EXPECT_STREQ(format->GraphicClass()->ClassName(), c.graphic);
        }
    }

    // The signatures added have lengths 2, 4, 6 and 6; the list sorts them to 6, 6, 4, 2, and the
    // two of equal length keep the order in which they were added.
    TImageFormats local;
    local.Add(GraphicClassOf<TBitmap>(), "BM", "");
    local.Add(GraphicClassOf<TPngImage>(), "ABCD", "");
    local.Add(GraphicClassOf<TIcon>(), "ONE123", "");
    local.Add(GraphicClassOf<TJPEGImage>(), "TWO123", "");
    EXPECT_EQ(local.Format(0)->Signature(), "ONE123");
    EXPECT_EQ(local.Format(1)->Signature(), "TWO123");
    EXPECT_EQ(local.Format(2)->Signature(), "ABCD");
    EXPECT_EQ(local.Format(3)->Signature(), "BM");
}

TEST_F(ImageKinds, DepthAndFormatHelpers)
{
    // Depths up to 8 read as colour counts (2 gives "4", 8 gives "256"); 15 and 32 read as "bit";
    // a depth with no name, such as 7, reads as unknown.
    EXPECT_EQ(ColorDepthToString(2), "4");
    EXPECT_EQ(ColorDepthToString(8), "256");
    EXPECT_EQ(ColorDepthToString(15), "15 bit");
    EXPECT_EQ(ColorDepthToString(32), "32 bit");
    EXPECT_EQ(ColorDepthToString(7), "Unknown (7 bits)");
    EXPECT_EQ(PixelFormatToColorDepth(pf16bit), 24);
    EXPECT_EQ(PixelFormatToColorDepth(pfDevice), 32);
    // A depth with no exact format rounds up to the next one: 2 to pf4bit, 5 to pf8bit, 9 to
    // pf24bit. Depth 0 gives pf32bit.
    for (auto [depth, format] : std::vector<std::pair<int, TPixelFormat>>{
             {1, pf1bit}, {2, pf4bit}, {4, pf4bit}, {5, pf8bit}, {8, pf8bit}, {9, pf24bit}, {24, pf24bit}, {32, pf32bit}, {0, pf32bit}})
        EXPECT_EQ(ColorDepthToPixelFormat(depth), format) << depth;
    // Unlike the depth mapping, a bit count with no exact format, such as 2, gives pfCustom
    // instead of rounding.
    EXPECT_EQ(BitCountToPixelFormat(15), pf15bit);
    EXPECT_EQ(BitCountToPixelFormat(2), pfCustom);
    EXPECT_EQ(ColorCountToColorDepth(256), 8);
    EXPECT_EQ(ColorCountToColorDepth(16), 4);
    EXPECT_EQ(ColorCountToColorDepth(2), 1);
    // A count of 1 or 0 gives depth 0, since such a table needs no index bits.
    EXPECT_EQ(ColorCountToColorDepth(1), 0);
    EXPECT_EQ(ColorCountToColorDepth(0), 0);
    EXPECT_EQ(ColorDepthToColorCount(32), 1u); // as files expect; never used to rank images
    EXPECT_EQ(ColorDepthToColorCount(8), 256u);
}

TEST_F(ImageKinds, FindMatchPicksNearestSizeThenMostColours)
{
    // Each image is a square TGroupImage with an ordinal name, attached to the given parent.
    auto makeImage = [](TCustomResourceItem* parent, int size, TPixelFormat format, int name) {
        auto* image = new TGroupImage(Ord(uint16_t(name)));
        image->SetBitmap(TBitmap(size, size, format));
        image->SetParent(parent);
        return image;
    };
    TResourceItemGeneric group(Ord(1));
    TCustomResourceItem* g16x8 = makeImage(&group, 16, pf8bit, 10);
    TCustomResourceItem* g32x8 = makeImage(&group, 32, pf8bit, 11);
    TCustomResourceItem* g32x32 = makeImage(&group, 32, pf32bit, 12);
    TCustomResourceItem* g32x24 = makeImage(&group, 32, pf24bit, 13);
    TCustomResourceItem* g48x4 = makeImage(&group, 48, pf4bit, 14);

    // The 32-bit image has the most colours: it wins the tie at 32 x 32 whatever comes after it.
    EXPECT_EQ(TBasicGraphicResourceItem::FindMatch(&group, 32, 32, true), g32x32);
    // 30 x 30 is not exact, so the nearest size, 32, wins; of the three 32 x 32 images, the 32-bit
    // one has the most colours.
    EXPECT_EQ(TBasicGraphicResourceItem::FindMatch(&group, 30, 30, false), g32x32);
    EXPECT_EQ(TBasicGraphicResourceItem::FindMatch(&group, 16, 16, false), g16x8);
    // No image reaches 60, so the largest, 48, is chosen, although it has only 4 bits.
    EXPECT_EQ(TBasicGraphicResourceItem::FindMatch(&group, 60, 60, false), g48x4);
    // Exact without an image of that size: the parent, which is no image here.
    EXPECT_EQ(TBasicGraphicResourceItem::FindMatch(&group, 24, 24, true), nullptr);
    Q_UNUSED(g32x8);
    Q_UNUSED(g32x24);
    // Each child is wrapped in a TResourceItemPtr scoped to one loop pass, before the group on the
    // stack goes away.
    for (TCustomResourceItem* child : {g16x8, g32x8, g32x32, g32x24, g48x4}) TResourceItemPtr free(child);
}

TEST_F(ImageKinds, ConvertPixelFormatReducesAndWidens)
{
    // Red runs 0 to 248 across and green 0 to 240 down, with blue fixed at 128, so a reduction
    // must choose among many distinct colours.
    TBitmap gradient(32, 16, pf24bit);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) gradient.SetPixel(x, y, RGBColor(x * 8, y * 16, 128));

    TBitmap mono = gradient;
    ConvertPixelFormat(mono, pf1bit);
    EXPECT_EQ(mono.PixelFormat(), pf1bit);
    EXPECT_EQ(mono.Palette().size(), 2u);

    TBitmap four = gradient;
    ConvertPixelFormat(four, pf4bit);
    EXPECT_EQ(four.PixelFormat(), pf4bit);
    EXPECT_LE(four.Palette().size(), 16u);
    // Every 4-bit pixel must hold a valid index whose palette entry is its colour.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const int index = four.PixelIndex(x, y);
            ASSERT_LT(size_t(index), four.Palette().size());
            EXPECT_EQ(four.Pixel(x, y), four.Palette()[index]);
        }

    // Widening a palette keeps the colours at their indices and pads with black.
    TBitmap wide = mono;
    ConvertPixelFormat(wide, pf8bit);
    ASSERT_EQ(wide.Palette().size(), 256u);
    EXPECT_EQ(wide.Palette()[0], mono.Palette()[0]);
    EXPECT_EQ(wide.Palette()[1], mono.Palette()[1]);
    EXPECT_EQ(wide.Palette()[200], clBlack);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_EQ(wide.PixelIndex(x, y), mono.PixelIndex(x, y));

    // Widening to 32 bits makes each pixel opaque (alpha 255) and keeps its colour, for example
    // (40, 80, 128) at (5, 5).
    TBitmap full = gradient;
    ConvertPixelFormat(full, pf32bit);
    EXPECT_EQ(full.PixelFormat(), pf32bit);
    EXPECT_EQ(full.PixelAlpha(5, 5), 255);
    EXPECT_EQ(full.Pixel(5, 5), gradient.Pixel(5, 5));
}

TEST_F(ImageKinds, PaletteAndMaskHelpers)
{
    TBitmap bitmap(4, 2, pf8bit);
    // The bitmap has 8 bits but only three palette entries; all pixels except the two set below
    // use the first entry.
    SetBitmapPalette(bitmap, {RGBColor(0x10, 0x80, 0xF0), clWhite, clBlack});
    ASSERT_EQ(bitmap.Palette().size(), 3u);
    EXPECT_EQ(bitmap.Palette()[0], RGBColor(0x10, 0x80, 0xF0));
    bitmap.SetPixelIndex(1, 0, 1);
    bitmap.SetPixelIndex(3, 1, 1);
    // The mask is 1-bit, with 1 exactly where a pixel's colour equals clWhite, that is, at (1, 0)
    // and (3, 1).
    const TBitmap mask = CreateColorMask(bitmap, clWhite);
    EXPECT_EQ(mask.PixelFormat(), pf1bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(mask.PixelIndex(x, y), (x == 1 && y == 0) || (x == 3 && y == 1)) << x << y;
    TColorArray colors;
    EXPECT_TRUE(PaletteToColors(bitmap, colors));
    EXPECT_EQ(colors.size(), 3u);
    // A bitmap with no palette yields false.
    EXPECT_FALSE(PaletteToColors(TBitmap(2, 2, pf24bit), colors));
    // A table of 257 colours exceeds an 8-bit palette and fails an assertion.
    EXPECT_THROW(ColorsToPalette(TColorArray(257)), EAssertionFailed);
    TBitmap notAlpha(2, 2, pf24bit);
    EXPECT_THROW(SetBitmapAlpha(notAlpha, 0), EAssertionFailed);
}

namespace {
// The offset of the first segment with Marker in a JPEG, walked by the segments' lengths; -1 when none.
int SegmentAt(const QByteArray& Jpeg, int Marker)
{
    // Starts past the start-of-image marker; each segment is FF, a marker and a big-endian length
    // that counts the length bytes. A JFIF segment of length 16 at 2 puts the next one at 20. The
    // marker byte's FF is not checked.
    for (int at = 2; at + 4 <= Jpeg.size();) {
        if (uint8_t(Jpeg[at + 1]) == Marker) return at;
        at += 2 + (uint8_t(Jpeg[at + 2]) << 8 | uint8_t(Jpeg[at + 3]));
    }
    return -1;
}

QByteArray Segment(int Marker, const QByteArray& Body)
{
    // The length covers the body and the two length bytes: "made here" (9 bytes) gives 00 0B.
    QByteArray segment = Hex("ff") + char(Marker);
    segment.append(char((Body.size() + 2) >> 8)), segment.append(char((Body.size() + 2) & 0xFF));
    return segment + Body;
}
} // namespace

// Every JPEG that starts with its start of image is taken, whatever segments come before its frame,
// as the decoder takes it; data that only starts so, or holds a frame the decoder refuses, is not.
TEST_F(ImageKinds, JpegIsKnownByItsSegmentsUpToTheFrame)
{
    // A real JPEG from Qt's writer supplies segments that its decoder accepts.
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(qRgb(0x20, 0x90, 0xE0));
    QByteArray jfif;
    {
        QBuffer buffer(&jfif);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPEG", 90));
    }
    ASSERT_EQ(SegmentAt(jfif, 0xE0), 2) << "the writer starts with JFIF";
    // The offset just past the JFIF segment: its start 2, then 2 marker bytes, then its length.
    const int app0 = 2 + 2 + (uint8_t(jfif[4]) << 8 | uint8_t(jfif[5]));
    const QByteArray body = jfif.mid(app0); // from the first segment after JFIF's
    const QByteArray soi = Hex("ffd8");
    const QByteArray adobe = Segment(0xEE, QByteArray("Adobe") + Hex("0064000000000001"));
    // Without JFIF's signature, which alone takes the data.
    const auto withFrame = [&](int Marker, int Precision) {
        QByteArray changed = soi + body;
        const int sof = SegmentAt(changed, 0xC0);
        changed[sof + 1] = char(Marker);
        changed[sof + 4] = char(Precision);
        return changed;
    };
    const int sof = SegmentAt(jfif, 0xC0);
    ASSERT_GT(sof, 0);
    const struct {
        const char* Name;
        QByteArray Data;
        bool Taken;
    } cases[] = {
        {"JFIF", jfif, true},
        {"tables first", soi + body, true},
        {"Adobe first", soi + adobe + body, true},
        {"comment first", soi + Segment(0xFE, "made here") + body, true},
        {"fill bytes between segments", soi + Hex("ffff") + body, true},
        {"Exif first", soi + Segment(0xE1, QByteArray("Exif\0\0", 6) + QByteArray(300, 'x')) + body, true},
        {"lossless frame", withFrame(0xC3, 8), false},
        {"hierarchical frame", withFrame(0xC5, 8), false},
        {"12-bit samples", withFrame(0xC0, 12), false},
        {"cut before the frame", QByteArray(soi + body).left(sof - app0 + 2 + 6), false},
        {"segment past the end", soi + Hex("ffdb7fff") + QByteArray(40, '\0'), false},
        {"scan before any frame", soi + Segment(0xDA, Hex("010100")) + body, false},
        {"no marker after the start", soi + Hex("00112233") + body, false},
        {"start of image only", soi, false},
        {"PNG", Hex("89504e470d0a1a0a0000000d49484452"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytesStream stream(c.Data);
        // Handles is probed from position 1 and must leave the stream there.
        stream.SetPosition(1);
        EXPECT_EQ(TJPEGResourceItem::Handles(Ord(RT_RCDATA), Ord(1), &stream), c.Taken);
        EXPECT_EQ(stream.Position(), 1);
        stream.SetPosition(0);
        const TImageFormat* format = ImageFormats().Find(&stream);
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(format && QByteArray(format->GraphicClass()->ClassName()) == "TJPEGImage", c.Taken);
        // What is taken, the decoder reads.
        if (c.Taken) {
            // The scaled read returns the requested size, 24 x 16, half of the 48 x 32 picture.
            EXPECT_EQ(ReadJpegScaled(c.Data, QSize(24, 16)).size(), QSize(24, 16));
        }
    }
}

TEST_F(ImageKinds, JpegKindTakesJfifAndExifData)
{
    const QByteArray jfif = Hex("ffd8ffe00010") + QByteArray("JFIF", 5) + QByteArray(20, '\0');
    // Its quantization segment claims 0x43 bytes, but only 20 follow, so the data is refused.
    const QByteArray other = Hex("ffd8ffdb0043") + QByteArray(20, '\0');
    TBytesStream a(jfif), b(other);
    EXPECT_TRUE(TJPEGResourceItem::Handles(Ord(RT_RCDATA), Ord(1), &a));
    EXPECT_FALSE(TJPEGResourceItem::Handles(Ord(RT_RCDATA), Ord(1), &b));
    // The extension test ignores case: ".JPEG" is taken and ".png" is not.
    EXPECT_TRUE(TJPEGResourceItem::HandlesFile(QStringLiteral("photo.JPEG"), nullptr));
    EXPECT_FALSE(TJPEGResourceItem::HandlesFile(QStringLiteral("photo.png"), nullptr));
}
