// PNG files written by hand, so that readers meet what our own writer would never make.
#pragma once

#include "platform/Graphics.h"

#include <QByteArray>
#include <QtEndian>
#include <vector>
#include <zlib.h>

// Writes v as four bytes, most significant first, the byte order PNG uses for lengths and sizes.
inline void PutBE32(QByteArray& d, uint32_t v)
{
    char b[4];
    qToBigEndian(v, b);
    d.append(b, 4);
}

// A PNG chunk is the data length, the four-letter type, the data, then a CRC-32 computed over the
// type and data together.
inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray c;
    PutBE32(c, uint32_t(data.size()));
    QByteArray body = QByteArray(type, 4) + data;
    c.append(body);
    PutBE32(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return c;
}

// Rows are the packed samples without the filter byte.
inline QByteArray HandPng(int width, int height, int depth, int colorType, const std::vector<TColor>& plte,
                          const QByteArray& trns, const std::vector<QByteArray>& rows)
{
    // The eight-byte PNG signature comes first. IHDR's last three bytes set compression, filter
    // and interlace all to 0.
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr;
    PutBE32(ihdr, uint32_t(width));
    PutBE32(ihdr, uint32_t(height));
    ihdr.append(char(depth)).append(char(colorType)).append('\0').append('\0').append('\0');
    png.append(PngChunk("IHDR", ihdr));
    // PLTE and tRNS are only written when given, so a test can leave either out.
    if (!plte.empty()) {
        QByteArray p;
        for (TColor c : plte) p.append(char(GetRValue(c))).append(char(GetGValue(c))).append(char(GetBValue(c)));
        png.append(PngChunk("PLTE", p));
    }
    if (!trns.isEmpty()) png.append(PngChunk("tRNS", trns));
    QByteArray raw;
    // Each row gets filter byte 0 in front of its samples, then all the rows together are
    // compressed at level 9 into a single IDAT.
    for (const QByteArray& r : rows) raw.append('\0').append(r);
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray z(int(size), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 9);
    z.resize(int(size));
    png.append(PngChunk("IDAT", z));
    png.append(PngChunk("IEND", {}));
    return png;
}
