// The blanks a new line of a statement takes before a field so that the field stands where a neighbour
// line has it (spaces or tabs as the neighbour writes them), and the tab stops a statement's lines align at.
#include "kinds/rcwriter/RcColumnsLike.h"

#include <gtest/gtest.h>

#include <string>

namespace columns_like_test {

namespace {

// Neighbour's field is the first character after the blanks that follow its word at Start.
rccolumns::TNeighbour Neighbour(const char* Line, qsizetype Start, const char* Before)
{
    const QString line = QString::fromLatin1(Line);
    qsizetype field = line.indexOf(QLatin1String(Before), Start) + qsizetype(qstrlen(Before));
    while (field < line.size() && (line[field] == QLatin1Char(' ') || line[field] == QLatin1Char('\t'))) ++field;
    return {line, Start, field};
}

} // namespace

TEST(ColumnsLike, BlanksBringTheFieldToTheNeighboursColumn)
{
    using rccolumns::TLoneSpace;
    const struct {
        const char* Case;
        const char* Line;   // the neighbour
        qsizetype Start;    // where its entry starts
        const char* Before; // the text its field follows
        const char* Head;   // the new line up to the field
        qsizetype HeadStart;
        int TabWidth;
        TLoneSpace LoneSpace;
        const char* Gap; // null: the neighbour does not align the field
    } cases[] = {
        {"a macro's name as the text", "    IDS_TITLE               APP_TITLE", 4, "IDS_TITLE", "    IDS_HELLO", 4, 8, TLoneSpace::NoColumn,
         "               "},
        {"a head past the column: one space", "    IDS_TITLE   \"x\"", 4, "IDS_TITLE", "    IDS_A_LONGER_NAME", 4, 8, TLoneSpace::NoColumn, " "},
        {"counted from the entry's start", "        MENUITEM \"&Open\",    ID_OPEN", 8, ",", "    MENUITEM \"Go\",", 4, 8, TLoneSpace::NoColumn,
         "       "},
        {"one space: no column of IDs", "        MENUITEM \"&Open\", ID_OPEN", 8, ",", "        MENUITEM \"Go\",", 8, 8, TLoneSpace::NoColumn,
         nullptr},
        {"one space: the column of texts", "  IDS_OTHER \"Other\"", 2, "IDS_OTHER", "  IDS_MORE", 2, 8, TLoneSpace::Column, "  "},
        {"no blank", "    LTEXT \"x\",IDC_STATIC", 4, ",", "    LTEXT \"new\",", 4, 8, TLoneSpace::Column, nullptr},
        {"tabs at stops of 4", "\t\tMENUITEM \"E&xit\",\t\t\t\tIDM_EXIT", 2, ",", "\t\tMENUITEM \"New item\",", 2, 4, TLoneSpace::NoColumn,
         "\t\t\t"},
        {"tabs at stops of 8", "\tIDS_STATUS_READY\t\"Ready\"", 1, "READY", "\tIDS_HELLO", 1, 8, TLoneSpace::Column, "\t\t"},
        {"a head past the column under tabs: one tab", "\tIDS_A\t\"x\"", 1, "IDS_A", "\tIDS_MUCH_LONGER", 1, 8, TLoneSpace::Column, "\t"},
        {"tabs, then the spaces the neighbour adds", "\tX\t  \"y\"", 1, "X", "\tLONGER", 1, 8, TLoneSpace::Column, "\t  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::optional<QString> gap = rccolumns::GapLike(Neighbour(c.Line, c.Start, c.Before), QString::fromLatin1(c.Head), c.HeadStart,
                                                              c.TabWidth, c.LoneSpace);
        if (!c.Gap) {
            EXPECT_FALSE(gap.has_value()) << gap->toStdString();
            continue;
        }
        ASSERT_TRUE(gap.has_value());
        EXPECT_EQ(gap->toStdString(), std::string(c.Gap));
    }
}

TEST(ColumnsLike, TabStopsAreThoseUnderWhichTheLinesAlign)
{
    const struct {
        const char* Case;
        std::vector<rccolumns::TNeighbour> Lines;
        int Width;
    } cases[] = {
        {"aligned under 8 only", {Neighbour("\tIDS_TITLE\t\t\"Tabs\"", 1, "TITLE"), Neighbour("\tIDS_STATUS_READY\t\"Ready\"", 1, "READY")}, 8},
        {"aligned under 4 only",
         {Neighbour("\t\tMENUITEM \"&Open...\\tCtrl+O\",\tIDM_OPEN", 2, "\","), Neighbour("\t\tMENUITEM \"E&xit\",\t\t\t\tIDM_EXIT", 2, "\",")},
         4},
        // Lines of two indentations are compared each with its own: only those at one depth tell.
        {"by indentation",
         {Neighbour("\tA\t\t\tx", 1, "A"), Neighbour("\tABCDEFGHIJK\tx", 1, "K"), Neighbour("\t\tLONGER_NAME_X\tx", 2, "_X")},
         4},
        // An accelerator table's rows: their commands and their options each in a column of their own.
        {"two fields",
         {{QStringLiteral("\t\"O\",\t\tIDM_OPEN,\tVIRTKEY"), 1, 7, 0}, {QStringLiteral("\tVK_OEM_PERIOD,\tIDM_EXIT,\tVIRTKEY"), 1, 16, 0},
          {QStringLiteral("\t\"O\",\t\tIDM_OPEN,\tVIRTKEY"), 1, 17, 1}, {QStringLiteral("\tVK_OEM_PERIOD,\tIDM_EXIT,\tVIRTKEY"), 1, 26, 1}},
         8},
        {"one line tells nothing", {Neighbour("\tIDS_A\t\"x\"", 1, "IDS_A")}, 8},
        {"spaces tell nothing", {Neighbour("    IDS_A       \"x\"", 4, "IDS_A"), Neighbour("    IDS_BB      \"y\"", 4, "IDS_BB")}, 8},
        {"none", {}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(rccolumns::TabWidthOf(c.Lines), c.Width);
    }
}

} // namespace columns_like_test
