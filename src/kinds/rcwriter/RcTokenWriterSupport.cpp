/*
 * Helpers that a kind's token writer calls on a TRCStatementText to turn a changed item into edits
 * of the script as it is written. They read the statement's recorded token places, and the files'
 * text around them, through that object, and they record each change through its Replace…, Insert
 * and Remove, so a helper's false tells the writer to decline. Literal and macro helpers choose
 * whether a changed string is written at a macro's #define or where the value uses it. Line
 * helpers edit whole lines, and the pairing helpers match read list entries to the item's entries
 * so only added, removed or changed ones are edited. A scanner reads raw tokens beyond the
 * recorded ones, and a style parser reads flag expressions so their bits can be recomputed.
 */
#include "RcTokenWriterSupport.h"

#include <map>

#include "kinds/rcwriter/RcDefinitionEdit.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "model/koResourcesSymbols.h"

#include <algorithm>

namespace rctokens {

namespace {

// True when Text holds only spaces and tabs, and also for empty text: it tells whether a token is
// the first thing on its line.
bool Blank(const QString& Text)
{
    for (QChar c : Text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

// True for non-empty text made only of letters, in any case; a comma, a number or a name with
// digits or underscores gives false.
bool IsUpperKeyword(const QString& Text)
{
    if (Text.isEmpty()) return false;
    for (QChar c : Text)
        if (!c.isLetter()) return false;
    return true;
}

} // namespace

QString CodeOf(QStringView Text, bool& InComment, bool Literals, qsizetype* FirstComment, bool KeepColumns)
{
    QString code;
    code.reserve(Text.size());
    if (FirstComment) *FirstComment = -1;
    const auto lineEnd = [&](qsizetype At) { return Text[At] == u'\n' || Text[At] == u'\r'; };
    // A comment's characters from At to End: a blank each (line ends kept) where the columns stay.
    const auto comment = [&](qsizetype At, qsizetype End) {
        for (qsizetype k = At; KeepColumns && k < End; ++k) code += lineEnd(k) ? Text[k] : QChar(u' ');
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i], next = i + 1 < Text.size() ? Text[i + 1] : QChar();
        if (InComment) {
            if (c == u'*' && next == u'/') {
                InComment = false;
                code += KeepColumns ? QStringView(u"  ") : QStringView(u" ");
                ++i;
            } else {
                comment(i, i + 1);
            }
        } else if (c == u'/' && (next == u'/' || next == u'*')) {
            if (FirstComment && *FirstComment < 0) *FirstComment = i;
            if (next == u'*') {
                InComment = true;
                comment(i, i + 2);
                ++i;
                continue;
            }
            // A line comment runs up to its line end, and the loop resumes at that line end, so
            // the line end stays in the result.
            qsizetype end = i;
            while (end < Text.size() && !lineEnd(end)) ++end;
            comment(i, end);
            i = end - 1;
        } else if (c == u'"' || c == u'\'') {
            // A backslash escapes the next character; an unclosed literal runs to its line's end.
            qsizetype end = i + 1;
            while (end < Text.size() && Text[end] != c && !lineEnd(end)) end += Text[end] == u'\\' ? 2 : 1;
            // A backslash as the text's last character can step end past the text; the min keeps
            // it at the text's end. An unclosed literal such as "ab at a line's end is copied
            // without the line end.
            end = end < Text.size() && Text[end] == c ? end + 1 : std::min(end, Text.size());
            code += Literals ? QStringView(u" ") : Text.mid(i, end - i);
            i = end - 1;
        } else {
            code += c;
        }
    }
    return code;
}

bool OnlyComments(QStringView Text)
{
    bool inComment = false;
    return CodeOf(Text, inComment).trimmed().isEmpty() && !inComment;
}

bool IsStringLiteral(const QString& Token)
{
    return Token.startsWith(QLatin1Char('"')) || Token.startsWith(QLatin1String("L\"")) || Token.startsWith(QLatin1String("l\""));
}

// Only the first character is looked at: for a token IsStringLiteral accepted, this tells whether
// it has an L or l prefix.
bool IsWideLiteral(const QString& Token) { return Token.startsWith(QLatin1Char('L')) || Token.startsWith(QLatin1Char('l')); }

// A token's characters are held at the macro's #define when it has one (DefFile >= 0), and at its
// own place otherwise; its code page is read there.
int HeldFile(const rc::TTokenPlace& Token) { return Token.DefFile >= 0 ? Token.DefFile : Token.File; }
int HeldOffset(const rc::TTokenPlace& Token) { return Token.DefFile >= 0 ? Token.DefOffset : Token.Offset; }

std::optional<QString> LiteralText(const TRCStatementText& Text, const rc::TTokenPlace& Token)
{
    return rc::LiteralTokenText(Token.Text, uint32_t(Text.CodePageAt(HeldFile(Token), HeldOffset(Token))));
}

// Joins the decoded text of every token of Value, as adjacent literals are joined: "ab" "cd" gives
// abcd. If any token is not a string literal or does not decode, the result is nullopt.
std::optional<QString> LiteralsText(const TRCStatementText& Text, const rc::TValuePlace& Value)
{
    QString joined;
    for (const rc::TTokenPlace& token : Value.Tokens) {
        const std::optional<QString> piece = IsStringLiteral(token.Text) ? LiteralText(Text, token) : std::nullopt;
        if (!piece) return std::nullopt;
        joined += *piece;
    }
    return joined;
}

// Lists the four parts of each version field: fileversion and productversion when Field is empty,
// else Field alone. For a part named like "fileversion.2", the last value read with that name
// counts. The part is listed only when that value is a single token, so a part written as several
// tokens is left out. Results are ordered by field, then by part 0 to 3.
std::vector<TVersionPartToken> VersionPartTokens(const std::vector<rc::TValuePlace>& Values, const QString& Field)
{
    std::vector<TVersionPartToken> parts;
    for (const QString& field : Field.isEmpty() ? QStringList{QStringLiteral("fileversion"), QStringLiteral("productversion")} : QStringList{Field})
        for (int i = 0; i < 4; ++i) {
            const QString name = field + QLatin1Char('.') + QString::number(i);
            const rc::TValuePlace* last = nullptr;
            for (const rc::TValuePlace& value : Values)
                if (value.Field == name) last = &value;
            if (last && last->Tokens.size() == 1) parts.push_back({field, i, &last->Tokens.front()});
        }
    return parts;
}

std::vector<TVersionPartToken> VersionPartTokens(const TRCStatementText& Text, const QString& Field)
{
    return VersionPartTokens(Text.Statement().Values, Field);
}

// Null where the part is missing or is not a single token.
const rc::TTokenPlace* VersionPartToken(const TRCStatementText& Text, const QString& Field, int Part)
{
    for (const TVersionPartToken& part : VersionPartTokens(Text, Field))
        if (part.Part == Part) return part.Token;
    return nullptr;
}

// Writes NewText as a value's string literal, spelled for the file and code page where it lands
// and with the first token's L prefix kept. Returns false where the value has no tokens, or where
// no route below can take the edit.
bool ReplaceText(TRCStatementText& Text, const rc::TValuePlace& Value, const QString& NewText, int Element)
{
    if (Value.Tokens.empty()) return false;
    const rc::TTokenPlace& first = Value.Tokens.front();
    const bool wide = IsWideLiteral(first.Text);
    // A copy's text is written where its statement writes the value: the macros stay the original's, and
    // one among literals stays named where the literals carry the change.
    if (Text.WritesCopy()) {
        if (const std::optional<bool> done = ReplaceAroundMacro(Text, Value, NewText, Element)) return *done;
        return Text.Replace(Value, Text.Literal(NewText, first.File, first.Offset, wide));
    }
    // A value that is one token from a macro's expansion.
    if (Value.Tokens.size() == 1 && !first.Macro.isEmpty()) {
        // own: only the very object in this statement's Values, with the same Element, counts as
        // this value. Any other value the #define gives, in this statement or another, makes the
        // macro shared.
        const auto own = [&](const rc::TValuePlace& User) {
            for (const rc::TValuePlace& value : Text.Statement().Values)
                if (&value == &User && value.Element == Element) return true;
            return false;
        };
        bool shared = false;
        for (const rc::TValuePlace* user : Text.DefinitionUsers(first)) shared = shared || !own(*user);
        // A macro that gives other values too: the literal goes where this value uses it, and the #define
        // stays for the others, unless they took the new text with it (the definition was edited). The
        // script's own macro that gives this value alone changes where it is defined; a header's is not
        // the program's to change; one shared from outside the project is written at the use.
        if ((shared && !(Text.Writable(first.DefFile) && DefinitionFollowed(Text, first, NewText, own))) || Text.OutsideProject(first.DefFile))
            return Text.Replace(Value, Text.Literal(NewText, first.File, first.Offset, wide));
        if (!Text.Writable(first.DefFile)) return false;
        return Text.ReplaceDefinition(first, Text.Literal(NewText, first.DefFile, first.DefOffset, wide));
    }
    // A value of several tokens: literals around one macro take their own route, any other macro
    // among the tokens declines, and plain literals are replaced together where they are written.
    if (const std::optional<bool> done = ReplaceAroundMacro(Text, Value, NewText, Element)) return *done;
    for (const rc::TTokenPlace& token : Value.Tokens)
        if (!token.Macro.isEmpty()) return false;
    return Text.Replace(Value, Text.Literal(NewText, first.File, first.Offset, wide));
}

// The middle of Now between the read literals Before and After, or nullopt where Now does not keep
// both. With Before "v" and After "-beta", Now "v2.0-beta" gives 2.0. The size test rejects a
// prefix and suffix that would overlap: Before "ab", After "ba" and Now "aba" give nullopt.
std::optional<QString> TMacroAmongLiterals::PartOf(const QString& Now) const
{
    if (Now.size() < Before.size() + After.size() || !Now.startsWith(Before) || !Now.endsWith(After)) return std::nullopt;
    return Now.mid(Before.size(), Now.size() - Before.size() - After.size());
}

// Reads a value written as string literals around one macro whose expansion is itself a literal.
// For example, "v" VER "-beta" gives Before "v", Macro the VER token and After "-beta". A token
// that is not a string literal, a second macro, a literal that does not decode, or fewer than two
// tokens gives nullopt. Placed also requires every token to be written in place in the first
// token's file and not composed, and the macro to have a #define.
std::optional<TMacroAmongLiterals> MacroAmongLiterals(const TRCStatementText& Text, const rc::TValuePlace& Value, bool Placed)
{
    TMacroAmongLiterals form;
    for (const rc::TTokenPlace& token : Value.Tokens) {
        if (!IsStringLiteral(token.Text)) return std::nullopt;
        if (Placed && (token.Composed || token.Offset < 0 || token.File != Value.Tokens.front().File)) return std::nullopt;
        if (!token.Macro.isEmpty()) {
            if (form.Macro || (Placed && token.DefFile < 0)) return std::nullopt;
            form.Macro = &token;
            continue;
        }
        // Each literal is decoded in the code page of the file at its own place.
        const std::optional<QString> literal = rc::LiteralTokenText(token.Text, uint32_t(Text.CodePageAt(token.File, token.Offset)));
        if (!literal) return std::nullopt;
        (form.Macro ? form.After : form.Before) += *literal;
    }
    if (!form.Macro || Value.Tokens.size() < 2) return std::nullopt;
    return form;
}

// Writes NewText into a value of MacroAmongLiterals' form. It returns nullopt where the value is
// not of that form, so the caller tries its other routes; otherwise it returns whether the edits
// were recorded.
std::optional<bool> ReplaceAroundMacro(TRCStatementText& Text, const rc::TValuePlace& Value, const QString& NewText, int Element)
{
    const std::optional<TMacroAmongLiterals> form = MacroAmongLiterals(Text, Value, true);
    if (!form) return std::nullopt;
    const rc::TTokenPlace* macro = form->Macro;
    const QString& before = form->Before;
    const QString& after = form->After;
    // read: the macro's literal, decoded in the code page at its #define.
    const std::optional<QString> read = rc::LiteralTokenText(macro->Text, uint32_t(Text.CodePageAt(macro->DefFile, macro->DefOffset)));
    std::optional<std::pair<QString, QString>> around;
    if (Text.WritesCopy()) {
        // A copy leaves the #define as the original reads it: where the literals around its use still carry
        // the new text, only they change and the copy keeps the macro; else one literal where the value is
        // written (the first token's width, as a copy's text of no such form is written).
        around = read ? TextsAroundDefinition(NewText, before, after, *read) : std::nullopt;
        if (!around) return Text.Replace(Value, Text.Literal(NewText, Value.Tokens.front().File, Value.Tokens.front().Offset, IsWideLiteral(Value.Tokens.front().Text)));
    } else {
        if (!read) return false;
        // own: this value itself, or a value for the same Element and Field over the same token
        // storage; any other user of the #define shares it. alone is also true when the index
        // lists no users at all.
        const auto own = [&](const rc::TValuePlace& User) { return &User == &Value || (User.Element == Element && User.Field == Value.Field &&
                                                                                       User.Tokens.begin() == Value.Tokens.begin()); };
        const std::vector<const rc::TValuePlace*> users = Text.DefinitionUsers(*macro);
        const bool alone = std::all_of(users.begin(), users.end(), [&](const rc::TValuePlace* User) { return own(*User); });
        const bool wide = IsWideLiteral(macro->Text);
        // The literals stay and the definition's part changed: at the #define, where it gives this value alone or
        // every other value it gives took the new text with it.
        if (const std::optional<QString> part = form->PartOf(NewText); part && Text.Writable(macro->DefFile) && !Text.OutsideProject(macro->DefFile)) {
            // Worked example: with read "1.0", Before "v", After empty and NewText "v2.0", part is
            // "2.0" and only the #define's literal changes. A part equal to read means the middle
            // is as read, and the literals are handled below.
            if (*part != *read && (alone || DefinitionFollowed(Text, *macro, *part, own)))
                return Text.ReplaceDefinition(*macro, Text.Literal(*part, macro->DefFile, macro->DefOffset, wide));
        }
        // The definition's text as it now stands (an earlier answer may have changed it) stays where the value
        // uses it: only the literals around it are written.
        std::optional<QString> gives = alone ? std::nullopt : DefinitionTextNow(Text, *macro, own);
        if (!gives && (alone || DefinitionFollowed(Text, *macro, *read, own))) gives = *read;
        around = gives ? TextsAroundDefinition(NewText, before, after, *gives) : std::nullopt;
        if (!around) return false;
    }
    // The edits below use the places where the value is written; the macro token's Offset is where
    // the use names the macro, which Placed required.
    const rc::TTokenPlace* begin = Value.Tokens.begin();
    const rc::TTokenPlace* end = Value.Tokens.end();
    const auto literal = [&](const QString& Piece, const rc::TTokenPlace& At) {
        return Text.Literal(Piece, At.File, At.Offset, IsWideLiteral(At.Text));
    };
    // The literals before the macro changed. An empty new text removes them, together with
    // whatever lies between them and the use; otherwise the whole run before the macro becomes one
    // literal, spelled at the first token's place and width.
    if (around->first != before) {
        if (around->first.isEmpty() ? !Text.Remove(begin->File, begin->Offset, macro->Offset - begin->Offset)
                                    : !Text.ReplaceRun(begin, macro, literal(around->first, *begin)))
            return false;
    }
    // The same applies after the macro: a removal runs from the end of the use's name to the end
    // of the last token, and a new literal takes the place and width of the first token after the
    // macro.
    if (around->second != after) {
        const rc::TTokenPlace& last = *(end - 1);
        const int from = macro->Offset + macro->Length;
        if (around->second.isEmpty() ? !Text.Remove(last.File, from, last.Offset + last.Length - from)
                                     : !Text.ReplaceRun(macro + 1, end, literal(around->second, *(macro + 1))))
            return false;
    }
    return true;
}

// Writes an id value. Where Symbol is given and the value is already the one token naming it,
// nothing is written and true is returned. The same holds where no Symbol is given and the number
// did not change, so an unchanged number that a macro gave keeps the macro. A null Value, or one
// whose text cannot be read, declines.
bool ReplaceId(TRCStatementText& Text, const rc::TValuePlace* Value, const QString& Symbol, uint32_t NewValue, uint32_t ReadValue)
{
    const QString macro = Value && Value->Tokens.size() == 1 ? Value->Tokens.front().Macro : QString();
    if (!Symbol.isEmpty() ? Symbol == macro : NewValue == ReadValue) return true;
    if (!Value) return false;
    const std::optional<QString> old = Text.Text(*Value);
    if (!old) return false;
    // A given Symbol replaces the whole value. Otherwise the number goes through NumberLike, which
    // gets the read text only when the value was a plain number and not a macro.
    if (!Symbol.isEmpty()) return Text.Replace(*Value, Symbol);
    // A number where the script named a symbol is written in decimal.
    return Text.Replace(*Value, NumberLike(macro.isEmpty() ? *old : QString(), NewValue));
}

// Rewrites a run of comma-separated keywords so it holds Words, keeping the read keywords'
// spelling, order and separators where it can. Run is the run's value as read, or null where the
// statement has none; After is the value the run follows. Read keywords are upper-cased before
// being looked up in Words.
bool ReplaceKeywords(TRCStatementText& Text, const rc::TValuePlace* Run, const rc::TValuePlace& After, const QStringList& Words)
{
    // No run was read: the words go after After's last token, which must be written in place, as
    // ", A, B".
    if (!Run) {
        if (Words.isEmpty()) return true;
        if (After.Tokens.empty()) return false;
        const rc::TTokenPlace& last = After.Tokens.back();
        if (last.Offset < 0 || !last.Macro.isEmpty() || last.Composed) return false;
        return Text.Insert(last.File, last.Offset + last.Length, QStringLiteral(", ") + Words.join(QStringLiteral(", ")));
    }
    if (Run->Tokens.empty()) return false;
    // Every token of the run must be written in place in one file, so the offsets between tokens
    // are characters of that file.
    for (const rc::TTokenPlace& token : Run->Tokens)
        if (token.Offset < 0 || !token.Macro.isEmpty() || token.Composed || token.File != Run->Tokens.front().File) return false;
    if (Words.isEmpty()) {
        // From the end of the value before the run to the run's end: its separator goes with it.
        if (After.Tokens.empty()) return false;
        const rc::TTokenPlace& last = After.Tokens.back();
        const rc::TTokenPlace& end = Run->Tokens.back();
        if (last.File != end.File || last.Offset < 0 || !last.Macro.isEmpty()) return false;
        const int from = last.Offset + last.Length;
        return Text.Remove(end.File, from, end.Offset + end.Length - from);
    }
    // The run as written: keywords and the text between them.
    struct TWord {
        QString Word;
        QString Before; // the separator written before it (empty for the first)
    };
    std::vector<TWord> written;
    int previousEnd = -1;
    for (const rc::TTokenPlace& token : Run->Tokens) {
        const std::optional<QString> spelled = Text.Text(token);
        if (!spelled) return false;
        // Commas and anything else that is not a word are skipped.
        if (!IsUpperKeyword(*spelled)) continue; // a comma
        QString before;
        if (previousEnd >= 0) {
            // The characters from the previous keyword's end to this keyword's start, comma and
            // blanks included, are kept as this keyword's separator.
            const std::optional<QString> between = Text.Chars(token.File, previousEnd, token.Offset);
            if (!between) return false;
            before = *between;
        }
        written.push_back({*spelled, before});
        previousEnd = token.Offset + token.Length;
    }
    if (written.empty()) return false;
    // New words take the separator written between the first two read keywords, or ", " when only
    // one keyword was read.
    const QString separator = written.size() > 1 ? written[1].Before : QStringLiteral(", ");
    QString out;
    QStringList placed;
    // Example: with read "MOVEABLE, PURE" and Words {PURE, DISCARDABLE}, MOVEABLE is dropped, PURE
    // stays first with no separator, and DISCARDABLE is appended, giving "PURE, DISCARDABLE". A
    // keyword read twice is kept once.
    for (const TWord& word : written) {
        if (!Words.contains(word.Word.toUpper()) || placed.contains(word.Word.toUpper())) continue;
        if (!out.isEmpty()) out += word.Before.isEmpty() ? separator : word.Before;
        out += word.Word;
        placed << word.Word.toUpper();
    }
    for (const QString& word : Words) {
        if (placed.contains(word)) continue;
        if (!out.isEmpty()) out += separator;
        out += word;
        placed << word;
    }
    // A run that comes out as read records no edit.
    const std::optional<QString> old = Text.Text(*Run);
    if (old && *old == out) return true;
    return Text.Replace(*Run, out);
}

// Gives Count names, one per element index of Field. Each is the macro that gave that element's
// value where the value is a single macro token, and empty otherwise. Elements outside [0, Count)
// are ignored, and a later value for the same element overwrites an earlier one.
std::vector<QString> MacroByEntry(const TRCStatementText& Text, const QString& Field, int Count)
{
    std::vector<QString> macros(static_cast<size_t>(Count));
    for (const rc::TValuePlace* value : Text.FindAll(Field))
        if (value->Element >= 0 && value->Element < Count && value->Tokens.size() == 1) macros[size_t(value->Element)] = value->Tokens.front().Macro;
    return macros;
}

// True where the symbol has a source file and neither that file nor any file above it in the
// ParentFile chain reports IncludeOnDemand. A null symbol, or one without a source file, gives
// false.
bool DefinedForScript(const TResourceSymbol* Symbol)
{
    if (!Symbol || !Symbol->SourceFile()) return false;
    for (const TResourceSymbolFile* file = Symbol->SourceFile(); file; file = file->ParentFile())
        if (file->IncludeOnDemand()) return false;
    return true;
}

// Gives the length to replace from column At of Line, and the text to write there, so that what
// follows the token keeps its column where padding aligned it. Only a following comma plus at
// least two blanks, with more text after them, counts as padding. Example: for "10,      20" with
// New "1000", growth is 2 and the 6 blanks become 4, so "1000," plus 4 blanks replaces 9
// characters and 20 stays in its column. A shorter New adds blanks; growth beyond the padding
// leaves one blank.
std::pair<qsizetype, QString> ColumnKeptReplacement(const QString& Line, qsizetype At, qsizetype Length, const QString& New)
{
    const qsizetype end = At + Length;
    qsizetype after = end;
    if (after < Line.size() && Line.at(after) == QLatin1Char(',')) ++after;
    qsizetype blanks = 0;
    while (after + blanks < Line.size() && Line.at(after + blanks) == QLatin1Char(' ')) ++blanks;
    const qsizetype growth = New.size() - Length;
    // A token of the same length, fewer than two blanks, or padding that runs to the line's end:
    // the token alone is replaced.
    if (growth == 0 || blanks < 2 || after + blanks >= Line.size()) return {Length, New};
    return {after + blanks - At, New + Line.mid(end, after - end) + QString(std::max<qsizetype>(1, blanks - growth), QLatin1Char(' '))};
}

bool ReplaceKeepingColumns(TRCStatementText& Text, const rc::TTokenPlace& Token, const QString& New)
{
    // The place carries only the token's file, offset and length, so its length can be widened
    // over the comma and the padding.
    rc::TTokenPlace place{Token.File, Token.Offset, Token.Length};
    int lineStart = 0;
    const std::optional<QString> line = Text.LineOf(Token.File, Token.Offset, &lineStart);
    if (line) {
        const auto [length, replacement] = ColumnKeptReplacement(*line, Token.Offset - lineStart, Token.Length, New);
        if (length != Token.Length) {
            place.Length = int(length);
            // Where the wider edit is refused, the length is reset and the token alone is
            // replaced.
            if (Text.ReplaceToken(place, replacement)) return true;
            place.Length = Token.Length;
        }
    }
    return Text.ReplaceToken(place, New);
}

std::optional<TLines> OwnLines(const TRCStatementText& Text, const rc::TValuePlace& Value)
{
    if (Value.Tokens.empty()) return std::nullopt;
    return OwnLines(Text, Value.Tokens.front(), Value.Tokens.back());
}

// Finds the lines a value holds alone: only blanks before First on its line, only comments or
// nothing after Last on its line, and both tokens written in place, in one file, not composed.
// Start is the first line's start, End is the last line's end before its line end, and Indent is
// the blanks before First. LineEnd is the line end found at End: CR LF, LF or CR, or empty at the
// file's end.
std::optional<TLines> OwnLines(const TRCStatementText& Text, const rc::TTokenPlace& First, const rc::TTokenPlace& Last)
{
    if (First.Offset < 0 || Last.Offset < 0 || First.File != Last.File || First.Composed || Last.Composed) return std::nullopt;
    TLines lines;
    lines.File = First.File;
    const std::optional<QString> head = Text.LineOf(First.File, First.Offset, &lines.Start);
    if (!head) return std::nullopt;
    lines.FirstLine = *head;
    lines.Indent = head->left(First.Offset - lines.Start);
    if (!Blank(lines.Indent)) return std::nullopt;
    int lastStart = 0;
    const std::optional<QString> tail = Text.LineOf(Last.File, Last.Offset, &lastStart);
    if (!tail) return std::nullopt;
    const int after = Last.Offset + Last.Length - lastStart;
    // A last token that runs past its line gives nullopt.
    if (after > tail->size() || !OnlyComments(QStringView(*tail).mid(after))) return std::nullopt;
    lines.End = lastStart + int(tail->size());
    // At the file's end Chars may give fewer than two characters, or none, which leaves LineEnd
    // empty.
    const QString end = Text.Chars(Last.File, lines.End, lines.End + 2).value_or(QString());
    if (end.startsWith(QLatin1String("\r\n")))
        lines.LineEnd = QStringLiteral("\r\n");
    else if (end.startsWith(QLatin1Char('\n')) || end.startsWith(QLatin1Char('\r')))
        lines.LineEnd = end.left(1);
    return lines;
}

// Inserts Lines with Beside's indent and line end, before its first line or after its last.
// Example: with a four-blank indent, CR LF, Lines {A, B} and After set, the text CR LF "    A" CR
// LF "    B" goes in at End, and the line end already there then closes B.
bool InsertLines(TRCStatementText& Text, const std::optional<TLines>& Beside, const QStringList& Lines, bool After)
{
    // After the file's last line there is no line end to follow.
    if (!Beside || Beside->LineEnd.isEmpty() || Lines.isEmpty()) return false;
    QString text;
    for (const QString& line : Lines)
        text += After ? Beside->LineEnd + Beside->Indent + line : Beside->Indent + line + Beside->LineEnd;
    return Text.Insert(Beside->File, After ? Beside->End : Beside->Start, text);
}

// Removes the lines from their start through the line end after them; lines with no line end after
// them (the file's last) decline.
bool RemoveLines(TRCStatementText& Text, const std::optional<TLines>& Lines)
{
    if (!Lines || Lines->LineEnd.isEmpty()) return false;
    return Text.Remove(Lines->File, Lines->Start, Lines->End + int(Lines->LineEnd.size()) - Lines->Start);
}

// Finds the old and new entries kept in common by a shortest run of additions and removals, trying
// each count of changes d in turn. Same(old, new) tells two entries equal. Returns (old, new)
// index pairs in ascending order, or nullopt where more than MaxChanges changes (at most n + m)
// are needed. Example: for old A B C and new A C, d = 0 reaches (1, 1); d = 1 goes right from
// diagonal 0 to (2, 1), then follows C to (3, 2), the end. Tracing back gives (0, 0) and (2, 1),
// with B removed.
std::optional<TPairs> CommonEntries(size_t OldCount, size_t NewCount, const std::function<bool(size_t Old, size_t New)>& Same,
                                    int MaxChanges)
{
    const long n = long(OldCount), m = long(NewCount);
    const long max = std::min<long>(MaxChanges, n + m);
    // The furthest old index reached on each diagonal k = x - y, after each count of changes d.
    std::vector<std::vector<long>> trace;
    // v is indexed by k + max + 1, so diagonals -max - 1 to max + 1, including the neighbours read
    // at d = max, fit in 2 * max + 3 entries. The zero at diagonal 1 starts d = 0 at x = 0.
    std::vector<long> v(size_t(2 * max + 3), 0);
    const auto at = [&](std::vector<long>& V, long K) -> long& { return V[size_t(K + max + 1)]; };
    long found = -1;
    for (long d = 0; d <= max && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            // A step comes down from k + 1 (same x, one new entry added) where that diagonal
            // reached further or k is the lowest; otherwise it comes right from k - 1 (x one
            // further, one old entry removed). Then the run of equal entries is followed.
            long x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && Same(size_t(x), size_t(y))) ++x, ++y;
            at(v, k) = x;
            if (x >= n && y >= m) found = d;
        }
        // A copy of v after each d lets the walk back recover every step.
        trace.push_back(v);
    }
    if (found < 0) return std::nullopt;
    TPairs pairs;
    long x = n, y = m;
    // The walk goes back from (n, m). For each change d, it pairs the equal run that followed the
    // step, from (x, y) back to the step's end (fromX, fromY), then moves to the step's start (px,
    // py). At d = 0 what is left is the equal run the search began with.
    for (long d = found; d >= 0; --d) {
        const long k = x - y;
        long fromX = 0, fromY = 0;
        if (d > 0) {
            std::vector<long>& previous = trace[size_t(d - 1)];
            const long fromK = (k == -d || (k != d && at(previous, k - 1) < at(previous, k + 1))) ? k + 1 : k - 1;
            const long px = at(previous, fromK), py = px - fromK;
            // The step of change d: down from diagonal k + 1 (an entry added), right from k - 1 (one removed).
            fromX = fromK == k + 1 ? px : px + 1;
            fromY = fromK == k + 1 ? py + 1 : py;
            while (x > fromX && y > fromY) pairs.emplace_back(size_t(--x), size_t(--y));
            x = px;
            y = py;
        } else {
            while (x > 0 && y > 0) pairs.emplace_back(size_t(--x), size_t(--y));
        }
    }
    // Pairs are collected from last to first.
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

// Gives, for each new entry, the index of the old entry it stands for, or -1 for an added one.
// Equal entries at both ends pair first. Where the two middles are equally long and every middle
// pair is Pairable (or no Pairable test is given), they pair in place. Otherwise CommonEntries
// pairs the equal ones, and between those, unequal entries pair in order while Pairable allows, so
// an entry that changed is written in place rather than removed and added. nullopt where
// CommonEntries gives up.
std::optional<std::vector<int>> PairEntries(int OldCount, int NewCount, const TEntryTest& Same, int MaxChanges, const TEntryTest& Pairable)
{
    const auto pairable = [&](int Old, int New) { return !Pairable || Pairable(Old, New); };
    std::vector<int> toOld(size_t(NewCount), -1);
    int head = 0;
    while (head < OldCount && head < NewCount && Same(head, head)) ++head;
    int tail = 0;
    while (tail < OldCount - head && tail < NewCount - head && Same(OldCount - 1 - tail, NewCount - 1 - tail)) ++tail;
    const int oldMiddle = OldCount - head - tail, newMiddle = NewCount - head - tail;
    for (int i = 0; i < head; ++i) toOld[size_t(i)] = i;
    for (int i = 0; i < tail; ++i) toOld[size_t(NewCount - tail + i)] = OldCount - tail + i;
    bool inPlace = oldMiddle == newMiddle;
    for (int i = head; i < head + oldMiddle && inPlace; ++i) inPlace = pairable(i, i);
    // Example: old A B C and new A X C give head 1, tail 1 and middles of one entry each; with (1,
    // 1) pairable, X is written over B.
    if (inPlace) {
        for (int i = head; i < head + oldMiddle; ++i) toOld[size_t(i)] = i;
        return toOld;
    }
    const std::optional<TPairs> kept = CommonEntries(
        size_t(oldMiddle), size_t(newMiddle), [&](size_t A, size_t B) { return Same(head + int(A), head + int(B)); }, MaxChanges);
    if (!kept) return std::nullopt;
    int a = head, b = head;
    // Pairs the old and new entries left between two kept pairs, in order, up to the first pair
    // Pairable refuses; the rest stay unpaired.
    const auto run = [&](int ToA, int ToB) {
        while (a < ToA && b < ToB && pairable(a, b)) toOld[size_t(b++)] = a++;
    };
    for (const auto& [ka, kb] : *kept) {
        run(head + int(ka), head + int(kb));
        toOld[size_t(head + int(kb))] = head + int(ka);
        a = head + int(ka) + 1;
        b = head + int(kb) + 1;
    }
    run(head + oldMiddle, head + newMiddle);
    return toOld;
}

// Edits a list whose entries are Field's elements, each on lines of its own, from OldCount read
// entries to NewCount current ones. Same(old, new) tells an entry unchanged, Write(old, new)
// records the edits of one changed in place, and Line(new, beside) gives an added entry's text, or
// nullopt to add none. Paired entries are written first, unpaired old ones are then removed by
// their lines, and new ones are inserted last; any step that declines makes the whole list
// decline.
bool EditFlatList(TRCStatementText& Text, const QString& Field, int OldCount, int NewCount, const TEntryTest& Same,
                  const TEntryTest& Write, const std::function<std::optional<QString>(int New, int Beside)>& Line)
{
    // Entries added and removed at the most in one save, beyond those changed in place; more write the
    // statement whole.
    const int maxChanges = 256;
    const std::optional<std::vector<int>> toOld = PairEntries(OldCount, NewCount, Same, maxChanges);
    if (!toOld) return false;
    // kept marks the old entries some new entry stands for; the others are removed.
    std::vector<bool> kept(size_t(OldCount), false);
    for (int j = 0; j < NewCount; ++j)
        if (const int i = (*toOld)[size_t(j)]; i >= 0) {
            kept[size_t(i)] = true;
            if (!Same(i, j) && !Write(i, j)) return false;
        }
    for (int i = 0; i < OldCount; ++i)
        if (!kept[size_t(i)] && !RemoveEntry(Text, Field, i)) return false;
    return InsertNewEntries(Text, *toOld, Field, Line);
}

// The entry whose Element is Index; one that is not found, or not on lines of its own, declines.
bool RemoveEntry(TRCStatementText& Text, const QString& Field, int Index)
{
    const rc::TValuePlace* entry = Text.Find(Field, Index);
    return RemoveLines(Text, entry ? OwnLines(Text, *entry) : std::nullopt);
}

// Puts each added entry (ToOld -1) beside a read entry: before the nearest paired entry after it,
// else after the nearest paired entry before it. Lines going beside the same read entry, on the
// same side, are joined in their new order and inserted in one edit.
bool InsertNewEntries(TRCStatementText& Text, const std::vector<int>& ToOld, const QString& Field,
                      const std::function<std::optional<QString>(int New, int Beside)>& Line)
{
    const int count = int(ToOld.size());
    std::map<std::pair<int, bool>, QStringList> added; // by the read entry beside, and whether after it
    QStringList first;
    for (int i = 0; i < count; ++i) {
        if (ToOld[size_t(i)] >= 0) continue;
        int next = i + 1;
        while (next < count && ToOld[size_t(next)] < 0) ++next;
        int previous = i - 1;
        while (previous >= 0 && ToOld[size_t(previous)] < 0) --previous;
        // No entry of the whole list is paired: the line gets beside -1 and goes before the
        // statement's close.
        if (next >= count && previous < 0) {
            if (const std::optional<QString> line = Line(i, -1)) first << *line;
            continue;
        }
        const auto beside = next < count ? std::make_pair(ToOld[size_t(next)], false) : std::make_pair(ToOld[size_t(previous)], true);
        if (const std::optional<QString> line = Line(i, beside.first)) added[beside] << *line;
    }
    for (const auto& [beside, lines] : added) {
        const rc::TValuePlace* entry = Text.Find(Field, beside.first);
        if (!InsertLines(Text, entry ? OwnLines(Text, *entry) : std::nullopt, lines, beside.second)) return false;
    }
    if (first.isEmpty()) return true;
    // Last, the statement's closing token, must be written in place on a line of its own; new
    // entries go before it, indented four blanks further.
    const rc::TTokenPlace& close = Text.Statement().Last;
    std::optional<TLines> end = close.Offset >= 0 && !close.Composed ? OwnLines(Text, close, close) : std::nullopt;
    if (!end) return false;
    end->Indent += QStringLiteral("    ");
    return InsertLines(Text, *end, first, false);
}

namespace {

// The tokens of [Offset, Before) of a file, read once, one after the other.
class TTokenScanner {
public:
    // The characters are read with comments blanked and columns kept, so index i of FChars is file
    // offset FOffset + i.
    TTokenScanner(const TRCStatementText& Text, int File, int Offset, int Before) : FFile(File), FOffset(Offset)
    {
        // Comments are blanks: what is left are tokens, blanks, line ends and preprocessor lines.
        bool inComment = false;
        if (Before > Offset) FChars = CodeOf(Text.Chars(File, Offset, Before).value_or(QString()), inComment, false, nullptr, true);
        int start = 0;
        const std::optional<QString> line = Text.LineOf(File, Offset, &start);
        // FLineStart is set when the scan begins at a line's start (only blanks before Offset on
        // its line), so a # there opens a preprocessor line.
        FLineStart = line && Blank(line->left(Offset - start));
    }

    // Gives the next token: a string literal (with an optional L or l prefix), a run of letters,
    // digits and underscores, or a single other character. Returns nullopt at Before, at a # that
    // begins a line, and at a literal not closed before Before, so a scan stops at a preprocessor
    // line.
    std::optional<rc::TTokenPlace> Next()
    {
        const QString& s = FChars;
        qsizetype& i = FAt;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                FLineStart = true;
                ++i;
            } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                ++i;
            } else if (c == QLatin1Char('#') && FLineStart) {
                return std::nullopt;
            } else {
                FLineStart = false;
                qsizetype j = i + 1;
                const bool wide = (c == QLatin1Char('L') || c == QLatin1Char('l')) && j < s.size() && s[j] == QLatin1Char('"');
                if (c == QLatin1Char('"') || wide) {
                    // A literal: a doubled quote or an escaped one stays inside it.
                    j = wide ? i + 2 : i + 1;
                    while (j < s.size()) {
                        if (s[j] == QLatin1Char('\\')) {
                            j += 2;
                        } else if (s[j] == QLatin1Char('"')) {
                            // A doubled quote stays inside the literal: "a""b" is one token.
                            if (j + 1 < s.size() && s[j + 1] == QLatin1Char('"')) j += 2;
                            else break;
                        } else {
                            ++j;
                        }
                    }
                    if (j >= s.size()) return std::nullopt;
                    ++j;
                } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
                    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_'))) ++j;
                }
                const rc::TTokenPlace token{.File = FFile, .Offset = FOffset + int(i), .Length = int(j - i), .Text = s.mid(i, j - i)};
                i = j;
                return token;
            }
        }
        return std::nullopt;
    }

private:
    int FFile;
    int FOffset;
    QString FChars;
    qsizetype FAt = 0;
    bool FLineStart = false;
};

} // namespace

// The first token of File in [Offset, Before).
std::optional<rc::TTokenPlace> NextToken(const TRCStatementText& Text, int File, int Offset, int Before)
{
    return TTokenScanner(Text, File, Offset, Before).Next();
}

// Where the first token from Offset opens a block ({ or BEGIN, in any case), gives the token that
// closes it, counting nesting; { and END may pair with each other. Gives nullopt where the first
// token opens nothing or the scan stops before the block closes.
std::optional<rc::TTokenPlace> BlockEnd(const TRCStatementText& Text, int File, int Offset, int Before)
{
    const auto opens = [](const QString& T) { return T == QLatin1String("{") || T.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0; };
    const auto closes = [](const QString& T) { return T == QLatin1String("}") || T.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0; };
    TTokenScanner scanner(Text, File, Offset, Before);
    std::optional<rc::TTokenPlace> token = scanner.Next();
    if (!token || !opens(token->Text)) return std::nullopt;
    int depth = 1;
    while ((token = scanner.Next())) {
        if (opens(token->Text)) ++depth;
        else if (closes(token->Text) && --depth == 0) return token;
    }
    return std::nullopt;
}

namespace {

// A macro's expansion as the style names of headers are written: numbers, | and parentheses.
class TBitsEvaluator {
public:
    // Keeps a reference to Tokens, which must outlive it. It reads Primary tokens joined by "|",
    // where a Primary is a parenthesized expression or a number ParseNumber reads, and Run needs
    // every token to be used. Example: ( 1 | 4 ) gives 5 where ParseNumber reads 1 and 4.
    explicit TBitsEvaluator(const QStringList& Tokens) : FTokens(Tokens) {}
    std::optional<uint32_t> Run()
    {
        const std::optional<uint32_t> value = Expression();
        if (!value || FAt != FTokens.size()) return std::nullopt;
        return value;
    }

private:
    std::optional<uint32_t> Expression()
    {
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
        return ParseNumber(FTokens[FAt++]);
    }
    const QStringList& FTokens;
    qsizetype FAt = 0;
};

class TStyleParser {
public:
    // Parses a style value as items joined by | or +: numbers, macros whose expansion
    // TBitsEvaluator reads, NOT before an item, and groups in parentheses. Each node's Begin and
    // End are offsets into the one file every token must be written in. A value with a composed
    // token or a token out of place gives nullopt, as does a value not parsed whole.
    explicit TStyleParser(const rc::TValuePlace& Value) : FTokens(Value.Tokens) {}
    std::optional<TStyleNode> Run()
    {
        if (FTokens.empty()) return std::nullopt;
        for (const rc::TTokenPlace& token : FTokens)
            if (token.Composed || token.Offset < 0 || token.File != FTokens.front().File) return std::nullopt;
        std::optional<TStyleNode> chain = Chain();
        if (!chain || FAt != FTokens.size()) return std::nullopt;
        return chain;
    }

private:
    // Punctuation counts only where it is written as itself, not as a token of a macro's
    // expansion.
    bool AtPunct(const char* Text) const
    {
        return FAt < FTokens.size() && FTokens[FAt].Macro.isEmpty() && FTokens[FAt].Text == QLatin1String(Text);
    }
    int EndOf(size_t Token) const { return FTokens[Token].Offset + FTokens[Token].Length; }

    // Ops runs beside Items: the first item gets a null QChar, and each later item gets the
    // operator before it.
    std::optional<TStyleNode> Chain()
    {
        TStyleNode group;
        group.Kind = TStyleNode::Group;
        QChar op;
        for (;;) {
            std::optional<TStyleNode> item = Item();
            if (!item) return std::nullopt;
            group.Ops.push_back(op);
            group.Items.push_back(std::move(*item));
            if (!AtPunct("|") && !AtPunct("+")) break;
            op = FTokens[FAt++].Text.at(0);
        }
        group.Begin = group.Items.front().Begin;
        group.End = group.Items.back().End;
        return group;
    }

    std::optional<TStyleNode> Item()
    {
        if (FAt >= FTokens.size()) return std::nullopt;
        const rc::TTokenPlace& token = FTokens[FAt];
        // NOT, written as itself and in any case, applies to the next item alone. NOT NOT, and NOT
        // of anything that holds a NOT, give nullopt. The node keeps its operand's bits in Value
        // and its name where the operand is a macro.
        if (token.Macro.isEmpty() && token.Text.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0) {
            ++FAt;
            std::optional<TStyleNode> operand = Item();
            if (!operand || operand->Kind == TStyleNode::Not) return std::nullopt;
            TStyleNode node;
            node.Kind = TStyleNode::Not;
            node.Begin = token.Offset;
            node.End = operand->End;
            node.Name = operand->Kind == TStyleNode::Leaf ? operand->Name : QString();
            node.Value = Evaluate(*operand).Value;
            if (Evaluate(*operand).NotMask != 0) return std::nullopt;
            return node;
        }
        if (AtPunct("(")) {
            const int begin = token.Offset;
            ++FAt;
            std::optional<TStyleNode> group = Chain();
            if (!group || !AtPunct(")")) return std::nullopt;
            group->Begin = begin;
            group->End = EndOf(FAt++);
            return group;
        }
        TStyleNode leaf;
        leaf.Begin = token.Offset;
        // For a plain number, NumberToken keeps the token's index among the value's tokens, so the
        // number can be rewritten there.
        if (token.Macro.isEmpty()) {
            const std::optional<uint32_t> number = ParseNumber(token.Text);
            if (!number) return std::nullopt;
            leaf.Value = *number;
            leaf.NumberToken = int(FAt);
            leaf.End = EndOf(FAt++);
            return leaf;
        }
        // Every token of one use of the macro names it at the same place.
        QStringList expansion;
        size_t j = FAt;
        while (j < FTokens.size() && FTokens[j].Macro == token.Macro && FTokens[j].Offset == token.Offset) expansion << FTokens[j++].Text;
        const std::optional<uint32_t> bits = TBitsEvaluator(expansion).Run();
        if (!bits) return std::nullopt;
        leaf.Name = token.Macro;
        leaf.Value = *bits;
        leaf.End = token.Offset + token.Length;
        FAt = j;
        return leaf;
    }

    const rc::TTokenPlaces& FTokens;
    size_t FAt = 0;
};

} // namespace

// The parsed tree of a style value, or nullopt where it is not of the form TStyleParser reads.
std::optional<TStyleNode> ParseStyle(const rc::TValuePlace& Value) { return TStyleParser(Value).Run(); }

// The bits a node gives. A leaf gives its NewNumber where set, else its Value; a NOT sets no bits
// and clears its Value's bits through NotMask. In a group, items marked Out are skipped, items
// joined by + are added into one term, and | starts a new term. Terms apply left to right, each
// clearing its NotMask bits from what came before and then setting its Value. Example: 1 | 2 | NOT
// C, with C giving 1, goes 1, then 3, then 3 with bit 1 cleared: Value 2, NotMask 1. + adds rather
// than ORs, so 1 + 1 gives 2.
TStyleBits Evaluate(const TStyleNode& Node)
{
    if (Node.Kind == TStyleNode::Leaf) return {Node.NewNumber.value_or(Node.Value), 0};
    if (Node.Kind == TStyleNode::Not) return {0, Node.Value};
    std::vector<TStyleBits> ors;
    bool first = true;
    for (size_t i = 0; i < Node.Items.size(); ++i) {
        if (Node.Items[i].Out) continue;
        const TStyleBits item = Evaluate(Node.Items[i]);
        // Between two kept items stays the operator before the later one.
        if (first || Node.Ops[i] == QLatin1Char('|')) {
            ors.push_back(item);
        } else {
            ors.back().Value += item.Value;
            ors.back().NotMask |= item.NotMask;
        }
        first = false;
    }
    TStyleBits result;
    for (const TStyleBits& item : ors) {
        result.Value = (result.Value & ~item.NotMask) | item.Value;
        result.NotMask |= item.NotMask;
    }
    return result;
}

// True where the node, or any item under it (Out ones included), carries a macro's name.
bool HasNames(const TStyleNode& Node)
{
    if (!Node.Name.isEmpty()) return true;
    for (const TStyleNode& item : Node.Items)
        if (HasNames(item)) return true;
    return false;
}

} // namespace rctokens
