/*
 * Writes a toolbar resource as a TOOLBAR statement: its button width and height after the name,
 * then a block with one SEPARATOR or BUTTON line for each button, in the toolbar's own order.
 */
#include "koResourceModuleRCToolbarWriter.h"

#include "kinds/koResourceItemToolbar.h"
#include "kinds/rcwriter/RcNumbers.h"

bool TRCItemToolbarWriter::Handles(TCustomResourceItem* Item)
{
    auto* toolbar = qobject_cast<TToolbarResourceItem*>(Item);
    return toolbar && (toolbar->StatementRead() || toolbar->MadeNew()) && Item->Characteristics() == 0 && Item->Version() == 0;
}

QString TRCItemToolbarWriter::GetItemType(TCustomResourceItem*) { return QStringLiteral("TOOLBAR"); }

void TRCItemToolbarWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool)
{
    auto* toolbar = qobject_cast<TToolbarResourceItem*>(Item);
    ATELIER_ASSERT(toolbar != nullptr);
    // Decoded first, since the size and the button list written below are read from the decoded
    // toolbar.
    toolbar->Decode();
    // Width and height are cast to 16 bits before they are spelled, so a value above 65535 wraps.
    WriteItem(Encoder, Item,
              QLatin1Char(' ') + rctokens::SpellNumber(uint16_t(toolbar->Width())) + QStringLiteral(", ") +
                  rctokens::SpellNumber(uint16_t(toolbar->Height())));
    BeginBlock(&Encoder);
    TResourceToolbarItems* buttons = toolbar->Buttons();
    for (int i = 0; i < buttons->Count(); ++i) {
        TResourceToolbarItem* button = buttons->Items(i);
        if (button->Separator()) {
            WriteLine(Encoder, QStringLiteral("SEPARATOR"));
            continue;
        }
        WriteLine(Encoder, QStringLiteral("BUTTON ") + RCCommandText(button->Command()));
    }
    EndBlock(&Encoder);
    // An empty line follows the block's end.
    WriteLine(Encoder, QString(), false);
}

void koResourceModuleRCToolbarWriter_Initialize() { TRCItemToolbarWriter::ClassInfo()->Register(0); }

void koResourceModuleRCToolbarWriter_Finalize() { TRCItemToolbarWriter::ClassInfo()->Unregister(); }
