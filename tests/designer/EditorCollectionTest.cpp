// The collection editor driven through its widgets: opened by the collection property editor, adding,
// deleting, moving and dragging items, following the inspector, closing with the collection's owner.
#include "EditorTesting.h"

#include "designer/koDesignCollectionEditor.h"
#include "designer/koDesignPropertyEditors.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResourcesItemItems.h"
#include "model/koResourcesKinds.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

// Collection element with one published string, which the collection editor's list shows after the
// index.
class TTestElement : public TCustomResourceItemItem {
    Q_OBJECT
    Q_PROPERTY(QString DisplayName MEMBER FName)
public:
    using TCustomResourceItemItem::TCustomResourceItemItem;
    // Set only by TTestElements::CreateElement, as "Item" followed by a running number.
    QString FName;

protected:
    // These elements belong to no resource item, so they report none.
    TCustomResourceItem* GetBaseResourceItem() const override { return nullptr; }
};

// Collection that makes TTestElement items. The parent passed to the base is null because the
// owner is an ordinary QObject.
class TTestElements : public TCustomResourceItemItems {
public:
    TTestElements() : TCustomResourceItemItems(nullptr) {}

protected:
    // Called for each new element, both by AddItem and by the editor's add action.
    std::unique_ptr<TCustomResourceItemItem> CreateElement() override
    {
        auto element = std::make_unique<TTestElement>(this);
        // The counter only grows, so names never repeat after deletes. A fourth item added to
        // three is "Item4" even if others were moved or removed.
        element->FName = QStringLiteral("Item%1").arg(++FMade);
        return element;
    }

private:
    // Number of elements made so far, not the current count.
    int FMade = 0;
};

// QObject that publishes the collection as the read-only Elements property, which the inspector
// lists and the collection property editor opens.
class TCollectionOwner : public QObject {
    Q_OBJECT
    Q_PROPERTY(TTestElements* Elements READ Elements)
public:
    // Fills the collection with Count elements, named Item1 to ItemCount.
    explicit TCollectionOwner(int Count)
    {
        for (int i = 0; i < Count; ++i)
            FElements.AddItem();
    }
    TTestElements* Elements() { return &FElements; }
    TTestElements FElements;
};

namespace {

// Fixture that opens collection editors through the inspector's property editors. It deletes every
// design window afterwards, so each test starts with none open.
class EditorCollection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets up the designer's type information before any property list is built.
        koDesignRTTI_Initialize();
        // The static local registers TTestElements as a collection type once per process, however
        // many tests run. Without it, Elements would not get the collection property editor that
        // the check in Open expects.
        static const PTypeInfo type =
            RegisterClassTypeInfo<TTestElements, TCustomResourceItemItems>("TTestElements", DesignClassTypes().Collection);
        (void)type;
    }
    // Deletes the editors left open by a test, so counts of design windows in later tests start
    // from zero.
    void TearDown() override
    {
        for (TRunTimeDesignWindow* window : TRunTimeDesignWindow::DesignWindows())
            delete window;
    }

    // Opens the collection editor as the inspector's property editor does.
    TRunTimeCollectionEditor* Open(TCollectionOwner& Owner, TTestInspector& Inspector)
    {
        // The inspector shows the owner first. Opening the editor then switches it to the first
        // item, and closing switches it back.
        Inspector.SetInstance(&Owner);
        // Kept in the fixture rather than a local, so the property list outlives Open while the
        // editor is in use.
        FList = PropertiesOf(&Owner);
        auto editor = EditorFor(Inspector, QStringLiteral("Elements"), {FList.get()});
        EXPECT_EQ(editor->ClassType(), TRunTimeCollectionPropertyEditor::ClassInfo());
        editor->Edit();
        // Editors are found by owner and property name. The pointer is null if Edit opened
        // nothing.
        return TRunTimeCollectionEditor::Find(&Owner, QStringLiteral("Elements"));
    }

    // Texts of the list rows as shown, in the form "index - name".
    static QStringList Entries(const TRunTimeCollectionEditor& editor)
    {
        QStringList entries;
        for (int i = 0; i < editor.ListBoxItems->count(); ++i)
            entries << editor.ListBoxItems->item(i)->text();
        return entries;
    }

    // Element names in collection order. Comparing these with Entries checks the collection and
    // the list separately.
    static QStringList Names(TCollectionOwner& Owner)
    {
        QStringList names;
        for (int i = 0; i < Owner.FElements.Count(); ++i)
            names << static_cast<TTestElement*>(Owner.FElements.Item(i))->FName;
        return names;
    }

    // Centre of a row in viewport coordinates, where the mouse events are sent.
    static QPoint EntryCentre(const TRunTimeCollectionEditor& editor, int row)
    {
        return editor.ListBoxItems->visualItemRect(editor.ListBoxItems->item(row)).center();
    }

    // The property list that Open built.
    std::unique_ptr<TTestPropertyList> FList;
};

} // namespace

TEST_F(EditorCollection, OpensOnceListingTheItemsAndShowsTheFirstInTheInspector)
{
    TCollectionOwner owner(3);
    TTestInspector inspector;
    TRunTimeCollectionEditor* editor = Open(owner, inspector);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editing Elements"));
    // Rows are numbered from zero, while the names count from one.
    EXPECT_EQ(Entries(*editor), (QStringList{QStringLiteral("0 - Item1"), QStringLiteral("1 - Item2"), QStringLiteral("2 - Item3")}));
    EXPECT_EQ(editor->ListBoxItems->currentRow(), 0);
    EXPECT_EQ(inspector.Instance(), owner.FElements.Item(0));

    // The same property again shows the open window.
    inspector.SetInstance(&owner);
    auto list = PropertiesOf(&owner);
    EditorFor(inspector, QStringLiteral("Elements"), {list.get()})->Edit();
    // Editing the same property again brings back the existing window instead of adding a second
    // one.
    EXPECT_EQ(TRunTimeDesignWindow::DesignWindows().size(), 1);

    // Clicking an entry shows its item.
    QTest::mouseClick(editor->ListBoxItems->viewport(), Qt::LeftButton, {}, EntryCentre(*editor, 2));
    // A click moves both the current row and the inspector's instance.
    EXPECT_EQ(editor->ListBoxItems->currentRow(), 2);
    EXPECT_EQ(inspector.Instance(), owner.FElements.Item(2));
}

TEST_F(EditorCollection, AddDeleteAndMoveThroughTheActions)
{
    TCollectionOwner owner(3);
    TTestInspector inspector;
    TRunTimeCollectionEditor* editor = Open(owner, inspector);
    ASSERT_NE(editor, nullptr);
    // The first row is current after opening, so only moving down is possible.
    EXPECT_FALSE(editor->ActionMoveUp->isEnabled());
    EXPECT_TRUE(editor->ActionMoveDown->isEnabled());

    QTest::mouseClick(editor->ToolbarButtons->widgetForAction(editor->ActionAddItem), Qt::LeftButton);
    EXPECT_EQ(owner.FElements.Count(), 4);
    // The new item goes last and becomes current. Row 3 is now last, so move-down turns off.
    EXPECT_EQ(editor->ListBoxItems->item(3)->text(), QStringLiteral("3 - Item4"));
    EXPECT_EQ(editor->ListBoxItems->currentRow(), 3);
    EXPECT_EQ(inspector.Instance(), owner.FElements.Item(3));
    EXPECT_FALSE(editor->ActionMoveDown->isEnabled());

    // Moving up swaps Item4 with Item3 and keeps the moved item selected, at row 2. Its list text
    // is renumbered to match.
    editor->ActionMoveUp->trigger();
    EXPECT_EQ(Names(owner), (QStringList{QStringLiteral("Item1"), QStringLiteral("Item2"), QStringLiteral("Item4"), QStringLiteral("Item3")}));
    EXPECT_EQ(editor->ListBoxItems->currentRow(), 2);
    EXPECT_EQ(editor->ListBoxItems->item(2)->text(), QStringLiteral("2 - Item4"));
    // Moving down again returns Item4 to the end.
    editor->ActionMoveDown->trigger();
    EXPECT_EQ(Names(owner).last(), QStringLiteral("Item4"));
    EXPECT_EQ(editor->ListBoxItems->currentRow(), 3);

    // Deleting the last entry selects the new last one.
    QObject* deleted = owner.FElements.Item(3);
    QTest::mouseClick(editor->ToolbarButtons->widgetForAction(editor->ActionDeleteItem), Qt::LeftButton);
    // The inspector is told of the element being deleted, before the selection moves to the new
    // last row, 2.
    EXPECT_TRUE(inspector.Removed.contains(deleted));
    EXPECT_EQ(owner.FElements.Count(), 3);
    EXPECT_EQ(editor->ListBoxItems->currentRow(), 2);
    EXPECT_EQ(inspector.Instance(), owner.FElements.Item(2));
}

// With nothing left, the inspector falls back to the owner and only adding stays enabled.
TEST_F(EditorCollection, DeletingTheOnlyItemSelectsNothingAndShowsTheOwner)
{
    TCollectionOwner owner(1);
    TTestInspector inspector;
    TRunTimeCollectionEditor* editor = Open(owner, inspector);
    ASSERT_NE(editor, nullptr);
    editor->ActionDeleteItem->trigger();
    EXPECT_EQ(owner.FElements.Count(), 0);
    EXPECT_EQ(editor->ListBoxItems->count(), 0);
    EXPECT_EQ(editor->ListBoxItems->currentRow(), -1);
    EXPECT_EQ(inspector.Instance(), &owner);
    EXPECT_FALSE(editor->ActionDeleteItem->isEnabled());
    EXPECT_TRUE(editor->ActionAddItem->isEnabled());
}

TEST_F(EditorCollection, DraggingAnEntryOntoAnotherMovesItThere)
{
    TCollectionOwner owner(3);
    TTestInspector inspector;
    TRunTimeCollectionEditor* editor = Open(owner, inspector);
    ASSERT_NE(editor, nullptr);
    // Row rectangles and drag distances are only meaningful once the window is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QWidget* viewport = editor->ListBoxItems->viewport();
    const QPoint first = EntryCentre(*editor, 0);
    const QPoint third = EntryCentre(*editor, 2);
    // Rows 0 and 2 must be at least a drag distance apart, or the second drag below would not
    // start.
    ASSERT_GE(third.y() - first.y(), QApplication::startDragDistance());

    // A move shorter than the drag distance starts no drag and drops nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, first);
    // One pixel short of the drag distance: no drag image appears and the release reorders
    // nothing.
    QTest::mouseMove(viewport, first + QPoint(0, QApplication::startDragDistance() - 1));
    EXPECT_EQ(editor->DragImageWidget(), nullptr);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, first + QPoint(0, QApplication::startDragDistance() - 1));
    EXPECT_EQ(Names(owner).first(), QStringLiteral("Item1"));

    // Onto the third entry.
    QTest::mousePress(viewport, Qt::LeftButton, {}, first);
    // Crossing the drag distance creates the drag image while the button is held.
    QTest::mouseMove(viewport, third);
    EXPECT_NE(editor->DragImageWidget(), nullptr);
    // A further move before the release, so the drop lands with the cursor inside row 2.
    QTest::mouseMove(viewport, third + QPoint(0, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, third);
    // Item1 dropped on row 2 is taken out and reinserted there, and the other two close up: Item2,
    // Item3, Item1.
    EXPECT_EQ(Names(owner), (QStringList{QStringLiteral("Item2"), QStringLiteral("Item3"), QStringLiteral("Item1")}));
    EXPECT_EQ(editor->ListBoxItems->currentRow(), 2);
    EXPECT_EQ(editor->ListBoxItems->item(2)->text(), QStringLiteral("2 - Item1"));
    EXPECT_EQ(editor->DragImageWidget(), nullptr);

    // Below the last entry the drop is refused.
    const QPoint below(third.x(), editor->ListBoxItems->visualItemRect(editor->ListBoxItems->item(2)).bottom() + 20);
    // The point is in the empty area under the last row, with no item to drop on.
    ASSERT_EQ(editor->ListBoxItems->itemAt(below), nullptr);
    QTest::mousePress(viewport, Qt::LeftButton, {}, first);
    QTest::mouseMove(viewport, below);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    EXPECT_EQ(Names(owner), (QStringList{QStringLiteral("Item2"), QStringLiteral("Item3"), QStringLiteral("Item1")}));
}

TEST_F(EditorCollection, ClosesWhenTheCollectionsOwnerGoes)
{
    auto owner = std::make_unique<TCollectionOwner>(2);
    TTestInspector inspector;
    // QPointer becomes null when the editor is destroyed, so the test can observe the deletion
    // without a dangling pointer.
    QPointer<TRunTimeCollectionEditor> editor = Open(*owner, inspector);
    ASSERT_TRUE(editor);
    owner.reset();
    // Runs any pending deferred deletions, so the check sees the editor gone even if it was
    // removed with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
}

TEST_F(EditorCollection, ClosingShowsTheOwnerInsteadOfAListedItem)
{
    TCollectionOwner owner(2);
    TTestInspector inspector;
    TRunTimeCollectionEditor* editor = Open(owner, inspector);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(inspector.Instance(), owner.FElements.Item(0));
    // Closing hands the inspector back to the owner, so it is not left showing an item of a
    // collection it no longer lists.
    editor->close();
    EXPECT_EQ(inspector.Instance(), &owner);
}

#include "EditorCollectionTest.moc"

// A real menu's entries are listed by caption and identifier, a separator as "-", an entry without a
// caption as such, never by a class name; the window opens large enough for them, over the middle of its owner's window and on screen.
TEST_F(EditorCollection, NamesEntriesByWhatTheyAreAndOpensOverItsOwner)
{
    // Menu resource kinds must be initialized before a menu item is built. They are finalized at
    // the end in the reverse order.
    koResourcesKinds_Initialize();
    koResourceItemMenu_Initialize();
    {
        TMenuResourceItem menu(TResourceIdent::FromOrdinal(1));
        TResourceMenuItem* file = menu.Items()->Add();
        file->SetText(QStringLiteral("&File\tCtrl+F"));
        TResourceMenuItem* separator = menu.Items()->Add();
        separator->SetSeparator(true);
        TResourceMenuItem* help = menu.Items()->Add();
        help->SetText(QStringLiteral("&Properties of the selected resource item..."));
        // Neither text nor separator, so its row shows the no-caption wording.
        TResourceMenuItem* untitled = menu.Items()->Add();

        TTestInspector inspector;
        QWidget* owner = inspector.InspectorWidget();
        // A known, visible owner window, whose centre and screen the editor's placement is checked
        // against.
        owner->setGeometry(100, 80, 600, 480);
        owner->show();
        inspector.SetInstance(&menu);
        auto list = PropertiesOf(&menu);
        EditorFor(inspector, QStringLiteral("Items"), {list.get()})->Edit();
        TRunTimeCollectionEditor* editor = TRunTimeCollectionEditor::Find(&menu, QStringLiteral("Items"));
        ASSERT_NE(editor, nullptr);
        // Lets pending show and resize events run, so the editor's geometry is final before it is
        // measured.
        QApplication::processEvents();

        const QStringList entries = Entries(*editor);
        // The ampersand stays in the caption, while the tab and the shortcut after it are dropped.
        // Separators show "-", and every non-separator entry ends with its identifier in brackets.
        EXPECT_EQ(entries, (QStringList{"0 - &File (" + file->ID()->ID() + ")", "1 - -",
                                        "2 - &Properties of the selected resource item... (" + help->ID()->ID() + ")",
                                        "3 - (no caption) (" + untitled->ID()->ID() + ")"}));
        for (const QString& entry : entries) EXPECT_FALSE(entry.contains("TResource")) << entry.toStdString();

        // Centred on the owner's window, wholly on its screen, and the longest entry shows whole.
        EXPECT_LE((editor->frameGeometry().center() - owner->frameGeometry().center()).manhattanLength(), 2)
            << editor->frameGeometry().x() << "," << editor->frameGeometry().y();
        // The editor's whole frame, not just its centre, must lie within the owner's screen.
        EXPECT_TRUE(owner->screen()->availableGeometry().contains(editor->frameGeometry()));
        const QFontMetrics metrics(editor->ListBoxItems->font());
        // Entry 2 is the longest caption here. It must fit the viewport width without being cut.
        EXPECT_LE(metrics.horizontalAdvance(entries[2]), editor->ListBoxItems->viewport()->width());
        // The editor is deleted inside the block, while the menu still exists.
        delete editor;
    }
    // Runs after the block has destroyed the menu and the inspector.
    koResourceItemMenu_Finalize();
    koResourcesKinds_Finalize();
}
