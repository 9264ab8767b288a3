// Locales of dropped text and their code pages, over the program's code-page layer. A locale is a
// Windows locale identifier (LCID): the language identifier in its low 16 bits.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The locale text of this thread is taken to be in when nothing says otherwise; English (United States)
// unless set, which matches the default ANSI code page.
uint32_t GetThreadLocale();
void SetThreadLocale(uint32_t Locale);

// The locale's default ANSI code page, or 0 (the system's default) when the locale has none.
uint32_t LocaleAnsiCodePage(uint32_t Locale);

// Conversions that never raise: a code page the layer cannot convert is taken as the default one, and
// characters the page lacks become "?". The results are as long as the converter makes them.
QString AnsiToUnicode(const QByteArray& Bytes, uint32_t CodePage);
QByteArray UnicodeToAnsi(const QString& Text, uint32_t CodePage);
