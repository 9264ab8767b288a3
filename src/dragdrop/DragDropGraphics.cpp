/*
 * Converts pictures between drop mediums and this component's data formats. A packed DIB in a
 * global block becomes a bitmap by putting a made-up BMP file header in front of it;
 * DIBPixelOffset works out that header's pixel offset from the DIB's own header. The other way,
 * the bitmap is saved as a DIB into a new block. Bitmaps, palettes and metafiles on the GDI medium
 * travel as small transfer objects cast from Medium.gdi. TBitmapDataFormat reads and writes
 * through Assign/AssignTo, while TMetaFileDataFormat only overrides Assign.
 * DragDropGraphics_Initialize registers both data formats and the five clipboard formats.
 */
#include "DragDropGraphics.h"

#include "platform/Streams.h"

#include <QtEndian>
#include <cstring>

namespace {

// Both conversion directions, used for every bitmap registration below.
const TConversionCapabilities BothWays{ccWriteToDataFormat, ccReadFromDataFormat};
// The BMP file header that DIBToBitmap writes: the 'BM' signature, the file size at offset 2 and
// the pixel offset at offset 10.
constexpr int FileHeaderSize = 14;

uint32_t Le32(const char* p)
{
    // DIB fields are little-endian and may be unaligned, so they are read byte-wise whatever the
    // host order.
    return qFromLittleEndian<uint32_t>(p);
}

uint16_t Le16(const char* p)
{
    return qFromLittleEndian<uint16_t>(p);
}

} // namespace

// --- TMetaFile ---

void TMetaFile::SetEnhanced(const QByteArray& Bits)
{
    // Clearing first drops any mapping mode and extent left over from an earlier Windows metafile.
    Clear();
    FBits = Bits;
    FEnhanced = true;
}

void TMetaFile::SetWindows(const TMetaFilePict& Picture)
{
    Clear();
    FBits = Picture.Bits;
    FEnhanced = false;
    FMapMode = Picture.MapMode;
    FXExt = Picture.XExt;
    FYExt = Picture.YExt;
}

void TMetaFile::Clear()
{
    FBits.clear();
    // Empty() looks only at the bytes, so a cleared metafile counts as empty even though it
    // reports itself as enhanced.
    FEnhanced = true;
    FMapMode = FXExt = FYExt = 0;
}

// --- DIBs ---

std::optional<int64_t> DIBPixelOffset(const char* Data, int64_t Size)
{
    // Fewer than 4 bytes cannot hold the header-size field that the header type is chosen by.
    if (!Data || Size < 4) return std::nullopt;
    const int64_t headerSize = Le32(Data);
    int64_t tables = 0;
    // Core header: the bit count is at offset 10 and the palette entries are 3 bytes each. For
    // example, 8 bits gives 3 * 256 = 768 bytes of table.
    if (headerSize == bhCore) {
        if (Size < bhCore) return std::nullopt;
        const int bitCount = Le16(Data + 10);
        tables = bitCount <= 8 ? 3 * (int64_t(1) << bitCount) : 0;
    } else if (headerSize == bhInfo || headerSize == bhV2 || headerSize == bhV3 || headerSize == bhOS2 ||
               headerSize == bhV4 || headerSize == bhV5) {
        // Info-style headers: the bit count is at 14, the compression at 16 and the used-colour
        // count at 32. For example, a 40-byte header with 8 bits and clrUsed 0 gives 256 colours,
        // tables of 1024 bytes and an offset of 14 + 40 + 1024 = 1078.
        if (Size < headerSize) return std::nullopt;
        const int bitCount = Le16(Data + 14);
        const uint32_t compression = Le32(Data + 16);
        const int64_t clrUsed = Le32(Data + 32);
        // A nonzero clrUsed wins even above 8 bits; with no count given, deeper formats have no
        // palette.
        const int64_t colors = clrUsed != 0 ? clrUsed : bitCount <= 8 ? int64_t(1) << bitCount : 0;
        // Masks follow only the 40-byte header; later headers hold them inside.
        int64_t masks = 0;
        // Three 4-byte masks (12 bytes) for bitfields, four (16 bytes) when alpha is included.
        if (headerSize == bhInfo && compression == BI_BITFIELDS) masks = 12;
        if (headerSize == bhInfo && compression == BI_ALPHABITFIELDS) masks = 16;
        tables = masks + 4 * colors;
    } else {
        return std::nullopt;
    }
    // The offset counts from the start of the built file, so it includes the 14-byte file header.
    const int64_t offset = FileHeaderSize + headerSize + tables;
    // This rejects header and tables that run past the block. An offset equal to the file's full
    // length is still accepted.
    if (offset > FileHeaderSize + Size) return std::nullopt;
    return offset;
}

bool DIBToBitmap(const char* Data, int64_t Size, TBitmap& Bitmap)
{
    const std::optional<int64_t> offset = DIBPixelOffset(Data, Size);
    // The limit keeps the file size within int32 so that it fits both the QByteArray and the
    // 32-bit size field.
    if (!offset || Size > INT32_MAX - FileHeaderSize) return false;
    QByteArray file(FileHeaderSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(Size + FileHeaderSize), file.data() + 2);
    qToLittleEndian<uint32_t>(uint32_t(*offset), file.data() + 10);
    file.append(Data, qsizetype(Size));
    // LoadFromStream may throw for damaged pixels; that exception reaches the caller instead of a
    // false result.
    TBytesStream stream(file);
    Bitmap.LoadFromStream(stream);
    return true;
}

TGlobalBlockPtr BitmapToDIB(const TBitmap& Bitmap)
{
    // An empty bitmap gives no block, so nothing is offered.
    if (Bitmap.Empty()) return nullptr;
    const QByteArray dib = Bitmap.SaveToDIB();
    TGlobalBlockPtr block = TGlobalBlock::Alloc(dib.size());
    if (!block) return nullptr;
    char* p = block->Lock();
    if (!p) return nullptr;
    std::memcpy(p, dib.constData(), size_t(dib.size()));
    block->Unlock();
    return block;
}

// --- palette and bitmaps ---

bool TPaletteClipboardFormat::DoGetData(IDataObject*, const TStgMedium& Medium)
{
    // Any other object in the medium leaves the stored palette unchanged and reports failure.
    auto palette = std::dynamic_pointer_cast<TGdiPalette>(Medium.gdi);
    if (!palette) return false;
    FPalette = palette->Colors;
    return true;
}

bool TPaletteClipboardFormat::DoSetData(const TFormatEtc&, TStgMedium& Medium)
{
    // With no palette stored there is nothing to put on the medium.
    if (!FPalette) return false;
    auto palette = std::make_shared<TGdiPalette>();
    palette->Colors = *FPalette;
    Medium.tymed = TYMED_GDI;
    Medium.gdi = palette;
    return true;
}

bool TBitmapClipboardFormat::DoGetData(IDataObject* DataObject, const TStgMedium& Medium)
{
    auto bitmap = std::dynamic_pointer_cast<TGdiBitmap>(Medium.gdi);
    if (!bitmap) return false;
    TPaletteClipboardFormat palette;
    // The palette format reads from the same data object; its result is ignored because a bitmap
    // without a palette is still usable.
    palette.GetData(DataObject); // absent is fine
    *FBitmap = bitmap->Bitmap;
    const TPixelFormat format = FBitmap->PixelFormat();
    // The palette is applied only to 1-, 4- and 8-bit bitmaps whose depth can index every entry.
    // For example, an 8-bit bitmap takes at most 256 colours, so a 300-entry palette is skipped.
    if (palette.Palette() && (format == pf1bit || format == pf4bit || format == pf8bit) &&
        palette.Palette()->size() <= size_t(1) << FBitmap->BitCount())
        FBitmap->SetPalette(*palette.Palette());
    return true;
}

bool TBitmapClipboardFormat::DoSetData(const TFormatEtc&, TStgMedium& Medium)
{
    // An empty bitmap is never placed on a medium.
    if (FBitmap->Empty()) return false;
    auto bitmap = std::make_shared<TGdiBitmap>();
    bitmap->Bitmap = *FBitmap;
    Medium.tymed = TYMED_GDI;
    Medium.gdi = bitmap;
    return true;
}

TDIBClipboardFormat::TDIBClipboardFormat()
{
    // The DIB travels in global memory, overriding the GDI medium type set by the base class.
    FFormatEtc.tymed = TYMED_HGLOBAL;
}

bool TDIBClipboardFormat::DoGetData(IDataObject*, const TStgMedium& Medium)
{
    if (!Medium.hGlobal) return false;
    char* p = Medium.hGlobal->Lock();
    if (!p) return false;
    // The block is unlocked on both the normal and the throwing path; the reader's exception is
    // then rethrown.
    try {
        const bool result = DIBToBitmap(p, Medium.hGlobal->Size(), *FBitmap);
        Medium.hGlobal->Unlock();
        return result;
    } catch (...) {
        Medium.hGlobal->Unlock();
        throw;
    }
}

bool TDIBClipboardFormat::DoSetData(const TFormatEtc&, TStgMedium& Medium)
{
    // A null block covers both an empty bitmap and a failed allocation or lock.
    TGlobalBlockPtr block = BitmapToDIB(*FBitmap);
    if (!block) return false;
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = block;
    return true;
}

// --- metafiles ---

bool TMetaFileClipboardFormat::DoGetData(IDataObject*, const TStgMedium& Medium)
{
    auto picture = std::dynamic_pointer_cast<TMetaFilePict>(Medium.gdi);
    if (!picture) return false;
    // No converter to enhanced metafiles here: the Windows metafile is kept with its extent.
    FMetaFile.SetWindows(*picture);
    // A picture object with no bytes counts as failure.
    return !FMetaFile.Empty();
}

bool TEnhMetaFileClipboardFormat::DoGetData(IDataObject*, const TStgMedium& Medium)
{
    auto metafile = std::dynamic_pointer_cast<TEnhMetaFile>(Medium.gdi);
    if (!metafile) return false;
    FMetaFile.SetEnhanced(metafile->Bits);
    return !FMetaFile.Empty();
}

// --- TBitmapDataFormat ---

TBitmapDataFormat::TBitmapDataFormat(TDragDropComponent* AOwner)
    : TCustomDataFormat(AOwner), FBitmap(std::make_unique<TBitmap>())
{
}

TBitmapDataFormat::TBitmapDataFormat(TDataFormatDirection Direction)
    : TCustomDataFormat(Direction), FBitmap(std::make_unique<TBitmap>())
{
}

void TBitmapDataFormat::RegisterCompatibleFormats()
{
    // DIB is registered at 0, the device bitmap and the palette at 1.
    ClassInfo()->RegisterCompatibleFormat(TDIBClipboardFormat::ClassInfo(), 0, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TBitmapClipboardFormat::ClassInfo(), 1, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TPaletteClipboardFormat::ClassInfo(), 1, BothWays);
}

bool TBitmapDataFormat::Assign(TClipboardFormat* Source)
{
    // Both the DIB and the device-bitmap formats derive from this class, so either replaces the
    // whole bitmap. Changing() runs before the change.
    if (auto* bitmap = dynamic_cast<TCustomBitmapClipboardFormat*>(Source)) {
        Changing();
        *FBitmap = bitmap->Bitmap();
        return true;
    }
    if (auto* palette = dynamic_cast<TPaletteClipboardFormat*>(Source)) {
        const TPixelFormat format = FBitmap->PixelFormat();
        // An empty bitmap has no palette to take; the bitmap format reads the palette itself.
        if (!FBitmap->Empty() && palette->Palette() && (format == pf1bit || format == pf4bit || format == pf8bit) &&
            palette->Palette()->size() <= size_t(1) << FBitmap->BitCount()) {
            Changing();
            FBitmap->SetPalette(*palette->Palette());
        }
        // A palette source counts as handled even when its colours are not applied.
        return true;
    }
    return TCustomDataFormat::Assign(Source);
}

bool TBitmapDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (auto* bitmap = dynamic_cast<TCustomBitmapClipboardFormat*>(Dest)) {
        bitmap->Bitmap() = *FBitmap;
        return true;
    }
    if (auto* palette = dynamic_cast<TPaletteClipboardFormat*>(Dest)) {
        // An empty palette becomes nullopt, so the palette format reports no data and writes no
        // medium.
        palette->SetPalette(FBitmap->Palette().empty() ? std::nullopt : std::optional<TColorArray>(FBitmap->Palette()));
        return true;
    }
    return TCustomDataFormat::AssignTo(Dest);
}

void TBitmapDataFormat::Clear()
{
    Changing();
    *FBitmap = TBitmap();
}

// --- TMetaFileDataFormat ---

void TMetaFileDataFormat::RegisterCompatibleFormats()
{
    // No capabilities are passed; this class overrides Assign only.
    ClassInfo()->RegisterCompatibleFormat(TEnhMetaFileClipboardFormat::ClassInfo(), 0);
    ClassInfo()->RegisterCompatibleFormat(TMetaFileClipboardFormat::ClassInfo(), 1);
}

bool TMetaFileDataFormat::Assign(TClipboardFormat* Source)
{
    // The enhanced and Windows metafile formats both derive from this base, so either replaces the
    // held metafile.
    if (auto* metafile = dynamic_cast<TCustomMetaFileClipboardFormat*>(Source)) {
        Changing();
        FMetaFile = metafile->MetaFile();
        return true;
    }
    return TCustomDataFormat::Assign(Source);
}

void TMetaFileDataFormat::Clear()
{
    Changing();
    FMetaFile.Clear();
}

void DragDropGraphics_Initialize()
{
    // Registers the bitmap and metafile data formats, then the five clipboard formats they convert
    // with.
    TBitmapDataFormat::ClassInfo()->RegisterDataFormat();
    TMetaFileDataFormat::ClassInfo()->RegisterDataFormat();
    TDIBClipboardFormat::ClassInfo()->RegisterFormat();
    TBitmapClipboardFormat::ClassInfo()->RegisterFormat();
    TPaletteClipboardFormat::ClassInfo()->RegisterFormat();
    TEnhMetaFileClipboardFormat::ClassInfo()->RegisterFormat();
    TMetaFileClipboardFormat::ClassInfo()->RegisterFormat();
}

void DragDropGraphics_Finalize()
{
    // The core's shutdown discards the whole map.
}
