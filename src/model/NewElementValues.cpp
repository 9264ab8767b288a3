#include "NewElementValues.h"

#include "koResourcesIdentifier.h"
#include "koResourcesMessages.h"
#include "koResourcesModule.h"
#include "koResourcesSymbols.h"
#include "platform/UpdateGuard.h"

#include <QHash>
#include <QStringList>

#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <algorithm>

TNewElementValues::TNewElementValues(TCustomResourceModule& Module, TResourceIdentifierCounter Kind)
    : FTaken(Module.IdentifierValuesInUse(Kind)), FHeld(FTaken)
{
    // A dialog's controls and the module's commands reach a program as the one ID of WM_COMMAND: a new
    // value of either kind skips the other's values, without climbing over them.
    if (Kind == ricCommand || Kind == ricControl)
        for (const int32_t value : Module.IdentifierValuesInUse(Kind == ricCommand ? ricControl : ricCommand)) {
            FTaken.insert(value & 0xFFFF);
            // A button that sends a menu's command holds a command's value, not one of the controls' own:
            // new controls are not numbered from there.
            if (Kind == ricControl) FHeld.remove(value & 0xFFFF);
        }
    TakeProjectSymbols(Module);
}

TNewElementValues::TNewElementValues(TCustomResourceModule& Module, const TResourceIdent& ResourceType,
                                     const TCustomResourceItem* Except)
{
    for (const TCustomResourceItem* item : *Module.Items())
        if (item != Except && item->ResourceType() == ResourceType && item->NameIsInteger())
            Take(item->NameInteger());
    // A member of a group (an icon's image) is no name C code uses, also before it joins its group.
    if (!Except || (!Except->Parent() && !Except->ClassType()->ParentClass())) {
        TakeProjectSymbols(Module);
        // Where the project names what it makes by symbols, the new resource's is one of them: its value is
        // none a control or a command holds either (IDOK's 1), which C code would not tell apart.
        if (ProjectMainHeader(Module))
            for (const TResourceIdentifierCounter kind : {ricControl, ricCommand})
                for (const int32_t value : Module.IdentifierValuesInUse(kind)) FTaken.insert(value & 0xFFFF);
    }
}

TNewElementValues::TNewElementValues(TCustomResourceModule* Module, const QSet<int32_t>& Held) : FTaken(Held), FHeld(Held)
{
    if (Module) TakeProjectSymbols(*Module);
}

void TNewElementValues::TakeProjectSymbols(TCustomResourceModule& Module)
{
    TResourceSymbols* symbols = Module.Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        const TResourceSymbol* symbol = symbols->Items(i);
        // The designer's next-value counters are no names of elements.
        if (symbol->Hidden() || symbol->ReadOnly() || !symbol->IsNumeric() || symbol->Symbol().startsWith(QLatin1String("_APS_")))
            continue;
        const int32_t value = symbol->Value().toInt();
        // -1 (IDC_STATIC) is the 16-bit 0xFFFF.
        FTaken.insert(value == -1 ? 0xFFFF : value);
    }
}

int32_t TNewElementValues::NumberForNamedResource(TCustomResourceModule& Module, const TCustomResourceItem& Item)
{
    // A resource named by a symbol of its number keeps the number under its new name: the name was
    // the resource's own, not another's.
    if (const TResourceIdentifier* id = Item.ID(); id && id->Symbol() && Item.NameIsInteger() && id->Symbol()->IsNumeric() &&
                                                   id->Symbol()->Value().toInt() == Item.NameInteger() && Item.NameInteger() > 0)
        return Item.NameInteger();
    TNewElementValues taken;
    taken.TakeProjectSymbols(Module);
    // Its variants share its name and go with it.
    for (const TCustomResourceItem* other : *Module.Items())
        if (other->ResourceType() == Item.ResourceType() && other->Name() != Item.Name() && other->NameIsInteger())
            taken.Take(other->NameInteger());
    if (Item.NameIsInteger() && Item.NameInteger() > 0 && !taken.Taken(Item.NameInteger())) return Item.NameInteger();
    if (Module.UsesIdentifierCounters()) {
        for (int n = 0; n <= Largest; ++n) {
            const int candidate = Module.GetNextResourceID(ricItem, false);
            if (candidate >= 1 && candidate <= Largest && !taken.Taken(candidate)) return candidate;
        }
        return 0;
    }
    return taken.Lowest(1);
}

bool IsResourceSymbolName(const QString& Text)
{
    static const QRegularExpression form(QStringLiteral("^ID[A-Z]*_[A-Za-z0-9_]+$"));
    return form.match(Text).hasMatch();
}

TResourceSymbol* MakeResourceNameSymbol(TCustomResourceModule& Module, const TCustomResourceItem& Item, const QString& Name)
{
    const int32_t number = TNewElementValues::NumberForNamedResource(Module, Item);
    if (number <= 0) throw Exception(QStringLiteral("No free resource number is left for %1").arg(Name));
    TResourceSymbol* made = Module.Symbols()->Add(Name);
    made->SetValue(number);
    made->SetSourceFile(Module.SymbolFile()->PrimaryFile());
    // A resource that moves to another number under its new name is told, not moved without a word.
    if (Item.NameIsInteger() && Item.NameInteger() != number)
        LogMessage(QStringLiteral("%1 is %2: %3 is held by another name of the project").arg(Name).arg(number).arg(Item.NameInteger()), rmInfo,
                   const_cast<TCustomResourceItem*>(&Item));
    return made;
}

int32_t TNewElementValues::AboveHighest(int32_t Start) const
{
    int32_t highest = Start - 1;
    for (const int32_t value : FHeld)
        if (value <= Largest) highest = std::max(highest, value);
    for (int32_t candidate = highest + 1; candidate <= Largest; ++candidate)
        if (!FTaken.contains(candidate)) return candidate;
    return Lowest(Start);
}

int32_t TNewElementValues::Lowest(int32_t Start) const
{
    for (int32_t candidate = std::max(Start, 1); candidate <= Largest; ++candidate)
        if (!FTaken.contains(candidate)) return candidate;
    for (int32_t candidate = 1; candidate < Start && candidate <= Largest; ++candidate)
        if (!FTaken.contains(candidate)) return candidate;
    return 0;
}

TResourceSymbolFile* ProjectMainHeader(TCustomResourceModule& Module)
{
    TResourceScriptSymbolFile* script = Module.SymbolFile();
    TResourceSymbolFile* primary = script ? script->PrimaryFile() : nullptr;
    // A new project keeps its symbols in the script until its first save as a script gives them a
    // header of their own (GiveRCMainHeader): they go there with the others.
    if (primary && primary == script && Module.NewProject() && !Module.ReadSource()) return primary;
    if (!primary || primary == script || primary->ReadOnly() || primary->Hidden()) return nullptr;
    return primary;
}

QString SymbolNameWord(const QString& Text)
{
    QString word;
    for (const QChar c : Text)
        if (c.unicode() < 128 && c.isLetterOrNumber()) word += c.toUpper();
    return word;
}

QString SymbolNamePrefix(const QStringList& Names, const QString& Default)
{
    QHash<QString, int> counts;
    QString best = Default;
    int most = 0;
    for (const QString& name : Names) {
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore <= 0) continue;
        const int count = ++counts[name.left(underscore + 1)];
        if (count > most) {
            most = count;
            best = name.left(underscore + 1);
        }
    }
    return best;
}

TResourceSymbolFile* NewElementNamesHeader(TCustomResourceModule& Module, const TCustomResourceItem* Item)
{
    // A statement of an included fragment reads its names from the header the fragment includes, which
    // a project without a main header of its own (the script includes only the fragment) has too.
    // One the program may not write now gives a new element no name: its number stays.
    if (TResourceSymbolFile* own = Module.ReadSource() && Item ? Module.ReadSource()->NewSymbolsFile(Item) : nullptr)
        return Module.ReadSource()->NewSymbolsFileRefusal(own).isEmpty() ? own : nullptr;
    return ProjectMainHeader(Module);
}

void NameNewElementValue(TCustomResourceModule& Module, TCustomResourceIdentifier& Identifier, const QString& Name)
{
    TResourceSymbolFile* header = NewElementNamesHeader(Module, Identifier.ResourceItem());
    TResourceSymbol* old = Identifier.Symbol();
    if (!header || Name.isEmpty() || (old && !Module.IsMadeSymbol(old))) return;
    if (old && (old->BoundReferences()->Count() != 1 || !Module.Symbols()->Users(old).empty())) return;
    TResourceSymbols* symbols = Module.Symbols();
    QString name = Name;
    // A C name cannot start with a digit.
    if (name.front().isDigit()) name.prepend(QLatin1Char('_'));
    // Taken: the next free number after the name's word (IDR_TOOLBAR1 gives IDR_TOOLBAR2, IDD_DIALOG
    // IDD_DIALOG2), never digits added to its own number.
    QString stem = name;
    while (!stem.isEmpty() && stem.back().isDigit()) stem.chop(1);
    if (stem.isEmpty() || stem == QStringLiteral("_")) stem = name;
    for (int n = 2; symbols->Find(name) && symbols->Find(name) != old; ++n) name = stem + QString::number(n);
    if (old && old->Symbol() == name) return;
    TUpdateGuard batch(&Identifier);
    TResourceSymbol* symbol = symbols->Add(name);
    symbol->SetLiteralValue(Identifier.Value());
    symbol->SetSourceFile(header);
    Module.NoteMadeSymbol(symbol);
    Identifier.SetSymbol(symbol);
    if (old) symbols->Delete(old);
}
