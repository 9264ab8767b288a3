/*
 * Checks resource identifiers, which are strings holding either a name or an ordinal written as
 * U+FFFF followed by one unit carrying the number. The tests cover converting them to and from
 * text and pointer form, display texts and keywords, the order used to sort resource items, and
 * reading and writing them in memory buffers and streams. They also cover signature matching on
 * streams. Most tests are tables of cases whose byte layouts spell out the little-endian UTF-16
 * encoding being checked.
 */
#include "TestKinds.h"
#include "model/koResources.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace ko_resources_test {
// Each int is cut to one char, so values such as 0xFF stay one byte and tables can be written as
// plain numbers.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values) result.append(static_cast<char>(v));
    return result;
}

TEST(ResourceIdent, OrdinalForm)
{
    // A lone marker is not an ordinal; it needs the marker plus one more unit, which may be zero,
    // as the next case shows.
    EXPECT_FALSE(IsOrdinalResourceIdent(QString(QChar(0xFFFF))));
    const QString zero = QString(QChar(0xFFFF)) + QChar(0);
    EXPECT_TRUE(IsOrdinalResourceIdent(zero));
    EXPECT_EQ(ResourceIdentOrdinal(zero), 0);
    // ToText gives the bare number and ToString prefixes ordinals with '#'; names come out
    // unchanged from both.
    EXPECT_EQ(ResourceIdentToText(Ord(65535)), "65535");
    EXPECT_EQ(ResourceIdentToText(TResourceIdent("NAME")), "NAME");
    EXPECT_EQ(ResourceIdentToString(Ord(101)), "#101");
    EXPECT_EQ(ResourceIdentToString(TResourceIdent("MAINICON")), "MAINICON");
}

TEST(ResourceIdent, TextToResourceIdent)
{
    struct Case {
        const char* text;
        int ordinal; // -1: stays a name
    } cases[] = {{"12", 12},  {"0012", 12},   {"-1", 65535}, {"70000", 4464}, {"$1A", 26}, {"0x1a", 26},
                 {"x10", 16}, {"  7", 7},     {"+5", 5},     {"ABC", -1},     {"", -1},    {"12a", -1},
                 {"abc", -1}, {"99999999999", -1}};
    // Decimal, '$', '0x' and 'x' hex, leading spaces and '+' all parse, and the value keeps its
    // low 16 bits: "-1" gives 65535 and "70000" gives 70000 − 65536 = 4464. Text that does not
    // fully parse, or is too large to parse, stays a name.
    for (const Case& c : cases) {
        const TResourceIdent ident = TextToResourceIdent(QString::fromLatin1(c.text));
        if (c.ordinal < 0) {
            EXPECT_FALSE(IsOrdinalResourceIdent(ident)) << c.text;
            // A name is stored verbatim, empty text and lowercase included.
            EXPECT_EQ(ident, QString::fromLatin1(c.text)) << "names keep their case here";
        } else {
            ASSERT_TRUE(IsOrdinalResourceIdent(ident)) << c.text;
            EXPECT_EQ(ResourceIdentOrdinal(ident), c.ordinal) << c.text;
        }
    }
}

TEST(ResourceIdent, PCharConversions)
{
    // A pointer whose value is a small integer is read as that ordinal, in the Win32
    // MAKEINTRESOURCE style.
    EXPECT_EQ(PCharToResourceIdent(reinterpret_cast<const char16_t*>(uintptr_t(5))), Ord(5));
    EXPECT_EQ(PCharToResourceIdent(u"#101"), Ord(101));
    // A bare "#" stays a name, but '#' followed by a bad number throws instead of falling back to
    // a name.
    EXPECT_EQ(PCharToResourceIdent(u"#"), TResourceIdent("#"));
    EXPECT_EQ(PCharToResourceIdent(u"Name"), TResourceIdent("Name"));
    EXPECT_THROW(PCharToResourceIdent(u"#1z"), EConvertError);

    const TResourceIdent ordinal = Ord(42);
    // An ordinal goes back out as the number itself cast to a pointer; a name gives a pointer to
    // its UTF-16 text.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ResourceIdentToPChar(ordinal)), 42u);
    const TResourceIdent name("PNG");
    EXPECT_EQ(QString::fromUtf16(ResourceIdentToPChar(name)), "PNG");
}

TEST(ResourceIdent, DisplayTexts)
{
    EXPECT_EQ(ResourceTypeToFriendlyName(Ord(14)), "Icon");
    EXPECT_EQ(ResourceTypeToFriendlyName(Ord(12)), "Cursor");
    // Known types get friendly names; 30 and 0 have none and fall back to "#n", while named types
    // pass through unchanged.
    EXPECT_EQ(ResourceTypeToFriendlyName(Ord(13)), "*NEWBITMAP");
    EXPECT_EQ(ResourceTypeToFriendlyName(Ord(16)), "VersionInfo");
    EXPECT_EQ(ResourceTypeToFriendlyName(Ord(30)), "#30");
    EXPECT_EQ(ResourceTypeToFriendlyName(Ord(0)), "#0");
    EXPECT_EQ(ResourceTypeToFriendlyName(TResourceIdent("AVI")), "AVI");
    EXPECT_EQ(ResourceTypeToKeyword(Ord(24)), "MANIFEST");
    EXPECT_EQ(ResourceTypeIDToKeyword(25), "#25");
    EXPECT_EQ(ResourceTypeKeywordToID("group_icon"), 14);
    // A keyword the table does not know maps to 0.
    EXPECT_EQ(ResourceTypeKeywordToID("PNG"), 0);

    // Known IDs give names, both full locales and bare primary languages; unknown ones give the ID
    // in decimal (0x0030 is 48, 0x7FFF is 32767).
    EXPECT_EQ(LanguageIDToString(0), "Language neutral");
    EXPECT_EQ(LanguageIDToString(0x0409), "English (United States)");
    EXPECT_EQ(LanguageIDToString(0x0019), "Russian");
    EXPECT_EQ(LanguageIDToString(0x0009), "English");
    EXPECT_EQ(LanguageIDToString(0x0030), "48"); // a language the table does not know
    EXPECT_EQ(LanguageIDToString(0x7FFF), "32767");
}

TEST(ResourceIdent, ItemOrder)
{
    // Expected order: types first, ordinals ascending before names, then the resource name
    // compared the same way. So (3,2) comes before (3,7), which comes before (3,"X"), and the
    // named type "PNG" comes last.
    TTestItem a(Ord(1), TResourceIdent("ABC"));
    TTestItem b(TResourceIdent("PNG"), Ord(2));
    TTestItem c(Ord(3), Ord(7));
    TTestItem d(Ord(3), TResourceIdent("X"));
    TTestItem e(Ord(3), Ord(2));
    std::vector<TCustomResourceItem*> items{&a, &b, &c, &d, &e};
    std::sort(items.begin(), items.end(),
              [](auto* x, auto* y) { return CompareResourceItems(x, y) < 0; });
    EXPECT_EQ(items, (std::vector<TCustomResourceItem*>{&a, &e, &c, &d, &b}));

    // Names compare with ASCII letters folded; languages are not compared.
    EXPECT_LT(CompareResourceIdents(TResourceIdent("abc"), TResourceIdent("ABD")), 0);
    EXPECT_EQ(CompareResourceIdents(TResourceIdent("abc"), TResourceIdent("ABC")), 0);
    TTestItem f(Ord(3), Ord(2));
    f.SetLanguage(0x0407);
    // f differs from e only in language, and the two still compare equal.
    EXPECT_EQ(CompareResourceItems(&e, &f), 0);
}

// The module's sort orders as CompareResourceItems does, and the stable one keeps equal items (same type and
// name, another language; names equal but for case) in the order they came.
TEST(ResourceIdent, SortResourceItemsOrdersAsTheComparison)
{
    // The keys mix names that differ only in case, exact duplicates, and the extreme ordinals 0
    // and 65535, so equal runs show up in the sort.
    const std::vector<std::pair<TResourceIdent, TResourceIdent>> keys = {
        {Ord(3), TResourceIdent("icon")}, {TResourceIdent("png"), Ord(2)},   {Ord(3), Ord(7)},
        {Ord(3), TResourceIdent("ICON")}, {Ord(3), Ord(2)},                  {TResourceIdent("PNG"), Ord(2)},
        {Ord(65535), Ord(0)},             {Ord(3), TResourceIdent("Icon2")}, {TResourceIdent("Avi"), TResourceIdent("b")},
        {Ord(3), Ord(2)},                 {Ord(0), Ord(65535)},              {TResourceIdent("avi"), TResourceIdent("A")},
        {Ord(14), TResourceIdent("~")},    {Ord(14), Ord(1)},                 {Ord(3), TResourceIdent("icon")}};
    std::vector<std::unique_ptr<TTestItem>> owned;
    std::vector<TCustomResourceItem*> items;
    for (size_t i = 0; i < keys.size(); ++i) {
        owned.push_back(std::make_unique<TTestItem>(keys[i].first, keys[i].second));
        // Languages 1..n tell equal-keyed items apart without changing how they compare.
        owned.back()->SetLanguage(uint16_t(i + 1));
        items.push_back(owned.back().get());
    }
    const auto less = [](auto* x, auto* y) { return CompareResourceItems(x, y) < 0; };
    // Each start order: as listed, reversed, and every rotation of the two.
    for (int start = 0; start < int(items.size()) * 2; ++start) {
        std::vector<TCustomResourceItem*> from = items;
        if (start >= int(items.size())) std::reverse(from.begin(), from.end());
        std::rotate(from.begin(), from.begin() + start % int(items.size()), from.end());
        std::vector<TCustomResourceItem*> expected = from, stable = from, unstable = from;
        // std::stable_sort is the reference. The stable mode must match it exactly, while the
        // unstable mode only has to be sorted and hold the same items.
        std::stable_sort(expected.begin(), expected.end(), less);
        SortResourceItems(stable, true);
        EXPECT_EQ(stable, expected) << "start " << start;
        SortResourceItems(unstable, false);
        EXPECT_TRUE(std::is_sorted(unstable.begin(), unstable.end(), less)) << "start " << start;
        EXPECT_TRUE(std::is_permutation(unstable.begin(), unstable.end(), from.begin())) << "start " << start;
    }
}

TEST(ResourceIdent, MemoryFields)
{
    uint8_t buffer[32] = {};
    uint8_t* p = buffer;
    // maxLen 5 counts the terminator, so only "ABCD" plus a null is stored: 5 UTF-16 units, 10
    // bytes. 'D' lands at byte 6 and the null at byte 8, and p advances by 10.
    EXPECT_EQ(StoreResourceIdent(TResourceIdent("ABCDEFGH"), p, buffer + sizeof buffer, 5), 10);
    EXPECT_EQ(p, buffer + 10);
    EXPECT_EQ(buffer[6], 'D');
    EXPECT_EQ(buffer[8], 0);
    // An ordinal always takes 4 bytes, the marker plus the value, even with maxLen 1.
    EXPECT_EQ(StoreResourceIdent(Ord(7), p, buffer + sizeof buffer, 1), 4);
    // "A" plus its terminator needs 4 bytes but only 2 remain, which trips an assertion.
    EXPECT_THROW({ uint8_t* q = buffer; StoreResourceIdent(TResourceIdent("A"), q, buffer + 2, 5); }, EAssertionFailed);

    const uint8_t* r = buffer;
    // 10 bytes of name plus 4 of ordinal.
    const uint8_t* end = buffer + 14;
    TResourceIdent ident;
    ASSERT_TRUE(ExtractResourceIdent(r, end, 100, ident));
    EXPECT_EQ(ident, TResourceIdent("ABCD"));
    ASSERT_TRUE(ExtractResourceIdent(r, end, 100, ident));
    EXPECT_EQ(ident, Ord(7));
    EXPECT_EQ(r, end);
    // Nothing is read past the data: truncated ordinal, unterminated name, empty data.
    const uint8_t truncatedOrdinal[] = {0xFF, 0xFF, 0x05};
    r = truncatedOrdinal;
    // Marker plus one byte is too short for the value; the read fails and leaves r where it was.
    EXPECT_FALSE(ExtractResourceIdent(r, truncatedOrdinal + 3, 100, ident));
    EXPECT_EQ(r, truncatedOrdinal);
    const uint8_t unterminated[] = {'A', 0, 'B', 0};
    r = unterminated;
    // Two units and no null inside the range, so the read fails. The empty range on the next line
    // fails too.
    EXPECT_FALSE(ExtractResourceIdent(r, unterminated + 4, 100, ident));
    EXPECT_FALSE(ExtractResourceIdent(r, unterminated, 100, ident));
}

TEST(ResourceIdent, StreamFields)
{
    struct Case {
        QByteArray data;
        int maxLen;
        bool stopAtNull;
        bool ex;
        QString expected;
        int bytes;
    } cases[] = {
        {Bytes({0xFF, 0xFF, 0x05, 0x00}), 100, true, false, QString(Ord(5)), 4},
        {Bytes({0x41, 0, 0x42, 0, 0, 0, 0x43, 0}), 100, true, false, "AB", 6},
        {Bytes({0x41, 0}), 100, true, false, "A", 2},
        {Bytes({0x41, 0}), 0, true, false, "", 0},
        {Bytes({0x41, 0, 0x42, 0, 0x43, 0}), 2, true, false, "AB", 4},
        {Bytes({0x41, 0, 0, 0, 0x43, 0}), 3, false, false, QString("A") + QChar(0) + "C", 6},
        {Bytes({0xFF, 0xFF}), 100, true, false, QString(QChar(0xFFFF)), 2},
        {Bytes({0x00, 0xFF, 0x80, 0x00}), 100, true, true, QString(Ord(0x80)), 4},
        {Bytes({0x00, 0xFF, 0x80, 0x00}), 100, true, false, QString(QChar(0xFF00)) + QChar(0x80), 4},
    };
    // With stopAtNull, "41 00 42 00 00 00 43 00" gives "AB" and 6 bytes, the terminator counted
    // and 'C' left unread. maxLen 0 reads nothing. A name cut at maxLen needs no terminator, so
    // "AB" takes 4 bytes. Without stopAtNull, nulls are kept as text. A lone FF FF is just a
    // character. The Ex reader also takes a first unit 0xFF00 (bytes 00 FF) as an ordinal marker,
    // where the plain reader returns two characters.
    for (const Case& c : cases) {
        TBytesStream stream(c.data);
        TResourceIdent ident;
        const int bytes = c.ex ? ReadResourceIdentEx(stream, ident, c.maxLen, c.stopAtNull)
                               : ReadResourceIdent(stream, ident, c.maxLen, c.stopAtNull);
        EXPECT_EQ(ident, c.expected) << c.data.toHex().constData();
        EXPECT_EQ(bytes, c.bytes) << c.data.toHex().constData();
        // The stream is left just past the bytes reported.
        EXPECT_EQ(stream.Position(), std::min<int64_t>(bytes, c.data.size()));
    }

    TBytesStream ansi(QByteArray("abc\0de", 6));
    QByteArray s;
    // The count includes the consumed null: 3 characters + 1 = 4.
    EXPECT_EQ(ReadAnsiString(ansi, s, 10, true), 4);
    EXPECT_EQ(s, "abc");
    TBytesStream wide(Bytes({0x41, 0, 0xFF, 0xFF, 0x42, 0}));
    QString w;
    // Plain wide strings keep 0xFFFF as a character.
    EXPECT_EQ(ReadWideString(wide, w, 10, true), 6) << "no ordinal marker in plain strings";
    EXPECT_EQ(w, QString("A") + QChar(0xFFFF) + "B");
}

TEST(ResourceIdent, WriteFields)
{
    TMemoryStream stream;
    // Ordinal 4 bytes, "AB" plus null 6, an empty string just its null 2, and "C" without
    // terminator 2, which gives the 14-byte layout checked below.
    EXPECT_EQ(WriteResourceIdent(stream, Ord(5)), 4);
    EXPECT_EQ(WriteResourceIdent(stream, TResourceIdent("AB")), 6);
    EXPECT_EQ(WriteResourceIdent(stream, QString()), 2);
    EXPECT_EQ(WriteWideString(stream, "C", false), 2);
    EXPECT_EQ(stream.ToByteArray(), Bytes({0xFF, 0xFF, 5, 0, 'A', 0, 'B', 0, 0, 0, 0, 0, 'C', 0}));

    TMemoryStream aligned;
    aligned.WriteBytes(QByteArray(6, 'x'));
    // From 6, aligning to 4 pads with two zero bytes up to 8 and returns the new position; at 8
    // nothing is written.
    EXPECT_EQ(AlignStream(aligned, 6, 4), 8);
    EXPECT_EQ(aligned.Size(), 8);
    EXPECT_EQ(AlignStream(aligned, 8, 4), 8);
    EXPECT_EQ(aligned.Size(), 8);
    EXPECT_EQ(aligned.ToByteArray().right(2), Bytes({0, 0}));
}

TEST(ResourceIdent, MatchSignature)
{
    TBytesStream one(Bytes({0x42}));
    // The data is shorter than the signature, so the match fails and the position is left alone.
    EXPECT_FALSE(MatchSignature(&one, "BM", {}, 0));
    EXPECT_EQ(one.Position(), 0);

    TBytesStream data(Bytes({0x42, 0x4D, 0x11, 0x22}));
    data.SetPosition(3);
    // The offset counts from the stream start, not the current position. A 0x00 mask byte ignores
    // that byte, so "BX" matches 42 4D only through the mask.
    EXPECT_TRUE(MatchSignature(&data, "BX", Bytes({0xFF, 0x00}), 0));
    EXPECT_FALSE(MatchSignature(&data, "BX", {}, 0));
    EXPECT_TRUE(MatchSignature(&data, Bytes({0x11, 0x22}), {}, 2));
    // An empty signature matches, a null stream does not, and none of these calls moves the
    // position from 3.
    EXPECT_TRUE(MatchSignature(&data, {}, {}, 0));
    EXPECT_FALSE(MatchSignature(nullptr, "B", {}, 0));
    EXPECT_EQ(data.Position(), 3);
    // A mask whose length differs from the signature trips an assertion.
    EXPECT_THROW(MatchSignature(&data, "B", "MM", 0), EAssertionFailed);

    TBytesStream wide(Bytes({'R', 0, 'I', 0, 'F', 0}));
    // "IF" is compared as UTF-16LE starting at byte 2.
    EXPECT_TRUE(MatchWideSignature(&wide, "IF", 2));
    EXPECT_FALSE(MatchWideSignature(&wide, "IF", 0));
}

// Every read raises, to show the position is restored after a failed read.
class TFailingStream : public TBytesStream {
public:
    using TBytesStream::TBytesStream;
    // Read always throws, so any attempt to read the signature fails.
    int64_t Read(void*, int64_t) override { throw EReadError("Stream read error"); }
};

TEST(ResourceIdent, MatchSignatureRestoresPositionWhenReadingRaises)
{
    TFailingStream stream(QByteArray("abcdef"));
    stream.SetPosition(2);
    // The read error reaches the caller, but the position is still put back first.
    EXPECT_THROW(MatchSignature(&stream, "ab", {}, 0), EReadError);
    EXPECT_EQ(stream.Position(), 2);
}

} // namespace ko_resources_test
