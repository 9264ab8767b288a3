/*
 * Records an item's state before an editor first changes it, and restores that state when undo
 * comes back to it. Note stores the header fingerprint, the loaded bytes and whether the module
 * was already marked. Matches compares a later fingerprint against the stored one. Unmark hands
 * the bytes back and clears the item's mark, and clears the module's mark too when the module
 * shows no change beyond this item since the note.
 */
#include "ItemCleanPoint.h"

#include "model/koResourcesItem.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "platform/Streams.h"

namespace {

void WriteText(TStream& Stream, const QString& Text)
{
    // The length goes first, then the UTF-16 code units at two bytes each. Without the length,
    // "ab" followed by "c" would give the same bytes as "a" followed by "bc".
    Stream.WriteDWord(uint32_t(Text.size()));
    Stream.WriteBuffer(Text.utf16(), Text.size() * 2);
}

} // namespace

QByteArray ItemHeaderFingerprint(const TCustomResourceItem& Item)
{
    const TCustomResourceItem& item = Item;
    TMemoryStream header;
    WriteText(header, item.Name());
    // An ID without a symbol writes an empty text, so only a symbolic ID's name enters the
    // fingerprint.
    WriteText(header, item.ID()->Symbol() ? item.ID()->Identifier() : QString());
    header.WriteWord(item.Language().Value);
    header.WriteDWord(item.Version());
    header.WriteDWord(item.Characteristics());
    header.WriteDWord(item.DataVersion());
    header.WriteWord(item.MemoryFlags());
    return header.ToByteArray();
}

void TItemCleanPoint::Note(TCustomResourceItem& Item, const QByteArray& AFingerprint, bool AExtended)
{
    if (Item.Modified()) return;
    // A batch lets the read bytes go before it tells that it starts: the same content keeps them.
    const bool same = Valid && Fingerprint == AFingerprint;
    if (Item.HasLoadedData() || !same) {
        HasBytes = Item.HasLoadedData();
        Bytes = Item.LoadedData();
    }
    Valid = true;
    Fingerprint = AFingerprint;
    Extended = AExtended;
    TCustomResourceModule* module = Item.Module();
    // A missing module counts as marked, so Unmark never clears a module's mark for it.
    ModuleMarked = !module || module->Modified();
    StructureChanges = module ? module->StructureChanges() : 0;
}

bool TItemCleanPoint::Matches(const TCustomResourceItem& Item, const QByteArray& AFingerprint) const
{
    return Valid && Item.Modified() && AFingerprint == Fingerprint;
}

void TItemCleanPoint::Unmark(TCustomResourceItem& Item) const
{
    if (HasBytes) Item.KeepLoadedData(Bytes);
    TCustomResourceModule* module = Item.Module();
    const bool moduleClean = module && !ModuleMarked && module->OnlyItemChangedSince(&Item, StructureChanges);
    Item.ChangedBack(moduleClean);
}
