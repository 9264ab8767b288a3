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

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A step's state names symbols, files and elements by handles that stay with the object for the history's
// life: a handle of an object that went gives nothing back.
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
        else FIndex.emplace(Object, handle);
        return handle;
    }
    // The handle of the object that was at Address and went; -1 when it had none.
    qint32 OfGone(const QObject* Address) const
    {
        const auto found = FIndex.find(Address);
        return found != FIndex.end() && !FObjects[size_t(found->second)] ? found->second : -1;
    }
    void Reserve(size_t Count)
    {
        FObjects.reserve(FObjects.size() + Count);
        FIndex.reserve(FIndex.size() + Count);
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
    qint32 Handle = -1;
    QString Name, Literal;
    qint32 File = -1;
    std::vector<qint32> Uses;
    bool operator==(const TSavedSymbol&) const = default;
};

QDataStream& operator<<(QDataStream& Out, const TSavedSymbol& Symbol)
{
    Out << Symbol.Handle << Symbol.Name << Symbol.Literal << Symbol.File << qint32(Symbol.Uses.size());
    for (const qint32 use : Symbol.Uses) Out << use;
    return Out;
}

QDataStream& operator>>(QDataStream& In, TSavedSymbol& Symbol)
{
    qint32 uses = 0;
    In >> Symbol.Handle >> Symbol.Name >> Symbol.Literal >> Symbol.File >> uses;
    for (qint32 u = 0; u < uses && In.status() == QDataStream::Ok; ++u) {
        qint32 handle = -1;
        In >> handle;
        Symbol.Uses.push_back(handle);
    }
    return In;
}

} // namespace

struct TSymbolsStateBase {
    bool Taken = false;
    THandles Handles;
    // The table as the history's first state found it, in table order.
    std::vector<TSavedSymbol> Symbols;
    // By handle (handles are counted from 0), the place of its symbol in Symbols; -1 for none.
    std::vector<qint32> At;
    qint32 Place(qint32 Handle) const { return Handle >= 0 && size_t(Handle) < At.size() ? At[size_t(Handle)] : -1; }
    // Where the table differed from the base when the changes were last taken: the symbols changed or
    // added, by handle (so that one state gives the same bytes every time), and the base's symbols removed.
    std::map<qint32, TSavedSymbol> Differ;
    std::set<qint32> Removed;
    // What the table noted since; the table watched.
    std::shared_ptr<TSymbolChanges> Changes;
    QPointer<TResourceSymbols> Table;
};

namespace {

TSavedSymbol Saved(TSymbolsStateBase& Base, TResourceSymbol* Symbol)
{
    TSavedSymbol saved;
    saved.Handle = Base.Handles.Of(Symbol);
    saved.Name = Symbol->Symbol();
    saved.Literal = Symbol->LiteralValue();
    saved.File = Base.Handles.Of(Symbol->SourceFile());
    // Every binding, those still waiting made first: a state must not change as the page lists them.
    TResourceIdentifierList* uses = Symbol->References();
    saved.Uses.reserve(size_t(uses->Count()));
    for (int u = 0; u < uses->Count(); ++u) saved.Uses.push_back(Base.Handles.Of(uses->Items(u)->GetResourceIdentifier()));
    return saved;
}

void NoteDifference(TSymbolsStateBase& Base, TSavedSymbol Symbol)
{
    const qint32 place = Base.Place(Symbol.Handle);
    if (place >= 0 && Base.Symbols[size_t(place)] == Symbol) Base.Differ.erase(Symbol.Handle);
    else Base.Differ[Symbol.Handle] = std::move(Symbol);
}

void NoteGone(TSymbolsStateBase& Base, qint32 Handle)
{
    Base.Differ.erase(Handle);
    if (Base.Place(Handle) >= 0) Base.Removed.insert(Handle);
}

// Differ and Removed as the table is now: the symbols it noted since the last look, or, the first time and
// after the table was cleared, every symbol.
void CatchUp(TSymbolsStateBase& Base, TResourceSymbols* Symbols)
{
    if (Base.Table != Symbols || !Base.Changes) {
        Base.Changes = std::make_shared<TSymbolChanges>();
        Base.Changes->All = Base.Taken;
        Symbols->WatchChanges(Base.Changes);
        Base.Table = Symbols;
    }
    if (!Base.Taken) {
        // The first state is the base itself: nothing differs from it.
        Base.Taken = true;
        Base.Symbols.reserve(size_t(Symbols->Count()));
        Base.Handles.Reserve(size_t(Symbols->Count()));
        for (int i = 0; i < Symbols->Count(); ++i) Base.Symbols.push_back(Saved(Base, Symbols->Items(i)));
        for (size_t i = 0; i < Base.Symbols.size(); ++i) {
            const auto handle = size_t(Base.Symbols[i].Handle);
            if (handle >= Base.At.size()) Base.At.resize(std::max(handle + 1, Base.At.size() * 2), -1);
            Base.At[handle] = qint32(i);
        }
        // The bindings made while looking are in the records already.
        Base.Changes->Reset();
        return;
    }
    if (Base.Changes->All) {
        Base.Changes->Reset();
        Base.Differ.clear();
        Base.Removed.clear();
        std::unordered_set<qint32> present;
        for (int i = 0; i < Symbols->Count(); ++i) {
            TSavedSymbol saved = Saved(Base, Symbols->Items(i));
            present.insert(saved.Handle);
            NoteDifference(Base, std::move(saved));
        }
        for (const TSavedSymbol& symbol : Base.Symbols)
            if (!present.count(symbol.Handle)) Base.Removed.insert(symbol.Handle);
        Base.Changes->Reset();
        return;
    }
    // Taken out first: a binding made while looking is noted anew, and looked at again next time.
    TSymbolChanges changes;
    std::swap(changes, *Base.Changes);
    for (const TResourceSymbol* gone : changes.Freed)
        if (const qint32 handle = Base.Handles.OfGone(gone); handle >= 0) NoteGone(Base, handle);
    for (const TResourceSymbol* symbol : changes.Changed) NoteDifference(Base, Saved(Base, const_cast<TResourceSymbol*>(symbol)));
}

} // namespace

std::shared_ptr<TSymbolsStateBase> TSymbolsUndoProvider::NewBase() { return std::make_shared<TSymbolsStateBase>(); }

TSymbolsUndoProvider::TSymbolsUndoProvider(TCustomResourceModule* Module, std::shared_ptr<TSymbolsStateBase> Base)
    : FModule(Module), FBase(Base ? std::move(Base) : NewBase())
{
}

void TSymbolsUndoProvider::SaveState(TStream& Stream)
{
    if (!FModule || !FModule->Symbols()) return;
    TSymbolsStateBase& base = *FBase;
    CatchUp(base, FModule->Symbols());
    // What differs from the base: the symbols changed or added, then those removed.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(base.Differ.size());
    for (const auto& entry : base.Differ) out << entry.second;
    out << qint32(base.Removed.size());
    for (const qint32 handle : base.Removed) out << handle;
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
    qint32 count = 0;
    in >> count;
    std::map<qint32, TSavedSymbol> changed;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TSavedSymbol symbol;
        in >> symbol;
        const qint32 handle = symbol.Handle;
        changed[handle] = std::move(symbol);
    }
    qint32 removedCount = 0;
    in >> removedCount;
    std::set<qint32> removed;
    for (qint32 i = 0; i < removedCount && in.status() == QDataStream::Ok; ++i) {
        qint32 handle = -1;
        in >> handle;
        removed.insert(handle);
    }
    TResourceSymbols* symbols = FModule->Symbols();
    TSymbolsStateBase& base = *FBase;
    CatchUp(base, symbols);
    // A symbol that differs from the base neither now nor in the state is as the state has it already: only
    // those that differ in either are looked at, the base's in table order, then those added in the order they came.
    std::set<qint32> touched;
    for (const auto& entry : base.Differ) touched.insert(entry.first);
    touched.insert(base.Removed.begin(), base.Removed.end());
    for (const auto& entry : changed) touched.insert(entry.first);
    touched.insert(removed.begin(), removed.end());
    std::vector<qint32> order(touched.begin(), touched.end());
    const auto place = [&base](qint32 Handle) {
        const qint32 at = base.Place(Handle);
        return at >= 0 ? qint64(at) : qint64(base.Symbols.size()) + Handle;
    };
    std::stable_sort(order.begin(), order.end(), [&](qint32 Left, qint32 Right) { return place(Left) < place(Right); });
    const auto wanted = [&](qint32 Handle) -> const TSavedSymbol* {
        if (removed.count(Handle)) return nullptr;
        if (const auto found = changed.find(Handle); found != changed.end()) return &found->second;
        if (const qint32 at = base.Place(Handle); at >= 0) return &base.Symbols[size_t(at)];
        return nullptr;
    };
    TUpdateGuard batch(FModule);
    // Symbols made since go first, so that a name they took is free again.
    for (const qint32 handle : order)
        if (TResourceSymbol* alive = wanted(handle) ? nullptr : base.Handles.At<TResourceSymbol>(handle)) {
            symbols->Delete(alive);
            FRestored.AddedOrRemoved = true;
        }
    for (const qint32 handle : order) {
        const TSavedSymbol* entry = wanted(handle);
        if (!entry) continue;
        TResourceSymbol* symbol = base.Handles.At<TResourceSymbol>(entry->Handle);
        if (!symbol) {
            symbol = symbols->AddNew(entry->Name);
            symbol->SetLiteralValue(entry->Literal);
            if (auto* file = base.Handles.At<TResourceSymbolFile>(entry->File)) symbol->SetSourceFile(file);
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
        }
        for (qint32 use : entry->Uses)
            if (auto* identifier = base.Handles.At<TCustomResourceIdentifier>(use); identifier && identifier->Symbol() != symbol)
                identifier->SetSymbol(symbol);
    }
}
