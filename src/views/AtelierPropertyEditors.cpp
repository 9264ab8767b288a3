#include "AtelierPropertyEditors.h"

#include "designer/koDesignInterface.h"
#include "designer/koDesignPropertyEditors.h"
#include "kinds/SymbolValueClash.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "model/ItemPendingWrite.h"
#include "model/koResources.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesItemItems.h"
#include "model/koResourcesModule.h"
#include "model/NewElementValues.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "shell/MainFormPrompts.h"
#include "shell/PlainText.h"
#include "shell/QuestionOwner.h"
#include "platform/Languages.h"
#include "platform/UpdateGuard.h"
#include "platform/SysUtils.h"
#include "views/AtelierAcceleratorPropertyEditors.h"
#include "views/AtelierDialogPropertyEditors.h"
#include "views/AtelierImagePropertyEditors.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <vector>

namespace {
const char* const SLanguageNeutral = "Language neutral";
const int CurrentGroup = 0;

std::vector<TPropertyClassRec>& PropertyClassList() { return PropertyEditorRegistrations(); }

std::vector<TPropertyMapperFunc>& PropertyMapperList()
{
    static std::vector<TPropertyMapperFunc> list;
    return list;
}

bool ClassInheritsFrom(PTypeInfo Class, PTypeInfo Ancestor)
{
    for (PTypeInfo c = Class; c; c = c->Data.ParentInfo)
        if (c == Ancestor) return true;
    return false;
}

bool BothClasses(PTypeInfo A, PTypeInfo B) { return A && B && A->Kind == tkClass && B->Kind == tkClass; }

// Our types carry no interface chains, so interface types match by identity only.
bool TypeMatches(PTypeInfo Registered, PTypeInfo PropType)
{
    if (Registered == PropType) return true;
    return BothClasses(Registered, PropType) && ClassInheritsFrom(PropType, Registered);
}

PTypeInfo InstanceClass(QObject* Instance) { return Instance ? ClassTypeInfo(Instance->metaObject()) : nullptr; }

QString MappedName(QObject* Instance, PPropInfo PropInfo)
{
    if (auto* map = dynamic_cast<IPropertyMap*>(Instance)) return map->MapPropertyName(PropInfo->Name);
    return PropInfo->Name;
}

bool Replaces(const TPropertyClassRec& P, const TPropertyClassRec& C, PTypeInfo T)
{
    if (!C.ComponentClass && P.ComponentClass) return true;
    if (C.PropertyName.isEmpty() && !P.PropertyName.isEmpty()) return true;
    if (C.PropertyType != T && P.PropertyType == T) return true;
    if (P.PropertyType != C.PropertyType && BothClasses(P.PropertyType, C.PropertyType) &&
        ClassInheritsFrom(P.PropertyType, C.PropertyType))
        return true;
    return C.ComponentClass && P.ComponentClass && C.ComponentClass != P.ComponentClass &&
           ClassInheritsFrom(P.ComponentClass, C.ComponentClass);
}

bool EditorsRegistered = false;
} // namespace

std::vector<TPropertyClassRec>& PropertyEditorRegistrations()
{
    static std::vector<TPropertyClassRec> list;
    return list;
}

void DoRegisterPropertyEditor(PTypeInfo PropertyType, PTypeInfo ComponentClass, const QString& PropertyName,
                              TRunTimePropertyEditorClass EditorClass)
{
    TPropertyClassRec rec;
    rec.Group = CurrentGroup;
    rec.PropertyType = PropertyType;
    rec.ComponentClass = ComponentClass;
    if (ComponentClass) rec.PropertyName = PropertyName;
    rec.EditorClass = EditorClass;
    auto& list = PropertyClassList();
    list.insert(list.begin(), rec);
}

void DoRegisterPropertyMapper(TPropertyMapperFunc Mapper)
{
    auto& list = PropertyMapperList();
    list.insert(list.begin(), std::move(Mapper));
}

TRunTimePropertyEditorClass DefaultEditorClassOfKind(TTypeKind Kind)
{
    switch (Kind) {
    case tkInteger: return TRunTimeIntegerPropertyEditor::ClassInfo();
    case tkEnumeration: return TRunTimeEnumPropertyEditor::ClassInfo();
    case tkFloat: return TRunTimeFloatPropertyEditor::ClassInfo();
    case tkString:
    case tkWChar:
    case tkLString:
    case tkWString:
    case tkUString: return TRunTimeStringPropertyEditor::ClassInfo();
    case tkSet: return TRunTimeSetPropertyEditor::ClassInfo();
    case tkClass: return TRunTimeClassPropertyEditor::ClassInfo();
    case tkMethod: return TRunTimeMethodPropertyEditor::ClassInfo();
    default: return nullptr;
    }
}

TRunTimePropertyEditorClass FindPropertyEditorClass(PPropInfo PropInfo, QObject* Instance,
                                                    TRunTimePropertyEditorClass DefaultEditorClass)
{
    if (!PropInfo) return DefaultEditorClass;
    for (const TPropertyMapperFunc& mapper : PropertyMapperList())
        if (TRunTimePropertyEditorClass answer = mapper(Instance, PropInfo)) return answer;
    const PTypeInfo T = PropInfo->PropType;
    const PTypeInfo instanceClass = InstanceClass(Instance);
    const TPropertyClassRec* C = nullptr;
    QString mappedName;
    bool nameMapped = false;
    for (const TPropertyClassRec& P : PropertyClassList()) {
        if (!TypeMatches(P.PropertyType, T)) continue;
        if (P.ComponentClass && !ClassInheritsFrom(instanceClass, P.ComponentClass)) continue;
        if (P.ClassGroup) continue; // instances have no class group
        if (!P.PropertyName.isEmpty()) {
            if (!nameMapped) {
                mappedName = MappedName(Instance, PropInfo);
                nameMapped = true;
            }
            if (!SameText(P.PropertyName, mappedName)) continue;
        }
        if (!C || Replaces(P, *C, T)) C = &P;
    }
    if (C) return C->EditorClass;
    if (DefaultEditorClass) return DefaultEditorClass;
    return T ? DefaultEditorClassOfKind(T->Kind) : nullptr;
}

void RegisterResourcePropertyEditors()
{
    const PTypeInfo item = ClassTypeInfo(&TCustomResourceItem::staticMetaObject);
    const PTypeInfo element = ClassTypeInfo(&TCustomResourceItemItem::staticMetaObject);
    const PTypeInfo identifier = ClassTypeInfo(&TCustomResourceIdentifier::staticMetaObject);
    RegisterPropertyEditor(TypeInfo<TLanguageID>(), item, QStringLiteral("Language"),
                           TResourceItemLanguageProperty::ClassInfo());
    RegisterPropertyEditor(TypeInfo<int>(), item, QStringLiteral("Size"), TResourceItemSizeProperty::ClassInfo());
    RegisterPropertyEditor(TypeInfo<TResourceIdent>(), item, {}, TResourceItemIdentValueProperty::ClassInfo());
    RegisterPropertyEditor(identifier, item, {}, TResourceIdentifierProperty::ClassInfo());
    RegisterPropertyEditor(identifier, element, {}, TResourceIdentifierProperty::ClassInfo());
    RegisterPropertyEditor(TypeInfo<QString>(), identifier, QStringLiteral("Identifier"),
                           TResourceIdentifierSymbolProperty::ClassInfo());
    RegisterAcceleratorPropertyEditors();
    RegisterDialogPropertyEditors();
    RegisterImagePropertyEditors();
}

void EnsureResourcePropertyEditors()
{
    // Without the registry's hook installed registrations would go nowhere; try again next time.
    if (EditorsRegistered || !RegisterPropertyEditorProc()) return;
    EditorsRegistered = true;
    RegisterResourcePropertyEditors();
}

void AtelierPropertyEditors_Initialize()
{
    RegisterPropertyEditorProc() = DoRegisterPropertyEditor;
}

void AtelierPropertyEditors_Finalize()
{
    RegisterPropertyEditorProc() = nullptr;
}

TCustomResourceModule* ModuleOfItem(TCustomResourceItem* Item)
{
    for (TCustomResourceItem* item = Item; item; item = item->Parent())
        if (item->Module()) return item->Module();
    return nullptr;
}

QString SymbolValueText(const TResourceSymbol* Symbol)
{
    return Symbol->IsNumeric() ? QString::number(Symbol->Value().toLongLong()) : Symbol->Value().toString();
}

void AddModuleItemIDs(TCustomResourceModule* Module, uint16_t ResourceType, QStringList& Values)
{
    if (!Module) return;
    for (TCustomResourceItem* item : *Module->Items())
        if (item->ResourceTypeIsInteger() && item->ResourceTypeInteger() == ResourceType) Values << item->ID()->ID();
}

// TCustomResourceItemProperty

TCustomResourceItem* TCustomResourceItemProperty::GetResourceItem()
{
    return qobject_cast<TCustomResourceItem*>(Prop(0)->Instance());
}

int TCustomResourceItemProperty::GetEditLimit() { return 127; }

QString TCustomResourceItemProperty::GetVisualValue()
{
    // Several instances show the value they share, and nothing where one of them differs.
    const QString value = GetValue();
    for (int i = 1; i < PropCount(); ++i) {
        const std::shared_ptr<TRunTimePropertyEditor> single = ClassType()->Create(ObjectInspector(), 1);
        single->SetPropEntry(0, Prop(i));
        if (single->GetValue() != value) return QString();
    }
    return value;
}

// TResourceItemLanguageProperty

TRunTimePropertyAttributes TResourceItemLanguageProperty::GetAttributes() { return {paValueList}; }

QString TResourceItemLanguageProperty::GetValue() { return LanguageIDToString(uint16_t(GetOrdValue())); }

void TResourceItemLanguageProperty::GetValues(QStringList& Values)
{
    Values << QStringLiteral("(%1)").arg(QString::fromLatin1(SLanguageNeutral));
    QStringList names;
    for (const TLanguageInfo* info : Languages()) names << QString::fromUtf8(info->Name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return CompareText(a, b) < 0; });
    Values << names;
}

void TResourceItemLanguageProperty::SetValue(const QString& Value)
{
    if (SameText(Value, QStringLiteral("(%1)").arg(QString::fromLatin1(SLanguageNeutral)))) {
        SetOrdValue(0);
        return;
    }
    for (const TLanguageInfo* info : Languages())
        if (SameText(QString::fromUtf8(info->Name), Value)) {
            SetOrdValue(info->LangID);
            return;
        }
    // A number is taken only where it names a language the program knows: any other would be saved as a
    // language no list shows and no tool names.
    const QString text = Value.trimmed();
    bool ok = false;
    const uint32_t number = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (ok && (number == 0 || (number <= 0xFFFF && FindLanguage(uint16_t(number)))))
        SetOrdValue(number);
    else
        throw EConvertError(QStringLiteral("\"%1\" is not a language: choose one from the list, or type a known language's name or number.").arg(text));
}

// TResourceItemIdentValueProperty

TRunTimePropertyAttributes TResourceItemIdentValueProperty::GetAttributes() { return {paValueList}; }

QString TResourceItemIdentValueProperty::GetValue()
{
    QString text;
    RTTIProvider()->GetStrProp(Prop(0)->Instance(), Prop(0)->PropInfo(), text);
    return IsOrdinalResourceIdent(text) ? QString::number(ResourceIdentOrdinal(text)) : text;
}

void TResourceItemIdentValueProperty::SetValue(const QString& Value)
{
    const QString ident = TextToResourceIdent(Value);
    for (int i = 0; i < PropCount(); ++i) RTTIProvider()->SetStrProp(Prop(i)->Instance(), Prop(i)->PropInfo(), ident);
    Modified();
}

// TCustomIntegerValueProperty

TRunTimePropertyAttributes TCustomIntegerValueProperty::GetAttributes() { return {}; }

QString TCustomIntegerValueProperty::GetValue() { return QString::number(GetOrdValue()); }

void TCustomIntegerValueProperty::SetValue(const QString& Value)
{
    const QString text = Value.left(2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("$") + Value.mid(2)
                             : Value;
    SetIntegerValue(StrToInt64(text));
}

void TCustomIntegerValueProperty::SetIntegerValue(int64_t Value) { SetOrdValue(Value); }

QString THexDWordValueProperty::GetValue()
{
    return QStringLiteral("0x") + QString::number(uint32_t(GetOrdValue()), 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

TRunTimePropertyAttributes TResourceItemSizeProperty::GetAttributes() { return {paReadOnly}; }

QString TResourceItemSizeProperty::GetValue()
{
    if (ItemWritePending(GetResourceItem())) return QStringLiteral("(being written)");
    return QString::number(GetOrdValue());
}

// Symbols

bool TCustomResourceSymbolProperty::AcceptSymbol(const TResourceSymbol* Symbol) { return !Symbol->Hidden(); }

TCustomResourceItem* TResourceIdentifierSymbolProperty::GetResourceItem()
{
    auto* identifier = qobject_cast<TCustomResourceIdentifier*>(Prop(0)->Instance());
    return identifier ? identifier->ResourceItem() : nullptr;
}

TRunTimePropertyAttributes TResourceIdentifierSymbolProperty::GetAttributes() { return {paValueList}; }

void TResourceIdentifierSymbolProperty::GetValues(QStringList& Values)
{
    TCustomResourceModule* module = ModuleOfItem(GetResourceItem());
    if (!module) return;
    TResourceSymbols* symbols = module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        if (AcceptSymbol(symbol)) Values << QStringLiteral("%1 (%2)").arg(symbol->Symbol(), SymbolValueText(symbol));
    }
}

namespace {
void ConfirmTypedExistingSymbol(TRunTimeProperty* Property, TCustomResourceIdentifier& Identifier, const TResourceSymbol& Typed);
} // namespace

void TResourceIdentifierSymbolProperty::SetValue(const QString& Value)
{
    const int blank = Value.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? Value : Value.left(blank);
    // A symbol chosen here is asked about as one typed in the ID row is.
    auto* identifier = qobject_cast<TCustomResourceIdentifier*>(Prop(0)->Instance());
    if (const TResourceSymbol* typed = identifier ? FindSymbolIgnoringCase(identifier->ResourceItem(), name) : nullptr)
        ConfirmTypedExistingSymbol(Prop(0), *identifier, *typed);
    TRunTimePropertyEditor::SetValue(name);
}

TCustomResourceIdentifier* TResourceIdentifierProperty::IdentifierAt(int Index)
{
    return GetObjectValueAt(Index).As<TCustomResourceIdentifier>();
}

TCustomResourceItem* TResourceIdentifierProperty::GetResourceItem()
{
    TCustomResourceIdentifier* identifier = IdentifierAt(0);
    return identifier ? identifier->ResourceItem() : nullptr;
}

TRunTimePropertyAttributes TResourceIdentifierProperty::GetAttributes() { return {paValueList}; }

QString TResourceIdentifierProperty::GetValue()
{
    TCustomResourceIdentifier* identifier = IdentifierAt(0);
    return identifier ? identifier->ID() : QString();
}

void TResourceIdentifierProperty::GetValues(QStringList& Values)
{
    TCustomResourceModule* module = ModuleOfItem(GetResourceItem());
    if (!module) return;
    TResourceSymbols* symbols = module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i)
        if (AcceptSymbol(symbols->Items(i))) Values << symbols->Items(i)->Symbol();
}

namespace {

// A name as a #define can have: a letter or underscore, then letters, digits and underscores.
bool IsSymbolName(const QString& Text)
{
    if (Text.isEmpty() || !(Text[0].isLetter() || Text[0] == QLatin1Char('_'))) return false;
    return std::all_of(Text.begin(), Text.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    });
}

// The element whose property Property is, as the person knows it: 'the item "Open (IDM_OPEN)" in Menu
// IDR_MAIN', 'Dialog IDD_ABOUT'.
QString PropertyOwnerText(TRunTimeProperty* Property)
{
    QObject* instance = Property ? Property->Instance() : nullptr;
    const auto named = [](TCustomResourceItem* Item) {
        while (Item && Item->Parent()) Item = Item->Parent();
        return Item ? Item->FriendlyTypeName() + QLatin1Char(' ') + Item->ID()->ID() : QString();
    };
    if (auto* element = qobject_cast<TCustomResourceItemItem*>(instance)) {
        const QString name = element->DisplayName();
        const QString place = named(element->BaseResourceItem());
        return (name.isEmpty() ? QStringLiteral("the element") : QStringLiteral("the element \"%1\"").arg(name)) +
               (place.isEmpty() ? QString() : QStringLiteral(" in ") + place);
    }
    if (auto* item = qobject_cast<TCustomResourceItem*>(instance)) return named(item);
    return {};
}

// Asks Text about a clash the person may take, No the default; true for Yes.
bool AskToTakeClash(const QString& Text);

// A new name for Identifier holds its value: where another symbol of the same kind holds that value
// already (Clash: a menu command numbered as another command), the person is asked first, as the Identifiers
// page asks, No the default; anything but Yes changes nothing. One that may not be taken is refused.
void ConfirmNewNameValue(TCustomResourceIdentifier& Identifier, const QString& Name, const TSymbolValueClash& Clash)
{
    if (!Clash.Other) return;
    const QString value = QString::number(qobject_cast<TCustomResourceOrdinalIdentifier*>(&Identifier)->GetOrdinal());
    if (Clash.Refused)
        throw Exception(Format(QStringLiteral("%s is %s's value (%s): %s would name a resource of the same type and language, "
                                              "and two resources cannot have one name."),
                               {value, Clash.Other->Symbol(), Clash.Uses.join(QStringLiteral(", ")), Name}));
    if (!AskToTakeClash(SymbolValueClashQuestion(value, Clash, Name) +
                        Format(QStringLiteral("\r\rYes gives %s the value %s; No and Cancel change nothing."), {Name, value})))
        Abort();
}

// Held (what holds the ID already) and whether the element of Property (Element where it has no name) is
// to take the same ID, Typed: asked, No the default, with what the answers do; anything but Yes changes
// nothing. Why: what sharing it costs, where the general reason does not say it.
void AskSameID(TRunTimeProperty* Property, const QString& Held, const QString& Element, const QString& Typed, const QString& Why = {})
{
    const QString owner = PropertyOwnerText(Property);
    const QString why = Why.isEmpty() ? QStringLiteral("A program cannot tell the two apart, and C code that switches on both does not compile.") : Why;
    const QString text = Held + Format(QStringLiteral("\r\rGive %s the same ID? %s\r\rYes gives it %s; No and Cancel leave its ID as it was."),
                                       {owner.isEmpty() ? Element : owner, why, Typed});
    if (!AskToTakeClash(text)) Abort();
}

// A symbol typed as a menu entry's ID that another entry of the menu holds: asked first, No
// the default; anything but Yes changes nothing.
void ConfirmTypedSymbol(TRunTimeProperty* Property, TCustomResourceIdentifier& Identifier, const TResourceSymbol& Symbol)
{
    const TSymbolValueClash clash = FindTypedSymbolClash(Identifier, Symbol);
    if (!clash.Other) return;
    const QString uses = clash.Uses.join(QStringLiteral(", "));
    const QString held = clash.Other == &Symbol
                             ? Format(QStringLiteral("%s is the ID of another entry of the menu, used by %s."), {Symbol.Symbol(), uses})
                             : Format(QStringLiteral("%s has the value of %s, the ID of another entry of the menu, used by %s."),
                                      {Symbol.Symbol(), clash.Other->Symbol(), uses});
    AskSameID(Property, held, QStringLiteral("this element"), Symbol.Symbol());
}

// Text typed as an ID that another element holds (Whose: that element as the question names it; OtherID:
// its ID as shown, a symbol's name or a number): asked as AskSameID asks.
void AskTypedHeldID(TRunTimeProperty* Property, const QString& Text, const QString& OtherID, const QString& Whose,
                    const QString& Element, const QString& Why = {})
{
    const QString held = SameText(Text, OtherID) ? Format(QStringLiteral("%s is the ID of %s."), {Text, Whose})
                                                 : Format(QStringLiteral("%s is the value of %s, the ID of %s."), {Text, OtherID, Whose});
    AskSameID(Property, held, Element, Text, Why);
}

// An ID typed for a toolbar button (Text: a symbol whose value is Value, or the number Value) that another
// button of the toolbar holds: asked first, naming that button by its row of the Items list, No the
// default; anything but Yes changes nothing.
void ConfirmTypedButtonCommand(TRunTimeProperty* Property, TCustomResourceIdentifier& Identifier, const QString& Text, int32_t Value)
{
    const TToolbarButtonClash clash = FindToolbarButtonClash(Identifier, Value);
    if (clash.Row < 0) return;
    AskTypedHeldID(Property, Text, clash.ID, Format(QStringLiteral("item %d of the toolbar"), {clash.Row}), QStringLiteral("this button"));
}

// An ID typed for a dialog control (a symbol whose value is Value, or the number Value) that another
// control of the dialog holds: asked first, naming that control, No the default; anything but Yes changes
// nothing.
void ConfirmTypedControlID(TRunTimeProperty* Property, TCustomResourceIdentifier& Identifier, const QString& Text, int32_t Value)
{
    const TDialogControlClash clash = FindDialogControlClash(Identifier, Value);
    if (!clash.Control) return;
    // -1 is the labels' ID: no code switches on it, but the program cannot hear this control by it.
    const QString why = uint16_t(Value) == 0xFFFF
                            ? QStringLiteral("-1 is the ID of labels and frames, which send nothing: the program cannot tell which control "
                                             "sent a command with ID -1, so it cannot tell this control's clicks from the others'.")
                            : QString();
    AskTypedHeldID(Property, Text, clash.ID, Format(QStringLiteral("the control \"%s\" of the dialog"), {clash.Control->DisplayName()}),
                   QStringLiteral("this control"), why);
}

// A number typed as a menu entry's ID that another entry of the menu holds: asked first, naming that entry,
// No the default; anything but Yes changes nothing.
void ConfirmTypedMenuCommand(TRunTimeProperty* Property, TCustomResourceIdentifier& Identifier, const QString& Text, int32_t Value)
{
    const TMenuEntryClash clash = FindMenuEntryClash(Identifier, Value);
    if (!clash.Entry) return;
    const QString caption = clash.Entry->Caption().replace(QLatin1Char('\t'), QLatin1Char(' '));
    AskTypedHeldID(Property, Text, clash.ID, Format(QStringLiteral("the entry \"%s\" of the menu"), {caption}), QStringLiteral("this element"));
}

// An existing symbol typed as an element's ID: asked first where another element of the resource holds it
// (a menu entry, a toolbar button, a dialog control).
void ConfirmTypedExistingSymbol(TRunTimeProperty* Property, TCustomResourceIdentifier& Identifier, const TResourceSymbol& Typed)
{
    ConfirmTypedSymbol(Property, Identifier, Typed);
    if (!Typed.IsNumeric()) return;
    ConfirmTypedButtonCommand(Property, Identifier, Typed.Symbol(), Typed.Value().toInt());
    ConfirmTypedControlID(Property, Identifier, Typed.Symbol(), Typed.Value().toInt());
}

// A new name where another symbol of the same kind holds the identifier's value: the name takes a fresh
// value, as a new element of its kind gets, so that the two stay apart. False where the kind has no
// counter of its own.
bool NewNameTakesFreshValue(TCustomResourceIdentifier& Identifier, const QString& Name, const TSymbolValueClash& Clash)
{
    auto* ordinal = qobject_cast<TCustomResourceOrdinalIdentifier*>(&Identifier);
    TCustomResourceItem* item = Identifier.ResourceItem();
    TCustomResourceModule* module = item ? item->Module() : nullptr;
    TResourceIdentifierCounter counter{};
    if (!ordinal || !module || !Clash.Other || Clash.Refused || !NewValueCounterOf(Identifier, counter)) return false;
    const int32_t was = ordinal->GetOrdinal();
    TUpdateGuard batch(&Identifier);
    module->GiveNewResourceID(counter, ordinal);
    try {
        if (ordinal->GetOrdinal() == was) throw Exception(Format(QStringLiteral("No value is free for %s."), {Name}));
        Identifier.SetIdentifier(Name);
    } catch (...) {
        ordinal->SetOrdinal(was);
        throw;
    }
    return true;
}

bool AskToTakeClash(const QString& Text)
{
    QWidget* owner = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    bool yes = false;
    if (IMainFormPrompts* prompts = MainFormPromptsOf(owner)) {
        yes = prompts->ConfirmDefault(owner, Text, IMainFormPrompts::paNo) == IMainFormPrompts::paYes;
    } else {
        const auto box = CreatePlainMessageBox(QMessageBox::Question, QString::fromLatin1(SValueInUseCaption), Text,
                                               QMessageBox::Yes | QMessageBox::No, QuestionOwner(owner));
        box->setDefaultButton(QMessageBox::No);
        yes = ExecAboveProgram(*box) == QMessageBox::Yes;
    }
    return yes;
}

} // namespace

void TResourceIdentifierProperty::SetValue(const QString& Value)
{
    // An ID field takes a symbol name or a number: nothing typed there names neither, and says so with the
    // field and the element it belongs to.
    const auto refuse = [this](const QString& Why) {
        const QString owner = PropertyOwnerText(Prop(0));
        throw Exception(QStringLiteral("%1%2: %3").arg(Prop(0)->Name(), owner.isEmpty() ? QString() : QStringLiteral(" of ") + owner, Why));
    };
    if (Value.trimmed().isEmpty() && qobject_cast<TCustomResourceOrdinalIdentifier*>(IdentifierAt(0)))
        refuse(QStringLiteral("an ID is needed. Type a symbol name or a number."));
    // The identifier refuses a value that clashes (a duplicate name) by raising; it keeps its value.
    for (int i = 0; i < PropCount(); ++i) {
        TCustomResourceIdentifier* identifier = IdentifierAt(i);
        if (!identifier) continue;
        // A number can have no name for its value: a new name there is a new symbol of the number it
        // has, as the Identifier row makes one.
        TCustomResourceItem* item = identifier->ResourceItem();
        TCustomResourceModule* module = item ? item->Module() : nullptr;
        if (item && identifier == item->ID()) item->CheckMayRestructure();
        if (qobject_cast<TCustomResourceOrdinalIdentifier*>(identifier) && IsSymbolName(Value) &&
            !FindSymbolIgnoringCase(item, Value)) {
            const TSymbolValueClash clash = FindNewNameValueClash(*identifier);
            if (!NewNameTakesFreshValue(*identifier, Value, clash)) {
                ConfirmNewNameValue(*identifier, Value, clash);
                identifier->SetIdentifier(Value);
            }
        }
        else if (module && identifier == item->ID() && !qobject_cast<TResourceOrdinalNameIdentifier*>(identifier) &&
                 IsResourceSymbolName(Value) && !FindSymbolIgnoringCase(item, Value)) {
            // A resource's name in the form of the project's symbols becomes one, as the tree's rename
            // makes it: C code then names the resource as the script does. The item reports its change
            // before the symbol is made, so that the step an editor records of it holds the symbol too.
            TUpdateGuard batch(identifier);
            TResourceSymbol* made = MakeResourceNameSymbol(*module, *item, Value);
            try {
                identifier->SetSymbol(made);
            } catch (...) {
                module->Symbols()->Delete(made);
                throw;
            }
        } else {
            TResourceSymbol* typed = IsSymbolName(Value) ? FindSymbolIgnoringCase(item, Value) : nullptr;
            int32_t number = 0;
            if (typed) {
                ConfirmTypedExistingSymbol(Prop(0), *identifier, *typed);
            } else if (TryStrToInt(Value.trimmed(), number)) {
                ConfirmTypedButtonCommand(Prop(0), *identifier, Value.trimmed(), number);
                ConfirmTypedMenuCommand(Prop(0), *identifier, Value.trimmed(), number);
                ConfirmTypedControlID(Prop(0), *identifier, Value.trimmed(), number);
            }
            try {
                identifier->SetID(Value);
            } catch (const EConvertError&) {
                if (!qobject_cast<TCustomResourceOrdinalIdentifier*>(identifier) || IsSymbolName(Value)) throw;
                refuse(QStringLiteral("\"%1\" is neither a symbol name nor a number.").arg(Value));
            }
        }
    }
    Modified();
}

void TResourceMenuProperty::GetValues(QStringList& Values)
{
    AddModuleItemIDs(ModuleOfItem(GetResourceItem()), 4, Values);
}
