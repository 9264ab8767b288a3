/*
 * Writes the changes to a dialog resource back into its script statement token by token, rather
 * than writing the statement anew. WriteDialogTokens casts both the item as it is now and the item
 * as read from the script to dialogs, and TDialogTokens::Run compares them field by field: the
 * header's coordinates and help ID, the caption, the font, the style and extended style, then the
 * controls. Only the tokens of what differs are changed, through the TRCStatementText that every
 * step shares. Numbers keep their spelling, style expressions keep their named terms, and a macro
 * is changed at its definition only when it gives this value alone. Any step that cannot write its
 * change exactly returns false, and Run stops there.
 */
#include "RcDialogTokenWriter.h"

#include "RcScriptSource.h"
#include "RcTokenEdits.h"
#include "koResourceItemDialog.h"
#include "koResourceModuleRCDialogWriter.h"
#include "model/koResources.h"

#include <array>
#include <optional>
#include <vector>

namespace {

using rc::TTokenPlace;
using rc::TValuePlace;

// Windows window and dialog style bits, used to tell which bits the statement gives apart from its
// style expression.
const uint32_t WS_CHILD = 0x40000000;
const uint32_t WS_VISIBLE = 0x10000000;
const uint32_t WS_CAPTION = 0x00C00000;
const uint32_t WS_BORDER = 0x00800000;
const uint32_t WS_GROUP = 0x00020000;
const uint32_t WS_TABSTOP = 0x00010000;
const uint32_t DS_SETFONT_BIT = 0x00000040;
// What a classic control statement may give besides its style: the window bits and its type bits.
const uint32_t StatementBits = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_BORDER | 0x000F;

// Only the 0x or 0X prefix marks hex; nothing is read as octal.
bool IsHexNumber(const QString& Text) { return Text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive); }

bool IsStringToken(const QString& Text)
{
    // A literal opens with a quote, or with L" or l" for a wide one.
    return Text.startsWith(QLatin1Char('"')) || Text.startsWith(QLatin1String("L\"")) || Text.startsWith(QLatin1String("l\""));
}

bool IsWideString(const QString& Text) { return Text.startsWith(QLatin1Char('L')) || Text.startsWith(QLatin1Char('l')); }

// The L and U letters a number ends with.
QString NumberSuffix(const QString& Number)
{
    qsizetype i = Number.size();
    while (i > 0 && QStringLiteral("lLuU").contains(Number[i - 1]) && !(IsHexNumber(Number) && i <= 2)) --i;
    return Number.mid(i);
}

// Value spelled as Old spells its number: hex stays hex (its digits' case and at least its width), a
// suffix stays; Signed16 writes a decimal WORD as compilers read coordinates (65535 as -1).
QString NumberLike(const QString& Old, uint32_t Value, bool Signed16)
{
    const QString suffix = NumberSuffix(Old);
    if (IsHexNumber(Old)) {
        // With Old "0x00FFL" and Value 0x1A2, the suffix is "L" and the digits are "00FF", which
        // contain upper case, so the result is "0x01A2L".
        const QString digits = Old.mid(2, Old.size() - 2 - suffix.size());
        // A signed word in hex is written as its low 16 bits, so -1 becomes FFFF.
        QString hex = QString::number(Signed16 ? uint32_t(uint16_t(Value)) : Value, 16);
        if (digits != digits.toLower()) hex = hex.toUpper();
        if (hex.size() < digits.size()) hex = QString(digits.size() - hex.size(), QLatin1Char('0')) + hex;
        return Old.left(2) + hex + suffix;
    }
    // In decimal, Signed16 writes 65535 as -1; an empty Old gives a plain decimal number with no
    // suffix.
    return (Signed16 ? QString::number(int16_t(Value)) : QString::number(Value)) + suffix;
}

std::optional<uint32_t> ParseNumber(const QString& Text)
{
    // Drops the suffix and reads the rest in its base; text that does not read as a whole number
    // gives nullopt.
    const QString digits = Text.left(Text.size() - NumberSuffix(Text).size());
    bool ok = false;
    const uint32_t value = IsHexNumber(digits) ? digits.mid(2).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// A macro's expansion as the style names of headers are written: numbers, | and parentheses.
class TBitsEvaluator {
public:
    explicit TBitsEvaluator(const QStringList& Tokens) : FTokens(Tokens) {}
    std::optional<uint32_t> Run()
    {
        const std::optional<uint32_t> value = Expression();
        // Fails unless every token is used, so an expansion with anything past the expression
        // gives nullopt.
        if (!value || FAt != FTokens.size()) return std::nullopt;
        return value;
    }

private:
    std::optional<uint32_t> Expression()
    {
        // ORs the terms from left to right; "|" is the only operator, so ( 0x10 | 0x1 ) gives
        // 0x11.
        std::optional<uint32_t> value = Primary();
        while (value && FAt < FTokens.size() && FTokens[FAt] == QLatin1String("|")) {
            ++FAt;
            const std::optional<uint32_t> next = Primary();
            if (!next) return std::nullopt;
            *value |= *next;
        }
        return value;
    }
    std::optional<uint32_t> Primary()
    {
        if (FAt >= FTokens.size()) return std::nullopt;
        if (FTokens[FAt] == QLatin1String("(")) {
            ++FAt;
            const std::optional<uint32_t> value = Expression();
            if (!value || FAt >= FTokens.size() || FTokens[FAt] != QLatin1String(")")) return std::nullopt;
            ++FAt;
            return value;
        }
        // Any other token must be a number: names inside the expansion are not resolved.
        return ParseNumber(FTokens[FAt++]);
    }
    // Refers to the caller's list, which must outlive the evaluator; Terms uses it within one
    // expression.
    const QStringList& FTokens;
    qsizetype FAt = 0;
};

// One term of a style written as terms joined by |: a number, or a macro's use.
struct TTerm {
    int File = -1;
    // Begin and End are offsets in File, which SetStyle uses to remove terms and separators.
    int Begin = 0, End = 0; // the characters of the use
    QString Macro;
    uint32_t Value = 0;
};

// The terms of an expression of | alone, where the source writes each; nullopt for any other form.
std::optional<std::vector<TTerm>> Terms(const TValuePlace& Value)
{
    std::vector<TTerm> terms;
    bool wantTerm = true;
    const std::vector<TTokenPlace>& tokens = Value.Tokens;
    for (size_t i = 0; i < tokens.size();) {
        const TTokenPlace& token = tokens[i];
        // A composed token, one with no place in the source, or one from another file ends the
        // attempt.
        if (token.Composed || token.Offset < 0 || token.File != tokens.front().File) return std::nullopt;
        if (!wantTerm) {
            // Between two terms only a plain "|" token is accepted.
            if (!token.Macro.isEmpty() || token.Text != QLatin1String("|")) return std::nullopt;
            wantTerm = true;
            ++i;
            continue;
        }
        TTerm term;
        term.File = token.File;
        term.Begin = token.Offset;
        term.End = token.Offset + token.Length;
        if (token.Macro.isEmpty()) {
            const std::optional<uint32_t> number = ParseNumber(token.Text);
            if (!number) return std::nullopt;
            term.Value = *number;
            ++i;
        } else {
            // Every token of one use of the macro names it at the same place.
            QStringList expansion;
            size_t j = i;
            // Consecutive tokens with the same macro name at the same place form one use of the
            // macro.
            while (j < tokens.size() && tokens[j].Macro == token.Macro && tokens[j].File == token.File && tokens[j].Offset == token.Offset)
                expansion << tokens[j++].Text;
            const std::optional<uint32_t> bits = TBitsEvaluator(expansion).Run();
            if (!bits) return std::nullopt;
            term.Macro = token.Macro;
            term.Value = *bits;
            i = j;
        }
        terms.push_back(term);
        wantTerm = false;
    }
    // An empty expression, or one ending in "|", gives nullopt.
    if (wantTerm) return std::nullopt;
    return terms;
}

QStringList StylePieces(const QString& Text)
{
    // Splits a style text on " | " and drops "0" pieces, so a style with no named bits gives an
    // empty list.
    QStringList pieces = Text.split(QStringLiteral(" | "), Qt::SkipEmptyParts);
    pieces.removeAll(QStringLiteral("0"));
    return pieces;
}

bool SameControl(TDialogResourceItemControl* A, TDialogResourceItemControl* B)
{
    // Compares every property, so controls read and controls now are matched only when nothing
    // differs.
    return A->ControlClass() == B->ControlClass() && A->ClassName() == B->ClassName() && A->Style() == B->Style() &&
           A->ExStyle() == B->ExStyle() && A->Left() == B->Left() && A->Top() == B->Top() && A->Width() == B->Width() &&
           A->Height() == B->Height() && A->IDValue() == B->IDValue() && A->HelpIDValue() == B->HelpIDValue() &&
           A->Text() == B->Text() && A->Extra() == B->Extra();
}

// The edits of one dialog: each method returns false for what it cannot write exactly.
class TDialogTokens {
public:
    TDialogTokens(TRCStatementText& Text, TDialogResourceItem* Now, TDialogResourceItem* Read) : T(Text), FNow(Now), FRead(Read) {}

    bool Run()
    {
        const TValuePlace* keyword = T.Find(QStringLiteral("keyword"));
        if (!keyword || keyword->Tokens.size() != 1) return false;
        // Only DIALOG, in any case, is classic; any other keyword counts as extended.
        const bool classic = keyword->Tokens[0].Text.compare(QLatin1String("DIALOG"), Qt::CaseInsensitive) == 0;
        // A change of menu or dialog class is not written here.
        if (FNow->Menu()->IdentifierValue() != FRead->Menu()->IdentifierValue() || FNow->DialogClass() != FRead->DialogClass())
            return false;
        if (!Header() || !Caption() || !Font()) return false;
        // A CAPTION gives the caption bits and a FONT gives the set-font bit, whatever STYLE says.
        const uint32_t given = (T.Find(QStringLiteral("caption")) ? WS_CAPTION : 0) | (T.Find(QStringLiteral("font.size")) ? DS_SETFONT_BIT : 0);
        // The bits the statement gives are passed so that a removal they would put back is
        // refused.
        if (!SetStyle(T.Find(QStringLiteral("style")), FRead->Style(), FNow->Style(), StylePieces(FRead->WindowStyleAsString()),
                      StylePieces(FNow->WindowStyleAsString()), given))
            return false;
        if (!SetStyle(T.Find(QStringLiteral("exstyle")), FRead->ExStyle(), FNow->ExStyle(), StylePieces(WindowExStyleAsString(FRead->ExStyle())),
                      StylePieces(WindowExStyleAsString(FNow->ExStyle())), 0))
            return false;
        if (!Controls()) return false;
        // A help ID or creation data has no place in the classic template: the statement becomes DIALOGEX.
        bool extended = FNow->HelpID() != 0;
        for (int i = 0; i < FNow->Items()->Count(); ++i) {
            TDialogResourceItemControl* control = FNow->Items()->Items(i);
            extended = extended || control->HelpIDValue() != 0 || !control->Extra().isEmpty();
        }
        if (classic && extended) {
            const TTokenPlace& token = keyword->Tokens[0];
            // A keyword written all in lower case stays lower case; any other spelling becomes
            // upper case.
            const QString ex = token.Text == token.Text.toLower() ? QStringLiteral("dialogex") : QStringLiteral("DIALOGEX");
            if (!T.ReplaceToken(token, ex)) return false;
        }
        return true;
    }

private:
    // A one-token value's token; null for a value of more tokens or none.
    static const TTokenPlace* OneToken(const TValuePlace* Value)
    {
        return Value && Value->Tokens.size() == 1 ? &Value->Tokens.front() : nullptr;
    }

    // The script's own macro, giving this value alone: changed where it is defined.
    bool OwnMacro(const TTokenPlace& Token) const
    {
        // The definition must be the script's own, not composed, and in a file that is written.
        if (Token.Macro.isEmpty() || Token.Composed || Token.DefFile < 0 || !T.Writable(Token.DefFile)) return false;
        int users = 0;
        // Values of the "control" field are not counted, since they span a whole control rather
        // than one of its fields; exactly one other user must remain.
        for (const TValuePlace* value : T.DefinitionUsers(Token))
            if (value->Field != QLatin1String("control")) ++users;
        return users == 1;
    }

    bool SetNumber(const TValuePlace* Value, uint32_t Number, bool Signed16, bool Parenthesize = false)
    {
        if (!Value || Value->Tokens.empty()) return false;
        const TTokenPlace* token = OneToken(Value);
        // A one-token macro is changed at its definition, or the change is refused.
        if (token && !token->Macro.isEmpty()) return OwnMacro(*token) && T.ReplaceDefinition(*token, NumberLike(token->Text, Number, Signed16));
        // A value of several tokens is replaced as a whole by the number, written in decimal.
        QString text = token ? NumberLike(token->Text, Number, Signed16) : NumberLike(QString(), Number, Signed16);
        // A negative x right after the keyword is a syntax error to one compiler.
        if (Parenthesize && text.startsWith(QLatin1Char('-'))) text = QLatin1Char('(') + text + QLatin1Char(')');
        // A macro anywhere in a value of several tokens refuses.
        for (const TTokenPlace& t : Value->Tokens)
            if (!t.Macro.isEmpty()) return false;
        return token ? T.ReplaceToken(*token, text) : T.Replace(*Value, text);
    }

    bool SetString(const TValuePlace* Value, const QString& Text)
    {
        if (!Value || Value->Tokens.empty()) return false;
        const TTokenPlace& first = Value->Tokens.front();
        if (!IsStringToken(first.Text)) return false;
        // Whether the literal is wide comes from the first token only.
        const bool wide = IsWideString(first.Text);
        if (Value->Tokens.size() == 1 && !first.Macro.isEmpty())
            return OwnMacro(first) && T.ReplaceDefinition(first, T.Literal(Text, first.DefFile, first.DefOffset, wide));
        for (const TTokenPlace& t : Value->Tokens)
            if (!t.Macro.isEmpty()) return false;
        return T.Replace(*Value, T.Literal(Text, first.File, first.Offset, wide));
    }

    bool Coordinates(int Element, const QString& Prefix, const std::array<uint16_t, 4>& Read, const std::array<uint16_t, 4>& Now)
    {
        // Field-name suffixes; Element -1 selects the header's own fields.
        const char* names[] = {"x", "y", "cx", "cy"};
        for (size_t i = 0; i < 4; ++i) {
            if (Read[i] == Now[i]) continue;
            // Coordinates are written as signed words, and only the header's x is parenthesized.
            if (!SetNumber(T.Find(Prefix + QLatin1String(names[i]), Element), Now[i], true, Element < 0 && i == 0)) return false;
        }
        return true;
    }

    bool Header()
    {
        if (!Coordinates(-1, QString(), {FRead->Left(), FRead->Top(), FRead->Width(), FRead->Height()},
                         {FNow->Left(), FNow->Top(), FNow->Width(), FNow->Height()}))
            return false;
        if (FNow->HelpID() == FRead->HelpID()) return true;
        if (const TValuePlace* help = T.Find(QStringLiteral("helpid"))) return SetNumber(help, FNow->HelpID(), false);
        // A help ID that the statement lacks is inserted after cy as ", " and a decimal number.
        return InsertAfter(T.Find(QStringLiteral("cy")), QStringLiteral(", ") + QString::number(FNow->HelpID()));
    }

    bool Caption()
    {
        if (FNow->Caption() == FRead->Caption()) return true;
        return SetString(T.Find(QStringLiteral("caption")), FNow->Caption());
    }

    bool Font()
    {
        TDialogFont* now = FNow->Font();
        TDialogFont* read = FRead->Font();
        // Font fields are written only while the style now has the set-font bit.
        if (!(FNow->Style() & DS_SETFONT_BIT)) return true;
        if (now->Size() != read->Size() && !SetNumber(T.Find(QStringLiteral("font.size")), now->Size(), false)) return false;
        if (now->Name() != read->Name() && !SetString(T.Find(QStringLiteral("font.face")), now->Name())) return false;
        if (now->Weight() != read->Weight() && !SetNumber(T.Find(QStringLiteral("font.weight")), now->Weight(), false)) return false;
        // Italic is written as 1 or 0.
        if (now->IsItalic() != read->IsItalic() && !SetNumber(T.Find(QStringLiteral("font.italic")), now->IsItalic() ? 1 : 0, false))
            return false;
        if (now->Charset() != read->Charset() && !SetNumber(T.Find(QStringLiteral("font.charset")), now->Charset(), false)) return false;
        return true;
    }

    // Text inserted after a value's last token.
    bool InsertAfter(const TValuePlace* Value, const QString& Text)
    {
        if (!Value || Value->Tokens.empty()) return false;
        const TTokenPlace& last = Value->Tokens.back();
        // A token with no place in the source, or a composed one, cannot anchor an insertion.
        if (last.Offset < 0 || last.Composed) return false;
        return T.Insert(last.File, last.Offset + last.Length, Text);
    }

    // The style expression Value read as Read, now Now. Where the script names styles, the terms of the
    // names the writer's spelling no longer has are taken out and those it has now are added; a lone
    // number is written as the new number. MayGive: the bits the statement may give besides the
    // expression (which no term taken out can take away).
    bool SetStyle(const TValuePlace* Value, uint32_t Read, uint32_t Now, const QStringList& ReadPieces, const QStringList& NowPieces,
                  uint32_t MayGive)
    {
        // An unchanged style passes even when the statement has none, but a change without a style
        // statement refuses.
        if (Read == Now) return true;
        if (!Value) return false;
        const std::optional<std::vector<TTerm>> terms = Terms(*Value);
        if (!terms || terms->empty()) return false;
        uint32_t written = 0;
        bool names = false;
        for (const TTerm& term : *terms) {
            written |= term.Value;
            names = names || !term.Macro.isEmpty();
        }
        // removedBits were read but are gone now. statementGave holds bits read that no term
        // gives: with Read 0x13 and terms that give 0x03, it is 0x10.
        const uint32_t removedBits = Read & ~Now;
        const uint32_t statementGave = Read & ~written;
        if (!names) {
            // A lone number is rewritten as Now without the statement's bits: with Now 0x17 and
            // statementGave 0x10 it becomes 0x7. It is refused when a removed bit is one the
            // statement may give.
            if (terms->size() != 1 || (removedBits & MayGive)) return false;
            const TTokenPlace& token = Value->Tokens.front();
            return T.ReplaceToken(token, NumberLike(token.Text, Now & ~statementGave, false));
        }
        QStringList removed, added;
        for (const QString& piece : ReadPieces)
            if (!NowPieces.contains(piece)) removed << piece;
        for (const QString& piece : NowPieces)
            if (!ReadPieces.contains(piece)) added << piece;
        for (const QString& piece : removed + added)
            if (piece.startsWith(QLatin1String("NOT "))) return false;
        std::vector<bool> out(terms->size(), false);
        for (const QString& piece : removed) {
            bool found = false;
            // Each removed name takes the first term not yet taken out whose macro has that name;
            // a name with no such term refuses.
            for (size_t i = 0; i < terms->size() && !found; ++i)
                if (!out[i] && (*terms)[i].Macro == piece) out[i] = found = true;
            if (!found) return false;
        }
        uint32_t kept = 0;
        for (size_t i = 0; i < terms->size(); ++i)
            if (!out[i]) kept |= (*terms)[i].Value;
        // A removed bit that a kept term or the statement still gives cannot be taken away here.
        if ((kept | MayGive) & removedBits) return false;
        // With nothing to add, the kept terms and the statement's bits must give exactly Now.
        if (added.isEmpty() && (kept | statementGave) != Now) return false;

        // The script's separator, where it writes one on a line.
        QString separator = QStringLiteral(" | ");
        if (terms->size() > 1) {
            // A bare "|" between the first two terms is copied; any other spacing is written as "
            // | ".
            const std::optional<QString> between = T.Text(TTokenPlace{terms->at(0).File, terms->at(0).End, terms->at(1).Begin - terms->at(0).End});
            if (between && *between == QLatin1String("|")) separator = QStringLiteral("|");
        }
        const int file = terms->front().File;
        const QString addition = added.join(separator);
        size_t lead = 0;
        while (lead < terms->size() && out[lead]) ++lead;
        if (lead == terms->size()) {
            // Every term goes: the expression is written anew.
            const TTerm& first = terms->front();
            // When every term goes, the expression's characters are removed and the additions, or
            // "0" when there are none, are inserted at its end.
            return T.Remove(file, first.Begin, terms->back().End - first.Begin) &&
                   T.Insert(file, terms->back().End, addition.isEmpty() ? QStringLiteral("0") : addition);
        }
        // Removed leading terms go up to the start of the first kept term, which takes the
        // separators after them too.
        if (lead > 0 && !T.Remove(file, terms->front().Begin, (*terms)[lead].Begin - terms->front().Begin)) return false;
        for (size_t i = lead + 1; i < terms->size(); ++i)
            if (out[i] && !T.Remove(file, (*terms)[i - 1].End, (*terms)[i].End - (*terms)[i - 1].End)) return false;
        // Additions go after the last term, each joined by the script's separator.
        return addition.isEmpty() || T.Insert(file, terms->back().End, separator + addition);
    }

    bool Controls()
    {
        const int nowCount = FNow->Items()->Count(), readCount = FRead->Items()->Count();
        const auto now = [&](int I) { return FNow->Items()->Items(I); };
        const auto read = [&](int I) { return FRead->Items()->Items(I); };
        // The control read that each control now is: in order, with the controls removed skipped.
        std::vector<int> readOf(size_t(nowCount), -1);
        std::vector<bool> removed(size_t(readCount), false);
        // skips is how many more controls were read than are there now: the most that can have
        // been removed.
        int skips = std::max(0, readCount - nowCount);
        int r = 0;
        for (int j = 0; j < nowCount && r < readCount; ++j) {
            // When a control differs from the next read one, it looks ahead up to skips places.
            // Read A,B,C and now A,C: skips is 1, C differs from B but matches the next read, so B
            // is removed and C maps to read 2.
            if (skips > 0 && !SameControl(now(j), read(r)))
                for (int k = 1; k <= skips && r + k < readCount; ++k)
                    if (SameControl(now(j), read(r + k))) {
                        for (int m = r; m < r + k; ++m) removed[size_t(m)] = true;
                        skips -= k;
                        r += k;
                        break;
                    }
            readOf[size_t(j)] = r++;
        }
        // Read controls left over at the end are removed, and controls now with no read one stay
        // -1 and are added.
        for (; r < readCount; ++r) removed[size_t(r)] = true;
        // A control that moved in the tab order is another control's place: not written here.
        for (int j = 0; j < nowCount; ++j) {
            const int at = readOf[size_t(j)];
            // A changed control equal to another read control was moved, and that is refused.
            if (at < 0 || SameControl(now(j), read(at))) continue;
            for (int k = 0; k < readCount; ++k)
                if (k != at && SameControl(now(j), read(k))) return false;
        }
        // Edits are written first, then removals, then additions.
        for (int j = 0; j < nowCount; ++j)
            if (readOf[size_t(j)] >= 0 && !Control(now(j), read(readOf[size_t(j)]), readOf[size_t(j)])) return false;
        for (int k = 0; k < readCount; ++k)
            if (removed[size_t(k)] && !RemoveControl(k)) return false;
        std::vector<TDialogResourceItemControl*> added;
        for (int j = 0; j < nowCount; ++j)
            if (readOf[size_t(j)] < 0) added.push_back(now(j));
        // Additions follow the last read control; with none read, AddControls refuses.
        return added.empty() || AddControls(added, readCount - 1);
    }

    bool Control(TDialogResourceItemControl* Now, TDialogResourceItemControl* Read, int Element)
    {
        if (SameControl(Now, Read)) return true;
        // A change of class, class name or creation data is not written here.
        if (Now->ControlClass() != Read->ControlClass() || Now->ClassName() != Read->ClassName() || Now->Extra() != Read->Extra())
            return false;
        if (Now->Text() != Read->Text()) {
            const TValuePlace* text = T.Find(QStringLiteral("control.text"), Element);
            // A text that TextID binds to a symbol is refused.
            if (Now->TextID()->Symbol()) return false;
            if (IsOrdinalResourceIdent(Now->Text())) {
                const TTokenPlace* token = OneToken(text);
                // An ordinal text is written as a number only where the source writes it as a
                // single token that is not a string.
                if (!token || IsStringToken(token->Text) || !SetNumber(text, ResourceIdentOrdinal(Now->Text()), false)) return false;
            } else if (!SetString(text, Now->Text())) {
                return false;
            }
        }
        if (!Coordinates(Element, QStringLiteral("control."), {Read->Left(), Read->Top(), Read->Width(), Read->Height()},
                         {Now->Left(), Now->Top(), Now->Width(), Now->Height()}))
            return false;
        if (!ControlId(Now, Read, Element)) return false;
        const TValuePlace* keyword = T.Find(QStringLiteral("control.keyword"), Element);
        if (!keyword) return false;
        // A keyword other than CONTROL is a shorthand, which may give StatementBits besides its
        // style; CONTROL gives only WS_CHILD and WS_VISIBLE.
        const bool shorthand = keyword->Tokens.front().Text.compare(QLatin1String("CONTROL"), Qt::CaseInsensitive) != 0;
        if (!SetStyle(T.Find(QStringLiteral("control.style"), Element), Read->Style(), Now->Style(), StylePieces(Read->WindowStyleAsString()),
                      StylePieces(Now->WindowStyleAsString()), shorthand ? StatementBits : WS_CHILD | WS_VISIBLE))
            return false;
        return Trailer(Now, Read, Element);
    }

    // The ID as the bound symbol's name, or the number.
    bool ControlId(TDialogResourceItemControl* Now, TDialogResourceItemControl* Read, int Element)
    {
        const TValuePlace* id = T.Find(QStringLiteral("control.id"), Element);
        if (!id || id->Tokens.empty()) return false;
        const QString name = Now->ID()->Identifier();
        const TTokenPlace* token = OneToken(id);
        // The macro name that a one-token ID is written with, or empty.
        const QString written = token ? token->Macro : QString();
        // Nothing is written when the value is unchanged and the bound name, if any, matches the
        // macro used.
        if (Now->IDValue() == Read->IDValue() && (name.isEmpty() || written.isEmpty() || name == written)) return true;
        // A bound symbol's name replaces the whole ID value.
        if (!name.isEmpty()) return T.Replace(*id, name);
        if (token && token->Macro.isEmpty())
            return T.ReplaceToken(*token, IsHexNumber(token->Text) ? NumberLike(token->Text, Now->IDValue(), true) : Now->ID()->ID());
        return T.Replace(*id, Now->ID()->ID());
    }

    // The extended style and the help ID after a control's other fields.
    bool Trailer(TDialogResourceItemControl* Now, TDialogResourceItemControl* Read, int Element)
    {
        const TValuePlace* exstyle = T.Find(QStringLiteral("control.exstyle"), Element);
        const TValuePlace* help = T.Find(QStringLiteral("control.helpid"), Element);
        // An existing extended style is edited in place.
        if (exstyle) {
            if (!SetStyle(exstyle, Read->ExStyle(), Now->ExStyle(), StylePieces(WindowExStyleAsString(Read->ExStyle())),
                          StylePieces(WindowExStyleAsString(Now->ExStyle())), 0))
                return false;
        } else if (Now->ExStyle() != Read->ExStyle() || Now->HelpIDValue() != Read->HelpIDValue()) {
            // Both written after the last field, which must be the style or the size after it.
            if (!T.Find(QStringLiteral("control.style"), Element)) return false;
            // The extended style is always written, and the help ID only when it is not zero.
            QString fields = QStringLiteral(", ") + WindowExStyleAsString(Now->ExStyle());
            if (Now->HelpIDValue() != 0) fields += QStringLiteral(", ") + Now->HelpID()->ID();
            const TValuePlace* style = T.Find(QStringLiteral("control.style"), Element);
            const TValuePlace* cy = T.Find(QStringLiteral("control.cy"), Element);
            // Whichever of the style and cy has its last token later in the source comes last.
            const TValuePlace* last = cy && style && cy->Tokens.back().Offset > style->Tokens.back().Offset ? cy : style;
            return InsertAfter(last, fields);
        }
        if (Now->HelpIDValue() == Read->HelpIDValue()) return true;
        // A help ID changed beside an existing extended style is edited in place, or inserted
        // after that style.
        if (help) return SetNumber(help, Now->HelpIDValue(), false);
        return InsertAfter(exstyle, QStringLiteral(", ") + Now->HelpID()->ID());
    }

    // The characters after a place to its line's end, and the length of the line end that follows.
    std::optional<QString> RestOfLine(int File, int Offset, int* LineEnd, int* BreakLength) const
    {
        int start = 0;
        const std::optional<QString> line = T.LineOf(File, Offset, &start);
        if (!line) return std::nullopt;
        *LineEnd = start + int(line->size());
        const std::optional<QString> brk = T.Text(TTokenPlace{File, *LineEnd, 2});
        *BreakLength = !brk || brk->isEmpty() ? 0 : brk->startsWith(QLatin1String("\r\n")) ? 2 : 1;
        return line->mid(Offset - start);
    }

    // A removed control's characters; its whole lines where it fills them.
    bool RemoveControl(int Element)
    {
        const TValuePlace* control = T.Find(QStringLiteral("control"), Element);
        if (!control || control->Tokens.empty()) return false;
        const TTokenPlace& first = control->Tokens.front();
        const TTokenPlace& last = control->Tokens.back();
        for (const TTokenPlace& token : control->Tokens)
            if (token.Offset < 0 || token.Composed || token.File != first.File) return false;
        int lineStart = 0;
        const std::optional<QString> firstLine = T.LineOf(first.File, first.Offset, &lineStart);
        if (!firstLine) return false;
        const int end = last.Offset + last.Length;
        int lineEnd = 0, breakLength = 0;
        const std::optional<QString> rest = RestOfLine(last.File, end, &lineEnd, &breakLength);
        if (!rest) return false;
        // When only whitespace comes before the control's first token and after its last, its
        // whole lines go, line break included; otherwise only its own characters.
        if (firstLine->left(first.Offset - lineStart).trimmed().isEmpty() && rest->trimmed().isEmpty())
            return T.Remove(first.File, lineStart, lineEnd + breakLength - lineStart);
        return T.Remove(first.File, first.Offset, end - first.Offset);
    }

    // New controls after the last one read, each written as the dialog writer writes it and indented
    // like that one; before END where a directive follows the last control.
    bool AddControls(const std::vector<TDialogResourceItemControl*>& Controls, int LastRead)
    {
        // With no control read, LastRead is -1 and the addition is refused.
        const TValuePlace* last = LastRead >= 0 ? T.Find(QStringLiteral("control"), LastRead) : nullptr;
        if (!last || last->Tokens.empty()) return false;
        const TTokenPlace& first = last->Tokens.front();
        const TTokenPlace& end = last->Tokens.back();
        if (first.Offset < 0 || end.Offset < 0 || first.File != end.File) return false;
        int lineStart = 0;
        const std::optional<QString> firstLine = T.LineOf(first.File, first.Offset, &lineStart);
        if (!firstLine) return false;
        const QString indent = firstLine->left(first.Offset - lineStart);
        // The indent is copied from the last control's line and is refused when other text comes
        // before that control.
        if (!indent.trimmed().isEmpty()) return false;

        bool names = false;
        for (const TValuePlace& value : T.Statement().Values)
            if (value.Field == QLatin1String("style") || value.Field == QLatin1String("control.style"))
                for (const TTokenPlace& token : value.Tokens) names = names || !token.Macro.isEmpty();
        TRCItemDialogWriter writer(T.FilePath(first.File));
        writer.SetSymbolicValues(names);
        QStringList lines;
        // Literals of new controls are narrow and written for the code page at the last control's
        // place.
        const auto literal = [&](const QString& Text) { return T.Literal(Text, first.File, first.Offset, false); };
        for (TDialogResourceItemControl* control : Controls)
            for (const QString& line : writer.ControlLines(control, literal)) lines << indent + line;

        const int after = end.Offset + end.Length;
        const TTokenPlace& close = T.Statement().Last;
        // The text between the last control and END must be in one file and readable.
        const std::optional<QString> gap =
            close.File == end.File && close.Offset >= after ? T.Text(TTokenPlace{end.File, after, close.Offset - after}) : std::nullopt;
        if (!gap) return false;
        // A '#' between them means a directive follows the last control; new lines go at the start
        // of END's line, which may hold only whitespace before END.
        if (gap->contains(QLatin1Char('#'))) {
            int endStart = 0;
            const std::optional<QString> endLine = T.LineOf(close.File, close.Offset, &endStart);
            if (!endLine || !endLine->left(close.Offset - endStart).trimmed().isEmpty()) return false;
            return T.Insert(close.File, endStart, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        }
        int lineEnd = 0, breakLength = 0;
        if (!RestOfLine(end.File, after, &lineEnd, &breakLength)) return false;
        // Otherwise the lines go at the end of the last control's line, each preceded by "\r\n".
        return T.Insert(end.File, lineEnd, QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")));
    }

    TRCStatementText& T;
    TDialogResourceItem* FNow;
    TDialogResourceItem* FRead;
};

} // namespace

bool WriteDialogTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    auto* now = qobject_cast<TDialogResourceItem*>(Item);
    auto* read = qobject_cast<TDialogResourceItem*>(Text.ReadItem(Item));
    // Anything other than a dialog on either side is not written here.
    if (!now || !read) return false;
    return TDialogTokens(Text, now, read).Run();
}

// Registers this writer for RT_DIALOG; Finalize removes it.
void RcDialogTokenWriter_Initialize() { RegisterRCTokenWriter(RT_DIALOG, WriteDialogTokens); }

void RcDialogTokenWriter_Finalize() { UnregisterRCTokenWriter(RT_DIALOG); }
