#include "TextCodePages.h"

#include "platform/CodePages.h"
#include "platform/Languages.h"

namespace {

thread_local uint32_t ThreadLocale = 0x0409;

uint32_t Usable(uint32_t codePage)
{
    return codePage == CP_ACP || IsValidCodePage(codePage) ? codePage : CP_ACP;
}

} // namespace

uint32_t GetThreadLocale()
{
    return ThreadLocale;
}

void SetThreadLocale(uint32_t Locale)
{
    ThreadLocale = Locale;
}

uint32_t LocaleAnsiCodePage(uint32_t Locale)
{
    const TLanguageInfo* info = FindLanguage(uint16_t(Locale & 0xFFFF));
    return info ? info->AnsiCodePage : 0;
}

QString AnsiToUnicode(const QByteArray& Bytes, uint32_t CodePage)
{
    return CodePageToUnicode(Bytes, Usable(CodePage));
}

QByteArray UnicodeToAnsi(const QString& Text, uint32_t CodePage)
{
    return UnicodeToCodePage(Text, Usable(CodePage));
}
