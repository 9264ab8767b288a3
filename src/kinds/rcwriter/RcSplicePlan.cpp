/*
 * Writes the edits of a resource module back into its RC script's text. SpliceRCScript builds one
 * plan, runs the passes over it in a fixed order, and ends with WriteFiles. The plan holds the
 * state the passes share: each file's lines (read on first use), the whole-line edits queued per
 * file with a running order number, the token edits already taken, and the result. Token edits
 * become whole-line byte edits, so a touched line keeps every byte the edit does not replace.
 * WriteFiles then sorts each file's edits by line and lays them over the lines as read.
 */
#include "RcSplicePlan.h"
#include "RcProjectFiles.h"
#include "RcKeptStatements.h"
#include "RcSpliceDirectives.h"
#include "RcSpliceNewResources.h"
#include "RcSpliceRenames.h"
#include "RcSpliceStatements.h"
#include "RcTokenWriterSupport.h"

#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesSymbols.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/CodePages.h"

#include <QRegularExpression>

#include <algorithm>

TRCSpliceResult SpliceRCScript(TCustomResourceModule* Module, const TRCScriptSource& Source, const TRCSpliceHooks& Hooks)
{
    rcsplice::TRCSplicePlan plan(Module, Source, Hooks);
    // Every pass queues its edits on this one plan, and nothing is written until WriteFiles, so
    // the passes' edits reach the files together.
    rcsplice::SpliceStatements(plan);
    rcsplice::SpliceSkippedRenames(plan);
    rcsplice::SpliceKeptStatements(plan);
    rcsplice::SpliceNewResources(plan);
    rcsplice::SpliceDirectives(plan);
    plan.WriteFiles();
    // The plan is local, so its result is moved out rather than copied.
    return std::move(plan.Result);
}

namespace rcsplice {

TRCSplicePlan::TRCSplicePlan(TCustomResourceModule* AModule, const TRCScriptSource& ASource, const TRCSpliceHooks& AHooks)
    : Module(AModule), Source(ASource), Hooks(AHooks)
{
    // Present holds every item the module has now; copies are checked against it so that an
    // original deleted since the script was read is never used.
    for (TCustomResourceItem* item : *Module->Items()) Present.insert(item);
    // Names the script's text may use that are no symbols any more: a statement that uses one is written
    // anew; of those, a renamed symbol's former name has that name's tokens written anew, nothing else.
    Gone = Source.Symbols;
    TResourceSymbols* symbols = Module->Symbols();
    for (int i = 0; i < symbols->Count() && !Gone.isEmpty(); ++i) Gone.remove(symbols->Items(i)->Symbol());
    // Renamed maps a gone name to the symbol that now carries it as its former name. For example,
    // if the script defined IDD_OLD and the module's symbol is IDD_NEW with former name IDD_OLD,
    // then Renamed[IDD_OLD] = IDD_NEW.
    if (!Gone.isEmpty())
        for (int i = 0; i < symbols->Count(); ++i)
            if (const TResourceSymbol* symbol = symbols->Items(i); Gone.contains(symbol->FormerName()))
                Renamed.insert(symbol->FormerName(), symbol->Symbol());
}

const TRCTextLines* TRCSplicePlan::LinesOf(const QString& File)
{
    // Lines are split once per file and cached; a file the source did not read gives null.
    if (const auto found = FLines.find(File); found != FLines.end()) return &found->second;
    const auto text = Source.Texts.constFind(File);
    if (text == Source.Texts.cend()) return nullptr;
    return &FLines.emplace(File, TRCTextLines(*text)).first->second;
}

const TRCTextLines& TRCSplicePlan::LinesAt(const QString& File)
{
    // An unknown file yields an empty set of lines, so callers can loop over Count() without a
    // null check.
    static const TRCTextLines noLines;
    const TRCTextLines* lines = LinesOf(File);
    return lines ? *lines : noLines;
}

QString TRCSplicePlan::Line(const QString& File, int Number)
{
    const TRCTextLines& lines = LinesAt(File);
    // Number is 1-based; a number outside 1..Count() gives an empty string instead of failing.
    return Number >= 1 && Number <= lines.Count() ? lines.Text(Number - 1, Hooks.CodePage) : QString();
}

QStringList TRCSplicePlan::StatementLines(const TRCSourceStatement& Statement)
{
    QStringList lines;
    // FirstLine and LastLine are both inclusive.
    for (int n = Statement.FirstLine; n <= Statement.LastLine; ++n) lines << Line(Statement.File, n);
    return lines;
}

bool TRCSplicePlan::Writable(const QString& File) const
{
    // A file is writable only if it was read, lies in the script's project folder, and passes the
    // host's Writable hook when one is set.
    return Source.Texts.contains(File) && RCInProjectFolder(File, Source.ScriptFile) && (!Hooks.Writable || Hooks.Writable(File));
}

bool TRCSplicePlan::Utf16(const QString& File) const
{
    const auto text = Source.Texts.constFind(File);
    // UTF-16 is judged only by an FF FE byte-order mark at the start of the bytes as read.
    return text != Source.Texts.cend() && text->size() >= 2 && uint8_t(text->at(0)) == 0xFF && uint8_t(text->at(1)) == 0xFE;
}

const std::vector<const TRCSourceStatement*>& TRCSplicePlan::OwnStatements()
{
    // Built on the first call: the main script's statements that take whole lines, in source
    // order.
    if (!FOwn) {
        FOwn.emplace();
        for (const TRCSourceStatement& statement : Source.Statements)
            if (statement.File == Source.ScriptFile && statement.WholeLines) FOwn->push_back(&statement);
    }
    return *FOwn;
}

void TRCSplicePlan::Edit(const QString& File, int First, int Last, const QString& Text)
{
    Result.TokenEditsOnly = false;
    FEdits[File].push_back({First, Last, Text, FOrder++, std::nullopt});
}

void TRCSplicePlan::EditBytes(const QString& File, int First, int Last, const QByteArray& Bytes)
{
    Result.TokenEditsOnly = false;
    FEdits[File].push_back({First, Last, QString(), FOrder++, Bytes});
}

bool TRCSplicePlan::Touched(const QString& File, int First, int Last) const
{
    const auto edits = FEdits.constFind(File);
    if (edits == FEdits.cend()) return false;
    for (const TEdit& edit : *edits) {
        const bool inserts = edit.Last < edit.First;
        if (inserts ? edit.First > First && edit.First <= Last : edit.First <= Last && First <= edit.Last) return true;
    }
    return false;
}

void TRCSplicePlan::Refuse(const QString& What, const QString& File, const QString& Why) { Result.Refused << RCRefusalText(What, File, Why); }

const TRCTextEdit* TRCSplicePlan::TakenAt(const TRCTextEdit& Edit) const
{
    const auto overlaps = [&](const TRCTextEdit& Taken) {
        // Zero-length edits count as one character wide, so two insertions at the same offset
        // collide.
        return Taken.File == Edit.File && Taken.Offset < Edit.Offset + std::max(Edit.Length, 1) && Edit.Offset < Taken.Offset + std::max(Taken.Length, 1);
    };
    // Taken edits never overlap one another, because LineEdits refuses overlapping ones before
    // they are taken. So only the edit at or after Offset and the one just before it can overlap.
    const auto at = FTakenEdits.lower_bound({Edit.File, Edit.Offset});
    if (at != FTakenEdits.end() && overlaps(at->second)) return &at->second;
    if (at != FTakenEdits.begin() && overlaps(std::prev(at)->second)) return &std::prev(at)->second;
    return nullptr;
}

namespace {

// Token edits of one save as whole-line edits of the files' bytes: each run of lines that edits touch is
// written again from its bytes as read with the edited characters replaced, so nothing else of those lines
// is respelled. Nullopt when an edit's place is not found in the bytes or its text cannot be encoded.
std::optional<QHash<QString, std::vector<TEdit>>> LineEdits(const std::vector<TRCTextEdit>& Edits, TRCSplicePlan& Plan)
{
    QHash<QString, std::vector<const TRCTextEdit*>> byFile;
    for (const TRCTextEdit& edit : Edits) byFile[edit.File].push_back(&edit);
    QHash<QString, std::vector<TEdit>> result;
    const TRCScriptSource& source = Plan.Source;
    for (auto it = byFile.begin(); it != byFile.end(); ++it) {
        const TRCTextLines* lines = Plan.LinesOf(it.key());
        const rc::TSourceText* text = source.SourceText(source.FileIndex(it.key()));
        if (!lines || !text) return std::nullopt;
        // Byte ranges and encoded texts, in order.
        std::vector<TRCByteEdit> edits;
        for (const TRCTextEdit* edit : it.value()) {
            const std::optional<TRCByteEdit> bytes = RCByteEdit(*edit, *text, lines->CRLF());
            if (!bytes) return std::nullopt;
            edits.push_back(*bytes);
        }
        // Sorted by start byte, so overlaps are found between neighbours. An overlap, or a second
        // insertion at the same byte, has no single order and fails the whole batch.
        std::sort(edits.begin(), edits.end(), [](const TRCByteEdit& A, const TRCByteEdit& B) { return A.From < B.From; });
        for (size_t i = 1; i < edits.size(); ++i)
            if (edits[i].From < edits[i - 1].To || (edits[i].From == edits[i - 1].From && edits[i].To == edits[i].From)) return std::nullopt;
        // Where each line starts in the file's bytes.
        std::vector<qsizetype> starts;
        // Line starts are counted after the preamble. A final sentinel marks the end of the file.
        qsizetype at = lines->Preamble().size();
        for (const QByteArray& line : lines->Lines()) {
            starts.push_back(at);
            at += line.size();
        }
        starts.push_back(at);
        const auto lineOf = [&](qsizetype Byte) {
            const auto found = std::upper_bound(starts.begin(), starts.end(), Byte);
            return int(std::max<std::ptrdiff_t>(0, found - starts.begin() - 1));
        };
        size_t i = 0;
        const int count = lines->Count();
        while (i < edits.size()) {
            const int first = std::min(lineOf(edits[i].From), std::max(count - 1, 0));
            // To is exclusive, so the last byte is To-1. An insertion (To == From) uses From
            // instead. Both are clamped to the last line so the end-of-file sentinel maps to a
            // real line.
            int last = std::min(lineOf(std::max(edits[i].From, edits[i].To - 1)), std::max(count - 1, 0));
            size_t j = i + 1;
            // Edits that start on a line the run already covers join the run, so each run becomes
            // one edit and no two line edits share a line.
            while (j < edits.size() && lineOf(edits[j].From) <= last) {
                last = std::max(last, std::min(lineOf(std::max(edits[j].From, edits[j].To - 1)), std::max(count - 1, 0)));
                ++j;
            }
            // With no lines, no line edit can hold the bytes, and the whole conversion fails.
            if (count == 0) return std::nullopt;
            const qsizetype lineFrom = starts[size_t(first)], lineTo = starts[size_t(last) + 1];
            QByteArray bytes;
            qsizetype copied = lineFrom;
            for (size_t k = i; k < j; ++k) {
                // The run's bytes are the read bytes between edits with each edit's encoded bytes
                // put in; everything else on those lines stays byte for byte as read.
                bytes += source.Texts.value(it.key()).mid(copied, edits[k].From - copied);
                bytes += edits[k].Bytes;
                copied = edits[k].To;
            }
            bytes += source.Texts.value(it.key()).mid(copied, lineTo - copied);
            TEdit edit;
            // Line numbers are stored 1-based, the form Edit and WriteFiles use.
            edit.First = first + 1;
            edit.Last = last + 1;
            edit.Raw = bytes;
            result[it.key()].push_back(std::move(edit));
            i = j;
        }
    }
    return result;
}

} // namespace

bool TRCSplicePlan::TakeTokenEdits(const TRCStatementText& Text)
{
    std::vector<TRCTextEdit> own;
    for (const TRCTextEdit& edit : Text.Edits()) {
        // An edit identical to one already taken (the same tokens written by another statement) is
        // skipped. Any other overlap refuses the whole statement.
        const TRCTextEdit* same = TakenAt(edit);
        if (!same) own.push_back(edit);
        else if (same->Offset != edit.Offset || same->Length != edit.Length || same->Text != edit.Text) return false;
    }
    const auto lineEdits = LineEdits(own, *this);
    // Nothing is recorded until every edit converts, so a refused statement leaves the plan as it
    // was.
    if (!lineEdits) return false;
    for (const TRCTextEdit& edit : own) FTakenEdits.insert({{edit.File, edit.Offset}, edit});
    for (auto it = lineEdits->cbegin(); it != lineEdits->cend(); ++it)
        for (TEdit e : it.value()) {
            // Order numbers are assigned now, so these edits sort against Edit calls by the time
            // they were taken.
            e.Order = FOrder++;
            FEdits[it.key()].push_back(std::move(e));
        }
    // Consecutive takes for the same statement add to one entry. EditedCopyLines reads these
    // entries to check that a statement's own edits stay inside its lines.
    if (Result.TokenEdits.empty() || Result.TokenEdits.back().first != &Text.Statement())
        Result.TokenEdits.emplace_back(&Text.Statement(), std::vector<TRCTextEdit>());
    auto& taken = Result.TokenEdits.back().second;
    taken.insert(taken.end(), own.begin(), own.end());
    return true;
}

namespace {

// The writers' lines with each virtual key name (VK_) that no file of the script defines written as its
// number, in the base of the statement's first number as Kept writes it: the written lines must compile.
void SpellUnknownKeyNames(QStringList& Lines, const QStringList& Kept, TResourceSymbols* Symbols)
{
    static const QRegularExpression keyName(QStringLiteral("\\bVK_[A-Za-z0-9_]+\\b"));
    static const QRegularExpression number(QStringLiteral("^(0[xX][0-9A-Fa-f]+|[0-9]+)[lL]?\\b"));
    std::optional<QString> sample;
    for (QString& line : Lines) {
        // Only the code before a trailing comment is searched.
        QString code = SplitComment(line).first;
        if (!code.contains(QLatin1String("VK_"))) continue;
        // The search runs from the last VK_ backwards, so a replacement never moves an offset
        // still to be visited. code is a prefix of line, so the same offset indexes both.
        for (qsizetype at = code.lastIndexOf(QLatin1String("VK_")); at >= 0; at = at > 0 ? code.lastIndexOf(QLatin1String("VK_"), at - 1) : -1) {
            const QRegularExpressionMatch match =
                keyName.match(code, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            // An odd count of quotes before the name means it sits inside a string literal.
            if (!match.hasMatch() || code.left(at).count(QLatin1Char('"')) % 2) continue;
            const TResourceSymbol* symbol = Symbols->Find(match.captured());
            if (!symbol || rctokens::DefinedForScript(symbol) || !symbol->IsNumeric()) continue;
            // The sample is worked out only once, and only when some key name actually needs a
            // number.
            if (!sample) {
                // The first key the statement's body writes as a number (not a number of its head).
                sample = QString();
                bool body = false;
                for (const QString& k : Kept) {
                    const QString kc = SplitComment(k).first.trimmed();
                    // Lines up to and including the first BEGIN are the statement's head, and
                    // their numbers are not used as the sample.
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
            const QString spelled = rctokens::NumberLike(*sample, value);
            // The blanks after it take up the difference where they align the next column.
            const auto [length, replacement] = rctokens::ColumnKeptReplacement(code, at, match.capturedLength(), spelled);
            line.replace(at, length, replacement);
            code.replace(at, length, replacement);
        }
    }
}

} // namespace

QString TRCSplicePlan::StatementText(TCustomResourceItem* Item, bool Utf16, uint16_t InForce, bool HadLanguage, const QStringList& Kept)
{
    const auto languageLine = [&](uint16_t Language) { return QStringLiteral("LANGUAGE ") + Hooks.Language(Language) + QStringLiteral("\r\n"); };
    // The hook's text ends with CRLF, which would leave an empty last element; it is removed.
    QStringList lines = Hooks.Statement(Item, Utf16).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    SpellUnknownKeyNames(lines, Kept, Module->Symbols());
    qsizetype body = 0;
    while (body < lines.size() && !IsBlockStart(lines[body])) ++body;
    bool inlineLanguage = false;
    for (qsizetype i = 1; i < body; ++i) inlineLanguage = inlineLanguage || IsLanguageLine(lines[i]);
    // If the item's language is already in force and the statement was read without a LANGUAGE
    // line, the hook's inline LANGUAGE lines are dropped.
    if (Item->Language() == InForce && inlineLanguage && !HadLanguage) {
        for (qsizetype i = body - 1; i >= 1; --i)
            if (IsLanguageLine(lines[i])) lines.removeAt(i);
        inlineLanguage = false;
    }
    QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Otherwise a different language is set before the statement and put back after it. For
    // example, with 0x0409 in force, an item in 0x0407 gets LANGUAGE lines for 0x0407 before it
    // and for 0x0409 after it, so later statements keep their language.
    if (Item->Language() != InForce && !inlineLanguage) text = languageLine(Item->Language()) + text + languageLine(InForce);
    return text;
}

QString TRCSplicePlan::StringLine(const TResourceStringsString* String, const QString& Indent, bool Utf16,
                                  const TRCSourceStatement* Statement, const std::optional<rccolumns::TNeighbour>& Like, int TabWidth)
{
    const rc::TTokenPlace at = Statement ? Statement->Last : rc::TTokenPlace();
    // When the statement's last token has a place in a file, the literal is spelled as text at
    // that place would be spelled. Otherwise the host's Literal hook spells it.
    const QString literal = at.File >= 0 && at.Offset >= 0
                                ? TRCStatementText(Source, *Statement, Module, Hooks.Writable).Literal(String->Value(), at.File, at.Offset, false)
                                : Hooks.Literal(String->Value(), Utf16);
    const QString head = Indent + String->DisplayName();
    // The gap between ID and text copies the neighbouring entry's column, tabs included. Without a
    // neighbour, or when GapLike gives nothing, a single blank is used.
    const std::optional<QString> gap = Like ? rccolumns::GapLike(*Like, head, Indent.size(), TabWidth, rccolumns::TLoneSpace::Column) : std::nullopt;
    return head + gap.value_or(QStringLiteral(" ")) + literal + QStringLiteral("\r\n");
}

void TRCSplicePlan::WriteFiles()
{
    for (auto it = Source.Texts.cbegin(); it != Source.Texts.cend(); ++it) {
        AnswerWhileBusy();
        // A file no edit touches is as read.
        if (!FEdits.contains(it.key())) {
            Result.Files.insert(it.key(), it.value());
            continue;
        }
        const TRCTextLines& lines = LinesAt(it.key());
        std::vector<TEdit> fileEdits = FEdits.value(it.key());
        // Lines inserted before a line come before that line's own edit: a new #define goes in front of
        // the statement that now names it, whichever was worked out first.
        std::stable_sort(fileEdits.begin(), fileEdits.end(), [](const TEdit& A, const TEdit& B) {
            if (A.First != B.First) return A.First < B.First;
            const bool insertA = A.Last < A.First, insertB = B.Last < B.First;
            return insertA != insertB ? insertA : A.Order < B.Order;
        });
        const auto encode = [&](const QString& Text) {
            return lines.Encode(lines.Utf16() ? RCUtf16Bytes(Text) : UnicodeToCodePage(Text, Hooks.CodePage));
        };
        QByteArray out = lines.Preamble();
        // Room for the file as read and the edits' text at once: a big script grown line by line moves
        // into fresh memory at each growth.
        qsizetype room = it.value().size();
        // The buffer is reserved from a per-character size estimate, so it is rarely regrown.
        for (const TEdit& e : fileEdits) room += e.Raw ? e.Raw->size() : e.Text.size() * (lines.Utf16() ? 2 : 3);
        out.reserve(room);
        int next = 1;
        const auto copyUpTo = [&](int Before) {
            // Copies read lines from next up to, but not including, line Before.
            for (; next < Before && next <= lines.Count(); ++next) out += lines.Lines()[size_t(next - 1)];
        };
        for (const TEdit& e : fileEdits) {
            copyUpTo(e.First);
            // Text added after a last line without its line end starts a line of its own.
            if (!out.isEmpty() && out.size() > lines.Preamble().size() && !out.endsWith('\n') && !out.endsWith(QByteArray("\n\0", 2)))
                out += encode(QStringLiteral("\r\n"));
            // A replacement skips the lines it replaces; an insertion does not advance next. max
            // keeps an earlier, wider edit from making lines be copied again.
            if (e.Last >= e.First) next = std::max(next, e.Last + 1);
            out += e.Raw ? *e.Raw : encode(e.Text);
        }
        copyUpTo(lines.Count() + 1);
        AnswerWhileBusy();
        Result.Files.insert(it.key(), out);
    }
}

bool IsLanguageLine(const QString& Line)
{
    static const QRegularExpression language(QStringLiteral("^\\s*LANGUAGE\\b"), QRegularExpression::CaseInsensitiveOption);
    return language.match(Line).hasMatch();
}

bool IsBlockStart(const QString& Line)
{
    const QString text = Line.trimmed();
    // A block opens with BEGIN in any case, or with a lone {.
    return text.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 || text == QLatin1String("{");
}

bool IsBlockEnd(const QString& Line)
{
    const QString text = Line.trimmed();
    return text.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0 || text == QLatin1String("}");
}

QString LeadingSpace(const QString& Line)
{
    qsizetype i = 0;
    while (i < Line.size() && (Line[i] == QLatin1Char(' ') || Line[i] == QLatin1Char('\t'))) ++i;
    return Line.left(i);
}

QString CommentAfterLiteral(const QString& Line, qsizetype Quote)
{
    // Quote is the index of the opening quote. Backslash escapes and doubled quotes ("") do not
    // end the literal.
    qsizetype i = Quote + 1;
    while (i < Line.size()) {
        if (Line[i] == QLatin1Char('\\')) {
            i += 2;
        } else if (Line[i] == QLatin1Char('"')) {
            if (i + 1 < Line.size() && Line[i + 1] == QLatin1Char('"')) {
                i += 2;
                continue;
            }
            break;
        } else {
            ++i;
        }
    }
    // A literal that never closes has no comment after it.
    if (i >= Line.size()) return {};
    QString tail = Line.mid(i + 1);
    while (!tail.isEmpty() && tail.back().isSpace()) tail.chop(1);
    const QString rest = tail.trimmed();
    if (rest.startsWith(QLatin1String("//"))) return tail;
    if (!rest.startsWith(QLatin1String("/*"))) return {};
    // A block comment that closes must end the line; one left open goes on over the next lines as read.
    const qsizetype close = rest.indexOf(QLatin1String("*/"), 2);
    return close < 0 || close == rest.size() - 2 ? tail : QString();
}

std::pair<QString, QString> SplitComment(const QString& Line)
{
    qsizetype i = 0;
    bool literal = false;
    for (; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (literal) {
            if (c == QLatin1Char('\\')) ++i;
            else if (c == QLatin1Char('"')) literal = false; // a doubled quote opens the literal again
        } else if (c == QLatin1Char('"')) {
            literal = true;
        } else if (c == QLatin1Char('/') && i + 1 < Line.size() && (Line[i + 1] == QLatin1Char('/') || Line[i + 1] == QLatin1Char('*'))) {
            break;
        }
    }
    if (i >= Line.size()) return {Line, QString()};
    QString rest = Line.mid(i);
    while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
    if (rest.startsWith(QLatin1String("/*"))) {
        const qsizetype close = rest.indexOf(QLatin1String("*/"), 2);
        // A block comment followed by more code is not split off, and the line is returned whole.
        if (close < 0 || close != rest.size() - 2) return {Line, QString()};
    }
    // The blanks before the comment go with the comment. For example, IDOK  "OK"  // yes splits
    // into IDOK  "OK" and "  // yes".
    qsizetype start = i;
    while (start > 0 && (Line[start - 1] == QLatin1Char(' ') || Line[start - 1] == QLatin1Char('\t'))) --start;
    return {Line.left(start), Line.mid(start, i - start) + rest};
}

std::vector<std::pair<qsizetype, qsizetype>> WordsOutsideLiterals(const QString& Code)
{
    std::vector<std::pair<qsizetype, qsizetype>> words;
    // A word is a run of letters, digits and underscores outside string literals. 0x1F counts as
    // one word.
    const auto inWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    bool literal = false;
    for (qsizetype i = 0; i < Code.size();) {
        const QChar c = Code[i];
        if (literal || c == QLatin1Char('"')) {
            if (literal && c == QLatin1Char('\\')) ++i;
            else if (c == QLatin1Char('"')) literal = !literal;
            ++i;
            continue;
        }
        if (!inWord(c)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < Code.size() && inWord(Code[end])) ++end;
        words.emplace_back(i, end - i);
        i = end;
    }
    return words;
}

// A string is gone if it is null, or if it is empty and its ID has no symbol.
bool StringGone(const TResourceStringsString* String) { return !String || (String->Value().isEmpty() && !String->ID()->Symbol()); }

bool SameResourceData(const TCustomResourceItem* Item, const QByteArray& Now, const QByteArray& Read)
{
    if (Now == Read) return true;
    const bool group = Item->ResourceTypeIsInteger() &&
                       (Item->ResourceTypeInteger() == uint16_t(RT_GROUP_ICON) || Item->ResourceTypeInteger() == uint16_t(RT_GROUP_CURSOR));
    // Group icon and cursor data is a 6-byte header followed by 14-byte entries. Only the last two
    // bytes of each entry (its resource ID) may differ. With two entries (34 bytes), bytes 18, 19,
    // 32 and 33 are ignored.
    if (!group || Now.size() != Read.size() || Now.size() < 6 || (Now.size() - 6) % 14 != 0) return false;
    for (qsizetype i = 0; i < Now.size(); ++i)
        if (Now[i] != Read[i] && (i < 6 || (i - 6) % 14 < 12)) return false;
    return true;
}

TCustomResourceItem* TopItem(TCustomResourceItem* Item)
{
    while (Item && Item->Parent()) Item = Item->Parent();
    return Item;
}

} // namespace rcsplice
