// Tests that need a real X server run their test program a second time on a private Xvfb (with a window
// manager when one is installed), so that Qt talks to the real X clipboard and to other X programs. The
// second copy knows itself by ATELIER_X_FILES, a folder for the files it exchanges with other programs.
// Another copy can also serve as a drag source that another process moves with the pointer.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QtCore/qtestsupport_core.h>
#include <QtWidgets/qtestsupport_widgets.h>
#include <QTextStream>
#include <QUrl>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace x_session_testing {

inline bool IsXChild()
{
    return qEnvironmentVariableIsSet("ATELIER_X_FILES");
}

// The folder the child shares with the parent.
inline QString XChildFile(const QString& Name)
{
    return QDir(qEnvironmentVariable("ATELIER_X_FILES")).filePath(Name);
}

// A private Xvfb that picks a free display itself and names it on its output; a window manager on it when
// asked and installed. Both end with the object.
class TPrivateDisplay {
public:
    ~TPrivateDisplay()
    {
        for (QProcess* process : {&FManager, &FServer}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(5000);
        }
    }
    bool Start(const QString& Size = QStringLiteral("640x480x24"), bool WindowManager = false)
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) return false;
        FServer.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), Size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!FServer.waitForStarted(5000)) return false;
        while (!FOutput.contains('\n') && FServer.waitForReadyRead(10000)) FOutput += FServer.readAllStandardOutput();
        if (!FOutput.contains('\n')) return false;
        Name = QStringLiteral(":") + QString::fromLatin1(FOutput.trimmed());
        const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (WindowManager && !manager.isEmpty()) {
            FManager.setProcessEnvironment(Environment());
            FManager.start(manager, {QStringLiteral("--sm-disable")});
            HasWindowManager = FManager.waitForStarted(5000);
            // Windows shown while the manager takes over the screen may be left unexposed: wait until it
            // announces itself on the root window.
            const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
            if (HasWindowManager && !xprop.isEmpty()) {
                HasWindowManager = QTest::qWaitFor([&] {
                    QProcess probe;
                    probe.setProcessEnvironment(Environment());
                    probe.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                    return probe.waitForFinished(5000) && probe.readAllStandardOutput().contains("window id");
                }, 10000);
            }
        }
        return true;
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), Name);
        // Without ctest's sharding of this program: a child would run only its share of the tests named.
        for (const char* shard : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
            environment.remove(QString::fromLatin1(shard));
        return environment;
    }
    // Runs the tests of this program that Filter names in a second copy on this display; its output.
    QString RunChild(const QString& Filter, const QString& Folder, int& ExitCode) const
    {
        QProcess child;
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("ATELIER_X_FILES"), Folder);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + Filter});
        if (!child.waitForFinished(180000)) child.kill();
        child.waitForFinished(5000);
        ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        return QString::fromLocal8Bit(child.readAll());
    }

    QString Name;
    bool HasWindowManager = false;

private:
    QProcess FServer;
    QProcess FManager;
    QByteArray FOutput;
};

// Waits for a started process to end while this program answers the X server's questions (about its
// clipboard, a drag...); false when it did not end within the time.
inline bool FinishServing(QProcess& Process, int Milliseconds = 20000)
{
    return QTest::qWaitFor([&] { return Process.state() == QProcess::NotRunning; }, Milliseconds);
}

// Runs a tool to its end while this program answers the X server; its standard output, or a null array
// when it failed.
inline QByteArray RunServing(const QString& Program, const QStringList& Arguments, QString* Errors = nullptr)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(Program), Arguments);
    const bool ended = FinishServing(process);
    if (!ended) process.kill();
    if (Errors) *Errors = QString::fromLocal8Bit(process.readAllStandardError());
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

// xclip on the clipboard selection.
inline QByteArray Xclip(const QStringList& Arguments, QString* Errors = nullptr)
{
    return RunServing(QStringLiteral("xclip"), QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + Arguments, Errors);
}

// xdotool; true when it succeeded.
inline bool Xdotool(const QStringList& Arguments)
{
    return !RunServing(QStringLiteral("xdotool"), Arguments).isNull();
}

// --- A drag source in another process ---

// The copy of the test program that offers files to drag: ATELIER_X_DRAG_FILES names them, one a line.
inline bool IsXDragSource()
{
    return qEnvironmentVariableIsSet("ATELIER_X_DRAG_FILES") || qEnvironmentVariableIsSet("ATELIER_X_DRAG_IMAGE") ||
           qEnvironmentVariableIsSet("ATELIER_X_COPY_IMAGE");
}

// A window that starts a drag of the files when pressed. It writes "ready <x> <y>" (the screen point to
// press) once shown, "action <n>" each time the target's answer changes the drag's action, and "result <n>"
// with the action the drag ended with (Qt::DropAction values: the target's last answer before the drop,
// since Qt ends the drag without waiting for the drop's outcome). It runs until it is ended.
class TXDragSourceWindow : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        if (qEnvironmentVariableIsSet("ATELIER_X_DRAG_IMAGE")) {
            // A picture as Qt programs drag one: Qt offers it in its image types (PNG, BMP, ...).
            data->setImageData(QImage(qEnvironmentVariable("ATELIER_X_DRAG_IMAGE")));
        } else {
            QList<QUrl> urls;
            for (const QString& file : qEnvironmentVariable("ATELIER_X_DRAG_FILES").split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                urls << QUrl::fromLocalFile(file);
            data->setUrls(urls);
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction Action) { Say(QStringLiteral("action %1").arg(int(Action))); });
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        // The target reads the data after the drag has ended here: the window stays to serve it.
        Say(QStringLiteral("result %1").arg(int(result)));
    }

public:
    static void Say(const QString& Line)
    {
        QTextStream out(stdout);
        out << Line << '\n';
        out.flush();
    }
};

// The target's last word on a drop, which Qt's own drag ignores: XdndFinished carries whether the drop was
// taken and with which action. Written as "finished <accepted> <xdnd action atom name>".
class TXdndFinishedReporter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(Message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* message = static_cast<const xcb_client_message_event_t*>(Message);
        if (message->type != Atom("XdndFinished")) return false;
        const bool accepted = (message->data.data32[1] & 1) != 0;
        TXDragSourceWindow::Say(QStringLiteral("finished %1 %2").arg(int(accepted)).arg(AtomName(message->data.data32[2])));
        return false;
    }

private:
    static xcb_connection_t* Connection()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }
    static xcb_atom_t Atom(const char* Name)
    {
        xcb_connection_t* c = Connection();
        if (!c) return XCB_NONE;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(Name)), Name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }
    static QString AtomName(xcb_atom_t Atom)
    {
        xcb_connection_t* c = Connection();
        if (!c || Atom == XCB_NONE) return QStringLiteral("None");
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, Atom), nullptr);
        const QString name = reply ? QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : QString();
        free(reply);
        return name;
    }
};

// The drag source's whole run, in place of the tests.
inline int RunXDragSource()
{
    // Other programs hold pictures of any size: Qt's reader refuses those past 128 MB unless told.
    QImageReader::setAllocationLimit(0);
    if (qEnvironmentVariableIsSet("ATELIER_X_COPY_IMAGE")) {
        // A Qt program's copy of a picture: it owns the clipboard until it ends.
        QGuiApplication::clipboard()->setImage(QImage(qEnvironmentVariable("ATELIER_X_COPY_IMAGE")));
        TXDragSourceWindow::Say(QStringLiteral("ready 0 0"));
        return QCoreApplication::exec();
    }
    TXdndFinishedReporter finished;
    QCoreApplication::instance()->installNativeEventFilter(&finished);
    TXDragSourceWindow window;
    window.setWindowTitle(QStringLiteral("drag source"));
    window.setGeometry(20, 40, 120, 120);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 20000)) return 2;
    // The window manager may still move it: the point is taken once the position has settled.
    QPoint last;
    static_cast<void>(QTest::qWaitFor([&] {
        const QPoint now = window.mapToGlobal(window.rect().center());
        const bool settled = now == last;
        last = now;
        return settled;
    }, 300));
    TXDragSourceWindow::Say(QStringLiteral("ready %1 %2").arg(last.x()).arg(last.y()));
    return QCoreApplication::exec();
}

// A drag source started from a test: drags its files with the real pointer to a screen point.
class TXDragSource {
public:
    ~TXDragSource()
    {
        if (FProcess.state() == QProcess::NotRunning) return;
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    bool Start(const QStringList& Files) { return Start(QStringLiteral("ATELIER_X_DRAG_FILES"), Files.join(QLatin1Char('\n'))); }
    // A drag of the picture in the file, given as image data.
    bool StartImage(const QString& File) { return Start(QStringLiteral("ATELIER_X_DRAG_IMAGE"), File); }
    // No drag: the program copies the picture in the file to the clipboard (QClipboard::setImage) and stays.
    bool StartCopy(const QString& File) { return Start(QStringLiteral("ATELIER_X_COPY_IMAGE"), File); }
    bool Start(const QString& Variable, const QString& Value)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(Variable, Value);
        FProcess.setProcessEnvironment(environment);
        FProcess.start(QCoreApplication::applicationFilePath(), {});
        const QStringList ready = WaitForLine(QStringLiteral("ready"));
        if (ready.size() != 3) return false;
        FPress = QPoint(ready[1].toInt(), ready[2].toInt());
        return true;
    }
    // Presses on the source and moves the pointer to Target in steps; true once the target has accepted
    // the drag there (its answer reached the source).
    bool DragTo(const QPoint& Target)
    {
        if (!DragOver(Target)) return false;
        for (QStringList line; !(line = WaitForLine(QStringLiteral("action"))).isEmpty();)
            if (line.value(1).toInt() != Qt::IgnoreAction) return true;
        return false;
    }
    // Presses on the source and moves the pointer to Target in steps, whatever the target answers.
    bool DragOver(const QPoint& Target)
    {
        if (!Move(FPress) || !Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")})) return false;
        constexpr int steps = 6;
        for (int i = 1; i <= steps; ++i)
            if (!Move(FPress + (Target - FPress) * i / steps)) return false;
        // A drag that is being answered: the last step, once more, so that the target has a move at Target.
        return Move(Target + QPoint(1, 0)) && Move(Target);
    }
    // Moves the pointer on while the drag goes on.
    bool Move(const QPoint& Point)
    {
        return Xdotool({QStringLiteral("mousemove"), QString::number(Point.x()), QString::number(Point.y())});
    }
    // Releases the button; the drag's action as the source has it, or -1 when the drag did not end.
    int Drop()
    {
        if (!Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")})) return -1;
        const QStringList result = WaitForLine(QStringLiteral("result"));
        return result.size() == 2 ? result[1].toInt() : -1;
    }
    // Whether the target took the drop, as its XdndFinished says; -1 when none came.
    int Taken() { return WaitForLine(QStringLiteral("finished")).value(1, QStringLiteral("-1")).toInt(); }
    QString Errors() { return QString::fromLocal8Bit(FProcess.readAllStandardError()); }

private:
    // The next line of the source's output that starts with Word, split at blanks; empty after 20 s.
    QStringList WaitForLine(const QString& Word)
    {
        QStringList found;
        static_cast<void>(QTest::qWaitFor([&] {
            while (FProcess.canReadLine()) {
                const QStringList line = QString::fromLocal8Bit(FProcess.readLine()).trimmed().split(QLatin1Char(' '));
                if (line.value(0) == Word) {
                    found = line;
                    return true;
                }
            }
            return FProcess.state() == QProcess::NotRunning && !FProcess.canReadLine();
        }, 20000));
        return found;
    }

    QProcess FProcess;
    QPoint FPress;
};

} // namespace x_session_testing
