/*
 * Decodes the pictures that a dialog's static controls show, so that each item and area is decoded
 * once and shared by every control that asks for it. Make looks through an item's pictures and
 * drops those whose item is gone, that failed, or whose source bytes changed. It then reuses a
 * picture that covers the request, widens one that has not started, or queues Start for the next
 * event-loop turn. Start charges the module's budget, then either crops or scales pixels the item
 * decodes on this thread, or hands a TDialogPictureRead to a worker whose result comes back
 * through a QFutureWatcher. Finish takes only the first result and emits Changed.
 */
#include "DialogControlPictures.h"

#include "koResourceItemBitmap.h"
#include "koResourceItemDialog.h"
#include "koResourceItemIconCursor.h"
#include "koResourceItemImage.h"
#include "model/koResourcesModule.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/BitmapReducedRead.h"
#include "platform/Icon.h"
#include "platform/PictureWorkers.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <cstring>

namespace {

// Pictures whose items decode them (edited pixels, icon images that are no PNG) are made on the window's
// thread from those pixels only up to this size: icon images are at most 256 pixels a side.
constexpr int64_t DialogPictureSyncPixels = int64_t(1) << 20;
// A bitmap file the reduced reader cannot read (an uncommon header) is decoded whole on the worker only up
// to this size.
constexpr int64_t DialogPictureWholePixels = int64_t(1) << 22;

// The bytes an item's picture is made from, shared: the same bytes give the same picture.
QByteArray DialogPictureSource(TCustomResourceItem* Item)
{
    // An icon whose stored bytes are not current gives an empty array here, and SameBytes never
    // matches an empty array.
    if (auto* icon = dynamic_cast<TCustomIconCursorResourceItem*>(Item)) return icon->HoldsCurrentBytes() ? icon->ResourceData() : QByteArray();
    if (auto* bitmap = dynamic_cast<TCustomBitmapResourceItem*>(Item)) return bitmap->BytesAsRead();
    return {};
}

// Compares identity, not content: two equal arrays at different addresses count as different, and
// an empty one never matches. An item that decodes its own pixels therefore gets a new picture at
// every Make once the old one has started.
bool SameBytes(const QByteArray& A, const QByteArray& B) { return !A.isEmpty() && A.constData() == B.constData() && A.size() == B.size(); }

QByteArray DialogPicturePng(TCustomResourceItem* Item)
{
    // Returns the icon or cursor bytes only when they are a PNG, checked by the eight-byte
    // signature. Anything else, and any non-icon item, gives an empty array.
    auto* icon = dynamic_cast<TCustomIconCursorResourceItem*>(Item);
    if (!icon || !icon->HoldsCurrentBytes()) return {};
    const QByteArray bytes = icon->ResourceData();
    // A cursor's bytes start with its hot spot.
    const int start = icon->GetImageType() == 2 ? 4 : 0;
    const TBinaryReader reader(bytes);
    if (!reader.Has(start, 8) || bytes.mid(start, 8) != QByteArray("\x89PNG\r\n\x1A\n", 8)) return {};
    // Drops the cursor's four hot-spot bytes so the result begins at the PNG signature.
    return start ? bytes.mid(start) : bytes;
}

// Pixel (x, y) of Shown taken from (Area.x() + x * Area.width() / Shown.width(), ...) of Source, as a
// picture of Source's depth and palette: a part or a reduction costs what it shows.
TBitmap DialogPicturePart(const TBitmap& Source, const QRect& Area, QSize Shown)
{
    // Nearest-pixel sampling into a new bitmap of the source's format. It throws rather than
    // return an empty bitmap when the allocation fails.
    TBitmap part(Shown.width(), Shown.height(), Source.PixelFormat());
    if (part.Empty()) throw EInvalidGraphicOperation(QStringLiteral("Out of memory for a picture of %1 x %2 pixels.").arg(Shown.width()).arg(Shown.height()));
    if (Source.BitCount() <= 8) part.SetPalette(Source.Palette());
    part.SetAlphaFormat(Source.AlphaFormat());
    // Bytes per pixel. This is 0 for depths below 8 bits, which are copied index by index, and 1
    // for 8 bits.
    const int bytes = Source.BitCount() / 8;
    for (int y = 0; y < Shown.height(); ++y) {
        // Widened to 64 bits before the multiply. Example: with an area of height 100 and a shown
        // height of 25, row y=3 reads source row Area.y()+12.
        const int sy = Area.y() + int(int64_t(y) * Area.height() / Shown.height());
        const uint8_t* in = Source.ScanLine(sy);
        uint8_t* out = part.ScanLine(y);
        for (int x = 0; x < Shown.width(); ++x) {
            const int sx = Area.x() + int(int64_t(x) * Area.width() / Shown.width());
            if (bytes == 0)
                part.SetPixelIndex(x, y, Source.PixelIndex(sx, sy));
            else
                std::memcpy(out + int64_t(x) * bytes, in + int64_t(sx) * bytes, size_t(bytes));
        }
    }
    return part;
}

QImage DialogPictureImage(const TBitmap& Bitmap)
{
    QImage image = Bitmap.ToQImage();
    // A null image from a non-empty bitmap is taken as a failed allocation.
    if (image.isNull() && !Bitmap.Empty())
        throw EInvalidGraphicOperation(QStringLiteral("Out of memory for a picture of %1 x %2 pixels.").arg(Bitmap.Width()).arg(Bitmap.Height()));
    return image;
}

// What a worker reads: the part of a PNG or a bitmap file shown, or a part of pixels an item holds.
struct TDialogPictureRead {
    // A non-empty Png selects the PNG reader; otherwise Held pixels are used if set, else
    // BitmapFile.
    QByteArray Png;
    TBitmapFileParts BitmapFile;
    std::shared_ptr<const TBitmap> Held;
    // The sides of the whole picture, from its header or its pixels.
    QSize Full;
    // With Reduced, only the size is used, as the target size.
    QRect Area;
    bool Reduced = false;
    // Shared with the picture, which sets it when destroyed, so that a worker still reading gives
    // up.
    std::shared_ptr<std::atomic<bool>> Cancel;
};

struct TDialogPictureResult {
    QImage Image;
    QString Message;
};

QImage ReadPngPart(const TDialogPictureRead& Read)
{
    if (Read.Reduced) {
        // The scaled reader may return another size; the result is brought to the exact target
        // size by nearest pixel.
        QImage image = ReadPngScaled(Read.Png, Read.Area.size(), Read.Cancel.get());
        if (!image.isNull() && image.size() != Read.Area.size())
            image = image.scaled(Read.Area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return image;
    }
    // Rows at full size, one at a time; the reading stops past the part's last row.
    QImage image = NewImage(Read.Area.size(), QImage::Format_ARGB32);
    // Set by the row callback to tell ReadPngShownRows to stop decoding.
    std::atomic<bool> stop(false);
    int rows = 0;
    const QRect area = Read.Area;
    const std::atomic<bool>* cancel = Read.Cancel.get();
    ReadPngShownRows(
        Read.Png, Read.Full,
        [&](int Y, const QRgb* Row) {
            // Only rows inside the area are copied, starting at the area's left column. Example:
            // an area with top 10 and height 5 takes rows 10 to 14 and stops after row 14.
            if (Y >= area.top() && Y <= area.bottom()) {
                std::memcpy(image.scanLine(Y - area.top()), Row + area.left(), size_t(area.width()) * sizeof(QRgb));
                ++rows;
            }
            if (Y >= area.bottom() || cancel->load(std::memory_order_relaxed)) stop = true;
        },
        &stop);
    // Fewer rows than the area's height (cancelled or truncated data) gives a null image.
    return rows == area.height() ? image : QImage();
}

QImage ReadBitmapPart(const TDialogPictureRead& Read)
{
    const QRect whole(QPoint(0, 0), Read.Full);
    const QSize shown = Read.Area.size();
    // Held pixels are sampled directly, either the whole picture reduced or the area at full size.
    if (Read.Held) {
        if (Read.Reduced) return DialogPictureImage(DialogPicturePart(*Read.Held, whole, shown));
        return DialogPictureImage(DialogPicturePart(*Read.Held, Read.Area, shown));
    }
    const QRect source = Read.Reduced ? whole : Read.Area;
    QByteArray file;
    // The whole picture at its own size needs no windowed read.
    if (source == whole && shown == Read.Full)
        file = Read.BitmapFile.Joined();
    else
        file = WindowBitmapFile(Read.BitmapFile, source, shown, Read.Cancel.get());
    // An empty result means either cancelled or a header the reduced reader does not take.
    if (file.isEmpty()) {
        if (Read.Cancel->load()) return {};
        // A header the reduced reader does not take: the whole picture when it is small enough.
        if (PictureArea(Read.Full.width(), Read.Full.height()) > DialogPictureWholePixels)
            throw EInvalidGraphic(QStringLiteral("The bitmap of %1 x %2 pixels cannot be read at the size shown.")
                                      .arg(Read.Full.width())
                                      .arg(Read.Full.height()));
        // The fallback decodes the whole file, then samples the wanted part.
        TBitmap bitmap;
        bitmap.LoadFromBytes(Read.BitmapFile.Joined());
        return DialogPictureImage(DialogPicturePart(bitmap, source, shown));
    }
    TBitmap bitmap;
    bitmap.LoadFromBytes(file);
    return DialogPictureImage(bitmap);
}

// Runs on the worker. Thrown errors become a Message with a null image; a null image after a
// cancel carries no message.
TDialogPictureResult ReadDialogPicture(const TDialogPictureRead& Read)
{
    TDialogPictureResult result;
    try {
        result.Image = Read.Png.isEmpty() ? ReadBitmapPart(Read) : ReadPngPart(Read);
        if (result.Image.isNull() && !Read.Cancel->load()) result.Message = QStringLiteral("The picture could not be read.");
    } catch (const Exception& error) {
        result.Image = QImage();
        result.Message = error.Message();
    } catch (const std::bad_alloc&) {
        result.Image = QImage();
        result.Message = QStringLiteral("Out of memory for the picture.");
    }
    return result;
}
} // namespace

struct TDialogControlPicture::TJob {};

// Cancels any worker still reading this picture.
TDialogControlPicture::~TDialogControlPicture() { FCancel->store(true); }

void TDialogControlPicture::Finish(QImage Image, const QString& Message)
{
    // Only the first result counts; any later call while the state is no longer pending is
    // ignored.
    if (FState != psPending) return;
    if (Image.isNull()) {
        // A missing picture holds no pixels, so its budget charge is given back.
        FCharge.Release();
        FState = psMissing;
        FMessage = Message;
    } else {
        FImage = std::move(Image);
        FState = psReady;
    }
    Q_EMIT Changed();
}

void TDialogControlPicture::Start()
{
    // Start runs once; Make widens an area only before this flag is set.
    if (FStarted) return;
    FStarted = true;
    TCustomResourceItem* item = FItem.data();
    // The item was deleted between Make and the queued Start.
    if (!item) return Finish({}, QStringLiteral("The picture is no longer in the module."));
    try {
        // Recorded for Make, which compares it by identity with the item's bytes at each request.
        FSource = DialogPictureSource(item);
        TDialogPictureRead read;
        read.Cancel = FCancel;
        read.Reduced = FReduced;
        QString what = QStringLiteral("picture");
        QImage made; // a picture made here, from pixels an item decodes
        if (QByteArray png = DialogPicturePng(item); !png.isEmpty()) {
            int64_t width = 0, height = 0;
            // The sides are taken from the PNG header without decoding; the worker decodes later.
            PngHeaderSides(png, width, height);
            read.Png = std::move(png);
            // Sides are clamped to int before building QSize.
            read.Full = QSize(int(std::min<int64_t>(width, INT32_MAX)), int(std::min<int64_t>(height, INT32_MAX)));
            what = QStringLiteral("icon image");
        } else if (auto* bitmap = dynamic_cast<TCustomBitmapResourceItem*>(item)) {
            what = QStringLiteral("bitmap");
            QSize sides;
            read.BitmapFile = bitmap->FilePartsAsRead(&sides);
            // No file parts means the bitmap holds edited pixels rather than the bytes read.
            if (read.BitmapFile.IsEmpty()) {
                // Edited pixels: shared with the worker, not copied (the item's next change copies its own).
                read.Held = std::make_shared<const TBitmap>(bitmap->Bitmap());
                sides = QSize(read.Held->Width(), read.Held->Height());
            }
            read.Full = sides;
        } else if (auto* graphic = dynamic_cast<TBasicGraphicResourceItem*>(item)) {
            const QSize sides(graphic->Width(), graphic->Height());
            // These are decoded on this thread, so they are capped. Example: 1024 x 1024 is
            // exactly 2^20 and passes, while 1025 x 1024 throws.
            if (PictureArea(sides.width(), sides.height()) > DialogPictureSyncPixels)
                throw EPictureBudget(QStringLiteral("The image of %1 x %2 pixels is not shown in dialogs.").arg(sides.width()).arg(sides.height()));
            const bool icon = !(dynamic_cast<TCustomIconCursorResourceItem*>(item) &&
                                dynamic_cast<TCustomIconCursorResourceItem*>(item)->GetImageType() == 2);
            made = ItemToIcon(item, icon)->ToQImage();
            if (made.isNull()) throw EInvalidGraphic(QStringLiteral("The image could not be read."));
            read.Full = made.size();
        }
        if (read.Full.isEmpty()) return Finish({}, QStringLiteral("The item holds no picture."));
        // A part is clipped to the picture. A reduced picture keeps its area, which only gives the
        // target size.
        if (!FReduced) FArea = FArea.intersected(QRect(QPoint(0, 0), read.Full));
        // An area that lies wholly outside the picture ends missing with an empty message.
        if (FArea.isEmpty()) return Finish({}, QString());
        // Only what is shown is held, but a picture the budget could never hold whole is not shown at all.
        TCustomResourceModule* module = item->Module();
        const std::shared_ptr<TPictureBudget> budget = module ? module->PictureBudget() : nullptr;
        // The test uses the full sides even though only the area is charged.
        if (budget && PictureArea(read.Full.width(), read.Full.height()) > budget->Limit())
            throw EPictureBudget(PictureBudgetMessage(what, read.Full.width(), read.Full.height(), *budget), true);
        // Charged before any decoding starts, so the charge is released in Finish if decoding
        // fails.
        FCharge.Take(module, FArea.width(), FArea.height(), true, what);
        // Pixels made on this thread are finished here without a worker.
        if (!made.isNull()) {
            if (FReduced)
                made = made.scaled(FArea.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            else
                made = made.copy(FArea);
            if (made.isNull()) throw EInvalidGraphicOperation(QStringLiteral("Out of memory for the picture."));
            return Finish(std::move(made), QString());
        }
        read.Area = FArea;
        auto promise = std::make_shared<QPromise<TDialogPictureResult>>();
        // The watcher is a child of this picture, so its finished handler cannot outlive it.
        auto* watcher = new QFutureWatcher<TDialogPictureResult>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QFuture<TDialogPictureResult> future = watcher->future();
            // A worker that added no result counts as a failure.
            if (future.resultCount() == 0) return Finish({}, QStringLiteral("The picture could not be read."));
            TDialogPictureResult result = future.result();
            Finish(std::move(result.Image), result.Message);
        });
        watcher->setFuture(promise->future());
        promise->start();
        // The read moves into the worker, which keeps Held and Cancel alive through their shared
        // pointers even if the picture is destroyed meanwhile.
        PictureWorkers()->start([promise, read = std::move(read)] {
            YieldToTheWindow();
            promise->addResult(ReadDialogPicture(read));
            promise->finish();
        });
    } catch (const EAssertionFailed&) {
        // Assertion failures propagate; every other Exception ends the picture as missing.
        throw;
    } catch (const Exception& error) {
        Finish({}, error.Message());
    }
}

TDialogControlPictures::~TDialogControlPictures()
{
    for (const auto& pictures : std::as_const(FPictures))
        for (const auto& picture : pictures) picture->FCancel->store(true);
}

std::shared_ptr<TDialogControlPicture> TDialogControlPictures::Make(TCustomResourceItem* Item, const QRect& Area, bool Reduced)
{
    // operator[] creates an empty list for a new item.
    std::vector<std::shared_ptr<TDialogControlPicture>>& pictures = FPictures[Item];
    // Pictures of an item that is gone, or that holds other pixels now, are not shown again.
    for (auto it = pictures.begin(); it != pictures.end();) {
        const TDialogControlPicture& made = **it;
        // A started picture whose recorded bytes are no longer the item's is dropped, as are
        // failed pictures and those of deleted items.
        if (made.FItem.isNull() || made.FState == TDialogControlPicture::psMissing ||
            (made.FStarted && !SameBytes(made.FSource, DialogPictureSource(Item))))
            it = pictures.erase(it);
        else
            ++it;
    }
    for (const auto& picture : pictures) {
        if (picture->FReduced != Reduced) continue;
        // A reduced picture matches only by size. A part matches when its area contains the
        // request.
        if (Reduced ? picture->FArea.size() == Area.size() : picture->FArea.contains(Area)) return picture;
        // Not started yet: it takes this part too.
        if (!Reduced && !picture->FStarted) {
            // Example: (0,0,10,10) united with (20,0,5,5) gives (0,0,25,10), decoded once.
            picture->FArea = picture->FArea.united(Area);
            return picture;
        }
    }
    std::shared_ptr<TDialogControlPicture> picture(new TDialogControlPicture);
    picture->FItem = Item;
    picture->FArea = Area;
    picture->FReduced = Reduced;
    // Started once the controls being made now have all asked.
    QTimer::singleShot(0, picture.get(), [raw = picture.get()] { raw->Start(); });
    pictures.push_back(picture);
    return picture;
}

std::shared_ptr<TDialogControlPicture> TDialogControlPictures::Part(TCustomResourceItem* Item, const QRect& Area)
{
    return Make(Item, Area, false);
}

std::shared_ptr<TDialogControlPicture> TDialogControlPictures::Reduced(TCustomResourceItem* Item, QSize Size)
{
    return Make(Item, QRect(QPoint(0, 0), Size), true);
}

QSize DialogControlPictureSides(TCustomResourceItem* Item)
{
    // Sides from the PNG header first, otherwise the graphic item's own sides.
    if (const QByteArray png = DialogPicturePng(Item); !png.isEmpty()) {
        int64_t width = 0, height = 0;
        PngHeaderSides(png, width, height);
        return QSize(int(std::min<int64_t>(width, INT32_MAX)), int(std::min<int64_t>(height, INT32_MAX)));
    }
    if (auto* graphic = dynamic_cast<TBasicGraphicResourceItem*>(Item)) return QSize(graphic->Width(), graphic->Height());
    return {};
}

QImage DialogPendingImage(int ImageType)
{
    // An empty picture frame, dotted: the picture is on its way.
    QImage image(32, 32, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    // Bitmaps get a white ground; other image types stay transparent.
    image.fill(ImageType == IDialogStaticImageControl::itBitmap ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    painter.setBrush(QColor(0xF0, 0xF0, 0xF0));
    // Half-pixel offsets put the one-pixel dotted pen on whole pixels.
    painter.drawRect(QRectF(2.5, 4.5, 27, 23));
    return image;
}
