// Menus in RC scripts: a MENUEX statement with POPUP and MENUITEM lines; a standard menu nobody changed
// keeps its MENU statement, so that it compiles to the bytes it was read with.
#pragma once

#include "koResourceItemMenu.h"
#include "kinds/koResourceModuleRC.h"

class TRCItemMenuWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemMenuWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    static bool Handles(TCustomResourceItem* Item);
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
    QString GetItemType(TCustomResourceItem* Item) override;

private:
    void WriteMenuItems(TRCEncoder& Encoder, TResourceMenuItems* Items);
    // The standard template's entries of Items, read from Bytes at Offset in step with the tree.
    void WriteStandardItems(TRCEncoder& Encoder, TResourceMenuItems* Items, const QByteArray& Bytes, qsizetype& Offset);
};

// Whether the item keeps the bytes of a standard template that a MENU statement writes back exactly:
// every entry's flags have an option word, and the entries match the item's tree.
bool WritesStandardMenu(TMenuResourceItem* Menu);

void koResourceModuleRCMenuWriter_Initialize();
void koResourceModuleRCMenuWriter_Finalize();
