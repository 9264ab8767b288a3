// A change an editor shows at once but writes into its item a moment later (a big picture's rows, written
// once the person pauses). Whatever reads the item's data first (its bytes, its size, its decoding: writers,
// copies, views, a batch of another change) has the write done before it reads, so that nothing sees the
// item older than its change mark says. The item keeps the write (and its parent a count of its children's);
// it runs on the item's own thread only: a reader on a worker takes the item as it stands.
#pragma once

#include <functional>

class TCustomResourceItem;

// Write runs once, before the item's data or its parent's is next read; an empty Write forgets it.
void SetItemPendingWrite(TCustomResourceItem* Item, std::function<void()> Write);
// Runs the writes waiting for Item or for one of its children (an item in no batch and not locked).
void WriteItemPending(const TCustomResourceItem* Item);
// A write waits for Item or for one of its children: its data, and its size, are not yet what it shows.
bool ItemWritePending(const TCustomResourceItem* Item);

// A worker's result the item's data waits for (a big picture's bytes made its own on a worker, the rows
// written meanwhile put in there too). The readers of its data (bytes, saves, a change's decoding) have Take
// run first, which takes the result, waiting for the worker when it has not handed it over yet; a view or
// editor taking the item for the window (a choice) does not wait: it asks ItemAwaitsResult, shows the item as
// pending and loads it once the item tells ResultArrived. Take clears itself (an empty Take forgets it).
void SetItemAwaitedResult(TCustomResourceItem* Item, std::function<void()> Take);
bool ItemAwaitsResult(const TCustomResourceItem* Item);
