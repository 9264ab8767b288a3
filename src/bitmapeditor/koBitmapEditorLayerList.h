#pragma once

// The "Layers" panel of the bitmap editor: one row per layer, topmost first, and the layer commands,
// each one editor update (one undo step) named by its undo text. The panel keeps no layer state: it
// acts through the editor's interfaces and follows the stack through its notifications, rebuilding its
// rows once per finished stack update.

#include "koBitmapEditorAPI.h"
#include "koBitmapEditorLayerRow.h"

#include <QAction>
#include <QFrame>
#include <QTimer>

#include <functional>
#include <unordered_map>
#include <memory>
#include <vector>

class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QVBoxLayout;

// One entry of the blending submenu.
class TBlendAction : public QAction {
public:
    using QAction::QAction;
    std::shared_ptr<IBitmapEditorBlender> Blender;
};

class TFrameLayerList : public QFrame, public IBitmapEditorLayersNotification, public IBitmapEditorNotification {
public:
    explicit TFrameLayerList(QWidget* AOwner = nullptr);
    ~TFrameLayerList() override;

    IBitmapEditorLayers* BitmapEditorLayers() const { return FBitmapEditorLayers; }
    void SetBitmapEditorLayers(IBitmapEditorLayers* Value);
    IBitmapEditor* BitmapEditor() const { return FBitmapEditor; }
    // The host sets it after BitmapEditorLayers: rows made meanwhile get it too.
    void SetBitmapEditor(IBitmapEditor* Value);

    void LayersNotification(IBitmapEditorLayers* Layers, IBitmapEditorLayer* Layer, uint8_t Kind) override;
    // The end of an editor update: the thumbnail of the layer a floating selection was lifted from
    // follows what floats (drawing into it changes no layer).
    void BitmapEditorNotification(IBitmapEditor* BitmapEditor, uint8_t Kind) override;

    // The grid row that shows Layer; -1 when none does.
    int FindRow(IBitmapEditorLayer* Layer) const;
    // Moves a row (ToRow -1: to the end); clears the Shift-click anchor.
    void MoveRow(int FromRow, int ToRow);
    int RowCount() const { return int(FRows.size()); }
    TFrameLayerItem* Row(int Index) const { return FRows.at(size_t(Index)); }

    int ThumbnailSize() const { return FThumbnailSize; }
    // The blender ID shared by the selected layers; "*" when none is selected or they differ.
    const QString& BlendMode() const { return FBlendMode; }

    // Recomputes the command states when flagged (or while the layers menu is open); normally at idle.
    void UpdateActions();
    // The row the layers menu was opened for; null when it is closed or opened on the list.
    TFrameLayerItem* PopupRow() const;
    // Fills the blending submenu once.
    void FillBlendMenu();

    // Seams: which modifier keys are down when a command runs, and how the rows run file dialogs.
    std::function<Qt::KeyboardModifiers()> QueryModifiers;
    std::function<int(QDialog& Dialog)> ExecuteDialog;

    QScrollArea* ScrollBoxLayers = nullptr;
    QWidget* GridPanelLayers = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* PanelOpacity = nullptr;
    QLabel* LabelOpacity = nullptr;
    QSpinBox* EditOpacity = nullptr;
    QTimer* TimerOpacity = nullptr;
    QMenu* PopupMenuLayers = nullptr;
    QMenu* MenuLayerBlending = nullptr;
    QMenu* PopupMenu1 = nullptr;

    QAction* ActionLayerAdd = nullptr;
    QAction* ActionLayerDelete = nullptr;
    QAction* ActionLayerUp = nullptr;
    QAction* ActionLayerDown = nullptr;
    QAction* ActionLayerMerge = nullptr;
    QAction* ActionLayerMergeDown = nullptr;
    QAction* ActionLayerMergeVisible = nullptr;
    QAction* ActionLayerFlatten = nullptr;
    QAction* ActionLayerDuplicate = nullptr;
    QAction* ActionLayerDuplicateMultiple = nullptr;
    QAction* ActionLayerSave = nullptr;
    QAction* ActionLayerLoad = nullptr;
    QAction* ActionLayerLink = nullptr;
    QAction* ActionLayerUnlink = nullptr;
    QAction* ActionLayerBlending = nullptr;
    QAction* ActionThumbnailTiny = nullptr;
    QAction* ActionThumbnailSmall = nullptr;
    QAction* ActionThumbnailNormal = nullptr;
    QAction* ActionThumbnailLarge = nullptr;
    QAction* ActionThumbnailAuto = nullptr;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    // One editor update and one stack update around Work, with the undo text.
    template <typename F>
    void Command(const QString& UndoText, F&& Work);
    QAction* NewAction(const QString& Caption, const QString& Hint, void (TFrameLayerList::*Handler)());
    Qt::KeyboardModifiers Modifiers() const;
    // Refuses, with the reason, a step that would add More layers past the picture budget.
    void CheckRoomFor(int More) const;
    std::vector<IBitmapEditorLayer*> Selected() const;
    void SetNeedUpdate();

    void ActionLayerAddExecute();
    void ActionLayerDeleteExecute();
    void ActionLayerUpExecute();
    void ActionLayerDownExecute();
    void ActionLayerDuplicateExecute();
    void ActionLayerMergeExecute();
    void ActionLayerMergeDownExecute();
    void ActionLayerMergeVisibleExecute();
    void ActionLayerFlattenExecute();
    void ActionLayerLinkExecute();
    void ActionLayerUnlinkExecute();
    void ActionLayerSaveExecute();
    void ActionLayerLoadExecute();
    void BlendActionExecute(TBlendAction* Action);
    void TimerOpacityTimer();
    void EditOpacityChange();
    void LayerItemClick(TFrameLayerItem* Sender, Qt::KeyboardModifiers Modifiers);

    void ApplyPendingChanges();
    void AddLayerRow(IBitmapEditorLayer* Layer);
    void RemoveAllRows();
    void SortRows();
    void UpdateLinkMarks();
    void LayoutRows();
    void UpdateGridHeight();
    void SetThumbnailSize(int Value, bool Force = false);
    void ThumbnailAuto();
    void UpdateOpacityLabel();

    IBitmapEditorLayers* FBitmapEditorLayers = nullptr;
    IBitmapEditor* FBitmapEditor = nullptr;
    // The pixels of the layer whose thumbnail shows a floating selection.
    const TBitmap32* FFloatShown = nullptr;
    int FLastSelectedLayerIndex = -1;
    bool FNeedUpdate = false;
    bool FChanging = false;
    bool FPendingUpdate = false;
    // Rows of removed layers (the rows stay until the stack update ends).
    std::vector<TFrameLayerItem*> FPendingRemove;
    std::vector<IBitmapEditorLayer*> FPendingAdd;
    std::vector<IBitmapEditorLayer*> FPendingMove;
    int FThumbnailSize = 32;
    QString FBlendMode = QStringLiteral("*");

    std::vector<TFrameLayerItem*> FRows;
    std::unordered_map<IBitmapEditorLayer*, TFrameLayerItem*> FRowOfLayer;
    QVBoxLayout* FGridLayout = nullptr;
    QActionGroup* FThumbnailGroup = nullptr;
    QActionGroup* FBlendGroup = nullptr;
    bool FUpdatePosted = false;
    bool FMenuOpen = false;
};
