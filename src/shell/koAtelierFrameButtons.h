// The buttons of the Variants and Frames panes and the lists that own them.
#pragma once

#include "koFancyGlyphButton.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesMessages.h"

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TResourceItemButton : public TCustomFancyGlyphButton, public IResourceItemNotification {
    Q_OBJECT

public:
    explicit TResourceItemButton(QWidget* Owner = nullptr);
    ~TResourceItemButton() override;
    TCustomResourceItem* ResourceItem() const { return FResourceItem; }
    void SetResourceItem(TCustomResourceItem* Value);
    // The line under the button in the Variants pane; owned by the button.
    QWidget* Divider() const { return FDivider; }
    void SetDivider(QWidget* Value) { FDivider = Value; }
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    // A variant's button shows the item's name and glyph, nothing it decoded.
    bool HoldsDecodedData() const override { return false; }

protected:
    void UpdateGlyph(QImage& Glyph, QString& Title, QString& Description) override;
    // The hint shows the whole title and language, which a narrow pane cuts short.
    bool event(QEvent* Event) override;

private:
    // A thumbnail whose picture would take long to decode is read by a worker; the button shows an empty
    // glyph of its size meanwhile and is rebuilt when it comes.
    void StartThumbnail(const std::function<QImage(const std::atomic<bool>*)>& Job, QSize Size);
    void DropThumbnail();

    TCustomResourceItem* FResourceItem = nullptr;
    QPointer<QWidget> FDivider;
    QImage FThumbnail;
    QSize FThumbnailSize;
    bool FThumbnailReady = false;
    // The worker's result watcher (a child of the button) and its stop flag; null when none is under way.
    QObject* FThumbnailReading = nullptr;
    QSize FThumbnailReadingSize;
    std::shared_ptr<std::atomic<bool>> FThumbnailCancel;
};

// The name a variant button gives a language: its display name, or "Language 0x0C1A" for an
// identifier the language table does not know.
QString VariantLanguageName(uint16_t LanguageID);
// The language identifier of the user's locale (QLocale's default), or -1 when the table has none.
int UserLanguageID();
// The variant shown first: the language-neutral one, else one in UserLanguage, else one in its
// primary language, else the first button's. Null for an empty list.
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

class TResourceButtonList {
public:
    ~TResourceButtonList() { Clear(); }
    void Add(TResourceItemButton* Button) { FList.push_back(Button); }
    void Insert(int Index, TResourceItemButton* Button) { FList.insert(FList.begin() + Index, Button); }
    void Remove(TResourceItemButton* Button);
    void Delete(int Index);
    int IndexOf(const TResourceItemButton* Button) const;
    // Searches from the last button to the first; -1 when absent.
    int IndexOfItem(const TCustomResourceItem* Item) const;
    void Move(int OldIndex, int NewIndex);
    void Clear();
    int Count() const { return static_cast<int>(FList.size()); }
    TResourceItemButton* operator[](int Index) const { return FList.at(Index); }

private:
    std::vector<TResourceItemButton*> FList; // owned
};
