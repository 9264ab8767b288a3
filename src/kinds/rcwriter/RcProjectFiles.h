// The files of a script's project: what a save of the script into another folder takes along, and what a
// script saved beside it under another name shares with it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class TCustomResourceModule;
class TRCScriptSource;
class TResourceSymbolFile;

// Every file the script reaches that lies in its folder or below it (absolute, clean paths, the script
// itself left out), in the order found: the files the compile read (headers, read-only ones too, and .rc2,
// .dlg and .ver files whatever they hold), the files resources were read from, the files the TEXTINCLUDE
// blocks name, and what the text files among them name in turn: #include lines and quoted names of files
// that are there, in every branch of #if (the build reads the branch the program's compile skips, such as
// an .rc2 included under #ifndef APSTUDIO_INVOKED). Names are found as the compilers find them: backslashes
// separate folders and a name matches a file in any case.
QStringList RCProjectFiles(TCustomResourceModule* Module, const TRCScriptSource& Source);

// Whether File lies in the folder of Script or below it: a file of the project the program may write; a
// header reached from outside (shared with other projects) is never changed by this one's edits.
bool RCInProjectFolder(const QString& File, const QString& Script);

// Name below Folder on this file system (absolute, clean), backslashes as separators, each part matched
// without case where the exact one is not there; empty when there is no such file.
QString RCFindProjectFile(const QString& Folder, const QString& Name);

// File (absolute) named from Folder, in the separators Spelled (the name it had) was written with.
QString RCReachFrom(const QString& Folder, const QString& File, const QString& Spelled);

// The text of a file of the project read at From (absolute, clean) as it is written at To: each quoted
// #include that reaches a file from From reaches the same file from To, or where NewPlace (absolute, clean
// path to its new one, or the path itself) puts it, written in the separators it had; every other byte stays.
QByteArray RCIncludesFromNewPlace(const QByteArray& Text, const QString& From, const QString& To,
                                  const QString& ScriptFolder, const std::function<QString(const QString&)>& NewPlace);

// The names that the project's text files use where the program's reading does not look: the blocks for
// builds alone (outside APSTUDIO_INVOKED) of the files the compile read, and the whole of the files
// only those blocks include (a wizard project's .rc2). By name, its first use there as "file, line N",
// the file named from the script's folder as the script names it. A name a line defines, undefines or
// tests for definition is no use; comments and string literals hold none.
QHash<QString, QString> RCUnreadUses(const TRCScriptSource& Source);

// The symbol file read from Path (absolute, clean), File or one anywhere in the tree below it; null for
// none. Headers are known by path: two of one name in two folders are two files. Where no file was
// placed yet, the first of that name that is not known to lie elsewhere.
TResourceSymbolFile* RCSymbolFileAt(TResourceSymbolFile* File, const QString& Path);

// The header of the project that File (a file of the script's project other than the script, absolute and
// clean) includes outside every conditional block, the module's main header where it is one of them, else
// the first that holds names of the project's elements: the header whose names the code beside File sees,
// where a new name its statements use is defined. Null where File is the script or includes no such header
// (a fragment that includes only headers of values takes the main header the script includes before it).
// Files are known by path.
TResourceSymbolFile* RCOwnHeaderOf(TCustomResourceModule* Module, const TRCScriptSource& Source, const QString& File);
