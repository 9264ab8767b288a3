#include "SymbolsUndo.h"

#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/UpdateGuard.h"

#include <QDataStream>
#include <QIODevice>
#include <QPointer>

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
        if (auto found = FIndex.find(Object); found != FIndex.end()) return found->second;
        const auto handle = qint32(FObjects.size());
        FObjects.emplace_back(Object);
        FIndex.emplace(Object, handle);
        QObject::connect(Object, &QObject::destroyed, [this, Object] { FIndex.erase(Object); });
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
};

} // namespace

void TSymbolsUndoProvider::SaveState(TStream& Stream)
{
    if (!FModule || !FModule->Symbols()) return;
    TResourceSymbols* symbols = FModule->Symbols();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(symbols->Count());
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        out << Handles().Of(symbol) << symbol->Symbol() << symbol->LiteralValue() << Handles().Of(symbol->SourceFile());
        // Every binding, those still waiting made first: a state must not change as the page lists them.
        TResourceIdentifierList* uses = symbol->References();
        out << qint32(uses->Count());
        for (int u = 0; u < uses->Count(); ++u) out << Handles().Of(uses->Items(u)->GetResourceIdentifier());
    }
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
    std::vector<TSavedSymbol> saved;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TSavedSymbol symbol;
        qint32 uses = 0;
        in >> symbol.Handle >> symbol.Name >> symbol.Literal >> symbol.File >> uses;
        for (qint32 u = 0; u < uses && in.status() == QDataStream::Ok; ++u) {
            qint32 handle = -1;
            in >> handle;
            symbol.Uses.push_back(handle);
        }
        saved.push_back(std::move(symbol));
    }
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
            if (symbol->LiteralValue() != entry.Literal) symbol->SetLiteralValue(entry.Literal);
        }
        for (qint32 handle : entry.Uses)
            if (auto* identifier = Handles().At<TCustomResourceIdentifier>(handle); identifier && identifier->Symbol() != symbol)
                identifier->SetSymbol(symbol);
    }
}
