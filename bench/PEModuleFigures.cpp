// Opening and saving a module as the program does (every kind registered, the model only, no window),
// beside `wrestool -x --raw`, which reads every resource of the same file and writes each to a file.
// Every figure is a whole process of its own, start-up included: the median CPU time (user + system)
// and the median peak resident memory of 25 runs, taken in turns (ours, the empty program, wrestool) so that
// a busy machine slows all alike; the load average before and after the runs is printed beside them.
// The empty program starts the same way and reads nothing; the memory a file costs is the peak above it.
// Usage: PEModuleFigures [FILE...]   (default: shell32.dll of the wine64 package)
//        PEModuleFigures --measure FILE TARGET | --empty   (one run, as the driver starts it)
#include "PeerRatio.h"
#include "MeasuredChild.h"
#include "kinds/ResourceKindUnits.h"
#include "model/koResourceModulePE.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "platform/PublishedProperties.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int Runs = 25;

// The units the program starts that the model needs to read and write modules, in its order.
void InitializeModelUnits()
{
    PublishedProperties_Initialize();
    koResources_Initialize();
    koResourcesItem_Initialize();
    koResourcesKinds_Initialize();
    InitializeResourceKinds();
    koResourceModuleRes_Initialize();
    koResourceModuleRC_Initialize();
    koResourceModulePE_Initialize();
}

double CpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double SelfCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

struct TRun {
    bool Ok = false;
    double Cpu = 0;
    double System = 0; // of Cpu, in the kernel
    double PeakMiB = 0;
    QByteArray Out;
};

// Runs a program with its standard output into a file; its own CPU time and peak memory (bench/MeasuredChild.h).
TRun Run(const QStringList& arguments, const QString& outFile)
{
    std::vector<QByteArray> storage;
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray out = outFile.toLocal8Bit();
    TRun run;
    const pid_t pid = StartMeasured(argv, nullptr, nullptr, out.constData(), "/dev/null");
    if (pid < 0) return run;
    const TMeasuredEnd end = WaitMeasured(pid);
    if (!end.Waited) return run;
    const int status = end.Status;
    const rusage& usage = end.Usage;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.Cpu = CpuSeconds(usage);
    run.System = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    run.PeakMiB = double(end.PeakKiB) / 1024.0;
    QFile file(outFile);
    if (file.open(QIODevice::ReadOnly)) run.Out = file.readAll().trimmed();
    return run;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The child's side: open and save with the model only; the CPU of each step on one line.
int Measure(const QString& file, const QString& target)
{
    InitializeModelUnits();
    const double start = SelfCpu();
    auto module = TCustomResourceModule::LoadFromFile(file);
    if (!module) return 1;
    const double opened = SelfCpu();
    // One resource more, so the save lays the module out anew: one with nothing changed copies the file.
    auto* added = new TResourceItemGeneric(TResourceIdent(QStringLiteral("ATELIER_FIGURES")));
    added->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    module->Items()->Add(added);
    module->SaveToFile(target);
    const double saved = SelfCpu();
    std::printf("%d %.4f %.4f %lld\n", module->Items()->Count(), opened - start, saved - opened,
                static_cast<long long>(QFileInfo(target).size()));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
        return Measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "--empty") == 0) {
        InitializeModelUnits();
        return 0;
    }

    QStringList files;
    for (int i = 1; i < argc; ++i) files.append(QString::fromLocal8Bit(argv[i]));
    if (files.isEmpty()) files = {QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll")};
    const QString wrestool = QStandardPaths::findExecutable(QStringLiteral("wrestool"));
    if (wrestool.isEmpty()) std::printf("wrestool is not installed: its figures and the ratios stay empty\n");
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();

    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile()) {
            std::printf("%s: skipped, the file does not exist\n", qPrintable(file));
            continue;
        }
        const QString target = dir.filePath(QStringLiteral("saved-") + info.fileName());
        const QString extracted = dir.filePath(QStringLiteral("extracted"));
        std::vector<double> oursCpu, oursSystem, oursPeak, openCpu, saveCpu, emptyCpu, emptySystem, emptyPeak,
            theirCpu, theirSystem, theirPeak;
        QList<QByteArray> fields;
        bool failed = false;
        // What else the machine runs meanwhile changes every side's figure: said beside them.
        const std::string loadBefore = PeerRatio::LoadAverage();
        for (int run = 0; run < Runs && !failed; ++run) {
            // Each side writes into a place emptied before it runs: the last run's save is not replaced, as
            // wrestool's folder is emptied before it runs.
            QFile::remove(target);
            const TRun ours = Run({self, QStringLiteral("--measure"), file, target}, dir.filePath("ours.txt"));
            const TRun empty = Run({self, QStringLiteral("--empty")}, dir.filePath("empty.txt"));
            failed = !ours.Ok || !empty.Ok;
            fields = ours.Out.split(' ');
            oursCpu.push_back(ours.Cpu);
            oursSystem.push_back(ours.System);
            oursPeak.push_back(ours.PeakMiB);
            openCpu.push_back(fields.value(1).toDouble());
            saveCpu.push_back(fields.value(2).toDouble());
            emptyCpu.push_back(empty.Cpu);
            emptySystem.push_back(empty.System);
            emptyPeak.push_back(empty.PeakMiB);
            if (wrestool.isEmpty()) continue;
            QDir(extracted).removeRecursively();
            QDir().mkpath(extracted);
            const TRun theirs = Run({wrestool, QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("-o"),
                                     extracted, file},
                                    dir.filePath("wrestool.txt"));
            if (!theirs.Ok) continue;
            theirCpu.push_back(theirs.Cpu);
            theirSystem.push_back(theirs.System);
            theirPeak.push_back(theirs.PeakMiB);
        }
        if (failed) {
            std::printf("%s: failed to open or save\n", qPrintable(file));
            continue;
        }
        const std::string loadAfter = PeerRatio::LoadAverage();
        const double fileMiB = double(info.size()) / (1024.0 * 1024.0);
        const double above = Median(oursPeak) - Median(emptyPeak);
        std::printf("%s: %.1f MiB, %s resources, saved as %s bytes; load average %s before the runs, %s after\n",
                    qPrintable(info.fileName()), fileMiB, fields.value(0).constData(), fields.value(3).constData(),
                    loadBefore.c_str(), loadAfter.c_str());
        // The kernel's share: reading and writing the file and zeroing the pages it lands in.
        std::printf("  open+save       CPU %7.3f s (kernel %.3f)   peak %6.1f MiB   (inside: open %.3f s, save %.3f s)\n",
                    Median(oursCpu), Median(oursSystem), Median(oursPeak), Median(openCpu), Median(saveCpu));
        std::printf("  empty program   CPU %7.3f s (kernel %.3f)   peak %6.1f MiB\n", Median(emptyCpu), Median(emptySystem),
                    Median(emptyPeak));
        if (!theirCpu.empty())
            std::printf("  wrestool        CPU %7.3f s (kernel %.3f)   peak %6.1f MiB\n", Median(theirCpu), Median(theirSystem),
                        Median(theirPeak));
        if (!theirCpu.empty() && Median(theirCpu) > 0) {
            std::printf("  CPU of open+save / wrestool's:               %.2f  (target at most 0.50)\n",
                        Median(oursCpu) / Median(theirCpu));
            PeerRatio::Record("PEModuleFigures", "open+save " + info.fileName().toStdString(), "wrestool -x",
                              Median(oursCpu), Median(theirCpu), "CPU s");
        }
        std::printf("  peak above the empty program / file size:     %.2f  (%.1f MiB; target at most 2.00)\n",
                    above / fileMiB, above);
        QFile::remove(target);
    }
    std::printf("Medians of %d runs, each a whole process (start-up included).\n", Runs);
    return 0;
}
