// The X tests run this test program a second time, on an X server of their own, so that Qt talks to a
// real X clipboard; the child knows itself by an environment variable.
#pragma once

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

inline bool IsXChild()
{
    return qEnvironmentVariableIsSet("ATELIER_DRAGDROP_X_CHILD");
}

// The copy of this program that copies a picture file's image as Qt programs do (QClipboard::setImage)
// and keeps the clipboard until it is ended.
inline bool IsXCopier()
{
    return qEnvironmentVariableIsSet("ATELIER_DRAGDROP_X_COPY_IMAGE");
}

inline int RunXCopier()
{
    QGuiApplication::clipboard()->setImage(QImage(qEnvironmentVariable("ATELIER_DRAGDROP_X_COPY_IMAGE")));
    QTextStream(stdout) << "ready" << Qt::endl;
    return QCoreApplication::exec();
}

// A private Xvfb on a free display, ended with the object.
class TXServer {
public:
    ~TXServer()
    {
        if (FServer.state() == QProcess::NotRunning) return;
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) FServer.kill();
        FServer.waitForFinished(5000);
    }
    // False when no display could be started.
    bool Start()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) return false;
        for (int number = 400 + QCoreApplication::applicationPid() % 300, tries = 0; tries < 20; ++number, ++tries) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
            FServer.start(server, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!FServer.waitForStarted(5000)) return false;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (!QTest::qWaitFor([&] { return QFile::exists(socket) || FServer.state() == QProcess::NotRunning; }, 10000) ||
                FServer.state() == QProcess::NotRunning) {
                FServer.waitForFinished(1000);
                continue; // taken by another server meanwhile
            }
            Display = QStringLiteral(":%1").arg(number);
            return true;
        }
        return false;
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), Display);
        return environment;
    }

    QString Display;

private:
    QProcess FServer;
};
