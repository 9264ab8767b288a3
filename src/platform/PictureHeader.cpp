/*
 * Reads a picture's width and height from its header bytes where the format is recognised (PNG,
 * BMP, JPEG, GIF, "8BPS", and icon or cursor directories). Any other format is handed to Qt's
 * image reader, which reports a size without the picture being decoded.
 */
#include "PictureHeader.h"

#include "BinaryReader.h"
#include "Icon.h"
#include "PngImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace {

uint16_t Big16(const QByteArray& b, int64_t at) { return qFromBigEndian<uint16_t>(b.constData() + at); }
uint32_t Big32(const QByteArray& b, int64_t at) { return qFromBigEndian<uint32_t>(b.constData() + at); }

// The first start-of-frame marker's sides; the markers before it are walked by their lengths.
bool JpegSides(const QByteArray& b, int64_t& Width, int64_t& Height)
{
    // Starts after the two-byte start-of-image marker that the caller has already matched.
    int64_t at = 2;
    while (at + 4 <= b.size()) {
        if (uint8_t(b.at(qsizetype(at))) != 0xFF) return false;
        const uint8_t marker = uint8_t(b.at(qsizetype(at + 1)));
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // Start-of-image, TEM and RST0 to RST7 carry no length field, so only their two marker
        // bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const int64_t length = Big16(b, at + 2);
        if (length < 2) return false;
        // C0 to CF are start-of-frame markers except C4, C8 and CC, which share that range but are
        // not frames.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size()) return false;
            // After the length come one precision byte, then height and width, each two bytes
            // big-endian.
            Height = Big16(b, at + 5);
            Width = Big16(b, at + 7);
            return true;
        }
        // The length counts its own two bytes but not the marker's two.
        at += 2 + length;
    }
    return false;
}

} // namespace

bool PictureHeaderSides(const QByteArray& Bytes, int64_t& Width, int64_t& Height)
{
    Width = Height = 0;
    const TBinaryReader r(Bytes);
    if (PngHeaderSides(Bytes, Width, Height)) return true;
    if (Bytes.startsWith("BM") && r.Has(14, 4)) {
        const uint32_t header = r.U32(14);
        // A 12-byte header holds 16-bit sides. Larger headers hold signed 32-bit sides, where a
        // negative height marks top-down rows, so absolute values are taken.
        if (header == 12 && r.Has(18, 4)) {
            Width = r.U16(18);
            Height = r.U16(20);
            return true;
        }
        if (header >= 16 && r.Has(18, 8)) {
            Width = std::abs(int64_t(int32_t(r.U32(18))));
            Height = std::abs(int64_t(int32_t(r.U32(22))));
            return true;
        }
        return false;
    }
    if (Bytes.startsWith("\xFF\xD8")) return JpegSides(Bytes, Width, Height);
    if ((Bytes.startsWith("GIF87a") || Bytes.startsWith("GIF89a")) && r.Has(6, 4)) {
        Width = r.U16(6);
        Height = r.U16(8);
        return true;
    }
    if (Bytes.startsWith("8BPS") && Bytes.size() >= 22) {
        Height = Big32(Bytes, 14);
        Width = Big32(Bytes, 18);
        return true;
    }
    // A reserved word of 0 and a type of 1 or 2 mark an icon or cursor directory. The size
    // reported is the one TIcon chooses, and an empty one counts as failure.
    if (r.Has(0, 6) && r.U16(0) == 0 && (r.U16(2) == 1 || r.U16(2) == 2)) {
        const QSize chosen = TIcon::ChosenImageSize(Bytes);
        if (chosen.isEmpty()) return false;
        Width = chosen.width();
        Height = chosen.height();
        return true;
    }
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // An invalid size means no installed image handler could tell the sides.
    if (!size.isValid()) return false;
    Width = size.width();
    Height = size.height();
    return true;
}
