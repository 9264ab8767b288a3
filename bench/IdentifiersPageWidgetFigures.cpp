// The Identifiers page of big projects through the main window as it ships, beside windres compiling the
// same script: a designer's script whose resource.h holds 30,000 symbols (RcScriptEdit.h, 30,001 with
// IDC_STATIC), and a script of N #defines. Each run is a child process on a fresh copy of the files that
// opens the script as File > Open does, then, as a person would: the symbols item chosen in the tree (the
// page open: its list painted with every row, in order), one symbol's value changed (the first edit), a
// second symbol's value changed, Undo, Redo, File > Save. For each gesture the longest stretch the window's
// thread was busy (the largest gap between the ticks of a 1 ms timer on it) with its own processor time in
// it and the time it waited ready to run for a processor. After the save the files are compared with the
// originals: only the two #define lines may differ.
// Medians of the runs, with the load average before and after.
// Usage: IdentifiersPageWidgetFigures [--runs R] [CASE...]   CASE: "wizard" (the 30,001 symbols) or N defines
//        (default 3 runs of wizard and 200000)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "../app/Units.h"
#include "ChildRun.h"
#include "MainWindowFigures.h"
#include "PeerRatio.h"
#include "RcScriptEdit.h"
#include "WidgetFigures.h"
#include "app/main.h"
#include "editors/koAtelierSymbols.h"
#include "editors/SymbolRowsModel.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/HugePages.h"
#include "shell/koAtelierFrame.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace rcedit;

namespace {

const char* const Gestures[] = {"page open", "first edit", "second edit", "undo", "redo", "Save"};
constexpr int GestureCount = 6;

TSymbolsResourceItem* SymbolsItem(TCustomResourceModule* Module)
{
    if (!Module) return nullptr;
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* symbols = qobject_cast<TSymbolsResourceItem*>(item)) return symbols;
    return nullptr;
}

TFrameAtelierSymbols* Page(TFrameAtelier* Atelier)
{
    IResourceItemEditorPtr editor = Atelier->GetResourceItemEditor();
    return editor ? dynamic_cast<TFrameAtelierSymbols*>(editor->GetControl()) : nullptr;
}

// The child: opens Script, then the gestures; prints "busy cpu" per gesture, then what the values were.
// Edits: NAME=VALUE twice.
int OneCase(const QString& Script, const QStringList& Edits)
{
    InitializeUnits();
    int result = 0;
    {
        auto prompts = std::make_unique<TFiguresPrompts>(Script, true);
        TFiguresPrompts* told = prompts.get();
        auto form = std::make_unique<TFormMain>(std::move(prompts));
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
            std::printf("not opened: %s\n", qPrintable(told->Errors.join(QStringLiteral("; "))));
            std::fflush(stdout);
            return 1;
        }
        TCustomResourceModule* module = item->Module();
        Idle(500);
        TBusyMeter busy;
        std::vector<double> stretch, cpu, ready;
        const auto endGesture = [&] {
            double own = 0, waited = 0;
            stretch.push_back(busy.TakeLongestMs(&own, &waited));
            cpu.push_back(own);
            ready.push_back(waited);
        };
        QStringList outcome;
        // The page: chosen, then shown with every row, in order.
        busy.TakeLongestMs();
        FromTheLoop([&] { atelier->SelectResourceItem(item); }, 0);
        TFrameAtelierSymbols* page = nullptr;
        wait.start();
        while (wait.elapsed() < 300000) {
            if (atelier->SelectPending()) atelier->TimerSelectTimer();
            page = Page(atelier);
            if (page && page->isVisible() && page->SymbolRows()->rowCount() > 0 && !page->SymbolsPending()) break;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (!page) {
            std::printf("no page\n");
            std::fflush(stdout);
            return 1;
        }
        page->grab();
        Idle(300);
        endGesture();
        page->OnMessageBox = [](const QString&, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons Buttons,
                                QMessageBox::StandardButton) { return Buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok; };
        struct TEdit {
            TResourceSymbol* Symbol;
            QString Old, New;
        };
        std::vector<TEdit> edits;
        for (const QString& edit : Edits) {
            TResourceSymbol* symbol = module->Symbols()->Find(edit.section(QLatin1Char('='), 0, 0));
            if (!symbol) {
                std::printf("no symbol %s\n", qPrintable(edit));
                std::fflush(stdout);
                return 1;
            }
            edits.push_back({symbol, symbol->LiteralValue(), edit.section(QLatin1Char('='), 1)});
        }
        // Each edit as a person makes it: the row chosen, Edit..., the value typed, OK.
        for (const TEdit& edit : edits) {
            FromTheLoop([&] {
                const QModelIndex row = page->FindSymbolRow(edit.Symbol);
                page->ListViewSymbols->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                page->OnExecuteEditSymbol = [&](TFormAtelierSymbolsEditSymbol& Dialog) {
                    Dialog.SetValue(edit.New);
                    return true;
                };
                page->ActionSymbolEdit->trigger();
            });
            endGesture();
            outcome << QStringLiteral("%1 %2").arg(edit.Symbol->Symbol(), edit.Symbol->LiteralValue() == edit.New ? "changed" : "NOT CHANGED");
        }
        FromTheLoop([&] { page->ActionEditUndo->trigger(); });
        endGesture();
        outcome << (edits.back().Symbol->LiteralValue() == edits.back().Old && edits.front().Symbol->LiteralValue() == edits.front().New
                        ? QStringLiteral("undone")
                        : QStringLiteral("NOT UNDONE"));
        FromTheLoop([&] { page->ActionEditRedo->trigger(); });
        endGesture();
        outcome << (edits.back().Symbol->LiteralValue() == edits.back().New ? QStringLiteral("redone") : QStringLiteral("NOT REDONE"));
        FromTheLoop([&] { form->findChild<QAction*>(QStringLiteral("ActionFileSave"))->trigger(); }, 0);
        wait.start();
        while (module->Modified() && told->Errors.isEmpty() && wait.elapsed() < 300000) Idle(20);
        Idle(300);
        endGesture();
        outcome << (!told->Errors.isEmpty() ? QStringLiteral("error: ") + told->Errors.join(QStringLiteral("; ")).replace(QLatin1Char('\n'), QLatin1Char(' '))
                    : module->Modified() ? QStringLiteral("not saved")
                                         : QStringLiteral("saved"));
        for (int g = 0; g < GestureCount; ++g) std::printf("%.0f %.0f %.0f ", stretch[size_t(g)], cpu[size_t(g)], ready[size_t(g)]);
        std::printf("%d %s\n", module->Symbols()->Count(), qPrintable(outcome.join(QStringLiteral(", "))));
        std::fflush(stdout);
        FromTheLoop([&] { form->close(); }, 0);
        form.reset();
    }
    FinalizeUnits();
    return result;
}

bool WriteDefines(const QString& Path, int Defines)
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

// The lines that differ between the files of Original and Saved, by file ("resource.h: 2 lines"), and
// whether each is a #define of one of Names.
QString SavedDifferences(const QString& Original, const QString& Saved, const QStringList& Names)
{
    QStringList said;
    bool others = false;
    for (const QString& name : QDir(Saved).entryList(QDir::Files)) {
        // The save keeps the file it replaced beside it.
        if (name.endsWith(QLatin1String(".backup"))) continue;
        const QByteArray before = ReadAll(Original + QLatin1Char('/') + name), after = ReadAll(Saved + QLatin1Char('/') + name);
        if (before == after) continue;
        if (!QFile::exists(Original + QLatin1Char('/') + name)) {
            said << name + QStringLiteral(" new");
            others = true;
            continue;
        }
        const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
        if (a.size() != b.size()) {
            said << QStringLiteral("%1: %2 lines, now %3").arg(name).arg(a.size()).arg(b.size());
            others = true;
            continue;
        }
        int differ = 0;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            ++differ;
            const QList<QByteArray> words = b[i].simplified().split(' ');
            if (words.size() < 2 || words[0] != "#define" || !Names.contains(QString::fromLatin1(words[1]))) others = true;
        }
        said << QStringLiteral("%1: %2 line(s)").arg(name).arg(differ);
    }
    return (said.isEmpty() ? QStringLiteral("nothing changed") : said.join(QStringLiteral(", "))) +
           (others ? QStringLiteral(" (NOT ONLY THE EDITED #defines)") : QStringLiteral(", only the edited #defines"));
}

} // namespace

int main(int argc, char* argv[])
{
    RestartWithHugePageHeap(argv);
    UseOneHeapForAllThreads();
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--case") == 0) {
        QStringList edits;
        for (int i = 3; i < argc; ++i) edits << QString::fromLocal8Bit(argv[i]);
        return OneCase(QString::fromLocal8Bit(argv[2]), edits);
    }
    int runs = 3;
    QStringList cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else cases << QString::fromLocal8Bit(argv[i]);
    }
    if (cases.isEmpty()) cases = {QStringLiteral("wizard"), QStringLiteral("200000")};
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    std::printf("Identifiers page: each gesture's longest busy stretch of the window's thread [its own CPU in it, ready in it], ms, median of %d "
                "fresh processes; windres compiling the same script, median of 3\n",
                runs);
    for (const QString& which : cases) {
        const QString original = dir.filePath(QStringLiteral("original-") + which);
        QDir().mkpath(original);
        QString script, label;
        QStringList edits;
        if (which == QLatin1String("wizard")) {
            script = WriteScript(original, 1.0).Script;
            // Controls a dialog uses, given values no other symbol has.
            edits = {QStringLiteral("IDC_CONTROL1000=29999"), QStringLiteral("IDC_CONTROL1001=29998")};
        } else {
            const int defines = which.toInt();
            script = original + QStringLiteral("/defs.rc");
            if (defines <= 0 || !WriteDefines(script, defines)) {
                std::printf("%s: cannot write the script\n", qPrintable(which));
                continue;
            }
            edits = {QStringLiteral("SYM100=900000"), QStringLiteral("SYM%1=900001").arg(defines / 2)};
        }
        double windresCpu = 0;
        const double windres = WindresSeconds(script, original, out, &windresCpu);
        const QString before = Load();
        std::vector<std::vector<double>> busy(GestureCount), cpu(GestureCount), ready(GestureCount);
        QString symbols, outcome, saved;
        for (int r = 0; r < runs; ++r) {
            const QString folder = dir.filePath(QStringLiteral("run"));
            QDir(folder).removeRecursively();
            CopyFolder(original, folder);
            QStringList arguments = {QStringLiteral("--case"), folder + QLatin1Char('/') + QFileInfo(script).fileName()};
            arguments += edits;
            const TRun run = Run(QStringList{QCoreApplication::applicationFilePath()} + arguments, out);
            const QList<QByteArray> fields = run.Out.trimmed().split(' ');
            if (!run.Ok || fields.size() < 3 * GestureCount + 1) {
                std::printf("%s: run failed (%s) %s %s\n", qPrintable(which), qPrintable(Ending(run)), run.Out.constData(), run.ErrorsTail.constData());
                continue;
            }
            for (int g = 0; g < GestureCount; ++g) {
                busy[size_t(g)].push_back(fields[3 * g].toDouble());
                cpu[size_t(g)].push_back(fields[3 * g + 1].toDouble());
                ready[size_t(g)].push_back(fields[3 * g + 2].toDouble());
            }
            symbols = QString::fromLatin1(fields[3 * GestureCount]);
            outcome = QString::fromLatin1(fields.mid(3 * GestureCount + 1).join(' '));
            QStringList names;
            for (const QString& edit : edits) names << edit.section(QLatin1Char('='), 0, 0);
            saved = SavedDifferences(original, folder, names);
        }
        std::printf("%s (%s symbols): windres %.2f s (CPU %.2f s); load %s -> %s\n", qPrintable(which), qPrintable(symbols), windres, windresCpu,
                    qPrintable(before), qPrintable(Load()));
        for (int g = 0; g < GestureCount && !busy[size_t(g)].empty(); ++g)
            std::printf("  %-12s %6.0f ms [%.0f, ready %.0f]  (max %.0f)\n", Gestures[g], Median(busy[size_t(g)]), Median(cpu[size_t(g)]),
                        Median(ready[size_t(g)]),
                        *std::max_element(busy[size_t(g)].begin(), busy[size_t(g)].end()));
        // The page's open and the save, each the longest the window did not answer, beside windres's compile.
        for (const int g : {0, GestureCount - 1})
            if (!busy[size_t(g)].empty() && windres > 0)
                PeerRatio::Record("IdentifiersPageWidgetFigures", which.toStdString() + " (" + symbols.toStdString() + " symbols): " + Gestures[g] +
                                      ", longest stretch",
                                  "windres compiling the script", Median(busy[size_t(g)]) / 1000, windres, "wall s");
        std::printf("  %s; saved: %s\n", qPrintable(outcome), qPrintable(saved));
        std::fflush(stdout);
    }
    return 0;
}
