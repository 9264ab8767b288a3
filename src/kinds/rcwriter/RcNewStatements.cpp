/*
 * Plans where statements a script did not hold go, and what text they carry. The constructor scans
 * the script once: it records each #if/#ifdef/#ifndef with its #endif and enclosing conditional,
 * marks the language guards, and learns how the script spells its guard line, guard #endif and
 * section separator. IndentStep then learns the script's indentation. Each Add picks an anchor
 * statement and a line via After, shapes the text through Indented and AlignedLike, and files it
 * in a pending group keyed by line, language and whether a new language block is needed. Inserts,
 * called after the Adds, wraps each group in OpenBlock/CloseBlock where needed and evens out its
 * blank lines.
 */
#include "RcNewStatements.h"
#include "RcSplicePlan.h"

#include "model/koResources.h"
#include "platform/Languages.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include <utility>

namespace {

bool IsSeparator(const QString& Line)
{
    // A separator is at least 20 slashes alone on a line, blanks allowed around them.
    static const QRegularExpression separator(QStringLiteral("^\\s*/{20,}\\s*$"));
    return separator.match(Line).hasMatch();
}

bool IsBlockOpening(const QString& Line)
{
    // BEGIN in any case, or a brace, alone on the line, optionally followed by a // comment.
    static const QRegularExpression start(QStringLiteral("^\\s*(BEGIN|\\{)\\s*(//.*)?$"), QRegularExpression::CaseInsensitiveOption);
    return start.match(Line).hasMatch();
}

QString LanguageName(uint16_t Language)
{
    // The name from the languages table where the ID is known, else the ID in its textual form.
    if (const TLanguageInfo* info = FindLanguage(Language)) return QString::fromUtf8(info->Name);
    return LanguageIDToString(Language);
}

} // namespace

TRCNewStatements::TRCNewStatements(QStringList Lines, std::vector<TStatement> Statements, uint16_t DefaultLanguage,
                                   std::function<QString(uint16_t)> LanguageText, bool RestoreLanguage)
    : FLines(std::move(Lines)), FStatements(std::move(Statements)), FDefaultLanguage(DefaultLanguage),
      FLanguageText(std::move(LanguageText)), FRestoreLanguage(RestoreLanguage)
{
    static const QRegularExpression open(QStringLiteral("^\\s*#\\s*(if|ifdef|ifndef)\\b"));
    static const QRegularExpression close(QStringLiteral("^\\s*#\\s*endif\\b"));
    // Captures the guard line before and after the three capital letters that follow AFX_TARG_, so
    // OpenBlock can spell another language's guard the same way.
    static const QRegularExpression guard(QStringLiteral("^(\\s*#\\s*if\\b.*\\bAFX_TARG_)([A-Z]{3})\\b(.*)$"));
    // Captures a guard #endif's lead up to its comment and its trailing " resources", so
    // CloseBlock can put another language's name between them.
    static const QRegularExpression guardEnd(QStringLiteral("^(\\s*#\\s*endif\\s*//\\s*)\\S.*?(\\s+resources\\s*)$"));
    static const QRegularExpression comment(QStringLiteral("^//\\s*$"));
    static const QRegularExpression title(QStringLiteral("^// \\S"));
    FInside.assign(size_t(FLines.size()) + 2, -1);
    std::vector<int> open_;
    for (int i = 0; i < FLines.size(); ++i) {
        const QString& text = FLines[i];
        if (open.match(text).hasMatch()) {
            TConditional conditional;
            conditional.Open = i + 1;
            conditional.Parent = open_.empty() ? -1 : open_.back();
            // A conditional counts as a language guard when its opening line names AFX_TARG_ or
            // AFX_RESOURCE_DLL.
            conditional.Guard = text.contains(QLatin1String("AFX_TARG_")) || text.contains(QLatin1String("AFX_RESOURCE_DLL"));
            FConditionals.push_back(conditional);
            open_.push_back(int(FConditionals.size()) - 1);
            // The opening line itself counts as inside the conditional it opens.
            FInside[size_t(i) + 1] = open_.back();
            // Only the first guard line that matches sets the spelling; later ones are ignored.
            if (FGuardHead.isEmpty())
                if (const QRegularExpressionMatch match = guard.match(text); match.hasMatch()) {
                    FGuardHead = match.captured(1);
                    FGuardTail = match.captured(3);
                }
            continue;
        }
        // Set before the #endif test below, so an #endif line counts as inside the conditional it
        // closes.
        FInside[size_t(i) + 1] = open_.empty() ? -1 : open_.back();
        // An #endif with nothing open is left alone rather than popping an empty stack.
        if (close.match(text).hasMatch() && !open_.empty()) {
            TConditional& conditional = FConditionals[size_t(open_.back())];
            conditional.End = i + 1;
            if (conditional.Guard && FEndHead.isEmpty())
                if (const QRegularExpressionMatch match = guardEnd.match(text); match.hasMatch()) {
                    FEndHead = match.captured(1);
                    FEndTail = match.captured(2);
                }
            open_.pop_back();
        }
        // Only a slash line followed by "//", a "// Title" line and "//" counts, the same shape
        // Section writes back, so a lone ruler of slashes is not taken as the separator.
        if (FSeparator.isEmpty() && IsSeparator(text) && i + 3 < FLines.size() && comment.match(FLines[i + 1]).hasMatch() &&
            title.match(FLines[i + 2]).hasMatch() && comment.match(FLines[i + 3]).hasMatch())
            FSeparator = text.trimmed();
    }
    // Needs FLines and FStatements already set, which the initializer list guarantees.
    FStep = IndentStep();
}

QString TRCNewStatements::IndentStep() const
{
    // For each statement, finds its first block-opening line, then the first code line after it
    // (skipping blanks, # lines and comments); that line's extra leading whitespace beyond the
    // opening's is one vote. Example: two statements indented one tab inside BEGIN and one by four
    // blanks give a tab.
    QHash<QString, int> counts;
    QString step;
    for (const TStatement& statement : FStatements) {
        // Clamped so a LastLine past the end never indexes out of range.
        const int last = std::min(statement.LastLine, int(FLines.size()));
        int n = std::max(statement.FirstLine, 1);
        while (n <= last && !IsBlockOpening(FLines[n - 1])) ++n;
        if (n > last) continue;
        const QString outer = rcsplice::LeadingSpace(FLines[n - 1]);
        for (++n; n <= last; ++n) {
            const QString text = FLines[n - 1].trimmed();
            if (text.isEmpty() || text.startsWith(QLatin1Char('#')) || text.startsWith(QLatin1String("//")) || text.startsWith(QLatin1String("/*")))
                continue;
            const QString inner = rcsplice::LeadingSpace(FLines[n - 1]);
            // A line indented less, or with a different lead, casts no vote but still ends the
            // search for that statement.
            if (inner.size() > outer.size() && inner.startsWith(outer)) {
                const QString found = inner.mid(outer.size());
                const int count = ++counts[found];
                // Only a strictly higher count replaces the step, so on a tie the candidate that
                // got there first stays.
                if (count > counts.value(step)) step = found;
            }
            break;
        }
    }
    // Four blanks when no statement shows a step.
    return step.isEmpty() ? QStringLiteral("    ") : step;
}

QString TRCNewStatements::Indented(const QString& Text) const
{
    // A two-blank step is the writers' own, so the text needs no change.
    if (FStep == QLatin1String("  ")) return Text;
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line[blanks] == QLatin1Char(' ')) ++blanks;
        // Each pair of leading blanks becomes one step and an odd blank stays after them. Example
        // with a tab step: five blanks then X become two tabs, one blank, X.
        line = FStep.repeated(blanks / 2) + line.mid(blanks - blanks % 2);
    }
    return lines.join(QStringLiteral("\r\n"));
}

int TRCNewStatements::After(const TStatement& Statement, bool LeaveBlock) const
{
    // Starts on the line after the statement, then climbs out of each enclosing conditional past
    // its #endif, so new text never lands inside an #if it does not belong to.
    int at = Statement.LastLine + 1;
    // The statement's first line decides which conditional it is in; an out-of-range FirstLine
    // counts as outside all.
    int inside = Statement.FirstLine >= 1 && size_t(Statement.FirstLine) < FInside.size() ? FInside[size_t(Statement.FirstLine)] : -1;
    while (inside >= 0) {
        const TConditional& conditional = FConditionals[size_t(inside)];
        // A language guard stops the climb unless LeaveBlock, keeping new statements inside their
        // language's block.
        if (conditional.Guard && !LeaveBlock) break;
        // A conditional the file never closes sends the text to the end of the file.
        if (!conditional.End) return int(FLines.size()) + 1;
        at = conditional.End + 1;
        // A block's closing line of slashes is the block's.
        if (conditional.Guard && at <= FLines.size() && IsSeparator(FLines[at - 1])) ++at;
        inside = conditional.Parent;
    }
    return at;
}

bool TRCNewStatements::InsideOwnConditional(const TStatement& Statement) const
{
    int inside = Statement.FirstLine >= 1 && size_t(Statement.FirstLine) < FInside.size() ? FInside[size_t(Statement.FirstLine)] : -1;
    // Only the innermost conditional is checked.
    return inside >= 0 && !FConditionals[size_t(inside)].Guard;
}

void TRCNewStatements::Add(uint16_t Language, const QString& Type, const QString& Title, const QString& Text, bool ScriptForm)
{
    const TStatement* anchor = nullptr;
    const TStatement* conditionalAnchor = nullptr;
    // The statement of its type whose form it takes: of its language where there is one, else of any.
    // (A string table's lines are laid out by the string writer.)
    const TStatement* like = nullptr;
    const bool strings = Type == QString(TResourceIdent::FromOrdinal(RT_STRING));
    bool sameType = false;
    for (const TStatement& statement : FStatements) {
        // A statement of the type in the same language always becomes like; for types other than
        // string tables, one of another language stands in until one in the same language turns
        // up. The last match wins.
        if (!Type.isEmpty() && statement.Type == Type && (statement.Language == Language || (!strings && (!like || like->Language != Language))))
            like = &statement;
        // The anchor is taken only from the same language: its last statement of the type, else
        // its last statement of any type once none of the type has been seen.
        if (statement.Language != Language) continue;
        if (!Type.isEmpty() && statement.Type == Type) {
            anchor = &statement;
            sameType = true;
        } else if (!sameType) {
            // A statement of another type inside a conditional of its own (the designers' TEXTINCLUDE
            // block) is no place for a new one: after its #endif the new statement would leave the
            // resources' sections for the script's trailer.
            if (InsideOwnConditional(statement)) conditionalAnchor = &statement;
            else anchor = &statement;
        }
    }
    // A statement inside its own conditional is used only when the language has no other
    // statement.
    if (!anchor) anchor = conditionalAnchor;
    int before = int(FLines.size()) + 1;
    bool block = false;
    if (anchor) {
        // After the anchor, but staying inside its language guard.
        before = After(*anchor, false);
    } else if (!FStatements.empty()) {
        // No statement of this language: a new language block after the script's last statement,
        // outside all its conditionals.
        before = After(FStatements.back(), true);
        block = true;
    } else {
        // An empty script: the text goes at the end, in a block only when the language differs
        // from the default.
        block = Language != FDefaultLanguage;
    }
    TPending* pending = nullptr;
    for (TPending& p : FPending)
        if (p.Before == before && p.Language == Language && p.Block == block) pending = &p;
    if (!pending) {
        FPending.push_back({before, Language, block, {}});
        pending = &FPending.back();
    }
    // Beside the new statements of its type where there are some, else in a section of its own.
    auto at = pending->Entries.end();
    for (auto it = pending->Entries.begin(); it != pending->Entries.end(); ++it)
        if (!Type.isEmpty() && it->Type == Type) at = it + 1;
    // A section heading only for the first new statement of a type the language lacks, given a
    // title and a separator in the script.
    const bool section = at == pending->Entries.end() && !sameType && !Title.isEmpty() && !FSeparator.isEmpty();
    // Script-form text is kept as written; writer text is reindented, then laid out like the
    // matching statement when there is one.
    const QString text = ScriptForm ? Text : like ? AlignedLike(Indented(Text), *like) : Indented(Text);
    // Each entry starts with CR LF, so it ends the line before and leaves a blank line between
    // entries.
    pending->Entries.insert(at, {Type, QStringLiteral("\r\n") + (section ? Section(Title) : QString()) + text});
}

QString TRCNewStatements::AlignedLike(const QString& Text, const TStatement& Anchor) const
{
    // A line's indentation, its first word (after the name on a statement's first line), the blanks after
    // it and the rest.
    static const QRegularExpression header(QStringLiteral("^(\\S+)(\\s+)([A-Za-z]\\w*)(\\s+)(\\S.*)$"));
    // A body line: its indentation, its first word, the blanks after it and the rest.
    static const QRegularExpression body(QStringLiteral("^(\\s+)([A-Za-z]\\w*)(\\s+)(\\S.*)$"));
    // Per word: the column of what follows it, counted from the line's start (header) or its indentation;
    // -1 where one blank follows it.
    QHash<QString, qsizetype> columns;
    QString anchorName;
    qsizetype typeColumn = 0;
    // The anchor's lines between its first and its block (a dialog's STYLE, CAPTION): their indentation;
    // and whether any line of it carries a comment.
    std::optional<QString> headerIndent;
    bool inHeader = true, comments = false;
    const int last = std::min(Anchor.LastLine, int(FLines.size()));
    // One pass over the anchor gathers its header indentation, whether it has comments, and a
    // column per leading word.
    for (int n = std::max(Anchor.FirstLine, 1); n <= last; ++n) {
        const QString& line = FLines[n - 1];
        comments = comments || line.contains(QLatin1String("//"));
        if (n > Anchor.FirstLine && inHeader) {
            if (IsBlockOpening(line))
                inHeader = false;
            else if (!headerIndent && !line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#')))
                headerIndent = rcsplice::LeadingSpace(line);
        }
        if (n == Anchor.FirstLine) {
            if (const QRegularExpressionMatch m = header.match(line); m.hasMatch()) {
                anchorName = m.captured(1);
                typeColumn = m.capturedStart(3);
                // The header's type word gets a ^ key so it never mixes with a body keyword of the
                // same spelling; its column counts from the line's start.
                columns.insert(QStringLiteral("^") + m.captured(3).toUpper(), m.capturedLength(4) > 1 ? m.capturedStart(5) : -1);
            }
        } else if (const QRegularExpressionMatch m = body.match(line); m.hasMatch()) {
            // A body word's column counts from the end of its indentation, and a later line with
            // the same word replaces the earlier one. Example: four blanks, PUSHBUTTON, rest at
            // column 20 give 16.
            columns.insert(m.captured(2).toUpper(), m.capturedLength(3) > 1 ? m.capturedStart(4) - m.capturedLength(1) : -1);
        }
    }
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    // The header's lines indented as the anchor's; the value a style spells written as a comment after it
    // only where the script writes comments in such statements.
    static const QRegularExpression valueComment(QStringLiteral("\\s*//\\s*0x[0-9A-Fa-f]+L?\\s*$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trailing value comments such as "// 0x10L" are dropped when no line of the anchor
        // carries a comment.
        if (!comments) lines[i].remove(valueComment);
        // Lines after the first take the anchor's header indentation up to the text's own block
        // opening; block lines are left to the word alignment below.
        if (i == 0 || !headerIndent) continue;
        if (IsBlockOpening(lines[i])) {
            headerIndent.reset();
            continue;
        }
        if (!lines[i].trimmed().isEmpty()) lines[i] = *headerIndent + lines[i].trimmed();
    }
    // Without any learned words only the indentation and comment changes apply.
    if (columns.isEmpty()) return lines.join(QStringLiteral("\r\n"));
    // Word and the blanks that bring what follows it to Column (Word starting at Start).
    const auto spaced = [](const QString& Word, qsizetype Start, qsizetype Column) -> QString {
        // A column of -1, or one too close to fit, gives a single blank. Example: LTEXT at 0 with
        // column 16 gets 11 blanks.
        return Word + QString(Column < 0 ? 1 : std::max<qsizetype>(1, Column - Start - Word.size()), QLatin1Char(' '));
    };
    bool first = true;
    for (QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        if (first) {
            first = false;
            const QRegularExpressionMatch m = header.match(line);
            const auto column = m.hasMatch() ? columns.constFind(QStringLiteral("^") + m.captured(3).toUpper()) : columns.cend();
            if (column == columns.cend()) continue;
            // The type in the anchor's column where the anchor's name is padded to it.
            const QString name = spaced(m.captured(1), 0, typeColumn > anchorName.size() + 1 ? typeColumn : -1);
            line = name + spaced(m.captured(3), name.size(), *column) + m.captured(5);
            continue;
        }
        const QRegularExpressionMatch m = body.match(line);
        const auto column = m.hasMatch() ? columns.constFind(m.captured(2).toUpper()) : columns.cend();
        // A line whose first word the anchor never starts a line with stays as written.
        if (column == columns.cend()) continue;
        line = m.captured(1) + spaced(m.captured(2), 0, *column) + m.captured(4);
    }
    return lines.join(QStringLiteral("\r\n"));
}

std::vector<TRCNewStatements::TInsert> TRCNewStatements::Inserts() const
{
    std::vector<TInsert> inserts;
    for (const TPending& pending : FPending) {
        // Each group is its block opening, its entries in order and its block closing, as one
        // text.
        QString text = pending.Block ? OpenBlock(pending.Language) : QString();
        for (const TEntry& entry : pending.Entries) text += entry.Text;
        if (pending.Block) text += CloseBlock(pending.Language);
        // New statements set apart by one blank line alone, which their removal takes again: the script is
        // then as it was. Before a blank line, or at the file's end, the one before them; before another
        // line too (their closing blank line would be a second one), but for a section of their own, whose
        // removal takes it with the blank line after it.
        const bool atEnd = pending.Before > FLines.size();
        // Before must be a real line before its text is read; it is 1-based, hence the minus one.
        const bool beforeBlank = !atEnd && pending.Before >= 1 && FLines[pending.Before - 1].trimmed().isEmpty();
        // A text opening on a separator line began with a section heading; OpenBlock's text starts
        // the same way but is only acted on for groups without a block.
        const bool section = !FSeparator.isEmpty() && text.startsWith(QStringLiteral("\r\n") + FSeparator + QStringLiteral("\r\n"));
        if (pending.Before >= 1 && text.endsWith(QLatin1String("\r\n\r\n"))) {
            if (atEnd || beforeBlank) text.chop(2);
            else if (!pending.Block && section) text.remove(0, 2);
            else if (!pending.Block) text.chop(2);
        }
        // Groups come out in the order their first Add created them, not sorted by line.
        inserts.push_back({pending.Before, text});
    }
    return inserts;
}

QString TRCNewStatements::Section(const QString& Title) const
{
    // Separator, empty comment, "// Title", empty comment and a blank line: the same shape the
    // constructor looks for.
    return FSeparator + QStringLiteral("\r\n//\r\n// ") + Title + QStringLiteral("\r\n//\r\n\r\n");
}

QString TRCNewStatements::OpenBlock(uint16_t Language) const
{
    const QString language = QStringLiteral("LANGUAGE ") + FLanguageText(Language) + QStringLiteral("\r\n");
    const QString code = GuardCode(Language);
    // Without a guard spelling in the script, or letters for this language, the block is only its
    // LANGUAGE line.
    if (FGuardHead.isEmpty() || code.isEmpty()) return QStringLiteral("\r\n") + language;
    QString text = QStringLiteral("\r\n");
    // With a separator, the block gets a heading "// <language name> resources" and a blank line
    // before its guard.
    if (!FSeparator.isEmpty()) text += FSeparator + QStringLiteral("\r\n// ") + LanguageName(Language) + QStringLiteral(" resources\r\n\r\n");
    return text + FGuardHead + code + FGuardTail + QStringLiteral("\r\n") + language;
}

QString TRCNewStatements::CloseBlock(uint16_t Language) const
{
    QString text;
    // The language in force where the block went: statements included after it keep theirs.
    const uint16_t before = FStatements.empty() ? FDefaultLanguage : FStatements.back().Language;
    // Written only when asked for and when it differs, so a block for the same language adds no
    // LANGUAGE line.
    if (FRestoreLanguage && before != Language) text += QStringLiteral("\r\nLANGUAGE ") + FLanguageText(before) + QStringLiteral("\r\n");
    // No #endif where OpenBlock wrote no guard, keeping the two in step.
    if (FGuardHead.isEmpty() || GuardCode(Language).isEmpty()) return text;
    text += QStringLiteral("\r\n") +
            (FEndHead.isEmpty() ? QStringLiteral("#endif") : FEndHead + LanguageName(Language) + FEndTail) + QStringLiteral("\r\n");
    if (!FSeparator.isEmpty()) text += FSeparator + QStringLiteral("\r\n");
    return text;
}

QString TRCNewStatements::SectionTitle(bool Ordinal, uint16_t Type, const QString& Name)
{
    // A named type's title is its name; ordinals not listed below come out as their decimal
    // number.
    if (!Ordinal) return Name;
    switch (Type) {
    case 1:
    case 12: return QStringLiteral("Cursor");
    case 2: return QStringLiteral("Bitmap");
    case 3:
    case 14: return QStringLiteral("Icon");
    case 4: return QStringLiteral("Menu");
    case 5: return QStringLiteral("Dialog");
    case 6: return QStringLiteral("String Table");
    case 8: return QStringLiteral("Font");
    case 9: return QStringLiteral("Accelerator");
    case 10: return QStringLiteral("RCDATA");
    case 11: return QStringLiteral("Message Table");
    case 16: return QStringLiteral("Version");
    case 21: return QStringLiteral("Animated Cursor");
    case 22: return QStringLiteral("Animated Icon");
    case 23: return QStringLiteral("HTML");
    case 24: return QStringLiteral("RT_MANIFEST");
    case 241: return QStringLiteral("Toolbar");
    default: return QString::number(Type);
    }
}

QString TRCNewStatements::GuardCode(uint16_t Language)
{
    // The three letters Windows gives a locale's language (its abbreviated name).
    static const std::pair<uint16_t, const char*> codes[] = {
        {0x0401, "ARA"}, {0x0402, "BGR"}, {0x0403, "CAT"}, {0x0404, "CHT"}, {0x0405, "CSY"}, {0x0406, "DAN"}, {0x0407, "DEU"},
        {0x0408, "ELL"}, {0x0409, "ENU"}, {0x040A, "ESP"}, {0x040B, "FIN"}, {0x040C, "FRA"}, {0x040D, "HEB"}, {0x040E, "HUN"},
        {0x040F, "ISL"}, {0x0410, "ITA"}, {0x0411, "JPN"}, {0x0412, "KOR"}, {0x0413, "NLD"}, {0x0414, "NOR"}, {0x0415, "PLK"},
        {0x0416, "PTB"}, {0x0418, "ROM"}, {0x0419, "RUS"}, {0x041A, "HRV"}, {0x041B, "SKY"}, {0x041C, "SQI"}, {0x041D, "SVE"},
        {0x041E, "THA"}, {0x041F, "TRK"}, {0x0421, "IND"}, {0x0422, "UKR"}, {0x0423, "BEL"}, {0x0424, "SLV"}, {0x0425, "ETI"},
        {0x0426, "LVI"}, {0x0427, "LTH"}, {0x042A, "VIT"}, {0x0804, "CHS"}, {0x0807, "DES"}, {0x0809, "ENG"}, {0x080A, "ESM"},
        {0x080C, "FRB"}, {0x0810, "ITS"}, {0x0813, "NLB"}, {0x0816, "PTG"}, {0x0C07, "DEA"}, {0x0C09, "ENA"}, {0x0C0A, "ESN"},
        {0x0C0C, "FRC"}, {0x1009, "ENC"}, {0x100C, "FRS"}, {0x1409, "ENZ"},
    };
    // A linear search; an ID not in the table gives an empty string, so OpenBlock and CloseBlock
    // write no guard for it.
    for (const auto& [id, code] : codes)
        if (id == Language) return QString::fromLatin1(code);
    return {};
}
