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
#include <unordered_set>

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
    QHash<const rc::TTokenPlaces::TStore*, long> held;
    for (const TRCSourceStatement& statement : Source.Statements)
        for (const rc::TValuePlace& value : statement.Values)
            if (const rc::TTokenPlaces::TStore* store = value.Tokens.Store().get()) ++held[store];
    for (const size_t index : Statements) {
        TRCSourceStatement& statement = Source.Statements[index];
        const TPlacesRun run = StatementPlacesRun(statement.Values);
        if (!run.Store) continue;
        if (run.Store->use_count() == held.value(run.Store->get())) {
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

QByteArray SavedData(TCustomResourceItem* Item)
{
    TMemoryStream data;
    Item->SaveDataToStream(data);
    return data.ToByteArray();
}

// The module's strings by language and ID: a module made in code holds its tables merged, unsplit into blocks.
QMap<uint32_t, QString> ModuleStrings(TCustomResourceModule* Module)
{
    QMap<uint32_t, QString> strings;
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Parent() || !item->ResourceTypeIsInteger() || item->ResourceTypeInteger() != RT_STRING || !RCBuildOnlyReason(item).isEmpty())
            continue;
        if (auto* table = qobject_cast<TCustomStringResourceItem*>(item)) {
            for (int i = 0; i < table->Strings()->Count(); ++i) {
                const TResourceStringsString* string = table->Strings()->Items(i);
                if (!string->Value().isEmpty()) strings.insert(uint32_t(item->Language()) << 16 | string->IDValue(), string->Value());
            }
        } else if (item->NameIsInteger()) {
            ReadBlockStrings(strings, item->Language(), item->NameInteger(), item->DataBytes());
        }
    }
    return strings;
}

// Where the records of a compile of the saved script differ from what the module holds, as a RES file would.
QStringList ReadBackProblems(TCustomResourceModule* Module, const std::vector<TResRecord>& Records)
{
    QSet<QString> skippedTypes{QStringLiteral("HWB"), QString::fromLatin1(STextIncludeType), QStringLiteral("#7")};
    for (TCustomResourceItem* item : *Module->Items())
        if (item->Design() || item->Internal()) skippedTypes.insert(RecordIdentText(item->ResourceType()));
    QHash<QString, QByteArray> expected;
    QHash<QString, QString> names;
    QMap<QString, QList<QByteArray>> images, compiledImages;
    const auto isImage = [](const QString& Type) { return Type == QLatin1String("#1") || Type == QLatin1String("#3"); };
    const auto isGroup = [](const QString& Type) { return Type == QLatin1String("#12") || Type == QLatin1String("#14"); };
    // Resources only a build compiles are not in a compile of the program's reading.
    const auto buildOnly = [](const TCustomResourceItem* Item) { return !RCBuildOnlyReason(Item).isEmpty(); };
    const QMap<uint32_t, QString> strings = ModuleStrings(Module);
    QMap<uint32_t, QString> compiledStrings;
    // A script written anew from a module of another format holds what a script can hold: its resources
    // are checked by name; a kept script's by their bytes too.
    const bool kept = Module->ReadSource() != nullptr;
    for (TCustomResourceItem* item : WritableResourceItems(Module)) {
        AnswerWhileBusy();
        const QString type = RecordIdentText(item->ResourceType());
        if (type == QLatin1String("#6") || (skippedTypes.contains(type) && !item->Design()) || buildOnly(item)) continue;
        QByteArray bytes = SavedData(item);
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
    for (const TResRecord& record : Records) {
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
    for (auto* byLanguage : {&images, &compiledImages})
        for (auto& list : *byLanguage) std::sort(list.begin(), list.end());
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
    return problems;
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

    if (QStringList problems = ReadBackProblems(Module, records); !problems.isEmpty()) {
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

// What edited regions grew by before a place, by file index: sums by where each region ends, found by a
// binary search rather than a pass over the regions.
class TGrowth {
public:
    void Add(int File, qsizetype End, qsizetype Delta) { FSums[File].emplace_back(End, Delta); }
    void Sum()
    {
        for (auto& sums : FSums) {
            std::sort(sums.begin(), sums.end());
            for (size_t i = 1; i < sums.size(); ++i) sums[i].second += sums[i - 1].second;
        }
    }
    // By the regions that end at or before At.
    qsizetype Before(int File, qsizetype At) const
    {
        const auto found = FSums.constFind(File);
        if (found == FSums.cend()) return 0;
        const auto after = std::upper_bound(found->begin(), found->end(), At, [](qsizetype Key, const auto& Sum) { return Key < Sum.first; });
        return after == found->begin() ? 0 : std::prev(after)->second;
    }
    bool Edits(int File) const { return FSums.contains(File); }

private:
    QHash<int, std::vector<std::pair<qsizetype, qsizetype>>> FSums;
};
// A place (and that of its #define) moved by what the regions before it grew.
void MovePlace(const TGrowth& Growth, rc::TTokenPlace& Place)
{
    if (Place.Offset >= 0) Place.Offset += int(Growth.Before(Place.File, Place.Offset));
    if (Place.DefOffset >= 0) Place.DefOffset += int(Growth.Before(Place.DefFile, Place.DefOffset));
}

// A statement's region: its whole lines, by characters and bytes of its file as read.
struct TRegion {
    const TRCSourceStatement* Statement = nullptr;
    int File = -1;
    qsizetype FromChar = 0, ToChar = 0, FromByte = 0, ToByte = 0;
    QString OldText, NewText;
    QByteArray OldBytes, NewBytes;
    int LineDelta = 0;
    rc::TStatementPlace Compiled; // the new text's statement, in the mini script's places
    qsizetype PrefixChars = 0;
    int PrefixLines = 0;
    QHash<int, rc::TTokenPlace> Definitions; // the mini script's definition tokens by offset: where the read had them
    std::vector<QByteArray> ReadData;
};
using TRegions = std::vector<std::unique_ptr<TRegion>>;

struct TStatementCompile {
    std::vector<TResRecord> Records;
    std::unique_ptr<rc::TCompiledScript> Script;
};

const char* const SSentinelName = "ATELIER_STATEMENT_END";

// The files the compile read are as read, but for the edits: no macro, header or external file changed.
bool ReadFilesUnchanged(TCustomResourceModule* Module, const TRCScriptSource& Source)
{
    QStringList read;
    for (const QString& path : Source.FilePaths) {
        if (path.startsWith(QLatin1Char(':'))) continue;
        // A file taken away since (which the stamps do not ask about) is one the compile would miss.
        if (!QFileInfo::exists(path)) return false;
        read << path;
    }
    return Module->FileStamps().ChangedElsewhere(read).isEmpty();
}

// The statements to compile, each with its edits (null for none): those edited, and those of resources
// changed since the read. Nullopt where a statement's items are no longer what it made.
using TCheckedStatements = std::vector<std::pair<const TRCSourceStatement*, const std::vector<TRCTextEdit>*>>;
std::optional<TCheckedStatements> CheckedStatements(TCustomResourceModule* Module, const TRCScriptSource& Source,
                                                    const TRCSpliceResult& Splice)
{
    TCheckedStatements checked;
    std::unordered_set<const TRCSourceStatement*> edited;
    for (const auto& [statement, edits] : Splice.TokenEdits) {
        if (!edited.insert(statement).second) return std::nullopt;
        checked.emplace_back(statement, &edits);
    }
    for (const TRCSourceStatement& statement : Source.Statements) {
        bool changed = false;
        for (size_t i = 0; i < statement.Made.size(); ++i) {
            TCustomResourceItem* item = statement.Made[i];
            if (!item || item->Module() != Module) return std::nullopt;
            // A child is written by its parent (an icon's images get their numbers anew): the parent tells.
            if (item->Parent()) continue;
            const TRCSourceStatement::TRead& read = statement.ReadAs[i];
            if (item->Language() != read.Language || item->Filename() != read.Filename ||
                (item->LocalID() ? item->LocalID()->ID() : item->NameAsString()) != read.Name)
                return std::nullopt;
            changed = changed || Source.Edited(item);
        }
        if (changed && !edited.count(&statement)) checked.emplace_back(&statement, nullptr);
    }
    return checked;
}

// Kinds whose resources their text alone makes (no file, no counter of other statements), of a statement
// whose places the compile kept.
bool CompilesAlone(const TRCSourceStatement& Statement)
{
    if (!Statement.WholeLines || Statement.Values.empty()) return false;
    for (TCustomResourceItem* item : Statement.Made) {
        if (!item->ResourceTypeIsInteger()) return false;
        const uint16_t type = item->ResourceTypeInteger();
        if (type != RT_DIALOG && type != RT_MENU && type != RT_ACCELERATOR && type != RT_VERSION && type != RT_STRING) return false;
        if (Statement.StringTable != (type == RT_STRING)) return false;
    }
    return Statement.StringTable || Statement.ReadData.size() == Statement.Made.size();
}

// The region of Statement in Text as read and as edited. Null where an edit reaches past its lines.
std::unique_ptr<TRegion> EditedRegion(const TRCSourceStatement& Statement, int File, const rc::TSourceText& Text,
                                      const std::vector<TRCTextEdit>* Edits)
{
    auto region = std::make_unique<TRegion>();
    region->Statement = &Statement;
    region->File = File;
    qsizetype from = Statement.First.Offset;
    while (from > 0 && Text.Text(from - 1, 1) != QLatin1String("\n")) --from;
    qsizetype to = Statement.Last.Offset + Statement.Last.Length;
    for (QString c = Text.Text(to, 1); !c.isEmpty(); c = Text.Text(to, 1)) {
        ++to;
        if (c == QLatin1String("\n")) break;
    }
    region->FromChar = from;
    region->ToChar = to;
    if (!Text.ByteRange(from, to - from, region->FromByte, region->ToByte)) return nullptr;
    region->OldText = Text.Text(from, to - from);
    region->OldBytes = Text.Bytes().mid(region->FromByte, region->ToByte - region->FromByte);
    // The edits, by characters and by bytes, all inside the region.
    const bool crlf = RCTextUsesCRLF(Text.Bytes());
    std::vector<TRCTextEdit> charEdits;
    std::vector<TRCByteEdit> byteEdits;
    static const std::vector<TRCTextEdit> none;
    for (const TRCTextEdit& edit : Edits ? *Edits : none) {
        if (edit.File != Statement.File || edit.Offset < from || edit.Offset + edit.Length > to) return nullptr;
        const std::optional<TRCByteEdit> bytes = RCByteEdit(edit, Text, crlf);
        if (!bytes || bytes->From < region->FromByte || bytes->To > region->ToByte) return nullptr;
        charEdits.push_back(edit);
        if (!crlf) charEdits.back().Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        byteEdits.push_back(*bytes);
    }
    std::sort(charEdits.begin(), charEdits.end(), [](const TRCTextEdit& A, const TRCTextEdit& B) { return A.Offset < B.Offset; });
    std::sort(byteEdits.begin(), byteEdits.end(), [](const TRCByteEdit& A, const TRCByteEdit& B) { return A.From < B.From; });
    for (size_t i = 1; i < charEdits.size(); ++i)
        if (charEdits[i].Offset < charEdits[i - 1].Offset + charEdits[i - 1].Length || byteEdits[i].From < byteEdits[i - 1].To) return nullptr;
    qsizetype at = 0;
    for (const TRCTextEdit& edit : charEdits) {
        region->NewText += region->OldText.mid(at, edit.Offset - from - at) + edit.Text;
        region->LineDelta += CountLineEnds(edit.Text) - CountLineEnds(region->OldText.mid(edit.Offset - from, edit.Length));
        at = edit.Offset - from + edit.Length;
    }
    region->NewText += region->OldText.mid(at);
    at = 0;
    for (const TRCByteEdit& edit : byteEdits) {
        region->NewBytes += region->OldBytes.mid(at, edit.From - region->FromByte - at) + edit.Bytes;
        at = edit.To - region->FromByte;
    }
    region->NewBytes += region->OldBytes.mid(at);
    return region;
}

// Nothing the preprocessor reads beside the statement's tokens, and no word the read text did not use.
bool ReadsAlone(const TRegion& Region, const rc::TSourceText& Text)
{
    if (HoldsDirectives(Region.OldText) || HoldsDirectives(Region.NewText) || !Region.NewText.endsWith(QLatin1Char('\n'))) return false;
    qsizetype before = Region.FromChar - 2;
    if (before >= 0 && Text.Text(before, 1) == QLatin1String("\r")) --before;
    if (before >= 0 && Text.Text(before, 1) == QLatin1String("\\")) return false;
    const QSet<QString> oldWords = CodeWords(Region.OldText);
    for (const QString& word : CodeWords(Region.NewText))
        if (!oldWords.contains(word)) return false;
    return true;
}

// Every file the save writes holds what was read but for the edits of the regions (sorted here by place).
bool PendingHoldsOnlyRegions(const TRCScriptSource& Source, const QHash<QString, QByteArray>& Pending,
                             QHash<QString, std::vector<TRegion*>>& RegionsOf)
{
    for (auto it = Pending.cbegin(); it != Pending.cend(); ++it) {
        const auto text = Source.Texts.constFind(it.key());
        if (text == Source.Texts.cend()) {
            const std::optional<QByteArray> read = Source.ReadBytes(it.key());
            if (!read || *read != it.value()) return false;
            continue;
        }
        std::vector<TRegion*>& inFile = RegionsOf[it.key()];
        std::sort(inFile.begin(), inFile.end(), [](const TRegion* A, const TRegion* B) { return A->FromChar < B->FromChar; });
        QByteArray bytes;
        qsizetype at = 0;
        for (const TRegion* region : inFile) {
            if (region->FromByte < at) return false;
            bytes += text->mid(at, region->FromByte - at) + region->NewBytes;
            at = region->ToByte;
        }
        if (bytes + text->mid(at) != it.value()) return false;
    }
    for (auto it = RegionsOf.cbegin(); it != RegionsOf.cend(); ++it)
        if (!it.value().empty() && !Pending.contains(it.key())) return false;
    return true;
}

// The lines before a region's text in its mini script: its file's code page, the top-level language in
// force, and the macros its tokens used as they expanded then (their tokens kept by place in the region's
// Definitions). Nullopt where the tokens cannot tell (composed, or of more than one store).
std::optional<QString> RegionPrefix(TRegion& Region, int CodePage, bool Utf16, bool Utf8)
{
    const TRCSourceStatement& statement = *Region.Statement;
    QString prefix;
    if (!Utf16 && !Utf8) prefix += QStringLiteral("#pragma code_page(%1)\r\n").arg(CodePage);
    const rctokens::TNumberForm hex = rctokens::HexForm(0, {}, false);
    prefix += QStringLiteral("LANGUAGE ") + rctokens::SpellNumber(statement.Language & 0x3FF, hex) + QStringLiteral(", ") +
              rctokens::SpellNumber(statement.Language >> 10, hex) + QStringLiteral("\r\n");
    for (const rc::TValuePlace& value : statement.Values)
        if (!value.Tokens.Store()) return std::nullopt;
    const TPlacesRun run = StatementPlacesRun(statement.Values);
    if (!run.Store) return std::nullopt;
    const rc::TTokenPlaces::TStore& store = **run.Store;
    QHash<QString, QString> defined;
    for (size_t i = run.First; i < run.Last;) {
        const rc::TTokenPlace& token = store[i];
        if (token.Composed) return std::nullopt;
        if (token.Macro.isEmpty()) {
            ++i;
            continue;
        }
        size_t j = i;
        QStringList expansion;
        for (; j < run.Last && store[j].Macro == token.Macro && store[j].Offset == token.Offset && store[j].File == token.File; ++j) {
            if (store[j].Composed) return std::nullopt;
            expansion << store[j].Text;
        }
        const QString body = expansion.join(QLatin1Char(' '));
        if (const auto found = defined.constFind(token.Macro); found != defined.cend()) {
            if (*found != body) return std::nullopt;
        } else {
            defined.insert(token.Macro, body);
            QString line = QStringLiteral("#define ") + token.Macro;
            for (size_t k = i; k < j; ++k) {
                line += QLatin1Char(' ');
                Region.Definitions.insert(int(prefix.size() + line.size()), store[k]);
                line += store[k].Text;
            }
            prefix += line + QStringLiteral("\r\n");
        }
        i = j;
    }
    return prefix;
}

// The record of a compile that is Item's, or null.
const TResRecord* ItemRecord(const std::vector<const TResRecord*>& Records, const TCustomResourceItem* Item)
{
    const QString type = RecordIdentText(Item->ResourceType()), name = RecordIdentText(Item->Name());
    const TResRecord* record = nullptr;
    for (const TResRecord* r : Records)
        if (r->Type == type && r->Name == name && r->Language == Item->Language()) record = r;
    return record;
}

// Each region compiled alone, its text as read and as edited, with a statement of its own after it to
// tell that nothing of the region reaches past it: both must make what the statement made.
class TRegionCompiler {
public:
    explicit TRegionCompiler(const TRCStringIndex& Strings)
        : FStrings(Strings), FFolder(CreateCompileFolder()), FMiniName(QDir::cleanPath(FFolder->filePath(QStringLiteral("statement.rc")))),
          FArgs(RCCompileArguments(FMiniName, FFolder->filePath(QStringLiteral("statement.res")), false, false))
    {
    }

    // Whether the region compiles alone as it compiled in the script; its Compiled place and ReadData
    // taken from the compile of its new text.
    bool Check(TRegion& Region, const rc::TSourceText& Text) const
    {
        const TRCSourceStatement& statement = *Region.Statement;
        const QByteArray& fileBytes = Text.Bytes();
        // One piece of one code page holds the region.
        int codePage = -1;
        for (const rc::TDecodedPiece& piece : Text.Pieces()) {
            if (piece.Char <= Region.FromChar) codePage = piece.CodePage;
            else if (piece.Char < Region.ToChar) return false;
        }
        const bool utf16 = fileBytes.startsWith("\xFF\xFE"), utf8 = fileBytes.startsWith("\xEF\xBB\xBF");
        if (codePage <= 0 || codePage == 1201 || (utf16 && codePage != 1200) || (!utf16 && codePage == 1200)) return false;
        const std::optional<QString> prefix = RegionPrefix(Region, codePage, utf16, utf8);
        if (!prefix) return false;
        Region.PrefixChars = prefix->size();
        Region.PrefixLines = CountLineEnds(*prefix);
        const QString sentinel = QStringLiteral("%1 RCDATA\r\nBEGIN\r\n1\r\nEND\r\n").arg(QLatin1String(SSentinelName));
        const auto encode = [&](const QString& Text) { return utf16 ? RCUtf16Bytes(Text) : Text.toLatin1(); };
        const QByteArray head = (utf16 ? QByteArray("\xFF\xFE", 2) : utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + encode(*prefix);
        // The text as read must compile alone to what the whole script made of it: then the macros and
        // the language are those it was read with.
        const std::optional<TStatementCompile> before = Compile(head + Region.OldBytes + encode(sentinel));
        const std::optional<std::vector<const TResRecord*>> beforeRecords = before ? StatementRecords(*before) : std::nullopt;
        if (!beforeRecords || !Matches(statement, *beforeRecords, true)) return false;
        const std::optional<TStatementCompile> after = Compile(head + Region.NewBytes + encode(sentinel));
        const std::optional<std::vector<const TResRecord*>> afterRecords = after ? StatementRecords(*after) : std::nullopt;
        if (!afterRecords || !Matches(statement, *afterRecords, false)) return false;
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
            return false;
        Region.Compiled = *place;
        for (TCustomResourceItem* item : statement.Made)
            Region.ReadData.push_back(statement.StringTable ? SavedData(item) : ItemRecord(*afterRecords, item)->Data);
        return true;
    }

private:
    const TRCStringIndex& FStrings;
    const std::unique_ptr<QTemporaryDir> FFolder;
    const QString FMiniName;
    const QStringList FArgs;

    std::optional<TStatementCompile> Compile(const QByteArray& Bytes) const
    {
        rc::TFileOverlay overlay;
        overlay.insert(FMiniName, Bytes);
        TRCOutputHost host;
        if (CompileAnswering(host, FArgs, &overlay) != 0 || !host.FScript || host.FResData.isNull()) return std::nullopt;
        return TStatementCompile{ReadResRecords(host.FResData), std::move(host.FScript)};
    }

    // The statement's records (the sentinel's found and left out), or nullopt.
    static std::optional<std::vector<const TResRecord*>> StatementRecords(const TStatementCompile& Compiled)
    {
        const QSet<QString> skipped{QStringLiteral("HWB"), QString::fromLatin1(STextIncludeType), QStringLiteral("#7")};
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
    }

    // Whether a compile's records are the statement's items: as read (ReadData) or as the module holds them.
    bool Matches(const TRCSourceStatement& Statement, const std::vector<const TResRecord*>& Records, bool AsRead) const
    {
        if (Statement.StringTable) {
            QMap<uint32_t, QString> compiled, expected;
            for (const TResRecord* record : Records) {
                if (record->Type != QLatin1String("#6") || !record->Name.startsWith(QLatin1Char('#'))) return false;
                ReadBlockStrings(compiled, record->Language, uint16_t(record->Name.mid(1).toUInt()), record->Data);
            }
            for (const TRCSourceString& place : Statement.Strings) {
                QString value = place.ReadValue;
                if (!AsRead) {
                    const TResourceStringsString* string = FStrings.Find(place.Language, place.Id);
                    value = string ? string->Value() : QString();
                }
                if (!value.isEmpty()) expected.insert(uint32_t(place.Language) << 16 | place.Id, value);
            }
            return compiled == expected;
        }
        if (Records.size() != Statement.Made.size()) return false;
        for (size_t i = 0; i < Statement.Made.size(); ++i) {
            const TResRecord* record = ItemRecord(Records, Statement.Made[i]);
            if (!record) return false;
            if (AsRead) {
                if (Statement.ReadData[i] != record->Data) return false;
                continue;
            }
            const QByteArray bytes = SavedData(Statement.Made[i]);
            if (bytes != record->Data && bytes != EncodedAsKind(*record)) return false;
        }
        return true;
    }
};

// Where the saved places stand against those read: what the regions before a place grew by.
struct TShifts {
    TGrowth Chars, Bytes, Lines; // Chars and Bytes from where a region ends (in characters), Lines from its last line

    explicit TShifts(const TRegions& Regions)
    {
        for (const std::unique_ptr<TRegion>& region : Regions) {
            Chars.Add(region->File, region->ToChar, region->NewText.size() - region->OldText.size());
            Bytes.Add(region->File, region->ToChar, region->NewBytes.size() - region->OldBytes.size());
            Lines.Add(region->File, region->Statement->LastLine, region->LineDelta);
        }
        for (TGrowth* growth : {&Chars, &Bytes, &Lines}) growth->Sum();
    }
    int Line(int File, int Line) const { return int(Lines.Before(File, Line - 1)); }
    bool MovesAny(const rc::TTokenPlace& Token) const
    {
        return (Token.Offset >= 0 && Chars.Edits(Token.File)) || (Token.DefOffset >= 0 && Chars.Edits(Token.DefFile));
    }
};

// The saved statement of a region: its places from the region's compile, where its mini script's places
// are the file's from the region's start. Nullopt where a place cannot be told.
std::optional<TRCSourceStatement> RegionStatement(const TRCSourceStatement& Statement, const TRegion& Region, const TShifts& Shifts,
                                                  const TRCStringIndex& Strings)
{
    TRCSourceStatement copy = Statement;
    const qsizetype start = Region.FromChar + Shifts.Chars.Before(Region.File, Region.FromChar);
    const int firstLine = Statement.FirstLine + Shifts.Line(Region.File, Statement.FirstLine);
    const rc::TStatementPlace& compiled = Region.Compiled;
    const auto line = [&](int Line) { return firstLine + Line - Region.PrefixLines - 1; };
    bool placed = true;
    const auto map = [&](const rc::TTokenPlace& Token) {
        rc::TTokenPlace place = Token;
        if (place.File != 0 || place.Offset < Region.PrefixChars) placed = false;
        place.File = Region.File;
        place.Offset = int(start + Token.Offset - Region.PrefixChars);
        if (Token.DefFile >= 0) {
            const auto found = Region.Definitions.constFind(Token.DefOffset);
            if (Token.DefFile != 0 || found == Region.Definitions.cend()) {
                placed = false;
            } else {
                place.DefFile = found->DefFile;
                place.DefOffset = found->DefOffset >= 0 ? found->DefOffset + int(Shifts.Chars.Before(found->DefFile, found->DefOffset)) : -1;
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
    copy.Values.clear();
    const TPlacesRun run = StatementPlacesRun(compiled.Values);
    if (run.Store) {
        copy.Values = CopiedValuePlaces(compiled.Values, run, map);
    } else {
        for (const rc::TValuePlace& value : compiled.Values) {
            if (value.Tokens.Store()) return std::nullopt; // one store per statement
            copy.Values.push_back({value.Field, value.Element, {}});
        }
    }
    if (!placed) return std::nullopt;
    copy.Strings.clear();
    for (const rc::TStringPlace& string : compiled.Strings)
        copy.Strings.push_back(RCSourceString(string, line(string.FirstLine), line(string.LastLine), Strings));
    copy.ReadData = Region.ReadData;
    if (copy.ReadData.size() != copy.Made.size()) return std::nullopt;
    return copy;
}

// The saved statement of one no edit touched: its lines and first and last places moved by the regions
// before it. Its values' places move with them once the save is done (Moves tells whether any does).
std::optional<TRCSourceStatement> MovedStatement(const TRCSourceStatement& Statement, int File, const TShifts& Shifts, bool& Moves)
{
    TRCSourceStatement copy = Statement;
    const int shift = Shifts.Line(File, Statement.FirstLine);
    copy.FirstLine += shift;
    copy.LastLine += shift;
    for (TRCSourceString& string : copy.Strings) {
        string.FirstLine += shift;
        string.LastLine += shift;
    }
    MovePlace(Shifts.Chars, copy.First);
    MovePlace(Shifts.Chars, copy.Last);
    // Values of more than one store (none a compile makes) are not moved here: the whole script is compiled.
    const TPlacesRun run = StatementPlacesRun(Statement.Values);
    if (!run.Store && std::any_of(Statement.Values.cbegin(), Statement.Values.cend(),
                                  [](const rc::TValuePlace& Value) { return Value.Tokens.Store() != nullptr; }))
        return std::nullopt;
    Moves = false;
    for (size_t i = run.First; run.Store && i < run.Last && !Moves; ++i) Moves = Shifts.MovesAny((**run.Store)[i]);
    return copy;
}

} // namespace

std::unique_ptr<TRCScriptSource> TResourceModuleWriterRC::VerifyTokenEdits(TCustomResourceModule* Module, const TRCSpliceResult& Splice,
                                                                           const std::vector<TRCPendingFile>& Files)
{
    const auto* source = dynamic_cast<const TRCScriptSource*>(Module->ReadSource());
    if (!source || !Splice.TokenEditsOnly || !Splice.Refused.isEmpty()) return nullptr;
    if (QDir::cleanPath(QFileInfo(FScriptFileName).absoluteFilePath()) != source->ScriptFile || !ReadFilesUnchanged(Module, *source))
        return nullptr;
    QHash<QString, QByteArray> pending;
    for (const TRCPendingFile& file : Files) pending.insert(QDir::cleanPath(QFileInfo(file.FileName).absoluteFilePath()), file.Data);
    if (!pending.contains(source->ScriptFile)) return nullptr;
    const std::optional<TCheckedStatements> checked = CheckedStatements(Module, *source, Splice);
    if (!checked) return nullptr;
    // (A resource no statement made, or one gone, is a change the splice wrote otherwise: no token edits.)
    const TRCStringIndex strings(Module);
    QHash<QString, std::vector<TRegion*>> regionsOf; // by file path
    TRegions regions;
    for (const auto& [statement, edits] : *checked) {
        AnswerWhileBusy();
        if (!CompilesAlone(*statement)) return nullptr;
        const int file = source->FileIndex(statement->File);
        const rc::TSourceText* text = source->SourceText(file);
        if (file < 0 || !text || statement->First.File != file || statement->Last.File != file || statement->First.Offset < 0 ||
            statement->Last.Offset < 0)
            return nullptr;
        std::unique_ptr<TRegion> region = EditedRegion(*statement, file, *text, edits);
        if (!region || !ReadsAlone(*region, *text)) return nullptr;
        regionsOf[statement->File].push_back(region.get());
        regions.push_back(std::move(region));
    }
    if (!PendingHoldsOnlyRegions(*source, pending, regionsOf)) return nullptr;
    const TRegionCompiler compiler(strings);
    for (const std::unique_ptr<TRegion>& region : regions) {
        AnswerWhileBusy();
        if (!compiler.Check(*region, *source->SourceText(region->File))) return nullptr;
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
    for (int i = 0; i < Module->Symbols()->Count(); ++i) saved->Symbols.insert(Module->Symbols()->Items(i)->Symbol());
    TShifts shifts(regions);
    for (size_t file = 0; file < saved->FilePieces.size(); ++file)
        for (rc::TDecodedPiece& piece : saved->FilePieces[file]) {
            piece.Byte += shifts.Bytes.Before(int(file), piece.Char);
            piece.Char += shifts.Chars.Before(int(file), piece.Char);
        }
    QHash<const TRCSourceStatement*, const TRegion*> regionOf;
    for (const std::unique_ptr<TRegion>& region : regions) regionOf.insert(region->Statement, region.get());
    saved->Statements.reserve(source->Statements.size());
    // The saved statements whose places move: they share the read ones' until the save is done.
    std::vector<size_t> movedStatements;
    for (const TRCSourceStatement& statement : source->Statements) {
        AnswerWhileBusy();
        bool moves = false;
        const TRegion* region = regionOf.value(&statement);
        std::optional<TRCSourceStatement> copy = region ? RegionStatement(statement, *region, shifts, strings)
                                                        : MovedStatement(statement, source->FileIndex(statement.File), shifts, moves);
        if (!copy) return nullptr;
        if (moves) movedStatements.push_back(saved->Statements.size());
        saved->Statements.push_back(std::move(*copy));
    }
    if (!movedStatements.empty())
        FMovePlaces = [target = saved.get(), movedStatements = std::move(movedStatements), growth = std::move(shifts.Chars)] {
            MoveStatementPlaces(*target, movedStatements, [&growth](rc::TTokenPlace& Place) { MovePlace(growth, Place); });
        };
    return saved;
}
