// Compiles generated scripts with our resource compiler and with windres (and llvm-rc when installed) and
// prints the CPU time of each, the median of 5 runs, with our time as a share of windres's (the peers'
// times include their own processes: windres runs the mingw C preprocessor). Our compiler is run as the
// program opens a script: symbol mode, with the mingw-w64 headers as the include folder.
// Usage: RcCompileFigures [SCALE]   (default 1)
#include "../tests/platform/PeerTools.h"
#include "WizardScript.h"
#include "rccompiler/RcCompiler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Runs = 5;

class THost : public rc::ICompilerHost {
public:
    QStringList Errors;
    void Line(const QString& Text, bool IsError) override
    {
        if (IsError) Errors << Text;
    }
    void Progress(int) override {}
};

double Seconds(const timeval& Time) { return double(Time.tv_sec) + double(Time.tv_usec) / 1e6; }

// User and system time of this process (Who = RUSAGE_SELF) or of its finished children.
double CpuSeconds(int Who)
{
    rusage usage{};
    getrusage(Who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Write(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

QByteArray Number(int Value) { return QByteArray::number(Value); }

// Many headers of #defines, string tables, data blocks, icons and dialogs; no system header.
QString GenerateData(const QTemporaryDir& Dir, int Scale)
{
    const int headers = 50 * Scale, definesPerHeader = 200;
    QByteArray script;
    int symbol = 1;
    for (int h = 0; h < headers; ++h) {
        QByteArray header = "#ifndef HEADER_" + Number(h) + "\n#define HEADER_" + Number(h) + "\n";
        for (int d = 0; d < definesPerHeader; ++d, ++symbol) header += "#define IDS_S" + Number(symbol) + " " + Number(symbol) + "\n";
        header += "#endif\n";
        const QByteArray name = "h" + Number(h) + ".h";
        Write(Dir.filePath(QString::fromLatin1(name)), header);
        script += "#include \"" + name + "\"\n";
    }
    Write(Dir.filePath(QStringLiteral("app.ico")), wizard::IconFile());
    const int strings = 3000 * Scale;
    for (int s = 1; s <= strings; ++s) {
        if (s % 100 == 1) script += "STRINGTABLE\nBEGIN\n";
        script += "  IDS_S" + Number(s) + " \"String number " + Number(s) + " with some text\"\n";
        if (s % 100 == 0 || s == strings) script += "END\n";
    }
    for (int i = 1; i <= 3000 * Scale; ++i)
        script += Number(i) + " RCDATA\nBEGIN\n  1, 2, 3L, \"data of resource " + Number(i) + "\", L\"wide\"\nEND\n";
    for (int i = 1; i <= 500 * Scale; ++i) script += Number(i) + " ICON \"app.ico\"\n";
    for (int i = 1; i <= 500 * Scale; ++i) {
        script += Number(i) + " DIALOG 0, 0, 200, 100\nCAPTION \"Dialog " + Number(i) + "\"\nBEGIN\n";
        for (int c = 0; c < 8; ++c)
            script += "  PUSHBUTTON \"Button " + Number(c) + "\", IDS_S" + Number(c + 1) + ", 5, " + Number(5 + c * 16) + ", 60, 14\n";
        script += "END\n";
    }
    const QString path = Dir.filePath(QStringLiteral("data.rc"));
    Write(path, script);
    return path;
}

// A desktop application's script as a resource designer writes it (WizardScript.h), with windows.h.
QString GenerateProject(const QTemporaryDir& Dir, int Scale)
{
    TWizardSizes sizes;
    sizes.Dialogs = 150 * Scale;
    sizes.Menus = 10 * Scale;
    sizes.Strings = 500 * Scale;
    return WriteWizardScript(Dir.filePath(QStringLiteral("project")), sizes).Script;
}

// The median CPU time of Runs calls of Run; false (with the message) when a run failed.
bool Measure(const std::function<bool(QString&)>& Run, int Who, double& Median, QString& Error)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const double before = CpuSeconds(Who);
        if (!Run(Error)) return false;
        times.push_back(CpuSeconds(Who) - before);
    }
    std::sort(times.begin(), times.end());
    Median = times[Runs / 2];
    return true;
}

void Compare(const char* Title, const QString& Script, const QTemporaryDir& Dir)
{
    printf("%s: %lld bytes\n", Title, static_cast<long long>(QFileInfo(Script).size()));
    const QString include = QString::fromLatin1(MingwIncludeDir);
    double ours = 0;
    QString error;
    const bool oursOk = Measure(
        [&](QString& Error) {
            THost host;
            QStringList args{"bench", "/s", "/r", "/dSPECSTRINGS_H", "/l0x0409"};
            if (QFileInfo(include).isDir()) args << QStringLiteral("/i") + include;
            args << "/fo" << Dir.filePath("ours.res") << Script;
            if (rc::RCW(host, args) == 0) return true;
            Error = host.Errors.value(0);
            return false;
        },
        RUSAGE_SELF, ours, error);
    if (oursOk)
        printf("  %-28s %8.1f ms CPU (median of %d), peak %ld KiB\n", "ours", ours * 1000, Runs, PeakKiB());
    else
        printf("  %-28s failed: %s\n", "ours", qPrintable(error));

    for (const TResourceCompiler compiler : ResourceCompilers) {
        const QString name = QString::fromLatin1(ResourceCompilerName(compiler));
        const QString tool = FindPeerTool(name);
        if (tool.isEmpty()) {
            printf("  %-28s not installed\n", qPrintable(name));
            continue;
        }
        double peer = 0;
        const bool ok = Measure(
            [&](QString& Error) {
                const TPeerToolResult run = RunPeerTool(
                    tool, ResourceCompilerArguments(compiler, Script, Dir.filePath(name + ".res")), 600000, Dir.path());
                if (run.Ok()) return true;
                Error = QString::fromLocal8Bit(run.Err.left(200));
                return false;
            },
            RUSAGE_CHILDREN, peer, error);
        if (!ok) {
            printf("  %-28s failed: %s\n", qPrintable(name), qPrintable(error.trimmed()));
            continue;
        }
        printf("  %-28s %8.1f ms CPU (median of %d)", qPrintable(name), peer * 1000, Runs);
        if (oursOk && compiler == TResourceCompiler::Windres && peer > 0)
            printf("   ours / windres = %.2f (target at most 0.50)", ours / peer);
        printf("\n");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? qMax(1, atoi(argv[1])) : 1;
    QTemporaryDir dir;
    Compare("Generated data (headers of #defines, strings, data, icons, dialogs)", GenerateData(dir, scale), dir);
    Compare("Desktop application (windows.h, dialogs, menus, accelerators, strings, version)", GenerateProject(dir, scale),
            dir);
    return 0;
}
