// What saves and edit checks of a kept script learn since its reading (TRCScriptSource holds it as Answers): the
// person's answers about #defines that give several values, the uses of macros saves wrote over, the item
// state a change started from, and the save that the question before it worked out.
#pragma once

#include "kinds/rcwriter/RcTokenEdits.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class TCustomResourceItem;
struct TRCSpliceResult;

// One macro's use, the unit the person answers about: the place of the name where the statement uses it
// and the place of the macro's #define. The #define tells apart the macros a macro of statements names
// (they share the place of the outer name), so each is asked about on its own.
struct TRCMacroUse {
    int File = -1, Offset = -1, DefFile = -1, DefLine = -1; // DefLine: where the #define's line starts
    auto operator<=>(const TRCMacroUse&) const = default;
};

struct TRCSaveAnswers {
    // Uses of #defines that the person chose to write over, leaving the other values the #define gives as
    // they are, each with the texts written there so (RCUseAnswer): that edit, redone, is not asked about
    // again, and the use no longer follows the #define.
    mutable std::map<TRCMacroUse, QStringList> SharedDefinitionsAnswered;
    // Of those, the uses written over since the answer without a break: the next edit of the value is not
    // asked about either. One that went back to the macro's use (an undo, the text typed back) is asked
    // about again at its next edit, other than a redo.
    mutable std::set<TRCMacroUse> SharedDefinitionsStanding;
    // Of those, the uses answered in the edit check under way (which checks the item again once a
    // definition took the edit).
    mutable std::set<TRCMacroUse> AnsweredInThisCheck;
    // What a watched item of the script held when the change under way started (the edit check keeps it
    // then): the check tells the values typed in that change by it.
    struct TChangeStart {
        const TCustomResourceItem* Item = nullptr;
        QByteArray Content;
    };
    mutable TChangeStart ChangeStart;
    // Uses of macros the saves since the script was read wrote over with literals (CarryWrittenOver).
    std::vector<TRCWrittenOver> WrittenOver;
    // The save that the question before it worked out (what a save as Target would write), with the
    // module's edit mark as that save will find it: that save writes it when nothing changed since and its
    // target, folder and header renames are these, rather than working it out again.
    struct TPlannedSave {
        uint64_t Mark = 0;
        QString Path;
        QString Target;
        QHash<QString, QString> IncludeRenames;
        std::shared_ptr<const TRCSpliceResult> Splice;
        // The items whose statements it writes whole, and in which form: the save writes their files.
        std::vector<std::pair<QPointer<TCustomResourceItem>, bool>> Rendered;
    };
    mutable std::optional<TPlannedSave> Planned;
};
