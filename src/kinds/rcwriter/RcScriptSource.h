// What the RC reader keeps of a script and the files it includes, so that a save writes the script as it
// was read, changed only where resources were: the text of every file that holds statements, and for
// each top-level statement its file, its lines and the resources it made.
#pragma once

#include "model/koResourcesModule.h"
#include "rccompiler/RcParser.h"
#include "kinds/rcwriter/RcKeptStatements.h"
#include "kinds/rcwriter/RcSaveAnswers.h"
#include "kinds/rcwriter/RcTokenEdits.h"
#include "kinds/rcwriter/RcValueIndex.h"
#include "rccompiler/RcSourceText.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

class TCustomResourceItem;
class TRCStatementText;
class TResourceStringsString;

class TRCScriptSource;

struct TRCSourceString {
    uint16_t Id = 0;
    uint16_t Language = 0;
    int FirstLine = 0;
    int LastLine = 0;
    bool WholeLines = false;
    // The string's text and ID text as read.
    QString ReadValue;
    QString ReadName;
};

struct TRCSourceStatement {
    QString File; // absolute, clean; a built-in header starts with ":"
    int FirstLine = 0;
    int LastLine = 0;
    bool WholeLines = false;
    uint16_t Language = 0; // the top-level LANGUAGE in force at the statement
    bool StringTable = false;
    // Every item it made (a group's images too: which items are another's children is settled once the
    // module has loaded, so a save looks at the items that are top-level then).
    std::vector<QPointer<TCustomResourceItem>> Made;
    struct TRead {
        QString Name;
        uint16_t Language;
        QString Filename;
    };
    std::vector<TRead> ReadAs; // each item's ID text, language and file name as read (by Made)
    std::vector<TRCSourceString> Strings;
    // Where its values were written (the compiler's places), its first and last tokens, and the bytes each
    // item it made was read with (by Made; empty where not kept): a kind's token writer compares the item
    // with what was read and changes only the tokens of values that changed.
    std::vector<rc::TValuePlace> Values;
    rc::TTokenPlace First;
    rc::TTokenPlace Last;
    std::vector<QByteArray> ReadData;

    // Item Index is gone from the module (not in Present) or differs from what was read.
    bool Changed(size_t Index, const std::unordered_set<const TCustomResourceItem*>& Present, const TRCScriptSource& Source) const;
};

// The read snapshot: what the script and its files were when read, and where each statement stands. What
// saves and edit checks learn since is held apart, in Answers.
class TRCScriptSource : public TModuleReadSource {
public:
    TRCSaveAnswers Answers;
    QString ScriptFile;              // absolute, clean
    uint16_t DefaultLanguage = 0;    // the language before any LANGUAGE statement
    QHash<QString, QByteArray> Texts; // every file that holds a statement, as read
    QSet<QString> Symbols;            // the module's symbol names as read
    // Of Texts, the headers the symbols are written into line by line: a token edit of their #defines is
    // the text those lines start from.
    QSet<QString> SymbolHeaders;
    std::vector<TRCSourceStatement> Statements;
    // The statements of resources only a build compiles (AddBuildOnly), as a build's compile read them:
    // never written, but their values join the index from a definition to its users, so that an edit of
    // a #define the project's other files keep reaches them, and one of theirs goes to that #define.
    std::vector<TRCSourceStatement> BuildOnlyStatements;
    // Statements of removed resources given back since this reading (ReturnRCStatements).
    std::vector<TRCKeptStatements> Returned;
    // Copies made by Clone Resource since this reading, each with its original (NoteRCCopy).
    std::vector<std::pair<QPointer<TCustomResourceItem>, QPointer<TCustomResourceItem>>> Copies;
    // The compile's files by the index token places use (absolute, clean paths), and how each file's
    // bytes were decoded; the texts of those that Texts holds, as the places count characters.
    std::vector<QString> FilePaths;
    std::vector<rc::TDecodedPieces> FilePieces;
    // The index of Path in FilePaths (its first); -1 where the compile read no such file.
    int FileIndex(const QString& Path) const
    {
        const auto found = std::find(FilePaths.begin(), FilePaths.end(), Path);
        return found == FilePaths.end() ? -1 : int(found - FilePaths.begin());
    }
    // The source text of file index File (null where Texts does not hold it).
    const rc::TSourceText* SourceText(int File) const;
    // The files of the compile under the script's folder: the project's, which a save may write.
    QStringList Files() const override;
    // The bytes of those of Files() that hold no statement, as the compile read them.
    QHash<QString, QByteArray> HeaderBytes;
    std::optional<QByteArray> ReadBytes(const QString& File) const override;
    // The language of most of the script's own statements (of the first of those that tie); the language
    // before any LANGUAGE statement when it has none.
    std::optional<uint16_t> MainLanguage() const override;
    // The statement that made Item (null for none), and the string tables that hold strings of Language:
    // looked up in an index made once, so an edit's check costs what its statement holds.
    const TRCSourceStatement* StatementOf(const TCustomResourceItem* Item) const;
    // The values of every statement that the #define token at (DefFile, DefOffset) gives, in the order
    // read: found through an index from each definition to its users, made when first asked for.
    const std::vector<const rc::TValuePlace*>& DefinitionUsers(int DefFile, int DefOffset) const;
    // A value of a statement that a token of a #define of a name gives: the first such token of the value.
    struct TNamedDefinitionUse {
        const TRCSourceStatement* Statement;
        const rc::TValuePlace* Value;
        const rc::TTokenPlace* Token;
    };
    // Every value a #define of Name gives (not through a composed token), those that name an element
    // (RCValueNamesElement) left out, in the order read: found through an index from each defined name to
    // its uses, made when first asked for.
    const std::vector<TNamedDefinitionUse>& NamedDefinitionUses(const QString& Name) const;
    // Every statement's values by statement, element and field, and the statement of a value (Statements
    // and BuildOnlyStatements): made when first asked for.
    const TRCValueIndex& ValueIndex() const;
    // The places moved (a save's edits): those indexes are made again when next asked for.
    void ForgetValueIndexes() const
    {
        FDefinitionUsers.reset();
        FNamedDefinitionUses.reset();
        FValueIndex.reset();
    }
    const std::vector<const TRCSourceStatement*>& StringStatements(uint16_t Language) const;
    // Whether Item differs from what was read: marked, or edited before a save to a file of another kind
    // unmarked it (that file holds the edit, the script does not yet).
    bool Edited(const TCustomResourceItem* Item) const;
    void ItemsSavedElsewhere(const std::vector<TCustomResourceItem*>& Marked) override;
    // The macro use a token of a statement was given by (its tokens share it).
    TRCMacroUse MacroUse(const rc::TTokenPlace& Use) const;
    // Standing: the use is written over as the item now stands.
    void AnswerThisValue(const rc::TTokenPlace& Use, const QString& Written, bool Standing = true) const
    {
        QStringList& answered = Answers.SharedDefinitionsAnswered[MacroUse(Use)];
        if (!answered.contains(Written)) answered << Written;
        if (Standing) Answers.SharedDefinitionsStanding.insert(MacroUse(Use));
    }
    bool AnsweredThisValue(const rc::TTokenPlace& Use, const QString& Written) const
    {
        const auto found = Answers.SharedDefinitionsAnswered.find(MacroUse(Use));
        return found != Answers.SharedDefinitionsAnswered.end() && found->second.contains(Written);
    }
    // Resources only a build compiles (their statements lie in blocks the program's reading skips, for
    // builds alone: outside APSTUDIO_INVOKED), shown but never written: each with why an edit is refused.
    void AddBuildOnly(TCustomResourceItem* Item, const QString& Reason);
    // Why an edit of Item (or of the resource it belongs to) is refused; empty for one the program writes.
    QString BuildOnlyReason(const TCustomResourceItem* Item) const;
    // Those are kept as read: removed or renamed in the program they would come back at the next reading.
    QString KeptAsRead(const TCustomResourceItem* Item) const override { return BuildOnlyReason(Item); }
    QString ContentKeptAsRead(const TCustomResourceItem* Item) const override;
    // Those of Other, which a save's new reading takes over (their statements are read again, as the saved
    // files place them: ReadRCBuildOnlyStatements).
    void TakeBuildOnly(const TRCScriptSource& Other) { FBuildOnly = Other.FBuildOnly; }
    bool HasBuildOnly() const { return !FBuildOnly.isEmpty(); }
    // Takes Statements as BuildOnlyStatements; the indexes are made again when next asked for.
    void SetBuildOnlyStatements(std::vector<TRCSourceStatement> Statements)
    {
        BuildOnlyStatements = std::move(Statements);
        FIndex.reset();
        ForgetValueIndexes();
    }
    // Found once: the files only a build reads do not change under the program.
    QString UnreadUse(const QString& Symbol) const override;
    // Whether UnreadUse answers at once: what it looks for in the files was found already.
    bool UnreadUsesKnown() const { return FUnreadUses.has_value(); }
    // That search as work for a worker (it reads a copy of what it needs, the files on disk included), by
    // name where each is used; empty where it was made. TakeUnreadUses gives its result back.
    std::function<QHash<QString, QString>()> UnreadUsesWork() const;
    void TakeUnreadUses(QHash<QString, QString> Uses);
    // Found once by name: the statements do not change for the life of the reading.
    std::vector<TCustomResourceItem*> TextUses(const QString& Symbol, TCustomResourceModule& Module) const override;
    // The same, each with the part of the resource that takes the value where its own name does not tell
    // it (a string's ID in a string table; else empty), once each.
    std::vector<std::pair<TCustomResourceItem*, QString>> TextUseElements(const QString& Symbol, TCustomResourceModule& Module) const;
    // The header the file of Item's statement includes (for a new string: its language's last table's).
    TResourceSymbolFile* NewSymbolsFile(const TCustomResourceItem* Item) const override;
    // A header whose mode bits say no one may write it (looked at now: its mode may change while open).
    QString NewSymbolsFileRefusal(const TResourceSymbolFile* File) const override;

private:
    // By item, the item itself watched: a gone item's place may be taken by another.
    QHash<const TCustomResourceItem*, std::pair<QPointer<TCustomResourceItem>, QString>> FBuildOnly;
    // Items a save elsewhere unmarked, each watched likewise.
    QHash<const TCustomResourceItem*, QPointer<TCustomResourceItem>> FEditedBeforeSave;
    mutable QHash<int, std::shared_ptr<rc::TSourceText>> FSourceTexts;
    mutable std::optional<QHash<QString, QString>> FUnreadUses;
    // By name, each statement that takes a value from it, with the strings (their IDs) of a string table's.
    mutable std::optional<QHash<QString, std::vector<std::pair<const TRCSourceStatement*, std::vector<int>>>>> FTextUses;
    struct TIndex {
        QHash<const TCustomResourceItem*, const TRCSourceStatement*> MadeBy;
        QHash<uint16_t, std::vector<const TRCSourceStatement*>> StringsBy;
    };
    mutable std::unique_ptr<TIndex> FIndex;
    mutable std::unique_ptr<QHash<std::pair<int, int>, std::vector<const rc::TValuePlace*>>> FDefinitionUsers;
    mutable std::unique_ptr<QHash<QString, std::vector<TNamedDefinitionUse>>> FNamedDefinitionUses;
    mutable std::unique_ptr<TRCValueIndex> FValueIndex;
    const TIndex& Index() const;
};

// Whether a value of that field names an element or a resource (its ID, a whole entry): a #define that
// gives it names it, and a new value of the #define is no edit of the value.
bool RCValueNamesElement(const QString& Field);

// A file a save of a script may write: not a header the compiler carries or the SDK's, and writable.
bool IsRCProjectFile(const QString& File);
// Whether File is a file of the project (no system header) that the person may not write.
bool IsRCReadOnlyProjectFile(const QString& File);

// An item no statement of a script is written for: the program's own (internal), the symbol data the
// compiler made for the program (HWB) whether or not its kinds are registered, and a resource only a
// build compiles.
bool IsRCScriptInternal(const TCustomResourceItem* Item);

// An item's ID text: its symbol's name where bound, else its name or number.
QString RCItemIDText(TCustomResourceItem* Item);

// Why an edit of Item is refused where only a build compiles its resource; empty for any other.
QString RCBuildOnlyReason(const TCustomResourceItem* Item);

// Whether Item differs from what its module's script was read as (TRCScriptSource::Edited); marked,
// where the module was not read from a script.
bool RCItemEdited(const TCustomResourceItem* Item);

// Copy was made of Original (Clone Resource): a save into the module's script writes the copy as the
// original's statement says it, with the copy's name and what the copy changed since.
void NoteRCCopy(TCustomResourceItem* Original, TCustomResourceItem* Copy);

// Why the save cannot write an edited resource's statement: "The <What> resource is made by "<file>": <Why>."
QString RCRefusalText(const QString& What, const QString& File, const QString& Why);
// Why the program does not write File: "the file is read-only" where it may not, that it stands outside
// the folder tree of Script (when given: shared with other projects), else that the program does not write
// it (a system header).
QString RCNotWrittenReason(const QString& File, const QString& Script = QString());
// File as a place the program does not write, after its name: "a read-only file", "a file the program
// does not write".
QString RCNotWrittenFile(const QString& File);
// Why the lines of a statement cannot be written anew: a function-like macro of the project writes it, or
// it shares its lines with others; empty where they can.
QString RCStatementLinesRefusal(const TRCSourceStatement& Statement);

// The lines of a script or header file as bytes, each with its line end, in the file's encoding (ANSI,
// or UTF-16 little-endian after its byte-order mark).
class TRCTextLines {
public:
    TRCTextLines() = default;
    explicit TRCTextLines(const QByteArray& Bytes);
    bool Utf16() const { return FUtf16; }
    bool CRLF() const { return FCRLF; }
    int Count() const { return static_cast<int>(FLines.size()); }
    // Line I (0-based) without its line end, as text.
    QString Text(int I, uint32_t CodePage) const;
    // Text in the file's encoding with its line ends (CR LF from the encoders becomes the file's).
    QByteArray Encode(const QByteArray& EncodedWithCRLF) const;
    const QByteArray& Preamble() const { return FPreamble; }
    const std::vector<QByteArray>& Lines() const { return FLines; }
    // Lines First..Last (1-based, those past the file left out) with their line ends: a statement's lines,
    // or those between two statements.
    QByteArray Range(int First, int Last) const;

private:
    QByteArray FPreamble;
    std::vector<QByteArray> FLines;
    bool FUtf16 = false;
    bool FCRLF = true;
};

// The statements a compile found (handed over in memory: the reader's and the read-back check's) and the
// files they name; binds each place to the items of Module it made. Null when the script cannot be read.
// Overlay: texts to take in place of the disk's (a save's files, read back before they are written).
namespace rc {
struct TCompiledScript;
}
std::unique_ptr<TRCScriptSource> ReadRCScriptSource(TCustomResourceModule* Module, rc::TCompiledScript& Compiled,
                                                    const QString& ScriptFile, uint16_t DefaultLanguage,
                                                    const QHash<QString, QByteArray>* Overlay = nullptr);

// The string of the given ID in Module's string table of that language; null when there is none.
class TResourceStringsString;
class TCustomStringResourceItem;
TResourceStringsString* FindRCString(TCustomResourceModule* Module, uint16_t Language, uint16_t Id);

// The same for many look-ups: the module's string tables by language, taken once.
class TRCStringIndex {
public:
    explicit TRCStringIndex(TCustomResourceModule* Module);
    TResourceStringsString* Find(uint16_t Language, uint16_t Id) const;
    // The text and ID text of that string, read without making the strings of a table that waits; false
    // when there is none.
    bool ReadAs(uint16_t Language, uint16_t Id, QString& Value, QString& Name) const;

private:
    QHash<uint16_t, std::vector<TCustomStringResourceItem*>> FTables;
};

// A string of a compile's statement, between FirstLine and LastLine, with its text and ID text as read.
TRCSourceString RCSourceString(const rc::TStringPlace& String, int FirstLine, int LastLine, const TRCStringIndex& Strings);

// The model's string of each entry of the script's string tables. An entry whose ID the script spells as a
// symbol that a string of its language still carries is that string, wherever a new value of the symbol
// moved it (the header holds the value; the entry stays as written). Any other entry is the string of its
// number, unless an entry names that string.
class TRCStringPairs {
public:
    TRCStringPairs(TCustomResourceModule* Module, const TRCScriptSource& Source);
    TResourceStringsString* Find(const TRCSourceString& Place) const;

private:
    TRCStringIndex FIndex;
    QHash<const TRCSourceString*, TResourceStringsString*> FByName;
    QSet<const TResourceStringsString*> FNamed;
};

// The bytes of a file that a token edit changes: [From, To) becomes Bytes (the text in the code page
// there, with the file's line ends). Nullopt where the place is not found or the text cannot be encoded.
struct TRCByteEdit {
    qsizetype From = 0;
    qsizetype To = 0;
    QByteArray Bytes;
};
std::optional<TRCByteEdit> RCByteEdit(const TRCTextEdit& Edit, const rc::TSourceText& Text, bool CRLF);
// Text as UTF-16 little-endian bytes, without a byte-order mark: a UTF-16 file's text.
QByteArray RCUtf16Bytes(const QString& Text);
// Whether a file's bytes end their lines with CR LF (or with none), as a save writes new lines there.
bool RCTextUsesCRLF(const QByteArray& Bytes);
