#include "SymbolsUndo.h"

#include "kinds/rcwriter/RcEditCheck.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QDataStream>
#include <QIODevice>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// A step's state names symbols, files and elements by handles that stay with the object for the history's
// life: a handle of an object that went gives nothing back. Only objects a change touched get one.
class THandles {
public:
    qint32 Of(QObject* Object)
    {
        if (!Object) return -1;
        // An address whose object went may be another object's now: that one gets a handle of its own.
        auto found = FIndex.find(Object);
        if (found != FIndex.end() && FObjects[size_t(found->second)] == Object) return found->second;
        const auto handle = qint32(FObjects.size());
        FObjects.emplace_back(Object);
        if (found != FIndex.end()) found->second = handle;
        else FIndex.insert_or_assign(Object, handle);
        return handle;
    }
    // Object is what Handle names from now on (a symbol made again by an undo).
    void Rebind(qint32 Handle, QObject* Object)
    {
        if (Handle < 0 || Handle >= qint32(FObjects.size())) return;
        FObjects[size_t(Handle)] = Object;
        FIndex.insert_or_assign(Object, Handle);
    }
    template <class T>
    T* At(qint32 Handle) const
    {
        return Handle >= 0 && Handle < qint32(FObjects.size()) ? dynamic_cast<T*>(FObjects[size_t(Handle)].data()) : nullptr;
    }

private:
    std::vector<QPointer<QObject>> FObjects;
    std::unordered_map<const QObject*, qint32> FIndex;
};

struct TSavedSymbol {
    QString Name, Literal;
    qint32 File = -1;
    std::vector<qint32> Uses;
    bool operator==(const TSavedSymbol&) const = default;
};

// One symbol a change touched, as it was before and after it; absent where it was not in the table.
struct TSymbolChange {
    qint32 Handle = -1;
    std::optional<TSavedSymbol> Before, After;
};

QDataStream& operator<<(QDataStream& Out, const std::optional<TSavedSymbol>& Symbol)
{
    Out << Symbol.has_value();
    if (!Symbol) return Out;
    Out << Symbol->Name << Symbol->Literal << Symbol->File << qint32(Symbol->Uses.size());
    for (const qint32 use : Symbol->Uses) Out << use;
    return Out;
}

QDataStream& operator>>(QDataStream& In, std::optional<TSavedSymbol>& Symbol)
{
    bool present = false;
    In >> present;
    Symbol.reset();
    if (!present || In.status() != QDataStream::Ok) return In;
    TSavedSymbol saved;
    qint32 uses = 0;
    In >> saved.Name >> saved.Literal >> saved.File >> uses;
    for (qint32 u = 0; u < uses && In.status() == QDataStream::Ok; ++u) {
        qint32 handle = -1;
        In >> handle;
        saved.Uses.push_back(handle);
    }
    Symbol = std::move(saved);
    return In;
}

} // namespace

struct TSymbolsHistory {
    THandles Handles;
    // The state the table is in: its number, the number of the state it came from (-1 for none) and the
    // symbols that change touched.
    qint64 Id = -1, From = -1;
    std::vector<TSymbolChange> Delta;
    qint64 NextId = 0;
    // The symbols touched since that state, by handle, as they were in it (absent: added since).
    std::map<qint32, std::optional<TSavedSymbol>> Before;
    // What the table notes; the table watched.
    std::shared_ptr<TSymbolChanges> Changes;
    QPointer<TResourceSymbols> Table;
};

namespace {

TSavedSymbol Saved(TSymbolsHistory& History, const TResourceSymbol* Symbol)
{
    TSavedSymbol saved;
    saved.Name = Symbol->Symbol();
    saved.Literal = Symbol->LiteralValue();
    saved.File = History.Handles.Of(Symbol->SourceFile());
    // The bindings made so far: those still waiting are made without a change noted, and bind to this
    // symbol whichever state it is in.
    const TResourceIdentifierList* uses = Symbol->BoundReferences();
    saved.Uses.reserve(size_t(uses->Count()));
    for (int u = 0; u < uses->Count(); ++u) saved.Uses.push_back(History.Handles.Of(uses->Items(u)->GetResourceIdentifier()));
    return saved;
}

void Forget(TSymbolsHistory& History)
{
    History.Changes->Changed.clear();
    History.Changes->Freed.clear();
    History.Before.clear();
}

// A state of its own, with nothing to go back to.
void StartAnew(TSymbolsHistory& History)
{
    History.Id = History.NextId++;
    History.From = -1;
    History.Delta.clear();
}

// The state the table is in now: a new one when a symbol differs from the current state.
void CatchUp(TSymbolsHistory& History, TResourceSymbols* Symbols)
{
    if (History.Table != Symbols || !History.Changes) {
        History.Changes = std::make_shared<TSymbolChanges>();
        TSymbolsHistory* history = &History;
        History.Changes->Changing = [history](const TResourceSymbol* Symbol, bool New) {
            const qint32 handle = history->Handles.Of(const_cast<TResourceSymbol*>(Symbol));
            if (history->Before.count(handle)) return;
            history->Before.emplace(handle, New ? std::nullopt : std::optional<TSavedSymbol>(Saved(*history, Symbol)));
        };
        Symbols->WatchChanges(History.Changes);
        History.Table = Symbols;
        History.Before.clear();
        StartAnew(History);
        return;
    }
    if (History.Changes->All) {
        // The table was cleared: what it held cannot come back.
        History.Changes->All = false;
        Forget(History);
        StartAnew(History);
        return;
    }
    if (History.Before.empty()) return;
    std::vector<TSymbolChange> delta;
    for (auto& [handle, before] : History.Before) {
        std::optional<TSavedSymbol> after;
        if (const TResourceSymbol* symbol = History.Handles.At<TResourceSymbol>(handle)) after = Saved(History, symbol);
        // Changed and changed back: nothing to take back.
        if (before != after) delta.push_back({handle, std::move(before), std::move(after)});
    }
    Forget(History);
    if (delta.empty()) return;
    History.From = History.Id;
    History.Id = History.NextId++;
    History.Delta = std::move(delta);
}

} // namespace

std::shared_ptr<TSymbolsHistory> TSymbolsUndoProvider::NewHistory() { return std::make_shared<TSymbolsHistory>(); }

TSymbolsUndoProvider::TSymbolsUndoProvider(TCustomResourceModule* Module, std::shared_ptr<TSymbolsHistory> History)
    : FModule(Module), FHistory(History ? std::move(History) : NewHistory())
{
}

void TSymbolsUndoProvider::SaveState(TStream& Stream)
{
    if (!FModule || !FModule->Symbols()) return;
    TSymbolsHistory& history = *FHistory;
    CatchUp(history, FModule->Symbols());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << history.Id << history.From << qint32(history.Delta.size());
    for (const TSymbolChange& change : history.Delta) out << change.Handle << change.Before << change.After;
    const int64_t size = bytes.size();
    Stream.Write(&size, sizeof size);
    Stream.Write(bytes.constData(), size);
}

void TSymbolsUndoProvider::RestoreState(TStream& Stream)
{
    FRestored = {};
    if (!FModule || !FModule->Symbols()) return;
    int64_t size = 0;
    Stream.Read(&size, sizeof size);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    Stream.Read(bytes.data(), size);
    QDataStream in(bytes);
    qint64 id = -1, from = -1;
    qint32 count = 0;
    in >> id >> from >> count;
    std::vector<TSymbolChange> delta;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TSymbolChange change;
        in >> change.Handle >> change.Before >> change.After;
        delta.push_back(std::move(change));
    }
    TResourceSymbols* symbols = FModule->Symbols();
    TSymbolsHistory& history = *FHistory;
    CatchUp(history, symbols);
    // One state back: the current state's symbols as they were before it; one forward: the next state's
    // as they were after it.
    const std::vector<TSymbolChange>* changes = nullptr;
    bool forward = false;
    if (id == history.Id) {
        changes = nullptr;
    } else if (id == history.From) {
        changes = &history.Delta;
    } else if (from == history.Id) {
        changes = &delta;
        forward = true;
    } else {
        throw Exception(QStringLiteral("The symbols cannot be put back as they were: the table was read again since."));
    }
    if (changes) {
        const auto wanted = [forward](const TSymbolChange& Change) -> const std::optional<TSavedSymbol>& {
            return forward ? Change.After : Change.Before;
        };
        TUpdateGuard batch(FModule);
        // Symbols the state has not go first, so that a name they took is free again.
        for (const TSymbolChange& change : *changes)
            if (TResourceSymbol* alive = wanted(change) ? nullptr : history.Handles.At<TResourceSymbol>(change.Handle)) {
                symbols->Delete(alive);
                FRestored.AddedOrRemoved = true;
            }
        for (const TSymbolChange& change : *changes) {
            const std::optional<TSavedSymbol>& entry = wanted(change);
            if (!entry) continue;
            TResourceSymbol* symbol = history.Handles.At<TResourceSymbol>(change.Handle);
            if (!symbol) {
                symbol = symbols->AddNew(entry->Name);
                symbol->SetLiteralValue(entry->Literal);
                if (auto* file = history.Handles.At<TResourceSymbolFile>(entry->File)) symbol->SetSourceFile(file);
                // Later states name the symbol made again as they named the one that went.
                history.Handles.Rebind(change.Handle, symbol);
                FRestored.AddedOrRemoved = true;
            } else {
                if (symbol->Symbol() != entry->Name) {
                    symbols->Rename(symbol, entry->Name);
                    FRestored.Renamed = true;
                }
                if (symbol->LiteralValue() != entry->Literal) {
                    // The values of resources its #define gives (a label's text, a width) go back with it.
                    std::function<void()> follow;
                    try {
                        follow = CheckRCSymbolEdit(FModule, symbol, entry->Literal);
                    } catch (const Exception&) {
                        // A value that cannot follow keeps what it holds; the symbol goes back all the same.
                    }
                    symbol->SetLiteralValue(entry->Literal);
                    if (follow) follow();
                }
                if (auto* file = history.Handles.At<TResourceSymbolFile>(entry->File); file && symbol->SourceFile() != file)
                    symbol->SetSourceFile(file);
            }
            for (const qint32 use : entry->Uses)
                if (auto* identifier = history.Handles.At<TCustomResourceIdentifier>(use); identifier && identifier->Symbol() != symbol)
                    identifier->SetSymbol(symbol);
        }
    }
    // What the restore changed is the state's own.
    Forget(history);
    history.Id = id;
    history.From = from;
    history.Delta = std::move(delta);
}
