#include "Units.h"
#include "designer/Components.h"
#include "model/VersionInfo.h"
#include "platform/CrashHandler.h"
#include "platform/Exceptions.h"
#include "platform/HugePages.h"
#include "platform/SysUtils.h"
#include "platform/TerminateRequests.h"
#include "shell/koSplash.h"
#include "app/main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
// Qt must not see an exception leave an event handler: ordinary ones go to the window's exception filter.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* Receiver, QEvent* Event) override
    {
        try {
            return QApplication::notify(Receiver, Event);
        } catch (...) {
            if (!HandleApplicationException(std::current_exception())) throw;
            return false;
        }
    }
};

void DescribeCommandLine(QCommandLineParser& Parser)
{
    Parser.setApplicationDescription(
        QStringLiteral("Edits the resources of Windows modules (exe, dll, ...), RES files and resource scripts."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    Parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Modules, RES files or resource scripts to open, each in a window of its own."),
                                 QStringLiteral("[files...]"));
}

void NameProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Atelier"));
    const TVersionInfo version = ProgramVersionInfo();
    QCoreApplication::setApplicationVersion(TVersionInfo::VersionToString(version.FileVersion()));
}

// The options the window application takes for itself (and removes before the full parse), with a value
// name for those that take the next argument. Those with a description apply here and --help-all lists
// them; the others are taken (so they are no unknown option) but do nothing on this platform.
struct TWindowSystemOption {
    const char* Name;
    const char* Value;
    const char* Description;
};
const TWindowSystemOption WindowSystemOptions[] = {
    {"platform", "platformName[:options]", "The window system plugin to use (xcb, wayland, offscreen, ...)."},
    {"platformpluginpath", "path", "The folder of the window system plugins."},
    {"platformtheme", "theme", "The platform theme to use."},
    {"plugin", "plugin", "An additional plugin to load; may be given more than once."},
    {"qwindowgeometry", "geometry", "The main window's geometry, as X11 writes it: 800x600+50+50."},
    {"qwindowicon", "icon", "The windows' default icon."},
    {"qwindowtitle", "title", "The main window's title."},
    {"reverse", nullptr, "Lays out the windows from right to left."},
    {"session", "session", "Restores the program from an earlier session of the desktop."},
    {"style", "style", "The widget style (Fusion, ...)."},
    {"stylesheet", "file", "A style sheet for the widgets."},
    {"widgetcount", nullptr, "Prints the number of widgets left at the end."},
    {"qmljsdebugger", "value", "Activates the QML/JS debugger with a port: port:1234[,block]."},
    {"display", "display", "The X display to use, in place of $DISPLAY."},
    {"geometry", "geometry", "The same as --qwindowgeometry (X11)."},
    {"title", "title", "The same as --qwindowtitle (X11)."},
    {"name", "name", "The instance name the X11 window manager sees."},
    {"visual", "id", "The X11 visual to use."},
    {"nograb", nullptr, "Never grabs the mouse (useful in a debugger; X11)."},
    {"dograb", nullptr, "Grabs the mouse even when run in a debugger (X11)."},
    {"qwindowscreen", "screen", nullptr},
    {"fontengine", "engine", nullptr},
    {"ncols", "count", nullptr},
    {"sync", nullptr, nullptr},
    {"cmap", nullptr, nullptr},
    {"testability", nullptr, nullptr},
};

// Listed: with their descriptions where they apply (--help-all); else taken without a word in the help.
void DescribeWindowSystemOptions(QCommandLineParser& Parser, bool Listed = false)
{
    for (const TWindowSystemOption& o : WindowSystemOptions) {
        QCommandLineOption option(QString::fromLatin1(o.Name), QString::fromLatin1(o.Description), QString::fromLatin1(o.Value));
        if (!Listed || !o.Description) option.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(option);
    }
}

// Why the window system the window application would ask for cannot be there, or nothing: without this the
// window application aborts with a message about its plugins. Platforms that need no display pass.
QString MissingDisplay(const QCommandLineParser& Parser)
{
    QString platform = Parser.value(QStringLiteral("platform"));
    if (platform.isEmpty()) platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    platform = platform.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(';'), 0, 0);
    const bool x = !qEnvironmentVariableIsEmpty("DISPLAY") || Parser.isSet(QStringLiteral("display"));
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool missing = platform.isEmpty() ? !x && !wayland
                         : platform == QLatin1String("xcb") ? !x
                         : platform.startsWith(QLatin1String("wayland")) ? !wayland
                                                                         : false;
    if (!missing) return {};
    return QStringLiteral("Atelier cannot show its window: no display is set (DISPLAY and WAYLAND_DISPLAY are empty). "
                          "Run it on a desktop, or give -platform offscreen to run without one.");
}

// Every option that needs no window system is answered (and ends the program) before one is needed: over
// ssh or in a script there is none, and the window application aborts without one. --help, --help-all and
// --version answer; an option nobody knows is refused here, with the window application's options known.
// The full parse waits for the window application, which takes its own options out of the arguments first.
void AnswerOptionsWithoutWindows(int& Argc, char** Argv)
{
    QCoreApplication app(Argc, Argv);
    NameProgram();
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    DescribeWindowSystemOptions(parser);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(QStringLiteral("version"))) {
        QCommandLineParser answer;
        DescribeCommandLine(answer);
        // --help-all adds the window application's options that apply here: without a window application
        // (there may be no display) the parser itself knows only the core application's.
        if (parser.isSet(QStringLiteral("help-all"))) DescribeWindowSystemOptions(answer, true);
        answer.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("version"))) answer.showVersion();
        answer.showHelp(0);
    }
    if (!parsed) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        std::exit(1);
    }
    if (const QString missing = MissingDisplay(parser); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        std::exit(1);
    }
}

// The files named on the command line; an unknown option is answered here and ends the program.
QStringList ParseCommandLine(const QApplication& App)
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(App);
    return parser.positionalArguments();
}

// Why each named file cannot be opened, one line each: nothing when all can.
QStringList CommandLineErrors(const QStringList& Files)
{
    QStringList errors;
    for (const QString& file : Files) {
        const QFileInfo info(file);
        if (!info.exists())
            errors << QStringLiteral("Cannot open \"%1\": there is no such file.").arg(QDir::toNativeSeparators(file));
        else if (info.isDir())
            errors << QStringLiteral("Cannot open \"%1\": it is a folder.").arg(QDir::toNativeSeparators(file));
    }
    return errors;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread or allocation the restart would throw away.
    RestartWithHugePageHeap(argv);
    UseOneHeapForAllThreads();
    AnswerOptionsWithoutWindows(argc, argv);
    TApplication app(argc, argv);
    NameProgram();
    const QStringList files = ParseCommandLine(app);
    if (const QStringList errors = CommandLineErrors(files); !errors.isEmpty()) {
        for (const QString& error : errors) std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // A window holds one module: the first file opens in this one, each other file in a program of its own.
    for (const QString& file : files.mid(1))
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--"), QFileInfo(file).absoluteFilePath()}))
            std::fprintf(stderr, "Cannot start another Atelier for \"%s\".\n", qPrintable(QDir::toNativeSeparators(file)));
    InstallCrashHandler(QStringLiteral("Atelier ") + QApplication::applicationVersion());
    SetCrashReportHook([](const QString& report, const QString& what) {
        QMessageBox::critical(nullptr, QStringLiteral("Atelier"),
                              QStringLiteral("Atelier met an error it cannot recover from:\n%1\n\nA report was written to\n%2")
                                  .arg(what, report));
    });
    InitializeUnits();
    // A request to end (SIGTERM, SIGINT) quits the event loop, so the window saves its settings on the way
    // out (or asks to save changes, and may be told to stay).
    TTerminateRequests terminate([] { QApplication::quit(); });
    int result;
    {
        TFormMain window;
        Components::SetApplicationMainForm(&window);
        window.SetCommandLine(files.mid(0, 1));
        if (files.isEmpty() && !DebuggerAttached() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
            auto* splash = new TFormSplash(nullptr);
            splash->setAttribute(Qt::WA_DeleteOnClose);
            try {
                splash->Execute(true, QStringLiteral("SPLASH"), QStringLiteral("PNG"));
            } catch (const Exception&) {
                delete splash;
            }
            window.setAttribute(Qt::WA_ShowWithoutActivating);
        }
        window.show();
        // A main thread that stops answering for a minute leaves a report.
        SetFreezeTimeout(60000);
        // Reports that earlier runs left behind are offered once.
        QTimer::singleShot(0, &window, [&window] {
            for (const QString& report : PendingCrashReports()) {
                QMessageBox::information(&window, QStringLiteral("Atelier"),
                                         QStringLiteral("Atelier ended unexpectedly last time. A report was written to\n%1").arg(report));
                DismissCrashReport(report);
            }
        });
        result = QApplication::exec();
    }
    FinalizeUnits();
    UninstallCrashHandler();
    return result;
}
