// What an editor keeps of its item as it was read or last saved, so that an undo back to that state
// gives the item back its read bytes and form, and unmarks it (and the module when nothing else changed).
#pragma once

#include <QByteArray>

class TCustomResourceItem;

// What a save writes of the item besides its content: its name, ID symbol, language, version,
// characteristics and memory flags. A rename undone elsewhere is not undone by an editor's undo.
QByteArray ItemHeaderFingerprint(const TCustomResourceItem& Item);

struct TItemCleanPoint {
    bool Valid = false;
    QByteArray Fingerprint;
    bool Extended = true;
    bool HasBytes = false;
    QByteArray Bytes;
    bool ModuleMarked = true;
    int StructureChanges = 0;

    // Called before a change while the item is unmarked: Fingerprint is the item's as it is.
    void Note(TCustomResourceItem& Item, const QByteArray& AFingerprint, bool AExtended);
    // The item is back at the noted state: true when it was marked and is so no more, its read bytes
    // given back (its form is the caller's to give back before, from Extended).
    bool Matches(const TCustomResourceItem& Item, const QByteArray& AFingerprint) const;
    void Unmark(TCustomResourceItem& Item) const;
};
