// Version information of modules linked by mingw (PE32 and PE32+), and the program's own version resource
// against what windres makes of the same statement.
#include "model/VersionInfo.h"
#include "platform/Exceptions.h"
#include "platform/PeerTools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace version_info_interop_test {
const char* const Script = R"(1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 5,6,7,8
FILEFLAGSMASK 0x3F
FILEFLAGS 0x22
FILEOS 0x40004
FILETYPE 2
FILESUBTYPE 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "CompanyName", "Kestovar"
      VALUE "FileDescription", "Test library"
    END
    BLOCK "040704E4"
    BEGIN
      VALUE "CompanyName", "Kestovar GmbH"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200, 0x407, 1252
  END
END
)";

class VersionInfoInterop : public ::testing::Test {
protected:
    // An assertion in SetUp ends the test before its body runs, so no test touches an invalid
    // temporary directory.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    // The assertion returns only from this helper, so a file that fails to open is recorded as a
    // failure while the caller carries on.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as an empty array, so a comparison fails instead of
    // throwing.
    QByteArray Read(const QString& name)
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A DLL linked by the mingw compiler of prefix, with the script's resources when given one; empty
    // when the compiler is not installed.
    QString BuildDll(const QString& prefix, const QString& name, const QByteArray& script)
    {
        const QString windres = FindPeerTool(prefix + "-windres");
        const QString gcc = FindPeerTool(prefix + "-gcc");
        // Both tools must be present. An empty path is how the tests below learn that they should
        // skip.
        if (windres.isEmpty() || gcc.isEmpty()) return {};
        Write(name + ".c", "int f(void){return 1;}\n");
        QStringList args{"-shared", Path(name + ".c"), "-o", Path(name)};
        // With an empty script the DLL is linked with no resources at all, as "bare.dll" needs.
        if (!script.isEmpty()) {
            Write(name + ".rc", script);
            const TPeerToolResult compiled = RunPeerTool(windres, {Path(name + ".rc"), "-O", "coff", "-o", Path(name + ".o")});
            EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
            args.append(Path(name + ".o"));
        }
        const TPeerToolResult link = RunPeerTool(gcc, args, 120000);
        EXPECT_TRUE(link.Ok()) << link.Describe().toStdString();
        // The path is returned whether or not the link succeeded. The expectation above records a
        // link that failed.
        return Path(name);
    }

    QTemporaryDir Dir;
};

TEST_F(VersionInfoInterop, ReadsModulesOfBothWidths)
{
    int built = 0;
    // Each prefix that has no compiler is passed over, and `built` counts only the DLLs that were
    // actually made.
    for (const QString prefix : {"x86_64-w64-mingw32", "i686-w64-mingw32"}) {
        const QString dll = BuildDll(prefix, prefix + ".dll", Script);
        if (dll.isEmpty()) continue;
        ++built;
        SCOPED_TRACE(prefix.toStdString());
        const TVersionInfo info(dll);
        ASSERT_TRUE(info.Valid());
        EXPECT_EQ(TVersionInfo::VersionToString(info.FileVersion()), "1.2.3.4");
        EXPECT_EQ(TVersionInfo::VersionToString(info.ProductVersion()), "5.6.7.8");
        EXPECT_EQ(info.FileFlags(), 0x22u);
        EXPECT_EQ(info.OS(), 0x40004u);
        EXPECT_EQ(info.FileType(), 2u);
        ASSERT_EQ(info.TranslationCount(), 2);
        // Index 1 is the second pair of the Translation value, 0x407 with 1252.
        EXPECT_EQ(info.GetTranslation(1).LanguageID, 0x0407);
        EXPECT_EQ(info.GetTranslation(1).CharsetID, 1252);
        EXPECT_EQ(info.GetString("CompanyName"), "Kestovar");
        EXPECT_EQ(info.GetString("FileDescription"), "Test library");
        // Index 1 picks the second translation, whose table "040704E4" holds only CompanyName, so
        // FileDescription reads as empty there.
        EXPECT_EQ(info.GetString("CompanyName", 1), "Kestovar GmbH");
        EXPECT_EQ(info.GetString("FileDescription", 1), "");
    }
    // The skip comes after the loop, so a width that was built is still checked when the other
    // compiler is missing.
    if (built == 0) GTEST_SKIP() << "mingw is not installed";
}

TEST_F(VersionInfoInterop, ModulesWithoutReadableVersionAreNotValid)
{
    const QString bare = BuildDll("x86_64-w64-mingw32", "bare.dll", {});
    const QString full = BuildDll("x86_64-w64-mingw32", "full.dll", Script);
    // Only `bare` is tested for emptiness. `full` comes from the same compiler, so it exists
    // whenever `bare` does.
    if (bare.isEmpty()) GTEST_SKIP() << "mingw is not installed";
    const TVersionInfo none(bare);
    EXPECT_FALSE(none.Valid());
    EXPECT_EQ(none.FileVersion(), 0u);
    // An info that is not valid throws when asked for a string instead of returning an empty one.
    EXPECT_THROW(none.GetString("CompanyName"), EListError);

    // Cut short: the section holding the resources is gone; other cuts must not read past the data.
    const QByteArray bytes = Read("full.dll");
    ASSERT_TRUE(TVersionInfo(full).Valid());
    // Keeping only the first 1024 bytes drops the resource data, so this cut must read as not
    // valid.
    Write("cut.dll", bytes.left(1024));
    EXPECT_FALSE(TVersionInfo(Path("cut.dll")).Valid());
    // Cuts are made every 509 bytes up to just short of the whole file. Each cut must either be
    // refused or, if valid, still give the right string.
    for (qsizetype size = 0; size < bytes.size(); size += 509) {
        Write("cut.dll", bytes.left(size));
        const TVersionInfo cut(Path("cut.dll"));
        if (cut.Valid()) {
            // Here the string table is named by its block key instead of by translation index.
            EXPECT_EQ(cut.GetString("CompanyName", QStringLiteral("040904b0")), "Kestovar");
        }
    }
}

TEST_F(VersionInfoInterop, ProgramVersionResourceIsWhatWindresMakes)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const TVersionInfo info = ProgramVersionInfo();
    ASSERT_TRUE(info.Valid());
    // Splits the 64-bit version into four 16-bit fields, highest first: 0x0001000200030004 gives
    // "1,2,3,4".
    auto parts = [](uint64_t version) {
        return QStringLiteral("%1,%2,%3,%4")
            .arg(version >> 48)
            .arg((version >> 32) & 0xFFFF)
            .arg((version >> 16) & 0xFFFF)
            .arg(version & 0xFFFF);
    };
    // The statement is rebuilt from what the program reports, so windres's output can be compared
    // byte for byte with the program's embedded resource.
    QString script = QStringLiteral("1 VERSIONINFO\nFILEVERSION %1\nPRODUCTVERSION %2\nFILEFLAGSMASK 0x3F\n"
                                    "FILEFLAGS %3\nFILEOS %4\nFILETYPE %5\nFILESUBTYPE %6\n"
                                    "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n")
                         .arg(parts(info.FileVersion()), parts(info.ProductVersion()))
                         .arg(info.FileFlags())
                         .arg(info.OS())
                         .arg(info.FileType())
                         .arg(info.FileSubType());
    // The comparison is byte for byte, so these keys, their order and the translation must match
    // the statement that produced ProgramVersionResource.
    for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                            "OriginalFilename", "ProductName", "ProductVersion"})
        script += QStringLiteral("   VALUE \"%1\", \"%2\"\n").arg(QLatin1String(key), info.GetString(QLatin1String(key)));
    script += QStringLiteral("  END\n END\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", %1, %2\n END\nEND\n")
                  .arg(info.GetTranslation(0).LanguageID)
                  .arg(info.GetTranslation(0).CharsetID);
    Write("program.rc", script.toUtf8());
    // "-O res" writes a RES file rather than a COFF object, so the resource's raw bytes can be
    // read straight out of it.
    const TPeerToolResult compiled = RunPeerTool(windres, {Path("program.rc"), "-O", "res", "-o", Path("program.res")});
    ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();

    // The one record after the empty first one of the RES file.
    const QByteArray res = Read("program.res");
    // At least 40 bytes are needed for the two dwords read at offsets 32 and 36.
    ASSERT_GE(res.size(), 40);
    // Reads a little-endian 32-bit value at the given offset.
    auto dword = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const uint8_t*>(res.constData() + at);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    };
    // After the empty 32-byte first record, the second record's header holds DataSize at offset 32
    // and HeaderSize at offset 36. Its data starts at 32 plus HeaderSize and runs for DataSize
    // bytes.
    const QByteArray data = res.mid(32 + dword(36), dword(32));
    // Comparing as hex makes a mismatch show up as readable text in the failure message.
    EXPECT_EQ(data.toHex(), ProgramVersionResource().toHex());
}

} // namespace version_info_interop_test
