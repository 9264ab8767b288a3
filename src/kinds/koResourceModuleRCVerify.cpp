// Resource scripts: the read-back check of a saved script, which compiles it with the files of the save
// and compares the RES records with the module's items.
#include "koResourceModuleRC.h"
#include "rccompiler/RcCompiledScript.h"
#include "koResourceModuleRCPrivate.h"

#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemString.h"
#include "kinds/RcScriptSource.h"
#include "rccompiler/RcCompiler.h"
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
// The outer message wraps either the compiler's first error line or up to three of the problem
// texts below, joined by "; ".
const char* const SNotReadBack = "Not saved: the saved script would not read back: %s";
const char* const SReadsBackWithout = "it reads back without the %s resource";
const char* const SReadsBackExtra = "it reads back with a %s resource the module does not have";
const char* const SReadsBackOther = "it reads back with other data in the %s resource";
const char* const SReadsBackImages = "its icon or cursor images read back otherwise";
const char* const SReadsBackString = "its string %u reads back otherwise";

// Listens to the read-back compile: it keeps the first error line it reports and takes over the
// compiled script, which is later read into the script source that VerifySavedScript returns.
class TVerifyHost final : public rc::ICompilerHost {
public:
    void Line(const QString& Text, bool IsError) override
    {
        // A line counts as an error when it is flagged as one or holds "error RC"; only the first
        // is kept, with its whitespace collapsed.
        if ((IsError || Text.contains(QLatin1String("error RC"))) && FFirstError.isEmpty()) FFirstError = Text.simplified();
    }
    void Progress(int) override {}
    // FScript stays null when the compile never reports a script, and VerifySavedScript then
    // returns nullptr even though the checks passed.
    void Compiled(rc::TCompiledScript& Script) override { FScript = std::make_unique<rc::TCompiledScript>(std::move(Script)); }
    QString FFirstError;
    std::unique_ptr<rc::TCompiledScript> FScript;
};

// One RES record: type and name are spelled as ItemKeyText spells an item's, "#n" for an ordinal
// or the upper-cased text, so keys from both sides match.
struct TResRecord {
    QString Type, Name;
    uint16_t Language = 0;
    QByteArray Data;
};

// Reads a RES ident at At and moves At past it: 0xFFFF followed by an ordinal takes 4 bytes, so FF
// FF 05 00 gives "#5"; otherwise UTF-16 units run to the zero terminator, which is skipped too; no
// data at all gives an empty string.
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

// Walks the RES file record by record: data size at 0, header size at 4, then type and name from
// offset 8.
std::vector<TResRecord> ReadResRecords(const QByteArray& Bytes)
{
    std::vector<TResRecord> records;
    const TBinaryReader reader(Bytes);
    int64_t at = 0;
    while (at + 32 <= reader.Size()) {
        const uint32_t dataSize = reader.TryU32(at).value_or(0), headerSize = reader.TryU32(at + 4).value_or(0);
        // A header smaller than 32 bytes, or a record running past the end, ends the walk, and
        // whatever follows it is dropped.
        if (headerSize < 32 || at + int64_t(headerSize) + int64_t(dataSize) > reader.Size()) break;
        int64_t field = at + 8;
        TResRecord record;
        record.Type = ResIdentText(reader, field);
        record.Name = ResIdentText(reader, field);
        // The language is the 16-bit word 10 bytes before the header's end, ahead of the header's
        // last two 32-bit fields.
        record.Language = reader.TryU16(at + headerSize - 10).value_or(0);
        record.Data = Bytes.mid(qsizetype(at + headerSize), qsizetype(dataSize));
        // Leaves out the empty type-0 record a RES file starts with.
        if (!(dataSize == 0 && record.Type == QLatin1String("#0"))) records.push_back(std::move(record));
        // Records start on 4-byte boundaries: a record at 0 with a 32-byte header and 5 bytes of
        // data puts the next at (37 + 3) & ~3 = 40.
        at = (at + headerSize + dataSize + 3) & ~int64_t(3);
    }
    return records;
}

// Spells the item's type (Type true) or name as ResIdentText spells a record's: ordinal 5 gives
// "#5", a text is upper-cased.
QString ItemKeyText(const TCustomResourceItem* Item, bool Type)
{
    if (Type) {
        if (Item->ResourceTypeIsInteger()) return QStringLiteral("#") + QString::number(Item->ResourceTypeInteger());
        return Item->ResourceType().toUpper();
    }
    if (Item->NameIsInteger()) return QStringLiteral("#") + QString::number(Item->NameInteger());
    return Item->Name().toUpper();
}

// A group's directory without the image numbers, which a compile gives in its own order.
QByteArray GroupWithoutIds(QByteArray Data)
{
    // After the 6-byte header each 14-byte directory entry ends with its 2-byte image number, at
    // 18, 32, 46 and so on; those bytes are zeroed.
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
    // Turns a "#n" spelling back into an ordinal ident, anything else into a name ident.
    const auto ident = [](const QString& Text) {
        return Text.startsWith(QLatin1Char('#')) ? TResourceIdent::FromOrdinal(uint16_t(Text.mid(1).toUInt())) : TResourceIdent(Text);
    };
    // String blocks give nothing here: they are compared string by string instead.
    if (Record.Type == QLatin1String("#6")) return {};
    try {
        // The record is loaded into a throwaway module, decoded and saved again, so the comparison
        // sees the program's own encoding; an unknown kind or any Exception gives an empty array.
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
} // namespace

// Compiles the saved script with each pending file's data overlaid at its cleaned absolute path,
// so the compile reads the data of the save, then compares the resulting RES records with the
// module and throws when they differ.
std::unique_ptr<TRCScriptSource> TResourceModuleWriterRC::VerifySavedScript(TCustomResourceModule* Module,
                                                                            const std::vector<TRCPendingFile>& Files)
{
    rc::TFileOverlay overlay;
    for (const TRCPendingFile& file : Files) overlay.insert(QDir::cleanPath(QFileInfo(file.FileName).absoluteFilePath()), file.Data);
    const std::unique_ptr<QTemporaryDir> folder = CreateCompileFolder();
    const QString resName = folder->filePath(QStringLiteral("RC0000.res"));
    const QString scriptName = QDir::cleanPath(QFileInfo(FScriptFileName).absoluteFilePath());
    // The default language goes in as four hex digits: 0x409 gives "/l0x0409".
    QStringList args{QStringLiteral("koAtelier"), QStringLiteral("/s"), QStringLiteral("/dSPECSTRINGS_H"),
                     QStringLiteral("/l0x%1").arg(DefaultScriptLanguage, 4, 16, QLatin1Char('0'))};
    if (!TResourceModuleReaderRC::DefaultIncludeFolder().isEmpty())
        args.append(QStringLiteral("/i") + TResourceModuleReaderRC::DefaultIncludeFolder());
    args.append(QStringLiteral("/fo") + resName);
    args.append(ScriptArgument(scriptName));
    TVerifyHost host;
    // A failed compile throws with the host's first error line, or "it does not compile" when none
    // was reported.
    if (CompileAnswering(host, args, &overlay) != 0)
        throw Exception(Format(QString::fromLatin1(SNotReadBack),
                               {host.FFirstError.isEmpty() ? QStringLiteral("it does not compile") : host.FFirstError}));
    QFile res(resName);
    if (!res.open(QIODevice::ReadOnly)) throw Exception(Format(QString::fromLatin1(SNoCompiledFile), {resName}));
    const std::vector<TResRecord> records = ReadResRecords(res.readAll());

    // What the module holds, as a RES file would.
    QSet<QString> skippedTypes{QStringLiteral("HWB"), QString::fromLatin1(STextIncludeType), QStringLiteral("#7")};
    // Types of design or internal items join the types that are left out of the comparison.
    for (TCustomResourceItem* item : *Module->Items())
        if (item->Design() || item->Internal()) skippedTypes.insert(ItemKeyText(item, true));
    QHash<QString, QByteArray> expected;
    QHash<QString, QString> names;
    QMap<QString, QList<QByteArray>> images, compiledImages;
    // NUL characters separate type, name and language, so no name can run into the next field.
    const auto key = [](const QString& Type, const QString& Name, uint16_t Language) -> QString {
        return Type + QChar(0) + Name + QChar(0) + QString::number(Language);
    };
    const auto isImage = [](const QString& Type) { return Type == QLatin1String("#1") || Type == QLatin1String("#3"); };
    const auto isGroup = [](const QString& Type) { return Type == QLatin1String("#12") || Type == QLatin1String("#14"); };
    // Strings by language and ID: a module made in code holds its tables merged, unsplit into blocks.
    QMap<uint32_t, QString> strings, compiledStrings;
    // A string block holds 16 counted UTF-16 strings, and block n holds IDs (n-1)*16 to
    // (n-1)*16+15; the key puts the language in the high 16 bits, so language 0x409, block 2, slot
    // 3 gives 0x04090013; empty strings get no key, as empty values are skipped on the module's
    // side.
    const auto blockStrings = [](QMap<uint32_t, QString>& Into, uint16_t Language, uint16_t Block, const QByteArray& Data) {
        const TBinaryReader reader(Data);
        int64_t at = 0;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint16_t length = reader.TryU16(at).value_or(0);
            at += 2;
            QString text;
            for (uint16_t c = 0; c < length; ++c, at += 2) text.append(QChar(reader.TryU16(at).value_or(0)));
            if (length > 0) Into.insert(uint32_t(Language) << 16 | ((uint32_t(Block) - 1) * 16 + i), text);
        }
    };
    for (TCustomResourceItem* item : *Module->Items()) {
        // Only top-level string items count: a parsed table adds each non-empty string, and any
        // other item with an integer name is decoded as a raw block.
        if (item->Parent() || !item->ResourceTypeIsInteger() || item->ResourceTypeInteger() != RT_STRING) continue;
        if (auto* table = qobject_cast<TCustomStringResourceItem*>(item)) {
            for (int i = 0; i < table->Strings()->Count(); ++i) {
                const TResourceStringsString* string = table->Strings()->Items(i);
                if (!string->Value().isEmpty()) strings.insert(uint32_t(item->Language()) << 16 | string->IDValue(), string->Value());
            }
        } else if (item->NameIsInteger()) {
            blockStrings(strings, item->Language(), item->NameInteger(), item->DataBytes());
        }
    }
    // A script written anew from a module of another format holds what a script can hold: its resources
    // are checked by name; a kept script's by their bytes too.
    const bool kept = Module->ReadSource() != nullptr;
    for (TCustomResourceItem* item : WritableResourceItems(Module)) {
        AnswerWhileBusy();
        const QString type = ItemKeyText(item, true);
        if (type == QLatin1String("#6") || (skippedTypes.contains(type) && !item->Design())) continue;
        TMemoryStream data;
        item->SaveDataToStream(data);
        QByteArray bytes = data.ToByteArray();
        // Single icon and cursor images are pooled by type and language rather than by name, since
        // the compile numbers them in its own order.
        if (isImage(type)) {
            images[type + QChar(0) + QString::number(item->Language())] << bytes;
            continue;
        }
        // Groups are stored with their image numbers blanked, as the compiled groups are before
        // comparison.
        if (isGroup(type)) bytes = GroupWithoutIds(bytes);
        const QString k = key(type, ItemKeyText(item, false), item->Language());
        expected.insert(k, bytes);
        names.insert(k, item->FriendlyName());
    }
    QStringList problems;
    QSet<QString> seen;
    // A compiled record of a compared type must match an expected key; its bytes are checked only
    // for a kept script, and either its raw bytes (blanked for groups) or the program's
    // re-encoding of it may match.
    for (const TResRecord& record : records) {
        if (skippedTypes.contains(record.Type)) continue;
        if (record.Type == QLatin1String("#6")) {
            if (record.Name.startsWith(QLatin1Char('#'))) blockStrings(compiledStrings, record.Language, uint16_t(record.Name.mid(1).toUInt()), record.Data);
            continue;
        }
        if (isImage(record.Type)) {
            compiledImages[record.Type + QChar(0) + QString::number(record.Language)] << record.Data;
            continue;
        }
        const QString k = key(record.Type, record.Name, record.Language);
        seen.insert(k);
        const auto found = expected.constFind(k);
        if (found == expected.cend())
            problems << Format(QString::fromLatin1(SReadsBackExtra), {QString(record.Type + QLatin1Char(' ') + record.Name)});
        else if (kept && *found != (isGroup(record.Type) ? GroupWithoutIds(record.Data) : record.Data) &&
                 *found != EncodedAsKind(record))
            problems << Format(QString::fromLatin1(SReadsBackOther), {names.value(k)});
    }
    // Expected resources the compile never produced are reported as missing.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!seen.contains(it.key())) problems << Format(QString::fromLatin1(SReadsBackWithout), {names.value(it.key())});
    // Sorting each pool makes the image comparison independent of order; QMap equality compares
    // both the keys and the lists.
    for (auto& list : images) std::sort(list.begin(), list.end());
    for (auto& list : compiledImages) std::sort(list.begin(), list.end());
    if (kept && images != compiledImages) problems << QString::fromLatin1(SReadsBackImages);
    // Only the first differing string in each direction is reported, by its ID, which is the key's
    // low 16 bits.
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
    // The statement source is read from the same compile, with the same overlay.
    std::unique_ptr<TRCScriptSource> source = ReadRCScriptSource(Module, *host.FScript, scriptName, DefaultScriptLanguage, &overlay);
    if (!source) return nullptr;
    // What each statement made as the compiler made it: the next save's token writers compare with it.
    QHash<QString, QByteArray> made;
    // Record bytes by key; a later record with the same key replaces an earlier one, and a made
    // item without a record gets an empty array.
    for (const TResRecord& record : records) made.insert(key(record.Type, record.Name, record.Language), record.Data);
    for (TRCSourceStatement& statement : source->Statements)
        for (size_t i = 0; i < statement.Made.size() && i < statement.ReadData.size(); ++i)
            if (TCustomResourceItem* item = statement.Made[i])
                statement.ReadData[i] = made.value(key(ItemKeyText(item, true), ItemKeyText(item, false), item->Language()));
    TakeReadTexts(Module, *source);
    return source;
}
