/*
 * Lets a tree of nodes have each node's text edited in place through an editor slot shared with
 * the list view. EditText asks OnEditing, opens the editor over the node and remembers it as a
 * persistent index. EditorKeyDown and scrolling both end the edit; EditorEndEdit then reports it
 * to OnEdited or OnCancelEdit. A right press can select the node under it, and presses that arrive
 * while a context menu is being handled are dropped. When OnAdvancedCustomDrawItem is set, it can
 * draw a row itself or let the default drawing run, with or without icons.
 */
#include "shell/koTreeView.h"

#include "platform/Exceptions.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TTreeView::~TTreeView() { FEditor.Forget(); }

bool TTreeView::EditText(QTreeWidgetItem* Node)
{
    // An editor left open is dropped from the slot before it is deactivated, so at most one edit
    // is open at a time.
    if (const IListViewEditorPtr old = FEditor.Editor()) {
        FEditor.Forget();
        old->SetActive(false);
    }
    if (!Node || !OnEditing) return false;
    bool allow = false;
    OnEditing(Node, allow);
    if (!allow) return false;
    scrollToItem(Node);
    const QModelIndex index = indexFromItem(Node, 0);
    QRect rect = visualRect(index);
    // A node with no visible area, such as one under a collapsed parent, is not edited.
    if (rect.isEmpty()) return false;
    // The text stands right of the node's picture.
    if (!Node->icon(0).isNull()) rect.setLeft(rect.left() + iconSize().width() + 4);
    // The editor is at least 120 pixels wide: a text area from x=10 to x=40 becomes 10 to 130.
    rect.setRight(std::max(rect.right(), rect.left() + 120));
    // A persistent index follows the node through model changes and turns invalid if the node is
    // removed.
    FEditNode = index;
    FEditor.Open(this, nullptr, Node->text(0), rect, rect.right());
    // The whole text is selected so that typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(FEditor.Editor() ? FEditor.Editor()->GetControl() : nullptr)) edit->selectAll();
    return true;
}

void TTreeView::EndEdit(bool Accept) { FEditor.End(Accept); }

void TTreeView::EditorEndEdit(IListViewEditor* Editor, bool Accept)
{
    const IListViewEditorPtr editor = FEditor.Take(Editor); // alive until the end of this call
    if (!editor) return;
    // The node may have been removed while the edit was open; then only the editor is closed.
    QTreeWidgetItem* node = FEditNode.isValid() ? itemFromIndex(FEditNode) : nullptr;
    FEditNode = QPersistentModelIndex();
    QString text = editor->GetText();
    editor->SetActive(false);
    if (isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
    if (!node) return;
    if (!Accept) {
        if (OnCancelEdit) OnCancelEdit(node);
        return;
    }
    const QPersistentModelIndex index = indexFromItem(node, 0);
    // S is passed by reference, so the handler can rewrite the text that the node will show.
    if (OnEdited) OnEdited(node, text);
    // The handler may have taken the node away.
    if (index.isValid()) itemFromIndex(index)->setText(0, text);
}

void TTreeView::EditorKeyDown(IListViewEditor* Editor, int& Key, Qt::KeyboardModifiers)
{
    // Any other key goes on to the editor untouched.
    if (!Editor || (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Escape)) return;
    const bool accept = Key != Qt::Key_Escape;
    // Zeroing Key consumes it before the edit ends.
    Key = 0;
    Editor->EndEdit(accept);
}

void TTreeView::keyPressEvent(QKeyEvent* event)
{
    // F2 with no modifier is taken even when OnEditing refuses the edit.
    if (OnEditing && event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && currentItem()) {
        GuardedCall([this] { EditText(currentItem()); });
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TTreeView::scrollContentsBy(int dx, int dy)
{
    // The editor would stay where the node was.
    if (FEditor.Editor()) GuardedCall([this] { EndEdit(true); });
    QTreeWidget::scrollContentsBy(dx, dy);
}

void TTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // The Leave guard lowers the count on every way out of the base handler, exceptions included.
    ++FContextMenuCount;
    struct Leave
    {
        int& Count;
        ~Leave() { --Count; }
    } leave{FContextMenuCount};
    QTreeWidget::contextMenuEvent(event);
}

void TTreeView::mousePressEvent(QMouseEvent* event)
{
    if (!FRightClickSelect) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // While a context menu is being handled, left and right presses are dropped so that they
    // cannot change the selection under it.
    if (FContextMenuCount > 0 && (event->button() == Qt::RightButton || event->button() == Qt::LeftButton))
        return;
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    QTreeWidgetItem* hit = itemAt(event->position().toPoint());
    // A right press on another node makes it the only selected and current node; on empty space or
    // on the current node the selection stays as it is.
    if (hit && hit != currentItem()) {
        clearSelection();
        setCurrentItem(hit);
        hit->setSelected(true);
    }
    // The view's own right-button tracking (rubber band, drag start) is not wanted here.
    QAbstractScrollArea::mousePressEvent(event);
}

void TTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    if (!OnAdvancedCustomDrawItem) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    QTreeWidgetItem* node = itemFromIndex(index);
    if (!node || option.rect.isEmpty())
        return;
    bool paintImages = true;
    // The hook gets the view's font and base brush, and save and restore keep its changes out of
    // the default drawing.
    painter->save();
    painter->setFont(font());
    painter->setBrush(palette().brush(QPalette::Base));
    const bool paintDefault = OnAdvancedCustomDrawItem(node, option.state, *painter, paintImages);
    painter->restore();
    if (!paintDefault)
        return;
    QStyleOptionViewItem rowOption(option);
    if (!paintImages)
        rowOption.decorationSize = QSize(0, 0);
    QTreeWidget::drawRow(painter, rowOption, index);
}
