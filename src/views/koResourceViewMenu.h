// A menu resource as a live menu bar. In design mode (the menu editor) the bar is edited in place and
// every edit is written back into the menu at once; the selected entry shows in the property inspector.
#pragma once

#include "kinds/koResourceItemMenu.h"
#include "koResourceViewMenuBar.h"
#include "model/ItemEditCheck.h"
#include "shell/koResourceView.h"

#include <QPointer>

#include <memory>

class QAction;
class QMenu;

// What the menu editor asks of the view it embeds.
class IEmbeddedMenuAtelier {
public:
    virtual ~IEmbeddedMenuAtelier() = default;
    virtual void SetDesignMode(bool Value) = 0;
    virtual bool GetDesignMode() = 0;
    virtual bool IsTracking() = 0;
    // Keys the bar left; a handler that takes one sets it to 0.
    virtual void KeyDown(int& Key) = 0;
    virtual void KeyUp(int& Key) = 0;
};

class TMenuResourceItemView : public TCustomResourceItemView,
                              public IEmbeddedMenuAtelier,
                              public IActionBarDesigner,
                              public IResourceItemGivenBack {
    Q_OBJECT

public:
    explicit TMenuResourceItemView(QWidget* Parent = nullptr);
    ~TMenuResourceItemView() override;

    void SetResourceItem(TCustomResourceItem* Item) override;
    QString GetCaption() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    // The clients let go of the entries at once; the bar shows the menu again, the same place selected,
    // once the event under way is handled.
    void ResourceItemGivenBack(TCustomResourceItem* Item) override;
    // Opens the menus down to the client bound to Item (a menu entry) and selects it; an entry without
    // a client changes nothing. Raises "Invalid class typecast" for anything but a menu entry.
    void SelectItem(QObject* Item);

    // IEmbeddedMenuAtelier
    void SetDesignMode(bool Value) override;
    bool GetDesignMode() override { return FDesignMode; }
    bool IsTracking() override;
    void KeyDown(int&) override {}
    void KeyUp(int& Key) override;

    // IActionBarDesigner
    void Modified(const QString& Action) override;
    void SelectionChanged(TActionClientItemEx* Client) override;
    void MenuLoopEnded() override;

    // The name of the edit that the last write-back came from, taken once; empty for other changes.
    QString TakeEditName();

    TMenuResourceItem* MenuItem() const;
    TActionManagerEx* ActionManager() const { return FActionManager.get(); }
    TMenuBarController* Controller() const { return FController.get(); }
    TActionClientItemEx* Selection() const { return FSelection; }
    // The bound entry's client; nullptr when none.
    TActionClientItemEx* ClientOf(const TResourceMenuItem* Entry) const;

    // Writes the client tree back into the menu.
    void SaveMenu();
    // True when Clients are bound, position by position and level by level, to exactly Entries.
    static bool SameStructure(TResourceMenuItems* Entries, TActionClientsEx* Clients);
    static void AssignClientFromItem(TActionClientItemEx* Client, TResourceMenuItem* Entry);
    static void AssignItemFromClient(TActionClientItemEx* Client, TResourceMenuItem* Entry);

    TActionMainMenuBar* ActionMainMenuBar;
    QMenu* PopupActionBar1;
    QAction* ActionMenuInsertItem;
    QAction* ActionMenuInsertSubMenu;
    QAction* ActionMenuDeleteItem;
    // Asks before a client with sub-clients is deleted; the window's prompts answer when they can.
    std::function<bool(const QString& Text)> OnConfirm;

protected:
    void LoadView() override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;

private:
    void AnywhereClick();
    void AdjustBar();
    // The bar and its open menus follow the clients: size, picture and places.
    void RefreshBar();
    void PopupActionBar1Popup(TActionClientsEx* Clients, TActionClientItemEx* Client, const QPoint& Global);
    void UpdateContextActions();
    bool ConfirmDelete(TActionClientItemEx* Client);
    void LoadClients(TResourceMenuItems* Entries, TActionClientsEx* Clients);
    void ClearClients();

    bool FDesignMode = false;
    bool FLoading = false;
    std::unique_ptr<TActionManagerEx> FActionManager;
    std::unique_ptr<TMenuBarController> FController;
    TActionClientItemEx* FSelection = nullptr;
    // Where the context menu was opened: a client, or the bar or menu showing FContextClients.
    TActionClientItemEx* FContextItem = nullptr;
    TActionClientsEx* FContextClients = nullptr;
    QString FEditName;
};

class TMenuResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TMenuResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewMenu_Initialize();
void koResourceViewMenu_Finalize();
