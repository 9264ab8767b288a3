// The workspace: the one frame that owns the open resource module and shows it as a tree of types and
// resources, the language variants (or group members) of the chosen resource as buttons, the frames of
// an animation, and the preview and editor of the chosen item.
#pragma once

#include "koAtelier.h"
#include "koAtelierFrameButtons.h"
#include "koAtelierFrameDock.h"
#include "koAtelierFramePanes.h"
#include "koAtelierFrameTree.h"
#include "ResourceItemStrip.h"
#include "koAtelierFramework.h"
#include "koResourceView.h"
#include "kinds/koResourceItemImage.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesMessages.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QMenu;
class QAction;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class QScrollArea;
class QToolButton;
class TTreeView;
class TImageList;
class TFrameAtelier;
class TResourceSymbol;
class TCustomResourceModule;
class TFrameViewEditHandlerError;
class IRecall;
class IPendingEdits;

class TDockForm;
class QMainWindow;
class TAtelierItemCommands;
class TAtelierSettings;
class TDockLayoutSettler;
class TDockDragSizes;

class TFrameAtelier : public QWidget, public IAtelier, public IResourceItemNotification {
    Q_OBJECT

public:
    explicit TFrameAtelier(QWidget* Owner = nullptr);
    ~TFrameAtelier() override;

    // Module operations
    // Raises "<file>: not a module of a kind the program reads" when no reader handles the file.
    void LoadFromFile(const QString& Filename, const TResourceProgress& ProgressCallback = {});
    // The module that is open stays until the file is read and shown: a failure leaves it as it was.
    bool TryLoadFromFile(const QString& Filename, const TResourceProgress& ProgressCallback = {});
    void LoadFromStream(TStream& Stream, const QString& Filename);
    TCustomResourceModule* NewModule();
    // Clears the workspace, takes the module and fills the tree; a failing fill leaves no module.
    void InstallModule(std::unique_ptr<TCustomResourceModule> Module, const QString& Filename,
                       const TResourceProgress& ProgressCallback = {});
    void SaveToFile(const QString& Filename, const TResourceProgress& ProgressCallback = {});
    void CloseModule() { ClearWorkspace(); }

    TCustomResourceModule* ResourceModule() const { return FResourceModule.get(); }
    void SetResourceModule(std::unique_ptr<TCustomResourceModule> Value);
    QString Filename() const { return FFilename; }
    bool ViewHidden() const { return FViewHidden; }
    void SetViewHidden(bool Value) { FViewHidden = Value; }

    // Items
    // A new item of the kind in the module (a child kind brings its new parent, which is returned).
    // A new resource of a kind that comes with a companion (a toolbar's bitmap) makes that one too where
    // Companion asks for it: it receives the companion, which has no node yet.
    TCustomResourceItem* CreateResourceItem(TResourceItemClass ItemClass, TCustomResourceItem* Parent,
                                            TCustomResourceItem** Companion = nullptr);
    // A new resource loaded from a file, named after it and selected; nullptr when no kind takes the file.
    TCustomResourceItem* AddItemFromFile(const QString& Filename);
    // The target of a Windows shell link, or the name itself.
    QString ResolveShortcut(const QString& Filename) const;
    // New items beside, below or after the given one (koAtelierFrameCommands).
    TCustomResourceItem* NewVariant(TCustomResourceItem* Item);
    TCustomResourceItem* NewChild(TCustomResourceItem* Parent);
    TCustomResourceItem* NewFrame(TCustomResourceItem* Variant);
    TCustomResourceItem* NewResourceItem(TResourceItemClass ItemClass);
    // The actions, toolbars and menus of the item commands.
    TAtelierItemCommands* ItemCommands() const { return FItemCommands; }

    // Tree
    TTreeView* TreeViewResources() const { return FTreeViewResources; }
    TTreeNodeResourceType* GetTypeNode(TCustomResourceItem* Item, bool Reuse);
    TCustomTreeNodeResourceItem* GetItemNode(TTreeNodeResourceType* TypeNode, TCustomResourceItem* Item);
    // A new node of the item under TypeNode, without looking for one that could take it.
    TCustomTreeNodeResourceItem* CreateItemNode(TTreeNodeResourceType* TypeNode, TCustomResourceItem* Item);
    TCustomTreeNodeResourceItem* AddItemNode(TCustomResourceItem* Item);
    TCustomTreeNodeResourceItem* AddInfoNode(TCustomResourceItem* Item);
    TTreeNodeResourceType* FindTypeNode(const TResourceIdent& ResourceType) const;
    TCustomTreeNodeResourceItem* FindItemNode(TCustomResourceItem* Item) const;
    TCustomTreeNodeResourceItem* FindClassNode(TResourceItemClass ItemClass) const;
    // The in-place rename's commit; raises when a name is refused (the node keeps its text).
    void RenameNode(TCustomTreeNodeResourceItem* Node, const QString& Text);
    // Whether a rename in the tree is being committed now: it names every variant of the node at once,
    // a command of the workspace that no editor takes for a step of its own.
    static bool TreeRenameRunning();
    // Where the person is in the tree, by the nodes' texts: the nodes open and the one chosen. Given back
    // after the module is read again (Revert, a reload), the same nodes open and the same item is chosen,
    // where it still exists.
    struct TTreePlace {
        QList<QStringList> Expanded;
        QStringList Current;
    };
    TTreePlace TreePlace() const;
    void RestoreTreePlace(const TTreePlace& Place);

    // Selection
    void SelectNode(TTreeNodeResource* Node, bool Debounce);
    void SelectChild(TCustomResourceItem* Item);
    void SelectFrame(TCustomResourceItem* Item);
    void SelectItem(TCustomResourceItem* Item, bool IsFrame);
    // The Variants pane's rows: the node's items, or those of them it does not show yet.
    void FillVariantButtons(TCustomTreeNodeResourceItem* Node, bool Clear);
    // A new variant's row at its place in the Variants pane.
    void AddVariantButton(TCustomResourceItem* Item);
    // A new frame's row at the end of the Frames pane.
    void AddFrameButton(TCustomResourceItem* Item);
    void AttachView(TResourceItemViewFactoryClass Factory);
    void AttachEditor(TResourceItemEditorFactoryClass Factory);
    void Deactivate();
    // Offers a key to the editor's actions, then to the view's; true when one took it.
    bool IsShortCut(QKeyEvent* Event);
    // The values typed into the in-place edits of the editor and of the Properties pane and not yet
    // committed (see IPendingEdits): whether there are any, committing them (a refusal raises) and
    // dropping them.
    bool HasPendingEdits();
    void CommitPendingEdits();
    void DiscardPendingEdits();
    // Puts a pending node selection into effect (the debounce timer's handler).
    void TimerSelectTimer();
    bool SelectPending() const;
    QTimer* TimerSelect() const { return FTimerSelect; }
    // Lists the views and editors of the shown item in the panes' option menus.
    void PopupPreview();
    void PopupEdit();

    TCustomResourceItem* SelectResourceItemValue() const { return FSelectResourceItem; }
    TCustomResourceItem* ChildResourceItem() const { return FChildResourceItem; }
    TCustomResourceItem* FrameResourceItem() const { return FFrameResourceItem; }
    TCustomResourceItem* ViewResourceItem() const { return FViewResourceItem; }
    TCustomResourceItem* EditResourceItem() const { return FEditResourceItem; }
    TCustomResourceItem* InspectResourceItem() const { return FInspectResourceItem; }
    TCustomResourceItem* SymbolsResourceItem() const { return FSymbolsResourceItem; }
    // The Variants pane's list of the chosen resource's variants.
    TResourceVariantStrip* VariantStrip() const { return FVariantStrip; }
    // The Frames pane's list of the shown animation's frames.
    TResourceItemStrip* FrameStrip() const { return FFrameStrip; }

    TWorkspacePane* PanelResources() const { return FPanelResources; }
    TWorkspacePane* PanelVariants() const { return FPanelVariants; }
    TWorkspacePane* PanelFrames() const { return FPanelFrames; }
    TWorkspacePane* PanelPreview() const { return FPanelPreview; }
    TWorkspacePane* PanelEditor() const { return FPanelEditor; }
    TWorkspacePane* PaneView() const { return FPanelPreview; }
    TFrameViewEditHandlerError* FrameViewError() const { return FFrameViewError; }
    TFrameViewEditHandlerError* FrameEditError() const { return FFrameEditError; }
    QLabel* EditReadOnlyNote() const { return FEditReadOnlyNote; }
    // Why the editor's last typed edit was refused; hidden once an edit is taken.
    QLabel* EditRefusalNote() const { return FEditRefusalNote; }
    QMenu* PopupActionBarPreview() const { return FPopupActionBarPreview; }
    QMenu* PopupActionBarEdit() const { return FPopupActionBarEdit; }
    QAction* ActionViewAs() const { return FActionViewAs; }
    QAction* ActionEditAs() const { return FActionEditAs; }

    // IAtelier
    void SelectResourceItem(TCustomResourceItem* Item) override;
    void Navigate(const IResourceMessagePtr& Target) override;
    IResourceItemViewPtr GetResourceItemView() override { return FResourceItemView; }
    IResourceItemEditorPtr GetResourceItemEditor() override { return FResourceItemEditor; }
    IAtelierPropertyInspector* GetPropertyInspector() override { return FPropertyInspector; }

    // IResourceItemNotification (the module's)
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    // Dock layout
    QMainWindow* DockHost() const { return FDockHost; }
    // Docks the five panes into Value, once.
    void SetDockHost(QMainWindow* Value);
    bool DockedLayout() const { return FDockedLayout; }
    // Docks another pane of the window into the host (the property inspector, the messages).
    // Below names a docked pane that the new one goes under.
    TDockForm* DockPane(QWidget* Pane, Qt::DockWidgetArea Area, QWidget* Below = nullptr);
    void SetPaneVisible(QWidget* Pane, bool Visible);
    bool PaneVisible(QWidget* Pane) const;
    TDockForm* DockFormOf(QWidget* Pane) const;
    // Told when a pane's dock form was hidden.
    std::function<void(QWidget* Pane)> OnPaneHidden;
    QByteArray SaveDockLayout();
    void LoadDockLayout(const QByteArray& Layout);
    // Fits Layout, just loaded, again each time the host is resized until it has HostSize, the size it
    // had when the layout was saved (a window opening maximized gets that size only after it shows).
    void SettleDockLayout(const QByteArray& Layout, QSize HostSize);
    // Gives the panes their remembered sizes again, after the current event.
    void RealignDockLayout();
    // The two arrangements the window offers; both bring back every closed pane, except those whose
    // visibility follows their content (the Frames pane, panes docked at the bottom such as messages).
    // The compact one suits small screens: one narrow column each side, the side panes stacked.
    void RestoreDefaultLayout();
    void RestoreCompactLayout();
    // Gives every docked pane the size its dock form remembers.
    void ApplyUndockSizes();
    // Applies the saved workspace settings unless Shift is held; Finalize closes the module and saves them.
    void Initialize();
    void Finalize();
    void About();
    TAtelierSettings* Settings() const { return FSettings.get(); }

    // The glyph images of the tree
    TImageList* ImageListResourceTypes() const { return FImageListResourceTypes.get(); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // A change of the system colours paints the panes anew.
    void changeEvent(QEvent* Event) override;

private:
    friend class TTreeNodeResource;
    friend class TResourceNameDelegate;
    friend class TAtelierItemCommands;
    friend class TResourceRemoval;

    void CreatePanes();
    // The tree and both button boxes take the pane colour.
    void ApplyPaneColor();
    void ClearWorkspace();
    // Clears the workspace but hands the module over instead of freeing it.
    std::unique_ptr<TCustomResourceModule> TakeResourceModule();
    void FillTree(const TResourceProgress& ProgressCallback);
    int NodeImage(TResourceItemClass ItemClass, TResourceItemGlyph Kind, int DefaultGlyph);
    void ApplyNodeImage(TTreeNodeResource* Node, int ImageIndex);
    void ForgetItem(TCustomResourceItem* Item);
    void UpdateNodeMark(TCustomResourceItem* Item);

    // The editor and the Properties pane, when they hold in-place edits.
    std::vector<IPendingEdits*> PendingEditHolders() const;
    // The in-place rename of a tree node with its node, when one is open; else nullptr.
    QLineEdit* RenameEdit(TCustomTreeNodeResourceItem*& Node) const;
    void TreeCurrentChanged(QTreeWidgetItem* Current, QTreeWidgetItem* Previous);
    bool TreeChanging();
    void TreeChange(QTreeWidgetItem* Node);
    void TreeKeyUp(QKeyEvent* Event);
    void SetEditPaneRedraw(bool Value);

    void SetViewItem(TCustomResourceItem* Item);
    void SetEditItem(TCustomResourceItem* Item);
    void SetInspectItem(TCustomResourceItem* Item);
    // The Frames pane shows while an animation or one of its frames is selected.
    void SetFramesPaneVisible(bool Visible);
    void ArrangeLayout(bool Compact);
    void VariantRowChosen(int Row);
    void FrameRowChosen(int Row);

    void MsgSelectItem(TCustomResourceItem* Item);
    void MsgSelectChild(TCustomResourceItem* Item);
    void MsgRecreateItem(TCustomResourceItem* Item);
    // A language variant renamed alone leaves its node for the node of its new name.
    void MsgRegroupItem(TCustomResourceItem* Item);
    void MsgNavigate(const IResourceMessagePtr& Target);

    // IAtelier's registration
    IAtelier* FPreviousAtelier = nullptr;

    std::unique_ptr<TCustomResourceModule> FResourceModule;
    TCustomResourceItem* FChildResourceItem = nullptr;
    TCustomResourceItem* FFrameResourceItem = nullptr;
    TCustomResourceItem* FSelectResourceItem = nullptr;
    TTreeNodeResource* FPendingSelectNode = nullptr;
    std::shared_ptr<TTreeNodeIndex> FNodeIndex = std::make_shared<TTreeNodeIndex>();
    TCustomResourceItem* FViewResourceItem = nullptr;
    TCustomResourceItem* FEditResourceItem = nullptr;
    TCustomResourceItem* FInspectResourceItem = nullptr;
    TCustomResourceItem* FSymbolsResourceItem = nullptr;
    IResourceItemViewPtr FResourceItemView;
    IResourceItemEditorPtr FResourceItemEditor;
    IAtelierPropertyInspector* FPropertyInspector = nullptr;
    QString FFilename;
    int FDefaultGlyphType = -1;
    int FDefaultGlyphItem = -1;
    int FInfoGlyph = -1;
    bool FChanging = false;
    int FBusyCursor = 0;
    bool FViewHidden = false;
    bool FLoading = false;
    bool FEditPaneRedrawOff = false;

    std::unique_ptr<TImageList> FImageListResourceTypes;
    std::vector<std::pair<int, int>> FGlyphImages; // glyph handle -> image index

    TWorkspacePane* FPanelResources = nullptr;
    TWorkspacePane* FPanelVariants = nullptr;
    TWorkspacePane* FPanelFrames = nullptr;
    TWorkspacePane* FPanelPreview = nullptr;
    TWorkspacePane* FPanelEditor = nullptr;
    TTreeView* FTreeViewResources = nullptr;
    TResourceVariantStrip* FVariantStrip = nullptr;
    TResourceItemStrip* FFrameStrip = nullptr;
    TFrameViewEditHandlerError* FFrameViewError = nullptr;
    TFrameViewEditHandlerError* FFrameEditError = nullptr;
    // Why the edited item cannot be changed, above its editor, which then takes no input.
    QLabel* FEditReadOnlyNote = nullptr;
    QLabel* FEditRefusalNote = nullptr;
    QMenu* FPopupActionBarPreview = nullptr;
    QMenu* FPopupActionBarEdit = nullptr;
    QAction* FActionViewAs = nullptr;
    QAction* FActionEditAs = nullptr;
    TCustomResourceItem* FPreviewMenuTag = nullptr;
    TCustomResourceItem* FEditMenuTag = nullptr;
    // The editor the next item shown in the Edit pane is shown with, where it handles it (the window's
    // Undo shows a step's item in the editor the step was made in); else its own.
    TResourceItemEditorFactoryClass FEditAsOnce = nullptr;
    QTimer* FTimerSelect = nullptr;
    QTreeWidgetItem* FCurrentNode = nullptr;
    QMainWindow* FDockHost = nullptr;
    bool FDockedLayout = false;
    std::vector<TDockForm*> FDockForms;
    TDockForm* FDockFormResources = nullptr;
    TDockForm* FDockFormVariants = nullptr;
    TDockForm* FDockFormFrames = nullptr;
    TDockForm* FDockFormView = nullptr;
    TDockForm* FDockFormEdit = nullptr;
    QWidget* FSplitters = nullptr;
    // Where DockPane put each pane of the window, for the layouts to put it back.
    struct TDockedPane {
        TDockForm* Form;
        Qt::DockWidgetArea Area;
        TDockForm* Below;
    };
    std::vector<TDockedPane> FDockedPanes;
    std::unique_ptr<TDockLayoutSettler> FLayoutSettler;
    // The sizes the person drags the panes to, kept as the sizes realigning gives them.
    std::unique_ptr<TDockDragSizes> FDockDragSizes;
    // Reads a layout into the host and takes the sizes realigning keeps from it.
    bool RestoreDockState(const QByteArray& Layout, const std::vector<TDockForm*>& Kept);
    std::vector<TDockForm*> FClosedBeforeLoad; // the panes closed when the layout was loaded
    // While a settled layout is fitted again, the panes it hides for a moment are not closed by anyone.
    bool FRefittingLayout = false;
    std::unique_ptr<TAtelierSettings> FSettings;
    bool FRevertingSelection = false;
    TAtelierItemCommands* FItemCommands = nullptr; // a child
};
