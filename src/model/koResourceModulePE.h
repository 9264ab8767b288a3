// PE modules (executables, libraries, packages, control panel items, screen savers, controls, visual
// styles and MUI files): their resources are read from the file's resource directory, and saving
// rewrites a copy of the module's own file with all resources replaced.
#pragma once

#include "koResourcesFiler.h"
#include "koResourcesModule.h"

#include "platform/PEImage.h"

#include <array>
#include <optional>

// A module file's bytes as read, and what says whether the file still holds them: the same file (device and
// inode), size and times of the last change of its data and of its entry, to the nanosecond.
struct TModuleFileBytes {
    QByteArray Bytes;
    std::array<int64_t, 7> Stamp{};
    bool Known = false;
    // The resources Bytes hold as the reader found them (sharing Bytes' memory), once the reader has looked:
    // a save compares with them instead of walking the directory again.
    std::optional<QList<TPEResource>> Resources;

    // The whole file; raises EFOpenError when it cannot be read.
    static TModuleFileBytes Read(const QString& FileName);
    // True when the file has neither changed nor been replaced since it was read.
    bool StillHeldBy(const QString& FileName) const;
};

class TResourceModulePE : public TResourceModule {
    Q_OBJECT

public:
    explicit TResourceModulePE(const QString& AFilename = QString());
    // One of the extensions of PE modules.
    static bool Handles(const QString& FileName);
    // Saved as a module it holds numbers only; saved as a script since, its header keeps names.
    bool KeepsSymbolNames() const override { return !Handles(Filename()); }

    // The bytes of the module's own file as the reader read them: items keep parts of them, and a save
    // takes the unchanged parts of the module from them while the file still holds them.
    const TModuleFileBytes& Source() const { return FSource; }
    void SetSource(TModuleFileBytes Value) { FSource = std::move(Value); }
    // The file's bytes as read while they lie in memory of the process's own or in the file's own pages
    // (not in a mapping of a private copy, whose pages a digest would bring in) and the file held them whole.
    std::optional<QByteArray> BytesAsRead(const QString& File) const override;
    // The source is held until the module ends: items share its bytes.
    bool KeepsBytesAsRead() const override { return true; }

private:
    TModuleFileBytes FSource;
};

// What the PE file header of the file a module was read from says of its code.
struct TModuleMachine {
    // The processor, named as a manifest names it ("x86", "amd64", "arm64"); "*" for one it has no name for.
    QString Architecture;
    // A library: a loader looks for its own manifest as resource 2, a program's as 1.
    bool Library = false;
};
// Nothing for a module without code (a script, a RES) or not read from a file.
std::optional<TModuleMachine> ModuleMachine(const TCustomResourceModule& Module);

class TResourceModuleReaderPE : public TCustomResourceModuleReader {
    RESOURCE_MODULE_FILER_CLASS(TResourceModuleReaderPE, TCustomResourceModuleReader)

public:
    // "MZ" at 0 and "PE\0\0" at the offset stored at 60, whatever the file's extension.
    static bool Handles(TStream* Stream);
    // Raises "Operation not applicable": modules are read from files.
    std::unique_ptr<TCustomResourceModule> LoadFromStream(TStream& Stream) override;
    std::unique_ptr<TCustomResourceModule> LoadFromFile(const QString& Filename) override;
    static void RegisterFileTypes();

private:
    int FProgressMax = 0;
    int FProgressCount = 0;
};

class TResourceModuleWriterPE : public TCustomResourceModuleWriter {
    RESOURCE_MODULE_FILER_CLASS(TResourceModuleWriterPE, TCustomResourceModuleWriter)

public:
    // Only modules read from a PE file that still exists, saved under a PE extension, their own extension,
    // their own name or over an existing PE file.
    static bool Handles(TCustomResourceModule* Module, const QString& FileName);
    // Raises "Operation not applicable": modules are written to files.
    void SaveToStream(TCustomResourceModule* Module, TStream& Stream, const QString& Encoding,
                      const QString& Path) override;
    // Saving over the module's own file keeps the old one as "<name>.backup". A failed save leaves the
    // target as it was.
    void SaveToFile(TCustomResourceModule* Module, const QString& FileName, const QString& Encoding) override;
    static void RegisterFileTypes();
};

void koResourceModulePE_Initialize();
void koResourceModulePE_Finalize();
