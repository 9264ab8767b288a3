#include "koGraphics32Clipboard.h"

#include "pixels/koGraphics32File.h"

#include "dragdrop/DragDropGraphics.h"
#include "dragdrop/MimeDataObject.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdlib>
#include <cstring>
#include <memory>

const char* const SInsufficientClipboardData = "Insufficient clipboard data";
const char* const SInconsistentClipboardData = "Inconsistent clipboard data";

namespace {

constexpr int V5HeaderSize = 124;
// The block has room for three masks after the header, as the platform's allocation gives it.
constexpr int MaskRoom = 12;

const char* const MimePng = "image/png";
const char* const MimeBmp = "image/bmp";

// Our copy as the clipboard holds it: the data object with the version-5 block, and the PNG and BMP
// files other programs ask for, made when asked.
class TBitmap32MimeData : public TDataObjectMimeData {
public:
    TBitmap32MimeData(IDataObjectPtr DataObject, const TBitmap32& Bitmap)
        : TDataObjectMimeData(std::move(DataObject)), FBitmap(Bitmap)
    {
    }

    QStringList formats() const override
    {
        QStringList result = TDataObjectMimeData::formats();
        for (const char* type : {MimePng, MimeBmp})
            if (!result.contains(QLatin1String(type))) result << QString::fromLatin1(type);
        return result;
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType == QLatin1String(MimePng)) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            if (!writer.write(FBitmap.ToQImage())) return QVariant();
            return bytes;
        }
        if (mimeType == QLatin1String(MimeBmp)) {
            TBytesStream stream;
            SaveBitmap32ToStream(FBitmap, stream);
            return stream.Bytes();
        }
        return TDataObjectMimeData::retrieveData(mimeType, type);
    }

private:
    TBitmap32 FBitmap;
};

} // namespace

uint16_t DIBV5ClipboardFormat()
{
    return RegisterClipboardFormat(QStringLiteral("CF_DIBV5"));
}

QString DIBV5MimeType()
{
    return MimeTypeOfClipboardFormatName(QStringLiteral("CF_DIBV5"));
}

QByteArray Bitmap32ToDIBV5(const TBitmap32& Bitmap)
{
    TBytesStream stream;
    SaveBitmap32DIBToStream(Bitmap, stream);
    return stream.Bytes();
}

bool ReadBitmap32DIBV5(const QByteArray& Block, TBitmap32& Bitmap)
{
    if (Block.size() < V5HeaderSize) throw Exception(QString::fromLatin1(SInsufficientClipboardData));
    const TBinaryReader r(Block);
    if (r.U32(0) != uint32_t(V5HeaderSize)) throw Exception(QString::fromLatin1(SInconsistentClipboardData));

    const int32_t width = int32_t(r.U32(4));
    const int32_t height = int32_t(r.U32(8));
    const uint32_t compression = r.U32(16);
    // Only bottom-up rows of a real size are taken; a negative width or height would size nothing.
    if (r.U16(12) != 1 || r.U16(14) != 32 || width <= 0 || height <= 0) return false;
    if (compression == BI_BITFIELDS) {
        if (r.U32(40) != 0x00FF0000u || r.U32(44) != 0x0000FF00u || r.U32(48) != 0x000000FFu ||
            r.U32(52) != 0xFF000000u)
            return false;
    } else if (compression != BI_RGB) {
        return false;
    }
    // The field is 32 bits, so sides whose product of pixels does not fit it are refused before the
    // product is taken; unsigned, so that no product wraps around to match the field.
    if (uint64_t(width) * uint64_t(height) > uint64_t(UINT32_MAX / 4)) return false;
    const int64_t imageSize = int64_t(uint64_t(width) * uint64_t(height) * 4);
    if (imageSize != int64_t(r.U32(20))) return false;
    const int64_t pixels =
        int64_t(V5HeaderSize) + (compression == BI_BITFIELDS ? MaskRoom : 0) + int64_t(r.U32(32)) * 4;
    // The header's word alone does not make the pixels be there.
    if (!r.Has(pixels, imageSize)) return false;

    Bitmap.SetSize(width, height);
    const int64_t rowSize = int64_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(Bitmap.ScanLine(height - 1 - y), Block.constData() + pixels + y * rowSize, size_t(rowSize));
    Bitmap.Changed();
    return true;
}

QMimeData* CreateBitmap32MimeData(const TBitmap32& Bitmap)
{
    auto object = std::make_shared<TMemoryDataObject>();
    object->Add(DIBV5ClipboardFormat(), Bitmap32ToDIBV5(Bitmap), TYMED_HGLOBAL | TYMED_ISTREAM, -1, MaskRoom);
    return new TBitmap32MimeData(std::move(object), Bitmap);
}

bool CopyBitmap32ToClipboard(const TBitmap32& Bitmap)
{
    QGuiApplication::clipboard()->setMimeData(CreateBitmap32MimeData(Bitmap), QClipboard::Clipboard);
    return true;
}

namespace {

// The sides a packed DIB's header gives (any version; a negative height is top-down).
bool DIBHeaderSides(const QByteArray& Block, int64_t& Width, int64_t& Height)
{
    const TBinaryReader r(Block);
    if (!r.Has(0, 12)) return false;
    if (r.U32(0) == 12) {
        Width = r.U16(4);
        Height = r.U16(6);
    } else {
        Width = std::abs(int64_t(int32_t(r.U32(4))));
        Height = std::abs(int64_t(int32_t(r.U32(8))));
    }
    return true;
}

} // namespace

bool DataObjectPictureSides(IDataObject* Data, int64_t& Width, int64_t& Height)
{
    if (!Data) return false;
    // The blocks a paste reads first, in its order; the standard picture of another program's data is
    // measured from the file it offers, since its DIB is made by decoding that file.
    if (const auto block = GetDataBytes(Data, DIBV5ClipboardFormat()); block && DIBHeaderSides(*block, Width, Height))
        return true;
    if (auto* mime = dynamic_cast<TMimeDataObject*>(Data)) return mime->PictureSides(Width, Height);
    if (const auto dib = GetDataBytes(Data, CF_DIB)) return DIBHeaderSides(*dib, Width, Height);
    return false;
}

bool ClipboardPictureSides(int64_t& Width, int64_t& Height)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return false;
    TMimeDataObject object(data);
    return DataObjectPictureSides(&object, Width, Height);
}

bool PasteBitmap32FromClipboard(TBitmap32& Bitmap)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return false;
    TMimeDataObject object(data);
    if (const auto block = GetDataBytes(&object, DIBV5ClipboardFormat()))
        if (ReadBitmap32DIBV5(*block, Bitmap)) return true;

    // The standard picture: PNG, BMP or an image, which the data-transfer layer gives as a DIB.
    const auto dib = GetDataBytes(&object, CF_DIB);
    if (!dib) return false;
    TBitmap picture;
    if (!DIBToBitmap(dib->constData(), dib->size(), picture) || picture.Empty()) return false;
    // Depths below 32 bits show opaque; a 32-bit picture keeps its alpha (Linux programs send PNGs
    // with alpha).
    Bitmap.Assign(picture.ToQImage());
    Bitmap.Changed();
    return true;
}

bool CanPasteBitmap32()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return false;
    TMimeDataObject object(data);
    const auto offers = [&](uint16_t cf) {
        return object.QueryGetData(TFormatEtc{cf, false, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}) == S_OK;
    };
    return offers(DIBV5ClipboardFormat()) || offers(CF_DIB);
}
