// The check of an edit that the item's module could not keep (a value made where the program does not
// write it), installed at start-up by what knows where items were read from (a lower floor reaching a
// higher one). An item it watches keeps what it held when a change starts; when the check refuses the
// change, the item gets that back, with its mark and read bytes, before anyone hears of the change, and
// the refusal is raised from Changed; its subscribers that take IResourceItemGivenBack hear of it. An
// EAbort from Check undoes the change silently.
#pragma once

#include <QByteArray>

#include <functional>

class TCustomResourceItem;

struct TItemEditCheck {
    // Whether an edit of the item may be refused; cheap, asked as each change starts.
    std::function<bool(TCustomResourceItem* Item)> Watches;
    // What the item holds, and giving it back (the item is locked meanwhile).
    std::function<QByteArray(TCustomResourceItem* Item)> Keep;
    std::function<void(TCustomResourceItem* Item, const QByteArray& Kept)> Restore;
    // Raises, with the reason, when the item as changed cannot be kept.
    std::function<void(TCustomResourceItem* Item)> Check;
};
TItemEditCheck SetItemEditCheck(TItemEditCheck Check);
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
