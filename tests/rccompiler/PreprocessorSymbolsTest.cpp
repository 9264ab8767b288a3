/*
 * Checks symbol mode of the preprocessor, in which it writes, besides the tokens, a byte stream of
 * records for each file entered and each symbol defined. Decode rebuilds that stream into a list
 * of files, each with its level, read-only flag, parent and symbols, and the tests compare it with
 * the include trees they built through TPpFolder. Other tests check that the built-in headers
 * define every name the writers use, and that real mingw-w64 headers can be read when they are
 * installed.
 */
#include "PreprocessorTestSupport.h"

#include <QDirIterator>

#include <map>

using namespace rc;
using namespace rc::test;

namespace {

// The symbol definitions as the program's reader rebuilds them: file records make the named file
// current (a known name again, else a new file under the one on top of the stack), return records go
// back to the file on top of the stack.
struct TDecodedSymbol {
    // Name and Value are the record's two strings; Line is its 16-bit number.
    QByteArray Name, Value;
    int Line = 0;
};
// Level and ReadOnly come from the file record that created the entry. Parent is an index into the
// decoded list, -1 for a level-0 entry or one made with an empty stack.
struct TDecodedFile {
    QByteArray Name;
    int Level = 0;
    bool ReadOnly = false;
    int Parent = -1;
    std::vector<TDecodedSymbol> Symbols;
};

// Each record is two NUL-terminated strings, a little-endian 16-bit number and a flag byte. A
// first string "!" marks a file record; any other string is a symbol of the current file. Ended is
// set only by the record "!", empty name, 0xFFE3.
std::vector<TDecodedFile> Decode(const QByteArray& Data, bool& Ended)
{
    std::vector<TDecodedFile> files;
    std::vector<int> stack;
    int current = -1;
    qsizetype pos = 0;
    Ended = false;
    // Reads the string at pos up to its NUL and moves pos past it. It returns false when no NUL is
    // left, which stops decoding.
    auto text = [&](QByteArray& Out) {
        const qsizetype end = Data.indexOf('\0', pos);
        if (end < 0) return false;
        Out = Data.mid(pos, end - pos);
        pos = end + 1;
        return true;
    };
    while (pos < Data.size()) {
        QByteArray a, b;
        // A record cut short, by a missing terminator or by fewer than three bytes after the
        // strings, ends decoding without setting Ended.
        if (!text(a) || !text(b) || pos + 3 > Data.size()) break;
        // The two bytes are little-endian, so bytes E3 FF give 0xFFE3.
        const int w = uint8_t(Data[pos]) | (uint8_t(Data[pos + 1]) << 8);
        const bool f = Data[pos + 2] != 0;
        pos += 3;
        // An empty first string also stops decoding and leaves Ended false.
        if (a.isEmpty()) break;
        if (a != "!") {
            EXPECT_GE(current, 0) << "a symbol before any file: " << a.constData();
            // A symbol's number is its line, for example 4 for IDC_NAME on the fourth line of
            // resource.h.
            if (current >= 0) files[current].Symbols.push_back({a, b, w});
            continue;
        }
        if (b.isEmpty() && w == 0xFFE3) {
            Ended = true;
            break;
        }
        // The very first record finds current at -1, pushes nothing and falls through to make the
        // root entry.
        if (current >= 0) {
            if (!b.isEmpty()) {
                stack.push_back(current);
                current = -1;
                // Only a name equal byte for byte reuses an entry, so "inc\\sys.h" and "inc/SYS.H"
                // make two.
                for (size_t i = 0; i < files.size() && current < 0; ++i)
                    if (files[i].Name == b) current = int(i);
            } else {
                EXPECT_FALSE(stack.empty()) << "a return record with nothing to return to";
                current = stack.empty() ? -1 : stack.back();
                if (!stack.empty()) stack.pop_back();
            }
        }
        if (current < 0) {
            // The new entry takes the record's number as its level and its flag as read-only. Its
            // parent is the file just pushed, unless the level is 0 or the stack is empty; "!",
            // "main.rc", 0, 0 makes the root with parent -1.
            files.push_back({b, w, f, w != 0 && !stack.empty() ? stack.back() : -1, {}});
            current = int(files.size()) - 1;
        }
    }
    return files;
}

} // namespace

TEST(RcPreprocessorSymbolsTest, SymbolDefinitionsDescribeTheIncludeTree)
{
    TPpFolder folder;
    // The #if !defined guard makes the second include of resource.h read nothing. Only its two IDs
    // become symbols, because RESOURCE_H has no value.
    folder.Write(QStringLiteral("resource.h"), "#if !defined(RESOURCE_H)\n#define RESOURCE_H\n"
                                               "#define IDD_ABOUT 100\n"
                                               "#define IDC_NAME  (IDD_ABOUT  +  1) // the name\n"
                                               "#endif\n");
    // Of a read-only header only values that can name a resource become symbols.
    folder.Write(QStringLiteral("inc/sys.h"), "#pragma once\n#define SYS_VALUE 7\n#define EMPTY\n#define FN(x) x\n"
                                              "#define CALLCONV __stdcall\n#define HIGH 0xFFFF0000U\n"
                                              "#define SHIFTED (SYS_VALUE << 2)\n#define CAST ((WORD)1)\n");
    // The symbol's value keeps the string as written, quotes and byte 0xE9 included.
    folder.Write(QStringLiteral("res/local.h"), "#define LOCAL_TEXT \"caf\xE9\"\n");
    TPreprocessorOptions options;
    options.SymbolMode = true;
    // A define from the command line belongs to no file, so CMDLINE appears in no entry.
    options.Defines = {{QStringLiteral("CMDLINE"), QStringLiteral("3")}};
    const TPpResult result = folder.Script("#include \"resource.h\"\n"
                                           "#define APSTUDIO_READONLY_SYMBOLS\n"
                                           "#include \"inc\\sys.h\"\n"
                                           "#undef APSTUDIO_READONLY_SYMBOLS\n"
                                           "#include \"resource.h\"\n"
                                           "#include \"inc/SYS.H\"\n"
                                           "#include \"res\\local.h\"\n"
                                           "#define IDD_ABOUT 101\n"
                                           "#ifdef APSTUDIO_INVOKED\nSTUDIO\n#endif\n",
                                           options);
    EXPECT_EQ(result.Errors, 0) << result.Lines.join(QLatin1Char('\n')).toStdString();
    // Symbol mode defines APSTUDIO_INVOKED, and every other line is a directive, so STUDIO is the
    // only token.
    EXPECT_EQ(result.Text(), QStringLiteral("STUDIO"));
    // The stream starts with the root's file record: "!", "main.rc", level 0 in two bytes and flag
    // 0, 13 bytes in all.
    EXPECT_TRUE(result.Symbols.startsWith(QByteArray("!\0main.rc\0\0\0\0", 13)));
    // The closing record is "!", an empty name, 0xFFE3 low byte first, then flag 0.
    EXPECT_TRUE(result.Symbols.endsWith(QByteArray("!\0\0\xE3\xFF\0", 6)));

    bool ended = false;
    const std::vector<TDecodedFile> files = Decode(result.Symbols, ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(files.size(), 5u);
    struct TExpected {
        const char* Name;
        int Level;
        bool ReadOnly;
        int Parent;
        std::vector<std::pair<QByteArray, QByteArray>> Symbols;
    };
    // IDC_NAME's value loses its trailing comment and the doubled spaces of "(IDD_ABOUT  +  1)".
    // main.rc keeps its own IDD_ABOUT 101 while resource.h keeps 100. Of sys.h's seven defines,
    // only the two shown remain.
    const TExpected expected[] = {
        {"main.rc", 0, false, -1, {{"IDD_ABOUT", "101"}}},
        {"resource.h", 1, false, 0, {{"IDD_ABOUT", "100"}, {"IDC_NAME", "(IDD_ABOUT + 1)"}}},
        {"inc\\sys.h", 1, true, 0, {{"SYS_VALUE", "7"}, {"SHIFTED", "(SYS_VALUE << 2)"}}},
        // Another spelling of the same header is another entry of the tree.
        {"inc/SYS.H", 1, false, 0, {}},
        {"res\\local.h", 1, false, 0, {{"LOCAL_TEXT", "\"caf\xE9\""}}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(files[i].Name, QByteArray(expected[i].Name)) << i;
        EXPECT_EQ(files[i].Level, expected[i].Level) << i;
        EXPECT_EQ(files[i].ReadOnly, expected[i].ReadOnly) << i;
        EXPECT_EQ(files[i].Parent, expected[i].Parent) << i;
        ASSERT_EQ(files[i].Symbols.size(), expected[i].Symbols.size()) << i;
        for (size_t j = 0; j < files[i].Symbols.size(); ++j) {
            EXPECT_EQ(files[i].Symbols[j].Name, expected[i].Symbols[j].first) << i;
            EXPECT_EQ(files[i].Symbols[j].Value, expected[i].Symbols[j].second) << i;
        }
    }
    EXPECT_EQ(files[1].Symbols[1].Line, 4);
    EXPECT_EQ(files[0].Symbols[0].Line, 8);

    // Files() has one entry per file opened; the guarded and once-only headers are not opened again.
    ASSERT_EQ(result.Files.size(), 4u);
    // Written keeps the name as the directive spelled it, backslash included, and the entry
    // carries the same read-only flag as the records.
    EXPECT_EQ(result.Files[2].Written, QStringLiteral("inc\\sys.h"));
    EXPECT_TRUE(result.Files[2].ReadOnly);

    // Outside symbol mode there are no records and no APSTUDIO_INVOKED.
    options.SymbolMode = false;
    // Runs main.rc again with symbol mode off. Without APSTUDIO_INVOKED the STUDIO line is skipped
    // too, so no tokens remain.
    const TPpResult plain = folder.Run(QStringLiteral("main.rc"), options);
    EXPECT_TRUE(plain.Symbols.isEmpty());
    EXPECT_TRUE(plain.Tokens.empty());
}

// Two files written alike in two folders (the script's resource.h, and a fragment's own beside it) are two
// entries that readers tell apart by name: the second goes by its path from the script's folder, each time
// it is entered; each keeps its own names.
TEST(RcPreprocessorSymbolsTest, TwoHeadersOfOneNameInTwoFoldersAreTwoEntries)
{
    TPpFolder folder;
    folder.Write(QStringLiteral("resource.h"), "#pragma once\n#define IDD_MAIN 100\n");
    folder.Write(QStringLiteral("sub/resource.h"), "#pragma once\n#define IDS_OTHER 2320\n");
    folder.Write(QStringLiteral("sub/strings.rc"), "#include \"resource.h\"\n#include \"resource.h\"\n");
    TPreprocessorOptions options;
    options.SymbolMode = true;
    // The last include of resource.h reads nothing again, so four entries remain, one for each
    // distinct file.
    const TPpResult result = folder.Script("#include \"resource.h\"\n#include \"sub/strings.rc\"\n#include \"resource.h\"\n", options);
    EXPECT_EQ(result.Errors, 0) << result.Lines.join(QLatin1Char('\n')).toStdString();
    bool ended = false;
    const std::vector<TDecodedFile> files = Decode(result.Symbols, ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(files.size(), 4u);
    const std::pair<const char*, std::vector<QByteArray>> expected[] = {
        {"main.rc", {}}, {"resource.h", {"IDD_MAIN"}}, {"sub/strings.rc", {}}, {"sub/resource.h", {"IDS_OTHER"}}};
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].Name, QByteArray(expected[i].first)) << i;
        std::vector<QByteArray> names;
        for (const TDecodedSymbol& symbol : files[i].Symbols) names.push_back(symbol.Name);
        EXPECT_EQ(names, expected[i].second) << i;
    }
    // sub/resource.h hangs under strings.rc, the file that included it, at index 2.
    EXPECT_EQ(files[3].Parent, 2);
}

TEST(RcPreprocessorSymbolsTest, BuiltinHeadersDefineEveryNameTheWritersEmit)
{
    // The names the RC writers write symbolically (dialog styles, LANGUAGE, manifests, version info) and
    // every name of the default symbol sets.
    QStringList names = {
        "RT_MANIFEST", "VS_VERSION_INFO", "IDC_STATIC", "ID_FILE_NEW", "ID_EDIT_COPY", "ID_APP_ABOUT",
        "LANG_NEUTRAL", "SUBLANG_NEUTRAL", "SUBLANG_DEFAULT", "SUBLANG_SYS_DEFAULT", "SUBLANG_CUSTOM_DEFAULT",
        "SUBLANG_CUSTOM_UNSPECIFIED", "SUBLANG_UI_CUSTOM_DEFAULT", "MFT_STRING", "MFT_SEPARATOR", "MFT_MENUBREAK",
        "MFT_MENUBARBREAK", "MFT_RIGHTJUSTIFY", "MFS_GRAYED", "MFS_CHECKED", "MFS_DEFAULT", "VS_FF_DEBUG",
        "VS_FF_PRERELEASE", "VOS_NT_WINDOWS32", "VFT_APP", "VFT_DLL", "VFT2_UNKNOWN", "VFT2_DRV_PRINTER",
        "BS_3STATE", "BS_AUTO3STATE", "BS_AUTOCHECKBOX", "BS_AUTORADIOBUTTON", "BS_BITMAP", "BS_BOTTOM",
        "BS_CHECKBOX", "BS_COMMANDLINK", "BS_DEFCOMMANDLINK", "BS_DEFPUSHBUTTON", "BS_DEFSPLITBUTTON", "BS_FLAT",
        "BS_GROUPBOX", "BS_ICON", "BS_LEFT", "BS_LEFTTEXT", "BS_MULTILINE", "BS_NOTIFY", "BS_OWNERDRAW",
        "BS_PUSHBUTTON", "BS_PUSHLIKE", "BS_RADIOBUTTON", "BS_RIGHT", "BS_SPLITBUTTON", "BS_TOP", "BS_USERBUTTON",
        "CBS_AUTOHSCROLL", "CBS_DISABLENOSCROLL", "CBS_DROPDOWN", "CBS_DROPDOWNLIST", "CBS_HASSTRINGS",
        "CBS_LOWERCASE", "CBS_NOINTEGRALHEIGHT", "CBS_OEMCONVERT", "CBS_OWNERDRAWFIXED", "CBS_OWNERDRAWVARIABLE",
        "CBS_SIMPLE", "CBS_SORT", "CBS_UPPERCASE", "DS_3DLOOK", "DS_ABSALIGN", "DS_CENTER", "DS_CENTERMOUSE",
        "DS_CONTEXTHELP", "DS_CONTROL", "DS_FIXEDSYS", "DS_LOCALEDIT", "DS_MODALFRAME", "DS_NOFAILCREATE",
        "DS_NOIDLEMSG", "DS_SETFONT", "DS_SETFOREGROUND", "DS_SYSMODAL", "ES_AUTOHSCROLL", "ES_AUTOVSCROLL",
        "ES_CENTER", "ES_LEFT", "ES_LOWERCASE", "ES_MULTILINE", "ES_NOHIDESEL", "ES_NUMBER", "ES_OEMCONVERT",
        "ES_PASSWORD", "ES_READONLY", "ES_RIGHT", "ES_UPPERCASE", "ES_WANTRETURN", "LBS_COMBOBOX",
        "LBS_DISABLENOSCROLL", "LBS_EXTENDEDSEL", "LBS_HASSTRINGS", "LBS_MULTICOLUMN", "LBS_MULTIPLESEL",
        "LBS_NODATA", "LBS_NOINTEGRALHEIGHT", "LBS_NOREDRAW", "LBS_NOSEL", "LBS_NOTIFY", "LBS_OWNERDRAWFIXED",
        "LBS_OWNERDRAWVARIABLE", "LBS_SORT", "LBS_USETABSTOPS", "LBS_WANTKEYBOARDINPUT", "SBS_HORZ", "SBS_SIZEBOX",
        "SBS_SIZEBOXBOTTOMRIGHTALIGN", "SBS_SIZEBOXTOPLEFTALIGN", "SBS_SIZEGRIP", "SBS_VERT", "SS_BITMAP",
        "SS_BLACKFRAME", "SS_BLACKRECT", "SS_CENTER", "SS_CENTERIMAGE", "SS_ENDELLIPSIS", "SS_ENHMETAFILE",
        "SS_ETCHEDFRAME", "SS_ETCHEDHORZ", "SS_ETCHEDVERT", "SS_GRAYFRAME", "SS_GRAYRECT", "SS_ICON", "SS_LEFT",
        "SS_LEFTNOWORDWRAP", "SS_NOPREFIX", "SS_NOTIFY", "SS_OWNERDRAW", "SS_PATHELLIPSIS", "SS_REALSIZECONTROL",
        "SS_REALSIZEIMAGE", "SS_RIGHT", "SS_RIGHTJUST", "SS_SIMPLE", "SS_SUNKEN", "SS_USERITEM", "SS_WHITEFRAME",
        "SS_WHITERECT", "WS_BORDER", "WS_CAPTION", "WS_CHILD", "WS_CLIPCHILDREN", "WS_CLIPSIBLINGS", "WS_DISABLED",
        "WS_DLGFRAME", "WS_EX_ACCEPTFILES", "WS_EX_APPWINDOW", "WS_EX_CLIENTEDGE", "WS_EX_COMPOSITED",
        "WS_EX_CONTEXTHELP", "WS_EX_CONTROLPARENT", "WS_EX_DLGMODALFRAME", "WS_EX_LAYERED", "WS_EX_LAYOUTRTL",
        "WS_EX_LEFTSCROLLBAR", "WS_EX_MDICHILD", "WS_EX_NOACTIVATE", "WS_EX_NOINHERITLAYOUT",
        "WS_EX_NOPARENTNOTIFY", "WS_EX_RIGHT", "WS_EX_RTLREADING", "WS_EX_STATICEDGE", "WS_EX_TOOLWINDOW",
        "WS_EX_TOPMOST", "WS_EX_TRANSPARENT", "WS_EX_WINDOWEDGE", "WS_GROUP", "WS_HSCROLL", "WS_MAXIMIZE",
        "WS_MAXIMIZEBOX", "WS_MINIMIZE", "WS_MINIMIZEBOX", "WS_OVERLAPPED", "WS_POPUP", "WS_SYSMENU",
        "WS_TABSTOP", "WS_THICKFRAME", "WS_VISIBLE", "WS_VSCROLL", "LVS_REPORT", "TVS_HASLINES", "TBS_AUTOTICKS",
        "UDS_ARROWKEYS", "PBS_SMOOTH"};
    // Registers the compiled-in resource file named symbols, so its files can be listed under
    // ":/symbols".
    Q_INIT_RESOURCE(symbols);
    QDirIterator sets(QStringLiteral(":/symbols"));
    int fromSets = 0;
    while (sets.hasNext()) {
        QFile file(sets.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Each set line is NAME=value. Empty lines and lines starting with '_' are skipped, and a
        // line without '=' is taken whole, because left(-1) returns the entire array.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty() || line.startsWith('_')) continue;
            names << QString::fromLatin1(line.left(line.indexOf('=')));
            ++fromSets;
        }
    }
    // More than 500 names must come from the sets, so a missing or empty resource cannot let the
    // test pass on the hand-written list alone.
    EXPECT_GT(fromSets, 500);

    // The seven header names must all be known as built-ins.
    const QStringList builtins = TPreprocessor::BuiltinHeaderNames();
    for (const char* header : {"windows.h", "winres.h", "winresrc.h", "winuser.rh", "commctrl.h", "winver.h", "afxres.h"})
        EXPECT_TRUE(builtins.contains(QLatin1String(header))) << header;
    for (const char* header : {"windows.h", "winres.h", "afxres.h"}) {
        TPpFolder folder;
        // The script includes the header and commctrl.h, then lists every name, one per line. The
        // filter below drops numbers, parentheses and minus signs, so any token left over is a
        // name the headers did not define.
        const QByteArray script = QByteArray("#include <") + header + ">\n#include <commctrl.h>\n" +
                                  names.join(QLatin1Char('\n')).toLatin1() + "\n";
        const TPpResult result = folder.Script(script);
        EXPECT_EQ(result.Errors, 0) << header << result.Lines.join(QLatin1Char('\n')).toStdString();
        QStringList left;
        for (const TToken& token : result.Tokens)
            if (token.Kind != TTokenKind::Number && !token.IsPunct(u"(") && !token.IsPunct(u")") && !token.IsPunct(u"-"))
                left << token.Text;
        // IDC_STATIC comes with winres.h, the MFC command IDs with afxres.h.
        if (QByteArray(header) == "windows.h") left.removeAll(QStringLiteral("IDC_STATIC"));
        // removeIf drops every name starting with ID_, whether it came from the list or from the
        // sets.
        if (QByteArray(header) != "afxres.h")
            left.removeIf([](const QString& Name) { return Name.startsWith(QStringLiteral("ID_")); });
        EXPECT_TRUE(left.isEmpty()) << header << ": " << left.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(RcPreprocessorSymbolsTest, ReadsTheMingwWindowsHeaders)
{
    const QString include = QStringLiteral("/usr/share/mingw-w64/include");
    // The test is skipped when the headers are not installed at that path.
    if (!QFileInfo::exists(include + QStringLiteral("/windows.h"))) GTEST_SKIP() << "no mingw-w64 headers";
    TPpFolder folder;
    TPreprocessorOptions options;
    options.IncludeFolders = {include};
    // With NoDefaultIncludes the built-in headers are out of reach, so only the mingw-w64 files
    // can answer the include.
    options.NoDefaultIncludes = true;
    options.SymbolMode = true;
    options.Defines = {{QStringLiteral("SPECSTRINGS_H"), QString()}};
    const TPpResult result = folder.Script("#include <windows.h>\n"
                                           "IDOK WS_OVERLAPPEDWINDOW LANG_ENGLISH VS_FF_DEBUG\n"
                                           "#ifdef __GNUC__\nGNUC\n#endif\n",
                                           options);
    // Only the first ten message lines are printed, to keep a failure readable.
    EXPECT_EQ(result.Errors, 0) << result.Lines.mid(0, 10).join(QLatin1Char('\n')).toStdString();
    QStringList texts;
    for (const TToken& token : result.Tokens) texts << token.Text;
    // Only what the script itself wrote is left: nothing of the headers' C declarations.
    ASSERT_FALSE(texts.isEmpty());
    // IDOK expands to 1, so the script's own line comes first.
    EXPECT_EQ(texts.first(), QStringLiteral("1"));
    EXPECT_FALSE(texts.contains(QStringLiteral("GNUC"))); // the SDK's compiler is not the script's
    // Every token must come from file 0, the script.
    for (const TToken& token : result.Tokens) EXPECT_EQ(token.File, 0) << token.Text.toStdString();
    EXPECT_GT(result.Files.size(), 5u);
    // Every header found through the include folder must be read-only; index 0 is the script and
    // is not checked.
    for (size_t i = 1; i < result.Files.size(); ++i) EXPECT_TRUE(result.Files[i].ReadOnly) << i;
    bool ended = false;
    const std::vector<TDecodedFile> files = Decode(result.Symbols, ended);
    EXPECT_TRUE(ended);
    EXPECT_GT(files.size(), 5u);
}
