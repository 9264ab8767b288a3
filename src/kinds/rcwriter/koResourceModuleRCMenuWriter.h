// Menus in RC scripts: a MENUEX statement with POPUP and MENUITEM lines; a standard menu nobody changed
// keeps its MENU statement, so that it compiles to the bytes it was read with, and a changed one keeps it
// while a standard template can hold its entries.
#pragma once

#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceModuleRC.h"

#include <functional>

class TRCItemMenuWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemMenuWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    static bool Handles(TCustomResourceItem* Item);
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
    QString GetItemType(TCustomResourceItem* Item) override;

private:
    // The entries of Items from the tree, in a MENU statement (Standard: a menu changed since it was read)
    // or a MENUEX one.
    void WriteTree(TRCEncoder& Encoder, TResourceMenuItems* Items, bool Standard);
    // The standard template's entries of Items, read from Bytes at Offset in step with the tree.
    void WriteStandardItems(TRCEncoder& Encoder, TResourceMenuItems* Items, const QByteArray& Bytes, qsizetype& Offset);
};

// Whether the item is written as a MENU statement: it keeps the bytes of a standard template that the
// statement writes back exactly, or it was read as a standard template and its tree still fits one.
bool WritesStandardMenu(TMenuResourceItem* Menu);

// The option words of a standard template entry's flags, in the order the menu writer writes them.
QStringList RCMenuOptionWords(uint16_t Flags);
// One entry's line (a pop-up's without its block) as the menu writer writes it in a MENU statement
// (Standard) or a MENUEX one; Literal spells a text as a string literal with its quotes.
using TRCLiteralSpelling = std::function<QString(const QString& Text)>;
QString RCMenuEntryLine(TResourceMenuItem* Item, bool Standard, const TRCLiteralSpelling& Literal);

void koResourceModuleRCMenuWriter_Initialize();
void koResourceModuleRCMenuWriter_Finalize();
