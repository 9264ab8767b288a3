// What each file a module read or wrote held then, so that a save can tell a file another program changed
// since (a text editor, a checkout) from one only this program touched, and never overwrite it unasked.
#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QStringList>

// Raised before anything is written; Files names each file changed elsewhere (absolute paths).
class EFileChangedElsewhere : public Exception {
public:
    explicit EFileChangedElsewhere(const QStringList& Files);
    const QStringList& Files() const { return FFiles; }
    const char* ClassName() const override { return "EFileChangedElsewhere"; }

private:
    QStringList FFiles;
};

class TFileStamps {
public:
    // The file as it is on the disk now.
    void RecordFromDisk(const QString& FileName);
    // The file as holding Bytes (just read or just written).
    void Record(const QString& FileName, const QByteArray& Bytes);
    void Forget(const QString& FileName);
    bool Knows(const QString& FileName) const;
    // Of Files, those whose content on the disk is not what was recorded (gone ones included); files never
    // recorded are not asked about.
    QStringList ChangedElsewhere(const QStringList& Files) const;
    // Raises EFileChangedElsewhere when ChangedElsewhere(Files) is not empty.
    void Guard(const QStringList& Files) const;

private:
    struct TStamp {
        qint64 Size = -1;
        QDateTime Modified;
        QByteArray Digest; // empty for files too big to read twice: size and time alone tell
    };
    static QString Key(const QString& FileName);
    static TStamp StampOf(const QString& FileName, const QByteArray& Bytes);

    QHash<QString, TStamp> FStamps;
};
