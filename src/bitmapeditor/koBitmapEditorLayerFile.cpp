#include "koBitmapEditorLayerFile.h"

#include "koBitmapEditor.h"
#include "pixels/koGraphics32File.h"
#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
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

int64_t PicturePixels(int64_t Width, int64_t Height, int64_t Layers)
{
    return std::max<int64_t>(Width, 0) * std::max<int64_t>(Height, 0) * std::max<int64_t>(Layers, 1);
}

void CheckPicturePixels(int64_t Width, int64_t Height, int64_t Layers)
{
    const int64_t pixels = PicturePixels(Width, Height, Layers);
    if (pixels <= MaxLayerFilePixels) return;
    // A picture without layers holds its one bitmap: counted, and named, as one layer.
    const int64_t held = std::max<int64_t>(Layers, 1);
    const QString layers = held == 1 ? QStringLiteral("1 layer") : QStringLiteral("%1 layers").arg(held);
    throw EInvalidGraphicOperation(
        QStringLiteral("A picture of %1 x %2 pixels with %3 would hold %4 pixels, more than the %5 pixels a picture may hold.")
            .arg(Width).arg(Height).arg(layers).arg(pixels).arg(MaxLayerFilePixels));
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

namespace {

// A pixel block's rectangle and its rows, checked against the data but not yet copied anywhere.
struct TPixelBlock {
    TPixelBounds Bounds;
    bool HasRows = false;
    TBinaryReader Rows;
};

TPixelBlock ScanPixelBlock(TBinaryReader& Reader, int Width, int Height, const QString& What)
{
    const int64_t at = Reader.Base() + Reader.Offset();
    const TWhat rectangle(What + QStringLiteral(" pixel rectangle"));
    TPixelBlock block;
    block.Bounds.Left = ReadInt32(Reader, rectangle);
    block.Bounds.Top = ReadInt32(Reader, rectangle);
    block.Bounds.Right = ReadInt32(Reader, rectangle);
    block.Bounds.Bottom = ReadInt32(Reader, rectangle);
    const TPixelBounds& b = block.Bounds;
    block.HasRows = b.Right > b.Left && b.Bottom > b.Top;
    if (block.HasRows) {
        if (b.Left < 0 || b.Top < 0 || b.Right > Width || b.Bottom > Height)
            Fail(QStringLiteral("%1 at offset %2 has the pixel rectangle (%3, %4, %5, %6) outside its %7 x %8 pixels.")
                     .arg(What).arg(at).arg(b.Left).arg(b.Top).arg(b.Right).arg(b.Bottom).arg(Width).arg(Height));
        block.Rows = Reader.ReadSub(int64_t(b.Right - b.Left) * 4 * (b.Bottom - b.Top),
                                    TWhat(What + QStringLiteral(" pixel rows")));
    }
    return block;
}

TBitmap32 DecodePixelBlock(const TPixelBlock& Block, int Width, int Height)
{
    TBitmap32 bitmap(Width, Height);
    bitmap.Clear(0x00FFFFFF);
    if (Block.HasRows) {
        const TPixelBounds& b = Block.Bounds;
        const size_t rowBytes = size_t(b.Right - b.Left) * 4;
        for (int y = b.Top; y < b.Bottom; ++y)
            std::memcpy(bitmap.ScanLine(y) + b.Left, Block.Rows.Data() + size_t(y - b.Top) * rowBytes, rowBytes);
    }
    return bitmap;
}

} // namespace

TBitmap32 ReadPixelBlock(TBinaryReader& Reader, int Width, int Height, const QString& What)
{
    // Every row is there before anything is allocated.
    return DecodePixelBlock(ScanPixelBlock(Reader, Width, Height, What), Width, Height);
}

// --- BMP ---

namespace {

// Where a BMP file lies and what decoding it takes, from its headers alone.
struct TBitmapFileExtent {
    int64_t Start = 0;
    int64_t Width = 0;
    int64_t Height = 0; // as stored: negative for rows from the top
    // 32-bit BI_RGB: read here, with alpha, ending after the last pixel byte. Else the platform's reader,
    // ending at bfSize.
    bool Own = false;
    TBinaryReader Pixels; // of our own reading
    TBinaryReader File;   // for the platform's reader
    // What decoding allocates beyond the pixels the file holds: none for 32-bit pixels read here; the
    // platform's reader holds its own bitmap and the 32-bit image made of it, two pictures' worth.
    int64_t Cost() const { return Own ? 0 : 2 * Width * std::abs(Height); }
};

TBitmapFileExtent ScanBitmapFile(TBinaryReader& Reader, const QString& What)
{
    TBitmapFileExtent extent;
    const int64_t start = extent.Start = Reader.Offset();
    const int64_t at = Reader.Base() + start;
    const TWhat header(What + QStringLiteral(" file header"));
    if (Reader.U16(start, header) != 0x4D42) Fail(QStringLiteral("%1 at offset %2 is not a BMP file.").arg(What).arg(at));
    const uint32_t fileSize = Reader.U32(start + 2, header);
    const uint32_t offBits = Reader.U32(start + 10, header);
    const TWhat info(What + QStringLiteral(" info header"));
    const uint32_t headerSize = Reader.U32(start + FileHeaderSize, info);
    if (headerSize == 12) {
        extent.Width = Reader.U16(start + 18, info);
        extent.Height = Reader.U16(start + 20, info);
    } else if (headerSize >= 16) {
        extent.Width = int32_t(Reader.U32(start + 18, info));
        extent.Height = int32_t(Reader.U32(start + 22, info));
    }
    const auto badSize = [&] {
        Fail(QStringLiteral("%1 at offset %2 has the size %3 x %4, which is not valid.")
                 .arg(What).arg(at).arg(extent.Width).arg(extent.Height));
    };
    // Other header sizes the platform's reader refuses; they have no size to charge.
    if (!ValidLayerSize(std::abs(extent.Width), std::abs(extent.Height))) badSize();

    // Bit fields count as plain pixels when the header's masks are the usual ones with alpha: what this
    // editor writes.
    const uint32_t compression = headerSize >= 40 ? Reader.U32(start + 30, info) : 0;
    const bool standardFields = compression == 3 && headerSize >= 56 &&
                                Reader.U32(start + FileHeaderSize + 40, info) == 0x00FF0000u &&
                                Reader.U32(start + FileHeaderSize + 44, info) == 0x0000FF00u &&
                                Reader.U32(start + FileHeaderSize + 48, info) == 0x000000FFu &&
                                Reader.U32(start + FileHeaderSize + 52, info) == 0xFF000000u;
    if (headerSize >= 40 && Reader.U16(start + 28, info) == 32 && (compression == 0 || standardFields)) {
        if (extent.Width < 0) badSize();
        extent.Own = true;
        Reader.Seek(start + int64_t(offBits), TWhat(What + QStringLiteral(" pixels")));
        extent.Pixels = Reader.ReadSub(extent.Width * 4 * std::abs(extent.Height), TWhat(What + QStringLiteral(" pixels")));
        return extent;
    }
    if (fileSize < FileHeaderSize) Fail(QStringLiteral("%1 at offset %2 has the size %3, which is not valid.").arg(What).arg(at).arg(fileSize));
    extent.File = Reader.Sub(start, fileSize, TWhat(What));
    Reader.Seek(start + fileSize, TWhat(What));
    return extent;
}

TBitmap32 DecodeBitmapFile(const TBitmapFileExtent& Extent, int64_t At, const QString& What)
{
    if (Extent.Own) {
        const int64_t rows = std::abs(Extent.Height);
        const int64_t rowBytes = Extent.Width * 4;
        TBitmap32 bitmap{int(Extent.Width), int(rows)};
        for (int64_t y = 0; y < rows && Extent.Width > 0; ++y) {
            const int64_t fileRow = Extent.Height > 0 ? rows - 1 - y : y;
            std::memcpy(bitmap.ScanLine(int(y)), Extent.Pixels.Data() + fileRow * rowBytes, size_t(rowBytes));
        }
        return bitmap;
    }
    QImage image;
    {
        TBitmap bitmap;
        try {
            TCustomMemoryStream stream(Extent.File.Data(), Extent.File.Size());
            bitmap.LoadFromStream(stream);
        } catch (const Exception& e) {
            // Its offsets count from the start of the BMP.
            Fail(QStringLiteral("%1 at offset %2: %3").arg(What).arg(At).arg(e.Message()));
        }
        if (bitmap.Empty()) return {};
        image = bitmap.ToQImage();
    } // the platform's bitmap goes before the copy is made
    return TBitmap32(image);
}

} // namespace

TBitmap32 ReadBitmapFile(TBinaryReader& Reader, const QString& What)
{
    const int64_t at = Reader.Base() + Reader.Offset();
    return DecodeBitmapFile(ScanBitmapFile(Reader, What), at, What);
}

// --- Records, states, files ---

namespace {

// Reads layer files, states and records in two passes over the same bytes: the first checks the
// structure and charges every picture from its header, the second decodes. So a file that asks for more
// pixels than the budget is refused before any of them is allocated, and a file that is no layer file
// is refused before its picture is decoded. Every layer is charged its whole area, as the editor
// charges the steps that build it, so what the editor builds opens again.
class TLayerFileParser {
public:
    TLayerFileParser(int64_t& Pixels, int64_t Budget, bool Decode, TLayerPixelStore* Store = nullptr)
        : FPixels(Pixels), FBudget(Budget), FDecode(Decode), FStore(Store)
    {
    }

    // Area, when given, receives the picture's pixel count.
    TBitmap32 Picture(TBinaryReader& Reader, const QString& What, int64_t* Area = nullptr)
    {
        const int64_t at = Reader.Base() + Reader.Offset();
        const TBitmapFileExtent extent = ScanBitmapFile(Reader, What);
        Take(extent.Cost(), What, at);
        if (Area) *Area = extent.Width * std::abs(extent.Height);
        return FDecode ? DecodeBitmapFile(extent, at, What) : TBitmap32();
    }

    TBitmapEditorLayerRecord Record(TBinaryReader& Reader, int Index)
    {
        const int64_t at = Reader.Base() + Reader.Offset();
        const QString name = QStringLiteral("Layer record %1").arg(Index);
        auto what = [&](const char* Part) { return TWhat(name + QLatin1Char(' ') + QLatin1String(Part)); };

        TBitmapEditorLayerRecord record;
        record.Version = Reader.ReadU16(what("version"));
        const int32_t count = ReadInt32(Reader, what("pixel count"));
        const int32_t width = ReadInt32(Reader, what("width"));
        const int32_t height = ReadInt32(Reader, what("height"));
        if (!ValidLayerSize(width, height))
            Fail(QStringLiteral("%1 at offset %2 has the size %3 x %4, which is not valid.").arg(name).arg(at).arg(width).arg(height));
        if (count < 1) {
            // Our writer gives no pixels only for an empty bitmap; a size without pixels holds nothing, and a
            // few bytes must not open a layer of gigabytes: the layer is empty and costs nothing.
        } else if (record.Version < 4) {
            int64_t area = 0;
            record.Bitmap = Picture(Reader, name + QStringLiteral(" picture"), &area);
            Take(area, name, at);
        } else if (FStore) {
            Take(int64_t(width) * height, name, at);
            record.Bitmap = FStore->Read(Reader, width, height, name, FDecode);
        } else {
            const TPixelBlock block = ScanPixelBlock(Reader, width, height, name);
            Take(int64_t(width) * height, name, at);
            if (FDecode) record.Bitmap = DecodePixelBlock(block, width, height);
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

    std::vector<TBitmapEditorLayerRecord> Records(TBinaryReader& Reader)
    {
        const int64_t at = Reader.Base() + Reader.Offset();
        const int32_t count = ReadInt32(Reader, "Layer count");
        if (count < 0) Fail(QStringLiteral("The layer count %1 at offset %2 is not valid.").arg(count).arg(at));
        std::vector<TBitmapEditorLayerRecord> records;
        for (int i = 0; i < count; ++i) records.push_back(Record(Reader, i));
        return records;
    }

    std::vector<TBitmapEditorLayerRecord> State(TBinaryReader& Reader)
    {
        Reader.ReadU16("Layer state version"); // every version so far reads alike
        return Records(Reader);
    }

    TBitmapEditorLayerFile File(TBinaryReader& Reader)
    {
        TBitmapEditorLayerFile file;
        file.Picture = Picture(Reader, QStringLiteral("Layer file picture"));
        const QByteArray signature = Reader.ReadBytes(LayerFileSignatureSize, "Layer file signature");
        if (signature != QByteArray(LayerFileSignature, LayerFileSignatureSize))
            Fail(QStringLiteral("Invalid file signature"));
        file.Version = Reader.ReadU16("Layer file version");
        if (file.Version < 3) file.Picture = Picture(Reader, QStringLiteral("Layer file base image"));
        file.Records = file.Version < 2 ? Records(Reader) : State(Reader);
        return file;
    }

private:
    void Take(int64_t Count, const QString& What, int64_t At)
    {
        FPixels += Count;
        if (FPixels > FBudget)
            Fail(QStringLiteral("%1 at offset %2 takes the layers past %3 pixels.").arg(What).arg(At).arg(FBudget));
    }

    int64_t& FPixels;
    int64_t FBudget;
    bool FDecode;
    TLayerPixelStore* FStore;
};

// Parse(Parser, Reader) once to check and charge, on a copy of the reader, then again to decode.
template <typename TParse>
auto TwoPasses(TBinaryReader& Reader, int64_t& Pixels, int64_t Budget, TParse Parse, TLayerPixelStore* Store = nullptr,
               const std::function<void()>& Checked = {})
{
    {
        TBinaryReader scan = Reader;
        int64_t charged = Pixels;
        TLayerFileParser checker(charged, Budget, false, Store);
        Parse(checker, scan);
    }
    if (Checked) Checked();
    TLayerFileParser decoder(Pixels, Budget, true, Store);
    return Parse(decoder, Reader);
}

} // namespace

TBitmapEditorLayerRecord ReadLayerRecord(TBinaryReader& Reader, int Index, int64_t& Pixels, int64_t PixelBudget)
{
    return TwoPasses(Reader, Pixels, PixelBudget, [&](TLayerFileParser& p, TBinaryReader& r) { return p.Record(r, Index); });
}

std::vector<TBitmapEditorLayerRecord> ReadLayerState(TBinaryReader& Reader, int64_t PixelBudget, TLayerPixelStore* Store,
                                                     const std::function<void()>& Checked)
{
    int64_t pixels = 0;
    return TwoPasses(Reader, pixels, PixelBudget, [](TLayerFileParser& p, TBinaryReader& r) { return p.State(r); }, Store,
                     Checked);
}

TBitmapEditorLayerFile ReadLayerFile(TBinaryReader& Reader, int64_t PixelBudget)
{
    int64_t pixels = 0;
    return TwoPasses(Reader, pixels, PixelBudget, [](TLayerFileParser& p, TBinaryReader& r) { return p.File(r); });
}

// --- The editor's layer file ---

void TBitmapEditor::SaveToStream(TStream& Stream)
{
    // Floating pixels cut off a layer live outside the stack: drop them in so the layers keep them.
    if (GetIsFloating()) UnfloatSelection(true);
    // The rule the reader applies: a file it would refuse is not written.
    CheckPicturePixels(FImageWidth, FImageHeight, FLayers->GetCount());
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
