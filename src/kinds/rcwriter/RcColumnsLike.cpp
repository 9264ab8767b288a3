/*
 * Lays out a new line's field like a read neighbour line's. ShownColumn turns character offsets
 * into display columns. TabWidthOf picks the tab width (8, 4 or 2) under which neighbours agree
 * most on their field's column. GapLike uses that width to build the blanks that put the new field
 * at the neighbour's offset from its entry start.
 */
#include "RcColumnsLike.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace rccolumns {

namespace {

bool Blank(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

// Where the blanks before the neighbour's field start (not before its entry).
qsizetype GapStart(const TNeighbour& Neighbour)
{
    // The walk back stops at the entry's start, so the indentation before the entry never counts
    // as the gap.
    qsizetype at = std::min(Neighbour.Field, Neighbour.Line.size());
    while (at > Neighbour.Start && Blank(Neighbour.Line[at - 1])) --at;
    return at;
}

} // namespace

int ShownColumn(QStringView Line, qsizetype At, int TabWidth)
{
    int column = 0;
    for (qsizetype i = 0; i < At && i < Line.size(); ++i)
        column = Line[i] == QLatin1Char('\t') ? (column / TabWidth + 1) * TabWidth : column + 1;
    return column;
}

int TabWidthOf(const std::vector<TNeighbour>& Neighbours)
{
    const std::array<int, 3> widths{8, 4, 2};
    int best = widths.front(), bestScore = -1;
    for (const int width : widths) {
        // Per indentation and kind, the lines that share the most common column.
        QHash<QString, QHash<int, int>> columns;
        for (const TNeighbour& n : Neighbours) {
            // A neighbour whose start lies after its field, or whose field lies past its line,
            // cannot be measured and is skipped.
            if (n.Start > n.Field || n.Field > n.Line.size()) continue;
            const QString group = QString::number(n.Kind) + QLatin1Char('|') + n.Line.left(n.Start);
            // Columns are counted from the entry's start, so entries of one group compare alike.
            ++columns[group][ShownColumn(n.Line, n.Field, width) - ShownColumn(n.Line, n.Start, width)];
        }
        int score = 0;
        for (const QHash<int, int>& group : std::as_const(columns)) {
            int most = 0;
            for (const int count : group) most = std::max(most, count);
            score += most;
        }
        // On a tie, strictly greater keeps the earlier, wider width.
        if (score > bestScore) {
            best = width;
            bestScore = score;
        }
    }
    return best;
}

std::optional<QString> GapLike(const TNeighbour& Neighbour, const QString& Head, qsizetype Start, int TabWidth, TLoneSpace LoneSpace)
{
    if (Neighbour.Start > Neighbour.Field || Neighbour.Field > Neighbour.Line.size()) return std::nullopt;
    const QStringView gap = QStringView(Neighbour.Line).mid(GapStart(Neighbour), Neighbour.Field - GapStart(Neighbour));
    const bool tabs = gap.contains(QLatin1Char('\t'));
    if (gap.isEmpty() || (!tabs && gap.size() == 1 && LoneSpace == TLoneSpace::NoColumn)) return std::nullopt;
    const int target = ShownColumn(Neighbour.Line, Neighbour.Field, TabWidth) - ShownColumn(Neighbour.Line, Neighbour.Start, TabWidth) +
                       ShownColumn(Head, Start, TabWidth);
    int at = ShownColumn(Head, Head.size(), TabWidth);
    QString blanks;
    if (tabs)
        for (int next = (at / TabWidth + 1) * TabWidth; next <= target; next = (at / TabWidth + 1) * TabWidth) {
            blanks += QLatin1Char('\t');
            at = next;
        }
    if (at < target) blanks += QString(target - at, QLatin1Char(' '));
    // A head already at or past the target still gets one blank, so the field stays apart.
    if (blanks.isEmpty()) blanks = tabs ? QStringLiteral("\t") : QStringLiteral(" ");
    return blanks;
}

} // namespace rccolumns
