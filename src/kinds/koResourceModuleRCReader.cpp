// Resource scripts: the reader. The compile, then the symbols, header files, bindings, statement places
// and external file names rebuilt from the compiler's symbol data.
#include "koResourceModuleRC.h"
#include "rccompiler/RcCompiledScript.h"
#include "koResourceModuleRCPrivate.h"

#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourcesMessages.h"
#include "kinds/rcwriter/RcProjectFiles.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "rccompiler/RcCompiler.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesSymbols.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/BinaryReader.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <QMultiHash>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

using namespace rcmodule;

namespace {
const char* const SCompiling = "Compiling";
const char* const SCompilationFailedWith = "RC compilation failed: %s";
const char* const SCompilationFailed = "RC compilation failed";
const char* const SCompiled = "RC file compiled";
const char* const SReadingSymbols = "Reading symbols and statements";
const char* const SNoReaderFor = "Unable to locate a resource module reader for \"%s\"";
const char* const SReaderSymbolNotResolved = "Symbol not resolved: %s";
const char* const SItemSymbolDiffers = "Symbol %s is not bound to %s %s: its value %s is not that name";
const char* const SChildSymbolDiffers = "Symbol %s is not bound in %s %s: its value %s is not the compiled ID %u";
const char* const SNoSymbolData =
    "The resource file does not contain the data required by the Microsoft RC resource compiler to support "
    "identifiers.\r\rTo work around this problem please delete all empty TEXTINCLUDE resources and try again.";
const char* const SReaderOperationNotApplicable = "Operation not applicable";
const char* const SBuildOnlyUnread = "The resources only a build compiles (outside APSTUDIO_INVOKED) are not shown: %s";
const char* const SBuildOnlyShown = "A build compiles %d more resources, from blocks outside APSTUDIO_INVOKED: shown, not written";
const char* const SBuildOnlyShownOne = "A build compiles 1 more resource, from a block outside APSTUDIO_INVOKED: shown, not written";
const char* const SBuildOnlyStrings = "A build compiles %d more strings into the string tables shown, from blocks outside "
                                      "APSTUDIO_INVOKED: not shown (%s)";
const int BuildOnlyStringsNamed = 10;
const char* const SBuildOnlyReason =
    "%s is compiled by builds alone, from a block the program's reading skips (#ifndef APSTUDIO_INVOKED): "
    "the program does not write it";
const char* const SDefaultPrimaryFile = "resource.h";
const char* const SIncludeOptionFolderVariable = "ATELIER_RC_INCLUDE";
const char* const SInstalledIncludeFolder = "/usr/share/mingw-w64/include";
constexpr int ScriptProbeCharacters = 255;
// Scripts open with comments, includes and defines: their first statement may come late.
constexpr int ScriptStatementProbeCharacters = 4096;

QString& DefaultIncludeFolderRef()
{
    static QString folder;
    return folder;
}

TResourceCompilerFunction& CompilerFunction()
{
    static TResourceCompilerFunction function;
    return function;
}

// The compiler reports through this host; it stands for the message window of the compile.
class TRCCompilerHost final : public rc::ICompilerHost {
public:
    TRCCompilerHost(TResourceModuleReaderRC* AReader, std::function<void(int, const QString&)> AProgress)
        : FReader(AReader), FProgress(std::move(AProgress))
    {
    }
    void Line(const QString& Text, bool IsError) override
    {
        FProgress(0, Text);
        FReader->HandleMessage(IsError, Text);
    }
    void Progress(int Percent) override { FProgress(Percent, QString()); }
    void Compiled(rc::TCompiledScript& Script) override
    {
        FReader->SetCompiled(std::make_unique<rc::TCompiledScript>(std::move(Script)));
    }
    // The module is read from the compile's bytes: no RES file is written and read again.
    bool KeepsResData() const override { return true; }
    void TakeResData(QByteArray Data) override { FReader->SetCompiledResData(std::move(Data)); }

private:
    TResourceModuleReaderRC* FReader;
    std::function<void(int, const QString&)> FProgress;
};

TResourceIdent HWBIdent() { return TResourceIdent(QString::fromLatin1(HWBResourceTypeName)); }

// A view of the symbol data as a byte array that does not copy it (used before the data goes).
QByteArray RawBytes(QByteArrayView View) { return QByteArray::fromRawData(View.data(), View.size()); }

template <class T>
T* FindHWB(TCustomResourceModule* Module, uint16_t Name)
{
    return qobject_cast<T*>(Module->Find(HWBIdent(), TResourceIdent::FromOrdinal(Name)));
}

// Each control named in the statement styles (HWB 203) learns the statement it was read from and the bits
// that statement gave alone, or the string a CONTROL line named its class by; a toolbar learns it was read
// from a TOOLBAR statement. A record that names no item, bits the control lacks or a string that names
// another class is passed over.
void LoadStatementStyles(TCustomResourceModule* Module)
{
    auto* item = qobject_cast<TCustomResourceItemGeneric*>(Module->Find(HWBIdent(), TResourceIdent::FromOrdinal(HWB_STATEMENTSTYLES)));
    if (!item) return;
    const QByteArray data = item->Data()->ToByteArray();
    // The record is the compiler's note to this reader, no resource of the script: it goes once read, so
    // that it never shows in the tree nor in a saved file.
    Module->Items()->Remove(item);
    // The dialogs and toolbars by type, name and language, the first of each as Module->Find gives it: a
    // record for every control of every dialog would otherwise walk the whole module each.
    QHash<QPair<QString, uint32_t>, TCustomResourceItem*> statementItems;
    const TResourceIdent dialogType = TResourceIdent::FromOrdinal(RT_DIALOG), toolbarType = TResourceIdent::FromOrdinal(RT_TOOLBAR);
    // The name, and the type (a dialog or a toolbar) above the language.
    const auto key = [&toolbarType](const TResourceIdent& Type, const TResourceIdent& Name, uint16_t Language) {
        return qMakePair(QString(Name), (uint32_t(Type == toolbarType) << 16) | Language);
    };
    for (TCustomResourceItem* each : *Module->Items())
        if (each->ResourceType() == dialogType || each->ResourceType() == toolbarType) {
            const auto itemKey = key(each->ResourceType(), each->Name(), uint16_t(each->Language()));
            if (!statementItems.contains(itemKey)) statementItems.insert(itemKey, each);
        }
    const auto find = [&statementItems, &key](const TResourceIdent& Type, const TResourceIdent& Name, uint16_t Language) {
        return statementItems.value(key(Type, Name, Language));
    };
    const TBinaryReader reader(data);
    int64_t at = 0;
    // A zero-terminated UTF-16 text (cut where the data ends).
    const auto readText = [&reader, &at] {
        QString text;
        for (std::optional<uint16_t> unit = reader.TryU16(at); unit && *unit != 0; unit = reader.TryU16(at)) {
            text += QChar(*unit);
            at += 2;
        }
        at += 2;
        return text;
    };
    while (at < reader.Size()) {
        const std::optional<uint16_t> first = reader.TryU16(at);
        if (!first) return;
        TResourceIdent name;
        if (*first == 0xFFFF) {
            const std::optional<uint16_t> ordinal = reader.TryU16(at + 2);
            if (!ordinal) return;
            name = TResourceIdent::FromOrdinal(*ordinal);
            at += 4;
        } else {
            name = TResourceIdent(readText());
        }
        const std::optional<uint16_t> language = reader.TryU16(at), index = reader.TryU16(at + 2);
        const std::optional<uint32_t> bits = reader.TryU32(at + 4);
        if (!language || !index || !bits) return;
        at += 8;
        const QString keyword = readText();
        const QString className = readText();
        if (keyword == QLatin1String("TOOLBAR")) {
            if (auto* toolbar = qobject_cast<TToolbarResourceItem*>(find(toolbarType, name, *language)))
                toolbar->SetStatementRead(true);
            continue;
        }
        if (auto* dialog = qobject_cast<TDialogResourceItem*>(find(dialogType, name, *language)))
            dialog->SetControlStatement(*index, keyword, *bits, className);
    }
}

// Whether a file of the script holds a block for builds alone, which the program's reading skips, with
// something in it that may make resources: an #include of other than a header, or a line that is no
// directive (a block of #defines alone, or an empty one, makes none: the build's compile is spared then).
bool HasBuildOnlyBlocks(const TRCScriptSource& Source)
{
    static const QRegularExpression open(QStringLiteral("^#\\s*(ifndef\\s+APSTUDIO_INVOKED\\b|if\\s+!.*\\bAPSTUDIO_INVOKED\\b)"));
    static const QRegularExpression nested(QStringLiteral("^#\\s*if"));
    static const QRegularExpression close(QStringLiteral("^#\\s*endif\\b"));
    // Directives that make no resource; a header's #include (targetver.h) neither, in practice.
    static const QRegularExpression inert(
        QStringLiteral("^#\\s*((define|undef|pragma|else|elif|error|line)\\b|include\\s*[<\"][^>\"]*\\.(h|hh|hpp|hxx)[>\"])"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = Source.Texts.cbegin(); it != Source.Texts.cend(); ++it) {
        const QByteArray& bytes = it.value();
        const bool utf16 = bytes.startsWith("\xFF\xFE");
        if (!utf16 && !bytes.contains("APSTUDIO_INVOKED")) continue;
        int depth = 0;
        // One line (trimmed): true when it makes the block one that may make resources.
        const auto makes = [&](const QString& Code) {
            if (depth == 0) {
                if (open.match(Code).hasMatch()) depth = 1;
                return false;
            }
            if (nested.match(Code).hasMatch()) {
                ++depth;
            } else if (close.match(Code).hasMatch()) {
                --depth;
            } else if (!Code.isEmpty() && !Code.startsWith(QLatin1String("//")) && !Code.startsWith(QLatin1String("/*")) &&
                       !Code.startsWith(QLatin1Char('*')) && !inert.match(Code).hasMatch()) {
                return true;
            }
            return false;
        };
        // Outside a block, only its opening line is looked at. A script of bytes is read line by line: a big
        // one is not made into a text of twice its size (held at the open's peak) to find a few directives.
        if (utf16) {
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
            for (QStringView line : QStringView(text).split(u'\n')) {
                if (depth == 0 && !line.trimmed().startsWith(u'#')) continue;
                if (makes(line.trimmed().toString())) return true;
            }
            continue;
        }
        for (qsizetype from = 0; from <= bytes.size();) {
            qsizetype end = bytes.indexOf('\n', from);
            if (end < 0) end = bytes.size();
            const QByteArrayView line = QByteArrayView(bytes).sliced(from, end - from).trimmed();
            from = end + 1;
            if (depth == 0 && !line.startsWith('#')) continue;
            if (makes(QString::fromLatin1(line))) return true;
        }
    }
    return false;
}

// What a build's compile made, by ResourceKey: the bytes its statements were read with.
QHash<QString, QByteArray> BuiltData(TCustomResourceModule& Built)
{
    QHash<QString, QByteArray> data;
    for (TCustomResourceItem* item : *Built.Items())
        if (item->HasLoadedData()) data.insert(ResourceKey(item), item->LoadedData());
    return data;
}

// The statements of a build's compile (Compiled) that made resources only a build compiles, each bound to
// those of Module, kept as Source's build-only statements with their places in Source's files: a file of
// the build alone (the .rc2) is added to Source's, so that the index from a #define to its users joins
// the build's values to the reading's. Data: what the build made, by ResourceKey.
void KeepBuildOnlyStatements(TCustomResourceModule* Module, TRCScriptSource& Source, rc::TCompiledScript& Compiled,
                             const QHash<QString, QByteArray>& Data)
{
    QHash<QString, TCustomResourceItem*> items;
    for (TCustomResourceItem* item : *Module->Items())
        if (!Source.BuildOnlyReason(item).isEmpty()) items.insert(ResourceKey(item), item);
    // The compile's files as Source numbers them.
    QHash<QString, int> known;
    for (size_t i = 0; i < Source.FilePaths.size(); ++i)
        if (!known.contains(Source.FilePaths[i])) known.insert(Source.FilePaths[i], int(i));
    std::vector<int> fileOf;
    QHash<QString, QByteArray> bytes;
    for (rc::TSourceFile& file : Compiled.Files) {
        if (!file.Path.startsWith(QLatin1Char(':'))) bytes.insert(file.Path, file.Bytes);
        if (const auto found = known.constFind(file.Path); found != known.cend()) {
            fileOf.push_back(*found);
            continue;
        }
        fileOf.push_back(int(Source.FilePaths.size()));
        known.insert(file.Path, fileOf.back());
        Source.FilePaths.push_back(file.Path);
        Source.FilePieces.push_back(std::move(file.Pieces));
    }
    const auto place = [&fileOf](rc::TTokenPlace Token) {
        if (Token.File >= 0 && size_t(Token.File) < fileOf.size()) Token.File = fileOf[size_t(Token.File)];
        if (Token.DefFile >= 0 && size_t(Token.DefFile) < fileOf.size()) Token.DefFile = fileOf[size_t(Token.DefFile)];
        return Token;
    };
    // Each store of the compile's places copied once, renumbered.
    QHash<const rc::TTokenPlaces::TStore*, std::shared_ptr<rc::TTokenPlaces::TStore>> stores;
    std::vector<TRCSourceStatement> statements;
    for (rc::TStatementPlace& at : Compiled.Statements) {
        if (at.StringTable || at.Resources.empty() || at.File < 0 || size_t(at.File) >= fileOf.size()) continue;
        TRCSourceStatement statement;
        for (const rc::TResourceHeader& made : at.Resources) {
            const QString key = RecordKey(RecordIdentText(ResourceIdentOf(made.Type)), RecordIdentText(ResourceIdentOf(made.Name)), made.Language);
            TCustomResourceItem* item = items.value(key);
            if (!item) continue;
            statement.Made.emplace_back(item);
            statement.ReadAs.push_back({RCItemIDText(item), item->Language(), item->Filename()});
            statement.ReadData.push_back(Data.value(key));
        }
        if (statement.Made.empty()) continue;
        statement.File = Source.FilePaths[size_t(fileOf[size_t(at.File)])];
        statement.FirstLine = at.FirstLine;
        statement.LastLine = at.LastLine;
        statement.Language = at.Language;
        statement.WholeLines = at.WholeLines;
        statement.First = place(at.First);
        statement.Last = place(at.Last);
        for (const rc::TValuePlace& value : at.Values) {
            rc::TTokenPlaces tokens;
            if (const rc::TTokenPlaces::TStore* store = value.Tokens.Store().get()) {
                std::shared_ptr<rc::TTokenPlaces::TStore>& copy = stores[store];
                if (!copy) {
                    copy = std::make_shared<rc::TTokenPlaces::TStore>();
                    copy->reserve(store->size());
                    for (const rc::TTokenPlace& token : *store) copy->push_back(place(token));
                }
                tokens = rc::TTokenPlaces(copy, value.Tokens.Begin(), value.Tokens.size());
            }
            statement.Values.push_back({value.Field, value.Element, std::move(tokens)});
        }
        // The texts of its file and of the #defines its values take, as the script's are kept.
        QStringList files{statement.File};
        for (const rc::TValuePlace& value : statement.Values)
            for (const rc::TTokenPlace& token : value.Tokens)
                if (token.DefFile >= 0 && size_t(token.DefFile) < Source.FilePaths.size()) files << Source.FilePaths[size_t(token.DefFile)];
        files.removeDuplicates();
        for (const QString& file : files) {
            if (file.startsWith(QLatin1Char(':')) || Source.Texts.contains(file) || !bytes.contains(file)) continue;
            Source.Texts.insert(file, bytes.value(file));
            Source.HeaderBytes.remove(file);
            const TResourceSymbolFile* symbols = RCSymbolFileAt(Module->SymbolFile(), file);
            if (file != statement.File && symbols && !symbols->ReadOnly() && !symbols->Hidden()) Source.SymbolHeaders.insert(file);
        }
        statements.push_back(std::move(statement));
    }
    // A file of the project only the build reads that holds no statement (a header of the .rc2's).
    for (const QString& file : Source.Files())
        if (!Source.Texts.contains(file) && !Source.HeaderBytes.contains(file) && bytes.contains(file)) Source.HeaderBytes.insert(file, bytes.value(file));
    Source.SetBuildOnlyStatements(std::move(statements));
}

// The compile of the script as a build reads it: in symbol mode, for the names the statements give their
// resources (VS_VERSION_INFO), but without APSTUDIO_INVOKED. Args: the reading's compile.
QStringList BuildCompileArguments(QStringList Args)
{
    Args.removeAll(QStringLiteral("/v"));
    Args.insert(1, QStringLiteral("/uAPSTUDIO_INVOKED"));
    return Args;
}

using TTypeAndName = QPair<QString, QString>;

// The resources a build compiles beyond those of the program's reading (the statements of blocks outside
// APSTUDIO_INVOKED: a project's .rc2 file of resources kept by hand, say), added to the module as read,
// each refused to edits with the reason. Args: the reading's compile, whose symbol mode is left out.
void AddBuildOnlyResources(TCustomResourceModule* Module, QStringList Args)
{
    auto* source = dynamic_cast<TRCScriptSource*>(Module->ReadSource());
    if (!source || !HasBuildOnlyBlocks(*source)) return;
    TRCOutputHost host;
    if (CompileAnswering(host, BuildCompileArguments(std::move(Args)), nullptr) != 0 || host.FResData.isNull()) {
        LogMessage(Format(QString::fromLatin1(SBuildOnlyUnread), {host.FFirstError}), rmWarning);
        return;
    }
    TResourceModuleReaderRes reader;
    const std::unique_ptr<TCustomResourceModule> built = reader.LoadFromBytes(host.FResData);
    // As a load from a file finishes: groups take their images.
    built->AfterLoad();
    QSet<QString> keys;
    for (TCustomResourceItem* item : *Module->Items()) keys.insert(ResourceKey(item));
    const QHash<QString, QByteArray> data = BuiltData(*built);
    // A build merges its strings into the tables of the reading's blocks: those tables are shown as read,
    // without the build's strings, which the log names.
    QStringList strings;
    int stringCount = 0;
    const TRCStringIndex shownStrings(Module);
    for (TCustomResourceItem* item : *built->Items())
        if (auto* table = qobject_cast<TCustomStringResourceItem*>(item); table && !item->Parent() && keys.contains(ResourceKey(item)))
            for (int i = 0; i < table->Strings()->Count(); ++i) {
                const uint16_t id = table->Strings()->Items(i)->IDValue();
                if (shownStrings.Find(item->Language(), id)) continue;
                if (++stringCount <= BuildOnlyStringsNamed) strings << QString::number(id);
            }
    if (stringCount > strings.size()) strings << QStringLiteral("...");
    if (stringCount > 0)
        LogMessage(Format(QString::fromLatin1(SBuildOnlyStrings), {stringCount, strings.join(QStringLiteral(", "))}), rmWarning);
    std::vector<TCustomResourceItem*> tops;
    const TResourceIdent symbolData = HWBIdent();
    for (TCustomResourceItem* item : *built->Items())
        if (!item->Parent() && !keys.contains(ResourceKey(item)) && item->ResourceType() != symbolData) tops.push_back(item);
    // Each resource named by a symbol in its statement is bound to it, as the reading's are.
    if (auto* map = FindHWB<THWBSymbolMapResourceItem>(built.get(), HWB_SYMBOLMAP)) {
        QMultiHash<TTypeAndName, TCustomResourceItem*> byName;
        for (TCustomResourceItem* top : tops) byName.insert({top->ResourceType(), top->Name()}, top);
        for (const THWBSymbolMapRecord& entry : ReadHWBSymbolMap(map->RawRecords(), map)) {
            const QString symbolName = AnsiText(RawBytes(entry.Symbol));
            TResourceSymbol* symbol = symbolName.isEmpty() ? nullptr : Module->Symbols()->Find(symbolName);
            if (!symbol) continue;
            const TTypeAndName key{TextToResourceIdent(AnsiText(RawBytes(entry.ResType))), TextToResourceIdent(AnsiText(RawBytes(entry.ResID)))};
            for (TCustomResourceItem* item : byName.values(key))
                if (item->LocalID() && !item->LocalID()->Symbol()) TResourceModuleReaderRC::BindItemSymbol(item, symbol);
        }
    }
    int added = 0;
    // The numbers of each type in use, made once where images must take others.
    std::optional<QSet<std::pair<QString, uint16_t>>> numbersTaken;
    for (TCustomResourceItem* top : tops) {
        // A group's images come with it, unless the reading has resources of their numbers.
        std::vector<TCustomResourceItem*> moving{top};
        bool clash = false;
        if (top->HasItems())
            for (int i = 0; i < top->Items()->Count(); ++i) {
                moving.push_back(top->Items()->Items(i));
                clash = clash || keys.contains(ResourceKey(moving.back()));
            }
        // The build numbers the images of all the script's icons in one run, the reading those of its own
        // statements alone: where the numbers meet, the group's images take the first numbers free of the
        // type. They are never written, and a group holds its images as its members, not by number.
        if (clash)
            for (size_t i = 1; i < moving.size(); ++i) {
                TCustomResourceItem* image = moving[i];
                if (!keys.contains(ResourceKey(image))) continue;
                if (!numbersTaken) {
                    numbersTaken.emplace();
                    for (TCustomResourceModule* module : {Module, built.get()})
                        for (TCustomResourceItem* item : *module->Items())
                            if (item->NameIsInteger()) numbersTaken->insert({QString(item->ResourceType()), item->NameInteger()});
                }
                uint16_t number = 1;
                while (number < 0xFFFF && numbersTaken->contains({QString(image->ResourceType()), number})) ++number;
                numbersTaken->insert({QString(image->ResourceType()), number});
                image->LockUpdate();
                TFinally unlock([image] { image->UnlockUpdate(); });
                image->SetName(TResourceIdent::FromOrdinal(number));
            }
        for (TCustomResourceItem* item : moving) {
            built->Items()->Extract(item);
            Module->Items()->Add(item);
            item->SetModified(false);
            keys.insert(ResourceKey(item));
        }
        source->AddBuildOnly(top, Format(QString::fromLatin1(SBuildOnlyReason), {QString(top->FriendlyTypeName() + QLatin1Char(' ') + top->FriendlyName())}));
        ++added;
    }
    if (added == 1) LogMessage(QString::fromLatin1(SBuildOnlyShownOne), rmInfo);
    else if (added > 1) LogMessage(Format(QString::fromLatin1(SBuildOnlyShown), {added}), rmInfo);
    if (added > 0 && host.FScript) KeepBuildOnlyStatements(Module, *source, *host.FScript, data);
}

// Where each statement stood, as the compile handed it over: kept with the module for its script writer.
void LoadStatementPlaces(TCustomResourceModule* Module, const QString& ScriptFileName, rc::TCompiledScript* Compiled)
{
    if (!Compiled) return;
    std::unique_ptr<TRCScriptSource> source = ReadRCScriptSource(Module, *Compiled, ScriptFileName, DefaultScriptLanguage);
    // The script's own encoding is what Save keeps and Save As offers first.
    if (source) Module->SetEncoding(TResourceModuleWriterRC::ScriptEncoding(*source));
    Module->SetReadSource(std::move(source));
}

// Dialog controls that show an image by a symbol the script names (`ICON IDR_MAINFRAME,IDC_STATIC,...`): the
// compiled template holds only the number, so each dialog is told of the symbol its statement wrote.
void WaitImageBindings(TCustomResourceModule* Module)
{
    const auto* source = dynamic_cast<const TRCScriptSource*>(Module->ReadSource());
    if (!source) return;
    for (const TRCSourceStatement& statement : source->Statements) {
        if (statement.Made.size() != 1) continue;
        auto* dialog = qobject_cast<TDialogResourceItem*>(statement.Made.front().data());
        if (!dialog) continue;
        for (const rc::TValuePlace& value : statement.Values) {
            if (value.Field != QLatin1String("control.text") || value.Tokens.size() != 1) continue;
            const rc::TTokenPlace& token = value.Tokens.front();
            if (token.Macro.isEmpty() || token.Text.endsWith(QLatin1Char('"'))) continue;
            if (TResourceSymbol* symbol = Module->Symbols()->Find(token.Macro)) dialog->WaitImageBinding(symbol);
        }
    }
}

TCustomResourceItem* FindTextInclude(TCustomResourceModule* Module, uint16_t Name)
{
    return Module->Find(TResourceIdent(QString::fromLatin1(STextIncludeType)), TResourceIdent::FromOrdinal(Name));
}

// The item's data up to its first zero byte.
QByteArray TextIncludeData(TCustomResourceItem* Item)
{
    auto* generic = qobject_cast<TCustomResourceItemGeneric*>(Item);
    if (!generic) return {};
    QByteArray data = generic->Data()->ToByteArray();
    if (const qsizetype zero = data.indexOf('\0'); zero >= 0) data.truncate(zero);
    return data;
}

// Every item by type and name, all languages, in module order: one walk however many entries bind.
QMultiHash<TTypeAndName, TCustomResourceItem*> ItemsByTypeAndName(TCustomResourceModule* Module)
{
    QMultiHash<TTypeAndName, TCustomResourceItem*> index;
    const TResourceItemList* items = Module->Items();
    // Inserted last to first: values() of a key then lists them in module order.
    for (int i = items->Count() - 1; i >= 0; --i) {
        TCustomResourceItem* item = items->Items(i);
        index.insert({item->ResourceType(), item->Name()}, item);
    }
    return index;
}

void CheckFileDependencies(TResourceSymbolFile* File, const QDir& ScriptFolder)
{
    TResourceSymbolFiles* files = File->Files();
    for (int i = 0; i < files->Count(); ++i) CheckFileDependencies(files->Items(i), ScriptFolder);
    if (File->Filename().isEmpty()) return;
    const QString name = ScriptFolder.absoluteFilePath(File->Filename());
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    File->SetCheckDependencies(QString::compare(QString::fromLatin1(line), QString::fromLatin1(SNoDependencies),
                                                Qt::CaseInsensitive) != 0);
}
} // namespace

void RecordScriptIncludes(TResourceScriptSymbolFile* Script)
{
    TResourceSymbolFile::TDiskState state = Script->DiskState();
    state.Includes.clear();
    for (int i = 0; i < Script->Files()->Count(); ++i)
        if (!Script->Files()->Items(i)->IncludeOnDemand()) state.Includes << Script->Files()->Items(i)->Filename();
    Script->SetDiskState(state);
}

TResourceCompilerFunction SetResourceCompilerFunction(TResourceCompilerFunction Function)
{
    TResourceCompilerFunction previous = std::move(CompilerFunction());
    CompilerFunction() = std::move(Function);
    return previous;
}

int CompileResourceScript(rc::ICompilerHost& Host, const QStringList& Args)
{
    // The compiler linked in is the program's own: nothing is missing, so nothing is said about it.
    if (CompilerFunction()) return CompilerFunction()(Host, Args);
    return rc::RCW(Host, Args);
}

// TResourceModuleReaderRC

namespace {

// The compiler's lines and progress, kept in their order as a worker reports them, handed to the host
// on the thread that owns it.
class TQueuedCompilerHost final : public rc::ICompilerHost {
public:
    explicit TQueuedCompilerHost(bool AKeepsResData) : FKeepsResData(AKeepsResData) {}
    void Line(const QString& Text, bool IsError) override
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FEvents.push_back({true, IsError, 0, Text});
    }
    void Progress(int Percent) override
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FEvents.push_back({false, false, Percent, QString()});
        FPercent = Percent;
    }
    // Kept until the worker ends, then handed over with the rest.
    void Compiled(rc::TCompiledScript& Script) override
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FScript = std::make_unique<rc::TCompiledScript>(std::move(Script));
    }
    bool KeepsResData() const override { return FKeepsResData; }
    void TakeResData(QByteArray Data) override
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FResData = std::move(Data);
    }
    // The host gave up waiting (its progress aborted): the worker stops at its next look.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const override { return FCancelled; }
    void HandScriptTo(rc::ICompilerHost& Host)
    {
        std::unique_ptr<rc::TCompiledScript> script;
        QByteArray res;
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            script.swap(FScript);
            res.swap(FResData);
        }
        if (script) Host.Compiled(*script);
        if (!res.isNull()) Host.TakeResData(std::move(res));
    }
    void HandTo(rc::ICompilerHost& Host, bool Always = false)
    {
        std::vector<TEvent> events;
        int percent;
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            events.swap(FEvents);
            percent = FPercent;
        }
        // With nothing new (a long stretch of the compile that reports nothing) the host hears where the
        // compile stands anyway, so that a Cancel it was given meanwhile stops the compile at once.
        if (events.empty() && Always) Host.Progress(percent);
        for (const TEvent& e : events) {
            if (e.IsLine)
                Host.Line(e.Text, e.IsError);
            else
                Host.Progress(e.Percent);
        }
    }

private:
    struct TEvent {
        bool IsLine;
        bool IsError;
        int Percent;
        QString Text;
    };
    std::mutex FMutex;
    std::vector<TEvent> FEvents;
    std::unique_ptr<rc::TCompiledScript> FScript;
    const bool FKeepsResData;
    QByteArray FResData;
    int FPercent = 0;
    std::atomic<bool> FCancelled{false};
};

} // namespace

// The compile runs on a worker while the thread that asked keeps its event loop going (painting and
// timers, a close the window system asks for and a Cancel the window lets through, which stop the open;
// a person's other input waits until the compile ends), so that no script keeps the window busy; the
// model is then built on this thread from what the compiler wrote. Without an application whose thread this is, or with a compiler function set in its
// place, the compile runs here.
int CompileAnswering(rc::ICompilerHost& Host, const QStringList& Args, const rc::TFileOverlay* Overlay)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (Overlay && (!application || QThread::currentThread() != application->thread())) return rc::RCW(Host, Args, *Overlay);
    if (!application || QThread::currentThread() != application->thread() || (CompilerFunction() && !Overlay))
        return CompileResourceScript(Host, Args);
    TQueuedCompilerHost queued(Host.KeepsResData());
    int result = 1;
    bool handingFailed = false;
    try {
        RunAnswering([&] { result = Overlay ? rc::RCW(queued, Args, *Overlay) : rc::RCW(queued, Args); },
                     [&] {
                         // An exception of the host's (a progress that aborts) stops the worker at its
                         // next look.
                         try {
                             queued.HandTo(Host, true);
                         } catch (...) {
                             handingFailed = true;
                             queued.Cancel();
                             throw;
                         }
                     });
    } catch (...) {
        // The compiler's own failure: what it said before comes first.
        if (!handingFailed) queued.HandTo(Host);
        throw;
    }
    queued.HandTo(Host);
    if (result == 0) queued.HandScriptTo(Host);
    return result;
}

namespace {

// Another reader registered the file's extension (a module's .dll, a .res): the name says the file is no
// script.
bool BinaryFileOfAnotherReader(TStream& Stream)
{
    TCustomResourceModuleFilerDatabase* readers = ResourceModuleFilerDatabase();
    for (int i = 0; i < readers->Count(); ++i) {
        const TResourceModuleFilerClass reader = readers->GetItem(i);
        if (!reader->IsReader() || reader == TResourceModuleReaderRC::ClassInfo()) continue;
        Stream.SetPosition(0);
        if (reader->Handles(&Stream)) return true;
    }
    return false;
}

bool NamedForAnotherReader(const QString& FileName)
{
    const QString ext = ExtractFileExt(FileName).mid(1);
    if (ext.isEmpty()) return false;
    TCustomResourceModuleFilerDatabase* readers = ResourceModuleFilerDatabase();
    for (int i = 0; i < readers->Count(); ++i) {
        const TResourceModuleFilerClass reader = readers->GetItem(i);
        if (!reader->IsReader() || reader == TResourceModuleReaderRC::ClassInfo()) continue;
        const IResourceFileTypesPtr types = reader->GetFileTypes();
        if (types && types->Find(ext)) return true;
    }
    return false;
}

// The file reads as a script: its first line that is no preprocessor directive, comment or blank is a
// statement of the script language (LANGUAGE, STRINGTABLE, or a name followed by a resource keyword or
// type). A C source that merely holds such a word (a BITMAP variable) is none.
bool HasScriptStatement(const QString& Text)
{
    static const QRegularExpression statement(QStringLiteral(
        "^(?:(?:LANGUAGE|STRINGTABLE|VERSION|CHARACTERISTICS)\\b|"
        "[^\\s;{}()]+[ \\t]+(?:DIALOG|DIALOGEX|MENU|MENUEX|ACCELERATORS|VERSIONINFO|RCDATA|TEXTINCLUDE|ICON|"
        "CURSOR|BITMAP|HTML|MESSAGETABLE|TOOLBAR|DESIGNINFO|FONT|DLGINIT|AFX_DIALOG_LAYOUT|\\d+|\"[^\"]*\")(?:[ \\t]|$))"));
    const QStringList lines = Text.split(QLatin1Char('\n'));
    bool inComment = false, continued = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (inComment) {
            const qsizetype end = line.indexOf(QLatin1String("*/"));
            if (end < 0) continue;
            line = line.mid(end + 2).trimmed();
            inComment = false;
        }
        if (continued) {
            continued = line.endsWith(QLatin1Char('\\'));
            continue;
        }
        while (line.startsWith(QLatin1String("/*"))) {
            const qsizetype end = line.indexOf(QLatin1String("*/"), 2);
            if (end < 0) {
                inComment = true;
                break;
            }
            line = line.mid(end + 2).trimmed();
        }
        if (inComment || line.isEmpty() || line.startsWith(QLatin1String("//"))) continue;
        if (line.startsWith(QLatin1Char('#'))) {
            continued = line.endsWith(QLatin1Char('\\'));
            continue;
        }
        // The first statement decides; a line ending in ";" is C.
        return !line.contains(QLatin1Char(';')) && statement.match(line).hasMatch();
    }
    return false;
}

} // namespace

bool TResourceModuleReaderRC::Handles(const QString& FileName)
{
    if (TResourceModuleRC::Handles(FileName)) {
        // A binary file (a RES file, a module) named .rc is what its bytes say, not a script that fails
        // to compile at its first byte.
        TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
        return !BinaryFileOfAnotherReader(stream);
    }
    TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
    if (!Handles(&stream)) return false;
    // Where the name and the content disagree the content decides, and a C source renamed .dll is no
    // script: its errors would speak of headers it includes rather than of the file.
    if (!NamedForAnotherReader(FileName)) return true;
    stream.SetPosition(0);
    return HasScriptStatement(ScriptProbe(stream, ScriptStatementProbeCharacters));
}

QString TResourceModuleReaderRC::ScriptProbe(TStream& Stream, int Characters)
{
    const int64_t position = Stream.Position();
    TFinally restore([&] { Stream.SetPosition(position); });
    QString text;
    if (IsASCIIText(Stream)) {
        text = QString::fromLatin1(Stream.ReadBytes(Characters));
    } else if (IsUnicodeText(Stream)) {
        const QByteArray bytes = Stream.ReadBytes(2 * (int64_t(Characters) + 1));
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.append(QChar(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8)));
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        text.truncate(Characters);
    }
    return text;
}

bool TResourceModuleReaderRC::Handles(TStream* Stream)
{
    if (!Stream) return false;
    const QString text = ScriptProbe(*Stream, ScriptProbeCharacters);
    if (text.isEmpty()) return false;
    return text.contains(QLatin1String("#include ")) || text.contains(QLatin1String("#define ")) ||
           text.contains(QLatin1String("BEGIN")) || text.contains(QLatin1String("LANGUAGE ")) ||
           text.startsWith(QLatin1String("//"));
}

void TResourceModuleReaderRC::RegisterFileTypes()
{
    ClassInfo()->RegisterFileType(QStringLiteral("rc"), QString::fromLatin1(SResourceScript), 0);
}

void TResourceModuleReaderRC::LoadDefaultConfig()
{
    QString folder;
    if (qEnvironmentVariableIsSet(SIncludeOptionFolderVariable))
        folder = qEnvironmentVariable(SIncludeOptionFolderVariable);
    else
        folder = QString::fromLatin1(SInstalledIncludeFolder);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder.clear();
    DefaultIncludeFolderRef() = folder;
}

QString TResourceModuleReaderRC::DefaultIncludeFolder() { return DefaultIncludeFolderRef(); }

std::unique_ptr<TCustomResourceModule> TResourceModuleReaderRC::LoadFromStream(TStream&)
{
    throw EInvalidOperation(QString::fromLatin1(SReaderOperationNotApplicable));
}

void TResourceModuleReaderRC::HandleMessage(bool IsError, const QString& Text)
{
    QString text;
    text.reserve(Text.size());
    bool pendingSpace = false;
    for (QChar c : Text) {
        if (c.unicode() < 32) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !text.isEmpty() && !text.endsWith(QLatin1Char(' '))) text.append(QLatin1Char(' '));
        pendingSpace = false;
        text.append(c);
    }
    if (text.isEmpty()) return;
    if (FStatus) FStatus->append(text);
    TResourceMessageKind level = rmInfo;
    if (text.contains(QLatin1String("warning RC")))
        level = rmWarning;
    else if (IsError || text.contains(QLatin1String("error RC")))
        level = rmError;
    if (level == rmError && FErrorMessage.isEmpty()) FErrorMessage = text;
    LogMessage(text, level);
}

QStringList RCCompileArguments(const QString& Script, const QString& Res, bool Reading, bool Include)
{
    QStringList args{QStringLiteral("koAtelier"), QStringLiteral("/s"), QStringLiteral("/dSPECSTRINGS_H"),
                     QStringLiteral("/l0x%1").arg(DefaultScriptLanguage, 4, 16, QLatin1Char('0'))};
    if (Reading) {
        args.insert(1, QStringLiteral("/v"));
        args.insert(3, QStringLiteral("/r"));
    }
    if (Include && !TResourceModuleReaderRC::DefaultIncludeFolder().isEmpty())
        args.append(QStringLiteral("/i") + TResourceModuleReaderRC::DefaultIncludeFolder());
    return args << QStringLiteral("/fo") + Res << ScriptArgument(Script);
}

void ReadRCBuildOnlyStatements(TCustomResourceModule* Module, TRCScriptSource& Source)
{
    if (!Source.HasBuildOnly()) return;
    const std::unique_ptr<QTemporaryDir> compileFolder = CreateCompileFolder();
    TRCOutputHost host;
    const QStringList args = BuildCompileArguments(RCCompileArguments(Source.ScriptFile, compileFolder->filePath(QStringLiteral("RC0000.res")), true));
    if (CompileAnswering(host, args, nullptr) != 0 || host.FResData.isNull() || !host.FScript) {
        Source.SetBuildOnlyStatements({});
        return;
    }
    TResourceModuleReaderRes reader;
    const std::unique_ptr<TCustomResourceModule> built = reader.LoadFromBytes(host.FResData);
    KeepBuildOnlyStatements(Module, Source, *host.FScript, BuiltData(*built));
}

std::unique_ptr<TCustomResourceModule> TResourceModuleReaderRC::LoadFromFile(const QString& FileName)
{
    const std::unique_ptr<QTemporaryDir> compileFolder = CreateCompileFolder();
    const QString resName = compileFolder->filePath(QStringLiteral("RC0000.res"));
    const QStringList args = RCCompileArguments(FileName, resName, true);

    std::unique_ptr<TCustomResourceModule> module;
    {
        DoProgress(psBegin, 0, 100, QString::fromLatin1(SCompiling));
        TFinally end([&] { DoProgress(psEnd, 100, 100, QString::fromLatin1(SCompiling)); });
        int result;
        {
            FStatus = std::make_unique<QStringList>();
            FErrorMessage.clear();
            FResData = QByteArray();
            TFinally freeStatus([&] { FStatus.reset(); });
            TRCCompilerHost host(this, [this](int Percent, const QString& Text) {
                DoProgress(psProgress, Percent, 100, Text);
            });
            result = CompileAnswering(host, args);
        }
        if (result != 0) {
            if (FErrorMessage.isEmpty()) throw Exception(QString::fromLatin1(SCompilationFailed));
            throw Exception(Format(QString::fromLatin1(SCompilationFailedWith), {FErrorMessage}));
        }
        LogMessage(QString::fromLatin1(SCompiled), rmInfo);
        if (!FResData.isNull()) {
            // The compile's bytes as they are: the items share them.
            TResourceModuleReaderRes reader;
            reader.OnProgress = OnProgress;
            // Dialogs are decoded when first needed: their controls' bindings and statements wait with
            // their bytes.
            reader.DeferDecodingOf(TDialogResourceItem::ClassInfo());
            const QByteArray data = std::exchange(FResData, QByteArray());
            module = reader.LoadFromBytes(data);
        } else {
            // A compiler that wrote its file (a compiler function standing for the linked-in one).
            // A missing or empty file is one the compiler did not write.
            if (QFileInfo(resName).size() <= 0)
                throw Exception(Format(QString::fromLatin1(SNoCompiledFile), {resName}));
            TResourceModuleFilerClass readerClass = ResourceModuleFilerDatabase()->FindReader(resName);
            if (!readerClass || !readerClass->IsReader())
                throw Exception(Format(QString::fromLatin1(SNoReaderFor), {resName}));
            std::unique_ptr<TCustomResourceModuleFiler> filer = readerClass->Create();
            auto* reader = static_cast<TCustomResourceModuleReader*>(filer.get());
            reader->OnProgress = OnProgress;
            module = reader->LoadFromFile(resName);
        }
    }
    if (module) {
        // Binding the symbols and keeping the statements takes a while on a big script: the window says so.
        DoProgress(psBegin, 0, 0, QString::fromLatin1(SReadingSymbols));
        TFinally end([&] { DoProgress(psEnd, 0, 0, QString::fromLatin1(SReadingSymbols)); });
        Rebuild(module.get(), FileName, FCompiled.get());
        AddBuildOnlyResources(module.get(), args);
    }
    FCompiled.reset();
    return module;
}

TResourceModuleReaderRC::TResourceModuleReaderRC() = default;
TResourceModuleReaderRC::~TResourceModuleReaderRC() = default;

void TResourceModuleReaderRC::SetCompiled(std::unique_ptr<rc::TCompiledScript> Compiled) { FCompiled = std::move(Compiled); }

void TResourceModuleReaderRC::SetCompiledResData(QByteArray Data) { FResData = std::move(Data); }

void TResourceModuleReaderRC::Rebuild(TCustomResourceModule* Module, const QString& ScriptFileName, rc::TCompiledScript* Compiled)
{
    {
        Module->SetDeferDefaultSymbols(true);
        TFinally undefer([&] { Module->SetDeferDefaultSymbols(false); });
        LoadSymbols(Module);
        LoadHiddenIncludes(Module);
    }
    // Binding names what the compiler numbered and changes no resource: each item keeps the bytes it was
    // read with and stays unmodified, as a resource read from a RES or PE file does.
    struct TKept {
        TCustomResourceItem* Item;
        bool HasData;
        QByteArray Data;
        bool Modified;
    };
    std::vector<TKept> kept;
    for (TCustomResourceItem* item : *Module->Items())
        kept.push_back({item, item->HasLoadedData(), item->HasLoadedData() ? item->LoadedData() : QByteArray(), item->Modified()});
    BindSymbols(Module);
    LoadExternalFileNames(Module);
    for (const TKept& item : kept) {
        if (item.HasData && !item.Item->HasLoadedData()) item.Item->KeepLoadedData(item.Data);
        item.Item->SetModified(item.Modified);
    }
    LoadStatementStyles(Module);
    // Where each header lies, before the statements' values look their #defines' files up by path.
    RecordDiskState(Module->SymbolFile(), QFileInfo(ScriptFileName).absolutePath());
    LoadStatementPlaces(Module, ScriptFileName, Compiled);
    WaitImageBindings(Module);
    FindPrimaryFile(Module, QFileInfo(ScriptFileName).absolutePath());
    CheckDependencies(Module, QFileInfo(ScriptFileName).absolutePath());
    RecordDiskState(Module->SymbolFile(), QFileInfo(ScriptFileName).absolutePath());
    RecordScriptIncludes(Module->SymbolFile());
    Module->SymbolFile()->SetModified(false);
    const bool needFix = FindHWB<THWBSymbolDefResourceItem>(Module, HWB_SYMBOLDEFS) == nullptr;
    Module->SetNeedFix(needFix);
    if (needFix) LogMessage(QString::fromLatin1(SNoSymbolData), rmWarning);
}

void TResourceModuleReaderRC::LoadSymbols(TCustomResourceModule* Module)
{
    if (auto* definitions = FindHWB<THWBSymbolDefResourceItem>(Module, HWB_SYMBOLDEFS)) {
        // Read from the bytes: the item's entries (an object per symbol) are made only if asked for.
        const std::vector<THWBSymbolFileRecord> entries = ReadHWBSymbolFiles(definitions->RawRecords(), definitions);
        size_t total = size_t(Module->Symbols()->Count());
        for (const THWBSymbolFileRecord& entry : entries) total += entry.Symbols.size();
        Module->Symbols()->Reserve(int(std::min<size_t>(total, INT32_MAX)));
        for (const THWBSymbolFileRecord& entry : entries) {
            if (entry.Level != 0) continue;
            LoadFileSymbols(Module, entry, Module->SymbolFile());
            LoadIncludeFiles(Module, entries, Module->SymbolFile(), entry);
            break;
        }
        // Once every definition is known, as the compiler knew them all when it used one.
        Module->Symbols()->EvaluatePending();
    }
    Module->Items()->Add(new TSymbolsResourceItem());
}

// What each header held for the compiler, and where it lies: a save changes just those lines. A name is
// looked up beside the file that includes it, then beside the script, as compilers look.
void TResourceModuleReaderRC::RecordDiskState(TResourceSymbolFile* File, const QString& ScriptFolder)
{
    TResourceSymbolFiles* files = File->Files();
    const QString folder = File->DiskState().FileName.isEmpty() ? ScriptFolder : QFileInfo(File->DiskState().FileName).absolutePath();
    for (int i = 0; i < files->Count(); ++i) {
        TResourceSymbolFile* file = files->Items(i);
        if (file->IncludeOnDemand() || file->Filename().isEmpty()) continue;
        // Found as the compilers find it: beside the including file, then beside the script, a backslash
        // a separator, ".." climbing, a name matching in any case; where it is not there, where it is made.
        QString name = RCFindProjectFile(folder, file->Filename());
        if (name.isEmpty()) name = RCFindProjectFile(ScriptFolder, file->Filename());
        if (name.isEmpty()) name = QDir(folder).absoluteFilePath(QString(file->Filename()).replace(QLatin1Char('\\'), QLatin1Char('/')));
        RecordDiskState(file, QDir::cleanPath(name), ScriptFolder);
    }
}

void TResourceModuleReaderRC::RecordDiskState(TResourceSymbolFile* File, const QString& Path, const QString& ScriptFolder)
{
    TResourceSymbolFile::TDiskState state{Path, {}, {}};
    for (int j = 0; j < File->Symbols()->Count(); ++j) state.Symbols.insert(File->Symbols()->Items(j)->Symbol());
    for (int j = 0; j < File->Files()->Count(); ++j)
        if (!File->Files()->Items(j)->IncludeOnDemand()) state.Includes << File->Files()->Items(j)->Filename();
    File->SetDiskState(state);
    RecordDiskState(File, ScriptFolder);
}

void TResourceModuleReaderRC::LoadFileSymbols(TCustomResourceModule* Module, const THWBSymbolFileRecord& Entry,
                                              TResourceSymbolFile* File)
{
    TResourceSymbols* symbols = Module->Symbols();
    for (const THWBSymbolDefinitionRecord& definition : Entry.Symbols) {
        AnswerWhileBusy();
        if (definition.Symbol.isEmpty()) continue;
        const QString name = AnsiText(RawBytes(definition.Symbol));
        // A name another file defines too stays there: each file keeps its own definition.
        TResourceSymbol* symbol = symbols->Find(name);
        symbol = symbol && symbol->SourceFile() && symbol->SourceFile() != File ? symbols->AddNew(name) : symbols->Add(name);
        symbol->LoadLiteralValue(AnsiText(RawBytes(definition.Value)));
        symbol->SetSourceFile(File);
        symbol->SetModified(false);
        symbol->SetHidden(name.startsWith(QLatin1Char('_')));
        symbol->SetDefinedLine(definition.LineNumber);
    }
}

void TResourceModuleReaderRC::LoadIncludeFiles(TCustomResourceModule* Module, const std::vector<THWBSymbolFileRecord>& Entries,
                                               TResourceSymbolFile* File, const THWBSymbolFileRecord& ParentEntry)
{
    // The entries whose parent is ParentEntry, in the order they were read.
    for (const int child : ParentEntry.Children) {
        const THWBSymbolFileRecord& entry = Entries[size_t(child)];
        if (entry.Filename.isEmpty() && entry.Symbols.empty()) continue;
        QString name = AnsiText(RawBytes(entry.Filename));
        if (name.isEmpty())
            name = ChangeFileExt(Module->Filename(), QString()) +
                   QStringLiteral("%1.h").arg(File->Files()->Count(), 4, 10, QLatin1Char('0'));
        // A header that another header includes is that header's business; one that a fragment of statements
        // includes is where the fragment's names stand, written as the script's own headers are.
        const bool nestedInHeader = File->ParentFile() != nullptr && IsHeaderName(File->Filename());
        const bool readOnly = entry.ReadOnly != 0 || File->ReadOnly() || nestedInHeader;
        TResourceSymbolFile* file = File->Files()->Add(name, readOnly, false);
        LoadFileSymbols(Module, entry, file);
        LoadIncludeFiles(Module, Entries, file, entry);
        file->SetModified(false);
    }
}

void TResourceModuleReaderRC::LoadHiddenIncludes(TCustomResourceModule* Module)
{
    TCustomResourceItem* item = FindTextInclude(Module, 2);
    if (!item) return;
    const QStringList lines =
        AnsiText(TextIncludeData(item)).trimmed().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    auto holds = [](const QString& Line, const char* Directive) {
        return Line.contains(QLatin1String(Directive)) && Line.contains(QLatin1String("APSTUDIO_HIDDEN_SYMBOLS"));
    };
    qsizetype i = 0;
    while (i < lines.size() && !holds(lines[i], "#define")) ++i;
    TResourceScriptSymbolFile* script = Module->SymbolFile();
    for (; i < lines.size() && !holds(lines[i], "#undef"); ++i) {
        const QString& line = lines[i];
        const qsizetype include = line.indexOf(QLatin1String("#include "));
        if (include < 0) continue;
        qsizetype start = include + 9;
        while (start < line.size() && line[start] != QLatin1Char('"') && line[start] != QLatin1Char('\'') &&
               line[start] != QLatin1Char('<'))
            ++start;
        if (start >= line.size()) continue;
        const QChar closer = line[start] == QLatin1Char('<') ? QLatin1Char('>') : line[start];
        qsizetype end = line.indexOf(closer, start + 1);
        if (end < 0) end = line.size();
        const QString name = line.mid(start + 1, end - start - 1);
        if (name.isEmpty()) continue;
        script->Files()->Add(name, true, true)->SetModified(false);
    }
}

void TResourceModuleReaderRC::BindItemSymbol(TCustomResourceItem* Item, TResourceSymbol* Symbol)
{
    // The compiler named the item by the symbol: a value read otherwise (an expression the evaluator does
    // not take) must not rename it. A refused binding leaves the item unbound; the module still opens.
    const TResourceIdent value = NormalizeResourceIdent(TextToResourceIdent(Symbol->ValueText()));
    if (value != Item->Name()) {
        LogMessage(Format(QString::fromLatin1(SItemSymbolDiffers),
                          {Symbol->Symbol(), Item->FriendlyTypeName(), Item->NameAsString(), Symbol->ValueText()}),
                   rmWarning, Item);
        return;
    }
    try {
        Item->LocalID()->SetSymbol(Symbol);
    } catch (const Exception& e) {
        LogMessage(e.Message(), rmWarning, Item);
    }
}

void TResourceModuleReaderRC::BindChildSymbol(TCustomResourceModule* Module, TCustomResourceItem* Item, uint16_t ID,
                                              const QByteArray& Name)
{
    // As for the item: the element keeps the ID the compiler gave it.
    const TResourceSymbol* symbol = Module->Symbols()->Find(AnsiText(Name));
    if (symbol && (!symbol->IsNumeric() || uint16_t(symbol->Value().toInt()) != ID)) {
        LogMessage(Format(QString::fromLatin1(SChildSymbolDiffers), {symbol->Symbol(), Item->FriendlyTypeName(),
                                                                     Item->NameAsString(), symbol->ValueText(), uint32_t(ID)}),
                   rmWarning, Item);
        return;
    }
    // The compiler's symbol data holds 16 bits of a child's ID; an extended menu's entries hold 32. A
    // symbol whose value is wider (and whose low bits the compiler recorded) names the entry by its
    // whole value: 16-bit children never hold it, and an entry holding the low bits is another entry.
    int id = ID;
    if (symbol) {
        const int value = symbol->Value().toInt();
        if (value < -1 || value > 0xFFFF) id = value;
    }
    try {
        Item->AssignChildItemIdentifier(id, Name);
    } catch (const Exception& e) {
        LogMessage(e.Message(), rmWarning, Item);
    }
}

void TResourceModuleReaderRC::BindSymbols(TCustomResourceModule* Module)
{
    auto* map = FindHWB<THWBSymbolMapResourceItem>(Module, HWB_SYMBOLMAP);
    if (!map) return;
    const QMultiHash<TTypeAndName, TCustomResourceItem*> index = ItemsByTypeAndName(Module);
    // Read from the bytes: the item's entries (an object per symbol) are made only if asked for.
    const std::vector<THWBSymbolMapRecord> entries = ReadHWBSymbolMap(map->RawRecords(), map);
    std::vector<TTypeAndName> keys;
    keys.reserve(entries.size());
    // The compiler writes one entry per statement, in the order it makes their resources, and names no
    // language: where a type and name has as many entries as resources (its languages), the k-th entry
    // is the k-th resource in the file's order, and its element symbols bind to that one alone (a
    // string named in the English table only gives the German one no empty entry).
    QHash<TTypeAndName, int> entryCount, entrySeen;
    for (const THWBSymbolMapRecord& entry : entries) {
        keys.push_back({TextToResourceIdent(AnsiText(RawBytes(entry.ResType))), TextToResourceIdent(AnsiText(RawBytes(entry.ResID)))});
        ++entryCount[keys.back()];
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        AnswerWhileBusy();
        const THWBSymbolMapRecord& entry = entries[i];
        const QString symbolName = AnsiText(RawBytes(entry.Symbol));
        TResourceSymbol* symbol = symbolName.isEmpty() ? nullptr : Module->Symbols()->Find(symbolName);
        const TTypeAndName& key = keys[i];
        QList<TCustomResourceItem*> items = index.values(key);
        if (items.size() > 1 && entryCount.value(key) == items.size()) {
            std::stable_sort(items.begin(), items.end(), [](const TCustomResourceItem* a, const TCustomResourceItem* b) {
                return a->ReadIndex() < b->ReadIndex();
            });
            items = {items.at(entrySeen[key]++)};
        }
        for (TCustomResourceItem* item : items) {
            if (symbol) BindItemSymbol(item, symbol);
            for (const THWBSymbolMapChildRecord& child : entry.Symbols)
                if (!child.Name.isEmpty()) BindChildSymbol(Module, item, child.ID, child.Name.toByteArray());
        }
        if (items.isEmpty()) LogMessage(Format(QString::fromLatin1(SReaderSymbolNotResolved), {symbolName}), rmWarning);
    }
}

void TResourceModuleReaderRC::LoadExternalFileNames(TCustomResourceModule* Module)
{
    auto* map = FindHWB<THWBFileMapResourceItem>(Module, HWB_FILEMAP);
    if (!map) return;
    const QMultiHash<TTypeAndName, TCustomResourceItem*> index = ItemsByTypeAndName(Module);
    TFileMapItems* entries = map->Entries();
    for (int i = 0; i < entries->Count(); ++i) {
        TFileMapItem* entry = entries->Items(i);
        if (entry->ResourceName() == TResourceIdent::FromOrdinal(0xFFFF)) continue;
        const QList<TCustomResourceItem*> items = index.values({entry->ResourceType(), entry->ResourceName()});
        for (TCustomResourceItem* item : items)
            if (item->Language() == entry->Language()) {
                item->SetFilename(entry->Filename());
                break;
            }
    }
}

void TResourceModuleReaderRC::FindPrimaryFile(TCustomResourceModule* Module, const QString& ScriptFolder)
{
    TResourceScriptSymbolFile* script = Module->SymbolFile();
    QString name;
    if (TCustomResourceItem* item = FindTextInclude(Module, 1)) {
        const QByteArray data = qobject_cast<TCustomResourceItemGeneric*>(item)
                                    ? qobject_cast<TCustomResourceItemGeneric*>(item)->Data()->ToByteArray()
                                    : QByteArray();
        qsizetype last = data.size() - 1;
        while (last >= 0 && uint8_t(data[last]) < 32) --last;
        name = AnsiText(data.left(last + 1));
    }
    if (name.isEmpty()) {
        name = QString::fromLatin1(SDefaultPrimaryFile);
        TResourceSymbolFiles* files = script->Files();
        // A file of statements (an .rc2) is no header to keep symbols in, nor is a header outside the
        // script's folder (shared with other projects): new names never change it.
        const QString root = QDir::cleanPath(ScriptFolder) + QLatin1Char('/');
        const auto inside = [&](QString Name) {
            Name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            return QDir::isRelativePath(Name) && QDir::cleanPath(root + Name).startsWith(root);
        };
        for (int i = 0; i < files->Count(); ++i)
            if (!files->Items(i)->ReadOnly() && !files->Items(i)->Hidden() && IsHeaderName(files->Items(i)->Filename()) &&
                inside(files->Items(i)->Filename())) {
                name = files->Items(i)->Filename();
                break;
            }
    }
    // "./" sets apart a header beside the script from one of another folder that took its name first.
    TResourceSymbolFile* primary = script->Files()->Find(name, false);
    if (!primary) primary = script->Files()->Find(QStringLiteral("./") + name, false);
    if (primary) primary->SetPrimary(true);
}

void TResourceModuleReaderRC::CheckDependencies(TCustomResourceModule* Module, const QString& ScriptFolder)
{
    CheckFileDependencies(Module->SymbolFile(), QDir(ScriptFolder));
}
