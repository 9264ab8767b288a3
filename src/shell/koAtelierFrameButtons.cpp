#include "koAtelierFrame.h"

#include "koResourceViewDrawJob.h"
#include "model/koResources.h"
#include "platform/Format.h"
#include "platform/Languages.h"

#include <QLocale>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
const QRgb TransparentKey = qRgb(255, 254, 255);
} // namespace

// Thumbnails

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

// TResourceVariantStrip

TResourceVariantStrip::TResourceVariantStrip(QWidget* Parent) : TResourceItemStrip(Parent)
{
    // The members of a group may differ in size: the rows take the tallest of the first ones.
    SetMeasuredRows(64);
    SetDividers(true);
}

QString TResourceVariantStrip::RowCaption(int Row) const
{
    TCustomResourceItem* item = Item(Row);
    QString title = item->Description();
    const QSize picture = PictureSize(Row);
    if (!picture.isEmpty() && (title.isEmpty() || title == item->FriendlyName()))
        title = QStringLiteral("(%1x%2)").arg(picture.width()).arg(picture.height());
    const QString language = VariantLanguageName(item->Language());
    return title.isEmpty() ? language : title + QLatin1Char('\n') + language;
}

int TResourceVariantStrip::PlaceOf(const TCustomResourceItem* Item) const
{
    int at = Count();
    if (!Item->Parent())
        while (at > 0) {
            TCustomResourceItem* before = this->Item(at - 1);
            if (before->Parent() || uint16_t(before->Language()) <= uint16_t(Item->Language())) break;
            --at;
        }
    return at;
}

// The variants and frames of the frame

void TFrameAtelier::FillVariantButtons(TCustomTreeNodeResourceItem* Node, bool Clear)
{
    ATELIER_ASSERT(Node != nullptr);
    if (!Clear) {
        // The rows shown stay where they are; those missing join each at its place.
        QSet<const TCustomResourceItem*> shown;
        for (int row = 0; row < FVariantStrip->Count(); ++row) shown.insert(FVariantStrip->Item(row));
        for (TCustomResourceItem* item : *Node->Items())
            if (!shown.contains(item)) FVariantStrip->Insert(FVariantStrip->PlaceOf(item), item);
        return;
    }
    std::vector<TCustomResourceItem*> rows;
    rows.reserve(size_t(Node->Items()->Count()));
    for (TCustomResourceItem* item : *Node->Items()) rows.push_back(item);
    if (std::none_of(rows.begin(), rows.end(), [](const TCustomResourceItem* item) { return item->Parent(); })) {
        // Language variants: in the order of their identifiers, those of one identifier as they come.
        std::stable_sort(rows.begin(), rows.end(), [](const TCustomResourceItem* a, const TCustomResourceItem* b) {
            return uint16_t(a->Language()) < uint16_t(b->Language());
        });
        FVariantStrip->SetItems(std::move(rows));
    } else {
        FVariantStrip->Clear();
        for (TCustomResourceItem* item : rows) FVariantStrip->Insert(FVariantStrip->PlaceOf(item), item);
    }
}

void TFrameAtelier::AddVariantButton(TCustomResourceItem* Item)
{
    if (FVariantStrip->RowOfItem(Item) >= 0) return;
    FVariantStrip->Insert(FVariantStrip->PlaceOf(Item), Item);
}

void TFrameAtelier::AddFrameButton(TCustomResourceItem* Item) { FFrameStrip->Insert(FFrameStrip->Count(), Item); }

void TFrameAtelier::VariantRowChosen(int Row)
{
    // A value typed for the shown variant is committed first; a refused one keeps it shown.
    CommitPendingEdits();
    SelectChild(FVariantStrip->Item(Row));
    FVariantStrip->SetCurrentRow(Row);
    FVariantStrip->SetActive(true);
}

void TFrameAtelier::FrameRowChosen(int Row)
{
    // A value typed for the shown frame is committed first; a refused one keeps it shown.
    CommitPendingEdits();
    FFrameStrip->SetCurrentRow(Row);
    SelectFrame(FFrameStrip->Item(Row));
}
