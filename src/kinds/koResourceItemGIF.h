// GIF images under any type (created under the named type "GIF"): the item owns the image, and one
// child item per frame stands for that frame, so that frames show as frame buttons and are edited
// through the image faces.
#pragma once

#include "kinds/koResourceItemImage.h"
#include "model/PictureBudget.h"
#include "platform/GifImage.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TGIFResourceItemFrame;

class TGIFResourceItem : public TBasicGraphicResourceItem,
                         public ISequencedResourceItem,
                         public IGraphicTransparentResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TGIFResourceItem, TBasicGraphicResourceItem)
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString ItemType READ FriendlyTypeName WRITE SetItemType)
    Q_PROPERTY(int BackgroundColorIndex READ BackgroundColorIndex WRITE SetBackgroundColorIndex)
    Q_PROPERTY(bool Loop READ Loop WRITE SetLoop)
    Q_PROPERTY(int LoopCount READ LoopCount WRITE SetLoopCount)
    Q_PROPERTY(bool Transparent READ Transparent)

public:
    explicit TGIFResourceItem(const TResourceIdent& AResName = TResourceIdent());
    ~TGIFResourceItem() override;

    static QString ResourceTypeName() { return QStringLiteral("GIF image"); }
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data);
    static bool HandlesFile(const QString& Filename, TStream* Data);
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcLoad, rcSave}; }
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);
    // The 6x6x6 colour cube, channel values 0, 51, ... 255; entry 36j + 6k + l has j in the blue,
    // k in the green and l in the red byte.
    static TColorArray DefaultPalette();

    // The image with its frames: an item read from a module makes them when first asked.
    const TGIFImage& Image() const
    {
        DecodeIfPending();
        return *FImage;
    }
    TGIFImage& Image()
    {
        DecodeIfPending();
        return *FImage;
    }
    void SetImage(const TGIFImage& Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    int BackgroundColorIndex() const { return Image().BackgroundColorIndex(); }
    void SetBackgroundColorIndex(int Value);
    bool Loop() const
    {
        DecodeIfPending();
        return FLoop;
    }
    void SetLoop(bool Value);
    int LoopCount() const
    {
        DecodeIfPending();
        return FLoopCount;
    }
    void SetLoopCount(int Value);
    bool Transparent() const { return Image().IsTransparent(); }
    // The global colour map.
    TColorArray Palette() const { return Image().GlobalColorMap().ExportPalette(); }
    void SetPalette(const TColorArray& Value);
    int FrameCount() const;
    TGIFResourceItemFrame* Frame(int Index) const;

    void Clear() override;
    // A change that brings the image back to what it was read or last saved as (a property typed back,
    // a check box clicked twice) gives it those bytes again, unmarked, as an editor's undo does.
    void Changed() override;
    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;
    // The image as last encoded; while a big image's encoding after a change runs on a worker
    // (ItemAwaitsResult), the bytes as they stood before that change, which tell its kind as well.
    QByteArray BytesHeld() const override;
    // For tests: run on the worker before it encodes a changed image, so that a test can hold the encoding.
    static inline std::function<void()> EncodingStarts;
    void AfterSave() override;
    TCustomResourceItem* CreateChild() override;
    void ChildNotification(TCustomResourceItem* Child, TResourceChildNotification Notification) override;
    void InitializeNewItem() override;

    using TBasicGraphicResourceItem::Assign;
    using TBasicGraphicResourceItem::AssignTo;
    // A picture (a GIF image among them) replaces the image; another GIF item brings its loop too.
    void Assign(const TGraphic& Source) override;
    void Assign(QObject* Source) override;
    // The image itself when it has no frames, else the first frame.
    void AssignTo(TGraphic& Dest) override;

    // ISequencedResourceItem: the child item and the platform frame move alike.
    void MoveFrame(int CurIndex, int NewIndex) override;
    // IGraphicTransparentResourceItem: the first frame's face; without frames no transparency and
    // no bitmaps.
    TResourceItemTransparencyMethod GetTransparencyMethod() override;
    TColor GetTransparentColor() override { return TColor(0); }
    bool GetSupportsInverseMask() override { return false; }
    void GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                    std::unique_ptr<TBitmap>& InverseMask) override;
    void SetBitmaps(const TBitmap& Bitmap, const TBitmap* Mask, const TBitmap* InverseMask) override;

    // Read from a module, the item reads the blocks' headers alone (the screen's size, what the frames claim
    // of the budget, charged then) and makes the image's frames and their items when first used.
    bool CanDeferDecoding() const override { return true; }
    bool DecodesWhenFirstUsed() const override { return true; }

protected:
    // The logical screen, as the header gives it before the frames are made.
    int GetWidth() const override { return FImage->Width(); }
    int GetHeight() const override { return FImage->Height(); }
    void ReadHeader(const QByteArray& Bytes) override;
    int GetSize() const override;
    void BeforeDestruction() override;
    // Before the bytes go (a change of the image or of a frame starts), the image they stand for is noted.
    void DropLoadedData() override;

private:
    void ReleaseFrames();
    void BuildFrames();
    // Raises EPictureBudget when the image was read past its module's picture budget.
    void CheckDecoded() const;
    // Charges Claimed pixels of Frames frames to the module's budget; past it, keeps Data undecoded with the
    // reason and the screen's size alone. False then.
    bool TakeCharge(const QByteArray& Data, int Width, int Height, int Frames, int64_t Claimed);
    std::unique_ptr<TGIFImage> FImage;
    // The frames' pixels and the logical screen, charged from the headers before the frames decode.
    TPictureCharge FCharge;
    // Bytes read past the budget: kept undecoded and saved as they are; FRefusal says why.
    QByteArray FUndecoded;
    QString FRefusal;
    // The picture by itself holds more than the whole budget.
    bool FRefusalAlone = false;
    bool FLoop = false;
    int FLoopCount = 0;
    // Frames belong to no module: this item owns them while they are in its child list.
    TOwnedChildItems FFrames;
    // The length as written, -1 until asked after a change: writing encodes the image anew.
    mutable int FSize = -1;
    // The image as last written, until the next change: the size asked, the views' lookup and a save share
    // one encoding.
    QByteArray FEncoded;
    // The image as read or last saved with its bytes, noted when a change first lets them go: what a
    // save writes of it but the pixels, and the pixels of each frame (shared with the frames until they
    // change), so that no change encodes the image to compare it.
    struct TCleanImage {
        bool Valid = false;
        QByteArray Bytes;
        QByteArray Fingerprint;
        std::vector<QByteArray> Pixels;
        bool ModuleMarked = true;
        int StructureChanges = 0;
    } FClean;
    QByteArray CleanFingerprint() const;
    bool AtCleanImage() const;
    // A big image changed is encoded on a worker from a copy of it (the views' lookup, its size and a save
    // take the bytes once handed over; a reader that cannot wait for them takes FBytesBefore), so that the
    // window does not encode it.
    void StartEncoding();
    void TakeEncoding(bool Wait);
    void DropEncoding();
    std::shared_ptr<struct TGIFEncoding> FEncoding;
    QByteArray FBytesBefore;
    class QTimer* FEncodingWatch = nullptr;
    bool FReading = false;
};

class TGIFResourceItemFrame : public TCustomGraphicResourceItem,
                              public IGraphicTransparentResourceItem,
                              public IGraphicPaletteResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TGIFResourceItemFrame, TCustomGraphicResourceItem)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int ColorDepth READ ColorDepth WRITE SetColorDepth)
    Q_PROPERTY(bool Interlaced READ Interlaced WRITE SetInterlaced)
    Q_PROPERTY(bool SharedPalette READ SharedPalette WRITE SetSharedPalette)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(int TransparentColorIndex READ TransparentColorIndex WRITE SetTransparentColorIndex)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(GifTypes::TDisposalMethod Disposal READ Disposal WRITE SetDisposal)
    Q_PROPERTY(QStringList Comment READ Comment WRITE SetComment)
    // A frame is in its image's language; it has none of its own to set.
    Q_PROPERTY(TLanguageID Language READ ImageLanguage)

public:
    // Stands for Frame (owned: the frame leaves its image with the item).
    TGIFResourceItemFrame(const TResourceIdent& AResName, TGIFFrame* AFrame);
    explicit TGIFResourceItemFrame(const TResourceIdent& AResName = TResourceIdent());
    ~TGIFResourceItemFrame() override;

    static QString ResourceTypeName() { return QStringLiteral("GIF Frame"); }
    static TResourceItemCapabilities Capabilities() { return {rcCreate}; }
    static TResourceItemClass ParentClass() { return TGIFResourceItem::ClassInfo(); }

    TGIFFrame* Frame() const { return FFrame; }
    TGIFResourceItem* GIFItem() const;
    int Left() const { return FFrame->Left(); }
    void SetLeft(int Value);
    int Top() const { return FFrame->Top(); }
    void SetTop(int Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetColorDepth(int Value);
    bool Interlaced() const { return FFrame->Interlaced(); }
    void SetInterlaced(bool Value);
    // Uses the image's global map (its own map is empty).
    bool SharedPalette() const { return FFrame->ColorMap().Empty(); }
    void SetSharedPalette(bool Value);
    bool Transparent() const { return FFrame->Transparent(); }
    void SetTransparent(bool Value);
    int TransparentColorIndex() const { return FFrame->TransparentColorIndex(); }
    void SetTransparentColorIndex(int Value);
    int Delay() const { return FFrame->Delay(); }
    void SetDelay(int Value);
    TDisposalMethod Disposal() const { return FFrame->Disposal(); }
    void SetDisposal(TDisposalMethod Value);
    QStringList Comment() const;
    void SetComment(const QStringList& Value);
    TLanguageID ImageLanguage() const;

    void Changed() override;
    void LoadFromStream(TStream&, int64_t) override {}
    void InitializeNewItem() override;
    using TCustomGraphicResourceItem::Assign;
    using TCustomGraphicResourceItem::AssignTo;
    void Assign(const TGraphic& Source) override;
    void AssignTo(TGraphic& Dest) override;

    // IGraphicTransparentResourceItem
    TResourceItemTransparencyMethod GetTransparencyMethod() override { return Transparent() ? rtmMask : rtmNone; }
    TColor GetTransparentColor() override { return TColor(0); }
    bool GetSupportsInverseMask() override { return false; }
    void GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>& Mask,
                    std::unique_ptr<TBitmap>& InverseMask) override;
    void SetBitmaps(const TBitmap& Bitmap, const TBitmap* Mask, const TBitmap* InverseMask) override;
    // Rows of the picture from Top (ARGB32, the frame's width) taken in the frame's own indices, its colour
    // map kept, the rest of the frame as it was: a pixel keeps its index where that entry shows its colour,
    // else takes the first entry of that colour (never the key for a pixel shown); a clear pixel of a
    // transparent frame takes the key. False, with nothing changed, when the rows do not fit the frame or a
    // colour is in no entry: the whole picture is given then.
    bool SetFrameRows(int Top, const QImage& Rows);
    // IGraphicPaletteResourceItem
    void GetPalette(TColorArray& Palette) override { Palette = FFrame->ActiveColorMap().ExportPalette(); }
    void SetPalette(const TColorArray& Palette) override;
    bool GetUsesPalette() override { return true; }

protected:
    // The bytes the frame takes in its GIF.
    int GetSize() const override;
    int GetWidth() const override { return FFrame->Width(); }
    int GetHeight() const override { return FFrame->Height(); }
    TColorDepth GetColorDepth() const override;
    TColorDepths GetSupportedColorDepths() const override { return {1, 2, 3, 4, 5, 6, 7, 8}; }
    // Frames live only in their GIF item.
    void DoSetModule(TCustomResourceModule* Value) override;

private:
    template <class Setter>
    void SetControl(bool Empty, bool Same, Setter Set);
    // An edit that needs the pixels decodes them before its batch opens: pixels that cannot decode refuse
    // the edit with nothing changed (the bytes as read kept, nothing marked).
    void DecodeFirst() const;
    // Frame of a frame item made without an image (by the registry): it owns that image.
    std::unique_ptr<TGIFImage> FOwnImage;
    TGIFFrame* FFrame = nullptr;
};

void koResourceItemGIF_Initialize();
void koResourceItemGIF_Finalize();
