// An edit of a value that a #define of the project gives other values too, made at the definition: the
// definition's tokens take the edit and every value it feeds changes with it, in the item and in the other
// resources it gives values of (version strings, string table entries), so that a save writes the
// definition alone and a later bump of the macro still reaches each of them.
#pragma once

#include "model/ItemEditCheck.h"
#include "model/koResourcesItem.h"
#include "kinds/rcwriter/RcTokenEdits.h"
#include "rccompiler/RcParser.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class TCustomResourceItem;
class TCustomResourceModule;
class TCustomStringResourceItem;
class TDialogResourceItemControl;
class TRCScriptSource;
class TRCStatementText;
class TRCStringPairs;
class TResourceStringsString;
class TVersionResourceItem;
struct TRCSourceStatement;

class TRCDefinitionEdit {
public:
    // The use of a macro (Use: a token it gave) in Text's statement, whose edited values Item (as it is
    // now) holds: works out what the definition becomes and what each value it feeds becomes with it.
    TRCDefinitionEdit(TCustomResourceItem* Item, TRCStatementText& Text, const rc::TTokenPlace& Use);
    ~TRCDefinitionEdit();

    // Empty when the definition can take the edit; else why not, in the person's words.
    const QString& Why() const { return FWhy; }
    // Whether a value the definition gives is one whose use the person chose to write over before (it
    // keeps its own value and does not follow the definition).
    bool Detached(const rc::TValuePlace& Value) const;
    // Gives the item the new values of the other values the definition feeds, unheard (the change under
    // way tells of them), and the other items theirs, each told as a change of its own.
    void Apply();
    // Gives the other items back what they held before Apply (the edit was refused after all).
    void Revert();
    // The other #defines the edit changes than the use's (the place of a token of each): several parts
    // typed at once change each part's.
    std::vector<rc::TTokenPlace> OthersChanged() const;

private:
    bool Plan();
    bool PlanNumbers(const std::vector<TDefinitionPlace>& Definitions);
    bool PlanStrings(const std::vector<TDefinitionPlace>& Definitions);
    // A part of the numbers typed in a string that stringizes it: the numbers follow.
    void PlanNumbersFromString(const std::vector<TDefinitionPlace>& Definitions);
    bool PlanEntry(const std::vector<TDefinitionPlace>& Definitions);
    bool PlanDialogText(const std::vector<TDefinitionPlace>& Definitions);
    // A dialog's or a control's coordinate typed where the definition gives it: true (FNumber set) where
    // the use is one; every other coordinate it gives then follows (PlanCoordinates).
    bool CoordinateTyped();
    bool PlanCoordinates(const std::vector<const rc::TValuePlace*>& Users);
    bool PlanOthers(const std::vector<TDefinitionPlace>& Definitions, const std::vector<const rc::TValuePlace*>& Users);
    bool Refuse(const QString& Why);
    // Whether Use is the use of the macro this edit asks about.
    bool AskedAbout(const rc::TTokenPlace& Use) const;
    // True (and the field noted as detached) where the person chose to write Written over Value's use.
    bool WrittenOver(const rc::TValuePlace* Value, const QString& Written);

    TCustomResourceItem* FItem;
    TVersionResourceItem* FNow = nullptr;
    TVersionResourceItem* FRead = nullptr;
    TCustomStringResourceItem* FTable = nullptr;
    bool FDialog = false; // the item typed in is a dialog (its caption or a control's text)
    TRCStatementText& FText;
    int FFile;
    int FOffset;
    TDefinitionPlace FDefinition; // the #define token of the use
    QString FWhy;
    QString FMacro;
    // What Apply gives: the versions by field ("fileversion", "productversion"), the strings by index.
    std::map<QString, uint64_t> FVersions;
    std::map<int, QString> FStrings;
    // The definition's new text, where a string edit gave it.
    std::optional<QString> FBecomes;
    // The other values it gives: entries of string tables, strings of other versions (by index).
    std::vector<std::pair<QPointer<TResourceStringsString>, QString>> FEntries;
    std::map<QPointer<TVersionResourceItem>, std::map<int, QString>> FOtherStrings;
    // Dialogs' captions and controls' texts it gives: the dialog, the control (null for the caption), the text.
    struct TDialogText {
        QPointer<TCustomResourceItem> Dialog;
        TDialogResourceItemControl* Control;
        QString Text;
    };
    std::vector<TDialogText> FDialogTexts;
    // The number a coordinate typed makes of the definition, and the coordinates it gives (the dialog, the
    // control, null for the dialog's own; x, y, cx, cy as 0 to 3).
    std::optional<uint16_t> FNumber;
    struct TDialogNumber {
        QPointer<TCustomResourceItem> Dialog;
        TDialogResourceItemControl* Control;
        int Index;
    };
    std::vector<TDialogNumber> FDialogNumbers;
    std::vector<TItemKept> FKept;
    std::vector<QString> FDetachedFields; // "fileversion", "productversion"
    std::vector<int> FDetachedValues;     // VALUEs, by their index
    // What the version numbers' edit makes of each #define of a part (a string that stringizes it follows).
    std::map<TDefinitionPlace, uint16_t> FPartBecomes;
    bool FNumberAsked = false; // a version number asked about says what the parts become
    // The other parts a string typed changed with the one asked about (several stringized parts at once):
    // their numbers follow too, and the strings take the text typed whole (by index).
    std::map<TDefinitionPlace, uint16_t> FOtherParts;
    std::vector<TDefinitionPlace> FChanged; // the #defines of the use, and of the other parts typed at it
    std::map<int, QString> FWholeStrings;
};

// The item as it was when the change under way started (null where not known, and for a string table).
TResourceItemPtr ItemAtChangeStart(TCustomResourceItem* Item, const TRCScriptSource& Source);

// The name a macro token's #define line defines (a macro that names others gives the innermost's), else
// the macro named where the token is used.
QString DefinedName(const TRCStatementText& Text, const rc::TTokenPlace& Token);

// The statement of the source that holds Value (null for none).
const TRCSourceStatement* StatementHolding(const TRCScriptSource& Source, const rc::TValuePlace& Value);

// Whether every value the #define of Token gives, but those Skip names, holds now what it gives with the
// definition's text Becomes: the other resources changed with the definition, which a save then writes
// alone.
bool DefinitionFollowed(const TRCStatementText& Text, const rc::TTokenPlace& Token, const QString& Becomes,
                        const std::function<bool(const rc::TValuePlace& User)>& Skip);
// Where a value of literals around one use of a #define (their texts Before and After as read) holds Now: the
// texts its literals take around Gives, the definition's text, so that the use stays; a side without a
// literal as read stays without one. Nullopt where Now does not hold Gives so.
std::optional<std::pair<QString, QString>> TextsAroundDefinition(const QString& Now, const QString& Before, const QString& After,
                                                                 const QString& Gives);

// The text the #define of Token gives as the values it gives (but those Skip names) hold it now: an earlier
// answer may have changed it with them. Nullopt where no string or dialog text tells it, or they differ.
std::optional<QString> DefinitionTextNow(const TRCStatementText& Text, const rc::TTokenPlace& Token,
                                         const std::function<bool(const rc::TValuePlace& User)>& Skip);

// A string typed for a value whose pieces (each token with the text it gives, in order) are literals and
// stringized version parts (composed tokens of a part's #define): the new number of each part whose text
// changed, by its #define's place, where the typed text keeps every other piece as it is and gives each
// part a decimal number; nullopt where it does not map so (or no part changed).
std::optional<std::map<TDefinitionPlace, QString>> ComposedPartsTyped(const std::vector<std::pair<const rc::TTokenPlace*, QString>>& Pieces,
                                                                     const QString& Typed);

// The same for a definition that gives numbers (a coordinate): every value it gives, but those Skip names,
// holds Becomes now; IDs follow through their symbol and are not asked.
bool NumberDefinitionFollowed(const TRCStatementText& Text, const rc::TTokenPlace& Token, int32_t Becomes,
                              const std::function<bool(const rc::TValuePlace& User)>& Skip);

// The version a FILEVERSION or PRODUCTVERSION value (Whole) gives as written, each name it uses expanded
// with the module's #defines as they now stand, to any depth (Name's text taken as Literal, where given):
// as the compiler reads it with those #defines. Nullopt where a function-like macro writes it, a name is
// none of the module's, or the text gives no version. Edited: whether a #define it reaches has a text
// typed since the files were read or written (a symbol marked changed). Saved: texts of #defines to take
// instead of the symbols' (RCDefinitionsAsSaved).
std::optional<uint64_t> RCVersionAsDefined(TCustomResourceModule& Module, const rc::TValuePlace& Whole, const QString& Name = QString(),
                                           const QString& Literal = QString(), bool* Edited = nullptr,
                                           const QHash<QString, QString>* Saved = nullptr);

// The #define a version value (Whole) names, every token of it from that one use, whose text was typed on
// the Identifiers page since the files were read and is now numbers alone ("1,2,3,4"): the definitions as
// they now stand, which the tokens as read (the macros it was made of) no longer tell. Value: where its
// #define line as read holds its text (DefFile, DefOffset, DefLength). Nullopt otherwise.
struct TRCTypedVersionDefinition {
    QString Name;
    QString Text;
    rc::TTokenPlace Value;
    uint64_t Gives = 0; // the version its text gives
};
std::optional<TRCTypedVersionDefinition> RCTypedVersionDefinition(const TRCStatementText& Text, const rc::TValuePlace& Whole);
// Version spelled as Numbers (a definition's text of four numbers) spells them: its separators kept, each
// number in its own form; nullopt where Numbers is not four numbers between commas.
std::optional<QString> RCVersionSpelledLike(const QString& Numbers, uint64_t Version);

// What makes Value, a value of a resource that the #define of Token gives, take what that definition
// gives once its text is Literal (Number: its value where it is a number), as the compiler reads it: the
// module must hold what the definition's text Was (WasNumber) gives, and the definition must give one token
// of a text of literals or the whole of a number (a dialog's caption, a control's text or coordinate, a
// string table's entry, a version string). An empty function where it cannot follow.
std::function<void()> RCValueFollower(TRCStatementText& Text, const rc::TValuePlace& Value, const rc::TTokenPlace& Token,
                                      const QString& Literal, std::optional<int32_t> Number, const QString& Was,
                                      std::optional<int32_t> WasNumber, std::optional<TRCStringPairs>& Pairs);
