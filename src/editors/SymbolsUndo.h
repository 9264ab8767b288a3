// A step of the Identifiers page: every symbol of the module (name, value, file) and the elements bound to
// it. Restored, symbols added since go, symbols removed since come back with their bindings, and the
// others take their names and values again: every element that uses a symbol follows it.
// A state holds only what differs from the table as the history's first state found it (the base, kept
// once with the history): the symbols changed or added since, and those removed. The table notes what
// changes (TSymbolChanges), so a state is taken, and one restored, by looking at those symbols alone: a
// step of a project of two hundred thousand symbols costs what its edits changed, not the table's size.
#pragma once

#include "shell/koUndoService.h"

#include <memory>

class TCustomResourceModule;
struct TSymbolsStateBase;

class TSymbolsUndoProvider : public IUndoProvider {
public:
    // Base is the history's own (its states are written against it), made empty and taken at the first save.
    TSymbolsUndoProvider(TCustomResourceModule* Module, std::shared_ptr<TSymbolsStateBase> Base);
    static std::shared_ptr<TSymbolsStateBase> NewBase();
    // The editor goes: nothing is read or written any more.
    void Release() { FModule = nullptr; }
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
    // What the last RestoreState did beyond texts and bindings: symbols added or removed, names changed.
    struct TRestored {
        bool AddedOrRemoved = false;
        bool Renamed = false;
    };
    const TRestored& Restored() const { return FRestored; }

private:
    TCustomResourceModule* FModule;
    std::shared_ptr<TSymbolsStateBase> FBase;
    TRestored FRestored;
};
