// The headers resource scripts include from the system come from the compiler's own set, also when an
// installed SDK (the mingw-w64 headers given with /i) has headers of the same names: theirs are written
// for C compilers and lack the names scripts use (MFC's command and string IDs) or reach headers only a
// C compiler can read.
#include "CompilerSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace builtin_headers_test {

struct THeaderCase {
    const char* Header;
    const char* Script; // compiled after a line that includes Header
    const char* Key;    // the record it must hold
    const char* Hex;    // that record's data; empty: any
};

const THeaderCase Cases[] = {
    {"afxres.h", "1 RCDATA { ID_FILE_NEW, ID_APP_EXIT, ID_HELP, AFX_IDS_APP_TITLE, AFX_IDS_IDLEMESSAGE, IDC_STATIC }\n",
     "#10/#1/0409", "00e141e146e100e001e0ffff"},
    {"afxres.h",
     "STRINGTABLE\nBEGIN\n  AFX_IDS_APP_TITLE \"App\"\n  AFX_IDS_SCSIZE \"Size\"\n  AFX_IDS_MDICHILD \"Child\"\nEND\n",
     "#6/#3585/0409", ""},
    {"winres.h", "1 RCDATA { IDOK, IDNO, IDC_STATIC }\n", "#10/#1/0409", "01000700ffff"},
    {"winresrc.h", "1 RCDATA { IDCANCEL, VS_VERSION_INFO, LANG_GERMAN }\n", "#10/#1/0409", "020001000700"},
    {"commctrl.h", "1 RCDATA { LVS_REPORT, UDS_SETBUDDYINT, TBS_VERT }\n", "#10/#1/0409", "010002000200"},
    {"richedit.h", "1 RCDATA { ES_SAVESEL, ES_SUNKEN, RICHEDIT_CLASS }\n", "#10/#1/0409",
     "00800040" "5269636845646974323041"},
    {"shlobj.h", "1 RCDATA { CSIDL_APPDATA, CSIDL_PERSONAL }\n", "#10/#1/0409", "1a000500"},
    {"ole2.h", "1 RCDATA { OLEIVERB_PRIMARY, 1 }\n", "#10/#1/0409", "00000100"},
    {"verrsrc.h", "1 RCDATA { VS_FF_DEBUG, VFT_APP, VFT_DLL }\n", "#10/#1/0409", "010001000200"},
    {"winver.h", "1 RCDATA { VS_FF_PRERELEASE, VFT_DRV, VFT2_DRV_PRINTER }\n", "#10/#1/0409", "020003000100"},
    {"ntverp.h", "1 RCDATA { VER_PRODUCTBUILD, VER_PRODUCTBUILD_QFE }\n", "#10/#1/0409", "ce0e2607"},
    {"dlgs.h", "1 RCDATA { psh1, stc1, lst1 }\n", "#10/#1/0409", "000440046004"},
    {"prsht.h", "1 DIALOGEX 0, 0, PROP_SM_CXDLG, PROP_SM_CYDLG\nBEGIN\nEND\n", "#5/#1/0409",
     "0100ffff" "00000000" "00000000" "00008880" "0000" "0000" "0000" "d400" "bc00" "0000" "0000" "0000"},
    // The version resource of a script that fills in the VER_ macros of ntverp.h.
    {"winver.h",
     "#include <ntverp.h>\n#define VER_FILETYPE VFT_DLL\n#define VER_FILESUBTYPE VFT2_UNKNOWN\n"
     "#define VER_FILEDESCRIPTION_STR \"Test library\"\n#define VER_INTERNALNAME_STR \"test\"\n"
     "#define VER_ORIGINALFILENAME_STR \"test.dll\"\n#include \"common.ver\"\n",
     "#16/#1/0409", ""},
};

void PrintTo(const THeaderCase& Case, std::ostream* Out) { *Out << Case.Header; }

// Compiles the case's script in a folder of its own; IncludeFolder ("" for none) is given with /i.
std::vector<TResRecord> Compile(const THeaderCase& Case, const QString& IncludeFolder, QStringList& Messages)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("app.rc"));
    if (!WriteAll(script, QByteArray("#include <") + Case.Header + ">\n" + Case.Script)) return {};
    QStringList options{QStringLiteral("/l409")};
    if (!IncludeFolder.isEmpty()) options << QStringLiteral("/i") + IncludeFolder;
    TTestCompilerHost host;
    const int result = CompileWithOurs(host, script, dir.filePath(QStringLiteral("app.res")), options);
    Messages = host.Lines;
    if (result != 0) return {};
    return ReadResRecords(ReadAll(dir.filePath(QStringLiteral("app.res"))));
}

void ExpectCompiled(const THeaderCase& Case, const QString& IncludeFolder)
{
    QStringList messages;
    const std::vector<TResRecord> records = Compile(Case, IncludeFolder, messages);
    ASSERT_FALSE(records.empty()) << messages.join(QLatin1Char('\n')).toStdString();
    const auto found = std::find_if(records.cbegin(), records.cend(),
                                    [&Case](const TResRecord& R) { return R.Key() == QLatin1String(Case.Key); });
    ASSERT_NE(found, records.cend()) << Case.Key;
    if (*Case.Hex) {
        EXPECT_EQ(found->Data.toHex().toStdString(), std::string(Case.Hex));
    }
}

class BuiltinHeaders : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(BuiltinHeaders, OpenWithoutAnInstalledSdk) { ExpectCompiled(GetParam(), QString()); }

TEST_P(BuiltinHeaders, WinOverTheInstalledSdk)
{
    const QString sdk = QString::fromLatin1("/usr/share/mingw-w64/include");
    if (!QFileInfo(sdk).isDir()) GTEST_SKIP() << "the mingw-w64 headers are not installed";
    ExpectCompiled(GetParam(), sdk);
}

INSTANTIATE_TEST_SUITE_P(Headers, BuiltinHeaders, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<THeaderCase>& Info) { return std::to_string(Info.index); });

// A header of that name that a project keeps beside its script is the project's.
TEST(BuiltinHeadersBesideTheScript, ComeFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("afxres.h")), "#define ID_FILE_NEW 7\n"));
    ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("app.rc")), "#include \"afxres.h\"\n1 RCDATA { ID_FILE_NEW }\n"));
    TTestCompilerHost host;
    ASSERT_EQ(CompileWithOurs(host, dir.filePath(QStringLiteral("app.rc")), dir.filePath(QStringLiteral("app.res"))), 0)
        << host.Lines.join(QLatin1Char('\n')).toStdString();
    const std::vector<TResRecord> records = ReadResRecords(ReadAll(dir.filePath(QStringLiteral("app.res"))));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Data.toHex(), QByteArray("0700"));
}

} // namespace
