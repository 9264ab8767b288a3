/*
 * Tests icon and cursor resource image items: loading raw resource bytes, saving them back,
 * writing and reading single-image file streams, and building group directory entries. Cursor
 * resource data is a four-byte little-endian hotspot followed by the image, while icon data is the
 * image alone. The helpers build DIB or PNG images with a known pattern, prepend hotspot prefixes,
 * feed bytes through a stream and collect saved bytes, and a subscriber counts change
 * notifications. Many checks read DecodeCount and DecodeInfoCount to prove that reading sizes,
 * moving the hotspot or undoing a compression change never decodes the pixels. One test walks the
 * resources of installed Wine modules and skips when they are absent.
 */
#include "kinds/koResourceItemIconCursor.h"
#include "HandPng.h"

#include "platform/Bitmap.h"
#include "platform/Icon.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"
#include "model/OrdinalIdent.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <iostream>
#include <gtest/gtest.h>

namespace icon_cursor_image_test {

// Gives each palette index its own colour, e.g. index 0 is (0x10, 0x80, 0xF0) and index 1 is
// (0x11, 0x7F, 0xEE), so the fill and the diagonal land on indexes 0 and 1.
TColor TestColor(int i) { return RGBColor(0x10 + i, 0x80 - i, 0xF0 - 2 * i); }

// A DIB icon image of the depth: a diagonal of colour 1 on colour 0, the left column transparent.
QByteArray IconImage(int Side, TPixelFormat Format, TIconCompression Compression = icBMP)
{
    TBitmap color(Side, Side, Format);
    // Only palette formats get a palette: 16 entries for 4-bit and 256 for 8-bit, so the encoded
    // header carries that many colours.
    if (Format <= pf8bit) {
        TColorArray palette;
        for (int i = 0; i < (Format == pf4bit ? 16 : 256); ++i) palette.push_back(TestColor(i));
        color.SetPalette(palette);
    }
    color.Fill(TestColor(0));
    for (int i = 0; i < Side; ++i) color.SetPixel(i, i, TestColor(1));
    // In the AND mask black keeps a pixel opaque and white makes it transparent, so only column 0
    // is see-through.
    TBitmap mask(Side, Side, pf1bit);
    mask.SetPalette({clBlack, clWhite});
    mask.Fill(clBlack);
    for (int y = 0; y < Side; ++y) mask.SetPixel(0, y, clWhite);
    // A 32-bit image also carries the transparency as alpha, matching the mask: 0 in column 0, 255
    // elsewhere.
    if (Format == pf32bit)
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) color.SetPixelAlpha(x, y, x == 0 ? 0 : 255);
    TBytesStream out;
    // The encoder picked by the compression writes colour and mask together: a DIB for icBMP, PNG
    // bytes for icPNG.
    CreateIconEncoder(Compression)->Encode(out, &color, &mask);
    return out.Bytes();
}

// Builds the cursor hotspot prefix, x then y as little-endian words, e.g. Prefix(5, 7) is 05 00 07
// 00.
QByteArray Prefix(uint16_t x, uint16_t y)
{
    QByteArray p(4, '\0');
    qToLittleEndian(x, p.data());
    qToLittleEndian(y, p.data() + 2);
    return p;
}

template <class T>
void Load(T& item, const QByteArray& data)
{
    TBytesStream stream(data);
    // The whole buffer is given as the resource size, as a resource table would report it.
    item.LoadFromStream(stream, data.size());
}

QByteArray Saved(TCustomResourceItem& item)
{
    TBytesStream out;
    item.SaveToStream(out);
    return out.Bytes();
}

class TChangeCounter : public IResourceItemNotification {
public:
    // Counts only rnChanged, so other notification kinds do not disturb the counts the tests
    // compare.
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification n) override
    {
        if (n == rnChanged) ++Changes;
    }
    int Changes = 0;
};

TEST(IconCursorImages, CursorHotspotMovesBetweenPrefixAndFileEntry)
{
    const QByteArray image = IconImage(16, pf4bit);
    TCursorResourceItem cursor(Ord(1));
    Load(cursor, Prefix(5, 7) + image);
    QPoint hotspot;
    cursor.GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(5, 7));

    TBytesStream file;
    cursor.SaveToFileStream(file);
    const QByteArray bytes = file.Bytes();
    // The file is a 6-byte header plus one 16-byte entry, so the image starts at offset 22 and the
    // 4-byte prefix is not in it.
    ASSERT_EQ(bytes.size(), 22 + image.size());
    // Offset 2 of the header is the type word, 2 for a cursor; the entry at offset 6 holds the
    // hotspot at +4 and +6 and the image size at +8.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + 2), 2);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + 6 + 4), 5);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + 6 + 6), 7);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bytes.constData() + 6 + 8), uint32_t(image.size()));
    EXPECT_EQ(bytes.mid(22), image);

    TCursorResourceItem back(Ord(2));
    TBytesStream again(bytes);
    back.LoadFromFileStream(again);
    // Reading the file back rebuilds the prefix from the entry's hotspot, giving the original
    // resource bytes.
    EXPECT_EQ(Saved(back), Prefix(5, 7) + image);
}

TEST(IconCursorImages, HotspotChangeAloneIsAChangeThatIsSaved)
{
    TCursorResourceItem cursor(Ord(1));
    const QByteArray image = IconImage(16, pf4bit);
    Load(cursor, Prefix(1, 2) + image);
    TChangeCounter counter;
    cursor.Subscribe(&counter);
    // Moving the hotspot alone must count as one change and reach the saved bytes without touching
    // the image.
    cursor.SetHotspot(QPoint(9, 3));
    EXPECT_EQ(counter.Changes, 1);
    EXPECT_EQ(Saved(cursor), Prefix(9, 3) + image);
    // The pixels were never decoded for it.
    EXPECT_EQ(cursor.DecodeCount(), 0);
    // Setting the same hotspot again is no change, so the count stays at 1.
    cursor.SetHotspot(QPoint(9, 3));
    EXPECT_EQ(counter.Changes, 1);
    cursor.Unsubscribe(&counter);
}

TEST(IconCursorImages, NewImagesAreTransparentFourBitSquares)
{
    TIconResourceItem icon(Ord(1));
    icon.InitializeNewItem();
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
    EXPECT_EQ(icon.ColorDepth(), 4);
    const QByteArray bytes = Saved(icon);
    // A 4-bit DIB of twice the height: header, 16 colours, XOR and AND rows.
    ASSERT_EQ(bytes.size(), 40 + 16 * 4 + 32 * 16 + 32 * 4);
    // Offset 8 is the DIB height, doubled to 64 because the XOR and AND images are stacked.
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 8), 64);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + 14), 4);
    // An all-0xFF AND mask makes every pixel of a new image transparent.
    EXPECT_TRUE(bytes.endsWith(QByteArray(32 * 4, '\xFF')));

    TCursorResourceItem cursor(Ord(1));
    cursor.InitializeNewItem();
    QPoint hotspot;
    cursor.GetHotspot(hotspot);
    // A new cursor puts its hotspot at the centre of the 32x32 square.
    EXPECT_EQ(hotspot, QPoint(16, 16));
    EXPECT_EQ(Saved(cursor).left(4), Prefix(16, 16));
}

TEST(IconCursorImages, ReadingTheSizeDecodesOnlyTheHeader)
{
    TIconResourceItem icon(Ord(1));
    Load(icon, IconImage(24, pf8bit));
    EXPECT_EQ(icon.Width(), 24);
    EXPECT_EQ(icon.ColorDepth(), 8);
    // Width, depth and description come from one header read; no pixels are decoded and no bitmaps
    // are held.
    EXPECT_EQ(icon.DecodeInfoCount(), 1);
    EXPECT_EQ(icon.DecodeCount(), 0);
    EXPECT_FALSE(icon.HasBitmaps());
    EXPECT_EQ(icon.Description(), QStringLiteral("24x24, 256 colors"));
}

TEST(IconCursorImages, CompressionChangeTranscodesOnlyWhenItStays)
{
    const QByteArray bmp = IconImage(16, pf32bit);
    TIconResourceItem icon(Ord(1));
    Load(icon, bmp);
    icon.SetCompression(icPNG);
    // Changing the compression and keeping it transcodes the saved data to PNG bytes.
    EXPECT_TRUE(Saved(icon).startsWith("\x89PNG"));
    EXPECT_EQ(icon.Width(), 16);

    TIconResourceItem back(Ord(2));
    Load(back, bmp);
    back.SetCompression(icPNG);
    back.SetCompression(icBMP);
    // Switching to PNG and straight back restores the original DIB bytes without any decode.
    EXPECT_EQ(Saved(back), bmp);
    EXPECT_EQ(back.DecodeCount(), 0);

    // PNG bytes decoded and written again as a DIB keep size and depth.
    TIconResourceItem png(Ord(3));
    Load(png, IconImage(16, pf32bit, icPNG));
    EXPECT_EQ(png.Compression(), icPNG);
    png.SetCompression(icBMP);
    const QByteArray dib = Saved(png);
    // A DIB begins with its header size, 40, so the PNG was written out again as a DIB.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(dib.constData()), 40u);
    EXPECT_EQ(png.ColorDepth(), 32);
}

TEST(IconCursorImages, GroupEntriesAsCompilersWriteThem)
{
    struct Case {
        int Side;
        TPixelFormat Format;
        uint8_t WidthByte, ColorCount;
        uint16_t BitCount;
    };
    // Each case is side, format, width byte, colour count and bit count: a 256 side is stored as
    // 0, and only images under 8 bits give a nonzero colour count (16 for 4-bit).
    for (const Case& c : {Case{32, pf4bit, 32, 16, 4}, Case{48, pf8bit, 48, 0, 8}, Case{256, pf32bit, 0, 0, 32},
                          Case{16, pf24bit, 16, 0, 24}}) {
        TIconResourceItem icon(Ord(7));
        Load(icon, IconImage(c.Side, c.Format));
        TResourceDirectory entry;
        icon.GetResourceDirectory(entry);
        EXPECT_EQ(entry.IconWidth(), c.WidthByte) << c.Side;
        EXPECT_EQ(entry.IconHeight(), c.WidthByte) << c.Side;
        EXPECT_EQ(entry.IconColorCount(), c.ColorCount) << c.Side;
        EXPECT_EQ(entry.IconPlanes(), 1) << c.Side;
        EXPECT_EQ(entry.IconBitCount(), c.BitCount) << c.Side;
        EXPECT_EQ(entry.BytesInRes, uint32_t(icon.Size())) << c.Side;
        // The entry's ordinal is the item's own, Ord(7) here.
        EXPECT_EQ(entry.NameOrdinal, 7) << c.Side;
    }
}

TEST(IconCursorImages, CursorGroupEntryKeepsTheHeightAsItWasWritten)
{
    // Both a single height (32) and the doubled XOR-plus-AND height (64) are kept as written.
    for (uint16_t storedHeight : {32, 64}) {
        TCursorResourceItem cursor(Ord(3));
        Load(cursor, Prefix(1, 1) + IconImage(32, pf4bit));
        TResourceDirectory stored;
        stored.SetCursorWidth(32);
        stored.SetCursorHeight(storedHeight);
        stored.SetCursorHotspotX(1);
        stored.SetCursorHotspotY(4);
        // The stored hotspot (1, 4) differs from the prefix (1, 1); the entry returns the stored
        // values.
        cursor.SetResourceDirectory(stored);
        TResourceDirectory entry;
        cursor.GetResourceDirectory(entry);
        EXPECT_EQ(entry.CursorWidth(), 32);
        EXPECT_EQ(entry.CursorHeight(), storedHeight);
        EXPECT_EQ(entry.CursorHotspotX(), 1);
        EXPECT_EQ(entry.CursorHotspotY(), 4);
        // A cursor's BytesInRes counts the 4-byte hotspot prefix as well as the image.
        EXPECT_EQ(entry.BytesInRes, uint32_t(4 + IconImage(32, pf4bit).size()));
    }
}

TEST(IconCursorImages, BadInputIsRefused)
{
    TIconResourceItem icon(Ord(1));
    const QByteArray image = IconImage(16, pf4bit);
    TBytesStream shortData(image.left(10));
    // Asking for 40 bytes from a 10-byte stream raises EReadError.
    EXPECT_THROW(icon.LoadFromStream(shortData, 40), EReadError);

    TCursorResourceItem cursor(Ord(1));
    Load(cursor, QByteArray("\1\0", 2));
    // Two bytes are not even a full hotspot prefix, so asking for the width raises.
    EXPECT_THROW(cursor.Width(), Exception);

    // An icon image cannot come from a cursor file.
    TCursorResourceItem source(Ord(1));
    Load(source, Prefix(2, 2) + image);
    TBytesStream curFile;
    source.SaveToFileStream(curFile);
    curFile.SetPosition(0);
    // The file's type word says cursor, so an icon item refuses it with EInvalidGraphic.
    EXPECT_THROW(icon.LoadFromFileStream(curFile), EInvalidGraphic);

    try {
        // Icon images must have ordinal names; a string name raises with the exact message checked
        // below.
        icon.ValidateID(TResourceIdent(QStringLiteral("NAMED")));
        FAIL() << "a named icon image was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Icon must have ordinal (numeric) name"));
    }
}

TEST(IconCursorImages, InteropWineImagesReadTheSameFromHeaderAndPixels)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 modules not installed";
    int images = 0, refused = 0;
    for (const TWineResource& r : WineResources({RT_ICON, RT_CURSOR})) {
        const bool isIcon = r.Resource.Type[1].unicode() == RT_ICON;
        std::unique_ptr<TCustomIconCursorResourceItem> item;
        if (isIcon)
            item = std::make_unique<TIconResourceItem>(Ord(1));
        else
            item = std::make_unique<TCursorResourceItem>(Ord(1));
        Load(*item, r.Resource.Data);
        const QString where = r.Module + QLatin1Char(' ') + QString::number(r.Resource.Name[1].unicode());
        const int width = item->Width(), height = item->Height(), depth = item->ColorDepth();
        const TIconCompression compression = item->Compression();
        // Written in the other encoding the pixels are decoded: the header told the truth.
        item->SetCompression(compression == icBMP ? icPNG : icBMP);
        try {
            EXPECT_FALSE(item->ResourceData().isEmpty()) << where.toStdString();
        } catch (const EInvalidGraphic&) {
            // A full palette has no colour left for PNG transparency: refused, and nothing changed.
            ++refused;
        }
        // Exactly one decode happens, whether or not PNG writing was refused.
        EXPECT_EQ(item->DecodeCount(), 1) << where.toStdString();
        EXPECT_EQ(item->Width(), width) << where.toStdString();
        EXPECT_EQ(item->Height(), height) << where.toStdString();
        EXPECT_EQ(item->ColorDepth(), depth) << where.toStdString();
        // And back: the original encoding of the same pixels is the data as read.
        item->SetCompression(compression);
        if (compression == icBMP) {
            // Only DIB images are compared byte for byte after the round trip back to their own
            // encoding.
            EXPECT_EQ(item->ResourceData(), r.Resource.Data) << where.toStdString();
        }
        ++images;
    }
    // Fewer than 1001 images would mean the module walk found too little to trust.
    EXPECT_GT(images, 1000);
    std::cout << images << " images, " << refused << " refused as PNG\n";
}

TEST(IconCursorImages, GreyPngImagesShowAsThirtyTwoBitsAndStayAsRead)
{
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(0x80);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&buffer, "PNG"));
    // Byte 25 of a PNG is the IHDR colour type (8-byte signature, 4-byte length, 4-byte type, then
    // width, height and bit depth); 0 is grey.
    ASSERT_EQ(png[25], '\0'); // colour type grey

    TIconResourceItem icon(Ord(1));
    Load(icon, png);
    EXPECT_EQ(icon.Width(), 20);
    EXPECT_EQ(icon.Height(), 10);
    // A grey PNG reports 32 bits in both depth and group entry while its saved bytes stay exactly
    // as read.
    EXPECT_EQ(icon.ColorDepth(), 32);
    TResourceDirectory entry;
    icon.GetResourceDirectory(entry);
    EXPECT_EQ(entry.IconBitCount(), 32);
    EXPECT_EQ(Saved(icon), png);
}

// An unchanged image keeps the entry it was bound with (what Windows picked by stays); a changed one, or
// an entry that old tools left without planes, gets the entry of its pixels.
TEST(IconCursorImages, GroupEntryStaysAsReadUntilTheImageChanges)
{
    TIconResourceItem icon(Ord(4));
    Load(icon, IconImage(32, pf8bit));
    TResourceDirectory stored;
    stored.SetIconWidth(32);
    stored.SetIconHeight(32);
    stored.SetIconPlanes(1);
    // The stored bit count 32 disagrees with the 8-bit pixels, yet an unchanged image returns the
    // stored entry.
    stored.SetIconBitCount(32); // what a compiler copied from its file
    icon.SetResourceDirectory(stored);
    TResourceDirectory entry;
    icon.GetResourceDirectory(entry);
    EXPECT_EQ(entry.ResInfo, stored.ResInfo);
    // Even the stored entry gets BytesInRes from the item's current size.
    EXPECT_EQ(entry.BytesInRes, uint32_t(icon.Size()));

    // Changing the depth makes the entry come from the pixels: 16 colours, 1 plane, 4 bits.
    icon.SetColorDepth(4);
    icon.GetResourceDirectory(entry);
    EXPECT_EQ(entry.IconColorCount(), 16);
    EXPECT_EQ(entry.IconPlanes(), 1);
    EXPECT_EQ(entry.IconBitCount(), 4);

    TIconResourceItem old(Ord(5));
    Load(old, IconImage(16, pf4bit));
    // A zeroed entry has no planes, so it is replaced by the entry of the pixels.
    old.SetResourceDirectory(TResourceDirectory{}); // planes and bit count 0
    old.GetResourceDirectory(entry);
    EXPECT_EQ(entry.IconWidth(), 16);
    EXPECT_EQ(entry.IconPlanes(), 1);
    EXPECT_EQ(entry.IconBitCount(), 4);
}

// Palette PNG images whose transparency a palette and mask cannot hold (entries of partial alpha, two
// clear entries) show with the alpha a PNG reader sees and keep their bytes.
TEST(IconCursorImages, PalettePngImagesShowTheAlphaOfTheirPalette)
{
    struct Case {
        const char* Name;
        QList<QRgb> Table;
    } cases[] = {
        {"partial alpha", {qRgba(0, 0, 0, 0), qRgba(200, 30, 30, 204), qRgba(0, 0, 255, 255), qRgba(10, 20, 30, 128)}},
        {"two clear entries", {qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 0), qRgba(200, 30, 30, 255), qRgba(0, 0, 255, 255)}},
    };
    for (const Case& c : cases) {
        QImage picture(8, 8, QImage::Format_Indexed8);
        picture.setColorTable(c.Table);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) picture.setPixel(x, y, uint((x + y) % 4));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
        // Colour type 3 confirms Qt wrote a palette PNG and did not expand it.
        ASSERT_EQ(png[25], '\3') << c.Name; // colour type palette

        TIconResourceItem icon(Ord(1));
        Load(icon, png);
        TIcon shown;
        icon.AssignTo(shown);
        // Both images are compared as ARGB32 against Qt's own reading of the same bytes.
        const QImage seen = shown.ToQImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(seen.size(), expected.size()) << c.Name;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = seen.pixel(x, y);
                EXPECT_EQ(qAlpha(got), qAlpha(want)) << c.Name << " at " << x << "," << y;
                // Colour is only compared where the pixel is not fully clear, since clear pixels
                // may carry any RGB.
                if (qAlpha(want) != 0) EXPECT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << c.Name << " at " << x << "," << y;
            }
        EXPECT_EQ(icon.Compression(), icPNG) << c.Name;
        EXPECT_EQ(Saved(icon), png) << c.Name;
    }
}

// An image written to its own file as read takes its entry from the PNG's header: the same entry a
// decode gives, with nothing decoded (PNG icons near the budget cost seconds each to decode). Palette
// images, whose depth comes from the colours their pixels use, still read them.
TEST(IconCursorImages, FileOfAnUnchangedPngImageTakesItsEntryFromTheHeader)
{
    const std::vector<TColor> palette{RGBColor(255, 0, 0), RGBColor(0, 0, 255), RGBColor(0, 255, 0)};
    // Six rows of 0x40 bytes; callers pass the 5-pixel width times the bytes per pixel, e.g. 15
    // for RGB and 20 for RGBA.
    const auto rows = [](int bytesPerRow) { return std::vector<QByteArray>(6, QByteArray(bytesPerRow, '\x40')); };
    struct Case {
        const char* Name;
        QByteArray Png;
        bool ReadsPixels;
    } cases[] = {
        {"grey", HandPng(5, 6, 8, 0, {}, {}, rows(5)), false},
        {"grey and alpha", HandPng(5, 6, 8, 4, {}, {}, rows(10)), false},
        {"RGB", HandPng(5, 6, 8, 2, {}, {}, rows(15)), false},
        {"RGB with a transparent colour", HandPng(5, 6, 8, 2, {}, QByteArray(6, '\x40'), rows(15)), false},
        {"RGBA", HandPng(5, 6, 8, 6, {}, {}, rows(20)), false},
        {"palette", HandPng(5, 6, 8, 3, palette, {}, rows(5)), true},
    };
    for (const Case& c : cases) {
        for (const bool cursor : {false, true}) {
            const std::string where = std::string(c.Name) + (cursor ? " cursor" : " icon");
            // A cursor variant of each case adds the hotspot prefix in front of the same PNG.
            const QByteArray data = cursor ? Prefix(3, 4) + c.Png : c.Png;
            std::unique_ptr<TCustomIconCursorResourceItem> asRead, decoded;
            if (cursor) {
                asRead = std::make_unique<TCursorResourceItem>(Ord(1));
                decoded = std::make_unique<TCursorResourceItem>(Ord(2));
            } else {
                asRead = std::make_unique<TIconResourceItem>(Ord(1));
                decoded = std::make_unique<TIconResourceItem>(Ord(2));
            }
            Load(*asRead, data);
            Load(*decoded, data);
            std::unique_ptr<TBitmap> color, mask, inverse;
            // Asking for the bitmaps decodes the second copy, giving the entry a full decode
            // produces.
            decoded->GetBitmaps(color, mask, inverse);
            ASSERT_EQ(decoded->DecodeCount(), 1) << where;

            TBytesStream file, decodedFile;
            asRead->SaveToFileStream(file);
            decoded->SaveToFileStream(decodedFile);
            // The file written from header values alone must match the one written after a decode.
            EXPECT_EQ(file.Bytes(), decodedFile.Bytes()) << where;
            // The PNG bytes follow the 22-byte header unchanged, with no cursor prefix.
            EXPECT_EQ(file.Bytes().mid(22), c.Png) << where;
            EXPECT_EQ(asRead->DecodeCount(), 0) << where;
            // Only the palette case reads image info, because its depth depends on the colours its
            // pixels use.
            EXPECT_EQ(asRead->DecodeInfoCount(), c.ReadsPixels ? 1 : 0) << where;
        }
    }
}

} // namespace icon_cursor_image_test
