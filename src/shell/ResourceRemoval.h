// Remove Resource as one step of the workspace's history. The resource's items (its language variants, or
// the group and its members, with what goes along, as a toolbar's own bitmap) leave the module but live
// on in the step, with what gives them back exactly: their places in the module's list and in the tree,
// the symbols their names and elements are bound to, those made for them that the removal took out of
// the table, and the script's statements that made them.
#pragma once

#include "WorkspaceHistory.h"
#include "kinds/rcwriter/RcKeptStatements.h"
#include "model/koResourcesItem.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class TCustomResourceIdentifier;
class TFrameAtelier;
class TResourceSymbol;
class TResourceSymbolFile;

class TResourceRemoval : public TWorkspaceStep {
public:
    // Items: the resource's top items, which are the module's; the step is named after the first.
    TResourceRemoval(TFrameAtelier* Frame, const std::vector<TCustomResourceItem*>& Items);
    ~TResourceRemoval() override;
    QString Name() const override { return FName; }
    // Names the command that added the items made for them: they go with the items (a save since wrote
    // them, yet nothing else names them) and come back with them.
    void SetMadeWith(QStringList Names) { FMadeWith = std::move(Names); }
    // Takes the items out of the module and the tree, the item shown let go of first. An item that went
    // by other means since is left out; raises, before anything changes, when none is left, when one may
    // not go, or when the editor will not let go.
    void Redo() override;
    // Gives the items back where they were and selects the first. Raises, before anything changes, when
    // the module holds a resource of the same type, name and language again.
    void Undo() override;

private:
    // Where a top item stood in the tree: its type's row, its node's row under the type, its place among
    // the node's variants.
    struct TTreePlace {
        TCustomResourceItem* Item;
        int TypeRow, NodeRow, VariantRow;
    };
    // An identifier of the items bound to a symbol; the symbol's name, text, file and value, and whether
    // the removal took a symbol made for the items out of the table.
    struct TBinding {
        QPointer<TCustomResourceIdentifier> Identifier;
        QPointer<TResourceSymbol> Symbol;
        QString Name, Literal, ValueText;
        QPointer<TResourceSymbolFile> File;
        bool Dropped = false;
    };
    // The items that leave with the top items: their members in the module.
    static std::vector<TCustomResourceItem*> Leaving(const std::vector<TCustomResourceItem*>& Tops);
    void TakeBindings(const std::vector<TCustomResourceItem*>& Leaving);
    void GiveBindings();
    void PlaceNodes();

    TFrameAtelier* FFrame;
    QString FName;
    std::vector<QPointer<TCustomResourceItem>> FItems;
    // While the items are out: the step owns them.
    std::vector<TResourceItemPtr> FOwned;
    std::vector<TTreePlace> FTreePlaces;
    std::vector<std::pair<TCustomResourceItem*, int>> FListPlaces; // every item that went, its index in the module
    std::vector<TBinding> FBindings;
    QStringList FMadeWith;
    // The script's statements of the items as read: a save between the removal and its undo leaves them
    // out of the script, and the next save writes them back as they stood.
    std::vector<TRCKeptStatements> FKept;
};
