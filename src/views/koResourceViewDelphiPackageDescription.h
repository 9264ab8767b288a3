// A compiled package's description: the UTF-16 text of its DESCRIPTION resource in one read-only line.
#pragma once

#include "shell/koResourceView.h"

class QLabel;
class QLineEdit;

class TPackageDescriptionResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TPackageDescriptionResourceItemView(QWidget* Parent = nullptr);
    QString GetCaption() override { return QStringLiteral("Delphi Package Description"); }

    QLabel* LabelDescription;
    QLineEdit* EditDescription;

protected:
    // The data as UTF-16 (a trailing odd byte dropped), up to its first zero character.
    void LoadView() override;
};

class TPackageDescriptionResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TPackageDescriptionResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    // RT_RCDATA named DESCRIPTION (any case) whose data reads as UTF-16 text.
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewDelphiPackageDescription_Initialize();
void koResourceViewDelphiPackageDescription_Finalize();
