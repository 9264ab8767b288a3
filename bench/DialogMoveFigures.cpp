// One control moved in a dialog of many controls, by the model as the designer and File > Save drive it
// (every kind registered, no window), beside windres compiling the same script as a fresh process. The
// script: resource.h naming the dialog and every control, one DIALOGEX of N labels (each with its own
// name), in two forms: a plain caption, and a caption from a #define of the script. The child, on a fresh
// copy, opens the script, moves the middle control (the edit, checked as the program checks each edit as
// it is made), asks what the save would lose (the save's question, KeptScriptLosses) and saves over the
// script; then windres compiles the saved script and the files are compared with the originals (only the
// moved control's line may change). Sizes double so that what grows faster than the script shows in the
// per-control columns.
// Usage: DialogMoveFigures [CONTROLS...]   (default 4000 8000 16000 32000)
//        DialogMoveFigures --measure SCRIPT CONTROL   (the child, as the driver runs it)
#include "PeerRatio.h"
#include "RcScriptEdit.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceModuleRC.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "platform/PublishedProperties.h"
#include "platform/UpdateGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace rcedit;

namespace {

double Seconds(const QElapsedTimer& Clock) { return double(Clock.nsecsElapsed()) / 1e9; }

// The project in Folder: app.rc and resource.h; CaptionMacro: the caption is the script's #define.
void WriteProject(const QString& Folder, int Controls, bool CaptionMacro)
{
    QDir().mkpath(Folder);
    QByteArray header = "//{{NO_DEPENDENCIES}}\r\n#define IDD_BIG                         100\r\n";
    QByteArray script = "#include <windows.h>\r\n#include \"resource.h\"\r\n";
    if (CaptionMacro) script += "#define BIG_TITLE \"Big dialog\"\r\n";
    script += "\r\nIDD_BIG DIALOGEX 0, 0, 4000, 4000\r\nSTYLE DS_SETFONT | WS_POPUP | WS_CAPTION\r\n";
    script += CaptionMacro ? "CAPTION BIG_TITLE\r\n" : "CAPTION \"Big dialog\"\r\n";
    script += "FONT 8, \"MS Shell Dlg\"\r\nBEGIN\r\n";
    for (int i = 0; i < Controls; ++i) {
        const QByteArray name = "IDC_LABEL" + QByteArray::number(i);
        header += "#define " + name.leftJustified(32, ' ') + QByteArray::number(1000 + i) + "\r\n";
        script += "    LTEXT           \"Label " + QByteArray::number(i) + "\"," + name + "," + QByteArray::number(7 + (i % 100) * 38) + "," +
                  QByteArray::number(7 + (i / 100) * 10) + ",36,8\r\n";
    }
    script += "END\r\n";
    QFile h(Folder + QStringLiteral("/resource.h")), s(Folder + QStringLiteral("/app.rc"));
    if (h.open(QIODevice::WriteOnly)) h.write(header);
    if (s.open(QIODevice::WriteOnly)) s.write(script);
}

// The child: open, move one control, the save's question, save; the seconds of each on one line.
int Measure(const QString& Script, int Control)
{
    InitializeModelUnits();
    // The check the program makes of each edit as it is made: a question counts as a loss.
    SetItemEditCheck(RCItemEditCheck());
    bool asked = false;
    SetRCSharedDefinitionQuestion([&asked](const QString&, bool) {
        asked = true;
        return TRCSharedDefinitionAnswer::ThisValue;
    });
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(Script);
    const double open = Seconds(clock);
    auto* dialog = module ? qobject_cast<TDialogResourceItem*>(module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(100)))
                          : nullptr;
    if (!dialog || Control >= dialog->Items()->Count()) {
        std::printf("failed: no dialog 100 with control %d\n", Control);
        return 1;
    }
    clock.start();
    const double cpuEdit = Cpu();
    {
        TDialogResourceItemControl* control = dialog->Items()->Items(Control);
        TUpdateGuard batch(dialog);
        control->SetLeft(control->Left() + 1);
    }
    const double edit = Seconds(clock), cpuEdited = Cpu();
    clock.start();
    const QStringList losses = TResourceModuleWriterRC::KeptScriptLosses(module.get());
    const double ask = Seconds(clock), cpuAsked = Cpu();
    clock.start();
    try {
        module->SaveToFile(Script);
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    const double save = Seconds(clock), cpuSaved = Cpu();
    std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f %s\n", open, edit, ask, save, cpuEdited - cpuEdit, cpuAsked - cpuEdited,
                cpuSaved - cpuAsked, asked ? "asked" : losses.isEmpty() ? "none" : "losses");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) return Measure(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty()) sizes = {4000, 8000, 16000, 32000};
    std::printf("one control moved in a dialog of N controls: the edit, the save's question (ask) and the save, each beside\n"
                "windres compiling the same script; us/control: microseconds of edit + ask + save per control of the dialog, wall\n"
                "and CPU (flat when nothing grows faster than the script); load: the 1-minute load average after the row\n");
    for (const bool macro : {false, true}) {
        std::printf("%s\n", macro ? "caption from the script's #define:" : "plain caption:");
        std::printf("  %8s %8s %8s %8s %8s %8s %9s %9s %10s %10s %6s\n", "controls", "windres", "open", "edit", "ask", "save", "ask/wr", "save/wr",
                    "us/control", "cpu us/ctl", "load");
        for (const int controls : sizes) {
            QTemporaryDir dir;
            const QString original = dir.filePath(QStringLiteral("original")), folder = dir.filePath(QStringLiteral("model"));
            WriteProject(original, controls, macro);
            const QString out = dir.filePath(QStringLiteral("out.txt"));
            const double windres = WindresSeconds(original + QStringLiteral("/app.rc"), original, out);
            CopyFolder(original, folder);
            const TRun run = Run({QCoreApplication::applicationFilePath(), QStringLiteral("--measure"), folder + QStringLiteral("/app.rc"),
                                  QString::number(controls / 2)},
                                 out);
            const QList<QByteArray> f = run.Out.trimmed().split(' ');
            if (!run.Ok || f.size() < 8) {
                std::printf("  %8d failed (%s)\n", controls, run.Out.constData());
                continue;
            }
            const double open = f[0].toDouble(), edit = f[1].toDouble(), ask = f[2].toDouble(), save = f[3].toDouble();
            const double cpu = f[4].toDouble() + f[5].toDouble() + f[6].toDouble();
            std::printf("  %8d %8.2f %8.2f %8.3f %8.3f %8.3f %9s %9s %10.1f %10.1f %6s   (question: %s)\n", controls, windres, open, edit, ask,
                        save, qPrintable(Ratio(ask, windres)), qPrintable(Ratio(save, windres)), (edit + ask + save) / controls * 1e6,
                        cpu / controls * 1e6, PeerRatio::LoadAverage().c_str(), f[7].constData());
            if (windres > 0)
                PeerRatio::Record("DialogMoveFigures",
                                  std::to_string(controls) +
                                      (macro ? " controls, caption from a #define: edit + question + save" : " controls: edit + question + save"),
                                  "windres compiling the script", edit + ask + save, windres, "wall s");
            Check(original, folder, out, windres > 0);
        }
    }
    return 0;
}
