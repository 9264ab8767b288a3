// A step of the Identifiers page: every symbol of the module (name, value, file) and the elements bound to
// it. Restored, symbols added since go, symbols removed since come back with their bindings, and the
// others take their names and values again: every element that uses a symbol follows it.
#pragma once

#include "shell/koUndoService.h"

class TCustomResourceModule;

class TSymbolsUndoProvider : public IUndoProvider {
public:
    explicit TSymbolsUndoProvider(TCustomResourceModule* Module) : FModule(Module) {}
    // The editor goes: nothing is read or written any more.
    void Release() { FModule = nullptr; }
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;

private:
    TCustomResourceModule* FModule;
};
