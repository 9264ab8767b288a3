// The lists of the Variants and Frames panes and what their rows show.
#pragma once

#include "ResourceItemStrip.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesMessages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The Variants pane's list: a row per language variant (or member of a group) of the resource chosen,
// painted as one widget however many there are. A row's caption is the item's description (the size of
// its picture when it shows one) over its language's name.
class TResourceVariantStrip : public TResourceItemStrip {
    Q_OBJECT

public:
    explicit TResourceVariantStrip(QWidget* Parent = nullptr);
    QString RowCaption(int Row) const override;
    // Where an item belongs among the rows: language variants follow their language identifiers, the
    // members of a group keep their order, after those already shown.
    int PlaceOf(const TCustomResourceItem* Item) const;
};

// The name a variant's row gives a language: its display name, or "Language 0x0C1A" for an
// identifier the language table does not know.
QString VariantLanguageName(uint16_t LanguageID);
// The language identifier of the user's locale (QLocale's default), or -1 when the table has none.
int UserLanguageID();
// The variant shown first: the language-neutral one, else one in UserLanguage, else one in its
// primary language, else the first row's. Null for an empty list.
TCustomResourceItem* PreferredVariant(TResourceItemList* Items, int UserLanguage);

// The thumbnail size for a picture of Width x Height.
QSize ResourceButtonThumbnailSize(int Width, int Height);

// What a list shows of an item's picture: the picture's size (empty when the item shows none), the
// thumbnail's size, and the thumbnail drawn now or, where drawing it would keep the window busy, the work
// that draws it on another thread (whose image still has the key colour to cut out). Raises what the
// item's view raises.
struct TResourceThumbnailRequest {
    QSize ImageSize;
    QSize Size;
    QImage Image;
    std::function<QImage(const std::atomic<bool>* Cancel)> Job;
};
TResourceThumbnailRequest RequestResourceThumbnail(TCustomResourceItem* Item);
// The views' key colour stands for transparency: its pixels become transparent.
void CutThumbnailKey(QImage& Image);
