// The check of an edit that the item's module could not keep (a value made where the program does not
// write it), installed at start-up by what knows where items were read from (a lower floor reaching a
// higher one). An item it watches keeps what it held when a change starts; when the check refuses the
// change, the item gets that back, with its mark and read bytes, before anyone hears of the change, and
// the refusal is raised from Changed; its subscribers that take IResourceItemGivenBack hear of it. An
// EAbort from Check undoes the change silently.
#pragma once

#include <QByteArray>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class TCustomResourceItem;

struct TItemEditCheck {
    // Whether an edit of the item may be refused; cheap, asked as each change starts.
    std::function<bool(TCustomResourceItem* Item)> Watches;
    // What the item holds as its change starts, and giving it back (the item is locked meanwhile).
    std::function<QByteArray(TCustomResourceItem* Item)> Keep;
    std::function<void(TCustomResourceItem* Item, const QByteArray& Kept)> Restore;
    // Raises, with the reason, when the item as changed cannot be kept.
    std::function<void(TCustomResourceItem* Item)> Check;
    // The other items whose values one definition gives together with a value of the item: an edit of
    // that definition changes them together, and an undo gives them back together.
    std::function<std::vector<TCustomResourceItem*>(TCustomResourceItem* Item)> Linked;
    // What the item holds, as Keep gives it, taken for an undo state or a comparison (no change of the item
    // starts: the check's record of the change under way stays). Keep where not given.
    std::function<QByteArray(TCustomResourceItem* Item)> Content;
};
TItemEditCheck SetItemEditCheck(TItemEditCheck Check);

// The items linked to Item (none without an installed check).
std::vector<TCustomResourceItem*> LinkedItems(TCustomResourceItem* Item);

// While one stands, changes are not checked: states given back that were accepted when they were made,
// and the other values of one edit made together with it.
class TItemEditCheckPause {
public:
    TItemEditCheckPause();
    ~TItemEditCheckPause();
    TItemEditCheckPause(const TItemEditCheckPause&) = delete;
    TItemEditCheckPause& operator=(const TItemEditCheckPause&) = delete;
};

// What an item holds as the installed check keeps it, with its mark, its read bytes and the module's mark.
struct TItemKept {
    QPointer<TCustomResourceItem> Item;
    QByteArray Content;
    bool Modified = false;
    bool ModuleModified = false;
    bool HadLoadedData = false;
    QByteArray LoadedData;
    uint64_t SaveCount = 0; // the item's saves when kept (TCustomResourceItem::SaveCount)
};
TItemKept KeepItem(TCustomResourceItem* Item);
// Gives the item what Kept holds, unchecked, told to its subscribers as a change; unmarked again where it
// was and no save came since (the module too where UnmarkModule and it was); after a save, unmarked only
// where the content is what the save wrote. Nothing where the content is the same.
void GiveItemBack(const TItemKept& Kept, bool UnmarkModule);
// For a change told only later (elements taken away under LockUpdate, the batch that tells of it after):
// what a refusal gives back is taken now, before anything goes, and the change's start keeps it; the
// module's read source takes what it keeps of the item as read (TModuleReadSource::ItemChanging) now too.
void KeepItemEditStart(TCustomResourceItem* Item);

// What a subscriber of an item (IResourceItemNotification) that holds on to its elements takes too: a
// change of the item was refused as it was made, and the item holds again what it held before the change,
// its elements made anew. What the subscriber kept of the old ones is gone; it shows the item again (once
// the event under way is handled, where widgets go). Nothing else is told of the refused change.
class IResourceItemGivenBack {
public:
    virtual void ResourceItemGivenBack(TCustomResourceItem* Item) = 0;

protected:
    ~IResourceItemGivenBack() = default;
};
