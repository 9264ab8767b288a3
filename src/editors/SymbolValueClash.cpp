/*
 * Decides whether giving a symbol a new numeric value would collide with exactly one other symbol
 * used for the same kind of thing. Each symbol's uses are classified by the identifier that
 * references it (command, control, string, or a top-level resource's own ID), and two symbols
 * clash only when their kind sets overlap and their values match. The result names the holder,
 * lists the resources that use it, and tells whether both symbols name a resource of the same type
 * and language.
 */
#include "SymbolValueClash.h"

#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResources.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesSymbols.h"

#include <QSet>

namespace {

// Walks up to the root item; a null item stays null.
TCustomResourceItem* TopItem(TCustomResourceItem* Item)
{
    while (Item && Item->Parent()) Item = Item->Parent();
    return Item;
}

// What a use makes of its symbol: "command", "control", "string", "resource <type>"; empty for a use
// whose value nothing else needs to differ from (a help ID).
QString UseKind(TCustomResourceIdentifier* Identifier)
{
    // Menu, accelerator and toolbar identifiers all count as one kind, so a menu item and a
    // toolbar button with the same value share a command.
    if (dynamic_cast<TResourceMenuIdentifier*>(Identifier) ||
        dynamic_cast<TAcceleratorItem::TResourceAcceleratorIdentifier*>(Identifier) ||
        dynamic_cast<TResourceToolbarItem::TResourceToolbarIdentifier*>(Identifier))
        return QStringLiteral("command");
    if (dynamic_cast<TResourceDialogIdentifier*>(Identifier)) return QStringLiteral("control");
    if (dynamic_cast<TResourceStringsStringIdentifier*>(Identifier)) return QStringLiteral("string");
    TCustomResourceItem* item = Identifier->ResourceItem();
    // Only a top-level item's own ID counts as a resource, and its type is part of the kind, so
    // resources of different types never share a kind.
    if (item && !item->Parent() && Identifier == item->ID()) return QStringLiteral("resource ") + QString(item->ResourceType());
    return {};
}

QSet<QString> UseKinds(const TResourceSymbol& Symbol)
{
    QSet<QString> kinds;
    TResourceIdentifierList* uses = Symbol.References();
    for (int i = 0; i < uses->Count(); ++i)
        if (TCustomResourceIdentifier* identifier = uses->Items(i)->GetResourceIdentifier()) {
            const QString kind = UseKind(identifier);
            if (!kind.isEmpty()) kinds.insert(kind);
        }
    return kinds;
}

QStringList UseNames(const TResourceSymbol& Symbol)
{
    QStringList names;
    TResourceIdentifierList* uses = Symbol.References();
    for (int i = 0; i < uses->Count(); ++i) {
        TCustomResourceIdentifier* identifier = uses->Items(i)->GetResourceIdentifier();
        TCustomResourceItem* top = TopItem(identifier ? identifier->ResourceItem() : nullptr);
        if (!top) continue;
        const QString name = top->FriendlyTypeName() + QLatin1Char(' ') + top->ID()->ID();
        // Several uses within one resource give one entry, and the list keeps the order in which
        // they are first seen.
        if (!names.contains(name)) names << name;
    }
    return names;
}

// The resources Symbol names, as type and language.
QSet<std::pair<QString, uint16_t>> NamedResources(const TResourceSymbol& Symbol)
{
    QSet<std::pair<QString, uint16_t>> named;
    TResourceIdentifierList* uses = Symbol.References();
    for (int i = 0; i < uses->Count(); ++i) {
        TCustomResourceIdentifier* identifier = uses->Items(i)->GetResourceIdentifier();
        TCustomResourceItem* item = identifier ? identifier->ResourceItem() : nullptr;
        // Language is part of the pair, so one type in two languages gives two entries.
        if (item && !item->Parent() && identifier == item->ID()) named.insert({QString(item->ResourceType()), item->Language()});
    }
    return named;
}

} // namespace

TSymbolValueClash FindSymbolValueClash(const TResourceSymbol& Symbol, const QVariant& Value)
{
    bool ordinal = false;
    const int32_t value = Value.toInt(&ordinal);
    // A value typed as a string gives no result, even when its text is a number.
    if (!ordinal || !Value.canConvert<int>() || Value.typeId() == QMetaType::QString) return {};
    // Setting the value a symbol already has is no clash.
    if (Symbol.IsNumeric() && Symbol.Value().toInt() == value) return {};
    const QSet<QString> kinds = UseKinds(Symbol);
    // A symbol with no classified use, or with no collection, never clashes.
    if (kinds.isEmpty() || !Symbol.Collection()) return {};
    std::vector<const TResourceSymbol*> holders;
    const TResourceSymbols& symbols = *Symbol.Collection();
    for (int i = 0; i < symbols.Count(); ++i) {
        const TResourceSymbol* other = symbols.Items(i);
        if (other == &Symbol || !other->IsNumeric() || other->Value().toInt() != value) continue;
        // An equal value is not enough: the two symbols must share a use kind, so a control and a
        // command with equal values pass.
        if (!UseKinds(*other).intersects(kinds)) continue;
        // The system's shared values (IDOK, IDC_STATIC) come from read-only headers.
        if (other->ReadOnly()) return {};
        holders.push_back(other);
    }
    // No holder, or two or more, gives no result.
    if (holders.size() != 1) return {};
    // The last member is true when both symbols name a top-level resource of the same type and
    // language.
    return {holders.front(), UseNames(*holders.front()), NamedResources(Symbol).intersects(NamedResources(*holders.front()))};
}
