// Compiles generated scripts with our resource compiler and with windres (and llvm-rc when installed) and
// prints the CPU time of each, the median of 5 runs, with our time as a share of windres's (the peers'
// times include their own processes: windres runs the mingw C preprocessor). Our compiler is run as the
// program opens a script: symbol mode, with the mingw-w64 headers as the include folder.
// Usage: RcCompileFigures [SCALE]   (default 1)
#include "../tests/platform/PeerTools.h"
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

QByteArray IconFile()
{
    QByteArray f("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
    QByteArray image(40 + 16 * 16 * 4 + 64, '\0');
    image[0] = 40;
    image[4] = 16;
    image[8] = 32;
    image[12] = 1;
    image[14] = 32;
    for (int v : {int(image.size()), 22})
        for (int i = 0; i < 4; ++i) f.append(char((v >> (8 * i)) & 0xFF));
    return f + image;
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
    Write(Dir.filePath(QStringLiteral("app.ico")), IconFile());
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

// A desktop application's script as a resource designer writes it: resource.h, windows.h from the
// installed headers, dialogs of every control kind, menus, accelerators, strings and a version.
QString GenerateProject(const QTemporaryDir& Dir, int Scale)
{
    const int dialogs = 150 * Scale;
    QByteArray header = "#define IDC_STATIC -1\n";
    QByteArray script = "#include \"resource.h\"\n#include <windows.h>\n\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\n";
    int id = 1000;
    for (int d = 1; d <= dialogs; ++d) {
        const QByteArray dialog = "IDD_DIALOG" + Number(d);
        header += "#define " + dialog + " " + Number(100 + d) + "\n";
        script += dialog + " DIALOGEX 0, 0, 320, 200\nSTYLE DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | "
                           "WS_CAPTION | WS_SYSMENU\nCAPTION \"Dialog " + Number(d) + "\"\nFONT 8, \"MS Shell Dlg\", 400, 0, 0x1\nBEGIN\n";
        const char* const controls[] = {
            "    LTEXT           \"Name:\",IDC_STATIC,7,%2,40,8",
            "    EDITTEXT        %1,50,%2,120,14,ES_AUTOHSCROLL",
            "    COMBOBOX        %1,180,%2,120,60,CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP",
            "    CONTROL         \"Check\",%1,\"Button\",BS_AUTOCHECKBOX | WS_TABSTOP,7,%2,80,10",
            "    AUTORADIOBUTTON \"Radio\",%1,100,%2,60,10",
            "    LISTBOX         %1,180,%2,120,40,LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP",
            "    GROUPBOX        \"Group\",IDC_STATIC,7,%2,300,30",
            "    PUSHBUTTON      \"Apply\",%1,200,%2,50,14",
        };
        int y = 7;
        for (int round = 0; round < 2; ++round)
            for (const char* control : controls) {
                const QByteArray symbol = "IDC_CONTROL" + Number(++id);
                header += "#define " + symbol + " " + Number(id) + "\n";
                script += QByteArray(control).replace("%1", symbol).replace("%2", Number(y)) + "\n";
                y += 11;
            }
        script += "    DEFPUSHBUTTON   \"OK\",IDOK,209,179,50,14\n    PUSHBUTTON      \"Cancel\",IDCANCEL,263,179,50,14\nEND\n\n";
    }
    for (int m = 1; m <= 10 * Scale; ++m) {
        const QByteArray menu = "IDR_MENU" + Number(m);
        header += "#define " + menu + " " + Number(5000 + m) + "\n";
        script += menu + " MENU\nBEGIN\n";
        for (int p = 0; p < 5; ++p) {
            script += "    POPUP \"&Menu " + Number(p) + "\"\n    BEGIN\n";
            for (int i = 0; i < 10; ++i) {
                const QByteArray command = "ID_COMMAND" + Number(++id);
                header += "#define " + command + " " + Number(id) + "\n";
                script += "        MENUITEM \"Command " + Number(i) + "\\tCtrl+" + Number(i) + "\", " + command + "\n";
                if (i == 4) script += "        MENUITEM SEPARATOR\n";
            }
            script += "    END\n";
        }
        script += "END\n\n" + menu + " ACCELERATORS\nBEGIN\n";
        for (int i = 0; i < 20; ++i) script += "    \"" + QByteArray(1, char('A' + i)) + "\", ID_COMMAND" + Number(id - i) + ", VIRTKEY, CONTROL, NOINVERT\n";
        script += "END\n\n";
    }
    script += "STRINGTABLE\nBEGIN\n";
    for (int s = 1; s <= 500 * Scale; ++s) {
        const QByteArray name = "IDS_STRING" + Number(s);
        header += "#define " + name + " " + Number(20000 + s) + "\n";
        script += "    " + name + " \"The text of string " + Number(s) + ", as an application shows it\"\n";
    }
    script += "END\n\nVS_VERSION_INFO VERSIONINFO\n FILEVERSION 1,0,0,1\n PRODUCTVERSION 1,0,0,1\n FILEFLAGSMASK 0x3fL\n"
              " FILEFLAGS 0x0L\n FILEOS VOS_NT_WINDOWS32\n FILETYPE VFT_APP\n FILESUBTYPE VFT2_UNKNOWN\nBEGIN\n"
              "    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"040904b0\"\n        BEGIN\n"
              "            VALUE \"CompanyName\", \"Example\"\n            VALUE \"FileVersion\", \"1.0.0.1\"\n"
              "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n        VALUE \"Translation\", 0x409, 1200\n"
              "    END\nEND\n";
    Write(Dir.filePath(QStringLiteral("resource.h")), header);
    const QString path = Dir.filePath(QStringLiteral("project.rc"));
    Write(path, script);
    return path;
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
