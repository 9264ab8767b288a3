/*
 * Reads and writes the published properties of QObject instances as text for the object inspector,
 * and builds the rows the inspector shows. A process-wide provider (by default
 * TNativeRTTIProvider) turns each property descriptor's QMetaProperty and converter callbacks into
 * ordinals, floats, strings, sets, objects and methods. Property classes wrap one descriptor on
 * one instance and format or parse the row's text; property lists create them and nest further
 * lists for set elements and referenced objects. The usual path is SetInstance, then Refresh,
 * GetPropList, GetPropertyClass and Create; GetValue and SetValue then go through RTTIProvider to
 * ReadValue and WriteValue. The provider slot, the design class types and the object-token table
 * are shared by every list, and koDesignRTTI_Initialize runs lazily before the class types are
 * first used.
 */
#include "koDesignRTTI.h"

#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDelphiStuff.h"
#include "kinds/koResourceItemDesignInfo.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesItemItems.h"
#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "platform/Icon.h"
#include "platform/ShortCuts.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/ValueTexts.h"

#include <QFontDatabase>
#include <QHash>
#include <QWidget>
#include <algorithm>
#include <cfloat>
#include <cmath>

// ---------------------------------------------------------------------------------------------------
// The provider

namespace {
// A function-local static holds the one provider. It stays empty until RTTIProvider creates the
// native one or SetRTTIProvider installs another.
std::shared_ptr<IRunTimeRTTIProvider>& providerSlot()
{
    static std::shared_ptr<IRunTimeRTTIProvider> provider;
    return provider;
}

// The [[noreturn]] lets callers such as IdentOrNumber end a non-void path on this call without a
// return statement.
[[noreturn]] void InvalidValue() { throw EPropertyError(SInvalidPropertyValue); }

// Gives an invalid QVariant when there is no instance, no descriptor or no read access. The typed
// getters test isValid and fall back to 0, 0.0, empty or null.
QVariant ReadValue(QObject* Instance, PPropInfo PropInfo)
{
    if (!Instance || !PropInfo || !PropInfo->Readable) return {};
    return PropInfo->Property.read(Instance);
}

// A missing instance or descriptor is a silent no-op. A non-writable property raises with its
// name, and a write QMetaProperty rejects raises the invalid-value error, so callers can rely on
// an exception for every refused value.
void WriteValue(QObject* Instance, PPropInfo PropInfo, const QVariant& Value)
{
    if (!Instance || !PropInfo) return;
    if (!PropInfo->Writable) throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(PropInfo->Name));
    if (!PropInfo->Property.write(Instance, Value)) InvalidValue();
}

// Bits of a set as identifiers of its element type, in ascending order.
QString SetToText(PTypeInfo Comp, int64_t Value, bool Brackets)
{
    // Only bits 0 to 31 are looked at. A set bit whose position has no name, or lies past the
    // Names list, is left out of the text. Example: Value 5 with names {A, B, C} gives "[A,C]"
    // with brackets and "A,C" without.
    QStringList words;
    for (int bit = 0; bit < 32; ++bit)
        if (Value & (int64_t(1) << bit)) {
            if (Comp && bit < Comp->Data.Names.size() && !Comp->Data.Names[bit].isEmpty()) words.append(Comp->Data.Names[bit]);
        }
    const QString text = words.join(QLatin1Char(','));
    return Brackets ? QLatin1Char('[') + text + QLatin1Char(']') : text;
}
} // namespace

// Creates the native provider the first time it is needed, running koDesignRTTI_Initialize before
// that so the design class types exist. An installed provider is returned as it is, and after
// SetRTTIProvider(nullptr) the next call builds a fresh native one.
IRunTimeRTTIProvider* RTTIProvider()
{
    auto& slot = providerSlot();
    if (!slot) {
        koDesignRTTI_Initialize();
        slot = std::make_shared<TNativeRTTIProvider>();
    }
    return slot.get();
}

// Returns the provider it replaces so that a caller, such as a test, can put it back later. The
// returned shared_ptr keeps that provider alive meanwhile.
std::shared_ptr<IRunTimeRTTIProvider> SetRTTIProvider(std::shared_ptr<IRunTimeRTTIProvider> Provider)
{
    // Copied before the slot is overwritten; otherwise the previous provider could be released
    // here.
    auto previous = providerSlot();
    providerSlot() = std::move(Provider);
    return previous;
}

// The type data lives inside the type info itself, so the result is null only for a null type.
const TTypeData* TNativeRTTIProvider::GetTypeData(PTypeInfo TypeInfo) { return TypeInfo ? &TypeInfo->Data : nullptr; }

// The output list is cleared first. Only class types with a Qt meta object yield properties, and
// of those only the readable ones whose kind is in TypeKinds, in PropInfosOf order.
int TNativeRTTIProvider::GetPropList(PTypeInfo TypeInfo, TTypeKinds TypeKinds, std::vector<PPropInfo>& PropList)
{
    PropList.clear();
    if (!TypeInfo || !TypeInfo->Data.ClassMeta) return 0;
    for (PPropInfo p : PropInfosOf(TypeInfo->Data.ClassMeta))
        if (p->PropType && TypeKinds.Contains(p->PropType->Kind) && p->Readable) PropList.push_back(p);
    return int(PropList.size());
}

// Gives 0 when the value cannot be read or the type has no ToOrd converter, so an unreadable
// ordinal looks like zero.
int64_t TNativeRTTIProvider::GetOrdProp(QObject* Instance, PPropInfo PropInfo)
{
    const QVariant v = ReadValue(Instance, PropInfo);
    return v.isValid() && PropInfo->PropType->ToOrd ? PropInfo->PropType->ToOrd(v) : 0;
}

// Raises before anything is written when there is no descriptor or no FromOrd converter. Unlike
// SetStrProp, a null descriptor is an error here.
void TNativeRTTIProvider::SetOrdProp(QObject* Instance, PPropInfo PropInfo, int64_t Value)
{
    if (!PropInfo || !PropInfo->PropType->FromOrd) InvalidValue();
    WriteValue(Instance, PropInfo, PropInfo->PropType->FromOrd(Value));
}

// The type's ToStr converter wins; without one Qt's own QVariant::toString is used. Unreadable
// values give an empty string.
void TNativeRTTIProvider::GetStrProp(QObject* Instance, PPropInfo PropInfo, QString& Value)
{
    const QVariant v = ReadValue(Instance, PropInfo);
    Value = !v.isValid() ? QString() : PropInfo->PropType->ToStr ? PropInfo->PropType->ToStr(v) : v.toString();
}

// The text goes through the type's FromStr converter when there is one, else as a plain QString
// variant that Qt converts on write.
void TNativeRTTIProvider::SetStrProp(QObject* Instance, PPropInfo PropInfo, const QString& Value)
{
    if (!PropInfo) return;
    WriteValue(Instance, PropInfo, PropInfo->PropType->FromStr ? PropInfo->PropType->FromStr(Value) : QVariant(Value));
}

// The index counts from the type's MinValue. Example: MinValue -1 and Value 1 give index 2. An
// out-of-range or unnamed value comes back as its decimal number, so the name is never empty for a
// non-null type.
void TNativeRTTIProvider::GetEnumName(PTypeInfo TypeInfo, int Value, QString& Name)
{
    Name.clear();
    if (!TypeInfo) return;
    const int64_t index = int64_t(Value) - TypeInfo->Data.MinValue;
    if (index >= 0 && index < TypeInfo->Data.Names.size()) Name = TypeInfo->Data.Names[int(index)];
    if (Name.isEmpty()) Name = QString::number(Value);
}

// Matching ignores case and skips unnamed slots; the first match wins and gives MinValue plus its
// position. A missing type, an empty name or no match gives -1.
int TNativeRTTIProvider::GetEnumValue(PTypeInfo TypeInfo, const QString& Name)
{
    if (!TypeInfo || Name.isEmpty()) return -1;
    const QStringList& names = TypeInfo->Data.Names;
    for (int i = 0; i < names.size(); ++i)
        if (!names[i].isEmpty() && SameText(names[i], Name)) return int(TypeInfo->Data.MinValue + i);
    return -1;
}

// The ordinal is narrowed to int before its name is looked up.
void TNativeRTTIProvider::GetEnumProp(QObject* Instance, PPropInfo PropInfo, QString& Name)
{
    if (!PropInfo) return Name.clear();
    GetEnumName(PropInfo->PropType, int(GetOrdProp(Instance, PropInfo)), Name);
}

// Leading and trailing spaces are ignored. An unknown name raises a convert error that names the
// property and the word, and nothing is written.
void TNativeRTTIProvider::SetEnumProp(QObject* Instance, PPropInfo PropInfo, const QString& Name)
{
    if (!PropInfo) return;
    const int value = GetEnumValue(PropInfo->PropType, Name.trimmed());
    if (value < 0) throw EPropertyConvertError(SInvalidPropertyElement.arg(PropInfo->Name, Name.trimmed()));
    SetOrdProp(Instance, PropInfo, value);
}

// The element names come from the set type's component type.
void TNativeRTTIProvider::GetSetProp(QObject* Instance, PPropInfo PropInfo, QString& Value, bool Brackets)
{
    if (!PropInfo) return Value.clear();
    Value = SetToText(PropInfo->PropType->Data.CompType, GetOrdProp(Instance, PropInfo), Brackets);
}

// Takes optional spaces and one '[', then words separated by spaces, commas or ']'. Example: " [A,
// C]" with A=0 and C=2 gives bits 5. "[]" or empty text clears every named bit.
void TNativeRTTIProvider::SetSetProp(QObject* Instance, PPropInfo PropInfo, const QString& Value)
{
    if (!PropInfo) return;
    PTypeInfo comp = PropInfo->PropType->Data.CompType;
    int64_t bits = 0;
    int i = 0;
    const int n = int(Value.size());
    while (i < n && Value[i].isSpace()) ++i;
    if (i < n && Value[i] == QLatin1Char('[')) ++i;
    while (i < n) {
        while (i < n && (Value[i].isSpace() || Value[i] == QLatin1Char(',') || Value[i] == QLatin1Char(']'))) ++i;
        const int start = i;
        while (i < n && !(Value[i].isSpace() || Value[i] == QLatin1Char(',') || Value[i] == QLatin1Char(']'))) ++i;
        // No word left, which happens once only separators remain at the end of the text.
        if (i == start) break;
        const QString word = Value.mid(start, i - start);
        const int element = GetEnumValue(comp, word);
        // Raised while parsing, before the single write at the end, so a bad word leaves the
        // property unchanged.
        if (element < 0 || element > 31) throw EPropertyConvertError(SInvalidPropertyElement.arg(PropInfo->Name, word));
        bits |= int64_t(1) << element;
    }
    // Bits the element type has no identifier for cannot be typed: they keep their state.
    int64_t named = 0;
    // Builds the mask of bit positions 0 to 31 that carry a name; only those can be typed.
    for (int bit = 0; comp && bit < 32 && bit < comp->Data.Names.size(); ++bit)
        if (!comp->Data.Names[bit].isEmpty()) named |= int64_t(1) << bit;
    // Example: the current value is 0x10 and bit 4 has no name; typing "[A]" with A=0 writes 0x11.
    bits |= GetOrdProp(Instance, PropInfo) & ~named & 0xFFFFFFFFll;
    SetOrdProp(Instance, PropInfo, bits);
}

// Gives 0.0 when the value is unreadable or the type has no ToFloat converter.
double TNativeRTTIProvider::GetFloatProp(QObject* Instance, PPropInfo PropInfo)
{
    const QVariant v = ReadValue(Instance, PropInfo);
    return v.isValid() && PropInfo->PropType->ToFloat ? PropInfo->PropType->ToFloat(v) : 0.0;
}

// Like SetOrdProp, a missing descriptor or FromFloat converter raises before the write.
void TNativeRTTIProvider::SetFloatProp(QObject* Instance, PPropInfo PropInfo, double Value)
{
    if (!PropInfo || !PropInfo->PropType->FromFloat) InvalidValue();
    WriteValue(Instance, PropInfo, PropInfo->PropType->FromFloat(Value));
}

// Hands the stored QVariant over unchanged; it is invalid when the property cannot be read.
void TNativeRTTIProvider::GetVariantProp(QObject* Instance, PPropInfo PropInfo, QVariant& Value)
{
    Value = ReadValue(Instance, PropInfo);
}

// Qt converts the variant to the property's type on write; a failed conversion raises through
// WriteValue.
void TNativeRTTIProvider::SetVariantProp(QObject* Instance, PPropInfo PropInfo, const QVariant& Value)
{
    WriteValue(Instance, PropInfo, Value);
}

// The reference is typed with the property's declared type, not the object's runtime class. The
// third argument is not used.
TObjectRef TNativeRTTIProvider::GetObjectProp(QObject* Instance, PPropInfo PropInfo, PTypeInfo)
{
    const QVariant v = ReadValue(Instance, PropInfo);
    if (!v.isValid() || !PropInfo->PropType->ToObject) return {};
    return {PropInfo->PropType->ToObject(v), PropInfo->PropType};
}

// Checks the new object against the declared class before writing. QObject-based classes are
// checked with QMetaObject::inherits; other registered classes must up-cast through
// PublishedDetail::UpCastObject. A null reference writes a null pointer.
void TNativeRTTIProvider::SetObjectProp(QObject* Instance, PPropInfo PropInfo, const TObjectRef& Value)
{
    if (!PropInfo || PropInfo->PropType->Kind != tkClass) InvalidValue();
    PTypeInfo declared = PropInfo->PropType;
    void* pointer = nullptr;
    if (Value.Pointer) {
        if (declared->Data.ClassMeta) {
            QObject* object = Value.AsQObject();
            if (!object || !object->metaObject()->inherits(declared->Data.ClassMeta)) InvalidValue();
            pointer = object;
        } else {
            pointer = PublishedDetail::UpCastObject(Value, declared);
            if (!pointer) InvalidValue();
        }
    }
    // Builds a variant of the property's exact meta type from the address of the pointer, so Qt
    // receives a pointer typed as the property expects.
    WriteValue(Instance, PropInfo, QVariant(PropInfo->Property.metaType(), &pointer));
}

// A value that does not convert to TMethod reads as an empty TMethod.
void TNativeRTTIProvider::GetMethodProp(QObject* Instance, PPropInfo PropInfo, TMethod& Value)
{
    const QVariant v = ReadValue(Instance, PropInfo);
    Value = v.canConvert<TMethod>() ? v.value<TMethod>() : TMethod();
}

void TNativeRTTIProvider::SetMethodProp(QObject* Instance, PPropInfo PropInfo, const TMethod& Value)
{
    WriteValue(Instance, PropInfo, QVariant::fromValue(Value));
}

// 64-bit values share the ordinal path: the descriptor's ToOrd and FromOrd already carry 64 bits.
int64_t TNativeRTTIProvider::GetInt64Prop(QObject* Instance, PPropInfo PropInfo) { return GetOrdProp(Instance, PropInfo); }
void TNativeRTTIProvider::SetInt64Prop(QObject* Instance, PPropInfo PropInfo, int64_t Value) { SetOrdProp(Instance, PropInfo, Value); }

// Holds in either direction: the declared type is AClass or one of its descendants, or AClass
// descends from the declared type. Example: a property declared TGraphic and AClass TBitmap fail
// the first loop but pass the second, because TGraphic is among TBitmap's parents.
bool TNativeRTTIProvider::InheritsFromClass(PPropInfo PropInfo, PTypeInfo AClass)
{
    if (!PropInfo || !AClass || !PropInfo->PropType || PropInfo->PropType->Kind != tkClass) return false;
    PTypeInfo declared = PropInfo->PropType;
    for (PTypeInfo t = declared; t; t = t->Data.ParentInfo)
        if (t == AClass) return true;
    for (PTypeInfo t = AClass; t; t = t->Data.ParentInfo)
        if (t == declared) return true;
    return false;
}

// The static struct exists before the initialize call runs, so the call can fill it. A recursive
// call made through here returns at once because of the initialize flag.
TDesignClassTypes& DesignClassTypes()
{
    static TDesignClassTypes types;
    koDesignRTTI_Initialize();
    return types;
}

// ---------------------------------------------------------------------------------------------------
// Object tokens: the text form of an object reference is a number the inspector handed out for that
// object, never an address; a number nobody handed out, or that of an object gone since, is refused.

namespace {
// Guard becomes null when a QObject is destroyed; IsQObject tells such a dead object apart from a
// value that was never watched.
struct TObjectToken {
    void* Pointer = nullptr;
    PTypeInfo Type = nullptr;
    QPointer<QObject> Guard;
    bool IsQObject = false;
};

// Ids start at 1 because "0" is the text of a null reference. Entries are never removed, so the
// table only grows.
struct TObjectTokens {
    QHash<qulonglong, TObjectToken> ByToken;
    QHash<void*, qulonglong> ByPointer;
    qulonglong Next = 1;

    // The same pointer gets the same number back while its object lives. If a watched QObject died
    // and a new object now has its address, a new number is issued and ByPointer is redirected;
    // the old number stays with its dead guard and Resolve refuses it.
    QString TokenOf(const TObjectRef& object)
    {
        if (!object.Pointer) return QStringLiteral("0");
        if (auto it = ByPointer.constFind(object.Pointer); it != ByPointer.constEnd()) {
            TObjectToken& token = ByToken[it.value()];
            if (!token.IsQObject || token.Guard) return QString::number(it.value());
        }
        TObjectToken token;
        token.Pointer = object.Pointer;
        token.Type = object.Type;
        if (QObject* q = object.AsQObject()) {
            token.Guard = q;
            token.IsQObject = true;
        }
        const qulonglong id = Next++;
        ByToken.insert(id, token);
        ByPointer.insert(object.Pointer, id);
        return QString::number(id);
    }

    // Objects that are no QObject cannot be watched: their tokens only name the current value.
    bool Resolve(const QString& text, const TObjectRef& current, TObjectRef& result)
    {
        bool ok = false;
        const qulonglong id = text.trimmed().toULongLong(&ok);
        if (!ok) return false;
        if (id == 0) {
            result = {};
            return true;
        }
        auto it = ByToken.constFind(id);
        if (it == ByToken.constEnd()) return false;
        if (it->IsQObject) {
            if (!it->Guard) return false;
        } else if (it->Pointer != current.Pointer) {
            return false;
        }
        result = {it->Pointer, it->Type};
        return true;
    }
};

// One table serves every property and list, so a number handed out for one row resolves in any
// other.
TObjectTokens& objectTokens()
{
    static TObjectTokens tokens;
    return tokens;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Routines

QString StripTypePrefix(const QString& Name)
{
    // Drops one leading uppercase 'T' whatever follows: "TBitmap" gives "Bitmap".
    return Name.startsWith(QLatin1Char('T')) ? Name.mid(1) : Name;
}

// A null type never matches, even a null Expected.
bool IsTypeInfo(PTypeInfo TypeInfo, PTypeInfo Expected) { return TypeInfo && TypeInfo == Expected; }

// Gives -1 for a null property, the same value GetEnumValue uses for an unknown name.
int GetEnumPropertyValue(const TRunTimeProperty* Prop, const QString& Name)
{
    return Prop ? RTTIProvider()->GetEnumValue(Prop->PropType(), Name) : -1;
}

// ---------------------------------------------------------------------------------------------------
// TRunTimeProperty

TRunTimePropertyClass TRunTimeProperty::ClassInfo()
{
    // One static class-info object per class; every call returns its address.
    static const TRunTimePropertyClassOf<TRunTimeProperty> info;
    return &info;
}

// The owner list and the descriptor are only referenced here; a set element is created with a null
// descriptor.
TRunTimeProperty::TRunTimeProperty(TRunTimePropertyList* AOwner, PPropInfo APropInfo) : FOwner(AOwner), FPropInfo(APropInfo) {}

TRunTimeProperty::~TRunTimeProperty() = default;

// A null descriptor gives a null type. Set elements override this method.
PTypeInfo TRunTimeProperty::GetPropType() const { return FPropInfo ? FPropInfo->PropType : nullptr; }

// An instance implementing IPropertyMap may rename the property. The result is capped at 255
// characters.
QString TRunTimeProperty::GetName() const
{
    if (!FPropInfo) return {};
    QString name = FPropInfo->Name;
    if (auto* map = dynamic_cast<IPropertyMap*>(Instance())) name = map->MapPropertyName(name);
    return name.left(255);
}

// The base shows the same text it stores; the class, component, collection and graphic properties
// show something else.
QString TRunTimeProperty::GetVisualValue() { return GetValue(); }
// The base implementation knows no value: it shows SUnknown, ignores text and offers no list.
QString TRunTimeProperty::GetValue() { return SUnknown; }
void TRunTimeProperty::SetValue(const QString&) {}
void TRunTimeProperty::GetValues(QStringList& Values) { Values.clear(); }

// The property whose sub-list holds this one; null for rows of a root list.
TRunTimeProperty* TRunTimeProperty::Parent() const { return FOwner ? FOwner->Owner() : nullptr; }

// Counts the parents, so a root row has level 0 and a set element under a root set has level 1.
int TRunTimeProperty::Level() const
{
    int level = 0;
    for (TRunTimeProperty* p = Parent(); p; p = p->Parent()) ++level;
    return level;
}

// Without a descriptor these answer false, and the numeric ones below answer -1.
bool TRunTimeProperty::GetProc() const { return FPropInfo && FPropInfo->Readable; }
bool TRunTimeProperty::SetProc() const { return FPropInfo && FPropInfo->Writable; }
bool TRunTimeProperty::IsStored() const { return FPropInfo && FPropInfo->Stored; }
int TRunTimeProperty::Index() const { return FPropInfo ? FPropInfo->Index : -1; }
int64_t TRunTimeProperty::Default() const { return FPropInfo ? FPropInfo->Default : -1; }
int TRunTimeProperty::NameIndex() const { return FPropInfo ? FPropInfo->NameIndex : -1; }

// Joins the names from the root down with dots, for example "Font.Style" for the Style row under
// Font.
QString TRunTimeProperty::FullName() const
{
    QString name = GetName();
    for (TRunTimeProperty* p = Parent(); p; p = p->Parent()) name = p->GetName() + QLatin1Char('.') + name;
    return name;
}

QString TRunTimeProperty::TypeName() const
{
    PTypeInfo type = GetPropType();
    return type ? type->Name : QString();
}

// 255 stands for "no type"; it is outside every type kind this file switches on.
int TRunTimeProperty::TypeKind() const
{
    PTypeInfo type = GetPropType();
    return type ? int(type->Kind) : 255;
}

// A property that is neither readable nor writable does not count as read-only by this test.
bool TRunTimeProperty::ReadOnly() const { return GetProc() && !SetProc(); }

QObject* TRunTimeProperty::Instance() const { return FOwner ? FOwner->Instance() : nullptr; }

// True without a descriptor, an owner list or a live instance on that list. Most getters then
// return defaults and most setters do nothing.
bool TRunTimeProperty::Empty() const { return !FPropInfo || !FOwner || !FOwner->Instance(); }

// Uses the type info of the object's runtime class; a null object is never compatible.
bool TRunTimeProperty::IsCompatible(QObject* AObject) const
{
    return AObject && IsCompatible(ClassTypeInfo(AObject->metaObject()));
}

// Goes through the provider's InheritsFromClass, so a class and any of its ancestors or
// descendants are compatible.
bool TRunTimeProperty::IsCompatible(PTypeInfo AClass) const { return RTTIProvider()->InheritsFromClass(FPropInfo, AClass); }

// With the native provider the type data sits inside the type info, so equal data pointers mean
// the same type.
bool TRunTimeProperty::IsCompatible(const TRunTimeProperty* AProperty) const
{
    if (!AProperty || !FPropInfo || !AProperty->FPropInfo) return false;
    return RTTIProvider()->GetTypeData(FPropInfo->PropType) == RTTIProvider()->GetTypeData(AProperty->FPropInfo->PropType);
}

// Asks the owner list for the new list, so a derived list type produces nested lists of its own
// kind. Without an owner there is no list.
std::unique_ptr<TRunTimePropertyList> TRunTimeProperty::CreatePropertyList()
{
    return FOwner ? FOwner->NewList(this) : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Ordinals

int64_t TRunTimeOrdinalProperty::GetMinValue() const
{
    // The range comes from the type data; without it the range is 0 to 0, and SetAsInteger then
    // accepts only 0.
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->MinValue : 0;
}

int64_t TRunTimeOrdinalProperty::GetMaxValue() const
{
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->MaxValue : 0;
}

TOrdType TRunTimeOrdinalProperty::OrdType() const
{
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    // Without type data the storage counts as signed 32-bit.
    return data ? data->OrdType : otSLong;
}

// Any non-zero ordinal counts as true; an empty property is false.
bool TRunTimeOrdinalProperty::GetAsBoolean() { return !Empty() && AsInteger() != 0; }

void TRunTimeOrdinalProperty::SetAsBoolean(bool Value)
{
    // True is stored as 1 and false as 0, through the range test of SetAsInteger.
    if (!Empty()) SetAsInteger(Value ? 1 : 0);
}

// Reads through the provider; an empty property reads as 0.
int64_t TRunTimeOrdinalProperty::AsInteger() { return Empty() ? 0 : RTTIProvider()->GetOrdProp(Instance(), FPropInfo); }

void TRunTimeOrdinalProperty::SetAsInteger(int64_t Value)
{
    if (Empty()) return;
    // Narrow storage would keep only the low bits of a larger number (70000 as a Word is 4464).
    if (Value < GetMinValue() || Value > GetMaxValue())
        throw EConvertError(QStringLiteral("Value must be between %1 and %2").arg(GetMinValue()).arg(GetMaxValue()));
    // Only reached inside the type's range, so narrow storage cannot drop high bits.
    RTTIProvider()->SetOrdProp(Instance(), FPropInfo, Value);
}

// Decimal text; an empty property shows SUnknown.
QString TRunTimeIntegerProperty::GetValue() { return Empty() ? SUnknown : QString::number(AsInteger()); }

void TRunTimeIntegerProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // 64-bit, so that the upper half of an unsigned 32-bit type reads back as shown.
    SetAsInteger(StrToInt64(Value));
}

// Stored as an int32 cursor id and shown through CursorToString.
QString TRunTimeCursorProperty::GetValue() { return Empty() ? SUnknown : CursorToString(int32_t(AsInteger())); }

void TRunTimeCursorProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // StringToCursor parses the text, and the result still passes SetAsInteger's range test.
    SetAsInteger(StringToCursor(Value));
}

void TRunTimeCursorProperty::GetValues(QStringList& Values) { Values = CursorValues(); }

// The stored ordinal is reinterpreted as an unsigned 32-bit TColor before it is named.
QString TRunTimeColorProperty::GetValue() { return Empty() ? SUnknown : ColorToString(TColor(uint32_t(AsInteger()))); }

void TRunTimeColorProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // Stores the colour's 32-bit pattern as a signed int, the same reinterpretation GetValue
    // undoes.
    SetAsInteger(int32_t(StringToColor(Value).Value));
}

void TRunTimeColorProperty::GetValues(QStringList& Values) { Values = ColorValues(); }

namespace {
// An identifier of the table, else a number of the type's range; else refused.
int64_t IdentOrNumber(TRunTimeOrdinalProperty* Prop, const QString& Text, bool (*Ident)(const QString&, int32_t&))
{
    // A table identifier wins over a number. A number outside MinValue to MaxValue, or text that
    // is neither, raises the invalid-value error.
    int32_t value = 0;
    if (Ident(Text, value)) return value;
    int64_t number = 0;
    if (TryStrToInt64(Text, number) && number >= Prop->MinValue() && number <= Prop->MaxValue()) return number;
    InvalidValue();
}

// The identifier of the value, else its number (so that what is shown can be typed back).
QString IdentText(TRunTimeOrdinalProperty* Prop, bool (*Ident)(int32_t, QString&))
{
    // An empty property shows SUnknown, as the other ordinal rows do.
    if (Prop->Empty()) return SUnknown;
    QString ident;
    const int64_t value = Prop->AsInteger();
    return Ident(int32_t(value), ident) ? ident : QString::number(value);
}

void SetIdentText(TRunTimeOrdinalProperty* Prop, const QString& Text, bool (*Ident)(const QString&, int32_t&))
{
    // Does nothing on an empty property; otherwise the parsed value passes SetAsInteger's range
    // test.
    if (!Prop->Empty()) Prop->SetAsInteger(IdentOrNumber(Prop, Text, Ident));
}
} // namespace

// The charset and modal-result rows share the identifier-or-number helpers and only differ in
// their tables.
QString TRunTimeFontCharSetProperty::GetValue() { return IdentText(this, CharsetToIdent); }
void TRunTimeFontCharSetProperty::SetValue(const QString& Value) { SetIdentText(this, Value, IdentToCharset); }

void TRunTimeFontCharSetProperty::GetValues(QStringList& Values) { Values = CharsetValues(); }

QString TRunTimeModalResultProperty::GetValue() { return IdentText(this, ModalResultToIdent); }
void TRunTimeModalResultProperty::SetValue(const QString& Value) { SetIdentText(this, Value, IdentToModalResult); }

void TRunTimeModalResultProperty::GetValues(QStringList& Values) { Values = ModalResultValues(); }

// Only the low 16 bits count. Zero shows the none text, and a code ShortCutToText cannot name
// shows its decimal number.
QString TRunTimeShortCutProperty::GetValue()
{
    if (Empty()) return SShortCutNone;
    const uint16_t value = uint16_t(AsInteger() & 0xFFFF);
    if (value == 0) return SShortCutNone;
    const QString text = ShortCutToText(TShortCut(value));
    return text.isEmpty() ? QString::number(value) : text;
}

// Blank text or the none word (compared ignoring case) stores 0. Text TextToShortCut turns into 0
// raises instead of silently clearing the shortcut.
void TRunTimeShortCutProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    const QString text = Value.trimmed();
    if (text.isEmpty() || SameText(text, SNone)) return SetAsInteger(0);
    const TShortCut shortCut = TextToShortCut(text);
    if (shortCut.Value == 0) InvalidValue();
    SetAsInteger(shortCut.Value);
}

// Gives 109 entries in this order: the none text, Ctrl+A to Z (26), Ctrl+Alt+A to Z (26), F1 to
// F12 plain, with Ctrl, with Shift and with Shift+Ctrl (48), then 8 Insert, Delete and Backspace
// combinations.
void TRunTimeShortCutProperty::GetValues(QStringList& Values)
{
    Values.clear();
    Values.append(SNone);
    auto add = [&Values](uint16_t code) { Values.append(ShortCutToText(TShortCut(code))); };
    for (uint16_t key = 'A'; key <= 'Z'; ++key) add(scCtrl | key);
    for (uint16_t key = 'A'; key <= 'Z'; ++key) add(scCtrl | scAlt | key);
    constexpr uint16_t F1 = 0x70;
    for (uint16_t modifiers : {uint16_t(0), scCtrl, scShift, uint16_t(scShift | scCtrl)})
        for (uint16_t key = F1; key < F1 + 12; ++key) add(modifiers | key);
    constexpr uint16_t Insert = 0x2D, Delete = 0x2E, Back = 0x08;
    for (uint16_t code : {Insert, uint16_t(scShift | Insert), uint16_t(scCtrl | Insert), Delete, uint16_t(scShift | Delete),
                          uint16_t(scCtrl | Delete), uint16_t(scAlt | Back), uint16_t(scShift | scAlt | Back)})
        add(code);
}

// An empty property gives a one-character string holding code 0, not an empty string.
QString TRunTimeCharProperty::GetValue() { return QString(AsChar()); }

// More than one character raises even on an empty property. Empty text stores 0, and one character
// stores its UTF-16 code.
void TRunTimeCharProperty::SetValue(const QString& Value)
{
    if (Value.size() > 1) InvalidValue();
    if (Empty()) return;
    SetAsInteger(Value.isEmpty() ? 0 : Value[0].unicode());
}

// The low 16 bits of the ordinal become one UTF-16 code unit.
QChar TRunTimeCharProperty::AsChar() { return Empty() ? QChar(0) : QChar(char16_t(AsInteger())); }

namespace {

// The words a class gives the values of an enumeration property (Q_CLASSINFO "words:<Name>", one per
// value from the first, separated by "|"): a person reads "Virtual key" where the type says atVirtual.
// The value stored is the same either way.
QStringList EnumWords(const QObject* Instance, PPropInfo PropInfo)
{
    // Looks in the instance's own class first, so a subclass can declare its own words; without an
    // instance it uses the class that declares the property.
    if (!PropInfo) return {};
    const QMetaObject* meta = Instance ? Instance->metaObject() : PropInfo->Property.enclosingMetaObject();
    const QByteArray key = "words:" + PropInfo->Name.toLatin1();
    const int index = meta ? meta->indexOfClassInfo(key.constData()) : -1;
    return index < 0 ? QStringList() : QString::fromUtf8(meta->classInfo(index).value()).split(QLatin1Char('|'));
}

} // namespace

// Maps name, then ordinal, then position among the words. Example: MinValue 0, the value named at
// ordinal 2 and words "A|B|C" show "C". With fewer words than values the later values show the
// type's name.
QString TRunTimeEnumProperty::GetValue()
{
    if (Empty()) return SUnknown;
    QString name;
    RTTIProvider()->GetEnumProp(Instance(), FPropInfo, name);
    const QStringList words = EnumWords(Instance(), FPropInfo);
    // A value without a name comes back as a number, GetEnumValue gives -1 for it, and the
    // position falls below 0, so the number is shown.
    const int64_t at = RTTIProvider()->GetEnumValue(GetPropType(), name) - MinValue();
    return at >= 0 && at < words.size() ? words[int(at)] : name;
}

// Example: words "Virtual key|Character", MinValue 0, typed " character ": it matches at position
// 1, ordinal 1 is turned into its type name and that name is written.
void TRunTimeEnumProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // A word stands for its value; the type's own identifiers are taken too.
    const QStringList words = EnumWords(Instance(), FPropInfo);
    const auto word = std::find_if(words.cbegin(), words.cend(),
                                   [&](const QString& W) { return W.compare(Value.trimmed(), Qt::CaseInsensitive) == 0; });
    const int64_t at = word - words.cbegin();
    // A word listed beyond the type's last value is not taken as a word; the text then goes on to
    // SetEnumProp as it was typed.
    if (word != words.cend() && MinValue() + at <= MaxValue()) {
        QString name;
        RTTIProvider()->GetEnumName(GetPropType(), int(MinValue() + at), name);
        RTTIProvider()->SetEnumProp(Instance(), FPropInfo, name);
        return;
    }
    // Not a word: the text must be one of the type's own identifiers, otherwise SetEnumProp
    // raises.
    RTTIProvider()->SetEnumProp(Instance(), FPropInfo, Value);
}

void TRunTimeEnumProperty::GetValues(QStringList& Values)
{
    Values.clear();
    const QStringList words = EnumWords(Instance(), FPropInfo);
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    // Entries follow the ordinals from MinValue to MaxValue, each shown as its word when there is
    // one, else as its name.
    for (int64_t v = MinValue(); v <= MaxValue(); ++v) {
        const int64_t at = v - MinValue();
        // A type whose values are bits under a mask has gaps: numbers without a name are no choice.
        if (data && at < data->Names.size() && data->Names[int(at)].isEmpty()) continue;
        QString name;
        RTTIProvider()->GetEnumName(GetPropType(), int(v), name);
        Values.append(at < words.size() ? words[int(at)] : name);
    }
}

// The type data's base type; null without type data.
PTypeInfo TRunTimeEnumProperty::BaseType() const
{
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->BaseType : nullptr;
}

// Always the two fixed texts, false first, whatever the type's names.
void TRunTimeBooleanProperty::GetValues(QStringList& Values) { Values = QStringList{SFalse, STrue}; }

// ---------------------------------------------------------------------------------------------------
// Sets

PTypeInfo TRunTimeSetProperty::CompType() const
{
    // The element type of the set, which provides the element names and the range of element rows.
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->CompType : nullptr;
}

namespace {

// The bits a set property's class declares as the kind of its instance (Q_CLASSINFO "kindbits:<Name>",
// a number): they have no element row.
uint32_t SetKindBits(const QObject* Instance, PPropInfo PropInfo)
{
    if (!PropInfo) return 0;
    const QMetaObject* meta = Instance ? Instance->metaObject() : PropInfo->Property.enclosingMetaObject();
    const QByteArray key = "kindbits:" + PropInfo->Name.toLatin1();
    const int index = meta ? meta->indexOfClassInfo(key.constData()) : -1;
    if (index < 0) return 0;
    bool ok = false;
    const uint32_t bits = QString::fromLatin1(meta->classInfo(index).value()).toUInt(&ok, 0);
    return ok ? bits : 0;
}

} // namespace

// Example: element range 0 to 5, names at 0, 1, 2 and 4, and kind bits 0x4 give rows for elements
// 0, 1 and 4. Elements below 0 or above 31 never get a row.
void TRunTimeSetProperty::AfterConstruction()
{
    FProperties = CreatePropertyList();
    PTypeInfo comp = CompType();
    if (!FProperties || !comp) return;
    const uint32_t kind = SetKindBits(Instance(), FPropInfo);
    const int64_t last = std::min<int64_t>(comp->Data.MaxValue, 31);
    for (int64_t ordinal = std::max<int64_t>(comp->Data.MinValue, 0); ordinal <= last; ++ordinal) {
        // Bits without an identifier have no row.
        if (ordinal >= comp->Data.Names.size() || comp->Data.Names[int(ordinal)].isEmpty()) continue;
        // Bits that say what the object is are its kind, shown by a row of their own: toggled one by
        // one they would turn a push button into a check box.
        if (kind & (uint32_t(1) << ordinal)) continue;
        // Created without a descriptor: the row reaches its value through the parent set and takes
        // its name from the element index.
        auto element = std::make_unique<TRunTimeSetElementProperty>(FProperties.get(), nullptr);
        element->SetElementIndex(int(ordinal));
        FProperties->AddProperty(std::move(element));
    }
}

QString TRunTimeSetProperty::GetValue()
{
    if (Empty()) return SUnknown;
    QString text;
    // Shown with brackets, for example "[A,C]"; SetSetProp accepts that form back.
    RTTIProvider()->GetSetProp(Instance(), FPropInfo, text, true);
    return text;
}

void TRunTimeSetProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // The whole set is parsed and written by SetSetProp; an unknown word raises and leaves the
    // value unchanged.
    RTTIProvider()->SetSetProp(Instance(), FPropInfo, Value);
}

// Reports the bool type, so the row is handled like a boolean one.
PTypeInfo TRunTimeSetElementProperty::GetPropType() const { return TypeInfo<bool>(); }

// Named after the element's identifier in the set's element type; without a parent set the name is
// empty.
QString TRunTimeSetElementProperty::GetName() const
{
    TRunTimeSetProperty* set = SetProperty();
    PTypeInfo comp = set ? set->CompType() : nullptr;
    if (!comp) return {};
    QString name;
    RTTIProvider()->GetEnumName(comp, FElementIndex, name);
    return name;
}

// The parent cast to a set property; null when the row is not under a set.
TRunTimeSetProperty* TRunTimeSetElementProperty::SetProperty() const { return dynamic_cast<TRunTimeSetProperty*>(Parent()); }

bool TRunTimeSetElementProperty::GetAsBoolean()
{
    TRunTimeSetProperty* set = SetProperty();
    // Tests the element's bit in the parent set's current value; without a parent set the answer
    // is false.
    return set && (set->AsInteger() & (int64_t(1) << FElementIndex)) != 0;
}

// Reads the whole set, flips the one bit and writes only when the value changes. The write goes
// straight to the provider, not through the set's SetAsInteger.
void TRunTimeSetElementProperty::SetAsBoolean(bool Value)
{
    TRunTimeSetProperty* set = SetProperty();
    if (!set || set->Empty()) return;
    const int64_t bit = int64_t(1) << FElementIndex;
    const int64_t old = set->AsInteger();
    const int64_t value = Value ? (old | bit) : (old & ~bit);
    if (value != old) RTTIProvider()->SetOrdProp(set->Instance(), set->PropInfo(), value);
}

QString TRunTimeSetElementProperty::GetValue() { return GetAsBoolean() ? STrue : SFalse; }

void TRunTimeSetElementProperty::SetValue(const QString& Value)
{
    // The text is trimmed and parsed as an identifier of bool, ignoring case; anything else raises
    // before the set is touched.
    const int value = RTTIProvider()->GetEnumValue(TypeInfo<bool>(), Value.trimmed());
    if (value < 0) InvalidValue();
    SetAsBoolean(value != 0);
}

// ---------------------------------------------------------------------------------------------------
// Strings

QString TRunTimeStringProperty::GetValue() { return Empty() ? SUnknown : AsString(); }

void TRunTimeStringProperty::SetValue(const QString& Value)
{
    // An empty property ignores the text; otherwise the provider converts and writes it.
    if (Empty()) return;
    RTTIProvider()->SetStrProp(Instance(), FPropInfo, Value);
}

// Without type data the limit is 255.
int TRunTimeStringProperty::MaxLength() const
{
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->MaxLength : 255;
}

QString TRunTimeStringProperty::AsString()
{
    QString value;
    // An empty property gives an empty string here, while GetValue shows SUnknown.
    if (!Empty()) RTTIProvider()->GetStrProp(Instance(), FPropInfo, value);
    return value;
}

// All families QFontDatabase knows, in its order.
void TRunTimeFontNameProperty::GetValues(QStringList& Values) { Values = QFontDatabase::families(); }

// Bit 0x01 means variable pitch, 0x04 scalable and 0x8000000 a symbol writing system. Example: a
// scalable fixed-pitch family without symbols gives 0x04.
int TRunTimeFontNameProperty::FontTypeData(const QString& Family)
{
    int data = 0;
    if (!QFontDatabase::isFixedPitch(Family)) data |= 0x01; // set for variable pitch
    if (QFontDatabase::isScalable(Family)) data |= 0x04;
    if (QFontDatabase::writingSystems(Family).contains(QFontDatabase::Symbol)) data |= 0x8000000;
    return data;
}

// ---------------------------------------------------------------------------------------------------
// Floats, dates and times

TFloatType TRunTimeFloatProperty::FloatType() const
{
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    // Without type data the value counts as a double, so only infinities and NaN are refused.
    return data ? data->FloatType : ftDouble;
}

double TRunTimeFloatProperty::AsFloat() { return Empty() ? 0.0 : RTTIProvider()->GetFloatProp(Instance(), FPropInfo); }

void TRunTimeFloatProperty::SetAsFloat(double Value)
{
    if (Empty()) return;
    // A Single holds no more than FLT_MAX; a larger number would become infinity.
    if (!std::isfinite(Value) || (FloatType() == ftSingle && std::fabs(Value) > FLT_MAX))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(FloatToStr(Value)));
    // Reached only for finite values that fit the storage.
    RTTIProvider()->SetFloatProp(Instance(), FPropInfo, Value);
}

QString TRunTimeFloatProperty::GetValue() { return Empty() ? SUnknown : FloatToStr(AsFloat()); }

void TRunTimeFloatProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // StrToFloat parses the text before SetAsFloat's range test.
    SetAsFloat(StrToFloat(Value));
}

namespace {
// Dates and times show the value 0 as an empty text, and take an empty text as 0.
QString DateText(TRunTimeFloatProperty* Prop, QString (*ToText)(double, const TFormatSettings&))
{
    const double value = Prop->AsFloat();
    // AsFloat already gives 0 for an empty property, so an empty property and the value 0 both
    // show as empty text.
    return Prop->Empty() || value == 0 ? QString() : ToText(value, FormatSettings());
}

void SetDateText(TRunTimeFloatProperty* Prop, const QString& Text, double (*FromText)(const QString&, const TFormatSettings&))
{
    // Blank text stores 0; any other text is parsed untrimmed with the global format settings, and
    // the float checks of SetAsFloat follow.
    if (!Prop->Empty()) Prop->SetAsFloat(Text.trimmed().isEmpty() ? 0.0 : FromText(Text, FormatSettings()));
}
} // namespace

// Date, time and date-time rows differ only in the conversion pair they hand to the shared
// helpers.
QString TRunTimeDateProperty::GetValue() { return DateText(this, DateToStr); }
void TRunTimeDateProperty::SetValue(const QString& Value) { SetDateText(this, Value, StrToDate); }
QString TRunTimeTimeProperty::GetValue() { return DateText(this, TimeToStr); }
void TRunTimeTimeProperty::SetValue(const QString& Value) { SetDateText(this, Value, StrToTime); }
QString TRunTimeDateTimeProperty::GetValue() { return DateText(this, DateTimeToStr); }
void TRunTimeDateTimeProperty::SetValue(const QString& Value) { SetDateText(this, Value, StrToDateTime); }

QVariant TRunTimeVariantProperty::AsVariant()
{
    QVariant value;
    // An empty property yields an invalid variant.
    if (!Empty()) RTTIProvider()->GetVariantProp(Instance(), FPropInfo, value);
    return value;
}

// The text is QVariant's own string conversion of the stored value.
QString TRunTimeVariantProperty::GetValue() { return Empty() ? SUnknown : AsVariant().toString(); }

void TRunTimeVariantProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // The text is written as a string variant; the property's type decides on write whether it
    // converts, and WriteValue raises if not.
    RTTIProvider()->SetVariantProp(Instance(), FPropInfo, QVariant(Value));
}

// ---------------------------------------------------------------------------------------------------
// Objects

PTypeInfo TRunTimeClassProperty::ClassRef() const { return GetPropType(); }

PTypeInfo TRunTimeClassProperty::ParentInfo() const
{
    // The declared class's parent type; null without type data.
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->ParentInfo : nullptr;
}

// A null reference when the property is empty.
TObjectRef TRunTimeClassProperty::AsObject() { return Empty() ? TObjectRef() : RTTIProvider()->GetObjectProp(Instance(), FPropInfo); }

namespace {
// True when the object is the instance of the list or of any list above it.
bool IsInstanceAbove(TRunTimePropertyList* List, QObject* Object)
{
    for (TRunTimePropertyList* list = List; list; list = list->Parent())
        if (list->Instance() == Object) return true;
    return false;
}
} // namespace

// Opens a sub-list of the referenced object's properties unless that object is already inspected
// higher up. Example: a child whose property refers back to the form being inspected gets no
// sub-rows, which stops endless nesting.
void TRunTimeClassProperty::AfterConstruction()
{
    if (Empty()) return;
    QObject* object = AsObject().AsQObject();
    if (!object || IsInstanceAbove(FOwner, object)) return;
    FProperties = CreatePropertyList();
    if (FProperties) FProperties->SetInstance(object);
}

// The value is read back after the write so the sub-list follows what the property really holds. A
// reference back up the chain drops the sub-list; otherwise the list is created if needed and
// re-pointed, and a null object leaves it without rows.
void TRunTimeClassProperty::SetAsObject(const TObjectRef& Value)
{
    if (Empty()) return;
    RTTIProvider()->SetObjectProp(Instance(), FPropInfo, Value);
    QObject* object = AsObject().AsQObject();
    if (object && IsInstanceAbove(FOwner, object)) {
        FProperties.reset();
        return;
    }
    if (!FProperties) FProperties = CreatePropertyList();
    if (FProperties) FProperties->SetInstance(object);
}

void TRunTimeClassProperty::SetAsObject(QObject* Value)
{
    // Types the reference with the runtime class of the object; null stays untyped.
    SetAsObject(TObjectRef{Value, Value ? ClassTypeInfo(Value->metaObject()) : nullptr});
}

// Object rows show a fixed text, never the object itself.
QString TRunTimeClassProperty::GetVisualValue() { return Empty() ? SNoneValue : SObjectValue; }

// The number handed out for the current object, "0" for null; see TObjectTokens.
QString TRunTimeClassProperty::GetValue() { return Empty() ? SUnknown : objectTokens().TokenOf(AsObject()); }

void TRunTimeClassProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    TObjectRef object;
    // A number not handed out, or whose object is gone, raises and nothing is written.
    if (!objectTokens().Resolve(Value, AsObject(), object)) InvalidValue();
    SetAsObject(object);
}

QString TRunTimeComponentProperty::GetVisualValue()
{
    // An empty property or a null reference shows empty text.
    if (Empty()) return {};
    const TObjectRef object = AsObject();
    if (!object) return {};
    QObject* q = object.AsQObject();
    // Component is the QWidget type (see koDesignRTTI_Initialize). Because InheritsFromClass
    // matches both ways, a property declared as a QWidget ancestor still gets this class.
    PTypeInfo component = DesignClassTypes().Component;
    // A property declared as a common ancestor may hold an object that is no component.
    if (!q || !component || !component->Data.ClassMeta || !q->metaObject()->inherits(component->Data.ClassMeta))
        return SObjectValue;
    // The object name is what the inspector shows and what SetValue looks up again.
    return q->objectName();
}

void TRunTimeComponentProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // Blank text clears the reference.
    if (Value.trimmed().isEmpty()) return SetAsObject(TObjectRef());
    // The name is resolved by the owning list; the base list finds nothing, so there every
    // non-blank name raises.
    QObject* component = FOwner->FindComponent(Value.trimmed());
    if (!component) InvalidValue();
    SetAsObject(component);
}

// Collections show a fixed text; the collection editor shows their items.
QString TRunTimeCollectionProperty::GetVisualValue() { return Empty() ? SNoneValue : SListValue; }

// Example: a non-empty TBitmap shows "(Bitmap)". A null or empty graphic shows the none text.
QString TRunTimeGraphicProperty::GetVisualValue()
{
    if (Empty()) return SNoneValue;
    const TObjectRef object = AsObject();
    const TGraphic* graphic = object.As<TGraphic>();
    if (!graphic || graphic->Empty()) return SNoneValue;
    return QLatin1Char('(') + StripTypePrefix(QString::fromLatin1(graphic->ClassName())) + QLatin1Char(')');
}

void TRunTimeGraphicProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    // Blank text clears the graphic; other text must be an object number.
    if (Value.trimmed().isEmpty()) return SetAsObject(TObjectRef());
    TRunTimeClassProperty::SetValue(Value);
}

QString TRunTimePictureProperty::GetVisualValue() { return TRunTimeGraphicProperty::GetVisualValue(); }

// Goes straight to the object-number path, so blank text is refused here rather than clearing the
// picture.
void TRunTimePictureProperty::SetValue(const QString& Value) { TRunTimeClassProperty::SetValue(Value); }

// ---------------------------------------------------------------------------------------------------
// Int64 and methods

int64_t TRunTimeInt64Property::MinValue() const
{
    // Without type data the range is 0 to 0.
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->MinValue : 0;
}

int64_t TRunTimeInt64Property::MaxValue() const
{
    const TTypeData* data = RTTIProvider()->GetTypeData(GetPropType());
    return data ? data->MaxValue : 0;
}

// An empty property reads as 0.
int64_t TRunTimeInt64Property::AsInt64() { return Empty() ? 0 : RTTIProvider()->GetInt64Prop(Instance(), FPropInfo); }

void TRunTimeInt64Property::SetAsInt64(int64_t Value)
{
    if (Empty()) return;
    // Checked before the write, as for the narrower ordinals.
    if (Value < MinValue() || Value > MaxValue())
        throw EConvertError(QStringLiteral("Value must be between %1 and %2").arg(MinValue()).arg(MaxValue()));
    RTTIProvider()->SetInt64Prop(Instance(), FPropInfo, Value);
}

// No empty test: an empty property shows "0" rather than SUnknown.
QString TRunTimeInt64Property::GetValue() { return QString::number(AsInt64()); }

void TRunTimeInt64Property::SetValue(const QString& Value)
{
    if (Empty()) return;
    // StrToInt64 parses the text; the range test of SetAsInt64 follows.
    SetAsInt64(StrToInt64(Value));
}

TMethod TRunTimeMethodProperty::AsMethod()
{
    TMethod method;
    // An empty property gives an empty TMethod.
    if (!Empty()) RTTIProvider()->GetMethodProp(Instance(), FPropInfo, method);
    return method;
}

void TRunTimeMethodProperty::SetAsMethod(const TMethod& Value)
{
    // Ignored on an empty property.
    if (!Empty()) RTTIProvider()->SetMethodProp(Instance(), FPropInfo, Value);
}

QString TRunTimeMethodProperty::GetValue()
{
    // The text comes from the owning list; the base list answers empty text.
    if (!FOwner) return SUnknown;
    QString text;
    FOwner->GetMethodValue(this, text);
    return text;
}

void TRunTimeMethodProperty::SetValue(const QString& Value)
{
    if (Empty()) return;
    TMethod method;
    // The owning list turns the name into a method; the base list gives an empty TMethod, which
    // unassigns the event.
    FOwner->GetMethodAddress(this, Value, method);
    SetAsMethod(method);
}

// ---------------------------------------------------------------------------------------------------
// TRunTimePropertyList

TRunTimePropertyList::TRunTimePropertyList(TRunTimeProperty* AOwner) : FOwner(AOwner) {}

// The owned rows and their nested lists go with the list.
TRunTimePropertyList::~TRunTimePropertyList() = default;

// Chooses the row class by the kind of the property's type. Kinds not listed give null, and
// AddPropInfo then adds no row.
TRunTimePropertyClass TRunTimePropertyList::GetPropertyClass(PPropInfo PropInfo)
{
    if (!PropInfo || !PropInfo->PropType) return nullptr;
    switch (PropInfo->PropType->Kind) {
    case tkInteger: return TRunTimeIntegerProperty::ClassInfo();
    case tkChar:
    case tkWChar: return TRunTimeCharProperty::ClassInfo();
    case tkEnumeration: return TRunTimeEnumProperty::ClassInfo();
    case tkFloat: return TRunTimeFloatProperty::ClassInfo();
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return TRunTimeStringProperty::ClassInfo();
    case tkSet: return TRunTimeSetProperty::ClassInfo();
    case tkClass: return TRunTimeClassProperty::ClassInfo();
    case tkMethod: return TRunTimeMethodProperty::ClassInfo();
    case tkVariant: return TRunTimeVariantProperty::ClassInfo();
    case tkInterface: return TRunTimeInterfaceProperty::ClassInfo();
    case tkInt64: return TRunTimeInt64Property::ClassInfo();
    default: return nullptr;
    }
}

// Exact types come first within each kind. For classes the first related design class wins, so the
// order of the tests matters; a bitmap or icon is recognised only when it is related to the
// graphic class.
TRunTimePropertyClass TRunTimePropertyList::RefinedPropertyClass(PPropInfo PropInfo)
{
    if (!PropInfo || !PropInfo->PropType) return nullptr;
    PTypeInfo type = PropInfo->PropType;
    switch (type->Kind) {
    case tkInteger:
        if (type == TypeInfo<TCursorValue>()) return TRunTimeCursorProperty::ClassInfo();
        if (type == TypeInfo<TColor>()) return TRunTimeColorProperty::ClassInfo();
        if (type == TypeInfo<TFontCharset>()) return TRunTimeFontCharSetProperty::ClassInfo();
        if (type == TypeInfo<TModalResult>()) return TRunTimeModalResultProperty::ClassInfo();
        if (type == TypeInfo<TShortCut>()) return TRunTimeShortCutProperty::ClassInfo();
        break;
    case tkFloat:
        if (type == TypeInfo<TDate>()) return TRunTimeDateProperty::ClassInfo();
        if (type == TypeInfo<TTime>()) return TRunTimeTimeProperty::ClassInfo();
        if (type == TypeInfo<TDateTime>()) return TRunTimeDateTimeProperty::ClassInfo();
        break;
    case tkEnumeration:
        if (type == TypeInfo<bool>()) return TRunTimeBooleanProperty::ClassInfo();
        if (type == TypeInfo<TPenStyle>()) return TRunTimePenStyleProperty::ClassInfo();
        if (type == TypeInfo<TBrushStyle>()) return TRunTimeBrushStyleProperty::ClassInfo();
        break;
    case tkUString:
        if (type == TypeInfo<TFontName>()) return TRunTimeFontNameProperty::ClassInfo();
        if (type == TypeInfo<TCaption>()) return TRunTimeCaptionProperty::ClassInfo();
        break;
    case tkClass: {
        const TDesignClassTypes& classes = DesignClassTypes();
        IRunTimeRTTIProvider* provider = RTTIProvider();
        // A class type that was not registered is null and matches nothing.
        auto related = [&](PTypeInfo c) { return c && provider->InheritsFromClass(PropInfo, c); };
        if (related(classes.Component)) return TRunTimeComponentProperty::ClassInfo();
        if (related(classes.Collection)) return TRunTimeCollectionProperty::ClassInfo();
        if (related(classes.Font)) return TRunTimeFontProperty::ClassInfo();
        if (related(classes.Strings)) return TRunTimeStringsProperty::ClassInfo();
        if (related(classes.Picture)) return TRunTimePictureProperty::ClassInfo();
        if (related(classes.Graphic)) {
            if (related(classes.Bitmap)) return TRunTimeBitmapProperty::ClassInfo();
            if (related(classes.Icon)) return TRunTimeIconProperty::ClassInfo();
            return TRunTimeGraphicProperty::ClassInfo();
        }
        break;
    }
    default: break;
    }
    // No exact match: falls back to the plain list's mapping by kind.
    return TRunTimePropertyList().GetPropertyClass(PropInfo);
}

// Base hooks: nothing is excluded, methods have no text or address, and no component is found by
// name.
bool TRunTimePropertyList::ExcludeProperty(TRunTimeProperty*) { return false; }
void TRunTimePropertyList::GetMethodValue(TRunTimeProperty*, QString& Text) { Text.clear(); }
void TRunTimePropertyList::GetMethodAddress(TRunTimeProperty*, const QString&, TMethod& Method) { Method = TMethod(); }
QObject* TRunTimePropertyList::FindComponent(const QString&) { return nullptr; }

std::unique_ptr<TRunTimePropertyList> TRunTimePropertyList::NewList(TRunTimeProperty* AOwner)
{
    // The base gives a plain list; a derived list can give its own kind to every nested level.
    return std::make_unique<TRunTimePropertyList>(AOwner);
}

// Always rebuilds from scratch, with every readable property of every kind on the instance's
// class; rows the old list had are destroyed.
void TRunTimePropertyList::Refresh()
{
    Clear();
    QObject* instance = Instance();
    if (!instance) return;
    PTypeInfo type = ClassTypeInfo(instance->metaObject());
    if (!type) return;
    std::vector<PPropInfo> props;
    RTTIProvider()->GetPropList(type, AllTypeKinds(), props);
    for (PPropInfo p : props) AddPropInfo(p);
}

void TRunTimePropertyList::AddPropInfo(PPropInfo PropInfo)
{
    // Properties whose kind has no row class are skipped.
    if (TRunTimePropertyClass propertyClass = GetPropertyClass(PropInfo)) AddProperty(propertyClass->Create(this, PropInfo));
}

TRunTimeProperty* TRunTimePropertyList::Items(int Index) const
{
    // An out-of-range index, including -1 from IndexOfName, gives null.
    return Index >= 0 && Index < Count() ? FProperties[size_t(Index)].get() : nullptr;
}

// The list holding the row that owns this list; null for a root list.
TRunTimePropertyList* TRunTimePropertyList::Parent() const { return FOwner ? FOwner->Owner() : nullptr; }

void TRunTimePropertyList::SetInstance(QObject* Value)
{
    // Setting the same live instance keeps the rows. When the instance was destroyed, the guard
    // already reads null, so SetInstance(nullptr) with rows left rebuilds, which clears them.
    if (FInstance.data() == Value && (Value || FProperties.empty())) return;
    FInstance = Value;
    Refresh();
}

TRunTimePropertyList* TRunTimePropertyList::Root()
{
    // Follows Parent up to the list that no row owns.
    TRunTimePropertyList* list = this;
    while (list->Parent()) list = list->Parent();
    return list;
}

// The rows are owned, so clearing destroys them and their nested lists.
void TRunTimePropertyList::Clear() { FProperties.clear(); }

void TRunTimePropertyList::AddProperty(std::unique_ptr<TRunTimeProperty> AProperty)
{
    // A null row is ignored.
    if (AProperty) FProperties.push_back(std::move(AProperty));
}

std::unique_ptr<TRunTimeProperty> TRunTimePropertyList::DeleteProperty(int Index)
{
    // The row leaves the list and its ownership goes to the caller; an out-of-range index gives
    // null.
    if (Index < 0 || Index >= Count()) return nullptr;
    auto result = std::move(FProperties[size_t(Index)]);
    FProperties.erase(FProperties.begin() + Index);
    return result;
}

int TRunTimePropertyList::IndexOf(const TRunTimeProperty* AProperty) const
{
    // Compares by identity, not by name.
    for (int i = 0; i < Count(); ++i)
        if (FProperties[size_t(i)].get() == AProperty) return i;
    return -1;
}

int TRunTimePropertyList::IndexOfName(const QString& Name) const
{
    // The first row whose name matches, ignoring case; -1 when none does.
    for (int i = 0; i < Count(); ++i)
        if (SameText(FProperties[size_t(i)]->Name(), Name)) return i;
    return -1;
}

// Follows a dotted path: "Font.Style" finds Font in this list, then Style in Font's sub-list. A
// step that is missing, or that passes a row without a sub-list, gives null.
TRunTimeProperty* TRunTimePropertyList::PropertyByName(const QString& Name) const
{
    const TRunTimePropertyList* list = this;
    TRunTimeProperty* result = nullptr;
    for (const QString& step : Name.split(QLatin1Char('.'))) {
        if (!list) return nullptr;
        result = list->Items(list->IndexOfName(step));
        if (!result) return nullptr;
        list = result->Properties();
    }
    return result;
}

bool TRunTimePropertyList::Contains(PPropInfo APropInfo) const
{
    if (!APropInfo) return false;
    // Matches by type and by displayed name, ignoring case.
    for (const auto& p : FProperties)
        if (p->PropInfo() && p->PropInfo()->PropType == APropInfo->PropType && SameText(p->Name(), APropInfo->Name)) return true;
    return false;
}

void TRunTimePropertyList::Intersect(const TRunTimePropertyList* APropList)
{
    // Both sides by displayed name: a name mapped the same way on two objects of one class must stay.
    auto otherHas = [APropList](TRunTimeProperty* p) {
        // A null other list matches nothing, so every row is removed.
        if (!APropList || !p->PropInfo()) return false;
        const QString name = p->Name();
        for (int i = 0; i < APropList->Count(); ++i) {
            TRunTimeProperty* q = APropList->Items(i);
            if (q->PropInfo() && q->PropInfo()->PropType == p->PropInfo()->PropType && SameText(q->Name(), name)) return true;
        }
        return false;
    };
    // Runs backwards so an erase does not shift rows that are still to be checked.
    for (int i = Count() - 1; i >= 0; --i) {
        TRunTimeProperty* p = Items(i);
        // A row also goes when ExcludeProperty refuses it.
        if (!p || !otherHas(p) || ExcludeProperty(p)) FProperties.erase(FProperties.begin() + i);
    }
}

// ---------------------------------------------------------------------------------------------------

void koDesignRTTI_Initialize()
{
    // The flag is set before any work because DesignClassTypes calls back into this function.
    static bool done = false;
    if (done) return;
    done = true;
    TDesignClassTypes& classes = DesignClassTypes();
    // Components are QWidgets here; their type comes from the Qt meta object, not from a
    // registration.
    classes.Component = ClassTypeInfo(&QWidget::staticMetaObject);
    // Registered with the collection class as parent, so InheritsFromClass relates each of them to
    // the collection row class.
    classes.Collection = RegisterClassTypeInfo<TCustomResourceItemItems>("TCustomResourceItemItems", nullptr);
    classes.Strings = RegisterClassTypeInfo<TStringList>("TStringList", nullptr);
    classes.Graphic = RegisterClassTypeInfo<TGraphic>("TGraphic", nullptr);
    classes.Bitmap = RegisterClassTypeInfo<TBitmap, TGraphic>("TBitmap", classes.Graphic);
    classes.Icon = RegisterClassTypeInfo<TIcon, TGraphic>("TIcon", classes.Graphic);

    // The element collections of the resource kinds: published as collections of their items.
    PTypeInfo collection = classes.Collection;
    RegisterClassTypeInfo<TResourceDialogItems, TCustomResourceItemItems>("TResourceDialogItems", collection);
    RegisterClassTypeInfo<TResourceMenuItems, TCustomResourceItemItems>("TResourceMenuItems", collection);
    RegisterClassTypeInfo<TAcceleratorItems, TCustomResourceItemItems>("TAcceleratorItems", collection);
    RegisterClassTypeInfo<TResourceStrings, TCustomResourceItemItems>("TResourceStrings", collection);
    RegisterClassTypeInfo<TResourceToolbarItems, TCustomResourceItemItems>("TResourceToolbarItems", collection);
    RegisterClassTypeInfo<TDesignInfoItems, TCustomResourceItemItems>("TDesignInfoItems", collection);
    RegisterClassTypeInfo<TResourceMapItems, TCustomResourceItemItems>("TResourceMapItems", collection);
    RegisterClassTypeInfo<TSymbolDefCollection, TCustomResourceItemItems>("TSymbolDefCollection", collection);
    RegisterClassTypeInfo<TSymbolDefFileItemCollection, TCustomResourceItemItems>("TSymbolDefFileItemCollection", collection);
    RegisterClassTypeInfo<TFileMapItems, TCustomResourceItemItems>("TFileMapItems", collection);
    RegisterClassTypeInfo<TSymbolMapSymbolItems, TCustomResourceItemItems>("TSymbolMapSymbolItems", collection);
    RegisterClassTypeInfo<TSymbolMapItems, TCustomResourceItemItems>("TSymbolMapItems", collection);
    // Registered without a parent, so tags are not treated as a collection.
    RegisterClassTypeInfo<TDesignInfoItemTags>("TDesignInfoItemTags", nullptr);
    RegisterClassTypeInfo<TDelphiPackageInfoRequiresCollection, TCustomResourceItemItems>("TDelphiPackageInfoRequiresCollection", collection);
    RegisterClassTypeInfo<TDelphiPackageInfoContainsCollection, TCustomResourceItemItems>("TDelphiPackageInfoContainsCollection", collection);
    // An accelerator's key and flags in one word.
    RegisterOrdinalTypeInfo<TAccelerator>("TAccelerator", otUWord, 0, 65535);
}
