/*
 * Stores configuration objects in a hierarchical registry store by walking their published Qt
 * properties. TFixedRegIniFile resolves section names against a base path and converts floats,
 * integers, multi-strings and binary data to and from the store's value types.
 * TConfigurationSection writes and reads each property of itself and of the objects it holds,
 * recursing into held objects under subkeys named after their properties. Sections form an owner
 * tree, and calls for the registry and for streams climb that tree to the owner. TConfiguration
 * holds the store, batches writes with an update guard and prefixes a sub-path to every save and
 * load. Assignment copies same-named properties between such objects and forces Booleans false
 * below a disabled source.
 */
#include "regconfg.h"

#include "StringList.h"
#include "SysUtils.h"
#include "UpdateGuard.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>

// ---- TFixedRegIniFile ----

TFixedRegIniFile::TFixedRegIniFile(std::shared_ptr<TRegistryStore> store, const QString& path)
    : FStore(std::move(store)), FCurrentPath(path)
{
    // A store is required. The base key is created at once, before any section is written below
    // it.
    ATELIER_ASSERT(FStore);
    FStore->CreateKey(FCurrentPath);
}

QString TFixedRegIniFile::KeyPath(const QString& section) const
{
    // A section that starts with a backslash is an absolute path and bypasses the base path. Any
    // other section, even an empty one, is joined under the base: base "Software\App" with
    // "Options\" gives "Software\App\Options\".
    if (section.startsWith(QLatin1Char('\\'))) return section;
    return FCurrentPath + QLatin1Char('\\') + section;
}

int TFixedRegIniFile::GetDataSize(const QString& section, const QString& name) const
{
    return FStore->GetDataSize(KeyPath(section), name);
}

double TFixedRegIniFile::ReadFloat(const QString& section, const QString& name, double defaultValue) const
{
    const QString path = KeyPath(section);
    // A missing value yields the default. A present value that is not exactly 8 bytes raises
    // ERegistryException, so callers must be ready to catch it. The 8 bytes are the double's bit
    // pattern in little-endian order.
    if (!FStore->ValueExists(path, name)) return defaultValue;
    const QByteArray data = FStore->ReadBinaryData(path, name);
    if (data.size() != 8) throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    const quint64 bits = qFromLittleEndian<quint64>(data.constData());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TDateTime TFixedRegIniFile::ReadDateTime(const QString& section, const QString& name) const
{
    // A missing value gives a TDateTime built from 0.
    return ReadFloat(section, name, 0);
}

void TFixedRegIniFile::WriteFloat(const QString& section, const QString& name, double value)
{
    // The double's bit pattern is written as 8 little-endian bytes, the exact form ReadFloat
    // accepts.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray data(8, '\0');
    qToLittleEndian(bits, data.data());
    FStore->WriteBinaryData(KeyPath(section), name, data);
}

void TFixedRegIniFile::WriteDateTime(const QString& section, const QString& name, TDateTime value)
{
    WriteFloat(section, name, value.Value);
}

void TFixedRegIniFile::WriteBinaryData(const QString& section, const QString& name, const QByteArray& data)
{
    FStore->WriteBinaryData(KeyPath(section), name, data);
}

QByteArray TFixedRegIniFile::ReadBinaryData(const QString& section, const QString& name) const
{
    const QString path = KeyPath(section);
    if (!FStore->ValueExists(path, name)) return {};
    return FStore->ReadBinaryData(path, name);
}

QStringList TFixedRegIniFile::ReadSectionNames(const QString& section) const
{
    return FStore->GetKeyNames(KeyPath(section));
}

void TFixedRegIniFile::WriteStrings(const QString& section, const QString& name, const QString& value)
{
    // Lines are split on CR, and an LF directly after a CR is dropped, so CRLF and bare CR breaks
    // both work; empty lines are discarded. For example, "a\r\nb\r\n" splits into "a", "\nb" and
    // "\n", and is written as the two strings a and b.
    QStringList strings;
    const QStringList lines = value.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (i > 0 && line.startsWith(QLatin1Char('\n'))) line.remove(0, 1);
        if (!line.isEmpty()) strings.append(line);
    }
    FStore->WriteMultiString(KeyPath(section), name, strings);
}

QString TFixedRegIniFile::ReadStrings(const QString& section, const QString& name, const QString& defaultValue) const
{
    const QString path = KeyPath(section);
    // A multi-string value is joined with CR alone, a form WriteStrings splits back. Any other
    // type falls back to ReadString.
    if (FStore->GetDataType(path, name) == rdMultiString)
        return FStore->ReadMultiString(path, name).join(QLatin1Char('\r'));
    return ReadString(section, name, defaultValue);
}

int64_t TFixedRegIniFile::ReadInteger(const QString& section, const QString& name, int64_t defaultValue) const
{
    const QString path = KeyPath(section);
    // A native integer is returned as stored. String values are parsed after trimming, so " 42 "
    // gives 42, while "4x" or an empty string gives the default. Every other type gives the
    // default.
    switch (FStore->GetDataType(path, name)) {
    case rdInteger: return FStore->ReadInteger(path, name);
    case rdString:
    case rdExpandString: {
        bool ok = false;
        const qlonglong value = FStore->ReadString(path, name).trimmed().toLongLong(&ok);
        return ok ? value : defaultValue;
    }
    default: return defaultValue;
    }
}

void TFixedRegIniFile::WriteInteger(const QString& section, const QString& name, int64_t value)
{
    // Integers are stored as decimal text rather than as native integer values; ReadInteger
    // accepts both forms.
    WriteString(section, name, QString::number(value));
}

QString TFixedRegIniFile::ReadString(const QString& section, const QString& name, const QString& defaultValue) const
{
    const QString path = KeyPath(section);
    // A missing value gives the default, and a native integer comes back as decimal text. Every
    // other type is read as a string by the store.
    switch (FStore->GetDataType(path, name)) {
    case rdUnknown: return defaultValue;
    case rdInteger: return QString::number(FStore->ReadInteger(path, name));
    default: return FStore->ReadString(path, name);
    }
}

void TFixedRegIniFile::WriteString(const QString& section, const QString& name, const QString& value)
{
    FStore->WriteString(KeyPath(section), name, value);
}

void TFixedRegIniFile::CreateKey(const QString& section) { FStore->CreateKey(KeyPath(section)); }

bool TFixedRegIniFile::KeyExists(const QString& section) const { return FStore->KeyExists(KeyPath(section)); }

void TFixedRegIniFile::EraseSection(const QString& section) { FStore->DeleteKey(KeyPath(section)); }

QStringList TFixedRegIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    // Each line is name=value, with multi-string values joined by CR as ReadStrings returns them.
    // For example, value Mode holding "2" yields "Mode=2".
    for (const QString& name : FStore->GetValueNames(KeyPath(section)))
        lines.append(name + QLatin1Char('=') + ReadStrings(section, name, QString()));
    return lines;
}

// ---- TConfigurationSectionList ----

TConfigurationSectionList::~TConfigurationSectionList() { Clear(); }

void TConfigurationSectionList::Add(TConfigurationSection* section) { FSections.push_back(section); }

// Removing a section that is not in the list deletes nothing, because Extract then returns null.
void TConfigurationSectionList::Remove(TConfigurationSection* section) { delete Extract(section); }

TConfigurationSection* TConfigurationSectionList::Extract(TConfigurationSection* section)
{
    // Only the first occurrence is taken out. Null is returned when the section is absent, which
    // happens in the section destructor when Clear has already popped it.
    auto it = std::find(FSections.begin(), FSections.end(), section);
    if (it == FSections.end()) return nullptr;
    FSections.erase(it);
    return section;
}

void TConfigurationSectionList::Clear()
{
    // A section leaves this list as it dies, so take each out first.
    while (!FSections.empty()) {
        // Sections are deleted in reverse order of addition.
        TConfigurationSection* section = FSections.back();
        FSections.pop_back();
        delete section;
    }
}

// ---- property helpers ----

namespace {
// Sets how a property is kept in the store. Ordinals and chars are kept as integer text, floats
// and dates as 8-byte binary, strings as text, 64-bit integers as bit strings, string lists as
// UTF-16 binary, and objects under subkeys. skNone is not stored.
enum TStoredKind { skNone, skOrdinal, skChar, skFloat, skDateTime, skString, skInt64, skStrings, skObject };

TStoredKind KindOf(const QMetaProperty& property)
{
    const QMetaType type = property.metaType();
    // TDateTime is tested first so it is never taken as another kind. Enums and small integers
    // both become ordinals.
    if (type == QMetaType::fromType<TDateTime>()) return skDateTime;
    if (property.isEnumType()) return skOrdinal;
    if (type.flags() & QMetaType::PointerToQObject) return skObject;
    if (IsSmallIntegerType(type)) return skOrdinal;
    switch (type.id()) {
    case QMetaType::QChar: return skChar;
    case QMetaType::Double:
    case QMetaType::Float: return skFloat;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return skInt64;
    case QMetaType::QString: return skString;
    case QMetaType::QStringList: return skStrings;
    default: break;
    }
    // Value types with a registered text form (identifiers, language identifiers) are stored as text.
    return FindPropertyType(type) ? skString : skNone;
}

QList<QMetaProperty> SortedProperties(const QObject* instance)
{
    // Sorting by CompareText on the names fixes the order in which values are written, read and
    // searched by GetKey. stable_sort keeps declaration order for names that compare equal.
    QList<QMetaProperty> properties = PublishedProperties(instance->metaObject());
    std::stable_sort(properties.begin(), properties.end(), [](const QMetaProperty& a, const QMetaProperty& b) {
        return CompareText(QString::fromLatin1(a.name()), QString::fromLatin1(b.name())) < 0;
    });
    return properties;
}

QString Int64ToBits(uint64_t value)
{
    // Bit 63 comes first: 5 gives 61 '0' characters followed by "101".
    QString bits(64, QLatin1Char('0'));
    for (int i = 0; i < 64; ++i)
        if (value & (uint64_t(1) << (63 - i))) bits[i] = QLatin1Char('1');
    return bits;
}

uint64_t BitsToInt64(const QString& bits)
{
    // Characters are read left to right as bits 63 downward, so a short string fills the high bits
    // ("1" gives 1<<63). Characters past the 64th are ignored, and anything other than '1' counts
    // as 0, so damaged text never throws.
    uint64_t value = 0;
    for (int i = 0; i < 64 && i < bits.size(); ++i)
        if (bits[i] == QLatin1Char('1')) value |= uint64_t(1) << (63 - i);
    return value;
}

// Ordinals keep their declared default when the store holds nothing.
QVariant OrdinalDefault(const QObject* instance, const QMetaProperty& property)
{
    // A conversion error in the declared default counts as having no default, so the property's
    // current value is used instead.
    try {
        const QVariant def = PropertyDefault(instance->metaObject(), property);
        if (def.isValid()) return def;
    } catch (const EConvertError&) {
    }
    return property.read(instance);
}

int64_t OrdinalOf(const QMetaProperty& property, const QVariant& value)
{
    // A char's ordinal is its UTF-16 code unit, and a Boolean's is 0 or 1.
    if (property.metaType().id() == QMetaType::QChar) return value.value<QChar>().unicode();
    if (property.metaType().id() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    if (property.isEnumType()) {
        // Enum and flag values come back as their own types; their integer is what counts.
        QVariant v = value;
        if (v.convert(QMetaType::fromType<int>())) return v.toInt();
    }
    // Other ordinals, and enums whose value fails to convert to int, use the variant's 64-bit
    // integer.
    return value.toLongLong();
}

QVariant OrdinalValue(const QMetaProperty& property, int64_t ordinal)
{
    // Returns an invalid variant when the stored number cannot be a value of the property's type,
    // and the caller then keeps the default. Any nonzero number is true.
    switch (property.metaType().id()) {
    case QMetaType::Bool: return QVariant(ordinal != 0);
    case QMetaType::QChar:
        // Numbers that do not fit one UTF-16 code unit, such as 70000, are rejected.
        if (ordinal < 0 || ordinal > 0xFFFF) return {};
        return QVariant::fromValue(QChar(static_cast<char16_t>(ordinal)));
    default: break;
    }
    if (property.isEnumType()) {
        // Numbers outside both the signed and the unsigned 32-bit ranges are rejected.
        if (ordinal < INT32_MIN || ordinal > UINT32_MAX) return {};
        const QMetaEnum e = property.enumerator();
        // A number that names no value of a plain enumeration is damage, not a value.
        if (!e.isFlag() && !e.valueToKey(static_cast<int>(ordinal))) return {};
        // Flag enumerations skip the name check, because a combination of flags need not match a
        // single key.
        return QVariant(static_cast<int>(ordinal));
    }
    try {
        return PropertyValueFromText(property, QString::number(ordinal)); // range-checked per type
    } catch (const EConvertError&) {
        return {};
    }
}

QByteArray StringsToBinary(const QStringList& lines)
{
    // Each line gets a CRLF terminator, and each UTF-16 code unit becomes two little-endian bytes,
    // so ["ab"] becomes "ab\r\n" in 8 bytes. An empty list gives empty data.
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    QByteArray data(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i) qToLittleEndian<quint16>(text[i].unicode(), data.data() + 2 * i);
    return data;
}

QStringList BinaryToStrings(const QByteArray& data)
{
    // Halving the size drops an odd trailing byte. The text is then split into lines by
    // TStringList, which finds the CRLF terminators that StringsToBinary writes.
    QString text(data.size() / 2, QChar());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(data.constData() + 2 * i));
    TStringList list;
    list.SetText(text);
    return list.Strings();
}
} // namespace

// ---- TConfigurationSection ----

TConfigurationSection::TConfigurationSection(TConfigurationSection* owner) : FOwner(owner)
{
    // Registering with the owner means the owner deletes this section when it clears its own list.
    if (FOwner) FOwner->FSections.Add(this);
}

TConfigurationSection::~TConfigurationSection()
{
    // Children are deleted first. This section then takes itself out of its owner's list, so the
    // owner never deletes it a second time. When the owner's Clear is what deletes it, Extract
    // finds nothing.
    FSections.Clear();
    if (FOwner) FOwner->FSections.Extract(this);
}

void TConfigurationSection::Save(const QString& key)
{
    // With purging on, the key is erased first, so values that are no longer produced do not
    // survive the save.
    if (FPurgeOnWrite) GetRegistry().EraseSection(key);
    Write(key, this);
}

void TConfigurationSection::Load(const QString& key) { Read(key, this); }

void TConfigurationSection::Write(const QString& key, QObject* instance)
{
    TFixedRegIniFile& registry = GetRegistry();
    // The key is created even for a null instance, so an empty object still leaves its key behind.
    registry.CreateKey(key);
    if (!instance) return;
    // An object that implements IConfigurationSection writes itself, and its properties are not
    // walked.
    if (auto* custom = dynamic_cast<IConfigurationSection*>(instance)) {
        custom->SaveToRegistry(registry, key);
        return;
    }
    for (const QMetaProperty& property : SortedProperties(instance)) {
        if (!property.isStored()) continue;
        const QString name = QString::fromLatin1(property.name());
        const QVariant value = property.read(instance);
        // Ordinals go through WriteInteger and so end up as decimal text. 64-bit integers become a
        // 64-character bit string from Int64ToBits.
        switch (KindOf(property)) {
        case skOrdinal:
        case skChar: registry.WriteInteger(key, name, OrdinalOf(property, value)); break;
        case skFloat: registry.WriteFloat(key, name, value.toDouble()); break;
        case skDateTime: registry.WriteDateTime(key, name, value.value<TDateTime>()); break;
        case skString: registry.WriteString(key, name, PropertyValueToText(property, value)); break;
        case skInt64: registry.WriteString(key, name, Int64ToBits(value.toULongLong())); break;
        case skStrings: registry.WriteBinaryData(key, name, StringsToBinary(value.toStringList())); break;
        case skObject: {
            QObject* object = value.value<QObject*>();
            // Keys are joined by plain concatenation, so key must be empty or end in a backslash:
            // key "Options\" and property Font give "Options\Font\".
            const QString subkey = key + name + QLatin1Char('\\');
            if (auto* section = qobject_cast<TConfigurationSection*>(object)) {
                // A held section saves through its own Save, so its purge setting and any override
                // apply.
                section->Save(subkey);
                break;
            }
            // A list keeps its text in a value of the parent key, and its own key only when it has
            // something to keep there.
            if (const auto* list = dynamic_cast<const TStringList*>(object)) {
                registry.WriteBinaryData(key, name, StringsToBinary(list->Strings()));
                if (!dynamic_cast<const IConfigurationSection*>(object) && PublishedProperties(object->metaObject()).isEmpty())
                    break;
            }
            // Any other held object is written under its own subkey. So is a list that has
            // published properties or writes itself.
            Write(subkey, object);
            break;
        }
        case skNone: break;
        }
    }
}

void TConfigurationSection::Read(const QString& key, QObject* instance)
{
    // The null check comes before GetRegistry, so a null instance reads nothing and never touches
    // the registry.
    if (!instance) return;
    TFixedRegIniFile& registry = GetRegistry();
    if (auto* custom = dynamic_cast<IConfigurationSection*>(instance)) {
        custom->LoadFromRegistry(registry, key);
        return;
    }
    // The default BeforeRead calls SetDefaults before any value is read. Values absent from the
    // store therefore end up at their defaults rather than at their earlier state.
    if (auto* section = qobject_cast<TConfigurationSection*>(instance)) section->BeforeRead();
    for (const QMetaProperty& property : SortedProperties(instance)) {
        const QString name = QString::fromLatin1(property.name());
        const TStoredKind kind = KindOf(property);
        if (kind == skObject) {
            QObject* object = property.read(instance).value<QObject*>();
            const QString subkey = key + name + QLatin1Char('\\');
            if (auto* section = qobject_cast<TConfigurationSection*>(object)) {
                section->Load(subkey);
                continue;
            }
            if (auto* list = dynamic_cast<TStringList*>(object)) {
                try {
                    // Only data of positive size replaces the list's lines; a missing or empty
                    // value leaves them as they are.
                    if (registry.GetDataSize(key, name) > 0) {
                        const QStringList lines = BinaryToStrings(registry.ReadBinaryData(key, name));
                        list->Clear();
                        list->AddStrings(lines);
                    }
                } catch (const ERegistryException&) {
                    // A value of another type keeps the list as it is, as for any damaged value.
                }
            }
            // Lists and other held objects then read their own properties from the subkey. A list
            // without published properties or a custom reader finds nothing there.
            Read(subkey, object);
            continue;
        }
        // Read-only properties and those with no storage kind are skipped. Held objects were
        // handled above, even on read-only properties, since only their contents are loaded.
        if (kind == skNone || !property.isWritable()) continue;
        // A damaged value must not stop the start-up: the property keeps what it has.
        try {
            QVariant value;
            switch (kind) {
            case skOrdinal:
            case skChar: {
                // The stored number, or the default's ordinal when nothing is stored, is mapped
                // back to a value. A number the type cannot hold, such as 7 for an enumeration
                // without a value 7, falls back to the default.
                const QVariant def = OrdinalDefault(instance, property);
                value = OrdinalValue(property, registry.ReadInteger(key, name, OrdinalOf(property, def)));
                if (!value.isValid()) value = def;
                break;
            }
            // The current value serves as the default. A value that is not 8 bytes raises
            // ERegistryException, which is caught below, leaving the property unchanged.
            case skFloat: value = registry.ReadFloat(key, name, property.read(instance).toDouble()); break;
            case skDateTime:
                value = QVariant::fromValue(TDateTime(registry.ReadFloat(key, name, property.read(instance).value<TDateTime>())));
                break;
            case skString:
                // A reported size of 0 still counts, so an empty stored text is read and converted
                // like any other. A conversion error is caught below.
                if (registry.GetDataSize(key, name) >= 0)
                    value = PropertyValueFromText(property, registry.ReadString(key, name, QString()));
                break;
            case skInt64: {
                const QVariant def = OrdinalDefault(instance, property);
                // The default's bits are the fallback text, so a missing value yields the default.
                // The 64 bits are then taken as signed or unsigned according to the property's
                // type.
                const uint64_t bits = BitsToInt64(registry.ReadString(key, name, Int64ToBits(def.toULongLong())));
                value = property.metaType().id() == QMetaType::LongLong ? QVariant(static_cast<qlonglong>(bits))
                                                                         : QVariant(static_cast<qulonglong>(bits));
                break;
            }
            case skStrings:
                // Only data of positive size replaces the list, the same rule as for held string
                // lists.
                if (registry.GetDataSize(key, name) > 0) value = BinaryToStrings(registry.ReadBinaryData(key, name));
                break;
            case skObject:
            case skNone: break;
            }
            // An invalid variant means nothing usable was read, and the property keeps its value.
            if (value.isValid()) property.write(instance, value);
        } catch (const ERegistryException&) {
        } catch (const EConvertError&) {
        }
    }
}

QString TConfigurationSection::GetKey() const
{
    // The owner's stored object properties are searched from the end of the sorted order, so if
    // two of them hold this section, the later name wins. The key is the owner's key plus the
    // property name and a backslash.
    if (FOwner) {
        QList<QMetaProperty> properties = SortedProperties(FOwner);
        for (auto it = properties.crbegin(); it != properties.crend(); ++it)
            if (KindOf(*it) == skObject && it->isStored() && it->read(FOwner).value<QObject*>() == this)
                return FOwner->GetKey() + QString::fromLatin1(it->name()) + QLatin1Char('\\');
    }
    // Reached when there is no owner, or when no stored object property of the owner holds this
    // section.
    throw EInvalidOperation(QStringLiteral("TConfigurationSection not published by owner"));
}

void TConfigurationSection::BeforeRead() { SetDefaults(); }

void TConfigurationSection::SetDefaults() {}

void TConfigurationSection::WriteStream(const QString& key, const QString& name, TMemoryStream& stream)
{
    // Stream and registry requests climb the owner chain until they reach a class that answers
    // them itself. A section with no owner raises EInvalidOperation.
    if (!FOwner) throw EInvalidOperation(QStringLiteral("TConfigurationSection not published by owner"));
    FOwner->WriteStream(key, name, stream);
}

void TConfigurationSection::ReadStream(const QString& key, const QString& name, TMemoryStream& stream)
{
    if (!FOwner) throw EInvalidOperation(QStringLiteral("TConfigurationSection not published by owner"));
    FOwner->ReadStream(key, name, stream);
}

TFixedRegIniFile& TConfigurationSection::GetRegistry() const
{
    if (!FOwner) throw EInvalidOperation(QStringLiteral("TConfigurationSection not published by owner"));
    return FOwner->GetRegistry();
}

// The key comes from GetKey, so these overloads work only for a section that its owner publishes.
void TConfigurationSection::WriteStream(const QString& name, TMemoryStream& stream) { WriteStream(GetKey(), name, stream); }

void TConfigurationSection::ReadStream(const QString& name, TMemoryStream& stream) { ReadStream(GetKey(), name, stream); }

TConfigurationSection* TConfigurationSection::SectionByName(const QString& name) const
{
    // Names are looked up as Latin-1. Null comes back when no such published property exists, when
    // it is not an object property, or when the object it holds is not a section.
    const QByteArray latin = name.toLatin1();
    const QMetaProperty property = FindPublishedProperty(metaObject(), latin.constData());
    if (!property.isValid() || KindOf(property) != skObject) return nullptr;
    return qobject_cast<TConfigurationSection*>(property.read(this).value<QObject*>());
}

namespace {
// The Boolean "Enabled" of Object when it has one.
std::optional<bool> EnabledOf(const QObject* object)
{
    // Only a published Boolean named Enabled counts. A property of that name with another type
    // gives no answer, just as a missing property does.
    const QMetaProperty property = FindPublishedProperty(object->metaObject(), "Enabled");
    if (!property.isValid() || property.metaType().id() != QMetaType::Bool) return std::nullopt;
    return property.read(object).toBool();
}

void AssignObject(QObject* dest, const QObject* source, bool disabled);

// Dest's published properties from the same-named ones of Source, by kind; Booleans become False
// when Disabled.
void AssignProperties(QObject* dest, const QObject* source, bool disabled)
{
    // Dest's published properties drive the copy, so properties that only the source has are
    // ignored. A property is copied only when the source has one of the same name and the same
    // storage kind.
    for (const QMetaProperty& property : PublishedProperties(dest->metaObject())) {
        const QMetaProperty from = FindPublishedProperty(source->metaObject(), property.name());
        const TStoredKind kind = KindOf(property);
        if (!from.isValid() || KindOf(from) != kind) continue;
        if (kind == skObject) {
            QObject* target = property.read(dest).value<QObject*>();
            const QObject* origin = from.read(source).value<QObject*>();
            // Null objects on either side are skipped. Held objects are filled in place, never
            // replaced.
            if (!target || !origin) continue;
            // A held object is disabled only where it says whether it is enabled.
            AssignObject(target, origin, disabled && EnabledOf(origin).has_value());
            continue;
        }
        if (kind == skNone || !property.isWritable()) continue;
        QVariant value = from.read(source);
        // Disabling forces every Boolean false, Enabled included. Read-only properties and those
        // with no storage kind were skipped above.
        if (disabled && property.metaType().id() == QMetaType::Bool) value = false;
        property.write(dest, value);
    }
}

void AssignObject(QObject* dest, const QObject* source, bool disabled)
{
    // String list lines and string-value entries are copied before the properties, replacing
    // dest's contents.
    if (auto* lines = dynamic_cast<TStringList*>(dest))
        if (const auto* sourceLines = dynamic_cast<const TStringList*>(source)) {
            lines->Clear();
            lines->AddStrings(sourceLines->Strings());
        }
    if (auto* values = qobject_cast<TConfigurationStringValues*>(dest))
        if (const auto* sourceValues = qobject_cast<const TConfigurationStringValues*>(source))
            values->Assign(sourceValues->Strings());
    // Disabling spreads downward. Once a source is disabled or has Enabled false, Booleans in it,
    // and in nested objects that have Enabled, are set false. For example, copying a section whose
    // Enabled is false clears all of its Booleans.
    AssignProperties(dest, source, disabled || EnabledOf(source) == false);
}
} // namespace

void TConfigurationSection::Assign(const QObject* source)
{
    // Only a section may be the source. Anything else raises EConvertError naming both classes,
    // with "nil" written for a null source.
    if (!qobject_cast<const TConfigurationSection*>(source))
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                                .arg(source ? QString::fromLatin1(source->metaObject()->className()) : QStringLiteral("nil"),
                                     QString::fromLatin1(metaObject()->className())));
    AssignObject(this, source, false);
}

// ---- TConfigurationStringValues ----

TConfigurationStringValues::TConfigurationStringValues(TConfigurationSection* owner) : TConfigurationSection(owner)
{
    // Purging makes every Save erase the key first, so names removed from the list do not remain
    // in the store.
    SetPurgeOnWrite(true);
}

void TConfigurationStringValues::Save(const QString& key)
{
    TConfigurationSection::Save(key);
    // The name=value pairs are written after the properties, into the same key.
    WriteValues(key);
}

void TConfigurationStringValues::Load(const QString& key)
{
    TConfigurationSection::Load(key);
    // A missing key means nothing has been saved there, so SetDefaults runs instead of reading
    // pairs.
    if (GetRegistry().KeyExists(key))
        ReadValues(key);
    else
        SetDefaults();
}

// Reading starts from an empty list rather than from SetDefaults. Load calls SetDefaults only when
// the key is missing.
void TConfigurationStringValues::BeforeRead() { FStrings.Clear(); }

void TConfigurationStringValues::WriteValues(const QString& key)
{
    TFixedRegIniFile& registry = GetRegistry();
    // Each entry becomes a string value named by the part before '=' and holding the part after
    // it.
    for (int i = 0; i < FStrings.Count(); ++i) registry.WriteString(key, FStrings.Names(i), FStrings.ValueFromIndex(i));
}

// Values come back as name=value lines from ReadSectionValues and are appended to the list that
// BeforeRead emptied.
void TConfigurationStringValues::ReadValues(const QString& key) { FStrings.AddStrings(GetRegistry().ReadSectionValues(key)); }

void TConfigurationStringValues::Assign(const QObject* source)
{
    // A string list or another string-value list replaces the entries. Any other source goes to
    // the section rule, which throws unless the source is a section.
    if (const auto* lines = dynamic_cast<const TStringList*>(source)) {
        Assign(*lines);
        return;
    }
    if (const auto* values = qobject_cast<const TConfigurationStringValues*>(source)) {
        Assign(values->Strings());
        return;
    }
    TConfigurationSection::Assign(source);
}

void TConfigurationStringValues::AssignTo(TStringList& dest) const
{
    // Dest's lines are replaced, not added to.
    dest.Clear();
    dest.AddStrings(FStrings.Strings());
}

// ---- TConfiguration ----

TConfiguration::TConfiguration(const QString& path, std::shared_ptr<TRegistryStore> store)
    : FRegistry(std::make_unique<TFixedRegIniFile>(store ? std::move(store) : TRegistryStore::OpenCurrentUser(), path))
{
}

TConfiguration::~TConfiguration() = default;

void TConfiguration::WriteStream(const QString& key, const QString& name, TMemoryStream& stream)
{
    FRegistry->WriteBinaryData(key, name, stream.ToByteArray());
}

void TConfiguration::ReadStream(const QString& key, const QString& name, TMemoryStream& stream)
{
    // The stream is emptied first, so a missing or empty value leaves an empty stream. Otherwise
    // the bytes are written from position 0, and the stream is rewound for the caller to read.
    stream.Clear();
    const int size = FRegistry->GetDataSize(key, name);
    if (size < 1) return;
    const QByteArray data = FRegistry->ReadBinaryData(key, name);
    stream.SetSize(data.size());
    stream.SetPosition(0);
    stream.WriteBytes(data);
    stream.SetPosition(0);
}

void TConfiguration::SetSubPath(const QString& value)
{
    // A trailing backslash is added because subkeys are joined by concatenation, so
    // "Profiles\Main" becomes "Profiles\Main\". An empty sub-path stays empty and means the base
    // key.
    FSubPath = value;
    if (!FSubPath.isEmpty() && !FSubPath.endsWith(QLatin1Char('\\'))) FSubPath += QLatin1Char('\\');
}

void TConfiguration::WriteConfig()
{
    // The update guard spans the whole recursive save, so the store's writes are grouped until it
    // goes out of scope.
    TUpdateGuard<TRegistryStore> batch(&FRegistry->Store());
    Save(FSubPath);
}

// Reading takes no update guard.
void TConfiguration::ReadConfig() { Load(FSubPath); }

void TConfiguration::WriteObject(const QString& key, QObject* instance)
{
    // An object outside the section tree is written with the same grouping of store updates.
    TUpdateGuard<TRegistryStore> batch(&FRegistry->Store());
    Write(key, instance);
}

void TConfiguration::ReadObject(const QString& key, QObject* instance) { Read(key, instance); }
