// Writing an edited resource into a script as the script spells it: only the tokens whose values changed
// are replaced, at the places the compiler recorded for them (rc::TValuePlace), in the file's encoding and
// code page; a value a macro of the project gave is changed where the macro is defined. Each kind that can
// be written so registers a token writer for its resource type; a statement whose writer declines is
// written whole, after the save's question.
#pragma once

#include "model/koResourcesItem.h"
#include "rccompiler/RcParser.h"
#include "rccompiler/RcSourceText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCustomResourceItem;
class TCustomResourceModule;
struct TRCSourceStatement;
class TRCScriptSource;
class TRCValueIndex;

// Where a #define token is written, its file index and offset: the key of the index from a definition to
// the values it gives (TRCStatementText::DefinitionUsers).
using TDefinitionPlace = std::pair<int, int>;
inline TDefinitionPlace DefinitionOf(const rc::TTokenPlace& Token) { return {Token.DefFile, Token.DefOffset}; }

// One change of a file's text: the characters [Offset, Offset + Length) replaced by Text (Length 0 inserts).
struct TRCTextEdit {
    QString File; // absolute, clean
    int Offset = 0;
    int Length = 0;
    QString Text;
    // Where it writes a string literal over a macro's use: the use's text, the string it gave and the
    // place of the macro's #define.
    QString WroteOver;
    std::optional<QString> WroteOverValue;
    QString DefinitionFile;
    int DefinitionOffset = -1;
    int DefinitionLength = 0;
};

// A macro's use that a save wrote over with a literal, kept by the reading that save made: where the
// literal now stands, its text, the use's text and the string the use gave. A later edit that gives that
// string there again writes the use back (an undo after the save writes the script as read), while the
// macro's #define stands as read.
struct TRCWrittenOver {
    QString File;
    int Offset = 0;
    int Length = 0;
    QString Written;
    QString Use;
    QString Value;
    QString DefinitionFile;
    int DefinitionOffset = -1;
    int DefinitionLength = 0;
};
// What a text written over a macro's use gives there, for comparing the person's answers about that use:
// a string literal's text up to its first NUL, numbers in decimal between commas, else the text.
QString RCUseAnswer(const QString& Written, uint32_t CodePage);

// The uses written over that a save of Edits (the files' token edits, by the offsets read) leaves for
// the reading it makes: Kept moved by the edits before them (dropped where an edit overlaps them or the
// macro's #define, or writes the use back), and the edits' own. CRLF tells whether a file writes its line ends as CR LF. WrittenBack
// gets each use written back (its file, offset and length in the saved files, WroteOver the literal that
// stood there): the step that wrote over it, redone, is not asked about again.
std::vector<TRCWrittenOver> CarryWrittenOver(const std::vector<TRCWrittenOver>& Kept, const std::vector<TRCTextEdit>& Edits,
                                             const std::function<bool(const QString& File)>& CRLF, std::vector<TRCTextEdit>& WrittenBack);

// The whole line of Text holding Offset (without its line end), and where it starts.
std::optional<QString> RCLineAt(const rc::TSourceText& Text, int Offset, int* LineStart = nullptr);

// What a token writer works with for one statement: its values as read, the texts of the files, and the
// edits it collects. Every Replace... returns false (and records nothing) where the place cannot take the
// edit: the writer then declines, and the statement is written whole.
class TRCStatementText {
public:
    TRCStatementText(const TRCScriptSource& Source, const TRCSourceStatement& Statement, TCustomResourceModule* Module,
                     std::function<bool(const QString& File)> Writable = {});
    ~TRCStatementText();

    const TRCSourceStatement& Statement() const { return FStatement; }
    const TRCScriptSource& Source() const { return FSource; }
    TCustomResourceModule* Module() const { return FModule; }
    // The statement's resource as it was read: a new item of the same kind loaded from the bytes the
    // compiler made (null where they were not kept or do not load). Owned here.
    TCustomResourceItem* ReadItem(TCustomResourceItem* Now);

    // The value Field of Element (the first read); null when the statement holds none.
    const rc::TValuePlace* Find(const QString& Field, int Element = -1) const;
    // Every value of Field, in the order read.
    std::vector<const rc::TValuePlace*> FindAll(const QString& Field) const;

    // The path of a file index of the places (absolute, clean); empty for one the script source lacks.
    QString FilePath(int File) const;
    // The text of the source at a token or a value (its first token's start to its last token's end, when
    // all are written in one file: the use sites of macros included); nullopt where no file holds it.
    std::optional<QString> Text(const rc::TTokenPlace& Token) const;
    std::optional<QString> Text(const rc::TValuePlace& Value) const;
    // The characters [Begin, End) of a file.
    std::optional<QString> Chars(int File, int Begin, int End) const;
    // The text of a whole line of the source holding a token (without its line end), and the offset of
    // that line's start: for indentation and for inserting lines.
    std::optional<QString> LineOf(int File, int Offset, int* LineStart = nullptr) const;
    // The code page a file is read in at Offset (1200 for UTF-16).
    int CodePageAt(int File, int Offset) const;
    // True when the file is one the program writes (not a header of the compiler or the SDK, not read-only,
    // not outside the script's folder tree).
    bool Writable(int File) const;
    // True when the file is one the script reaches from outside its folder tree (a header other projects
    // share): an edit of a value it defines goes where this project uses it.
    bool OutsideProject(int File) const;

    // A string literal of Text spelled as the file at File/Offset can hold it: the characters themselves
    // where its code page holds them, escapes where it cannot; Wide when the literal had an L prefix.
    QString Literal(const QString& Text, int File, int Offset, bool Wide) const;

    // Replaces the whole value where the source writes it (every token in one file, none composed; a
    // macro's tokens are replaced where the source names the macro) by Text.
    bool Replace(const rc::TValuePlace& Value, const QString& Text);
    // Replaces one token where the source holds it (not a macro's expansion, not composed).
    bool ReplaceToken(const rc::TTokenPlace& Token, const QString& Text);
    // Replaces a macro's name where the statement uses it (the #define stays for its other values).
    bool ReplaceUse(const rc::TTokenPlace& Token, const QString& Text);
    // Replaces the name of the one macro whose use gave every token of Value, where a stringizing macro
    // composed some of them (they have no place of their own): the #define stays for its other values.
    bool ReplaceComposedUse(const rc::TValuePlace& Value, const QString& Text);
    // Where a save wrote Value's text over a macro's use that gave what Gives says (RCUseAnswer's form),
    // and the text stands as written: the use is written back, and true returned.
    bool GiveUseBack(const rc::TValuePlace& Value, const QString& Gives);
    // Replaces the run of tokens [From, To) of one value, written in one file (none composed), by Text.
    bool ReplaceRun(const rc::TTokenPlace* From, const rc::TTokenPlace* To, const QString& Text);
    // The values of every statement of the script that the #define token of Token gives (Token's own
    // value among them), from the source's index: a definition that gives more than the edited value
    // changes those too.
    const std::vector<const rc::TValuePlace*>& DefinitionUsers(const rc::TTokenPlace& Token) const;
    // Replaces a macro token where its #define holds it, in a file of the project the program writes (the
    // script, a file of statements or definitions beside it, the project's headers).
    bool ReplaceDefinition(const rc::TTokenPlace& Token, const QString& Text);
    // Inserts Text before character Offset of File; removes [Offset, Offset + Length).
    bool Insert(int File, int Offset, const QString& Text);
    bool Remove(int File, int Offset, int Length);

    const std::vector<TRCTextEdit>& Edits() const { return FEdits; }

    // The edits make a copy of the statement (Clone Resource): the #defines it uses stay as they are for
    // the original, so a changed value a macro gave is written where the statement names the macro.
    void WriteCopy() { FCopy = true; }
    bool WritesCopy() const { return FCopy; }

private:
    const TRCScriptSource& FSource;
    const TRCSourceStatement& FStatement;
    TCustomResourceModule* FModule;
    std::vector<TRCTextEdit> FEdits;
    std::function<bool(const QString& File)> FWritable;
    std::vector<TResourceItemPtr> FReadItems;
    bool FCopy = false;
    // The index of a statement the read source does not hold (one given back), made when first asked.
    mutable std::unique_ptr<TRCValueIndex> FOwnIndex;
    const TRCValueIndex& Index() const;
    bool Add(int File, int Offset, int Length, const QString& Given);
    // The edit written over [From, To), a macro's use that gives a string: it remembers the use.
    void RememberUse(const rc::TTokenPlace* From, const rc::TTokenPlace* To);
};

// A kind's token writer: given the statement's one item as it is now, records the edits that make the
// statement as read say what the item now holds, and returns true; false to decline (nothing it recorded
// is used). It is only called for an item that changed.
using TRCTokenWriter = std::function<bool(TCustomResourceItem* Item, TRCStatementText& Text)>;
void RegisterRCTokenWriter(uint16_t ResourceType, TRCTokenWriter Writer);
void UnregisterRCTokenWriter(uint16_t ResourceType);
const TRCTokenWriter* FindRCTokenWriter(uint16_t ResourceType);
