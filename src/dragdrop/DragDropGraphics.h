// Pictures in drops: device-independent bitmaps (read by the picture layer's bitmap reader, with the
// file header made from what the DIB's own header says), device-dependent bitmaps with their palette,
// and metafiles. This platform has no graphics device objects, so the bitmap, palette and metafile
// mediums carry small objects of our own.
#pragma once

#include "DragDrop.h"
#include "platform/Bitmap.h"

#include <memory>
#include <optional>

// The medium objects of the picture formats.
struct TGdiBitmap : ITransferObject {
    TBitmap Bitmap;
};
struct TGdiPalette : ITransferObject {
    TColorArray Colors;
};
struct TMetaFilePict : ITransferObject {
    int32_t MapMode = 8; // MM_ANISOTROPIC
    int32_t XExt = 0;
    int32_t YExt = 0;
    QByteArray Bits; // a Windows metafile
};
struct TEnhMetaFile : ITransferObject {
    QByteArray Bits;
};

// A metafile held as its bytes: enhanced, or a Windows metafile with its mapping mode and extent where
// no conversion to an enhanced one is to be had.
class TMetaFile {
public:
    bool Empty() const { return FBits.isEmpty(); }
    bool Enhanced() const { return FEnhanced; }
    const QByteArray& Bits() const { return FBits; }
    int32_t MapMode() const { return FMapMode; }
    int32_t XExt() const { return FXExt; }
    int32_t YExt() const { return FYExt; }
    void SetEnhanced(const QByteArray& Bits);
    void SetWindows(const TMetaFilePict& Picture);
    void Clear();

private:
    QByteArray FBits;
    bool FEnhanced = true;
    int32_t FMapMode = 0, FXExt = 0, FYExt = 0;
};

// The offset of a DIB's pixels in the file made of it: the file header, the DIB's header, its masks and
// its palette as biSize, biClrUsed and the compression say; nothing for a block too short for its
// header or whose tables run past it.
std::optional<int64_t> DIBPixelOffset(const char* Data, int64_t Size);
// Reads a packed DIB; False for a block that is no DIB, the reader's EInvalidGraphic for damaged pixels.
bool DIBToBitmap(const char* Data, int64_t Size, TBitmap& Bitmap);
// The packed DIB of a bitmap in a new block; nullptr when it cannot be made.
TGlobalBlockPtr BitmapToDIB(const TBitmap& Bitmap);

class TGDIClipboardFormat : public TClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TGDIClipboardFormat, TClipboardFormat)
public:
    TGDIClipboardFormat() : TClipboardFormat(uint32_t(TYMED_GDI)) {}
};

class TPaletteClipboardFormat : public TGDIClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TPaletteClipboardFormat, TGDIClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return CF_PALETTE; }
    bool DoGetData(IDataObject* DataObject, const TStgMedium& Medium) override;
    bool DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) override;
    void Clear() override { FPalette.reset(); }
    bool HasData() override { return FPalette.has_value(); }
    const std::optional<TColorArray>& Palette() const { return FPalette; }
    void SetPalette(const std::optional<TColorArray>& Value) { FPalette = Value; }

private:
    std::optional<TColorArray> FPalette;
};

class TCustomBitmapClipboardFormat : public TGDIClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomBitmapClipboardFormat, TGDIClipboardFormat)
public:
    TCustomBitmapClipboardFormat() : FBitmap(std::make_unique<TBitmap>()) {}
    void Clear() override { *FBitmap = TBitmap(); }
    bool HasData() override { return !FBitmap->Empty(); }
    TBitmap& Bitmap() { return *FBitmap; }

protected:
    std::unique_ptr<TBitmap> FBitmap;
};

class TBitmapClipboardFormat : public TCustomBitmapClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TBitmapClipboardFormat, TCustomBitmapClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return CF_BITMAP; }
    bool DoGetData(IDataObject* DataObject, const TStgMedium& Medium) override;
    bool DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) override;
};

class TDIBClipboardFormat : public TCustomBitmapClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TDIBClipboardFormat, TCustomBitmapClipboardFormat)
public:
    TDIBClipboardFormat();
    uint16_t GetClipboardFormat() override { return CF_DIB; }
    bool DoGetData(IDataObject* DataObject, const TStgMedium& Medium) override;
    bool DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) override;
};

class TCustomMetaFileClipboardFormat : public TClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomMetaFileClipboardFormat, TClipboardFormat)
public:
    using TClipboardFormat::TClipboardFormat;
    void Clear() override { FMetaFile.Clear(); }
    bool HasData() override { return !FMetaFile.Empty(); }
    TMetaFile& MetaFile() { return FMetaFile; }

protected:
    TMetaFile FMetaFile;
};

class TMetaFileClipboardFormat : public TCustomMetaFileClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TMetaFileClipboardFormat, TCustomMetaFileClipboardFormat)
public:
    TMetaFileClipboardFormat() : TCustomMetaFileClipboardFormat(uint32_t(TYMED_MFPICT)) {}
    uint16_t GetClipboardFormat() override { return CF_METAFILEPICT; }
    bool DoGetData(IDataObject* DataObject, const TStgMedium& Medium) override;
};

class TEnhMetaFileClipboardFormat : public TCustomMetaFileClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TEnhMetaFileClipboardFormat, TCustomMetaFileClipboardFormat)
public:
    TEnhMetaFileClipboardFormat() : TCustomMetaFileClipboardFormat(uint32_t(TYMED_ENHMF)) {}
    uint16_t GetClipboardFormat() override { return CF_ENHMETAFILE; }
    bool DoGetData(IDataObject* DataObject, const TStgMedium& Medium) override;
};

class TBitmapDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TBitmapDataFormat, TCustomDataFormat)
public:
    explicit TBitmapDataFormat(TDragDropComponent* AOwner);
    explicit TBitmapDataFormat(TDataFormatDirection Direction = dfdConsumer);
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override;
    bool HasData() override { return !FBitmap->Empty(); }
    bool NeedsData() override { return FBitmap->Empty(); }
    TBitmap& Bitmap() { return *FBitmap; }

private:
    std::unique_ptr<TBitmap> FBitmap;
};

class TMetaFileDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TMetaFileDataFormat, TCustomDataFormat)
public:
    explicit TMetaFileDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner) {}
    explicit TMetaFileDataFormat(TDataFormatDirection Direction = dfdConsumer) : TCustomDataFormat(Direction) {}
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    void Clear() override;
    bool HasData() override { return !FMetaFile.Empty(); }
    bool NeedsData() override { return FMetaFile.Empty(); }
    TMetaFile& MetaFile() { return FMetaFile; }

private:
    TMetaFile FMetaFile;
};

void DragDropGraphics_Initialize();
void DragDropGraphics_Finalize();
