// Resource scripts: the read-back check of a saved script, which compiles it with the files of the save
// and compares the RES records with the module's items.
#include "kinds/koResourceModuleRC.h"
#include "rccompiler/RcCompiledScript.h"
#include "kinds/koResourceModuleRCPrivate.h"

#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemString.h"
#include "kinds/rcwriter/RcNumbers.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/rcwriter/RcSplicePlan.h"
#include "model/koResourcesSymbols.h"
#include "rccompiler/RcCompiler.h"
#include "rccompiler/RcLexer.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QMap>

#include <algorithm>
#include <optional>

using namespace rcmodule;

namespace {
const char* const SNotReadBack = "Not saved: the saved script would not read back: %s";
const char* const SReadsBackWithout = "it reads back without the %s resource";
const char* const SReadsBackExtra = "it reads back with a %s resource the module does not have";
const char* const SReadsBackOther = "it reads back with other data in the %s resource";
const char* const SReadsBackImages = "its icon or cursor images read back otherwise";
const char* const SReadsBackString = "its string %u reads back otherwise";

struct TResRecord {
    QString Type, Name;
    uint16_t Language = 0;
    QByteArray Data;
};

QString ResIdentText(const TBinaryReader& Reader, int64_t& At)
{
    const std::optional<uint16_t> first = Reader.TryU16(At);
    if (!first) return {};
    if (*first == 0xFFFF) {
        const std::optional<uint16_t> ordinal = Reader.TryU16(At + 2);
        At += 4;
        return QLatin1Char('#') + QString::number(ordinal.value_or(0));
    }
    QString text;
    for (std::optional<uint16_t> unit = Reader.TryU16(At); unit && *unit != 0; unit = Reader.TryU16(At)) {
        text.append(QChar(*unit));
        At += 2;
    }
    At += 2;
    return text.toUpper();
}

std::vector<TResRecord> ReadResRecords(const QByteArray& Bytes)
{
    std::vector<TResRecord> records;
    const TBinaryReader reader(Bytes);
    int64_t at = 0;
    while (at + 32 <= reader.Size()) {
        const uint32_t dataSize = reader.TryU32(at).value_or(0), headerSize = reader.TryU32(at + 4).value_or(0);
        if (headerSize < 32 || at + int64_t(headerSize) + int64_t(dataSize) > reader.Size()) break;
        int64_t field = at + 8;
        TResRecord record;
        record.Type = ResIdentText(reader, field);
        record.Name = ResIdentText(reader, field);
        record.Language = reader.TryU16(at + headerSize - 10).value_or(0);
        record.Data = Bytes.mid(qsizetype(at + headerSize), qsizetype(dataSize));
        if (!(dataSize == 0 && record.Type == QLatin1String("#0"))) records.push_back(std::move(record));
        at = (at + headerSize + dataSize + 3) & ~int64_t(3);
    }
    return records;
}

// A group's directory without the image numbers, which a compile gives in its own order.
QByteArray GroupWithoutIds(QByteArray Data)
{
    for (qsizetype at = 6 + 12; at + 2 <= Data.size(); at += 14) {
        Data[at] = 0;
        Data[at + 1] = 0;
    }
    return Data;
}

// What the program writes of a compiled resource once it reads and encodes it: compilers and the
// program encode some kinds in forms that differ in bytes, not in what they hold (a version block's
// text type).
QByteArray EncodedAsKind(const TResRecord& Record)
{
    const auto ident = [](const QString& Text) {
        return Text.startsWith(QLatin1Char('#')) ? TResourceIdent::FromOrdinal(uint16_t(Text.mid(1).toUInt())) : TResourceIdent(Text);
    };
    if (Record.Type == QLatin1String("#6")) return {};
    try {
        TCustomResourceModule scratch;
        TBytesStream data(Record.Data);
        TCustomResourceItem* item = LoadResourceItem(&scratch, ident(Record.Type), ident(Record.Name), Record.Language, data, Record.Data.size());
        if (!item) return {};
        item->Decode();
        TMemoryStream encoded;
        item->SaveToStream(encoded);
        return encoded.ToByteArray();
    } catch (const Exception&) {
        return {};
    }
}
// The strings of one string block into Into, keyed by language and ID.
void ReadBlockStrings(QMap<uint32_t, QString>& Into, uint16_t Language, uint16_t Block, const QByteArray& Data)
{
    const TBinaryReader reader(Data);
    int64_t at = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const uint16_t length = reader.TryU16(at).value_or(0);
        at += 2;
        QString text;
        for (uint16_t c = 0; c < length; ++c, at += 2) text.append(QChar(reader.TryU16(at).value_or(0)));
        if (length > 0) Into.insert(uint32_t(Language) << 16 | ((uint32_t(Block) - 1) * 16 + i), text);
    }
}
// The run of their store that a statement's values cover, [first, last): a compile keeps all its
// statements' places in one store. Null store when the values share none (or have none).
struct TPlacesRun {
    const std::shared_ptr<const rc::TTokenPlaces::TStore>* Store = nullptr;
    size_t First = 0;
    size_t Last = 0;
};

TPlacesRun StatementPlacesRun(const std::vector<rc::TValuePlace>& Values)
{
    TPlacesRun run;
    for (const rc::TValuePlace& value : Values) {
        if (!value.Tokens.Store()) continue;
        if (!run.Store) {
            run = {&value.Tokens.Store(), value.Tokens.Begin(), value.Tokens.Begin() + value.Tokens.size()};
        } else if (value.Tokens.Store() != *run.Store) {
            return {};
        } else {
            run.First = std::min(run.First, value.Tokens.Begin());
            run.Last = std::max(run.Last, value.Tokens.Begin() + value.Tokens.size());
        }
    }
    return run;
}

// The values with their places copied, each through Map, into a store of the statement's own: the
// places of the other statements of its compile stay where they are.
template <class TMap>
std::vector<rc::TValuePlace> CopiedValuePlaces(const std::vector<rc::TValuePlace>& Values, const TPlacesRun& Run, TMap&& Map)
{
    auto store = std::make_shared<rc::TTokenPlaces::TStore>();
    store->reserve(Run.Last - Run.First);
    for (size_t i = Run.First; i < Run.Last; ++i) store->push_back(Map((**Run.Store)[i]));
    std::vector<rc::TValuePlace> values;
    values.reserve(Values.size());
    for (const rc::TValuePlace& value : Values)
        values.push_back({value.Field, value.Element,
                          value.Tokens.Store() ? rc::TTokenPlaces(store, value.Tokens.Begin() - Run.First, value.Tokens.size())
                                               : rc::TTokenPlaces()});
    return values;
}

// The places of Statements of Source moved by Move (which changes the place it is given). A store that
// Source alone holds (the read source it took the place of is gone) is changed where it lies, each
// statement's run once; any other store is left as it is, and such a statement's values take a copy of
// their run, moved.
template <class TMove>
void MoveStatementPlaces(TRCScriptSource& Source, const std::vector<size_t>& Statements, TMove&& Move)
{
    std::vector<std::pair<const rc::TTokenPlaces::TStore*, long>> held;
    for (const TRCSourceStatement& statement : Source.Statements)
        for (const rc::TValuePlace& value : statement.Values) {
            const rc::TTokenPlaces::TStore* store = value.Tokens.Store().get();
            if (!store) continue;
            auto it = std::find_if(held.begin(), held.end(), [store](const auto& Held) { return Held.first == store; });
            if (it == held.end()) held.emplace_back(store, 1);
            else ++it->second;
        }
    for (const size_t index : Statements) {
        TRCSourceStatement& statement = Source.Statements[index];
        const TPlacesRun run = StatementPlacesRun(statement.Values);
        if (!run.Store) continue;
        const auto it = std::find_if(held.begin(), held.end(), [&run](const auto& Held) { return Held.first == run.Store->get(); });
        if (it != held.end() && run.Store->use_count() == it->second) {
            // Made by a compile or a copy as a store that may change: only its holders' places are const.
            auto& places = const_cast<rc::TTokenPlaces::TStore&>(**run.Store);
            for (size_t i = run.First; i < run.Last; ++i) Move(places[i]);
        } else {
            statement.Values = CopiedValuePlaces(statement.Values, run, [&Move](const rc::TTokenPlace& Token) {
                rc::TTokenPlace place = Token;
                Move(place);
                return place;
            });
        }
    }
}
} // namespace

std::unique_ptr<TRCScriptSource> TResourceModuleWriterRC::VerifySavedScript(TCustomResourceModule* Module,
                                                                            const std::vector<TRCPendingFile>& Files)
{
    rc::TFileOverlay overlay;
    for (const TRCPendingFile& file : Files) overlay.insert(QDir::cleanPath(QFileInfo(file.FileName).absoluteFilePath()), file.Data);
    // The files the save does not write are read as the module read them: another program may have changed
    // one since (the person chose to overwrite what the save writes), and the save leaves it as they left it.
    if (const auto* read = dynamic_cast<const TRCScriptSource*>(Module->ReadSource()))
        for (const QHash<QString, QByteArray>* texts : {&read->Texts, &read->HeaderBytes})
            for (auto it = texts->cbegin(); it != texts->cend(); ++it)
                // A file taken away is not there for a build: the compile finds it gone.
                if (!it.key().startsWith(QLatin1Char(':')) && !overlay.contains(it.key()) && QFileInfo::exists(it.key()))
                    overlay.insert(it.key(), it.value());
    const std::unique_ptr<QTemporaryDir> folder = CreateCompileFolder();
    const QString resName = folder->filePath(QStringLiteral("RC0000.res"));
    const QString scriptName = QDir::cleanPath(QFileInfo(FScriptFileName).absoluteFilePath());
    const QStringList args = RCCompileArguments(scriptName, resName, false);
    TRCOutputHost host;
    if (CompileAnswering(host, args, &overlay) != 0)
        throw Exception(Format(QString::fromLatin1(SNotReadBack),
                               {host.FFirstError.isEmpty() ? QStringLiteral("it does not compile") : host.FFirstError}));
    // A compile of an overlay hands its bytes over and writes no file.
    if (host.FResData.isNull()) throw Exception(Format(QString::fromLatin1(SNoCompiledFile), {resName}));
    const std::vector<TResRecord> records = ReadResRecords(host.FResData);

    // What the module holds, as a RES file would.
    QSet<QString> skippedTypes{QStringLiteral("HWB"), QString::fromLatin1(STextIncludeType), QStringLiteral("#7")};
    for (TCustomResourceItem* item : *Module->Items())
        if (item->Design() || item->Internal()) skippedTypes.insert(RecordIdentText(item->ResourceType()));
    QHash<QString, QByteArray> expected;
    QHash<QString, QString> names;
    QMap<QString, QList<QByteArray>> images, compiledImages;
    const auto isImage = [](const QString& Type) { return Type == QLatin1String("#1") || Type == QLatin1String("#3"); };
    const auto isGroup = [](const QString& Type) { return Type == QLatin1String("#12") || Type == QLatin1String("#14"); };
    // Strings by language and ID: a module made in code holds its tables merged, unsplit into blocks.
    QMap<uint32_t, QString> strings, compiledStrings;
    // Resources only a build compiles are not in a compile of the program's reading.
    const auto buildOnly = [](const TCustomResourceItem* Item) { return !RCBuildOnlyReason(Item).isEmpty(); };
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Parent() || !item->ResourceTypeIsInteger() || item->ResourceTypeInteger() != RT_STRING || buildOnly(item)) continue;
        if (auto* table = qobject_cast<TCustomStringResourceItem*>(item)) {
            for (int i = 0; i < table->Strings()->Count(); ++i) {
                const TResourceStringsString* string = table->Strings()->Items(i);
                if (!string->Value().isEmpty()) strings.insert(uint32_t(item->Language()) << 16 | string->IDValue(), string->Value());
            }
        } else if (item->NameIsInteger()) {
            ReadBlockStrings(strings, item->Language(), item->NameInteger(), item->DataBytes());
        }
    }
    // A script written anew from a module of another format holds what a script can hold: its resources
    // are checked by name; a kept script's by their bytes too.
    const bool kept = Module->ReadSource() != nullptr;
    for (TCustomResourceItem* item : WritableResourceItems(Module)) {
        AnswerWhileBusy();
        const QString type = RecordIdentText(item->ResourceType());
        if (type == QLatin1String("#6") || (skippedTypes.contains(type) && !item->Design()) || buildOnly(item)) continue;
        TMemoryStream data;
        item->SaveDataToStream(data);
        QByteArray bytes = data.ToByteArray();
        if (isImage(type)) {
            images[type + QChar(0) + QString::number(item->Language())] << bytes;
            continue;
        }
        if (isGroup(type)) bytes = GroupWithoutIds(bytes);
        const QString k = ResourceKey(item);
        expected.insert(k, bytes);
        names.insert(k, item->FriendlyName());
    }
    QStringList problems;
    QSet<QString> seen;
    for (const TResRecord& record : records) {
        if (skippedTypes.contains(record.Type)) continue;
        if (record.Type == QLatin1String("#6")) {
            if (record.Name.startsWith(QLatin1Char('#'))) ReadBlockStrings(compiledStrings, record.Language, uint16_t(record.Name.mid(1).toUInt()), record.Data);
            continue;
        }
        if (isImage(record.Type)) {
            compiledImages[record.Type + QChar(0) + QString::number(record.Language)] << record.Data;
            continue;
        }
        const QString k = RecordKey(record.Type, record.Name, record.Language);
        seen.insert(k);
        const auto found = expected.constFind(k);
        if (found == expected.cend())
            problems << Format(QString::fromLatin1(SReadsBackExtra), {QString(record.Type + QLatin1Char(' ') + record.Name)});
        else if (kept && *found != (isGroup(record.Type) ? GroupWithoutIds(record.Data) : record.Data) &&
                 *found != EncodedAsKind(record))
            problems << Format(QString::fromLatin1(SReadsBackOther), {names.value(k)});
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!seen.contains(it.key())) problems << Format(QString::fromLatin1(SReadsBackWithout), {names.value(it.key())});
    for (auto& list : images) std::sort(list.begin(), list.end());
    for (auto& list : compiledImages) std::sort(list.begin(), list.end());
    if (kept && images != compiledImages) problems << QString::fromLatin1(SReadsBackImages);
    for (auto it = strings.cbegin(); it != strings.cend(); ++it)
        if (compiledStrings.value(it.key()) != it.value()) {
            problems << Format(QString::fromLatin1(SReadsBackString), {it.key() & 0xFFFF});
            break;
        }
    for (auto it = compiledStrings.cbegin(); it != compiledStrings.cend(); ++it)
        if (!strings.contains(it.key())) {
            problems << Format(QString::fromLatin1(SReadsBackString), {it.key() & 0xFFFF});
            break;
        }
    if (!problems.isEmpty()) {
        while (problems.size() > 3) problems.removeLast();
        throw Exception(Format(QString::fromLatin1(SNotReadBack), {problems.join(QStringLiteral("; "))}));
    }

    if (!host.FScript) return nullptr;
    std::unique_ptr<TRCScriptSource> source = ReadRCScriptSource(Module, *host.FScript, scriptName, DefaultScriptLanguage, &overlay);
    if (!source) return nullptr;
    // What each statement made as the compiler made it: the next save's token writers compare with it.
    QHash<QString, QByteArray> made;
    for (const TResRecord& record : records) made.insert(RecordKey(record.Type, record.Name, record.Language), record.Data);
    for (TRCSourceStatement& statement : source->Statements)
        for (size_t i = 0; i < statement.Made.size() && i < statement.ReadData.size(); ++i)
            if (TCustomResourceItem* item = statement.Made[i])
                statement.ReadData[i] = made.value(ResourceKey(item));
    return source;
}

// --- The read-back check of a save that only edited tokens of statements

namespace {

// The words of RC text outside its literals and comments, as the compiler's lexer reads them: what the
// macros in force may stand for.
QSet<QString> CodeWords(const QString& Text)
{
    QSet<QString> words;
    for (const rc::TToken& token : rc::Tokenize(Text))
        if (token.Kind == rc::TTokenKind::Identifier) words.insert(token.Text);
    return words;
}

// A line of Text that is a preprocessor directive, or that a backslash joins to the next: what a
// statement compiled alone cannot tell the same of.
bool HoldsDirectives(const QString& Text)
{
    for (QString line : Text.split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().startsWith(QLatin1Char('#')) || line.endsWith(QLatin1Char('\\')) || line.contains(QLatin1String("?\?/")))
            return true;
    }
    return false;
}

int CountLineEnds(const QString& Text) { return int(Text.count(QLatin1Char('\n'))); }

// By file index, where each edited region ends and what it grew by (characters).
using TGrowth = QHash<int, std::vector<std::pair<qsizetype, qsizetype>>>;
qsizetype GrowthBefore(const TGrowth& Growth, int File, qsizetype Offset)
{
    qsizetype by = 0;
    if (const auto found = Growth.constFind(File); found != Growth.cend())
        for (const auto& [to, delta] : *found)
            if (to <= Offset) by += delta;
    return by;
}
// A place (and that of its #define) moved by what the regions before it grew.
void MovePlace(const TGrowth& Growth, rc::TTokenPlace& Place)
{
    if (Place.Offset >= 0) Place.Offset += int(GrowthBefore(Growth, Place.File, Place.Offset));
    if (Place.DefOffset >= 0) Place.DefOffset += int(GrowthBefore(Growth, Place.DefFile, Place.DefOffset));
}

// A statement's region: its whole lines, by characters and bytes of its file as read.
struct TRegion {
    const TRCSourceStatement* Statement = nullptr;
    int File = -1;
    qsizetype FromChar = 0, ToChar = 0, FromByte = 0, ToByte = 0;
    QString OldText, NewText;
    QByteArray OldBytes, NewBytes;
    std::vector<TRCByteEdit> ByteEdits; // of the file, in order
    qsizetype CharDelta = 0, ByteDelta = 0;
    int LineDelta = 0;
    rc::TStatementPlace Compiled; // the new text's statement, in the mini script's places
    qsizetype PrefixChars = 0;
    int PrefixLines = 0;
    QHash<int, rc::TTokenPlace> Definitions; // the mini script's definition tokens by offset: where the read had them
    std::vector<QByteArray> ReadData;
};

struct TStatementCompile {
    std::vector<TResRecord> Records;
    std::unique_ptr<rc::TCompiledScript> Script;
};

const char* const SSentinelName = "ATELIER_STATEMENT_END";

} // namespace

std::unique_ptr<TRCScriptSource> TResourceModuleWriterRC::VerifyTokenEdits(TCustomResourceModule* Module, const TRCSpliceResult& Splice,
                                                                           const std::vector<TRCPendingFile>& Files)
{
    const auto* source = dynamic_cast<const TRCScriptSource*>(Module->ReadSource());
    if (!source || !Splice.TokenEditsOnly || !Splice.Refused.isEmpty()) return nullptr;
    const QString scriptName = QDir::cleanPath(QFileInfo(FScriptFileName).absoluteFilePath());
    if (scriptName != source->ScriptFile) return nullptr;
    // The files the compile read are as read, but for the edits: no macro, header or external file changed.
    {
        QStringList read;
        for (const QString& path : source->FilePaths) {
            if (path.startsWith(QLatin1Char(':'))) continue;
            // A file taken away since (which the stamps do not ask about) is one the compile would miss.
            if (!QFileInfo::exists(path)) return nullptr;
            read << path;
        }
        if (!Module->FileStamps().ChangedElsewhere(read).isEmpty()) return nullptr;
    }
    QHash<QString, QByteArray> pending;
    for (const TRCPendingFile& file : Files) pending.insert(QDir::cleanPath(QFileInfo(file.FileName).absoluteFilePath()), file.Data);
    if (!pending.contains(source->ScriptFile)) return nullptr;

    // The statements to compile: those edited, and those of resources changed since the read.
    std::vector<const TRCSourceStatement*> checked;
    QHash<const TRCSourceStatement*, const std::vector<TRCTextEdit>*> editsOf;
    for (const auto& [statement, edits] : Splice.TokenEdits) {
        if (editsOf.contains(statement)) return nullptr;
        editsOf.insert(statement, &edits);
        checked.push_back(statement);
    }
    for (const TRCSourceStatement& statement : source->Statements) {
        bool changed = false;
        for (size_t i = 0; i < statement.Made.size(); ++i) {
            TCustomResourceItem* item = statement.Made[i];
            if (!item || item->Module() != Module) return nullptr;
            // A child is written by its parent (an icon's images get their numbers anew): the parent tells.
            if (item->Parent()) continue;
            const TRCSourceStatement::TRead& read = statement.ReadAs[i];
            if (item->Language() != read.Language || item->Filename() != read.Filename ||
                (item->LocalID() ? item->LocalID()->ID() : item->NameAsString()) != read.Name)
                return nullptr;
            changed = changed || source->Edited(item);
        }
        if (changed && !editsOf.contains(&statement)) checked.push_back(&statement);
    }
    // (A resource no statement made, or one gone, is a change the splice wrote otherwise: no token edits.)
    const TRCStringIndex strings(Module);
    QHash<QString, std::vector<TRegion*>> regionsOf; // by file path
    std::vector<std::unique_ptr<TRegion>> regions;
    for (const TRCSourceStatement* statement : checked) {
        AnswerWhileBusy();
        if (!statement->WholeLines || statement->Values.empty()) return nullptr;
        // Kinds whose resources their text alone makes (no file, no counter of other statements).
        for (TCustomResourceItem* item : statement->Made) {
            if (!item->ResourceTypeIsInteger()) return nullptr;
            const uint16_t type = item->ResourceTypeInteger();
            if (type != RT_DIALOG && type != RT_MENU && type != RT_ACCELERATOR && type != RT_VERSION && type != RT_STRING) return nullptr;
            if (statement->StringTable != (type == RT_STRING)) return nullptr;
        }
        if (!statement->StringTable && statement->ReadData.size() != statement->Made.size()) return nullptr;
        auto region = std::make_unique<TRegion>();
        region->Statement = statement;
        region->File = source->FileIndex(statement->File);
        const rc::TSourceText* text = source->SourceText(region->File);
        if (region->File < 0 || !text || statement->First.File != region->File || statement->Last.File != region->File ||
            statement->First.Offset < 0 || statement->Last.Offset < 0)
            return nullptr;
        qsizetype from = statement->First.Offset;
        while (from > 0 && text->Text(from - 1, 1) != QLatin1String("\n")) --from;
        qsizetype to = statement->Last.Offset + statement->Last.Length;
        for (QString c = text->Text(to, 1); !c.isEmpty(); c = text->Text(to, 1)) {
            ++to;
            if (c == QLatin1String("\n")) break;
        }
        region->FromChar = from;
        region->ToChar = to;
        if (!text->ByteRange(from, to - from, region->FromByte, region->ToByte)) return nullptr;
        region->OldText = text->Text(from, to - from);
        region->OldBytes = text->Bytes().mid(region->FromByte, region->ToByte - region->FromByte);
        // The edits, by characters and by bytes, all inside the region.
        const bool crlf = RCTextUsesCRLF(text->Bytes());
        struct TCharEdit {
            qsizetype Offset, Length;
            QString Text;
        };
        std::vector<TCharEdit> charEdits;
        if (const auto found = editsOf.constFind(statement); found != editsOf.cend())
            for (const TRCTextEdit& edit : **found) {
                if (edit.File != statement->File || edit.Offset < from || edit.Offset + edit.Length > to) return nullptr;
                const std::optional<TRCByteEdit> bytes = RCByteEdit(edit, *text, crlf);
                if (!bytes || bytes->From < region->FromByte || bytes->To > region->ToByte) return nullptr;
                QString newText = edit.Text;
                if (!crlf) newText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                charEdits.push_back({edit.Offset, edit.Length, newText});
                region->ByteEdits.push_back(*bytes);
            }
        std::sort(charEdits.begin(), charEdits.end(), [](const TCharEdit& A, const TCharEdit& B) { return A.Offset < B.Offset; });
        std::sort(region->ByteEdits.begin(), region->ByteEdits.end(), [](const TRCByteEdit& A, const TRCByteEdit& B) { return A.From < B.From; });
        for (size_t i = 1; i < charEdits.size(); ++i)
            if (charEdits[i].Offset < charEdits[i - 1].Offset + charEdits[i - 1].Length) return nullptr;
        for (size_t i = 1; i < region->ByteEdits.size(); ++i)
            if (region->ByteEdits[i].From < region->ByteEdits[i - 1].To) return nullptr;
        qsizetype at = 0;
        for (const TCharEdit& edit : charEdits) {
            region->NewText += region->OldText.mid(at, edit.Offset - from - at) + edit.Text;
            region->LineDelta += CountLineEnds(edit.Text) - CountLineEnds(region->OldText.mid(edit.Offset - from, edit.Length));
            at = edit.Offset - from + edit.Length;
        }
        region->NewText += region->OldText.mid(at);
        at = 0;
        for (const TRCByteEdit& edit : region->ByteEdits) {
            region->NewBytes += region->OldBytes.mid(at, edit.From - region->FromByte - at) + edit.Bytes;
            at = edit.To - region->FromByte;
        }
        region->NewBytes += region->OldBytes.mid(at);
        region->CharDelta = region->NewText.size() - region->OldText.size();
        region->ByteDelta = region->NewBytes.size() - region->OldBytes.size();
        // Nothing the preprocessor reads beside the statement's tokens, and no word the read text did not use.
        if (HoldsDirectives(region->OldText) || HoldsDirectives(region->NewText) || !region->NewText.endsWith(QLatin1Char('\n'))) return nullptr;
        qsizetype before = from - 2;
        if (before >= 0 && text->Text(before, 1) == QLatin1String("\r")) --before;
        if (before >= 0 && text->Text(before, 1) == QLatin1String("\\")) return nullptr;
        const QSet<QString> oldWords = CodeWords(region->OldText);
        for (const QString& word : CodeWords(region->NewText))
            if (!oldWords.contains(word)) return nullptr;
        regionsOf[statement->File].push_back(region.get());
        regions.push_back(std::move(region));
    }

    // Every file the save writes holds what was read but for the edits of those regions.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const auto text = source->Texts.constFind(it.key());
        if (text == source->Texts.cend()) {
            const std::optional<QByteArray> read = source->ReadBytes(it.key());
            if (!read || *read != it.value()) return nullptr;
            continue;
        }
        std::vector<TRegion*>& inFile = regionsOf[it.key()];
        std::sort(inFile.begin(), inFile.end(), [](const TRegion* A, const TRegion* B) { return A->FromChar < B->FromChar; });
        QByteArray bytes;
        qsizetype at = 0;
        for (const TRegion* region : inFile) {
            if (region->FromByte < at) return nullptr;
            bytes += text->mid(at, region->FromByte - at) + region->NewBytes;
            at = region->ToByte;
        }
        bytes += text->mid(at);
        if (bytes != it.value()) return nullptr;
    }
    for (auto it = regionsOf.cbegin(); it != regionsOf.cend(); ++it)
        if (!it.value().empty() && !pending.contains(it.key())) return nullptr;

    // Each region compiled alone: its file's code page and the top-level language in force, the macros
    // its tokens used as they expanded then, and after it a statement of its own to tell that nothing of
    // the region reaches past it.
    const std::unique_ptr<QTemporaryDir> folder = CreateCompileFolder();
    const QString miniName = QDir::cleanPath(folder->filePath(QStringLiteral("statement.rc")));
    const QString resName = folder->filePath(QStringLiteral("statement.res"));
    const QStringList args = RCCompileArguments(miniName, resName, false, false);
    const auto compile = [&](const QByteArray& Bytes) -> std::optional<TStatementCompile> {
        rc::TFileOverlay overlay;
        overlay.insert(miniName, Bytes);
        TRCOutputHost host;
        if (CompileAnswering(host, args, &overlay) != 0 || !host.FScript || host.FResData.isNull()) return std::nullopt;
        return TStatementCompile{ReadResRecords(host.FResData), std::move(host.FScript)};
    };
    const QSet<QString> skipped{QStringLiteral("HWB"), QString::fromLatin1(STextIncludeType), QStringLiteral("#7")};
    // The statement's records (the sentinel's found and left out), or nullopt.
    const auto statementRecords = [&](const TStatementCompile& Compiled) -> std::optional<std::vector<const TResRecord*>> {
        std::vector<const TResRecord*> records;
        bool sentinel = false;
        for (const TResRecord& record : Compiled.Records) {
            if (skipped.contains(record.Type)) continue;
            if (record.Type == QLatin1String("#10") && record.Name == QLatin1String(SSentinelName)) {
                sentinel = true;
                continue;
            }
            records.push_back(&record);
        }
        if (!sentinel) return std::nullopt;
        return records;
    };
    // Whether a compile's records are the statement's items: as read (ReadData) or as the module holds them.
    const auto matches = [&](const TRCSourceStatement& Statement, const std::vector<const TResRecord*>& Records, bool AsRead) {
        if (Statement.StringTable) {
            QMap<uint32_t, QString> compiled, expected;
            for (const TResRecord* record : Records) {
                if (record->Type != QLatin1String("#6") || !record->Name.startsWith(QLatin1Char('#'))) return false;
                ReadBlockStrings(compiled, record->Language, uint16_t(record->Name.mid(1).toUInt()), record->Data);
            }
            for (const TRCSourceString& place : Statement.Strings) {
                QString value = place.ReadValue;
                if (!AsRead) {
                    const TResourceStringsString* string = strings.Find(place.Language, place.Id);
                    value = string ? string->Value() : QString();
                }
                if (!value.isEmpty()) expected.insert(uint32_t(place.Language) << 16 | place.Id, value);
            }
            return compiled == expected;
        }
        if (Records.size() != Statement.Made.size()) return false;
        for (size_t i = 0; i < Statement.Made.size(); ++i) {
            TCustomResourceItem* item = Statement.Made[i];
            const QString type = RecordIdentText(item->ResourceType()), name = RecordIdentText(item->Name());
            const TResRecord* record = nullptr;
            for (const TResRecord* r : Records)
                if (r->Type == type && r->Name == name && r->Language == item->Language()) record = r;
            if (!record) return false;
            if (AsRead) {
                if (Statement.ReadData[i] != record->Data) return false;
                continue;
            }
            TMemoryStream data;
            item->SaveDataToStream(data);
            const QByteArray bytes = data.ToByteArray();
            if (bytes != record->Data && bytes != EncodedAsKind(*record)) return false;
        }
        return true;
    };

    for (const std::unique_ptr<TRegion>& region : regions) {
        AnswerWhileBusy();
        const TRCSourceStatement& statement = *region->Statement;
        const rc::TSourceText* text = source->SourceText(region->File);
        const QByteArray& fileBytes = text->Bytes();
        // One piece of one code page holds the region.
        int codePage = -1;
        for (const rc::TDecodedPiece& piece : text->Pieces()) {
            if (piece.Char <= region->FromChar) codePage = piece.CodePage;
            else if (piece.Char < region->ToChar) return nullptr;
        }
        const bool utf16 = fileBytes.startsWith("\xFF\xFE"), utf8 = fileBytes.startsWith("\xEF\xBB\xBF");
        if (codePage <= 0 || codePage == 1201 || (utf16 && codePage != 1200) || (!utf16 && codePage == 1200)) return nullptr;
        // The macros the statement's tokens used, as they expanded.
        QString prefix;
        if (!utf16 && !utf8) prefix += QStringLiteral("#pragma code_page(%1)\r\n").arg(codePage);
        const rctokens::TNumberForm hex = rctokens::HexForm(0, {}, false);
        prefix += QStringLiteral("LANGUAGE ") + rctokens::SpellNumber(statement.Language & 0x3FF, hex) + QStringLiteral(", ") +
                  rctokens::SpellNumber(statement.Language >> 10, hex) + QStringLiteral("\r\n");
        QHash<QString, QString> defined;
        for (const rc::TValuePlace& value : statement.Values)
            if (!value.Tokens.Store()) return nullptr;
        const TPlacesRun run = StatementPlacesRun(statement.Values);
        if (!run.Store) return nullptr;
        const rc::TTokenPlaces::TStore* store = run.Store->get();
        for (size_t i = run.First; i < run.Last;) {
            const rc::TTokenPlace& token = (*store)[i];
            if (token.Composed) return nullptr;
            if (token.Macro.isEmpty()) {
                ++i;
                continue;
            }
            size_t j = i;
            QStringList expansion;
            std::vector<const rc::TTokenPlace*> tokens;
            for (; j < run.Last && (*store)[j].Macro == token.Macro && (*store)[j].Offset == token.Offset && (*store)[j].File == token.File; ++j) {
                if ((*store)[j].Composed) return nullptr;
                expansion << (*store)[j].Text;
                tokens.push_back(&(*store)[j]);
            }
            const QString body = expansion.join(QLatin1Char(' '));
            if (const auto found = defined.constFind(token.Macro); found != defined.cend()) {
                if (*found != body) return nullptr;
            } else {
                defined.insert(token.Macro, body);
                QString line = QStringLiteral("#define ") + token.Macro;
                for (const rc::TTokenPlace* t : tokens) {
                    line += QLatin1Char(' ');
                    region->Definitions.insert(int(prefix.size() + line.size()), *t);
                    line += t->Text;
                }
                prefix += line + QStringLiteral("\r\n");
            }
            i = j;
        }
        region->PrefixChars = prefix.size();
        region->PrefixLines = CountLineEnds(prefix);
        const QString sentinel = QStringLiteral("%1 RCDATA\r\nBEGIN\r\n1\r\nEND\r\n").arg(QLatin1String(SSentinelName));
        const auto encode = [&](const QString& Text) { return utf16 ? RCUtf16Bytes(Text) : Text.toLatin1(); };
        const QByteArray head = (utf16 ? QByteArray("\xFF\xFE", 2) : utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + encode(prefix);
        // The text as read must compile alone to what the whole script made of it: then the macros and
        // the language are those it was read with.
        const std::optional<TStatementCompile> before = compile(head + region->OldBytes + encode(sentinel));
        if (!before) return nullptr;
        const std::optional<std::vector<const TResRecord*>> beforeRecords = statementRecords(*before);
        if (!beforeRecords || !matches(statement, *beforeRecords, true)) return nullptr;
        const std::optional<TStatementCompile> after = compile(head + region->NewBytes + encode(sentinel));
        if (!after) return nullptr;
        const std::optional<std::vector<const TResRecord*>> afterRecords = statementRecords(*after);
        if (!afterRecords || !matches(statement, *afterRecords, false)) return nullptr;
        // Its place: the first of the two statements the compile found.
        const rc::TStatementPlace* place = nullptr;
        int statements = 0;
        for (const rc::TStatementPlace& p : after->Script->Statements) {
            if (p.Resources.empty() && p.Strings.empty()) continue;
            if (!place) place = &p;
            ++statements;
        }
        if (!place || statements != 2 || place->File != 0 || place->Language != statement.Language ||
            place->StringTable != statement.StringTable)
            return nullptr;
        region->Compiled = *place;
        if (!statement.StringTable)
            for (TCustomResourceItem* item : statement.Made) {
                const QString type = RecordIdentText(item->ResourceType()), name = RecordIdentText(item->Name());
                for (const TResRecord* record : *afterRecords)
                    if (record->Type == type && record->Name == name && record->Language == item->Language())
                        region->ReadData.push_back(record->Data);
            }
        else
            for (TCustomResourceItem* item : statement.Made) {
                TMemoryStream data;
                item->SaveDataToStream(data);
                region->ReadData.push_back(data.ToByteArray());
            }
    }

    // The new places: the regions' from their compiles, every later place of their files moved by what
    // the regions before it grew by.
    auto saved = std::make_unique<TRCScriptSource>();
    saved->ScriptFile = source->ScriptFile;
    saved->DefaultLanguage = source->DefaultLanguage;
    saved->Texts = source->Texts;
    for (auto it = regionsOf.cbegin(); it != regionsOf.cend(); ++it)
        if (!it.value().empty()) saved->Texts.insert(it.key(), pending.value(it.key()));
    saved->HeaderBytes = source->HeaderBytes;
    saved->SymbolHeaders = source->SymbolHeaders;
    saved->FilePaths = source->FilePaths;
    saved->FilePieces = source->FilePieces;
    {
        TResourceSymbols* symbols = Module->Symbols();
        for (int i = 0; i < symbols->Count(); ++i) saved->Symbols.insert(symbols->Items(i)->Symbol());
    }
    // By file index: the regions in order.
    QHash<int, std::vector<const TRegion*>> byFile;
    for (auto it = regionsOf.cbegin(); it != regionsOf.cend(); ++it)
        for (const TRegion* region : it.value()) byFile[region->File].push_back(region);
    // What each file's edited regions grew by, from where they end.
    TGrowth growth;
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it)
        for (const TRegion* region : it.value()) growth[it.key()].emplace_back(region->ToChar, region->CharDelta);
    const auto charShift = [&growth](int File, qsizetype Offset) { return GrowthBefore(growth, File, Offset); };
    const auto lineShift = [&](int File, int Line) {
        int shift = 0;
        if (const auto found = byFile.constFind(File); found != byFile.cend())
            for (const TRegion* region : *found)
                if (region->Statement->LastLine < Line) shift += region->LineDelta;
        return shift;
    };
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        if (size_t(it.key()) >= saved->FilePieces.size()) continue;
        for (rc::TDecodedPiece& piece : saved->FilePieces[size_t(it.key())])
            for (const TRegion* region : it.value())
                if (region->ToChar <= piece.Char) {
                    piece.Char += region->CharDelta;
                    piece.Byte += region->ByteDelta;
                }
    }
    const auto moved = [&growth](const rc::TTokenPlace& Token) {
        rc::TTokenPlace place = Token;
        MovePlace(growth, place);
        return place;
    };
    const auto movesAny = [&](const rc::TTokenPlace& Token) {
        return (Token.Offset >= 0 && byFile.contains(Token.File)) || (Token.DefOffset >= 0 && byFile.contains(Token.DefFile));
    };
    QHash<const TRCSourceStatement*, const TRegion*> regionOf;
    for (const std::unique_ptr<TRegion>& region : regions) regionOf.insert(region->Statement, region.get());
    saved->Statements.reserve(source->Statements.size());
    // The saved statements whose places move: they share the read ones' until the save is done.
    std::vector<size_t> movedStatements;
    for (const TRCSourceStatement& statement : source->Statements) {
        AnswerWhileBusy();
        TRCSourceStatement copy;
        copy.File = statement.File;
        copy.Language = statement.Language;
        copy.StringTable = statement.StringTable;
        copy.Made = statement.Made;
        copy.ReadAs = statement.ReadAs;
        if (const TRegion* region = regionOf.value(&statement)) {
            // From the region's compile: its places in the mini script are the file's from the region's start.
            const qsizetype start = region->FromChar + charShift(region->File, region->FromChar);
            const int firstLine = statement.FirstLine + lineShift(region->File, statement.FirstLine);
            const rc::TStatementPlace& compiled = region->Compiled;
            const auto line = [&](int Line) { return firstLine + Line - region->PrefixLines - 1; };
            bool placed = true;
            const auto map = [&](const rc::TTokenPlace& Token) {
                rc::TTokenPlace place = Token;
                if (place.File != 0 || place.Offset < region->PrefixChars) placed = false;
                place.File = region->File;
                place.Offset = int(start + Token.Offset - region->PrefixChars);
                if (Token.DefFile >= 0) {
                    const auto found = region->Definitions.constFind(Token.DefOffset);
                    if (Token.DefFile != 0 || found == region->Definitions.cend()) {
                        placed = false;
                    } else {
                        place.DefFile = found->DefFile;
                        place.DefOffset = found->DefOffset >= 0 ? found->DefOffset + int(charShift(found->DefFile, found->DefOffset)) : -1;
                        place.DefLength = found->DefLength;
                    }
                }
                return place;
            };
            copy.FirstLine = line(compiled.FirstLine);
            copy.LastLine = line(compiled.LastLine);
            copy.WholeLines = compiled.WholeLines;
            copy.First = map(compiled.First);
            copy.Last = map(compiled.Last);
            const TPlacesRun run = StatementPlacesRun(compiled.Values);
            if (run.Store) {
                copy.Values = CopiedValuePlaces(compiled.Values, run, map);
            } else {
                for (const rc::TValuePlace& value : compiled.Values) {
                    if (value.Tokens.Store()) return nullptr; // one store per statement
                    copy.Values.push_back({value.Field, value.Element, {}});
                }
            }
            if (!placed) return nullptr;
            for (const rc::TStringPlace& string : compiled.Strings)
                copy.Strings.push_back(RCSourceString(string, line(string.FirstLine), line(string.LastLine), strings));
            copy.ReadData = region->ReadData;
            if (copy.ReadData.size() != copy.Made.size()) return nullptr;
        } else {
            const int shift = byFile.isEmpty() ? 0 : lineShift(source->FileIndex(statement.File), statement.FirstLine);
            copy.FirstLine = statement.FirstLine + shift;
            copy.LastLine = statement.LastLine + shift;
            copy.WholeLines = statement.WholeLines;
            copy.Strings = statement.Strings;
            for (TRCSourceString& string : copy.Strings) {
                string.FirstLine += shift;
                string.LastLine += shift;
            }
            copy.ReadData = statement.ReadData;
            copy.First = moved(statement.First);
            copy.Last = moved(statement.Last);
            // The values' places move with the text before them: the statement's run, once the saved places
            // take the place of those read (MovePlaces), where they lie.
            // Values of more than one store (none a compile makes) are not moved here: the whole script is compiled.
            const TPlacesRun run = StatementPlacesRun(statement.Values);
            if (!run.Store && std::any_of(statement.Values.cbegin(), statement.Values.cend(),
                                          [](const rc::TValuePlace& Value) { return Value.Tokens.Store() != nullptr; }))
                return nullptr;
            bool moves = false;
            for (size_t i = run.First; run.Store && i < run.Last && !moves; ++i) moves = movesAny((**run.Store)[i]);
            copy.Values = statement.Values;
            if (moves) movedStatements.push_back(saved->Statements.size());
        }
        saved->Statements.push_back(std::move(copy));
    }
    if (!movedStatements.empty())
        FMovePlaces = [target = saved.get(), movedStatements = std::move(movedStatements), growth = std::move(growth)] {
            MoveStatementPlaces(*target, movedStatements, [&growth](rc::TTokenPlace& Place) { MovePlace(growth, Place); });
        };
    return saved;
}
