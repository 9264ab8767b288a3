// What each file a module read or wrote held then, so that a save can tell a file another program changed
// since (a text editor, a checkout) from one only this program touched, and never overwrite it unasked.
#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>
#include <utility>

// Raised before anything is written; Files names each file changed elsewhere (absolute paths).
class EFileChangedElsewhere : public Exception {
public:
    explicit EFileChangedElsewhere(const QStringList& Files);
    const QStringList& Files() const { return FFiles; }
    const char* ClassName() const override { return "EFileChangedElsewhere"; }

private:
    QStringList FFiles;
};

// The digest a stamp keeps of a file's content, taken of bytes in pieces as they are written (a null Data
// stands for Size zero bytes): the same as of the file read back, so a save need not read it.
class TWrittenDigest {
public:
    TWrittenDigest();
    void Add(const char* Data, int64_t Size);
    QByteArray Result();

private:
    void AddBlock(const char* Data, qsizetype Size);
    size_t FState[2];
    // A block gathered from pieces, FFill bytes of it so far.
    QByteArray FPending;
    qsizetype FFill = 0;
};

class TFileStamps {
public:
    // Above this a file's content is not read again to be compared: its size and time tell.
    static constexpr qint64 DigestLimit = 64ll << 20;
    // A writer's note of what it wrote to FileName (its size and TWrittenDigest), for RecordWritten.
    void NoteWritten(const QString& FileName, int64_t Size, const QByteArray& Digest);
    // The same with the digest taken only when a changed time asks for it (DigestWhenAsked gives it, from
    // the bytes as written, which it keeps).
    using TDigestSource = std::function<QByteArray()>;
    void NoteWritten(const QString& FileName, int64_t Size, TDigestSource DigestWhenAsked);
    // The file a save wrote: from the writer's note when it still fits the file (its size), else read back.
    void RecordWritten(const QString& FileName);
    void ClearWritten();
    // The file as it is on the disk now.
    void RecordFromDisk(const QString& FileName);
    // The same for a file another program changed that the person chose to overwrite: until it is
    // recorded again, it does not hold what the module holds, though nobody changed it since.
    void RecordOverwritten(const QString& FileName);
    bool Overwritten(const QString& FileName) const;
    // The file as holding Bytes (just read or just written).
    void Record(const QString& FileName, const QByteArray& Bytes);
    // The same for bytes the module keeps as long as the stamp anyway: their digest is taken only when a
    // file of the same size and another time asks for it, which most opens never see.
    void RecordKept(const QString& FileName, const QByteArray& Bytes);
    void Forget(const QString& FileName);
    bool Knows(const QString& FileName) const;
    // Of Files, those whose content on the disk is not what was recorded; files never recorded, and files
    // no longer there, are not asked about.
    QStringList ChangedElsewhere(const QStringList& Files) const;
    // Raises EFileChangedElsewhere when ChangedElsewhere(Files) is not empty.
    void Guard(const QStringList& Files) const;

private:
    struct TStamp {
        qint64 Size = -1;
        QDateTime Modified;
        QByteArray Digest; // empty for files too big to read twice: size and time alone tell
        QByteArray Kept;   // bytes whose digest is taken when first needed (RecordKept)
        TDigestSource Later; // else what gives the digest when first needed (NoteWritten)
        bool Overwritten = false; // RecordOverwritten
    };
    static QString Key(const QString& FileName);
    static TStamp StampOf(const QString& FileName, const QByteArray& Bytes);

    QHash<QString, TStamp> FStamps;
    struct TWritten {
        int64_t Size = 0;
        QByteArray Digest;
        TDigestSource Later;
    };
    QHash<QString, TWritten> FWritten;
};
