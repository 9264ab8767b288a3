// JPEG pictures: read and decode; the picture is opaque, and is written as it was read. Read reduced to a
// size shown, it has that size and is opaque too.
#include "FuzzCommon.h"

#include "platform/JpegImage.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRun([&] {
        TCustomMemoryStream input(data, int64_t(size));
        TJPEGImage image;
        image.LoadFromStream(input);
        const QImage shown = image.ToQImage();
        if (shown.isNull() || shown.format() != QImage::Format_ARGB32 || shown.width() != image.Width())
            FuzzFinding(QStringLiteral("a decoded JPEG has no ARGB32 picture"));
        for (int y = 0; y < shown.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if (qAlpha(row[x]) != 255) FuzzFinding(QStringLiteral("a decoded JPEG is not opaque"));
        }
        QImage reduced;
        try {
            reduced = ReadJpegScaled(FuzzBytes(data, size), QSize(64, 48));
        } catch (const Exception&) {
            // libjpeg's reduced decoding may refuse damage that the whole decoding pads over; not a finding.
        }
        if (!reduced.isNull()) {
            if (reduced.size() != shown.size().boundedTo(shown.size().scaled(64, 48, Qt::KeepAspectRatio)).expandedTo(QSize(1, 1)))
                FuzzFinding(QStringLiteral("a JPEG read at a size shown has another size"));
            for (int y = 0; y < reduced.height(); ++y)
                for (int x = 0; x < reduced.width(); ++x)
                    if (qAlpha(reduced.pixel(x, y)) != 255) FuzzFinding(QStringLiteral("a reduced JPEG is not opaque"));
        }
        TBytesStream saved;
        image.SaveToStream(saved);
        if (saved.Bytes() != FuzzBytes(data, size)) FuzzFinding(QStringLiteral("a JPEG is not written as it was read"));
    });
    return 0;
}
