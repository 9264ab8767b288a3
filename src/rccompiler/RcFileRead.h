#pragma once

#include <QByteArray>
#include <QIODevice>

namespace rc {

// Up to Max bytes of an open file or buffer, read in pieces: a read of Max at once reserves Max bytes whatever the
// file holds, and the compiler asks for a byte past its limits (tens of megabytes) to see that there is more.
QByteArray ReadAtMost(QIODevice& File, qint64 Max);

} // namespace rc
