#include "FileStamps.h"

#include "platform/Format.h"

#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
const char* const SFileChangedElsewhere = "\"%s\" was changed by another program after Atelier read it";

// Above this a file's content is not read again to be compared: its size and time tell.
constexpr qint64 DigestLimit = 64ll << 20;

// What a file held, to tell a change of its content under the same size: no guard against a forger (the
// stamps live as long as the program), so a fast hash serves where a cryptographic one would read every
// byte of a big module several times slower. Taken a block at a time, so that bytes in memory and a file
// read in pieces give the same digest.
constexpr qsizetype DigestBlock = qsizetype(256) << 10;
constexpr size_t DigestSeeds[2] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full};

class TDigest {
public:
    void Add(const char* Data, qsizetype Size)
    {
        for (int i = 0; i < 2; ++i) {
            const size_t h = qHashBits(Data, size_t(Size), DigestSeeds[i]);
            FState[i] = (FState[i] ^ h) * 0x100000001b3ull + size_t(Size);
        }
    }
    QByteArray Result() const { return QByteArray(reinterpret_cast<const char*>(FState), sizeof FState); }

private:
    size_t FState[2] = {DigestSeeds[1], DigestSeeds[0]};
};

QByteArray Digest(const QByteArray& Bytes)
{
    TDigest digest;
    for (qsizetype at = 0; at < Bytes.size(); at += DigestBlock)
        digest.Add(Bytes.constData() + at, std::min(DigestBlock, Bytes.size() - at));
    return digest.Result();
}
// The same of an open file, read a block at a time: a big file is not held whole to be compared (nor
// mapped: its pages would count as the program's memory).
QByteArray Digest(QFile& File)
{
    TDigest digest;
    QByteArray block(DigestBlock, Qt::Uninitialized);
    for (;;) {
        // Whole blocks, as the bytes in memory are taken: a short read is continued.
        qsizetype filled = 0;
        while (filled < DigestBlock) {
            const qint64 n = File.read(block.data() + filled, DigestBlock - filled);
            if (n < 0) return {};
            if (n == 0) break;
            filled += qsizetype(n);
        }
        if (filled > 0) digest.Add(block.constData(), filled);
        if (filled < DigestBlock) break;
    }
    return digest.Result();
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
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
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
            same = !it->Digest.isEmpty() && f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && Digest(f) == it->Digest;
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
