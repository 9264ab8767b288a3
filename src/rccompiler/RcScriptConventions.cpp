/*
 * Holds what readers and writers of resource scripts share: a process-wide ANSI code page kept in
 * a function-local static, the keywords of ordinal resource types, and the table of dialog
 * shorthand statements. SetRCAnsiCodePage checks a page before storing it, so RCAnsiCodePage
 * returns 1252 or a page that IsValidCodePage accepted. FindRCShorthand and RCShorthands both read
 * the same static table.
 */
#include "RcScriptConventions.h"

#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace {
const uint32_t WS_BORDER = 0x00800000;
const uint32_t WS_GROUP = 0x00020000;
const uint32_t WS_TABSTOP = 0x00010000;
const uint16_t ClassButton = 0x80, ClassEdit = 0x81, ClassStatic = 0x82, ClassListbox = 0x83, ClassScrollbar = 0x84,
               ClassCombobox = 0x85;

// Fields follow TRCShorthand order: keyword, class ordinal, starting style, text flag, Implied,
// Agreed, Portable, type-bit name and ImpliedDroppedWithStyle. Entries that leave out the last
// field get false. Implied repeats Style's non-type bits, except for LISTBOX, where it equals the
// whole Style.
const TRCShorthand Shorthands[] = {
    {u"LTEXT", ClassStatic, 0x0000 | WS_GROUP, true, WS_GROUP, true, true, "SS_LEFT", true},
    {u"RTEXT", ClassStatic, 0x0002 | WS_GROUP, true, WS_GROUP, true, true, "SS_RIGHT", true},
    {u"CTEXT", ClassStatic, 0x0001 | WS_GROUP, true, WS_GROUP, true, true, "SS_CENTER", true},
    {u"ICON", ClassStatic, 0x0003, true, 0, true, true, "SS_ICON"},
    {u"PUSHBUTTON", ClassButton, 0x0000 | WS_TABSTOP, true, WS_TABSTOP, true, true, "BS_PUSHBUTTON"},
    {u"DEFPUSHBUTTON", ClassButton, 0x0001 | WS_TABSTOP, true, WS_TABSTOP, true, true, "BS_DEFPUSHBUTTON"},
    {u"CHECKBOX", ClassButton, 0x0002 | WS_TABSTOP, true, WS_TABSTOP, true, true, "BS_CHECKBOX"},
    {u"AUTOCHECKBOX", ClassButton, 0x0003 | WS_TABSTOP, true, WS_TABSTOP, true, true, "BS_AUTOCHECKBOX"},
    {u"RADIOBUTTON", ClassButton, 0x0004, true, 0, false, true, "BS_RADIOBUTTON"},
    {u"STATE3", ClassButton, 0x0005 | WS_TABSTOP, true, WS_TABSTOP, true, true, "BS_3STATE", true},
    {u"AUTO3STATE", ClassButton, 0x0006 | WS_TABSTOP, true, WS_TABSTOP, true, true, "BS_AUTO3STATE", true},
    {u"GROUPBOX", ClassButton, 0x0007, true, 0, true, true, "BS_GROUPBOX"},
    {u"AUTORADIOBUTTON", ClassButton, 0x0009, true, 0, false, true, "BS_AUTORADIOBUTTON"},
    {u"PUSHBOX", ClassButton, 0x000A | WS_TABSTOP, true, WS_TABSTOP, true, false, nullptr, true},
    {u"EDITTEXT", ClassEdit, 0x0000 | WS_BORDER | WS_TABSTOP, false, WS_BORDER | WS_TABSTOP, true, true, "ES_LEFT"},
    {u"LISTBOX", ClassListbox, 0x0001 | WS_BORDER, false, 0x0001 | WS_BORDER, true, true, nullptr},
    {u"COMBOBOX", ClassCombobox, 0x0000, false, 0, false, true, nullptr},
    {u"SCROLLBAR", ClassScrollbar, 0x0000, false, 0, true, true, "SBS_HORZ"},
};

uint32_t& AnsiCodePageSetting()
{
    // This is the one stored setting, read and written through the returned reference. It stays
    // 1252 until a call to SetRCAnsiCodePage succeeds.
    static uint32_t codePage = 1252;
    return codePage;
}
} // namespace

uint32_t RCAnsiCodePage() { return AnsiCodePageSetting(); }

void SetRCAnsiCodePage(uint32_t CodePage)
{
    // An unsupported page throws EConvertError and leaves the previous setting in place.
    if (!IsValidCodePage(CodePage)) throw EConvertError(Format("Code page %u is not supported", {CodePage}));
    AnsiCodePageSetting() = CodePage;
}

QString ResourceTypeIDToRCKeyword(uint16_t ID)
{
    // The table is indexed by ID - 1 for IDs 1 to 24; an empty entry marks an ID with no keyword.
    static const char* const Keywords[24] = {
        "CURSOR",     "BITMAP",   "",         "MENUEX",    "DIALOGEX",  "STRINGTABLE", "",     "FONT",
        "ACCELERATORS", "RCDATA", "MESSAGETABLE", "CURSOR", "",         "ICON",        "",     "VERSIONINFO",
        "DLGINCLUDE", "",         "PLUGPLAY", "VXD",       "ANICURSOR", "ANIICON",     "HTML", "RT_MANIFEST"};
    // Example: ID 10 gives "RCDATA", while ID 3 (an empty entry), ID 0 and ID 25 fall through to
    // the decimal text "3", "0" and "25".
    if (ID >= 1 && ID <= 24 && Keywords[ID - 1][0] != '\0') return QString::fromLatin1(Keywords[ID - 1]);
    return QString::number(ID);
}

// The span views the static table, so it stays valid for the life of the program.
std::span<const TRCShorthand> RCShorthands() { return Shorthands; }

const TRCShorthand* FindRCShorthand(QStringView Keyword)
{
    // A linear scan where the first match wins and letter case is ignored, so "ltext" finds the
    // LTEXT entry.
    for (const TRCShorthand& s : Shorthands)
        if (Keyword.compare(QStringView(s.Keyword), Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}
