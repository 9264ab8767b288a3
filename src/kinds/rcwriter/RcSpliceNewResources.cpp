#include "RcSpliceNewResources.h"
#include "RcColumnsLike.h"
#include "RcNewStatements.h"
#include "RcRawDataTokenWriter.h"
#include "RcSplicePlan.h"
#include "RcSpliceRenames.h"

#include "kinds/koResourceItemString.h"
#include "model/koResourcesItem.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace rcsplice {

namespace {

// A new LANGUAGE statement's values spelled as the script spells its own (its first LANGUAGE line): names
// where it names languages, numbers where it numbers them (in hex or decimal as it writes them), the
// blanks after LANGUAGE and around its comma, and a comment after them only where it writes one. A script
// without LANGUAGE lines gets names where it includes windows.h (or a header of its kind), else hex numbers.
std::function<QString(uint16_t)> LanguageTextLike(const QStringList& Lines, const TRCSpliceHooks& Hooks)
{
    static const QRegularExpression form(QStringLiteral("^\\s*LANGUAGE(\\s+)([^,/\\s]+)(\\s*,\\s*)([^,/\\s]+)\\s*(//|/\\*)?"),
                                         QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch own;
    for (const QString& line : Lines)
        if (IsLanguageLine(line)) {
            own = form.match(line);
            break;
        }
    const auto names = Hooks.LanguageSymbols ? Hooks.LanguageSymbols : Hooks.Language;
    if (!own.hasMatch()) {
        // Names only where the script includes a header that defines them (the program knows them anyway).
        static const QRegularExpression windowsHeader(QStringLiteral("^\\s*#\\s*include\\s*[<\"](windows|winres|afxres|winresrc|winnt)\\.h[>\"]"),
                                                      QRegularExpression::CaseInsensitiveOption);
        const bool included = std::any_of(Lines.cbegin(), Lines.cend(), [](const QString& Line) { return windowsHeader.match(Line).hasMatch(); });
        return included ? names : Hooks.Language;
    }
    const QString primary = own.captured(2);
    const bool numbers = primary.front().isDigit();
    const bool decimal = numbers && !primary.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString gap = own.captured(1).startsWith(QLatin1Char(' ')) ? own.captured(1).mid(1) : QString();
    const QString comma = own.captured(3);
    const bool comment = own.lastCapturedIndex() >= 5 && !own.captured(5).isEmpty();
    const auto text = numbers ? Hooks.Language : names;
    return [=](uint16_t Language) -> QString {
        const QString written = text(Language);
        // The writers give "primary,sub // name"; a value may carry a comment of its own ("0x1A /* LANG_X */").
        const qsizetype note = written.indexOf(QLatin1String(" // "));
        const QString values = note < 0 ? written : written.left(note);
        const qsizetype at = values.indexOf(QLatin1Char(','));
        if (at < 0) return written;
        QString first = values.left(at).trimmed(), second = values.mid(at + 1).trimmed();
        if (decimal) {
            bool ok1 = false, ok2 = false;
            const int a = first.toInt(&ok1, 0), b = second.toInt(&ok2, 0);
            if (ok1 && ok2) {
                first = QString::number(a);
                second = QString::number(b);
            }
        }
        return QString(gap + first + comma + second + (comment && note >= 0 ? written.mid(note) : QString()));
    };
}

// The bytes the item writes.
QByteArray Written(TCustomResourceItem* Item)
{
    TMemoryStream stream;
    Item->SaveToStream(stream);
    return QByteArray(reinterpret_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

// The characters of a statement's whole lines in its file: from its first line's start to its last line's
// end (its line end left out).
std::optional<std::pair<int, int>> StatementChars(const TRCStatementText& Text)
{
    const rc::TTokenPlace& first = Text.Statement().First;
    const rc::TTokenPlace& last = Text.Statement().Last;
    if (first.Offset < 0 || last.Offset < 0 || first.File != last.File || first.Composed || last.Composed) return std::nullopt;
    int begin = 0, lastStart = 0;
    const std::optional<QString> firstLine = Text.LineOf(first.File, first.Offset, &begin);
    const std::optional<QString> lastLine = Text.LineOf(last.File, last.Offset, &lastStart);
    if (!firstLine || !lastLine) return std::nullopt;
    return std::pair(begin, lastStart + int(lastLine->size()));
}

// The lines of Statement as its kind's token writer edits them to say what Copy holds (a copy edited since
// it was made of the statement's resource): its macros stay the original's, and every edit falls inside
// the statement's lines. Null where the writer declines or an edit would reach elsewhere.
std::optional<QStringList> EditedCopyLines(TRCSplicePlan& Plan, const TRCSourceStatement& Statement, TCustomResourceItem* Copy)
{
    static const TRCTokenWriter rawDataWriter = WriteRawDataTokens;
    const TRCTokenWriter* writer = RawDataType(Copy)                 ? &rawDataWriter
                                   : Copy->ResourceTypeIsInteger() ? FindRCTokenWriter(Copy->ResourceTypeInteger())
                                                                   : nullptr;
    if (!writer || Statement.Values.empty()) return std::nullopt;
    TRCStatementText text(Plan.Source, Statement, Plan.Module, Plan.Hooks.Writable);
    text.WriteCopy();
    const std::optional<std::pair<int, int>> chars = StatementChars(text);
    if (!chars) return std::nullopt;
    // The original edited too: its own edits stay inside its lines, so the #defines both name say what was read.
    for (const auto& [statement, edits] : Plan.Result.TokenEdits)
        if (statement == &Statement)
            for (const TRCTextEdit& edit : edits)
                if (edit.File != Statement.File || edit.Offset < chars->first || edit.Offset + edit.Length > chars->second) return std::nullopt;
    try {
        if (!(*writer)(Copy, text)) return std::nullopt;
    } catch (const Exception&) {
        return std::nullopt;
    }
    std::optional<QString> edited = text.Chars(Statement.First.File, chars->first, chars->second);
    if (!edited) return std::nullopt;
    std::vector<TRCTextEdit> edits = text.Edits();
    for (const TRCTextEdit& edit : edits)
        if (edit.File != Statement.File || edit.Offset < chars->first || edit.Offset + edit.Length > chars->second) return std::nullopt;
    std::sort(edits.begin(), edits.end(), [](const TRCTextEdit& A, const TRCTextEdit& B) { return A.Offset > B.Offset; });
    for (const TRCTextEdit& edit : edits) edited->replace(edit.Offset - chars->first, edit.Length, edit.Text);
    QStringList lines = edited->split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

// A copy of a resource the script states (Clone Resource): that statement's own lines (its shorthands,
// symbols, macros, comments and columns) under the copy's name, so that every compiler builds the copy
// as it builds the original; a copy edited since has those lines as its kind's token writer edits them.
// A copy not noted is one that equals a statement as read but for its name. Null where no such
// statement is the script's whole lines, or the copy cannot be written so.
std::optional<QString> CopiedStatementText(TRCSplicePlan& Plan, TCustomResourceItem* Item)
{
    // A resource of a file of its own is written to a file of its own: two statements never share one.
    if (!Item->Filename().isEmpty() || Item->Hidden() || Item->Design()) return std::nullopt;
    TCustomResourceItem* noted = nullptr;
    for (const auto& [copy, original] : Plan.Source.Copies)
        if (copy == Item && original && Plan.Present.count(original.data())) noted = original;
    std::optional<QByteArray> bytes;
    for (const TRCSourceStatement& statement : Plan.Source.Statements) {
        if (statement.File != Plan.Script() || !statement.WholeLines || statement.StringTable || statement.Made.size() != 1 ||
            statement.ReadData.size() != 1 || statement.ReadAs.size() != 1)
            continue;
        const TRCSourceStatement::TRead& read = statement.ReadAs.front();
        TCustomResourceItem* original = statement.Made.front();
        if (!original || original == Item || (noted && original != noted) || !read.Filename.isEmpty() ||
            original->ClassType() != Item->ClassType() || original->ResourceType() != Item->ResourceType() ||
            statement.ReadData.front().isEmpty())
            continue;
        if (!bytes) bytes = Written(Item);
        // The original as read (so its element names are the lines'), the copy the same; else the copy's
        // edits of the lines of the resource it was made of.
        std::optional<QStringList> copied;
        if (*bytes == statement.ReadData.front() && !Plan.Source.Edited(original) && Item->ElementNames() == original->ElementNames())
            copied = Plan.StatementLines(statement);
        else if (noted)
            copied = EditedCopyLines(Plan, statement, Item);
        if (!copied) continue;
        // The names the lines use are still the project's.
        if (UsesGoneName(Plan, statement)) continue;
        QStringList lines = *copied;
        bool renamedUse = false;
        for (auto it = Plan.Renamed.cbegin(); it != Plan.Renamed.cend() && !renamedUse; ++it) {
            const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(it.key()) + QStringLiteral("\\b"));
            for (const QString& line : lines) renamedUse = renamedUse || line.contains(word);
        }
        if (renamedUse || lines.isEmpty()) continue;
        // A copy in another language (Clone variant) goes into that language's block: the lines carry no
        // language of their own, and no character a block's code page could read otherwise.
        if (read.Language != Item->Language()) {
            bool plain = true;
            for (const QString& line : lines) {
                plain = plain && !IsLanguageLine(line);
                for (const QChar c : line) plain = plain && c.unicode() < 0x80;
            }
            if (!plain) continue;
        }
        // The name first, then the type in the column it had (one blank after a longer name).
        static const QRegularExpression head(QStringLiteral("^(\\S+)(\\s+)(\\S.*)$"));
        const QRegularExpressionMatch m = head.match(lines.front());
        if (!m.hasMatch() || m.captured(1) != read.Name) continue;
        const QString name = RCItemIDText(Item);
        const qsizetype column = m.capturedStart(3);
        lines.front() = name + QString(std::max<qsizetype>(1, column - name.size()), QLatin1Char(' ')) + m.captured(3);
        // Set apart by a blank line, as the writers end a statement.
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
    }
    return std::nullopt;
}

// The entries of a read string table that have their ID and text on one line with blanks alone between
// (a comma there is a form new lines do not take), in order: each line with where its ID and its text
// start (a text of a macro starts where the macro's name is written).
std::vector<rccolumns::TNeighbour> StringEntryLines(const TRCSplicePlan& Plan, const TRCSourceStatement& Table)
{
    std::vector<rccolumns::TNeighbour> lines;
    const TRCStatementText text(Plan.Source, Table, Plan.Module, Plan.Hooks.Writable);
    for (const rc::TValuePlace* value : text.FindAll(QStringLiteral("string.text"))) {
        const rc::TValuePlace* id = text.Find(QStringLiteral("string.id"), value->Element);
        if (!id || id->Tokens.empty() || value->Tokens.empty()) continue;
        const rc::TTokenPlace& name = id->Tokens.front();
        const rc::TTokenPlace& last = id->Tokens.back();
        const rc::TTokenPlace& first = value->Tokens.front();
        const int idEnd = last.Offset + last.Length;
        if (name.Offset < 0 || name.Composed || last.Composed || first.Composed || first.File != name.File || first.Offset < idEnd) continue;
        int lineStart = 0;
        const std::optional<QString> line = text.LineOf(name.File, name.Offset, &lineStart);
        if (!line || first.Offset - lineStart > line->size() || !line->mid(idEnd - lineStart, first.Offset - idEnd).trimmed().isEmpty()) continue;
        lines.push_back({*line, name.Offset - lineStart, first.Offset - lineStart});
    }
    return lines;
}

} // namespace

void SpliceNewResources(TRCSplicePlan& Plan)
{
    AnswerWhileBusy();
    const QString& script = Plan.Script();
    const uint16_t StringType = RT_STRING;
    // New statements go into their language's block, where the script's form puts them.
    std::optional<TRCNewStatements> newStatements;
    const auto placeNew = [&](uint16_t Language, const QString& Type, const QString& Title, const QString& Text, bool ScriptForm = false) {
        if (!newStatements) {
            std::vector<TRCNewStatements::TStatement> statements;
            bool otherFilesAfter = false;
            for (const TRCSourceStatement& statement : Plan.Source.Statements) {
                if (statement.File != script || !statement.WholeLines) {
                    otherFilesAfter = otherFilesAfter || !statements.empty();
                    continue;
                }
                otherFilesAfter = false;
                TCustomResourceItem* made = statement.Made.empty() ? nullptr : TopItem(statement.Made.front());
                const QString type = statement.StringTable ? QString(TResourceIdent::FromOrdinal(StringType))
                                     : made                ? QString(NormalizeResourceIdent(made->ResourceType()))
                                                           : QString();
                statements.push_back({statement.FirstLine, statement.LastLine, statement.Language, type});
            }
            QStringList lines;
            for (int i = 0; i < Plan.LinesAt(script).Count(); ++i) lines << Plan.LinesAt(script).Text(i, Plan.Hooks.CodePage);
            const auto languageText = LanguageTextLike(lines, Plan.Hooks);
            // Statements a build alone compiles (a wizard's .rc2 at the end) take the language in force too.
            newStatements.emplace(lines, std::move(statements), Plan.Source.DefaultLanguage, languageText,
                                  otherFilesAfter || Plan.Source.HasBuildOnly());
        }
        newStatements->Add(Language, Type, Title, Text, ScriptForm);
    };

    // New strings: into the last table of their language that ends with its own END line, else a table
    // of their own.
    QMap<uint16_t, std::vector<const TResourceStringsString*>> newStrings;
    const TResourceIdent strings = TResourceIdent::FromOrdinal(StringType);
    for (TCustomResourceItem* item : *Plan.Module->Items()) {
        auto* table = qobject_cast<TCustomStringResourceItem*>(item);
        if (!table || item->Parent() || item->ResourceType() != strings || IsRCScriptInternal(item)) continue;
        for (int i = 0; i < table->Strings()->Count(); ++i) {
            const TResourceStringsString* string = table->Strings()->Items(i);
            // An empty string no statement held is none (a name bound in another language's table).
            if (string->Value().isEmpty() || Plan.PlacedStrings.contains(Plan.StringKey(item->Language(), uint16_t(string->IDValue())))) continue;
            newStrings[item->Language()].push_back(string);
        }
        Plan.Placed.insert(item);
    }
    // A new table goes in the script: its text spelled as the script spells text where its statements end.
    const TRCSourceStatement* lastOfScript = nullptr;
    for (const TRCSourceStatement& statement : Plan.Source.Statements)
        if (statement.File == script) lastOfScript = &statement;
    // The blocks of 16 IDs of each language that tables of files the program does not write hold, by file.
    QHash<QPair<uint16_t, int>, QString> notWritten;
    if (!newStrings.isEmpty())
        for (const TRCSourceStatement& statement : Plan.Source.Statements)
            if (statement.StringTable && !Plan.Writable(statement.File))
                for (const TRCSourceString& place : statement.Strings) notWritten.insert({place.Language, int(place.Id >> 4)}, statement.File);
    // A new string among the strings of such a table goes into a table the save writes: the person is told.
    const auto tell = [&](uint16_t Language, const std::vector<const TResourceStringsString*>& Strings, const QString& Into) {
        for (const TResourceStringsString* string : Strings) {
            const auto beside = notWritten.constFind({Language, int(string->IDValue() >> 4)});
            if (beside == notWritten.cend()) continue;
            Plan.Result.Notes << QStringLiteral("The new string %1 goes into the string table of \"%2\": \"%3\", which holds the strings around "
                                               "it, stands outside the script's folder and is not written.")
                                     .arg(string->DisplayName(), QFileInfo(Into).fileName(), QFileInfo(*beside).fileName());
        }
    };
    for (auto it = newStrings.cbegin(); it != newStrings.cend(); ++it) {
        const TRCSourceStatement* into = nullptr;
        for (const TRCSourceStatement& statement : Plan.Source.Statements)
            if (statement.StringTable && statement.WholeLines && Plan.Writable(statement.File) && !statement.Strings.empty() &&
                statement.Strings.front().Language == it.key() && IsBlockEnd(Plan.Line(statement.File, statement.LastLine)) &&
                (!into || into->File != script || statement.File == script))
                into = &statement;
        if (into) {
            // Laid out as the table's last entry that has its ID and text on one line.
            const std::vector<rccolumns::TNeighbour> entries = StringEntryLines(Plan, *into);
            const std::optional<rccolumns::TNeighbour> like = entries.empty() ? std::nullopt : std::optional(entries.back());
            const QString indent = LeadingSpace(like ? like->Line : Plan.Line(into->File, into->Strings.back().FirstLine));
            const int tabWidth = rccolumns::TabWidthOf(entries);
            QString text;
            for (const TResourceStringsString* string : it.value())
                text += Plan.StringLine(string, indent, Plan.Utf16(into->File), into, like, tabWidth);
            Plan.Edit(into->File, into->LastLine, into->LastLine - 1, text);
            tell(it.key(), it.value(), into->File);
        } else {
            // Indented as the writers indent a new statement: it takes the script's indentation where it goes.
            QString text = QStringLiteral("STRINGTABLE\r\nBEGIN\r\n");
            for (const TResourceStringsString* string : it.value()) text += Plan.StringLine(string, QStringLiteral("  "), Plan.Utf16(script), lastOfScript);
            text += QStringLiteral("END\r\n");
            placeNew(it.key(), TResourceIdent::FromOrdinal(StringType), TRCNewStatements::SectionTitle(true, StringType, {}), text);
            tell(it.key(), it.value(), script);
        }
    }

    // New resources. Compilers make the font directory of the FONT statements themselves.
    const TResourceIdent fontDirectory = TResourceIdent::FromOrdinal(RT_FONTDIR);
    for (TCustomResourceItem* item : *Plan.Module->Items()) {
        if (item->Parent() || IsRCScriptInternal(item) || Plan.Placed.count(item) || item->ResourceType() == fontDirectory) continue;
        QString title;
        if (!item->Hidden() && !item->Design())
            title = TRCNewStatements::SectionTitle(item->ResourceTypeIsInteger(), item->ResourceTypeIsInteger() ? item->ResourceTypeInteger() : 0,
                                                   ResourceIdentToText(item->ResourceType()));
        if (const std::optional<QString> copied = CopiedStatementText(Plan, item)) {
            placeNew(item->Language(), NormalizeResourceIdent(item->ResourceType()), title, *copied, true);
            continue;
        }
        QString text = Plan.StatementText(item, Plan.Utf16(script), item->Language(), false, {});
        if (item->Hidden() || item->Design())
            text = QStringLiteral("#ifdef APSTUDIO_INVOKED\r\n") + text + QStringLiteral("#endif    // APSTUDIO_INVOKED\r\n");
        placeNew(item->Language(), NormalizeResourceIdent(item->ResourceType()), title, text);
    }
    if (newStatements)
        for (const TRCNewStatements::TInsert& insert : newStatements->Inserts()) Plan.Edit(script, insert.Before, insert.Before - 1, insert.Text);
}

} // namespace rcsplice
