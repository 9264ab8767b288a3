/*
 * Reads, edits and writes GIF images, and plays them as animations. TGIFImage::Read walks the
 * file's blocks with a bounds-checked reader and makes one TGIFFrame per image descriptor; each
 * frame takes the extensions read since the previous image and keeps only the file's bytes and the
 * offset of its LZW data. The first access to its pixels decodes them with the local LZW decoder
 * (DecodeRows over TCodeReader). A preview can instead be sampled from the data as it decodes,
 * without building the full frame. Saving goes through giflib's encoder. TGIFRenderer draws the
 * frames in order on one canvas and applies each frame's disposal before the next.
 */
#include "GifImage.h"

#include "BinaryReader.h"
#include "Bitmap.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstring>
#include <gif_lib.h>

namespace {

// Application identifiers of the loop extension. Either one is read as a TGIFLoopExtension, but a
// loop is always written back under NetscapeID.
const QByteArray NetscapeID("NETSCAPE2.0");
const QByteArray AnimExtsID("ANIMEXTS1.0");

// Turns a giflib error code into EGIFError. When giflib has no text for the code, the message
// gives the number instead.
[[noreturn]] void FailCode(int Code)
{
    const char* text = GifErrorString(Code);
    throw EGIFError(QStringLiteral("GIF image is not valid: %1")
                        .arg(text ? QString::fromLatin1(text) : QStringLiteral("error %1").arg(Code)));
}

// giflib's output callback. It appends to the QByteArray given to EGifOpen as user data, and
// returns Length so that giflib treats every byte as written.
int WriteData(GifFileType* Gif, const GifByteType* Buffer, int Length)
{
    static_cast<QByteArray*>(Gif->UserData)->append(reinterpret_cast<const char*>(Buffer), Length);
    return Length;
}

// giflib takes power-of-two maps only: padded with black. Count is at least MinCount.
ColorMapObject* MakeMap(const TColorArray& Colors, int MinCount = 0)
{
    // Example: 5 colours and MinCount 0 give size 8, with entries 5 to 7 black. MinCount 7 with 3
    // colours also gives 8. The loop starts at 2, so a single colour still makes a map of 2.
    const int wanted = std::max<int>(int(Colors.size()), MinCount);
    // Nothing to hold and no minimum: the caller passes nullptr to giflib as "no map".
    if (wanted == 0) return nullptr;
    int size = 2;
    while (size < wanted) size *= 2;
    std::vector<GifColorType> colors(size_t(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < Colors.size(); ++i)
        colors[i] = GifColorType{GifByteType(GetRValue(Colors[i])), GifByteType(GetGValue(Colors[i])),
                                 GifByteType(GetBValue(Colors[i]))};
    return GifMakeMapObject(size, colors.data());
}

// Owns a map made by MakeMap and frees it when the scope ends, including when an exception leaves
// it. Copying is deleted so the map is freed only once.
struct TMapHolder {
    ColorMapObject* Map;
    explicit TMapHolder(ColorMapObject* AMap) : Map(AMap) {}
    ~TMapHolder() { GifFreeMapObject(Map); }
    TMapHolder(const TMapHolder&) = delete;
    TMapHolder& operator=(const TMapHolder&) = delete;
};

// A graphic control extension from the 4 bytes of its block.
std::unique_ptr<TGIFExtension> MakeControl(const uint8_t* Block)
{
    // The first byte packs the disposal in bits 2 to 4, user input in bit 1 and transparency in
    // bit 0. Example: 0x09 gives disposal 2 with transparency set. Disposal values 4 to 7 become
    // dmNone. The delay is little-endian in bytes 1 and 2.
    auto gce = std::make_unique<TGIFGraphicControlExtension>();
    const int disposal = (Block[0] >> 2) & 7;
    gce->Disposal = disposal <= 3 ? TDisposalMethod(disposal) : dmNone;
    gce->UserInput = (Block[0] & 2) != 0;
    gce->Transparent = (Block[0] & 1) != 0;
    gce->Delay = uint16_t(Block[1] | (Block[2] << 8));
    gce->TransparentColorIndex = Block[3];
    return gce;
}

// A graphic control block shorter than 4 bytes is not parsed; it falls through and is kept as an
// unknown extension. Any extension not recognised here keeps its function code and raw blocks, so
// PutExtension writes it back as it was read.
std::unique_ptr<TGIFExtension> MakeExtension(int Function, std::vector<QByteArray> Blocks)
{
    if (Function == GRAPHICS_EXT_FUNC_CODE && !Blocks.empty() && Blocks[0].size() >= 4)
        return MakeControl(reinterpret_cast<const uint8_t*>(Blocks[0].constData()));
    if (Function == COMMENT_EXT_FUNC_CODE) {
        QByteArray text;
        for (const QByteArray& block : Blocks) text += block;
        auto comment = std::make_unique<TGIFCommentExtension>();
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        // Comment text is decoded as Latin-1 and split at any line break. PutExtension joins the
        // lines with CRLF, so CR-only or LF-only comments come back with CRLF.
        comment->Text = QString::fromLatin1(text).split(lineBreak);
        return comment;
    }
    // A loop extension needs the identifier in the first block and a second block of sub-id 1
    // followed by a 16-bit little-endian count.
    if (Function == APPLICATION_EXT_FUNC_CODE && Blocks.size() >= 2 &&
        (Blocks[0] == NetscapeID || Blocks[0] == AnimExtsID) && Blocks[1].size() >= 3 && Blocks[1][0] == 1) {
        auto loop = std::make_unique<TGIFLoopExtension>();
        loop->LoopCount = uint16_t(uint8_t(Blocks[1][1]) | (uint8_t(Blocks[1][2]) << 8));
        return loop;
    }
    auto unknown = std::make_unique<TGIFUnknownExtension>();
    unknown->Function = Function;
    unknown->Blocks = std::move(Blocks);
    return unknown;
}

void Check(int Result, GifFileType* Gif)
{
    if (Result == GIF_ERROR) FailCode(Gif->Error);
}

// The codec keeps a copy of a frame's local map until the next frame's description; a next frame
// without a map of its own would overwrite that copy's pointer without freeing it, so it goes first.
void PutImageDesc(GifFileType* Gif, int Left, int Top, int Width, int Height, bool Interlaced, const ColorMapObject* Map)
{
    if (!Map && Gif->Image.ColorMap) {
        GifFreeMapObject(Gif->Image.ColorMap);
        Gif->Image.ColorMap = nullptr;
    }
    Check(EGifPutImageDesc(Gif, Left, Top, Width, Height, Interlaced, Map), Gif);
}

// A sub-block's length is one byte, so each block is cut into pieces of at most 255 bytes.
// Example: 600 bytes become 255, 255 and 90. An empty block writes no sub-block, only the leader
// and trailer around the others.
void PutBlocks(GifFileType* Gif, int Function, const std::vector<QByteArray>& Blocks)
{
    Check(EGifPutExtensionLeader(Gif, Function), Gif);
    for (const QByteArray& block : Blocks)
        for (qsizetype at = 0; at < block.size(); at += 255) {
            const QByteArray part = block.mid(at, 255);
            Check(EGifPutExtensionBlock(Gif, int(part.size()), part.constData()), Gif);
        }
    Check(EGifPutExtensionTrailer(Gif), Gif);
}

// The inverse of MakeControl and MakeExtension for the four kinds of extension. An extension of
// any other class is written as nothing at all.
void PutExtension(GifFileType* Gif, const TGIFExtension& Extension)
{
    if (const auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(&Extension)) {
        QByteArray b(4, '\0');
        b[0] = char((int(gce->Disposal) << 2) | (gce->UserInput ? 2 : 0) | (gce->Transparent ? 1 : 0));
        b[1] = char(gce->Delay & 0xFF);
        b[2] = char(gce->Delay >> 8);
        b[3] = char(gce->TransparentColorIndex);
        PutBlocks(Gif, GRAPHICS_EXT_FUNC_CODE, {b});
    } else if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&Extension)) {
        PutBlocks(Gif, COMMENT_EXT_FUNC_CODE, {comment->Text.join(QStringLiteral("\r\n")).toLatin1()});
    } else if (const auto* loop = dynamic_cast<const TGIFLoopExtension*>(&Extension)) {
        QByteArray b(3, '\0');
        b[0] = 1;
        b[1] = char(loop->LoopCount & 0xFF);
        b[2] = char(loop->LoopCount >> 8);
        PutBlocks(Gif, APPLICATION_EXT_FUNC_CODE, {NetscapeID, b});
    } else if (const auto* unknown = dynamic_cast<const TGIFUnknownExtension*>(&Extension)) {
        PutBlocks(Gif, unknown->Function, unknown->Blocks);
    }
}

// Rows in the order an interlaced image stores them.
std::vector<int> RowOrder(int Height, bool Interlaced)
{
    // Interlaced images store rows in four passes: every eighth row from 0, every eighth from 4,
    // every fourth from 2, then every second from 1. Example: a height of 5 gives 0, 4, 2, 1, 3.
    // Each row appears exactly once.
    std::vector<int> rows;
    rows.reserve(size_t(Height));
    if (!Interlaced) {
        for (int y = 0; y < Height; ++y) rows.push_back(y);
        return rows;
    }
    static const int start[] = {0, 4, 2, 1};
    static const int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < Height; y += step[pass]) rows.push_back(y);
    return rows;
}

// An LZW code of w bits (w at most 12) stands for at most 2^w pixels, so one byte of image data gives at
// most 8 * 4096 / 12 pixels, rounded up.
constexpr int64_t MaxPixelsPerDataByte = 2731;

[[noreturn]] void Invalid(const QString& Why)
{
    throw EGIFError(QStringLiteral("GIF image is not valid: %1").arg(Why));
}

// Names the unexpected byte as two hex digits, with its offset.
[[noreturn]] void UnknownBlock(const QByteArray& Data, int64_t At)
{
    Invalid(QStringLiteral("unknown block 0x%1 at offset %2").arg(uint8_t(Data[qsizetype(At)]), 2, 16, QLatin1Char('0')).arg(At));
}

// "<What> of frame <Number>", built only for a message.
QByteArray OfFrame(const char* What, int Number)
{
    return QByteArray(What) + " of frame " + QByteArray::number(Number);
}

// Reads the blocks of a GIF's bytes in place through the checked reader: no codec state or allocation per
// frame, so that an image of many small frames costs its frames, not a decoder set up for each of them.
// A read past the end raises EBinaryReadError naming the structure and its offset.
class TGIFReader {
public:
    explicit TGIFReader(const QByteArray& Data) : FIn(Data) {}
    // Read and ReadHeaders read fields through this same reader, so they share one cursor with the
    // skipping methods below.
    TBinaryReader& In() { return FIn; }

    // Number: the frame whose local map it is (counted from 0, as the Frames pane shows them), -1 for the
    // global map.
    void ReadMap(int Flags, TGIFColorMap& Map, const char* What, int Number = -1)
    {
        // Cleared first, so a header without a table (bit 7 of Flags clear) leaves the map empty.
        Map.Clear();
        if (!(Flags & 0x80)) return;
        // The low three bits give 2 << n entries of 3 bytes each. Example: n = 2 is 8 entries, 24
        // bytes; the largest, n = 7, is 256 entries, 768 bytes.
        const int64_t bytes = int64_t(2 << (Flags & 7)) * 3;
        // The whole table is checked before anything is read, so a short file fails with the
        // frame's name. That name is built only when the check fails.
        if (!FIn.Has(FIn.Offset(), bytes)) FIn.Fail(FIn.Offset(), bytes, Number >= 0 ? OfFrame(What, Number).constData() : What);
        const auto* rgb = reinterpret_cast<const uint8_t*>(FIn.ReadSub(bytes, What).Data());
        for (int64_t i = 0; i < bytes; i += 3) Map.Add(RGBColor(rgb[i], rgb[i + 1], rgb[i + 2]));
    }
    // Past a colour table, its colours not taken.
    void SkipMap(int Flags, const char* What, int Number = -1)
    {
        if (!(Flags & 0x80)) return;
        const int64_t bytes = int64_t(2 << (Flags & 7)) * 3;
        if (!FIn.Has(FIn.Offset(), bytes)) FIn.Fail(FIn.Offset(), bytes, Number >= 0 ? OfFrame(What, Number).constData() : What);
        FIn.Skip(bytes);
    }
    // Past the sub-blocks from here to their terminator.
    void SkipBlocks(const char* What)
    {
        // Each sub-block is a length byte and that many bytes; a zero length is the terminator and
        // is consumed too.
        for (int length = FIn.ReadU8(What); length != 0; length = FIn.ReadU8(What)) {
            if (!FIn.Has(FIn.Offset(), length)) FIn.Fail(FIn.Offset(), length, What);
            FIn.Skip(length);
        }
    }
    // The payloads of the sub-blocks from here to their terminator.
    std::vector<QByteArray> Blocks(const char* What)
    {
        std::vector<QByteArray> blocks;
        // Each payload is kept as a separate block, in file order; the terminator is consumed and
        // not stored.
        for (int length = FIn.ReadU8(What); length != 0; length = FIn.ReadU8(What)) blocks.push_back(FIn.ReadBytes(length, What));
        return blocks;
    }
    // The extension whose label is next. A graphic control extension, one per frame of an animation, is
    // read in place.
    std::unique_ptr<TGIFExtension> Extension()
    {
        const int function = FIn.ReadU8("extension");
        const int64_t at = FIn.Offset();
        // The usual graphic control extension is a block of size 4 at at, with its terminator at
        // at + 5. TryU8 past the end gives no value, so a truncated one fails this test and the
        // general path below raises with the offset.
        if (function == GRAPHICS_EXT_FUNC_CODE && FIn.TryU8(at) == 4 && FIn.TryU8(at + 5) == 0) {
            // Skips the size byte, the 4 payload bytes and the terminator; the payload is then
            // read in place, starting at at + 1.
            FIn.Skip(6);
            return MakeControl(reinterpret_cast<const uint8_t*>(FIn.Data() + at + 1));
        }
        return MakeExtension(function, Blocks("extension data block"));
    }
    // Past the sub-blocks of frame Number's image data; their payload's length.
    int64_t SkipImageData(int Number)
    {
        // Example: sub-blocks of 255 and 10 bytes and then a terminator return 265 and leave the
        // cursor past the zero. The total becomes FDataBytes, which CheckClaim weighs against the
        // frame's size.
        int64_t total = 0;
        for (;;) {
            const int64_t at = FIn.Offset();
            const std::optional<uint8_t> length = FIn.TryU8(at);
            // The length byte and its payload are checked together, so a block cut short raises
            // naming the frame.
            if (!length || !FIn.Has(at + 1, *length)) FIn.Fail(at, length ? 1 + *length : 1, OfFrame("LZW data block", Number).constData());
            FIn.Skip(1 + *length);
            if (*length == 0) return total;
            total += *length;
        }
    }

private:
    TBinaryReader FIn;
};

// The LZW codes of one frame's sub-blocks, least significant bit first, read across the blocks.
class TCodeReader {
public:
    // In's cursor is on the first sub-block's length.
    TCodeReader(TBinaryReader In, int Number) : FIn(In), FNumber(Number) {}
    // The next code of Width bits; -1 when the blocks end first.
    int Next(int Width)
    {
        // Bits collect in FBuffer, the least significant first. With Width at most 12, at most 19
        // bits are ever pending, so 32 bits hold them.
        while (FBits < Width) {
            // FAt and FEnd both start null, so the first call reads the first sub-block's length.
            if (FAt == FEnd) {
                const int64_t at = FIn.Offset();
                const std::optional<uint8_t> length = FIn.TryU8(at);
                if (!length || !FIn.Has(at + 1, *length))
                    FIn.Fail(at, length ? 1 + *length : 1, OfFrame("LZW data block", FNumber).constData());
                // The terminator: the codes end here.
                if (*length == 0) return -1;
                FIn.Skip(1);
                // The payload is read in place in the data, and the cursor moves past it at once,
                // so the next length byte is where the cursor is.
                FAt = reinterpret_cast<const uint8_t*>(FIn.Data() + FIn.Offset());
                FEnd = FAt + *length;
                FIn.Skip(*length);
            }
            FBuffer |= uint32_t(*FAt++) << FBits;
            FBits += 8;
        }
        // Example: with 16 bits pending, a 9-bit code takes the low 9 and leaves 7.
        const int code = int(FBuffer & ((1u << Width) - 1));
        FBuffer >>= Width;
        FBits -= Width;
        return code;
    }
    // The file offset of the byte the last code ended in.
    int64_t Offset() const { return FIn.Base() + (FAt ? FAt - reinterpret_cast<const uint8_t*>(FIn.Data()) - 1 : FIn.Offset()); }

private:
    TBinaryReader FIn;
    int FNumber;
    // The unread rest of the current sub-block's payload, inside the data.
    const uint8_t* FAt = nullptr;
    const uint8_t* FEnd = nullptr;
    uint32_t FBuffer = 0;
    int FBits = 0;
};

// Frame Number's pixels (Width x Height) from the LZW data whose code size byte is at At in Data, handed
// to Row a row at a time in the order the file stores them (Row(index in that order, Width indices)). Data
// that ends before every pixel is filled, or a code the table does not hold yet, is refused.
template <class RowSink>
void DecodeRows(const QByteArray& Data, int64_t At, int Number, int Width, int Height, RowSink&& Row)
{
    TBinaryReader in(Data);
    const std::optional<uint8_t> size = in.TryU8(At);
    if (!size) in.Fail(At, 1, OfFrame("LZW data", Number).constData());
    in.Seek(At + 1);
    const int codeSize = *size;
    const auto fail = [&](int64_t Offset, const QString& Why) {
        Invalid(QStringLiteral("LZW data of frame %1 at offset %2: %3").arg(Number).arg(Offset).arg(Why));
    };
    // Codes are at most 12 bits wide and the first width is codeSize + 1, so 12 would start past
    // the table. Example: codeSize 8 gives clear 256, end 257, the first free code 258 and a width
    // of 9.
    if (codeSize >= 12) fail(At, QStringLiteral("code size %1").arg(codeSize));
    TCodeReader codes(in, Number);
    const int clear = 1 << codeSize, end = clear + 1;
    // Left uninitialised (16 KB a frame, which a file of many small frames would clear each time): only
    // the entries of codes the table holds are read, and each is written first.
    std::array<uint16_t, 4096> prefix;
    std::array<uint8_t, 4096> suffix;
    // Filled from the top down, so a code's string ends up in order from stack[top] to the end.
    // One spare entry beyond the table's 4096 holds the extra pixel of a code that is not yet in
    // the table.
    std::array<uint8_t, 4097> stack;
    // Literal codes stand for themselves; the walk below stops at codes up to clear, so they need
    // no prefix.
    for (int i = 0; i < clear && i < 4096; ++i) suffix[size_t(i)] = uint8_t(i);
    int width = codeSize + 1, next = clear + 2, old = -1;
    uint8_t first = 0;

    // One row buffer is reused for every row, so Row must copy what it keeps before it returns.
    QByteArray row(Width, Qt::Uninitialized);
    auto* line = reinterpret_cast<uint8_t*>(row.data());
    int filled = 0, rows = 0;
    // Spreads a code's string over rows: a string may end one row and start the next. Pixels past
    // the last row are dropped.
    const auto put = [&](const uint8_t* From, int Count) {
        while (Count > 0 && rows < Height) {
            const int n = std::min(Count, Width - filled);
            std::memcpy(line + filled, From, size_t(n));
            filled += n;
            From += n;
            Count -= n;
            if (filled == Width) {
                Row(rows++, line);
                filled = 0;
            }
        }
    };
    // Stops as soon as every row is filled; the codes after that, including the end code, are not
    // read.
    while (rows < Height) {
        const int code = codes.Next(width);
        if (code < 0 || code == end) fail(codes.Offset(), QStringLiteral("the data ends before the frame is filled"));
        if (code == clear) {
            width = codeSize + 1;
            next = clear + 2;
            old = -1;
            continue;
        }
        // After a clear, and at the start, the code must be a literal. It is output and adds no
        // table entry.
        if (old < 0) {
            if (code > clear) fail(codes.Offset(), QStringLiteral("code %1 before the table holds it").arg(code));
            first = uint8_t(code);
            put(&first, 1);
            old = code;
            continue;
        }
        int top = int(stack.size());
        int walk = code;
        // Only code == next is allowed here: its string is old's string plus old's first pixel.
        // That pixel goes at the bottom of the stack, and the walk continues from old.
        if (code >= next) {
            if (code > next) fail(codes.Offset(), QStringLiteral("code %1 before the table holds it").arg(code));
            stack[size_t(--top)] = first;
            walk = old;
        }
        while (walk > clear) {
            // Bounds the walk by the stack's room, so a prefix chain can never write below the
            // stack.
            if (top <= 1) fail(codes.Offset(), QStringLiteral("the table loops"));
            stack[size_t(--top)] = suffix[size_t(walk)];
            walk = prefix[size_t(walk)];
        }
        first = suffix[size_t(walk)];
        stack[size_t(--top)] = first;
        put(stack.data() + top, int(stack.size()) - top);
        // The new entry is old's string plus the first pixel of this string. When next reaches 1
        // << width the width grows (512 gives 10 bits). At 4096 the table is full and stays so
        // until a clear code.
        if (next < 4096) {
            prefix[size_t(next)] = uint16_t(old);
            suffix[size_t(next)] = first;
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
        old = code;
    }
}

// The whole frame, rows top-down. The buffer grows with what decodes, so data that ends early costs what
// it held, not what the frame claims.
QByteArray DecodePixels(const QByteArray& Data, int64_t At, int Number, int Width, int Height, bool Interlaced)
{
    QByteArray decoded;
    DecodeRows(Data, At, Number, Width, Height, [&](int, const uint8_t* Row) {
        decoded.append(reinterpret_cast<const char*>(Row), Width);
    });
    if (!Interlaced) return decoded;
    // The rows decoded are in file order. File row i goes to picture row order[i]. DecodeRows
    // raises unless every row was filled, so decoded holds exactly Height rows.
    QByteArray pixels(decoded.size(), Qt::Uninitialized);
    const std::vector<int> order = RowOrder(Height, true);
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(pixels.data() + qsizetype(order[i]) * Width, decoded.constData() + qsizetype(i) * Width,
                    size_t(Width));
    return pixels;
}

// Picture row (or column) Index of Count at Shown: the first and one past the last shown row that sample it.
std::pair<int, int> ShownRange(int Index, int Count, int Shown)
{
    // Shown row y samples picture row y * Count / Shown. Example: Index 1, Count 4, Shown 10 gives
    // {3, 5}, since rows 3 and 4 map to 1 and row 5 maps to 2. When shrinking, a row may get an
    // empty range: Index 1, Count 4, Shown 2 gives {1, 1}.
    int first = int((int64_t(Index) * Shown + Count - 1) / Count);
    int last = first;
    while (last < Shown && int64_t(last) * Count / Shown == Index) ++last;
    return {first, last};
}

// The frame sampled at Shown as it decodes: only the rows and columns shown are kept.
QByteArray DecodeSampled(const QByteArray& Data, int64_t At, int Number, int Width, int Height, bool Interlaced, QSize Shown)
{
    const int sw = Shown.width(), sh = Shown.height();
    QByteArray out(qsizetype(sw) * sh, '\0');
    std::vector<int> columns(static_cast<size_t>(sw));
    // Each shown column takes the picture column to its left: x * Width / sw.
    for (int x = 0; x < sw; ++x) columns[size_t(x)] = int(int64_t(x) * Width / sw);
    const std::vector<int> order = RowOrder(Height, Interlaced);
    // Rows come in file order, so order[Index] gives the picture row. Only sw * sh bytes are ever
    // held, not the whole frame.
    DecodeRows(Data, At, Number, Width, Height, [&](int Index, const uint8_t* Row) {
        const auto [first, last] = ShownRange(order[size_t(Index)], Height, sh);
        for (int y = first; y < last; ++y) {
            auto* to = reinterpret_cast<uint8_t*>(out.data()) + qsizetype(y) * sw;
            for (int x = 0; x < sw; ++x) to[x] = Row[columns[size_t(x)]];
        }
    });
    return out;
}

void CopyExtensions(const std::vector<std::unique_ptr<TGIFExtension>>& Source,
                    std::vector<std::unique_ptr<TGIFExtension>>& Dest)
{
    // Dest is emptied first. Each extension is cloned, so the two lists never share one.
    Dest.clear();
    for (const auto& extension : Source) Dest.push_back(extension->Clone());
}

} // namespace

// TGIFColorMap

TColor TGIFColorMap::Colors(int Index) const
{
    if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FColors[size_t(Index)];
}

void TGIFColorMap::SetColors(int Index, TColor Value)
{
    if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // Only the low 24 bits, the RGB, are kept; the same holds in Add.
    FColors[size_t(Index)] = TColor(Value.Value & 0xFFFFFF);
}

int TGIFColorMap::Add(TColor Value)
{
    // Past MaxColors the map refuses the colour and stays as it was.
    if (Count() >= MaxColors) throw EGIFError(QStringLiteral("Color table overflow"));
    FColors.push_back(TColor(Value.Value & 0xFFFFFF));
    return Count() - 1;
}

void TGIFColorMap::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FColors.erase(FColors.begin() + Index);
}

void TGIFColorMap::SetPalette(const TColorArray& Value)
{
    // The length is checked before clearing, so a palette that is too long leaves the map
    // untouched.
    if (Value.size() > size_t(MaxColors)) throw EGIFError(QStringLiteral("Color table overflow"));
    FColors.clear();
    for (const TColor c : Value) Add(c);
}

// TGIFFrame

TGIFFrame::TGIFFrame(TGIFImage* Image) : FImage(Image)
{
    // The image takes the frame into FFrames, which owns it from then on. That is why frames are
    // made with new, and why erasing a frame from FFrames destroys it.
    FImage->FFrames.emplace_back(this);
}

TGIFFrame::~TGIFFrame() = default;

void TGIFFrame::SetLeft(int Value)
{
    // Clamped to what the image descriptor's 16-bit field can store.
    FLeft = std::clamp(Value, 0, 0xFFFF);
    FCache = QImage();
}

void TGIFFrame::SetTop(int Value)
{
    FTop = std::clamp(Value, 0, 0xFFFF);
    FCache = QImage();
}

void TGIFFrame::SetSize(int AWidth, int AHeight)
{
    AWidth = std::clamp(AWidth, 0, 0xFFFF);
    AHeight = std::clamp(AHeight, 0, 0xFFFF);
    // An unchanged size returns before anything is decoded or dropped.
    if (AWidth == FWidth && AHeight == FHeight) return;
    // Nothing of the old pixels stays in an empty frame: they need no decoding.
    if (AWidth == 0 || AHeight == 0) {
        FSource.clear();
        FDataAt = -1;
    }
    // Lazy pixels are decoded first so that they can be copied. Example: 4x3 to 2x5 keeps the
    // first 2 bytes of rows 0 to 2, and rows 3 and 4 become zero.
    DecodePending();
    QByteArray pixels(qsizetype(AWidth) * AHeight, '\0');
    const int w = std::min(AWidth, FWidth), h = std::min(AHeight, FHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + qsizetype(y) * AWidth, FPixels.constData() + qsizetype(y) * FWidth, size_t(w));
    FPixels = std::move(pixels);
    FWidth = AWidth;
    FHeight = AHeight;
    FCache = QImage();
}

void TGIFFrame::SetPixels(const QByteArray& Value)
{
    // Value must hold exactly Width x Height indices.
    ATELIER_ASSERT(Value.size() == qsizetype(FWidth) * FHeight);
    FCache = QImage();
    // The lazy source is dropped so that a later decode cannot overwrite the pixels given here.
    FSource.clear();
    FDataAt = -1;
    FPixels = Value;
}

void TGIFFrame::CheckClaim() const
{
    // Refused before anything is allocated: a frame larger than its own LZW data can fill (the header is a
    // few bytes, the pixels are not), or than a frame can be shown.
    const int64_t pixels = int64_t(FWidth) * FHeight;
    // Example: 10 bytes of data allow at most 11 * 2731 = 30041 pixels, so a frame of 200x200
    // (40000) is refused. The +1 still allows a small frame with no data bytes.
    if (pixels > (FDataBytes + 1) * MaxPixelsPerDataByte)
        Invalid(QStringLiteral("frame of %1x%2 pixels in %3 bytes of image data (frame %4, image data at offset %5)")
                    .arg(FWidth)
                    .arg(FHeight)
                    .arg(FDataBytes)
                    .arg(FNumber)
                    .arg(FDataAt));
    if (pixels > TGIFRenderer::MaxPixels)
        throw EGIFError(QStringLiteral("GIF image is too large: frame of %1x%2 pixels (frame %3, image data at offset %4)")
                            .arg(FWidth)
                            .arg(FHeight)
                            .arg(FNumber)
                            .arg(FDataAt));
}

void TGIFFrame::DecodePending() const
{
    // FDataAt below 0 means nothing is waiting to decode: the frame was decoded, given pixels, or
    // is empty.
    if (FDataAt < 0) return;
    CheckClaim();
    FPixels = DecodePixels(FSource, FDataAt, FNumber, FWidth, FHeight, FInterlaced);
    // Keeps the decoded pixels for PixelsAsRead. Clearing FSource drops this frame's reference to
    // the file's bytes. If decoding raises, FDataAt stays set, so the next access tries again and
    // raises again.
    FAsRead = FPixels;
    FSource.clear();
    FDataAt = -1;
}

const QByteArray& TGIFFrame::Pixels() const
{
    DecodePending();
    return FPixels;
}

bool TGIFFrame::PixelsAsRead() const
{
    // A still-pending frame holds its pixels as read. Otherwise the QByteArrays either still share
    // data (a pointer test) or are compared byte by byte.
    return PixelsPending() || FPixels.constData() == FAsRead.constData() || FPixels == FAsRead;
}

QByteArray TGIFFrame::SampledPixels(QSize Size) const
{
    // Negative sizes count as 0, which returns an empty result.
    const int sw = std::max(Size.width(), 0), sh = std::max(Size.height(), 0);
    if (Empty() || sw == 0 || sh == 0) return QByteArray();
    // Pending frames are sampled while they decode, so a preview never allocates the whole frame.
    // The claim is checked first, as a full decode would check it.
    if (PixelsPending()) {
        CheckClaim();
        return DecodeSampled(FSource, FDataAt, FNumber, FWidth, FHeight, FInterlaced, QSize(sw, sh));
    }
    QByteArray out(qsizetype(sw) * sh, Qt::Uninitialized);
    std::vector<int> columns(static_cast<size_t>(sw));
    for (int x = 0; x < sw; ++x) columns[size_t(x)] = int(int64_t(x) * FWidth / sw);
    for (int y = 0; y < sh; ++y) {
        // Nearest neighbour: shown row y takes picture row y * FHeight / sh.
        const uint8_t* in = ScanLine(int(int64_t(y) * FHeight / sh));
        auto* to = reinterpret_cast<uint8_t*>(out.data()) + qsizetype(y) * sw;
        for (int x = 0; x < sw; ++x) to[x] = in[columns[size_t(x)]];
    }
    return out;
}

const uint8_t* TGIFFrame::ScanLine(int y) const
{
    DecodePending();
    return reinterpret_cast<const uint8_t*>(FPixels.constData()) + qsizetype(y) * FWidth;
}

uint8_t* TGIFFrame::ScanLine(int y)
{
    DecodePending();
    // The cached image is dropped because the caller may write through the pointer.
    FCache = QImage();
    return reinterpret_cast<uint8_t*>(FPixels.data()) + qsizetype(y) * FWidth;
}

const TGIFColorMap& TGIFFrame::ActiveColorMap() const
{
    // The local map when the frame has one, else the image's global map. The non-const form hands
    // out the global map itself for writing.
    return FColorMap.Empty() ? FImage->FGlobalColorMap : FColorMap;
}

TGIFColorMap& TGIFFrame::ActiveColorMap()
{
    return FColorMap.Empty() ? FImage->FGlobalColorMap : FColorMap;
}

TGIFGraphicControlExtension& TGIFFrame::GraphicControlExtension()
{
    // The reference points into FExtensions and stays valid while that extension stays in the
    // list.
    if (auto* gce = FindExtension<TGIFGraphicControlExtension>()) return *gce;
    // The graphic control extension precedes the image and any other of its extensions by habit.
    auto gce = std::make_unique<TGIFGraphicControlExtension>();
    auto* result = gce.get();
    FExtensions.insert(FExtensions.begin(), std::move(gce));
    return *result;
}

void TGIFFrame::RemoveExtension(const TGIFExtension* Extension)
{
    // Found by identity. A pointer the frame does not hold is ignored.
    const auto at = std::find_if(FExtensions.begin(), FExtensions.end(),
                                 [Extension](const auto& e) { return e.get() == Extension; });
    if (at != FExtensions.end()) FExtensions.erase(at);
}

bool TGIFFrame::Transparent() const
{
    const auto* gce = FindExtension<TGIFGraphicControlExtension>();
    return gce && gce->Transparent;
}

int TGIFFrame::TransparentColorIndex() const
{
    const auto* gce = FindExtension<TGIFGraphicControlExtension>();
    return gce ? gce->TransparentColorIndex : 0;
}

TColor TGIFFrame::TransparentColor() const
{
    const TGIFColorMap& map = ActiveColorMap();
    const int index = TransparentColorIndex();
    // An index beyond the active map gives black.
    return index < map.Count() ? map.Colors(index) : clBlack;
}

int TGIFFrame::Delay() const
{
    const auto* gce = FindExtension<TGIFGraphicControlExtension>();
    return gce ? gce->Delay : 0;
}

TDisposalMethod TGIFFrame::Disposal() const
{
    const auto* gce = FindExtension<TGIFGraphicControlExtension>();
    return gce ? gce->Disposal : dmNone;
}

void TGIFFrame::Assign(const TGraphic& Source)
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(&Source);
    // Indexed bitmaps keep their indices and palette as they are. SetPalette raises for a palette
    // of more than 256 colours.
    if (bitmap && (bitmap->PixelFormat() == pf1bit || bitmap->PixelFormat() == pf4bit ||
                   bitmap->PixelFormat() == pf8bit)) {
        // Sizing to 0 first drops the old pixels and any lazy data, so the new size starts with
        // zeroed pixels.
        SetSize(0, 0);
        SetSize(bitmap->Width(), bitmap->Height());
        FColorMap.SetPalette(bitmap->Palette());
        for (int y = 0; y < FHeight; ++y) {
            uint8_t* row = ScanLine(y);
            for (int x = 0; x < FWidth; ++x) row[x] = uint8_t(bitmap->PixelIndex(x, y));
        }
        FCache = QImage();
        return;
    }

    const QImage image = ConvertedImage(Source.ToQImage(), QImage::Format_ARGB32);
    // Exact colours when they fit, else Qt's reduction to 256 colours; the transparent pixels get an
    // index of their own after the colours.
    QHash<QRgb, int> colors;
    bool transparent = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha below 128 counts as transparent. The set stops growing at 257 colours, which
            // is enough to tell that the image holds more than 256.
            if (qAlpha(line[x]) < 128)
                transparent = true;
            else if (colors.size() <= 256)
                colors.insert(line[x] | 0xFF000000u, 0);
        }
    }
    // A transparent image keeps one index free for the transparent pixels.
    const int room = transparent ? 255 : 256;
    QImage indexed;
    if (colors.size() > room) {
        QImage opaque = ConvertedImage(image, QImage::Format_RGB32);
        indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        if (indexed.isNull()) throw EInvalidGraphicOperation(QStringLiteral("Out of memory for the GIF frame."));
    }
    SetSize(0, 0);
    SetSize(image.width(), image.height());
    FColorMap.Clear();
    if (indexed.isNull()) {
        TColorArray palette;
        for (auto it = colors.begin(); it != colors.end(); ++it) palette.push_back(QRgbToColor(it.key()));
        // Sorting by colour value makes the palette independent of the hash's order. Example: 3
        // opaque colours and some transparency give indices 0 to 2, and black is added at index 3
        // for the transparent pixels.
        std::sort(palette.begin(), palette.end(), [](TColor a, TColor b) { return a.Value < b.Value; });
        for (size_t i = 0; i < palette.size(); ++i) colors[ColorToQRgb(palette[i])] = int(i);
        FColorMap.SetPalette(palette);
    } else {
        TColorArray palette;
        for (const QRgb c : indexed.colorTable()) palette.push_back(QRgbToColor(c));
        // Qt's table may be longer than room; it is cut, and pixel indices are clamped to room - 1
        // below.
        if (int(palette.size()) > room) palette.resize(size_t(room));
        FColorMap.SetPalette(palette);
    }
    const int transparentIndex = FColorMap.Count();
    if (transparent) FColorMap.Add(clBlack);
    for (int y = 0; y < FHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* row = ScanLine(y);
        for (int x = 0; x < FWidth; ++x) {
            if (qAlpha(line[x]) < 128)
                row[x] = uint8_t(transparentIndex);
            else if (indexed.isNull())
                row[x] = uint8_t(colors.value(line[x] | 0xFF000000u));
            else
                row[x] = uint8_t(std::min(indexed.pixelIndex(x, y), transparentIndex - 1));
        }
    }
    // A transparent image gets a graphic control extension, a new one if needed, keyed to the
    // extra index. An opaque image only clears the flag of an extension it already has and adds
    // none.
    if (transparent) {
        TGIFGraphicControlExtension& gce = GraphicControlExtension();
        gce.Transparent = true;
        gce.TransparentColorIndex = uint8_t(transparentIndex);
    } else if (auto* gce = FindExtension<TGIFGraphicControlExtension>()) {
        gce->Transparent = false;
    }
    FCache = QImage();
}

TBitmap TGIFFrame::ToBitmap() const
{
    DecodePending(); // a frame refused from its header is refused before the bitmap is allocated
    TBitmap bitmap(FWidth, FHeight, pf8bit);
    bitmap.SetPalette(ActiveColorMap().ExportPalette());
    // One index a byte on both sides: whole rows are copied.
    for (int y = 0; y < FHeight; ++y) std::memcpy(bitmap.ScanLine(y), ScanLine(y), size_t(FWidth));
    return bitmap;
}

QImage TGIFFrame::ToQImage() const
{
    // An empty frame returns FCache as it is, a null image. The setters drop the cache.
    if (!FCache.isNull() || Empty()) return FCache;
    DecodePending();
    QImage image = NewImage(FWidth, FHeight, QImage::Format_ARGB32);
    const TGIFColorMap& map = ActiveColorMap();
    const bool transparent = Transparent();
    const int key = TransparentColorIndex();
    for (int y = 0; y < FHeight; ++y) {
        const uint8_t* row = ScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < FWidth; ++x) {
            // Indices beyond the map show nothing, like the transparent one.
            if ((transparent && row[x] == key) || row[x] >= map.Count())
                line[x] = 0;
            else
                line[x] = ColorToQRgb(map.Colors(row[x]));
        }
    }
    FCache = image;
    return FCache;
}

void TGIFFrame::CopyTo(TGIFImage& Target) const
{
    // The new frame adds itself to Target's frames, so copying frames in order keeps their order.
    auto* frame = new TGIFFrame(&Target);
    frame->FLeft = FLeft;
    frame->FTop = FTop;
    frame->FWidth = FWidth;
    frame->FHeight = FHeight;
    frame->FInterlaced = FInterlaced;
    frame->FPixels = FPixels;
    // The lazy state is copied as well, so the copy decodes from the same bytes when first needed.
    frame->FSource = FSource;
    frame->FDataAt = FDataAt;
    frame->FDataBytes = FDataBytes;
    frame->FFileBytes = FFileBytes;
    frame->FNumber = FNumber;
    frame->FAsRead = FAsRead;
    frame->FColorMap = FColorMap;
    CopyExtensions(FExtensions, frame->FExtensions);
}

// TGIFImage

TGIFImage::TGIFImage(const TGIFImage& Other) : TGraphic(Other) { *this = Other; }

TGIFImage& TGIFImage::operator=(const TGIFImage& Other)
{
    // Without this test, Clear would empty Other before it is copied.
    if (this == &Other) return *this;
    Clear();
    FTransparent = Other.FTransparent;
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
    FBackgroundColorIndex = Other.FBackgroundColorIndex;
    FAspectRatio = Other.FAspectRatio;
    FGlobalColorMap = Other.FGlobalColorMap;
    for (const auto& frame : Other.FFrames) frame->CopyTo(*this);
    CopyExtensions(Other.FTrailing, FTrailing);
    return *this;
}

TGIFImage::~TGIFImage() = default;

bool TGIFImage::IsTransparent() const
{
    return std::any_of(FFrames.begin(), FFrames.end(), [](const auto& f) { return f->Transparent(); });
}

int TGIFImage::IndexOf(const TGIFFrame* Frame) const
{
    // From the last: frames are let go from the last one (an item's frames, a module closed), which
    // a search from the first would make quadratic in the frames.
    for (size_t i = FFrames.size(); i-- > 0;)
        if (FFrames[i].get() == Frame) return int(i);
    return -1;
}

void TGIFImage::MoveFrame(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex) return;
    if (CurIndex < 0 || CurIndex >= FrameCount() || NewIndex < 0 || NewIndex >= FrameCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(CurIndex < 0 ? CurIndex : NewIndex));
    // Example: frames A B C D with CurIndex 0 and NewIndex 2: taking A out leaves B C D, and
    // inserting at 2 gives B C A D.
    auto frame = std::move(FFrames[size_t(CurIndex)]);
    FFrames.erase(FFrames.begin() + CurIndex);
    FFrames.insert(FFrames.begin() + NewIndex, std::move(frame));
}

void TGIFImage::DeleteFrame(TGIFFrame* Frame)
{
    const int index = IndexOf(Frame);
    // Erasing destroys the frame. A frame the image does not hold is ignored.
    if (index >= 0) FFrames.erase(FFrames.begin() + index);
}

void TGIFImage::Clear()
{
    FFrames.clear();
    FTrailing.clear();
    FGlobalColorMap.Clear();
    FWidth = FHeight = 0;
    FBackgroundColorIndex = 0;
    FAspectRatio = 0;
}

void TGIFImage::DropCachedBitmaps() const
{
    for (const auto& frame : FFrames) frame->DropCachedBitmap();
}

void TGIFImage::LoadFromStream(TStream& Stream)
{
    const int64_t start = Stream.Position();
    // Reads everything from the position to the end of the stream. Read returns the offset just
    // past the trailer, and the stream is left there, so data after the GIF remains for the next
    // reader.
    const QByteArray data = Stream.ReadBytes(Stream.Size() - start);
    const int64_t length = Read(data, true);
    Stream.SetPosition(start + length);
}

// Lazy: each frame decodes on its first access, and PixelsAsRead stays meaningful.
void TGIFImage::LoadIndexed(const QByteArray& Data) { Read(Data, false); }

int64_t TGIFImage::Read(const QByteArray& Data, bool DecodeAll)
{
    Clear();
    TGIFReader reader(Data);
    TBinaryReader& in = reader.In();
    try {
        if (!in.Has(0, 6)) in.Fail(0, 6, "header");
        // Only "GIF" is checked; the 3 version bytes are skipped unread.
        if (!Data.startsWith("GIF")) Invalid(QStringLiteral("header at offset 0: no GIF signature"));
        in.Skip(6);
        // The logical screen: width, height, flags, background index and aspect byte, 7 bytes in
        // all.
        if (!in.Has(6, 7)) in.Fail(6, 7, "logical screen");
        FWidth = in.ReadU16();
        FHeight = in.ReadU16();
        const int screenFlags = in.ReadU8();
        FBackgroundColorIndex = in.ReadU8();
        FAspectRatio = in.ReadU8();
        reader.ReadMap(screenFlags, FGlobalColorMap, "global colour table");

        std::vector<std::unique_ptr<TGIFExtension>> pending;
        // Extensions wait in pending until the next image descriptor takes them. pendingAt is the
        // offset of the first of them.
        int64_t pendingAt = 0;
        for (bool trailer = false; !trailer;) {
            const int64_t blockAt = in.Offset();
            switch (in.ReadU8("block or trailer")) {
            case 0x2C: {
                // Example: an extension at 800 and a descriptor at 820, with data ending at 1500,
                // give FFileBytes 700: the frame's size in the file includes its extensions.
                const int64_t frameAt = pending.empty() ? blockAt : pendingAt;
                const int number = FrameCount();
                if (!in.Has(in.Offset(), 9)) in.Fail(in.Offset(), 9, OfFrame("image descriptor", number).constData());
                const int left = in.ReadU16(), top = in.ReadU16();
                const int width = in.ReadU16(), height = in.ReadU16();
                const int flags = in.ReadU8();
                auto* frame = new TGIFFrame(this);
                frame->FNumber = number;
                reader.ReadMap(flags, frame->FColorMap, "local colour table", number);
                // The offset of the code size byte, where DecodeRows starts reading.
                const int64_t codeAt = in.Offset();
                // The minimum code size (the frame's name is made only for a message: a file may hold many).
                if (!in.TryU8(codeAt)) in.Fail(codeAt, 1, OfFrame("LZW data", number).constData());
                in.Skip(1);
                // The LZW data is only skipped here; its length is kept for CheckClaim.
                frame->FDataBytes = reader.SkipImageData(number);
                frame->FFileBytes = in.Offset() - frameAt;
                frame->FLeft = left;
                frame->FTop = top;
                frame->FWidth = width;
                frame->FHeight = height;
                frame->FInterlaced = (flags & 0x40) != 0;
                frame->FExtensions = std::move(pending);
                pending.clear();
                // A frame of zero width or height keeps no source, so it never decodes.
                if (width > 0 && height > 0) {
                    frame->FSource = Data;
                    frame->FDataAt = codeAt;
                    // A full load decodes each frame at once, so a bad frame fails the load rather
                    // than a later access.
                    if (DecodeAll) {
                        frame->DecodePending();
                        frame->FAsRead.clear(); // only lazily read frames answer PixelsAsRead
                    }
                }
                break;
            }
            case 0x21:
                if (pending.empty()) pendingAt = blockAt;
                pending.push_back(reader.Extension());
                break;
            case 0x3B:
                trailer = true;
                break;
            default:
                UnknownBlock(Data, blockAt);
            }
        }
        // Extensions after the last image are kept to be written after all the frames.
        FTrailing = std::move(pending);
    } catch (const EBinaryReadError& e) {
        Clear();
        Invalid(e.Message());
    } catch (...) {
        Clear();
        throw;
    }
    return in.Offset();
}

// The same walk as Read without building frames or decoding: it counts the frames and sums the
// pixels the screen and every frame claim.
TGIFImage::THeaders TGIFImage::ReadHeaders(const QByteArray& Data)
{
    THeaders headers;
    TGIFReader reader(Data);
    TBinaryReader& in = reader.In();
    try {
        if (!in.Has(0, 6)) in.Fail(0, 6, "header");
        if (!Data.startsWith("GIF")) Invalid(QStringLiteral("header at offset 0: no GIF signature"));
        in.Skip(6);
        if (!in.Has(6, 7)) in.Fail(6, 7, "logical screen");
        headers.Width = in.ReadU16();
        headers.Height = in.ReadU16();
        const int screenFlags = in.ReadU8();
        // Background index and aspect byte, not needed here.
        in.Skip(2);
        reader.SkipMap(screenFlags, "global colour table");
        headers.ClaimedPixels = int64_t(headers.Width) * headers.Height;
        for (bool trailer = false; !trailer;) {
            const int64_t blockAt = in.Offset();
            switch (in.ReadU8("block or trailer")) {
            case 0x2C: {
                const int number = headers.Frames;
                if (!in.Has(in.Offset(), 9)) in.Fail(in.Offset(), 9, OfFrame("image descriptor", number).constData());
                // Left and top are not needed.
                in.Skip(4);
                const int width = in.ReadU16(), height = in.ReadU16();
                const int flags = in.ReadU8();
                reader.SkipMap(flags, "local colour table", number);
                const int64_t codeAt = in.Offset();
                if (!in.TryU8(codeAt)) in.Fail(codeAt, 1, OfFrame("LZW data", number).constData());
                in.Skip(1);
                reader.SkipImageData(number);
                headers.ClaimedPixels += int64_t(width) * height;
                ++headers.Frames;
                break;
            }
            case 0x21:
                // The extension's label is read and dropped.
                in.ReadU8("extension");
                reader.SkipBlocks("extension data block");
                break;
            case 0x3B:
                trailer = true;
                break;
            default:
                UnknownBlock(Data, blockAt);
            }
        }
    } catch (const EBinaryReadError& e) {
        Invalid(e.Message());
    }
    return headers;
}

int64_t TGIFImage::ClaimedPixels() const
{
    // The same sum as ReadHeaders gives, for the image as loaded.
    int64_t pixels = int64_t(FWidth) * FHeight;
    for (const auto& frame : FFrames) pixels += int64_t(frame->FWidth) * frame->FHeight;
    return pixels;
}

void TGIFImage::SaveToStream(TStream& Stream) const
{
    // The file is built in memory, and the stream is written only after giflib closes without
    // error, so a failure leaves the stream untouched.
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteData, &error);
    if (!gif) FailCode(error);
    bool closed = false;
    try {
        bool extensions = !FTrailing.empty();
        for (const auto& frame : FFrames) extensions = extensions || !frame->FExtensions.empty();
        // giflib writes the later GIF version only when some extension will be written.
        EGifSetGifVersion(gif, extensions);
        TMapHolder global(MakeMap(FGlobalColorMap.ExportPalette()));
        gif->AspectByte = FAspectRatio;
        // The map's bits per pixel give the colour resolution, and 8 when there is no global map.
        Check(EGifPutScreenDesc(gif, FWidth, FHeight, global.Map ? global.Map->BitsPerPixel : 8, FBackgroundColorIndex,
                                global.Map),
              gif);
        for (const auto& frame : FFrames) {
            for (const auto& extension : frame->FExtensions) PutExtension(gif, *extension);
            // The format cannot hold an empty frame's pixel data.
            if (frame->Empty()) continue;
            int highest = 0;
            // Pixels() decodes a lazy frame here, and that decode may raise.
            for (const char c : frame->Pixels()) highest = std::max(highest, int(uint8_t(c)));
            // A frame without any map gets a black one that covers its indices: the codec needs a map
            // for the code size.
            const bool needLocal = !frame->FColorMap.Empty() || FGlobalColorMap.Empty();
            // A local map must cover the frame's highest index, padded with black where it has
            // fewer colours.
            const int minCount = needLocal ? highest + 1 : 0;
            TMapHolder local(needLocal ? MakeMap(frame->FColorMap.ExportPalette(), minCount) : nullptr);
            // Indices beyond a map's padded size would be cut by the codec; the map grows to hold them.
            if (!needLocal && highest >= (1 << global.Map->BitsPerPixel)) {
                TMapHolder wider(MakeMap(FGlobalColorMap.ExportPalette(), highest + 1));
                PutImageDesc(gif, frame->FLeft, frame->FTop, frame->FWidth, frame->FHeight, frame->FInterlaced, wider.Map);
            } else {
                PutImageDesc(gif, frame->FLeft, frame->FTop, frame->FWidth, frame->FHeight, frame->FInterlaced, local.Map);
            }
            // One buffer for every row: giflib changes the line it is given, so the frame's own
            // row is not handed to it.
            QByteArray row(frame->FWidth, '\0');
            // Rows are written in pass order for interlaced frames, matching how the reader places
            // them.
            for (const int y : RowOrder(frame->FHeight, frame->FInterlaced)) {
                // The codec masks the line in place: it gets a copy.
                std::memcpy(row.data(), frame->ScanLine(y), size_t(frame->FWidth));
                Check(EGifPutLine(gif, reinterpret_cast<GifPixelType*>(row.data()), frame->FWidth), gif);
            }
        }
        for (const auto& extension : FTrailing) PutExtension(gif, *extension);
        // Set before closing, so a close that fails is not followed by a second close in the
        // handler.
        closed = true;
        if (EGifCloseFile(gif, &error) == GIF_ERROR) FailCode(error);
    } catch (...) {
        // Any other failure still closes the encoder, which releases giflib's state.
        if (!closed) EGifCloseFile(gif, nullptr);
        throw;
    }
    Stream.WriteBytes(out);
}

void TGIFImage::Assign(const TGraphic& Source)
{
    if (const auto* gif = dynamic_cast<const TGIFImage*>(&Source)) {
        *this = *gif;
        return;
    }
    Clear();
    auto* frame = new TGIFFrame(this);
    frame->Assign(Source);
    // The screen takes the size of the single frame made from the graphic.
    FWidth = frame->Width();
    FHeight = frame->Height();
}

QImage TGIFImage::ToQImage() const
{
    if (FFrames.empty()) return QImage();
    TGIFRenderer renderer(*this);
    // The renderer draws frame 0 on creation, so this is the first frame composed on the screen.
    return renderer.Canvas();
}

// TGIFRenderer

TGIFRenderer::TGIFRenderer(const TGIFImage& Image) : FImage(Image) { Reset(); }

void TGIFRenderer::SetBackgroundColor(TColor Value)
{
    FBackgroundColor = Value;
    // The new background takes effect from a fresh canvas at frame 0.
    Reset();
}

QSize TGIFRenderer::ScreenSize(const TGIFImage& Image)
{
    int width = Image.Width(), height = Image.Height();
    // A header size with a zero side is replaced by the extent of all frames, measured from the
    // origin.
    if (width == 0 || height == 0)
        for (int i = 0; i < Image.FrameCount(); ++i) {
            const TGIFFrame* frame = Image.Frames(i);
            width = std::max(width, frame->Left() + frame->Width());
            height = std::max(height, frame->Top() + frame->Height());
        }
    return QSize(width, height);
}

void TGIFRenderer::Reset()
{
    const QSize size = ScreenSize(FImage);
    // Checked before the canvas is allocated.
    if (int64_t(size.width()) * size.height() > MaxPixels)
        throw EGIFError(QStringLiteral("GIF image is too large to show (%1x%2)").arg(size.width()).arg(size.height()));
    FCanvas = NewImage(size, QImage::Format_ARGB32);
    FCanvas.fill(ColorToQRgb(FBackgroundColor, 0));
    FFrameIndex = 0;
    // The canvas is filled with the background and frame 0 is drawn; every frame shown after it is
    // drawn over the same canvas.
    DrawCurrent();
}

void TGIFRenderer::DrawCurrent()
{
    if (FFrameIndex >= FImage.FrameCount()) return;
    const TGIFFrame* frame = FImage.Frames(FFrameIndex);
    // The canvas is saved before the frame is drawn, so that NextFrame can restore it. A null copy
    // of a non-null canvas means the copy could not be allocated.
    if (frame->Disposal() == dmPrevious) {
        FBeforeCurrent = FCanvas.copy();
        if (FBeforeCurrent.isNull() && !FCanvas.isNull()) throw EInvalidGraphicOperation(QStringLiteral("Out of memory for the GIF image's canvas."));
    }
    const QImage pixels = frame->ToQImage();
    const int x0 = frame->Left(), y0 = frame->Top();
    // Left and Top are never negative (16-bit on read, clamped by the setters), so only the right
    // and bottom edges need clipping.
    const int x1 = std::min(FCanvas.width(), x0 + frame->Width());
    const int y1 = std::min(FCanvas.height(), y0 + frame->Height());
    for (int y = y0; y < y1; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(pixels.constScanLine(y - y0));
        auto* line = reinterpret_cast<QRgb*>(FCanvas.scanLine(y));
        for (int x = x0; x < x1; ++x)
            if (qAlpha(source[x - x0]) != 0) line[x] = source[x - x0];
    }
}

void TGIFRenderer::NextFrame()
{
    if (FImage.FrameCount() == 0) return;
    const TGIFFrame* frame = FImage.Frames(FFrameIndex);
    // The disposal of the frame shown applies before the next is drawn: the background fills its
    // rectangle, or the canvas saved by DrawCurrent comes back, or the canvas stays.
    switch (frame->Disposal()) {
    case dmBackground: {
        const QRgb background = ColorToQRgb(FBackgroundColor, 0);
        const int x1 = std::min(FCanvas.width(), frame->Left() + frame->Width());
        const int y1 = std::min(FCanvas.height(), frame->Top() + frame->Height());
        for (int y = frame->Top(); y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(FCanvas.scanLine(y));
            for (int x = frame->Left(); x < x1; ++x) line[x] = background;
        }
        break;
    }
    case dmPrevious:
        if (!FBeforeCurrent.isNull()) FCanvas = FBeforeCurrent;
        break;
    default:
        break;
    }
    // Past the last frame the animation starts again from frame 0 on a fresh canvas.
    if (++FFrameIndex >= FImage.FrameCount()) {
        Reset();
        return;
    }
    DrawCurrent();
}
