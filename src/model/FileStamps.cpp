#include "FileStamps.h"

#include "platform/Format.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char* const SFileChangedElsewhere = "\"%s\" was changed by another program after Atelier read it";

// Above this a file's content is not read again to be compared: its size and time tell.
constexpr qint64 DigestLimit = 64ll << 20;

QByteArray Digest(const QByteArray& Bytes) { return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1); }
// The same of an open file, read a piece at a time: a big file is not held whole to be compared.
QByteArray Digest(QFile& File)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return hash.addData(&File) ? hash.result() : QByteArray();
}

QString Names(const QStringList& Files)
{
    QStringList names;
    for (const QString& file : Files) names << Format(QString::fromLatin1(SFileChangedElsewhere), {QDir::toNativeSeparators(file)});
    return names.join(QStringLiteral(";\n")) + QLatin1Char('.');
}
} // namespace

EFileChangedElsewhere::EFileChangedElsewhere(const QStringList& Files) : Exception(Names(Files)), FFiles(Files) {}

QString TFileStamps::Key(const QString& FileName) { return QDir::cleanPath(QFileInfo(FileName).absoluteFilePath()); }

TFileStamps::TStamp TFileStamps::StampOf(const QString& FileName, const QByteArray& Bytes)
{
    TStamp stamp;
    const QFileInfo info(FileName);
    stamp.Size = Bytes.size();
    stamp.Modified = info.lastModified();
    if (stamp.Size <= DigestLimit) stamp.Digest = Digest(Bytes);
    return stamp;
}

void TFileStamps::RecordFromDisk(const QString& FileName)
{
    const QFileInfo info(FileName);
    if (!info.isFile()) {
        Forget(FileName);
        return;
    }
    TStamp stamp;
    stamp.Size = info.size();
    stamp.Modified = info.lastModified();
    if (stamp.Size <= DigestLimit) {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly)) {
            Forget(FileName);
            return;
        }
        stamp.Digest = Digest(file);
        if (stamp.Digest.isEmpty()) {
            Forget(FileName);
            return;
        }
    }
    FStamps.insert(Key(FileName), stamp);
}

void TFileStamps::Record(const QString& FileName, const QByteArray& Bytes) { FStamps.insert(Key(FileName), StampOf(FileName, Bytes)); }

void TFileStamps::Forget(const QString& FileName) { FStamps.remove(Key(FileName)); }

bool TFileStamps::Knows(const QString& FileName) const { return FStamps.contains(Key(FileName)); }

QStringList TFileStamps::ChangedElsewhere(const QStringList& Files) const
{
    QStringList changed;
    for (const QString& file : Files) {
        const auto it = FStamps.constFind(Key(file));
        if (it == FStamps.cend() || changed.contains(it.key())) continue;
        const QFileInfo info(file);
        // A file taken away holds nothing a save could overwrite.
        if (!info.exists()) continue;
        bool same = info.isFile() && info.size() == it->Size;
        // The same size and time: nobody wrote it. Another time: only the content tells (a checkout of the
        // same bytes, a touch).
        if (same && info.lastModified() != it->Modified) {
            QFile f(file);
            same = !it->Digest.isEmpty() && f.open(QIODevice::ReadOnly) && Digest(f) == it->Digest;
        }
        if (!same) changed << it.key();
    }
    return changed;
}

void TFileStamps::Guard(const QStringList& Files) const
{
    const QStringList changed = ChangedElsewhere(Files);
    if (!changed.isEmpty()) throw EFileChangedElsewhere(changed);
}
