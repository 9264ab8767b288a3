#include "RcSpliceRenames.h"
#include "RcSplicePlan.h"
#include "RcTokenWriterSupport.h"

#include "model/koResourcesItem.h"
#include "platform/Streams.h"

#include <QRegularExpression>

namespace rcsplice {

namespace {

// The names of Code (a line without its comment) outside its literals, with their places.
std::vector<std::pair<qsizetype, QString>> NamesIn(const QString& Code)
{
    std::vector<std::pair<qsizetype, QString>> names;
    for (const auto& [at, length] : WordsOutsideLiterals(Code))
        if (!Code[at].isDigit()) names.emplace_back(at, Code.mid(at, length));
    return names;
}

// The renamed names of File's lines that lie in a conditional block and in no statement: each use outside
// comments and literals takes the new name, the blanks after it keeping a column where they align one.
void RenameSkipped(TRCSplicePlan& Plan, const QString& File)
{
    const int count = Plan.LinesAt(File).Count();
    std::vector<bool> inStatement(size_t(count) + 2, false);
    for (const TRCSourceStatement& statement : Plan.Source.Statements)
        if (statement.File == File)
            for (int n = std::max(1, statement.FirstLine); n <= std::min(count, statement.LastLine); ++n) inStatement[size_t(n)] = true;
    static const QRegularExpression open(QStringLiteral("^\\s*#\\s*if"));
    static const QRegularExpression close(QStringLiteral("^\\s*#\\s*endif\\b"));
    int depth = 0;
    bool inComment = false;
    for (int n = 1; n <= count; ++n) {
        const QString text = Plan.Line(File, n);
        // The line's code: comments blanked (a block comment may go on over lines), literals kept.
        QString code = text;
        bool literal = false;
        for (qsizetype i = 0; i < code.size(); ++i) {
            if (inComment) {
                if (code[i] == QLatin1Char('*') && i + 1 < code.size() && code[i + 1] == QLatin1Char('/')) {
                    code[i] = code[i + 1] = QLatin1Char(' ');
                    ++i;
                    inComment = false;
                } else {
                    code[i] = QLatin1Char(' ');
                }
            } else if (literal) {
                if (code[i] == QLatin1Char('\\')) ++i;
                else if (code[i] == QLatin1Char('"')) literal = false;
            } else if (code[i] == QLatin1Char('"')) {
                literal = true;
            } else if (code[i] == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('/')) {
                code.truncate(i);
            } else if (code[i] == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('*')) {
                code[i] = code[i + 1] = QLatin1Char(' ');
                ++i;
                inComment = true;
            }
        }
        const QString trimmed = code.trimmed();
        if (trimmed.startsWith(QLatin1Char('#'))) {
            if (open.match(trimmed).hasMatch()) ++depth;
            else if (close.match(trimmed).hasMatch() && depth > 0) --depth;
            continue;
        }
        if (depth == 0 || inStatement[size_t(n)]) continue;
        QString written = text;
        qsizetype shift = 0;
        bool any = false;
        for (const auto& [at, name] : NamesIn(code)) {
            const auto to = Plan.Renamed.constFind(name);
            if (to == Plan.Renamed.cend()) continue;
            const qsizetype start = at + shift;
            const auto [length, replacement] = rctokens::ColumnKeptReplacement(written, start, name.size(), to.value());
            written.replace(start, length, replacement);
            shift += replacement.size() - length;
            any = true;
        }
        if (any) Plan.Edit(File, n, n, written + QStringLiteral("\r\n"));
    }
}

} // namespace

bool UsesGoneName(TRCSplicePlan& Plan, const TRCSourceStatement& Statement)
{
    if (Plan.Gone.isEmpty()) return false;
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (const QString& line : Plan.StatementLines(Statement))
        for (const QRegularExpressionMatch& match : word.globalMatch(line))
            if (Plan.Gone.contains(match.captured())) return true;
    return false;
}

bool WriteRenamedTokens(TRCSplicePlan& Plan, TRCStatementText& Text, const TRCSourceStatement& Statement)
{
    bool any = false;
    if (!Plan.Gone.isEmpty())
        for (const QString& line : Plan.StatementLines(Statement))
            for (const auto& [at, name] : NamesIn(SplitComment(line).first)) any = any || Plan.Gone.contains(name);
    if (!any) return true;
    // The statement's first line in the text the compile read: the line of its first token there.
    const rc::TTokenPlace* first = nullptr;
    for (const rc::TValuePlace& value : Statement.Values)
        for (const rc::TTokenPlace& token : value.Tokens)
            if (!token.Composed && token.Offset >= 0 && Text.FilePath(token.File) == Statement.File && (!first || token.Offset < first->Offset))
                first = &token;
    if (!first) return false;
    int start = 0;
    std::optional<QString> text = Text.LineOf(first->File, first->Offset, &start);
    if (!text || *text != Plan.Line(Statement.File, Statement.FirstLine)) return false;
    for (int n = Statement.FirstLine; n <= Statement.LastLine; ++n) {
        if (n > Statement.FirstLine) {
            rc::TTokenPlace end;
            end.File = first->File;
            end.Offset = start + int(text->size());
            end.Length = 2;
            const std::optional<QString> lineEnd = Text.Text(end);
            if (!lineEnd || lineEnd->isEmpty()) return false;
            const int next = end.Offset + (lineEnd->startsWith(QLatin1String("\r\n")) ? 2 : 1);
            text = Text.LineOf(first->File, next, &start);
            if (!text || start != next) return false;
        }
        for (const auto& [at, name] : NamesIn(SplitComment(*text).first)) {
            if (!Plan.Gone.contains(name)) continue;
            const auto to = Plan.Renamed.constFind(name);
            rc::TTokenPlace place;
            place.File = first->File;
            place.Offset = start + int(at);
            place.Length = int(name.size());
            if (to != Plan.Renamed.cend() && rctokens::ReplaceKeepingColumns(Text, place, to.value())) continue;
            // A writer's edit of a whole value holding it writes the name the value has now.
            bool covered = false;
            for (const TRCTextEdit& e : Text.Edits())
                covered = covered || (e.File == Text.FilePath(place.File) && e.Offset <= place.Offset && place.Offset + place.Length <= e.Offset + e.Length);
            if (!covered) return false;
        }
    }
    return true;
}

bool OnlyRenamed(TRCSplicePlan& Plan, const TRCSourceStatement& Statement)
{
    if (Plan.Renamed.isEmpty() || Statement.ReadData.size() != Statement.Made.size()) return false;
    bool any = false;
    for (size_t i = 0; i < Statement.Made.size(); ++i) {
        TCustomResourceItem* item = Statement.Made[i];
        const TRCSourceStatement::TRead& read = Statement.ReadAs[i];
        if (!item || !Plan.Present.count(item) || Statement.ReadData[i].isEmpty()) return false;
        // A group's image is written by its group: its bytes alone count (its number and file are the group's).
        if (!item->Parent()) {
            if (item->Language() != read.Language || item->Filename() != read.Filename) return false;
            const QString name = RCItemIDText(item);
            if (name != read.Name) {
                if (Plan.Renamed.value(read.Name) != name) return false;
                any = true;
            }
        }
        if (item->HasLoadedData() && item->LoadedData() == Statement.ReadData[i]) continue;
        TMemoryStream stream;
        item->SaveToStream(stream);
        if (!SameResourceData(item, stream.ToByteArray(), Statement.ReadData[i])) return false;
    }
    return any;
}

void SpliceSkippedRenames(TRCSplicePlan& Plan)
{
    // Uses of a renamed symbol outside every statement, in the branches the compile skipped (copies of
    // statements kept in #if 0): a build that takes such a branch needs the new name as much as the live one.
    if (Plan.Renamed.isEmpty()) return;
    for (auto it = Plan.Source.Texts.cbegin(); it != Plan.Source.Texts.cend(); ++it)
        if (Plan.Writable(it.key()) && !Plan.Source.SymbolHeaders.contains(it.key())) RenameSkipped(Plan, it.key());
}

} // namespace rcsplice
