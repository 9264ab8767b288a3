#include "RcDialogTokenWriter.h"

#include "RcColumnsLike.h"
#include "RcDefinitionEdit.h"
#include "RcScriptSource.h"
#include "RcTokenEdits.h"
#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemDialog.h"
#include "koResourceModuleRCDialogWriter.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

namespace {

using rc::TTokenPlace;
using rc::TTokenPlaces;
using rc::TValuePlace;
using rctokens::Evaluate;
using rctokens::HasNames;
using rctokens::IsStringLiteral;
using rctokens::IsWideLiteral;
using rctokens::NumberLike;
using rctokens::SpellNumber;
using rctokens::TStyleNode;

const uint32_t WS_CAPTION = 0x00C00000;

bool IsHexNumber(const QString& Text) { return Text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive); }

// The names a style is written with by the program (the "NOT" pieces and 0 left out), for a style given.
using TStyleNames = std::function<QStringList(uint32_t Style)>;

QStringList StylePieces(const QString& Text)
{
    QStringList pieces;
    for (const QString& piece : Text.split(QStringLiteral(" | "), Qt::SkipEmptyParts))
        if (piece != QLatin1String("0") && !piece.startsWith(QLatin1String("NOT "))) pieces << piece;
    return pieces;
}

// The bits of Style that Name stands for: those without which the program no longer names it.
uint32_t NameBits(const TStyleNames& Names, uint32_t Style, const QString& Name)
{
    uint32_t bits = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t flag = uint32_t(1) << bit;
        if ((Style & flag) && !Names(Style & ~flag).contains(Name)) bits |= flag;
    }
    return bits;
}

// The edits of a statement, or of one control's characters taken aside: those inside the range
// captured are kept to be written where the control's lines go; the others are the statement's.
class TEditSink {
public:
    explicit TEditSink(TRCStatementText& Text) : T(Text) {}

    void Capture(int File, int Begin, int End)
    {
        FFile = File;
        FBegin = Begin;
        FEnd = End;
        FLocal.clear();
    }
    void Release()
    {
        FFile = -1;
        FLocal.clear();
    }

    bool ReplaceToken(const TTokenPlace& Token, const QString& Text)
    {
        if (Token.Composed || !Token.Macro.isEmpty() || Token.Offset < 0) return false;
        return Add(Token.File, Token.Offset, Token.Length, Text);
    }
    bool Replace(const TValuePlace& Value, const QString& Text)
    {
        if (Value.Tokens.empty()) return false;
        for (const TTokenPlace& token : Value.Tokens)
            if (token.Composed || token.Offset < 0 || token.File != Value.Tokens.front().File) return false;
        const TTokenPlace& first = Value.Tokens.front();
        const TTokenPlace& last = Value.Tokens.back();
        if (last.Offset + last.Length < first.Offset) return false;
        const int length = last.Offset + last.Length - first.Offset;
        // Outside the characters taken aside, the statement's own edit (it remembers a macro's use written over).
        if (FFile < 0 || first.File != FFile || first.Offset >= FEnd || first.Offset + length <= FBegin) return T.Replace(Value, Text);
        return Add(first.File, first.Offset, length, Text);
    }
    // The value's characters as the statement writes them (a macro's tokens at its use) replaced by Text.
    bool ReplaceWritten(const TValuePlace& Value, const QString& Text)
    {
        const TTokenPlace& first = Value.Tokens.front();
        int end = first.Offset;
        for (const TTokenPlace& token : Value.Tokens) {
            if (token.Offset < first.Offset || token.File != first.File) return false;
            end = std::max(end, token.Offset + token.Length);
        }
        return end > first.Offset && Add(first.File, first.Offset, end - first.Offset, Text);
    }
    bool Insert(int File, int Offset, const QString& Text) { return Add(File, Offset, 0, Text); }
    bool Remove(int File, int Offset, int Length) { return Length > 0 && Add(File, Offset, Length, QString()); }

    // The text captured with its edits.
    std::optional<QString> Edited() const
    {
        std::optional<QString> text = T.Chars(FFile, FBegin, FEnd);
        if (!text) return std::nullopt;
        std::vector<TLocalEdit> edits = FLocal;
        std::sort(edits.begin(), edits.end(), [](const TLocalEdit& A, const TLocalEdit& B) { return A.Offset > B.Offset; });
        for (const TLocalEdit& edit : edits) text->replace(edit.Offset - FBegin, edit.Length, edit.Text);
        return text;
    }
    // The edits captured, made the statement's where the characters stay.
    bool Flush()
    {
        const std::vector<TLocalEdit> edits = FLocal;
        const int file = FFile;
        Release();
        for (const TLocalEdit& edit : edits)
            if (!Forward(file, edit.Offset, edit.Length, edit.Text)) return false;
        return true;
    }

private:
    bool Add(int File, int Offset, int Length, const QString& Text)
    {
        if (FFile < 0 || File != FFile) return Forward(File, Offset, Length, Text);
        const bool inside = Offset >= FBegin && Offset + Length <= FEnd;
        if (!inside) {
            if (Offset < FEnd && FBegin < Offset + Length) return false;
            return Forward(File, Offset, Length, Text);
        }
        if (!T.Writable(File)) return false;
        for (const TLocalEdit& edit : FLocal) {
            const bool overlaps = Offset < edit.Offset + edit.Length && edit.Offset < Offset + Length;
            if ((edit.Offset == Offset && edit.Length == Length) || overlaps || (Length == 0 && edit.Length == 0 && edit.Offset == Offset))
                return false;
        }
        FLocal.push_back({Offset, Length, Text});
        return true;
    }
    bool Forward(int File, int Offset, int Length, const QString& Text)
    {
        if (Length == 0) return T.Insert(File, Offset, Text);
        if (Text.isEmpty()) return T.Remove(File, Offset, Length);
        return T.ReplaceToken(TTokenPlace{File, Offset, Length}, Text);
    }

    TRCStatementText& T;
    int FFile = -1, FBegin = 0, FEnd = 0;
    struct TLocalEdit {
        int Offset = 0, Length = 0;
        QString Text;
    };
    std::vector<TLocalEdit> FLocal;
};

bool SameControl(TDialogResourceItemControl* A, TDialogResourceItemControl* B)
{
    return A->ControlClass() == B->ControlClass() && A->ClassName() == B->ClassName() && A->Style() == B->Style() &&
           A->ExStyle() == B->ExStyle() && A->Left() == B->Left() && A->Top() == B->Top() && A->Width() == B->Width() &&
           A->Height() == B->Height() && A->IDValue() == B->IDValue() && A->HelpIDValue() == B->HelpIDValue() &&
           A->Text() == B->Text() && A->Extra() == B->Extra();
}

// The edits of one dialog: each method returns false for what it cannot write exactly.
class TDialogTokens {
public:
    TDialogTokens(TRCStatementText& Text, TDialogResourceItem* Now, TDialogResourceItem* Read) : T(Text), E(Text), FNow(Now), FRead(Read) {}

    bool Run()
    {
        const TValuePlace* keyword = T.Find(QStringLiteral("keyword"));
        if (!keyword || keyword->Tokens.size() != 1) return false;
        const bool classic = keyword->Tokens[0].Text.compare(QLatin1String("DIALOG"), Qt::CaseInsensitive) == 0;
        if (!Header() || !Caption() || !Font() || !Menu() || !WindowClass()) return false;
        const uint32_t given =
            (T.Find(QStringLiteral("caption")) ? WS_CAPTION : 0) | (T.Find(QStringLiteral("font.size")) || FFontAdded ? DS_SETFONT : 0);
        const TStyleNames dialogNames = [this](uint32_t Style) {
            TDialogResourceItem* scratch = Scratch();
            scratch->SetStyle(Style);
            return StylePieces(scratch->WindowStyleAsString());
        };
        if (FRead->Style() != FNow->Style()) {
            const TValuePlace* style = T.Find(QStringLiteral("style"));
            if (!Scratch()) return false;
            // A statement without STYLE gets a line of its own with every bit named: none is left to a
            // compiler's default.
            if (!style && !HeadLine(QStringLiteral("STYLE ") + dialogNames(FNow->Style()).join(QStringLiteral(" | ")))) return false;
            if (style && !SetStyle(style, FRead->Style(), FNow->Style(), dialogNames, dialogNames, 0, given, true)) return false;
        }
        const TStyleNames exNames = [](uint32_t Style) { return StylePieces(WindowExStyleAsString(Style)); };
        if (!SetStyle(T.Find(QStringLiteral("exstyle")), FRead->ExStyle(), FNow->ExStyle(), exNames, exNames, 0, 0, false)) return false;
        if (!Controls()) return false;
        // A value the classic template has no place for makes the statement DIALOGEX.
        if (classic && (FExtended || FNow->NeedsExtendedLayout())) {
            const TTokenPlace& token = keyword->Tokens[0];
            const QString ex = token.Text == token.Text.toLower() ? QStringLiteral("dialogex") : QStringLiteral("DIALOGEX");
            if (!E.ReplaceToken(token, ex)) return false;
        }
        return true;
    }

private:
    // A copy of the dialog as read, for naming styles of any value (null where it does not load).
    TDialogResourceItem* Scratch()
    {
        if (!FScratch) FScratch = qobject_cast<TDialogResourceItem*>(T.ReadItem(FNow));
        return FScratch;
    }
    // The names of a control style of Control's class.
    TStyleNames ControlNames(TDialogResourceItemControl* Control)
    {
        TDialogResourceItem* scratch = Scratch();
        if (!scratch) return {};
        if (!FScratchControl) FScratchControl = scratch->Items()->Add();
        const TResourceDialogControlClass cls = Control->ControlClass();
        const QString name = Control->ControlClassName();
        TDialogResourceItemControl* control = FScratchControl;
        return [control, cls, name](uint32_t Style) {
            control->SetControlClass(cls);
            if (cls == ccCustom) control->SetControlClassName(name);
            control->SetStyle(Style);
            return StylePieces(control->WindowStyleAsString());
        };
    }

    // A one-token value's token; null for a value of more tokens or none.
    static const TTokenPlace* OneToken(const TValuePlace* Value)
    {
        return Value && Value->Tokens.size() == 1 ? &Value->Tokens.front() : nullptr;
    }

    // The values a macro gives (a control as a whole aside: its fields are counted).
    int MacroUsers(const TTokenPlace& Token) const
    {
        const std::vector<const TValuePlace*>& users = T.DefinitionUsers(Token);
        return int(std::count_if(users.begin(), users.end(), [](const TValuePlace* Value) { return Value->Field != QLatin1String("control"); }));
    }

    // The script's own macro, giving this value alone: changed where it is defined.
    bool OwnMacro(const TTokenPlace& Token) const
    {
        return !Token.Macro.isEmpty() && !Token.Composed && Token.DefFile >= 0 && T.Writable(Token.DefFile) && MacroUsers(Token) == 1;
    }

    // A macro of the project that gives other values too, each of which took what its definition now gives
    // (the Identifiers page changed it, or an edit made there): changed where it is defined.
    bool FollowedDefinition(const TTokenPlace& Token, const std::variant<int32_t, QString>& Becomes) const
    {
        if (Token.Macro.isEmpty() || Token.Composed || Token.DefFile < 0 || !T.Writable(Token.DefFile)) return false;
        const auto none = [](const TValuePlace&) { return false; };
        if (const auto* number = std::get_if<int32_t>(&Becomes)) return NumberDefinitionFollowed(T, Token, *number, none);
        return DefinitionFollowed(T, Token, std::get<QString>(Becomes), none);
    }

    bool SetNumber(const TValuePlace* Value, uint32_t Number, bool Signed16, bool Parenthesize = false)
    {
        if (!Value || Value->Tokens.empty()) return false;
        const TTokenPlace* token = OneToken(Value);
        QString text = NumberLike(token ? token->Text : QString(), Number, Signed16);
        if (token && !token->Macro.isEmpty()) {
            if (OwnMacro(*token) || FollowedDefinition(*token, Signed16 ? int32_t(int16_t(Number)) : int32_t(Number)))
                return T.ReplaceDefinition(*token, text);
            // A macro that gives other values too: the number goes where this value uses it, and the
            // #define stays for the others.
            if (token->Composed || token->DefFile < 0 || MacroUsers(*token) < 2) return false;
            if (Parenthesize && text.startsWith(QLatin1Char('-'))) text = QLatin1Char('(') + text + QLatin1Char(')');
            return E.Replace(*Value, text);
        }
        // A negative x right after the keyword is a syntax error to one compiler.
        if (Parenthesize && text.startsWith(QLatin1Char('-'))) text = QLatin1Char('(') + text + QLatin1Char(')');
        for (const TTokenPlace& t : Value->Tokens)
            if (!t.Macro.isEmpty()) return false;
        return token ? E.ReplaceToken(*token, text) : E.Replace(*Value, text);
    }

    bool SetString(const TValuePlace* Value, const QString& Text)
    {
        if (!Value || Value->Tokens.empty()) return false;
        const TTokenPlace& first = Value->Tokens.front();
        if (!IsStringLiteral(first.Text)) return false;
        const bool wide = IsWideLiteral(first.Text);
        // A copy's text is written where its statement writes the value: the macros stay the original's.
        if (T.WritesCopy() && std::any_of(Value->Tokens.begin(), Value->Tokens.end(), [](const TTokenPlace& t) { return !t.Macro.isEmpty(); })) {
            // The caption keeps a macro among literals that still carry the new text.
            if (Value->Field == QLatin1String("caption"))
                if (const std::optional<bool> done = rctokens::ReplaceAroundMacro(T, *Value, Text, Value->Element)) return *done;
            return E.ReplaceWritten(*Value, T.Literal(Text, first.File, first.Offset, wide));
        }
        if (Value->Tokens.size() == 1 && !first.Macro.isEmpty()) {
            if (OwnMacro(first) || FollowedDefinition(first, Text)) return T.ReplaceDefinition(first, T.Literal(Text, first.DefFile, first.DefOffset, wide));
            // A macro that gives other values too: the literal goes where this value uses it, and the
            // #define stays for the others.
            if (first.Composed || T.DefinitionUsers(first).size() < 2) return false;
            return E.Replace(*Value, T.Literal(Text, first.File, first.Offset, wide));
        }
        if (const std::optional<bool> done = SetMacroAmongLiterals(*Value, Text)) return *done;
        // Adjacent pieces that macros gave too (LTEXT VER_FILEVERSION_STR of stringized parts): one literal
        // where the statement writes them, the #defines kept for their other uses.
        if (Value->Tokens.size() > 1) return E.ReplaceWritten(*Value, T.Literal(Text, first.File, first.Offset, wide));
        for (const TTokenPlace& t : Value->Tokens)
            if (!t.Macro.isEmpty()) return false;
        return E.Replace(*Value, T.Literal(Text, first.File, first.Offset, wide));
    }

    // A text of adjacent literals around one string macro (CAPTION "About " APP_TITLE): where the literals
    // still stand around the new text and the macro's part went to its #define (the script's own macro for
    // this value alone, or one every user of which took it), the #define changes and the literals stay.
    // Empty where the value is not of that form; false where the form cannot take the new text.
    std::optional<bool> SetMacroAmongLiterals(const TValuePlace& Value, const QString& Text)
    {
        // The caption's own line: its literals may change around the define's use too.
        if (Value.Field == QLatin1String("caption")) return rctokens::ReplaceAroundMacro(T, Value, Text, Value.Element);
        const std::optional<rctokens::TMacroAmongLiterals> form = rctokens::MacroAmongLiterals(T, Value, false);
        if (!form) return std::nullopt;
        const TTokenPlace& macro = *form->Macro;
        const std::optional<QString> part = form->PartOf(Text);
        if (!part || (!OwnMacro(macro) && !FollowedDefinition(macro, *part))) return false;
        return T.ReplaceDefinition(macro, T.Literal(*part, macro.DefFile, macro.DefOffset, IsWideLiteral(macro.Text)));
    }

    bool Coordinates(int Element, const QString& Prefix, const std::array<uint16_t, 4>& Read, const std::array<uint16_t, 4>& Now)
    {
        const char* names[] = {"x", "y", "cx", "cy"};
        for (size_t i = 0; i < 4; ++i) {
            if (Read[i] == Now[i]) continue;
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
        return InsertAfter(T.Find(QStringLiteral("cy")), QStringLiteral(", ") + SpellNumber(FNow->HelpID()));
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
        if (!(FNow->Style() & DS_SETFONT)) return true;
        if (!T.Find(QStringLiteral("font.size"))) return AddFont();
        if (now->Size() != read->Size() && !SetNumber(T.Find(QStringLiteral("font.size")), now->Size(), false)) return false;
        if (now->Name() != read->Name() && !SetString(T.Find(QStringLiteral("font.face")), now->Name())) return false;
        // Weight, italic and character set, in that order after the face; where one the line lacks
        // changed, those it lacks are written after the last it has (only the extended template holds
        // them, and the character set is then given rather than left to each compiler's default).
        const char* fields[] = {"font.weight", "font.italic", "font.charset"};
        const uint32_t readValues[] = {read->Weight(), uint32_t(read->IsItalic() ? 1 : 0), read->Charset()};
        const uint32_t nowValues[] = {now->Weight(), uint32_t(now->IsItalic() ? 1 : 0), now->Charset()};
        int lastChanged = -1, lastWritten = -1;
        for (int i = 0; i < 3; ++i) {
            if (readValues[i] != nowValues[i]) lastChanged = i;
            if (T.Find(QLatin1String(fields[i]))) lastWritten = i;
        }
        for (int i = 0; i <= std::min(lastChanged, lastWritten); ++i)
            if (readValues[i] != nowValues[i] && !SetNumber(T.Find(QLatin1String(fields[i])), nowValues[i], false)) return false;
        if (lastChanged <= lastWritten) return true;
        QString added;
        for (int i = lastWritten + 1; i < 3; ++i) added += QStringLiteral(", ") + SpellNumber(nowValues[i]);
        FExtended = true;
        return InsertAfter(T.Find(QLatin1String(lastWritten < 0 ? "font.face" : fields[lastWritten])), added);
    }

    // A FONT line for a dialog that had none, after the caption's or the style's: the classic template's
    // two fields where they say it all, else every field (the statement then becomes DIALOGEX).
    bool AddFont()
    {
        const TValuePlace* anchor = T.Find(QStringLiteral("caption"));
        if (!anchor) anchor = T.Find(QStringLiteral("style"));
        if (!anchor || anchor->Tokens.empty() || anchor->Tokens.front().Offset < 0) return false;
        const TTokenPlace& at = anchor->Tokens.front();
        TDialogFont* font = FNow->Font();
        QString text = SpellNumber(font->Size()) + QStringLiteral(", ") + T.Literal(font->Name(), at.File, at.Offset, false);
        const TValuePlace* keyword = T.Find(QStringLiteral("keyword"));
        const bool classic = keyword && keyword->Tokens.size() == 1 &&
                             keyword->Tokens[0].Text.compare(QLatin1String("DIALOG"), Qt::CaseInsensitive) == 0;
        // A classic template's font has no weight nor italic and the default character set.
        if (!classic || font->Weight() != 0 || font->IsItalic() || font->Charset() != 1) {
            for (const uint32_t field : {uint32_t(font->Weight()), font->IsItalic() ? 1u : 0u, uint32_t(font->Charset())})
                text += QStringLiteral(", ") + SpellNumber(field);
            FExtended = true;
        }
        FFontAdded = true;
        return Option(nullptr, QStringLiteral("FONT"), text);
    }

    // A line of the statement's head (STYLE) inserted after the line its position and size end on,
    // indented like the lines of the head after it.
    bool HeadLine(const QString& Text)
    {
        const TValuePlace* end = T.Find(QStringLiteral("helpid"));
        if (!end) end = T.Find(QStringLiteral("cy"));
        if (!end || end->Tokens.empty()) return false;
        const TTokenPlace& last = end->Tokens.back();
        if (last.Offset < 0 || last.Composed || !last.Macro.isEmpty()) return false;
        int lineEnd = 0, breakLength = 0;
        const std::optional<QString> rest = RestOfLine(last.File, last.Offset + last.Length, &lineEnd, &breakLength);
        const QString tail = rest ? rest->trimmed() : QString();
        if (!rest || !rctokens::OnlyComments(tail)) return false;
        QString indent;
        for (const char* field : {"caption", "font.size", "menu", "class", "exstyle"})
            if (const TValuePlace* value = T.Find(QLatin1String(field)); value && !value->Tokens.empty() && value->Tokens.front().File == last.File) {
                indent = IndentOf(last.File, value->Tokens.front().Offset);
                break;
            }
        return LineAfter(last, indent + Text);
    }

    // The blanks a line of File starts with.
    QString IndentOf(int File, int Offset) const
    {
        const std::optional<QString> line = T.LineOf(File, Offset);
        return line ? line->left(line->indexOf(line->trimmed())) : QString();
    }

    // Text as a line of its own after the line Last ends on, ended as that line is; false where it has
    // no line end.
    bool LineAfter(const TTokenPlace& Last, const QString& Text)
    {
        int lineEnd = 0, breakLength = 0;
        if (!RestOfLine(Last.File, Last.Offset + Last.Length, &lineEnd, &breakLength) || breakLength == 0) return false;
        return E.Insert(Last.File, lineEnd + breakLength, Text + (breakLength == 2 ? QStringLiteral("\r\n") : QStringLiteral("\n")));
    }

    // The menu: its value replaced, its line added after the caption or style line, or taken out.
    bool Menu()
    {
        const TResourceIdent now = FNow->Menu()->IdentifierValue();
        const QString name = FNow->Menu()->Identifier();
        const TValuePlace* menu = T.Find(QStringLiteral("menu"));
        const TTokenPlace* token = OneToken(menu);
        if (now == FRead->Menu()->IdentifierValue() && (name.isEmpty() || !token || token->Macro.isEmpty() || token->Macro == name))
            return true;
        QString text = name;
        if (text.isEmpty() && IsOrdinalResourceIdent(now)) text = SpellNumber(ResourceIdentOrdinal(now));
        else if (text.isEmpty() && !now.isEmpty()) text = RCNameText(now);
        return Option(menu, QStringLiteral("MENU"), text);
    }

    // The window class of the dialog, as Menu.
    bool WindowClass()
    {
        const QString& now = FNow->DialogClass();
        if (now == FRead->DialogClass()) return true;
        const TValuePlace* value = T.Find(QStringLiteral("class"));
        QString text;
        if (IsOrdinalResourceIdent(now)) {
            text = SpellNumber(ResourceIdentOrdinal(now));
        } else if (!now.isEmpty()) {
            // Spelled for the file and code page where the head of the statement is written.
            const TValuePlace* where = value ? value : T.Find(QStringLiteral("style"));
            const TTokenPlace* token = where && !where->Tokens.empty() ? &where->Tokens.front() : nullptr;
            if (!token || token->Offset < 0) return false;
            text = T.Literal(now, token->File, token->Offset, false);
        }
        return Option(value, QStringLiteral("CLASS"), text);
    }

    // An optional statement of the dialog's head (MENU, CLASS) made to say Text: its value replaced, its
    // line taken out where Text is empty, or a line of its own added after the caption's or the style's.
    bool Option(const TValuePlace* Value, const QString& Keyword, const QString& Text)
    {
        if (Value && !Value->Tokens.empty()) {
            if (!Text.isEmpty()) return E.Replace(*Value, Text);
            const TTokenPlace& first = Value->Tokens.front();
            const TTokenPlace& last = Value->Tokens.back();
            int lineStart = 0, lineEnd = 0, breakLength = 0;
            const std::optional<QString> line = T.LineOf(first.File, first.Offset, &lineStart);
            const std::optional<QString> rest = RestOfLine(last.File, last.Offset + last.Length, &lineEnd, &breakLength);
            if (!line || !rest || first.File != last.File || first.Offset < 0) return false;
            const QString head = line->left(first.Offset - lineStart).trimmed();
            const QString tail = rest->trimmed();
            if (head.compare(Keyword, Qt::CaseInsensitive) != 0 || !rctokens::OnlyComments(tail)) return false;
            return E.Remove(first.File, lineStart, lineEnd + breakLength - lineStart);
        }
        if (Text.isEmpty()) return true;
        const TValuePlace* after = T.Find(QStringLiteral("caption"));
        if (!after) after = T.Find(QStringLiteral("style"));
        if (!after || after->Tokens.empty()) return false;
        const TTokenPlace& last = after->Tokens.back();
        if (last.Offset < 0 || last.Composed || !T.LineOf(last.File, last.Offset)) return false;
        return LineAfter(last, IndentOf(last.File, last.Offset) + Keyword + QLatin1Char(' ') + Text);
    }

    // Text inserted after a value's last token.
    bool InsertAfter(const TValuePlace* Value, const QString& Text)
    {
        if (!Value || Value->Tokens.empty()) return false;
        const TTokenPlace& last = Value->Tokens.back();
        if (last.Offset < 0 || last.Composed) return false;
        return E.Insert(last.File, last.Offset + last.Length, Text);
    }

    // Marks the items of Node that the new style no longer has: names taken out, bits all gone, NOT
    // that is no longer true; a number loses the bits taken out.
    static void MarkOut(TStyleNode& Node, const QStringList& Removed, uint32_t RemovedBits, uint32_t Now)
    {
        switch (Node.Kind) {
        case TStyleNode::Leaf:
            if (!Node.Name.isEmpty()) {
                Node.Out = Removed.contains(Node.Name) || (Node.Value != 0 && (Node.Value & ~RemovedBits) == 0);
            } else if (Node.Value & RemovedBits) {
                Node.NewNumber = Node.Value & ~RemovedBits;
                Node.Out = *Node.NewNumber == 0;
            }
            return;
        case TStyleNode::Not: Node.Out = (Node.Value & Now) != 0; return;
        case TStyleNode::Group:
            Node.Out = true;
            for (TStyleNode& item : Node.Items) {
                MarkOut(item, Removed, RemovedBits, Now);
                Node.Out = Node.Out && item.Out;
            }
            return;
        }
    }

    // The edits that take out the marked items of a chain (with the operator before each, or after
    // the first) and rewrite its numbers.
    bool EditOut(const TStyleNode& Node, int File, const TTokenPlaces& Tokens)
    {
        if (Node.Kind == TStyleNode::Leaf) {
            if (!Node.NewNumber || Node.Out) return true;
            const TTokenPlace& token = Tokens[size_t(Node.NumberToken)];
            return E.ReplaceToken(token, NumberLike(token.Text, *Node.NewNumber, false));
        }
        if (Node.Kind == TStyleNode::Not) return true;
        size_t lead = 0;
        while (lead < Node.Items.size() && Node.Items[lead].Out) ++lead;
        if (lead == Node.Items.size()) return false;
        if (lead > 0 && !E.Remove(File, Node.Items.front().Begin, Node.Items[lead].Begin - Node.Items.front().Begin)) return false;
        for (size_t i = 0; i < Node.Items.size(); ++i) {
            if (!Node.Items[i].Out) {
                if (!EditOut(Node.Items[i], File, Tokens)) return false;
            } else if (i > lead && !E.Remove(File, Node.Items[i - 1].End, Node.Items[i].End - Node.Items[i - 1].End)) {
                return false;
            }
        }
        return true;
    }

    // The style expression Value read as Read, now Now, of a statement that gives Base before it and
    // Given after it (which no term taken out can take away). Where the script names styles, the names
    // the program no longer gives go, a NOT no longer true goes, and what still differs is written at
    // the end as the program names it: NOT and a name where Not allows, added names; a number written
    // alone is written as the new number.
    // Implied: bits of Base that one compiler leaves out wherever a style is written; the expression
    // names those the style has.
    bool SetStyle(const TValuePlace* Value, uint32_t Read, uint32_t Now, const TStyleNames& ReadNames, const TStyleNames& NowNames,
                  uint32_t Base, uint32_t Given, bool Not, uint32_t Implied = 0)
    {
        if (Read == Now) return true;
        if (!Value || !ReadNames || !NowNames) return false;
        std::optional<TStyleNode> tree = rctokens::ParseStyle(*Value);
        if (!tree) return false;
        const int file = Value->Tokens.front().File;
        if (!HasNames(*tree)) {
            // Numbers alone: one number takes the new bits.
            if (tree->Items.size() != 1 || tree->Items[0].Kind != TStyleNode::Leaf) return false;
            const uint32_t written = Evaluate(*tree).Value;
            const uint32_t number = Now & ~(Read & ~written & ~Implied);
            if (((Base | Given | number) != Now)) return false;
            const TTokenPlace& token = Value->Tokens[size_t(tree->Items[0].NumberToken)];
            return E.ReplaceToken(token, NumberLike(token.Text, number, false));
        }
        const QStringList readNames = ReadNames(Read), nowNames = NowNames(Now);
        QStringList removed, added;
        for (const QString& name : readNames)
            if (!nowNames.contains(name)) removed << name;
        for (const QString& name : nowNames)
            if (!readNames.contains(name)) added << name;
        MarkOut(*tree, removed, Read & ~Now, Now);
        QStringList words;
        uint32_t result = tree->Out ? (Base | Given) : (Evaluate(*tree).Apply(Base) | Given);
        if (const uint32_t extra = result & ~Now) {
            if (!Not || (extra & Given)) return false;
            for (const QString& name : removed) {
                const uint32_t bits = NameBits(ReadNames, Read, name);
                if (!(bits & extra)) continue;
                words << QStringLiteral("NOT ") + name;
                result &= ~bits;
            }
        }
        uint32_t named = tree->Out ? 0 : Evaluate(*tree).Value;
        for (const QString& name : added) {
            const uint32_t bits = NameBits(NowNames, Now, name);
            if (!(bits & Now & ~result)) continue;
            words << name;
            result |= bits;
            named |= bits;
        }
        for (const QString& name : nowNames) {
            const uint32_t bits = NameBits(NowNames, Now, name);
            if (words.contains(name) || !(bits & Now & Implied & ~named)) continue;
            words << name;
            named |= bits;
        }
        if (result != Now) return false;

        // The script's separator, where it writes one on a line.
        QString separator = QStringLiteral(" | ");
        const std::vector<TStyleNode>& items = tree->Items;
        if (items.size() > 1) {
            const std::optional<QString> between = T.Chars(file, items[0].End, items[1].Begin);
            if (between && !between->contains(QLatin1Char('\n')) && between->trimmed().size() == 1)
                separator = QString(*between).replace(QLatin1Char('+'), QLatin1Char('|'));
        }
        const QString addition = words.join(separator);
        if (tree->Out) {
            // Every item goes: the expression is written anew.
            return E.Remove(file, tree->Begin, tree->End - tree->Begin) &&
                   E.Insert(file, tree->End, addition.isEmpty() ? QStringLiteral("0") : addition);
        }
        if (!EditOut(*tree, file, Value->Tokens)) return false;
        return addition.isEmpty() || E.Insert(file, tree->End, separator + addition);
    }

    // A shorthand statement read without a style: one written after its last coordinate, with the
    // bits the statement gives that one compiler leaves out wherever a style is written named.
    bool AddStyle(TDialogResourceItemControl* Now, TDialogResourceItemControl* Read, int Element, const TRCShorthand& Shorthand)
    {
        const TStyleNames names = ControlNames(Now);
        const TStyleNames readNames = ControlNames(Read);
        if (!names || !readNames) return false;
        const uint32_t base = WS_CHILD | WS_VISIBLE | Shorthand.Style;
        QStringList words;
        uint32_t result = base;
        const QStringList nowPieces = names(Now->Style());
        for (const QString& name : readNames(Read->Style()))
            if (!nowPieces.contains(name)) {
                const uint32_t bits = NameBits(readNames, Read->Style(), name);
                if (!(bits & result & ~Now->Style())) continue;
                words << QStringLiteral("NOT ") + name;
                result &= ~bits;
            }
        uint32_t named = 0;
        for (const QString& name : nowPieces) {
            const uint32_t bits = NameBits(names, Now->Style(), name);
            if (!(bits & ((Now->Style() & ~result) | (Shorthand.Implied & Now->Style() & ~named)))) continue;
            words << name;
            result |= bits;
            named |= bits;
        }
        if (result != Now->Style() || words.isEmpty()) return false;
        const TValuePlace* cy = T.Find(QStringLiteral("control.cy"), Element);
        return InsertAfter(cy ? cy : T.Find(QStringLiteral("control.y"), Element), QStringLiteral(", ") + words.join(QStringLiteral(" | ")));
    }

    // The line of read control Element with where its keyword and its first field start on it; nullopt
    // where the keyword is a macro's or nothing follows it on its line.
    std::optional<rccolumns::TNeighbour> KeywordLine(int Element) const
    {
        const TTokenPlace* word = OneToken(T.Find(QStringLiteral("control.keyword"), Element));
        if (!word || word->Offset < 0 || word->Composed || !word->Macro.isEmpty()) return std::nullopt;
        int lineStart = 0;
        const std::optional<QString> line = T.LineOf(word->File, word->Offset, &lineStart);
        qsizetype at = word->Offset + word->Length - lineStart;
        if (!line || at > line->size()) return std::nullopt;
        while (at < line->size() && (line->at(at) == QLatin1Char(' ') || line->at(at) == QLatin1Char('\t'))) ++at;
        if (at == line->size() || line->mid(at).startsWith(QLatin1String("//"))) return std::nullopt;
        return rccolumns::TNeighbour{*line, word->Offset - lineStart, at};
    }

    // Whether a style of the dialog or of a control read names a macro, found once: every new control's
    // lines ask.
    bool StylesNameMacros() const
    {
        if (!FStylesNameMacros) {
            FStylesNameMacros = false;
            for (const TValuePlace& value : T.Statement().Values)
                if (value.Field == QLatin1String("style") || value.Field == QLatin1String("control.style"))
                    for (const TTokenPlace& token : value.Tokens) *FStylesNameMacros = *FStylesNameMacros || !token.Macro.isEmpty();
        }
        return *FStylesNameMacros;
    }

    // The tab stops the read controls' lines align their first fields at, found once.
    int TabWidth() const
    {
        if (!FTabWidth) {
            std::vector<rccolumns::TNeighbour> lines;
            for (const TValuePlace* keyword : T.FindAll(QStringLiteral("control.keyword")))
                if (std::optional<rccolumns::TNeighbour> line = KeywordLine(keyword->Element)) lines.push_back(std::move(*line));
            FTabWidth = rccolumns::TabWidthOf(lines);
        }
        return *FTabWidth;
    }

    // The place of a control read: its first and last token's characters.
    struct TSpan {
        int File = -1, Begin = 0, End = 0;
    };
    std::optional<TSpan> Span(int Element) const
    {
        const TValuePlace* control = T.Find(QStringLiteral("control"), Element);
        if (!control || control->Tokens.empty()) return std::nullopt;
        const TTokenPlace& first = control->Tokens.front();
        const TTokenPlace& last = control->Tokens.back();
        for (const TTokenPlace& token : control->Tokens)
            if (token.Offset < 0 || token.Composed || token.File != first.File) return std::nullopt;
        if (last.Offset + last.Length < first.Offset) return std::nullopt;
        return TSpan{first.File, first.Offset, last.Offset + last.Length};
    }

    // A control's own lines: from the comment lines right above it to its last line's end (the line
    // end included); nullopt where other tokens share those lines.
    std::optional<TSpan> Block(int Element) const
    {
        const std::optional<TSpan> span = Span(Element);
        if (!span) return std::nullopt;
        int lineStart = 0;
        const std::optional<QString> firstLine = T.LineOf(span->File, span->Begin, &lineStart);
        if (!firstLine || !firstLine->left(span->Begin - lineStart).trimmed().isEmpty()) return std::nullopt;
        int lineEnd = 0, breakLength = 0;
        const std::optional<QString> rest = RestOfLine(span->File, span->End, &lineEnd, &breakLength);
        if (!rest || breakLength == 0) return std::nullopt;
        const QString tail = rest->trimmed();
        if (!rctokens::OnlyComments(tail)) return std::nullopt;
        TSpan block{span->File, lineStart, lineEnd + breakLength};
        while (block.Begin > 0) {
            int above = 0;
            // The line above ends at the character before this one's start, or two before after \r\n.
            const std::optional<QString> before = T.Chars(block.File, block.Begin - 2, block.Begin);
            const int lastOfAbove = before && *before == QLatin1String("\r\n") ? block.Begin - 2 : block.Begin - 1;
            const std::optional<QString> line = T.LineOf(block.File, lastOfAbove, &above);
            if (!line || !line->trimmed().startsWith(QLatin1String("//"))) break;
            block.Begin = above;
        }
        return block;
    }

    // The line end the file uses after a control.
    QString LineBreak(int Element) const
    {
        const std::optional<TSpan> span = Span(Element);
        int lineEnd = 0, breakLength = 0;
        if (span && RestOfLine(span->File, span->End, &lineEnd, &breakLength) && breakLength == 1) return QStringLiteral("\n");
        return QStringLiteral("\r\n");
    }

    // True where moving lines from one place to another keeps them under the same #if branch: the
    // directives between are whole #if blocks.
    bool SameBranch(int File, int From, int To) const
    {
        if (From > To) std::swap(From, To);
        const std::optional<QString> between = T.Chars(File, From, To);
        if (!between) return false;
        int depth = 0;
        for (const QString& line : between->split(QLatin1Char('\n'))) {
            const QString directive = line.trimmed();
            if (!directive.startsWith(QLatin1Char('#'))) continue;
            const QString word = directive.mid(1).trimmed().section(QRegularExpression(QStringLiteral("[^A-Za-z]")), 0, 0);
            if (word.startsWith(QLatin1String("if"))) ++depth;
            else if (word == QLatin1String("endif")) --depth;
            else if ((word != QLatin1String("else") && word != QLatin1String("elif")) || depth == 0) return false;
            if (depth < 0) return false;
        }
        return depth == 0;
    }

    // A control's characters as the program writes the control, indented as its line is.
    std::optional<QString> WholeControl(TDialogResourceItemControl* Now, int Element)
    {
        const std::optional<TSpan> span = Span(Element);
        if (!span) return std::nullopt;
        int lineStart = 0;
        const std::optional<QString> line = T.LineOf(span->File, span->Begin, &lineStart);
        if (!line) return std::nullopt;
        QString indent = line->left(span->Begin - lineStart);
        if (!indent.trimmed().isEmpty()) indent.clear();
        const QStringList lines = NewControlLines(Now, span->File, span->Begin, Element);
        if (lines.isEmpty()) return std::nullopt;
        return lines.join(LineBreak(Element) + indent);
    }

    // A control's lines as the program writes them, spelled as the control read at Like is written (none
    // where Like is -1).
    QStringList NewControlLines(TDialogResourceItemControl* Control, int File, int Offset, int Like)
    {
        const bool names = StylesNameMacros();
        TRCItemDialogWriter writer(T.FilePath(File));
        writer.SetSymbolicValues(names);
        writer.SetStatementBitsLeftOut(true);
        writer.SetClassNameLike([this](TDialogResourceItemControl* New) { return ClassNameLike(New); });
        QStringList lines = writer.ControlLines(Control, [&](const QString& Text) { return T.Literal(Text, File, Offset, false); });
        if (!lines.isEmpty() && Like >= 0) lines.front() = SpelledLike(lines.front(), Like);
        return lines;
    }

    // The class string of a CONTROL line the script writes a control of New's class and type with (a
    // wizard writes its radio buttons and check boxes so); empty where it writes none.
    QString ClassNameLike(TDialogResourceItemControl* New) const
    {
        const auto type = [](TDialogResourceItemControl* Control) {
            switch (Control->ControlClass()) {
            case ccButton: return Control->Style() & 0x000F; // the button type
            case ccStatic: return Control->Style() & SS_TYPEMASK;
            default: return uint32_t(0);
            }
        };
        for (int i = 0; i < FNow->Items()->Count(); ++i) {
            TDialogResourceItemControl* control = FNow->Items()->Items(i);
            if (control != New && !control->StatementClassName().isEmpty() && control->ControlClass() == New->ControlClass() &&
                control->ControlClass() != ccCustom && type(control) == type(New))
                return control->StatementClassName();
        }
        return QString();
    }

    // The fields of a control line after its keyword, split at the commas outside string literals.
    static QStringList Fields(const QString& Text)
    {
        QStringList fields;
        bool quoted = false;
        qsizetype start = 0;
        for (qsizetype i = 0; i < Text.size(); ++i) {
            if (Text[i] == QLatin1Char('"')) quoted = !quoted;
            if (quoted || Text[i] != QLatin1Char(',')) continue;
            fields << Text.mid(start, i - start).trimmed();
            start = i + 1;
        }
        fields << Text.mid(start).trimmed();
        return fields;
    }

    // A line the program wrote ("KEYWORD f1, f2, ...") spelled as the control read at Like: its keyword in
    // that letter case and padded to the column where that one's first field starts, the blanks around its
    // commas and between style names, and a CONTROL class in the letter case the dialog writes it.
    QString SpelledLike(const QString& Line, int Like) const
    {
        const std::optional<TSpan> span = Span(Like);
        const TValuePlace* keyword = T.Find(QStringLiteral("control.keyword"), Like);
        const qsizetype space = Line.indexOf(QLatin1Char(' '));
        if (!span || !keyword || keyword->Tokens.size() != 1 || space < 0) return Line;
        const TTokenPlace& word = keyword->Tokens.front();
        const std::optional<QString> text = T.Chars(span->File, span->Begin, span->End);
        if (!text || word.File != span->File || word.Offset != span->Begin || !word.Macro.isEmpty()) return Line;

        QString written = Line.left(space);
        if (word.Text == word.Text.toLower()) written = written.toLower();
        // After the keyword: spaces up to the same column, or tabs to it where that one has tabs.
        qsizetype at = word.Length;
        while (at < text->size() && (text->at(at) == QLatin1Char(' ') || text->at(at) == QLatin1Char('\t'))) ++at;
        const QString gap = text->mid(word.Length, at - word.Length);
        if (at < text->size() && text->at(at) != QLatin1Char('\n') && text->at(at) != QLatin1Char('\r') && !gap.isEmpty()) {
            const std::optional<rccolumns::TNeighbour> like = gap.contains(QLatin1Char('\t')) ? KeywordLine(Like) : std::nullopt;
            const QString indent = like ? like->Line.left(like->Start) : QString();
            if (const std::optional<QString> tabs = like ? rccolumns::GapLike(*like, indent + written, indent.size(), TabWidth()) : std::nullopt)
                written += *tabs;
            else if (gap.contains(QLatin1Char('\t')))
                written += gap;
            else
                written = written.leftJustified(std::max<qsizetype>(written.size() + 1, word.Length + gap.size()));
        } else {
            written += QLatin1Char(' ');
        }
        // Around the commas: the blanks of the first comma that does not end a line.
        QString comma = QStringLiteral(", ");
        bool quoted = false;
        for (qsizetype i = 0; i < text->size(); ++i) {
            if (text->at(i) == QLatin1Char('"')) quoted = !quoted;
            if (quoted || text->at(i) != QLatin1Char(',')) continue;
            qsizetype before = i, after = i + 1;
            while (before > 0 && (text->at(before - 1) == QLatin1Char(' ') || text->at(before - 1) == QLatin1Char('\t'))) --before;
            while (after < text->size() && (text->at(after) == QLatin1Char(' ') || text->at(after) == QLatin1Char('\t'))) ++after;
            if (after < text->size() && text->at(after) != QLatin1Char('\n') && text->at(after) != QLatin1Char('\r')) {
                comma = text->mid(before, after - before);
                break;
            }
        }
        QStringList fields = Fields(Line.mid(space + 1));
        // Between style names: the blanks around the dialog's first | on one line.
        for (const TValuePlace& value : T.Statement().Values) {
            if (value.Field != QLatin1String("control.style") || value.Tokens.size() < 2) continue;
            const TTokenPlace& first = value.Tokens[0];
            const TTokenPlace& second = value.Tokens[1];
            const std::optional<QString> between =
                first.File == second.File && first.Offset >= 0 && second.Offset > first.Offset + first.Length && first.Macro != second.Macro
                    ? T.Chars(first.File, first.Offset + first.Length, second.Offset)
                    : std::nullopt;
            if (!between || between->trimmed() != QLatin1String("|") || between->contains(QLatin1Char('\n'))) continue;
            for (QString& field : fields)
                if (!field.startsWith(QLatin1Char('"'))) field.replace(QStringLiteral(" | "), *between);
            break;
        }
        // A CONTROL class as the dialog spells it ("Button" where the program writes "button").
        if (written.trimmed().compare(QLatin1String("CONTROL"), Qt::CaseInsensitive) == 0 && fields.size() > 2)
            for (const TValuePlace& value : T.Statement().Values) {
                const TTokenPlace* token = OneToken(&value);
                if (value.Field == QLatin1String("control.class") && token && token->Macro.isEmpty() &&
                    token->Text.compare(fields[2], Qt::CaseInsensitive) == 0) {
                    fields[2] = token->Text;
                    break;
                }
            }
        return written + fields.join(comma);
    }

    // How much two controls agree: which control read an edited one most likely is.
    static int Likeness(TDialogResourceItemControl* A, TDialogResourceItemControl* B)
    {
        return (A->IDValue() == B->IDValue() ? 4 : 0) + (A->Text() == B->Text() ? 4 : 0) +
               (A->ControlClass() == B->ControlClass() && A->ClassName() == B->ClassName() ? 1 : 0) + (A->Style() == B->Style() ? 1 : 0) +
               (A->Left() == B->Left() && A->Top() == B->Top() ? 2 : 0) + (A->Width() == B->Width() && A->Height() == B->Height() ? 1 : 0);
    }

    bool Controls()
    {
        const int nowCount = FNow->Items()->Count(), readCount = FRead->Items()->Count();
        const auto now = [&](int I) { return FNow->Items()->Items(I); };
        const auto read = [&](int I) { return FRead->Items()->Items(I); };
        // The control read that each control now is: the same control, in order where there are more;
        // then an edited one by what it kept; the others are new.
        std::vector<int> readOf(size_t(nowCount), -1), nowOf(size_t(readCount), -1);
        // The controls read not yet taken, by what SameControl compares: each is found without a search.
        const auto key = [](TDialogResourceItemControl* C) {
            return qHashMulti(0, C->IDValue(), C->Left(), C->Top(), C->Width(), C->Height(), C->Style(), C->Text());
        };
        std::unordered_map<size_t, std::set<int>> free;
        for (int k = 0; k < readCount; ++k) free[key(read(k))].insert(k);
        for (int j = 0; j < nowCount; ++j) {
            const auto bucket = free.find(key(now(j)));
            if (bucket == free.end()) continue;
            std::set<int>& left = bucket->second;
            // The nearest one to j that is the same control, the earlier of two as near.
            int best = -1;
            auto up = left.lower_bound(j), down = up;
            while (best < 0 && (up != left.end() || down != left.begin())) {
                const bool below = down != left.begin() && (up == left.end() || j - *std::prev(down) <= *up - j);
                const int k = below ? *--down : *up++;
                if (SameControl(now(j), read(k))) best = k;
            }
            if (best >= 0) readOf[size_t(j)] = best, nowOf[size_t(best)] = j, left.erase(best);
        }
        for (int j = 0; j < nowCount; ++j) {
            if (readOf[size_t(j)] >= 0) continue;
            int best = -1, bestLikeness = 0;
            for (int k = 0; k < readCount; ++k) {
                if (nowOf[size_t(k)] >= 0) continue;
                const int likeness = Likeness(now(j), read(k));
                if (likeness >= 4 && (likeness > bestLikeness || (likeness == bestLikeness && std::abs(k - j) < std::abs(best - j))))
                    best = k, bestLikeness = likeness;
            }
            if (best >= 0) readOf[size_t(j)] = best, nowOf[size_t(best)] = j;
        }
        // The controls that keep their place: the longest run in the order read; the others move.
        std::vector<int> order; // now indexes of the controls read, in the order they are now
        for (int j = 0; j < nowCount; ++j)
            if (readOf[size_t(j)] >= 0) order.push_back(j);
        std::vector<bool> stays(size_t(nowCount), false);
        {
            std::vector<int> tails, tailAt, previous(order.size(), -1);
            for (size_t i = 0; i < order.size(); ++i) {
                const int k = readOf[size_t(order[i])];
                const auto at = std::lower_bound(tails.begin(), tails.end(), k) - tails.begin();
                if (at == qsizetype(tails.size())) tails.push_back(k), tailAt.push_back(int(i));
                else tails[size_t(at)] = k, tailAt[size_t(at)] = int(i);
                previous[i] = at > 0 ? tailAt[size_t(at - 1)] : -1;
            }
            for (int i = tailAt.empty() ? -1 : tailAt.back(); i >= 0; i = previous[size_t(i)]) stays[size_t(order[size_t(i)])] = true;
        }

        // Each control read and kept: its edits, where it stays, or its lines as they will read, where
        // it moves.
        std::map<int, QString> moved; // by now index
        for (int j = 0; j < nowCount; ++j) {
            const int k = readOf[size_t(j)];
            if (k < 0) continue;
            const std::optional<TSpan> block = stays[size_t(j)] ? Span(k) : Block(k);
            if (!block) {
                if (!stays[size_t(j)] || !Control(now(j), read(k), k)) return false;
                continue;
            }
            E.Capture(block->File, block->Begin, block->End);
            const bool edited = Control(now(j), read(k), k);
            if (edited && stays[size_t(j)]) {
                if (!E.Flush()) return false;
                continue;
            }
            std::optional<QString> text = edited ? E.Edited() : std::nullopt;
            E.Release();
            if (!edited) {
                // Written as the program writes the control, in place of its characters.
                const std::optional<QString> whole = WholeControl(now(j), k);
                const std::optional<TSpan> span = Span(k);
                if (!whole || !span) return false;
                if (stays[size_t(j)]) {
                    if (!E.Replace(*T.Find(QStringLiteral("control"), k), *whole)) return false;
                    continue;
                }
                text = T.Chars(block->File, block->Begin, block->End);
                if (!text) return false;
                text->replace(span->Begin - block->Begin, span->End - span->Begin, *whole);
            }
            if (!text) return false;
            moved[j] = *text;
            if (!E.Remove(block->File, block->Begin, block->End - block->Begin)) return false;
        }
        for (int k = 0; k < readCount; ++k)
            if (nowOf[size_t(k)] < 0 && !RemoveControl(k)) return false;

        // Lines that go before the next control that stays; those after the last go after it.
        std::map<std::pair<int, int>, QString> inserts; // by file and place
        std::vector<TDialogResourceItemControl*> trailing;
        QString trailingMoved;
        int lastStays = -1;
        for (int j = 0; j < nowCount; ++j)
            if (stays[size_t(j)]) lastStays = j;
        for (int j = 0; j < nowCount; ++j) {
            const int k = readOf[size_t(j)];
            if (k >= 0 && stays[size_t(j)]) continue;
            int next = j + 1;
            while (next < nowCount && !stays[size_t(next)]) ++next;
            std::optional<TSpan> from = k >= 0 ? Block(k) : std::nullopt;
            if (next >= nowCount) {
                if (k < 0 && trailingMoved.isEmpty()) {
                    trailing.push_back(now(j));
                    continue;
                }
                if (lastStays < 0) return false;
                for (TDialogResourceItemControl* control : trailing) trailingMoved += NewLines(control, readOf[size_t(lastStays)]);
                trailing.clear();
                trailingMoved += k >= 0 ? moved[j] : NewLines(now(j), readOf[size_t(lastStays)]);
                const std::optional<TSpan> after = Block(readOf[size_t(lastStays)]);
                if (!after || (from && !SameBranch(from->File, from->Begin, after->End))) return false;
                continue;
            }
            const std::optional<TSpan> anchor = Block(readOf[size_t(next)]);
            if (!anchor) return false;
            if (from && !SameBranch(from->File, from->Begin, anchor->Begin)) return false;
            inserts[{anchor->File, anchor->Begin}] += k >= 0 ? moved[j] : NewLines(now(j), readOf[size_t(next)]);
        }
        if (!trailingMoved.isEmpty()) {
            const std::optional<TSpan> after = Block(readOf[size_t(lastStays)]);
            if (!after) return false;
            inserts[{after->File, after->End}] += trailingMoved;
        }
        for (const auto& [place, text] : inserts)
            if (!E.Insert(place.first, place.second, text)) return false;
        // New controls at the end go after the last control read that stays where it was.
        int lastKept = -1;
        for (int k = 0; k < readCount; ++k)
            if (nowOf[size_t(k)] >= 0 && stays[size_t(nowOf[size_t(k)])]) lastKept = k;
        return trailing.empty() || AddControls(trailing, lastKept);
    }

    // A new control's lines, indented as the control read at Element is, each with its line end.
    QString NewLines(TDialogResourceItemControl* Control, int Element)
    {
        const std::optional<TSpan> span = Span(Element);
        if (!span) return QString();
        int lineStart = 0;
        const std::optional<QString> line = T.LineOf(span->File, span->Begin, &lineStart);
        const QString indent = line ? line->left(span->Begin - lineStart) : QString();
        const QString lineBreak = LineBreak(Element);
        QString text;
        for (const QString& written : NewControlLines(Control, span->File, span->Begin, Element)) text += indent + written + lineBreak;
        return text;
    }

    bool Control(TDialogResourceItemControl* Now, TDialogResourceItemControl* Read, int Element)
    {
        // A new name typed for its ID changes no value, yet its token.
        if (SameControl(Now, Read) && IdAsWritten(Now, Element)) return true;
        if (Now->Extra() != Read->Extra()) return false;
        const TValuePlace* keyword = T.Find(QStringLiteral("control.keyword"), Element);
        if (!keyword) return false;
        const bool shorthand = keyword->Tokens.front().Text.compare(QLatin1String("CONTROL"), Qt::CaseInsensitive) != 0;
        if (Now->ControlClass() != Read->ControlClass() || Now->ClassName() != Read->ClassName()) {
            if (shorthand || !ControlClass(Now, Element)) return false;
        }
        if (Now->Text() != Read->Text()) {
            const TValuePlace* text = T.Find(QStringLiteral("control.text"), Element);
            if (Now->TextID()->Symbol()) return false;
            if (IsOrdinalResourceIdent(Now->Text())) {
                const TTokenPlace* token = OneToken(text);
                if (!token || IsStringLiteral(token->Text) || !SetNumber(text, ResourceIdentOrdinal(Now->Text()), false)) return false;
            } else if (!SetString(text, Now->Text())) {
                return false;
            }
        }
        if (!Coordinates(Element, QStringLiteral("control."), {Read->Left(), Read->Top(), Read->Width(), Read->Height()},
                         {Now->Left(), Now->Top(), Now->Width(), Now->Height()}))
            return false;
        if (!ControlId(Now, Read, Element)) return false;
        if (Now->Style() != Read->Style()) {
            const TValuePlace* style = T.Find(QStringLiteral("control.style"), Element);
            const TRCShorthand* statement = shorthand ? FindRCShorthand(keyword->Tokens.front().Text) : nullptr;
            // One compiler reads an icon's size apart from its style: the program writes such a line.
            if ((shorthand && !statement) || (statement && QStringView(statement->Keyword) == u"ICON")) return false;
            const uint32_t base = WS_CHILD | WS_VISIBLE | (statement ? statement->Style : 0);
            const TValuePlace* last = T.Find(QStringLiteral("control.cy"), Element);
            if (!last) last = T.Find(QStringLiteral("control.y"), Element);
            if (!style) {
                if (!statement || !AddStyle(Now, Read, Element, *statement)) return false;
            } else if (statement && Now->Style() == base && last && !T.Find(QStringLiteral("control.exstyle"), Element) &&
                       Now->ExStyle() == 0 && Now->HelpIDValue() == 0) {
                // The statement gives the style alone again: the style and the comma before it go.
                const TTokenPlace& from = last->Tokens.back();
                const TTokenPlace& to = style->Tokens.back();
                const int begin = from.Offset + from.Length;
                if (from.Offset < 0 || to.Offset < 0 || from.File != to.File || !E.Remove(from.File, begin, to.Offset + to.Length - begin))
                    return false;
            } else if (!SetStyle(style, Read->Style(), Now->Style(), ControlNames(Read), ControlNames(Now), base, 0, true,
                                 statement ? statement->Implied : 0)) {
                return false;
            }
        }
        return Trailer(Now, Read, Element);
    }

    // The class token of a CONTROL line, spelled as it was: a string stays a string (in its letter
    // case), a keyword a keyword where the class has one.
    bool ControlClass(TDialogResourceItemControl* Now, int Element)
    {
        const TTokenPlace* token = OneToken(T.Find(QStringLiteral("control.class"), Element));
        if (!token || !token->Macro.isEmpty()) return false;
        const QString old = token->Text;
        QString name = Now->ControlClass() == ccCustom ? Now->ControlClassName() : ControlClassDisplayName(Now->ControlClass());
        if (name.isEmpty()) return false;
        if (Now->ControlClass() != ccCustom) {
            const QString bare = IsStringLiteral(old) ? old.mid(old.indexOf(QLatin1Char('"')) + 1).chopped(1) : old;
            if (bare == bare.toUpper()) name = name.toUpper();
            else if (bare == bare.toLower()) name = name.toLower();
            if (!IsStringLiteral(old) && !rctokens::ParseNumber(old)) return E.ReplaceToken(*token, name.toUpper());
            if (rctokens::ParseNumber(old)) return E.ReplaceToken(*token, NumberLike(old, ControlClassOrdinal(Now->ControlClass()), false));
        }
        return E.ReplaceToken(*token, T.Literal(name, token->File, token->Offset, IsStringLiteral(old) && IsWideLiteral(old)));
    }

    // The script names the control's ID as it is named now: by the symbol it is bound to, where it has
    // one (the reader binds a control only to a name the script wrote: a number written while the
    // control has a name is a name typed since); by a number where the name written is no symbol any
    // more (a name typed, then undone).
    bool IdAsWritten(TDialogResourceItemControl* Now, int Element)
    {
        const TValuePlace* id = T.Find(QStringLiteral("control.id"), Element);
        const TTokenPlace* token = id ? OneToken(id) : nullptr;
        const QString name = Now->ID()->Identifier();
        if (!name.isEmpty()) return token && name == token->Macro;
        return !token || token->Macro.isEmpty() || !T.Module() || !T.Source().Symbols.contains(token->Macro) ||
               T.Module()->Symbols()->Find(token->Macro);
    }

    // The ID as the bound symbol's name, or the number.
    bool ControlId(TDialogResourceItemControl* Now, TDialogResourceItemControl* Read, int Element)
    {
        const TValuePlace* id = T.Find(QStringLiteral("control.id"), Element);
        if (!id || id->Tokens.empty()) return false;
        const QString name = Now->ID()->Identifier();
        const TTokenPlace* token = OneToken(id);
        if (Now->IDValue() == Read->IDValue() && IdAsWritten(Now, Element)) return true;
        if (!name.isEmpty()) return E.Replace(*id, name);
        if (token && token->Macro.isEmpty())
            return E.ReplaceToken(*token, IsHexNumber(token->Text) ? NumberLike(token->Text, Now->IDValue(), true) : Now->ID()->ID());
        return E.Replace(*id, Now->ID()->ID());
    }

    // The extended style and the help ID after a control's other fields.
    bool Trailer(TDialogResourceItemControl* Now, TDialogResourceItemControl* Read, int Element)
    {
        const TValuePlace* exstyle = T.Find(QStringLiteral("control.exstyle"), Element);
        const TValuePlace* help = T.Find(QStringLiteral("control.helpid"), Element);
        if (exstyle) {
            const TStyleNames exNames = [](uint32_t Style) { return StylePieces(WindowExStyleAsString(Style)); };
            if (!SetStyle(exstyle, Read->ExStyle(), Now->ExStyle(), exNames, exNames, 0, 0, false)) return false;
        } else if (Now->ExStyle() != Read->ExStyle() || Now->HelpIDValue() != Read->HelpIDValue()) {
            // Both written after the last field, which must be the style or the size after it.
            if (!T.Find(QStringLiteral("control.style"), Element)) return false;
            QString fields = QStringLiteral(", ") + WindowExStyleAsString(Now->ExStyle());
            if (Now->HelpIDValue() != 0) fields += QStringLiteral(", ") + Now->HelpID()->ID();
            const TValuePlace* style = T.Find(QStringLiteral("control.style"), Element);
            const TValuePlace* cy = T.Find(QStringLiteral("control.cy"), Element);
            const TValuePlace* last = cy && style && cy->Tokens.back().Offset > style->Tokens.back().Offset ? cy : style;
            return InsertAfter(last, fields);
        }
        if (Now->HelpIDValue() == Read->HelpIDValue()) return true;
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
        const std::optional<QString> brk = T.Chars(File, *LineEnd, *LineEnd + 2);
        *BreakLength = !brk || brk->isEmpty() ? 0 : brk->startsWith(QLatin1String("\r\n")) ? 2 : 1;
        return line->mid(Offset - start);
    }

    // A removed control's characters; its whole lines where it fills them.
    bool RemoveControl(int Element)
    {
        const std::optional<TSpan> span = Span(Element);
        int lineStart = 0, lineEnd = 0, breakLength = 0;
        const std::optional<QString> firstLine = span ? T.LineOf(span->File, span->Begin, &lineStart) : std::nullopt;
        const std::optional<QString> rest = firstLine ? RestOfLine(span->File, span->End, &lineEnd, &breakLength) : std::nullopt;
        if (!rest) return false;
        if (firstLine->left(span->Begin - lineStart).trimmed().isEmpty() && rest->trimmed().isEmpty())
            return E.Remove(span->File, lineStart, lineEnd + breakLength - lineStart);
        return E.Remove(span->File, span->Begin, span->End - span->Begin);
    }

    // New controls after the last one read, each written as the dialog writer writes it and indented
    // like that one; before END where a directive follows the last control.
    bool AddControls(const std::vector<TDialogResourceItemControl*>& Controls, int LastRead)
    {
        const TValuePlace* last = LastRead >= 0 ? T.Find(QStringLiteral("control"), LastRead) : nullptr;
        if (!last) return AddFirstControls(Controls);
        if (last->Tokens.empty()) return false;
        const TTokenPlace& first = last->Tokens.front();
        const TTokenPlace& end = last->Tokens.back();
        if (first.Offset < 0 || end.Offset < 0 || first.File != end.File) return false;
        int lineStart = 0;
        const std::optional<QString> firstLine = T.LineOf(first.File, first.Offset, &lineStart);
        if (!firstLine) return false;
        const QString indent = firstLine->left(first.Offset - lineStart);
        if (!indent.trimmed().isEmpty()) return false;

        QStringList lines;
        for (TDialogResourceItemControl* control : Controls)
            for (const QString& line : NewControlLines(control, first.File, first.Offset, LastRead)) lines << indent + line;

        const int after = end.Offset + end.Length;
        const TTokenPlace& close = T.Statement().Last;
        const std::optional<QString> gap =
            close.File == end.File && close.Offset >= after ? T.Chars(end.File, after, close.Offset) : std::nullopt;
        if (!gap) return false;
        if (gap->contains(QLatin1Char('#'))) {
            int endStart = 0;
            const std::optional<QString> endLine = T.LineOf(close.File, close.Offset, &endStart);
            if (!endLine || !endLine->left(close.Offset - endStart).trimmed().isEmpty()) return false;
            return E.Insert(close.File, endStart, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        }
        int lineEnd = 0, breakLength = 0;
        if (!RestOfLine(end.File, after, &lineEnd, &breakLength)) return false;
        return E.Insert(end.File, lineEnd, QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")));
    }

    // Controls of a dialog read without any: lines before END, indented one step more than it.
    bool AddFirstControls(const std::vector<TDialogResourceItemControl*>& Controls)
    {
        const TTokenPlace& close = T.Statement().Last;
        if (close.Offset < 0 || close.Composed) return false;
        int endStart = 0;
        const std::optional<QString> endLine = T.LineOf(close.File, close.Offset, &endStart);
        if (!endLine || !endLine->left(close.Offset - endStart).trimmed().isEmpty()) return false;
        const QString indent = endLine->left(close.Offset - endStart) + QStringLiteral("    ");
        int lineEnd = 0, breakLength = 0;
        const QString lineBreak = RestOfLine(close.File, close.Offset, &lineEnd, &breakLength) && breakLength == 1 ? QStringLiteral("\n")
                                                                                                                  : QStringLiteral("\r\n");
        QString text;
        for (TDialogResourceItemControl* control : Controls)
            for (const QString& line : NewControlLines(control, close.File, close.Offset, -1)) text += indent + line + lineBreak;
        return E.Insert(close.File, endStart, text);
    }

    TRCStatementText& T;
    TEditSink E;
    TDialogResourceItem* FNow;
    TDialogResourceItem* FRead;
    TDialogResourceItem* FScratch = nullptr;
    TDialogResourceItemControl* FScratchControl = nullptr;
    bool FExtended = false; // a value only the extended template holds was written
    bool FFontAdded = false; // a FONT line is added: it gives DS_SETFONT
    mutable std::optional<int> FTabWidth; // the tab stops the controls' lines align at, once asked for
    mutable std::optional<bool> FStylesNameMacros; // whether a style read names a macro, once asked for
};

bool WriteDialogTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    auto* now = qobject_cast<TDialogResourceItem*>(Item);
    auto* read = qobject_cast<TDialogResourceItem*>(Text.ReadItem(Item));
    if (!now || !read) return false;
    return TDialogTokens(Text, now, read).Run();
}

} // namespace

void RcDialogTokenWriter_Initialize() { RegisterRCTokenWriter(RT_DIALOG, WriteDialogTokens); }

void RcDialogTokenWriter_Finalize() { UnregisterRCTokenWriter(RT_DIALOG); }
