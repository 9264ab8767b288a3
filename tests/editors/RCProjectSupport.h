// Helpers of the tests that open an RC project, edit it and compile what the program saved with the
// resource compilers: the compiled records, the strings in them, the lines a save changed in a header.
#pragma once

#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace rcproject {

// Record data by type, name and language (TResRecord::Key).
using TRecords = std::map<QString, QByteArray>;

inline TRecords ToRecords(const std::vector<TResRecord>& Records)
{
    TRecords records;
    for (const TResRecord& record : Records) records[record.Key()] = record.Data;
    return records;
}

inline TRecords ReadRecords(const QString& Res) { return ToRecords(ReadResRecords(ReadAll(Res))); }

// The records the compiler makes of Script in Folder (where it runs), in its order; empty when it is not
// installed. Defines (-DNAME) go before the other arguments.
inline std::vector<TResRecord> CompileInOrder(TResourceCompiler Compiler, const QString& Folder, const QString& Script,
                                              const QStringList& Defines = {}, QString* Errors = nullptr)
{
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return {};
    const QString res = QDir(Folder).filePath(QStringLiteral("out.res"));
    QFile::remove(res);
    const TPeerToolResult run =
        RunPeerTool(tool, Defines + ResourceCompilerArguments(Compiler, QDir(Folder).filePath(Script), res), 60000, Folder);
    EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(Compiler) << ": " << run.Err.toStdString();
    if (Errors) *Errors = QString::fromLocal8Bit(run.Err);
    return ReadResRecords(ReadAll(res));
}

// What the compiler makes of Script in Folder; empty when it is not installed.
inline TRecords Compile(TResourceCompiler Compiler, const QString& Folder, const QString& Script, QString* Errors = nullptr)
{
    return ToRecords(CompileInOrder(Compiler, Folder, Script, {}, Errors));
}

// Records one a line, in order: the key and the data (left out for the record of key LeftOut).
inline std::string Entries(const std::vector<TResRecord>& Records, const QString& LeftOut = {})
{
    QStringList lines;
    for (const TResRecord& record : Records)
        lines << record.Key() + QLatin1Char(' ') + (record.Key() == LeftOut ? QStringLiteral("...") : QString::fromLatin1(record.Data.toHex()));
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The strings of compiled records: "id=text", sorted.
inline QStringList CompiledStrings(const TRecords& Records)
{
    QStringList result;
    for (const auto& [key, data] : Records) {
        if (!key.startsWith(QLatin1String("#6/"))) continue;
        const int block = key.section(QLatin1Char('/'), 1, 1).mid(1).toInt();
        TBinaryReader reader(data);
        for (int i = 0; i < 16 && reader.Remaining() >= 2; ++i) {
            const uint16_t length = reader.ReadU16();
            QString text;
            for (int c = 0; c < length; ++c) text += QChar(reader.ReadU16());
            if (length > 0) result << QStringLiteral("%1=%2").arg((block - 1) * 16 + i).arg(text);
        }
    }
    result.sort();
    return result;
}

// A definition line as an IDE wizard and the program write it: the value in column 40.
inline QString Define(const QString& Name, const QString& Value)
{
    return QString(QStringLiteral("#define ") + Name).leftJustified(39) + QLatin1Char(' ') + Value;
}

// Lines as a header holds them, each ended by CR LF.
inline QByteArray Lines(const QStringList& Lines)
{
    return (Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The lines of a file that are not in the other, each side: "-" removed, "+" added.
inline QStringList ChangedLines(const QByteArray& Before, const QByteArray& After)
{
    const QStringList before = QString::fromLatin1(Before).split(QStringLiteral("\r\n"));
    const QStringList after = QString::fromLatin1(After).split(QStringLiteral("\r\n"));
    QStringList changed;
    for (const QString& line : before)
        if (!after.contains(line)) changed << QStringLiteral("-") + line;
    for (const QString& line : after)
        if (!before.contains(line)) changed << QStringLiteral("+") + line;
    return changed;
}

// What the user answers the symbols editor, in order: message boxes (Cancel once none is left; each
// box is kept as "caption|text") and symbol dialogs (name, value, file; none left is the user giving up).
// A dialog answers only the fields it lets the user change.
struct TEditorAnswers {
    QStringList Boxes;
    QList<QMessageBox::StandardButton> Answers;
    QList<QStringList> Dialogs;
    QStringList Offered; // the file list of the last dialog

    void Install(TFrameAtelierSymbols& Editor)
    {
        Editor.OnMessageBox = [this](const QString& Caption, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons,
                                     QMessageBox::StandardButton) {
            Boxes << Caption + QLatin1Char('|') + Text;
            return Answers.isEmpty() ? QMessageBox::Cancel : Answers.takeFirst();
        };
        Editor.OnExecuteEditSymbol = [this](TFormAtelierSymbolsEditSymbol& Dialog) {
            if (Dialogs.isEmpty()) return false;
            const QStringList answer = Dialogs.takeFirst();
            Offered = Dialog.Filenames();
            if (!Dialog.ValueOnly()) Dialog.SetSymbolName(answer.value(0));
            if (!Dialog.ValueOnly() && !Dialog.NameOnly()) Dialog.SetFilename(answer.value(2));
            if (!Dialog.NameOnly()) Dialog.SetValue(answer.value(1));
            return true;
        };
    }
};

} // namespace rcproject
