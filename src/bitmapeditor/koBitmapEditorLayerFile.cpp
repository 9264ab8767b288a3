#include "koBitmapEditorLayerFile.h"

#include "koBitmapEditor.h"
#include "pixels/koGraphics32File.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The limits of one bitmap, as the platform's BMP reader has them.
constexpr int64_t MaxDimension = int64_t(1) << 20;
constexpr int64_t MaxPixels = int64_t(1) << 28;

constexpr int FileHeaderSize = 14;

// A structure's name for the reader's errors; lives until the end of the full expression.
struct TWhat {
    QByteArray Text;
    explicit TWhat(const QString& Value) : Text(Value.toLatin1()) {}
    operator const char*() const { return Text.constData(); }
};

[[noreturn]] void Fail(const QString& Message) { throw EBinaryReadError(Message); }

// The first pixel with alpha in [From, To) of a row, or To.
int FirstWithAlpha(const TColor32* Row, int From, int To)
{
    for (int x = From; x < To; ++x)
        if (Row[x] >> 24) return x;
    return To;
}

// One past the last pixel with alpha in [From, To) of a row, or From.
int EndOfAlpha(const TColor32* Row, int From, int To)
{
    for (int x = To; x > From; --x)
        if (Row[x - 1] >> 24) return x;
    return From;
}

int32_t ReadInt32(TBinaryReader& Reader, const char* What) { return int32_t(Reader.ReadU32(What)); }

} // namespace

bool ValidLayerSize(int64_t Width, int64_t Height)
{
    return Width >= 0 && Height >= 0 && Width <= MaxDimension && Height <= MaxDimension && Width * Height <= MaxPixels;
}

// --- Streams ---

TStreamReader::TStreamReader(TStream& Stream) : FStream(Stream), FStart(Stream.Position())
{
    const int64_t size = Stream.Size();
    if (const auto* memory = dynamic_cast<const TCustomMemoryStream*>(&Stream); memory && FStart < size) {
        FReader = TBinaryReader(reinterpret_cast<const char*>(memory->Memory()) + FStart, size - FStart, FStart);
    } else {
        FCopy = Stream.ReadBytes(size - FStart);
        FReader = TBinaryReader(FCopy.constData(), FCopy.size(), FStart);
    }
}

void TStreamReader::Finish()
{
    FStream.SetPosition(FStart + FReader.Offset());
}

// --- Fields ---

void WriteLayerString(TStream& Stream, const QString& Value)
{
    Stream.WriteDWord(uint32_t(Value.size()));
    // QString holds UTF-16 in the host's order, which is little-endian.
    Stream.WriteBuffer(Value.utf16(), int64_t(Value.size()) * 2);
}

QString ReadLayerString(TBinaryReader& Reader, const char* What)
{
    const int32_t count = ReadInt32(Reader, What);
    if (count <= 0) return {};
    QString value = Reader.Utf16(Reader.Offset(), count, What);
    Reader.Skip(int64_t(count) * 2, What);
    return value;
}

// --- Pixel block ---

TPixelBounds AlphaBounds(const TBitmap32& Bitmap)
{
    const int width = Bitmap.Width();
    const int height = Bitmap.Height();
    auto rowHasAlpha = [&](int y) { return FirstWithAlpha(Bitmap.ScanLine(y), 0, width) < width; };
    int top = 0;
    while (top < height && !rowHasAlpha(top)) ++top;
    if (top == height) return {width - 1, height - 1, 0, 0};
    int bottom = height;
    while (!rowHasAlpha(bottom - 1)) --bottom;
    // Between the first and the last row only the pixels outside the box found so far can widen it.
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const TColor32* row = Bitmap.ScanLine(y);
        left = FirstWithAlpha(row, 0, left);
        right = EndOfAlpha(row, std::max(right, left), width);
    }
    return {left, top, right, bottom};
}

void WritePixelBlock(TStream& Stream, const TBitmap32& Bitmap)
{
    const TPixelBounds bounds = AlphaBounds(Bitmap);
    Stream.WriteDWord(uint32_t(bounds.Left));
    Stream.WriteDWord(uint32_t(bounds.Top));
    Stream.WriteDWord(uint32_t(bounds.Right));
    Stream.WriteDWord(uint32_t(bounds.Bottom));
    if (bounds.Right <= bounds.Left) return;
    const int64_t rowBytes = int64_t(bounds.Right - bounds.Left) * 4;
    for (int y = bounds.Top; y < bounds.Bottom; ++y) Stream.WriteBuffer(Bitmap.ScanLine(y) + bounds.Left, rowBytes);
}

TBitmap32 ReadPixelBlock(TBinaryReader& Reader, int Width, int Height, const QString& What)
{
    const int64_t at = Reader.Base() + Reader.Offset();
    const TWhat rectangle(What + QStringLiteral(" pixel rectangle"));
    const int32_t left = ReadInt32(Reader, rectangle);
    const int32_t top = ReadInt32(Reader, rectangle);
    const int32_t right = ReadInt32(Reader, rectangle);
    const int32_t bottom = ReadInt32(Reader, rectangle);
    TBinaryReader rows;
    const bool hasRows = right > left && bottom > top;
    if (hasRows) {
        if (left < 0 || top < 0 || right > Width || bottom > Height)
            Fail(QStringLiteral("%1 at offset %2 has the pixel rectangle (%3, %4, %5, %6) outside its %7 x %8 pixels.")
                     .arg(What).arg(at).arg(left).arg(top).arg(right).arg(bottom).arg(Width).arg(Height));
        // Every row is there before anything is allocated.
        rows = Reader.ReadSub(int64_t(right - left) * 4 * (bottom - top), TWhat(What + QStringLiteral(" pixel rows")));
    }
    TBitmap32 bitmap(Width, Height);
    bitmap.Clear(0x00FFFFFF);
    if (hasRows) {
        const size_t rowBytes = size_t(right - left) * 4;
        for (int y = top; y < bottom; ++y)
            std::memcpy(bitmap.ScanLine(y) + left, rows.Data() + size_t(y - top) * rowBytes, rowBytes);
    }
    return bitmap;
}

// --- BMP ---

TBitmap32 ReadBitmapFile(TBinaryReader& Reader, const QString& What)
{
    const int64_t start = Reader.Offset();
    const int64_t at = Reader.Base() + start;
    const TWhat header(What + QStringLiteral(" file header"));
    if (Reader.U16(start, header) != 0x4D42) Fail(QStringLiteral("%1 at offset %2 is not a BMP file.").arg(What).arg(at));
    const uint32_t fileSize = Reader.U32(start + 2, header);
    const uint32_t offBits = Reader.U32(start + 10, header);
    const uint32_t headerSize = Reader.U32(start + FileHeaderSize, TWhat(What + QStringLiteral(" info header")));

    if (headerSize >= 40) {
        const TWhat info(What + QStringLiteral(" info header"));
        const int64_t width = int32_t(Reader.U32(start + 18, info));
        const int64_t height = int32_t(Reader.U32(start + 22, info));
        const uint16_t bitCount = Reader.U16(start + 28, info);
        const uint32_t compression = Reader.U32(start + 30, info);
        if (bitCount == 32 && compression == 0) {
            // Our own reading: the alpha bytes as stored, and the data goes on right after the last row.
            const int64_t rows = std::abs(height);
            if (!ValidLayerSize(width, rows))
                Fail(QStringLiteral("%1 at offset %2 has the size %3 x %4, which is not valid.")
                         .arg(What).arg(at).arg(width).arg(height));
            const int64_t rowBytes = width * 4;
            Reader.Seek(start + int64_t(offBits), TWhat(What + QStringLiteral(" pixels")));
            const TBinaryReader pixels = Reader.ReadSub(rowBytes * rows, TWhat(What + QStringLiteral(" pixels")));
            TBitmap32 bitmap{int(width), int(rows)};
            for (int64_t y = 0; y < rows && width > 0; ++y) {
                const int64_t fileRow = height > 0 ? rows - 1 - y : y;
                std::memcpy(bitmap.ScanLine(int(y)), pixels.Data() + fileRow * rowBytes, size_t(rowBytes));
            }
            return bitmap;
        }
    }

    // Any other BMP through the platform's reader, which checks it whole; it ends at bfSize.
    if (fileSize < FileHeaderSize) Fail(QStringLiteral("%1 at offset %2 has the size %3, which is not valid.").arg(What).arg(at).arg(fileSize));
    const TBinaryReader file = Reader.Sub(start, fileSize, TWhat(What));
    TBitmap bitmap;
    try {
        TCustomMemoryStream stream(file.Data(), file.Size());
        bitmap.LoadFromStream(stream);
    } catch (const Exception& e) {
        // Its offsets count from the start of the BMP.
        Fail(QStringLiteral("%1 at offset %2: %3").arg(What).arg(at).arg(e.Message()));
    }
    Reader.Seek(start + fileSize, TWhat(What));
    if (bitmap.Empty()) return {};
    return TBitmap32(bitmap.ToQImage());
}

// --- Records, states, files ---

TBitmapEditorLayerRecord ReadLayerRecord(TBinaryReader& Reader, int Index, int64_t& Pixels, int64_t PixelBudget)
{
    const int64_t at = Reader.Base() + Reader.Offset();
    const QString name = QStringLiteral("Layer record %1").arg(Index);
    auto what = [&](const char* Part) { return TWhat(name + QLatin1Char(' ') + QLatin1String(Part)); };
    auto take = [&](int64_t Count) {
        Pixels += Count;
        if (Pixels > PixelBudget)
            Fail(QStringLiteral("%1 at offset %2 takes the layers past %3 pixels.").arg(name).arg(at).arg(PixelBudget));
    };

    TBitmapEditorLayerRecord record;
    record.Version = Reader.ReadU16(what("version"));
    const int32_t count = ReadInt32(Reader, what("pixel count"));
    const int32_t width = ReadInt32(Reader, what("width"));
    const int32_t height = ReadInt32(Reader, what("height"));
    if (!ValidLayerSize(width, height))
        Fail(QStringLiteral("%1 at offset %2 has the size %3 x %4, which is not valid.").arg(name).arg(at).arg(width).arg(height));
    if (count < 1) {
        take(int64_t(width) * height);
        record.Bitmap.SetSize(width, height);
        record.Bitmap.Clear(0xFF000000);
    } else if (record.Version < 4) {
        record.Bitmap = ReadBitmapFile(Reader, name + QStringLiteral(" picture"));
        take(int64_t(record.Bitmap.Width()) * record.Bitmap.Height());
    } else {
        take(int64_t(width) * height);
        record.Bitmap = ReadPixelBlock(Reader, width, height, name);
    }

    record.Name = ReadLayerString(Reader, what("name"));
    const float x = std::bit_cast<float>(Reader.ReadU32(what("position")));
    const float y = std::bit_cast<float>(Reader.ReadU32(what("position")));
    // Positions are rounded to whole pixels: they must fit an integer.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > float(MaxDimension) || std::fabs(y) > float(MaxDimension))
        Fail(QStringLiteral("%1 at offset %2 has the position (%3, %4), which is not valid.").arg(name).arg(at).arg(x).arg(y));
    record.Position = {x, y};
    record.Internal = Reader.ReadU8(what("flags")) != 0;
    record.Enabled = Reader.ReadU8(what("flags")) != 0;
    record.Selected = Reader.ReadU8(what("flags")) != 0;
    record.Locks = TBitmapEditorLayerLocks::FromBits(Reader.ReadU8(what("locks")) & 0x07u);
    record.Changed = Reader.ReadU8(what("flags")) != 0;
    record.NameIndex = ReadInt32(Reader, what("name index"));
    if (record.Version >= 2) record.LinkGroupID = ReadInt32(Reader, what("link group"));
    record.Opacity = uint8_t(Reader.ReadU32(what("opacity")));
    if (record.Version >= 3) record.BlendMode = ReadLayerString(Reader, what("blend mode"));
    return record;
}

namespace {

std::vector<TBitmapEditorLayerRecord> ReadRecords(TBinaryReader& Reader, int64_t PixelBudget)
{
    const int64_t at = Reader.Base() + Reader.Offset();
    const int32_t count = ReadInt32(Reader, "Layer count");
    if (count < 0) Fail(QStringLiteral("The layer count %1 at offset %2 is not valid.").arg(count).arg(at));
    std::vector<TBitmapEditorLayerRecord> records;
    int64_t pixels = 0;
    for (int i = 0; i < count; ++i) records.push_back(ReadLayerRecord(Reader, i, pixels, PixelBudget));
    return records;
}

} // namespace

std::vector<TBitmapEditorLayerRecord> ReadLayerState(TBinaryReader& Reader, int64_t PixelBudget)
{
    Reader.ReadU16("Layer state version"); // every version so far reads alike
    return ReadRecords(Reader, PixelBudget);
}

TBitmapEditorLayerFile ReadLayerFile(TBinaryReader& Reader, int64_t PixelBudget)
{
    TBitmapEditorLayerFile file;
    file.Picture = ReadBitmapFile(Reader, QStringLiteral("Layer file picture"));
    const QByteArray signature = Reader.ReadBytes(LayerFileSignatureSize, "Layer file signature");
    if (signature != QByteArray(LayerFileSignature, LayerFileSignatureSize))
        Fail(QStringLiteral("Invalid file signature"));
    file.Version = Reader.ReadU16("Layer file version");
    if (file.Version < 3) file.Picture = ReadBitmapFile(Reader, QStringLiteral("Layer file base image"));
    file.Records = file.Version < 2 ? ReadRecords(Reader, PixelBudget) : ReadLayerState(Reader, PixelBudget);
    return file;
}

// --- The editor's layer file ---

void TBitmapEditor::SaveToStream(TStream& Stream)
{
    // Floating pixels cut off a layer live outside the stack: drop them in so the layers keep them.
    if (GetIsFloating()) UnfloatSelection(true);
    TBitmap32 flat;
    SaveToBitmap32(flat, false);
    SaveBitmap32ToStream(flat, Stream);
    Stream.WriteBuffer(LayerFileSignature, LayerFileSignatureSize);
    Stream.WriteWord(LayerFileVersion);
    for (int i = 0; i < FLayers->GetCount(); ++i) FLayers->LayerAt(i)->ApplyPosition();
    FLayers->SaveState(Stream);
}

void TBitmapEditor::LoadFromStream(TStream& Stream)
{
    // The whole file is read and checked before the editor changes.
    TStreamReader reader(Stream);
    TBitmapEditorLayerFile file = ReadLayerFile(reader.Reader());
    reader.Finish();

    BeginUpdate();
    TFinally endUpdate([this] { EndUpdate(true); });
    LockUpdate();
    TFinally unlock([this] { UnlockUpdate(); });
    TUpdateGuard<TBitmapEditorLayers> stackUpdate(FLayers.get());
    // Its pixels would go back into a layer that is about to go.
    if (GetIsFloating()) UnfloatSelection(false);
    {
        auto onChange = std::move(FImageBitmap.OnChange);
        TFinally rebind([&] { FImageBitmap.OnChange = std::move(onChange); });
        FImageBitmap = std::move(file.Picture);
    }
    FImageBitmap.Changed();
    FMask->Clear(0);
    FLayers->LoadRecords(std::move(file.Records));
    if (FLayers->GetCount() > 0) FImageBitmap.Clear(0);
}
