// The X tests run this test program a second time, on an X server of their own, so that Qt talks to a
// real X clipboard; the child knows itself by an environment variable.
#pragma once

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QTextStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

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
        // Without ctest's sharding of this program: a child would run only its share of the tests named.
        for (const char* shard : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
            environment.remove(QString::fromLatin1(shard));
        return environment;
    }

    QString Display;

private:
    QProcess FServer;
};

// Runs the child test on the display; Expect is what it should find (Expected() in the child).
inline void RunChild(TXServer& Server, const char* ChildTest, const QString& Expect)
{
    QProcess child;
    QProcessEnvironment environment = Server.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_EXPECT"), QString::fromLatin1(Expect.toUtf8().toHex()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(ChildTest)});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Every test the filter names ran and passed: none skipped.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]")) && !output.contains(QStringLiteral("[  SKIPPED ]")))
        << output.toStdString();
}

inline QString Expected()
{
    return QString::fromUtf8(QByteArray::fromHex(qgetenv("ATELIER_DRAGDROP_X_EXPECT")));
}

// Drags a link with its title from another X program (x_link_drag_source) to the screen point while this
// program answers; what the source was told: "finished <accepted>" after a drop, "refused" when the
// target turned the drag down before it was dropped.
inline QString DragLinkFromXSource(const QPoint& At, const QString& Url, const QString& Title)
{
    QProcess source;
    source.start(QStringLiteral(ATELIER_X_LINK_SOURCE), {QString::number(At.x()), QString::number(At.y()), Url, Title});
    if (!QTest::qWaitFor([&] { return source.state() == QProcess::NotRunning; }, 30000)) {
        source.kill();
        source.waitForFinished(5000);
        return QStringLiteral("no answer");
    }
    return QString::fromLatin1(source.readAllStandardOutput()).trimmed();
}
