// The workspace's item commands: the actions, toolbars and menus that add, import, export, clone,
// reorder and delete resources, their variants and the frames of animations.
#pragma once

#include "model/koResourcesItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TFrameAtelier;
class TResourceItemStrip;
class TWorkspaceHistory;
class IUndoStack;
class TResourceItemEditorFactoryClassInfo;
using TResourceItemEditorFactoryClass = const TResourceItemEditorFactoryClassInfo*;
class IMainFormPrompts;
struct TOpenDialogState;

// Writes what the item saves into a file; the file is replaced only once every byte is written, so a
// failing save leaves an existing file as it was.
void SaveResourceItemToFile(TCustomResourceItem* Item, const QString& Filename);
// A file name as a resource name: blanks and full stops become "_", letters upper case, the rest goes.
QString FileNameToIdentifier(const QString& Filename);

// How the buttons of the resources toolbar show their captions at a width: each button's long caption,
// else from the last button to the first its short one, else from the last to the first none. When the
// buttons fit only once the first button lost its caption, or never fit, captions are off altogether.
enum TToolBarCaption { tcLong, tcShort, tcNone };
struct TToolBarCaptionWidths {
    int Long, Short, None; // the button's width with each
};
struct TToolBarFit {
    std::vector<TToolBarCaption> Captions;
    bool CaptionsOff = false;
};
TToolBarFit FitToolBarCaptions(const std::vector<TToolBarCaptionWidths>& Buttons, int Available);

class TAtelierItemCommands : public QObject {
    Q_OBJECT

public:
    explicit TAtelierItemCommands(TFrameAtelier* Frame);
    ~TAtelierItemCommands() override;

    // The window's prompts answer the file dialogs; without them Qt's own dialogs do.
    void SetPrompts(IMainFormPrompts* Value) { FPrompts = Value; }
    IMainFormPrompts& Prompts();

    // The actions of ActionListResource by name, and the per-kind actions of ActionListResourceTypes.
    QAction* Action(const QString& Name) const;
    const QList<QAction*>& ActionListResourceTypes() const { return FKindActions; }
    QAction* KindAction(TResourceItemClass Kind) const;

    QMenu* PopupMenuResourceTypes() const { return FPopupMenuResourceTypes; }
    QMenu* PopupMenuResource() const { return FPopupMenuResource; }
    QMenu* PopupMenuResourcesPane() const { return FPopupMenuResourcesPane; }
    QMenu* PopupMenuVariant() const { return FPopupMenuVariant; }
    QMenu* PopupMenuVariantsPane() const { return FPopupMenuVariantsPane; }
    QMenu* PopupMenuFrames() const { return FPopupMenuFrames; }
    QToolBar* ToolBarResources() const { return FToolBarResources; }
    QToolBar* ToolBarVariants() const { return FToolBarVariants; }
    QToolBar* ToolBarFrames() const { return FToolBarFrames; }

    // Enables the actions after their rules; ScheduleUpdate does so once the current event is done.
    void UpdateActions();
    void ScheduleUpdate();

    // The variant or frame menu opened on a button: its commands act on that button's item until the
    // menu has closed. Null opens it on the pane.
    void VariantMenuOpened(TCustomResourceItem* Variant);
    void FrameMenuOpened(TCustomResourceItem* Frame);
    void MenuClosed();

    // The history of the tree's commands (Remove Resource, additions). Cleared when the module goes.
    TWorkspaceHistory& History() const { return *FHistory; }
    // The window's Undo and Redo (these actions, their keys through TriggerTreeShortcut) take the latest
    // step of the tree's history and the shown editor's own (UndoHistory), in the order they were made.
    // The window's Undo or Redo when Key is its shortcut and it has a step; true when it took the key.
    bool TriggerTreeShortcut(const QKeySequence& Key);
    // Whether the shown editor's own steps join the window's order.
    bool EditorHistoryJoins() const;
    // The shown editor's own history joins the window's order (called as an editor takes an item): its
    // steps are taken back in turn even once another item is shown, that item shown again for it.
    void JoinEditorHistory(TCustomResourceItem* Item, TResourceItemEditorFactoryClass Factory);
    // The tree's steps and the joined histories go, the module they were steps of going.
    void ForgetSteps();

    // The commands (what the actions run).
    void ResourceAddKind(TResourceItemClass Kind);
    void ResourceRemove();
    void ResourceUndo();
    void ResourceRedo();
    // The history whose step the window's Undo (or Redo, Forward) takes now: -1 for the tree's, an index
    // into the joined histories, or nothing.
    std::optional<int> WindowStep(bool Forward);
    // The name of that step; empty where there is none.
    QString WindowStepName(bool Forward);
    void TakeWindowStep(bool Forward);
    void ResourceLoad();
    void ResourceSave();
    void ResourceAddLoad();
    // Each file added as a resource (a module asked about first; Cancel ends the command), the items
    // added put in Added.
    void AddFiles(const QStringList& Files, std::vector<TCustomResourceItem*>& Added);
    // The items a command added from files (already in the module and the tree) as one step of the tree's
    // history; nothing for none.
    void RecordAddition(const std::vector<TCustomResourceItem*>& Items);
    void ResourceClone();
    void ChildAdd();
    void ChildDelete();
    void ChildLoad();
    void ChildSave();
    void ChildAddLoad();
    void ChildClone();
    void ChildMove(bool Up, bool FromMenu);
    void FrameAdd();
    void FrameDelete();
    void FrameClone();
    void FrameMove(bool Up);

    // The target of the variant and frame commands.
    TCustomResourceItem* VariantTarget() const;
    // The companions of removed resources (a toolbar's own bitmap) taken out with their nodes.
    void DeleteCompanions(const std::vector<TCustomResourceItem*>& Companions);
    TCustomResourceItem* FrameTarget() const;
    // A new resource named by a symbol of its own where the project names its elements so: the kind's
    // prefix and Word (a file's base name), or the kind's own word without one.
    static void NameNewResource(TCustomResourceItem* Item, TCustomResourceItem* Companion, const QString& Word = {});

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The symbols that name the images of Source's controls, bound in Dest, its copy.
    static void CopyControlTextSymbols(const TCustomResourceItem* Source, TCustomResourceItem* Dest);
    QAction* AddAction(const char* Name, const QString& Caption, const QString& Hint, const char* Category,
                       int StandardIcon, void (TAtelierItemCommands::*Execute)());
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateKindActions();
    // Exactly one item node chosen with an item selected; its top item, or null.
    TCustomResourceItem* CheckedTopItem() const;
    // Runs the open dialog of the workspace; false when cancelled.
    bool ExecuteOpen(TOpenDialogState& State);
    // A new sibling or language variant of the target, as "Add variant" makes it.
    TCustomResourceItem* NewVariantOf(TCustomResourceItem* Target);
    // The language of a new language variant of Target, asked with Question (its name in it); false when
    // the person cancels. A member of a group is not asked: Language stays empty.
    bool AskVariantLanguage(TCustomResourceItem* Target, const char* Question, std::optional<uint16_t>& Language);
    // Takes back a variant or frame made by a command that failed: its button and the item.
    void Discard(TResourceItemStrip* Rows, TCustomResourceItem* Item);
    // Copies Source into the new item, or takes the new item back when the copy fails.
    void AssignNew(TResourceItemStrip* Rows, TCustomResourceItem* Item, TCustomResourceItem* Source);
    void SaveItemAs(TCustomResourceItem* Item, const QString& Title);
    // Gives the buttons of the resources toolbar the captions that fit its width.
    void FitResourcesToolBar();

    TFrameAtelier* FFrame;
    // An editor's history in the window's order, with the item whose editor takes its steps.
    struct TJoinedHistory {
        QPointer<TCustomResourceItem> Item;
        std::weak_ptr<IUndoStack> History;
        // The editor the steps were made in: the item is shown in it to take one.
        TResourceItemEditorFactoryClass Factory = nullptr;
    };
    // The joined histories whose steps the window takes now (nullptr for one that waits).
    std::vector<std::shared_ptr<IUndoStack>> CountedHistories() const;
    // The steps that could be redone and are older than a step done go, in every history counted.
    void DropStaleRedo(const std::vector<std::shared_ptr<IUndoStack>>& Counted);
    std::vector<TJoinedHistory> FJoined;
    std::unique_ptr<TWorkspaceHistory> FHistory;
    IMainFormPrompts* FPrompts = nullptr;
    std::unique_ptr<IMainFormPrompts> FOwnPrompts;
    QList<QAction*> FActions;
    QList<QAction*> FKindActions;
    QList<TResourceItemClass> FKinds; // of FKindActions
    QMenu* FPopupMenuResourceTypes = nullptr;
    QMenu* FPopupMenuResource = nullptr;
    QMenu* FPopupMenuResourcesPane = nullptr;
    QMenu* FPopupMenuVariant = nullptr;
    QMenu* FPopupMenuVariantsPane = nullptr;
    QMenu* FPopupMenuFrames = nullptr;
    QToolBar* FToolBarResources = nullptr;
    QToolBar* FToolBarVariants = nullptr;
    QToolBar* FToolBarFrames = nullptr;
    QToolButton* FAddButton = nullptr;
    QTimer* FUpdateTimer = nullptr;
    // The button a variant or frame menu was opened on.
    QPointer<TCustomResourceItem> FVariantMenuItem;
    QPointer<TCustomResourceItem> FFrameMenuItem;
    bool FVariantMenuOpen = false;
    bool FFrameMenuOpen = false;
    bool FFitting = false;
};
