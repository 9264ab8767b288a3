#include "koResourceItemIconCursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kinds/koIconEncoder.h"
#include "platform/BinaryReader.h"
#include "model/koResources.h"
#include "platform/Format.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>

namespace {
const char* const SPrematureEnd = "Premature end of data";
const char* const SOrdinalName = "%s must have ordinal (numeric) name";
const char* const SInvalidFileFormat = "Invalid file format";

TColor GTransparentDisplayColor{0x00FFD2D2};
TColor GInverseDisplayColor{0x00D2FFD2};

QByteArray ReadExactly(TStream& Stream, int64_t Count)
{
    if (Count < 0 || Stream.Size() - Stream.Position() < Count) throw EReadError(QString::fromLatin1(SPrematureEnd));
    // Shared, not copied, with data the module readers hand over.
    QByteArray bytes = ReadResourceBytes(Stream, Count);
    if (bytes.size() < Count) throw EReadError(QString::fromLatin1(SPrematureEnd));
    return bytes;
}

// Reserved 0 and the type word, whatever the count.
bool HasFileType(TStream* Data, int Type) { return MatchSignature(Data, QByteArray("\0\0", 2) + char(Type) + char(0), {}, 0); }

bool HasExtension(const QString& Filename, const char* Extension)
{
    return QFileInfo(Filename).suffix().compare(QLatin1String(Extension), Qt::CaseInsensitive) == 0;
}

bool HasPngSignature(TStream* Data, int64_t Offset = 0)
{
    return MatchSignature(Data, QByteArray("\x89PNG\r\n\x1A\n", 8), {}, Offset);
}

// Reserved 0 and the type word: the start of an .ico (1) or .cur (2) file.
bool HasFileSignature(TStream* Data, uint16_t Type)
{
    const QByteArray signature("\0\0\0\0", 4);
    QByteArray s = signature;
    s[2] = char(Type);
    return MatchSignature(Data, s, QByteArray(4, '\xFF'), 0);
}

// PNG images an icon cannot edit in their own colour type (grey ones) are still valid icons that
// Windows shows: they become 32-bit images with alpha. Null when the PNG was refused for another reason.
std::unique_ptr<TBitmap> DecodeOtherPng(TStream& Stream, int64_t Start, const EInvalidGraphic& Error)
{
    if (Error.Message() != QLatin1String("Unsupported PNG format")) return nullptr;
    Stream.SetPosition(Start);
    TPngImage png;
    png.LoadFromStream(Stream);
    // Straight into the bitmap's rows (an ARGB32 pixel is a 32-bit bitmap's B, G, R, A): no picture of
    // the whole size between them.
    auto color = std::make_unique<TBitmap>(png.Width(), png.Height(), pf32bit);
    for (int y = 0; y < png.Height(); ++y) png.ScanLineToArgb(y, reinterpret_cast<QRgb*>(color->ScanLine(y)));
    color->SetAlphaFormat(afDefined);
    return color;
}

// Palette PNG images whose transparency a palette and mask cannot hold take the way of the images above.
void RefuseUnheldPaletteAlpha(TStream& Stream, int64_t Start)
{
    Stream.SetPosition(Start);
    const bool held = PngPaletteAlphaFitsMask(Stream.ReadBytes(Stream.Size() - Start));
    Stream.SetPosition(Start);
    if (!held) throw EInvalidGraphic(QStringLiteral("Unsupported PNG format"));
}

// What an image's header says of its size and depth, read without decoding: a PNG's header chunk, or a
// DIB header (whose height counts the AND mask too). False when the bytes hold neither.
struct TIconHead {
    int64_t Width = 0;
    int64_t Height = 0;
    TColorDepth Depth = 32;
};

bool ReadIconHead(TStream& Stream, TIconHead& Head)
{
    const int64_t start = Stream.Position();
    const QByteArray bytes = Stream.ReadBytes(40);
    Stream.SetPosition(start);
    const auto u8 = [&](int At) { return uint8_t(bytes[At]); };
    if (bytes.size() >= 26 && bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        const auto be32 = [&](int At) { return int64_t(u8(At)) << 24 | u8(At + 1) << 16 | u8(At + 2) << 8 | u8(At + 3); };
        Head.Width = be32(16);
        Head.Height = be32(20);
        const int bits = u8(24), type = u8(25);
        Head.Depth = type == 2 ? 24 : type == 3 ? bits : 32;
        return true;
    }
    if (bytes.size() < 16) return false;
    const auto le32 = [&](int At) { return int32_t(uint32_t(u8(At)) | uint32_t(u8(At + 1)) << 8 | uint32_t(u8(At + 2)) << 16 | uint32_t(u8(At + 3)) << 24); };
    Head.Width = std::abs(int64_t(le32(4)));
    Head.Height = std::abs(int64_t(le32(8))) / 2;
    Head.Depth = u8(14) | u8(15) << 8;
    return true;
}

// The size and depth a PNG image decodes to, read from its chunks before the pixels: grey and alpha
// images become 32 bits, RGB ones 24 unless a transparent colour makes them 32. False for palette
// images, whose depth comes from the colours their pixels use, and for bytes that hold no PNG header.
bool ReadPngDecodedHead(const QByteArray& Bytes, qsizetype Start, TIconHead& Head)
{
    const TBinaryReader r(Bytes);
    if (!r.Has(Start, 33) || Bytes.mid(Start, 8) != QByteArray("\x89PNG\r\n\x1A\n", 8) ||
        Bytes.mid(Start + 12, 4) != "IHDR")
        return false;
    const auto be32 = [&](int64_t At) { return uint32_t(r.U8(At)) << 24 | uint32_t(r.U8(At + 1)) << 16 | uint32_t(r.U8(At + 2)) << 8 | r.U8(At + 3); };
    const int type = r.U8(Start + 25);
    if (type == 3) return false;
    bool transparentColor = false;
    // Chunk by chunk up to the pixels: a transparent colour comes before them.
    for (int64_t at = Start + 8; r.Has(at, 8);) {
        const QByteArray name = Bytes.mid(at + 4, 4);
        if (name == "IDAT" || name == "IEND") break;
        if (name == "tRNS") transparentColor = true;
        at += 12 + int64_t(be32(at));
    }
    Head.Width = be32(Start + 16);
    Head.Height = be32(Start + 20);
    Head.Depth = type == 2 && !transparentColor ? 24 : 32;
    return true;
}

// The module whose budget an image is charged to: an animation's frames belong to it through the animation.
TCustomResourceModule* BudgetModule(const TCustomResourceItem* Item)
{
    while (Item && !Item->Module()) Item = Item->Parent();
    return Item ? Item->Module() : nullptr;
}

QString IconWhat(int ImageType) { return ImageType == 1 ? QStringLiteral("icon image") : QStringLiteral("cursor image"); }

void PutWord(QByteArray& Bytes, int At, uint16_t Value)
{
    Bytes[At] = char(Value & 0xFF);
    Bytes[At + 1] = char(Value >> 8);
}
} // namespace

// --- directory records -----------------------------------------------------------------------------

TResourceDirectory TResourceDirectory::Read(TStream& Stream)
{
    const QByteArray bytes = ReadExactly(Stream, Size);
    const TBinaryReader reader(bytes);
    TResourceDirectory entry;
    for (int i = 0; i < 8; ++i) entry.ResInfo[i] = reader.U8(i);
    entry.BytesInRes = reader.U32(8);
    entry.NameOrdinal = reader.U16(12);
    return entry;
}

void TResourceDirectory::Write(TStream& Stream) const
{
    Stream.WriteBuffer(ResInfo.data(), 8);
    Stream.WriteDWord(BytesInRes);
    Stream.WriteWord(NameOrdinal);
}

TIconDirectoryEntry TIconDirectoryEntry::Read(TStream& Stream)
{
    const QByteArray bytes = ReadExactly(Stream, Size);
    const TBinaryReader reader(bytes);
    TIconDirectoryEntry entry;
    entry.Width = reader.U8(0);
    entry.Height = reader.U8(1);
    entry.ColorCount = reader.U8(2);
    entry.Reserved = reader.U8(3);
    entry.Planes = reader.U16(4);
    entry.BitCount = reader.U16(6);
    entry.BytesInRes = reader.U32(8);
    entry.ImageOffset = reader.U32(12);
    return entry;
}

void TIconDirectoryEntry::Write(TStream& Stream) const
{
    const uint8_t head[4] = {Width, Height, ColorCount, Reserved};
    Stream.WriteBuffer(head, 4);
    Stream.WriteWord(Planes);
    Stream.WriteWord(BitCount);
    Stream.WriteDWord(BytesInRes);
    Stream.WriteDWord(ImageOffset);
}

TIconDirectoryHeader TIconDirectoryHeader::Read(TStream& Stream)
{
    const QByteArray bytes = ReadExactly(Stream, Size);
    const TBinaryReader reader(bytes);
    return {reader.U16(0), reader.U16(2), reader.U16(4)};
}

void TIconDirectoryHeader::Write(TStream& Stream) const
{
    Stream.WriteWord(Reserved);
    Stream.WriteWord(Type);
    Stream.WriteWord(Count);
}

// --- images ----------------------------------------------------------------------------------------

TCustomIconCursorResourceItem::TCustomIconCursorResourceItem(uint16_t TypeID, const TResourceIdent& AResName)
    : TCustomGraphicResourceItem(TypeID, AResName)
{
}

TCustomIconCursorResourceItem::~TCustomIconCursorResourceItem() = default;

TColor TCustomIconCursorResourceItem::TransparentDisplayColor() { return GTransparentDisplayColor; }
void TCustomIconCursorResourceItem::SetTransparentDisplayColor(TColor Value) { GTransparentDisplayColor = Value; }
TColor TCustomIconCursorResourceItem::InverseDisplayColor() { return GInverseDisplayColor; }
void TCustomIconCursorResourceItem::SetInverseDisplayColor(TColor Value) { GInverseDisplayColor = Value; }

TIconCompression TCustomIconCursorResourceItem::Compression() const
{
    EnsureImageInfo();
    return FCompression;
}

void TCustomIconCursorResourceItem::SetCompression(TIconCompression Value)
{
    EnsureImageInfo();
    if (Value == FCompression) return;
    TUpdateGuard<TCustomIconCursorResourceItem> batch(this);
    FCompression = Value;
    FDirectoryAsRead = false;
    if (FCompression != FCurrentCompression)
        FState.Include(isNeedEncode);
    else
        FState.Exclude(isNeedEncode);
}

QByteArray TCustomIconCursorResourceItem::ResourceData() const
{
    if (!GetHasImage()) return {};
    return GetDataStream();
}

void TCustomIconCursorResourceItem::Clear()
{
    TUpdateGuard<TCustomIconCursorResourceItem> batch(this);
    FResourceDirectory = {};
    FDirectoryAsRead = false;
    FDataStream.reset();
    FBitmapMask.reset();
    FBitmapColor.reset();
    FCharge.Release();
    FCompression = icBMP;
    FCurrentCompression = icBMP;
    FState = {};
}

void TCustomIconCursorResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TUpdateGuard<TCustomIconCursorResourceItem> batch(this);
    QByteArray bytes = ReadExactly(Stream, Size);
    FBitmapMask.reset();
    FBitmapColor.reset();
    FCharge.Release();
    // Shared with the data until it is replaced: kept to be written again when the image comes back to it.
    if (FFirstRead.isEmpty()) FFirstRead = bytes;
    FDataStream = std::make_unique<QByteArray>(std::move(bytes));
    FState = {isNeedDecode, isNeedDecodeInfo};
    FDirectoryAsRead = false;
}

void TCustomIconCursorResourceItem::SaveToStream(TStream& Stream)
{
    if (!GetHasImage()) return;
    const QByteArray& data = GetDataStream();
    Stream.WriteBuffer(data.constData(), data.size());
}

void TCustomIconCursorResourceItem::LoadFromFileStream(TStream& Stream, int Index)
{
    TUpdateGuard<TCustomIconCursorResourceItem> batch(this);
    const int64_t start = Stream.Position();
    if (GetImageType() == 1 && HasPngSignature(&Stream, start)) {
        LoadFromPngFile(Stream);
        return;
    }
    const TIconDirectoryHeader header = TIconDirectoryHeader::Read(Stream);
    // An icon image cannot come from a cursor file: the file's image would lose its hot spot.
    if (header.Reserved != 0 || (header.Type != 1 && header.Type != 2) || header.Count == 0 ||
        (GetImageType() == 1 && header.Type != 1))
        throw EInvalidGraphic(QString::fromLatin1(SInvalidFileFormat));
    if (Index < 0 || Index >= header.Count) Index = 0;
    Stream.SetPosition(start + TIconDirectoryHeader::Size + int64_t(Index) * TIconDirectoryEntry::Size);
    const TIconDirectoryEntry entry = TIconDirectoryEntry::Read(Stream);
    Stream.SetPosition(start + entry.ImageOffset);
    QByteArray data;
    if (GetImageType() == 2) {
        data = QByteArray(4, '\0');
        if (header.Type == 2) {
            PutWord(data, 0, entry.Planes);
            PutWord(data, 2, entry.BitCount);
        }
    }
    data += ReadExactly(Stream, entry.BytesInRes);
    TBytesStream memory(data);
    LoadFromStream(memory, data.size());
    // After the bytes, which drop the entry they replace.
    SetFileDirectory(entry);
}

void TCustomIconCursorResourceItem::SaveToFileStream(TStream& Stream)
{
    const int64_t start = Stream.Position();
    TIconDirectoryHeader{0, uint16_t(GetImageType()), 1}.Write(Stream);
    TIconDirectoryEntry entry;
    GetFileDirectory(entry);
    entry.ImageOffset = TIconDirectoryHeader::Size + TIconDirectoryEntry::Size;
    entry.Write(Stream);
    QByteArray image = ResourceData();
    if (GetImageType() == 2) image.remove(0, 4);
    Stream.WriteBuffer(image.constData(), image.size());
    entry.BytesInRes = uint32_t(image.size());
    const int64_t end = Stream.Position();
    Stream.SetPosition(start + TIconDirectoryHeader::Size);
    entry.Write(Stream);
    Stream.SetPosition(end);
}

void TCustomIconCursorResourceItem::InitializeNewItem()
{
    TUpdateGuard<TCustomIconCursorResourceItem> batch(this);
    inherited::InitializeNewItem();
    constexpr int Side = 32;
    TBitmap color(Side, Side, pf4bit);
    color.SetPalette(DefaultPalette(4));
    color.Fill(clBlack);
    TBitmap mask(Side, Side, pf1bit);
    mask.SetPalette({clBlack, clWhite});
    mask.Fill(clWhite);
    FCompression = icBMP;
    StoreHotspot({Side / 2, Side / 2});
    TIconInfo info;
    info.fIcon = GetImageType() == 1;
    info.xHotspot = Side / 2;
    info.yHotspot = Side / 2;
    info.hbmColor = &color;
    info.hbmMask = &mask;
    TBytesStream memory;
    EncodeImage(memory, info, false);
    FBitmapMask.reset();
    FBitmapColor.reset();
    FCharge.Release();
    FDataStream = std::make_unique<QByteArray>(memory.Bytes());
    FCurrentCompression = icBMP;
    FState = {isNeedDecodeInfo};
}

void TCustomIconCursorResourceItem::ValidateID(const TResourceIdent& Value)
{
    if (!IsOrdinalResourceIdent(NormalizeResourceIdent(Value)))
        throw Exception(Format(QString::fromLatin1(SOrdinalName), {FriendlyTypeName()}));
    inherited::ValidateID(Value);
}

int TCustomIconCursorResourceItem::GetResourceDataSize() const { return GetSize(); }

namespace {

bool SameBitmap(const TBitmap* A, const TBitmap* B)
{
    if (!A || !B) return A == B;
    if (A->Width() != B->Width() || A->Height() != B->Height() || A->PixelFormat() != B->PixelFormat()) return false;
    const size_t bits = size_t(A->Width()) * size_t(A->BitCount());
    const size_t whole = bits / 8, rest = bits % 8;
    for (int y = 0; y < A->Height(); ++y) {
        const uint8_t* a = A->ScanLine(y);
        const uint8_t* b = B->ScanLine(y);
        if (std::memcmp(a, b, whole) != 0) return false;
        // Only the bits of pixels: the padding of a row is no content.
        if (rest && ((a[whole] ^ b[whole]) & uint8_t(0xFF << (8 - rest))) != 0) return false;
    }
    return true;
}

} // namespace

bool TCustomIconCursorResourceItem::ContentIs(const QByteArray& Bytes)
{
    const TResourceItemPtr other = ClassType()->Create(TResourceIdent());
    auto* read = static_cast<TCustomIconCursorResourceItem*>(other.get());
    TBytesStream stream(Bytes);
    read->LoadFromStream(stream, stream.Size());
    EnsureImage();
    read->EnsureImage();
    if (GetWidth() != read->GetWidth() || GetHeight() != read->GetHeight() || GetColorDepth() != read->GetColorDepth() ||
        FCompression != read->FCompression)
        return false;
    const TCursorHotspot hotspot = CurrentHotspot(), readHotspot = read->CurrentHotspot();
    if (hotspot.HotspotX != readHotspot.HotspotX || hotspot.HotspotY != readHotspot.HotspotY) return false;
    if (GetColorDepth() <= 8 && FBitmapColor && FPalette != read->FPalette) return false;
    return SameBitmap(FBitmapMask.get(), read->FBitmapMask.get()) && SameBitmap(FBitmapColor.get(), read->FBitmapColor.get());
}

void TCustomIconCursorResourceItem::TakeBackContent(const QByteArray& Bytes)
{
    inherited::TakeBackContent(Bytes);
    // The entry the group read for these bytes describes them again.
    FDirectoryAsRead = FResourceDirectory.IconPlanes() != 0;
}

void TCustomIconCursorResourceItem::SetResourceDirectory(const TResourceDirectory& Entry)
{
    FResourceDirectory = Entry;
    FDirectoryAsRead = true;
}

void TCustomIconCursorResourceItem::GetResourceDirectory(TResourceDirectory& Entry) const
{
    Entry = FResourceDirectory;
    Entry.BytesInRes = uint32_t(GetSize());
    Entry.NameOrdinal = NameIsInteger() ? NameInteger() : 0;
}

void TCustomIconCursorResourceItem::SetFileDirectory(const TIconDirectoryEntry& Entry)
{
    FColorDepth = Entry.ColorCount != 0 ? ColorCountToColorDepth(Entry.ColorCount) : 32;
}

// A byte of a directory entry: 0 stands for 256 pixels and more.
static uint8_t EntryDimension(int Pixels) { return Pixels > 255 ? 0 : uint8_t(Pixels); }

void TCustomIconCursorResourceItem::EntryImageInfo(int& AWidth, int& AHeight, TColorDepth& ADepth) const
{
    TIconHead head;
    if (FState.Contains(isNeedDecodeInfo) && !FState.Contains(isNeedEncode) && FDataStream &&
        ReadPngDecodedHead(*FDataStream, GetImageType() == 2 ? 4 : 0, head)) {
        AWidth = int(std::min<int64_t>(head.Width, INT32_MAX));
        AHeight = int(std::min<int64_t>(head.Height, INT32_MAX));
        ADepth = head.Depth;
        return;
    }
    AWidth = Width();
    AHeight = Height();
    ADepth = ColorDepth();
}

void TCustomIconCursorResourceItem::GetFileDirectory(TIconDirectoryEntry& Entry) const
{
    int width = 0, height = 0;
    TColorDepth depth = 0;
    EntryImageInfo(width, height, depth);
    Entry = {};
    Entry.Width = EntryDimension(width);
    Entry.Height = EntryDimension(height);
    Entry.ColorCount = depth <= 4 ? uint8_t(ColorDepthToColorCount(depth)) : 0;
}

TResourceItemTransparencyMethod TCustomIconCursorResourceItem::GetTransparencyMethod()
{
    return ColorDepth() == 32 ? rtmAlpha : rtmMask;
}

bool TCustomIconCursorResourceItem::GetUsesPalette()
{
    const TIconCompression compression = Compression();
    return (compression == icBMP && ColorDepth() <= 8) || (compression == icPNG && !FPalette.empty());
}

void TCustomIconCursorResourceItem::DecodeImageInfo(TStream& Stream)
{
    ++FDecodeInfoCount;
    const QByteArray signature = Stream.ReadBytes(8);
    Stream.Seek(-signature.size(), soCurrent);
    FCurrentCompression = IconCompressionOf(signature);
    std::unique_ptr<TIconEncoder> encoder = CreateIconEncoder(FCurrentCompression);
    const int64_t start = Stream.Position();
    // Grey, alpha and RGB images give their size and depth from their chunks: nothing is decoded for them.
    if (FCurrentCompression == icPNG) {
        const QByteArray bytes = Stream.ReadBytes(Stream.Size() - start);
        Stream.SetPosition(start);
        TIconHead decoded;
        if (ReadPngDecodedHead(bytes, 0, decoded)) {
            FWidth = int(decoded.Width);
            FHeight = int(decoded.Height);
            FColorDepth = decoded.Depth;
            if (!FState.Contains(isNeedEncode)) FCompression = FCurrentCompression;
            FState.Exclude(isNeedDecodeInfo);
            return;
        }
    }
    // The depth of a palette PNG comes from its pixels, which are decoded for it: a picture the module's
    // budget has no room for gives what its header says instead.
    TPictureCharge transient;
    TIconHead head;
    if (FCurrentCompression == icPNG && ReadIconHead(Stream, head)) {
        try {
            transient.Take(BudgetModule(this), head.Width, head.Height, true, IconWhat(GetImageType()));
        } catch (const EPictureBudget&) {
            FWidth = int(head.Width);
            FHeight = int(head.Height);
            FColorDepth = head.Depth;
            if (!FState.Contains(isNeedEncode)) FCompression = FCurrentCompression;
            FState.Exclude(isNeedDecodeInfo);
            return;
        }
    }
    try {
        if (FCurrentCompression == icPNG) RefuseUnheldPaletteAlpha(Stream, start);
        encoder->DecodeInfo(Stream, FColorDepth);
        FWidth = encoder->Width();
        FHeight = encoder->Height();
        FColorDepth = encoder->ColorDepth();
    } catch (const EInvalidGraphic& error) {
        std::unique_ptr<TBitmap> color = FCurrentCompression == icPNG ? DecodeOtherPng(Stream, start, error) : nullptr;
        Stream.SetPosition(start);
        if (!color) throw;
        FWidth = color->Width();
        FHeight = color->Height();
        FColorDepth = 32;
    }
    if (!FState.Contains(isNeedEncode)) FCompression = FCurrentCompression;
    FState.Exclude(isNeedDecodeInfo);
}

void TCustomIconCursorResourceItem::DecodeImage(TStream& Stream, TIconInfo& IconInfo)
{
    ++FDecodeCount;
    const QByteArray signature = Stream.ReadBytes(8);
    Stream.Seek(-signature.size(), soCurrent);
    const TIconCompression compression = IconCompressionOf(signature);
    std::unique_ptr<TIconEncoder> encoder = CreateIconEncoder(compression);
    std::unique_ptr<TBitmap> color, mask;
    const int64_t start = Stream.Position();
    // Charged from the header before anything is decoded; what this item held is given back first.
    TIconHead head;
    if (ReadIconHead(Stream, head)) FCharge.Take(BudgetModule(this), head.Width, head.Height, true, IconWhat(GetImageType()));
    bool other = false;
    try {
        if (compression == icPNG) RefuseUnheldPaletteAlpha(Stream, start);
        encoder->Decode(Stream, color, mask, FColorDepth);
    } catch (const EInvalidGraphic& error) {
        color = compression == icPNG ? DecodeOtherPng(Stream, start, error) : nullptr;
        if (!color) {
            FCharge.Release();
            throw;
        }
        other = true;
    } catch (...) {
        FCharge.Release();
        throw;
    }
    // PNG images carry no mask; the item keeps one with every image (transparent where alpha is 0).
    if (!mask && color) {
        mask = std::make_unique<TBitmap>(color->Width(), color->Height(), pf1bit);
        mask->SetPalette({clBlack, clWhite});
        mask->Fill(clBlack);
        // Bit 1 (white) where alpha is 0, a row at a time.
        if (color->PixelFormat() == pf32bit)
            for (int y = 0; y < color->Height(); ++y) {
                const uint8_t* pixels = std::as_const(*color).ScanLine(y);
                uint8_t* bits = mask->ScanLine(y);
                for (int x = 0; x < color->Width(); ++x)
                    if (pixels[4 * x + 3] == 0) bits[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
    }
    FCurrentCompression = compression;
    FWidth = other ? color->Width() : encoder->Width();
    FHeight = other ? color->Height() : encoder->Height();
    FColorDepth = other ? 32 : encoder->ColorDepth();
    FPalette = other ? TColorArray() : encoder->Palette();
    if (!FState.Contains(isNeedEncode)) FCompression = FCurrentCompression;
    FState.Exclude(isNeedDecodeInfo);
    FState.Exclude(isNeedDecode);
    FBitmapMask = std::move(mask);
    FBitmapColor = std::move(color);
    IconInfo.hbmMask = FBitmapMask.get();
    IconInfo.hbmColor = FBitmapColor.get();
}

int TCustomIconCursorResourceItem::GetWidth() const
{
    EnsureImageInfo();
    return FWidth;
}

int TCustomIconCursorResourceItem::GetHeight() const
{
    EnsureImageInfo();
    return FHeight;
}

TColorDepth TCustomIconCursorResourceItem::GetColorDepth() const
{
    EnsureImageInfo();
    return FColorDepth;
}

int TCustomIconCursorResourceItem::GetSize() const
{
    if (!GetHasImage()) return 0;
    return int(GetDataStream().size());
}

QString TCustomIconCursorResourceItem::GetDescription() const
{
    return Format(QStringLiteral("%dx%d, %s colors"), {Width(), Height(), ColorDepthToString(ColorDepth())});
}

QString TCustomIconCursorResourceItem::GetFilename() const
{
    return Parent() ? Parent()->Filename() : inherited::GetFilename();
}

void TCustomIconCursorResourceItem::DoSetFilename(const QString& Value)
{
    if (Parent())
        Parent()->SetFilename(Value);
    else
        inherited::DoSetFilename(Value);
}

void TCustomIconCursorResourceItem::EnsureImageInfo() const
{
    if (!FState.Contains(isNeedDecodeInfo) || !FDataStream) return;
    TBytesStream stream(*FDataStream);
    const_cast<TCustomIconCursorResourceItem*>(this)->DecodeImageInfo(stream);
}

void TCustomIconCursorResourceItem::EnsureImage() const
{
    if (FBitmapMask || !FDataStream) return;
    // A compression change waiting on undecoded bytes decodes them on the way.
    if (FState.Contains(isNeedEncode)) GetDataStream();
    if (FBitmapMask) return;
    TBytesStream stream(*FDataStream);
    TIconInfo info;
    const_cast<TCustomIconCursorResourceItem*>(this)->DecodeImage(stream, info);
    // Decoded from the bytes it keeps, the image can give its room to other pictures and decode again.
    FCharge.SetDroppable([this] { DropBitmaps(); });
}

void TCustomIconCursorResourceItem::DropBitmaps() const
{
    try {
        // Edited bitmaps are written into the bytes first (a no-op for those decoded from them).
        if (FBitmapMask) GetDataStream();
    } catch (const Exception&) {
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    FBitmapMask.reset();
    FBitmapColor.reset();
    FState.Include(isNeedDecode);
    FCharge.Release();
}

bool TCustomIconCursorResourceItem::GetHasImage() const
{
    return (FDataStream && !FDataStream->isEmpty()) || FBitmapMask;
}

bool TCustomIconCursorResourceItem::FirstReadHolds() const
{
    // First bytes that do not read as an image hold no content to compare.
    try {
        return const_cast<TCustomIconCursorResourceItem*>(this)->ContentIs(FFirstRead);
    } catch (const std::exception&) {
        return false;
    }
}

const QByteArray& TCustomIconCursorResourceItem::GetDataStream() const
{
    auto* self = const_cast<TCustomIconCursorResourceItem*>(this);
    const bool encodePending = FState.Contains(isNeedEncode) && !FState.Contains(isNeedDecode) && FBitmapMask;
    if (FDataStream && !encodePending) {
        if (!FState.Contains(isNeedEncode)) return *FDataStream;
        // The wanted encoding differs from the bytes': decode them and encode them anew.
        TBytesStream stream(*FDataStream);
        TIconInfo info;
        self->DecodeImage(stream, info);
    }
    if (!FDataStream) FDataStream = std::make_unique<QByteArray>();
    if (FBitmapMask && !FState.Contains(isNeedDecode)) {
        TIconInfo info;
        info.fIcon = GetImageType() == 1;
        const TCursorHotspot hotspot = CurrentHotspot();
        info.xHotspot = hotspot.HotspotX;
        info.yHotspot = hotspot.HotspotY;
        info.hbmMask = FBitmapMask.get();
        info.hbmColor = FBitmapColor.get();
        // Into a new buffer: a failing encoder leaves the item as it was.
        TBytesStream memory;
        EncodeImage(memory, info, false);
        QByteArray made = memory.Bytes();
        // An image back at what the item was first read with (a size undone after a save) is written with
        // those bytes, not a new encoding of the same pixels.
        if (!FFirstRead.isEmpty() && made != FFirstRead && FirstReadHolds()) made = FFirstRead;
        *FDataStream = std::move(made);
    }
    FCurrentCompression = FCompression;
    FState.Exclude(isNeedEncode);
    return *FDataStream;
}

void TCustomIconCursorResourceItem::EncodeImage(TStream& Stream, const TIconInfo& IconInfo, bool WithFileHeader) const
{
    std::unique_ptr<TIconEncoder> encoder = CreateIconEncoder(FCompression);
    TBytesStream image;
    encoder->Encode(image, IconInfo.hbmColor, IconInfo.hbmMask);
    const QByteArray bytes = image.Bytes();
    FWidth = encoder->Width();
    FHeight = encoder->Height();
    FColorDepth = encoder->ColorDepth();
    if (WithFileHeader) {
        TIconDirectoryHeader{0, uint16_t(IconInfo.fIcon ? 1 : 2), 1}.Write(Stream);
        TIconDirectoryEntry entry;
        entry.Width = uint8_t(FWidth);
        entry.Height = uint8_t(FHeight);
        entry.ColorCount = FColorDepth == 1 ? 2 : FColorDepth == 4 ? 16 : 0;
        if (IconInfo.fIcon) {
            entry.Planes = 1;
            entry.BitCount = FColorDepth <= 4 ? 0 : uint16_t(FColorDepth);
        } else {
            entry.Planes = uint16_t(IconInfo.xHotspot);
            entry.BitCount = uint16_t(IconInfo.yHotspot);
        }
        entry.BytesInRes = uint32_t(bytes.size());
        entry.ImageOffset = TIconDirectoryHeader::Size + TIconDirectoryEntry::Size;
        entry.Write(Stream);
    } else if (!IconInfo.fIcon) {
        Stream.WriteWord(uint16_t(IconInfo.xHotspot));
        Stream.WriteWord(uint16_t(IconInfo.yHotspot));
    }
    Stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TCustomIconCursorResourceItem::SetBitmapColor(std::unique_ptr<TBitmap> Value)
{
    FDirectoryAsRead = false;
    FBitmapColor = std::move(Value);
    FDataStream.reset();
    FState.Exclude(isNeedDecode);
    ChargeBitmaps();
}

void TCustomIconCursorResourceItem::SetBitmapMask(std::unique_ptr<TBitmap> Value)
{
    FDirectoryAsRead = false;
    FBitmapMask = std::move(Value);
    FDataStream.reset();
    FState.Exclude(isNeedDecode);
    ChargeBitmaps();
}

void TCustomIconCursorResourceItem::ChargeBitmaps()
{
    // The pixels of an edit are made already: charged whatever the budget says. They make room for other
    // pictures as those decoded do, once written into the bytes: the budget counts only what is held.
    const TBitmap* bitmap = FBitmapColor ? FBitmapColor.get() : FBitmapMask.get();
    FCharge.Take(BudgetModule(this), bitmap ? bitmap->Width() : 0, bitmap ? bitmap->Height() : 0, false, IconWhat(GetImageType()));
    FCharge.SetDroppable([this] { DropBitmaps(); });
}

// --- icon images -----------------------------------------------------------------------------------

TCustomIconResourceItem::TCustomIconResourceItem(const TResourceIdent& AResName)
    : TCustomIconCursorResourceItem(RT_ICON, AResName)
{
}

bool TCustomIconResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return IsOrdinalResourceIdent(ResourceType) && ResourceIdentOrdinal(ResourceType) == RT_ICON;
}

bool TCustomIconResourceItem::HandlesFile(const QString& Filename, TStream* Data)
{
    // The name alone is not enough: a file of another format renamed would fail half way through a load.
    // A PNG by its name too: a PNG named otherwise goes to the kinds that take any PNG.
    return HasFileSignature(Data, 1) || (HasExtension(Filename, "ico") && HasFileType(Data, 1)) ||
           (HasExtension(Filename, "png") && HasPngSignature(Data));
}

TResourceItemGlyphHandle TCustomIconResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_ICON_TYPE"), QStringLiteral("icon.type"));
    return LoadResourceGlyph(QStringLiteral("RES_ICON_ITEM"), QStringLiteral("icon.item"));
}

TResourceItemClass TCustomIconResourceItem::ParentClass() { return TIconGroupResourceItem::ClassInfo(); }

void TCustomIconResourceItem::SetResourceDirectory(const TResourceDirectory& Entry)
{
    inherited::SetResourceDirectory(Entry);
    if (Entry.IconColorCount() != 0)
        FColorDepth = ColorCountToColorDepth(Entry.IconColorCount());
    else if (Entry.IconBitCount() != 0)
        FColorDepth = Entry.IconBitCount();
    else
        FColorDepth = 32;
}

void TCustomIconResourceItem::GetResourceDirectory(TResourceDirectory& Entry) const
{
    inherited::GetResourceDirectory(Entry);
    // An image nobody changed keeps its entry as read, so Windows picks the image it picked before
    // (compilers write 32 bits for palette PNG images, 0 for sides over 255).
    if (FDirectoryAsRead && FResourceDirectory.IconPlanes() != 0) return;
    Entry.SetIconWidth(EntryDimension(Width()));
    Entry.SetIconHeight(EntryDimension(Height()));
    Entry.SetIconColorCount(ColorDepth() >= 8 ? 0 : uint8_t(ColorCount()));
    Entry.SetIconReserved(0);
    // As compilers write them: Windows picks a group's image by size and bit count.
    Entry.SetIconPlanes(1);
    Entry.SetIconBitCount(uint16_t(ColorDepth()));
}

void TCustomIconResourceItem::SetFileDirectory(const TIconDirectoryEntry& Entry)
{
    inherited::SetFileDirectory(Entry);
    if (Entry.ColorCount == 0 && Entry.BitCount != 0) FColorDepth = Entry.BitCount;
    // The file's entry is the one a compiler puts in the group (a palette PNG often says 32 bits):
    // kept until the image changes, as an entry read from a group is.
    if (Entry.Planes == 0) return;
    TResourceDirectory entry;
    entry.SetIconWidth(Entry.Width);
    entry.SetIconHeight(Entry.Height);
    entry.SetIconColorCount(Entry.ColorCount);
    entry.SetIconReserved(Entry.Reserved);
    entry.SetIconPlanes(Entry.Planes);
    entry.SetIconBitCount(Entry.BitCount);
    SetResourceDirectory(entry);
}

void TCustomIconResourceItem::GetFileDirectory(TIconDirectoryEntry& Entry) const
{
    // An image nobody changed keeps the entry its group holds, so a compiler that makes the group
    // from the file writes the entry as read; nothing is decoded for it.
    if (FDirectoryAsRead && FResourceDirectory.IconPlanes() != 0) {
        Entry = {};
        Entry.Width = FResourceDirectory.IconWidth();
        Entry.Height = FResourceDirectory.IconHeight();
        Entry.ColorCount = FResourceDirectory.IconColorCount();
        Entry.Planes = FResourceDirectory.IconPlanes();
        Entry.BitCount = FResourceDirectory.IconBitCount();
        return;
    }
    inherited::GetFileDirectory(Entry);
    int width = 0, height = 0;
    TColorDepth depth = 0;
    EntryImageInfo(width, height, depth);
    Entry.Planes = 1;
    Entry.BitCount = uint16_t(depth);
}

// --- cursor images ---------------------------------------------------------------------------------

TCustomCursorResourceItem::TCustomCursorResourceItem(const TResourceIdent& AResName)
    : TCustomIconCursorResourceItem(RT_CURSOR, AResName)
{
}

bool TCustomCursorResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return IsOrdinalResourceIdent(ResourceType) && ResourceIdentOrdinal(ResourceType) == RT_CURSOR;
}

bool TCustomCursorResourceItem::HandlesFile(const QString& Filename, TStream* Data)
{
    // The name alone is not enough: a file of another format renamed would fail half way through a load.
    return HasFileSignature(Data, 2) || (HasExtension(Filename, "cur") && HasFileType(Data, 2));
}

TResourceItemGlyphHandle TCustomCursorResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_CURSOR_TYPE"), QStringLiteral("cursor.type"));
    return LoadResourceGlyph(QStringLiteral("RES_CURSOR_ITEM"), QStringLiteral("cursor.item"));
}

TResourceItemClass TCustomCursorResourceItem::ParentClass() { return TCursorGroupResourceItem::ClassInfo(); }

void TCustomCursorResourceItem::GetResourceDirectory(TResourceDirectory& Entry) const
{
    inherited::GetResourceDirectory(Entry);
    // Some compilers write the height of image and mask together; what was read stays.
    const bool doubled = FResourceDirectory.CursorHeight() != 0 && FResourceDirectory.CursorHeight() == 2 * Height();
    Entry.SetCursorWidth(uint16_t(Width()));
    Entry.SetCursorHeight(uint16_t(doubled ? 2 * Height() : Height()));
    // Planes and bit count, as compilers write them (an entry never read has none yet).
    if (Entry.CursorHotspotX() == 0 && Entry.CursorHotspotY() == 0) {
        Entry.SetCursorHotspotX(1);
        Entry.SetCursorHotspotY(uint16_t(ColorDepth()));
    }
}

void TCustomCursorResourceItem::GetFileDirectory(TIconDirectoryEntry& Entry) const
{
    inherited::GetFileDirectory(Entry);
    const TCursorHotspot hotspot = CurrentHotspot();
    Entry.Planes = hotspot.HotspotX;
    Entry.BitCount = hotspot.HotspotY;
}

void TCustomCursorResourceItem::GetHotspot(QPoint& Hotspot)
{
    const TCursorHotspot hotspot = CurrentHotspot();
    Hotspot = QPoint(hotspot.HotspotX, hotspot.HotspotY);
}

void TCustomCursorResourceItem::SetHotspot(const QPoint& Hotspot)
{
    if (!GetHasImage()) return;
    // Kept in 16 unsigned bits: a point left of or above the image is pinned to its edge, not wrapped.
    const TCursorHotspot value{uint16_t(std::clamp(Hotspot.x(), 0, 0xFFFF)), uint16_t(std::clamp(Hotspot.y(), 0, 0xFFFF))};
    const TCursorHotspot current = CurrentHotspot();
    if (value.HotspotX == current.HotspotX && value.HotspotY == current.HotspotY) return;
    // A change of its own: reported, and in the stored bytes at once so that a save holds it.
    TUpdateGuard<TCustomIconCursorResourceItem> batch(this);
    FHotspot = value;
    if (FDataStream && FDataStream->size() >= 4) {
        PutWord(*FDataStream, 0, value.HotspotX);
        PutWord(*FDataStream, 2, value.HotspotY);
    }
}

bool TCustomCursorResourceItem::SupportsInverseMask() const { return ColorDepth() < 32; }

TCursorHotspot TCustomCursorResourceItem::CurrentHotspot() const
{
    // Bytes not decoded yet hold it in front: read there, not worth a decode.
    if (FState.Contains(isNeedDecodeInfo) && FDataStream && FDataStream->size() >= 4) {
        const TBinaryReader reader(*FDataStream);
        return {reader.U16(0), reader.U16(2)};
    }
    EnsureImageInfo();
    return FHotspot;
}

void TCustomCursorResourceItem::DecodeImage(TStream& Stream, TIconInfo& IconInfo)
{
    IconInfo = {};
    IconInfo.fIcon = false;
    const QByteArray prefix = Stream.ReadBytes(4);
    if (prefix.size() < 4) throw EReadError(QString::fromLatin1(SPrematureEnd));
    const TBinaryReader reader(prefix);
    FHotspot = {reader.U16(0), reader.U16(2)};
    IconInfo.xHotspot = FHotspot.HotspotX;
    IconInfo.yHotspot = FHotspot.HotspotY;
    inherited::DecodeImage(Stream, IconInfo);
}

void TCustomCursorResourceItem::DecodeImageInfo(TStream& Stream)
{
    const QByteArray prefix = Stream.ReadBytes(4);
    if (prefix.size() < 4) throw EReadError(QString::fromLatin1(SPrematureEnd));
    const TBinaryReader reader(prefix);
    FHotspot = {reader.U16(0), reader.U16(2)};
    inherited::DecodeImageInfo(Stream);
}

std::unique_ptr<TIcon> ItemToIcon(TCustomResourceItem* Item, bool Icon)
{
    ATELIER_ASSERT(Item != nullptr);
    TMemoryStream data;
    Item->SaveToStream(data);
    QByteArray bytes = data.ToByteArray();
    QPoint hotspot;
    if (!Icon) {
        TBinaryReader reader(bytes);
        hotspot = QPoint(reader.U16(0, "cursor hot spot"), reader.U16(2, "cursor hot spot"));
        bytes.remove(0, 4);
    }
    auto icon = std::make_unique<TIcon>();
    icon->SetImage(DecodeIconImage(bytes), Icon, hotspot);
    return icon;
}

void koResourceItemIconCursor_Initialize()
{
    TIconGroupResourceItem::ClassInfo()->Register(-1);
    TIconGroupResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("ico"), QStringLiteral("Icons"),
                                                           {fcLoad, fcSave}, 0);
    TIconResourceItem::ClassInfo()->Register(0);
    // What an image of a group loads, for the open dialog of its variants; after the kinds that own these
    // types, which a file added on its own goes to.
    TIconResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("ico"), QStringLiteral("Icons"), {fcLoad}, 100);
    TIconResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("png"), QStringLiteral("PNG images"), {fcLoad}, 100);
    TCursorGroupResourceItem::ClassInfo()->Register(-1);
    TCursorGroupResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("cur"), QStringLiteral("Cursors"),
                                                             {fcLoad, fcSave}, 0);
    TCursorResourceItem::ClassInfo()->Register(0);
    RegisterPropertyType(QMetaType::fromType<TIconCompression>(),
                         {QStringLiteral("TIconCompression"),
                          [](const QVariant& v) {
                              return QString::fromLatin1(v.value<TIconCompression>() == icPNG ? "icPNG" : "icBMP");
                          },
                          [](const QString& text) {
                              if (text == QLatin1String("icBMP")) return QVariant::fromValue(icBMP);
                              if (text == QLatin1String("icPNG")) return QVariant::fromValue(icPNG);
                              throw EConvertError(QStringLiteral("'%1' is not a valid compression").arg(text));
                          }});
}

void koResourceItemIconCursor_Finalize()
{
    TCursorResourceItem::ClassInfo()->Unregister();
    TCursorGroupResourceItem::ClassInfo()->Unregister();
    TIconResourceItem::ClassInfo()->Unregister();
    TIconGroupResourceItem::ClassInfo()->Unregister();
}
