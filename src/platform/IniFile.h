// An INI file of sections and "Key=Value" lines, held in memory: names compare without case, the
// order of the file is kept, and UpdateFile writes the whole file back. Lines that are neither a
// section nor a key (comments among them) are not kept.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TIniFile {
public:
    // Reads the file when it exists (UTF-8, with or without a byte-order mark); a missing file is
    // empty. Raises EFOpenError when the file is there but cannot be read.
    explicit TIniFile(const QString& FileName);

    QString FileName() const { return FFileName; }

    // Section names in file order.
    QStringList ReadSections() const;
    bool SectionExists(const QString& Section) const;
    // The keys of the section in file order; empty for a missing section.
    QStringList ReadSection(const QString& Section) const;
    void EraseSection(const QString& Section);

    QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
    // A new key goes at the end of its section, a new section at the end of the file. Names and values
    // that the file cannot hold (line breaks, "=" in a key, "]" in a section) raise EConvertError.
    void WriteString(const QString& Section, const QString& Key, const QString& Value);
    // A value that is no integer (decimal, or hexadecimal with $ or 0x) gives the default.
    int ReadInteger(const QString& Section, const QString& Key, int Default) const;
    void WriteInteger(const QString& Section, const QString& Key, int Value);

    // Changes stay in memory until this writes the whole file (CRLF lines, UTF-8) in one replacement.
    // Raises EFCreateError when the file cannot be created, EWriteError when writing it fails.
    void UpdateFile();

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };

    const TSection* FindSection(const QString& Section) const;
    TSection* FindSection(const QString& Section);

    QString FFileName;
    std::vector<TSection> FSections;
};
