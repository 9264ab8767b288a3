#include "FileStamps.h"

#include "platform/Format.h"

#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {
const char* const SFileChangedElsewhere = "\"%s\" was changed by another program after Atelier read it";

constexpr qint64 DigestLimit = TFileStamps::DigestLimit;

// What a file held, to tell a change of its content under the same size: no guard against a forger (the
// stamps live as long as the program), so a fast hash serves where a cryptographic one would read every
// byte of a big module several times slower. Taken a block at a time, so that bytes in memory and a file
// read in pieces give the same digest.
constexpr qsizetype DigestBlock = qsizetype(256) << 10;
constexpr size_t DigestSeeds[2] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full};

} // namespace

TWrittenDigest::TWrittenDigest() : FState{DigestSeeds[1], DigestSeeds[0]} {}

// One pass over the bytes: a module's file is hashed at its open and as a save writes it, and a second
// seeded pass doubled that for no change it would catch.
void TWrittenDigest::AddBlock(const char* Data, qsizetype Size)
{
    const size_t h = qHashBits(Data, size_t(Size), DigestSeeds[0]);
    FState[0] = (FState[0] ^ h) * 0x100000001b3ull + size_t(Size);
    FState[1] = (FState[1] + (h << 29 | h >> 35)) * DigestSeeds[1] ^ FState[0];
}

// Whole blocks are hashed where they lie; a block that spans pieces is gathered first.
void TWrittenDigest::Add(const char* Data, int64_t Size)
{
    while (Size > 0) {
        if (Data && FFill == 0 && Size >= DigestBlock) {
            AddBlock(Data, DigestBlock);
            Data += DigestBlock;
            Size -= DigestBlock;
            continue;
        }
        if (FPending.isEmpty()) FPending.resize(DigestBlock);
        const qsizetype n = qsizetype(std::min<int64_t>(Size, DigestBlock - FFill));
        if (Data) {
            std::memcpy(FPending.data() + FFill, Data, size_t(n));
            Data += n;
        } else {
            std::memset(FPending.data() + FFill, 0, size_t(n));
        }
        FFill += n;
        Size -= n;
        if (FFill == DigestBlock) {
            AddBlock(FPending.constData(), DigestBlock);
            FFill = 0;
        }
    }
}

QByteArray TWrittenDigest::Result()
{
    if (FFill > 0) AddBlock(FPending.constData(), FFill);
    FFill = 0;
    return QByteArray(reinterpret_cast<const char*>(FState), sizeof FState);
}

namespace {

QByteArray Digest(const QByteArray& Bytes)
{
    TWrittenDigest digest;
    digest.Add(Bytes.constData(), Bytes.size());
    return digest.Result();
}
// The same of an open file, read a block at a time: a big file is not held whole to be compared (nor
// mapped: its pages would count as the program's memory).
QByteArray Digest(QFile& File)
{
    TWrittenDigest digest;
    QByteArray block(DigestBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 n = File.read(block.data(), DigestBlock);
        if (n < 0) return {};
        if (n == 0) break;
        digest.Add(block.constData(), n);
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

void TFileStamps::RecordOverwritten(const QString& FileName)
{
    RecordFromDisk(FileName);
    if (const auto it = FStamps.find(Key(FileName)); it != FStamps.end()) it->Overwritten = true;
}

bool TFileStamps::Overwritten(const QString& FileName) const
{
    const auto it = FStamps.constFind(Key(FileName));
    return it != FStamps.cend() && it->Overwritten;
}

void TFileStamps::NoteWritten(const QString& FileName, int64_t Size, const QByteArray& Digest)
{
    FWritten.insert(Key(FileName), {Size, Digest, {}});
}

void TFileStamps::NoteWritten(const QString& FileName, int64_t Size, TDigestSource DigestWhenAsked)
{
    FWritten.insert(Key(FileName), {Size, {}, Size <= DigestLimit ? std::move(DigestWhenAsked) : TDigestSource()});
}

void TFileStamps::ClearWritten() { FWritten.clear(); }

void TFileStamps::RecordWritten(const QString& FileName)
{
    const auto noted = FWritten.constFind(Key(FileName));
    const QFileInfo info(FileName);
    // The writer's note stands for the file when the file is the size it wrote (nothing else wrote since).
    if (noted != FWritten.cend() && info.isFile() && info.size() == noted->Size &&
        (noted->Size > DigestLimit || !noted->Digest.isEmpty() || noted->Later)) {
        TStamp stamp;
        stamp.Size = noted->Size;
        stamp.Modified = info.lastModified();
        if (stamp.Size <= DigestLimit) {
            stamp.Digest = noted->Digest;
            stamp.Later = noted->Later;
        }
        FWritten.clear();
        FStamps.insert(Key(FileName), stamp);
        return;
    }
    FWritten.clear();
    RecordFromDisk(FileName);
}

void TFileStamps::Record(const QString& FileName, const QByteArray& Bytes) { FStamps.insert(Key(FileName), StampOf(FileName, Bytes)); }

void TFileStamps::RecordKept(const QString& FileName, const QByteArray& Bytes)
{
    TStamp stamp;
    stamp.Size = Bytes.size();
    stamp.Modified = QFileInfo(FileName).lastModified();
    if (stamp.Size <= DigestLimit) stamp.Kept = Bytes;
    FStamps.insert(Key(FileName), stamp);
}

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
            const QByteArray digest = !it->Digest.isEmpty() ? it->Digest
                                      : !it->Kept.isEmpty()  ? Digest(it->Kept)
                                      : it->Later            ? it->Later()
                                                             : QByteArray();
            QFile f(file);
            same = !digest.isEmpty() && f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && Digest(f) == digest;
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
