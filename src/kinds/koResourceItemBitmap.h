// Bitmaps: RT_BITMAP resources (a DIB without the file header) and resources of any type that hold a
// whole bitmap file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QSize>

#include "kinds/PictureBands.h"
#include "kinds/PictureJudge.h"
#include "kinds/koResourceItemImage.h"
#include "model/PictureBudget.h"
#include "platform/BitmapReducedRead.h"

#include <memory>

class TCustomBitmapResourceItem : public TCustomGraphicResourceItem, public IGraphicTransparentResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TCustomBitmapResourceItem, TCustomGraphicResourceItem)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int ColorDepth READ ColorDepth WRITE SetColorDepth)

public:
    TCustomBitmapResourceItem();
    explicit TCustomBitmapResourceItem(const TResourceIdent& AResName);
    ~TCustomBitmapResourceItem() override;

    static QString ResourceTypeName() { return QStringLiteral("Bitmap"); }
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data);
    RESOURCE_ITEM_ORDINAL_TYPE(TCustomBitmapResourceItem, RT_BITMAP)
    static bool HandlesFile(const QString& Filename, TStream* Data);
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcCreate, rcLoad, rcSave}; }
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);

    // The picture. The bytes as read are decoded when it is first asked for, charged to the module's
    // picture budget from their header; raises what keeps them from decoding (EPictureBudget, damage).
    const TBitmap& Bitmap() const;
    void SetBitmap(const TBitmap& Value);
    // Rows of the picture from Top on, of the width, depth and palette the picture has, copied into it in
    // place: an edit of some rows changes those rows only, and the header stays. Bytes as read that hold
    // their pixels as they are (24 or 32 bits, uncompressed) take the rows in place, still not decoded.
    // False, with nothing changed, when they do not fit the picture; raises what keeps the bytes as read
    // from decoding.
    bool SetBitmapRows(int Top, const TBitmap& Rows);
    void SetWidth(int Value);
    void SetHeight(int Value);
    virtual void SetColorDepth(int Value);

    void Clear() override;
    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;
    QByteArray BytesHeld() const override { return FData.isEmpty() ? QByteArray() : FData; }
    // Rows on their way into a worker's copy of the bytes are written laid over the bytes held.
    bool SavesAwaitingResult() const override { return true; }
    void LoadFromFileStream(TStream& Stream) override;
    void SaveToFileStream(TStream& Stream) override;
    void InitializeNewItem() override;
    // The bytes held, else the pixels, size, depth and palette the bytes decode to (a picture small enough
    // to compare at each change: a big one by the rows written since it was those bytes, else on a worker).
    // Saved while its rows were on their way into a worker's copy of its bytes, the item is compared with what
    // that save wrote (ContentAsRead stands for it), by the rows written since.
    bool ContentIs(const QByteArray& Bytes) override;
    QByteArray ContentAsRead() const override;
    void AfterSave() override;

    // Decodes RT_BITMAP data (Size bytes from the stream's position) into Bitmap.
    static void LoadBitmapResource(TBitmap& Bitmap, TStream& Stream, int64_t Size);
    // Any item's data decoded as RT_BITMAP data; null when it is no bitmap.
    static std::unique_ptr<TBitmap> ItemToBitmap(TCustomResourceItem* Item);
    // While the picture is not decoded: the bytes as read as a bitmap file, and the sides its header
    // gives; else empty. A view reads such a file at the size it shows.
    QByteArray UndecodedFile(QSize* Sides = nullptr) const;
    // The same in parts: the bytes as read shared behind a file header, not copied.
    TBitmapFileParts UndecodedFileParts(QSize* Sides = nullptr) const;
    // While the item holds bytes as read (decoded or not, or edited in place): those bytes as a bitmap file
    // in parts (the bytes shared, not copied) and the sides its header gives; else empty.
    TBitmapFileParts FilePartsAsRead(QSize* Sides = nullptr) const;
    const QByteArray& BytesAsRead() const;
    bool PixelsDecoded() const { return !FNeedDecode && !FBitmap->Empty(); }
    // The picture decoded elsewhere (a worker reading it for an editor) from the file FilePartsAsRead gave
    // while the item held Bytes (BytesAsRead): taken as the item's decoding of them, so they are not
    // decoded again. False, with nothing taken, when the item holds other bytes or its pixels already.
    bool TakeDecoded(TBitmap&& Picture, const QByteArray& Bytes);
    // Bytes the item held, given back by edits that came back to the pixels it holds: those pixels stay as
    // their decoding and the bytes are saved as they are; bytes edited in place are replaced by them when
    // of the same size and header. False, with nothing changed, otherwise, and for a palette that shows a
    // colour twice (the rows given back may hold the other entry).
    bool TakeBackBytes(QByteArray Bytes);
    // Rows are about to be written into the bytes held (a stroke waits to be written): bytes mapped from
    // the module's file, or shared (a save's bytes kept as read), are copied on a worker from now, so that the first rows written wait for no copy
    // of the whole picture on the window's thread. Rows written before the copy is made go to the worker,
    // which puts them into its copy; meanwhile the item awaits that result (ItemAwaitsResult): it takes it
    // once the worker hands it over (a timer of the item looks), or when its bytes are read first.
    void PrepareDataRows();
    // For tests: run on the worker before it copies, so that a test can hold the copy under way.
    static inline std::function<void()> DataRowsCopyStarts;
    // For tests: run on the worker before it encodes an edited picture (StartEncoding).
    static inline std::function<void()> EncodingStarts;

    // IGraphicTransparentResourceItem
    TResourceItemTransparencyMethod GetTransparencyMethod() override;
    TColor GetTransparentColor() override;
    bool GetSupportsInverseMask() override { return false; }
    void GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                    std::unique_ptr<TBitmap>& InverseMask) override;
    void SetBitmaps(const TBitmap& Bitmap, const TBitmap* Mask, const TBitmap* InverseMask) override;

protected:
    int GetWidth() const override;
    int GetHeight() const override;
    TColorDepth GetColorDepth() const override;
    int GetSize() const override;

    // Back at the bytes read: they are held again (run-length encoding and all), the pixels kept decoded.
    void TakeBackContent(const QByteArray& Bytes) override;
    // The bytes as read (FData) as a bitmap file in parts; the kinds differ in what the bytes hold.
    virtual TBitmapFileParts DataAsFileParts() const;
    // The same joined (a copy).
    QByteArray DataAsFile() const;
    // The bytes as read decoded into Bitmap.
    void DecodeData(TBitmap& Bitmap) const;
    // The bytes as read kept, the picture left to decode: its size and depth come from the header.
    void KeepData(QByteArray Data, const QByteArray& File);
    void EnsureBitmap() const;
    // The decoding of the bytes as read, charged in full once it holds pixels.
    void Decoded(TBitmap&& Picture) const;
    // The pixels held are the decoding of the bytes held: charged, and let go when room is needed.
    void HoldDecoded() const;
    // The rows written into the bytes held (RT_BITMAP data not decoded, 24 or 32 bits uncompressed, of
    // the usual colour masks), which stay undecoded; false, with nothing changed, for other bytes or rows.
    bool SetDataRows(int Top, const TBitmap& Rows);
    // After an edit has changed FBitmap: the bytes as read go, the new pixels are charged.
    void Edited();
    // The edited pixels written as the item's bytes and let go (their charge with them): they decode from
    // those bytes when needed again. Nothing changes when they cannot be written.
    void KeepPixelsAsData();
    void DropData();

    std::unique_ptr<TBitmap> FBitmap;
    // The bytes as read while the item is unchanged: saved as they are, decoded on first need.
    QByteArray FData;
    mutable bool FNeedDecode = false;
    int FHeaderWidth = 0;
    int FHeaderHeight = 0;
    TColorDepth FHeaderDepth = 24;
    mutable TPictureCharge FCharge;
    // The copy PrepareDataRows makes of the mapped or shared bytes; null when none is made.
    std::shared_ptr<struct TDataRowsCopy> FDataRowsCopy;
    // The bytes held as bytes of the item's own, the copy made ahead taken when it is of them.
    QByteArray DetachedData();
    // Rows stored at byte offsets of the bytes held, handed to the copy under way; false when no copy is under
    // way (or it is done): the caller writes them itself.
    bool QueueDataRows(std::vector<std::pair<qsizetype, QByteArray>>& Rows);
    bool DataRowsCopyUnderWay() const;
    // The copy with the rows queued taken as the item's bytes, waiting for the worker when Wait (else only
    // when it has finished). On the item's own thread only; a reader elsewhere takes the bytes as they stand.
    void TakeDataRowsCopy(bool Wait) const;
    // The copy under way forgotten (the bytes it was of are replaced); what it queued goes with it.
    void DropDataRowsCopy();
    // While a copy is under way: the bytes held written with the rows queued for it laid over them (what
    // the copy will hold), after Head, without waiting for the worker; false, with nothing written, otherwise.
    bool WriteDataWithQueuedRows(TStream& Stream, const QByteArray& Head = {});
    bool HeldBytesWithRows(QByteArray& Bytes, TRowsOver& Rows) override;
    // The rows queued for the copy under way, the last one at each offset; false when no copy is under way.
    bool QueuedRowsOver(TRowsOver& Rows) const;
    // A save writes the bytes held with Rows laid over them: what it wrote is what the item is compared with
    // once the save is through (AfterSave), until the copy comes with the item unchanged.
    void SavingWithRows(const TRowsOver& Rows);
    // The copy whose rows a save wrote that way: once it comes, the item still unchanged keeps it as the
    // bytes saved.
    std::weak_ptr<struct TDataRowsCopy> FSavedBeforeCopy;
    // What such a save wrote: the bytes held then, the rows laid over them, and the offsets of rows written
    // into the item since; Form stands for it as the content saved (ContentAsRead).
    struct TSavedOver {
        QByteArray Form;
        QByteArray Bytes;
        std::map<qsizetype, QByteArray> Rows;
        std::set<qsizetype> Written;
    };
    std::optional<TSavedOver> FSavedOver, FSavingOver;
    // Whether the item holds what the save wrote (FSavedOver), by the rows written since.
    bool SavedOverIs() const;
    class QTimer* FDataRowsWatch = nullptr;

    // Edited pixels whose file form costs a pass over all of them (run-length encoded) are encoded on a
    // worker once they change: the inspector's size, a save and the bytes a save keeps take that encoding
    // rather than make one on the window's thread. The pixels stay the item's meanwhile (an editor opens
    // on them without waiting); a timer of the item starts the worker once the write that changed them has
    // put all its rows in, and takes the bytes once the worker hands them over; a reader of the bytes (a
    // save) takes them first.
    void QueueEncoding();
    void StartEncoding();
    // The encoding taken as the item's bytes (waiting for the worker when Wait, else only when it is done).
    void TakeEncoding(bool Wait) const;
    // The encoding under way forgotten (the pixels it was of are replaced).
    void DropEncoding();
    // Bytes just encoded of the pixels held (by a worker, or by a save) kept as the item's bytes, the pixels
    // staying as their decoding: a later save, and the bytes a save keeps, share them.
    void HoldEncoded(QByteArray Bytes);
    // A big picture encoded by its module's save (on the item's thread): the bytes written are kept as the
    // item's, so that those the save keeps as the file's are the same, not a second encoding.
    bool KeepsSaveEncoding() const;
    // The size shown while an encoding is under way: the bytes the item held before the change.
    int SizeWhileEncoding() const { return FSizeBefore; }
    bool Encoding() const { return FEncoding || FEncodingQueued; }
    std::shared_ptr<struct TBitmapEncoding> FEncoding;
    bool FEncodingQueued = false;
    class QTimer* FEncodingWatch = nullptr;
    int FSizeBefore = 0;
    TPictureDigestAsRead FDigestAsRead;
    // Bytes held undecoded whose rows are written in place (SetDataRows): the shared bytes the first row
    // written into made the item's own, and the offsets of the rows written since. Those rows alone tell
    // whether the bytes are those again: a big picture is neither hashed nor compared whole for it.
    // Counted from the bytes first written into (mostly those read) and from the last two shared anew (a
    // save's, kept as read, and those held since): another holder of the bytes does not end the count from
    // the ones a change may come back to.
    struct TRowsFrom {
        QByteArray Bytes;
        std::set<qsizetype> Written;
    };
    std::vector<TRowsFrom> FRowsFrom;
    size_t FRowBytes = 0;
    int FRowBits = 0;
    void ForgetRowsWritten();
    // Count rows written in place at First, First + Step, ... (RowBytes of pixels each, at Bits a pixel).
    void NoteRowsWritten(qsizetype First, qsizetype Count, int64_t Step, size_t RowBytes, int Bits);
    // Whether the bytes held are Bytes, by the rows written in place since the bytes were those; none when
    // the rows written are not counted from Bytes.
    std::optional<bool> RowsWrittenAre(const QByteArray& Bytes) const;
    // Whether the held rows at Written are those Then gives for each offset (rows on their way included).
    bool WrittenRowsAre(const std::set<qsizetype>& Written, const std::function<const char*(qsizetype)>& Then) const;
    // Decoded pixels that are the decoding of bytes held (FPixelsOf): the rows written since (SetBitmapRows)
    // as they were, so that whether the pixels are those bytes' again is told by those rows alone.
    struct TRowsBefore {
        bool Valid = false;
        QByteArray Of;
        std::map<int, QByteArray> Rows;
    };
    mutable TRowsBefore FRowsBefore;
    bool FWritingRows = false;
    std::optional<bool> DecodedRowsAre(const QByteArray& Bytes) const;
    // A big picture: whether it is what was read, found on a worker (ContentIs answers once it is known).
    std::unique_ptr<class TPictureJudge> FJudge;
    bool BigContentIs(const QByteArray& Bytes);
};

class TBitmapResourceItem : public TCustomBitmapResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TBitmapResourceItem, TCustomBitmapResourceItem)

public:
    using TCustomBitmapResourceItem::TCustomBitmapResourceItem;
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);
};

// A whole bitmap file under any type.
class TDIBResourceItem : public TCustomBitmapResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TDIBResourceItem, TCustomBitmapResourceItem)

public:
    using TCustomBitmapResourceItem::TCustomBitmapResourceItem;
    static QString ResourceTypeName() { return QStringLiteral("DIB"); }
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data);
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcLoad, rcSave}; }
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);

    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;

protected:
    int GetSize() const override;
    TBitmapFileParts DataAsFileParts() const override;
};

void koResourceItemBitmap_Initialize();
void koResourceItemBitmap_Finalize();
