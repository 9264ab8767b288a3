/*
 * Reads what a resource-script compile left behind into a TRCScriptSource: its statements, the
 * items each one made and how those items looked when read, its string places, and the bytes of
 * the script and of the files that define the macros it uses. ReadRCScriptSource builds the source
 * once. It matches each compiled statement's resource headers to the module's items by record key
 * and pairs string places with the module's string tables. The const query methods then build
 * their lookups (Index, ValueIndex, DefinitionUsers, NamedDefinitionUses, text uses, unread uses)
 * on first call, from Statements and BuildOnlyStatements, and keep them in members for later
 * calls. TRCTextLines, RCByteEdit and RCTextUsesCRLF map edited text back to the file's own
 * encoding and line ends. The free functions reach an item's source through its module's
 * ReadSource and phrase refusals.
 */
#include "RcScriptSource.h"
#include "RcNewStatements.h"
#include "RcProjectFiles.h"
#include "RcTokenEdits.h"
#include "RcTokenWriterSupport.h"
#include "rccompiler/RcCompiledScript.h"

#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceModuleRCPrivate.h"
#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesSymbols.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/BinaryReader.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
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

// Splits the bytes into lines, each line keeping its own line end. A leading FF FE marks UTF-16LE:
// those two bytes become the preamble, and every step is then one two-byte unit, so a line feed is
// '\n' followed by '\0'. For example, "a\r\nb" in 8-bit text gives the lines "a\r\n" and "b", with
// CRLF set.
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
    // The loop condition keeps i + 1 inside the array when a UTF-16 unit is read.
    for (qsizetype i = at; i + unit <= Bytes.size(); i += unit) {
        const bool lf = Bytes[i] == '\n' && (!FUtf16 || Bytes[i + 1] == '\0');
        if (!lf) continue;
        // The carriage return is looked for only inside the current line, so a line that is a bare
        // "\n" never reads the end of the previous line.
        const bool cr = i - unit >= start && Bytes[i - unit] == '\r' && (!FUtf16 || Bytes[i - unit + 1] == '\0');
        (cr ? sawCRLF : sawLF) = true;
        FLines.push_back(Bytes.mid(start, i + unit - start));
        start = i + unit;
    }
    // Text after the last line feed becomes a final line without a line end.
    if (start < Bytes.size()) FLines.push_back(Bytes.mid(start));
    // A file counts as CRLF when any line ended with CR LF or no bare LF was seen at all, so a
    // file with mixed line ends, or with no line ends, is written with CR LF.
    FCRLF = sawCRLF || !sawLF;
}

// First and Last are 1-based and inclusive. First is clamped to 1 and Last to Count. The result is
// empty when First > Last, and holds the raw bytes with their line ends.
QByteArray TRCTextLines::Range(int First, int Last) const
{
    QByteArray bytes;
    for (int n = std::max(First, 1); n <= Last && n <= Count(); ++n) bytes += FLines[size_t(n - 1)];
    return bytes;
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

// Callers always pass text with CR LF line ends. Only a file read as LF-only has them turned into
// bare LF, matching the four-byte sequence in UTF-16 and the two-byte one otherwise.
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

// Groups the module's top-level RT_STRING tables by language, in the module's item order; that
// order decides which table wins in ReadAs and Find.
TRCStringIndex::TRCStringIndex(TCustomResourceModule* Module)
{
    const TResourceIdent strings = TResourceIdent::FromOrdinal(RT_STRING);
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Parent() || item->ResourceType() != strings) continue;
        if (auto* table = qobject_cast<TCustomStringResourceItem*>(item)) FTables[item->Language()].push_back(table);
    }
}

// ReadValue and ReadName start empty, and ReadAs's result is not checked, so a place whose string
// no table holds is kept with empty read text.
TRCSourceString RCSourceString(const rc::TStringPlace& String, int FirstLine, int LastLine, const TRCStringIndex& Strings)
{
    TRCSourceString kept{String.Id, String.Language, FirstLine, LastLine, String.WholeLines, {}, {}};
    Strings.ReadAs(String.Language, String.Id, kept.ReadValue, kept.ReadName);
    return kept;
}

// A TStringListResourceItem answers with the string as it was read; when it lacks the ID, the
// search moves on to the next table. Any other table answers with its current string and display
// name. The first table that holds the ID wins.
bool TRCStringIndex::ReadAs(uint16_t Language, uint16_t Id, QString& Value, QString& Name) const
{
    const auto found = FTables.constFind(Language);
    if (found == FTables.cend()) return false;
    for (TCustomStringResourceItem* table : *found) {
        if (auto* list = qobject_cast<TStringListResourceItem*>(table)) {
            if (list->StringAsRead(Id, Value, Name)) return true;
            continue;
        }
        if (const TResourceStringsString* string = table->Strings()->FindID(Id)) {
            Value = string->Value();
            Name = string->DisplayName();
            return true;
        }
    }
    return false;
}

// Looks only at the tables' current strings, in the same table order as ReadAs. Null when the
// language has no table or no table holds the ID.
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
    // Builds a whole index for each call, so the cost grows with the module's item count.
    return TRCStringIndex(Module).Find(Language, Id);
}

// Pairs string places whose ID was written as one macro with the module string carrying that
// symbol name, so a string renumbered since the read is still found by name. The bySymbol map is
// keyed by (language, display name); a repeated key keeps the last string inserted.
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
        // The element of a string.id value is the ID the entry was read with, which is what
        // place.Id holds.
        for (const rc::TValuePlace& value : statement.Values)
            if (value.Field == idField && value.Tokens.size() == 1 && !value.Tokens.front().Macro.isEmpty())
                named.insert(value.Element, value.Tokens.front().Macro);
        for (const TRCSourceString& place : statement.Strings) {
            const auto name = named.constFind(place.Id);
            // The macro written in the script must also be the name the string had when read;
            // otherwise the place falls back to lookup by ID.
            if (name == named.cend() || *name != place.ReadName) continue;
            if (TResourceStringsString* string = bySymbol.value({place.Language, place.ReadName})) {
                // FNamed marks strings claimed by name, so Find's lookup by ID cannot give them to
                // another place.
                FByName.insert(&place, string);
                FNamed.insert(string);
            }
        }
    }
}

// The name pairing is tried first, then the ID. For example, place A read as 101 under IDS_X is
// paired with IDS_X, which now has ID 102. Place B, read as 102 with no name, finds IDS_X by ID,
// but since IDS_X is in FNamed, B gets null.
TResourceStringsString* TRCStringPairs::Find(const TRCSourceString& Place) const
{
    if (TResourceStringsString* string = FByName.value(&Place)) return string;
    TResourceStringsString* string = FIndex.Find(Place.Language, Place.Id);
    return string && !FNamed.contains(string) ? string : nullptr;
}

// The local ID's text when the item has one; otherwise the item's name as a string.
QString RCItemIDText(TCustomResourceItem* Item) { return Item->LocalID() ? Item->LocalID()->ID() : Item->NameAsString(); }

// The read files that lie in the script's folder or below it, by path prefix, leaving out the
// script itself. FilePaths must be absolute and use '/' for the prefix to match.
QStringList TRCScriptSource::Files() const
{
    QStringList files;
    const QString folder = QFileInfo(ScriptFile).absolutePath() + QLatin1Char('/');
    for (const QString& path : FilePaths)
        if (path.startsWith(folder) && path != ScriptFile) files << path;
    return files;
}

// True for internal items, for items whose string type is the HWB type name, and for items only a
// build makes.
bool IsRCScriptInternal(const TCustomResourceItem* Item)
{
    return Item->Internal() || (!Item->ResourceTypeIsInteger() && Item->ResourceType() == QLatin1String(HWBResourceTypeName)) ||
           !RCBuildOnlyReason(Item).isEmpty();
}

// Keyed by the item pointer; adding the same item again replaces its reason.
void TRCScriptSource::AddBuildOnly(TCustomResourceItem* Item, const QString& Reason) { FBuildOnly.insert(Item, {Item, Reason}); }

// A child answers with its top-level item's reason. The stored item is compared as well as the
// key.
QString TRCScriptSource::BuildOnlyReason(const TCustomResourceItem* Item) const
{
    if (FBuildOnly.isEmpty()) return {};
    while (Item && Item->Parent()) Item = Item->Parent();
    const auto found = FBuildOnly.constFind(Item);
    return found != FBuildOnly.cend() && found->first == Item ? found->second : QString();
}

// An empty result means the item's content may be written; otherwise the result is the reason it
// is kept as read.
QString TRCScriptSource::ContentKeptAsRead(const TCustomResourceItem* Item) const
{
    const QString reason = BuildOnlyReason(Item);
    while (Item && Item->Parent()) Item = Item->Parent();
    // A version resource a build alone compiles takes values typed where the project's #defines give them:
    // the edit check says, value by value, what it refuses.
    if (!reason.isEmpty() && Item && Item->ResourceTypeIsInteger() && Item->ResourceTypeInteger() == RT_VERSION &&
        Index().MadeBy.contains(Item))
        return {};
    return reason;
}

QString TRCScriptSource::UnreadUse(const QString& Symbol) const
{
    // On first use the whole map is computed synchronously; an unknown symbol gives an empty
    // string.
    if (!FUnreadUses) FUnreadUses = RCUnreadUses(*this);
    return FUnreadUses->value(Symbol);
}

std::function<QHash<QString, QString>()> TRCScriptSource::UnreadUsesWork() const
{
    // An empty function means the answer is already held. Otherwise the caller runs the returned
    // work elsewhere and passes its result to TakeUnreadUses.
    if (FUnreadUses) return {};
    // The search reads the script's name, the files the compile read and their texts: a copy of those
    // (the texts shared, not copied) is the worker's own, whatever this source becomes meanwhile.
    auto copy = std::make_shared<TRCScriptSource>();
    copy->ScriptFile = ScriptFile;
    copy->FilePaths = FilePaths;
    copy->Texts = Texts;
    return [copy] { return RCUnreadUses(*copy); };
}

void TRCScriptSource::TakeUnreadUses(QHash<QString, QString> Uses)
{
    // When a result is already held, for example because UnreadUse computed it in the meantime,
    // the new one is dropped and the first result stays.
    if (!FUnreadUses) FUnreadUses = std::move(Uses);
}

// The items of TextUseElements, each item once, in the order of first appearance.
std::vector<TCustomResourceItem*> TRCScriptSource::TextUses(const QString& Symbol, TCustomResourceModule& Module) const
{
    std::vector<TCustomResourceItem*> items;
    for (const auto& [item, element] : TextUseElements(Symbol, Module))
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    return items;
}

// The first call builds FTextUses, which maps a macro to the statements using it in text or number
// values, each statement once. Each statement carries the elements whose string text uses the
// macro. A lookup then turns each statement into the top-level items it made, with an empty
// element, or, for a string table, into the module's string list of each place's language plus the
// string's current ID.
std::vector<std::pair<TCustomResourceItem*, QString>> TRCScriptSource::TextUseElements(const QString& Symbol, TCustomResourceModule& Module) const
{
    if (!FTextUses) {
        FTextUses.emplace();
        for (const TRCSourceStatement& statement : Statements) {
            QHash<QString, qsizetype> named; // by name, its place in the statement's list
            // Values a name gives text or a number to; an ID or a resource's name is an identifier's use,
            // which the symbol's references hold, and a whole entry holds its fields' tokens again.
            for (const rc::TValuePlace& value : statement.Values) {
                // Identifier fields are skipped here; they are uses of a symbol, not text.
                if (RCValueNamesElement(value.Field)) continue;
                const bool string = statement.StringTable && value.Field == QLatin1String("string.text");
                for (const rc::TTokenPlace& token : value.Tokens) {
                    if (token.Macro.isEmpty()) continue;
                    auto& uses = (*FTextUses)[token.Macro];
                    auto at = named.constFind(token.Macro);
                    if (at == named.cend()) {
                        at = named.insert(token.Macro, qsizetype(uses.size()));
                        uses.push_back({&statement, {}});
                    }
                    std::vector<int>& strings = uses[size_t(*at)].second;
                    // Tokens of one value share its element, so only a change of element adds a
                    // new entry.
                    if (string && (strings.empty() || strings.back() != value.Element)) strings.push_back(value.Element);
                }
            }
        }
    }
    std::vector<std::pair<TCustomResourceItem*, QString>> uses;
    // Climbs to the top-level item, skips null (a made item since destroyed, or no string list for
    // a language), and adds each (item, element) pair once.
    const auto add = [&uses](TCustomResourceItem* Item, const QString& Element) {
        while (Item && Item->Parent()) Item = Item->Parent();
        const std::pair<TCustomResourceItem*, QString> use{Item, Element};
        if (Item && std::find(uses.begin(), uses.end(), use) == uses.end()) uses.push_back(use);
    };
    std::optional<TRCStringIndex> strings;
    std::optional<QHash<uint16_t, TCustomResourceItem*>> tables; // by language
    // value() returns a copy of the statement list, or an empty list for an unknown symbol.
    for (const auto& [statement, ids] : FTextUses->value(Symbol)) {
        if (!statement->StringTable) {
            for (const QPointer<TCustomResourceItem>& made : statement->Made) add(made.data(), QString());
            continue;
        }
        // A string table's statements make blocks that the module's table of their language takes: each
        // string named by its ID as the table now names it (as read where it is gone).
        if (!tables) {
            tables.emplace();
            for (TCustomResourceItem* item : *Module.Items())
                if (!item->Parent() && qobject_cast<TStringListResourceItem*>(item)) tables->insert(item->Language(), item);
            strings.emplace(&Module);
        }
        // When the statement uses the macro only outside string texts, ids is empty and every
        // string place of the statement counts, each with an empty element.
        const QSet<int> named(ids.begin(), ids.end());
        for (const TRCSourceString& place : statement->Strings) {
            if (!named.isEmpty() && !named.contains(int(place.Id))) continue;
            QString id;
            if (!named.isEmpty()) {
                const TResourceStringsString* string = strings->Find(place.Language, place.Id);
                // The string's current ID text when it is found by language and read ID. Otherwise
                // the read name, or else the number: a place read as 101 with no name and no
                // string gives "101".
                id = string ? string->ID()->ID() : place.ReadName.isEmpty() ? QString::number(place.Id) : place.ReadName;
            }
            // With no string list for that language, value() gives null and add skips it.
            add(tables->value(place.Language), id);
        }
    }
    return uses;
}

namespace {
const TRCScriptSource* ScriptSourceOf(const TCustomResourceItem* Item)
{
    // Null when the item has no module or its module was not read from a script, so the callers
    // below fall back to their defaults.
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
    // Items not read from a script count as edited only through Modified.
    return source ? source->Edited(Item) : Item->Modified();
}

void NoteRCCopy(TCustomResourceItem* Original, TCustomResourceItem* Copy)
{
    auto* source = Original && Original->Module() ? dynamic_cast<TRCScriptSource*>(Original->Module()->ReadSource()) : nullptr;
    if (!source || !Copy) return;
    // Drops pairs whose original or copy has gone, so the list does not grow with dead entries
    // before the new pair is added.
    std::erase_if(source->Copies, [](const auto& Entry) { return !Entry.first || !Entry.second; });
    source->Copies.emplace_back(Copy, Original);
}

const rc::TSourceText* TRCScriptSource::SourceText(int File) const
{
    // An out-of-range index returns null without caching anything.
    if (File < 0 || size_t(File) >= FilePaths.size()) return nullptr;
    if (const auto found = FSourceTexts.constFind(File); found != FSourceTexts.cend()) return found->get();
    const auto text = Texts.constFind(FilePaths[size_t(File)]);
    std::shared_ptr<rc::TSourceText> source;
    // Without kept bytes or pieces the cached value is null, so a missing text is not looked for
    // again.
    if (text != Texts.cend() && size_t(File) < FilePieces.size())
        source = std::make_shared<rc::TSourceText>(*text, FilePieces[size_t(File)]);
    FSourceTexts.insert(File, source);
    return source.get();
}

// The header where new symbols for the item go: the own header of the file holding the item's
// statement. An item no statement made uses the last string-table statement of its language. With
// neither, the result is null.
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

QString TRCScriptSource::NewSymbolsFileRefusal(const TResourceSymbolFile* File) const
{
    const QString path = File ? File->DiskState().FileName : QString();
    // Only a read-only project file is refused; a null file or a file with no path gives no
    // refusal.
    if (path.isEmpty() || !IsRCReadOnlyProjectFile(path)) return {};
    return Format(QStringLiteral("\"%s\", a read-only file: the program does not write it"), {QFileInfo(path).fileName()});
}

const TRCScriptSource::TIndex& TRCScriptSource::Index() const
{
    // Built once, from the statements as read; later calls return the same index.
    if (FIndex) return *FIndex;
    auto index = std::make_unique<TIndex>();
    // Build-only statements are indexed first, so an item that a build-only statement and a plain
    // statement both made maps to the build-only one.
    for (const TRCSourceStatement& statement : BuildOnlyStatements)
        for (const QPointer<TCustomResourceItem>& made : statement.Made)
            if (made) index->MadeBy.insert(made.data(), &statement);
    for (const TRCSourceStatement& statement : Statements) {
        for (const QPointer<TCustomResourceItem>& made : statement.Made)
            if (made && !index->MadeBy.contains(made.data())) index->MadeBy.insert(made.data(), &statement);
        if (!statement.StringTable) continue;
        QSet<uint16_t> languages;
        for (const TRCSourceString& string : statement.Strings) languages.insert(string.Language);
        // A string-table statement is listed once under each language among its strings, in
        // statement order.
        for (uint16_t language : languages) index->StringsBy[language].push_back(&statement);
    }
    FIndex = std::move(index);
    return *FIndex;
}

namespace {
// Statements and BuildOnlyStatements of Source.
std::vector<const TRCSourceStatement*> AllStatements(const TRCScriptSource& Source)
{
    std::vector<const TRCSourceStatement*> statements;
    statements.reserve(Source.Statements.size() + Source.BuildOnlyStatements.size());
    for (const std::vector<TRCSourceStatement>* of : {&Source.Statements, &Source.BuildOnlyStatements})
        for (const TRCSourceStatement& statement : *of) statements.push_back(&statement);
    return statements;
}
} // namespace

const TRCValueIndex& TRCScriptSource::ValueIndex() const
{
    // Built once from all statements, plain and build-only.
    if (!FValueIndex) FValueIndex = std::make_unique<TRCValueIndex>(AllStatements(*this));
    return *FValueIndex;
}

const std::vector<const rc::TValuePlace*>& TRCScriptSource::DefinitionUsers(int DefFile, int DefOffset) const
{
    // Returned for unknown keys, so the result is always a valid reference.
    static const std::vector<const rc::TValuePlace*> none;
    if (!FDefinitionUsers) {
        auto index = std::make_unique<QHash<std::pair<int, int>, std::vector<const rc::TValuePlace*>>>();
        for (const TRCSourceStatement* statement : AllStatements(*this))
            for (const rc::TValuePlace& value : statement->Values) {
                // A value once per definition, however many of its tokens that gives.
                std::pair<int, int> last{-1, -1};
                // last skips runs of tokens from one definition, and the back() check stops the
                // same value being added twice. For example, tokens defined at (3,10), (3,10) and
                // (3,20) add the value once under each of the two keys.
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

// Fields whose value names an element rather than giving it text or a number: whole entries,
// "name", and any field ending in "id", such as "string.id".
bool RCValueNamesElement(const QString& Field)
{
    static const QSet<QString> whole{QStringLiteral("control"), QStringLiteral("item"), QStringLiteral("accel"), QStringLiteral("string"),
                                     QStringLiteral("value"), QStringLiteral("toolbar.entry")};
    return whole.contains(Field) || Field == QLatin1String("name") || Field.endsWith(QLatin1String("id"));
}

const std::vector<TRCScriptSource::TNamedDefinitionUse>& TRCScriptSource::NamedDefinitionUses(const QString& Name) const
{
    static const std::vector<TNamedDefinitionUse> none;
    if (!FNamedDefinitionUses) {
        auto index = std::make_unique<QHash<QString, std::vector<TNamedDefinitionUse>>>();
        // The name each #define line defines, read once per line: the line up to the first token used from it.
        static const QRegularExpression defined(QStringLiteral("^\\s*#\\s*define\\s+([A-Za-z_][A-Za-z0-9_]*)"));
        QHash<std::pair<int, int>, QString> names;
        // Reads the #define line from its start up to the token's definition offset and matches
        // the defined name. For example, for "#define IDC_OK 1", the token "1" gives the text
        // "#define IDC_OK ", and so the name IDC_OK. The result, empty when the line does not
        // match, is cached per line.
        const auto nameOf = [&](const rc::TTokenPlace& Token) {
            const TRCMacroUse use = MacroUse(Token);
            const std::pair<int, int> line{use.DefFile, use.DefLine};
            const auto found = names.constFind(line);
            if (found != names.cend()) return *found;
            const rc::TSourceText* text = SourceText(use.DefFile);
            QString name;
            if (text)
                if (const QRegularExpressionMatch match = defined.match(text->Text(use.DefLine, Token.DefOffset - use.DefLine)); match.hasMatch())
                    name = match.captured(1);
            names.insert(line, name);
            return name;
        };
        for (const TRCSourceStatement* statement : AllStatements(*this))
            for (const rc::TValuePlace& value : statement->Values) {
                // Identifier fields are not counted as uses here, as in TextUseElements.
                if (RCValueNamesElement(value.Field)) continue;
                for (const rc::TTokenPlace& token : value.Tokens) {
                    // Composed tokens count: a part's #define feeds the value it composes.
                    if (token.DefFile < 0) continue;
                    const QString name = nameOf(token);
                    if (name.isEmpty()) continue;
                    // The first token of the value that the name gives.
                    std::vector<TNamedDefinitionUse>& uses = (*index)[name];
                    // Consecutive tokens of one value under the same name give one entry, pointing
                    // at its first token.
                    if (uses.empty() || uses.back().Value != &value) uses.push_back({statement, &value, &token});
                }
            }
        FNamedDefinitionUses = std::move(index);
    }
    const auto found = FNamedDefinitionUses->constFind(Name);
    return found == FNamedDefinitionUses->cend() ? none : *found;
}

const TRCSourceStatement* TRCScriptSource::StatementOf(const TCustomResourceItem* Item) const
{
    // MadeBy is keyed by raw pointer. Checking the statement's Made list, whose guarded pointers
    // go null when an item is destroyed, stops a new item at a reused address from matching.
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
    // Returns the shared empty list for a language with no string-table statement.
    const auto found = Index().StringsBy.constFind(Language);
    return found == Index().StringsBy.cend() ? none : *found;
}

std::optional<QByteArray> TRCScriptSource::ReadBytes(const QString& File) const
{
    // The path is cleaned and made absolute before lookup, so keys are found only if they were
    // stored in that form. The script's own texts are tried before header bytes.
    const QString path = QDir::cleanPath(QFileInfo(File).absoluteFilePath());
    if (const auto text = Texts.constFind(path); text != Texts.cend()) return *text;
    if (const auto header = HeaderBytes.constFind(path); header != HeaderBytes.cend()) return *header;
    return std::nullopt;
}

bool TRCScriptSource::Edited(const TCustomResourceItem* Item) const
{
    // An item is edited if it is modified now, or if ItemsSavedElsewhere marked it and the guarded
    // pointer still holds that same item.
    if (Item->Modified()) return true;
    const auto found = FEditedBeforeSave.constFind(Item);
    return found != FEditedBeforeSave.cend() && found->data() == Item;
}

void TRCScriptSource::ItemsSavedElsewhere(const std::vector<TCustomResourceItem*>& Marked)
{
    // Marks are kept across the item's own modified flag being cleared.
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

QString RCNotWrittenReason(const QString& File, const QString& Script)
{
    // The checks run in order, most specific first: read-only, then a project file outside the
    // script's folder, then the general case.
    if (IsRCReadOnlyProjectFile(File)) return QStringLiteral("the file is read-only");
    if (!Script.isEmpty() && IsRCProjectFile(File) && !RCInProjectFolder(File, Script))
        return QStringLiteral("it stands outside the script's folder, shared with other projects, and the program does not write it");
    return QStringLiteral("the program does not write that file");
}

QString RCNotWrittenFile(const QString& File)
{
    return IsRCReadOnlyProjectFile(File) ? QStringLiteral("a read-only file") : QStringLiteral("a file the program does not write");
}

QString RCRefusalText(const QString& What, const QString& File, const QString& Why)
{
    // For example, "dialog", "/p/app.rc" and "the file is read-only" give: The dialog resource is
    // made by "app.rc": the file is read-only.
    return QStringLiteral("The %1 resource is made by \"%2\": %3.").arg(What, QFileInfo(File).fileName(), Why);
}

// Builds the source from the compile result, taking each file's text from Overlay first, then from
// the compiled bytes, then from disk. Paths beginning with ':' are never kept. Returns null when a
// statement points at a file index out of range or when the script's text cannot be read. The file
// pieces and values are moved out of Compiled.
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
    // When several items share a record key, the first in module order is the one matched.
    QHash<QString, TCustomResourceItem*> items;
    for (TCustomResourceItem* item : *Module->Items())
        if (!items.contains(rcmodule::RecordKey(item->ResourceType(), item->Name(), item->Language())))
            items.insert(rcmodule::RecordKey(item->ResourceType(), item->Name(), item->Language()), item);
    const TRCStringIndex stringIndex(Module);
    for (rc::TStatementPlace& place : Compiled.Statements) {
        AnswerWhileBusy();
        // Statements that made no resource and no string are not kept.
        if (place.Resources.empty() && place.Strings.empty()) continue;
        if (place.File < 0 || size_t(place.File) >= source->FilePaths.size()) return nullptr;
        TRCSourceStatement statement;
        statement.File = source->FilePaths[size_t(place.File)];
        // A path is cut at its first NUL character.
        if (const qsizetype zero = statement.File.indexOf(QChar(0)); zero >= 0) statement.File.truncate(zero);
        statement.FirstLine = place.FirstLine;
        statement.LastLine = place.LastLine;
        statement.Language = place.Language;
        statement.WholeLines = place.WholeLines;
        statement.StringTable = place.StringTable;
        for (const rc::TResourceHeader& made : place.Resources) {
            // Headers with no matching item are skipped, so Made may be shorter than Resources.
            // ReadAs and ReadData are filled in the same steps, so they stay parallel to Made.
            TCustomResourceItem* item = items.value(rcmodule::RecordKey(rcmodule::ResourceIdentOf(made.Type), rcmodule::ResourceIdentOf(made.Name), made.Language));
            if (!item) continue;
            statement.Made.emplace_back(item);
            statement.ReadAs.push_back({RCItemIDText(item), item->Language(), item->Filename()});
            // An item without loaded data is recorded with empty bytes.
            statement.ReadData.push_back(item->HasLoadedData() ? item->LoadedData() : QByteArray());
        }
        for (const rc::TStringPlace& string : place.Strings)
            statement.Strings.push_back(RCSourceString(string, string.FirstLine, string.LastLine, stringIndex));
        statement.Values = std::move(place.Values);
        statement.First = place.First;
        statement.Last = place.Last;
        // Each file's text is read once, the first time a statement names it.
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
                // Files whose text is already held, such as the script, are not read again.
                if (file.startsWith(QLatin1Char(':')) || source->Texts.contains(file)) continue;
                const TResourceSymbolFile* symbols = RCSymbolFileAt(Module->SymbolFile(), file);
                if (const std::optional<QByteArray> text = readText(file)) {
                    source->Texts.insert(file, *text);
                    // The text is kept for any readable file, but it becomes a symbol header only
                    // when its symbol file is writable and visible.
                    if (symbols && !symbols->ReadOnly() && !symbols->Hidden()) source->SymbolHeaders.insert(file);
                }
            }
    TResourceSymbols* symbols = Module->Symbols();
    source->Symbols.reserve(symbols->Count());
    // The symbol names known at read time.
    for (int i = 0; i < symbols->Count(); ++i) source->Symbols.insert(symbols->Items(i)->Symbol());
    // Other files in the script's folder that the compile read keep their compiled bytes as header
    // bytes. These come only from the compile, never from Overlay or disk.
    for (const QString& file : source->Files())
        if (!source->Texts.contains(file) && compiled.contains(file)) source->HeaderBytes.insert(file, compiled.value(file));
    // The script's own text is required even when no statement was kept; without it there is no
    // source.
    if (!source->Texts.contains(source->ScriptFile)) {
        const std::optional<QByteArray> text = readText(source->ScriptFile);
        if (!text) return nullptr;
        source->Texts.insert(source->ScriptFile, *text);
    }
    return source;
}


// --- Writing into the text as read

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

// Little-endian UTF-16, two bytes per unit, with no byte order mark.
QByteArray RCUtf16Bytes(const QString& Text)
{
    QByteArray bytes;
    bytes.reserve(Text.size() * 2);
    for (QChar c : Text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

bool RCTextUsesCRLF(const QByteArray& Bytes)
{
    // As TRCTextLines reads it, without splitting the file: a line ended by CR LF, or no line end at all.
    const bool utf16 = Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE;
    // 8-bit text is CRLF if it holds any CR LF or no LF at all.
    if (!utf16) return Bytes.contains("\r\n") || !Bytes.contains('\n');
    bool sawLF = false;
    for (qsizetype i = 2; i + 1 < Bytes.size(); i += 2) {
        if (Bytes[i] != '\n' || Bytes[i + 1] != '\0') continue;
        // i >= 4 keeps the carriage return check after the byte order mark; one CR LF is enough to
        // answer true.
        if (i >= 4 && Bytes[i - 2] == '\r' && Bytes[i - 1] == '\0') return true;
        sawLF = true;
    }
    return !sawLF;
}

// The language of the most statements in the script file itself that made items or strings. With
// none, the answer is DefaultLanguage. The strict comparison keeps the language that reached a
// count first: with statements A, B, B after default D, main becomes A, stays A on the first B,
// and becomes B on the second.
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
    // A made item that is gone, or that is absent from Present, counts as changed.
    if (!item || !Present.count(item)) return true;
    // A child is written by its parent: the parent's change is the one that counts.
    if (item->Parent()) return false;
    const TRead& read = ReadAs[Index];
    // Otherwise the item has changed when it was edited or its language, ID text or filename
    // differs from how it was read.
    return Source.Edited(item) || item->Language() != read.Language || RCItemIDText(item) != read.Name ||
           item->Filename() != read.Filename;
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
