/*
 * Collects the element-number and symbol-name pairs bound to one resource item, and can bind such
 * pairs onto an item again. ElementSymbols walks every symbol's references in symbol order. It
 * keeps ordinal identifiers that point at the item, and drops the item's own LocalID and any help
 * identifiers. BindElementSymbols gives each pair back through AssignChildItemIdentifier.
 */
#include "ElementSymbols.h"

#include "koResourcesIdentifier.h"
#include "koResourcesItem.h"
#include "koResourcesItemItems.h"
#include "koResourcesModule.h"
#include "koResourcesSymbols.h"
#include "platform/UpdateGuard.h"

#include <QPair>
#include <QSet>

TElementSymbols ElementSymbols(const TCustomResourceItem* Item)
{
    TElementSymbols bound;
    TCustomResourceModule* module = Item ? Item->Module() : nullptr;
    // A null item, or an item with no module, yields an empty list.
    if (!module) return bound;
    QSet<QPair<int32_t, QString>> seen;
    TResourceSymbols* symbols = module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        TResourceIdentifierList* references = symbol->References();
        for (int k = 0; k < references->Count(); ++k) {
            TCustomResourceIdentifier* identifier = references->Items(k)->GetResourceIdentifier();
            if (!identifier || identifier->ResourceItem() != Item || identifier == Item->LocalID()) continue;
            // Help IDs name no element; element numbers only.
            auto* ordinal = qobject_cast<TCustomResourceOrdinalIdentifier*>(identifier);
            if (!ordinal || qobject_cast<TCustomResourceHelpIdentifier*>(identifier)) continue;
            const QPair<int32_t, QString> entry{ordinal->GetOrdinal(), symbol->Symbol()};
            // Deduplication keys on the whole pair. The same number under the same name is kept
            // once, but one number under two names gives two entries.
            if (seen.contains(entry)) continue;
            seen.insert(entry);
            bound.emplace_back(entry.first, entry.second);
        }
    }
    return bound;
}

void BindElementSymbols(TCustomResourceItem* Dest, const TElementSymbols& Bound)
{
    if (!Dest || Bound.empty()) return;
    // One guard spans every assignment, and names are passed on as Latin-1 bytes.
    TUpdateGuard batch(Dest);
    for (const auto& [value, name] : Bound) Dest->AssignChildItemIdentifier(value, name.toLatin1());
}

