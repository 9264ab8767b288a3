// Wide string lists: text in and out, search, update nesting, index errors and capacity.
#include "dragdrop/UnicodeStrings.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace {

// Copies the list out through AssignTo, so a whole list can be compared and printed in one
// EXPECT_EQ.
QStringList Entries(const TUnicodeStrings& list)
{
    QStringList result;
    list.AssignTo(result);
    return result;
}

TEST(UnicodeStrings, TextSplitsAndJoins)
{
    // Each case gives the text fed to SetText, the entries it should split into, and what Text()
    // joins them back to. "a\n" yields one entry, so a final break adds no empty line. A NUL ends
    // the text ("x\0y" gives only "x"). A lone CR counts as a break ("\r\r" gives two empty
    // entries). Text() always joins with CRLF and adds no trailing break.
    const struct {
        QString Text;
        QStringList Entries;
        QString Joined;
    } cases[] = {
        {"", {}, ""},
        {"a\r\n\r\nb", {"a", "", "b"}, "a\r\n\r\nb"},
        {"a\n", {"a"}, "a"},
        {"\n", {""}, ""},
        {"a\rb\nc\r\n", {"a", "b", "c"}, "a\r\nb\r\nc"},
        {QString::fromUtf16(u"x\0y", 3), {"x"}, "x"},
        {"\r\r", {"", ""}, "\r\n"},
    };
    for (const auto& c : cases) {
        TUnicodeStringList list;
        list.SetText(c.Text);
        EXPECT_EQ(Entries(list), c.Entries) << c.Text.toStdString();
        EXPECT_EQ(list.Text(), c.Joined) << c.Text.toStdString();
    }
    TUnicodeStringList list;
    list.Add("a");
    list.Add("b");
    TBytesStream stream;
    // The stream gets the joined text "a\r\nb" as UTF-16 little-endian, 2 bytes per character, so
    // 4 characters make 8 bytes.
    list.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), QByteArray("a\0\r\0\n\0b\0", 8)); // UTF-16 LE, no mark, no terminator
}

TEST(UnicodeStrings, SearchExchangeAndMove)
{
    TUnicodeStringList list;
    list.SetText("a\r\nx\r\nb\r\nx");
    EXPECT_EQ(list.IndexOf("x"), 3);
    // Matching is case-sensitive: "X" does not match "x".
    EXPECT_EQ(list.IndexOf("X"), -1);
    list.Exchange(0, 2);
    EXPECT_EQ(Entries(list), (QStringList{"b", "x", "a", "x"}));
    TUnicodeStringList abc;
    abc.SetText("a\r\nb\r\nc");
    // Move takes the entry out of index 2 and inserts it at index 0, so a,b,c becomes c,a,b.
    abc.Move(2, 0);
    EXPECT_EQ(Entries(abc), (QStringList{"c", "a", "b"}));
    try {
        // With Count 3, index 3 is out of range for Move; the message carries the refused index,
        // and the list stays as it was.
        abc.Move(0, 3);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (3)"));
    }
    EXPECT_EQ(Entries(abc), (QStringList{"c", "a", "b"}));
    // Insert accepts Count itself as the position but nothing past it, as the refusal of 5 below
    // shows.
    abc.Insert(3, "d"); // at Count: appends
    EXPECT_EQ(abc.Strings(3), QStringLiteral("d"));
    try {
        abc.Insert(5, "e");
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
    }
    EXPECT_THROW(abc.Delete(-1), EListError);
    EXPECT_THROW(abc.Get(4), EListError);
}

TEST(UnicodeStrings, NestedUpdatesFireOnceEachWay)
{
    TUnicodeStringList list;
    QStringList events;
    list.OnChanging = [&events](TUnicodeStrings*) { events << "changing"; };
    list.OnChange = [&events](TUnicodeStrings*) { events << "change"; };
    // Nested BeginUpdate calls yield one changing/change pair for the whole block, with the change
    // sent only when the outer EndUpdate closes it.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("a");
    list.EndUpdate();
    list.Add("b");
    list.EndUpdate();
    EXPECT_EQ(events, (QStringList{"changing", "change"}));
    events.clear();
    // A single Put outside any update sends its own pair.
    list.Put(0, "z");
    EXPECT_EQ(events, (QStringList{"changing", "change"}));
    // A refused index changes nothing and tells nothing.
    events.clear();
    EXPECT_THROW(list.Put(7, "q"), EListError);
    EXPECT_TRUE(events.isEmpty());
}

TEST(UnicodeStrings, CapacityGrowsInStepsAndClearKeepsIt)
{
    TUnicodeStringList list;
    QList<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(QString::number(i));
        if (capacities.isEmpty() || capacities.back() != list.GetCapacity()) capacities << list.GetCapacity();
    }
    // The expected steps grow by 4 up to a capacity of 8 (4, 8, 12), by 16 from 12 to 64 (12 to 28
    // … 60 to 76), and by a quarter above 64 (76+19=95, 95+23=118).
    EXPECT_EQ(capacities, (QList<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    list.Clear();
    EXPECT_EQ(list.GetCapacity(), 118);
    EXPECT_EQ(list.Count(), 0);
    // A capacity below Count fails an assertion: -1 on an empty list, 0 with one entry.
    EXPECT_THROW(list.SetCapacity(-1), EAssertionFailed);
    list.Add("a");
    EXPECT_THROW(list.SetCapacity(0), EAssertionFailed);
}

TEST(UnicodeStrings, AdapterAndCopies)
{
    QStringList plain{"one", "two"};
    // The adapter edits the wrapped QStringList in place, so Add and Move show up in plain.
    TUnicodeStringsAdapter adapter(&plain);
    adapter.Add("three");
    adapter.Move(2, 0);
    EXPECT_EQ(plain, (QStringList{"three", "one", "two"}));
    TUnicodeStringList copy;
    copy.Assign(adapter);
    EXPECT_EQ(Entries(copy), plain);
    // Assign reserves room for the source's three entries in one step instead of growing by 4.
    EXPECT_EQ(copy.GetCapacity(), 3); // reserved once
    copy.Assign(QStringList{"x"});
    EXPECT_EQ(copy.Text(), QStringLiteral("x"));
}

} // namespace
