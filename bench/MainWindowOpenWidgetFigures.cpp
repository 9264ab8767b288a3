// Opens a module in the real main window twice, from File > Open (through the dialog seam) and as the
// command-line file, printing wall and CPU time of each: both paths should cost the same, since the
// status bar paints its progress only a few times a second.
// Usage: MainWindowOpenWidgetFigures [FILE]   (default: shell32.dll of the wine64 package)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "WidgetFigures.h"
#include "editors/koAtelierBinary.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "platform/PublishedProperties.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"
#include "app/main.h"
#include "views/koResourceViewGeneric.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <ctime>

namespace {
// Answers every File > Open with the one file it was made with and turns down every confirmation,
// warning and save, so the window never waits on a person; errors go to stderr beside the figures.
class TOpenPrompts : public IMainFormPrompts {
public:
    explicit TOpenPrompts(QString file) : FFile(std::move(file)) {}
    TAnswer Confirm(QWidget*, const QString&) override { return paNo; }
    bool Warning(QWidget*, const QString&, bool) override { return false; }
    void Information(QWidget*, const QString&) override {}
    void Error(QWidget*, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    bool ErrorConfirm(QWidget*, const QString&, const QString&) override { return false; }
    // Each call accepts, so every trigger of the menu action opens the same file again.
    bool ExecuteOpen(QWidget*, TOpenDialogState& state) override
    {
        state.FileName = FFile;
        return true;
    }
    bool ExecuteSave(QWidget*, TSaveModuleDialog&) override { return false; }
    bool ExecuteSaveFile(QWidget*, TOpenDialogState&) override { return false; }

private:
    QString FFile;
};

// Processor time of the whole process, all its threads counted, in seconds.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TFigure {
    double Wall, Cpu;
};

template <class F>
TFigure Measure(F&& run)
{
    QElapsedTimer wall;
    const double cpu = CpuSeconds();
    wall.start();
    run();
    // The events the open left queued are handled inside the measured span, so work the open posts
    // to the loop counts in both figures.
    QCoreApplication::processEvents();
    return {double(wall.nsecsElapsed()) / 1e9, CpuSeconds() - cpu};
}
} // namespace

int main(int argc, char* argv[])
{
    // Called before QApplication, which picks its platform as it is built.
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    const QString file = FiguresModuleFile(argc, argv);
    // No module to open: the program ends with no figures and a zero status.
    if (file.isEmpty()) return 0;
    PublishedProperties_Initialize();
    koResourcesKinds_Initialize();
    koResourceModuleRes_Initialize();
    koResourceModulePE_Initialize();
    koResourceViewGeneric_Initialize();
    koAtelierBinary_Initialize();
    SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    {
        TFormMain form(std::make_unique<TOpenPrompts>(file));
        form.show();
        // The first show's events are handled here, outside the first measured open.
        QCoreApplication::processEvents();
        const int rounds = 3;
        TFigure menu{0, 0}, commandLine{0, 0};
        // Each round runs both ways one after the other, so a slow moment of the machine falls on
        // both alike.
        for (int i = 0; i < rounds; ++i) {
            const TFigure m = Measure([&] { form.Action(QStringLiteral("ActionFileOpen"))->trigger(); });
            const TFigure c = Measure([&] { form.LoadFile(file); });
            // Each round adds a third of its figure, so after three rounds these hold means: 0.30,
            // 0.33 and 0.36 s add up to 0.33 s.
            menu = {menu.Wall + m.Wall / rounds, menu.Cpu + m.Cpu / rounds};
            commandLine = {commandLine.Wall + c.Wall / rounds, commandLine.Cpu + c.Cpu / rounds};
        }
        std::printf("%s (%lld bytes), mean of %d opens\n", qPrintable(QFileInfo(file).fileName()),
                    static_cast<long long>(QFileInfo(file).size()), rounds);
        std::printf("  File > Open:   %.3f s wall, %.3f s CPU\n", menu.Wall, menu.Cpu);
        std::printf("  command line:  %.3f s wall, %.3f s CPU\n", commandLine.Wall, commandLine.Cpu);
        // A command-line wall time of zero prints 0.00 rather than dividing by it.
        std::printf("  ratio (menu / command line): %.2f\n", commandLine.Wall > 0 ? menu.Wall / commandLine.Wall : 0.0);
        form.close();
    }
    koAtelier_Finalize();
    return 0;
}
