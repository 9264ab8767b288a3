/*
 * Provides the common graphic item behaviour (size descriptions, owned child lists, picking the
 * child nearest a wanted size, colour counts), a registry of image formats recognised by masked
 * byte signatures, the JPEG resource kind, and conversions between colour depths, bit counts and
 * pixel formats with palette helpers for bitmaps. TImageFormats keeps its formats ordered longest
 * signature first, so Find tries the most specific match first, and a bare JPEG start of image is
 * accepted only after its segments are walked to a frame header. koResourceItemImage_Initialize
 * fills the registry and registers the JPEG kind; koResourceItemImage_Finalize undoes both and
 * frees the registry, which ImageFormats recreates empty if asked again.
 */
#include "koResourceItemImage.h"

#include "kinds/ColorReduction.h"
#include "model/koResources.h"
#include "platform/Format.h"
#include "platform/Icon.h"
#include "platform/JpegImage.h"
#include "platform/PngImage.h"
#include "platform/StringList.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>
#include <limits>

// --- graphic item bases ----------------------------------------------------------------------------

QString TBasicGraphicResourceItem::GetDescription() const
{
    // Width by height, e.g. "32x16"; a graphic item adds its colour depth to this.
    return Format(QStringLiteral("%dx%d"), {Width(), Height()});
}

// Added children are held in owning pointers; other notifications are ignored.
void TOwnedChildItems::Notify(TCustomResourceItem* Child, TResourceChildNotification Notification)
{
    if (Notification == chAdded) {
        FItems.emplace_back(Child);
    } else if (Notification == chRemoved) {
        // Children usually leave from the end.
        const auto held = std::find_if(FItems.rbegin(), FItems.rend(),
                                       [Child](const TResourceItemPtr& item) { return item.get() == Child; });
        if (held != FItems.rend()) {
            (void)held->release();
            // std::next(held).base() turns the reverse iterator into a forward one naming the same
            // element.
            FItems.erase(std::next(held).base());
        }
    }
}

// Moving the list out first leaves FItems empty while the children are destroyed, so a removal
// notification raised then matches nothing; popping from the back destroys them newest first.
void TOwnedChildItems::Release()
{
    std::vector<TResourceItemPtr> items = std::move(FItems);
    FItems.clear();
    while (!items.empty()) items.pop_back();
}

void TBasicGraphicResourceItem::Assign(const TGraphic& Source)
{
    // Conversion between this item and a TGraphic always fails here.
    throw EConvertError(Format(QStringLiteral("Cannot assign a %s to a %s"),
                               {QString::fromLatin1(Source.ClassName()), QString::fromLatin1(metaObject()->className())}));
}

void TBasicGraphicResourceItem::AssignTo(TGraphic& Dest)
{
    throw EConvertError(Format(QStringLiteral("Cannot assign a %s to a %s"),
                               {QString::fromLatin1(metaObject()->className()), QString::fromLatin1(Dest.ClassName())}));
}

TBasicGraphicResourceItem* TBasicGraphicResourceItem::FindMatch(int AWidth, int AHeight, bool Exact)
{
    return FindMatch(this, AWidth, AHeight, Exact);
}

TBasicGraphicResourceItem* TBasicGraphicResourceItem::FindMatch(TCustomResourceItem* Parent, int AWidth, int AHeight,
                                                                bool Exact)
{
    // With no children the parent itself is the answer, or null when it is not a graphic item.
    TBasicGraphicResourceItem* best = qobject_cast<TBasicGraphicResourceItem*>(Parent);
    if (!Parent || !Parent->HasItems()) return best;
    // Starting at the maximum makes the first candidate always win.
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    uint64_t bestColors = 0;
    TResourceItemList* children = Parent->Items();
    for (int i = 0; i < children->Count(); ++i) {
        auto* child = qobject_cast<TBasicGraphicResourceItem*>(children->Items(i));
        if (!child) continue;
        if (Exact && (child->Width() != AWidth || child->Height() != AHeight)) continue;
        // Widened before squaring so large sides cannot overflow; e.g. wanting 32x32, a 24x24 and
        // a 40x40 child both score 128, and the one with more colours wins, the earlier on a full
        // tie.
        const int64_t dx = int64_t(child->Width()) - AWidth;
        const int64_t dy = int64_t(child->Height()) - AHeight;
        const int64_t distance = dx * dx + dy * dy;
        const auto* graphic = qobject_cast<TCustomGraphicResourceItem*>(child);
        const uint64_t colors = graphic ? graphic->ColorCount() : 0;
        if (distance < bestDistance || (distance == bestDistance && colors > bestColors)) {
            // A new best with no colour count, when Exact is set or its size is exact, ends the
            // search at once.
            if ((!Exact && distance != 0) || colors != 0) {
                best = child;
                bestDistance = distance;
                bestColors = colors;
            } else {
                return child;
            }
        }
    }
    return best;
}

TPixelFormat TCustomGraphicResourceItem::PixelFormat() const { return ColorDepthToPixelFormat(ColorDepth()); }

uint64_t TCustomGraphicResourceItem::GetColorCount() const
{
    const TColorDepth depth = ColorDepth();
    // Depths outside 0 to 63 give 0 rather than an undefined shift; depth 8 gives 256.
    return depth >= 0 && depth < 64 ? uint64_t(1) << depth : 0;
}

QString TCustomGraphicResourceItem::GetDescription() const
{
    return Format(QStringLiteral("%dx%d, %s"), {Width(), Height(), ColorDepthToString(ColorDepth())});
}

void TCustomGraphicResourceItem::InitPropertyMap()
{
    inherited::InitPropertyMap();
    // Gives the ColorDepth property its display name on top of the inherited map.
    PropertyMap()->SetValues(QStringLiteral("ColorDepth"), QStringLiteral("Color Depth"));
}

// --- image formats ---------------------------------------------------------------------------------

namespace {
const QByteArray& JPEGStartSignature()
{
    // The start-of-image marker followed by the first byte of the next marker.
    static const QByteArray s("\xFF\xD8\xFF", 3);
    return s;
}

// JPEG data from the stream's position (which is kept) whose segments, walked from the start of image by
// their lengths, reach a frame header of a kind libjpeg decodes (baseline, extended, progressive,
// arithmetic; 8 bits; 1, 3 or 4 components; sides not 0), whatever segments come first (JFIF, Exif,
// Adobe, tables, comments).
bool ReadableJpegStart(TStream* Data)
{
    if (!Data) return false;
    const int64_t start = Data->Position();
    // Restores the caller's position on every return path.
    TFinally restore([&] { Data->SetPosition(start); });
    const int64_t size = Data->Size();
    const auto bytes = [&](int64_t At, int Count) -> QByteArray {
        // Reads before the start or past the end come back empty, so running off the data becomes
        // a size check.
        if (At < start || At + Count > size) return {};
        Data->SetPosition(At);
        return Data->ReadBytes(Count);
    };
    const auto u8 = [](const QByteArray& B, int At) { return int(uint8_t(B[At])); };
    if (bytes(start, 2) != QByteArray("\xFF\xD8", 2)) return false;
    // Each step moves on by a byte at least: the walk ends within the data.
    for (int64_t at = start + 2;;) {
        const QByteArray head = bytes(at, 2);
        if (head.size() < 2 || u8(head, 0) != 0xFF) return false;
        const int marker = u8(head, 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // These standalone markers carry no length, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // Another start of image, or an end or a scan before any frame.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) return false;
        const QByteArray length = bytes(at + 2, 2);
        if (length.size() < 2) return false;
        // Big-endian length that counts its own two bytes, so less than 2 is malformed; e.g. a
        // 16-byte segment at offset 2 puts the next marker at 20.
        const int segment = u8(length, 0) << 8 | u8(length, 1);
        if (segment < 2) return false;
        // C4, C8 and CC lie in the frame range but are not frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Lossless and hierarchical frames are beyond libjpeg.
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2 && marker != 0xC9 && marker != 0xCA) return false;
            // Precision, then big-endian height and width, then the component count; a segment
            // under 8 bytes cannot hold them.
            const QByteArray f = bytes(at + 4, 6);
            if (f.size() < 6 || segment < 8) return false;
            const int height = u8(f, 1) << 8 | u8(f, 2), width = u8(f, 3) << 8 | u8(f, 4), components = u8(f, 5);
            return u8(f, 0) == 8 && height > 0 && width > 0 && (components == 1 || components == 3 || components == 4);
        }
        at += 2 + segment;
    }
}

} // namespace

TImageFormat::TImageFormat(TGraphicClass AGraphicClass, const QByteArray& ASignature, const QByteArray& ASignatureMask)
    : FGraphicClass(AGraphicClass), FSignature(ASignature), FSignatureMask(ASignatureMask)
{
    // The mask may be shorter than the signature, never longer.
    ATELIER_ASSERT(FSignatureMask.size() <= FSignature.size());
}

bool TImageFormat::Handles(TStream* Stream) const
{
    // Matching starts at the stream's current position.
    if (!Stream || !MatchSignature(Stream, FSignature, FSignatureMask, Stream->Position())) return false;
    // The start of image alone is no JPEG: its segments are walked up to its frame.
    return FSignature != JPEGStartSignature() || ReadableJpegStart(Stream);
}

void TImageFormats::Add(TGraphicClass GraphicClass, const QByteArray& Signature, const QByteArray& SignatureMask)
{
    // Inserted before the first shorter signature, so equal lengths keep their adding order; the
    // registrations below end up as JFIF, Exif, PNG, both icon types, the JPEG start, then BM.
    auto format = std::make_unique<TImageFormat>(GraphicClass, Signature, SignatureMask);
    auto at = std::find_if(FList.begin(), FList.end(),
                           [&](const auto& f) { return f->Signature().size() < Signature.size(); });
    FList.insert(at, std::move(format));
}

const TImageFormat* TImageFormats::Find(TStream* Stream) const
{
    // First match in length order; null when no format matches.
    for (const auto& format : FList)
        if (format->Handles(Stream)) return format.get();
    return nullptr;
}

namespace {
std::unique_ptr<TImageFormats>& ImageFormatsInstance()
{
    // Created by ImageFormats on first use and reset by koResourceItemImage_Finalize.
    static std::unique_ptr<TImageFormats> instance;
    return instance;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values) result.append(static_cast<char>(v));
    return result;
}

const QByteArray& JFIFSignature()
{
    static const QByteArray s = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 'J', 'F', 'I', 'F', 0});
    return s;
}
const QByteArray& ExifSignature()
{
    static const QByteArray s = Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0});
    return s;
}
const QByteArray& JPEGSignatureMask()
{
    // The zero bytes skip the segment length, which varies between files.
    static const QByteArray s = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    return s;
}
} // namespace

TImageFormats& ImageFormats()
{
    auto& instance = ImageFormatsInstance();
    if (!instance) instance = std::make_unique<TImageFormats>();
    return *instance;
}

const QByteArray& AniSignature()
{
    static const QByteArray s = Bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'});
    return s;
}

const QByteArray& AniSignatureMask()
{
    // The RIFF size field is skipped the same way.
    static const QByteArray s = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    return s;
}

// --- JPEG kind -------------------------------------------------------------------------------------

bool TJPEGResourceItem::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    if (!Data) return false;
    // The test always starts at offset 0 whatever the caller's position, which is restored
    // afterwards.
    const int64_t position = Data->Position();
    Data->SetPosition(0);
    TFinally restore([&] { Data->SetPosition(position); });
    return MatchSignature(Data, JFIFSignature(), JPEGSignatureMask(), 0) ||
           MatchSignature(Data, ExifSignature(), JPEGSignatureMask(), 0) || ReadableJpegStart(Data);
}

bool TJPEGResourceItem::HandlesFile(const QString& Filename, TStream*)
{
    // By extension alone, in any letter case.
    const QString ext = QFileInfo(Filename).suffix().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg");
}

TResourceItemGlyphHandle TJPEGResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgItem) return LoadResourceGlyph(QStringLiteral("RES_JPEG_ITEM"), QStringLiteral("jpeg.item"));
    return inherited::GetGlyph(Kind);
}

// --- helpers ---------------------------------------------------------------------------------------

TPixelFormat ColorDepthToPixelFormat(TColorDepth Depth)
{
    // Depth 1 is monochrome; 2 to 4 and 5 to 8 round up to the next palette size, 9 to 24 to true
    // colour, and anything else, zero and negatives included, to 32 bits.
    if (Depth == 1) return pf1bit;
    if (Depth >= 2 && Depth <= 4) return pf4bit;
    if (Depth >= 5 && Depth <= 8) return pf8bit;
    if (Depth >= 9 && Depth <= 24) return pf24bit;
    return pf32bit;
}

TColorDepth PixelFormatToColorDepth(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    // 15 and 16 bit formats report depth 24.
    case pf15bit:
    case pf16bit:
    case pf24bit: return 24;
    default: return 32;
    }
}

TPixelFormat BitCountToPixelFormat(int Bits)
{
    switch (Bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    // Bit counts without a pixel format of their own, such as 2, give pfCustom.
    default: return pfCustom;
    }
}

int PixelFormatToBitCount(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
    }
}

int PixelFormatColorCount(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit: return 2;
    case pf4bit: return 16;
    case pf8bit: return 256;
    case pf15bit: return 32768;
    case pf16bit: return 65536;
    case pf24bit: return 16777216;
    // 32-bit and any other format give -1.
    default: return -1;
    }
}

// The depth is masked to 0 to 31, so depth 32 gives 1 and depth 33 gives 2.
uint32_t ColorDepthToColorCount(TColorDepth Depth) { return uint32_t(1) << (Depth & 31); }

// Floor of the base 2 logarithm: 256 gives 8, 300 gives 8, and counts of 1 or less give 0.
int ColorCountToColorDepth(int64_t Count)
{
    int depth = 0;
    while (Count > 1) {
        Count /= 2;
        ++depth;
    }
    return depth;
}

QString ColorDepthToString(TColorDepth Depth)
{
    switch (Depth) {
    case 1:
    case 2:
    case 4:
    // Palette depths show their colour count, so 8 reads "256".
    case 8: return QString::number(1 << Depth);
    case 15:
    case 16:
    case 24:
    case 32: return Format(QStringLiteral("%d bit"), {Depth});
    default: return Format(QStringLiteral("Unknown (%d bits)"), {Depth});
    }
}

bool PaletteToColors(const TBitmap& Bitmap, TColorArray& Colors)
{
    Colors = Bitmap.Palette();
    // Only the first 256 entries are kept; false means the bitmap has no palette.
    if (Colors.size() > 256) Colors.resize(256);
    return !Colors.empty();
}

TColorArray ColorsToPalette(const TColorArray& Colors)
{
    ATELIER_ASSERT(Colors.size() <= 256);
    TColorArray palette;
    palette.reserve(Colors.size());
    for (TColor color : Colors) palette.push_back(ColorToRGB(color));
    return palette;
}

void SetBitmapPalette(TBitmap& Bitmap, const TColorArray& Palette)
{
    // Only palettised bitmaps of 8 bits or fewer take a palette.
    if (Palette.empty() || Bitmap.BitCount() > 8) return;
    // The existing table size, or 2 to the bit count when there is none; e.g. a 4-bit bitmap with
    // no palette given 256 colours takes the first 16.
    const size_t tableSize = Bitmap.Palette().empty() ? size_t(1) << Bitmap.BitCount() : Bitmap.Palette().size();
    const size_t count = std::min(tableSize, Palette.size());
    Bitmap.SetPalette(TColorArray(Palette.begin(), Palette.begin() + count));
}

void SetBitmapAlpha(TBitmap& Bitmap, uint8_t Alpha)
{
    // Byte 3 of each 4-byte pixel is the alpha written here.
    ATELIER_ASSERT(Bitmap.PixelFormat() == pf32bit);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        uint8_t* line = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) line[4 * x + 3] = Alpha;
    }
}

TBitmap CreateColorMask(const TBitmap& Bitmap, TColor Color)
{
    TBitmap mask(Bitmap.Width(), Bitmap.Height(), pf1bit);
    mask.SetPalette({clBlack, clWhite});
    const TColor wanted = ColorToRGB(Color);
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x)
            if (Bitmap.Pixel(x, y) == wanted) mask.SetPixelIndex(x, y, 1);
    return mask;
}

namespace {
TBitmap ReducedToBitmap(const TReducedImage& Reduced)
{
    TBitmap result(Reduced.Width, Reduced.Height, pf8bit);
    result.SetPalette(Reduced.Palette);
    for (int y = 0; y < Reduced.Height; ++y) {
        uint8_t* line = result.ScanLine(y);
        // The reduced image holds one index byte per pixel, rows of Width bytes one after another.
        const uint8_t* indices = Reduced.Indices.data() + size_t(y) * Reduced.Width;
        std::copy(indices, indices + Reduced.Width, line);
    }
    return result;
}
} // namespace

void ConvertPixelFormat(TBitmap& Bitmap, TPixelFormat Format)
{
    if (Bitmap.PixelFormat() == Format) return;
    // Relies on the enum order: formats above pf8bit take a plain conversion, and 32-bit gets
    // fully opaque alpha.
    if (Format > pf8bit) {
        Bitmap.SetPixelFormat(Format);
        if (Format == pf32bit) SetBitmapAlpha(Bitmap, 255);
        return;
    }
    // A device format is made 24-bit first so the order comparison below is meaningful.
    if (Bitmap.PixelFormat() == pfDevice) Bitmap.SetPixelFormat(pf24bit);
    if (Format < Bitmap.PixelFormat()) {
        // Monochrome uses Stucki dithering to one bit; other depths are quantised with
        // Floyd-Steinberg to as many colours as the target's bit count holds.
        const TReducedImage reduced =
            Format == pf1bit ? ReduceColors(Bitmap.ToQImage(), crMonochrome, dmStucki, 1)
                             : ReduceColors(Bitmap.ToQImage(), crQuantize, dmFloydSteinberg, PixelFormatToBitCount(Format));
        TBitmap result = ReducedToBitmap(reduced);
        if (Format == pf8bit) {
            Bitmap = std::move(result);
            SetBitmapPalette(Bitmap, reduced.Palette);
        } else {
            // A 4-bit target copies the 8-bit indices after its palette is set.
            Bitmap.SetPixelFormat(Format);
            SetBitmapPalette(Bitmap, reduced.Palette);
            Bitmap.CopyPixels(result);
        }
        return;
    }
    // Wider palette: the old entries first, black after them; every index keeps its colour.
    TColorArray palette;
    PaletteToColors(Bitmap, palette);
    palette.resize(size_t(PixelFormatColorCount(Format)), clBlack);
    TBitmap wider(Bitmap.Width(), Bitmap.Height(), Format);
    SetBitmapPalette(wider, ColorsToPalette(palette));
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x) wider.SetPixelIndex(x, y, Bitmap.PixelIndex(x, y));
    Bitmap = std::move(wider);
}

void koResourceItemImage_Initialize()
{
    // Metafiles are not registered: nothing here can draw them, and the enhanced metafile's signature
    // (the DWORD 1) would claim much raw data that the hex view shows better. GIF registers with its
    // own picture class.
    const QByteArray ff2 = Bytes({0xFF, 0xFF});
    // Adding order matters only among equal-length signatures, since Add sorts by length.
    TImageFormats& formats = ImageFormats();
    formats.Add(GraphicClassOf<TBitmap>(), QByteArray("BM", 2), ff2);
    formats.Add(GraphicClassOf<TIcon>(), Bytes({0, 0, 1, 0, 0, 0}), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF}));
    formats.Add(GraphicClassOf<TIcon>(), Bytes({0, 0, 2, 0, 0, 0}), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF}));
    formats.Add(GraphicClassOf<TPngImage>(), QByteArray("\x89PNG\r\n\x1A\n", 8), QByteArray(8, '\xFF'));
    formats.Add(GraphicClassOf<TJPEGImage>(), JFIFSignature(), JPEGSignatureMask());
    formats.Add(GraphicClassOf<TJPEGImage>(), ExifSignature(), JPEGSignatureMask());
    // Other starts (Adobe, tables first) by their segments.
    formats.Add(GraphicClassOf<TJPEGImage>(), JPEGStartSignature(), Bytes({0xFF, 0xFF, 0xFF}));
    TJPEGResourceItem::ClassInfo()->Register(255);
    // JPEG files are offered for loading only.
    TJPEGResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("jpg"), QStringLiteral("JPEG images"), {fcLoad}, 255);
}

void koResourceItemImage_Finalize()
{
    TJPEGResourceItem::ClassInfo()->Unregister();
    // A later ImageFormats call starts a new, empty registry.
    ImageFormatsInstance().reset();
}
