/*
 * Evaluates integer expressions by recursive descent over a lexer's tokens, computing each value
 * while it parses. EvaluateExpression connects a TExprSimpleLexer to a TExprEvalParser. The parser
 * then descends through Comparison, Additive, Multiplicative, Unary and Primary, and Apply
 * performs every binary operation in wrapping 32-bit arithmetic. Names are found in the context
 * and evaluated by the symbol itself, which is bound for that call to the asking lexer and parser.
 * A thread-local depth counter limits parentheses, prefix operators and symbol evaluations
 * together, and every error leaves through Fail as ExpressionEvaluateError.
 */
#include "ExprEval.h"

#include "platform/CNumbers.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <array>

namespace {

// Builds, at compile time, the token for each punctuation and high character as an offset from the
// first token of its run. For example, '(' is 40, seven past '!' at 33, so it gets etBang + 7,
// which is etLParen. Letters, digits, space and control characters stay etInvalid.
constexpr std::array<TExprToken, 256> MakeCharacterTokens()
{
    std::array<TExprToken, 256> tokens{};
    tokens.fill(etInvalid);
    const auto map = [&tokens](int first, int last, TExprToken token) {
        for (int c = first; c <= last; ++c) tokens[c] = static_cast<TExprToken>(token + (c - first));
    };
    map(33, 47, etBang);
    map(58, 64, etColon);
    map(91, 94, etLBracket);
    map(96, 96, etBackTick);
    map(123, 127, etLBrace);
    map(128, 255, etEuro);
    return tokens;
}

constexpr std::array<TExprToken, 256> CharacterTokens = MakeCharacterTokens();
// Fails the build if the enum's runs stop lining up with the characters they stand for.
static_assert(CharacterTokens[255] == et255 && CharacterTokens[129] == et129 && et255 + 1 == etInvalid);

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts space and the control characters 9 to 13: tab, line feed, vertical tab, form feed and
// carriage return.
bool IsSpace(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// An identifier may start only with an ASCII letter or an underscore; later characters may also be
// digits or the non-ASCII ranges listed below.
bool IsIdentifierStart(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsIdentifierChar(char16_t c)
{
    if (c < 0x80) return IsIdentifierStart(c) || IsDigit(c);
    return c == 0xB7 || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D || c == 0x203F || c == 0x2040 ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

// Never returns. The message quotes the lexer's whole expression, which is empty for a lexer that
// does not override Expression.
[[noreturn]] void Fail(const TExprLexer& Lexer, const QString& Reason)
{
    throw ExpressionEvaluateError(
        Format(QStringLiteral("Failed to evaluate expression '%s'. %s"), {Lexer.Expression(), Reason}));
}

// Shared by nested evaluations on the thread: a symbol's value may be another expression that names
// the symbol again, and that recursion passes through separate parsers.
thread_local int Depth = 0;

// Holds one nesting level for its lifetime and releases it when destroyed, including during stack
// unwinding. The check comes before the increment, so a guard that throws leaves Depth untouched.
class TDepthGuard {
public:
    explicit TDepthGuard(const TExprLexer& Lexer)
    {
        // Depth starts at 0, so with ExprMaxDepth at 256, levels 1 to 256 are allowed and the
        // 257th fails.
        if (Depth >= ExprMaxDepth) Fail(Lexer, QStringLiteral("Expression too deep."));
        ++Depth;
    }
    ~TDepthGuard() { --Depth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;
};

// Points a symbol at the current lexer and parser for one evaluation and restores its previous
// pair afterwards. A symbol reached again from a nested parser therefore gets its outer binding
// back when the inner call ends, even when that call throws.
class TSymbolBinding {
public:
    TSymbolBinding(TExprSym& Sym, TExprLexer* Lexer, TExprEvalParser* Parser)
        : FSym(Sym), FLexer(Sym.Lexer()), FParser(Sym.EvalParser())
    {
        Sym.SetLexer(Lexer);
        Sym.SetEvalParser(Parser);
    }
    ~TSymbolBinding()
    {
        FSym.SetLexer(FLexer);
        FSym.SetEvalParser(FParser);
    }
    TSymbolBinding(const TSymbolBinding&) = delete;
    TSymbolBinding& operator=(const TSymbolBinding&) = delete;

private:
    TExprSym& FSym;
    TExprLexer* FLexer;
    TExprEvalParser* FParser;
};

enum TOperator {
    opNone,
    opEqual, opNotEqual, opLess, opLessEqual, opGreater, opGreaterEqual, opCompare,
    opAdd, opSubtract, opBitOr, opBitXor, opLogicalOr, opLogicalXor,
    opMultiply, opDivide, opModulo, opShiftLeft, opShiftRight, opBitAnd, opLogicalAnd,
};

// An operator spelled as a word, matched against identifier tokens with SameText.
struct TKeyword {
    const char* Name;
    TOperator Operator;
};

template <size_t N>
TOperator KeywordOperator(const TExprLexer& Lexer, const TKeyword (&Keywords)[N])
{
    // The lexer reads word operators as identifiers, so only an identifier token can be one. The
    // opNone result, which is zero, ends the callers' loops.
    if (Lexer.CurrTok() != etIdentifier) return opNone;
    for (const TKeyword& keyword : Keywords)
        if (SameText(Lexer.TokenAsString(), QLatin1String(keyword.Name))) return keyword.Operator;
    return opNone;
}

TOperator ComparisonOperator(const TExprLexer& Lexer)
{
    static constexpr TKeyword keywords[] = {{"cmp", opCompare}};
    switch (Lexer.CurrTok()) {
    case etEqualTo: return opEqual;
    case etNotEqual: return opNotEqual;
    case etLessThan: return opLess;
    case etLessEqual: return opLessEqual;
    case etGreaterThan: return opGreater;
    case etGreaterEqual: return opGreaterEqual;
    default: return KeywordOperator(Lexer, keywords);
    }
}

TOperator AdditiveOperator(const TExprLexer& Lexer)
{
    // Logical or and xor share the additive level, so 'a or b and c' reads as 'a or (b and c)'.
    static constexpr TKeyword keywords[] = {
        {"or", opLogicalOr}, {"xor", opLogicalXor}, {"bor", opBitOr}, {"bxor", opBitXor}};
    switch (Lexer.CurrTok()) {
    case etPlus: return opAdd;
    case etMinus: return opSubtract;
    case etBinaryOr: return opBitOr;
    case etOr: return opLogicalOr;
    default: return KeywordOperator(Lexer, keywords);
    }
}

TOperator MultiplicativeOperator(const TExprLexer& Lexer)
{
    // The words and, div, mod, shl and shr bind as tightly as '*': '1 shl 2 + 1' is (1 shl 2) + 1
    // = 5.
    static constexpr TKeyword keywords[] = {{"div", opDivide}, {"mod", opModulo},      {"and", opLogicalAnd},
                                            {"shl", opShiftLeft}, {"shr", opShiftRight}, {"band", opBitAnd}};
    switch (Lexer.CurrTok()) {
    case etAsterisk: return opMultiply;
    case etForwardSlash: return opDivide;
    case etShiftLeft: return opShiftLeft;
    case etShiftRight: return opShiftRight;
    case etBinaryAnd: return opBitAnd;
    case etAnd: return opLogicalAnd;
    default: return KeywordOperator(Lexer, keywords);
    }
}

// Wrapping arithmetic is done unsigned; the conversion back to int32_t is modular.
int32_t Apply(const TExprLexer& Lexer, TOperator Op, int32_t Left, int32_t Right)
{
    // Comparisons and logical operators yield 0 or 1 from the signed values. Arithmetic and bit
    // operators use these unsigned copies so that overflow wraps; for example, 0x7FFFFFFF + 1
    // gives INT_MIN.
    const auto a = static_cast<uint32_t>(Left);
    const auto b = static_cast<uint32_t>(Right);
    switch (Op) {
    case opEqual: return Left == Right;
    case opNotEqual: return Left != Right;
    case opLess: return Left < Right;
    case opLessEqual: return Left <= Right;
    case opGreater: return Left > Right;
    case opGreaterEqual: return Left >= Right;
    case opCompare: return Left > Right ? 1 : Left < Right ? -1 : 0;
    case opAdd: return static_cast<int32_t>(a + b);
    case opSubtract: return static_cast<int32_t>(a - b);
    case opMultiply: return static_cast<int32_t>(a * b);
    case opBitOr: return static_cast<int32_t>(a | b);
    case opBitXor: return static_cast<int32_t>(a ^ b);
    case opBitAnd: return static_cast<int32_t>(a & b);
    case opLogicalOr: return Left != 0 || Right != 0;
    case opLogicalXor: return (Left != 0) != (Right != 0);
    case opLogicalAnd: return Left != 0 && Right != 0;
    // The shift count is taken modulo 32, so '1 shl 33' gives 2. shr shifts in zeros, so '-8 shr
    // 1' gives 2147483644.
    case opShiftLeft: return static_cast<int32_t>(a << (b & 31));
    case opShiftRight: return static_cast<int32_t>(a >> (b & 31));
    case opDivide:
    case opModulo:
        if (Right == 0) Fail(Lexer, QStringLiteral("Division by zero."));
        // INT_MIN / -1 overflows (and traps on x86); negation wraps to the same INT_MIN.
        if (Right == -1) return Op == opDivide ? static_cast<int32_t>(0u - a) : 0;
        // Division truncates toward zero: -7 div 2 is -3, and -7 mod 2 is -1.
        return Op == opDivide ? Left / Right : Left % Right;
    case opNone: break;
    }
    // Reached only for opNone, which the parser's loops never pass in.
    return 0;
}

} // namespace

// Reads the constant as unsigned bits and reinterprets them, so 0xFFFFFFFF gives -1.
bool ParseCNumber(QStringView Text, int32_t& Value)
{
    uint32_t value = 0;
    if (!ParseCNumber(Text, value)) return false;
    Value = static_cast<int32_t>(value);
    return true;
}

int32_t TExprLexer::TokenAsNumber() const
{
    QStringView text = FTokenText;
    // A leading '#' is dropped before reading; TExprSimpleLexer never produces one.
    if (text.startsWith(QLatin1Char('#'))) text = text.mid(1);
    int32_t value = 0;
    // A '$' number loses a trailing L and goes to TryStrToInt with the '$' kept. Any other text is
    // read as a C constant.
    if (text.startsWith(QLatin1Char('$'))) {
        QString delphi = text.toString();
        if (delphi.endsWith(QLatin1Char('L'))) delphi.chop(1);
        if (TryStrToInt(delphi, value)) return value;
    } else if (ParseCNumber(text, value)) {
        return value;
    }
    // Reached when the token cannot be read as a 32-bit integer; since Fail never returns, no
    // value follows.
    Fail(*this, Format(QStringLiteral("Invalid number: '%s'"), {FTokenText}));
}

void TExprSimpleLexer::SetBuf(const QString& Value)
{
    FBuf = Value;
    // Reset reads the first token, so a parser can start evaluating right after SetBuf.
    Reset();
}

void TExprSimpleLexer::Reset()
{
    FPosition = 0;
    // Clears the token text left from any earlier buffer before the first token is read.
    SetToken(etEof, QString());
    NextTok();
}

void TExprSimpleLexer::NextTok()
{
    const qsizetype n = FBuf.size();
    // Past the end reads as character 0, which ends the text like an embedded one does.
    const auto at = [this, n](qsizetype i) -> char16_t { return i < n ? FBuf[i].unicode() : u'\0'; };
    const auto take = [this](qsizetype count, TExprToken token) {
        FPosition += count;
        SetToken(token);
    };

    while (FPosition < n && IsSpace(at(FPosition))) ++FPosition;
    const char16_t c = at(FPosition);
    const char16_t next = at(FPosition + 1);
    switch (c) {
    case u'\0': SetToken(etEof); return;
    // Two-character operators are matched before one-character ones. '!=' becomes one etNotEqual
    // token, while a lone '!' is etBinaryNot.
    case u'!': next == u'=' ? take(2, etNotEqual) : take(1, etBinaryNot); return;
    case u'&': next == u'&' ? take(2, etAnd) : take(1, etBinaryAnd); return;
    case u'|': next == u'|' ? take(2, etOr) : take(1, etBinaryOr); return;
    // '=' and '==' both give etEqualTo; further down, '<>' is also accepted as not-equal.
    case u'=': take(next == u'=' ? 2 : 1, etEqualTo); return;
    case u'<':
        if (next == u'<') take(2, etShiftLeft);
        else if (next == u'=') take(2, etLessEqual);
        else if (next == u'>') take(2, etNotEqual);
        else take(1, etLessThan);
        return;
    case u'>':
        if (next == u'=') take(2, etGreaterEqual);
        else if (next == u'>') take(2, etShiftRight);
        else take(1, etGreaterThan);
        return;
    default: break;
    }

    const qsizetype start = FPosition;
    // A '$' starts a number only when a hex digit follows it; otherwise it falls through to the
    // table as etDollar.
    if (IsDigit(c) || (c == u'$' && IsHexDigit(next))) {
        if (c == u'$' || (c == u'0' && (next == u'x' || next == u'X'))) {
            FPosition += c == u'$' ? 1 : 2;
            while (IsHexDigit(at(FPosition))) ++FPosition;
        } else {
            while (IsDigit(at(FPosition))) ++FPosition;
        }
        // The token text stops before any suffix. For example, '0x1Ful' yields '0x1F', and the
        // position then moves past 'ul'.
        SetToken(etNumber, FBuf.mid(start, FPosition - start));
        // C's suffixes (u, l, ul, ull in either case) end the number and mean nothing for 32 bits.
        if (c == u'$') {
            if (at(FPosition) == u'L') ++FPosition;
        } else {
            // Up to three suffix letters are skipped, in any mix and case. A fourth letter stays
            // and starts the next token.
            for (int k = 0; k < 3 && (at(FPosition) == u'u' || at(FPosition) == u'U' || at(FPosition) == u'l' || at(FPosition) == u'L'); ++k)
                ++FPosition;
        }
        return;
    }
    if (IsIdentifierStart(c)) {
        ++FPosition;
        while (IsIdentifierChar(at(FPosition))) ++FPosition;
        // Word operators such as 'and' or 'shl' also come out as identifiers; the parser tells
        // them apart from symbol names.
        SetToken(etIdentifier, FBuf.mid(start, FPosition - start));
        return;
    }
    // Any other character becomes one token from the table. An etInvalid token reaches the parser,
    // which fails on it wherever it stands.
    take(1, CharacterTokens[c & 0xFF]);
}

int32_t TExprEvalParser::Evaluate()
{
    ATELIER_ASSERT(FLexer != nullptr);
    const int32_t result = Comparison();
    // Input left over after a full expression fails. For example, '1 2' stops with the second
    // number still current, and the error quotes '2'.
    if (FLexer->CurrTok() != etEof)
        Fail(*FLexer, Format(QStringLiteral("Unknown symbol: '%s'"), {FLexer->TokenAsString()}));
    return result;
}

// The lowest level covers the relational operators and cmp, left to right. So '1 < 2 = 1' is (1 <
// 2) = 1, which is 1, and '3 cmp 5' is -1.
int32_t TExprEvalParser::Comparison()
{
    int32_t left = Additive();
    while (const TOperator op = ComparisonOperator(*FLexer)) {
        // The operator token is consumed before the right operand is parsed.
        FLexer->NextTok();
        left = Apply(*FLexer, op, left, Additive());
    }
    return left;
}

int32_t TExprEvalParser::Additive()
{
    int32_t left = Multiplicative();
    while (const TOperator op = AdditiveOperator(*FLexer)) {
        // The loop folds from the left, so '10 - 3 - 2' is (10 - 3) - 2 = 5.
        FLexer->NextTok();
        left = Apply(*FLexer, op, left, Multiplicative());
    }
    return left;
}

// Binds tighter than Additive, so in '1 + 2 * 3' the product 2 * 3 comes first and the result is
// 7.
int32_t TExprEvalParser::Multiplicative()
{
    int32_t left = Unary();
    while (const TOperator op = MultiplicativeOperator(*FLexer)) {
        FLexer->NextTok();
        left = Apply(*FLexer, op, left, Unary());
    }
    return left;
}

// Prefix operators apply right to left through recursion. For example, '- ~0' complements 0 to -1
// and then negates it to 1. '!', '~' and bnot all complement bits; only not yields 0 or 1.
int32_t TExprEvalParser::Unary()
{
    enum { uPlus, uNegate, uComplement, uNot } op;
    switch (FLexer->CurrTok()) {
    case etPlus: op = uPlus; break;
    case etMinus: op = uNegate; break;
    case etBinaryNot:
    case etTilde: op = uComplement; break;
    case etIdentifier:
        if (SameText(FLexer->TokenAsString(), QStringLiteral("not"))) op = uNot;
        else if (SameText(FLexer->TokenAsString(), QStringLiteral("bnot"))) op = uComplement;
        else return Primary();
        break;
    default: return Primary();
    }
    // The operator is consumed before the guard, and each prefix in a chain holds one level, so a
    // chain longer than ExprMaxDepth fails.
    FLexer->NextTok();
    const TDepthGuard guard(*FLexer);
    const int32_t value = Unary();
    switch (op) {
    case uPlus: return value;
    // Negation wraps through unsigned arithmetic, so negating INT_MIN gives INT_MIN.
    case uNegate: return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
    case uComplement: return ~value;
    case uNot: return value == 0;
    }
    // Not reached, since every op value returns inside the switch above.
    return value;
}

int32_t TExprEvalParser::Primary()
{
    switch (FLexer->CurrTok()) {
    case etNumber: {
        // The number is read while its text is still the current token's, before the lexer moves
        // on.
        const int32_t value = FLexer->TokenAsNumber();
        FLexer->NextTok();
        return value;
    }
    case etIdentifier: {
        const QString name = FLexer->TokenAsString();
        // Without a context, every name is unknown.
        TExprSym* sym = FContext ? FContext->Find(name) : nullptr;
        if (!sym) Fail(*FLexer, Format(QStringLiteral("Unknown symbol: '%s'"), {name}));
        // The name is consumed before the symbol runs, so a symbol that reads through its bound
        // lexer sees what follows the name.
        FLexer->NextTok();
        const TDepthGuard guard(*FLexer);
        const TSymbolBinding binding(*sym, FLexer, this);
        // The guard counts this evaluation as one level, so a symbol whose value names itself
        // fails at ExprMaxDepth instead of recursing without end.
        return sym->Evaluate();
    }
    case etLParen: {
        FLexer->NextTok();
        const TDepthGuard guard(*FLexer);
        // A parenthesised expression starts again at the lowest level, so '(1 + 2) * 3' is 9.
        const int32_t value = Comparison();
        if (FLexer->CurrTok() != etRParen) Fail(*FLexer, QStringLiteral("')' expected."));
        FLexer->NextTok();
        return value;
    }
    // Reached when ')', an operator or the end of text stands where an operand belongs, as after
    // the '+' in '1 +'.
    default: Fail(*FLexer, QStringLiteral("Factor expected."));
    }
}

// Each call gets its own lexer and parser; only Depth is shared with the nested evaluations on the
// same thread.
int32_t EvaluateExpression(const QString& Text, TExprContext* Context)
{
    TExprSimpleLexer lexer;
    lexer.SetBuf(Text);
    TExprEvalParser parser;
    parser.SetContext(Context);
    parser.SetLexer(&lexer);
    return parser.Evaluate();
}
