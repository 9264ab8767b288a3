// A big script as a resource designer writes it (RcScriptEdit.h: about 5 MB in two languages, resource.h
// of 30,000 symbols, TEXTINCLUDE, winres.h) opened, one string edited and saved by the model as File > Open
// and File > Save drive it (every kind registered, no window), beside windres compiling the same script in
// the same run. The child, on a fresh copy of the files, reads the script (TCustomResourceModule::LoadFromFile,
// the compile included), changes one string, asks what the save would lose (KeptScriptLosses, as File >
// Save asks first) and saves over the script (SaveToFile). After the save the files beside the script are
// compared with the originals (only the string's line may change) and windres compiles the saved script.
// Then the child frees the module (close: what File > Open of another file and File > New do first).
// RcScriptEditWidgetFigures does the same through the main window.
// Five rounds, each windres and then the child as fresh processes; the medians.
// Usage: RcScriptEditFigures [SCALE]   (1: about 5 MB)
//        RcScriptEditFigures --measure SCRIPT ID [--open]   (the child, as the driver runs it; --open: the open
//                                                         alone, for a profiler run of what it holds)
//        RcScriptEditFigures --write FOLDER [SCALE]   (the script alone, for a profiler run of the child; prints its ID)
#include "PeerRatio.h"
#include "RcScriptEdit.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "platform/HugePages.h"
#include "platform/PublishedProperties.h"
#include "platform/UpdateGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace rcedit;

namespace {

double Seconds(const QElapsedTimer& Clock) { return double(Clock.nsecsElapsed()) / 1e9; }

// The child: open, edit, the save's question, save; the seconds of each on one line.
int Measure(const QString& Script, uint32_t ID, bool OpenOnly)
{
    InitializeModelUnits();
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = Cpu();
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(Script);
    const double open = Seconds(clock), cpuOpened = Cpu();
    // The open's peak (the process's so far): what File > Open of the script costs a user.
    rusage opened{};
    getrusage(RUSAGE_SELF, &opened);
    if (OpenOnly) {
        std::printf("%.3f %.3f %.1f\n", open, cpuOpened - cpuStart, double(opened.ru_maxrss) / 1024.0);
        // Left to the exit: a heap profiler lists what the open holds as what was never freed.
        (void)module.release();
        return 0;
    }
    clock.start();
    TResourceStringsString* string = nullptr;
    TCustomStringResourceItem* table = module ? FindTable(module.get(), ID, &string) : nullptr;
    if (!table) {
        std::printf("failed: the string %u is not in the module\n", ID);
        return 1;
    }
    {
        TUpdateGuard<TCustomResourceItem> batch(table);
        string->SetValue(EditedText(string->Value()));
    }
    const double edit = Seconds(clock);
    clock.start();
    const double cpuEdited = Cpu();
    const bool kept = TResourceModuleWriterRC::KeepsScript(module.get(), module->Encoding());
    const QStringList losses = kept ? TResourceModuleWriterRC::KeptScriptLosses(module.get()) : QStringList();
    const double ask = Seconds(clock);
    clock.start();
    try {
        module->SaveToFile(Script);
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    const double save = Seconds(clock), cpuSaved = Cpu();
    const int items = module->Items()->Count();
    clock.start();
    module.reset();
    const double close = Seconds(clock);
    std::printf("%.3f %.3f %.3f %.3f %d %s%s %.3f %.3f %.3f %.3f %.1f\n", open, edit, ask, save, items, kept ? "kept" : "written-anew",
                losses.isEmpty() ? "" : ",losses", cpuOpened - cpuStart, cpuSaved - cpuEdited, close, Cpu() - cpuSaved,
                double(opened.ru_maxrss) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program starts (app/main.cpp); windres, run by the driver, gets the settings it had.
    RestartWithHugePageHeap(argv);
    UseOneHeapForAllThreads();
    QCoreApplication app(argc, argv);
    if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "--open") == 0)) && std::strcmp(argv[1], "--measure") == 0)
        return Measure(QString::fromLocal8Bit(argv[2]), uint32_t(atoi(argv[3])), argc == 5);
    if (argc >= 3 && std::strcmp(argv[1], "--write") == 0) {
        const TWizardScript made = WriteScript(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::max(0.01, atof(argv[3])) : 1.0);
        std::printf("%s %u\n", qPrintable(made.Script), made.StringID);
        return 0;
    }
    const double scale = argc > 1 ? std::max(0.01, atof(argv[1])) : 1.0;
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original"));
    const TWizardScript made = WriteScript(original, scale);
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const bool peer = !Peer("x86_64-w64-mingw32-windres").isEmpty();
    if (!peer) std::printf("windres: not installed; the ratios stay empty\n");
    // Rounds of windres then the child, each a fresh process, the child on a fresh copy of the files: the
    // medians of each figure. The first compile of a process costs more than later ones; a user waits for it.
    constexpr int Rounds = 5;
    std::vector<double> wWall, wCpu, wPeak, open, edit, ask, save, openCpu, saveCpu, close, closeCpu, peak, openedPeak;
    QString folder, items, kept;
    for (int round = 0; round < Rounds; ++round) {
        if (peer) {
            const TRun w = Windres(made.Script, original, out);
            QFile::remove(original + QStringLiteral("/windres.res"));
            if (w.Ok) {
                wWall.push_back(w.Seconds);
                wCpu.push_back(w.CpuSeconds);
                wPeak.push_back(w.PeakMiB);
            }
        }
        folder = dir.filePath(QStringLiteral("model%1").arg(round));
        CopyFolder(original, folder);
        const TRun run = Run({QCoreApplication::applicationFilePath(), QStringLiteral("--measure"), folder + QStringLiteral("/app.rc"),
                              QString::number(made.StringID)},
                             out);
        const QList<QByteArray> f = run.Out.split(' ');
        if (!run.Ok || f.size() < 11) {
            std::printf("model: failed (%s)\n", run.Out.constData());
            return 1;
        }
        open.push_back(f[0].toDouble());
        edit.push_back(f[1].toDouble());
        ask.push_back(f[2].toDouble());
        save.push_back(f[3].toDouble());
        items = QString::fromLatin1(f[4]);
        kept = QString::fromLatin1(f[5]);
        openCpu.push_back(f[6].toDouble());
        saveCpu.push_back(f[7].toDouble());
        close.push_back(f[8].toDouble());
        closeCpu.push_back(f[9].toDouble());
        openedPeak.push_back(f[10].trimmed().toDouble());
        peak.push_back(run.PeakMiB);
        // The last round's files are checked below.
        if (round + 1 < Rounds) QDir(folder).removeRecursively();
    }
    const double windres = Median(wWall), windresCpu = Median(wCpu);
    if (!wWall.empty())
        std::printf("windres compile    %7.2f s (CPU %.2f s)  peak %6.1f MiB\n", windres, windresCpu, Median(wPeak));
    std::printf("model: %s items, script %s; medians of %d rounds, each a fresh process after windres's; the child's peak %.1f MiB "
                "(%.1f MiB when opened)\n",
                qPrintable(items), qPrintable(kept), Rounds, Median(peak), Median(openedPeak));
    const double openS = Median(open), saveS = Median(ask) + Median(save), openC = Median(openCpu), saveC = Median(saveCpu);
    PeerRatio::Record("RcScriptEditFigures", "open, wall", "windres", openS, windres, "wall s");
    PeerRatio::Record("RcScriptEditFigures", "open", "windres", openC, windresCpu, "CPU s");
    PeerRatio::Record("RcScriptEditFigures", "open's peak", "windres", Median(openedPeak), wPeak.empty() ? 0 : Median(wPeak), "MiB");
    PeerRatio::Record("RcScriptEditFigures", "save, wall", "windres", saveS, windres, "wall s");
    PeerRatio::Record("RcScriptEditFigures", "save", "windres", saveC, windresCpu, "CPU s");
    std::printf("  open             %7.2f s   / windres %s;  CPU %6.2f s / windres's %s   (aim at most 2)\n", openS,
                qPrintable(Ratio(openS, windres)), openC, qPrintable(Ratio(openC, windresCpu)));
    std::printf("  edit one string  %7.3f s\n", Median(edit));
    std::printf("  save             %7.2f s   / windres %s;  CPU %6.2f s / windres's %s   (aim at most 1; of it %.2f s asking what it "
                "would lose)\n",
                saveS, qPrintable(Ratio(saveS, windres)), saveC, qPrintable(Ratio(saveC, windresCpu)), Median(ask));
    std::printf("  close            %7.2f s   / windres %s;  CPU %6.2f s / windres's %s   (freeing the module)\n", Median(close),
                qPrintable(Ratio(Median(close), windres)), Median(closeCpu), qPrintable(Ratio(Median(closeCpu), windresCpu)));
    Check(original, folder, out, windres > 0);
    return 0;
}
