/*
 * Turns an expression text into a 32-bit integer whose names stand for the module's symbols.
 * EvaluateSymbolExpression gives the evaluator a TSymbolContext, which looks each name up in the
 * symbol table and wraps a found symbol as an operand. When evaluated, that operand first settles
 * the symbol's own waiting definition, then yields its value or raises an error naming the symbol
 * and its text.
 */
#include "koResourceEvaluate.h"

#include "ExprEval.h"
#include "koResourcesSymbols.h"
#include "platform/Format.h"

#include <memory>
#include <vector>

namespace {
const char* const SInvalidSymbolValue = "Invalid numeric symbol value. Symbol: '%s', Value: '%s'";

// A module symbol as an operand: its stored value, which must be a number.
class TExprSymSym final : public TExprSym {
public:
    explicit TExprSymSym(TResourceSymbol* ASymbol) : TExprSym(ASymbol->Symbol()), FSymbol(ASymbol) {}
    int32_t Evaluate() override
    {
        // A definition may name a symbol defined after it, whose text is still waiting.
        FSymbol->EvaluatePending();
        if (!FSymbol->IsNumeric())
            throw ExpressionEvaluateError(
                Format(QString::fromLatin1(SInvalidSymbolValue), {FSymbol->Symbol(), FSymbol->ValueText()}));
        return FSymbol->Value().toInt();
    }

private:
    TResourceSymbol* FSymbol;
};

class TSymbolContext final : public TExprContext {
public:
    explicit TSymbolContext(const TResourceSymbols* ASymbols) : FSymbols(ASymbols) {}
    TExprSym* Find(const QString& Name) override
    {
        // A name asked for again gets the operand already made, so each symbol is wrapped once per
        // evaluation.
        for (const auto& sym : FExpressionSymbols)
            if (sym->Ident() == Name) return sym.get();
        // Without a symbol table, every name is unknown.
        TResourceSymbol* symbol = FSymbols ? FSymbols->Find(Name) : nullptr;
        if (!symbol) return nullptr;
        FExpressionSymbols.push_back(std::make_unique<TExprSymSym>(symbol));
        return FExpressionSymbols.back().get();
    }

private:
    const TResourceSymbols* FSymbols;
    std::vector<std::unique_ptr<TExprSym>> FExpressionSymbols;
};
} // namespace

int32_t EvaluateSymbolExpression(const QString& Value, const TResourceSymbols* Symbols)
{
    // The context owns the operands it hands out, so they last only for this one evaluation.
    TSymbolContext context(Symbols);
    return EvaluateExpression(Value, &context);
}
