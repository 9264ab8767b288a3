#pragma once

// Photoshop documents built byte by byte, for the cases a converter does not write: hidden, text and
// group layers, layer masks with their own bounds, blend keys and damaged counts.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QRect>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace psd_fixtures {

struct TChannel {
    int16_t ID = 0;
    QByteArray Samples; // one byte per pixel of the channel's rectangle, row by row
    bool RLE = false;
    QByteArray Encoded; // written as it stands (compression word included) when not empty
};

struct TLayer {
    QRect Bounds;
    std::vector<TChannel> Channels;
    QByteArray BlendKey = "norm";
    uint8_t Opacity = 255;
    uint8_t Flags = 0;
    QByteArray Name;
    QRect MaskBounds; // a mask when not empty
    uint8_t MaskDefault = 0;
    QByteArray ExtraInfo; // additional layer information blocks, as written by Info()
};

class TWriter {
public:
    TWriter& U8(int v) { FData.append(char(v)); return *this; }
    TWriter& U16(int v) { char b[2]; qToBigEndian(uint16_t(v), b); FData.append(b, 2); return *this; }
    TWriter& U32(int64_t v) { char b[4]; qToBigEndian(uint32_t(v), b); FData.append(b, 4); return *this; }
    TWriter& Bytes(const QByteArray& b) { FData.append(b); return *this; }
    TWriter& Rect(const QRect& r) { return U32(r.top()).U32(r.left()).U32(r.top() + r.height()).U32(r.left() + r.width()); }
    TWriter& Block(const QByteArray& b) { return U32(b.size()).Bytes(b); }
    const QByteArray& Data() const { return FData; }

private:
    QByteArray FData;
};

// PackBits of one row: runs of three or more as repeats, the rest as literals.
inline QByteArray PackBits(const QByteArray& Row)
{
    QByteArray out;
    int i = 0;
    while (i < Row.size()) {
        int run = 1;
        while (i + run < Row.size() && run < 128 && Row[i + run] == Row[i]) ++run;
        if (run >= 3) {
            out.append(char(1 - run)).append(Row[i]);
            i += run;
            continue;
        }
        int start = i, count = 0;
        while (i < Row.size() && count < 128) {
            if (i + 2 < Row.size() && Row[i] == Row[i + 1] && Row[i] == Row[i + 2]) break;
            ++i;
            ++count;
        }
        out.append(char(count - 1)).append(Row.mid(start, count));
    }
    return out;
}

inline QByteArray ChannelData(const TChannel& Channel, int Width, int Height)
{
    if (!Channel.Encoded.isEmpty()) return Channel.Encoded;
    TWriter w;
    if (!Channel.RLE) {
        w.U16(0).Bytes(Channel.Samples);
        return w.Data();
    }
    std::vector<QByteArray> rows;
    for (int y = 0; y < Height; ++y) rows.push_back(PackBits(Channel.Samples.mid(y * Width, Width)));
    w.U16(1);
    for (const QByteArray& row : rows) w.U16(int(row.size()));
    for (const QByteArray& row : rows) w.Bytes(row);
    return w.Data();
}

// An additional layer information block.
inline QByteArray Info(const QByteArray& Key, const QByteArray& Data)
{
    TWriter w;
    w.Bytes("8BIM").Bytes(Key).Block(Data);
    return w.Data();
}

inline QByteArray UnicodeName(const QString& Name)
{
    TWriter w;
    w.U32(Name.size());
    for (QChar c : Name) w.U16(c.unicode());
    return Info("luni", w.Data());
}

// An 8-bit RGB document with the layers, then a raw merged picture of the given colour.
inline QByteArray Document(int Width, int Height, const std::vector<TLayer>& Layers, int LayerCount = -1,
                           uint32_t Composite = 0xFF808080)
{
    TWriter records;
    TWriter channels;
    for (const TLayer& layer : Layers) {
        records.Rect(layer.Bounds).U16(int(layer.Channels.size()));
        for (const TChannel& c : layer.Channels) {
            const QRect r = c.ID == -2 ? layer.MaskBounds : layer.Bounds;
            const QByteArray data = ChannelData(c, r.width(), r.height());
            records.U16(uint16_t(c.ID)).U32(data.size());
            channels.Bytes(data);
        }
        records.Bytes("8BIM").Bytes(layer.BlendKey).U8(layer.Opacity).U8(0).U8(layer.Flags).U8(0);
        TWriter extra;
        if (layer.MaskBounds.isEmpty()) {
            extra.U32(0);
        } else {
            extra.U32(20).Rect(layer.MaskBounds).U8(layer.MaskDefault).U8(0).U16(0);
        }
        extra.U32(0); // blending ranges
        QByteArray name = layer.Name;
        name.prepend(char(name.size()));
        while (name.size() % 4) name.append('\0');
        extra.Bytes(name).Bytes(layer.ExtraInfo);
        records.Block(extra.Data());
    }
    TWriter info;
    info.U16(LayerCount >= 0 ? LayerCount : int(Layers.size())).Bytes(records.Data()).Bytes(channels.Data());
    TWriter layerAndMask;
    if (!Layers.empty() || LayerCount >= 0) layerAndMask.Block(info.Data());

    TWriter doc;
    doc.Bytes("8BPS").U16(1).Bytes(QByteArray(6, '\0')).U16(3).U32(Height).U32(Width).U16(8).U16(3);
    doc.U32(0).U32(0).Block(layerAndMask.Data());
    doc.U16(0);
    for (int shift : {16, 8, 0}) doc.Bytes(QByteArray(Width * Height, char((Composite >> shift) & 0xFF)));
    return doc.Data();
}

inline TChannel Solid(int16_t ID, int Pixels, int Value, bool RLE = false)
{
    return {ID, QByteArray(Pixels, char(Value)), RLE, {}};
}

// A layer of one colour with an alpha channel.
inline TLayer SolidLayer(const QByteArray& Name, const QRect& Bounds, uint32_t Color, bool RLE = false)
{
    TLayer layer;
    layer.Name = Name;
    layer.Bounds = Bounds;
    const int n = Bounds.width() * Bounds.height();
    layer.Channels = {Solid(-1, n, int(Color >> 24), RLE), Solid(0, n, int((Color >> 16) & 0xFF), RLE),
                      Solid(1, n, int((Color >> 8) & 0xFF), RLE), Solid(2, n, int(Color & 0xFF), RLE)};
    return layer;
}

// The document /usr/bin/convert writes of the arguments; empty when the converter is missing.
inline QByteArray ConvertedDocument(const QStringList& Arguments)
{
    const QString convert = QStringLiteral("/usr/bin/convert");
    if (!QFile::exists(convert)) return {};
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.psd"));
    QProcess process;
    process.start(convert, QStringList(Arguments) << out);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "convert: " << process.readAllStandardError().toStdString();
        return {};
    }
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace psd_fixtures
