#include "BitmapReducedRead.h"

#include <QRect>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <vector>

namespace {
uint32_t Le32(const uint8_t* At) { return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24; }
uint16_t Le16(const uint8_t* At) { return uint16_t(At[0] | At[1] << 8); }
void Put32(uint8_t* At, uint32_t Value)
{
    for (int i = 0; i < 4; ++i) At[i] = uint8_t(Value >> (8 * i));
}
int64_t Stride(int64_t Width, int Bits) { return (Width * Bits + 31) / 32 * 4; }

// What the whole decoder takes of RLE pixels at most: they cost nothing in the file.
constexpr int64_t MaxRunLengthPixels = int64_t(1) << 25;

// Unpacks the RLE rows (bottom-up) of a Width x Height picture at Bits (8 or 4) that the reduced picture
// shows into Out (W x H uncompressed, bottom-up rows of OutStride bytes), each shown row through a buffer
// of the whole width, the others only walked. False where the data is damaged (where the whole decoder
// raises) or Cancel is set.
bool ReduceRunLength(const uint8_t* Data, int64_t Size, int64_t Width, int64_t Height, int Bits, const QRect& Source,
                     uint8_t* Out, int W, int H, int64_t OutStride, const std::atomic<bool>* Cancel)
{
    std::vector<uint8_t> line(static_cast<size_t>(Width), 0);
    std::vector<int64_t> columns(static_cast<size_t>(W));
    const int64_t sw = Source.width(), sh = Source.height();
    for (int x = 0; x < W; ++x) columns[size_t(x)] = Source.x() + int64_t(x) * sw / W;
    // The reduced row (counted from the top) that shows source row Y (counted from the bottom), or -1.
    const auto shownAs = [&](int64_t Y) -> int64_t {
        if (Y >= Height) return -1;
        const int64_t sourceY = Height - 1 - Y - Source.y();
        if (sourceY < 0 || sourceY >= sh) return -1;
        const int64_t y = (sourceY * H + sh - 1) / sh;
        return y < H && y * sh / H == sourceY ? y : -1;
    };
    int64_t x = 0, y = 0;
    int64_t shown = shownAs(0);
    const auto endRow = [&] {
        if (shown < 0) return;
        uint8_t* row = Out + (H - 1 - shown) * OutStride;
        for (int i = 0; i < W; ++i) {
            const uint8_t index = line[size_t(columns[size_t(i)])];
            if (Bits == 8)
                row[i] = index;
            else
                row[i / 2] |= uint8_t(index << (i % 2 ? 0 : 4));
        }
        std::fill(line.begin(), line.end(), uint8_t(0));
    };
    const auto toRow = [&](int64_t Y) {
        if (Y == y) return;
        endRow();
        y = Y;
        shown = shownAs(y);
        if (Cancel && Cancel->load(std::memory_order_relaxed)) shown = -2;
    };
    int64_t at = 0;
    while (at < Size) {
        if (shown == -2) return false;
        if (at + 2 > Size) return false;
        const int count = Data[at], value = Data[at + 1];
        at += 2;
        if (count > 0) {
            if (y >= Height || x + count > Width) return false;
            if (shown >= 0)
                for (int i = 0; i < count; ++i) line[size_t(x + i)] = uint8_t(Bits == 8 ? value : (i & 1 ? value & 0x0F : value >> 4));
            x += count;
        } else if (value == 0) {
            x = 0;
            toRow(y + 1);
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > Size) return false;
            const int64_t dx = Data[at], dy = Data[at + 1];
            at += 2;
            if (x + dx > Width || y + dy > Height) return false;
            x += dx;
            toRow(y + dy);
        } else {
            const int64_t bytes = Bits == 8 ? value : (value + 1) / 2;
            if (at + bytes + (bytes & 1) > Size) return false;
            if (y >= Height || x + value > Width) return false;
            if (shown >= 0)
                for (int i = 0; i < value; ++i) {
                    const uint8_t b = Data[at + (Bits == 8 ? i : i / 2)];
                    line[size_t(x + i)] = uint8_t(Bits == 8 ? b : (i & 1 ? b & 0x0F : b >> 4));
                }
            x += value;
            at += bytes + (bytes & 1);
        }
    }
    if (shown == -2) return false;
    endRow();
    return true;
}
} // namespace

QByteArray TBitmapFileParts::Prefix(int64_t Count) const
{
    if (Count <= Head.size()) return Head.left(qsizetype(std::max<int64_t>(Count, 0)));
    return Head + Rest.left(qsizetype(std::min<int64_t>(Count - Head.size(), Rest.size())));
}

QByteArray TBitmapFileParts::Joined() const { return Rest.isEmpty() ? Head : Head.isEmpty() ? Rest : Head + Rest; }

const uint8_t* TBitmapFileParts::At(int64_t Offset, int64_t Count) const
{
    if (Offset < 0 || Count < 0) return nullptr;
    if (Offset + Count <= Head.size()) return reinterpret_cast<const uint8_t*>(Head.constData()) + Offset;
    if (Offset < Head.size() || Offset - Head.size() + Count > Rest.size()) return nullptr;
    return reinterpret_cast<const uint8_t*>(Rest.constData()) + (Offset - Head.size());
}

bool RunLengthBitmapFile(const QByteArray& File) { return RunLengthBitmapFile(TBitmapFileParts{File, {}}); }

bool RunLengthBitmapFile(const TBitmapFileParts& File)
{
    const QByteArray head = File.Prefix(14 + 40);
    if (head.size() < 14 + 40 || !head.startsWith("BM")) return false;
    const auto* d = reinterpret_cast<const uint8_t*>(head.constData());
    // A core header has no compression field.
    return Le32(d + 14) >= 40 && (Le32(d + 30) == 1 || Le32(d + 30) == 2);
}

QByteArray ReducedBitmapFile(const QByteArray& File, QSize Shown, const std::atomic<bool>* Cancel)
{
    return ReducedBitmapFile(TBitmapFileParts{File, {}}, Shown, Cancel);
}

QByteArray ReducedBitmapFile(const TBitmapFileParts& File, QSize Shown, const std::atomic<bool>* Cancel)
{
    return WindowBitmapFile(File, QRect(), Shown, Cancel);
}

QByteArray WindowBitmapFile(const TBitmapFileParts& File, QRect Source, QSize Shown, const std::atomic<bool>* Cancel)
{
    // The headers, masks and palette are read from a copy of the file's first bytes (a palette holds at
    // most 2^16 entries here), the pixels where they lie.
    const int64_t n = File.Size();
    const QByteArray first = File.Prefix(14 + 124 + 16 + (int64_t(1) << 16) * 4);
    const auto* d = reinterpret_cast<const uint8_t*>(first.constData());
    if (first.size() < 14 + 40 || d[0] != 'B' || d[1] != 'M' || Shown.width() < 1 || Shown.height() < 1) return {};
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
    const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    if (!(compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
        !(fields && (bits == 16 || bits == 32)) && !rle)
        return {};
    if (Le16(d + 26) != 1 || width <= 0 || height <= 0) return {};
    // The decoder refuses top-down RLE and more RLE pixels than this: it says so.
    if (rle && (signedHeight < 0 || width * height > MaxRunLengthPixels)) return {};
    const bool whole = Source.isNull();
    if (whole) Source = QRect(0, 0, int(std::min<int64_t>(width, INT32_MAX)), int(std::min<int64_t>(height, INT32_MAX)));
    if (Source.isEmpty() || Source.x() < 0 || Source.y() < 0 || Source.right() >= width || Source.bottom() >= height) return {};
    if (whole && Shown.width() >= width && Shown.height() >= height) return {};
    if (Shown.width() > Source.width() || Shown.height() > Source.height()) return {};
    // The header, masks, palette and any gap up to the pixels go over as they are.
    const int64_t offBits = Le32(d + 10);
    // Where the decoder would look for the pixels of an offset short of the masks and palette is its own.
    const int64_t masks = fields && headerSize == 40 ? (compression == 6 ? 16 : 12) : 0;
    const int64_t colours = Le32(d + 46) != 0 ? int64_t(Le32(d + 46)) : (bits <= 8 ? int64_t(1) << bits : 0);
    if (colours > n || offBits < 14 + int64_t(headerSize) + masks + colours * 4 || offBits > n || offBits > first.size())
        return {};
    const int64_t stride = Stride(width, bits);
    if (!rle && stride > (n - offBits) / height) return {};
    // The pixels in one piece (a resource's DIB behind its file header).
    const uint8_t* pixels = File.At(offBits, n - offBits);
    if (!pixels) return {};
    const int w = Shown.width(), h = Shown.height();
    const int64_t newStride = Stride(w, bits);

    QByteArray out(qsizetype(offBits + newStride * h), '\0');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(o, d, size_t(offBits));
    Put32(o + 2, uint32_t(out.size()));
    Put32(o + 18, uint32_t(w));
    Put32(o + 22, uint32_t(signedHeight < 0 ? -int64_t(h) : int64_t(h)));
    Put32(o + 34, uint32_t(newStride * h));
    if (rle) {
        Put32(o + 30, 0);
        // The decoder's extent of the runs: the header's size when the file holds it.
        const int64_t available = n - offBits;
        const int64_t claimed = Le32(d + 34);
        const int64_t size = claimed && claimed <= available ? claimed : available;
        if (!ReduceRunLength(pixels, size, width, height, bits, Source, o + offBits, w, h, newStride, Cancel)) return {};
        return out;
    }

    std::vector<int64_t> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) columns[size_t(x)] = Source.x() + int64_t(x) * Source.width() / w;
    const bool bottomUp = signedHeight > 0;
    const int bytes = bits / 8;
    bool alphaShown = false;
    for (int y = 0; y < h; ++y) {
        if (Cancel && Cancel->load(std::memory_order_relaxed)) return {};
        const int64_t sourceY = Source.y() + int64_t(y) * Source.height() / h;
        const uint8_t* in = pixels + (bottomUp ? height - 1 - sourceY : sourceY) * stride;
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
            const uint8_t* in = pixels + y * stride;
            for (int64_t x = 0; x < width; ++x)
                if (in[x * 4 + 3] != 0) return {};
        }
    return out;
}
