#include "RcHeaderText.h"

#include "RcNumbers.h"
#include "RcTokenWriterSupport.h"
#include "platform/AnswerWhileBusy.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

struct TLine {
    QByteArray Body; // without its line end
    QByteArray End;  // "\r\n", "\n" or nothing (the last line)
};

std::vector<TLine> SplitLines(const QByteArray& Text)
{
    std::vector<TLine> lines;
    qsizetype at = 0;
    while (at < Text.size()) {
        const qsizetype newline = Text.indexOf('\n', at);
        if (newline < 0) {
            lines.push_back({Text.mid(at), QByteArray()});
            break;
        }
        qsizetype bodyEnd = newline;
        if (bodyEnd > at && Text.at(bodyEnd - 1) == '\r') --bodyEnd;
        lines.push_back({Text.mid(at, bodyEnd - at), Text.mid(bodyEnd, newline + 1 - bodyEnd)});
        at = newline + 1;
    }
    return lines;
}

QString Normalized(const QString& Text) { return Text.simplified(); }

enum class TKind { None, Define, Include, Conditional, EndConditional, Other };

// One line as a preprocessor reads it: physical lines joined by a backslash at their ends.
struct TLogical {
    int First = 0, Last = 0;
    TKind Kind = TKind::None;
    QString Name;         // the defined name, or the included file
    bool Function = false; // a macro with parameters
    QString Value;        // a definition's value, comments left out
};

const QRegularExpression& DirectivePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*#\\s*([A-Za-z_]+)(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// A #define's name, whether it takes parameters, and its value, from the text after "define" (comments left
// out); false where no name follows.
bool ReadDefine(const QString& Rest, TLogical& Line)
{
    static const QRegularExpression definition(QStringLiteral("^\\s+([A-Za-z_][A-Za-z0-9_]*)(\\(?)(.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = definition.match(Rest);
    if (!m.hasMatch()) return false;
    Line.Name = m.captured(1);
    Line.Function = !m.captured(2).isEmpty();
    Line.Value = m.captured(3).trimmed();
    return true;
}

std::vector<TLogical> ReadLogicalLines(const std::vector<TLine>& Lines)
{
    std::vector<TLogical> result;
    bool inComment = false;
    for (int i = 0; i < int(Lines.size());) {
        // A header of tens of thousands of lines takes a while: the window paints meanwhile.
        AnswerWhileBusy();
        TLogical line;
        line.First = i;
        const bool startsInComment = inComment;
        QString text;
        for (;;) {
            QByteArray body = Lines[size_t(i)].Body;
            const bool continued = body.endsWith('\\') && i + 1 < int(Lines.size());
            if (continued) body.chop(1);
            text += rctokens::CodeOf(QString::fromLatin1(body), inComment);
            if (!continued) break;
            text += QLatin1Char(' ');
            ++i;
        }
        line.Last = i;
        ++i;
        const QRegularExpressionMatch match = DirectivePattern().match(text);
        if (!startsInComment && match.hasMatch()) {
            const QString word = match.captured(1), rest = match.captured(2);
            if (word == QLatin1String("define")) {
                if (ReadDefine(rest, line)) line.Kind = TKind::Define;
            } else if (word == QLatin1String("include")) {
                static const QRegularExpression include(QStringLiteral("^\\s*([\"<])([^\">]*)[\">]"));
                const QRegularExpressionMatch m = include.match(rest);
                if (m.hasMatch()) {
                    line.Kind = TKind::Include;
                    line.Name = m.captured(2);
                }
            } else if (word == QLatin1String("if") || word == QLatin1String("ifdef") || word == QLatin1String("ifndef")) {
                line.Kind = TKind::Conditional;
                line.Name = rest.trimmed();
                if (word == QLatin1String("ifndef")) line.Value = line.Name;
            } else if (word == QLatin1String("endif")) {
                line.Kind = TKind::EndConditional;
            } else {
                line.Kind = TKind::Other;
            }
        }
        result.push_back(line);
    }
    return result;
}

// Where the name of a definition's line starts (past "#define").
qsizetype NameStart(const QByteArray& Body)
{
    static const QRegularExpression start(QStringLiteral("^\\s*#\\s*define\\s+"));
    const QRegularExpressionMatch m = start.match(QString::fromLatin1(Body));
    return m.hasMatch() ? m.capturedEnd() : 0;
}

} // namespace

QByteArray RcDefinitionLineWithValue(const QByteArray& Body, const QString& Name, const QByteArray& Value)
{
    const qsizetype nameEnd = NameStart(Body) + Name.size();
    qsizetype valueStart = nameEnd;
    while (valueStart < Body.size() && (Body.at(valueStart) == ' ' || Body.at(valueStart) == '\t')) ++valueStart;
    QByteArray prefix = Body.left(valueStart);
    if (valueStart == nameEnd) prefix += ' ';
    bool inComment = false, afterComment = false;
    const QByteArray rest = Body.mid(valueStart);
    qsizetype comment = -1;
    rctokens::CodeOf(QString::fromLatin1(rest), inComment, false, &comment);
    QByteArray trailer;
    // Only a comment that ends the line is kept: one inside the old value goes with it.
    if (comment >= 0 && rctokens::CodeOf(QString::fromLatin1(rest.mid(comment)), afterComment).trimmed().isEmpty()) {
        qsizetype valueEnd = comment;
        while (valueEnd > 0 && (rest.at(valueEnd - 1) == ' ' || rest.at(valueEnd - 1) == '\t')) --valueEnd;
        trailer = rest.mid(valueEnd);
        if (valueEnd == comment) trailer.prepend(' ');
    }
    return prefix + Value + trailer;
}

namespace {

// The line of a definition under another name: what stands around the name stays as it was, and where
// spaces align the value in a column, they take up the difference so that the value stays in it.
QByteArray ReplaceName(const QByteArray& Body, const QString& Name, const QString& NewName)
{
    const qsizetype at = NameStart(Body);
    const qsizetype nameEnd = at + Name.size();
    qsizetype blanks = 0;
    while (nameEnd + blanks < Body.size() && Body.at(nameEnd + blanks) == ' ') ++blanks;
    const qsizetype growth = NewName.size() - Name.size();
    if (blanks >= 2 && nameEnd + blanks < Body.size() && growth != 0)
        return Body.left(at) + NewName.toLatin1() + QByteArray(std::max<qsizetype>(1, blanks - growth), ' ') + Body.mid(nameEnd + blanks);
    return Body.left(at) + NewName.toLatin1() + Body.mid(nameEnd);
}

// The numbers the file's definitions give as written, by kind (the designer's counters, the others): a new
// number is spelled as its kin among them is.
class TNumberKin {
public:
    void Add(const QString& Name, const QString& Value)
    {
        const std::optional<rctokens::TNumberForm> form = rctokens::NumberForm(Value);
        const std::optional<uint32_t> number = form && form->Fraction.isEmpty() ? rctokens::ParseNumber(Value) : std::nullopt;
        if (number) FNumbers[Counter(Name)].push_back({*number, Value});
    }
    // Number spelled as the definition of its kind nearest to it in value (the later one of two as near):
    // decimal beside decimal resource IDs, hexadecimal where the file writes that range so (0xE1xx
    // commands). Nullopt where the file gives no number of that kind.
    std::optional<QString> Spelled(const QString& Name, uint32_t Number) const
    {
        const std::vector<std::pair<uint32_t, QString>>& numbers = FNumbers[Counter(Name)];
        const std::pair<uint32_t, QString>* kin = nullptr;
        const auto distance = [Number](uint32_t Value) { return Value > Number ? Value - Number : Number - Value; };
        for (const auto& number : numbers)
            if (!kin || distance(number.first) <= distance(kin->first)) kin = &number;
        return kin ? rctokens::SpellNumber(kin->second, Number) : std::nullopt;
    }

private:
    // The designer's counters take nothing from the project's names, nor these from the counters.
    static int Counter(const QString& Name) { return Name.startsWith(QLatin1Char('_')) ? 1 : 0; }
    std::vector<std::pair<uint32_t, QString>> FNumbers[2];
};

// A new definition's line in the form of the definition it follows in the file: its "#define" and
// spacing, its value column where spaces align the values (one blank, or a tab, stays as it is); a plain
// decimal number spelled as its kin in the file (TNumberKin). No neighbour: the module's own form.
QByteArray NeighbourDefinitionLine(const QByteArray* Neighbour, const TRcHeaderDefinition& Definition, const QByteArray& Own,
                                   const TNumberKin& Kin)
{
    QByteArray value = Definition.Value;
    static const QRegularExpression decimal(QStringLiteral("^\\d+$"));
    const QString literal = Definition.Literal.trimmed();
    const std::optional<uint32_t> number = decimal.match(literal).hasMatch() ? rctokens::ParseNumber(literal) : std::nullopt;
    const std::optional<QString> spelled = number ? Kin.Spelled(Definition.Name, *number) : std::nullopt;
    if (spelled) value = spelled->toLatin1();
    static const QRegularExpression form(QStringLiteral("^(\\s*#\\s*define\\s+)([A-Za-z_][A-Za-z0-9_]*)([ \\t]+)(\\S+)"));
    const QRegularExpressionMatch m = Neighbour ? form.match(QString::fromLatin1(*Neighbour)) : QRegularExpressionMatch();
    if (!m.hasMatch()) {
        if (!spelled) return Own;
        // The module's line with the value as the file spells it.
        return RcDefinitionLineWithValue(Own, Definition.Name, value);
    }
    const QByteArray start = m.captured(1).toLatin1(), name = Definition.Name.toLatin1();
    QByteArray blanks = m.captured(3).toLatin1();
    if (blanks.size() >= 2 && !blanks.contains('\t')) {
        const qsizetype column = start.size() + m.captured(2).size() + blanks.size();
        blanks = QByteArray(std::max<qsizetype>(1, column - start.size() - name.size()), ' ');
    }
    return start + name + blanks + value;
}

} // namespace

QByteArray UpdateRcHeaderText(const QByteArray& Text, const TRcHeaderUpdate& Update)
{
    const std::vector<TLine> lines = SplitLines(Text);
    const int count = int(lines.size());
    QByteArray eol = "\r\n";
    for (const TLine& line : lines)
        if (!line.End.isEmpty()) {
            eol = line.End;
            break;
        }
    const std::vector<TLogical> logical = ReadLogicalLines(lines);

    QHash<QString, size_t> wanted;
    for (size_t i = 0; i < Update.Definitions.size(); ++i)
        if (!wanted.contains(Update.Definitions[i].Name)) wanted.insert(Update.Definitions[i].Name, i);
    std::vector<bool> placed(Update.Definitions.size(), false);
    // The definition the compiler took, where a name has one in each #ifdef branch: the line it read.
    std::vector<int> takenLine(Update.Definitions.size(), -1);
    {
        std::vector<int> logicalAt(size_t(count), -1);
        for (size_t k = 0; k < logical.size(); ++k)
            for (int i = logical[k].First; i <= logical[k].Last; ++i) logicalAt[size_t(i)] = int(k);
        for (size_t i = 0; i < Update.Definitions.size(); ++i) {
            const int line = Update.Definitions[i].Line - 1;
            if (line < 0 || line >= count || logicalAt[size_t(line)] < 0) continue;
            const TLogical& taken = logical[size_t(logicalAt[size_t(line)])];
            if (taken.Kind == TKind::Define && taken.Name == Update.Definitions[i].Name) takenLine[i] = taken.First;
        }
    }
    // Renamed definitions by the name the file knows them by.
    QHash<QString, size_t> renamed;
    for (size_t i = 0; i < Update.Definitions.size(); ++i) {
        const QString& former = Update.Definitions[i].FormerName;
        if (!former.isEmpty() && !wanted.contains(former) && wanted.value(Update.Definitions[i].Name) == i) renamed.insert(former, i);
    }
    QHash<QString, qsizetype> wantedIncludes;
    for (qsizetype i = 0; i < Update.Includes.size(); ++i)
        if (!wantedIncludes.contains(Update.Includes[i].toLower())) wantedIncludes.insert(Update.Includes[i].toLower(), i);
    QSet<QString> knownIncludes;
    for (const QString& include : Update.KnownIncludes) knownIncludes.insert(include.toLower());
    std::vector<bool> includePlaced(size_t(Update.Includes.size()), false);

    // An include guard: the first directives "#ifndef X" and "#define X", the last one "#endif".
    int guardDefine = -1, guardEnd = -1;
    {
        std::vector<const TLogical*> directives;
        for (const TLogical& line : logical)
            if (line.Kind != TKind::None) directives.push_back(&line);
        if (directives.size() >= 3 && directives[0]->Kind == TKind::Conditional && !directives[0]->Value.isEmpty() &&
            directives[1]->Kind == TKind::Define && directives[1]->Name == directives[0]->Value &&
            directives.back()->Kind == TKind::EndConditional) {
            guardDefine = directives[1]->Last;
            guardEnd = directives.back()->First;
        }
    }
    std::vector<bool> drop(size_t(count), false);
    std::map<int, QByteArray> replaced;
    int lastVisible = -1, lastHidden = -1, lastInclude = -1, firstDefinition = -1;
    // The first line of the definition that ends at lastVisible, and at lastHidden.
    int lastVisibleFirst = -1, lastHiddenFirst = -1;
    // New names go after the last of theirs outside any conditional block (the guard's aside): one inside
    // a branch would be seen by one build alone. The designer's counters go beside theirs, in the block
    // that keeps them from the compiler.
    int depth = 0;
    const int outside = guardDefine >= 0 ? 1 : 0;
    const auto after = [&](const TLogical& Line, bool Hidden) {
        if (!Hidden && depth > outside) return;
        (Hidden ? lastHidden : lastVisible) = Line.Last;
        (Hidden ? lastHiddenFirst : lastVisibleFirst) = Line.First;
    };
    TNumberKin kin;
    for (const TLogical& line : logical) {
        AnswerWhileBusy();
        if (line.Kind == TKind::Define && !line.Function) kin.Add(line.Name, line.Value);
        depth += line.Kind == TKind::Conditional ? 1 : line.Kind == TKind::EndConditional ? -1 : 0;
        if (line.Kind == TKind::Define && !line.Function && Update.KnownNames.contains(line.Name)) {
            if (firstDefinition < 0) firstDefinition = line.First;
            const auto it = wanted.constFind(line.Name);
            if (it == wanted.cend()) {
                const auto rename = renamed.constFind(line.Name);
                if (rename != renamed.cend() && !placed[rename.value()]) {
                    placed[rename.value()] = true;
                    const TRcHeaderDefinition& definition = Update.Definitions[rename.value()];
                    after(line, definition.Hidden);
                    QByteArray body = ReplaceName(lines[size_t(line.First)].Body, line.Name, definition.Name);
                    if (Normalized(line.Value) != Normalized(definition.Literal)) {
                        body = RcDefinitionLineWithValue(body, definition.Name, definition.Value);
                        for (int i = line.First + 1; i <= line.Last; ++i) drop[size_t(i)] = true;
                    }
                    replaced[line.First] = body;
                    continue;
                }
                for (int i = line.First; i <= line.Last; ++i) drop[size_t(i)] = true;
                continue;
            }
            // Another definition of the name (another branch of a condition) stays as written.
            if (placed[it.value()] || (takenLine[it.value()] >= 0 && takenLine[it.value()] != line.First)) continue;
            placed[it.value()] = true;
            const TRcHeaderDefinition& definition = Update.Definitions[it.value()];
            after(line, definition.Hidden);
            if (!definition.Changed || Normalized(line.Value) == Normalized(definition.Literal)) continue;
            replaced[line.First] = RcDefinitionLineWithValue(lines[size_t(line.First)].Body, line.Name, definition.Value);
            for (int i = line.First + 1; i <= line.Last; ++i) drop[size_t(i)] = true;
        } else if (line.Kind == TKind::Include && knownIncludes.contains(line.Name.toLower())) {
            const auto it = wantedIncludes.constFind(line.Name.toLower());
            if (it == wantedIncludes.cend()) {
                for (int i = line.First; i <= line.Last; ++i) drop[size_t(i)] = true;
                continue;
            }
            includePlaced[size_t(it.value())] = true;
            lastInclude = line.Last;
        }
    }

    // New definitions go beside the module's others, else inside the guard, else at the end: never into
    // a conditional block of the file's own.
    const int fallback = guardEnd >= 0 ? guardEnd : count;
    const int visibleAt = lastVisible >= 0 ? lastVisible + 1 : fallback;
    const int hiddenAt = lastHidden >= 0 ? lastHidden + 1 : visibleAt;

    std::map<int, std::vector<QByteArray>> inserts;
    std::vector<QByteArray> newIncludes;
    // Only an include new since the file was read is added: one it held then stands in its text, perhaps
    // spelled otherwise (a header known by its path from the script, included by its name beside it).
    for (qsizetype i = 0; i < Update.Includes.size(); ++i)
        if (!includePlaced[size_t(i)] && wantedIncludes.value(Update.Includes[i].toLower()) == i &&
            !knownIncludes.contains(Update.Includes[i].toLower()))
            newIncludes.push_back(Update.IncludeLine(Update.Includes[i]));
    if (!newIncludes.empty()) {
        if (lastInclude >= 0) {
            auto& at = inserts[lastInclude + 1];
            at.insert(at.end(), newIncludes.begin(), newIncludes.end());
        } else {
            const int at = firstDefinition >= 0 ? firstDefinition : (guardDefine >= 0 ? guardDefine + 1 : fallback);
            auto& block = inserts[at];
            block.push_back(Update.ReadOnlyDefine);
            block.insert(block.end(), newIncludes.begin(), newIncludes.end());
            block.push_back(Update.ReadOnlyUndef);
            block.push_back(QByteArray());
        }
    }
    for (size_t i = 0; i < Update.Definitions.size(); ++i) {
        const TRcHeaderDefinition& definition = Update.Definitions[i];
        if (placed[i] || wanted.value(definition.Name) != i) continue;
        // A single line follows the definition of its kind it goes after (one over several lines is left
        // alone; a designer's counter takes nothing from the project's names).
        const int first = definition.Hidden ? lastHiddenFirst : lastVisibleFirst;
        const int last = definition.Hidden ? lastHidden : lastVisible;
        const QByteArray* neighbour = first >= 0 && first == last ? &lines[size_t(first)].Body : nullptr;
        if (neighbour && replaced.count(first)) neighbour = &replaced[first];
        inserts[definition.Hidden ? hiddenAt : visibleAt].push_back(
            NeighbourDefinitionLine(neighbour, definition, Update.DefinitionLine(definition), kin));
    }

    const bool hasNoDependencies =
        count > 0 && QString::fromLatin1(lines[0].Body).trimmed().compare(QString::fromLatin1(Update.NoDependenciesLine),
                                                                         Qt::CaseInsensitive) == 0;
    if (hasNoDependencies && !Update.NoDependencies) drop[0] = true;
    if (!hasNoDependencies && Update.NoDependencies) inserts[0].insert(inserts[0].begin(), Update.NoDependenciesLine);

    QByteArray result;
    result.reserve(Text.size() + 256);
    for (int i = 0; i <= count; ++i) {
        if (const auto it = inserts.find(i); it != inserts.end()) {
            // The last line may have had no line end.
            if (i == count && !result.isEmpty() && !result.endsWith('\n')) result += eol;
            for (const QByteArray& line : it->second) result += line + eol;
        }
        if (i == count || drop[size_t(i)]) continue;
        const auto replacement = replaced.find(i);
        result += replacement != replaced.end() ? replacement->second : lines[size_t(i)].Body;
        // A definition that went on over several lines ends where its last line ended.
        int last = i;
        if (replacement != replaced.end())
            while (last + 1 < count && drop[size_t(last + 1)] && lines[size_t(last)].Body.endsWith('\\')) ++last;
        result += lines[size_t(last)].End;
    }
    return result;
}

std::optional<std::pair<QString, QString>> RcObjectDefinition(const QString& Line)
{
    bool inComment = false;
    const QRegularExpressionMatch match = DirectivePattern().match(rctokens::CodeOf(Line, inComment));
    TLogical line;
    if (!match.hasMatch() || match.captured(1) != QLatin1String("define") || !ReadDefine(match.captured(2), line) || line.Function)
        return std::nullopt;
    return std::make_pair(line.Name, line.Value);
}

TRcHeaderDefinitions::TRcHeaderDefinitions(const QByteArray& Text)
{
    for (const TLogical& line : ReadLogicalLines(SplitLines(Text)))
        if (line.Kind == TKind::Define && !line.Function) FDefinitions[line.Name].push_back({line.First + 1, line.Last + 1, line.Value});
}

std::optional<QString> TRcHeaderDefinitions::Value(const QString& Name, int Line) const
{
    const auto found = FDefinitions.constFind(Name);
    if (found == FDefinitions.constEnd()) return std::nullopt;
    for (const TDefinition& definition : *found)
        if (definition.First <= Line && Line <= definition.Last) return definition.Value;
    // Of a name defined in several branches, which one the compiler takes is known by its line alone: where
    // lines moved, the value read stays rather than another branch's.
    if (found->size() == 1) return found->front().Value;
    return std::nullopt;
}
