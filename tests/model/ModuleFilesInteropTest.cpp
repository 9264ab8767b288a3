// RES files and PE modules made by real resource compilers and linkers: they load with every resource,
// save back, and other tools read what we write.
#include "TestKinds.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "platform/Exceptions.h"
#include "platform/PeerTools.h"
#include "platform/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace module_files_interop_test {
// The script the fixture writes as t.rc. String IDs 1 and 17 fall in blocks 1 and 2 (ID / 16 + 1),
// which gives two string tables for language 9 and one for language 7. With the five data
// resources, the empty one among them, that makes the eight resources the RES test counts on.
const char* const Script = R"(#define IDS_A 1
LANGUAGE 9, 1
STRINGTABLE
BEGIN
  IDS_A "Hello"
  17 "World"
END
LANGUAGE 7, 1
STRINGTABLE
BEGIN
  IDS_A "Hallo"
END
LANGUAGE 9, 1
PNGDATA RCDATA { "abc", 0x1234 }
5 RCDATA { "x" }
MYDATA MYTYPE { "raw\0" }
EMPTY RCDATA { }
LANGUAGE 0x0C, 1
5 RCDATA { "cinq" }
)";

// One resource as a tool sees it: type and name as text ("#5" for ordinals), language, bytes.
using TResourceKey = std::tuple<QString, QString, int, QByteArray>;

// Collects each item as a TResourceKey, with its bytes taken through SaveToStream. The list is
// sorted so that two modules compare equal whatever order they keep their items in.
std::vector<TResourceKey> ModuleResources(TCustomResourceModule* module)
{
    std::vector<TResourceKey> keys;
    for (TCustomResourceItem* item : *module->Items()) {
        TMemoryStream data;
        item->SaveToStream(data);
        keys.emplace_back(ResourceIdentToString(item->ResourceType()), ResourceIdentToString(item->Name()),
                          item->Language(), data.ToByteArray());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The records of a RES file, each as its whole bytes, read without the reader under test.
std::vector<QByteArray> ResRecords(const QByteArray& file)
{
    std::vector<QByteArray> records;
    // Starts at 32 to step over the empty 32-byte record that opens the file; only the records
    // after it are returned.
    qsizetype pos = 32;
    // The loop stops once fewer than 8 bytes remain, so a tail too short to hold the two sizes is
    // ignored.
    while (pos + 8 <= file.size()) {
        auto dword = [&](qsizetype at) {
            const auto* p = reinterpret_cast<const uint8_t*>(file.constData() + at);
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        };
        // Each record begins with its data size and header size as little-endian dwords and spans
        // both, rounded up to four bytes. For example, data 5 and header 32 give (37 + 3) & ~3 =
        // 40.
        const qsizetype length = (qsizetype(dword(pos)) + dword(pos + 4) + 3) & ~qsizetype(3);
        records.push_back(file.mid(pos, length));
        pos += length;
    }
    return records;
}

// Type, name and language of a RES record, for ordering records as the writer does.
std::tuple<QString, QString> RecordIdents(const QByteArray& record)
{
    // mid(8) skips the two size dwords, so the stream starts at the type identifier with the name
    // right after it; the language further on is not read.
    TBytesStream s(record.mid(8));
    TResourceIdent type, name;
    ReadResourceIdent(s, type, 1000, true);
    ReadResourceIdent(s, name, 1000, true);
    return {type, name};
}

// "Type: X", "Name: X", "Language: (ID n)" and "DataSize: n" of llvm-readobj --coff-resources.
std::vector<std::tuple<QString, QString, int, int>> ReadObjResources(const QByteArray& output)
{
    // Turns text holding "(ID n)" into "#n", the form ResourceIdentToString gives ordinals, and
    // leaves a name as trimmed text.
    auto ident = [](const QString& text) {
        static const QRegularExpression id(QStringLiteral("\\(ID (\\d+)\\)"));
        const auto m = id.match(text);
        return m.hasMatch() ? QStringLiteral("#") + m.captured(1) : text.trimmed();
    };
    std::vector<std::tuple<QString, QString, int, int>> result;
    QString type, name;
    int language = 0;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Each field is taken after its prefix, with the last two characters of the line dropped.
        // Type, Name and Language lines only set the current values, and each DataSize line emits
        // a tuple from the latest three, so the listing must give an entry's type, name and
        // language before its size.
        if (line.startsWith(QLatin1String("Type: "))) type = ident(line.mid(6).chopped(2));
        else if (line.startsWith(QLatin1String("Name: "))) name = ident(line.mid(6).chopped(2));
        else if (line.startsWith(QLatin1String("Language: "))) language = ident(line.mid(10).chopped(2)).mid(1).toInt();
        else if (line.startsWith(QLatin1String("DataSize: ")))
            result.emplace_back(type, name, language, line.mid(10).toInt());
    }
    // Sorted the same way as Sizes, so the two can be compared with ==.
    std::sort(result.begin(), result.end());
    return result;
}

// Reduces each key to its data size, because llvm-readobj lists sizes rather than bytes.
std::vector<std::tuple<QString, QString, int, int>> Sizes(const std::vector<TResourceKey>& keys)
{
    std::vector<std::tuple<QString, QString, int, int>> result;
    for (const auto& [type, name, language, data] : keys) result.emplace_back(type, name, language, int(data.size()));
    std::sort(result.begin(), result.end());
    return result;
}

class ModuleFilesInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kinds and the RES and PE filers must be registered before any file is loaded;
        // TearDown finalizes them in reverse order.
        koResourcesKinds_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModulePE_Initialize();
        ASSERT_TRUE(Dir.isValid());
        // Every test starts from the same script in its own temporary folder.
        WriteFile(Dir.filePath("t.rc"), Script);
    }
    void TearDown() override
    {
        koResourceModulePE_Finalize();
        koResourceModuleRes_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    // Compiles the script with windres into a RES file and into an object linked into a PE module.
    QString BuildModule(const QString& prefix, const QString& output, bool dll)
    {
        // Returns an empty path when either tool is missing, so the caller can skip. Tool failures
        // are reported with EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        const QString windres = FindPeerTool(prefix + "-windres");
        const QString gcc = FindPeerTool(prefix + "-gcc");
        if (windres.isEmpty() || gcc.isEmpty()) return {};
        // windres turns the script into a COFF object, which gcc links with main.c.
        EXPECT_TRUE(RunPeerTool(windres, {Path("t.rc"), "-O", "coff", "-o", Path(output + ".o")}).Ok());
        // A DLL gets a single function; a program gets a main that prints.
        WriteFile(Path("main.c"), dll ? "int f(void){return 1;}\n" : "#include <stdio.h>\nint main(void){puts(\"ok\");return 0;}\n");
        QStringList args{Path("main.c"), Path(output + ".o"), "-o", Path(output)};
        // -shared makes gcc build a DLL rather than an executable.
        if (dll) args.prepend("-shared");
        const TPeerToolResult link = RunPeerTool(gcc, args, 120000);
        EXPECT_TRUE(link.Ok()) << link.Describe().toStdString();
        // The path is returned even if linking failed, so the load that follows fails the test.
        return Path(output);
    }

    QTemporaryDir Dir;
};

TEST_F(ModuleFilesInterop, ResFilesFromBothCompilersLoadAndSaveBack)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(llvmrc, "llvm-rc");
    // Both compilers build a RES file from the same script. Each file must load with all eight
    // resources and save back to the same bytes in the writer's order.
    ASSERT_TRUE(RunPeerTool(windres, {Path("t.rc"), "-O", "res", "-o", Path("w.res")}).Ok());
    ASSERT_TRUE(RunPeerTool(llvmrc, {"-fo", Path("l.res"), Path("t.rc")}, 60000, Dir.path()).Ok());

    for (const QString& file : {Path("w.res"), Path("l.res")}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray original = ReadFile(file);
        std::vector<QByteArray> records = ResRecords(original);
        // Counted without the reader under test: eight records after the leading one.
        ASSERT_EQ(records.size(), 8u);
        auto module = TCustomResourceModule::LoadFromFile(file);
        ASSERT_TRUE(module);
        EXPECT_EQ(module->Items()->Count(), 8) << "every resource, the empty one included";

        const QString out = Path("out.res");
        module->SaveToFile(out);
        // Byte for byte: the compiler's records in the writer's order (types, then names).
        std::stable_sort(records.begin(), records.end(), [](const QByteArray& a, const QByteArray& b) {
            const auto [typeA, nameA] = RecordIdents(a);
            const auto [typeB, nameB] = RecordIdents(b);
            const int byType = CompareResourceIdents(typeA, typeB);
            return byType != 0 ? byType < 0 : CompareResourceIdents(nameA, nameB) < 0;
        });
        // The leading 32-byte record is copied from the original, and the sorted records follow
        // it.
        QByteArray expected = original.left(32);
        for (const QByteArray& record : records) expected += record;
        EXPECT_EQ(ReadFile(out), expected);
    }
}

TEST_F(ModuleFilesInterop, PeModulesLoadWhatTheToolsList)
{
    REQUIRE_PEER_TOOL(readobj, "llvm-readobj");
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    ASSERT_TRUE(RunPeerTool(windres, {Path("t.rc"), "-O", "res", "-o", Path("t.res")}).Ok());
    // The RES file compiled from the same script is the reference that every linked module must
    // match.
    auto res = TCustomResourceModule::LoadFromFile(Path("t.res"));
    const std::vector<TResourceKey> expected = ModuleResources(res.get());

    struct Case {
        const char* prefix;
        const char* file;
        bool dll;
    } cases[] = {{"x86_64-w64-mingw32", "app64.exe", false}, {"i686-w64-mingw32", "app32.exe", false},
                 {"x86_64-w64-mingw32", "lib64.dll", true}, {"i686-w64-mingw32", "lib32.dll", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = BuildModule(c.prefix, c.file, c.dll);
        // GTEST_SKIP ends the whole test, so the cases after a missing toolchain do not run
        // either.
        if (path.isEmpty()) GTEST_SKIP() << c.prefix << " tools are not installed";
        auto module = TCustomResourceModule::LoadFromFile(path);
        ASSERT_TRUE(module);
        EXPECT_TRUE(qobject_cast<TResourceModulePE*>(module.get()));
        EXPECT_EQ(ModuleResources(module.get()), expected) << "the same resources as the RES file";
        // llvm-readobj's listing of the linked file must show the same types, names, languages and
        // sizes as the loader.
        EXPECT_EQ(Sizes(ModuleResources(module.get())), ReadObjResources(RunPeerTool(readobj, {"--coff-resources", path}).Out));
    }
}

TEST_F(ModuleFilesInterop, SavedPeModulesHoldExactlyTheNewResources)
{
    REQUIRE_PEER_TOOL(readobj, "llvm-readobj");
    for (const char* prefix : {"x86_64-w64-mingw32", "i686-w64-mingw32"}) {
        SCOPED_TRACE(prefix);
        // The file name uses the first four characters of the prefix: app_x86_.exe or
        // app_i686.exe.
        const QString path = BuildModule(prefix, QStringLiteral("app_%1.exe").arg(QString::fromLatin1(prefix).left(4)), false);
        if (path.isEmpty()) GTEST_SKIP() << prefix << " tools are not installed";
        auto module = TCustomResourceModule::LoadFromFile(path);
        ASSERT_TRUE(module);
        // Change one, remove one, add two (one large enough that the section must grow).
        auto* changed = qobject_cast<TResourceItemGeneric*>(module->Find(Ord(RT_RCDATA), TResourceIdent("PNGDATA")));
        ASSERT_TRUE(changed);
        TBytesStream newData(QByteArray("changed data"));
        // PNGDATA's bytes become the twelve bytes of "changed data".
        changed->LoadFromStream(newData, newData.Size());
        module->Items()->Remove(module->Find(TResourceIdent("MYTYPE")));
        auto* added = new TResourceItemGeneric(TResourceIdent("ADDED"));
        added->SetResourceType(TResourceIdent("NEWTYPE"));
        TBytesStream big(QByteArray(200000, 'z'));
        added->LoadFromStream(big, big.Size());
        module->Items()->Add(added);
        // An ordinal name with no data loaded, in language 0x0407.
        auto* ordinal = new TResourceItemGeneric(Ord(77));
        ordinal->SetResourceType(Ord(RT_RCDATA));
        ordinal->SetLanguage(0x0407);
        module->Items()->Add(ordinal);
        // Taken after the edits, so the saved and reloaded file is checked against the edited
        // module, not the script.
        const std::vector<TResourceKey> expected = ModuleResources(module.get());

        // Both toolchains save to this one path; the second pass overwrites the first.
        const QString out = Path("saved.exe");
        module->SaveToFile(out);
        auto reloaded = TCustomResourceModule::LoadFromFile(out);
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(ModuleResources(reloaded.get()), expected);
        const TPeerToolResult listing = RunPeerTool(readobj, {"--coff-resources", out});
        ASSERT_TRUE(listing.Ok()) << listing.Describe().toStdString();
        // The listing must match too, so other tools see the new resource directory, the grown
        // data included.
        EXPECT_EQ(ReadObjResources(listing.Out), Sizes(expected));
    }
}

// A PE module saved as a RES file goes on as that RES file: saving it again under its new name, or as
// another RES file, writes RES records, not a copy of a PE file the module no longer has.
TEST_F(ModuleFilesInterop, APeModuleSavedAsResSavesAsResAgain)
{
    const QString path = BuildModule("x86_64-w64-mingw32", "lib.dll", true);
    if (path.isEmpty()) GTEST_SKIP() << "mingw tools are not installed";
    // Type, name and data of each record, read without the reader under test.
    const auto recordsOf = [](const QByteArray& file) {
        std::vector<std::tuple<QString, QString, QByteArray>> result;
        for (const QByteArray& record : ResRecords(file)) {
            const auto [type, name] = RecordIdents(record);
            const auto* p = reinterpret_cast<const uint8_t*>(record.constData());
            const qsizetype size = qsizetype(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
            const qsizetype header = qsizetype(p[4] | (p[5] << 8) | (p[6] << 16) | (uint32_t(p[7]) << 24));
            result.emplace_back(ResourceIdentToString(type), ResourceIdentToString(name), record.mid(header, size));
        }
        std::sort(result.begin(), result.end());
        return result;
    };
    const auto expectedOf = [](TCustomResourceModule* module) {
        std::vector<std::tuple<QString, QString, QByteArray>> result;
        for (const auto& [type, name, language, data] : ModuleResources(module))
            result.emplace_back(type, name, data);
        std::sort(result.begin(), result.end());
        return result;
    };
    const QByteArray dll = ReadFile(path);
    auto module = TCustomResourceModule::LoadFromFile(path);
    ASSERT_TRUE(module);
    // The first save turns the module into the RES file lib.res; the saves after it go through
    // that file.
    module->SaveToFile(Path("lib.res"));
    EXPECT_EQ(recordsOf(ReadFile(Path("lib.res"))), expectedOf(module.get()));

    auto* changed = qobject_cast<TResourceItemGeneric*>(module->Find(Ord(RT_RCDATA), TResourceIdent("PNGDATA")));
    ASSERT_TRUE(changed);
    TBytesStream newData(QByteArray("changed data"));
    changed->LoadFromStream(newData, newData.Size());
    // Saves again over lib.res and also to a new RES file; neither save may throw, and each must
    // hold the edited data.
    for (const QString& target : {Path("lib.res"), Path("other.res")}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_NO_THROW(module->SaveToFile(target));
        EXPECT_EQ(recordsOf(ReadFile(target)), expectedOf(module.get()));
    }
    // The DLL the module came from is left untouched by all three saves.
    EXPECT_EQ(ReadFile(path), dll);
}

TEST_F(ModuleFilesInterop, SavingOverItselfKeepsABackup)
{
    const QString path = BuildModule("x86_64-w64-mingw32", "self.exe", false);
    if (path.isEmpty()) GTEST_SKIP() << "mingw tools are not installed";
    // The bytes before saving, which the backup must repeat.
    const QByteArray before = ReadFile(path);
    auto module = TCustomResourceModule::LoadFromFile(path);
    module->Items()->Remove(module->Find(TResourceIdent("MYTYPE")));
    // Saved to the very path it was loaded from.
    module->SaveToFile(path);
    EXPECT_EQ(ReadFile(path + ".backup"), before);
    EXPECT_NE(ReadFile(path), before);
    EXPECT_TRUE(QFileInfo(path).isExecutable()) << "the file keeps its permissions";
    auto reloaded = TCustomResourceModule::LoadFromFile(path);
    EXPECT_EQ(reloaded->Find(TResourceIdent("MYTYPE")), nullptr);
    // The reloaded module has as many items as the edited one, so nothing else was lost in the
    // rewrite.
    EXPECT_EQ(reloaded->Items()->Count(), module->Items()->Count());
}

TEST_F(ModuleFilesInterop, WhatCannotBeSavedAsPe)
{
    const QString path = BuildModule("x86_64-w64-mingw32", "src.exe", false);
    if (path.isEmpty()) GTEST_SKIP() << "mingw tools are not installed";
    // A PE module cannot be written to a new file of a foreign extension.
    auto linked = TCustomResourceModule::LoadFromFile(path);
    ASSERT_TRUE(linked);
    // A .txt target throws and leaves no file behind.
    EXPECT_THROW(linked->SaveToFile(Path("module.txt")), Exception);
    EXPECT_FALSE(QFile::exists(Path("module.txt")));
    // A RES module has no PE file to start from.
    auto res = std::make_unique<TResourceModuleRes>();
    // A freshly made RES module refuses a PE target the same way and creates nothing.
    EXPECT_THROW(res->SaveToFile(Path("from_res.exe")), Exception);
    EXPECT_FALSE(QFile::exists(Path("from_res.exe")));

    // Two MUI items: refused before anything is written, and the module keeps both.
    auto module = TCustomResourceModule::LoadFromFile(path);
    // Two MUI items, with ordinals 1 and 2.
    for (uint16_t n : {1, 2}) {
        auto* mui = new TResourceItemGeneric(Ord(n));
        mui->SetResourceType(TResourceIdent("MUI"));
        module->Items()->Add(mui);
    }
    // A target with known contents shows that the refused save writes nothing.
    WriteFile(Path("target.exe"), "old contents");
    try {
        module->SaveToFile(Path("target.exe"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Multiple MUI items not supported");
    }
    EXPECT_EQ(ReadFile(Path("target.exe")), "old contents");
    EXPECT_TRUE(module->Find(TResourceIdent("MUI"), Ord(1)));
    EXPECT_TRUE(module->Find(TResourceIdent("MUI"), Ord(2)));
}

TEST_F(ModuleFilesInterop, CorruptModulesGiveClearErrors)
{
    const QString path = BuildModule("x86_64-w64-mingw32", "good.exe", false);
    if (path.isEmpty()) GTEST_SKIP() << "mingw tools are not installed";
    const QByteArray good = ReadFile(path);
    // Truncated in the middle of the section table, and cut off after the headers.
    for (int length : {0x100, 0x400}) {
        WriteFile(Path("bad.exe"), good.left(length));
        EXPECT_THROW(TCustomResourceModule::LoadFromFile(Path("bad.exe")), Exception) << length;
    }
    // The PE signature offset past the end: not a module this reader opens.
    QByteArray farOffset = good.left(64);
    // Bytes 60–63 of the DOS header hold the offset of the PE signature. Setting the low two bytes
    // to 0xFF makes that offset at least 0xFFFF, far past this 64-byte file.
    farOffset[60] = char(0xFF);
    farOffset[61] = char(0xFF);
    WriteFile(Path("far.exe"), farOffset);
    TBytesStream stream(farOffset);
    // For such a file, Handles answers false instead of throwing.
    EXPECT_FALSE(TResourceModuleReaderPE::Handles(&stream));
}

} // namespace module_files_interop_test
