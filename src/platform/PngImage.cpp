/*
 * Reads PNG pictures into unpacked samples, edits them, writes them back and reads them scaled
 * down to the size shown, all through libpng. LoadFromStream walks the chunks itself first, then
 * has libpng decode the exact bytes held in memory, so every sample ends up one byte (palette
 * indices one per byte, 16 bits cut to 8). FSource keeps those bytes, and SaveToStream writes them
 * back unchanged while it is non-empty; otherwise it encodes FSamples with FPalette, FTransparency
 * and FTransparentSample. Each libpng step runs in a small function that set its own jump, returns
 * false on an error, and leaves the message in TPngCallContext for the caller to throw. The
 * shown-size readers convert straight from stored rows, one source row and column per shown pixel.
 */
#include "PngImage.h"

#include "BinaryReader.h"
#include "Streams.h"

#include <QtEndian>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Bigger pictures are refused before anything is allocated for them.
constexpr int64_t MaxSampleBytes = int64_t(1) << 28;
// Given to png_set_user_limits as the largest width and height; png_read_info refuses a header
// with larger sides before any row exists.
constexpr uint32_t MaxDimension = 1u << 20;
// The cap png_set_chunk_malloc_max puts on one chunk's allocation, compressed text and profiles
// included once inflated.
constexpr png_alloc_size_t MaxChunkBytes = 8u << 20;
// Deflate expands at most 1032 times (258-byte matches coded in 2 bits); an image whose rows need more
// than that from its IDAT data cannot be decoded, so its rows are not allocated.
constexpr int64_t MaxInflateRatio = 1032;

// Compared with the first eight bytes by LoadFromStream, TakeLookOf, PngHeaderSides and
// OpenStoredRows before anything else is read.
const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// EInvalidGraphic is for data that cannot be read as a PNG; FailOperation below is for a request
// the image cannot carry out. Both never return, so a caller can use them where a value would
// otherwise have to follow.
[[noreturn]] void FailPng(const QString& Message) { throw EInvalidGraphic(Message); }
[[noreturn]] void FailOperation(const QString& Message) { throw EInvalidGraphicOperation(Message); }

// Samples per pixel as stored here, after the reading's transformations. Palette and grey are one,
// and so is any other value; CreateBlank checks the colour type itself before it relies on this.
int SamplesOf(TPngColorType ColorType)
{
    switch (ColorType) {
    case COLOR_RGB: return 3;
    case COLOR_GRAYSCALEALPHA: return 2;
    case COLOR_RGBALPHA: return 4;
    default: return 1;
    }
}

// The product is taken in 64 bits: 65536 x 65536 x 4 is 2^34, compared and refused rather than
// wrapped in int. The limit is 2^28 bytes, and negative sides are refused too.
void CheckSize(int Width, int Height, int Samples)
{
    if (Width < 0 || Height < 0 || int64_t(Width) * Height * Samples > MaxSampleBytes)
        FailOperation(QStringLiteral("A PNG image of %1 x %2 pixels is too large.").arg(Width).arg(Height));
}

// A chunk type for messages: quoted when all four bytes are ASCII letters, as "0x" and hex
// otherwise, so stray bytes from damaged data never reach the text as they are.
QString ChunkName(const QByteArray& Type)
{
    for (char c : Type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return QStringLiteral("0x") + QString::fromLatin1(Type.toHex());
    return QStringLiteral("\"%1\"").arg(QString::fromLatin1(Type));
}

// --- libpng glue ----------------------------------------------------------------------------------------
// libpng reports errors through a callback that must not return. No C++ exception may unwind through its C
// frames, so the callback longjmps back to the step that called setjmp; those steps hold no object with a
// destructor, and the C++ caller raises with the message they leave.

struct TPngCallContext {
    // Filled by PngErrorFn, cut to 199 characters and a terminator by snprintf; empty until an
    // error.
    char Message[200] = "";
    // Reading
    const uint8_t* Data = nullptr;
    // Offset never passes Size: PngReadFn checks each read before it copies.
    size_t Size = 0;
    size_t Offset = 0;
    // Writing (malloc'ed: the write callback must not throw)
    uint8_t* Out = nullptr;
    // Out holds OutSize bytes written in OutCapacity allocated; TPngWriteGuard frees it on every
    // way out of SaveToStream.
    size_t OutSize = 0;
    size_t OutCapacity = 0;
};

// Copies libpng's message, or "unknown error" for none, then longjmps to the setjmp of the step
// under way. The step returns false and its C++ caller throws with the message.
void PngErrorFn(png_structp Png, png_const_charp Message)
{
    auto* context = static_cast<TPngCallContext*>(png_get_error_ptr(Png));
    std::snprintf(context->Message, sizeof context->Message, "%s", Message ? Message : "unknown error");
    png_longjmp(Png, 1);
}

// Warnings are dropped; libpng carries on after them.
void PngWarningFn(png_structp, png_const_charp) {}

// Serves libpng's reads from the bytes in memory. A read past the end raises a libpng error, which
// longjmps out, so truncated data ends the step with false. Count is compared with Size minus
// Offset, which cannot go below zero.
void PngReadFn(png_structp Png, png_bytep Buffer, size_t Count)
{
    auto* context = static_cast<TPngCallContext*>(png_get_io_ptr(Png));
    if (Count > context->Size - context->Offset) png_error(Png, "the PNG data ends early");
    std::memcpy(Buffer, context->Data + context->Offset, Count);
    context->Offset += Count;
}

// Grows by doubling from at least 4096 bytes. With 4096 allocated, 4000 used and 10000 to write:
// 8192 leaves 4192, too few, so 16384 is taken. When realloc fails the old buffer stays in Out and
// the guard frees it.
void PngWriteFn(png_structp Png, png_bytep Buffer, size_t Count)
{
    auto* context = static_cast<TPngCallContext*>(png_get_io_ptr(Png));
    if (Count > context->OutCapacity - context->OutSize) {
        size_t capacity = std::max<size_t>(context->OutCapacity * 2, 4096);
        while (capacity - context->OutSize < Count) capacity *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(context->Out, capacity));
        if (!grown) png_error(Png, "out of memory");
        context->Out = grown;
        context->OutCapacity = capacity;
    }
    std::memcpy(context->Out + context->OutSize, Buffer, Count);
    context->OutSize += Count;
}

// Nothing to flush: the output stays in memory until SaveToStream writes it whole.
void PngFlushFn(png_structp) {}

// What the header chunks say, before any pixel is read.
struct TPngHeader {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    // Copied out of libpng's info, which the guard destroys. PNG palettes hold at most 256
    // entries, and the counts are clamped so the copies stay within these arrays.
    png_color Palette[256];
    int PaletteCount = 0;
    bool HasTransparency = false;
    png_byte Transparency[256];
    int TransparencyCount = 0;
    // The single tRNS colour of a grey or RGB image, at the file's own bit depth; the reading
    // widens it to 8 bits afterwards.
    png_color_16 TransparentColor{};
    size_t RowBytes = 0; // after the transformations
};

// Reads the chunks up to the image data into Header, with no transformation set; called within a step
// that set its jump.
void GetPngHeader(png_structp Png, png_infop Info, TPngHeader* Header)
{
    // Reads every chunk before the first IDAT. This function sets no jump of its own, so a libpng
    // error longjmps to the caller's setjmp.
    png_read_info(Png, Info);
    Header->Width = png_get_image_width(Png, Info);
    Header->Height = png_get_image_height(Png, Info);
    Header->BitDepth = png_get_bit_depth(Png, Info);
    Header->ColorType = png_get_color_type(Png, Info);
    png_colorp palette = nullptr;
    int count = 0;
    // A palette is kept only when libpng reports one. The memcpy takes at most 256 entries, since
    // count is clamped to 0..256.
    if ((png_get_PLTE(Png, Info, &palette, &count) & PNG_INFO_PLTE) && palette) {
        Header->PaletteCount = std::clamp(count, 0, 256);
        std::memcpy(Header->Palette, palette, size_t(Header->PaletteCount) * sizeof(png_color));
    }
    png_bytep alpha = nullptr;
    png_color_16p color = nullptr;
    count = 0;
    // tRNS is a table of alphas per entry for palette images and one colour for grey and RGB
    // images; only the form that belongs to the colour type is kept.
    if (png_get_tRNS(Png, Info, &alpha, &count, &color) & PNG_INFO_tRNS) {
        Header->HasTransparency = true;
        if (Header->ColorType == PNG_COLOR_TYPE_PALETTE) {
            Header->TransparencyCount = alpha ? std::clamp(count, 0, 256) : 0;
            if (alpha) std::memcpy(Header->Transparency, alpha, size_t(Header->TransparencyCount));
        } else if (color) {
            Header->TransparentColor = *color;
        }
    }
}

// Reads the chunks up to the image data and sets the transformations: indices and grey one byte per
// sample, 16-bit samples cut to their high byte, interlacing undone.
bool ReadPngHeader(png_structp Png, png_infop Info, TPngHeader* Header)
{
    // setjmp must sit in a frame still live when libpng longjmps, so each step sets its own and
    // returns false; none of these frames holds an object whose destructor a jump would skip.
    if (setjmp(png_jmpbuf(Png))) return false;
    GetPngHeader(Png, Info, Header);
    // After these, every sample is one byte: 16 bits keep their high byte, grey of 1, 2 or 4 bits
    // is scaled to 0..255 (2-bit value 2 becomes 170), and palette indices are unpacked to one per
    // byte.
    if (Header->BitDepth == 16) png_set_strip_16(Png);
    if (Header->BitDepth < 8) {
        if (Header->ColorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(Png);
        else png_set_packing(Png);
    }
    // With this set, png_read_image runs every Adam7 pass itself and hands back whole rows.
    png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    // Row bytes after the transformations; LoadFromStream checks them against width times samples
    // before it lays out its buffer.
    Header->RowBytes = png_get_rowbytes(Png, Info);
    return true;
}

bool ReadPngRows(png_structp Png, png_infop Info, png_bytepp Rows)
{
    // All rows first, then png_read_end reads the chunks after the image data.
    if (setjmp(png_jmpbuf(Png))) return false;
    png_read_image(Png, Rows);
    png_read_end(Png, Info);
    return true;
}

// Reads the chunks up to the image data; rows come as stored (packed samples, 16 bits big-endian), the
// passes of an interlaced image combined in the rows given.
bool ReadPngHeaderRaw(png_structp Png, png_infop Info, TPngHeader* Header, int* Passes)
{
    if (setjmp(png_jmpbuf(Png))) return false;
    GetPngHeader(Png, Info, Header);
    *Passes = png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    Header->RowBytes = png_get_rowbytes(Png, Info);
    return true;
}

// Every pass over the rows, each row into its own buffer (a shared scratch row for the rows not shown):
// interlaced images combine their passes in the rows they are given. False on a libpng error, or with
// *Cancelled set when Cancel was seen.
bool ReadPngRowsEach(png_structp Png, int Passes, png_uint_32 Height, png_bytep const* Rows, png_bytep Scratch,
                     const std::atomic<bool>* Cancel, bool* Cancelled)
{
    // Cancel is looked at on every 64th row only, so the atomic load is rare. A cancel returns
    // false with *Cancelled set and an empty message, which tells it apart from a libpng error.
    if (setjmp(png_jmpbuf(Png))) return false;
    for (int pass = 0; pass < Passes; ++pass)
        for (png_uint_32 y = 0; y < Height; ++y) {
            if (Cancel && (y & 63) == 0 && Cancel->load(std::memory_order_relaxed)) {
                *Cancelled = true;
                return false;
            }
            // Passes merge into the buffer a row is given, so a kept row must get the same buffer
            // in every pass; rows with no buffer of their own are read into Scratch and lost.
            png_read_row(Png, Rows[y] ? Rows[y] : Scratch, nullptr);
        }
    return true;
}

struct TPngWriteHeader {
    png_uint_32 Width;
    png_uint_32 Height;
    int BitDepth;
    int ColorType;
    png_color Palette[256];
    int PaletteCount;
    png_byte Transparency[256];
    int TransparencyCount;
    bool HasTransparentColor;
    png_color_16 TransparentColor;
};

// Writes one non-interlaced PNG from Header and Rows. A palette image gets tRNS only when it has
// alpha entries; a grey or RGB image gets one transparent colour when asked.
bool WritePng(png_structp Png, png_infop Info, const TPngWriteHeader* Header, png_bytepp Rows)
{
    if (setjmp(png_jmpbuf(Png))) return false;
    png_set_IHDR(Png, Info, Header->Width, Header->Height, Header->BitDepth, Header->ColorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (Header->ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(Png, Info, Header->Palette, Header->PaletteCount);
        if (Header->TransparencyCount > 0)
            png_set_tRNS(Png, Info, Header->Transparency, Header->TransparencyCount, nullptr);
    } else if (Header->HasTransparentColor) {
        png_set_tRNS(Png, Info, nullptr, 0, &Header->TransparentColor);
    }
    png_write_info(Png, Info);
    // Set after png_write_info: the rows hold one index per byte, and libpng packs them into 1, 2
    // or 4 bits as it writes.
    if (Header->BitDepth < 8) png_set_packing(Png);
    png_write_image(Png, Rows);
    png_write_end(Png, Info);
    return true;
}

// Destroys the read struct and its info on every way out, throws included; a missing info is
// passed as null.
struct TPngReadGuard {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngReadGuard() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
    // A reader of Context's bytes with the bounds every read keeps.
    void Open(TPngCallContext& Context)
    {
        // The context doubles as error pointer and, by png_set_read_fn, as input pointer, so it
        // must outlive the guard.
        Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Context, PngErrorFn, PngWarningFn);
        if (!Png) throw std::bad_alloc();
        Info = png_create_info_struct(Png);
        if (!Info) throw std::bad_alloc();
        png_set_read_fn(Png, &Context, PngReadFn);
        png_set_user_limits(Png, MaxDimension, MaxDimension);
        // Compressed text and profiles must not inflate without bound either.
        png_set_chunk_malloc_max(Png, MaxChunkBytes);
    }
};

// Frees the encoded bytes along with libpng's structs; Context must be set before the guard is
// destroyed, as SaveToStream does straight after making it.
struct TPngWriteGuard {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TPngCallContext* Context = nullptr;
    ~TPngWriteGuard()
    {
        png_destroy_write_struct(&Png, Info ? &Info : nullptr);
        std::free(Context->Out);
    }
};

// One grey sample below 8 bits, widened the way libpng widens the pixels.
uint16_t WidenGrey(uint16_t Value, int BitDepth)
{
    switch (BitDepth) {
    case 1: return Value ? 255 : 0;
    case 2: return uint16_t((Value & 3) * 85);
    case 4: return uint16_t((Value & 15) * 17);
    case 16: return uint16_t(Value >> 8);
    default: return uint16_t(Value & 0xFF);
    }
}

} // namespace

// --- Reading ---------------------------------------------------------------------------------------------

void TPngImage::LoadFromStream(TStream& Stream)
{
    // Everything read from a file is reset; only FTransparent, which no file sets, survives.
    const bool transparent = FTransparent;
    *this = TPngImage();
    FTransparent = transparent;

    // The chunks are walked first: that finds where the PNG ends, so the stream is left right after it
    // and the exact bytes are kept, and it tells how much image data there is to decode.
    const int64_t start = Stream.Position();
    QByteArray png = Stream.ReadBytes(8);
    if (png.size() < 8 || std::memcmp(png.constData(), PngSignature, 8) != 0)
        FailPng(QStringLiteral("The data at offset %1 is not a PNG image (no PNG signature).").arg(start));
    int64_t imageDataBytes = 0;
    // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC. Header and body are
    // appended to png, so the bytes held are the file's own up to IEND.
    for (;;) {
        const int64_t offset = start + png.size();
        const QByteArray header = Stream.ReadBytes(8);
        if (header.size() < 8)
            FailPng(QStringLiteral("The PNG image at offset %1 ends at offset %2 without an IEND chunk.").arg(start).arg(offset));
        const TBinaryReader reader(header, offset);
        const uint32_t length = qbswap(reader.U32(0, "PNG chunk length"));
        const QByteArray type = header.mid(4, 4);
        // PNG chunk lengths stop at 2^31 - 1; a larger value is refused before a body of that size
        // is asked for.
        if (length > 0x7FFFFFFFu)
            FailPng(QStringLiteral("The PNG chunk %1 at offset %2 has an invalid length (%3).").arg(ChunkName(type)).arg(offset).arg(length));
        // The body and its CRC together; a short read means the data ends inside this chunk.
        const QByteArray body = Stream.ReadBytes(int64_t(length) + 4);
        if (body.size() < int64_t(length) + 4)
            FailPng(QStringLiteral("The PNG chunk %1 at offset %2 (%3 bytes) runs past the end of the data.")
                     .arg(ChunkName(type)).arg(offset).arg(int64_t(length) + 12));
        png += header;
        png += body;
        // IDAT lengths are summed for the inflation test below.
        if (type == "IDAT") imageDataBytes += length;
        // The walk stops right after IEND's CRC: anything past it stays in the stream for the next
        // reader.
        if (type == "IEND") break;
    }

    // The context points into png, which is declared before the guard and so outlives it.
    TPngCallContext context;
    context.Data = reinterpret_cast<const uint8_t*>(png.constData());
    context.Size = size_t(png.size());
    const auto failLibpng = [&]() {
        FailPng(QStringLiteral("The PNG image at offset %1 is not valid: %2.").arg(start).arg(QString::fromLatin1(context.Message)));
    };
    TPngReadGuard guard;
    guard.Open(context);

    TPngHeader header;
    if (!ReadPngHeader(guard.Png, guard.Info, &header)) failLibpng();

    const auto colorType = static_cast<TPngColorType>(header.ColorType);
    const int samples = SamplesOf(colorType);
    const int64_t rowBytes = int64_t(header.Width) * samples;
    // Samples after the transformations, one byte each; 2^28 bytes at most.
    const int64_t imageBytes = rowBytes * header.Height;
    if (imageBytes > MaxSampleBytes)
        FailPng(QStringLiteral("The PNG image at offset %1 is too large (%2 x %3 pixels).").arg(start).arg(header.Width).arg(header.Height));
    const int64_t packedRowBytes = (int64_t(header.Width) * samples * header.BitDepth + 7) / 8;
    // Example: 8000 x 8000 grey at 8 bits is 64,000,000 packed bytes, so IDAT must hold at least
    // about 62,000 bytes (64,000,000 / 1032, less the 64 of slack) before the rows are allocated.
    if (packedRowBytes * header.Height > MaxInflateRatio * (imageDataBytes + 64))
        FailPng(QStringLiteral("The PNG image at offset %1 holds too little image data for %2 x %3 pixels.")
                 .arg(start).arg(header.Width).arg(header.Height));
    // The buffer below is laid out as width times samples per row; any other row size from libpng
    // is refused instead of overrun.
    if (int64_t(header.RowBytes) != rowBytes)
        FailPng(QStringLiteral("The PNG image at offset %1 has an unsupported pixel layout.").arg(start));

    // Zero-filled; each row pointer points into it, so libpng writes the samples in place.
    QByteArray samplesData(qsizetype(imageBytes), '\0');
    std::vector<png_bytep> rows(header.Height);
    for (png_uint_32 y = 0; y < header.Height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(samplesData.data()) + rowBytes * y;
    if (!ReadPngRows(guard.Png, guard.Info, rows.data())) failLibpng();

    FWidth = int(header.Width);
    FHeight = int(header.Height);
    FColorType = colorType;
    // A palette keeps its file depth for saving; every other type is held at 8 bits whatever the
    // file had.
    FBitDepth = colorType == COLOR_PALETTE ? header.BitDepth : 8;
    // Other colour types may suggest a palette; it is not theirs to keep.
    if (colorType == COLOR_PALETTE)
        for (int i = 0; i < header.PaletteCount; ++i)
            FPalette.push_back(RGBColor(header.Palette[i].red, header.Palette[i].green, header.Palette[i].blue));
    FHasTransparency = header.HasTransparency;
    // TransparencyCount is set only for palette images, so this stays empty for the others.
    FTransparency = QByteArray(reinterpret_cast<const char*>(header.Transparency), header.TransparencyCount);
    // The transparent colour is widened like the samples, so PixelAlpha can compare them directly.
    if (colorType == COLOR_GRAYSCALE) {
        FTransparentSample[0] = WidenGrey(header.TransparentColor.gray, header.BitDepth);
    } else if (colorType == COLOR_RGB) {
        FTransparentSample[0] = WidenGrey(header.TransparentColor.red, header.BitDepth);
        FTransparentSample[1] = WidenGrey(header.TransparentColor.green, header.BitDepth);
        FTransparentSample[2] = WidenGrey(header.TransparentColor.blue, header.BitDepth);
    }
    FSamples = samplesData;
    FSource = png;
}

// --- Writing ---------------------------------------------------------------------------------------------

void TPngImage::SaveToStream(TStream& Stream) const
{
    // Bytes read or adopted by TakeLookOf go out exactly as they came.
    if (!FSource.isEmpty()) {
        Stream.WriteBuffer(FSource.constData(), FSource.size());
        return;
    }
    if (Empty()) FailOperation(QStringLiteral("An empty PNG image cannot be saved."));
    if (FColorType == COLOR_PALETTE && FPalette.empty())
        FailOperation(QStringLiteral("A palette PNG image cannot be saved without a palette."));

    auto header = std::make_unique<TPngWriteHeader>();
    header->Width = png_uint_32(FWidth);
    header->Height = png_uint_32(FHeight);
    // Grey and true colour are written at 8 bits, as they are held.
    header->BitDepth = FColorType == COLOR_PALETTE ? FBitDepth : 8;
    header->ColorType = FColorType;
    header->PaletteCount = int(std::min<size_t>(FPalette.size(), 256));
    for (int i = 0; i < header->PaletteCount; ++i)
        header->Palette[i] = png_color{png_byte(GetRValue(FPalette[i])), png_byte(GetGValue(FPalette[i])),
                                       png_byte(GetBValue(FPalette[i]))};
    // Entries past the palette would make libpng drop the whole chunk; they mean nothing anyway.
    header->TransparencyCount = FHasTransparency ? int(std::min<qsizetype>(FTransparency.size(), header->PaletteCount)) : 0;
    // At most PaletteCount, itself at most 256, and never more than FTransparency holds.
    std::memcpy(header->Transparency, FTransparency.constData(), size_t(header->TransparencyCount));
    header->HasTransparentColor = HasTransparentColor();
    header->TransparentColor = png_color_16{};
    // Red and gray take the same sample, so grey and RGB images share FTransparentSample[0];
    // values are 8-bit since these types are written at 8 bits.
    header->TransparentColor.red = FTransparentSample[0];
    header->TransparentColor.gray = FTransparentSample[0];
    header->TransparentColor.green = FTransparentSample[1];
    header->TransparentColor.blue = FTransparentSample[2];

    const int rowBytes = FWidth * SamplesPerPixel();
    // Each row pointer points into FSamples; nothing is copied before libpng takes them.
    std::vector<png_bytep> rows(static_cast<size_t>(FHeight));
    for (int y = 0; y < FHeight; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<char*>(FSamples.constData())) + int64_t(rowBytes) * y;

    TPngCallContext context;
    TPngWriteGuard guard;
    guard.Context = &context;
    guard.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, PngErrorFn, PngWarningFn);
    if (!guard.Png) throw std::bad_alloc();
    guard.Info = png_create_info_struct(guard.Png);
    if (!guard.Info) throw std::bad_alloc();
    png_set_write_fn(guard.Png, &context, PngWriteFn, PngFlushFn);
    // A failure throws with libpng's message; the guard then frees the partial output.
    if (!WritePng(guard.Png, guard.Info, header.get(), rows.data()))
        FailOperation(QStringLiteral("The PNG image cannot be written: %1.").arg(QString::fromLatin1(context.Message)));
    // The whole PNG is built before this; on any failure nothing reaches Stream.
    Stream.WriteBuffer(context.Out, int64_t(context.OutSize));
}

// --- Pixels and chunks -----------------------------------------------------------------------------------

void TPngImage::CreateBlank(TPngColorType ColorType, int BitDepth, int Width, int Height)
{
    // A palette takes 1, 2, 4 or 8 bits; every other valid type is held at 8 bits whatever was
    // asked; other values are refused before any field changes.
    switch (ColorType) {
    case COLOR_PALETTE:
        if (BitDepth != 1 && BitDepth != 2 && BitDepth != 4 && BitDepth != 8)
            FailOperation(QStringLiteral("A palette PNG image cannot have %1 bits per pixel.").arg(BitDepth));
        break;
    case COLOR_GRAYSCALE:
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
        BitDepth = 8;
        break;
    default:
        FailOperation(QStringLiteral("%1 is not a PNG colour type.").arg(int(ColorType)));
    }
    CheckSize(Width, Height, SamplesOf(ColorType));
    FWidth = Width;
    FHeight = Height;
    FColorType = ColorType;
    FBitDepth = BitDepth;
    FPalette.clear();
    FTransparency.clear();
    FHasTransparency = false;
    std::fill(std::begin(FTransparentSample), std::end(FTransparentSample), uint16_t(0));
    // Zero samples: palette index 0, black grey or colour, and alpha 0 where there is an alpha
    // channel.
    FSamples = QByteArray(qsizetype(Width) * Height * SamplesOf(ColorType), '\0');
    Touch();
}

TPngTransparencyMode TPngImage::TransparencyMode() const
{
    // An alpha channel counts as partial; a palette table with any value other than 0 or 255 does
    // too; a table of only 0 and 255, or one transparent colour, is bit transparency.
    if (HasAlphaChannel()) return ptmPartial;
    if (!FHasTransparency) return ptmNone;
    if (FColorType == COLOR_PALETTE)
        for (char a : FTransparency)
            if (uint8_t(a) != 0 && uint8_t(a) != 255) return ptmPartial;
    return ptmBit;
}

void TPngImage::SetPalette(const TColorArray& Value)
{
    if (FColorType != COLOR_PALETTE) FailOperation(QStringLiteral("Only palette PNG images have a palette."));
    // 1 << FBitDepth entries at most: a 4-bit image takes 16 colours.
    if (Value.size() > (size_t(1) << FBitDepth))
        FailOperation(QStringLiteral("A PNG image of %1 bits per pixel cannot have a palette of %2 colours.").arg(FBitDepth).arg(Value.size()));
    FPalette = Value;
    Touch();
}

void TPngImage::SetTransparency(const QByteArray& Value)
{
    if (FColorType != COLOR_PALETTE)
        FailOperation(QStringLiteral("Only palette PNG images have a table of transparency values."));
    // The table may be longer than the palette; SaveToStream writes only as many values as there
    // are entries.
    if (Value.size() > 256) FailOperation(QStringLiteral("A PNG transparency table cannot hold %1 values.").arg(Value.size()));
    FTransparency = Value;
    FHasTransparency = true;
    Touch();
}

void TPngImage::RemoveTransparency()
{
    // Nothing to remove leaves the image untouched, without a Touch.
    if (!FHasTransparency) return;
    FTransparency.clear();
    FHasTransparency = false;
    std::fill(std::begin(FTransparentSample), std::end(FTransparentSample), uint16_t(0));
    Touch();
}

bool TPngImage::HasTransparentColor() const
{
    return FHasTransparency && (FColorType == COLOR_GRAYSCALE || FColorType == COLOR_RGB);
}

TColor TPngImage::TransparentColor() const
{
    if (!HasTransparentColor()) return clNone;
    if (FColorType == COLOR_GRAYSCALE) return RGBColor(FTransparentSample[0], FTransparentSample[0], FTransparentSample[0]);
    return RGBColor(FTransparentSample[0], FTransparentSample[1], FTransparentSample[2]);
}

int TPngImage::SamplesPerPixel() const { return SamplesOf(FColorType); }

const uint8_t* TPngImage::ScanLine(int y) const
{
    ATELIER_ASSERT(y >= 0 && y < FHeight);
    // Rows are width times samples bytes apart; the const overload reads without calling Touch.
    return reinterpret_cast<const uint8_t*>(FSamples.constData()) + qsizetype(y) * FWidth * SamplesPerPixel();
}

uint8_t* TPngImage::ScanLine(int y)
{
    ATELIER_ASSERT(y >= 0 && y < FHeight);
    // Touch comes before a writable pointer is handed out, as with every other change here.
    Touch();
    return reinterpret_cast<uint8_t*>(FSamples.data()) + qsizetype(y) * FWidth * SamplesPerPixel();
}

int TPngImage::PixelIndex(int x, int y) const
{
    if (FColorType != COLOR_PALETTE) FailOperation(QStringLiteral("Only palette PNG images have colour indices."));
    ATELIER_ASSERT(x >= 0 && x < FWidth);
    return ScanLine(y)[x];
}

void TPngImage::SetPixelIndex(int x, int y, int Index)
{
    if (FColorType != COLOR_PALETTE) FailOperation(QStringLiteral("Only palette PNG images have colour indices."));
    ATELIER_ASSERT(x >= 0 && x < FWidth);
    // The index must fit the bit depth, even though each index takes a whole byte here.
    ATELIER_ASSERT(Index >= 0 && Index < (1 << FBitDepth));
    ScanLine(y)[x] = uint8_t(Index);
}

TColor TPngImage::Pixel(int x, int y) const
{
    ATELIER_ASSERT(x >= 0 && x < FWidth);
    const uint8_t* p = ScanLine(y) + qsizetype(x) * SamplesPerPixel();
    switch (FColorType) {
    // An index past the palette shows black, as ScanLineToArgb shows it.
    case COLOR_PALETTE: return size_t(p[0]) < FPalette.size() ? FPalette[p[0]] : clBlack;
    case COLOR_GRAYSCALE:
    case COLOR_GRAYSCALEALPHA: return RGBColor(p[0], p[0], p[0]);
    default: return RGBColor(p[0], p[1], p[2]);
    }
}

int TPngImage::PixelAlpha(int x, int y) const
{
    ATELIER_ASSERT(x >= 0 && x < FWidth);
    const uint8_t* p = ScanLine(y) + qsizetype(x) * SamplesPerPixel();
    switch (FColorType) {
    // Palette entries past the transparency table are opaque.
    case COLOR_PALETTE: return FHasTransparency && p[0] < FTransparency.size() ? uint8_t(FTransparency[p[0]]) : 255;
    case COLOR_GRAYSCALE: return FHasTransparency && p[0] == FTransparentSample[0] ? 0 : 255;
    case COLOR_RGB:
        return FHasTransparency && p[0] == FTransparentSample[0] && p[1] == FTransparentSample[1] && p[2] == FTransparentSample[2] ? 0 : 255;
    case COLOR_GRAYSCALEALPHA: return p[1];
    default: return p[3];
    }
}

// The top left part both sizes share is kept; new rows and columns are zero. Going from 4 x 3 RGB
// to 2 x 5, rows 0 to 2 keep their first 6 bytes and rows 3 and 4 are zero.
void TPngImage::SetSize(int Width, int Height)
{
    if (Width == FWidth && Height == FHeight) return;
    const int samples = SamplesPerPixel();
    CheckSize(Width, Height, samples);
    QByteArray resized(qsizetype(Width) * Height * samples, '\0');
    const qsizetype keptRow = qsizetype(std::min(Width, FWidth)) * samples;
    for (int y = 0; y < std::min(Height, FHeight); ++y)
        std::memcpy(resized.data() + qsizetype(y) * Width * samples, FSamples.constData() + qsizetype(y) * FWidth * samples,
                    size_t(keptRow));
    FSamples = resized;
    FWidth = Width;
    FHeight = Height;
    Touch();
}

void TPngImage::AssignImage(const QImage& Image, bool WithAlpha)
{
    const TPngColorType colorType = WithAlpha ? COLOR_RGBALPHA : COLOR_RGB;
    // Format_ARGB32 is unpremultiplied, so the samples get straight alpha; a null image gives a 0
    // x 0 blank.
    const QImage argb = Image.isNull() ? QImage() : ConvertedImage(Image, QImage::Format_ARGB32);
    CreateBlank(colorType, 8, argb.width(), argb.height());
    const int samples = SamplesPerPixel();
    for (int y = 0; y < FHeight; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* out = reinterpret_cast<uint8_t*>(FSamples.data()) + qsizetype(y) * FWidth * samples;
        for (int x = 0; x < FWidth; ++x, out += samples) {
            out[0] = uint8_t(qRed(in[x]));
            out[1] = uint8_t(qGreen(in[x]));
            out[2] = uint8_t(qBlue(in[x]));
            if (WithAlpha) out[3] = uint8_t(qAlpha(in[x]));
        }
    }
}

void TPngImage::ScanLineToArgb(int y, QRgb* Out) const
{
    const uint8_t* in = ScanLine(y);
    if (FColorType == COLOR_PALETTE) {
        // One lookup a pixel: every index's colour and alpha, as Pixel and PixelAlpha give them.
        QRgb table[256];
        for (int i = 0; i < 256; ++i) {
            const TColor c = size_t(i) < FPalette.size() ? FPalette[size_t(i)] : clBlack;
            const int alpha = FHasTransparency && i < FTransparency.size() ? uint8_t(FTransparency[i]) : 255;
            table[i] = qRgba(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
        }
        for (int x = 0; x < FWidth; ++x) Out[x] = table[in[x]];
        return;
    }
    // The colour types as Pixel and PixelAlpha read them, a row at a time.
    const uint16_t* key = FTransparentSample;
    switch (FColorType) {
    case COLOR_GRAYSCALE:
        for (int x = 0; x < FWidth; ++x) Out[x] = qRgba(in[x], in[x], in[x], FHasTransparency && in[x] == key[0] ? 0 : 255);
        break;
    case COLOR_GRAYSCALEALPHA:
        for (int x = 0; x < FWidth; ++x, in += 2) Out[x] = qRgba(in[0], in[0], in[0], in[1]);
        break;
    case COLOR_RGB:
        for (int x = 0; x < FWidth; ++x, in += 3)
            Out[x] = qRgba(in[0], in[1], in[2],
                           FHasTransparency && in[0] == key[0] && in[1] == key[1] && in[2] == key[2] ? 0 : 255);
        break;
    default:
        for (int x = 0; x < FWidth; ++x, in += 4) Out[x] = qRgba(in[0], in[1], in[2], in[3]);
        break;
    }
}

bool TPngImage::SetArgbRows(int Top, int Count, const std::function<const QRgb*(int y)>& Row)
{
    // Refused when the rows fall outside the image; the sum is taken in 64 bits so Top + Count
    // cannot wrap.
    if (Top < 0 || Count < 0 || Top + int64_t(Count) > FHeight) return false;
    // A grey or RGB image with a transparent colour is refused as a whole.
    if (FHasTransparency && FColorType != COLOR_PALETTE) return false;
    const int samples = SamplesPerPixel();
    const qsizetype rowBytes = qsizetype(FWidth) * samples;
    // Made apart first: a pixel that does not fit leaves the image as it was.
    QByteArray made(rowBytes * Count, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(made.data());
    // A palette image takes colours it lacks as new entries while it has room for them; the bit depth grows
    // with the palette only when the palette no longer fits it.
    TColorArray palette;
    QByteArray transparency;
    int entries = 0;
    if (FColorType == COLOR_PALETTE) {
        // Every entry as it shows; a fully transparent pixel is any entry of alpha 0 (the editor clears them).
        entries = std::min<int>(int(FPalette.size()), 1 << FBitDepth);
        const int room = int(FPalette.size()) <= entries ? 256 : entries;
        QRgb table[256];
        std::unordered_map<QRgb, uint8_t> index;
        // Walking down makes the lowest index win for duplicate colours; every entry of alpha 0 is
        // filed under key 0, like every clear pixel.
        for (int i = entries - 1; i >= 0; --i) {
            const TColor c = FPalette[size_t(i)];
            const int alpha = FHasTransparency && i < FTransparency.size() ? uint8_t(FTransparency[i]) : 255;
            table[i] = qRgba(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
            index[alpha == 0 ? 0u : table[i]] = uint8_t(i);
        }
        const int read = entries;
        for (int y = 0; y < Count; ++y) {
            const QRgb* in = Row(Top + y);
            // Read only: an image left as it was keeps the bytes it was read from.
            const uint8_t* old = std::as_const(*this).ScanLine(Top + y);
            // Runs of one colour are common: the last lookup is tried first.
            QRgb lastKey = 0;
            int lastIndex = -1;
            for (int x = 0; x < FWidth; ++x, ++out) {
                // Any pixel of alpha 0 matches any clear entry, whatever its colour bits.
                const QRgb key = qAlpha(in[x]) == 0 ? 0u : in[x];
                // A pixel whose old index already shows the same colour keeps that index, so
                // duplicates keep the index they had and unchanged rows keep their bytes.
                if (old[x] < read && (table[old[x]] == key || (key == 0 && qAlpha(table[old[x]]) == 0))) {
                    *out = old[x];
                    continue;
                }
                if (lastIndex < 0 || key != lastKey) {
                    const auto found = index.find(key);
                    if (found != index.end()) {
                        lastIndex = found->second;
                    } else {
                        // A colour with no room leaves the image as it was: nothing has been
                        // written to the image yet.
                        if (entries == room) return false;
                        table[entries] = key;
                        lastIndex = entries;
                        index.emplace(key, uint8_t(entries++));
                    }
                    lastKey = key;
                }
                *out = uint8_t(lastIndex);
            }
        }
        if (entries > read) {
            palette = FPalette;
            transparency = FTransparency;
            for (int i = read; i < entries; ++i) {
                palette.push_back(RGBColor(qRed(table[i]), qGreen(table[i]), qBlue(table[i])));
                const auto alpha = char(qAlpha(table[i]));
                // Entries past the transparency table are opaque: it grows only for one that is not.
                if (i < transparency.size())
                    transparency[i] = alpha;
                else if (uint8_t(alpha) != 255)
                    transparency.append(QByteArray(i - transparency.size(), char(255))).append(alpha);
            }
        }
    } else {
        for (int y = 0; y < Count; ++y) {
            const QRgb* in = Row(Top + y);
            for (int x = 0; x < FWidth; ++x) {
                const QRgb p = in[x];
                const bool grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
                switch (FColorType) {
                case COLOR_GRAYSCALE:
                    if (!grey || qAlpha(p) != 255) return false;
                    *out++ = uint8_t(qRed(p));
                    break;
                case COLOR_GRAYSCALEALPHA:
                    if (!grey) return false;
                    *out++ = uint8_t(qRed(p));
                    *out++ = uint8_t(qAlpha(p));
                    break;
                case COLOR_RGB:
                    if (qAlpha(p) != 255) return false;
                    *out++ = uint8_t(qRed(p));
                    *out++ = uint8_t(qGreen(p));
                    *out++ = uint8_t(qBlue(p));
                    break;
                default:
                    *out++ = uint8_t(qRed(p));
                    *out++ = uint8_t(qGreen(p));
                    *out++ = uint8_t(qBlue(p));
                    *out++ = uint8_t(qAlpha(p));
                    break;
                }
            }
        }
    }
    if (FColorType == COLOR_PALETTE && entries > int(FPalette.size())) {
        while (entries > 1 << FBitDepth) FBitDepth *= 2;
        FPalette = std::move(palette);
        // A table is set only when some entry is not opaque or the image already had one.
        if (!transparency.isEmpty() || FHasTransparency) {
            FTransparency = transparency;
            FHasTransparency = true;
        }
        Touch();
    }
    // Count 0 writes nothing; it also keeps ScanLine from being asked for row FHeight when Top
    // equals it.
    if (Count > 0) std::memcpy(ScanLine(Top), made.constData(), size_t(made.size()));
    return true;
}

bool TPngImage::TakeLookOf(const QByteArray& Png)
{
    const auto u32 = [&Png](qsizetype At) { return qFromBigEndian<uint32_t>(Png.constData() + At); };
    // Adopts Png as this image's saved form only when its IHDR has the same sides and colour type.
    // The bytes are 8 of signature, then length, type, 13 of IHDR and a CRC, 33 in all: width at
    // 16, height at 20, depth at 24, type at 25.
    if (Png.size() < 33 || std::memcmp(Png.constData(), PngSignature, 8) != 0 || Png.mid(12, 4) != "IHDR" ||
        u32(16) != uint32_t(FWidth) || u32(20) != uint32_t(FHeight) || uint8_t(Png[25]) != FColorType)
        return false;
    if (FColorType != COLOR_PALETTE) {
        FSource = Png;
        return true;
    }
    const int depth = uint8_t(Png[24]);
    TColorArray palette;
    QByteArray transparency;
    bool hasTransparency = false;
    // Only chunks before the image data are walked; a length running past the data ends the walk.
    for (qsizetype at = 8; at + 12 <= Png.size();) {
        const qsizetype length = u32(at);
        const QByteArray type = Png.mid(at + 4, 4);
        if (type == "IDAT" || type == "IEND" || length > Png.size() - at - 12) break;
        if (type == "PLTE")
            for (qsizetype i = 0; i + 3 <= length; i += 3)
                palette.push_back(RGBColor(uint8_t(Png[at + 8 + i]), uint8_t(Png[at + 9 + i]), uint8_t(Png[at + 10 + i])));
        if (type == "tRNS") {
            transparency = Png.mid(at + 8, length);
            hasTransparency = true;
        }
        at += 12 + length;
    }
    // The file's palette must be a prefix of this one, of 1 to 2^depth colours, at a PNG palette
    // depth.
    if ((depth != 1 && depth != 2 && depth != 4 && depth != 8) || palette.empty() || palette.size() > FPalette.size() ||
        palette.size() > (size_t(1) << depth) || !std::equal(palette.begin(), palette.end(), FPalette.begin()))
        return false;
    // Pixels given back in a colour two entries show hold the entry the rows chose, not always the one read.
    for (size_t i = 0; i < palette.size(); ++i)
        for (size_t j = i + 1; j < palette.size(); ++j)
            if (palette[i] == palette[j] &&
                (hasTransparency && qsizetype(i) < transparency.size() ? uint8_t(transparency[i]) : 255) ==
                    (hasTransparency && qsizetype(j) < transparency.size() ? uint8_t(transparency[j]) : 255))
                return false;
    // Indices past the palette read (entries appended since) are not allowed: one pass over the samples.
    const int count = int(palette.size());
    // With fewer entries than FPalette, every sample must index the shorter palette.
    if (count < int(FPalette.size())) {
        const auto* samples = reinterpret_cast<const uint8_t*>(FSamples.constData());
        for (qsizetype i = 0; i < FSamples.size(); ++i)
            if (samples[i] >= count) return false;
    }
    // Only the palette, table and depth change; the samples stay as they are.
    FPalette = std::move(palette);
    FTransparency = std::move(transparency);
    FHasTransparency = hasTransparency;
    FBitDepth = depth;
    FSource = Png;
    return true;
}

QImage TPngImage::ToQImage() const
{
    if (Empty()) return {};
    // Rows come from ScanLineToArgb, so the picture shows as Pixel and PixelAlpha read it.
    QImage image = NewImage(FWidth, FHeight, QImage::Format_ARGB32);
    for (int y = 0; y < FHeight; ++y) ScanLineToArgb(y, reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

void TPngImage::ConvertToTrueColor(bool WithAlpha)
{
    // Without alpha, transparent entries and a transparent colour show opaque.
    const int samples = WithAlpha ? 4 : 3;
    QByteArray converted(qsizetype(FWidth) * FHeight * samples, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(converted.data());
    std::vector<QRgb> row(static_cast<size_t>(FWidth));
    for (int y = 0; y < FHeight; ++y) {
        ScanLineToArgb(y, row.data());
        for (const QRgb p : row) {
            *out++ = uint8_t(qRed(p));
            *out++ = uint8_t(qGreen(p));
            *out++ = uint8_t(qBlue(p));
            if (WithAlpha) *out++ = uint8_t(qAlpha(p));
        }
    }
    FSamples = converted;
    FColorType = WithAlpha ? COLOR_RGBALPHA : COLOR_RGB;
    FBitDepth = 8;
    FPalette.clear();
    FTransparency.clear();
    FHasTransparency = false;
    std::fill(std::begin(FTransparentSample), std::end(FTransparentSample), uint16_t(0));
    Touch();
}

void TPngImage::ConvertToRGBA()
{
    if (FColorType == COLOR_RGBALPHA) return;
    QByteArray rgba(qsizetype(FWidth) * FHeight * 4, '\0');
    auto* out = reinterpret_cast<uint8_t*>(rgba.data());
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x, out += 4) {
            // Each pixel through Pixel and PixelAlpha, so palette, grey and transparency all end
            // up in the alpha sample.
            const TColor c = Pixel(x, y);
            out[0] = uint8_t(GetRValue(c));
            out[1] = uint8_t(GetGValue(c));
            out[2] = uint8_t(GetBValue(c));
            out[3] = uint8_t(PixelAlpha(x, y));
        }
    FSamples = rgba;
    FColorType = COLOR_RGBALPHA;
    FBitDepth = 8;
    FPalette.clear();
    FTransparency.clear();
    FHasTransparency = false;
    std::fill(std::begin(FTransparentSample), std::end(FTransparentSample), uint16_t(0));
    Touch();
}

// --- Reading at the size shown ---------------------------------------------------------------------------

bool PngHeaderSides(const QByteArray& Bytes, int64_t& Width, int64_t& Height)
{
    const TBinaryReader reader(Bytes);
    // 24 bytes: signature, IHDR length and type at 12, width at 16, height at 20, each big-endian.
    if (!reader.Has(0, 24) || std::memcmp(Bytes.constData(), PngSignature, 8) != 0 || Bytes.mid(12, 4) != "IHDR")
        return false;
    Width = qFromBigEndian<uint32_t>(Bytes.constData() + 16);
    Height = qFromBigEndian<uint32_t>(Bytes.constData() + 20);
    return true;
}

int PngHeaderBitDepth(const QByteArray& Bytes)
{
    int64_t width = 0, height = 0;
    // 0 for data that is not a PNG or ends before the depth byte at 24.
    if (!PngHeaderSides(Bytes, width, height) || Bytes.size() < 26) return 0;
    return uint8_t(Bytes[24]);
}

// Bytes opened for reading their rows as stored (interlacing undone by libpng): the raw header and the
// passes, a row layout this reader takes checked. Context and Guard live as long as the reading.
static void OpenStoredRows(const QByteArray& Bytes, TPngCallContext& Context, TPngReadGuard& Guard, TPngHeader& Header, int& Passes)
{
    Context.Data = reinterpret_cast<const uint8_t*>(Bytes.constData());
    Context.Size = size_t(Bytes.size());
    if (Bytes.size() < 8 || std::memcmp(Bytes.constData(), PngSignature, 8) != 0)
        FailPng(QStringLiteral("The data is not a PNG image (no PNG signature)."));
    Guard.Open(Context);
    Passes = 1;
    if (!ReadPngHeaderRaw(Guard.Png, Guard.Info, &Header, &Passes))
        FailPng(QStringLiteral("The PNG image is not valid: %1.").arg(QString::fromLatin1(Context.Message)));
    // Only layouts of width times samples times depth bits, rounded up to bytes, are read; zero
    // sides are refused too.
    if (Header.Width == 0 || Header.Height == 0 ||
        Header.RowBytes != size_t((int64_t(Header.Width) * SamplesOf(TPngColorType(Header.ColorType)) * Header.BitDepth + 7) / 8))
        FailPng(QStringLiteral("The PNG image has an unsupported pixel layout."));
}

QByteArray PngStoredSamples(const QByteArray& Bytes)
{
    TPngCallContext context;
    TPngReadGuard guard;
    TPngHeader header;
    int passes = 1;
    OpenStoredRows(Bytes, context, guard, header, passes);
    // Every row is held at once: bounded as a whole reading's samples are.
    if (int64_t(header.RowBytes) * header.Height > MaxSampleBytes)
        FailPng(QStringLiteral("The PNG image is too large (%1 x %2 pixels).").arg(header.Width).arg(header.Height));
    // The header's look first: samples of another colour type, depth or transparent colour are another picture.
    QByteArray samples;
    const auto put = [&samples](uint32_t Value) { samples.append(reinterpret_cast<const char*>(&Value), sizeof Value); };
    // Header values go in as 32-bit words in the machine's byte order, then palette and table,
    // then the stored rows; two files with equal results share their header look and every stored
    // sample.
    put(header.Width);
    put(header.Height);
    put(uint32_t(header.BitDepth));
    put(uint32_t(header.ColorType));
    put(header.HasTransparency ? 1u : 0u);
    for (const uint16_t value : {header.TransparentColor.red, header.TransparentColor.green, header.TransparentColor.blue,
                                 header.TransparentColor.gray})
        put(value);
    samples.append(reinterpret_cast<const char*>(header.Palette), qsizetype(header.PaletteCount) * qsizetype(sizeof(png_color)));
    samples.append(reinterpret_cast<const char*>(header.Transparency), header.TransparencyCount);
    const qsizetype start = samples.size();
    // The rows are laid out after the header part, each RowBytes long.
    samples.resize(start + qsizetype(header.RowBytes) * qsizetype(header.Height));
    std::vector<png_bytep> rows(header.Height);
    for (png_uint_32 y = 0; y < header.Height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(samples.data() + start + qsizetype(y) * qsizetype(header.RowBytes));
    bool cancelled = false;
    if (!ReadPngRowsEach(guard.Png, passes, header.Height, rows.data(), nullptr, nullptr, &cancelled))
        FailPng(QStringLiteral("The PNG image is not valid: %1.").arg(QString::fromLatin1(context.Message)));
    return samples;
}

QSize ShownWithin(const QSize& Full, QSize Bound)
{
    // A picture that fits is kept as it is. Otherwise it is scaled to fit with its proportions, at
    // least 1 x 1: 4000 x 1000 within 800 x 800 gives 800 x 200.
    if (Full.width() <= Bound.width() && Full.height() <= Bound.height()) return Full;
    return Full.scaled(Bound.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool ReadPngShownRows(const QByteArray& Bytes, QSize Bound, const std::function<void(int Y, const QRgb* Row)>& Row,
                      const std::atomic<bool>* Cancel, std::atomic<int>* Permille)
{
    TPngCallContext context;
    const auto failLibpng = [&]() {
        FailPng(QStringLiteral("The PNG image is not valid: %1.").arg(QString::fromLatin1(context.Message)));
    };
    TPngReadGuard guard;
    TPngHeader header;
    int passes = 1;
    OpenStoredRows(Bytes, context, guard, header, passes);
    const int channels = SamplesOf(TPngColorType(header.ColorType));
    const int depth = header.BitDepth;
    // As for a whole reading: the rows held for the picture shown grow with its sides.
    if (int64_t(header.Width) * header.Height > MaxSampleBytes)
        FailPng(QStringLiteral("The PNG image is too large (%1 x %2 pixels).").arg(header.Width).arg(header.Height));

    const QSize full(int(header.Width), int(header.Height));
    const QSize shown = ShownWithin(full, Bound);
    // The source row and column at the middle of each pixel shown: never enlarged, so each shown row has
    // a source row of its own, in order.
    const auto source = [](int Shown, int Full, int At) { return int((int64_t(At) * 2 + 1) * Full / (int64_t(Shown) * 2)); };
    std::vector<int> columns(size_t(shown.width()));
    for (int x = 0; x < shown.width(); ++x) columns[size_t(x)] = source(shown.width(), full.width(), x);
    std::vector<int> rowOf(size_t(shown.height()));
    for (int y = 0; y < shown.height(); ++y) rowOf[size_t(y)] = source(shown.height(), full.height(), y);

    const auto sample = [depth](const uint8_t* In, int64_t Index) -> uint32_t {
        if (depth == 8) return In[Index];
        // 16-bit samples are big-endian, two bytes each.
        if (depth == 16) return uint32_t(In[Index * 2]) << 8 | In[Index * 2 + 1];
        const int64_t bit = Index * depth;
        // Packed samples start at the high bits: at 2 bits, index 5 is bit 10, in byte 1, shifted
        // right 4 and masked with 3.
        return (In[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
    };
    // A sample at 8 bits: the high byte of 16, grey below 8 widened as libpng widens it.
    const auto eight = [depth](uint32_t Value) -> uint32_t {
        // Below 8 bits the value is scaled to 255: 4-bit 9 gives 9 x 255 / 15 = 153.
        return depth == 16 ? Value >> 8 : depth < 8 ? Value * 255 / ((1u << depth) - 1) : Value;
    };
    // The transparent colour is matched at 8 bits, as the picture's own decoding (16 bits cut to their high
    // byte) matches it: the view and the editor show the same pixels clear.
    const png_color_16& key = header.TransparentColor;
    // At 16 bits only the high bytes are compared, so two 16-bit colours with the same high bytes
    // both show clear.
    const auto keyed = [&](uint32_t Value, uint16_t Key) { return depth == 16 ? (Value >> 8) == uint32_t(Key >> 8) : Value == Key; };
    std::vector<QRgb> out(size_t(shown.width()));
    const auto convert = [&](const uint8_t* In) {
        for (int x = 0; x < shown.width(); ++x) {
            const int64_t at = int64_t(columns[size_t(x)]) * channels;
            QRgb pixel = 0;
            switch (header.ColorType) {
            case PNG_COLOR_TYPE_PALETTE: {
                const uint32_t index = sample(In, at);
                // An index past the palette is black; past the transparency table, opaque.
                const png_color c = index < uint32_t(header.PaletteCount) ? header.Palette[index] : png_color{0, 0, 0};
                const int alpha = index < uint32_t(header.TransparencyCount) ? header.Transparency[index] : 255;
                pixel = qRgba(c.red, c.green, c.blue, alpha);
                break;
            }
            case PNG_COLOR_TYPE_GRAY: {
                const uint32_t v = sample(In, at), g = eight(v);
                pixel = qRgba(int(g), int(g), int(g), header.HasTransparency && keyed(v, key.gray) ? 0 : 255);
                break;
            }
            case PNG_COLOR_TYPE_RGB: {
                const uint32_t r = sample(In, at), g = sample(In, at + 1), b = sample(In, at + 2);
                const bool clear = header.HasTransparency && keyed(r, key.red) && keyed(g, key.green) && keyed(b, key.blue);
                pixel = qRgba(int(eight(r)), int(eight(g)), int(eight(b)), clear ? 0 : 255);
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA: {
                const int g = int(eight(sample(In, at)));
                pixel = qRgba(g, g, g, int(eight(sample(In, at + 1))));
                break;
            }
            default:
                pixel = qRgba(int(eight(sample(In, at))), int(eight(sample(In, at + 1))), int(eight(sample(In, at + 2))),
                              int(eight(sample(In, at + 3))));
            }
            out[size_t(x)] = pixel;
        }
    };

    const size_t rowBytes = header.RowBytes;
    std::vector<uint8_t> scratch(rowBytes);
    bool cancelled = false;
    // Without interlacing each source row is read once, in order.
    if (passes == 1) {
        // Each shown row is converted as it is inflated: one row of samples is held, whatever the size.
        std::vector<png_bytep> none(1, nullptr);
        size_t next = 0;
        for (png_uint_32 y = 0; y < header.Height; ++y) {
            if ((y & 63) == 0) {
                if (Cancel && Cancel->load(std::memory_order_relaxed)) return false;
                // Progress and Cancel are looked at every 64 rows; the progress is in thousandths
                // of the rows read.
                if (Permille) Permille->store(int(int64_t(y) * 1000 / header.Height), std::memory_order_relaxed);
            }
            // One row into scratch: a null row pointer sends png_read_row to Scratch, and the jump
            // is set per row.
            if (!ReadPngRowsEach(guard.Png, 1, 1, none.data(), scratch.data(), nullptr, &cancelled)) failLibpng();
            // rowOf rises and the picture is never enlarged, so at most one shown row falls on
            // each source row.
            if (next < rowOf.size() && rowOf[next] == int(y)) {
                convert(scratch.data());
                Row(int(next), out.data());
                ++next;
            }
        }
        if (Permille) Permille->store(1000, std::memory_order_relaxed);
        return true;
    }
    // Interlaced: the passes combine in the rows shown, which are held until the last pass is through.
    std::vector<uint8_t> kept(rowBytes * size_t(shown.height()));
    std::vector<png_bytep> rows(header.Height, nullptr);
    for (int y = 0; y < shown.height(); ++y) rows[size_t(rowOf[size_t(y)])] = kept.data() + rowBytes * size_t(y);
    if (!ReadPngRowsEach(guard.Png, passes, header.Height, rows.data(), scratch.data(), Cancel, &cancelled)) {
        // A cancel returns false; a libpng error throws.
        if (cancelled) return false;
        failLibpng();
    }
    for (int y = 0; y < shown.height(); ++y) {
        convert(rows[size_t(rowOf[size_t(y)])]);
        Row(y, out.data());
    }
    if (Permille) Permille->store(1000, std::memory_order_relaxed);
    return true;
}

QImage ReadPngScaled(const QByteArray& Bytes, QSize Bound, const std::atomic<bool>* Cancel)
{
    QImage image;
    // The image is made when the first row arrives, at the size ShownWithin gives for the header's
    // sides, so a reading that fails before any row leaves no image.
    const bool read = ReadPngShownRows(
        Bytes, Bound,
        [&image, &Bytes, Bound](int Y, const QRgb* Row) {
            if (image.isNull()) {
                int64_t width = 0, height = 0;
                PngHeaderSides(Bytes, width, height);
                image = NewImage(ShownWithin(QSize(int(width), int(height)), Bound), QImage::Format_ARGB32);
            }
            std::memcpy(image.scanLine(Y), Row, size_t(image.width()) * sizeof(QRgb));
        },
        Cancel);
    // A cancelled reading gives a null image rather than a part-filled one.
    return read ? image : QImage();
}
