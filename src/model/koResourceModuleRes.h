// Compiled resource files (RES, and DCR which has the same format): a blank 32-byte record, then one
// record per resource with its type, name, header fields and data, each aligned to 4 bytes.
#pragma once

#include "koResourcesFiler.h"
#include "koResourcesModule.h"

#include <vector>

class TResourceModuleRes : public TResourceModule {
    Q_OBJECT

public:
    using TResourceModule::TResourceModule;
    // The extension is "res" or "dcr".
    static bool Handles(const QString& FileName);
    // Module was read from FileName (or last saved there), which holds a RES file whatever its name: Save
    // writes it back as one rather than in the form its name suggests.
    static bool SavesOverOwnRes(TCustomResourceModule* Module, const QString& FileName);
};

class TResourceModuleReaderRes : public TCustomResourceModuleReader {
    RESOURCE_MODULE_FILER_CLASS(TResourceModuleReaderRes, TCustomResourceModuleReader)

public:
    static bool Handles(const QString& FileName);
    static bool Handles(TStream* Stream);
    std::unique_ptr<TCustomResourceModule> LoadFromStream(TStream& Stream) override;
    // The file's bytes as the module's readers of PE files take them (a big file mapped, not read whole).
    std::unique_ptr<TCustomResourceModule> LoadFromFile(const QString& Filename) override;
    // The module of a RES file's bytes held in memory (Base: where they start in the file, for messages);
    // the items share the bytes rather than copy them.
    std::unique_ptr<TCustomResourceModule> LoadFromBytes(const QByteArray& Bytes, int64_t Base = 0);
    // Items of Kind keep their bytes and decode them when first needed (DeferDecoding).
    void DeferDecodingOf(const TResourceItemClassInfo* Kind) { FDeferred.push_back(Kind); }
    static void RegisterFileTypes();

private:
    std::vector<const TResourceItemClassInfo*> FDeferred;
};

class TResourceModuleWriterRes : public TCustomResourceModuleWriter {
    RESOURCE_MODULE_FILER_CLASS(TResourceModuleWriterRes, TCustomResourceModuleWriter)

public:
    static bool Handles(TCustomResourceModule* Module, const QString& FileName);
    void SaveToStream(TCustomResourceModule* Module, TStream& Stream, const QString& Encoding,
                      const QString& Path) override;
    // Records written straight into the file as they are made, not gathered in memory first.
    void SaveToFile(TCustomResourceModule* Module, const QString& Filename, const QString& Encoding) override;
    static void RegisterFileTypes();
};

void koResourceModuleRes_Initialize();
void koResourceModuleRes_Finalize();
