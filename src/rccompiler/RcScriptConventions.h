// What every reader and writer of resource scripts agrees on, below both: the code page of ANSI script
// text and the keywords of the ordinal resource types.
#pragma once

#include <QString>
#include <cstdint>

// The code page of ANSI script text when a writer is made (1252 unless set); the resource compiler
// reads scripts with the same setting.
uint32_t RCAnsiCodePage();
void SetRCAnsiCodePage(uint32_t CodePage);

// The keyword of an ordinal type in RC statements; the decimal number when it has none.
QString ResourceTypeIDToRCKeyword(uint16_t ID);
