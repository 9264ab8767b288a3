// The uses of macros a save wrote over with literals, carried to the reading the save makes: each found
// where the saved file holds its literal, however the other edits of that save moved it; gone where an
// edit overlaps it or its #define; reported where the save wrote the use back.
#include "kinds/rcwriter/RcTokenEdits.h"

#include <gtest/gtest.h>

#include <string>

namespace written_over_test {

// The scripts' #define VERSION_STR "5.5.3": its string token at offset 20 of a.rc.
const int DefinitionAt = 20;
const int DefinitionLength = 7;

// Builds one edit of a save. Given Use, it also marks the edit as writing Text over that macro
// use, with value Value, and ties it to the #define whose string token lies at DefinitionAt in
// a.rc.
TRCTextEdit Edit(const char* File, int Offset, int Length, const char* Text, const char* Use = nullptr, const char* Value = nullptr)
{
    TRCTextEdit edit;
    edit.File = QString::fromLatin1(File);
    edit.Offset = Offset;
    edit.Length = Length;
    edit.Text = QString::fromLatin1(Text);
    if (Use) {
        edit.WroteOver = QString::fromLatin1(Use);
        edit.WroteOverValue = QString::fromLatin1(Value);
        edit.DefinitionFile = QStringLiteral("a.rc");
        edit.DefinitionOffset = DefinitionAt;
        edit.DefinitionLength = DefinitionLength;
    }
    return edit;
}

// A record kept from an earlier save, in TRCWrittenOver's field order: file, offset and length of
// the literal, the literal, the use, its value, and the same #define that Edit sets.
TRCWrittenOver Kept(const char* File, int Offset, int Length, const char* Written, const char* Use, const char* Value)
{
    return {QString::fromLatin1(File), Offset, Length, QString::fromLatin1(Written), QString::fromLatin1(Use), QString::fromLatin1(Value),
            QStringLiteral("a.rc"), DefinitionAt, DefinitionLength};
}

// A record as text: "file@offset+length written<-use=value"; a use written back: "file@offset+length".
std::string Shown(const TRCWrittenOver& Over)
{
    return QStringLiteral("%1@%2+%3 %4<-%5=%6").arg(Over.File).arg(Over.Offset).arg(Over.Length).arg(Over.Written, Over.Use, Over.Value).toStdString();
}

// Each case carries Kept through one save's Edits; Expected holds the records that survive, and
// WrittenBack holds the edits reported as writing a use back. In the first case the 11 characters
// of VERSION_STR at 40 become the 7 of "5.5.4", so the record reads a.rc@40+7.
TEST(WrittenOver, FoundWhereTheSavedFilesHoldThem)
{
    struct TCase {
        const char* Name;
        std::vector<TRCWrittenOver> Kept;
        std::vector<TRCTextEdit> Edits;
        std::vector<std::string> Expected;
        std::vector<std::string> WrittenBack;
    } cases[] = {
        {"a use written over", {}, {Edit("a.rc", 40, 11, "\"5.5.4\"", "VERSION_STR", "5.5.3")}, {"a.rc@40+7 \"5.5.4\"<-VERSION_STR=5.5.3"}, {}},
        {"moved by a longer text before it in its file, not by one after it or in another file",
         {},
         {Edit("a.rc", 10, 2, "\"Longer\""), Edit("a.rc", 40, 11, "\"5.5.4\"", "VERSION_STR", "5.5.3"), Edit("a.rc", 60, 1, "\"xyz\""),
          Edit("b.rc", 1, 1, "\"xyz\"")},
         {"a.rc@46+7 \"5.5.4\"<-VERSION_STR=5.5.3"},
         {}},
        {"a kept one moved by a line inserted before it: its CR LF is one character in a file of LF ends",
         {Kept("lf.rc", 40, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3"), Kept("crlf.rc", 40, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3")},
         {Edit("lf.rc", 20, 0, "  VALUE \"A\", \"B\"\r\n"), Edit("crlf.rc", 20, 0, "  VALUE \"A\", \"B\"\r\n")},
         {"lf.rc@57+7 \"5.5.4\"<-VERSION_STR=5.5.3", "crlf.rc@58+7 \"5.5.4\"<-VERSION_STR=5.5.3"},
         {}},
        {"text inserted where it starts goes before it", {Kept("a.rc", 40, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3")}, {Edit("a.rc", 40, 0, "L")},
         {"a.rc@41+7 \"5.5.4\"<-VERSION_STR=5.5.3"}, {}},
        {"the use written back: gone, and reported where it stands",
         {Kept("a.rc", 40, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3")},
         {Edit("a.rc", 5, 3, "\"a\""), Edit("a.rc", 40, 7, "VERSION_STR")},
         {},
         {"a.rc@40+11"}},
        {"another literal in its place: the use still gives the read string",
         {Kept("a.rc", 40, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3")},
         {Edit("a.rc", 40, 7, "\"5.5.10\"")},
         {"a.rc@40+8 \"5.5.10\"<-VERSION_STR=5.5.3"},
         {}},
        {"its #define edited in the same save, or since: gone",
         {Kept("a.rc", 40, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3")},
         {Edit("a.rc", DefinitionAt, DefinitionLength, "\"5.6\""), Edit("a.rc", 80, 11, "\"5.5.4\"", "VERSION_STR", "5.5.3")},
         {},
         {}},
        {"an edit over part of it, or around it: gone",
         {Kept("a.rc", 40, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3"), Kept("a.rc", 80, 7, "\"5.5.4\"", "VERSION_STR", "5.5.3")},
         {Edit("a.rc", 44, 3, "\"\""), Edit("a.rc", 70, 30, "\"x\"")},
         {},
         {}},
    };
    // Worked offsets: the 2 characters at 10 replaced by 8 move a use at 40 to 46. The inserted
    // line is 18 characters, so crlf.rc moves from 40 to 58, and lf.rc, which counts CR LF as one,
    // moves to 57. An edit starting at 44, or one spanning 70 to 100, overlaps a literal and drops
    // it.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Filled by CarryWrittenOver with the edits that wrote a use back. It is made fresh for
        // each case, so reports never carry over between cases.
        std::vector<TRCTextEdit> back;
        const std::vector<TRCWrittenOver> carried =
            CarryWrittenOver(c.Kept, c.Edits, [](const QString& File) { return File != QLatin1String("lf.rc"); }, back);
        std::vector<std::string> shown, shownBack;
        for (const TRCWrittenOver& over : carried) shown.push_back(Shown(over));
        // A written-back use is shown by where it stands in the saved file: the 7 characters at 40
        // replaced by VERSION_STR give a.rc@40+11.
        for (const TRCTextEdit& edit : back) shownBack.push_back(QStringLiteral("%1@%2+%3").arg(edit.File).arg(edit.Offset).arg(edit.Length).toStdString());
        EXPECT_EQ(shown, c.Expected);
        EXPECT_EQ(shownBack, c.WrittenBack);
    }
}

} // namespace written_over_test
