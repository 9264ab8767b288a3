// Toolbars read from TOOLBAR statements of a script, written as such again, and new ones (made with their
// bitmap, which goes to a file beside the script): the button size and a BUTTON or SEPARATOR line per
// button, each command by its symbol. windres makes another layout of the statement than of raw data and
// llvm-rc reads no such statement, so a toolbar read from a compiled module stays raw data.
#pragma once

#include "kinds/koResourceModuleRC.h"

class TRCItemToolbarWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemToolbarWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    // A toolbar read from a TOOLBAR statement or made new, without characteristics or a version: the statement takes
    // no optional statements (its language comes from the LANGUAGE line before it).
    static bool Handles(TCustomResourceItem* Item);
    // TOOLBAR: compilers know no keyword for the type's number.
    QString GetItemType(TCustomResourceItem* Item) override;
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
};

void koResourceModuleRCToolbarWriter_Initialize();
void koResourceModuleRCToolbarWriter_Finalize();
