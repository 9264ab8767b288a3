// Pieces the token writers share: a value's text replaced as the script spells it (numbers by RcNumbers),
// runs of option keywords kept in their order, and whole entry lines inserted
// or removed as their neighbours are indented.
#pragma once

#include "kinds/rcwriter/RcNumbers.h"
#include "kinds/rcwriter/RcTokenEdits.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TResourceSymbol;

namespace rctokens {

// C or RC text as a compiler reads it: each comment outside string and character literals one blank, a //
// comment left out to its line's end; Literals: each literal one blank too; KeepColumns: each character of a
// comment a blank instead (line ends stay), so that the code keeps the text's offsets. InComment tells whether
// the text starts inside a block comment and becomes whether it ends inside one; FirstComment, where given,
// gets where the first comment that starts in the text starts (-1: none).
QString CodeOf(QStringView Text, bool& InComment, bool Literals = false, qsizetype* FirstComment = nullptr, bool KeepColumns = false);
// Whether Text holds blanks and comments alone, every block comment closed in it.
bool OnlyComments(QStringView Text);

// Whether a token is a string literal ("..", L".."), and whether a wide one.
bool IsStringLiteral(const QString& Token);
bool IsWideLiteral(const QString& Token);

// Where a token's text is written: its #define for a macro's token, else the source.
int HeldFile(const rc::TTokenPlace& Token);
int HeldOffset(const rc::TTokenPlace& Token);

// The text a literal token gives, read in the code page of the place that writes it.
std::optional<QString> LiteralText(const TRCStatementText& Text, const rc::TTokenPlace& Token);
// The texts of a value's literals joined, as the compiler joins adjacent ones; nullopt where a token is none.
std::optional<QString> LiteralsText(const TRCStatementText& Text, const rc::TValuePlace& Value);

// A version's part (0 the most significant).
inline uint16_t VersionPart(uint64_t Version, int Part) { return uint16_t(Version >> (16 * (3 - Part))); }
// Each part of the versions (FILEVERSION and PRODUCTVERSION, or Field alone) that a statement's Values give
// by one token (the value that took effect: the last), in order: the version's field, the part, its token.
struct TVersionPartToken {
    QString Field;
    int Part = 0;
    const rc::TTokenPlace* Token = nullptr;
};
std::vector<TVersionPartToken> VersionPartTokens(const std::vector<rc::TValuePlace>& Values, const QString& Field = {});
std::vector<TVersionPartToken> VersionPartTokens(const TRCStatementText& Text, const QString& Field = {});
// The token of Field's part Part alone; nullptr where no one token gives it.
const rc::TTokenPlace* VersionPartToken(const TRCStatementText& Text, const QString& Field, int Part);

// A string value (every token a literal of the source, or one macro) replaced by Text spelled for the
// file and code page where it is written: a macro that gives this element alone at its #define (in a
// file the program writes), one that gives other values too where this value uses it.
bool ReplaceText(TRCStatementText& Text, const rc::TValuePlace& Value, const QString& NewText, int Element);

// A string value of adjacent literals around one macro's use ("About " PROD_NAME): the macro's token and the
// texts of the literals before and after it. Placed: every token also stands where it was read, in the
// value's first file, and the macro has a #define.
struct TMacroAmongLiterals {
    const rc::TTokenPlace* Macro = nullptr;
    QString Before, After;
    // What the macro gives in Now where Now keeps the literals around it; nullopt where it does not.
    std::optional<QString> PartOf(const QString& Now) const;
};
// Nullopt where Value is not of that form.
std::optional<TMacroAmongLiterals> MacroAmongLiterals(const TRCStatementText& Text, const rc::TValuePlace& Value, bool Placed);

// A string value of literals around one macro ("About " PROD_NAME) made to read NewText by its tokens: the
// macro's #define where the literals stay and the definition may take the new part (it gives this value
// alone, or every other value it gives took it), else the literals around the text the definition now
// gives. Nullopt where the value has another form; false where it cannot be written so.
std::optional<bool> ReplaceAroundMacro(TRCStatementText& Text, const rc::TValuePlace& Value, const QString& NewText, int Element);

// An ID value: Symbol when the element is bound to one (unchanged when the source names it already),
// else the number (unchanged when the value read is the same), spelled as the source spelled it.
bool ReplaceId(TRCStatementText& Text, const rc::TValuePlace* Value, const QString& Symbol, uint32_t NewValue,
               uint32_t ReadValue);

// A run of keywords made to say Words (upper case): the words it has that stay keep their place and
// the separators between them, missing ones go at its end with the separator it uses. Where the run
// was empty, After is the value the keywords follow (", " and the words are put after it); where Words
// is empty, the run and the separator before it go.
bool ReplaceKeywords(TRCStatementText& Text, const rc::TValuePlace* Run, const rc::TValuePlace& After, const QStringList& Words);

// The macro the one token of each read entry's value Field names (empty where none), by entry: whether
// the symbol an entry is bound to now is the one the script names there.
std::vector<QString> MacroByEntry(const TRCStatementText& Text, const QString& Field, int Count);

// Item's statement written by its kind's token writer: first the resource's own name token where the item
// is named otherwise now (a number, or a symbol); false where either cannot be written, the writer's
// exception included.
bool WriteItemTokens(TCustomResourceItem* Item, TRCStatementText& Text, const TRCTokenWriter& Writer);

// Whether the script's compile knows Symbol: it comes from a file the script includes (a list of names the
// program carries is included only once the script names it, which a kept script never does by itself).
bool DefinedForScript(const TResourceSymbol* Symbol);

// What replaces Line's characters [At, At + Length) so that they read New and the next token keeps its column:
// the blanks after them and after a comma right after them take up the difference, at least one staying, where
// the line aligns its columns (two blanks or more before a token). The length replaced and its replacement.
std::pair<qsizetype, QString> ColumnKeptReplacement(const QString& Line, qsizetype At, qsizetype Length, const QString& New);

// A token written as New on its line by ColumnKeptReplacement.
bool ReplaceKeepingColumns(TRCStatementText& Text, const rc::TTokenPlace& Token, const QString& New);

// The lines an element's tokens fill, from the start of its first line to the end of its last (before
// that line's end); nullopt when other tokens than blanks or a comment after it share those lines.
struct TLines {
    int File = -1;
    int Start = 0;
    int End = 0;
    QString LineEnd;   // the line end after it (CR LF, LF or CR); empty on the file's last line
    QString Indent;    // the blanks before the first token
    QString FirstLine; // the text of its first line
};
std::optional<TLines> OwnLines(const TRCStatementText& Text, const rc::TValuePlace& Value);
// The same for the tokens from First to Last (of one file).
std::optional<TLines> OwnLines(const TRCStatementText& Text, const rc::TTokenPlace& First, const rc::TTokenPlace& Last);

// Lines (each without indentation and line end) inserted as lines of their own before Beside, or after it
// when After, indented as it is and ended as the file ends its lines; false without Beside (OwnLines found
// other tokens on its lines).
bool InsertLines(TRCStatementText& Text, const std::optional<TLines>& Beside, const QStringList& Lines, bool After);

// Lines removed with their line end (not the file's last line: the line before would lose its own); false
// without Lines, as InsertLines.
bool RemoveLines(TRCStatementText& Text, const std::optional<TLines>& Lines);

// The entries two lists share, in order, as (old index, new index) pairs: the longest common run that
// Same allows, found by a shortest edit script; nullopt when more than MaxChanges entries are added or
// removed (the work grows with the changes, not with the lists' lengths squared).
using TPairs = std::vector<std::pair<size_t, size_t>>;
std::optional<TPairs> CommonEntries(size_t OldCount, size_t NewCount, const std::function<bool(size_t Old, size_t New)>& Same,
                                    int MaxChanges);

// Each new entry of a flat list paired with the old entry it is (-1: added): alike entries from both ends,
// then those CommonEntries keeps, and in each run between them entries paired one by one while Pairable
// allows (changed in place); nullopt as CommonEntries gives it.
using TEntryTest = std::function<bool(int Old, int New)>;
std::optional<std::vector<int>> PairEntries(int OldCount, int NewCount, const TEntryTest& Same, int MaxChanges,
                                            const TEntryTest& Pairable = {});

// A flat list of entries (one value Field each) made to say what the new entries say: entries paired by
// Same (PairEntries), each read entry that changed made to say its new one's (Write), entries gone taken
// out with their lines (RemoveEntry), new ones inserted (InsertNewEntries with Line).
bool EditFlatList(TRCStatementText& Text, const QString& Field, int OldCount, int NewCount, const TEntryTest& Same,
                  const TEntryTest& Write, const std::function<std::optional<QString>(int New, int Beside)>& Line);

// The entry Index of Field taken out with its lines; false where other tokens share them.
bool RemoveEntry(TRCStatementText& Text, const QString& Field, int Index);

// The new entries of a flat list (those ToOld pairs with -1) on lines of their own: before the line of the
// next entry read, else after the previous one (the read entries' places are the values Field); in a list
// read without entries, before its END one step further in. Line gives a new entry's text spelled like the
// read entry Beside (-1: none), nullopt for an entry not written yet.
bool InsertNewEntries(TRCStatementText& Text, const std::vector<int>& ToOld, const QString& Field,
                      const std::function<std::optional<QString>(int New, int Beside)>& Line);

// A style or flags expression as the script writes it: items joined by | or +, each a number, a macro's
// use (its expansion numbers, | and parentheses), NOT and an item, or a chain in parentheses.
struct TStyleNode {
    enum TKind { Leaf, Not, Group } Kind = Leaf;
    int Begin = 0, End = 0; // the item's characters, NOT and parentheses included
    QString Name;           // the macro a leaf (or NOT's operand) names
    int NumberToken = -1;   // a number's token among the value's tokens
    uint32_t Value = 0;     // a leaf's bits, the bits NOT takes away
    std::vector<TStyleNode> Items;
    std::vector<QChar> Ops; // Ops[i] joins Items[i - 1] and Items[i]
    bool Out = false;
    std::optional<uint32_t> NewNumber;
};

// What an expression gives: bits, and the bits NOT takes from what it is applied to.
struct TStyleBits {
    uint32_t Value = 0, NotMask = 0;
    uint32_t Apply(uint32_t Base) const { return (Base & ~NotMask) | Value; }
};

// The expression Value holds (a Group); nullopt where it has another form or tokens the script does not
// hold as they are (composed ones, or of two files).
std::optional<TStyleNode> ParseStyle(const rc::TValuePlace& Value);

// The kept items of a chain as the compiler reads them: + before |, NOT taking bits from the left.
TStyleBits Evaluate(const TStyleNode& Node);

// Whether a macro names any item of the expression.
bool HasNames(const TStyleNode& Node);

// The next token of the script after Offset of File, up to Before (comments and blanks passed over);
// nullopt at Before, or where a preprocessor line comes first (what it leaves out is not known here).
std::optional<rc::TTokenPlace> NextToken(const TRCStatementText& Text, int File, int Offset, int Before);

// The END (or closing brace) of the block that opens with the first token after Offset: the block's
// nested blocks passed over; nullopt where no block opens there.
std::optional<rc::TTokenPlace> BlockEnd(const TRCStatementText& Text, int File, int Offset, int Before);

} // namespace rctokens
