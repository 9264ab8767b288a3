/*
 * Keeps a removed resource's statements so they can be written back as read. KeepRCStatements runs
 * before items leave a module: per file, it groups consecutive whole-line statements that made
 * only leaving, unchanged items, and records the lines between their neighbours along with those
 * neighbours' text. ReturnRCStatements stores such runs in the source's Returned list once their
 * resources are back and the script no longer holds them. SpliceKeptStatements, a pass over a
 * splice plan, writes each run into the gap between the same neighbours and then marks its items
 * as placed.
 */
#include "RcKeptStatements.h"
#include "RcScriptSource.h"
#include "RcSplicePlan.h"

#include "kinds/koResourceItemString.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesModule.h"

#include <QHash>

#include <algorithm>
#include <unordered_set>

namespace {

// The statements of File in the order of their lines.
std::vector<const TRCSourceStatement*> StatementsOfFile(const TRCScriptSource& Source, const QString& File)
{
    std::vector<const TRCSourceStatement*> statements;
    for (const TRCSourceStatement& statement : Source.Statements)
        if (statement.File == File) statements.push_back(&statement);
    // A stable sort keeps statements that share a first line in the order Source lists them.
    std::stable_sort(statements.begin(), statements.end(),
                     [](const TRCSourceStatement* A, const TRCSourceStatement* B) { return A->FirstLine < B->FirstLine; });
    return statements;
}

} // namespace

std::vector<TRCKeptStatements> KeepRCStatements(TCustomResourceModule* Module, const std::vector<TCustomResourceItem*>& Leaving)
{
    // A module not read from a script has no statements to keep.
    const auto* source = Module ? dynamic_cast<const TRCScriptSource*>(Module->ReadSource()) : nullptr;
    if (!source) return {};
    const std::unordered_set<const TCustomResourceItem*> leaving(Leaving.begin(), Leaving.end());
    // The files of the statements that made the leaving items, each once.
    QStringList files;
    // A language's string table, unedited, stands for its STRINGTABLE statements (their strings are its).
    QHash<uint16_t, TCustomResourceItem*> tables;
    for (TCustomResourceItem* item : Leaving) {
        if (const TRCSourceStatement* statement = source->StatementOf(item); statement && !files.contains(statement->File))
            files << statement->File;
        // Only an unedited top-level string table stands for its language's STRINGTABLE
        // statements, so their files are gathered too.
        if (!qobject_cast<TCustomStringResourceItem*>(item) || item->Parent() || source->Edited(item)) continue;
        tables.insert(item->Language(), item);
        for (const TRCSourceStatement* statement : source->StringStatements(item->Language()))
            if (!files.contains(statement->File)) files << statement->File;
    }
    std::vector<TRCKeptStatements> kept;
    for (const QString& file : files) {
        const auto text = source->Texts.constFind(file);
        if (text == source->Texts.cend()) continue;
        const TRCTextLines lines(*text);
        const std::vector<const TRCSourceStatement*> statements = StatementsOfFile(*source, file);
        // A statement goes back as read where it made only leaving items, each as read.
        const auto going = [&](const TRCSourceStatement& Statement) {
            if (!Statement.WholeLines) return false;
            // A STRINGTABLE statement goes exactly when its language's table leaves unedited; its
            // Made list is not consulted.
            if (Statement.StringTable) return tables.contains(Statement.Language);
            // A statement that made nothing never goes, so it ends a run.
            if (Statement.Made.empty()) return false;
            for (size_t i = 0; i < Statement.Made.size(); ++i) {
                const TCustomResourceItem* made = Statement.Made[i];
                if (!made || !leaving.count(made) || Statement.Changed(i, leaving, *source)) return false;
            }
            return true;
        };
        // Each run is a maximal stretch of going statements; setting i to end skips the statements
        // it took.
        for (size_t i = 0; i < statements.size(); ++i) {
            if (!going(*statements[i])) continue;
            size_t end = i;
            while (end + 1 < statements.size() && going(*statements[end + 1])) ++end;
            TRCKeptStatements run;
            run.File = file;
            const TRCSourceStatement* before = i > 0 ? statements[i - 1] : nullptr;
            const TRCSourceStatement* after = end + 1 < statements.size() ? statements[end + 1] : nullptr;
            run.HasBefore = before != nullptr;
            run.HasAfter = after != nullptr;
            if (before) run.Before = lines.Range(before->FirstLine, before->LastLine);
            if (after) run.After = lines.Range(after->FirstLine, after->LastLine);
            run.Lines = lines.Range(before ? before->LastLine + 1 : 1, after ? after->FirstLine - 1 : lines.Count());
            // Each top item once (a string table's blocks stand for their language's table), as it is read:
            // its statement holds what was read.
            const auto take = [&run](TCustomResourceItem* Top) {
                if (std::none_of(run.Items.begin(), run.Items.end(), [&](const TRCKeptStatements::TItem& Kept) { return Kept.Item == Top; }))
                    run.Items.push_back({Top, RCItemIDText(Top), Top->Language(), Top->Filename()});
            };
            for (size_t s = i; s <= end; ++s) {
                if (statements[s]->StringTable) take(tables.value(statements[s]->Language));
                for (const QPointer<TCustomResourceItem>& made : statements[s]->Made)
                    if (made) take(rcsplice::TopItem(made));
            }
            // A run whose statements yielded no item is not kept.
            if (!run.Items.empty()) kept.push_back(std::move(run));
            i = end;
        }
    }
    return kept;
}

void ReturnRCStatements(TCustomResourceModule* Module, const std::vector<TRCKeptStatements>& Kept)
{
    auto* source = Module ? dynamic_cast<TRCScriptSource*>(Module->ReadSource()) : nullptr;
    if (!source) return;
    for (const TRCKeptStatements& run : Kept) {
        // Runs from KeepRCStatements always hold at least one item, and the first one identifies
        // the run.
        TCustomResourceItem* first = run.Items.front().Item;
        // The script read last still holds them: nothing to give back.
        if (!first || source->StatementOf(first)) continue;
        // A string table whose language still has STRINGTABLE statements in the script is already
        // written by them.
        if (qobject_cast<TCustomStringResourceItem*>(first) && !source->StringStatements(first->Language()).empty()) continue;
        // An earlier returned run for the same first item is replaced, not duplicated.
        std::erase_if(source->Returned, [&](const TRCKeptStatements& Other) { return Other.Items.front().Item == first; });
        source->Returned.push_back(run);
    }
}

namespace rcsplice {

void SpliceKeptStatements(TRCSplicePlan& Plan)
{
    for (const TRCKeptStatements& run : Plan.Source.Returned) {
        // Its resources back and as read.
        bool asRead = Plan.Writable(run.File);
        for (const TRCKeptStatements::TItem& kept : run.Items) {
            TCustomResourceItem* item = kept.Item;
            asRead = asRead && item && Plan.Present.count(item) && !Plan.Placed.count(item) && !Plan.Source.Edited(item) &&
                     !Plan.Source.StatementOf(item) && RCItemIDText(item) == kept.Name && item->Language() == kept.Language &&
                     item->Filename() == kept.Filename;
        }
        if (!asRead) continue;
        // The statements around them still side by side, as read.
        const TRCTextLines& lines = Plan.LinesAt(run.File);
        const std::vector<const TRCSourceStatement*> statements = StatementsOfFile(Plan.Source, run.File);
        const TRCSourceStatement* before = nullptr;
        const TRCSourceStatement* after = nullptr;
        bool found = false;
        // This looks for the gap whose neighbours match the kept Before and After text, or whose
        // absence matches. When i equals the size, the end-of-file gap is tried, and the loop
        // stops at the first match.
        for (size_t i = 0; !found && i <= statements.size(); ++i) {
            before = i > 0 ? statements[i - 1] : nullptr;
            after = i < statements.size() ? statements[i] : nullptr;
            found = run.HasBefore == (before != nullptr) && run.HasAfter == (after != nullptr) &&
                    (!before || lines.Range(before->FirstLine, before->LastLine) == run.Before) && (!after || lines.Range(after->FirstLine, after->LastLine) == run.After);
        }
        if (!found) continue;
        const int first = before ? before->LastLine + 1 : 1;
        const int last = after ? after->FirstLine - 1 : lines.Count();
        // Every line between them now is one of the kept lines, in their order: the kept lines lose nothing.
        const TRCTextLines keptLines(lines.Preamble() + run.Lines);
        size_t k = 0;
        bool within = true;
        // The current lines of the gap must appear, in order, among the kept lines. A greedy scan
        // checks this: with kept lines A, B, C, the current lines A, C pass and C, A fail.
        // Otherwise writing the kept lines would drop a line that stands there now.
        for (int n = first; within && n <= last; ++n) {
            const QByteArray& line = lines.Lines()[size_t(n - 1)];
            while (k < keptLines.Lines().size() && keptLines.Lines()[k] != line) ++k;
            within = k < keptLines.Lines().size();
            ++k;
        }
        // The gap is left alone where another edit of the plan already touches those lines.
        if (!within || Plan.Touched(run.File, first, last)) continue;
        Plan.EditBytes(run.File, first, last, run.Lines);
        for (const TRCKeptStatements::TItem& kept : run.Items) {
            Plan.Placed.insert(kept.Item.data());
            // Each table's string keys are marked placed, so no other pass writes those strings
            // again.
            if (auto* table = qobject_cast<TCustomStringResourceItem*>(kept.Item.data()))
                for (int n = 0; n < table->Strings()->Count(); ++n)
                    Plan.PlacedStrings.insert(Plan.StringKey(table->Language(), uint16_t(table->Strings()->Items(n)->IDValue())));
            // Children count as placed along with their top item, since the kept statements hold
            // them.
            if (kept.Item->HasItems())
                for (TCustomResourceItem* child : *kept.Item->Items()) Plan.Placed.insert(child);
        }
    }
}

} // namespace rcsplice

