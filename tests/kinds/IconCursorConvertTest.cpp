/*
 * Tests for icon and cursor items converting to and from bitmaps, pictures and other sizes and
 * depths. MakeImage builds an image whose pixel kinds follow KindAt, Encode writes it with
 * TIconBMPEncoder, and LoadItem feeds the bytes to an item, with a four-byte hot spot in front for
 * cursors. After each conversion, Stored decodes the item's bytes again with a separate decoder
 * and compares them pixel by pixel, so a test checks what the item stores, not what it remembers.
 * TDisplayColors captures the process-wide display colours when constructed and puts them back
 * when destroyed.
 */
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemIconCursor.h"

#include "platform/ByteBuilder.h"
#include "platform/Icon.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace icon_cursor_convert_test {

// What a test image holds at each pixel: (x + 2y) mod 5 is 0 for transparent pixels and 1 for
// screen-inverting ones (where the image has them); the others show a colour.
enum TKind { kOpaque, kTransparent, kInverting };

TKind KindAt(int x, int y, bool Inverting)
{
    // Example: (0, 0) gives 0, transparent; (1, 0) gives 1, inverting when asked; (2, 0) gives 2,
    // opaque; (1, 2) gives 5 mod 5 = 0, transparent.
    const int k = (x + 2 * y) % 5;
    if (k == 0) return kTransparent;
    if (k == 1 && Inverting) return kInverting;
    return kOpaque;
}

// Black and white first, then colours whose channels all differ, so that a swap of red and blue shows.
TColorArray TestPalette(int Count)
{
    TColorArray palette{clBlack, clWhite};
    // Example for i = 2: red 0x12, green 0x80 + 74 = 0xCA, blue 0xEF.
    for (int i = 2; i < Count; ++i) palette.push_back(RGBColor(0x10 + i, 0x80 + (i * 37) % 100, 0xF0 - i / 2));
    return palette;
}

// Skips entries 0 and 1, black and white, which transparent and inverting pixels use, so an opaque
// pixel never shares their index. Count must be above 2; 1-bit images never call this. Example: x
// = 3, y = 1 at 16 colours gives 2 + 10 mod 14 = 12.
int OpaqueIndex(int x, int y, int Count) { return 2 + (3 * x + y) % (Count - 2); }

TColor OpaqueColor24(int x, int y) { return RGBColor(0x10 + x, 0x80 + y, 0xF0 - x); }

// A checkerboard of full and half alpha, so that both partial and full transparency are kept.
int OpaqueAlpha(int x, int y) { return (x + y) % 2 ? 255 : 128; }

TColor OpaqueColorAt(int Depth, int x, int y)
{
    // At 1 bit an opaque pixel alternates white and black. This matches the XOR half MakeImage
    // writes.
    if (Depth == 1) return (x + y) % 2 ? clWhite : clBlack;
    if (Depth <= 8) return TestPalette(1 << Depth)[size_t(OpaqueIndex(x, y, 1 << Depth))];
    return OpaqueColor24(x, y);
}

// An image in the layout the items store: the colour image (none at 1 bit) and the AND mask (at 1 bit
// twice the height, the image below).
struct TTestImage {
    std::unique_ptr<TBitmap> Color;
    std::unique_ptr<TBitmap> Mask;
};

TTestImage MakeImage(int Depth, int Width, int Height, bool Inverting)
{
    TTestImage image;
    if (Depth == 1) {
        // In the upper half, the AND bit is 0 for opaque pixels and 1 otherwise. In the lower
        // half, the XOR bit is the checkerboard colour for opaque pixels, 1 (white) for inverting
        // ones and 0 (black) for transparent ones.
        image.Mask = std::make_unique<TBitmap>(Width, 2 * Height, pf1bit);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const TKind kind = KindAt(x, y, Inverting);
                image.Mask->SetPixelIndex(x, y, kind == kOpaque ? 0 : 1);
                image.Mask->SetPixelIndex(x, Height + y, kind == kOpaque ? (x + y) % 2 : kind == kInverting);
            }
        return image;
    }
    image.Color = std::make_unique<TBitmap>(Width, Height, ColorDepthToPixelFormat(Depth));
    image.Mask = std::make_unique<TBitmap>(Width, Height, pf1bit);
    if (Depth <= 8) image.Color->SetPalette(TestPalette(1 << Depth));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const TKind kind = KindAt(x, y, Inverting);
            image.Mask->SetPixelIndex(x, y, kind == kOpaque ? 0 : 1);
            if (Depth <= 8)
                image.Color->SetPixelIndex(x, y, kind == kOpaque ? OpaqueIndex(x, y, 1 << Depth) : kind == kInverting);
            else if (Depth == 24)
                image.Color->SetPixel(x, y, kind == kOpaque ? OpaqueColor24(x, y) : kind == kInverting ? clWhite : clBlack);
            else // alpha decides; white under transparent pixels would invert the screen below 32 bits
                image.Color->SetPixel(x, y, kind == kOpaque ? OpaqueColor24(x, y) : clWhite);
            if (Depth == 32) image.Color->SetPixelAlpha(x, y, kind == kOpaque ? OpaqueAlpha(x, y) : 0);
        }
    // Without afDefined the alpha written above would not count as alpha.
    if (Depth == 32) image.Color->SetAlphaFormat(afDefined);
    return image;
}

QByteArray Encode(const TTestImage& Image)
{
    TIconBMPEncoder encoder;
    TMemoryStream stream;
    // The stream is read back from its start so the whole encoded image is returned.
    encoder.Encode(stream, Image.Color.get(), Image.Mask.get());
    stream.SetPosition(0);
    return stream.ReadBytes(stream.Size());
}

std::unique_ptr<TCustomIconCursorResourceItem> LoadItem(bool Cursor, const QByteArray& Image, QPoint Hotspot = {})
{
    std::unique_ptr<TCustomIconCursorResourceItem> item;
    QByteArray data;
    if (Cursor) {
        item = std::make_unique<TCursorResourceItem>(TResourceIdent::FromOrdinal(1));
        // A cursor's data starts with two 16-bit hot spot values, before the image.
        Add16(data, uint32_t(Hotspot.x()));
        Add16(data, uint32_t(Hotspot.y()));
    } else {
        item = std::make_unique<TIconResourceItem>(TResourceIdent::FromOrdinal(1));
    }
    data.append(Image);
    TBytesStream stream(data);
    item->LoadFromStream(stream, stream.Size());
    return item;
}

std::unique_ptr<TCustomIconCursorResourceItem> LoadItem(bool Cursor, int Depth, int Width, int Height, bool Inverting)
{
    return LoadItem(Cursor, Encode(MakeImage(Depth, Width, Height, Inverting)));
}

// One stored pixel: its AND bit, its XOR colour and, at 32 bits, its alpha (-1 below).
struct TStoredPixel {
    bool And = false;
    TColor Xor;
    int Alpha = -1;
    // The defaulted comparison lets ASSERT_EQ compare whole pixels, and PrintTo below prints them
    // when they differ.
    bool operator==(const TStoredPixel&) const = default;
};

void PrintTo(const TStoredPixel& p, std::ostream* os)
{
    *os << "{and " << p.And << ", xor 0x" << std::hex << p.Xor.Value << std::dec << ", alpha " << p.Alpha << "}";
}

struct TStoredImage {
    int Width = 0;
    int Height = 0;
    int Depth = 0;
    std::vector<TStoredPixel> Pixels;
};

TStoredImage Stored(const TBitmap* Color, const TBitmap& Mask)
{
    TStoredImage image;
    image.Width = Mask.Width();
    // Without a colour bitmap the mask holds AND above and XOR below: an 8×8 mask is a 8×4 image
    // whose XOR for (x, y) is at (x, 4 + y).
    image.Height = Color ? Mask.Height() : Mask.Height() / 2;
    image.Depth = Color ? Color->BitCount() : 1;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            TStoredPixel p;
            p.And = Mask.PixelIndex(x, y) != 0;
            p.Xor = Color ? Color->Pixel(x, y) : Mask.Pixel(x, image.Height + y);
            if (Color && Color->PixelFormat() == pf32bit) p.Alpha = Color->PixelAlpha(x, y);
            image.Pixels.push_back(p);
        }
    return image;
}

TStoredImage Stored(const TTestImage& Image) { return Stored(Image.Color.get(), *Image.Mask); }

// What the item's bytes hold, decoded on their own.
TStoredImage Stored(TCustomIconCursorResourceItem& Item)
{
    TBytesStream stream(Item.ResourceData());
    // Skips the four hot spot bytes so the decoder starts at the image.
    if (Item.HasHotSpot()) stream.SetPosition(4);
    TIconBMPEncoder decoder;
    std::unique_ptr<TBitmap> color, mask;
    decoder.Decode(stream, color, mask, 0);
    return Stored(color.get(), *mask);
}

void ExpectSameImage(const TStoredImage& Actual, const TStoredImage& Expected)
{
    // Width and height are asserted first so the pixel loop cannot index past either vector. A
    // differing depth is still reported, but the pixels are compared anyway.
    ASSERT_EQ(Actual.Width, Expected.Width);
    ASSERT_EQ(Actual.Height, Expected.Height);
    EXPECT_EQ(Actual.Depth, Expected.Depth);
    for (size_t i = 0; i < Expected.Pixels.size(); ++i)
        ASSERT_EQ(Actual.Pixels[i], Expected.Pixels[i]) << "pixel " << i % Expected.Width << ", " << i / Expected.Width;
}

bool MaskBit(const TBitmap& Mask, int x, int y) { return Mask.PixelIndex(x, y) != 0; }

// The display colours are process-wide: a test that changes one puts it back however it ends.
class TDisplayColors {
public:
    ~TDisplayColors()
    {
        TCustomIconCursorResourceItem::SetTransparentDisplayColor(FTransparent);
        TCustomIconCursorResourceItem::SetInverseDisplayColor(FInverse);
    }

private:
    // Captured at construction, so the destructor restores the colours that were set before the
    // test, even when an assertion ends the test early.
    TColor FTransparent = TCustomIconCursorResourceItem::TransparentDisplayColor();
    TColor FInverse = TCustomIconCursorResourceItem::InverseDisplayColor();
};

// --- faces ----------------------------------------------------------------------------------------

TEST(IconCursorConvert, BitmapsOutAndBackKeepEveryPixel)
{
    struct TCase {
        bool Cursor;
        int Depth;
        bool Inverting;
    };
    // Icons have no inverse mask: their test images have no inverting pixels. A 32-bit image shows
    // through alpha alone.
    const TCase cases[] = {
        {false, 1, false}, {false, 4, false}, {false, 8, false}, {false, 24, false}, {false, 32, false},
        {true, 1, true},   {true, 4, true},   {true, 8, true},   {true, 24, true},   {true, 32, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Cursor ? "cursor" : "icon") << " at " << c.Depth << " bits");
        // For each depth, an 11×7 image goes out through GetBitmaps, then back through SetBitmaps
        // into an unrelated 3×3 4-bit item, and must come back with every pixel of the source.
        const TTestImage source = MakeImage(c.Depth, 11, 7, c.Inverting);
        auto item = LoadItem(c.Cursor, Encode(source));
        std::unique_ptr<TBitmap> bitmap, mask, inverse;
        item->GetBitmaps(bitmap, mask, inverse);
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(bitmap->Width(), 11);
        ASSERT_EQ(bitmap->Height(), 7);
        EXPECT_EQ(bitmap->BitCount(), c.Depth);
        if (c.Depth == 32) {
            // At 32 bits the alpha carries the transparency, so no masks are returned.
            EXPECT_FALSE(mask);
            EXPECT_FALSE(inverse);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 11; ++x)
                    if (KindAt(x, y, false) == kOpaque) {
                        ASSERT_EQ(bitmap->Pixel(x, y), OpaqueColor24(x, y));
                        ASSERT_EQ(bitmap->PixelAlpha(x, y), OpaqueAlpha(x, y));
                    } else {
                        ASSERT_EQ(bitmap->PixelAlpha(x, y), 0);
                    }
        } else {
            ASSERT_TRUE(mask);
            EXPECT_EQ(inverse != nullptr, c.Cursor);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 11; ++x) {
                    const TKind kind = KindAt(x, y, c.Inverting);
                    // The returned mask is set where the pixel shows, the reverse of the stored
                    // AND bit. The inverse mask, given only for cursors, is set on inverting
                    // pixels.
                    ASSERT_EQ(MaskBit(*mask, x, y), kind != kTransparent) << x << ", " << y;
                    if (inverse) {
                        ASSERT_EQ(MaskBit(*inverse, x, y), kind == kInverting) << x << ", " << y;
                    }
                }
            if (c.Depth > 1 && c.Depth <= 8) {
                EXPECT_EQ(bitmap->Palette(), TestPalette(1 << c.Depth));
            }
            if (c.Depth == 24) {
                EXPECT_EQ(bitmap->Pixel(3, 0), OpaqueColor24(3, 0));
            }
        }

        auto target = LoadItem(c.Cursor, Encode(MakeImage(4, 3, 3, false)));
        // The target's size and depth follow the bitmap it is given, not its own earlier 3×3 4-bit
        // image.
        target->SetBitmaps(*bitmap, mask.get(), inverse.get());
        EXPECT_EQ(target->Width(), 11);
        EXPECT_EQ(target->ColorDepth(), c.Depth);
        ExpectSameImage(Stored(*target), Stored(source));
    }
}

TEST(IconCursorConvert, OneInvertingPixelOfAMonochromeCursor)
{
    TTestImage image;
    // An 8×8 mask is an 8×4 image, so row 4 + y holds the XOR bit of row y.
    image.Mask = std::make_unique<TBitmap>(8, 8, pf1bit); // AND on top, XOR below; all black and opaque
    image.Mask->SetPixelIndex(2, 1, 1);
    image.Mask->SetPixelIndex(2, 4 + 1, 1); // AND 1 and white: inverting
    image.Mask->SetPixelIndex(3, 4 + 2, 1); // a white pixel that shows
    image.Mask->SetPixelIndex(0, 3, 1);     // AND 1 and black: transparent
    auto item = LoadItem(true, Encode(image), QPoint(1, 2));

    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    item->GetBitmaps(bitmap, mask, inverse);
    ASSERT_TRUE(bitmap && mask && inverse);
    EXPECT_EQ(bitmap->PixelFormat(), pf1bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inverting = x == 2 && y == 1;
            // The face shows index 1 both for the inverting pixel and for the white one; only the
            // inverse mask tells them apart.
            EXPECT_EQ(bitmap->PixelIndex(x, y), int(inverting || (x == 3 && y == 2))) << x << ", " << y;
            EXPECT_EQ(MaskBit(*mask, x, y), !(x == 0 && y == 3)) << x << ", " << y;
            EXPECT_EQ(MaskBit(*inverse, x, y), inverting) << x << ", " << y;
        }

    item->SetBitmaps(*bitmap, mask.get(), inverse.get());
    ExpectSameImage(Stored(*item), Stored(image));
    QPoint hotspot;
    // SetBitmaps replaces the image but keeps the hot spot loaded at (1, 2).
    static_cast<TCursorResourceItem&>(*item).GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(1, 2));
}

TEST(IconCursorConvert, IconsTakeNoInverseMaskAndTrueColourTakesTheMaskFromAlpha)
{
    // An icon cannot hold inverting pixels from the face: the inverse mask is ignored and the pixel
    // shows its colour.
    auto icon = LoadItem(false, 24, 4, 4, false);
    TBitmap picture(4, 4, pf24bit);
    picture.Fill(RGBColor(0x10, 0x80, 0xF0));
    TBitmap mask(4, 4, pf1bit), inverse(4, 4, pf1bit);
    mask.Fill(clWhite);
    inverse.SetPixelIndex(1, 1, 1);
    // The white-filled mask shows every pixel. Pixel 5 is (1, 1); its inverse bit is ignored, so
    // it is stored with AND 0 and its colour, and at 24 bits it has no alpha.
    icon->SetBitmaps(picture, &mask, &inverse);
    const TStoredImage stored = Stored(*icon);
    EXPECT_EQ(stored.Pixels[5], (TStoredPixel{false, RGBColor(0x10, 0x80, 0xF0), -1}));

    // 32 bits without a mask: alpha 0 is transparent.
    TBitmap argb(3, 2, pf32bit);
    argb.Fill(RGBColor(0x10, 0x80, 0xF0));
    SetBitmapAlpha(argb, 200);
    argb.SetPixelAlpha(2, 1, 0);
    argb.SetAlphaFormat(afDefined);
    // With no masks, pixel (2, 1), index 5, with alpha 0 becomes AND 1, and pixel 0 keeps alpha
    // 200 with AND 0.
    icon->SetBitmaps(argb, nullptr, nullptr);
    EXPECT_EQ(icon->ColorDepth(), 32);
    EXPECT_EQ(icon->GetTransparencyMethod(), rtmAlpha);
    const TStoredImage alpha = Stored(*icon);
    EXPECT_EQ(alpha.Pixels[0], (TStoredPixel{false, RGBColor(0x10, 0x80, 0xF0), 200}));
    EXPECT_EQ(alpha.Pixels[5], (TStoredPixel{true, RGBColor(0x10, 0x80, 0xF0), 0}));
}

TEST(IconCursorConvert, OlderTrueColourIconsShowThroughTheirMask)
{
    // Every alpha byte 0: the AND mask decides what shows, for the face as for pictures.
    TTestImage image = MakeImage(32, 5, 5, false);
    SetBitmapAlpha(*image.Color, 0);
    auto item = LoadItem(false, Encode(image));
    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    item->GetBitmaps(bitmap, mask, inverse);
    ASSERT_TRUE(bitmap);
    // (1, 0) is opaque and gets alpha 255 from its AND bit; (0, 0) is transparent and gets 0. Both
    // the face and AssignTo follow this.
    EXPECT_EQ(bitmap->PixelAlpha(1, 0), 255);
    EXPECT_EQ(bitmap->PixelAlpha(0, 0), 0);
    TBitmap picture;
    item->AssignTo(picture);
    EXPECT_EQ(picture.PixelFormat(), pf32bit);
    EXPECT_EQ(picture.PixelAlpha(1, 0), 255);
    EXPECT_EQ(picture.PixelAlpha(0, 0), 0);
}

TEST(IconCursorConvert, WithoutImageTheFaceGivesAnEmptyBitmap)
{
    TIconResourceItem item(TResourceIdent::FromOrdinal(1));
    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    item.GetBitmaps(bitmap, mask, inverse);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_FALSE(mask);
    EXPECT_FALSE(inverse);
}

// --- pictures -------------------------------------------------------------------------------------

TEST(IconCursorConvert, BitmapPictureUsesTheDisplayColoursBothWays)
{
    // A 4-bit icon with inverting pixels, as its bytes may hold them, goes out to a 24-bit picture
    // keyed on the transparent display colour.
    const TTestImage source = MakeImage(4, 9, 6, true);
    auto item = LoadItem(false, Encode(source));
    TBitmap picture;
    item->AssignTo(picture);
    EXPECT_EQ(picture.PixelFormat(), pf24bit);
    EXPECT_TRUE(picture.Transparent());
    EXPECT_EQ(picture.TransparentMode(), tmFixed);
    EXPECT_EQ(picture.TransparentColor(), TColor(0x00FFD2D2));
    const TColorArray palette = TestPalette(16);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            const TKind kind = KindAt(x, y, true);
            // Transparent pixels show the transparent display colour and inverting ones the
            // inverse display colour; opaque pixels keep their palette colour.
            const TColor expected = kind == kTransparent ? TColor(0x00FFD2D2)
                                    : kind == kInverting ? TColor(0x00D2FFD2)
                                                         : palette[size_t(OpaqueIndex(x, y, 16))];
            ASSERT_EQ(picture.Pixel(x, y), expected) << x << ", " << y;
        }

    // Back: 24 bits, the same transparent and inverting pixels.
    auto back = LoadItem(false, Encode(MakeImage(4, 3, 3, false)));
    // Reading the picture back turns those two colours into transparent and inverting pixels
    // again, so only the depth differs from the source.
    back->Assign(picture);
    EXPECT_EQ(back->ColorDepth(), 24);
    TStoredImage expected = Stored(source);
    expected.Depth = 24;
    ExpectSameImage(Stored(*back), expected);
}

TEST(IconCursorConvert, BitmapPictureKeepsItsOwnFixedTransparentColour)
{
    auto item = LoadItem(true, 1, 5, 5, true);
    TBitmap picture;
    picture.SetTransparentColor(RGBColor(0x10, 0x80, 0xF0));
    item->AssignTo(picture);
    EXPECT_EQ(picture.TransparentColor(), RGBColor(0x10, 0x80, 0xF0));
    // The picture's own transparent colour replaces the default for transparent pixels, while
    // inverting pixels still take the default inverse colour.
    EXPECT_EQ(picture.Pixel(0, 0), RGBColor(0x10, 0x80, 0xF0)); // transparent
    EXPECT_EQ(picture.Pixel(1, 0), TColor(0x00D2FFD2));         // inverting

    // Into a cursor whose bytes were never read: its hot spot stays.
    auto back = LoadItem(true, Encode(MakeImage(4, 2, 2, false)), QPoint(5, 7));
    // The picture's own transparent colour is recognised on the way back too: the stored pixels
    // match the 1-bit source, at 24 bits.
    back->Assign(picture);
    TStoredImage expected = Stored(MakeImage(1, 5, 5, true));
    expected.Depth = 24;
    ExpectSameImage(Stored(*back), expected);
    QPoint hotspot;
    static_cast<TCursorResourceItem&>(*back).GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(5, 7));
}

TEST(IconCursorConvert, TrueColourBitmapPictureKeepsAlpha)
{
    const TTestImage source = MakeImage(32, 6, 4, false);
    auto item = LoadItem(false, Encode(source));
    TBitmap picture;
    item->AssignTo(picture);
    // At 32 bits the picture carries alpha instead of a key colour, so it is not marked
    // transparent.
    EXPECT_EQ(picture.PixelFormat(), pf32bit);
    EXPECT_FALSE(picture.Transparent());
    EXPECT_EQ(picture.Pixel(2, 0), OpaqueColor24(2, 0));
    EXPECT_EQ(picture.PixelAlpha(2, 0), OpaqueAlpha(2, 0));
    EXPECT_EQ(picture.PixelAlpha(0, 0), 0);

    auto back = LoadItem(true, 4, 2, 2, false);
    // Assigning it to a 4-bit cursor stores it at 32 bits with the source's alpha and AND bits.
    back->Assign(picture);
    ExpectSameImage(Stored(*back), Stored(source));
}

TEST(IconCursorConvert, UnreadableBytesCanBeReplaced)
{
    QByteArray broken;
    Add16(broken, 3);
    Add16(broken, 4);
    // A hot spot of (3, 4) followed by bytes that do not decode as an image.
    broken.append("not an image at all, not even a header");
    TCursorResourceItem item(TResourceIdent::FromOrdinal(1));
    TBytesStream stream(broken);
    item.LoadFromStream(stream, stream.Size());
    TBitmap picture(2, 2, pf24bit);
    picture.Fill(RGBColor(0x10, 0x80, 0xF0));
    // Assign replaces the unreadable image but keeps the hot spot. Pixel 3 is (1, 1) of the 2×2
    // picture.
    item.Assign(picture);
    const TStoredImage stored = Stored(item);
    EXPECT_EQ(stored.Pixels[3], (TStoredPixel{false, RGBColor(0x10, 0x80, 0xF0), -1}));
    QPoint hotspot;
    item.GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(3, 4));
}

TEST(IconCursorConvert, MaskedColouredPixelsShowAsOnTheScreen)
{
    // AND 1 with a colour other than black or white: the background XOR the colour.
    TTestImage image = MakeImage(24, 2, 1, false);
    image.Mask->SetPixelIndex(1, 0, 1);
    image.Color->SetPixel(1, 0, RGBColor(0x10, 0x80, 0xF0));
    auto item = LoadItem(false, Encode(image));
    TBitmap picture;
    item->AssignTo(picture);
    // With AND 1 and a colour, the pixel shows as the transparent display colour XOR that colour,
    // as the screen would.
    EXPECT_EQ(picture.Pixel(1, 0), TColor(0x00FFD2D2 ^ RGBColor(0x10, 0x80, 0xF0).Value));
}

TEST(IconCursorConvert, OpaqueBitmapPictureHasNoKeyedPixels)
{
    // 32 bits whose fourth byte counts for nothing: opaque.
    TBitmap argb(2, 1, pf32bit);
    argb.Fill(RGBColor(0x10, 0x80, 0xF0));
    // The alpha format is never set to afDefined, so alpha 7 is ignored and the pixel is stored
    // opaque with alpha 255.
    SetBitmapAlpha(argb, 7);
    auto opaque = LoadItem(false, 4, 2, 2, false);
    opaque->Assign(argb);
    EXPECT_EQ(Stored(*opaque).Pixels[1], (TStoredPixel{false, RGBColor(0x10, 0x80, 0xF0), 255}));

    // A picture that is not transparent keeps every pixel, also those of the display colours.
    TBitmap picture(2, 1, pf24bit);
    picture.SetPixel(0, 0, TColor(0x00FFD2D2));
    picture.SetPixel(1, 0, TColor(0x00D2FFD2));
    auto item = LoadItem(false, 4, 2, 2, false);
    // This picture is not marked transparent, so the two display colours stay plain colours with
    // AND 0.
    item->Assign(picture);
    const TStoredImage stored = Stored(*item);
    EXPECT_EQ(stored.Pixels[0], (TStoredPixel{false, TColor(0x00FFD2D2), -1}));
    EXPECT_EQ(stored.Pixels[1], (TStoredPixel{false, TColor(0x00D2FFD2), -1}));
}

TEST(IconCursorConvert, OneInverseDisplayColourServesBothDirections)
{
    // The restore object must outlive every change below, since the colours are shared by the
    // whole process.
    TDisplayColors restore;
    // Changing only the transparent colour leaves the inverse colour as it is...
    TCustomIconCursorResourceItem::SetTransparentDisplayColor(RGBColor(0x20, 0x40, 0x60));
    // ...and the inverse colour set on its own is what both directions use.
    TCustomIconCursorResourceItem::SetInverseDisplayColor(RGBColor(0x10, 0x80, 0xF0));
    const TTestImage source = MakeImage(4, 7, 3, true);
    auto item = LoadItem(true, Encode(source));
    TBitmap picture;
    item->AssignTo(picture);
    EXPECT_EQ(picture.TransparentColor(), RGBColor(0x20, 0x40, 0x60));
    EXPECT_EQ(picture.Pixel(0, 0), RGBColor(0x20, 0x40, 0x60));
    EXPECT_EQ(picture.Pixel(1, 0), RGBColor(0x10, 0x80, 0xF0));

    auto back = LoadItem(true, 4, 2, 2, false);
    // Going back, the custom transparent colour and the custom inverse colour give the source's
    // transparent and inverting pixels.
    back->Assign(picture);
    TStoredImage expected = Stored(source);
    expected.Depth = 24;
    ExpectSameImage(Stored(*back), expected);
}

TEST(IconCursorConvert, IconPictureBringsPixelsAndHotspot)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgba(0x10 + x, 0x80, 0xF0 - y, x == 0 ? 0 : 0x40 * y + 0x3F));
    TIcon icon;
    icon.SetImage(image, false, QPoint(4, 2));

    for (bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "cursor" : "icon");
        auto item = LoadItem(cursor, 4, 2, 2, false);
        item->Assign(icon);
        EXPECT_EQ(item->ColorDepth(), 32);
        EXPECT_EQ(item->Width(), 5);
        const TStoredImage stored = Stored(*item);
        EXPECT_EQ(stored.Pixels[0].And, true);
        EXPECT_EQ(stored.Pixels[0].Alpha, 0);
        // Pixel 8 is (3, 1): red 0x10 + 3 = 0x13, blue 0xF0 − 1 = 0xEF, alpha 0x7F, with AND 0
        // because alpha is not 0.
        EXPECT_EQ(stored.Pixels[5 + 3], (TStoredPixel{false, RGBColor(0x13, 0x80, 0xEF), 0x7F}));
        if (cursor) {
            QPoint hotspot;
            static_cast<TCursorResourceItem&>(*item).GetHotspot(hotspot);
            // For a cursor the icon's hot spot (4, 2) replaces the one the item was loaded with.
            EXPECT_EQ(hotspot, QPoint(4, 2));
        }

        TIcon shown;
        item->AssignTo(shown);
        EXPECT_EQ(shown.ToQImage().pixel(3, 1), qRgba(0x13, 0x80, 0xEF, 0x7F));
        EXPECT_EQ(qAlpha(shown.ToQImage().pixel(0, 1)), 0);
    }
}

TEST(IconCursorConvert, OtherPicturesAreRefused)
{
    auto item = LoadItem(false, 4, 2, 2, false);
    const QByteArray before = item->ResourceData();
    TPngImage png;
    // A PNG picture is refused in both directions, and the failed Assign leaves the stored bytes
    // as they were.
    EXPECT_THROW(item->Assign(png), EConvertError);
    EXPECT_THROW(item->AssignTo(png), EConvertError);
    EXPECT_EQ(item->ResourceData(), before);
}

// --- size and depth -------------------------------------------------------------------------------

// The colours fit: the image keeps its depth, and the new area is transparent.
TEST(IconCursorConvert, WiderPaletteIconKeepsItsDepthAndTransparency)
{
    const TTestImage source = MakeImage(4, 32, 32, false);
    auto item = LoadItem(false, Encode(source));
    item->SetWidth(48);
    EXPECT_EQ(item->Width(), 48);
    EXPECT_EQ(item->Height(), 32);
    EXPECT_EQ(item->ColorDepth(), 4);
    const TStoredImage before = Stored(source), after = Stored(*item);
    ASSERT_EQ(after.Width, 48);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const TStoredPixel& p = after.Pixels[size_t(y) * 48 + x];
            // The old 32 columns are unchanged; the 16 new ones are AND 1 with black XOR.
            if (x < 32)
                ASSERT_EQ(p, before.Pixels[size_t(y) * 32 + x]) << x << ", " << y;
            else // the new area is transparent
                ASSERT_EQ(p, (TStoredPixel{true, clBlack, -1})) << x << ", " << y;
        }
}

TEST(IconCursorConvert, ResizingTrueColourKeepsAlpha)
{
    const TTestImage source = MakeImage(32, 6, 6, false);
    auto item = LoadItem(true, Encode(source), QPoint(3, 4));
    // The height shrinks from 6 to 4, keeping source rows 0 to 3. The width grows from 6 to 8, and
    // the new columns are transparent through AND 1 and alpha 0.
    item->SetHeight(4);
    item->SetWidth(8);
    EXPECT_EQ(item->ColorDepth(), 32);
    const TStoredImage before = Stored(source), after = Stored(*item);
    ASSERT_EQ(after.Width, 8);
    ASSERT_EQ(after.Height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const TStoredPixel& p = after.Pixels[size_t(y) * 8 + x];
            if (x < 6)
                ASSERT_EQ(p, before.Pixels[size_t(y) * 6 + x]) << x << ", " << y;
            else
                ASSERT_TRUE(p.And && p.Alpha == 0) << x << ", " << y;
        }
    QPoint hotspot;
    static_cast<TCursorResourceItem&>(*item).GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(3, 4));
}

TEST(IconCursorConvert, SizesOutsideTheIconRangeAreRefused)
{
    auto item = LoadItem(false, 4, 16, 16, false);
    const QByteArray before = item->ResourceData();
    struct TCounter : IResourceItemNotification {
        int Changes = 0;
        void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification n) override
        {
            if (n == rnChanged) ++Changes;
        }
    } counter;
    // The counter is declared after the item, so it is destroyed first; it is unsubscribed before
    // that.
    item->Subscribe(&counter);
    for (int size : {0, -1, 257}) {
        SCOPED_TRACE(size);
        try {
            item->SetWidth(size);
            ADD_FAILURE() << "SetWidth accepted";
        } catch (const Exception& e) {
            // A rejected size throws this message and leaves the size, the bytes and the change
            // count as they were.
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid image size"));
        }
        EXPECT_THROW(item->SetHeight(size), Exception);
    }
    EXPECT_EQ(item->Width(), 16);
    EXPECT_EQ(item->Height(), 16);
    EXPECT_EQ(item->ResourceData(), before);
    EXPECT_EQ(counter.Changes, 0);
    // The limits themselves are sizes an icon can have; each change is reported once.
    item->SetWidth(256);
    EXPECT_EQ(counter.Changes, 1);
    item->SetHeight(1);
    EXPECT_EQ(counter.Changes, 2);
    item->Unsubscribe(&counter);
    EXPECT_EQ(item->Width(), 256);
    EXPECT_EQ(item->Height(), 1);
}

TEST(IconCursorConvert, TrueColourFromPaletteImageHasAlphaExactlyWhereTransparent)
{
    const TTestImage source = MakeImage(4, 10, 5, false);
    auto item = LoadItem(false, Encode(source));
    // Widening from 4 to 32 bits gives alpha 0 exactly where the AND bit was set, and alpha 255
    // with the palette colour elsewhere.
    item->SetColorDepth(32);
    EXPECT_EQ(item->ColorDepth(), 32);
    const TColorArray palette = TestPalette(16);
    const TStoredImage stored = Stored(*item);
    ASSERT_EQ(stored.Depth, 32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            const TStoredPixel& p = stored.Pixels[size_t(y) * 10 + x];
            if (KindAt(x, y, false) == kTransparent)
                ASSERT_EQ(p.Alpha, 0) << x << ", " << y;
            else
                ASSERT_EQ(p, (TStoredPixel{false, palette[size_t(OpaqueIndex(x, y, 16))], 255})) << x << ", " << y;
        }
}

TEST(IconCursorConvert, ColourDepthChangesKeepTransparentAndInvertingPixels)
{
    struct TCase {
        int From, To;
    };
    // Down from 32 bits the alpha decides; below 32 the AND mask and the inverting pixels stay.
    const TCase cases[] = {{32, 4}, {32, 1}, {24, 8}, {8, 4}, {4, 1}, {1, 8}, {4, 24}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.To << " bits");
        const bool inverting = c.From != 32;
        auto item = LoadItem(true, c.From, 12, 9, inverting);
        item->SetColorDepth(c.To);
        EXPECT_EQ(item->ColorDepth(), c.To);
        const TStoredImage stored = Stored(*item);
        ASSERT_EQ(stored.Depth, c.To);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                const TStoredPixel& p = stored.Pixels[size_t(y) * 12 + x];
                switch (KindAt(x, y, inverting)) {
                // After any change, transparent pixels store AND 1 with black and inverting ones
                // AND 1 with white.
                case kTransparent: ASSERT_EQ(p, (TStoredPixel{true, clBlack, -1})) << x << ", " << y; break;
                case kInverting: ASSERT_EQ(p, (TStoredPixel{true, clWhite, -1})) << x << ", " << y; break;
                case kOpaque:
                    ASSERT_FALSE(p.And) << x << ", " << y;
                    // Widening keeps every colour, and so does 8 bits for an image of fewer colours.
                    if (c.To >= c.From || c.To == 8) {
                        ASSERT_EQ(p.Xor, OpaqueColorAt(c.From, x, y)) << x << ", " << y;
                    } else if (c.From == 32 && c.To == 4) {
                        // None of the colours is near black: black took an entry, whose pixels moved.
                        ASSERT_NE(p.Xor, clBlack) << x << ", " << y;
                    }
                    break;
                }
            }
    }
}

TEST(IconCursorConvert, ReducedPaletteTakesBlackForTransparentPixels)
{
    // Sixteen colours, none near black, fill the whole table; the transparent pixels hold one of them.
    TColorArray colors;
    // Sixteen colours fill a 4-bit table, leaving no free entry for the black that transparent
    // pixels need.
    for (int i = 0; i < 16; ++i) colors.push_back(RGBColor(0x40 + 12 * i, 0xF0 - 9 * i, 0x80 + (i % 4) * 30));
    TTestImage image;
    image.Color = std::make_unique<TBitmap>(8, 4, pf32bit);
    image.Mask = std::make_unique<TBitmap>(8, 4, pf1bit);
    for (int i = 0; i < 32; ++i) {
        const int x = i % 8, y = i / 8;
        // Pixels 0 to 27 cycle through the colours: colours 0 to 11 appear twice and 12 to 15
        // once. Pixels 28 to 31 are transparent.
        const bool transparent = i >= 28;
        image.Color->SetPixel(x, y, colors[size_t(transparent ? 0 : i % 16)]);
        image.Color->SetPixelAlpha(x, y, transparent ? 0 : 255);
        image.Mask->SetPixelIndex(x, y, transparent);
    }
    image.Color->SetAlphaFormat(afDefined);
    auto item = LoadItem(false, Encode(image));
    item->SetColorDepth(4);
    const TStoredImage stored = Stored(*item);
    ASSERT_EQ(stored.Depth, 4);
    int exact = 0;
    for (int i = 0; i < 32; ++i) {
        const TStoredPixel& p = stored.Pixels[size_t(i)];
        if (i >= 28) {
            ASSERT_EQ(p, (TStoredPixel{true, clBlack, -1})) << i;
            continue;
        }
        ASSERT_FALSE(p.And) << i;
        ASSERT_NE(std::find(colors.begin(), colors.end(), p.Xor), colors.end()) << i;
        exact += p.Xor == colors[size_t(i % 16)];
    }
    // One colour gave its entry to black; its pixels took their nearest other colour.
    EXPECT_GE(exact, 28 - 2);
    EXPECT_LT(exact, 28);
}

TEST(IconCursorConvert, UnsupportedOrSameDepthChangesNothing)
{
    auto item = LoadItem(false, 8, 4, 4, false);
    const QByteArray before = item->ResourceData();
    // 8 is the current depth and the others are not supported; none of these calls changes the
    // depth or the bytes.
    for (int depth : {8, 2, 16, 0, 33}) item->SetColorDepth(depth);
    EXPECT_EQ(item->ColorDepth(), 8);
    EXPECT_EQ(item->ResourceData(), before);
}

} // namespace icon_cursor_convert_test
