// Compiles generated scripts with our resource compiler and with windres (and llvm-rc when installed), each
// as a fresh process the way a user waits for it (ours is this program started again with --compile, which
// compiles once), the runs of the three alternated, and prints the median CPU time (user + system) and peak
// of each with our time as a share of each peer's (windres's includes the mingw C preprocessor it runs).
// Our compiler is run as the program opens a script: symbol mode, with the mingw-w64 headers as the
// include folder.
// Usage: RcCompileFigures [SCALE]   (default 1)
#include "../tests/platform/PeerTools.h"
#include "ChildRun.h"
#include "PeerRatio.h"
#include "WizardScript.h"
#include "rccompiler/RcCompiler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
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

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

struct TSide {
    QString Name;
    QStringList Arguments;
    std::vector<double> Cpu, Peak;
    QString Error;
};

void Compare(const char* Title, const char* Case, const QString& Script, const QTemporaryDir& Dir, const QString& Self)
{
    printf("%s: %lld bytes\n", Title, static_cast<long long>(QFileInfo(Script).size()));
    std::vector<TSide> sides;
    sides.push_back({QStringLiteral("ours"), {Self, QStringLiteral("--compile"), Script, Dir.filePath(QStringLiteral("ours.res"))}, {}, {}, {}});
    for (const TResourceCompiler compiler : ResourceCompilers) {
        const QString name = QString::fromLatin1(ResourceCompilerName(compiler));
        const QString tool = FindPeerTool(name);
        if (tool.isEmpty()) {
            printf("  %-28s not installed\n", qPrintable(name));
            continue;
        }
        sides.push_back({name, QStringList{tool} + ResourceCompilerArguments(compiler, Script, Dir.filePath(name + ".res")), {}, {}, {}});
    }
    for (int i = 0; i < Runs; ++i) {
        for (TSide& side : sides) {
            if (!side.Error.isEmpty()) continue;
            const TRun run = Run(side.Arguments, Dir.filePath(QStringLiteral("out.txt")), Dir.path());
            if (!run.Ok) {
                side.Error = QString::fromLocal8Bit(run.ErrorsTail.right(200)).trimmed() + QStringLiteral(" (") + Ending(run) + QStringLiteral(")");
                continue;
            }
            side.Cpu.push_back(run.CpuSeconds);
            side.Peak.push_back(run.PeakMiB);
        }
    }
    const double ours = sides[0].Error.isEmpty() ? Median(sides[0].Cpu) : 0;
    for (const TSide& side : sides) {
        if (!side.Error.isEmpty()) {
            printf("  %-28s failed: %s\n", qPrintable(side.Name), qPrintable(side.Error));
            continue;
        }
        const double cpu = Median(side.Cpu);
        printf("  %-28s %8.1f ms CPU, peak %6.1f MiB (medians of %d)", qPrintable(side.Name), cpu * 1000, Median(side.Peak), Runs);
        if (&side != &sides[0] && ours > 0 && cpu > 0) {
            printf("   ours / %s = %.2f", qPrintable(side.Name), ours / cpu);
            PeerRatio::Record("RcCompileFigures", Case, side.Name.toStdString(), ours, cpu, "CPU s");
        }
        printf("\n");
    }
}

// The child: one compile, as File > Open runs it.
int CompileOnce(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    THost host;
    const QString include = QString::fromLatin1(MingwIncludeDir);
    QStringList args{"bench", "/s", "/r", "/dSPECSTRINGS_H", "/l0x0409"};
    if (QFileInfo(include).isDir()) args << QStringLiteral("/i") + include;
    args << "/fo" << QString::fromLocal8Bit(argv[3]) << QString::fromLocal8Bit(argv[2]);
    if (rc::RCW(host, args) == 0) return 0;
    fprintf(stderr, "%s\n", qPrintable(host.Errors.value(0)));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && strcmp(argv[1], "--compile") == 0) return CompileOnce(argc, argv);
    QCoreApplication app(argc, argv);
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    printf("Load average (1 min): %s\n", PeerRatio::LoadAverage().c_str());
    const int scale = argc > 1 ? qMax(1, atoi(argv[1])) : 1;
    QTemporaryDir dir;
    Compare("Generated data (headers of #defines, strings, data, icons, dialogs)", "generated data", GenerateData(dir, scale), dir, self);
    Compare("Desktop application (windows.h, dialogs, menus, accelerators, strings, version)", "desktop application",
            GenerateProject(dir, scale), dir, self);
    return 0;
}
