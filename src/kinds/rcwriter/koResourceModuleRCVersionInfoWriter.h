// Version information in RC scripts: one VERSIONINFO statement.
#pragma once

#include "kinds/koResourceModuleRC.h"

class TVersionInfoString;

// Orders strings by language, then character set.
struct TVersionInfoStringComparer {
    // Returns a negative, zero or positive result, like a three-way comparison.
    static int Compare(const TVersionInfoString* A, const TVersionInfoString* B);
    // The less-than form of Compare, usable as the ordering predicate of standard sorts and
    // ordered containers.
    bool operator()(const TVersionInfoString* A, const TVersionInfoString* B) const { return Compare(A, B) < 0; }
};

class TRCItemVersionInfoWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemVersionInfoWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    static bool Handles(TCustomResourceItem* Item);
    // SaveExternals is not used by this writer.
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
};

// Registers the writer class; koResourceModuleRCVersionInfoWriter_Finalize unregisters it.
void koResourceModuleRCVersionInfoWriter_Initialize();
void koResourceModuleRCVersionInfoWriter_Finalize();
