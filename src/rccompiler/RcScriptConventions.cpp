#include "RcScriptConventions.h"

#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace {
uint32_t& AnsiCodePageSetting()
{
    static uint32_t codePage = 1252;
    return codePage;
}
} // namespace

uint32_t RCAnsiCodePage() { return AnsiCodePageSetting(); }

void SetRCAnsiCodePage(uint32_t CodePage)
{
    if (!IsValidCodePage(CodePage)) throw EConvertError(Format("Code page %u is not supported", {CodePage}));
    AnsiCodePageSetting() = CodePage;
}

QString ResourceTypeIDToRCKeyword(uint16_t ID)
{
    static const char* const Keywords[24] = {
        "CURSOR",     "BITMAP",   "",         "MENUEX",    "DIALOGEX",  "STRINGTABLE", "",     "FONT",
        "ACCELERATORS", "RCDATA", "MESSAGETABLE", "CURSOR", "",         "ICON",        "",     "VERSIONINFO",
        "DLGINCLUDE", "",         "PLUGPLAY", "VXD",       "ANICURSOR", "ANIICON",     "HTML", "RT_MANIFEST"};
    if (ID >= 1 && ID <= 24 && Keywords[ID - 1][0] != '\0') return QString::fromLatin1(Keywords[ID - 1]);
    return QString::number(ID);
}
