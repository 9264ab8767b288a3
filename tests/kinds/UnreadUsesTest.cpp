// The names a project's text uses where the program's reading does not look: the blocks for builds alone
// and the files only they include. A name found there must not be removed from the headers, a name
// found only in a comment, a string or the text the reading binds may be.
#include "kinds/rcwriter/RcProjectFiles.h"
#include "kinds/rcwriter/RcScriptSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TUsesCase {
    const char* What;
    const char* Script;
    const char* Rc2;      // res/app.rc2 on disk, or null
    bool Rc2Compiled;     // the program's compile read res/app.rc2 too
    const char* Name;
    const char* Expected; // the first place, empty for none
};

void PrintTo(const TUsesCase& Case, std::ostream* Out) { *Out << Case.What; }

class UnreadUses : public ::testing::TestWithParam<TUsesCase> {};

TEST_P(UnreadUses, FindsTheFirstPlaceABuildAloneReads)
{
    const TUsesCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("res")));
    const QString rc2 = QDir::cleanPath(dir.filePath(QStringLiteral("res/app.rc2")));
    if (c.Rc2) {
        QFile file(rc2);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Rc2);
    }
    TRCScriptSource source;
    source.ScriptFile = QDir::cleanPath(dir.filePath(QStringLiteral("app.rc")));
    source.Texts.insert(source.ScriptFile, QByteArray(c.Script));
    source.FilePaths = {source.ScriptFile};
    if (c.Rc2Compiled) source.FilePaths.push_back(rc2);
    EXPECT_EQ(RCUnreadUses(source).value(QString::fromLatin1(c.Name)).toStdString(), std::string(c.Expected));
}

const char* const IncludeForBuilds = "#include \"resource.h\"\r\n"
                                     "#ifndef APSTUDIO_INVOKED\r\n"
                                     "#include \"res\\\\app.rc2\"\r\n"
                                     "#endif\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadUses,
    ::testing::Values(
        TUsesCase{"a string table of the .rc2", IncludeForBuilds, "// res\r\n\r\nSTRINGTABLE\r\nBEGIN\r\n    IDS_SAVED \"Saved\"\r\nEND\r\n",
                  false, "IDS_SAVED", "res\\app.rc2, line 5"},
        TUsesCase{"the .rc2 in a comment and a string only", IncludeForBuilds,
                  "// IDS_SAVED\r\n/* IDS_SAVED\r\n   IDS_SAVED */\r\nSTRINGTABLE\r\nBEGIN\r\n    1 \"IDS_SAVED \"\" IDS_SAVED\"\r\nEND\r\n",
                  false, "IDS_SAVED", ""},
        TUsesCase{"a definition of the .rc2 is no use, a value made from the name is",
                  IncludeForBuilds, "#define IDS_SAVED 5\r\n#define IDS_NEXT (IDS_SAVED + 1)\r\n", false, "IDS_SAVED",
                  "res\\app.rc2, line 2"},
        TUsesCase{"the .rc2 tests for the name's definition", IncludeForBuilds, "#ifdef IDS_SAVED\r\n#endif\r\n#undef IDS_SAVED\r\n",
                  false, "IDS_SAVED", ""},
        TUsesCase{"the .rc2 the reading compiles too", "#include \"res\\\\app.rc2\"\r\n",
                  "STRINGTABLE\r\nBEGIN\r\n    IDS_SAVED \"Saved\"\r\nEND\r\n#ifndef APSTUDIO_INVOKED\r\n1 RCDATA { IDS_DATA }\r\n#endif\r\n",
                  true, "IDS_SAVED", ""},
        TUsesCase{"a block of a file the reading compiles", "#include \"res\\\\app.rc2\"\r\n",
                  "STRINGTABLE\r\nBEGIN\r\n    IDS_SAVED \"Saved\"\r\nEND\r\n#ifndef APSTUDIO_INVOKED\r\n1 RCDATA { IDS_DATA }\r\n#endif\r\n",
                  true, "IDS_DATA", "res\\app.rc2, line 6"},
        TUsesCase{"the script's text the reading binds", "STRINGTABLE\r\nBEGIN\r\n    IDS_SAVED \"Saved\"\r\nEND\r\n", nullptr, false,
                  "IDS_SAVED", ""},
        TUsesCase{"the script's block for builds alone, opened by #if !defined",
                  "#if !defined(APSTUDIO_INVOKED)\r\n#if 1\r\n#endif\r\nSTRINGTABLE { IDS_SAVED \"Saved\" }\r\n#endif\r\n", nullptr, false,
                  "IDS_SAVED", "app.rc, line 4"},
        TUsesCase{"the #else branch of such a block is the reading's",
                  "#ifndef APSTUDIO_INVOKED\r\n#include \"other.h\"\r\n#else\r\nSTRINGTABLE { IDS_SAVED \"Saved\" }\r\n#endif\r\n", nullptr,
                  false, "IDS_SAVED", ""},
        TUsesCase{"a number's letters are no name", IncludeForBuilds, "1 RCDATA { 0x1L, 2L }\r\n", false, "L", ""},
        // Each folder is listed once for all the script's names: one in another case, one through a folder
        // that is not there, and many names of no file beside them still find the .rc2.
        TUsesCase{"the .rc2 named in another case, after names of no file",
                  "1 RCDATA { \"res\\\\nothing.bin\", \"app.rc3\" }\r\n#ifndef APSTUDIO_INVOKED\r\n#include \"RES\\\\App.RC2\"\r\n#endif\r\n",
                  "STRINGTABLE { IDS_SAVED \"Saved\" }\r\n", false, "IDS_SAVED", "res\\app.rc2, line 1"},
        TUsesCase{"the .rc2 named through a folder that is not there",
                  "#ifndef APSTUDIO_INVOKED\r\n#include \"gone\\\\..\\\\res\\\\app.rc2\"\r\n#endif\r\n",
                  "STRINGTABLE { IDS_SAVED \"Saved\" }\r\n", false, "IDS_SAVED", "res\\app.rc2, line 1"},
        TUsesCase{"the script's blocks opened later",
                  "STRINGTABLE { IDS_READY \"Ready\" }\r\n#ifndef APSTUDIO_INVOKED\r\n#define IDS_LATE (IDS_READY + 1)\r\n#endif\r\n",
                  nullptr, false, "IDS_READY", "app.rc, line 3"}),
    [](const ::testing::TestParamInfo<TUsesCase>& Info) { return "Case" + std::to_string(Info.index); });

} // namespace
