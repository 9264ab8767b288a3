// An accelerator table as a read-only (command, shortcut, type) list.
#pragma once

#include "shell/ItemCleanPoint.h"
#include "shell/koResourceView.h"

class QTreeWidget;

class TAcceleratorResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TAcceleratorResourceItemView(QWidget* Parent = nullptr);
    QString GetCaption() override { return QStringLiteral("Accelerator"); }
    void SetResourceItem(TCustomResourceItem* Item) override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    QWidget* Panel2;
    QWidget* Panel1;
    QTreeWidget* ListViewAccelerators;

protected:
    void LoadView() override;

private:
    bool FLoading = false;
    // The entries are edited in the Properties pane: a value typed back to what was read unmarks the table.
    TItemCleanWatch FClean{&ItemDataContent};
};

class TAcceleratorResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TAcceleratorResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewAccelerator_Initialize();
void koResourceViewAccelerator_Finalize();
