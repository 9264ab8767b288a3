#include "koAtelierFrame.h"

#include "koResourceViewDrawJob.h"
#include "koScrollBox.h"
#include "model/koResources.h"
#include "platform/Format.h"
#include "platform/Languages.h"
#include "platform/PictureWorkers.h"

#include <QEvent>
#include <QFrame>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QRgb TransparentKey = qRgb(255, 254, 255);

// Qt must not see exceptions: event handlers run guarded.
void Guarded(const std::function<void()>& Handler) { GuardedCall(Handler); }
} // namespace

// TResourceItemButton

QSize ResourceButtonThumbnailSize(int W, int H)
{
    const auto mulDiv = [](int a, int b, int c) { return static_cast<int>(std::lround(double(a) * b / c)); };
    if (W >= 8 && W <= 80 && H >= 16 && H <= 64) return {W, H};
    if (W > 80 || H > 64) {
        if (double(H) / 64 >= double(W) / 80) return {std::max(16, mulDiv(64, W, H)), 64};
        return {80, std::max(16, mulDiv(80, H, W))};
    }
    if (double(H) / 16 >= double(W) / 8) return {8, std::min(64, mulDiv(8, H, W))};
    return {std::min(64, mulDiv(16, W, H)), 16};
}

TResourceItemButton::TResourceItemButton(QWidget* Owner) : TCustomFancyGlyphButton(Owner) { setCheckable(true); }

TResourceItemButton::~TResourceItemButton()
{
    DropThumbnail();
    SetResourceItem(nullptr);
    delete FDivider.data();
}

void TResourceItemButton::SetResourceItem(TCustomResourceItem* Value)
{
    if (Value == FResourceItem) return;
    DropThumbnail();
    if (FResourceItem) {
        TCustomResourceItem* old = FResourceItem;
        FResourceItem = nullptr;
        old->Unsubscribe(this);
    }
    FResourceItem = Value;
    if (Value) {
        Value->Subscribe(this);
        ScheduleUpdate();
    }
}

void TResourceItemButton::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    if (Notification == rnUnsubscribe && Item == FResourceItem) {
        FResourceItem = nullptr;
        update();
    } else if (Notification == rnChanged) {
        DropThumbnail();
        ScheduleUpdate();
    }
}

TResourceThumbnailRequest RequestResourceThumbnail(TCustomResourceItem* Item)
{
    TResourceThumbnailRequest request;
    TResourceItemViewFactoryClass factory = ResourceItemViewDatabase()->Find(Item);
    // An item whose decoding was put off (data shared with another entry) is decoded for a thumbnail only: a
    // node's variants would otherwise decode every copy of a large template as soon as it is chosen.
    if (factory && Item->DecodePending() && !factory->DrawsPictures()) factory = nullptr;
    if (!factory) return request;
    IResourceItemViewPtr view = factory->CreateView();
    view->SetResourceItem(Item);
    QSize size;
    if (!view->GetImageSize(size) || size.width() <= 0 || size.height() <= 0) return request;
    request.ImageSize = size;
    request.Size = ResourceButtonThumbnailSize(size.width(), size.height());
    auto* drawJob = dynamic_cast<IResourceItemViewDrawJob*>(view.get());
    if (drawJob) request.Job = drawJob->DrawJob(request.Size);
    if (!request.Job) {
        QImage image(request.Size, QImage::Format_ARGB32);
        // Transparent underneath, so pictures with alpha keep it; views that paint the key colour for
        // transparency still get it cut out.
        image.fill(Qt::transparent);
        {
            QPainter canvas(&image);
            view->Draw(canvas, image.rect());
        }
        CutThumbnailKey(image);
        request.Image = image;
    }
    return request;
}

void CutThumbnailKey(QImage& Image)
{
    for (int y = 0; y < Image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
        for (int x = 0; x < Image.width(); ++x)
            if (line[x] == (TransparentKey | 0xFF000000u)) line[x] = 0;
    }
}

void TResourceItemButton::UpdateGlyph(QImage& Glyph, QString& Title, QString& Description)
{
    if (!FResourceItem) return;
    if (Title.isEmpty()) Title = FResourceItem->Description();
    try {
        const TResourceThumbnailRequest request = RequestResourceThumbnail(FResourceItem);
        if (!request.ImageSize.isEmpty()) {
            if (Title.isEmpty() || Title == FResourceItem->FriendlyName())
                Title = QStringLiteral("(%1x%2)").arg(request.ImageSize.width()).arg(request.ImageSize.height());
            const QSize thumb = request.Size;
            QImage image = request.Image;
            if (request.Job) {
                image = QImage(thumb, QImage::Format_ARGB32);
                image.fill(Qt::transparent);
                if (FThumbnailReady && FThumbnailSize == thumb) {
                    QPainter canvas(&image);
                    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    canvas.drawImage(image.rect(), FThumbnail);
                    canvas.end();
                    CutThumbnailKey(image);
                } else {
                    StartThumbnail(request.Job, thumb);
                }
            }
            Glyph = image;
        }
    } catch (...) {
        Glyph = QImage();
    }
    if (Description.isEmpty()) Description = VariantLanguageName(FResourceItem->Language());
}

void TResourceItemButton::StartThumbnail(const std::function<QImage(const std::atomic<bool>*)>& Job, QSize Size)
{
    if (FThumbnailReading && FThumbnailReadingSize == Size) return;
    DropThumbnail();
    FThumbnailCancel = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<QImage>(this);
    FThumbnailReading = watcher;
    FThumbnailReadingSize = Size;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, Size] {
        watcher->deleteLater();
        if (watcher != FThumbnailReading) return;
        FThumbnailReading = nullptr;
        FThumbnailCancel.reset();
        try {
            FThumbnail = watcher->result();
        } catch (...) {
            // A job that failed in a way of its own leaves the glyph empty.
            FThumbnail = QImage();
        }
        FThumbnailSize = Size;
        FThumbnailReady = true;
        ScheduleUpdate();
    });
    watcher->setFuture(QtConcurrent::run(PictureWorkers(), [Job, cancel = FThumbnailCancel] { return Job(cancel.get()); }));
}

void TResourceItemButton::DropThumbnail()
{
    // A reading under way is stopped; its watcher finds itself no longer the button's and goes.
    if (FThumbnailCancel) *FThumbnailCancel = true;
    FThumbnailCancel.reset();
    FThumbnailReading = nullptr;
    FThumbnail = QImage();
    FThumbnailReady = false;
}

bool TResourceItemButton::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) UpdateButton();
    return TCustomFancyGlyphButton::event(Event);
}

QString VariantLanguageName(uint16_t LanguageID)
{
    const QString name = LanguageIDToString(LanguageID);
    if (name != QString::number(LanguageID)) return name;
    return Format("Language 0x%.4X", {int(LanguageID)});
}

int UserLanguageID()
{
    QLocale locale;
    // The POSIX locale of a session without LANG speaks American English.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const QString language = QLocale::languageToString(locale.language());
    const QString full = language + QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    int primary = -1;
    for (const TLanguageInfo* info : Languages()) {
        const QString name = QString::fromUtf8(info->Name);
        if (name == full) return info->LangID;
        if (primary < 0 && name.startsWith(language + QStringLiteral(" ("))) primary = info->LangID;
    }
    return primary;
}

TCustomResourceItem* PreferredVariant(TResourceItemList* Items, int UserLanguage)
{
    if (Items->Count() == 0) return nullptr;
    const auto find = [Items](const std::function<bool(uint16_t)>& Match) -> TCustomResourceItem* {
        for (TCustomResourceItem* item : *Items)
            if (Match(item->Language())) return item;
        return nullptr;
    };
    if (TCustomResourceItem* neutral = find([](uint16_t id) { return id == 0; })) return neutral;
    if (UserLanguage >= 0) {
        if (TCustomResourceItem* user = find([&](uint16_t id) { return id == UserLanguage; })) return user;
        const uint16_t primary = PrimaryLangID(uint16_t(UserLanguage));
        if (TCustomResourceItem* related = find([&](uint16_t id) { return PrimaryLangID(id) == primary; })) return related;
    }
    // Language variants show in language order; the members of a group in their own.
    TCustomResourceItem* first = Items->Items(0);
    if (!first->Parent())
        for (TCustomResourceItem* item : *Items)
            if (uint16_t(item->Language()) < uint16_t(first->Language())) first = item;
    return first;
}

// TResourceButtonList

void TResourceButtonList::Remove(TResourceItemButton* Button)
{
    const int index = IndexOf(Button);
    if (index >= 0) Delete(index);
}

void TResourceButtonList::Delete(int Index)
{
    TResourceItemButton* button = FList.at(Index);
    FList.erase(FList.begin() + Index);
    delete button;
}

int TResourceButtonList::IndexOf(const TResourceItemButton* Button) const
{
    for (int i = 0; i < Count(); ++i)
        if (FList[i] == Button) return i;
    return -1;
}

int TResourceButtonList::IndexOfItem(const TCustomResourceItem* Item) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FList[i]->ResourceItem() == Item) return i;
    return -1;
}

void TResourceButtonList::Move(int OldIndex, int NewIndex)
{
    TResourceItemButton* button = FList.at(OldIndex);
    FList.erase(FList.begin() + OldIndex);
    FList.insert(FList.begin() + NewIndex, button);
}

void TResourceButtonList::Clear()
{
    std::vector<TResourceItemButton*> list;
    list.swap(FList);
    for (TResourceItemButton* button : list) delete button;
}

// Variant and frame buttons of the frame

TResourceItemButton* TFrameAtelier::ButtonOfItem(const TResourceButtonList& List, TCustomResourceItem* Item) const
{
    const int index = Item ? List.IndexOfItem(Item) : -1;
    return index >= 0 ? List[index] : nullptr;
}

void TFrameAtelier::ShowButton(QScrollArea* Box, const TResourceButtonList& List, TResourceItemButton* Button)
{
    // A button learns its height when first painted; those below the fold never were, so the
    // layout would place the chosen one too low and the scroll would stop short of it. Measuring
    // draws thumbnails, which a hidden box need not pay for.
    if (!Box->isVisible()) {
        Box->ensureWidgetVisible(Button);
        return;
    }
    for (int i = 0; i < List.Count(); ++i) {
        List[i]->UpdateButton();
        if (List[i] == Button) break;
    }
    if (QWidget* content = Box->widget())
        if (content->layout()) content->layout()->activate();
    Box->ensureWidgetVisible(Button);
    // The box refits its content to the new heights on a posted layout request, which can drop the
    // scroll position; look again once it has run.
    QMetaObject::invokeMethod(
        Box, [box = QPointer<QScrollArea>(Box), button = QPointer<TResourceItemButton>(Button)] {
            if (box && button) box->ensureWidgetVisible(button);
        }, Qt::QueuedConnection);
}

void TFrameAtelier::FillVariantButtons(TCustomTreeNodeResourceItem* Node, bool Clear)
{
    ATELIER_ASSERT(Node != nullptr);
    if (Clear) FChildButtons.Clear();
    for (TCustomResourceItem* item : *Node->Items()) AddVariantButton(item);
}

void TFrameAtelier::AddVariantButton(TCustomResourceItem* Item)
{
    if (FChildButtons.IndexOfItem(Item) >= 0) return;
    auto* layout = static_cast<QVBoxLayout*>(FFlowPanelChildren->layout());
    auto* button = new TResourceItemButton(FFlowPanelChildren);
    button->setAutoExclusive(true);
    button->SetOutlineColor(palette().color(QPalette::Window));
    button->SetResourceItem(Item);
    connect(button, &QAbstractButton::clicked, this, [this, button] { Guarded([&] { VariantButtonClick(button); }); });
    // The divider carries its own margins, so that it leaves no space behind when its button goes.
    auto* divider = new QWidget(FFlowPanelChildren);
    auto* dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(0, 4, 0, 4);
    auto* line = new QFrame(divider);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette dividerPalette = line->palette();
    dividerPalette.setColor(QPalette::Window, clGradientInactiveCaption());
    line->setPalette(dividerPalette);
    dividerLayout->addWidget(line);
    button->SetDivider(divider);
    // Language variants follow their language identifiers; the members of a group keep their order.
    int at = FChildButtons.Count();
    if (!Item->Parent())
        while (at > 0) {
            TCustomResourceItem* before = FChildButtons[at - 1]->ResourceItem();
            if (!before || before->Parent() || uint16_t(before->Language()) <= uint16_t(Item->Language())) break;
            --at;
        }
    // Each button and its divider come before the closing stretch.
    layout->insertWidget(2 * at, button);
    layout->insertWidget(2 * at + 1, divider);
    FChildButtons.Insert(at, button);
}

void TFrameAtelier::AddFrameButton(TCustomResourceItem* Item) { FFrameStrip->Insert(FFrameStrip->Count(), Item); }

void TFrameAtelier::VariantButtonClick(TResourceItemButton* Button)
{
    // A value typed for the shown variant is committed first; a refused one keeps it shown.
    try {
        CommitPendingEdits();
    } catch (...) {
        if (TResourceItemButton* shown = ButtonOfItem(FChildButtons, FChildResourceItem)) shown->setChecked(true);
        throw;
    }
    SelectChild(Button->ResourceItem());
    Button->setChecked(true);
}

void TFrameAtelier::FrameRowChosen(int Row)
{
    // A value typed for the shown frame is committed first; a refused one keeps it shown.
    CommitPendingEdits();
    FFrameStrip->SetCurrentRow(Row);
    SelectFrame(FFrameStrip->Item(Row));
}
