// Dialogs in RC scripts: one DIALOGEX statement with a CONTROL line per control.
#pragma once

#include "kinds/koResourceModuleRC.h"

// Forward declarations are enough because the header passes these types only by pointer.
class TDialogResourceItem;
class TDialogResourceItemControl;

class TRCItemDialogWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemDialogWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    // Accepts or refuses an item for this writer without needing an instance.
    static bool Handles(TCustomResourceItem* Item);
    void WriteItemBody(TRCEncoder& Encoder, TCustomResourceItem* Item) override;
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;

private:
    // Helpers for the DIALOGEX statement and its per-control CONTROL lines described above.
    void WriteDialogStatements(TRCEncoder& Encoder, TDialogResourceItem* Dialog);
    void WriteControl(TRCEncoder& Encoder, TDialogResourceItemControl* Control);
    // Return style text, leaving the writing to the callers above.
    QString DialogStyleText(TDialogResourceItem* Dialog) const;
    QString ControlStyleText(TDialogResourceItemControl* Control) const;
};

// A paired setup and teardown, like the other RC item writer headers.
void koResourceModuleRCDialogWriter_Initialize();
void koResourceModuleRCDialogWriter_Finalize();
