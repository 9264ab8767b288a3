/*
 * Runs the resource compiler. RCW parses the arguments into a TCommandLine, and Compile
 * preprocesses the script into tokens, parses them into resources, and either hands the RES bytes
 * to the host or writes them to the output file. Every stage reports through TDiagnostics, and
 * Compile returns as soon as ErrorCount is nonzero after preprocessing or parsing. In symbol mode
 * the host also receives the files and statement places, and symbol resources are added. Progress
 * runs 0–40 for preprocessing and 40–90 for parsing, then 100.
 */
#include "RcCompiler.h"
#include "RcCompiledScript.h"

#include "RcDiagnostics.h"
#include "RcParser.h"
#include "RcPreprocessor.h"
#include "RcResWriter.h"
#include "RcSymbolData.h"

#include "../platform/Exceptions.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <new>

namespace rc {

namespace {

// Error numbers for failures outside the script: the command line, the output file, and exceptions
// caught here.
const int rcErrCommandLine = 1001;
const int rcErrOutput = 1002;
const int rcErrInternal = 1003;

struct TCommandLine {
    TPreprocessorOptions Preprocessor;
    bool Verbose = false;
    uint16_t Language = 0;
    QString Output;
    QString Script;
};

// Reads the options; false (with the message in Error) for a malformed command line.
bool ParseCommandLine(const QStringList& Args, TCommandLine& Line, QString& Error)
{
    // The script comes last; an absolute path there starts with "/" like an option.
    qsizetype end = Args.size();
    if (end > 1) {
        const QString& last = Args.last();
        static const QStringList bareOptions{QStringLiteral("/v"), QStringLiteral("/s"), QStringLiteral("/r"),
                                             QStringLiteral("/x")};
        if (!last.startsWith(u'-') && !bareOptions.contains(last, Qt::CaseInsensitive)) {
            Line.Script = last;
            --end;
        }
    }
    for (qsizetype i = 1; i < end; ++i) {
        const QString& arg = Args[i];
        // Each remaining argument must be "/" or "-" followed by at least one character.
        if (arg.size() < 2 || (arg[0] != u'/' && arg[0] != u'-')) {
            Error = QStringLiteral("unexpected argument: %1").arg(arg);
            return false;
        }
        const QString option = arg.mid(1);
        // The value of an option: joined to it, or the next argument.
        auto value = [&](qsizetype Length, QString& Out) {
            if (option.size() > Length) {
                Out = option.mid(Length);
                return true;
            }
            if (i + 1 >= end) {
                Error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            Out = Args[++i];
            return true;
        };
        // The exact one-letter flags are tested before prefix and first-letter tests, so "/fo..."
        // is never read as an unknown 'f' and "/vx" is unknown.
        const QChar letter = option[0].toLower();
        QString v;
        if (option.compare(u"v", Qt::CaseInsensitive) == 0) {
            Line.Verbose = true;
        } else if (option.compare(u"s", Qt::CaseInsensitive) == 0) {
            Line.Preprocessor.SymbolMode = true;
        } else if (option.compare(u"r", Qt::CaseInsensitive) == 0) {
            // Compile only: the RES file is all this compiler writes anyway.
        } else if (option.compare(u"x", Qt::CaseInsensitive) == 0) {
            Line.Preprocessor.NoDefaultIncludes = true;
        } else if (option.startsWith(u"fo", Qt::CaseInsensitive)) {
            if (!value(2, Line.Output)) return false;
        } else if (letter == u'd') {
            if (!value(1, v)) return false;
            const qsizetype eq = v.indexOf(u'=');
            if (v.isEmpty() || eq == 0) {
                Error = QStringLiteral("invalid definition: %1").arg(arg);
                return false;
            }
            // "/dFOO=1" defines FOO as "1", and "/dFOO" defines it with an empty value. "/d=1" was
            // rejected above.
            Line.Preprocessor.Defines.emplace_back(eq < 0 ? v : v.left(eq), eq < 0 ? QString() : v.mid(eq + 1));
        } else if (letter == u'u') {
            if (!value(1, v)) return false;
            Line.Preprocessor.Undefines << v;
        } else if (letter == u'i') {
            if (!value(1, v)) return false;
            Line.Preprocessor.IncludeFolders << v;
        } else if (letter == u'l') {
            if (!value(1, v)) return false;
            bool ok = false;
            // Hexadecimal, so "/l409" gives 0x409. Values that do not fit in 16 bits are rejected.
            const uint language = v.toUInt(&ok, 16);
            if (!ok || language > 0xFFFF) {
                Error = QStringLiteral("invalid language: %1").arg(v);
                return false;
            }
            Line.Language = static_cast<uint16_t>(language);
        } else if (letter == u'c') {
            if (!value(1, v)) return false;
            bool ok = false;
            const int codePage = v.toInt(&ok, 10);
            if (!ok || codePage < 0) {
                Error = QStringLiteral("invalid code page: %1").arg(v);
                return false;
            }
            Line.Preprocessor.CodePage = codePage;
        } else {
            Error = QStringLiteral("unknown option: %1").arg(arg);
            return false;
        }
    }
    if (Line.Script.isEmpty()) {
        Error = QStringLiteral("no script given");
        return false;
    }
    // "src/a.b.rc" becomes "src/a.b.res", because completeBaseName keeps every suffix but the
    // last.
    if (Line.Output.isEmpty()) {
        const QFileInfo info(Line.Script);
        Line.Output = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".res");
    }
    return true;
}

// Reports progress a few times per second at most.
class TProgress {
public:
    explicit TProgress(TDiagnostics& Diagnostics) : FDiagnostics(Diagnostics) { FTimer.start(); }
    // The cancel check runs on every call, including calls the 250 ms throttle skips. Force
    // bypasses the throttle for the first and final reports.
    void Report(int Percent, bool Force = false)
    {
        if (FDiagnostics.Host().Cancelled()) Abort();
        if (!Force && FTimer.elapsed() < 250) return;
        FTimer.restart();
        FDiagnostics.Progress(Percent);
    }

private:
    TDiagnostics& FDiagnostics;
    QElapsedTimer FTimer;
};

void Compile(TDiagnostics& Diagnostics, const TCommandLine& Line)
{
    TProgress progress(Diagnostics);
    progress.Report(0, true);
    Diagnostics.Info(QStringLiteral("Compiling %1").arg(Line.Script));
    TPreprocessor preprocessor(Line.Preprocessor, Diagnostics);
    TTokens tokens = preprocessor.Run(Line.Script);
    const std::vector<TSourceFile>& files = preprocessor.Files();
    // Names are only filled in where the diagnostics have none yet, indexed by the file numbers
    // the tokens carry.
    for (size_t f = 0; f < files.size(); ++f)
        if (Diagnostics.FileName(static_cast<int>(f)).isEmpty())
            Diagnostics.SetFileName(static_cast<int>(f), files[f].Path);
    if (Diagnostics.ErrorCount() > 0) return;
    progress.Report(40);

    TParserOptions options;
    options.Language = Line.Language;
    // These closures hold references to preprocessor and files. Both are declared before parser,
    // so they outlive it.
    options.FindFile = [&preprocessor](const QString& Name, int FromFile) { return preprocessor.FindFile(Name, FromFile); };
    options.FileName = [&files](int File) {
        return File >= 0 && static_cast<size_t>(File) < files.size() ? files[File].Written : QString();
    };
    if (const TFileOverlay* overlay = Line.Preprocessor.Overlay)
        options.Overlay = [overlay](const QString& Path) -> std::optional<QByteArray> {
            const auto found = overlay->constFind(QDir::cleanPath(Path));
            if (found == overlay->cend()) return std::nullopt;
            return *found;
        };
    // The parser keeps the tokens: they are the places the statements' values name.
    TParser parser(std::move(tokens), Diagnostics, options);
    // Parse progress 0–100 maps to 40–90, so 50% reports 65.
    parser.SetProgress([&progress](int Percent) { progress.Report(40 + Percent / 2); });
    try {
        parser.ParseScript();
    } catch (const Exception& e) {
        // Reported where the statements stopped, as every other error of the script.
        const TToken& at = parser.Peek();
        Diagnostics.Fatal(at.File, at.Line, rcErrInternal, e.Message());
    }
    if (Diagnostics.ErrorCount() > 0) return;

    TCompileResult& result = parser.Result();
    // The resources of the script's statements: the records of its symbols added below are the editor's.
    const qsizetype count = qsizetype(result.Resources.size());
    if (Line.Preprocessor.SymbolMode)
        AddSymbolResources(result.Resources, preprocessor.SymbolDefinitions(), result);
    if (Line.Preprocessor.SymbolMode) {
        TCompiledScript script;
        script.Files = files;
        for (TSourceFile& file : script.Files)
            if (!file.Path.startsWith(QLatin1Char(':'))) file.Path = QDir::cleanPath(QFileInfo(file.Path).absoluteFilePath());
        script.Statements = std::move(result.Statements);
        Diagnostics.Host().Compiled(script);
    }
    QByteArray res = ResFileData(result.Resources);
    // When the host keeps the data, no file is written and Line.Output goes unused.
    if (Diagnostics.Host().KeepsResData()) {
        Diagnostics.Host().TakeResData(std::move(res));
        Diagnostics.Info(QStringLiteral("Compiled %1 resources").arg(count));
        progress.Report(100, true);
        return;
    }
    // QSaveFile replaces the target only on commit, so a failed open or write leaves any existing
    // file as it was.
    QSaveFile out(Line.Output);
    if (!out.open(QIODevice::WriteOnly) || out.write(res) != res.size() || !out.commit())
        Diagnostics.Error(-1, 0, rcErrOutput, QStringLiteral("cannot write %1: %2").arg(Line.Output, out.errorString()));
    else
        Diagnostics.Info(QStringLiteral("Wrote %1 (%2 resources)").arg(Line.Output).arg(count));
    progress.Report(100, true);
}

} // namespace

// The overload without an overlay passes an empty one, which RCW then ignores.
int RCW(ICompilerHost& Host, const QStringList& Args) { return RCW(Host, Args, TFileOverlay()); }

int RCW(ICompilerHost& Host, const QStringList& Args, const TFileOverlay& Overlay)
{
    TDiagnostics diagnostics(Host);
    TCommandLine line;
    QString error;
    if (!ParseCommandLine(Args, line, error)) {
        diagnostics.Error(-1, 0, rcErrCommandLine, error);
        return 1;
    }
    // Stores a pointer to the caller's overlay, which lives until this call returns.
    if (!Overlay.isEmpty()) line.Preprocessor.Overlay = &Overlay;
    diagnostics.SetVerbose(line.Verbose);
    try {
        Compile(diagnostics, line);
    } catch (const ECompileAbort&) {
        // Reported already.
    } catch (const Exception& e) {
        diagnostics.Error(-1, 0, rcErrInternal, e.Message());
    } catch (const std::bad_alloc&) {
        diagnostics.Error(-1, 0, rcErrInternal, QStringLiteral("out of memory"));
    }
    // Exit status: 1 when any error was reported at any stage, otherwise 0.
    return diagnostics.ErrorCount() > 0 ? 1 : 0;
}

} // namespace rc
