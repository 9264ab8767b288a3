/*
 * Tests for the RC string table writer: each fixture registers the resource kinds and RC writers,
 * then builds a module holding one string table in language 0x0409. Tests fill that table through
 * Add and render it with Write, which looks up the item's writer and returns the RC text for
 * comparison. The interop test saves the whole module as a script, compiles it with each installed
 * resource compiler and checks that the reloaded RES holds the same non-empty strings.
 */
#include "kinds/koResourceItemString.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/PeerTools.h"
#include "platform/Streams.h"

#include <QTemporaryDir>
#include <map>

#include <gtest/gtest.h>

namespace {
class StringTableWriter : public ::testing::Test {
protected:
    // Registration runs before the module gets its item, and TearDown undoes it in reverse order.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemString_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCStringTableWriter_Initialize();
        Module.SetDeferDefaultSymbols(true);
        Table = new TStringListResourceItem();
        Module.Items()->Add(Table);
        Table->SetLanguage(0x0409);
    }
    void TearDown() override
    {
        koResourceModuleRCStringTableWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceItemString_Finalize();
        koResourcesKinds_Finalize();
    }
    // Gives a new string in Table an ordinal ID and a value, and returns it so callers can also
    // give it a symbolic identifier.
    TResourceStringsString* Add(uint32_t id, const QString& value)
    {
        TResourceStringsString* s = Table->Strings()->Add();
        s->ID()->SetOrdinalValue(id);
        s->SetValue(value);
        return s;
    }
    // Finds the writer registered for Table's class, checks that it is the string table writer,
    // and reads the ANSI-encoded output back as Latin-1 text.
    QString Write()
    {
        TMemoryStream out;
        TRCAnsiEncoder encoder(out);
        TRCItemWriterClass writer = RCItemWriterDatabase()->Find(Table);
        EXPECT_EQ(writer, TRCItemStringTableWriter::ClassInfo());
        writer->Create(QString())->SaveToStream(encoder, Table, false);
        return QString::fromLatin1(out.ToByteArray());
    }
    TResourceModule Module;
    TStringListResourceItem* Table = nullptr;
};
} // namespace

// IDs fall into blocks of sixteen, so 2, 3 and 15 share one statement and 16 and 31 share a
// second. Within a block, IDs are sorted. Empty id 2 is dropped, while empty id 3 is kept with ""
// because it has an identifier.
TEST_F(StringTableWriter, OneStatementPerBlock)
{
    Add(16, "sixteen");
    Add(15, "fifteen");
    Add(31, "thirty-one");
    Add(2, "");
    Add(3, "")->ID()->SetIdentifier("IDS_EMPTY");
    // Without the default symbols the language is written as numbers.
    const QString language = QStringLiteral("  LANGUAGE 0x09,0x01 // English (United States)\r\n");
    // Pads the ID to 30 columns, so "15" is followed by 28 spaces.
    auto line = [](const QString& id, const QString& literal) -> QString {
        return QStringLiteral("  ") + id + QString(30 - id.size(), QLatin1Char(' ')) + literal + QStringLiteral("\r\n");
    };
    const QString expected = QStringLiteral("STRINGTABLE\r\n") + language + QStringLiteral("BEGIN\r\n") +
                             line("IDS_EMPTY", "\"\"") + line("15", "\"fifteen\"") + QStringLiteral("END\r\n\r\n") +
                             QStringLiteral("STRINGTABLE\r\n") + language + QStringLiteral("BEGIN\r\n") +
                             line("16", "\"sixteen\"") + line("31", "\"thirty-one\"") + QStringLiteral("END\r\n\r\n");
    EXPECT_EQ(Write().toStdString(), expected.toStdString());
}

TEST_F(StringTableWriter, EscapesAndLongNames)
{
    // Expects doubled quotes and C escapes for the tab, the backslash and the newline.
    Add(1, "say \"hi\"\t\\ now\nbye");
    // This identifier is 33 characters long, which is past the 30-column padding, so only one
    // space follows it.
    Add(2, "x")->ID()->SetIdentifier("IDS_A_VERY_LONG_SYMBOL_NAME_OF_30");
    Table->SetFilename("/imported/strings.txt");
    const QString text = Write();
    EXPECT_TRUE(text.contains(QStringLiteral("\"say \"\"hi\"\"\\t\\\\ now\\nbye\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IDS_A_VERY_LONG_SYMBOL_NAME_OF_30 \"x\""))) << "one space after a long ID";
    EXPECT_TRUE(text.startsWith(QStringLiteral("STRINGTABLE\r\n"))) << "no file name on the statement";
}

// A table whose only string is empty and has no identifier produces no STRINGTABLE header at all.
TEST_F(StringTableWriter, NothingToWriteWritesNothing)
{
    Add(1, "");
    EXPECT_TRUE(Write().isEmpty());
}

namespace {
// Maps (language, ID) to value for every non-empty string in every string table, so the English
// and German strings with ID 1 stay separate. Empty strings are left out of the comparison.
std::map<std::pair<int, uint32_t>, QString> TableContents(TCustomResourceModule* module)
{
    std::map<std::pair<int, uint32_t>, QString> contents;
    for (TCustomResourceItem* item : *module->Items())
        if (auto* table = qobject_cast<TStringListResourceItem*>(item))
            for (int i = 0; i < table->Strings()->Count(); ++i)
                if (!table->Strings()->Items(i)->Value().isEmpty())
                    contents[{table->Language(), table->Strings()->Items(i)->IDValue()}] = table->Strings()->Items(i)->Value();
    return contents;
}
} // namespace

// Module -> RC script -> compiler -> RES -> module: the strings come back as they were.
TEST_F(StringTableWriter, CompilersReadTheScriptBackInterop)
{
    koResourceModuleRes_Initialize();
    QTemporaryDir dir;
    Add(1, "plain");
    Add(17, "quotes \"inside\" and a back\\slash");
    // These values cover a CR/LF pair, a 600-character string, an ID beyond 4096 and text outside
    // ASCII.
    Add(40, "tab\there, line\r\nbreak");
    Add(1000, QString(600, QLatin1Char('x')));
    Add(4097, QString::fromUtf8("non-ASCII: caf\xC3\xA9 \xD0\x96 \xE6\x97\xA5"));
    Add(5, "")->ID()->SetIdentifier("IDS_EMPTY");
    Add(6, "named")->ID()->SetIdentifier("IDS_NAMED");
    auto* german = new TStringListResourceItem();
    Module.Items()->Add(german);
    german->SetLanguage(0x0407);
    TResourceStringsString* hallo = german->Strings()->Add();
    hallo->ID()->SetOrdinalValue(1);
    hallo->SetValue("Hallo");
    const auto expected = TableContents(&Module);

    const QString script = dir.filePath("strings.rc");
    TResourceModuleWriterRC writer;
    // Numeric values are written instead of symbols, so the compilers need no symbol definitions.
    writer.SetSymbolicValues(false);
    writer.SaveToFile(&Module, script, QString());
    struct Compiler {
        const char* tool;
        QString res;
        QStringList args;
    } compilers[] = {
        {"x86_64-w64-mingw32-windres", dir.filePath("w.res"),
         {"--include-dir=/usr/share/mingw-w64/include", "-O", "res", "-i", script, "-o", dir.filePath("w.res")}},
        {"llvm-rc", dir.filePath("l.res"), {"-I", "/usr/share/mingw-w64/include", "-fo", dir.filePath("l.res"), script}},
    };
    int compiled = 0;
    for (const Compiler& c : compilers) {
        SCOPED_TRACE(c.tool);
        const QString tool = FindPeerTool(QString::fromLatin1(c.tool));
        // Missing tools are skipped. The test skips only when none was found, and that check comes
        // after finalization so cleanup still runs.
        if (tool.isEmpty()) continue;
        const TPeerToolResult run = RunPeerTool(tool, c.args, 60000, dir.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        auto module = TCustomResourceModule::LoadFromFile(c.res);
        ASSERT_TRUE(module);
        EXPECT_EQ(TableContents(module.get()), expected);
        ++compiled;
    }
    koResourceModuleRes_Finalize();
    koResourcesFiler_Finalize();
    if (compiled == 0) GTEST_SKIP() << "no resource compiler is installed";
}
