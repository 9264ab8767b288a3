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

// Whether a save writes a changed value of a #define of File, a header the script reads as read-only, at its
// line: a header of the project's folder whose mode bits let it be written, as the editors' edits of values
// write it.
bool RCWritesDefinitionsOf(const TCustomResourceModule* Module, const TResourceSymbolFile* File);
