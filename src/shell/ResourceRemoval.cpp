#include "ResourceRemoval.h"

#include "koAtelierFrame.h"
#include "koTreeView.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <QHash>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>

namespace {
const char* const SRemoveStep = "Remove %s %s";
const char* const SGoneAlready = "%s: the resource is not in the module any more";
const char* const SHeldAgain = "%s cannot be taken back: the module holds %s %s of that language again";
} // namespace

TResourceRemoval::TResourceRemoval(TFrameAtelier* Frame, const std::vector<TCustomResourceItem*>& Items) : FFrame(Frame)
{
    ATELIER_ASSERT(!Items.empty());
    FName = Format(SRemoveStep, {Items.front()->FriendlyTypeName(), Items.front()->FriendlyName()});
    for (TCustomResourceItem* item : Items) FItems.emplace_back(item);
}

TResourceRemoval::~TResourceRemoval() = default;

std::vector<TCustomResourceItem*> TResourceRemoval::Leaving(const std::vector<TCustomResourceItem*>& Tops)
{
    std::vector<TCustomResourceItem*> leaving;
    for (TCustomResourceItem* top : Tops) {
        leaving.push_back(top);
        // A group's members are the module's items too.
        if (top->HasItems())
            for (TCustomResourceItem* child : *top->Items())
                if (child->Module()) leaving.push_back(child);
    }
    return leaving;
}

void TResourceRemoval::Redo()
{
    TCustomResourceModule* module = FFrame->ResourceModule();
    std::vector<TCustomResourceItem*> tops;
    for (const QPointer<TCustomResourceItem>& item : FItems)
        if (item && module && item->Module() == module && !item->Parent()) tops.push_back(item.data());
    if (tops.empty()) throw Exception(Format(SGoneAlready, {FName}));
    const std::vector<TCustomResourceItem*> leaving = Leaving(tops);
    for (TCustomResourceItem* item : leaving) item->CheckMayRestructure();
    // Taken again after an undo that followed a save, the script no longer holds them: those kept stay.
    if (std::vector<TRCKeptStatements> kept = KeepRCStatements(module, leaving); !kept.empty()) FKept = std::move(kept);

    // Where everything stands, before anything moves.
    TTreeView* tree = FFrame->FTreeViewResources;
    FTreePlaces.clear();
    for (TCustomResourceItem* top : tops) {
        TCustomTreeNodeResourceItem* node = FFrame->FindItemNode(top);
        QTreeWidgetItem* type = node ? node->parent() : nullptr;
        if (!type) continue;
        FTreePlaces.push_back({top, tree->indexOfTopLevelItem(type), type->indexOfChild(node), node->Items()->IndexOf(top)});
    }
    FListPlaces.clear();
    for (TCustomResourceItem* item : leaving) FListPlaces.emplace_back(item, module->Items()->IndexOf(item));

    // An editor that will not let go ends the command here, before anything changed.
    FFrame->SelectChild(nullptr);
    FFrame->FVariantStrip->Clear();
    FFrame->SelectItem(nullptr, false);

    TakeBindings(leaving);
    {
        const QSignalBlocker block(tree);
        TUpdateGuard batch(module);
        for (TCustomResourceItem* item : leaving)
            if (item->Parent()) item->SetModule(nullptr);
        for (TCustomResourceItem* top : tops) {
            top->SetModule(nullptr);
            FOwned.emplace_back(top);
        }
        FFrame->FCurrentNode = tree->currentItem();
    }
    // A name made for the resource when it was added goes with it, as no header defines it yet; the undo
    // makes it again.
    module->DropUnusedMadeSymbols();
    TResourceSymbols* symbols = module->Symbols();
    for (const QString& name : FMadeWith)
        if (TResourceSymbol* symbol = symbols->Find(name); symbol && !symbol->HasReferences() && symbols->Users(symbol).empty()) symbols->Delete(symbol);
    for (TBinding& binding : FBindings) binding.Dropped = binding.Symbol.isNull();
    FFrame->TreeChange(FFrame->FCurrentNode);
}

void TResourceRemoval::TakeBindings(const std::vector<TCustomResourceItem*>& Leaving)
{
    FBindings.clear();
    TCustomResourceModule* module = FFrame->ResourceModule();
    QSet<const TCustomResourceItem*> gone;
    for (TCustomResourceItem* item : Leaving) {
        // Bindings that wait for the item's decoding are made now, so that they can be let go.
        item->Decode();
        gone.insert(item);
    }
    TResourceSymbols* symbols = module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        TResourceIdentifierList* references = symbol->BoundReferences();
        for (int k = 0; k < references->Count(); ++k) {
            TCustomResourceIdentifier* identifier = references->Items(k)->GetResourceIdentifier();
            if (!identifier || !gone.contains(identifier->ResourceItem())) continue;
            FBindings.push_back({identifier, symbol, symbol->Symbol(), symbol->LiteralValue(), symbol->ValueText(), symbol->SourceFile()});
        }
    }
    // Away from the module, the items name none of its symbols: the Identifiers page lists no use of
    // theirs, and a symbol made for them alone can go.
    for (const TBinding& binding : FBindings) binding.Identifier->ReleaseSymbol();
}

void TResourceRemoval::Undo()
{
    TCustomResourceModule* module = FFrame->ResourceModule();
    ATELIER_ASSERT(module && !FOwned.empty());
    for (const TResourceItemPtr& top : FOwned) {
        std::vector<TCustomResourceItem*> coming{top.get()};
        if (top->HasItems())
            for (TCustomResourceItem* child : *top->Items()) coming.push_back(child);
        for (TCustomResourceItem* item : coming)
            if (TCustomResourceItem* other = module->Find(item->ResourceType(), item->Name(), item->Language()))
                throw Exception(Format(SHeldAgain, {FName, other->FriendlyTypeName(), other->FriendlyName()}));
    }

    GiveBindings();
    {
        const QSignalBlocker block(FFrame->FTreeViewResources);
        TUpdateGuard batch(module);
        for (TResourceItemPtr& owned : FOwned) {
            TCustomResourceItem* top = owned.release();
            top->SetModule(module);
            if (top->HasItems())
                for (TCustomResourceItem* child : *top->Items())
                    if (!child->Module()) child->SetModule(module);
        }
        FOwned.clear();
        // Each at the index it had, from the first: those before it are in place by then. A file written
        // in the module's order is then written as before.
        std::vector<std::pair<TCustomResourceItem*, int>> places = FListPlaces;
        std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        TResourceItemList* items = module->Items();
        for (const auto& [item, index] : places) {
            const int now = items->IndexOf(item);
            if (now >= 0 && index >= 0 && now != index) items->Move(now, std::min(index, items->Count() - 1));
        }
    }
    ReturnRCStatements(module, FKept);
    PlaceNodes();
}

void TResourceRemoval::GiveBindings()
{
    TCustomResourceModule* module = FFrame->ResourceModule();
    TResourceSymbols* symbols = module->Symbols();
    // A symbol made for the items is made again, once, where it was; a name another symbol took
    // meanwhile leaves the element its number.
    QHash<QString, TResourceSymbol*> made;
    for (TBinding& binding : FBindings) {
        if (!binding.Dropped || binding.Symbol) continue;
        auto found = made.find(binding.Name);
        if (found == made.end()) {
            TResourceSymbol* symbol = nullptr;
            if (!symbols->Find(binding.Name)) {
                symbol = symbols->Add(binding.Name);
                symbol->SetLiteralValue(binding.Literal);
                symbol->SetSourceFile(binding.File ? binding.File.data() : module->SymbolFile()->PrimaryFile());
                module->NoteMadeSymbol(symbol);
            }
            found = made.insert(binding.Name, symbol);
        }
        binding.Symbol = *found;
    }
    for (const TBinding& binding : FBindings) {
        // A symbol that went or took another value meanwhile leaves the element its number.
        if (!binding.Identifier || !binding.Symbol || binding.Identifier->Symbol() || binding.Symbol->ValueText() != binding.ValueText)
            continue;
        binding.Identifier->RestoreSymbol(binding.Symbol);
    }
    FBindings.clear();
}

void TResourceRemoval::PlaceNodes()
{
    TTreeView* tree = FFrame->FTreeViewResources;
    TCustomResourceModule* module = FFrame->ResourceModule();
    std::vector<TTreePlace> places = FTreePlaces;
    // From the first row down: the rows above each are in place by then.
    std::stable_sort(places.begin(), places.end(), [](const TTreePlace& a, const TTreePlace& b) {
        return a.TypeRow != b.TypeRow ? a.TypeRow < b.TypeRow : a.NodeRow < b.NodeRow;
    });
    // The resource's own node is chosen (not its companion's).
    TCustomTreeNodeResourceItem* chosen = nullptr;
    TCustomTreeNodeResourceItem* any = nullptr;
    {
        const QSignalBlocker block(tree);
        for (const TTreePlace& place : places) {
            TCustomResourceItem* top = place.Item;
            if (top->Module() != module) continue;
            TTreeNodeResourceType* type = FFrame->FindTypeNode(top->ResourceType());
            if (!type) {
                type = FFrame->GetTypeNode(top, false);
                tree->takeTopLevelItem(tree->indexOfTopLevelItem(type));
                tree->insertTopLevelItem(std::min(place.TypeRow, tree->topLevelItemCount()), type);
            }
            type->Expanding();
            const int before = type->childCount();
            TCustomTreeNodeResourceItem* node = FFrame->GetItemNode(type, top);
            if (type->childCount() > before) {
                type->takeChild(type->indexOfChild(node));
                type->insertChild(std::min(place.NodeRow, type->childCount()), node);
            } else if (TResourceItemList* variants = node->Items(); !top->IsGroup() && variants->Contains(top)) {
                variants->Move(variants->IndexOf(top), std::clamp(place.VariantRow, 0, variants->Count() - 1));
            }
            node->SetStateIndex(top->Modified() ? 2 : 0);
            // A variant back in the node shown gets its row there.
            if (node == tree->currentItem()) FFrame->FillVariantButtons(node, false);
            if (!chosen && top == FItems.front().data()) chosen = node;
            if (!any) any = node;
        }
    }
    if (!chosen) chosen = any;
    if (!chosen) return;
    chosen->parent()->setExpanded(true);
    tree->scrollToItem(chosen);
    tree->setCurrentItem(chosen);
}
