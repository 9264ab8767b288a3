// C integer constants as the compilers of resource scripts and their headers read them.
#pragma once

#include <QStringView>

#include <cstdint>

// Decimal, 0x/0X hexadecimal or 0-led octal, with any u/U/l/L suffixes; false where Text is no such
// constant or does not fit 32 bits. IsLong (when given) says whether an l or L suffix was written.
bool ParseCNumber(QStringView Text, uint32_t& Value, bool* IsLong = nullptr);
