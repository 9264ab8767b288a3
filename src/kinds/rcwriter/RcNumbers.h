// Numbers as a script spells them: the one speller of every number a writer puts in a script, for
// statements written anew (a fixed form) and tokens edited in place (the form the script used there).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace rctokens {

struct TNumberForm {
    int Base = 10;            // 10, 16 or 8
    bool UpperX = false;      // "0X" rather than "0x"
    bool UpperDigits = true;  // hex digits A-F rather than a-f
    int Width = 0;            // digits at least, led by zeros
    bool Signed16 = false;    // a WORD compilers read as a signed one (a coordinate: 65535 in decimal is -1)
    QString Fraction;         // what follows a version part's number ("4809.0")
    QString Suffix;           // L and U as written
};

// The hex form: 0x, Width digits at least, Suffix after.
inline TNumberForm HexForm(int Width = 0, const QString& Suffix = {}, bool UpperDigits = true)
{
    return {16, false, UpperDigits, Width, false, {}, Suffix};
}
// Flags and styles of a statement written anew: 0x0000000AL.
inline TNumberForm FlagsForm() { return HexForm(8, QStringLiteral("L")); }
// A coordinate: a signed WORD in decimal.
inline TNumberForm CoordinateForm() { return {10, false, true, 0, true, {}, {}}; }

// Value spelled in Form (decimal by default; a negative one with its minus sign).
QString SpellNumber(int64_t Value, const TNumberForm& Form = {});

// The form of the number Written: its base (0x.. with its letter case and leading zeros, a leading 0 for
// octal, else decimal), its L and U suffixes, the fraction of a version part; nullopt when it is no number.
std::optional<TNumberForm> NumberForm(const QString& Written);

// Value spelled as the number Written is spelled; nullopt when Written is no number.
std::optional<QString> SpellNumber(const QString& Written, uint32_t Value, bool Signed16 = false);

// Value spelled as Written spells its number; in decimal where Written is no number.
QString NumberLike(const QString& Written, uint32_t Value, bool Signed16 = false);

// A number as compilers read it (ParseCNumber: decimal, 0x.., 0-led octal, with L and U suffixes);
// nullopt for none.
std::optional<uint32_t> ParseNumber(const QString& Text);
// A number token of C as the compiler reads it with its sign (0x, octal, U and L suffixes), in 64 bits;
// nullopt for none.
std::optional<int64_t> ParseSignedNumber(const QString& Token);
// The numbers between commas or blanks (ParseNumber), each in decimal, joined by commas; nullopt where a
// piece is no number.
std::optional<QString> DecimalNumbers(const QString& Text);

} // namespace rctokens
