// The big script of RcScriptEditFigures (RcScriptEdit.h: about 5 MB in two languages, resource.h of 30,000
// symbols) through the main window as it ships, beside windres compiling the same script in the same run:
// File > Open, the string chosen in the tree and changed in the strings editor (F2, text, Enter), File >
// Save, in a child on a fresh copy of the files (IdentifiersPageWidgetFigures times the same script's
// Identifiers page). For each step the wall time, the child's CPU time (every thread) and the longest
// stretch the window's thread was busy (the largest gap between the ticks of a 1 ms timer on it). After the save the files beside the script are compared with the originals and windres
// compiles the saved script.
// Usage: RcScriptEditWidgetFigures [SCALE]   (1: about 5 MB)
//        RcScriptEditWidgetFigures --window SCRIPT ID   (the child, as the driver runs it)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "../app/Units.h"
#include "MainWindowFigures.h"
#include "PeerRatio.h"
#include "WidgetFigures.h"
#include "RcScriptEdit.h"
#include "editors/koAtelierStrings.h"
#include "shell/koListView.h"
#include "kinds/koResourceModuleRC.h"
#include "platform/HugePages.h"
#include "shell/koAtelierFrame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace rcedit;

namespace {

double Seconds(const QElapsedTimer& Clock) { return double(Clock.nsecsElapsed()) / 1e9; }

void KeyClick(QWidget* Target, int Key)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &release);
}

// The window child: File > Open, the string changed in its editor, File > Save. For each step its wall
// time (the gesture and the window settling) and the longest busy stretch of the window's thread.
int WindowCase(const QString& Script, uint32_t ID)
{
    InitializeUnits();
    {
        auto prompts = std::make_unique<TFiguresPrompts>(Script, true);
        TFiguresPrompts* told = prompts.get();
        auto form = std::make_unique<TFormMain>(std::move(prompts));
        form->resize(1200, 800);
        form->show();
        Idle(300);
        TBusyMeter busy;
        QElapsedTimer clock;
        double openWall = 0, editWall = 0, saveWall = 0;
        clock.start();
        double cpu = Cpu();
        FromTheLoop(
            [&] {
                form->findChild<QAction*>(QStringLiteral("ActionFileOpen"))->trigger();
                openWall = Seconds(clock);
            },
            0);
        Idle(300);
        const double openBusy = busy.TakeLongestMs(), openCpu = Cpu() - cpu;
        TFrameAtelier* atelier = form->FrameAtelier();
        TCustomResourceModule* module = atelier->ResourceModule();
        TResourceStringsString* string = nullptr;
        TCustomStringResourceItem* table = module ? FindTable(module, ID, &string) : nullptr;
        if (!table) {
            std::printf("failed: not opened (%s)\n", qPrintable(told->Errors.join(QStringLiteral("; "))));
            return 1;
        }
        const QString wanted = EditedText(string->Value());
        clock.start();
        FromTheLoop([&] { atelier->SelectResourceItem(table); }, 0);
        if (atelier->SelectPending()) FromTheLoop([&] { atelier->TimerSelectTimer(); }, 0);
        // The window owns the editor: no reference is kept past this look.
        auto* frame = [&]() -> TFrameAtelierStrings* {
            IResourceItemEditorPtr editor = atelier->GetResourceItemEditor();
            return editor ? dynamic_cast<TFrameAtelierStrings*>(editor->GetControl()) : nullptr;
        }();
        if (!frame) {
            std::printf("failed: no strings editor\n");
            return 1;
        }
        int row = 0;
        while (row < table->Strings()->Count() && table->Strings()->Items(row) != string) ++row;
        FromTheLoop(
            [&] {
                TStringsListView* list = frame->ListViewStrings;
                list->SetSelected(row);
                KeyClick(list, Qt::Key_F2);
                auto* edit = static_cast<QLineEdit*>(list->Editor()->GetControl());
                edit->setText(wanted);
                KeyClick(edit, Qt::Key_Return);
                editWall = Seconds(clock);
            },
            0);
        Idle(300);
        const double editBusy = busy.TakeLongestMs();
        if (FindTable(module, ID, &string) != table || string->Value() != wanted) {
            std::printf("failed: the edit did not reach the string\n");
            return 1;
        }
        clock.start();
        cpu = Cpu();
        FromTheLoop(
            [&] {
                form->findChild<QAction*>(QStringLiteral("ActionFileSave"))->trigger();
                saveWall = Seconds(clock);
            },
            0);
        Idle(300);
        const double saveBusy = busy.TakeLongestMs(), saveCpu = Cpu() - cpu;
        const QString outcome = !told->Errors.isEmpty() ? QStringLiteral("error: ") + told->Errors.join(QStringLiteral("; "))
                                : module->Modified()    ? QStringLiteral("not saved")
                                : told->Warnings.isEmpty() ? QStringLiteral("saved")
                                                           : QStringLiteral("saved after a warning");
        // The figures are out before the window closes: a fault in the close must not take them along.
        std::printf("%.3f %.0f %.3f %.0f %.3f %.0f %.3f %.3f %s\n", openWall, openBusy, editWall, editBusy, saveWall, saveBusy, openCpu, saveCpu,
                    qPrintable(QString(outcome).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        FromTheLoop([&] { form->close(); });
        form.reset();
    }
    FinalizeUnits();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program starts (app/main.cpp); windres, run by the driver, gets the settings it had.
    RestartWithHugePageHeap(argv);
    UseOneHeapForAllThreads();
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--window") == 0) return WindowCase(QString::fromLocal8Bit(argv[2]), uint32_t(atoi(argv[3])));
    const double scale = argc > 1 ? std::max(0.01, atof(argv[1])) : 1.0;
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString original = dir.filePath(QStringLiteral("original"));
    const TWizardScript made = WriteScript(original, scale);
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    double windresCpu = 0;
    const double windres = WindresSeconds(made.Script, original, out, &windresCpu);

    const QString folder = dir.filePath(QStringLiteral("window"));
    CopyFolder(original, folder);
    const TRun run = Run({QCoreApplication::applicationFilePath(), QStringLiteral("--window"), folder + QStringLiteral("/app.rc"),
                          QString::number(made.StringID)},
                         out);
    QByteArray figures = run.Out;
    for (const QByteArray& line : run.Out.split('\n'))
        if (!line.trimmed().isEmpty()) figures = line;
    const QList<QByteArray> f = figures.split(' ');
    if (!run.Ok) {
        // Its figures, when it printed them, are still worth reading; how it ended says where it failed.
        std::printf("window: the child failed (%s)%s: %s\n  its last errors: %s\n", qPrintable(Ending(run)),
                    f.size() >= 9 ? " after the save, in the window's close" : "", run.Out.constData(), run.ErrorsTail.constData());
    }
    if (f.size() < 9) return 1;
    std::printf("main window: the child %.2f s, peak %.1f MiB: %s\n", run.Seconds, run.PeakMiB, f.mid(8).join(' ').constData());
    const double openCpu = f[6].toDouble(), saveCpu = f[7].toDouble();
    std::printf("  File > Open      %7.2f s   / windres %s;  CPU %6.2f s / windres's %s   busy at most %6.0f ms at a stretch (aim 1000)\n",
                f[0].toDouble(), qPrintable(Ratio(f[0].toDouble(), windres)), openCpu, qPrintable(Ratio(openCpu, windresCpu)),
                f[1].toDouble());
    std::printf("  edit in editor   %7.2f s                                            busy at most %6.0f ms\n", f[2].toDouble(),
                f[3].toDouble());
    std::printf("  File > Save      %7.2f s   / windres %s;  CPU %6.2f s / windres's %s   busy at most %6.0f ms at a stretch\n",
                f[4].toDouble(), qPrintable(Ratio(f[4].toDouble(), windres)), saveCpu, qPrintable(Ratio(saveCpu, windresCpu)),
                f[5].toDouble());
    if (windresCpu > 0) {
        PeerRatio::Record("RcScriptEditWidgetFigures", "File > Open through the window", "windres compiling the script", openCpu, windresCpu, "CPU s");
        PeerRatio::Record("RcScriptEditWidgetFigures", "File > Save through the window", "windres compiling the script", saveCpu, windresCpu, "CPU s");
    }
    Check(original, folder, out, windres > 0);
    return run.Ok ? 0 : 1;
}
