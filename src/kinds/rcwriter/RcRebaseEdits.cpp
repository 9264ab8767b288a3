/*
 * Carries line edits made to a file as it was read onto the file as it is now on the disk,
 * matching lines by identity rather than by position. A #define line is matched by its name and
 * its rank among that name's #defines, and any other changed line by its exact text and its rank
 * among equal lines. Places indexes where each key's lines stand in the read text and in the
 * current text. RebaseLineEdits returns nullopt wherever these counts differ, because a rank would
 * then point at another line.
 */
#include "RcRebaseEdits.h"
#include "RcScriptSource.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace {

// The name a #define line defines (empty for another line).
QByteArray DefinedName(const QByteArray& Line)
{
    // Reading the line as Latin-1 gives one character per byte, so the name's bytes come back
    // unchanged.
    static const QRegularExpression define(QStringLiteral("^\\s*#\\s*define\\s+(\\w+)"));
    const QRegularExpressionMatch match = define.match(QString::fromLatin1(Line));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// Where each key's lines stand, in order.
template <class TKey>
QHash<QByteArray, std::vector<size_t>> Places(const std::vector<QByteArray>& Lines, TKey Key)
{
    QHash<QByteArray, std::vector<size_t>> places;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (const QByteArray key = Key(Lines[i]); !key.isEmpty()) places[key].push_back(i);
    return places;
}

} // namespace

std::optional<QByteArray> RebaseLineEdits(const QByteArray& Read, const QByteArray& Edited, const QByteArray& Now)
{
    const TRCTextLines nowLines(Now);
    const std::vector<QByteArray> read = TRCTextLines(Read).Lines(), edited = TRCTextLines(Edited).Lines();
    std::vector<QByteArray> now = nowLines.Lines();
    if (read.size() != edited.size()) return std::nullopt;
    const auto whole = [](const QByteArray& Line) { return Line; };
    const auto definesInRead = Places(read, DefinedName), definesNow = Places(now, DefinedName);
    const auto linesInRead = Places(read, whole), linesNow = Places(now, whole);
    QHash<QByteArray, size_t> seenDefines, seenLines;
    for (size_t i = 0; i < read.size(); ++i) {
        const QByteArray name = DefinedName(read[i]);
        // Ranks are taken before the increment: the first #define of a name is 0 and the second is
        // 1.
        const size_t nthDefine = name.isEmpty() ? 0 : seenDefines[name]++;
        const size_t nthLine = seenLines[read[i]]++;
        if (!name.isEmpty()) {
            // The n-th #define of the name as read is the n-th now where the other program left their number.
            const auto there = definesNow.constFind(name);
            if (there == definesNow.cend() || there->size() != definesInRead.value(name).size()) return std::nullopt;
            // Every #define of a read name takes Edited's line, even where Edited left it as read,
            // so a value the other program gave that line is replaced.
            now[(*there)[nthDefine]] = edited[i];
            continue;
        }
        if (read[i] == edited[i]) continue;
        const auto there = linesNow.constFind(read[i]);
        if (there == linesNow.cend() || there->size() != linesInRead.value(read[i]).size()) return std::nullopt;
        now[(*there)[nthLine]] = edited[i];
    }
    // The lines are joined with nothing between them after the preamble.
    QByteArray text = nowLines.Preamble();
    for (const QByteArray& line : now) text += line;
    return text;
}
