/*
 * Checks TRegEx, which reports match positions and lengths in QString's UTF-16 units. The first
 * test runs table cases over subjects, patterns, options and start offsets, then checks a pattern
 * error's offset and message. The second checks the match options a global search needs after an
 * empty match, and CharacterAfter, which gives the index one character on.
 */
#include "platform/RegularExpressions.h"

#include <gtest/gtest.h>

// Positions are QString indexes, and a subject with unpaired surrogates is searched, not refused.
TEST(RegularExpressions, PositionsInUtf16UnitsAndBrokenSubjects)
{
    // A high surrogate with nothing after it to pair with, then "x b": the b sits at index 3.
    const QString loneHigh = QString(QChar(0xD83D)) + QStringLiteral("x b");
    // Four UTF-8 bytes that make one surrogate pair, two QString units, before "b".
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b");
    // Index and Length count UTF-16 units, and a default TRegExMatch is the failed match. A start
    // of 3 on two units fails even for an empty pattern, while the end itself still matches $;
    // with roExplicitCapture only the named group captures, so \k<n> refers to it.
    const struct {
        const char* Name;
        QString Subject;
        QString Pattern;
        TRegExOptions Options;
        int StartAt;
        TRegExMatch Expected;
    } cases[] = {
        {"after a lone surrogate", loneHigh, "b", {}, 0, {true, 3, 1}},
        {"a lone surrogate is no character", loneHigh, "^.x", {}, 0, {}},
        {"after a pair", pair, "b", {}, 0, {true, 2, 1}},
        {"a pair is one character", pair, "^.b", {}, 0, {true, 0, 3}},
        {"from an offset", "abab", "ab", {}, 1, {true, 2, 2}},
        {"at the end", "ab", "$", {}, 2, {true, 2, 0}},
        {"past the end", "ab", "", {}, 3, {}},
        {"Unicode case folding", QString::fromUtf8("ΣΟΦΊΑ"), QString::fromUtf8("σοφία"), {roIgnoreCase}, 0, {true, 0, 5}},
        {"word characters of every script", QString::fromUtf8("да"), "^\\w+$", {}, 0, {true, 0, 2}},
        {"named groups capture without the others", "aaa", "(a)(?<n>a)\\k<n>", {roExplicitCapture}, 0, {true, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRegExMatch match = TRegEx(c.Pattern, c.Options).Match(c.Subject, c.StartAt);
        EXPECT_EQ(match.Success, c.Expected.Success);
        EXPECT_EQ(match.Index, c.Expected.Index);
        EXPECT_EQ(match.Length, c.Expected.Length);
    }
    try {
        // In a{2,1} the minimum exceeds the maximum; the error points at offset 5, and its message
        // repeats that offset.
        TRegEx(QStringLiteral("a{2,1}"), {});
        ADD_FAILURE() << "no error";
    } catch (const ERegularExpressionError& error) {
        EXPECT_EQ(error.Offset(), 5);
        EXPECT_EQ(error.Message().toStdString(), "Error in regular expression at offset 5: numbers out of order in {} quantifier");
    }
}

// What a global search needs after an empty match: a non-empty match at the same place only, and the
// place one character on.
TEST(RegularExpressions, FollowingAnEmptyMatch)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // moNotEmptyAtStart refuses an empty match at the start offset only, and moAnchored forbids
    // moving on, so together they ask for a non-empty match exactly where the empty one was.
    const struct {
        const char* Name;
        QString Pattern;
        QString Subject;
        int StartAt;
        TRegExMatchOptions Options;
        TRegExMatch Expected;
    } matches[] = {
        {"empty allowed without options", "x*|b", "b", 0, {}, {true, 0, 0}},
        {"not empty at the start", "x*|b", "b", 0, {moNotEmptyAtStart, moAnchored}, {true, 0, 1}},
        {"anchored finds nothing further on", "b", "ab", 0, {moNotEmptyAtStart, moAnchored}, {}},
        {"not empty at the start, empty later", "x*", "ab", 0, {moNotEmptyAtStart}, {true, 1, 0}},
        {"anchored at an offset", "b", "ab", 1, {moAnchored}, {true, 1, 1}},
    };
    for (const auto& c : matches) {
        SCOPED_TRACE(c.Name);
        const TRegExMatch match = TRegEx(c.Pattern, {}).Match(c.Subject, c.StartAt, c.Options);
        EXPECT_EQ(match.Success, c.Expected.Success);
        EXPECT_EQ(match.Index, c.Expected.Index);
        EXPECT_EQ(match.Length, c.Expected.Length);
    }
    // CharacterAfter gives the index one character past Index: two units for a pair, one for a
    // lone surrogate or the last character, and two for CR LF only when the pattern's newline
    // setting makes CR LF one line break.
    const struct {
        const char* Name;
        QString Pattern;
        QString Subject;
        int Index;
        int Expected;
    } steps[] = {
        {"a letter", "x", "ab", 0, 1},
        {"a surrogate pair is one character", "x", pair + "b", 0, 2},
        {"a lone high surrogate is one unit", "x", QString(QChar(0xD83D)) + "b", 0, 1},
        {"the end of the text", "x", "a", 0, 1},
        {"CR LF is two characters by default", "x", "\r\nb", 0, 1},
        {"CR LF is one line break when the pattern says so", "(*CRLF)x", "\r\nb", 0, 2},
        {"any line break includes CR LF", "(*ANY)x", "\r\nb", 0, 2},
        {"a CR alone", "(*CRLF)x", "\rb", 0, 1},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TRegEx(c.Pattern, {}).CharacterAfter(c.Subject, c.Index), c.Expected);
    }
}
