#pragma once

// The tree of the workspace and the forms: a right press can select the node under it before the
// context menu opens, items can be drawn by a hook, and a node's text can be edited in place (F2 or
// EditText), each edit asked for and its end reported. Qt cannot change every QTreeWidget, so the
// forms use this subclass.

#include "shell/koListView.h"

#include <QPersistentModelIndex>
#include <QStyle>
#include <QTreeWidget>

#include <functional>

class TTreeView : public QTreeWidget, public IListViewEditorHost
{
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;
    ~TTreeView() override;

    // Starts editing the node's text when OnEditing allows it.
    bool EditText(QTreeWidgetItem* Node);
    void EndEdit(bool Accept);
    bool IsEditing() const { return FEditor.Editor() != nullptr; }
    // An item's own editor (editItem) is open.
    bool IsEditingItem() const { return state() == QAbstractItemView::EditingState; }
    const IListViewEditorPtr& Editor() const { return FEditor.Editor(); }

    void EditorEndEdit(IListViewEditor* Editor, bool Accept) override;
    // Enter ends the edit taking the text, Escape without it.
    void EditorKeyDown(IListViewEditor* Editor, int& Key, Qt::KeyboardModifiers Shift) override;

    // Asked before an edit starts; no handler allows none.
    std::function<void(QTreeWidgetItem* Node, bool& AllowEdit)> OnEditing;
    // The text typed; the node shows S afterwards (when it is still there).
    std::function<void(QTreeWidgetItem* Node, QString& S)> OnEdited;
    std::function<void(QTreeWidgetItem* Node)> OnCancelEdit;

    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool value) { FRightClickSelect = value; }
    // The depth of context-menu events being handled.
    int ContextMenuCount() const { return FContextMenuCount; }

    // Asked before an item is painted with the painter already set up for the row. Returning false
    // skips the default drawing; clearing paintImages drops the item's icons.
    std::function<bool(QTreeWidgetItem* node, QStyle::State state, QPainter& canvas, bool& paintImages)>
        OnAdvancedCustomDrawItem;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    TListViewEditorSlot FEditor{this};
    QPersistentModelIndex FEditNode;
    bool FRightClickSelect = false;
    int FContextMenuCount = 0;
};
