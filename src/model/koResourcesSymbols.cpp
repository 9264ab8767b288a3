/*
 * Keeps the table of named symbols whose definition texts are read as integers, string or list
 * defines, or expressions over other symbols, and tracks which symbols are built from which so
 * that a change reaches every symbol made from it. TResourceSymbols owns the symbols and indexes
 * them three ways: by exact name, by name with ASCII letters upper-cased, and by each name a
 * definition uses (FUsers). A value change is planned first: new values of dependents are computed
 * and every reference is asked. It is then applied, the references are told, and all of it is
 * undone if any of them throws. References from items not yet decoded are queued and bound on
 * demand, and watchers registered through WatchChanges gather the symbols that change or are
 * freed. Symbol files form an ownership tree of TResourceSymbolFiles lists whose root script file
 * remembers the primary and help files.
 */
#include "koResourcesSymbols.h"

#include "ElementSymbols.h"

#include "ExprEval.h"
#include "koResourceEvaluate.h"
#include "koResourcesIdentifier.h"
#include "koResourcesItem.h"
#include "koResourcesItemItems.h"
#include "koResourcesModule.h"
#include "koResourcesMessages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// Message formats filled by Format in the order of their %s places; SDefinedFromItself takes the
// symbol, the name it would use, and the symbol again.
const char* const SInvalidSymbolName = "\"%s\" is not a valid symbol name: use letters, digits and underscores, not starting with a digit";
const char* const SSymbolExists = "A symbol named %s is already defined in %s";
const char* const SSymbolReadOnly = "%s is defined in %s, which is read-only";
const char* const SUsedFromReadOnly = "%s is used by %s, defined in %s, which is read-only";
const char* const SScriptFile = "the script";
const char* const SDefinedFromItself = "%s cannot be defined from %s: the definition of %s would use itself";

// Shared by the Items accessors of the symbol, file-symbol and file lists; the offending index
// goes into the message.
[[noreturn]] void RaiseIndexError(int Index) { throw EListError(Format("List index out of bounds (%d)", {Index})); }

// A number as symbol texts write it: "0x10L", "#12", "42".
bool ParseNumber(const QString& Text, int32_t& Number)
{
    // Trimmed first, so a definition read with spaces around it, such as " 42 ", still counts as a
    // number.
    const QString text = Text.trimmed();
    if (text.startsWith(QLatin1Char('#'))) return TryStrToInt(text.mid(1), Number);
    // As the compilers read it first (octal, suffixes, values past 2^31); then signed and $ forms.
    return ParseCNumber(text, Number) || TryStrToInt(text, Number);
}

// '#define VERSION 8, 9, 7, 0': a list for a statement to take apart, no value of its own.
bool IsListDefinition(const QString& Text)
{
    // Depth keeps commas inside parentheses out: "8, 9, 7, 0" returns true at its first comma,
    // while "MAKEVER(8, 9)" ends at depth 0 with no top-level comma and returns false.
    int depth = 0;
    for (const QChar c : Text) {
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) return true;
    }
    return false;
}
} // namespace

// Gives the distinct identifiers of a definition in order of first appearance: "BASE + 2*BASE +
// OFF" gives BASE, OFF. It feeds the users index and the check against definitions that use
// themselves.
QStringList SymbolExpressionNames(const QString& Text)
{
    QStringList names;
    int32_t number = 0;
    // A number such as "0x10" is no expression, so numeric definitions never enter the users
    // index.
    if (Text.isEmpty() || ParseNumber(Text, number)) return names;
    TExprSimpleLexer lexer;
    try {
        lexer.SetBuf(Text);
        while (lexer.CurrTok() != etEof) {
            // Duplicates are dropped so that IndexLiteral lists a symbol only once under each name
            // it uses.
            if (lexer.CurrTok() == etIdentifier && !names.contains(lexer.TokenAsString())) names << lexer.TokenAsString();
            lexer.NextTok();
        }
    } catch (const Exception&) {
        // A text the lexer gives up on names what was read so far.
    }
    return names;
}

// TResourceIdentifierList

void TResourceIdentifierList::Add(IResourceSymbolReference* Reference)
{
    // A reference added twice is ignored. The watcher is noted before the list changes, and the
    // reference hears snSubscribe only once it is in the list. Reference() also turns off
    // include-on-demand for the symbol's file.
    if (IndexOf(Reference) >= 0) return;
    if (FSymbol->Collection()) FSymbol->Collection()->NoteChanged(FSymbol);
    TWeakInterfaceList::Add(Reference);
    FSymbol->Reference();
    Reference->ResourceSymbolNotification(FSymbol, snSubscribe);
}

// The reference is taken before the list drops it; it is told snUnsubscribe after removal, so it
// no longer finds itself in the list while handling the notice.
void TResourceIdentifierList::Delete(int Index)
{
    IResourceSymbolReference* reference = Items(Index);
    if (FSymbol->Collection()) FSymbol->Collection()->NoteChanged(FSymbol);
    TWeakInterfaceList::Delete(Index);
    reference->ResourceSymbolNotification(FSymbol, snUnsubscribe);
}

// TResourceSymbol

TResourceSymbol::TResourceSymbol(TResourceSymbols* ACollection)
    : FReferences(std::make_unique<TResourceIdentifierList>(this)), FCollection(ACollection)
{
}

// Releasing the references can reach outside code; an exception there is reported instead of
// leaving the destructor. Removal from the file's list also clears FSourceFile.
TResourceSymbol::~TResourceSymbol()
{
    try {
        FReferences->Clear();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    ATELIER_ASSERT(FReferences->Count() == 0);
    if (FSourceFile) {
        // The file no longer defines it: a header written from the module must be written again.
        FSourceFile->Modify();
        FSourceFile->Symbols()->Remove(this);
    }
}

// An integer is printed in decimal, so a literal "0x10" shows as "16"; a pending or string value
// shows its text.
QString TResourceSymbol::ValueText() const
{
    if (FValue.typeId() == QMetaType::Int) return QString::number(FValue.toInt());
    return FValue.toString();
}

// A value still pending is held as text, so it is not numeric until EvaluatePending turns it into
// an integer.
bool TResourceSymbol::IsNumeric() const { return FValue.typeId() == QMetaType::Int; }

QString TResourceSymbol::Filename() const { return FSourceFile ? FSourceFile->Filename() : QString(); }

// A symbol with no source file is never read-only.
bool TResourceSymbol::ReadOnly() const { return FSourceFile && FSourceFile->ReadOnly(); }

// For example "IDOK = 1".
QString TResourceSymbol::DisplayName() const { return Format("%s = %s", {FSymbol, ValueText()}); }

// Tried in order: a plain number; a text kept whole because it holds a quote or a top-level comma;
// an expression over the collection. With BASE at 100, "BASE+1" gives 101. "UNKNOWN+1" fails to
// evaluate, keeps its text and is logged as a warning unless it names a string define.
QVariant TResourceSymbol::ParseValue(const QString& Text) const
{
    int32_t number = 0;
    if (ParseNumber(Text, number)) return QVariant(number);
    // A string literal in the text ('#define NAME "text"', or such a string joined to others) makes it a
    // string define: a symbol with no number, as scripts use them, and nothing to warn of.
    if (IsStringDefinition(Text) || IsListDefinition(Text)) return QVariant(Text);
    try {
        return QVariant(EvaluateSymbolExpression(Text, FCollection));
    } catch (const ExpressionEvaluateError& e) {
        // A name for a string define ('#define NAME OTHER_STR') is a string define too.
        if (!NamesStringDefinition(Text)) LogMessage(e.Message(), rmWarning);
        return QVariant(Text);
    }
}

// Any double quote counts, so "\"a\" \"b\"" and "PREFIX \"b\"" are both string defines.
bool TResourceSymbol::IsStringDefinition(const QString& Text) { return Text.contains(QLatin1Char('"')); }

// Each identifier in the text is looked up. Unknown names, the symbol itself and numeric symbols
// are skipped. A name counts when its definition holds a quote, names such a define in turn, or
// was already found to do so with the same text. Past depth 8 the answer is false, which also ends
// a loop such as B = C, C = B met from A = B. The answer is cached in FNamesStringOf only for this
// symbol's own literal, so a later change of literal no longer matches the cache.
bool TResourceSymbol::NamesStringDefinition(const QString& Text, int Depth) const
{
    // A few names deep: a chain of names that long ends in a string or in nothing.
    if (!FCollection || Depth > 8) return false;
    static const QRegularExpression identifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (QRegularExpressionMatchIterator it = identifier.globalMatch(Text); it.hasNext();) {
        const TResourceSymbol* symbol = FCollection->Find(it.next().captured());
        if (!symbol || symbol == this || symbol->IsNumeric()) continue;
        const bool known = !symbol->FNamesStringOf.isNull() && symbol->FNamesStringOf == symbol->LiteralValue();
        if (known || IsStringDefinition(symbol->LiteralValue()) || NamesStringDefinition(symbol->LiteralValue(), Depth + 1)) {
            if (Depth == 0 && Text == FLiteralValue) FNamesStringOf = Text;
            return true;
        }
    }
    return false;
}

// The loading path: the users index moves from the old literal to the new one, and the old literal
// must still be in FLiteralValue when it does. A number is stored at once. Any other text is kept
// and marked pending, because the symbols it names may not be loaded yet; nothing is validated and
// no reference is told.
void TResourceSymbol::LoadLiteralValue(const QString& AValue)
{
    int32_t number = 0;
    if (FCollection) {
        FCollection->IndexLiteral(this, FLiteralValue, AValue);
        FCollection->NoteChanged(this);
    }
    FPending = !ParseNumber(AValue, number);
    FLiteralValue = AValue;
    FValue = FPending ? QVariant(AValue) : QVariant(number);
}

// Turns a text kept at load into a value once the symbols it may name are in the table.
void TResourceSymbol::EvaluatePending()
{
    if (!FPending) return;
    // Cleared first: a definition that comes back to itself finds its text, an error, instead of a loop.
    FPending = false;
    FValue = ParseValue(FLiteralValue);
}

// Like ParseValue but without the string and list checks or any warning: during planning a text
// that does not evaluate simply comes back as itself.
QVariant TResourceSymbol::EvaluateQuietly(const QString& Text) const
{
    int32_t number = 0;
    if (ParseNumber(Text, number)) return QVariant(number);
    try {
        return QVariant(EvaluateSymbolExpression(Text, FCollection));
    } catch (const ExpressionEvaluateError&) {
        return QVariant(Text);
    }
}

// The plan starts with this symbol (old to new) and adds each dependent whose value would change,
// in Dependents order. With A = 1, B = "A+1" and C = "B*2", setting A to 5 plans A 1→5, B 2→6 and
// C 4→12. The const_cast is needed because values are written for the trial and put back by the
// TFinally. A refusal from ValidateValue escapes with nothing changed.
std::vector<TResourceSymbol::TValueChange> TResourceSymbol::PlanValueChange(const QVariant& AValue) const
{
    auto* self = const_cast<TResourceSymbol*>(this);
    std::vector<TValueChange> plan{{self, FValue, AValue}};
    const std::vector<TResourceSymbol*> dependents = FCollection ? FCollection->Dependents(this) : std::vector<TResourceSymbol*>();
    // Every reference that takes the new values is asked: those still waiting are bound first.
    if (FCollection) {
        // Queued items are bound here so that their references are in the lists that are asked
        // below.
        FCollection->BindWaiting(this);
        for (TResourceSymbol* dependent : dependents) FCollection->BindWaiting(dependent);
    }
    if (!dependents.empty()) {
        // Their present values first, as any use of them would have found them.
        for (TResourceSymbol* dependent : dependents) dependent->EvaluatePending();
        // Each is evaluated with the new values of the ones before it in place; all are put back before
        // anyone is asked or told.
        std::vector<std::pair<TResourceSymbol*, QVariant>> saved{{self, FValue}};
        // The symbol's own pending flag is cleared for the trial so that dependents see AValue,
        // and it is restored with the values.
        const bool pending = FPending;
        TFinally restore([&] {
            for (const auto& [symbol, value] : saved) symbol->FValue = value;
            self->FPending = pending;
        });
        self->FValue = AValue;
        self->FPending = false;
        for (TResourceSymbol* dependent : dependents) {
            const QVariant value = dependent->EvaluateQuietly(dependent->FLiteralValue);
            saved.emplace_back(dependent, dependent->FValue);
            // A dependent whose value and type both stay, such as B = "A*0", is left out of the
            // plan.
            if (value == dependent->FValue && value.typeId() == dependent->FValue.typeId()) continue;
            plan.push_back({dependent, dependent->FValue, value});
            dependent->FValue = value;
        }
    }
    // Every reference of every symbol that changes is asked before anything changes: one refusal
    // leaves all of them as they were, unmarked.
    for (const TValueChange& change : plan)
        for (int i = 0; i < change.Symbol->FReferences->Count(); ++i)
            change.Symbol->FReferences->Items(i)->ValidateValue(change.NewValue);
    return plan;
}

// Refuses a literal that names the symbol itself or any symbol made from it, since either would
// form a loop. With B = "A+1", giving A the literal "B*2" throws "A cannot be defined from B: the
// definition of A would use itself". A numeric literal names nothing and passes.
void TResourceSymbol::CheckDefinition(const QString& Literal) const
{
    if (!FCollection) return;
    // A definition made from itself, or from a symbol made from it, is no value for a compiler.
    const QStringList names = SymbolExpressionNames(Literal);
    if (names.isEmpty()) return;
    if (names.contains(FSymbol))
        throw Exception(Format(QString::fromLatin1(SDefinedFromItself), {FSymbol, FSymbol, FSymbol}));
    for (TResourceSymbol* dependent : FCollection->Dependents(this))
        if (names.contains(dependent->Symbol()))
            throw Exception(Format(QString::fromLatin1(SDefinedFromItself), {FSymbol, dependent->Symbol(), FSymbol}));
}

// Steps in order: refuse loops, plan and ask every reference (a refusal leaves everything
// untouched), apply the values, literal and users index, then tell the references. If telling
// throws, apply(false) restores values, literal, pending flag and index, the references already
// told are told again so they take the old value, and the error is rethrown. OnUpdate is raised
// for this symbol under its update guard and then for each dependent.
void TResourceSymbol::StoreValue(const QString& Literal, const QVariant& AValue)
{
    CheckDefinition(Literal);
    const std::vector<TValueChange> plan = PlanValueChange(AValue);
    const QString oldLiteral = FLiteralValue;
    const bool oldPending = FPending;
    const auto apply = [&](bool New) {
        // Noted before it changes, so that a watcher sees it as it was.
        if (FCollection) FCollection->NoteChanged(this);
        for (const TValueChange& change : plan) {
            // Pending is cleared for every planned symbol: PlanValueChange already evaluated the
            // dependents, and this symbol's own flag is restored below when undoing.
            change.Symbol->FValue = New ? change.NewValue : change.OldValue;
            change.Symbol->FPending = false;
        }
        FLiteralValue = New ? Literal : oldLiteral;
        if (!New) FPending = oldPending;
        if (FCollection) {
            // In apply(true) this moves the index from oldLiteral to Literal; in apply(false) it
            // moves it back.
            FCollection->IndexLiteral(this, New ? oldLiteral : Literal, FLiteralValue);
            FCollection->NoteChanged(this);
        }
    };
    apply(true);
    // The references take the values now, so that a refusal the check above did not foresee can still
    // be undone: the symbols and the references that already took a value go back.
    std::vector<std::pair<TResourceSymbol*, IResourceSymbolReference*>> changed;
    try {
        for (const TValueChange& change : plan) {
            TResourceIdentifierList* references = change.Symbol->FReferences.get();
            // Walked from the end, skipping indices past the current count, because a reference
            // may drop itself or others from the list while it is told.
            for (int i = references->Count() - 1; i >= 0; --i) {
                if (i >= references->Count()) continue;
                IResourceSymbolReference* reference = references->Items(i);
                reference->ResourceSymbolNotification(change.Symbol, snChanged);
                changed.emplace_back(change.Symbol, reference);
            }
        }
    } catch (...) {
        apply(false);
        for (const auto& [symbol, reference] : changed) {
            // A reference that left the list meanwhile is not told again.
            if (symbol->FReferences->IndexOf(reference) < 0) continue;
            try {
                reference->ResourceSymbolNotification(symbol, snChanged);
            } catch (...) {
                // It held the old value a moment ago; the first error is the one to report.
            }
        }
        throw;
    }
    {
        TUpdateGuard batch(this);
        if (FCollection) FCollection->Update(this);
    }
    // The symbols defined from it keep their texts, so their files need no new version; those who show
    // values are told.
    if (FCollection)
        for (size_t i = 1; i < plan.size(); ++i) FCollection->Update(plan[i].Symbol);
}

// A dry run of SetLiteralValue: it throws on a loop or a refusal and stores nothing. Planning
// still binds queued items and evaluates pending dependents. An unchanged text is accepted without
// checks.
void TResourceSymbol::CheckLiteralValue(const QString& AValue) const
{
    if (AValue == FLiteralValue) return;
    CheckDefinition(AValue);
    PlanValueChange(ParseValue(AValue));
}

// The same text is a no-op, so no reference or watcher hears of it.
void TResourceSymbol::SetLiteralValue(const QString& AValue)
{
    if (AValue == FLiteralValue) return;
    StoreValue(AValue, ParseValue(AValue));
}

// The literal is derived from the value: the integer 16 is written as "16", whatever text it was
// read from.
void TResourceSymbol::SetValue(const QVariant& AValue)
{
    if (AValue == FValue && AValue.typeId() == FValue.typeId()) return;
    const QString literal = AValue.typeId() == QMetaType::Int ? QString::number(AValue.toInt()) : AValue.toString();
    StoreValue(literal, AValue);
}

// The file lists do the linking: Add or Remove sets FSourceFile. The old file is marked modified
// because it no longer lists the symbol; a null Value just detaches it.
void TResourceSymbol::SetSourceFile(TResourceSymbolFile* Value)
{
    if (Value == FSourceFile) return;
    TUpdateGuard batch(this);
    if (TResourceSymbolFile* old = FSourceFile) {
        old->Symbols()->Remove(this);
        old->Modify();
    }
    if (Value) Value->Symbols()->Add(this);
}

// Only the outermost end takes effect: it marks the symbol and its file modified and tells every
// reference snChanged. Each end needs an earlier begin, as the assertion requires.
void TResourceSymbol::EndUpdate()
{
    ATELIER_ASSERT(FUpdateCount > 0);
    if (--FUpdateCount > 0) return;
    FModified = true;
    if (FSourceFile) FSourceFile->Modify();
    NotifyReferences(snChanged);
}

// Queued items are bound first so that the returned list is complete.
TResourceIdentifierList* TResourceSymbol::References() const
{
    if (FCollection) FCollection->BindWaiting(this);
    return FReferences.get();
}

// Counts queued items that are still alive without decoding them, which References() would do.
bool TResourceSymbol::HasReferences() const
{
    return FReferences->Count() > 0 || (FCollection && FCollection->HasWaitingBindings(this));
}

// Any reference or queued binding makes the symbol's file no longer include-on-demand.
void TResourceSymbol::Reference()
{
    if (FSourceFile) FSourceFile->SetIncludeOnDemand(false);
}

// Each reference is told in turn. An exception is reported and the loop goes on, unless the
// handler declines it, in which case it is rethrown. The walk runs backwards for the same reason
// as in StoreValue.
void TResourceSymbol::NotifyReferences(TResourceSymbolNotification Notification)
{
    for (int i = FReferences->Count() - 1; i >= 0; --i) {
        if (i >= FReferences->Count()) continue;
        try {
            FReferences->Items(i)->ResourceSymbolNotification(this, Notification);
        } catch (...) {
            if (!HandleApplicationException(std::current_exception())) throw;
        }
    }
}

// TResourceSymbols

namespace {
// The name as SameText compares it: ASCII letters in upper case.
QString FoldedName(const QString& Name)
{
    // Most names are in upper case already: they are shared, not copied (a look-up per bound element).
    const auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    // Only the ASCII letters a–z change: "IdOk" becomes "IDOK" and other characters stay as they
    // are.
    if (std::none_of(Name.cbegin(), Name.cend(), lower)) return Name;
    QString folded = Name;
    for (QChar& c : folded)
        if (lower(c)) c = QChar(c.unicode() - 'a' + 'A');
    return folded;
}
} // namespace

// Watchers are told that everything changed, then each symbol is destroyed.
TResourceSymbols::~TResourceSymbols() { Clear(); }

// After the symbol filed under a folded key is renamed or removed, the key points to the first
// remaining symbol in table order that folds to it. When none does, the key is dropped.
void TResourceSymbols::RefoldName(const QString& Key)
{
    FFoldedIndex.remove(Key);
    for (const auto& item : FItems)
        if (FoldedName(item->Symbol()) == Key) {
            FFoldedIndex.insert(Key, item.get());
            return;
        }
}

// A symbol of the exact name is reused, not duplicated, and only noted as changed. The folded
// index keeps the first symbol for a key, so "idok" added after "IDOK" still finds "IDOK" when
// case is ignored.
TResourceSymbol* TResourceSymbols::Add(const QString& Symbol)
{
    TResourceSymbol* symbol = Find(Symbol);
    if (!symbol) {
        FItems.push_back(std::make_unique<TResourceSymbol>(this));
        symbol = FItems.back().get();
        FIndex.insert(Symbol, symbol);
        if (const QString key = FoldedName(Symbol); !FFoldedIndex.contains(key)) FFoldedIndex.insert(key, symbol);
        symbol->FSymbol = Symbol;
        NoteAdded(symbol);
        return symbol;
    }
    NoteChanged(symbol);
    symbol->FSymbol = Symbol;
    return symbol;
}

// Always appends, even when the name exists, for example when another file defines it too. Find
// keeps returning the earlier one until Delete promotes the next.
TResourceSymbol* TResourceSymbols::AddNew(const QString& Symbol)
{
    FItems.push_back(std::make_unique<TResourceSymbol>(this));
    TResourceSymbol* symbol = FItems.back().get();
    symbol->FSymbol = Symbol;
    if (!FIndex.contains(Symbol)) FIndex.insert(Symbol, symbol);
    if (const QString key = FoldedName(Symbol); !FFoldedIndex.contains(key)) FFoldedIndex.insert(key, symbol);
    NoteAdded(symbol);
    return symbol;
}

// Never shrinks; it only reserves room ahead of a known total.
void TResourceSymbols::Reserve(int Total)
{
    if (Total <= Count()) return;
    FItems.reserve(size_t(Total));
    FIndex.reserve(Total);
    FFoldedIndex.reserve(Total);
}

// Exact and case-sensitive; the first symbol of a name is the one found.
TResourceSymbol* TResourceSymbols::Find(const QString& Symbol) const { return FIndex.value(Symbol, nullptr); }

TResourceSymbol* TResourceSymbols::FindIgnoringCase(const QString& Symbol) const
{
    return FFoldedIndex.value(FoldedName(Symbol), nullptr);
}

void TResourceSymbols::Remove(const QString& Symbol) { Delete(Find(Symbol)); }

// A pointer not in the table is ignored. Its name is copied before destruction, and the users
// entries of its literal are dropped. Ownership moves out so that the table is consistent when the
// destructor runs and its references let go. NoteFreed comes last and passes only the pointer
// value.
void TResourceSymbols::Delete(TResourceSymbol* Symbol)
{
    if (!Symbol) return;
    auto found = std::find_if(FItems.begin(), FItems.end(), [Symbol](const auto& item) { return item.get() == Symbol; });
    if (found == FItems.end()) return;
    // Its identifiers let go of it as it goes: those still waiting are bound first.
    BindWaiting(Symbol);
    NoteChanged(Symbol);
    const QString name = Symbol->Symbol();
    IndexLiteral(Symbol, Symbol->LiteralValue(), QString());
    std::unique_ptr<TResourceSymbol> removed = std::move(*found);
    FItems.erase(found);
    if (FIndex.value(name) == Symbol) {
        // A second symbol of the name, defined by another file, is the one found from now on.
        FIndex.remove(name);
        for (const auto& item : FItems)
            if (item->Symbol() == name) {
                FIndex.insert(name, item.get());
                break;
            }
    }
    // Only when the folded key pointed to this symbol is a replacement searched for.
    if (const QString key = FoldedName(name); FFoldedIndex.value(key) == Symbol) RefoldName(key);
    // Destroyed here, after it left the table: its identifiers letting go note it first.
    removed.reset();
    NoteFreed(Symbol);
}

namespace {
// A symbol's file as a message names it.
QString FileOf(const TResourceSymbol* Symbol)
{
    const TResourceSymbolFile* file = Symbol->SourceFile();
    // A symbol in the root script file, or in none, is named "the script".
    return file && file->RootFile() != file ? file->Filename() : QString::fromLatin1(SScriptFile);
}

// The text with every whole-word Old written as New.
QString RenameInExpression(const QString& Text, const QString& Old, const QString& New)
{
    // The lookarounds make the match a whole word, and escape makes Old literal: renaming ID in
    // "ID+ID_BASE" gives "NEW+ID_BASE".
    const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_])") + QRegularExpression::escape(Old) +
                                  QStringLiteral("(?![A-Za-z0-9_])"));
    return QString(Text).replace(word, New);
}
} // namespace

// Returns an empty string when the rename is allowed. Checks in order: a valid identifier ("1ABC"
// fails), the same name (allowed), another symbol of exactly that name, a read-only file for the
// symbol, and a read-only file for any symbol whose definition names it and would have to be
// rewritten. Names that differ only in case do not collide.
QString TResourceSymbols::RenameRefusal(const TResourceSymbol* Symbol, const QString& Name) const
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(Name).hasMatch()) return Format(QString::fromLatin1(SInvalidSymbolName), {Name});
    if (Name == Symbol->Symbol()) return QString();
    if (const TResourceSymbol* other = Find(Name); other && other != Symbol)
        return Format(QString::fromLatin1(SSymbolExists), {Name, FileOf(other)});
    if (Symbol->ReadOnly()) return Format(QString::fromLatin1(SSymbolReadOnly), {Symbol->Symbol(), FileOf(Symbol)});
    for (const TResourceSymbol* user : Users(Symbol))
        if (user->ReadOnly())
            return Format(QString::fromLatin1(SUsedFromReadOnly), {Symbol->Symbol(), user->Symbol(), FileOf(user)});
    return QString();
}

void TResourceSymbols::Rename(TResourceSymbol* Symbol, const QString& Name)
{
    if (!Symbol || Name == Symbol->Symbol()) return;
    if (const QString refusal = RenameRefusal(Symbol, Name); !refusal.isEmpty()) throw Exception(refusal);
    const QString old = Symbol->FSymbol;
    // Taken before the rename, since Users looks the symbol up by its current name.
    const std::vector<TResourceSymbol*> users = Users(Symbol);
    // The items naming it do not change (the value stays), but what the file they were read from says
    // does: whoever keeps what they were read as takes it now, under the old name.
    for (int i = 0; i < Symbol->References()->Count(); ++i)
        if (const auto* identifier = dynamic_cast<const TCustomResourceIdentifier*>(Symbol->References()->Items(i)))
            if (TCustomResourceItem* item = identifier->ResourceItem()) {
                while (item->Parent()) item = item->Parent();
                // Each referencing item's top-level module read source hears ItemChanging before
                // the name changes.
                if (TCustomResourceModule* module = item->Module(); module && module->ReadSource()) module->ReadSource()->ItemChanging(item);
            }
    TUpdateGuard batch(Symbol);
    NoteChanged(Symbol);
    // Another symbol of the old name, if any, becomes the one Find returns.
    if (FIndex.value(old) == Symbol) {
        FIndex.remove(old);
        for (const auto& item : FItems)
            if (item.get() != Symbol && item->Symbol() == old) {
                FIndex.insert(old, item.get());
                break;
            }
    }
    FIndex.insert(Name, Symbol);
    // Only the first rename records the former name, so several renames keep the name the symbol
    // was first read as.
    if (Symbol->FFormerName.isEmpty()) Symbol->FFormerName = old;
    Symbol->FSymbol = Name;
    NoteChanged(Symbol);
    RefoldName(FoldedName(old));
    RefoldName(FoldedName(Name));
    // The definitions made from it name it anew; their values stay what they were.
    for (TResourceSymbol* user : users) user->SetLiteralValue(RenameInExpression(user->LiteralValue(), old, Name));
    Update(Symbol);
}

// Queues the item for binding later. Only the last entry is compared, so an item queued twice in a
// row is kept once. QPointer lets an item deleted meanwhile become null.
void TResourceSymbols::WaitBinding(TResourceSymbol* Symbol, TCustomResourceItem* Item)
{
    Symbol->Reference();
    std::vector<QPointer<TCustomResourceItem>>& items = FWaiting[Symbol];
    if (items.empty() || items.back() != Item) items.emplace_back(Item);
}

bool TResourceSymbols::HasWaitingBindings(const TResourceSymbol* Symbol) const
{
    const auto found = FWaiting.constFind(Symbol);
    if (found == FWaiting.cend()) return false;
    // An item deleted undecoded binds nothing.
    return std::any_of(found->cbegin(), found->cend(), [](const QPointer<TCustomResourceItem>& Item) { return !Item.isNull(); });
}

// The queue for the symbol is removed before decoding, and FBindingWaiting keeps watchers from
// noting the bindings made.
void TResourceSymbols::BindWaiting(const TResourceSymbol* Symbol)
{
    const auto found = FWaiting.find(Symbol);
    if (found == FWaiting.end()) return;
    // Taken out first: the bindings that decoding makes look at the symbol's references again.
    const std::vector<QPointer<TCustomResourceItem>> items = std::move(found.value());
    FWaiting.erase(found);
    // Bindings made late are no change: the items were bound as read.
    ++FBindingWaiting;
    TFinally bound([this] { --FBindingWaiting; });
    for (const QPointer<TCustomResourceItem>& item : items)
        if (item) {
            item->Decode();
            // Checked again because decoding can free the item, which nulls its QPointer.
            if (item) item->MakeWaitingBindings();
        }
}

void TResourceSymbols::Clear()
{
    // Watchers are told all changed at once, so the symbols destroyed below need not be noted one
    // by one.
    NoteAll();
    FWaiting.clear();
    FIndex.clear();
    FFoldedIndex.clear();
    FUsers.clear();
    while (!FItems.empty()) {
        // Destroyed last to first, each outside the table while its destructor runs; this matches
        // the fast path of the file lists' Remove.
        std::unique_ptr<TResourceSymbol> removed = std::move(FItems.back());
        FItems.pop_back();
    }
}

TResourceSymbol* TResourceSymbols::Items(int Index) const
{
    // Out-of-range indices throw EListError instead of reading past the end.
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
}

std::unique_ptr<IResourceSymbolEnumerator> TResourceSymbols::GetEnumerator() const
{
    return std::make_unique<TIndexEnumerator<IResourceSymbolEnumerator, TResourceSymbols, &TResourceSymbols::Items, &TResourceSymbols::Count>>(this);
}

void TResourceSymbols::EvaluatePending()
{
    // Count is read again on each pass, so symbols added while evaluating are evaluated too.
    for (int i = 0; i < Count(); ++i) FItems[static_cast<size_t>(i)]->EvaluatePending();
}

// FUsers maps each name to the symbols whose literal uses it, and a name left with no users is
// erased. Changing "A+B" to "A+C" takes the symbol off A and B, then files it under A and C.
void TResourceSymbols::IndexLiteral(TResourceSymbol* Symbol, const QString& OldLiteral, const QString& NewLiteral)
{
    if (OldLiteral == NewLiteral) return;
    for (const QString& name : SymbolExpressionNames(OldLiteral)) {
        auto it = FUsers.find(name);
        if (it == FUsers.end()) continue;
        std::erase(it.value(), Symbol);
        if (it.value().empty()) FUsers.erase(it);
    }
    for (const QString& name : SymbolExpressionNames(NewLiteral)) FUsers[name].push_back(Symbol);
}

std::vector<TResourceSymbol*> TResourceSymbols::Users(const TResourceSymbol* Symbol) const
{
    std::vector<TResourceSymbol*> users;
    // Expressions find the first symbol of a name; the others are used by nobody.
    if (!Symbol || Find(Symbol->Symbol()) != Symbol) return users;
    const auto it = FUsers.constFind(Symbol->Symbol());
    if (it == FUsers.cend()) return users;
    for (TResourceSymbol* user : it.value())
        if (user != Symbol) users.push_back(user);
    return users;
}

// Returns every symbol made from Symbol, directly or through others, but not Symbol itself. With B
// = "C+1" and C = "A", Users(A) is B, C. B finishes first, then C, which finds B already seen;
// reversed, C comes before B as B needs it.
std::vector<TResourceSymbol*> TResourceSymbols::Dependents(const TResourceSymbol* Symbol) const
{
    // Depth first along the users; a symbol is finished after all its users, so the reversed finishing
    // order puts every symbol after the ones it is made from. A loop of definitions ends where it
    // meets a symbol already seen.
    struct TFrame {
        const TResourceSymbol* Symbol;
        std::vector<TResourceSymbol*> Users;
        size_t Next;
    };
    std::vector<TResourceSymbol*> finished;
    QSet<const TResourceSymbol*> seen{Symbol};
    std::vector<TFrame> stack;
    stack.push_back({Symbol, Users(Symbol), 0});
    while (!stack.empty()) {
        TFrame& top = stack.back();
        if (top.Next < top.Users.size()) {
            TResourceSymbol* user = top.Users[top.Next++];
            if (seen.contains(user)) continue;
            seen.insert(user);
            stack.push_back({user, Users(user), 0});
            continue;
        }
        if (top.Symbol != Symbol) finished.push_back(const_cast<TResourceSymbol*>(top.Symbol));
        stack.pop_back();
    }
    std::reverse(finished.begin(), finished.end());
    return finished;
}

// OnUpdate is optional; with none set, nothing happens.
void TResourceSymbols::Update(TResourceSymbol* Symbol)
{
    if (OnUpdate) OnUpdate(Symbol);
}

void TResourceSymbols::WatchChanges(const std::shared_ptr<TSymbolChanges>& Changes)
{
    // Expired watchers are pruned at each registration; a watcher stops by dropping its shared
    // pointer.
    std::erase_if(FWatchers, [](const std::weak_ptr<TSymbolChanges>& Watcher) { return Watcher.expired(); });
    FWatchers.push_back(Changes);
}

void TResourceSymbols::NoteChanged(const TResourceSymbol* Symbol) { Note(Symbol, false); }

void TResourceSymbols::NoteAdded(const TResourceSymbol* Symbol) { Note(Symbol, true); }

// Nothing is noted while queued items are being bound. A watcher already marked All ignores single
// notes. Changing is called only the first time a symbol enters Changed, and New tells an added
// symbol from a changed one.
void TResourceSymbols::Note(const TResourceSymbol* Symbol, bool New)
{
    if (FBindingWaiting > 0) return;
    for (const std::weak_ptr<TSymbolChanges>& watcher : FWatchers)
        if (const std::shared_ptr<TSymbolChanges> changes = watcher.lock(); changes && !changes->All)
            if (changes->Changed.insert(Symbol).second && changes->Changing) changes->Changing(Symbol, New);
}

// Not held back during binding: the freed pointer leaves Changed and goes to Freed, so the watcher
// does not use it as a live symbol.
void TResourceSymbols::NoteFreed(const TResourceSymbol* Symbol)
{
    for (const std::weak_ptr<TSymbolChanges>& watcher : FWatchers)
        if (const std::shared_ptr<TSymbolChanges> changes = watcher.lock(); changes && !changes->All) {
            changes->Changed.erase(Symbol);
            changes->Freed.push_back(Symbol);
        }
}

// Reset comes first, then All stays set, so later single notes are skipped for that watcher.
void TResourceSymbols::NoteAll()
{
    for (const std::weak_ptr<TSymbolChanges>& watcher : FWatchers)
        if (const std::shared_ptr<TSymbolChanges> changes = watcher.lock()) {
            changes->Reset();
            changes->All = true;
        }
}

// TResourceSymbolFileSymbols

void TResourceSymbolFileSymbols::Add(TResourceSymbol* Symbol)
{
    // A symbol is listed exactly by the file it names as its source, so no search is needed.
    if (Symbol->FSourceFile == FFile) return;
    // Noted before and after, so a watcher sees the symbol as it was; the old file's list drops it
    // first.
    if (Symbol->FCollection) Symbol->FCollection->NoteChanged(Symbol);
    if (Symbol->FSourceFile) Symbol->FSourceFile->Symbols()->Remove(Symbol);
    FList.push_back(Symbol);
    Symbol->FSourceFile = FFile;
    if (Symbol->FCollection) Symbol->FCollection->NoteChanged(Symbol);
}

void TResourceSymbolFileSymbols::Remove(TResourceSymbol* Symbol)
{
    // The last one first: symbols are cleared last to first, and a module closing would otherwise walk the
    // list for each of its symbols.
    if (!FList.empty() && FList.back() == Symbol) {
        FList.pop_back();
    } else {
        const auto it = std::find(FList.begin(), FList.end(), Symbol);
        if (it == FList.end()) return;
        FList.erase(it);
    }
    // FSourceFile is cleared only when it still names this file.
    if (Symbol->FSourceFile == FFile) {
        if (Symbol->FCollection) Symbol->FCollection->NoteChanged(Symbol);
        Symbol->FSourceFile = nullptr;
        if (Symbol->FCollection) Symbol->FCollection->NoteChanged(Symbol);
    }
}

// A linear search; the first symbol of the name in list order is returned.
TResourceSymbol* TResourceSymbolFileSymbols::Find(const QString& Name) const
{
    for (TResourceSymbol* symbol : FList)
        if (symbol->Symbol() == Name) return symbol;
    return nullptr;
}

TResourceSymbol* TResourceSymbolFileSymbols::Items(int Index) const
{
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    return FList[static_cast<size_t>(Index)];
}

std::unique_ptr<IResourceSymbolEnumerator> TResourceSymbolFileSymbols::GetEnumerator() const
{
    return std::make_unique<TIndexEnumerator<IResourceSymbolEnumerator, TResourceSymbolFileSymbols,
                                             &TResourceSymbolFileSymbols::Items, &TResourceSymbolFileSymbols::Count>>(this);
}

// TResourceSymbolFile

TResourceSymbolFile::TResourceSymbolFile(const QString& AFilename)
    : FFilename(AFilename),
      FFiles(std::make_unique<TResourceSymbolFiles>(this)),
      FSymbols(std::make_unique<TResourceSymbolFileSymbols>(this))
{
}

TResourceSymbolFile::~TResourceSymbolFile()
{
    // The symbols are detached last to first so none keeps pointing at this file; they stay in the
    // symbol table. Child files go before this file's own symbol list.
    for (int i = FSymbols->Count() - 1; i >= 0; --i) FSymbols->Remove(FSymbols->Items(i));
    FFiles.reset();
    FSymbols.reset();
}

// Moves ownership from the current parent's list to Value's list. Value must not be this file or
// lie below it, since Contains walks Value's ancestors; the file must already have a parent for
// the extraction to succeed.
void TResourceSymbolFile::SetParentFile(TResourceSymbolFile* Value)
{
    if (Value == FParentFile) return;
    ATELIER_ASSERT(Value != nullptr && !Contains(Value));
    std::unique_ptr<TResourceSymbolFile> self = FParentFile ? FParentFile->Files()->Extract(this) : nullptr;
    ATELIER_ASSERT(self != nullptr);
    Value->Files()->Insert(std::move(self));
}

// The parent file is marked modified along with this one.
void TResourceSymbolFile::SetFilename(const QString& Value)
{
    if (Value == FFilename) return;
    FFilename = Value;
    Modify();
    if (FParentFile) FParentFile->Modify();
}

// Each setter marks the file modified only when the value really changes.
void TResourceSymbolFile::SetReadOnly(bool Value)
{
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    Modify();
}

void TResourceSymbolFile::SetHidden(bool Value)
{
    if (Value == FHidden) return;
    FHidden = Value;
    Modify();
}

void TResourceSymbolFile::SetCheckDependencies(bool Value)
{
    if (Value == FCheckDependencies) return;
    FCheckDependencies = Value;
    Modify();
}

void TResourceSymbolFile::SetPrimary(bool Value)
{
    // Passing false clears the primary file only when this file is it; otherwise nothing happens.
    if (Value)
        SetPrimaryFile(this);
    else if (Primary())
        SetPrimaryFile(nullptr);
}

bool TResourceSymbolFile::Help() const
{
    // True only for a direct child of a script file that names it as its help file.
    auto* script = qobject_cast<TResourceScriptSymbolFile*>(FParentFile);
    return script && script->HelpFile() == this;
}

TResourceScriptSymbolFile* TResourceSymbolFile::RootFile() const
{
    // The topmost ancestor, which is null when it is not a script file.
    const TResourceSymbolFile* file = this;
    while (file->FParentFile) file = file->FParentFile;
    return qobject_cast<TResourceScriptSymbolFile*>(const_cast<TResourceSymbolFile*>(file));
}

bool TResourceSymbolFile::Contains(const TResourceSymbolFile* File) const
{
    // True when File is this file or lies below it: a root contains every file in its tree.
    for (const TResourceSymbolFile* f = File; f; f = f->FParentFile)
        if (f == this) return true;
    return false;
}

bool TResourceSymbolFile::GetGenerated() const { return Primary() || Help(); }

TResourceSymbolFile* TResourceSymbolFile::GetPrimaryFile() const
{
    // Forwarded up the tree to the script file; a file with no parent has no primary file.
    return FParentFile ? FParentFile->GetPrimaryFile() : nullptr;
}

void TResourceSymbolFile::DoSetPrimaryFile(TResourceSymbolFile* Value)
{
    // A file with no parent ignores the call.
    if (FParentFile) FParentFile->DoSetPrimaryFile(Value);
}

void TResourceSymbolFile::SymbolFileNotification(TResourceSymbolFile* File, TCollectionNotification Action)
{
    // Called by a child list when a child is extracted or deleted; cnAdded needs nothing. The
    // child's parent link is cleared, and on deletion the root forgets the primary or help file if
    // it lies inside the deleted subtree.
    if (Action == cnAdded) return;
    if (File->FParentFile == this) File->FParentFile = nullptr;
    // A file freed anywhere in the tree must not stay named by the script file.
    if (Action == cnDeleting)
        if (TResourceSymbolFile* root = RootFile()) root->ForgetFile(File);
}

// TResourceScriptSymbolFile

void TResourceScriptSymbolFile::SetHelpFile(TResourceSymbolFile* Value)
{
    // Value may be null to clear it; the file is marked modified either way.
    FHelpFile = Value;
    Modify();
}

TResourceSymbolFile* TResourceScriptSymbolFile::GetPrimaryFile() const
{
    // With no primary file set, the script file itself is primary.
    return FPrimaryFile ? FPrimaryFile : const_cast<TResourceScriptSymbolFile*>(this);
}

void TResourceScriptSymbolFile::DoSetPrimaryFile(TResourceSymbolFile* Value)
{
    FPrimaryFile = Value;
    Modify();
}

void TResourceScriptSymbolFile::SymbolFileNotification(TResourceSymbolFile* File, TCollectionNotification Action)
{
    TResourceSymbolFile::SymbolFileNotification(File, Action);
    // Also forgets on extraction, not only on deletion; clearing the same pointers twice does no
    // harm.
    if (Action != cnAdded) ForgetFile(File);
}

void TResourceScriptSymbolFile::ForgetFile(TResourceSymbolFile* File)
{
    // Cleared when the file is File itself or lies in File's subtree.
    if (FPrimaryFile && File->Contains(FPrimaryFile)) FPrimaryFile = nullptr;
    if (FHelpFile && File->Contains(FHelpFile)) FHelpFile = nullptr;
}

// TResourceSymbolFiles

TResourceSymbolFiles::~TResourceSymbolFiles()
{
    // Children are taken last to first, each out of the list before the owner hears cnDeleting,
    // and destroyed at the end of its pass.
    while (!FItems.empty()) {
        std::unique_ptr<TResourceSymbolFile> file = std::move(FItems.back());
        FItems.pop_back();
        FFile->SymbolFileNotification(file.get(), cnDeleting);
    }
}

TResourceSymbolFile* TResourceSymbolFiles::Add(const QString& Filename, bool ReadOnly, bool Hidden)
{
    // Searches this list's subtree by name, ignoring case. A file found deeper is moved under this
    // list's owner and stops being include-on-demand. The flags are set directly, without marking
    // the file modified.
    TResourceSymbolFile* file = Find(Filename, true);
    if (file) {
        file->FIncludeOnDemand = false;
        file->SetParentFile(FFile);
    } else {
        Insert(std::make_unique<TResourceSymbolFile>(Filename));
        file = FItems.back().get();
    }
    file->FReadOnly = ReadOnly;
    file->FHidden = Hidden;
    return file;
}

TResourceSymbolFile* TResourceSymbolFiles::Find(const QString& Filename, bool Recurse) const
{
    for (const auto& file : FItems) {
        // Each file is checked before its children, so the shallowest match in list order wins.
        if (SameText(file->Filename(), Filename)) return file.get();
        if (Recurse)
            if (TResourceSymbolFile* found = file->Files()->Find(Filename, true)) return found;
    }
    return nullptr;
}

void TResourceSymbolFiles::Remove(const QString& Filename)
{
    // Only direct children are searched; the first match is removed and destroyed once the owner
    // has been told.
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (SameText((*it)->Filename(), Filename)) {
            std::unique_ptr<TResourceSymbolFile> file = std::move(*it);
            FItems.erase(it);
            FFile->SymbolFileNotification(file.get(), cnDeleting);
            return;
        }
}

TResourceSymbolFile* TResourceSymbolFiles::Items(int Index) const
{
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
}

std::unique_ptr<IResourceSymbolFileEnumerator> TResourceSymbolFiles::GetEnumerator() const
{
    return std::make_unique<TIndexEnumerator<IResourceSymbolFileEnumerator, TResourceSymbolFiles,
                                             &TResourceSymbolFiles::Items, &TResourceSymbolFiles::Count>>(this);
}

void TResourceSymbolFiles::Insert(std::unique_ptr<TResourceSymbolFile> File)
{
    TResourceSymbolFile* file = File.get();
    FItems.push_back(std::move(File));
    // The parent link is set before the owner hears cnAdded.
    file->FParentFile = FFile;
    FFile->SymbolFileNotification(file, cnAdded);
}

std::unique_ptr<TResourceSymbolFile> TResourceSymbolFiles::Extract(TResourceSymbolFile* File)
{
    // Returns ownership to the caller, or null when File is not a direct child.
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == File) {
            std::unique_ptr<TResourceSymbolFile> file = std::move(*it);
            FItems.erase(it);
            FFile->SymbolFileNotification(File, cnExtracting);
            return file;
        }
    return nullptr;
}

void CopyElementSymbols(const TCustomResourceItem* Source, TCustomResourceItem* Dest)
{
    // Nothing happens without a source item or its module; otherwise Dest is bound to what
    // ElementSymbols gives for Source.
    if (!Source || !Source->Module()) return;
    BindElementSymbols(Dest, ElementSymbols(Source));
}
