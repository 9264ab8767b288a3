// A form stored in a compiled module (RT_RCDATA data starting "TPF0"), shown as form text.
#pragma once

#include "koResourceViewText.h"

class TDelphiFormResourceItemView : public TCustomTextResourceItemView {
    Q_OBJECT

public:
    using TCustomTextResourceItemView::TCustomTextResourceItemView;
    QString GetCaption() override { return QStringLiteral("Delphi Form"); }

protected:
    // The binary form from the stream's position to its end as form text; a stream the converter
    // refuses raises its message.
    void DecodeText(TStream& Stream, QString& Text) override;
};

class TDelphiFormResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TDelphiFormResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    // RT_RCDATA under any name whose data begins with "TPF0".
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewDelphiForm_Initialize();
void koResourceViewDelphiForm_Finalize();
