// The pieces every token writer uses: a number spelled as the script spelled the one it replaces, and
// the entries two lists share (what a writer keeps; the rest it removes or adds).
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

} // namespace token_writer_support_test
