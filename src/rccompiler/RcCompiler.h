#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace rc {

struct TCompiledScript; // RcCompiledScript.h

// Where the compiler's text lines and progress go while it runs.
class ICompilerHost {
public:
    virtual ~ICompilerHost() = default;
    // One message: "file(line) : error RCnnnn : text", "file(line) : warning RCnnnn : text" or an
    // informational line (with /v). IsError is true for errors.
    virtual void Line(const QString& Text, bool IsError) = 0;
    // Percent done, 0..100, a few times per second at most.
    virtual void Progress(int Percent) = 0;
    // A symbol-mode compile that succeeded hands over where its statements stood (before the RES file
    // is written). The host may take the data.
    virtual void Compiled(TCompiledScript& Script) { (void)Script; }
    // Asked now and then from the compiling thread: true ends the compile early (with EAbort).
    virtual bool Cancelled() const { return false; }
    // A host that reads the compiled resources in memory (true; asked from the compiling thread): a
    // compile that succeeded hands it the RES file's bytes (TakeResData) and writes no file.
    virtual bool KeepsResData() const { return false; }
    virtual void TakeResData(QByteArray Data) { (void)Data; }
};

// Compiles one resource script. Args[0] is the caller's name; then options and the script's file name:
//   /v            informational lines
//   /s            symbol mode: APSTUDIO_INVOKED is defined and the HWB symbol data is written
//   /r            compile only (accepted; the RES file is the only output)
//   /dNAME[=VAL]  define a macro        /uNAME   undefine a predefined macro
//   /l<hex>       default language (0x0409 or 409)
//   /i<folder>    include folder, repeatable
//   /c<codepage>  code page of scripts without a byte-order mark
//   /x            no default include folders
//   /fo<file>     the RES file to write (default: the script's name with .res)
// An option's value may also follow as the next argument. Returns 0 on success, non-zero on any
// error; the RES file is written (atomically) only on success, and not at all for a host that keeps the
// RES data.
int RCW(ICompilerHost& Host, const QStringList& Args);

// Files read in place of the disk's, by absolute clean path: a save's new files are compiled before any
// of them is written. A name there is found as a file even where the disk has none.
using TFileOverlay = QHash<QString, QByteArray>;
int RCW(ICompilerHost& Host, const QStringList& Args, const TFileOverlay& Overlay);

// True when the compiler carries a header of that name (any case, no folder) for scripts to include.
bool IsBuiltinHeader(const QString& Name);

} // namespace rc
