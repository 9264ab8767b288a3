#include "RcEditCheck.h"

#include "RcDefinitionsAsSaved.h"

#include "RcDefinitionEdit.h"
#include "RcNumbers.h"
#include "RcProjectFiles.h"
#include "RcScriptSource.h"
#include "RcStringTableTokenWriter.h"
#include "RcTokenEdits.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesItemItems.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QDataStream>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace {

const char* const SEditRefused = "Not changed: %s";
const char* const SSharesLines = "its statement shares lines with others";
const char* const SMacroNotWritten = "%0:s takes its text from %1:s, defined in \"%2:s\", %3:s";
const char* const SSharedDefinition =
    "%0:s gives other values too (%1:s).\n\n"
    "Yes changes its definition: those values change with %2:s. No changes only %2:s%3:s. Cancel leaves it as it was.";
// Several #defines changed by one edit (parts of a composed version typed at once): each resource named
// once with the values they give.
const char* const SSharedDefinitions =
    "%0:s give other values too (%1:s).\n\n"
    "Yes changes their definitions: those values change with %2:s. No changes only %2:s%3:s. Cancel leaves it as it was.";
// A value only some of those #defines give, after its label.
const char* const SGivenBy = " from %s";
const char* const SVersionBlockNotWritten =
    "a script's version information holds the blocks \"StringFileInfo\" and \"VarFileInfo\" alone, not \"%s\"";
const char* const SAcceleratorBytesNotWritten =
    "a script's accelerator table cannot hold entry %s as typed: its statement writes that entry with other bytes";
const char* const SDefinitionNotWritten = "the definition cannot be written with the values it gives";
const char* const SSymbolFeedsValues = "%0:s gives %1:s, which would not follow its new value; change that value in its editor";
const char* const SSharedDefinitionOnly =
    "%2:s is written in \"%3:s\", %4:s, with its text from %0:s, which gives other "
    "values too (%1:s).\n\n"
    "Yes changes the definition of %0:s: those values change with %2:s. No and Cancel leave it as it was.";
// A value typed back to what its #define gives, which other values no longer hold (an undo after a save).
const char* const SDefinitionTypedBack =
    "%0:s gives other values too (%1:s), which hold what %2:s held before.\n\n"
    "Yes changes them with %2:s: they take what %0:s gives. No leaves them as they are, each written where its "
    "statement uses %3:s. Cancel leaves it as it was.";
const char* const SDefinitionTypedBackOnly =
    "%0:s gives other values too (%1:s), which hold what %2:s held before.\n\n"
    "Yes changes them with %2:s: they take what %0:s gives. No and Cancel leave it as it was.";
const char* const SSharedDefinitionTextOnly =
    "%0:s gives other values too (%1:s), and its definition cannot take the edit: %3:s.\n\n"
    "Yes changes only %2:s%4:s; No and Cancel leave it as it was.";
// What "only this value" writes, after the value's name: the text written in place of the macro's use, or
// (where not known) where it goes.
const char* const SUseBecomes = ": the statement then says %0:s where it says %1:s now";
const char* const SWrittenAtUse = ", written where the statement uses %s";

TRCSharedDefinitionQuestion& sharedQuestion()
{
    static TRCSharedDefinitionQuestion question;
    return question;
}

const TRCScriptSource* SourceOf(const TCustomResourceItem* Item)
{
    TCustomResourceModule* module = Item->Module();
    return module ? dynamic_cast<const TRCScriptSource*>(module->ReadSource()) : nullptr;
}

TCustomStringResourceItem* StringTable(TCustomResourceItem* Item)
{
    if (!Item->ResourceTypeIsInteger() || Item->ResourceTypeInteger() != RT_STRING) return nullptr;
    return qobject_cast<TCustomStringResourceItem*>(Item);
}

// Whether the file may be written, asked once per check. Kept: a file whose text stays as read (that of
// a statement only a build compiles). Script: a file outside the script's folder tree (shared with other
// projects) is not written, as the save decides.
class TWritable {
public:
    explicit TWritable(QString Kept = QString(), QString Script = QString()) : FKept(std::move(Kept)), FScript(std::move(Script)) {}
    bool operator()(const QString& File)
    {
        const auto found = FKnown.constFind(File);
        if (found != FKnown.cend()) return *found;
        const bool writable = File != FKept && IsRCProjectFile(File) && (FScript.isEmpty() || RCInProjectFolder(File, FScript));
        FKnown.insert(File, writable);
        return writable;
    }
    std::function<bool(const QString&)> Function()
    {
        return [this](const QString& File) { return (*this)(File); };
    }

private:
    QString FKept, FScript;
    QHash<QString, bool> FKnown;
};

// A dialog's coordinate fields by their names in the statement's values, as the pane names them.
const QHash<QString, QString>& CoordinateNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("x"), QStringLiteral("Left")},           {QStringLiteral("y"), QStringLiteral("Top")},
        {QStringLiteral("cx"), QStringLiteral("Width")},         {QStringLiteral("cy"), QStringLiteral("Height")},
        {QStringLiteral("control.x"), QStringLiteral("Left")},   {QStringLiteral("control.y"), QStringLiteral("Top")},
        {QStringLiteral("control.cx"), QStringLiteral("Width")}, {QStringLiteral("control.cy"), QStringLiteral("Height")}};
    return names;
}

// Whether a value of Statement that Of takes takes a token from a macro.
bool UsesMacros(const TRCSourceStatement& Statement, const std::function<bool(const QString& Field)>& Of)
{
    for (const rc::TValuePlace& value : Statement.Values)
        if (Of(value.Field))
            for (const rc::TTokenPlace& token : value.Tokens)
                if (token.DefFile >= 0) return true;
    return false;
}
bool UsesMacros(const TRCSourceStatement& Statement, const QString& Field)
{
    return UsesMacros(Statement, [&](const QString& Of) { return Of == Field; });
}

const char* const SDefinedReadOnly = "%s is defined in \"%s\", a read-only file: the program does not write it.";

[[noreturn]] void Refuse(const QString& What, const QString& File, const QString& Why)
{
    throw Exception(Format(QString::fromLatin1(SEditRefused), {RCRefusalText(What, File, Why)}));
}

QString ItemIDText(TCustomResourceItem* Item) { return Item->LocalID() ? Item->LocalID()->ID() : Item->NameAsString(); }

QString ResourceNames(const TRCSourceStatement& Statement)
{
    QStringList names;
    for (const TRCSourceStatement::TRead& read : Statement.ReadAs) names << read.Name;
    return names.join(QStringLiteral(", "));
}

// The values of Statement named to the person, after the resource they belong to ("Version info 1: ...").
QString StatementLabel(const TRCSourceStatement& Statement, const QStringList& Values)
{
    const TCustomResourceItem* item = Statement.Made.empty() ? nullptr : Statement.Made.front().data();
    const uint16_t type = item && item->ResourceTypeIsInteger() ? item->ResourceTypeInteger() : 0;
    QString kind = type == RT_VERSION ? QStringLiteral("Version info")
                   : type == RT_DIALOG ? QStringLiteral("Dialog")
                   : type == RT_MENU  ? QStringLiteral("Menu")
                                      : QString();
    if (Statement.StringTable) return QStringLiteral("String table: ") + Values.join(QStringLiteral(", "));
    if (kind.isEmpty()) return ResourceNames(Statement) + QStringLiteral(": ") + Values.join(QStringLiteral(", "));
    return kind + QLatin1Char(' ') + ResourceNames(Statement) + QStringLiteral(": ") + Values.join(QStringLiteral(", "));
}

// A literal token's text without its L and quotes (a key as the script names it).
QString Unquoted(const QString& Literal)
{
    QString text = Literal;
    if (text.startsWith(QLatin1Char('L')) || text.startsWith(QLatin1Char('l'))) text.remove(0, 1);
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) text = text.mid(1, text.size() - 2);
    return text;
}

// Controls of one statement alike in ID and text, told apart by their order among them: each statement's
// controls looked at once, however many of its values are named.
class TAlikeControls {
public:
    explicit TAlikeControls(const TRCScriptSource& Source) : FSource(Source) {}
    // The order word of control Element among those of Statement alike with it ("first", "second"); empty
    // where no other control is alike.
    QString Order(const TRCSourceStatement& Statement, int Element)
    {
        auto found = FOrders.find(&Statement);
        if (found == FOrders.end()) found = FOrders.emplace(&Statement, Orders(Statement)).first;
        return Element >= 0 && size_t(Element) < found->second.size() ? found->second[size_t(Element)] : QString();
    }

private:
    std::vector<QString> Orders(const TRCSourceStatement& Statement) const
    {
        const auto text = [&](const char* Field, int Element) {
            QString spelled;
            if (const rc::TValuePlace* value = FSource.ValueIndex().Find(Statement, QString::fromLatin1(Field), Element))
                for (const rc::TTokenPlace& token : value->Tokens) spelled += token.Text + QChar(0);
            return spelled;
        };
        std::vector<QString> keys;
        for (int element = 0; FSource.ValueIndex().Find(Statement, QStringLiteral("control"), element); ++element)
            keys.push_back(text("control.id", element) + QChar(1) + text("control.text", element));
        QHash<QString, int> counts, seen;
        for (const QString& key : keys) ++counts[key];
        static const char* const words[] = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth"};
        std::vector<QString> orders(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            if (counts.value(keys[i]) < 2) continue;
            const int n = seen[keys[i]]++;
            orders[i] = n < 10 ? QString::fromLatin1(words[n]) : QStringLiteral("%1th").arg(n + 1);
        }
        return orders;
    }

    const TRCScriptSource& FSource;
    std::map<const TRCSourceStatement*, std::vector<QString>> FOrders;
};

// How a value is named to the person: a version field by its keyword, a version string by its key, a
// string by its ID, a control's coordinate by the control's ID (with its order among controls alike in ID
// and text, where Alike is given). Owner: the statement that holds it (null where none of the source does).
QString ValueLabel(const TRCScriptSource& Source, const rc::TValuePlace& Value, const TRCSourceStatement*& Owner, TAlikeControls* Alike = nullptr)
{
    const TRCSourceStatement* owner = StatementHolding(Source, Value);
    const QString field = Value.Field.section(QLatin1Char('.'), 0, 0);
    QString label = field.toUpper();
    // Another value of the owner's, of one token: found in the index, however many values it holds.
    const auto oneToken = [&](const QString& Field, int Element) -> const rc::TTokenPlace* {
        const rc::TValuePlace* other = owner ? Source.ValueIndex().Find(*owner, Field, Element) : nullptr;
        return other && other->Tokens.size() == 1 ? &other->Tokens.front() : nullptr;
    };
    if (owner && field == QLatin1String("value")) {
        const int index = Value.Field == QLatin1String("value.item") ? Value.Element / 65536 : Value.Element;
        if (const rc::TTokenPlace* key = oneToken(QStringLiteral("value.key"), index)) label = QLatin1Char('"') + Unquoted(key->Text) + QLatin1Char('"');
    } else if (field == QLatin1String("string")) {
        // By the name the script gives its ID, where it gives one.
        label = QStringLiteral("string %1").arg(Value.Element);
        if (const rc::TTokenPlace* id = oneToken(QStringLiteral("string.id"), Value.Element); id && !id->Macro.isEmpty())
            label = QStringLiteral("string ") + id->Macro;
    } else if (const auto coordinate = CoordinateNames().constFind(Value.Field); coordinate != CoordinateNames().cend()) {
        // A control's by its ID as the statement writes it (its text where it has none).
        label = *coordinate;
        const rc::TTokenPlace* named = nullptr;
        if (Value.Element >= 0) named = oneToken(QStringLiteral("control.id"), Value.Element);
        if (!named && Value.Element >= 0) named = oneToken(QStringLiteral("control.text"), Value.Element);
        const QString order = named && Alike && owner ? Alike->Order(*owner, Value.Element) : QString();
        if (named) label += QStringLiteral(" of ") + (order.isEmpty() ? QString() : QStringLiteral("the ") + order + QLatin1Char(' ')) +
                            (named->Macro.isEmpty() ? named->Text : named->Macro);
    }
    Owner = owner;
    return label;
}

// Names as a person lists them: "A", "A and B", "A, B and C".
QString Listed(const QStringList& Names)
{
    if (Names.size() < 2) return Names.join(QString());
    return Names.mid(0, Names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + Names.back();
}

// The values named by the resources that hold them, each after its own resource's kind and name.
QString ValuesLabel(const TRCSourceStatement& Own, const std::vector<std::pair<const TRCSourceStatement*, QString>>& Values)
{
    std::vector<const TRCSourceStatement*> owners;
    for (const auto& [owner, label] : Values)
        if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
    QStringList parts;
    for (const TRCSourceStatement* owner : owners) {
        QStringList labels;
        for (const auto& [of, label] : Values)
            if (of == owner) labels << label;
        parts << StatementLabel(owner ? *owner : Own, labels);
    }
    return parts.join(QStringLiteral("; "));
}

QString VersionValueAt(const TVersionResourceItem* Version, const TRCStatementText& Text, const rc::TTokenPlace& Use);

// The edit that writes over a macro's use (null where none of the edits does).
const TRCTextEdit* EditOver(const TRCStatementText& Text, const rc::TTokenPlace& Use)
{
    const QString path = Text.FilePath(Use.File);
    for (const TRCTextEdit& edit : Text.Edits())
        if (edit.File == path && edit.Length > 0 && Use.Offset < edit.Offset + edit.Length && edit.Offset < Use.Offset + Use.Length)
            return &edit;
    return nullptr;
}

// What an edit writes over a macro's use (RCUseAnswer's form): the text of the token edit there; where the
// statement is written whole instead, the text the version value holding the use now has.
QString WrittenAt(TCustomResourceItem* Item, const TRCStatementText& Text, const rc::TTokenPlace& Use)
{
    auto* version = qobject_cast<TVersionResourceItem*>(Item);
    if (const TRCTextEdit* edit = EditOver(Text, Use)) {
        // A text that keeps names of part macros (a composed version) is neither one literal nor
        // numbers: answered by what the version gives there.
        static const QRegularExpression names(QStringLiteral("[A-Za-z_]"));
        const QString answer = RCUseAnswer(edit->Text, uint32_t(Text.CodePageAt(Use.File, Use.Offset)));
        if (!version || answer != edit->Text.trimmed() || !names.match(answer).hasMatch()) return answer;
    }
    return version ? VersionValueAt(version, Text, Use) : QString();
}

// What the version value holding the macro's use Use gives in Version (RCUseAnswer's form): a string's
// text, numbers in decimal between commas.
QString VersionValueAt(const TVersionResourceItem* Version, const TRCStatementText& Text, const rc::TTokenPlace& Use)
{
    const auto holds = [&](const rc::TValuePlace& Value) {
        return std::any_of(Value.Tokens.begin(), Value.Tokens.end(), [&](const rc::TTokenPlace& Token) { return Token.File == Use.File && Token.Offset == Use.Offset; });
    };
    for (const rc::TValuePlace& value : Text.Statement().Values) {
        const QString field = value.Field.section(QLatin1Char('.'), 0, 0);
        if (holds(value) && field == QLatin1String("fileversion")) return VersionToStr(Version->FileVersion(), QLatin1Char(','));
        if (holds(value) && field == QLatin1String("productversion")) return VersionToStr(Version->ProductVersion(), QLatin1Char(','));
    }
    for (const rc::TValuePlace* item : Text.FindAll(QStringLiteral("value.item"))) {
        if (!holds(*item)) continue;
        const rc::TValuePlace* key = Text.Find(QStringLiteral("value.key"), rc::VersionItemValue(item->Element));
        if (!key || key->Tokens.size() != 1) return QString();
        for (int i = 0; i < Version->Strings()->Count(); ++i)
            if (Version->Strings()->Items(i)->Key() == Unquoted(key->Tokens.front().Text)) return Version->Strings()->Items(i)->Value();
    }
    return QString();
}

// Whether the version value holding Use was written over by the person's answer when the change under way
// started: states given back (an undo) are not checked, so an answer that went back with them lapses here.
// True where the item's start is not known.
bool WrittenOverAtStart(TCustomResourceItem* Item, const TRCScriptSource& Source, const TRCStatementText& Text, const rc::TTokenPlace& Use)
{
    if (!qobject_cast<TVersionResourceItem*>(Item)) return true;
    const TResourceItemPtr before = ItemAtChangeStart(Item, Source);
    const auto* was = qobject_cast<const TVersionResourceItem*>(before.get());
    return !was || Source.AnsweredThisValue(Use, VersionValueAt(was, Text, Use));
}

// Whether Value, named as a value of Edited is, is another element's coordinate: a control alike in ID and
// text, which takes the definition apart from the one written over.
bool OtherElementAlike(const rc::TValuePlace& Value, const std::vector<const rc::TValuePlace*>& Edited)
{
    return CoordinateNames().contains(Value.Field) && std::none_of(Edited.begin(), Edited.end(), [&](const rc::TValuePlace* Written) {
               return Written->Element == Value.Element && Written->Field == Value.Field;
           });
}

// Asks before an edit that writes over Uses, macro tokens whose #define gives other values too: the
// definition changes (the other values it gives with it, the item's and other resources': the change made
// is returned, and the item is to be checked again), or only this value where the statement uses the macro
// (the others keep the macro's value); Cancel raises EAbort.
// NotWritten: the file of a statement the program does not write, where only the definition may take the
// edit (never asked where it cannot).
std::unique_ptr<TRCDefinitionEdit> AskShared(TCustomResourceItem* Item, const TRCScriptSource& Source, TRCStatementText& Text, const TRCSourceStatement& Statement,
               const std::vector<const rc::TTokenPlace*>& Uses, const QString& NotWritten = QString())
{
    std::set<TRCMacroUse> asked;
    for (const rc::TTokenPlace* use : Uses) {
        // A macro's tokens share the place of its name where the statement uses it (and the macros one
        // macro of statements names share the place of its name: their #defines tell them apart).
        const TRCMacroUse definition = Source.MacroUse(*use);
        // Answered for this edit (redone) before: not asked again; another edit of the value is.
        const QString written = WrittenAt(Item, Text, *use);
        if (asked.contains(definition)) continue;
        // An answer given before holds for the value written over since (this check, or the change
        // started with it so): after an undo, the same value typed again is asked about again.
        const bool answeredBefore = Source.AnsweredThisValue(*use, written) &&
                                    (Source.Answers.AnsweredInThisCheck.contains(definition) || WrittenOverAtStart(Item, Source, Text, *use));
        if (answeredBefore || (Source.Answers.SharedDefinitionsStanding.contains(definition) && WrittenOverAtStart(Item, Source, Text, *use))) {
            Source.AnswerThisValue(*use, written);
            continue;
        }
        asked.insert(definition);
        // The definition chosen now: an answer given for this text before (an undo since) lapses, so that
        // the writer no longer writes it over the use.
        const auto forgetEarlierAnswer = [&] {
            if (const auto earlier = Source.Answers.SharedDefinitionsAnswered.find(definition); earlier != Source.Answers.SharedDefinitionsAnswered.end())
                earlier->second.removeAll(written);
            Source.Answers.SharedDefinitionsStanding.erase(definition);
        };
        auto road = std::make_unique<TRCDefinitionEdit>(Item, Text, *use);
        const bool offered = road->Why().isEmpty();
        // Every #define the definition road changes (several parts typed at once), each with the values
        // it gives but those typed.
        std::vector<rc::TTokenPlace> definitions{*use};
        if (offered)
            for (const rc::TTokenPlace& other : road->OthersChanged()) definitions.push_back(other);
        QStringList edited, names;
        std::vector<const rc::TValuePlace*> editedValues; // those written over, which edited names
        TAlikeControls alike(Source);
        std::vector<std::pair<const TRCSourceStatement*, QString>> otherValues;
        std::vector<QStringList> givenBy; // by otherValues: the names that give each
        for (const rc::TTokenPlace& definition : definitions) {
            std::vector<std::pair<const TRCSourceStatement*, QString>> its;
            std::vector<const rc::TValuePlace*> itsValues; // the first value each of its names
            for (const rc::TValuePlace* user : Text.DefinitionUsers(definition)) {
                // A value whose use the person chose to write over before no longer takes the definition.
                if (road->Detached(*user)) continue;
                // A control as a whole holds the tokens of its fields, which are named instead.
                if (user->Field == QLatin1String("control")) continue;
                bool writtenOver = false;
                for (const rc::TTokenPlace& token : user->Tokens)
                    writtenOver = writtenOver || (token.File == use->File && token.Offset == use->Offset);
                const TRCSourceStatement* owner = nullptr;
                const QString label = ValueLabel(Source, *user, owner, &alike);
                if (writtenOver) {
                    if (!edited.contains(label)) edited << label;
                    editedValues.push_back(user);
                } else if (std::find(its.begin(), its.end(), std::make_pair(owner, label)) == its.end()) {
                    its.emplace_back(owner, label);
                    itsValues.push_back(user);
                }
            }
            // The statement's own values named as one written over are that value (a version's part and its
            // whole), but for another control's coordinate.
            for (size_t i = its.size(); i-- > 0;)
                if (its[i].first == &Statement && edited.contains(its[i].second) && !OtherElementAlike(*itsValues[i], editedValues))
                    its.erase(its.begin() + std::ptrdiff_t(i));
            if (its.empty()) continue;
            names << DefinedName(Text, definition);
            for (const auto& value : its) {
                const auto found = std::find(otherValues.begin(), otherValues.end(), value);
                if (found == otherValues.end()) {
                    otherValues.push_back(value);
                    givenBy.push_back({names.back()});
                } else if (QStringList& by = givenBy[size_t(found - otherValues.begin())]; !by.contains(names.back())) {
                    by << names.back();
                }
            }
        }
        if (otherValues.empty()) continue;
        const QString others = ValuesLabel(Statement, otherValues);
        if (!NotWritten.isEmpty()) {
            if (!offered) continue;
            const TRCSharedDefinitionQuestion& question = sharedQuestion();
            const QString text = Format(QString::fromLatin1(SSharedDefinitionOnly),
                                        {DefinedName(Text, *use), others, edited.join(QStringLiteral(", ")), QFileInfo(NotWritten).fileName(), RCNotWrittenFile(NotWritten)});
            if (!question || question(text, true) != TRCSharedDefinitionAnswer::Definition) Abort();
            forgetEarlierAnswer();
            road->Apply();
            return road;
        }
        // The use as the statement names it (a composed version's whole macro), and what is written there.
        const QString named = use->Macro.isEmpty() ? DefinedName(Text, *use) : use->Macro;
        const TRCTextEdit* over = EditOver(Text, *use);
        const QString becomes = over ? over->Text.trimmed() : QString();
        const QString atUse = becomes.isEmpty() ? Format(QString::fromLatin1(SWrittenAtUse), {named})
                                                : Format(QString::fromLatin1(SUseBecomes), {becomes, named});
        // Several names: each resource once, a value only some of them give followed by those.
        std::vector<std::pair<const TRCSourceStatement*, QString>> attributed = otherValues;
        for (size_t i = 0; i < attributed.size(); ++i)
            if (givenBy[i].size() < names.size()) attributed[i].second += Format(QString::fromLatin1(SGivenBy), {Listed(givenBy[i])});
        const QString text = offered && names.size() > 1
                                 ? Format(QString::fromLatin1(SSharedDefinitions),
                                          {Listed(names), ValuesLabel(Statement, attributed), edited.join(QStringLiteral(", ")), atUse})
                             : offered ? Format(QString::fromLatin1(SSharedDefinition), {names.front(), others, edited.join(QStringLiteral(", ")), atUse})
                                       : Format(QString::fromLatin1(SSharedDefinitionTextOnly),
                                                {DefinedName(Text, *use), others, edited.join(QStringLiteral(", ")), road->Why(), atUse});
        const TRCSharedDefinitionQuestion& question = sharedQuestion();
        const TRCSharedDefinitionAnswer answer = question ? question(text, offered) : TRCSharedDefinitionAnswer::ThisValue;
        if (answer == TRCSharedDefinitionAnswer::Cancel || (answer == TRCSharedDefinitionAnswer::Definition && !offered)) Abort();
        if (answer == TRCSharedDefinitionAnswer::Definition) {
            forgetEarlierAnswer();
            road->Apply();
            return road;
        }
        Source.AnswerThisValue(*use, written);
        Source.Answers.AnsweredInThisCheck.insert(definition);
        // The other parts typed with it at the same use (stringized in one string, or numbers of one
        // composed version): one answer for all of them, as the use is written whole.
        for (const rc::TTokenPlace* other : Uses)
            if (other != use && other->Composed == use->Composed && other->File == use->File && other->Offset == use->Offset) {
                const TRCMacroUse part = Source.MacroUse(*other);
                Source.AnswerThisValue(*other, WrittenAt(Item, Text, *other));
                Source.Answers.AnsweredInThisCheck.insert(part);
                asked.insert(part);
            }
    }
    return nullptr;
}

// The macro tokens of the statement whose uses the edits write over (not at their #define).
std::vector<const rc::TTokenPlace*> UsesWrittenOver(const TRCStatementText& Text, const TRCSourceStatement& Statement)
{
    std::vector<const rc::TTokenPlace*> uses;
    for (const TRCTextEdit& edit : Text.Edits()) {
        if (edit.Length <= 0) continue;
        for (const rc::TValuePlace& value : Statement.Values)
            for (const rc::TTokenPlace& token : value.Tokens) {
                if (token.DefFile < 0 || token.Macro.isEmpty() || token.Offset < 0) continue;
                if (Text.FilePath(token.File) != edit.File) continue;
                if (token.Offset < edit.Offset + edit.Length && edit.Offset < token.Offset + token.Length) uses.push_back(&token);
            }
    }
    return uses;
}

// The macro tokens of the script's VALUE strings whose text the edit changed (a writer that declines writes
// those lines whole): the uses of #defines of the project written over; with ReadOnly, those of #defines
// that stand in read-only files of the project instead. Since: the item as the change under way started,
// whose strings this change left out (an earlier edit's, which its #define took already).
std::vector<const rc::TTokenPlace*> ChangedVersionStringMacros(TCustomResourceItem* Item, TRCStatementText& Text, bool ReadOnly = false,
                                                               const TVersionResourceItem* Since = nullptr)
{
    std::vector<const rc::TTokenPlace*> uses;
    auto* now = qobject_cast<TVersionResourceItem*>(Item);
    auto* read = now ? qobject_cast<TVersionResourceItem*>(Text.ReadItem(Item)) : nullptr;
    if (!read) return uses;
    const auto holds = [](const TVersionResourceItem* Version, const TVersionInfoString* String) {
        for (int j = 0; j < Version->Strings()->Count(); ++j) {
            const TVersionInfoString* was = Version->Strings()->Items(j);
            if (was->Key() == String->Key() && was->Translation() == String->Translation() && was->Value() == String->Value()) return true;
        }
        return false;
    };
    QSet<QString> changed;
    for (int i = 0; i < now->Strings()->Count(); ++i) {
        const TVersionInfoString* string = now->Strings()->Items(i);
        if (!holds(read, string) && !(Since && holds(Since, string))) changed.insert(string->Key());
    }
    if (changed.isEmpty()) return uses;
    for (const rc::TValuePlace* key : Text.FindAll(QStringLiteral("value.key"))) {
        if (key->Tokens.size() != 1 || !changed.contains(Unquoted(key->Tokens.front().Text))) continue;
        const rc::TValuePlace* item = Text.Find(QStringLiteral("value.item"), rc::VersionItemElement(key->Element, 0));
        if (!item) continue;
        for (const rc::TTokenPlace& token : item->Tokens)
            if (token.DefFile >= 0 && !token.Macro.isEmpty() && token.Offset >= 0 &&
                (ReadOnly ? IsRCReadOnlyProjectFile(Text.FilePath(token.DefFile)) : Text.Writable(token.DefFile)))
                uses.push_back(&token);
    }
    return uses;
}

// The macro tokens of the version numbers the edit changed whose #defines stand in read-only files of the
// project: the writer cannot change them there.
std::vector<const rc::TTokenPlace*> ReadOnlyVersionNumberMacros(TCustomResourceItem* Item, TRCStatementText& Text)
{
    std::vector<const rc::TTokenPlace*> uses;
    auto* now = qobject_cast<TVersionResourceItem*>(Item);
    auto* read = now ? qobject_cast<TVersionResourceItem*>(Text.ReadItem(Item)) : nullptr;
    if (!read) return uses;
    for (const auto& [field, was, is] : {std::make_tuple(QStringLiteral("fileversion"), read->FileVersion(), now->FileVersion()),
                                         std::make_tuple(QStringLiteral("productversion"), read->ProductVersion(), now->ProductVersion())})
        for (int part = 0; part < 4 && was != is; ++part) {
            const int shift = 48 - 16 * part;
            if (((was >> shift) & 0xFFFF) == ((is >> shift) & 0xFFFF)) continue;
            const std::vector<const rc::TValuePlace*> places = Text.FindAll(field + QLatin1Char('.') + QString::number(part));
            if (places.empty()) continue;
            for (const rc::TTokenPlace& token : places.back()->Tokens)
                if (token.DefFile >= 0 && !token.Macro.isEmpty() && IsRCReadOnlyProjectFile(Text.FilePath(token.DefFile))) uses.push_back(&token);
        }
    return uses;
}

// The uses of Statement written over no more by the item as it now stands (Uses are those it writes
// over): the answer given for them stands no more.
void LapseAnswers(const TRCScriptSource& Source, const TRCSourceStatement& Statement, const std::vector<const rc::TTokenPlace*>& Uses)
{
    if (Source.Answers.SharedDefinitionsStanding.empty()) return;
    std::set<TRCMacroUse> still;
    for (const rc::TTokenPlace* use : Uses) still.insert(Source.MacroUse(*use));
    for (const rc::TValuePlace& value : Statement.Values)
        for (const rc::TTokenPlace& token : value.Tokens)
            if (!token.Macro.isEmpty() && !still.contains(Source.MacroUse(token))) Source.Answers.SharedDefinitionsStanding.erase(Source.MacroUse(token));
}

// The keys of To's strings whose value From holds otherwise in the same translation; with Added, also
// those From does not hold.
QSet<QString> ChangedStringKeys(const TVersionResourceItem& From, const TVersionResourceItem& To, bool Added)
{
    QSet<QString> keys;
    for (int i = 0; i < To.Strings()->Count(); ++i) {
        const TVersionInfoString* string = To.Strings()->Items(i);
        const int at = From.Strings()->IndexOf(string->Key(), string->Translation());
        if (at < 0 ? Added : From.Strings()->Items(at)->Value() != string->Value()) keys.insert(string->Key());
    }
    return keys;
}

// Where the writer writes over one use of a #define, and the version string this change typed takes its
// text from that #define too at a use of its own (typed back to what was read, while another value
// followed the definition): the question is about the value typed, so its use goes first.
// A version's edit: the item now, as read, and as the change started (null where it was not watched).
struct TVersionEdit {
    TVersionResourceItem* Now;
    const TVersionResourceItem* Read;
    const TVersionResourceItem* Start;
};

void PutTypedUseFirst(const TVersionEdit& Edit, TRCStatementText& Text, std::vector<const rc::TTokenPlace*>& Uses)
{
    if (!Edit.Start) return;
    const QSet<QString> typed = ChangedStringKeys(*Edit.Start, *Edit.Now, false);
    for (const rc::TValuePlace* item : Text.FindAll(QStringLiteral("value.item"))) {
        const rc::TValuePlace* key = Text.Find(QStringLiteral("value.key"), rc::VersionItemValue(item->Element));
        if (!key || key->Tokens.size() != 1 || !typed.contains(Unquoted(key->Tokens.front().Text))) continue;
        for (const rc::TTokenPlace& token : item->Tokens) {
            if (token.DefFile < 0 || token.Macro.isEmpty() || token.Offset < 0) continue;
            const bool listed = std::any_of(Uses.begin(), Uses.end(), [&](const rc::TTokenPlace* Use) { return Use->File == token.File && Use->Offset == token.Offset; });
            const bool shared = std::any_of(Uses.begin(), Uses.end(), [&](const rc::TTokenPlace* Use) {
                return Use->DefFile == token.DefFile && Use->DefOffset == token.DefOffset;
            });
            if (!listed && shared) Uses.insert(Uses.begin(), &token);
        }
    }
}

// Where the edit writes over the use of a version made of part macros (#define V MAJOR,MINOR,BUILD,REVISION),
// the uses of the parts whose numbers changed stand for it: the question is about the part typed, whose
// #define may take the edit alone, not about each macro the use names.
void KeepChangedParts(const TVersionEdit& Edit, TRCStatementText& Text, std::vector<const rc::TTokenPlace*>& Uses)
{
    const TVersionResourceItem *now = Edit.Now, *read = Edit.Read, *start = Edit.Start;
    if (!read || Uses.empty()) return;
    // The parts this change typed stand for it, judged against the version as it stood when the change
    // started (an earlier answer may have moved other parts' #defines), as a fresh copy would read it.
    // A version this change left, written over at its use by an earlier answer: its use is that answer's,
    // not this change's question.
    for (const auto& [field, was, is] : {std::make_tuple(QStringLiteral("fileversion"), start ? start->FileVersion() : 0, now->FileVersion()),
                                         std::make_tuple(QStringLiteral("productversion"), start ? start->ProductVersion() : 0, now->ProductVersion())}) {
        const std::vector<const rc::TValuePlace*> whole = start && was == is ? Text.FindAll(field) : std::vector<const rc::TValuePlace*>();
        if (whole.empty()) continue;
        std::erase_if(Uses, [&](const rc::TTokenPlace* Use) {
            return std::any_of(whole.back()->Tokens.begin(), whole.back()->Tokens.end(),
                               [&](const rc::TTokenPlace& Token) { return Token.File == Use->File && Token.Offset == Use->Offset; });
        });
    }
    if (Uses.empty()) return;
    std::vector<const rc::TTokenPlace*> parts;
    for (const auto& [field, was, is] : {std::make_tuple(QStringLiteral("fileversion"), (start ? start : read)->FileVersion(), now->FileVersion()),
                                         std::make_tuple(QStringLiteral("productversion"), (start ? start : read)->ProductVersion(), now->ProductVersion())})
        for (int part = 0; part < 4 && was != is; ++part) {
            const int shift = 48 - 16 * part;
            if (((was >> shift) & 0xFFFF) == ((is >> shift) & 0xFFFF)) continue;
            const rc::TValuePlace* place = Text.Find(field + QLatin1Char('.') + QString::number(part));
            if (!place || place->Tokens.size() != 1) return;
            const rc::TTokenPlace& token = place->Tokens.front();
            const auto use = std::find_if(Uses.begin(), Uses.end(), [&](const rc::TTokenPlace* Use) {
                return Use->File == token.File && Use->Offset == token.Offset && Use->DefFile == token.DefFile && Use->DefOffset == token.DefOffset;
            });
            if (use == Uses.end()) {
                // A version not written at its use (it takes its #define) stands for nothing here.
                if (std::none_of(Uses.begin(), Uses.end(), [&](const rc::TTokenPlace* Use) { return Use->File == token.File && Use->Offset == token.Offset; }))
                    continue;
                return;
            }
            if (std::find(parts.begin(), parts.end(), *use) == parts.end()) parts.push_back(*use);
        }
    if (parts.empty()) return;
    // The other macros named at those places (the parts that stay, the separators) are not asked about.
    std::erase_if(Uses, [&](const rc::TTokenPlace* Use) {
        const bool atPart = std::any_of(parts.begin(), parts.end(), [&](const rc::TTokenPlace* Part) { return Part->File == Use->File && Part->Offset == Use->Offset; });
        return atPart && std::find(parts.begin(), parts.end(), Use) == parts.end();
    });
}

// A part macro that the text written over its use names again still gives the value there: not written over.
void DropUsesNamedAgain(const TRCStatementText& Text, std::vector<const rc::TTokenPlace*>& Uses)
{
    std::erase_if(Uses, [&](const rc::TTokenPlace* Use) {
        const TRCTextEdit* over = Use->Composed || Use->DefFile < 0 ? nullptr : EditOver(Text, *Use);
        const QString name = over ? DefinedName(Text, *Use) : QString();
        return !name.isEmpty() && name != Use->Macro &&
               over->Text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name))));
    });
}

// Where the edit writes over the use of a version string that a stringizing macro composes of part macros,
// the piece typed stands for the use: the part's #define where one part changed (it may take the edit
// alone), else none of the parts (the string is written at its use; the parts keep giving the numbers).
void KeepChangedStringPart(const TVersionEdit& Edit, TRCStatementText& Text, std::vector<const rc::TTokenPlace*>& Uses)
{
    const TVersionResourceItem *now = Edit.Now, *read = Edit.Read, *start = Edit.Start;
    if (!read) return;
    // A string an earlier edit changed (its #define took it) and this change left, not written over
    // here: it stands for nothing, or the question would be about that earlier edit.
    const QSet<QString> changedSinceStart = start ? ChangedStringKeys(*start, *now, true) : QSet<QString>();
    const auto untouched = [&](const QString& Key) { return start && !changedSinceStart.contains(Key); };
    for (const rc::TValuePlace* item : Text.FindAll(QStringLiteral("value.item"))) {
        if (std::none_of(item->Tokens.begin(), item->Tokens.end(), [](const rc::TTokenPlace& Token) { return Token.Composed; })) continue;
        const rc::TValuePlace* key = Text.Find(QStringLiteral("value.key"), rc::VersionItemValue(item->Element));
        if (!key || key->Tokens.size() != 1) continue;
        const rc::TTokenPlace& at = item->Tokens.front();
        if (untouched(Unquoted(key->Tokens.front().Text)) &&
            std::none_of(Uses.begin(), Uses.end(), [&](const rc::TTokenPlace* Use) { return Use->File == at.File && Use->Offset == at.Offset; }))
            continue;
        // The pieces as read, and the string typed.
        std::vector<QString> pieces;
        for (const rc::TTokenPlace& token : item->Tokens) {
            const int file = token.DefFile >= 0 ? token.DefFile : token.File;
            const int offset = token.DefFile >= 0 ? token.DefOffset : token.Offset;
            pieces.push_back(rc::LiteralTokenText(token.Text, uint32_t(Text.CodePageAt(file, offset))).value_or(QString()));
        }
        QString was;
        for (const QString& piece : pieces) was += piece;
        const QString keyText = Unquoted(key->Tokens.front().Text);
        std::optional<QString> typed;
        for (int i = 0; i < read->Strings()->Count() && !typed; ++i) {
            const TVersionInfoString* string = read->Strings()->Items(i);
            if (string->Key() != keyText || string->Value() != was) continue;
            const int at = now->Strings()->IndexOf(string->Key(), string->Translation());
            if (at >= 0 && now->Strings()->Items(at)->Value() != was) typed = now->Strings()->Items(at)->Value();
        }
        if (!typed) continue;
        const int count = int(pieces.size());
        int a = 0, b = count;
        qsizetype p = 0, q = typed->size();
        while (a < count && !pieces[size_t(a)].isEmpty() && QStringView(*typed).mid(p).startsWith(pieces[size_t(a)])) p += pieces[size_t(a++)].size();
        while (b > a && q - pieces[size_t(b - 1)].size() >= p && QStringView(*typed).mid(q - pieces[size_t(b - 1)].size(), pieces[size_t(b - 1)].size()) == pieces[size_t(b - 1)])
            q -= pieces[size_t(--b)].size();
        // One piece typed: a stringized part, or a literal of the composing macro's own text (its #define
        // may take the edit at that literal alone).
        const rc::TTokenPlace* part = b - a == 1 && item->Tokens[size_t(a)].DefFile >= 0 ? &item->Tokens[size_t(a)] : nullptr;
        // Several parts typed at once: each part whose number the text gives stands for the use.
        std::vector<const rc::TTokenPlace*> parts;
        if (part) parts.push_back(part);
        else if (b - a > 1) {
            std::vector<std::pair<const rc::TTokenPlace*, QString>> typedPieces;
            for (size_t i = 0; i < item->Tokens.size(); ++i) typedPieces.emplace_back(&item->Tokens[i], pieces[i]);
            if (const std::optional<std::map<TDefinitionPlace, QString>> typedParts = ComposedPartsTyped(typedPieces, *typed))
                for (const rc::TTokenPlace& token : item->Tokens)
                    if (token.Composed && typedParts->count({token.DefFile, token.DefOffset}) &&
                        std::none_of(parts.begin(), parts.end(), [&](const rc::TTokenPlace* Part) { return Part->DefFile == token.DefFile && Part->DefOffset == token.DefOffset; }))
                        parts.push_back(&token);
        }
        const rc::TTokenPlace& use = item->Tokens.front();
        std::erase_if(Uses, [&](const rc::TTokenPlace* Use) {
            if (Use->File != use.File || Use->Offset != use.Offset) return false;
            return !parts.empty() ? std::find(parts.begin(), parts.end(), Use) == parts.end() : Use->Composed;
        });
        for (auto at = parts.rbegin(); at != parts.rend(); ++at)
            if (std::find(Uses.begin(), Uses.end(), *at) == Uses.end()) Uses.insert(Uses.begin(), *at);
    }
}

// A version number typed back to what was read, where an earlier answer moved the #define of the part typed
// and the other values it gives followed it: the question is about that #define (Yes moves it back, and
// them with it; else the number typed is written at its use), asked before the writer looks at the others.
std::unique_ptr<TRCDefinitionEdit> AskTypedBack(TCustomResourceItem* Item, const TRCScriptSource& Source, const TRCSourceStatement& Statement)
{
    auto* now = qobject_cast<TVersionResourceItem*>(Item);
    if (!now || Source.Answers.ChangeStart.Item != Item) return nullptr;
    TWritable writable;
    TRCStatementText text(Source, Statement, Item->Module(), writable.Function());
    auto* read = qobject_cast<TVersionResourceItem*>(text.ReadItem(Item));
    const TResourceItemPtr before = read ? ItemAtChangeStart(Item, Source) : nullptr;
    auto* was = qobject_cast<TVersionResourceItem*>(before.get());
    if (!was) return nullptr;
    const auto part = [](uint64_t Version, int Index) { return uint16_t(Version >> (48 - 16 * Index)); };
    const std::array<std::tuple<QString, uint64_t, uint64_t, uint64_t>, 2> fields{
        {{QStringLiteral("fileversion"), was->FileVersion(), now->FileVersion(), read->FileVersion()},
         {QStringLiteral("productversion"), was->ProductVersion(), now->ProductVersion(), read->ProductVersion()}}};
    const QSet<QString> stringsTyped = ChangedStringKeys(*read, *now, false);
    // Whether a value the #define of Token gives, other than Field's, holds now what the read did not.
    const auto followed = [&](const QString& Field, const rc::TTokenPlace& Token) {
        for (const auto& [field, start, is, asRead] : fields)
            for (int i = 0; i < 4 && field != Field; ++i) {
                const std::vector<const rc::TValuePlace*> places = text.FindAll(field + QLatin1Char('.') + QString::number(i));
                if (places.empty() || places.back()->Tokens.size() != 1) continue;
                const rc::TTokenPlace& other = places.back()->Tokens.front();
                if (other.DefFile == Token.DefFile && other.DefOffset == Token.DefOffset && part(is, i) != part(asRead, i)) return true;
            }
        for (const rc::TValuePlace* item : text.FindAll(QStringLiteral("value.item"))) {
            if (std::none_of(item->Tokens.begin(), item->Tokens.end(),
                             [&](const rc::TTokenPlace& Other) { return Other.DefFile == Token.DefFile && Other.DefOffset == Token.DefOffset; }))
                continue;
            const rc::TValuePlace* key = text.Find(QStringLiteral("value.key"), rc::VersionItemValue(item->Element));
            if (!key || key->Tokens.size() != 1) continue;
            if (stringsTyped.contains(Unquoted(key->Tokens.front().Text))) return true;
        }
        return false;
    };
    std::vector<const rc::TTokenPlace*> uses;
    for (const auto& [field, start, is, asRead] : fields) {
        if (start == is || is != asRead) continue;
        for (int i = 0; i < 4; ++i) {
            if (part(start, i) == part(is, i)) continue;
            const std::vector<const rc::TValuePlace*> places = text.FindAll(field + QLatin1Char('.') + QString::number(i));
            if (places.empty() || places.back()->Tokens.size() != 1) continue;
            const rc::TTokenPlace& token = places.back()->Tokens.front();
            if (token.DefFile < 0 || token.Macro.isEmpty() || token.Offset < 0 || !followed(field, token)) continue;
            uses.push_back(&token);
        }
    }
    if (uses.empty()) return nullptr;
    return AskShared(Item, Source, text, Statement, uses);
}

// A version typed where the #define the statement names was given numbers on the Identifiers page since the
// files were read, and gives the other version too: asked about that #define as it now stands (the tokens
// as read name the macros it was made of, which feed nothing now). Yes: the other version takes the value
// too, and the writer changes the #define's line; No: only this value, written at its use (answered so for
// the macros there, which the writer's check would otherwise ask about); Cancel raises EAbort.
void AskTypedDefinition(TCustomResourceItem* Item, const TRCScriptSource& Source, const TRCSourceStatement& Statement)
{
    auto* now = qobject_cast<TVersionResourceItem*>(Item);
    if (!now || Source.Answers.ChangeStart.Item != Item) return;
    const TResourceItemPtr before = ItemAtChangeStart(Item, Source);
    const auto* was = qobject_cast<const TVersionResourceItem*>(before.get());
    if (!was) return;
    TWritable writable(QString(), Source.ScriptFile);
    TRCStatementText text(Source, Statement, Item->Module(), writable.Function());
    struct TField {
        QString Name;
        uint64_t Was, Now;
        const rc::TValuePlace* Whole;
        std::optional<TRCTypedVersionDefinition> Definition;
    };
    std::vector<TField> fields;
    for (const auto& [name, start, is] : {std::make_tuple(QStringLiteral("fileversion"), was->FileVersion(), now->FileVersion()),
                                          std::make_tuple(QStringLiteral("productversion"), was->ProductVersion(), now->ProductVersion())}) {
        const std::vector<const rc::TValuePlace*> all = text.FindAll(name);
        const rc::TValuePlace* whole = all.empty() ? nullptr : all.back();
        fields.push_back({name, start, is, whole, whole ? RCTypedVersionDefinition(text, *whole) : std::nullopt});
    }
    for (const TField& typed : fields) {
        if (typed.Was == typed.Now || !typed.Definition || typed.Now == typed.Definition->Gives) continue;
        std::vector<std::pair<const TRCSourceStatement*, QString>> others;
        std::vector<const TField*> following;
        for (const TField& other : fields)
            if (&other != &typed && other.Definition && other.Definition->Name == typed.Definition->Name && other.Now == other.Definition->Gives) {
                const TRCSourceStatement* owner = nullptr;
                const QString label = ValueLabel(Source, *other.Whole, owner);
                others.emplace_back(owner ? owner : &Statement, label);
                following.push_back(&other);
            }
        if (others.empty()) continue;
        const QString edited = typed.Name.toUpper(), written = VersionToStr(typed.Now, QLatin1Char(','));
        const QString atUse = Format(QString::fromLatin1(SUseBecomes), {written, typed.Definition->Name});
        const QString question = Format(QString::fromLatin1(SSharedDefinition), {typed.Definition->Name, ValuesLabel(Statement, others), edited, atUse});
        const TRCSharedDefinitionQuestion& ask = sharedQuestion();
        const TRCSharedDefinitionAnswer answer = ask ? ask(question, true) : TRCSharedDefinitionAnswer::ThisValue;
        if (answer == TRCSharedDefinitionAnswer::Cancel) Abort();
        if (answer == TRCSharedDefinitionAnswer::Definition) {
            // The other versions take the value unheard, as the change under way tells of them.
            now->LockUpdate();
            TFinally unlock([now] { now->UnlockUpdate(); });
            for (const TField* other : following) {
                if (other->Name == QLatin1String("fileversion")) now->SetFileVersion(typed.Now);
                else now->SetProductVersion(typed.Now);
            }
            return;
        }
        for (const rc::TTokenPlace& token : typed.Whole->Tokens) {
            Source.AnswerThisValue(token, written);
            Source.Answers.AnsweredInThisCheck.insert(Source.MacroUse(token));
        }
        return;
    }
}

// BuildOnly: why the statement's own lines are not written (a statement only a build compiles); its
// values may then change only where #defines of other files give them.
void CheckStatement(TCustomResourceItem* Item, const TRCScriptSource& Source, const TRCSourceStatement& Statement, bool Again = false,
                    const QString& BuildOnly = QString())
{
    if (!Again) AskTypedDefinition(Item, Source, Statement);
    // Asked about the #define first: Yes gave the other values back, which the writer then finds as read.
    if (!Again)
        if (const std::unique_ptr<TRCDefinitionEdit> back = AskTypedBack(Item, Source, Statement)) {
            try {
                CheckStatement(Item, Source, Statement, true, BuildOnly);
            } catch (...) {
                back->Revert();
                throw;
            }
            return;
        }
    TWritable writable(BuildOnly.isEmpty() ? QString() : Statement.File, Source.ScriptFile);
    std::optional<TRCStatementText> text;
    bool tokens = false;
    if (Statement.Made.size() == 1 && Item->ResourceTypeIsInteger() && !Statement.ReadAs.empty() &&
        Item->Language() == Statement.ReadAs.front().Language && !Statement.Values.empty())
        if (const TRCTokenWriter* writer = FindRCTokenWriter(Item->ResourceTypeInteger())) {
            text.emplace(Source, Statement, Item->Module(), writable.Function());
            try {
                const QString name = ItemIDText(Item);
                bool named = name == Statement.ReadAs.front().Name;
                if (!named && (Item->NameIsInteger() || (Item->LocalID() && !Item->LocalID()->Identifier().isEmpty())))
                    if (const rc::TValuePlace* place = text->Find(QStringLiteral("name"))) named = text->Replace(*place, name);
                tokens = named && (*writer)(Item, *text);
            } catch (const Exception&) {
                tokens = false;
            }
        }
    // The uses the edit writes over, the value typed first; answers for the others lapse.
    const auto sharedUses = [&](std::vector<const rc::TTokenPlace*> Uses) {
        LapseAnswers(Source, Statement, Uses);
        if (auto* now = qobject_cast<TVersionResourceItem*>(Item); now && !Uses.empty()) {
            const TResourceItemPtr before = ItemAtChangeStart(Item, Source);
            const TVersionEdit edit{now, qobject_cast<TVersionResourceItem*>(text->ReadItem(Item)), qobject_cast<const TVersionResourceItem*>(before.get())};
            PutTypedUseFirst(edit, *text, Uses);
            KeepChangedParts(edit, *text, Uses);
            KeepChangedStringPart(edit, *text, Uses);
        }
        DropUsesNamedAgain(*text, Uses);
        return Uses;
    };
    std::unique_ptr<TRCDefinitionEdit> road;
    // A value typed where a #define of a read-only file of the project gives it: that file would have to
    // change, and the program does not write it.
    if (!tokens && text)
        for (const std::vector<const rc::TTokenPlace*>& uses : {ChangedVersionStringMacros(Item, *text, true), ReadOnlyVersionNumberMacros(Item, *text)})
            for (const rc::TTokenPlace* use : uses)
                throw Exception(Format(QString::fromLatin1(SEditRefused),
                                       {Format(QString::fromLatin1(SDefinedReadOnly), {use->Macro, QFileInfo(text->FilePath(use->DefFile)).fileName()})}));
    if (!tokens) {
        // The save writes the statement's lines: where it cannot, it would refuse, unless the value typed
        // comes from a #define of the project that other values use too, which may take the edit.
        if (!writable(Statement.File) && text && !Again) {
            // Lines the program does not write: an earlier edit left them as read (its #defines took it),
            // so only the strings this change typed are asked about.
            const TResourceItemPtr before = ItemAtChangeStart(Item, Source);
            std::vector<const rc::TTokenPlace*> uses =
                ChangedVersionStringMacros(Item, *text, false, qobject_cast<const TVersionResourceItem*>(before.get()));
            // A statement only a build compiles: the uses of #defines its writer would write over, were
            // its lines written, are those whose definitions may take the edit instead.
            TWritable asIfWritten;
            std::optional<TRCStatementText> trial;
            if (!BuildOnly.isEmpty() && uses.empty()) {
                trial.emplace(Source, Statement, Item->Module(), asIfWritten.Function());
                try {
                    if ((*FindRCTokenWriter(Item->ResourceTypeInteger()))(Item, *trial)) uses = UsesWrittenOver(*trial, Statement);
                } catch (const Exception&) {
                }
            }
            road = AskShared(Item, Source, trial ? *trial : *text, Statement, sharedUses(uses), Statement.File);
        }
        if (!road) {
            if (!BuildOnly.isEmpty()) throw Exception(Format(QString::fromLatin1(SEditRefused), {BuildOnly}));
            if (!writable(Statement.File)) Refuse(ResourceNames(Statement), Statement.File, RCNotWrittenReason(Statement.File, Source.ScriptFile));
            if (const QString why = RCStatementLinesRefusal(Statement); !why.isEmpty())
                throw Exception(Format(QString::fromLatin1(SEditRefused), {RCRefusalText(ResourceNames(Statement), Statement.File, why)}));
            // A version string's line written with its text in place of a macro that gives other values too.
            if (text) road = AskShared(Item, Source, *text, Statement, sharedUses(ChangedVersionStringMacros(Item, *text)));
        }
    } else {
        road = AskShared(Item, Source, *text, Statement, sharedUses(UsesWrittenOver(*text, Statement)));
    }
    if (!road) return;
    // The definition changed, and the values it gives with it: the item as it is now must write so; else
    // the other resources changed with it are given back too.
    try {
        if (Again) throw Exception(Format(QString::fromLatin1(SEditRefused), {QString::fromLatin1(SDefinitionNotWritten)}));
        CheckStatement(Item, Source, Statement, true, BuildOnly);
    } catch (...) {
        road->Revert();
        throw;
    }
}

// A value typed back to what its #define gives as read (Was: its text, WasNumber: its number when the change
// started) while other values the #define gives hold Was still (an undo after a save took them back): the
// definition the save writes would change with them, so the person is asked again, once per change. Yes
// gives them what the definition gives; No leaves them as they are, each written at its use (offered only
// where they are values of the same statement, which this check writes there).
void AskDefinitionTypedBack(const TRCScriptSource& Source, TRCStatementText& Tokens, const TRCSourceStatement& Statement,
                            const rc::TValuePlace& Value, const rc::TTokenPlace& Macro, const QString& Was,
                            std::optional<int32_t> WasNumber = std::nullopt)
{
    if (Macro.DefFile < 0 || Macro.Macro.isEmpty() || Macro.Composed || !Tokens.Writable(Macro.DefFile)) return;
    // The value holds what the definition gives as read (the others left out), and some other value it
    // gives does not (the value left out).
    const auto skipOthers = [&Value](const rc::TValuePlace& User) { return &User != &Value; };
    const auto skipOwn = [&Value](const rc::TValuePlace& User) { return &User == &Value; };
    std::optional<int32_t> number;
    QString wasLiteral;
    if (WasNumber) {
        const std::optional<int64_t> read = rctokens::ParseSignedNumber(Macro.Text);
        if (!read || !NumberDefinitionFollowed(Tokens, Macro, int32_t(*read), skipOthers) || NumberDefinitionFollowed(Tokens, Macro, int32_t(*read), skipOwn))
            return;
        number = int32_t(*read);
        wasLiteral = QString::number(*WasNumber);
    } else {
        const std::optional<QString> read = rc::LiteralTokenText(Macro.Text.trimmed(), uint32_t(Tokens.CodePageAt(Macro.DefFile, Macro.DefOffset)));
        if (!read || !DefinitionFollowed(Tokens, Macro, *read, skipOthers) || DefinitionFollowed(Tokens, Macro, *read, skipOwn)) return;
        const bool wide = Macro.Text.startsWith(QLatin1Char('L')) || Macro.Text.startsWith(QLatin1Char('l'));
        wasLiteral = Tokens.Literal(Was, Macro.DefFile, Macro.DefOffset, wide);
    }
    // The other values that hold what this one held, each as the compiler reads it from the definition.
    std::optional<TRCStringPairs> pairs;
    std::vector<std::function<void()>> followers;
    std::vector<const rc::TValuePlace*> held;
    std::vector<std::pair<const TRCSourceStatement*, QString>> labels;
    TAlikeControls alike(Source);
    bool written = true;
    for (const rc::TValuePlace* user : Tokens.DefinitionUsers(Macro)) {
        if (user == &Value || user->Field == QLatin1String("control")) continue;
        std::function<void()> follow = RCValueFollower(Tokens, *user, Macro, Macro.Text, number, wasLiteral, WasNumber, pairs);
        // A value that holds another text than this one did is its own: the save writes it where it is.
        if (!follow) continue;
        followers.push_back(std::move(follow));
        held.push_back(user);
        const TRCSourceStatement* owner = nullptr;
        const QString label = ValueLabel(Source, *user, owner, &alike);
        if (std::find(labels.begin(), labels.end(), std::make_pair(owner, label)) == labels.end()) labels.emplace_back(owner, label);
        // Written at its use by this check's statement alone: another item, given back unmarked by an undo
        // past the save, would not be written.
        written = written && StatementHolding(Source, *user) == &Statement && !user->Tokens.empty() && Tokens.Writable(user->Tokens.front().File);
    }
    if (followers.empty()) return;
    const TRCSourceStatement* ownStatement = nullptr;
    const QString text = Format(QString::fromLatin1(written ? SDefinitionTypedBack : SDefinitionTypedBackOnly),
                                {DefinedName(Tokens, Macro), ValuesLabel(Statement, labels), ValueLabel(Source, Value, ownStatement, &alike), Macro.Macro});
    const TRCSharedDefinitionQuestion& question = sharedQuestion();
    const TRCSharedDefinitionAnswer answer = question ? question(text, true) : TRCSharedDefinitionAnswer::ThisValue;
    if (answer == TRCSharedDefinitionAnswer::Cancel || (!written && answer != TRCSharedDefinitionAnswer::Definition)) Abort();
    if (answer != TRCSharedDefinitionAnswer::Definition) {
        // Those are written at their uses without a second question.
        const QString answered = WasNumber ? wasLiteral : Was;
        for (const rc::TValuePlace* user : held) {
            Source.AnswerThisValue(user->Tokens.front(), answered);
            Source.Answers.AnsweredInThisCheck.insert(Source.MacroUse(user->Tokens.front()));
        }
        return;
    }
    // The other items: each a change of its own, unchecked (the definition as the file holds it gives them).
    TItemEditCheckPause pause;
    for (const std::function<void()>& follow : followers) follow();
}

// A string table's entry typed back to its text as read (AskDefinitionTypedBack).
void AskTypedBackToRead(TCustomStringResourceItem* Table, const TRCScriptSource& Source, const TRCSourceStatement& Statement,
                        const TRCSourceString& Place, const TResourceStringsString* String, TWritable& Writable)
{
    if (Source.Answers.ChangeStart.Item != Table || Source.Answers.ChangeStart.Content.isEmpty()) return;
    // The entry's text when the change started (ContentOf's form of a table).
    std::optional<QString> was;
    QDataStream in(Source.Answers.ChangeStart.Content);
    qint32 count = 0;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok && !was; ++i) {
        quint32 id = 0;
        QString value, symbol;
        in >> id >> value >> symbol;
        if (id == Place.Id && in.status() == QDataStream::Ok) was = value;
    }
    if (!was || *was == String->Value()) return;
    TRCStatementText tokens(Source, Statement, Table->Module(), Writable.Function());
    const rc::TValuePlace* value = tokens.Find(QStringLiteral("string.text"), Place.Id);
    if (!value || value->Tokens.size() != 1) return;
    AskDefinitionTypedBack(Source, tokens, Statement, *value, value->Tokens.front(), *was);
}

// The same for a dialog's caption, control text or coordinate and a version string whose one token is a
// macro: each such value this change typed back to what its #define gives as read.
void AskTypedBackToRead(TCustomResourceItem* Item, const TRCScriptSource& Source, const TRCSourceStatement& Statement)
{
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item);
    auto* version = qobject_cast<TVersionResourceItem*>(Item);
    if ((!dialog && !version) || Source.Answers.ChangeStart.Item != Item) return;
    const auto ofMacro = [](const rc::TValuePlace& Value) {
        return Value.Tokens.size() == 1 && Value.Tokens.front().DefFile >= 0 && !Value.Tokens.front().Macro.isEmpty();
    };
    if (std::none_of(Statement.Values.begin(), Statement.Values.end(), ofMacro)) return;
    const TResourceItemPtr before = ItemAtChangeStart(Item, Source);
    if (!before) return;
    auto* dialogWas = qobject_cast<TDialogResourceItem*>(before.get());
    auto* versionWas = qobject_cast<TVersionResourceItem*>(before.get());
    // A coordinate of a dialog (its own, or its control's of the value's element).
    const auto coordinate = [](TDialogResourceItem* Dialog, const rc::TValuePlace& Value) -> std::optional<int32_t> {
        const auto name = CoordinateNames().constFind(Value.Field);
        if (name == CoordinateNames().cend()) return std::nullopt;
        const bool own = !Value.Field.startsWith(QLatin1String("control."));
        if (!own && (Value.Element < 0 || Value.Element >= Dialog->Items()->Count())) return std::nullopt;
        TDialogResourceItemControl* control = own ? nullptr : Dialog->Items()->Items(Value.Element);
        if (*name == QLatin1String("Left")) return control ? control->Left() : Dialog->Left();
        if (*name == QLatin1String("Top")) return control ? control->Top() : Dialog->Top();
        if (*name == QLatin1String("Width")) return control ? control->Width() : Dialog->Width();
        return control ? control->Height() : Dialog->Height();
    };
    std::optional<TRCStatementText> tokens;
    TWritable writable;
    for (const rc::TValuePlace& value : Statement.Values) {
        if (!ofMacro(value)) continue;
        // The value now and when the change started.
        std::optional<QString> now, was;
        std::optional<int32_t> numberNow, numberWas;
        if (dialog && dialogWas && value.Field == QLatin1String("caption")) {
            now = dialog->Caption();
            was = dialogWas->Caption();
        } else if (dialog && dialogWas && value.Field == QLatin1String("control.text")) {
            if (value.Element < 0 || value.Element >= dialog->Items()->Count() || value.Element >= dialogWas->Items()->Count()) continue;
            now = dialog->Items()->Items(value.Element)->Text();
            was = dialogWas->Items()->Items(value.Element)->Text();
        } else if (dialog && dialogWas && (numberNow = coordinate(dialog, value))) {
            numberWas = coordinate(dialogWas, value);
            if (!numberWas) continue;
            now = QString::number(*numberNow);
            was = QString::number(*numberWas);
        } else if (version && versionWas && value.Field == QLatin1String("value.item")) {
            if (!tokens) tokens.emplace(Source, Statement, Item->Module(), writable.Function());
            now = VersionValueAt(version, *tokens, value.Tokens.front());
            was = VersionValueAt(versionWas, *tokens, value.Tokens.front());
        }
        if (!now || *now == *was) continue;
        if (!tokens) tokens.emplace(Source, Statement, Item->Module(), writable.Function());
        AskDefinitionTypedBack(Source, *tokens, Statement, value, value.Tokens.front(), *was, numberWas);
    }
}

bool StringGone(const TResourceStringsString* String) { return !String || (String->Value().isEmpty() && !String->ID()->Symbol()); }

void CheckStrings(TCustomStringResourceItem* Table, const TRCScriptSource& Source)
{
    TWritable writable({}, Source.ScriptFile);
    const uint16_t language = Table->Language();
    std::optional<TRCStringPairs> pairs;
    for (const TRCSourceStatement* statement : Source.StringStatements(language)) {
        const bool written = writable(statement->File);
        const bool textMacros = UsesMacros(*statement, QStringLiteral("string.text"));
        // Written by lines in a file the save writes: nothing to refuse or ask.
        if (written && statement->WholeLines && !textMacros) continue;
        bool rewrite = false, lines = false;
        // The uses of macros whose answer stands, by the string that takes its text there.
        QHash<int, TRCMacroUse> standing;
        if (!Source.Answers.SharedDefinitionsStanding.empty())
            for (const rc::TValuePlace& value : statement->Values)
                if (value.Field == QLatin1String("string.text"))
                    for (const rc::TTokenPlace& token : value.Tokens)
                        if (Source.Answers.SharedDefinitionsStanding.contains(Source.MacroUse(token))) standing.insert(value.Element, Source.MacroUse(token));
        for (const TRCSourceString& place : statement->Strings) {
            if (place.Language != language) continue;
            if (!pairs) pairs.emplace(Table->Module(), Source);
            const TResourceStringsString* string = pairs->Find(place);
            const bool gone = StringGone(string);
            if (!gone && string->Value() == place.ReadValue && string->DisplayName() == place.ReadName) {
                // Back at the macro's use: its answer stands no more.
                if (const auto found = standing.constFind(place.Id); found != standing.cend()) Source.Answers.SharedDefinitionsStanding.erase(*found);
                if (textMacros && written) AskTypedBackToRead(Table, Source, *statement, place, string, writable);
                continue;
            }
            if (gone && place.ReadValue.isEmpty() && place.ReadName.isEmpty()) continue;
            if (!gone) {
                TRCStatementText tokens(Source, *statement, Table->Module(), writable.Function());
                if (WriteStringTokens(tokens, place, string)) {
                    // A macro that other values use too is written over where the entry uses it: asked first.
                    AskShared(Table, Source, tokens, *statement, UsesWrittenOver(tokens, *statement));
                    continue;
                }
                // The entry's text is a macro of the project that other values use too: the entry's line
                // is written with the text in place of the macro. A macro defined where the program does
                // not write is not replaced without a word: the edit is refused there.
                if (written && string->Value() != place.ReadValue)
                    if (const rc::TValuePlace* value = tokens.Find(QStringLiteral("string.text"), place.Id))
                        if (value->Tokens.size() == 1 && value->Tokens.front().DefFile >= 0) {
                            const rc::TTokenPlace& macro = value->Tokens.front();
                            if (!tokens.Writable(macro.DefFile))
                                throw Exception(Format(QString::fromLatin1(SEditRefused),
                                                       {Format(QString::fromLatin1(SMacroNotWritten),
                                                               {place.ReadName.isEmpty() ? QString::number(place.Id) : place.ReadName, macro.Macro, QFileInfo(tokens.FilePath(macro.DefFile)).fileName(), RCNotWrittenFile(tokens.FilePath(macro.DefFile))})}));
                            AskShared(Table, Source, tokens, *statement, {&macro});
                        }
            }
            (place.WholeLines ? lines : rewrite) = true;
        }
        if (!rewrite && !lines) continue;
        if (!written) Refuse(QStringLiteral("string table"), statement->File, RCNotWrittenReason(statement->File, Source.ScriptFile));
        if (rewrite && !statement->WholeLines) Refuse(QStringLiteral("string table"), statement->File, QString::fromLatin1(SSharesLines));
    }
}

// Whether the statement's check may refuse or ask about an edit of the item (its kind's tokens written
// where the program cannot, a #define giving other values too).
bool StatementWatched(TCustomResourceItem* Item, const TRCScriptSource* source)
{
    TWritable writable({}, source->ScriptFile);
    if (StringTable(Item)) {
        for (const TRCSourceStatement* statement : source->StringStatements(Item->Language()))
            if (!writable(statement->File) || !statement->WholeLines || UsesMacros(*statement, QStringLiteral("string.text"))) return true;
        return false;
    }
    // The kinds whose editors show again what a refused edit gives back; the save refuses edits of the
    // others as before.
    if (!Item->ResourceTypeIsInteger()) return false;
    const uint16_t type = Item->ResourceTypeInteger();
    if (type != RT_VERSION && type != RT_DIALOG && type != RT_MENU && type != RT_ACCELERATOR) return false;
    const TRCSourceStatement* statement = source->StatementOf(Item);
    if (!statement) return false;
    if (!writable(statement->File) || !statement->WholeLines) return true;
    // A version's bytes typed in the binary view may name a block no script writes: refused as typed.
    if (type == RT_VERSION) return true;
    // Of the others, only texts are asked about (a #define that gives other values too); their IDs'
    // symbols are the symbols editor's.
    return UsesMacros(*statement, QStringLiteral("caption")) || UsesMacros(*statement, QStringLiteral("item.text")) ||
           (type == RT_DIALOG && UsesMacros(*statement, [](const QString& Field) { return CoordinateNames().contains(Field); }));
}

bool AcceleratorTable(TCustomResourceItem* Item)
{
    return !Item->Parent() && Item->ResourceTypeIsInteger() && Item->ResourceTypeInteger() == RT_ACCELERATOR;
}

} // namespace

bool RCItemEditWatched(TCustomResourceItem* Item)
{
    const TRCScriptSource* source = SourceOf(Item);
    if (!source) return false;
    if (!source->BuildOnlyReason(Item).isEmpty()) return true;
    if (Item->Parent() || Item->IsGroup()) return false;
    // An accelerator table's bytes typed in the binary view may hold bits no entry of a script writes:
    // refused as typed.
    return StatementWatched(Item, source) || (AcceleratorTable(Item) && source->StatementOf(Item));
}

// The texts of a dialog (its caption, its controls' texts) or a menu (its entries' texts), in order;
// nullopt for another kind.
std::optional<QStringList> ElementTexts(TCustomResourceItem* Item)
{
    QStringList texts;
    if (auto* dialog = qobject_cast<TDialogResourceItem*>(Item)) {
        texts << dialog->Caption();
        for (int i = 0; i < dialog->Items()->Count(); ++i) texts << dialog->Items()->Items(i)->Text();
        return texts;
    }
    if (auto* menu = qobject_cast<TMenuResourceItem*>(Item)) {
        VisitItems(menu->Items(), [&](TResourceMenuItem* Entry) {
            texts << Entry->Text();
            return true;
        });
        return texts;
    }
    return std::nullopt;
}

// The coordinates of a dialog (its own, then each control's) that the statement takes from macros, in
// order; empty for another kind.
std::vector<uint16_t> MacroCoordinatesOf(TCustomResourceItem* Item, const TRCSourceStatement& Statement)
{
    std::vector<uint16_t> numbers;
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item);
    if (!dialog) return numbers;
    static const QStringList names{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("cx"), QStringLiteral("cy")};
    for (const rc::TValuePlace& value : Statement.Values) {
        if (!CoordinateNames().contains(value.Field) ||
            std::none_of(value.Tokens.begin(), value.Tokens.end(), [](const rc::TTokenPlace& Token) { return Token.DefFile >= 0; }))
            continue;
        const bool control = value.Field.startsWith(QLatin1String("control."));
        const qsizetype index = names.indexOf(control ? value.Field.mid(8) : value.Field);
        if (!control) {
            numbers.push_back(std::array<uint16_t, 4>{dialog->Left(), dialog->Top(), dialog->Width(), dialog->Height()}[size_t(index)]);
        } else if (value.Element >= 0 && value.Element < dialog->Items()->Count()) {
            const TDialogResourceItemControl* c = dialog->Items()->Items(value.Element);
            numbers.push_back(std::array<uint16_t, 4>{c->Left(), c->Top(), c->Width(), c->Height()}[size_t(index)]);
        } else {
            numbers.push_back(0xFFFF); // a control gone: differs from any it had
        }
    }
    return numbers;
}

// A dialog or menu whose statement the program writes is watched for the texts and coordinates its macros
// give alone: a change that leaves every one as it was (a control moved whose place is its own numbers)
// asks nothing, and its writer is not run.
bool TextsAsAtChangeStart(TCustomResourceItem* Item, const TRCScriptSource& Source, const TRCSourceStatement& Statement)
{
    TWritable writable({}, Source.ScriptFile);
    if (!writable(Statement.File) || !Statement.WholeLines) return false;
    const std::optional<QStringList> now = ElementTexts(Item);
    if (!now) return false;
    const TResourceItemPtr before = ItemAtChangeStart(Item, Source);
    return before && ElementTexts(before.get()) == now && MacroCoordinatesOf(before.get(), Statement) == MacroCoordinatesOf(Item, Statement);
}

void CheckRCItemEdit(TCustomResourceItem* Item)
{
    const TRCScriptSource* source = SourceOf(Item);
    if (!source) return;
    if (const QString reason = source->BuildOnlyReason(Item); !reason.isEmpty()) {
        // A statement only a build compiles stays as read: an edit may only change #defines of the
        // project that give its values (a module's batch, a symbol's new value, is the save's to judge).
        const TRCSourceStatement* statement = Item->Parent() ? nullptr : source->StatementOf(Item);
        if (!statement || !qobject_cast<TVersionResourceItem*>(Item) || RCItemIDText(Item) != statement->ReadAs.front().Name ||
            Item->Language() != statement->ReadAs.front().Language)
            throw Exception(reason);
        if (Item->Module()->UpdateCount() > 0) return;
        source->Answers.AnsweredInThisCheck.clear();
        AskTypedBackToRead(Item, *source, *statement);
        CheckStatement(Item, *source, *statement, false, reason);
        return;
    }
    if (Item->Parent()) return;
    source->Answers.AnsweredInThisCheck.clear();
    // Bytes typed for a version may name a block under its root that no script writes (compilers take
    // StringFileInfo and VarFileInfo alone).
    if (auto* version = qobject_cast<TVersionResourceItem*>(Item); version && !version->UnreadBlock().isEmpty())
        throw Exception(Format(QString::fromLatin1(SEditRefused), {Format(QString::fromLatin1(SVersionBlockNotWritten), {version->UnreadBlock()})}));
    if (auto* table = qobject_cast<TAcceleratorResourceItem*>(Item)) {
        if (table->EntriesDiffer() >= 0)
            throw Exception(Format(QString::fromLatin1(SEditRefused),
                                   {Format(QString::fromLatin1(SAcceleratorBytesNotWritten), {QString::number(table->EntriesDiffer() / 8 + 1)})}));
        if (!StatementWatched(Item, source)) return;
    }
    // Changes a module batch makes together (a symbol renamed for every user) are the save's to judge.
    if (Item->Module()->UpdateCount() > 0) return;
    if (TCustomStringResourceItem* table = StringTable(Item)) {
        CheckStrings(table, *source);
        return;
    }
    if (const TRCSourceStatement* statement = source->StatementOf(Item))
        if (!TextsAsAtChangeStart(Item, *source, *statement)) {
            AskTypedBackToRead(Item, *source, *statement);
            CheckStatement(Item, *source, *statement);
        }
}

TRCSharedDefinitionQuestion SetRCSharedDefinitionQuestion(TRCSharedDefinitionQuestion Question)
{
    TRCSharedDefinitionQuestion previous = std::move(sharedQuestion());
    sharedQuestion() = std::move(Question);
    return previous;
}

namespace {

// The identifiers of an item's elements that may name symbols, in a fixed order (the data holds their
// numbers only): a dialog's menu and its controls' IDs, texts and help IDs; menu entries depth first;
// accelerator commands.
QList<TCustomResourceIdentifier*> ElementIdentifiers(TCustomResourceItem* Item)
{
    QList<TCustomResourceIdentifier*> identifiers;
    if (auto* dialog = qobject_cast<TDialogResourceItem*>(Item)) {
        identifiers << dialog->Menu();
        TResourceDialogItems* controls = dialog->Items();
        for (int i = 0; i < controls->Count(); ++i) {
            TDialogResourceItemControl* control = controls->Items(i);
            identifiers << control->ID() << control->TextID() << control->HelpID();
        }
    } else if (auto* menu = qobject_cast<TMenuResourceItem*>(Item)) {
        VisitItems(menu->Items(), [&](TResourceMenuItem* entry) {
            identifiers << entry->ID();
            return true;
        });
    } else if (auto* table = qobject_cast<TAcceleratorResourceItem*>(Item)) {
        for (int i = 0; i < table->Accelerators()->Count(); ++i) identifiers << table->Accelerators()->Items(i)->Command();
    }
    return identifiers;
}

// What the data of an item with elements does not hold: the symbols its identifiers name, how a dialog's
// controls were written in the script, a menu's form.
void KeepElements(TCustomResourceItem* Item, QDataStream& Out)
{
    QStringList symbols;
    for (TCustomResourceIdentifier* identifier : ElementIdentifiers(Item))
        symbols << (identifier && identifier->Symbol() ? identifier->Identifier() : QString());
    Out << symbols;
    if (auto* dialog = qobject_cast<TDialogResourceItem*>(Item)) {
        Out << dialog->Extended();
        TResourceDialogItems* controls = dialog->Items();
        Out << qint32(controls->Count());
        for (int i = 0; i < controls->Count(); ++i) {
            TDialogResourceItemControl* control = controls->Items(i);
            const TDialogResourceItemControl::TReadStatement read = control->ReadStatement();
            Out << read.Style << read.Bits << read.Keyword << qint32(read.Class) << read.ClassName << control->HelpID()->Generate();
        }
    } else if (auto* menu = qobject_cast<TMenuResourceItem*>(Item)) {
        Out << menu->Extended();
    }
}

void RestoreElements(TCustomResourceItem* Item, QDataStream& In)
{
    QStringList symbols;
    In >> symbols;
    const QList<TCustomResourceIdentifier*> identifiers = ElementIdentifiers(Item);
    for (qsizetype i = 0; i < identifiers.size() && i < symbols.size(); ++i) {
        TCustomResourceIdentifier* identifier = identifiers[i];
        if (!identifier) continue;
        TResourceSymbol* symbol = symbols[i].isEmpty() ? nullptr : FindSymbolIgnoringCase(Item, symbols[i]);
        if (symbol || symbols[i].isEmpty()) identifier->SetSymbol(symbol);
    }
    if (auto* dialog = qobject_cast<TDialogResourceItem*>(Item)) {
        bool extended = true;
        qint32 count = 0;
        In >> extended >> count;
        dialog->RestoreReadForm(extended, nullptr);
        TResourceDialogItems* controls = dialog->Items();
        for (qint32 i = 0; i < count && In.status() == QDataStream::Ok; ++i) {
            TDialogResourceItemControl::TReadStatement read;
            qint32 kind = 0;
            bool generate = false;
            In >> read.Style >> read.Bits >> read.Keyword >> kind >> read.ClassName >> generate;
            if (i >= controls->Count()) continue;
            read.Class = TResourceDialogControlClass(kind);
            controls->Items(i)->SetReadStatement(read);
            if (generate) try {
                    controls->Items(i)->HelpID()->SetGenerate(true);
                } catch (const Exception&) {
                    // The help symbol cannot be made again: the number stays.
                }
        }
    } else if (auto* menu = qobject_cast<TMenuResourceItem*>(Item)) {
        bool extended = true;
        In >> extended;
        menu->SetExtended(extended);
    }
}

bool HasElements(TCustomResourceItem* Item)
{
    return qobject_cast<TDialogResourceItem*>(Item) || qobject_cast<TMenuResourceItem*>(Item) || qobject_cast<TAcceleratorResourceItem*>(Item);
}

// What a watched item holds: a string table's strings with their IDs and the names of the symbols bound
// to them (its data is made of blocks it does not load from), a version's data, the data of an item with
// elements and what its data does not hold. Taken as its change starts (Start), the script's source keeps
// it as the change's start.
QByteArray ContentOf(TCustomResourceItem* Item, bool Start)
{
    QByteArray content;
    if (TCustomStringResourceItem* table = StringTable(Item)) {
        QDataStream out(&content, QIODevice::WriteOnly);
        TResourceStrings* strings = table->Strings();
        out << qint32(strings->Count());
        for (int i = 0; i < strings->Count(); ++i) {
            const TResourceStringsString* string = strings->Items(i);
            out << quint32(string->IDValue()) << string->Value() << (string->ID()->Symbol() ? string->ID()->Identifier() : QString());
        }
        if (const TRCScriptSource* source = Start ? SourceOf(Item) : nullptr) source->Answers.ChangeStart = {Item, content};
        return content;
    }
    TMemoryStream data;
    Item->SaveToStream(data);
    const QByteArray kept = data.ToByteArray();
    if (const TRCScriptSource* source = Start ? SourceOf(Item) : nullptr) source->Answers.ChangeStart = {Item, kept};
    if (!HasElements(Item)) return kept;
    QDataStream out(&content, QIODevice::WriteOnly);
    out << kept;
    KeepElements(Item, out);
    return content;
}

void RestoreContent(TCustomResourceItem* Item, const QByteArray& Content)
{
    if (TCustomStringResourceItem* table = StringTable(Item)) {
        QDataStream in(Content);
        qint32 count = 0;
        in >> count;
        TResourceStrings* strings = table->Strings();
        strings->Clear();
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            quint32 id = 0;
            QString value, symbol;
            in >> id >> value >> symbol;
            TResourceStringsString* string = strings->AddID(id);
            string->SetValue(value);
            if (!symbol.isEmpty()) string->ID()->SetIdentifier(symbol);
        }
        return;
    }
    if (!HasElements(Item)) {
        TResourceDataStream data(Content);
        Item->LoadFromStream(data, Content.size());
        return;
    }
    QDataStream in(Content);
    QByteArray bytes;
    in >> bytes;
    TResourceDataStream data(bytes);
    Item->LoadFromStream(data, bytes.size());
    RestoreElements(Item, in);
}

// The other items whose statements use a #define of the project that the item's statements use.
std::vector<TCustomResourceItem*> LinkedContent(TCustomResourceItem* Item)
{
    std::vector<TCustomResourceItem*> linked;
    const TRCScriptSource* source = SourceOf(Item);
    if (!source || Item->Parent()) return linked;
    std::vector<const TRCSourceStatement*> statements;
    if (StringTable(Item)) statements = source->StringStatements(Item->Language());
    else if (const TRCSourceStatement* statement = source->StatementOf(Item)) statements.push_back(statement);
    if (statements.empty()) return linked;
    TWritable writable;
    const TRCStatementText text(*source, *statements.front(), Item->Module(), writable.Function());
    QHash<uint16_t, TCustomResourceItem*> tables; // by language
    for (TCustomResourceItem* item : *Item->Module()->Items())
        if (!item->Parent() && StringTable(item)) tables.insert(item->Language(), item);
    const auto add = [&](TCustomResourceItem* Other) {
        if (Other && Other != Item && std::find(linked.begin(), linked.end(), Other) == linked.end()) linked.push_back(Other);
    };
    QSet<QPair<int, int>> seen;
    for (const TRCSourceStatement* statement : statements)
        for (const rc::TValuePlace& value : statement->Values) {
            // An ID's symbol (IDC_STATIC in every dialog) follows through the identifiers bound to it: no
            // edit of the item changes its #define.
            if (RCValueNamesElement(value.Field)) continue;
            for (const rc::TTokenPlace& token : value.Tokens) {
                if (token.DefFile < 0 || seen.contains({token.DefFile, token.DefOffset})) continue;
                seen.insert({token.DefFile, token.DefOffset});
                if (!text.Writable(token.DefFile)) continue;
                for (const rc::TValuePlace* user : text.DefinitionUsers(token)) {
                    const TRCSourceStatement* owner = StatementHolding(*source, *user);
                    if (!owner) continue;
                    if (owner->StringTable) {
                        for (const TRCSourceString& place : owner->Strings) add(tables.value(place.Language));
                    } else {
                        for (const QPointer<TCustomResourceItem>& made : owner->Made)
                            if (made && !made->Parent()) add(made.data());
                    }
                }
            }
        }
    return linked;
}

} // namespace

namespace {

// Whether a value of Field keeps what it read when a #define it takes gets a new value: a text always
// (a string define's), a number where no identifier holds it (a coordinate, a style, a version part).
// IDs, names and a control's text naming a resource follow through the identifiers bound to the symbol.
bool KeepsReadValue(const QString& Field, bool StringDefinition)
{
    // A VALUE's data list as a whole is no value of its own: its strings follow by their own places.
    if (RCValueNamesElement(Field) || Field == QLatin1String("value.data")) return false;
    if (StringDefinition) return true;
    static const QSet<QString> numbers{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("cx"), QStringLiteral("cy"),
                                       QStringLiteral("control.x"), QStringLiteral("control.y"), QStringLiteral("control.cx"),
                                       QStringLiteral("control.cy"), QStringLiteral("style"), QStringLiteral("exstyle"),
                                       QStringLiteral("control.style"), QStringLiteral("control.exstyle"), QStringLiteral("font.size"),
                                       QStringLiteral("fileflags"), QStringLiteral("fileflagsmask"), QStringLiteral("fileos"),
                                       QStringLiteral("filetype"), QStringLiteral("filesubtype"), QStringLiteral("value.item")};
    return numbers.contains(Field) || Field.startsWith(QLatin1String("fileversion")) || Field.startsWith(QLatin1String("productversion"));
}

} // namespace

std::function<void()> CheckRCSymbolEdit(TCustomResourceModule* Module, const TResourceSymbol* Symbol, const QString& Text)
{
    if (!Module || !Symbol || Text == Symbol->LiteralValue()) return {};
    const auto* source = dynamic_cast<const TRCScriptSource*>(Module->ReadSource());
    if (!source) return {};
    // A #define in a file the program may not write is refused as it is typed, naming the file: the save
    // would find it read-only, or write the edit nowhere. The save goes by the same answer.
    if (const TResourceSymbolFile* file = Symbol->SourceFile()) {
        QString why = RCDefinitionsRefusal(Module, file);
        // The script's own headers too, whose mode no one may write.
        if (why.isEmpty())
            if (const QString path = file->DiskState().FileName; !path.isEmpty() && IsRCReadOnlyProjectFile(path))
                why = Format(QStringLiteral("\"%s\", a read-only file: the program does not write it"), {QFileInfo(path).fileName()});
        if (!why.isEmpty()) throw Exception(Format(QStringLiteral("Not changed: %s is defined in %s."), {Symbol->Symbol(), why}));
    }
    const bool stringDefinition = TResourceSymbol::IsStringDefinition(Symbol->LiteralValue()) || Symbol->NamesStringDefinition(Symbol->LiteralValue());
    // The new number, where the text is one (asked once a value uses the definition), and the one now.
    std::optional<int32_t> number, numberNow;
    if (Symbol->Value().typeId() == QMetaType::Int) numberNow = Symbol->Value().toInt();
    std::vector<std::pair<const TRCSourceStatement*, QString>> values;
    TAlikeControls alike(*source);
    std::vector<std::function<void()>> followers;
    std::optional<TRCStatementText> reader;
    std::optional<TRCStringPairs> pairs; // made once, for every string entry the definition gives
    TWritable writable;
    // The values the symbol's #define gives, from an index made once: an edit costs what uses the symbol.
    for (const TRCScriptSource::TNamedDefinitionUse& found : source->NamedDefinitionUses(Symbol->Symbol())) {
        const TRCSourceStatement& statement = *found.Statement;
        const rc::TValuePlace& value = *found.Value;
        if (!KeepsReadValue(value.Field, stringDefinition)) continue;
        const rc::TTokenPlace* use = found.Token;
        // A version the person chose to write at its use keeps its own value: it follows the #define no more.
        if (const auto* version = statement.Made.size() == 1 ? qobject_cast<TVersionResourceItem*>(statement.Made.front().data()) : nullptr) {
            const QString field = value.Field.section(QLatin1Char('.'), 0, 0);
            const bool file = field == QLatin1String("fileversion");
            if (file || field == QLatin1String("productversion")) {
                const QString written = VersionToStr(file ? version->FileVersion() : version->ProductVersion(), QLatin1Char(','));
                if (std::any_of(value.Tokens.begin(), value.Tokens.end(),
                                [&](const rc::TTokenPlace& Token) { return !Token.Macro.isEmpty() && source->AnsweredThisValue(Token, written); }))
                    continue;
            }
        }
        // The value takes what the #define now gives, where it holds all of it.
        if (!reader) {
            reader.emplace(*source, statement, Module, writable.Function());
            if (const QVariant parsed = TResourceSymbol::IsStringDefinition(Text) ? QVariant() : Symbol->ParseValue(Text);
                parsed.typeId() == QMetaType::Int)
                number = parsed.toInt();
        }
        if (std::function<void()> follow = reader->Writable(use->DefFile) ? RCValueFollower(*reader, value, *use, Text, number, Symbol->LiteralValue(), numberNow, pairs) : nullptr) {
            followers.push_back(std::move(follow));
            continue;
        }
        const TRCSourceStatement* owner = nullptr;
        const QString label = ValueLabel(*source, value, owner, &alike);
        if (std::find(values.begin(), values.end(), std::make_pair(owner, label)) == values.end()) values.emplace_back(owner, label);
    }
    if (values.empty() || !values.front().first) {
        if (followers.empty()) return {};
        return [followers = std::move(followers)] {
            for (const std::function<void()>& follow : followers) follow();
        };
    }
    throw Exception(Format(QString::fromLatin1(SEditRefused),
                           {Format(QString::fromLatin1(SSymbolFeedsValues), {Symbol->Symbol(), ValuesLabel(*values.front().first, values)})}));
}

TItemEditCheck RCItemEditCheck()
{
    return {RCItemEditWatched, [](TCustomResourceItem* Item) { return ContentOf(Item, true); }, RestoreContent, CheckRCItemEdit, LinkedContent,
            [](TCustomResourceItem* Item) { return ContentOf(Item, false); }};
}

