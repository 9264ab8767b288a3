// What the dialog editor's window tests share: the real docked main window with the dialog editor and
// the Properties pane registered, files written into a folder of the test's own, the editor opened as a
// click in the tree opens it, clicks, drags and keys on the window's handle where a widget is, and
// values typed into a row of the Properties pane.
#pragma once

#include "MainWindowTesting.h"

#include "designer/koDesignCollectionEditor.h"
#include "designer/koDesignFormDesigner.h"
#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierDialog.h"
#include "editors/koDialogForm.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "shell/koAtelierFrame.h"
#include "shell/koTreeView.h"
#include "views/AtelierFrameObjectInspector.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

class DialogEditorWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        InitializeResourceKindWriters();
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        koAtelierDialog_Initialize();
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierDialog_Finalize();
        RegisterPropertyEditorProc() = FPreviousProc;
        FinalizeResourceKindWriters();
        FinalizeResourceKinds();
    }
    void Write(const QString& Name, const char* Text)
    {
        QFile file(Dir.filePath(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    }
    // Opens the dialog in the workspace as a click in the tree does: the editor gets its item before it
    // is shown and sized.
    void Edit(TDialogResourceItem* Item)
    {
        ASSERT_NE(Item, nullptr);
        IResourceItemEditorPtr editor = EditInWindow(*Form, Item);
        Editor = editor ? dynamic_cast<TFrameAtelierDialog*>(editor->GetControl()) : nullptr;
        ASSERT_NE(Editor, nullptr);
        ASSERT_TRUE(Editor->isVisible());
        ASSERT_EQ(Editor->DialogItem(), Item);
    }
    QWindow* Window() const { return Form->windowHandle(); }
    QPoint At(QWidget* Widget, QPoint Local) const { return Form->mapFromGlobal(Widget->mapToGlobal(Local)); }
    void Click(QWidget* Widget, QPoint Local, Qt::KeyboardModifiers Keys = {})
    {
        QTest::mouseClick(Window(), Qt::LeftButton, Keys, At(Widget, Local));
        Settle();
    }
    // A click on an item's node in the tree, its selection taken at once.
    void ClickNode(TCustomResourceItem* Item)
    {
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(Item);
        ASSERT_NE(node, nullptr);
        tree->scrollToItem(node);
        Click(tree->viewport(), tree->visualItemRect(node).center());
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
        Settle();
    }
    void ClickAction(QAction* Action)
    {
        QWidget* button = Editor->ToolBar()->widgetForAction(Action);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(Action->isEnabled()) << Action->text().toStdString();
        Click(button, button->rect().center());
    }
    void Key(int AKey, Qt::KeyboardModifiers Keys = {})
    {
        QTest::keyClick(Window(), Qt::Key(AKey), Keys);
        Settle();
    }
    void Type(const QString& Text)
    {
        for (QChar c : Text) QTest::keyClick(Window(), c.toLatin1());
        Settle();
    }
    // A click on the row's value cell: the focus is then in the pane's edit, its text all selected.
    void ClickRow(const QString& Row)
    {
        TRunTimeObjectInspector* inspector = Pane();
        if (Row.contains(QLatin1Char('.'))) inspector->ExpandPath(Row);
        const int row = inspector->RowOf(Row);
        ASSERT_GE(row, 0) << Row.toStdString();
        // Scrolled into view first, as a person scrolls to it.
        inspector->MakeVisible(row);
        Click(inspector->viewport(), inspector->ValueRect(row).center());
        ASSERT_EQ(QApplication::focusWidget(), inspector->Editor());
        // What is typed replaces the whole value.
        inspector->Editor()->selectAll();
    }
    void TypeInPane(const QString& Row, const QString& Text)
    {
        ClickRow(Row);
        Type(Text);
        Key(Qt::Key_Return);
    }
    QList<TDialogResourceItemControl*> Selected() const
    {
        QList<QObject*> list;
        Editor->DialogDesigner()->GetSelections(list);
        QList<TDialogResourceItemControl*> items;
        for (QObject* c : list)
            if (auto* control = qobject_cast<TDialogDesignerControl*>(c)) items << control->Item();
        return items;
    }
    // The grab handles shown around Control.
    int GrabsAround(QWidget* Control) const
    {
        int count = 0;
        for (TRunTimeDesignerGrab* grab : Editor->DialogForm()->findChildren<TRunTimeDesignerGrab*>())
            if (grab->isVisible() && grab->Shown() && grab->FocusControl() == Control) ++count;
        return count;
    }
    TRunTimeDesignerGrab* GrabOf(QWidget* Control, TRunTimeGrabPosition Position) const
    {
        for (TRunTimeDesignerGrab* grab : Editor->DialogForm()->findChildren<TRunTimeDesignerGrab*>())
            if (grab->isVisible() && grab->Shown() && grab->FocusControl() == Control && grab->Position() == Position)
                return grab;
        return nullptr;
    }
    // Presses at From (in Widget) and moves by Delta in steps before the release, as a hand does.
    void Drag(QWidget* Widget, QPoint From, QPoint Delta)
    {
        const QPoint start = At(Widget, From);
        QTest::mousePress(Window(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(Window(), start + Delta * i / 5);
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, start + Delta);
        Settle();
    }
    // The dialog of that number (of the language when one is given).
    TDialogResourceItem* Dialog(int Number, int Language = -1) const
    {
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* dialog = qobject_cast<TDialogResourceItem*>(item);
                dialog && dialog->Name() == TResourceIdent::FromOrdinal(uint16_t(Number)) &&
                (Language < 0 || dialog->Language() == Language))
                return dialog;
        return nullptr;
    }
    TDialogResourceItemControl* ControlWithText(TDialogResourceItem* Item, const QString& Text) const
    {
        for (int i = 0; i < Item->Items()->Count(); ++i)
            if (Item->Items()->Items(i)->Text() == Text) return Item->Items()->Items(i);
        return nullptr;
    }
    QWidget* Designed(TDialogResourceItemControl* Control) const { return Editor->DesignerControlOf(Control); }
    TRunTimeObjectInspector* Pane() const { return Form->FramePropertyInspector()->Inspector(); }
    // A double-click on the value of the row, at its place on the pane.
    void DoubleClickRow(const QString& Row)
    {
        TRunTimeObjectInspector* pane = Pane();
        if (Row.contains(QLatin1Char('.'))) pane->ExpandPath(Row);
        const int row = pane->RowOf(Row);
        ASSERT_GE(row, 0) << Row.toStdString();
        pane->MakeVisible(row);
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(pane->viewport(), pane->ValueRect(row).center()));
        Settle();
    }
    // The Index-th entry of the item's collection Row (an accelerator table's entries, a toolbar's
    // buttons) shown in the pane: the item's node clicked, the row's list window opened by its button at
    // the right end of the value and the entry clicked in it.
    void ShowCollectionEntry(TCustomResourceItem* Owner, const QString& Row, int Index)
    {
        ClickNode(Owner);
        if (HasFatalFailure()) return;
        TRunTimeCollectionEditor* editor = TRunTimeCollectionEditor::Find(Owner, Row);
        if (!editor || !editor->isVisible()) {
            const int row = Pane()->RowOf(Row);
            ASSERT_GE(row, 0) << Row.toStdString();
            Pane()->MakeVisible(row);
            const QRect value = Pane()->ValueRect(row);
            Click(Pane()->viewport(), value.center());
            Click(Pane()->viewport(), QPoint(value.right() - 3, value.center().y()));
            editor = TRunTimeCollectionEditor::Find(Owner, Row);
            ASSERT_NE(editor, nullptr) << Row.toStdString();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        }
        QListWidget* list = editor->ListBoxItems;
        ASSERT_LT(Index, list->count());
        const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(list->item(Index)).center());
        QTest::mouseClick(editor->windowHandle(), Qt::LeftButton, {}, editor->mapFromGlobal(at));
        Settle();
        // The person goes back to the main window, which the window manager activates with the click.
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    QString Shown(const QString& Row) const
    {
        const int row = Pane()->RowOf(Row);
        return row < 0 ? QStringLiteral("<no row>") : Pane()->GetVisualValue(Pane()->Row(row));
    }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
    TFrameAtelierDialog* Editor = nullptr;
    TRegisterPropertyEditorProc FPreviousProc;
};
