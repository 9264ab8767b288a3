/*
 * Tests a codec that turns a form model into a "TPF0" binary record, an indented ASCII text and a
 * resource-file wrapper, and reads each back. The model is a TFormObject with a class, a name,
 * filer flags, properties holding typed TFormValue values, and child objects. The helpers build
 * models (Value, Float, List, Object and the rest) and raw byte streams (TBytes, Record) by hand,
 * so expected bytes do not come from the writer under test. Same and FailsWith turn model
 * comparisons and expected EFormStreamError messages into gtest results. SampleForm and SampleText
 * are one form in two shapes and must change together, because one test requires the writer to
 * produce SampleText byte for byte. The hostile-input tests check that bad or cut data fails with
 * its offset or line and stops at a nesting depth of 256.
 */
#include "platform/FormStream.h"

#include "platform/BinaryReader.h"
#include "platform/QStringPrinter.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// Gives gtest a readable form for QByteArray in failure messages: the bytes between double quotes.
// Argument-dependent lookup finds it because both it and QByteArray are in the global namespace.
static void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace form_stream_test {

// Binary streams put together byte by byte.
struct TBytes {
    // The bytes built so far. Each builder method appends to it and returns *this, so calls chain.
    QByteArray D;
    TBytes& U8(std::initializer_list<int> bytes)
    {
        // Each int is truncated to one byte, so 0xFF appends the byte 255.
        for (const int b : bytes) D += char(b);
        return *this;
    }
    // Fixed-width integers go out least significant byte first, whatever the host's byte order.
    // For example, U16(300) appends 2C 01.
    TBytes& U16(uint16_t v) { return Little(v); }
    TBytes& U32(uint32_t v) { return Little(v); }
    TBytes& U64(uint64_t v) { return Little(v); }
    // A short string: its length byte and its bytes.
    TBytes& S(const QByteArray& s)
    {
        // The length byte is the size truncated to a char, so callers keep s within 255 bytes.
        D += char(s.size());
        D += s;
        return *this;
    }
    TBytes& Raw(const QByteArray& s)
    {
        D += s;
        return *this;
    }
    template <typename T>
    TBytes& Little(T v)
    {
        // qToLittleEndian stores v into the buffer in little-endian order, and appending the whole
        // buffer adds exactly sizeof(T) bytes.
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        D.append(b, sizeof(T));
        return *this;
    }
};

// "TPF0", class TC, no name, then the given bytes as the property list (ended by the caller).
TBytes Record() { return std::move(TBytes().Raw("TPF0").S("TC").S("")); }

// A value with only its type set. The helpers below each fill one more field on top of it.
TFormValue Value(TValueType type)
{
    TFormValue v;
    v.Type = type;
    return v;
}

TFormValue Float(TValueType type, double value)
{
    TFormValue v = Value(type);
    v.Float = value;
    return v;
}

TFormValue Bytes(TValueType type, const QByteArray& bytes)
{
    TFormValue v = Value(type);
    v.Bytes = bytes;
    return v;
}

// Copies the list into the extended bytes in stream order: low mantissa byte first, sign and
// exponent last, as in {0,…,0xC0,0xFF,0x3F} for 1.5 further down. The list must not hold more than
// ten entries.
TFormValue Extended(std::initializer_list<int> bytes)
{
    TFormValue v = Value(vaExtended);
    int i = 0;
    for (const int b : bytes) v.Extended.Bytes[i++] = uint8_t(b);
    return v;
}

TFormValue List(std::vector<TFormValue> items)
{
    TFormValue v = Value(vaList);
    v.List = std::move(items);
    return v;
}

TFormValue Set(QList<QByteArray> elements)
{
    TFormValue v = Value(vaSet);
    v.Elements = std::move(elements);
    return v;
}

TFormValue Collection(std::vector<TFormCollectionItem> items)
{
    TFormValue v = Value(vaCollection);
    v.Items = std::move(items);
    return v;
}

TFormValue Wide(const QString& text)
{
    TFormValue v = Value(vaWString);
    v.Text = text;
    return v;
}

// Flags and ChildPos stay at their defaults, and tests that need them set them on the returned
// object.
TFormObject Object(const QByteArray& name, const QByteArray& className, std::vector<TFormProperty> properties = {},
                   std::vector<TFormObject> children = {})
{
    TFormObject o;
    o.Name = name;
    o.ClassName = className;
    o.Properties = std::move(properties);
    o.Children = std::move(children);
    return o;
}

// Decodes a single-precision bit pattern by building a one-property record around it: name "P",
// type vaSingle, the four bytes, then the two end markers. The record is read back, so a case's
// expected value is exactly what the reader yields for those bits.
double SingleBits(uint32_t bits)
{
    // Through the codec, which keeps a NaN's payload.
    const TFormObject read = FormStream::ReadBinaryAll(Record().S("P").U8({vaSingle}).U32(bits).U8({0, 0}).D).at(0);
    return read.Properties.at(0).Value.Float;
}

// Equal models, or both text forms (when they can be written) to show the difference.
testing::AssertionResult Same(const TFormObject& actual, const TFormObject& expected)
{
    // Equal models pass at once, and only a mismatch pays for formatting the text.
    if (actual == expected) return testing::AssertionSuccess();
    auto text = [](const TFormObject& o) {
        // A model that the writer refuses is still shown, as its error message in parentheses, so
        // building the failure report cannot throw.
        try {
            return FormStream::WriteText(o).toStdString();
        } catch (const Exception& e) {
            return "(" + e.Message().toStdString() + ")";
        }
    };
    return testing::AssertionFailure() << "models differ\nactual:\n" << text(actual) << "expected:\n" << text(expected);
}

// Passes only when body throws an EFormStreamError whose message contains part as a substring. A
// normal return fails. Any other exception type is not caught and leaves the test.
testing::AssertionResult FailsWith(const std::function<void()>& body, const QString& part)
{
    try {
        body();
    } catch (const EFormStreamError& e) {
        if (e.Message().contains(part)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "message \"" << e.Message().toStdString() << "\" lacks \"" << part.toStdString() << '"';
    }
    return testing::AssertionFailure() << "no EFormStreamError";
}

// A form with a bit of everything, written the way the platform writes forms (so that both forms of
// it convert without loss).
TFormObject SampleForm()
{
    // An item with an explicit order, which the text gives as "item [2]".
    TFormCollectionItem ordered;
    ordered.HasOrder = true;
    ordered.Order = 2;
    ordered.Properties = {{"Width", TFormValue::Integer(20)}};
    TFormCollectionItem plain;
    plain.Properties = {{"Title.Caption", TFormValue::String("x")}};

    // A quiet NaN single, whose text is its bit pattern, Single($7FC00000).
    TFormValue nan = Float(vaSingle, std::numeric_limits<double>::quiet_NaN());
    TFormValue binary = Bytes(vaBinary, QByteArray());
    // Bytes 00 to 20 (33 in all) make one full text line of 32 bytes and a second line holding the
    // last byte, as in SampleText.
    for (int i = 0; i < 33; ++i) binary.Bytes += char(i);
    // Currency is stored scaled by 10,000, so Int 125000 is written as 12.5c.
    TFormValue price = Value(vaCurrency);
    price.Int = 125000;

    // The timer has an empty name, which the text gives as "object TTimer" with no name or colon.
    TFormObject panel = Object("Panel1", "TPanel", {}, {Object("", "TTimer", {{"Interval", TFormValue::Integer(1000)}})});
    // ffInherited turns "object" into "inherited", and ffChildPos with ChildPos 3 adds the header
    // suffix "[3]".
    panel.Flags = {ffInherited, ffChildPos};
    panel.ChildPos = 3;
    TFormObject frame = Object("Frame1", "TFrame1");
    frame.Flags = {ffInline};
    TFormObject both = Object("Frame2", "TFrame2");
    both.Flags = {ffInherited, ffInline};

    // Property order is writing order and must match SampleText line for line, and the three
    // children follow all properties. The Hint of 64 'a's plus "bbbb" checks that the text writer
    // breaks a string after 64 characters and joins the pieces with +.
    return Object("Form1", "TForm1",
                  {
                      {"Left", TFormValue::Integer(-8)},
                      {"Caption", TFormValue::String(QString::fromUtf8("Caf\u00e9 'menu'"))},
                      {"Font.Name", TFormValue::String("Tahoma")},
                      {"Color", TFormValue::Ident("clBtnFace")},
                      {"Visible", TFormValue::Boolean(true)},
                      {"Hint", TFormValue::String(QString(64, QLatin1Char('a')) + "bbbb")},
                      {"Ratio", TFormValue::Double(1.5)},
                      {"Zero", TFormValue::Double(-0.0)},
                      {"Weight", Float(vaSingle, 0.25)},
                      {"Price", price},
                      {"When", Float(vaDate, 45000.5)},
                      {"Exact", Float(vaDouble, 0.1)},
                      {"Missing", nan},
                      {"Anchors", Set({"akLeft", "akTop"})},
                      {"Lines.Strings", List({TFormValue::String("one"), TFormValue::String(""),
                                              List({TFormValue::Integer(1), Value(vaNil)})})},
                      {"Data", binary},
                      {"Columns", Collection({ordered, plain})},
                      {"Empty", Collection({})},
                  },
                  {panel, frame, both});
}

// The exact bytes the text writer must produce for SampleForm. Lines end in CRLF and each level is
// indented by two spaces. An unsuffixed number such as Ratio = 1.5 is the extended type, while the
// vaDouble value is spelled Double(0.1). Non-ASCII characters appear as #233 between quoted runs,
// and quotes inside strings are doubled.
const char SampleText[] =
    "object Form1: TForm1\r\n"
    "  Left = -8\r\n"
    "  Caption = 'Caf'#233' ''menu'''\r\n"
    "  Font.Name = 'Tahoma'\r\n"
    "  Color = clBtnFace\r\n"
    "  Visible = True\r\n"
    "  Hint =\r\n"
    "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\r\n"
    "    'bbbb'\r\n"
    "  Ratio = 1.5\r\n"
    "  Zero = -0.0\r\n"
    "  Weight = 0.25s\r\n"
    "  Price = 12.5c\r\n"
    "  When = 45000.5d\r\n"
    "  Exact = Double(0.1)\r\n"
    "  Missing = Single($7FC00000)\r\n"
    "  Anchors = [akLeft, akTop]\r\n"
    "  Lines.Strings = (\r\n"
    "    'one'\r\n"
    "    ''\r\n"
    "    (\r\n"
    "      1\r\n"
    "      nil))\r\n"
    "  Data = {\r\n"
    "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\n"
    "    20}\r\n"
    "  Columns = <\r\n"
    "    item [2]\r\n"
    "      Width = 20\r\n"
    "    end\r\n"
    "    item\r\n"
    "      Title.Caption = 'x'\r\n"
    "    end>\r\n"
    "  Empty = <>\r\n"
    "  inherited Panel1: TPanel [3]\r\n"
    "    object TTimer\r\n"
    "      Interval = 1000\r\n"
    "    end\r\n"
    "  end\r\n"
    "  inline Frame1: TFrame1\r\n"
    "  end\r\n"
    "  inherited inline Frame2: TFrame2\r\n"
    "  end\r\n"
    "end\r\n";

TEST(FormStreamTest, TheSampleFormIsWrittenAsThePlatformWritesIt)
{
    // Writing must match the reference byte for byte, and reading the reference must give back the
    // model; together these pin down both directions of the text form.
    EXPECT_EQ(FormStream::WriteText(SampleForm()), QByteArray(SampleText));
    const std::vector<TFormObject> read = FormStream::ReadTextAll(SampleText);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(Same(read[0], SampleForm()));
}

TEST(FormStreamTest, BothFormsKeepEveryPartOfAForm)
{
    const TFormObject form = SampleForm();
    const QByteArray binary = FormStream::WriteBinary(form);
    ASSERT_TRUE(binary.startsWith("TPF0"));
    const std::vector<TFormObject> fromBinary = FormStream::ReadBinaryAll(binary);
    ASSERT_EQ(fromBinary.size(), 1u);
    EXPECT_TRUE(Same(fromBinary[0], form));
    // Binary to text and back gives the very bytes.
    const QByteArray text = FormStream::ObjectBinaryToText(binary);
    EXPECT_EQ(text, QByteArray(SampleText));
    // Converting the text back must give exactly the bytes WriteBinary produced, not just an equal
    // model.
    EXPECT_EQ(FormStream::ObjectTextToBinary(text), binary);
    // The reader's cursor ends after the record, where the next one may start.
    const QByteArray two = binary + binary;
    TBinaryReader reader(two);
    EXPECT_TRUE(Same(FormStream::ReadBinary(reader), form));
    EXPECT_EQ(reader.Offset(), binary.size());
    // ReadBinaryAll keeps reading records until the data ends, giving two here.
    EXPECT_EQ(FormStream::ReadBinaryAll(two).size(), 2u);
}

TEST(FormStreamTest, TheRecordLayoutIsTheBinaryForm)
{
    // Position 300 is beyond the int8 range, so the child position is stored as vaInt16 in the
    // expected bytes.
    TFormObject child = Object("B", "TB", {{"P", TFormValue::Integer(-1)}});
    child.Flags = {ffInline, ffChildPos};
    child.ChildPos = 300;
    const TFormObject form = Object("A", "TA", {{"Font.Size", TFormValue::Integer(9)}}, {child});
    // The expected layout is the signature, then the class before the name, then each property as
    // a short-string name, a type byte and its payload, with a zero closing the properties. The
    // child starts with its flags byte (0xF6 here) and its child position as a typed integer, then
    // its own class and name. The three final zeros close the child's properties, the child's
    // children and the parent's children.
    const QByteArray expected = TBytes()
                                    .Raw("TPF0")
                                    .S("TA")
                                    .S("A")
                                    .S("Font.Size")
                                    .U8({vaInt8, 9, 0})
                                    .U8({0xF6, vaInt16})
                                    .U16(300)
                                    .S("TB")
                                    .S("B")
                                    .S("P")
                                    .U8({vaInt8, 0xFF, 0, 0, 0})
                                    .D;
    // Comparing spaced hex strings makes a mismatch show the differing bytes readably.
    EXPECT_EQ(FormStream::WriteBinary(form).toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(Same(FormStream::ReadBinaryAll(expected).at(0), form));
}

TEST(FormStreamTest, EveryValueTypeSurvivesBothForms)
{
    TFormCollectionItem ordered;
    ordered.HasOrder = true;
    // An order of -70000 does not fit in 16 bits, so the item header needs a wider integer.
    ordered.Order = -70000;
    ordered.Properties = {{"A", TFormValue::Integer(1)}, {"B.C", Set({})}};
    TFormCollectionItem empty;
    // The currency extremes test the scaled text form at both ends of int64 and at its smallest
    // unit, -1.
    TFormValue currencyMin = Value(vaCurrency), currencyMax = Value(vaCurrency), currencySmall = Value(vaCurrency);
    currencyMin.Int = INT64_MIN;
    currencyMax.Int = INT64_MAX;
    currencySmall.Int = -1;
    QByteArray allBytes;
    // Every byte value from 0 to 255, for the binary-data case.
    for (int i = 0; i < 256; ++i) allBytes += char(i);

    struct Case {
        const char* What;
        TFormValue Value;
    };
    // The cases cover both ends of each integer type and special extended bit patterns: infinity,
    // NaN with a payload, an unnormal and a pseudo-denormal. They also cover singles and doubles
    // that must keep their exact bits, and strings with quotes, control characters, a lone
    // surrogate and NUL.
    const Case cases[] = {
        {"int8 bounds", List({TFormValue::Integer(-128), TFormValue::Integer(127), TFormValue::Integer(0)})},
        {"int16 bounds", List({TFormValue::Integer(-32768), TFormValue::Integer(32767), TFormValue::Integer(128)})},
        {"int32 bounds", List({TFormValue::Integer(INT32_MIN), TFormValue::Integer(INT32_MAX)})},
        {"int64 bounds", List({TFormValue::Integer(INT64_MIN), TFormValue::Integer(INT64_MAX)})},
        {"extended 1.5", TFormValue::Double(1.5)},
        {"extended -0", TFormValue::Double(-0.0)},
        {"extended 0.1 as the double", TFormValue::Double(0.1)},
        {"extended largest", Extended({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F})},
        {"extended smallest denormal", Extended({1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"extended infinity", Extended({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF})},
        {"extended NaN with payload", Extended({1, 2, 3, 4, 5, 6, 7, 0xC0, 0xFF, 0x7F})},
        {"extended unnormal", Extended({0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F})},
        {"extended pseudo-denormal", Extended({0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0})},
        {"single", List({Float(vaSingle, 0.25), Float(vaSingle, -0.0), Float(vaSingle, double(FLT_MAX)),
                         Float(vaSingle, double(std::numeric_limits<float>::denorm_min())),
                         Float(vaSingle, double(0.1f)), Float(vaSingle, -INFINITY)})},
        {"single signalling NaN", Float(vaSingle, SingleBits(0x7F800001))},
        {"single negative NaN", Float(vaSingle, SingleBits(0xFFC12345))},
        {"double", List({Float(vaDouble, 0.1), Float(vaDouble, -0.0), Float(vaDouble, DBL_MAX),
                         Float(vaDouble, std::numeric_limits<double>::denorm_min()), Float(vaDouble, INFINITY)})},
        {"double NaN", Float(vaDouble, std::bit_cast<double>(uint64_t(0xFFF0000000000001)))},
        {"date", List({Float(vaDate, 45000.25), Float(vaDate, -1.0 / 3)})},
        {"currency", List({currencyMin, currencyMax, currencySmall})},
        {"short string", TFormValue::String("it's \"quoted\"\t\r\n")},
        {"empty string", TFormValue::String("")},
        {"255 characters", TFormValue::String(QString(255, QLatin1Char('x')))},
        {"long string", TFormValue::String(QString(300, QLatin1Char('\'')))},
        {"wide string", TFormValue::String(QString::fromUtf8("\u00c9t\u00e9 \u65e5\u672c \U0001F600"))},
        {"lone surrogate and NUL", Wide(QString(QChar(0xD800)) + QChar(0) + "x")},
        {"identifiers", List({TFormValue::Ident("clRed"), TFormValue::Ident("Form1.Button1Click"), TFormValue::Ident("_x9")})},
        {"booleans and nil", List({TFormValue::Boolean(false), TFormValue::Boolean(true), Value(vaNil)})},
        {"binary", Bytes(vaBinary, allBytes)},
        {"empty binary", Bytes(vaBinary, {})},
        {"sets", List({Set({}), Set({"fsBold"}), Set({"a", "b", "c"})})},
        {"empty list", List({})},
        {"nested lists", List({List({List({})}), TFormValue::String(QString(100, QLatin1Char('y')))})},
        {"collection with and without order", Collection({ordered, empty, ordered})},
        {"collection in a list", List({Collection({empty}), TFormValue::Integer(5)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // "After" follows the value, so a reader that takes too many or too few bytes for the
        // value misreads the next property and the comparison fails.
        const TFormObject form = Object("F", "TF", {{"Value", c.Value}, {"After", TFormValue::Integer(1)}});
        // Each case gets four checks: a binary round trip, a text round trip, text converted to
        // binary matching the direct binary bytes, and the text staying ASCII.
        const QByteArray binary = FormStream::WriteBinary(form);
        EXPECT_TRUE(Same(FormStream::ReadBinaryAll(binary).at(0), form));
        const QByteArray text = FormStream::WriteText(form);
        EXPECT_TRUE(Same(FormStream::ReadTextAll(text).at(0), form)) << text.toStdString();
        EXPECT_EQ(FormStream::ObjectTextToBinary(text), binary);
        // ASSERT_TRUE returns from the whole test body on the first non-ASCII byte, so later cases
        // do not run after such a failure.
        for (const char c : text) ASSERT_TRUE(uchar(c) < 0x80) << "the text form is ASCII";
    }
}

TEST(FormStreamTest, IntegersTakeTheSmallestType)
{
    struct Case {
        int64_t Value;
        TValueType Type;
        int Size; // payload bytes
    };
    // These are the boundaries on both sides of each type. For example, 127 fits int8 but 128
    // needs int16, and -128 fits int8 but -129 does not.
    const Case cases[] = {
        {0, vaInt8, 1},          {-128, vaInt8, 1},       {127, vaInt8, 1},
        {128, vaInt16, 2},       {-129, vaInt16, 2},      {-32768, vaInt16, 2},
        {32768, vaInt32, 4},     {INT32_MIN, vaInt32, 4}, {INT32_MAX, vaInt32, 4},
        {int64_t(INT32_MAX) + 1, vaInt64, 8}, {int64_t(INT32_MIN) - 1, vaInt64, 8}, {INT64_MIN, vaInt64, 8},
    };
    // base is the size of an empty record. Each case adds the name "P" (a length byte and one
    // character), one type byte and the payload, so 128 gives base + 2 + 1 + 2.
    const int base = int(FormStream::WriteBinary(Object("", "TC")).size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(TFormValue::Integer(c.Value).Type, c.Type);
        const TFormObject form = Object("", "TC", {{"P", TFormValue::Integer(c.Value)}});
        EXPECT_EQ(FormStream::WriteBinary(form).size(), base + 2 + 1 + c.Size);
        // The text reader picks the same type.
        const TFormObject read =
            FormStream::ReadTextAll("object TC\n P = " + QByteArray::number(qlonglong(c.Value)) + "\nend").at(0);
        EXPECT_EQ(read.Properties.at(0).Value.Type, c.Type);
        EXPECT_EQ(read.Properties.at(0).Value.Int, c.Value);
    }
}

TEST(FormStreamTest, ExtendedValuesHaveTheirHandComputedBytes)
{
    // 1.5 = 1.1b * 2^0: exponent 16383 (3FFF), mantissa with the integer bit: C000 0000 0000 0000.
    const uint8_t onePointFive[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F};
    // -0.0: only the sign bit.
    const uint8_t negativeZero[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
    EXPECT_EQ(0, std::memcmp(TExtended::FromDouble(1.5).Bytes, onePointFive, 10));
    EXPECT_EQ(0, std::memcmp(TExtended::FromDouble(-0.0).Bytes, negativeZero, 10));
    EXPECT_EQ(TExtended::FromDouble(1.5).ToDouble(), 1.5);
    // -0.0 == 0.0 compares equal, so only signbit can show that the sign survived.
    EXPECT_TRUE(std::signbit(TExtended::FromDouble(-0.0).ToDouble()));
    // In a stream: property "X", type 5, the ten bytes.
    const QByteArray binary = FormStream::WriteBinary(Object("", "TC", {{"X", TFormValue::Double(1.5)}}));
    // The trailing 0 is the end of the property list.
    EXPECT_TRUE(binary.contains(TBytes().S("X").U8({vaExtended, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F, 0}).D));
}

// The hardware converts between long double (this very format here) and double correctly; the
// portable conversion must agree with it bit for bit, ties and denormals included.
TEST(FormStreamTest, ExtendedConversionsAgreeWithTheHardware)
{
    // The inputs include both zeros, denormals (DBL_MIN minus denorm_min is the largest one), the
    // extreme finite values and both infinities.
    const double doubles[] = {0.0, -0.0, 1.0, 1.5, -2.75, 0.1, M_PI, DBL_MAX, -DBL_MAX, DBL_MIN,
                              std::numeric_limits<double>::denorm_min(), DBL_MIN - std::numeric_limits<double>::denorm_min(),
                              3 * std::numeric_limits<double>::denorm_min(), 1e300, -1e-300, INFINITY, -INFINITY};
    for (const double d : doubles) {
        SCOPED_TRACE(d);
        const long double wide = d;
        // Assigning to long double is the hardware reference. Only the ten bytes of the value are
        // compared, since the rest of the long double's storage is not part of the format.
        EXPECT_EQ(0, std::memcmp(TExtended::FromDouble(d).Bytes, &wide, 10));
        // Comparing bits rather than values tells -0.0 from 0.0.
        EXPECT_EQ(std::bit_cast<uint64_t>(TExtended::FromDouble(d).ToDouble()), std::bit_cast<uint64_t>(d));
    }
    struct Pattern {
        const char* What;
        uint16_t SignExponent;
        uint64_t Mantissa;
    };
    // SignExponent 0x3FFF means exponent zero, and the mantissa carries an explicit integer bit,
    // so 0x8000000000000000 is 1.0. A double keeps 53 of the 64 mantissa bits, so the low 11 bits
    // decide rounding, with half a unit at 0x400. Thus …400 is an exact tie and rounds to the even
    // 1.0, while …C00 is a tie above an odd last kept bit (0x800) and rounds up.
    const Pattern patterns[] = {
        {"tie between 1 and its successor goes to even 1", 0x3FFF, 0x8000000000000400},
        {"just above the tie rounds up", 0x3FFF, 0x8000000000000401},
        {"tie from odd rounds up to even", 0x3FFF, 0x8000000000000C00},
        {"just below the tie rounds down", 0xBFFF, 0x80000000000003FF},
        {"DBL_MAX exactly", 0x3FFF + 1023, 0xFFFFFFFFFFFFF800},
        {"rounds past DBL_MAX to infinity", 0x3FFF + 1023, 0xFFFFFFFFFFFFFC00},
        {"too large", 0x7FFE, 0x8000000000000000},
        {"rounds up to DBL_MIN", 0x3FFF - 1023, 0xFFFFFFFFFFFFFFFF},
        {"smallest denormal exactly", 0x3FFF - 1074, 0x8000000000000000},
        {"half the smallest denormal ties to zero", 0x3FFF - 1075, 0x8000000000000000},
        {"above half the smallest denormal", 0x3FFF - 1075, 0x8000000000000001},
        {"three halves of the smallest denormal ties to two", 0x3FFF - 1074, 0xC000000000000000},
        {"a denormal with a fraction", 0x3FFF - 1050, 0xABCDEF0123456789},
        {"a quarter of the smallest denormal", 0x3FFF - 1076, 0xFFFFFFFFFFFFFFFF},
        {"extended denormal", 0x0000, 0x0000000000000001},
        {"negative extended denormal", 0x8000, 0x7FFFFFFFFFFFFFFF},
        {"infinity", 0x7FFF, 0x8000000000000000},
        {"negative infinity", 0xFFFF, 0x8000000000000000},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.What);
        TExtended e;
        // The mantissa fills the first eight bytes and the sign and exponent the last two. The
        // same ten bytes go into a zeroed long double so the hardware converts them for
        // comparison.
        qToLittleEndian(p.Mantissa, e.Bytes);
        qToLittleEndian(p.SignExponent, e.Bytes + 8);
        long double wide = 0;
        std::memcpy(&wide, e.Bytes, 10);
        EXPECT_EQ(std::bit_cast<uint64_t>(e.ToDouble()), std::bit_cast<uint64_t>(double(wide)));
    }
    // A NaN keeps its sign and the top of its payload both ways.
    TExtended nan;
    qToLittleEndian(uint64_t(0xC000000000000800), nan.Bytes);
    qToLittleEndian(uint16_t(0xFFFF), nan.Bytes + 8);
    // Shifting the mantissa 0xC000000000000800 right by 11 and dropping the explicit integer bit
    // leaves the fraction 0x8000000000001. That is the quiet bit plus the payload bit that sat at
    // 0x800, and with the sign and the all-ones exponent it gives 0xFFF8000000000001.
    EXPECT_EQ(std::bit_cast<uint64_t>(nan.ToDouble()), 0xFFF8000000000001u);
    // Converting that double back reproduces the original ten bytes, so the payload bits that were
    // kept travel in both directions.
    EXPECT_EQ(TExtended::FromDouble(nan.ToDouble()), nan);
}

TEST(FormStreamTest, StringsChooseTheirTypeAndNarrowOnesReadAsWindows1252)
{
    // String picks the narrowest type: vaString for up to 255 ASCII characters and vaLString
    // beyond that, both in Bytes. It picks vaWString, kept in Text, for a string with é.
    EXPECT_EQ(TFormValue::String("").Type, vaString);
    EXPECT_EQ(TFormValue::String(QString(255, QLatin1Char('a'))).Type, vaString);
    EXPECT_EQ(TFormValue::String(QString(256, QLatin1Char('a'))).Type, vaLString);
    EXPECT_EQ(TFormValue::String(QString(256, QLatin1Char('a'))).Bytes, QByteArray(256, 'a'));
    EXPECT_EQ(TFormValue::String(QString::fromUtf8("\u00e9")).Type, vaWString);
    EXPECT_EQ(TFormValue::String(QString::fromUtf8("\u00e9")).Text, QString::fromUtf8("\u00e9"));

    // A foreign stream's narrow bytes: é and the euro sign of code page 1252; UTF-8 as UTF-8.
    const QByteArray binary = Record()
                                  .S("A")
                                  .U8({vaString})
                                  .S("caf\xe9 \x80")
                                  .S("B")
                                  .U8({vaLString})
                                  .U32(3)
                                  .Raw("\x80\x80\x80")
                                  .S("C")
                                  .U8({vaUTF8String})
                                  .U32(2)
                                  .Raw("\xc3\xa9")
                                  .U8({0, 0})
                                  .D;
    const TFormObject read = FormStream::ReadBinaryAll(binary).at(0);
    // Property lookup ignores case ("a" finds A) and matches whole names only, so "AB" is not
    // found. An absent name gives nullptr.
    EXPECT_EQ(read.Property("a")->Value.AsString(), QString::fromUtf8("caf\u00e9 \u20ac"));
    EXPECT_EQ(read.Property("B")->Value.AsString(), QString::fromUtf8("\u20ac\u20ac\u20ac"));
    EXPECT_EQ(read.Property("c")->Value.AsString(), QString::fromUtf8("\u00e9"));
    EXPECT_EQ(read.Property("D"), nullptr);
    EXPECT_EQ(read.Property("AB"), nullptr);
    const QByteArray text = FormStream::WriteText(read);
    // Non-ASCII characters are written as #code: é as #233, and byte 0x80, read as the euro sign,
    // as #8364. Only the ASCII parts stay inside quotes.
    EXPECT_TRUE(text.contains("A = 'caf'#233' '#8364\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("B = #8364#8364#8364\r\n")) << text.toStdString();
    const TFormObject back = FormStream::ReadTextAll(text).at(0);
    // Reading the text back gives vaWString values, not the original vaString or vaUTF8String, so
    // the expected values are built with Wide.
    EXPECT_EQ(back.Property("A")->Value, Wide(QString::fromUtf8("caf\u00e9 \u20ac")));
    EXPECT_EQ(back.Property("C")->Value, Wide(QString::fromUtf8("\u00e9")));
}

TEST(FormStreamTest, TheTextReaderTakesWhatThePlatformAndPeopleWrite)
{
    struct Case {
        const char* What;
        QByteArray Text;
        TFormValue Expected;
    };
    // The expected string for the first two cases holds CR LF, é and a trailing quote. It is
    // spelled once with # codes and a doubled quote, and once as raw UTF-8 after a byte-order
    // mark.
    const QString joined = QString::fromUtf8("ab\r\nc\u00e9d'");
    // Each text holds one property P, and the expected value shows the type the reader picks. #$E9
    // is a hexadecimal character code. 0.00005c lies exactly halfway between 0 and 0.0001 and
    // rounds to the even 0. "Double (1)" is the identifier Double followed by a list, not a float
    // form.
    const Case cases[] = {
        {"LF lines and concatenation", "object TC\n  P =\n    'ab'#13#10 +\n    'c'#$E9'd'''\nend\n", TFormValue::String(joined)},
        {"a byte-order mark and UTF-8 text", "\xEF\xBB\xBFobject TC\r\n P = 'ab'#13#10'c\xC3\xA9" "d'''\r\nend", TFormValue::String(joined)},
        {"keywords in any case", "OBJECT TC\n P = TRUE\nEnd", TFormValue::Boolean(true)},
        {"hexadecimal integers", "object TC P = $FF end", TFormValue::Integer(255)},
        {"negative hexadecimal", "object TC P = -$10 end", TFormValue::Integer(-16)},
        {"an exponent", "object TC P = 1E3 end", TFormValue::Double(1000)},
        {"a float that is no double", "object TC P = 0.1 end", [] {
             TFormValue v = Value(vaExtended);
             const long double tenth = 0.1L;
             // The reference extended value for 0.1 is the host's long double literal, copied ten
             // bytes at a time.
             std::memcpy(v.Extended.Bytes, &tenth, 10);
             return v;
         }()},
        {"currency rounds to even past four decimals", "object TC P = 0.00005c end", [] {
             TFormValue v = Value(vaCurrency);
             v.Int = 0;
             return v;
         }()},
        {"currency with an exponent", "object TC P = -1.5e2c end", [] {
             TFormValue v = Value(vaCurrency);
             // -1.5e2 is -150, stored scaled by 10,000 as -1500000.
             v.Int = -1500000;
             return v;
         }()},
        {"float forms by value", "object TC P = (Single(1.5) Date(2.0) Extended(1.5)) end",
         List({Float(vaSingle, 1.5), Float(vaDate, 2.0), TFormValue::Double(1.5)})},
        {"an identifier followed by a list is no float form", "object TC P = (Double (1)) end",
         List({TFormValue::Ident("Double"), List({TFormValue::Integer(1)})})},
        {"nil and dotted identifiers", "object TC P = (nil Form1.Button1) end", List({Value(vaNil), TFormValue::Ident("Form1.Button1")})},
        {"binary digits over lines in any case", "object TC P = {\n  0a0B\n  ff } end", Bytes(vaBinary, "\x0a\x0b\xff")},
        {"a set without spaces", "object TC P = [a,b] end", Set({"a", "b"})},
        {"keywords as property names", "object TC end = object end", TFormValue::Ident("object")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<TFormObject> read = FormStream::ReadTextAll(c.Text);
        // The ASSERTs end the test if a text does not give exactly one object with one property,
        // before indexing into them.
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(read[0].Properties.size(), 1u);
        EXPECT_EQ(read[0].Properties[0].Value, c.Expected) << FormStream::WriteText(read[0]).toStdString();
    }
}

TEST(FormStreamTest, HeadersCarryFlagsChildPositionsAndOptionalNames)
{
    struct Case {
        const char* Header;
        TFilerFlags Flags;
        QByteArray Name;
        QByteArray ClassName;
        int64_t ChildPos;
    };
    // The name and its colon are optional, and [n] sets ffChildPos. "inline" after "inherited" is
    // a keyword only when a name or class follows it directly.
    const Case cases[] = {
        {"object A: TA", {}, "A", "TA", 0},
        {"object TA", {}, "", "TA", 0},
        {"inherited A: TA [-2]", {ffInherited, ffChildPos}, "A", "TA", -2},
        {"inline TA [7]", {ffInline, ffChildPos}, "", "TA", 7},
        {"inherited inline A: TA", {ffInherited, ffInline}, "A", "TA", 0},
        {"inherited inline TA", {ffInherited, ffInline}, "", "TA", 0},
        // "inline" alone after "inherited" is a name.
        {"inherited inline: TA", {ffInherited}, "inline", "TA", 0},
        {"inherited inline", {ffInherited}, "", "inline", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Header);
        TFormObject expected = Object(c.Name, c.ClassName, {{"P", TFormValue::Integer(1)}});
        expected.Flags = c.Flags;
        expected.ChildPos = c.ChildPos;
        const QByteArray text = QByteArray(c.Header) + "\r\n  P = 1\r\nend\r\n";
        // Each header is checked three ways: read from text, a binary round trip, and a text round
        // trip of the writer's own output.
        EXPECT_TRUE(Same(FormStream::ReadTextAll(text).at(0), expected));
        EXPECT_TRUE(Same(FormStream::ReadBinaryAll(FormStream::WriteBinary(expected)).at(0), expected));
        EXPECT_TRUE(Same(FormStream::ReadTextAll(FormStream::WriteText(expected)).at(0), expected));
    }
}

TEST(FormStreamTest, AClassNameLongEnoughToLookLikeAPrefixGetsAnEmptyOne)
{
    // 239 is written as a plain length. 240 and 255 are at or above 0xF0, where these tests put
    // the flags byte (0xF1, 0xF2, 0xF6, 0xF8), so binary[4] must then be 0xF0, and the record must
    // still read back to the same long class name.
    for (const int length : {239, 240, 255}) {
        SCOPED_TRACE(length);
        const TFormObject form = Object("A", QByteArray(length, 'T'), {{"P", TFormValue::Integer(1)}});
        const QByteArray binary = FormStream::WriteBinary(form);
        EXPECT_EQ(uint8_t(binary[4]), length < 240 ? length : 0xF0);
        EXPECT_TRUE(Same(FormStream::ReadBinaryAll(binary).at(0), form));
    }
}

TEST(FormStreamTest, TextBlocksAreReadOneAfterAnother)
{
    // The text starts with a BOM and a blank line, has blank lines and indentation between blocks,
    // and ends with "object C: TC end" on one line with no line break.
    const QByteArray text = "\xEF\xBB\xBF\r\nobject A: TA\r\nend\r\n\r\n  inherited B: TB\r\n  end\r\nobject C: TC end";
    EXPECT_TRUE(FormStream::LooksLikeText(text));
    EXPECT_TRUE(FormStream::LooksLikeText("  INLINE x: T end"));
    // "objects" is one word, not the keyword object, and the binary signature is not text.
    EXPECT_FALSE(FormStream::LooksLikeText("objects"));
    EXPECT_FALSE(FormStream::LooksLikeText("TPF0"));
    qsizetype position = 0;
    // ReadText advances position just past the block's "end" and stops there, leaving the CRLF
    // that follows.
    EXPECT_EQ(FormStream::ReadText(text, position).Name, "A");
    EXPECT_EQ(text.mid(position, 2), "\r\n");
    EXPECT_EQ(FormStream::ReadText(text, position).Name, "B");
    EXPECT_EQ(FormStream::ReadText(text, position).Name, "C");
    // After the last block, position is at the end of the text.
    EXPECT_EQ(position, text.size());
    EXPECT_EQ(FormStream::ReadTextAll(text).size(), 3u);
    // Only whitespace gives no objects rather than an error.
    EXPECT_TRUE(FormStream::ReadTextAll(" \r\n").empty());
    // A fault in a later block does not stop the first one, and names its own line.
    const QByteArray faulty = "object A: TA\nend\nobject B: TB\n  P = 'open\nend\n";
    position = 0;
    EXPECT_EQ(FormStream::ReadText(faulty, position).Name, "A");
    EXPECT_TRUE(FailsWith([&] { FormStream::ReadText(faulty, position); }, "Line 4"));
    // Blocks convert to one record each.
    EXPECT_EQ(FormStream::ObjectTextToBinary(text),
              FormStream::WriteBinary(FormStream::ReadTextAll(text)[0]) + FormStream::WriteBinary(FormStream::ReadTextAll(text)[1]) +
                  FormStream::WriteBinary(FormStream::ReadTextAll(text)[2]));
}

TEST(FormStreamTest, TruncatedStreamsFailAtEveryCut)
{
    const QByteArray binary = FormStream::WriteBinary(SampleForm());
    // Every proper prefix, from one byte to all but the last, must throw EFormStreamError rather
    // than return a partial form.
    for (qsizetype cut = 1; cut < binary.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut bytes, so that a read past them is a read past the buffer.
        const QByteArray part(binary.constData(), cut);
        EXPECT_THROW(FormStream::ReadBinaryAll(part), EFormStreamError);
    }
    const QByteArray text(SampleText);
    // last is where the final "end" starts. Every prefix ending before its last letter fails, and
    // last + 3 (the whole "end" without the closing CRLF) already reads as the sample form.
    const qsizetype last = text.lastIndexOf("end");
    for (qsizetype cut = 1; cut < last + 3; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(FormStream::ReadTextAll(text.left(cut)), EFormStreamError);
    }
    EXPECT_TRUE(Same(FormStream::ReadTextAll(text.left(last + 3)).at(0), SampleForm()));
}

TEST(FormStreamTest, HostileBinaryStreamsFailWithTheirOffset)
{
    // P's value is 10,000 list-start bytes with nothing closing them.
    const QByteArray deepLists = Record().S("P").Raw(QByteArray(10000, char(vaList))).D;
    TBytes deepObjects = TBytes().Raw("TPF0");
    // Each object ends its properties with 0 and then starts another object without closing its
    // children, so each one is a child of the one before.
    for (int i = 0; i < 10000; ++i) deepObjects.S("TC").S("").U8({0});
    TBytes deepCollections = Record();
    // Each collection item (the vaList marker) holds a property P whose value opens another
    // collection.
    for (int i = 0; i < 10000; ++i) deepCollections.S("P").U8({vaCollection, vaList});
    struct Case {
        const char* What;
        QByteArray Data;
        const char* Message;
    };
    // Offsets count from the record's start. "TPF0" (4 bytes), "TC" with its length byte (3), the
    // empty name (1) and "P" (2) put the value-type byte at offset 10. A long type's four-byte
    // length then sits at 11 to 14 and its data at 15, while a short string's length is at 11 and
    // its data at 12.
    const Case cases[] = {
        {"no signature", TBytes().Raw("TPF1").S("TC").U8({0, 0, 0}).D, "No form signature (TPF0) at offset 0"},
        {"unknown value type", Record().S("P").U8({22}).D, "Unknown value type 22 at offset 10"},
        {"value type 255", Record().S("P").U8({255}).D, "Unknown value type 255 at offset 10"},
        {"a null value", Record().S("P").U8({vaNull}).D, "at offset 10"},
        {"a long string claiming 2 GB", Record().S("P").U8({vaLString}).U32(0x7FFFFFFF).Raw("abc").D, "a long string at offset 15"},
        {"a wide string claiming 8 GB", Record().S("P").U8({vaWString}).U32(0xFFFFFFFF).U8({'a', 0}).D, "a wide string at offset 15"},
        {"binary data past the end", Record().S("P").U8({vaBinary}).U32(5).Raw("abcd").D, "binary data at offset 15"},
        {"a UTF-8 string past the end", Record().S("P").U8({vaUTF8String}).U32(1).D, "a UTF-8 string at offset 15"},
        {"a short string past the end", Record().S("P").U8({vaString, 9}).Raw("abc").D, "a string at offset 12"},
        {"an extended cut short", Record().S("P").U8({vaExtended, 0, 0, 0}).D, "an extended float at offset 11"},
        {"lists nested 10,000 deep", deepLists, "Nesting deeper than 256 levels"},
        {"objects nested 10,000 deep", deepObjects.D, "Nesting deeper than 256 levels"},
        {"collections nested 10,000 deep", deepCollections.D, "Nesting deeper than 256 levels"},
        {"unknown filer flags", TBytes().Raw("TPF0").U8({0xF8}).S("TC").S("").U8({0, 0}).D, "Unknown filer flags $f8 at offset 4"},
        {"a child position that is no integer", TBytes().Raw("TPF0").U8({0xF2, vaString}).S("1").S("TC").S("").U8({0, 0}).D,
         "A child position that is no integer at offset 5"},
        {"an empty class name", TBytes().Raw("TPF0").U8({0xF1}).S("").S("").U8({0, 0}).D, "Invalid class name \"\" at offset 5"},
        {"a class name that is no identifier", TBytes().Raw("TPF0").S("T C").S("").U8({0, 0}).D, "Invalid class name \"T C\""},
        {"a component name with a line break", TBytes().Raw("TPF0").S("TC").S("a\nb").U8({0, 0}).D, "Invalid component name \"a\\x0ab\""},
        {"a property name with a trailing dot", Record().S("Font.").U8({vaNil, 0, 0}).D, "Invalid property name \"Font.\" at offset 8"},
        {"an identifier starting with a digit", Record().S("P").U8({vaIdent}).S("1a").U8({0, 0}).D, "Invalid identifier \"1a\" at offset 11"},
        {"an identifier the text would read as a boolean", Record().S("P").U8({vaIdent}).S("true").U8({0, 0}).D,
         "Reserved identifier \"true\" at offset 10"},
        {"a set element with a space", Record().S("P").U8({vaSet}).S("a b").U8({0, 0, 0}).D, "Invalid set element \"a b\" at offset 11"},
        {"a collection item without its list", Record().S("P").U8({vaCollection, vaInt8, 1, vaNil}).D,
         "A collection item without its list marker at offset 13"},
        {"an unterminated list", Record().S("P").U8({vaList, vaNil, vaNil}).D, "a list value at offset 13"},
        {"bytes after the record", FormStream::WriteBinary(Object("", "TC")) + "TP", "the form signature at offset 10"},
    };
    // In the collection case, vaCollection is at 10 and the order vaInt8 1 at 11 and 12, so offset
    // 13 holds vaNil where the vaList marker must be. In the last case, the empty record is 10
    // bytes (signature, "TC", empty name, two end markers), so the second read starts at offset 10
    // and finds only "TP".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_TRUE(FailsWith([&] { FormStream::ReadBinaryAll(c.Data); }, QString::fromUtf8(c.Message)));
    }
}

TEST(FormStreamTest, HostileTextFailsWithItsLine)
{
    const QByteArray deepLists = "object A: TA\n  P = " + QByteArray(10000, '(');
    QByteArray deepObjects;
    for (int i = 0; i < 10000; ++i) deepObjects += "object A: TA\n";
    QByteArray deepCollections = "object A: TA\n";
    for (int i = 0; i < 10000; ++i) deepCollections += " P = < item\n";
    struct Case {
        const char* What;
        QByteArray Text;
        const char* Message;
    };
    const Case cases[] = {
        {"no object", "P = 1", "Line 1 of the form text: expected object, inherited or inline, found 'P'"},
        {"no class", "object\n", "Line 2 of the form text: expected a class name, found the end of the text"},
        {"no end", "object A: TA\n  P = 1\n", "Line 3 of the form text: expected a property, an object or end, found the end of the text"},
        {"no equals sign", "object A: TA\n  P 1\nend", "Line 2 of the form text: expected a property, an object or end, found 'P'"},
        {"no value", "object A: TA\n  P = )\nend", "Line 2 of the form text: expected a value, found ')'"},
        {"an unterminated string", "object A: TA\n\n  P = 'abc\nend", "Line 3 of the form text: unterminated string"},
        {"a string joined to nothing", "object A: TA\n  P = 'a' +\nend", "Line 3 of the form text: expected a string after '+', found 'end'"},
        {"a character code past 16 bits", "object A: TA\n  P = #65536\nend", "Line 2 of the form text: invalid character code"},
        {"a bad number", "object A: TA\n  P = 1.2.3\nend", "Line 2 of the form text: invalid number 1.2.3"},
        {"a number too long to be one", "object A: TA\n  P = 1." + QByteArray(400, '0') + "\nend", "Line 2 of the form text: invalid number"},
        {"an integer out of range", "object A: TA\n  P = 9223372036854775808\nend", "Line 2 of the form text: the number 9223372036854775808 is no integer"},
        {"a float out of range", "object A: TA\n  P = 1e5000\nend", "Line 2 of the form text: the number 1e5000 is no float in range"},
        {"a single out of range", "object A: TA\n  P = 1e39s\nend", "is no float in range"},
        {"a currency out of range", "object A: TA\n  P = 1e15c\nend", "is no currency value in range"},
        {"an odd number of hex digits", "object A: TA\n  P = {\n  ABC}\nend", "Line 2 of the form text: binary data with an odd number"},
        {"a bad hex digit", "object A: TA\n  P = {AG}\nend", "invalid character in binary data"},
        {"an unclosed brace", "object A: TA\n  P = {AB\n", "binary data without its closing brace"},
        {"an unknown float form", "object A: TA\n  P = Float(1)\nend", "Line 2 of the form text: 'Float' is no float type"},
        {"too many bits", "object A: TA\n  P = Single($123456789)\nend", "is no 32-bit pattern"},
        {"a suffix inside a float form", "object A: TA\n  P = Double(1.5d)\nend", "takes no suffix here"},
        {"a collection without items", "object A: TA\n  P = <\n  Q = 1>\nend", "Line 3 of the form text: expected item or '>', found 'Q'"},
        {"an unclosed set", "object A: TA\n  P = [a b]\nend", "expected ',' or ']', found 'b'"},
        {"a stray character", "object A: TA\n  P = ;\nend", "Line 2 of the form text: unexpected character ';'"},
        {"a control character", "object A: TA\x01", "unexpected character #1"},
        {"a name too long for the binary form", "object A: TA\n  P = " + QByteArray(256, 'x') + "\nend", "Line 2 of the form text: a name longer than 255 bytes"},
        {"a bad child position", "object A: TA [x]\nend", "expected a child position, found 'x'"},
        {"lists nested 10,000 deep", deepLists, "Line 2 of the form text: nesting deeper than 256 levels"},
        {"objects nested 10,000 deep", deepObjects, "Line 257 of the form text: nesting deeper than 256 levels"},
        {"collections nested 10,000 deep", deepCollections, "nesting deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_TRUE(FailsWith([&] { FormStream::ReadTextAll(c.Text); }, QString::fromUtf8(c.Message)));
    }
}

TEST(FormStreamTest, WritersRefuseWhatCouldNotBeReadBack)
{
    // The type says int8 but 200 is outside -128..127. This can only happen with a hand-set type,
    // since TFormValue::Integer picks the type itself.
    TFormValue wide8 = Value(vaInt8);
    wide8.Int = 200;
    TFormValue deep = List({});
    // Wrapping the empty list MaxDepth more times makes it one level deeper than the writers
    // accept.
    for (int i = 0; i < FormStream::MaxDepth; ++i) deep = List({deep});
    struct Case {
        const char* What;
        TFormObject Form;
        const char* Message;
        bool TextToo; // the text form has no types or lengths to get wrong
    };
    const Case cases[] = {
        {"an integer too wide for its type", Object("", "TC", {{"P", wide8}}), "does not fit", false},
        {"a short string of 256 bytes", Object("", "TC", {{"P", Bytes(vaString, QByteArray(256, 'a'))}}), "longer than 255", false},
        {"a bad property name", Object("", "TC", {{"A B", TFormValue::Integer(1)}}), "Invalid property name", true},
        {"an empty class name", Object("A", ""), "Invalid class name", true},
        {"an identifier that reads as nil", Object("", "TC", {{"P", TFormValue::Ident("NIL")}}), "would read as another value", true},
        {"a null value", Object("", "TC", {{"P", Value(vaNull)}}), "null value", true},
        {"nesting past the limit", Object("", "TC", {{"P", deep}}), "deeper than 256", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_TRUE(FailsWith([&] { FormStream::WriteBinary(c.Form); }, QString::fromUtf8(c.Message)));
        // The type and length cases are skipped for text, where the writer emits no type byte or
        // length.
        if (c.TextToo) {
            EXPECT_TRUE(FailsWith([&] { FormStream::WriteText(c.Form); }, QString::fromUtf8(c.Message)));
        }
    }
}

// Each line of the text is indented by its level, so a few bytes of deeply nested lists of nil would make
// a text that grows with the square of the nesting: indentation stops at MaxIndent columns, and the
// converter stops at its size limit.
TEST(FormStreamTest, TheTextOfADeepFormStopsAtItsLimit)
{
    // P = (nil ... (nil ... (...))) 200 levels deep, 40 nils a level: 8 KB of binary, 8,000 lines of text
    // indented by their level up to 64 columns.
    TBytes deep = Record().S("P");
    // Each level is a list start followed by 40 nils, with the next level's list inside it.
    for (int level = 0; level < 200; ++level) {
        deep.U8({vaList});
        for (int i = 0; i < 40; ++i) deep.U8({vaNil});
    }
    // The 200 zero bytes close the lists from the innermost out, and the last two zeros end the
    // properties and the children.
    for (int level = 0; level < 200; ++level) deep.U8({0});
    deep.U8({0, 0});
    // The model read from the binary, used to check that the large text still reads back as the
    // same form.
    const std::vector<TFormObject> objects = FormStream::ReadBinaryAll(deep.D);
    const QByteArray text = FormStream::ObjectBinaryToText(deep.D);
    // Indentation reaches exactly MaxIndent spaces and never one more.
    EXPECT_TRUE(text.contains(QByteArray("\r\n" + QByteArray(FormStream::MaxIndent, ' ') + "nil")));
    EXPECT_FALSE(text.contains(QByteArray(FormStream::MaxIndent + 1, ' ')));
    EXPECT_GT(text.size(), 500000);
    EXPECT_EQ(FormStream::ReadTextAll(text), objects) << "the whole text reads as the form";
    // A limit equal to the text's size is accepted, so the limit is inclusive.
    EXPECT_EQ(FormStream::ObjectBinaryToText(deep.D, text.size()), text) << "a text of exactly the limit";

    const struct {
        const char* What;
        qsizetype Limit;
        const char* Message;
    } refusals[] = {
        {"a limit of 1 MB under two forms' text", qsizetype(1) << 20, "The text of the form would take more than 1 MB."},
        {"one byte under the text", text.size() - 1, "The text of the form would take more than 0 MB."},
    };
    // Two records: the limit counts the text of all of them.
    const QByteArray twice = deep.D + deep.D;
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.What);
        // The limit one byte short is applied to a single record. The 1 MB limit is applied to the
        // two records, whose texts together must exceed it.
        const QByteArray input = c.Limit == text.size() - 1 ? deep.D : twice;
        try {
            FormStream::ObjectBinaryToText(input, c.Limit);
            ADD_FAILURE() << "converted";
        } catch (const EFormTextTooLong& e) {
            // The message states the limit in whole megabytes, so a limit below 1 MB reads 0 MB.
            EXPECT_EQ(e.Message().toStdString(), c.Message);
        }
    }
}

TEST(FormStreamTest, FormFilesWrapTheStreamInEitherResourceForm)
{
    const QByteArray stream = FormStream::WriteBinary(Object("Form1", "TForm1"));
    // An ANSI name: the 16-bit resource entry.
    const QByteArray ansi = TBytes().U8({0xFF}).U16(10).Raw("TFORM1").U8({0}).U16(0x1030).U32(uint32_t(stream.size())).Raw(stream).D;
    EXPECT_EQ(FormStream::WrapResource(stream, "TForm1").toHex(' '), ansi.toHex(' '));
    EXPECT_EQ(FormStream::UnwrapResource(ansi), stream);

    // Any other name: the 32-bit resource file, its header exactly "name bytes + 30" long.
    const QString name = QString::fromUtf8("TF\u00f6rm");
    // The leading empty entry of the 32-bit resource file has data size 0, header size 32, numeric
    // type and name 0, and sixteen zero bytes; the form entry follows it.
    TBytes wide = TBytes().U32(0).U32(32).U16(0xFFFF).U16(0).U16(0xFFFF).U16(0).Raw(QByteArray(16, '\0'));
    // Header size 40 is 30 plus 10 bytes for the five UTF-16 characters of the upper-cased name
    // "TFÖRM". Its terminating zero is counted in the 30.
    wide.U32(uint32_t(stream.size())).U32(40).U16(0xFFFF).U16(10);
    for (const QChar c : QString::fromUtf8("TF\u00d6RM")) wide.U16(c.unicode());
    wide.U16(0).U32(0).U16(0).U16(1033).U32(0).U32(0).Raw(stream);
    EXPECT_EQ(FormStream::WrapResource(stream, name).toHex(' '), wide.D.toHex(' '));
    EXPECT_EQ(FormStream::UnwrapResource(wide.D), stream);

    // A header padded to a DWORD boundary is taken at the size it states, and the file's padding too.
    TBytes padded = TBytes().U32(0).U32(32).U16(0xFFFF).U16(0).U16(0xFFFF).U16(0).Raw(QByteArray(16, '\0'));
    // Header size 36 with a two-character name: 12 bytes for the two sizes and the type, 6 bytes
    // of name with its zero, 2 bytes of padding to a multiple of four, and 16 bytes of fields.
    padded.U32(uint32_t(stream.size())).U32(36).U16(0xFFFF).U16(10).U16(0xC4).U16('B').U16(0).U16(0);
    // Two bytes of padding follow the stream, and UnwrapResource accepts them.
    padded.U32(0).U16(0x30).U16(1033).U32(0).U32(0).Raw(stream).U8({0, 0});
    EXPECT_EQ(FormStream::UnwrapResource(padded.D), stream);

    // The 16-bit form holds names up to 70 characters, upper-cased, starting at offset 3 after the
    // 0xFF and the type. A name of 71 fails in either form, as does an empty name. A stream that
    // is not binary, here text, is refused.
    EXPECT_EQ(FormStream::WrapResource(stream, QString(70, QLatin1Char('n'))).mid(3, 70), QByteArray(70, 'N'));
    EXPECT_THROW(FormStream::WrapResource(stream, QString(71, QLatin1Char('n'))), EFormStreamError);
    EXPECT_THROW(FormStream::WrapResource(stream, QString(71, QChar(0x00e9))), EFormStreamError);
    EXPECT_THROW(FormStream::WrapResource(stream, QString()), EFormStreamError);
    EXPECT_THROW(FormStream::WrapResource("object A: TA end", "TA"), EFormStreamError);
}

TEST(FormStreamTest, DamagedFormFilesAreRefused)
{
    const QByteArray stream = FormStream::WriteBinary(Object("Form1", "TForm1"));
    const QByteArray ansi = FormStream::WrapResource(stream, "TForm1");
    // é sends this name to the 32-bit form, so both layouts are cut tested.
    const QByteArray wide = FormStream::WrapResource(stream, QString::fromUtf8("T\u00e9"));
    for (const QByteArray& file : {ansi, wide}) {
        // Every proper prefix, including the empty one, must throw.
        for (qsizetype cut = 0; cut < file.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_THROW(FormStream::UnwrapResource(QByteArray(file.constData(), cut)), EFormStreamError);
        }
    }
    QByteArray otherType = ansi;
    // Byte 1 is the low byte of the resource type.
    otherType[1] = 3;
    // The same layout as the 16-bit entry, but with 0xFF and a number in place of the name.
    QByteArray ordinalName = TBytes().U8({0xFF}).U16(10).U8({0xFF}).U16(1).U16(0x1030).U32(uint32_t(stream.size())).Raw(stream).D;
    QByteArray smallHeader = wide;
    // Offset 36 is the form entry's header-size field: the 32-byte leading entry plus the entry's
    // 4-byte data size. 30 is less than its name needs.
    qToLittleEndian(uint32_t(30), smallHeader.data() + 36);
    QByteArray notEmptyFirst = wide;
    // A nonzero first byte makes the leading entry's data size nonzero.
    notEmptyFirst[0] = 1;
    QByteArray noStream = ansi;
    // The first byte of the stream, where "TPF0" starts, becomes 'X'.
    noStream[ansi.size() - stream.size()] = 'X';
    struct Case {
        const char* What;
        QByteArray File;
        const char* Message;
    };
    // Four zero bytes after the stream are refused, where the two padding bytes of the padded file
    // were accepted.
    const Case cases[] = {
        {"a type other than RCDATA", otherType, "A resource type other than RCDATA at offset 1"},
        {"an ordinal name", ordinalName, "A resource without a name"},
        {"bytes after the stream", ansi + "x", "Bytes after the form stream"},
        {"four bytes of padding", wide + QByteArray(4, '\0'), "Bytes after the form stream"},
        {"a header too small for its name", smallHeader, "A header size too small for its fields at offset 36"},
        {"no empty leading entry", notEmptyFirst, "No resource file"},
        {"a stream without its signature", noStream, "holds no binary form stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // FailsWith matches a substring, so several messages name only their key words.
        EXPECT_TRUE(FailsWith([&] { FormStream::UnwrapResource(c.File); }, QString::fromUtf8(c.Message)));
    }
}

} // namespace form_stream_test
