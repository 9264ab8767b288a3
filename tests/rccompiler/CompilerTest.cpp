/*
 * Google Test cases for the resource script compiler, run against its whole path. Scripts reach
 * the compiler as hand-built token lists through CompileTokens, or as files through
 * CompileWithOurs and RCW, which write or hand over a RES file. The tests then read that RES file
 * back into keyed records with ReadResRecords. Local helpers build tokens with simulated macro
 * expansions, parse single literals and expressions, and decode the symbol and file-map data that
 * symbol mode adds. Hosts derived from TTestCompilerHost gather errors and output lines, and some
 * override cancellation and in-memory delivery of the result.
 */
#include "CompilerSupport.h"
#include "platform/ByteBuilder.h"

#include <QHash>
#include <map>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace rc;

namespace {

// Tokens of Text where each identifier named in Macros stands for one expansion of that object-like
// macro, as the preprocessor would give it.
TTokens WithMacros(QStringView Text, const QHash<QString, QString>& Macros)
{
    // Expanded tokens replace the identifier in place. A plain token is copied unchanged, so Line,
    // LineStart and SpaceBefore stay as Tokenize gave them.
    TTokens tokens;
    // Counts expansions across the whole text, so two back-to-back uses of the same macro carry
    // different Expansion numbers and a parser can tell where one ends.
    uint32_t expansion = 0;
    for (TToken t : Tokenize(Text, 0)) {
        // The lookup runs for every token, but only an Identifier hit is expanded: a string or
        // number whose text matches a macro name is kept as written.
        const auto found = Macros.constFind(t.Text);
        if (t.Kind == TTokenKind::Identifier && found != Macros.cend()) {
            ++expansion;
            // The macro body is tokenized on its own, so its tokens carry the body's line numbers
            // until they are overwritten below.
            TTokens body = Tokenize(*found, 0);
            for (size_t i = 0; i < body.size(); ++i) {
                TToken b = body[i];
                // Every body token takes the line of the identifier it replaces, so diagnostics
                // point at the use of the macro, not into the body.
                b.Line = t.Line;
                // Only the first token of the expansion can start a line. For example, "(300)"
                // used at the start of a line yields "(" with LineStart set and "300" and ")"
                // without it.
                b.LineStart = i == 0 && t.LineStart;
                // The first token inherits the spacing before the macro name; later tokens keep
                // the spacing they had inside the body.
                b.SpaceBefore = i == 0 ? t.SpaceBefore : b.SpaceBefore;
                b.Macro = t.Text;
                b.Expansion = expansion;
                tokens.push_back(b);
            }
            continue;
        }
        tokens.push_back(t);
    }
    return tokens;
}

// A parser over Text (no preprocessing) for the small grammar pieces.
struct TParsed {
    // Member order is required: Diagnostics is built from Host and Parser from Tokens, and members
    // are initialized in declaration order.
    TTestCompilerHost Host;
    TDiagnostics Diagnostics{Host};
    TTokens Tokens;
    TParser Parser;
    // Tokens are made with no preprocessing, so an identifier reaches the parser as written rather
    // than as a value.
    explicit TParsed(QStringView Text) : Tokens(Tokenize(Text, 0)), Parser(Tokens, Diagnostics, TParserOptions()) {}
};

// Parses Literal as one string literal, checks that it is narrow and returns its bytes; a wide
// literal fails the expectation but its bytes are still returned.
QByteArray NarrowString(QStringView Literal)
{
    TParsed p(Literal);
    const TStringLiteral s = p.Parser.String();
    EXPECT_FALSE(s.Wide);
    return s.Bytes;
}

// Parses Literal as one string literal, checks that it is wide and returns its UTF-16 text.
QString WideString(QStringView Literal)
{
    TParsed p(Literal);
    const TStringLiteral s = p.Parser.String();
    EXPECT_TRUE(s.Wide);
    return s.Wide16;
}

} // namespace

TEST(RcCompilerTest, StringLiteralsReadTheWriterEscapes)
{
    // \a is 8, as the script writer writes it; \x takes two digits in narrow and four in wide strings.
    EXPECT_EQ(NarrowString(u"\"a\\ab\\tc\\r\\n\\\\\\\"\\0\""), QByteArray("a\x08" "b\tc\r\n\\\"\0", 10));
    // \xE9A takes only two hex digits, so it is byte E9 then 'A'. \101 is octal for 'A', and \0012
    // is octal \001 followed by the character '2'.
    EXPECT_EQ(NarrowString(u"\"\\xE9A\\101\\0012\""), QByteArray("\xE9" "AA\x01" "2"));
    // A doubled quote inside a literal stands for one quote character.
    EXPECT_EQ(NarrowString(u"\"say \"\"hi\"\"\""), QByteArray("say \"hi\""));
    // An unknown escape keeps both the backslash and the letter.
    EXPECT_EQ(NarrowString(u"\"\\q\""), QByteArray("\\q"));
    // In a wide literal \x takes four digits: \x0416A gives U+0416 and then 'A', while \x41 with
    // only two digits still gives 'A'.
    EXPECT_EQ(WideString(u"L\"\\x0416A\\x41\""), QString::fromUtf16(u"\u0416AA"));
    EXPECT_EQ(WideString(u"L\"say \"\"hi\"\"\""), QString::fromUtf16(u"say \"hi\""));
    // Narrow text is converted from its code page when text is wanted.
    TParsed p(u"\"caf\\xE9\"");
    // The byte E9 comes back as U+00E9 here, which is what the active code page maps it to.
    EXPECT_EQ(p.Parser.Text(), QString::fromUtf16(u"caf\u00E9"));
}

// Each case must be consumed completely (AtEnd). Value is the 32-bit result and IsLong records an
// L suffix anywhere in the expression.
TEST(RcCompilerTest, ExpressionsFollowCAndNotClearsStyleBits)
{
    struct {
        const char16_t* Text;
        uint32_t Value;
        bool Long;
    } cases[] = {
        {u"1+2*3", 7, false},   {u"(1+2)*3", 9, false}, {u"0x10|1&3", 0x11, false}, {u"-1", 0xFFFFFFFF, false},
        {u"~0x0F & 0xFF", 0xF0, false}, {u"010", 8, false}, {u"5L", 5, true}, {u"2 * 3UL", 6, true},
        {u"0xFFFFFFFF", 0xFFFFFFFF, false},
    };
    // For example, -1 wraps to 0xFFFFFFFF in 32 bits, 010 is octal 8, and 0x10|1&3 is 0x10|(1&3) =
    // 0x11 because & binds tighter than |.
    for (const auto& c : cases) {
        TParsed p(QString::fromUtf16(c.Text));
        const TExpression e = p.Parser.Expression();
        EXPECT_EQ(e.Value, c.Value) << QString::fromUtf16(c.Text).toStdString();
        EXPECT_EQ(e.IsLong, c.Long) << QString::fromUtf16(c.Text).toStdString();
        EXPECT_TRUE(p.Parser.AtEnd());
    }
    // NOT marks a value to clear rather than to set, the way style flags are written in scripts.
    TParsed style(u"NOT 0x10000000L | 0x40000000");
    const TExpression e = style.Parser.Expression();
    // Apply clears 0x10000000 and then sets 0x40000000: 0x50000000 becomes 0x40000000, and 1
    // becomes 0x40000001.
    EXPECT_EQ(e.Apply(0x50000000), 0x40000000u);
    EXPECT_EQ(e.Apply(0x00000001), 0x40000001u);
}

// Macro is kept only when an expression is exactly one macro's expansion, with nothing written
// around it.
TEST(RcCompilerTest, MacroNamesAreKeptForWholeExpansionsOnly)
{
    TTestCompilerHost host;
    TDiagnostics diagnostics(host);
    // IDC_C expands to "(300)", so its parentheses are inside the expansion and are not written in
    // the script.
    const TTokens tokens = WithMacros(u"IDC_A IDC_A+1 (IDC_B) IDC_C", {{"IDC_A", "100"}, {"IDC_B", "200"}, {"IDC_C", "(300)"}});
    TParser parser(tokens, diagnostics, TParserOptions());
    // Expression is called once per item, in order, on the same parser; each call continues where
    // the previous one stopped.
    EXPECT_EQ(parser.Expression().Macro, QString("IDC_A"));
    EXPECT_EQ(parser.Expression().Macro, QString()); // IDC_A+1
    EXPECT_EQ(parser.Expression().Macro, QString()); // parentheses written in the script
    const TExpression c = parser.Expression();
    // The name survives because all three tokens of "(300)" share one Macro and one Expansion
    // number.
    EXPECT_EQ(c.Macro, QString("IDC_C"));
    EXPECT_EQ(c.Value, 300u);
}

namespace {

// A tiny reader of the symbol data, as the program decodes it.
struct TReadSymbol {
    // Type and Id are written as text: an ordinal is shown as its decimal number ("14") and a name
    // as its string ("DATA").
    QString Type, Id, Symbol, File;
    // The script line on which the resource's statement stands.
    uint16_t Line;
    QStringList Children; // "name=id"
};

// Reads bytes up to and including a zero byte and returns them, without the zero, as Latin-1 text.
// It reads until it finds a zero or the reader stops it.
QString AnsiZ(TBinaryReader& R)
{
    QByteArray s;
    for (uint8_t c = R.ReadU8(); c != 0; c = R.ReadU8()) s.append(char(c));
    return QString::fromLatin1(s);
}

// Records follow one another until a record whose type is "$" followed by the word 0xFFFF; that
// pair ends the list.
std::vector<TReadSymbol> ReadSymbolMap(const QByteArray& Data)
{
    std::vector<TReadSymbol> list;
    TBinaryReader r(Data);
    for (;;) {
        TReadSymbol s;
        s.Type = AnsiZ(r);
        if (s.Type == u"$") {
            // The end marker must be exactly "$" then 0xFFFF; anything else after "$" fails the
            // expectation but still ends the loop.
            EXPECT_EQ(r.ReadU16(), 0xFFFF);
            break;
        }
        s.Id = AnsiZ(r);
        s.Symbol = AnsiZ(r);
        s.File = AnsiZ(r);
        // The line is a 16-bit word, so the line number written for a statement fits in 0..65535.
        s.Line = r.ReadU16();
        // Children are name and 16-bit ID pairs, and each record's list ends with its own "$" /
        // 0xFFFF pair.
        for (;;) {
            const QString name = AnsiZ(r);
            const uint16_t id = r.ReadU16();
            // Both halves must match to end the list, so a child actually named "$" with another
            // ID is still read as a child.
            if (name == u"$" && id == 0xFFFF) break;
            s.Children << QStringLiteral("%1=%2").arg(name).arg(id);
        }
        list.push_back(s);
    }
    // The decoded data must be used up exactly, with no bytes after the closing marker.
    EXPECT_TRUE(r.AtEnd());
    return list;
}

// Renders each file-map entry as "type name language file", joined by '|', so one comparison
// checks a whole map.
QString FileMapText(const QByteArray& Data)
{
    QStringList entries;
    TBinaryReader r(Data);
    while (!r.AtEnd()) {
        const QString type = ReadResIdent(r);
        const QString name = ReadResIdent(r);
        // The language is printed in hex without padding, so 0x0409 shows as "409".
        const uint16_t language = r.ReadU16();
        // The file name is UTF-16 text ending in a zero word.
        entries << QStringLiteral("%1 %2 %3 %4").arg(type, name).arg(language, 0, 16).arg(r.ReadUtf16Z());
    }
    return entries.join(u'|');
}

} // namespace

// The symbol resources are checked field by field against a script whose IDs come from macros, so
// names and numbers can both be checked.
TEST(RcCompilerTest, SymbolDataNamesResourcesChildrenAndFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("res");
    // A minimal icon file in the usual ICO layout: a 6-byte header for one image, then one 16-byte
    // entry. Its data starts at 6 + 16 = 22.
    QByteArray icon;
    Add16(icon, 0);
    Add16(icon, 1);
    Add16(icon, 1);
    // Width and height 16, no palette, reserved zero.
    icon.append("\x10\x10\0\0", 4);
    Add16(icon, 1);
    Add16(icon, 32);
    // The image is 4 bytes long ("PNG!") and starts at offset 22, just after the entry.
    Add32(icon, 4);
    Add32(icon, 22);
    icon.append("PNG!");
    ASSERT_TRUE(WriteAll(dir.filePath("res/app.ico"), icon));
    ASSERT_TRUE(WriteAll(dir.filePath("d.bin"), "data"));

    const QString script = u"IDI_APP ICON \"res\\\\app.ico\"\n"
                           u"DATA RCDATA d.bin\n"
                           u"1 ACCELERATORS\nBEGIN\n  \"a\", ID_CMD\n  \"b\", 5\nEND\n"
                           u"STRINGTABLE\nBEGIN\n  IDS_A \"x\"\n  17 \"y\"\n  IDS_B \"z\"\nEND\n"
                           u"IDR_TB TOOLBAR 16, 15\nBEGIN\n  BUTTON ID_CMD\n  SEPARATOR\nEND\n"_qs;
    const TTokens tokens =
        WithMacros(script, {{"IDI_APP", "100"}, {"ID_CMD", "200"}, {"IDS_A", "1"}, {"IDS_B", "18"}, {"IDR_TB", "300"}});
    TTestCompilerHost host;
    TCompileResult result;
    // The TCompileResult filled here feeds AddSymbolResources below; with the token list supplied,
    // the script text argument is left empty.
    const QByteArray res = CompileTokens(host, QString(), dir.path(), 0x0409, &result, &tokens);
    ASSERT_FALSE(res.isEmpty()) << host.Lines.join('\n').toStdString();

    std::vector<TResource> resources;
    // The bytes passed in become the first symbol resource as they are. Every symbol resource has
    // type "HWB" and language 0, whatever the script's language is.
    AddSymbolResources(resources, QByteArray("defs"), result);
    // Four resources with ordinals 200 to 203: the given data, the file map, the symbol map and
    // the noted TOOLBAR statement.
    ASSERT_EQ(resources.size(), 4u);
    for (const TResource& r : resources) {
        EXPECT_EQ(r.Type.Name, QString("HWB"));
        EXPECT_EQ(r.Language, 0);
    }
    // Ordinals are consecutive from 200, in the order listed above.
    EXPECT_EQ(resources[0].Name.Ordinal, 200);
    EXPECT_EQ(resources[0].Data, QByteArray("defs"));
    EXPECT_EQ(resources[1].Name.Ordinal, 201);
    // Icons give one entry, for the group; file names are as written, unescaped.
    EXPECT_EQ(FileMapText(resources[1].Data), QString("#14 #100 409 res\\app.ico|#10 DATA 409 d.bin"));

    EXPECT_EQ(resources[2].Name.Ordinal, 202);
    // One record per resource statement except string tables, in script order, then one record per
    // string block.
    const std::vector<TReadSymbol> symbols = ReadSymbolMap(resources[2].Data);
    ASSERT_EQ(symbols.size(), 6u);
    EXPECT_EQ(symbols[0].Type, QString("14"));
    EXPECT_EQ(symbols[0].Id, QString("100"));
    EXPECT_EQ(symbols[0].Symbol, QString("IDI_APP"));
    EXPECT_EQ(symbols[0].File, QString("test.rc"));
    EXPECT_EQ(symbols[0].Line, 1);
    EXPECT_EQ(symbols[1].Type, QString("10"));
    EXPECT_EQ(symbols[1].Id, QString("DATA"));
    EXPECT_EQ(symbols[1].Symbol, QString());
    // Accelerators are written with the ordinal of their type, 9; the record's Id would be "1",
    // from "1 ACCELERATORS".
    EXPECT_EQ(symbols[2].Type, QString("9"));
    EXPECT_EQ(symbols[2].Line, 3);
    // Only entries whose ID came from a macro become children: "b", 5 is a plain number and leaves
    // no child.
    EXPECT_EQ(symbols[2].Children, QStringList{"ID_CMD=200"});
    // The toolbar type is written as the ordinal 241.
    EXPECT_EQ(symbols[3].Type, QString("241"));
    EXPECT_EQ(symbols[3].Symbol, QString("IDR_TB"));
    EXPECT_EQ(symbols[3].Children, QStringList{"ID_CMD=200"});
    // String tables: one record per block, named by the block number.
    EXPECT_EQ(symbols[4].Type, QString("6"));
    // The block number is ID / 16 + 1: IDS_A = 1 is in block 1, while 17 and IDS_B = 18 are in
    // block 2, which lists only the macro-named 18.
    EXPECT_EQ(symbols[4].Id, QString("1"));
    EXPECT_EQ(symbols[4].Children, QStringList{"IDS_A=1"});
    EXPECT_EQ(symbols[5].Id, QString("2"));
    EXPECT_EQ(symbols[5].Children, QStringList{"IDS_B=18"});

    // The TOOLBAR statement is noted, by the toolbar's name and language: raw data of it would read
    // otherwise to some compilers.
    EXPECT_EQ(resources[3].Name.Ordinal, 203);
    // The expected record: 0xFFFF then 300 give the toolbar's ordinal name, then language 0x0409
    // and three zero words.
    QByteArray statement;
    for (uint32_t word : {0xFFFFu, 300u, 0x0409u, 0u, 0u, 0u}) Add16(statement, word);
    // Then the word TOOLBAR, each character widened to 16 bits, and a 32-bit zero after it.
    for (const char c : QByteArray("TOOLBAR")) Add16(statement, uint8_t(c));
    Add32(statement, 0);
    EXPECT_EQ(resources[3].Data.toHex(' ').toStdString(), statement.toHex(' ').toStdString());
}

TEST(RcCompilerTest, StringBlocksMergeAcrossStatements)
{
    TTestCompilerHost host;
    // The first two statements share language 0x0409, so IDs 1 and 2 end up in one block. The
    // third is under LANGUAGE 7, 1, which gives 0x0407 = (1 << 10) | 7.
    const QByteArray res = CompileTokens(host, u"STRINGTABLE { 1 \"a\" }\nSTRINGTABLE { 2 \"bc\" 16 L\"\\x0416\" }\n"
                                               u"LANGUAGE 7, 1\nSTRINGTABLE { 1 \"d\" }\n"_qs,
                                         QString());
    ASSERT_FALSE(res.isEmpty()) << host.Lines.join('\n').toStdString();
    const std::vector<TResRecord> records = ReadResRecords(res);
    ASSERT_EQ(records.size(), 3u);
    // A block always holds 16 slots, each a length word followed by that many UTF-16 characters.
    // Slot 0 (ID 0) is empty, slot 1 is "a" and slot 2 is "bc".
    QByteArray block1;
    Add16(block1, 0);
    Add16(block1, 1);
    Add16(block1, 'a');
    Add16(block1, 2);
    Add16(block1, 'b');
    Add16(block1, 'c');
    for (int i = 3; i < 16; ++i) Add16(block1, 0);
    // Keys read "type/name/language", with '#' before an ordinal and the language in four hex
    // digits.
    EXPECT_EQ(records[0].Key(), QString("#6/#1/0409"));
    EXPECT_EQ(records[0].Data.toHex(), block1.toHex());
    EXPECT_EQ(records[1].Key(), QString("#6/#2/0409"));
    // ID 16 is slot 0 of block 2: length 1 and then U+0416, as little-endian words 0100 1604.
    EXPECT_EQ(records[1].Data.mid(0, 4).toHex(), QByteArray("01001604"));
    EXPECT_EQ(records[2].Key(), QString("#6/#1/0407"));
}

TEST(RcCompilerTest, EmptyResourcesGoLastSoReadersSeeEveryRecord)
{
    TTestCompilerHost host;
    // Resource 1 is written with no data at all.
    const QByteArray res = CompileTokens(host, u"1 RCDATA { }\n2 RCDATA { 1 }\n"_qs, QString());
    const std::vector<TResRecord> records = ReadResRecords(res);
    ASSERT_EQ(records.size(), 2u);
    // The empty resource comes after the non-empty one, even though it appears first in the
    // script.
    EXPECT_EQ(records[0].Name, QString("#2"));
    EXPECT_EQ(records[1].Name, QString("#1"));
    EXPECT_TRUE(records[1].Data.isEmpty());
}

TEST(RcCompilerTest, BrokenScriptsGiveOneErrorWithItsLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An ICO header that claims five images in a file of only eight bytes.
    ASSERT_TRUE(WriteAll(dir.filePath("bad.ico"), QByteArray("\0\0\1\0\5\0xx", 8)));
    {
        // 3 GB without using the disk: refused from its size, as reading it would hold it all.
        QFile big(dir.filePath("sparse3g.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // resize extends the file without writing data, so the 3 GiB exist only as a size.
        ASSERT_TRUE(big.resize(int64_t(3) << 30));
    }
    // Entries that are no files: a read of them would never end (a device) or wait for a writer (a pipe).
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    // A symbolic link, so the name ends in .ico but leads to a character device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.ico")));
    struct {
        const char16_t* Script;
        int Line;
        const char* Text;
    } cases[] = {
        {u"1 RCDATA\nBEGIN\n  \"abc\nEND\n", 3, "unterminated or malformed string"},
        {u"STRINGTABLE\n  1 \"a\"\nEND\n", 2, "expected BEGIN"},
        {u"1 ACCELERATORS\nBEGIN\n  \"a\", 1\n", 3, "expected END, found end of file"},
        {u"1 RCDATA { 1 }\n{ 2 }\n", 2, "unknown statement"},
        {u"1 RCDATA\n{\n  99999999999\n}\n", 3, "invalid number"},
        {u"1 RCDATA { 1 / 0 }\n", 1, "division by zero"},
        {u"\x01\x02 @@ ICON\n", 1, "unknown statement"},
        {u"\n1 ICON \"missing.ico\"\n", 2, "file not found: missing.ico"},
        {u"1 ICON \"bad.ico\"\n", 1, "bad.ico: the file is damaged"},
        {u"\n\n1 RCDATA \"sparse3g.bin\"\n", 3,
         "file too large for a resource: sparse3g.bin has 3221225472 bytes, a resource at most 134217728"},
        {u"1 ICON \"sparse3g.bin\"\n", 1, "file too large for a resource: sparse3g.bin"},
        {u"1 BITMAP \"bad.ico\"\n", 1, "not a bitmap file"},
        {u"1 RCDATA \"/dev/zero\"\n", 1, "file not read: /dev/zero is a character device, not a regular file"},
        {u"\n1 BITMAP \"pipe\"\n", 2, "file not read: pipe is a pipe (FIFO), not a regular file"},
        {u"1 ICON \"zero.ico\"\n", 1, "file not read: zero.ico is a character device, not a regular file"},
        {u"1 RCDATA { 1 }\n1 RCDATA { 2 }\n", 2, "duplicate resource"},
        {u"STRINGTABLE { 1 \"a\"\n 1 \"b\" }\n", 2, "duplicate string ID 1"},
        {u"1 ACCELERATORS { \"ab\", 1 }\n", 1, "one character"},
        {u"X FONT \"bad.ico\"\n", 1, "needs a number"},
        // The font directory the compiler makes for the FONT statements meets the script's own.
        {u"5 FONT \"bad.ico\"\n\nFONTDIR 7 { 1 }\n", 3, "the font directory of the FONT statements"},
        {u"1 RCDATA", 1, "expected a file name"},
        {u"1", 1, "expected a resource type"},
        {u"1 RCDATA { ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1 }", 1, "too deeply nested"},
    };
    // Every case uses a fresh host. A script must produce no RES data and exactly one error,
    // starting "test.rc(line) : error RC" and containing the expected text.
    for (const auto& c : cases) {
        const QString script = QString::fromUtf16(c.Script);
        TTestCompilerHost host;
        const QByteArray res = CompileTokens(host, script, dir.path());
        EXPECT_TRUE(res.isEmpty()) << script.toStdString();
        ASSERT_EQ(host.Errors.size(), 1) << script.toStdString() << host.Lines.join('\n').toStdString();
        // The file name in each message is test.rc, the name CompileTokens reports for a script
        // given as text.
        const QString expected = QStringLiteral("test.rc(%1) : error RC").arg(c.Line);
        EXPECT_TRUE(host.Errors[0].startsWith(expected)) << host.Errors[0].toStdString();
        EXPECT_TRUE(host.Errors[0].contains(QLatin1String(c.Text))) << host.Errors[0].toStdString();
    }
}

// The compile holds every resource file it reads, then the RES made of them: one file, and all of them
// together, are refused from their sizes past what can be held (a file just under the old 2 GiB limit
// was read for half a minute and ended out of memory). A file read for statements in a row counts once.
TEST(RcCompilerTest, ResourceFilesPastWhatACompileHoldsAreRefusedFromTheirSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sparse files again: 0x7FFFFFF0 is 2147483632 bytes, just under 2 GiB; a.bin and b.bin are
    // 300 bytes each.
    for (const auto& [name, size] : {std::pair{"2g.bin", int64_t(0x7FFFFFF0)}, {"a.bin", int64_t(300)}, {"b.bin", int64_t(300)}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    struct {
        const char16_t* Script;
        int64_t FileLimit;
        int64_t FilesLimit;
        const char* Error; // the end of the one error; null for a script that compiles
    } cases[] = {
        {u"1 RCDATA \"2g.bin\"\n", rc::RcMaxResourceFileSize, rc::RcMaxResourceFilesSize,
         "(1) : error RC2012 : file too large for a resource: 2g.bin has 2147483632 bytes, a resource at most 134217728"},
        {u"1 RCDATA \"a.bin\"\n", 299, 1000, "a.bin has 300 bytes, a resource at most 299"},
        {u"1 RCDATA \"a.bin\"\n2 RCDATA \"a.bin\"\n3 RCDATA \"b.bin\"\n", 300, 600, nullptr},
        {u"1 RCDATA \"a.bin\"\n2 RCDATA \"b.bin\"\n3 RCDATA \"a.bin\"\n", 300, 899,
         "(3) : error RC2012 : file not read: a.bin would take the resource files of one compile past 899 bytes in all, "
         "with 600 read before it"},
    };
    // FileLimit caps each file and FilesLimit caps the sum of the files one compile reads.
    for (const auto& c : cases) {
        const QString script = QString::fromUtf16(c.Script);
        rc::TParserOptions options;
        options.FileLimit = c.FileLimit;
        options.FilesLimit = c.FilesLimit;
        TTestCompilerHost host;
        // The null pointers skip both the compile result and a supplied token list, so the script
        // text itself is tokenized.
        const QByteArray res = CompileTokens(host, script, dir.path(), 0x0409, nullptr, nullptr, options);
        // A case with no expected error must compile all three resources without error.
        if (!c.Error) {
            EXPECT_TRUE(host.Errors.isEmpty()) << script.toStdString() << host.Lines.join('\n').toStdString();
            EXPECT_EQ(ReadResRecords(res).size(), 3u) << script.toStdString();
            continue;
        }
        EXPECT_TRUE(res.isEmpty()) << script.toStdString();
        ASSERT_EQ(host.Errors.size(), 1) << script.toStdString() << host.Lines.join('\n').toStdString();
        EXPECT_TRUE(host.Errors[0].endsWith(QLatin1String(c.Error))) << host.Errors[0].toStdString();
    }
}

TEST(RcCompilerTest, SymbolModeAddsTheSymbolResources)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteAll(dir.filePath("resource.h"), "#define IDR_DATA 100\n#define ID_CMD 200\n"));
    ASSERT_TRUE(WriteAll(dir.filePath("d.bin"), "data"));
    ASSERT_TRUE(WriteAll(dir.filePath("app.rc"), "#include \"resource.h\"\n"
                                                 "IDR_DATA RCDATA \"d.bin\"\n"
                                                 "1 ACCELERATORS { \"a\", ID_CMD }\n"));
    // Values joined to their options or given as the next argument.
    TTestCompilerHost host;
    // /l 0x0407 sets the script's language and /fo names the output. The script comes last, and
    // its resources are keyed with that language below.
    const QStringList args{"test", "/v", "/s", "/r", "/dSPECSTRINGS_H", "/l", "0x0407", "/fo" + dir.filePath("app.res"),
                           dir.filePath("app.rc")};
    ASSERT_EQ(RCW(host, args), 0) << host.Lines.join('\n').toStdString();
    std::map<QString, TResRecord> byKey;
    // Records are keyed by type, name and language, so the checks below do not depend on record
    // order.
    for (const TResRecord& r : ReadResRecords(ReadAll(dir.filePath("app.res")))) byKey[r.Key()] = r;
    EXPECT_EQ(byKey.count("#10/#100/0407"), 1u);
    // The symbol resources keep language 0000 even though /l gave 0x0407.
    ASSERT_EQ(byKey.count("HWB/#200/0000"), 1u);
    EXPECT_TRUE(byKey["HWB/#200/0000"].Data.contains("IDR_DATA"));
    ASSERT_EQ(byKey.count("HWB/#201/0000"), 1u);
    // The file map records d.bin as written in the script, under the compile's language 407.
    EXPECT_EQ(FileMapText(byKey["HWB/#201/0000"].Data), QString("#10 #100 407 d.bin"));
    ASSERT_EQ(byKey.count("HWB/#202/0000"), 1u);
    const std::vector<TReadSymbol> symbols = ReadSymbolMap(byKey["HWB/#202/0000"].Data);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].Symbol, QString("IDR_DATA"));
    EXPECT_EQ(symbols[0].Line, 2);
    EXPECT_TRUE(symbols[0].File.endsWith("app.rc"));
    EXPECT_EQ(symbols[1].Children, QStringList{"ID_CMD=200"});
    // The host's ProgressCalls count must show at least one progress call during the compile.
    EXPECT_GT(host.ProgressCalls, 0);

    // Without /s there is no symbol data.
    TTestCompilerHost plain;
    // Compiled with no extra options, and none of its records may have type HWB.
    ASSERT_EQ(CompileWithOurs(plain, dir.filePath("app.rc"), dir.filePath("plain.res")), 0);
    for (const TResRecord& r : ReadResRecords(ReadAll(dir.filePath("plain.res")))) EXPECT_NE(r.Type, QString("HWB"));
}

TEST(RcCompilerTest, FailedCompilesWriteNoResFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteAll(dir.filePath("bad.rc"), "1 RCDATA { 1 }\n2 ICON \"none.ico\"\n"));
    TTestCompilerHost host;
    EXPECT_EQ(CompileWithOurs(host, dir.filePath("bad.rc"), dir.filePath("bad.res")), 1);
    ASSERT_EQ(host.Errors.size(), 1);
    EXPECT_TRUE(host.Errors[0].contains("bad.rc(2) : error RC")) << host.Errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.res")));

    // Each command line is refused with exit code 1 and exactly one error: an unknown option, a
    // language that is not a number, no script, and /fo with no value.
    const QStringList badLines[] = {{"test", "/q", "x.rc"}, {"test", "/l", "zz", "x.rc"}, {"test"}, {"test", "/fo"}};
    for (const QStringList& args : badLines) {
        TTestCompilerHost h;
        EXPECT_EQ(RCW(h, args), 1) << args.join(' ').toStdString();
        EXPECT_EQ(h.Errors.size(), 1) << args.join(' ').toStdString();
    }
}

// A host that no longer waits for the result (the window closing during an open) ends the compile
// early, whether it is reading lines (a big header of #defines) or compiling statements: nothing is
// written and no statements are handed over.
TEST(RcCompilerTest, ACancelledCompileStopsEarlyAndWritesNothing)
{
    class TCancellingHost : public TTestCompilerHost {
    public:
        bool Cancel = false;
        // mutable so the const Cancelled() can count how often the compile checks.
        mutable int Asked = 0;
        bool HandedOver = false;
        // Returning true asks the compile to stop; the count shows that the compile checked at
        // least once.
        bool Cancelled() const override
        {
            ++Asked;
            return Cancel;
        }
        // Records that compiled statements were handed to the host.
        void Compiled(TCompiledScript&) override { HandedOver = true; }
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray defines, statements;
    // 20000 lines make each file long enough that the compile checks for cancellation while still
    // working through it, in the #define lines for one file and in the statements for the other.
    for (int i = 1; i <= 20000; ++i) {
        defines += "#define SYMBOL_" + QByteArray::number(i) + " " + QByteArray::number(i) + "\n";
        statements += QByteArray::number(i) + " RCDATA { " + QByteArray::number(i) + " }\n";
    }
    // The one statement uses SYMBOL_1, so the defines file still compiles when it is not
    // cancelled.
    ASSERT_TRUE(WriteAll(dir.filePath("defines.rc"), defines + "1 RCDATA { SYMBOL_1 }\n"));
    ASSERT_TRUE(WriteAll(dir.filePath("statements.rc"), statements));
    for (const char* name : {"defines", "statements"}) {
        SCOPED_TRACE(name);
        const QString script = dir.filePath(QStringLiteral("%1.rc").arg(QLatin1String(name)));
        const QString res = dir.filePath(QStringLiteral("%1.res").arg(QLatin1String(name)));
        TCancellingHost cancelled;
        cancelled.Cancel = true;
        // Both files are compiled with /s. Cancelling gives exit code 1, no handover and no RES
        // file.
        EXPECT_EQ(CompileWithOurs(cancelled, script, res, {QStringLiteral("/s")}), 1);
        EXPECT_GT(cancelled.Asked, 0);
        EXPECT_FALSE(cancelled.HandedOver);
        EXPECT_FALSE(QFile::exists(res));
        // The same host, not cancelling, compiles it.
        TCancellingHost waiting;
        // A fresh host of the same class with Cancel left false compiles the same file.
        EXPECT_EQ(CompileWithOurs(waiting, script, res, {QStringLiteral("/s")}), 0) << waiting.Errors.join('\n').toStdString();
        EXPECT_TRUE(waiting.HandedOver);
        EXPECT_TRUE(QFile::exists(res));
    }
}

// A host that reads the compiled resources in memory is handed the bytes the RES file would hold, in
// symbol mode too, and nothing is written; a compile that fails hands nothing over.
TEST(RcCompilerTest, AHostKeepingTheResDataGetsTheFileBytesAndNoFile)
{
    class TKeepingHost : public TTestCompilerHost {
    public:
        // Asks for the RES bytes in memory, and the path given to the compile is then not written.
        bool KeepsResData() const override { return true; }
        // Each call is counted, so delivering the data twice would show as Taken == 2.
        void TakeResData(QByteArray Data) override
        {
            ++Taken;
            Res = std::move(Data);
        }
        int Taken = 0;
        QByteArray Res;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteAll(dir.filePath("resource.h"), "#define IDD_MAIN 100\n#define IDC_NAME 1001\n#define IDS_TITLE 7\n"));
    const struct {
        const char* name;
        QByteArray script;
        QStringList options;
        bool compiles;
    } cases[] = {
        {"plain", "1 RCDATA { 1, 2 }\nSTRINGTABLE { 3 \"three\" }\n", {}, true},
        {"symbol mode", "#include \"resource.h\"\nIDD_MAIN DIALOGEX 0, 0, 100, 50\nBEGIN\n  EDITTEXT IDC_NAME, 5, 5, 90, 12\nEND\n"
                        "STRINGTABLE { IDS_TITLE \"Title\" }\n",
         {QStringLiteral("/s")}, true},
        {"an error", "1 RCDATA { 1 \n", {QStringLiteral("/s")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its script to the first word of its name plus ".rc": plain.rc,
        // symbol.rc, an.rc.
        const QString script = dir.filePath(QString::fromLatin1(c.name).split(u' ').first() + QStringLiteral(".rc"));
        ASSERT_TRUE(WriteAll(script, c.script));
        const QString written = dir.filePath(QStringLiteral("written.res")), kept = dir.filePath(QStringLiteral("kept.res"));
        // Removed so that a file from an earlier case cannot pass the exists check.
        QFile::remove(written);
        TTestCompilerHost writing;
        TKeepingHost keeping;
        // Verbose: the compile tells its count.
        const QStringList options = c.options + QStringList{QStringLiteral("/v")};
        // The same script goes through a writing host and a keeping host with the same options, so
        // the two results can be compared byte for byte.
        EXPECT_EQ(CompileWithOurs(writing, script, written, options), c.compiles ? 0 : 1);
        EXPECT_EQ(CompileWithOurs(keeping, script, kept, options), c.compiles ? 0 : 1);
        EXPECT_FALSE(QFile::exists(kept));
        // Data is handed over once on success and not at all on failure.
        EXPECT_EQ(keeping.Taken, c.compiles ? 1 : 0);
        if (!c.compiles) continue;
        ASSERT_TRUE(QFile::exists(written)) << writing.Errors.join('\n').toStdString();
        EXPECT_EQ(keeping.Res, ReadAll(written));
        EXPECT_FALSE(ReadResRecords(keeping.Res).empty());
        // The count each tells is of the script's resources, as a build without symbols gives them: the
        // records of the symbols are not among them.
        qsizetype resources = 0;
        // The reported count excludes records of type HWB, which only symbol mode adds.
        for (const TResRecord& record : ReadResRecords(keeping.Res)) resources += record.Type != QLatin1String("HWB");
        EXPECT_TRUE(keeping.Lines.contains(QStringLiteral("Compiled %1 resources").arg(resources))) << keeping.Lines.join('\n').toStdString();
        EXPECT_TRUE(writing.Lines.contains(QStringLiteral("Wrote %1 (%2 resources)").arg(written).arg(resources)))
            << writing.Lines.join('\n').toStdString();
    }
}

TEST(RcCompilerTest, TopLevelVersionAndCharacteristicsApplyToLaterStatements)
{
    TTestCompilerHost host;
    // VERSION and CHARACTERISTICS at top level take effect only from where they stand. A
    // statement's own VERSION overrides the version and leaves the characteristics in force.
    const QByteArray res = CompileTokens(host, u"1 RCDATA { 1 }\nVERSION 5\nCHARACTERISTICS 7\nLANGUAGE 7, 1\n"
                                               u"2 RCDATA { 2 }\nSTRINGTABLE VERSION 9 { 1 \"a\" }\n"_qs,
                                         QString());
    std::map<QString, TResRecord> byKey;
    for (const TResRecord& r : ReadResRecords(res)) byKey[r.Key()] = r;
    ASSERT_EQ(byKey.size(), 3u) << host.Lines.join('\n').toStdString();
    // Resource 1 comes before VERSION 5, so it keeps version 0.
    EXPECT_EQ(byKey["#10/#1/0409"].Version, 0u);
    EXPECT_EQ(byKey["#10/#2/0407"].Version, 5u);
    EXPECT_EQ(byKey["#10/#2/0407"].Characteristics, 7u);
    // The string block has its own version 9, and the characteristics 7 and language 0x0407 from
    // the earlier top-level statements.
    EXPECT_EQ(byKey["#6/#1/0407"].Version, 9u);
    EXPECT_EQ(byKey["#6/#1/0407"].Characteristics, 7u);
}

// Statements no peer compiles the way the program's kinds read them.
TEST(RcCompilerTest, ToolbarsAndDialogIncludesHaveTheKindsLayouts)
{
    struct {
        const char16_t* Script;
        const char* Key;
        const char* Hex;
    } cases[] = {
        // Version 1, width, height, count, then the IDs (0 for a separator).
        {u"1 TOOLBAR 16, 15\nBEGIN\n  BUTTON 1000\n  SEPARATOR\n  BUTTON 1001\nEND\n", "#241/#1/0409",
         "01001000" "0f000300" "e8030000" "e903"},
        // The header's name is the data.
        {u"1 DLGINCLUDE \"res\\\\dlg.h\"\n", "#17/#1/0409", "7265735c646c672e6800"},
        {u"2 DLGINCLUDE { \"a.h\\0\" }\n", "#17/#2/0409", "612e6800"},
    };
    for (const auto& c : cases) {
        TTestCompilerHost host;
        // Each script must give exactly one record, with this key and exactly these data bytes.
        const QByteArray res = CompileTokens(host, QString::fromUtf16(c.Script), QString());
        const std::vector<TResRecord> records = ReadResRecords(res);
        ASSERT_EQ(records.size(), 1u) << host.Lines.join('\n').toStdString();
        EXPECT_EQ(records[0].Key(), QString::fromLatin1(c.Key));
        EXPECT_EQ(records[0].Data.toHex(), QByteArray(c.Hex));
    }
}

TEST(RcCompilerTest, FontDirectoryListsEachFontByItsOrdinal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 118-byte font header: bytes 0 and 1 make the little-endian version word 0x0200.
    QByteArray font(118, '\0');
    font[0] = 0x00;
    font[1] = 0x02;
    // Offsets 101 and 105 point to the device name at 118 and the face name at 122, which is 118
    // plus the 4 bytes of "DEV" and its zero.
    font[101] = 118; // device name
    font[105] = 122; // face name
    font += QByteArray("DEV", 4) + QByteArray("Face", 5);
    ASSERT_TRUE(WriteAll(dir.filePath("f.fnt"), font));
    TTestCompilerHost host;
    // The unquoted and the quoted file name are both accepted, and "10 8 { 1 }" is raw data of
    // type 8.
    const QByteArray res = CompileTokens(host, u"5 FONT f.fnt\n9 FONT \"f.fnt\"\n10 8 { 1 }\n"_qs, dir.path());
    std::map<QString, TResRecord> byKey;
    for (const TResRecord& r : ReadResRecords(res)) byKey[r.Key()] = r;
    ASSERT_EQ(byKey.count("#7/FONTDIR/0409"), 1u) << host.Lines.join('\n').toStdString();
    // Each directory entry is the first 113 header bytes followed by the two zero-terminated
    // names.
    const QByteArray entry = font.left(113) + QByteArray("DEV", 4) + QByteArray("Face", 5);
    // The directory is a count word and then, for each font, its ordinal word and its entry, in
    // script order.
    QByteArray expected;
    Add16(expected, 2); // the data of type 8 is no font statement
    Add16(expected, 5);
    expected += entry;
    Add16(expected, 9);
    expected += entry;
    EXPECT_EQ(byKey["#7/FONTDIR/0409"].Data.toHex(), expected.toHex());
}

// Narrow literals are bytes in the code page in force where they stand; as text they convert back.
TEST(RcCompilerTest, NarrowLiteralsFollowTheCodePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Windows-1251 bytes: C6 is U+0416; then a UTF-8 script with its mark, holding U+00E9.
    ASSERT_TRUE(WriteAll(dir.filePath("cp.rc"), "#pragma code_page(1251)\nSTRINGTABLE { 1 \"\xC6\\xC6\" }\n"
                                                "1 RCDATA { \"\xC6\" }\n"));
    ASSERT_TRUE(WriteAll(dir.filePath("utf8.rc"), "\xEF\xBB\xBFSTRINGTABLE { 1 \"caf\xC3\xA9\" }\n1 RCDATA { \"\xC3\xA9\" }\n"));
    // A UTF-16 script (as the Unicode writer makes them): narrow text keeps its characters; data
    // bytes go through the code page, '?' where it has none.
    const QString utf16 = QStringLiteral("STRINGTABLE { 1 \"\u03A9\u00E9\" }\n1 RCDATA { \"\u03A9\u00E9\" }\n");
    // The UTF-16 file begins with the little-endian byte order mark FF FE and holds the string's
    // UTF-16 words.
    ASSERT_TRUE(WriteAll(dir.filePath("utf16.rc"), QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)));
    struct {
        const char* Script;
        QString Text;
        QByteArray Bytes;
    } cases[] = {
        {"cp.rc", QString(2, QChar(0x0416)), QByteArray("\xC6")},
        {"utf8.rc", QStringLiteral("caf") + QChar(0xE9), QByteArray("\xC3\xA9")},
        {"utf16.rc", QString(QChar(0x03A9)) + QChar(0xE9), QByteArray("?\xE9")},
    };
    for (const auto& c : cases) {
        TTestCompilerHost host;
        // /c1252 sets 1252 as the code page, which applies where a script gives none of its own.
        ASSERT_EQ(CompileWithOurs(host, dir.filePath(c.Script), dir.filePath("out.res"), {"/c1252"}), 0)
            << host.Lines.join('\n').toStdString();
        std::map<QString, TResRecord> byKey;
        for (const TResRecord& r : ReadResRecords(ReadAll(dir.filePath("out.res")))) byKey[r.Key()] = r;
        // The expected block of ID 1: slot 0 empty, slot 1 the text with its length, slots 2 to 15
        // empty.
        QByteArray block;
        Add16(block, 0);
        Add16(block, c.Text.size());
        block.append(reinterpret_cast<const char*>(c.Text.utf16()), c.Text.size() * 2);
        for (int i = 2; i < 16; ++i) Add16(block, 0);
        // No /l is given, and these keys read language 0000.
        EXPECT_EQ(byKey["#6/#1/0000"].Data.toHex(), block.toHex()) << c.Script;
        // The RCDATA bytes differ by file: C6 kept under 1251, C3 A9 from the UTF-8 script, and
        // '?' then E9 from UTF-16 through 1252, where U+03A9 has no byte.
        EXPECT_EQ(byKey["#10/#1/0000"].Data.toHex(), c.Bytes.toHex()) << c.Script;
    }
}

// Forms the Windows compiler reads that other compilers refuse: each compiles like its plain form.
TEST(RcCompilerTest, WindowsCompilerFormsCompileLikeTheirPlainForms)
{
    struct {
        const char16_t* Script;
        const char16_t* Plain;
    } cases[] = {
        // A comma after a menu entry's ID with no option after it.
        {u"1 MENU\nBEGIN\n  MENUITEM \"New\", 100,\n  MENUITEM \"Exit\", 101,\nEND\n",
         u"1 MENU\nBEGIN\n  MENUITEM \"New\", 100\n  MENUITEM \"Exit\", 101\nEND\n"},
        {u"1 MENU\nBEGIN\n  POPUP \"File\",\n  BEGIN\n    MENUITEM \"a\", 1, GRAYED,\n  END\nEND\n",
         u"1 MENU\nBEGIN\n  POPUP \"File\"\n  BEGIN\n    MENUITEM \"a\", 1, GRAYED\n  END\nEND\n"},
        // A stray semicolon after a string table entry.
        {u"STRINGTABLE\nBEGIN\n  1 \"one\";\n  2, \"two\";;\nEND\n", u"STRINGTABLE\nBEGIN\n  1 \"one\"\n  2 \"two\"\nEND\n"},
        // A version part written with a fraction is its whole number.
        {u"1 VERSIONINFO\nFILEVERSION 2,50,4809.0\nPRODUCTVERSION 2.0, 1, 0., 7\nBEGIN\nEND\n",
         u"1 VERSIONINFO\nFILEVERSION 2,50,4809,0\nPRODUCTVERSION 2, 1, 0, 7\nBEGIN\nEND\n"},
        // DLGINIT is the ordinal type 240.
        {u"100 DLGINIT\nBEGIN\n  1001, 0x403, 6, 0\n  0x6261, 0x6463, 0x0065,\n  0\nEND\n",
         u"100 240\nBEGIN\n  1001, 0x403, 6, 0\n  0x6261, 0x6463, 0x0065,\n  0\nEND\n"},
    };
    // Both forms must compile, and the whole RES outputs must be equal byte for byte, not just the
    // record counts.
    for (const auto& c : cases) {
        TTestCompilerHost host;
        const QByteArray res = CompileTokens(host, QString::fromUtf16(c.Script), QString());
        ASSERT_FALSE(res.isEmpty()) << QString::fromUtf16(c.Script).toStdString() << host.Lines.join('\n').toStdString();
        TTestCompilerHost plainHost;
        const QByteArray plain = CompileTokens(plainHost, QString::fromUtf16(c.Plain), QString());
        ASSERT_FALSE(plain.isEmpty()) << plainHost.Lines.join('\n').toStdString();
        EXPECT_EQ(res.toHex(), plain.toHex()) << QString::fromUtf16(c.Script).toStdString();
    }
    TTestCompilerHost host;
    const std::vector<TResRecord> records =
        ReadResRecords(CompileTokens(host, u"100 DLGINIT { 0 }\n1 VERSIONINFO FILEVERSION 1,2,4809.0 BEGIN END\n"_qs, QString()));
    ASSERT_EQ(records.size(), 2u) << host.Lines.join('\n').toStdString();
    EXPECT_EQ(records[0].Key(), QString("#240/#100/0409"));
    // 48 bytes into the data are two little-endian 32-bit words: 0x00010002 for 1 and 2, and
    // 0x12C90000 for 4809 (0x12C9) and 0.
    EXPECT_EQ(records[1].Data.mid(40 + 8, 8).toHex(), QByteArray("02000100" "0000c912")) << "FILEVERSION 1.2.4809.0";
}

TEST(RcCompilerTest, StringsLongerThanATableHoldsAreCutWithAWarning)
{
    // 70000 characters is more than a slot's 16-bit length can hold.
    const QString script = QStringLiteral("STRINGTABLE\nBEGIN\n  1 \"short\"\n  7 \"%1\"\nEND\n").arg(QString(70000, QLatin1Char('x')));
    TTestCompilerHost host;
    const std::vector<TResRecord> records = ReadResRecords(CompileTokens(host, script, QString()));
    ASSERT_EQ(records.size(), 1u) << host.Errors.join('\n').toStdString();
    // The only output line is the warning, and there is no error.
    ASSERT_EQ(host.Lines.size(), 1) << host.Lines.join('\n').toStdString();
    EXPECT_TRUE(host.Lines[0].startsWith(QLatin1String("test.rc(4) : warning RC"))) << host.Lines[0].toStdString();
    EXPECT_TRUE(host.Lines[0].contains(QLatin1String("string 7 is 70000 characters long"))) << host.Lines[0].toStdString();
    TBinaryReader block(records[0].Data);
    int64_t at = 0;
    // Walks slots 0 to 6, each a length word plus two bytes per character: 2 + 12 + 5 × 2 puts
    // slot 7 at byte 24.
    for (int slot = 0; slot < 7; ++slot) at += 2 + 2 * int64_t(block.U16(at));
    EXPECT_EQ(block.U16(at), 0xFFFF);
    // String 7 is cut to 0xFFFF characters, and slots 8 to 15 follow as eight empty length words.
    EXPECT_EQ(records[0].Data.size(), at + 2 + 2 * 0xFFFF + 2 * 8);
}
