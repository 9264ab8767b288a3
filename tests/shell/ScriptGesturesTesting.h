// Gestures on the resources of an opened script in the real docked main window, as a person makes them:
// the editor opened from the tree, text typed where the focus is or into a row of the Properties pane, a
// menu entry clicked on the editor's bar, an accelerator chosen in its collection editor, a byte clicked
// in the binary view. They only lead there; what an edit did is the caller's to check.
#pragma once

#include "DialogEditorWindowTesting.h"
#include "../views/MenuTesting.h"

#include "bitmapeditor/koBitmapEditorView.h"
#include "designer/koDesignCollectionEditor.h"
#include "editors/koAtelierBitmap.h"
#include "editors/koAtelierBinary.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemMenu.h"
#include "shell/CategoryButtons.h"
#include "shell/koAtelierFrameCommands.h"
#include "views/HexDump.h"
#include "views/koResourceViewMenu.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

// A script without its TOOLBAR statements (each from its line to the END of its block): llvm-rc reads
// no such statement, and compiles what is left.
inline QString WithoutToolbarStatements(const QString& Script)
{
    const QStringList lines = Script.split(QLatin1Char('\n'));
    const QRegularExpression toolbar(QStringLiteral("^\\s*\\S+\\s+TOOLBAR\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression begin(QStringLiteral("^\\s*(BEGIN|\\{)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression end(QStringLiteral("^\\s*(END|\\})\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QStringList kept;
    int depth = -1; // inside a TOOLBAR statement: its block's depth; -1 outside
    for (const QString& line : lines) {
        const QString plain = QString(line).remove(QLatin1Char('\r'));
        if (depth < 0 && toolbar.match(plain).hasMatch()) {
            depth = 0;
            continue;
        }
        if (depth < 0) {
            kept << line;
            continue;
        }
        if (begin.match(plain).hasMatch()) ++depth;
        else if (end.match(plain).hasMatch() && --depth == 0) depth = -1;
    }
    return kept.join(QLatin1Char('\n'));
}

class ScriptGesturesFixture : public DialogEditorWindowFixture {
public:
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    TCustomResourceItem* Item(uint16_t Type, uint16_t Name, int Language = -1) const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->ResourceType() == TResourceIdent::FromOrdinal(Type) && item->Name() == TResourceIdent::FromOrdinal(Name) &&
                (Language < 0 || item->Language() == Language))
                return item;
        return nullptr;
    }
    template <class T>
    T* OpenEditor(TCustomResourceItem* Item)
    {
        EXPECT_NE(Item, nullptr);
        if (!Item) return nullptr;
        IResourceItemEditorPtr editor = EditInWindow(*Form, Item);
        auto* frame = editor ? dynamic_cast<T*>(editor->GetControl()) : nullptr;
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    // Characters typed where the focus is; those outside Latin-1 come as the text of a key, as an input
    // method gives them.
    static void TypeText(const QString& Text)
    {
        for (QChar c : Text) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (c.unicode() < 0x80) QTest::keyClick(focus, c.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        Settle();
    }
    // The text of the edit that has the focus replaced, then Enter.
    void TypeOverAndEnter(const QString& Text)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        TypeText(Text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
    }
    void PaneText(const QString& Row, const QString& Text)
    {
        ClickRow(Row);
        TypeText(Text);
        Key(Qt::Key_Return);
    }
    void CtrlS()
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    }
    void ClickDialog() { Click(Editor->DialogForm()->Frame(), QPoint(Editor->DialogForm()->Frame()->width() / 2, 6)); }
    // The dialog of that number in its editor, its controls unlocked.
    void OpenDialog(uint16_t Number)
    {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, Number));
        ASSERT_NE(dialog, nullptr);
        Edit(dialog);
        if (Editor->DialogDesigner()->Options().Contains(doLockedInverse)) Editor->ActionLock->trigger();
    }
    // The control at Index of the dialog dragged by Dx, Dy dialog units.
    void DragControlBy(uint16_t Dialog, int Index, int Dx, int Dy)
    {
        OpenDialog(Dialog);
        if (HasFatalFailure()) return;
        TDialogResourceItemControl* control = Editor->DialogItem()->Items()->Items(Index);
        Drag(Designed(control), QPoint(4, 4), QPoint(DialogUnitsToPixelsX(Dx, Editor->DLU()), DialogUnitsToPixelsY(Dy, Editor->DLU())));
    }
    void DrawCheckBoxAt(int X, int Y) { DrawPaletteControlAt(X, Y, 4); }
    // A control of the palette's row (4: a check box, 2: a push button) drawn into the open dialog at X, Y
    // dialog units.
    void DrawPaletteControlAt(int X, int Y, int Row)
    {
        QToolButton* button = Editor->Palette()->ButtonOf(Editor->PaletteAction(Row));
        ASSERT_NE(button, nullptr);
        Click(button, button->rect().center());
        ASSERT_EQ(Editor->DesignerMode(), dmInsert);
        Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(X, Editor->DLU()), DialogUnitsToPixelsY(Y, Editor->DLU())));
    }
    // Add Resource > Kind clicked as a person does: the drop-down arrow of the resources pane's Add button,
    // then the kind's entry, clicked from inside the menu's own loop.
    void AddFromMenu(TResourceItemClass Kind)
    {
        TAtelierItemCommands* commands = Form->FrameAtelier()->ItemCommands();
        auto* button = Form->findChild<QToolButton*>(QStringLiteral("ToolButtonResourceAdd"));
        ASSERT_NE(button, nullptr);
        QMenu* menu = commands->PopupMenuResourceTypes();
        QAction* entry = commands->KindAction(Kind);
        ASSERT_NE(entry, nullptr);
        bool clicked = false;
        QTimer::singleShot(200, menu, [menu, entry, &clicked] {
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
        Settle();
        ASSERT_TRUE(clicked) << "the Add menu did not open";
    }
    // The entry at Path ("0/3") clicked on the menu editor's bar.
    TMenuResourceItemView* ClickMenuEntry(uint16_t Menu, const char* Path)
    {
        auto* frame = OpenEditor<TFrameAtelierMenu>(Item(RT_MENU, Menu));
        if (!frame) return nullptr;
        TMenuResourceItemView* view = frame->GetView();
        const QStringList steps = QString::fromLatin1(Path).split(QLatin1Char('/'));
        for (int i = 1; i <= steps.size(); ++i) {
            QRect r;
            TActionClientItemEx* client = ClientAtPath(view->ActionManager()->Items(), steps.mid(0, i).join(QLatin1Char('/')));
            QWidget* control = view->ActionMainMenuBar->ControlOf(client, &r);
            EXPECT_NE(control, nullptr) << Path;
            if (!control) return nullptr;
            Click(control, r.center());
        }
        EXPECT_EQ(PathOf(view->Controller()->Selected()), QString::fromLatin1(Path));
        return view;
    }
    // The resource's row of that name (its list of entries) clicked in the pane and its button: the
    // collection editor that opens.
    void OpenEntries(TCustomResourceItem* Resource, const QString& Row, TRunTimeCollectionEditor*& Collection)
    {
        ASSERT_NE(Resource, nullptr);
        EditInWindow(*Form, Resource);
        ClickRow(Row);
        QWidget* button = Pane()->Editor()->Button();
        ASSERT_NE(button, nullptr);
        Click(button, button->rect().center());
        Collection = TRunTimeCollectionEditor::Find(Resource, Row);
        ASSERT_NE(Collection, nullptr);
    }
    // Add in the resource's list of that row opened from the pane (a new last entry), or the entry at Index
    // chosen there and Delete; the collection editor, a window of its own, is closed again.
    void ListButton(TCustomResourceItem* Resource, const QString& Row, int Index, bool Add)
    {
        TRunTimeCollectionEditor* list = nullptr;
        OpenEntries(Resource, Row, list);
        if (::testing::Test::HasFatalFailure()) return;
        if (!Add) {
            QListWidget* entries = list->ListBoxItems;
            ASSERT_GT(entries->count(), Index);
            QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(Index)).center());
            Settle();
        }
        QWidget* button = list->ToolbarButtons->widgetForAction(Add ? list->ActionAddItem : list->ActionDeleteItem);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        list->close();
        Settle();
    }
    // The picture opened in the bitmap editor, the tool chosen, and the mouse dragged with the left button
    // from one pixel of the picture to another.
    void DrawOnPicture(TCustomResourceItem* Picture, const char* Tool, QPoint From, QPoint To)
    {
        auto* frame = OpenEditor<TFrameAtelierBitmap>(Picture);
        ASSERT_NE(frame, nullptr);
        TBitmapEditor* editor = frame->Editor();
        ASSERT_TRUE(editor->isVisible());
        editor->SetMagnification(4);
        editor->SetTool(editor->ToolByIdent(QString::fromLatin1(Tool)));
        ASSERT_NE(editor->Tool(), nullptr) << Tool;
        Settle();
        // Where the middle of an image pixel shows, in the window's coordinates.
        const auto at = [&](QPoint Pixel) {
            const QPoint local = (editor->Image()->BitmapToControl(Pixel) + editor->Image()->BitmapToControl(Pixel + QPoint(1, 1))) / 2;
            return Form->mapFromGlobal(editor->Image()->viewport()->mapToGlobal(local));
        };
        QWindow* window = Form->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, at(From));
        QTest::mouseMove(window, at(To));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(To));
        Settle();
    }
    void OpenAccelerators(uint16_t Table, TRunTimeCollectionEditor*& Collection)
    {
        OpenEntries(qobject_cast<TAcceleratorResourceItem*>(Item(RT_ACCELERATOR, Table)), QStringLiteral("Accelerators"), Collection);
    }
    // The entries opened in their collection editor from the pane and the one at Index chosen there: the
    // pane shows the entry.
    void ChooseEntry(TCustomResourceItem* Resource, const QString& Row, int Index)
    {
        TRunTimeCollectionEditor* collection = nullptr;
        OpenEntries(Resource, Row, collection);
        if (HasFatalFailure()) return;
        QListWidget* list = collection->ListBoxItems;
        ASSERT_GT(list->count(), Index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(Index)).center());
        Settle();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void ChooseAccelerator(uint16_t Table, int Index) { ChooseEntry(Item(RT_ACCELERATOR, Table), QStringLiteral("Accelerators"), Index); }
    // The flag of that caption ticked or cleared with the space bar in the version editor; what its box
    // shows afterwards.
    QString ToggleFlag(const QString& Caption)
    {
        auto* version = OpenEditor<TFrameAtelierVersion>(Item(RT_VERSION, 1));
        if (!version) return {};
        QTreeWidget* flags = version->ListViewFlags;
        QTreeWidgetItem* row = flags->findItems(Caption, Qt::MatchExactly).value(0);
        EXPECT_NE(row, nullptr);
        if (!row) return {};
        Click(flags->viewport(), flags->visualItemRect(row).center());
        Key(Qt::Key_Space);
        Settle();
        return row->checkState(0) == Qt::Checked ? QStringLiteral("ticked") : QStringLiteral("clear");
    }
    // The item in its binary view and a click on its byte at Offset: typed digits replace it.
    THexDump* ClickByte(TCustomResourceItem* Item, int Offset)
    {
        EXPECT_NE(Item, nullptr);
        if (!Item) return nullptr;
        IResourceItemEditorPtr editor = EditInWindow(*Form, Item);
        auto* frame = editor ? dynamic_cast<TFrameAtelierBinary*>(editor->GetControl()) : nullptr;
        // A kind with an editor of its own: "Edit as Binary data" from the Edit menu.
        if (!frame) {
            Form->FrameAtelier()->PopupEdit();
            for (QAction* action : Form->FrameAtelier()->PopupActionBarEdit()->actions())
                if (action->text() == QLatin1String("Edit as Binary data")) action->trigger();
            Settle();
            editor = Form->FrameAtelier()->GetResourceItemEditor();
            frame = editor ? dynamic_cast<TFrameAtelierBinary*>(editor->GetControl()) : nullptr;
        }
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        THexDump* dump = frame->HexDump();
        EXPECT_TRUE(dump->isVisible());
        const int line = Offset / dump->BytesPerLine(), column = Offset % dump->BytesPerLine();
        // A byte below the view is reached as a person does: the wheel turned until its line shows.
        for (int turns = 0; turns < 100 && line >= dump->TopLine() + dump->VisibleLines(); ++turns) {
            const QPointF at(dump->viewport()->width() / 2.0, dump->viewport()->height() / 2.0);
            QWheelEvent wheel(at, dump->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(dump->viewport(), &wheel);
            Settle();
        }
        EXPECT_GE(line, dump->TopLine());
        EXPECT_LT(line, dump->TopLine() + dump->VisibleLines());
        const int x = dump->AddressWidth() + dump->RightAddressMargin() + dump->LeftDividerWidth() + dump->LeftHexMargin() +
                      column * 3 * dump->ItemWidth() + dump->ItemWidth() / 2;
        const int y = (line - dump->TopLine()) * dump->ItemHeight() + dump->ItemHeight() / 2;
        Click(dump->viewport(), QPoint(x, y));
        EXPECT_EQ(QApplication::focusWidget(), dump);
        EXPECT_EQ(dump->CurrentLine(), line);
        EXPECT_EQ(dump->CurrentLinePos(), column);
        return dump;
    }
};
