#include "koGraphics32PSD.h"

#include "platform/Format.h"
#include "platform/Graphics.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <cstring>
#include <cstdlib>

namespace {

constexpr int MaxDocumentSide = 30000;
// Layers may reach past the document, but not without end.
constexpr int64_t MaxLayerSide = 1 << 20;
constexpr int MaxChannels = 56;
// Bounds, channel count, blend signature and key, opacity, clipping, flags, filler, extra length.
constexpr int64_t MinLayerRecordSize = 16 + 2 + 4 + 4 + 4 + 4;

enum : uint16_t { cpRaw = 0, cpRLE = 1, cpZip = 2, cpZipPrediction = 3 };
enum : int16_t { chAlpha = -1, chUserMask = -2 };

uint16_t ReadBE16(TBinaryReader& r, const char* what) { return qbswap(r.ReadU16(what)); }
uint32_t ReadBE32(TBinaryReader& r, const char* what) { return qbswap(r.ReadU32(what)); }
int32_t ReadBEI32(TBinaryReader& r, const char* what) { return int32_t(ReadBE32(r, what)); }

[[noreturn]] void Invalid(const QString& Message)
{
    throw EInvalidGraphic(Message);
}

// Charges what is about to be allocated to the document's budget, counted in bytes: a 32-bit pixel is
// four of them, a mask sample one.
class TPixelBudget {
public:
    explicit TPixelBudget(int64_t Pixels) : FLeft(Pixels * 4), FLimit(Pixels) {}
    void Take(int64_t Width, int64_t Height, int64_t BytesPerPixel = 4)
    {
        // Sides are checked first (at most 2^20 each), so this cannot overflow.
        const int64_t bytes = Width * Height * BytesPerPixel;
        if (bytes > FLeft)
            Invalid(Format(QStringLiteral("The Photoshop document needs more than %s million pixels"),
                           {QString::number(FLimit / 1000000)}));
        FLeft -= bytes;
    }

private:
    int64_t FLeft;
    int64_t FLimit;
};

struct TSampleLayout {
    int BytesPerSample = 1;
    int ColorChannels = 3;
};

// Deflate gives at most 258 bytes for two bits: no stream inflates to more than this many bytes for each
// byte it has.
constexpr int64_t MaxInflateRatio = 1032;

// One row of PackBits data into Out; a short row leaves the rest as it was, extra output is dropped.
void UnpackBitsRow(const TBinaryReader& Row, uint8_t* Out, int64_t OutSize)
{
    const auto* in = reinterpret_cast<const uint8_t*>(Row.Data());
    const int64_t n = Row.Size();
    int64_t i = 0, o = 0;
    while (i < n && o < OutSize) {
        const int c = int8_t(in[i++]);
        if (c >= 0) {
            const int64_t count = std::min<int64_t>({c + 1, n - i, OutSize - o});
            std::memcpy(Out + o, in + i, size_t(count));
            i += c + 1;
            o += count;
        } else if (c != -128) {
            if (i >= n) break;
            const int64_t count = std::min<int64_t>(1 - c, OutSize - o);
            std::memset(Out + o, in[i++], size_t(count));
            o += count;
        }
    }
}

// The high byte of every sample of a decoded row (samples are big-endian).
void TakeSamples(const uint8_t* Row, int Width, int BytesPerSample, uint8_t* Plane)
{
    if (BytesPerSample == 1) {
        std::memcpy(Plane, Row, size_t(Width));
        return;
    }
    for (int x = 0; x < Width; ++x) Plane[x] = Row[int64_t(x) * BytesPerSample];
}

void UndoPrediction(uint8_t* Row, int Width, int BytesPerSample)
{
    if (BytesPerSample == 1) {
        for (int x = 1; x < Width; ++x) Row[x] = uint8_t(Row[x] + Row[x - 1]);
        return;
    }
    for (int x = 1; x < Width; ++x) {
        const uint16_t sum = uint16_t(qFromBigEndian<uint16_t>(Row + 2 * x) + qFromBigEndian<uint16_t>(Row + 2 * (x - 1)));
        qToBigEndian(sum, Row + 2 * x);
    }
}

// PackBits gives at most 128 bytes for a packet of at least two: the fewest bytes that encode a row.
int64_t SmallestPackedRow(int64_t RowBytes) { return 2 * ((RowBytes + 127) / 128); }

// Run-length rows must be able to fill their plane: anything shorter would have the plane allocated for
// bytes the file does not hold.
void CheckPackedRows(const TBinaryReader& Rows, int64_t RowBytes, int Width, int Height)
{
    const int64_t smallest = SmallestPackedRow(RowBytes) * Height;
    if (Rows.Size() < smallest)
        Invalid(Format(QStringLiteral("The run-length rows at offset %s (%s bytes) cannot hold the %s x %s samples of their channel"),
                       {QString::number(Rows.Base()), QString::number(Rows.Size()), QString::number(Width),
                        QString::number(Height)}));
}

// The sum of Count big-endian 16-bit row sizes.
int64_t SumOfRowSizes(TBinaryReader Counts, int64_t Count, const char* What)
{
    int64_t sum = 0;
    for (int64_t i = 0; i < Count; ++i) sum += ReadBE16(Counts, What);
    return sum;
}

// One channel of Width x Height samples behind its compression word, checked whole before anything is
// allocated for it.
struct TChannelData {
    int Width = 0;
    int Height = 0;
    uint16_t Compression = cpRaw;
    TBinaryReader Counts; // run-length row sizes
    TBinaryReader Data;   // raw rows, run-length rows or the zlib stream
};

TChannelData CheckChannel(TBinaryReader Data, int Width, int Height, const TSampleLayout& Layout)
{
    TChannelData channel;
    channel.Width = Width;
    channel.Height = Height;
    if (Width == 0 || Height == 0) return channel;
    const int64_t rowBytes = int64_t(Width) * Layout.BytesPerSample;
    channel.Compression = ReadBE16(Data, "The channel compression");
    switch (channel.Compression) {
    case cpRaw: channel.Data = Data.ReadSub(rowBytes * Height, "The raw channel data"); break;
    case cpRLE: {
        channel.Counts = Data.ReadSub(int64_t(Height) * 2, "The run-length row sizes");
        channel.Data = Data.ReadSub(SumOfRowSizes(channel.Counts, Height, "The run-length row sizes"), "The run-length row");
        CheckPackedRows(channel.Data, rowBytes, Width, Height);
        break;
    }
    case cpZip:
    case cpZipPrediction: {
        channel.Data = Data.ReadSub(Data.Remaining());
        if (rowBytes * Height > channel.Data.Size() * MaxInflateRatio)
            Invalid(Format(QStringLiteral("The compressed channel data at offset %s (%s bytes) cannot hold the %s bytes of its channel"),
                           {QString::number(channel.Data.Base()), QString::number(channel.Data.Size()),
                            QString::number(rowBytes * Height)}));
        break;
    }
    default:
        Invalid(Format(QStringLiteral("Unknown compression %s of the channel data at offset %s"),
                       {QString::number(channel.Compression), QString::number(Data.Base())}));
    }
    return channel;
}

// Ends a zlib stream on every way out.
struct TInflater {
    z_stream Stream{};
    TInflater()
    {
        if (inflateInit(&Stream) != Z_OK) throw std::bad_alloc();
    }
    ~TInflater() { inflateEnd(&Stream); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};

// Calls Row(y, samples) for every row of a checked channel, one byte a sample; a row at a time, so that
// decoding takes one row of memory besides what Row writes to.
template <typename TRow>
void DecodeChannel(const TChannelData& Channel, const TSampleLayout& Layout, TRow Row)
{
    const int width = Channel.Width;
    if (width == 0 || Channel.Height == 0) return;
    const int64_t rowBytes = int64_t(width) * Layout.BytesPerSample;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), samples(static_cast<size_t>(width));
    const auto* data = reinterpret_cast<const uint8_t*>(Channel.Data.Data());
    switch (Channel.Compression) {
    case cpRaw:
        for (int y = 0; y < Channel.Height; ++y) {
            TakeSamples(data + y * rowBytes, width, Layout.BytesPerSample, samples.data());
            Row(y, samples.data());
        }
        break;
    case cpRLE: {
        TBinaryReader counts = Channel.Counts, rows = Channel.Data;
        for (int y = 0; y < Channel.Height; ++y) {
            std::fill(row.begin(), row.end(), uint8_t(0));
            UnpackBitsRow(rows.ReadSub(ReadBE16(counts, "The run-length row sizes"), "The run-length row"), row.data(), rowBytes);
            TakeSamples(row.data(), width, Layout.BytesPerSample, samples.data());
            Row(y, samples.data());
        }
        break;
    }
    default: {
        TInflater inflater;
        z_stream& z = inflater.Stream;
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(Channel.Data.Size());
        for (int y = 0; y < Channel.Height; ++y) {
            z.next_out = row.data();
            z.avail_out = uInt(rowBytes);
            while (z.avail_out > 0) {
                const int status = inflate(&z, Z_NO_FLUSH);
                if (status == Z_OK || (status == Z_STREAM_END && z.avail_out == 0)) continue;
                // The stream ended short of the channel, or is damaged.
                Invalid(Format(QStringLiteral("The compressed channel data at offset %s is damaged"),
                               {QString::number(Channel.Data.Base())}));
            }
            if (Channel.Compression == cpZipPrediction) UndoPrediction(row.data(), width, Layout.BytesPerSample);
            TakeSamples(row.data(), width, Layout.BytesPerSample, samples.data());
            Row(y, samples.data());
        }
    }
    }
}

struct TChannelInfo {
    int16_t ID = 0;
    uint32_t Length = 0;
};

struct TLayerRecord {
    int64_t Offset = 0;
    QRect Bounds;
    std::vector<TChannelInfo> Channels;
    QByteArray BlendKey;
    uint8_t Opacity = 255;
    uint8_t Flags = 0;
    QString Name;
    bool HasMask = false;
    QRect MaskBounds;
    uint8_t MaskDefault = 0;
    bool Skip = false;
};

QRect ReadRect(TBinaryReader& r, const char* what)
{
    const int64_t top = ReadBEI32(r, what), left = ReadBEI32(r, what);
    const int64_t bottom = ReadBEI32(r, what), right = ReadBEI32(r, what);
    const int64_t width = right - left, height = bottom - top;
    if (width < 0 || height < 0 || width > MaxLayerSide || height > MaxLayerSide)
        Invalid(Format(QStringLiteral("%s at offset %s has the size %s x %s"),
                       {QString::fromLatin1(what), QString::number(r.Base() + r.Offset() - 16), QString::number(width),
                        QString::number(height)}));
    // A rectangle without area holds no pixels in either direction. Its last column and row are taken in
    // 64 bits: one left of a side at -2^31 has no int, and such a rectangle, holding nothing, has no place.
    const bool empty = width == 0 || height == 0;
    const int64_t lastX = empty ? left - 1 : right - 1, lastY = empty ? top - 1 : bottom - 1;
    if (lastX < std::numeric_limits<int32_t>::min() || lastY < std::numeric_limits<int32_t>::min()) return QRect();
    return QRect(QPoint(int(left), int(top)), QPoint(int(lastX), int(lastY)));
}

TLayerRecord ReadLayerRecord(TBinaryReader& r)
{
    const int64_t at = r.Base() + r.Offset();
    TLayerRecord record;
    record.Offset = at;
    record.Bounds = ReadRect(r, "The layer bounds");
    const uint16_t channels = ReadBE16(r, "The layer channel count");
    if (channels > MaxChannels)
        Invalid(Format(QStringLiteral("The layer at offset %s has %s channels"),
                       {QString::number(at), QString::number(channels)}));
    for (int i = 0; i < channels; ++i) {
        TChannelInfo info;
        info.ID = int16_t(ReadBE16(r, "The layer channel list"));
        info.Length = ReadBE32(r, "The layer channel list");
        // Each channel is one plane of the layer: a second one of an ID would be a second plane.
        for (const TChannelInfo& other : record.Channels)
            if (other.ID == info.ID)
                Invalid(Format(QStringLiteral("The layer at offset %s lists the channel %s twice"),
                               {QString::number(at), QString::number(info.ID)}));
        record.Channels.push_back(info);
    }
    if (r.ReadBytes(4, "The layer blend signature") != "8BIM")
        Invalid(Format(QStringLiteral("The layer record at offset %s has no blend signature"),
                       {QString::number(r.Base() + r.Offset() - 4)}));
    record.BlendKey = r.ReadBytes(4, "The layer blend key");
    record.Opacity = r.ReadU8("The layer opacity");
    r.ReadU8("The layer clipping");
    record.Flags = r.ReadU8("The layer flags");
    r.ReadU8("The layer flags");
    TBinaryReader extra = r.ReadSub(ReadBE32(r, "The layer extra data"), "The layer extra data");

    TBinaryReader mask = extra.ReadSub(ReadBE32(extra, "The layer mask data"), "The layer mask data");
    if (mask.Size() >= 18) {
        record.MaskBounds = ReadRect(mask, "The layer mask bounds");
        record.MaskDefault = mask.ReadU8("The layer mask data");
        // Bit 1: the mask is switched off.
        record.HasMask = (mask.ReadU8("The layer mask data") & 0x02) == 0;
    }
    extra.Skip(ReadBE32(extra, "The layer blending ranges"), "The layer blending ranges");
    const uint8_t nameLength = extra.ReadU8("The layer name");
    record.Name = QString::fromLatin1(extra.ReadBytes(nameLength, "The layer name"));
    // The name and its length byte are padded to four bytes.
    extra.Skip(std::min<int64_t>((4 - (1 + nameLength) % 4) % 4, extra.Remaining()));

    while (extra.Remaining() >= 12) {
        const QByteArray signature = extra.ReadBytes(4, "The layer information");
        if (signature != "8BIM" && signature != "8B64") break;
        const QByteArray key = extra.ReadBytes(4, "The layer information");
        TBinaryReader data = extra.ReadSub(ReadBE32(extra, "The layer information"), "The layer information");
        if (key == "luni") {
            const uint32_t count = ReadBE32(data, "The Unicode layer name");
            if (int64_t(count) * 2 > data.Remaining()) data.Fail(data.Offset(), int64_t(count) * 2, "The Unicode layer name");
            QString name;
            for (uint32_t i = 0; i < count; ++i) name.append(QChar(ReadBE16(data, "The Unicode layer name")));
            while (name.endsWith(QChar(0))) name.chop(1);
            record.Name = name;
        } else if (key == "TySh" || key == "tySh") {
            record.Skip = true; // text layers are drawn from their text, which is not read here
        } else if (key == "lsct" || key == "lsdk") {
            // Group openings and closings: anything but type 0 (an ordinary layer).
            if (data.Remaining() >= 4 && ReadBE32(data, "The section divider") != 0) record.Skip = true;
        }
    }
    // Bit 4 with bit 3: the pixel data does not count for the picture.
    if ((record.Flags & 0x18) == 0x18) record.Skip = true;
    return record;
}

// The bit position in a 32-bit pixel that channel Index of the layout sets; grey sets all three colours.
constexpr int AlphaShift = 24;
TColor32 ChannelMask(int Shift, bool Grey) { return Grey ? 0x00FFFFFFu : TColor32(0xFF) << Shift; }
TColor32 ChannelBits(uint8_t Sample, int Shift, bool Grey) { return Grey ? Color32(Sample, Sample, Sample, 0) : TColor32(Sample) << Shift; }

// Writes a channel's samples into one component of the image's pixels.
void DecodeInto(TBitmap32& Image, const TChannelData& Channel, const TSampleLayout& Layout, int Shift, bool Grey)
{
    const TColor32 keep = ~ChannelMask(Shift, Grey);
    DecodeChannel(Channel, Layout, [&](int y, const uint8_t* samples) {
        TColor32* row = Image.ScanLine(y);
        for (int x = 0; x < Channel.Width; ++x) row[x] = (row[x] & keep) | ChannelBits(samples[x], Shift, Grey);
    });
}

// A pixel layer with its channels checked and its cost charged, ready to decode.
struct TPendingLayer {
    const TLayerRecord* Record = nullptr;
    TSampleLayout Layout;
    // The colour channels by index, alpha, the layer mask; null when the layer has none.
    std::optional<TChannelData> Colour[3];
    std::optional<TChannelData> Alpha;
    std::optional<TChannelData> Mask;
};

// A layer's image from its channels: the colour channels default to 0, alpha to opaque; the layer mask
// is multiplied into the alpha.
TPSDLayer BuildLayer(const TPendingLayer& Pending)
{
    const TLayerRecord& record = *Pending.Record;
    TPSDLayer layer;
    layer.Name = record.Name;
    layer.Bounds = record.Bounds;
    layer.Opacity = record.Opacity;
    layer.Hidden = (record.Flags & 0x02) != 0;
    layer.BlendKey = record.BlendKey;
    const int w = record.Bounds.width(), h = record.Bounds.height();
    layer.Image.SetSize(w, h);
    layer.Image.Clear(Color32(0, 0, 0, 255));
    const TSampleLayout& layout = Pending.Layout;
    const bool grey = layout.ColorChannels == 1;
    for (int c = 0; c < layout.ColorChannels; ++c)
        if (Pending.Colour[c]) DecodeInto(layer.Image, *Pending.Colour[c], layout, 16 - 8 * c, grey);
    if (Pending.Alpha) DecodeInto(layer.Image, *Pending.Alpha, layout, AlphaShift, false);
    if (!Pending.Mask) return layer;

    const TChannelData& maskChannel = *Pending.Mask;
    QByteArray plane(qsizetype(int64_t(maskChannel.Width) * maskChannel.Height), '\0');
    auto* mask = reinterpret_cast<uint8_t*>(plane.data());
    DecodeChannel(maskChannel, layout, [&](int y, const uint8_t* samples) {
        std::memcpy(mask + int64_t(y) * maskChannel.Width, samples, size_t(maskChannel.Width));
    });
    // The mask has its own place; outside it its default colour holds. Both places are 32-bit
    // coordinates anywhere, so their distance is taken in 64 bits.
    const QRect maskBounds = record.MaskBounds;
    for (int y = 0; y < h; ++y) {
        TColor32* row = layer.Image.ScanLine(y);
        const int64_t my = int64_t(record.Bounds.y()) + y - maskBounds.y();
        for (int x = 0; x < w; ++x) {
            const int a = int(row[x] >> AlphaShift);
            if (a == 0) continue;
            const int64_t mx = int64_t(record.Bounds.x()) + x - maskBounds.x();
            const int m = mx >= 0 && my >= 0 && mx < maskBounds.width() && my < maskBounds.height()
                              ? mask[my * maskBounds.width() + mx]
                              : record.MaskDefault;
            if (m != 255) row[x] = (row[x] & 0x00FFFFFFu) | (TColor32(a * m / 255) << AlphaShift);
        }
    }
    return layer;
}

std::vector<TPSDLayer> ReadLayers(TBinaryReader Info, const TSampleLayout& Layout, const QSize& DocumentSize,
                                  TPixelBudget& Budget)
{
    std::vector<TPSDLayer> layers;
    if (Info.Size() < 2) return layers;
    const int64_t count = std::abs(int(int16_t(ReadBE16(Info, "The layer count"))));
    if (count * MinLayerRecordSize > Info.Remaining())
        Info.Fail(Info.Offset(), count * MinLayerRecordSize, "The layer records");
    std::vector<TLayerRecord> records;
    for (int64_t i = 0; i < count; ++i) records.push_back(ReadLayerRecord(Info));

    // The channel data follows the records, layer by layer in the same order. Every layer's channels are
    // checked and its pixels charged before any layer is decoded.
    std::vector<TPendingLayer> pending;
    for (const TLayerRecord& record : records) {
        std::vector<TBinaryReader> data;
        for (const TChannelInfo& channel : record.Channels)
            data.push_back(Info.ReadSub(channel.Length, "The layer channel data"));
        if (record.Skip) continue;
        TPendingLayer layer;
        layer.Record = &record;
        // Some writers give the layers of a grey document three colour channels: take them as colour.
        layer.Layout = Layout;
        const auto has = [&](int16_t id) {
            return std::any_of(record.Channels.begin(), record.Channels.end(),
                               [id](const TChannelInfo& c) { return c.ID == id; });
        };
        if (layer.Layout.ColorChannels == 1 && has(1) && has(2)) layer.Layout.ColorChannels = 3;
        Budget.Take(record.Bounds.width(), record.Bounds.height());
        // Every layer an editor makes of it has the document's size.
        Budget.Take(DocumentSize.width(), DocumentSize.height());
        for (size_t i = 0; i < record.Channels.size(); ++i) {
            const int16_t id = record.Channels[i].ID;
            if (data[i].Size() == 0) continue;
            if (id == chUserMask && record.HasMask) {
                const QRect& rect = record.MaskBounds;
                layer.Mask = CheckChannel(data[i], rect.width(), rect.height(), layer.Layout);
                Budget.Take(rect.width(), rect.height(), 1);
            } else if (id == chAlpha) {
                layer.Alpha = CheckChannel(data[i], record.Bounds.width(), record.Bounds.height(), layer.Layout);
            } else if (id >= 0 && id < layer.Layout.ColorChannels) {
                layer.Colour[id] = CheckChannel(data[i], record.Bounds.width(), record.Bounds.height(), layer.Layout);
            }
        }
        // The image is allocated for the pixels the channels fill: a layer with an area needs a plane.
        const bool filled = layer.Alpha || std::any_of(std::begin(layer.Colour), std::end(layer.Colour),
                                                      [](const auto& c) { return c.has_value(); });
        if (!filled && !record.Bounds.isEmpty())
            Invalid(Format(QStringLiteral("The layer at offset %s has no pixel data for its %s x %s pixels"),
                           {QString::number(record.Offset), QString::number(record.Bounds.width()),
                            QString::number(record.Bounds.height())}));
        pending.push_back(std::move(layer));
    }
    for (const TPendingLayer& layer : pending) layers.push_back(BuildLayer(layer));
    return layers;
}

// The merged picture: one compression word for all channels, then the channels one after another.
TBitmap32 ReadComposite(TBinaryReader Data, int Width, int Height, int Channels, const TSampleLayout& Layout,
                        TPixelBudget& Budget)
{
    const uint16_t compression = ReadBE16(Data, "The image data compression");
    const int64_t rowBytes = int64_t(Width) * Layout.BytesPerSample;
    // Colour channels, then the first extra channel as alpha when there is one.
    const int used = std::min(Channels, Layout.ColorChannels + 1);
    std::vector<TChannelData> planes(static_cast<size_t>(used));
    if (compression == cpRaw) {
        for (TChannelData& plane : planes) plane.Data = Data.ReadSub(rowBytes * Height, "The image data");
    } else if (compression == cpRLE) {
        TBinaryReader counts = Data.ReadSub(int64_t(Channels) * Height * 2, "The image data row sizes");
        for (TChannelData& plane : planes) {
            plane.Counts = counts.ReadSub(int64_t(Height) * 2, "The image data row sizes");
            plane.Data = Data.ReadSub(SumOfRowSizes(plane.Counts, Height, "The image data row sizes"), "The image data");
            CheckPackedRows(plane.Data, rowBytes, Width, Height);
        }
    } else {
        Invalid(Format(QStringLiteral("Unsupported compression %s of the Photoshop image data"),
                       {QString::number(compression)}));
    }
    // The picture is all that is allocated: the channels go straight into its pixels.
    Budget.Take(Width, Height);
    TBitmap32 result(Width, Height);
    result.Clear(Color32(0, 0, 0, 255));
    const bool grey = Layout.ColorChannels == 1;
    for (int c = 0; c < used; ++c) {
        TChannelData& plane = planes[size_t(c)];
        plane.Width = Width;
        plane.Height = Height;
        plane.Compression = compression;
        if (c < Layout.ColorChannels) DecodeInto(result, plane, Layout, 16 - 8 * c, grey);
        else DecodeInto(result, plane, Layout, AlphaShift, false);
    }
    return result;
}

} // namespace

bool IsPSD(const QByteArray& Data)
{
    return Data.startsWith("8BPS");
}

TPSDDocument ReadPSD(const TBinaryReader& Data, int64_t PixelBudget)
{
    TBinaryReader r = Data;
    r.Seek(0);
    if (r.ReadBytes(4, "The Photoshop signature") != "8BPS")
        Invalid(QStringLiteral("Not a Photoshop document (the signature 8BPS is missing)"));
    const uint16_t version = ReadBE16(r, "The Photoshop header");
    if (version == 2) Invalid(QStringLiteral("Large Photoshop documents (PSB) are not supported"));
    if (version != 1) Invalid(Format(QStringLiteral("Unknown Photoshop document version %s"), {QString::number(version)}));
    r.Skip(6, "The Photoshop header");
    const uint16_t channels = ReadBE16(r, "The Photoshop header");
    const uint32_t height = ReadBE32(r, "The Photoshop header");
    const uint32_t width = ReadBE32(r, "The Photoshop header");
    const uint16_t depth = ReadBE16(r, "The Photoshop header");
    const uint16_t mode = ReadBE16(r, "The Photoshop header");
    if (width < 1 || height < 1 || width > MaxDocumentSide || height > MaxDocumentSide)
        Invalid(Format(QStringLiteral("The Photoshop document's size %s x %s is out of range"),
                       {QString::number(width), QString::number(height)}));
    if (depth != 8 && depth != 16)
        Invalid(Format(QStringLiteral("Unsupported Photoshop bit depth %s"), {QString::number(depth)}));
    if (mode != 1 && mode != 3)
        Invalid(Format(QStringLiteral("Unsupported Photoshop colour mode %s"), {QString::number(mode)}));
    TSampleLayout format;
    format.BytesPerSample = depth / 8;
    format.ColorChannels = mode == 3 ? 3 : 1;
    if (channels < format.ColorChannels || channels > MaxChannels)
        Invalid(Format(QStringLiteral("The Photoshop document has %s channels"), {QString::number(channels)}));

    r.Skip(ReadBE32(r, "The colour mode data"), "The colour mode data");
    r.Skip(ReadBE32(r, "The image resources"), "The image resources");
    TBinaryReader layerAndMask = r.ReadSub(ReadBE32(r, "The layer and mask information"), "The layer and mask information");

    TPixelBudget budget(PixelBudget);
    TPSDDocument document;
    document.Width = int(width);
    document.Height = int(height);
    if (layerAndMask.Size() >= 4) {
        const TBinaryReader info = layerAndMask.ReadSub(ReadBE32(layerAndMask, "The layer information"), "The layer information");
        document.Layers = ReadLayers(info, format, QSize(document.Width, document.Height), budget);
    }
    // A document without layers is its merged picture.
    if (document.Layers.empty())
        document.Composite = ReadComposite(r.ReadSub(r.Remaining()), int(width), int(height), channels, format, budget);
    return document;
}

QString PSDBlendModeID(const QByteArray& Key)
{
    static const struct {
        const char* Key;
        const char* ID;
    } modes[] = {
        {"norm", ""},          {"dark", "Darken"},      {"lite", "Lighten"},     {"hue ", "Hue"},
        {"sat ", "Saturation"}, {"colr", "Color"},      {"lum ", "Luminosity"},  {"mul ", "multiply"},
        {"scrn", "screen"},    {"diss", "Dissolve"},    {"over", "Overlay"},     {"hLit", "HardLight"},
        {"sLit", "SoftLight"}, {"diff", "Difference"},  {"smud", "Exclusion"},   {"div ", "ColorDodge"},
        {"idiv", "ColorBurn"}, {"lLit", "LinearLight"}, {"lbrn", "LinearBurn"},  {"dkCl", "Darker"},
        {"lddg", "Add"},       {"pLit", "PinLight"},    {"vLit", "VividLight"},  {"hMix", "HardMix"},
        {"lgCl", "Lighter"},
    };
    for (const auto& mode : modes)
        if (Key == mode.Key) return QString::fromLatin1(mode.ID);
    return QString();
}
