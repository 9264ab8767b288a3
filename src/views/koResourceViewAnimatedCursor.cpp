#include "koResourceViewAnimatedCursor.h"

#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Icon.h"
#include "platform/PictureWorkers.h"
#include "platform/PngImage.h"
#include "views/koResourceViewGraphics.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <new>

namespace {
const char* const SCursorError = "Failed to load live cursor preview";
const char* const SCaption = "Animated icon/cursor";
// One jiffy: 1/60 second.
const int JiffyInterval = 16;

// The information sign of the error strip: a blue disc with a white "i".
QPixmap InfoGlyph()
{
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1B, 0x4F, 0x9E), 1));
    painter.setBrush(QColor(0x30, 0x78, 0xE0));
    painter.drawEllipse(QRectF(1.5, 1.5, 19, 19));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(9.5, 5, 3, 3));
    painter.drawRect(QRectF(9.5, 9.5, 3, 7.5));
    return QPixmap::fromImage(image);
}

// What a worker thread made of one frame: its picture at the size shown, or why it could not.
struct TMadeFrame {
    QImage Picture;
    QString Error;
};

} // namespace

TAnimatedCursorResourceItemView::TAnimatedCursorResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TViewErrorStrip strip = CreateViewErrorStrip(this, InfoGlyph(), QString::fromUtf8(SCursorError));
    PanelError = strip.Panel;
    Image1 = strip.Image;
    LabelError = strip.Label;
    layout->addWidget(PanelError);

    Panel1 = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The frame at its own size in the middle: a pixmap label never smooths.
    ImageView = new QLabel(Panel1);
    ImageView->setAlignment(Qt::AlignCenter);
    ImageView->installEventFilter(this);
    panelLayout->addWidget(ImageView);
    layout->addWidget(Panel1, 1);

    TimerAnimation = new QTimer(this);
    TimerAnimation->setInterval(JiffyInterval);
    TimerAnimation->setTimerType(Qt::PreciseTimer);
    connect(TimerAnimation, &QTimer::timeout, this, [this] { GuardedCall([this] { TimerAnimationTimer(); }); });
}

TAnimatedCursorResourceItemView::~TAnimatedCursorResourceItemView()
{
    TimerAnimation->stop();
    ForgetFrames(0);
    ImageView->removeEventFilter(this);
}

void TAnimatedCursorResourceItemView::SetResourceItem(TCustomResourceItem* Item)
{
    auto* animation = dynamic_cast<TCustomAnimatedIconCursorResourceItem*>(Item);
    ATELIER_ASSERT(Item == nullptr || animation != nullptr);
    FItem = animation;
    TCustomResourceItemView::SetResourceItem(Item);
}

QString TAnimatedCursorResourceItemView::GetCaption()
{
    const QString caption = TCustomResourceItemView::GetCaption();
    return caption.isEmpty() ? QString::fromUtf8(SCaption) : caption;
}

void TAnimatedCursorResourceItemView::ResourceItemNotification(TCustomResourceItem* Item,
                                                               TResourceItemNotification Notification)
{
    TCustomResourceItemView::ResourceItemNotification(Item, Notification);
    if (Notification == rnUnsubscribe && Item != nullptr && Item == FItem) FItem = nullptr;
}

bool TAnimatedCursorResourceItemView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ImageView) {
        if (Event->type() == QEvent::Enter) {
            FPointerOver = true;
            UpdateTestCursor();
        } else if (Event->type() == QEvent::Leave) {
            FPointerOver = false;
        }
    }
    return TCustomResourceItemView::eventFilter(Watched, Event);
}

void TAnimatedCursorResourceItemView::ReleaseTestCursor()
{
    FTestCursors.clear();
    FHasTestCursor = true;
    ImageView->unsetCursor();
}

void TAnimatedCursorResourceItemView::ClearImage()
{
    ImageView->clear();
    FFrameShown = -1;
}

void TAnimatedCursorResourceItemView::LoadView()
{
    ReleaseTestCursor();
    TimerAnimation->stop();
    FStepIndex = 0;
    FJiffyCount = 0;
    ClearImage();
    PanelError->hide();
    const int frames = FItem ? FItem->FrameCount() : 0;
    ForgetFrames(frames);
    FHasTestCursor = frames > 0;
    if (frames == 0) return;
    // The first step shows at once, for its own duration.
    ShowStep();
    TimerAnimation->start();
}

void TAnimatedCursorResourceItemView::ForgetFrames(int Frames)
{
    if (FMakingCancel) FMakingCancel->store(true);
    FMakingCancel.reset();
    // Its result is never delivered: the watcher goes once the event that may be delivering it is over.
    if (FMakingWatcher) {
        FMakingWatcher->disconnect(this);
        FMakingWatcher->deleteLater();
        FMakingWatcher = nullptr;
    }
    FMaking = -1;
    FBudgetTight = false;
    FPictures.assign(size_t(Frames), std::nullopt);
    FTestCursors.assign(size_t(Frames), std::nullopt);
    FPicturesCharge.Release();
}

void TAnimatedCursorResourceItemView::TimerAnimationTimer()
{
    if (--FJiffyCount >= 1) return;
    const int frames = FItem ? FItem->FrameCount() : 0;
    if (frames == 0) {
        ClearImage();
        TimerAnimation->stop();
        return;
    }
    const TAnimatedIconSequence* sequence = FItem->Sequence();
    const int steps = sequence->Count() > 0 ? sequence->Count() : frames;
    if (++FStepIndex >= steps) FStepIndex = 0;
    ShowStep();
}

void TAnimatedCursorResourceItemView::ShowStep()
{
    const int frames = FItem->FrameCount();
    const TAnimatedIconSequence* sequence = FItem->Sequence();
    int frame, rate;
    if (sequence->Count() > 0) {
        if (FStepIndex >= sequence->Count()) FStepIndex = 0;
        frame = sequence->Items(FStepIndex)->FrameIndex();
        rate = sequence->Items(FStepIndex)->DisplayRate();
    } else {
        if (FStepIndex >= frames) FStepIndex = 0;
        frame = FStepIndex;
        rate = FItem->DefaultDisplayRate();
    }
    // A rate of 0 still shows the step for one jiffy; an index past the end shows the last frame.
    FJiffyCount = std::max(rate, 1);
    frame = std::clamp(frame, 0, frames - 1);
    // The frames may have changed without a load (a child not yet reported): keep the caches in step.
    if (FPictures.size() != size_t(frames)) ForgetFrames(frames);
    FFrameShown = frame;
    if (const QImage* picture = FramePicture(frame)) {
        if (picture->isNull())
            ImageView->clear();
        else
            ImageView->setPixmap(QPixmap::fromImage(*picture));
    }
    // A frame not made yet: the last one stays on show until it is.
    if (FPointerOver) UpdateTestCursor();
    MakeNextFrame();
}

QSize TAnimatedCursorResourceItemView::ShownFrameBound() const
{
    // The panel before it is laid out is small or empty: a frame is kept no smaller than a cursor.
    return Panel1->size().expandedTo(QSize(256, 256));
}

bool TAnimatedCursorResourceItemView::ChargePictures(bool Check)
{
    int64_t pixels = 0;
    for (const std::optional<QImage>& picture : FPictures)
        if (picture) pixels += int64_t(picture->width()) * picture->height();
    try {
        FPicturesCharge.Take(FItem ? FItem->Module() : nullptr, pixels, 1, Check, QStringLiteral("animation's frames"));
        return true;
    } catch (const EPictureBudget&) {
        return false;
    }
}

const QImage* TAnimatedCursorResourceItemView::FramePictureKept(int Index) const
{
    if (Index < 0 || size_t(Index) >= FPictures.size() || !FPictures[size_t(Index)]) return nullptr;
    return &*FPictures[size_t(Index)];
}

const QImage* TAnimatedCursorResourceItemView::FramePicture(int Index)
{
    std::optional<QImage>& picture = FPictures[size_t(Index)];
    if (picture) return &*picture;
    TCustomIconCursorResourceItem* frame = FItem->Frame(Index);
    // PNG frames as read are made by the worker thread (MakeNextFrame starts the one on show first).
    if (!IconImagePngAsRead(frame).isEmpty()) return nullptr;
    // The others (DIB images, whose bytes are their pixels; edited frames, whose pixels are held) here.
    // Tried once: a frame that cannot be had stays empty until the view loads again.
    picture = QImage();
    try {
        // As the graphics view shows an image: transparent pixels keyed out, inverting ones in their
        // display colour.
        if (frame) {
            QImage image;
            const auto decode = [&] {
                TBitmap bitmap;
                frame->AssignTo(bitmap);
                image = bitmap.ToQImage();
            };
            try {
                decode();
            } catch (const EPictureBudget&) {
                // A frame just under the budget fits once the frames this view keeps are let go.
                bool kept = false;
                for (size_t i = 0; i < FPictures.size(); ++i)
                    if (i != size_t(Index) && FPictures[i] && !FPictures[i]->isNull()) kept = true;
                if (!kept) throw;
                for (size_t i = 0; i < FPictures.size(); ++i)
                    if (i != size_t(Index)) FPictures[i].reset();
                ChargePictures(false);
                decode();
            }
            const QSize bound = ShownFrameBound();
            if (image.width() > bound.width() || image.height() > bound.height())
                image = image.scaled(bound, Qt::KeepAspectRatio, Qt::FastTransformation);
            // The frame's own pixels can go: the module's budget takes them back when it needs room.
            frame->ReleaseDecoded();
            KeepPicture(Index, image);
        }
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& error) {
        // A frame that cannot be drawn shows nothing and says why; the animation goes on.
        picture = QImage();
        ShowError(error.Message());
    }
    return &*picture;
}

void TAnimatedCursorResourceItemView::KeepPicture(int Index, const QImage& Picture)
{
    FPictures[size_t(Index)] = Picture;
    if (ChargePictures(true)) return;
    // Room is made by letting the other kept frames go; they are made again when shown.
    for (size_t i = 0; i < FPictures.size(); ++i)
        if (i != size_t(Index) && int(i) != FFrameShown) FPictures[i].reset();
    if (!ChargePictures(true)) {
        for (size_t i = 0; i < FPictures.size(); ++i)
            if (i != size_t(Index)) FPictures[i].reset();
        ChargePictures(false);
    }
    FBudgetTight = true;
}

void TAnimatedCursorResourceItemView::ShowError(const QString& Message)
{
    LabelError->setText(Message);
    PanelError->show();
}

void TAnimatedCursorResourceItemView::MakeNextFrame()
{
    if (FMaking >= 0 || !FItem) return;
    const int frames = FItem->FrameCount();
    if (frames == 0 || FPictures.size() != size_t(frames)) return;
    const TAnimatedIconSequence* sequence = FItem->Sequence();
    const int steps = sequence->Count() > 0 ? sequence->Count() : frames;
    // Ahead of the ticks: every step's frame, or only the next one's when the budget cannot keep them all.
    const int ahead = FBudgetTight ? std::min(steps, 2) : steps;
    for (int i = 0; i < ahead; ++i) {
        const int step = (FStepIndex + i) % steps;
        int frame = step;
        if (sequence->Count() > 0 && step < sequence->Count()) frame = sequence->Items(step)->FrameIndex();
        frame = std::clamp(frame, 0, frames - 1);
        if (FPictures[size_t(frame)]) continue;
        const QByteArray png = IconImagePngAsRead(FItem->Frame(frame));
        if (png.isEmpty()) continue;
        if (StartMaking(frame, png)) return;
    }
}

bool TAnimatedCursorResourceItemView::StartMaking(int Index, const QByteArray& Png)
{
    // A picture past the budget is refused from its header, once, as the frame itself would refuse it.
    // The worker holds the rows shown, never the whole picture: the kept pictures are what is charged.
    try {
        CheckIconPngBudget(FItem->Frame(Index), Png);
    } catch (const EPictureBudget& error) {
        FPictures[size_t(Index)] = QImage();
        ShowError(error.Message());
        if (Index == FFrameShown) ImageView->clear();
        return false;
    }
    FMaking = Index;
    FMakingCancel = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<TMadeFrame>(this);
    FMakingWatcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, Index] {
        GuardedCall([&] {
            if (watcher != FMakingWatcher) return;
            const TMadeFrame made = watcher->result();
            FMakingWatcher = nullptr;
            FMakingCancel.reset();
            watcher->deleteLater();
            FMaking = -1;
            FrameMade(Index, made.Picture, made.Error);
        });
    });
    const QSize bound = ShownFrameBound();
    watcher->setFuture(QtConcurrent::run(PictureWorkers(), [Png, bound, cancel = FMakingCancel] {
        YieldToTheWindow();
        TMadeFrame made;
        try {
            made.Picture = ReadPngScaled(Png, bound, cancel.get()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } catch (const Exception& error) {
            made.Error = error.Message();
        } catch (const std::bad_alloc&) {
            made.Error = QStringLiteral("Out of memory");
        }
        return made;
    }));
    return true;
}

void TAnimatedCursorResourceItemView::FrameMade(int Index, const QImage& Picture, const QString& Error)
{
    if (!FItem || size_t(Index) >= FPictures.size()) return;
    if (!Error.isEmpty()) {
        // Said once: the frame stays empty until the view loads again.
        FPictures[size_t(Index)] = QImage();
        ShowError(Error);
        if (Index == FFrameShown) ImageView->clear();
    } else {
        KeepPicture(Index, Picture);
        if (Index == FFrameShown) {
            ImageView->setPixmap(QPixmap::fromImage(Picture));
            if (FPointerOver) UpdateTestCursor();
        }
    }
    MakeNextFrame();
}

const QCursor* TAnimatedCursorResourceItemView::GetTestCursor(int Index)
{
    if (!FHasTestCursor || Index < 0 || size_t(Index) >= FTestCursors.size()) return nullptr;
    std::optional<QCursor>& cursor = FTestCursors[size_t(Index)];
    if (!cursor && FItem) {
        // A PNG frame's cursor is its picture as made for the view (a live cursor is at most 256 pixels
        // a side): no decode here.
        QPoint hotspot;
        const QByteArray png = IconImagePngAsRead(FItem->Frame(Index), &hotspot);
        if (!png.isEmpty()) {
            const QImage* picture = FramePictureKept(Index);
            if (!picture || picture->isNull()) return nullptr;
            int64_t width = 0, height = 0;
            PngHeaderSides(png, width, height);
            // An icon has no hot spot: it points with its middle.
            const QPoint shown = hotspot.x() < 0 ? QPoint(picture->width() / 2, picture->height() / 2)
                                                 : QPoint(int(hotspot.x() * int64_t(picture->width()) / std::max<int64_t>(width, 1)),
                                                          int(hotspot.y() * int64_t(picture->height()) / std::max<int64_t>(height, 1)));
            cursor = ShownCursor(*picture, shown);
            return &*cursor;
        }
    }
    if (!cursor) {
        try {
            TCustomIconCursorResourceItem* frame = FItem->Frame(Index);
            if (!frame) throw EInvalidGraphic(QString::fromUtf8(SCursorError));
            const bool isIcon = frame->GetImageType() == 1;
            const std::unique_ptr<TIcon> icon = ItemToIcon(frame, isIcon);
            if (!icon || icon->Empty()) throw EInvalidGraphic(QString::fromUtf8(SCursorError));
            // An icon has no hot spot: it points with its middle.
            const QPoint hotspot = isIcon ? QPoint(icon->Width() / 2, icon->Height() / 2) : icon->Hotspot();
            cursor = ShownCursor(icon->ToQImage(), hotspot);
        } catch (const EAssertionFailed&) {
            throw;
        } catch (const Exception&) {
            FHasTestCursor = false;
            FTestCursors.clear();
            LabelError->setText(QString::fromUtf8(SCursorError));
            PanelError->show();
            return nullptr;
        }
    }
    return &*cursor;
}

void TAnimatedCursorResourceItemView::UpdateTestCursor()
{
    const QCursor* cursor = GetTestCursor(FFrameShown);
    if (cursor)
        ImageView->setCursor(*cursor);
    else
        ImageView->unsetCursor();
}

// TAnimatedCursorResourceItemViewFactory

bool TAnimatedCursorResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return dynamic_cast<TCustomAnimatedIconCursorResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemViewPtr TAnimatedCursorResourceItemViewFactory::CreateView()
{
    return std::make_shared<TAnimatedCursorResourceItemView>();
}

void koResourceViewAnimatedCursor_Initialize() { TAnimatedCursorResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewAnimatedCursor_Finalize() { TAnimatedCursorResourceItemViewFactory::ClassInfo()->Unregister(); }
