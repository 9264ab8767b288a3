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

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A step's state names symbols, files and elements by handles that stay with the object for the process's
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
    template <class T>
    T* At(qint32 Handle) const
    {
        return Handle >= 0 && Handle < qint32(FObjects.size()) ? dynamic_cast<T*>(FObjects[size_t(Handle)].data()) : nullptr;
    }

private:
    std::vector<QPointer<QObject>> FObjects;
    std::unordered_map<const QObject*, qint32> FIndex;
};

THandles& Handles()
{
    static THandles handles;
    return handles;
}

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
    std::vector<TSavedSymbol> Symbols;
    std::unordered_map<qint32, size_t> At;
};

std::shared_ptr<TSymbolsStateBase> TSymbolsUndoProvider::NewBase() { return std::make_shared<TSymbolsStateBase>(); }

TSymbolsUndoProvider::TSymbolsUndoProvider(TCustomResourceModule* Module, std::shared_ptr<TSymbolsStateBase> Base)
    : FModule(Module), FBase(Base ? std::move(Base) : NewBase())
{
}

void TSymbolsUndoProvider::SaveState(TStream& Stream)
{
    if (!FModule || !FModule->Symbols()) return;
    TResourceSymbols* symbols = FModule->Symbols();
    std::vector<TSavedSymbol> now;
    now.reserve(size_t(symbols->Count()));
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        TSavedSymbol& saved = now.emplace_back();
        saved.Handle = Handles().Of(symbol);
        saved.Name = symbol->Symbol();
        saved.Literal = symbol->LiteralValue();
        saved.File = Handles().Of(symbol->SourceFile());
        // Every binding, those still waiting made first: a state must not change as the page lists them.
        TResourceIdentifierList* uses = symbol->References();
        saved.Uses.reserve(size_t(uses->Count()));
        for (int u = 0; u < uses->Count(); ++u) saved.Uses.push_back(Handles().Of(uses->Items(u)->GetResourceIdentifier()));
    }
    TSymbolsStateBase& base = *FBase;
    const bool takenNow = !base.Taken;
    if (takenNow) {
        // The first state is the base itself: nothing differs from it.
        base.Taken = true;
        base.Symbols = std::move(now);
        now.clear();
        for (size_t i = 0; i < base.Symbols.size(); ++i) base.At.emplace(base.Symbols[i].Handle, i);
    }
    // What differs from the base: the symbols changed or added, in table order, then those removed.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    std::unordered_set<qint32> present;
    std::vector<const TSavedSymbol*> changed;
    // Taken just now, the base is this state: every symbol present, none changed.
    if (takenNow)
        for (const TSavedSymbol& symbol : base.Symbols) present.insert(symbol.Handle);
    for (const TSavedSymbol& symbol : now) {
        present.insert(symbol.Handle);
        const auto found = base.At.find(symbol.Handle);
        if (found == base.At.end() || !(base.Symbols[found->second] == symbol)) changed.push_back(&symbol);
    }
    out << qint32(changed.size());
    for (const TSavedSymbol* symbol : changed) out << *symbol;
    std::vector<qint32> removed;
    for (const TSavedSymbol& symbol : base.Symbols)
        if (!present.count(symbol.Handle)) removed.push_back(symbol.Handle);
    out << qint32(removed.size());
    for (const qint32 handle : removed) out << handle;
    const int64_t size = bytes.size();
    Stream.Write(&size, sizeof size);
    Stream.Write(bytes.constData(), size);
}

void TSymbolsUndoProvider::RestoreState(TStream& Stream)
{
    if (!FModule || !FModule->Symbols()) return;
    int64_t size = 0;
    Stream.Read(&size, sizeof size);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    Stream.Read(bytes.data(), size);
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    std::vector<TSavedSymbol> changed;
    std::unordered_map<qint32, size_t> changedAt;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TSavedSymbol symbol;
        in >> symbol;
        changedAt.emplace(symbol.Handle, changed.size());
        changed.push_back(std::move(symbol));
    }
    qint32 removedCount = 0;
    in >> removedCount;
    std::unordered_set<qint32> removed;
    for (qint32 i = 0; i < removedCount && in.status() == QDataStream::Ok; ++i) {
        qint32 handle = -1;
        in >> handle;
        removed.insert(handle);
    }
    // The state whole: the base's symbols not removed, as changed where they were, then those added.
    std::vector<TSavedSymbol> saved;
    const TSymbolsStateBase& base = *FBase;
    saved.reserve(base.Symbols.size() + changed.size());
    for (const TSavedSymbol& symbol : base.Symbols) {
        if (removed.count(symbol.Handle)) continue;
        const auto found = changedAt.find(symbol.Handle);
        saved.push_back(found == changedAt.end() ? symbol : changed[found->second]);
    }
    for (const TSavedSymbol& symbol : changed)
        if (!base.At.count(symbol.Handle)) saved.push_back(symbol);
    TResourceSymbols* symbols = FModule->Symbols();
    TUpdateGuard batch(FModule);
    // Symbols made since go first, so that a name they took is free again.
    std::unordered_set<const TResourceSymbol*> kept;
    for (const TSavedSymbol& symbol : saved)
        if (TResourceSymbol* alive = Handles().At<TResourceSymbol>(symbol.Handle)) kept.insert(alive);
    std::vector<TResourceSymbol*> gone;
    for (int i = 0; i < symbols->Count(); ++i)
        if (!kept.count(symbols->Items(i))) gone.push_back(symbols->Items(i));
    for (TResourceSymbol* symbol : gone) symbols->Delete(symbol);
    for (const TSavedSymbol& entry : saved) {
        TResourceSymbol* symbol = Handles().At<TResourceSymbol>(entry.Handle);
        if (!symbol) {
            symbol = symbols->AddNew(entry.Name);
            symbol->SetLiteralValue(entry.Literal);
            if (auto* file = Handles().At<TResourceSymbolFile>(entry.File)) symbol->SetSourceFile(file);
        } else {
            if (symbol->Symbol() != entry.Name) symbols->Rename(symbol, entry.Name);
            if (symbol->LiteralValue() != entry.Literal) {
                // The values of resources its #define gives (a label's text, a width) go back with it.
                std::function<void()> follow;
                try {
                    follow = CheckRCSymbolEdit(FModule, symbol, entry.Literal);
                } catch (const Exception&) {
                    // A value that cannot follow keeps what it holds; the symbol goes back all the same.
                }
                symbol->SetLiteralValue(entry.Literal);
                if (follow) follow();
            }
        }
        for (qint32 handle : entry.Uses)
            if (auto* identifier = Handles().At<TCustomResourceIdentifier>(handle); identifier && identifier->Symbol() != symbol)
                identifier->SetSymbol(symbol);
    }
}
