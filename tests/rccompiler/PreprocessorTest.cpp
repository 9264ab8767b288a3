/*
 * Drives the preprocessor through TPpFolder, which writes files into a folder and runs a script as
 * main.rc. Each TPpResult gives the tokens, their text joined by single spaces, the error count,
 * the message lines, the files opened and whether the run aborted. The tests cover macro
 * expansion, #if arithmetic, include search, encodings and code pages, the macro a token came
 * from, and the size, nesting and expansion limits that stop a runaway script at its first error.
 */
#include "PreprocessorTestSupport.h"

using namespace rc;
using namespace rc::test;

TEST(RcPreprocessorTest, ExpandsMacros)
{
    struct TCase {
        const char* Script;
        const char* Expected;
    };
    const TCase cases[] = {
        {"#define A 1\nA B", "1 B"},
        {"#define F(x, y) x+y\nF(1, (2, 3)) F (4,5)", "1 + ( 2 , 3 ) 4 + 5"},
        {"#define F(x) x\nF", "F"}, // a function-like name without arguments stays
        {"#define S(x) #x\nS(a   \"b\\n\"  c)", "\"a \\\"b\\\\n\\\" c\""},
        {"#define P(a, b) a##b\nP(x, y) P(1, ) P(, 2) P(<, <)", "xy 1 2 <<"},
        {"#define C(a, b, c) a##b##c\nC(1, , 3) C(, , )", "13"},
        {"#define V(f, ...) f(__VA_ARGS__)\nV(g, 1, 2) V(h)", "g ( 1 , 2 ) h ( )"},
        {"#define E(f, ...) f(0, ##__VA_ARGS__)\nE(g) E(g, 1)", "g ( 0 ) g ( 0 , 1 )"},
        {"#define N(args...) [args]\nN(1, 2)", "[ 1 , 2 ]"},
        {"#define X X+1\nX", "X + 1"},
        {"#define A B\n#define B A\nA B", "A B"},
        {"#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)", "2 * 9 * g"},
        {"#define ID(x) x\n#define TWO ID(2)\nID(ID(TWO))", "2"},
        {"#define Q(x) x\nQ(Q)(5)", "Q ( 5 )"},
        {"#define A 1\n#undef A\nA", "A"},
        {"#define CAT(a, b) a ## b\n#define XY done\nCAT(X, Y)", "done"},
        {"#define L(x) L ## #x\nL(text)", "L\"text\""},
        {"#define MULTI 1 \\\n + 2\nMULTI", "1 + 2"},
        {"#define IDOK 1\n#pragma push_macro(\"IDOK\")\n#undef IDOK\nIDOK\n#pragma pop_macro(\"IDOK\")\nIDOK",
         "IDOK 1"},
        {"#pragma push_macro(\"NEW\")\n#define NEW 2\nNEW\n#pragma pop_macro(\"NEW\")\nNEW #pragma", "2 NEW # pragma"},
    };
    // Each case gets a fresh folder, so no macro carries over from one case to the next.
    for (const TCase& c : cases) {
        TPpFolder folder;
        const TPpResult result = folder.Script(c.Script);
        EXPECT_EQ(result.Text(), QString::fromLatin1(c.Expected)) << c.Script;
        EXPECT_EQ(result.Errors, 0) << c.Script << result.Lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(RcPreprocessorTest, EvaluatesConditions)
{
    struct TCase {
        const char* Condition;
        bool Expected;
    };
    // #if arithmetic is 64-bit. 1 << 63 is negative while 1u << 63 is not, and -1 < 0u is false
    // because -1 becomes the largest unsigned value. Division truncates toward zero, so -7 / 2
    // gives -3. Unknown names, and a function-like name without arguments, count as 0, and an
    // operand that is not evaluated may divide by zero. RC_INVOKED and _WIN32 are predefined;
    // APSTUDIO_INVOKED is not.
    const TCase cases[] = {
        {"1", true},
        {"0", false},
        {"defined(RC_INVOKED) && defined _WIN32 && RC_INVOKED == 1", true},
        {"defined(APSTUDIO_INVOKED)", false},
        {"NOT_A_MACRO == 0 && !NOT_A_MACRO", true},
        {"FN_MACRO", false},
        {"-1 < 0", true},
        {"-1 < 0u", false},
        {"0xFFFFFFFFFFFFFFFF == -1 && 18446744073709551615 > 0", true},
        {"9223372036854775807 > 0 && -9223372036854775807 - 1 < 0", true},
        {"1 << 63 < 0 && 1u << 63 > 0 && (1 << 64) == 0", true},
        {"-16 >> 2 == -4 && 16 >> 2 == 4", true},
        {"(1 ? 2 : 3) == 2 && (0 ? 2 : 3) == 3", true},
        {"10 / 3 == 3 && 10 % 3 == 1 && -7 / 2 == -3", true},
        {"0 && 1 / 0", false},
        {"1 || 1 % 0", true},
        {"0 ? 1 / 0 : 5", true},
        {"(2 + 3) * 4 == 20 && 2 + 3 * 4 == 14", true},
        {"0x10 == 16 && 010 == 8 && 10L == 10 && 0x10UL == 16 && 5i64 == 5", true},
        {"'A' == 65 && '\\n' == 10 && L'a' == 97", true},
        {"~0 == -1 && !5 == 0", true},
        {"(1 | 2) == 3 && (6 & 3) == 2 && (6 ^ 3) == 5", true},
        {"1 <= 1 && 2 >= 3", false},
        {"THREE == 3 && EMPTY_DEF + 1 == 1", true},
        {"__has_include(<windows.h>) && !__has_include(\"no-such-file.h\")", true},
    };
    for (const TCase& c : cases) {
        TPpFolder folder;
        // A true condition yields "yes" and a false one falls to #elif 1 and yields "no", so each
        // case leaves one word. THREE expands to (1 + 2), and EMPTY_DEF to nothing, which leaves +
        // 1.
        const QByteArray script = QByteArray("#define FN_MACRO(x) x\n#define THREE (1 + 2)\n#define EMPTY_DEF\n#if ") +
                                  c.Condition + "\nyes\n#elif 1\nno\n#else\nnever\n#endif\n";
        const TPpResult result = folder.Script(script);
        EXPECT_EQ(result.Text(), QString::fromLatin1(c.Expected ? "yes" : "no")) << c.Condition;
        EXPECT_EQ(result.Errors, 0) << c.Condition << result.Lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(RcPreprocessorTest, NestedConditionsAndCommandLineMacros)
{
    TPpFolder folder;
    TPreprocessorOptions options;
    // FLAG is given no value, yet FLAG == 1 selects "c", so a command-line define without a value
    // stands for 1.
    options.Defines = {{QStringLiteral("LEVEL"), QStringLiteral("2")}, {QStringLiteral("FLAG"), QString()}};
    // With _WIN32 undefined, the #ifndef lets "e" through.
    options.Undefines = {QStringLiteral("_WIN32")};
    const TPpResult result = folder.Script("#if LEVEL > 1\n"
                                           "# ifdef FLAG\n a\n# else\n b\n# endif\n"
                                           "# if 0\n#  error never\n#  bogus directive\n# elif FLAG == 1\n c\n# endif\n"
                                           "#elif 1\n d\n#endif\n"
                                           "#ifndef _WIN32\n e\n#endif\n"
                                           "#if 0\n 'unterminated in skipped text\n#endif\n"
                                           "#line 100\nf\n",
                                           options);
    EXPECT_EQ(result.Text(), QStringLiteral("a c e f"));
    EXPECT_EQ(result.Tokens.back().Line, 100);
    EXPECT_EQ(result.Errors, 0) << result.Lines.join(QLatin1Char('\n')).toStdString();
}

TEST(RcPreprocessorTest, SearchesIncludesLikeTheResourceCompiler)
{
    TPpFolder folder;
    // A.inc's quoted "b.inc" finds Sub/b.inc beside it before the script's b.inc.
    folder.Write(QStringLiteral("Sub/A.inc"), "#include \"b.inc\"\nFROM_A\n");
    folder.Write(QStringLiteral("Sub/b.inc"), "B_SUB\n");
    folder.Write(QStringLiteral("b.inc"), "B_ROOT\n");
    folder.Write(QStringLiteral("c.inc"), "C_ROOT\n");
    folder.Write(QStringLiteral("sys1/c.inc"), "C_SYS1\n");
    folder.Write(QStringLiteral("sys2/C.inc"), "C_SYS2\n");
    folder.Write(QStringLiteral("sys2/Deep/D.INC"), "D_SYS2\n");
    // C headers and sources count for their directives only.
    folder.Write(QStringLiteral("sys2/windows.h"), "int dropped;\n#define FROM_SYS2 2\n");
    TPreprocessorOptions options;
    options.IncludeFolders = {folder.Path(QStringLiteral("sys1")), folder.Path(QStringLiteral("sys2"))};
    // "sub\\a.inc" matches Sub/A.inc regardless of case and separator. Quoted c.inc is found
    // beside the script, while <c.inc> is found in sys1. "deep\\d.inc" falls through to
    // sys2/Deep/D.INC. sys2's windows.h shadows the built-in one, and WINRES.H, found in neither
    // folder, is the built-in that defines IDOK as 1.
    const TPpResult result = folder.Script("#include \"sub\\a.inc\"\n"
                                           "#include \"c.inc\"\n"
                                           "#include <c.inc>\n"
                                           "#include \"deep\\d.inc\"\n"
                                           "#include <windows.h>\n"
                                           "#include <WINRES.H>\n"
                                           "FROM_SYS2 IDOK\n",
                                           options);
    EXPECT_EQ(result.Text(), QStringLiteral("B_SUB FROM_A C_ROOT C_SYS1 D_SYS2 2 1"));
    EXPECT_EQ(result.Errors, 0) << result.Lines.join(QLatin1Char('\n')).toStdString();

    struct TExpected {
        const char* Written;
        int Level;
        bool ReadOnly;
        int Parent;
    };
    // Written keeps each name as the directive spelled it. Files found through the include folders
    // or built in are read-only; those found beside the script or the including file are not.
    // b.inc is at level 2 under file 1.
    const TExpected expected[] = {{"sub\\a.inc", 1, false, 0}, {"b.inc", 2, false, 1},       {"c.inc", 1, false, 0},
                                  {"c.inc", 1, true, 0},         {"deep\\d.inc", 1, true, 0}, {"windows.h", 1, true, 0},
                                  {"WINRES.H", 1, true, 0}};
    // Files[0] is the script at level 0, so expected entry i is Files[i + 1].
    ASSERT_GE(result.Files.size(), std::size(expected) + 1);
    EXPECT_EQ(result.Files[0].Level, 0);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TSourceFile& file = result.Files[i + 1];
        EXPECT_EQ(file.Written, QString::fromLatin1(expected[i].Written)) << i;
        EXPECT_EQ(file.Level, expected[i].Level) << i;
        EXPECT_EQ(file.ReadOnly, expected[i].ReadOnly) << i;
        EXPECT_EQ(file.Parent, expected[i].Parent) << i;
    }
    // The written name differs from the real one in case and separator, so both sides are compared
    // as canonical paths.
    EXPECT_EQ(QFileInfo(result.Files[1].Path).canonicalFilePath(),
              QFileInfo(folder.Path(QStringLiteral("Sub/A.inc"))).canonicalFilePath());

    // Resource files: from the statement's file first, then the script's folder, then the /i folders.
    TCaptureHost host;
    TDiagnostics diagnostics(host);
    TPreprocessor pp(options, diagnostics);
    pp.Run(folder.Path(QStringLiteral("main.rc")));
    auto canonical = [&](const QString& Name) { return QFileInfo(folder.Path(Name)).canonicalFilePath(); };
    EXPECT_EQ(QFileInfo(pp.FindFile(QStringLiteral("b.inc"), 1)).canonicalFilePath(), canonical(QStringLiteral("Sub/b.inc")));
    EXPECT_EQ(QFileInfo(pp.FindFile(QStringLiteral("b.inc"), 0)).canonicalFilePath(), canonical(QStringLiteral("b.inc")));
    // Case and separators do not matter: "SUB\\B.INC" finds Sub/b.inc, and "deep/d.inc" falls
    // through to the include folders.
    EXPECT_EQ(QFileInfo(pp.FindFile(QStringLiteral("SUB\\B.INC"), 0)).canonicalFilePath(),
              canonical(QStringLiteral("Sub/b.inc")));
    EXPECT_EQ(QFileInfo(pp.FindFile(QStringLiteral("deep/d.inc"), 0)).canonicalFilePath(),
              canonical(QStringLiteral("sys2/Deep/D.INC")));
    EXPECT_TRUE(pp.FindFile(QStringLiteral("windows.h"), 0).endsWith(QStringLiteral("sys2/windows.h")));
    // A name found nowhere gives an empty string.
    EXPECT_TRUE(pp.FindFile(QStringLiteral("missing.ico"), 0).isEmpty());

    // Without default includes the built-in headers are not there.
    options.NoDefaultIncludes = true;
    const TPpResult bare = folder.Script("#include <winres.h>\n", options);
    // The missing header aborts the run with RC1015 at the include line.
    EXPECT_TRUE(bare.Aborted);
    EXPECT_TRUE(bare.Lines.join(QLatin1Char('\n')).contains(QStringLiteral("main.rc(1) : error RC1015 : cannot open include file 'winres.h'")));
}

// A header named in angle brackets that no include folder holds is looked for beside the script, then
// beside the file that includes it; an include folder still comes first.
TEST(RcPreprocessorTest, AngleBracketHeadersBesideTheScriptComeAfterTheIncludeFolders)
{
    TPpFolder folder;
    // Headers count for their directives: each says where it was found through a macro.
    folder.Write(QStringLiteral("vidprop.h"), "#define IDS_PROP 7\n#define WHERE BESIDE_SCRIPT\n");
    folder.Write(QStringLiteral("both.h"), "#define BOTH BOTH_SCRIPT\n");
    folder.Write(QStringLiteral("sys/shadowed.h"), "#define SHADOW FROM_SYS\n");
    folder.Write(QStringLiteral("shadowed.h"), "#define SHADOW SHADOWED_SCRIPT\n");
    folder.Write(QStringLiteral("sub/outer.h"), "#include <near.h>\n#include <both.h>\n");
    folder.Write(QStringLiteral("sub/near.h"), "#define NEAR BESIDE_INCLUDER\n");
    folder.Write(QStringLiteral("sub/both.h"), "#define BOTH BOTH_SUB\n");
    TPreprocessorOptions options;
    options.IncludeFolders = {folder.Path(QStringLiteral("sys"))};
    // Each case tests one search step. vidprop.h exists only beside the script. shadowed.h is in
    // sys and beside the script, and sys wins. near.h exists only beside sub/outer.h. both.h is
    // beside the script and beside outer.h, and the script's copy wins. __has_include searches the
    // same way.
    const struct {
        const char* Script;
        const char* Text; // nullptr: cannot be opened
    } cases[] = {
        {"#include <vidprop.h>\nWHERE IDS_PROP\n", "BESIDE_SCRIPT 7"},
        {"#include <shadowed.h>\nSHADOW\n", "FROM_SYS"},
        {"#include \"sub/outer.h\"\nNEAR BOTH\n", "BESIDE_INCLUDER BOTH_SCRIPT"},
        {"#if __has_include(<vidprop.h>)\nHAS\n#endif\n", "HAS"},
        {"#include <nowhere.h>\n", nullptr},
    };
    for (const auto& c : cases) {
        // Tags every failure with the script of its case.
        SCOPED_TRACE(c.Script);
        const TPpResult result = folder.Script(c.Script, options);
        if (!c.Text) {
            EXPECT_TRUE(result.Aborted);
            EXPECT_TRUE(result.Lines.join(QLatin1Char('\n')).contains(QStringLiteral("cannot open include file 'nowhere.h'")));
            continue;
        }
        EXPECT_EQ(result.Errors, 0) << result.Lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(result.Text(), QString::fromLatin1(c.Text));
    }
}

TEST(RcPreprocessorTest, ReadsEncodingsAndCodePages)
{
    TPpFolder folder;
    // UTF-16LE with its byte-order mark.
    const QString wide = QStringLiteral("A L\"\u041f\u0440\u0438\u0432\u0435\u0442\"\n");
    // Writes the byte-order mark FF FE, then each character low byte first; every character here
    // fits in one UTF-16 unit.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : wide) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    TPpResult result = folder.Script(utf16);
    // The run yields two tokens: the name and the wide string decoded from UTF-16.
    ASSERT_EQ(result.Tokens.size(), 2u);
    EXPECT_EQ(result.Tokens[1].Text, QStringLiteral("L\"\u041f\u0440\u0438\u0432\u0435\u0442\""));

    // UTF-8 with its byte-order mark: narrow literals keep UTF-8.
    result = folder.Script("\xEF\xBB\xBF" "B \"caf\xC3\xA9\"\n");
    ASSERT_EQ(result.Tokens.size(), 2u);
    EXPECT_EQ(result.Tokens[1].Text, QStringLiteral("\"caf\u00e9\""));
    // 65001 is the UTF-8 code page, recorded on the token of the narrow literal.
    EXPECT_EQ(result.Tokens[1].CodePage, 65001);

    // Without a mark: the code page, changed by #pragma code_page for the rest of the file (also in an
    // included file, which starts again in the default code page).
    folder.Write(QStringLiteral("inc.rc2"), "I \"\xE9\"\n");
    // Without a mark, the default 1252 applies. The same byte 0xE9 reads as a different character
    // under 1251 than under 1252, as the expected texts show. The comment's text makes no token,
    // inc.rc2 starts again in 1252 while its includer is in 1251, and DEFAULT returns to 1252.
    result = folder.Script("C \"\xE9\"\n"
                           "#pragma code_page(1251)\n"
                           "D \"\xCF\xF0\xE8\" /* code_page in a comment\n \xE9 */ E \"\xE9\"\n"
                           "#include \"inc.rc2\"\n"
                           "#pragma code_page(DEFAULT)\n"
                           "F \"\xE9\"\n");
    EXPECT_EQ(result.Errors, 0) << result.Lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(result.Tokens.size(), 10u);
    const std::pair<QString, int> expected[] = {{QStringLiteral("\"\u00e9\""), 1252},
                                                {QStringLiteral("\"\u041f\u0440\u0438\""), 1251},
                                                {QStringLiteral("\"\u0439\""), 1251},
                                                {QStringLiteral("\"\u00e9\""), 1252},
                                                {QStringLiteral("\"\u00e9\""), 1252}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(result.Tokens[2 * i + 1].Text, expected[i].first) << i;
        EXPECT_EQ(result.Tokens[2 * i + 1].CodePage, expected[i].second) << i;
    }
    EXPECT_EQ(result.Tokens[6].Text, QStringLiteral("I"));
}

TEST(RcPreprocessorTest, TokensNameTheObjectLikeMacroTheyCameFrom)
{
    TPpFolder folder;
    const TPpResult result = folder.Script("#define IDD_BASE 100\n"
                                           "#define IDD_ABOUT (IDD_BASE+1)\n"
                                           "#define F(x) x 0\n"
                                           "IDD_ABOUT DIALOG\n"
                                           "IDD_ABOUT F(IDD_BASE) 7\n");
    // IDD_ABOUT expands to tokens 0 to 4 and again to 6 to 10. F(IDD_BASE) gives 100 and 0 at 11
    // and 12, then comes 7.
    ASSERT_EQ(result.Text(), QStringLiteral("( 100 + 1 ) DIALOG ( 100 + 1 ) 100 0 7"));
    const TTokens& t = result.Tokens;
    for (int i = 0; i < 5; ++i) {
        // Every token of the expansion, even the 100 that came from IDD_BASE inside it, names the
        // outermost object-like macro. All of them share one nonzero Expansion id and the line of
        // the use.
        EXPECT_EQ(t[i].Macro, QStringLiteral("IDD_ABOUT")) << i;
        EXPECT_EQ(t[i].Expansion, t[0].Expansion) << i;
        EXPECT_EQ(t[i].Line, 4) << i;
    }
    EXPECT_NE(t[0].Expansion, 0u);
    EXPECT_TRUE(t[5].Macro.isEmpty());
    EXPECT_EQ(t[5].Expansion, 0u);
    EXPECT_EQ(t[6].Macro, QStringLiteral("IDD_ABOUT"));
    // A second use of the same macro gets a new Expansion id, and its first token keeps the line
    // start.
    EXPECT_NE(t[6].Expansion, t[0].Expansion);
    EXPECT_TRUE(t[6].LineStart);
    // A function-like macro names nothing; an object-like one written in its arguments still does.
    EXPECT_EQ(t[11].Macro, QStringLiteral("IDD_BASE"));
    EXPECT_TRUE(t[12].Macro.isEmpty());
    EXPECT_TRUE(t[13].Macro.isEmpty());
}

// A script names any file as a header, and the script itself may be any file: both are text held whole,
// so one past the limit is refused from its size before a byte of it is read (3 GB without using the disk).
TEST(RcPreprocessorTest, RefusesScriptsAndHeadersTooLargeToHold)
{
    TPpFolder folder;
    for (const char* name : {"big.h", "big.rc"}) {
        QFile big(folder.Path(QString::fromLatin1(name)));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // int64_t keeps the shift from overflowing int; 3 << 30 is 3221225472. resize sets that
        // length without writing data.
        ASSERT_TRUE(big.resize(int64_t(3) << 30));
    }
    const TPpResult header = folder.Script("#define A 1\n#include \"big.h\"\n");
    ASSERT_FALSE(header.Lines.isEmpty());
    EXPECT_TRUE(header.Aborted);
    EXPECT_TRUE(header.Lines[0].endsWith(QStringLiteral("main.rc(2) : error RC1013 : include file too large: 'big.h' "
                                                        "has 3221225472 bytes, a script or header at most 67108864.")))
        << header.Lines[0].toStdString();
    const TPpResult script = folder.Run(QStringLiteral("big.rc"));
    ASSERT_FALSE(script.Lines.isEmpty());
    EXPECT_TRUE(script.Aborted);
    // For the script itself the message says "script" rather than "include file" and gives its
    // full path, so only the start of the message and its end are checked.
    EXPECT_TRUE(script.Lines[0].contains(QStringLiteral("error RC1013 : script too large: '")))
        << script.Lines[0].toStdString();
    EXPECT_TRUE(script.Lines[0].endsWith(QStringLiteral("big.rc' has 3221225472 bytes, a script or header at most 67108864.")))
        << script.Lines[0].toStdString();
}

// Each level of nesting holds its file and every inclusion reads it again: a header that includes
// itself, or one included again and again without a guard, is refused once the text of the compile
// would pass its limit, before the file is read. The headers are a line, then zeros (sparse files), in a
// comment where the header is read whole; the default limit is 32 MiB.
TEST(RcPreprocessorTest, RefusesIncludesPastTheTextOfOneCompile)
{
    struct TCase {
        const char* What;
        qint64 Limit;
        int64_t HeaderSize;
        QByteArray Script;
        QByteArray Header; // then zeros up to HeaderSize, the last two bytes "*/" for a comment
        bool Comment;
        const char* Where;
        const char* Message;
    } cases[] = {
        {"includes itself", TPreprocessorOptions().TextLimit, int64_t(12) << 20, "#include \"h.h\"\n1 RCDATA { 1 }\n",
         "#include \"h.h\"\n", false, "h.h(1)", "are at most 33554432 bytes in all, and 25165854 were read before it."},
        {"included again and again", 100000, 30000, QByteArray("#include \"h.h\"\n").repeated(200), "/*", true,
         "main.rc(4)", "are at most 100000 bytes in all, and 93000 were read before it."},
        {"a header past the limit by itself", 100000, 100001, "#include \"h.h\"\n", "/*", true, "main.rc(1)",
         "are at most 100000 bytes in all, and 15 were read before it."},
    };
    for (const TCase& c : cases) {
        TPpFolder folder;
        folder.Write(QStringLiteral("h.h"), c.Header);
        QFile header(folder.Path(QStringLiteral("h.h")));
        ASSERT_TRUE(header.open(QIODevice::ReadWrite));
        ASSERT_TRUE(header.resize(c.HeaderSize));
        if (c.Comment) {
            header.seek(c.HeaderSize - 2);
            header.write("*/");
        }
        header.close();
        TPreprocessorOptions options;
        options.TextLimit = c.Limit;
        const TPpResult result = folder.Script(c.Script, options);
        ASSERT_FALSE(result.Lines.isEmpty()) << c.What;
        EXPECT_TRUE(result.Aborted) << c.What;
        EXPECT_TRUE(result.Lines[0].endsWith(QStringLiteral("%1 : error RC1012 : include file 'h.h' not read: the scripts and "
                                                            "headers of one compile %2")
                                                 .arg(QLatin1String(c.Where), QLatin1String(c.Message))))
            << c.What << ": " << result.Lines[0].toStdString();
    }
}

// Nesting too deep and text past the compile's limit stop the compile where they are met: that error is
// the first and the only one, however the script goes on (a script that includes itself twice, with
// macros that expand at every level, once made the fuzz target run on past the depth error).
TEST(RcPreprocessorTest, NestingAndTextLimitsStopAtTheFirstError)
{
    struct TCase {
        const char* What;
        QByteArray Script;
        QList<std::pair<QString, QByteArray>> Headers;
        qint64 Limit;
        const char* First;
    };
    // 80 headers, each including the next; a #error that is reached would add a second error.
    QList<std::pair<QString, QByteArray>> deep;
    for (int i = 0; i < 80; ++i)
        deep.append({QStringLiteral("d%1.h").arg(i), "#include \"d" + QByteArray::number(i + 1) + ".h\"\n#error not reached\n"});
    const TCase cases[] = {
        {"a script that includes itself twice",
         "#define A B\n#define B A\n#define f(a) a*g\n#define g(a) f(a)\nA f(2)(9) #include \"main.rc\"\n#include \"main.rc\"\n",
         {}, TPreprocessorOptions().TextLimit, "main.rc(6) : error RC1014"},
        {"a chain of headers deeper than the nesting allows", "#include \"d0.h\"\n#error not reached\n", deep,
         TPreprocessorOptions().TextLimit, "d63.h(1) : error RC1014"},
        {"a header included again and again past the text limit",
         QByteArray("#include \"big.h\"\n").repeated(20) + "#error not reached\n",
         {{QStringLiteral("big.h"), QByteArray("// ") + QByteArray(4000, 'x') + "\n"}}, 10000, "main.rc(3) : error RC1012"},
    };
    for (const TCase& c : cases) {
        TPpFolder folder;
        for (const auto& [name, bytes] : c.Headers) folder.Write(name, bytes);
        TPreprocessorOptions options;
        options.TextLimit = c.Limit;
        options.SymbolMode = true;
        const TPpResult result = folder.Script(c.Script, options);
        EXPECT_TRUE(result.Aborted) << c.What;
        // Exactly one error: the first limit met stops the compile.
        EXPECT_EQ(result.Errors, 1) << c.What << ": " << result.Lines.join('\n').toStdString();
        ASSERT_FALSE(result.Lines.isEmpty()) << c.What;
        EXPECT_TRUE(result.Lines[0].contains(QLatin1String(c.First))) << c.What << ": " << result.Lines[0].toStdString();
    }
}

TEST(RcPreprocessorTest, ReportsBrokenInputWithFileAndLine)
{
    struct TCase {
        QByteArray Script;
        const char* Message; // part of the first error line
    };
    // loop.h includes "LOOP.H", which names itself regardless of case, so it nests until RC1014.
    // The byte case has an explicit length of 12, so the NUL inside it is kept. In the macro chain
    // each level multiplies the tokens by ten, 10^7 for G. The 100000 parentheses and the 1000
    // nested calls must end in an error.
    const TCase cases[] = {
        {"#include \"nothere.h\"\n", "main.rc(1) : error RC1015 : cannot open include file 'nothere.h'"},
        {"\n#include \"loop.h\"\n", "loop.h(1) : error RC1014"},
        // A pipe or a device is named, never read: a read would wait for a writer or never end.
        {"\n#include \"pipe.h\"\n", "main.rc(2) : error RC1015 : include file 'pipe.h' is not read: it is a pipe (FIFO), not a regular file."},
        {"#include \"/dev/zero\"\n", "main.rc(1) : error RC1015 : include file '/dev/zero' is not read: it is a character device"},
        // A file of the kernel's says it is empty, then streams without end.
        {"#include \"/proc/self/pagemap\"\n",
         "main.rc(1) : error RC1015 : include file '/proc/self/pagemap' is not read: it says it is empty and yet gives bytes"},
        {"#if 1\nx\n", "main.rc(3) : error RC1004"},
        {"#ifdef A\n#else\n#else\n#endif\n", "main.rc(3) : error RC1019"},
        {"#endif\n", "main.rc(1) : error RC1020"},
        {"\n#error stop here\n", "main.rc(2) : error RC1189 : #error : stop here"},
        {"#if 99999999999999999999999\n#endif\n", "main.rc(1) : error RC2177"},
        {"#if 1 / 0\n#endif\n", "main.rc(1) : error RC2124"},
        {"#if (1\n#endif\n", "main.rc(1) : error RC1017"},
        {"#if\n#endif\n", "main.rc(1) : error RC1017"},
        {"#if 1 +\n#endif\n", "main.rc(1) : error RC1017"},
        {QByteArray("\x01\xFE\x00#\n#if \x02\xFF\n", 12), "main.rc(2) : error RC1017"},
        {"x /* never\nclosed", "main.rc(2) : error RC1004"},
        {"#define F(x) x\nF(1,\n", "main.rc(2) : error RC1004"},
        {"#define F(x) x\nF(1, 2)\n", "main.rc(2) : error RC2057"},
        {"#bogus\n", "main.rc(1) : error RC1021"},
        {"#define ## x\n", "main.rc(1) : error RC1016"},
        {"#define G(a a) a\n", "main.rc(1) : error RC2008"},
        {"#define H(a) ## a\n", "main.rc(1) : error RC2008"},
        {"#pragma code_page(77777)\n", "main.rc(1) : error RC4214"},
        {"A \"open string\n", "main.rc(1) : error RC2001"},
        {"#define A A A A A A A A A A\n#define B A A A A A A A A A A\n#define C B B B B B B B B B B\n"
         "#define D C C C C C C C C C C\n#define E D D D D D D D D D D\n#define F E E E E E E E E E E\n"
         "#define G F F F F F F F F F F\nG\n",
         "main.rc(8) : error RC1055"},
        {QByteArray(100000, '(').prepend("#if ").append('\n'), "main.rc(1) : error RC1017"},
        {"#define E_(x) x\n" + QByteArray(1000, 'E').replace("E", "E_(") + "1" + QByteArray(1000, ')'),
         "main.rc(2) : error RC1055"},
        // ## and # double the text of one token per level of nesting; the number of tokens stays small.
        {"#define CAT_(a,b) a##b\n#define D(x) CAT_(x,x)\n1 RCDATA { " + QByteArray(29, 'D').replace("D", "D(") +
             "a" + QByteArray(29, ')') + " }\n",
         "main.rc(3) : error RC1055 : macro expansion too large: macro '"},
        {"#define S_(x) #x\n#define S(x) S_(x)\n#define Q(x) S(x) S(x)\n\n1 RCDATA { " +
             QByteArray(15, 'Q').replace("Q", "Q(") + "a" + QByteArray(15, ')') + " }\n",
         "main.rc(5) : error RC1055 : macro expansion too large: macro '"},
    };
    for (const TCase& c : cases) {
        TPpFolder folder;
        folder.Write(QStringLiteral("loop.h"), "#include \"LOOP.H\"\n");
        // mkfifo returns 0 on success. pipe.h exists in every case's folder but is included by
        // only one case.
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.Path(QStringLiteral("pipe.h"))).constData(), 0600), 0);
        const TPpResult result = folder.Script(c.Script);
        ASSERT_FALSE(result.Lines.isEmpty()) << c.Message;
        // Only the first message line is checked for the expected text, and the error count must
        // still be above zero.
        EXPECT_TRUE(result.Lines[0].contains(QString::fromLatin1(c.Message)))
            << c.Message << " got: " << result.Lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(result.Errors, 0) << c.Message;
    }
}
