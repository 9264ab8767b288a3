// Where a save puts statements a script did not hold: in their language's block, inside its guards and
// out of any other conditional, beside their type or in a section of their own in the script's form; a
// language without a block gets one after the last block, before the trailer.
#include "kinds/rcwriter/RcNewStatements.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rc_new_statements_test {

struct TNew {
    uint16_t Language;
    uint16_t Type;
    const char* Text; // indented as the writers indent: two blanks a level
};

struct TCase {
    const char* Name;
    const char* Script;
    uint16_t DefaultLanguage;
    bool RestoreLanguage;
    std::vector<TNew> Added;
    const char* Expected;
};

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

// The script's statements: one line each ("NAME DIALOG {}"), else down to the next END at the line's start,
// in the language of the LANGUAGE line above.
std::vector<TRCNewStatements::TStatement> Statements(const QStringList& Lines, uint16_t DefaultLanguage)
{
    static const QRegularExpression statement(QStringLiteral("^\\S+ (DIALOG|MENU|ACCELERATORS|TEXTINCLUDE)\\b"));
    static const QRegularExpression language(QStringLiteral("^LANGUAGE 0x([0-9a-f]+)"));
    std::vector<TRCNewStatements::TStatement> statements;
    uint16_t inForce = DefaultLanguage;
    for (int i = 0; i < Lines.size(); ++i) {
        if (const QRegularExpressionMatch match = language.match(Lines[i]); match.hasMatch()) inForce = uint16_t(match.captured(1).toUInt(nullptr, 16));
        const QRegularExpressionMatch match = statement.match(Lines[i]);
        if (!match.hasMatch()) continue;
        const QString keyword = match.captured(1);
        const QString type = keyword == QLatin1String("DIALOG") ? QStringLiteral("#5")
                             : keyword == QLatin1String("MENU") ? QStringLiteral("#4")
                             : keyword == QLatin1String("ACCELERATORS") ? QStringLiteral("#9")
                                                                          : QStringLiteral("TEXTINCLUDE");
        int last = i + 1;
        if (!Lines[i].endsWith(QLatin1String("{}")))
            while (last < Lines.size() && Lines[last - 1] != QLatin1String("END")) ++last;
        statements.push_back({i + 1, last, inForce, type});
    }
    return statements;
}

const char* const GuardForm = R"(#include "resource.h"
/////////////////////////////////////////////////////////////////////////////
// English (United States) resources

#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_ENU)
LANGUAGE 0x409

#ifdef APSTUDIO_INVOKED
1 TEXTINCLUDE {}
#endif    // APSTUDIO_INVOKED

/////////////////////////////////////////////////////////////////////////////
//
// Dialog
//

ABOUT DIALOG {}

#endif    // English (United States) resources
/////////////////////////////////////////////////////////////////////////////

/////////////////////////////////////////////////////////////////////////////
// German (Germany) resources

#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_DEU)
LANGUAGE 0x407
KEYS ACCELERATORS {}

#endif    // German (Germany) resources
/////////////////////////////////////////////////////////////////////////////

#ifndef APSTUDIO_INVOKED
#include "app.rc2"
#endif    // not APSTUDIO_INVOKED
)";

// A menu as the writers write it: a head line and every level two blanks in.
const char* const NewMenu = "NEW MENU\n  LANGUAGE 0x409\nBEGIN\n  POPUP \"&Edit\"\n  BEGIN\n    MENUITEM \"&Copy\", 2\n  END\nEND";

const std::vector<TCase> Cases = {
    {"guards: beside its type, a new section, a new block", GuardForm, 0x409, true,
     {{0x409, 5, "NEW DIALOG {}"}, {0x409, 4, "MAIN MENU {}"}, {0x407, 5, "ABOUT DIALOG {}"}, {0x40C, 4, "MAIN MENU {}"},
      {0x409, 5, "MORE DIALOG {}"}},
     R"(#include "resource.h"
/////////////////////////////////////////////////////////////////////////////
// English (United States) resources

#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_ENU)
LANGUAGE 0x409

#ifdef APSTUDIO_INVOKED
1 TEXTINCLUDE {}
#endif    // APSTUDIO_INVOKED

/////////////////////////////////////////////////////////////////////////////
//
// Dialog
//

ABOUT DIALOG {}

NEW DIALOG {}

MORE DIALOG {}

/////////////////////////////////////////////////////////////////////////////
//
// Menu
//

MAIN MENU {}

#endif    // English (United States) resources
/////////////////////////////////////////////////////////////////////////////

/////////////////////////////////////////////////////////////////////////////
// German (Germany) resources

#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_DEU)
LANGUAGE 0x407
KEYS ACCELERATORS {}

/////////////////////////////////////////////////////////////////////////////
//
// Dialog
//

ABOUT DIALOG {}

#endif    // German (Germany) resources
/////////////////////////////////////////////////////////////////////////////

/////////////////////////////////////////////////////////////////////////////
// French (France) resources

#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_FRA)
LANGUAGE 0x40c

/////////////////////////////////////////////////////////////////////////////
//
// Menu
//

MAIN MENU {}

LANGUAGE 0x407

#endif    // French (France) resources
/////////////////////////////////////////////////////////////////////////////

#ifndef APSTUDIO_INVOKED
#include "app.rc2"
#endif    // not APSTUDIO_INVOKED
)"},
    // Out of a conditional around the last statement of the language, not into it.
    {"after a debug-only statement", R"(LANGUAGE 0x409
ABOUT DIALOG {}
#ifdef _DEBUG
DEBUG DIALOG {}
#endif
)",
     0x409, false, {{0x409, 5, "NEW DIALOG {}"}},
     R"(LANGUAGE 0x409
ABOUT DIALOG {}
#ifdef _DEBUG
DEBUG DIALOG {}
#endif

NEW DIALOG {}
)"},
    // A block that holds only the IDE's own statements: after them, still inside its guard.
    {"a block of studio statements", R"(#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_ENU)
LANGUAGE 0x409
#ifdef APSTUDIO_INVOKED
1 TEXTINCLUDE {}
#endif
#endif
)",
     0x409, false, {{0x409, 5, "NEW DIALOG {}"}},
     R"(#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_ENU)
LANGUAGE 0x409
#ifdef APSTUDIO_INVOKED
1 TEXTINCLUDE {}
#endif

NEW DIALOG {}
#endif
)"},
    // No LANGUAGE line and no guards: the build's language needs none; another language gets its line
    // and gives back the one in force for the statements of other files that follow.
    {"no language, no guards", R"(ABOUT DIALOG {}
// end
)",
     0x409, true, {{0x409, 4, "MAIN MENU {}"}, {0x407, 4, "MAIN MENU {}"}},
     R"(ABOUT DIALOG {}

MAIN MENU {}

LANGUAGE 0x407

MAIN MENU {}

LANGUAGE 0x409
// end
)"},
    // Nothing to stand beside: at the end, with a LANGUAGE line only where the language is not the build's.
    {"no statements", "// empty\n", 0x409, false, {{0x409, 5, "NEW DIALOG {}"}, {0x407, 5, "ABOUT DIALOG {}"}},
     R"(// empty

NEW DIALOG {}

LANGUAGE 0x407

ABOUT DIALOG {}
)"},
    // A new statement's levels take the step the script's statements indent their blocks by (the first line
    // inside each block, a comment passed over), four blanks where no statement tells.
    {"statements indented by tabs", "LANGUAGE 0x409\nMAIN MENU\nBEGIN\n\t// File\n\tPOPUP \"&File\"\n\tBEGIN\n\t\tMENUITEM \"&Open\", 1\n\tEND\nEND\n",
     0x409, false, {{0x409, 4, NewMenu}},
     "LANGUAGE 0x409\nMAIN MENU\nBEGIN\n\t// File\n\tPOPUP \"&File\"\n\tBEGIN\n\t\tMENUITEM \"&Open\", 1\n\tEND\nEND\n\n"
     "NEW MENU\n\tLANGUAGE 0x409\nBEGIN\n\tPOPUP \"&Edit\"\n\tBEGIN\n\t\tMENUITEM \"&Copy\", 2\n\tEND\nEND\n"},
    {"statements indented by two blanks", "MAIN MENU\nBEGIN\n  MENUITEM \"&Open\", 1\nEND\nKEYS ACCELERATORS\nBEGIN\n      \"C\", 2\nEND\n",
     0x409, false, {{0x409, 4, NewMenu}},
     "MAIN MENU\nBEGIN\n  MENUITEM \"&Open\", 1\nEND\n\n"
     "NEW MENU\n  LANGUAGE 0x409\nBEGIN\n  POPUP \"&Edit\"\n  BEGIN\n    MENUITEM \"&Copy\", 2\n  END\nEND\n"
     "KEYS ACCELERATORS\nBEGIN\n      \"C\", 2\nEND\n"},
    // A statement that ends with its blank line, as the writers end one, goes before a line that follows its
    // neighbour at once with one blank line alone, before it: removed again, it takes that line with it.
    {"before a line that follows at once", "LANGUAGE 0x409\nABOUT DIALOG {}\n// menus\nMAIN MENU {}\n", 0x409, false,
     {{0x409, 5, "NEW DIALOG {}\n"}}, "LANGUAGE 0x409\nABOUT DIALOG {}\n\nNEW DIALOG {}\n// menus\nMAIN MENU {}\n"},
    {"before a blank line", "LANGUAGE 0x409\nABOUT DIALOG {}\n\nMAIN MENU {}\n", 0x409, false,
     {{0x409, 5, "NEW DIALOG {}\n"}}, "LANGUAGE 0x409\nABOUT DIALOG {}\n\nNEW DIALOG {}\n\nMAIN MENU {}\n"},
    {"statements without blocks", "ABOUT DIALOG {}\n", 0x409, false, {{0x409, 4, NewMenu}},
     "ABOUT DIALOG {}\n\nNEW MENU\n    LANGUAGE 0x409\nBEGIN\n    POPUP \"&Edit\"\n    BEGIN\n        MENUITEM \"&Copy\", 2\n    END\nEND\n"},
};

class NewStatementPlaces : public ::testing::TestWithParam<TCase> {};

TEST_P(NewStatementPlaces, GoIntoTheirLanguagesBlock)
{
    const TCase& c = GetParam();
    QStringList lines = QString::fromLatin1(c.Script).split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    TRCNewStatements places(lines, Statements(lines, c.DefaultLanguage), c.DefaultLanguage,
                            [](uint16_t Language) { return QStringLiteral("0x%1").arg(Language, 0, 16); }, c.RestoreLanguage);
    for (const TNew& added : c.Added)
        places.Add(added.Language, QStringLiteral("#%1").arg(added.Type), TRCNewStatements::SectionTitle(true, added.Type, {}),
                   QString::fromLatin1(added.Text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The inserts applied from the last line up, each before its line.
    std::vector<TRCNewStatements::TInsert> inserts = places.Inserts();
    QString text;
    int next = 1;
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& A, const auto& B) { return A.Before < B.Before; });
    for (const TRCNewStatements::TInsert& insert : inserts) {
        for (; next < insert.Before; ++next) text += lines[next - 1] + QLatin1Char('\n');
        text += QString(insert.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    for (; next <= lines.size(); ++next) text += lines[next - 1] + QLatin1Char('\n');
    EXPECT_EQ(text.toStdString(), std::string(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Forms, NewStatementPlaces, ::testing::ValuesIn(Cases), [](const ::testing::TestParamInfo<TCase>& Info) {
    std::string name = Info.param.Name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

} // namespace rc_new_statements_test
