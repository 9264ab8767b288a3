// Message tables of real modules, and message tables in scripts compiled by a real resource compiler.
#include "MessageTableTestSupport.h"
#include "kinds/koResourceItemMessageTable.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Languages.h"
#include "platform/PeerTools.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"
#include "model/OrdinalIdent.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

namespace {

// The UTF-16 messages of the data; nullopt when a block is ANSI.
std::optional<TMessages> Utf16Messages(const QByteArray& data)
{
    // Every entry must carry flag bit 1, which marks UTF-16, and a single entry without it makes
    // the whole result nullopt. The byte count is halved, so an odd last byte is dropped. Each
    // text is cut at its first zero, so the terminator and padding never reach the compared text.
    // A later entry with the same ID overwrites an earlier one.
    TMessages messages;
    for (const TStoredEntry& entry : StoredEntries(data)) {
        if (!(entry.Flags & 1)) return std::nullopt;
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.Bytes.constData()), entry.Bytes.size() / 2);
        if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0) text.truncate(zero);
        messages[entry.ID] = text;
    }
    return messages;
}

// Before each test this initializes the resource kinds, the string and message table items and the
// RES and RC modules that the tests load through and save to, and it finalizes them after the
// test, so every test starts from the same registrations.
class MessageTableInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemString_Initialize();
        koResourceItemMessageTable_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
    }
    void TearDown() override
    {
        // These are finalized in the reverse order of their initialization in SetUp.
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourceItemMessageTable_Finalize();
        koResourceItemString_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
};
} // namespace

TEST_F(MessageTableInterop, WineMessageTablesLoadAndSaveWithTheirTexts)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QList<TWineResource> resources = WineResources({RT_MESSAGETABLE});
    ASSERT_FALSE(resources.isEmpty());
    int identical = 0, messages = 0;
    QSet<uint16_t> languages;
    for (const TWineResource& r : resources) {
        // The module, the resource name and the language in hex label every failure inside the
        // loop.
        const QString where = r.Module + QStringLiteral(" ") + ResourceIdentToString(r.Resource.Name) +
                              QStringLiteral(" ") + QString::number(r.Resource.Language, 16);
        SCOPED_TRACE(where.toStdString());
        TResourceModule module;
        module.SetDeferDefaultSymbols(true);
        TBytesStream data(r.Resource.Data);
        // LoadResourceItem falls back to a generic raw item for data it cannot parse, so a null
        // cast here means the table's bytes were not understood.
        auto* table = qobject_cast<TMessageTableResourceItem*>(LoadResourceItem(
            &module, Ord(RT_MESSAGETABLE), r.Resource.Name, r.Resource.Language, data, r.Resource.Data.size()));
        ASSERT_TRUE(table) << "kept as raw data";
        const TMessages loaded = Messages(*table);
        // The expected texts are decoded straight from the resource bytes by Utf16Messages,
        // independently of the item's own reader.
        const std::optional<TMessages> stored = Utf16Messages(r.Resource.Data);
        ASSERT_TRUE(stored) << "the corpus holds UTF-16 blocks only";
        EXPECT_EQ(loaded, *stored);

        TMemoryStream saved;
        table->SaveToStream(saved);
        const QByteArray bytes = saved.ToByteArray();
        // Byte-for-byte equality is only counted and reported, not required; what is asserted is
        // that the texts survive and stay UTF-16.
        identical += bytes == r.Resource.Data;
        const std::optional<TMessages> written = Utf16Messages(bytes);
        ASSERT_TRUE(written) << "a table read as UTF-16 is written so";
        EXPECT_EQ(*written, loaded);

        // A fresh item of the same language reads the saved bytes back from position 0, which
        // closes the loop of load, save and load.
        TMessageTableResourceItem again(Ord(1));
        again.SetLanguage(r.Resource.Language);
        saved.SetPosition(0);
        again.LoadFromStream(saved, saved.Size());
        EXPECT_EQ(Messages(again), loaded);
        messages += int(loaded.size());
        languages.insert(r.Resource.Language);
    }
    // At least one table in the corpus must have primary language 0x5B, so that the UTF-16 path
    // for a language with no ANSI code page is exercised.
    EXPECT_TRUE(std::any_of(languages.begin(), languages.end(), [](uint16_t l) { return PrimaryLangID(l) == 0x5B; }))
        << "Sinhala, a language without an ANSI code page";
    // The summary goes to standard output and, through RecordProperty, into the test report.
    std::cout << resources.size() << " message tables (" << messages << " messages, " << languages.size()
              << " languages); " << identical << " saved byte for byte\n";
    RecordProperty("tables", int(resources.size()));
    RecordProperty("identical", identical);
}

TEST_F(MessageTableInterop, WindresCompilesTheScriptBack)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (!QFileInfo::exists(QStringLiteral("/usr/share/mingw-w64/include/windows.h")))
        GTEST_SKIP() << "the mingw-w64 headers are not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TResourceModule module;
    // The first two tables share the name 1 and differ only by language. The English IDs
    // 0x40000010 and 0xC0000011 have high bits set, beside an empty text, a CRLF and a %1 insert,
    // and the Sinhala text has no ANSI code page.
    struct Table {
        uint16_t name, language;
        TMessages messages;
    } tables[] = {
        {1, 0x0409, {{1, "first\r\n"}, {2, "second %1"}, {0x40000010, ""}, {0xC0000011, "error"}}},
        {1, 0x0419, {{7, QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")}}},
        {2, 0x045B, {{3, QStringLiteral("\u0DC3\u0DD2\u0D82\u0DC4\u0DBD")}, {4, "abcd"}}},
    };
    for (const Table& t : tables) {
        auto* table = new TMessageTableResourceItem(Ord(t.name));
        module.Items()->Add(table);
        table->SetLanguage(t.language);
        for (const auto& [id, text] : t.messages) table->Strings()->AddID(id)->SetValue(text);
    }
    const QString script = dir.filePath("test.rc"), res = dir.filePath("test.res");
    // The module is written as a script to test.rc. windres then compiles it into test.res inside
    // the temporary directory, with a 60000 ms timeout.
    module.SaveToFile(script);
    const TPeerToolResult run =
        RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, script, res), 60000, dir.path());
    // The script is read before the run is checked, so a failed compile reports the script next to
    // windres's output.
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
    const QByteArray scriptText = scriptFile.readAll();
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString() << "\n" << scriptText.toStdString();
    EXPECT_TRUE(scriptText.contains("MESSAGETABLE")) << scriptText.toStdString();

    // The compiled RES is read back, and each table is found by type, name and language; its
    // messages must equal the ones put in.
    std::unique_ptr<TCustomResourceModule> compiled = TCustomResourceModule::LoadFromFile(res);
    ASSERT_NE(compiled, nullptr);
    for (const Table& t : tables) {
        SCOPED_TRACE(t.language);
        auto* table = qobject_cast<TMessageTableResourceItem*>(compiled->Find(Ord(RT_MESSAGETABLE), Ord(t.name), t.language));
        ASSERT_TRUE(table);
        EXPECT_EQ(Messages(*table), t.messages);
    }
}
