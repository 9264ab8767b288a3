#include "RcFileRead.h"

#include <algorithm>

namespace rc {

QByteArray ReadAtMost(QIODevice& File, qint64 Max)
{
    constexpr qint64 Piece = qint64(1) << 20;
    QByteArray bytes;
    // A file's size is known (a device or a pipe gives 0): what it holds is reserved, no more.
    if (const qint64 size = File.size(); size > 0) bytes.reserve(qsizetype(std::min(size, Max)));
    while (bytes.size() < Max) {
        const qint64 want = std::min(Piece, Max - qint64(bytes.size()));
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
