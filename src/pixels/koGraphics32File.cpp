#include "koGraphics32File.h"

#include "platform/Streams.h"

#include <QtEndian>

#include <array>

namespace {

constexpr int FileHeaderSize = 14;
constexpr int V5HeaderSize = 124;

void Put16(uint8_t* At, uint16_t Value) { qToLittleEndian(Value, At); }
void Put32(uint8_t* At, uint32_t Value) { qToLittleEndian(Value, At); }

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

int WriteDIB(const TBitmap32& Bitmap, TStream& Stream, uint32_t Compression)
{
    const int width = Bitmap.Width();
    const int height = Bitmap.Height();
    const uint32_t imageSize = uint32_t(width) * uint32_t(height) * 4;

    std::array<uint8_t, V5HeaderSize> header{};
    Put32(&header[0], V5HeaderSize);
    Put32(&header[4], uint32_t(width));
    Put32(&header[8], uint32_t(height)); // positive: bottom-up rows
    Put16(&header[12], 1);
    Put16(&header[14], 32);
    Put32(&header[16], Compression);
    Put32(&header[20], imageSize);
    Put32(&header[40], 0x00FF0000);
    Put32(&header[44], 0x0000FF00);
    Put32(&header[48], 0x000000FF);
    Put32(&header[52], 0xFF000000);
    Put32(&header[56], 0x73524742); // LCS_sRGB
    Put32(&header[108], 4);         // LCS_GM_IMAGES
    Stream.WriteBuffer(header.data(), V5HeaderSize);

    // TColor32 words are B, G, R, A in memory, exactly the file's pixel order.
    for (int y = height - 1; y >= 0; --y) Stream.WriteBuffer(Bitmap.ScanLine(y), int64_t(width) * 4);
    return V5HeaderSize;
}

} // namespace

int SaveBitmap32DIBToStream(const TBitmap32& Bitmap, TStream& Stream)
{
    // The clipboard's block: readers of that block take BI_RGB with the pixels right after the header.
    return WriteDIB(Bitmap, Stream, BiRgb);
}

int SaveBitmap32ToStream(const TBitmap32& Bitmap, TStream& Stream)
{
    const int64_t start = Stream.Position();
    // The file header goes in last, when the size is known.
    Stream.Seek(FileHeaderSize, soCurrent);
    // Files declare their masks as bit fields: many readers ignore a version-5 header's alpha mask
    // under BI_RGB and show the picture opaque. The masks sit in the header, so the pixels do not move.
    const int offBits = WriteDIB(Bitmap, Stream, BiBitfields) + FileHeaderSize;
    const int64_t end = Stream.Position();
    const int64_t size = end - start;

    std::array<uint8_t, FileHeaderSize> header{};
    Put16(&header[0], 0x4D42); // "BM"
    Put32(&header[2], uint32_t(size));
    Put32(&header[10], uint32_t(offBits));
    Stream.SetPosition(start);
    Stream.WriteBuffer(header.data(), FileHeaderSize);
    Stream.SetPosition(end);
    return int(size);
}
