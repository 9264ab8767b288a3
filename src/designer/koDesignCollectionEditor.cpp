/*
 * Provides a design window that lists the items of a resource collection held by a property of an
 * inspected instance, labelled "index - display name". It lets the user add, delete and reorder
 * items with buttons, shortcuts or by dragging onto an entry, and choose which item the object
 * inspector shows. SetProp binds the editor: it records the property's full name, the instance and
 * the collection, watches the instance's destruction, and rebuilds the list. Rows stand for items
 * by position, so after each change the list is rebuilt from the collection and the moved or
 * nearest row is selected again. The window deletes itself on close, first handing the inspector
 * back to the instance if it was showing one of the items.
 */
#include "koDesignCollectionEditor.h"

#include "designer/koDesignObjectInspectorEditor.h"
#include "model/koResourcesItemItems.h"
#include "platform/Format.h"
#include "shell/koImageList.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The four tool-bar glyphs: add, delete, up and down.
QImage ToolGlyph(int Index)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // Starts fully transparent, so only the drawn glyph shows on the tool bar.
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Index) {
    case 0: { // add: a green plus
        p.setPen(QPen(QColor(20, 110, 20), 1));
        p.setBrush(QColor(60, 180, 60));
        QPainterPath plus;
        plus.addRect(QRectF(6.5, 2.5, 3, 11));
        plus.addRect(QRectF(2.5, 6.5, 11, 3));
        p.drawPath(plus.simplified());
        break;
    }
    case 1: { // delete: a red cross
        p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    default: { // up and down: blue arrows
        QPainterPath arrow;
        arrow.moveTo(8, 2);
        arrow.lineTo(14, 8.5);
        arrow.lineTo(10, 8.5);
        arrow.lineTo(10, 14);
        arrow.lineTo(6, 14);
        arrow.lineTo(6, 8.5);
        arrow.lineTo(2, 8.5);
        arrow.closeSubpath();
        // Index 3 mirrors the up arrow vertically: translating by 16 and scaling y by -1 maps y to
        // 16 - y, so the tip at y = 2 ends up at y = 14. Any index other than 0, 1 or 3 gives the
        // up arrow.
        if (Index == 3) {
            QTransform flip;
            flip.translate(0, 16);
            flip.scale(1, -1);
            arrow = flip.map(arrow);
        }
        p.setPen(QPen(QColor(20, 60, 150), 1));
        p.setBrush(QColor(70, 130, 220));
        p.drawPath(arrow);
        break;
    }
    }
    return image;
}

} // namespace

QString CollectionItemDisplayName(const QObject* Item)
{
    // A non-empty "DisplayName" property takes precedence; a resource item's own DisplayName()
    // comes next, then the placeholder.
    const QVariant name = Item->property("DisplayName");
    if (name.isValid() && !name.toString().isEmpty())
        return name.toString();
    if (const auto* element = qobject_cast<const TCustomResourceItemItem*>(Item))
        if (QString own = element->DisplayName(); !own.isEmpty())
            return own;
    // A class name means nothing to the person editing.
    return QStringLiteral("(unnamed)");
}

TRunTimeCollectionEditor::TRunTimeCollectionEditor(QWidget* AOwner) : TRunTimeDesignWindow(AOwner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Collection Editor"));
    // Room for entries such as "12 - &Properties... (IDM_PROPERTIES)" and a dozen of them.
    resize(340, 420);

    ToolbarButtons = new QToolBar(this);
    ToolbarButtons->setObjectName(QStringLiteral("ToolbarButtons"));
    ToolbarButtons->setIconSize(QSize(16, 16));
    ToolbarButtons->setFixedHeight(23);
    ListBoxItems = new QListWidget(this);
    ListBoxItems->setObjectName(QStringLiteral("ListBoxItems"));
    ListBoxItems->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolbarButtons);
    layout->addWidget(ListBoxItems, 1);

    TImageList normal(16, 16);
    for (int i = 0; i < 4; ++i)
        normal.Add(ToolGlyph(i));
    TImageList disabled(16, 16);
    // The greyed glyphs are derived from the normal ones, and each icon carries both, so an action
    // switched off by UpdateActions shows its greyed glyph.
    MakeDisabledImageList(normal, disabled);
    const auto action = [&](int image, const char* caption, const char* hint, const QKeySequence& shortcut) {
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(normal.Image(image)), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(disabled.Image(image)), QIcon::Disabled);
        auto* a = new QAction(icon, QString::fromLatin1(caption), this);
        a->setToolTip(QString::fromLatin1(hint));
        a->setStatusTip(QString::fromLatin1(hint));
        a->setShortcut(shortcut);
        // Window scope keeps Insert and Delete working anywhere in this window but nowhere outside
        // it.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    ActionAddItem = action(0, "Add", "Add item", QKeySequence(Qt::Key_Insert));
    ActionDeleteItem = action(1, "Delete", "Delete item", QKeySequence(Qt::Key_Delete));
    ActionMoveUp = action(2, "Move up", "Move item up", QKeySequence(Qt::CTRL | Qt::Key_Up));
    ActionMoveDown = action(3, "Move down", "Move item down", QKeySequence(Qt::CTRL | Qt::Key_Down));
    ToolbarButtons->addAction(ActionAddItem);
    ToolbarButtons->addAction(ActionDeleteItem);
    ToolbarButtons->addSeparator();
    ToolbarButtons->addAction(ActionMoveUp);
    ToolbarButtons->addAction(ActionMoveDown);

    connect(ActionAddItem, &QAction::triggered, this, [this] { ActionAddItemExecute(); });
    connect(ActionDeleteItem, &QAction::triggered, this, [this] { ActionDeleteItemExecute(); });
    connect(ActionMoveUp, &QAction::triggered, this, [this] { ActionMoveUpExecute(); });
    connect(ActionMoveDown, &QAction::triggered, this, [this] { ActionMoveDownExecute(); });
    connect(ListBoxItems, &QListWidget::itemClicked, this, [this] { ListBoxItemsClick(); });
    // Keeps the buttons in step when the user changes the row; UpdateList blocks this signal, so
    // it has to call UpdateActions itself.
    connect(ListBoxItems, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
    FormCreate();
}

TRunTimeCollectionEditor::~TRunTimeCollectionEditor()
{
    disconnect(FInstanceDestroyed);
}

void TRunTimeCollectionEditor::FormCreate()
{
    WatchListBox(ListBoxItems);
    UpdateActions();
}

void TRunTimeCollectionEditor::SetObjectInspector(IRunTimeObjectInspector* Value)
{
    // The same inspector is ignored; otherwise the designer follows the inspector's, or becomes
    // null when there is no inspector.
    if (Value == FObjectInspector)
        return;
    FObjectInspector = Value;
    SetDesigner(Value ? Value->Designer() : nullptr);
}

void TRunTimeCollectionEditor::SetProp(TRunTimeProperty* Value)
{
    // A property of any other kind is ignored and the editor stays as it was.
    auto* property = dynamic_cast<TRunTimeCollectionProperty*>(Value);
    if (!property)
        return;
    FPropertyName = property->FullName();
    SetInstance(property->Instance());
    // The old watch is dropped before a new one is made, so at most one instance is watched at a
    // time.
    disconnect(FInstanceDestroyed);
    if (QObject* instance = Instance())
        FInstanceDestroyed = connect(instance, &QObject::destroyed, this, [this] { InstanceDestroyed(); });
    setWindowTitle(Format(QStringLiteral("Editing %s"), {FPropertyName}));
    // When this yields null, the list shows nothing and add, delete and move return early.
    FCollection = property->AsObject().As<TCustomResourceItemItems>();
    UpdateList();
    // Selects the first item and puts it in the inspector at once.
    if (ListBoxItems->count() > 0) {
        ListBoxItems->setCurrentRow(0);
        ShowInInspector(EntryItem(0));
    }
    UpdateActions();
}

TRunTimeCollectionEditor* TRunTimeCollectionEditor::Find(QObject* AInstance, const QString& PropertyName)
{
    for (TRunTimeDesignWindow* window : DesignWindows())
        if (auto* editor = qobject_cast<TRunTimeCollectionEditor*>(window))
            if (editor->Instance() == AInstance && editor->PropertyName() == PropertyName && AInstance)
                return editor;
    return nullptr;
}

void TRunTimeCollectionEditor::CloseEditorsOf(const IRunTimeObjectInspector* Inspector)
{
    // Closes every collection editor bound to Inspector; a null Inspector closes none.
    if (!Inspector) return;
    for (TRunTimeDesignWindow* window : DesignWindows())
        if (auto* editor = qobject_cast<TRunTimeCollectionEditor*>(window); editor && editor->FObjectInspector == Inspector)
            editor->close();
}

TCustomResourceItemItem* TRunTimeCollectionEditor::EntryItem(int Index) const
{
    // Entries stand for the collection's items by position, so an entry never outlives its item.
    if (!FCollection || Index < 0 || Index >= ListBoxItems->count() || Index >= FCollection->Count())
        return nullptr;
    return FCollection->Item(Index);
}

void TRunTimeCollectionEditor::ShowInInspector(QObject* Object)
{
    if (FObjectInspector)
        FObjectInspector->SetInstance(Object);
}

void TRunTimeCollectionEditor::UpdateList()
{
    // Without blocking, clear and addItem would fire row changes in the middle of the rebuild.
    // clear leaves the current row at -1, so callers select a row again afterwards.
    const QSignalBlocker blocker(ListBoxItems);
    ListBoxItems->clear();
    if (FCollection)
        for (int i = 0; i < FCollection->Count(); ++i) {
            TCustomResourceItemItem* item = FCollection->Item(i);
            // Rows count from 0: the third item, named "Open", reads "2 - Open".
            ListBoxItems->addItem(Format(QStringLiteral("%u - %s"), {i, CollectionItemDisplayName(item)}));
        }
    UpdateActions();
}

void TRunTimeCollectionEditor::RefreshWindow()
{
    TRunTimeDesignWindow::RefreshWindow();
    // Taken before the rebuild, because clear drops the selection; it is restored only while still
    // in range, with signals blocked.
    const int selected = ListBoxItems->currentRow();
    UpdateList();
    if (selected >= 0 && selected < ListBoxItems->count()) {
        const QSignalBlocker blocker(ListBoxItems);
        ListBoxItems->setCurrentRow(selected);
    }
    UpdateActions();
}

void TRunTimeCollectionEditor::UpdateActions()
{
    const int count = ListBoxItems->count();
    const int selected = ListBoxItems->currentRow();
    // With three rows: row 0 has Up off and Down on, row 2 has Down off, and with no selection
    // Delete, Up and Down are all off.
    ActionAddItem->setEnabled(true);
    ActionDeleteItem->setEnabled(count > 0 && selected >= 0);
    ActionMoveUp->setEnabled(selected > 0);
    ActionMoveDown->setEnabled(count > 0 && selected >= 0 && selected < count - 1);
}

void TRunTimeCollectionEditor::ListBoxItemsClick()
{
    // Only a click, not a change of row, changes what the inspector shows.
    if (TCustomResourceItemItem* item = EntryItem(ListBoxItems->currentRow()); item && FObjectInspector)
        ShowInInspector(item);
}

void TRunTimeCollectionEditor::ActionAddItemExecute()
{
    if (!FCollection)
        return;
    const int before = ListBoxItems->count();
    // The old row count is the new item's row: with three items, the insert goes to index 3
    // (clamped to the collection's count), and row 3 is selected.
    TCustomResourceItemItem* item = FCollection->InsertItem(std::min(before, FCollection->Count()));
    // The change may have refreshed the list already.
    if (ListBoxItems->count() <= before)
        ListBoxItems->addItem(Format(QStringLiteral("%u - %s"), {before, CollectionItemDisplayName(item)}));
    ListBoxItems->setCurrentRow(before);
    ShowInInspector(item);
    UpdateActions();
}

void TRunTimeCollectionEditor::ActionDeleteItemExecute()
{
    const int selected = ListBoxItems->currentRow();
    if (!FCollection || selected < 0 || selected >= FCollection->Count())
        return;
    if (FObjectInspector)
        FObjectInspector->RemoveInstance(FCollection->Item(selected));
    FCollection->Delete(selected);
    UpdateList();
    const int count = ListBoxItems->count();
    // The same row when possible, else the new last row: deleting row 2 of rows 0 to 2 selects row
    // 1. An emptied list selects nothing and shows the owning instance in the inspector.
    const int next = count == 0 ? -1 : std::min(selected, count - 1);
    ListBoxItems->setCurrentRow(next);
    ShowInInspector(next >= 0 ? static_cast<QObject*>(EntryItem(next)) : Instance());
    UpdateActions();
}

void TRunTimeCollectionEditor::ActionMoveUpExecute()
{
    const int selected = ListBoxItems->currentRow();
    if (!FCollection || selected <= 0 || selected >= FCollection->Count())
        return;
    FCollection->Move(selected, selected - 1);
    UpdateList();
    // The row has to be selected again because UpdateList cleared the selection; this call is not
    // blocked, so UpdateActions runs through currentRowChanged.
    ListBoxItems->setCurrentRow(selected - 1);
}

void TRunTimeCollectionEditor::ActionMoveDownExecute()
{
    const int selected = ListBoxItems->currentRow();
    // Comparing against Count() - 1 keeps the last item from moving down; with an empty collection
    // that bound is -1, and every row fails it.
    if (!FCollection || selected < 0 || selected >= FCollection->Count() - 1)
        return;
    FCollection->Move(selected, selected + 1);
    UpdateList();
    ListBoxItems->setCurrentRow(selected + 1);
}

void TRunTimeCollectionEditor::DrawDragImage(QImage& Bitmap, QListWidget* ListBox)
{
    const QListWidgetItem* entry = ListBox->currentItem();
    const QString text = entry ? entry->text() : QString();
    const QFontMetrics metrics(font());
    // Width is the text advance plus 20 and height the line height plus 4; the text starts at x =
    // 16 with its baseline at 2 + ascent.
    Bitmap = QImage(metrics.horizontalAdvance(text) + 20, metrics.height() + 4, QImage::Format_ARGB32);
    Bitmap.fill(palette().color(QPalette::Base));
    QPainter canvas(&Bitmap);
    canvas.setFont(font());
    canvas.setPen(palette().color(QPalette::ButtonText));
    canvas.drawText(QPoint(16, 2 + metrics.ascent()), text);
}

void TRunTimeCollectionEditor::ListBoxStartDrag(QListWidget* ListBox, TRunTimeDesignerDragObject*& DragObject)
{
    ListStartDrag(ListBox, EntryItem(ListBox->currentRow()), DragObject);
}

void TRunTimeCollectionEditor::ListDragOver(QListWidget* ListBox, const QPoint& Point, bool& Accept)
{
    // Only onto an entry: not between entries or below the last.
    Accept = false;
    if (QListWidgetItem* entry = ListBox->itemAt(Point))
        CanDropItem(EntryItem(ListBox->row(entry)), Accept);
}

void TRunTimeCollectionEditor::ListDragDrop(QListWidget* ListBox, const QPoint& Point)
{
    auto* item = qobject_cast<TCustomResourceItemItem*>(DragObject()->DragInstance());
    QListWidgetItem* target = ListBox->itemAt(Point);
    // Only an item of this same collection, dropped onto an entry, is moved, to that entry's row.
    if (!item || !target || !FCollection || item->Collection() != FCollection)
        return;
    const int index = ListBox->row(target);
    FCollection->Move(item->Index(), index);
    UpdateList();
    ListBoxItems->setCurrentRow(index);
}

void TRunTimeCollectionEditor::Activated()
{
    TRunTimeDesignWindow::Activated();
    // Points the inspector back at the instance when the window is activated and HasInstance
    // reports the instance is not shown.
    if (FObjectInspector && Instance() && !FObjectInspector->HasInstance(Instance()))
        FObjectInspector->SetInstance(Instance());
}

void TRunTimeCollectionEditor::showEvent(QShowEvent* Event)
{
    // The first time over the middle of its owner's window, wholly on that window's screen.
    if (!FPlaced && parentWidget()) {
        FPlaced = true;
        const QWidget* owner = parentWidget()->window();
        // The frame size is used so the whole window, frame included, is centred and kept on
        // screen.
        QRect frame(QPoint(), frameGeometry().size()); // with the frame once the window system tells it
        frame.moveCenter(owner->frameGeometry().center());
        if (const QScreen* screen = owner->screen()) {
            const QRect room = screen->availableGeometry();
            // The clamp uses inclusive right and bottom edges, hence + 1: for a screen spanning 0
            // to 1919 and a width of 400, a left of 1700 becomes min(1700, 1520) = 1520.
            frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
            frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
        }
        move(frame.topLeft());
    }
    TRunTimeDesignWindow::showEvent(Event);
}

void TRunTimeCollectionEditor::closeEvent(QCloseEvent* Event)
{
    // If the inspector shows any listed item, it is switched back to the instance once, before the
    // window goes.
    if (FObjectInspector && Instance())
        for (int i = 0; i < ListBoxItems->count(); ++i)
            if (FObjectInspector->HasInstance(EntryItem(i))) {
                FObjectInspector->SetInstance(Instance());
                break;
            }
    disconnect(FInstanceDestroyed);
    TRunTimeDesignWindow::closeEvent(Event);
}

void TRunTimeCollectionEditor::InstanceDestroyed()
{
    // Clearing the collection first makes EntryItem return nullptr, and the instance is cleared
    // too, so the close that follows passes through closeEvent without touching either.
    FCollection = nullptr;
    SetInstance(nullptr);
    {
        const QSignalBlocker blocker(ListBoxItems);
        ListBoxItems->clear();
    }
    close();
}
