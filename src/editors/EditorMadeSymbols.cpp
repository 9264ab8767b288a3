#include "EditorMadeSymbols.h"

#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/SysUtils.h"

#include <utility>

void TEditorMadeSymbols::StepStarts(TCustomResourceModule* Module)
{
    FCountBefore = -1;
    FLastBefore = nullptr;
    if (!Module) return;
    TResourceSymbols* symbols = Module->Symbols();
    FCountBefore = symbols->Count();
    FLastBefore = FCountBefore > 0 ? symbols->Items(FCountBefore - 1) : nullptr;
}

void TEditorMadeSymbols::StepEnded(TCustomResourceModule* Module)
{
    const int before = std::exchange(FCountBefore, -1);
    const QPointer<TResourceSymbol> last = std::exchange(FLastBefore, nullptr);
    if (!Module || before < 0) return;
    TResourceSymbols* symbols = Module->Symbols();
    // The table appends what it adds: when the symbol that was last is still where it was, those after
    // it are new. A step that also took symbols away is not followed.
    if (symbols->Count() <= before || (before > 0 && symbols->Items(before - 1) != last)) return;
    for (int i = before; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        // The next-identifier counters are the module's to give back.
        if (symbol->Hidden()) continue;
        FMade.append({symbol, symbol->Symbol(), symbol->LiteralValue(), symbol->SourceFile()});
    }
}

void TEditorMadeSymbols::TakeBackUnused(TCustomResourceModule* Module)
{
    if (!Module) return;
    TResourceSymbols* symbols = Module->Symbols();
    for (TMade& made : FMade) {
        TResourceSymbol* symbol = made.Symbol;
        if (!symbol || symbol->HasReferences() || !symbols->Users(symbol).empty()) continue;
        made.Literal = symbol->LiteralValue();
        made.File = symbol->SourceFile();
        made.Symbol = nullptr;
        symbols->Delete(symbol);
    }
}

TResourceSymbol* TEditorMadeSymbols::Remake(TCustomResourceModule* Module, const QString& Name)
{
    if (!Module) return nullptr;
    for (TMade& made : FMade) {
        if (made.Symbol || !SameText(made.Name, Name)) continue;
        // A name taken meanwhile by a symbol of another step or file stays that one.
        if (Module->Symbols()->Find(made.Name)) return nullptr;
        TResourceSymbol* symbol = Module->Symbols()->Add(made.Name);
        symbol->SetLiteralValue(made.Literal);
        symbol->SetSourceFile(made.File ? made.File.data() : Module->SymbolFile()->PrimaryFile());
        made.Symbol = symbol;
        return symbol;
    }
    return nullptr;
}

void TEditorMadeSymbols::Clear()
{
    FMade.clear();
    FCountBefore = -1;
    FLastBefore = nullptr;
}
