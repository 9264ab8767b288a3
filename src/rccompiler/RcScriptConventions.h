// What every reader and writer of resource scripts agrees on, below both: the code page of ANSI script
// text, the keywords of the ordinal resource types and the shorthand control statements of dialogs.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

// The code page of ANSI script text when a writer is made (1252 unless set); the resource compiler
// reads scripts with the same setting.
uint32_t RCAnsiCodePage();
void SetRCAnsiCodePage(uint32_t CodePage);

// The keyword of an ordinal type in RC statements; the decimal number when it has none.
QString ResourceTypeIDToRCKeyword(uint16_t ID);

// A shorthand control statement of a dialog (LTEXT, PUSHBUTTON, EDITTEXT...): the class ordinal it makes
// and the style it starts from (WS_CHILD | WS_VISIBLE on top); a style given adds to it and NOT takes
// bits out of it. Only the documented bits are there: a combo box gets no CBS_SIMPLE (it would turn
// CBS_DROPDOWN into CBS_DROPDOWNLIST) and radio buttons no WS_TABSTOP, as the Windows compiler builds them.
struct TRCShorthand {
    const char16_t* Keyword;
    uint16_t Class;
    uint32_t Style;
    bool HasText;
    // The bits of Style besides its type that one compiler leaves out wherever a style is given.
    uint32_t Implied;
    // Every compiler gives a line without a style the same style (not so for radio buttons and combo boxes).
    bool Agreed;
    // Every compiler reads the line alike (one misreads PUSHBOX): writers write only these.
    bool Portable;
    // The name of the type bits in Style, where they have one every compiler gives (null: none).
    const char* TypeName;
    // windres adds none of Implied to a line of this statement that gives a style (the text statements'
    // WS_GROUP, the three-state boxes' WS_TABSTOP); it keeps them for the others.
    bool ImpliedDroppedWithStyle = false;
};
std::span<const TRCShorthand> RCShorthands();
// The statement Keyword names (any letter case); null for none.
const TRCShorthand* FindRCShorthand(QStringView Keyword);
