/*
 * Keeps a named colour list (TColorList) that can batch its change notices, converts HSV, HSL,
 * HSB, CMYK and Lab values into colours, reads three swatch file formats into such a list, and
 * shows a list as a clickable grid widget (TColorGrid). Each loader clears the list and adds
 * entries between BeginUpdate and EndUpdate, so the list's OnChanged fires once at the end.
 * TColorGrid owns a TColorList whose OnChanged clears the selection, recomputes the layout and
 * repaints. The cell size is either FCellSize or, in auto-cell mode, derived from the widget size,
 * and FResizing stops the grid's own resizes from feeding back into that calculation.
 */
#include "koColorGrid.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "platform/BinaryReader.h"
#include "platform/CodePages.h"
#include "platform/Format.h"
#include "platform/StringList.h"
#include "platform/UpdateGuard.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringDecoder>
#include <QToolTip>
#include <QtEndian>

#include <algorithm>
#include <cmath>

// ---- TColorList ----

void TColorList::CheckIndex(int Index) const
{
    // Throws EListError for any index outside 0..Count()-1, so Color, Name, SetColor and Delete
    // never index the vector out of range.
    if (Index < 0 || Index >= Count()) throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {Index}));
}

void TColorList::Changed()
{
    // Inside an update only the flag is set; the outermost EndUpdate sends the single deferred
    // notice.
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    if (OnChanged) OnChanged(this);
}

int TColorList::Add(TColor Color, const QString& Name)
{
    // Duplicates are allowed; both IndexOf overloads find only the first match.
    FList.push_back({Name, Color});
    Changed();
    return Count() - 1;
}

void TColorList::Delete(int Index)
{
    CheckIndex(Index);
    FList.erase(FList.begin() + Index);
    Changed();
}

void TColorList::Clear()
{
    FList.clear();
    Changed();
}

int TColorList::IndexOf(const QString& Name) const
{
    // Names match case-insensitively; the first match wins, and -1 means none.
    for (int i = 0; i < Count(); ++i)
        if (FList[size_t(i)].Name.compare(Name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TColorList::IndexOf(TColor Color) const
{
    // Colours are compared as stored, with no ColorToRGB applied.
    for (int i = 0; i < Count(); ++i)
        if (FList[size_t(i)].Color == Color) return i;
    return -1;
}

void TColorList::Remove(TColor Color)
{
    const int index = IndexOf(Color);
    // A colour or name that is not in the list is ignored rather than raising EListError.
    if (index >= 0) Delete(index);
}

void TColorList::Remove(const QString& Name)
{
    const int index = IndexOf(Name);
    if (index >= 0) Delete(index);
}

TColor TColorList::Color(int Index) const
{
    CheckIndex(Index);
    return FList[size_t(Index)].Color;
}

void TColorList::SetColor(int Index, TColor Value)
{
    CheckIndex(Index);
    FList[size_t(Index)].Color = Value;
    Changed();
}

QString TColorList::Name(int Index) const
{
    CheckIndex(Index);
    return FList[size_t(Index)].Name;
}

void TColorList::BeginUpdate()
{
    // Only the outermost BeginUpdate resets FChanged, so nested updates share one flag.
    if (FUpdateCount++ == 0) FChanged = false;
}

void TColorList::EndUpdate()
{
    ATELIER_ASSERT(FUpdateCount > 0);
    // A notice is sent only when the outermost update closes and something changed in between; an
    // update with no change stays silent.
    if (--FUpdateCount == 0 && FChanged) {
        FChanged = false;
        if (OnChanged) OnChanged(this);
    }
}

int TColorList::ImportPalette(const TColorArray& Palette)
{
    BeginUpdate();
    // TFinally calls EndUpdate even if Add throws, so the update count always returns to zero.
    TFinally done([this] { EndUpdate(); });
    Clear();
    // At most 256 colours are taken. For example, a 300-entry palette yields 256 entries and a
    // return value of 256.
    const size_t count = std::min<size_t>(Palette.size(), 256);
    for (size_t i = 0; i < count; ++i) Add(Palette[i]);
    return int(count);
}

TColorArray TColorList::ExportPalette() const
{
    TColorArray result;
    const int count = std::min(Count(), 256);
    result.reserve(size_t(count));
    // Entries are converted with ColorToRGB on the way out, and their names are dropped.
    for (int i = 0; i < count; ++i) result.push_back(ColorToRGB(FList[size_t(i)].Color));
    return result;
}

// ---- Colour models ----

namespace {

int ToByte(double Unit)
{
    // Clamping to 0..1 first makes out-of-range results saturate at 0 or 255. The result is then
    // rounded, so 0.5 gives 128.
    return int(std::nearbyint(std::clamp(Unit, 0.0, 1.0) * 255.0));
}

} // namespace

TColor LabToColor(float L, float A, float B)
{
    // Swatch Lab values are relative to the D50 white, so the white point and the matrix into linear
    // sRGB are the D50-adapted ones: Lab (100, 0, 0) is white and (0, 0, 0) black.
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = fy + A / 500.0f;
    const float fz = fy - B / 200.0f;
    auto inverse = [](float f) { return f > 0.2069f ? f * f * f : (f - 0.138f) / 7.787f; };
    const float x = 96.422f * inverse(fx) / 100.0f;
    const float y = 100.0f * inverse(fy) / 100.0f;
    const float z = 82.521f * inverse(fz) / 100.0f;
    const float linear[3] = {
        3.1338561f * x - 1.6168667f * y - 0.4906146f * z,
        -0.9787684f * x + 1.9161415f * y + 0.0334540f * z,
        0.0719453f * x - 0.2289914f * y + 1.4052427f * z,
    };
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        const float v = linear[i];
        // sRGB encoding: a linear 1.0 becomes 1.055 - 0.055 = 1.0, which gives 255. Negative
        // linear values take the linear branch and clamp to 0 in ToByte.
        const float encoded = v > 0.0031308f ? 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f : 12.92f * v;
        channel[i] = ToByte(encoded);
    }
    return RGBColor(channel[0], channel[1], channel[2]);
}

TColor HSVToColor(double Hue, double Saturation, double Value)
{
    // Wraps any hue, negative ones included, into 0..360 and then into sixths. For example, -30
    // becomes 330 and then 5.5.
    const double h = std::fmod(std::fmod(Hue, 360.0) + 360.0, 360.0) / 60.0;
    const double s = std::clamp(Saturation, 0.0, 1.0);
    const double v = std::clamp(Value, 0.0, 1.0);
    // The min keeps the sector at most 5, so the table row index stays in range.
    const int sector = std::min(int(h), 5);
    const double f = h - sector;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    // Continuing the example, h = 5.5 with s = v = 1 gives sector 5 and f = 0.5, so p = 0 and q =
    // 0.5; row {v, p, q} yields RGB(255, 0, 128).
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return RGBColor(ToByte(rgb[sector][0]), ToByte(rgb[sector][1]), ToByte(rgb[sector][2]));
}

TColor HSLToColor(double Hue, double Saturation, double Lightness)
{
    const double l = std::clamp(Lightness, 0.0, 1.0);
    const double s = std::clamp(Saturation, 0.0, 1.0);
    // The same colour as value and saturation of the HSV model.
    const double v = l + s * std::min(l, 1 - l);
    // For example, l = 0.5 and s = 1 give v = 1 and an HSV saturation of 2*(1-0.5) = 1, so full
    // colour; l = 0 gives v = 0, which is black with saturation 0.
    return HSVToColor(Hue, v > 0 ? 2 * (1 - l / v) : 0.0, v);
}

void ColorToHSV(TColor Color, double& Hue, double& Saturation, double& Value)
{
    const TColor rgb = ColorToRGB(Color);
    const double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double span = high - low;
    Value = high;
    // Black gets saturation 0 instead of a division by zero.
    Saturation = high > 0 ? span / high : 0.0;
    // Greys have zero span and no defined hue, so 0 is reported.
    if (span <= 0) {
        Hue = 0;
        return;
    }
    // For example, RGB(255, 0, 128): r is highest, (g-b)/span = -0.502, fmod(5.498, 6) * 60 gives
    // about 329.9.
    if (high == r)
        Hue = 60.0 * std::fmod((g - b) / span + 6.0, 6.0);
    else if (high == g)
        Hue = 60.0 * ((b - r) / span + 2.0);
    else
        Hue = 60.0 * ((r - g) / span + 4.0);
    // Keeps the result below 360 if the arithmetic rounds up to it.
    if (Hue >= 360.0) Hue -= 360.0;
}

void ColorToHSL(TColor Color, double& Hue, double& Saturation, double& Lightness)
{
    double value = 0, saturation = 0;
    ColorToHSV(Color, Hue, saturation, value);
    // Converts from HSV: L = V*(1 - S/2), and saturation = (V - L)/min(L, 1-L), which is 0 for
    // pure black or white. For example, V = S = 1 gives L = 0.5 and saturation 1.
    Lightness = value * (1 - saturation / 2);
    const double rest = std::min(Lightness, 1 - Lightness);
    Saturation = rest > 0 ? (value - Lightness) / rest : 0.0;
}

TColor HSBToColor(int Hue, int Saturation, int Brightness)
{
    // Saturation and brightness are percentages clamped to 0..100; the hue is in degrees and wraps
    // inside HSVToColor.
    return HSVToColor(Hue, std::clamp(Saturation, 0, 100) / 100.0, std::clamp(Brightness, 0, 100) / 100.0);
}

TColor CMYKToColor(int Cyan, int Magenta, int Yellow, int Black)
{
    // k is the light left after the black ink, and each colour ink takes its share of k. For
    // example, C = 100 with the others 0 gives RGB(0, 255, 255).
    const double k = 1.0 - std::clamp(Black, 0, 100) / 100.0;
    auto channel = [k](int Ink) { return ToByte((1.0 - std::clamp(Ink, 0, 100) / 100.0) * k); };
    return RGBColor(channel(Cyan), channel(Magenta), channel(Yellow));
}

// ---- Swatch files ----

namespace {

const char* const MalformedSwatch = "Malformed swatch file";

[[noreturn]] void SwatchFailure(const char* Message)
{
    // Every swatch parsing failure surfaces as ESwatchError with a Latin-1 message.
    throw ESwatchError(QString::fromLatin1(Message));
}

// Big-endian words through the checked reader.
class TSwatchReader {
public:
    explicit TSwatchReader(const QByteArray& Data) : FReader(Data) {}
    std::optional<uint16_t> TryWord()
    {
        // The offset advances only when the read succeeds, so a failed TryWord leaves the position
        // unchanged for the caller's fallback.
        const std::optional<uint16_t> word = FReader.TryU16(FReader.Offset());
        if (word) FReader.Skip(2);
        if (!word) return std::nullopt;
        return qbswap(*word);
    }
    uint16_t Word()
    {
        // Word is used for fields that must be present; it throws the malformed-swatch error
        // instead of returning empty.
        const std::optional<uint16_t> word = TryWord();
        if (!word) SwatchFailure(MalformedSwatch);
        return *word;
    }
    std::optional<uint8_t> TryByte()
    {
        const std::optional<uint8_t> byte = FReader.TryU8(FReader.Offset());
        if (byte) FReader.Skip(1);
        return byte;
    }
    QByteArray Bytes(int64_t Count)
    {
        // The whole length is checked first, so a truncated name throws rather than returning
        // short data.
        if (!FReader.Has(FReader.Offset(), Count)) SwatchFailure(MalformedSwatch);
        return FReader.ReadBytes(Count);
    }
    bool Skip(int64_t Count)
    {
        // Returns false instead of throwing, which lets SkipRecords probe whether a second section
        // follows.
        if (!FReader.Has(FReader.Offset(), Count)) return false;
        FReader.Skip(Count);
        return true;
    }
    int64_t Offset() const { return FReader.Offset(); }
    void Seek(int64_t Offset) { FReader.Seek(Offset); }

private:
    TBinaryReader FReader;
};

// Version-0 records carry their names, so they are walked rather than skipped as a block.
bool SkipRecords(TSwatchReader& Reader, int Version, int Count)
{
    for (int i = 0; i < Count; ++i) {
        // Each record is 10 bytes: the colour space and four words. Version 0 adds a length byte
        // and that many name bytes.
        if (!Reader.Skip(10)) return false;
        if (Version == 0) {
            const std::optional<uint8_t> length = Reader.TryByte();
            if (!length || !Reader.Skip(*length)) return false;
        }
    }
    return true;
}

TColor DecodeSwatchColor(uint16_t Space, uint16_t W1, uint16_t W2, uint16_t W3, uint16_t W4)
{
    // Rounds a scaled word to the nearest whole percent or degree.
    auto percent = [](double Value) { return int(std::nearbyint(Value)); };
    switch (Space) {
    // Each RGB word holds 16 bits; its high byte is taken as the 8-bit channel, so 0xFF00 gives
    // 255.
    case 0: return RGBColor(W1 >> 8, W2 >> 8, W3 >> 8);
    // Hue words are divided by about 65535/360 to give degrees, and the others by 655.35 so that
    // 65535 maps to 100 percent.
    case 1: return HSBToColor(percent(W1 / 182.04), percent(W2 / 655.35), percent(W3 / 655.35));
    case 2:
        // CMYK words are inverted here: a word of 0 becomes 100 percent ink.
        return CMYKToColor(percent(100 - W1 / 655.35), percent(100 - W2 / 655.35), percent(100 - W3 / 655.35),
                           percent(100 - W4 / 655.35));
    // L is stored in hundredths; a and b are signed hundredths, and the int16_t cast lets them be
    // negative.
    case 7: return LabToColor(W1 / 100.0f, int16_t(W2) / 100.0f, int16_t(W3) / 100.0f);
    case 8: {
        // A word of 10000 gives 256, which the min caps at 255.
        const int g = std::min(255, int(std::nearbyint(W1 / 39.0625)));
        return RGBColor(g, g, g);
    }
    // Integer division truncates hundredths to whole percentages, so 2550 becomes 25.
    case 9: return CMYKToColor(W1 / 100, W2 / 100, W3 / 100, W4 / 100);
    // SwatchFailure never returns, so no value is needed after the switch.
    default: SwatchFailure("Unsupported Adobe Swatch file feature");
    }
}

} // namespace

TSwatchFileType SwatchFileType(const QString& FileName)
{
    // The type is chosen only from the extension, ignoring case; the content is not inspected.
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("act")) return TSwatchFileType::AdobeColorTable;
    if (suffix == QLatin1String("aco")) return TSwatchFileType::AdobeSwatch;
    if (suffix == QLatin1String("pal")) return TSwatchFileType::PaintShopPro;
    return TSwatchFileType::Unknown;
}

void LoadSwatchFile(TColorList& List, const QString& FileName)
{
    const TSwatchFileType type = SwatchFileType(FileName);
    // Unknown extensions fail before the file is opened.
    if (type == TSwatchFileType::Unknown) throw ESwatchError(QStringLiteral("Unknown swatch file type"));
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {FileName, file.errorString()}));
    // The hourglass cursor is held through the parse by keeping recall alive until the function
    // returns.
    const auto recall = SaveCursor(crHourGlass);
    LoadSwatch(List, file.readAll(), type);
}

void LoadSwatch(TColorList& List, const QByteArray& Data, TSwatchFileType Type)
{
    switch (Type) {
    case TSwatchFileType::AdobeColorTable: LoadAdobeColorTable(List, Data); break;
    case TSwatchFileType::AdobeSwatch: LoadAdobeSwatch(List, Data); break;
    case TSwatchFileType::PaintShopPro: LoadPaintShopProPalette(List, Data); break;
    default: throw ESwatchError(QStringLiteral("Unknown swatch file type"));
    }
}

void LoadAdobeColorTable(TColorList& List, const QByteArray& Data)
{
    List.BeginUpdate();
    TFinally done([&] { List.EndUpdate(); });
    List.Clear();
    // 256 RGB triples need 768 bytes. Shorter data throws after Clear, so the list is left empty
    // and EndUpdate still reports the change.
    if (Data.size() < 768) throw ESwatchError(QStringLiteral("Malformed Adobe Color Table"));
    TBinaryReader reader(Data);
    int count = 256;
    // An optional big-endian count after the table limits how many entries are used, capped at
    // 256. For example, 16 uses the first 48 bytes; without the count, all 256 are read.
    if (const std::optional<uint16_t> used = reader.TryU16(768)) count = std::min<int>(qbswap(*used), 256);
    for (int i = 0; i < count; ++i)
        List.Add(RGBColor(reader.U8(i * 3), reader.U8(i * 3 + 1), reader.U8(i * 3 + 2)));
}

void LoadAdobeSwatch(TColorList& List, const QByteArray& Data)
{
    List.BeginUpdate();
    TFinally done([&] { List.EndUpdate(); });
    List.Clear();
    TSwatchReader reader(Data);
    int version = reader.Word();
    if (version > 2) SwatchFailure("Unsupported Adobe Swatch file version");
    int count = reader.Word();
    // A version 0 or 1 section may be followed by a section of a higher version, up to 2. The
    // first section is skipped and, if a higher-version header follows, that section is read
    // instead.
    if (version < 2) {
        const int64_t records = reader.Offset();
        bool second = false;
        if (SkipRecords(reader, version, count)) {
            const std::optional<uint16_t> nextVersion = reader.TryWord();
            if (nextVersion && *nextVersion > version && *nextVersion <= 2) {
                if (const std::optional<uint16_t> nextCount = reader.TryWord()) {
                    version = *nextVersion;
                    count = *nextCount;
                    second = true;
                }
            }
        }
        // Seeking back undoes the probe, whether it stopped while skipping records or while
        // reading the next header.
        if (!second) reader.Seek(records);
    }
    for (int i = 0; i < count; ++i) {
        const uint16_t space = reader.Word();
        const uint16_t w1 = reader.Word();
        const uint16_t w2 = reader.Word();
        const uint16_t w3 = reader.Word();
        const uint16_t w4 = reader.Word();
        QString name;
        // Version 0 names are a length byte followed by Windows-1252 bytes; version 1 records
        // carry no name.
        if (version == 0) {
            const std::optional<uint8_t> length = reader.TryByte();
            if (!length) SwatchFailure(MalformedSwatch);
            name = CodePageToUnicode(reader.Bytes(*length), 1252);
        } else if (version == 2) {
            // Version 2: one word is read and discarded, then a length in 16-bit units that counts
            // the trailing word read after the text. A length of 0 is rejected, and length-1 units
            // of UTF-16 BE text are decoded.
            reader.Word();
            const int length = reader.Word();
            if (length == 0) SwatchFailure(MalformedSwatch);
            const QByteArray text = reader.Bytes(int64_t(length - 1) * 2);
            name = QStringDecoder(QStringDecoder::Utf16BE).decode(text);
            reader.Word();
        }
        List.Add(DecodeSwatchColor(space, w1, w2, w3, w4), name);
    }
}

void LoadPaintShopProPalette(TColorList& List, const QByteArray& Data)
{
    List.BeginUpdate();
    TFinally done([&] { List.EndUpdate(); });
    List.Clear();
    QString text;
    // A byte order mark selects UTF-8, UTF-16 LE or UTF-16 BE; without one, the bytes are read as
    // code page 1252.
    if (Data.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(Data.mid(3));
    else if (Data.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(Data.mid(2));
    else if (Data.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(Data.mid(2));
    else
        text = CodePageToUnicode(Data, 1252);
    TStringList lines;
    lines.SetText(text);
    // Requires at least three text lines, the first being JASC-PAL in any case. The second and
    // third lines are not checked, and colours start from the fourth.
    if (lines.Count() < 3 || lines[0].compare(QLatin1String("JASC-PAL"), Qt::CaseInsensitive) != 0)
        throw ESwatchError(QStringLiteral("Malformed PaintShopPro Color Table"));
    for (int i = 3; i < lines.Count(); ++i) {
        // Up to three space-separated values are read per line. Missing or non-numeric values
        // become 0 and others are clamped, so "300 x" gives RGB(255, 0, 0); a line with no tokens
        // still adds black.
        const QStringList tokens = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int rgb[3] = {0, 0, 0};
        for (int j = 0; j < 3 && j < tokens.size(); ++j) {
            bool ok = false;
            const qlonglong value = tokens[j].toLongLong(&ok, 10);
            rgb[j] = ok ? int(std::clamp<qlonglong>(value, 0, 255)) : 0;
        }
        List.Add(RGBColor(rgb[0], rgb[1], rgb[2]));
    }
}

// ---- TColorGrid ----

TColorGrid::TColorGrid(QWidget* AOwner) : QWidget(AOwner)
{
    // paintEvent fills the whole exposed rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking lets mouseMoveEvent switch the cell cursor even with no button pressed.
    setMouseTracking(true);
    resize(100, 100);
    // Every change to the grid's list, including loads, goes through ColorsChanged.
    FColors.OnChanged = [this](TColorList*) { ColorsChanged(); };
    AdjustGridSize();
}

void TColorGrid::ColorsChanged()
{
    // The old index may now name another colour or none, so it is dropped; FSelectedColor keeps
    // its value.
    FSelectedColorIndex = -1;
    AdjustGridSize();
    update();
    if (OnChanged) OnChanged(this);
}

bool TColorGrid::CellSizeValid(int Value) const
{
    // When FFrameDeltaLuminance is nonzero, two pixels are reserved, so 5 fails and 6 passes;
    // otherwise 4..127 pass.
    const int inner = FFrameDeltaLuminance != 0 ? Value - 2 : Value;
    return inner >= 4 && Value < 128;
}

void TColorGrid::SetGridSize(int Value)
{
    // Grid line widths outside 0..16 are silently ignored.
    if (Value == FGridSize || Value < 0 || Value > 16) return;
    FGridSize = Value;
    AdjustGridSize();
    update();
}

void TColorGrid::SetCellSize(int Value)
{
    if (Value == FCellSize || !CellSizeValid(Value)) return;
    FCellSize = Value;
    AdjustGridSize();
    update();
}

void TColorGrid::SetMinCellSize(int Value)
{
    if (Value == FMinCellSize || !CellSizeValid(Value)) return;
    FMinCellSize = Value;
    // Raising the maximum keeps min <= max; SetMaxCellSize lowers the minimum for the same reason.
    if (FMinCellSize > FMaxCellSize) FMaxCellSize = FMinCellSize;
    AdjustGridSize();
}

void TColorGrid::SetMaxCellSize(int Value)
{
    if (Value == FMaxCellSize || !CellSizeValid(Value)) return;
    FMaxCellSize = Value;
    if (FMaxCellSize < FMinCellSize) FMinCellSize = FMaxCellSize;
    AdjustGridSize();
}

void TColorGrid::SetAutoCellSize(bool Value)
{
    if (Value == FAutoCellSize) return;
    FAutoCellSize = Value;
    // The two auto modes exclude each other: turning one on turns the other off.
    if (Value) FAutoSize = false;
    AdjustGridSize();
}

void TColorGrid::SetAutoSize(bool Value)
{
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    if (Value) FAutoCellSize = false;
    AdjustGridSize();
}

void TColorGrid::SetGridColor(TColor Value)
{
    FGridColor = Value;
    update();
}

void TColorGrid::SetDrawGrid(bool Value)
{
    FDrawGrid = Value;
    update();
}

void TColorGrid::SetDrawSelection(bool Value)
{
    FDrawSelection = Value;
    update();
}

void TColorGrid::SetFrameDeltaLuminance(int Value)
{
    // Values outside 0..239 are ignored, keeping the shift within OutlineColor's 0..240 luminance
    // scale.
    if (Value < 0 || Value > 239) return;
    FFrameDeltaLuminance = Value;
    update();
}

void TColorGrid::SetSelectedColor(TColor Value)
{
    FSelectedColor = Value;
    // If the current index already holds this colour it is kept, so a clicked duplicate stays
    // selected; otherwise the first match is used, or -1.
    const bool kept = FSelectedColorIndex >= 0 && FSelectedColorIndex < FColors.Count() &&
                      FColors.Color(FSelectedColorIndex) == Value;
    if (!kept) FSelectedColorIndex = FColors.IndexOf(Value);
    update();
}

void TColorGrid::SetSelectedColorIndex(int Value)
{
    // -1 clears the selection and out-of-range values are ignored; after -1, FSelectedColor keeps
    // its previous value.
    if (Value < -1 || Value >= FColors.Count()) return;
    FSelectedColorIndex = Value;
    if (Value >= 0) FSelectedColor = FColors.Color(Value);
    update();
}

void TColorGrid::SetCellCursor(TCursor Value)
{
    FCellCursor = Value;
}

QRect TColorGrid::GridRect() const
{
    const int step = FCellSize + FGridSize;
    // Each cell takes FCellSize plus one leading grid line, and one more line closes the right and
    // bottom edges. For example, 8 columns of 12 with a grid of 1 give 8*13+1 = 105.
    return QRect(0, 0, ColCount * step + FGridSize, RowCount() * step + FGridSize);
}

int TColorGrid::MouseToColorIndex(int X, int Y) const
{
    const QRect grid = GridRect();
    if (X < 0 || Y < 0 || X >= grid.width() || Y >= grid.height()) return -1;
    const int step = FCellSize + FGridSize;
    // A point on a grid line belongs to the cell right of or below it. The closing edge line
    // yields col == ColCount, which is rejected next.
    const int col = X / step;
    if (col >= ColCount) return -1;
    const int index = (Y / step) * ColCount + col;
    // Empty places after the last colour in a short final row also give -1.
    return index < FColors.Count() ? index : -1;
}

bool TColorGrid::MouseToColor(int X, int Y, TColor& Color) const
{
    const int index = MouseToColorIndex(X, Y);
    if (index < 0) return false;
    Color = FColors.Color(index);
    return true;
}

void TColorGrid::ColorIndexToMouse(int Index, int& X, int& Y) const
{
    const int step = FCellSize + FGridSize;
    // Gives the top-left of the cell's leading grid line, not of its fill.
    X = (Index % ColCount) * step;
    Y = (Index / ColCount) * step;
}

TColor TColorGrid::OutlineColor(TColor Color) const
{
    if (FFrameDeltaLuminance == 0) return Color;
    int hue = 0, luminance = 0, saturation = 0;
    ColorRGBToHLS(ColorToRGB(Color), hue, luminance, saturation);
    // Luminance is raised by the delta when the result stays within 240, otherwise lowered by half
    // the delta. For example, 200 with a delta of 60 gives 170.
    if (luminance + FFrameDeltaLuminance <= 240)
        luminance += FFrameDeltaLuminance;
    else
        luminance -= FFrameDeltaLuminance / 2;
    return ColorHLSToRGB(hue, luminance, saturation);
}

QString TColorGrid::CellHint(int X, int Y) const
{
    const int index = MouseToColorIndex(X, Y);
    if (index < 0) return QString();
    const TColor rgb = ColorToRGB(FColors.Color(index));
    // FHint receives the index followed by red, green and blue.
    QString text = Format(FHint, {index, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)});
    const QString name = FColors.Name(index);
    // A name goes first, separated by '\r', which event() turns into a newline.
    if (!name.isEmpty()) text = name + QLatin1Char('\r') + text;
    return text;
}

QSize TColorGrid::SnappedSize(int CellSize) const
{
    const int step = CellSize + FGridSize;
    return QSize(ColCount * step + FGridSize, RowCount() * step + FGridSize);
}

int TColorGrid::CellSizeFor(QSize Size) const
{
    // Without auto cell size, or with no rows, the fixed FCellSize stands.
    if (!FAutoCellSize || RowCount() == 0) return FCellSize;
    // Largest cell that fits each axis. For example, width 105, grid 1 and 8 columns give 104/8 -
    // 1 = 12, before clamping to the min and max.
    const int byWidth = (Size.width() - FGridSize) / ColCount - FGridSize;
    const int byHeight = (Size.height() - FGridSize) / RowCount() - FGridSize;
    return std::clamp(std::min(byWidth, byHeight), FMinCellSize, FMaxCellSize);
}

QSize TColorGrid::SizeFor(QSize Size) const
{
    return SnappedSize(CellSizeFor(Size));
}

void TColorGrid::RequestSize(QSize Size)
{
    FCellSize = CellSizeFor(Size);
    // The widget is resized to the exact grid, so no partial cells or spare margin remain.
    const QSize snapped = SnappedSize(FCellSize);
    // Set so that resizeEvent ignores the resize triggered here.
    FResizing = true;
    TFinally done([this] { FResizing = false; });
    // The minimum is the grid at the smallest allowed cell (FMinCellSize in auto mode, otherwise 5
    // or 3), but never larger than the current grid.
    setMinimumSize(SnappedSize(FAutoCellSize ? FMinCellSize : (FFrameDeltaLuminance != 0 ? 5 : 3)).boundedTo(snapped));
    resize(snapped);
    updateGeometry();
    update();
}

void TColorGrid::AdjustGridSize()
{
    // In auto size the widget is fitted to the current cell size; otherwise the cell size is
    // derived from the widget, which changes it only in auto-cell mode.
    if (FAutoSize)
        RequestSize(GridRect().size());
    else
        RequestSize(size());
}

QSize TColorGrid::sizeHint() const
{
    return GridRect().size();
}

void TColorGrid::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // Only auto-cell mode recomputes here. The widget is not resized to the grid, so it can end up
    // larger than the grid; updateGeometry makes layouts query sizeHint again.
    if (FResizing || !FAutoCellSize) return;
    // A layout gave a new size: the cells follow it.
    const int before = FCellSize;
    FCellSize = CellSizeFor(size());
    if (FCellSize != before) updateGeometry();
}

void TColorGrid::paintEvent(QPaintEvent* Event)
{
    QPainter p(this);
    p.fillRect(Event->rect(), palette().color(backgroundRole()));
    const int count = FColors.Count();
    if (count == 0) return;
    const int step = FCellSize + FGridSize;
    const int rows = RowCount();
    const QColor grid = QColor::fromRgb(ColorToQRgb(ColorToRGB(FGridColor)));
    const bool lines = FDrawGrid && FGridSize > 0;
    // Cells in the last row, which equals ColCount when that row is full.
    const int lastRowCells = count - (rows - 1) * ColCount;
    const int fullWidth = ColCount * step + FGridSize;
    const int partialWidth = lastRowCells * step + FGridSize;
    auto qcolor = [](TColor Color) { return QColor::fromRgb(ColorToQRgb(ColorToRGB(Color))); };
    // Only the rows in view: a swatch made from a photograph can have a great many.
    const int firstRow = std::max(0, Event->rect().top() / step - 1);
    const int lastRow = std::min(rows - 1, Event->rect().bottom() / step + 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = row * step;
        const int cells = row == rows - 1 ? lastRowCells : ColCount;
        if (lines) {
            // The band above a row spans the cells of both rows it lies between.
            const bool narrow = rows == 1 && lastRowCells < ColCount;
            p.fillRect(0, y, narrow ? partialWidth : fullWidth, FGridSize, grid);
        }
        for (int col = 0; col < cells; ++col) {
            const int x = col * step;
            // The vertical line to the left of each cell; the line after the last cell is drawn
            // once the row is done.
            if (lines) p.fillRect(x, y + FGridSize, FGridSize, FCellSize, grid);
            const TColor color = FColors.Color(row * ColCount + col);
            const QRect cell(x + FGridSize, y + FGridSize, FCellSize, FCellSize);
            if (FDrawGrid) {
                // With the grid on, each cell gets a one-pixel border in its outline colour, and
                // its own colour fills the inside.
                p.fillRect(cell, qcolor(OutlineColor(color)));
                p.fillRect(cell.adjusted(1, 1, -1, -1), qcolor(color));
            } else {
                p.fillRect(cell, qcolor(color));
            }
        }
        if (lines) p.fillRect(cells * step, y + FGridSize, FGridSize, FCellSize, grid);
    }
    // The closing bottom line is narrowed to the last row's cells when that row is short.
    if (lines) p.fillRect(0, rows * step, lastRowCells < ColCount ? partialWidth : fullWidth, FGridSize, grid);
    if (FDrawSelection && FSelectedColorIndex >= 0 && FSelectedColorIndex < count) {
        const int col = FSelectedColorIndex % ColCount;
        const int row = FSelectedColorIndex / ColCount;
        // The mark covers the cell plus the lines to its right and below. It is filled with the
        // selected colour and framed with a 2-pixel pen in its outline colour, inset by one pixel.
        const QRect mark(col * step + FGridSize, row * step + FGridSize, step, step);
        p.fillRect(mark, qcolor(FSelectedColor));
        QPen pen(qcolor(OutlineColor(FSelectedColor)));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(mark).adjusted(1, 1, -1, -1));
    }
}

void TColorGrid::SelectAt(const QPoint& Pos)
{
    const int index = MouseToColorIndex(Pos.x(), Pos.y());
    if (index < 0) return;
    FSelectedColorIndex = index;
    FSelectedColor = FColors.Color(index);
    update();
}

void TColorGrid::mousePressEvent(QMouseEvent* Event)
{
    SelectAt(Event->position().toPoint());
    // The handler runs after SelectAt, so it already sees the new selection.
    if (OnMouseDown) OnMouseDown(this, Event);
}

void TColorGrid::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (GridRect().contains(pos)) {
        const HCURSOR handle = ScreenCursors().Handle(FCellCursor);
        // Inside the grid, the cell cursor's first frame is used if it exists; crDefault or a
        // cursor with no frames falls back to the widget's default.
        if (FCellCursor != crDefault && handle && !handle->Frames.empty())
            setCursor(handle->Frames.front());
        else
            unsetCursor();
    } else {
        unsetCursor();
    }
    // Dragging with the left or right button keeps selecting the cell under the pointer.
    if (Event->buttons() & (Qt::LeftButton | Qt::RightButton)) SelectAt(pos);
    if (OnMouseMove) OnMouseMove(this, Event);
}

void TColorGrid::mouseDoubleClickEvent(QMouseEvent* Event)
{
    SelectAt(Event->position().toPoint());
    // A double-click also acts as a press, so OnMouseDown fires before OnDblClick.
    if (OnMouseDown) OnMouseDown(this, Event);
    if (OnDblClick) OnDblClick(this, Event);
}

bool TColorGrid::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const int index = MouseToColorIndex(help->pos().x(), help->pos().y());
        // Outside any cell, or with an empty hint format, no tooltip is shown; the event is still
        // consumed.
        if (index < 0 || FHint.isEmpty()) {
            QToolTip::hideText();
            Event->ignore();
            return true;
        }
        int x = 0, y = 0;
        ColorIndexToMouse(index, x, y);
        const QRect cell(x, y, FCellSize + FGridSize, FCellSize + FGridSize);
        QString text = CellHint(help->pos().x(), help->pos().y());
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // The tooltip appears at the cell's lower right and stays while the pointer remains in the
        // cell, for at most 5 seconds.
        QToolTip::showText(mapToGlobal(QPoint(x + FCellSize, y + FCellSize)), text, this, cell, 5000);
        return true;
    }
    return QWidget::event(Event);
}
