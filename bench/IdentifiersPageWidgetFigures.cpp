// The Identifiers page of a project of N #defines through the main window as it ships: each run is a child
// process that opens a script of N defines as File > Open does, then chooses the symbols item in the tree
// as a click does, and prints the time from the click to the page shown (the editor in its pane, painted,
// its list holding every row), to the page complete (rows in their order, the in-use column filled), and
// the longest stretch the window's thread was busy meanwhile (the largest gap between the ticks of a 1 ms
// timer on that thread) with the thread's own processor time in it. Medians of the runs, with the load
// average before and after.
// Usage: IdentifiersPageWidgetFigures [--runs R] [N...]   (default 3 runs of 50000 and 200000)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "../app/Units.h"
#include "ChildRun.h"
#include "MainWindowFigures.h"
#include "WidgetFigures.h"
#include "app/main.h"
#include "editors/koAtelierSymbols.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourcesModule.h"
#include "platform/HugePages.h"
#include "shell/koAtelierFrame.h"
#include "shell/koListView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The processor time of the calling thread, in ms.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

TSymbolsResourceItem* SymbolsItem(TCustomResourceModule* Module)
{
    if (!Module) return nullptr;
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* symbols = qobject_cast<TSymbolsResourceItem*>(item)) return symbols;
    return nullptr;
}

// The child: opens File, waits for the open to end, clicks the symbols item. Prints "shown complete busy cpu rows".
int OneCase(const QString& File)
{
    InitializeUnits();
    int result = 0;
    {
        auto form = std::make_unique<TFormMain>(std::make_unique<TFiguresPrompts>(File));
        form->resize(1200, 800);
        form->show();
        Idle(300);
        FromTheLoop([&] { form->findChild<QAction*>(QStringLiteral("ActionFileOpen"))->trigger(); });
        TFrameAtelier* atelier = form->FrameAtelier();
        QElapsedTimer wait;
        wait.start();
        while (!SymbolsItem(atelier->ResourceModule()) && wait.elapsed() < 300000) Idle(50);
        TSymbolsResourceItem* item = SymbolsItem(atelier->ResourceModule());
        if (!item) {
            std::printf("0 0 0 0 not opened\n");
            result = 1;
        } else {
            Idle(500);
            TBusyMeter busy;
            QElapsedTimer clock;
            double shown = 0, complete = 0;
            const double cpuBefore = ThreadCpuMs();
            TFrameAtelierSymbols* page = nullptr;
            FromTheLoop(
                [&] {
                    clock.start();
                    atelier->SelectResourceItem(item);
                },
                0);
            const int expected = item->Module()->Symbols()->Count();
            const auto rows = [&] { return page ? page->ListViewSymbols->model()->rowCount() : 0; };
            while (clock.elapsed() < 300000) {
                if (atelier->SelectPending()) atelier->TimerSelectTimer();
                IResourceItemEditorPtr editor = atelier->GetResourceItemEditor();
                page = editor ? dynamic_cast<TFrameAtelierSymbols*>(editor->GetControl()) : nullptr;
                if (page && page->isVisible() && rows() > 0) {
                    page->grab();
                    if (shown == 0) shown = double(clock.nsecsElapsed()) / 1e6;
                    if (!page->SymbolsPending()) {
                        complete = double(clock.nsecsElapsed()) / 1e6;
                        break;
                    }
                }
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            const double longest = busy.TakeLongestMs();
            std::printf("%.0f %.0f %.0f %.0f %d of %d\n", shown, complete, longest, ThreadCpuMs() - cpuBefore, rows(), expected);
        }
        std::fflush(stdout);
        FromTheLoop([&] { form->close(); }, 0);
        form.reset();
    }
    FinalizeUnits();
    return result;
}

bool WriteScript(const QString& Path, int Defines)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray text;
    text.reserve(Defines * 26);
    for (int i = 0; i < Defines; ++i) text += "#define SYM" + QByteArray::number(i) + ' ' + QByteArray::number(i) + '\n';
    text += "STRINGTABLE\nBEGIN\n 1 \"x\"\nEND\n";
    return file.write(text) == text.size();
}

QString Load()
{
    double load[3] = {0, 0, 0};
    return getloadavg(load, 3) == 3 ? QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 1).arg(load[1], 0, 'f', 1).arg(load[2], 0, 'f', 1)
                                    : QStringLiteral("?");
}

double Median(std::vector<double> Values)
{
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    RestartWithHugePageHeap(argv);
    UseOneHeapForAllThreads();
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0) return OneCase(QString::fromLocal8Bit(argv[2]));
    int runs = 3;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {50000, 200000};
    QTemporaryDir folder;
    std::printf("Identifiers page: click to shown, to complete, longest busy stretch of the window's thread (ms), median of %d fresh processes\n",
                runs);
    for (const int size : sizes) {
        const QString script = folder.filePath(QStringLiteral("defs%1.rc").arg(size));
        if (!WriteScript(script, size)) {
            std::printf("%d defines: cannot write %s\n", size, qPrintable(script));
            continue;
        }
        const QString before = Load();
        std::vector<double> shown, complete, busy, cpu;
        QString rows;
        for (int r = 0; r < runs; ++r) {
            const TRun run = Run({QCoreApplication::applicationFilePath(), QStringLiteral("--case"), script},
                                 folder.filePath(QStringLiteral("out.txt")));
            const QList<QByteArray> fields = run.Out.trimmed().split(' ');
            if (!run.Ok || fields.size() < 5) {
                std::printf("%d defines: run failed (%s) %s\n", size, qPrintable(Ending(run)), run.ErrorsTail.constData());
                continue;
            }
            shown.push_back(fields[0].toDouble());
            complete.push_back(fields[1].toDouble());
            busy.push_back(fields[2].toDouble());
            cpu.push_back(fields[3].toDouble());
            rows = QString::fromLatin1(fields.mid(4).join(' '));
        }
        std::printf("%7d defines: shown %6.0f ms, complete %6.0f ms, busy at most %6.0f ms (max %.0f), window thread's own time %6.0f ms; "
                    "rows %s; load %s -> %s\n",
                    size, Median(shown), Median(complete), Median(busy), busy.empty() ? 0.0 : *std::max_element(busy.begin(), busy.end()),
                    Median(cpu), qPrintable(rows), qPrintable(before), qPrintable(Load()));
        std::fflush(stdout);
    }
    return 0;
}
