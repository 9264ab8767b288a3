#include "BitmapReducedRead.h"

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {
uint32_t Le32(const uint8_t* At) { return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24; }
uint16_t Le16(const uint8_t* At) { return uint16_t(At[0] | At[1] << 8); }
void Put32(uint8_t* At, uint32_t Value)
{
    for (int i = 0; i < 4; ++i) At[i] = uint8_t(Value >> (8 * i));
}
int64_t Stride(int64_t Width, int Bits) { return (Width * Bits + 31) / 32 * 4; }
} // namespace

QByteArray ReducedBitmapFile(const QByteArray& File, QSize Shown)
{
    const auto* d = reinterpret_cast<const uint8_t*>(File.constData());
    const int64_t n = File.size();
    if (n < 14 + 40 || d[0] != 'B' || d[1] != 'M' || Shown.width() < 1 || Shown.height() < 1) return {};
    const uint32_t headerSize = Le32(d + 14);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) return {};
    if (14 + int64_t(headerSize) > n) return {};
    // A profile lies past the pixels, where the reduced file would not keep it.
    if (headerSize == 124 && (Le32(d + 14 + 112) != 0 || Le32(d + 14 + 116) != 0)) return {};
    const int64_t width = int32_t(Le32(d + 18));
    const int64_t signedHeight = int32_t(Le32(d + 22));
    const int64_t height = std::llabs(signedHeight);
    const int bits = Le16(d + 28);
    const uint32_t compression = Le32(d + 30);
    const bool fields = compression == 3 || compression == 6;
    if (!(compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
        !(fields && (bits == 16 || bits == 32)))
        return {};
    if (Le16(d + 26) != 1 || width <= 0 || height <= 0) return {};
    if (Shown.width() >= width && Shown.height() >= height) return {};
    if (Shown.width() > width || Shown.height() > height) return {};
    // The header, masks, palette and any gap up to the pixels go over as they are.
    const int64_t offBits = Le32(d + 10);
    // Where the decoder would look for the pixels of an offset short of the masks and palette is its own.
    const int64_t masks = fields && headerSize == 40 ? (compression == 6 ? 16 : 12) : 0;
    const int64_t colours = Le32(d + 46) != 0 ? int64_t(Le32(d + 46)) : (bits <= 8 ? int64_t(1) << bits : 0);
    if (colours > n || offBits < 14 + int64_t(headerSize) + masks + colours * 4 || offBits > n) return {};
    const int64_t stride = Stride(width, bits);
    if (stride > (n - offBits) / height) return {};
    const int w = Shown.width(), h = Shown.height();
    const int64_t newStride = Stride(w, bits);

    QByteArray out(qsizetype(offBits + newStride * h), '\0');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(o, d, size_t(offBits));
    Put32(o + 2, uint32_t(out.size()));
    Put32(o + 18, uint32_t(w));
    Put32(o + 22, uint32_t(signedHeight < 0 ? -int64_t(h) : int64_t(h)));
    Put32(o + 34, uint32_t(newStride * h));

    std::vector<int64_t> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) columns[size_t(x)] = int64_t(x) * width / w;
    const bool bottomUp = signedHeight > 0;
    const int bytes = bits / 8;
    bool alphaShown = false;
    for (int y = 0; y < h; ++y) {
        const int64_t sourceY = int64_t(y) * height / h;
        const uint8_t* in = d + offBits + (bottomUp ? height - 1 - sourceY : sourceY) * stride;
        uint8_t* row = o + offBits + (bottomUp ? h - 1 - y : y) * newStride;
        if (bits < 8) {
            const int perByte = 8 / bits, mask = (1 << bits) - 1;
            for (int x = 0; x < w; ++x) {
                const int64_t sx = columns[size_t(x)];
                const int index = in[sx / perByte] >> ((perByte - 1 - sx % perByte) * bits) & mask;
                row[x / perByte] |= uint8_t(index << ((perByte - 1 - x % perByte) * bits));
            }
            continue;
        }
        for (int x = 0; x < w; ++x) std::memcpy(row + x * bytes, in + columns[size_t(x)] * bytes, size_t(bytes));
        if (bits == 32 && compression == 0 && !alphaShown)
            for (int x = 0; x < w && !alphaShown; ++x) alphaShown = row[x * 4 + 3] != 0;
    }
    // The whole picture has alpha when any fourth byte is set: so must the reduced one.
    if (bits == 32 && compression == 0 && !alphaShown)
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* in = d + offBits + y * stride;
            for (int64_t x = 0; x < width; ++x)
                if (in[x * 4 + 3] != 0) return {};
        }
    return out;
}
