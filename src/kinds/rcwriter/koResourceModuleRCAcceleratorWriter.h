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
    bool WritesOptionalStatements(TCustomResourceItem*) override { return true; }
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
    // Key, command and options in the writer's columns.
    static QString EntryText(const QString& Key, const QString& Command, const QString& Options);
};

// VK_ symbol names by value, the first of each value in the module's symbol order.
using TRCVirtualKeyNames = QHash<int, QString>;
TRCVirtualKeyNames RCVirtualKeyNames(TCustomResourceModule* Module);
// An entry's key and option words as the accelerator writer writes them (its command: RCCommandText;
// Symbolic: virtual keys by their VK_ names where the module has them).
QString RCAcceleratorKeyText(TAcceleratorItem* Entry, const TRCVirtualKeyNames& VirtualKeys, bool Symbolic);
QStringList RCAcceleratorOptionWords(TAcceleratorItem* Entry);
// One entry's line without the comment naming its key.
QString RCAcceleratorEntryLine(TAcceleratorItem* Entry, const TRCVirtualKeyNames& VirtualKeys, bool Symbolic);

void koResourceModuleRCAcceleratorWriter_Initialize();
void koResourceModuleRCAcceleratorWriter_Finalize();
