/*
 * Turns an RT_RCDATA resource whose data begins with "TPF0" into form text for the shared text
 * view. The factory checks both type and signature before a view is made, and registration covers
 * that type under any name.
 */
#include "koResourceViewDelphiForm.h"

#include "model/koResources.h"
#include "platform/FormStream.h"
#include "platform/Streams.h"

void TDelphiFormResourceItemView::DecodeText(TStream& Stream, QString& Text)
{
    // Reads everything from the current position onward, so a stream already moved past some bytes
    // yields only the rest.
    const QByteArray binary = Stream.ReadBytes(Stream.Size() - Stream.Position());
    // The text is ASCII but for names, which the converter writes as stored: UTF-8.
    Text = QString::fromUtf8(FormStream::ObjectBinaryToText(binary));
}

bool TDelphiFormResourceItemViewFactory::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream* Data)
{
    // A null stream fails here first, so MatchSignature never receives null.
    return Data && ResourceType == TResourceIdent::FromOrdinal(RT_RCDATA) &&
           MatchSignature(Data, QByteArrayLiteral("TPF0"), {}, 0);
}

IResourceItemViewPtr TDelphiFormResourceItemViewFactory::CreateView()
{
    return std::make_shared<TDelphiFormResourceItemView>();
}

void koResourceViewDelphiForm_Initialize()
{
    TDelphiFormResourceItemViewFactory::ClassInfo()->Register(TResourceIdent::FromOrdinal(RT_RCDATA), {}, 0);
}

void koResourceViewDelphiForm_Finalize() { TDelphiFormResourceItemViewFactory::ClassInfo()->Unregister(); }
