// The texts of the project's #defines as a save would write them now: an edit of a resource whose value
// a #define gives (answered so: the definition changes with it) is written at the definition, and the
// symbol's text is shown so before any save, and as read again once the edit is undone.
#pragma once

#include <QHash>
#include <QString>

class TCustomResourceModule;
class TResourceSymbolFile;

// By symbol name, the text after the name of each #define line that the resources as they now stand
// change (a string define keeps its quotes); empty for a module not read from a script. Costs what
// the changed resources' statements hold.
QHash<QString, QString> RCDefinitionsAsSaved(TCustomResourceModule* Module);

// Why a save cannot write a changed value of a #define of File at its line, naming the file ("\"shared.h\":
// it stands outside the script's folder"); empty where it does. The script's own headers are written as the
// module holds them; any other file the script reaches (read-only ones, those a fragment or a header
// includes, through ".." or either separator) is written where the compile found it, when that lies in the
// script's folder or below, is no system header, and (Mode) its mode bits let it be written. The Identifiers
// page's lock, its check of a value typed and the save's writing of headers all go by this one answer; the
// lock and the save leave the mode out (it may change while the file is open: a value typed is refused by
// it then, and a save that would write such a file says it is not saved).
QString RCDefinitionsRefusal(const TCustomResourceModule* Module, const TResourceSymbolFile* File, bool Mode = true);
