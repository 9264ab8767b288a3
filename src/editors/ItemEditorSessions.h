// What an item's editor keeps belongs to the item, not to the editor's widget: the Edit pane switched to
// another editor of the same item and back finds its undo steps again.
#pragma once

#include "model/ElementSymbols.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TCustomResourceItem;
class TCustomUndoManager;
class TEditorMadeSymbols;
class TLinkedItemsState;
struct TSymbolsHistory;

// The step that takes back what was changed while the history's editor was not shown.
inline constexpr const char* SChangedElsewhereStep = "changes made in another editor";

struct TItemEditorSession {
    std::shared_ptr<TCustomUndoManager> Undo;
    // Where the symbols history's states stand (SymbolsUndo): kept with its steps.
    std::shared_ptr<TSymbolsHistory> SymbolsHistory;
    // What states name by index (the linked items) and the symbols steps made: the states need them read
    // back by whichever editor takes up the history.
    std::shared_ptr<TLinkedItemsState> Linked;
    std::shared_ptr<TEditorMadeSymbols> MadeSymbols;
    // The content (the item's and its linked items', without their marks) the history's last step left:
    // an editor taking the history up again makes a step of what changed meanwhile only where it differs.
    QByteArray Content;
    // The names the item's elements have been seen with by the binary view (number, symbol name): a
    // number typed there again gets its name back.
    TElementSymbols ElementNames;
};

// The session that the editor kind Editor keeps for Item, made at the first call; it goes with the item.
// Without an item, a new one of its own.
std::shared_ptr<TItemEditorSession> ItemEditorSession(TCustomResourceItem* Item, const QString& Editor);
