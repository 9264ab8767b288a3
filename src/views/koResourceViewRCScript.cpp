#include "koResourceViewRCScript.h"

#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceModuleRC.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "model/koResources.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QPointer>
#include <QPlainTextEdit>

#include <algorithm>

namespace {
const char* const SNoRCWriter = "No registered RC writer was able to handle the %s (%s) resource item";

// A dialog's controls written in one turn of the event loop; a dialog of more is written a turn at a time.
constexpr int ControlsAtOnce = 1000;

// The encoder wrote UTF-16 itself: read as such, a control character in a caption stays text.
QString EncodedText(TMemoryStream& Stream) { return CodePageToUnicode(Stream.ToByteArray(), CP_UTF16); }
}

TRcScriptResourceItemView::TRcScriptResourceItemView(QWidget* Parent) : TTextResourceItemView(Parent)
{
    EditText->setFont(TextViewFont(QStringLiteral("Courier New"), 8, QFont::Monospace));
}

void TRcScriptResourceItemView::LoadView()
{
    if (FLoading) return;
    FLoading = true;
    TFinally done([this] { FLoading = false; });
    PanelError->hide();
    ClearText();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    while (item->Parent()) item = item->Parent();
    const TRCItemWriterClass writerClass = RCItemWriterDatabase()->Find(item);
    if (!writerClass)
        throw Exception(Format(QString::fromUtf8(SNoRCWriter), {item->FriendlyName(), item->FriendlyTypeName()}));
    std::shared_ptr<TCustomRCItemWriter> writer = writerClass->Create(QString());
    auto* dialog = qobject_cast<TDialogResourceItem*>(item);
    auto* dialogWriter = dynamic_cast<TRCItemDialogWriter*>(writer.get());
    if (dialog && dialogWriter && dialog->Items()->Count() > ControlsAtOnce) {
        ShowDialogInPieces(dialog, std::static_pointer_cast<TRCItemDialogWriter>(writer));
        return;
    }
    TMemoryStream stream;
    TRCUnicodeEncoder encoder(stream);
    {
        // Writers name the file an item without one would be saved to; a preview leaves the item as it was.
        const QString fileName = item->Filename();
        TFinally keepFileName([item, &fileName] {
            if (item->Filename() == fileName) return;
            item->LockUpdate();
            TFinally unlock([item] { item->UnlockUpdate(); });
            item->SetFilename(fileName);
        });
        writer->SaveToStream(encoder, item, false);
    }
    ShowText(EncodedText(stream));
}

void TRcScriptResourceItemView::ShowDialogInPieces(TDialogResourceItem* Dialog, std::shared_ptr<TRCItemDialogWriter> Writer)
{
    TMemoryStream stream;
    TRCUnicodeEncoder encoder(stream);
    Writer->WriteHead(encoder, Dialog);
    Writer->WriteControls(encoder, Dialog, 0, ControlsAtOnce);
    // Each turn the lines of the next controls; a change of the dialog loads the view again, which drops
    // what is still to come.
    int next = ControlsAtOnce;
    bool ended = false;
    QPointer<TDialogResourceItem> dialog(Dialog);
    ShowTextInPieces(EncodedText(stream), [dialog, Writer, next, ended]() mutable -> QString {
        if (!dialog || ended) return {};
        TMemoryStream piece;
        TRCUnicodeEncoder pieceEncoder(piece);
        const int count = dialog->Items()->Count();
        const int last = std::min(count, next + ControlsAtOnce);
        Writer->WriteControls(pieceEncoder, dialog, next, last);
        next = last;
        if (next >= count) {
            Writer->WriteTail(pieceEncoder);
            ended = true;
        }
        return EncodedText(piece);
    });
}

bool TRcScriptResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem) { return !ResourceItem->Internal(); }

IResourceItemViewPtr TRcScriptResourceItemViewFactory::CreateView()
{
    return std::make_shared<TRcScriptResourceItemView>();
}

void koResourceViewRCScript_Initialize()
{
    TResourceItemViewFactoryClass factory = TRcScriptResourceItemViewFactory::ClassInfo();
    factory->Register(TResourceIdent::FromOrdinal(RT_DIALOG), {}, 255);
    factory->Register(1025);
}

void koResourceViewRCScript_Finalize() { TRcScriptResourceItemViewFactory::ClassInfo()->Unregister(); }
