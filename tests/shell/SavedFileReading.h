// Saved files read back by readers of the tests' own: a RES record by the tests' RES reader, a manifest
// by xmllint.
#pragma once

#include "MainWindowTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The data of the RES record of that type ("#24"); empty when there is none.
inline QByteArray RecordOf(const QString& Res, const char* Type)
{
    for (const TResRecord& record : ReadResRecords(ReadAll(Res)))
        if (record.Type == QLatin1String(Type)) return record.Data;
    return {};
}

// xmllint's answer to an XPath expression over a manifest's bytes.
inline QString XPath(const QByteArray& Bytes, const QString& Expression)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("manifest.xml"));
    if (!WriteAll(file, Bytes)) return QStringLiteral("(not written)");
    const TPeerToolResult run = RunPeerTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), Expression, file});
    return QString::fromUtf8(run.Out).trimmed();
}
