#pragma once

// The layer file and the records inside it. A file is the flattened picture as a BMP file, the
// signature "KestovarLayerFile", a UInt16 file version and the layer state (UInt16 state version, Int32
// count, one record per layer from the bottom up). The same state is the layer stack's undo state.
//
// Reading is split in two: parsing checks every size, rectangle and offset against the data and builds
// the layers apart from the editor; only a file or state that parsed whole is applied. So damaged input
// raises an EBinaryReadError that names the record and the offset, and leaves the editor as it was.

#include "koBitmapEditorAPI.h"
#include "platform/BinaryReader.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

class TStream;

constexpr char LayerFileSignature[] = "KestovarLayerFile";
constexpr int LayerFileSignatureSize = 17;
constexpr uint16_t LayerFileVersion = 3;
constexpr uint16_t LayerStateVersion = 1;
constexpr uint16_t LayerRecordVersion = 4;

// One layer as a record holds it.
struct TBitmapEditorLayerRecord {
    uint16_t Version = LayerRecordVersion;
    TBitmap32 Bitmap;
    QString Name;
    TFloatPoint Position;
    bool Internal = false;
    bool Enabled = false;
    bool Selected = false;
    TBitmapEditorLayerLocks Locks;
    bool Changed = false;
    int32_t NameIndex = 0;
    // Read from record version 2 on.
    int32_t LinkGroupID = -1;
    uint8_t Opacity = 255;
    // Read from record version 3 on.
    QString BlendMode;
};

struct TBitmapEditorLayerFile {
    uint16_t Version = LayerFileVersion;
    // The leading picture, or for versions 1 and 2 the base image that follows the version word.
    TBitmap32 Picture;
    std::vector<TBitmapEditorLayerRecord> Records;
};

// One budget for the pixels a picture holds, the same when a step would build it, when it is saved and
// when it is read: every layer costs its whole area, and a picture without layers its base image. A
// gigabyte of 32-bit pixels, as much as one picture of the largest size. So whatever the editor lets a
// user build it saves and opens again, and a file that asks for more is refused from its headers before
// anything is decoded. The reader also charges what decoding needs beyond the layers (a picture the
// platform's reader decodes holds its own bitmap and the 32-bit copy); the leading flattened picture,
// whose pixels are in the file, costs nothing.
constexpr int64_t MaxLayerFilePixels = int64_t(1) << 28;

// What a picture of Width x Height with Layers layers holds against the budget.
int64_t PicturePixels(int64_t Width, int64_t Height, int64_t Layers);
// Raises EInvalidGraphicOperation with the reason when such a picture would pass the budget; steps call
// it before they change anything.
void CheckPicturePixels(int64_t Width, int64_t Height, int64_t Layers);

// Whether a layer or picture may have this size (the limits of the platform's bitmaps).
bool ValidLayerSize(int64_t Width, int64_t Height);

// A checked reader on the rest of a stream, from its position; memory streams are read in place.
// Finish moves the stream past what was read.
class TStreamReader {
public:
    explicit TStreamReader(TStream& Stream);
    TBinaryReader& Reader() { return FReader; }
    void Finish();

private:
    TStream& FStream;
    int64_t FStart;
    QByteArray FCopy;
    TBinaryReader FReader;
};

// Strings: Int32 count of UTF-16 code units, then the units; a count of 0 or below is empty.
void WriteLayerString(TStream& Stream, const QString& Value);
QString ReadLayerString(TBinaryReader& Reader, const char* What);

// The bounding rectangle of the pixels whose alpha is not 0, right and bottom exclusive, as Left, Top,
// Right, Bottom; (width - 1, height - 1, 0, 0) when there are none.
struct TPixelBounds {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};
TPixelBounds AlphaBounds(const TBitmap32& Bitmap);
// The compact pixel block: the bounds, then their rows.
void WritePixelBlock(TStream& Stream, const TBitmap32& Bitmap);
// A Width x Height bitmap from the block: pixels outside the rectangle are 0x00FFFFFF. A rectangle with
// rows must lie inside the bitmap. What names the block in errors.
TBitmap32 ReadPixelBlock(TBinaryReader& Reader, int Width, int Height, const QString& What);

// A BMP file at the reader's position. 32-bit BI_RGB pixels keep their alpha and the reader stops after
// the last pixel byte; other kinds of BMP are converted to opaque 32-bit pixels and end at bfSize.
TBitmap32 ReadBitmapFile(TBinaryReader& Reader, const QString& What);

// Where the pixels of a record go and come from when they are kept apart from the record (the undo
// history keeps each distinct band of rows once, however many states hold it); without a store a record
// holds the compact pixel block.
// What a store last kept of one layer's pixels (each band's place, Store's own), and the rows of the
// layer changed since: all, or Top up to Bottom. The store then keeps again only the bands changed.
struct TLayerStripMemo {
    const void* Store = nullptr;
    int Width = 0;
    int Height = 0;
    std::vector<int64_t> Offsets;
    bool All = true;
    int Top = 0;
    int Bottom = 0;
    void Changed() { All = true; }
    void Changed(int FromRow, int ToRow)
    {
        if (FromRow >= ToRow) return;
        Top = Top < Bottom ? std::min(Top, FromRow) : FromRow;
        Bottom = std::max(Bottom, ToRow);
    }
};

class TLayerPixelStore {
public:
    virtual ~TLayerPixelStore() = default;
    // Writes what stands in the record for the pixels of a non-empty bitmap; Memo, when given, is what the
    // store kept of them last, and is brought up to date.
    virtual void Write(TStream& Stream, const TBitmap32& Bitmap, TLayerStripMemo* Memo = nullptr) = 0;
    // Checks what Write wrote at the reader's position against the store and moves past it; with
    // Decode, the Width x Height pixels, else an empty bitmap. What names the record in errors.
    virtual TBitmap32 Read(TBinaryReader& Reader, int Width, int Height, const QString& What, bool Decode) = 0;
};

// Each reader checks the whole structure and charges every picture from its header before it decodes
// any, so a refusal allocates nothing. Index names the record in errors. Pixels counts the pixels taken
// so far and raises past PixelBudget.
TBitmapEditorLayerRecord ReadLayerRecord(TBinaryReader& Reader, int Index, int64_t& Pixels,
                                         int64_t PixelBudget = MaxLayerFilePixels);
// State version, count, records. Checked is called once the whole state has passed the checks, before
// any picture is decoded.
std::vector<TBitmapEditorLayerRecord> ReadLayerState(TBinaryReader& Reader, int64_t PixelBudget = MaxLayerFilePixels,
                                                     TLayerPixelStore* Store = nullptr,
                                                     const std::function<void()>& Checked = {});
TBitmapEditorLayerFile ReadLayerFile(TBinaryReader& Reader, int64_t PixelBudget = MaxLayerFilePixels);
