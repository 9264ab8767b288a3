// PNG pictures: read; an untouched picture writes the bytes it was read from; written again by us, it reads
// back with the same colour type, depth, palette, transparency and pixels. Read at a size shown, a picture
// read whole comes out at that size; read row by row at its own size (as the bitmap editor reads big
// pictures), it has the pixels of the whole reading.
#include "FuzzCommon.h"

#include "platform/PngImage.h"
#include "platform/Streams.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QSize scaled;
    FuzzRun([&] { scaled = ReadPngScaled(FuzzBytes(data, size), QSize(64, 48)).size(); });
    // The rows one at a time at the picture's own size (65535 bounds any side a PNG can give here).
    QImage rows;
    FuzzRun([&] {
        const QByteArray bytes = FuzzBytes(data, size);
        ReadPngShownRows(bytes, QSize(65535, 65535), [&](int Y, const QRgb* Row) {
            if (rows.isNull()) {
                int64_t width = 0, height = 0;
                PngHeaderSides(bytes, width, height);
                rows = QImage(int(width), int(height), QImage::Format_ARGB32);
                if (rows.isNull()) throw std::bad_alloc();
            }
            if (Y < 0 || Y >= rows.height()) FuzzFinding(QStringLiteral("a row read one at a time is outside the picture"));
            std::memcpy(rows.scanLine(Y), Row, size_t(rows.width()) * 4);
        });
    });
    FuzzRun([&] {
        TCustomMemoryStream input(data, int64_t(size));
        TPngImage image;
        image.LoadFromStream(input);
        const QImage shown = image.ToQImage();
        if (shown.width() != image.Width() || shown.height() != image.Height())
            FuzzFinding(QStringLiteral("the shown picture has another size"));
        if (scaled.isValid() && scaled != shown.size().boundedTo(shown.size().scaled(64, 48, Qt::KeepAspectRatio)).expandedTo(QSize(1, 1)))
            FuzzFinding(QStringLiteral("the picture read at a size shown has another size"));
        if (!rows.isNull() && rows != shown) FuzzFinding(QStringLiteral("the rows read one at a time have other pixels"));

        TBytesStream untouched;
        image.SaveToStream(untouched);
        if (untouched.Bytes() != FuzzBytes(data, size).left(input.Position()))
            FuzzFinding(QStringLiteral("an untouched PNG is not written as it was read"));

        TPngImage changed(image);
        changed.ScanLine(0);
        TBytesStream written;
        changed.SaveToStream(written);
        TPngImage reread;
        try {
            written.SetPosition(0);
            reread.LoadFromStream(written);
        } catch (const Exception& e) {
            FuzzFinding(QStringLiteral("a PNG we wrote cannot be read: ") + e.Message());
        }
        if (reread.ColorType() != image.ColorType() || reread.BitDepth() != image.BitDepth() ||
            reread.Palette() != image.Palette() || reread.HasTransparencyChunk() != image.HasTransparencyChunk() ||
            reread.Transparency() != image.Transparency() || reread.TransparentColor() != image.TransparentColor())
            FuzzFinding(QStringLiteral("a PNG we wrote reads back with other chunks"));
        if (reread.ToQImage() != shown) FuzzFinding(QStringLiteral("a PNG we wrote reads back with other pixels"));
    });
    return 0;
}
