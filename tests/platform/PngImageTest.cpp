// PNG pictures: files written here straight through libpng (rows packed by hand) load with their colour type,
// bit depth, palette, transparency chunk and samples; what we write decodes to the same pixels in Qt and
// icotool; untouched images save byte for byte; damaged files are refused without big allocations.
#include "platform/PngImage.h"
#include "platform/Streams.h"

#include "PeerTools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace png_image_test {

// A PNG as libpng writes it from rows given as the file stores them.
struct TRawPng {
    int Width = 0;
    int Height = 0;
    // A default TRawPng is an 8-bit palette image, so a grey picture that sets only ColorType, as
    // PixelsBackAtAPngTakeItsLook does, has one byte per pixel.
    int BitDepth = 8;
    int ColorType = PNG_COLOR_TYPE_PALETTE;
    bool Interlaced = false;
    // Written as a PLTE chunk only when non-empty; the palette tests fill it from PaletteColor.
    std::vector<png_color> Palette;
    std::vector<uint8_t> Alpha;   // tRNS of palette images
    bool HasTrnsColor = false;    // tRNS of grey and RGB images
    // Read only when HasTrnsColor is set. libpng takes gray for grey images and red/green/blue for
    // RGB ones, so TrueColorPng fills both.
    png_color_16 TrnsColor{};
    // Each row holds exactly the bytes of one full image row: width times channels times depth
    // bits, rounded up to whole bytes. Interlaced pictures keep full rows too, because libpng
    // makes the passes itself.
    std::vector<std::vector<uint8_t>> Rows;
};

// libpng's write callback: the io pointer is the std::string that WriteRaw hands to
// png_set_write_fn, and every block libpng emits is appended to it in order.
void AppendOut(png_structp png, png_bytep data, size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Builds a PNG from raw with libpng's writer. The row pointers point into raw.Rows, so raw must
// outlive the call. Any libpng error long-jumps back to the setjmp below; the test then fails and
// the result is an empty array.
QByteArray WriteRaw(const TRawPng& raw)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const auto& row : raw.Rows) rows.push_back(const_cast<png_bytep>(row.data()));
    // png, info and rows are all set before setjmp and never changed after it, so the error path
    // destroys exactly what was created.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return {};
    }
    // No flush callback is given; all output goes to the string, which is read only once
    // png_write_end has finished.
    png_set_write_fn(png, &out, AppendOut, nullptr);
    png_set_IHDR(png, info, raw.Width, raw.Height, raw.BitDepth, raw.ColorType,
                 raw.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!raw.Palette.empty()) png_set_PLTE(png, info, raw.Palette.data(), int(raw.Palette.size()));
    // A palette tRNS may be shorter than the palette; entries past its end stay opaque, as the {0}
    // case for a two-entry palette relies on.
    if (!raw.Alpha.empty()) png_set_tRNS(png, info, raw.Alpha.data(), int(raw.Alpha.size()), nullptr);
    if (raw.HasTrnsColor) png_set_tRNS(png, info, nullptr, 0, &raw.TrnsColor);
    png_write_info(png, info);
    // Lets png_write_image take full rows and write the seven Adam7 passes itself, so Rows need no
    // reordering for interlaced cases.
    if (raw.Interlaced) png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return QByteArray(out.data(), qsizetype(out.size()));
}

// Indices packed most significant bits first, as PNG rows hold them.
std::vector<uint8_t> Pack(const std::vector<int>& indices, int depth)
{
    // The size rounds bits up to whole bytes: 13 indices at depth 2 are 26 bits, so 4 bytes. Every
    // value must be below 1 << depth, or it spills into its neighbour's bits.
    std::vector<uint8_t> row((indices.size() * depth + 7) / 8, 0);
    for (size_t x = 0; x < indices.size(); ++x) {
        const size_t bit = x * depth;
        // Shifts each value to its place from the top of the byte. At depth 2, x = 1 gives bit 2
        // and a shift of 8 - 2 - 2 = 4, so index 1 lands in bits 5..4; at depth 8 the shift is
        // always 0.
        row[bit / 8] |= uint8_t(indices[x] << (8 - depth - bit % 8));
    }
    return row;
}

// Asymmetric colours, so that a red/blue swap shows.
png_color PaletteColor(int i) { return png_color{uint8_t(0x10 + i), uint8_t(0x80 ^ i), uint8_t(0xF0 - i)}; }
// Spreads indices over rows and columns. For x = 2, y = 1 at depth 2, (6 + 5) % 4 = 3; callers
// reduce this again modulo the palette size.
int IndexAt(int x, int y, int depth) { return (x * 3 + y * 5) % (1 << depth); }

// Reads the whole array as a stream. Whatever LoadFromStream throws reaches the test, which the
// damaged-file test counts on.
TPngImage Load(const QByteArray& bytes)
{
    TBytesStream stream(bytes);
    TPngImage image;
    image.LoadFromStream(stream);
    return image;
}

QByteArray Save(const TPngImage& image)
{
    TBytesStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

// A failed decode is recorded as a test failure, but a null image is still returned and converted.
// Every result is straight-alpha ARGB32, the format ExpectSamePixels demands.
QImage QtDecode(const QByteArray& bytes)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(bytes, "PNG"));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Compares straight-alpha pixels; the colour of fully transparent pixels is left out, decoders differ there.
void ExpectSamePixels(const QImage& actual, const QImage& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.format(), QImage::Format_ARGB32);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            // Only a pixel that both images make fully transparent is skipped; if just one of them
            // is transparent the colours are still compared.
            if (qAlpha(e) == 0 && qAlpha(a) == 0) continue;
            ASSERT_EQ(a, e) << "pixel " << x << "," << y << std::hex << " got " << a << " expected " << e;
        }
}

// 13 by 7 leaves a partly filled last byte in every row at depths 1, 2 and 4, so packing and
// unpacking the last pixels is tested too.
TRawPng PalettePng(int depth, int paletteSize, const std::vector<uint8_t>& alpha, bool interlaced)
{
    TRawPng raw;
    raw.Width = 13;
    raw.Height = 7;
    raw.BitDepth = depth;
    raw.Interlaced = interlaced;
    for (int i = 0; i < paletteSize; ++i) raw.Palette.push_back(PaletteColor(i));
    raw.Alpha = alpha;
    for (int y = 0; y < raw.Height; ++y) {
        std::vector<int> indices;
        // The modulo keeps each index inside the palette: at depth 2 with three entries, IndexAt's
        // 3 becomes 0.
        for (int x = 0; x < raw.Width; ++x) indices.push_back(IndexAt(x, y, depth) % paletteSize);
        raw.Rows.push_back(Pack(indices, depth));
    }
    return raw;
}

void ExpectPalettePng(const TPngImage& image, const TRawPng& raw)
{
    EXPECT_EQ(image.ColorType(), COLOR_PALETTE);
    EXPECT_EQ(image.BitDepth(), raw.BitDepth);
    ASSERT_EQ(image.Width(), raw.Width);
    ASSERT_EQ(image.Height(), raw.Height);
    ASSERT_EQ(image.Palette().size(), raw.Palette.size());
    for (size_t i = 0; i < raw.Palette.size(); ++i)
        EXPECT_EQ(image.Palette()[i], RGBColor(raw.Palette[i].red, raw.Palette[i].green, raw.Palette[i].blue)) << i;
    EXPECT_EQ(image.HasTransparencyChunk(), !raw.Alpha.empty());
    // With no tRNS chunk the expected transparency is an empty array, so Transparency must not
    // invent a default.
    EXPECT_EQ(image.Transparency(), QByteArray(reinterpret_cast<const char*>(raw.Alpha.data()), qsizetype(raw.Alpha.size())));
    for (int y = 0; y < raw.Height; ++y)
        for (int x = 0; x < raw.Width; ++x)
            ASSERT_EQ(image.PixelIndex(x, y), IndexAt(x, y, raw.BitDepth) % int(raw.Palette.size())) << x << "," << y;
}

// Mode follows from Alpha: no chunk gives ptmNone, values of only 0 and 255 give ptmBit, and any
// value between them gives ptmPartial.
struct TPaletteCase {
    int Depth;
    int PaletteSize;
    std::vector<uint8_t> Alpha;
    bool Interlaced;
    TPngTransparencyMode Mode;
};

// Each depth appears with and without tRNS, tRNS chunks shorter than the palette, partly filled
// palettes and interlacing.
const TPaletteCase PaletteCases[] = {
    {1, 2, {}, false, ptmNone},
    {1, 2, {0}, true, ptmBit},
    {2, 4, {}, true, ptmNone},
    {2, 3, {255, 0}, false, ptmBit},
    {2, 4, {255, 128, 0, 255}, false, ptmPartial},
    {4, 16, {}, false, ptmNone},
    {4, 11, {0, 255, 255, 0}, true, ptmBit},
    {4, 16, {7}, false, ptmPartial},
    {8, 256, {}, true, ptmNone},
    {8, 200, {255, 255, 0}, false, ptmBit},
    {8, 256, std::vector<uint8_t>(256, 200), false, ptmPartial},
};

TEST(PngImage, PaletteImagesKeepDepthPaletteTransparencyAndIndices)
{
    for (const TPaletteCase& c : PaletteCases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.Depth << " palette " << c.PaletteSize << " tRNS "
                                        << c.Alpha.size() << " interlaced " << c.Interlaced);
        const TRawPng raw = PalettePng(c.Depth, c.PaletteSize, c.Alpha, c.Interlaced);
        const QByteArray bytes = WriteRaw(raw);
        TPngImage image = Load(bytes);
        ExpectPalettePng(image, raw);
        EXPECT_EQ(image.TransparencyMode(), c.Mode);
        // A palette image reports no alpha channel even when its tRNS chunk makes entries
        // transparent.
        EXPECT_EQ(image.HasAlphaChannel(), false);
        ExpectSamePixels(image.ToQImage(), QtDecode(bytes));
        EXPECT_EQ(Save(image), bytes) << "an untouched image writes the bytes it was read from";

        // A changed image is written by us: same chunks and indices, same pixels for Qt.
        image.SetPixelIndex(0, 0, image.PixelIndex(0, 0));
        // Writing back the index already there still counts as a change, so the Save below goes
        // through the image's own writer rather than the bytes read.
        ASSERT_FALSE(image.Untouched());
        const QByteArray written = Save(image);
        const TPngImage reread = Load(written);
        ExpectPalettePng(reread, raw);
        EXPECT_EQ(reread.TransparencyMode(), c.Mode);
        // Pixels are compared through Qt, because the bytes we write may differ from libpng's
        // while still showing the same picture.
        ExpectSamePixels(QtDecode(written), image.ToQImage());
    }
}

struct TTrueColorCase {
    const char* Name;
    int ColorType;
    int BitDepth;
    bool Transparent;
    TPngColorType Expected;
    TPngTransparencyMode Mode;
};

// Samples: grey and colours from the position, alpha graded; 16-bit samples repeat their byte so that a
// decoder that rounds agrees with one that cuts.
TRawPng TrueColorPng(const TTrueColorCase& c)
{
    TRawPng raw;
    raw.Width = 9;
    raw.Height = 5;
    raw.ColorType = c.ColorType;
    raw.BitDepth = c.BitDepth;
    // Channels per pixel follow from the PNG colour type: grey 1, grey with alpha 2, RGB 3, RGBA
    // 4.
    const int channels = c.ColorType == PNG_COLOR_TYPE_GRAY ? 1 : c.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : c.ColorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    const int maxSample = (1 << c.BitDepth) - 1;
    for (int y = 0; y < raw.Height; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < raw.Width; ++x)
            for (int s = 0; s < channels; ++s) samples.push_back((x * 37 + y * 11 + s * 70) & maxSample);
        if (c.BitDepth == 16) {
            std::vector<uint8_t> row;
            // Only the low byte of each value is used, twice, so a 16-bit sample equals that byte
            // times 0x101 and scales to exactly that byte at 8 bits.
            for (int v : samples) row.insert(row.end(), {uint8_t(v), uint8_t(v)});
            raw.Rows.push_back(row);
        } else {
            raw.Rows.push_back(Pack(samples, c.BitDepth));
        }
    }
    if (c.Transparent) {
        raw.HasTrnsColor = true;
        const int v = (2 * 37 + 11) & maxSample; // the first sample of pixel (2, 1)
        // The colour key repeats that sample formula for pixel (2, 1). At 16 bits it doubles the
        // low byte as the rows do; at depth 8, green is (85 + 70) & 255 = 155.
        const auto sample = [&](int s) { return uint16_t(c.BitDepth == 16 ? (((v + s * 70) & 0xFF) * 0x101) : ((v + s * 70) & maxSample)); };
        // gray and red both get sample 0; libpng reads only the member that suits the colour type.
        raw.TrnsColor.gray = sample(0);
        raw.TrnsColor.red = sample(0);
        raw.TrnsColor.green = sample(1);
        raw.TrnsColor.blue = sample(2);
    }
    return raw;
}

TEST(PngImage, GreyAndTrueColourImagesBecomeEightBitSamples)
{
    const TTrueColorCase cases[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, COLOR_GRAYSCALE, ptmNone},
        {"grey 2 tRNS", PNG_COLOR_TYPE_GRAY, 2, true, COLOR_GRAYSCALE, ptmBit},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, COLOR_GRAYSCALE, ptmNone},
        {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, true, COLOR_GRAYSCALE, ptmBit},
        {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, COLOR_GRAYSCALEALPHA, ptmPartial},
        {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, true, COLOR_RGB, ptmBit},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, COLOR_RGB, ptmNone},
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, COLOR_RGBALPHA, ptmPartial},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, COLOR_RGBALPHA, ptmPartial},
    };
    for (const TTrueColorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray bytes = WriteRaw(TrueColorPng(c));
        TPngImage image = Load(bytes);
        EXPECT_EQ(image.ColorType(), c.Expected);
        // Every grey and true-colour depth, 1 to 16, loads as 8-bit samples.
        EXPECT_EQ(image.BitDepth(), 8);
        EXPECT_EQ(image.TransparencyMode(), c.Mode);
        EXPECT_EQ(image.HasTransparentColor(), c.Transparent);
        const QImage qt = QtDecode(bytes);
        ExpectSamePixels(image.ToQImage(), qt);
        if (c.Transparent) {
            // Pixel (2, 1) carries the key's samples, so both this image and Qt make it fully
            // transparent.
            EXPECT_EQ(image.PixelAlpha(2, 1), 0);
            EXPECT_EQ(qAlpha(qt.pixel(2, 1)), 0);
            EXPECT_EQ(image.TransparentColor(), image.Pixel(2, 1));
        }
        // Only pixels and the colour key are checked after this, so the checks hold whether the
        // save writes the bytes read or new ones.
        image.ScanLine(0);
        const QByteArray written = Save(image);
        const TPngImage reread = Load(written);
        EXPECT_EQ(reread.ColorType(), c.Expected);
        EXPECT_EQ(reread.HasTransparentColor(), c.Transparent);
        // The colour key survives a round trip at 8 bits, even for sources that had 16-bit
        // samples.
        EXPECT_EQ(reread.TransparentColor(), image.TransparentColor());
        ExpectSamePixels(QtDecode(written), qt);
    }
}

TEST(PngImage, LoadingStopsAfterIendAndKeepsOnlyThePngBytes)
{
    const QByteArray png = WriteRaw(PalettePng(4, 16, {0}, false));
    // Four bytes before and text after the PNG: loading from position 4 must stop at the end of
    // IEND.
    TBytesStream stream(QByteArray("lead") + png + QByteArray("trailing data"));
    stream.SetPosition(4);
    TPngImage image;
    image.LoadFromStream(stream);
    // The stream is left just past IEND, so the trailing data is never read.
    EXPECT_EQ(stream.Position(), 4 + png.size());
    EXPECT_TRUE(image.Untouched());
    // The saved bytes are the PNG alone, without the bytes in front or behind.
    EXPECT_EQ(Save(image), png);
}

// A 5 by 4 picture with every channel depending on position. A negative alpha grades it by column
// as x * 60 (0 to 240); pixel (1, 2) is (0x11, 0x82, 0xEE, 60).
QImage AsymmetricImage(int alpha)
{
    QImage image(5, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(0x10 + x, 0x80 + y, 0xF0 - x * y, alpha < 0 ? x * 60 : alpha));
    return image;
}

TEST(PngImage, AssignedImagesAreRgbOrRgbaAndSurviveQt)
{
    const QImage source = AsymmetricImage(-1);
    for (bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha);
        TPngImage image;
        image.AssignImage(source, withAlpha);
        EXPECT_EQ(image.ColorType(), withAlpha ? COLOR_RGBALPHA : COLOR_RGB);
        EXPECT_EQ(image.BitDepth(), 8);
        EXPECT_EQ(image.Pixel(1, 2), RGBColor(0x11, 0x82, 0xEE));
        EXPECT_EQ(image.PixelAlpha(1, 2), withAlpha ? 60 : 255);
        // Without alpha the expected picture is Qt's own opaque conversion of the source, so the
        // alpha of 0 to 240 must be dropped the same way.
        const QImage expected = withAlpha ? source : source.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
        ExpectSamePixels(image.ToQImage(), expected);
        ExpectSamePixels(QtDecode(Save(image)), expected);
    }
}

TEST(PngImage, SetSizeKeepsTheTopLeftAndClearsNewSamples)
{
    TPngImage image;
    image.AssignImage(AsymmetricImage(128), true);
    const QImage before = image.ToQImage();
    // Going from 5 by 4 to 7 by 3 adds two columns and drops the last row.
    image.SetSize(7, 3);
    ASSERT_EQ(image.Width(), 7);
    ASSERT_EQ(image.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (x < 5) {
                EXPECT_EQ(image.ToQImage().pixel(x, y), before.pixel(x, y));
            } else {
                // Samples that are new after growing read as transparent black.
                EXPECT_EQ(image.PixelAlpha(x, y), 0);
                EXPECT_EQ(image.Pixel(x, y), clBlack);
            }
        }

    TPngImage palette;
    // A blank palette image of depth 4, as BitDepth confirms, with no palette entries yet.
    palette.CreateBlank(COLOR_PALETTE, 4, 3, 2);
    EXPECT_EQ(palette.BitDepth(), 4);
    EXPECT_TRUE(palette.Palette().empty());
    // Index 9 fits in four bits even though the palette is still empty.
    palette.SetPixelIndex(2, 1, 9);
    palette.SetSize(4, 3);
    // Growing keeps the stored index; the new column and row read index 0.
    EXPECT_EQ(palette.PixelIndex(2, 1), 9);
    EXPECT_EQ(palette.PixelIndex(3, 1), 0);
    EXPECT_EQ(palette.PixelIndex(2, 2), 0);
}

TEST(PngImage, ConvertToRgbaKeepsEveryPixel)
{
    // Four entries with a three-entry tRNS: entry 3 is opaque, entry 1 is half transparent.
    TPngImage image = Load(WriteRaw(PalettePng(2, 4, {255, 128, 0}, false)));
    const QImage before = image.ToQImage();
    image.ConvertToRGBA();
    EXPECT_EQ(image.ColorType(), COLOR_RGBALPHA);
    // The tRNS values now live in the alpha channel, so the chunk is gone.
    EXPECT_FALSE(image.HasTransparencyChunk());
    EXPECT_EQ(image.ToQImage(), before);
    ExpectSamePixels(QtDecode(Save(image)), before);
}

// Rows given to a palette image in colours its palette lacks: they are appended (with a transparency value
// where the colour is not opaque) while the palette holds fewer than 256, the depth grows only when the palette
// outgrows it, and the pixels read back as given; a colour past 256 changes nothing and says so.
TEST(PngImage, PaletteRowsAppendColoursWhileThePaletteHasRoom)
{
    const QRgb red = qRgba(255, 0, 0, 255), clear = qRgba(0, 0, 0, 0), glass = qRgba(10, 20, 30, 128);
    const struct {
        const char* Case;
        int Depth;
        int PaletteSize;
        std::vector<uint8_t> Alpha;
        std::vector<QRgb> Colours; // drawn at x = 1, 2, ... of row 2
        // Taken is what SetArgbRows is expected to return; the After fields describe the PNG
        // written after a taken call and read again.
        bool Taken;
        int DepthAfter;
        int PaletteAfter;
        QByteArray TransparencyAfter;
    } cases[] = {
        {"a colour, room left", 4, 11, {}, {red}, true, 4, 12, {}},
        {"an entry's colour again", 4, 11, {}, {qRgba(0x10 + 3, 0x80 ^ 3, 0xF0 - 3, 255)}, true, 4, 11, {}},
        {"the depth outgrown", 1, 2, {}, {red}, true, 2, 3, {}},
        {"four bits outgrown", 4, 16, {}, {red, glass}, true, 8, 18, QByteArray(16, char(255)) + '\xFF' + '\x80'},
        {"transparent, no chunk", 2, 3, {}, {clear}, true, 2, 4, QByteArray("\xFF\xFF\xFF\0", 4)},
        {"transparent, a shorter chunk", 8, 200, {255, 0}, {glass, red}, true, 8, 202,
         QByteArray("\xFF\0", 2) + QByteArray(198, char(255)) + '\x80'},
        {"transparent, already an entry", 8, 200, {255, 0}, {clear}, true, 8, 200, QByteArray("\xFF\0", 2)},
        {"a full palette", 8, 256, {}, {red}, false, 8, 256, {}},
        {"the 257th colour", 8, 255, {}, {red, glass}, false, 8, 255, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const TRawPng raw = PalettePng(c.Depth, c.PaletteSize, c.Alpha, false);
        TPngImage image = Load(WriteRaw(raw));
        const QImage before = image.ToQImage();
        // Rows 2 and 3 as they are now; only row 2 gets the new colours.
        QImage rows = before.copy(0, 2, image.Width(), 2);
        for (size_t i = 0; i < c.Colours.size(); ++i) rows.setPixel(int(i) + 1, 0, c.Colours[i]);
        // The callback is given image rows 2 and 3 and returns rows 0 and 1 of the copy.
        const bool taken = image.SetArgbRows(2, 2, [&](int y) { return reinterpret_cast<const QRgb*>(rows.constScanLine(y - 2)); });
        EXPECT_EQ(taken, c.Taken);
        if (!taken) {
            ExpectPalettePng(image, raw);
            // A refused call leaves the palette, indices and Untouched state exactly as loaded.
            EXPECT_TRUE(image.Untouched());
            continue;
        }
        QImage expected = before;
        for (size_t i = 0; i < c.Colours.size(); ++i) expected.setPixel(int(i) + 1, 2, c.Colours[i]);
        const TPngImage reread = Load(Save(image));
        EXPECT_EQ(reread.ColorType(), COLOR_PALETTE);
        EXPECT_EQ(reread.BitDepth(), c.DepthAfter);
        ASSERT_EQ(int(reread.Palette().size()), c.PaletteAfter);
        // Old entries keep their place and colour; new colours only ever follow them.
        for (int i = 0; i < c.PaletteSize; ++i)
            EXPECT_EQ(reread.Palette()[size_t(i)], RGBColor(raw.Palette[size_t(i)].red, raw.Palette[size_t(i)].green, raw.Palette[size_t(i)].blue));
        EXPECT_EQ(reread.Transparency(), c.TransparencyAfter);
        ExpectSamePixels(reread.ToQImage(), expected);
        // Pixels left as they were keep their indices.
        for (int y = 0; y < raw.Height; ++y)
            for (int x = 0; x < raw.Width; ++x)
                if (y != 2 || x < 1 || x > int(c.Colours.size()))
                    ASSERT_EQ(reread.PixelIndex(x, y), IndexAt(x, y, c.Depth) % c.PaletteSize) << x << "," << y;
    }
}

// An image whose rows came back to the pixels of a PNG takes that PNG's look (the palette appended to is cut
// back, the depth it grew to falls back) and writes its bytes; one that still shows another colour, or a PNG
// of another size or colour type, is refused and left as it was.
TEST(PngImage, PixelsBackAtAPngTakeItsLook)
{
    const TRawPng raw = PalettePng(2, 4, {255, 0}, false);
    const QByteArray read = WriteRaw(raw);
    // Same rows plus a copy of the first one, so only the height differs.
    TRawPng taller = raw;
    taller.Height += 1;
    taller.Rows.push_back(raw.Rows[0]);
    TRawPng grey;
    grey.Width = raw.Width;
    grey.Height = raw.Height;
    grey.ColorType = PNG_COLOR_TYPE_GRAY;
    // The grey picture keeps the default depth of 8, so each row is one 0x40 byte per pixel.
    grey.Rows.assign(size_t(raw.Height), std::vector<uint8_t>(size_t(raw.Width), 0x40));
    // Entry 3 shows entry 0's colour: rows given back choose one of the two.
    TRawPng twice = raw;
    twice.Palette[3] = twice.Palette[0];
    const QByteArray readTwice = WriteRaw(twice);
    const struct {
        const char* Case;
        QByteArray Read;
        bool Back; // the red pixel given its colour as read again
        QByteArray Png;
        bool Taken;
    } cases[] = {
        {"back at the pixels read", read, true, read, true},
        {"a pixel still red", read, false, read, false},
        {"a grey PNG of the same size", read, true, WriteRaw(grey), false},
        {"a PNG of another size", read, true, WriteRaw(taller), false},
        {"a palette showing a colour twice", readTwice, true, readTwice, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TPngImage image = Load(c.Read);
        const QImage before = image.ToQImage();
        // Red at x = 5 of row 3 is a fifth colour for the four-entry, 2-bit palette, so the depth
        // grows to 4.
        QImage row = before.copy(0, 3, image.Width(), 1);
        row.setPixel(5, 0, qRgba(255, 0, 0, 255));
        // The callback captures row by reference, so assigning row a fresh copy below changes what
        // the second call hands over.
        const auto given = [&](int) { return reinterpret_cast<const QRgb*>(row.constScanLine(0)); };
        ASSERT_TRUE(image.SetArgbRows(3, 1, given));
        ASSERT_EQ(image.BitDepth(), 4) << "the fifth colour";
        if (c.Back) {
            row = before.copy(0, 3, image.Width(), 1);
            ASSERT_TRUE(image.SetArgbRows(3, 1, given));
        }
        // A copy to check that a refused TakeLookOf leaves palette and depth alone.
        const TPngImage edited = image;
        EXPECT_EQ(image.TakeLookOf(c.Png), c.Taken);
        if (!c.Taken) {
            EXPECT_EQ(image.Palette(), edited.Palette());
            EXPECT_EQ(image.BitDepth(), edited.BitDepth());
            EXPECT_FALSE(image.Untouched());
            continue;
        }
        // Once taken, the image matches the PNG read: four entries, depth 2, the same tRNS and
        // indices. It is untouched again and saves those same bytes.
        ExpectPalettePng(image, raw);
        EXPECT_TRUE(image.Untouched());
        EXPECT_EQ(Save(image), read);
    }
}

TEST(PngImage, BlankPaletteImageWithPaletteAndTransparencyIsWritten)
{
    // What the icon encoder builds: entry 0 transparent, the others from the colour image.
    TPngImage image;
    image.CreateBlank(COLOR_PALETTE, 1, 3, 2);
    // A palette image with no palette cannot be written.
    EXPECT_THROW(Save(image), EInvalidGraphicOperation); // no palette yet
    image.SetPalette({RGBColor(0xDE, 0xFA, 0), RGBColor(0x10, 0x80, 0xF0)});
    // A one-value tRNS makes entry 0 transparent and entry 1 opaque, hence ptmBit.
    image.SetTransparency(QByteArray(1, '\0'));
    image.SetPixelIndex(1, 0, 1);
    EXPECT_EQ(image.TransparencyMode(), ptmBit);
    const QByteArray written = Save(image);
    const TPngImage reread = Load(written);
    EXPECT_EQ(reread.BitDepth(), 1);
    EXPECT_EQ(reread.Palette(), image.Palette());
    EXPECT_EQ(reread.Transparency(), QByteArray(1, '\0'));
    EXPECT_EQ(reread.PixelIndex(1, 0), 1);
    // Pixel (0, 0) keeps the blank's index 0.
    EXPECT_EQ(reread.PixelIndex(0, 0), 0);
    ExpectSamePixels(QtDecode(written), image.ToQImage());
    EXPECT_EQ(image.ToQImage().pixel(1, 0), qRgba(0x10, 0x80, 0xF0, 255));

    // Three colours do not fit a 1-bit palette, which holds two.
    EXPECT_THROW(image.SetPalette(TColorArray(3)), EInvalidGraphicOperation);
    // Depth 3 is not a depth PNG allows for palettes.
    EXPECT_THROW(image.CreateBlank(COLOR_PALETTE, 3, 1, 1), EInvalidGraphicOperation);
}

// --- Damaged files -------------------------------------------------------------------------------------

// The offset of the first chunk of a type.
int ChunkOffset(const QByteArray& png, const char* type)
{
    // Chunks start after the 8-byte signature. Each is a 4-byte length, a 4-byte type, its data
    // and a 4-byte CRC, so the next starts 12 + length further on: the 13-byte IHDR at 8 is
    // followed by a chunk at 33.
    for (int at = 8; at + 8 <= png.size();) {
        const uint32_t length = (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) | uint8_t(png[at + 3]);
        if (png.mid(at + 4, 4) == type) return at;
        at += 12 + int(length);
    }
    ADD_FAILURE() << "no chunk " << type;
    return 0;
}

void PutBigEndian(QByteArray& bytes, int at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}

// A new IHDR size with a correct CRC, so that only the size is wrong.
QByteArray WithSize(QByteArray png, uint32_t width, uint32_t height)
{
    // IHDR data starts at 16 (8 signature, 4 length, 4 type), with the width at 16 and the height
    // at 20.
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored right
    // after them at 29.
    PutBigEndian(png, 29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
    return png;
}

TEST(PngImage, DamagedFilesRaiseInvalidGraphic)
{
    TRawPng rgba;
    rgba.Width = 64;
    rgba.Height = 64;
    rgba.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // 64 by 64 RGBA, with every byte 0x5A.
    rgba.Rows.assign(64, std::vector<uint8_t>(64 * 4, 0x5A));
    const QByteArray good = WriteRaw(rgba);
    const int idat = ChunkOffset(good, "IDAT");
    // The offset of IEND; the byte before it is the last CRC byte of the chunk that precedes IEND.
    const int idatEnd = ChunkOffset(good, "IEND");
    const auto flipped = [&](int at) {
        QByteArray bytes = good;
        // Flipping bit 0x40 changes one byte and nothing else.
        bytes[at] = char(bytes[at] ^ 0x40);
        return bytes;
    };
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"no signature", QByteArray("GIF89a") + good.mid(6)},
        {"IHDR CRC", flipped(29)},
        {"IDAT CRC", flipped(idatEnd - 1)},
        {"IDAT data", flipped(idat + 8 + 2)},
        {"IDAT truncated", good.left(idat + 20)},
        {"no IEND", good.left(good.size() - 12)},
        {"chunk length past the end", [&] { QByteArray b = good; PutBigEndian(b, idat, 0x7FFFFFF0); return b; }()},
        {"zero width", WithSize(good, 0, 64)},
        {"huge dimensions", WithSize(good, 0x7FFFFFFF, 0x7FFFFFFF)},
        {"too many samples", WithSize(good, 20000, 20000)},
        {"too little data for the size", WithSize(good, 8000, 8000)},
        {"rows missing", WithSize(good, 64, 65)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytesStream stream(c.Bytes);
        TPngImage image;
        // A picture is loaded first, so Empty below shows that a failed load clears what was
        // there.
        image.AssignImage(AsymmetricImage(255), true);
        EXPECT_THROW(image.LoadFromStream(stream), EInvalidGraphic);
        EXPECT_TRUE(image.Empty());
        EXPECT_FALSE(image.Untouched());
    }
}

// The picture Qt decodes, shown at Shown pixels by the pixel nearest each one's middle.
QImage NearestOf(const QImage& Full, QSize Shown)
{
    QImage shown(Shown, QImage::Format_ARGB32);
    for (int y = 0; y < Shown.height(); ++y)
        for (int x = 0; x < Shown.width(); ++x)
            shown.setPixel(x, y, Full.pixel(int((2 * x + 1) * Full.width() / (2 * Shown.width())),
                                            int((2 * y + 1) * Full.height() / (2 * Shown.height()))));
    return shown;
}

TEST(PngImage, ScaledReadingShowsTheNearestPixelsOfEveryColourTypeAndDepth)
{
    std::vector<std::pair<std::string, TRawPng>> pictures;
    for (const TPaletteCase& c : PaletteCases)
        pictures.emplace_back("palette " + std::to_string(c.Depth) + (c.Interlaced ? " interlaced" : ""),
                              PalettePng(c.Depth, c.PaletteSize, c.Alpha, c.Interlaced));
    const TTrueColorCase trueColours[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, COLOR_GRAYSCALE, ptmNone},
        {"grey 2 tRNS", PNG_COLOR_TYPE_GRAY, 2, true, COLOR_GRAYSCALE, ptmBit},
        {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, true, COLOR_GRAYSCALE, ptmBit},
        {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, COLOR_GRAYSCALEALPHA, ptmPartial},
        {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, true, COLOR_RGB, ptmBit},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, COLOR_RGB, ptmNone},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, COLOR_RGBALPHA, ptmPartial},
    };
    for (const TTrueColorCase& c : trueColours) {
        pictures.emplace_back(c.Name, TrueColorPng(c));
        TRawPng interlaced = TrueColorPng(c);
        interlaced.Interlaced = true;
        pictures.emplace_back(std::string(c.Name) + " interlaced", interlaced);
    }
    for (const auto& [name, raw] : pictures) {
        SCOPED_TRACE(name);
        const QByteArray bytes = WriteRaw(raw);
        const QImage qt = QtDecode(bytes);
        int64_t width = 0, height = 0;
        // PngHeaderSides gives the size from IHDR alone, which must agree with Qt's full decode.
        ASSERT_TRUE(PngHeaderSides(bytes, width, height));
        EXPECT_EQ(QSize(int(width), int(height)), qt.size());
        // Room for the whole picture: every pixel as Qt decodes it; less: the aspect kept, the nearest pixels.
        ExpectSamePixels(ReadPngScaled(bytes, QSize(100, 100)), qt);
        const QImage small = ReadPngScaled(bytes, QSize(4, 4));
        // A smaller box keeps the aspect ratio, as QSize::scaled does.
        EXPECT_EQ(small.size(), qt.size().scaled(4, 4, Qt::KeepAspectRatio));
        ExpectSamePixels(small, NearestOf(qt, small.size()));
        // A wide, low box is limited by its height, so the width shrinks in the same ratio.
        ExpectSamePixels(ReadPngScaled(bytes, QSize(100, 2)), NearestOf(qt, qt.size().scaled(100, 2, Qt::KeepAspectRatio)));
    }
}

TEST(PngImage, ScaledReadingStopsWhenCancelledAndRefusesDamagedFiles)
{
    TRawPng rgba;
    rgba.Width = 300;
    rgba.Height = 300;
    rgba.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.Rows.assign(300, std::vector<uint8_t>(300 * 4, 0x5A));
    const QByteArray good = WriteRaw(rgba);
    std::atomic<bool> cancel(true);
    // With cancel set before the call, no picture is returned: the result is null rather than
    // partial.
    EXPECT_TRUE(ReadPngScaled(good, QSize(10, 10), &cancel).isNull());
    cancel = false;
    // The 300 by 300 square fills the 10 by 10 box.
    EXPECT_EQ(ReadPngScaled(good, QSize(10, 10), &cancel).size(), QSize(10, 10));
    const int idat = ChunkOffset(good, "IDAT");
    int64_t width = 0, height = 0;
    EXPECT_FALSE(PngHeaderSides(QByteArray("GIF89a") + good.mid(6), width, height));
    // 20 bytes end inside IHDR, after the width but before the height.
    EXPECT_FALSE(PngHeaderSides(good.left(20), width, height));
    for (const QByteArray& bytes : {QByteArray(), QByteArray(QByteArray("GIF89a") + good.mid(6)), good.left(idat + 20),
                                    WithSize(good, 0, 64), WithSize(good, 0x7FFFFFFF, 0x7FFFFFFF), WithSize(good, 20000, 20000),
                                    WithSize(good, 300, 301)})
        EXPECT_THROW(ReadPngScaled(bytes, QSize(10, 10)), EInvalidGraphic) << bytes.size();
}

// --- Interop ---------------------------------------------------------------------------------------------

// icotool reads our PNG both as the image of a classic icon (decoded by its own libpng reader) and as a raw
// PNG image; what it extracts shows the same pixels.
TEST(PngImageInterop, IcotoolDecodesOurPngs)
{
    REQUIRE_PEER_TOOL(icotool, "icotool");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    TPngImage rgba;
    rgba.AssignImage(AsymmetricImage(-1), true);
    // Growing to 16 by 16 adds transparent samples, as SetSizeKeepsTheTopLeftAndClearsNewSamples
    // shows.
    rgba.SetSize(16, 16);
    TPngImage palette = Load(WriteRaw(PalettePng(4, 16, {0, 255, 255, 0}, false)));
    // The palette image grows from 13 by 7; new pixels take index 0, which this tRNS makes
    // transparent.
    palette.SetSize(16, 16);
    TPngImage opaque;
    opaque.AssignImage(AsymmetricImage(255), false);
    opaque.SetSize(16, 16);
    const struct {
        const char* Name;
        const TPngImage* Image;
    } cases[] = {{"rgba", &rgba}, {"palette", &palette}, {"rgb", &opaque}};
    for (const auto& c : cases) {
        for (const bool raw : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (raw ? " raw" : " classic"));
            const QString base = dir.filePath(QStringLiteral("%1-%2").arg(QString::fromLatin1(c.Name)).arg(raw));
            QFile file(base + QStringLiteral(".png"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Save(*c.Image));
            file.close();
            const QString ico = base + QStringLiteral(".ico");
            // --raw stores our PNG unchanged in the icon; the other form has icotool decode it and
            // build a classic icon image.
            const QStringList create = raw ? QStringList{QStringLiteral("-c"), QStringLiteral("-o"), ico, QStringLiteral("--raw=") + file.fileName()}
                                           : QStringList{QStringLiteral("-c"), QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-o"), ico, file.fileName()};
            const TPeerToolResult made = RunPeerTool(icotool, create);
            ASSERT_TRUE(made.Ok()) << made.Describe().toStdString();
            const QString out = base + QStringLiteral("-out");
            ASSERT_TRUE(QDir().mkpath(out));
            const TPeerToolResult extracted = RunPeerTool(icotool, {QStringLiteral("-x"), QStringLiteral("-o"), out, ico});
            ASSERT_TRUE(extracted.Ok()) << extracted.Describe().toStdString();
            // Extraction from a one-image icon must yield exactly one PNG file.
            const QStringList files = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files);
            ASSERT_EQ(files.size(), 1);
            QFile result(QDir(out).filePath(files.first()));
            ASSERT_TRUE(result.open(QIODevice::ReadOnly));
            // Whichever way icotool stored the image, what it extracts must show our pixels.
            ExpectSamePixels(QtDecode(result.readAll()), c.Image->ToQImage());
        }
    }
}

} // namespace
