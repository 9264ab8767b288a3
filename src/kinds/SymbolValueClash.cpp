#include "SymbolValueClash.h"

#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResources.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Format.h"

#include <QSet>

namespace {

TCustomResourceItem* TopItem(TCustomResourceItem* Item)
{
    while (Item && Item->Parent()) Item = Item->Parent();
    return Item;
}

// What a use makes of its symbol: "command", "control", "string", "resource <type>"; empty for a use
// whose value nothing else needs to differ from (a help ID).
QString UseKind(TCustomResourceIdentifier* Identifier)
{
    if (dynamic_cast<TResourceMenuIdentifier*>(Identifier) ||
        dynamic_cast<TAcceleratorItem::TResourceAcceleratorIdentifier*>(Identifier) ||
        dynamic_cast<TResourceToolbarItem::TResourceToolbarIdentifier*>(Identifier))
        return QStringLiteral("command");
    if (dynamic_cast<TResourceDialogIdentifier*>(Identifier)) return QStringLiteral("control");
    if (dynamic_cast<TResourceStringsStringIdentifier*>(Identifier)) return QStringLiteral("string");
    TCustomResourceItem* item = Identifier->ResourceItem();
    if (item && !item->Parent() && Identifier == item->ID()) return QStringLiteral("resource ") + QString(item->ResourceType());
    return {};
}

// Except: a use that does not count (the identifier a new name takes away from the symbol).
QSet<QString> UseKinds(const TResourceSymbol& Symbol, const TCustomResourceIdentifier* Except = nullptr)
{
    QSet<QString> kinds;
    TResourceIdentifierList* uses = Symbol.References();
    for (int i = 0; i < uses->Count(); ++i)
        if (TCustomResourceIdentifier* identifier = uses->Items(i)->GetResourceIdentifier(); identifier && identifier != Except) {
            const QString kind = UseKind(identifier);
            if (!kind.isEmpty()) kinds.insert(kind);
        }
    return kinds;
}

QStringList UseNames(const TResourceSymbol& Symbol, const TCustomResourceIdentifier* Except = nullptr)
{
    QStringList names;
    TResourceIdentifierList* uses = Symbol.References();
    for (int i = 0; i < uses->Count(); ++i) {
        TCustomResourceIdentifier* identifier = uses->Items(i)->GetResourceIdentifier();
        if (identifier == Except) continue;
        TCustomResourceItem* top = TopItem(identifier ? identifier->ResourceItem() : nullptr);
        if (!top) continue;
        const QString name = top->FriendlyTypeName() + QLatin1Char(' ') + top->ID()->ID();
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
        if (item && !item->Parent() && identifier == item->ID()) named.insert({QString(item->ResourceType()), item->Language()});
    }
    return named;
}

// The one symbol of the project other than Self that holds Value for a use of Kinds; none where the
// system's headers hold it or several symbols share it already.
const TResourceSymbol* ValueHolder(const TResourceSymbols& Symbols, const TResourceSymbol* Self, int32_t Value, const QSet<QString>& Kinds,
                                   const TCustomResourceIdentifier* Except)
{
    const TResourceSymbol* holder = nullptr;
    for (int i = 0; i < Symbols.Count(); ++i) {
        const TResourceSymbol* other = Symbols.Items(i);
        if (other == Self || !other->IsNumeric() || other->Value().toInt() != Value) continue;
        if (!UseKinds(*other, Except).intersects(Kinds)) continue;
        // The system's shared values (IDOK, IDC_STATIC) come from read-only headers.
        if (other->ReadOnly() || holder) return nullptr;
        holder = other;
    }
    return holder;
}

} // namespace

const char* const SValueInUseCaption = "Value in use";

TSymbolValueClash FindSymbolValueClash(const TResourceSymbol& Symbol, const QVariant& Value)
{
    bool ordinal = false;
    const int32_t value = Value.toInt(&ordinal);
    if (!ordinal || !Value.canConvert<int>() || Value.typeId() == QMetaType::QString) return {};
    if (Symbol.IsNumeric() && Symbol.Value().toInt() == value) return {};
    const QSet<QString> kinds = UseKinds(Symbol);
    if (kinds.isEmpty() || !Symbol.Collection()) return {};
    const TResourceSymbol* holder = ValueHolder(*Symbol.Collection(), &Symbol, value, kinds, nullptr);
    if (!holder) return {};
    return {holder, UseNames(*holder), NamedResources(Symbol).intersects(NamedResources(*holder))};
}

TSymbolValueClash FindNewNameValueClash(TCustomResourceIdentifier& Identifier)
{
    TCustomResourceItem* item = Identifier.ResourceItem();
    TCustomResourceModule* module = item ? item->Module() : nullptr;
    const QString kind = UseKind(&Identifier);
    const auto* ordinal = qobject_cast<const TCustomResourceOrdinalIdentifier*>(&Identifier);
    if (!module || kind.isEmpty() || !ordinal) return {};
    const int32_t value = ordinal->GetOrdinal();
    const TResourceSymbol* holder = ValueHolder(*module->Symbols(), nullptr, value, {kind}, &Identifier);
    if (!holder) return {};
    // A resource's name: the other symbol names a resource of this type and language.
    bool sameResource = false;
    if (item && !item->Parent() && &Identifier == item->ID())
        sameResource = NamedResources(*holder).contains({QString(item->ResourceType()), item->Language()});
    return {holder, UseNames(*holder, &Identifier), sameResource};
}

TSymbolValueClash FindTypedSymbolClash(TCustomResourceIdentifier& Identifier, const TResourceSymbol& Symbol)
{
    // A menu's entries: two entries of one command cannot be told apart. Keys of an accelerator table
    // often share a command, and a dialog's controls that share an ID are told in Messages.
    if (!dynamic_cast<TResourceMenuIdentifier*>(&Identifier)) return {};
    const QString kind = UseKind(&Identifier);
    TCustomResourceItem* top = TopItem(Identifier.ResourceItem());
    // A symbol of a read-only header (a framework's ID_FILE_OPEN) names one command as much as the project's do.
    if (kind.isEmpty() || !top || Identifier.Symbol() == &Symbol) return {};
    // -1 is no ID: every static control may hold it.
    if (Symbol.IsNumeric() && Symbol.Value().toInt() == -1) return {};
    // The elements of the resource, other than Identifier, whose kind is Identifier's and whose symbol is Held.
    const auto holders = [&](const TResourceSymbol& Held) {
        int count = 0;
        TResourceIdentifierList* uses = Held.References();
        for (int i = 0; i < uses->Count(); ++i) {
            TCustomResourceIdentifier* other = uses->Items(i)->GetResourceIdentifier();
            if (other && other != &Identifier && UseKind(other) == kind && TopItem(other->ResourceItem()) == top) ++count;
        }
        return count;
    };
    const TResourceSymbol* holder = nullptr;
    if (const int count = holders(Symbol)) {
        if (count > 1) return {};
        holder = &Symbol;
    }
    if (Symbol.IsNumeric() && Symbol.Collection()) {
        const TResourceSymbols& symbols = *Symbol.Collection();
        for (int i = 0; i < symbols.Count(); ++i) {
            const TResourceSymbol* other = symbols.Items(i);
            if (other == &Symbol || !other->IsNumeric() || other->Value().toInt() != Symbol.Value().toInt()) continue;
            if (Identifier.Symbol() == other) return {};
            if (const int count = holders(*other)) {
                if (count > 1 || holder) return {};
                holder = other;
            }
        }
    }
    if (!holder) return {};
    return {holder, UseNames(*holder, &Identifier), false};
}

TToolbarButtonClash FindToolbarButtonClash(TCustomResourceIdentifier& Identifier, int32_t Value)
{
    auto* command = dynamic_cast<TResourceToolbarItem::TResourceToolbarIdentifier*>(&Identifier);
    TResourceToolbarItem* own = command ? command->Item() : nullptr;
    auto* toolbar = own ? qobject_cast<TToolbarResourceItem*>(Identifier.ResourceItem()) : nullptr;
    // The 16-bit command as written: -1 is 65535.
    const uint16_t value = uint16_t(Value);
    if (!toolbar || value == 0 || value == command->OrdinalValue()) return {};
    TToolbarButtonClash clash;
    TResourceToolbarItems* buttons = toolbar->Buttons();
    for (int i = 0; i < buttons->Count(); ++i) {
        const TResourceToolbarItem* button = buttons->Items(i);
        if (button->Separator() || button == own || button->Command()->OrdinalValue() != value) continue;
        // Buttons of the toolbar that share it already: the project shares it on purpose.
        if (clash.Row >= 0) return {};
        clash = {i, button->Command()->ID()};
    }
    return clash;
}

namespace {

// A control that sends no command and that no program addresses by its ID: a static (text, icon,
// picture, frame) or a group box. These hold -1 (IDC_STATIC), as many as the dialog has.
bool IsLabelControl(const TDialogResourceItemControl& Control)
{
    constexpr uint32_t ButtonTypeMask = 0xF, GroupBoxType = 0x7;
    switch (Control.ControlClass()) {
    case ccStatic: return true;
    case ccButton: return (Control.Style() & ButtonTypeMask) == GroupBoxType;
    default: return false;
    }
}

} // namespace

TDialogControlClash FindDialogControlClash(TCustomResourceIdentifier& Identifier, int32_t Value)
{
    auto* id = dynamic_cast<TResourceDialogIdentifier*>(&Identifier);
    TDialogResourceItemControl* own = id ? id->Item() : nullptr;
    auto* dialog = own ? qobject_cast<TDialogResourceItem*>(TopItem(Identifier.ResourceItem())) : nullptr;
    // The 16-bit ID as written: -1 is 65535, the ID of labels, which any number of them hold; a control
    // that sends commands given it is one a program cannot tell from those labels.
    const uint16_t value = uint16_t(Value);
    const bool labelID = value == 0xFFFF;
    if (!dialog || value == own->IDValue() || (labelID && IsLabelControl(*own))) return {};
    TDialogControlClash clash;
    TResourceDialogItems* controls = dialog->Items();
    for (int i = 0; i < controls->Count(); ++i) {
        TDialogResourceItemControl* control = controls->Items(i);
        if (control == own || control->IDValue() != value) continue;
        // -1: labels share it by design; another control that sends commands with it was made so.
        if (labelID) {
            if (!IsLabelControl(*control)) return {};
            if (!clash.Control) clash = {control, control->ID()->ID()};
            continue;
        }
        // Controls of the dialog that share it already: the dialog was made so.
        if (clash.Control) return {};
        clash = {control, control->ID()->ID()};
    }
    return clash;
}

TMenuEntryClash FindMenuEntryClash(TCustomResourceIdentifier& Identifier, int32_t Value)
{
    auto* id = dynamic_cast<TResourceMenuIdentifier*>(&Identifier);
    TResourceMenuItem* own = id ? id->Item() : nullptr;
    auto* menu = own ? qobject_cast<TMenuResourceItem*>(TopItem(Identifier.ResourceItem())) : nullptr;
    // -1 and 0 are no command; the value the entry holds is no change.
    if (!menu || Value == 0 || Value == -1 || int32_t(id->GetOrdinal()) == Value) return {};
    TMenuEntryClash clash;
    bool shared = false;
    std::vector<TResourceMenuItems*> levels{menu->Items()};
    while (!levels.empty() && !shared) {
        TResourceMenuItems* level = levels.back();
        levels.pop_back();
        for (int i = 0; level && i < level->Count(); ++i) {
            TResourceMenuItem* entry = level->Items(i);
            if (entry->HasSubItems()) levels.push_back(entry->Items());
            if (entry == own || entry->IsPopup() || entry->Separator() || int32_t(entry->ID()->GetOrdinal()) != Value) continue;
            // Entries of the menu that share it already: the project shares it on purpose.
            if (clash.Entry) shared = true;
            clash = {entry, entry->ID()->ID()};
        }
    }
    return shared ? TMenuEntryClash{} : clash;
}

bool NewValueCounterOf(TCustomResourceIdentifier& Identifier, TResourceIdentifierCounter& Counter)
{
    const QString kind = UseKind(&Identifier);
    if (kind == QLatin1String("command")) Counter = ricCommand;
    else if (kind == QLatin1String("control")) Counter = ricControl;
    else return false;
    return true;
}

QString SymbolValueClashQuestion(const QString& Value, const TSymbolValueClash& Clash, const QString& Name)
{
    return Format(QStringLiteral("%s is the value of %s, used by %s.\r\rGive %s the same value? C code that names both cannot "
                                 "tell them apart, and a switch on both does not compile."),
                  {Value, Clash.Other->Symbol(), Clash.Uses.join(QStringLiteral(", ")), Name});
}
