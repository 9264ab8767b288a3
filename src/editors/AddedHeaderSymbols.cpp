#include "AddedHeaderSymbols.h"

#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/BinaryReader.h"
#include "rccompiler/RcCompiler.h"
#include "rccompiler/RcPreprocessor.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <vector>

namespace {

// The header's own messages are the next compile's to tell; reading its definitions says nothing.
class TQuietHost final : public rc::ICompilerHost {
public:
    void Line(const QString&, bool) override {}
    void Progress(int) override {}
};

QString FolderOf(const TResourceSymbolFile* File, const QString& ScriptFolder)
{
    const QString known = File ? File->DiskState().FileName : QString();
    return known.isEmpty() ? ScriptFolder : QFileInfo(known).absolutePath();
}

// The names of the headers the script reads already, File's tree aside, in lower case.
void CollectKnownNames(const TResourceSymbolFile* Tree, const TResourceSymbolFile* File, QSet<QString>& Names)
{
    for (int i = 0; i < Tree->Files()->Count(); ++i) {
        const TResourceSymbolFile* include = Tree->Files()->Items(i);
        if (include == File || include->IncludeOnDemand()) continue;
        Names.insert(include->Filename().toLower());
        CollectKnownNames(include, File, Names);
    }
}

void CollectSymbols(TResourceSymbolFile* File, std::vector<TResourceSymbol*>& Symbols)
{
    for (int i = 0; i < File->Symbols()->Count(); ++i) Symbols.push_back(File->Symbols()->Items(i));
    for (int i = 0; i < File->Files()->Count(); ++i) CollectSymbols(File->Files()->Items(i), Symbols);
}

// A header the script reads already (a system header, through another include) keeps its definitions
// where they are: read again below the new include, each of them would be listed twice, as the next
// opening does not list them.
void DropKnownIncludes(TCustomResourceModule* Module, TResourceSymbolFile* File, const QSet<QString>& Known)
{
    for (int i = File->Files()->Count() - 1; i >= 0; --i) {
        TResourceSymbolFile* include = File->Files()->Items(i);
        if (!Known.contains(include->Filename().toLower())) {
            DropKnownIncludes(Module, include, Known);
            continue;
        }
        std::vector<TResourceSymbol*> symbols;
        CollectSymbols(include, symbols);
        for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) Module->Symbols()->Delete(*it);
        File->Files()->Extract(include).reset();
    }
}

} // namespace

void ReadAddedHeaderSymbols(TCustomResourceModule* Module, TResourceSymbolFile* File)
{
    if (!Module || !File || File->Filename().isEmpty() || File->Symbols()->Count() > 0) return;
    if (Module->Filename().isEmpty()) return;
    const QString scriptFolder = QFileInfo(Module->Filename()).absolutePath();
    const QString includer = FolderOf(File->ParentFile(), scriptFolder);
    QString path = QDir(includer).absoluteFilePath(File->Filename());
    if (!QFileInfo(path).isFile()) path = QDir(scriptFolder).absoluteFilePath(File->Filename());
    if (!QFileInfo(path).isFile()) return;
    path = QDir::cleanPath(path);

    // The header read as a script of its own: its definitions are then those of the script's level, and
    // what it includes is searched from its folder, then from the script's.
    // With what the script's own read gives its compile: the system headers are those it finds.
    rc::TPreprocessorOptions options;
    options.SymbolMode = true;
    options.IncludeFolders << scriptFolder;
    if (const QString folder = TResourceModuleReaderRC::DefaultIncludeFolder(); !folder.isEmpty()) options.IncludeFolders << folder;
    options.Defines.emplace_back(QStringLiteral("SPECSTRINGS_H"), QString());
    TQuietHost host;
    rc::TDiagnostics diagnostics(host);
    rc::TPreprocessor preprocessor(options, diagnostics);
    try {
        preprocessor.Run(path);
    } catch (const rc::ECompileAbort&) {
        // What was read before the stop is still what the file defines first.
    }
    QSet<QString> known;
    if (TResourceSymbolFile* script = Module->SymbolFile()) CollectKnownNames(script, File, known);
    const QByteArray definitions = preprocessor.SymbolDefinitions();
    if (definitions.isEmpty()) return;
    const std::vector<THWBSymbolFileRecord> entries = ReadHWBSymbolFiles(TBinaryReader(definitions), nullptr);
    for (const THWBSymbolFileRecord& entry : entries) {
        if (entry.Level != 0) continue;
        TResourceModuleReaderRC::LoadFileSymbols(Module, entry, File);
        TResourceModuleReaderRC::LoadIncludeFiles(Module, entries, File, entry);
        DropKnownIncludes(Module, File, known);
        Module->Symbols()->EvaluatePending();
        break;
    }
    // As a read of the script records it: File's own state, then its includes'.
    TResourceModuleReaderRC::RecordDiskState(File, path, scriptFolder);
}
