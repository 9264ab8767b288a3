// Accelerator tables against real data and real resource compilers: wine's tables save back byte for
// byte, and the ACCELERATORS statements we write compile back to the same entries.
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/rcwriter/koResourceModuleRCAcceleratorWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/PeerTools.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"
#include "model/OrdinalIdent.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace accelerator_interop_test {



// A table as a model: name, language and its entries (shortcut, command).
using TTableModel = std::tuple<QString, int, std::vector<std::pair<uint16_t, uint16_t>>>;

// Reduces a module to comparable data: only accelerator tables are kept, and entries keep their
// order. The tables are sorted because a compiled RES need not list them in the order they were
// written.
std::vector<TTableModel> Tables(TCustomResourceModule* module)
{
    std::vector<TTableModel> tables;
    for (TCustomResourceItem* item : *module->Items()) {
        auto* table = qobject_cast<TAcceleratorResourceItem*>(item);
        if (!table) continue;
        std::vector<std::pair<uint16_t, uint16_t>> entries;
        for (int i = 0; i < table->Accelerators()->Count(); ++i) {
            TAcceleratorItem* entry = table->Accelerators()->Items(i);
            // Only the shortcut value and the command's ordinal are kept. A command bound to a
            // symbol therefore compares equal to the plain number it stands for.
            entries.emplace_back(entry->Shortcut().Value, entry->Command()->OrdinalValue());
        }
        tables.emplace_back(ResourceIdentToString(table->Name()), table->Language(), entries);
    }
    std::sort(tables.begin(), tables.end());
    return tables;
}

// Text for failure messages: one line per table, with the language as four hex digits and each
// entry as shortcut (four hex digits) / command (decimal). For example, language 0x0409 with entry
// 0x1041 and command 100 gives "0409: 1041/100" after the name.
std::string Describe(const std::vector<TTableModel>& tables)
{
    std::string text;
    for (const auto& [name, language, entries] : tables) {
        text += QStringLiteral("%1 %2:").arg(name).arg(language, 4, 16, QLatin1Char('0')).toStdString();
        for (const auto& [shortcut, command] : entries)
            text += QStringLiteral(" %1/%2").arg(shortcut, 4, 16, QLatin1Char('0')).arg(command).toStdString();
        text += "\n";
    }
    return text;
}

class AcceleratorInterop : public ::testing::Test {
protected:
    // Registers the item kinds, the accelerator kind, the RES and RC module formats and the RC
    // accelerator writer. TearDown finalizes them in the reverse order. The failed ASSERT on the
    // temporary directory ends the test before anything is written.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemAccelerator_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCAcceleratorWriter_Initialize();
        ASSERT_TRUE(FDir.isValid());
        Dir = FDir.path();
    }
    void TearDown() override
    {
        koResourceModuleRCAcceleratorWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourceItemAccelerator_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }

    // Makes a table with an ordinal name and a language and adds it to the module. Its entries are
    // appended in the given order, each with a shortcut and a numeric command.
    TAcceleratorResourceItem* AddTable(TCustomResourceModule& module, uint16_t name, uint16_t language,
                                       const std::vector<std::pair<uint16_t, uint16_t>>& entries)
    {
        auto* table = new TAcceleratorResourceItem(Ord(name));
        table->SetLanguage(language);
        module.Items()->Add(table);
        for (const auto& [shortcut, command] : entries) {
            TAcceleratorItem* entry = table->Accelerators()->Add();
            entry->SetShortcut(shortcut);
            entry->Command()->SetOrdinalValue(command);
        }
        return table;
    }

    // Tables both compilers take: no ASCII entry has a modifier (one compiler refuses those).
    void BuildTables(TCustomResourceModule& module)
    {
        // ASCII keys: control characters (28 is the one that ended a literal and a comment), quotes,
        // backslash, "^", letters, characters above 127. No key at all (0) is not written.
        std::vector<std::pair<uint16_t, uint16_t>> ascii;
        // Commands are numbered from 1 in key order, so each key has a command of its own and a
        // mismatch points at the key.
        uint16_t command = 1;
        for (int key : std::initializer_list<int>{1, 9, 13, 27, 28, 29, 30, 31, 32, '!', '"', '\'', '\\', '^', '_', '`', 'a', 'z', '~', 127,
                             128, 0xE9, 255})
            ascii.emplace_back(uint16_t(key), command++);
        AddTable(module, 1, 0x0409, ascii);
        // Virtual keys: letters, digits, function keys, keys with VK_ names only, ".", unnamed codes,
        // every modifier; commands up to 0xFFFF.
        AddTable(module, 2, 0x0409,
                 {{0x1000 | 'A', 100},          {0x5000 | 'S', 101},          {0x3000 | '0', 102},
                  {0x9000 | '9', 103},          {0xF000 | 'Z', 104},          {0x1070, 105},
                  {0x3087, 106},                {0x1000 | 0xBE, 107},         {0x5000 | 0xDC, 108},
                  {0x1000 | 0x2E, 109},         {0x1000 | 0x0D, 110},         {0x1000 | 0x6B, 111},
                  {0x1000 | 0x88, 112},         {0x1000 | 0xFF, 113},         {0x1000 | 0x61, 114},
                  {0x1000 | 'Q', 0xFFFF},       {0x1000 | 'W', 0},            {0x1000 | 'E', 0x8000}});
        // A table in a second language, so the round trip has to keep each table's language as
        // well as its entries.
        AddTable(module, 3, 0x0407, {{0x1000 | 0x20, 1}});
    }

    // Compiles the script; the RES it makes holds the same tables.
    void CompileAndCompare(const std::vector<TTableModel>& expected, const QString& script, const QString& tool,
                           TResourceCompiler compiler, bool preprocess)
    {
        const QString res = Dir + QStringLiteral("/out.res");
        // The old output is removed first. A compiler that fails without writing then cannot leave
        // another compiler's RES to be loaded and compared.
        QFile::remove(res);
        // The compiler runs in the temporary directory with a 60-second limit.
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, script, res, preprocess), 60000, Dir);
        QFile scriptFile(script);
        ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
        // The script's text is read so that every failure message below can show what the compiler
        // was given.
        const std::string text = scriptFile.readAll().toStdString();
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString() << "\n" << text;
        std::unique_ptr<TCustomResourceModule> compiled = TCustomResourceModule::LoadFromFile(res);
        ASSERT_NE(compiled, nullptr);
        const std::vector<TTableModel> actual = Tables(compiled.get());
        EXPECT_EQ(actual, expected) << "compiled:\n" << Describe(actual) << "written:\n" << Describe(expected) << text;
    }

    // Every installed compiler of the list; skips the test when none is.
    void CompileWithEach(const std::vector<TTableModel>& expected, const QString& script, bool preprocess)
    {
        // Counts the compilers that were found and run. SCOPED_TRACE names the compiler in any
        // failure within CompileAndCompare.
        int compiled = 0;
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
            if (tool.isEmpty()) continue;
            CompileAndCompare(expected, script, tool, compiler, preprocess);
            ++compiled;
        }
        // The test is skipped only when no compiler ran at all. One compiler found is enough for a
        // result.
        if (compiled == 0) GTEST_SKIP() << "no resource compiler is installed";
    }

    QTemporaryDir FDir;
    QString Dir;
};


TEST_F(AcceleratorInterop, WineTablesSaveByteForByte)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QList<TWineResource> resources = WineResources({RT_ACCELERATOR});
    ASSERT_FALSE(resources.isEmpty());
    int entries = 0;
    for (const TWineResource& r : resources) {
        SCOPED_TRACE(QString(r.Module + QLatin1Char(' ') + r.Resource.Name).toStdString());
        TResourceModule module;
        // Each resource is read between BeforeLoad and AfterLoad, as a module reads its items. The
        // saved bytes are then compared as hex strings, so a mismatch shows where it is.
        module.SetDeferDefaultSymbols(true);
        module.BeforeLoad();
        TBytesStream data(r.Resource.Data);
        TCustomResourceItem* item = LoadResourceItem(&module, TResourceIdent(r.Resource.Type), TResourceIdent(r.Resource.Name),
                                                     r.Resource.Language, data, r.Resource.Data.size());
        module.AfterLoad();
        auto* table = qobject_cast<TAcceleratorResourceItem*>(item);
        ASSERT_NE(table, nullptr);
        entries += table->Accelerators()->Count();
        TMemoryStream saved;
        table->SaveToStream(saved);
        EXPECT_EQ(saved.ToByteArray().toHex().toStdString(), r.Resource.Data.toHex().toStdString());
    }
    // The total number of entries must exceed the number of tables. For example, three tables need
    // at least four entries, so the byte comparisons cannot all come from empty or one-entry
    // tables.
    EXPECT_GT(entries, int(resources.size()));
}

// The statements alone, with numbers for every key that has no quoted form: both compilers read them
// without a preprocessor.
TEST_F(AcceleratorInterop, WrittenStatementsCompileBack)
{
    TResourceModule module;
    module.SetDeferDefaultSymbols(true);
    BuildTables(module);
    const std::vector<TTableModel> expected = Tables(&module);

    const QString script = Dir + QStringLiteral("/tables.rc");
    {
        TFileStream out(script, fmCreate);
        TRCAnsiEncoder encoder(out, 1252);
        for (TCustomResourceItem* item : *module.Items()) {
            // Each item's writer is looked up in the writer database. Symbolic values are turned
            // off, so keys and commands go out as numbers and no header is needed.
            std::unique_ptr<TCustomRCItemWriter> writer = RCItemWriterDatabase()->Find(item)->Create(Dir);
            ASSERT_EQ(writer->ClassType(), TRCItemAcceleratorWriter::ClassInfo());
            writer->SetSymbolicValues(false);
            writer->SaveToStream(encoder, item, false);
        }
    }
    // No preprocessor run: the statements must compile with nothing defined.
    CompileWithEach(expected, script, false);
}

// A whole script from the module, with VK_ names and a command bound to a symbol of the module's
// header: compiled with the preprocessor and windows.h.
TEST_F(AcceleratorInterop, ScriptsWithSymbolsCompileBack)
{
    // VK_ names and the symbol need windows.h and the preprocessor, so the test is skipped when
    // the headers are missing.
    if (!QFileInfo::exists(QString::fromLatin1(MingwIncludeDir) + QStringLiteral("/windows.h")))
        GTEST_SKIP() << "the mingw-w64 headers are not installed";
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    BuildTables(module);
    TResourceSymbol* save = module.Symbols()->Add(QStringLiteral("IDM_SAVE"));
    save->SetLiteralValue(QStringLiteral("101"));
    save->SetSourceFile(module.SymbolFile()->PrimaryFile());
    // Table 2's second entry has command 101. Binding 101 to IDM_SAVE makes the script name the
    // command by the symbol, while the expected model still holds 101.
    auto* table = qobject_cast<TAcceleratorResourceItem*>(module.Find(Ord(RT_ACCELERATOR), Ord(2)));
    ASSERT_NE(table, nullptr);
    table->AssignChildItemIdentifier(101, "IDM_SAVE");
    ASSERT_EQ(table->Accelerators()->Items(1)->Command()->ID(), QStringLiteral("IDM_SAVE"));
    const std::vector<TTableModel> expected = Tables(&module);

    const QString script = Dir + QStringLiteral("/module.rc");
    module.SaveToFile(script);
    QFile written(script);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // Both texts must appear in the script; otherwise the compile would not exercise the names
    // that need the preprocessor.
    ASSERT_TRUE(text.contains("VK_F1,")) << text.toStdString();
    ASSERT_TRUE(text.contains("IDM_SAVE,")) << text.toStdString();

    CompileWithEach(expected, script, true);
}

// A table without entries (a new project's, or one whose entries the user deleted) is an empty
// ACCELERATORS statement, which windres and llvm-rc both take: written whole in a new script, and written
// into the script it was read from, each compiler builds the table, empty.
TEST_F(AcceleratorInterop, AnEmptyTableIsWrittenAndBothCompilersBuildIt)
{
    if (!QFileInfo::exists(QString::fromLatin1(MingwIncludeDir) + QStringLiteral("/windows.h")))
        GTEST_SKIP() << "the mingw-w64 headers are not installed";
    {
        SCOPED_TRACE("a new module's empty table");
        TResourceModule module;
        // An empty table beside a non-empty one, so the compiled RES must hold both and keep the
        // first empty.
        AddTable(module, 5, 0x0409, {});
        AddTable(module, 6, 0x0409, {{0x1000 | 'A', 100}});
        const std::vector<TTableModel> expected = Tables(&module);
        const QString script = Dir + QStringLiteral("/new.rc");
        module.SaveToFile(script);
        CompileWithEach(expected, script, true);
    }
    {
        SCOPED_TRACE("a table of a script emptied");
        const QString script = Dir + QStringLiteral("/read.rc");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A script read back as the module's source. Table 5 has a single entry, which is deleted
        // below.
        file.write("LANGUAGE 9, 1\r\n5 ACCELERATORS\r\nBEGIN\r\n    \"A\", 100, VIRTKEY, CONTROL\r\nEND\r\n\r\n"
                   "6 ACCELERATORS\r\nBEGIN\r\n    \"B\", 101, VIRTKEY\r\nEND\r\n");
        file.close();
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
        ASSERT_NE(module, nullptr);
        auto* table = qobject_cast<TAcceleratorResourceItem*>(module->Find(Ord(RT_ACCELERATOR), Ord(5)));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->Accelerators()->Count(), 1);
        table->Accelerators()->Delete(0);
        // The deletion must leave the table changed, so the save that follows has the emptied
        // table to write.
        ASSERT_TRUE(table->Modified());
        // An empty table must not count as incomplete. A non-empty result here names the element
        // that would stop the save.
        EXPECT_TRUE(table->IncompleteElement().isEmpty()) << table->IncompleteElement().toStdString();
        const std::vector<TTableModel> expected = Tables(module.get());
        // The script is saved over the file it was read from before both compilers build it.
        module->SaveToFile(script);
        CompileWithEach(expected, script, true);
    }
}

} // namespace accelerator_interop_test
