// The check of an edit that the item's module could not keep (a value made where the program does not
// write it), installed at start-up by what knows where items were read from (a lower floor reaching a
// higher one). An item it watches keeps what it held when a change starts; when the check refuses the
// change, the item gets that back, with its mark and read bytes, before anyone hears of the change, and
// the refusal is raised from Changed. An EAbort from Check undoes the change silently.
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
