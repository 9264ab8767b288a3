#include "RcSpliceStatements.h"
#include "RcRawDataTokenWriter.h"
#include "RcSplicePlan.h"
#include "RcSpliceRenames.h"
#include "RcStringTableTokenWriter.h"
#include "RcTokenWriterSupport.h"

#include "kinds/koResourceItemString.h"
#include "model/koResourcesItem.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <algorithm>

namespace rcsplice {

namespace {

// A resource read from a file whose file alone has another name now (a script saved under a new name
// gives the files it writes names of their own): the file name's token, spelled as the script spelled the
// one read (quoted or not, its backslashes doubled or not), the blanks before it kept.
bool WriteFileNameToken(TRCStatementText& Text, const QString& ReadName, const QString& Name)
{
    const rc::TTokenPlace& last = Text.Statement().Last;
    if (last.Offset < 0 || last.Composed || !last.Macro.isEmpty()) return false;
    // The file name is the one token after the type and its memory flags, the statement's last.
    const rc::TValuePlace* before = Text.Find(QStringLiteral("memoryflags"));
    if (!before || before->Tokens.empty()) before = Text.Find(QStringLiteral("type"));
    if (!before || before->Tokens.empty()) return false;
    const rc::TTokenPlace& after = before->Tokens.back();
    if (after.Offset < 0 || after.Composed || after.File != last.File) return false;
    const std::optional<rc::TTokenPlace> token = rctokens::NextToken(Text, after.File, after.Offset + after.Length, last.Offset + last.Length);
    const std::optional<QString> written = Text.Text(last);
    if (!token || token->Offset != last.Offset || !written) return false;
    const auto doubled = [](const QString& Path) { return QString(Path).replace(QLatin1Char('\\'), QStringLiteral("\\\\")); };
    QString spelled;
    if (written->size() >= 2 && written->startsWith(QLatin1Char('"')) && written->endsWith(QLatin1Char('"'))) {
        const QString inner = written->mid(1, written->size() - 2);
        if (inner == doubled(ReadName))
            spelled = QLatin1Char('"') + doubled(Name) + QLatin1Char('"');
        else if (inner == ReadName)
            spelled = QLatin1Char('"') + Name + QLatin1Char('"');
        else
            return false;
        if (Name.contains(QLatin1Char('"'))) return false;
    } else if (*written == ReadName && !Name.contains(QLatin1Char(' ')) && !Name.contains(QLatin1Char('"'))) {
        spelled = Name;
    } else {
        return false;
    }
    return Text.ReplaceToken(last, spelled);
}

// A statement alone in its section: above it, past blank lines, the section's title comment (a line of
// slashes, "//", "// Title", "//"); after it, past blank lines, the next section's slashes, an #endif or
// the file's end. First and Last then take in the title comment and the blank lines after the statement.
bool SectionAlone(TRCSplicePlan& Plan, const QString& File, int& First, int& Last)
{
    static const QRegularExpression slashes(QStringLiteral("^\\s*/{20,}\\s*$"));
    static const QRegularExpression comment(QStringLiteral("^//\\s*$"));
    static const QRegularExpression title(QStringLiteral("^// \\S"));
    int above = First - 1;
    while (above >= 1 && Plan.Line(File, above).trimmed().isEmpty()) --above;
    if (above < 4 || !comment.match(Plan.Line(File, above)).hasMatch() || !title.match(Plan.Line(File, above - 1)).hasMatch() ||
        !comment.match(Plan.Line(File, above - 2)).hasMatch() || !slashes.match(Plan.Line(File, above - 3)).hasMatch())
        return false;
    const int count = Plan.LinesAt(File).Count();
    int below = Last + 1;
    while (below <= count && Plan.Line(File, below).trimmed().isEmpty()) ++below;
    if (below <= count && !slashes.match(Plan.Line(File, below)).hasMatch() && !Plan.Line(File, below).trimmed().startsWith(QLatin1String("#endif")))
        return false;
    First = above - 3;
    Last = below - 1;
    return true;
}

// The line of a LANGUAGE statement that, past blank lines, stands right above line First and that governs
// nothing past line Last: past blank and comment lines, the file ends, or another LANGUAGE line or an
// #endif comes. Not one that opens a block of an #if (the block stays whole). 0 where there is none.
int LanguageLineGoverningNothingElse(TRCSplicePlan& Plan, const QString& File, int First, int Last)
{
    int above = First - 1;
    while (above >= 1 && Plan.Line(File, above).trimmed().isEmpty()) --above;
    if (above < 1 || !IsLanguageLine(Plan.Line(File, above))) return 0;
    int opener = above - 1;
    while (opener >= 1 && Plan.Line(File, opener).trimmed().isEmpty()) --opener;
    if (opener >= 1 && Plan.Line(File, opener).trimmed().startsWith(QLatin1String("#if"))) return 0;
    const int count = Plan.LinesAt(File).Count();
    for (int n = Last + 1; n <= count; ++n) {
        const QString line = Plan.Line(File, n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("//"))) continue;
        return IsLanguageLine(line) || line.startsWith(QLatin1String("#endif")) ? above : 0;
    }
    return above;
}

// A statement removed whole takes the blank line before it, and every blank line before it where it ended
// the file, so the blank line that set it apart (as a new statement is set apart) does not stay behind; a
// LANGUAGE line above it that governs nothing else goes too; the
// only statement of its section takes the section's title comment and the blank lines after it: the
// script is as it was before the section came.
void RemoveStatement(TRCSplicePlan& Plan, const TRCSourceStatement& Statement)
{
    int first = Statement.FirstLine;
    int last = Statement.LastLine;
    const bool section = SectionAlone(Plan, Statement.File, first, last);
    // A LANGUAGE line put for this statement alone goes with it.
    if (const int language = LanguageLineGoverningNothingElse(Plan, Statement.File, first, last)) first = language;
    if (!section) {
        bool endsFile = true;
        for (int n = Statement.LastLine + 1; endsFile && n <= Plan.LinesAt(Statement.File).Count(); ++n)
            endsFile = Plan.Line(Statement.File, n).trimmed().isEmpty();
        if (endsFile)
            while (first > 1 && Plan.Line(Statement.File, first - 1).trimmed().isEmpty()) --first;
        else if (first > 1 && Plan.Line(Statement.File, first - 1).trimmed().isEmpty())
            --first;
    }
    Plan.Edit(Statement.File, first, last, QString());
}

// A string table's edited entries: by tokens where they can be, else their lines, else the table whole.
// Tables: the languages the module has a string table of.
void SpliceStringTable(TRCSplicePlan& Plan, const TRCStringPairs& Pairs, const TRCSourceStatement& Statement, const QSet<uint16_t>& Tables)
{
    bool rewrite = false;
    std::vector<TEdit> entries;
    for (const TRCSourceString& place : Statement.Strings) {
        const TResourceStringsString* string = Pairs.Find(place);
        Plan.PlacedStrings.insert(Plan.StringKey(place.Language, string ? uint16_t(string->IDValue()) : place.Id));
        const bool gone = StringGone(string);
        if (!gone && string->Value() == place.ReadValue && string->DisplayName() == place.ReadName) continue;
        if (gone && place.ReadValue.isEmpty() && place.ReadName.isEmpty()) continue;
        if (!gone) {
            TRCStatementText tokens(Plan.Source, Statement, Plan.Module, Plan.Hooks.Writable);
            if (WriteStringTokens(tokens, place, string) && Plan.TakeTokenEdits(tokens)) continue;
        }
        if (!place.WholeLines) {
            rewrite = true;
            continue;
        }
        QString text;
        if (!gone) {
            const QString old = Plan.Line(Statement.File, place.FirstLine);
            const qsizetype quote = old.indexOf(QLatin1Char('"'));
            qsizetype cut = quote > 0 && old[quote - 1] == QLatin1Char('L') ? quote - 1 : quote;
            // The entry's ID and spacing as written, where its name stays and it held one line.
            if (cut > 0 && place.FirstLine == place.LastLine && string->DisplayName() == place.ReadName &&
                old.left(cut).trimmed().startsWith(place.ReadName))
                text = old.left(cut) + Plan.Hooks.Literal(string->Value(), Plan.Utf16(Statement.File)) + CommentAfterLiteral(old, quote) +
                       QStringLiteral("\r\n");
            else
                text = Plan.StringLine(string, LeadingSpace(old), Plan.Utf16(Statement.File), &Statement);
        }
        entries.push_back({place.FirstLine, place.LastLine, text, 0, std::nullopt});
    }
    if (!rewrite && entries.empty()) return;
    if (!Plan.Writable(Statement.File)) {
        Plan.Refuse(QStringLiteral("string table"), Statement.File, RCNotWrittenReason(Statement.File, Plan.Source.ScriptFile));
        return;
    }
    // The statement of a language's table that went (none of its strings stays, and no string of its
    // language wants a place) goes whole, as any statement of removed resources does.
    const bool allGone = !Tables.contains(Statement.Language) && std::all_of(Statement.Strings.begin(), Statement.Strings.end(),
                                     [&](const TRCSourceString& Place) { return StringGone(Pairs.Find(Place)); });
    if (allGone && !Statement.Strings.empty() && Statement.WholeLines && RCStatementLinesRefusal(Statement).isEmpty()) {
        RemoveStatement(Plan, Statement);
        return;
    }
    if (rewrite && !Statement.WholeLines) {
        Plan.Refuse(QStringLiteral("string table"), Statement.File, QStringLiteral("its statement shares lines with others"));
        return;
    }
    if (rewrite) {
        QString text = QStringLiteral("STRINGTABLE\r\nBEGIN\r\n");
        for (const TRCSourceString& place : Statement.Strings) {
            const TResourceStringsString* string = Pairs.Find(place);
            if (!StringGone(string)) text += Plan.StringLine(string, QStringLiteral("    "), Plan.Utf16(Statement.File), &Statement);
        }
        text += QStringLiteral("END\r\n");
        Plan.Edit(Statement.File, Statement.FirstLine, Statement.LastLine, text);
    } else {
        for (const TEdit& entry : entries) Plan.Edit(Statement.File, entry.First, entry.Last, entry.Text);
    }
}

// A statement of other resources: left alone where its items are as read; else its renamed names' or file
// name's tokens, its kind's token writer, or the statement written whole.
void SpliceStatement(TRCSplicePlan& Plan, const TRCSourceStatement& Statement)
{
    std::vector<TCustomResourceItem*> live;
    bool changed = false;
    QStringList names;
    for (size_t i = 0; i < Statement.Made.size(); ++i) {
        TCustomResourceItem* item = Statement.Made[i];
        changed = changed || Statement.Changed(i, Plan.Present, Plan.Source);
        if (!item || !Plan.Present.count(item)) continue;
        Plan.Placed.insert(item);
        TCustomResourceItem* top = TopItem(item);
        if (!Plan.Present.count(top) || std::find(live.begin(), live.end(), top) != live.end()) continue;
        live.push_back(top);
        Plan.Placed.insert(top);
        // Named as it will be written (a symbol renamed since the read has its new name).
        names << RCItemIDText(top);
        changed = changed || Plan.Source.Edited(top);
    }
    if (names.isEmpty())
        for (const TRCSourceStatement::TRead& read : Statement.ReadAs) names << read.Name;
    const bool edited = changed;
    if (!changed && !live.empty()) changed = UsesGoneName(Plan, Statement);
    if (!changed) return;
    // A statement that only names a renamed symbol (its items, marked as the rename tells them, hold the
    // bytes read, and a name that changed is the renamed one): the name's tokens alone.
    if ((!edited || OnlyRenamed(Plan, Statement)) && !Statement.Values.empty()) {
        TRCStatementText text(Plan.Source, Statement, Plan.Module, Plan.Hooks.Writable);
        if (WriteRenamedTokens(Plan, text, Statement) && Plan.TakeTokenEdits(text)) return;
    }
    // A resource whose file alone has a new name (it and every image of it as read, its name as read or a
    // renamed symbol's new one): the file name's token.
    if (edited && live.size() == 1 && !live.front()->Filename().isEmpty()) {
        const auto at = std::find(Statement.Made.begin(), Statement.Made.end(), live.front());
        const TRCSourceStatement::TRead* read = at == Statement.Made.end() ? nullptr : &Statement.ReadAs[size_t(at - Statement.Made.begin())];
        bool asRead = read && read->Language == live.front()->Language() && read->Filename != live.front()->Filename() &&
                      (read->Name == names.front() || Plan.Renamed.value(read->Name) == names.front());
        for (const QPointer<TCustomResourceItem>& made : Statement.Made) asRead = asRead && made && !Plan.Source.Edited(made);
        if (asRead) {
            TRCStatementText text(Plan.Source, Statement, Plan.Module, Plan.Hooks.Writable);
            if (WriteFileNameToken(text, read->Filename, live.front()->Filename()) && WriteRenamedTokens(Plan, text, Statement) && Plan.TakeTokenEdits(text))
                return;
        }
    }
    // A resource read from a file beside the script that changed only in what the file holds (its file
    // name, language and name as read, or a renamed symbol's new name): the statement names the file
    // alone, so it stays as written (a renamed name's tokens aside) and the save writes the file.
    if (edited && live.size() == 1 && !live.front()->Filename().isEmpty()) {
        TCustomResourceItem* top = live.front();
        const auto at = std::find(Statement.Made.begin(), Statement.Made.end(), top);
        const TRCSourceStatement::TRead* read = at == Statement.Made.end() ? nullptr : &Statement.ReadAs[size_t(at - Statement.Made.begin())];
        if (read && !read->Filename.isEmpty() && read->Filename == top->Filename() && read->Language == top->Language()) {
            if (read->Name == names.front()) {
                Plan.Result.Externals.emplace_back(top);
                return;
            }
            if (Plan.Renamed.value(read->Name) == names.front() && !Statement.Values.empty()) {
                TRCStatementText text(Plan.Source, Statement, Plan.Module, Plan.Hooks.Writable);
                if (WriteRenamedTokens(Plan, text, Statement) && Plan.TakeTokenEdits(text)) {
                    Plan.Result.Externals.emplace_back(top);
                    return;
                }
            }
        }
    }
    // One resource edited, whose kind writes tokens: only the tokens of values that changed, in whatever
    // files hold them (a statement of a header the program does not write may take its values from
    // the script's own macros).
    // A statement naming a symbol since removed is written from the item (a writer compares values,
    // which such a change leaves alone); one since renamed has that name's tokens written too.
    static const TRCTokenWriter rawDataWriter = WriteRawDataTokens;
    if (live.size() == 1 && Statement.Made.size() == 1 && live.front() == Statement.Made.front() &&
        live.front()->Language() == Statement.ReadAs.front().Language && !Statement.Values.empty())
        if (const TRCTokenWriter* writer = RawDataType(live.front()) ? &rawDataWriter : FindRCTokenWriter(live.front()->ResourceTypeInteger())) {
            TRCStatementText text(Plan.Source, Statement, Plan.Module, Plan.Hooks.Writable);
            bool written = false;
            try {
                // The resource's own name, where it is now a symbol or a number: its name token.
                const QString name = RCItemIDText(live.front());
                bool named = name == Statement.ReadAs.front().Name;
                if (!named && (live.front()->NameIsInteger() || (live.front()->LocalID() && !live.front()->LocalID()->Identifier().isEmpty())))
                    if (const rc::TValuePlace* place = text.Find(QStringLiteral("name")))
                        named = text.Replace(*place, name);
                written = named && (*writer)(live.front(), text) && WriteRenamedTokens(Plan, text, Statement);
            } catch (const Exception&) {
                written = false;
            }
            if (written && Plan.TakeTokenEdits(text)) return;
        }
    const QString what = names.join(QStringLiteral(", "));
    if (!Plan.Writable(Statement.File)) {
        Plan.Refuse(what, Statement.File, RCNotWrittenReason(Statement.File, Plan.Source.ScriptFile));
        return;
    }
    if (const QString why = RCStatementLinesRefusal(Statement); !why.isEmpty()) {
        Plan.Refuse(what, Statement.File, why);
        return;
    }
    const QStringList keptLines = Plan.StatementLines(Statement);
    const bool hadLanguage = std::any_of(keptLines.cbegin() + std::min<qsizetype>(1, keptLines.size()), keptLines.cend(), IsLanguageLine);
    QString text;
    for (TCustomResourceItem* item : live) text += Plan.StatementText(item, Plan.Utf16(Statement.File), Statement.Language, hadLanguage, keptLines);
    // Written whole in the program's form: what the statement held beyond its values (directives,
    // comments, macros, the script's spelling) goes, so the save asks first, unless the text is the same
    // (a resource whose data is its external file).
    if (!live.empty() && text != keptLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) Plan.Result.LostDirectives << what;
    if (live.empty() && text.isEmpty()) {
        RemoveStatement(Plan, Statement);
        return;
    }
    Plan.Edit(Statement.File, Statement.FirstLine, Statement.LastLine, text);
}

// A resource only a build compiles, edited where #defines of other files give its values (a version
// typed whose numbers and strings come from version.h): the kind's token writer writes those #defines;
// the statement's own lines stay as read, and an edit that would need them is refused.
void SpliceBuildOnlyStatement(TRCSplicePlan& Plan, const TRCSourceStatement& Statement)
{
    if (Statement.Made.size() != 1 || Statement.ReadAs.empty() || Statement.Values.empty()) return;
    TCustomResourceItem* item = Statement.Made.front();
    if (!item || !Plan.Present.count(item) || item->Parent() || !Plan.Source.Edited(item)) return;
    const TRCTokenWriter* writer = item->ResourceTypeIsInteger() ? FindRCTokenWriter(item->ResourceTypeInteger()) : nullptr;
    if (writer && item->Language() == Statement.ReadAs.front().Language && RCItemIDText(item) == Statement.ReadAs.front().Name) {
        const auto writable = [&Plan, &Statement](const QString& File) {
            return File != Statement.File && (!Plan.Hooks.Writable || Plan.Hooks.Writable(File));
        };
        TRCStatementText text(Plan.Source, Statement, Plan.Module, writable);
        bool written = false;
        try {
            written = (*writer)(item, text);
        } catch (const Exception&) {
            written = false;
        }
        if (written && Plan.TakeTokenEdits(text)) return;
    }
    Plan.Result.Refused << Plan.Source.BuildOnlyReason(item);
}

} // namespace

void SpliceStatements(TRCSplicePlan& Plan)
{
    AnswerWhileBusy();
    const TRCStringPairs pairs(Plan.Module, Plan.Source);
    QSet<uint16_t> tables;
    for (TCustomResourceItem* item : *Plan.Module->Items())
        if (qobject_cast<TCustomStringResourceItem*>(item) && !item->Parent()) tables.insert(item->Language());
    for (const TRCSourceStatement& statement : Plan.Source.Statements) {
        AnswerWhileBusy();
        if (statement.StringTable) SpliceStringTable(Plan, pairs, statement, tables);
        else SpliceStatement(Plan, statement);
    }
    for (const TRCSourceStatement& statement : Plan.Source.BuildOnlyStatements) SpliceBuildOnlyStatement(Plan, statement);
}

} // namespace rcsplice
