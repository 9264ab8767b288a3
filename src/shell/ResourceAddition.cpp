/*
 * An undo step for an addition, built on a TResourceRemoval of the same items: Undo runs the
 * removal's Redo, and Redo after the first runs its Undo. The constructor collects the made
 * symbols bound to the added items, so that the removal takes them away and gives them back along
 * with the items.
 */
#include "ResourceAddition.h"

#include "model/koResourcesIdentifier.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Format.h"

#include <QSet>

namespace {
const char* const SAddStep = "Add %s %s";
} // namespace

TResourceAddition::TResourceAddition(TFrameAtelier* Frame, const std::vector<TCustomResourceItem*>& Items, const QString& Name)
    : FName(Name.isEmpty() ? Format(SAddStep, {Items.front()->FriendlyTypeName(), Items.front()->FriendlyName()}) : Name),
      FRemoval(std::make_unique<TResourceRemoval>(Frame, Items))
{
    // The names made for the new items (the copy's own): an undo takes them away with the items.
    TCustomResourceModule* module = Items.front()->Module();
    if (!module) return;
    QSet<const TCustomResourceItem*> added;
    // The top items and their direct children count as added; deeper descendants are not gathered.
    for (TCustomResourceItem* item : Items) {
        added.insert(item);
        if (item->HasItems())
            for (TCustomResourceItem* child : *item->Items()) added.insert(child);
    }
    QStringList made;
    TResourceSymbols* symbols = module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        if (!module->IsMadeSymbol(symbol)) continue;
        TResourceIdentifierList* references = symbol->BoundReferences();
        // Each made symbol is listed once, at its first bound reference that points into an added
        // item.
        for (int k = 0; k < references->Count(); ++k)
            if (TCustomResourceIdentifier* identifier = references->Items(k)->GetResourceIdentifier();
                identifier && added.contains(identifier->ResourceItem())) {
                made << symbol->Symbol();
                break;
            }
    }
    FRemoval->SetMadeWith(made);
}

void TResourceAddition::Redo()
{
    // The first Redo only marks the step done, since the command has already put the items in
    // place.
    if (!FDone) {
        FDone = true;
        return;
    }
    FRemoval->Undo();
}

void TResourceAddition::Undo() { FRemoval->Redo(); }
