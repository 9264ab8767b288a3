/*
 * Decides from fingerprints of an item's header and content when an edit has brought the item back
 * to how it was read or last saved, and then gives that state back. TItemCleanPoint holds both
 * states and does the matching and the giving back. TItemCleanWatch feeds it from the item's
 * notifications: Note on rnChanging, and Check on rnChanged.
 */
#include "ItemCleanPoint.h"

#include "kinds/koResourceItemAccelerator.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

namespace {

void WriteFingerprintText(TStream& Stream, const QString& Text)
{
    // The length goes before the characters so that two texts cannot run together: "ab" then "c"
    // gives other bytes than "a" then "bc".
    Stream.WriteDWord(uint32_t(Text.size()));
    Stream.WriteBuffer(Text.utf16(), Text.size() * 2);
}

} // namespace

QByteArray ItemHeaderFingerprint(const TCustomResourceItem& Item)
{
    const TCustomResourceItem& item = Item;
    TMemoryStream header;
    WriteFingerprintText(header, item.Name());
    // An ID without a symbol adds an empty text, so only a symbolic identifier takes part in the
    // fingerprint.
    WriteFingerprintText(header, item.ID()->Symbol() ? item.ID()->Identifier() : QString());
    header.WriteWord(item.Language().Value);
    header.WriteDWord(item.Version());
    header.WriteDWord(item.Characteristics());
    header.WriteDWord(item.DataVersion());
    header.WriteWord(item.MemoryFlags());
    return header.ToByteArray();
}

void TItemCleanPoint::Open(TCustomResourceItem& Item, const QByteArray& AFingerprint, bool AExtended)
{
    *this = TItemCleanPoint();
    Note(Item, AFingerprint, AExtended);
    // Read starts as a copy of Saved, so both match the same fingerprint; Matches tests Saved
    // first and reports crSaved for it.
    Read = Saved;
}

void TItemCleanPoint::Note(TCustomResourceItem& Item, const QByteArray& AFingerprint, bool AExtended)
{
    if (Item.Modified()) return;
    // A batch lets the read bytes go before it tells that it starts: the same content keeps them.
    const bool same = Saved.Valid && Saved.Fingerprint == AFingerprint;
    // The bytes are replaced when the item holds loaded data or the content differs. When the
    // fingerprint is the same and no data is loaded, the bytes kept earlier remain.
    if (Item.HasLoadedData() || !same) {
        Saved.HasBytes = Item.HasLoadedData();
        Saved.Bytes = Item.LoadedData();
    }
    Saved.Valid = true;
    Saved.Fingerprint = AFingerprint;
    Saved.Extended = AExtended;
    TCustomResourceModule* module = Item.Module();
    // With no module this counts as marked, so GiveBack never takes a missing module for clean.
    ModuleMarked = !module || module->Modified();
    StructureChanges = module ? module->StructureChanges() : 0;
}

TItemCleanPoint::TReturn TItemCleanPoint::Matches(const TCustomResourceItem& Item, const QByteArray& AFingerprint) const
{
    if (!Item.Modified()) return crNone;
    if (Saved.Valid && AFingerprint == Saved.Fingerprint) return crSaved;
    if (Read.Valid && AFingerprint == Read.Fingerprint) return crRead;
    return crNone;
}

void TItemCleanPoint::GiveBack(TCustomResourceItem& Item, TReturn Point) const
{
    if (Point == crNone) return;
    const TState& state = StateOf(Point);
    if (state.HasBytes) Item.KeepLoadedData(state.Bytes);
    // Back at what was read with a save between: the file holds the save, so the mark stays.
    if (Point != crSaved) return;
    TCustomResourceModule* module = Item.Module();
    // The module is unmarked only if it was clean at the last Note and no other change was made to
    // it since that count of structure changes.
    const bool moduleClean = module && !ModuleMarked && module->OnlyItemChangedSince(&Item, StructureChanges);
    Item.ChangedBack(moduleClean);
}

QByteArray ItemDataContent(TCustomResourceItem& Item) { return Item.DataBytes() + AcceleratorEntriesWithoutKeyContent(Item); }

QByteArray TItemCleanWatch::Fingerprint() const { return ItemHeaderFingerprint(*FItem) + FContent(*FItem); }

void TItemCleanWatch::Open(TCustomResourceItem* Item) { Open(Item, std::make_shared<TItemCleanPoint>()); }

void TItemCleanWatch::Open(TCustomResourceItem* Item, const std::shared_ptr<TItemCleanPoint>& Kept)
{
    FItem = Item;
    FClean = Kept ? Kept : std::make_shared<TItemCleanPoint>();
    FKnown.clear();
    if (!FItem) return;
    FKnown = Fingerprint();
    // A point with neither state valid is new and opens fresh. One carried over from an earlier
    // editor keeps its Read state, and Note refreshes Saved only while the item is unmarked.
    if (!FClean->Read.Valid && !FClean->Saved.Valid) FClean->Open(*FItem, FKnown, true);
    else FClean->Note(*FItem, FKnown, true);
}

void TItemCleanWatch::Notification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    if (!FItem || Item != FItem || FGivingBack) return;
    if (Notification == rnUnsubscribe) {
        // Open(nullptr) drops the item and gives the watch a new, empty point.
        Open(nullptr);
        return;
    }
    // Unmarked, the item is what was read or last saved, as the editor last saw it.
    if (Notification == rnChanging) FClean->Note(*FItem, FKnown, true);
    if (Notification == rnChanged) Check();
}

void TItemCleanWatch::Check()
{
    if (!FItem || FGivingBack) return;
    FKnown = Fingerprint();
    const TItemCleanPoint::TReturn back = FClean->Matches(*FItem, FKnown);
    if (back == TItemCleanPoint::crNone) return;
    // Giving back tells the item's subscribers again; that report is no change.
    FGivingBack = true;
    TFinally done([this] { FGivingBack = false; });
    FClean->GiveBack(*FItem, back);
}
