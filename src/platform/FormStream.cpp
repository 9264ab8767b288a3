/*
 * Converts form records between a tree of TFormObject, TFormProperty and TFormValue, the binary
 * stream headed by TPF0, an indented text form, and a resource file around the binary.
 * TFormBinaryReader and TFormBinaryWriter walk the tree recursively; TFormLexer splits text into
 * tokens that TFormTextParser takes with up to three tokens of lookahead, and TFormTextWriter
 * prints the tree. Each reader and writer counts its own nesting through TNesting. Faults raise
 * EFormStreamError, overlong text EFormTextTooLong, and the FormStream entry points turn
 * TBinaryReader failures into EFormStreamError.
 */
#include "FormStream.h"

#include "BinaryReader.h"
#include "CodePages.h"

#include <QtEndian>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <locale.h>
#include <optional>
#include <string>
#include <type_traits>

// Extended values are printed and parsed through long double, which must be the very format stored.
static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10, "long double must be the 80-bit extended format");
// Extended values move between TExtended and long double by a ten-byte memcpy, which needs this
// stored byte order.
static_assert(std::endian::native == std::endian::little, "extended values are copied as stored");

namespace {

// Every binary record starts with these four bytes; WrapResource and UnwrapResource check them
// too.
constexpr char Signature[] = "TPF0";
// AsString decodes vaString and vaLString bytes with this code page; TFormValue::String puts only
// ASCII there.
constexpr uint32_t NarrowCodePage = 1252;
// Characters of string content on one line of the text form before it goes on with " +".
constexpr int StringLineLength = 64;
// Bytes of binary data per line of the text form, printed as 64 hexadecimal digits.
constexpr int BinaryLineBytes = 32;
// No number needs more characters than this to say any value exactly; longer ones are refused rather
// than handed to a conversion whose time grows with their length.
constexpr qsizetype MaxNumberLength = 400;
// An object's first byte with this high nibble is a flags byte, not the class name's length byte.
constexpr uint8_t FilerPrefix = 0xF0;
// Low-nibble flag bits accepted; any other of the low four bits set is refused on reading and on
// writing.
constexpr uint8_t KnownFilerFlags = 0x07;
constexpr uint16_t RT_RCDATA = 10;
// Longest resource name WrapResource accepts, counted after upper-casing.
constexpr int MaxResourceName = 70;

// The names stream values use: identifiers, dotted for nested objects and component references.
bool IsIdentStart(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsIdentChar(uint8_t c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Each dot-separated part must start with a letter, underscore or byte of 0x80 or above and go on
// with those or digits: "Form1.Button1" passes, while an empty name, "a..b", ".a", "a." and "1a"
// fail.
bool IsIdent(const QByteArray& name)
{
    bool partStart = true;
    for (const char ch : name) {
        const auto c = uint8_t(ch);
        if (c == '.') {
            if (partStart) return false;
            partStart = true;
        } else if (partStart ? IsIdentStart(c) : IsIdentChar(c)) {
            partStart = false;
        } else {
            return false;
        }
    }
    return !partStart;
}

// ASCII letters only: names may hold UTF-8, whose bytes no case folding may touch.
bool SameText(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = char(y + ('a' - 'A'));
        if (x != y) return false;
    }
    return true;
}

// Identifiers the text form reads as other values, so that no ident can stand for them.
bool IsValueWord(const QByteArray& name) { return SameText(name, "True") || SameText(name, "False") || SameText(name, "nil"); }

// Bytes of a name for a message: printable ASCII as is, the rest as \xNN, shortened.
QString Shown(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size() && i < 40; ++i) {
        const auto c = uint8_t(bytes[i]);
        // A backslash is escaped too, so a \x sequence in the message stands for exactly one byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') text += QChar(c);
        else text += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    // Names over 40 bytes show their first 40 and an ellipsis.
    if (bytes.size() > 40) text += QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Format faults in this file are raised through here as EFormStreamError.
[[noreturn]] void Fail(const QString& message) { throw EFormStreamError(message); }

// Singles are held as doubles; a NaN keeps its payload (and a signalling NaN stays one), which the
// hardware conversions do not promise.
double SingleToDouble(uint32_t bits)
{
    // For a NaN the 23 payload bits move to the top of the double's 52-bit fraction (shift 29)
    // with the sign kept, so DoubleToSingle takes them back unchanged; other values convert as
    // usual.
    if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x7FFFFFu) != 0)
        return std::bit_cast<double>((uint64_t(bits >> 31) << 63) | (uint64_t(0x7FF) << 52) | (uint64_t(bits & 0x7FFFFFu) << 29));
    return double(std::bit_cast<float>(bits));
}

uint32_t DoubleToSingle(double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    if (std::isnan(value)) {
        // The top 23 fraction bits come back; a payload held only in the low 29 bits would leave
        // zero, which with the all-ones exponent reads as infinity, so the quiet bit 0x400000 is
        // set instead.
        uint32_t payload = uint32_t(bits >> 29) & 0x7FFFFFu;
        if (payload == 0) payload = 0x400000u;
        return (uint32_t(bits >> 63) << 31) | 0x7F800000u | payload;
    }
    return std::bit_cast<uint32_t>(float(value));
}

// The ten little-endian bytes of TExtended are a 64-bit mantissa with an explicit integer bit,
// then 15 exponent bits and the sign bit.
uint64_t Mantissa(const TExtended& e) { return qFromLittleEndian<uint64_t>(e.Bytes); }
uint16_t SignExponent(const TExtended& e) { return qFromLittleEndian<uint16_t>(e.Bytes + 8); }

// A value the decimal form reproduces: zero, a denormal or a normal number with its integer bit as
// the hardware keeps it.
bool IsCanonicalNumber(const TExtended& e)
{
    const int exponent = SignExponent(e) & 0x7FFF;
    const bool integerBit = Mantissa(e) >> 63;
    // An all-ones exponent is an infinity or NaN; a zero exponent with the integer bit set, or a
    // non-zero one without it, is a form the hardware does not produce. These go to the text as
    // Extended($hex).
    if (exponent == 0x7FFF) return false;
    return exponent == 0 ? !integerBit : integerBit;
}

long double ToLongDouble(const TExtended& e)
{
    long double value = 0;
    // Only the ten bytes of the 80-bit format are copied; a wider long double keeps the rest of
    // its zero start.
    std::memcpy(&value, e.Bytes, 10);
    return value;
}

TExtended FromLongDouble(long double value)
{
    TExtended e;
    std::memcpy(e.Bytes, &value, 10);
    return e;
}

// Numbers are written and read the same way whatever locale the application set.
locale_t CLocale()
{
    // Made once and kept for the process; the strto*_l calls read with it, so a decimal comma in
    // the user's locale cannot change a number.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// The shortest decimal that gives the value back; always with a point or an exponent, so that it
// never reads as an integer.
template <typename T>
QByteArray Decimal(T value)
{
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, result.ptr - buffer);
    // 1.0 prints as "1" and gets ".0" added; "1e+20" keeps its exponent as is.
    if (!text.contains('.') && !text.contains('e')) text += ".0";
    return text;
}

// Upper-case hexadecimal, zero-padded on the left to digits places, as the bit-pattern forms print
// it.
QByteArray Hex(uint64_t value, int digits) { return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0'); }

// Currency is held as the value times 10000: -12345 gives "-1.2345", and 10000 gives "1.0",
// trailing zeros trimmed to one.
QByteArray CurrencyText(int64_t value)
{
    const bool negative = value < 0;
    // Unsigned negation gives INT64_MIN a magnitude too.
    const uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
    QByteArray fraction = QByteArray::number(magnitude % 10000).rightJustified(4, '0');
    while (fraction.size() > 1 && fraction.endsWith('0')) fraction.chop(1);
    return (negative ? "-" : "") + QByteArray::number(magnitude / 10000) + '.' + fraction;
}

bool IsIntegerType(uint8_t type) { return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64; }

// A depth counter for nested objects, lists and collections.
class TNesting {
public:
    // Counts one level up. Past MaxDepth the count goes back down before tooDeep runs, because
    // every tooDeep given here throws, and a constructor that throws never reaches the destructor.
    TNesting(int& depth, const std::function<void()>& tooDeep) : FDepth(depth)
    {
        if (++FDepth > FormStream::MaxDepth) {
            --FDepth;
            tooDeep();
        }
    }
    // Leaving the guard's scope takes the level off again, also when an exception passes through.
    ~TNesting() { --FDepth; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

private:
    int& FDepth;
};

// ---------------------------------------------------------------------------------------------------
// Binary form

class TFormBinaryReader {
public:
    // R is held by reference; reading moves its offset on.
    explicit TFormBinaryReader(TBinaryReader& reader) : R(reader) {}

    // A record is the four signature bytes and one object.
    TFormObject Record()
    {
        const int64_t at = R.Offset();
        if (R.ReadBytes(4, "the form signature") != QByteArray(Signature))
            FailAt(at, QStringLiteral("No form signature (TPF0)"));
        return Object();
    }

    std::vector<TFormProperty> Properties()
    {
        std::vector<TFormProperty> properties;
        // Each property opens with its name's length byte, so a zero byte there is the empty name
        // that ends the list.
        while (Peek("a property name") != 0) {
            TFormProperty property;
            property.Name = Identifier("a property name", QStringLiteral("property name"));
            property.Value = Value();
            properties.push_back(std::move(property));
        }
        // Steps over that ending zero.
        R.Skip(1);
        return properties;
    }

private:
    [[noreturn]] void FailAt(int64_t offset, const QString& what) const
    {
        Fail(QStringLiteral("%1 at offset %2 of the form stream.").arg(what).arg(R.Base() + offset));
    }

    // Returned as a prvalue, which C++17 builds in place, so the deleted copy is never needed and
    // the count rises once. The lambda runs only inside that constructor, while at still lives.
    TNesting Nest(int64_t at)
    {
        return TNesting(FDepth, [&] { FailAt(at, QStringLiteral("Nesting deeper than %1 levels").arg(FormStream::MaxDepth)); });
    }

    // Reads the byte at the current offset without moving past it.
    uint8_t Peek(const char* what) const { return R.U8(R.Offset(), what); }

    // A length byte followed by that many bytes, 0 to 255.
    QByteArray ShortString(const char* what)
    {
        const uint8_t length = R.ReadU8(what);
        return R.ReadBytes(length, what);
    }

    QByteArray Identifier(const char* what, const QString& kind)
    {
        const int64_t at = R.Offset();
        QByteArray name = ShortString(what);
        if (!IsIdent(name)) FailAt(at, QStringLiteral("Invalid %1 %2").arg(kind, Shown(name)));
        return name;
    }

    TFormObject Object()
    {
        const int64_t at = R.Offset();
        const TNesting nesting = Nest(at);
        TFormObject object;
        const uint8_t prefix = Peek("a component");
        // A class name's length byte lies below 0xF0 unless the writer put a prefix before it, so
        // the high nibble tells a flags byte apart.
        if ((prefix & 0xF0) == FilerPrefix) {
            R.Skip(1);
            if (prefix & ~KnownFilerFlags & 0x0F) FailAt(at, QStringLiteral("Unknown filer flags $%1").arg(prefix, 2, 16, QLatin1Char('0')));
            object.Flags = TFilerFlags::FromBits(prefix & KnownFilerFlags);
            if (object.Flags.Contains(ffChildPos)) {
                const int64_t posAt = R.Offset();
                // The child position is an integer value of any width; a value of any other type
                // is refused.
                const TFormValue position = Value();
                if (!position.IsInteger()) FailAt(posAt, QStringLiteral("A child position that is no integer"));
                object.ChildPos = position.Int;
            }
        }
        object.ClassName = Identifier("a class name", QStringLiteral("class name"));
        const int64_t nameAt = R.Offset();
        object.Name = ShortString("a component name");
        // A zero length byte gives an empty name, which is allowed for an unnamed component.
        if (!object.Name.isEmpty() && !IsIdent(object.Name))
            FailAt(nameAt, QStringLiteral("Invalid component name %1").arg(Shown(object.Name)));
        // Properties come first; children then follow up to the zero byte that ends the object.
        object.Properties = Properties();
        while (Peek("a child component") != 0) object.Children.push_back(Object());
        R.Skip(1);
        return object;
    }

    TFormValue Value()
    {
        const int64_t at = R.Offset();
        TFormValue v;
        const uint8_t type = R.ReadU8("a value type");
        // Codes above vaDouble are refused before the byte becomes a TValueType, so the switch
        // sees only listed types.
        if (type > vaDouble) FailAt(at, QStringLiteral("Unknown value type %1").arg(type));
        v.Type = TValueType(type);
        switch (v.Type) {
        // A zero type byte ends lists; as a value it is refused, and FailAt does not return.
        case vaNull: FailAt(at, QStringLiteral("A null value (type 0) where a value belongs"));
        case vaList: {
            // A list counts as a nesting level; its items are values up to a vaNull byte.
            const TNesting nesting = Nest(at);
            while (Peek("a list value") != vaNull) v.List.push_back(Value());
            R.Skip(1);
            break;
        }
        // Integers are sign-extended from their stored width into Int.
        case vaInt8: v.Int = int8_t(R.ReadU8("an 8-bit integer")); break;
        case vaInt16: v.Int = int16_t(R.ReadU16("a 16-bit integer")); break;
        case vaInt32: v.Int = int32_t(R.ReadU32("a 32-bit integer")); break;
        case vaInt64: v.Int = int64_t(R.ReadU64("a 64-bit integer")); break;
        case vaExtended: {
            const QByteArray bytes = R.ReadBytes(10, "an extended float");
            std::memcpy(v.Extended.Bytes, bytes.constData(), 10);
            break;
        }
        case vaString: v.Bytes = ShortString("a string"); break;
        case vaIdent:
            v.Bytes = Identifier("an identifier", QStringLiteral("identifier"));
            if (IsValueWord(v.Bytes)) FailAt(at, QStringLiteral("Reserved identifier %1").arg(Shown(v.Bytes)));
            break;
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        // Binary data, long strings and UTF-8 strings carry a 32-bit length before their bytes.
        case vaBinary: v.Bytes = R.ReadBytes(R.ReadU32("the length of binary data"), "binary data"); break;
        case vaLString: v.Bytes = R.ReadBytes(R.ReadU32("the length of a long string"), "a long string"); break;
        case vaUTF8String: v.Bytes = R.ReadBytes(R.ReadU32("the length of a UTF-8 string"), "a UTF-8 string"); break;
        case vaWString: {
            const uint32_t count = R.ReadU32("the length of a wide string");
            // count UTF-16 units are decoded at the current offset, then skipped over, two bytes
            // each.
            v.Text = R.Utf16(R.Offset(), count, "a wide string");
            R.Skip(2 * int64_t(count), "a wide string");
            break;
        }
        case vaSet:
            // Set elements are short strings up to an empty one; each must be an identifier.
            for (;;) {
                const int64_t elementAt = R.Offset();
                QByteArray element = ShortString("a set element");
                if (element.isEmpty()) break;
                if (!IsIdent(element)) FailAt(elementAt, QStringLiteral("Invalid set element %1").arg(Shown(element)));
                v.Elements.append(element);
            }
            break;
        case vaCollection: {
            const TNesting nesting = Nest(at);
            // Items run to a zero byte. Each may open with an integer order value and must then
            // have the vaList marker before its properties.
            while (Peek("a collection item") != 0) {
                TFormCollectionItem item;
                if (IsIntegerType(Peek("a collection item"))) {
                    item.HasOrder = true;
                    item.Order = Value().Int;
                }
                const int64_t listAt = R.Offset();
                if (R.ReadU8("a collection item") != vaList) FailAt(listAt, QStringLiteral("A collection item without its list marker"));
                item.Properties = Properties();
                v.Items.push_back(std::move(item));
            }
            R.Skip(1);
            break;
        }
        // A single NaN keeps its payload bits through SingleToDouble.
        case vaSingle: v.Float = SingleToDouble(R.ReadU32("a single float")); break;
        case vaCurrency: v.Int = int64_t(R.ReadU64("a currency value")); break;
        // Dates and doubles are the raw eight bytes of a double.
        case vaDate: v.Float = std::bit_cast<double>(R.ReadU64("a date")); break;
        case vaDouble: v.Float = std::bit_cast<double>(R.ReadU64("a double float")); break;
        }
        return v;
    }

    TBinaryReader& R;
    int FDepth = 0;
};

class TFormBinaryWriter {
public:
    // The bytes written so far; every public call appends to it.
    QByteArray Out;

    void Record(const TFormObject& object)
    {
        Out += Signature;
        Object(object);
    }

    void Properties(const std::vector<TFormProperty>& properties)
    {
        for (const TFormProperty& property : properties) {
            Identifier(property.Name, "property name");
            Value(property.Value);
        }
        // A zero byte ends the list, read back as an empty property name.
        U8(0);
    }

private:
    TNesting Nest()
    {
        return TNesting(FDepth, [] { Fail(QStringLiteral("The form nests deeper than %1 levels and cannot be written.").arg(FormStream::MaxDepth)); });
    }

    void U8(uint8_t v) { Out += char(v); }
    template <typename T>
    void Little(T v)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(v, bytes);
        Out.append(bytes, sizeof(T));
    }

    // Over 255 bytes would not fit the length byte, so it is refused rather than cut.
    void ShortString(const QByteArray& bytes, const char* what)
    {
        if (bytes.size() > 255) Fail(QStringLiteral("%1 is longer than 255 bytes and cannot be written.").arg(QLatin1String(what)));
        U8(uint8_t(bytes.size()));
        Out += bytes;
    }

    void Identifier(const QByteArray& name, const char* what)
    {
        if (!IsIdent(name)) Fail(QStringLiteral("Invalid %1 %2 cannot be written.").arg(QLatin1String(what), Shown(name)));
        ShortString(name, what);
    }

    void Long(const QByteArray& bytes)
    {
        Little(uint32_t(bytes.size()));
        Out += bytes;
    }

    // Written as a full value of the smallest integer type that holds it, where the reader expects
    // an integer value for child positions and order values.
    void Integer(int64_t value)
    {
        const TFormValue v = TFormValue::Integer(value);
        Value(v);
    }

    void Object(const TFormObject& object)
    {
        const TNesting nesting = Nest();
        // A class name of 240 bytes or more has a length byte that reads as a prefix, so it gets one.
        if (!object.Flags.IsEmpty() || object.ClassName.size() >= FilerPrefix) {
            if (object.Flags.Bits() & ~uint64_t(KnownFilerFlags)) Fail(QStringLiteral("Unknown filer flags cannot be written."));
            U8(uint8_t(FilerPrefix | object.Flags.Bits()));
            // The position follows the prefix byte, before the class name, where the reader looks
            // for it.
            if (object.Flags.Contains(ffChildPos)) Integer(object.ChildPos);
        }
        Identifier(object.ClassName, "class name");
        // An unnamed component gets a zero length byte.
        if (!object.Name.isEmpty()) Identifier(object.Name, "component name");
        else U8(0);
        Properties(object.Properties);
        for (const TFormObject& child : object.Children) Object(child);
        U8(0);
    }

    // A TFormValue built by hand can have an Int outside its Type's range; such an Int is refused
    // rather than cut.
    void CheckRange(const TFormValue& v, int64_t low, int64_t high)
    {
        if (v.Int < low || v.Int > high)
            Fail(QStringLiteral("The integer %1 does not fit its value type %2.").arg(v.Int).arg(int(v.Type)));
    }

    void Value(const TFormValue& v)
    {
        // Unknown and null types are refused before any byte is written.
        if (v.Type > vaDouble) Fail(QStringLiteral("Unknown value type %1 cannot be written.").arg(int(v.Type)));
        if (v.Type == vaNull) Fail(QStringLiteral("A null value cannot be written as a value."));
        U8(v.Type);
        switch (v.Type) {
        case vaNull: break;
        case vaList: {
            const TNesting nesting = Nest();
            for (const TFormValue& item : v.List) Value(item);
            U8(vaNull);
            break;
        }
        case vaInt8:
            CheckRange(v, INT8_MIN, INT8_MAX);
            U8(uint8_t(v.Int));
            break;
        case vaInt16:
            CheckRange(v, INT16_MIN, INT16_MAX);
            Little(uint16_t(v.Int));
            break;
        case vaInt32:
            CheckRange(v, INT32_MIN, INT32_MAX);
            Little(uint32_t(v.Int));
            break;
        case vaInt64:
        // Currency, like Int64, is the 64-bit integer in little-endian order.
        case vaCurrency: Little(uint64_t(v.Int)); break;
        case vaExtended: Out.append(reinterpret_cast<const char*>(v.Extended.Bytes), 10); break;
        case vaString: ShortString(v.Bytes, "a string"); break;
        case vaIdent:
            if (IsValueWord(v.Bytes)) Fail(QStringLiteral("The identifier %1 would read as another value.").arg(Shown(v.Bytes)));
            Identifier(v.Bytes, "identifier");
            break;
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        case vaBinary:
        case vaLString:
        case vaUTF8String: Long(v.Bytes); break;
        case vaWString: {
            // Length in UTF-16 units, then each unit in little-endian order.
            Little(uint32_t(v.Text.size()));
            const qsizetype start = Out.size();
            Out.resize(start + 2 * v.Text.size());
            qToLittleEndian<char16_t>(v.Text.utf16(), v.Text.size(), Out.data() + start);
            break;
        }
        case vaSet:
            // Each element as a short string, then an empty string as terminator.
            for (const QByteArray& element : v.Elements) Identifier(element, "set element");
            U8(0);
            break;
        case vaCollection: {
            const TNesting nesting = Nest();
            for (const TFormCollectionItem& item : v.Items) {
                // An order value goes before the item's vaList marker, where the reader checks for
                // an integer type.
                if (item.HasOrder) Integer(item.Order);
                U8(vaList);
                Properties(item.Properties);
            }
            U8(0);
            break;
        }
        // Singles are stored in four bytes; DoubleToSingle keeps a NaN payload.
        case vaSingle: Little(DoubleToSingle(v.Float)); break;
        case vaDate:
        case vaDouble: Little(std::bit_cast<uint64_t>(v.Float)); break;
        }
    }

    int FDepth = 0;
};

// ---------------------------------------------------------------------------------------------------
// Text form

class TFormTextWriter {
public:
    QByteArray Out;
    // Size limit checked at each line end; ObjectBinaryToText sets it from its caller.
    qsizetype MaxSize = FormStream::MaxTextSize;

    // Writes one block: a header such as "object Name: Class", with "inherited" or "inline" in
    // place of object and " [n]" for a child position, then properties and children two columns
    // further in, then "end".
    void Object(const TFormObject& object, int indent)
    {
        const TNesting nesting = Nest();
        Indent(indent);
        if (object.Flags.Bits() & ~uint64_t(KnownFilerFlags)) Fail(QStringLiteral("Unknown filer flags cannot be written."));
        // Both flags together give "inherited inline", which the parser reads back as both.
        if (object.Flags.Contains(ffInherited)) Out += object.Flags.Contains(ffInline) ? "inherited inline " : "inherited ";
        else if (object.Flags.Contains(ffInline)) Out += "inline ";
        else Out += "object ";
        if (!object.Name.isEmpty()) Out += Identifier(object.Name, "component name") + ": ";
        Out += Identifier(object.ClassName, "class name");
        if (object.Flags.Contains(ffChildPos)) Out += " [" + QByteArray::number(object.ChildPos) + ']';
        EndLine();
        for (const TFormProperty& property : object.Properties) Property(property, indent + 2);
        for (const TFormObject& child : object.Children) Object(child, indent + 2);
        Indent(indent);
        Out += "end";
        EndLine();
    }

private:
    TNesting Nest()
    {
        return TNesting(FDepth, [] { Fail(QStringLiteral("The form nests deeper than %1 levels and cannot be written.").arg(FormStream::MaxDepth)); });
    }

    static const QByteArray& Identifier(const QByteArray& name, const char* what)
    {
        if (!IsIdent(name)) Fail(QStringLiteral("Invalid %1 %2 cannot be written.").arg(QLatin1String(what), Shown(name)));
        return name;
    }

    // Indentation stops growing past MaxIndent columns: two spaces a level on every line would make a
    // text that grows with the square of the nesting.
    void Indent(int indent) { Out.append(std::min(indent, FormStream::MaxIndent), ' '); }

    // Every line ends here, so the text stops within a line of the limit.
    void EndLine()
    {
        Out += "\r\n";
        if (Out.size() > MaxSize)
            throw EFormTextTooLong(QStringLiteral("The text of the form would take more than %1 MB.").arg(MaxSize >> 20));
    }

    void NewLine(int indent)
    {
        EndLine();
        Indent(indent);
    }

    void Property(const TFormProperty& property, int indent)
    {
        // Strings over StringLineLength characters start on the next line; shorter ones and all
        // other values follow " = " on the same line.
        Indent(indent);
        Out += Identifier(property.Name, "property name");
        if (property.Value.IsString()) {
            const QString text = property.Value.AsString();
            if (text.size() > StringLineLength) {
                // A long string starts on a line of its own, so that all its lines line up.
                Out += " =";
                NewLine(indent + 2);
                String(text, indent + 2);
            } else {
                Out += " = ";
                String(text, indent);
            }
        } else {
            Out += " = ";
            Value(property.Value, indent);
        }
        EndLine();
    }

    // Runs of printable ASCII go in single quotes with a quote doubled; every other UTF-16 unit
    // becomes #n in decimal, so "it's" and a line feed give 'it''s'#10. Every StringLineLength
    // units the quote closes and the text goes on after " +" on a new line, which the parser joins
    // again.
    void String(const QString& text, int indent)
    {
        // An empty string still needs its quotes to read as a value.
        if (text.isEmpty()) {
            Out += "''";
            return;
        }
        bool quoted = false;
        int count = 0;
        for (const QChar ch : text) {
            // Checked before the next character is added, so no line ends with " +" and nothing
            // after it.
            if (count == StringLineLength) {
                if (quoted) Out += '\'';
                quoted = false;
                Out += " +";
                NewLine(indent);
                count = 0;
            }
            const char16_t c = ch.unicode();
            if (c >= 0x20 && c < 0x7F) {
                if (!quoted) Out += '\'';
                quoted = true;
                Out += char(c);
                if (c == '\'') Out += '\'';
            } else {
                if (quoted) Out += '\'';
                quoted = false;
                // The lexer reads #n as one UTF-16 unit, so a surrogate pair comes back as its two
                // halves.
                Out += '#' + QByteArray::number(int(c));
            }
            ++count;
        }
        if (quoted) Out += '\'';
    }

    void Value(const TFormValue& v, int indent)
    {
        switch (v.Type) {
        case vaNull: Fail(QStringLiteral("A null value cannot be written as a value."));
        // Each item on its own line two columns in, ")" straight after the last one; an empty list
        // prints "()".
        case vaList: {
            const TNesting nesting = Nest();
            Out += '(';
            for (const TFormValue& item : v.List) {
                NewLine(indent + 2);
                Value(item, indent + 2);
            }
            Out += ')';
            break;
        }
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: Out += QByteArray::number(v.Int); break;
        case vaExtended:
            // A canonical extended prints as a plain decimal without suffix, which the parser
            // reads as Extended; other values keep their exact bits, four hex digits of sign and
            // exponent and then sixteen of mantissa.
            if (IsCanonicalNumber(v.Extended)) Out += Decimal(ToLongDouble(v.Extended));
            else Out += "Extended($" + Hex(SignExponent(v.Extended), 4) + Hex(Mantissa(v.Extended), 16) + ')';
            break;
        case vaSingle: {
            // The stored single is found again from the double, so the decimal and the bit pattern
            // describe the same four bytes.
            const uint32_t bits = DoubleToSingle(v.Float);
            const float value = std::bit_cast<float>(bits);
            // Finite singles take the s suffix, dates the d suffix and doubles the Double(...)
            // form; NaNs and infinities, which no decimal can hold, print as hex bits.
            if (std::isfinite(value)) Out += Decimal(value) + 's';
            else Out += "Single($" + Hex(bits, 8) + ')';
            break;
        }
        case vaDate:
            if (std::isfinite(v.Float)) Out += Decimal(v.Float) + 'd';
            else Out += "Date($" + Hex(std::bit_cast<uint64_t>(v.Float), 16) + ')';
            break;
        case vaDouble:
            if (std::isfinite(v.Float)) Out += "Double(" + Decimal(v.Float) + ')';
            else Out += "Double($" + Hex(std::bit_cast<uint64_t>(v.Float), 16) + ')';
            break;
        // Currency takes the c suffix: 12345 prints as 1.2345c.
        case vaCurrency: Out += CurrencyText(v.Int) + 'c'; break;
        case vaString:
        case vaLString:
        case vaWString:
        // All four string types print alike; on reading back TFormValue::String picks the type
        // from the characters.
        case vaUTF8String: String(v.AsString(), indent); break;
        case vaIdent:
            if (IsValueWord(v.Bytes)) Fail(QStringLiteral("The identifier %1 would read as another value.").arg(Shown(v.Bytes)));
            Out += Identifier(v.Bytes, "identifier");
            break;
        case vaFalse: Out += "False"; break;
        case vaTrue: Out += "True"; break;
        case vaNil: Out += "nil"; break;
        case vaBinary:
            Out += '{';
            // BinaryLineBytes bytes per line, as upper-case hex digit pairs; empty data prints
            // "{}".
            for (qsizetype at = 0; at < v.Bytes.size(); at += BinaryLineBytes) {
                NewLine(indent + 2);
                Out += v.Bytes.mid(at, BinaryLineBytes).toHex().toUpper();
            }
            Out += '}';
            break;
        case vaSet:
            Out += '[';
            for (qsizetype i = 0; i < v.Elements.size(); ++i) {
                if (i > 0) Out += ", ";
                Out += Identifier(v.Elements[i], "set element");
            }
            Out += ']';
            break;
        // Each item is "item", an optional " [order]", its properties four columns in and "end"
        // two columns in; ">" follows the last end.
        case vaCollection: {
            const TNesting nesting = Nest();
            Out += '<';
            for (const TFormCollectionItem& item : v.Items) {
                NewLine(indent + 2);
                Out += "item";
                if (item.HasOrder) Out += " [" + QByteArray::number(item.Order) + ']';
                EndLine();
                for (const TFormProperty& property : item.Properties) Property(property, indent + 4);
                Indent(indent + 2);
                Out += "end";
            }
            Out += '>';
            break;
        }
        default: Fail(QStringLiteral("Unknown value type %1 cannot be written.").arg(int(v.Type)));
        }
    }

    int FDepth = 0;
};

// One token of the text form. Begin and Finish are byte offsets of its text and Line the line it
// starts on; SpaceBefore tells "Single(" from a name followed by a separate list.
struct TToken {
    enum TKind { End, Ident, Number, String, Binary, Symbol, Error };
    TKind Kind = End;
    int Line = 1;
    bool SpaceBefore = false;
    qsizetype Begin = 0;
    qsizetype Finish = 0;
    QByteArray Text; // identifier or number as written; bytes of binary data
    QString Value;   // string value; error message
    char Char = 0;   // symbol
};

// Tokens of the text form. Faults become error tokens, raised only when the parser reaches them, so
// that looking past the end of one block cannot fail because of the next.
class TFormLexer {
public:
    // Newlines before the start position are counted so that line numbers in messages match the
    // whole text; a UTF-8 byte-order mark at the start position is skipped.
    TFormLexer(const QByteArray& text, qsizetype position) : T(text), FAt(position)
    {
        for (qsizetype i = 0; i < position && i < text.size(); ++i)
            if (text[i] == '\n') ++FLine;
        if (T.mid(FAt, 3) == "\xEF\xBB\xBF") FAt += 3;
    }

    // Lexes lazily until ahead tokens past the next one are queued; the parser looks at most two
    // beyond the next.
    const TToken& Peek(size_t ahead = 0)
    {
        while (FQueue.size() <= ahead) FQueue.push_back(Lex());
        return FQueue[ahead];
    }

    // Takes the next token, lexing it first when the queue is empty.
    TToken Next()
    {
        Peek();
        TToken token = std::move(FQueue.front());
        FQueue.pop_front();
        return token;
    }

private:
    // Past the end a zero byte comes back, which none of the character tests here accept, so
    // lookahead needs no bounds checks.
    char At(qsizetype i) const { return i < T.size() ? T[i] : '\0'; }
    bool AtEnd(qsizetype i) const { return i >= T.size(); }

    TToken Failed(TToken token, const QString& message)
    {
        token.Kind = TToken::Error;
        token.Value = message;
        // Nothing after a fault is read.
        FAt = T.size();
        return token;
    }

    TToken Lex()
    {
        TToken token;
        const qsizetype start = FAt;
        // Spaces, tabs and line breaks separate tokens; newlines are counted on the way.
        while (!AtEnd(FAt) && (At(FAt) == ' ' || At(FAt) == '\t' || At(FAt) == '\r' || At(FAt) == '\n')) {
            if (At(FAt) == '\n') ++FLine;
            ++FAt;
        }
        token.SpaceBefore = FAt != start;
        token.Line = FLine;
        token.Begin = FAt;
        // At the end an End token, and again on every later call since FAt no longer moves.
        if (AtEnd(FAt)) {
            token.Finish = FAt;
            return token;
        }
        const auto c = uint8_t(At(FAt));
        if (IsIdentStart(c)) {
            LexIdent(token);
            // Every name is a short string in the binary form.
            if (token.Text.size() > 255) return Failed(token, QStringLiteral("a name longer than 255 bytes"));
        } else if ((c >= '0' && c <= '9') || c == '$' || (c == '-' && (IsDigit(At(FAt + 1)) || At(FAt + 1) == '$'))) {
            // A minus reaches here only before a digit or $; elsewhere it is an unexpected
            // character.
            if (!LexNumber(token)) return Failed(token, QStringLiteral("invalid number %1").arg(QString::fromLatin1(token.Text.left(40))));
        } else if (c == '\'' || c == '#') {
            if (const QString error = LexString(token); !error.isEmpty()) return Failed(token, error);
        } else if (c == '{') {
            if (const QString error = LexBinary(token); !error.isEmpty()) return Failed(token, error);
        } else if (QByteArrayView("=:[](),+<>").contains(char(c))) {
            // One-character symbols; any other character gives an error token.
            token.Kind = TToken::Symbol;
            token.Char = char(c);
            ++FAt;
        } else {
            return Failed(token, c >= 0x20 && c < 0x7F ? QStringLiteral("unexpected character '%1'").arg(QChar(c))
                                                        : QStringLiteral("unexpected character #%1").arg(c));
        }
        token.Finish = FAt;
        return token;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    void LexIdent(TToken& token)
    {
        token.Kind = TToken::Ident;
        const qsizetype start = FAt;
        for (;;) {
            while (!AtEnd(FAt) && IsIdentChar(uint8_t(At(FAt)))) ++FAt;
            // A dot joins parts only when a name starts right after it: "a.b" is one token, while
            // "a." stops before the dot.
            if (At(FAt) == '.' && IsIdentStart(uint8_t(At(FAt + 1)))) ++FAt;
            else break;
        }
        token.Text = T.mid(start, FAt - start);
    }

    // -?digits[.digits][e[+-]digits][s|c|d], or -?$hex; checked in full by the parser's conversions.
    bool LexNumber(TToken& token)
    {
        token.Kind = TToken::Number;
        const qsizetype start = FAt;
        if (At(FAt) == '-') ++FAt;
        bool good = true;
        if (At(FAt) == '$') {
            ++FAt;
            // A $ must be followed by at least one hex digit.
            good = HexDigit(At(FAt)) >= 0;
            while (HexDigit(At(FAt)) >= 0) ++FAt;
        } else {
            while (IsDigit(At(FAt))) ++FAt;
            if (At(FAt) == '.') {
                ++FAt;
                // A point needs digits after it, so "1." fails.
                good = IsDigit(At(FAt));
                while (IsDigit(At(FAt))) ++FAt;
            }
            // An e is an exponent only when digits follow, after at most one sign.
            if ((At(FAt) == 'e' || At(FAt) == 'E') &&
                (IsDigit(At(FAt + 1)) || ((At(FAt + 1) == '+' || At(FAt + 1) == '-') && IsDigit(At(FAt + 2))))) {
                FAt += 2;
                while (IsDigit(At(FAt))) ++FAt;
            }
            // One suffix letter may follow, in either case: s, c or d.
            if (QByteArrayView("sScCdD").contains(At(FAt)) && !AtEnd(FAt)) ++FAt;
        }
        // A number runs into no name or further point.
        while (!AtEnd(FAt) && (IsIdentChar(uint8_t(At(FAt))) || At(FAt) == '.')) {
            ++FAt;
            good = false;
        }
        token.Text = T.mid(start, FAt - start);
        // MaxNumberLength caps what reaches the conversions.
        return good && token.Text.size() <= MaxNumberLength;
    }

    // Quoted parts and #n codes written together make one string.
    QString LexString(TToken& token)
    {
        token.Kind = TToken::String;
        for (;;) {
            if (At(FAt) == '\'') {
                ++FAt;
                QByteArray part;
                for (;;) {
                    // A quoted part must close on its own line.
                    if (AtEnd(FAt) || At(FAt) == '\n' || At(FAt) == '\r') return QStringLiteral("unterminated string");
                    if (At(FAt) == '\'') {
                        // Two quotes in a row are one quote in the text; a lone one closes the
                        // part.
                        if (At(FAt + 1) != '\'') break;
                        ++FAt;
                    }
                    part += At(FAt++);
                }
                ++FAt;
                // Quoted bytes are decoded as UTF-8.
                token.Value += QString::fromUtf8(part);
            } else if (At(FAt) == '#') {
                ++FAt;
                uint32_t code = 0;
                int digits = 0;
                if (At(FAt) == '$') {
                    ++FAt;
                    // Digits stop being taken once the code passes 0xFFFF, so code cannot overflow
                    // and the test below refuses it; #65#66 gives "AB" and #$41 gives "A".
                    for (int d; (d = HexDigit(At(FAt))) >= 0 && code <= 0xFFFF; ++FAt, ++digits) code = code * 16 + uint32_t(d);
                } else {
                    for (; IsDigit(At(FAt)) && code <= 0xFFFF; ++FAt, ++digits) code = code * 10 + uint32_t(At(FAt) - '0');
                }
                if (digits == 0 || code > 0xFFFF) return QStringLiteral("invalid character code in a string");
                token.Value += QChar(char16_t(code));
            } else {
                // The first byte that is neither a quote nor # ends the token.
                return {};
            }
        }
    }

    // Hex digit pairs, each one byte, with whitespace allowed between any digits up to the closing
    // brace; line breaks inside still count for line numbers.
    QString LexBinary(TToken& token)
    {
        token.Kind = TToken::Binary;
        ++FAt;
        int high = -1;
        for (;; ++FAt) {
            if (AtEnd(FAt)) return QStringLiteral("binary data without its closing brace");
            const char c = At(FAt);
            if (c == '}') break;
            if (c == '\n') ++FLine;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            const int d = HexDigit(c);
            if (d < 0) return QStringLiteral("invalid character in binary data");
            if (high < 0) {
                high = d;
            } else {
                token.Text += char(high * 16 + d);
                high = -1;
            }
        }
        ++FAt;
        if (high >= 0) return QStringLiteral("binary data with an odd number of hexadecimal digits");
        return {};
    }

    // The text is held by reference and must outlive the lexer.
    const QByteArray& T;
    qsizetype FAt;
    int FLine = 1;
    // Lexed tokens not yet taken, front first.
    std::deque<TToken> FQueue;
};

// Builds TFormObject trees from the lexer's tokens; every fault message names its line.
class TFormTextParser {
public:
    TFormTextParser(const QByteArray& text, qsizetype position) : L(text, position) {}

    // True only at the end of the text; an error token is not the end, so ReadTextAll goes on and
    // raises it.
    bool AtEnd() { return L.Peek().Kind == TToken::End; }

    // Reads one block from its keyword to "end", children recursively. When finish is given it
    // receives the offset just past "end", which ReadText hands back as the new position.
    TFormObject Object(qsizetype* finish = nullptr)
    {
        const TToken keyword = L.Next();
        if (keyword.Kind == TToken::Error) FailAt(keyword, keyword.Value);
        // The lambda runs only inside the TNesting constructor, while keyword lives.
        const TNesting nesting(FDepth, [&] { FailAt(keyword, QStringLiteral("nesting deeper than %1 levels").arg(FormStream::MaxDepth)); });
        TFormObject object;
        // Keywords match ignoring ASCII case.
        if (IsWord(keyword, "inherited")) object.Flags.Include(ffInherited);
        else if (IsWord(keyword, "inline")) object.Flags.Include(ffInline);
        else if (!IsWord(keyword, "object")) Expected(keyword, "object, inherited or inline");
        // Both flags read "inherited inline Name: Class": on the header's line, "inline" then two names
        // or a name and a colon, where the name "inline" alone would be the class or the component.
        if (object.Flags.Contains(ffInherited) && IsWord(L.Peek(), "inline") && L.Peek().Line == keyword.Line &&
            L.Peek(1).Kind == TToken::Ident && L.Peek(1).Line == keyword.Line && !IsSymbol(L.Peek(2), '=')) {
            L.Next();
            object.Flags.Include(ffInline);
        }
        // The first name is the class unless a colon follows, in which case it was the component
        // name.
        QByteArray first = Ident("a class name");
        if (IsSymbol(L.Peek(), ':')) {
            L.Next();
            object.Name = first;
            first = Ident("a class name");
        }
        object.ClassName = first;
        // An optional " [n]" after the class sets ffChildPos.
        if (IsSymbol(L.Peek(), '[')) {
            L.Next();
            object.Flags.Include(ffChildPos);
            object.ChildPos = Integer("a child position");
            ExpectSymbol(']');
        }
        for (;;) {
            const TToken& token = L.Peek();
            // A name followed by "=" is a property before any keyword test, so properties called
            // "end", "object", "inherited" or "inline" read back.
            if (token.Kind == TToken::Ident && IsSymbol(L.Peek(1), '=')) {
                object.Properties.push_back(Property());
            } else if (IsWord(token, "end")) {
                const TToken end = L.Next();
                if (finish) *finish = end.Finish;
                break;
            } else if (IsWord(token, "object") || IsWord(token, "inherited") || IsWord(token, "inline")) {
                object.Children.push_back(Object());
            } else {
                Expected(token, "a property, an object or end");
            }
        }
        return object;
    }

private:
    [[noreturn]] static void FailAt(const TToken& token, const QString& message)
    {
        Fail(QStringLiteral("Line %1 of the form text: %2.").arg(token.Line).arg(message));
    }

    static QString Describe(const TToken& token)
    {
        switch (token.Kind) {
        case TToken::End: return QStringLiteral("the end of the text");
        case TToken::Ident: return QStringLiteral("'%1'").arg(QString::fromUtf8(token.Text.left(40)));
        case TToken::Number: return QStringLiteral("the number %1").arg(QString::fromLatin1(token.Text.left(40)));
        case TToken::String: return QStringLiteral("a string");
        case TToken::Binary: return QStringLiteral("binary data");
        case TToken::Symbol: return QStringLiteral("'%1'").arg(QLatin1Char(token.Char));
        case TToken::Error: return token.Value;
        }
        return {};
    }

    [[noreturn]] static void Expected(const TToken& token, const char* what)
    {
        // An error token reports its own message rather than "expected ...".
        if (token.Kind == TToken::Error) FailAt(token, token.Value);
        FailAt(token, QStringLiteral("expected %1, found %2").arg(QLatin1String(what), Describe(token)));
    }

    static bool IsWord(const TToken& token, const char* word) { return token.Kind == TToken::Ident && SameText(token.Text, word); }
    static bool IsSymbol(const TToken& token, char c) { return token.Kind == TToken::Symbol && token.Char == c; }

    void ExpectSymbol(char c)
    {
        const TToken token = L.Next();
        if (!IsSymbol(token, c)) Expected(token, QByteArray(1, c).prepend('\'').append('\'').constData());
    }

    QByteArray Ident(const char* what)
    {
        const TToken token = L.Next();
        if (token.Kind != TToken::Ident) Expected(token, what);
        return token.Text;
    }

    int64_t Integer(const char* what)
    {
        const TToken token = L.Next();
        if (token.Kind != TToken::Number) Expected(token, what);
        const std::optional<int64_t> value = ToInteger(token.Text);
        if (!value) FailAt(token, QStringLiteral("%1 is no integer in range").arg(Describe(token)));
        return *value;
    }

    // Decimal digits are checked for overflow one by one, and the negative range allows one more,
    // so "-9223372036854775808" is INT64_MIN. Hexadecimal takes one to sixteen digits as a 64-bit
    // pattern: $FFFFFFFFFFFFFFFF is -1, and -$1 is -1 as well.
    static std::optional<int64_t> ToInteger(const QByteArray& text)
    {
        const bool negative = text.startsWith('-');
        const QByteArray digits = text.mid(negative ? 1 : 0);
        uint64_t magnitude = 0;
        if (digits.startsWith('$')) {
            if (digits.size() < 2 || digits.size() > 17) return std::nullopt;
            bool ok = false;
            magnitude = digits.mid(1).toULongLong(&ok, 16);
            if (!ok) return std::nullopt;
            // Hexadecimal is the bit pattern, as the platform reads it.
            return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
        }
        if (digits.isEmpty()) return std::nullopt;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            const auto d = uint64_t(c - '0');
            // Stops before magnitude * 10 + d would pass UINT64_MAX.
            if (magnitude > (UINT64_MAX - d) / 10) return std::nullopt;
            magnitude = magnitude * 10 + d;
        }
        if (magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return std::nullopt;
        return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    }

    TFormProperty Property()
    {
        TFormProperty property;
        // The caller saw a name and "=" ahead, so both are taken unchecked.
        property.Name = L.Next().Text;
        L.Next(); // '='
        property.Value = Value();
        return property;
    }

    // Properties of a collection item up to its "end"; items hold no child objects.
    std::vector<TFormProperty> ItemProperties()
    {
        std::vector<TFormProperty> properties;
        for (;;) {
            const TToken& token = L.Peek();
            if (token.Kind == TToken::Ident && IsSymbol(L.Peek(1), '=')) {
                properties.push_back(Property());
            } else if (IsWord(token, "end")) {
                L.Next();
                return properties;
            } else {
                Expected(token, "a property or end");
            }
        }
    }

    TFormValue Value()
    {
        const TToken token = L.Next();
        TFormValue v;
        switch (token.Kind) {
        case TToken::Number: return Number(token);
        case TToken::String: {
            QString text = token.Value;
            // A string may go on with "+" and further strings, as the writer splits long ones.
            while (IsSymbol(L.Peek(), '+')) {
                L.Next();
                const TToken next = L.Next();
                if (next.Kind != TToken::String) Expected(next, "a string after '+'");
                text += next.Value;
            }
            return TFormValue::String(text);
        }
        case TToken::Ident:
            // True, False and nil in any ASCII case are values, which is why those names are
            // refused as identifiers.
            if (SameText(token.Text, "True")) return TFormValue::Boolean(true);
            if (SameText(token.Text, "False")) return TFormValue::Boolean(false);
            if (SameText(token.Text, "nil")) {
                v.Type = vaNil;
                return v;
            }
            // A name with "(" directly after it is a float type's bit or decimal form; with a
            // space between, the name stands alone as an identifier.
            if (IsSymbol(L.Peek(), '(') && !L.Peek().SpaceBefore) return FloatForm(token);
            return TFormValue::Ident(token.Text);
        case TToken::Binary:
            v.Type = vaBinary;
            v.Bytes = token.Text;
            return v;
        case TToken::Symbol: break;
        // End and error tokens land here; an End reports "the end of the text".
        default: Expected(token, "a value");
        }
        switch (token.Char) {
        case '[':
            v.Type = vaSet;
            // "[]" is the empty set.
            if (IsSymbol(L.Peek(), ']')) {
                L.Next();
                return v;
            }
            for (;;) {
                v.Elements.append(Ident("a set element"));
                const TToken next = L.Next();
                if (IsSymbol(next, ']')) return v;
                if (!IsSymbol(next, ',')) Expected(next, "',' or ']'");
            }
        case '(': {
            const TNesting nesting(FDepth, [&] { FailAt(token, QStringLiteral("nesting deeper than %1 levels").arg(FormStream::MaxDepth)); });
            // Items are read until ")"; a text that ends first makes Value fail on the End token.
            v.Type = vaList;
            while (!IsSymbol(L.Peek(), ')')) v.List.push_back(Value());
            L.Next();
            return v;
        }
        case '<': {
            const TNesting nesting(FDepth, [&] { FailAt(token, QStringLiteral("nesting deeper than %1 levels").arg(FormStream::MaxDepth)); });
            v.Type = vaCollection;
            while (!IsSymbol(L.Peek(), '>')) {
                const TToken item = L.Next();
                if (!IsWord(item, "item")) Expected(item, "item or '>'");
                TFormCollectionItem collectionItem;
                if (IsSymbol(L.Peek(), '[')) {
                    L.Next();
                    collectionItem.HasOrder = true;
                    collectionItem.Order = Integer("an order value");
                    ExpectSymbol(']');
                }
                collectionItem.Properties = ItemProperties();
                v.Items.push_back(std::move(collectionItem));
            }
            L.Next();
            return v;
        }
        default: Expected(token, "a value");
        }
    }

    // Chooses the type from the text. A $ makes an integer even when hex digits include E, C or D;
    // a point, an exponent or an s, c or d suffix makes a float or currency; anything else is an
    // integer of the smallest fitting type. "1.5s" is a single, "2d" a date, "12c" the currency
    // 120000, "1.5" an extended.
    TFormValue Number(const TToken& token)
    {
        const QByteArray& text = token.Text;
        const char last = text.back();
        const bool hex = text.contains('$');
        TFormValue v;
        if (!hex && (text.contains('.') || text.contains('e') || text.contains('E') || QByteArrayView("sScCdD").contains(last))) {
            // The suffix is lower-cased so either case works.
            const char suffix = last >= 'A' && last <= 'Z' ? char(last + ('a' - 'A')) : last;
            const bool hasSuffix = suffix == 's' || suffix == 'c' || suffix == 'd';
            const std::string decimal = text.left(text.size() - (hasSuffix ? 1 : 0)).toStdString();
            if (suffix == 'c') {
                v.Type = vaCurrency;
                const std::optional<int64_t> value = ToCurrency(decimal);
                if (!value) FailAt(token, QStringLiteral("%1 is no currency value in range").arg(Describe(token)));
                v.Int = *value;
            } else if (suffix == 's') {
                v.Type = vaSingle;
                v.Float = ParseFloat<float>(token, decimal);
            } else if (suffix == 'd') {
                v.Type = vaDate;
                v.Float = ParseFloat<double>(token, decimal);
            } else {
                v.Type = vaExtended;
                v.Extended = FromLongDouble(ParseFloat<long double>(token, decimal));
            }
            return v;
        }
        const std::optional<int64_t> value = ToInteger(text);
        if (!value) FailAt(token, QStringLiteral("%1 is no integer in range").arg(Describe(token)));
        return TFormValue::Integer(*value);
    }

    template <typename T>
    static T ParseFloat(const TToken& token, const std::string& decimal)
    {
        char* end = nullptr;
        T value;
        if constexpr (std::is_same_v<T, float>) value = strtof_l(decimal.c_str(), &end, CLocale());
        else if constexpr (std::is_same_v<T, double>) value = strtod_l(decimal.c_str(), &end, CLocale());
        else value = strtold_l(decimal.c_str(), &end, CLocale());
        // Too small a value rounds (to a denormal or zero); too large a one is refused.
        if (decimal.empty() || end != decimal.c_str() + decimal.size() || std::isinf(value))
            FailAt(token, QStringLiteral("%1 is no float in range").arg(Describe(token)));
        return value;
    }

    // Exact: the value times 10000, rounded to even beyond the fourth decimal.
    static std::optional<int64_t> ToCurrency(const std::string& text)
    {
        // Works on the decimal digits rather than a float, so no binary rounding enters. "1.23456"
        // gives the digits 123456 and exponent -5 + 4 = -1, hence five integer digits 12345 and a
        // dropped 6 that rounds up to 12346; "0.00005" stays 0, its dropped 5 having nothing after
        // it and 0 being even.
        size_t at = 0;
        const bool negative = at < text.size() && text[at] == '-';
        if (negative) ++at;
        std::string digits;
        int64_t exponent = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) digits += text[at];
        if (at < text.size() && text[at] == '.')
            for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, --exponent) digits += text[at];
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            const bool negativeExponent = at < text.size() && text[at] == '-';
            if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
            // Once e reaches 100000 further digits are consumed without growing it, so it cannot
            // overflow; such an exponent is refused or gives zero below.
            int64_t e = 0;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
                if (e < 100000) e = e * 10 + (text[at] - '0');
            exponent += negativeExponent ? -e : e;
        }
        if (at != text.size() || digits.empty()) return std::nullopt;
        // Currency is stored times 10000, four decimal places.
        exponent += 4;
        // Leading zeros do not count towards the range.
        const size_t firstNonZero = digits.find_first_not_of('0');
        if (firstNonZero == std::string::npos) return 0;
        digits.erase(0, firstNonZero);
        // digits * 10^exponent: keep the integer part, round on what falls off.
        const int64_t integerDigits = int64_t(digits.size()) + exponent;
        // More than 19 integer digits cannot fit in 64 bits.
        if (integerDigits > 19) return std::nullopt;
        uint64_t magnitude = 0;
        for (int64_t i = 0; i < integerDigits; ++i) {
            const uint64_t d = i < int64_t(digits.size()) ? uint64_t(digits[size_t(i)] - '0') : 0;
            if (magnitude > (UINT64_MAX - d) / 10) return std::nullopt;
            magnitude = magnitude * 10 + d;
        }
        // Dropped digits decide rounding: above 5 goes up, and exactly 5 goes up when anything
        // non-zero follows or the kept value is odd.
        if (integerDigits < int64_t(digits.size())) {
            // A negative integerDigits puts even the first digit below a tenth of a unit, so
            // nothing rounds up.
            const int64_t firstDropped = integerDigits < 0 ? 0 : integerDigits;
            const char roundDigit = integerDigits < 0 ? '0' : digits[size_t(firstDropped)];
            const bool restNonZero = digits.find_first_not_of('0', size_t(firstDropped) + (integerDigits < 0 ? 0 : 1)) != std::string::npos;
            const bool up = integerDigits < 0 ? false
                                              : roundDigit > '5' || (roundDigit == '5' && (restNonZero || (magnitude & 1)));
            if (up) ++magnitude;
        }
        // The negative range allows one unit more, for INT64_MIN.
        if (magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return std::nullopt;
        return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    }

    // Single(...), Double(...), Extended(...) and Date(...): a decimal, or the stored bits as $hex.
    TFormValue FloatForm(const TToken& name)
    {
        TFormValue v;
        // The hex form may have at most 8, 16 or 20 digits for 32, 64 and 80 bits; for Extended
        // the last 16 are the mantissa and any before them the sign and exponent, the order the
        // writer prints.
        int bits = 0;
        if (SameText(name.Text, "Single")) {
            v.Type = vaSingle;
            bits = 32;
        } else if (SameText(name.Text, "Double") || SameText(name.Text, "Date")) {
            v.Type = SameText(name.Text, "Date") ? vaDate : vaDouble;
            bits = 64;
        } else if (SameText(name.Text, "Extended")) {
            v.Type = vaExtended;
            bits = 80;
        } else {
            FailAt(name, QStringLiteral("'%1' is no float type").arg(QString::fromUtf8(name.Text.left(40))));
        }
        // Value saw "(" right after the name, so it is taken unchecked.
        L.Next(); // '('
        const TToken token = L.Next();
        if (token.Kind != TToken::Number) Expected(token, "a number");
        if (token.Text.startsWith('$')) {
            const QByteArray digits = token.Text.mid(1);
            bool ok = digits.size() <= bits / 4;
            const uint64_t low = ok ? digits.right(16).toULongLong(&ok, 16) : 0;
            const uint64_t high = ok && digits.size() > 16 ? digits.left(digits.size() - 16).toULongLong(&ok, 16) : 0;
            if (!ok) FailAt(token, QStringLiteral("%1 is no %2-bit pattern").arg(Describe(token)).arg(bits));
            if (v.Type == vaSingle) v.Float = SingleToDouble(uint32_t(low));
            else if (v.Type == vaExtended) {
                qToLittleEndian(low, v.Extended.Bytes);
                qToLittleEndian(uint16_t(high), v.Extended.Bytes + 8);
            } else v.Float = std::bit_cast<double>(low);
        } else {
            const QByteArray& text = token.Text;
            // A suffix would name a type other than the one around the number.
            if (QByteArrayView("sScCdD").contains(text.back())) FailAt(token, QStringLiteral("%1 takes no suffix here").arg(Describe(token)));
            const std::string decimal = text.toStdString();
            if (v.Type == vaSingle) v.Float = ParseFloat<float>(token, decimal);
            else if (v.Type == vaExtended) v.Extended = FromLongDouble(ParseFloat<long double>(token, decimal));
            else v.Float = ParseFloat<double>(token, decimal);
        }
        ExpectSymbol(')');
        return v;
    }

    TFormLexer L;
    int FDepth = 0;
};

// ASCII text has the same bytes in any narrow code page, so it can be stored as a short or long
// string.
bool IsAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

TExtended TExtended::FromDouble(double Value)
{
    // Widening is exact. The bias grows from 1023 to 16383, adding 15360, and the 52 fraction bits
    // move up 11 under the explicit integer bit. A double denormal f * 2^-1074 is normalised: with
    // shift leading zeros its top bit is 2^(63 - shift - 1074), giving the exponent 15372 - shift;
    // f = 1 gives 15309. Zero keeps exponent and mantissa zero, with its sign.
    const auto bits = std::bit_cast<uint64_t>(Value);
    const int exponent = int(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    uint16_t e = 0;
    uint64_t m = 0;
    // Infinity and NaN keep their fraction bits in place, under a set integer bit.
    if (exponent == 0x7FF) {
        e = 0x7FFF;
        m = (uint64_t(1) << 63) | (fraction << 11);
    } else if (exponent == 0) {
        if (fraction != 0) {
            // A double denormal is a normal extended number.
            const int shift = std::countl_zero(fraction);
            m = fraction << shift;
            e = uint16_t(15372 - shift);
        }
    } else {
        e = uint16_t(exponent + 15360);
        m = (uint64_t(1) << 63) | (fraction << 11);
    }
    TExtended result;
    qToLittleEndian(m, result.Bytes);
    qToLittleEndian(uint16_t(e | ((bits >> 63) << 15)), result.Bytes + 8);
    return result;
}

// Rounds to nearest with ties to even, working on the bits alone.
double TExtended::ToDouble() const
{
    uint64_t m = Mantissa(*this);
    const uint16_t signExponent = SignExponent(*this);
    const uint64_t sign = uint64_t(signExponent >> 15) << 63;
    const int e = signExponent & 0x7FFF;
    constexpr uint64_t DoubleExponent = uint64_t(0x7FF) << 52;
    if (e == 0x7FFF) {
        // No fraction is infinity. A NaN keeps the top 52 fraction bits; one whose payload lies
        // only below them gets the quiet bit so that it stays a NaN.
        const uint64_t fraction = m & ~(uint64_t(1) << 63);
        if (fraction == 0) return std::bit_cast<double>(sign | DoubleExponent);
        uint64_t payload = fraction >> 11;
        if (payload == 0) payload = uint64_t(1) << 51;
        return std::bit_cast<double>(sign | DoubleExponent | payload);
    }
    if (m == 0) return std::bit_cast<double>(sign);
    // The value is m * 2^(max(e, 1) - 16446); p is the exponent of its leading bit.
    const int shift = std::countl_zero(m);
    m <<= shift;
    int p = (e == 0 ? 1 : e) - 16383 - shift;
    // Beyond the double range the result is infinity with the sign.
    if (p > 1023) return std::bit_cast<double>(sign | DoubleExponent);
    if (p >= -1022) {
        uint64_t mantissa = m >> 11;
        const uint64_t rest = m & 0x7FF;
        // The 11 bits below the double's 53 decide rounding, 0x400 being exactly half.
        if (rest > 0x400 || (rest == 0x400 && (mantissa & 1))) ++mantissa;
        // Rounding 0x1FFFFFFFFFFFFF up carries into bit 53: the exponent grows by one, which may
        // reach infinity.
        if (mantissa >> 53) {
            mantissa >>= 1;
            if (++p > 1023) return std::bit_cast<double>(sign | DoubleExponent);
        }
        return std::bit_cast<double>(sign | (uint64_t(p + 1023) << 52) | (mantissa & ((uint64_t(1) << 52) - 1)));
    }
    // A denormal double: the value in units of 2^-1074, rounded to even; a carry into bit 52 makes the
    // smallest normal number, which the same bits encode.
    const int right = -1011 - p;
    // right = -1011 - p: p = -1023 shifts right by 12, p = -1030 by 19. Beyond 64 the value is
    // below half the smallest denormal and rounds to zero; at exactly 64 units is zero and m, its
    // top bit set, is at least half.
    if (right > 64) return std::bit_cast<double>(sign);
    const uint64_t units = right == 64 ? 0 : m >> right;
    const uint64_t rest = right == 64 ? m : m & ((uint64_t(1) << right) - 1);
    const uint64_t half = uint64_t(1) << (right - 1);
    const uint64_t rounded = units + ((rest > half || (rest == half && (units & 1))) ? 1 : 0);
    return std::bit_cast<double>(sign | rounded);
}

// All ten bytes are compared, so two encodings of the same number differ.
bool operator==(const TExtended& a, const TExtended& b) { return std::memcmp(a.Bytes, b.Bytes, 10) == 0; }

bool operator==(const TFormCollectionItem& a, const TFormCollectionItem& b)
{
    // Order counts only when both items have one.
    return a.HasOrder == b.HasOrder && (!a.HasOrder || a.Order == b.Order) && a.Properties == b.Properties;
}

// Picks the narrowest type holding the value: 100 is vaInt8, 1000 vaInt16, 100000 vaInt32.
TFormValue TFormValue::Integer(int64_t Value)
{
    TFormValue v;
    v.Int = Value;
    if (Value >= INT8_MIN && Value <= INT8_MAX) v.Type = vaInt8;
    else if (Value >= INT16_MIN && Value <= INT16_MAX) v.Type = vaInt16;
    else if (Value >= INT32_MIN && Value <= INT32_MAX) v.Type = vaInt32;
    else v.Type = vaInt64;
    return v;
}

// ASCII text becomes narrow bytes, a short string up to 255 characters and a long one beyond; any
// other character makes a wide string.
TFormValue TFormValue::String(const QString& Value)
{
    TFormValue v;
    if (IsAscii(Value)) {
        v.Type = Value.size() <= 255 ? vaString : vaLString;
        v.Bytes = Value.toLatin1();
    } else {
        v.Type = vaWString;
        v.Text = Value;
    }
    return v;
}

TFormValue TFormValue::Ident(const QByteArray& Name)
{
    TFormValue v;
    v.Type = vaIdent;
    v.Bytes = Name;
    return v;
}

TFormValue TFormValue::Boolean(bool Value)
{
    TFormValue v;
    v.Type = Value ? vaTrue : vaFalse;
    return v;
}

// Doubles go in as exact extended values.
TFormValue TFormValue::Double(double Value)
{
    TFormValue v;
    v.Type = vaExtended;
    v.Extended = TExtended::FromDouble(Value);
    return v;
}

bool TFormValue::IsString() const { return Type == vaString || Type == vaLString || Type == vaWString || Type == vaUTF8String; }

QString TFormValue::AsString() const
{
    switch (Type) {
    case vaString:
    // Narrow strings are decoded with NarrowCodePage, UTF-8 strings as UTF-8.
    case vaLString: return CodePageToUnicode(Bytes, NarrowCodePage);
    case vaUTF8String: return QString::fromUtf8(Bytes);
    case vaWString: return Text;
    case vaIdent: return QString::fromUtf8(Bytes);
    default: return {};
    }
}

bool operator==(const TFormValue& a, const TFormValue& b)
{
    // Values of different types differ even when they stand for the same number or text.
    if (a.Type != b.Type) return false;
    switch (a.Type) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: return true;
    case vaList: return a.List == b.List;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
    case vaCurrency: return a.Int == b.Int;
    case vaExtended: return a.Extended == b.Extended;
    // Bits, so that -0.0 differs from 0.0 and a NaN equals itself.
    case vaSingle:
    case vaDate:
    case vaDouble: return std::bit_cast<uint64_t>(a.Float) == std::bit_cast<uint64_t>(b.Float);
    case vaString:
    case vaLString:
    case vaIdent:
    case vaBinary:
    case vaUTF8String: return a.Bytes == b.Bytes;
    case vaWString: return a.Text == b.Text;
    case vaSet: return a.Elements == b.Elements;
    case vaCollection: return a.Items == b.Items;
    }
    return false;
}

// The first property whose name matches ignoring ASCII case; nullptr when none does.
const TFormProperty* TFormObject::Property(const QByteArray& Name) const
{
    for (const TFormProperty& property : Properties)
        if (SameText(property.Name, Name)) return &property;
    return nullptr;
}

namespace FormStream {

QByteArray WriteBinary(const TFormObject& Object)
{
    TFormBinaryWriter writer;
    writer.Record(Object);
    return writer.Out;
}

// TBinaryReader failures are rethrown as EFormStreamError with the same message, so callers catch
// one type.
TFormObject ReadBinary(TBinaryReader& Reader)
{
    try {
        return TFormBinaryReader(Reader).Record();
    } catch (const EBinaryReadError& e) {
        throw EFormStreamError(e.Message());
    }
}

QByteArray WriteBinaryProperties(const std::vector<TFormProperty>& Properties)
{
    TFormBinaryWriter writer;
    writer.Properties(Properties);
    return writer.Out;
}

std::vector<TFormProperty> ReadBinaryProperties(TBinaryReader& Reader)
{
    try {
        return TFormBinaryReader(Reader).Properties();
    } catch (const EBinaryReadError& e) {
        throw EFormStreamError(e.Message());
    }
}

// Records follow one another until the data ends; a record that fails fails the whole read.
std::vector<TFormObject> ReadBinaryAll(const QByteArray& Data)
{
    TBinaryReader reader(Data);
    std::vector<TFormObject> objects;
    while (!reader.AtEnd()) objects.push_back(ReadBinary(reader));
    return objects;
}

QByteArray WriteText(const TFormObject& Object)
{
    TFormTextWriter writer;
    writer.Object(Object, 0);
    return writer.Out;
}

// Position goes both ways: the offset to start at, and afterwards the offset just past the
// object's "end", ready for the next one.
TFormObject ReadText(const QByteArray& Text, qsizetype& Position)
{
    // A position outside the text is refused before lexing.
    if (Position < 0 || Position > Text.size()) Fail(QStringLiteral("The position %1 lies outside the form text.").arg(Position));
    TFormTextParser parser(Text, Position);
    qsizetype finish = Position;
    TFormObject object = parser.Object(&finish);
    Position = finish;
    return object;
}

std::vector<TFormObject> ReadTextAll(const QByteArray& Text)
{
    TFormTextParser parser(Text, 0);
    std::vector<TFormObject> objects;
    while (!parser.AtEnd()) objects.push_back(parser.Object());
    return objects;
}

// Text when, after an optional byte-order mark and whitespace, it starts with object, inherited or
// inline in any ASCII case and no name character follows; data starting with TPF0 does not pass.
bool LooksLikeText(const QByteArray& Data)
{
    qsizetype at = Data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < Data.size() && (Data[at] == ' ' || Data[at] == '\t' || Data[at] == '\r' || Data[at] == '\n')) ++at;
    for (const char* keyword : {"object", "inherited", "inline"}) {
        const auto length = qsizetype(std::strlen(keyword));
        if (SameText(Data.mid(at, length), keyword) &&
            (at + length == Data.size() || !IsIdentChar(uint8_t(Data[at + length]))))
            return true;
    }
    return false;
}

// Each record of the binary data becomes a block of text, one after another; MaxSize limits the
// whole output.
QByteArray ObjectBinaryToText(const QByteArray& Binary, qsizetype MaxSize)
{
    TFormTextWriter writer;
    writer.MaxSize = MaxSize;
    for (const TFormObject& object : ReadBinaryAll(Binary)) writer.Object(object, 0);
    return writer.Out;
}

// Each block of the text becomes one binary record, concatenated.
QByteArray ObjectTextToBinary(const QByteArray& Text)
{
    QByteArray binary;
    for (const TFormObject& object : ReadTextAll(Text)) binary += WriteBinary(object);
    return binary;
}

namespace {

void Add16(QByteArray& out, uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void Add32(QByteArray& out, uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// What a resource file starts with: an entry of no data, type 0 and name 0.
QByteArray EmptyEntry()
{
    // Data size 0, header size 32, type and name each as ordinal 0 (0xFFFF then 0), and 16 zero
    // bytes for the remaining fields.
    QByteArray entry;
    Add32(entry, 0);
    Add32(entry, 32);
    Add32(entry, 0x0000FFFF);
    Add32(entry, 0x0000FFFF);
    entry.append(16, '\0');
    return entry;
}

// Memory flags written into the 16-bit resource header.
constexpr uint16_t MemoryFlags16 = 0x1030;
constexpr uint16_t LanguageEnglishUS = 1033;

[[noreturn]] void FailInFile(const TBinaryReader& r, int64_t at, const QString& what)
{
    Fail(QStringLiteral("%1 at offset %2 of the form file.").arg(what).arg(r.Base() + at));
}

} // namespace

// Wraps a binary form as an RCDATA resource under the upper-cased name. An ASCII name gets the
// 16-bit layout: 0xFF and the type, the name ending in a zero byte, flags and size. Any other name
// needs the 32-bit layout with a UTF-16 name, after the empty leading entry.
QByteArray WrapResource(const QByteArray& Binary, const QString& Name)
{
    const QString name = Name.toUpper();
    if (name.isEmpty()) Fail(QStringLiteral("A form resource needs a name."));
    if (name.size() > MaxResourceName)
        Fail(QStringLiteral("The resource name \"%1\" is longer than %2 characters.").arg(name).arg(MaxResourceName));
    if (name.contains(QChar(0))) Fail(QStringLiteral("A resource name cannot hold a zero character."));
    if (!Binary.startsWith(Signature)) Fail(QStringLiteral("The data to wrap is no binary form stream."));
    QByteArray file;
    if (IsAscii(name)) {
        file += char(0xFF);
        Add16(file, RT_RCDATA);
        file += name.toLatin1();
        file += '\0';
        Add16(file, MemoryFlags16);
        Add32(file, uint32_t(Binary.size()));
    } else {
        file += EmptyEntry();
        Add32(file, uint32_t(Binary.size()));
        // Header size: 4 data size + 4 header size + 4 type + 2 per character + 2 for the ending
        // zero + 16 fixed bytes, that is 2n + 30.
        Add32(file, uint32_t(2 * name.size() + 30));
        Add16(file, 0xFFFF);
        Add16(file, RT_RCDATA);
        for (const QChar c : name) Add16(file, c.unicode());
        Add16(file, 0);
        Add32(file, 0); // data version
        Add16(file, 0); // memory flags
        Add16(file, LanguageEnglishUS);
        Add32(file, 0); // version
        Add32(file, 0); // characteristics
    }
    file += Binary;
    return file;
}

// Accepts the two layouts WrapResource writes, checks for a named RCDATA resource and returns its
// data, which must start with TPF0; read errors become EFormStreamError.
QByteArray UnwrapResource(const QByteArray& File)
{
    const auto fail = FailInFile;
    try {
        TBinaryReader r(File);
        QByteArray data;
        // A first byte of 0xFF marks the 16-bit layout.
        if (r.U8(0, "the form file") == 0xFF) {
            r.Skip(1);
            if (r.ReadU16("the resource type") != RT_RCDATA) fail(r, 1, QStringLiteral("A resource type other than RCDATA"));
            // A name starting with 0xFF would be an ordinal, not a name.
            if (r.U8(r.Offset(), "the resource name") == 0xFF) fail(r, 3, QStringLiteral("A resource without a name"));
            const std::optional<QByteArray> name = r.TryAnsiZ(r.Offset());
            if (!name) fail(r, 3, QStringLiteral("A resource name without its end"));
            r.Skip(name->size() + 1);
            r.ReadU16("the memory flags");
            const uint32_t size = r.ReadU32("the data size");
            data = r.ReadBytes(size, "the form stream");
            // Nothing may follow the data in this layout.
            if (!r.AtEnd()) fail(r, r.Offset(), QStringLiteral("Bytes after the form stream"));
        } else {
            if (r.Bytes(0, 32, "the leading resource entry") != EmptyEntry())
                fail(r, 0, QStringLiteral("No resource file (its leading entry is not empty)"));
            r.Skip(32);
            const int64_t entry = r.Offset();
            const uint32_t size = r.ReadU32("the data size");
            const uint32_t headerSize = r.ReadU32("the header size");
            // Header fields are read through a sub-reader over headerSize bytes from the entry's
            // start: type at 8, name at 12.
            const TBinaryReader header = r.Sub(entry, headerSize, "the resource header");
            if (header.U16(8, "the resource type") != 0xFFFF || header.U16(10, "the resource type") != RT_RCDATA)
                fail(r, entry + 8, QStringLiteral("A resource type other than RCDATA"));
            if (header.U16(12, "the resource name") == 0xFFFF) fail(r, entry + 12, QStringLiteral("A resource without a name"));
            const std::optional<QString> name = header.TryUtf16Z(12);
            if (!name) fail(r, entry + 12, QStringLiteral("A resource name without its end"));
            // The fixed fields end the header, after the name and whatever padding a writer put there.
            if (12 + 2 * (int64_t(name->size()) + 1) + 16 > int64_t(headerSize))
                fail(r, entry + 4, QStringLiteral("A header size too small for its fields"));
            r.Seek(entry + headerSize, "the form stream");
            data = r.ReadBytes(size, "the form stream");
            const QByteArray rest = r.ReadBytes(r.Remaining(), "padding");
            // Up to three zero bytes may pad the data to a four-byte boundary; anything else after
            // it is refused.
            if (rest.size() > 3 || rest.count('\0') != rest.size()) fail(r, r.Offset() - rest.size(), QStringLiteral("Bytes after the form stream"));
        }
        // Both layouts must hold a binary form stream.
        if (!data.startsWith(Signature)) Fail(QStringLiteral("The form file holds no binary form stream."));
        return data;
    } catch (const EBinaryReadError& e) {
        throw EFormStreamError(e.Message());
    }
}

} // namespace FormStream
