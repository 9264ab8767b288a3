// A save of a kept script: the read snapshot (TRCScriptSource) and the save's answers (TRCSpliceHooks) go
// in, the files as the save writes them come out (TRCSpliceResult). The passes between them share one plan
// (TRCSplicePlan): the line edits of each file, the token edits taken, and what the statements placed.
// SpliceRCScript runs them in this order:
//   1. statements (RcSpliceStatements): each edited, removed or renamed statement, by tokens where its
//      kind's token writer can, else written whole;
//   2. renames (RcSpliceRenames): a renamed symbol's uses in the branches the compile skipped;
//   3. new resources (RcSpliceNewResources): new strings and statements in their language's block;
//   4. directives (RcSpliceDirectives): the script's own #defines, its includes, its trailer;
//   5. the files written (TRCSplicePlan::WriteFiles): each file as read with its line edits.
#pragma once

#include "kinds/rcwriter/RcColumnsLike.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/rcwriter/RcTokenEdits.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class TResourceStringsString;

// What a save needs from the script writer to write statements into kept text: its answers.
struct TRCSpliceHooks {
    // The statement of one item as the item writers write it (CR LF line ends), in the form of an ANSI
    // file or of a UTF-16 one.
    std::function<QString(TCustomResourceItem* Item, bool Utf16)> Statement;
    // A string literal with its quotes.
    std::function<QString(const QString& Text, bool Utf16)> Literal;
    // A LANGUAGE statement's values; in names where the headers give them (for a new block of a script
    // whose LANGUAGE lines use names), else the numbers.
    std::function<QString(uint16_t Language)> Language;
    std::function<QString(uint16_t Language)> LanguageSymbols;
    // False for a file the program must not write (a header of the compiler or the SDK).
    std::function<bool(const QString& File)> Writable;
    // The script's own definitions that changed or are new: name and value text.
    std::vector<std::pair<QString, QString>> ScriptDefinitions;
    // Names the script defined that a header defines now: their lines go from the script.
    QStringList MovedDefinitions;
    // Include names renamed by the save (a header written under a new name beside a new script).
    QHash<QString, QString> IncludeRenames;
    // Headers the script includes now: those its text does not include yet are added after its includes.
    QStringList Includes;
    // Headers the script included when read that it includes no longer: their #include lines go.
    QStringList RemovedIncludes;
    // The additional directives (TEXTINCLUDE 3) when they were edited: the text that compilers read of
    // them, at the script's end, in its "#ifndef APSTUDIO_INVOKED" block.
    std::optional<QString> Trailer;
    uint32_t CodePage = 1252;
};

struct TRCSpliceResult {
    QHash<QString, QByteArray> Files; // the new text of every file read (changed or not), by path
    QStringList Refused;              // why an edit cannot be written (empty when all can)
    QStringList LostDirectives;       // edited resources whose statements are written whole, in the program's form
    QStringList Notes;                // where the save put something other than the person may expect, told once it is written
    // Resources of files beside the script whose statements stay as written: the save writes their files.
    std::vector<QPointer<TCustomResourceItem>> Externals;
    // True when every change is a token writer's edit of a statement's text (nothing else of the files
    // changes); TokenEdits holds them by statement: a read-back check may then compile those statements alone.
    bool TokenEditsOnly = true;
    std::vector<std::pair<const TRCSourceStatement*, std::vector<TRCTextEdit>>> TokenEdits;
};

// The script and the files it includes as read, with the statements of edited resources written in place
// of the old ones, deleted resources' statements removed and new resources added where their language's
// resources are.
TRCSpliceResult SpliceRCScript(TCustomResourceModule* Module, const TRCScriptSource& Source, const TRCSpliceHooks& Hooks);

namespace rcsplice {

// One change of a file's lines.
struct TEdit {
    int First = 0; // 1-based; Last < First inserts before First
    int Last = 0;
    QString Text;
    int Order = 0;
    std::optional<QByteArray> Raw; // the new lines' bytes as they stand, in place of Text
};

class TRCSplicePlan {
public:
    TRCSplicePlan(TCustomResourceModule* Module, const TRCScriptSource& Source, const TRCSpliceHooks& Hooks);

    TCustomResourceModule* const Module;
    const TRCScriptSource& Source;
    const TRCSpliceHooks& Hooks;
    TRCSpliceResult Result;
    std::unordered_set<const TCustomResourceItem*> Present; // the module's items now
    // Names the script's text may use that are no symbols any more (renamed or removed), and of those the
    // renamed ones with the name each has now.
    QSet<QString> Gone;
    QHash<QString, QString> Renamed;
    // What the statements pass found in place: items and strings (by StringKey) that are not new.
    std::unordered_set<const TCustomResourceItem*> Placed;
    QSet<uint32_t> PlacedStrings;
    static uint32_t StringKey(uint16_t Language, uint16_t Id) { return uint32_t(Language) << 16 | Id; }

    // A file's lines, split when first needed (most saves edit one file, and some only a few lines).
    const TRCTextLines* LinesOf(const QString& File);
    const TRCTextLines& LinesAt(const QString& File);
    QString Line(const QString& File, int Number); // 1-based; empty past the file's lines
    // A statement's lines as read, as text: what every pass reads of a statement's extent.
    QStringList StatementLines(const TRCSourceStatement& Statement);
    bool Writable(const QString& File) const;
    bool Utf16(const QString& File) const;
    // The script file and its whole-line statements, where new resources go.
    const QString& Script() const { return Source.ScriptFile; }
    const std::vector<const TRCSourceStatement*>& OwnStatements();

    // A line edit that is no token edit.
    void Edit(const QString& File, int First, int Last, const QString& Text);
    // Lines given as bytes, in the file's encoding and line ends.
    void EditBytes(const QString& File, int First, int Last, const QByteArray& Bytes);
    // Whether an edit taken so far changes a line of First..Last or puts lines among them.
    bool Touched(const QString& File, int First, int Last) const;
    // A token writer's edits, as line edits of their files; false (nothing taken) where one cannot be
    // placed. A #define that gives values of several resources is changed by each of their writers alike: once.
    bool TakeTokenEdits(const TRCStatementText& Text);
    void Refuse(const QString& What, const QString& File, const QString& Why);

    // An item's statement where the language InForce is in force: its own LANGUAGE line only where the
    // statement had one (HadLanguage) or needs one. Kept: the lines of the statement as read, where there was one.
    QString StatementText(TCustomResourceItem* Item, bool Utf16, uint16_t InForce, bool HadLanguage, const QStringList& Kept);
    // A string's line in the table of Statement: its text spelled as that file spells text there, in the
    // column the entry Like puts its text in (tab stops every TabWidth), else one blank after the ID.
    QString StringLine(const TResourceStringsString* String, const QString& Indent, bool Utf16, const TRCSourceStatement* Statement,
                       const std::optional<rccolumns::TNeighbour>& Like = std::nullopt, int TabWidth = 8);

    // Every file as read with its line edits: the result's files.
    void WriteFiles();

private:
    std::map<QString, TRCTextLines> FLines;
    QHash<QString, std::vector<TEdit>> FEdits;
    int FOrder = 0;
    std::multimap<std::pair<QString, int>, TRCTextEdit> FTakenEdits; // by file and offset
    std::optional<std::vector<const TRCSourceStatement*>> FOwn;
    const TRCTextEdit* TakenAt(const TRCTextEdit& Edit) const;
};

// Line texts the passes read.
bool IsLanguageLine(const QString& Line);
bool IsBlockStart(const QString& Line);
bool IsBlockEnd(const QString& Line);
QString LeadingSpace(const QString& Line);
// What follows the string literal that starts at Quote when it is only a comment (spaces before it
// included, trailing spaces not): an entry whose text changes keeps its remark. Empty when the literal's
// end is not found or anything but a comment follows it.
QString CommentAfterLiteral(const QString& Line, qsizetype Quote);
// A line's code and the comment that ends it (with the spaces before it, not after it): a comment
// written beside a statement's line stays when the line changes. No comment when the line holds none, or
// one that code follows or that goes on over the next lines.
std::pair<QString, QString> SplitComment(const QString& Line);
// The words of Code (runs of letters, digits and underscores) outside its literals: where each starts, its length.
std::vector<std::pair<qsizetype, qsizetype>> WordsOutsideLiterals(const QString& Code);
// A string no entry should hold: none, or an empty one without a symbol.
bool StringGone(const TResourceStringsString* String);
// Whether Item's data Now says what Read said: an icon's or a cursor's group with its images' numbers left
// out (the module numbers the images of each type once it has loaded, the compiler counted them together).
bool SameResourceData(const TCustomResourceItem* Item, const QByteArray& Now, const QByteArray& Read);
TCustomResourceItem* TopItem(TCustomResourceItem* Item);

} // namespace rcsplice
