// The preview of pictures: bitmaps, icons, cursors and any data a registered image format recognises,
// in a main pane and an optional second pane to the right or below.
#pragma once

#include "model/PictureBudget.h"
#include "shell/koResourceView.h"
#include "shell/koResourceViewDrawJob.h"

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPixmap;
class QSplitter;
class TBitmap;
class TGraphic;
class TGraphicResourceItemView;
class TCustomIconCursorResourceItem;

// The sign of the error strips of the picture views: a red disc with a white cross, 22 x 22.
QPixmap ViewErrorGlyph();

// The PNG bytes of an icon or cursor image whose bytes are the image as it is (nothing edited since they
// were read), which a view can decode at the size it shows; empty for other images. HotSpot, when given:
// a cursor's hot spot, (-1, -1) for an icon.
QByteArray IconImagePngAsRead(const TCustomIconCursorResourceItem* Item, QPoint* HotSpot = nullptr);

// Raises the budget's refusal when a picture of these sides could not be held whole by Item's module.
void CheckIconPngBudget(const TCustomIconCursorResourceItem* Item, const QByteArray& Png);

// The same for any picture item holding a PNG as read: an icon or cursor image, or a PNG item.
QByteArray PngAsRead(TCustomResourceItem* Item);
void CheckPngBudget(TCustomResourceItem* Item, const QByteArray& Png);
// The PNG of such an item at no more than Bound, checked first against the module's picture budget from
// its header's sides (a picture the budget could not hold whole is refused, as the item refuses to decode
// it); Full: the picture's own size.
QImage ShownPng(TCustomResourceItem* Item, const QByteArray& Png, QSize Bound, QSize* Full = nullptr);

// Raw picture data (a PNG, a JPEG, or an .ico or .cur file whose chosen image is a PNG) decoded at no more
// than Bound, row by row or reduced by the decoder as it reads; a null image for data of another kind,
// which is decoded whole. Full: the picture's own size. Cancel, when set, ends a JPEG's reading with a
// null image.
QImage ShownRawPicture(const QByteArray& Data, QSize Bound, QSize* Full = nullptr, const std::atomic<bool>* Cancel = nullptr);

enum TSecondaryView { svNone, svRight, svBottom };

// Where a pane of W x H draws a picture of w x h: the whole pane when stretched; the main pane keeps a
// picture that fits at its own size; otherwise scaled to fit with its aspect kept. Always centred.
QRect GraphicTargetRect(const QSize& Pane, const QSize& Image, bool Stretch, bool Primary);

// A pane of the view: paints the picture and hands its mouse to the view.
class TGraphicPaintBox : public QWidget {
    Q_OBJECT

public:
    TGraphicPaintBox(TGraphicResourceItemView* View, bool Primary, QWidget* Parent);
    bool Primary() const { return FPrimary; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    TGraphicResourceItemView* FView;
    bool FPrimary;
};

class TGraphicResourceItemView : public TCustomResourceItemView, public IResourceItemViewDrawJob {
    Q_OBJECT

public:
    explicit TGraphicResourceItemView(QWidget* Parent = nullptr);
    ~TGraphicResourceItemView() override;

    void SetResourceItem(TCustomResourceItem* Item) override;
    // Stretches the picture over Rect; nothing without a picture.
    // A PNG image as read that the view has not loaded is drawn and measured from its bytes and header.
    void Draw(QPainter& Canvas, const QRect& Rect) override;
    bool GetImageSize(QSize& Size) override;
    // Such a PNG of 2^20 pixels or more, or another picture a view reads on a worker, read at Size by the
    // worker of a thumbnail.
    std::function<QImage(const std::atomic<bool>* Cancel)> DrawJob(QSize Size) override;
    QString GetCaption() override;
    // A reload that fails on a change shows its message in the strip: the change itself went through.
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    // The picture as this view holds it: a picture larger than the view can show is held reduced
    // (GetImageSize still gives its own size).
    TGraphic* Image() const { return FImage.get(); }
    // Shows a copy of G (an icon becomes a bitmap); nullptr clears the view.
    void SetImage(const TGraphic* G);

    TSecondaryView SecondaryView() const { return FSecondaryView; }
    // A PNG as read of 2^20 pixels or more, or an RLE bitmap item larger than the screen not decoded yet,
    // is read at the size shown on a worker thread; meanwhile the panes stay white and this is true.
    bool Reading() const { return FReading != nullptr; }

    QWidget* PanelError;
    QLabel* Image1;
    QLabel* LabelError;
    QWidget* PanelPrimary;
    TGraphicPaintBox* PaintBoxPrimary;
    QSplitter* SplitterVertical;
    QWidget* PanelRight;
    TGraphicPaintBox* PaintBoxSecondary;
    QSplitter* SplitterHorizontal;
    QWidget* PanelBottom;
    QAction* ActionView1Transparent;
    QAction* ActionView1Stretch;
    QAction* ActionView2Transparent;
    QAction* ActionView2Stretch;
    QMenu* PopupActionBar1;
    QMenu* PopupActionBar2;

protected:
    void LoadView() override;
    // The live cursor is made when the view is first shown: a view that paints a thumbnail needs none.
    void showEvent(QShowEvent* Event) override;
    // The bytes the image formats look at: the item's data as it is.
    virtual void GetImageData(TCustomResourceItem* Item, TStream& Stream);

private:
    friend class TGraphicPaintBox;
    void ClearImage();
    void ApplyTransparency();
    // Replaces a picture larger than a screen by a copy reduced to fit one, and charges what the view
    // holds to the item's module.
    void ReduceImage();
    void ShowError(const QString& Message);
    // Runs Read on a worker (it raises what is wrong with the picture); the picture is taken when it
    // comes back.
    void StartReading(std::function<TBitmap(const std::atomic<bool>* Cancel)> Read);
    void ReadingDone(std::shared_ptr<TBitmap> Picture, const QString& Error);
    // Lets the picture and its shown images go when the module's budget needs their room; they are made
    // again once the event that asked is over.
    void DropCopies();
    // The live cursor of a cursor item, made on first use; none when it cannot be made.
    const QCursor* GetTestCursor();
    void UpdateTestCursor();
    void SetSecondaryView(TSecondaryView Value);
    void SplitterVerticalMoved();
    void SplitterHorizontalMoved();
    // The picture as shown, with or without its transparency; cached per setting.
    const QImage& ShownImage(bool Transparent);
    void PaintPane(TGraphicPaintBox* Box, QPainter& Canvas);
    void PaneMousePress(TGraphicPaintBox* Box, const QPoint& Pos);
    void PaneMouseMove(TGraphicPaintBox* Box, const QPoint& Pos);
    void PaneMouseRelease();

    TSecondaryView FSecondaryView = svNone;
    std::unique_ptr<TGraphic> FImage;
    // A picture decoded here from an item's raw bytes, charged to the item's module from its header.
    TPictureCharge FCharge;
    std::optional<QImage> FShown[2];
    // The picture's own size, when FImage holds it reduced.
    QSize FFullSize;
    // What the view holds (its picture and the images it paints), counted in the module's budget.
    TPictureCharge FHeld;
    // Made again after a drop: what is held then is not dropped again.
    bool FRemaking = false;
    std::optional<QCursor> FTestCursor;
    bool FHasTestCursor = false;
    bool FHasHotSpot = false;
    // The scribble of the held mouse button, drawn inverted over the pane it was started on.
    TGraphicPaintBox* FScribbleBox = nullptr;
    std::vector<QPoint> FScribble;
    QPoint FLastHotSpotPos;
    bool FNeedRepaint = false;
    QString FImageType;
    bool FLoaded = false;
    // The worker's result watcher (a child of the view) and its stop flag; null when none is under way.
    QObject* FReading = nullptr;
    std::shared_ptr<std::atomic<bool>> FReadingCancel;
    // Waiting for the item's last rows to go into its bytes on a worker (ItemAwaitsResult).
    QMetaObject::Connection FAwaitedResult;

    // The PNG bytes of an icon or cursor image as read while the view is not loaded, within the budget.
    QByteArray UnloadedIconPng();
    // While the view is not loaded, for a picture that is read on a worker (an RLE bitmap item larger than
    // Bound, raw JPEG or PNG data of 2^20 pixels or more, within the budget, a PNG or bitmap item of 2^20
    // pixels or more holding edited pixels): the reading at no more than Bound, Full its size; empty for
    // other pictures.
    std::function<TBitmap(const std::atomic<bool>*)> UnloadedBackgroundRead(QSize Bound, QSize& Full);
};

class TGraphicResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TGraphicResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
    static bool DrawsPictures() { return true; }
};

void koResourceViewGraphics_Initialize();
void koResourceViewGraphics_Finalize();
