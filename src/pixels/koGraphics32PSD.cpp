#include "koGraphics32PSD.h"

#include "platform/Format.h"
#include "platform/Graphics.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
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

// Charges the pixels about to be allocated to the document's budget.
class TPixelBudget {
public:
    explicit TPixelBudget(int64_t Pixels) : FLeft(Pixels), FLimit(Pixels) {}
    void Take(int64_t Width, int64_t Height)
    {
        const int64_t pixels = Width * Height; // sides are checked first, so this cannot overflow
        if (pixels > FLeft)
            Invalid(Format(QStringLiteral("The Photoshop document needs more than %s million pixels"),
                           {QString::number(FLimit / 1000000)}));
        FLeft -= pixels;
    }

private:
    int64_t FLeft;
    int64_t FLimit;
};

struct TSampleLayout {
    int BytesPerSample = 1;
    int ColorChannels = 3;
};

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

// One channel of Width x Height samples behind its compression word, into one byte per pixel.
QByteArray ReadChannel(TBinaryReader Data, int Width, int Height, const TSampleLayout& Layout)
{
    QByteArray plane(qsizetype(int64_t(Width) * Height), '\0');
    if (Width == 0 || Height == 0) return plane;
    auto* out = reinterpret_cast<uint8_t*>(plane.data());
    const int64_t rowBytes = int64_t(Width) * Layout.BytesPerSample;
    const uint16_t compression = ReadBE16(Data, "The channel compression");
    switch (compression) {
    case cpRaw: {
        const TBinaryReader rows = Data.ReadSub(rowBytes * Height, "The raw channel data");
        for (int y = 0; y < Height; ++y)
            TakeSamples(reinterpret_cast<const uint8_t*>(rows.Data()) + y * rowBytes, Width, Layout.BytesPerSample,
                        out + int64_t(y) * Width);
        break;
    }
    case cpRLE: {
        TBinaryReader counts = Data.ReadSub(int64_t(Height) * 2, "The run-length row sizes");
        QByteArray row(qsizetype(rowBytes), '\0');
        for (int y = 0; y < Height; ++y) {
            row.fill('\0');
            const TBinaryReader packed = Data.ReadSub(ReadBE16(counts, "The run-length row sizes"), "The run-length row");
            UnpackBitsRow(packed, reinterpret_cast<uint8_t*>(row.data()), rowBytes);
            TakeSamples(reinterpret_cast<const uint8_t*>(row.constData()), Width, Layout.BytesPerSample,
                        out + int64_t(y) * Width);
        }
        break;
    }
    case cpZip:
    case cpZipPrediction: {
        QByteArray raw(qsizetype(rowBytes * Height), '\0');
        uLongf size = uLongf(raw.size());
        const int status = uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                                      reinterpret_cast<const Bytef*>(Data.Data() + Data.Offset()), uLong(Data.Remaining()));
        if (status != Z_OK || int64_t(size) != raw.size())
            Invalid(Format(QStringLiteral("The compressed channel data at offset %s is damaged"),
                           {QString::number(Data.Base() + Data.Offset())}));
        for (int y = 0; y < Height; ++y) {
            auto* r = reinterpret_cast<uint8_t*>(raw.data()) + y * rowBytes;
            if (compression == cpZipPrediction) UndoPrediction(r, Width, Layout.BytesPerSample);
            TakeSamples(r, Width, Layout.BytesPerSample, out + int64_t(y) * Width);
        }
        break;
    }
    default:
        Invalid(Format(QStringLiteral("Unknown compression %s of the channel data at offset %s"),
                       {QString::number(compression), QString::number(Data.Base())}));
    }
    return plane;
}

struct TChannelInfo {
    int16_t ID = 0;
    uint32_t Length = 0;
};

struct TLayerRecord {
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
    // A rectangle without area holds no pixels in either direction.
    if (width == 0 || height == 0) return QRect(int(left), int(top), 0, 0);
    return QRect(int(left), int(top), int(width), int(height));
}

TLayerRecord ReadLayerRecord(TBinaryReader& r)
{
    TLayerRecord record;
    record.Bounds = ReadRect(r, "The layer bounds");
    const uint16_t channels = ReadBE16(r, "The layer channel count");
    if (channels > MaxChannels)
        Invalid(Format(QStringLiteral("The layer at offset %s has %s channels"),
                       {QString::number(r.Base() + r.Offset() - 18), QString::number(channels)}));
    for (int i = 0; i < channels; ++i) {
        TChannelInfo info;
        info.ID = int16_t(ReadBE16(r, "The layer channel list"));
        info.Length = ReadBE32(r, "The layer channel list");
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

// A layer's image from its decoded channels; the colour channels default to 0, alpha to opaque.
TPSDLayer BuildLayer(const TLayerRecord& Record, const std::vector<std::pair<int16_t, QByteArray>>& Planes,
                     const TSampleLayout& Layout)
{
    TPSDLayer layer;
    layer.Name = Record.Name;
    layer.Bounds = Record.Bounds;
    layer.Opacity = Record.Opacity;
    layer.Hidden = (Record.Flags & 0x02) != 0;
    layer.BlendKey = Record.BlendKey;
    const int w = Record.Bounds.width(), h = Record.Bounds.height();
    layer.Image.SetSize(w, h);
    const auto plane = [&](int16_t id) -> const uint8_t* {
        for (const auto& [channel, bytes] : Planes)
            if (channel == id) return reinterpret_cast<const uint8_t*>(bytes.constData());
        return nullptr;
    };
    const uint8_t* colour[3] = {plane(0), plane(Layout.ColorChannels == 3 ? 1 : 0), plane(Layout.ColorChannels == 3 ? 2 : 0)};
    const uint8_t* alpha = plane(chAlpha);
    const uint8_t* mask = Record.HasMask ? plane(chUserMask) : nullptr;
    const QRect maskBounds = Record.MaskBounds;
    for (int y = 0; y < h; ++y) {
        TColor32* row = layer.Image.ScanLine(y);
        const int64_t at = int64_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const int r = colour[0] ? colour[0][at + x] : 0;
            const int g = colour[1] ? colour[1][at + x] : 0;
            const int b = colour[2] ? colour[2][at + x] : 0;
            int a = alpha ? alpha[at + x] : 255;
            if (mask && a != 0) {
                // The mask has its own place; outside it its default colour holds.
                const int mx = Record.Bounds.x() + x - maskBounds.x(), my = Record.Bounds.y() + y - maskBounds.y();
                const int m = mx >= 0 && my >= 0 && mx < maskBounds.width() && my < maskBounds.height()
                                  ? mask[int64_t(my) * maskBounds.width() + mx]
                                  : Record.MaskDefault;
                if (m != 255) a = a * m / 255;
            }
            row[x] = Color32(r, g, b, a);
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

    // The channel data follows the records, layer by layer in the same order.
    for (const TLayerRecord& record : records) {
        // Some writers give the layers of a grey document three colour channels: take them as colour.
        TSampleLayout layout = Layout;
        const auto has = [&](int16_t id) {
            return std::any_of(record.Channels.begin(), record.Channels.end(),
                               [id](const TChannelInfo& c) { return c.ID == id; });
        };
        if (layout.ColorChannels == 1 && has(1) && has(2)) layout.ColorChannels = 3;
        std::vector<std::pair<int16_t, QByteArray>> planes;
        if (!record.Skip) {
            Budget.Take(record.Bounds.width(), record.Bounds.height());
            // Every layer an editor makes of it has the document's size.
            Budget.Take(DocumentSize.width(), DocumentSize.height());
        }
        for (const TChannelInfo& channel : record.Channels) {
            const TBinaryReader data = Info.ReadSub(channel.Length, "The layer channel data");
            if (record.Skip) continue;
            const bool mask = channel.ID == chUserMask;
            const bool wanted = channel.ID == chAlpha || (mask && record.HasMask) ||
                                (channel.ID >= 0 && channel.ID < layout.ColorChannels);
            if (!wanted || data.Size() == 0) continue;
            const QRect rect = mask ? record.MaskBounds : record.Bounds;
            if (mask) Budget.Take(rect.width(), rect.height());
            planes.emplace_back(channel.ID, ReadChannel(data, rect.width(), rect.height(), layout));
        }
        if (!record.Skip) layers.push_back(BuildLayer(record, planes, layout));
    }
    return layers;
}

// The merged picture: one compression word for all channels, then the channels one after another.
TBitmap32 ReadComposite(TBinaryReader Data, int Width, int Height, int Channels, const TSampleLayout& Layout,
                        TPixelBudget& Budget)
{
    Budget.Take(Width, Height);
    const uint16_t compression = ReadBE16(Data, "The image data compression");
    const int64_t rowBytes = int64_t(Width) * Layout.BytesPerSample;
    // Colour channels, then the first extra channel as alpha when there is one.
    const int used = std::min(Channels, Layout.ColorChannels + 1);
    std::vector<QByteArray> planes(size_t(used), QByteArray(qsizetype(int64_t(Width) * Height), '\0'));
    if (compression == cpRaw) {
        for (int c = 0; c < used; ++c) {
            const TBinaryReader rows = Data.ReadSub(rowBytes * Height, "The image data");
            for (int y = 0; y < Height; ++y)
                TakeSamples(reinterpret_cast<const uint8_t*>(rows.Data()) + y * rowBytes, Width, Layout.BytesPerSample,
                            reinterpret_cast<uint8_t*>(planes[size_t(c)].data()) + int64_t(y) * Width);
        }
    } else if (compression == cpRLE) {
        TBinaryReader counts = Data.ReadSub(int64_t(Channels) * Height * 2, "The image data row sizes");
        QByteArray row(qsizetype(rowBytes), '\0');
        for (int c = 0; c < used; ++c)
            for (int y = 0; y < Height; ++y) {
                row.fill('\0');
                const TBinaryReader packed = Data.ReadSub(ReadBE16(counts, "The image data row sizes"), "The image data");
                UnpackBitsRow(packed, reinterpret_cast<uint8_t*>(row.data()), rowBytes);
                TakeSamples(reinterpret_cast<const uint8_t*>(row.constData()), Width, Layout.BytesPerSample,
                            reinterpret_cast<uint8_t*>(planes[size_t(c)].data()) + int64_t(y) * Width);
            }
    } else {
        Invalid(Format(QStringLiteral("Unsupported compression %s of the Photoshop image data"),
                       {QString::number(compression)}));
    }
    TBitmap32 result(Width, Height);
    const bool grey = Layout.ColorChannels == 1;
    for (int y = 0; y < Height; ++y) {
        TColor32* out = result.ScanLine(y);
        const int64_t at = int64_t(y) * Width;
        const auto sample = [&](int c, int x) { return int(uint8_t(planes[size_t(c)][qsizetype(at + x)])); };
        for (int x = 0; x < Width; ++x) {
            const int r = sample(0, x);
            const int g = grey ? r : sample(1, x);
            const int b = grey ? r : sample(2, x);
            const int a = used > Layout.ColorChannels ? sample(Layout.ColorChannels, x) : 255;
            out[x] = Color32(r, g, b, a);
        }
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
