// The preview of toolbar resources: a live toolbar whose button images are cut from the bitmap resource
// of the same name.
#pragma once

#include "shell/koImageList.h"
#include "shell/koResourceView.h"

#include <QLayout>
#include <memory>

class QLabel;

// Lays its widgets out left to right, each where the previous one ended; with wrapping on, a widget
// that would cross the right edge starts a new row under the tallest widget of the row above.
class TToolbarFlowLayout : public QLayout {
    Q_OBJECT

public:
    explicit TToolbarFlowLayout(QWidget* Parent);
    ~TToolbarFlowLayout() override;
    bool Wrapable() const { return FWrapable; }
    void SetWrapable(bool Value);

    void addItem(QLayoutItem* Item) override;
    int count() const override { return int(FItems.size()); }
    QLayoutItem* itemAt(int Index) const override { return FItems.value(Index); }
    QLayoutItem* takeAt(int Index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    void setGeometry(const QRect& Rect) override;

private:
    // Places the widgets in Rect (only measures when Apply is off); the height they take.
    int DoLayout(const QRect& Rect, bool Apply) const;
    QList<QLayoutItem*> FItems;
    bool FWrapable = true;
};

class TToolbarResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TToolbarResourceItemView(QWidget* Parent = nullptr);
    ~TToolbarResourceItemView() override;
    QString GetCaption() override;
    void SetResourceItem(TCustomResourceItem* Item) override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    QWidget* Panel2;
    QWidget* PanelError;
    QLabel* Image1;
    QLabel* LabelError;
    // The toolbar: its buttons (QToolButton) and separators are its children, in toolbar order.
    QWidget* ToolBar1;
    std::unique_ptr<TImageList> ImageList1;

protected:
    void LoadView() override;

private:
    void ShowError(const QString& Message);
    TToolbarFlowLayout* FToolBarLayout;
};

class TToolbarResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TToolbarResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewToolbar_Initialize();
void koResourceViewToolbar_Finalize();
