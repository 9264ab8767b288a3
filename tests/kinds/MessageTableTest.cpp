/*
 * Unit tests for the message table resource item, checking its binary form against data built by
 * hand. Entry and Table assemble the raw format: a block count, 12-byte block records of low ID,
 * high ID and offset, then length-prefixed entries. Saved and Load run an item through memory
 * streams, and the fixture's NewTable adds a table of given texts to a module shared by the test.
 * The tests cover how IDs are grouped into blocks and padded, and when a block is written as
 * UTF-16 instead of in the language's ANSI code page. They also cover how hand-made data is read,
 * that malformed data is kept as a generic raw item with a logged message, the 16-bit entry length
 * limit, .msg files and compiler symbols.
 */
#include "MessageTableTestSupport.h"
#include "kinds/koResourceItemMessageTable.h"
#include "model/LogCapture.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/ByteBuilder.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace message_table_test {

// These are language IDs: 0x0409 is English (United States), 0x0419 is Russian and 0x045B is
// Sinhala, a language with no ANSI code page.
const uint16_t English = 0x0409;
const uint16_t Russian = 0x0419;
const uint16_t Sinhala = 0x045B;

// It returns the raw UTF-16 code units in host byte order, two bytes per QChar, with no
// terminating zero.
QByteArray Utf16Bytes(const QString& text) { return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2); }

// One entry as it is stored: its text bytes padded with zeros to the given length (header included).
QByteArray Entry(uint16_t length, uint16_t flags, const QByteArray& text)
{
    // For example, Entry(8, 0, "abc") is the length 8, the flags 0, "abc" and one zero byte. A
    // text longer than the length minus 4 is not cut, so the malformed cases can state a length
    // that disagrees with the bytes: Entry(2, 0, {}) is four bytes that claim two.
    QByteArray d;
    Add16(d, length);
    Add16(d, flags);
    d += text;
    d.append(QByteArray(std::max<qsizetype>(0, length - 4 - text.size()), '\0'));
    return d;
}

struct TRecord {
    // Each block record is 12 bytes; the entries for LowId through HighId start at Offset, counted
    // from the beginning of the data.
    uint32_t LowId, HighId, Offset;
};

// Message table data: the block records, then the entries as given.
QByteArray Table(uint32_t count, const std::vector<TRecord>& records, const QByteArray& entries = {})
{
    // The count is written as given, apart from the records, so a test can claim more blocks than
    // it supplies. With n records the entries begin at 4 + 12 * n, which is 16 for one record and
    // 28 for two.
    QByteArray d;
    Add32(d, count);
    for (const TRecord& r : records) {
        Add32(d, r.LowId);
        Add32(d, r.HighId);
        Add32(d, r.Offset);
    }
    return d + entries;
}

QByteArray Saved(TCustomResourceItem& item)
{
    TMemoryStream s;
    item.SaveToStream(s);
    return s.ToByteArray();
}

void Load(TCustomResourceItem& item, const QByteArray& data)
{
    TBytesStream s(data);
    item.LoadFromStream(s, s.Size());
}

class MessageTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemString_Initialize();
        koResourceItemMessageTable_Initialize();
        Module.SetDeferDefaultSymbols(true);
    }
    void TearDown() override
    {
        koResourceItemMessageTable_Finalize();
        koResourceItemString_Finalize();
        koResourcesKinds_Finalize();
    }
    // NewTable adds a table named 1 to the fixture's module; the std::map hands the IDs over in
    // ascending order.
    TMessageTableResourceItem* NewTable(uint16_t language, const std::map<uint32_t, QString>& messages)
    {
        auto* table = new TMessageTableResourceItem(Ord(1));
        Module.Items()->Add(table);
        table->SetLanguage(language);
        for (const auto& [id, text] : messages) table->Strings()->AddID(id)->SetValue(text);
        return table;
    }
    TResourceModule Module;
};

TEST_F(MessageTables, ConsecutiveIDsShareABlockAndEveryEntryEndsWithAZero)
{
    TMessageTableResourceItem* table = NewTable(English, {{11, "abcdefg"}, {2, "abc"}, {1, ""}, {10, "x"}, {3, "abcd"}});
    // IDs 1 to 3 and 10 to 11 form two blocks. Each text gets a zero and is padded to a multiple
    // of 4: "" needs 4 + 0 + 1 = 5 and is padded to 8, while "abcd" needs 9 and is padded to 12.
    // The first block starts at 28 and the second at 28 + 28 = 56.
    QByteArray entries = Entry(8, 0, "") + Entry(8, 0, "abc") + Entry(12, 0, "abcd");
    const uint32_t second = 28 + entries.size();
    entries += Entry(8, 0, "x") + Entry(12, 0, "abcdefg");
    EXPECT_EQ(Saved(*table), Table(2, {{1, 3, 28}, {10, 11, second}}, entries));
}

TEST_F(MessageTables, NoEntryRunsIntoTheNext)
{
    // Whatever the length of a text, a reader that stops at the first zero stops inside its entry.
    for (const bool wide : {false, true})
        for (int n = 0; n <= 9; ++n) {
            SCOPED_TRACE(testing::Message() << (wide ? "UTF-16" : "ANSI") << ", " << n << " characters");
            // The trailing U+0416 lies outside the English code page, which forces the first entry
            // into UTF-16.
            const QString text = QString(n, QLatin1Char('a')) + (wide ? QStringLiteral("\u0416") : QString());
            TMessageTableResourceItem* table = NewTable(English, {{7, text}, {8, "next"}});
            const QByteArray data = Saved(*table);
            const std::vector<TStoredEntry> stored = StoredEntries(data);
            ASSERT_EQ(stored.size(), 2u);
            const TStoredEntry& first = stored[0];
            EXPECT_EQ(first.Length % 4, 0);
            EXPECT_EQ(first.Flags, wide ? 1 : 0);
            const int unit = wide ? 2 : 1;
            const QByteArray zero(unit, '\0');
            qsizetype end = 0;
            while (end + unit <= first.Bytes.size() && first.Bytes.mid(end, unit) != zero) end += unit;
            ASSERT_LT(end, first.Bytes.size()) << "no terminating zero inside the entry";
            EXPECT_EQ(first.Bytes.left(end), wide ? Utf16Bytes(text) : text.toLatin1());
            // After the text there is at most the zero unit plus 3 alignment bytes. For ANSI with
            // n = 4, 4 + 4 + 1 = 9 is padded to 12, leaving 12 - 4 - 4 = 4, which equals 3 + 1.
            EXPECT_LE(first.Length - 4 - end, 3 + unit) << "no more padding than the zero and the alignment";
            // Each pass removes its table before the next NewTable.
            Module.Items()->Remove(table);
        }
}

TEST_F(MessageTables, ABlockIsUTF16WhenReadSoOrWhenATextDoesNotFitTheCodePage)
{
    // In the cases, the umlauts, the eszett and the euro sign fit the English ANSI code page, and
    // ASCII text read from a UTF-16 block keeps flag 1. Cyrillic needs UTF-16 in an English table
    // but is stored as code page bytes in a Russian one, and Sinhala, which has no code page, is
    // UTF-16.
    struct Case {
        const char* name;
        uint16_t language;
        QString text;
        bool loadedWide;
        uint16_t flags;
        QByteArray stored; // the entry's text bytes, padding left out
    } cases[] = {
        {"ANSI text stays ANSI", English, QStringLiteral("Gr\u00FC\u00DFe \u20AC"), false, 0, UnicodeToCodePage(QStringLiteral("Gr\u00FC\u00DFe \u20AC"), 1252)},
        {"read as UTF-16, written so", English, QStringLiteral("plain"), true, 1, Utf16Bytes("plain")},
        {"Cyrillic in an English table", English, QStringLiteral("\u041F\u0440\u0438"), false, 1, Utf16Bytes(QStringLiteral("\u041F\u0440\u0438"))},
        {"Cyrillic in a Russian table", Russian, QStringLiteral("\u041F\u0440\u0438"), false, 0, QByteArray("\xCF\xF0\xE8")},
        {"a language without an ANSI code page", Sinhala, QStringLiteral("\u0DC3\u0DD2\u0D82"), false, 1, Utf16Bytes(QStringLiteral("\u0DC3\u0DD2\u0D82"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageTableResourceItem item(Ord(1));
        item.SetLanguage(c.language);
        // Read from a UTF-16 block, or typed in.
        if (c.loadedWide)
            Load(item, Table(1, {{5, 5, 16}}, Entry(uint16_t(4 + 2 * c.text.size()), 1, Utf16Bytes(c.text))));
        else
            item.Strings()->AddID(5)->SetValue(c.text);
        // This must hold for both routes in, including the loaded UTF-16 entry that is sized
        // exactly to its text with no terminating zero, which is read up to the entry's length.
        ASSERT_EQ(Messages(item), (std::map<uint32_t, QString>{{5, c.text}}));
        const QByteArray data = Saved(item);
        const std::vector<TStoredEntry> stored = StoredEntries(data);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].Flags, c.flags);
        // Only the start is compared, because the zero and the padding follow the text.
        EXPECT_TRUE(stored[0].Bytes.startsWith(c.stored));

        TMessageTableResourceItem again(Ord(1));
        again.SetLanguage(c.language);
        Load(again, data);
        EXPECT_EQ(Messages(again), Messages(item)) << "nothing turns into '?'";
    }
}

TEST_F(MessageTables, OneTextBeyondTheCodePageMakesItsWholeBlockUTF16)
{
    // IDs 1, 2 and 3 form one block and ID 9 another, and the U+4E2D in ID 2 lies outside the
    // English code page.
    TMessageTableResourceItem* table =
        NewTable(English, {{1, "one"}, {2, QStringLiteral("\u4E2D")}, {3, "three"}, {9, "nine"}});
    const std::vector<TStoredEntry> stored = StoredEntries(Saved(*table));
    ASSERT_EQ(stored.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stored[i].Flags, 1) << "ID " << stored[i].ID;
    EXPECT_EQ(stored[3].Flags, 0) << "a block of its own stays ANSI";
    EXPECT_TRUE(stored[0].Bytes.startsWith(Utf16Bytes("one")));
}

TEST_F(MessageTables, Reading)
{
    // In the cases, the second entry's flag 0 is ignored because the first entry's flag rules, and
    // the offsets 28 and 36 follow from 28 + 8. Entry(7, 1, "z\0q") has three text bytes: the odd
    // one is dropped and the rest ends at the zero. A count of 1000 with only 16 bytes finds no
    // record beyond the first. The range ending at 0xFFFFFFFF must stop after two IDs and not wrap
    // to 0.
    struct Case {
        const char* name;
        uint16_t language;
        QByteArray data;
        std::map<uint32_t, QString> messages;
    } cases[] = {
        {"the first entry decides the encoding of its block", English,
         Table(1, {{1, 2, 16}}, Entry(8, 1, Utf16Bytes("ab")) + Entry(8, 0, Utf16Bytes("cd"))), {{1, "ab"}, {2, "cd"}}},
        {"ANSI in the code page of the language", Russian, Table(1, {{1, 1, 16}}, Entry(8, 0, "\xCF\xF0")),
         {{1, QStringLiteral("\u041F\u0440")}}},
        {"texts end at their first zero", English,
         Table(2, {{1, 1, 28}, {2, 2, 36}}, Entry(8, 0, QByteArray("a\0bc", 4)) + Entry(12, 1, Utf16Bytes(QStringLiteral("x\0y")))),
         {{1, "a"}, {2, "x"}}},
        {"an odd UTF-16 size drops its last byte", English, Table(1, {{4, 4, 16}}, Entry(7, 1, QByteArray("z\0q", 3))), {{4, "z"}}},
        {"HighId below LowId holds no messages", English, Table(1, {{9, 8, 16}}), {}},
        {"block records past the data are none", English, Table(1000, {{9, 8, 16}}), {}},
        {"the last ID ends the count", English,
         Table(1, {{0xFFFFFFFE, 0xFFFFFFFF, 16}}, Entry(8, 0, "hi") + Entry(8, 0, "yo")), {{0xFFFFFFFE, "hi"}, {0xFFFFFFFF, "yo"}}},
        {"bytes after the entries are ignored", English, Table(1, {{3, 3, 16}}, Entry(8, 0, "c") + "junk"), {{3, "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageTableResourceItem item(Ord(1));
        item.SetLanguage(c.language);
        Load(item, c.data);
        EXPECT_EQ(Messages(item), c.messages);
    }
}

TEST_F(MessageTables, MalformedDataIsKeptAsRawData)
{
    const QByteArray one = Entry(8, 0, "abc");
    // A one-record table is 16 bytes before its entries, so the offset 100 lies far beyond the 24
    // bytes given. The range 0 to 0xFFFFFFFF claims over four billion entries against one, and two
    // blocks at offset 28 would share a single entry.
    struct Case {
        const char* name;
        QByteArray data;
        QString message;
    } cases[] = {
        {"no data", {}, "Premature end of data"},
        {"a count cut short", QByteArray("\1\0\0", 3), "Premature end of data"},
        {"a block record cut short", Table(1, {}) + QByteArray(8, '\0'), "Premature end of data"},
        {"entries past the data", Table(1, {{1, 2, 16}}, one), "Malformed resource item"},
        {"an offset past the data", Table(1, {{1, 1, 100}}, one), "Malformed resource item"},
        {"a length below 4", Table(1, {{1, 1, 16}}, Entry(2, 0, {})), "Malformed resource item"},
        {"a length past the data", Table(1, {{1, 1, 16}}, Entry(40, 0, "abc").left(12)), "Malformed resource item"},
        {"billions of IDs claimed", Table(1, {{0, 0xFFFFFFFF, 16}}, one), "Malformed resource item"},
        {"blocks sharing their entries", Table(2, {{1, 1, 28}, {2, 2, 28}}, one), "Malformed resource item"},
        {"an ID in two blocks", Table(2, {{1, 1, 28}, {1, 1, 36}}, one + one), "Duplicate string ID: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TResourceModule module;
        module.SetDeferDefaultSymbols(true);
        // The resource lies inside a larger stream: what follows it is no part of it.
        const QByteArray trailing = Entry(60, 0, "more entries that do not belong to it");
        TBytesStream stream(c.data + trailing);
        TLogCapture log;
        TCustomResourceItem* item = LoadResourceItem(&module, Ord(RT_MESSAGETABLE), Ord(7), English, stream, c.data.size());
        EXPECT_TRUE(log.Messages().contains(c.message)) << log.Messages().join("; ").toStdString();
        auto* raw = qobject_cast<TCustomResourceItemGeneric*>(item);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->Data()->ToByteArray(), c.data);
        // There is exactly one item, so the failed table does not stay in the module beside the
        // raw one.
        EXPECT_EQ(module.Items()->Count(), 1);
    }
}

TEST_F(MessageTables, ALoadedTableIsAMessageTable)
{
    const QByteArray data = Table(1, {{1, 1, 16}}, Entry(8, 0, "abc"));
    TBytesStream stream(data);
    TCustomResourceItem* item = LoadResourceItem(&Module, Ord(RT_MESSAGETABLE), Ord(1), English, stream, data.size());
    auto* table = qobject_cast<TMessageTableResourceItem*>(item);
    ASSERT_TRUE(table);
    EXPECT_EQ(Messages(*table), (std::map<uint32_t, QString>{{1, "abc"}}));
    // Size reports the 16 + 8 = 24 bytes of the data. Saving reproduces them, since Entry(8, 0,
    // "abc") is exactly how the writer pads a three-character ANSI text.
    EXPECT_EQ(table->Size(), data.size());
    EXPECT_EQ(Saved(*table), data);
}

TEST_F(MessageTables, EmptyTableWritesABlockCountOfZeroAndReadsBack)
{
    TMessageTableResourceItem* table = NewTable(English, {{1, "gone"}});
    table->Strings()->Clear();
    // An empty table is a block count of zero and nothing more.
    EXPECT_EQ(Saved(*table), QByteArray(4, '\0'));
    EXPECT_EQ(table->Size(), 4);
    TMessageTableResourceItem again(Ord(1));
    again.SetLanguage(English);
    Load(again, Saved(*table));
    EXPECT_EQ(again.Strings()->Count(), 0);

    auto* made = new TMessageTableResourceItem(Ord(1));
    Module.Items()->Add(made);
    // A table newly made from scratch gets an integer name and has no messages.
    made->InitializeNewItem();
    EXPECT_TRUE(made->NameIsInteger());
    EXPECT_EQ(made->Strings()->Count(), 0);
}

TEST_F(MessageTables, AMessageTooLongForItsEntryIsRefused)
{
    // 4 header bytes, the text and its zero, padded, must fit 16 bits.
    struct Case {
        QString text;
        bool fits;
    } cases[] = {{QString(65527, QLatin1Char('a')), true},
                 {QString(65528, QLatin1Char('a')), false},
                 {QString(32763, QChar(0x4E2D)), true},
                 {QString(32764, QChar(0x4E2D)), false}};
    // In ANSI, 4 + 65527 + 1 = 65532 fits, while 65528 characters need 65533, which is padded to
    // 65536. In UTF-16, 4 + 2 * 32763 + 2 = 65532 fits, while 32764 characters need 65534, which
    // is padded to 65536.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        TMessageTableResourceItem* table = NewTable(English, {{3, "before"}, {4, c.text}});
        TMemoryStream out;
        if (!c.fits) {
            // The text "before" comes ahead of the long message, yet the stream must stay empty,
            // so nothing of the earlier entry may be written before the refusal.
            EXPECT_THROW(table->SaveToStream(out), Exception);
            EXPECT_EQ(out.Size(), 0) << "nothing half written";
        } else {
            table->SaveToStream(out);
            TMessageTableResourceItem again(Ord(1));
            again.SetLanguage(English);
            Load(again, out.ToByteArray());
            EXPECT_EQ(Messages(again), Messages(*table));
        }
        Module.Items()->Remove(table);
    }
}

TEST_F(MessageTables, MsgFilesAreTheDataAndChosenByTheirExtension)
{
    const QByteArray text = "Just some text\r\n";
    TBytesStream data(text);
    // Detection goes by the extension in any letter case: the content is plain text and not a
    // table, yet .MsG selects the message table format and .txt does not.
    EXPECT_EQ(ResourceItemDatabase()->FindFileFormat("events.MsG", &data), TMessageTableResourceItem::ClassInfo());
    EXPECT_NE(ResourceItemDatabase()->FindFileFormat("events.txt", &data), TMessageTableResourceItem::ClassInfo());
    EXPECT_EQ(ResourceItemDatabase()->FindFileType("x.msg", {fcLoad}), TMessageTableResourceItem::ClassInfo());

    // The IDs carry high severity bits, and the text "été" fits the English code page.
    TMessageTableResourceItem* table = NewTable(English, {{0x40000001, "first"}, {0xC0000002, QStringLiteral("\u00E9t\u00E9")}});
    TMemoryStream file;
    // A .msg file holds the same bytes as the resource data, and it loads back through
    // LoadFromFileStream.
    table->SaveToFileStream(file);
    EXPECT_EQ(file.ToByteArray(), Saved(*table));
    file.SetPosition(0);
    TMessageTableResourceItem imported(Ord(1));
    imported.SetLanguage(English);
    imported.LoadFromFileStream(file);
    EXPECT_EQ(Messages(imported), Messages(*table));
}

TEST_F(MessageTables, CompilerSymbolsBindToMessages)
{
    TMessageTableResourceItem* table = NewTable(English, {{1, "one"}, {2, "two"}});
    TLogCapture log;
    // ID 2 exists, so it takes the name and a module symbol of value 2. ID 5 does not exist, so
    // only a log message results, and that message must be the only one.
    table->AssignChildItemIdentifier(2, "MSG_TWO");
    table->AssignChildItemIdentifier(5, "MSG_NONE");
    EXPECT_EQ(table->Strings()->FindID(2)->DisplayName(), "MSG_TWO");
    ASSERT_TRUE(Module.Symbols()->Find("MSG_TWO"));
    EXPECT_EQ(Module.Symbols()->Find("MSG_TWO")->Value(), QVariant(2));
    EXPECT_EQ(log.Messages(), QStringList{"Symbol not resolved for MESSAGELIST item: MSG_NONE"});
}

} // namespace message_table_test
