#pragma once
// What the programs that measure the main window share: an offscreen platform unless one is set, and
// the module they open.
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cstdio>

// Call before the application object is made.
inline void UseOffscreenPlatformUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The first argument, else Default (wine's shell32.dll); empty, after saying so, when the file is not there.
inline QString FiguresModuleFile(int argc, char* argv[],
                                 const QString& Default = QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll"))
{
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : Default;
    if (QFileInfo::exists(file)) return file;
    std::printf("%s not found: nothing measured\n", qPrintable(file));
    return {};
}
