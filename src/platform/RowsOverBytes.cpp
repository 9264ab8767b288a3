/*
 * Checks, walks and compares a byte array with replacement rows laid over it; each step reads
 * either from a row or from the bytes between rows.
 */
#include "RowsOverBytes.h"

#include <cstring>

bool RowsFitOver(const QByteArray& Bytes, const TRowsOver& Rows)
{
    qsizetype end = 0;
    for (const auto& [offset, row] : Rows) {
        // A row that starts before the end of the previous one, or reaches past Bytes, fails. With
        // 10 bytes, rows at 2 (3 long) then at 4 fail; rows at 2 then at 5 (2 long) fit.
        if (offset < end || offset + row.size() > Bytes.size()) return false;
        end = offset + row.size();
    }
    return true;
}

void ForEachPieceOver(const QByteArray& Bytes, const TRowsOver& Rows,
                      const std::function<void(const char* Data, qsizetype Size, const QByteArray& Owner)>& Piece)
{
    qsizetype at = 0;
    for (const auto& [offset, row] : Rows) {
        if (offset > at) Piece(Bytes.constData() + at, offset - at, Bytes);
        if (!row.isEmpty()) Piece(row.constData(), row.size(), row);
        at = offset + row.size();
    }
    if (at < Bytes.size()) Piece(Bytes.constData() + at, Bytes.size() - at, Bytes);
}

bool BytesOverAre(const QByteArray& Bytes, const TRowsOver& Rows, const QByteArray& Other)
{
    if (Bytes.size() != Other.size()) return false;
    qsizetype at = 0;
    bool same = true;
    ForEachPieceOver(Bytes, Rows, [&](const char* Data, qsizetype Size, const QByteArray&) {
        same = same && std::memcmp(Data, Other.constData() + at, size_t(Size)) == 0;
        at += Size;
    });
    return same;
}
