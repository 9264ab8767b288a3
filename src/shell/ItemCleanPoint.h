// What an editor keeps of its item as it was read and as it was last saved, so that a change or an undo
// that brings the content back to either state gives the item back what it held then: back at the last save it is unmarked (and the
// module too when nothing else changed); back at what was read after a save came between, it keeps its
// mark but gets its read bytes and form again, so that a save writes what was read.
#pragma once

#include "model/koResourcesItem.h"

#include <QByteArray>

#include <memory>

class TCustomResourceItem;

// What a save writes of the item besides its content: its name, ID symbol, language, version,
// characteristics and memory flags. A rename undone elsewhere is not undone by an editor's undo.
QByteArray ItemHeaderFingerprint(const TCustomResourceItem& Item);

struct TItemCleanPoint {
    struct TState {
        bool Valid = false;
        QByteArray Fingerprint;
        bool Extended = true;
        bool HasBytes = false;
        QByteArray Bytes;
    };
    enum TReturn { crNone, crRead, crSaved };

    // The state the editor opened the item in, when it was unmarked then: read (or saved before).
    TState Read;
    // The last state the item was unmarked in: read, or written by the last save.
    TState Saved;
    bool ModuleMarked = true;
    int StructureChanges = 0;

    // The editor starts on Item, whose state is AFingerprint.
    void Open(TCustomResourceItem& Item, const QByteArray& AFingerprint, bool AExtended);
    // Called before a change while the item is unmarked. AFingerprint is the state the editor last saw
    // (the item itself may have changed already when it tells that a change starts).
    void Note(TCustomResourceItem& Item, const QByteArray& AFingerprint, bool AExtended);
    // Which kept state the marked item is back at; crSaved wins where both hold.
    TReturn Matches(const TCustomResourceItem& Item, const QByteArray& AFingerprint) const;
    const TState& StateOf(TReturn Point) const { return Point == crRead ? Read : Saved; }
    // Gives the item the bytes of that state, and for crSaved takes its mark away. Its form is the
    // caller's to give back before, from the state's Extended.
    void GiveBack(TCustomResourceItem& Item, TReturn Point) const;
};

// The item's data as a save writes it: its bytes kept, else what its kind writes; and what it holds that a
// save leaves out (an accelerator entry given no key yet), a change all the same: no clean point takes an
// item holding it for the item as read.
QByteArray ItemDataContent(TCustomResourceItem& Item);

// The clean point of an editor without an undo of its own (the strings, the version): a change that
// brings the content back to what was read or last saved (a value typed back) unmarks the item as an
// undo to there would. Content is what the editor edits, written to a stream; the item's header is
// taken in beside it.
class TItemCleanWatch {
public:
    using TContent = QByteArray (*)(TCustomResourceItem& Item);
    explicit TItemCleanWatch(TContent AContent) : FContent(AContent) {}

    // The editor shows Item (nullptr: none) as it is now.
    void Open(TCustomResourceItem* Item);
    // The same, taking up Kept: the points of the item's earlier editor of this kind (the read state
    // of an item marked now among them), and keeping them there for the next one.
    void Open(TCustomResourceItem* Item, const std::shared_ptr<TItemCleanPoint>& Kept);
    // Every notification of the item the editor hears.
    void Notification(TCustomResourceItem* Item, TResourceItemNotification Notification);
    // The item changed: back at what was read or last saved, it gets that state again. Notification
    // calls it on rnChanged; an editor that gives the item its bytes after the change calls it then.
    void Check();

private:
    QByteArray Fingerprint() const;

    TContent FContent;
    TCustomResourceItem* FItem = nullptr;
    std::shared_ptr<TItemCleanPoint> FClean = std::make_shared<TItemCleanPoint>();
    QByteArray FKnown;
    bool FGivingBack = false;
};
