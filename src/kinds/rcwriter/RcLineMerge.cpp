#include "RcLineMerge.h"
#include "RcSplicePlan.h"
#include "RcTokenWriterSupport.h"

#include "model/koResourcesSymbols.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace rcsplice {

namespace {

// A line as compared between the kept text and the writers' text: without its spaces (those of its
// literals are their text).
QString Normalized(const QString& Line)
{
    QString text;
    text.reserve(Line.size());
    bool literal = false;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (literal && c == QLatin1Char('\\') && i + 1 < Line.size()) {
            text.append(c).append(Line[++i]);
            continue;
        }
        if (c == QLatin1Char('"')) literal = !literal;
        if (literal || (c != QLatin1Char(' ') && c != QLatin1Char('\t'))) text.append(c);
    }
    return text;
}

// Whether Item's data Now says what Read said: an icon's or a cursor's group with its images' numbers left


// The numbers of a line's code outside its literals and names: where each stands, its length and value
// (hexadecimal or decimal, with its suffixes). A number of leading zeros, which some compilers read as
// octal, is left out.
struct TNumberToken {
    qsizetype At = 0, Length = 0;
    uint32_t Value = 0;
};
std::vector<TNumberToken> NumbersIn(const QString& Code)
{
    std::vector<TNumberToken> numbers;
    for (const auto& [at, length] : WordsOutsideLiterals(Code)) {
        if (!Code[at].isDigit()) continue;
        QString text = Code.mid(at, length);
        while (!text.isEmpty() && QStringView(u"lLuU").contains(text.back())) text.chop(1);
        bool ok = false;
        const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        const qulonglong value = hex ? text.mid(2).toULongLong(&ok, 16) : text.toULongLong(&ok, 10);
        if (ok && value <= 0xFFFFFFFFu && (hex || text.size() == 1 || text[0] != QLatin1Char('0')))
            numbers.push_back({at, length, uint32_t(value)});
    }
    return numbers;
}

// Code with each number written in decimal: lines that say the same numbers in other bases compare equal.
QString DecimalNumbers(QString Code)
{
    const std::vector<TNumberToken> numbers = NumbersIn(Code);
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) Code.replace(it->At, it->Length, QString::number(it->Value));
    return Code;
}

// The writers' line Line with its numbers spelled as the kept line Kept spells the number in its place (the
// same, or a new value in its base and suffix), where both hold as many numbers.
QString KeptNumberSpelling(QString Line, const QString& Kept)
{
    const std::vector<TNumberToken> numbers = NumbersIn(Line), kept = NumbersIn(Kept);
    if (numbers.size() != kept.size()) return Line;
    for (size_t k = numbers.size(); k-- > 0;) {
        const QString written = Kept.mid(kept[k].At, kept[k].Length);
        const std::optional<QString> spelled =
            numbers[k].Value == kept[k].Value ? std::optional<QString>(written) : rctokens::SpellNumber(written, numbers[k].Value);
        if (spelled) Line.replace(numbers[k].At, numbers[k].Length, *spelled);
    }
    return Line;
}

// Code split at its commas outside literals: each value as written, the blanks after its comma included.
QStringList SplitValues(const QString& Code)
{
    QStringList values;
    bool literal = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Code.size(); ++i) {
        const QChar c = Code[i];
        if (literal && c == QLatin1Char('\\')) ++i;
        else if (c == QLatin1Char('"')) literal = !literal;
        else if (!literal && c == QLatin1Char(',')) {
            values << Code.mid(start, i - start);
            start = i + 1;
        }
    }
    values << Code.mid(start);
    return values;
}

// Option words after a line's first two values (an accelerator's "VIRTKEY, CONTROL"): from which value on.
qsizetype OptionWordsFrom(const QStringList& Values)
{
    static const QRegularExpression word(QStringLiteral("^[A-Z]+$"));
    qsizetype from = Values.size();
    while (from > 2 && word.match(Values[from - 1].trimmed()).hasMatch()) --from;
    return from;
}

// The blanks a value stands after: the kept blanks, or where two or more spaces align it in a column, as
// many as put it in that column again (at least one).
QString ColumnBlanks(const QString& Blanks, qsizetype Column, qsizetype At)
{
    if (Blanks.size() < 2 || Blanks.contains(QLatin1Char('\t'))) return Blanks;
    return QString(std::max<qsizetype>(1, Column - At), QLatin1Char(' '));
}

// The writers' code Line (no indentation, no comment) laid out as the kept code Kept lays out its values:
// the option words both say in the kept order, then the new ones; after each comma the blanks the kept line
// has there (a column kept in place); a value the kept line lacks after the blanks of its last comma where
// those align nothing, else after one.
QString KeptColumns(const QString& Line, const QString& Kept)
{
    const QStringList kept = SplitValues(Kept);
    QStringList now = SplitValues(Line);
    if (kept.size() < 2) return Line;
    for (QString& value : now) value = value.trimmed();
    if (const qsizetype from = OptionWordsFrom(now), keptFrom = OptionWordsFrom(kept); from < now.size() && keptFrom < kept.size()) {
        QStringList options = now.mid(from), ordered;
        for (qsizetype k = keptFrom; k < kept.size(); ++k)
            if (options.removeOne(kept[k].trimmed())) ordered << kept[k].trimmed();
        now = now.mid(0, from) + ordered + options;
    }
    QString text = now.first();
    qsizetype column = kept.first().size();
    for (qsizetype i = 1; i < now.size(); ++i) {
        text += QLatin1Char(',');
        if (i < kept.size()) {
            const QString& value = kept[i];
            const qsizetype blanks = LeadingSpace(value).size();
            column += 1 + blanks;
            text += ColumnBlanks(value.left(blanks), column, text.size());
            column += value.size() - blanks;
        } else {
            const QString last = LeadingSpace(kept.last());
            text += last.size() < 2 ? last : QStringLiteral(" ");
        }
        text += now[i];
    }
    return text;
}

} // namespace

void SpellUnknownKeyNames(QStringList& Lines, const QStringList& Kept, TResourceSymbols* Symbols)
{
    static const QRegularExpression keyName(QStringLiteral("\\bVK_[A-Za-z0-9_]+\\b"));
    static const QRegularExpression number(QStringLiteral("^(0[xX][0-9A-Fa-f]+|[0-9]+)[lL]?\\b"));
    std::optional<QString> sample;
    for (QString& line : Lines) {
        QString code = SplitComment(line).first;
        if (!code.contains(QLatin1String("VK_"))) continue;
        for (qsizetype at = code.lastIndexOf(QLatin1String("VK_")); at >= 0; at = at > 0 ? code.lastIndexOf(QLatin1String("VK_"), at - 1) : -1) {
            const QRegularExpressionMatch match =
                keyName.match(code, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!match.hasMatch() || code.left(at).count(QLatin1Char('"')) % 2) continue;
            const TResourceSymbol* symbol = Symbols->Find(match.captured());
            if (!symbol || rctokens::DefinedForScript(symbol) || !symbol->IsNumeric()) continue;
            if (!sample) {
                // The first key the statement's body writes as a number (not a number of its head).
                sample = QString();
                bool body = false;
                for (const QString& k : Kept) {
                    const QString kc = SplitComment(k).first.trimmed();
                    if (!body) {
                        body = IsBlockStart(kc);
                        continue;
                    }
                    const QRegularExpressionMatch n = number.match(kc);
                    if (n.hasMatch() && n.capturedStart() == 0) {
                        sample = n.captured();
                        break;
                    }
                }
            }
            const uint32_t value = uint32_t(symbol->Value().toInt());
            const QString spelled =
                sample->isEmpty() ? QString::number(value) : rctokens::SpellNumber(*sample, value).value_or(QString::number(value));
            // The blanks after it take up the difference where they align the next column.
            const auto [length, replacement] = rctokens::ColumnKeptReplacement(code, at, match.capturedLength(), spelled);
            line.replace(at, length, replacement);
            code.replace(at, length, replacement);
        }
    }
}

// The writers' own comments (an accelerator's "// Ctrl+O", a style's number) are no part of a line: a script
// written by others holds other comments or none, so lines are compared and written without them.
std::optional<std::vector<TEdit>> MergeStatement(const QStringList& Kept, const QStringList& Read, const QStringList& Now, int First)
{
    const qsizetype n = Read.size(), m = Now.size();
    if (n == 0 || n * m > 4000000) return std::nullopt;
    // A line of the writers' that is a comment alone stays one.
    const auto code = [](const QString& Line) {
        const QString left = SplitComment(Line).first;
        return left.trimmed().isEmpty() ? Line : left;
    };
    QStringList readCode, nowCode;
    for (const QString& line : Read) readCode << code(line);
    for (const QString& line : Now) nowCode << code(line);
    // Option words after a line's first two values say the same in any order (an accelerator's
    // "VIRTKEY, CONTROL", a menu entry's "GRAYED, CHECKED"): compared as a set.
    const auto compared = [](const QString& Line) {
        QStringList pieces = Normalized(DecimalNumbers(Line)).split(QLatin1Char(','));
        static const QRegularExpression word(QStringLiteral("^[A-Z]+$"));
        qsizetype from = pieces.size();
        while (from > 2 && word.match(pieces[from - 1]).hasMatch()) --from;
        std::sort(pieces.begin() + from, pieces.end());
        return pieces.join(QLatin1Char(','));
    };
    QStringList read, now, kept;
    for (const QString& line : readCode) read << compared(line);
    for (const QString& line : nowCode) now << compared(line);
    QStringList comments;
    for (const QString& line : Kept) {
        const auto [code, comment] = SplitComment(line);
        kept << compared(code);
        comments << comment;
    }
    // Longest common subsequence of Read and Now, from the ends.
    std::vector<int> table(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return table[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = read[i] == now[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    struct THunk {
        qsizetype ReadFrom, ReadTo, NowFrom, NowTo;
    };
    std::vector<THunk> hunks;
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && read[i] == now[j]) {
            ++i;
            ++j;
            continue;
        }
        THunk hunk{i, i, j, j};
        while ((i < n || j < m) && !(i < n && j < m && read[i] == now[j])) {
            if (j < m && (i >= n || at(i, j + 1) >= at(i + 1, j)))
                ++j;
            else
                ++i;
        }
        hunk.ReadTo = i;
        hunk.NowTo = j;
        hunks.push_back(hunk);
    }
    // Each line of Read where it stands in Kept (-1: not there).
    std::vector<qsizetype> place(size_t(n), -1);
    qsizetype from = 0;
    for (qsizetype r = 0; r < n; ++r)
        for (qsizetype k = from; k < kept.size(); ++k)
            if (kept[k] == read[r]) {
                place[size_t(r)] = k;
                from = k + 1;
                break;
            }
    // The kept script's indentation for each of the writer's: a line added at a depth the statement
    // already has stands where the lines at that depth stand.
    QHash<QString, QString> indents;
    for (qsizetype r = 0; r < n; ++r)
        if (place[size_t(r)] >= 0 && !indents.contains(LeadingSpace(readCode[r])))
            indents.insert(LeadingSpace(readCode[r]), LeadingSpace(Kept[place[size_t(r)]]));
    std::vector<TEdit> edits;
    for (const THunk& hunk : hunks) {
        QString text;
        const qsizetype count = hunk.ReadTo - hunk.ReadFrom;
        // A line only added is indented as the kept line beside it where the writer indents the two alike
        // (a new control among the controls, whatever the STYLE and CAPTION lines' indentation).
        qsizetype beside = -1;
        if (count == 0 && hunk.ReadFrom > 0 && place[size_t(hunk.ReadFrom - 1)] >= 0)
            beside = hunk.ReadFrom - 1;
        else if (count == 0 && hunk.ReadFrom < n && place[size_t(hunk.ReadFrom)] >= 0)
            beside = hunk.ReadFrom;
        for (qsizetype k = hunk.NowFrom; k < hunk.NowTo; ++k) {
            QString line = nowCode[k];
            // A line changed in place keeps the indentation it had.
            if (count == hunk.NowTo - hunk.NowFrom && place[size_t(hunk.ReadFrom + k - hunk.NowFrom)] >= 0) {
                const qsizetype at = place[size_t(hunk.ReadFrom + k - hunk.NowFrom)];
                const QString keptCode = SplitComment(Kept[at]).first;
                const QString indent = LeadingSpace(Kept[at]);
                line = indent + KeptColumns(KeptNumberSpelling(line.trimmed(), keptCode), keptCode.trimmed());
                // The comment stays in its column where blanks align it.
                const QString before = LeadingSpace(comments[at]);
                line += ColumnBlanks(before, keptCode.size() + before.size(), line.size()) + comments[at].mid(before.size());
            }
            else if (beside >= 0 && LeadingSpace(line) == LeadingSpace(readCode[beside]))
                line = LeadingSpace(Kept[place[size_t(beside)]]) + line.trimmed();
            else if (const auto it = indents.constFind(LeadingSpace(line)); it != indents.cend())
                line = it.value() + line.trimmed();
            text += line + QStringLiteral("\r\n");
        }
        if (count > 0) {
            for (qsizetype r = hunk.ReadFrom; r < hunk.ReadTo; ++r)
                if (place[size_t(r)] < 0 || (r > hunk.ReadFrom && place[size_t(r)] != place[size_t(r - 1)] + 1)) return std::nullopt;
            // Lines replaced by another number of lines: their comments have no line to stay on.
            if (count != hunk.NowTo - hunk.NowFrom)
                for (qsizetype r = hunk.ReadFrom; r < hunk.ReadTo; ++r)
                    if (!comments[place[size_t(r)]].isEmpty()) return std::nullopt;
            edits.push_back({First + int(place[size_t(hunk.ReadFrom)]), First + int(place[size_t(hunk.ReadTo - 1)]), text, 0, std::nullopt});
        } else if (hunk.ReadFrom > 0 && place[size_t(hunk.ReadFrom - 1)] >= 0) {
            const int after = First + int(place[size_t(hunk.ReadFrom - 1)]);
            edits.push_back({after + 1, after, text, 0, std::nullopt});
        } else if (hunk.ReadFrom < n && place[size_t(hunk.ReadFrom)] >= 0) {
            const int before = First + int(place[size_t(hunk.ReadFrom)]);
            edits.push_back({before, before - 1, text, 0, std::nullopt});
        } else {
            return std::nullopt;
        }
    }
    return edits;
}

} // namespace rcsplice
