/*
 * Classifies a path with stat, which follows links: empty for a regular file, else a short phrase
 * naming the kind of entry for a message. Any stat failure, not only a missing path, reads as
 * "missing".
 */
#include "FileKinds.h"

#include <QFile>

#include <sys/stat.h>

QString NotRegularFile(const QString& Path)
{
    // stat, not open: opening a pipe blocks until a writer comes.
    struct stat info {};
    if (::stat(QFile::encodeName(Path).constData(), &info) != 0) return QStringLiteral("missing");
    if (S_ISREG(info.st_mode)) return {};
    if (S_ISCHR(info.st_mode)) return QStringLiteral("a character device");
    if (S_ISBLK(info.st_mode)) return QStringLiteral("a block device");
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("a pipe (FIFO)");
    if (S_ISSOCK(info.st_mode)) return QStringLiteral("a socket");
    if (S_ISDIR(info.st_mode)) return QStringLiteral("a folder");
    return QStringLiteral("not a regular file");
}
