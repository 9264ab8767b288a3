/*
 * Parses a C integer constant in three steps: the prefix chooses the base, the digits are folded
 * into a 64-bit sum checked against 32 bits, and the rest may hold only u/U/l/L letters.
 */
#include "CNumbers.h"

namespace {
int DigitValue(char16_t C)
{
    if (C >= u'0' && C <= u'9') return C - u'0';
    if (C >= u'a' && C <= u'f') return C - u'a' + 10;
    if (C >= u'A' && C <= u'F') return C - u'A' + 10;
    return -1;
}
} // namespace

bool ParseCNumber(QStringView Text, uint32_t& Value, bool* IsLong)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    int base = 10;
    if (n >= 2 && Text[0] == u'0' && (Text[1] == u'x' || Text[1] == u'X')) {
        base = 16;
        i = 2;
    } else if (n >= 1 && Text[0] == u'0') {
        base = 8;
    }
    uint64_t value = 0;
    qsizetype digits = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(Text[i].unicode());
        if (d < 0 || d >= base) break;
        value = value * uint64_t(base) + uint64_t(d);
        // The check runs after each digit, so the 64-bit sum stays at most 0xFFFFFFFF * 16 + 15.
        if (value > 0xFFFFFFFFull) return false;
        ++digits;
    }
    // "0x" with no hex digit after it fails here; "08" stops at the 8, which the suffix loop then
    // refuses.
    if (digits == 0) return false;
    bool isLong = false;
    for (; i < n; ++i) {
        const char16_t c = Text[i].unicode();
        if (c == u'l' || c == u'L') isLong = true;
        else if (c != u'u' && c != u'U') return false;
    }
    Value = static_cast<uint32_t>(value);
    if (IsLong) *IsLong = isLong;
    return true;
}
