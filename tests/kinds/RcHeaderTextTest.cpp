// A header written back line by line: what changes and what stays byte for byte.
#include "kinds/rcwriter/RcHeaderText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace rc_header_text_test {

struct TCase {
    const char* Name;
    const char* Before;
    const char* Known;    // names the file defined, comma-separated
    // NAME=value pairs (NEW<OLD=value for a renamed one, NAME@line=value for a name whose #define the
    // compiler took at that line, ~NAME=value for one unchanged since read), comma-separated, in the
    // module's order
    const char* Wanted;
    const char* KnownIncludes;
    const char* WantedIncludes;
    bool NoDependencies;
    const char* After;
};

QStringList Items(const char* Text) { return QString::fromLatin1(Text).split(QLatin1Char(','), Qt::SkipEmptyParts); }

QByteArray Update(const TCase& Case)
{
    TRcHeaderUpdate update;
    for (const QString& name : Items(Case.Known)) update.KnownNames.insert(name);
    for (const QString& pair : Items(Case.Wanted)) {
        QString names = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        const bool unchanged = names.startsWith(QLatin1Char('~'));
        if (unchanged) names.remove(0, 1);
        const int line = names.section(QLatin1Char('@'), 1).toInt();
        names = names.section(QLatin1Char('@'), 0, 0);
        const QString name = names.section(QLatin1Char('<'), 0, 0), former = names.section(QLatin1Char('<'), 1);
        update.Definitions.push_back({name, value, value.toLatin1(), name.startsWith(QLatin1Char('_')), former, !unchanged, line});
    }
    update.KnownIncludes = Items(Case.KnownIncludes);
    update.Includes = Items(Case.WantedIncludes);
    update.NoDependencies = Case.NoDependencies;
    update.DefinitionLine = [](const TRcHeaderDefinition& D) -> QByteArray { return "#define " + D.Name.toLatin1() + " " + D.Value; };
    update.IncludeLine = [](const QString& Name) -> QByteArray { return "#include \"" + Name.toLatin1() + "\""; };
    update.NoDependenciesLine = "//{{NO_DEPENDENCIES}}";
    update.ReadOnlyDefine = "#define APSTUDIO_READONLY_SYMBOLS";
    update.ReadOnlyUndef = "#undef APSTUDIO_READONLY_SYMBOLS";
    return UpdateRcHeaderText(QByteArray(Case.Before), update);
}

const char* const Guarded = "// Shared with C.\r\n"
                            "#ifndef OTHER_H\r\n"
                            "#define OTHER_H\r\n"
                            "#define IDS_OTHER    500 // first\r\n"
                            "#define IDS_DERIVED  (IDS_OTHER + 10)\r\n"
                            "#ifndef RC_INVOKED\r\n"
                            "#define OTHER_BUFFER 64\r\n"
                            "void other_init(void);\r\n"
                            "#endif\r\n"
                            "#endif /* OTHER_H */\r\n";

const char* const Counters = "//{{NO_DEPENDENCIES}}\n"
                             "#define IDS_HELLO 100\n"
                             "#define IDS_BYE   101\n"
                             "\n"
                             "#ifdef APSTUDIO_INVOKED\n"
                             "#ifndef APSTUDIO_READONLY_SYMBOLS\n"
                             "#define _APS_NEXT_RESOURCE_VALUE 102\n"
                             "#endif\n"
                             "#endif";

const TCase Cases[] = {
    {"UnchangedIsTheSameBytes", Guarded, "IDS_OTHER,IDS_DERIVED", "IDS_OTHER=500,IDS_DERIVED=(IDS_OTHER  +  10)", "", "",
     false, Guarded},
    {"ValueChangeKeepsSpacingAndComment", Guarded, "IDS_OTHER,IDS_DERIVED", "IDS_OTHER=550,IDS_DERIVED=(IDS_OTHER + 10)", "",
     "", false,
     "// Shared with C.\r\n#ifndef OTHER_H\r\n#define OTHER_H\r\n#define IDS_OTHER    550 // first\r\n"
     "#define IDS_DERIVED  (IDS_OTHER + 10)\r\n#ifndef RC_INVOKED\r\n#define OTHER_BUFFER 64\r\nvoid other_init(void);\r\n"
     "#endif\r\n#endif /* OTHER_H */\r\n"},
    // A name of the C block the module did not read is not the module's line: a new symbol of that
    // name gets a line of its own, inside the guard.
    {"RemovedGoAddedStayInsideTheGuard", Guarded, "IDS_OTHER,IDS_DERIVED", "IDS_OTHER=500,OTHER_BUFFER=7", "", "", false,
     "// Shared with C.\r\n#ifndef OTHER_H\r\n#define OTHER_H\r\n#define IDS_OTHER    500 // first\r\n"
     "#define OTHER_BUFFER 7\r\n#ifndef RC_INVOKED\r\n#define OTHER_BUFFER 64\r\nvoid other_init(void);\r\n#endif\r\n"
     "#endif /* OTHER_H */\r\n"},
    {"NothingKnownLeftGoesBeforeTheGuardsEnd", Guarded, "IDS_OTHER,IDS_DERIVED", "IDS_NEW=7", "", "", false,
     "// Shared with C.\r\n#ifndef OTHER_H\r\n#define OTHER_H\r\n#ifndef RC_INVOKED\r\n#define OTHER_BUFFER 64\r\n"
     "void other_init(void);\r\n#endif\r\n#define IDS_NEW 7\r\n#endif /* OTHER_H */\r\n"},
    // New names beside the others and never into the designer's conditional counters; new counters
    // beside the counters; line ends as the file has them, also at a last line without one.
    {"CountersKeepTheirGuard", Counters, "IDS_HELLO,IDS_BYE,_APS_NEXT_RESOURCE_VALUE",
     "IDS_HELLO=100,IDS_BYE=101,IDS_NEW=102,_APS_NEXT_RESOURCE_VALUE=103,_APS_NEXT_SYMED_VALUE=103", "", "", true,
     "//{{NO_DEPENDENCIES}}\n#define IDS_HELLO 100\n#define IDS_BYE   101\n#define IDS_NEW   102\n\n#ifdef APSTUDIO_INVOKED\n"
     "#ifndef APSTUDIO_READONLY_SYMBOLS\n#define _APS_NEXT_RESOURCE_VALUE 103\n#define _APS_NEXT_SYMED_VALUE 103\n#endif\n"
     "#endif"},
    {"NoDependenciesMarkLeaves", Counters, "IDS_HELLO,IDS_BYE,_APS_NEXT_RESOURCE_VALUE",
     "IDS_HELLO=100,IDS_BYE=101,_APS_NEXT_RESOURCE_VALUE=102", "", "", false,
     "#define IDS_HELLO 100\n#define IDS_BYE   101\n\n#ifdef APSTUDIO_INVOKED\n#ifndef APSTUDIO_READONLY_SYMBOLS\n"
     "#define _APS_NEXT_RESOURCE_VALUE 102\n#endif\n#endif"},
    {"NewIncludeBeforeTheDefinitions", "// Mine.\r\n#define IDS_A 1\r\n", "IDS_A", "IDS_A=1", "", "nested.h", false,
     "// Mine.\r\n#define APSTUDIO_READONLY_SYMBOLS\r\n#include \"nested.h\"\r\n#undef APSTUDIO_READONLY_SYMBOLS\r\n\r\n"
     "#define IDS_A 1\r\n"},
    {"IncludesKeptAddedAndRemoved", "#include \"a.h\"\r\n#include \"gone.h\"\r\n#include <stdio.h>\r\n#define IDS_A 1\r\n", "IDS_A",
     "IDS_A=1", "a.h,gone.h", "A.H,b.h", false,
     "#include \"a.h\"\r\n#include \"b.h\"\r\n#include <stdio.h>\r\n#define IDS_A 1\r\n"},
    // A definition over several lines is one line once its value changes; a comment that held the old
    // value in its middle goes with it.
    {"ContinuedDefinitionBecomesOneLine", "#define IDS_A \\\r\n   (1 + \\\r\n    2)\r\n#define IDS_B /* x */ 5\r\n",
     "IDS_A,IDS_B", "IDS_A=7,IDS_B=6", "", "", false, "#define IDS_A 7\r\n#define IDS_B 6\r\n"},
    // A renamed definition keeps its line, spacing and comment; one renamed and revalued too; a former
    // name the file does not define is a new line.
    {"RenamedKeepsItsLine", Guarded, "IDS_OTHER,IDS_DERIVED", "IDS_FIRST<IDS_OTHER=500,IDS_DERIVED=(IDS_FIRST + 10)", "", "",
     false,
     "// Shared with C.\r\n#ifndef OTHER_H\r\n#define OTHER_H\r\n#define IDS_FIRST    500 // first\r\n"
     "#define IDS_DERIVED  (IDS_FIRST + 10)\r\n#ifndef RC_INVOKED\r\n#define OTHER_BUFFER 64\r\nvoid other_init(void);\r\n"
     "#endif\r\n#endif /* OTHER_H */\r\n"},
    {"RenamedAndRevalued", Counters, "IDS_HELLO,IDS_BYE,_APS_NEXT_RESOURCE_VALUE",
     "IDS_HI<IDS_HELLO=99,IDS_BYE=101,IDS_NEW<IDS_ELSEWHERE=5,_APS_NEXT_RESOURCE_VALUE=102", "", "", true,
     "//{{NO_DEPENDENCIES}}\n#define IDS_HI 99\n#define IDS_BYE   101\n#define IDS_NEW   5\n\n#ifdef APSTUDIO_INVOKED\n"
     "#ifndef APSTUDIO_READONLY_SYMBOLS\n#define _APS_NEXT_RESOURCE_VALUE 102\n#endif\n#endif"},
    // Where spaces put the values in a column, a longer or shorter name keeps the value in it (at least one
    // blank stays before it); one blank after a name, or a tab, stays as it is.
    {"RenamedKeepsTheValueColumn",
     "#define IDC_SCROLL                      1003\n#define IDC_FRAME                       1002 // frame\n"
     "#define IDC_A 7\n#define IDC_B\t8\n#define IDC_C  9\n",
     "IDC_SCROLL,IDC_FRAME,IDC_A,IDC_B,IDC_C",
     "IDC_HSCROLL<IDC_SCROLL=1003,FR<IDC_FRAME=1002,IDC_LONGER<IDC_A=7,IDC_BB<IDC_B=8,IDC_MUCH_LONGER<IDC_C=9", "", "", false,
     "#define IDC_HSCROLL                     1003\n#define FR                              1002 // frame\n"
     "#define IDC_LONGER 7\n#define IDC_BB\t8\n#define IDC_MUCH_LONGER 9\n"},
    // A new definition takes the form of the one it follows: the value column its spaces make (one blank
    // or a tab as it is), and a number in hexadecimal where that one's is, with its prefix, digit case and
    // width. A value that is no plain number, or a decimal neighbour, keeps the module's spelling.
    {"NewTakesTheHexAndColumnOfItsNeighbour",
     "#define ID_FILE_NEW                     0xE100\r\n#define ID_APP_ABOUT                    0xE140\r\n",
     "ID_FILE_NEW,ID_APP_ABOUT", "ID_FILE_NEW=0xE100,ID_APP_ABOUT=0xE140,ID_BUTTON57665=57665", "", "", false,
     "#define ID_FILE_NEW                     0xE100\r\n#define ID_APP_ABOUT                    0xE140\r\n"
     "#define ID_BUTTON57665                  0xE141\r\n"},
    {"NewTakesLowerCaseDigitsAndWidth", "#define IDM_A 0X00ff\n", "IDM_A", "IDM_A=0X00ff,IDM_LONGER_NAME=4106", "", "", false,
     "#define IDM_A 0X00ff\n#define IDM_LONGER_NAME 0X100a\n"},
    {"NewAfterATabKeepsTheTab", "#define IDC_A\t0x10\n", "IDC_A", "IDC_A=0x10,IDC_BB=17", "", "", false,
     "#define IDC_A\t0x10\n#define IDC_BB\t0x11\n"},
    {"NewNameLongerThanTheColumnKeepsOneBlank", "#define IDC_A    0x10\n", "IDC_A", "IDC_A=0x10,IDC_MUCH_LONGER=17", "", "", false,
     "#define IDC_A    0x10\n#define IDC_MUCH_LONGER 0x11\n"},
    {"NewExpressionBesideHexStaysAsWritten", "#define IDC_A   0x10\n", "IDC_A", "IDC_A=0x10,IDC_B=(IDC_A + 1)", "", "", false,
     "#define IDC_A   0x10\n#define IDC_B   (IDC_A + 1)\n"},
    // Spelled as its kin in the file, the definition nearest in value: a resource ID after hex commands stays
    // decimal beside the decimal IDs, a command beside the hex ones is hex; a header of no numbers keeps it.
    {"NewTakesTheSpellingOfItsKinNotOfTheLastLine",
     "#define IDD_ABOUTBOX                    100\r\n#define IDR_MAINFRAME                   128\r\n"
     "#define ID_FILE_NEW                     0xE100\r\n#define ID_APP_ABOUT                    0xE140\r\n",
     "IDD_ABOUTBOX,IDR_MAINFRAME,ID_FILE_NEW,ID_APP_ABOUT",
     "IDD_ABOUTBOX=100,IDR_MAINFRAME=128,ID_FILE_NEW=0xE100,ID_APP_ABOUT=0xE140,IDR_MAINFRAME2=129,ID_FILE_CLOSE=57602", "", "", false,
     "#define IDD_ABOUTBOX                    100\r\n#define IDR_MAINFRAME                   128\r\n"
     "#define ID_FILE_NEW                     0xE100\r\n#define ID_APP_ABOUT                    0xE140\r\n"
     "#define IDR_MAINFRAME2                  129\r\n#define ID_FILE_CLOSE                   0xE102\r\n"},
    {"NewBesideHexCountersTakesTheNamesKin",
     "#define IDC_A 1000\n#ifdef APSTUDIO_INVOKED\n#define _APS_NEXT_CONTROL_VALUE 0x3E9\n#endif\n",
     "IDC_A,_APS_NEXT_CONTROL_VALUE", "IDC_A=1000,_APS_NEXT_CONTROL_VALUE=0x3E9,IDC_B=1001", "", "", false,
     "#define IDC_A 1000\n#define IDC_B 1001\n#ifdef APSTUDIO_INVOKED\n#define _APS_NEXT_CONTROL_VALUE 0x3E9\n#endif\n"},
    {"NewBesideDecimalStaysDecimal", "#define IDC_A   16\n", "IDC_A", "IDC_A=16,IDC_B=17", "", "", false,
     "#define IDC_A   16\n#define IDC_B   17\n"},
    // The counters' own neighbour is the last counter, not the last visible definition.
    {"NewCounterFollowsTheCounters",
     "#define IDS_A 0x10\n#ifdef APSTUDIO_INVOKED\n#define _APS_NEXT_RESOURCE_VALUE        101\n#endif\n",
     "IDS_A,_APS_NEXT_RESOURCE_VALUE", "IDS_A=0x10,_APS_NEXT_RESOURCE_VALUE=101,_APS_NEXT_COMMAND_VALUE=32771", "", "", false,
     "#define IDS_A 0x10\n#ifdef APSTUDIO_INVOKED\n#define _APS_NEXT_RESOURCE_VALUE        101\n"
     "#define _APS_NEXT_COMMAND_VALUE         32771\n#endif\n"},
    // A name of two #ifdef branches: the line the compiler took changes; the other branch stays, also
    // where it comes first.
    {"TheTakenBranchAloneChanges", "#ifdef UNDER_CE\n#define V  44\n#else\n#define V  72\n#endif\n", "V", "V@4=80", "", "", false,
     "#ifdef UNDER_CE\n#define V  44\n#else\n#define V  80\n#endif\n"},
    {"AStaleLineFallsBackToTheFirst", "#define V 72\n", "V", "V@9=80", "", "", false, "#define V 80\n"},
    // A line the save's token edits changed (the module's value is still the one read) keeps its text.
    {"AnUnchangedValueKeepsTheFilesText", "#define VERSION_PART 4\n#define IDS_A 1\n", "VERSION_PART,IDS_A", "~VERSION_PART=3,IDS_A=2",
     "", "", false, "#define VERSION_PART 4\n#define IDS_A 2\n"},
    {"CommentedOutDefinitionsAreNotTheModules", "/*\r\n#define IDS_A 1\r\n*/\r\n#define IDS_A 2\r\n", "IDS_A", "IDS_A=3", "", "",
     false, "/*\r\n#define IDS_A 1\r\n*/\r\n#define IDS_A 3\r\n"},
};

class RcHeaderText : public ::testing::TestWithParam<TCase> {};

TEST_P(RcHeaderText, Updates)
{
    EXPECT_EQ(Update(GetParam()).toStdString(), std::string(GetParam().After));
}

INSTANTIATE_TEST_SUITE_P(Cases, RcHeaderText, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace rc_header_text_test
