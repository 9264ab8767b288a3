#include "RcTokenEdits.h"
#include "RcProjectFiles.h"

#include "RcScriptSource.h"
#include "RcTokenWriterSupport.h"
#include "RcValueIndex.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

QHash<uint16_t, TRCTokenWriter>& TokenWriters()
{
    static QHash<uint16_t, TRCTokenWriter> writers;
    return writers;
}

bool IsHexDigit(QChar C)
{
    return (C >= QLatin1Char('0') && C <= QLatin1Char('9')) || (C >= QLatin1Char('a') && C <= QLatin1Char('f')) ||
           (C >= QLatin1Char('A') && C <= QLatin1Char('F'));
}

// Whether Path is a file of the compile (no built-in header) whose text the source holds.
bool TextHeld(const TRCScriptSource& Source, const QString& Path)
{
    return !Path.isEmpty() && !Path.startsWith(QLatin1Char(':')) && Source.Texts.contains(Path);
}

// The escape compilers read for a character no literal may hold as it is; empty for one that may stand.
QString FixedEscape(QChar C)
{
    switch (C.unicode()) {
    case 0: return QStringLiteral("\\0");
    case 7: return QStringLiteral("\\a");
    case 8: return QStringLiteral("\\b");
    case 9: return QStringLiteral("\\t");
    case 10: return QStringLiteral("\\n");
    case 13: return QStringLiteral("\\r");
    case '"': return QStringLiteral("\"\"");
    case '\\': return QStringLiteral("\\\\");
    default: return {};
    }
}

} // namespace

void RegisterRCTokenWriter(uint16_t ResourceType, TRCTokenWriter Writer) { TokenWriters().insert(ResourceType, std::move(Writer)); }
void UnregisterRCTokenWriter(uint16_t ResourceType) { TokenWriters().remove(ResourceType); }

const TRCTokenWriter* FindRCTokenWriter(uint16_t ResourceType)
{
    const auto found = TokenWriters().constFind(ResourceType);
    return found == TokenWriters().cend() ? nullptr : &*found;
}

TRCStatementText::TRCStatementText(const TRCScriptSource& Source, const TRCSourceStatement& Statement, TCustomResourceModule* Module,
                                   std::function<bool(const QString& File)> Writable)
    : FSource(Source), FStatement(Statement), FModule(Module), FWritable(std::move(Writable))
{
}

TRCStatementText::~TRCStatementText() = default;

TCustomResourceItem* TRCStatementText::ReadItem(TCustomResourceItem* Now)
{
    if (!Now) return nullptr;
    for (size_t i = 0; i < FStatement.Made.size() && i < FStatement.ReadData.size(); ++i) {
        // A copy's statement is its original's: the original's data as read is what the copy started from.
        if ((FStatement.Made[i] != Now && !(FCopy && FStatement.Made.size() == 1)) || FStatement.ReadData[i].isEmpty()) continue;
        try {
            TResourceItemPtr item = Now->ClassType()->Create(TResourceIdent(Now->Name()));
            item->SetResourceType(Now->ResourceType());
            item->SetLanguage(Now->Language());
            const QByteArray& data = FStatement.ReadData[i];
            TCustomMemoryStream stream(data.constData(), data.size());
            item->LoadFromStream(stream, data.size());
            item->Decode();
            FReadItems.push_back(std::move(item));
            return FReadItems.back().get();
        } catch (const Exception&) {
            return nullptr;
        }
    }
    return nullptr;
}

const TRCValueIndex& TRCStatementText::Index() const
{
    if (const TRCValueIndex& read = FSource.ValueIndex(); read.Holds(FStatement)) return read;
    if (!FOwnIndex) {
        const TRCSourceStatement* statement = &FStatement;
        FOwnIndex = std::make_unique<TRCValueIndex>(std::span(&statement, 1));
    }
    return *FOwnIndex;
}

const rc::TValuePlace* TRCStatementText::Find(const QString& Field, int Element) const { return Index().Find(FStatement, Field, Element); }

std::vector<const rc::TValuePlace*> TRCStatementText::FindAll(const QString& Field) const
{
    std::vector<const rc::TValuePlace*> values;
    for (const rc::TValuePlace& value : FStatement.Values)
        if (value.Field == Field) values.push_back(&value);
    return values;
}

QString TRCStatementText::FilePath(int File) const
{
    return File >= 0 && size_t(File) < FSource.FilePaths.size() ? FSource.FilePaths[size_t(File)] : QString();
}

std::optional<QString> TRCStatementText::Text(const rc::TTokenPlace& Token) const
{
    return Chars(Token.File, Token.Offset, Token.Offset + Token.Length);
}

std::optional<QString> TRCStatementText::Chars(int File, int Begin, int End) const
{
    const rc::TSourceText* text = FSource.SourceText(File);
    if (!text || Begin < 0) return std::nullopt;
    return text->Text(Begin, End - Begin);
}

std::optional<QString> TRCStatementText::Text(const rc::TValuePlace& Value) const
{
    if (Value.Tokens.empty()) return std::nullopt;
    const rc::TTokenPlace &first = Value.Tokens.front(), &last = Value.Tokens.back();
    for (const rc::TTokenPlace& token : Value.Tokens)
        if (token.File != first.File || token.Offset < 0) return std::nullopt;
    if (last.Offset + last.Length < first.Offset) return std::nullopt;
    return Chars(first.File, first.Offset, last.Offset + last.Length);
}

std::optional<QString> RCLineAt(const rc::TSourceText& Text, int Offset, int* LineStart)
{
    if (Offset < 0) return std::nullopt;
    // Characters around Offset, a line at a time: lines are short, so a window back and forth finds it.
    const auto lineEnd = [&](int At) {
        const QString c = Text.Text(At, 1);
        return c.isEmpty() || c == QLatin1String("\n") || c == QLatin1String("\r");
    };
    int start = Offset, end = Offset;
    while (start > 0 && !lineEnd(start - 1)) --start;
    while (!lineEnd(end)) ++end;
    if (LineStart) *LineStart = start;
    return Text.Text(start, end - start);
}

std::optional<QString> TRCStatementText::LineOf(int File, int Offset, int* LineStart) const
{
    const rc::TSourceText* text = FSource.SourceText(File);
    return text ? RCLineAt(*text, Offset, LineStart) : std::nullopt;
}

int TRCStatementText::CodePageAt(int File, int Offset) const
{
    const rc::TSourceText* text = FSource.SourceText(File);
    return text ? text->CodePageAt(Offset) : 0;
}

bool TRCStatementText::Writable(int File) const
{
    const QString path = FilePath(File);
    return TextHeld(FSource, path) && RCInProjectFolder(path, FSource.ScriptFile) && (!FWritable || FWritable(path));
}

bool TRCStatementText::OutsideProject(int File) const
{
    const QString path = FilePath(File);
    return TextHeld(FSource, path) && !RCInProjectFolder(path, FSource.ScriptFile);
}

QString TRCStatementText::Literal(const QString& Text, int File, int Offset, bool Wide) const
{
    const int codePage = CodePageAt(File, Offset);
    const bool unicodeFile = codePage == 1200 || codePage == 1201;
    // A character the file cannot hold as it is needs a wide literal and a four-digit escape.
    bool wide = Wide;
    const auto held = [&](QChar C) {
        if (C.unicode() < 0x80) return true;
        if (unicodeFile) return !(C.category() == QChar::Other_Control || C.category() == QChar::Other_NotAssigned ||
                                  C.category() == QChar::Other_PrivateUse || C.isSurrogate());
        const std::optional<QByteArray> bytes = rc::EncodeSourceText(QString(C), codePage);
        // A double-byte character whose trail byte is a quote or a backslash would end or escape the
        // literal for a compiler that reads bytes.
        return bytes && !bytes->contains('"') && !bytes->contains('\\');
    };
    for (QChar c : Text)
        if (c.unicode() >= 0x80 && !held(c)) wide = true;
    // Compilers disagree on the code-page bytes of a wide literal in an 8-bit file (one reads them in the
    // file's code page, another byte by byte): there every character above ASCII is escaped.
    const auto kept = [&](QChar C) { return C.unicode() < 0x80 || ((unicodeFile || !wide) && held(C)); };
    QString out = wide ? QStringLiteral("L\"") : QStringLiteral("\"");
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        const QString fixed = FixedEscape(c);
        // "\0" before a digit would read as one octal escape.
        if (c.unicode() == 0 && i + 1 < Text.size() && Text[i + 1].isDigit()) {
            out += wide ? QStringLiteral("\\x0000") : QStringLiteral("\\x00");
        } else if (!fixed.isEmpty()) {
            out += fixed;
        } else if ((c.unicode() < 0x20 || c.unicode() == 0x7F) || !kept(c)) {
            QString escape = wide ? QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                  : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            out += escape;
            // A hex digit after a short escape would join it: write that one escaped too.
            if (!wide && i + 1 < Text.size() && IsHexDigit(Text[i + 1])) {
                out += QStringLiteral("\\x%1").arg(Text[i + 1].unicode(), 2, 16, QLatin1Char('0'));
                ++i;
            }
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

// The string one literal token gives; nullopt for anything else (several tokens, a number).
std::optional<QString> OneLiteralText(const QString& Text, uint32_t CodePage)
{
    const qsizetype start = Text.startsWith(QLatin1Char('L')) || Text.startsWith(QLatin1Char('l')) ? 1 : 0;
    if (Text.size() < start + 2 || Text[start] != QLatin1Char('"') || !Text.endsWith(QLatin1Char('"'))) return std::nullopt;
    for (qsizetype i = start + 1; i < Text.size() - 1; ++i)
        if (Text[i] == QLatin1Char('"') && Text[++i] != QLatin1Char('"')) return std::nullopt;
    return rc::LiteralTokenText(Text, CodePage);
}

// The string a literal token gives, in the code page of where it is written.
std::optional<QString> LiteralOf(const TRCStatementText& Text, const rc::TTokenPlace& Token)
{
    return OneLiteralText(Token.Text, uint32_t(Text.CodePageAt(rctokens::HeldFile(Token), rctokens::HeldOffset(Token))));
}

// Edit remembered as written over a macro's use (its text Use, giving Value), whose #define stands at
// [DefStart, DefEnd) of DefinitionFile.
void NoteWroteOver(TRCTextEdit& Edit, const QString& Use, const QString& Value, const QString& DefinitionFile, int DefStart, int DefEnd)
{
    Edit.WroteOver = Use;
    Edit.WroteOverValue = Value;
    Edit.DefinitionFile = DefinitionFile;
    Edit.DefinitionOffset = DefStart;
    Edit.DefinitionLength = DefEnd - DefStart;
}

} // namespace

QString RCUseAnswer(const QString& Written, uint32_t CodePage)
{
    const QString text = Written.trimmed();
    if (const std::optional<QString> literal = OneLiteralText(text, CodePage)) {
        const qsizetype nul = literal->indexOf(QChar(0));
        return nul >= 0 ? literal->left(nul) : *literal;
    }
    return rctokens::DecimalNumbers(text).value_or(text);
}

std::vector<TRCWrittenOver> CarryWrittenOver(const std::vector<TRCWrittenOver>& Kept, const std::vector<TRCTextEdit>& Edits,
                                             const std::function<bool(const QString& File)>& CRLF, std::vector<TRCTextEdit>& WrittenBack)
{
    // What an edit's text takes of its file: its line ends are the file's.
    const auto written = [&](const TRCTextEdit& Edit) {
        const int size = int(Edit.Text.size());
        return CRLF(Edit.File) ? size : size - int(Edit.Text.count(QStringLiteral("\r\n")));
    };
    // An offset read, where the saved file holds it: moved by every edit before it (text inserted there
    // goes before what starts there).
    const auto moved = [&](const QString& File, int Offset) {
        int by = 0;
        for (const TRCTextEdit& edit : Edits)
            if (edit.File == File && (edit.Length > 0 ? edit.Offset + edit.Length <= Offset : edit.Offset <= Offset))
                by += written(edit) - edit.Length;
        return Offset + by;
    };
    // Whether an edit changes characters of [Offset, Offset + Length) of File, or inserts inside them.
    const auto touches = [&](const TRCTextEdit& Edit, const QString& File, int Offset, int Length) {
        if (Edit.File != File) return false;
        if (Edit.Length > 0) return Edit.Offset < Offset + Length && Offset < Edit.Offset + Edit.Length;
        return Edit.Offset > Offset && Edit.Offset < Offset + Length;
    };
    const auto definitionEdited = [&](const QString& File, int Offset, int Length) {
        return std::any_of(Edits.begin(), Edits.end(), [&](const TRCTextEdit& Edit) { return touches(Edit, File, Offset, Length); });
    };
    std::vector<TRCWrittenOver> carried;
    for (const TRCWrittenOver& kept : Kept) {
        const TRCTextEdit* over = nullptr;
        bool overlaps = definitionEdited(kept.DefinitionFile, kept.DefinitionOffset, kept.DefinitionLength);
        for (const TRCTextEdit& edit : Edits) {
            if (edit.File == kept.File && edit.Offset == kept.Offset && edit.Length == kept.Length) over = &edit;
            else if (touches(edit, kept.File, kept.Offset, kept.Length)) overlaps = true;
        }
        if (over && over->Text == kept.Use) {
            TRCTextEdit back = *over;
            back.Offset = moved(kept.File, kept.Offset);
            back.Length = written(*over);
            back.WroteOver = kept.Written; // what the step undone wrote there, which its redo writes again
            WrittenBack.push_back(std::move(back));
        }
        if (overlaps || (over && (over->Text == kept.Use || over->WroteOverValue))) continue;
        TRCWrittenOver still = kept;
        still.Offset = moved(kept.File, kept.Offset);
        still.DefinitionOffset = moved(kept.DefinitionFile, kept.DefinitionOffset);
        if (over) {
            // Another literal in its place: the use is still what the string read gives back.
            still.Length = written(*over);
            still.Written = over->Text;
        }
        carried.push_back(std::move(still));
    }
    for (const TRCTextEdit& edit : Edits)
        if (edit.WroteOverValue && !definitionEdited(edit.DefinitionFile, edit.DefinitionOffset, edit.DefinitionLength))
            carried.push_back(TRCWrittenOver{edit.File, moved(edit.File, edit.Offset), written(edit), edit.Text, edit.WroteOver,
                                             *edit.WroteOverValue, edit.DefinitionFile, moved(edit.DefinitionFile, edit.DefinitionOffset),
                                             edit.DefinitionLength});
    return carried;
}

bool TRCStatementText::Add(int File, int Offset, int Length, const QString& Given)
{
    if (!Writable(File) || Offset < 0 || Length < 0) return false;
    const rc::TSourceText* source = FSource.SourceText(File);
    qsizetype from = 0, to = 0;
    if (!source || !source->ByteRange(Offset, Length, from, to)) return false;
    const QString path = FilePath(File);
    // A literal that a save wrote over a macro's use, given the string the use gave: the use again.
    QString Text = Given;
    for (const TRCWrittenOver& earlier : FSource.Answers.WrittenOver)
        if (earlier.File == path && earlier.Offset == Offset && earlier.Length == Length && source->Text(Offset, Length) == earlier.Written &&
            OneLiteralText(Given, uint32_t(CodePageAt(File, Offset))) == earlier.Value)
            Text = earlier.Use;
    for (const TRCTextEdit& edit : FEdits) {
        if (edit.File != path) continue;
        const bool same = edit.Offset == Offset && edit.Length == Length;
        if (same && edit.Text == Text) return true; // one definition edited for two of its values alike
        const bool overlaps = Offset < edit.Offset + edit.Length && edit.Offset < Offset + Length;
        if (same || overlaps || (Length == 0 && edit.Length == 0 && edit.Offset == Offset)) return false;
    }
    TRCTextEdit edit;
    edit.File = path;
    edit.Offset = Offset;
    edit.Length = Length;
    edit.Text = Text;
    FEdits.push_back(std::move(edit));
    return true;
}

bool TRCStatementText::Replace(const rc::TValuePlace& Value, const QString& Text)
{
    return ReplaceRun(Value.Tokens.begin(), Value.Tokens.end(), Text);
}

void TRCStatementText::RememberUse(const rc::TTokenPlace* From, const rc::TTokenPlace* To)
{
    if (From == To || std::none_of(From, To, [](const rc::TTokenPlace& Token) { return !Token.Macro.isEmpty(); })) return;
    // The edit made over them (an edit alike already there stands for it).
    const QString path = FilePath(From->File);
    const int length = (To - 1)->Offset + (To - 1)->Length - From->Offset;
    const auto found = std::find_if(FEdits.begin(), FEdits.end(), [&](const TRCTextEdit& Edit) {
        return Edit.File == path && Edit.Offset == From->Offset && Edit.Length == length;
    });
    if (found == FEdits.end()) return;
    TRCTextEdit& edit = *found;
    // One macro's use (its tokens at one place, from one #define): that #define's place is kept with it.
    const rc::TTokenPlace* macro = nullptr;
    int definitionEnd = -1;
    for (const rc::TTokenPlace* token = From; token != To; ++token) {
        if (token->Macro.isEmpty()) continue;
        if (token->DefFile < 0) return;
        if (macro && (macro->DefFile != token->DefFile || macro->Macro != token->Macro || macro->Offset != token->Offset ||
                      token->DefOffset < macro->DefOffset))
            return;
        if (!macro) macro = token;
        definitionEnd = std::max(definitionEnd, token->DefOffset + token->DefLength);
    }
    // What it gave: a string's text, or numbers (a version's parts).
    QString value, numbers;
    bool strings = true;
    for (const rc::TTokenPlace* token = From; token != To; ++token) {
        const std::optional<QString> piece = LiteralOf(*this, *token);
        strings = strings && piece;
        if (piece) value += *piece;
        numbers += token->Text + QLatin1Char(' ');
    }
    if (!strings) {
        const std::optional<QString> given = rctokens::DecimalNumbers(numbers);
        if (!given) return;
        value = *given;
    }
    const std::optional<QString> use = Chars(From->File, From->Offset, From->Offset + length);
    if (use && *use != edit.Text) NoteWroteOver(edit, *use, value, FilePath(macro->DefFile), macro->DefOffset, definitionEnd);
}



bool TRCStatementText::GiveUseBack(const rc::TValuePlace& Value, const QString& Gives)
{
    if (Value.Tokens.empty()) return false;
    const rc::TTokenPlace& first = Value.Tokens.front();
    const rc::TTokenPlace& last = Value.Tokens.back();
    // What the save wrote may name macros (the parts kept of a composed version): its text, read where it
    // stands, tells it.
    for (const rc::TTokenPlace& token : Value.Tokens)
        if (token.Offset < 0 || token.File != first.File) return false;
    const int length = last.Offset + last.Length - first.Offset;
    const rc::TSourceText* source = FSource.SourceText(first.File);
    if (!source || length <= 0) return false;
    const QString path = FilePath(first.File);
    for (const TRCWrittenOver& earlier : FSource.Answers.WrittenOver)
        if (earlier.File == path && earlier.Offset == first.Offset && earlier.Length == length && earlier.Value == Gives &&
            source->Text(first.Offset, length) == earlier.Written)
            return Add(first.File, first.Offset, length, earlier.Use);
    return false;
}

bool TRCStatementText::ReplaceRun(const rc::TTokenPlace* From, const rc::TTokenPlace* To, const QString& Text)
{
    if (From == To) return false;
    for (const rc::TTokenPlace* token = From; token != To; ++token)
        if (token->Composed || token->Offset < 0 || token->File != From->File) return false;
    const rc::TTokenPlace& last = *(To - 1);
    if (last.Offset + last.Length < From->Offset) return false;
    if (!Add(From->File, From->Offset, last.Offset + last.Length - From->Offset, Text)) return false;
    RememberUse(From, To);
    return true;
}

bool TRCStatementText::ReplaceToken(const rc::TTokenPlace& Token, const QString& Text)
{
    if (Token.Composed || !Token.Macro.isEmpty() || Token.Offset < 0) return false;
    return Add(Token.File, Token.Offset, Token.Length, Text);
}

bool TRCStatementText::ReplaceUse(const rc::TTokenPlace& Token, const QString& Text)
{
    if (Token.Composed || Token.Macro.isEmpty() || Token.Offset < 0) return false;
    if (!Add(Token.File, Token.Offset, Token.Length, Text)) return false;
    RememberUse(&Token, &Token + 1);
    return true;
}

bool TRCStatementText::ReplaceComposedUse(const rc::TValuePlace& Value, const QString& Text)
{
    if (Value.Tokens.empty()) return false;
    const rc::TTokenPlace& use = Value.Tokens.front();
    int definitionFile = -1, definitionStart = -1, definitionEnd = -1;
    bool composed = false;
    QString gave;
    for (const rc::TTokenPlace& token : Value.Tokens) {
        if (token.Macro != use.Macro || token.Macro.isEmpty() || token.File != use.File || token.Offset != use.Offset || token.Offset < 0 ||
            token.Length != use.Length)
            return false;
        composed = composed || token.Composed;
        const std::optional<QString> piece = LiteralOf(*this, token);
        if (!piece) return false;
        gave += *piece;
        // The string macro's own #define (a stringized part's is that part's, which may stand elsewhere).
        if (token.DefFile < 0 || token.Composed) continue;
        if (definitionFile >= 0 && token.DefFile != definitionFile) return false;
        definitionFile = token.DefFile;
        definitionStart = definitionStart < 0 ? token.DefOffset : std::min(definitionStart, token.DefOffset);
        definitionEnd = std::max(definitionEnd, token.DefOffset + token.DefLength);
    }
    if (!composed) return false;
    const std::optional<QString> written = this->Text(use);
    if (!written || !Add(use.File, use.Offset, use.Length, Text)) return false;
    // The use remembered with what it gave, so that the value given back later writes it back.
    if (definitionFile >= 0) NoteWroteOver(FEdits.back(), *written, gave, FilePath(definitionFile), definitionStart, definitionEnd);
    return true;
}

const std::vector<const rc::TValuePlace*>& TRCStatementText::DefinitionUsers(const rc::TTokenPlace& Token) const
{
    return FSource.DefinitionUsers(Token.DefFile, Token.DefOffset);
}

bool TRCStatementText::ReplaceDefinition(const rc::TTokenPlace& Token, const QString& Text)
{
    if (Token.Composed || Token.DefFile < 0 || Token.DefOffset < 0) return false;
    if (FCopy) {
        // A copy's value goes where it names a macro whose whole body is this token; any other would
        // change what the original's statement says too.
        int start = 0;
        const std::optional<QString> line = LineOf(Token.DefFile, Token.DefOffset, &start);
        static const QRegularExpression head(QStringLiteral("^\\s*#\\s*define\\s+(\\w+)\\s+$"));
        static const QRegularExpression tail(QStringLiteral("^\\s*(//.*|/\\*.*)?$"));
        if (!line || Token.DefOffset - start < 0 || Token.DefOffset - start + Token.DefLength > line->size()) return false;
        const QRegularExpressionMatch name = head.match(line->left(Token.DefOffset - start));
        if (!name.hasMatch() || name.captured(1) != Token.Macro || !tail.match(line->mid(Token.DefOffset - start + Token.DefLength)).hasMatch())
            return false;
        return ReplaceUse(Token, Text);
    }
    return Add(Token.DefFile, Token.DefOffset, Token.DefLength, Text);
}

bool TRCStatementText::Insert(int File, int Offset, const QString& Text) { return Add(File, Offset, 0, Text); }

bool TRCStatementText::Remove(int File, int Offset, int Length) { return Length > 0 && Add(File, Offset, Length, QString()); }
