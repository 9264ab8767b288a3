/*
 * Tests for reading and writing 32-byte-prefixed resource files through the Res reader, writer and
 * module classes. Byte images are built by hand from a blank leading record plus records made by
 * Record, then loaded from memory or from temporary files and checked item by item or against the
 * saved bytes. TPickyItem and the registered test kinds show how a kind that refuses its data, an
 * unchanged item and an edited item are handled. Each test runs between the fixture's
 * initialisation of kinds and Res filers and their finalisation in reverse order.
 */
#include "TestKinds.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "platform/UpdateGuard.h"
#include "platform/Exceptions.h"
#include "platform/MappedFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {
// The empty 32-byte record every file must start with: 16 bytes from the hex string plus 16 zero
// bytes.
const QByteArray Blank = QByteArray::fromHex("0000000020000000ffff0000ffff0000") + QByteArray(16, '\0');

// Appends v low byte first, so 36 becomes the bytes 24 00 00 00, as the header size check of the
// writer test expects.
void PutDWord(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Encodes an identifier with the library's own writer, so the test records use exactly the name
// encoding the reader parses.
QByteArray Ident(const QString& ident)
{
    TMemoryStream s;
    WriteResourceIdent(s, ident);
    return s.ToByteArray();
}

// One record as resource compilers write it; pad false leaves the final padding out.
QByteArray Record(const QString& type, const QString& name, const QByteArray& data, uint16_t language = 0x0409,
                  bool pad = true)
{
    // Type and name are padded together to a multiple of 4 before the fixed fields follow.
    QByteArray names = Ident(type) + Ident(name);
    while (names.size() % 4) names.append('\0');
    QByteArray r;
    PutDWord(r, static_cast<uint32_t>(data.size()));
    // Header size counts the two size fields (8 bytes), the padded names and the four fixed fields
    // (16 bytes), so it is always a multiple of 4; for Record("A","B","data") the whole record is
    // 36 bytes.
    PutDWord(r, static_cast<uint32_t>(8 + names.size() + 16));
    r += names;
    PutDWord(r, 0);                         // DataVersion
    // Memory flags fill the low 16 bits and the language the high 16, so 0x0409 gives 0x04091030.
    PutDWord(r, 0x1030u | (uint32_t(language) << 16)); // MemoryFlags, LanguageId
    PutDWord(r, 7);                         // Version
    PutDWord(r, 9);                         // Characteristics
    r += data;
    // The record is padded to a multiple of 4, e.g. 5 data bytes get 3 zero bytes after them.
    if (pad)
        while (r.size() % 4) r.append('\0');
    return r;
}

// A kind that refuses data starting with "BAD".
class TPickyItem : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TPickyItem, TTestItem)

public:
    using TTestItem::TTestItem;
    // Claims only records of type PICKY, whatever the name or data.
    static bool Handles(const TResourceIdent& type, const TResourceIdent&, TStream*) { return type == TResourceIdent("PICKY"); }
    void LoadFromStream(TStream& stream, int64_t size) override
    {
        // Throwing here lets the test check that the reader falls back to raw data instead of
        // failing the whole file.
        if (MatchSignature(&stream, "BAD", {}, stream.Position())) throw EReadError("Picky kind refuses this data");
        TTestItem::LoadFromStream(stream, size);
    }
};

class ResFiles : public ::testing::Test {
protected:
    // Kinds are set up before the Res filers, and TearDown finalises them in the reverse order.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceModuleRes_Initialize();
    }
    void TearDown() override
    {
        koResourceModuleRes_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // Reads through the byte-stream reader only, without going through file-type detection.
    std::unique_ptr<TCustomResourceModule> Load(const QByteArray& bytes)
    {
        TBytesStream stream(bytes);
        return TResourceModuleReaderRes().LoadFromStream(stream);
    }
    QByteArray Save(TCustomResourceModule* module)
    {
        TMemoryStream stream;
        // Writes with the default (empty) options.
        TResourceModuleWriterRes().SaveToStream(module, stream, {}, {});
        return stream.ToByteArray();
    }
};
} // namespace

TEST_F(ResFiles, RecognisesFilesByNameAndContent)
{
    TBytesStream res(Blank + Record("X", "Y", "z"));
    // Handles must leave the stream where it found it, which the check against position 5 proves.
    res.SetPosition(5);
    EXPECT_TRUE(TResourceModuleReaderRes::Handles(&res));
    EXPECT_EQ(res.Position(), 5);
    TBytesStream other(QByteArray(40, 'x'));
    EXPECT_FALSE(TResourceModuleReaderRes::Handles(&other));
    // The upper-case .DCR extension is accepted although the filter lists *.dcr.
    EXPECT_TRUE(TResourceModuleRes::Handles("a.DCR"));
    EXPECT_FALSE(TResourceModuleRes::Handles("a.rc"));
    TResourceModule module;
    EXPECT_TRUE(TResourceModuleWriterRes::Handles(&module, "x.res"));
    EXPECT_EQ(FileTypesFilter(TResourceModuleReaderRes::ClassInfo()->GetFileTypes(), true),
              "Resource files (*.res)|*.res|Delphi Component Resource (*.dcr)|*.dcr|All files (*.*)|*.*");
}

TEST_F(ResFiles, ReadsEveryRecordWithItsHeader)
{
    // Three records: a named one, an empty one in language 0x0407, and a final one in language 0
    // with no trailing padding.
    const QByteArray bytes = Blank + Record(QString(Ord(RT_RCDATA)), "ABC", "hello") +
                             Record("PNG", QString(Ord(2)), "", 0x0407) + Record(QString(Ord(RT_RCDATA)), QString(Ord(5)), "tail", 0, false);
    auto module = Load(bytes);
    ASSERT_EQ(module->Items()->Count(), 3) << "an empty resource does not end the file";
    auto* named = module->Find(Ord(RT_RCDATA), TResourceIdent("ABC"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Language(), 0x0409);
    // 0x1030 is the memory flag value Record always writes.
    EXPECT_EQ(named->MemoryFlags(), 0x1030);
    EXPECT_EQ(named->Version(), 7u);
    EXPECT_EQ(named->Characteristics(), 9u);
    EXPECT_EQ(named->Size(), 5);
    auto* empty = module->Find(TResourceIdent("PNG"), Ord(2));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Size(), 0);
    EXPECT_EQ(empty->Language(), 0x0407);
    auto* last = qobject_cast<TResourceItemGeneric*>(module->Find(Ord(RT_RCDATA), Ord(5)));
    ASSERT_TRUE(last) << "the last record may lack its final padding";
    EXPECT_EQ(last->Size(), 4);
}

TEST_F(ResFiles, RoundTripIsByteForByte)
{
    // In the writer's order: ordinal types first, ordinal names before names, languages as read.
    const QByteArray bytes = Blank + Record(QString(Ord(RT_RCDATA)), QString(Ord(1)), "one") +
                             Record(QString(Ord(RT_RCDATA)), QString(Ord(1)), "uno", 0x0410) +
                             Record(QString(Ord(RT_RCDATA)), "NAME", "") + Record("USERTYPE", "X", QByteArray(9, '\x7f'));
    auto module = Load(bytes);
    // Holds only because the records were built in the writer's own order; another order would be
    // written out reordered.
    EXPECT_EQ(Save(module.get()), bytes);
}

// An item the user did not change is written with the bytes it was read with, not encoded anew; a changed
// one is encoded anew.
TEST_F(ResFiles, UnchangedItemsAreWrittenAsReadChangedOnesEncodedAnew)
{
    // Registering makes the reader create TCanonicalItem for the CANON type, whose Saves counter
    // shows whether it was encoded.
    TCanonicalItem::ClassInfo()->Register(0);
    const QByteArray first = Record("CANON", "A", "first"), second = Record("CANON", "B", "second");
    auto module = Load(Blank + first + second);
    auto* a = qobject_cast<TCanonicalItem*>(module->Find(TResourceIdent("CANON"), TResourceIdent("A")));
    auto* b = qobject_cast<TCanonicalItem*>(module->Find(TResourceIdent("CANON"), TResourceIdent("B")));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Save(module.get()), Blank + first + second);
    // Neither item was encoded: both were written from the bytes they were read with.
    EXPECT_EQ(a->Saves + b->Saves, 0);

    b->SetData("changed");
    // Re-encoding gives CHANGED, so these bytes show that only B was encoded anew.
    EXPECT_EQ(Save(module.get()), Blank + first + Record("CANON", "B", "CHANGED"));
    EXPECT_EQ(a->Saves, 0);
    TCanonicalItem::ClassInfo()->Unregister();
}

TEST_F(ResFiles, PaddingBetweenAndAfterRecords)
{
    const QByteArray one = Record(QString(Ord(RT_RCDATA)), QString(Ord(1)), "one!");
    const QByteArray two = Record(QString(Ord(RT_RCDATA)), QString(Ord(2)), "two!");
    struct Case {
        QByteArray bytes;
        int items;
        const char* what;
    } cases[] = {
        {Blank + one + QByteArray(8, '\0') + two, 2, "a zero pair between records is padding"},
        {Blank + one + QByteArray(24, '\0') + two, 2, "so are several"},
        {Blank + QByteArray(8, '\0') + one, 1, "also before the first record"},
        {Blank + one + QByteArray(7, '\1'), 1, "fewer than 8 trailing bytes hold no record"},
        {Blank + one + QByteArray(16, '\0'), 1, "zero padding at the end is no record"},
        {Blank + one + QByteArray(12, '\0'), 1, "nor is a cut zero pair"},
        {Blank, 0, "a file of the blank record alone is empty"},
    };
    for (const Case& c : cases) {
        auto module = Load(c.bytes);
        // The case text names the failing case in the test output.
        EXPECT_EQ(module->Items()->Count(), c.items) << c.what;
    }
    // Checks that skipping padding does not shift where the next record's data is read.
    auto module = Load(Blank + one + QByteArray(8, '\0') + two);
    auto* second = module->Find(Ord(RT_RCDATA), Ord(2));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Size(), 4);
}

TEST_F(ResFiles, FilesThatAreNoResFilesAreRefused)
{
    const char* const tooSmall = "Not a resource file: a resource file starts with an empty 32-byte record, and this file "
                                 "holds only %1 bytes.";
    const char* const notBlank = "Not a resource file: a resource file starts with an empty 32-byte record, and the first "
                                 "32 bytes of this file are not one.";
    struct Case {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"NOTARESFIL", QString::fromLatin1(tooSmall).arg(10)},
        {QByteArray(), QString::fromLatin1(tooSmall).arg(0)},
        {QByteArray(31, '\0'), QString::fromLatin1(tooSmall).arg(31)},
        {QByteArray(64, 'x'), notBlank},
        {QByteArray::fromHex("0100000020000000ffff0000ffff0000") + QByteArray(16, '\0'), notBlank},
        {QByteArray::fromHex("0000000020000000ffff0100ffff0000") + QByteArray(16, '\0'), notBlank},
    };
    for (const Case& c : cases) {
        try {
            Load(c.bytes);
            ADD_FAILURE() << "no error for " << c.bytes.toHex().constData();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message.toStdString());
        }
    }
    QByteArray blankWithJunk = Blank;
    // Byte 20 lies in the second 16 bytes of the blank record, outside what the reader checks.
    blankWithJunk[20] = 'x';
    EXPECT_EQ(Load(blankWithJunk)->Items()->Count(), 0) << "only the sizes, type and name of the blank record count";
}

TEST_F(ResFiles, MalformedRecordsNameTheRecordAndItsOffset)
{
    // Record 2 thus starts at 32 + 36 = 68, the offset 0x44 in the messages below.
    const QByteArray good = Record("A", "B", "data"); // 36 bytes
    // A name must end inside its header, not in the fixed fields after it.
    QByteArray unterminated;
    PutDWord(unterminated, 0);
    PutDWord(unterminated, 36);
    unterminated += QByteArray("A\0\0\0B\0C\0D\0E\0", 12) + QByteArray(16, '\0');
    QByteArray unterminatedType;
    PutDWord(unterminatedType, 0);
    PutDWord(unterminatedType, 32);
    unterminatedType += QByteArray("A\0B\0C\0D\0", 8) + QByteArray(16, '\0');
    QByteArray emptyName;
    PutDWord(emptyName, 0);
    PutDWord(emptyName, 32);
    emptyName += QByteArray("A\0\0\0\0\0\0\0", 8) + QByteArray(16, '\0');
    struct Case {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {Blank + good + good.left(34),
         "Malformed resource file: the data of resource record 2 (type A, name B) at offset 0x44 (4 bytes) runs past "
         "the end of the file."},
        {Blank + QByteArray::fromHex("ffffff7f20000000") + QByteArray::fromHex("ffff0a00ffff0100") + QByteArray(16, '\0'),
         "Malformed resource file: the data of resource record 1 (type 10, name 1) at offset 0x20 (2147483647 bytes) "
         "runs past the end of the file."},
        {Blank + QByteArray::fromHex("0400000008000000") + QByteArray(24, '\0'),
         "Malformed resource file: resource record 1 at offset 0x20 has an invalid header size (8 bytes)."},
        {Blank + good + QByteArray::fromHex("0400000022000000") + QByteArray(30, '\0'),
         "Malformed resource file: resource record 2 at offset 0x44 has an invalid header size (34 bytes)."},
        {Blank + QByteArray::fromHex("0000000040000000") + QByteArray(24, '\0'),
         "Malformed resource file: the header of resource record 1 at offset 0x20 (64 bytes) runs past the end of "
         "the file."},
        {Blank + unterminated,
         "Malformed resource file: the name of resource record 1 at offset 0x20 does not fit in its header."},
        {Blank + unterminatedType,
         "Malformed resource file: the type of resource record 1 at offset 0x20 does not fit in its header."},
        {Blank + emptyName, "Malformed resource file: resource record 1 at offset 0x20 has an empty name."},
        // Four zero bytes are no zero pair: the next record would be read from the wrong place.
        {Blank + good + QByteArray(4, '\0') + good,
         "Malformed resource file: resource record 2 at offset 0x44 has an invalid header size (4 bytes)."},
    };
    for (const Case& c : cases) {
        try {
            Load(c.bytes);
            ADD_FAILURE() << "no error for " << c.bytes.toHex().constData();
        } catch (const Exception& e) {
            // The hex dump names the failing case.
            EXPECT_EQ(e.Message().toStdString(), c.message) << c.bytes.toHex().constData();
        }
    }
}

TEST_F(ResFiles, HeaderFieldsOfEveryRecordSurviveARoundTrip)
{
    QByteArray bytes = Blank + Record(QString(Ord(RT_RCDATA)), QString(Ord(1)), "one");
    // Another data version and other memory flags than the writer's usual ones.
    QByteArray odd = Record(QString(Ord(RT_RCDATA)), QString(Ord(2)), "two", 0x0407);
    // Byte 16 is the low byte of DataVersion and byte 20 the low byte of the memory flags, turning
    // 0x1030 into 0x1050, as the checks below confirm.
    odd[16] = '\x05';
    odd[20] = '\x50';
    bytes += odd;
    auto module = Load(bytes);
    auto* item = module->Find(Ord(RT_RCDATA), Ord(2));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->DataVersion(), 5u);
    EXPECT_EQ(item->MemoryFlags(), 0x1050);
    // The unusual values are written back unchanged.
    EXPECT_EQ(Save(module.get()), bytes);
}

TEST_F(ResFiles, AKindThatFailsIsReadAsRawData)
{
    TPickyItem::ClassInfo()->Register(0);
    // The first record passes TPickyItem; the second starts with BAD, so its load throws.
    auto module = Load(Blank + Record("PICKY", "OK", "fine") + Record("PICKY", "NO", "BAD data"));
    ASSERT_EQ(module->Items()->Count(), 2);
    EXPECT_TRUE(qobject_cast<TPickyItem*>(module->Find(TResourceIdent("PICKY"), TResourceIdent("OK"))));
    auto* raw = qobject_cast<TResourceItemGeneric*>(module->Find(TResourceIdent("PICKY"), TResourceIdent("NO")));
    ASSERT_TRUE(raw);
    // The raw fallback keeps all 8 bytes of "BAD data" and the header's language.
    EXPECT_EQ(raw->Size(), 8);
    EXPECT_EQ(raw->Language(), 0x0409);
    TPickyItem::ClassInfo()->Unregister();
}

TEST_F(ResFiles, WriterSkipsWhatItMustNotWrite)
{
    struct TCollector : IResourceMessageLogSubscriber {
        void LogMessage(const IResourceMessagePtr& Msg) override { Messages << Msg->GetMessage(); }
        QStringList Messages;
    };
    const auto log = std::make_shared<TCollector>();
    MessageLogger()->Subscribe(log);
    // Runs even if an ASSERT leaves the test early, so the subscriber never outlives the test.
    TFinally unsubscribe([&] {
        MessageLogger()->Unsubscribe(log);
        koResourcesMessages_Finalize();
    });
    TResourceModule module;
    module.Items()->Add(new TExportOnlyItem(TResourceIdent("E")));
    module.Items()->Add(new TSymbolsLikeInternal());
    // Both items are left out, leaving only the blank record.
    EXPECT_EQ(Save(&module), Blank);
    // The symbols-like item is dropped without a message; only the export-only one logs that it is
    // lost.
    EXPECT_EQ(log->Messages, QStringList{"Item does not support writing"}) << "the item that is lost, and only it";
    auto* item = new TTestItem(TResourceIdent("ABC"));
    item->Data = "xyz";
    module.Items()->Add(item);
    const QByteArray bytes = Save(&module);
    // An ordinal type and a three-character name: a header of 36 bytes.
    EXPECT_EQ(bytes.mid(32 + 4, 4), QByteArray::fromHex("24000000"));
    // Blank, the 36-byte header and "xyz" padded to 4 bytes.
    EXPECT_EQ(bytes.size(), 32 + 36 + 4);
}

TEST_F(ResFiles, SavesAndLoadsFiles)
{
    QTemporaryDir dir;
    TResourceModule module;
    auto* item = new TResourceItemGeneric(Ord(3));
    item->SetResourceType(TResourceIdent("DATA"));
    TBytesStream data(QByteArray("abc"));
    // Loads the 3 bytes as the item's data.
    item->LoadFromStream(data, 3);
    module.Items()->Add(item);
    // Called only to make sure the filer database exists; SetUp has already registered the Res
    // filers.
    ResourceModuleFilerDatabase(); // the filers are registered by SetUp
    module.SaveToFile(dir.filePath("out.res"));
    auto loaded = TCustomResourceModule::LoadFromFile(dir.filePath("out.res"));
    ASSERT_TRUE(loaded);
    // LoadFromFile chose the Res module by the .res file.
    EXPECT_TRUE(qobject_cast<TResourceModuleRes*>(loaded.get()));
    ASSERT_EQ(loaded->Items()->Count(), 1);
    EXPECT_EQ(loaded->Items()->Items(0)->Size(), 3);
    // A freshly loaded module counts as unmodified.
    EXPECT_FALSE(loaded->Modified());
}

// A big file is kept as a mapped copy: the open reads its records' headers, the items keep the copy's bytes
// whatever another program then does to the file, and a save writes the records as they come, the unchanged
// ones byte for byte from that copy. The copy goes with the module.
TEST_F(ResFiles, ABigFileIsKeptAsACopyThatOutlivesChangesToTheFile)
{
    TCanonicalItem::ClassInfo()->Register(0);
    QTemporaryDir dir;
    // Frees mappings left by earlier tests, so the baseline below counts only live ones.
    ReleaseUnusedMappings();
    const int64_t mappedBefore = MappedBytesTotal();
    // Exactly the minimum size that makes the file be mapped, filled with varying bytes so a stale
    // or zeroed copy would not compare equal.
    QByteArray big(qsizetype(MappedFileMinSize), Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i / 4099 + i % 253);
    const QByteArray small = Record("CANON", "A", "small"), tail = Record("CANON", "Z", "tail", 0x0407, false);
    // In the writer's order: types by name.
    const QByteArray bytes = Blank + Record("BIG", "B", big) + small + tail;
    const QString in = dir.filePath("in.res"), out = dir.filePath("out.res");
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(in);
    ASSERT_TRUE(module);
    TCustomResourceItem* bigItem = module->Find(TResourceIdent("BIG"), TResourceIdent("B"));
    ASSERT_TRUE(bigItem);
    EXPECT_TRUE(IsMappedBytes(bigItem->DataBytes())) << "the pixels stay in the file's copy, not read";
    // The whole file is mapped once, not just the big record.
    EXPECT_EQ(MappedBytesTotal(), mappedBefore + bytes.size());

    struct Change {
        const char* Name;
        std::function<void()> Make;
    };
    const Change changes[] = {
        {"rewritten in place", [&] {
             QFile file(in);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Overwrites the whole file with 'x' while the module still holds it.
             file.write(QByteArray(bytes.size(), 'x'));
         }},
        {"cut short", [&] { ASSERT_TRUE(QFile::resize(in, 64)); }},
    };
    const auto saved = [&] {
        module->SaveToFile(out);
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        change.Make();
        EXPECT_TRUE(bigItem->DataBytes() == big);
        // The save comes from the module's copy, so it still equals the original bytes after each
        // change.
        EXPECT_TRUE(saved() == bytes) << "nothing edited: the file as read";
    }

    auto* canon = qobject_cast<TCanonicalItem*>(module->Find(TResourceIdent("CANON"), TResourceIdent("A")));
    ASSERT_TRUE(canon);
    // Only A changes; BIG and the unpadded tail must still come out byte for byte.
    canon->SetData("edited");
    const QByteArray edited = saved();
    EXPECT_TRUE(edited == Blank + Record("BIG", "B", big) + Record("CANON", "A", "EDITED") + tail);
    // Read back by the reader of byte arrays, apart from the file's road.
    auto back = Load(edited);
    ASSERT_EQ(back->Items()->Count(), 3);
    EXPECT_TRUE(back->Find(TResourceIdent("BIG"), TResourceIdent("B"))->DataBytes() == big);

    module.reset();
    back.reset();
    ReleaseUnusedMappings();
    // Dropping both modules and releasing unused mappings brings the total back to the baseline,
    // so the copy lived only as long as the modules using it.
    EXPECT_EQ(MappedBytesTotal(), mappedBefore);
    TCanonicalItem::ClassInfo()->Unregister();
}

#include "koResourceModuleResTest.moc"
