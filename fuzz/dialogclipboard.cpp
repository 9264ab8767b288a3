// Dialog controls pasted from the clipboard: a block either adds its controls at the end of the dialog
// or raises and leaves the dialog's template as it was. A dialog with pasted controls saves a template
// that reads back the same, and what was added is copied again to a block that reads back into the
// same controls and is written again byte for byte.
#include "FuzzCommon.h"

#include "editors/koAtelierDialogClipboard.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {
QByteArray Written(TDialogResourceItem& Dialog)
{
    TBytesStream stream;
    Dialog.SaveToStream(stream);
    return stream.Bytes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitializeModel();
    static const bool views = [] {
        koResourceItemDialog_Initialize();
        koResourceItemDialogControls_Initialize();
        return true;
    }();
    (void)views;
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzRun([&] {
        TDialogResourceItem dialog(TResourceIdent::FromOrdinal(1));
        dialog.InitializeNewItem();
        dialog.Items()->Add()->SetText(QStringLiteral("there before"));
        const QByteArray before = Written(dialog);
        QList<TDialogResourceItemControl*> pasted;
        try {
            pasted = ReadDialogControlsBlock(&dialog, bytes);
        } catch (const Exception& e) {
            if (!dynamic_cast<const EReadError*>(&e))
                FuzzFinding(QStringLiteral("a block raised no read error: ") + e.Message());
            if (dialog.Items()->Count() != 1 || Written(dialog) != before)
                FuzzFinding(QStringLiteral("a block that did not read changed the dialog"));
            throw;
        }
        if (dialog.Items()->Count() != 1 + pasted.size())
            FuzzFinding(QStringLiteral("the dialog did not grow by the controls pasted"));
        for (qsizetype i = 0; i < pasted.size(); ++i)
            if (dialog.Items()->Items(int(1 + i)) != pasted[i])
                FuzzFinding(QStringLiteral("a pasted control is not at the end"));

        // The dialog with what was pasted is saved, read and saved again byte for byte.
        const QByteArray saved = Written(dialog);
        TDialogResourceItem reloaded(TResourceIdent::FromOrdinal(1));
        try {
            TBytesStream input(saved);
            reloaded.LoadFromStream(input, input.Size());
        } catch (const Exception& e) {
            FuzzFinding(QStringLiteral("a dialog with pasted controls cannot be read: ") + e.Message());
        }
        if (Written(reloaded) != saved)
            FuzzFinding(QStringLiteral("a dialog with pasted controls reads back otherwise"));

        QByteArray block;
        try {
            block = WriteDialogControlsBlock(pasted);
        } catch (const Exception& e) {
            FuzzFinding(QStringLiteral("pasted controls cannot be copied: ") + e.Message());
        }
        // With a control before them too: the tab order is part of the block.
        TDialogResourceItem again(TResourceIdent::FromOrdinal(1));
        again.Items()->Add();
        QList<TDialogResourceItemControl*> reread;
        try {
            reread = ReadDialogControlsBlock(&again, block);
        } catch (const Exception& e) {
            FuzzFinding(QStringLiteral("a block we wrote does not read: ") + e.Message());
        }
        if (WriteDialogControlsBlock(reread) != block)
            FuzzFinding(QStringLiteral("a block we wrote reads back otherwise"));
    });
    return 0;
}
