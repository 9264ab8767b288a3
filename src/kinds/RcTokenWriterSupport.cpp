#include "RcTokenWriterSupport.h"

#include "kinds/RcScriptSource.h"

namespace rctokens {

namespace {

std::optional<QString> CharsAt(const TRCStatementText& Text, int File, int Offset, int Length)
{
    rc::TTokenPlace place;
    place.File = File;
    place.Offset = Offset;
    place.Length = Length;
    return Text.Text(place);
}

bool Blank(const QString& Text)
{
    for (QChar c : Text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

// What follows an element's last token on its line leaves the line to it: blanks, or a comment that
// ends there.
bool OnlyCommentLeft(const QString& Rest)
{
    const QString t = Rest.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1String("//"))) return true;
    return t.startsWith(QLatin1String("/*")) && t.endsWith(QLatin1String("*/")) && t.indexOf(QLatin1String("*/")) == t.size() - 2;
}

bool IsUpperKeyword(const QString& Text)
{
    if (Text.isEmpty()) return false;
    for (QChar c : Text)
        if (!c.isLetter()) return false;
    return true;
}

} // namespace

QString SpellNumber(uint32_t Value, const QString& Old)
{
    QString digits = Old.trimmed();
    QString suffix;
    while (!digits.isEmpty() && (digits.back().toUpper() == QLatin1Char('L') || digits.back().toUpper() == QLatin1Char('U'))) {
        suffix.prepend(digits.back());
        digits.chop(1);
    }
    bool number = false;
    digits.toUInt(&number, 0);
    if (!number) return QString::number(Value);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString body = digits.mid(2);
        bool lower = false;
        for (QChar c : body) lower = lower || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        QString hex = QString::number(Value, 16).rightJustified(body.size(), QLatin1Char('0'));
        if (!lower) hex = hex.toUpper();
        return digits.left(2) + hex + suffix;
    }
    return QString::number(Value) + suffix;
}

bool ReplaceText(TRCStatementText& Text, const rc::TValuePlace& Value, const QString& NewText, int Element)
{
    if (Value.Tokens.empty()) return false;
    const rc::TTokenPlace& first = Value.Tokens.front();
    const bool wide = first.Text.startsWith(QLatin1Char('L')) || first.Text.startsWith(QLatin1Char('l'));
    if (Value.Tokens.size() == 1 && !first.Macro.isEmpty()) {
        // The script's own macro is changed where it is defined, when nothing else uses it.
        if (!Text.Writable(first.DefFile)) return false;
        for (const rc::TValuePlace* user : Text.DefinitionUsers(first)) {
            bool own = false;
            for (const rc::TValuePlace& value : Text.Statement().Values) own = own || (&value == user && value.Element == Element);
            if (!own) return false;
        }
        return Text.ReplaceDefinition(first, Text.Literal(NewText, first.DefFile, first.DefOffset, wide));
    }
    for (const rc::TTokenPlace& token : Value.Tokens)
        if (!token.Macro.isEmpty()) return false;
    return Text.Replace(Value, Text.Literal(NewText, first.File, first.Offset, wide));
}

bool ReplaceId(TRCStatementText& Text, const rc::TValuePlace* Value, const QString& Symbol, uint32_t NewValue, uint32_t ReadValue)
{
    const QString macro = Value && Value->Tokens.size() == 1 ? Value->Tokens.front().Macro : QString();
    if (!Symbol.isEmpty() ? Symbol == macro : NewValue == ReadValue) return true;
    if (!Value) return false;
    const std::optional<QString> old = Text.Text(*Value);
    if (!old) return false;
    return Text.Replace(*Value, Symbol.isEmpty() ? SpellNumber(NewValue, macro.isEmpty() ? *old : QString()) : Symbol);
}

bool ReplaceKeywords(TRCStatementText& Text, const rc::TValuePlace* Run, const rc::TValuePlace& After, const QStringList& Words)
{
    if (!Run) {
        if (Words.isEmpty()) return true;
        if (After.Tokens.empty()) return false;
        const rc::TTokenPlace& last = After.Tokens.back();
        if (last.Offset < 0 || !last.Macro.isEmpty() || last.Composed) return false;
        return Text.Insert(last.File, last.Offset + last.Length, QStringLiteral(", ") + Words.join(QStringLiteral(", ")));
    }
    if (Run->Tokens.empty()) return false;
    for (const rc::TTokenPlace& token : Run->Tokens)
        if (token.Offset < 0 || !token.Macro.isEmpty() || token.Composed || token.File != Run->Tokens.front().File) return false;
    if (Words.isEmpty()) {
        // From the end of the value before the run to the run's end: its separator goes with it.
        if (After.Tokens.empty()) return false;
        const rc::TTokenPlace& last = After.Tokens.back();
        const rc::TTokenPlace& end = Run->Tokens.back();
        if (last.File != end.File || last.Offset < 0 || !last.Macro.isEmpty()) return false;
        const int from = last.Offset + last.Length;
        return Text.Remove(end.File, from, end.Offset + end.Length - from);
    }
    // The run as written: keywords and the text between them.
    struct TWord {
        QString Word;
        QString Before; // the separator written before it (empty for the first)
    };
    std::vector<TWord> written;
    int previousEnd = -1;
    for (const rc::TTokenPlace& token : Run->Tokens) {
        const std::optional<QString> spelled = Text.Text(token);
        if (!spelled) return false;
        if (!IsUpperKeyword(*spelled)) continue; // a comma
        QString before;
        if (previousEnd >= 0) {
            const std::optional<QString> between = CharsAt(Text, token.File, previousEnd, token.Offset - previousEnd);
            if (!between) return false;
            before = *between;
        }
        written.push_back({*spelled, before});
        previousEnd = token.Offset + token.Length;
    }
    if (written.empty()) return false;
    const QString separator = written.size() > 1 ? written[1].Before : QStringLiteral(", ");
    QString out;
    QStringList placed;
    for (const TWord& word : written) {
        if (!Words.contains(word.Word.toUpper()) || placed.contains(word.Word.toUpper())) continue;
        if (!out.isEmpty()) out += word.Before.isEmpty() ? separator : word.Before;
        out += word.Word;
        placed << word.Word.toUpper();
    }
    for (const QString& word : Words) {
        if (placed.contains(word)) continue;
        if (!out.isEmpty()) out += separator;
        out += word;
        placed << word;
    }
    const std::optional<QString> old = Text.Text(*Run);
    if (old && *old == out) return true;
    return Text.Replace(*Run, out);
}

std::optional<TLines> OwnLines(const TRCStatementText& Text, const rc::TValuePlace& Value)
{
    if (Value.Tokens.empty()) return std::nullopt;
    const rc::TTokenPlace& first = Value.Tokens.front();
    const rc::TTokenPlace& last = Value.Tokens.back();
    if (first.Offset < 0 || last.Offset < 0 || first.File != last.File || first.Composed || last.Composed) return std::nullopt;
    TLines lines;
    lines.File = first.File;
    const std::optional<QString> head = Text.LineOf(first.File, first.Offset, &lines.Start);
    if (!head) return std::nullopt;
    lines.Indent = head->left(first.Offset - lines.Start);
    if (!Blank(lines.Indent)) return std::nullopt;
    int lastStart = 0;
    const std::optional<QString> tail = Text.LineOf(last.File, last.Offset, &lastStart);
    if (!tail) return std::nullopt;
    const int after = last.Offset + last.Length - lastStart;
    if (after > tail->size() || !OnlyCommentLeft(tail->mid(after))) return std::nullopt;
    lines.End = lastStart + int(tail->size());
    // The line end: CR LF, LF or CR.
    const std::optional<QString> end = CharsAt(Text, last.File, lines.End, 2);
    if (end && end->startsWith(QLatin1String("\r\n")))
        lines.End += 2;
    else if (end && (end->startsWith(QLatin1Char('\n')) || end->startsWith(QLatin1Char('\r'))))
        lines.End += 1;
    else
        return std::nullopt; // the file's last line: no line end to take with it
    return lines;
}

bool InsertLine(TRCStatementText& Text, const TLines& Lines, const QString& Line, bool After)
{
    return Text.Insert(Lines.File, After ? Lines.End : Lines.Start, Lines.Indent + Line + QStringLiteral("\r\n"));
}

} // namespace rctokens
