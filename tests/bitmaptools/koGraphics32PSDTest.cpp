#include "pixels/koGraphics32PSD.h"

#include "PSDFixtures.h"

#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace psd_fixtures;

namespace psd_test {

TPSDDocument Read(const QByteArray& Bytes, int64_t Budget = MaxPSDPixels)
{
    return ReadPSD(TBinaryReader(Bytes), Budget);
}

} // namespace psd_test

using namespace psd_test;

TEST(Graphics32PSD, LayersKeepNamesPlacesOpacityHiddenStateAndBlendKeys)
{
    TLayer back = SolidLayer("Back", QRect(0, 0, 6, 4), 0xFF102030);
    TLayer hidden = SolidLayer("ignored", QRect(2, 1, 3, 2), 0x80C0B0A0, true);
    hidden.Flags = 0x02;
    hidden.Opacity = 128;
    hidden.BlendKey = "mul ";
    hidden.ExtraInfo = UnicodeName(QStringLiteral("Schatten \u00e4\u20ac"));
    TLayer text = SolidLayer("Title", QRect(0, 0, 6, 4), 0xFF000000);
    text.ExtraInfo = Info("TySh", QByteArray(8, '\0'));
    TLayer groupEnd = SolidLayer("</Layer group>", QRect(), 0);
    groupEnd.ExtraInfo = Info("lsct", QByteArray::fromHex("00000003"));
    TLayer irrelevant = SolidLayer("Adjust", QRect(0, 0, 1, 1), 0xFF000000);
    irrelevant.Flags = 0x18;

    const TPSDDocument doc = Read(Document(6, 4, {back, groupEnd, hidden, text, irrelevant}));
    EXPECT_EQ(doc.Width, 6);
    EXPECT_EQ(doc.Height, 4);
    ASSERT_EQ(doc.Layers.size(), 2u);
    const TPSDLayer& first = doc.Layers[0];
    EXPECT_EQ(first.Name, QStringLiteral("Back"));
    EXPECT_EQ(first.Bounds, QRect(0, 0, 6, 4));
    EXPECT_FALSE(first.Hidden);
    EXPECT_EQ(first.Opacity, 255);
    EXPECT_EQ(first.Image.Pixel(5, 3), 0xFF102030u);
    const TPSDLayer& second = doc.Layers[1];
    EXPECT_EQ(second.Name, QStringLiteral("Schatten \u00e4\u20ac")) << "the Unicode name wins";
    EXPECT_EQ(second.Bounds, QRect(2, 1, 3, 2));
    EXPECT_TRUE(second.Hidden);
    EXPECT_EQ(second.Opacity, 128);
    EXPECT_EQ(second.BlendKey, QByteArray("mul "));
    EXPECT_EQ(second.Image.Width(), 3);
    EXPECT_EQ(second.Image.Pixel(2, 1), 0x80C0B0A0u);
    EXPECT_TRUE(doc.Composite.Empty()) << "a layered document needs no merged picture";
}

TEST(Graphics32PSD, BlendKeysMapToTheEditorsModesAndUnknownOnesToNormal)
{
    const struct {
        const char* Key;
        const char* ID;
    } cases[] = {{"norm", ""}, {"dark", "Darken"}, {"mul ", "multiply"}, {"scrn", "screen"}, {"lddg", "Add"},
                 {"smud", "Exclusion"}, {"div ", "ColorDodge"}, {"idiv", "ColorBurn"}, {"dkCl", "Darker"},
                 {"lgCl", "Lighter"}, {"diss", "Dissolve"}, {"pass", ""}, {"fsub", ""}, {"fdiv", ""}, {"mron", ""}};
    for (const auto& c : cases) EXPECT_EQ(PSDBlendModeID(c.Key), QString::fromLatin1(c.ID)) << c.Key;
}

TEST(Graphics32PSD, LayerMaskHasItsOwnBoundsAndDefaultOutsideThem)
{
    // A 4 x 1 opaque layer; the mask covers only its middle two pixels with 0 and 128.
    for (const int outside : {0, 255}) {
        TLayer layer = SolidLayer("Masked", QRect(0, 0, 4, 1), 0xFF204060);
        layer.MaskBounds = QRect(1, 0, 2, 1);
        layer.MaskDefault = uint8_t(outside);
        layer.Channels.push_back({-2, QByteArray::fromHex("0080"), false, {}});
        const TPSDDocument doc = Read(Document(4, 1, {layer}));
        ASSERT_EQ(doc.Layers.size(), 1u);
        const TBitmap32& image = doc.Layers[0].Image;
        EXPECT_EQ(AlphaComponent(image.Pixel(0, 0)), outside);
        EXPECT_EQ(AlphaComponent(image.Pixel(1, 0)), 0);
        EXPECT_EQ(AlphaComponent(image.Pixel(2, 0)), 128);
        EXPECT_EQ(AlphaComponent(image.Pixel(3, 0)), outside);
        EXPECT_EQ(image.Pixel(2, 0) & 0xFFFFFFu, 0x204060u) << "the mask leaves the colour";
    }
}

TEST(Graphics32PSD, RunLengthRowsDecodeRunsLiteralsAndNoOps)
{
    // Rows of 6 samples: a literal of 3 and a run of 3; a run of 6; a no-op, then a literal of 6.
    TWriter data;
    const QByteArray rows[] = {QByteArray::fromHex("02010203fe09"), QByteArray::fromHex("fb07"),
                               QByteArray::fromHex("80050a0b0c0d0e0f")};
    data.U16(1);
    for (const QByteArray& row : rows) data.U16(int(row.size()));
    for (const QByteArray& row : rows) data.Bytes(row);
    TLayer layer = SolidLayer("RLE", QRect(0, 0, 6, 3), 0xFF000000);
    layer.Channels[1].Encoded = data.Data();
    const QByteArray grey = QByteArray::fromHex("010203090909" "070707070707" "0a0b0c0d0e0f");
    const QByteArray bytes = Document(6, 3, {layer});
    const TPSDDocument parsed = Read(bytes);
    ASSERT_EQ(parsed.Layers.size(), 1u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(RedComponent(parsed.Layers[0].Image.Pixel(x, y)), uint8_t(grey[y * 6 + x])) << x << "," << y;
}

TEST(Graphics32PSD, ZipChannelsInflateWithAndWithoutRowPrediction)
{
    // Rows 10 20 30 40 and 200 100 0 255; the predicted form stores each sample's step from the last.
    const QByteArray samples = QByteArray::fromHex("0a141e28" "c86400ff");
    const QByteArray deltas = QByteArray::fromHex("0a0a0a0a" "c89c9cff");
    const struct {
        int Compression;
        QByteArray Data;
    } cases[] = {{2, samples}, {3, deltas}};
    for (const auto& c : cases) {
        TLayer layer = SolidLayer("Zip", QRect(0, 0, 4, 2), 0xFF000000);
        TWriter encoded;
        // qCompress puts a length in front of the zlib stream.
        encoded.U16(c.Compression).Bytes(qCompress(c.Data).mid(4));
        layer.Channels[2].Encoded = encoded.Data(); // green
        const TPSDDocument doc = Read(Document(4, 2, {layer}));
        ASSERT_EQ(doc.Layers.size(), 1u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(GreenComponent(doc.Layers[0].Image.Pixel(i % 4, i / 4)), uint8_t(samples[i]))
                << "compression " << c.Compression << ", sample " << i;
    }
    // A stream that inflates to fewer samples than the channel needs is damage.
    TLayer shortLayer = SolidLayer("Zip", QRect(0, 0, 4, 2), 0xFF000000);
    TWriter encoded;
    encoded.U16(2).Bytes(qCompress(samples.left(5)).mid(4));
    shortLayer.Channels[2].Encoded = encoded.Data();
    EXPECT_THROW(Read(Document(4, 2, {shortLayer})), EInvalidGraphic);
}

TEST(Graphics32PSD, DocumentWithoutLayersOpensAsItsMergedPicture)
{
    const TPSDDocument doc = Read(Document(3, 2, {}, -1, 0xFF336699));
    EXPECT_TRUE(doc.Layers.empty());
    ASSERT_EQ(doc.Composite.Width(), 3);
    ASSERT_EQ(doc.Composite.Height(), 2);
    EXPECT_EQ(doc.Composite.Pixel(2, 1), 0xFF336699u);
}

TEST(Graphics32PSD, HostileDocumentsAreRefusedWithTheirReason)
{
    const QByteArray good = Document(4, 4, {SolidLayer("A", QRect(0, 0, 4, 4), 0xFF000000)});
    const auto patched = [&](int Offset, const QByteArray& Bytes) {
        QByteArray b = good;
        b.replace(Offset, Bytes.size(), Bytes);
        return b;
    };
    // Offsets: header 26 bytes, colour mode and resources lengths (0), layer and mask length at 34,
    // layer information length at 38, layer count at 42, first record at 44.
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Message;
    } cases[] = {
        {"no signature", patched(0, "8BPX"), "signature"},
        {"large document", patched(4, QByteArray::fromHex("0002")), "PSB"},
        {"huge width", patched(18, QByteArray::fromHex("7fffffff")), "out of range"},
        {"CMYK", patched(24, QByteArray::fromHex("0004")), "colour mode 4"},
        {"32-bit samples", patched(22, QByteArray::fromHex("0020")), "bit depth 32"},
        {"layer count past the end", patched(42, QByteArray::fromHex("7fff")), "layer records"},
        {"negative count past the end", patched(42, QByteArray::fromHex("8000")), "layer records"},
        {"layer larger than any picture", patched(44, QByteArray::fromHex("8000000000000000")), "size"},
        {"layer and mask section past the end", patched(34, QByteArray::fromHex("7ffffff0")), "layer and mask"},
        {"colour mode data past the end", patched(26, QByteArray::fromHex("7ffffff0")), "colour mode data"},
        {"channel data past the end", patched(64, QByteArray::fromHex("7ffffff0")), "channel data"},
        {"unknown compression", patched(good.indexOf("8BIM") + 28, QByteArray::fromHex("0007")), "compression"},
    };
    for (const auto& c : cases) {
        try {
            Read(c.Bytes);
            ADD_FAILURE() << c.Name << ": taken";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.Message), Qt::CaseInsensitive))
                << c.Name << ": " << e.Message().toStdString();
        }
    }
}

TEST(Graphics32PSD, LayersAskingForMorePixelsThanTheBudgetAreRefused)
{
    // 40 000 x 40 000 packed into a few bytes: refused before anything is allocated.
    TLayer big = SolidLayer("Big", QRect(0, 0, 1, 1), 0xFF000000);
    big.Bounds = QRect(-20000, -20000, 40000, 40000);
    big.Channels = {{0, QByteArray(), false, {}}};
    try {
        Read(Document(4, 4, {big}), int64_t(1) << 20);
        FAIL() << "taken";
    } catch (const EInvalidGraphic& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("million pixels"))) << e.Message().toStdString();
    }
    // Empty layers cost nothing themselves, but each becomes a layer of the document's size.
    TLayer empty = SolidLayer("Empty", QRect(), 0);
    empty.Channels.clear();
    EXPECT_NO_THROW(Read(Document(512, 512, std::vector<TLayer>(3, empty)), int64_t(1) << 20));
    EXPECT_THROW(Read(Document(512, 512, std::vector<TLayer>(5, empty)), int64_t(1) << 20), EInvalidGraphic);
}

// Channels that would make the reader allocate more than the document holds are refused, by their
// structure and offset, before any plane or image is allocated.
TEST(Graphics32PSD, HostileChannelsAreRefusedBeforeAnythingIsAllocated)
{
    // The record alone: no samples are made for bounds that may be large.
    const auto withChannels = [](const QRect& Bounds, const std::vector<TChannel>& Channels) {
        TLayer layer;
        layer.Name = "L";
        layer.Bounds = Bounds;
        layer.Channels = Channels;
        return Document(4, 4, {layer});
    };
    const QByteArray tinyZip = QByteArray::fromHex("789c0300");
    const QByteArray zipLayer = withChannels(QRect(0, 0, 2048, 2048), {{0, {}, false, QByteArray::fromHex("0002") + tinyZip}});
    TWriter rle;
    rle.U16(1).U16(100).U16(100).U16(100).U16(100).Bytes(QByteArray(8, '\0'));
    const QByteArray rleLayer = withChannels(QRect(0, 0, 4, 4), {{0, {}, false, rle.Data()}});
    // A layer at the pixel budget whose rows are all empty: the row sizes fit, the rows do not.
    TWriter emptyRows;
    emptyRows.U16(1);
    for (int y = 0; y < 255; ++y) emptyRows.U16(0);
    const QByteArray wideLayer = withChannels(QRect(0, 0, 1 << 20, 255), {{0, {}, false, emptyRows.Data()}});
    // The same in the merged picture: the row sizes of three channels, and no rows.
    TWriter merged;
    merged.Bytes("8BPS").U16(1).Bytes(QByteArray(6, '\0')).U16(3).U32(64).U32(4096).U16(8).U16(3);
    merged.U32(0).U32(0).U32(0).U16(1).Bytes(QByteArray(3 * 64 * 2, '\0'));
    // A layer with an area whose only channel has no bytes at all (its length patched to 0).
    QByteArray noData = withChannels(QRect(0, 0, 16000, 16000), {Solid(0, 0, 0)});
    noData.replace(64, 4, QByteArray(4, '\0'));
    // The channel data follows the record, which starts at 44.
    const qsizetype rleRows = rleLayer.indexOf(rle.Data()) + 2 + 8;
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Message;
    } cases[] = {
        {"a channel listed twice",
         withChannels(QRect(0, 0, 4, 4), {Solid(0, 16, 1), Solid(-1, 16, 2), Solid(0, 16, 3)}),
         QStringLiteral("The layer at offset 44 lists the channel 0 twice")},
        {"one channel listed eight times", withChannels(QRect(0, 0, 4, 4), std::vector<TChannel>(8, Solid(1, 16, 9))),
         QStringLiteral("The layer at offset 44 lists the channel 1 twice")},
        {"a 4-byte zip stream for a 2048 x 2048 channel", zipLayer,
         QStringLiteral("The compressed channel data at offset %1 (4 bytes) cannot hold the 4194304 bytes of its channel")
             .arg(zipLayer.indexOf(tinyZip))},
        {"run-length rows longer than the channel data", rleLayer,
         QStringLiteral("The run-length row at offset %1 (400 bytes) runs past the end of the data.").arg(rleRows)},
        // The merged picture (a compression word and 3 x 4 x 4 bytes) follows the rows.
        {"empty run-length rows of a 1048576 x 255 layer", wideLayer,
         QStringLiteral("The run-length rows at offset %1 (0 bytes) cannot hold the 1048576 x 255 samples of their channel")
             .arg(wideLayer.size() - 50)},
        {"empty run-length rows of a 4096 x 64 merged picture", merged.Data(),
         QStringLiteral("The run-length rows at offset %1 (0 bytes) cannot hold the 4096 x 64 samples of their channel")
             .arg(merged.Data().size())},
        {"a 16000 x 16000 layer without channel data", noData,
         QStringLiteral("The layer at offset 44 has no pixel data for its 16000 x 16000 pixels")},
    };
    for (const auto& c : cases) {
        try {
            Read(c.Bytes);
            ADD_FAILURE() << c.Name << ": taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), c.Message.toStdString()) << c.Name;
        }
    }
}

// Sides at the ends of 32 bits: a mask without area at -2^31 (no column left of it has an int) and a
// layer that ends at 2^31 - 1 read as their places, without arithmetic past an int.
TEST(Graphics32PSD, RectanglesAtTheEndsOfTheCoordinatesRead)
{
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    TLayer layer = SolidLayer("Edge", QRect(0, 0, 3, 1), 0xFF204060);
    layer.MaskBounds = QRect(7, 7, 1, 1);
    layer.MaskDefault = 255;
    layer.Channels.push_back({-2, QByteArray::fromHex("00"), false, {}});
    QByteArray bytes = Document(4, 1, {layer});
    TWriter bounds, mask;
    bounds.U32(lowest).U32(highest - 3).U32(lowest + 1).U32(highest);
    mask.U32(lowest).U32(lowest).U32(lowest).U32(lowest);
    bytes.replace(44, 16, bounds.Data());
    const qsizetype maskAt = bytes.indexOf(QByteArray::fromHex("0000000700000007"));
    ASSERT_GT(maskAt, 44);
    bytes.replace(maskAt, 16, mask.Data());
    const TPSDDocument doc = Read(bytes);
    ASSERT_EQ(doc.Layers.size(), 1u);
    EXPECT_EQ(doc.Layers[0].Bounds.left(), highest - 3);
    EXPECT_EQ(doc.Layers[0].Bounds.top(), lowest);
    EXPECT_EQ(doc.Layers[0].Bounds.width(), 3);
    EXPECT_EQ(doc.Layers[0].Bounds.height(), 1);
    // The mask holds nothing: its default covers the layer.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(doc.Layers[0].Image.Pixel(x, 0), 0xFF204060u) << x;
}

TEST(Graphics32PSD, AMaskFarFromItsLayerGivesItsDefault)
{
    // The layer lies at x = 2^30, the mask at x = -2^31: their distance does not fit 32 bits.
    for (const int outside : {0, 255}) {
        TLayer layer = SolidLayer("Far", QRect(1 << 30, 0, 2, 1), 0xFF204060);
        layer.MaskBounds = QRect(std::numeric_limits<int>::min(), 0, 1, 1);
        layer.MaskDefault = uint8_t(outside);
        layer.Channels.push_back({-2, QByteArray::fromHex("80"), false, {}});
        const TPSDDocument doc = Read(Document(4, 1, {layer}));
        ASSERT_EQ(doc.Layers.size(), 1u);
        for (int x = 0; x < 2; ++x) EXPECT_EQ(AlphaComponent(doc.Layers[0].Image.Pixel(x, 0)), outside) << x;
    }
}

// The merged picture with run-length rows and a fourth channel, its alpha; the row sizes of all channels
// come first, then the rows channel by channel.
TEST(Graphics32PSD, MergedPictureWithRunLengthRowsAndAlpha)
{
    const QByteArray planes[] = {QByteArray::fromHex("ff0010" "ffffff"), QByteArray::fromHex("800020" "808080"),
                                 QByteArray::fromHex("000030" "000000"), QByteArray::fromHex("ff8000" "ffffff")};
    TWriter counts, rows;
    for (const QByteArray& plane : planes)
        for (int y = 0; y < 2; ++y) {
            const QByteArray packed = PackBits(plane.mid(y * 3, 3));
            counts.U16(int(packed.size()));
            rows.Bytes(packed);
        }
    TWriter doc;
    doc.Bytes("8BPS").U16(1).Bytes(QByteArray(6, '\0')).U16(4).U32(2).U32(3).U16(8).U16(3);
    doc.U32(0).U32(0).U32(0).U16(1).Bytes(counts.Data()).Bytes(rows.Data());
    const TPSDDocument parsed = Read(doc.Data());
    ASSERT_TRUE(parsed.Layers.empty());
    ASSERT_EQ(parsed.Composite.Width(), 3);
    ASSERT_EQ(parsed.Composite.Height(), 2);
    EXPECT_EQ(parsed.Composite.Pixel(0, 0), 0xFFFF8000u);
    EXPECT_EQ(parsed.Composite.Pixel(1, 0), 0x80000000u);
    EXPECT_EQ(parsed.Composite.Pixel(2, 0), 0x00102030u);
    EXPECT_EQ(parsed.Composite.Pixel(2, 1), 0xFFFF8000u);
}

// The converter writes a grey document (its white base) whose layers carry three colour channels.
TEST(Graphics32PSD, LayeredDocumentsOfTheConverterInterop)
{
    for (const char* depth : {"8", "16"}) {
        const QByteArray bytes = ConvertedDocument({QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("16x12"),
                                          QStringLiteral("xc:white"), QStringLiteral(")"), QStringLiteral("("),
                                          QStringLiteral("-size"), QStringLiteral("16x12"), QStringLiteral("xc:red"),
                                          QStringLiteral("-set"), QStringLiteral("label"), QStringLiteral("Red layer"),
                                          QStringLiteral(")"), QStringLiteral("("), QStringLiteral("-size"),
                                          QStringLiteral("8x6"), QStringLiteral("xc:rgba(0,0,255,0.5)"),
                                          QStringLiteral("-set"), QStringLiteral("label"), QStringLiteral("Blue"),
                                          QStringLiteral("-repage"), QStringLiteral("+4+3"), QStringLiteral(")"),
                                          QStringLiteral("-depth"), QString::fromLatin1(depth)});
        if (bytes.isEmpty()) GTEST_SKIP() << "/usr/bin/convert is missing";
        const TPSDDocument doc = Read(bytes);
        EXPECT_EQ(doc.Width, 16) << depth;
        EXPECT_EQ(doc.Height, 12) << depth;
        ASSERT_EQ(doc.Layers.size(), 2u) << depth;
        EXPECT_EQ(doc.Layers[0].Name, QStringLiteral("Red layer"));
        EXPECT_EQ(doc.Layers[0].Image.Pixel(15, 11), 0xFFFF0000u) << depth;
        EXPECT_EQ(doc.Layers[1].Name, QStringLiteral("Blue"));
        EXPECT_EQ(doc.Layers[1].Bounds, QRect(4, 3, 8, 6)) << depth;
        const TColor32 blue = doc.Layers[1].Image.Pixel(7, 5);
        EXPECT_EQ(blue & 0xFFFFFFu, 0x0000FFu) << depth;
        // This converter writes 16-bit samples in its own byte order, which only shows in a translucent alpha.
        if (QByteArray(depth) == "8") EXPECT_NEAR(AlphaComponent(blue), 128, 1);
    }
}
