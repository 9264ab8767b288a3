#include "RcScriptSource.h"
#include "RcNewStatements.h"
#include "RcProjectFiles.h"
#include "RcTokenEdits.h"
#include "RcTokenWriterSupport.h"
#include "rccompiler/RcCompiledScript.h"

#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesSymbols.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/BinaryReader.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

TRCTextLines::TRCTextLines(const QByteArray& Bytes)
{
    FUtf16 = Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE;
    qsizetype at = 0;
    if (FUtf16) {
        FPreamble = Bytes.left(2);
        at = 2;
    }
    const qsizetype unit = FUtf16 ? 2 : 1;
    bool sawLF = false, sawCRLF = false;
    qsizetype start = at;
    for (qsizetype i = at; i + unit <= Bytes.size(); i += unit) {
        const bool lf = Bytes[i] == '\n' && (!FUtf16 || Bytes[i + 1] == '\0');
        if (!lf) continue;
        const bool cr = i - unit >= start && Bytes[i - unit] == '\r' && (!FUtf16 || Bytes[i - unit + 1] == '\0');
        (cr ? sawCRLF : sawLF) = true;
        FLines.push_back(Bytes.mid(start, i + unit - start));
        start = i + unit;
    }
    if (start < Bytes.size()) FLines.push_back(Bytes.mid(start));
    FCRLF = sawCRLF || !sawLF;
}

QString TRCTextLines::Text(int I, uint32_t CodePage) const
{
    QByteArray line = FLines.at(size_t(I));
    const qsizetype unit = FUtf16 ? 2 : 1;
    while (line.size() >= unit && (line[line.size() - unit] == '\n' || line[line.size() - unit] == '\r')) line.chop(unit);
    if (!FUtf16) return CodePageToUnicode(line, CodePage);
    QString text;
    for (qsizetype i = 0; i + 1 < line.size(); i += 2) text.append(QChar(char16_t(uint8_t(line[i]) | uint8_t(line[i + 1]) << 8)));
    return text;
}

QByteArray TRCTextLines::Encode(const QByteArray& EncodedWithCRLF) const
{
    if (FCRLF) return EncodedWithCRLF;
    QByteArray text = EncodedWithCRLF;
    if (FUtf16)
        text.replace(QByteArray("\r\0\n\0", 4), QByteArray("\n\0", 2));
    else
        text.replace("\r\n", "\n");
    return text;
}

TRCStringIndex::TRCStringIndex(TCustomResourceModule* Module)
{
    const TResourceIdent strings = TResourceIdent::FromOrdinal(RT_STRING);
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Parent() || item->ResourceType() != strings) continue;
        if (auto* table = qobject_cast<TCustomStringResourceItem*>(item)) FTables[item->Language()].push_back(table);
    }
}

TResourceStringsString* TRCStringIndex::Find(uint16_t Language, uint16_t Id) const
{
    const auto found = FTables.constFind(Language);
    if (found == FTables.cend()) return nullptr;
    for (TCustomStringResourceItem* table : *found)
        if (TResourceStringsString* string = table->Strings()->FindID(Id)) return string;
    return nullptr;
}

TResourceStringsString* FindRCString(TCustomResourceModule* Module, uint16_t Language, uint16_t Id)
{
    return TRCStringIndex(Module).Find(Language, Id);
}

TRCStringPairs::TRCStringPairs(TCustomResourceModule* Module, const TRCScriptSource& Source) : FIndex(Module)
{
    QHash<QPair<uint16_t, QString>, TResourceStringsString*> bySymbol;
    const TResourceIdent strings = TResourceIdent::FromOrdinal(RT_STRING);
    for (TCustomResourceItem* item : *Module->Items()) {
        auto* table = qobject_cast<TCustomStringResourceItem*>(item);
        if (!table || item->Parent() || item->ResourceType() != strings) continue;
        for (int i = 0; i < table->Strings()->Count(); ++i) {
            TResourceStringsString* string = table->Strings()->Items(i);
            if (string->ID()->Symbol()) bySymbol.insert({item->Language(), string->DisplayName()}, string);
        }
    }
    const QString idField = QStringLiteral("string.id");
    for (const TRCSourceStatement& statement : Source.Statements) {
        if (!statement.StringTable) continue;
        // The entries whose ID is one macro name, by the ID they were read with.
        QHash<int, QString> named;
        for (const rc::TValuePlace& value : statement.Values)
            if (value.Field == idField && value.Tokens.size() == 1 && !value.Tokens.front().Macro.isEmpty())
                named.insert(value.Element, value.Tokens.front().Macro);
        for (const TRCSourceString& place : statement.Strings) {
            const auto name = named.constFind(place.Id);
            if (name == named.cend() || *name != place.ReadName) continue;
            if (TResourceStringsString* string = bySymbol.value({place.Language, place.ReadName})) {
                FByName.insert(&place, string);
                FNamed.insert(string);
            }
        }
    }
}

TResourceStringsString* TRCStringPairs::Find(const TRCSourceString& Place) const
{
    if (TResourceStringsString* string = FByName.value(&Place)) return string;
    TResourceStringsString* string = FIndex.Find(Place.Language, Place.Id);
    return string && !FNamed.contains(string) ? string : nullptr;
}

namespace {

TCustomResourceItem* TopItem(TCustomResourceItem* Item)
{
    while (Item && Item->Parent()) Item = Item->Parent();
    return Item;
}

QString ItemIDText(TCustomResourceItem* Item) { return Item->LocalID() ? Item->LocalID()->ID() : Item->NameAsString(); }

} // namespace

QStringList TRCScriptSource::Files() const
{
    QStringList files;
    const QString folder = QFileInfo(ScriptFile).absolutePath() + QLatin1Char('/');
    for (const QString& path : FilePaths)
        if (path.startsWith(folder) && path != ScriptFile) files << path;
    return files;
}

bool IsRCScriptInternal(const TCustomResourceItem* Item)
{
    return Item->Internal() || (!Item->ResourceTypeIsInteger() && Item->ResourceType() == QLatin1String(HWBResourceTypeName)) ||
           !RCBuildOnlyReason(Item).isEmpty();
}

void TRCScriptSource::AddBuildOnly(TCustomResourceItem* Item, const QString& Reason) { FBuildOnly.insert(Item, {Item, Reason}); }

QString TRCScriptSource::BuildOnlyReason(const TCustomResourceItem* Item) const
{
    if (FBuildOnly.isEmpty()) return {};
    while (Item && Item->Parent()) Item = Item->Parent();
    const auto found = FBuildOnly.constFind(Item);
    return found != FBuildOnly.cend() && found->first == Item ? found->second : QString();
}

QString TRCScriptSource::UnreadUse(const QString& Symbol) const
{
    if (!FUnreadUses) FUnreadUses = RCUnreadUses(*this);
    return FUnreadUses->value(Symbol);
}

namespace {
const TRCScriptSource* ScriptSourceOf(const TCustomResourceItem* Item)
{
    const TCustomResourceModule* module = Item ? Item->Module() : nullptr;
    return module ? dynamic_cast<const TRCScriptSource*>(module->ReadSource()) : nullptr;
}
} // namespace

QString RCBuildOnlyReason(const TCustomResourceItem* Item)
{
    const TRCScriptSource* source = ScriptSourceOf(Item);
    return source ? source->BuildOnlyReason(Item) : QString();
}

bool RCItemEdited(const TCustomResourceItem* Item)
{
    const TRCScriptSource* source = ScriptSourceOf(Item);
    return source ? source->Edited(Item) : Item->Modified();
}

const rc::TSourceText* TRCScriptSource::SourceText(int File) const
{
    if (File < 0 || size_t(File) >= FilePaths.size()) return nullptr;
    if (const auto found = FSourceTexts.constFind(File); found != FSourceTexts.cend()) return found->get();
    const auto text = Texts.constFind(FilePaths[size_t(File)]);
    std::shared_ptr<rc::TSourceText> source;
    if (text != Texts.cend() && size_t(File) < FilePieces.size())
        source = std::make_shared<rc::TSourceText>(*text, FilePieces[size_t(File)]);
    FSourceTexts.insert(File, source);
    return source.get();
}

TResourceSymbolFile* TRCScriptSource::NewSymbolsFile(const TCustomResourceItem* Item) const
{
    while (Item && Item->Parent()) Item = Item->Parent();
    if (!Item) return nullptr;
    const TRCSourceStatement* statement = StatementOf(Item);
    if (!statement)
        if (const auto strings = Index().StringsBy.constFind(Item->Language()); strings != Index().StringsBy.cend() && !strings->empty())
            statement = strings->back();
    return statement ? RCOwnHeaderOf(Item->Module(), *this, statement->File) : nullptr;
}

const TRCScriptSource::TIndex& TRCScriptSource::Index() const
{
    if (FIndex) return *FIndex;
    auto index = std::make_unique<TIndex>();
    for (const TRCSourceStatement& statement : Statements) {
        for (const QPointer<TCustomResourceItem>& made : statement.Made)
            if (made && !index->MadeBy.contains(made.data())) index->MadeBy.insert(made.data(), &statement);
        if (!statement.StringTable) continue;
        QSet<uint16_t> languages;
        for (const TRCSourceString& string : statement.Strings) languages.insert(string.Language);
        for (uint16_t language : languages) index->StringsBy[language].push_back(&statement);
    }
    FIndex = std::move(index);
    return *FIndex;
}

const std::vector<const rc::TValuePlace*>& TRCScriptSource::DefinitionUsers(int DefFile, int DefOffset) const
{
    static const std::vector<const rc::TValuePlace*> none;
    if (!FDefinitionUsers) {
        auto index = std::make_unique<QHash<std::pair<int, int>, std::vector<const rc::TValuePlace*>>>();
        for (const TRCSourceStatement& statement : Statements)
            for (const rc::TValuePlace& value : statement.Values) {
                // A value once per definition, however many of its tokens that gives.
                std::pair<int, int> last{-1, -1};
                for (const rc::TTokenPlace& token : value.Tokens) {
                    if (token.DefFile < 0) continue;
                    const std::pair<int, int> key{token.DefFile, token.DefOffset};
                    if (key == last) continue;
                    last = key;
                    std::vector<const rc::TValuePlace*>& users = (*index)[key];
                    if (users.empty() || users.back() != &value) users.push_back(&value);
                }
            }
        FDefinitionUsers = std::move(index);
    }
    const auto found = FDefinitionUsers->constFind({DefFile, DefOffset});
    return found == FDefinitionUsers->cend() ? none : *found;
}

const TRCSourceStatement* TRCScriptSource::StatementOf(const TCustomResourceItem* Item) const
{
    const TRCSourceStatement* statement = Index().MadeBy.value(Item);
    // An item gone since and another made where it was are not the same.
    if (!statement) return nullptr;
    for (const QPointer<TCustomResourceItem>& made : statement->Made)
        if (made == Item) return statement;
    return nullptr;
}

const std::vector<const TRCSourceStatement*>& TRCScriptSource::StringStatements(uint16_t Language) const
{
    static const std::vector<const TRCSourceStatement*> none;
    const auto found = Index().StringsBy.constFind(Language);
    return found == Index().StringsBy.cend() ? none : *found;
}

std::optional<QByteArray> TRCScriptSource::ReadBytes(const QString& File) const
{
    const QString path = QDir::cleanPath(QFileInfo(File).absoluteFilePath());
    if (const auto text = Texts.constFind(path); text != Texts.cend()) return *text;
    if (const auto header = HeaderBytes.constFind(path); header != HeaderBytes.cend()) return *header;
    return std::nullopt;
}

const QString& TRCScriptSource::ReadText(const TRCSourceStatement& Statement) const
{
    static const QString none;
    if (Statement.ReadText) return *Statement.ReadText;
    if (Statement.StringTable || Statement.Made.size() != 1 || !Statement.Made.front() || !RenderStatement) return none;
    TCustomResourceItem* item = Statement.Made.front();
    if (!item->ResourceTypeIsInteger()) return none;
    const uint16_t type = item->ResourceTypeInteger();
    if (type != RT_MENU && type != RT_DIALOG && type != RT_ACCELERATOR && type != RT_VERSION) return none;
    const QByteArray text = Texts.value(Statement.File);
    const bool utf16 = text.size() >= 2 && uint8_t(text[0]) == 0xFF && uint8_t(text[1]) == 0xFE;
    try {
        Statement.ReadText = RenderStatement(item, utf16);
    } catch (const Exception&) {
        // Written whole when edited.
        Statement.ReadText = QString();
    }
    return *Statement.ReadText;
}

void TRCScriptSource::ItemChanging(TCustomResourceItem* Item)
{
    if (const TRCSourceStatement* statement = StatementOf(Item)) ReadText(*statement);
}

bool TRCScriptSource::Edited(const TCustomResourceItem* Item) const
{
    if (Item->Modified()) return true;
    const auto found = FEditedBeforeSave.constFind(Item);
    return found != FEditedBeforeSave.cend() && found->data() == Item;
}

void TRCScriptSource::ItemsSavedElsewhere(const std::vector<TCustomResourceItem*>& Marked)
{
    for (TCustomResourceItem* item : Marked) FEditedBeforeSave.insert(item, QPointer<TCustomResourceItem>(item));
}

QString RCStatementLinesRefusal(const TRCSourceStatement& Statement)
{
    // The statement's name and type no text holds: a function-like macro of the project wrote them.
    for (const rc::TValuePlace& value : Statement.Values)
        if (value.Field == QLatin1String("name") || value.Field == QLatin1String("type"))
            for (const rc::TTokenPlace& token : value.Tokens)
                if (token.Composed || token.Offset < 0) return QStringLiteral("a function-like macro writes its statement");
    return Statement.WholeLines ? QString() : QStringLiteral("its statement shares lines with others");
}

QString RCRefusalText(const QString& What, const QString& File, const QString& Why)
{
    return QStringLiteral("The %1 resource is made by \"%2\": %3.").arg(What, QFileInfo(File).fileName(), Why);
}

std::unique_ptr<TRCScriptSource> ReadRCScriptSource(TCustomResourceModule* Module, rc::TCompiledScript& Compiled,
                                                    const QString& ScriptFile, uint16_t DefaultLanguage,
                                                    const QHash<QString, QByteArray>* Overlay)
{
    // The bytes the compile read, where it kept them: the disk is not read again.
    QHash<QString, QByteArray> compiled;
    for (const rc::TSourceFile& file : Compiled.Files)
        if (!file.Path.startsWith(QLatin1Char(':'))) compiled.insert(file.Path, file.Bytes);
    const auto readText = [Overlay, &compiled](const QString& File) -> std::optional<QByteArray> {
        if (Overlay && Overlay->contains(File)) return Overlay->value(File);
        if (const auto found = compiled.constFind(File); found != compiled.cend()) return *found;
        QFile read(File);
        if (!read.open(QIODevice::ReadOnly)) return std::nullopt;
        return read.readAll();
    };
    auto source = std::make_unique<TRCScriptSource>();
    source->ScriptFile = QDir::cleanPath(QFileInfo(ScriptFile).absoluteFilePath());
    source->DefaultLanguage = DefaultLanguage;
    for (rc::TSourceFile& file : Compiled.Files) {
        source->FilePaths.push_back(file.Path);
        source->FilePieces.push_back(std::move(file.Pieces));
    }
    const auto ident = [](const rc::TNameOrdinal& Value) {
        return Value.IsOrdinal ? TResourceIdent::FromOrdinal(Value.Ordinal) : TResourceIdent(Value.Name);
    };
    const auto key = [](const QString& Type, const QString& Name, uint16_t Language) -> QString {
        return Type + QChar(0) + Name + QChar(0) + QString::number(Language);
    };
    QHash<QString, TCustomResourceItem*> items;
    for (TCustomResourceItem* item : *Module->Items())
        if (!items.contains(key(item->ResourceType(), item->Name(), item->Language())))
            items.insert(key(item->ResourceType(), item->Name(), item->Language()), item);
    const TRCStringIndex stringIndex(Module);
    for (rc::TStatementPlace& place : Compiled.Statements) {
        AnswerWhileBusy();
        if (place.Resources.empty() && place.Strings.empty()) continue;
        if (place.File < 0 || size_t(place.File) >= source->FilePaths.size()) return nullptr;
        TRCSourceStatement statement;
        statement.File = source->FilePaths[size_t(place.File)];
        if (const qsizetype zero = statement.File.indexOf(QChar(0)); zero >= 0) statement.File.truncate(zero);
        statement.FirstLine = place.FirstLine;
        statement.LastLine = place.LastLine;
        statement.Language = place.Language;
        statement.WholeLines = place.WholeLines;
        statement.StringTable = place.StringTable;
        for (const rc::TResourceHeader& made : place.Resources) {
            TCustomResourceItem* item = items.value(key(ident(made.Type), ident(made.Name), made.Language));
            if (!item) continue;
            statement.Made.emplace_back(item);
            statement.ReadAs.push_back({ItemIDText(item), item->Language(), item->Filename()});
            statement.ReadData.push_back(item->HasLoadedData() ? item->LoadedData() : QByteArray());
        }
        for (const rc::TStringPlace& string : place.Strings) {
            TRCSourceString kept{string.Id, string.Language, string.FirstLine, string.LastLine, string.WholeLines, {}, {}};
            if (const TResourceStringsString* read = stringIndex.Find(string.Language, string.Id)) {
                kept.ReadValue = read->Value();
                kept.ReadName = read->DisplayName();
            }
            statement.Strings.push_back(kept);
        }
        statement.Values = std::move(place.Values);
        statement.First = place.First;
        statement.Last = place.Last;
        if (!source->Texts.contains(statement.File) && !statement.File.startsWith(QLatin1Char(':')))
            if (const std::optional<QByteArray> text = readText(statement.File)) source->Texts.insert(statement.File, *text);
        source->Statements.push_back(std::move(statement));
    }
    // A file of the project that defines a macro a value uses (a .rc2 of names, version.h, the project's
    // resource.h) is where an edit of that value goes, so its text is kept as the script's is. Each file is
    // looked at once: most values' tokens come from the header's macros.
    std::vector<bool> defFileSeen(source->FilePaths.size(), false);
    for (const TRCSourceStatement& statement : source->Statements)
        for (const rc::TValuePlace& value : statement.Values)
            for (const rc::TTokenPlace& token : value.Tokens) {
                if (token.DefFile < 0 || size_t(token.DefFile) >= source->FilePaths.size()) continue;
                if (defFileSeen[size_t(token.DefFile)]) continue;
                defFileSeen[size_t(token.DefFile)] = true;
                const QString& file = source->FilePaths[size_t(token.DefFile)];
                if (file.startsWith(QLatin1Char(':')) || source->Texts.contains(file)) continue;
                const TResourceSymbolFile* symbols = Module->SymbolFile()->Files()->Find(QFileInfo(file).fileName(), true);
                if (const std::optional<QByteArray> text = readText(file)) {
                    source->Texts.insert(file, *text);
                    if (symbols && !symbols->ReadOnly() && !symbols->Hidden()) source->SymbolHeaders.insert(file);
                }
            }
    TResourceSymbols* symbols = Module->Symbols();
    source->Symbols.reserve(symbols->Count());
    for (int i = 0; i < symbols->Count(); ++i) source->Symbols.insert(symbols->Items(i)->Symbol());
    for (const QString& file : source->Files())
        if (!source->Texts.contains(file) && compiled.contains(file)) source->HeaderBytes.insert(file, compiled.value(file));
    if (!source->Texts.contains(source->ScriptFile)) {
        const std::optional<QByteArray> text = readText(source->ScriptFile);
        if (!text) return nullptr;
        source->Texts.insert(source->ScriptFile, *text);
    }
    return source;
}


// --- Writing into the text as read

namespace {

struct TEdit {
    int First = 0; // 1-based; Last < First inserts before First
    int Last = 0;
    QString Text;
    int Order = 0;
    std::optional<QByteArray> Raw; // the new lines' bytes as they stand, in place of Text
};

} // namespace

std::optional<TRCByteEdit> RCByteEdit(const TRCTextEdit& Edit, const rc::TSourceText& Text, bool CRLF)
{
    TRCByteEdit e;
    if (!Text.ByteRange(Edit.Offset, Edit.Length, e.From, e.To)) return std::nullopt;
    QString newText = Edit.Text;
    if (!CRLF) newText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const std::optional<QByteArray> bytes = rc::EncodeSourceText(newText, Text.CodePageAt(Edit.Offset));
    if (!bytes) return std::nullopt;
    e.Bytes = *bytes;
    return e;
}

bool RCTextUsesCRLF(const QByteArray& Bytes)
{
    // As TRCTextLines reads it, without splitting the file: a line ended by CR LF, or no line end at all.
    const bool utf16 = Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE;
    if (!utf16) return Bytes.contains("\r\n") || !Bytes.contains('\n');
    bool sawLF = false;
    for (qsizetype i = 2; i + 1 < Bytes.size(); i += 2) {
        if (Bytes[i] != '\n' || Bytes[i + 1] != '\0') continue;
        if (i >= 4 && Bytes[i - 2] == '\r' && Bytes[i - 1] == '\0') return true;
        sawLF = true;
    }
    return !sawLF;
}

namespace {

// Token edits of one save as whole-line edits of the files' bytes: each run of lines that edits touch is
// written again from its bytes as read with the edited characters replaced, so nothing else of those lines
// is respelled. Nullopt when an edit's place is not found in the bytes or its text cannot be encoded.
std::optional<QHash<QString, std::vector<TEdit>>> LineEdits(const std::vector<TRCTextEdit>& Edits, const TRCScriptSource& Source,
                                                            const std::function<const TRCTextLines*(const QString&)>& LinesOf)
{
    QHash<QString, std::vector<const TRCTextEdit*>> byFile;
    for (const TRCTextEdit& edit : Edits) byFile[edit.File].push_back(&edit);
    QHash<QString, std::vector<TEdit>> result;
    for (auto it = byFile.begin(); it != byFile.end(); ++it) {
        const TRCTextLines* lines = LinesOf(it.key());
        int file = -1;
        for (size_t i = 0; i < Source.FilePaths.size() && file < 0; ++i)
            if (Source.FilePaths[i] == it.key()) file = int(i);
        const rc::TSourceText* text = Source.SourceText(file);
        if (!lines || !text) return std::nullopt;
        // Byte ranges and encoded texts, in order.
        struct TByteEdit {
            qsizetype From, To;
            QByteArray Bytes;
        };
        std::vector<TByteEdit> edits;
        for (const TRCTextEdit* edit : it.value()) {
            const std::optional<TRCByteEdit> bytes = RCByteEdit(*edit, *text, lines->CRLF());
            if (!bytes) return std::nullopt;
            edits.push_back({bytes->From, bytes->To, bytes->Bytes});
        }
        std::sort(edits.begin(), edits.end(), [](const TByteEdit& A, const TByteEdit& B) { return A.From < B.From; });
        for (size_t i = 1; i < edits.size(); ++i)
            if (edits[i].From < edits[i - 1].To || (edits[i].From == edits[i - 1].From && edits[i].To == edits[i].From)) return std::nullopt;
        // Where each line starts in the file's bytes.
        std::vector<qsizetype> starts;
        qsizetype at = lines->Preamble().size();
        for (const QByteArray& line : lines->Lines()) {
            starts.push_back(at);
            at += line.size();
        }
        starts.push_back(at);
        const auto lineOf = [&](qsizetype Byte) {
            const auto found = std::upper_bound(starts.begin(), starts.end(), Byte);
            return int(std::max<std::ptrdiff_t>(0, found - starts.begin() - 1));
        };
        size_t i = 0;
        const int count = lines->Count();
        while (i < edits.size()) {
            const int first = std::min(lineOf(edits[i].From), std::max(count - 1, 0));
            int last = std::min(lineOf(std::max(edits[i].From, edits[i].To - 1)), std::max(count - 1, 0));
            size_t j = i + 1;
            while (j < edits.size() && lineOf(edits[j].From) <= last) {
                last = std::max(last, std::min(lineOf(std::max(edits[j].From, edits[j].To - 1)), std::max(count - 1, 0)));
                ++j;
            }
            if (count == 0) return std::nullopt;
            const qsizetype lineFrom = starts[size_t(first)], lineTo = starts[size_t(last) + 1];
            QByteArray bytes;
            qsizetype copied = lineFrom;
            for (size_t k = i; k < j; ++k) {
                bytes += Source.Texts.value(it.key()).mid(copied, edits[k].From - copied);
                bytes += edits[k].Bytes;
                copied = edits[k].To;
            }
            bytes += Source.Texts.value(it.key()).mid(copied, lineTo - copied);
            TEdit edit;
            edit.First = first + 1;
            edit.Last = last + 1;
            edit.Raw = bytes;
            result[it.key()].push_back(std::move(edit));
            i = j;
        }
    }
    return result;
}

const uint16_t StringType = RT_STRING;

bool IsLanguageLine(const QString& Line)
{
    static const QRegularExpression language(QStringLiteral("^\\s*LANGUAGE\\b"), QRegularExpression::CaseInsensitiveOption);
    return language.match(Line).hasMatch();
}

bool IsBlockStart(const QString& Line)
{
    const QString text = Line.trimmed();
    return text.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 || text == QLatin1String("{");
}

bool IsBlockEnd(const QString& Line)
{
    const QString text = Line.trimmed();
    return text.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0 || text == QLatin1String("}");
}

// Where a string line puts its text: the column of its literal (its L prefix included) where blanks alone
// lead there from the ID; -1 where the line spells it otherwise (a comma, a tab, no literal).
int StringTextColumn(const QString& Line)
{
    const qsizetype quote = Line.indexOf(QLatin1Char('"'));
    if (quote < 0) return -1;
    qsizetype start = quote;
    if (start > 0 && (Line.at(start - 1) == QLatin1Char('L') || Line.at(start - 1) == QLatin1Char('l'))) --start;
    qsizetype gap = start;
    while (gap > 0 && Line.at(gap - 1) == QLatin1Char(' ')) --gap;
    if (gap == start || gap == 0 || Line.at(gap - 1).isSpace() || Line.at(gap - 1) == QLatin1Char(',')) return -1;
    return int(start);
}

QString LeadingSpace(const QString& Line)
{
    qsizetype i = 0;
    while (i < Line.size() && (Line[i] == QLatin1Char(' ') || Line[i] == QLatin1Char('\t'))) ++i;
    return Line.left(i);
}

// What follows the string literal that starts at Quote when it is only a comment (spaces before it
// included, trailing spaces not): an entry whose text changes keeps its remark. Empty when the literal's
// end is not found or anything but a comment follows it.
QString CommentAfterLiteral(const QString& Line, qsizetype Quote)
{
    qsizetype i = Quote + 1;
    while (i < Line.size()) {
        if (Line[i] == QLatin1Char('\\')) {
            i += 2;
        } else if (Line[i] == QLatin1Char('"')) {
            if (i + 1 < Line.size() && Line[i + 1] == QLatin1Char('"')) {
                i += 2;
                continue;
            }
            break;
        } else {
            ++i;
        }
    }
    if (i >= Line.size()) return {};
    QString tail = Line.mid(i + 1);
    while (!tail.isEmpty() && tail.back().isSpace()) tail.chop(1);
    const QString rest = tail.trimmed();
    if (rest.startsWith(QLatin1String("//"))) return tail;
    if (!rest.startsWith(QLatin1String("/*"))) return {};
    // A block comment that closes must end the line; one left open goes on over the next lines as read.
    const qsizetype close = rest.indexOf(QLatin1String("*/"), 2);
    return close < 0 || close == rest.size() - 2 ? tail : QString();
}

bool StringGone(const TResourceStringsString* String)
{
    return !String || (String->Value().isEmpty() && !String->ID()->Symbol());
}

// A line as compared between the kept text and the writers' text: without its spaces (those of its
// literals are their text).
QString Normalized(const QString& Line)
{
    QString text;
    text.reserve(Line.size());
    bool literal = false;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (literal && c == QLatin1Char('\\') && i + 1 < Line.size()) {
            text.append(c).append(Line[++i]);
            continue;
        }
        if (c == QLatin1Char('"')) literal = !literal;
        if (literal || (c != QLatin1Char(' ') && c != QLatin1Char('\t'))) text.append(c);
    }
    return text;
}

// Whether Item's data Now says what Read said: an icon's or a cursor's group with its images' numbers left
// out (the module numbers the images of each type once it has loaded, the compiler counted them together).
bool SameResourceData(const TCustomResourceItem* Item, const QByteArray& Now, const QByteArray& Read)
{
    if (Now == Read) return true;
    const bool group = Item->ResourceTypeIsInteger() &&
                       (Item->ResourceTypeInteger() == uint16_t(RT_GROUP_ICON) || Item->ResourceTypeInteger() == uint16_t(RT_GROUP_CURSOR));
    if (!group || Now.size() != Read.size() || Now.size() < 6 || (Now.size() - 6) % 14 != 0) return false;
    for (qsizetype i = 0; i < Now.size(); ++i)
        if (Now[i] != Read[i] && (i < 6 || (i - 6) % 14 < 12)) return false;
    return true;
}

// The words of Code (runs of letters, digits and underscores) outside its literals: where each starts, its length.
std::vector<std::pair<qsizetype, qsizetype>> WordsOutsideLiterals(const QString& Code)
{
    std::vector<std::pair<qsizetype, qsizetype>> words;
    const auto inWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    bool literal = false;
    for (qsizetype i = 0; i < Code.size();) {
        const QChar c = Code[i];
        if (literal || c == QLatin1Char('"')) {
            if (literal && c == QLatin1Char('\\')) ++i;
            else if (c == QLatin1Char('"')) literal = !literal;
            ++i;
            continue;
        }
        if (!inWord(c)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < Code.size() && inWord(Code[end])) ++end;
        words.emplace_back(i, end - i);
        i = end;
    }
    return words;
}

// The numbers of a line's code outside its literals and names: where each stands, its length and value
// (hexadecimal or decimal, with its suffixes). A number of leading zeros, which some compilers read as
// octal, is left out.
struct TNumberToken {
    qsizetype At = 0, Length = 0;
    uint32_t Value = 0;
};
std::vector<TNumberToken> NumbersIn(const QString& Code)
{
    std::vector<TNumberToken> numbers;
    for (const auto& [at, length] : WordsOutsideLiterals(Code)) {
        if (!Code[at].isDigit()) continue;
        QString text = Code.mid(at, length);
        while (!text.isEmpty() && QStringView(u"lLuU").contains(text.back())) text.chop(1);
        bool ok = false;
        const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        const qulonglong value = hex ? text.mid(2).toULongLong(&ok, 16) : text.toULongLong(&ok, 10);
        if (ok && value <= 0xFFFFFFFFu && (hex || text.size() == 1 || text[0] != QLatin1Char('0')))
            numbers.push_back({at, length, uint32_t(value)});
    }
    return numbers;
}

// Code with each number written in decimal: lines that say the same numbers in other bases compare equal.
QString DecimalNumbers(QString Code)
{
    const std::vector<TNumberToken> numbers = NumbersIn(Code);
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) Code.replace(it->At, it->Length, QString::number(it->Value));
    return Code;
}

// The writers' line Line with its numbers spelled as the kept line Kept spells the number in its place (the
// same, or a new value in its base and suffix), where both hold as many numbers.
QString KeptNumberSpelling(QString Line, const QString& Kept)
{
    const std::vector<TNumberToken> numbers = NumbersIn(Line), kept = NumbersIn(Kept);
    if (numbers.size() != kept.size()) return Line;
    for (size_t k = numbers.size(); k-- > 0;) {
        const QString written = Kept.mid(kept[k].At, kept[k].Length);
        const std::optional<QString> spelled =
            numbers[k].Value == kept[k].Value ? std::optional<QString>(written) : rctokens::SpellNumber(written, numbers[k].Value);
        if (spelled) Line.replace(numbers[k].At, numbers[k].Length, *spelled);
    }
    return Line;
}

// Code split at its commas outside literals: each value as written, the blanks after its comma included.
QStringList SplitValues(const QString& Code)
{
    QStringList values;
    bool literal = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Code.size(); ++i) {
        const QChar c = Code[i];
        if (literal && c == QLatin1Char('\\')) ++i;
        else if (c == QLatin1Char('"')) literal = !literal;
        else if (!literal && c == QLatin1Char(',')) {
            values << Code.mid(start, i - start);
            start = i + 1;
        }
    }
    values << Code.mid(start);
    return values;
}

// Option words after a line's first two values (an accelerator's "VIRTKEY, CONTROL"): from which value on.
qsizetype OptionWordsFrom(const QStringList& Values)
{
    static const QRegularExpression word(QStringLiteral("^[A-Z]+$"));
    qsizetype from = Values.size();
    while (from > 2 && word.match(Values[from - 1].trimmed()).hasMatch()) --from;
    return from;
}

// The blanks a value stands after: the kept blanks, or where two or more spaces align it in a column, as
// many as put it in that column again (at least one).
QString ColumnBlanks(const QString& Blanks, qsizetype Column, qsizetype At)
{
    if (Blanks.size() < 2 || Blanks.contains(QLatin1Char('\t'))) return Blanks;
    return QString(std::max<qsizetype>(1, Column - At), QLatin1Char(' '));
}

// The writers' code Line (no indentation, no comment) laid out as the kept code Kept lays out its values:
// the option words both say in the kept order, then the new ones; after each comma the blanks the kept line
// has there (a column kept in place); a value the kept line lacks after the blanks of its last comma where
// those align nothing, else after one.
QString KeptColumns(const QString& Line, const QString& Kept)
{
    const QStringList kept = SplitValues(Kept);
    QStringList now = SplitValues(Line);
    if (kept.size() < 2) return Line;
    for (QString& value : now) value = value.trimmed();
    if (const qsizetype from = OptionWordsFrom(now), keptFrom = OptionWordsFrom(kept); from < now.size() && keptFrom < kept.size()) {
        QStringList options = now.mid(from), ordered;
        for (qsizetype k = keptFrom; k < kept.size(); ++k)
            if (options.removeOne(kept[k].trimmed())) ordered << kept[k].trimmed();
        now = now.mid(0, from) + ordered + options;
    }
    QString text = now.first();
    qsizetype column = kept.first().size();
    for (qsizetype i = 1; i < now.size(); ++i) {
        text += QLatin1Char(',');
        if (i < kept.size()) {
            const QString& value = kept[i];
            const qsizetype blanks = LeadingSpace(value).size();
            column += 1 + blanks;
            text += ColumnBlanks(value.left(blanks), column, text.size());
            column += value.size() - blanks;
        } else {
            const QString last = LeadingSpace(kept.last());
            text += last.size() < 2 ? last : QStringLiteral(" ");
        }
        text += now[i];
    }
    return text;
}

// A line's code and the comment that ends it (with the spaces before it, not after it): a comment
// written beside a statement's line stays when the line changes. No comment when the line holds none, or
// one that code follows or that goes on over the next lines.
std::pair<QString, QString> SplitComment(const QString& Line)
{
    qsizetype i = 0;
    bool literal = false;
    for (; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (literal) {
            if (c == QLatin1Char('\\')) ++i;
            else if (c == QLatin1Char('"')) literal = false; // a doubled quote opens the literal again
        } else if (c == QLatin1Char('"')) {
            literal = true;
        } else if (c == QLatin1Char('/') && i + 1 < Line.size() && (Line[i + 1] == QLatin1Char('/') || Line[i + 1] == QLatin1Char('*'))) {
            break;
        }
    }
    if (i >= Line.size()) return {Line, QString()};
    QString rest = Line.mid(i);
    while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
    if (rest.startsWith(QLatin1String("/*"))) {
        const qsizetype close = rest.indexOf(QLatin1String("*/"), 2);
        if (close < 0 || close != rest.size() - 2) return {Line, QString()};
    }
    qsizetype start = i;
    while (start > 0 && (Line[start - 1] == QLatin1Char(' ') || Line[start - 1] == QLatin1Char('\t'))) --start;
    return {Line.left(start), Line.mid(start, i - start) + rest};
}

// The writers' lines with each virtual key name (VK_) that no file of the script defines written as its
// number, in the base of the statement's first number as Kept writes it: the merged lines must compile.
void SpellUnknownKeyNames(QStringList& Lines, const QStringList& Kept, TResourceSymbols* Symbols)
{
    static const QRegularExpression keyName(QStringLiteral("\\bVK_[A-Za-z0-9_]+\\b"));
    static const QRegularExpression number(QStringLiteral("^(0[xX][0-9A-Fa-f]+|[0-9]+)[lL]?\\b"));
    std::optional<QString> sample;
    for (QString& line : Lines) {
        QString code = SplitComment(line).first;
        if (!code.contains(QLatin1String("VK_"))) continue;
        for (qsizetype at = code.lastIndexOf(QLatin1String("VK_")); at >= 0; at = at > 0 ? code.lastIndexOf(QLatin1String("VK_"), at - 1) : -1) {
            const QRegularExpressionMatch match =
                keyName.match(code, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!match.hasMatch() || code.left(at).count(QLatin1Char('"')) % 2) continue;
            const TResourceSymbol* symbol = Symbols->Find(match.captured());
            if (!symbol || rctokens::DefinedForScript(symbol) || !symbol->IsNumeric()) continue;
            if (!sample) {
                // The first key the statement's body writes as a number (not a number of its head).
                sample = QString();
                bool body = false;
                for (const QString& k : Kept) {
                    const QString kc = SplitComment(k).first.trimmed();
                    if (!body) {
                        body = IsBlockStart(kc);
                        continue;
                    }
                    const QRegularExpressionMatch n = number.match(kc);
                    if (n.hasMatch() && n.capturedStart() == 0) {
                        sample = n.captured();
                        break;
                    }
                }
            }
            const uint32_t value = uint32_t(symbol->Value().toInt());
            const QString spelled =
                sample->isEmpty() ? QString::number(value) : rctokens::SpellNumber(*sample, value).value_or(QString::number(value));
            // The blanks after it take up the difference where they align the next column.
            const auto [length, replacement] = rctokens::ColumnKeptReplacement(code, at, match.capturedLength(), spelled);
            line.replace(at, length, replacement);
            code.replace(at, length, replacement);
        }
    }
}

// The edits that make of the kept lines Kept (the statement, from line First) what the writers' text
// Now makes of their text Read: the lines that changed from Read to Now are found in Kept, in order and
// each run together (numbers compared by value, a line replaced in place keeping the spelling of its
// numbers), and only those are replaced. Nothing when a changed line is not found there. The
// writers' own comments (an accelerator's "// Ctrl+O", a style's number) are no part of a line: a script
// written by others holds other comments or none, so lines are compared and written without them.
std::optional<std::vector<TEdit>> MergeStatement(const QStringList& Kept, const QStringList& Read, const QStringList& Now, int First)
{
    const qsizetype n = Read.size(), m = Now.size();
    if (n == 0 || n * m > 4000000) return std::nullopt;
    // A line of the writers' that is a comment alone stays one.
    const auto code = [](const QString& Line) {
        const QString left = SplitComment(Line).first;
        return left.trimmed().isEmpty() ? Line : left;
    };
    QStringList readCode, nowCode;
    for (const QString& line : Read) readCode << code(line);
    for (const QString& line : Now) nowCode << code(line);
    // Option words after a line's first two values say the same in any order (an accelerator's
    // "VIRTKEY, CONTROL", a menu entry's "GRAYED, CHECKED"): compared as a set.
    const auto compared = [](const QString& Line) {
        QStringList pieces = Normalized(DecimalNumbers(Line)).split(QLatin1Char(','));
        static const QRegularExpression word(QStringLiteral("^[A-Z]+$"));
        qsizetype from = pieces.size();
        while (from > 2 && word.match(pieces[from - 1]).hasMatch()) --from;
        std::sort(pieces.begin() + from, pieces.end());
        return pieces.join(QLatin1Char(','));
    };
    QStringList read, now, kept;
    for (const QString& line : readCode) read << compared(line);
    for (const QString& line : nowCode) now << compared(line);
    QStringList comments;
    for (const QString& line : Kept) {
        const auto [code, comment] = SplitComment(line);
        kept << compared(code);
        comments << comment;
    }
    // Longest common subsequence of Read and Now, from the ends.
    std::vector<int> table(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return table[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = read[i] == now[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    struct THunk {
        qsizetype ReadFrom, ReadTo, NowFrom, NowTo;
    };
    std::vector<THunk> hunks;
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && read[i] == now[j]) {
            ++i;
            ++j;
            continue;
        }
        THunk hunk{i, i, j, j};
        while ((i < n || j < m) && !(i < n && j < m && read[i] == now[j])) {
            if (j < m && (i >= n || at(i, j + 1) >= at(i + 1, j)))
                ++j;
            else
                ++i;
        }
        hunk.ReadTo = i;
        hunk.NowTo = j;
        hunks.push_back(hunk);
    }
    // Each line of Read where it stands in Kept (-1: not there).
    std::vector<qsizetype> place(size_t(n), -1);
    qsizetype from = 0;
    for (qsizetype r = 0; r < n; ++r)
        for (qsizetype k = from; k < kept.size(); ++k)
            if (kept[k] == read[r]) {
                place[size_t(r)] = k;
                from = k + 1;
                break;
            }
    // The kept script's indentation for each of the writer's: a line added at a depth the statement
    // already has stands where the lines at that depth stand.
    QHash<QString, QString> indents;
    for (qsizetype r = 0; r < n; ++r)
        if (place[size_t(r)] >= 0 && !indents.contains(LeadingSpace(readCode[r])))
            indents.insert(LeadingSpace(readCode[r]), LeadingSpace(Kept[place[size_t(r)]]));
    std::vector<TEdit> edits;
    for (const THunk& hunk : hunks) {
        QString text;
        const qsizetype count = hunk.ReadTo - hunk.ReadFrom;
        // A line only added is indented as the kept line beside it where the writer indents the two alike
        // (a new control among the controls, whatever the STYLE and CAPTION lines' indentation).
        qsizetype beside = -1;
        if (count == 0 && hunk.ReadFrom > 0 && place[size_t(hunk.ReadFrom - 1)] >= 0)
            beside = hunk.ReadFrom - 1;
        else if (count == 0 && hunk.ReadFrom < n && place[size_t(hunk.ReadFrom)] >= 0)
            beside = hunk.ReadFrom;
        for (qsizetype k = hunk.NowFrom; k < hunk.NowTo; ++k) {
            QString line = nowCode[k];
            // A line changed in place keeps the indentation it had.
            if (count == hunk.NowTo - hunk.NowFrom && place[size_t(hunk.ReadFrom + k - hunk.NowFrom)] >= 0) {
                const qsizetype at = place[size_t(hunk.ReadFrom + k - hunk.NowFrom)];
                const QString keptCode = SplitComment(Kept[at]).first;
                const QString indent = LeadingSpace(Kept[at]);
                line = indent + KeptColumns(KeptNumberSpelling(line.trimmed(), keptCode), keptCode.trimmed());
                // The comment stays in its column where blanks align it.
                const QString before = LeadingSpace(comments[at]);
                line += ColumnBlanks(before, keptCode.size() + before.size(), line.size()) + comments[at].mid(before.size());
            }
            else if (beside >= 0 && LeadingSpace(line) == LeadingSpace(readCode[beside]))
                line = LeadingSpace(Kept[place[size_t(beside)]]) + line.trimmed();
            else if (const auto it = indents.constFind(LeadingSpace(line)); it != indents.cend())
                line = it.value() + line.trimmed();
            text += line + QStringLiteral("\r\n");
        }
        if (count > 0) {
            for (qsizetype r = hunk.ReadFrom; r < hunk.ReadTo; ++r)
                if (place[size_t(r)] < 0 || (r > hunk.ReadFrom && place[size_t(r)] != place[size_t(r - 1)] + 1)) return std::nullopt;
            // Lines replaced by another number of lines: their comments have no line to stay on.
            if (count != hunk.NowTo - hunk.NowFrom)
                for (qsizetype r = hunk.ReadFrom; r < hunk.ReadTo; ++r)
                    if (!comments[place[size_t(r)]].isEmpty()) return std::nullopt;
            edits.push_back({First + int(place[size_t(hunk.ReadFrom)]), First + int(place[size_t(hunk.ReadTo - 1)]), text, 0, std::nullopt});
        } else if (hunk.ReadFrom > 0 && place[size_t(hunk.ReadFrom - 1)] >= 0) {
            const int after = First + int(place[size_t(hunk.ReadFrom - 1)]);
            edits.push_back({after + 1, after, text, 0, std::nullopt});
        } else if (hunk.ReadFrom < n && place[size_t(hunk.ReadFrom)] >= 0) {
            const int before = First + int(place[size_t(hunk.ReadFrom)]);
            edits.push_back({before, before - 1, text, 0, std::nullopt});
        } else {
            return std::nullopt;
        }
    }
    return edits;
}

} // namespace

std::optional<uint16_t> TRCScriptSource::MainLanguage() const
{
    QHash<uint16_t, int> count;
    uint16_t main = DefaultLanguage;
    for (const TRCSourceStatement& statement : Statements) {
        if (statement.File != ScriptFile || (statement.Made.empty() && statement.Strings.empty())) continue;
        const int n = ++count[statement.Language];
        if (n > count.value(main)) main = statement.Language;
    }
    return main;
}

bool TRCSourceStatement::Changed(size_t Index, const std::unordered_set<const TCustomResourceItem*>& Present,
                                 const TRCScriptSource& Source) const
{
    TCustomResourceItem* item = Made[Index];
    if (!item || !Present.count(item)) return true;
    // A child is written by its parent: the parent's change is the one that counts.
    if (item->Parent()) return false;
    const TRead& read = ReadAs[Index];
    return Source.Edited(item) || item->Language() != read.Language || ItemIDText(item) != read.Name ||
           item->Filename() != read.Filename;
}

// An edited string written by its tokens: its text where the entry spells it (a macro's as the token
// writers write one), its name where the entry names it.
bool WriteStringTokens(TRCStatementText& Text, const TRCSourceString& Place, const TResourceStringsString* String)
{
    if (String->Value() != Place.ReadValue) {
        const rc::TValuePlace* value = Text.Find(QStringLiteral("string.text"), Place.Id);
        if (!value || !rctokens::ReplaceText(Text, *value, String->Value(), Place.Id)) return false;
    }
    if (String->DisplayName() != Place.ReadName) {
        const rc::TValuePlace* id = Text.Find(QStringLiteral("string.id"), Place.Id);
        if (!id) return false;
        // A name alone (a symbol renamed, or a number named) keeps the column of the text after it.
        const bool one = id->Tokens.size() == 1 && !id->Tokens.front().Composed && id->Tokens.front().Offset >= 0;
        if (!(one ? rctokens::ReplaceKeepingColumns(Text, id->Tokens.front(), String->DisplayName()) : Text.Replace(*id, String->DisplayName())))
            return false;
    }
    return true;
}

// A resource read from a file whose file alone has another name now (a script saved under a new name
// gives the files it writes names of their own): the file name's token, spelled as the script spelled the
// one read (quoted or not, its backslashes doubled or not), the blanks before it kept.
bool WriteFileNameToken(TRCStatementText& Text, const QString& ReadName, const QString& Name)
{
    const rc::TTokenPlace& last = Text.Statement().Last;
    if (last.Offset < 0 || last.Composed || !last.Macro.isEmpty()) return false;
    // The file name is the one token after the type and its memory flags, the statement's last.
    const rc::TValuePlace* before = Text.Find(QStringLiteral("memoryflags"));
    if (!before || before->Tokens.empty()) before = Text.Find(QStringLiteral("type"));
    if (!before || before->Tokens.empty()) return false;
    const rc::TTokenPlace& after = before->Tokens.back();
    if (after.Offset < 0 || after.Composed || after.File != last.File) return false;
    const std::optional<rc::TTokenPlace> token = rctokens::NextToken(Text, after.File, after.Offset + after.Length, last.Offset + last.Length);
    const std::optional<QString> written = Text.Text(last);
    if (!token || token->Offset != last.Offset || !written) return false;
    const auto doubled = [](const QString& Path) { return QString(Path).replace(QLatin1Char('\\'), QStringLiteral("\\\\")); };
    QString spelled;
    if (written->size() >= 2 && written->startsWith(QLatin1Char('"')) && written->endsWith(QLatin1Char('"'))) {
        const QString inner = written->mid(1, written->size() - 2);
        if (inner == doubled(ReadName))
            spelled = QLatin1Char('"') + doubled(Name) + QLatin1Char('"');
        else if (inner == ReadName)
            spelled = QLatin1Char('"') + Name + QLatin1Char('"');
        else
            return false;
        if (Name.contains(QLatin1Char('"'))) return false;
    } else if (*written == ReadName && !Name.contains(QLatin1Char(' ')) && !Name.contains(QLatin1Char('"'))) {
        spelled = Name;
    } else {
        return false;
    }
    return Text.ReplaceToken(last, spelled);
}

// A resource whose statement may hold its data as a block of its own: RCDATA, or a type named by text.
bool RawDataType(TCustomResourceItem* Item)
{
    return !Item->ResourceTypeIsInteger() || Item->ResourceTypeInteger() == RT_RCDATA;
}

// A resource of a type named by text (TEXTINCLUDE, a type of the project's) or RCDATA whose block holds one
// narrow string literal, its data: the literal written anew, spelled as the file spells literals. Declined for
// any other block, or data beyond ASCII (whose code page a narrow literal would have to be told).
bool WriteRawLiteralTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    const TRCSourceStatement& statement = Text.Statement();
    if (statement.Made.size() != 1 || statement.ReadData.size() != 1 || statement.Made.front() != Item) return false;
    const rc::TValuePlace* type = Text.Find(QStringLiteral("type"));
    if (!type || type->Tokens.empty()) return false;
    const rc::TTokenPlace& after = type->Tokens.back();
    if (after.Offset < 0 || after.Composed) return false;
    TMemoryStream stream;
    Item->SaveToStream(stream);
    const QByteArray now = stream.ToByteArray(), read = statement.ReadData.front();
    for (const QByteArray* data : {&now, &read})
        for (const char c : *data)
            if (uint8_t(c) >= 0x80) return false;
    // Memory flags, then the block: one literal between BEGIN and END, read in the characters that follow
    // (as many as the file holds, up to a few thousand).
    int before = after.Offset + after.Length;
    int held = 0; // the characters after it, up to 4095: the largest length the file holds
    for (int step = 2048; step > 0; step /= 2) {
        rc::TTokenPlace ahead;
        ahead.File = after.File;
        ahead.Offset = before;
        ahead.Length = held + step;
        if (const std::optional<QString> text = Text.Text(ahead); text && !text->isEmpty()) held += step;
    }
    before += held;
    std::optional<rc::TTokenPlace> token = rctokens::NextToken(Text, after.File, after.Offset + after.Length, before);
    static const QStringList memoryFlags{QStringLiteral("PRELOAD"),  QStringLiteral("LOADONCALL"), QStringLiteral("FIXED"),
                                         QStringLiteral("MOVEABLE"), QStringLiteral("DISCARDABLE"), QStringLiteral("PURE"),
                                         QStringLiteral("IMPURE"),   QStringLiteral("SHARED"),      QStringLiteral("NONSHARED")};
    while (token && memoryFlags.contains(token->Text, Qt::CaseInsensitive))
        token = rctokens::NextToken(Text, token->File, token->Offset + token->Length, before);
    if (!token || (token->Text != QLatin1String("{") && token->Text.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) != 0)) return false;
    const std::optional<rc::TTokenPlace> literal = rctokens::NextToken(Text, token->File, token->Offset + token->Length, before);
    if (!literal || !literal->Text.startsWith(QLatin1Char('"'))) return false;
    const std::optional<rc::TTokenPlace> end = rctokens::NextToken(Text, literal->File, literal->Offset + literal->Length, before);
    if (!end || (end->Text != QLatin1String("}") && end->Text.compare(QLatin1String("END"), Qt::CaseInsensitive) != 0)) return false;
    // The literal says the data read, spelled as the program spells it: the same speller writes the new one.
    if (Text.Text(*literal) != Text.Literal(QString::fromLatin1(read), literal->File, literal->Offset, false)) return false;
    if (now == read) return true;
    return Text.ReplaceToken(*literal, Text.Literal(QString::fromLatin1(now), literal->File, literal->Offset, false));
}

TRCSpliceResult SpliceRCScript(TCustomResourceModule* Module, const TRCScriptSource& Source, const TRCSpliceHooks& Hooks)
{
    TRCSpliceResult result;
    std::unordered_set<const TCustomResourceItem*> present;
    for (TCustomResourceItem* item : *Module->Items()) present.insert(item);
    // Each file's lines, split when first needed: most saves edit one file, and some only a few lines.
    std::map<QString, TRCTextLines> files;
    const auto linesOf = [&](const QString& File) -> const TRCTextLines* {
        if (const auto found = files.find(File); found != files.end()) return &found->second;
        const auto text = Source.Texts.constFind(File);
        if (text == Source.Texts.cend()) return nullptr;
        return &files.emplace(File, TRCTextLines(*text)).first->second;
    };
    static const TRCTextLines noLines;
    const auto linesAt = [&](const QString& File) -> const TRCTextLines& {
        const TRCTextLines* lines = linesOf(File);
        return lines ? *lines : noLines;
    };
    QHash<QString, std::vector<TEdit>> edits;
    int order = 0;
    const auto edit = [&](const QString& File, int First, int Last, const QString& Text) {
        result.TokenEditsOnly = false;
        edits[File].push_back({First, Last, Text, order++, std::nullopt});
    };
    // A token writer's edits, as line edits of their files; false (nothing taken) where one cannot be placed.
    // A #define that gives values of several resources is changed by each of their writers alike: once.
    std::multimap<std::pair<QString, int>, TRCTextEdit> takenEdits; // by file and offset
    const auto takenAt = [&](const TRCTextEdit& Edit) -> const TRCTextEdit* {
        const auto overlaps = [&](const TRCTextEdit& Taken) {
            return Taken.File == Edit.File && Taken.Offset < Edit.Offset + std::max(Edit.Length, 1) && Edit.Offset < Taken.Offset + std::max(Taken.Length, 1);
        };
        const auto at = takenEdits.lower_bound({Edit.File, Edit.Offset});
        if (at != takenEdits.end() && overlaps(at->second)) return &at->second;
        if (at != takenEdits.begin() && overlaps(std::prev(at)->second)) return &std::prev(at)->second;
        return nullptr;
    };
    const auto takeTokenEdits = [&](const TRCStatementText& Text) {
        std::vector<TRCTextEdit> own;
        for (const TRCTextEdit& edit : Text.Edits()) {
            const TRCTextEdit* same = takenAt(edit);
            if (!same) own.push_back(edit);
            else if (same->Offset != edit.Offset || same->Length != edit.Length || same->Text != edit.Text) return false;
        }
        const auto lineEdits = LineEdits(own, Source, linesOf);
        if (!lineEdits) return false;
        for (const TRCTextEdit& edit : own) takenEdits.insert({{edit.File, edit.Offset}, edit});
        for (auto it = lineEdits->cbegin(); it != lineEdits->cend(); ++it)
            for (TEdit e : it.value()) {
                e.Order = order++;
                edits[it.key()].push_back(std::move(e));
            }
        if (result.TokenEdits.empty() || result.TokenEdits.back().first != &Text.Statement())
            result.TokenEdits.emplace_back(&Text.Statement(), std::vector<TRCTextEdit>());
        auto& taken = result.TokenEdits.back().second;
        taken.insert(taken.end(), own.begin(), own.end());
        return true;
    };
    const auto line = [&](const QString& File, int Number) {
        const TRCTextLines& lines = linesAt(File);
        return Number >= 1 && Number <= lines.Count() ? lines.Text(Number - 1, Hooks.CodePage) : QString();
    };
    const auto writable = [&](const QString& File) { return Source.Texts.contains(File) && (!Hooks.Writable || Hooks.Writable(File)); };
    // A statement alone in its section: above it, past blank lines, the section's title comment (a line of
    // slashes, "//", "// Title", "//"); after it, past blank lines, the next section's slashes, an #endif or
    // the file's end. First and Last then take in the title comment and the blank lines after the statement.
    const auto sectionAlone = [&](const QString& File, int& First, int& Last) {
        static const QRegularExpression slashes(QStringLiteral("^\\s*/{20,}\\s*$"));
        static const QRegularExpression comment(QStringLiteral("^//\\s*$"));
        static const QRegularExpression title(QStringLiteral("^// \\S"));
        int above = First - 1;
        while (above >= 1 && line(File, above).trimmed().isEmpty()) --above;
        if (above < 4 || !comment.match(line(File, above)).hasMatch() || !title.match(line(File, above - 1)).hasMatch() ||
            !comment.match(line(File, above - 2)).hasMatch() || !slashes.match(line(File, above - 3)).hasMatch())
            return false;
        const int count = linesAt(File).Count();
        int below = Last + 1;
        while (below <= count && line(File, below).trimmed().isEmpty()) ++below;
        if (below <= count && !slashes.match(line(File, below)).hasMatch() && !line(File, below).trimmed().startsWith(QLatin1String("#endif")))
            return false;
        First = above - 3;
        Last = below - 1;
        return true;
    };
    const auto utf16 = [&](const QString& File) {
        const auto text = Source.Texts.constFind(File);
        return text != Source.Texts.cend() && text->size() >= 2 && uint8_t(text->at(0)) == 0xFF && uint8_t(text->at(1)) == 0xFE;
    };
    const auto languageLine = [&](uint16_t Language) -> QString { return QStringLiteral("LANGUAGE ") + Hooks.Language(Language) + QStringLiteral("\r\n"); };
    const auto refuse = [&](const QString& What, const QString& File, const QString& Why) {
        result.Refused << RCRefusalText(What, File, Why);
    };

    // An item's statement where the language Language is in force: its own LANGUAGE line only where the
    // statement had one or needs one.
    // Kept: the lines of the statement as read, where there was one.
    const auto statementText = [&](TCustomResourceItem* Item, bool Utf16, uint16_t InForce, bool HadLanguage, const QStringList& Kept) {
        QStringList lines = Hooks.Statement(Item, Utf16).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        SpellUnknownKeyNames(lines, Kept, Module->Symbols());
        qsizetype body = 0;
        while (body < lines.size() && !IsBlockStart(lines[body])) ++body;
        bool inlineLanguage = false;
        for (qsizetype i = 1; i < body; ++i) inlineLanguage = inlineLanguage || IsLanguageLine(lines[i]);
        if (Item->Language() == InForce && inlineLanguage && !HadLanguage) {
            for (qsizetype i = body - 1; i >= 1; --i)
                if (IsLanguageLine(lines[i])) lines.removeAt(i);
            inlineLanguage = false;
        }
        QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (Item->Language() != InForce && !inlineLanguage)
            text = languageLine(Item->Language()) + text + languageLine(InForce);
        return text;
    };

    // Names the script's text may use that are no symbols any more (renamed or removed): a statement
    // that uses one is written anew.
    QSet<QString> gone = Source.Symbols;
    {
        TResourceSymbols* symbols = Module->Symbols();
        for (int i = 0; i < symbols->Count() && !gone.isEmpty(); ++i) gone.remove(symbols->Items(i)->Symbol());
    }
    const auto usesGone = [&](const TRCSourceStatement& Statement) {
        if (gone.isEmpty()) return false;
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        for (int n = Statement.FirstLine; n <= Statement.LastLine; ++n)
            for (const QRegularExpressionMatch& match : word.globalMatch(line(Statement.File, n)))
                if (gone.contains(match.captured())) return true;
        return false;
    };
    // Of those, the names a symbol had before it was renamed, and the name it has now: a statement
    // naming one has that name's tokens written anew, nothing else.
    QHash<QString, QString> renamed;
    if (!gone.isEmpty()) {
        TResourceSymbols* symbols = Module->Symbols();
        for (int i = 0; i < symbols->Count(); ++i)
            if (const TResourceSymbol* symbol = symbols->Items(i); gone.contains(symbol->FormerName()))
                renamed.insert(symbol->FormerName(), symbol->Symbol());
    }
    // The names of Code (a line without its comment) outside its literals, with their places.
    const auto namesIn = [](const QString& Code) {
        std::vector<std::pair<qsizetype, QString>> names;
        for (const auto& [at, length] : WordsOutsideLiterals(Code))
            if (!Code[at].isDigit()) names.emplace_back(at, Code.mid(at, length));
        return names;
    };
    // Every use of a renamed symbol on Statement's lines (in each #if branch: a build that takes the other
    // one needs the new name too) written with the name it has now, the columns after it kept; false where
    // a name gone that is not renamed is left where the writer's edits do not write over it, or the lines
    // cannot be found in the text the compile read.
    const auto renameTokens = [&](TRCStatementText& Text, const TRCSourceStatement& Statement) {
        bool any = false;
        for (int n = Statement.FirstLine; n <= Statement.LastLine && !gone.isEmpty(); ++n)
            for (const auto& [at, name] : namesIn(SplitComment(line(Statement.File, n)).first)) any = any || gone.contains(name);
        if (!any) return true;
        // The statement's first line in the text the compile read: the line of its first token there.
        const rc::TTokenPlace* first = nullptr;
        for (const rc::TValuePlace& value : Statement.Values)
            for (const rc::TTokenPlace& token : value.Tokens)
                if (!token.Composed && token.Offset >= 0 && Text.FilePath(token.File) == Statement.File && (!first || token.Offset < first->Offset))
                    first = &token;
        if (!first) return false;
        int start = 0;
        std::optional<QString> text = Text.LineOf(first->File, first->Offset, &start);
        if (!text || *text != line(Statement.File, Statement.FirstLine)) return false;
        for (int n = Statement.FirstLine; n <= Statement.LastLine; ++n) {
            if (n > Statement.FirstLine) {
                rc::TTokenPlace end;
                end.File = first->File;
                end.Offset = start + int(text->size());
                end.Length = 2;
                const std::optional<QString> lineEnd = Text.Text(end);
                if (!lineEnd || lineEnd->isEmpty()) return false;
                const int next = end.Offset + (lineEnd->startsWith(QLatin1String("\r\n")) ? 2 : 1);
                text = Text.LineOf(first->File, next, &start);
                if (!text || start != next) return false;
            }
            for (const auto& [at, name] : namesIn(SplitComment(*text).first)) {
                if (!gone.contains(name)) continue;
                const auto to = renamed.constFind(name);
                rc::TTokenPlace place;
                place.File = first->File;
                place.Offset = start + int(at);
                place.Length = int(name.size());
                if (to != renamed.cend() && rctokens::ReplaceKeepingColumns(Text, place, to.value())) continue;
                // A writer's edit of a whole value holding it writes the name the value has now.
                bool covered = false;
                for (const TRCTextEdit& e : Text.Edits())
                    covered = covered || (e.File == Text.FilePath(place.File) && e.Offset <= place.Offset && place.Offset + place.Length <= e.Offset + e.Length);
                if (!covered) return false;
            }
        }
        return true;
    };

    // Whether every item Statement made is as read but for a name that is a renamed symbol's new one: the
    // same language and file, the bytes it was read with.
    const auto onlyRenamed = [&](const TRCSourceStatement& Statement) {
        if (renamed.isEmpty() || Statement.ReadData.size() != Statement.Made.size()) return false;
        bool any = false;
        for (size_t i = 0; i < Statement.Made.size(); ++i) {
            TCustomResourceItem* item = Statement.Made[i];
            const TRCSourceStatement::TRead& read = Statement.ReadAs[i];
            if (!item || !present.count(item) || Statement.ReadData[i].isEmpty()) return false;
            // A group's image is written by its group: its bytes alone count (its number and file are the group's).
            if (!item->Parent()) {
                if (item->Language() != read.Language || item->Filename() != read.Filename) return false;
                const QString name = ItemIDText(item);
                if (name != read.Name) {
                    if (renamed.value(read.Name) != name) return false;
                    any = true;
                }
            }
            if (item->HasLoadedData() && item->LoadedData() == Statement.ReadData[i]) continue;
            TMemoryStream stream;
            item->SaveToStream(stream);
            if (!SameResourceData(item, stream.ToByteArray(), Statement.ReadData[i])) return false;
        }
        return any;
    };

    // The renamed names of File's lines that lie in a conditional block and in no statement: each use outside
    // comments and literals takes the new name, the blanks after it keeping a column where they align one.
    const auto renameSkipped = [&](const QString& File) {
        const int count = linesAt(File).Count();
        std::vector<bool> inStatement(size_t(count) + 2, false);
        for (const TRCSourceStatement& statement : Source.Statements)
            if (statement.File == File)
                for (int n = std::max(1, statement.FirstLine); n <= std::min(count, statement.LastLine); ++n) inStatement[size_t(n)] = true;
        static const QRegularExpression open(QStringLiteral("^\\s*#\\s*if"));
        static const QRegularExpression close(QStringLiteral("^\\s*#\\s*endif\\b"));
        int depth = 0;
        bool inComment = false;
        for (int n = 1; n <= count; ++n) {
            const QString text = line(File, n);
            // The line's code: comments blanked (a block comment may go on over lines), literals kept.
            QString code = text;
            bool literal = false;
            for (qsizetype i = 0; i < code.size(); ++i) {
                if (inComment) {
                    if (code[i] == QLatin1Char('*') && i + 1 < code.size() && code[i + 1] == QLatin1Char('/')) {
                        code[i] = code[i + 1] = QLatin1Char(' ');
                        ++i;
                        inComment = false;
                    } else {
                        code[i] = QLatin1Char(' ');
                    }
                } else if (literal) {
                    if (code[i] == QLatin1Char('\\')) ++i;
                    else if (code[i] == QLatin1Char('"')) literal = false;
                } else if (code[i] == QLatin1Char('"')) {
                    literal = true;
                } else if (code[i] == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('/')) {
                    code.truncate(i);
                } else if (code[i] == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('*')) {
                    code[i] = code[i + 1] = QLatin1Char(' ');
                    ++i;
                    inComment = true;
                }
            }
            const QString trimmed = code.trimmed();
            if (trimmed.startsWith(QLatin1Char('#'))) {
                if (open.match(trimmed).hasMatch()) ++depth;
                else if (close.match(trimmed).hasMatch() && depth > 0) --depth;
                continue;
            }
            if (depth == 0 || inStatement[size_t(n)]) continue;
            QString written = text;
            qsizetype shift = 0;
            bool any = false;
            for (const auto& [at, name] : namesIn(code)) {
                const auto to = renamed.constFind(name);
                if (to == renamed.cend()) continue;
                const qsizetype start = at + shift;
                const auto [length, replacement] = rctokens::ColumnKeptReplacement(written, start, name.size(), to.value());
                written.replace(start, length, replacement);
                shift += replacement.size() - length;
                any = true;
            }
            if (any) edit(File, n, n, written + QStringLiteral("\r\n"));
        }
    };

    AnswerWhileBusy();
    const TRCStringPairs stringPairs(Module, Source);
    AnswerWhileBusy();
    std::unordered_set<const TCustomResourceItem*> placed;
    QSet<uint32_t> placedStrings;
    const auto stringKey = [](uint16_t Language, uint16_t Id) { return uint32_t(Language) << 16 | Id; };
    // A string's line in the table of Statement: its text spelled as that file spells text there, at Column
    // where the ID leaves room (as the neighbours put theirs), else one blank after the ID.
    const auto stringLine = [&](const TResourceStringsString* String, const QString& Indent, bool Utf16,
                                const TRCSourceStatement* Statement, int Column = -1) -> QString {
        const rc::TTokenPlace& at = Statement ? Statement->Last : rc::TTokenPlace();
        const QString literal = at.File >= 0 && at.Offset >= 0
                                    ? TRCStatementText(Source, *Statement, Module, Hooks.Writable).Literal(String->Value(), at.File, at.Offset, false)
                                    : Hooks.Literal(String->Value(), Utf16);
        const QString head = Indent + String->DisplayName();
        return head + QString(std::max<qsizetype>(1, Column - head.size()), QLatin1Char(' ')) + literal + QStringLiteral("\r\n");
    };

    for (const TRCSourceStatement& statement : Source.Statements) {
        AnswerWhileBusy();
        if (statement.StringTable) {
            bool rewrite = false;
            std::vector<TEdit> entries;
            for (const TRCSourceString& place : statement.Strings) {
                const TResourceStringsString* string = stringPairs.Find(place);
                placedStrings.insert(stringKey(place.Language, string ? uint16_t(string->IDValue()) : place.Id));
                const bool gone = StringGone(string);
                if (!gone && string->Value() == place.ReadValue && string->DisplayName() == place.ReadName) continue;
                if (gone && place.ReadValue.isEmpty() && place.ReadName.isEmpty()) continue;
                if (!gone && !Hooks.LinesOnly) {
                    TRCStatementText tokens(Source, statement, Module, Hooks.Writable);
                    if (WriteStringTokens(tokens, place, string) && takeTokenEdits(tokens)) continue;
                }
                if (!place.WholeLines) {
                    rewrite = true;
                    continue;
                }
                QString text;
                if (!gone) {
                    const QString old = line(statement.File, place.FirstLine);
                    const qsizetype quote = old.indexOf(QLatin1Char('"'));
                    qsizetype cut = quote > 0 && old[quote - 1] == QLatin1Char('L') ? quote - 1 : quote;
                    // The entry's ID and spacing as written, where its name stays and it held one line.
                    if (cut > 0 && place.FirstLine == place.LastLine && string->DisplayName() == place.ReadName &&
                        old.left(cut).trimmed().startsWith(place.ReadName))
                        text = old.left(cut) + Hooks.Literal(string->Value(), utf16(statement.File)) + CommentAfterLiteral(old, quote) +
                               QStringLiteral("\r\n");
                    else
                        text = stringLine(string, LeadingSpace(old), utf16(statement.File), &statement);
                }
                entries.push_back({place.FirstLine, place.LastLine, text, 0, std::nullopt});
            }
            if (!rewrite && entries.empty()) continue;
            if (!writable(statement.File)) {
                refuse(QStringLiteral("string table"), statement.File, QStringLiteral("the program does not write that file"));
                continue;
            }
            if (rewrite && !statement.WholeLines) {
                refuse(QStringLiteral("string table"), statement.File, QStringLiteral("its statement shares lines with others"));
                continue;
            }
            if (rewrite) {
                QString text = QStringLiteral("STRINGTABLE\r\nBEGIN\r\n");
                for (const TRCSourceString& place : statement.Strings) {
                    const TResourceStringsString* string = stringPairs.Find(place);
                    if (!StringGone(string)) text += stringLine(string, QStringLiteral("    "), utf16(statement.File), &statement);
                }
                text += QStringLiteral("END\r\n");
                edit(statement.File, statement.FirstLine, statement.LastLine, text);
            } else {
                for (const TEdit& entry : entries) edit(statement.File, entry.First, entry.Last, entry.Text);
            }
            continue;
        }

        std::vector<TCustomResourceItem*> live;
        bool changed = false;
        QStringList names;
        for (size_t i = 0; i < statement.Made.size(); ++i) {
            TCustomResourceItem* item = statement.Made[i];
            changed = changed || statement.Changed(i, present, Source);
            if (!item || !present.count(item)) continue;
            placed.insert(item);
            TCustomResourceItem* top = TopItem(item);
            if (!present.count(top) || std::find(live.begin(), live.end(), top) != live.end()) continue;
            live.push_back(top);
            placed.insert(top);
            // Named as it will be written (a symbol renamed since the read has its new name).
            names << ItemIDText(top);
            changed = changed || Source.Edited(top);
        }
        if (names.isEmpty())
            for (const TRCSourceStatement::TRead& read : statement.ReadAs) names << read.Name;
        const bool edited = changed;
        if (!changed && !live.empty()) changed = usesGone(statement);
        if (!changed) continue;
        // A statement that only names a renamed symbol (its items, marked as the rename tells them, hold the
        // bytes read, and a name that changed is the renamed one): the name's tokens alone.
        if ((!edited || onlyRenamed(statement)) && !Hooks.LinesOnly && !statement.Values.empty()) {
            TRCStatementText text(Source, statement, Module, Hooks.Writable);
            if (renameTokens(text, statement) && takeTokenEdits(text)) continue;
        }
        // A resource whose file alone has a new name (it and every image of it as read, its name as read or a
        // renamed symbol's new one): the file name's token.
        if (edited && !Hooks.LinesOnly && live.size() == 1 && !live.front()->Filename().isEmpty()) {
            const auto at = std::find(statement.Made.begin(), statement.Made.end(), live.front());
            const TRCSourceStatement::TRead* read = at == statement.Made.end() ? nullptr : &statement.ReadAs[size_t(at - statement.Made.begin())];
            bool asRead = read && read->Language == live.front()->Language() && read->Filename != live.front()->Filename() &&
                          (read->Name == names.front() || renamed.value(read->Name) == names.front());
            for (const QPointer<TCustomResourceItem>& made : statement.Made) asRead = asRead && made && !Source.Edited(made);
            if (asRead) {
                TRCStatementText text(Source, statement, Module, Hooks.Writable);
                if (WriteFileNameToken(text, read->Filename, live.front()->Filename()) && renameTokens(text, statement) && takeTokenEdits(text))
                    continue;
            }
        }
        // A resource read from a file beside the script that changed only in what the file holds (its file
        // name, language and name as read, or a renamed symbol's new name): the statement names the file
        // alone, so it stays as written (a renamed name's tokens aside) and the save writes the file.
        if (edited && live.size() == 1 && !live.front()->Filename().isEmpty()) {
            TCustomResourceItem* top = live.front();
            const auto at = std::find(statement.Made.begin(), statement.Made.end(), top);
            const TRCSourceStatement::TRead* read = at == statement.Made.end() ? nullptr : &statement.ReadAs[size_t(at - statement.Made.begin())];
            if (read && !read->Filename.isEmpty() && read->Filename == top->Filename() && read->Language == top->Language()) {
                if (read->Name == names.front()) {
                    result.Externals.emplace_back(top);
                    continue;
                }
                if (renamed.value(read->Name) == names.front() && !Hooks.LinesOnly && !statement.Values.empty()) {
                    TRCStatementText text(Source, statement, Module, Hooks.Writable);
                    if (renameTokens(text, statement) && takeTokenEdits(text)) {
                        result.Externals.emplace_back(top);
                        continue;
                    }
                }
            }
        }
        // One resource edited, whose kind writes tokens: only the tokens of values that changed, in whatever
        // files hold them (a statement of a header the program does not write may take its values from
        // the script's own macros).
        // A statement naming a symbol since removed is written from the item (a writer compares values,
        // which such a change leaves alone); one since renamed has that name's tokens written too.
        static const TRCTokenWriter rawLiteralWriter = WriteRawLiteralTokens;
        if (!Hooks.LinesOnly && live.size() == 1 && statement.Made.size() == 1 && live.front() == statement.Made.front() &&
            live.front()->Language() == statement.ReadAs.front().Language && !statement.Values.empty())
            if (const TRCTokenWriter* writer = RawDataType(live.front()) ? &rawLiteralWriter : FindRCTokenWriter(live.front()->ResourceTypeInteger())) {
                TRCStatementText text(Source, statement, Module, Hooks.Writable);
                bool written = false;
                try {
                    // The resource's own name, where it is now a symbol or a number: its name token.
                    const QString name = ItemIDText(live.front());
                    bool named = name == statement.ReadAs.front().Name;
                    if (!named && (live.front()->NameIsInteger() || (live.front()->LocalID() && !live.front()->LocalID()->Identifier().isEmpty())))
                        if (const rc::TValuePlace* place = text.Find(QStringLiteral("name")))
                            named = text.Replace(*place, name);
                    written = named && (*writer)(live.front(), text) && renameTokens(text, statement);
                } catch (const Exception&) {
                    written = false;
                }
                if (written && takeTokenEdits(text)) continue;
            }
        const QString what = names.join(QStringLiteral(", "));
        if (!writable(statement.File)) {
            refuse(what, statement.File, QStringLiteral("the program does not write that file"));
            continue;
        }
        if (const QString why = RCStatementLinesRefusal(statement); !why.isEmpty()) {
            refuse(what, statement.File, why);
            continue;
        }
        bool hadLanguage = false;
        for (int n = statement.FirstLine + 1; n <= statement.LastLine; ++n) hadLanguage = hadLanguage || IsLanguageLine(line(statement.File, n));
        // One resource edited: where the writers' text of it changed, and those lines are in the kept
        // text, only they change.
        if (live.size() == 1 && statement.Made.size() == 1 && !Source.ReadText(statement).isEmpty() &&
            live.front()->Language() == statement.ReadAs.front().Language) {
            QStringList kept;
            for (int n = statement.FirstLine; n <= statement.LastLine; ++n) kept << line(statement.File, n);
            QStringList read = Source.ReadText(statement).split(QStringLiteral("\r\n")), now = Hooks.Statement(live.front(), utf16(statement.File)).split(QStringLiteral("\r\n"));
            while (!read.isEmpty() && read.last().isEmpty()) read.removeLast();
            while (!now.isEmpty() && now.last().isEmpty()) now.removeLast();
            SpellUnknownKeyNames(read, kept, Module->Symbols());
            SpellUnknownKeyNames(now, kept, Module->Symbols());
            if (const std::optional<std::vector<TEdit>> merged = MergeStatement(kept, read, now, statement.FirstLine)) {
                for (const TEdit& e : *merged) edit(statement.File, e.First, e.Last, e.Text);
                continue;
            }
        }
        QString text;
        QStringList keptLines;
        for (int n = statement.FirstLine; n <= statement.LastLine; ++n) keptLines << line(statement.File, n);
        for (TCustomResourceItem* item : live) text += statementText(item, utf16(statement.File), statement.Language, hadLanguage, keptLines);
        // Written whole in the program's form: what the statement held beyond its values (directives,
        // comments, macros, the script's spelling) goes, so the save asks first, unless the text is the same
        // (a resource whose data is its external file).
        QString kept;
        for (int n = statement.FirstLine; n <= statement.LastLine; ++n) kept += line(statement.File, n) + QStringLiteral("\r\n");
        if (!live.empty() && text != kept) result.LostDirectives << what;
        // A statement removed whole takes the blank line before it where a blank line follows, and every
        // blank line before it where it ended the file, so the blank lines that set it apart do not stay
        // behind.
        int first = statement.FirstLine;
        int last = statement.LastLine;
        if (live.empty() && text.isEmpty() && sectionAlone(statement.File, first, last)) {
            // The only statement of its section takes the section's title comment and the blank lines
            // after it: the script is as it was before the section came.
        } else if (live.empty() && text.isEmpty()) {
            bool endsFile = true;
            for (int n = statement.LastLine + 1; endsFile && n <= linesAt(statement.File).Count(); ++n)
                endsFile = line(statement.File, n).trimmed().isEmpty();
            if (endsFile)
                while (first > 1 && line(statement.File, first - 1).trimmed().isEmpty()) --first;
            else if (first > 1 && line(statement.File, first - 1).trimmed().isEmpty() && line(statement.File, statement.LastLine + 1).trimmed().isEmpty())
                --first;
        }
        edit(statement.File, first, last, text);
    }

    // Uses of a renamed symbol outside every statement, in the branches the compile skipped (copies of
    // statements kept in #if 0): a build that takes such a branch needs the new name as much as the live one.
    if (!renamed.isEmpty())
        for (auto it = Source.Texts.cbegin(); it != Source.Texts.cend(); ++it)
            if (writable(it.key()) && !Source.SymbolHeaders.contains(it.key())) renameSkipped(it.key());

    AnswerWhileBusy();
    // The statements of the script file, where new resources go.
    std::vector<const TRCSourceStatement*> own;
    for (const TRCSourceStatement& statement : Source.Statements)
        if (statement.File == Source.ScriptFile && statement.WholeLines) own.push_back(&statement);
    const QString script = Source.ScriptFile;
    const int scriptEnd = linesAt(script).Count() + 1;
    // New statements go into their language's block, where the script's form puts them.
    std::optional<TRCNewStatements> newStatements;
    const auto placeNew = [&](uint16_t Language, const QString& Type, const QString& Title, const QString& Text) {
        if (!newStatements) {
            std::vector<TRCNewStatements::TStatement> statements;
            bool otherFilesAfter = false;
            for (const TRCSourceStatement& statement : Source.Statements) {
                if (statement.File != script || !statement.WholeLines) {
                    otherFilesAfter = otherFilesAfter || !statements.empty();
                    continue;
                }
                otherFilesAfter = false;
                TCustomResourceItem* made = statement.Made.empty() ? nullptr : TopItem(statement.Made.front());
                const QString type = statement.StringTable ? QString(TResourceIdent::FromOrdinal(StringType))
                                     : made                ? QString(NormalizeResourceIdent(made->ResourceType()))
                                                           : QString();
                statements.push_back({statement.FirstLine, statement.LastLine, statement.Language, type});
            }
            QStringList lines;
            bool namedLanguages = false;
            for (int i = 0; i < linesAt(script).Count(); ++i) {
                lines << linesAt(script).Text(i, Hooks.CodePage);
                namedLanguages = namedLanguages || (IsLanguageLine(lines.last()) && lines.last().contains(QLatin1String("LANG_")));
            }
            const auto languageText = Hooks.LanguageSymbols && namedLanguages ? Hooks.LanguageSymbols : Hooks.Language;
            newStatements.emplace(lines, std::move(statements), Source.DefaultLanguage, languageText, otherFilesAfter);
        }
        newStatements->Add(Language, Type, Title, Text);
    };

    // New strings: into the last table of their language that ends with its own END line, else a table
    // of their own.
    QMap<uint16_t, std::vector<const TResourceStringsString*>> newStrings;
    const TResourceIdent strings = TResourceIdent::FromOrdinal(StringType);
    for (TCustomResourceItem* item : *Module->Items()) {
        auto* table = qobject_cast<TCustomStringResourceItem*>(item);
        if (!table || item->Parent() || item->ResourceType() != strings || IsRCScriptInternal(item)) continue;
        for (int i = 0; i < table->Strings()->Count(); ++i) {
            const TResourceStringsString* string = table->Strings()->Items(i);
            // An empty string no statement held is none (a name bound in another language's table).
            if (string->Value().isEmpty() || placedStrings.contains(stringKey(item->Language(), uint16_t(string->IDValue())))) continue;
            newStrings[item->Language()].push_back(string);
        }
        placed.insert(item);
    }
    // A new table goes in the script: its text spelled as the script spells text where its statements end.
    const TRCSourceStatement* lastOfScript = nullptr;
    for (const TRCSourceStatement& statement : Source.Statements)
        if (statement.File == script) lastOfScript = &statement;
    for (auto it = newStrings.cbegin(); it != newStrings.cend(); ++it) {
        const TRCSourceStatement* into = nullptr;
        for (const TRCSourceStatement& statement : Source.Statements)
            if (statement.StringTable && statement.WholeLines && writable(statement.File) && !statement.Strings.empty() &&
                statement.Strings.front().Language == it.key() && IsBlockEnd(line(statement.File, statement.LastLine)) &&
                (!into || into->File != script || statement.File == script))
                into = &statement;
        if (into) {
            const QString neighbour = line(into->File, into->Strings.back().FirstLine);
            const QString indent = LeadingSpace(neighbour);
            const int column = StringTextColumn(neighbour);
            QString text;
            for (const TResourceStringsString* string : it.value()) text += stringLine(string, indent, utf16(into->File), into, column);
            edit(into->File, into->LastLine, into->LastLine - 1, text);
        } else {
            // Indented as the writers indent a new statement: it takes the script's indentation where it goes.
            QString text = QStringLiteral("STRINGTABLE\r\nBEGIN\r\n");
            for (const TResourceStringsString* string : it.value()) text += stringLine(string, QStringLiteral("  "), utf16(script), lastOfScript);
            text += QStringLiteral("END\r\n");
            placeNew(it.key(), TResourceIdent::FromOrdinal(StringType), TRCNewStatements::SectionTitle(true, StringType, {}), text);
        }
    }

    // New resources. Compilers make the font directory of the FONT statements themselves.
    const TResourceIdent fontDirectory = TResourceIdent::FromOrdinal(RT_FONTDIR);
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Parent() || IsRCScriptInternal(item) || placed.count(item) || item->ResourceType() == fontDirectory) continue;
        QString text = statementText(item, utf16(script), item->Language(), false, {});
        QString title;
        if (item->Hidden() || item->Design())
            text = QStringLiteral("#ifdef APSTUDIO_INVOKED\r\n") + text + QStringLiteral("#endif    // APSTUDIO_INVOKED\r\n");
        else
            title = TRCNewStatements::SectionTitle(item->ResourceTypeIsInteger(), item->ResourceTypeIsInteger() ? item->ResourceTypeInteger() : 0,
                                                   ResourceIdentToText(item->ResourceType()));
        placeNew(item->Language(), NormalizeResourceIdent(item->ResourceType()), title, text);
    }
    if (newStatements)
        for (const TRCNewStatements::TInsert& insert : newStatements->Inserts()) edit(script, insert.Before, insert.Before - 1, insert.Text);

    AnswerWhileBusy();
    // The script's own definitions, where it had them; new ones before its first statement.
    const TRCTextLines& scriptLines = linesAt(script);
    AnswerWhileBusy();
    // A script line as text where it may be a directive (it holds a '#'), else empty: the scans below look
    // for directives only, and most of a big script's lines are none.
    const auto directiveText = [&](int I) {
        return scriptLines.Lines()[size_t(I)].contains('#') ? scriptLines.Text(I, Hooks.CodePage) : QString();
    };
    QHash<QString, std::pair<int, QString>> defined; // name: line and the text before its value
    // The symbols gone since the read (taken out, or made by an edit since undone), not renamed: their
    // definitions in the script go with them.
    QStringList removedDefinitions;
    for (const QString& name : gone)
        if (!renamed.contains(name)) removedDefinitions << name;
    if (!Hooks.ScriptDefinitions.empty() || !Hooks.MovedDefinitions.isEmpty() || !removedDefinitions.isEmpty()) {
        static const QRegularExpression define(QStringLiteral("^(\\s*#\\s*define\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+).*$"));
        for (int i = 0; i < scriptLines.Count(); ++i) {
            const QRegularExpressionMatch match = define.match(directiveText(i));
            if (match.hasMatch() && !defined.contains(match.captured(2))) defined.insert(match.captured(2), {i + 1, match.captured(1)});
        }
    }
    for (const auto& [name, value] : Hooks.ScriptDefinitions) {
        if (const auto found = defined.constFind(name); found != defined.cend()) {
            edit(script, found->first, found->first, found->second + value + QStringLiteral("\r\n"));
            continue;
        }
        const int at = own.empty() ? scriptEnd : own.front()->FirstLine;
        edit(script, at, at - 1, QStringLiteral("#define %1 %2\r\n").arg(name, value));
    }
    for (const QString& name : Hooks.MovedDefinitions + removedDefinitions) {
        const auto found = defined.constFind(name);
        // A definition continued on the next line stays whole: the header's is the same.
        if (found == defined.cend() || directiveText(found->first - 1).trimmed().endsWith(QLatin1Char('\\'))) continue;
        edit(script, found->first, found->first, QString());
    }

    AnswerWhileBusy();
    // Headers newly included: after the script's last include before its first statement, outside the
    // designer's read-only and hidden blocks (a header included there would be read back locked, its
    // symbols no longer the project's own).
    {
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
        static const QRegularExpression block(
            QStringLiteral("^\\s*#\\s*(define|undef)\\s+APSTUDIO_(READONLY|HIDDEN)_SYMBOLS\\b"));
        const int firstStatement = own.empty() ? scriptLines.Count() + 1 : own.front()->FirstLine;
        QSet<QString> named;
        int lastInclude = 0;
        QSet<QString> openBlocks;
        for (int i = 0; i < scriptLines.Count(); ++i) {
            const QString text = directiveText(i);
            if (const QRegularExpressionMatch b = block.match(text); b.hasMatch()) {
                if (b.captured(1) == QLatin1String("define")) openBlocks.insert(b.captured(2));
                else openBlocks.remove(b.captured(2));
                continue;
            }
            const QRegularExpressionMatch match = include.match(text);
            if (!match.hasMatch()) continue;
            named.insert(match.captured(1).toLower());
            if (i + 1 < firstStatement && openBlocks.isEmpty()) lastInclude = i + 1;
        }
        QString added;
        for (const QString& name : Hooks.Includes) {
            // A header the save renames has its line renamed below, where the script names it already;
            // one added since has no line yet, under either name.
            const QString renamedFrom = Hooks.IncludeRenames.key(name);
            if (!named.contains(name.toLower()) && (renamedFrom.isEmpty() || !named.contains(renamedFrom.toLower())))
                added += QStringLiteral("#include \"%1\"\r\n").arg(name);
        }
        // With no include of its own, the script names its headers after its opening comment, as the
        // designer's form has them, before its read-only block.
        if (lastInclude == 0)
            while (lastInclude + 1 < firstStatement && lastInclude < scriptLines.Count() &&
                   scriptLines.Text(lastInclude, Hooks.CodePage).trimmed().startsWith(QLatin1String("//")))
                ++lastInclude;
        if (!added.isEmpty()) edit(script, lastInclude + 1, lastInclude, added);
        if (!Hooks.RemovedIncludes.isEmpty()) {
            QSet<QString> removed;
            for (const QString& name : Hooks.RemovedIncludes) removed.insert(name.toLower());
            for (int i = 0; i < scriptLines.Count(); ++i) {
                const QRegularExpressionMatch match = include.match(directiveText(i));
                if (match.hasMatch() && removed.contains(match.captured(1).toLower())) edit(script, i + 1, i + 1, QString());
            }
        }
    }

    AnswerWhileBusy();
    // Edited additional directives: in the script's last "#ifndef APSTUDIO_INVOKED" block, else in one
    // added at its end.
    if (Hooks.Trailer) {
        static const QRegularExpression open(QStringLiteral("^\\s*#\\s*ifndef\\s+APSTUDIO_INVOKED\\b"));
        static const QRegularExpression endif(QStringLiteral("^\\s*#\\s*endif\\b"));
        int from = 0, to = 0;
        for (int i = 0; i < scriptLines.Count(); ++i)
            if (open.match(directiveText(i)).hasMatch()) {
                from = i + 1;
                to = 0;
                for (int j = i + 1; j < scriptLines.Count() && !to; ++j)
                    if (endif.match(directiveText(j)).hasMatch()) to = j + 1;
            }
        // Only a block after every statement of the script is the trailer.
        if (from && to && (own.empty() || from > own.back()->LastLine))
            edit(script, from + 1, to - 1, *Hooks.Trailer + QStringLiteral("\r\n"));
        else
            edit(script, scriptEnd, scriptEnd - 1,
                 QStringLiteral("\r\n#ifndef APSTUDIO_INVOKED\r\n") + *Hooks.Trailer + QStringLiteral("\r\n#endif    // not APSTUDIO_INVOKED\r\n"));
    }

    // Includes of headers the save renames.
    if (!Hooks.IncludeRenames.isEmpty()) {
        static const QRegularExpression include(QStringLiteral("^(\\s*#\\s*include\\s*\")([^\"]+)(\".*)$"));
        for (int i = 0; i < scriptLines.Count(); ++i) {
            const QRegularExpressionMatch match = include.match(directiveText(i));
            if (match.hasMatch() && Hooks.IncludeRenames.contains(match.captured(2)))
                edit(script, i + 1, i + 1,
                     match.captured(1) + Hooks.IncludeRenames.value(match.captured(2)) + match.captured(3) + QStringLiteral("\r\n"));
        }
    }

    for (auto it = Source.Texts.cbegin(); it != Source.Texts.cend(); ++it) {
        AnswerWhileBusy();
        // A file no edit touches is as read.
        if (!edits.contains(it.key())) {
            result.Files.insert(it.key(), it.value());
            continue;
        }
        const TRCTextLines& lines = linesAt(it.key());
        std::vector<TEdit> fileEdits = edits.value(it.key());
        // Lines inserted before a line come before that line's own edit: a new #define goes in front of
        // the statement that now names it, whichever was worked out first.
        std::stable_sort(fileEdits.begin(), fileEdits.end(), [](const TEdit& A, const TEdit& B) {
            if (A.First != B.First) return A.First < B.First;
            const bool insertA = A.Last < A.First, insertB = B.Last < B.First;
            return insertA != insertB ? insertA : A.Order < B.Order;
        });
        const auto encode = [&](const QString& Text) {
            QByteArray bytes;
            if (lines.Utf16()) {
                for (QChar c : Text) {
                    bytes.append(char(c.unicode() & 0xFF));
                    bytes.append(char(c.unicode() >> 8));
                }
            } else {
                bytes = UnicodeToCodePage(Text, Hooks.CodePage);
            }
            return lines.Encode(bytes);
        };
        QByteArray out = lines.Preamble();
        // Room for the file as read and the edits' text at once: a big script grown line by line moves
        // into fresh memory at each growth.
        qsizetype room = it.value().size();
        for (const TEdit& e : fileEdits) room += e.Raw ? e.Raw->size() : e.Text.size() * (lines.Utf16() ? 2 : 3);
        out.reserve(room);
        int next = 1;
        const auto copyUpTo = [&](int Before) {
            for (; next < Before && next <= lines.Count(); ++next) out += lines.Lines()[size_t(next - 1)];
        };
        for (const TEdit& e : fileEdits) {
            copyUpTo(e.First);
            // Text added after a last line without its line end starts a line of its own.
            if (!out.isEmpty() && out.size() > lines.Preamble().size() && !out.endsWith('\n') && !out.endsWith(QByteArray("\n\0", 2)))
                out += encode(QStringLiteral("\r\n"));
            if (e.Last >= e.First) next = std::max(next, e.Last + 1);
            out += e.Raw ? *e.Raw : encode(e.Text);
        }
        copyUpTo(lines.Count() + 1);
        AnswerWhileBusy();
        result.Files.insert(it.key(), out);
    }
    return result;
}

TRCMacroUse TRCScriptSource::MacroUse(const rc::TTokenPlace& Use) const
{
    // A macro's tokens are each defined at their own offset of its #define's line: the line names it.
    int start = Use.DefOffset;
    if (const rc::TSourceText* text = Use.DefFile >= 0 ? SourceText(Use.DefFile) : nullptr)
        while (start > 0) {
            const QString c = text->Text(start - 1, 1);
            if (c.isEmpty() || c == QLatin1String("\n") || c == QLatin1String("\r")) break;
            --start;
        }
    return {Use.File, Use.Offset, Use.DefFile, start};
}
