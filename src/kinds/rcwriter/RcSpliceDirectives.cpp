#include "RcSpliceDirectives.h"
#include "RcSplicePlan.h"
#include "RcHeaderText.h"

#include "platform/AnswerWhileBusy.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace rcsplice {

namespace {

// An include's name as the line writes it is the header's: "./resource.h" (a file beside the script set
// apart from one of another folder) is the line's "resource.h".
QString IncludeKey(QString Name)
{
    Name = Name.toLower();
    if (Name.startsWith(QLatin1String("./")) || Name.startsWith(QLatin1String(".\\"))) Name.remove(0, 2);
    return Name;
}

// The script's lines as its directive passes read them.
struct TDirectiveLines {
    TRCSplicePlan& Plan;
    const QString& Script;
    const TRCTextLines& Lines;
    // The first line of the script's first statement (1-based); past its lines when it has none.
    int FirstStatement;

    // A line as text where it may be a directive (it holds a '#'), else empty: most of a big script's
    // lines are none.
    QString Directive(int I) const
    {
        return Lines.Lines()[size_t(I)].contains('#') ? Lines.Text(I, Plan.Hooks.CodePage) : QString();
    }
};

// Only the definitions of Wanted are looked for: a script of many definitions with two of them changed
// costs a pass over its bytes, not a table of every name. By name, the line (1-based) of its first.
QHash<QString, int> FindDefinitions(const TDirectiveLines& Lines, const QSet<QString>& Wanted)
{
    QHash<QString, int> defined;
    if (Wanted.isEmpty()) return defined;
    static const QRegularExpression define(QStringLiteral("^\\s*#\\s*define\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+.*$"));
    // A line of one byte per character that names none of a few wanted names holds none of their
    // definitions: it is passed over without being made text.
    std::vector<QByteArray> names;
    if (!Lines.Lines.Utf16() && Wanted.size() <= 64)
        for (const QString& name : Wanted) names.push_back(name.toLatin1());
    for (int i = 0; i < Lines.Lines.Count(); ++i) {
        const QByteArray& line = Lines.Lines.Lines()[size_t(i)];
        if (!names.empty() && std::none_of(names.begin(), names.end(), [&](const QByteArray& Name) { return line.contains(Name); }))
            continue;
        const QRegularExpressionMatch match = define.match(Lines.Directive(i));
        if (match.hasMatch() && Wanted.contains(match.captured(1)) && !defined.contains(match.captured(1)))
            defined.insert(match.captured(1), i + 1);
    }
    return defined;
}

// The script's own definitions changed where it had them, new ones before its first statement; those
// gone since the read (taken out, or made by an edit since undone, not renamed) or moved to the main
// header taken out with them.
void SpliceDefinitions(const TDirectiveLines& Lines)
{
    TRCSplicePlan& plan = Lines.Plan;
    QStringList leaving = plan.Hooks.MovedDefinitions;
    for (const QString& name : plan.Gone)
        if (!plan.Renamed.contains(name)) leaving << name;
    QSet<QString> wanted(leaving.cbegin(), leaving.cend());
    for (const auto& definition : plan.Hooks.ScriptDefinitions) wanted.insert(definition.first);
    const QHash<QString, int> defined = FindDefinitions(Lines, wanted);
    for (const auto& [name, value] : plan.Hooks.ScriptDefinitions) {
        if (const auto found = defined.constFind(name); found != defined.cend()) {
            const QByteArray line = Lines.Directive(*found - 1).toUtf8();
            plan.Edit(Lines.Script, *found, *found,
                      QString::fromUtf8(RcDefinitionLineWithValue(line, name, value.toUtf8())) + QStringLiteral("\r\n"));
            continue;
        }
        plan.Edit(Lines.Script, Lines.FirstStatement, Lines.FirstStatement - 1, QStringLiteral("#define %1 %2\r\n").arg(name, value));
    }
    for (const QString& name : leaving) {
        const auto found = defined.constFind(name);
        // A definition continued on the next line stays whole: the header's is the same.
        if (found == defined.cend() || Lines.Directive(*found - 1).trimmed().endsWith(QLatin1Char('\\'))) continue;
        plan.Edit(Lines.Script, *found, *found, QString());
    }
}

// Headers newly included: after the script's last include before its first statement, outside the
// designer's read-only and hidden blocks (a header included there would be read back locked, its symbols
// no longer the project's own). Headers no longer included lose their line. Returns the lines (0-based)
// that may be includes, for the passes after it.
std::vector<int> SpliceIncludes(const TDirectiveLines& Lines)
{
    TRCSplicePlan& plan = Lines.Plan;
    static const QRegularExpression block(QStringLiteral("^\\s*#\\s*(define|undef)\\s+APSTUDIO_(READONLY|HIDDEN)_SYMBOLS\\b"));
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
    std::vector<int> candidates;
    QSet<QString> named;
    int lastInclude = 0;
    QSet<QString> openBlocks;
    for (int i = 0; i < Lines.Lines.Count(); ++i) {
        // Neither an include nor a block's mark: a definition, most lines of a big script.
        const QByteArray& bytes = Lines.Lines.Lines()[size_t(i)];
        if (!Lines.Lines.Utf16() && !bytes.contains("include") && !bytes.contains("APSTUDIO_")) continue;
        const QString text = Lines.Directive(i);
        if (const QRegularExpressionMatch b = block.match(text); b.hasMatch()) {
            if (b.captured(1) == QLatin1String("define")) openBlocks.insert(b.captured(2));
            else openBlocks.remove(b.captured(2));
            continue;
        }
        candidates.push_back(i);
        const QRegularExpressionMatch match = include.match(text);
        if (!match.hasMatch()) continue;
        named.insert(IncludeKey(match.captured(1)));
        if (i + 1 < Lines.FirstStatement && openBlocks.isEmpty()) lastInclude = i + 1;
    }
    QString added;
    for (const QString& name : plan.Hooks.Includes) {
        // A header the save renames has its line renamed later, where the script names it already; one
        // added since has no line yet, under either name.
        const QString renamedFrom = plan.Hooks.IncludeRenames.key(name);
        if (!named.contains(IncludeKey(name)) && (renamedFrom.isEmpty() || !named.contains(IncludeKey(renamedFrom))))
            added += QStringLiteral("#include \"%1\"\r\n").arg(name);
    }
    // With no include of its own, the script names its headers after its opening comment, as the
    // designer's form has them, before its read-only block.
    if (lastInclude == 0)
        while (lastInclude + 1 < Lines.FirstStatement && lastInclude < Lines.Lines.Count() &&
               Lines.Lines.Text(lastInclude, plan.Hooks.CodePage).trimmed().startsWith(QLatin1String("//")))
            ++lastInclude;
    if (!added.isEmpty()) plan.Edit(Lines.Script, lastInclude + 1, lastInclude, added);
    if (!plan.Hooks.RemovedIncludes.isEmpty()) {
        QSet<QString> removed;
        for (const QString& name : plan.Hooks.RemovedIncludes) removed.insert(IncludeKey(name));
        for (const int i : candidates) {
            const QRegularExpressionMatch match = include.match(Lines.Directive(i));
            if (match.hasMatch() && removed.contains(IncludeKey(match.captured(1)))) plan.Edit(Lines.Script, i + 1, i + 1, QString());
        }
    }
    return candidates;
}

// Edited additional directives: in the script's last "#ifndef APSTUDIO_INVOKED" block after every
// statement, else in one added at its end.
void SpliceTrailer(const TDirectiveLines& Lines, const QString& Trailer)
{
    static const QRegularExpression open(QStringLiteral("^\\s*#\\s*ifndef\\s+APSTUDIO_INVOKED\\b"));
    static const QRegularExpression endif(QStringLiteral("^\\s*#\\s*endif\\b"));
    int from = 0, to = 0;
    for (int i = 0; i < Lines.Lines.Count(); ++i)
        if (open.match(Lines.Directive(i)).hasMatch()) from = i + 1;
    for (int j = from; from && j < Lines.Lines.Count() && !to; ++j)
        if (endif.match(Lines.Directive(j)).hasMatch()) to = j + 1;
    const std::vector<const TRCSourceStatement*>& own = Lines.Plan.OwnStatements();
    if (from && to && (own.empty() || from > own.back()->LastLine))
        Lines.Plan.Edit(Lines.Script, from + 1, to - 1, Trailer + QStringLiteral("\r\n"));
    else
        Lines.Plan.Edit(Lines.Script, Lines.Lines.Count() + 1, Lines.Lines.Count(),
                        QStringLiteral("\r\n#ifndef APSTUDIO_INVOKED\r\n") + Trailer + QStringLiteral("\r\n#endif    // not APSTUDIO_INVOKED\r\n"));
}

// Includes of headers the save renames, among the lines that may be includes.
void SpliceIncludeRenames(const TDirectiveLines& Lines, const std::vector<int>& Candidates)
{
    static const QRegularExpression include(QStringLiteral("^(\\s*#\\s*include\\s*\")([^\"]+)(\".*)$"));
    const QHash<QString, QString>& renames = Lines.Plan.Hooks.IncludeRenames;
    for (const int i : Candidates) {
        const QRegularExpressionMatch match = include.match(Lines.Directive(i));
        if (match.hasMatch() && renames.contains(match.captured(2)))
            Lines.Plan.Edit(Lines.Script, i + 1, i + 1,
                            match.captured(1) + renames.value(match.captured(2)) + match.captured(3) + QStringLiteral("\r\n"));
    }
}

} // namespace

void SpliceDirectives(TRCSplicePlan& Plan)
{
    const std::vector<const TRCSourceStatement*>& own = Plan.OwnStatements();
    const TRCTextLines& lines = Plan.LinesAt(Plan.Script());
    const TDirectiveLines directives{Plan, Plan.Script(), lines, own.empty() ? lines.Count() + 1 : own.front()->FirstLine};
    AnswerWhileBusy();
    SpliceDefinitions(directives);
    AnswerWhileBusy();
    const std::vector<int> includeLines = SpliceIncludes(directives);
    AnswerWhileBusy();
    if (Plan.Hooks.Trailer) SpliceTrailer(directives, *Plan.Hooks.Trailer);
    if (!Plan.Hooks.IncludeRenames.isEmpty()) SpliceIncludeRenames(directives, includeLines);
}

} // namespace rcsplice
