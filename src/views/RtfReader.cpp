/*
 * Turns RTF bytes into paragraphs of formatted runs in one pass, then puts them into a
 * QTextDocument. Read walks the bytes: braces push and pop a stack of TState, backslashes go to
 * ControlWord or ControlSymbol, and other bytes gather in FBytes until a change of state flushes
 * them through a code page into the last paragraph's runs. The font and colour tables fill FFonts
 * and FColors, which CharFormat later consults. Build turns a range of FParagraphs into blocks and
 * text through one cursor; Read must finish before Count or Build. ReadRtf builds everything at
 * once, while TRtfText keeps the reader so paragraphs can go in by ranges.
 */
#include "RtfReader.h"

#include "platform/CodePages.h"

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// Deeper groups are read as holding no text: a stack of states per byte of input would be unbounded.
const int MaxGroupDepth = 1000;
// Longer parameters are read to their end but keep the value of their first digits.
const int MaxParameterDigits = 10;
// Longer control words are read to their end and match no known word.
const int MaxWordLength = 32;
// 24 half points is 12 points; the cap of 3276 half points is 1638 points, since CharFormat
// divides by 2.
const int DefaultFontSize = 24;  // half points
const int MaxFontSize = 3276;    // half points
// At 15 twips per pixel this cap is 2112 pixels.
const int MaxIndentTwips = 31680; // 22 inches
// 1440 twips per inch divided by 96 pixels gives 15, so \li720 becomes a 48 pixel margin.
const double TwipsPerPixel = 15.0; // at 96 pixels per inch
// Used only when no font charset, \ansicpg, \pc or \pca gave a code page.
const uint32_t FallbackCodePage = 1252;

// Where a group's text goes: the document, the current font's name, the colour table (where only
// ';' matters), or nowhere.
enum TDestination { dsText, dsFontTable, dsColorTable, dsSkip };

enum TWord {
    wdNone,
    // destinations
    wdSkipDestination, wdFontTable, wdColorTable,
    // document
    wdAnsiCodePage, wdPc, wdPca, wdDefaultFont,
    // font and colour tables
    wdFont, wdCharset, wdRed, wdGreen, wdBlue,
    // characters
    wdPar, wdLine, wdTab, wdUnicode, wdUnicodeSkip, wdBin,
    wdEmDash, wdEnDash, wdBullet, wdLQuote, wdRQuote, wdLDblQuote, wdRDblQuote, wdEmSpace, wdEnSpace,
    // character formats
    wdBold, wdItalic, wdUnderline, wdUnderlineNone, wdStrike, wdPlain, wdFontSize, wdForeground, wdBackground,
    // paragraph formats
    wdPard, wdLeft, wdCenter, wdRight, wdJustify, wdLeftIndent, wdRightIndent, wdFirstIndent,
};

// Built on the first call; the keys are case-sensitive, so "\B" matches nothing and is ignored.
const QHash<QByteArray, TWord>& Words()
{
    // Never destroyed: a reading on a worker not waited for at exit may still look words up.
    static const QHash<QByteArray, TWord>& words = *[] {
        auto* made = new QHash<QByteArray, TWord>;
        QHash<QByteArray, TWord>& w = *made;
        // Groups that hold no text of the document.
        for (const char* name : {"stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer",
                                 "footerl", "footerr", "footerf", "footnote", "annotation", "fldinst", "objdata",
                                 "nonshppict", "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl",
                                 "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles",
                                 "generator", "template", "xe", "tc", "txe", "bkmkstart", "bkmkend", "atnid",
                                 "atnauthor", "private", "pgdsctbl"})
            w.insert(name, wdSkipDestination);
        // Several words share a meaning here: \sect, \page and \row end a paragraph like \par,
        // \cell acts as a tab, and \highlight sets the background like \cb.
        const std::pair<const char*, TWord> table[] = {
            {"fonttbl", wdFontTable}, {"colortbl", wdColorTable},
            {"ansicpg", wdAnsiCodePage}, {"pc", wdPc}, {"pca", wdPca}, {"deff", wdDefaultFont},
            {"f", wdFont}, {"fcharset", wdCharset}, {"red", wdRed}, {"green", wdGreen}, {"blue", wdBlue},
            {"par", wdPar}, {"sect", wdPar}, {"page", wdPar}, {"row", wdPar}, {"line", wdLine}, {"tab", wdTab},
            {"cell", wdTab}, {"u", wdUnicode}, {"uc", wdUnicodeSkip}, {"bin", wdBin},
            {"emdash", wdEmDash}, {"endash", wdEnDash}, {"bullet", wdBullet}, {"lquote", wdLQuote},
            {"rquote", wdRQuote}, {"ldblquote", wdLDblQuote}, {"rdblquote", wdRDblQuote},
            {"emspace", wdEmSpace}, {"enspace", wdEnSpace},
            {"b", wdBold}, {"i", wdItalic}, {"ul", wdUnderline}, {"ulnone", wdUnderlineNone},
            {"strike", wdStrike}, {"plain", wdPlain}, {"fs", wdFontSize}, {"cf", wdForeground},
            {"cb", wdBackground}, {"highlight", wdBackground},
            {"pard", wdPard}, {"ql", wdLeft}, {"qc", wdCenter}, {"qr", wdRight}, {"qj", wdJustify},
            {"li", wdLeftIndent}, {"ri", wdRightIndent}, {"fi", wdFirstIndent},
        };
        for (const auto& [name, word] : table) w.insert(name, word);
        return made;
    }();
    return words;
}

// The code page of a font's character set; 0 when the set names none (default, symbol, unknown).
uint32_t CharsetCodePage(int Charset)
{
    // Any charset not listed gives 0, so TextCodePage falls back to the document's code page.
    switch (Charset) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

// The character format a group carries; equality decides whether new text joins the last run or
// starts a new one.
struct TCharProps {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    int FontSize = DefaultFontSize;
    int Font = 0;
    int Foreground = 0; // colour table index; 0 is automatic
    int Background = 0;
    bool operator==(const TCharProps&) const = default;
};

// Indents stay in twips until BlockFormat converts them to pixels.
struct TParaProps {
    Qt::Alignment Alignment = Qt::AlignLeft;
    int LeftIndent = 0; // twips
    int RightIndent = 0;
    int FirstIndent = 0;
};

// One per open group, copied from the enclosing group when opened, so a closing brace restores the
// formats in effect before it.
struct TState {
    TCharProps Char;
    TParaProps Para;
    TDestination Destination = dsText;
    int UnicodeSkip = 1;
};

struct TRun {
    TCharProps Props;
    QString Text;
};

struct TParagraph {
    TParaProps Props;
    std::vector<TRun> Runs;
};

struct TFont {
    QString Name;
    // -1 until \fcharset is given; CharsetCodePage maps it to 0, so such a font takes the
    // document's code page.
    int Charset = -1;
};

class TRtfReader {
public:
    // Starts with one empty paragraph so that FParagraphs.back() is always valid and text before
    // any \par has a place. Only a reference to Rtf is kept, so those bytes must outlive the
    // reader.
    explicit TRtfReader(const QByteArray& Rtf) : FData(Rtf), FSize(Rtf.size()) { FParagraphs.emplace_back(); }
    void Read();
    // The paragraphs the document gets.
    size_t Count() const;
    // Paragraphs From to From + Count - 1 into Document (replacing its content from 0, else after its end);
    // the next paragraph to put.
    size_t Build(QTextDocument& Document, size_t From, size_t Count) const;

private:
    uint8_t Byte(qsizetype Index) const { return static_cast<uint8_t>(FData.at(Index)); }
    // Null outside every group and inside groups beyond the depth cap, so words and text there are
    // dropped.
    TState* State() { return FStack.empty() || FOverflow > 0 ? nullptr : &FStack.back(); }
    void OpenGroup();
    void CloseGroup();
    void ControlSequence();
    void ControlWord();
    void ControlSymbol(char Symbol);
    void Word(TWord Word, bool HasParameter, int Parameter);
    // A byte of text: decoded in the code page of the text it belongs to once the run of bytes ends.
    void TextByte(uint8_t Value);
    // A character not subject to a code page.
    void TextChar(const QString& Text);
    void FlushBytes();
    void AppendText(const QString& Text);
    void FinishFontEntry();
    uint32_t TextCodePage() const;
    QTextCharFormat CharFormat(const TCharProps& Props) const;

    const QByteArray& FData;
    const qsizetype FSize;
    qsizetype FPos = 0;
    std::vector<TState> FStack;
    // Groups opened beyond the depth cap and not closed yet.
    int FOverflow = 0;
    // Characters of a Unicode character's fallback still to skip.
    int64_t FPendingSkip = 0;
    // Text bytes not yet decoded, and the destination they were read in.
    QByteArray FBytes;
    TDestination FBytesDestination = dsText;
    // 0 until \ansicpg, \pc or \pca sets it.
    uint32_t FAnsiCodePage = 0;
    int FDefaultFont = 0;
    std::map<int, TFont> FFonts;
    // The font number whose entry the font table is filling, and the name gathered for it so far.
    int FFontEntry = 0;
    QString FFontName;
    std::vector<QColor> FColors;
    // -1 marks a component not given since the last ';' of the colour table.
    int FRed = -1, FGreen = -1, FBlue = -1;
    std::vector<TParagraph> FParagraphs;
    // The paragraph format when the document's group closed, for the last paragraph.
    TParaProps FLastPara;
};

// Clamps in 64 bits before narrowing, so 5000000000 becomes INT_MAX rather than wrapping.
int ClampInt(int64_t Value, int64_t Low, int64_t High) { return static_cast<int>(std::clamp(Value, Low, High)); }

void TRtfReader::Read()
{
    // Each byte is looked at once: control sequences advance FPos past what they consume, which
    // keeps reading linear.
    while (FPos < FSize) {
        const char c = FData.at(FPos++);
        switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': ControlSequence(); break;
        // Raw line breaks are not paragraph breaks; only an escaped one or \par is.
        case '\r':
        case '\n': break;
        default: TextByte(static_cast<uint8_t>(c));
        }
    }
    // Bytes still pending at the end of the data would otherwise be lost.
    FlushBytes();
    // A document whose group never closed ends with the format in effect.
    FParagraphs.back().Props = FStack.empty() ? FLastPara : FStack.back().Para;
}

// Flushing first decodes pending bytes in the code page of the group they came in. Clearing
// FPendingSkip makes a brace end any fallback.
void TRtfReader::OpenGroup()
{
    FlushBytes();
    FPendingSkip = 0;
    // Past the cap, opens are only counted, and CloseGroup spends its closes on that count before
    // popping real states.
    if (FOverflow > 0 || static_cast<int>(FStack.size()) >= MaxGroupDepth) {
        ++FOverflow;
        return;
    }
    // Text outside every group is no part of the document; the first group starts from the defaults.
    FStack.push_back(FStack.empty() ? TState() : FStack.back());
}

void TRtfReader::CloseGroup()
{
    FlushBytes();
    FPendingSkip = 0;
    if (FOverflow > 0) {
        --FOverflow;
        return;
    }
    if (FStack.empty()) return; // a brace too many
    // The last font entry may lack its ';', so it is finished when the table's group closes.
    if (FStack.back().Destination == dsFontTable) FinishFontEntry();
    // Closing the outermost group keeps its paragraph format for the last paragraph, which no \par
    // gives one.
    if (FStack.size() == 1) FLastPara = FStack.back().Para;
    FStack.pop_back();
}

void TRtfReader::ControlSequence()
{
    // A backslash as the last byte is ignored.
    if (FPos >= FSize) return;
    const char c = FData.at(FPos);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        ControlWord();
    } else {
        ++FPos;
        ControlSymbol(c);
    }
}

// Reads the letters, an optional sign, the digits and one delimiting space, then hands the word to
// Word unless a fallback is being skipped.
void TRtfReader::ControlWord()
{
    QByteArray name;
    while (FPos < FSize) {
        const char c = FData.at(FPos);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
        // At most MaxWordLength + 1 letters are kept, enough to see that a name is too long: a
        // 40-letter word keeps 33 and maps to wdNone.
        if (name.size() <= MaxWordLength) name.append(c);
        ++FPos;
    }
    bool hasParameter = false;
    bool negative = false;
    // A '-' counts only before a digit; otherwise it stays in the data and is read as text.
    if (FPos + 1 < FSize && FData.at(FPos) == '-' && FData.at(FPos + 1) >= '0' && FData.at(FPos + 1) <= '9') {
        negative = true;
        ++FPos;
    }
    int64_t value = 0;
    int digits = 0;
    while (FPos < FSize && FData.at(FPos) >= '0' && FData.at(FPos) <= '9') {
        // Ten digits always fit in 64 bits; later digits are consumed and ignored. \fs99999999999
        // keeps 9999999999, clamps to INT_MAX, and \fs then caps it at MaxFontSize.
        if (digits < MaxParameterDigits) value = value * 10 + (FData.at(FPos) - '0');
        ++digits;
        ++FPos;
    }
    if (digits > 0) hasParameter = true;
    // One space belongs to the word as its delimiter; a second space is text.
    if (FPos < FSize && FData.at(FPos) == ' ') ++FPos;
    const int parameter = ClampInt(negative ? -value : value, INT_MIN, INT_MAX);
    const TWord word = name.size() > MaxWordLength ? wdNone : Words().value(name, wdNone);

    // \bin skips its raw bytes whatever the destination, and the whole of it counts as one
    // fallback character.
    if (word == wdBin) {
        // Raw bytes that may hold braces and backslashes of their own.
        if (hasParameter && parameter > 0) FPos += std::min<qsizetype>(parameter, FSize - FPos);
        if (FPendingSkip > 0) --FPendingSkip;
        return;
    }
    // Pending bytes are decoded before the word can change the font or destination they depend on.
    FlushBytes();
    if (FPendingSkip > 0) {
        // A control word in a fallback counts as one of its characters.
        --FPendingSkip;
        return;
    }
    Word(word, hasParameter, parameter);
}

void TRtfReader::ControlSymbol(char Symbol)
{
    switch (Symbol) {
    // Reads up to two hex digits: \'e9 gives one byte, decoded later through the code page; with
    // no hex digit nothing is added and the next character is read as text.
    case '\'': {
        int value = 0;
        int digits = 0;
        while (digits < 2 && FPos < FSize) {
            const char c = FData.at(FPos);
            int v;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            else break;
            value = value * 16 + v;
            ++digits;
            ++FPos;
        }
        if (digits > 0) TextByte(static_cast<uint8_t>(value));
        return;
    }
    // Escaped braces and backslashes are plain text bytes.
    case '\\':
    case '{':
    case '}': TextByte(static_cast<uint8_t>(Symbol)); return;
    // An escaped line break ends a paragraph, unless it is taken as a fallback character.
    case '\r':
    case '\n':
        FlushBytes();
        if (FPendingSkip > 0) --FPendingSkip;
        else Word(wdPar, false, 0);
        return;
    // An escaped space is a space: hand-written documents use it after a control word.
    case ' ': TextByte(' '); return;
    // Escaped '~', '-' and '_' give a no-break space, a soft hyphen and a non-breaking hyphen.
    case '~': TextChar(QString(QChar(0x00A0))); return;
    case '-': TextChar(QString(QChar(0x00AD))); return;
    case '_': TextChar(QString(QChar(0x2011))); return;
    // Marks the whole group as skipped, even one whose destination word is known, since Word
    // ignores every word in a skipped group.
    case '*':
        FlushBytes();
        if (FPendingSkip > 0) --FPendingSkip;
        else if (TState* state = State()) state->Destination = dsSkip;
        return;
    // Any other symbol adds nothing but still counts as one fallback character.
    default:
        FlushBytes();
        if (FPendingSkip > 0) --FPendingSkip;
        return;
    }
}

void TRtfReader::Word(TWord Word, bool HasParameter, int Parameter)
{
    TState* state = State();
    // Nothing acts inside a skipped group, beyond the depth cap, or for an unknown word.
    if (!state || state->Destination == dsSkip || Word == wdNone) return;
    // A toggle is on without a parameter or with a nonzero one: \b turns bold on and \b0 off.
    const bool on = !HasParameter || Parameter != 0;
    TCharProps& chars = state->Char;
    TParaProps& para = state->Para;
    switch (Word) {
    // Destinations change only the current group's state, so its closing brace returns to the
    // enclosing destination.
    case wdSkipDestination: state->Destination = dsSkip; return;
    case wdFontTable: state->Destination = dsFontTable; return;
    case wdColorTable:
        state->Destination = dsColorTable;
        FRed = FGreen = FBlue = -1;
        return;
    case wdAnsiCodePage:
        // A code page not known to the platform is ignored.
        if (HasParameter && Parameter > 0 && IsValidCodePage(static_cast<uint32_t>(Parameter)))
            FAnsiCodePage = static_cast<uint32_t>(Parameter);
        return;
    // \pc and \pca apply only while no code page is set, so they never override an earlier
    // \ansicpg.
    case wdPc: if (!FAnsiCodePage) FAnsiCodePage = 437; return;
    case wdPca: if (!FAnsiCodePage) FAnsiCodePage = 850; return;
    case wdDefaultFont:
        FDefaultFont = Parameter;
        chars.Font = Parameter;
        return;
    case wdUnicodeSkip: state->UnicodeSkip = std::max(0, Parameter); return;
    case wdUnicode: {
        int64_t code = Parameter;
        if (code < 0) code += 65536;
        if (code < 0 || code > 0x10FFFF) code = 0xFFFD;
        if (code > 0) {
            const char32_t ucs4 = static_cast<char32_t>(code);
            TextChar(code <= 0xFFFF ? QString(QChar(static_cast<char16_t>(code))) : QString::fromUcs4(&ucs4, 1));
        }
        // The fallback skip starts after the character is added, so the character itself is kept.
        FPendingSkip = state->UnicodeSkip;
        return;
    }
    default: break;
    }

    // Inside the font table only \f and \fcharset matter; formats and other words are ignored.
    if (state->Destination == dsFontTable) {
        if (Word == wdFont) {
            // A new \f finishes the previous entry's name and starts this one empty.
            FinishFontEntry();
            FFontEntry = Parameter;
            FFonts[FFontEntry] = TFont();
        } else if (Word == wdCharset) {
            // A \fcharset before any \f goes to entry 0, created here if needed.
            FFonts[FFontEntry].Charset = Parameter;
        }
        return;
    }
    if (state->Destination == dsColorTable) {
        // Components are clamped to 0..255; the colour itself is stored at the next ';' in
        // TextByte.
        const int component = ClampInt(Parameter, 0, 255);
        if (Word == wdRed) FRed = component;
        else if (Word == wdGreen) FGreen = component;
        else if (Word == wdBlue) FBlue = component;
        return;
    }

    switch (Word) {
    // The finished paragraph takes the format in effect at its \par; the new paragraph gets its
    // own when it ends.
    case wdPar:
        FParagraphs.back().Props = para;
        FParagraphs.emplace_back();
        return;
    case wdLine: TextChar(QString(QChar::LineSeparator)); return;
    case wdTab: TextChar(QStringLiteral("\t")); return;
    case wdEmDash: TextChar(QString(QChar(0x2014))); return;
    case wdEnDash: TextChar(QString(QChar(0x2013))); return;
    case wdBullet: TextChar(QString(QChar(0x2022))); return;
    case wdLQuote: TextChar(QString(QChar(0x2018))); return;
    case wdRQuote: TextChar(QString(QChar(0x2019))); return;
    case wdLDblQuote: TextChar(QString(QChar(0x201C))); return;
    case wdRDblQuote: TextChar(QString(QChar(0x201D))); return;
    case wdEmSpace: TextChar(QString(QChar(0x2003))); return;
    case wdEnSpace: TextChar(QString(QChar(0x2002))); return;
    case wdBold: chars.Bold = on; return;
    case wdItalic: chars.Italic = on; return;
    case wdUnderline: chars.Underline = on; return;
    case wdUnderlineNone: chars.Underline = false; return;
    case wdStrike: chars.Strike = on; return;
    // \plain clears every character format but keeps the default font from \deff.
    case wdPlain:
        chars = TCharProps();
        chars.Font = FDefaultFont;
        return;
    // A missing or non-positive size gives the default; a larger one than MaxFontSize is capped.
    case wdFontSize: chars.FontSize = HasParameter && Parameter > 0 ? std::min(Parameter, MaxFontSize) : DefaultFontSize; return;
    case wdFont: chars.Font = Parameter; return;
    case wdForeground: chars.Foreground = Parameter; return;
    case wdBackground: chars.Background = Parameter; return;
    case wdPard: para = TParaProps(); return;
    case wdLeft: para.Alignment = Qt::AlignLeft; return;
    case wdCenter: para.Alignment = Qt::AlignHCenter; return;
    case wdRight: para.Alignment = Qt::AlignRight; return;
    case wdJustify: para.Alignment = Qt::AlignJustify; return;
    // Indents are clamped; only the first-line indent may be negative, for a hanging indent.
    case wdLeftIndent: para.LeftIndent = ClampInt(Parameter, 0, MaxIndentTwips); return;
    case wdRightIndent: para.RightIndent = ClampInt(Parameter, 0, MaxIndentTwips); return;
    case wdFirstIndent: para.FirstIndent = ClampInt(Parameter, -MaxIndentTwips, MaxIndentTwips); return;
    default: return;
    }
}

void TRtfReader::TextByte(uint8_t Value)
{
    // Each byte, including one from \'hh, counts as one fallback character.
    if (FPendingSkip > 0) {
        --FPendingSkip;
        return;
    }
    TState* state = State();
    if (!state) return;
    switch (state->Destination) {
    case dsColorTable:
        // A ';' ends a colour entry: with no component given it is an invalid colour, the
        // automatic one; missing components are 0, so "\red255;" gives (255, 0, 0).
        if (Value == ';') {
            FColors.push_back(FRed < 0 && FGreen < 0 && FBlue < 0
                                  ? QColor()
                                  : QColor(std::max(FRed, 0), std::max(FGreen, 0), std::max(FBlue, 0)));
            FRed = FGreen = FBlue = -1;
        }
        return;
    case dsFontTable:
        if (Value == ';') {
            FinishFontEntry();
            return;
        }
        break;
    case dsText: break;
    case dsSkip: return;
    }
    // NUL and control bytes other than tab are dropped.
    if (Value == 0) return;
    if (Value < 0x20 && Value != '\t') return;
    FBytes.append(static_cast<char>(Value));
    // Recorded so FlushBytes knows whether the run is document text or a font name.
    FBytesDestination = state->Destination;
}

void TRtfReader::TextChar(const QString& Text)
{
    // Flushing first keeps pending bytes ahead of this character.
    FlushBytes();
    if (FPendingSkip > 0) {
        --FPendingSkip;
        return;
    }
    const TState* state = State();
    if (!state) return;
    if (state->Destination == dsText) AppendText(Text);
    else if (state->Destination == dsFontTable) FFontName += Text;
}

// Document text uses the code page of the current group's font charset if it is valid; otherwise,
// and for font names, the document's code page is used, then FallbackCodePage. It reads the state
// at flush time, which is why each state change flushes first.
uint32_t TRtfReader::TextCodePage() const
{
    if (!FStack.empty() && FBytesDestination == dsText) {
        const auto font = FFonts.find(FStack.back().Char.Font);
        if (font != FFonts.end()) {
            const uint32_t codePage = CharsetCodePage(font->second.Charset);
            if (codePage && IsValidCodePage(codePage)) return codePage;
        }
    }
    return FAnsiCodePage ? FAnsiCodePage : FallbackCodePage;
}

void TRtfReader::FlushBytes()
{
    if (FBytes.isEmpty()) return;
    // The whole run is decoded at once, so a double-byte character written as two \'hh escapes
    // becomes one character.
    const QString text = CodePageToUnicode(FBytes, TextCodePage());
    FBytes.clear();
    if (FBytesDestination == dsText) AppendText(text);
    else FFontName += text;
}

void TRtfReader::AppendText(const QString& Text)
{
    // Text read outside every group is dropped.
    if (Text.isEmpty() || FStack.empty()) return;
    const TCharProps& props = FStack.back().Char;
    std::vector<TRun>& runs = FParagraphs.back().Runs;
    // Text with the same format as the last run joins it; otherwise it starts a new run.
    if (runs.empty() || !(runs.back().Props == props)) runs.push_back({props, QString()});
    runs.back().Text += Text;
}

void TRtfReader::FinishFontEntry()
{
    FlushBytes();
    // An empty name keeps the entry's earlier one; clearing FFontName makes a second call for the
    // same entry harmless.
    const QString name = FFontName.trimmed();
    FFontName.clear();
    if (!name.isEmpty()) FFonts[FFontEntry].Name = name;
}

QTextCharFormat TRtfReader::CharFormat(const TCharProps& Props) const
{
    QTextCharFormat format;
    format.setFontWeight(Props.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(Props.Italic);
    format.setFontUnderline(Props.Underline);
    format.setFontStrikeOut(Props.Strike);
    // Sizes are held in half points, so \fs24 gives 12 points.
    format.setFontPointSize(Props.FontSize / 2.0);
    const auto font = FFonts.find(Props.Font);
    // A font with no name leaves the family unset, so the document's default applies.
    if (font != FFonts.end() && !font->second.Name.isEmpty()) format.setFontFamilies({font->second.Name});
    // Index 0 and indexes past the table give an invalid colour, leaving the document's own colour
    // in place.
    const auto color = [this](int Index) {
        return Index > 0 && static_cast<size_t>(Index) < FColors.size() ? FColors[static_cast<size_t>(Index)] : QColor();
    };
    if (const QColor c = color(Props.Foreground); c.isValid()) format.setForeground(c);
    if (const QColor c = color(Props.Background); c.isValid()) format.setBackground(c);
    return format;
}

QTextBlockFormat BlockFormat(const TParaProps& Props)
{
    QTextBlockFormat format;
    format.setAlignment(Props.Alignment);
    format.setLeftMargin(Props.LeftIndent / TwipsPerPixel);
    format.setRightMargin(Props.RightIndent / TwipsPerPixel);
    format.setTextIndent(Props.FirstIndent / TwipsPerPixel);
    return format;
}

size_t TRtfReader::Count() const
{
    // The mark of the last paragraph is the document's own end.
    size_t count = FParagraphs.size();
    // A trailing \par leaves an empty last paragraph, which is not counted: "{\rtf1 a\par b\par}"
    // stores 3 paragraphs and counts 2. At least 1 is always counted.
    if (count > 1 && FParagraphs.back().Runs.empty()) --count;
    return count;
}

size_t TRtfReader::Build(QTextDocument& Document, size_t From, size_t Count) const
{
    // Putting from 0 replaces the content; undo is switched off while inserting, then restored.
    if (From == 0) Document.clear();
    const bool undo = Document.isUndoRedoEnabled();
    Document.setUndoRedoEnabled(false);
    // At the end without moving there: a move lays out the block it starts from.
    QTextCursor cursor(&Document);
    // characterCount() - 1 is the position before the document's final separator, that is, its
    // end.
    cursor.setPosition(Document.characterCount() - 1);
    // One edit block: outside of one every insertion lays out its paragraph again.
    cursor.beginEditBlock();
    // A Count beyond the paragraphs left is cut to what remains, and the returned end equals
    // Count() once everything is in.
    const size_t end = std::min(this->Count(), From + Count);
    for (size_t i = From; i < end; ++i) {
        const TParagraph& paragraph = FParagraphs[i];
        // Paragraph 0 takes the first block left by clear() rather than inserting one, so the
        // document does not start with an empty block.
        if (i == 0) cursor.setBlockFormat(BlockFormat(paragraph.Props));
        else cursor.insertBlock(BlockFormat(paragraph.Props));
        for (const TRun& run : paragraph.Runs) cursor.insertText(run.Text, CharFormat(run.Props));
    }
    cursor.endEditBlock();
    Document.setUndoRedoEnabled(undo);
    return end;
}

} // namespace

void ReadRtf(const QByteArray& Rtf, QTextDocument& Document)
{
    TRtfReader reader(Rtf);
    reader.Read();
    reader.Build(Document, 0, reader.Count());
}

// The bytes are kept with the reader, which reads them where they are.
struct TRtfText::TRead {
    // Bytes is declared before Reader, so the copy exists before the reader refers to it, and the
    // caller's array need not outlive the object.
    explicit TRead(const QByteArray& Rtf) : Bytes(Rtf), Reader(Bytes) { Reader.Read(); }
    const QByteArray Bytes;
    TRtfReader Reader;
};

// The whole text is read here; PutInto only builds.
TRtfText::TRtfText(const QByteArray& Rtf) : FRead(std::make_unique<TRead>(Rtf)) {}

TRtfText::~TRtfText() = default;

size_t TRtfText::Paragraphs() const { return FRead->Reader.Count(); }

size_t TRtfText::PutInto(QTextDocument& Document, size_t From, size_t Count) const
{
    return FRead->Reader.Build(Document, From, Count);
}
