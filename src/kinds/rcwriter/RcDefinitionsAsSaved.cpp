#include "RcDefinitionsAsSaved.h"

#include "RcHeaderText.h"
#include "RcProjectFiles.h"
#include "RcScriptSource.h"
#include "RcStringTableTokenWriter.h"
#include "RcTokenEdits.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceModuleRCPrivate.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "rccompiler/RcSourceText.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The edits of one statement's text that fall on #define lines, each line with its edits applied.
class TDefinitionLines {
public:
    explicit TDefinitionLines(const TRCScriptSource& Source) : FSource(Source) {}

    void Take(const TRCStatementText& Text)
    {
        for (const TRCTextEdit& edit : Text.Edits()) {
            const int file = FSource.FileIndex(edit.File);
            int start = -1;
            const std::optional<QString> line = file >= 0 ? LineOf(file, edit.Offset, start) : std::nullopt;
            if (!line || edit.Offset + edit.Length > start + line->size() || !RcObjectDefinition(*line)) continue;
            TLine& at = FLines[{file, start}];
            at.Read = *line;
            // Each resource the definition gives writes it alike: one edit of the line.
            if (std::none_of(at.Edits.begin(), at.Edits.end(), [&](const TRCTextEdit& Other) {
                    return Other.Offset == edit.Offset && Other.Length == edit.Length && Other.Text == edit.Text;
                }))
                at.Edits.push_back(edit);
        }
    }

    QHash<QString, QString> Texts() const
    {
        QHash<QString, QString> texts;
        for (const auto& [place, line] : FLines) {
            QString now = line.Read;
            std::vector<TRCTextEdit> edits = line.Edits;
            // From the last to the first, so that the offsets read stay good.
            std::sort(edits.begin(), edits.end(), [](const TRCTextEdit& A, const TRCTextEdit& B) { return A.Offset > B.Offset; });
            int last = int(now.size()) + place.second;
            bool overlap = false;
            for (const TRCTextEdit& edit : edits) {
                if (edit.Offset + edit.Length > last) overlap = true;
                last = edit.Offset;
                now.replace(edit.Offset - place.second, edit.Length, edit.Text);
            }
            const std::optional<std::pair<QString, QString>> was = RcObjectDefinition(line.Read), becomes = RcObjectDefinition(now);
            if (overlap || !was || !becomes || was->first != becomes->first || was->second == becomes->second) continue;
            texts.insert(becomes->first, becomes->second);
        }
        return texts;
    }

private:
    struct TLine {
        QString Read;
        std::vector<TRCTextEdit> Edits;
    };
    // The text of the whole line holding Offset, and where it starts: a file of definitions alone (a
    // header, a .rc2) is read from the bytes the compile read.
    std::optional<QString> LineOf(int File, int Offset, int& Start)
    {
        const rc::TSourceText* text = FSource.SourceText(File);
        if (!text) {
            auto& own = FTexts[File];
            if (!own && size_t(File) < FSource.FilePieces.size())
                if (const std::optional<QByteArray> bytes = FSource.ReadBytes(FSource.FilePaths[size_t(File)]))
                    own = std::make_unique<rc::TSourceText>(*bytes, FSource.FilePieces[size_t(File)]);
            text = own.get();
        }
        return text ? RCLineAt(*text, Offset, &Start) : std::nullopt;
    }
    const TRCScriptSource& FSource;
    std::map<std::pair<int, int>, TLine> FLines;
    std::map<int, std::unique_ptr<rc::TSourceText>> FTexts;
};

} // namespace

QString RCDefinitionsRefusal(const TCustomResourceModule* Module, const TResourceSymbolFile* File, bool Mode)
{
    if (!File || !Module) return {};
    const auto* source = dynamic_cast<const TRCScriptSource*>(Module->ReadSource());
    const QString path = File->DiskState().FileName;
    const QString name = QFileInfo(path.isEmpty() ? QString(File->Filename()).replace(QLatin1Char('\\'), QLatin1Char('/')) : path).fileName();
    const auto refused = [&name](const char* Why) { return Format(QString::fromLatin1(Why), {name}); };
    const TResourceSymbolFile* parent = File->ParentFile();
    // The script's own lines, and the headers it includes itself as its own (made where missing), but one
    // it reaches beyond its folder (shared with other projects).
    const bool found = source && !path.isEmpty() && QFileInfo::exists(path);
    const bool own = !parent || File->Primary() ||
                     (parent == Module->SymbolFile() && !File->ReadOnly() && !File->Hidden() && (!found || RCInProjectFolder(path, source->ScriptFile)));
    if (own) return {};
    if (!source) return File->ReadOnly() ? refused("\"%s\", a read-only file: the program does not write it") : QString();
    if (File->Hidden() || File->IncludeOnDemand()) return refused("\"%s\", a header of the system's: the program does not write it");
    // Known by the path the compile found it at: a header read from the compiler's folders has a path in
    // the project's folder too, where no file is.
    if (path.isEmpty() || !QFileInfo::exists(path)) return refused("\"%s\": the file is not where the script reaches it");
    if (IsRCReadOnlyProjectFile(path)) {
        if (Mode) return refused("\"%s\", a read-only file: the program does not write it");
    } else if (!IsRCProjectFile(path)) {
        return refused("\"%s\", a header of the system's: the program does not write it");
    }
    if (!RCInProjectFolder(path, source->ScriptFile)) return refused("\"%s\": it stands outside the script's folder");
    // A file of statements is written by its statements; its #define lines one by one only where it is a header.
    if (!rcmodule::IsHeaderName(path) && std::any_of(source->Statements.begin(), source->Statements.end(),
                                                    [&path](const TRCSourceStatement& Statement) { return Statement.File == path; }))
        return refused("\"%s\": it holds resource statements, whose #define lines the program does not write");
    return {};
}

QHash<QString, QString> RCDefinitionsAsSaved(TCustomResourceModule* Module)
{
    const auto* source = Module ? dynamic_cast<const TRCScriptSource*>(Module->ReadSource()) : nullptr;
    if (!source) return {};
    TDefinitionLines lines(*source);
    QSet<uint16_t> languages;
    std::optional<TRCStringPairs> pairs;
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Parent() || IsRCScriptInternal(item) || !source->Edited(item)) continue;
        try {
            if (item->ResourceTypeIsInteger() && item->ResourceTypeInteger() == RT_STRING) {
                // The strings of one language stand in several tables: each statement is looked at once.
                if (languages.contains(item->Language())) continue;
                languages.insert(item->Language());
                for (const TRCSourceStatement* statement : source->StringStatements(item->Language()))
                    for (const TRCSourceString& place : statement->Strings) {
                        if (place.Language != item->Language()) continue;
                        if (!pairs) pairs.emplace(Module, *source);
                        const TResourceStringsString* string = pairs->Find(place);
                        if (!string || string->Value() == place.ReadValue) continue;
                        TRCStatementText text(*source, *statement, Module, IsRCProjectFile);
                        if (WriteStringTokens(text, place, string)) lines.Take(text);
                    }
                continue;
            }
            const TRCSourceStatement* statement = source->StatementOf(item);
            const TRCTokenWriter* writer = item->ResourceTypeIsInteger() ? FindRCTokenWriter(item->ResourceTypeInteger()) : nullptr;
            if (!statement || !writer || statement->Made.size() != 1 || statement->ReadAs.empty() || statement->Values.empty() ||
                item->Language() != statement->ReadAs.front().Language)
                continue;
            // A statement that names no #define's macro writes no definition: its writer is not run.
            const bool macros = std::any_of(statement->Values.begin(), statement->Values.end(), [](const rc::TValuePlace& Value) {
                return std::any_of(Value.Tokens.begin(), Value.Tokens.end(),
                                   [](const rc::TTokenPlace& Token) { return Token.DefFile >= 0 && !Token.Macro.isEmpty(); });
            });
            if (!macros) continue;
            TRCStatementText text(*source, *statement, Module, IsRCProjectFile);
            if ((*writer)(item, text)) lines.Take(text);
        } catch (const Exception&) {
            // A statement the writers decline is written whole: none of its definitions changes.
        }
    }
    return lines.Texts();
}
