#include "Units.h"
#include "designer/Components.h"
#include "model/VersionInfo.h"
#include "platform/CrashHandler.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TerminateRequests.h"
#include "shell/koSplash.h"
#include "app/main.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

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

} // namespace

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Atelier"));
    const TVersionInfo version = ProgramVersionInfo();
    InstallCrashHandler(QStringLiteral("Atelier ") + TVersionInfo::VersionToString(version.FileVersion()));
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
        const QStringList arguments = QApplication::arguments().mid(1);
        TFormMain window;
        Components::SetApplicationMainForm(&window);
        window.SetCommandLine(arguments);
        if (arguments.isEmpty() && !DebuggerAttached() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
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
