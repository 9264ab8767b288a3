#include "EditorMadeSymbols.h"

#include "model/koResourcesIdentifier.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <utility>

void TEditorMadeSymbols::StepStarts(TCustomResourceModule* Module)
{
    FBefore.clear();
    FStarted = Module != nullptr;
    if (!Module) return;
    TResourceSymbols* symbols = Module->Symbols();
    FBefore.reserve(symbols->Count());
    FCountersBefore.clear();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        FBefore.insert(symbol, symbol->Symbol());
        // The designer's counters of new values, hidden or read from the project's header.
        if (symbol->Hidden() || symbol->Symbol().startsWith(QLatin1String("_APS_NEXT_")))
            FCountersBefore.insert(symbol->Symbol(), symbol->LiteralValue());
    }
}

void TEditorMadeSymbols::StepEnded(TCustomResourceModule* Module)
{
    const QHash<const TResourceSymbol*, QString> before = std::exchange(FBefore, {});
    const QHash<QString, QString> counters = std::exchange(FCountersBefore, {});
    if (!Module || !std::exchange(FStarted, false)) return;
    // Every symbol the table did not hold when the step started, also where the step took others away
    // (a name made for a caption replaces the one made for the caption before).
    TResourceSymbols* symbols = Module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        // The next-identifier counters are the module's to give back.
        // A symbol of the same address and name was there (one freed in the step can leave its address
        // to a new one).
        if (symbol->Hidden()) continue;
        if (const auto held = before.constFind(symbol); held != before.cend() && *held == symbol->Symbol()) continue;
        TMade made{symbol, symbol->Symbol(), symbol->LiteralValue(), symbol->SourceFile(), {}, {}};
        for (auto counter = counters.cbegin(); counter != counters.cend(); ++counter) {
            TResourceSymbol* now = symbols->Find(counter.key());
            bool number = false;
            const int was = counter.value().toInt(&number, 0);
            // Moved past the symbol's value: from that value (the counter drew it), or from below it (an
            // element numbered otherwise, as a new string is, that the counter stepped over).
            if (now && number && symbol->IsNumeric() && was <= symbol->Value().toInt() && now->IsNumeric() &&
                now->Value().toInt() == symbol->Value().toInt() + 1) {
                made.Counter = counter.key();
                made.CounterBefore = counter.value();
            }
        }
        FMade.append(made);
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
        const int32_t value = symbol->IsNumeric() ? symbol->Value().toInt() : 0;
        symbols->Delete(symbol);
        // The counter goes back to where the step found it, where nothing was taken from it since and no
        // other name of the project holds the value (the element that drew it was named anew: the value is
        // still in use). The system's headers' names are no elements of the project.
        bool held = false;
        for (int i = 0; i < symbols->Count() && !held; ++i) {
            const TResourceSymbol* other = symbols->Items(i);
            held = !other->Hidden() && !other->ReadOnly() && other->IsNumeric() && other->Value().toInt() == value;
        }
        if (TResourceSymbol* counter = made.Counter.isEmpty() ? nullptr : symbols->Find(made.Counter);
            counter && !held && counter->IsNumeric() && value > 0 && counter->Value().toInt() == value + 1)
            counter->SetLiteralValue(made.CounterBefore);
    }
}

TResourceSymbol* TEditorMadeSymbols::Remake(TCustomResourceModule* Module, const QString& Name, std::optional<int32_t> Value)
{
    if (!Module) return nullptr;
    // A name made again by a later step for another value (a pop-up emptied draws anew) is the record of
    // the value the state holds, not the first one taken back.
    const auto holds = [&](const TMade& Made) {
        bool number = false;
        const int32_t literal = Made.Literal.toInt(&number, 0);
        return number && literal == *Value;
    };
    TMade* chosen = nullptr;
    for (TMade& made : FMade) {
        if (made.Symbol || !SameText(made.Name, Name)) continue;
        if (!chosen || (Value && holds(made) && !holds(*chosen))) chosen = &made;
    }
    if (!chosen) return nullptr;
    TMade& made = *chosen;
    // A name taken meanwhile by a symbol of another step or file stays that one.
    if (Module->Symbols()->Find(made.Name)) return nullptr;
    TResourceSymbol* symbol = Module->Symbols()->Add(made.Name);
    symbol->SetLiteralValue(made.Literal);
    symbol->SetSourceFile(made.File ? made.File.data() : Module->SymbolFile()->PrimaryFile());
    made.Symbol = symbol;
    // Made again, its value is taken from the counter again.
    if (TResourceSymbol* counter = made.Counter.isEmpty() ? nullptr : Module->Symbols()->Find(made.Counter);
        counter && counter->IsNumeric() && symbol->IsNumeric() && counter->Value().toInt() <= symbol->Value().toInt())
        counter->SetValue(symbol->Value().toInt() + 1);
    return symbol;
}

void TEditorMadeSymbols::Clear()
{
    FMade.clear();
    FBefore.clear();
    FCountersBefore.clear();
    FStarted = false;
}

void WriteStateText(TStream& Stream, const QString& Text)
{
    Stream.WriteDWord(uint32_t(Text.size()));
    Stream.WriteBuffer(Text.utf16(), Text.size() * 2);
}

QString ReadStateText(TStream& Stream)
{
    QString text(Stream.ReadCount(2), Qt::Uninitialized);
    Stream.ReadBuffer(text.data(), text.size() * 2);
    return text;
}

void WriteItemName(TStream& Stream, TCustomResourceItem& Item)
{
    TResourceIdentifier* id = Item.ID();
    WriteStateText(Stream, id->Symbol() ? id->Identifier() : QString());
    WriteStateText(Stream, id->Value());
}

TItemName ReadItemName(TStream& Stream)
{
    TItemName name;
    name.Symbol = ReadStateText(Stream);
    name.Value = ReadStateText(Stream);
    return name;
}

void TItemName::Apply(TCustomResourceItem& Item, const std::function<TResourceSymbol*(const QString&)>& Missing) const
{
    TResourceIdentifier* id = Item.ID();
    const QString symbolNow = id->Symbol() ? id->Identifier() : QString();
    if (SameText(symbolNow, Symbol) && id->Value() == Value) return;
    if (!Symbol.isEmpty()) {
        TResourceSymbol* symbol = FindSymbolIgnoringCase(&Item, Symbol);
        if (!symbol && Missing) symbol = Missing(Symbol);
        if (symbol) {
            id->SetSymbol(symbol);
            return;
        }
    }
    if (id->Symbol()) id->SetSymbol(nullptr);
    id->SetValue(Value);
}
