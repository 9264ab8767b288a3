// A new line of a statement laid out as the read lines beside it: the blanks before one of its fields that
// bring that field to the column where a neighbour line has it, spaces or tabs as the neighbour writes them.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace rccolumns {

// A read line that has the field: where its entry starts on it (its first token) and where the field starts.
// Kind tells the fields of one line apart (an accelerator's command and its options).
struct TNeighbour {
    QString Line;
    qsizetype Start = 0;
    qsizetype Field = 0;
    int Kind = 0;
};

// The column a line shows character At in, with tab stops every TabWidth columns.
int ShownColumn(QStringView Line, qsizetype At, int TabWidth);

// The tab stops under which most neighbours of one indentation and kind put their field in one column: 8,
// 4 or 2, the wider where they tell no difference (a line or two, lines without tabs).
int TabWidthOf(const std::vector<TNeighbour>& Neighbours);

// What a neighbour with one space before its field tells: the field's column still (a string's text), or
// that its lines do not align that field (a menu entry's ID after texts of any length).
enum class TLoneSpace { Column, NoColumn };

// The blanks after Head (a new line's text from the line's start; its entry starts at Start) that bring the
// next field to the column it has on Neighbour, counted from where each entry starts: spaces where the
// neighbour aligns it with spaces, tabs (spaces making up what tabs cannot reach) where it has tabs; a
// single tab where Head reaches that column already under tabs, a single space under spaces. Nullopt where
// the neighbour does not align the field (no blank before it, or one space that tells NoColumn).
std::optional<QString> GapLike(const TNeighbour& Neighbour, const QString& Head, qsizetype Start, int TabWidth,
                               TLoneSpace LoneSpace = TLoneSpace::NoColumn);

} // namespace rccolumns
