// Accelerator tables in RC scripts: one ACCELERATORS statement per table, one line per entry with the
// key's text in a comment.
#pragma once

#include "kinds/koResourceModuleRC.h"

#include <QHash>

class TAcceleratorItem;

class TRCItemAcceleratorWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemAcceleratorWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    static bool Handles(TCustomResourceItem* Item);
    void WriteItemBody(TRCEncoder& Encoder, TCustomResourceItem* Item) override;
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;

private:
    // VK_ symbol names by value, the first of each value in the module's symbol order.
    using TVirtualKeyNames = QHash<int, QString>;
    QString KeyText(TAcceleratorItem* Entry, const TVirtualKeyNames& VirtualKeys) const;
};

void koResourceModuleRCAcceleratorWriter_Initialize();
void koResourceModuleRCAcceleratorWriter_Finalize();
