// A compiled package's information, read-only: the packages it requires, its options decoded from the
// package flags, and the units it contains with their flags.
#pragma once

#include "shell/koResourceView.h"

class QSplitter;
class QTreeWidget;

class TPackageInfoResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TPackageInfoResourceItemView(QWidget* Parent = nullptr);
    QString GetCaption() override { return QStringLiteral("Delphi Package Info"); }

    QWidget* PanelError;
    QLabel* ImageError;
    QLabel* LabelError;
    QSplitter* Splitter1;
    QWidget* Panel1;
    QSplitter* Splitter2;
    QTreeWidget* ListViewRequires;
    QTreeWidget* ListViewFlags;
    QTreeWidget* ListViewContains;

protected:
    // Shows what the item decoded; data cut short also shows the decoder's message in the error strip.
    void LoadView() override;

private:
    bool FLoading = false;
};

class TPackageInfoResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TPackageInfoResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewDelphiPackageInfo_Initialize();
void koResourceViewDelphiPackageInfo_Finalize();
