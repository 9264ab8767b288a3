// Where the compiler says each value of a statement was written: the characters at a token's place (and at a
// macro token's place in its #define) are the token as written, in scripts of every encoding.
#include "CompilerSupport.h"
#include "rccompiler/RcCompiledScript.h"
#include "rccompiler/RcSourceText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace value_places_test {

// Test host that keeps the compiled script the compiler hands to Compiled; Script stays empty when
// Compiled is never called, which Compile checks.
class TPlacesHost : public TTestCompilerHost {
public:
    // Empty until Compiled is called; each call replaces what an earlier one left.
    std::optional<rc::TCompiledScript> Script;
    // Moves the compiler's object out, so the argument is left moved-from after this call.
    void Compiled(rc::TCompiledScript& Compiled) override { Script = std::move(Compiled); }
};

// A compiled script with a cache of its source files: At decodes text at a place, reading and
// caching a file on first use; Value and ValueText find a value's tokens, which At then turns into
// text.
struct TCompiled {
    rc::TCompiledScript Script;
    // One TSourceText per file index, built the first time At asks for that file and reused after.
    QHash<int, rc::TSourceText> Texts;
    // Offset and Length are in the units TSourceText::Text takes. Besides returning that text, it
    // checks that the byte range ByteRange maps the place to, decoded on its own under the code
    // page in force at Offset, gives the same text, so both mappings must agree.
    QString At(int File, int Offset, int Length)
    {
        // The file is read from the path the compiled script records, so that file must still
        // exist the first time a place in it is asked for.
        if (!Texts.contains(File)) {
            QFile file(Script.Files[size_t(File)].Path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            Texts.insert(File, rc::TSourceText(file.readAll(), Script.Files[size_t(File)].Pieces));
        }
        qsizetype from = 0, to = 0;
        const rc::TSourceText& text = Texts[File];
        // A failed mapping is reported, but the text is still returned so the caller's own check
        // can show what was found.
        EXPECT_TRUE(text.ByteRange(Offset, Length, from, to));
        EXPECT_EQ(text.Text(Offset, Length), DecodeBytes(text, from, to, Offset));
        return text.Text(Offset, Length);
    }
    // Decodes the bytes From to To as one piece in the code page the place lies in, independently
    // of how Text decodes.
    static QString DecodeBytes(const rc::TSourceText& Text, qsizetype From, qsizetype To, int Offset)
    {
        return rc::DecodeSourceBytes(Text.Bytes().mid(From, To - From), Text.CodePageAt(Offset));
    }
    // The text from a value's first token to its last (all written in one file); "<none>" without the value.
    QString ValueText(const QString& Field, int Element, int Statement = -1)
    {
        // Statement -1 searches every statement; otherwise only the given one.
        const rc::TValuePlace* value = Value(Field, Element, Statement);
        if (!value || value->Tokens.empty()) return QStringLiteral("<none>");
        const rc::TTokenPlace& first = value->Tokens.front();
        const rc::TTokenPlace& last = value->Tokens.back();
        EXPECT_EQ(first.File, last.File);
        // The span runs from the first token's start to the last token's end, blanks and comments
        // between included. Example: tokens at 10 (length 6) and 20 (length 4) give At(file, 10,
        // 14).
        return At(first.File, first.Offset, last.Offset + last.Length - first.Offset);
    }
    // The value of the given statement (by index; -1: the first statement holding one).
    const rc::TValuePlace* Value(const QString& Field, int Element = -1, int Statement = -1) const
    {
        // Statements are searched in order and the first matching value is returned, so a later
        // duplicate is never found.
        for (size_t i = 0; i < Script.Statements.size(); ++i) {
            if (Statement >= 0 && size_t(Statement) != i) continue;
            const rc::TStatementPlace& statement = Script.Statements[i];
            for (const rc::TValuePlace& value : statement.Values)
                if (value.Field == Field && value.Element == Element) return &value;
        }
        return nullptr;
    }
};

// Writes Script's bytes as app.rc in Folder, compiles it to app.res there and returns the compiled
// script with an empty text cache. Failures are reported without stopping; with no script an empty
// one is returned, so later assertions fail rather than crash. Folder must outlive the result
// while At still reads files.
TCompiled Compile(const QString& Folder, const QByteArray& Script)
{
    const QString path = QDir(Folder).filePath(QStringLiteral("app.rc"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Script);
    // Closed before compiling, so every byte is on disk when the compiler reads the file.
    file.close();
    TPlacesHost host;
    // The arguments as a command line, the program name first and the script's path last.
    const int result = rc::RCW(host, {QStringLiteral("test"), QStringLiteral("/s"), QStringLiteral("/fo") + QDir(Folder).filePath(QStringLiteral("app.res")), path});
    // The host's collected errors are shown when the compile fails.
    EXPECT_EQ(result, 0) << host.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(host.Script.has_value());
    return TCompiled{host.Script ? std::move(*host.Script) : rc::TCompiledScript{}, {}};
}

// UTF-16 little-endian with its byte-order mark FF FE; each code unit goes low byte first, e.g.
// U+00E4 becomes E4 00. QString already holds characters beyond U+FFFF as surrogate pairs, so each
// unit is written as it is.
QByteArray Utf16Le(const QString& Text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : Text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

TEST(ValuePlaces, TokensAndMacroDefinitionsAreFoundInEveryEncoding)
{
    // String table entries whose text is a macro, an escape, characters outside ASCII, and whose ID is a macro.
    const QString script = QStringLiteral("#define NAME_STR \"N\u00e4me\"\r\n#define IDS_TWO 2\r\n"
                                          "STRINGTABLE\r\nBEGIN\r\n  1, NAME_STR  // one\r\n  3, \"\\0\"\r\n  IDS_TWO \"Tw\u00f6\"\r\nEND\r\n");
    const struct {
        const char* Name;
        QByteArray Bytes;
    } forms[] = {
        {"cp1252", QByteArray("#pragma code_page(1252)\r\n") + script.toLatin1()},
        {"utf8", QByteArray("#pragma code_page(65001)\r\n") + script.toUtf8()},
        {"utf8-bom", QByteArray("\xEF\xBB\xBF") + script.toUtf8()},
        {"utf16", Utf16Le(script)},
    };
    // Each form is compiled in a fresh temporary folder that lives through its checks, as At reads
    // the file lazily.
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        QTemporaryDir dir;
        TCompiled compiled = Compile(dir.path(), form.Bytes);
        // For string.text the element is the entry's string ID: 1, 3 and 2 in this script.
        const rc::TValuePlace* one = compiled.Value(QStringLiteral("string.text"), 1);
        ASSERT_TRUE(one);
        // The macro use is one token: Offset and Length give where NAME_STR is written, the Def
        // fields where its replacement lies in the #define.
        ASSERT_EQ(one->Tokens.size(), 1u);
        const rc::TTokenPlace& macro = one->Tokens[0];
        EXPECT_EQ(macro.Macro, QStringLiteral("NAME_STR"));
        EXPECT_EQ(compiled.At(macro.File, macro.Offset, macro.Length), QStringLiteral("NAME_STR"));
        EXPECT_EQ(compiled.At(macro.DefFile, macro.DefOffset, macro.DefLength), QStringLiteral("\"N\u00e4me\""));
        const rc::TValuePlace* three = compiled.Value(QStringLiteral("string.text"), 3);
        ASSERT_TRUE(three);
        // An entry written directly: no macro name and DefFile -1, since no #define gave it.
        const rc::TTokenPlace& nul = three->Tokens[0];
        EXPECT_TRUE(nul.Macro.isEmpty());
        EXPECT_EQ(nul.DefFile, -1);
        EXPECT_EQ(compiled.At(nul.File, nul.Offset, nul.Length), QStringLiteral("\"\\0\""));

        // The entry whose ID comes from IDS_TWO is found by the number the macro gives, 2.
        const rc::TValuePlace* two = compiled.Value(QStringLiteral("string.text"), 2);
        ASSERT_TRUE(two);
        ASSERT_EQ(two->Tokens.size(), 1u);
        EXPECT_EQ(compiled.At(two->Tokens[0].File, two->Tokens[0].Offset, two->Tokens[0].Length), QStringLiteral("\"Tw\u00f6\""));
        // The ID's token is the macro use; its definition place holds the number.
        const rc::TValuePlace* id = compiled.Value(QStringLiteral("string.id"), 2);
        ASSERT_TRUE(id);
        EXPECT_EQ(compiled.At(id->Tokens[0].DefFile, id->Tokens[0].DefOffset, id->Tokens[0].DefLength), QStringLiteral("2"));
    }
}

// Tokens made by ## or # are flagged Composed, and a literal split over lines by a backslash has
// Offset -1: neither claims text at one place of the file.
TEST(ValuePlaces, ComposedTokensAndSplicesClaimNoText)
{
    QTemporaryDir dir;
    // CAT(1, 0) pastes to the ID 10 and STR(ten) makes the string; entry 11's literal continues
    // past a backslash and CRLF.
    TCompiled compiled = Compile(dir.path(), "#define CAT(a, b) a ## b\r\n#define STR(x) #x\r\n"
                                             "STRINGTABLE\r\nBEGIN\r\n  CAT(1, 0) STR(ten)\r\n  11 \"ele\\\r\nven\"\r\nEND\r\n");
    const rc::TValuePlace* ten = compiled.Value(QStringLiteral("string.text"), 10);
    ASSERT_TRUE(ten);
    for (const rc::TTokenPlace& token : ten->Tokens) EXPECT_TRUE(token.Composed);
    const rc::TValuePlace* id = compiled.Value(QStringLiteral("string.id"), 10);
    ASSERT_TRUE(id);
    for (const rc::TTokenPlace& token : id->Tokens) EXPECT_TRUE(token.Composed);
    const rc::TValuePlace* eleven = compiled.Value(QStringLiteral("string.text"), 11);
    ASSERT_TRUE(eleven);
    ASSERT_EQ(eleven->Tokens.size(), 1u);
    // The spliced literal has no single place, so its Offset is -1.
    EXPECT_EQ(eleven->Tokens[0].Offset, -1);
}

TEST(ValuePlaces, MenuAndAcceleratorEntriesByIndex)
{
    // Entries numbered in preorder across pop-ups; a pop-up's own value stops before its block. Options
    // separated by commas or blanks, a trailing comma, a macro ID and fields left empty in MENUEX.
    const QString script = QStringLiteral(
        "#define IDM_OPEN 40001\r\n"
        "1 MENU\r\nBEGIN\r\n"
        "  POPUP \"&F\u00efle\", GRAYED HELP\r\n  BEGIN\r\n"
        "    MENUITEM \"&Open\\tCtrl+O\", IDM_OPEN, CHECKED,   GRAYED  // opens\r\n"
        "    MENUITEM SEPARATOR\r\n"
        "    MENUITEM \"Save  As...\", 0x9C42L,\r\n"
        "  END\r\n"
        "  MENUITEM \"&Help\", 3\r\n"
        "END\r\n"
        "2 MENUEX\r\nBEGIN\r\n"
        "  POPUP \"&Edit\", 7, , 0x8, 99\r\n  BEGIN\r\n"
        "    MENUITEM \"&Cut\", IDM_OPEN, 0, 3\r\n"
        "  END\r\n"
        "END\r\n"
        "3 ACCELERATORS\r\nBEGIN\r\n"
        "  \"N\", IDM_OPEN, VIRTKEY, CONTROL   // new\r\n"
        "  \"^Q\", 5\r\n"
        "  0x70, 6, VIRTKEY ALT,NOINVERT\r\n"
        "END\r\n");
    const struct {
        const char* Name;
        QByteArray Bytes;
    } forms[] = {
        {"cp1252", QByteArray("#pragma code_page(1252)\r\n") + script.toLatin1()},
        {"utf8", QByteArray("#pragma code_page(65001)\r\n") + script.toUtf8()},
        {"utf16", Utf16Le(script)},
    };
    // Statement 0 is the MENU, 1 the MENUEX (its entries counted from 0 again), 2 the table.
    const struct {
        // Index into Script.Statements; element numbers restart in each statement.
        int Statement;
        const char* Field;
        int Element;
        const char16_t* Text;
    } values[] = {
        {0, "item", 0, u"POPUP \"&F\u00efle\", GRAYED HELP"},
        {0, "item.text", 0, u"\"&F\u00efle\""},
        {0, "item.options", 0, u"GRAYED HELP"},
        {0, "item.id", 0, u"<none>"},
        {0, "item", 1, u"MENUITEM \"&Open\\tCtrl+O\", IDM_OPEN, CHECKED,   GRAYED"},
        {0, "item.id", 1, u"IDM_OPEN"},
        {0, "item.options", 1, u"CHECKED,   GRAYED"},
        {0, "item", 2, u"MENUITEM SEPARATOR"},
        {0, "item.text", 2, u"<none>"},
        {0, "item.text", 3, u"\"Save  As...\""},
        {0, "item.id", 3, u"0x9C42L"},
        {0, "item", 3, u"MENUITEM \"Save  As...\", 0x9C42L,"}, // the comma ending its options is its own
        {0, "item.options", 3, u"<none>"},
        {0, "item", 4, u"MENUITEM \"&Help\", 3"},
        {0, "item", 5, u"<none>"},
        {1, "item", 0, u"POPUP \"&Edit\", 7, , 0x8, 99"},
        {1, "item.id", 0, u"7"},
        {1, "item.type", 0, u"<none>"},
        {1, "item.state", 0, u"0x8"},
        {1, "item.helpid", 0, u"99"},
        {1, "item.type", 1, u"0"},
        {1, "item.state", 1, u"3"},
        {1, "item.helpid", 1, u"<none>"},
        {2, "accel", 0, u"\"N\", IDM_OPEN, VIRTKEY, CONTROL"},
        {2, "accel.key", 0, u"\"N\""},
        {2, "accel.id", 0, u"IDM_OPEN"},
        {2, "accel.options", 0, u"VIRTKEY, CONTROL"},
        {2, "accel", 1, u"\"^Q\", 5"},
        {2, "accel.options", 1, u"<none>"},
        {2, "accel.key", 2, u"0x70"},
        {2, "accel.options", 2, u"VIRTKEY ALT,NOINVERT"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        QTemporaryDir dir;
        TCompiled compiled = Compile(dir.path(), form.Bytes);
        ASSERT_EQ(compiled.Script.Statements.size(), 3u);
        for (const auto& value : values) {
            SCOPED_TRACE(std::to_string(value.Statement) + " " + value.Field + " " + std::to_string(value.Element));
            // The statement is given so that equal element numbers in the other statements are not
            // matched.
            EXPECT_EQ(compiled.ValueText(QString::fromLatin1(value.Field), value.Element, value.Statement),
                      QString::fromUtf16(value.Text));
        }
        // Element 0 of the table is the "N" entry, whose ID is written as IDM_OPEN.
        const rc::TValuePlace* macro = compiled.Value(QStringLiteral("accel.id"), 0, 2);
        ASSERT_TRUE(macro);
        EXPECT_EQ(macro->Tokens[0].Macro, QStringLiteral("IDM_OPEN"));
        EXPECT_EQ(compiled.At(macro->Tokens[0].DefFile, macro->Tokens[0].DefOffset, macro->Tokens[0].DefLength), QStringLiteral("40001"));
    }
}

// The values of a VERSIONINFO: every number of a version (one macro gives all four: each number's place in
// its #define), the flags of the branch the preprocessor kept, block names, and each VALUE whole, its key, its
// data and each item of it.
TEST(ValuePlaces, VersionInfoValuesAndTheirItems)
{
    // The script leaves _DEBUG undefined here, so the test expects the #else branch's flags and
    // nothing from the other branch.
    const QString script = QStringLiteral(
        "#define VERSION_STR \"5.\u00e45.3\"\r\n#define VERSION_WORDS 5, 5, 3, 0\r\n#define VOS_NT_WINDOWS32 0x00040004L\r\n"
        "1 VERSIONINFO\r\nFILEVERSION\tVERSION_WORDS\r\nPRODUCTVERSION 1,2,0x3\r\n#ifdef _DEBUG\r\n FILEFLAGS 0x1L\r\n#else\r\n"
        " FILEFLAGS 0x0L\r\n#endif\r\nFILEOS VOS_NT_WINDOWS32\r\nBEGIN\r\n\tBLOCK\t\"StringFileInfo\"\r\n\tBEGIN\r\n"
        "\t\tBLOCK \"040904b0\"\r\n\t\tBEGIN\r\n\t\t\tVALUE\t\"CompanyName\",\t\"Demo\\0\"\r\n"
        "\t\t\tVALUE\t\"FileVersion\",\tVERSION_STR \"\\0\" // as built\r\n\t\tEND\r\n\tEND\r\n"
        "\tBLOCK\t\"VarFileInfo\"\r\n\tBEGIN\r\n\t\tVALUE \"Translation\", 0x409,\t1200\r\n\tEND\r\nEND\r\n");
    const struct {
        const char* Name;
        QByteArray Bytes;
    } forms[] = {
        {"cp1252", QByteArray("#pragma code_page(1252)\r\n") + script.toLatin1()},
        {"utf16", Utf16Le(script)},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        QTemporaryDir dir;
        TCompiled compiled = Compile(dir.path(), form.Bytes);
        // Same span rule as ValueText, but for a value found by any lookup, including a null one.
        auto text = [&](const rc::TValuePlace* Value) -> QString {
            if (!Value || Value->Tokens.empty()) return QStringLiteral("<none>");
            const rc::TTokenPlace &first = Value->Tokens.front(), &last = Value->Tokens.back();
            EXPECT_EQ(first.File, last.File);
            return compiled.At(first.File, first.Offset, last.Offset + last.Length - first.Offset);
        };
        // Only meaningful for a macro token, whose Def fields give its place in the #define.
        auto definition = [&](const rc::TTokenPlace& Token) { return compiled.At(Token.DefFile, Token.DefOffset, Token.DefLength); };

        // One macro, four numbers: each number is the macro where the script uses it, and its own token in the #define.
        const char* const words[] = {"5", "5", "3", "0"};
        // fileversion.0 to .3 are the four numbers; each is one token, the macro use, whose
        // definition place is that number in "5, 5, 3, 0".
        for (int i = 0; i < 4; ++i) {
            const rc::TValuePlace* part = compiled.Value(QStringLiteral("fileversion.%1").arg(i));
            ASSERT_TRUE(part) << i;
            ASSERT_EQ(part->Tokens.size(), 1u) << i;
            EXPECT_EQ(part->Tokens[0].Macro, QStringLiteral("VERSION_WORDS"));
            EXPECT_EQ(text(part), QStringLiteral("VERSION_WORDS"));
            EXPECT_EQ(definition(part->Tokens[0]), QLatin1String(words[i])) << i;
        }
        // The whole FILEVERSION holds the expansion's seven tokens: four numbers and the three
        // commas between them.
        EXPECT_EQ(compiled.Value(QStringLiteral("fileversion"))->Tokens.size(), 7u);
        EXPECT_EQ(text(compiled.Value(QStringLiteral("productversion"))), QStringLiteral("1,2,0x3"));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("productversion.2"))), QStringLiteral("0x3"));
        // Only three numbers are written for PRODUCTVERSION, so no fourth value exists.
        EXPECT_FALSE(compiled.Value(QStringLiteral("productversion.3")));
        // Only the branch the preprocessor kept.
        EXPECT_EQ(text(compiled.Value(QStringLiteral("fileflags"))), QStringLiteral("0x0L"));
        const rc::TValuePlace* os = compiled.Value(QStringLiteral("fileos"));
        EXPECT_EQ(text(os), QStringLiteral("VOS_NT_WINDOWS32"));
        EXPECT_EQ(definition(os->Tokens[0]), QStringLiteral("0x00040004L"));
        // The script has no FILETYPE line, so no value is recorded for it.
        EXPECT_FALSE(compiled.Value(QStringLiteral("filetype")));

        // Block elements are numbered in the order the blocks appear, nested ones included: 0, 1
        // and 2.
        EXPECT_EQ(text(compiled.Value(QStringLiteral("block"), 0)), QStringLiteral("\"StringFileInfo\""));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("block"), 1)), QStringLiteral("\"040904b0\""));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("block"), 2)), QStringLiteral("\"VarFileInfo\""));

        EXPECT_EQ(text(compiled.Value(QStringLiteral("value"), 0)), QStringLiteral("VALUE\t\"CompanyName\",\t\"Demo\\0\""));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("value.key"), 0)), QStringLiteral("\"CompanyName\""));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("value.data"), 0)), QStringLiteral("\"Demo\\0\""));
        // A string item is its adjacent literals, the macro's among them.
        const rc::TValuePlace* version = compiled.Value(QStringLiteral("value.item"), rc::VersionItemElement(1, 0));
        ASSERT_TRUE(version);
        ASSERT_EQ(version->Tokens.size(), 2u);
        EXPECT_EQ(version->Tokens[0].Macro, QStringLiteral("VERSION_STR"));
        EXPECT_EQ(definition(version->Tokens[0]), QStringLiteral("\"5.\u00e45.3\""));
        // The macro token's literal is decoded in the code page in force where it is defined.
        EXPECT_EQ(rc::LiteralTokenText(version->Tokens[0].Text, compiled.Texts[version->Tokens[0].DefFile].CodePageAt(version->Tokens[0].DefOffset)),
                  QStringLiteral("5.\u00e45.3"));
        // The escape gives one NUL character whatever the code page, so 1252 is passed as it
        // stands.
        EXPECT_EQ(rc::LiteralTokenText(version->Tokens[1].Text, 1252), QString(QChar(0)));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("value"), 1)), QStringLiteral("VALUE\t\"FileVersion\",\tVERSION_STR \"\\0\""));
        // The two adjacent literals are one item, so VALUE 1 has no item 1.
        EXPECT_FALSE(compiled.Value(QStringLiteral("value.item"), rc::VersionItemElement(1, 1)));

        // The data of the Translation VALUE spans both numbers with the comma and tab between
        // them; each number is its own item.
        EXPECT_EQ(text(compiled.Value(QStringLiteral("value.data"), 2)), QStringLiteral("0x409,\t1200"));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("value.item"), rc::VersionItemElement(2, 0))), QStringLiteral("0x409"));
        EXPECT_EQ(text(compiled.Value(QStringLiteral("value.item"), rc::VersionItemElement(2, 1))), QStringLiteral("1200"));
        // The script has three VALUE lines, numbered 0 to 2.
        EXPECT_FALSE(compiled.Value(QStringLiteral("value"), 3));
    }
}

// The text of a value as the file holds it: its first token's start to its last token's end.
QString ValueText(TCompiled& Compiled, const rc::TValuePlace& Value)
{
    // Value must hold at least one token: front and back of an empty list are undefined.
    const rc::TTokenPlace& first = Value.Tokens.front();
    const rc::TTokenPlace& last = Value.Tokens.back();
    EXPECT_EQ(first.File, last.File);
    return Compiled.At(first.File, first.Offset, last.Offset + last.Length - first.Offset);
}

TEST(ValuePlaces, DialogValuesAndEachControlsFields)
{
    // Both statements, every optional statement, memory flags before the coordinates, a comment and a
    // continuation line among the controls, an ID from a macro, creation data.
    const QString script = QStringLiteral(
        "#define IDC_NAME 1001\r\n#define DS_MODALFRAME 0x80L\r\n"
        "1 DIALOG DISCARDABLE  0, 0, 186, 80\r\n"
        "STYLE DS_MODALFRAME | 0x80000000L\r\n"
        "CAPTION \"Gr\u00f6\u00dfe\"\r\n"
        "FONT 8, \"MS Shell Dlg\"\r\n"
        "CLASS \"Cls\"\r\n"
        "MENU 7\r\n"
        "BEGIN\r\n"
        "    // the OK button\r\n"
        "    DEFPUSHBUTTON   \"OK\",1,75,55,50,14\r\n"
        "    EDITTEXT        IDC_NAME,50,20,130,12,0x20 |\r\n"
        "                    0x80\r\n"
        "END\r\n"
        "2 DIALOGEX 1, 2, 3, 4, 55\r\n"
        "EXSTYLE 0x8\r\n"
        "FONT 9, \"Tahoma\", 700, 1, 0x1\r\n"
        "BEGIN\r\n"
        "    CONTROL \"t\", 5, \"Button\", 0x3, 6, 7, 8, 9, 0x200, 77 BEGIN 1, 2 END\r\n"
        "    ICON 3, 6, 1, 2\r\n"
        "END\r\n");
    // Element -1 marks values of the statement itself; a control's values carry its index in its
    // statement.
    const struct {
        const char* Field;
        int Element;
        int Statement; // 0: the DIALOG, 1: the DIALOGEX
        QString Text;
    } values[] = {
        {"keyword", -1, 0, QStringLiteral("DIALOG")},
        {"memoryflags", -1, 0, QStringLiteral("DISCARDABLE")},
        {"x", -1, 0, QStringLiteral("0")},
        {"cx", -1, 0, QStringLiteral("186")},
        {"cy", -1, 0, QStringLiteral("80")},
        {"style", -1, 0, QStringLiteral("DS_MODALFRAME | 0x80000000L")},
        {"caption", -1, 0, QStringLiteral("\"Gr\u00f6\u00dfe\"")},
        {"font.size", -1, 0, QStringLiteral("8")},
        {"font.face", -1, 0, QStringLiteral("\"MS Shell Dlg\"")},
        {"class", -1, 0, QStringLiteral("\"Cls\"")},
        {"menu", -1, 0, QStringLiteral("7")},
        {"control", 0, 0, QStringLiteral("DEFPUSHBUTTON   \"OK\",1,75,55,50,14")},
        {"control.keyword", 0, 0, QStringLiteral("DEFPUSHBUTTON")},
        {"control.text", 0, 0, QStringLiteral("\"OK\"")},
        {"control.y", 0, 0, QStringLiteral("55")},
        {"control.cy", 0, 0, QStringLiteral("14")},
        {"control", 1, 0, QStringLiteral("EDITTEXT        IDC_NAME,50,20,130,12,0x20 |\r\n                    0x80")},
        {"control.id", 1, 0, QStringLiteral("IDC_NAME")},
        {"control.x", 1, 0, QStringLiteral("50")},
        {"control.style", 1, 0, QStringLiteral("0x20 |\r\n                    0x80")},
        {"keyword", -1, 1, QStringLiteral("DIALOGEX")},
        {"helpid", -1, 1, QStringLiteral("55")},
        {"exstyle", -1, 1, QStringLiteral("0x8")},
        {"font.weight", -1, 1, QStringLiteral("700")},
        {"font.italic", -1, 1, QStringLiteral("1")},
        {"font.charset", -1, 1, QStringLiteral("0x1")},
        {"control", 0, 1, QStringLiteral("CONTROL \"t\", 5, \"Button\", 0x3, 6, 7, 8, 9, 0x200, 77 BEGIN 1, 2 END")},
        {"control.class", 0, 1, QStringLiteral("\"Button\"")},
        {"control.style", 0, 1, QStringLiteral("0x3")},
        {"control.exstyle", 0, 1, QStringLiteral("0x200")},
        {"control.helpid", 0, 1, QStringLiteral("77")},
        {"control.data", 0, 1, QStringLiteral("BEGIN 1, 2 END")},
        {"control.text", 1, 1, QStringLiteral("3")},
        {"control.y", 1, 1, QStringLiteral("2")},
    };
    const struct {
        const char* Name;
        QByteArray Bytes;
    } forms[] = {
        {"cp1252", QByteArray("#pragma code_page(1252)\r\n") + script.toLatin1()},
        {"utf16", Utf16Le(script)},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        QTemporaryDir dir;
        TCompiled compiled = Compile(dir.path(), form.Bytes);
        // The #define lines make no statement, leaving the DIALOG and the DIALOGEX.
        ASSERT_EQ(compiled.Script.Statements.size(), 2u);
        for (const auto& v : values) {
            SCOPED_TRACE(v.Field);
            // Unlike Value, this search keeps the last match in the statement.
            const rc::TValuePlace* found = nullptr;
            for (const rc::TValuePlace& value : compiled.Script.Statements[size_t(v.Statement)].Values)
                if (value.Field == QLatin1String(v.Field) && value.Element == v.Element) found = &value;
            ASSERT_TRUE(found);
            // A value spanning a continuation line holds the CRLF and indentation as written.
            EXPECT_EQ(ValueText(compiled, *found), v.Text);
        }
        // The ID from a macro: its #define holds the number.
        const rc::TValuePlace* id = compiled.Value(QStringLiteral("control.id"), 1);
        ASSERT_TRUE(id);
        EXPECT_EQ(compiled.At(id->Tokens[0].DefFile, id->Tokens[0].DefOffset, id->Tokens[0].DefLength), QStringLiteral("1001"));
        // An ICON line without a size records none.
        for (const rc::TValuePlace& value : compiled.Script.Statements[1].Values)
            EXPECT_FALSE(value.Element == 1 && (value.Field == QLatin1String("control.cx") || value.Field == QLatin1String("control.style")));
    }
}


} // namespace value_places_test
