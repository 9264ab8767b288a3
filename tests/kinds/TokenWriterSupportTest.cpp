// The pieces every token writer uses: a number spelled in a form (as the script spelled the one it replaces, or
// as a statement written anew takes it), the entries two lists share (what a writer keeps; the rest it removes or
// adds), and a line's code without its comments (what headers, scripts and an entry's line end are read by).
#include "kinds/rcwriter/RcTokenWriterSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace token_writer_support_test {

struct TSpelling {
    const char* Written;
    uint32_t Value;
    const char* Expected; // null: Written is no number
};

class SpellNumber : public ::testing::TestWithParam<TSpelling> {};

TEST_P(SpellNumber, KeepsTheScriptsSpelling)
{
    const TSpelling& c = GetParam();
    const std::optional<QString> spelled = rctokens::SpellNumber(QString::fromLatin1(c.Written), c.Value);
    if (!c.Expected) {
        EXPECT_FALSE(spelled.has_value()) << spelled->toStdString();
        return;
    }
    ASSERT_TRUE(spelled.has_value());
    EXPECT_EQ(spelled->toStdString(), std::string(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, SpellNumber,
    ::testing::Values(TSpelling{"0x00CA", 0x7, "0x0007"},       // leading zeros keep the width
                      TSpelling{"0x3fL", 0x2a, "0x2aL"},        // lower-case digits, L suffix
                      TSpelling{"0X10", 0xab, "0XAB"},          // no letter: the X tells the case
                      TSpelling{"0x10", 0xab, "0xab"},
                      TSpelling{"0x00000001L", 0x40004, "0x00040004L"},
                      TSpelling{"017", 8, "010"},               // octal stays octal
                      TSpelling{"0", 5, "5"},                   // a lone 0 is decimal
                      TSpelling{"1200", 1252, "1252"},
                      TSpelling{"65535U", 7, "7U"},
                      TSpelling{"4809.0", 4810, "4810.0"},      // a version part's fraction
                      TSpelling{"VK_F1", 0x71, nullptr},
                      TSpelling{"\"O\"", 'P', nullptr},
                      TSpelling{"0xZZ", 1, nullptr},
                      TSpelling{"", 1, nullptr}),
    [](const ::testing::TestParamInfo<TSpelling>& Info) { return "Case" + std::to_string(Info.index); });

// The forms statements written anew take: each spelled as both peer compilers read it back.
struct TFormSpelling {
    int64_t Value;
    rctokens::TNumberForm Form;
    const char* Expected;
};

class SpellNumberInForm : public ::testing::TestWithParam<TFormSpelling> {};

TEST_P(SpellNumberInForm, WritesTheForm)
{
    const TFormSpelling& c = GetParam();
    EXPECT_EQ(rctokens::SpellNumber(c.Value, c.Form).toStdString(), std::string(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SpellNumberInForm,
    ::testing::Values(TFormSpelling{0x50000000, rctokens::FlagsForm(), "0x50000000L"},
                      TFormSpelling{0xA, rctokens::FlagsForm(), "0x0000000AL"},          // eight digits, upper case
                      TFormSpelling{0x409, rctokens::HexForm(4), "0x0409"},              // a translation's language
                      TFormSpelling{0x1A, rctokens::HexForm(2, {}, false), "0x1a"},      // a LANGUAGE number
                      TFormSpelling{0x12345, rctokens::HexForm(2, {}, false), "0x12345"}, // a width is the least
                      TFormSpelling{0xFFFB, rctokens::CoordinateForm(), "-5"},            // a WORD read signed
                      TFormSpelling{0x1FFFB, rctokens::CoordinateForm(), "-5"},           // its high bits dropped
                      TFormSpelling{300, rctokens::CoordinateForm(), "300"},
                      TFormSpelling{-12, {}, "-12"},
                      TFormSpelling{4294967295, {}, "4294967295"},
                      TFormSpelling{8, {8, false, true, 0, false, {}, {}}, "010"},
                      TFormSpelling{0xFF, {16, true, false, 4, false, {}, QStringLiteral("UL")}, "0X00ffUL"}),
    [](const ::testing::TestParamInfo<TFormSpelling>& Info) { return "Case" + std::to_string(Info.index); });

// A number read is spelled again in the form it was read in.
TEST(SpellNumberInForm, ReadFormSpellsWhatWasRead)
{
    for (const char* written : {"0x00CA", "0x3fL", "0X10", "017", "1200", "65535U", "4809.0", "0x0000FFFFL"}) {
        const QString text = QString::fromLatin1(written);
        const std::optional<rctokens::TNumberForm> form = rctokens::NumberForm(text);
        ASSERT_TRUE(form.has_value()) << written;
        const std::optional<uint32_t> value = rctokens::ParseNumber(text.section(QLatin1Char('.'), 0, 0));
        ASSERT_TRUE(value.has_value()) << written;
        EXPECT_EQ(rctokens::SpellNumber(*value, *form).toStdString(), std::string(written));
    }
}

// Numbers as a save reads them back where it wrote over a macro's use (a version's parts, one number):
// each in decimal, so that "0x10,2" and "16, 2" are one answer; anything but numbers is none.
struct TNumbersRead {
    const char* Text;
    const char* Decimal; // null: not numbers alone
};

class DecimalNumbers : public ::testing::TestWithParam<TNumbersRead> {};

TEST_P(DecimalNumbers, ReadsEachPieceAsTheCompilerDoes)
{
    const TNumbersRead& c = GetParam();
    const std::optional<QString> decimal = rctokens::DecimalNumbers(QString::fromLatin1(c.Text));
    if (!c.Decimal) {
        EXPECT_FALSE(decimal.has_value()) << decimal->toStdString();
        return;
    }
    ASSERT_TRUE(decimal.has_value());
    EXPECT_EQ(decimal->toStdString(), std::string(c.Decimal));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DecimalNumbers,
    ::testing::Values(TNumbersRead{"1, 0x10,017L", "1,16,15"},   // hex, octal, a suffix dropped
                      TNumbersRead{" 4809 \t 2 ", "4809,2"},      // blanks separate like commas
                      TNumbersRead{"65535UL", "65535"},
                      TNumbersRead{"1,,2", "1,2"},
                      TNumbersRead{"08", nullptr},                 // no octal digit
                      TNumbersRead{"1, VER_MINOR", nullptr},
                      TNumbersRead{"\"1\"", nullptr},
                      TNumbersRead{" , ", nullptr}),
    [](const ::testing::TestParamInfo<TNumbersRead>& Info) { return "Case" + std::to_string(Info.index); });

// A #define's number token with its sign, as an edit check compares it with a value typed.
TEST(ParseSignedNumber, ReadsTheTokenAsTheCompilerDoes)
{
    const struct {
        const char* Token;
        std::optional<int64_t> Value;
    } cases[] = {{"-5", -5}, {" 0x1FL ", 31}, {"-0x10", -16}, {"010", 8}, {"4294967296", 4294967296LL}, {"7uL", 7},
                 {"IDC_X", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(rctokens::ParseSignedNumber(QString::fromLatin1(c.Token)), c.Value) << c.Token;
}

struct TLists {
    const char* Name;
    const char* Old;
    const char* New;
    const char* Kept;   // the old entries kept, in order (the pairs' old sides)
    int MaxChanges = 64;
};

class CommonEntries : public ::testing::TestWithParam<TLists> {};

TEST_P(CommonEntries, KeepsTheLongestCommonRun)
{
    const TLists& c = GetParam();
    const std::string a = c.Old, b = c.New;
    const std::optional<rctokens::TPairs> pairs =
        rctokens::CommonEntries(a.size(), b.size(), [&](size_t A, size_t B) { return a[A] == b[B]; }, c.MaxChanges);
    if (!c.Kept) {
        EXPECT_FALSE(pairs.has_value());
        return;
    }
    ASSERT_TRUE(pairs.has_value());
    std::string kept;
    size_t lastA = 0, lastB = 0;
    for (size_t i = 0; i < pairs->size(); ++i) {
        const auto [x, y] = (*pairs)[i];
        ASSERT_LT(x, a.size());
        ASSERT_LT(y, b.size());
        EXPECT_EQ(a[x], b[y]) << "paired unlike entries " << x << ", " << y;
        if (i > 0) {
            EXPECT_GT(x, lastA) << "pairs out of order";
            EXPECT_GT(y, lastB) << "pairs out of order";
        }
        lastA = x;
        lastB = y;
        kept += a[x];
    }
    EXPECT_EQ(kept, std::string(c.Kept));
}

INSTANTIATE_TEST_SUITE_P(Lists, CommonEntries,
                         ::testing::Values(TLists{"Same", "abcd", "abcd", "abcd"}, TLists{"OneAdded", "abcd", "abXcd", "abcd"},
                                           TLists{"OneRemoved", "abcd", "acd", "acd"},
                                           TLists{"AddedAndRemoved", "abcdef", "bcXdf", "bcdf"},
                                           TLists{"AllNew", "abc", "xyz", ""}, TLists{"FromEmpty", "", "xy", ""},
                                           TLists{"ToEmpty", "xy", "", ""}, TLists{"Moved", "abcde", "bcdea", "bcde"},
                                           TLists{"TooManyChanges", "abcdef", "uvwxyz", nullptr, 4},
                                           TLists{"JustEnoughChanges", "abcdef", "abcxyz", "abc", 6}),
                         [](const ::testing::TestParamInfo<TLists>& Info) { return std::string(Info.param.Name); });

struct TCode {
    const char* Name;
    const char* Line;
    bool StartsInComment;
    bool Literals;
    const char* Code;     // trimmed
    bool EndsInComment;
    int FirstComment;     // -1: none starts on the line
};

class CodeOf : public ::testing::TestWithParam<TCode> {};

TEST_P(CodeOf, LeavesOutCommentsOutsideLiterals)
{
    const TCode& c = GetParam();
    bool inComment = c.StartsInComment;
    qsizetype first = -2;
    const QString code = rctokens::CodeOf(QString::fromLatin1(c.Line), inComment, c.Literals, &first);
    EXPECT_EQ(code.trimmed().toStdString(), std::string(c.Code));
    EXPECT_EQ(inComment, c.EndsInComment);
    EXPECT_EQ(first, c.FirstComment);
    // Blanks and closed comments alone are what may follow an entry on the line it leaves.
    EXPECT_EQ(rctokens::OnlyComments(QString::fromLatin1(c.Line)), std::string(c.Name) == "OnlyComments");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CodeOf,
    ::testing::Values(TCode{"LineComment", "#define A 1 // one", false, false, "#define A 1", false, 12},
                      TCode{"BlockInside", "#define A /* x */ 1", false, false, "#define A   1", false, 10},
                      TCode{"SlashesInString", "CAPTION \"http://x\" // c", false, false, "CAPTION \"http://x\"", false, 19},
                      TCode{"EscapedQuote", "\"a\\\"//b\" X", false, false, "\"a\\\"//b\" X", false, -1},
                      TCode{"DoubledQuote", "\"a\"\"//b\" X", false, false, "\"a\"\"//b\" X", false, -1},
                      TCode{"CharLiteral", "'/' /* c", false, false, "'/'", true, 4},
                      TCode{"ClosesThenCode", "still */ B /* again */", true, false, "B", false, 11},
                      TCode{"WholeLineInComment", "no close here", true, false, "", true, -1},
                      TCode{"LiteralsBlanked", "A \"B // C\" 'D' E", false, true, "A     E", false, -1},
                      TCode{"OnlyComments", "  /* a */ // b", false, false, "", false, 2},
                      TCode{"UnclosedAfterBlanks", "  /* open", false, false, "", true, 2},
                      TCode{"UnclosedString", "\"a // b", false, false, "\"a // b", false, -1}),
    [](const ::testing::TestParamInfo<TCode>& Info) { return std::string(Info.param.Name); });

// The scanner of a statement's tokens reads its text with comments as blanks: every token keeps its offset,
// across lines, and a line end inside a block comment still ends a line (a # after it opens a directive).
TEST(CodeOfKeepingColumns, KeepsEveryOffsetAndLineEnd)
{
    const QString text = QStringLiteral("A /* x\r\ny */ B // c \"q\nC \"/* in */\" 'D'");
    bool inComment = false;
    const QString code = rctokens::CodeOf(text, inComment, false, nullptr, true);
    ASSERT_EQ(code.size(), text.size());
    for (const QString& token : {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("\"/* in */\""), QStringLiteral("'D'")})
        EXPECT_EQ(code.indexOf(token), text.indexOf(token)) << token.toStdString();
    EXPECT_EQ(code.simplified().toStdString(), "A B C \"/* in */\" 'D'");
    EXPECT_EQ(code.indexOf(QLatin1Char('\n')), text.indexOf(QLatin1Char('\n')));
    EXPECT_EQ(code.count(QLatin1Char('\n')), 2);
    EXPECT_FALSE(inComment);
}

} // namespace token_writer_support_test
