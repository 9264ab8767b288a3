#pragma once
// What the figures of a big script's open, edit and save share: the script (WizardScript.h at its size),
// the string edited, windres on it, and what a save changed beside the script.
#include "ChildRun.h"
#include "WizardScript.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "platform/PublishedProperties.h"
#include "model/koResourcesModule.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace rcedit {

constexpr uint16_t English = 0x0409;

// The units the program starts that the model needs to read and write modules, in its order (the writers
// of kinds too: without them dialogs, menus, accelerators and versions are written as data).
inline void InitializeModelUnits()
{
    PublishedProperties_Initialize();
    koResources_Initialize();
    koResourcesItem_Initialize();
    koResourcesKinds_Initialize();
    InitializeResourceKinds();
    koResourceModuleRes_Initialize();
    koResourceModuleRC_Initialize();
    koResourceModulePE_Initialize();
    InitializeResourceKindWriters();
}

// The script of the figures: about 5 MB at Scale 1, in two languages, with a resource.h of 30,000 symbols.
inline TWizardScript WriteScript(const QString& Folder, double Scale)
{
    TWizardSizes sizes;
    sizes.Dialogs = int(800 * Scale);
    sizes.Menus = int(100 * Scale);
    sizes.Strings = int(11300 * Scale);
    sizes.Languages = 2;
    sizes.TextIncludes = true;
    sizes.SystemHeader = "winres.h";
    TWizardScript made = WriteWizardScript(Folder, sizes);
    std::printf("script: %.2f MB, resource.h: %.2f MB of %d symbols; %d dialogs, %d menus, %d strings, in 2 languages\n",
                double(QFileInfo(made.Script).size()) / 1e6, double(QFileInfo(Folder + QStringLiteral("/resource.h")).size()) / 1e6,
                made.Symbols, sizes.Dialogs, sizes.Menus, sizes.Strings);
    return made;
}

// The string table of the first language that holds ID, and the string.
inline TCustomStringResourceItem* FindTable(TCustomResourceModule* Module, uint32_t ID, TResourceStringsString** String)
{
    for (TCustomResourceItem* item : *Module->Items()) {
        auto* table = qobject_cast<TCustomStringResourceItem*>(item);
        if (!table || item->Language() != English) continue;
        if (TResourceStringsString* string = table->Strings()->FindID(ID)) {
            *String = string;
            return table;
        }
    }
    return nullptr;
}

inline QString EditedText(const QString& Old) { return Old + QStringLiteral(" (edited)"); }


inline QByteArray ReadAll(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the save did to the files beside the script: the script's lines that differ (a different count of
// lines says so), and the other files that changed or appeared.
inline QString Changes(const QString& Original, const QString& Saved)
{
    QStringList said;
    const QDir from(Original), to(Saved);
    const QStringList files = to.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : files) {
        const QByteArray before = ReadAll(from.filePath(name)), after = ReadAll(to.filePath(name));
        if (!from.exists(name)) {
            said << name + QStringLiteral(" new");
        } else if (name == QLatin1String("app.rc")) {
            const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
            if (a.size() != b.size()) {
                said << QStringLiteral("app.rc: %1 lines, now %2").arg(a.size()).arg(b.size());
            } else {
                int differ = 0;
                for (qsizetype i = 0; i < a.size(); ++i) differ += a[i] != b[i];
                said << QStringLiteral("app.rc: %1 line(s) changed").arg(differ);
            }
        } else if (before != after) {
            said << name + QStringLiteral(" changed");
        }
    }
    return said.join(QStringLiteral(", "));
}

inline bool CopyFolder(const QString& From, const QString& To)
{
    QDir().mkpath(To);
    for (const QFileInfo& info : QDir(From).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = To + QLatin1Char('/') + info.fileName();
        if (info.isDir() ? !CopyFolder(info.filePath(), target) : !QFile::copy(info.filePath(), target)) return false;
    }
    return true;
}

// The CPU time of this process so far, every thread's (the compile's worker included).
inline double Cpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

inline QString Peer(const char* Name) { return QStandardPaths::findExecutable(QString::fromLatin1(Name)); }

inline const char* const Include = "-I/usr/share/mingw-w64/include";

// windres compiling Script in Folder: true when it did.
inline TRun Windres(const QString& Script, const QString& Folder, const QString& Out)
{
    return Run({Peer("x86_64-w64-mingw32-windres"), QString::fromLatin1(Include), QStringLiteral("-i"), Script, QStringLiteral("-o"),
                Folder + QStringLiteral("/windres.res")},
               Out, Folder);
}

// windres's compile of the original script, the median of three wall times (CPU into Cpu); 0 when it is
// missing or fails.
inline double WindresSeconds(const QString& Script, const QString& Folder, const QString& Out, double* Cpu = nullptr)
{
    std::vector<double> times, cpu, peaks;
    bool ok = !Peer("x86_64-w64-mingw32-windres").isEmpty();
    for (int i = 0; i < 3 && ok; ++i) {
        const TRun run = Windres(Script, Folder, Out);
        ok = run.Ok;
        times.push_back(run.Seconds);
        cpu.push_back(run.CpuSeconds);
        peaks.push_back(run.PeakMiB);
    }
    QFile::remove(Folder + QStringLiteral("/windres.res"));
    if (!ok) {
        std::printf("windres: not installed or failed; the ratios stay empty\n");
        return 0;
    }
    std::printf("windres compile    %7.2f s (CPU %.2f s; medians of 3)  peak %6.1f MiB\n", Median(times), Median(cpu), Median(peaks));
    if (Cpu) *Cpu = Median(cpu);
    return Median(times);
}

inline QString Ratio(double Ours, double Windres)
{
    return Windres > 0 ? QStringLiteral("%1").arg(Ours / Windres, 0, 'f', 2) : QStringLiteral("-");
}

// What the save left beside the script, and whether windres compiles the saved script.
inline void Check(const QString& Original, const QString& Folder, const QString& Out, bool Peer)
{
    const QString changes = Changes(Original, Folder);
    const TRun compiled = Peer ? Windres(Folder + QStringLiteral("/app.rc"), Folder, Out) : TRun{};
    std::printf("  saved files: %s; windres %s the saved script\n", qPrintable(changes),
                !Peer ? "did not check" : compiled.Ok ? "compiles" : "REFUSES");
}

} // namespace rcedit
