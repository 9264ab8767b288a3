#include "RcDefinitionEdit.h"

#include "RcDefinitionsAsSaved.h"
#include "RcHeaderText.h"
#include "RcNumbers.h"
#include "RcScriptSource.h"
#include "RcTokenEdits.h"
#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/ExprEval.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <QSet>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

// Its own names: the files of a floor compile together.
namespace rc_definition_edit {
namespace {

const char* const SOnlyVersions = "only version information, string tables and dialogs' texts and coordinates change a shared definition together with the values it gives";
const char* const SNumberChanged = "%s no longer holds the number it gives";
const char* const SNotRead = "the resource as read is not known";
const char* const SNotWritten = "it is defined in \"%s\", %s";
const char* const SOtherResources = "it gives values of other resources too";
const char* const SOtherField = "it gives %s too, which the program does not change with it";
const char* const STwoValues = "the new values would give it two different values";
const char* const SNotKept = "the new text of \"%0:s\" does not keep the text around %1:s";
const char* const SNoString = "the value \"%s\" it gives is not found";

using rctokens::VersionPart;

bool Among(const std::vector<TDefinitionPlace>& Definitions, const rc::TTokenPlace& Token)
{
    return Token.DefFile >= 0 && std::find(Definitions.begin(), Definitions.end(), DefinitionOf(Token)) != Definitions.end();
}

uint64_t WithPart(uint64_t Version, int Part, uint16_t Value)
{
    const int shift = 16 * (3 - Part);
    return (Version & ~(uint64_t(0xFFFF) << shift)) | (uint64_t(Value) << shift);
}

const QLatin1String FileVersionField("fileversion"), ProductVersionField("productversion");

uint64_t VersionOf(const TVersionResourceItem* Item, const QString& Field)
{
    return Field == FileVersionField ? Item->FileVersion() : Item->ProductVersion();
}

TCustomStringResourceItem* StringTableOf(TCustomResourceItem* Item)
{
    if (!Item->ResourceTypeIsInteger() || Item->ResourceTypeInteger() != RT_STRING) return nullptr;
    return qobject_cast<TCustomStringResourceItem*>(Item);
}

// The text a literal token gives (nullopt for another token).
std::optional<QString> Decode(const TRCStatementText& Text, const rc::TTokenPlace& Token)
{
    return rctokens::IsStringLiteral(Token.Text) ? rctokens::LiteralText(Text, Token) : std::nullopt;
}

// A value's text before the definition's piece, that piece and the text after it; nullopt where a piece
// is no literal.
struct TSplit {
    QString Before, Macro, After;
    int Seen = 0; // the definition's pieces
    const rc::TTokenPlace* Use = nullptr; // the (last) token of the definition's piece
};
// Piece: the text a token gives, where not as read (Decode).
std::optional<TSplit> SplitAt(const TRCStatementText& Text, const rc::TValuePlace& Value, const std::vector<TDefinitionPlace>& Definitions,
                              const std::function<std::optional<QString>(const rc::TTokenPlace&)>& Piece = {})
{
    TSplit split;
    for (const rc::TTokenPlace& token : Value.Tokens) {
        const std::optional<QString> piece = Piece ? Piece(token) : Decode(Text, token);
        if (!piece) return std::nullopt;
        if (Among(Definitions, token)) {
            ++split.Seen;
            split.Use = &token;
            split.Macro = *piece;
        } else {
            (split.Seen ? split.After : split.Before) += *piece;
        }
    }
    return split;
}

// A value's text as it reads now and with the definition's tokens giving Becomes (up to a version
// string's NUL); nullopt where a piece is no literal or the definition gives more than one of its tokens.
struct TFollowed {
    QString Now, Then;
};
std::optional<TFollowed> Follow(const TRCStatementText& Text, const rc::TValuePlace& Value, const TDefinitionPlace& Definition, const QString& Becomes)
{
    TFollowed texts;
    int seen = 0;
    for (const rc::TTokenPlace& token : Value.Tokens) {
        const std::optional<QString> piece = Decode(Text, token);
        if (!piece) return std::nullopt;
        const bool defined = token.DefFile >= 0 && DefinitionOf(token) == Definition;
        seen += defined;
        texts.Now += *piece;
        texts.Then += defined ? Becomes : *piece;
    }
    if (seen != 1) return std::nullopt;
    if (Value.Field == QLatin1String("value.item"))
        for (QString* text : {&texts.Now, &texts.Then})
            if (const qsizetype nul = text->indexOf(QChar(0)); nul >= 0) text->truncate(nul);
    return texts;
}

// The string table entry a "string.text" value of Owner gives, as the module holds it now.
TResourceStringsString* EntryOf(const TRCSourceStatement& Owner, const rc::TValuePlace& Value, std::optional<TRCStringPairs>& Pairs,
                                TCustomResourceModule* Module, const TRCScriptSource& Source)
{
    for (const TRCSourceString& place : Owner.Strings) {
        if (place.Id != Value.Element) continue;
        if (!Pairs) Pairs.emplace(Module, Source);
        return Pairs->Find(place);
    }
    return nullptr;
}

// A version string of Owner's one item that a "value.item" value gives: its key, and the index of the
// string of that key holding Text.
int VersionStringOf(const TRCSourceStatement& Owner, const rc::TValuePlace& Value, const QString& Text, const TRCStatementText& Reader,
                    TVersionResourceItem*& Item)
{
    Item = Owner.Made.size() == 1 ? qobject_cast<TVersionResourceItem*>(Owner.Made.front().data()) : nullptr;
    if (!Item || rc::VersionItemIndex(Value.Element) != 0) return -1;
    const int index = rc::VersionItemValue(Value.Element);
    QString key;
    bool found = false;
    for (const rc::TValuePlace& place : Owner.Values) {
        if (place.Field != QLatin1String("value.key") || place.Element != index) continue;
        const std::optional<QString> text = rctokens::LiteralsText(Reader, place);
        if (!text) return -1;
        key += *text;
        found = true;
    }
    if (!found) return -1;
    for (int i = 0; i < Item->Strings()->Count(); ++i) {
        const TVersionInfoString* string = Item->Strings()->Items(i);
        if (string->Key() == key && string->Value() == Text) return i;
    }
    return -1;
}

// The version's strings made again, in their order, with the new texts by index (they are made once).
void SetVersionStrings(TVersionResourceItem* Item, const std::map<int, QString>& Texts)
{
    struct TEntry {
        QString Key, Value;
        uint32_t Translation;
    };
    std::vector<TEntry> entries;
    TVersionInfoStringList* strings = Item->Strings();
    for (int i = 0; i < strings->Count(); ++i) {
        const TVersionInfoString* string = strings->Items(i);
        const auto found = Texts.find(i);
        entries.push_back({string->Key(), found != Texts.end() ? found->second : string->Value(), string->Translation()});
    }
    strings->Clear();
    for (const TEntry& entry : entries) strings->Add(entry.Key, entry.Value, entry.Translation);
}

// The dialog a statement made (its one item), else null.
TDialogResourceItem* DialogOf(const TRCSourceStatement& Owner)
{
    return Owner.Made.size() == 1 ? qobject_cast<TDialogResourceItem*>(Owner.Made.front().data()) : nullptr;
}

// The control of a dialog that a value of its statement belongs to (the controls in the order read).
TDialogResourceItemControl* ControlOf(TDialogResourceItem* Dialog, const rc::TValuePlace& Value)
{
    if (!Dialog || Value.Element < 0 || Value.Element >= Dialog->Items()->Count()) return nullptr;
    return Dialog->Items()->Items(Value.Element);
}

// A dialog's caption or a control's text that a value of Owner is, as the module holds it now.
std::optional<QString> DialogTextOf(const TRCSourceStatement& Owner, const rc::TValuePlace& Value)
{
    TDialogResourceItem* dialog = DialogOf(Owner);
    if (!dialog) return std::nullopt;
    if (Value.Field == QLatin1String("caption")) return dialog->Caption();
    if (Value.Field != QLatin1String("control.text")) return std::nullopt;
    const TDialogResourceItemControl* control = ControlOf(dialog, Value);
    if (!control || IsOrdinalResourceIdent(control->Text())) return std::nullopt;
    return control->Text();
}

// A dialog's or a control's coordinate that a value of Owner is: its index (x, y, cx, cy) and the control
// (null for the dialog's own); nullopt for another value.
struct TCoordinate {
    TDialogResourceItem* Dialog = nullptr;
    TDialogResourceItemControl* Control = nullptr;
    int Index = 0;
    uint16_t Get() const
    {
        const std::array<uint16_t, 4> own{Dialog->Left(), Dialog->Top(), Dialog->Width(), Dialog->Height()};
        return Control ? std::array<uint16_t, 4>{Control->Left(), Control->Top(), Control->Width(), Control->Height()}[size_t(Index)]
                       : own[size_t(Index)];
    }
    void Set(uint16_t Value) const
    {
        if (Control) {
            const std::array<void (TDialogResourceItemControl::*)(uint16_t), 4> setters{
                &TDialogResourceItemControl::SetLeft, &TDialogResourceItemControl::SetTop, &TDialogResourceItemControl::SetWidth,
                &TDialogResourceItemControl::SetHeight};
            (Control->*setters[size_t(Index)])(Value);
            return;
        }
        const std::array<void (TDialogResourceItem::*)(uint16_t), 4> setters{&TDialogResourceItem::SetLeft, &TDialogResourceItem::SetTop,
                                                                              &TDialogResourceItem::SetWidth, &TDialogResourceItem::SetHeight};
        (Dialog->*setters[size_t(Index)])(Value);
    }
};
std::optional<TCoordinate> CoordinateOf(const TRCSourceStatement& Owner, const rc::TValuePlace& Value)
{
    static const QStringList names{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("cx"), QStringLiteral("cy")};
    TCoordinate coordinate;
    coordinate.Dialog = DialogOf(Owner);
    if (!coordinate.Dialog) return std::nullopt;
    QString field = Value.Field;
    if (field.startsWith(QLatin1String("control."))) {
        field = field.mid(8);
        coordinate.Control = ControlOf(coordinate.Dialog, Value);
        if (!coordinate.Control) return std::nullopt;
    }
    coordinate.Index = int(names.indexOf(field));
    if (coordinate.Index < 0) return std::nullopt;
    return coordinate;
}

// Values that hold what the #define gives through a symbol bound to them (IDs, names), or that hold the
// tokens of their parts: not asked whether they follow.
bool FollowsBySymbol(const rc::TValuePlace& Value)
{
    static const QSet<QString> whole{QStringLiteral("control"), QStringLiteral("item"), QStringLiteral("accel"), QStringLiteral("string"),
                                     QStringLiteral("value"), QStringLiteral("value.data"), QStringLiteral("toolbar.entry"),
                                     QStringLiteral("fileversion"), QStringLiteral("productversion")};
    return whole.contains(Value.Field) || Value.Field == QLatin1String("name") || Value.Field.endsWith(QLatin1String("id"));
}

} // namespace
} // namespace rc_definition_edit

using namespace rc_definition_edit;

TResourceItemPtr ItemAtChangeStart(TCustomResourceItem* Item, const TRCScriptSource& Source)
{
    const TRCSaveAnswers::TChangeStart& start = Source.Answers.ChangeStart;
    if (start.Item != Item || start.Content.isEmpty() || StringTableOf(Item)) return nullptr;
    try {
        TResourceItemPtr before = Item->ClassType()->Create(TResourceIdent(Item->Name()));
        TCustomMemoryStream stream(start.Content.constData(), start.Content.size());
        before->LoadFromStream(stream, start.Content.size());
        before->Decode();
        return before;
    } catch (const Exception&) {
        return nullptr;
    }
}

TRCDefinitionEdit::TRCDefinitionEdit(TCustomResourceItem* Item, TRCStatementText& Text, const rc::TTokenPlace& Use)
    : FItem(Item), FText(Text), FFile(Use.File), FOffset(Use.Offset), FDefinition(Use.DefFile, Use.DefOffset), FMacro(DefinedName(Text, Use))
{
    Plan();
}

TRCDefinitionEdit::~TRCDefinitionEdit() = default;

bool TRCDefinitionEdit::Refuse(const QString& Why)
{
    FWhy = Why;
    FVersions.clear();
    FStrings.clear();
    FEntries.clear();
    FOtherStrings.clear();
    FDialogTexts.clear();
    FDialogNumbers.clear();
    return false;
}

bool TRCDefinitionEdit::Plan()
{
    FNow = qobject_cast<TVersionResourceItem*>(FItem);
    FTable = FNow ? nullptr : StringTableOf(FItem);
    FDialog = !FNow && !FTable && qobject_cast<TDialogResourceItem*>(FItem);
    if (!FNow && !FTable && !FDialog) return Refuse(QString::fromLatin1(SOnlyVersions));
    if (FNow) {
        FRead = qobject_cast<TVersionResourceItem*>(FText.ReadItem(FNow));
        if (!FRead) return Refuse(QString::fromLatin1(SNotRead));
    }
    // The #define tokens that this use of the macro stands for.
    // A macro of statements named at the use gives the tokens of other #defines too: the use's own are
    // those of its #define line.
    int lineStart = 0;
    const std::optional<QString> line = FText.LineOf(FDefinition.first, FDefinition.second, &lineStart);
    const auto sameDefine = [&](const rc::TTokenPlace& Token) {
        if (Token.DefFile != FDefinition.first) return false;
        return line ? Token.DefOffset >= lineStart && Token.DefOffset < lineStart + line->size() : Token.DefOffset == FDefinition.second;
    };
    std::vector<TDefinitionPlace> definitions;
    const std::vector<rc::TValuePlace>& own = FText.Statement().Values;
    const auto notWritten = [this](const rc::TTokenPlace& Token) {
        const QString path = FText.FilePath(Token.DefFile);
        return Refuse(Format(QString::fromLatin1(SNotWritten), {QFileInfo(path).fileName(), RCNotWrittenFile(path)}));
    };
    // A literal of a string a stringizing macro composes (the ".0" after the parts): that literal alone
    // is the definition's piece the edit changes, the macro's other literals staying.
    bool composed = false, literal = false;
    for (const rc::TValuePlace& value : own)
        for (const rc::TTokenPlace& token : value.Tokens) {
            if (token.File != FFile || token.Offset != FOffset) continue;
            composed = composed || token.Composed;
            literal = literal || (!token.Composed && rctokens::IsStringLiteral(token.Text) && token.DefFile >= 0 && DefinitionOf(token) == FDefinition);
        }
    const bool piece = FNow && composed && literal;
    for (const rc::TValuePlace& value : own)
        for (const rc::TTokenPlace& token : value.Tokens) {
            if (token.File != FFile || token.Offset != FOffset || token.DefFile < 0 || !sameDefine(token)) continue;
            if (piece && DefinitionOf(token) != FDefinition) continue;
            if (std::find(definitions.begin(), definitions.end(), DefinitionOf(token)) != definitions.end()) continue;
            if (!FText.Writable(token.DefFile)) return notWritten(token);
            definitions.push_back(DefinitionOf(token));
        }
    if (definitions.empty()) return Refuse(QString::fromLatin1(SNotRead));
    // A version composed of part macros with several parts typed at once: the other parts changed at this
    // use take the edit with the one asked about (one question for the number typed). Changed since the
    // change started: a part an earlier answer moved stands as it is now, as a fresh copy reads it.
    const TResourceItemPtr startItem = FNow ? ItemAtChangeStart(FItem, FText.Source()) : nullptr;
    const auto* start = qobject_cast<const TVersionResourceItem*>(startItem.get());
    if (FNow)
        for (const rctokens::TVersionPartToken& part : rctokens::VersionPartTokens(FText)) {
            const rc::TTokenPlace& token = *part.Token;
            if (VersionPart(VersionOf(FNow, part.Field), part.Part) == VersionPart(VersionOf(start ? start : FRead, part.Field), part.Part) ||
                token.File != FFile || token.Offset != FOffset || token.DefFile < 0 || token.Composed || Among(definitions, token))
                continue;
            if (!FText.Writable(token.DefFile)) return notWritten(token);
            definitions.push_back(DefinitionOf(token));
        }
    FChanged = definitions;
    // The values it gives: a version's own ones the definition road knows how to follow; those of other
    // resources (and a string table's other entries) follow its new text.
    std::vector<const rc::TValuePlace*> others;
    for (const TDefinitionPlace& definition : definitions) {
        const rc::TTokenPlace token{.DefFile = definition.first, .DefOffset = definition.second};
        for (const rc::TValuePlace* user : FText.DefinitionUsers(token)) {
            const bool mine = std::any_of(own.begin(), own.end(), [&](const rc::TValuePlace& Value) { return &Value == user; });
            if (!mine || FTable || FDialog) {
                if (std::find(others.begin(), others.end(), user) == others.end()) others.push_back(user);
                continue;
            }
            const QString field = user->Field.section(QLatin1Char('.'), 0, 0);
            if (field != FileVersionField && field != ProductVersionField && field != QLatin1String("value"))
                return Refuse(Format(QString::fromLatin1(SOtherField), {field.toUpper()}));
        }
    }
    if (FNow && !(PlanNumbers(definitions) && PlanStrings(definitions))) return false;
    if (FNow) PlanNumbersFromString(definitions);
    if (FTable && !PlanEntry(definitions)) return false;
    if (FDialog && CoordinateTyped()) return PlanCoordinates(others);
    if (FDialog && !PlanDialogText(definitions)) return false;
    if (others.empty()) return true;
    // A number the definition gives is not followed into other resources.
    if (!FVersions.empty()) return Refuse(QString::fromLatin1(SOtherResources));
    return PlanOthers(definitions, others);
}

bool TRCDefinitionEdit::PlanEntry(const std::vector<TDefinitionPlace>& Definitions)
{
    // The entry typed: the string table's text that uses the macro here, and what the definition becomes.
    for (const rc::TValuePlace& value : FText.Statement().Values) {
        if (value.Field != QLatin1String("string.text")) continue;
        const bool here = std::any_of(value.Tokens.begin(), value.Tokens.end(),
                                      [&](const rc::TTokenPlace& Token) { return Token.File == FFile && Token.Offset == FOffset; });
        if (!here) continue;
        const TResourceStringsString* entry = nullptr;
        for (int i = 0; i < FTable->Strings()->Count() && !entry; ++i)
            if (FTable->Strings()->Items(i)->IDValue() == uint32_t(value.Element)) entry = FTable->Strings()->Items(i);
        if (!entry) return Refuse(Format(QString::fromLatin1(SNoString), {QString::number(value.Element)}));
        const std::optional<TSplit> split = SplitAt(FText, value, Definitions);
        if (!split) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a number")}));
        const QString &before = split->Before, &after = split->After;
        const int seen = split->Seen;
        const QString& text = entry->Value();
        const QString name = QString::number(value.Element);
        if (seen != 1 || !text.startsWith(before) || !text.endsWith(after) || text.size() < before.size() + after.size())
            return Refuse(Format(QString::fromLatin1(SNotKept), {name, FMacro}));
        FBecomes = text.mid(before.size(), text.size() - before.size() - after.size());
        return true;
    }
    return Refuse(QString::fromLatin1(SNotRead));
}

bool TRCDefinitionEdit::PlanDialogText(const std::vector<TDefinitionPlace>& Definitions)
{
    // The text typed: the dialog's caption or a control's text that uses the macro here, and what the
    // definition becomes.
    for (const rc::TValuePlace& value : FText.Statement().Values) {
        if (value.Field != QLatin1String("caption") && value.Field != QLatin1String("control.text")) continue;
        const bool here = std::any_of(value.Tokens.begin(), value.Tokens.end(),
                                      [&](const rc::TTokenPlace& Token) { return Token.File == FFile && Token.Offset == FOffset; });
        if (!here) continue;
        const std::optional<QString> text = DialogTextOf(FText.Statement(), value);
        const std::optional<TSplit> split = SplitAt(FText, value, Definitions);
        if (!text || !split) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a number")}));
        const QString name = value.Field.section(QLatin1Char('.'), 0, 0).toUpper();
        if (split->Seen != 1 || !text->startsWith(split->Before) || !text->endsWith(split->After) ||
            text->size() < split->Before.size() + split->After.size())
            return Refuse(Format(QString::fromLatin1(SNotKept), {name, FMacro}));
        FBecomes = text->mid(split->Before.size(), text->size() - split->Before.size() - split->After.size());
        return true;
    }
    return Refuse(QString::fromLatin1(SNotRead));
}

bool TRCDefinitionEdit::CoordinateTyped()
{
    for (const rc::TValuePlace& value : FText.Statement().Values) {
        if (value.Tokens.size() != 1 || value.Tokens.front().File != FFile || value.Tokens.front().Offset != FOffset) continue;
        if (const std::optional<TCoordinate> coordinate = CoordinateOf(FText.Statement(), value); coordinate && coordinate->Dialog == FItem) {
            FNumber = coordinate->Get();
            return true;
        }
    }
    return false;
}

bool TRCDefinitionEdit::PlanCoordinates(const std::vector<const rc::TValuePlace*>& Users)
{
    for (const rc::TValuePlace* user : Users) {
        if (FollowsBySymbol(*user)) continue;
        const TRCSourceStatement* owner = StatementHolding(FText.Source(), *user);
        const std::optional<TCoordinate> coordinate = owner ? CoordinateOf(*owner, *user) : std::nullopt;
        const QString name = user->Field.section(QLatin1Char('.'), -1).toUpper();
        if (!coordinate || user->Tokens.size() != 1) return Refuse(Format(QString::fromLatin1(SOtherField), {name}));
        // The one typed, and any that holds the new number already.
        if (coordinate->Get() == *FNumber) continue;
        // Each other one holds what the definition gives as read, else it would not follow alike.
        const std::optional<int64_t> read = rctokens::ParseSignedNumber(user->Tokens.front().Text);
        if (!read || coordinate->Get() != uint16_t(*read)) return Refuse(Format(QString::fromLatin1(SNumberChanged), {name}));
        FDialogNumbers.push_back({coordinate->Dialog, coordinate->Control, coordinate->Index});
    }
    return true;
}

bool TRCDefinitionEdit::PlanOthers(const std::vector<TDefinitionPlace>& Definitions, const std::vector<const rc::TValuePlace*>& Users)
{
    if (!FBecomes) return true;
    const TRCScriptSource& source = FText.Source();
    std::optional<TRCStringPairs> pairs;
    // What the definition gives now as the values outside this statement hold it (an earlier answer may have
    // changed it with them), found once.
    std::optional<std::optional<QString>> givesNow;
    for (const rc::TValuePlace* user : Users) {
        // Whole entries hold the same tokens as their parts.
        if (user->Field == QLatin1String("string") || user->Field == QLatin1String("value") || user->Field == QLatin1String("value.data") ||
            user->Field == QLatin1String("control"))
            continue;
        const TRCSourceStatement* owner = StatementHolding(source, *user);
        if (!owner) return Refuse(QString::fromLatin1(SOtherResources));
        const rc::TTokenPlace* use = nullptr;
        for (const rc::TTokenPlace& token : user->Tokens)
            if (!use && Among(Definitions, token)) use = &token;
        const std::optional<TFollowed> texts = use ? Follow(FText, *user, DefinitionOf(*use), *FBecomes) : std::nullopt;
        if (texts && use && !givesNow)
            givesNow = DefinitionTextNow(FText, *use, [&](const rc::TValuePlace& User) { return StatementHolding(source, User) == &FText.Statement(); });
        // The text Now becomes: the definition's new text between the literals the value holds around it.
        const auto becomes = [&](const QString& Now) -> std::optional<QString> {
            if (Now == texts->Now) return texts->Then;
            const std::optional<TSplit> split = givesNow && *givesNow ? SplitAt(FText, *user, Definitions) : std::nullopt;
            if (!split || split->Seen != 1) return std::nullopt;
            const auto around = TextsAroundDefinition(Now, split->Before, split->After, **givesNow);
            return around ? std::optional<QString>(around->first + *FBecomes + around->second) : std::nullopt;
        };
        if (user->Field == QLatin1String("string.text")) {
            TResourceStringsString* entry = EntryOf(*owner, *user, pairs, FText.Module(), source);
            if (!entry) return Refuse(Format(QString::fromLatin1(SNoString), {QString::number(user->Element)}));
            if (!texts) return Refuse(Format(QString::fromLatin1(SNotKept), {entry->DisplayName(), FMacro}));
            if (entry->ResourceItem() == FItem && entry->Value() == texts->Then) continue; // the entry typed
            FEntries.emplace_back(entry, becomes(entry->Value()).value_or(texts->Then));
        } else if (user->Field == QLatin1String("value.item")) {
            if (!texts) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a version string")}));
            TVersionResourceItem* version = nullptr;
            int index = VersionStringOf(*owner, *user, texts->Now, FText, version);
            if (index < 0 && givesNow && *givesNow)
                if (const std::optional<TFollowed> held = Follow(FText, *user, DefinitionOf(*use), **givesNow))
                    index = VersionStringOf(*owner, *user, held->Then, FText, version);
            if (index < 0) return Refuse(Format(QString::fromLatin1(SNoString), {texts->Now}));
            FOtherStrings[version][index] = texts->Then;
        } else if (const std::optional<QString> now = DialogTextOf(*owner, *user)) {
            // A dialog's caption or a control's text that the definition gives follows it too (the one
            // typed holds it already).
            if (texts && DialogOf(*owner) == FItem && *now == texts->Then) continue;
            const std::optional<QString> then = texts ? becomes(*now) : std::nullopt;
            if (!then) return Refuse(Format(QString::fromLatin1(SNotKept), {user->Field.section(QLatin1Char('.'), 0, 0).toUpper(), FMacro}));
            TDialogResourceItem* dialog = DialogOf(*owner);
            FDialogTexts.push_back({dialog, user->Field == QLatin1String("caption") ? nullptr : ControlOf(dialog, *user), *then});
        } else {
            return Refuse(Format(QString::fromLatin1(SOtherField), {user->Field.section(QLatin1Char('.'), 0, 0).toUpper()}));
        }
    }
    return true;
}

bool TRCDefinitionEdit::PlanNumbers(const std::vector<TDefinitionPlace>& Definitions)
{
    struct TPart {
        QString Field;
        int Index;
        TDefinitionPlace Definition;
    };
    std::vector<TPart> parts;
    for (const rctokens::TVersionPartToken& part : rctokens::VersionPartTokens(FText))
        if (Among(Definitions, *part.Token)) parts.push_back({part.Field, part.Part, DefinitionOf(*part.Token)});
    // The versions edited say what each #define token becomes; the others follow.
    // A version whose use the person chose to write over keeps its own numbers.
    // A version of part macros written over keeps naming the parts it did not change (their #defines still
    // give it): those follow.
    const auto stillNamed = [&](const TPart& Part, const rc::TValuePlace& Whole) {
        const rc::TTokenPlace* token = rctokens::VersionPartToken(FText, Part.Field, Part.Index);
        if (!token || token->Composed || token->Macro.isEmpty() ||
            VersionPart(VersionOf(FRead, Part.Field), Part.Index) != VersionPart(VersionOf(FNow, Part.Field), Part.Index))
            return false;
        return std::any_of(Whole.Tokens.begin(), Whole.Tokens.end(), [&](const rc::TTokenPlace& Other) {
            return Other.DefFile >= 0 && (Other.DefFile != token->DefFile || !FText.LineOf(Other.DefFile, Other.DefOffset) ||
                                          FText.LineOf(Other.DefFile, Other.DefOffset) != FText.LineOf(token->DefFile, token->DefOffset));
        });
    };
    std::erase_if(parts, [&](const TPart& Part) {
        const std::vector<const rc::TValuePlace*> whole = FText.FindAll(Part.Field);
        return !whole.empty() && !stillNamed(Part, *whole.back()) &&
               WrittenOver(whole.back(), VersionToStr(VersionOf(FNow, Part.Field), QLatin1Char(',')));
    });
    // The version asked about says first; another changed one followed the definition before (it
    // follows again), or was changed with it (it must say the same).
    const auto asked = [&](const QString& Field) {
        const std::vector<const rc::TValuePlace*> whole = FText.FindAll(Field);
        if (whole.empty()) return false;
        const auto& tokens = whole.back()->Tokens;
        return std::any_of(tokens.begin(), tokens.end(), [&](const rc::TTokenPlace& Use) { return AskedAbout(Use); });
    };
    std::stable_partition(parts.begin(), parts.end(), [&](const TPart& Part) { return asked(Part.Field); });
    const bool decided = !parts.empty() && asked(parts.front().Field);
    std::map<TDefinitionPlace, uint16_t> becomes;
    // A number an earlier edit of this item gave (its #define took it) and this change left: it follows
    // the definition again rather than saying what it becomes.
    const TResourceItemPtr before = ItemAtChangeStart(FItem, FText.Source());
    const auto* start = qobject_cast<const TVersionResourceItem*>(before.get());
    for (const TPart& part : parts) {
        const uint64_t now = VersionOf(FNow, part.Field);
        // The one asked about says so typed back to what was read too: the definition goes back with it.
        if (now == VersionOf(FRead, part.Field) && !asked(part.Field)) continue;
        if (start && now == VersionOf(start, part.Field) && !decided) continue;
        const uint16_t value = VersionPart(now, part.Index);
        const auto [at, added] = becomes.insert({part.Definition, value});
        if (!added && at->second != value && !(decided && !asked(part.Field))) return Refuse(QString::fromLatin1(STwoValues));
    }
    for (const TPart& part : parts) {
        const auto found = becomes.find(part.Definition);
        if (found == becomes.end()) continue;
        auto [at, added] = FVersions.insert({part.Field, VersionOf(FNow, part.Field)});
        at->second = WithPart(at->second, part.Index, found->second);
    }
    for (auto at = FVersions.begin(); at != FVersions.end();)
        at = at->second == VersionOf(FNow, at->first) ? FVersions.erase(at) : std::next(at);
    FPartBecomes = becomes;
    FNumberAsked = decided;
    return true;
}

void TRCDefinitionEdit::PlanNumbersFromString(const std::vector<TDefinitionPlace>& Definitions)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,5}$"));
    if (!FBecomes || !FPartBecomes.empty() || !decimal.match(*FBecomes).hasMatch() || FBecomes->toUInt() > 0xFFFF) return;
    const uint16_t value = uint16_t(FBecomes->toUInt());
    for (const rctokens::TVersionPartToken& version : rctokens::VersionPartTokens(FText)) {
        const rc::TTokenPlace& part = *version.Token;
        const auto other = part.DefFile >= 0 ? FOtherParts.find(DefinitionOf(part)) : FOtherParts.end();
        if (!Among(Definitions, part) && other == FOtherParts.end()) continue;
        const std::vector<const rc::TValuePlace*> whole = FText.FindAll(version.Field);
        if (!whole.empty() && WrittenOver(whole.back(), VersionToStr(VersionOf(FNow, version.Field), QLatin1Char(',')))) continue;
        auto [at, added] = FVersions.insert({version.Field, VersionOf(FNow, version.Field)});
        at->second = WithPart(at->second, version.Part, other != FOtherParts.end() ? other->second : value);
    }
    for (auto at = FVersions.begin(); at != FVersions.end();)
        at = at->second == VersionOf(FNow, at->first) ? FVersions.erase(at) : std::next(at);
}

bool TRCDefinitionEdit::PlanStrings(const std::vector<TDefinitionPlace>& Definitions)
{
    struct TUse {
        int Index; // of the item's string
        QString Before, After;
    };
    std::vector<TUse> uses;
    std::vector<int> taken;
    std::optional<QString> asked;
    bool others = false;
    // A stringized version part whose #define an earlier answer moved gives the number the versions held
    // when this change started (both alike), as a fresh copy would read it; any other piece as read.
    const TResourceItemPtr startItem = ItemAtChangeStart(FItem, FText.Source());
    const auto* start = qobject_cast<const TVersionResourceItem*>(startItem.get());
    const auto partsNow = [&](const rc::TTokenPlace& Token) -> std::optional<QString> {
        std::optional<uint16_t> number;
        bool agree = true, moved = false;
        for (const QString& field : {QString(FileVersionField), QString(ProductVersionField)})
            for (int i = 0; i < 4 && start && Token.DefFile >= 0; ++i) {
                const rc::TTokenPlace* part = rctokens::VersionPartToken(FText, field, i);
                if (!part || part->DefFile != Token.DefFile || part->DefOffset != Token.DefOffset) continue;
                const uint16_t at = VersionPart(VersionOf(start, field), i);
                agree = agree && (!number || *number == at);
                moved = moved || VersionPart(VersionOf(FRead, field), i) != at;
                number = at;
            }
        return number && agree && moved ? std::optional<QString>(QString::number(*number)) : Decode(FText, Token);
    };
    for (const rc::TValuePlace* item : FText.FindAll(QStringLiteral("value.item"))) {
        if (std::none_of(item->Tokens.begin(), item->Tokens.end(), [&](const rc::TTokenPlace& Token) { return Among(Definitions, Token); }))
            continue;
        const int value = rc::VersionItemValue(item->Element);
        const rc::TValuePlace* key = FText.Find(QStringLiteral("value.key"), value);
        if (rc::VersionItemIndex(item->Element) != 0 || !key) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a number")}));
        QString keyText;
        for (const rc::TTokenPlace& token : key->Tokens) {
            const std::optional<QString> piece = Decode(FText, token);
            if (!piece) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a key")}));
            keyText += *piece;
        }
        // The text before the macro's piece, its own, and after it, up to the value's NUL; as read, and as
        // the other parts' #defines stand now.
        std::optional<TSplit> split = SplitAt(FText, *item, Definitions);
        std::optional<TSplit> splitNow = SplitAt(FText, *item, Definitions, partsNow);
        if (!split || !splitNow) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a number")}));
        const QString &before = splitNow->Before, &macro = split->Macro;
        QString& after = splitNow->After;
        const int seen = split->Seen;
        const rc::TTokenPlace* use = split->Use;
        if (seen != 1 || split->Before.contains(QChar(0)) || before.contains(QChar(0)) || macro.contains(QChar(0)))
            return Refuse(Format(QString::fromLatin1(SNotKept), {keyText, FMacro}));
        for (QString* text : {&split->After, &after})
            if (const qsizetype nul = text->indexOf(QChar(0)); nul >= 0) text->truncate(nul);
        // The item's string: the read one of that key and text, at its translation now.
        const QString read = split->Before + macro + split->After;
        int index = -1;
        for (int r = 0; r < FRead->Strings()->Count() && index < 0; ++r) {
            const TVersionInfoString* string = FRead->Strings()->Items(r);
            if (string->Key() != keyText || string->Value() != read) continue;
            const int n = FNow->Strings()->IndexOf(keyText, string->Translation());
            if (n >= 0 && std::find(taken.begin(), taken.end(), n) == taken.end()) index = n;
        }
        if (index < 0) return Refuse(Format(QString::fromLatin1(SNoString), {keyText}));
        taken.push_back(index);
        // A string edited is its read text (with the other parts as they stand) where it was not.
        const TVersionInfoString* now = FNow->Strings()->Items(index);
        if (now->Value() == before + macro + after) {
            uses.push_back({index, before, after});
            // Typed back to what was read: the definition goes back with it.
            if (AskedAbout(*use)) asked = macro;
            continue;
        }
        const QString& text = now->Value();
        bool kept = !text.contains(QChar(0)) && text.startsWith(before) && text.endsWith(after) && text.size() >= before.size() + after.size();
        QString becomes = kept ? text.mid(before.size(), text.size() - before.size() - after.size()) : QString();
        // Several stringized parts typed at once: each part's number where the text maps to the parts.
        if (!kept && use->Composed && AskedAbout(*use)) {
            std::vector<std::pair<const rc::TTokenPlace*, QString>> pieces;
            for (const rc::TTokenPlace& token : item->Tokens) pieces.emplace_back(&token, Decode(FText, token).value_or(QString()));
            const std::optional<std::map<TDefinitionPlace, QString>> parts = ComposedPartsTyped(pieces, text);
            const auto mine = parts ? std::find_if(parts->begin(), parts->end(), [&](const auto& Part) { return Among(Definitions, *use) && Part.first == DefinitionOf(*use); })
                                    : std::map<TDefinitionPlace, QString>::const_iterator();
            if (parts && mine != parts->end()) {
                kept = true;
                becomes = mine->second;
                for (const auto& [definition, number] : *parts)
                    if (definition != mine->first) FOtherParts[definition] = uint16_t(number.toUInt());
                FWholeStrings[index] = text;
            }
        }
        // A value whose use the person chose to write over keeps its own text: the #define is not its.
        if (!AskedAbout(*use) && (FText.Source().AnsweredThisValue(*use, text) || (kept && FText.Source().AnsweredThisValue(*use, becomes)))) {
            FDetachedValues.push_back(value);
            continue;
        }
        if (!kept) return Refuse(Format(QString::fromLatin1(SNotKept), {keyText, FMacro}));
        // The value asked about says what the definition becomes; another changed one followed the
        // definition before (it follows it again), or was changed with it (it must say the same).
        uses.push_back({index, before, after});
        if (AskedAbout(*use)) asked = becomes;
        else if (!FStrings.empty() && FStrings.begin()->second != becomes) others = true;
        else FStrings[-1] = becomes;
    }
    if (asked) FStrings[-1] = *asked;
    // The number asked about decides a part that the strings stringize: they follow it.
    else if (FNumberAsked && FPartBecomes.size() == 1 && !uses.empty()) FStrings.erase(-1);
    else if (others) return Refuse(QString::fromLatin1(STwoValues));
    // The numbers edited give a part that a string stringizes: the string follows.
    if (!FStrings.count(-1) && FPartBecomes.size() == 1 && std::find(Definitions.begin(), Definitions.end(), FPartBecomes.begin()->first) != Definitions.end() && !uses.empty())
        FStrings[-1] = QString::number(FPartBecomes.begin()->second);
    const auto found = FStrings.find(-1);
    if (found == FStrings.end()) return true;
    const QString becomes = found->second;
    FBecomes = becomes;
    FStrings.clear();
    for (const TUse& use : uses) FStrings[use.Index] = use.Before + becomes + use.After;
    for (const auto& [index, text] : FWholeStrings) FStrings[index] = text;
    return true;
}

bool TRCDefinitionEdit::AskedAbout(const rc::TTokenPlace& Use) const
{
    // The macros one macro of statements names share the place of its name: the #define tells them apart.
    const rc::TTokenPlace asked{.File = FFile, .Offset = FOffset, .DefFile = FDefinition.first, .DefOffset = FDefinition.second};
    return Use.File == FFile && Use.Offset == FOffset && FText.Source().MacroUse(Use) == FText.Source().MacroUse(asked);
}

bool TRCDefinitionEdit::WrittenOver(const rc::TValuePlace* Value, const QString& Written)
{
    if (!Value || Value->Tokens.empty() || Value->Tokens.front().Macro.isEmpty()) return false;
    // The numbers of one macro that names others are the uses of each: any of them answered so.
    const auto& tokens = Value->Tokens;
    if (std::any_of(tokens.begin(), tokens.end(), [&](const rc::TTokenPlace& Use) { return AskedAbout(Use); })) return false;
    if (std::none_of(tokens.begin(), tokens.end(), [&](const rc::TTokenPlace& Use) { return FText.Source().AnsweredThisValue(Use, Written); }))
        return false;
    FDetachedFields.push_back(Value->Field.section(QLatin1Char('.'), 0, 0));
    return true;
}

bool TRCDefinitionEdit::Detached(const rc::TValuePlace& Value) const
{
    const QString field = Value.Field.section(QLatin1Char('.'), 0, 0);
    if (field == QLatin1String("value")) {
        const int index = Value.Field == QLatin1String("value.item") ? rc::VersionItemValue(Value.Element) : Value.Element;
        return std::find(FDetachedValues.begin(), FDetachedValues.end(), index) != FDetachedValues.end();
    }
    return std::find(FDetachedFields.begin(), FDetachedFields.end(), field) != FDetachedFields.end();
}

void TRCDefinitionEdit::Apply()
{
    if (!FWhy.isEmpty()) return;
    // Gives Item what the definition now gives its coordinates, entries, strings and texts.
    const auto give = [this](TCustomResourceItem* Item) {
        for (const TDialogNumber& number : FDialogNumbers)
            if (number.Dialog.data() == Item)
                TCoordinate{qobject_cast<TDialogResourceItem*>(Item), number.Control, number.Index}.Set(*FNumber);
        for (const auto& [entry, text] : FEntries)
            if (entry && entry->ResourceItem() == Item) entry->SetValue(text);
        for (const auto& [version, texts] : FOtherStrings)
            if (version.data() == Item && Item != FItem) SetVersionStrings(version.data(), texts);
        for (const TDialogText& text : FDialogTexts) {
            if (text.Dialog.data() != Item) continue;
            if (text.Control) text.Control->SetText(text.Text);
            else qobject_cast<TDialogResourceItem*>(Item)->SetCaption(text.Text);
        }
    };
    // The item typed in takes its other values unheard, as the change under way tells of them.
    {
        FItem->LockUpdate();
        TFinally unlock([this] { FItem->UnlockUpdate(); });
        if (FNow) {
            for (const auto& [field, version] : FVersions) {
                if (field == FileVersionField) FNow->SetFileVersion(version);
                else FNow->SetProductVersion(version);
            }
            if (!FStrings.empty()) SetVersionStrings(FNow, FStrings);
        }
        give(FItem);
    }
    // The other items: each a change of its own, unchecked (the definition gives them what the edit
    // checked), kept so that a refusal after all gives them back.
    TItemEditCheckPause pause;
    std::vector<TCustomResourceItem*> changed;
    const auto other = [&](TCustomResourceItem* Item) {
        if (Item && Item != FItem && std::find(changed.begin(), changed.end(), Item) == changed.end()) changed.push_back(Item);
    };
    for (const auto& [entry, text] : FEntries)
        if (entry) other(entry->ResourceItem());
    for (const auto& [version, texts] : FOtherStrings) other(version.data());
    for (const TDialogText& text : FDialogTexts) other(text.Dialog.data());
    for (const TDialogNumber& number : FDialogNumbers) other(number.Dialog.data());
    for (TCustomResourceItem* item : changed) {
        FKept.push_back(KeepItem(item));
        TUpdateGuard batch(item);
        give(item);
    }
}

void TRCDefinitionEdit::Revert()
{
    for (auto kept = FKept.rbegin(); kept != FKept.rend(); ++kept) GiveItemBack(*kept, true);
    FKept.clear();
}

std::vector<rc::TTokenPlace> TRCDefinitionEdit::OthersChanged() const
{
    // A #define of several tokens is one: its line tells it.
    std::set<std::pair<int, int>> lines;
    const auto newLine = [&](const TDefinitionPlace& Definition) {
        int start = -1;
        FText.LineOf(Definition.first, Definition.second, &start);
        return lines.insert({Definition.first, start}).second;
    };
    newLine(FDefinition);
    std::vector<rc::TTokenPlace> others;
    std::vector<TDefinitionPlace> changed = FChanged;
    for (const auto& part : FOtherParts) changed.push_back(part.first);
    for (const TDefinitionPlace& definition : changed)
        if (newLine(definition)) {
            others.emplace_back();
            others.back().DefFile = definition.first;
            others.back().DefOffset = definition.second;
        }
    return others;
}

QString DefinedName(const TRCStatementText& Text, const rc::TTokenPlace& Token)
{
    static const QRegularExpression define(QStringLiteral("^\\s*#\\s*define\\s+(\\w+)"));
    if (Token.DefFile >= 0)
        if (const std::optional<QString> line = Text.LineOf(Token.DefFile, Token.DefOffset))
            if (const QRegularExpressionMatch match = define.match(*line); match.hasMatch()) return match.captured(1);
    return Token.Macro;
}

const TRCSourceStatement* StatementHolding(const TRCScriptSource& Source, const rc::TValuePlace& Value)
{
    return Source.ValueIndex().StatementHolding(Value);
}

bool DefinitionFollowed(const TRCStatementText& Text, const rc::TTokenPlace& Token, const QString& Becomes,
                        const std::function<bool(const rc::TValuePlace& User)>& Skip)
{
    if (Token.DefFile < 0) return false;
    const TDefinitionPlace definition = DefinitionOf(Token);
    std::optional<TRCStringPairs> pairs;
    for (const rc::TValuePlace* user : Text.DefinitionUsers(Token)) {
        if (Skip(*user)) continue;
        if (user->Field == QLatin1String("string") || user->Field == QLatin1String("value") || user->Field == QLatin1String("value.data") ||
            user->Field == QLatin1String("control"))
            continue;
        // A use the person chose to write over (this value alone) follows the definition no more.
        if (std::any_of(user->Tokens.begin(), user->Tokens.end(), [&](const rc::TTokenPlace& Use) {
                return Use.DefFile >= 0 && DefinitionOf(Use) == definition && Text.Source().Answers.SharedDefinitionsStanding.contains(Text.Source().MacroUse(Use));
            }))
            continue;
        const TRCSourceStatement* owner = StatementHolding(Text.Source(), *user);
        const std::optional<TFollowed> texts = Follow(Text, *user, definition, Becomes);
        if (!owner || !texts) return false;
        // A text of literals around the use follows it where it holds the definition's text between them:
        // its own literals may have been typed since, which it writes by themselves.
        const auto holds = [&](const QString& Now) {
            if (Now == texts->Then) return true;
            const std::optional<TSplit> split = user->Tokens.size() > 1 ? SplitAt(Text, *user, {definition}) : std::nullopt;
            return split && split->Seen == 1 && TextsAroundDefinition(Now, split->Before, split->After, Becomes).has_value();
        };
        if (user->Field == QLatin1String("string.text")) {
            const TResourceStringsString* entry = EntryOf(*owner, *user, pairs, Text.Module(), Text.Source());
            if (!entry || !holds(entry->Value())) return false;
        } else if (user->Field == QLatin1String("value.item")) {
            TVersionResourceItem* version = nullptr;
            if (VersionStringOf(*owner, *user, texts->Then, Text, version) < 0) return false;
        } else if (const std::optional<QString> now = DialogTextOf(*owner, *user)) {
            if (!holds(*now)) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<std::pair<QString, QString>> TextsAroundDefinition(const QString& Now, const QString& Before, const QString& After,
                                                                 const QString& Gives)
{
    if (Gives.isEmpty()) return std::nullopt;
    qsizetype at = -1;
    if (Before.isEmpty() && After.isEmpty())
        at = Now == Gives ? 0 : -1;
    else if (Before.isEmpty())
        at = Now.startsWith(Gives) ? 0 : -1;
    else if (After.isEmpty())
        at = Now.endsWith(Gives) ? Now.size() - Gives.size() : -1;
    else
        at = Now.startsWith(Before) && QStringView(Now).mid(Before.size()).startsWith(Gives) ? Before.size() : Now.indexOf(Gives);
    if (at < 0) return std::nullopt;
    return std::make_pair(Now.left(at), Now.mid(at + Gives.size()));
}

std::optional<QString> DefinitionTextNow(const TRCStatementText& Text, const rc::TTokenPlace& Token,
                                         const std::function<bool(const rc::TValuePlace& User)>& Skip)
{
    if (Token.DefFile < 0 || Token.Composed) return std::nullopt;
    const TDefinitionPlace definition = DefinitionOf(Token);
    std::optional<TRCStringPairs> pairs;
    for (const rc::TValuePlace* user : Text.DefinitionUsers(Token)) {
        if (Skip(*user)) continue;
        const TRCSourceStatement* owner = StatementHolding(Text.Source(), *user);
        const std::optional<TSplit> split = owner ? SplitAt(Text, *user, {definition}) : std::nullopt;
        if (!split || split->Seen != 1) continue;
        std::optional<QString> now;
        if (user->Field == QLatin1String("string.text")) {
            if (const TResourceStringsString* entry = EntryOf(*owner, *user, pairs, Text.Module(), Text.Source())) now = entry->Value();
        } else {
            now = DialogTextOf(*owner, *user);
        }
        if (!now || now->size() < split->Before.size() + split->After.size() || !now->startsWith(split->Before) || !now->endsWith(split->After))
            continue;
        // The first value that tells it; every other must hold it too.
        const QString gives = now->mid(split->Before.size(), now->size() - split->Before.size() - split->After.size());
        return DefinitionFollowed(Text, Token, gives, Skip) ? std::optional<QString>(gives) : std::nullopt;
    }
    return std::nullopt;
}

bool NumberDefinitionFollowed(const TRCStatementText& Text, const rc::TTokenPlace& Token, int32_t Becomes,
                              const std::function<bool(const rc::TValuePlace& User)>& Skip)
{
    if (Token.DefFile < 0) return false;
    for (const rc::TValuePlace* user : Text.DefinitionUsers(Token)) {
        if (Skip(*user) || FollowsBySymbol(*user)) continue;
        const TRCSourceStatement* owner = StatementHolding(Text.Source(), *user);
        const std::optional<TCoordinate> coordinate = owner ? CoordinateOf(*owner, *user) : std::nullopt;
        if (!coordinate || user->Tokens.size() != 1 || coordinate->Get() != uint16_t(Becomes)) return false;
    }
    return true;
}

namespace {

// The numbers a #define's text gives, in order (1,2,3,4 or 0x10L).
QStringList NumbersOf(const QString& Text)
{
    static const QRegularExpression number(QStringLiteral("\\b(0[xX][0-9a-fA-F]+|[0-9]+)[uUlL]*\\b"));
    QStringList numbers;
    for (auto it = number.globalMatch(Text); it.hasNext();) numbers << it.next().captured(1);
    return numbers;
}

// Field's version (FILEVERSION or PRODUCTVERSION of Owner) as it reads where the #define of Token (whose
// text was Was) says Literal: each part that one of its numbers gives takes the number of Literal at the
// same place. Nullopt where the two texts do not give as many numbers, or the item no longer holds what
// the #define gave.
std::optional<uint64_t> VersionFollowing(const TRCStatementText& Text, const TRCSourceStatement& Owner, const QString& Field,
                                         const rc::TTokenPlace& Token, const QString& Literal, const QString& Was)
{
    auto* version = Owner.Made.size() == 1 ? qobject_cast<TVersionResourceItem*>(Owner.Made.front().data()) : nullptr;
    const QStringList was = NumbersOf(Was), becomes = NumbersOf(Literal);
    if (!version || was.isEmpty() || was.size() != becomes.size()) return std::nullopt;
    const int line = Text.Source().MacroUse(Token).DefLine;
    const rc::TSourceText* source = Text.Source().SourceText(Token.DefFile);
    static const QRegularExpression name(QStringLiteral("^\\s*#\\s*define\\s+\\w+"));
    uint64_t now = VersionOf(version, Field);
    bool given = false;
    for (const rctokens::TVersionPartToken& part : rctokens::VersionPartTokens(Owner.Values, Field)) {
        const int i = part.Part;
        const rc::TTokenPlace& token = *part.Token;
        if (token.Composed || token.DefFile != Token.DefFile || Text.Source().MacroUse(token).DefLine != line) continue;
        // Its place among the #define's numbers: those of its text before it.
        const QString before = source ? source->Text(line, token.DefOffset - line) : QString();
        const QRegularExpressionMatch head = name.match(before);
        if (!head.hasMatch()) return std::nullopt;
        const qsizetype k = NumbersOf(before.mid(head.capturedEnd(0))).size();
        // Decimal or hexadecimal; a leading 0 (which compilers read apart) is not followed.
        const auto number = [](const QString& Text, bool* Ok) {
            const bool hex = Text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
            *Ok = hex || Text.size() == 1 || !Text.startsWith(QLatin1Char('0'));
            return *Ok ? Text.mid(hex ? 2 : 0).toUInt(Ok, hex ? 16 : 10) : 0u;
        };
        bool read = false, typed = false;
        const uint32_t held = number(was.value(k), &read), after = number(becomes.value(k), &typed);
        if (!read || !typed || after > 0xFFFF || VersionPart(now, i) != uint16_t(held)) return std::nullopt;
        now = WithPart(now, i, uint16_t(after));
        given = true;
    }
    if (!given) return std::nullopt;
    return now;
}

// Text with every name the module's symbols define replaced by its #define's text, as the preprocessor
// replaces it (Name's by Literal): names within names to any depth, a name within its own text left as
// it is (the compiler leaves it so too). Nullopt past Budget characters (definitions that double at
// each depth).
std::optional<QString> Expanded(const TResourceSymbols& Symbols, const QString& Text, const QString& Name, const QString& Literal,
                                QStringList& Open, qsizetype& Budget, bool& Edited, const QHash<QString, QString>* Saved = nullptr)
{
    static const QRegularExpression identifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QString expanded;
    qsizetype done = 0;
    for (auto it = identifier.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A suffix of a number (10L, 0x1F) is none.
        if (match.capturedStart() > 0 && Text[match.capturedStart() - 1].isLetterOrNumber()) continue;
        const QString name = match.captured();
        const TResourceSymbol* symbol = name == Name ? nullptr : Symbols.Find(name);
        if ((name != Name && !symbol) || Open.contains(name) || Open.size() >= ExprMaxDepth) continue;
        // A #define an answer changed with the values it gives says what a save writes there.
        const QString definition = name == Name ? Literal : Saved && Saved->contains(name) ? Saved->value(name) : symbol->LiteralValue();
        if ((Budget -= definition.size()) < 0) return std::nullopt;
        Edited = Edited || (symbol && symbol->Modified());
        Open << name;
        const std::optional<QString> inner = Expanded(Symbols, definition, Name, Literal, Open, Budget, Edited, Saved);
        Open.removeLast();
        if (!inner) return std::nullopt;
        expanded += Text.mid(done, match.capturedStart() - done) + QLatin1Char(' ') + *inner + QLatin1Char(' ');
        done = match.capturedEnd();
    }
    return expanded + Text.mid(done);
}

// The version a FILEVERSION or PRODUCTVERSION value's text gives where Name's #define says Literal: its
// names expanded, up to four numbers between commas (those left out are 0). Nullopt where it gives none so.
std::optional<uint64_t> VersionExpanded(const TResourceSymbols& Symbols, const QString& Text, const QString& Name, const QString& Literal,
                                        bool& Edited, const QHash<QString, QString>* Saved = nullptr)
{
    QStringList open;
    qsizetype budget = 65536;
    const std::optional<QString> expanded = Expanded(Symbols, Text, Name, Literal, open, budget, Edited, Saved);
    if (!expanded) return std::nullopt;
    QStringList parts{QString()};
    int depth = 0;
    for (const QChar c : *expanded) {
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (c == QLatin1Char(',') && depth == 0) parts << QString();
        else parts.last() += c;
    }
    if (parts.size() > 4) return std::nullopt;
    uint64_t version = 0;
    try {
        for (qsizetype i = 0; i < parts.size(); ++i)
            version = WithPart(version, int(i), uint16_t(EvaluateExpression(parts[i], nullptr)));
    } catch (const Exception&) {
        return std::nullopt;
    }
    return version;
}

// Field's version (FILEVERSION or PRODUCTVERSION of Owner) as the compiler reads it where the #define of
// Token, whose text was Was, says Literal, where the value names that #define through others (#define
// VERSION MAJOR,MINOR,BUILD,REVISION). Nullopt where Was is not what the module's symbol holds, the item no
// longer holds what the text gave, or the value's text gives no version so (RCVersionAsDefined).
std::optional<uint64_t> VersionThroughNames(const TRCStatementText& Text, const TRCSourceStatement& Owner, const QString& Field,
                                            const rc::TTokenPlace& Token, const QString& Literal, const QString& Was)
{
    auto* version = Owner.Made.size() == 1 ? qobject_cast<TVersionResourceItem*>(Owner.Made.front().data()) : nullptr;
    TCustomResourceModule* module = Text.Module();
    const QString name = DefinedName(Text, Token);
    const TResourceSymbol* symbol = module && !name.isEmpty() ? module->Symbols()->Find(name) : nullptr;
    if (!version || !symbol || symbol->LiteralValue() != Was) return std::nullopt;
    const rc::TValuePlace* whole = nullptr;
    for (const rc::TValuePlace& value : Owner.Values)
        if (value.Field == Field) whole = &value;
    if (!whole) return std::nullopt;
    // The #defines as a save would write them: an earlier answer may have moved the parts the name is made of.
    const QHash<QString, QString> saved = RCDefinitionsAsSaved(module);
    const std::optional<uint64_t> was = RCVersionAsDefined(*module, *whole, QString(), QString(), nullptr, &saved);
    if (!was || *was != VersionOf(version, Field)) return std::nullopt;
    return RCVersionAsDefined(*module, *whole, name, Literal, nullptr, &saved);
}

} // namespace

std::optional<uint64_t> RCVersionAsDefined(TCustomResourceModule& Module, const rc::TValuePlace& Whole, const QString& Name,
                                           const QString& Literal, bool* Edited, const QHash<QString, QString>* Saved)
{
    if (Whole.Tokens.empty()) return std::nullopt;
    // As written: a token of the source, or the name of the macro a run of tokens was expanded from.
    QString written;
    std::pair<int, int> use{-1, -1};
    for (const rc::TTokenPlace& token : Whole.Tokens) {
        if (token.Composed) return std::nullopt;
        if (token.Macro.isEmpty()) {
            written += QLatin1Char(' ') + token.Text;
            use = {-1, -1};
        } else if (std::make_pair(token.File, token.Offset) != use) {
            written += QLatin1Char(' ') + token.Macro;
            use = {token.File, token.Offset};
        }
    }
    bool edited = false;
    const std::optional<uint64_t> version = VersionExpanded(*Module.Symbols(), written, Name, Literal, edited, Saved);
    if (Edited) *Edited = edited;
    return version;
}

std::optional<QString> RCVersionSpelledLike(const QString& Numbers, uint64_t Version)
{
    static const QRegularExpression number(QStringLiteral("[0-9][0-9A-Za-z]*"));
    static const QRegularExpression separator(QStringLiteral("^\\s*,\\s*$"));
    QString spelled;
    qsizetype done = 0;
    int part = 0;
    for (auto it = number.globalMatch(Numbers); it.hasNext(); ++part) {
        const QRegularExpressionMatch match = it.next();
        const QString between = Numbers.mid(done, match.capturedStart() - done);
        if (part >= 4 || (part == 0 ? !between.trimmed().isEmpty() : !separator.match(between).hasMatch())) return std::nullopt;
        const std::optional<QString> written = rctokens::SpellNumber(match.captured(), uint16_t(Version >> (48 - 16 * part)));
        if (!written || !rctokens::ParseNumber(match.captured())) return std::nullopt;
        spelled += between + *written;
        done = match.capturedEnd();
    }
    if (part != 4 || !Numbers.mid(done).trimmed().isEmpty()) return std::nullopt;
    return spelled + Numbers.mid(done);
}

std::optional<TRCTypedVersionDefinition> RCTypedVersionDefinition(const TRCStatementText& Text, const rc::TValuePlace& Whole)
{
    TCustomResourceModule* module = Text.Module();
    if (!module || Whole.Tokens.empty()) return std::nullopt;
    const rc::TTokenPlace& first = Whole.Tokens.front();
    if (first.Macro.isEmpty() || first.Offset < 0) return std::nullopt;
    for (const rc::TTokenPlace& token : Whole.Tokens)
        if (token.Macro != first.Macro || token.File != first.File || token.Offset != first.Offset) return std::nullopt;
    const TResourceSymbol* symbol = module->Symbols()->Find(first.Macro);
    if (!symbol || !symbol->Modified() || !RCVersionSpelledLike(symbol->LiteralValue(), 0)) return std::nullopt;
    const std::optional<QString> decimal = rctokens::DecimalNumbers(symbol->LiteralValue());
    if (!decimal) return std::nullopt;
    uint64_t gives = 0;
    const QStringList parts = decimal->split(QLatin1Char(','));
    for (int i = 0; i < 4 && i < parts.size(); ++i) gives = WithPart(gives, i, uint16_t(parts[i].toUInt()));
    // Its #define's line as read: where a token of its own text (a comma between the names) was written.
    static const QRegularExpression head(QStringLiteral("^\\s*#\\s*define\\s+(\\w+)[ \\t]+"));
    for (const rc::TTokenPlace& token : Whole.Tokens) {
        if (token.DefFile < 0 || token.DefOffset < 0 || token.Composed) continue;
        int start = 0;
        const std::optional<QString> line = Text.LineOf(token.DefFile, token.DefOffset, &start);
        const std::optional<std::pair<QString, QString>> definition = line ? RcObjectDefinition(*line) : std::nullopt;
        if (!definition || definition->first != first.Macro) continue;
        const QRegularExpressionMatch m = head.match(*line);
        if (!m.hasMatch() || !line->mid(m.capturedEnd()).startsWith(definition->second)) continue;
        rc::TTokenPlace value = first;
        value.DefFile = token.DefFile;
        value.DefOffset = start + int(m.capturedEnd());
        value.DefLength = int(definition->second.size());
        value.Composed = false;
        return TRCTypedVersionDefinition{first.Macro, symbol->LiteralValue(), value, gives};
    }
    return std::nullopt;
}

std::function<void()> RCValueFollower(TRCStatementText& Text, const rc::TValuePlace& Value, const rc::TTokenPlace& Token,
                                      const QString& Literal, std::optional<int32_t> Number, const QString& Was,
                                      std::optional<int32_t> WasNumber, std::optional<TRCStringPairs>& Pairs)
{
    const TRCSourceStatement* owner = StatementHolding(Text.Source(), Value);
    // A stringized part (`STR(APP_MAJOR)`) gives a version string the text of its #define.
    if (!owner || Token.DefFile < 0 || (Token.Composed && Value.Field != QLatin1String("value.item"))) return {};
    // Each value a change of its own item, unchecked: the definition gives it what the compiler reads.
    const auto change = [](TCustomResourceItem* Item, std::function<void()> Set) -> std::function<void()> {
        QPointer<TCustomResourceItem> item(Item);
        return [item, Set = std::move(Set)] {
            if (!item) return;
            TItemEditCheckPause pause;
            TUpdateGuard batch(item.data());
            Set();
        };
    };
    if (const std::optional<TCoordinate> coordinate = CoordinateOf(*owner, Value)) {
        // The whole number is the definition's one token, and the resource holds what it gives now.
        const std::optional<int64_t> read = WasNumber ? std::optional<int64_t>(*WasNumber) : rctokens::ParseSignedNumber(Token.Text);
        if (!Number || Value.Tokens.size() != 1 || !read || coordinate->Get() != uint16_t(*read)) return {};
        if (*Number < -32768 || *Number > 65535) return {};
        const TCoordinate at = *coordinate;
        const uint16_t value = uint16_t(*Number);
        return change(at.Dialog, [at, value] { at.Set(value); });
    }
    // A version number: its parts where the #define's numbers stand, the whole set once.
    const QString field = Value.Field.section(QLatin1Char('.'), 0, 0);
    if (field == FileVersionField || field == ProductVersionField) {
        std::optional<uint64_t> version = VersionFollowing(Text, *owner, field, Token, Literal, Was);
        if (!version) version = VersionThroughNames(Text, *owner, field, Token, Literal, Was);
        if (!version) return {};
        if (field != Value.Field) return [] {};
        auto* item = qobject_cast<TVersionResourceItem*>(owner->Made.front().data());
        const bool file = field == FileVersionField;
        return change(item, [item, file, version] { file ? item->SetFileVersion(*version) : item->SetProductVersion(*version); });
    }
    // A text: the definition's one literal among the value's literals (a stringized number's text).
    const int codePage = Text.CodePageAt(Token.DefFile, Token.DefOffset);
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]+$"));
    const std::optional<QString> becomes = Token.Composed ? (plainNumber.match(Literal.trimmed()).hasMatch() ? std::optional<QString>(Literal.trimmed()) : std::nullopt)
                                                          : rc::LiteralTokenText(Literal.trimmed(), uint32_t(codePage));
    if (!becomes) return {};
    std::optional<TFollowed> texts = Follow(Text, Value, DefinitionOf(Token), *becomes);
    if (!texts) return {};
    // What the resource holds now: what the definition's text gives now (a value typed there before).
    const std::optional<QString> was = Token.Composed ? std::optional<QString>(Was.trimmed()) : rc::LiteralTokenText(Was.trimmed(), uint32_t(codePage));
    const std::optional<TFollowed> now = was ? Follow(Text, Value, DefinitionOf(Token), *was) : std::nullopt;
    if (!now) return {};
    texts->Now = now->Then;
    const QString then = texts->Then;
    if (const std::optional<QString> now = DialogTextOf(*owner, Value)) {
        if (*now != texts->Now) return {};
        TDialogResourceItem* dialog = DialogOf(*owner);
        if (Value.Field == QLatin1String("caption")) return change(dialog, [dialog, then] { dialog->SetCaption(then); });
        TDialogResourceItemControl* control = ControlOf(dialog, Value);
        return change(dialog, [control, then] { control->SetText(then); });
    }
    if (Value.Field == QLatin1String("string.text")) {
        TResourceStringsString* entry = EntryOf(*owner, Value, Pairs, Text.Module(), Text.Source());
        if (!entry || entry->Value() != texts->Now) return {};
        QPointer<TResourceStringsString> kept(entry);
        return change(entry->ResourceItem(), [kept, then] {
            if (kept) kept->SetValue(then);
        });
    }
    if (Value.Field == QLatin1String("value.item")) {
        TVersionResourceItem* version = nullptr;
        const int index = VersionStringOf(*owner, Value, texts->Now, Text, version);
        if (index < 0) return {};
        return change(version, [version, index, then] { SetVersionStrings(version, {{index, then}}); });
    }
    return {};
}

std::optional<std::map<TDefinitionPlace, QString>> ComposedPartsTyped(const std::vector<std::pair<const rc::TTokenPlace*, QString>>& Pieces,
                                                                     const QString& Typed)
{
    QString pattern = QStringLiteral("^");
    std::vector<const rc::TTokenPlace*> parts;
    for (const auto& [token, text] : Pieces) {
        if (token->Composed && token->DefFile >= 0) {
            pattern += QStringLiteral("([0-9]{1,5})");
            parts.push_back(token);
        } else {
            pattern += QRegularExpression::escape(text);
        }
    }
    if (parts.empty()) return std::nullopt;
    const QRegularExpressionMatch match = QRegularExpression(pattern + QLatin1Char('$')).match(Typed);
    if (!match.hasMatch()) return std::nullopt;
    std::map<TDefinitionPlace, QString> typed, changed;
    int n = 0;
    for (const auto& [token, text] : Pieces) {
        if (!(token->Composed && token->DefFile >= 0)) continue;
        const QString number = match.captured(++n);
        if (number.toUInt() > 0xFFFF) return std::nullopt;
        const TDefinitionPlace place{token->DefFile, token->DefOffset};
        // A part stringized twice gives one number.
        if (const auto [at, added] = typed.insert({place, number}); !added && at->second.toUInt() != number.toUInt()) return std::nullopt;
        if (number.toUInt() != text.toUInt() || number != text) changed[place] = number;
    }
    if (changed.empty()) return std::nullopt;
    return changed;
}
