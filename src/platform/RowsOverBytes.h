// Bytes with rows of their own laid over them at offsets (a picture saved while its rows are still on their
// way into a worker's copy of its bytes): what they stand for is written or compared a piece at a time, never
// joined into a copy of the whole.
#pragma once

#include <QByteArray>

#include <functional>
#include <utility>
#include <vector>

// Rows at their offsets in the bytes they lie over, in order of offset, none overlapping the next.
using TRowsOver = std::vector<std::pair<qsizetype, QByteArray>>;

// Whether Rows lie within Bytes as TRowsOver says.
bool RowsFitOver(const QByteArray& Bytes, const TRowsOver& Rows);
// Each piece of Bytes with Rows laid over them, in order: a row, or the bytes between rows as they are.
// Owner is the array the piece lies in (a row, or Bytes).
void ForEachPieceOver(const QByteArray& Bytes, const TRowsOver& Rows,
                      const std::function<void(const char* Data, qsizetype Size, const QByteArray& Owner)>& Piece);
// Whether Bytes with Rows laid over them are Other, byte for byte.
bool BytesOverAre(const QByteArray& Bytes, const TRowsOver& Rows, const QByteArray& Other);
