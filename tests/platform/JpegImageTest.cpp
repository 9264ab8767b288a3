// JPEG pictures: colour, grey and CMYK files (made by libjpeg's compressor) decode to opaque pixels
// close to what was encoded; damaged data raises instead of ending the process.
#include "platform/JpegImage.h"
#include "platform/Streams.h"

#include <QImageReader>
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpeg_image_test {

// Any exception from LoadFromStream reaches the caller, which is how the damaged-data test sees
// EInvalidGraphic.
TJPEGImage Load(const QByteArray& bytes)
{
    TBytesStream stream(bytes);
    TJPEGImage image;
    image.LoadFromStream(stream);
    return image;
}

// Blocks of asymmetric colours, as wide as a subsampled colour block, so that each is flat for the encoder.
QRgb BlockColor(int x, int y)
{
    static const QRgb colors[] = {qRgb(0x10, 0x80, 0xF0), qRgb(0xF0, 0x30, 0x10), qRgb(0x20, 0xC0, 0x40), qRgb(0xFF, 0xFF, 0xFF)};
    // Blocks change every 16 pixels along a diagonal: (20, 5) gives (1 + 0) % 4 = 1, the red
    // block, and (40, 20) gives (2 + 1) % 4 = 3, white.
    return colors[(x / 16 + y / 16) % 4];
}

QImage Blocks(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, BlockColor(x, y));
    return image;
}

// Near the edges of the blocks, colours bleed; InnerOnly leaves them out.
void ExpectClose(const QImage& actual, const QImage& expected, int tolerance, bool innerOnly = false)
{
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.format(), QImage::Format_ARGB32);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            // Only the middle 8 × 8 of each 16 × 16 block is checked when innerOnly is set: x = 19
            // has x % 16 = 3 and is skipped, x = 20 is kept.
            if (innerOnly && (x % 16 < 4 || x % 16 > 11 || y % 16 < 4 || y % 16 > 11)) continue;
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            // ASSERT stops at the first bad pixel by returning from this helper, so one fault is
            // not reported thousands of times.
            ASSERT_EQ(qAlpha(a), 255);
            ASSERT_LE(std::abs(qRed(a) - qRed(e)), tolerance) << x << "," << y;
            ASSERT_LE(std::abs(qGreen(a) - qGreen(e)), tolerance) << x << "," << y;
            ASSERT_LE(std::abs(qBlue(a) - qBlue(e)), tolerance) << x << "," << y;
        }
}

// Manager must stay the first member: error_exit receives a pointer to it through info.err and
// casts that back to the whole struct to reach Jump.
struct TJpegWriteError {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
};

struct TJpegSource {
    int Width = 0;
    int Height = 0;
    int Components = 3;
    J_COLOR_SPACE ColorSpace = JCS_RGB;
    bool Adobe = false;
    bool Progressive = false;
    std::vector<uint8_t> Samples; // rows top-down, Components bytes a pixel
};

// A JPEG through libjpeg's compressor, so that the tests need no image plugin.
QByteArray Compress(const TJpegSource& source)
{
    jpeg_compress_struct info{};
    TJpegWriteError error{};
    info.err = jpeg_std_error(&error.Manager);
    // libjpeg's standard error_exit ends the process; jumping back to the setjmp below turns a
    // compressor failure into a test failure instead.
    error.Manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<TJpegWriteError*>(common->err)->Jump, 1); };
    // out starts null so the cleanup after a jump can free it whether or not the memory
    // destination was set up.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        ADD_FAILURE() << "libjpeg could not write the test image";
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(source.Width);
    info.image_height = JDIMENSION(source.Height);
    info.input_components = source.Components;
    info.in_color_space = source.ColorSpace;
    // libjpeg needs in_color_space set before jpeg_set_defaults; jpeg_set_colorspace then keeps
    // the file in the source's colour space, and the marker flag is set after it so that each
    // case's choice wins.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, source.ColorSpace);
    info.write_Adobe_marker = source.Adobe;
    // Quality 100 keeps the decoded colours within the tolerances the tests use.
    jpeg_set_quality(&info, 100, TRUE);
    if (source.Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are packed, so row n starts at n × Width × Components: row 2 of a 48-wide RGB image
        // starts at byte 288. JSAMPROW is not const, hence the cast.
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(source.Samples.data()) + size_t(info.next_scanline) * source.Width * source.Components};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer comes from jpeg_mem_dest's malloc, so it is copied into the QByteArray before
    // free.
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

TJpegSource FromImage(const QImage& image, bool grey, bool progressive)
{
    TJpegSource source;
    source.Width = image.width();
    source.Height = image.height();
    source.Components = grey ? 1 : 3;
    source.ColorSpace = grey ? JCS_GRAYSCALE : JCS_RGB;
    source.Progressive = progressive;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Grey sources come from a Grayscale8 round trip, so red equals the other channels and
            // one byte per pixel is enough.
            if (grey) source.Samples.push_back(uint8_t(qRed(c)));
            else source.Samples.insert(source.Samples.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
        }
    return source;
}

TEST(JpegImage, ColourAndGreyFilesDecodeToOpaquePixels)
{
    const QImage colour = Blocks(48, 32);
    // Converted back to RGB32 so the grey source can be compared channel by channel with the
    // decoder's output.
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    const bool qtReadsJpeg = QImageReader::supportedImageFormats().contains("jpeg");
    const struct {
        const char* Name;
        QImage Source;
        bool Grey;
        bool Progressive;
    } cases[] = {{"colour", colour, false, false}, {"progressive", colour, false, true}, {"grey", grey, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray bytes = Compress(FromImage(c.Source, c.Grey, c.Progressive));
        const TJPEGImage image = Load(bytes);
        EXPECT_EQ(image.Width(), 48);
        EXPECT_EQ(image.Height(), 32);
        ExpectClose(image.ToQImage(), c.Source.convertToFormat(QImage::Format_ARGB32), 8, true);
        // Qt's decoder, when its plugin is present, is a second reference for the same bytes, so
        // edges count too and the tolerance is tighter.
        if (qtReadsJpeg) ExpectClose(image.ToQImage(), QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_ARGB32), 3);
        TBytesStream saved;
        image.SaveToStream(saved);
        // Saving gives back the exact loaded bytes, not a re-encoding.
        EXPECT_EQ(saved.Bytes(), bytes);
    }
}

TEST(JpegImage, CmykFilesBecomeRgb)
{
    // C, M, Y, K of a colour with 20 % black, and the colour they make.
    const std::vector<uint8_t> ink = {0x00, 0x80, 0xF0, 0x33};
    // Each channel is 255 minus its ink, scaled by 255 minus black: 255 − 0x33 = 0xCC for red,
    // 0xCC × 0x7F / 0xFF = 101 for green and 0xCC × 0x0F / 0xFF = 12 for blue.
    const QRgb expected = qRgb(0xCC, 0xCC * 0x7F / 0xFF, 0xCC * 0x0F / 0xFF);
    for (bool adobe : {false, true}) {
        SCOPED_TRACE(adobe ? "Adobe" : "plain");
        TJpegSource source;
        source.Width = 16;
        source.Height = 8;
        source.Components = 4;
        source.ColorSpace = JCS_CMYK;
        source.Adobe = adobe;
        // Adobe files store the inks inverted.
        for (int i = 0; i < source.Width * source.Height; ++i)
            for (uint8_t v : ink) source.Samples.push_back(adobe ? uint8_t(255 - v) : v);
        const TJPEGImage image = Load(Compress(source));
        QImage flat(16, 8, QImage::Format_ARGB32);
        flat.fill(expected);
        ExpectClose(image.ToQImage(), flat, 4);
    }
}

TEST(JpegImage, DamagedDataRaisesInvalidGraphic)
{
    const QByteArray good = Compress(FromImage(Blocks(64, 48), false, false));
    // "header only" ends four bytes after the start-of-scan marker; "zero height" clears the two
    // height bytes that follow the SOF0 marker, its length field and its precision byte.
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray(300, '\x5A')},
        {"signature only", good.left(2)},
        {"header only", good.left(good.indexOf("\xFF\xDA") + 4)},
        {"half the scan", good.left(good.size() / 2)},
        {"no end of image", good.left(good.size() - 2)},
        {"zero height", [&] { QByteArray b = good; const int sof = int(b.indexOf("\xFF\xC0")); b[sof + 5] = b[sof + 6] = 0; return b; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytesStream stream(c.Bytes);
        TJPEGImage image;
        EXPECT_THROW(image.LoadFromStream(stream), EInvalidGraphic);
        // A failed load leaves no picture and no stored bytes behind.
        EXPECT_TRUE(image.Empty());
        EXPECT_TRUE(image.Data().isEmpty());
    }
}

} // namespace
