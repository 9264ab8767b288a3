/*
 * Converts components to and from an in-memory form tree by walking their published properties.
 * TWriter emits each readable, stored property, skipping defaults and empty values; it recurses
 * into nested objects up to MaxNesting and writes components that belong to a root as name
 * references. TReader creates components by class name and writes values back through each
 * property's type info. It stores name references as fixups, and FixReferences resolves them only
 * after the whole tree is read. A failing property is passed to the OnError hook, which may let
 * reading go on. Each Read and Write entry point first calls koDesignRTTI_Initialize.
 */
#include "designer/ComponentStreaming.h"

#include "designer/Components.h"
#include "designer/koDesignRTTI.h"
#include "model/koResourcesItemItems.h"
#include "platform/PublishedProperties.h"
#include "platform/StringList.h"
#include "platform/UpdateGuard.h"
#include "platform/ValueTexts.h"

#include <QMetaProperty>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace ComponentStreaming {
namespace {

// Nested objects deeper than this are not followed (an object may point back at its holder).
constexpr int MaxNesting = 8;

// True for the root itself or for any object that has an owner. The owner is not compared with
// Root, so a component of another root counts too, and WriteObject then writes it as Owner.Name.
bool IsComponentOf(QObject* Object, QObject* Root)
{
    return Object && (Object == Root || Components::Owner(Object));
}

// Sorted by NameIndex; the sort is stable, so equal indexes keep PropInfosOf's order.
std::vector<PPropInfo> InDeclarationOrder(const QMetaObject* Meta)
{
    std::vector<PPropInfo> props = PropInfosOf(Meta);
    std::stable_sort(props.begin(), props.end(), [](PPropInfo a, PPropInfo b) { return a->NameIndex < b->NameIndex; });
    return props;
}

// Case-insensitive match against the published property names.
bool Publishes(const QObject* Object, const char* Name)
{
    for (PPropInfo p : PropInfosOf(Object->metaObject()))
        if (p->Name.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A widget whose class publishes no bounds keeps its geometry through these.
bool HasOwnBounds(const QObject* Object)
{
    return Publishes(Object, "Left") && Publishes(Object, "Top");
}

QByteArray Latin(const QString& s)
{
    return s.toLatin1();
}

// Each set bit i adds the i-th name of the element type. Bits past 63 or past the name list are
// ignored, so bits 0b101 over names A, B, C give A and C. A set type without an element type
// writes no elements.
void SetElements(PTypeInfo Type, int64_t Bits, QList<QByteArray>& Elements)
{
    const PTypeInfo comp = Type->Data.CompType;
    if (!comp) return;
    for (int i = 0; i < comp->Data.Names.size() && i < 64; ++i)
        if (Bits & (int64_t(1) << i)) Elements.append(Latin(comp->Data.Names[i]));
}

// Colours, cursors and charsets that have a known identifier are written as that identifier, and
// any other value as a plain integer.
TFormValue IntegerValue(PTypeInfo Type, int64_t Value)
{
    QString ident;
    const QString& name = Type->Name;
    if (name == QLatin1String("TColor") && ColorToIdent(int32_t(Value), ident)) return TFormValue::Ident(Latin(ident));
    if (name == QLatin1String("TCursor") && CursorToIdent(int32_t(Value), ident)) return TFormValue::Ident(Latin(ident));
    if (name == QLatin1String("TFontCharset") && CharsetToIdent(int32_t(Value), ident)) return TFormValue::Ident(Latin(ident));
    return TFormValue::Integer(Value);
}

class TWriter {
public:
    explicit TWriter(QObject* ARoot) : FRoot(ARoot) {}

    // Writes the class and name, then the published properties, then any extra bounds, then the
    // children in ChildrenOf's order, recursively.
    TFormObject Write(QObject* Component)
    {
        TFormObject object;
        object.ClassName = Latin(Components::ClassNameOf(Component));
        object.Name = Latin(Component->objectName());
        WriteProperties(Component, QByteArray(), object.Properties, 0);
        WriteDefined(Component, object.Properties);
        for (QObject* child : ChildrenOf(Component, FRoot)) object.Children.push_back(Write(child));
        return object;
    }

    void WriteProperties(QObject* Object, const QByteArray& Prefix, std::vector<TFormProperty>& Out, int Depth)
    {
        for (PPropInfo p : InDeclarationOrder(Object->metaObject())) {
            // Ordinal, float and string kinds are also skipped when not writable, because
            // WriteValue rejects read-only properties when the form is read back.
            if (!p->Readable || !p->Stored || !p->PropType) continue;
            const QByteArray name = Prefix + Latin(p->Name);
            const QVariant value = p->Property.read(Object);
            const PTypeInfo type = p->PropType;
            switch (type->Kind) {
            case tkInteger:
            case tkInt64: {
                if (!p->Writable || !type->ToOrd) break;
                const int64_t v = type->ToOrd(value);
                // A property with a declared default is left out when it equals that default, so a
                // default of 0 with a value of 0 writes nothing. NoDefault always writes.
                if (p->Default != TPropInfo::NoDefault && v == p->Default) break;
                Out.push_back({name, IntegerValue(type, v)});
                break;
            }
            case tkChar:
            case tkWChar: {
                if (!p->Writable || !type->ToOrd) break;
                const int64_t v = type->ToOrd(value);
                if (p->Default != TPropInfo::NoDefault && v == p->Default) break;
                // The ordinal becomes a one-character string of its low 16 bits.
                Out.push_back({name, TFormValue::String(QString(QChar(char16_t(v))))});
                break;
            }
            case tkEnumeration: {
                if (!p->Writable || !type->ToOrd) break;
                const int64_t v = type->ToOrd(value);
                if (p->Default != TPropInfo::NoDefault && v == p->Default) break;
                // bool enumerations are written as true or false. For other enumerations, a value
                // outside the name table writes nothing.
                if (type->MetaType == QMetaType::fromType<bool>()) Out.push_back({name, TFormValue::Boolean(v != 0)});
                else if (v >= 0 && v < type->Data.Names.size())
                    Out.push_back({name, TFormValue::Ident(Latin(type->Data.Names[int(v)]))});
                break;
            }
            case tkSet: {
                if (!p->Writable || !type->ToOrd) break;
                const int64_t v = type->ToOrd(value);
                if (p->Default != TPropInfo::NoDefault && v == p->Default) break;
                TFormValue set;
                set.Type = vaSet;
                SetElements(type, v, set.Elements);
                Out.push_back({name, set});
                break;
            }
            case tkFloat: {
                if (!p->Writable || !type->ToFloat) break;
                const double v = type->ToFloat(value);
                // Floats have no default check; zero is always left out. Date and time types keep
                // the same double but are tagged vaDate.
                if (v == 0) break;
                TFormValue f = TFormValue::Double(v);
                if (type->Name == QLatin1String("TDateTime") || type->Name == QLatin1String("TDate") ||
                    type->Name == QLatin1String("TTime")) {
                    f = TFormValue();
                    f.Type = vaDate;
                    f.Float = v;
                }
                Out.push_back({name, f});
                break;
            }
            case tkString:
            case tkLString:
            case tkWString:
            case tkUString: {
                if (!p->Writable) break;
                const QString v = type->ToStr ? type->ToStr(value) : value.toString();
                // Empty strings are never written.
                if (!v.isEmpty()) Out.push_back({name, TFormValue::String(v)});
                break;
            }
            case tkClass: WriteObject(TObjectRef{type->ToObject ? type->ToObject(value) : nullptr, type}, p, name, Out, Depth); break;
            default: break;
            }
        }
    }

    void WriteObject(const TObjectRef& Ref, PPropInfo Prop, const QByteArray& Name, std::vector<TFormProperty>& Out, int Depth)
    {
        // A null object writes nothing.
        if (!Ref) return;
        if (auto* strings = Ref.As<TStringList>()) {
            // Empty lists are omitted. Non-empty ones go under Name.Strings, which ReadProperty
            // treats as setting the whole list.
            if (strings->Count() == 0) return;
            TFormValue list;
            list.Type = vaList;
            for (const QString& s : strings->Strings()) list.List.push_back(TFormValue::String(s));
            Out.push_back({Name + ".Strings", list});
            return;
        }
        // A collection is written even when it is empty, with each item's properties one level
        // deeper. Past MaxNesting, the items appear without properties.
        if (auto* items = Ref.As<TCustomResourceItemItems>()) {
            TFormValue collection;
            collection.Type = vaCollection;
            for (int i = 0; i < items->Count(); ++i) {
                TFormCollectionItem item;
                if (Depth < MaxNesting) WriteProperties(items->Item(i), QByteArray(), item.Properties, Depth + 1);
                collection.Items.push_back(std::move(item));
            }
            Out.push_back({Name, collection});
            return;
        }
        QObject* object = Ref.AsQObject();
        if (!object) return;
        // An object that belongs to a root is written as a reference, not nested. Only writable
        // properties are written, and an object with an empty name writes nothing.
        if (FRoot && IsComponentOf(object, FRoot)) {
            // A reference by name; to a component of another root, by the root's name too.
            QObject* owner = Components::Owner(object);
            QString text = object->objectName();
            // Button1, owned by Form2, while writing Form1 gives the text Form2.Button1.
            if (object != FRoot && owner && owner != FRoot && !owner->objectName().isEmpty())
                text = owner->objectName() + QLatin1Char('.') + text;
            if (!text.isEmpty() && Prop->Writable) Out.push_back({Name, TFormValue::Ident(Latin(text))});
            return;
        }
        // Any other object is flattened into dotted names such as Font.Size. When MaxNesting is
        // reached, it is dropped entirely.
        if (Depth < MaxNesting) WriteProperties(object, Name + '.', Out, Depth + 1);
    }

    // What a component's class keeps beyond its published properties.
    void WriteDefined(QObject* Component, std::vector<TFormProperty>& Out)
    {
        if (Component->isWidgetType()) {
            // The root and widgets that publish Left and Top write no extra bounds; every other
            // widget writes all four values from its geometry.
            if (Component == FRoot || HasOwnBounds(Component)) return;
            const QRect g = static_cast<QWidget*>(Component)->geometry();
            Out.push_back({"Left", TFormValue::Integer(g.x())});
            Out.push_back({"Top", TFormValue::Integer(g.y())});
            Out.push_back({"Width", TFormValue::Integer(g.width())});
            Out.push_back({"Height", TFormValue::Integer(g.height())});
            return;
        }
        // Non-widgets keep a position packed in DesignInfo: Left in the low 16 bits and Top in the
        // high 16, each signed, with a zero half omitted. For example, 0xFFFE0010 writes Left 16
        // and Top -2.
        const uint32_t info = Components::DesignInfo(Component);
        if (int16_t(info & 0xFFFF) != 0) Out.push_back({"Left", TFormValue::Integer(int16_t(info & 0xFFFF))});
        if (int16_t(info >> 16) != 0) Out.push_back({"Top", TFormValue::Integer(int16_t(info >> 16))});
    }

private:
    // Null when writing loose properties; then no object counts as a component, and every object
    // property is nested.
    QObject* FRoot;
};

// ---------------------------------------------------------------------------------------------------

struct TFixup {
    // A QPointer becomes null if the object is destroyed before FixReferences runs, and such
    // fixups are skipped.
    QPointer<QObject> Object;
    QMetaProperty Property;
    QString Name;
};

class TReader {
public:
    // FHooks is held by reference, so the hooks passed in must outlive the reader.
    TReader(QObject* ARoot, const TReaderHooks& AHooks) : FRoot(ARoot), FHooks(AHooks) {}

    void ReadInto(const TFormObject& Object, QObject* Component)
    {
        // Properties are applied before the children exist. OnLoaded fires for each child before
        // its parent, because the child's ReadInto finishes first.
        ReadProperties(Object.Properties, Component, QString::fromLatin1(Object.Name));
        QWidget* parent = Component->isWidgetType() ? static_cast<QWidget*>(Component) : nullptr;
        // Children of a non-widget get no widget parent here, and Create falls back to the root.
        for (const TFormObject& child : Object.Children) Create(child, parent);
        if (FHooks.OnLoaded) FHooks.OnLoaded(Component);
    }

    QObject* Create(const TFormObject& Object, QWidget* Parent)
    {
        const QString className = QString::fromLatin1(Object.ClassName);
        // The class's factory is looked up and called; a null result raises EClassNotFound.
        QObject* component = Components::FindClass(className)();
        if (!component) throw EClassNotFound(QStringLiteral("Class %1 not found").arg(className));
        Components::InsertComponent(FRoot, component);
        if (QWidget* w = component->isWidgetType() ? static_cast<QWidget*>(component) : nullptr) {
            // A widget goes under the given parent, or else under the root when the root is a
            // widget, and is shown. Any other component becomes a Qt child of the root.
            w->setParent(Parent ? Parent : (FRoot->isWidgetType() ? static_cast<QWidget*>(FRoot) : nullptr));
            w->show();
        } else
            component->setParent(FRoot); // freed with its owner
        const QString name = QString::fromLatin1(Object.Name);
        if (FHooks.SetName) FHooks.SetName(component, name);
        else component->setObjectName(name);
        // Recorded before reading, so ReadComponent can delete it when reading it or one of its
        // children throws.
        FCreated.append(component);
        ReadInto(Object, component);
        return component;
    }

    void FixReferences()
    {
        // Runs after the whole tree is read, so a reference to a component created later in the
        // stream still resolves. A name that finds nothing is passed to Error, and the property
        // keeps its value.
        for (const TFixup& f : FFixups) {
            if (!f.Object) continue;
            QObject* target = Find(f.Name);
            if (!target) {
                Error(QStringLiteral("Invalid property value"), f.Name);
                continue;
            }
            const PTypeInfo type = TypeInfoOf(f.Property.metaType());
            // A property whose type has no FromObject is left as it is.
            if (type && type->FromObject) f.Property.write(f.Object, type->FromObject(target));
        }
    }

    // ReadComponent deletes these in reverse order of creation, so children go before parents. An
    // entry already cleared by an earlier deletion is skipped.
    QList<QPointer<QObject>> FCreated;

    void ReadObject(const std::vector<TFormProperty>& Properties, QObject* Object, const QString& Where)
    {
        ReadProperties(Properties, Object, Where);
    }

private:
    QObject* Find(const QString& Name)
    {
        // Only plain names resolve: the root's own name, compared without case, or a component of
        // the root. A dotted Owner.Name, which the writer produces for other roots, returns null.
        const QStringList parts = Name.split(QLatin1Char('.'));
        if (parts.size() == 1) {
            if (FRoot->objectName().compare(Name, Qt::CaseInsensitive) == 0) return FRoot;
            return Components::FindComponent(FRoot, Name);
        }
        return nullptr; // references to other roots are not followed
    }

    void Error(const QString& Message, const QString& Where)
    {
        const QString text = QStringLiteral("Error reading %1: %2").arg(Where, Message);
        // With no OnError hook, or when the hook leaves handled true, the error is dropped and
        // reading continues; only handled false throws EFormStreamError.
        bool handled = true;
        if (FHooks.OnError) FHooks.OnError(text, handled);
        if (!handled) throw EFormStreamError(text);
    }

    void ReadProperties(const std::vector<TFormProperty>& Properties, QObject* Component, const QString& Where)
    {
        for (const TFormProperty& p : Properties) {
            // A failing property is reported and the next one is read. EFormStreamError passes
            // straight through, so an error the hook declined stops the whole read.
            try {
                ReadProperty(Component, QString::fromLatin1(p.Name), p.Value);
            } catch (const EFormStreamError&) {
                throw;
            } catch (const Exception& e) {
                Error(e.Message(), Where + QLatin1Char('.') + QString::fromLatin1(p.Name));
            }
        }
    }

    // Case-insensitive; the first match wins.
    static PPropInfo FindProp(QObject* Object, const QString& Name)
    {
        for (PPropInfo p : PropInfosOf(Object->metaObject()))
            if (p->Name.compare(Name, Qt::CaseInsensitive) == 0) return p;
        return nullptr;
    }

    void ReadProperty(QObject* Object, const QString& Path, const TFormValue& Value)
    {
        const QStringList parts = Path.split(QLatin1Char('.'));
        QObject* target = Object;
        // Walks every dotted part but the last through class properties, so Font.Style reads
        // Font's object and then sets Style on it.
        for (int i = 0; i + 1 < parts.size(); ++i) {
            PPropInfo p = FindProp(target, parts[i]);
            if (!p || !p->PropType || p->PropType->Kind != tkClass) throw Exception(QStringLiteral("Property %1 does not exist").arg(parts[i]));
            const TObjectRef ref{p->PropType->ToObject(p->Property.read(target)), p->PropType};
            // X.Strings on a string-list property replaces the whole list through X's setter
            // instead of naming a property of the list.
            if (i + 2 == parts.size() && parts.last().compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0)
                if (ref.As<TStringList>()) {
                    ReadStrings(target, p, Value);
                    return;
                }
            QObject* nested = ref.AsQObject();
            if (!nested) throw Exception(QStringLiteral("Property %1 does not exist").arg(Path));
            target = nested;
        }
        const QString name = parts.last();
        if (PPropInfo p = FindProp(target, name)) {
            WriteValue(target, p, Value);
            return;
        }
        // When a root is set, an unknown name on the component itself may be one of the writer's
        // extra bounds.
        if (FRoot && target == Object && ReadDefined(Object, name, Value)) return;
        throw Exception(QStringLiteral("Property %1 does not exist").arg(name));
    }

    void ReadStrings(QObject* Holder, PPropInfo Prop, const TFormValue& Value)
    {
        // Every element must be a string.
        if (Value.Type != vaList) throw Exception(QStringLiteral("Invalid property value"));
        TStringList strings;
        for (const TFormValue& v : Value.List) {
            if (!v.IsString()) throw Exception(QStringLiteral("Invalid property value"));
            strings.Add(v.AsString());
        }
        // Object properties are set by value: the holder copies the list.
        if (!Prop->Property.write(Holder, Prop->PropType->FromObject(&strings)))
            throw Exception(QStringLiteral("Invalid property value"));
    }

    // Accepts integers and true or false only, with true as 1 and false as 0.
    static int64_t Ordinal(const TFormValue& Value)
    {
        if (Value.IsInteger()) return Value.Int;
        if (Value.Type == vaTrue) return 1;
        if (Value.Type == vaFalse) return 0;
        throw Exception(QStringLiteral("Invalid property value"));
    }

    void WriteValue(QObject* Object, PPropInfo Prop, const TFormValue& Value)
    {
        const PTypeInfo type = Prop->PropType;
        // A collection is read into the object the property holds, so it needs no setter.
        const bool intoObject = type && type->Kind == tkClass && Value.Type == vaCollection;
        if (!type || (!Prop->Writable && !intoObject)) throw Exception(QStringLiteral("Property %1 is read-only").arg(Prop->Name));
        QVariant v;
        switch (type->Kind) {
        case tkInteger:
        case tkInt64: {
            int64_t x = 0;
            // An identifier is tried as a colour, then a cursor, then a charset, whatever the
            // property's type is.
            if (Value.Type == vaIdent) {
                int32_t n = 0;
                const QString ident = QString::fromLatin1(Value.Bytes);
                if (!(IdentToColor(ident, n) || IdentToCursor(ident, n) || IdentToCharset(ident, n)))
                    throw Exception(QStringLiteral("Invalid property value"));
                x = n;
            } else
                x = Ordinal(Value);
            // Only tkInteger is checked against the type's MinValue and MaxValue; tkInt64 takes
            // any value.
            if (type->Kind == tkInteger && (x < type->Data.MinValue || x > type->Data.MaxValue))
                throw Exception(QStringLiteral("Invalid property value"));
            v = type->FromOrd(x);
            break;
        }
        case tkChar:
        case tkWChar: {
            if (Value.IsString()) {
                const QString s = Value.AsString();
                // A string must be exactly one character, which becomes its code unit; a number is
                // used as the code directly.
                if (s.size() != 1) throw Exception(QStringLiteral("Invalid property value"));
                v = type->FromOrd(s[0].unicode());
            } else
                v = type->FromOrd(Ordinal(Value));
            break;
        }
        case tkEnumeration: {
            if (Value.Type == vaIdent) {
                int found = -1;
                // The match ignores case, and with duplicate names the last match wins.
                for (int k = 0; k < type->Data.Names.size(); ++k)
                    if (type->Data.Names[k].compare(QString::fromLatin1(Value.Bytes), Qt::CaseInsensitive) == 0) found = k;
                if (found < 0) throw Exception(QStringLiteral("Invalid property value"));
                v = type->FromOrd(found);
            } else {
                // A number no element has would reach code that indexes by the enumeration.
                const int64_t x = Ordinal(Value);
                if (x < type->Data.MinValue || x > type->Data.MaxValue) throw Exception(QStringLiteral("Invalid property value"));
                v = type->FromOrd(x);
            }
            break;
        }
        case tkSet: {
            if (Value.Type != vaSet) throw Exception(QStringLiteral("Invalid property value"));
            const PTypeInfo comp = type->Data.CompType;
            int64_t bits = 0;
            // Every element must name a member, so [A, C] over A, B, C gives 0b101.
            for (const QByteArray& e : Value.Elements) {
                int found = -1;
                for (int k = 0; comp && k < comp->Data.Names.size(); ++k)
                    if (comp->Data.Names[k].compare(QString::fromLatin1(e), Qt::CaseInsensitive) == 0) found = k;
                if (found < 0) throw Exception(QStringLiteral("Invalid property value"));
                bits |= int64_t(1) << found;
            }
            v = type->FromOrd(bits);
            break;
        }
        case tkFloat: {
            double x = 0;
            switch (Value.Type) {
            case vaExtended: x = Value.Extended.ToDouble(); break;
            case vaSingle:
            case vaDouble:
            case vaDate: x = Value.Float; break;
            // Currency is stored scaled by 10000, so an Int of 12345 reads as 1.2345.
            case vaCurrency: x = double(Value.Int) / 10000.0; break;
            default: x = double(Ordinal(Value));
            }
            v = type->FromFloat(x);
            break;
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            if (!Value.IsString()) throw Exception(QStringLiteral("Invalid property value"));
            v = type->FromStr ? type->FromStr(Value.AsString()) : QVariant(Value.AsString());
            break;
        case tkClass:
            // nil clears the reference. An identifier becomes a fixup that FixReferences writes
            // later.
            if (Value.Type == vaNil) {
                v = type->FromObject(nullptr);
                break;
            }
            if (Value.Type == vaIdent) {
                // Without a root there is no component a name could stand for.
                if (!FRoot) throw Exception(QStringLiteral("Invalid property value"));
                FFixups.push_back({Object, Prop->Property, QString::fromLatin1(Value.Bytes)});
                return;
            }
            if (Value.Type == vaCollection) {
                ReadCollection(Object, Prop, Value);
                return;
            }
            throw Exception(QStringLiteral("Invalid property value"));
        default: throw Exception(QStringLiteral("Invalid property value"));
        }
        // A setter that rejects the variant counts as an invalid value.
        if (!Prop->Property.write(Object, v)) throw Exception(QStringLiteral("Invalid property value"));
    }

    void ReadCollection(QObject* Object, PPropInfo Prop, const TFormValue& Value)
    {
        // The held collection is cleared and refilled one item at a time inside a TUpdateGuard.
        // Errors in an item are located by the property's name.
        const TObjectRef ref{Prop->PropType->ToObject(Prop->Property.read(Object)), Prop->PropType};
        auto* items = ref.As<TCustomResourceItemItems>();
        if (!items) throw Exception(QStringLiteral("Invalid property value"));
        TUpdateGuard<TCustomResourceItemItems> batch(items);
        items->Clear();
        for (const TFormCollectionItem& item : Value.Items)
            ReadProperties(item.Properties, items->AddItem(), Prop->Name);
    }

    bool ReadDefined(QObject* Component, const QString& Name, const TFormValue& Value)
    {
        const bool left = Name.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0;
        const bool top = Name.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0;
        const bool width = Name.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0;
        const bool height = Name.compare(QLatin1String("Height"), Qt::CaseInsensitive) == 0;
        // Only the four bound names are handled; any other name ends in "does not exist".
        if (!left && !top && !width && !height) return false;
        const int64_t x = Ordinal(Value);
        // The value must fit in int32, and a negative width or height becomes 0.
        if (x < INT32_MIN || x > INT32_MAX) throw Exception(QStringLiteral("Invalid property value"));
        if (Component->isWidgetType()) {
            auto* w = static_cast<QWidget*>(Component);
            QRect g = w->geometry();
            if (left) g.moveLeft(int(x));
            if (top) g.moveTop(int(x));
            if (width) g.setWidth(int(std::max<int64_t>(0, x)));
            if (height) g.setHeight(int(std::max<int64_t>(0, x)));
            w->setGeometry(g);
            return true;
        }
        // Non-widgets take only Left and Top, each cut to its low 16 bits, so a Left of 70000
        // stores 4464.
        if (width || height) return false;
        uint32_t info = Components::DesignInfo(Component);
        if (left) info = (info & 0xFFFF0000u) | (uint32_t(x) & 0xFFFF);
        if (top) info = (info & 0xFFFFu) | ((uint32_t(x) & 0xFFFF) << 16);
        Components::SetDesignInfo(Component, info);
        return true;
    }

    QObject* FRoot;
    const TReaderHooks& FHooks;
    std::vector<TFixup> FFixups;
};

} // namespace

// For the root, its owned non-widgets come first. Then, for a widget, come its direct widget
// children owned by Root, in Qt child order. A non-widget that is not the root has none.
QList<QObject*> ChildrenOf(QObject* Component, QObject* Root)
{
    QList<QObject*> result;
    if (!Component || !Root) return result;
    if (Component == Root)
        for (QObject* c : Components::OwnedComponents(Root))
            if (!c->isWidgetType()) result.append(c);
    if (Component->isWidgetType())
        for (QObject* child : Component->children())
            if (child->isWidgetType() && Components::Owner(child) == Root) result.append(child);
    return result;
}

TFormObject WriteComponent(QObject* Component, QObject* Root)
{
    koDesignRTTI_Initialize(); // string lists and collections are known by their registered types
    return TWriter(Root).Write(Component);
}

std::vector<TFormProperty> WriteProperties(QObject* Object)
{
    koDesignRTTI_Initialize();
    std::vector<TFormProperty> properties;
    // With no root, no object is written as a reference, and every class property is nested.
    TWriter(nullptr).WriteProperties(Object, QByteArray(), properties, 0);
    return properties;
}

void ReadProperties(const std::vector<TFormProperty>& Properties, QObject* Object, const QString& Where, const TReaderHooks& Hooks)
{
    koDesignRTTI_Initialize();
    // With no root, identifier values for class properties are rejected and extra bounds are not
    // read.
    TReader(nullptr, Hooks).ReadObject(Properties, Object, Where);
}

void ReadRoot(const TFormObject& Object, QObject* Root, const TReaderHooks& Hooks)
{
    koDesignRTTI_Initialize();
    TReader reader(Root, Hooks);
    // The root is read in place rather than created, and references are fixed only after the whole
    // tree is read.
    reader.ReadInto(Object, Root);
    reader.FixReferences();
}

QObject* ReadComponent(const TFormObject& Object, QObject* Root, QWidget* Parent, const TReaderHooks& Hooks)
{
    koDesignRTTI_Initialize();
    TReader reader(Root, Hooks);
    QObject* component = nullptr;
    try {
        component = reader.Create(Object, Parent);
    } catch (...) {
        // A component half read goes again, with everything made for it.
        for (auto it = reader.FCreated.crbegin(); it != reader.FCreated.crend(); ++it)
            if (*it) delete it->data();
        throw;
    }
    // Fixups run only when creation succeeded.
    reader.FixReferences();
    return component;
}

} // namespace ComponentStreaming
