// Toolbars in RC scripts: one TOOLBAR statement with the button size and a BUTTON or SEPARATOR line per
// button, the form scripts hold them in (as raw data one compiler would make another layout of them).
#pragma once

#include "kinds/koResourceModuleRC.h"

class TRCItemToolbarWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemToolbarWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    // A toolbar without characteristics or a version: the statement takes no optional statements (its
    // language comes from the LANGUAGE line before it); others stay raw data.
    static bool Handles(TCustomResourceItem* Item);
    // TOOLBAR: compilers know no keyword for the type's number.
    QString GetItemType(TCustomResourceItem* Item) override;
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
};

void koResourceModuleRCToolbarWriter_Initialize();
void koResourceModuleRCToolbarWriter_Finalize();
