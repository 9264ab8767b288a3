/*
 * Parses an INI file into an in-memory list of sections, each holding its key/value entries in
 * file order, and writes that list back whole. The constructor fills FSections, and every read and
 * write finds sections and keys through FindSection and SameName, which ignore case and return the
 * first match. WriteString refuses any name or value that reading would not give back unchanged,
 * so what UpdateFile writes parses back to the same entries. Nothing reaches the disk until
 * UpdateFile is called.
 */
#include "IniFile.h"

#include "Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// An empty forbidden string checks for line breaks only.
void CheckStorable(const QString& text, const char* what, const QString& forbidden)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || forbidden.contains(c))
            throw EConvertError(QStringLiteral("The %1 \"%2\" cannot be stored in an INI file.").arg(QLatin1String(what), text));
}

} // namespace

TIniFile::TIniFile(const QString& FileName) : FFileName(FileName)
{
    QFile file(FileName);
    // A missing file leaves FSections empty; the file is created only when UpdateFile runs.
    if (!file.exists()) return;
    // A directory gets its own message rather than the text of the open error.
    if (QFileInfo(FileName).isDir() || !file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QFileInfo(FileName).absoluteFilePath(),
                                   QFileInfo(FileName).isDir() ? QStringLiteral("Is a directory") : file.errorString()));
    QByteArray bytes = file.readAll();
    // The UTF-8 byte-order mark is dropped so that it does not become part of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    TSection* section = nullptr;
    // Splitting on '\n' and then trimming also removes the '\r' of CRLF lines, such as those
    // UpdateFile writes.
    for (QString line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // A "[" line without "]" is skipped, and the keys after it still go to the previous
            // section.
            if (close < 0) continue;
            // Text after the "]" is ignored: "[Main] x" gives "Main".
            const QString name = line.mid(1, close - 1).trimmed();
            // A section that comes again continues the first one, as lookups would find only it.
            section = FindSection(name);
            if (!section) {
                FSections.push_back({name, {}});
                section = &FSections.back();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Keys before any section, lines without "=" or starting with "=", and lines starting with
        // ";" are all dropped.
        if (!section || equals <= 0 || line.startsWith(QLatin1Char(';'))) continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty()) continue;
        // A repeated key keeps its first value, the one ReadString would find: "a=1" then "A=2"
        // keeps a=1.
        const bool known = std::any_of(section->Entries.begin(), section->Entries.end(),
                                       [&](const TEntry& e) { return SameName(e.Key, key); });
        // The value is everything after the first "=", so "k=a=b" gives key "k" and value "a=b".
        if (!known) section->Entries.push_back({key, line.mid(equals + 1).trimmed()});
    }
}

const TIniFile::TSection* TIniFile::FindSection(const QString& Section) const
{
    for (const TSection& section : FSections)
        if (SameName(section.Name, Section)) return &section;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const QString& Section)
{
    // Shares the const search; dropping const here is allowed because this overload is only
    // reached through a non-const object.
    return const_cast<TSection*>(std::as_const(*this).FindSection(Section));
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection& section : FSections) names.append(section.Name);
    return names;
}

bool TIniFile::SectionExists(const QString& Section) const { return FindSection(Section) != nullptr; }

QStringList TIniFile::ReadSection(const QString& Section) const
{
    QStringList keys;
    if (const TSection* section = FindSection(Section))
        for (const TEntry& entry : section->Entries) keys.append(entry.Key);
    return keys;
}

void TIniFile::EraseSection(const QString& Section)
{
    // Every section with the name is removed, ignoring case.
    std::erase_if(FSections, [&](const TSection& section) { return SameName(section.Name, Section); });
}

QString TIniFile::ReadString(const QString& Section, const QString& Key, const QString& Default) const
{
    if (const TSection* section = FindSection(Section))
        for (const TEntry& entry : section->Entries)
            if (SameName(entry.Key, Key)) return entry.Value;
    return Default;
}

void TIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value)
{
    CheckStorable(Section, "section name", QStringLiteral("]"));
    CheckStorable(Key, "key", QStringLiteral("="));
    CheckStorable(Value, "value", QString());
    // Reading trims names and values, so what is written must already be so.
    if (Key.trimmed().isEmpty() || Key.trimmed() != Key || Key.startsWith(QLatin1Char(';')) || Key.startsWith(QLatin1Char('[')))
        throw EConvertError(QStringLiteral("The key \"%1\" cannot be stored in an INI file.").arg(Key));
    if (Section.trimmed() != Section)
        throw EConvertError(QStringLiteral("The section name \"%1\" cannot be stored in an INI file.").arg(Section));
    if (Value.trimmed() != Value)
        throw EConvertError(QStringLiteral("The value \"%1\" cannot be stored in an INI file.").arg(Value));
    // A new section is appended, so UpdateFile writes it last.
    TSection* section = FindSection(Section);
    if (!section) {
        FSections.push_back({Section, {}});
        section = &FSections.back();
    }
    // The match ignores case: writing "KEY" over "key" changes the value but keeps the spelling
    // "key".
    for (TEntry& entry : section->Entries)
        if (SameName(entry.Key, Key)) {
            entry.Value = Value;
            return;
        }
    section->Entries.push_back({Key, Value});
}

int TIniFile::ReadInteger(const QString& Section, const QString& Key, int Default) const
{
    const QString text = ReadString(Section, Key, QString());
    bool ok = false;
    // Decimal is tried first, so "42" and "-7" return here and anything else goes to the
    // hexadecimal path.
    const int value = text.toInt(&ok, 10);
    if (ok) return value;
    // Hexadecimal ($1F or 0x1F) is the 32-bit pattern.
    const bool negative = text.startsWith(QLatin1Char('-'));
    QString hex = negative ? text.mid(1) : text;
    if (hex.startsWith(QLatin1Char('$'))) hex.remove(0, 1);
    else if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) hex.remove(0, 2);
    else return Default;
    // At most eight digits, so the pattern fits in 32 bits: "$FFFFFFFF" gives -1.
    if (hex.isEmpty() || hex.size() > 8) return Default;
    for (const QChar c : hex)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return Default;
    const uint bits = hex.toUInt(nullptr, 16);
    // The negation wraps in unsigned arithmetic: "-$80000000" gives 0u - 0x80000000 = 0x80000000,
    // which is INT_MIN.
    return negative ? int(0u - bits) : int(bits);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

void TIniFile::UpdateFile()
{
    QString text;
    for (const TSection& section : FSections) {
        // A blank line goes between sections, and none goes before the first.
        if (!text.isEmpty()) text += QStringLiteral("\r\n");
        text += QLatin1Char('[') + section.Name + QStringLiteral("]\r\n");
        for (const TEntry& entry : section.Entries) text += entry.Key + QLatin1Char('=') + entry.Value + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(FFileName).absoluteFilePath(), file.errorString()));
    if (file.write(text.toUtf8()) < 0 || !file.commit())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(QFileInfo(FFileName).absoluteFilePath(), file.errorString()));
}
