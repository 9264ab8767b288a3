// PNG images under any type (created under the named type "PNG").
#pragma once

#include "kinds/PictureBands.h"
#include "kinds/PictureJudge.h"
#include "kinds/koResourceItemImage.h"
#include "model/PictureBudget.h"
#include "platform/PngImage.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

struct TPngEncodeJob;
struct TPNGHead;

class TPNGResourceItem : public TCustomGraphicResourceItem, public IGraphicTransparentResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TPNGResourceItem, TCustomGraphicResourceItem)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString ItemType READ FriendlyTypeName WRITE SetItemType)
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)

public:
    explicit TPNGResourceItem(const TResourceIdent& AResName = TResourceIdent());
    ~TPNGResourceItem() override;

    static QString ResourceTypeName() { return QStringLiteral("PNG image"); }
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data);
    static bool HandlesFile(const QString& Filename, TStream* Data);
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcLoad, rcSave}; }
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);

    // The image. The bytes as read are decoded when it is first asked for, charged to the module's
    // picture budget from their header; raises what keeps them from decoding (EPictureBudget, damage).
    const TPngImage& Image() const;
    void SetImage(const TPngImage& Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    // Any picture: a 32-bit bitmap brings its alpha along.
    void AssignBitmap(const TBitmap& Bitmap);
    // Rows of the picture from Top (ARGB32, straight alpha, the picture's width) taken in the image's own
    // colour type, its palette kept (TPngImage::SetArgbRows), the rest of the picture as it was: a change of
    // the item whose PNG is encoded when it is asked for. False, with nothing changed, when they do not fit
    // the picture or its colour type, or its bytes as read cannot be decoded: the whole picture is given then.
    bool SetImageRows(int Top, const QImage& Rows);
    // The PNG drawn into a new bitmap: 32 bits with alpha when it has any transparency, else 24 bits.
    TBitmap ToBitmap() const;
    // The bytes as read while the item is unchanged (empty once edited).
    const QByteArray& BytesAsRead() const { return FData; }
    bool PixelsDecoded() const { return !FNeedDecode && !FImage->Empty(); }
    // Bytes the item held, given back by edits that came back to the pixels it holds: those pixels stay as
    // their decoding (with the palette the bytes give) and the bytes are saved as they are. False, with
    // nothing changed, when the pixels are not decoded or the bytes' header cannot hold them.
    bool TakeBackBytes(QByteArray Bytes);

    void Clear() override;
    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;
    void InitializeNewItem() override;
    // The bytes held, else the pixels, colour type, bit depth, palette and transparency the bytes decode
    // to (a picture small enough to compare at each change: a big one edited in the bitmap editor is
    // judged there, by its rows).
    bool ContentIs(const QByteArray& Bytes) override;

    // IGraphicTransparentResourceItem
    TResourceItemTransparencyMethod GetTransparencyMethod() override;

Q_SIGNALS:
    // The size of a big picture asked while it was not encoded (answered then with the size before) is
    // known: the PNG encoded on a worker meanwhile.
    void SizeKnown();

public:
    TColor GetTransparentColor() override { return clNone; }
    bool GetSupportsInverseMask() override { return false; }
    void GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                    std::unique_ptr<TBitmap>& InverseMask) override;
    void SetBitmaps(const TBitmap& Bitmap, const TBitmap* Mask, const TBitmap* InverseMask) override;

protected:
    int GetWidth() const override { return FNeedDecode ? FHeaderWidth : FImage->Width(); }
    int GetHeight() const override { return FNeedDecode ? FHeaderHeight : FImage->Height(); }
    TColorDepth GetColorDepth() const override;
    uint64_t GetColorCount() const override;
    QString GetDescription() const override;
    int GetSize() const override;

protected:
    // Back at the bytes read: they are held again, the pixels kept decoded.
    void TakeBackContent(const QByteArray& Bytes) override;

private:
    void ResetImage();
    void EnsureImage() const;
    // The pixels decoded from FData: they make room for other pictures when needed, decoded again later.
    void HoldDecoded() const;
    // After an edit has changed FImage: the bytes as read go, the new pixels are charged.
    void Edited();
    // The edited pixels let go (their charge with them) once written as a PNG, which becomes the bytes
    // held: they decode from those when needed again. A big picture not encoded yet stays until its
    // encoding ends.
    void KeepEncodedAsData();
    // The header of the bytes held (FData) as the item answers it while they are not decoded.
    void TakeHead(const TPNGHead& Head);
    std::unique_ptr<TPngImage> FImage;
    // The bytes as read while the item is unchanged: saved as they are, decoded on first need.
    QByteArray FData;
    mutable bool FNeedDecode = false;
    int FHeaderWidth = 0;
    int FHeaderHeight = 0;
    bool FHeaderTransparent = false;
    bool FHeaderPalette = false;
    int FHeaderBitDepth = 8;
    int FHeaderColors = 0;
    // A transparency chunk or an alpha channel.
    bool HasTransparency() const;
    mutable TPictureCharge FCharge;
    // The PNG as written since the last change, encoded when first asked (its size, its bytes, a save):
    // one encoding serves all of them. Empty until then.
    mutable QByteArray FEncoded;
    // An encoding under way on a worker, which a second asker waits for instead of encoding again.
    mutable std::shared_ptr<TPngEncodeJob> FEncoding;
    // Counts the changes, so that an encoding of pixels changed since is not kept.
    uint64_t FGeneration = 0;
    // The PNG as written; Answer lets the window paint while a big picture encodes on a worker.
    const QByteArray& Encoded(bool Answer) const;
    void Reencode();
    // Starts the encoding of a big picture on a worker unless one runs; a timer of the item takes its bytes
    // when done and tells SizeKnown.
    void StartEncoding() const;
    void TakeFinishedEncoding();
    // Once an encoding ends: the pixels that the budget asked for while it ran go.
    void GiveAskedRoom();
    mutable class QTimer* FEncodingWatch = nullptr;
    // The size last known (as read or encoded), answered while an encoding is under way.
    mutable int FKnownSize = 0;
    TPictureDigestAsRead FDigestAsRead;
    // Decoded pixels that are the decoding of bytes held: the rows written since (SetImageRows) as they
    // showed, so that whether the pixels show those bytes' picture again is told by those rows alone (a big
    // picture without a worker's comparison of the whole).
    struct TRowsBefore {
        bool Valid = false;
        QByteArray Of;
        std::map<int, std::vector<QRgb>> Rows;
    };
    mutable TRowsBefore FRowsBefore;
    bool FWritingRows = false;
    // Row Y as it shows, a fully transparent pixel as 0.
    std::vector<QRgb> ShownRow(int Y) const;
    std::optional<bool> DecodedRowsAre(const QByteArray& Bytes) const;
    // A big picture: whether it is what was read, found on a worker (ContentIs answers once it is known).
    std::unique_ptr<TPictureJudge> FJudge;
    bool BigContentIs(const QByteArray& Bytes);
};

void koResourceItemPNG_Initialize();
void koResourceItemPNG_Finalize();
