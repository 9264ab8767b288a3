#include "RcSpliceDirectives.h"
#include "RcSplicePlan.h"
#include "RcHeaderText.h"

#include "platform/AnswerWhileBusy.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace rcsplice {

void SpliceDirectives(TRCSplicePlan& Plan)
{
    const QString& script = Plan.Script();
    const std::vector<const TRCSourceStatement*>& own = Plan.OwnStatements();
    // The script's own definitions, where it had them; new ones before its first statement.
    const TRCTextLines& scriptLines = Plan.LinesAt(script);
    const int scriptEnd = scriptLines.Count() + 1;
    AnswerWhileBusy();
    // A script line as text where it may be a directive (it holds a '#'), else empty: the scans below look
    // for directives only, and most of a big script's lines are none.
    const auto directiveText = [&](int I) {
        return scriptLines.Lines()[size_t(I)].contains('#') ? scriptLines.Text(I, Plan.Hooks.CodePage) : QString();
    };
    QHash<QString, std::pair<int, QString>> defined; // name: its line and the text before its value
    // The symbols gone since the read (taken out, or made by an edit since undone), not renamed: their
    // definitions in the script go with them.
    QStringList removedDefinitions;
    for (const QString& name : Plan.Gone)
        if (!Plan.Renamed.contains(name)) removedDefinitions << name;
    // Only the definitions of the names edited are looked for: a script of many definitions with two of
    // them changed costs a pass over its bytes, not a table of every name.
    QSet<QString> wanted;
    for (const auto& definition : Plan.Hooks.ScriptDefinitions) wanted.insert(definition.first);
    for (const QString& name : Plan.Hooks.MovedDefinitions + removedDefinitions) wanted.insert(name);
    if (!wanted.isEmpty()) {
        static const QRegularExpression define(QStringLiteral("^(\\s*#\\s*define\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+).*$"));
        // A line of one byte per character that names none of a few wanted names holds none of their
        // definitions: it is passed over without being made text.
        std::vector<QByteArray> names;
        if (!scriptLines.Utf16() && wanted.size() <= 64)
            for (const QString& name : std::as_const(wanted)) names.push_back(name.toLatin1());
        const auto mayDefine = [&](int I) {
            if (names.empty()) return true;
            const QByteArray& line = scriptLines.Lines()[size_t(I)];
            return std::any_of(names.begin(), names.end(), [&](const QByteArray& Name) { return line.contains(Name); });
        };
        for (int i = 0; i < scriptLines.Count(); ++i) {
            if (!mayDefine(i)) continue;
            const QRegularExpressionMatch match = define.match(directiveText(i));
            if (match.hasMatch() && wanted.contains(match.captured(2)) && !defined.contains(match.captured(2)))
                defined.insert(match.captured(2), {i + 1, match.captured(1)});
        }
    }
    for (const auto& [name, value] : Plan.Hooks.ScriptDefinitions) {
        if (const auto found = defined.constFind(name); found != defined.cend()) {
            const QByteArray line = directiveText(found->first - 1).toUtf8();
            Plan.Edit(script, found->first, found->first,
                      QString::fromUtf8(RcDefinitionLineWithValue(line, name, value.toUtf8())) + QStringLiteral("\r\n"));
            continue;
        }
        const int at = own.empty() ? scriptEnd : own.front()->FirstLine;
        Plan.Edit(script, at, at - 1, QStringLiteral("#define %1 %2\r\n").arg(name, value));
    }
    for (const QString& name : Plan.Hooks.MovedDefinitions + removedDefinitions) {
        const auto found = defined.constFind(name);
        // A definition continued on the next line stays whole: the header's is the same.
        if (found == defined.cend() || directiveText(found->first - 1).trimmed().endsWith(QLatin1Char('\\'))) continue;
        Plan.Edit(script, found->first, found->first, QString());
    }

    AnswerWhileBusy();
    // Headers newly included: after the script's last include before its first statement, outside the
    // designer's read-only and hidden blocks (a header included there would be read back locked, its
    // symbols no longer the project's own).
    {
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
        static const QRegularExpression block(
            QStringLiteral("^\\s*#\\s*(define|undef)\\s+APSTUDIO_(READONLY|HIDDEN)_SYMBOLS\\b"));
        const int firstStatement = own.empty() ? scriptLines.Count() + 1 : own.front()->FirstLine;
        // An include's name as the line writes it is the header's: "./resource.h" (a file beside the script
        // set apart from one of another folder) is the line's "resource.h".
        const auto includeKey = [](QString Name) {
            Name = Name.toLower();
            if (Name.startsWith(QLatin1String("./")) || Name.startsWith(QLatin1String(".\\"))) Name.remove(0, 2);
            return Name;
        };
        QSet<QString> named;
        int lastInclude = 0;
        QSet<QString> openBlocks;
        for (int i = 0; i < scriptLines.Count(); ++i) {
            // Neither an include nor a block's mark: a definition, most lines of a big script.
            if (!scriptLines.Utf16() && !scriptLines.Lines()[size_t(i)].contains("include") &&
                !scriptLines.Lines()[size_t(i)].contains("APSTUDIO_"))
                continue;
            const QString text = directiveText(i);
            if (const QRegularExpressionMatch b = block.match(text); b.hasMatch()) {
                if (b.captured(1) == QLatin1String("define")) openBlocks.insert(b.captured(2));
                else openBlocks.remove(b.captured(2));
                continue;
            }
            const QRegularExpressionMatch match = include.match(text);
            if (!match.hasMatch()) continue;
            named.insert(includeKey(match.captured(1)));
            if (i + 1 < firstStatement && openBlocks.isEmpty()) lastInclude = i + 1;
        }
        QString added;
        for (const QString& name : Plan.Hooks.Includes) {
            // A header the save renames has its line renamed below, where the script names it already;
            // one added since has no line yet, under either name.
            const QString renamedFrom = Plan.Hooks.IncludeRenames.key(name);
            if (!named.contains(includeKey(name)) && (renamedFrom.isEmpty() || !named.contains(includeKey(renamedFrom))))
                added += QStringLiteral("#include \"%1\"\r\n").arg(name);
        }
        // With no include of its own, the script names its headers after its opening comment, as the
        // designer's form has them, before its read-only block.
        if (lastInclude == 0)
            while (lastInclude + 1 < firstStatement && lastInclude < scriptLines.Count() &&
                   scriptLines.Text(lastInclude, Plan.Hooks.CodePage).trimmed().startsWith(QLatin1String("//")))
                ++lastInclude;
        if (!added.isEmpty()) Plan.Edit(script, lastInclude + 1, lastInclude, added);
        if (!Plan.Hooks.RemovedIncludes.isEmpty()) {
            QSet<QString> removed;
            for (const QString& name : Plan.Hooks.RemovedIncludes) removed.insert(includeKey(name));
            for (int i = 0; i < scriptLines.Count(); ++i) {
                const QRegularExpressionMatch match = include.match(directiveText(i));
                if (match.hasMatch() && removed.contains(includeKey(match.captured(1)))) Plan.Edit(script, i + 1, i + 1, QString());
            }
        }
    }

    AnswerWhileBusy();
    // Edited additional directives: in the script's last "#ifndef APSTUDIO_INVOKED" block, else in one
    // added at its end.
    if (Plan.Hooks.Trailer) {
        static const QRegularExpression open(QStringLiteral("^\\s*#\\s*ifndef\\s+APSTUDIO_INVOKED\\b"));
        static const QRegularExpression endif(QStringLiteral("^\\s*#\\s*endif\\b"));
        int from = 0, to = 0;
        for (int i = 0; i < scriptLines.Count(); ++i)
            if (open.match(directiveText(i)).hasMatch()) {
                from = i + 1;
                to = 0;
                for (int j = i + 1; j < scriptLines.Count() && !to; ++j)
                    if (endif.match(directiveText(j)).hasMatch()) to = j + 1;
            }
        // Only a block after every statement of the script is the trailer.
        if (from && to && (own.empty() || from > own.back()->LastLine))
            Plan.Edit(script, from + 1, to - 1, *Plan.Hooks.Trailer + QStringLiteral("\r\n"));
        else
            Plan.Edit(script, scriptEnd, scriptEnd - 1,
                 QStringLiteral("\r\n#ifndef APSTUDIO_INVOKED\r\n") + *Plan.Hooks.Trailer + QStringLiteral("\r\n#endif    // not APSTUDIO_INVOKED\r\n"));
    }

    // Includes of headers the save renames.
    if (!Plan.Hooks.IncludeRenames.isEmpty()) {
        static const QRegularExpression include(QStringLiteral("^(\\s*#\\s*include\\s*\")([^\"]+)(\".*)$"));
        for (int i = 0; i < scriptLines.Count(); ++i) {
            const QRegularExpressionMatch match = include.match(directiveText(i));
            if (match.hasMatch() && Plan.Hooks.IncludeRenames.contains(match.captured(2)))
                Plan.Edit(script, i + 1, i + 1,
                     match.captured(1) + Plan.Hooks.IncludeRenames.value(match.captured(2)) + match.captured(3) + QStringLiteral("\r\n"));
        }
    }
}

} // namespace rcsplice
