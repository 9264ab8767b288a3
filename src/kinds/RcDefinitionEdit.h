// An edit of a value that a #define of the project gives other values too, made at the definition: the
// definition's tokens take the edit and every value it feeds changes with it in the item, so that a save
// writes the definition alone and a later bump of the macro still reaches each of them.
#pragma once

#include "rccompiler/RcParser.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class TCustomResourceItem;
class TRCStatementText;
class TVersionResourceItem;

class TRCDefinitionEdit {
public:
    // The use of a macro at (File, Offset) of Text's statement, whose edited values Item (as it is now)
    // holds: works out what the definition becomes and what each value it feeds becomes with it.
    TRCDefinitionEdit(TCustomResourceItem* Item, TRCStatementText& Text, int File, int Offset);

    // Empty when the definition can take the edit; else why not, in the person's words.
    const QString& Why() const { return FWhy; }
    // Whether a value the definition gives is one whose use the person chose to write over before (it
    // keeps its own value and does not follow the definition).
    bool Detached(const rc::TValuePlace& Value) const;
    // Gives the item the new values of the other values the definition feeds, unheard (the change under
    // way tells of them).
    void Apply();

private:
    bool Plan();
    bool PlanNumbers(const std::vector<std::pair<int, int>>& Definitions);
    bool PlanStrings(const std::vector<std::pair<int, int>>& Definitions);
    bool Refuse(const QString& Why);
    // True (and the field noted as detached) where the person chose to write Written over Value's use.
    bool WrittenOver(const rc::TValuePlace* Value, const QString& Written);

    TCustomResourceItem* FItem;
    TVersionResourceItem* FNow = nullptr;
    TVersionResourceItem* FRead = nullptr;
    TRCStatementText& FText;
    int FFile;
    int FOffset;
    QString FWhy;
    QString FMacro;
    // What Apply gives: the versions by field ("fileversion", "productversion"), the strings by index.
    std::map<QString, uint64_t> FVersions;
    std::map<int, QString> FStrings;
    std::vector<QString> FDetachedFields; // "fileversion", "productversion"
    std::vector<int> FDetachedValues;     // VALUEs, by their index
};
