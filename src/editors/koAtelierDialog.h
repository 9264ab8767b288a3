// The dialog editor: a dialog resource shown as a live form of real controls, designed in place by the
// form designer. Every change is written into the dialog in dialog units inside a named change batch, and
// each outermost batch is one undo step; controls go to and come from the clipboard in a private format.
#pragma once

#include "designer/koDesignFormDesigner.h"
#include "editors/EditorMadeSymbols.h"
#include "editors/ItemEditorSessions.h"
#include "editors/koDialogUnits.h"
#include "model/ItemEditCheck.h"
#include "shell/EditorUndoActions.h"
#include "shell/koAtelier.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QFrame;
class TCategoryButtons;
class TCustomUndoManager;
class TDialogDesignerControl;
class TDialogEditorUndoProvider;
class TDialogForm;
class TDialogResourceItem;
class TDialogResourceItemControl;
class TDialogOutlines;
class TScrollBox;

enum TDesignerMode { dmSelect, dmInsert, dmTest };

// The names of undo steps made by the designer: "Move/Resize", "Delete %s", "Add %s"; "rename", a new
// name given to the dialog in the pane, whose undo alone gives the name back.
extern const char* const SMoveResize;
extern const char* const SDialogRename;
extern const char* const SDeleteControl;
extern const char* const SAddControl;

// One row of the palette's control table: a row without ClassName opens a category.
struct TControlInfo {
    const char* Name;
    const char* ClassName;
    const char* Glyph;
    uint32_t Style;
    uint32_t ExStyle;
    // What a click (no drawn rectangle) inserts, in dialog units: a size that shows the control's text.
    uint16_t Width;
    uint16_t Height;
    // The text a new control shows; nullptr for kinds without one. Statics, check boxes and radio
    // buttons grow wider to show it whole.
    const char* Text;
};
extern const TControlInfo ControlInfos[35];

class TFrameAtelierDialog : public TCustomResourceItemEditor, public IResourceItemGivenBack {
    Q_OBJECT

public:
    explicit TFrameAtelierDialog(QWidget* Parent = nullptr);
    ~TFrameAtelierDialog() override;

    // A dialog with more controls than this opens read-only, its controls drawn as outlines by one
    // widget: real templates hold a few hundred controls, and a widget per control past a few thousand
    // keeps the window busy for seconds (the toolkit clips every sibling against the others).
    // Counted by what the controls cost (DialogControlCost): a dialog of heavy controls reaches it sooner.
    static constexpr int MaxDesignedControls = 2000;
    // The controls of Dialog are within the bound.
    static bool Designable(const TDialogResourceItem* Dialog);

    void SetResourceItem(TCustomResourceItem* Item) override;
    void Deactivate() override;
    void Navigate(const IResourceMessagePtr& Target) override;
    QString GetCaption() override;
    // The pane shows the dialog: no control stays chosen, its handles go.
    void ItemInspected() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    // The controls were made anew: the designer lets go of the old ones at once and shows the dialog
    // again once the event under way is handled.
    void ResourceItemGivenBack(TCustomResourceItem* Item) override;

    // --- what tests and the window reach
    TRunTimeFormDesigner* DialogDesigner() const { return FDialogDesigner.get(); }
    TDialogForm* DialogForm() const;
    TDialogResourceItem* DialogItem() const { return FResourceItem; }
    TCustomUndoManager* UndoManager() const { return FUndoManager.get(); }
    std::shared_ptr<TCustomUndoManager> UndoHistory() override { return FUndoManager; }
    TDialogBaseUnits DLU() const { return FDLU; }
    int MenuOffset() const { return FMenuOffset; }
    TDesignerMode DesignerMode() const { return FDesignerMode; }
    void SetDesignerMode(TDesignerMode Mode);
    // The designer control standing for a control of the dialog; nullptr for none.
    TDialogDesignerControl* DesignerControlOf(TDialogResourceItemControl* Item) const;
    QList<TDialogDesignerControl*> DesignerControls() const;
    // The top-level dialog of test mode; nullptr outside it.
    QDialog* TestDialog() const { return FTestDialog; }
    QLabel* ImageDesigner() const { return FImageDesigner; }
    // Shown read-only (more than MaxDesignedControls controls), with the note above the dialog saying so.
    bool Outlined() const { return FOutlined; }
    QLabel* ReadOnlyNote() const { return FReadOnlyNote; }
    QLabel* LockedNote() const { return FLockedNote; }
    QWidget* PanelDesigner() const;
    TCategoryButtons* Palette() const { return FCategoryButtonsControls; }
    QToolBar* ToolBar() const { return FToolBar1; }
    // The palette's action of a row of the control table; nullptr for a category row.
    QAction* PaletteAction(int Row) const;
    // Chooses a control for insertion as the palette does (Multi: Shift held).
    void SelectInsertControl(QAction* Action, bool Multi);
    // Refreshes the enabled and checked states of the actions.
    void UpdateActions();
    // Once the current event is handled (the designer tells of a selection before it makes it).
    void UpdateActionsLater();

    // --- operations (also the actions' effects)
    void LoadDialog(bool UseSavedSelection);
    void CopyToClipboard();
    bool CanPaste() const;
    void PasteFromClipboard();
    // A copy of the selected controls beside them, as a paste would place it, the clipboard untouched.
    void DuplicateSelection();
    void DeleteSelection();
    void CutSelection();
    void MoveSelection(bool ToFront);
    void Undo();
    void Redo();
    void SelectAll();
    void StartTest();
    void StopTest();

    // Change batches: the outermost batch's end is one undo step named Action.
    void BeginItemUpdate();
    void EndItemUpdate(const QString& Action);

    QAction *ActionLock, *ActionMouseMode, *ActionMouseModeSelect, *ActionEditMoveFront, *ActionEditMoveBack,
        *ActionAlign, *ActionSelectAll, *ActionEditCopy, *ActionEditCut, *ActionEditPaste, *ActionEditDuplicate, *ActionEditDelete,
        *ActionViewGrid, *ActionViewSnap, *ActionEditUndo, *ActionEditRedo, *ActionModeDesign;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    friend class TDialogEditorUndoProvider;

    void CreateActions();
    // The selected controls in the dialog's order.
    QList<TDialogResourceItemControl*> SelectedControls() const;
    // Adds the controls of Block as one undo step named Action, told from the controls they copy.
    void PasteBlock(const QString& Action, const QByteArray& Block);
    void CreateToolBar();
    void CreateControlPalette();
    void PaletteResized();
    // The history the dialog's session keeps takes the editor's provider.
    void TakeUpHistory(TDialogResourceItem* Dialog);
    QAction* NewAction(const QString& Caption, const QString& Hint, const char* Glyph, QList<QKeySequence> Keys,
                       void (TFrameAtelierDialog::*Execute)());
    void SetDesignerCursor(TCursor Cursor);
    // The tool bar's mouse-mode button shows the chosen mode.
    void TakeMouseModeLook(QAction* Mode);

    // dialog to widgets and back
    void ApplyDialogStyle();
    void LoadDialogMenu();
    void SaveSelection();
    void RestoreSelection();
    void UpdateScrollRange();
    // Switches between designing the dialog and showing it read-only as outlines.
    void SetOutlined(bool Value);
    void ShowPaneReadOnly(bool Value);
    void FreeDesignerControls();
    void DiscardDesignerControl(TDialogDesignerControl* Control);
    void RunBatch(const QString& Action, const std::function<void()>& Change);
    void UndoStep(bool Forward);
    // Keeps the message log telling of the controls that share an ID other than -1 as the dialog is: a
    // set of controls that comes to share one is told once, and withdrawn when it no longer does.
    void ReportSharedIDs();
    // The dialog let go of: what was told of it goes.
    void WithdrawSharedIDs();

    // designer handlers
    void DesignerSelectComponent(QObject* AComponent, bool MultiSelect);
    void DesignerDeselectComponent(QObject* AComponent);
    void DesignerMoveSizeComponent(QObject* AComponent, int ALeft, int ATop, int AWidth, int AHeight);
    void DesignerCanDelete(QObject* AComponent, bool& Allowed);
    void DesignerSnap(const TRect& ARect, TRect& SnappedRect, TDesignerSnapPoints Snaps);
    void DesignerInitAction(QObject* AComponent, TDesignerMouseAction& Action);
    void DesignerAction(TDesignerMouseAction Action, const TRect& ARect);
    void DesignerEndAction(TDesignerMouseAction Action, const TRect& ARect);
    void DesignerGetCursor(TDesignerMouseAction MouseAction, TCursor& Cursor);
    void DesignerHitTest(QWidget*& AControl, QPoint Pt, bool& Handled);
    QObject* InspectorTarget(QObject* AComponent) const;

    // actions
    void ActionLockExecute();
    void ActionMouseModeSelectExecute();
    void ActionAlignExecute();
    void ActionEditCopyExecute();
    void ActionEditCutExecute();
    void ActionEditPasteExecute();
    void ActionEditDeleteExecute();
    void ActionEditMoveFrontExecute();
    void ActionEditMoveBackExecute();
    void ActionViewGridExecute();
    void ActionViewSnapExecute();
    void ActionModeDesignExecute();
    void ToggleOption(TDesignerOption Option);

    int x(int DLU) const { return DialogUnitsToPixelsX(DLU, FDLU); }
    int y(int DLU) const { return DialogUnitsToPixelsY(DLU, FDLU); }
    // The size in dialog units a click inserts a control of the palette row with: the row's size,
    // wider where its text needs it.
    QSize ClickedControlSize(const TControlInfo& Info, const QString& Text) const;
    int xInv(int Pixels) const { return PixelsToDialogUnitsX(Pixels, FDLU); }
    int yInv(int Pixels) const { return PixelsToDialogUnitsY(Pixels, FDLU); }

    std::unique_ptr<TRunTimeFormDesigner> FDialogDesigner;
    QPointer<TDialogForm> FDialogForm;
    TDialogResourceItem* FResourceItem = nullptr;
    TDialogBaseUnits FDLU{6, 13};
    bool FMoving = false;
    int FLockUpdate = 0;
    int FUpdateCount = 0;
    QList<TDialogResourceItemControl*> FSaveSelection;
    TDesignerMode FDesignerMode = dmSelect;
    int FInsertControlIndex = -1;
    QString FInsertControlName;
    int FMenuOffset = 0;
    bool FMultiInsert = false;
    // The dialog's own history: its steps outlive this editor, so that the dialog shown again (after a
    // clone, another item) keeps them.
    std::shared_ptr<TItemEditorSession> FSession;
    std::shared_ptr<TCustomUndoManager> FUndoManager;
    std::shared_ptr<TDialogEditorUndoProvider> FUndoProvider;
    TDesignerMouseAction FCurrentAction = maNone;
    TDesignerMouseAction FLastUndoAction = maNone;
    QPointer<QDialog> FTestDialog;
    bool FLockInspection = false;
    // The content of the undo manager's pending state.
    QByteArray FStateContent;
    bool FRestoresName = false; // the step undone or redone now is a rename
    std::shared_ptr<TEditorMadeSymbols> FMadeSymbols;
    // The other items a #define gave values of together with the dialog's, in each undo state.
    std::shared_ptr<TLinkedItemsState> FLinked;
    // The messages told, by the set of controls that share an ID ("ID:control,control...").
    QHash<QString, IResourceMessagePtr> FSharedIDs;
    bool FUpdateActionsQueued = false;

    QToolBar* FToolBar1;
    QMenu* FPopupMenu1;
    QMenu* FPopupMenuAlign;
    QMenu* FPopupMenuControls;
    QFrame* FPanelOuter;
    QFrame* FPanelInner;
    TScrollBox* FPanelDesigner;
    QWidget* FDesignSurface; // the scroll box's content, parent of the dialog's frame
    QLabel* FImageDesigner;
    QLabel* FReadOnlyNote;
    QLabel* FLockedNote;
    QPointer<TDialogOutlines> FOutlines;
    bool FOutlined = false;
    TCategoryButtons* FCategoryButtonsControls;
    QList<QAction*> FPaletteActions; // one per row of the control table, nullptr for categories
};

class TDialogResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TDialogResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemEditorPtr CreateEditor();
};

// Fills a top-level window with the dialog's working controls, menu bar, caption and size, as the
// platform makes a dialog from its template (test mode). Source is the dialog as it is in its module,
// where the menu and the images of the controls are looked up.
class TDialogControlPictures;
void BuildTestDialog(QDialog& Window, TDialogResourceItem& Dialog, TDialogResourceItem* Source,
                     TDialogControlPictures* Pictures = nullptr);
// Why the dialog cannot be tried in a window (too large for one), or empty when it can.
QString TestWindowRefusal(const TDialogResourceItem& Dialog);

void koAtelierDialog_Initialize();
void koAtelierDialog_Finalize();
