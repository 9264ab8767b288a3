// Form streams: the binary form ("TPF0", the property encoding of components) and its text form, held
// as a tree of objects, properties and values apart from any live component, with the converters
// between the two forms and the resource wrapping of binary form files. Streams found in modules are
// untrusted: every read is checked, counts and nesting are bounded, and errors name the value and its
// offset (binary) or line (text).
#pragma once

#include "Exceptions.h"
#include "Sets.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class TBinaryReader;

enum TValueType : uint8_t {
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String,
    vaDouble
};

enum TFilerFlag { ffInherited, ffChildPos, ffInline };
using TFilerFlags = TSet<TFilerFlag>;

// A form stream that cannot be read (the message names the value and the offset or line), or a model that
// cannot be written as one.
ATELIER_EXCEPTION_CLASS(EFormStreamError, EReadError)
// A form whose text would pass FormStream::MaxTextSize.
ATELIER_EXCEPTION_CLASS(EFormTextTooLong, EFormStreamError)

struct TFormProperty;

// An 80-bit extended float exactly as stored (sign and exponent in the last two bytes).
struct TExtended {
    uint8_t Bytes[10] = {};
    static TExtended FromDouble(double Value);
    double ToDouble() const;
    friend bool operator==(const TExtended& a, const TExtended& b);
};

// One item of a collection value: its optional order value and its properties.
struct TFormCollectionItem {
    bool HasOrder = false;
    int64_t Order = 0;
    std::vector<TFormProperty> Properties;
    friend bool operator==(const TFormCollectionItem& a, const TFormCollectionItem& b);
};

// One value. Type says which members hold it:
// - vaInt8, vaInt16, vaInt32, vaInt64: Int (the type is the encoding read or to write);
// - vaExtended: Extended; vaSingle, vaDouble, vaDate: Float; vaCurrency: Int (the value times 10000);
// - vaString, vaLString, vaIdent: Bytes (narrow text, as stored); vaUTF8String: Bytes (UTF-8);
//   vaBinary: Bytes; vaWString: Text;
// - vaSet: Elements (element names); vaList: List; vaCollection: Items;
// - vaNull, vaNil, vaFalse, vaTrue: nothing.
struct TFormValue {
    TValueType Type = vaNull;
    int64_t Int = 0;
    double Float = 0;
    TExtended Extended;
    QByteArray Bytes;
    QString Text;
    QList<QByteArray> Elements;
    std::vector<TFormValue> List;
    std::vector<TFormCollectionItem> Items;

    // The smallest integer encoding that holds Value (vaInt8, vaInt16, vaInt32 or vaInt64).
    static TFormValue Integer(int64_t Value);
    // vaString or vaLString for text that is all ASCII (by its length), else vaWString.
    static TFormValue String(const QString& Value);
    static TFormValue Ident(const QByteArray& Name);
    static TFormValue Boolean(bool Value);
    static TFormValue Double(double Value); // vaExtended, as forms store floats

    bool IsInteger() const { return Type == vaInt8 || Type == vaInt16 || Type == vaInt32 || Type == vaInt64; }
    bool IsString() const;
    // The text of a string value (narrow text decoded in Windows-1252, the default of foreign streams), or
    // the name of an identifier (UTF-8); empty for other values.
    QString AsString() const;

    friend bool operator==(const TFormValue& a, const TFormValue& b);
};

// A property: its name (dotted for a property of a nested object, "Font.Name") and its value.
struct TFormProperty {
    QByteArray Name;
    TFormValue Value;
    friend bool operator==(const TFormProperty& a, const TFormProperty& b) = default;
};

// One component record: filer flags, class and name, properties, then children.
struct TFormObject {
    TFilerFlags Flags;
    int64_t ChildPos = 0; // with ffChildPos
    QByteArray ClassName;
    QByteArray Name;
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;

    const TFormProperty* Property(const QByteArray& Name) const; // ignoring case; nullptr for none
    friend bool operator==(const TFormObject& a, const TFormObject& b) = default;
};

namespace FormStream {

// Limits that keep hostile streams bounded: nesting of objects, lists and collections; the indentation
// of the text written (two spaces a level up to 32 levels) and its size.
constexpr int MaxDepth = 256;
constexpr int MaxIndent = 64;
constexpr qsizetype MaxTextSize = qsizetype(64) << 20;

// The binary form: "TPF0" and one component record.
QByteArray WriteBinary(const TFormObject& Object);
// Reads the signature and one record at the reader's cursor, moving it past them.
TFormObject ReadBinary(TBinaryReader& Reader);
// Every record of the data, one after another.
std::vector<TFormObject> ReadBinaryAll(const QByteArray& Data);
// One property list as a record holds it (each name and value, then a zero byte), for formats that
// carry property lists of their own.
QByteArray WriteBinaryProperties(const std::vector<TFormProperty>& Properties);
// Reads a property list and its closing zero at the reader's cursor, moving it past them.
std::vector<TFormProperty> ReadBinaryProperties(TBinaryReader& Reader);

// The text form of one record ("object Name: Class" ... "end"), ASCII with #n escapes (names are written
// as stored, so a UTF-8 name stays UTF-8), CRLF lines. Both inherited and inline read "inherited inline".
// Collection items with an order value read "item [n]". Floats are decimal with the fewest digits that
// give the stored value back (suffix s single, c currency, d date, none extended); vaDouble, which has
// no suffix, reads Double(1.5), and values no decimal can say (infinities, NaNs, extended encodings
// that are no number) are written by their stored bits: Single($7FC00000), Extended($7FFF8000000000000000).
// Text longer than MaxTextSize raises EFormTextTooLong.
QByteArray WriteText(const TFormObject& Object);
// Reads one block at Position (skipping blank lines), moving Position past it; raises for text that is
// no form.
TFormObject ReadText(const QByteArray& Text, qsizetype& Position);
// Every block of the text.
std::vector<TFormObject> ReadTextAll(const QByteArray& Text);
// True when the text (after a byte-order mark and white space) starts a block.
bool LooksLikeText(const QByteArray& Data);

// The converters of the platform: every record of one form into the other. The text of all records
// together is bounded by MaxSize: past it EFormTextTooLong is raised.
QByteArray ObjectBinaryToText(const QByteArray& Binary, qsizetype MaxSize = MaxTextSize);
QByteArray ObjectTextToBinary(const QByteArray& Text);

// Binary form files: the stream wrapped as an RT_RCDATA resource named after the root's class in upper
// case (16-bit form for an ANSI name, else the 32-bit form); names longer than 70 characters are refused.
QByteArray WrapResource(const QByteArray& Binary, const QString& Name);
// The stream inside either wrapping; raises when the data is not one.
QByteArray UnwrapResource(const QByteArray& File);

} // namespace FormStream
