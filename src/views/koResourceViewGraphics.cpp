#include "koResourceViewGraphics.h"

#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemPNG.h"
#include "model/ItemPendingWrite.h"
#include "platform/Exceptions.h"
#include "model/PictureBudget.h"
#include "platform/JpegImage.h"
#include "model/koResourcesModule.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/BitmapReducedRead.h"
#include "platform/Icon.h"
#include "platform/PictureWorkers.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"

#include <QAction>
#include <QSize>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
const char* const SCursorError = "Failed to load live cursor preview";
const char* const STransparent = "View as transparent image";
const char* const SStretch = "Stretch";
const char* const SImage = "Image";
// Below this a dragged second pane closes.
const int MinSecondarySize = 50;
// PNGs from this many pixels on are read on a worker thread (inflating them takes a noticeable time).
const int64_t BackgroundReadPixels = int64_t(1) << 20;

// A PNG image's pixels at Size (the nearest pixel), as a 32-bit bitmap, 24 bits when Opaque; empty when Cancel
// was seen.
TBitmap ReducedPngImage(const TPngImage& Image, QSize Size, bool Opaque, const std::atomic<bool>* Cancel)
{
    QImage reduced(Size, QImage::Format_ARGB32);
    std::vector<QRgb> row(size_t(Image.Width()));
    for (int y = 0; y < Size.height(); ++y) {
        if ((y & 63) == 0 && Cancel && Cancel->load(std::memory_order_relaxed)) return {};
        Image.ScanLineToArgb(int(int64_t(y) * Image.Height() / Size.height()), row.data());
        auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        for (int x = 0; x < Size.width(); ++x) out[x] = row[size_t(int64_t(x) * Image.Width() / Size.width())];
    }
    TBitmap bitmap = TBitmap::FromQImage(reduced);
    if (Opaque) bitmap.SetPixelFormat(pf24bit);
    return bitmap;
}

bool ReadsInBackground(const QByteArray& Png)
{
    int64_t width = 0, height = 0;
    return PngHeaderSides(Png, width, height) && PictureArea(width, height) >= BackgroundReadPixels;
}

// Raw JPEG and PNG data of 2^20 pixels or more (by its header's claim) is read on a worker: the decoder
// reduces as it reads, but still reads everything. So is every progressive JPEG: libjpeg takes in all
// its scans over the whole picture's coefficients before a row comes out, whatever the size shown.
bool ReadsRawInBackground(const QByteArray& Data, QSize Claimed)
{
    const bool jpeg = Data.startsWith("\xFF\xD8");
    if (!jpeg && !Data.startsWith("\x89PNG\r\n\x1A\n")) return false;
    if (PictureArea(Claimed.width(), Claimed.height()) >= BackgroundReadPixels) return true;
    TJpegHeaderInfo header;
    return jpeg && ReadJpegHeaderInfo(Data, header) && header.Progressive;
}

struct TShownRead {
    std::shared_ptr<TBitmap> Picture;
    QString Error;
};

QString Str(const char* Text) { return QString::fromUtf8(Text); }
} // namespace

QPixmap ViewErrorGlyph()
{
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x9E, 0x1B, 0x1B), 1));
    painter.setBrush(QColor(0xE0, 0x30, 0x30));
    painter.drawEllipse(QRectF(1.5, 1.5, 19, 19));
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 14.5));
    painter.drawLine(QPointF(14.5, 7.5), QPointF(7.5, 14.5));
    return QPixmap::fromImage(image);
}

namespace {
QWidget* WhitePanel(QWidget* Parent)
{
    auto* panel = new QWidget(Parent);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

QSplitter* PaneSplitter(Qt::Orientation Orientation, QWidget* Parent)
{
    auto* splitter = new QSplitter(Orientation, Parent);
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    splitter->setOpaqueResize(true);
    return splitter;
}

// Gives the second widget of the splitter Size pixels, the first the rest.
void SetPaneSize(QSplitter* Splitter, int Size)
{
    const QList<int> sizes = Splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    Splitter->setSizes({std::max(1, total - Size), Size});
}

QAction* CheckAction(const char* Caption, QObject* Parent)
{
    auto* action = new QAction(Str(Caption), Parent);
    action->setCheckable(true);
    return action;
}

namespace {
// What the header of a picture says of its size, read without decoding: a JPEG's frame header, a BMP
// file's info header, a PNG's header chunk, a GIF's logical screen, the header of the image an .ico or
// .cur file shows; empty for other data. Raw items of these kinds are decoded only here.
QSize ClaimedPictureSize(const QByteArray& Data)
{
    const auto* d = reinterpret_cast<const uint8_t*>(Data.constData());
    const int64_t n = Data.size();
    const auto be16 = [&](int64_t At) { return int(d[At]) << 8 | d[At + 1]; };
    if (Data.startsWith("\x89PNG\r\n\x1A\n")) return IconImageHeaderSize(Data);
    if (n >= 10 && (Data.startsWith("GIF87a") || Data.startsWith("GIF89a"))) return QSize(d[6] | d[7] << 8, d[8] | d[9] << 8);
    if (n >= 4 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0) return TIcon::ChosenImageSize(Data);
    if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        const auto le32 = [&](int64_t At) {
            return int32_t(uint32_t(d[At]) | uint32_t(d[At + 1]) << 8 | uint32_t(d[At + 2]) << 16 | uint32_t(d[At + 3]) << 24);
        };
        // A core header holds 16-bit sides.
        if (le32(14) == 12) return QSize(d[18] | d[19] << 8, d[20] | d[21] << 8);
        return QSize(int(std::min<int64_t>(std::abs(int64_t(le32(18))), INT_MAX)),
                     int(std::min<int64_t>(std::abs(int64_t(le32(22))), INT_MAX)));
    }
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return {};
    for (int64_t at = 2; at + 4 <= n;) {
        if (d[at] != 0xFF) return {};
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        // Start of frame: every SOFn but the table markers among them.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return at + 9 <= n ? QSize(be16(at + 7), be16(at + 5)) : QSize();
        if (marker == 0xDA || marker == 0xD9) return {};
        at += 2 + be16(at + 2);
    }
    return {};
}
} // namespace

// The largest side a view shows a picture at: that of the screens, or 1024. A larger picture is held
// reduced to fit it, as the panes never show more pixels than that.
int MaxShownSide()
{
    int side = 1024;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        side = std::max({side, screen->virtualSize().width(), screen->virtualSize().height()});
    return side;
}

// Bitmap reduced to Size by picking the nearest pixel, in its own format, palette and transparency.
TBitmap ReducedBitmap(const TBitmap& Bitmap, const QSize& Size)
{
    TBitmap reduced(Size.width(), Size.height(), Bitmap.PixelFormat());
    if (Bitmap.BitCount() <= 8) reduced.SetPalette(Bitmap.Palette());
    reduced.SetAlphaFormat(Bitmap.AlphaFormat());
    reduced.SetTransparent(Bitmap.Transparent());
    // The key colour of the whole picture, not that of the reduced corner.
    reduced.SetTransparentMode(tmFixed);
    reduced.SetTransparentColor(Bitmap.TransparentColor());
    const int bits = Bitmap.BitCount();
    std::vector<int> columns(size_t(Size.width()));
    for (int x = 0; x < Size.width(); ++x) columns[size_t(x)] = int(int64_t(x) * Bitmap.Width() / Size.width());
    for (int y = 0; y < Size.height(); ++y) {
        const int sourceY = int(int64_t(y) * Bitmap.Height() / Size.height());
        if (bits < 8) {
            for (int x = 0; x < Size.width(); ++x) reduced.SetPixelIndex(x, y, Bitmap.PixelIndex(columns[size_t(x)], sourceY));
            continue;
        }
        const int bytes = bits / 8;
        const uint8_t* in = Bitmap.ScanLine(sourceY);
        uint8_t* out = reduced.ScanLine(y);
        for (int x = 0; x < Size.width(); ++x) std::memcpy(out + x * bytes, in + columns[size_t(x)] * bytes, size_t(bytes));
    }
    return reduced;
}

} // namespace

QByteArray IconImagePngAsRead(const TCustomIconCursorResourceItem* Item, QPoint* HotSpot)
{
    if (!Item || !Item->HoldsCurrentBytes()) return {};
    const QByteArray bytes = Item->ResourceData();
    // A cursor's bytes start with its hot spot.
    const int start = Item->GetImageType() == 2 ? 4 : 0;
    const TBinaryReader reader(bytes);
    if (!reader.Has(start, 8) || bytes.mid(start, 8) != QByteArray("\x89PNG\r\n\x1A\n", 8)) return {};
    if (HotSpot) *HotSpot = start ? QPoint(reader.U16(0), reader.U16(2)) : QPoint(-1, -1);
    return start ? bytes.mid(start) : bytes;
}

namespace {
// Raises the budget's refusal when a PNG of its header's sides could not be held whole by Module's budget.
void CheckPngSides(TCustomResourceModule* Module, const QByteArray& Png, const QString& What)
{
    int64_t width = 0, height = 0;
    PngHeaderSides(Png, width, height);
    const std::shared_ptr<TPictureBudget> budget = Module ? Module->PictureBudget() : nullptr;
    const TPictureBudget unbound;
    const TPictureBudget& limit = budget ? *budget : unbound;
    if (PictureArea(width, height) > limit.Limit()) throw EPictureBudget(PictureBudgetMessage(What, width, height, limit), true);
}
} // namespace

void CheckIconPngBudget(const TCustomIconCursorResourceItem* Item, const QByteArray& Png)
{
    CheckPngSides(Item->Module(), Png, Item->GetImageType() == 1 ? QStringLiteral("icon image") : QStringLiteral("cursor image"));
}

QByteArray PngAsRead(TCustomResourceItem* Item)
{
    if (auto* icon = dynamic_cast<TCustomIconCursorResourceItem*>(Item)) return IconImagePngAsRead(icon);
    if (auto* png = dynamic_cast<TPNGResourceItem*>(Item)) return png->BytesAsRead();
    return {};
}

void CheckPngBudget(TCustomResourceItem* Item, const QByteArray& Png)
{
    if (auto* icon = dynamic_cast<TCustomIconCursorResourceItem*>(Item)) return CheckIconPngBudget(icon, Png);
    CheckPngSides(Item ? Item->Module() : nullptr, Png, QStringLiteral("PNG image"));
}

QImage ShownPng(TCustomResourceItem* Item, const QByteArray& Png, QSize Bound, QSize* Full)
{
    CheckPngBudget(Item, Png);
    if (Full) {
        int64_t width = 0, height = 0;
        PngHeaderSides(Png, width, height);
        *Full = QSize(int(width), int(height));
    }
    return ReadPngScaled(Png, Bound);
}

QImage ShownRawPicture(const QByteArray& Data, QSize Bound, QSize* Full, const std::atomic<bool>* Cancel)
{
    const auto* d = reinterpret_cast<const uint8_t*>(Data.constData());
    const int64_t n = Data.size();
    if (Data.startsWith("\x89PNG\r\n\x1A\n")) {
        QImage image = ReadPngScaled(Data, Bound);
        if (Full) *Full = IconImageHeaderSize(Data);
        return image;
    }
    // A bitmap file larger than Bound: only the rows and columns shown are read.
    if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        const QSize claimed = ClaimedPictureSize(Data);
        if (claimed.isEmpty() || (claimed.width() <= Bound.width() && claimed.height() <= Bound.height())) return {};
        const QByteArray reduced = ReducedBitmapFile(Data, claimed.scaled(Bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        if (reduced.isEmpty()) return {};
        TBitmap bitmap;
        TBytesStream stream(reduced);
        bitmap.LoadFromStream(stream);
        if (Full) *Full = claimed;
        return bitmap.ToQImage();
    }
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        QImage image = ReadJpegScaled(Data, Bound, Cancel);
        if (Full) *Full = ClaimedPictureSize(Data);
        return image;
    }
    // An .ico or .cur file showing a PNG image: that PNG, reduced.
    if (n >= 4 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0) {
        const QByteArray chosen = TIcon::ChosenImageData(Data);
        if (chosen.startsWith("\x89PNG\r\n\x1A\n")) {
            QImage image = ReadPngScaled(chosen, Bound);
            if (Full) *Full = IconImageHeaderSize(chosen);
            return image;
        }
    }
    return {};
}

namespace {

// The bitmap file of a bitmap item not decoded yet whose picture is larger than Bound and within its
// module's budget, which can be read at the size shown; empty where it is not (the item decodes it, and
// raises its refusal). Full: the picture's sides.
TBitmapFileParts ReducibleUndecodedFile(TBasicGraphicResourceItem* Item, QSize Bound, QSize& Full)
{
    auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(Item);
    if (!bitmapItem) return {};
    // A key colour taken from the picture's corner is the whole picture's: that one is decoded whole.
    if (auto* keyed = dynamic_cast<IGraphicTransparentResourceItem*>(Item))
        if (keyed->GetTransparencyMethod() == rtmChromaKey && keyed->GetTransparentColor() == clNone) return {};
    QSize sides;
    TBitmapFileParts file = bitmapItem->UndecodedFileParts(&sides);
    if (file.IsEmpty() || sides.isEmpty() || (sides.width() <= Bound.width() && sides.height() <= Bound.height()))
        return {};
    const std::shared_ptr<TPictureBudget> budget = Item->Module() ? Item->Module()->PictureBudget() : nullptr;
    if (budget && PictureArea(sides.width(), sides.height()) > budget->Limit()) return {};
    Full = sides;
    return file;
}

// Such a file read at no more than Bound (only the rows and columns shown); null where it cannot be.
std::unique_ptr<TBitmap> ReadReducedBitmap(const TBitmapFileParts& File, QSize Sides, QSize Bound, const std::atomic<bool>* Cancel = nullptr)
{
    const QByteArray reduced = ReducedBitmapFile(File, Sides.scaled(Bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)), Cancel);
    if (reduced.isEmpty()) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    try {
        TBytesStream stream(reduced);
        bitmap->LoadFromStream(stream);
    } catch (const Exception&) {
        return nullptr;
    }
    if (bitmap->Empty()) return nullptr;
    return bitmap;
}

// Whether an undecoded bitmap file is read reduced on a worker: RLE pixels (every run is walked) and big
// pictures (their rows lie far apart in memory the window's thread would otherwise touch).
bool ReadsFileInBackground(const TBitmapFileParts& File, QSize Full)
{
    return RunLengthBitmapFile(File) || PictureArea(Full.width(), Full.height()) >= BackgroundReadPixels;
}

// A bitmap file read reduced on a worker: what cannot be read so (damaged data, alpha only in pixels not
// shown) is decoded whole there, so that the decoder's message is what the view shows.
TBitmap ReducedBitmapOfFile(const TBitmapFileParts& File, QSize Sides, QSize Bound, const std::atomic<bool>* Cancel)
{
    if (std::unique_ptr<TBitmap> reduced = ReadReducedBitmap(File, Sides, Bound, Cancel)) return std::move(*reduced);
    if (Cancel && Cancel->load()) return TBitmap();
    TBitmap whole;
    whole.LoadFromBytes(File.Joined());
    const QSize size = QSize(whole.Width(), whole.Height()).scaled(Bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return whole.Width() > Bound.width() || whole.Height() > Bound.height() ? ReducedBitmap(whole, size) : whole;
}

// What sampling a GIF frame takes (a GIF item shows its first), read on the window's thread without
// decoding or copying the frame: a copy of it shares its indices, or its bytes in the file when it is not
// decoded yet, so that a worker may sample them while the item changes or decodes its own.
struct TGifFrameSample {
    std::shared_ptr<const TGIFImage> Copy;
    QSize Sides;
    TColorArray Palette;
    int Key = -1; // the see-through index of a transparent frame
};

std::optional<TGifFrameSample> GifFrameSample(TBasicGraphicResourceItem* Item)
{
    const TGIFFrame* frame = nullptr;
    if (auto* gif = dynamic_cast<TGIFResourceItem*>(Item); gif && gif->FrameCount() > 0)
        frame = gif->Frame(0)->Frame();
    else if (auto* one = dynamic_cast<TGIFResourceItemFrame*>(Item))
        frame = one->Frame();
    if (!frame || frame->Empty()) return std::nullopt;
    TGifFrameSample sample;
    auto copy = std::make_shared<TGIFImage>();
    frame->CopyTo(*copy);
    sample.Copy = std::move(copy);
    sample.Sides = QSize(frame->Width(), frame->Height());
    sample.Palette = frame->ActiveColorMap().ExportPalette();
    if (frame->Transparent()) sample.Key = frame->TransparentColorIndex();
    return sample;
}

// The frame at Size, sampled from its indices (decoded at that size alone when the frame is not decoded
// yet), as the whole frame reduced would show; safe on any thread.
TBitmap SampledGifFrame(const TGifFrameSample& Sample, QSize Size)
{
    TBitmap reduced(Size.width(), Size.height(), pf8bit);
    reduced.SetPalette(Sample.Palette);
    const QByteArray indices = Sample.Copy->Frames(0)->SampledPixels(Size);
    for (int y = 0; y < Size.height(); ++y)
        std::memcpy(reduced.ScanLine(y), indices.constData() + qsizetype(y) * Size.width(), size_t(Size.width()));
    if (Sample.Key < 0) return reduced;
    // The frame's key index is see-through, as its mask makes it.
    QImage image = reduced.ToQImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < Size.height(); ++y) {
        const uint8_t* row = reduced.ScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Size.width(); ++x)
            if (row[x] == Sample.Key) line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 0);
    }
    return TBitmap::FromQImage(image);
}

// A GIF frame larger than Bound at the size shown; null where it fits or is not decoded.
std::unique_ptr<TBitmap> ReducedGifFrame(TBasicGraphicResourceItem* Item, QSize Bound, QSize& Full)
{
    const std::optional<TGifFrameSample> sample = GifFrameSample(Item);
    if (!sample || (sample->Sides.width() <= Bound.width() && sample->Sides.height() <= Bound.height())) return nullptr;
    Full = sample->Sides;
    return std::make_unique<TBitmap>(SampledGifFrame(*sample, sample->Sides.scaled(Bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))));
}

// What the platform bitmap makes of a picture item: the bitmap kinds hand over their bitmap; icon and
// cursor images paint themselves, their screen-inverting pixels in a colour of their own (no picture
// can invert the screen); other items give their bitmap with its masks folded into alpha
// (screen-inverting pixels show black).
std::unique_ptr<TBitmap> BitmapFromItem(TBasicGraphicResourceItem* Item)
{
    if (auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(Item))
        return std::make_unique<TBitmap>(bitmapItem->Bitmap());
    if (auto* iconItem = dynamic_cast<TCustomIconCursorResourceItem*>(Item)) {
        auto bitmap = std::make_unique<TBitmap>();
        iconItem->AssignTo(*bitmap);
        return bitmap;
    }
    auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(Item);
    if (!transparent) return nullptr;
    std::unique_ptr<TBitmap> bitmap, mask, inverseMask;
    transparent->GetBitmaps(bitmap, mask, inverseMask);
    if (!bitmap || (!mask && !inverseMask)) return bitmap;
    QImage image = bitmap->ToQImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = mask && x < mask->Width() && y < mask->Height();
            const bool inverting = inverseMask && x < inverseMask->Width() && y < inverseMask->Height() &&
                                   inverseMask->PixelIndex(x, y) != 0;
            if (inverting)
                line[x] = qRgba(0, 0, 0, 255);
            else if (inside && mask->PixelIndex(x, y) == 0)
                line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 0);
        }
    }
    return std::make_unique<TBitmap>(TBitmap::FromQImage(image));
}

// A big PNG or bitmap item holding edited pixels (no bytes as read to read again): those pixels, shared with
// the item rather than copied, reduced to no more than Bound on a worker; empty for other items.
// A GIF frame of 2^20 pixels or more sampled at no more than Bound on a worker, from its indices shared with
// it; empty for a smaller frame. Full: the frame's size.
std::function<TBitmap(const std::atomic<bool>*)> GifFrameRead(TBasicGraphicResourceItem* Item, QSize Bound, QSize& Full)
{
    std::optional<TGifFrameSample> sample = GifFrameSample(Item);
    if (!sample || PictureArea(sample->Sides.width(), sample->Sides.height()) < BackgroundReadPixels) return {};
    Full = sample->Sides;
    const QSize shown = Full.scaled(Bound, Qt::KeepAspectRatio).boundedTo(Full).expandedTo(QSize(1, 1));
    return [sample = std::move(*sample), shown](const std::atomic<bool>*) { return SampledGifFrame(sample, shown); };
}

std::function<TBitmap(const std::atomic<bool>*)> EditedPictureRead(TBasicGraphicResourceItem* Item, QSize Bound,
                                                                    QSize& Full)
{
    if (dynamic_cast<TGIFResourceItem*>(Item) || dynamic_cast<TGIFResourceItemFrame*>(Item))
        return GifFrameRead(Item, Bound, Full);
    const QSize full(Item->Width(), Item->Height());
    if (PictureArea(full.width(), full.height()) < BackgroundReadPixels) return {};
    const QSize shown = full.scaled(Bound, Qt::KeepAspectRatio).boundedTo(full).expandedTo(QSize(1, 1));
    if (auto* pngItem = dynamic_cast<TPNGResourceItem*>(Item)) {
        if (!pngItem->BytesAsRead().isEmpty() || !pngItem->PixelsDecoded()) return {};
        auto image = std::make_shared<const TPngImage>(pngItem->Image());
        const bool opaque = image->TransparencyMode() == ptmNone;
        Full = full;
        return [image, shown, opaque](const std::atomic<bool>* Cancel) {
            return ReducedPngImage(*image, shown, opaque, Cancel);
        };
    }
    if (auto* bitmapItem = dynamic_cast<TCustomBitmapResourceItem*>(Item)) {
        if (!bitmapItem->PixelsDecoded()) return {};
        auto bitmap = std::make_shared<const TBitmap>(bitmapItem->Bitmap());
        Full = full;
        return [bitmap, shown](const std::atomic<bool>*) {
            TBitmap reduced = ReducedBitmap(*bitmap, shown);
            // As the view shows a 32-bit picture: through its alpha.
            if (reduced.PixelFormat() == pf32bit) {
                reduced.SetTransparent(false);
                reduced.SetAlphaFormat(afDefined);
            }
            return reduced;
        };
    }
    return {};
}

// The caption a picture class gives: its name without a leading "T" and a trailing "Image".
QString GraphicCaption(const TGraphic& Graphic)
{
    QString name = QString::fromLatin1(Graphic.ClassName());
    if (name.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)) name.remove(0, 1);
    if (name.endsWith(QLatin1String("Image"), Qt::CaseInsensitive)) name.chop(5);
    return name;
}
} // namespace

QRect GraphicTargetRect(const QSize& Pane, const QSize& Image, bool Stretch, bool Primary)
{
    const int W = Pane.width(), H = Pane.height();
    const int w = Image.width(), h = Image.height();
    if (Stretch) return QRect(0, 0, W, H);
    int width = w, height = h;
    const bool fits = w <= W && h <= H;
    if (!(Primary && fits) && w > 0 && h > 0) {
        const double r = double(w) / double(h);
        if (w > h) {
            width = W;
            height = int(std::trunc(W / r));
            if (height > H) {
                height = H;
                width = int(std::trunc(H * r));
            }
        } else {
            height = H;
            width = int(std::trunc(H * r));
            if (width > W) {
                width = W;
                height = int(std::trunc(W / r));
            }
        }
    }
    return QRect((W - width) / 2, (H - height) / 2, width, height);
}

// TGraphicPaintBox

TGraphicPaintBox::TGraphicPaintBox(TGraphicResourceItemView* View, bool Primary, QWidget* Parent)
    : QWidget(Parent), FView(View), FPrimary(Primary)
{
    // Every pixel is painted here.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TGraphicPaintBox::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    FView->PaintPane(this, canvas);
}

void TGraphicPaintBox::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) FView->PaneMousePress(this, Event->position().toPoint());
    QWidget::mousePressEvent(Event);
}

void TGraphicPaintBox::mouseMoveEvent(QMouseEvent* Event)
{
    if (Event->buttons() & Qt::LeftButton) FView->PaneMouseMove(this, Event->position().toPoint());
    QWidget::mouseMoveEvent(Event);
}

void TGraphicPaintBox::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) FView->PaneMouseRelease();
    QWidget::mouseReleaseEvent(Event);
}

// TGraphicResourceItemView

TGraphicResourceItemView::TGraphicResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TViewErrorStrip strip = CreateViewErrorStrip(this, ViewErrorGlyph(), Str(SCursorError));
    PanelError = strip.Panel;
    Image1 = strip.Image;
    LabelError = strip.Label;
    layout->addWidget(PanelError);

    // The bottom pane spans the whole width; the right pane sits beside the main pane above it.
    SplitterHorizontal = PaneSplitter(Qt::Vertical, this);
    SplitterVertical = PaneSplitter(Qt::Horizontal, SplitterHorizontal);
    PanelPrimary = WhitePanel(SplitterVertical);
    PaintBoxPrimary = new TGraphicPaintBox(this, true, PanelPrimary);
    PanelPrimary->layout()->addWidget(PaintBoxPrimary);
    PanelRight = WhitePanel(SplitterVertical);
    PaintBoxSecondary = new TGraphicPaintBox(this, false, PanelRight);
    PanelRight->layout()->addWidget(PaintBoxSecondary);
    PanelBottom = WhitePanel(SplitterHorizontal);
    SplitterVertical->addWidget(PanelPrimary);
    SplitterVertical->addWidget(PanelRight);
    SplitterVertical->setStretchFactor(0, 1);
    SplitterVertical->setStretchFactor(1, 0);
    SplitterHorizontal->addWidget(SplitterVertical);
    SplitterHorizontal->addWidget(PanelBottom);
    SplitterHorizontal->setStretchFactor(0, 1);
    SplitterHorizontal->setStretchFactor(1, 0);
    SplitterVertical->setSizes({1000, 1});
    SplitterHorizontal->setSizes({1000, 1});
    layout->addWidget(SplitterHorizontal, 1);
    connect(SplitterVertical, &QSplitter::splitterMoved, this, [this] { SplitterVerticalMoved(); });
    connect(SplitterHorizontal, &QSplitter::splitterMoved, this, [this] { SplitterHorizontalMoved(); });

    ActionView1Transparent = CheckAction(STransparent, this);
    ActionView1Stretch = CheckAction(SStretch, this);
    ActionView2Transparent = CheckAction(STransparent, this);
    ActionView2Stretch = CheckAction(SStretch, this);
    for (QAction* action : {ActionView1Transparent, ActionView1Stretch})
        connect(action, &QAction::toggled, PaintBoxPrimary, qOverload<>(&QWidget::update));
    for (QAction* action : {ActionView2Transparent, ActionView2Stretch})
        connect(action, &QAction::toggled, PaintBoxSecondary, qOverload<>(&QWidget::update));
    PopupActionBar1 = new QMenu(this);
    PopupActionBar1->addActions({ActionView1Transparent, ActionView1Stretch});
    PopupActionBar2 = new QMenu(this);
    PopupActionBar2->addActions({ActionView2Transparent, ActionView2Stretch});
    connect(PaintBoxPrimary, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupActionBar1->popup(PaintBoxPrimary->mapToGlobal(pos)); });
    connect(PaintBoxSecondary, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupActionBar2->popup(PaintBoxSecondary->mapToGlobal(pos)); });
}

TGraphicResourceItemView::~TGraphicResourceItemView() { SetImage(nullptr); }

void TGraphicResourceItemView::SetResourceItem(TCustomResourceItem* Item)
{
    TCustomResourceItemView::SetResourceItem(Item);
    FHasHotSpot = dynamic_cast<IGraphicHotspotResourceItem*>(Item) != nullptr;
}

void TGraphicResourceItemView::ResourceItemNotification(TCustomResourceItem* Item,
                                                        TResourceItemNotification Notification)
{
    try {
        TCustomResourceItemView::ResourceItemNotification(Item, Notification);
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& error) {
        ShowError(error.Message());
    }
}

void TGraphicResourceItemView::ClearImage()
{
    // A reading under way is dropped: its watcher finds itself no longer the view's and goes.
    if (FReadingCancel) *FReadingCancel = true;
    FReadingCancel.reset();
    FReading = nullptr;
    FImage.reset();
    FCharge.Release();
    FHeld.Release();
    FFullSize = QSize();
    FShown[0].reset();
    FShown[1].reset();
    FTestCursor.reset();
    FHasTestCursor = false;
    FImageType.clear();
}

void TGraphicResourceItemView::SetImage(const TGraphic* G)
{
    ClearImage();
    PaintBoxPrimary->update();
    PaintBoxSecondary->update();
    UpdateTestCursor();
    if (!G) return;
    if (auto* icon = dynamic_cast<const TIcon*>(G)) {
        // The icon's own alpha stands for its transparent and screen pixels.
        FImage = std::make_unique<TBitmap>(TBitmap::FromQImage(icon->ToQImage()));
    } else {
        FImage = G->Clone();
    }
    ReduceImage();
}

void TGraphicResourceItemView::GetImageData(TCustomResourceItem* Item, TStream& Stream) { Item->SaveToStream(Stream); }

void TGraphicResourceItemView::ShowError(const QString& Message)
{
    LabelError->setText(Message);
    PanelError->show();
}

void TGraphicResourceItemView::LoadView()
{
    QObject::disconnect(FAwaitedResult);
    if (TCustomResourceItem* awaited = ResourceItem(); awaited && ItemAwaitsResult(awaited)) {
        // Its last rows are still going into its bytes on a worker: what shows stays (nothing, the first
        // time) until they are in, rather than the window waiting for them.
        FAwaitedResult = connect(awaited, &TCustomResourceItem::ResultArrived, this, [this] {
            QObject::disconnect(FAwaitedResult);
            GuardedCall([this] { LoadView(); });
        });
        return;
    }
    ClearImage();
    PanelError->hide();
    PaintBoxPrimary->show();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    const TResourceIdent type = item->ResourceType();
    const bool ordinal = IsOrdinalResourceIdent(type);
    const uint16_t typeID = ordinal ? ResourceIdentOrdinal(type) : 0;
    FHasTestCursor = ordinal && typeID == RT_CURSOR;

    bool refused = false;
    if (auto* graphicItem = dynamic_cast<TBasicGraphicResourceItem*>(item)) {
        // A picture its item cannot decode (past the module's picture budget, damaged pixels) says why in
        // the strip; its bytes are not decoded here instead.
        try {
            // A bitmap item not decoded yet, larger than the screen, is read at the size shown.
            QSize full;
            const TBitmapFileParts file = ReducibleUndecodedFile(graphicItem, QSize(MaxShownSide(), MaxShownSide()), full);
            // A PNG image as read is decoded at no more than the view shows, its rows one at a time.
            if (const QByteArray png = PngAsRead(graphicItem); !png.isEmpty() && ReadsInBackground(png)) {
                // Charged (or refused) here from its header; the worker holds only the rows shown.
                CheckPngBudget(graphicItem, png);
                int64_t width = 0, height = 0;
                PngHeaderSides(png, width, height);
                FFullSize = QSize(int(width), int(height));
                const QSize bound(MaxShownSide(), MaxShownSide());
                StartReading([png, bound](const std::atomic<bool>* Cancel) {
                    return TBitmap::FromQImage(ReadPngScaled(png, bound, Cancel));
                });
            } else if (auto* pngItem = dynamic_cast<TPNGResourceItem*>(graphicItem);
                       pngItem && png.isEmpty() && PictureArea(pngItem->Width(), pngItem->Height()) >= BackgroundReadPixels) {
                // An edited PNG item: its samples (shared, not copied) reduced on a worker, never encoded here.
                auto image = std::make_shared<const TPngImage>(pngItem->Image());
                const bool opaque = image->TransparencyMode() == ptmNone;
                FFullSize = QSize(image->Width(), image->Height());
                const QSize shown = FFullSize.scaled(MaxShownSide(), MaxShownSide(), Qt::KeepAspectRatio).boundedTo(FFullSize).expandedTo(QSize(1, 1));
                StartReading([image, shown, opaque](const std::atomic<bool>* Cancel) {
                    return ReducedPngImage(*image, shown, opaque, Cancel);
                });
            } else if (!png.isEmpty()) {
                const int side = MaxShownSide();
                const QImage shown = ShownPng(graphicItem, png, QSize(side, side), &full);
                FImage = std::make_unique<TBitmap>(TBitmap::FromQImage(shown));
                if (shown.size() != full) FFullSize = full;
            } else if (!file.IsEmpty() && ReadsFileInBackground(file, full)) {
                // Every run is walked, even for the rows not shown, or the rows lie far apart: on a worker.
                FFullSize = full;
                const QSize bound(MaxShownSide(), MaxShownSide());
                StartReading([file, full, bound](const std::atomic<bool>* Cancel) {
                    return ReducedBitmapOfFile(file, full, bound, Cancel);
                });
            } else if (auto reduced = file.IsEmpty() ? nullptr : ReadReducedBitmap(file, full, QSize(MaxShownSide(), MaxShownSide()))) {
                FImage = std::move(reduced);
                FFullSize = full;
            } else if (auto read = GifFrameRead(graphicItem, QSize(MaxShownSide(), MaxShownSide()), full)) {
                FFullSize = full;
                StartReading(std::move(read));
            } else if (auto frame = ReducedGifFrame(graphicItem, QSize(MaxShownSide(), MaxShownSide()), full)) {
                FImage = std::move(frame);
                FFullSize = full;
            } else {
                FImage = BitmapFromItem(graphicItem);
            }
        } catch (const EAssertionFailed&) {
            throw;
        } catch (const Exception& error) {
            ShowError(error.Message());
            refused = true;
        }
        FImageType = ItemCaption();
    } else if (ordinal && typeID == RT_ICON) {
        const std::unique_ptr<TIcon> icon = ItemToIcon(item, true);
        SetImage(icon.get());
        FImageType = ResourceTypeToFriendlyName(type);
    } else if (ordinal && typeID == RT_CURSOR) {
        // Raw cursor data is previewed as a picture only.
        const std::unique_ptr<TIcon> cursor = ItemToIcon(item, false);
        SetImage(cursor.get());
        FImageType = ResourceTypeToFriendlyName(type);
    } else if (ordinal && typeID == RT_BITMAP) {
        FImage = TCustomBitmapResourceItem::ItemToBitmap(item);
        if (FImage) FImageType = ResourceTypeToFriendlyName(type);
    }

    // A picture read on a worker comes later: its bytes are not decoded here meanwhile.
    if (!FImage && !refused && !FReading) {
        TMemoryStream data;
        GetImageData(item, data);
        data.SetPosition(0);
        if (const TImageFormat* format = ImageFormats().Find(&data)) {
            // Data a format recognises but cannot show: the message in the strip, the panes stay white.
            try {
                // Charged before it is decoded, as the module's picture items are.
                const QSize claimed = ClaimedPictureSize(data.ToByteArray());
                FCharge.Take(item->Module(), claimed.width(), claimed.height(), true, QStringLiteral("picture"));
                data.SetPosition(0);
                std::unique_ptr<TGraphic> graphic = format->GraphicClass()->Create();
                const int side = MaxShownSide();
                const QByteArray bytes = data.ToByteArray();
                QSize full;
                if (ReadsRawInBackground(bytes, claimed)) {
                    // The claim stays while the worker reads, and goes when the reduced picture comes.
                    FImageType = GraphicCaption(*graphic);
                    FFullSize = claimed;
                    const QSize bound(side, side);
                    StartReading([bytes, bound](const std::atomic<bool>* Cancel) {
                        return TBitmap::FromQImage(ShownRawPicture(bytes, bound, nullptr, Cancel));
                    });
                } else if (const QImage shown = ShownRawPicture(bytes, QSize(side, side), &full); !shown.isNull()) {
                    // Decoded at no more than the panes show where the decoder can; the caption stays the format's.
                    FImageType = GraphicCaption(*graphic);
                    FImage = std::make_unique<TBitmap>(TBitmap::FromQImage(shown));
                    if (shown.size() != full && full.isValid()) FFullSize = full;
                    // The reduced picture is what is held: the claim of the whole one goes.
                    FCharge.Release();
                } else {
                    graphic->LoadFromStream(data);
                    FImage = std::move(graphic);
                }
            } catch (const Exception& error) {
                FCharge.Release();
                ShowError(error.Message());
            }
        }
    }

    ApplyTransparency();
    if (FImage && FImageType.isEmpty()) FImageType = GraphicCaption(*FImage);
    ReduceImage();
    PaintBoxPrimary->update();
    PaintBoxSecondary->update();
    if (!FLoaded && FImage) {
        ActionView1Transparent->setChecked(FImage->Transparent());
        ActionView2Transparent->setChecked(FImage->Transparent());
        FLoaded = true;
    }
    UpdateTestCursor();
}

void TGraphicResourceItemView::StartReading(std::function<TBitmap(const std::atomic<bool>* Cancel)> Read)
{
    FReadingCancel = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<TShownRead>(this);
    FReading = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher != FReading) return;
        FReading = nullptr;
        FReadingCancel.reset();
        GuardedCall([&] {
            const TShownRead read = watcher->result();
            ReadingDone(read.Picture, read.Error);
        });
    });
    watcher->setFuture(QtConcurrent::run(PictureWorkers(), [Read = std::move(Read), cancel = FReadingCancel] {
        YieldToTheWindow();
        TShownRead read;
        try {
            read.Picture = std::make_shared<TBitmap>(Read(cancel.get()));
        } catch (const Exception& error) {
            read.Error = error.Message();
        } catch (const std::bad_alloc&) {
            read.Error = QStringLiteral("Out of memory");
        }
        return read;
    }));
}

void TGraphicResourceItemView::ReadingDone(std::shared_ptr<TBitmap> Picture, const QString& Error)
{
    if (!Error.isEmpty() || !Picture || Picture->Empty()) {
        ShowError(Error.isEmpty() ? QStringLiteral("Out of memory") : Error);
        return;
    }
    // A raw picture's claim of its whole size ends with the reduced one.
    FCharge.Release();
    if (QSize(Picture->Width(), Picture->Height()) == FFullSize) FFullSize = QSize();
    FImage = std::make_unique<TBitmap>(std::move(*Picture));
    ApplyTransparency();
    ReduceImage();
    PaintBoxPrimary->update();
    PaintBoxSecondary->update();
    if (!FLoaded) {
        ActionView1Transparent->setChecked(FImage->Transparent());
        ActionView2Transparent->setChecked(FImage->Transparent());
        FLoaded = true;
    }
    UpdateTestCursor();
}

void TGraphicResourceItemView::ApplyTransparency()
{
    auto* bitmap = dynamic_cast<TBitmap*>(FImage.get());
    if (!bitmap) return;
    if (bitmap->PixelFormat() == pf32bit) {
        bitmap->SetTransparent(false);
        bitmap->SetAlphaFormat(afDefined);
        return;
    }
    auto* transparent = dynamic_cast<IGraphicTransparentResourceItem*>(ResourceItem());
    if (!transparent || transparent->GetTransparencyMethod() != rtmChromaKey) return;
    const TColor color = transparent->GetTransparentColor();
    bitmap->SetTransparent(true);
    if (color == clNone) {
        bitmap->SetTransparentMode(tmAuto);
    } else {
        bitmap->SetTransparentMode(tmFixed);
        bitmap->SetTransparentColor(color);
    }
}

void TGraphicResourceItemView::ReduceImage()
{
    if (!FImage || FImage->Empty()) return;
    const QSize full(FImage->Width(), FImage->Height());
    const int side = MaxShownSide();
    if (full.width() > side || full.height() > side) {
        const QSize size = full.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (auto* bitmap = dynamic_cast<TBitmap*>(FImage.get())) {
            FImage = std::make_unique<TBitmap>(ReducedBitmap(*bitmap, size));
        } else {
            // Other pictures are shown as their pixels.
            const bool transparent = FImage->Transparent();
            const QImage image = FImage->ToQImage().scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            FImage = std::make_unique<TBitmap>(TBitmap::FromQImage(image));
            FImage->SetTransparent(transparent);
        }
        FFullSize = full;
    }
    // Held beside the item's own pixels: the picture and its two shown images, 4 bytes a pixel each.
    TCustomResourceItem* item = ResourceItem();
    FHeld.Take(item ? item->Module() : nullptr, int64_t(FImage->Width()) * FImage->Height(), 3, false,
               QStringLiteral("picture"));
    // The copies give way to a picture that needs the room (the item decoded whole for its editor) and are
    // made again after; made again, they stay, so that two views never take the room from each other in turn.
    if (!FRemaking) FHeld.SetDroppable([this] { DropCopies(); });
}

void TGraphicResourceItemView::DropCopies()
{
    FImage.reset();
    FShown[0].reset();
    FShown[1].reset();
    FCharge.Release();
    FHeld.Release();
    // Not now: the drop comes from inside another picture's decoding.
    QMetaObject::invokeMethod(this, [this] {
        GuardedCall([this] {
            if (FImage || !ResourceItem() || !HasLoaded()) return;
            FRemaking = true;
            try {
                LoadView();
            } catch (...) {
                FRemaking = false;
                throw;
            }
            FRemaking = false;
        });
    }, Qt::QueuedConnection);
}

const QImage& TGraphicResourceItemView::ShownImage(bool Transparent)
{
    // A picture with an alpha channel shows through it; a key colour on top would punch holes.
    if (auto* bitmap = dynamic_cast<const TBitmap*>(FImage.get()))
        if (bitmap->PixelFormat() == pf32bit && bitmap->AlphaFormat() != afIgnored) Transparent = false;
    std::optional<QImage>& shown = FShown[Transparent ? 1 : 0];
    if (!shown) {
        const bool current = FImage->Transparent();
        FImage->SetTransparent(Transparent);
        try {
            shown = FImage->ToQImage();
        } catch (...) {
            FImage->SetTransparent(current);
            throw;
        }
        FImage->SetTransparent(current);
    }
    return *shown;
}

QByteArray TGraphicResourceItemView::UnloadedIconPng()
{
    if (HasLoaded()) return {};
    TCustomResourceItem* item = ResourceItem();
    QByteArray png = PngAsRead(item);
    if (png.isEmpty()) return {};
    try {
        CheckPngBudget(item, png);
    } catch (const EPictureBudget&) {
        // Loaded as shown, the view says why.
        return {};
    }
    return png;
}

void TGraphicResourceItemView::Draw(QPainter& Canvas, const QRect& Rect)
{
    // A picture drawn without being shown (a button's thumbnail): a PNG image as read is decoded at the
    // size drawn, not at the screen's.
    if (const QByteArray png = UnloadedIconPng(); !png.isEmpty()) {
        const QImage image = ShownPng(ResourceItem(), png, Rect.size());
        Canvas.save();
        Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
        Canvas.drawImage(Rect, image);
        Canvas.restore();
        return;
    }
    CheckLoaded();
    if (!FImage) return;
    const QImage& image = ShownImage(FImage->Transparent());
    Canvas.save();
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Canvas.drawImage(Rect, image);
    Canvas.restore();
}

std::function<TBitmap(const std::atomic<bool>*)> TGraphicResourceItemView::UnloadedBackgroundRead(QSize Bound, QSize& Full)
{
    TCustomResourceItem* item = ResourceItem();
    // Bytes still being written on a worker are read once they are in.
    if (HasLoaded() || !item || ItemAwaitsResult(item)) return {};
    if (auto* graphicItem = dynamic_cast<TBasicGraphicResourceItem*>(item)) {
        QSize full;
        const TBitmapFileParts file = ReducibleUndecodedFile(graphicItem, Bound, full);
        if (file.IsEmpty()) return EditedPictureRead(graphicItem, Bound, Full);
        if (!ReadsFileInBackground(file, full)) return {};
        Full = full;
        return [file, full, Bound](const std::atomic<bool>* Cancel) { return ReducedBitmapOfFile(file, full, Bound, Cancel); };
    }
    if (IsOrdinalResourceIdent(item->ResourceType())) {
        const uint16_t type = ResourceIdentOrdinal(item->ResourceType());
        if (type == RT_ICON || type == RT_CURSOR || type == RT_BITMAP) return {};
    }
    TMemoryStream data;
    GetImageData(item, data);
    const QByteArray bytes = data.ToByteArray();
    const QSize claimed = ClaimedPictureSize(bytes);
    data.SetPosition(0);
    if (!ReadsRawInBackground(bytes, claimed) || !ImageFormats().Find(&data)) return {};
    // One the budget refuses is loaded, and says why.
    const std::shared_ptr<TPictureBudget> budget = item->Module() ? item->Module()->PictureBudget() : nullptr;
    if (budget && PictureArea(claimed.width(), claimed.height()) > budget->Limit()) return {};
    Full = claimed;
    return [bytes, Bound](const std::atomic<bool>* Cancel) {
        return TBitmap::FromQImage(ShownRawPicture(bytes, Bound, nullptr, Cancel));
    };
}

bool TGraphicResourceItemView::GetImageSize(QSize& Size)
{
    // Its last rows still going into its bytes on a worker, the picture is measured from what it says of itself.
    if (auto* pending = dynamic_cast<TCustomGraphicResourceItem*>(ResourceItem()); pending && ItemAwaitsResult(pending)) {
        Size = QSize(pending->Width(), pending->Height());
        return !Size.isEmpty();
    }
    if (const QByteArray png = UnloadedIconPng(); !png.isEmpty()) {
        int64_t width = 0, height = 0;
        PngHeaderSides(png, width, height);
        Size = QSize(int(width), int(height));
        return !Size.isEmpty();
    }
    // Measured from its header: loading would start reading it.
    if (QSize full; UnloadedBackgroundRead(QSize(MaxShownSide(), MaxShownSide()), full)) {
        Size = full;
        return true;
    }
    CheckLoaded();
    if (!FImage && FReading && FFullSize.isValid()) {
        Size = FFullSize;
        return true;
    }
    if (!FImage) {
        Size = QSize(0, 0);
        return false;
    }
    Size = FFullSize.isValid() ? FFullSize : QSize(FImage->Width(), FImage->Height());
    return true;
}

std::function<QImage(const std::atomic<bool>*)> TGraphicResourceItemView::DrawJob(QSize Size)
{
    if (QSize full; auto read = UnloadedBackgroundRead(Size, full)) {
        return [read = std::move(read)](const std::atomic<bool>* Cancel) {
            try {
                return read(Cancel).ToQImage();
            } catch (const Exception&) {
                return QImage();
            } catch (const std::bad_alloc&) {
                return QImage();
            }
        };
    }
    const QByteArray png = UnloadedIconPng();
    if (png.isEmpty() || !ReadsInBackground(png)) return {};
    return [png, Size](const std::atomic<bool>* Cancel) {
        try {
            return ReadPngScaled(png, Size, Cancel);
        } catch (const Exception&) {
            return QImage();
        } catch (const std::bad_alloc&) {
            return QImage();
        }
    };
}

QString TGraphicResourceItemView::GetCaption() { return FImageType.isEmpty() ? Str(SImage) : FImageType; }

void TGraphicResourceItemView::PaintPane(TGraphicPaintBox* Box, QPainter& Canvas)
{
    const bool primary = Box->Primary();
    try {
        Canvas.fillRect(Box->rect(), Qt::white);
        if (FImage) {
            const bool transparent = (primary ? ActionView1Transparent : ActionView2Transparent)->isChecked();
            const bool stretch = (primary ? ActionView1Stretch : ActionView2Stretch)->isChecked();
            FImage->SetTransparent(transparent);
            const QImage& image = ShownImage(transparent);
            Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
            Canvas.drawImage(GraphicTargetRect(Box->size(), image.size(), stretch, primary), image);
        }
        if (Box == FScribbleBox && !FScribble.empty()) {
            Canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            Canvas.setPen(QPen(Qt::white, 0));
            Canvas.setRenderHint(QPainter::Antialiasing, false);
            Canvas.drawPoint(FScribble.front());
            if (FScribble.size() > 1) Canvas.drawPolyline(FScribble.data(), int(FScribble.size()));
        }
    } catch (const std::exception& error) {
        if (!primary) return;
        const QString message = dynamic_cast<const Exception*>(&error)
                                    ? static_cast<const Exception&>(error).Message()
                                    : QString::fromLocal8Bit(error.what());
        // Not from inside the paint: showing and hiding relayouts the frame.
        QMetaObject::invokeMethod(this, [this, message] {
            PaintBoxPrimary->hide();
            ShowError(message);
        }, Qt::QueuedConnection);
    }
}

void TGraphicResourceItemView::PaneMousePress(TGraphicPaintBox* Box, const QPoint& Pos)
{
    if (!FHasHotSpot) return;
    if (FScribbleBox && FScribbleBox != Box) FScribbleBox->update();
    FScribbleBox = Box;
    FScribble.assign(1, Pos);
    FLastHotSpotPos = Pos;
    Box->update();
}

void TGraphicResourceItemView::PaneMouseMove(TGraphicPaintBox* Box, const QPoint& Pos)
{
    if (!FHasHotSpot || Box != FScribbleBox || FScribble.empty()) return;
    FScribble.push_back(Pos);
    FLastHotSpotPos = Pos;
    FNeedRepaint = true;
    Box->update();
}

void TGraphicResourceItemView::PaneMouseRelease()
{
    if (!FScribbleBox) return;
    // A single click leaves its inverted pixel until the next paint, as a mark of the spot.
    FScribbleBox = nullptr;
    FScribble.clear();
    if (FNeedRepaint) {
        FNeedRepaint = false;
        PaintBoxPrimary->update();
        PaintBoxSecondary->update();
    }
}

const QCursor* TGraphicResourceItemView::GetTestCursor()
{
    if (FHasTestCursor && !FTestCursor) {
        try {
            // A cursor image as read is made from its PNG read at a live cursor's size (at most 256 pixels
            // a side), its hot spot scaled with it: the whole picture is never decoded for it.
            auto* image = dynamic_cast<TCustomIconCursorResourceItem*>(ResourceItem());
            QPoint hotspot;
            if (const QByteArray png = IconImagePngAsRead(image, &hotspot); !png.isEmpty()) {
                CheckIconPngBudget(image, png);
                QImage picture;
                if (ReadsInBackground(png)) {
                    // Made from the picture the worker read, once it is there: no reading here.
                    if (FReading || !FImage) return nullptr;
                    picture = ShownImage(false).scaled(ShownWithin(ShownImage(false).size(), QSize(256, 256)),
                                                       Qt::IgnoreAspectRatio, Qt::FastTransformation);
                } else {
                    picture = ReadPngScaled(png, QSize(256, 256));
                }
                int64_t width = 0, height = 0;
                PngHeaderSides(png, width, height);
                const QPoint shown =
                    hotspot.x() < 0 ? QPoint(picture.width() / 2, picture.height() / 2)
                                    : QPoint(int(hotspot.x() * int64_t(picture.width()) / std::max<int64_t>(width, 1)),
                                             int(hotspot.y() * int64_t(picture.height()) / std::max<int64_t>(height, 1)));
                FTestCursor = ShownCursor(picture, shown);
                return &*FTestCursor;
            }
            const std::unique_ptr<TIcon> cursor = ItemToIcon(ResourceItem(), false);
            if (!cursor || cursor->Empty()) throw EInvalidGraphic(Str(SCursorError));
            FTestCursor = ShownCursor(cursor->ToQImage(), cursor->Hotspot());
        } catch (const std::exception&) {
            FHasTestCursor = false;
            ShowError(Str(SCursorError));
        }
    }
    return FTestCursor ? &*FTestCursor : nullptr;
}

void TGraphicResourceItemView::showEvent(QShowEvent* Event)
{
    TCustomResourceItemView::showEvent(Event);
    if (FHasTestCursor && !FTestCursor) UpdateTestCursor();
}

void TGraphicResourceItemView::UpdateTestCursor()
{
    const QCursor* cursor = ResourceItem() && isVisible() ? GetTestCursor() : nullptr;
    for (QWidget* panel : {PanelPrimary, PanelRight, PanelBottom}) {
        if (cursor)
            panel->setCursor(*cursor);
        else
            panel->unsetCursor();
    }
}

void TGraphicResourceItemView::SetSecondaryView(TSecondaryView Value)
{
    FSecondaryView = Value;
    switch (Value) {
    case svNone:
        SetPaneSize(SplitterHorizontal, 1);
        SetPaneSize(SplitterVertical, 1);
        break;
    case svRight:
        if (PaintBoxSecondary->parentWidget() != PanelRight) PanelRight->layout()->addWidget(PaintBoxSecondary);
        break;
    case svBottom:
        if (PaintBoxSecondary->parentWidget() != PanelBottom) PanelBottom->layout()->addWidget(PaintBoxSecondary);
        break;
    }
    PaintBoxSecondary->show();
    PaintBoxSecondary->update();
}

void TGraphicResourceItemView::SplitterVerticalMoved()
{
    if (FSecondaryView == svBottom) {
        SetPaneSize(SplitterVertical, 1);
        return;
    }
    SetSecondaryView(SplitterVertical->sizes().value(1) >= MinSecondarySize ? svRight : svNone);
}

void TGraphicResourceItemView::SplitterHorizontalMoved()
{
    if (FSecondaryView == svRight) {
        SetPaneSize(SplitterHorizontal, 1);
        return;
    }
    SetSecondaryView(SplitterHorizontal->sizes().value(1) >= MinSecondarySize ? svBottom : svNone);
}

// TGraphicResourceItemViewFactory

bool TGraphicResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return dynamic_cast<TBasicGraphicResourceItem*>(ResourceItem) != nullptr;
}

bool TGraphicResourceItemViewFactory::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream* Data)
{
    if (IsOrdinalResourceIdent(ResourceType)) {
        const uint16_t type = ResourceIdentOrdinal(ResourceType);
        if (type == RT_ICON || type == RT_CURSOR || type == RT_BITMAP) return true;
    }
    return Data && Data->Position() < Data->Size() && ImageFormats().Find(Data) != nullptr;
}

IResourceItemViewPtr TGraphicResourceItemViewFactory::CreateView() { return std::make_shared<TGraphicResourceItemView>(); }

void koResourceViewGraphics_Initialize()
{
    TResourceItemViewFactoryClass factory = TGraphicResourceItemViewFactory::ClassInfo();
    for (uint16_t type : {RT_ICON, RT_CURSOR, RT_BITMAP}) factory->Register(TResourceIdent::FromOrdinal(type), {}, 0);
    factory->Register(255);
}

void koResourceViewGraphics_Finalize() { TGraphicResourceItemViewFactory::ClassInfo()->Unregister(); }
