// A step of the Identifiers page: the symbols one change touched, each as it was before and after (name,
// value, file and the elements bound to it; absent where the change added or removed it). The table tells
// the history of each symbol just before it first changes (TSymbolChanges), so the history keeps only
// those: a step of a project of two hundred thousand symbols costs what its edit changed, and goes with
// the step. States follow each other: a state names the one it came from, and a restore goes one state
// back (the current one's symbols as they were before) or one forward (the next one's as they were after).
#pragma once

#include "shell/koUndoService.h"

#include <memory>

class TCustomResourceModule;
struct TSymbolsHistory;

class TSymbolsUndoProvider : public IUndoProvider {
public:
    // History is the session's own (its states follow each other), shared by the page's editors.
    TSymbolsUndoProvider(TCustomResourceModule* Module, std::shared_ptr<TSymbolsHistory> History);
    static std::shared_ptr<TSymbolsHistory> NewHistory();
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
    std::shared_ptr<TSymbolsHistory> FHistory;
    TRestored FRestored;
};
