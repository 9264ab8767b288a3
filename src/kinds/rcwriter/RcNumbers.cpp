/*
 * Spells numbers for the writers and reads back the form a script used. NumberForm turns a written
 * token into a TNumberForm (base, case of x and of hex digits, zero-padded width, fraction and
 * suffix). SpellNumber writes a value in such a form, so an edited token keeps its spelling.
 * ParseNumber and ParseSignedNumber read values, and DecimalNumbers rewrites a list in decimal.
 */
#include "RcNumbers.h"

#include "platform/CNumbers.h"

#include <QRegularExpression>
#include <QStringList>

namespace rctokens {

QString SpellNumber(int64_t Value, const TNumberForm& Form)
{
    // Signed16 first cuts the value to 16 bits: in decimal 65535 then reads -1, while hex and
    // octal show the 16-bit pattern, so -1 becomes 0xFFFF.
    if (Form.Signed16) Value = uint16_t(Value);
    QString digits;
    if (Form.Base == 16) {
        // Hex and octal spell the low 32 bits, so -1 without Signed16 gives FFFFFFFF.
        digits = QString::number(uint32_t(Value), 16);
        if (Form.UpperDigits) digits = digits.toUpper();
    } else if (Form.Base == 8) {
        digits = QString::number(uint32_t(Value), 8);
    } else {
        digits = QString::number(Form.Signed16 ? int16_t(Value) : Value);
    }
    // Zeros lead up to Width digits. Example: FlagsForm with 10 gives 0000000A, then 0x and L:
    // 0x0000000AL.
    if (digits.size() < Form.Width) digits = digits.rightJustified(Form.Width, QLatin1Char('0'));
    const QLatin1String prefix(Form.Base == 16 ? (Form.UpperX ? "0X" : "0x") : Form.Base == 8 ? "0" : "");
    return QString(prefix) + digits + Form.Fraction + Form.Suffix;
}

std::optional<TNumberForm> NumberForm(const QString& Written)
{
    QString number = Written.trimmed();
    qsizetype end = number.size();
    while (end > 0 && QStringView(u"lLuU").contains(number[end - 1])) --end;
    TNumberForm form;
    form.Suffix = number.mid(end);
    number.truncate(end);
    // A bare "0x" has no digits and fails the decimal check below.
    if (number.size() > 2 && number[0] == QLatin1Char('0') && (number[1] == QLatin1Char('x') || number[1] == QLatin1Char('X'))) {
        const QString digits = number.mid(2);
        bool upper = false, lower = false;
        for (QChar c : digits) {
            if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return std::nullopt;
            upper = upper || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
            lower = lower || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        }
        form.Base = 16;
        form.UpperX = number[1] == QLatin1Char('X');
        // Without a letter among the digits, the X tells their case.
        form.UpperDigits = upper || (!lower && form.UpperX);
        // A width is kept only where the digits start with a zero: "0x0010" gives 4, "0x10" gives
        // none.
        if (digits.size() > 1 && digits[0] == QLatin1Char('0')) form.Width = int(digits.size());
        return form;
    }
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    const QString whole = dot >= 0 ? number.left(dot) : number;
    // A token such as ".5" with no whole part is no number.
    if (whole.isEmpty()) return std::nullopt;
    for (QChar c : whole)
        if (!c.isDigit()) return std::nullopt;
    // "017" is octal; a lone "0" stays decimal; "4809.0" is decimal with Fraction ".0".
    if (dot < 0 && whole.size() > 1 && whole[0] == QLatin1Char('0'))
        form.Base = 8;
    else if (dot >= 0)
        form.Fraction = number.mid(dot);
    return form;
}

std::optional<QString> SpellNumber(const QString& Written, uint32_t Value, bool Signed16)
{
    std::optional<TNumberForm> form = NumberForm(Written);
    if (!form) return std::nullopt;
    form->Signed16 = Signed16;
    return SpellNumber(Value, *form);
}

QString NumberLike(const QString& Written, uint32_t Value, bool Signed16)
{
    // A token that is no number falls back to plain decimal.
    TNumberForm form = NumberForm(Written).value_or(TNumberForm());
    form.Signed16 = Signed16;
    return SpellNumber(Value, form);
}

std::optional<uint32_t> ParseNumber(const QString& Text)
{
    uint32_t value = 0;
    if (!ParseCNumber(Text, value)) return std::nullopt;
    return value;
}

std::optional<int64_t> ParseSignedNumber(const QString& Token)
{
    QString text = Token.trimmed();
    while (!text.isEmpty() && (text.back().toUpper() == QLatin1Char('L') || text.back().toUpper() == QLatin1Char('U'))) text.chop(1);
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 0);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

std::optional<QString> DecimalNumbers(const QString& Text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList numbers;
    // Pieces split on commas and blanks, empty ones skipped. Example: "1, 0x10 ,2" gives "1,16,2".
    for (const QString& part : Text.split(separators, Qt::SkipEmptyParts)) {
        const std::optional<uint32_t> number = ParseNumber(part);
        if (!number) return std::nullopt;
        numbers << SpellNumber(*number);
    }
    // Text with no pieces at all also gives nullopt.
    if (numbers.isEmpty()) return std::nullopt;
    return numbers.join(QLatin1Char(','));
}

} // namespace rctokens
