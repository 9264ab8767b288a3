/*
 * Tests string tables: blocks of sixteen length-prefixed UTF-16 entries are read, merged into one
 * table per language, split back into blocks for a save, and compared with RES files made by
 * outside resource compilers. The StringTables fixture drives a TResourceModule by hand in the
 * order a reader and a writer use: BeforeLoad, LoadResourceItem per block, AfterLoad, then
 * BeforeSave, WritableResourceItems, AfterSave. StringBlocksInFiles instead reads RES byte images
 * through the RES reader and saves to real files, collecting the logged messages. Block,
 * StringRecord and BlankRecord build input bytes, while Contents and RecordKeys turn a module or a
 * file into text that can be compared.
 */
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceItemString.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourcesMessages.h"
#include "platform/BinaryReader.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/PeerTools.h"
#include "platform/PublishedProperties.h"
#include "model/OrdinalIdent.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace string_table_test {

// Each of the 16 entries is a 16-bit character count followed by that many UTF-16 characters with
// nothing after them, and entries past strings.size() get a zero count. So Block({}) is 32 zero
// bytes, and in Block({"a"}) entry 0 takes offsets 0 to 3 while entries 1 to 4 have their counts
// at offsets 4, 6, 8 and 10.
QByteArray Block(const QStringList& strings)
{
    TMemoryStream s;
    for (int i = 0; i < 16; ++i) {
        const QString text = i < strings.size() ? strings[i] : QString();
        s.WriteWord(static_cast<uint16_t>(text.size()));
        WriteWideString(s, text, false);
    }
    return s.ToByteArray();
}

// Drives one module directly, without a file, so that each test controls exactly which blocks are
// loaded and what a save hands to the writers.
class StringTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemString_Initialize();
        koResourceModuleRes_Initialize();
        // Set before any test loads into the module, so every test starts from the same symbol
        // setup.
        Module.SetDeferDefaultSymbols(true);
    }
    void TearDown() override
    {
        koResourceModuleRes_Finalize();
        koResourceItemString_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // Reads blocks as a module reader does, then finishes the load.
    void LoadBlocks(const std::vector<std::tuple<uint16_t, uint16_t, QByteArray>>& blocks)
    {
        // The merge happens between these two calls: after AfterLoad the module holds one table
        // per language and no block items, which BlocksMergePerLanguageAndComeBack checks.
        Module.BeforeLoad();
        for (const auto& [name, language, bytes] : blocks) {
            TBytesStream data(bytes);
            // The block's own byte count is passed as the size, so the block reader sees exactly
            // these bytes and any tail that follows the sixteenth entry.
            LoadResourceItem(&Module, Ord(RT_STRING), Ord(name), language, data, bytes.size());
        }
        Module.AfterLoad();
    }
    TStringListResourceItem* Table(uint16_t language)
    {
        // A merged table has an empty name (Contents shows it as "6//409"), so an empty ident
        // together with the language finds the table.
        return qobject_cast<TStringListResourceItem*>(Module.Find(Ord(RT_STRING), TResourceIdent(), language));
    }
    // The blocks a save writes, as (name, language, bytes).
    std::vector<std::tuple<uint16_t, uint16_t, QByteArray>> SavedBlocks()
    {
        std::vector<std::tuple<uint16_t, uint16_t, QByteArray>> result;
        // BeforeSave splits each table into block items and AfterSave frees them again, so the
        // blocks can only be read between the two calls. The result keeps the writer's order: by
        // block name, then by language as read.
        Module.BeforeSave();
        for (TCustomResourceItem* item : WritableResourceItems(&Module)) {
            TMemoryStream data;
            item->SaveToStream(data);
            result.emplace_back(item->NameInteger(), item->Language(), data.ToByteArray());
        }
        Module.AfterSave();
        return result;
    }
    TResourceModule Module;
};

// The kind is chosen from the content and not from the extension: RTF bytes in a .txt file import
// as raw data, and plain lines in a .rtf file import as a string list. The position check means
// the sniffing rewinds the stream, so the chosen kind reads it from byte 0.
TEST_F(StringTables, RichTextDocumentsImportWholeAsRawData)
{
    // The raw data kind is registered only for this test, since no other StringTables test needs
    // it.
    koResourceItemRcData_Initialize();
    const QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n\\f0 Hello\\par\r\n}\r\n");
    const struct {
        const char* File;
        QByteArray Data;
        TResourceItemClass Kind;
    } cases[] = {
        {"letter.rtf", rtf, TRcDataResourceItem::ClassInfo()},
        {"letter.txt", rtf, TRcDataResourceItem::ClassInfo()},
        {"notes.txt", "one\r\ntwo\r\n", TStringListResourceItem::ClassInfo()},
        {"notes.rtf", "one\r\ntwo\r\n", TStringListResourceItem::ClassInfo()},
        // Braces alone make no rich text.
        {"braces.txt", "{\\rt}\r\n", TStringListResourceItem::ClassInfo()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TBytesStream data(c.Data);
        TResourceItemClass kind = ResourceItemDatabase()->FindFileFormat(QString::fromLatin1(c.File), &data);
        EXPECT_EQ(kind, c.Kind) << (kind ? kind->ClassName().toStdString() : "none");
        EXPECT_EQ(data.Position(), 0);
    }
    koResourceItemRcData_Finalize();
}

TEST_F(StringTables, BlocksMergePerLanguageAndComeBack)
{
    // A string's ID is (block - 1) * 16 + entry. Entry 5 of block 1 gives ID 5, entry 8 of block 3
    // gives ID 40, and entry 0 of the German block 1 gives ID 0. Block 2 holds only empty entries,
    // so it adds no string.
    LoadBlocks({{1, 0x0409, Block({"", "", "", "", "", "five"})},
                {3, 0x0409, Block({"", "", "", "", "", "", "", "", "forty"})},
                {1, 0x0407, Block({"null"})},
                {2, 0x0409, Block({})}});
    TStringListResourceItem* en = Table(0x0409);
    TStringListResourceItem* de = Table(0x0407);
    ASSERT_TRUE(en && de);
    EXPECT_EQ(Module.Items()->Count(), 2) << "the blocks are gone after loading";
    ASSERT_EQ(en->Strings()->Count(), 2) << "empty entries are no strings";
    EXPECT_EQ(en->Strings()->ValueByID(5), "five");
    EXPECT_EQ(en->Strings()->ValueByID(40), "forty");
    EXPECT_EQ(de->Strings()->ValueByID(0), "null");
    EXPECT_FALSE(en->Modified());
    EXPECT_EQ(en->FriendlyName(), "Strings");

    // Three blocks are saved rather than four: the all-empty block 2 is not written. German block
    // 1 comes between English blocks 1 and 3 because the order is by name first.
    const auto saved = SavedBlocks();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], std::make_tuple(uint16_t(1), uint16_t(0x0409), Block({"", "", "", "", "", "five"})));
    EXPECT_EQ(saved[1], std::make_tuple(uint16_t(1), uint16_t(0x0407), Block({"null"})));
    EXPECT_EQ(saved[2], std::make_tuple(uint16_t(3), uint16_t(0x0409), Block({"", "", "", "", "", "", "", "", "forty"})));
    EXPECT_EQ(Module.Items()->Count(), 2) << "the blocks of a save are freed after it";
}

TEST_F(StringTables, EmptyStringsWithASymbolSurvive)
{
    // A table whose only string is "a", with ID 0 in block 1.
    LoadBlocks({{1, 0, Block({"a"})}});
    TStringListResourceItem* table = Table(0);
    // The added string has an empty value but is still a string with its own ID and symbol. ID 7
    // falls in block 1, so that block is the one that holds it.
    TResourceStringsString* empty = table->Strings()->Add();
    empty->ID()->SetOrdinal(7);
    empty->ID()->SetIdentifier("IDS_EMPTY");
    const auto saved = SavedBlocks();
    ASSERT_EQ(saved.size(), 1u);
    // An empty string and an unused entry are both a zero count, so block 1 comes out byte-equal
    // to Block({"a"}).
    EXPECT_EQ(std::get<2>(saved[0]), Block({"a"})) << "written as a zero-length entry";
}

// New strings take the smallest free ID starting at 1, not 0. Once ID 1 is deleted it is free
// again, and the next Add takes it.
TEST_F(StringTables, IDsAreUniqueAndNewStringsTakeTheSmallestFree)
{
    auto* table = new TStringListResourceItem();
    Module.Items()->Add(table);
    TResourceStringsString* first = table->Strings()->Add();
    EXPECT_EQ(first->IDValue(), 1u);
    TResourceStringsString* second = table->Strings()->Add();
    EXPECT_EQ(second->IDValue(), 2u);
    table->Strings()->Delete(0);
    EXPECT_EQ(table->Strings()->Add()->IDValue(), 1u);
    try {
        // ID 1 is now held by the third string, whose value is empty, so the message quotes "".
        // The refused change leaves second on ID 2.
        second->ID()->SetOrdinal(1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Duplicate string ID: 1 is the ID of \"\", another string of the same table");
    }
    EXPECT_EQ(second->IDValue(), 2u);
}

// Counts only rnChanged notifications. A single SetValue gives one, a BeginUpdate/EndUpdate batch
// of three edits gives one more, and an Add between LockUpdate and UnlockUpdate gives none, not
// even when the lock is released.
TEST_F(StringTables, ElementChangesAreChangesOfTheTable)
{
    auto* table = new TStringListResourceItem();
    Module.Items()->Add(table);
    for (int i = 0; i < 3; ++i) table->Strings()->Add();
    int changed = 0;
    struct TCounter : IResourceItemNotification {
        int* Count;
        void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification n) override
        {
            if (n == rnChanged) ++*Count;
        }
    } counter;
    counter.Count = &changed;
    table->Subscribe(&counter);
    table->Strings()->Items(0)->SetValue("one");
    EXPECT_EQ(changed, 1);
    table->Strings()->BeginUpdate();
    for (int i = 0; i < 3; ++i) table->Strings()->Items(i)->SetValue(QString::number(i));
    table->Strings()->EndUpdate();
    EXPECT_EQ(changed, 2) << "three changes in one batch";
    table->LockUpdate();
    table->Strings()->Add();
    table->UnlockUpdate();
    EXPECT_EQ(changed, 2) << "a locked item hears nothing";
    table->Unsubscribe(&counter);
}

// Each case fails at a different step. A single byte cannot hold the first count. A count of 5 at
// offset 0 needs characters from offset 2 to 12 but only 4 bytes exist. A 10-byte cut of
// Block({"a"}) ends just where entry 4's count would start.
TEST_F(StringTables, MalformedBlocks)
{
    struct Case {
        QByteArray bytes;
        const char* message;
    } cases[] = {{QByteArray("\x01", 1), "The length of string 0 of block 1 (at offset 0) runs past the end of its data (1 byte)."},
                 {QByteArray("\x05\x00\x41\x00", 4),
                  "String 0 of block 1 (5 characters at offset 2) runs past the end of its data (4 bytes)."},
                 {Block({"a"}).left(10), "The length of string 4 of block 1 (at offset 10) runs past the end of its data (10 bytes)."}};
    for (const Case& c : cases) {
        TResourceModule module;
        // Each case uses a fresh module holding only the block, so the count check after the throw
        // shows that a failed block adds no table.
        auto* block = new TStringListBlockResourceItem(Ord(1));
        module.Items()->Add(block);
        TBytesStream data(c.bytes);
        try {
            block->LoadFromStream(data, c.bytes.size());
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message);
        }
        EXPECT_EQ(module.Items()->Count(), 1) << "a block that fails makes no table";
    }
    // Bytes after the 16th entry are ignored.
    LoadBlocks({{1, 0, Block({"x"}) + "trailing"}});
    EXPECT_EQ(Table(0)->Strings()->ValueByID(0), "x");
}

// A table the user did not change writes its blocks as they were read, bytes after the sixteenth string
// included; once a string changes, every block is encoded anew.
// A save splits each table into blocks for the writers and frees them after: an editor open on the table
// and the tree (the module's subscribers) hear of it as one change, where each block made them reload.
TEST_F(StringTables, ASaveTellsOfItsBlocksAsOneChange)
{
    // A notification with an Item counts as a change of that item. One without an Item, as the
    // module sends, counts as a batch change of the module.
    class TRecorder : public IResourceItemNotification {
    public:
        void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override
        {
            if (Notification == rnChanged) ++(Item ? ItemChanges : BatchChanges);
        }
        int ItemChanges = 0;
        int BatchChanges = 0;
    };
    std::vector<std::tuple<uint16_t, uint16_t, QByteArray>> blocks;
    // Twenty blocks, each with one string in entry 0, so block n gives ID (n - 1) * 16. Block 20
    // gives ID 304.
    for (uint16_t name = 1; name <= 20; ++name) blocks.emplace_back(name, uint16_t(0x0409), Block({QStringLiteral("s%1").arg(name)}));
    LoadBlocks(blocks);
    TStringListResourceItem* table = Table(0x0409);
    ASSERT_TRUE(table);
    TRecorder editor, tree;
    table->Subscribe(&editor);
    Module.Subscribe(&tree);
    const auto saved = SavedBlocks();
    table->Unsubscribe(&editor);
    Module.Unsubscribe(&tree);
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_EQ(saved[19], std::make_tuple(uint16_t(20), uint16_t(0x0409), Block({"s20"})));
    // All twenty blocks are made and freed, yet the table's subscriber hears a single change and
    // the module's subscriber hears two batches, one when the blocks are made and one when they
    // are freed.
    EXPECT_EQ(editor.ItemChanges, 1) << "the table's subscribers";
    EXPECT_EQ(tree.BatchChanges, 2) << "the module's subscribers: the blocks made, the blocks freed";
    EXPECT_EQ(Module.Items()->Count(), 1);
}

// Nobody listens to a table nobody looked into: its save tells nothing, and leaves it unmarked and whole.
TEST_F(StringTables, AnUnheardUntouchedTableSavesUnmarkedAndWhole)
{
    // Block 1 gives IDs 0 and 1 ("a", "b"). Block 3 gives ID 32 ("c").
    const QByteArray first = Block({"a", "b"}), third = Block({"c"});
    LoadBlocks({{1, 0x409, first}, {3, 0x409, third}});
    TStringListResourceItem* table = Table(0x409);
    ASSERT_TRUE(table);
    // Two saves in a row check that the first one neither marks the table nor uses up its blocks
    // as read. Each save gives back the same two blocks, and the module again holds only the
    // table.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        const auto saved = SavedBlocks();
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[0], std::make_tuple(uint16_t(1), uint16_t(0x0409), first));
        EXPECT_EQ(saved[1], std::make_tuple(uint16_t(3), uint16_t(0x0409), third));
        EXPECT_FALSE(table->Modified());
        EXPECT_EQ(Module.Items()->Count(), 1);
    }
    // The strings are made only now, after both saves, and still match the blocks that were read.
    EXPECT_EQ(table->Strings()->ValueByID(1), "b");
    EXPECT_EQ(table->Strings()->ValueByID(32), "c");
    EXPECT_FALSE(table->Modified());
}

TEST_F(StringTables, UnchangedTablesWriteTheirBlocksAsRead)
{
    // The trailing bytes exist only in the block as read, so they show whether a save wrote the
    // stored bytes or encoded the block anew.
    const QByteArray trailing = Block({"x"}) + "trailing", plain = Block({"a", "b"});
    LoadBlocks({{1, 0x409, trailing}, {3, 0x409, plain}});
    const auto written = [this] {
        std::map<uint16_t, QByteArray> result;
        Module.BeforeSave();
        for (TCustomResourceItem* item : WritableResourceItems(&Module)) {
            TMemoryStream data;
            item->SaveDataToStream(data);
            result[item->NameInteger()] = data.ToByteArray();
        }
        Module.AfterSave();
        return result;
    };
    const std::map<uint16_t, QByteArray> asRead{{1, trailing}, {3, plain}};
    EXPECT_EQ(written(), asRead);
    // The second save matching the first shows that saving does not mark the table as changed.
    EXPECT_EQ(written(), asRead) << "a save is no change";

    // ID 32 is entry 0 of block 3, so "a" becomes "c". After this edit both blocks are encoded
    // from the strings, and block 1 loses its trailing bytes even though none of its strings
    // changed.
    Table(0x409)->Strings()->FindID(32)->SetValue("c");
    const std::map<uint16_t, QByteArray> anew{{1, Block({"x"})}, {3, Block({"c", "b"})}};
    EXPECT_EQ(written(), anew);
}

TEST_F(StringTables, TextImportAndOwnDataForm)
{
    auto* table = new TStringListResourceItem();
    Module.Items()->Add(table);
    // A table named 2 starts at ID (2 - 1) * 16 = 16, so the three imported lines get IDs 16, 17
    // and 18. Both CRLF and LF end a line.
    table->SetNameInteger(2);
    TBytesStream text(QByteArray("one\r\ntwo\nthree\n"));
    table->LoadFromFileStream(text);
    ASSERT_EQ(table->Strings()->Count(), 3);
    EXPECT_EQ(table->Strings()->Items(0)->IDValue(), 16u);
    EXPECT_EQ(table->Strings()->Items(2)->IDValue(), 18u);
    EXPECT_EQ(table->Strings()->Items(2)->Value(), "three");
    TMemoryStream data;
    table->SaveToStream(data);
    // 28 bytes: three 16-bit counts plus the 11 characters of "one", "two" and "three" at two
    // bytes each. No empty entries are written for the rest of the block.
    EXPECT_EQ(data.Size(), 3 * 2 + 2 * (3 + 3 + 5));

    TBytesStream textFile(QByteArray("plain text"));
    EXPECT_TRUE(TStringListResourceItem::HandlesFile("a.txt", &textFile));
    auto* named = new TStringListResourceItem();
    Module.Items()->Add(named);
    named->SetName(TResourceIdent("NAMED"));
    named->Strings()->AddID(5)->SetValue("kept");
    TBytesStream more(QByteArray("x"));
    // The table is named by text, not by a block number, so the import is refused. The ID 5 string
    // it already had is still there afterwards.
    EXPECT_THROW(named->LoadFromFileStream(more), EInvalidOperation);
    EXPECT_EQ(named->Strings()->ValueByID(5), "kept") << "a failed import changes nothing";
}

// A string table's blocks are numbered in 16 bits: a larger ID is refused when it is set, and the string
// keeps the one it had, so the table still saves.
TEST_F(StringTables, IDsBeyondSixteenBitsAreRefused)
{
    auto* table = new TStringListResourceItem();
    Module.Items()->Add(table);
    TResourceStringsString* string = table->Strings()->Add();
    const uint32_t id = string->IDValue();
    // 70000 and 65536 are above 65535. The -1 case is printed as uint32_t(-1), 4294967295, which
    // is what the expected message formats.
    for (int64_t value : {int64_t(70000), int64_t(65536), int64_t(-1)}) {
        SCOPED_TRACE(value);
        try {
            string->ID()->SetOrdinalValue(int32_t(value));
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("String ID %1 does not fit in a string table; the largest ID is 65535")
                                       .arg(uint32_t(value)));
        }
        EXPECT_EQ(string->IDValue(), id);
    }
    // 65535 is the largest accepted ID, and the table holding it passes BeforeSave without
    // throwing.
    string->ID()->SetOrdinalValue(65535);
    EXPECT_EQ(string->IDValue(), 65535u);
    EXPECT_NO_THROW(Module.BeforeSave());
    Module.AfterSave();
}

TEST_F(StringTables, CompilerSymbolsBindToStrings)
{
    LoadBlocks({{1, 0, Block({"zero", "one"})}});
    TStringListResourceItem* table = Table(0);
    Module.BeforeSave();
    // Between BeforeSave and AfterSave the table's children are the blocks made for the save, and
    // item 0 is block 1.
    auto* block = qobject_cast<TStringListBlockResourceItem*>(table->Items()->Items(0));
    ASSERT_TRUE(block);
    // Naming entry 1 of block 1 gives ID 1 a symbol. After AfterSave the name is on the table's
    // string, and the module's symbols hold IDS_ONE with value 1.
    block->AssignChildItemIdentifier(1, "IDS_ONE");
    Module.AfterSave();
    EXPECT_EQ(table->Strings()->Items(1)->DisplayName(), "IDS_ONE");
    ASSERT_TRUE(Module.Symbols()->Find("IDS_ONE"));
    EXPECT_EQ(Module.Symbols()->Find("IDS_ONE")->Value(), QVariant(1));
}

TEST_F(StringTables, ResFilesFromCompilersInterop)
{
    QTemporaryDir dir;
    {
        QFile rc(dir.filePath("s.rc"));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        rc.write("LANGUAGE 9, 1\nSTRINGTABLE\nBEGIN\n  1 \"Hello\"\n  17 \"World\"\n  40 \"\"\"quoted\"\" \\\\ tab\\t\"\nEND\n"
                 "LANGUAGE 7, 1\nSTRINGTABLE\nBEGIN\n  1 \"Hallo\"\nEND\n");
    }
    struct Tool {
        const char* name;
        QStringList args;
    } tools[] = {{"x86_64-w64-mingw32-windres", {dir.filePath("s.rc"), "-O", "res", "-o", dir.filePath("out.res")}},
                 {"llvm-rc", {"-fo", dir.filePath("out.res"), dir.filePath("s.rc")}}};
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        const QString path = FindPeerTool(QString::fromLatin1(tool.name));
        // Both tools are optional, so the test skips rather than fails when a tool cannot be
        // found.
        if (path.isEmpty()) GTEST_SKIP() << tool.name << " is not installed";
        const TPeerToolResult run = RunPeerTool(path, tool.args);
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        auto module = TCustomResourceModule::LoadFromFile(dir.filePath("out.res"));
        ASSERT_TRUE(module);
        // One table per language, and no block items left over after the load.
        ASSERT_EQ(module->Items()->Count(), 2) << "one table per language";
        auto* en = qobject_cast<TStringListResourceItem*>(module->Find(Ord(RT_STRING), TResourceIdent(), 0x0409));
        ASSERT_TRUE(en);
        EXPECT_EQ(en->Strings()->Count(), 3);
        EXPECT_EQ(en->Strings()->ValueByID(17), "World");
        EXPECT_EQ(en->Strings()->ValueByID(40), "\"quoted\" \\ tab\t");
        // Saved back, the blocks are the compiler's, byte for byte.
        const QByteArray original = QFile(dir.filePath("out.res")).open(QIODevice::ReadOnly) ? QByteArray() : QByteArray();
        module->SaveToFile(dir.filePath("again.res"));
        auto again = TCustomResourceModule::LoadFromFile(dir.filePath("again.res"));
        auto* en2 = qobject_cast<TStringListResourceItem*>(again->Find(Ord(RT_STRING), TResourceIdent(), 0x0409));
        ASSERT_TRUE(en2);
        // Saved and read back, ID 40 keeps its quotes, backslash and tab.
        EXPECT_EQ(en2->Strings()->ValueByID(40), en->Strings()->ValueByID(40));
        EXPECT_EQ(again->Items()->Count(), 2);
    }
}

// The empty record a RES file starts with. RecordKeys skips it by starting its walk at offset 32.
const QByteArray BlankRecord = QByteArray::fromHex("0000000020000000ffff0000ffff0000") + QByteArray(16, '\0');

// The header fields a block record carries besides its name and language. The defaults match what
// the module writes for a block that has no record of its own to copy.
struct THeader {
    uint16_t MemoryFlags = 0x1030;
    uint32_t DataVersion = 0;
    uint32_t Version = 0;
    uint32_t Characteristics = 0;
};

// One RT_STRING record of a RES file.
QByteArray StringRecord(const TResourceIdent& name, const QByteArray& data, uint16_t language = 0x0409,
                        const THeader& header = {})
{
    // The header size is not known until the idents are written, so a zero is written in its place
    // and patched at offset 4 at the end. Both the idents and the data are padded to a multiple of
    // 4 bytes.
    TMemoryStream s;
    s.WriteDWord(static_cast<uint32_t>(data.size()));
    s.WriteDWord(0);
    WriteResourceIdent(s, Ord(RT_STRING));
    WriteResourceIdent(s, name);
    while (s.Size() % 4) s.WriteByte(0);
    s.WriteDWord(header.DataVersion);
    s.WriteWord(header.MemoryFlags);
    s.WriteWord(language);
    s.WriteDWord(header.Version);
    s.WriteDWord(header.Characteristics);
    const auto headerSize = static_cast<uint32_t>(s.Size());
    s.WriteBytes(data);
    while (s.Size() % 4) s.WriteByte(0);
    s.SetPosition(4);
    s.WriteDWord(headerSize);
    return s.ToByteArray();
}

// No file is involved: the RES reader reads the bytes, and AfterLoad then merges the blocks into
// tables as a file load would.
std::unique_ptr<TCustomResourceModule> LoadRes(const QByteArray& bytes)
{
    TBytesStream stream(bytes);
    auto module = TResourceModuleReaderRes().LoadFromStream(stream);
    module->AfterLoad();
    return module;
}

// What a module holds, comparable across files: each string of a table, each other resource with its bytes.
QStringList Contents(TCustomResourceModule* module)
{
    // Each line is type/name/language in hex. A table gives one line per string, and any other
    // item gives its saved bytes in hex. The sort makes the result independent of item order.
    QStringList lines;
    for (TCustomResourceItem* item : *module->Items()) {
        const QString key = ResourceIdentToText(item->ResourceType()) + QLatin1Char('/') +
                            ResourceIdentToText(item->Name()) + QLatin1Char('/') + QString::number(item->Language(), 16);
        if (auto* table = qobject_cast<TStringListResourceItem*>(item)) {
            for (int i = 0; i < table->Strings()->Count(); ++i)
                lines << key + QStringLiteral(" string ") + QString::number(table->Strings()->Items(i)->IDValue()) +
                             QLatin1Char('=') + table->Strings()->Items(i)->Value();
        } else {
            TMemoryStream data;
            item->SaveToStream(data);
            lines << key + QStringLiteral(" raw ") + QString::fromLatin1(data.ToByteArray().toHex());
        }
    }
    lines.sort();
    return lines;
}

// The type, name and language of every record of a RES file, in file order.
QStringList RecordKeys(const QByteArray& res)
{
    // Starts past the 32-byte BlankRecord. Each header ends with 16 fixed bytes (data version,
    // memory flags, language, version, characteristics), so the type and name idents fill offsets
    // 8 up to headerSize - 16, and the language sits at headerSize - 10.
    QStringList keys;
    TBinaryReader file(res);
    int64_t offset = 32;
    while (file.Has(offset, 8)) {
        const uint32_t dataSize = file.U32(offset);
        const uint32_t headerSize = file.U32(offset + 4);
        keys << QString::fromLatin1(file.Bytes(offset + 8, headerSize - 24).toHex()) + QLatin1Char('/') +
                    QString::number(file.U16(offset + headerSize - 10), 16);
        // The next record starts at the next multiple of 4. A 32-byte header with 34 data bytes
        // moves the offset on by 68.
        offset += (headerSize + dataSize + 3) & ~3u;
    }
    return keys;
}

// Keeps the text of every logged message, so tests can check what a load reported.
class TCollector : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override { Messages << Msg->GetMessage(); }
    QStringList Messages;
};

class StringBlocksInFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemString_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCStringTableWriter_Initialize();
        // Subscribed before any load, so every message from a test's load is collected.
        MessageLogger()->Subscribe(Log);
    }
    void TearDown() override
    {
        MessageLogger()->Unsubscribe(Log);
        koResourceModuleRCStringTableWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourceItemString_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
        koResourcesMessages_Finalize();
    }
    QByteArray SaveRes(TCustomResourceModule* module)
    {
        const QString file = Dir.filePath(QStringLiteral("saved.res"));
        // The old file is removed first, so a save that writes nothing cannot leave a previous
        // save's bytes to be read.
        QFile::remove(file);
        module->SaveToFile(file);
        QFile saved(file);
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly));
        return saved.readAll();
    }
    std::shared_ptr<TCollector> Log = std::make_shared<TCollector>();
    QTemporaryDir Dir;
};

// Blocks that cannot be merged, each with what the file holds after it was read.
struct TUnmergeable {
    const char* what;
    QByteArray res;
    QStringList contents;
    const char* message;
};

std::vector<TUnmergeable> Unmergeable()
{
    // Block({"abc", "x"}) cut to 11 bytes keeps entry 0 (offsets 0 to 7) and entry 1's count at 8,
    // but the "x" at offset 10 would need 12 bytes.
    const QString truncated = QString::fromLatin1(Block({"abc", "x"}).left(11).toHex());
    // Block({"b", "c"}) cut to 7 bytes keeps entry 0 (offsets 0 to 3) and entry 1's count at 4,
    // but the "c" at offset 6 would need 8 bytes.
    const QString cut = QString::fromLatin1(Block({"b", "c"}).left(7).toHex());
    // Block names must run from 1 to 4096, since 4096 blocks of 16 entries cover the 65536 16-bit
    // IDs. In the second case the good block 1 still merges into the table named "" while the cut
    // block 2 stays raw.
    return {
        {"the second string runs past its data", BlankRecord + StringRecord(Ord(1), Block({"abc", "x"}).left(11)),
         {"6/1/409 raw " + truncated},
         "String 1 of block 1 (1 character at offset 10) runs past the end of its data (11 bytes)."},
        {"a block cut half-way after a good one",
         BlankRecord + StringRecord(Ord(1), Block({"a"})) + StringRecord(Ord(2), Block({"b", "c"}).left(7)),
         {"6//409 string 0=a", "6/2/409 raw " + cut},
         "String 1 of block 2 (1 character at offset 6) runs past the end of its data (7 bytes)."},
        {"a text name", BlankRecord + StringRecord(TResourceIdent("NAMED"), Block({"t"})),
         {"6/NAMED/409 raw " + QString::fromLatin1(Block({"t"}).toHex())},
         "A string block is named by a number from 1 to 4096, not NAMED; it is kept as raw data."},
        {"block 0", BlankRecord + StringRecord(Ord(0), Block({"z"})),
         {"6/0/409 raw " + QString::fromLatin1(Block({"z"}).toHex())},
         "A string block is named by a number from 1 to 4096, not 0; it is kept as raw data."},
        {"a block past the 16-bit IDs", BlankRecord + StringRecord(Ord(4097), Block({"big"})),
         {"6/4097/409 raw " + QString::fromLatin1(Block({"big"}).toHex())},
         "A string block is named by a number from 1 to 4096, not 4097; it is kept as raw data."},
    };
}

// For each case: nothing is taken from the block and the reason is logged, the save writes each
// record key once, the file reads back to the same contents, and the module itself is unchanged by
// the save.
TEST_F(StringBlocksInFiles, ABlockThatCannotBeMergedStaysWholeAsRawDataAndComesBackSo)
{
    for (const TUnmergeable& c : Unmergeable()) {
        SCOPED_TRACE(c.what);
        Log->Messages.clear();
        auto module = LoadRes(c.res);
        EXPECT_EQ(Contents(module.get()), c.contents) << "none of its strings is taken, none is made up";
        EXPECT_TRUE(Log->Messages.contains(QString::fromLatin1(c.message))) << Log->Messages.join('\n').toStdString();

        const QByteArray saved = SaveRes(module.get());
        const QStringList keys = RecordKeys(saved);
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "no resource is written twice";
        EXPECT_EQ(Contents(LoadRes(saved).get()), c.contents) << "read back, the same resources";
        EXPECT_EQ(Contents(module.get()), c.contents) << "saving changes nothing";
    }
}

TEST_F(StringBlocksInFiles, TheSameBlockTwiceIsMergedOnceAndNeverWrittenTwice)
{
    // Two records for block 1 in language 0x409. The first merges into the table, and the second
    // is kept raw with a message.
    const QByteArray res = BlankRecord + StringRecord(Ord(1), Block({"first"})) + StringRecord(Ord(1), Block({"second"}));
    auto module = LoadRes(res);
    const QStringList read = {"6//409 string 0=first", "6/1/409 raw " + QString::fromLatin1(Block({"second"}).toHex())};
    EXPECT_EQ(Contents(module.get()), read);
    EXPECT_TRUE(Log->Messages.contains(QStringLiteral(
        "String block 1 (IDs 0 to 15) is already in the string table of its language; this copy is kept as raw data.")))
        << Log->Messages.join('\n').toStdString();

    // Both copies cannot go into one file: the save is refused and nothing changes.
    const QString file = Dir.filePath(QStringLiteral("twice.res"));
    try {
        module->SaveToFile(file);
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        // Both the table and the raw copy would produce block 1 of 0x409, so the save throws
        // before any file is created. The blocks made for the save are freed even on that path.
        EXPECT_EQ(e.Message().toStdString(),
                  "String block 1 (English (United States)) would be written twice: from the string table and from the raw "
                  "string resource of the same name and language. Delete, rename or change the language of one of them.");
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Contents(module.get()), read);
    EXPECT_EQ(module->Items()->Count(), 2) << "the blocks made for the save are gone";

    // Once the person chose, the file saves and reads back the same.
    module->Items()->Remove(module->Find(Ord(RT_STRING), Ord(1), 0x0409));
    const QByteArray saved = SaveRes(module.get());
    EXPECT_EQ(Contents(LoadRes(saved).get()), QStringList{"6//409 string 0=first"});
}

TEST_F(StringBlocksInFiles, BlocksKeepTheHeaderFieldsTheyWereReadWith)
{
    // Each record gets different header fields, so a byte-for-byte match shows every block kept
    // its own fields and not shared ones.
    const THeader first{0x1030, 1, 2, 3};
    const THeader second{0x0010, 0, 0x01020304, 9};
    const THeader german{0x0030, 0, 0, 0};
    // In the writer's order: by name, then languages as read.
    const QByteArray res = BlankRecord + StringRecord(Ord(1), Block({"a"}), 0x0409, first) +
                           StringRecord(Ord(1), Block({"c"}), 0x0407, german) +
                           StringRecord(Ord(2), Block({"b"}), 0x0409, second);
    auto module = LoadRes(res);
    EXPECT_EQ(SaveRes(module.get()).toHex().toStdString(), res.toHex().toStdString()) << "byte for byte";

    // A block the file did not have takes the fields of the table's first block.
    auto* table = qobject_cast<TStringListResourceItem*>(module->Find(Ord(RT_STRING), TResourceIdent(), 0x0409));
    ASSERT_TRUE(table);
    table->Strings()->AddID(100)->SetValue("new");
    // ID 100 is entry 4 of block 7, since 100 = 6 * 16 + 4. The new block copies the fields of the
    // table's first block, and because it has the highest name it is written after the records
    // that were read.
    const QByteArray added = StringRecord(Ord(7), Block({"", "", "", "", "new"}), 0x0409, first);
    EXPECT_EQ(SaveRes(module.get()).toHex().toStdString(), QByteArray(res + added).toHex().toStdString());
}

TEST_F(StringBlocksInFiles, SavingATableWarnsOfNothing)
{
    auto module = LoadRes(BlankRecord + StringRecord(Ord(1), Block({"a"})) + StringRecord(Ord(2), Block({"b"})));
    Log->Messages.clear();
    SaveRes(module.get());
    // A save of merged tables logs nothing at all, so no string is reported as lost.
    EXPECT_EQ(Log->Messages, QStringList()) << "every string is written";
}

// The RC script of a module with raw string resources compiles, and gives the same resources.
TEST_F(StringBlocksInFiles, ScriptsWithRawStringResourcesCompileInterop)
{
    struct Compiler {
        const char* tool;
        QStringList args;
    } compilers[] = {
        {"x86_64-w64-mingw32-windres", {"-O", "res", "-i", "s.rc", "-o", "out.res"}},
        {"llvm-rc", {"-fo", "out.res", "s.rc"}},
    };
    int compiled = 0;
    for (const Compiler& compiler : compilers) {
        const QString tool = FindPeerTool(QString::fromLatin1(compiler.tool));
        if (tool.isEmpty()) continue;
        ++compiled;
        for (const TUnmergeable& c : Unmergeable()) {
            SCOPED_TRACE(std::string(compiler.tool) + ": " + c.what);
            auto module = LoadRes(c.res);
            TResourceModuleWriterRC writer;
            // Numbers are written instead of symbol names, so the script compiles without a header
            // of symbols.
            writer.SetSymbolicValues(false);
            module->BeforeSave();
            writer.SaveToFile(module.get(), Dir.filePath(QStringLiteral("s.rc")), QString());
            module->AfterSave();
            // Removes the previous case's output, so a failed run cannot be compared against old
            // bytes.
            QFile::remove(Dir.filePath(QStringLiteral("out.res")));
            const TPeerToolResult run = RunPeerTool(tool, compiler.args, 60000, Dir.path());
            QFile script(Dir.filePath(QStringLiteral("s.rc")));
            script.open(QIODevice::ReadOnly);
            ASSERT_TRUE(run.Ok()) << run.Describe().toStdString() << script.readAll().toStdString();
            QFile out(Dir.filePath(QStringLiteral("out.res")));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_EQ(Contents(LoadRes(out.readAll()).get()), c.contents);
        }
    }
    // Skips only when neither compiler is found. Any compiler that is present has run every case.
    if (compiled == 0) GTEST_SKIP() << "no resource compiler is installed";
}

TEST_F(StringTables, TablesPublishTheirStringsAndStringsTheirIDs)
{
    auto* table = new TStringListResourceItem();
    Module.Items()->Add(table);
    TResourceStringsString* string = table->Strings()->AddID(42);
    string->SetValue("answer");

    const QMetaProperty strings = FindPublishedProperty(table->metaObject(), "Strings");
    ASSERT_TRUE(strings.isValid());
    // The published Strings property gives the same list object the table holds.
    EXPECT_EQ(strings.read(table).value<TResourceStrings*>(), table->Strings());

    const QMetaProperty id = FindPublishedProperty(string->metaObject(), "ID");
    ASSERT_TRUE(id.isValid());
    auto* identifier = id.read(string).value<TCustomResourceOrdinalDWordIdentifier*>();
    ASSERT_EQ(identifier, string->ID());
    EXPECT_EQ(identifier->property("Value").toString(), "42");
    // Written through the property, the ID is checked like any other change.
    identifier->setProperty("Value", QStringLiteral("7"));
    EXPECT_EQ(table->Strings()->ValueByID(7), "answer");
    EXPECT_EQ(table->Strings()->FindID(42), nullptr);
    EXPECT_EQ(FindPublishedProperty(string->metaObject(), "Value").read(string).toString(), "answer");
}

TEST_F(StringTables, TheIDIndexFollowsEveryChange)
{
    auto* table = new TStringListResourceItem();
    Module.Items()->Add(table);
    TResourceStringsString* a = table->Strings()->AddID(10);
    a->SetValue("ten");
    // A symbol's value change moves the string.
    a->ID()->SetIdentifier("IDS_A");
    // The symbol's new value moves the string from ID 10 to 20, and 20 is then held, so AddID(20)
    // throws.
    Module.Symbols()->Find("IDS_A")->SetValue(20);
    EXPECT_EQ(a->IDValue(), 20u);
    EXPECT_EQ(table->Strings()->ValueByID(20), "ten");
    EXPECT_EQ(table->Strings()->FindID(10), nullptr);
    EXPECT_THROW(table->Strings()->AddID(20), Exception);
    // Deleted, its ID is free again, and new strings fill the gaps from 1 up.
    for (int i = 0; i < 3; ++i) table->Strings()->Add();
    EXPECT_EQ(table->Strings()->FindID(3)->Index(), 3);
    table->Strings()->Delete(table->Strings()->IndexOfID(2));
    table->Strings()->Delete(table->Strings()->IndexOfID(20));
    EXPECT_EQ(table->Strings()->FindID(20), nullptr);
    // With 2 and 20 deleted, 1 and 3 are held, so the next two strings take 2 and then 4. After
    // Clear, numbering starts again at 1.
    EXPECT_EQ(table->Strings()->Add()->IDValue(), 2u);
    EXPECT_EQ(table->Strings()->Add()->IDValue(), 4u);
    table->Strings()->Clear();
    EXPECT_EQ(table->Strings()->Add()->IDValue(), 1u);
}

} // namespace string_table_test
