// Version information against real data and real resource compilers: wine's version resources load,
// save and read back as the same model, and the VERSIONINFO statements we write compile back to it.
#include "VersionTesting.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/rcwriter/koResourceModuleRCVersionInfoWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/PeerTools.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class VersionResourceInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops gtest from running the test body, so no test writes files
        // under an empty Dir.
        ASSERT_TRUE(FDir.isValid());
        Dir = FDir.path();
    }
    TVersionUnits Units;
    QTemporaryDir FDir;
    QString Dir;
};

} // namespace

// Each version resource taken from wine's modules is loaded, saved and loaded again, and the model
// read from the saved bytes must equal the model first read. Byte-for-byte equality with wine's
// data is only counted and printed, never required.
TEST_F(VersionResourceInterop, WineResourcesSaveAndReadBackEqual)
{
    // The test is skipped, not failed, on a machine without wine's modules.
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QList<TWineResource> resources = WineResources({RT_VERSION});
    // An empty list would let the loop pass with nothing checked, so at least one resource is
    // required.
    ASSERT_FALSE(resources.isEmpty());
    int identical = 0;
    for (const TWineResource& r : resources) {
        SCOPED_TRACE(r.Module.toStdString());
        TVersionResourceItem item;
        TBytesStream data(r.Resource.Data);
        item.LoadFromStream(data, r.Resource.Data.size());
        // Every wine resource must yield at least one string, so a load that kept nothing fails
        // here instead of comparing two empty models.
        ASSERT_GT(item.Strings()->Count(), 0);
        TMemoryStream saved;
        item.SaveToStream(saved);
        const QByteArray bytes = saved.ToByteArray();
        // Identical bytes are tallied but not asserted, so the saved layout may differ from wine's
        // as long as the model matches.
        if (bytes == r.Resource.Data) ++identical;
        TVersionResourceItem again;
        TBytesStream reread(bytes);
        again.LoadFromStream(reread, bytes.size());
        EXPECT_EQ(VersionModel(&again), VersionModel(&item));
    }
    std::printf("%d version resources, %d saved byte for byte\n", int(resources.size()), identical);
}

// Each case builds a version item inside a module and writes it as a VERSIONINFO statement to
// version.rc. The script is compiled with every resource compiler that can be found, the resulting
// .res is loaded, and its version item's model must equal the model taken from the item before
// writing.
TEST_F(VersionResourceInterop, WrittenStatementsCompileBack)
{
    struct TCase {
        const char* Name;
        std::function<void(TVersionResourceItem*)> Build;
    };
    const std::vector<TCase> cases = {
        {"new item", [](TVersionResourceItem*) {}},
        {"several translations, flags and a driver",
         [](TVersionResourceItem* v) {
             v->SetFileVersion(0x0001000200030004ull);
             // 0xFFFF00000000FFFE puts 65535 in the top part and 65534 in the bottom, so the
             // statement must carry each part's full 16-bit range.
             v->SetProductVersion(0xFFFF00000000FFFEull);
             v->SetFileFlagsMask({ffDebug, ffPreRelease, ffPatched, ffPrivateBuild, ffInfoInferred, ffSpecialBuild});
             // The flags lie inside the mask set just before; the fixed-info test shows that flags
             // outside the mask are dropped, so the mask has to be set first.
             v->SetFileFlags({ffDebug, ffSpecialBuild});
             v->SetFileOS(0x00040004);
             v->SetFileType(ftDriver);
             v->SetFileSubType(7);
             v->Strings()->Add("CompanyName", "Deutsch", 0x0407, 1252);
             // The same key under two translations lands in two separate string tables.
             v->Strings()->Add("CompanyName", "English", 0x0409, 1200);
             v->Strings()->Add("Zeta", "z", 0x0407, 1252);
             v->Strings()->Add("Alpha", "a", 0x0407, 1252);
             // The translations are added in an order unlike the strings', and the save below is
             // what settles them.
             v->Translations()->Add(0x0409, 1200);
             v->Translations()->Add(0x0407, 1252);
         }},
        {"empty values, quotes, line breaks, non-ASCII",
         [](TVersionResourceItem* v) {
             v->Strings()->Clear();
             v->Strings()->Add("Empty", "", 0x0409, 1252);
             v->Strings()->Add("Key \"with\" quotes", "say \"hi\"\r\nbye\\", 0x0409, 1252);
             v->Strings()->Add(QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("\u00e9t\u00e9 \u65e5\u672c \u20ac"), 0x0409, 1252);
             v->SetFileType(ftLibrary);
             v->SetFileFlagsMask({ffDebug});
             v->SetFileFlags({ffDebug});
         }},
        {"language neutral, no translations",
         [](TVersionResourceItem* v) {
             v->Strings()->Clear();
             v->Strings()->Add("FileVersion", "1.0", 0, 0);
             v->SetFileType(ftDLL);
         }},
    };
    int compiled = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceModule module;
        module.SetDeferDefaultSymbols(true);
        auto* item = new TVersionResourceItem(TResourceIdent::FromOrdinal(1));
        module.Items()->Add(item);
        item->SetLanguage(0x0409);
        item->InitializeNewItem();
        // Setting the name after InitializeNewItem keeps the statement's identifier at ordinal 1,
        // whatever the initialization assigns.
        item->SetName(TResourceIdent::FromOrdinal(1));
        c.Build(item);
        // Saving settles the translations the strings use; the statement then holds the same.
        TMemoryStream settled;
        item->SaveToStream(settled);
        const std::string expected = VersionModel(item, false);

        const QString script = Dir + QStringLiteral("/version.rc");
        {
            // The braces destroy the writer, encoder and stream before the script is read back and
            // compiled.
            TFileStream out(script, fmCreate);
            TRCAnsiEncoder encoder(out, 1252);
            std::unique_ptr<TCustomRCItemWriter> writer = RCItemWriterDatabase()->Find(item)->Create(Dir);
            // Checks that the database handed out the VERSIONINFO writer for this item and not
            // another writer.
            ASSERT_EQ(writer->ClassType(), TRCItemVersionInfoWriter::ClassInfo());
            writer->SetSymbolicValues(false);
            writer->SaveToStream(encoder, item, false);
        }
        QFile scriptFile(script);
        ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
        const std::string text = scriptFile.readAll().toStdString();
        // A compiler that FindPeerTool cannot locate is passed over, and compiled counts only the
        // runs that happened.
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
            if (tool.isEmpty()) continue;
            const QString res = Dir + QStringLiteral("/out.res");
            // Removing the previous out.res means a compiler that produces nothing cannot leave
            // another compiler's output behind to be loaded.
            QFile::remove(res);
            const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, script, res, false), 60000, Dir);
            ASSERT_TRUE(run.Ok()) << run.Describe().toStdString() << "\n" << text;
            std::unique_ptr<TCustomResourceModule> back = TCustomResourceModule::LoadFromFile(res);
            ASSERT_NE(back, nullptr);
            TVersionResourceItem* found = nullptr;
            // The loop keeps the last version item it meets in the compiled module.
            for (TCustomResourceItem* i : *back->Items())
                if (auto* v = qobject_cast<TVersionResourceItem*>(i)) found = v;
            ASSERT_NE(found, nullptr) << text;
            EXPECT_EQ(VersionModel(found, false), expected) << text;
            ++compiled;
        }
    }
    // When no compiler ran, the test reports a skip instead of an empty pass.
    if (compiled == 0) GTEST_SKIP() << "no resource compiler is installed";
}

// A version resource saved by the program, the new one with its ten empty values among them, is read by
// windres's decompiler and compared with what the compilers make of the same statement.
TEST_F(VersionResourceInterop, SavedResourceDecompilesWithWindres)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // Expected is one VALUE line that must appear in windres's output; each case also checks for
    // the empty Comments value.
    struct TCase {
        const char* Name;
        std::function<void(TVersionResourceItem*)> Build;
        const char* Expected; // a VALUE line windres writes back
    };
    const std::vector<TCase> cases = {
        {"new item", [](TVersionResourceItem*) {}, "VALUE \"CompanyName\", \"\""},
        {"one value typed, the others empty",
         [](TVersionResourceItem* v) {
             // The first string is replaced by a CompanyName holding a value under that string's
             // own translation, so the typed value stays in the existing table.
             const uint32_t translation = v->Strings()->Items(0)->Translation();
             v->Strings()->Delete(0);
             v->Strings()->Add(QStringLiteral("CompanyName"), QStringLiteral("Acme"), translation);
         },
         "VALUE \"CompanyName\", \"Acme\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A TResourceModuleRes is used here because the item has to be written out as a .res file
        // for windres to read.
        TResourceModuleRes module;
        auto* item = new TVersionResourceItem(TResourceIdent::FromOrdinal(1));
        module.Items()->Add(item);
        item->SetLanguage(0x0409);
        item->InitializeNewItem();
        c.Build(item);
        const QString res = Dir + QStringLiteral("/saved.res"), rc = Dir + QStringLiteral("/back.rc");
        // back.rc is removed first, so a windres run that writes nothing fails the open below
        // instead of reading the previous case's output.
        QFile::remove(rc);
        module.SaveToFile(res);
        const TPeerToolResult run = RunPeerTool(windres, {QStringLiteral("-i"), res, QStringLiteral("-o"), rc}, 60000, Dir);
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        QFile back(rc);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(back.readAll());
        EXPECT_TRUE(text.contains(QLatin1String(c.Expected))) << text.toStdString();
        // Comments is one of the new item's empty values in both cases, so an empty value must
        // come back from windres as "".
        EXPECT_TRUE(text.contains(QLatin1String("VALUE \"Comments\", \"\""))) << text.toStdString();
    }
}

