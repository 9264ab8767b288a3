/*
 * Turns the token list of a resource script into compiled resources. ParseScript walks the
 * statements, reads each one's name, type and memory flags, and hands it to a per-type Compile
 * function, which calls back into the parser's token, expression, string and file helpers. All of
 * these helpers share TImpl's cursor Pos, so every Accept, Expect and Next moves the same
 * position. Emitted resources are indexed by type, name and language so that duplicates are
 * reported. When a statement ends, its token range, values and resources are recorded as a
 * TStatementPlace. TDataBuilder writes the little-endian words, dwords and UTF-16 text that
 * resource data is built from.
 */
#include "RcParser.h"
#include "platform/CNumbers.h"
#include "RcFileRead.h"
#include "platform/FileKinds.h"

#include "RcStatements.h"

#include "RcScriptConventions.h"
#include "../platform/CodePages.h"
#include "../platform/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <QHash>

namespace rc {

namespace {

uint32_t EffectiveCodePage(uint32_t CodePage)
{
    // A code page of 0 means the ANSI default that RCAnsiCodePage returns; any other value is used
    // as given.
    return CodePage == 0 ? RCAnsiCodePage() : CodePage;
}

bool IsOctal(QChar C) { return C >= u'0' && C <= u'7'; }

int HexDigit(QChar C)
{
    // Returns the digit's value 0–15, or -1 for a non-hex character; callers use the -1 to stop
    // reading digits.
    if (C >= u'0' && C <= u'9') return C.unicode() - u'0';
    if (C >= u'a' && C <= u'f') return C.unicode() - u'a' + 10;
    if (C >= u'A' && C <= u'F') return C.unicode() - u'A' + 10;
    return -1;
}

// The key of a resource for duplicate detection.
QString ResourceKey(const TNameOrdinal& Type, const TNameOrdinal& Name, uint16_t Language)
{
    // Ordinals and names get different prefixes, so ordinal 5 and a type named "5" never share a
    // key.
    auto part = [](const TNameOrdinal& V) {
        return V.IsOrdinal ? QStringLiteral("#%1").arg(V.Ordinal) : QStringLiteral("$") + V.Name;
    };
    // The parts are joined with NUL characters, which a name cannot hold, so the parts cannot run
    // together. For example, type ordinal 5, name ABOUT and language 0x409 give "#5", NUL,
    // "$ABOUT", NUL, "1033", because the language is written in decimal.
    return part(Type) + QChar(0) + part(Name) + QChar(0) + QString::number(Language);
}

// The type keywords of resource statements.
enum class TStatementKind {
    Accelerators, Bitmap, Cursor, Dialog, DialogEx, Font, Icon, Menu, MenuEx, VersionInfo, DesignInfo,
    TextInclude, Toolbar, Data,
};

// One entry of the type table. Kind selects the Compile function, and Ordinal becomes the resource
// type unless it is 0, in which case the keyword text itself is the type name.
struct TTypeKeyword {
    const char16_t* Keyword;
    TStatementKind Kind;
    uint16_t Ordinal; // 0: a named type (the keyword)
};

// Several keywords share the kind Data, so they all compile through CompileData and differ only in
// the type ordinal they give the resource. DIALOG/DIALOGEX and MENU/MENUEX share an ordinal and
// differ only in kind.
const TTypeKeyword TypeKeywords[] = {
    {u"ACCELERATORS", TStatementKind::Accelerators, 9},
    {u"BITMAP", TStatementKind::Bitmap, 2},
    {u"CURSOR", TStatementKind::Cursor, 12},
    {u"DIALOG", TStatementKind::Dialog, 5},
    {u"DIALOGEX", TStatementKind::DialogEx, 5},
    {u"FONT", TStatementKind::Font, 8},
    {u"ICON", TStatementKind::Icon, 14},
    {u"MENU", TStatementKind::Menu, 4},
    {u"MENUEX", TStatementKind::MenuEx, 4},
    {u"VERSIONINFO", TStatementKind::VersionInfo, 16},
    {u"DESIGNINFO", TStatementKind::DesignInfo, 0},
    {u"TEXTINCLUDE", TStatementKind::TextInclude, 0},
    {u"TOOLBAR", TStatementKind::Toolbar, 241},
    {u"RCDATA", TStatementKind::Data, 10},
    {u"MESSAGETABLE", TStatementKind::Data, 11},
    {u"DLGINCLUDE", TStatementKind::Data, 17},
    {u"DLGINIT", TStatementKind::Data, 240},
    {u"PLUGPLAY", TStatementKind::Data, 19},
    {u"VXD", TStatementKind::Data, 20},
    {u"ANICURSOR", TStatementKind::Data, 21},
    {u"ANIICON", TStatementKind::Data, 22},
    {u"HTML", TStatementKind::Data, 23},
    {u"MANIFEST", TStatementKind::Data, 24},
};

const TTypeKeyword* FindTypeKeyword(const TToken& Token)
{
    // Only identifier tokens can be type keywords. Matching goes through IsKeyword, and the first
    // table entry that matches wins.
    if (Token.Kind != TTokenKind::Identifier) return nullptr;
    for (const TTypeKeyword& k : TypeKeywords)
        if (Token.IsKeyword(QStringView(k.Keyword))) return &k;
    return nullptr;
}

// Memory flags a statement's resource gets when the script names none.
uint16_t DefaultMemoryFlags(const TNameOrdinal& Type)
{
    // Named types, and ordinals not listed below, get moveable and pure but not discardable.
    if (!Type.IsOrdinal) return rcMoveable | rcPure;
    switch (Type.Ordinal) {
    case 4: case 5: case 6: case 7: // menus, dialogs, strings, font directories
        return rcMoveable | rcPure | rcDiscardable;
    case 8: case 12: case 14: // fonts; icon and cursor images (the groups get their own)
        return rcMoveable | rcDiscardable;
    default:
        return rcMoveable | rcPure;
    }
}

} // namespace

// Gives a token's text for messages in quotes, or "end of file" for the end token. Text longer
// than 40 characters is cut to its first 40 and followed by "...".
QString Describe(const TToken& Token)
{
    if (Token.Kind == TTokenKind::End) return QStringLiteral("end of file");
    QString text = Token.Text;
    if (text.size() > 40) text = text.left(40) + QStringLiteral("...");
    return QStringLiteral("\"%1\"").arg(text);
}

QString TStringLiteral::Text() const
{
    // A wide literal keeps its UTF-16 text. A narrow literal from a Unicode source keeps its
    // characters as written. Any other literal is decoded from its bytes.
    if (Wide) return Wide16;
    if (UnicodeSource) return Unicode;
    try {
        return CodePageToUnicode(Bytes, EffectiveCodePage(CodePage));
    } catch (const Exception&) {
        // If the code page cannot decode the bytes, each byte is mapped to one Latin-1 character,
        // so Text always returns some string.
        return QString::fromLatin1(Bytes);
    }
}

// ---- TDataBuilder

void TDataBuilder::Word(uint16_t Value)
{
    // Grows the buffer by two bytes and writes the value low byte first.
    const qsizetype at = FData.size();
    FData.resize(at + 2);
    FData[at] = static_cast<char>(Value & 0xFF);
    FData[at + 1] = static_cast<char>(Value >> 8);
}

void TDataBuilder::DWord(uint32_t Value)
{
    // Writes the low word first, so 0x12345678 becomes the bytes 78 56 34 12.
    Word(static_cast<uint16_t>(Value & 0xFFFF));
    Word(static_cast<uint16_t>(Value >> 16));
}

void TDataBuilder::Utf16(const QString& Value)
{
    // Reserves room for two bytes per UTF-16 code unit up front, because Word grows the buffer two
    // bytes at a time.
    FData.reserve(FData.size() + Value.size() * 2);
    for (QChar c : Value) Word(c.unicode());
}

void TDataBuilder::String16(const QString& Value)
{
    Utf16(Value);
    // Adds a zero terminator after the text, so an empty string takes two bytes.
    Word(0);
}

void TDataBuilder::NameOrOrdinal(const TNameOrdinal& Value)
{
    if (Value.IsOrdinal) {
        // An ordinal is written as the marker word 0xFFFF followed by the ordinal, and a name as a
        // zero-terminated UTF-16 string.
        Word(0xFFFF);
        Word(Value.Ordinal);
    } else {
        String16(Value.Name);
    }
}

void TDataBuilder::AlignTo4()
{
    while (FData.size() % 4 != 0) FData.append('\0');
}

void TDataBuilder::PatchWord(qsizetype Offset, uint16_t Value)
{
    // Offsets outside the data written so far are ignored, so a patch never grows the buffer.
    if (Offset < 0 || Offset + 2 > FData.size()) return;
    FData[Offset] = static_cast<char>(Value & 0xFF);
    FData[Offset + 1] = static_cast<char>(Value >> 8);
}

void TDataBuilder::PatchDWord(qsizetype Offset, uint32_t Value)
{
    PatchWord(Offset, static_cast<uint16_t>(Value & 0xFFFF));
    // Patches the low word at Offset and the high word at Offset + 2. Each half is checked
    // separately, so a dword that fits only partly gets just its low word.
    PatchWord(Offset + 2, static_cast<uint16_t>(Value >> 16));
}

// ---- TParser

struct TParser::TImpl {
    // Store must be declared before Tokens, because Tokens is bound to *Store in the initializer
    // list and members are initialized in declaration order.
    TImpl(TTokens T, TDiagnostics& D, const TParserOptions& O)
        : Store(std::make_shared<const TTokens>(std::move(T))), Tokens(*Store), Diagnostics(D), Options(O)
    {
    }

    // The script's tokens, which are also the places of its statements' values: each value is a run of them.
    std::shared_ptr<const TTokens> Store;
    // A reference into Store, so reading tokens costs no pointer copy. It stays valid for as long
    // as TImpl holds Store.
    const TTokens& Tokens;
    TDiagnostics& Diagnostics;
    TParserOptions Options;
    // The index of the next token. Peek, Next and Mark read it, and it is never larger than
    // Tokens.size().
    size_t Pos = 0;
    // Handed out by Peek once Pos is past the last token, so lookahead at the end never indexes
    // out of range.
    TToken EndToken;
    TCompileResult Result;
    // Maps a ResourceKey to the resource's index in Result.Resources. Emit uses it to reject
    // duplicates and FindEmitted to locate earlier ones.
    QHash<QString, size_t> ResourceIndex;
    // Parallel to Result.Resources: Emit pushes to both, so the same index names a resource and
    // its place.
    std::vector<std::pair<int, int>> Places; // file and line of each resource's statement
    // A lookup that found nothing is cached as an empty path, so a missing file is searched for
    // only once per key.
    QHash<QString, QString> FoundFiles; // "file index|name as written" -> path found, or empty
    QString LastFile;                   // the file read last and its bytes: statements in a row
    QByteArray LastFileData;            // often name the same one
    int64_t FilesRead = 0;              // bytes of every resource file read, each read counted
    TResourceStatement Defaults; // the top-level LANGUAGE, VERSION and CHARACTERISTICS
    // Counts up from 0. NextImageOrdinal pre-increments it, so the first ordinal handed out is 1.
    uint16_t ImageOrdinal = 0;
    std::shared_ptr<TStringTables> StringTables;
    std::function<void(int)> Progress;
    size_t NextProgress = 0;
    // Starts false. While it is false, as for top-level LANGUAGE, VERSION and CHARACTERISTICS,
    // AddValue records nothing.
    bool InStatement = false; // values go to the last statement place
};

TParser::TParser(TTokens Tokens, TDiagnostics& Diagnostics, const TParserOptions& Options)
    : FImpl(std::make_unique<TImpl>(std::move(Tokens), Diagnostics, Options))
{
    // Options.Language is the starting default. A top-level LANGUAGE statement later overwrites
    // Defaults.Language.
    FImpl->Defaults.Language = Options.Language;
    FImpl->EndToken.Kind = TTokenKind::End;
    // An empty script ends in the script.
    FImpl->EndToken.File = 0;
    // Errors at the end of the script point at the last token's file and line. If there are no
    // tokens, they point at file 0.
    if (!FImpl->Tokens.empty()) {
        FImpl->EndToken.File = FImpl->Tokens.back().File;
        FImpl->EndToken.Line = FImpl->Tokens.back().Line;
    }
    // Marking the end token as starting a line stops the loops that join unquoted names and file
    // names at the end of the script.
    FImpl->EndToken.LineStart = true;
}

TParser::~TParser() = default;

const TCompileResult& TParser::Result() const { return FImpl->Result; }
TCompileResult& TParser::Result() { return FImpl->Result; }
TDiagnostics& TParser::Diagnostics() { return FImpl->Diagnostics; }
uint16_t TParser::Language() const { return FImpl->Defaults.Language; }

// Each statement starts with the current top-level language, version and characteristics, and its
// position comes from the token At.
TResourceStatement TParser::NewStatement(const TToken& At) const
{
    TResourceStatement s;
    s.Language = FImpl->Defaults.Language;
    s.Version = FImpl->Defaults.Version;
    s.Characteristics = FImpl->Defaults.Characteristics;
    s.File = At.File;
    s.Line = At.Line;
    return s;
}

int TParser::PercentDone() const
{
    const size_t n = FImpl->Tokens.size();
    // The share of tokens consumed: at Pos 250 of 1000 tokens this gives 25. An empty script
    // counts as fully done.
    return n == 0 ? 100 : static_cast<int>(FImpl->Pos * 100 / n);
}

void TParser::SetProgress(std::function<void(int Percent)> Progress) { FImpl->Progress = std::move(Progress); }

const TToken& TParser::Peek(size_t N) const
{
    const size_t i = FImpl->Pos + N;
    // Looks N tokens ahead without moving. Past the end it returns EndToken, which lasts as long
    // as the parser, so the reference stays valid.
    return i < FImpl->Tokens.size() ? FImpl->Tokens[i] : FImpl->EndToken;
}

const TToken& TParser::Next()
{
    const TToken& t = Peek();
    // Pos stops at Tokens.size(), so calling Next at the end keeps returning EndToken.
    if (FImpl->Pos < FImpl->Tokens.size()) ++FImpl->Pos;
    return t;
}

bool TParser::AtEnd() const { return FImpl->Pos >= FImpl->Tokens.size(); }

const TToken& TParser::Previous() const
{
    if (FImpl->Tokens.empty()) return FImpl->EndToken;
    // Before any token has been consumed, this returns the first token rather than failing.
    return FImpl->Tokens[FImpl->Pos > 0 ? FImpl->Pos - 1 : 0];
}

size_t TParser::Mark() const { return FImpl->Pos; }

TTokenPlace TParser::PlaceOf(size_t Index) const
{
    // An index past the end gives a default-constructed place.
    return Index < FImpl->Tokens.size() ? FImpl->Tokens[Index] : TTokenPlace();
}

void TParser::AddValue(const QString& Field, int Element, size_t Mark)
{
    // The value's tokens run from Mark up to the current position. A Mark at or past Pos means
    // nothing was consumed, so no value is recorded.
    if (!FImpl->InStatement || FImpl->Result.Statements.empty() || Mark >= FImpl->Pos) return;
    TValuePlace value;
    value.Field = Field;
    value.Element = Element;
    const size_t end = std::min(FImpl->Pos, FImpl->Tokens.size());
    // The value's tokens are its places: a run of the script's token list, which every value shares.
    if (Mark < end) value.Tokens = TTokenPlaces(FImpl->Store, Mark, end - Mark);
    FImpl->Result.Statements.back().Values.push_back(std::move(value));
}

void TParser::AddStringPlace(const TStringPlace& Place)
{
    // String places go to the most recent statement. Before the first statement they are dropped.
    if (!FImpl->Result.Statements.empty()) FImpl->Result.Statements.back().Strings.push_back(Place);
}

bool TParser::Accept(QStringView Punct)
{
    if (!Peek().IsPunct(Punct)) return false;
    Next();
    return true;
}

bool TParser::AcceptKeyword(QStringView Keyword)
{
    if (!Peek().IsKeyword(Keyword)) return false;
    Next();
    return true;
}

void TParser::Expect(QStringView Punct)
{
    // Reports "expected ..." together with the token actually found, through Unexpected.
    if (!Accept(Punct)) Unexpected(QStringLiteral("\"%1\"").arg(Punct));
}

void TParser::ExpectKeyword(QStringView Keyword)
{
    if (!AcceptKeyword(Keyword)) Unexpected(Keyword.toString());
}

// Blocks can open with the keyword BEGIN or a brace and close with END or a brace. The two forms
// are accepted interchangeably, so BEGIN may be closed by a brace.
bool TParser::IsBegin() const { return Peek().IsKeyword(u"BEGIN") || Peek().IsPunct(u"{"); }
bool TParser::IsEnd() const { return Peek().IsKeyword(u"END") || Peek().IsPunct(u"}"); }

void TParser::ExpectBegin()
{
    if (!IsBegin()) Unexpected(QStringLiteral("BEGIN"));
    Next();
}

bool TParser::AtBlockEnd()
{
    // Running out of tokens inside a block is fatal. This lets block loops written as while
    // (!AtBlockEnd()) end even when END is missing.
    if (AtEnd()) Unexpected(QStringLiteral("END"));
    return IsEnd();
}

void TParser::ExpectEnd()
{
    if (!IsEnd()) Unexpected(QStringLiteral("END"));
    Next();
}

void TParser::Fatal(const TToken& At, int Code, const QString& Text)
{
    FImpl->Diagnostics.Fatal(At.File, At.Line, Code, Text);
}

void TParser::Fatal(int Code, const QString& Text) { Fatal(Peek(), Code, Text); }

void TParser::Warning(const TToken& At, int Code, const QString& Text)
{
    FImpl->Diagnostics.Warning(At.File, At.Line, Code, Text);
}

void TParser::Unexpected(const QString& Expected)
{
    const TToken& t = Peek();
    // At the end token the error code is rcErrUnexpectedEnd rather than rcErrSyntax, so a
    // truncated script is told apart from a wrong token.
    Fatal(t, t.Kind == TTokenKind::End ? rcErrUnexpectedEnd : rcErrSyntax,
          QStringLiteral("expected %1, found %2").arg(Expected, Describe(t)));
}

// ---- expressions

namespace {

// Parses a C number as written; false when it is not one or does not fit 32 bits.
bool ParseNumber(const QString& Text, uint32_t& Value, bool& IsLong) { return ParseCNumber(Text, Value, &IsLong); }

} // namespace

// True when the next token can start an expression: a number, an opening parenthesis, a unary -, ~
// or +, or NOT. Callers use it to choose between a numeric and a named value.
bool TParser::AtExpression() const
{
    const TToken& t = Peek();
    if (t.Kind == TTokenKind::Number) return true;
    if (t.Kind == TTokenKind::Punct) return t.Text == u"(" || t.Text == u"-" || t.Text == u"~" || t.Text == u"+";
    return t.IsKeyword(u"NOT");
}

namespace {

// Precedence climbing over the binary operators of RC expressions.
int BinaryPrecedence(const TToken& T)
{
    // Returns 0 for anything that is not a binary operator, which ends the operator loop. Higher
    // numbers bind tighter: | is 1 and * / % are 5.
    if (T.Kind != TTokenKind::Punct) return 0;
    const QString& s = T.Text;
    if (s == u"|") return 1;
    if (s == u"^") return 2;
    if (s == u"&") return 3;
    if (s == u"+" || s == u"-") return 4;
    if (s == u"*" || s == u"/" || s == u"%") return 5;
    return 0;
}

} // namespace

TExpression TParser::Expression()
{
    // Remembered so that, once the expression is parsed, its tokens can be checked for coming from
    // one macro expansion.
    const size_t start = FImpl->Pos;
    // Depth guard: parentheses and unary operators recurse.
    int depth = 0;
    // Declared before unary because unary calls binary for parenthesized expressions. Both are
    // std::function objects so they can call each other recursively.
    std::function<TExpression(int)> binary;
    std::function<TExpression()> unary = [&]() -> TExpression {
        // Each unary operator or parenthesis nests one more level. Past 200 levels the expression
        // is rejected instead of growing the call stack.
        if (++depth > 200) Fatal(rcErrSyntax, QStringLiteral("expression too deeply nested"));
        TExpression r;
        const TToken& t = Peek();
        if (t.Kind == TTokenKind::Number) {
            Next();
            // IsLong is set when the number is written with a long suffix, and it spreads through
            // binary operators to the whole expression.
            if (!ParseNumber(t.Text, r.Value, r.IsLong))
                Fatal(t, rcErrNumber, QStringLiteral("invalid number %1").arg(Describe(t)));
        } else if (t.IsPunct(u"(")) {
            Next();
            r = binary(1);
            Expect(u")");
        } else if (t.IsPunct(u"-")) {
            Next();
            r = unary();
            // Negates in unsigned 32-bit arithmetic, so -1 becomes 0xFFFFFFFF.
            r.Value = 0u - r.Value;
        } else if (t.IsPunct(u"+")) {
            Next();
            r = unary();
        } else if (t.IsPunct(u"~")) {
            Next();
            r = unary();
            r.Value = ~r.Value;
        } else if (t.IsKeyword(u"NOT")) {
            Next();
            const TExpression v = unary();
            // NOT x gives the value 0 and puts x in NotMask. Only a following | uses the mask: it
            // clears those bits from its left side. For 0x0F | NOT 4, the result is (0x0F & ~4) |
            // 0 = 0x0B.
            r.Value = 0;
            r.NotMask = v.Value;
            r.IsLong = v.IsLong;
        } else {
            Unexpected(QStringLiteral("a number"));
        }
        --depth;
        return r;
    };
    // Precedence climbing. An operator is taken only if it binds at least as tightly as
    // MinPrecedence, and its right side is parsed at p + 1, so operators of equal precedence group
    // to the left. For 1+2*3, + (4) parses its right side at level 5, which takes 2*3 = 6, so the
    // result is 7.
    binary = [&](int MinPrecedence) -> TExpression {
        TExpression left = unary();
        for (;;) {
            const TToken& op = Peek();
            const int p = BinaryPrecedence(op);
            if (p == 0 || p < MinPrecedence) break;
            Next();
            const TExpression right = binary(p + 1);
            const QString& s = op.Text;
            uint32_t v = 0;
            // Clears the right side's NotMask bits from the left value before or-ing in the right
            // value. This is what makes STYLE_A | NOT STYLE_B remove STYLE_B.
            if (s == u"|") v = (left.Value & ~right.NotMask) | right.Value;
            else if (s == u"^") v = left.Value ^ right.Value;
            else if (s == u"&") v = left.Value & right.Value;
            else if (s == u"+") v = left.Value + right.Value;
            else if (s == u"-") v = left.Value - right.Value;
            else if (s == u"*") v = left.Value * right.Value;
            else {
                // Covers both / and %, because they are the only operators left at this point. A
                // zero divisor is reported at the operator token.
                if (right.Value == 0) Fatal(op, rcErrDivision, QStringLiteral("division by zero"));
                v = s == u"/" ? left.Value / right.Value : left.Value % right.Value;
            }
            left.Value = v;
            // NotMask and IsLong pile up across the whole expression, so a NOT anywhere inside
            // still reaches the final result.
            left.NotMask |= right.NotMask;
            left.IsLong = left.IsLong || right.IsLong;
        }
        return left;
    };
    TExpression result = binary(1);
    // The macro, when every token of the expression came from the same expansion of it.
    const TToken& first = FImpl->Tokens[start];
    // The result gets the macro's name only when every consumed token came from the same expansion
    // of the same macro. Mixing in a literal or a second macro leaves Macro empty.
    if (!first.Macro.isEmpty()) {
        bool same = true;
        for (size_t i = start + 1; i < FImpl->Pos && same; ++i)
            same = FImpl->Tokens[i].Macro == first.Macro && FImpl->Tokens[i].Expansion == first.Expansion;
        if (same) result.Macro = first.Macro;
    }
    return result;
}

// Truncates the expression to 16 bits through TExpression::Word.
uint16_t TParser::WordExpression() { return Expression().Word(); }

// ---- strings

namespace {

// Decodes one literal token ("..." or L"...") and appends it.
bool DecodeLiteral(const TToken& Token, bool Wide, QString& WideOut, QByteArray& BytesOut, uint32_t CodePage,
                   QString& NarrowText)
{
    const QString& s = Token.Text;
    // The L of a wide literal; the pieces after the first of a joined literal have none.
    qsizetype i = s.startsWith(u'L') || s.startsWith(u'l') ? 1 : 0;
    if (i >= s.size() || s[i] != u'"') return false;
    ++i;
    const qsizetype end = s.size() - 1;
    if (end < i || s[end] != u'"') return false;
    // Narrow characters are collected here and converted to the code page in batches, so
    // multi-character sequences are converted together. Escape codes are byte values, so they
    // flush the batch first and are appended raw.
    QString plain; // narrow: characters waiting for conversion
    auto flushPlain = [&]() {
        if (!plain.isEmpty()) {
            BytesOut.append(UnicodeToCodePage(plain, CodePage));
            plain.clear();
        }
    };
    auto putChar = [&](QChar c) {
        if (Wide) {
            WideOut.append(c);
        } else {
            plain.append(c);
            NarrowText.append(c);
        }
    };
    auto putCode = [&](uint32_t code) {
        if (Wide) {
            WideOut.append(QChar(static_cast<char16_t>(code)));
        } else {
            flushPlain();
            BytesOut.append(static_cast<char>(code & 0xFF));
            // NarrowText receives an escaped byte as the character with that byte's value, so it
            // mirrors the bytes for escapes but holds the unconverted characters for plain text.
            NarrowText.append(QChar(static_cast<char16_t>(code & 0xFF)));
        }
    };
    while (i < end) {
        const QChar c = s[i];
        if (c != u'\\') {
            // A doubled quote inside one token (the lexer may keep "" together).
            if (c == u'"' && i + 1 < end && s[i + 1] == u'"') ++i;
            putChar(c);
            ++i;
            continue;
        }
        // A backslash that is the last character before the closing quote is kept as a literal
        // backslash.
        if (i + 1 >= end) {
            putChar(c);
            ++i;
            continue;
        }
        const QChar e = s[i + 1];
        i += 2;
        switch (e.unicode()) {
        case u'a': case u'b': putCode(8); break;
        case u'n': putCode(10); break;
        case u'r': putCode(13); break;
        case u't': putCode(9); break;
        case u'\\': putCode('\\'); break;
        case u'"': putCode('"'); break;
        case u'x': case u'X': {
            uint32_t v = 0;
            int digits = 0;
            // A wide literal reads up to 4 hex digits and a narrow one up to 2. So "\x41B" is the
            // byte 0x41 followed by B, while L"\x263A" is one character.
            const int maxDigits = Wide ? 4 : 2;
            while (digits < maxDigits && i < end && HexDigit(s[i]) >= 0) {
                v = v * 16 + HexDigit(s[i]);
                ++i;
                ++digits;
            }
            // \x with no hex digits after it is kept as the two characters \x.
            if (digits == 0) {
                putChar(u'\\');
                putChar(e);
            } else {
                putCode(v);
            }
            break;
        }
        default:
            // Octal escapes take up to 3 digits, the first already read, so "\101" is 65. A narrow
            // value above 255 keeps only its low byte.
            if (IsOctal(e)) {
                uint32_t v = e.unicode() - u'0';
                int digits = 1;
                while (digits < 3 && i < end && IsOctal(s[i])) {
                    v = v * 8 + (s[i].unicode() - u'0');
                    ++i;
                    ++digits;
                }
                putCode(v);
            } else {
                // Unknown escapes stay as written.
                putChar(u'\\');
                putChar(e);
            }
        }
    }
    flushPlain();
    return true;
}

} // namespace

// Decodes one literal token outside of any parse: a token starting with L or l is wide, otherwise
// narrow. Returns nullopt if the token is malformed or its characters cannot be converted.
std::optional<QString> LiteralTokenText(const QString& Token, uint32_t CodePage)
{
    TToken token;
    token.Kind = TTokenKind::String;
    token.Text = Token;
    TStringLiteral literal;
    literal.Wide = Token.startsWith(u'L') || Token.startsWith(u'l');
    // A narrow literal of a UTF-16 script is its characters as written.
    literal.UnicodeSource = CodePage == 1200;
    // A Unicode source keeps its narrow text as written, and its bytes are converted with code
    // page 65001 (UTF-8). Other scripts use the given code page, or the ANSI one for 0.
    literal.CodePage = literal.UnicodeSource ? 65001 : EffectiveCodePage(CodePage);
    try {
        if (!DecodeLiteral(token, literal.Wide, literal.Wide16, literal.Bytes, literal.CodePage, literal.Unicode))
            return std::nullopt;
    } catch (const Exception&) {
        return std::nullopt;
    }
    return literal.Text();
}

TStringLiteral TParser::String()
{
    const TToken& first = Peek();
    // A non-string token is reported through Unexpected. Only the first piece decides whether the
    // literal is wide.
    if (first.Kind != TTokenKind::String) Unexpected(QStringLiteral("a string"));
    TStringLiteral r;
    r.Wide = first.Text.startsWith(u'L') || first.Text.startsWith(u'l');
    r.CodePage = EffectiveCodePage(static_cast<uint32_t>(first.CodePage));
    // Only a narrow literal from a Unicode token takes its text as written; a wide literal always
    // uses Wide16.
    r.UnicodeSource = !r.Wide && first.Unicode;
    bool firstPiece = true;
    // Adjacent string tokens with no space between them form one literal; a space ends the
    // literal. Later pieces may not be wide.
    while (Peek().Kind == TTokenKind::String && (firstPiece || !Peek().SpaceBefore)) {
        const TToken& t = Next();
        const bool wide = t.Text.startsWith(u'L') || t.Text.startsWith(u'l');
        if (!firstPiece) {
            if (wide) Fatal(t, rcErrString, QStringLiteral("malformed string %1").arg(Describe(t)));
            // Between joined pieces a quote is inserted, so "ab""cd" lexed as two tokens reads as
            // ab"cd.
            if (r.Wide) {
                r.Wide16.append(u'"');
            } else {
                r.Bytes.append('"');
                r.Unicode.append(u'"');
            }
        }
        bool ok = false;
        try {
            ok = DecodeLiteral(t, r.Wide, r.Wide16, r.Bytes, r.CodePage, r.Unicode);
        } catch (const Exception&) {
            ok = false;
        }
        if (!ok) Fatal(t, rcErrString, QStringLiteral("unterminated or malformed string %1").arg(Describe(t)));
        firstPiece = false;
    }
    return r;
}

// ---- names and file names

TNameOrdinal TParser::NameOrOrdinal()
{
    const TToken& t = Peek();
    // A token that can start an expression is read as a numeric ordinal, truncated to 16 bits. A
    // leading NOT is kept out of this branch and handled by the branches below.
    if (AtExpression() && !t.IsKeyword(u"NOT")) {
        const TExpression e = Expression();
        TNameOrdinal r = TNameOrdinal::FromOrdinal(e.Word());
        r.Macro = e.Macro;
        return r;
    }
    if (t.Kind == TTokenKind::Identifier) {
        Next();
        // Identifier names are uppercased, so names match without regard to case.
        TNameOrdinal r = TNameOrdinal::FromName(t.Text.toUpper());
        r.Macro = t.Macro;
        return r;
    }
    if (t.Kind == TTokenKind::String) {
        // The macro is copied before Text consumes the string, because t refers into the token
        // list that Text moves past.
        const QString macro = t.Macro;
        TNameOrdinal r = TNameOrdinal::FromName(Text().toUpper());
        r.Macro = macro;
        return r;
    }
    // Reached only when the token is none of the kinds above; Unexpected reports a fatal
    // diagnostic.
    Unexpected(QStringLiteral("a name or number"));
}

QString TParser::FileName()
{
    const TToken& t = Peek();
    // A quoted name is decoded as a string. An unquoted name is glued from the tokens that touch
    // it.
    if (t.Kind == TTokenKind::String) return Text();
    if (t.Kind == TTokenKind::End || IsBegin() || t.IsPunct(u",")) Unexpected(QStringLiteral("a file name"));
    QString name = Next().Text;
    // Keeps appending tokens until a space, a line start, a comma or the end of the script. A path
    // such as res/app.ico therefore reads as one name even though it lexes as several tokens.
    while (!AtEnd() && !Peek().SpaceBefore && !Peek().LineStart && !Peek().IsPunct(u","))
        name += Next().Text;
    return name;
}

QByteArray TParser::ReadResourceFile(const QString& Written, const TToken& At)
{
    // Scripts name one file many times (an icon per statement); the search touches the disk.
    const QString key = QString::number(At.File) + QLatin1Char('|') + Written;
    auto found = FImpl->FoundFiles.constFind(key);
    if (found == FImpl->FoundFiles.cend()) {
        QString located;
        if (FImpl->Options.FindFile) located = FImpl->Options.FindFile(Written, At.File);
        found = FImpl->FoundFiles.insert(key, located);
    }
    const QString path = *found;
    if (path.isEmpty()) Fatal(At, rcErrFileNotFound, QStringLiteral("file not found: %1").arg(Written));
    // Repeated reads of the path read last return the cached bytes without touching the disk and
    // without adding to FilesRead again.
    if (path == FImpl->LastFile) return FImpl->LastFileData;
    QFile disk(path);
    QBuffer overlaid;
    // When an overlay function supplies bytes for the path, they replace the disk file. Only a
    // real disk file is checked for being a regular file.
    std::optional<QByteArray> replaced = FImpl->Options.Overlay ? FImpl->Options.Overlay(path) : std::nullopt;
    if (!replaced) {
        const QString kind = NotRegularFile(path);
        if (!kind.isEmpty())
            Fatal(At, rcErrFileNotFound, QStringLiteral("file not read: %1 is %2, not a regular file").arg(Written, kind));
    }
    QIODevice& source = replaced ? static_cast<QIODevice&>(overlaid) : static_cast<QIODevice&>(disk);
    if (replaced) overlaid.setData(*replaced);
    if (!source.open(QIODevice::ReadOnly))
        Fatal(At, rcErrFileNotFound, QStringLiteral("cannot open file: %1").arg(Written));
    const int64_t fileLimit = FImpl->Options.FileLimit;
    const auto tooLarge = [&](const QString& Size) {
        Fatal(At, rcErrFileTooLarge,
              QStringLiteral("file too large for a resource: %1 has %2 bytes, a resource at most %3")
                  .arg(Written, Size)
                  .arg(fileLimit));
    };
    // The budget left for all resource files in this compile. It can be negative or zero if
    // earlier reads used it up.
    const int64_t left = FImpl->Options.FilesLimit - FImpl->FilesRead;
    const auto pastAll = [&] {
        Fatal(At, rcErrFileTooLarge,
              QStringLiteral("file not read: %1 would take the resource files of one compile past %2 bytes in all, "
                             "with %3 read before it")
                  .arg(Written)
                  .arg(FImpl->Options.FilesLimit)
                  .arg(FImpl->FilesRead));
    };
    // A device with a known size is refused before reading when it exceeds the per-file limit or
    // the budget that is left.
    if (source.size() > fileLimit) tooLarge(QString::number(source.size()));
    if (source.size() > left) pastAll();
    // A byte more than may come, to see that there is more: a device or a pipe has no size.
    QByteArray data = ReadAtMost(source, std::max<int64_t>(std::min(fileLimit, left), 0) + 1);
    if (data.size() > fileLimit) tooLarge(QStringLiteral("more than %1").arg(fileLimit));
    if (data.size() > left) pastAll();
    // Only a successful read is counted and cached. The cache is replaced, so only the last file
    // read is kept.
    FImpl->FilesRead += data.size();
    FImpl->LastFileData = std::move(data);
    FImpl->LastFile = path;
    return FImpl->LastFileData;
}

// ---- optional statements and flags

bool TParser::CommonOption(TResourceStatement& Statement)
{
    // Marks where the option keyword starts, so the whole LANGUAGE clause and each of its two
    // parts can be recorded as values.
    const size_t start = Mark();
    if (AcceptKeyword(u"LANGUAGE")) {
        size_t at = Mark();
        const uint16_t primary = WordExpression();
        AddValue(QStringLiteral("language.primary"), -1, at);
        SkipComma();
        at = Mark();
        const uint16_t sub = WordExpression();
        AddValue(QStringLiteral("language.sub"), -1, at);
        AddValue(QStringLiteral("language"), -1, start);
        // The sub-language goes in the top 6 bits and the primary language in the low 10. Primary
        // 9 and sub 1 give 0x409.
        Statement.Language = static_cast<uint16_t>((sub << 10) | (primary & 0x3FF));
        return true;
    }
    if (AcceptKeyword(u"VERSION")) {
        Statement.Version = Expression().Value;
        AddValue(QStringLiteral("version"), -1, start);
        return true;
    }
    if (AcceptKeyword(u"CHARACTERISTICS")) {
        Statement.Characteristics = Expression().Value;
        AddValue(QStringLiteral("characteristics"), -1, start);
        return true;
    }
    return false;
}

void TParser::CommonOptions(TResourceStatement& Statement)
{
    // Consumes options in any order and any number. A repeated option overwrites the earlier one.
    while (CommonOption(Statement)) {
    }
}

void TParser::MemoryFlags(TResourceStatement& Statement)
{
    // The keywords apply left to right, so later ones win. DISCARDABLE also sets moveable and
    // pure, and FIXED or IMPURE clear discardable, so DISCARDABLE FIXED leaves only pure.
    for (;;) {
        if (AcceptKeyword(u"PRELOAD")) Statement.MemoryFlags |= rcPreload;
        else if (AcceptKeyword(u"LOADONCALL")) Statement.MemoryFlags &= ~rcPreload;
        else if (AcceptKeyword(u"MOVEABLE")) Statement.MemoryFlags |= rcMoveable;
        else if (AcceptKeyword(u"FIXED")) Statement.MemoryFlags &= ~(rcMoveable | rcDiscardable);
        else if (AcceptKeyword(u"PURE")) Statement.MemoryFlags |= rcPure;
        else if (AcceptKeyword(u"IMPURE")) Statement.MemoryFlags &= ~(rcPure | rcDiscardable);
        else if (AcceptKeyword(u"DISCARDABLE")) Statement.MemoryFlags |= rcDiscardable | rcMoveable | rcPure;
        else break;
    }
}

// ---- emission

void TParser::Emit(const TResource& Resource, const TToken& At)
{
    // Two resources with the same type, name and language cannot both be emitted. The message
    // prints the language as four hex digits.
    const QString key = ResourceKey(Resource.Type, Resource.Name, Resource.Language);
    if (FImpl->ResourceIndex.contains(key))
        Fatal(At, rcErrDuplicate,
              QStringLiteral("duplicate resource: type %1, name %2, language 0x%3")
                  .arg(Resource.Type.Text(), Resource.Name.Text())
                  .arg(Resource.Language, 4, 16, QLatin1Char('0')));
    // The index saved is the position the resource is about to take in Resources, which is also
    // its position in Places.
    FImpl->ResourceIndex.insert(key, FImpl->Result.Resources.size());
    FImpl->Result.Resources.push_back(Resource);
    FImpl->Places.emplace_back(At.File, At.Line);
}

bool TParser::FindEmitted(const TResourceHeader& Resource, TToken& At) const
{
    const auto found = FImpl->ResourceIndex.constFind(ResourceKey(Resource.Type, Resource.Name, Resource.Language));
    if (found == FImpl->ResourceIndex.cend()) return false;
    // On a hit, At is reset and given only the earlier statement's file and line, for pointing
    // back at it in a message.
    At = TToken();
    At.File = FImpl->Places[*found].first;
    At.Line = FImpl->Places[*found].second;
    return true;
}

void TParser::Emit(const TResourceStatement& Statement, const QByteArray& Data)
{
    TToken at;
    at.File = Statement.File;
    at.Line = Statement.Line;
    // The statement's file and line stand in for a token, so any duplicate error points at where
    // the statement begins.
    Emit(Statement.Resource(Data), at);
}

void TParser::AddFileRecord(const TResourceStatement& Statement, const QString& Written)
{
    // Statements named with ordinal 0xFFFF get no file record.
    if (Statement.Name.Is(0xFFFF)) return;
    FImpl->Result.Files.push_back(TFileRecord{Statement.Type, Statement.Name, Statement.Language, Written});
}

QString TParser::FileNameOf(int File) const
{
    // A FileName function in the options takes precedence over the diagnostics' own file names.
    if (FImpl->Options.FileName) return FImpl->Options.FileName(File);
    return FImpl->Diagnostics.FileName(File);
}

void TParser::AddSymbolRecord(const TResourceStatement& Statement)
{
    TSymbolRecord r;
    r.ResType = Statement.Type.Text();
    r.ResId = Statement.Name.Text();
    r.Symbol = Statement.Symbol();
    r.FileName = FileNameOf(Statement.File);
    r.Line = static_cast<uint16_t>(Statement.Line);
    r.Children = Statement.Children;
    FImpl->Result.Symbols.push_back(std::move(r));
}

TParser::TStringTables& TParser::StringTables()
{
    // Created on first use, so a script with no string tables never allocates one.
    if (!FImpl->StringTables) FImpl->StringTables = NewStringTables();
    return *FImpl->StringTables;
}

uint16_t TParser::NextImageOrdinal() { return ++FImpl->ImageOrdinal; }

// ---- the script

void TParser::EndStatementPlace(size_t FirstToken, size_t FirstResource)
{
    // Cleared first, so no later top-level token is recorded as a value of this statement, even
    // when the function returns early below.
    FImpl->InStatement = false;
    TStatementPlace& place = FImpl->Result.Statements.back();
    const TTokens& tokens = FImpl->Tokens;
    const size_t end = FImpl->Pos;
    // An empty or out-of-range token span leaves the place's positions unset, but it still stays
    // in Statements.
    if (FirstToken >= end || end > tokens.size()) return;
    const TToken& first = tokens[FirstToken];
    const TToken& last = tokens[end - 1];
    place.File = first.File;
    place.FirstLine = first.Line;
    place.LastLine = last.Line;
    place.Language = FImpl->Defaults.Language;
    bool oneFile = true;
    for (size_t i = FirstToken; i < end && oneFile; ++i) oneFile = tokens[i].File == first.File;
    // The statement ends its line if the next token starts a new line, is in another file, or the
    // script has ended. Together with starting a line and staying in one file, this makes
    // WholeLines true.
    const bool endsLine = end >= tokens.size() || tokens[end].LineStart || tokens[end].File != last.File;
    place.WholeLines = oneFile && first.LineStart && endsLine;
    place.First = PlaceOf(FirstToken);
    place.Last = PlaceOf(end - 1);
    // Every resource emitted since the statement began belongs to it, including several from one
    // statement, such as an icon group and its images.
    for (size_t i = FirstResource; i < FImpl->Result.Resources.size(); ++i) place.Resources.push_back(static_cast<const TResourceHeader&>(FImpl->Result.Resources[i]));
    // Kept as long as the script is open: grown by doubling, a big dialog's or string table's lists held up
    // to twice the room they use.
    place.Values.shrink_to_fit();
    place.Strings.shrink_to_fit();
    place.Resources.shrink_to_fit();
}

void TParser::ParseScript()
{
    while (!AtEnd()) {
        // Progress is reported when the first statement is reached, then again each time the
        // cursor has moved at least 4096 tokens.
        if (FImpl->Progress && FImpl->Pos >= FImpl->NextProgress) {
            FImpl->Progress(PercentDone());
            FImpl->NextProgress = FImpl->Pos + 4096;
        }
        const TToken& t = Peek();
        // LANGUAGE, VERSION and CHARACTERISTICS at the top level set what later statements get.
        if (CommonOption(FImpl->Defaults)) continue;
        const size_t firstToken = FImpl->Pos, firstResource = FImpl->Result.Resources.size();
        FImpl->Result.Statements.emplace_back();
        FImpl->InStatement = true;
        // STRINGTABLE has no name before its keyword, so it is matched before the name is read.
        // Its strings are collected for FinishStringTables rather than emitted here.
        if (t.IsKeyword(u"STRINGTABLE")) {
            Next();
            FImpl->Result.Statements.back().StringTable = true;
            CompileStringTable(*this, t);
            EndStatementPlace(firstToken, firstResource);
            continue;
        }
        // Anything that cannot be a name or an ordinal cannot start a statement, and is reported
        // as an unknown statement.
        if (t.Kind != TTokenKind::Number && t.Kind != TTokenKind::Identifier && t.Kind != TTokenKind::String &&
            !AtExpression())
            Fatal(t, rcErrUnknownStatement, QStringLiteral("unknown statement %1").arg(Describe(t)));

        TResourceStatement s = NewStatement(t);
        // Only a word written directly in the script is extended below. A name that came from a
        // macro, a string or a number is taken as it is.
        const bool word = t.Kind == TTokenKind::Identifier && t.Macro.isEmpty();
        const size_t nameMark = Mark();
        s.Name = NameOrOrdinal();
        // A name written as a word runs to the next space: DLLS/X/NAME.RES is one name.
        if (word && !s.Name.IsOrdinal)
            while (!AtEnd() && !Peek().SpaceBefore && !Peek().LineStart && Peek().Kind != TTokenKind::String &&
                   !Peek().IsPunct(u","))
                s.Name.Name += Next().Text.toUpper();
        // Records the name's tokens, including the pieces joined onto it, as the statement's name
        // value.
        AddValue(QStringLiteral("name"), -1, nameMark);
        const TToken& typeToken = Peek();
        const size_t typeMark = Mark();
        // A name followed by the end of the script is reported as a missing type rather than
        // passed to the type lookup.
        if (typeToken.Kind == TTokenKind::End) Unexpected(QStringLiteral("a resource type"));
        const TTypeKeyword* keyword = FindTypeKeyword(typeToken);
        TStatementKind kind = TStatementKind::Data;
        if (keyword) {
            Next();
            kind = keyword->Kind;
            // Table entries with ordinal 0 become named types spelled like the keyword, such as
            // TEXTINCLUDE.
            s.Type = keyword->Ordinal ? TNameOrdinal::FromOrdinal(keyword->Ordinal)
                                      : TNameOrdinal::FromName(QString::fromUtf16(keyword->Keyword));
        } else if (typeToken.Kind == TTokenKind::Identifier || typeToken.Kind == TTokenKind::String ||
                   AtExpression()) {
            // A type that is not a keyword goes to CompileData, whether it is a user name, a
            // string or an ordinal expression. Its macro is dropped.
            s.Type = NameOrOrdinal();
            s.Type.Macro.clear();
        } else {
            Fatal(typeToken, rcErrUnknownStatement, QStringLiteral("unknown resource type %1").arg(Describe(typeToken)));
        }
        AddValue(QStringLiteral("type"), -1, typeMark);
        // Defaults come from the type first, so the memory flag keywords that follow modify them
        // rather than start from zero.
        s.MemoryFlags = DefaultMemoryFlags(s.Type);
        const size_t flagsMark = Mark();
        MemoryFlags(s);
        AddValue(QStringLiteral("memoryflags"), -1, flagsMark);
        switch (kind) {
        // Every kind in the enum has a case here, and each Compile function reads the rest of the
        // statement from the shared cursor.
        case TStatementKind::Accelerators: CompileAccelerators(*this, s); break;
        case TStatementKind::Bitmap: CompileBitmap(*this, s); break;
        case TStatementKind::Cursor: CompileCursor(*this, s); break;
        case TStatementKind::Dialog: CompileDialog(*this, s, false); break;
        case TStatementKind::DialogEx: CompileDialog(*this, s, true); break;
        case TStatementKind::Font: CompileFont(*this, s); break;
        case TStatementKind::Icon: CompileIcon(*this, s); break;
        case TStatementKind::Menu: CompileMenu(*this, s, false); break;
        case TStatementKind::MenuEx: CompileMenu(*this, s, true); break;
        case TStatementKind::VersionInfo: CompileVersionInfo(*this, s); break;
        case TStatementKind::DesignInfo: CompileDesignInfo(*this, s); break;
        case TStatementKind::TextInclude: CompileTextInclude(*this, s); break;
        case TStatementKind::Toolbar: CompileToolbar(*this, s); break;
        case TStatementKind::Data: CompileData(*this, s); break;
        }
        // One symbol record is added per resource statement after it compiles. STRINGTABLE
        // statements continue before reaching this line.
        AddSymbolRecord(s);
        EndStatementPlace(firstToken, firstResource);
    }
    // Only runs after every statement has been parsed: the string tables are built from the
    // strings collected across the whole script, then the font directory is added.
    FinishStringTables(*this);
    AddFontDirectory(*this);
}

} // namespace rc
