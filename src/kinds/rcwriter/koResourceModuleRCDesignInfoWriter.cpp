/*
 * Writes a DESIGNINFO item into an RC script, wrapped in an APSTUDIO_INVOKED section. Each entry
 * is looked up in the module, and entries whose resource is gone are skipped. Each remaining entry
 * gets a line with the resource's name and type, then a block of its tags: mockup tags and value
 * tags each become one comma-separated line. Registration runs through the Initialize and Finalize
 * functions at the end.
 */
#include "koResourceModuleRCDesignInfoWriter.h"

#include "kinds/koResourceItemDesignInfo.h"
#include "kinds/rcwriter/RcNumbers.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"

bool TRCItemDesignInfoWriter::Handles(TCustomResourceItem* Item)
{
    return qobject_cast<TDesignInfoResourceItem*>(Item) != nullptr;
}

void TRCItemDesignInfoWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool)
{
    auto* designInfo = qobject_cast<TDesignInfoResourceItem*>(Item);
    TCustomResourceModule* module = Item->Module();
    WriteLine(Encoder, QStringLiteral("#ifdef APSTUDIO_INVOKED"));
    WriteItem(Encoder, Item);
    BeginBlock(&Encoder);
    TDesignInfoItems* entries = designInfo->Entries();
    // Blank lines go between written entries only, so skipped entries leave no stray or doubled
    // blank lines.
    bool first = true;
    for (int i = 0; i < entries->Count(); ++i) {
        TDesignInfoItem* entry = entries->Items(i);
        // Rules of a resource the module no longer holds are dropped with it.
        TCustomResourceItem* described =
            module ? module->Find(entry->ResourceType(), entry->Name(), uint16_t(entry->Language())) : nullptr;
        if (!described) continue;
        if (!first) WriteLine(Encoder, QString(), false);
        first = false;
        // A dialog is always named DIALOG here; every other resource takes the type GetItemType
        // gives.
        const QString type = described->ResourceTypeIsInteger() && described->ResourceTypeInteger() == RT_DIALOG
                                 ? QStringLiteral("DIALOG")
                                 : GetItemType(described);
        WriteLine(Encoder, QStringLiteral("%1, %2").arg(GetItemName(described), type));
        BeginBlock(&Encoder);
        TDesignInfoItemTags* tags = entry->Tags();
        for (int j = 0; j < tags->Count(); ++j) {
            TDesignInfoItemTag* tag = tags->Items(j);
            if (auto* mockup = qobject_cast<TDesignInfoItemMockupTag*>(tag)) {
                // A disabled mockup with no file carries nothing worth keeping, so no line is
                // written for it.
                if (!mockup->Enabled() && mockup->Filename().isEmpty()) continue;
                QStringList fields = {mockup->Name()};
                // Field order is the name, enabled as 1 or 0, opacity, left, top, then the escaped
                // file name last.
                for (const uint32_t number : {mockup->Enabled() ? 1u : 0u, mockup->Opacity(), mockup->Left(), mockup->Top()})
                    fields << rctokens::SpellNumber(number);
                WriteLine(Encoder, (fields << Encoder.Escape(mockup->Filename(), true)).join(QStringLiteral(", ")));
            } else if (auto* value = qobject_cast<TDesignInfoItemValueTag*>(tag)) {
                WriteLine(Encoder, value->Name() + QStringLiteral(", ") + rctokens::SpellNumber(value->Value()));
            }
        }
        EndBlock(&Encoder);
    }
    EndBlock(&Encoder);
    // This closes the section opened on the statement's first line, so the whole statement stays
    // inside it.
    WriteLine(Encoder, QStringLiteral("#endif    // APSTUDIO_INVOKED"));
    WriteLine(Encoder, QString(), false);
}

void koResourceModuleRCDesignInfoWriter_Initialize() { TRCItemDesignInfoWriter::ClassInfo()->Register(0); }

void koResourceModuleRCDesignInfoWriter_Finalize() { TRCItemDesignInfoWriter::ClassInfo()->Unregister(); }
