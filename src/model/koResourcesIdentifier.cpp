#include "koResourcesIdentifier.h"

#include "koResourcesItem.h"
#include "koResourcesModule.h"
#include "koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

namespace {
const char* const SNotOrdinal = "%s must have ordinal (numeric) name";
}

TResourceIdent NormalizeResourceIdent(const TResourceIdent& value)
{
    return IsOrdinalResourceIdent(value) ? value : TResourceIdent(AnsiUpperCase(value));
}

TResourceSymbol* FindSymbolIgnoringCase(TCustomResourceItem* Item, const QString& Name)
{
    TCustomResourceModule* module = Item ? Item->Module() : nullptr;
    ATELIER_ASSERT(module != nullptr);
    return module->Symbols()->FindIgnoringCase(Name);
}

// TCustomResourceIdentifier

TCustomResourceIdentifier::TCustomResourceIdentifier(TCustomResourceItem* AResourceItem)
    : FResourceItem(AResourceItem)
{
}

TCustomResourceIdentifier::~TCustomResourceIdentifier() { ReleaseSymbol(); }

void TCustomResourceIdentifier::ReleaseSymbol()
{
    // Cleared first, so the symbol's goodbye finds nothing left to undo.
    TResourceSymbol* symbol = FSymbol;
    FSymbol = nullptr;
    if (symbol) symbol->BoundReferences()->Remove(this);
}

void TCustomResourceIdentifier::RestoreSymbol(TResourceSymbol* Value)
{
    ATELIER_ASSERT(!FSymbol && Value);
    FSymbol = Value;
    Value->BoundReferences()->Add(this);
}

QString TCustomResourceIdentifier::ID() const { return FSymbol ? FSymbol->Symbol() : Value(); }

void TCustomResourceIdentifier::SetID(const QString& Text)
{
    if (FindSymbolIgnoringCase(FResourceItem, Text))
        SetIdentifier(Text);
    else
        SetValue(Text);
}

QString TCustomResourceIdentifier::Identifier() const { return FSymbol ? FSymbol->Symbol() : QString(); }

void TCustomResourceIdentifier::SetIdentifier(const QString& Name)
{
    if (SameText(Name, Identifier())) return;
    TResourceSymbol* symbol = Name.isEmpty() ? nullptr : FindSymbolIgnoringCase(FResourceItem, Name);
    // A symbol whose value this identifier cannot take is refused before the item changes.
    if (symbol) ValidateValue(symbol->Value());
    // A name the module's file cannot keep would be dropped at the next save without a word.
    if (!symbol && !Name.isEmpty()) {
        TCustomResourceModule* module = FResourceItem ? FResourceItem->Module() : nullptr;
        if (module && !module->KeepsSymbolNames())
            throw Exception(Format(QStringLiteral("\"%s\" cannot be given here: a module saved as %s keeps no "
                                                  "symbol names, only numbers. Type a number, or save the module as "
                                                  "an RC script to name its IDs."),
                                   {Name, ExtractFileName(module->Filename())}));
    }
    // The header a new name's #define goes into: one the program may not write refuses the name before
    // anything changes (else the name would land in a file the fragment cannot see, or in none).
    TResourceSymbolFile* own = nullptr;
    if (!symbol && !Name.isEmpty() && FResourceItem && FResourceItem->Module())
        if (const TModuleReadSource* source = FResourceItem->Module()->ReadSource()) {
            own = source->NewSymbolsFile(FResourceItem);
            if (const QString why = own ? source->NewSymbolsFileRefusal(own) : QString(); !why.isEmpty())
                throw Exception(Format(QStringLiteral("\"%s\" cannot be given here: its #define would go into %s."), {Name, why}));
        }
    TUpdateGuard batch(this);
    if (Name.isEmpty()) {
        SetSymbol(nullptr);
        return;
    }
    if (!symbol) {
        TCustomResourceModule* module = FResourceItem->Module();
        symbol = module->Symbols()->Add(Name);
        symbol->SetLiteralValue(Value());
        symbol->SetSourceFile(own ? own : module->SymbolFile()->PrimaryFile());
    }
    SetSymbol(symbol);
}

void TCustomResourceIdentifier::DoSetSymbol(TResourceSymbol* Value)
{
    if (Value == FSymbol) return;
    if (Value) ValidateValue(Value->Value());
    TUpdateGuard batch(this);
    TResourceSymbol* old = FSymbol;
    FSymbol = nullptr;
    if (Value) {
        try {
            SetValue(Value->ValueText());
        } catch (...) {
            FSymbol = old;
            throw;
        }
        FSymbol = Value;
        Value->BoundReferences()->Add(this);
    }
    if (old) old->BoundReferences()->Remove(this);
}

namespace {
// The item's module is being freed: its symbols going is no edit of the item.
bool ModuleFreed(const TCustomResourceItem* Item)
{
    while (Item && Item->Parent()) Item = Item->Parent();
    const TCustomResourceModule* module = Item ? Item->Module() : nullptr;
    return module && module->ModuleState().Contains(msDestroying);
}
} // namespace

void TCustomResourceIdentifier::ResourceSymbolNotification(TResourceSymbol* Symbol, TResourceSymbolNotification Notification)
{
    if (!Symbol || Symbol != FSymbol) return;
    // Unbound quietly: an unbinding starts a change of the item, which would take its statement's text
    // as read and tell its editors, for every symbol an item names, while nothing is left to see it.
    if (Notification == snUnsubscribe && ModuleFreed(FResourceItem))
        ReleaseSymbol();
    else if (Notification == snUnsubscribe)
        SetSymbol(nullptr);
    else if (Notification == snChanged)
        SetValue(Symbol->ValueText());
}

void TCustomResourceIdentifier::RaiseNotOrdinal() const
{
    const QString type = FResourceItem ? FResourceItem->FriendlyTypeName() : QString();
    // A conversion error: the text given is no number, which the editors that take it say.
    throw EConvertError(Format(QString::fromLatin1(SNotOrdinal), {type}));
}

void TCustomResourceIdentifier::BeginUpdate()
{
    if (!FResourceItem) return;
    if (FResourceItem->IsNameIdentifier(this)) FResourceItem->BeginNameUpdate();
    else FResourceItem->BeginUpdate();
}

void TCustomResourceIdentifier::EndUpdate()
{
    if (FResourceItem) FResourceItem->EndUpdate();
}

void TCustomResourceIdentifier::Assign(const TCustomResourceIdentifier* Source)
{
    TUpdateGuard batch(this);
    if (Source->Symbol())
        SetIdentifier(Source->Identifier());
    else
        SetValue(Source->Value());
}

// Ordinal identifiers

void TCustomResourceOrdinalIdentifier::SetOrdinal(int32_t Value)
{
    if (Value == FOrdinalValue) return;
    TUpdateGuard batch(this);
    const int32_t old = FOrdinalValue;
    FOrdinalValue = Value;
    // A value taken from the bound symbol keeps the binding; any other releases it.
    if (FSymbol && !(FSymbol->IsNumeric() && FSymbol->Value().toInt() == Value)) SetSymbol(nullptr);
    // A value lent by a counter and let go again goes back to it.
    if (TCustomResourceModule* module = FResourceItem ? FResourceItem->Module() : nullptr)
        module->OrdinalIdentifierChanged(this, old, Value);
}

void TCustomResourceOrdinalIdentifier::DoSetValue(const QString& Text) { SetOrdinal(StrToInt(Text)); }

void TCustomResourceOrdinalIdentifier::ValidateValue(const QVariant& Value)
{
    if (Value.typeId() == QMetaType::Int) return;
    int32_t number;
    if (!TryStrToInt(Value.toString(), number)) RaiseNotOrdinal();
}

QString TCustomResourceOrdinalWordIdentifier::GetValue() const
{
    return GetOrdinal() == 65535 ? QStringLiteral("-1") : QString::number(static_cast<uint32_t>(GetOrdinal()));
}

QString TCustomResourceOrdinalDWordIdentifier::GetValue() const
{
    return GetOrdinal() == -1 ? QStringLiteral("-1") : QString::number(static_cast<uint32_t>(GetOrdinal()));
}

// Name identifiers

QString TResourceIdentifierBase::GetValue() const { return ResourceIdentToText(IdentifierValue()); }

void TResourceIdentifierBase::DoSetValue(const QString& Text) { SetIdentifierValue(TextToResourceIdent(Text)); }

void TResourceIdentifierBase::DoSetIdentifierValue(const TResourceIdent& V)
{
    if (V == IdentifierValue()) return;
    TUpdateGuard batch(this);
    ValidateIdentifierValue(V);
    if (FSymbol && V != NormalizeResourceIdent(TextToResourceIdent(FSymbol->ValueText()))) SetSymbol(nullptr);
    StoreIdentifierValue(V);
}

void TResourceIdentifier::DoSetIdentifierValue(const TResourceIdent& V)
{
    TResourceIdentifierBase::DoSetIdentifierValue(NormalizeResourceIdent(V));
}

void TResourceNameIdentifier::ValidateValue(const QVariant& Value)
{
    const QString text = Value.typeId() == QMetaType::Int ? QString::number(Value.toInt()) : Value.toString();
    ValidateIdentifierValue(NormalizeResourceIdent(TextToResourceIdent(text)));
}

void TResourceNameIdentifier::ValidateIdentifierValue(const TResourceIdent& V)
{
    if (FResourceItem) FResourceItem->ValidateID(V);
}

void TResourceOrdinalNameIdentifier::ValidateIdentifierValue(const TResourceIdent& V)
{
    if (!IsOrdinalResourceIdent(V)) RaiseNotOrdinal();
    TResourceNameIdentifier::ValidateIdentifierValue(V);
}
