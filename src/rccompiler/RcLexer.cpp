/*
 * Turns text into C tokens for the compiler, reading through a position that may run past the
 * current text, in which case a refill callback is asked for a longer text. Identifiers, numbers,
 * strings and punctuators that contain no backslash are cut as slices straight from the text.
 * Anything else goes through Peek and Take, which step over backslash-newline splices and count
 * the lines they join. Read then marks a token whose length differs from its text, so Offset and
 * Length are only kept for tokens that are one run of the text. Texts may be shared through a
 * TTokenTexts table, which keeps one copy of each short text.
 */
#include "RcLexer.h"

namespace rc {

namespace {

// ASCII letters, digits and the underscore.
bool IsAsciiIdentChar(char16_t C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_';
}
// Below 128 only ASCII letters and the underscore may start a name; above, any Unicode letter may.
bool IsIdentStart(QChar C)
{
    return C.unicode() < 128 ? IsAsciiIdentChar(C.unicode()) && !(C >= u'0' && C <= u'9') : C.isLetter();
}
bool IsIdentChar(QChar C) { return C.unicode() < 128 ? IsAsciiIdentChar(C.unicode()) : C.isLetterOrNumber(); }
bool IsDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }
bool IsLineEnd(QChar C) { return C == QLatin1Char('\n') || C == QLatin1Char('\r'); }

// The only two-character punctuators; every other punctuator is one character.
const char* const TwoCharPuncts[] = {"##", "&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};

} // namespace

// Texts longer than MaxLength are copied each time. Single ASCII characters are cached under their
// code. Other texts are looked up by a key that views the caller's slice.
QString TTokenTexts::Text(QStringView Slice)
{
    if (Slice.size() > MaxLength) return Slice.toString();
    if (Slice.size() == 1 && Slice[0].unicode() < 128) {
        QString& single = FSingle[Slice[0].unicode()];
        if (single.isNull()) single = Slice.toString();
        return single;
    }
    const TKey key(Slice);
    const auto found = FTexts.find(key);
    if (found != FTexts.end()) return found->second;
    QString text = Slice.toString();
    // The stored key views the new string's data, which the stored value shares, not the lexer's
    // text, so the key stays valid after the lexer moves on.
    TKey own(text);
    FTexts.emplace(own, text);
    return text;
}

// With no table set, each token owns its own copy.
QString TLexer::Slice(qsizetype Start, qsizetype End) const
{
    const QStringView slice = FText.sliced(Start, End - Start);
    return FTexts ? FTexts->Text(slice) : slice.toString();
}

TLexer::TLexer(QStringView Text, int File, int FirstLine) : FText(Text), FFile(File), FLine(FirstLine) {}

bool TLexer::Refill(qsizetype I)
{
    while (I >= FText.size()) {
        if (!FRefill) return false;
        const QStringView more = FRefill();
        if (more.size() <= FText.size()) {
            FRefill = nullptr;
            return false;
        }
        FText = more;
    }
    return true;
}

bool TLexer::IsSpliceAt(qsizetype I)
{
    return Has(I) && FText[I] == QLatin1Char('\\') && IsLineEnd(At(I + 1));
}

// A backslash directly before a line end joins the lines.
void TLexer::SkipSplices()
{
    // Fast exit when the current character cannot start a splice. At the end of the text the loop
    // still runs, so a refill can be asked for.
    if (FPos < FText.size() && FText[FPos] != QLatin1Char('\\')) return;
    while (IsSpliceAt(FPos)) {
        // A backslash before \r\n skips 3 characters, and one before \n or \r skips 2; each splice
        // counts one line.
        FPos += (At(FPos + 1) == QLatin1Char('\r') && At(FPos + 2) == QLatin1Char('\n')) ? 3 : 2;
        ++FLine;
    }
}

// Offset counts characters after splices are removed; splices past the current one are stepped
// over without moving FPos or FLine.
QChar TLexer::Peek(qsizetype Offset)
{
    SkipSplices();
    qsizetype pos = FPos;
    for (qsizetype i = 0; i < Offset; ++i) {
        ++pos;
        while (IsSpliceAt(pos)) pos += (At(pos + 1) == QLatin1Char('\r') && At(pos + 2) == QLatin1Char('\n')) ? 3 : 2;
    }
    return At(pos);
}

// At the end of the text this returns a null QChar and stays put.
QChar TLexer::Take()
{
    SkipSplices();
    const QChar c = At(FPos);
    if (Has(FPos)) ++FPos;
    return c;
}

// Returns whether any white space or comment was skipped.
bool TLexer::SkipSpaceAndComments(bool& SawNewLine, bool StopAtNewLine)
{
    bool skipped = false;
    for (;;) {
        // Blanks are skipped in one run, stopping before a backslash so that a splice is handled
        // by Peek.
        const qsizetype blanks = PlainRun(FPos, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
        if (blanks > FPos) {
            FPos = blanks;
            skipped = true;
        }
        const QChar c = Peek();
        // Checked after Peek, because Peek may have moved FPos past a splice at the end of the
        // text.
        if (!Has(FPos)) return skipped;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (StopAtNewLine) return skipped;
            Take();
            if (c == QLatin1Char('\r') && Peek() == QLatin1Char('\n')) Take();
            ++FLine;
            SawNewLine = true;
            skipped = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f') ||
                   c == QLatin1Char('\v') || c == QChar(0x1A) || c == QChar(0xFEFF)) {
            // Form feed, vertical tab, 0x1A and the byte order mark count as space.
            Take();
            skipped = true;
        } else if (c == QLatin1Char('/') && Peek(1) == QLatin1Char('/')) {
            for (;;) {
                // A run up to the line end or a backslash; Peek joins a spliced line into the
                // comment, while a lone backslash is simply taken.
                FPos = PlainRun(FPos, [](QChar d) { return !IsLineEnd(d); });
                if (!Has(FPos) || IsLineEnd(Peek())) break;
                Take();
            }
            skipped = true;
        } else if (c == QLatin1Char('/') && Peek(1) == QLatin1Char('*')) {
            Take();
            Take();
            bool closed = false;
            while (Has(FPos)) {
                const QChar d = Take();
                if (d == QLatin1Char('*') && Peek() == QLatin1Char('/')) {
                    Take();
                    closed = true;
                    break;
                }
                // \r\n counts once: the \r is skipped here and its \n is counted.
                if (d == QLatin1Char('\n') || (d == QLatin1Char('\r') && Peek() != QLatin1Char('\n'))) {
                    ++FLine;
                    SawNewLine = true;
                }
            }
            if (!closed) FUnterminatedComment = true;
            skipped = true;
        } else {
            return skipped;
        }
    }
}

TToken TLexer::Next() { return Read(false); }

TToken TLexer::NextOnLine() { return Read(true); }

TToken TLexer::Read(bool StopAtNewLine)
{
    TToken token = ReadToken(StopAtNewLine);
    // End tokens keep the default Offset and Length.
    if (token.Kind != TTokenKind::End) token.Length = int(FPos - token.Offset);
    // A token with a line splice inside is not one run of the text.
    if (token.Length != token.Text.size()) {
        token.Offset = -1;
        token.Length = 0;
    }
    return token;
}

TToken TLexer::ReadToken(bool StopAtNewLine)
{
    FUnterminated = false;
    FUnterminatedComment = false;
    bool newLine = false;
    const bool space = SkipSpaceAndComments(newLine, StopAtNewLine);
    TToken token;
    token.File = FFile;
    token.Line = FLine;
    token.SpaceBefore = space;
    // A token is a line start if the previous Read stopped at a line end or a line end was skipped
    // now.
    token.LineStart = FAtLineStart || newLine;
    if (!Has(FPos) || (StopAtNewLine && IsLineEnd(Peek()))) {
        // A line end inside a block comment makes the next token a line start, even though this
        // call returns End.
        if (newLine) FAtLineStart = true;
        return token;
    }
    FAtLineStart = false;
    token.Offset = int(FPos);

    // Most identifiers hold no splice: one slice of the text.
    if (IsIdentStart(FText[FPos])) {
        const qsizetype start = FPos;
        const qsizetype run = PlainRun(start + 1, IsIdentChar);
        const QChar after = At(run);
        const bool widePrefix = run == start + 1 && (FText[start] == QLatin1Char('L') || FText[start] == QLatin1Char('l')) &&
                                (after == QLatin1Char('"') || after == QLatin1Char('\''));
        if (!widePrefix && after != QLatin1Char('\\')) {
            token.Kind = TTokenKind::Identifier;
            token.Text = Slice(start, run);
            FPos = run;
            return token;
        }
    }
    // Numbers and literals without a backslash, and punctuators, are slices of the text too.
    {
        const qsizetype start = FPos;
        const QChar first = FText[start];
        qsizetype end = -1;
        TTokenKind kind = TTokenKind::Other;
        if (IsDigit(first)) {
            end = PlainRun(start + 1, [](QChar d) { return IsIdentChar(d) || d == QLatin1Char('.'); });
            // last is the run's final character. In "1e+5" the run stops at '+' after 'e', so the
            // general path reads the sign; "1+2" yields the token "1".
            const QChar last = FText[end - 1];
            const QChar after = At(end);
            // An exponent's sign, or a splice: the general path below.
            if (after == QLatin1Char('\\') || after == QLatin1Char('+') || after == QLatin1Char('-'))
                if (after == QLatin1Char('\\') || last == QLatin1Char('e') || last == QLatin1Char('E') ||
                    last == QLatin1Char('p') || last == QLatin1Char('P'))
                    end = -1;
            kind = TTokenKind::Number;
        } else if (first == QLatin1Char('"')) {
            end = PlainRun(start + 1, [](QChar d) { return d != QLatin1Char('"') && !IsLineEnd(d); });
            // A string with a backslash, or one that meets the line end first, is read by the
            // general path.
            end = At(end) == QLatin1Char('"') ? end + 1 : -1;
            kind = TTokenKind::String;
        } else if (first.unicode() < 128 && QStringView(u"(){},;+-*~!<>=?:#[]|&%^").contains(first) &&
                   At(start + 1) != QLatin1Char('\\')) {
            // Only when the next character is not a backslash; '/', '.' and the quote ' are left
            // to the general path.
            end = start + 1;
            const QChar d = At(end);
            for (const char* two : TwoCharPuncts)
                if (first == QLatin1Char(two[0]) && d == QLatin1Char(two[1])) ++end;
            kind = TTokenKind::Punct;
        }
        if (end > start) {
            token.Kind = kind;
            token.Text = Slice(start, end);
            FPos = end;
            return token;
        }
    }
    // The general path builds the text through Take, so splices drop out of it.
    QString text;
    const QChar c = Take();
    text += c;
    const bool wide = (c == QLatin1Char('L') || c == QLatin1Char('l')) &&
                      (Peek() == QLatin1Char('"') || Peek() == QLatin1Char('\''));
    if (wide || c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        const QChar quote = wide ? Take() : c;
        if (wide) text += quote;
        token.Kind = quote == QLatin1Char('"') ? TTokenKind::String : TTokenKind::CharLit;
        for (;;) {
            const QChar d = Peek();
            // The line end is left unread and the literal is flagged unterminated.
            if (!Has(FPos) || IsLineEnd(d)) {
                FUnterminated = true;
                break;
            }
            text += Take();
            if (d == quote) break;
            // An escape takes its next character, so an escaped quote does not close the literal;
            // a line end is never taken.
            if (d == QLatin1Char('\\') && Has(FPos) && !IsLineEnd(Peek())) text += Take();
            const qsizetype run = PlainRun(FPos, [quote](QChar e) { return e != quote && !IsLineEnd(e); });
            text += FText.mid(FPos, run - FPos);
            FPos = run;
        }
    } else if (IsIdentStart(c)) {
        token.Kind = TTokenKind::Identifier;
        for (;;) {
            const qsizetype run = PlainRun(FPos, IsIdentChar);
            text += FText.mid(FPos, run - FPos);
            FPos = run;
            if (!IsIdentChar(Peek())) break;
            text += Take();
        }
    } else if (IsDigit(c) || (c == QLatin1Char('.') && IsDigit(Peek()))) {
        token.Kind = TTokenKind::Number;
        // In hex, 'e' is a digit, so a sign after it is not an exponent: "0x1e+2" reads as "0x1e",
        // "+", "2".
        const bool hex = c == QLatin1Char('0') && (Peek() == QLatin1Char('x') || Peek() == QLatin1Char('X'));
        for (;;) {
            const QChar d = Peek();
            const QChar last = text.back();
            if ((d == QLatin1Char('+') || d == QLatin1Char('-')) && !hex &&
                (last == QLatin1Char('e') || last == QLatin1Char('E') || last == QLatin1Char('p') ||
                 last == QLatin1Char('P'))) {
                text += Take();
            } else if (IsIdentChar(d) || d == QLatin1Char('.')) {
                text += Take();
            } else {
                break;
            }
        }
    } else if (QStringView(u"(){},;+-*/%|&^~!<>=?:#[].").contains(c)) {
        token.Kind = TTokenKind::Punct;
        const QChar d = Peek();
        for (const char* two : TwoCharPuncts) {
            if (c == QLatin1Char(two[0]) && d == QLatin1Char(two[1])) {
                text += Take();
                break;
            }
        }
    } else {
        // Any other character is one Other token.
        token.Kind = TTokenKind::Other;
    }
    token.Text = std::move(text);
    return token;
}

QString TLexer::RestOfLine()
{
    // Splices are joined, and comments are kept as written.
    QString text;
    while (Has(FPos) && !IsLineEnd(Peek())) text += Take();
    return text;
}

void TLexer::SkipLine()
{
    // Comments still count: a block comment may hide the line end.
    for (;;) {
        // The loop stops before the line end; the next Next skips it and marks the following token
        // as a line start.
        const TToken token = NextOnLine();
        if (token.Kind == TTokenKind::End) break;
    }
}

TTokens Tokenize(QStringView Text, int File)
{
    // No refill and no texts table: each token holds its own text.
    TLexer lexer(Text, File);
    TTokens tokens;
    for (;;) {
        TToken token = lexer.Next();
        if (token.Kind == TTokenKind::End) break;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

} // namespace rc
