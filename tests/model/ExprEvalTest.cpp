/*
 * Tests the expression evaluator in four areas: the simple lexer's tokens and token text, the
 * parser's values for precedence, number forms, 32-bit wrapping and keyword operators, its error
 * messages and nesting limit, and what a symbol sees while it is being evaluated. A TTestContext
 * maps names to symbol objects that return a fixed value, throw, evaluate another text against the
 * same context, or record the running lexer and parser. Helpers either run an evaluation and turn
 * a thrown ExpressionEvaluateError into its message, or collect a lexer's tokens up to etEof.
 */
#include "model/ExprEval.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <vector>

namespace {

// A symbol that always evaluates to the 32-bit value it was given.
class TValueSym : public TExprSym {
public:
    TValueSym(const QString& Name, int32_t Value) : TExprSym(Name), FValue(Value) {}
    int32_t Evaluate() override { return FValue; }

private:
    int32_t FValue;
};

// Raises the error a symbol table gives for a value that is no expression.
class TBadSym : public TExprSym {
public:
    using TExprSym::TExprSym;
    int32_t Evaluate() override
    {
        // Throws the same error type the evaluator raises. The Errors test expects this message to
        // reach the caller whole, without the "Failed to evaluate expression" wrapper.
        throw ExpressionEvaluateError(
            QStringLiteral("Invalid numeric symbol value. Symbol: '%1', Value: 'abc'").arg(Ident()));
    }
};

// A symbol defined by another expression, as "#define TWICE (X * 2)".
class TExpressionSym : public TExprSym {
public:
    TExpressionSym(const QString& Name, const QString& Text, TExprContext* Context)
        : TExprSym(Name), FText(Text), FContext(Context)
    {
    }
    // Evaluates its text against the shared context each time it is asked. A text naming itself
    // (SELF), or two texts naming each other (PING and PONG), therefore recurses until the depth
    // limit stops it.
    int32_t Evaluate() override { return EvaluateExpression(FText, FContext); }

private:
    QString FText;
    TExprContext* FContext;
};

// Notes what it sees of the evaluation that asks for its value.
class TProbeSym : public TExprSym {
public:
    using TExprSym::TExprSym;
    // Runs in the middle of an evaluation and records the lexer, the parser and the current token
    // it can reach. With Raise set it throws after recording, which shows that its links are
    // cleared on failure too.
    int32_t Evaluate() override
    {
        SeenLexer = Lexer();
        SeenParser = EvalParser();
        SeenToken = Lexer() ? Lexer()->CurrTok() : etInvalid;
        if (Raise) throw ExpressionEvaluateError(QStringLiteral("probe"));
        return 7;
    }
    TExprLexer* SeenLexer = nullptr;
    TExprEvalParser* SeenParser = nullptr;
    TExprToken SeenToken = etInvalid;
    bool Raise = false;
};

class TTestContext : public TExprContext {
public:
    TTestContext()
    {
        // The names with a middle dot and German letters check that identifiers accept non-ASCII
        // letters. A always throws, and TWICE is X * 2 = 82.
        Add(std::make_unique<TValueSym>(QStringLiteral("X"), 41));
        Add(std::make_unique<TValueSym>(QStringLiteral("_a1\u00B7b"), 3));
        Add(std::make_unique<TValueSym>(QStringLiteral("gr\u00F6\u00DFe"), 100));
        Add(std::make_unique<TBadSym>(QStringLiteral("A")));
        Add(std::make_unique<TExpressionSym>(QStringLiteral("TWICE"), QStringLiteral("X * 2"), this));
        Add(std::make_unique<TExpressionSym>(QStringLiteral("SELF"), QStringLiteral("SELF + 1"), this));
        Add(std::make_unique<TExpressionSym>(QStringLiteral("PING"), QStringLiteral("1 + PONG"), this));
        Add(std::make_unique<TExpressionSym>(QStringLiteral("PONG"), QStringLiteral("(PING)"), this));
        // Add returns the raw pointer before ownership moves into the map, so Probe stays valid
        // for as long as the context lives.
        Probe = static_cast<TProbeSym*>(Add(std::make_unique<TProbeSym>(QStringLiteral("PROBE"))));
    }
    // An exact, case-sensitive lookup that returns null for any name not added, such as 'x' or
    // 'Y'. The Errors test expects those names to fail as unknown symbols.
    TExprSym* Find(const QString& Name) override
    {
        const auto it = FSymbols.find(Name);
        return it != FSymbols.end() ? it->second.get() : nullptr;
    }
    TProbeSym* Probe;

private:
    TExprSym* Add(std::unique_ptr<TExprSym> Sym)
    {
        TExprSym* raw = Sym.get();
        // A second symbol with the same Ident would replace the first one and free it.
        FSymbols[Sym->Ident()] = std::move(Sym);
        return raw;
    }
    std::map<QString, std::unique_ptr<TExprSym>> FSymbols;
};

// Builds the message the evaluator wraps around its own errors: the whole text in quotes, then the
// reason.
QString Failure(const QString& Text, const QString& Reason)
{
    return QStringLiteral("Failed to evaluate expression '") + Text + QStringLiteral("'. ") + Reason;
}

// The message of the error the evaluation raises; empty when it succeeds.
QString ErrorOf(const QString& Text, TExprContext* Context)
{
    try {
        EvaluateExpression(Text, Context);
    } catch (const ExpressionEvaluateError& e) {
        return e.Message();
    }
    return QString();
}

// Starts from the token SetBuf has already read, because CurrTok is valid before the first
// NextTok.
std::vector<TExprToken> Tokens(const QString& Text)
{
    TExprSimpleLexer lexer;
    lexer.SetBuf(Text);
    std::vector<TExprToken> tokens;
    // Bounded so that a lexer stuck before the end fails instead of hanging.
    for (int i = 0; i < 1000 && lexer.CurrTok() != etEof; ++i) {
        tokens.push_back(lexer.CurrTok());
        lexer.NextTok();
    }
    return tokens;
}

QString Repeat(const char* Part, int Count) { return QString::fromLatin1(Part).repeated(Count); }

} // namespace

// Each row lists the tokens the lexer yields for one text, and shows how adjacent characters pair
// up. "&&&" gives etAnd then etBinaryAnd, "<<=" gives etShiftLeft then etEqualTo, and a single '='
// already counts as etEqualTo.
TEST(ExprEvalLexer, OperatorsAndCharacters)
{
    using V = std::vector<TExprToken>;
    const struct {
        const char16_t* Text;
        V Expected;
    } cases[] = {
        {u"!= ! !!", {etNotEqual, etBinaryNot, etBinaryNot, etBinaryNot}},
        {u"&& & &&& || | |||", {etAnd, etBinaryAnd, etAnd, etBinaryAnd, etOr, etBinaryOr, etOr, etBinaryOr}},
        {u"= == ===", {etEqualTo, etEqualTo, etEqualTo, etEqualTo}},
        {u"<< <= <> < >= >> >", {etShiftLeft, etLessEqual, etNotEqual, etLessThan, etGreaterEqual, etShiftRight,
                                 etGreaterThan}},
        {u"<<=", {etShiftLeft, etEqualTo}},
        {u"\"#%'()*+,-./", {etDoubleQuote, etHash, etPercent, etSingleQuote, etLParen, etRParen, etAsterisk, etPlus,
                            etComma, etMinus, etDot, etForwardSlash}},
        {u":;?@[\\]^`{}~", {etColon, etSemiColon, etQuestion, etAt, etLBracket, etBackSlash, etRBracket, etArrow,
                            etBackTick, etLBrace, etRBrace, etTilde}},
        {u"$ $g", {etDollar, etDollar, etIdentifier}},
        {u"\u007F\u0080\u0081\u00C0\u00FF", {et127, etEuro, et129, TExprToken(et129 + 0xC0 - 129), et255}},
        // Only the low byte of a character the lexer does not know counts.
        {u"\u0128\u0131\u4E00\u0001", {etLParen, etInvalid, etInvalid, etInvalid}},
        {u"\t1\r\n+\v2\f ", {etNumber, etPlus, etNumber}},
        {u"12abc 0X1F 0x1Fg", {etNumber, etIdentifier, etNumber, etNumber, etIdentifier}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Tokens(text), c.Expected);
    }
}

// The suffixes L, l, U, UL and ULL are consumed but kept out of the number's text. "10ULLL" leaves
// one L over, which reads as an identifier.
TEST(ExprEvalLexer, TokenText)
{
    // Character tokens leave the text of the last number or identifier in place.
    const struct {
        const char16_t* Text;
        TExprToken Token;
        const char16_t* TokenText;
        TExprToken NextToken;
        const char16_t* NextText;
    } cases[] = {
        {u"0x1FL+", etNumber, u"0x1F", etPlus, u"0x1F"},
        {u"0x1Fl", etNumber, u"0x1F", etEof, u"0x1F"},
        {u"10UL)", etNumber, u"10", etRParen, u"10"},
        {u"10ULLL", etNumber, u"10", etIdentifier, u"L"},
        {u"$ffL", etNumber, u"$ff", etEof, u"$ff"},
        {u"0x", etNumber, u"0x", etEof, u"0x"},
        {u"0X1F", etNumber, u"0X1F", etEof, u"0X1F"},
        {u"007)", etNumber, u"007", etRParen, u"007"},
        {u"  _a1\u00B7b\u00D7", etIdentifier, u"_a1\u00B7b", TExprToken(et129 + 0xD7 - 129), u"_a1\u00B7b"},
        {u"x\u200Dy\u037E", etIdentifier, u"x\u200Dy", etTilde, u"x\u200Dy"},
    };
    for (const auto& c : cases) {
        TExprSimpleLexer lexer;
        lexer.SetBuf(QString::fromUtf16(c.Text));
        SCOPED_TRACE(lexer.Buf().toStdString());
        EXPECT_EQ(lexer.CurrTok(), c.Token);
        EXPECT_EQ(lexer.TokenAsString().toStdString(), QString::fromUtf16(c.TokenText).toStdString());
        lexer.NextTok();
        EXPECT_EQ(lexer.CurrTok(), c.NextToken);
        EXPECT_EQ(lexer.TokenAsString().toStdString(), QString::fromUtf16(c.NextText).toStdString());
    }
}

// After the end, the lexer keeps returning etEof without moving. Reset rereads the same buffer
// from its start, and SetBuf both replaces the text and reads its first token.
TEST(ExprEvalLexer, EndOfTextIsStableAndResetStartsOver)
{
    TExprSimpleLexer lexer;
    lexer.SetBuf(QStringLiteral("12 "));
    lexer.NextTok();
    EXPECT_EQ(lexer.CurrTok(), etEof);
    const qsizetype end = lexer.Position();
    lexer.NextTok();
    EXPECT_EQ(lexer.CurrTok(), etEof);
    EXPECT_EQ(lexer.Position(), end);
    EXPECT_EQ(lexer.TokenAsString().toStdString(), "12");

    lexer.Reset();
    EXPECT_EQ(lexer.CurrTok(), etNumber);
    EXPECT_EQ(lexer.TokenAsNumber(), 12);
    lexer.SetBuf(QStringLiteral("abc"));
    EXPECT_EQ(lexer.CurrTok(), etIdentifier);
    EXPECT_EQ(lexer.Expression().toStdString(), "abc");

    // An embedded character 0 ends the text.
    const QString withNull = QString::fromUtf16(u"1 + 2\0 + 3", 10);
    EXPECT_EQ(Tokens(withNull), (std::vector<TExprToken>{etNumber, etPlus, etNumber}));
    // Evaluation stops at the same character 0, so only 1 + 2 counts.
    EXPECT_EQ(EvaluateExpression(withNull, nullptr), 3);
}

// The precedence rows are traced with left association. "1 << 2 + 1" is (1 << 2) + 1 = 5, so <<
// binds before +. "6 & 3 | 8" is 2 | 8 = 10, so & comes first. "2 cmp 1 cmp 1" is 1 cmp 1 = 0.
TEST(ExprEvalEvaluate, Values)
{
    TTestContext context;
    // '!' is a bitwise complement, so !5 = -6, while "not" is logical and gives 1 or 0. "-1 >> 28"
    // gives 15, so shifts are unsigned. "8 >> -1" takes the count -1 modulo 32, which is 31, and
    // gives 0. Division truncates toward zero, so -7 / 2 = -3, and the remainder takes the
    // dividend's sign, so -7 mod 3 = -1.
    const struct {
        const char* Text;
        int32_t Value;
    } cases[] = {
        // precedence and associativity
        {"1 << 2 + 1", 5},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"1 < 2 == 1", 1},
        {"1 - 2 - 3", -4},
        {"100 / 10 / 5", 2},
        {"2 cmp 1 cmp 1", 0},
        {"1 + 2 < 4", 1},
        {"6 & 3 | 8", 10},
        // numbers
        {"0x1F", 31},
        {"0x10L", 16},
        {"10L + 1", 11},
        {"$FF", 255},
        {"$ffL", 255},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"0x000000001", 1},
        {"2147483647", INT_MAX},
        // as C compilers read their constants: upper-case X, suffixes, octal, 32-bit patterns
        {"0X1F", 31},
        {"0x10l", 16},
        {"16UL", 16},
        {"0x10u + 1", 17},
        {"010", 8},
        {"2147483648", INT_MIN},
        {"4294967295", -1},
        {"-2147483648", INT_MIN},
        {"~0", -1},
        {"~0x0F & 0xFF", 240},
        // unary operators
        {"!0", -1},
        {"!5", -6},
        {"not 0", 1},
        {"not 5", 0},
        {"NOT not 7", 1},
        {"bnot 0", -1},
        {"- -3", 3},
        {"+4", 4},
        {"-(2 + 3)", -5},
        {"-2147483647 - 1", INT_MIN},
        {"-(-2147483647 - 1)", INT_MIN},
        // comparisons
        {"7 cmp 3", 1},
        {"3 cmp 7", -1},
        {"3 cmp 3", 0},
        {"1 != 2", 1},
        {"1 <> 1", 0},
        {"2 = 2", 1},
        {"2 <= 2", 1},
        {"3 >= 4", 0},
        {"3 > 2", 1},
        {"-1 < 0", 1},
        // division and remainder
        {"-7 mod 3", -1},
        {"7 mod -3", 1},
        {"-7 / 2", -3},
        {"-7 div 2", -3},
        {"(-2147483647 - 1) / -1", INT_MIN},
        {"(-2147483647 - 1) div -1", INT_MIN},
        {"(-2147483647 - 1) mod -1", 0},
        // shifts are logical and take the count modulo 32
        {"-1 >> 28", 15},
        {"-16 shr 28", 15},
        {"1 shl 31", INT_MIN},
        {"1 << 33", 2},
        {"8 >> -1", 0},
        // wrapping
        {"2147483647 + 1", INT_MIN},
        {"-2147483647 - 2", INT_MAX},
        {"65536 * 65536", 0},
        {"65537 * 65537", 131073},
        // logical and bitwise operators, keywords in any case
        {"1 AND 2", 1},
        {"6 BAND 3", 2},
        {"6 band 3", 2},
        {"2 && 0", 0},
        {"0 || 3", 1},
        {"5 or 0", 1},
        {"0 Or 0", 0},
        {"1 xor 1", 0},
        {"0 XOR 4", 1},
        {"5 bor 2", 7},
        {"6 | 1", 7},
        {"6 bxor 3", 5},
        // symbols
        {"X + 1", 42},
        {"TWICE", 82},
        {"TWICE - X", 41},
        {"_a1\xC2\xB7" "b * 2", 6},
        {"gr\xC3\xB6\xC3\x9F" "e + 1", 101},
    };
    // Each text is decoded from UTF-8 so the identifier rows keep their non-ASCII letters. An
    // exception fails only its own case, with its what(), and the loop goes on.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(c.Text);
        try {
            // Results wrap at 32 bits. 65537 * 65537 = 4295098369 loses 2^32 and becomes 131073.
            // Constants up to 0xFFFFFFFF keep their bit pattern, so 4294967295 reads as -1.
            EXPECT_EQ(EvaluateExpression(text, &context), c.Value);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Reason rows are wrapped by Failure, and Message rows are errors raised by a symbol, which pass
// through unwrapped. A stray token after a complete expression is reported as an unknown symbol
// under the last number or identifier text. So "5 % 3" and "(1) )" both name the number before the
// stray character.
TEST(ExprEvalEvaluate, Errors)
{
    TTestContext context;
    const struct {
        const char* Text;
        const char* Reason; // after "Failed to evaluate expression '<text>'. "; null for the whole message
        const char* Message;
    } cases[] = {
        {"", "Factor expected.", nullptr},
        {"1 +", "Factor expected.", nullptr},
        {"$", "Factor expected.", nullptr},
        {"()", "Factor expected.", nullptr},
        {"(1 + 2", "')' expected.", nullptr},
        {"(1 + 2]", "')' expected.", nullptr},
        {"1 2", "Unknown symbol: '2'", nullptr},
        {"5 % 3", "Unknown symbol: '5'", nullptr},
        {"1 ? 2 : 3", "Unknown symbol: '1'", nullptr},
        {"X ^ 2", "Unknown symbol: 'X'", nullptr},
        {"(1) )", "Unknown symbol: '1'", nullptr},
        {"Y", "Unknown symbol: 'Y'", nullptr},
        {"x", "Unknown symbol: 'x'", nullptr},
        {"1 / 0", "Division by zero.", nullptr},
        {"1 mod 0", "Division by zero.", nullptr},
        {"5 div (2 - 2)", "Division by zero.", nullptr},
        {"99999999999", "Invalid number: '99999999999'", nullptr},
        {"4294967296", "Invalid number: '4294967296'", nullptr},
        {"08", "Invalid number: '08'", nullptr},
        {"0x", "Invalid number: '0x'", nullptr},
        {"0x123456789", "Invalid number: '0x123456789'", nullptr},
        {"A + 1", nullptr, "Invalid numeric symbol value. Symbol: 'A', Value: 'abc'"},
        {"1 + (A)", nullptr, "Invalid numeric symbol value. Symbol: 'A', Value: 'abc'"},
        {"SELF", nullptr, "Failed to evaluate expression 'SELF + 1'. Expression too deep."},
        {"PING", nullptr, "Failed to evaluate expression '1 + PONG'. Expression too deep."},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(c.Text);
        // SELF and PING show that a nested failure keeps the message of the innermost text that
        // hit the limit, not the outer text.
        const QString expected =
            c.Reason ? Failure(text, QString::fromUtf8(c.Reason)) : QString::fromUtf8(c.Message);
        EXPECT_EQ(ErrorOf(text, &context).toStdString(), expected.toStdString());
    }
}

// With a null context, plain arithmetic still evaluates and any name fails as unknown.
TEST(ExprEvalEvaluate, NoContextKnowsNoSymbols)
{
    EXPECT_EQ(EvaluateExpression(QStringLiteral("1 + 2"), nullptr), 3);
    EXPECT_EQ(ErrorOf(QStringLiteral("1 + X"), nullptr).toStdString(),
              Failure(QStringLiteral("1 + X"), QStringLiteral("Unknown symbol: 'X'")).toStdString());
}

// Every deep text must fail with the depth message: brackets, unary minus, "not" or '!', and also
// 10000 unclosed brackets. Right afterwards, exactly ExprMaxDepth levels succeed, which shows the
// depth count is restored when an error unwinds.
TEST(ExprEvalEvaluate, NestingIsLimitedAndTheLimitRecovers)
{
    TTestContext context;
    const auto nested = [](const char* Open, int Depth, const char* Close) -> QString {
        return Repeat(Open, Depth) + QStringLiteral("1") + Repeat(Close, Depth);
    };
    const QString tooDeep[] = {
        Repeat("(", 10000),
        nested("(", 10000, ")"),
        nested("-", 10000, ""),
        nested("not ", 10000, ""),
        nested("(", ExprMaxDepth + 1, ")"),
        nested("!", ExprMaxDepth + 1, ""),
    };
    for (const QString& text : tooDeep) {
        SCOPED_TRACE(text.left(40).toStdString());
        EXPECT_EQ(ErrorOf(text, &context).toStdString(),
                  Failure(text, QStringLiteral("Expression too deep.")).toStdString());
    }
    // After every failure above the whole depth is available again.
    EXPECT_EQ(EvaluateExpression(nested("(", ExprMaxDepth, ")"), &context), 1);
    EXPECT_EQ(EvaluateExpression(nested("-", ExprMaxDepth, ""), &context), 1);
    EXPECT_EQ(EvaluateExpression(QStringLiteral("TWICE"), &context), 82);
    // Long flat chains do not nest.
    EXPECT_EQ(EvaluateExpression(QStringLiteral("1") + Repeat(" + 1", 10000), &context), 10001);
}

// Drives the parser directly instead of through EvaluateExpression, so the test owns the lexer and
// parser the symbol should see. SetBuf gives the text before each Evaluate.
TEST(ExprEvalEvaluate, SymbolSeesTheEvaluationWhileItRuns)
{
    TTestContext context;
    TProbeSym& probe = *context.Probe;
    TExprSimpleLexer lexer;
    TExprEvalParser parser;
    parser.SetContext(&context);
    parser.SetLexer(&lexer);

    lexer.SetBuf(QStringLiteral("PROBE * 2"));
    EXPECT_EQ(parser.Evaluate(), 14);
    EXPECT_EQ(probe.SeenLexer, &lexer);
    EXPECT_EQ(probe.SeenParser, &parser);
    EXPECT_EQ(probe.SeenToken, etAsterisk); // the name is already consumed
    // Once Evaluate returns, the symbol's links to the evaluation are cleared.
    EXPECT_EQ(probe.Lexer(), nullptr);
    EXPECT_EQ(probe.EvalParser(), nullptr);

    probe.Raise = true;
    lexer.SetBuf(QStringLiteral("PROBE"));
    EXPECT_THROW(parser.Evaluate(), ExpressionEvaluateError);
    EXPECT_EQ(probe.SeenLexer, &lexer);
    // The links are also cleared when the symbol's own throw unwinds the evaluation.
    EXPECT_EQ(probe.Lexer(), nullptr);
    EXPECT_EQ(probe.EvalParser(), nullptr);
}
