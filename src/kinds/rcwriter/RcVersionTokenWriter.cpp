#include "RcVersionTokenWriter.h"

#include "RcDefinitionEdit.h"
#include "RcScriptSource.h"
#include "RcTokenEdits.h"
#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResources.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace {

using rc::TTokenPlace;
using rc::TValuePlace;
using rctokens::HeldFile;
using rctokens::HeldOffset;
using rctokens::IsStringLiteral;
using rctokens::IsWideLiteral;
using rctokens::LiteralText;
using rctokens::VersionPart;

// Where, in a literal token as written, its first NUL character starts (the escape that makes it);
// -1 for none.
qsizetype NulEscapeAt(const QString& Literal)
{
    const bool wide = IsWideLiteral(Literal);
    qsizetype i = wide ? 2 : 1;
    const qsizetype end = Literal.size() - 1;
    const auto hex = [](QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); };
    while (i < end) {
        if (Literal[i] != QLatin1Char('\\') || i + 1 >= end) {
            ++i;
            continue;
        }
        const QChar e = Literal[i + 1];
        qsizetype j = i + 2;
        uint32_t value = 1;
        if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
            value = e.unicode() - u'0';
            for (int digits = 1; digits < 3 && j < end && Literal[j] >= QLatin1Char('0') && Literal[j] <= QLatin1Char('7'); ++digits, ++j)
                value = value * 8 + (Literal[j].unicode() - u'0');
        } else if (e == QLatin1Char('x') || e == QLatin1Char('X')) {
            int digits = 0;
            value = 0;
            for (; digits < (wide ? 4 : 2) && j < end && hex(Literal[j]); ++digits, ++j)
                value = value * 16 + uint32_t(QString(Literal[j]).toUInt(nullptr, 16));
            if (digits == 0) value = 1;
        }
        if (value == 0) return i;
        i = j;
    }
    return -1;
}

// One VALUE of the script: where it is, its key and its data as the compiler read them.
struct TScriptValue {
    int Index = 0;
    const TValuePlace* Whole = nullptr;
    const TValuePlace* Key = nullptr;
    std::vector<const TValuePlace*> Items;
    QString KeyText;
};

// A BLOCK of string values (one translation's table) as the script writes it.
struct TScriptTable {
    QString Key;
    const TValuePlace* Block = nullptr; // its key
    std::vector<TScriptValue*> Values;
};

class TVersionTokens {
public:
    TVersionTokens(TRCStatementText& Text, TVersionResourceItem* Now, TVersionResourceItem* Read)
        : FNow(Now), FRead(Read), FText(Text)
    {
    }

    bool Run()
    {
        return FixedInfo() && ReadTree() && Translations() && Strings() && DefinitionsGiveOnlyThis();
    }

private:
    // ---- the fixed file information

    // The versions as read and now, by field: values one #define gives change alike or not.
    std::map<QString, std::pair<uint64_t, uint64_t>> FVersions;

    bool FixedInfo()
    {
        const VS_FIXEDFILEINFO &now = FNow->FileInfo(), &read = FRead->FileInfo();
        if (now.dwSignature != read.dwSignature || now.dwStrucVersion != read.dwStrucVersion ||
            now.dwFileDateMS != read.dwFileDateMS || now.dwFileDateLS != read.dwFileDateLS)
            return false; // a script has no words for these
        FVersions = {{QStringLiteral("fileversion"), {FRead->FileVersion(), FNow->FileVersion()}},
                     {QStringLiteral("productversion"), {FRead->ProductVersion(), FNow->ProductVersion()}}};
        return Version(QStringLiteral("fileversion"), FRead->FileVersion(), FNow->FileVersion()) &&
               Version(QStringLiteral("productversion"), FRead->ProductVersion(), FNow->ProductVersion()) &&
               Number(QStringLiteral("fileflagsmask"), read.dwFileFlagsMask, now.dwFileFlagsMask) &&
               Number(QStringLiteral("fileflags"), read.dwFileFlags, now.dwFileFlags) &&
               Number(QStringLiteral("fileos"), read.dwFileOS, now.dwFileOS) &&
               Number(QStringLiteral("filetype"), read.dwFileType, now.dwFileType) &&
               Number(QStringLiteral("filesubtype"), read.dwFileSubtype, now.dwFileSubtype);
    }

    // A version the script leaves out (0) that is typed: a line of its own beside the other version's (the
    // product's after the file's, the file's before the product's), indented and spelled as that one.
    bool AddVersionLine(const QString& Field, uint64_t Now)
    {
        const bool product = Field == QLatin1String("productversion");
        const TValuePlace* other = Last(product ? QStringLiteral("fileversion") : QStringLiteral("productversion"));
        if (!other || other->Tokens.empty() || other->Tokens.front().Offset < 0) return false;
        const TTokenPlace& token = other->Tokens.front();
        int start = 0;
        const std::optional<QString> line = FText.LineOf(token.File, token.Offset, &start);
        if (!line) return false;
        const QString otherWord = product ? QStringLiteral("FILEVERSION") : QStringLiteral("PRODUCTVERSION");
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        int indent = 0;
        while (indent < line->size() && blank(line->at(indent))) ++indent;
        if (!line->mid(indent).startsWith(otherWord, Qt::CaseInsensitive)) return false;
        const int wordEnd = indent + int(otherWord.size());
        int valueAt = wordEnd;
        while (valueAt < line->size() && blank(line->at(valueAt))) ++valueAt;
        if (valueAt == wordEnd) return false;
        QString word = product ? QStringLiteral("PRODUCTVERSION") : QStringLiteral("FILEVERSION");
        if (line->at(indent).isLower()) word = word.toLower();
        const QString separator = line->mid(valueAt).contains(QLatin1String(", ")) ? QStringLiteral(", ") : QStringLiteral(",");
        const QString added = line->left(indent) + word + line->mid(wordEnd, valueAt - wordEnd) +
                              VersionToStr(Now, QLatin1Char(',')).replace(QLatin1Char(','), separator);
        const int end = start + int(line->size());
        const QString lineEnd = FText.Chars(token.File, end, end + 1) == QLatin1String("\r") ? QStringLiteral("\r\n") : QStringLiteral("\n");
        return product ? FText.Insert(token.File, end, lineEnd + added) : FText.Insert(token.File, start, added + lineEnd);
    }

    // The value that took effect (a statement may give one twice).
    const TValuePlace* Last(const QString& Field) const
    {
        const std::vector<const TValuePlace*> all = FText.FindAll(Field);
        return all.empty() ? nullptr : all.back();
    }

    bool Version(const QString& Field, uint64_t Read, uint64_t Now)
    {
        const TValuePlace* whole = Last(Field);
        // As read, unless the person chose to keep it at its use while a #define it takes changes for the
        // other values (typed back after the definition moved): written there, the moved parts as numbers.
        if (Read == Now) {
            if (!whole || !AnsweredAtUse(*whole, VersionToStr(Now, QLatin1Char(','))) || !SharedWithOtherFields(*whole, Field)) return true;
            std::optional<QString> spelled = AsComposed(Field, Read, Now, true);
            if (!spelled) spelled = AsDefined(*whole, Field, Now);
            if (!spelled || !FText.Replace(*whole, *spelled)) return false;
            for (const TTokenPlace& token : whole->Tokens) FWrittenUses.insert({token.File, token.Offset});
            return true;
        }
        if (!whole) return Read == 0 && AddVersionLine(Field, Now);
        // The #defines it names give it as they now stand, one of them typed on the Identifiers page since
        // the files were read: their lines carry the edit, the statement stays.
        bool typed = false;
        if (FText.Module() && RCVersionAsDefined(*FText.Module(), *whole, QString(), QString(), &typed) == Now && typed) {
            for (const TTokenPlace& token : whole->Tokens) FChangedUses.insert({token.File, token.Offset, token.DefOffset});
            return true;
        }
        // The #define it names given numbers on the Identifiers page, and every value of the statement that
        // #define gives holding the version typed (Yes answered): that line takes it, spelled as it is now.
        if (const std::optional<TRCTypedVersionDefinition> definition = RCTypedVersionDefinition(FText, *whole)) {
            bool alike = true;
            for (const auto& [field, versions] : FVersions) {
                const TValuePlace* other = Last(field);
                const std::optional<TRCTypedVersionDefinition> its = other ? RCTypedVersionDefinition(FText, *other) : std::nullopt;
                if (its && its->Name == definition->Name)
                    alike = alike && versions.second == Now && !AnsweredAtUse(*other, VersionToStr(Now, QLatin1Char(',')));
            }
            const std::optional<QString> spelled = alike ? RCVersionSpelledLike(definition->Text, Now) : std::nullopt;
            if (spelled && FText.ReplaceDefinition(definition->Value, *spelled)) {
                for (const TTokenPlace& token : whole->Tokens) FChangedUses.insert({token.File, token.Offset, token.DefOffset});
                return true;
            }
        }
        // Numbers a save wrote over a macro's use, given the version that use gave: the use again.
        if (FText.GiveUseBack(*whole, VersionToStr(Now, QLatin1Char(',')))) return true;
        int present = 0;
        while (present < 4 && FText.Find(Field + QLatin1Char('.') + QString::number(present))) ++present;
        // A #define that also gives another value (one macro for both versions, only one changed), or a
        // use the person chose to write over: the edited value is written where the statement uses the
        // macro, and the other keeps it.
        if (AnsweredAtUse(*whole, VersionToStr(Now, QLatin1Char(','))) || SharedWithOtherFields(*whole, Field)) {
            std::optional<QString> spelled = AsDefined(*whole, Field, Now);
            if (!spelled) spelled = AsComposed(Field, Read, Now);
            if (!spelled) spelled = VersionToStr(Now, QLatin1Char(','));
            if (!FText.Replace(*whole, *spelled)) return false;
            for (const TTokenPlace& token : whole->Tokens) FWrittenUses.insert({token.File, token.Offset});
            return true;
        }
        for (int i = 0; i < present; ++i) {
            if (VersionPart(Read, i) == VersionPart(Now, i)) continue;
            // The parts of the value that took effect are the last ones recorded.
            const std::vector<const TValuePlace*> parts = FText.FindAll(Field + QLatin1Char('.') + QString::number(i));
            if (!NumberToken(*parts.back(), VersionPart(Now, i))) return false;
        }
        // Nothing to add where the parts after those the script gives are 0.
        if (present == 4 || (Now << (16 * present)) == 0) return true;
        // Parts the script left out (0): written after the last one, in the script's own separator.
        const TTokenPlace& last = whole->Tokens.back();
        if (!last.Macro.isEmpty() || last.Composed || last.Offset < 0) return false;
        const std::optional<QString> text = FText.Text(*whole);
        const QString separator = text && !text->contains(QLatin1Char(',')) ? QStringLiteral(" ")
                                  : text && text->contains(QStringLiteral(", "))  ? QStringLiteral(", ")
                                                                                   : QStringLiteral(",");
        QString added;
        for (int i = present; i < 4; ++i) added += separator + rctokens::SpellNumber(VersionPart(Now, i));
        return FText.Insert(last.File, last.Offset + last.Length, added);
    }

    // Version Now spelled as the one #define that gives all of Whole spells it: its separators and blanks,
    // each part in its number's base and suffix; nullopt where one #define does not give each of the four
    // parts by a token of its own.
    std::optional<QString> AsDefined(const TValuePlace& Whole, const QString& Field, uint64_t Now) const
    {
        if (Whole.Tokens.empty()) return std::nullopt;
        const TTokenPlace &first = Whole.Tokens.front(), &last = Whole.Tokens.back();
        for (const TTokenPlace& token : Whole.Tokens)
            if (token.Composed || token.DefFile < 0 || token.DefFile != first.DefFile) return std::nullopt;
        const TTokenPlace definition{first.DefFile, first.DefOffset, last.DefOffset + last.DefLength - first.DefOffset};
        const std::optional<QString> text = definition.Length > 0 ? FText.Text(definition) : std::nullopt;
        // Tokens of several #defines (a version composed of part macros) have no one spelling.
        if (!text || text->contains(QLatin1Char('\n')) || text->contains(QLatin1Char('\r'))) return std::nullopt;
        QString spelled = *text;
        std::vector<std::pair<int, std::pair<int, QString>>> parts; // by offset in the text: length, new spelling
        const std::vector<rctokens::TVersionPartToken> tokens = rctokens::VersionPartTokens(FText, Field);
        if (tokens.size() != 4) return std::nullopt;
        for (const rctokens::TVersionPartToken& part : tokens) {
            const TTokenPlace& token = *part.Token;
            const int at = token.DefOffset - first.DefOffset;
            if (token.DefFile != first.DefFile || at < 0 || at + token.DefLength > spelled.size()) return std::nullopt;
            const std::optional<QString> number = rctokens::SpellNumber(spelled.mid(at, token.DefLength), VersionPart(Now, part.Part));
            if (!number) return std::nullopt;
            parts.push_back({at, {token.DefLength, *number}});
        }
        std::sort(parts.begin(), parts.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
        for (size_t k = 1; k < parts.size(); ++k)
            if (parts[k].first + parts[k].second.first > parts[k - 1].first) return std::nullopt;
        for (const auto& [at, part] : parts) spelled.replace(at, part.first, part.second);
        return spelled;
    }

    // Version Now where a macro composed of part macros gave Read (#define V MAJOR,MINOR,BUILD,REVISION):
    // each part that stays is written as the name of its own macro, so a later bump of that #define still
    // reaches the value; only the parts that changed are numbers. Nullopt where no part stays so.
    // Moving: a part whose #define another field's edit changes is a number too.
    std::optional<QString> AsComposed(const QString& Field, uint64_t Read, uint64_t Now, bool Moving = false) const
    {
        QStringList parts;
        bool named = false, number = false;
        std::array<const TTokenPlace*, 4> tokens{};
        for (const rctokens::TVersionPartToken& part : rctokens::VersionPartTokens(FText, Field)) tokens[size_t(part.Part)] = part.Token;
        for (int i = 0; i < 4; ++i) {
            const TTokenPlace* token = tokens[size_t(i)];
            const bool kept = token && VersionPart(Read, i) == VersionPart(Now, i) && !(Moving && PartMoves(Field, *token));
            const std::optional<QString> name = kept || (token && PartMovesTo(Field, *token, VersionPart(Now, i))) ? PartMacro(*token) : std::nullopt;
            named = named || name;
            number = number || (!name && token && !token->Macro.isEmpty() && PartMacro(*token));
            parts << name.value_or(rctokens::SpellNumber(VersionPart(Now, i)));
        }
        if (!named && !(Moving && number)) return std::nullopt;
        return parts.join(QLatin1Char(','));
    }

    // Whether the #define of Token, a part of Field's version, changes with another field's edit.
    bool PartMoves(const QString& Field, const TTokenPlace& Token) const
    {
        for (const rctokens::TVersionPartToken& other : rctokens::VersionPartTokens(FText)) {
            const auto versions = FVersions.find(other.Field);
            if (other.Field != Field && versions != FVersions.end() && DefinitionOf(*other.Token) == DefinitionOf(Token) &&
                VersionPart(versions->second.first, other.Part) != VersionPart(versions->second.second, other.Part))
                return true;
        }
        return false;
    }

    // Whether another field's edit changes the #define of Token, a part of Field's version, to Number
    // where that field is not written at its use: the name gives Number then.
    bool PartMovesTo(const QString& Field, const TTokenPlace& Token, uint16_t Number) const
    {
        for (const auto& [field, versions] : FVersions) {
            const TValuePlace* whole = Last(field);
            if (field == Field || versions.first == versions.second || !whole ||
                AnsweredAtUse(*whole, VersionToStr(versions.second, QLatin1Char(','))) || SharedWithOtherFields(*whole, field))
                continue;
            for (int i = 0; i < 4; ++i) {
                const TTokenPlace* other = rctokens::VersionPartToken(FText, field, i);
                if (other && other->DefFile == Token.DefFile && other->DefOffset == Token.DefOffset &&
                    VersionPart(versions.first, i) != VersionPart(versions.second, i) && VersionPart(versions.second, i) == Number)
                    return true;
            }
        }
        return false;
    }

    // The name of the object-like macro whose #define is Token alone (`#define APP_VERSION_MAJOR 1`), which
    // a composed use of the token may name instead; nullopt for a token of a longer definition.
    std::optional<QString> PartMacro(const TTokenPlace& Token) const
    {
        static const QRegularExpression define(QStringLiteral("^\\s*#\\s*define\\s+(\\w+)\\s+(\\S+)\\s*(//.*|/\\*.*\\*/\\s*)?$"));
        if (Token.Composed || Token.Macro.isEmpty() || Token.DefFile < 0 || Token.Offset < 0) return std::nullopt;
        int start = 0;
        const std::optional<QString> line = FText.LineOf(Token.DefFile, Token.DefOffset, &start);
        if (!line) return std::nullopt;
        const QRegularExpressionMatch match = define.match(*line);
        // The composing macro itself (a part written in its body as a number) is no part macro.
        if (!match.hasMatch() || match.capturedStart(2) != Token.DefOffset - start || match.captured(2) != Token.Text ||
            match.captured(1) == Token.Macro)
            return std::nullopt;
        return match.captured(1);
    }

    // Whether a #define that gives tokens of Whole gives a value of another field too that does not
    // change the same way (both versions bumped alike change their one #define).
    bool SharedWithOtherFields(const TValuePlace& Whole, const QString& Field) const
    {
        // The part of Version's Field that Token's #define gives, -1 for none (a separator of a composing macro).
        const auto partOf = [this](const QString& Version, const TTokenPlace& Token) {
            for (int i = 0; i < 4; ++i)
                if (const TTokenPlace* part = rctokens::VersionPartToken(FText, Version, i); part && part->DefFile == Token.DefFile && part->DefOffset == Token.DefOffset)
                    return i;
            return -1;
        };
        const auto alike = [&](const TValuePlace& Other, const TTokenPlace& Token) {
            const QString field = Other.Field.section(QLatin1Char('.'), 0, 0);
            const auto mine = FVersions.find(Field), theirs = FVersions.find(field);
            if (field == Field) return true;
            if (mine == FVersions.end() || theirs == FVersions.end()) return false;
            if (mine->second == theirs->second) return true;
            const int i = partOf(Field, Token), j = partOf(field, Token);
            // A use of the other version written over by the person's choice follows the #define no more,
            // unless it names the part's macro still (a part it kept, of a version of part macros; typed
            // back to what was read, it writes the parts that move as numbers).
            const TValuePlace* whole = Last(field);
            if (whole && AnsweredAtUse(*whole, VersionToStr(theirs->second.second, QLatin1Char(',')))) {
                const TTokenPlace* part = j >= 0 ? rctokens::VersionPartToken(FText, field, j) : nullptr;
                if (!part || theirs->second.first == theirs->second.second ||
                    VersionPart(theirs->second.first, j) != VersionPart(theirs->second.second, j) || !PartMacro(*part))
                    return true;
            }
            // The part the #define gives changes alike in both (an earlier answer moved it for both, this
            // change another part): the #define still gives both.
            if (i < 0 || j < 0) return i < 0 && j < 0;
            return VersionPart(mine->second.first, i) == VersionPart(theirs->second.first, j) &&
                   VersionPart(mine->second.second, i) == VersionPart(theirs->second.second, j);
        };
        // A string of this statement that stringizes a part is alike where it now reads with the new part.
        const auto followingString = [&](const TValuePlace& Other, const TTokenPlace& Token) {
            if (!Own(Other) || Other.Field.section(QLatin1Char('.'), 0, 0) != QLatin1String("value")) return false;
            const auto mine = FVersions.find(Field);
            if (mine == FVersions.end() || Token.DefFile < 0) return false;
            std::map<TDefinitionPlace, QString> parts;
            for (const rctokens::TVersionPartToken& part : rctokens::VersionPartTokens(FText, Field))
                if (part.Token->DefFile >= 0) parts[DefinitionOf(*part.Token)] = rctokens::SpellNumber(VersionPart(mine->second.second, part.Part));
            return parts.count(DefinitionOf(Token)) && StringFollows(Other, parts);
        };
        // A part this field keeps needs no #define of its own: whatever another value makes of it there, the
        // question is that value's (a fresh copy reads the parts as they now stand).
        const auto mine = FVersions.find(Field);
        const bool changing = mine != FVersions.end() && mine->second.first != mine->second.second;
        for (const TTokenPlace& token : Whole.Tokens) {
            if (token.DefFile < 0) continue;
            if (const int own = partOf(Field, token);
                changing && own >= 0 && VersionPart(mine->second.first, own) == VersionPart(mine->second.second, own))
                continue;
            for (const TValuePlace* user : FText.DefinitionUsers(token))
                if (!alike(*user, token) && !followingString(*user, token)) return true;
        }
        return false;
    }

    // Whether the person chose to write Written (RCUseAnswer's form) over the macro's use that gives
    // Value, leaving its #define to the other values it gives.
    bool AnsweredAtUse(const TValuePlace& Value, const QString& Written) const
    {
        if (Value.Tokens.empty() || Value.Tokens.front().Macro.isEmpty() || Value.Tokens.front().Offset < 0) return false;
        // The numbers of one macro that names others are the uses of each: any of them answered so.
        return std::any_of(Value.Tokens.begin(), Value.Tokens.end(),
                           [&](const TTokenPlace& Use) { return !Use.Macro.isEmpty() && FText.Source().AnsweredThisValue(Use, Written); });
    }

    bool Number(const QString& Field, uint32_t Read, uint32_t Now)
    {
        if (Read == Now) return true;
        const TValuePlace* value = Last(Field);
        if (!value) return false;
        // A value the script gives in an #if branch: the wizard's FILEFLAGS branches each take the bits the
        // edit set or cleared; any other value changes in the branch the compile took, the others staying.
        if (Field == QLatin1String("fileflags") && Conditional(*value) && BranchedFlags(*value, Read, Now)) return true;
        return NumberToken(*value, Now);
    }

    // The line of File holding Offset, its start and the start of the next line.
    struct TLine {
        QString Text;
        int Start = 0;
        int Next = 0;
    };
    std::optional<TLine> LineAt(int File, int Offset) const
    {
        TLine line;
        const std::optional<QString> text = FText.LineOf(File, Offset, &line.Start);
        if (!text) return std::nullopt;
        line.Text = *text;
        line.Next = line.Start + int(text->size());
        for (int i = 0; i < 2; ++i) {
            const QString end = FText.Text(TTokenPlace{File, line.Next, 1}).value_or(QString());
            if (end != QLatin1String("\r") && end != QLatin1String("\n")) break;
            ++line.Next;
            if (end == QLatin1String("\n")) break;
        }
        return line;
    }

    // The wizard's `#ifdef _DEBUG FILEFLAGS 0x1L #else FILEFLAGS 0x0L #endif`: each branch of the block
    // around Value holds one FILEFLAGS line and nothing else; the branch in force gets Now, the others
    // their own flags with the bits the edit set or cleared, so each keeps what sets it apart (the debug
    // flag of a debug build). Any other block declines.
    bool BranchedFlags(const TValuePlace& Value, uint32_t Read, uint32_t Now)
    {
        if (Value.Tokens.size() != 1) return false;
        const TTokenPlace& token = Value.Tokens.front();
        if (!token.Macro.isEmpty() || token.Composed || token.Offset < 0) return false;
        static const QRegularExpression directive(QStringLiteral("^\\s*#\\s*(\\w+)"));
        static const QRegularExpression flags(QStringLiteral("^(\\s*FILEFLAGS\\s+)(\\w+)\\s*(//.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption);
        const std::optional<TLine> own = LineAt(token.File, token.Offset);
        if (!own || !flags.match(own->Text).hasMatch()) return false;
        // Up to the #if that opens the block, down to its #endif: the FILEFLAGS lines of the other branches.
        std::vector<TLine> others;
        const auto take = [&](const TLine& Line, bool Up, bool& Done) {
            const QRegularExpressionMatch match = directive.match(Line.Text);
            if (match.hasMatch()) {
                const QString name = match.captured(1).toLower();
                if (name == QLatin1String("else") || name == QLatin1String("elif")) return true;
                Done = Up ? name == QLatin1String("if") || name == QLatin1String("ifdef") || name == QLatin1String("ifndef")
                          : name == QLatin1String("endif");
                return Done;
            }
            if (Line.Text.trimmed().isEmpty()) return true;
            if (!flags.match(Line.Text).hasMatch()) return false;
            others.push_back(Line);
            return true;
        };
        bool done = false;
        const auto lineEndBefore = [&](int At) {
            // The last character of the line before (line ends and blank lines passed over).
            while (At >= 0) {
                const QString c = FText.Text(TTokenPlace{token.File, At, 1}).value_or(QString());
                if (c != QLatin1String("\r") && c != QLatin1String("\n")) break;
                --At;
            }
            return At;
        };
        for (int at = lineEndBefore(own->Start - 1); !done;) {
            if (at < 0) return false;
            const std::optional<TLine> line = LineAt(token.File, at);
            if (!line || !take(*line, true, done)) return false;
            at = lineEndBefore(line->Start - 1);
        }
        done = false;
        for (int at = own->Next; !done;) {
            const std::optional<TLine> line = LineAt(token.File, at);
            if (!line || line->Next <= at || !take(*line, false, done)) return false;
            at = line->Next;
        }
        if (!NumberToken(Value, Now)) return false;
        const uint32_t set = Now & ~Read, cleared = Read & ~Now;
        for (const TLine& line : others) {
            const QRegularExpressionMatch match = flags.match(line.Text);
            const QString written = match.captured(2);
            const std::optional<uint32_t> other = rctokens::ParseNumber(written);
            if (!other) return false;
            const uint32_t now = (*other & ~cleared) | set;
            if (now == *other) continue;
            const std::optional<QString> spelled = rctokens::SpellNumber(written, now);
            if (!spelled || !FText.ReplaceToken(TTokenPlace{token.File, line.Start + int(match.capturedStart(2)), int(written.size())}, *spelled))
                return false;
        }
        return true;
    }

    // A value of one number token, changed where it is written (a macro's at its #define).
    bool NumberToken(const TValuePlace& Value, uint32_t Now)
    {
        if (Value.Tokens.size() != 1) return false;
        const TTokenPlace& token = Value.Tokens.front();
        const std::optional<QString> spelled = rctokens::SpellNumber(token.Text, Now);
        return spelled && ReplaceHeld(token, *spelled);
    }

    // True when a preprocessor line stands between the statement's first line and Value's: the value is
    // one branch of an #if, and the branch not taken says something this compile did not read.
    bool Conditional(const TValuePlace& Value) const
    {
        const TTokenPlace& first = FText.Statement().First;
        for (const TTokenPlace& token : Value.Tokens) {
            // A macro's token is changed at its #define, whatever the statement's lines hold (a statement
            // of a header the program does not read as text, such as common.ver, among them).
            if (token.DefFile >= 0) continue;
            if (token.File != first.File || token.Offset < first.Offset) return true;
            int at = token.Offset;
            int lineStart = 0;
            while (at > first.Offset) {
                const std::optional<QString> line = FText.LineOf(token.File, at, &lineStart);
                if (!line) return true;
                if (line->trimmed().startsWith(QLatin1Char('#'))) return true;
                at = lineStart - 1;
                // A CR LF line end: the CR is the previous line's end too.
                while (at > first.Offset && FText.Text(TTokenPlace{token.File, at, 1}).value_or(QString()) == QLatin1String("\r")) --at;
            }
        }
        return false;
    }

    // Replaces a token where its text is written: the source, or the #define of its macro. Each place is
    // changed once; every use of a changed definition is checked afterwards (DefinitionsGiveOnlyThis).
    bool ReplaceHeld(const TTokenPlace& Token, const QString& Text)
    {
        if (Token.Composed) return false;
        if (Token.DefFile >= 0) {
            if (!FText.ReplaceDefinition(Token, Text)) return false;
            FDefinitions.insert(DefinitionOf(Token));
            if (const std::optional<QString> text = rc::LiteralTokenText(Text, uint32_t(FText.CodePageAt(Token.DefFile, Token.DefOffset))))
                FDefinitionTexts[DefinitionOf(Token)] = *text;
            FChangedUses.insert({Token.File, Token.Offset, Token.DefOffset});
            return true;
        }
        return FText.ReplaceToken(Token, Text);
    }

    // A changed #define may give no value but the ones changed here: not another statement's, not
    // another value of this one (one macro for FILEVERSION and PRODUCTVERSION when only one changed).
    bool DefinitionsGiveOnlyThis() const
    {
        for (const TDefinitionPlace& definition : FDefinitions) {
            const TTokenPlace token{.DefFile = definition.first, .DefOffset = definition.second};
            // Other resources' values follow where they took the definition's new text with it.
            const auto text = FDefinitionTexts.find(definition);
            const bool followed = text != FDefinitionTexts.end() && DefinitionFollowed(FText, token, text->second, [this](const TValuePlace& User) { return Own(User); });
            for (const TValuePlace* user : FText.DefinitionUsers(token)) {
                if (!Own(*user)) {
                    if (followed) continue;
                    return false;
                }
                for (const TTokenPlace& use : user->Tokens)
                    if (DefinitionOf(use) == definition && !FChangedUses.count({use.File, use.Offset, use.DefOffset}) &&
                        !FWrittenUses.count({use.File, use.Offset}))
                        return false;
            }
        }
        return true;
    }

    // ---- the blocks and values as the script writes them

    // A string item's text as the compiler makes it: its literals joined, up to the first NUL.
    std::optional<QString> ItemText(const TValuePlace& Item) const
    {
        std::optional<QString> text = rctokens::LiteralsText(FText, Item);
        if (const qsizetype nul = text ? text->indexOf(QChar(0)) : -1; nul >= 0) text->truncate(nul);
        return text;
    }

    // The tree rebuilt from the places: BLOCKs and VALUEs in the order written (one file holds them),
    // string values under their translation's block, the translations VALUE under VarFileInfo. It must say
    // what the resource as read says, else the writer declines.
    bool ReadTree()
    {
        struct TEntry {
            int Offset;
            bool Block;
            int Index;
        };
        std::vector<TEntry> entries;
        int file = -1;
        const auto sameFile = [&](const TTokenPlace& Token) {
            if (Token.Offset < 0) return false;
            if (file < 0) file = Token.File;
            return Token.File == file;
        };
        for (const TValuePlace* block : FText.FindAll(QStringLiteral("block"))) {
            if (block->Tokens.empty() || !sameFile(block->Tokens.front())) return false;
            entries.push_back({block->Tokens.front().Offset, true, block->Element});
        }
        for (const TValuePlace* value : FText.FindAll(QStringLiteral("value"))) {
            if (value->Tokens.empty() || !sameFile(value->Tokens.front())) return false;
            entries.push_back({value->Tokens.front().Offset, false, value->Element});
            TScriptValue v;
            v.Index = value->Element;
            v.Whole = value;
            v.Key = FText.Find(QStringLiteral("value.key"), value->Element);
            const std::optional<QString> key = v.Key ? rctokens::LiteralsText(FText, *v.Key) : std::nullopt;
            if (!key) return false;
            v.KeyText = *key;
            for (int i = 0;; ++i) {
                const TValuePlace* item = FText.Find(QStringLiteral("value.item"), rc::VersionItemElement(value->Element, i));
                if (!item) break;
                v.Items.push_back(item);
            }
            FValues.insert({value->Element, v});
        }
        std::sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) { return A.Offset < B.Offset; });
        enum { Root, StringFileInfo, Table, VarFileInfo } where = Root;
        TScriptTable* table = nullptr;
        for (const TEntry& entry : entries) {
            if (entry.Block) {
                const TValuePlace* block = FText.Find(QStringLiteral("block"), entry.Index);
                const std::optional<QString> key = block->Tokens.size() == 1 ? LiteralText(FText, block->Tokens.front()) : std::nullopt;
                if (!key) return false;
                if (key->compare(QLatin1String("StringFileInfo"), Qt::CaseInsensitive) == 0) {
                    if (FStringFileInfo) return false;
                    FStringFileInfo = block;
                    where = StringFileInfo;
                } else if (key->compare(QLatin1String("VarFileInfo"), Qt::CaseInsensitive) == 0) {
                    if (FVarFileInfo) return false;
                    FVarFileInfo = block;
                    where = VarFileInfo;
                } else if (where == StringFileInfo || where == Table) {
                    FTables.push_back(std::make_unique<TScriptTable>());
                    table = FTables.back().get();
                    table->Key = *key;
                    table->Block = block;
                    where = Table;
                } else {
                    return false;
                }
            } else {
                TScriptValue* value = &FValues.at(entry.Index);
                if (where == Table) {
                    table->Values.push_back(value);
                } else if (where == VarFileInfo && value->KeyText == QLatin1String("Translation") && !FTranslation) {
                    FTranslation = value;
                } else {
                    return false;
                }
            }
        }
        // As read: each table's keys and texts, and the translations.
        const auto tables = FRead->StringTables();
        if (tables.size() != FTables.size()) return false;
        for (const auto& strings : tables) {
            const TScriptTable* found = TableOf(FRead, strings.front()->Translation());
            if (!found || found->Values.size() != strings.size()) return false;
            for (size_t i = 0; i < strings.size(); ++i) {
                const TScriptValue* value = found->Values[i];
                if (value->KeyText != strings[i]->Key()) return false;
                if (value->Items.empty() ? !strings[i]->Value().isEmpty() : ItemText(*value->Items.front()) != strings[i]->Value())
                    return false;
            }
        }
        const std::vector<uint32_t> translations = ReadTranslations();
        if (!translations.empty()) {
            if (!FTranslation || FTranslation->Items.size() != translations.size() * 2) return false;
        } else if (FTranslation) {
            return false;
        }
        return true;
    }

    const TScriptTable* TableOf(TVersionResourceItem* Item, uint32_t Translation) const
    {
        const QString key = Item->TableKey(Translation);
        const TScriptTable* found = nullptr;
        for (const auto& table : FTables)
            if (table->Key.compare(key, Qt::CaseInsensitive) == 0) {
                if (found) return nullptr;
                found = table.get();
            }
        return found;
    }

    // ---- translations

    // The translations the item's bytes hold: while it holds the bytes it was read or typed with, those
    // (its list has those its strings use added), else its list, which a save writes.
    static std::vector<uint32_t> HeldTranslations(TVersionResourceItem* Item)
    {
        if (Item->HasLoadedData())
            if (std::optional<std::vector<uint32_t>> held = VersionTranslationsIn(Item->LoadedData())) return std::move(*held);
        std::vector<uint32_t> list;
        for (int i = 0; i < Item->Translations()->Count(); ++i) list.push_back(Item->Translations()->Items(i));
        return list;
    }

    // The translations a load lists for strings whose resource holds none: each the first time the
    // strings use it.
    static std::vector<uint32_t> StringsTranslations(TVersionResourceItem* Item)
    {
        std::vector<uint32_t> used;
        for (int i = 0; i < Item->Strings()->Count(); ++i)
            if (const uint32_t translation = Item->Strings()->Items(i)->Translation(); std::find(used.begin(), used.end(), translation) == used.end())
                used.push_back(translation);
        return used;
    }

    // A script without a VarFileInfo block made none: the item read lists the translations its strings use.
    std::vector<uint32_t> ReadTranslations() const { return FVarFileInfo ? HeldTranslations(FRead) : std::vector<uint32_t>(); }

    bool Translations()
    {
        const std::vector<uint32_t> heldRead = ReadTranslations(), heldNow = HeldTranslations(FNow);
        const int readCount = int(heldRead.size()), nowCount = int(heldNow.size());
        const auto language = [](uint32_t Translation) { return uint16_t(Translation & 0xFFFF); };
        const auto charset = [](uint32_t Translation) { return uint16_t(Translation >> 16); };
        // The VALUE itself comes or goes with its VarFileInfo block.
        if (readCount > 0 && nowCount == 0) {
            return rctokens::RemoveLines(FText, FVarFileInfo ? BlockLines(FVarFileInfo) : std::nullopt);
        }
        // A script without one stands for the translations its strings use (a load lists those): only
        // other translations need the block.
        if (readCount == 0 && nowCount > 0) return heldNow == StringsTranslations(FNow) || AddVarFileInfo(heldNow);
        if (FRead->VarFileInfoFirst() != FNow->VarFileInfoFirst()) return false;
        const int common = std::min(readCount, nowCount);
        for (int i = 0; i < common; ++i) {
            const uint16_t values[2][2] = {{language(heldRead[size_t(i)]), charset(heldRead[size_t(i)])},
                                           {language(heldNow[size_t(i)]), charset(heldNow[size_t(i)])}};
            for (int part = 0; part < 2; ++part) {
                if (values[0][part] == values[1][part]) continue;
                if (!NumberToken(*FTranslation->Items[size_t(2 * i + part)], values[1][part])) return false;
            }
        }
        if (readCount == nowCount) return true;
        const std::vector<const TValuePlace*>& items = FTranslation->Items;
        const TTokenPlace& last = items.back()->Tokens.back();
        if (last.Offset < 0 || !last.Macro.isEmpty() || last.Composed) return false;
        if (nowCount < readCount) {
            // The pairs after the ones kept go with the separator before each.
            const TTokenPlace& kept = items[size_t(2 * nowCount - 1)]->Tokens.back();
            if (kept.File != last.File || kept.Offset < 0 || !kept.Macro.isEmpty()) return false;
            return FText.Remove(last.File, kept.Offset + kept.Length, last.Offset + last.Length - kept.Offset - kept.Length);
        }
        // Pairs added after the last one, spelled as the first pair and separated as it is.
        const TTokenPlace &languageToken = items[0]->Tokens.front(), &charsetToken = items[1]->Tokens.front();
        if (items[0]->Tokens.size() != 1 || items[1]->Tokens.size() != 1 || languageToken.File != charsetToken.File ||
            languageToken.Offset < 0 || !languageToken.Macro.isEmpty() || !charsetToken.Macro.isEmpty())
            return false;
        const std::optional<QString> separator = FText.Text(TTokenPlace{languageToken.File, languageToken.Offset + languageToken.Length,
                                                                 charsetToken.Offset - languageToken.Offset - languageToken.Length});
        if (!separator || separator->contains(QLatin1Char('\n')) || separator->contains(QLatin1Char('\r'))) return false;
        QString added;
        for (int i = readCount; i < nowCount; ++i) {
            const std::optional<QString> a = rctokens::SpellNumber(languageToken.Text, language(heldNow[size_t(i)]));
            const std::optional<QString> b = rctokens::SpellNumber(charsetToken.Text, charset(heldNow[size_t(i)]));
            if (!a || !b) return false;
            added += *separator + *a + *separator + *b;
        }
        return FText.Insert(last.File, last.Offset + last.Length, added);
    }

    // A VarFileInfo block with its Translation value, where the script has none: beside the
    // StringFileInfo block (before it where the item now puts it first), its BLOCK line spelled as that
    // block's, its value one step in as that block's tables are, the VALUE spelled as their values.
    bool AddVarFileInfo(const std::vector<uint32_t>& Translations)
    {
        if (FVarFileInfo || FTables.empty() || FTables.front()->Values.empty()) return false;
        const std::optional<rctokens::TLines> block = BlockLines(FStringFileInfo), table = BlockLines(FTables.front()->Block);
        const std::optional<TTokenPlace> keyword = BlockKeyword(FStringFileInfo);
        const TScriptValue& neighbour = *FTables.front()->Values.front();
        const std::optional<rctokens::TLines> value = rctokens::OwnLines(FText, *neighbour.Whole);
        if (!block || !table || !keyword || !value || !table->Indent.startsWith(block->Indent)) return false;
        const TTokenPlace& key = FStringFileInfo->Tokens.front();
        const TTokenPlace& last = FText.Statement().Last;
        const std::optional<TTokenPlace> open = rctokens::NextToken(FText, key.File, key.Offset + key.Length, block->End);
        const std::optional<TTokenPlace> end = rctokens::BlockEnd(FText, key.File, key.Offset + key.Length, last.Offset + last.Length);
        const TTokenPlace& valueWord = neighbour.Whole->Tokens.front();
        const TTokenPlace& valueKey = neighbour.Key->Tokens.front();
        if (!open || !end || valueKey.File != valueWord.File || valueKey.Offset < valueWord.Offset ||
            valueKey.Offset - value->Start > value->FirstLine.size())
            return false;
        const QString head = block->FirstLine.mid(keyword->Offset - block->Start, key.Offset - keyword->Offset);
        const QString valueHead = value->FirstLine.mid(valueWord.Offset - value->Start, valueKey.Offset - valueWord.Offset);
        QString pairs;
        for (const uint32_t translation : Translations)
            pairs += QStringLiteral(", ") + rctokens::SpellNumber(translation & 0xFFFF, rctokens::HexForm(4)) + QStringLiteral(", ") +
                     rctokens::SpellNumber(translation >> 16);
        // BEGIN where that block has it: on its BLOCK line, or on a line of its own.
        QStringList lines = {head + FText.Literal(QStringLiteral("VarFileInfo"), key.File, key.Offset, false)};
        if (open->Offset < block->Start + int(block->FirstLine.size()))
            lines.back() += block->FirstLine.mid(key.Offset + key.Length - block->Start, open->Offset - key.Offset - key.Length) + open->Text;
        else
            lines << open->Text;
        lines << table->Indent.mid(block->Indent.size()) + valueHead + FText.Literal(QStringLiteral("Translation"), key.File, key.Offset, false) + pairs
              << end->Text;
        return rctokens::InsertLines(FText, *block, lines, !FNow->VarFileInfoFirst());
    }

    // ---- string values

    // Tables are paired by their translation's key: a pair's values are written one by one, a table read
    // and gone loses its BLOCK, a new one gets one beside a table kept. Kept tables keep their order.
    bool Strings()
    {
        const auto read = FRead->StringTables(), now = FNow->StringTables();
        std::vector<int> readOfNow(now.size(), -1);
        std::vector<bool> kept(read.size(), false);
        for (size_t n = 0; n < now.size(); ++n) {
            const QString key = FNow->TableKey(now[n].front()->Translation());
            for (size_t r = 0; r < read.size(); ++r)
                if (!kept[r] && FRead->TableKey(read[r].front()->Translation()).compare(key, Qt::CaseInsensitive) == 0 &&
                    read[r].front()->Translation() == now[n].front()->Translation()) {
                    readOfNow[n] = int(r);
                    kept[r] = true;
                    break;
                }
        }
        // As many tables gone as came: each took another translation where it stands, its key's token alone.
        std::vector<size_t> gone, came;
        for (size_t r = 0; r < read.size(); ++r)
            if (!kept[r]) gone.push_back(r);
        for (size_t n = 0; n < now.size(); ++n)
            if (readOfNow[n] < 0) came.push_back(n);
        std::set<size_t> rekeyed;
        if (gone.size() == came.size())
            for (size_t k = 0; k < gone.size(); ++k) {
                readOfNow[came[k]] = int(gone[k]);
                kept[gone[k]] = true;
                rekeyed.insert(came[k]);
            }
        // Kept tables keep their order; a table moved before one it followed loses its lines and gets
        // new ones where it now is.
        int previous = -1;
        for (size_t n = 0; n < now.size(); ++n) {
            if (readOfNow[n] < 0) continue;
            if (readOfNow[n] < previous) {
                kept[size_t(readOfNow[n])] = false;
                readOfNow[n] = -1;
                rekeyed.erase(n);
                continue;
            }
            previous = readOfNow[n];
        }
        for (size_t r = 0; r < read.size(); ++r) {
            const TScriptTable* script = TableOf(FRead, read[r].front()->Translation());
            if (!script) return false;
            if (!kept[r] && !RemoveTable(*script)) return false;
        }
        std::map<std::pair<const TScriptTable*, bool>, QStringList> added; // by the table they go beside, and whether after it
        for (size_t n = 0; n < now.size(); ++n) {
            if (readOfNow[n] >= 0) {
                const TScriptTable* script = TableOf(FRead, read[size_t(readOfNow[n])].front()->Translation());
                if (!script || !Table(*script, read[size_t(readOfNow[n])], now[n])) return false;
                if (rekeyed.count(n) && !TableKey(*script, FNow->TableKey(now[n].front()->Translation()))) return false;
                continue;
            }
            std::optional<std::pair<const TScriptTable*, bool>> beside;
            for (size_t m = n; m-- > 0 && !beside;)
                if (readOfNow[m] >= 0) beside = std::make_pair(TableOf(FRead, read[size_t(readOfNow[m])].front()->Translation()), true);
            for (size_t m = n + 1; m < now.size() && !beside; ++m)
                if (readOfNow[m] >= 0) beside = std::make_pair(TableOf(FRead, read[size_t(readOfNow[m])].front()->Translation()), false);
            if (!beside || !beside->first || !TableLines(*beside->first, FNow->TableKey(now[n].front()->Translation()), now[n], added[*beside]))
                return false;
        }
        for (const auto& [beside, lines] : added)
            if (!rctokens::InsertLines(FText, BlockLines(beside.first->Block), lines, beside.second)) return false;
        return true;
    }

    // The BLOCK keyword before a block's key: it starts the block's line.
    std::optional<TTokenPlace> BlockKeyword(const TValuePlace* Block) const
    {
        if (!Block || Block->Tokens.size() != 1) return std::nullopt;
        const TTokenPlace& key = Block->Tokens.front();
        if (key.Offset < 0 || key.DefFile >= 0) return std::nullopt;
        int start = 0;
        const std::optional<QString> line = FText.LineOf(key.File, key.Offset, &start);
        if (!line) return std::nullopt;
        const QString before = line->left(key.Offset - start);
        const QString word = before.trimmed();
        if (word.compare(QLatin1String("BLOCK"), Qt::CaseInsensitive) != 0) return std::nullopt;
        return TTokenPlace{key.File, start + int(before.indexOf(word)), int(word.size())};
    }

    // A block's lines: from its BLOCK line to its END.
    std::optional<rctokens::TLines> BlockLines(const TValuePlace* Block) const
    {
        const std::optional<TTokenPlace> keyword = BlockKeyword(Block);
        if (!keyword) return std::nullopt;
        const TTokenPlace& key = Block->Tokens.front();
        const TTokenPlace& last = FText.Statement().Last;
        if (last.File != key.File) return std::nullopt;
        const std::optional<TTokenPlace> end = rctokens::BlockEnd(FText, key.File, key.Offset + key.Length, last.Offset + last.Length);
        if (!end) return std::nullopt;
        return rctokens::OwnLines(FText, *keyword, *end);
    }

    // A table's key written anew, as the item names the table (the resource holds the key's letters).
    bool TableKey(const TScriptTable& Script, const QString& Key)
    {
        if (!Script.Block || Script.Block->Tokens.size() != 1) return false;
        const TTokenPlace& token = Script.Block->Tokens.front();
        if (token.Composed || !token.Macro.isEmpty() || token.DefFile >= 0 || token.Offset < 0) return false;
        return FText.ReplaceToken(token, FText.Literal(Key, token.File, token.Offset, false));
    }

    bool RemoveTable(const TScriptTable& Script)
    {
        return rctokens::RemoveLines(FText, BlockLines(Script.Block));
    }

    // A new table's lines spelled as Neighbour's: its BLOCK line's spacing, its block words, its values'
    // indentation and spelling (relative to the BLOCK line's, which InsertLines adds).
    bool TableLines(const TScriptTable& Neighbour, const QString& Key, const std::vector<const TVersionInfoString*>& Strings,
                    QStringList& Into) const
    {
        if (Neighbour.Values.empty()) return false;
        const std::optional<rctokens::TLines> block = BlockLines(Neighbour.Block);
        const std::optional<TTokenPlace> keyword = BlockKeyword(Neighbour.Block);
        const std::optional<rctokens::TLines> value = rctokens::OwnLines(FText, *Neighbour.Values.front()->Whole);
        if (!block || !keyword || !value || !value->Indent.startsWith(block->Indent)) return false;
        const TTokenPlace& key = Neighbour.Block->Tokens.front();
        const QString head = block->FirstLine.mid(keyword->Offset - block->Start, key.Offset - keyword->Offset);
        const std::optional<TTokenPlace> open = rctokens::NextToken(FText, key.File, key.Offset + key.Length, block->End);
        const TTokenPlace& last = FText.Statement().Last;
        const std::optional<TTokenPlace> end = rctokens::BlockEnd(FText, key.File, key.Offset + key.Length, last.Offset + last.Length);
        if (!open || !end) return false;
        const QString inner = value->Indent.mid(block->Indent.size());
        Into << head + FText.Literal(Key, key.File, key.Offset, false) << open->Text;
        for (const TVersionInfoString* string : Strings) {
            const std::optional<QString> line = NewLine(*Neighbour.Values.front(), string->Key(), string->Value());
            if (!line) return false;
            Into << inner + *line;
        }
        Into << end->Text;
        return true;
    }

    bool Table(const TScriptTable& Script, const std::vector<const TVersionInfoString*>& Read,
               const std::vector<const TVersionInfoString*>& Now)
    {
        QHash<QString, int> readAt, nowAt;
        for (size_t i = 0; i < Read.size(); ++i) readAt.insert(Read[i]->Key(), int(i));
        for (size_t i = 0; i < Now.size(); ++i) nowAt.insert(Now[i]->Key(), int(i));
        // A key typed anew in its place (a byte of its name in the binary view): the value there whose key
        // is gone, and whose new key was read nowhere, keeps its line; its key's token alone changes.
        std::map<int, QString> renamed; // by the value read
        for (size_t i = 0; i < Read.size() && i < Now.size(); ++i)
            if (!nowAt.contains(Read[i]->Key()) && !readAt.contains(Now[i]->Key())) renamed[int(i)] = Now[i]->Key();
        for (const auto& [index, key] : renamed) {
            readAt.remove(Read[size_t(index)]->Key());
            readAt.insert(key, index);
        }
        const auto keyNow = [&](size_t Index) {
            const auto found = renamed.find(int(Index));
            return found == renamed.end() ? Read[Index]->Key() : found->second;
        };
        // Kept values stay in their order; a value moved before one it followed loses its line and gets
        // one where it now is.
        std::set<int> moved;
        int previous = -1;
        for (const TVersionInfoString* string : Now) {
            const auto found = readAt.constFind(string->Key());
            if (found == readAt.cend()) continue;
            if (*found < previous) moved.insert(*found);
            else previous = *found;
        }
        int firstKept = -1;
        for (size_t i = 0; i < Read.size(); ++i) {
            const auto found = nowAt.constFind(keyNow(i));
            if (found == nowAt.cend() || moved.count(int(i))) {
                if (!RemoveValue(*Script.Values[i])) return false;
                continue;
            }
            if (firstKept < 0) firstKept = int(i);
            if (renamed.count(int(i)) && !EditKey(*Script.Values[i], keyNow(i))) return false;
            if (Now[size_t(*found)]->Value() != Read[i]->Value() && !EditString(*Script.Values[i], Now[size_t(*found)]->Value()))
                return false;
        }
        // Added values: after the kept value before them in the table, or before the first one kept.
        std::map<int, QStringList> after, before; // by the script value they go beside
        int anchor = -1;
        for (const TVersionInfoString* string : Now) {
            const auto found = readAt.constFind(string->Key());
            if (found != readAt.cend() && !moved.count(*found)) {
                anchor = *found;
                continue;
            }
            if (firstKept < 0) return false; // no value kept: no line to indent like
            const TScriptValue& neighbour = *Script.Values[size_t(anchor >= 0 ? anchor : firstKept)];
            const std::optional<QString> line = NewLine(neighbour, string->Key(), string->Value());
            if (!line) return false;
            if (anchor >= 0) after[anchor] << *line;
            else before[firstKept] << *line;
        }
        for (const auto& [index, lines] : after)
            if (!InsertBeside(*Script.Values[size_t(index)], lines, true)) return false;
        for (const auto& [index, lines] : before)
            if (!InsertBeside(*Script.Values[size_t(index)], lines, false)) return false;
        return true;
    }

    // A value's key renamed: its literal alone, spelled as it was (a `\0` after the name kept).
    bool EditKey(const TScriptValue& Value, const QString& Key)
    {
        if (!Value.Key || Value.Key->Tokens.size() != 1 || Key.contains(QChar(0))) return false;
        const TTokenPlace& token = Value.Key->Tokens.front();
        if (!IsStringLiteral(token.Text) || !token.Macro.isEmpty() || token.DefFile >= 0 || token.Composed || token.Offset < 0) return false;
        QString literal = FText.Literal(Key, token.File, token.Offset, IsWideLiteral(token.Text));
        const qsizetype nul = NulEscapeAt(token.Text);
        if (nul >= 0) literal = literal.chopped(1) + token.Text.mid(nul, token.Text.size() - 1 - nul) + QLatin1Char('"');
        const std::optional<QString> reads = rc::LiteralTokenText(literal, uint32_t(FText.CodePageAt(token.File, token.Offset)));
        if (!reads || !reads->startsWith(Key) || (reads->size() > Key.size() && reads->at(Key.size()) != QChar(0))) return false;
        return FText.ReplaceToken(token, literal);
    }

    bool RemoveValue(const TScriptValue& Value)
    {
        return rctokens::RemoveLines(FText, rctokens::OwnLines(FText, *Value.Whole));
    }

    bool InsertBeside(const TScriptValue& Neighbour, const QStringList& Lines, bool After)
    {
        return rctokens::InsertLines(FText, rctokens::OwnLines(FText, *Neighbour.Whole), Lines, After);
    }

    // A new VALUE line spelled as Neighbour's: the space between its tokens, a `\0` ending the text where the
    // neighbour's literal ends with one (without indentation and line end).
    std::optional<QString> NewLine(const TScriptValue& Neighbour, const QString& Key, const QString& Value) const
    {
        if (Value.contains(QChar(0)) || Key.contains(QChar(0))) return std::nullopt;
        const std::optional<rctokens::TLines> lines = rctokens::OwnLines(FText, *Neighbour.Whole);
        if (!lines) return std::nullopt;
        const TTokenPlace& keyword = Neighbour.Whole->Tokens.front();
        const TTokenPlace& key = Neighbour.Key->Tokens.front();
        const int file = keyword.File;
        const int lineEnd = lines->Start + int(lines->FirstLine.size());
        QString suffix; // a trailing "\0" as the neighbour writes it
        QString gap = QStringLiteral(", ");
        if (!Neighbour.Items.empty()) {
            const TTokenPlace& data = Neighbour.Items.front()->Tokens.front();
            const TTokenPlace& lastData = Neighbour.Items.front()->Tokens.back();
            const TTokenPlace& lastKey = Neighbour.Key->Tokens.back();
            if (data.File == file && data.Offset >= lastKey.Offset + lastKey.Length && data.Offset < lineEnd)
                gap = lines->FirstLine.mid(lastKey.Offset + lastKey.Length - lines->Start, data.Offset - lastKey.Offset - lastKey.Length);
            if (IsStringLiteral(lastData.Text) && lastData.DefFile < 0) {
                const qsizetype nul = NulEscapeAt(lastData.Text);
                if (nul >= 0) suffix = lastData.Text.mid(nul, lastData.Text.size() - 1 - nul);
            }
        }
        if (key.File != file || key.Offset < keyword.Offset || key.Offset > lineEnd) return std::nullopt;
        const QString head = lines->FirstLine.mid(keyword.Offset - lines->Start, key.Offset - keyword.Offset);
        QString literal = FText.Literal(Value, file, key.Offset, false);
        if (!suffix.isEmpty()) literal = literal.chopped(1) + suffix + QLatin1Char('"');
        return head + FText.Literal(Key, file, key.Offset, false) + gap + literal;
    }

    // A string value changed: the literal pieces whose text stays are kept (a `\0` piece too), only the
    // piece whose text changed is rewritten, where it is written (a macro's at its #define).
    bool EditString(const TScriptValue& Value, const QString& Now)
    {
        if (Now.contains(QChar(0)) || Value.Items.size() != 1) return false;
        const TValuePlace& item = *Value.Items.front();
        // Text a save wrote over a macro's use, given the string the use gave: the use again.
        if (FText.GiveUseBack(item, Now)) return true;
        struct TPiece {
            const TTokenPlace* Token;
            QString Text;      // what it gives the value (before the first NUL)
            bool Ends = false; // the value's NUL is in it
        };
        std::vector<TPiece> pieces;
        for (const TTokenPlace& token : item.Tokens) {
            if (!IsStringLiteral(token.Text)) return false;
            const std::optional<QString> text = LiteralText(FText, token);
            if (!text) return false;
            const qsizetype nul = text->indexOf(QChar(0));
            pieces.push_back({&token, nul >= 0 ? text->left(nul) : *text, nul >= 0});
            if (nul >= 0) break;
        }
        // Whole pieces that stay at the start and at the end; what is left between is the change.
        const int count = int(pieces.size());
        int a = 0;
        qsizetype p = 0;
        // (A piece that gives nothing, the `"\0"` after a macro, stays where it is: it is never the start.)
        while (a < count && !pieces[size_t(a)].Text.isEmpty() && QStringView(Now).mid(p).startsWith(pieces[size_t(a)].Text))
            p += pieces[size_t(a++)].Text.size();
        int b = count;
        qsizetype q = Now.size();
        while (b > a && q - pieces[size_t(b - 1)].Text.size() >= p &&
               QStringView(Now).mid(q - pieces[size_t(b - 1)].Text.size(), pieces[size_t(b - 1)].Text.size()) == pieces[size_t(b - 1)].Text)
            q -= pieces[size_t(--b)].Text.size();
        QString middle = Now.mid(p, q - p);
        if (a == b) {
            // Only added text: it joins the piece before it, else the one after.
            if (a > 0) middle = pieces[size_t(--a)].Text + middle;
            else if (b < count) middle += pieces[size_t(b++)].Text;
            else return false;
        }
        const TPiece& first = pieces[size_t(a)];
        const TPiece& last = pieces[size_t(b - 1)];
        if (b - a > 1 || first.Token->Composed) {
            // A string a stringizing macro composed: its pieces have no place of their own; the new text
            // goes where the statement names the macro, whose #define stays for the values it gives.
            if (std::any_of(pieces.begin(), pieces.end(), [](const TPiece& Piece) { return Piece.Token->Composed; })) {
                if (count != int(item.Tokens.size())) return false;
                // One part typed (a stringized number whose #define the parts give): at that #define, where
                // every value it gives follows.
                if (b - a == 1 && first.Token->DefFile >= 0 && IsDecimal(first.Text) && IsDecimal(middle) &&
                    !FText.Source().AnsweredThisValue(*first.Token, Now) && PartFollowed(*first.Token, middle))
                    return ReplacePart(*first.Token, middle.toUInt());
                // Several parts typed: each at its #define, where every value each gives follows.
                if (b - a > 1 && ReplaceParts(pieces, Now)) return true;
                // The parts typed are written as literals in the composing macro's text; the others stay
                // the parts that a bump of their #defines reaches.
                QString own = AsComposedString(pieces, Now).value_or(FText.Literal(Now, item.Tokens.front().File, item.Tokens.front().Offset, false));
                if (!FText.ReplaceComposedUse(item, own)) return false;
                for (const TTokenPlace& token : item.Tokens) FWrittenUses.insert({token.File, token.Offset});
                return true;
            }
        }
        if (b - a > 1) {
            // Several pieces changed: one literal in place of them all, where the source writes each.
            // A macro among them goes too where its #define gives values that stay (they keep it).
            for (int i = a; i < b; ++i)
                if ((!pieces[size_t(i)].Token->Macro.isEmpty() && !GivesUnchanged(*pieces[size_t(i)].Token)) || pieces[size_t(i)].Token->Composed ||
                    pieces[size_t(i)].Token->File != first.Token->File || pieces[size_t(i)].Token->Offset < 0)
                    return false;
        }
        // The new literal: its L as the first changed piece, the tail the last one keeps after its NUL.
        QString suffix;
        if (last.Ends) {
            const qsizetype nul = NulEscapeAt(last.Token->Text);
            if (nul < 0) return false;
            suffix = last.Token->Text.mid(nul, last.Token->Text.size() - 1 - nul);
        }
        QString literal = FText.Literal(middle, HeldFile(*first.Token), HeldOffset(*first.Token), IsWideLiteral(first.Token->Text));
        if (!suffix.isEmpty()) {
            // A wide escape just made would take a hex digit of the kept tail; none of its tails start so.
            literal = literal.chopped(1) + suffix + QLatin1Char('"');
        }
        // What the compiler will read of it must be the new text.
        const std::optional<QString> reads =
            rc::LiteralTokenText(literal, uint32_t(FText.CodePageAt(HeldFile(*first.Token), HeldOffset(*first.Token))));
        if (!reads || !reads->startsWith(middle) || (reads->size() > middle.size() && reads->at(middle.size()) != QChar(0))) return false;
        if (b - a == 1 && first.Token->DefFile >= 0 &&
            (GivesUnchanged(*first.Token, middle) || FText.OutsideProject(first.Token->DefFile) ||
             FText.Source().AnsweredThisValue(*first.Token, middle) || FText.Source().AnsweredThisValue(*first.Token, Now))) {
            // The #define gives values that stay too, or stands in a header shared from outside the project,
            // or the person chose to change this value alone: the new text goes where this value uses it.
            QString own = FText.Literal(middle, first.Token->File, first.Token->Offset, IsWideLiteral(first.Token->Text));
            if (!suffix.isEmpty()) own = own.chopped(1) + suffix + QLatin1Char('"');
            if (!FText.ReplaceUse(*first.Token, own)) return false;
            FWrittenUses.insert({first.Token->File, first.Token->Offset});
            return true;
        }
        if (b - a == 1) return ReplaceHeld(*first.Token, literal);
        QString atUse = FText.Literal(middle, first.Token->File, first.Token->Offset, IsWideLiteral(first.Token->Text));
        if (!suffix.isEmpty()) atUse = atUse.chopped(1) + suffix + QLatin1Char('"');
        if (!FText.ReplaceRun(first.Token, last.Token + 1, atUse)) return false;
        for (const TTokenPlace* token = first.Token; token != last.Token + 1; ++token) FWrittenUses.insert({token->File, token->Offset});
        return true;
    }

    static bool IsDecimal(const QString& Text)
    {
        static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,5}$"));
        return decimal.match(Text).hasMatch() && Text.toUInt() <= 0xFFFF;
    }

    // The string of the VALUE that User belongs to (read and now), by its key: nullopt where not one.
    std::optional<std::pair<QString, QString>> StringOf(const TValuePlace& User) const
    {
        const int index = User.Field == QLatin1String("value.item") ? rc::VersionItemValue(User.Element) : User.Element;
        const TValuePlace* key = FText.Find(QStringLiteral("value.key"), index);
        const TValuePlace* item = FText.Find(QStringLiteral("value.item"), rc::VersionItemElement(index, 0));
        if (!key || !item || key->Tokens.size() != 1) return std::nullopt;
        const std::optional<QString> keyText = LiteralText(FText, key->Tokens.front());
        const std::optional<QString> read = ItemText(*item);
        if (!keyText || !read) return std::nullopt;
        for (int i = 0; i < FRead->Strings()->Count(); ++i) {
            const TVersionInfoString* was = FRead->Strings()->Items(i);
            if (was->Key() != *keyText || was->Value() != *read) continue;
            const int now = FNow->Strings()->IndexOf(was->Key(), was->Translation());
            if (now >= 0) return std::make_pair(*read, FNow->Strings()->Items(now)->Value());
        }
        return std::nullopt;
    }

    // Whether the string User gives now reads as it did with the pieces of the #defines of Becomes (file,
    // offset) spelled as it says.
    bool StringFollows(const TValuePlace& User, const std::map<TDefinitionPlace, QString>& Becomes) const
    {
        const int index = User.Field == QLatin1String("value.item") ? rc::VersionItemValue(User.Element) : User.Element;
        const TValuePlace* item = FText.Find(QStringLiteral("value.item"), rc::VersionItemElement(index, 0));
        const std::optional<std::pair<QString, QString>> texts = StringOf(User);
        if (!item || !texts) return false;
        QString then;
        for (const TTokenPlace& token : item->Tokens) {
            const std::optional<QString> piece = LiteralText(FText, token);
            if (!piece) return false;
            const auto found = token.DefFile >= 0 ? Becomes.find(DefinitionOf(token)) : Becomes.end();
            then += found != Becomes.end() ? found->second : *piece;
        }
        if (const qsizetype nul = then.indexOf(QChar(0)); nul >= 0) then.truncate(nul);
        return then == texts->second;
    }

    // Whether every value a version part's #define (Part: a token it gives) gives changes with it to Becomes:
    // the version numbers' parts, and the strings of this statement that stringize it.
    bool PartFollowed(const TTokenPlace& Part, const QString& Becomes, std::map<TDefinitionPlace, QString> Parts = {}) const
    {
        // The string follows the other parts typed with it too.
        Parts[DefinitionOf(Part)] = Becomes;
        const auto number = [&](const QString& Field) {
            const auto found = FVersions.find(Field);
            for (const rctokens::TVersionPartToken& part : rctokens::VersionPartTokens(FText, Field))
                if (DefinitionOf(*part.Token) == DefinitionOf(Part) &&
                    (found == FVersions.end() || rctokens::SpellNumber(VersionPart(found->second.second, part.Part)) != Becomes))
                    return false;
            return true;
        };
        for (const TValuePlace* user : FText.DefinitionUsers(Part)) {
            if (!Own(*user)) return false;
            const QString field = user->Field.section(QLatin1Char('.'), 0, 0);
            if (field == QLatin1String("fileversion") || field == QLatin1String("productversion")) {
                // A version written at its use takes the #define no more.
                const bool written = std::any_of(user->Tokens.begin(), user->Tokens.end(),
                                                 [&](const TTokenPlace& Token) { return FWrittenUses.count({Token.File, Token.Offset}) > 0; });
                if (!written && !number(field)) return false;
            } else if (field != QLatin1String("value") || !StringFollows(*user, Parts)) {
                return false;
            }
        }
        return true;
    }

    // Several version parts typed in a string that stringizes them, the text between them kept: each
    // written at its part's #define, where every value each gives follows with the others.
    // The text of the #define that composed a string of literals and stringized parts (`STR(MAJOR) "."
    // STR(MINOR)`), with each part whose number Now changes written as a literal of that number; nullopt
    // where Now does not map onto the parts, or the pieces do not tell each part's text in that #define.
    template <class TPieces>
    std::optional<QString> AsComposedString(const TPieces& Pieces, const QString& Now) const
    {
        static const QRegularExpression define(QStringLiteral("^\\s*#\\s*define\\s+\\w+\\s+"));
        std::vector<std::pair<const TTokenPlace*, QString>> pieces;
        for (const auto& piece : Pieces) pieces.emplace_back(piece.Token, piece.Text);
        const std::optional<std::map<TDefinitionPlace, QString>> parts = ComposedPartsTyped(pieces, Now);
        if (!parts) return std::nullopt;
        // The literals' #define: its text after the name, up to the end of its last literal.
        const TTokenPlace* literal = nullptr;
        for (const auto& [token, text] : pieces)
            if (!token->Composed) literal = literal ? literal : token;
        if (!literal || literal->DefFile < 0) return std::nullopt;
        int lineStart = 0;
        const std::optional<QString> line = FText.LineOf(literal->DefFile, literal->DefOffset, &lineStart);
        const QRegularExpressionMatch match = line ? define.match(*line) : QRegularExpressionMatch();
        if (!match.hasMatch()) return std::nullopt;
        const int bodyStart = lineStart + int(match.capturedEnd(0));
        int bodyEnd = lineStart + int(line->size());
        // Each stringized part: the text between the literals around it (the body's ends outside them).
        struct TReplaced {
            int Start, End;
            QString Text;
        };
        std::vector<TReplaced> replaced;
        int previousEnd = bodyStart;
        const TTokenPlace* open = nullptr; // a part after the last literal seen
        const auto close = [&](int NextStart) {
            if (!open) return true;
            const auto typed = parts->find(DefinitionOf(*open));
            if (typed != parts->end()) {
                const std::optional<QString> gap = FText.Text(TTokenPlace{literal->DefFile, previousEnd, NextStart - previousEnd});
                if (!gap) return false;
                const QString trimmed = gap->trimmed();
                if (trimmed.isEmpty()) return false;
                const int start = previousEnd + int(gap->indexOf(trimmed));
                replaced.push_back({start, start + int(trimmed.size()), FText.Literal(typed->second, literal->DefFile, start, IsWideLiteral(literal->Text))});
            }
            open = nullptr;
            return true;
        };
        for (const auto& [token, text] : pieces) {
            if (token->Composed) {
                if (open || token->DefFile < 0) return std::nullopt; // two parts with no literal between
                open = token;
                continue;
            }
            if (token->DefFile != literal->DefFile || token->DefOffset < previousEnd || token->DefOffset + token->DefLength > bodyEnd) return std::nullopt;
            if (!close(token->DefOffset)) return std::nullopt;
            previousEnd = token->DefOffset + token->DefLength;
        }
        int end = previousEnd;
        if (open) {
            // The last part runs to the end of the #define, before a comment.
            const qsizetype comment = line->indexOf(QStringLiteral("//"), previousEnd - lineStart);
            if (comment >= 0) bodyEnd = lineStart + int(comment);
            if (!close(bodyEnd)) return std::nullopt;
            end = bodyEnd;
        }
        if (replaced.empty()) return std::nullopt;
        std::optional<QString> body = FText.Text(TTokenPlace{literal->DefFile, bodyStart, end - bodyStart});
        if (!body) return std::nullopt;
        for (auto at = replaced.rbegin(); at != replaced.rend(); ++at) body->replace(at->Start - bodyStart, at->End - at->Start, at->Text);
        return body->trimmed();
    }

    template <class TPieces>
    bool ReplaceParts(const TPieces& Pieces, const QString& Now)
    {
        std::vector<std::pair<const TTokenPlace*, QString>> pieces;
        for (const auto& piece : Pieces) pieces.emplace_back(piece.Token, piece.Text);
        const std::optional<std::map<TDefinitionPlace, QString>> parts = ComposedPartsTyped(pieces, Now);
        if (!parts) return false;
        std::vector<std::pair<const TTokenPlace*, uint32_t>> written;
        for (const auto& entry : *parts) {
            // Not a structured binding: clang 14 refuses one captured by a lambda.
            const TDefinitionPlace& place = entry.first;
            const QString& number = entry.second;
            const auto token = std::find_if(pieces.begin(), pieces.end(), [&](const auto& Piece) {
                return Piece.first->Composed && Piece.first->DefFile == place.first && Piece.first->DefOffset == place.second;
            });
            if (token == pieces.end() || FText.Source().AnsweredThisValue(*token->first, Now) || !PartFollowed(*token->first, number, *parts)) return false;
            // Each part's #define must take its number before any is written.
            const TTokenPlace& part = *token->first;
            const std::optional<QString> held = FText.Text(TTokenPlace{part.DefFile, part.DefOffset, part.DefLength});
            if (!held || !rctokens::SpellNumber(*held, number.toUInt())) return false;
            written.emplace_back(&part, number.toUInt());
        }
        for (const auto& [token, number] : written)
            if (!ReplacePart(*token, number)) return false;
        return true;
    }

    // A version part typed in a string that stringizes it: written at the part's #define.
    bool ReplacePart(const TTokenPlace& Part, uint32_t Now)
    {
        const std::optional<QString> held = FText.Text(TTokenPlace{Part.DefFile, Part.DefOffset, Part.DefLength});
        const std::optional<QString> spelled = held ? rctokens::SpellNumber(*held, Now) : std::nullopt;
        if (!spelled) return false;
        TTokenPlace token = Part;
        token.Composed = false;
        return ReplaceHeld(token, *spelled);
    }

    // Whether the #define of a string's macro token gives a value that does not change: one of another
    // statement, one of this that is no string, or a string whose text stays.
    bool GivesUnchanged(const TTokenPlace& Token, const std::optional<QString>& Becomes = std::nullopt) const
    {
        // Other resources' values that took the definition's new text with it change too.
        const bool followed = Becomes && FText.Writable(Token.DefFile) && DefinitionFollowed(FText, Token, *Becomes, [this](const TValuePlace& User) { return Own(User); });
        for (const TValuePlace* user : FText.DefinitionUsers(Token)) {
            if (!Own(*user)) {
                if (followed) continue;
                return true;
            }
            // The VALUE and its data name the value by its index, an item by its element.
            const bool whole = user->Field == QLatin1String("value") || user->Field == QLatin1String("value.data");
            if (!whole && user->Field != QLatin1String("value.item")) return true;
            const auto value = FValues.find(whole ? user->Element : rc::VersionItemValue(user->Element));
            if (value == FValues.end()) return true;
            bool changed = false;
            for (int i = 0; i < FRead->Strings()->Count() && !changed; ++i) {
                const TVersionInfoString* read = FRead->Strings()->Items(i);
                if (read->Key() != value->second.KeyText) continue;
                const int now = FNow->Strings()->IndexOf(read->Key(), read->Translation());
                changed = now < 0 || FNow->Strings()->Items(now)->Value() != read->Value();
            }
            if (!changed) return true;
        }
        return false;
    }

    // A value of this statement (not of another resource).
    bool Own(const TValuePlace& User) const
    {
        const std::vector<TValuePlace>& own = FText.Statement().Values;
        return !own.empty() && &User >= own.data() && &User < own.data() + own.size();
    }

    TVersionResourceItem* FNow;
    TVersionResourceItem* FRead;
    TRCStatementText& FText;
    std::set<TDefinitionPlace> FDefinitions;          // #define tokens changed (file, offset)
    std::map<TDefinitionPlace, QString> FDefinitionTexts; // the string texts they now give
    std::set<std::tuple<int, int, int>> FChangedUses;     // their uses changed (file, offset, definition offset)
    std::set<std::pair<int, int>> FWrittenUses;           // uses of macros written over (file, offset)
    std::map<int, TScriptValue> FValues;                  // by index
    std::vector<std::unique_ptr<TScriptTable>> FTables;
    TScriptValue* FTranslation = nullptr;
    const TValuePlace* FStringFileInfo = nullptr; // the keys of the two blocks, where the script has them
    const TValuePlace* FVarFileInfo = nullptr;
};

} // namespace

bool WriteVersionTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    auto* now = qobject_cast<TVersionResourceItem*>(Item);
    auto* read = now ? qobject_cast<TVersionResourceItem*>(Text.ReadItem(Item)) : nullptr;
    if (!read) return false;
    return TVersionTokens(Text, now, read).Run();
}

void RcVersionTokenWriter_Initialize() { RegisterRCTokenWriter(RT_VERSION, WriteVersionTokens); }

void RcVersionTokenWriter_Finalize() { UnregisterRCTokenWriter(RT_VERSION); }
