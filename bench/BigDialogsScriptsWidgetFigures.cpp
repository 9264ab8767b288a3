// Big dialogs and big RC scripts through the main window as it ships: each case is a child process that
// shows the window, opens the file as File > Open does (a dialog module's dialog is then chosen in the
// tree, its editor made and painted, and the window closed), and prints the longest stretch the window's
// thread was busy (the largest gap between the ticks of a 1 ms timer on that thread), the wall time and
// the peak. The peer does the same work on the same file in the same run: windres (and llvm-rc-14)
// compiling the script, windres turning the RES file into a script, wrestool extracting a module's dialogs.
// Every side is a fresh process, the sides alternated, five runs each: the figures are medians.
// Usage: BigDialogsScriptsWidgetFigures [CASE...]   (default: every case)
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "../app/Units.h"
#include "ChildRun.h"
#include "MainWindowFigures.h"
#include "PeerRatio.h"
#include "WidgetFigures.h"
#include "app/main.h"
#include "editors/koAtelierDialog.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourcesModule.h"
#include "platform/HugePages.h"
#include "shell/koAtelierFrame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The child: shows the window, opens File, chooses each of its dialogs in turn, closes the window. Prints
// the longest busy stretch of the whole run and of the open alone, in ms.
int OneCase(const QString& File)
{
    InitializeUnits();
    int result = 0;
    {
        auto prompts = std::make_unique<TFiguresPrompts>(File);
        TFiguresPrompts* told = prompts.get();
        auto form = std::make_unique<TFormMain>(std::move(prompts));
        form->resize(1200, 800);
        form->show();
        Idle(300);
        QElapsedTimer wall;
        wall.start();
        TBusyMeter busy;
        FromTheLoop([&] { form->findChild<QAction*>(QStringLiteral("ActionFileOpen"))->trigger(); });
        const double openBusy = busy.TakeLongestMs();
        double chooseBusy = 0;
        QString outcome = told->Errors.isEmpty() ? QStringLiteral("opened") : QStringLiteral("refused");
        TFrameAtelier* atelier = form->FrameAtelier();
        // A script's dialogs too: choosing one makes its RC text view and its editor.
        if (TCustomResourceModule* module = atelier->ResourceModule()) {
            // Every dialog in turn, as a person goes through the variants.
            QList<TCustomResourceItem*> dialogs;
            for (TCustomResourceItem* item : *module->Items())
                if (qobject_cast<TDialogResourceItem*>(item)) dialogs << item;
            for (TCustomResourceItem* item : dialogs) {
                FromTheLoop([&] { atelier->SelectResourceItem(item); });
                if (atelier->SelectPending()) FromTheLoop([&] { atelier->TimerSelectTimer(); });
                FromTheLoop([&] { form->grab(); });
                IResourceItemEditorPtr editor = atelier->GetResourceItemEditor();
                auto* frame = editor ? dynamic_cast<TFrameAtelierDialog*>(editor->GetControl()) : nullptr;
                outcome = !frame                ? QStringLiteral("no editor")
                          : frame->Outlined() ? QStringLiteral("read-only, outlines")
                                              : QStringLiteral("designed");
                outcome += QStringLiteral(", %1 dialogs chosen").arg(dialogs.size());
                chooseBusy = std::max(chooseBusy, busy.TakeLongestMs());
            }
        }
        outcome += QStringLiteral(" (busy at most %1 ms opening, %2 ms choosing)").arg(openBusy, 0, 'f', 0).arg(chooseBusy, 0, 'f', 0);
        FromTheLoop([&] { form->close(); });
        form.reset();
        const double longest = busy.LongestMs();
        std::printf("%.0f %.0f %s\n", longest, double(wall.nsecsElapsed()) / 1e6, qPrintable(outcome));
        std::fflush(stdout);
    }
    FinalizeUnits();
    return result;
}

bool Write(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

void Add16(QByteArray& d, uint32_t v) { d.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void Add32(QByteArray& d, uint32_t v)
{
    Add16(d, v & 0xFFFF);
    Add16(d, v >> 16);
}

// A RES file of one dialog of Controls controls of the window class ClassName (buttons when empty).
QByteArray DialogRes(int Controls, const QString& ClassName = QString())
{
    QByteArray t;
    Add32(t, 0x80C80040);
    Add32(t, 0);
    Add16(t, uint16_t(Controls));
    for (int v : {0, 0, 600, 400, 0, 0}) Add16(t, uint16_t(v));
    for (QChar c : QStringLiteral("Big")) Add16(t, c.unicode());
    Add16(t, 0);
    Add16(t, 8);
    for (QChar c : QStringLiteral("MS Shell Dlg")) Add16(t, c.unicode());
    Add16(t, 0);
    for (int i = 0; i < Controls; ++i) {
        while (t.size() % 4) t.append('\0');
        Add32(t, 0x50010000);
        Add32(t, 0);
        for (int v : {4 + (i % 50) * 12, 4 + (i / 50) % 40 * 10, 10, 8, 1000 + i % 60000}) Add16(t, uint16_t(v));
        if (ClassName.isEmpty()) {
            Add16(t, 0xFFFF);
            Add16(t, 0x80);
        } else {
            for (QChar c : ClassName) Add16(t, c.unicode());
            Add16(t, 0);
        }
        for (QChar c : QStringLiteral("B%1").arg(i)) Add16(t, c.unicode());
        Add16(t, 0);
        Add16(t, 0);
    }
    QByteArray res = QByteArray::fromHex("0000000020000000ffff0000ffff0000");
    res.append(16, '\0');
    Add32(res, uint32_t(t.size()));
    Add32(res, 32);
    for (int v : {0xFFFF, 5, 0xFFFF, 1}) Add16(res, uint16_t(v));
    Add32(res, 0);
    Add16(res, 0x1030);
    Add16(res, 0x0409);
    Add32(res, 0);
    Add32(res, 0);
    return res + t;
}

// The cases of 2,000 controls of one heavy kind: the case's name and the control's window class.
const QList<std::pair<QString, QString>>& HeavyDialogCases()
{
    static const QList<std::pair<QString, QString>> cases{{QStringLiteral("richedit-2000"), QStringLiteral("RichEdit20W")},
                                                           {QStringLiteral("listview-2000"), QStringLiteral("SysListView32")},
                                                           {QStringLiteral("monthcal-2000"), QStringLiteral("SysMonthCal32")}};
    return cases;
}

struct TCase {
    QString Name;
    QString File;        // in the case's folder
    bool Script = true;  // the peers compile it; else windres turns the RES file into a script
    QString What;
};

// Writes the files of a case into Folder; false when it cannot.
bool MakeCase(const QString& Name, const QString& Folder)
{
    const QString path = Folder + QLatin1Char('/');
    if (Name == QLatin1String("dialog-32000")) {
        return Write(path + QStringLiteral("dialog.res"), DialogRes(32000));
    }
    if (Name == QLatin1String("dialog-60000")) return Write(path + QStringLiteral("dialog.res"), DialogRes(60000));
    // Heavy kinds: each control costs the window more than a button does.
    for (const auto& [name, className] : HeavyDialogCases())
        if (Name == name) return Write(path + QStringLiteral("dialog.res"), DialogRes(2000, className));
    if (Name == QLatin1String("dialog-8000-x100")) {
        QFile module(QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/module--pe-fanout-dialog8000-x100.exe"));
        return module.open(QIODevice::ReadOnly) && Write(path + QStringLiteral("dialogs.exe"), module.readAll());
    }
    if (Name == QLatin1String("include-chain")) {
        // 60 headers of 3 MB of comments, each including the next: past the compile's text bound.
        const QByteArray line = "// " + QByteArray(96, 'x') + "\n";
        QByteArray body;
        while (body.size() < 3 * 1024 * 1024) body += line;
        for (int i = 0; i < 60; ++i) {
            const QByteArray next = i + 1 < 60 ? "#include \"h" + QByteArray::number(i + 1) + ".h\"\n" : QByteArray();
            if (!Write(path + QStringLiteral("h%1.h").arg(i), next + body)) return false;
        }
        return Write(path + QStringLiteral("script.rc"), "#include \"h0.h\"\n1 RCDATA { 1 }\n");
    }
    QByteArray script = "#include <windows.h>\n";
    if (Name == QLatin1String("controls-30000")) {
        script += "1 DIALOGEX 0, 0, 600, 400\nSTYLE DS_SETFONT | WS_POPUP | WS_CAPTION\nCAPTION \"Big\"\n"
                  "FONT 8, \"MS Shell Dlg\"\nBEGIN\n";
        for (int i = 0; i < 30000; ++i)
            script += "    CONTROL \"B" + QByteArray::number(i) + "\", " + QByteArray::number(1000 + i) +
                      ", \"Button\", BS_PUSHBUTTON | WS_TABSTOP, " + QByteArray::number(4 + i % 50 * 12) + ", " +
                      QByteArray::number(4 + i / 50 % 40 * 10) + ", 10, 8\n";
        script += "END\n";
    } else if (Name == QLatin1String("strings-60000")) {
        script += "STRINGTABLE\nBEGIN\n";
        for (int i = 0; i < 60000; ++i) script += "    " + QByteArray::number(i) + ", \"String number " + QByteArray::number(i) + "\"\n";
        script += "END\n";
    } else if (Name == QLatin1String("rcdata-500000")) {
        script += "1 RCDATA\nBEGIN\n";
        for (int i = 0; i < 500000; ++i) script += QByteArray::number(i % 30000) + (i % 16 == 15 ? ",\n" : ", ");
        script += "0\nEND\n";
    } else {
        return false;
    }
    return Write(path + QStringLiteral("script.rc"), script);
}

const QList<TCase>& Cases()
{
    static const QList<TCase> cases{
        {QStringLiteral("dialog-32000"), QStringLiteral("dialog.res"), false, QStringLiteral("a RES file of one dialog of 32,000 controls")},
        {QStringLiteral("dialog-60000"), QStringLiteral("dialog.res"), false, QStringLiteral("a RES file of one dialog of 60,000 controls")},
        {QStringLiteral("richedit-2000"), QStringLiteral("dialog.res"), false, QStringLiteral("a RES file of one dialog of 2,000 rich edit controls")},
        {QStringLiteral("listview-2000"), QStringLiteral("dialog.res"), false, QStringLiteral("a RES file of one dialog of 2,000 list views")},
        {QStringLiteral("monthcal-2000"), QStringLiteral("dialog.res"), false, QStringLiteral("a RES file of one dialog of 2,000 month calendars")},
        {QStringLiteral("dialog-8000-x100"), QStringLiteral("dialogs.exe"), false,
         QStringLiteral("a module whose 100 dialog entries share one template of 8000 controls, each chosen")},
        {QStringLiteral("include-chain"), QStringLiteral("script.rc"), true, QStringLiteral("a script including a chain of 60 headers of 3 MB")},
        {QStringLiteral("controls-30000"), QStringLiteral("script.rc"), true, QStringLiteral("a script of one dialog of 30,000 controls")},
        {QStringLiteral("strings-60000"), QStringLiteral("script.rc"), true, QStringLiteral("a script of 60,000 strings")},
        {QStringLiteral("rcdata-500000"), QStringLiteral("script.rc"), true, QStringLiteral("a script of 500,000 RCDATA values")},
    };
    return cases;
}

// Runs of each side per case.
constexpr int Runs = 5;

double Median(std::vector<double> Values)
{
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

QString Peer(const char* Name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(Name));
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program starts (app/main.cpp); the peers, run by the driver, get the settings it had.
    RestartWithHugePageHeap(argv);
    UseOneHeapForAllThreads();
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0) return OneCase(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--empty-window") == 0) {
        InitializeUnits();
        {
            TFormMain form(std::make_unique<TFiguresPrompts>());
            form.resize(1200, 800);
            form.show();
            Idle(300);
            form.close();
        }
        FinalizeUnits();
        std::printf("0 0 empty\n");
        return 0;
    }

    QStringList chosen;
    for (int i = 1; i < argc; ++i) chosen << QString::fromLocal8Bit(argv[i]);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString windres = Peer("x86_64-w64-mingw32-windres");
    const QString llvmrc = Peer("llvm-rc-14").isEmpty() ? Peer("llvm-rc") : Peer("llvm-rc-14");
    const TRun empty = Run({self, QStringLiteral("--empty-window")}, out);
    std::printf("empty main window: peak %.1f MiB\n", empty.PeakMiB);
    std::printf("aim: the window's thread busy at most 1000 ms at a stretch\n");
    for (const TCase& c : Cases()) {
        if (!chosen.isEmpty() && !chosen.contains(c.Name)) continue;
        const QString folder = dir.filePath(c.Name);
        QDir().mkpath(folder);
        if (!MakeCase(c.Name, folder)) {
            std::printf("%s: not made\n", qPrintable(c.Name));
            continue;
        }
        const QString file = folder + QLatin1Char('/') + c.File;
        std::printf("%s: %s (%lld bytes)\n", qPrintable(c.Name), qPrintable(c.What), static_cast<long long>(QFileInfo(file).size()));
        // Each side a fresh process, the sides in turns, medians of the runs: what the machine does meanwhile
        // falls on every side alike.
        struct TSide {
            QString Name;
            QStringList Arguments;
            std::vector<double> Seconds, Peaks;
            bool Ok = true;
        };
        std::vector<TSide> peers;
        if (c.Script) {
            peers.push_back({QStringLiteral("windres"), {windres, QStringLiteral("-I/usr/share/mingw-w64/include"), QStringLiteral("-i"), file,
                                                         QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), folder + QStringLiteral("/w.res")}});
            peers.push_back({QStringLiteral("llvm-rc"), {llvmrc, QStringLiteral("/I/usr/share/mingw-w64/include"), QStringLiteral("/FO"),
                                                         folder + QStringLiteral("/l.res"), file}});
        } else if (file.endsWith(QLatin1String(".res"))) {
            peers.push_back({QStringLiteral("windres"), {windres, QStringLiteral("-i"), file, QStringLiteral("-o"), folder + QStringLiteral("/w.rc")}});
        } else {
            peers.push_back({QStringLiteral("wrestool"), {Peer("wrestool"), QStringLiteral("-x"), QStringLiteral("-t5"), QStringLiteral("-o"), folder, file}});
        }
        std::erase_if(peers, [](const TSide& Side) { return Side.Arguments.first().isEmpty(); });
        std::vector<double> seconds, busy, peaks;
        QByteArray said;
        bool failed = false;
        const std::string load = PeerRatio::LoadAverage();
        for (int run = 0; run < Runs && !failed; ++run) {
            const TRun ours = Run({self, QStringLiteral("--case"), file}, out);
            const QList<QByteArray> f = ours.Out.split(' ');
            if (!ours.Ok || f.size() < 3) {
                std::printf("  window: failed (%s)\n", ours.Out.constData());
                failed = true;
                break;
            }
            seconds.push_back(ours.Seconds);
            busy.push_back(f[0].toDouble());
            peaks.push_back(ours.PeakMiB);
            said = f.mid(2).join(' ');
            for (TSide& peer : peers) {
                const TRun theirs = Run(peer.Arguments, out, folder);
                peer.Ok = peer.Ok && theirs.Ok;
                peer.Seconds.push_back(theirs.Seconds);
                peer.Peaks.push_back(theirs.PeakMiB);
            }
        }
        if (failed) continue;
        const double oursSeconds = Median(seconds), oursPeak = Median(peaks);
        std::printf("  window     %7.2f s  busy at most %6.0f ms at a stretch  peak %7.1f MiB (%.1f above the empty window)  %s"
                    "  (medians of %d; load %s)\n",
                    oursSeconds, Median(busy), oursPeak, oursPeak - empty.PeakMiB, said.constData(), Runs, load.c_str());
        for (const TSide& peer : peers) {
            const double theirSeconds = Median(peer.Seconds), theirPeak = Median(peer.Peaks);
            std::printf("  %-10s %7.2f s  %s  peak %7.1f MiB;  window / %s: time %.2f, peak %.2f\n", qPrintable(peer.Name), theirSeconds,
                        peer.Ok ? "ok     " : "refused", theirPeak, qPrintable(peer.Name), oursSeconds / std::max(theirSeconds, 1e-3),
                        oursPeak / std::max(theirPeak, 1e-3));
            PeerRatio::Record("BigDialogsScriptsWidgetFigures", c.What.toStdString() + ": the window's wall time", peer.Name.toStdString(),
                              oursSeconds, theirSeconds, "wall s");
        }
    }
    return 0;
}
