/*
 * Plans and applies an edit made at a #define that feeds several values of a version-information
 * resource. The constructor runs Plan, which collects the definitions behind the macro use at
 * (File, Offset) and refuses, through Refuse, unless every value they feed belongs to this
 * statement and is its file version, product version or a VALUE string. PlanNumbers and
 * PlanStrings then compare the item as read from the script (FRead) with the item as it is now
 * (FNow) to work out the new version numbers and string texts. A refusal leaves its reason in FWhy
 * and empties both plans, so Apply writes nothing. Values the person wrote over at their own use
 * go into FDetachedFields or FDetachedValues and are left out of the plan.
 */
#include "RcDefinitionEdit.h"

#include "RcScriptSource.h"
#include "RcTokenEdits.h"
#include "koResourceItemVersionInfo.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

// Its own names: the files of a floor compile together.
namespace rc_definition_edit {
namespace {

// Messages handed to Refuse; Format fills the %s and %0:s/%1:s placeholders.
const char* const SOnlyVersions = "only version information changes a shared definition together with the values it gives";
const char* const SNotRead = "the resource as read is not known";
const char* const SNotWritten = "it is defined in \"%s\", a file the program does not write";
const char* const SOtherResources = "it gives values of other resources too";
const char* const SOtherField = "it gives %s too, which the program does not change with it";
const char* const STwoValues = "the new values would give it two different values";
const char* const SNotKept = "the new text of \"%0:s\" does not keep the text around %1:s";
const char* const SNoString = "the value \"%s\" it gives is not found";

using TDefinition = std::pair<int, int>; // the #define token's file and offset

// A #define is identified by the pair (DefFile, DefOffset), so tokens from two different uses of
// one definition compare equal.
TDefinition DefinitionOf(const rc::TTokenPlace& Token) { return {Token.DefFile, Token.DefOffset}; }

bool Among(const std::vector<TDefinition>& Definitions, const rc::TTokenPlace& Token)
{
    // A token with a negative DefFile comes from no definition and is never counted as among them.
    return Token.DefFile >= 0 && std::find(Definitions.begin(), Definitions.end(), DefinitionOf(Token)) != Definitions.end();
}

uint16_t VersionPart(uint64_t Version, int Part) { return uint16_t(Version >> (16 * (3 - Part))); }
uint64_t WithPart(uint64_t Version, int Part, uint16_t Value)
{
    const int shift = 16 * (3 - Part);
    return (Version & ~(uint64_t(0xFFFF) << shift)) | (uint64_t(Value) << shift);
}

const QString& FileVersionField()
{
    static const QString field = QStringLiteral("fileversion");
    return field;
}
const QString& ProductVersionField()
{
    static const QString field = QStringLiteral("productversion");
    return field;
}

uint64_t VersionOf(const TVersionResourceItem* Item, const QString& Field)
{
    // Any field other than "fileversion" reads the product version, so callers pass only these two
    // names.
    return Field == FileVersionField() ? Item->FileVersion() : Item->ProductVersion();
}

// A token is taken as a string literal when its text ends with a quote; PlanStrings refuses any
// other token.
bool IsStringToken(const rc::TTokenPlace& Token) { return Token.Text.endsWith(QLatin1Char('"')); }

} // namespace
} // namespace rc_definition_edit

using namespace rc_definition_edit;

// The plan is made here, so Why() and Apply() can be used as soon as the object exists.
TRCDefinitionEdit::TRCDefinitionEdit(TCustomResourceItem* Item, TRCStatementText& Text, int File, int Offset)
    : FItem(Item), FText(Text), FFile(File), FOffset(Offset)
{
    Plan();
}

// Always returns false so that callers can write return Refuse(...).
bool TRCDefinitionEdit::Refuse(const QString& Why)
{
    FWhy = Why;
    FVersions.clear();
    FStrings.clear();
    return false;
}

bool TRCDefinitionEdit::Plan()
{
    FNow = qobject_cast<TVersionResourceItem*>(FItem);
    // Only version resources are handled; any other item is refused at once.
    if (!FNow) return Refuse(QString::fromLatin1(SOnlyVersions));
    // The item as parsed from the script; only parts that differ between it and FNow count as
    // edited.
    FRead = qobject_cast<TVersionResourceItem*>(FText.ReadItem(FNow));
    if (!FRead) return Refuse(QString::fromLatin1(SNotRead));
    // The #define tokens that this use of the macro stands for.
    std::vector<TDefinition> definitions;
    const std::vector<rc::TValuePlace>& own = FText.Statement().Values;
    for (const rc::TValuePlace& value : own)
        for (const rc::TTokenPlace& token : value.Tokens) {
            // Only tokens that sit at the edited use and come from a definition count; one use may
            // expand to several tokens.
            if (token.File != FFile || token.Offset != FOffset || token.DefFile < 0) continue;
            if (std::find(definitions.begin(), definitions.end(), DefinitionOf(token)) != definitions.end()) continue;
            // A definition in a file the program does not write refuses the whole edit, naming the
            // file without its path.
            if (!FText.Writable(token.DefFile))
                return Refuse(Format(QString::fromLatin1(SNotWritten), {QFileInfo(FText.FilePath(token.DefFile)).fileName()}));
            definitions.push_back(DefinitionOf(token));
            // FMacro holds the macro name from the last token kept; it is used only in messages.
            FMacro = token.Macro;
        }
    // No definition behind the use means it is not a #define's macro, and the edit is refused.
    if (definitions.empty()) return Refuse(QString::fromLatin1(SNotRead));
    // Every value it gives is this statement's, and one the definition road knows how to follow.
    for (const TDefinition& definition : definitions) {
        // A token that carries only the definition's place is enough to ask DefinitionUsers for
        // every value it feeds.
        rc::TTokenPlace token;
        token.DefFile = definition.first;
        token.DefOffset = definition.second;
        for (const rc::TValuePlace* user : FText.DefinitionUsers(token)) {
            // Users are matched by address against this statement's values, so a value of any
            // other statement, even one with the same text, refuses.
            if (std::none_of(own.begin(), own.end(), [&](const rc::TValuePlace& Value) { return &Value == user; }))
                return Refuse(QString::fromLatin1(SOtherResources));
            // Only the part before the first dot counts: "fileversion.2" and "value.item" pass,
            // while any other field refuses under its name in upper case.
            const QString field = user->Field.section(QLatin1Char('.'), 0, 0);
            if (field != FileVersionField() && field != ProductVersionField() && field != QLatin1String("value"))
                return Refuse(Format(QString::fromLatin1(SOtherField), {field.toUpper()}));
        }
    }
    // Numbers are planned first; because of &&, a refusal there skips the strings, and Refuse has
    // already emptied both plans.
    return PlanNumbers(definitions) && PlanStrings(definitions);
}

bool TRCDefinitionEdit::PlanNumbers(const std::vector<TDefinition>& Definitions)
{
    // One 16-bit part of a version whose value comes straight from one of the definitions.
    struct TPart {
        QString Field;
        int Index;
        TDefinition Definition;
    };
    std::vector<TPart> parts;
    for (const QString& field : {FileVersionField(), ProductVersionField()})
        for (int i = 0; i < 4; ++i) {
            // Only the last place given for a part is used, and only when it is a single token, so
            // a part written as an expression never follows the definition.
            const std::vector<const rc::TValuePlace*> places = FText.FindAll(field + QLatin1Char('.') + QString::number(i));
            if (places.empty() || places.back()->Tokens.size() != 1) continue;
            const rc::TTokenPlace& token = places.back()->Tokens.front();
            if (Among(Definitions, token)) parts.push_back({field, i, DefinitionOf(token)});
        }
    // The versions edited say what each #define token becomes; the others follow.
    // A version whose use the person chose to write over keeps its own numbers.
    std::erase_if(parts, [&](const TPart& Part) {
        // WrittenOver compares the whole version as it is now, written with commas, with what the
        // person answered at that use; on a match all four parts of that field are dropped and the
        // field is marked detached.
        const std::vector<const rc::TValuePlace*> whole = FText.FindAll(Part.Field);
        return !whole.empty() && WrittenOver(whole.back(), VersionToStr(VersionOf(FNow, Part.Field), QLatin1Char(',')));
    });
    // The version asked about says first; another changed one followed the definition before (it
    // follows again), or was changed with it (it must say the same).
    const auto asked = [&](const QString& Field) {
        // A field is the one asked about when the first token of its whole value sits at the
        // edited use.
        const std::vector<const rc::TValuePlace*> whole = FText.FindAll(Field);
        return !whole.empty() && !whole.back()->Tokens.empty() && whole.back()->Tokens.front().File == FFile &&
               whole.back()->Tokens.front().Offset == FOffset;
    };
    // Puts the asked field's parts first while keeping the others in order, so the map below
    // receives the asked values first.
    std::stable_partition(parts.begin(), parts.end(), [&](const TPart& Part) { return asked(Part.Field); });
    const bool decided = !parts.empty() && asked(parts.front().Field);
    std::map<TDefinition, uint16_t> becomes;
    for (const TPart& part : parts) {
        // A field that is unchanged since reading gives no value here, but its parts still follow
        // in the next loop.
        const uint64_t now = VersionOf(FNow, part.Field);
        if (now == VersionOf(FRead, part.Field)) continue;
        const uint16_t value = VersionPart(now, part.Index);
        // The first value for each definition is kept. A later, different value refuses unless the
        // asked field has decided and the part belongs to another field: if FILEVERSION is asked
        // and sets a definition to 5, a changed PRODUCTVERSION that gives 6 is overruled and
        // rewritten with 5.
        const auto [at, added] = becomes.insert({part.Definition, value});
        if (!added && at->second != value && !(decided && !asked(part.Field))) return Refuse(QString::fromLatin1(STwoValues));
    }
    for (const TPart& part : parts) {
        const auto found = becomes.find(part.Definition);
        if (found == becomes.end()) continue;
        // Each field with a part from a changed definition starts from its current version, and
        // every such part is replaced; unchanged fields that share the definition follow as well.
        auto [at, added] = FVersions.insert({part.Field, VersionOf(FNow, part.Field)});
        at->second = WithPart(at->second, part.Index, found->second);
    }
    for (auto at = FVersions.begin(); at != FVersions.end();)
        at = at->second == VersionOf(FNow, at->first) ? FVersions.erase(at) : std::next(at);
    return true;
}

bool TRCDefinitionEdit::PlanStrings(const std::vector<TDefinition>& Definitions)
{
    struct TUse {
        // Before and After are the texts around the macro's piece, kept when the string is
        // rebuilt.
        int Index; // of the item's string
        QString Before, After;
    };
    std::vector<TUse> uses;
    // Indexes already matched, so two items with the same key and text map to two different
    // strings.
    std::vector<int> taken;
    // asked holds the text from the use being edited, which wins; others records that two other
    // changed uses disagree.
    std::optional<QString> asked;
    bool others = false;
    for (const rc::TValuePlace* item : FText.FindAll(QStringLiteral("value.item"))) {
        if (std::none_of(item->Tokens.begin(), item->Tokens.end(), [&](const rc::TTokenPlace& Token) { return Among(Definitions, Token); }))
            continue;
        // Only item 0 of a VALUE is handled, and the VALUE must have a key; anything else is
        // refused.
        const int value = rc::VersionItemValue(item->Element);
        const rc::TValuePlace* key = FText.Find(QStringLiteral("value.key"), value);
        if (rc::VersionItemIndex(item->Element) != 0 || !key) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a number")}));
        // Reads a string token using the code page in force where its text is written: at the
        // definition for a macro's token, at the use otherwise.
        const auto decode = [&](const rc::TTokenPlace& Token) -> std::optional<QString> {
            if (!IsStringToken(Token)) return std::nullopt;
            const int file = Token.DefFile >= 0 ? Token.DefFile : Token.File;
            const int offset = Token.DefFile >= 0 ? Token.DefOffset : Token.Offset;
            return rc::LiteralTokenText(Token.Text, uint32_t(FText.CodePageAt(file, offset)));
        };
        QString keyText;
        // A key written as several adjacent literals is joined into one text.
        for (const rc::TTokenPlace& token : key->Tokens) {
            const std::optional<QString> piece = decode(token);
            if (!piece) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a key")}));
            keyText += *piece;
        }
        // The text before the macro's piece, its own, and after it, up to the value's NUL.
        QString before, macro, after;
        int seen = 0;
        const rc::TTokenPlace* use = nullptr;
        // Pieces go to before until the definition's token is seen, and to after from then on.
        for (const rc::TTokenPlace& token : item->Tokens) {
            const std::optional<QString> piece = decode(token);
            if (!piece) return Refuse(Format(QString::fromLatin1(SOtherField), {QStringLiteral("a number")}));
            if (Among(Definitions, token)) {
                ++seen;
                use = &token;
                macro = *piece;
            } else {
                (seen ? after : before) += *piece;
            }
        }
        // Exactly one piece must come from the definitions, and no NUL may come before the end of
        // the macro's piece.
        if (seen != 1 || before.contains(QChar(0)) || macro.contains(QChar(0)))
            return Refuse(Format(QString::fromLatin1(SNotKept), {keyText, FMacro}));
        // A NUL in the trailing text ends the value, and anything after it is dropped.
        if (const qsizetype nul = after.indexOf(QChar(0)); nul >= 0) after.truncate(nul);
        // The item's string: the read one of that key and text, at its translation now.
        const QString read = before + macro + after;
        // Finds a read string with the same key and whole text, then the string now with that key
        // and the same translation that is not yet taken; the first match wins.
        int index = -1;
        for (int r = 0; r < FRead->Strings()->Count() && index < 0; ++r) {
            const TVersionInfoString* string = FRead->Strings()->Items(r);
            if (string->Key() != keyText || string->Value() != read) continue;
            const int n = FNow->Strings()->IndexOf(keyText, string->Translation());
            if (n >= 0 && std::find(taken.begin(), taken.end(), n) == taken.end()) index = n;
        }
        if (index < 0) return Refuse(Format(QString::fromLatin1(SNoString), {keyText}));
        taken.push_back(index);
        // A string edited is its read text where it was not.
        const TVersionInfoString* now = FNow->Strings()->Items(index);
        // An unchanged string still follows the definition; when it is the asked use, the
        // definition takes its read text back.
        if (now->Value() == read) {
            uses.push_back({index, before, after});
            // Typed back to what was read: the definition goes back with it.
            if (use->File == FFile && use->Offset == FOffset) asked = macro;
            continue;
        }
        const QString& text = now->Value();
        // The new text must still begin with before and end with after without overlap: with
        // before "v", after " beta" and new text "v2.1 beta", the definition becomes "2.1".
        const bool kept = !text.contains(QChar(0)) && text.startsWith(before) && text.endsWith(after) && text.size() >= before.size() + after.size();
        const QString becomes = kept ? text.mid(before.size(), text.size() - before.size() - after.size()) : QString();
        // A value whose use the person chose to write over keeps its own text: the #define is not its.
        if (!(use->File == FFile && use->Offset == FOffset) &&
            (FText.Source().AnsweredThisValue(use->File, use->Offset, text) || (kept && FText.Source().AnsweredThisValue(use->File, use->Offset, becomes)))) {
            // Recorded by VALUE index so Detached can tell this value keeps its own text.
            FDetachedValues.push_back(value);
            continue;
        }
        if (!kept) return Refuse(Format(QString::fromLatin1(SNotKept), {keyText, FMacro}));
        // The value asked about says what the definition becomes; another changed one followed the
        // definition before (it follows it again), or was changed with it (it must say the same).
        uses.push_back({index, before, after});
        // The asked use decides. The first other changed use puts its text in slot -1, and any
        // later use that differs from it sets others.
        if (use->File == FFile && use->Offset == FOffset) asked = becomes;
        else if (!FStrings.empty() && FStrings.begin()->second != becomes) others = true;
        else FStrings[-1] = becomes;
    }
    // An asked text overrides any disagreement; without one, two different texts refuse.
    if (asked) FStrings[-1] = *asked;
    else if (others) return Refuse(QString::fromLatin1(STwoValues));
    const auto found = FStrings.find(-1);
    // When no string changed, there is nothing to write.
    if (found == FStrings.end()) return true;
    const QString becomes = found->second;
    FStrings.clear();
    // Every use, changed or not, is rebuilt around the new text and keyed by its index in the list
    // as it is now; the -1 slot goes with the clear.
    for (const TUse& use : uses) FStrings[use.Index] = use.Before + becomes + use.After;
    return true;
}

bool TRCDefinitionEdit::WrittenOver(const rc::TValuePlace* Value, const QString& Written)
{
    if (!Value || Value->Tokens.empty()) return false;
    const rc::TTokenPlace& use = Value->Tokens.front();
    // A value that does not start with a macro's token, or that starts at the edited use itself,
    // is never written over.
    if (use.Macro.isEmpty() || (use.File == FFile && use.Offset == FOffset)) return false;
    if (!FText.Source().AnsweredThisValue(use.File, use.Offset, Written)) return false;
    // The field is recorded by its first section, so the whole version counts as detached.
    FDetachedFields.push_back(Value->Field.section(QLatin1Char('.'), 0, 0));
    return true;
}

bool TRCDefinitionEdit::Detached(const rc::TValuePlace& Value) const
{
    const QString field = Value.Field.section(QLatin1Char('.'), 0, 0);
    if (field == QLatin1String("value")) {
        // For "value.item" the VALUE index comes from the element through VersionItemValue; other
        // value fields use the element directly.
        const int index = Value.Field == QLatin1String("value.item") ? rc::VersionItemValue(Value.Element) : Value.Element;
        return std::find(FDetachedValues.begin(), FDetachedValues.end(), index) != FDetachedValues.end();
    }
    return std::find(FDetachedFields.begin(), FDetachedFields.end(), field) != FDetachedFields.end();
}

void TRCDefinitionEdit::Apply()
{
    // Nothing is done after a refusal, without a version item, or when the plan is empty.
    if (!FWhy.isEmpty() || !FNow || (FVersions.empty() && FStrings.empty())) return;
    FNow->LockUpdate();
    // Unlocks on every return, including the early return after the versions.
    TFinally unlock([this] { FNow->UnlockUpdate(); });
    for (const auto& [field, version] : FVersions) {
        if (field == FileVersionField()) FNow->SetFileVersion(version);
        else FNow->SetProductVersion(version);
    }
    if (FStrings.empty()) return;
    // Strings are made once: the list is made again, in its order, with the new texts.
    struct TEntry {
        QString Key, Value;
        uint32_t Translation;
    };
    std::vector<TEntry> entries;
    TVersionInfoStringList* strings = FNow->Strings();
    // Keys, translations and order are copied from the list as it is now, because FStrings indexes
    // are positions in that list, found through IndexOf in PlanStrings.
    for (int i = 0; i < strings->Count(); ++i) {
        const TVersionInfoString* string = strings->Items(i);
        const auto found = FStrings.find(i);
        entries.push_back({string->Key(), found != FStrings.end() ? found->second : string->Value(), string->Translation()});
    }
    strings->Clear();
    for (const TEntry& entry : entries) strings->Add(entry.Key, entry.Value, entry.Translation);
}
