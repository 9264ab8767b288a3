// An accelerator table as a read-only (command, shortcut, type) list.
#pragma once

#include "shell/koResourceView.h"

#include <memory>

class QAction;
class QTreeView;
class TCustomUndoManager;

class TAcceleratorResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TAcceleratorResourceItemView(QWidget* Parent = nullptr);
    ~TAcceleratorResourceItemView() override;
    QString GetCaption() override { return QStringLiteral("Accelerator"); }
    void SetResourceItem(TCustomResourceItem* Item) override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    QWidget* Panel2;
    QWidget* Panel1;
    // Rows on demand from the table: a table of a hundred thousand entries makes no row up front.
    QTreeView* ListViewAccelerators;
    // Each change of the table, made in the Properties pane or its list of entries, is a step.
    QAction* ActionEditUndo;
    QAction* ActionEditRedo;
    void Undo() { UndoStep(false); }
    void Redo() { UndoStep(true); }

protected:
    void LoadView() override;

private:
    void ResetUndo();
    void UndoStep(bool Forward);
    void UpdateUndoActions();

    friend class TAcceleratorListModel;
    class TAcceleratorListModel* FModel = nullptr;
    bool FLoading = false;
    bool FRestoring = false;
    std::unique_ptr<TCustomUndoManager> FUndoManager;
    // The entries as the last step left them: a change that brings nothing new is no step.
    QByteArray FStepContent;
};

class TAcceleratorResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TAcceleratorResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewAccelerator_Initialize();
void koResourceViewAccelerator_Finalize();
