#include "RcFileRead.h"

#include <algorithm>

namespace rc {

QByteArray ReadAtMost(QIODevice& File, qint64 Max)
{
    constexpr qint64 Piece = qint64(1) << 20;
    QByteArray bytes;
    // A file's size is known (a device or a pipe gives 0): what it holds is reserved, no more.
    const qint64 known = File.size() > 0 ? std::min(File.size(), Max) : -1;
    if (known > 0) bytes.reserve(qsizetype(known));
    while (bytes.size() < Max) {
        // At the size the file gave, a byte read aside tells whether more follow: room for another piece
        // there would move the whole script into a block half as big again, kept as long as the script.
        if (qint64(bytes.size()) == known) {
            char next = 0;
            if (File.read(&next, 1) <= 0) break;
            bytes.append(next);
            continue;
        }
        // Never past the size the file gave: a last piece read whole would move the bytes into a block
        // half as big again, held as long as the script is.
        const qint64 room = qint64(bytes.size()) < known ? known : Max;
        const qint64 want = std::min(Piece, room - qint64(bytes.size()));
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(want));
        const qint64 got = File.read(bytes.data() + at, want);
        if (got <= 0) {
            bytes.resize(at);
            break;
        }
        bytes.resize(at + qsizetype(got));
    }
    return bytes;
}

} // namespace rc
