/*
 * Provides a tool window for designing at run time that turns a left press and drag inside watched
 * list widgets into a drag of its own. WatchListBox must be called for each list first: it routes
 * the list viewport's mouse events through eventFilter. A press records FDragStartPoint. A move
 * past the system drag distance asks ListBoxStartDrag for a drag object and, when one comes back,
 * sets FDraggingList and shows a floating image in FDragImage. While the drag runs, each move asks
 * ListDragOver to set the cursor, and the release ends it in EndListDrag, which offers the drop to
 * ListDragDrop.
 */
#include "koDesignWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>

// A tool window stays above its owner already; kept above every window, it would cover the program's
// questions.
TRunTimeDesignWindow::TRunTimeDesignWindow(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FDragObject(std::make_unique<TRunTimeDesignerDragObject>())
{
    setWindowTitle(QStringLiteral("DesignWindow"));
    resize(179, 94);
}

TRunTimeDesignWindow::~TRunTimeDesignWindow() = default;

void TRunTimeDesignWindow::SetInstance(QObject* Value)
{
    FInstance = Value;
}

void TRunTimeDesignWindow::RefreshWindow()
{
    // With no object recorded, CanDropItem accepts any non-null item again.
    FDragObject->FObject = nullptr;
}

QWidget* TRunTimeDesignWindow::DragImageWidget() const
{
    return FDragImage;
}

QList<TRunTimeDesignWindow*> TRunTimeDesignWindow::DesignWindows()
{
    QList<TRunTimeDesignWindow*> windows;
    // Every design window counts, including one with an owner, because a Qt::Tool widget is a
    // window and so is listed among the top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TRunTimeDesignWindow*>(widget))
            windows.append(window);
    return windows;
}

void TRunTimeDesignWindow::DrawDragImage(QImage&, QListWidget*) {}

void TRunTimeDesignWindow::CanDropItem(QObject* Item, bool& Accept)
{
    // Refuses a null item and the item that is itself being dragged.
    Accept = Item && FDragObject && Item != FDragObject->FObject;
}

void TRunTimeDesignWindow::ListMouseDown(int X, int Y)
{
    FDragStartPoint = QPoint(X, Y);
}

void TRunTimeDesignWindow::ListMouseUp()
{
    // (-1, -1) marks "no press"; ListMouseMove tests for negative coordinates to know that no drag
    // can start.
    FDragStartPoint = QPoint(-1, -1);
}

void TRunTimeDesignWindow::ListMouseMove(QListWidget* ListBox, int X, int Y)
{
    // Nothing starts without a recorded press, and a second drag never starts while one is
    // running.
    if (!ListBox || FDragStartPoint.x() < 0 || FDragStartPoint.y() < 0 || FDraggingList)
        return;
    const int distance = QApplication::startDragDistance();
    // Both axes must stay under the distance for the move to count as a click, e.g. distance 10,
    // press (5,5), move to (12,9): dx 7 and dy 4, so no drag starts.
    if (std::abs(X - FDragStartPoint.x()) < distance && std::abs(Y - FDragStartPoint.y()) < distance)
        return;
    TRunTimeDesignerDragObject* dragObject = nullptr;
    // A null drag object means the list refused to start a drag; the press point stays, so later
    // moves ask again.
    ListBoxStartDrag(ListBox, dragObject);
    if (!dragObject)
        return;
    FDraggingList = ListBox;
    if (dragObject->FDragImageList && !dragObject->FDragImageList->isNull()) {
        // The label is a frameless tool tip window that ignores the mouse, so the viewport under
        // it keeps receiving the moves and the release.
        FDragImage = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        FDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
        FDragImage->setPixmap(QPixmap::fromImage(*dragObject->FDragImageList));
        FDragImage->resize(dragObject->FDragImageList->size());
        // Global coordinates, 8 pixels right of and below the pointer; the MouseMove branch of
        // eventFilter moves it the same way.
        FDragImage->move(ListBox->viewport()->mapToGlobal(QPoint(X, Y)) + QPoint(8, 8));
        FDragImage->show();
    }
    ListBox->viewport()->setCursor(Qt::DragMoveCursor);
}

void TRunTimeDesignWindow::ListBoxStartDrag(QListWidget*, TRunTimeDesignerDragObject*&) {}

void TRunTimeDesignWindow::ListStartDrag(QListWidget* ListBox, QObject* Item, TRunTimeDesignerDragObject*& DragObject)
{
    if (!Item)
        return;
    // The drag object handed out is the window's own FDragObject, which the window owns; the
    // caller must not free it.
    FDragObject->FObject = Item;
    QImage bitmap;
    DrawDragImage(bitmap, ListBox);
    FDragObject->FDragImageList = std::make_unique<QImage>(bitmap);
    DragObject = FDragObject.get();
}

void TRunTimeDesignWindow::ListDragOver(QListWidget*, const QPoint&, bool& Accept)
{
    Accept = false;
}

void TRunTimeDesignWindow::ListDragDrop(QListWidget*, const QPoint&) {}

void TRunTimeDesignWindow::EndListDrag(QListWidget* ListBox, const QPoint* DropPoint)
{
    // The drag state is cleared before the drop is offered, so a release that is not accepted
    // still ends the drag.
    FDraggingList = nullptr;
    ListBox->viewport()->unsetCursor();
    delete FDragImage;
    FDragImage = nullptr;
    if (DropPoint) {
        bool accept = false;
        ListDragOver(ListBox, *DropPoint, accept);
        if (accept)
            ListDragDrop(ListBox, *DropPoint);
    }
    // The image taken at the start of the drag is dropped here, whether or not a drop happened.
    FDragObject->FDragImageList.reset();
}

void TRunTimeDesignWindow::WatchListBox(QListWidget* ListBox)
{
    // Mouse events reach a list widget's viewport, not the list itself, so the filter sits on the
    // viewport.
    ListBox->viewport()->installEventFilter(this);
}

bool TRunTimeDesignWindow::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* viewport = qobject_cast<QWidget*>(Watched);
    // Only viewports whose parent is a QListWidget are handled; every other watched object passes
    // straight through.
    auto* list = viewport ? qobject_cast<QListWidget*>(viewport->parentWidget()) : nullptr;
    if (!list)
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton)
            ListMouseDown(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint at = mouse->position().toPoint();
        // During this list's drag, every move is consumed and only updates the cursor and the
        // floating image.
        if (FDraggingList == list) {
            bool accept = false;
            ListDragOver(list, at, accept);
            list->viewport()->setCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            if (FDragImage)
                FDragImage->move(list->viewport()->mapToGlobal(at) + QPoint(8, 8));
            return true;
        }
        if (mouse->buttons() & Qt::LeftButton) {
            // The entry pressed stays selected while the pointer moves; it may become a drag.
            ListMouseMove(list, at.x(), at.y());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Any left release forgets the press point; only the list that owns the drag ends it.
        ListMouseUp();
        if (FDraggingList == list) {
            const QPoint at = mouse->position().toPoint();
            EndListDrag(list, &at);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TRunTimeDesignWindow::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // Activated runs when the window gains activation, not when it loses it.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        Activated();
}

void TRunTimeDesignWindow::Activated()
{
    // Keeping a form designer's selection in step with the instance waits for the form designer.
}
