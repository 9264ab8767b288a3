/*
 * Implements the base classes of resource views, the registry of view factories and two helpers
 * for views. A frame stores its item before subscribing and clears it before unsubscribing, so
 * notifications never meet a stale pointer. Views load their content once, on the first of
 * GetControl, Draw or SetResourceItem that finds an item, and reload on every change. Factories
 * register entries in a list kept ordered by priority. Find walks that list in four passes from
 * exact to wildcard, asking each factory whether it handles the item, and reads the item's data
 * only once a factory needs it.
 */
#include "koResourceView.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "PlainText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <utility>

namespace {
// The registry lives in a function-local static built on first call, so factories that register
// from other files' static initializers never find it unconstructed.
TRegistrySingleton<TCustomResourceItemViewDatabase, TResourceItemViewDatabase>& Registry()
{
    static TRegistrySingleton<TCustomResourceItemViewDatabase, TResourceItemViewDatabase> registry;
    return registry;
}
} // namespace

std::unique_ptr<TStream> ItemDataForHandles(TCustomResourceItem* Item)
{
    // Items whose class lacks rcWrite get no stream, so the data-based Handles is never asked
    // about them.
    if (!Item->ClassType()->Capabilities().Contains(rcWrite)) return nullptr;
    return std::make_unique<TResourceItemOnDemandStream>(Item);
}

// TResourceItemFrame

TResourceItemFrame::~TResourceItemFrame()
{
    // Cleared first, so the goodbye of the unsubscription finds no item to check against.
    TCustomResourceItem* former = FResourceItem;
    FResourceItem = nullptr;
    if (former) former->Unsubscribe(this);
}

void TResourceItemFrame::AttachItem(TCustomResourceItem* Item)
{
    // Given another item, the frame stops hearing from the one before, which may outlive it.
    if (TCustomResourceItem* former = FResourceItem; former && former != Item) {
        FResourceItem = nullptr;
        former->Unsubscribe(this);
    }
    // Views and editors show what the item decodes to.
    if (Item) Item->Decode();
    FResourceItem = Item;
    if (Item) Item->Subscribe(this);
}

QString TResourceItemFrame::ItemCaption() const
{
    return FResourceItem ? FResourceItem->ClassType()->ResourceTypeName() : QString();
}

// TCustomResourceItemView

void TCustomResourceItemView::SetResourceItem(TCustomResourceItem* Item)
{
    AttachItem(Item);
    // A GetControl call made before any item left FNeedLoad set; the first item given afterwards
    // runs that deferred load here.
    if (FNeedLoad && Item) {
        // FHasLoaded is set before LoadView, so a CheckLoaded reached from inside LoadView does
        // not load a second time.
        FHasLoaded = true;
        FNeedLoad = false;
        LoadView();
    }
}

void TCustomResourceItemView::Draw(QPainter& Canvas, const QRect& Rect)
{
    Canvas.fillRect(Rect, QColor(0xFF, 0xFF, 0xFF));
    // Draw only makes sure the content exists; derived views paint over the white.
    CheckLoaded();
}

QWidget* TCustomResourceItemView::GetControl()
{
    if (FResourceItem) {
        if (!FHasLoaded) {
            FHasLoaded = true;
            LoadView();
        }
        FNeedLoad = false;
    } else {
        // Without an item nothing can load yet; SetResourceItem performs the load once an item
        // arrives.
        FNeedLoad = true;
    }
    return this;
}

void TCustomResourceItemView::CheckLoaded()
{
    if (!FResourceItem || FHasLoaded) return;
    FHasLoaded = true;
    FNeedLoad = false;
    LoadView();
}

void TCustomResourceItemView::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    // The unsubscription reaches the view with FResourceItem already null when the frame's
    // destructor or AttachItem cleared it first.
    ATELIER_ASSERT(Item == FResourceItem || (!FResourceItem && Notification == rnUnsubscribe));
    // An item that goes away first leaves the view showing what it has, without a dangling item.
    if (Notification == rnUnsubscribe && Item == FResourceItem) FResourceItem = nullptr;
    // Unlike the loads above, this ignores FHasLoaded: each change repaints and rebuilds the
    // content.
    if (Notification == rnChanged && Item) {
        update();
        LoadView();
    }
}

// Factories

void TResourceItemViewFactoryClassInfo::Register(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName,
                                                 int Priority) const
{
    ResourceItemViewDatabase()->Add(this, ResourceType, Priority, ResourceName);
}

// An empty type and name place the entry only in the fourth, any-item pass.
void TResourceItemViewFactoryClassInfo::Register(int Priority) const { ResourceItemViewDatabase()->Add(this, Priority); }

void TResourceItemViewFactoryClassInfo::Unregister() const { ResourceItemViewDatabase()->Remove(this); }

// TResourceItemViewDatabase

TResourceItemViewFactoryClass TResourceItemViewDatabase::GetFactory(int Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FList[static_cast<size_t>(Index)].FactoryClass;
}

void TResourceItemViewDatabase::Add(TResourceItemViewFactoryClass FactoryClass, const TResourceIdent& ResourceType,
                                    int Priority, const TResourceIdent& ResourceName)
{
    // Before every entry of equal or higher priority: the newest first among equals.
    size_t index = FList.size();
    while (index > 0 && FList[index - 1].Priority >= Priority) --index;
    // FList stays ascending by priority, and lower numbers are searched first. With priorities 1,
    // 3, 5, adding another 3 steps back past the 5 and the 3 and lands at index 1, ahead of the
    // older 3.
    FList.insert(FList.begin() + static_cast<ptrdiff_t>(index), {FactoryClass, ResourceType, ResourceName, Priority});
}

void TResourceItemViewDatabase::Remove(TResourceItemViewFactoryClass FactoryClass)
{
    FList.erase(std::remove_if(FList.begin(), FList.end(),
                               [&](const TResourceItemViewEntry& e) { return e.FactoryClass == FactoryClass; }),
                FList.end());
}

TResourceItemViewFactoryClass TResourceItemViewDatabase::FindByPasses(
    const TResourceIdent& ResourceType, const TResourceIdent& ResourceName,
    const std::function<bool(TResourceItemViewFactoryClass)>& Matches, const TResourceItemViewCallback& Callback)
{
    const std::pair<TResourceIdent, TResourceIdent> passes[] = {
        {ResourceType, ResourceName}, {ResourceType, {}}, {{}, ResourceName}, {{}, {}}};
    // A factory registered under several entries is offered to Matches and to the callback only
    // the first time it is found.
    std::vector<TResourceItemViewFactoryClass> reported;
    TResourceItemViewFactoryClass result = nullptr;
    for (const auto& [type, name] : passes) {
        // Entries are copied: a factory asked may not change the registry under the walk.
        const std::vector<TResourceItemViewEntry> entries = FList;
        for (const TResourceItemViewEntry& entry : entries) {
            // Identifiers are compared exactly, so an entry with a type and an empty name matches
            // only in the second pass.
            if (entry.ResourceType != type || entry.ResourceName != name) continue;
            if (std::find(reported.begin(), reported.end(), entry.FactoryClass) != reported.end()) continue;
            if (!Matches(entry.FactoryClass)) continue;
            result = entry.FactoryClass;
            reported.push_back(result);
            // Without a callback the search stops at the first factory that matches.
            if (!Callback) return result;
            bool Continue = true;
            Callback(result, Continue);
            if (!Continue) return result;
        }
    }
    // Reached once every pass has been walked: the result is the last factory the callback saw, or
    // nullptr when none matched.
    return result;
}

TResourceItemViewFactoryClass TResourceItemViewDatabase::Find(TCustomResourceItem* ResourceItem,
                                                             const TResourceItemViewCallback& Callback)
{
    // The item's data is read only once a factory needs it: an item a factory takes by its kind is not
    // made to write (or wait for) its bytes to be looked at.
    std::unique_ptr<TStream> data;
    // dataRead, not data, records the attempt, so an item that yields no stream is not asked again
    // for each factory.
    bool dataRead = false;
    const TResourceIdent type = ResourceItem->ResourceType();
    const TResourceIdent name = ResourceItem->Name();
    return FindByPasses(type, name, [&](TResourceItemViewFactoryClass factory) {
        if (factory->Handles(ResourceItem)) return true;
        if (!std::exchange(dataRead, true)) data = ItemDataForHandles(ResourceItem);
        if (!data) return false;
        data->SetPosition(0); // every factory looks from the start
        return factory->Handles(type, name, data.get());
    }, Callback);
}

TResourceItemViewFactoryClass TResourceItemViewDatabase::Find(const TResourceIdent& ResourceType,
                                                             const TResourceIdent& ResourceName,
                                                             const TResourceItemViewCallback& Callback, TStream* Data)
{
    // Data goes to each factory as given; unlike the item form, its position is not rewound
    // between factories.
    return FindByPasses(ResourceType, ResourceName, [&](TResourceItemViewFactoryClass factory) {
        return factory->Handles(ResourceType, ResourceName, Data);
    }, Callback);
}

TCustomResourceItemViewDatabase* ResourceItemViewDatabase() { return Registry().Get(); }

TResourceItemViewDatabaseFactory SetResourceItemViewDatabaseClass(TResourceItemViewDatabaseFactory Factory)
{
    return Registry().SetFactory(Factory);
}

void koResourceView_Finalize() { Registry().Reset(); }

QCursor ShownCursor(const QImage& Image, QPoint Hotspot)
{
    constexpr int MaxCursorSide = 256;
    if (Image.width() <= MaxCursorSide && Image.height() <= MaxCursorSide)
        return QCursor(QPixmap::fromImage(Image), Hotspot.x(), Hotspot.y());
    // Example: a 512x256 image with hot spot (100, 50) becomes 256x128, and the hot spot becomes
    // (50, 25). The products are taken in int64_t so that a coordinate times a width does not
    // overflow int.
    const QImage reduced = Image.scaled(MaxCursorSide, MaxCursorSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    return QCursor(QPixmap::fromImage(reduced), int(int64_t(Hotspot.x()) * reduced.width() / Image.width()),
                   int(int64_t(Hotspot.y()) * reduced.height() / Image.height()));
}

TViewErrorStrip CreateViewErrorStrip(QWidget* Parent, const QPixmap& Picture, const QString& Text)
{
    TViewErrorStrip strip;
    // The panel is parented to Parent, and the picture and label to the panel, so Qt frees them
    // with Parent; the strip only holds pointers.
    strip.Panel = new QWidget(Parent);
    auto* layout = new QHBoxLayout(strip.Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip.Image = new QLabel(strip.Panel);
    strip.Image->setPixmap(Picture);
    strip.Image->setFixedSize(22, 22);
    // The picture stays fixed at 22x22 in the top-left corner, while the label takes all remaining
    // width (stretch 1) and wraps.
    layout->addWidget(strip.Image, 0, Qt::AlignLeft | Qt::AlignTop);
    strip.Label = CreatePlainLabel(Text, strip.Panel);
    strip.Label->setWordWrap(true);
    strip.Label->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(strip.Label, 1);
    strip.Panel->hide();
    return strip;
}
