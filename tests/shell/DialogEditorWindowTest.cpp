// The dialog editor in the real docked main window: a control dragged with the mouse, the drag undone
// with Ctrl+Z where the focus is, and what is saved read back.
#include "MainWindowTesting.h"
#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierDialog.h"
#include "editors/koDialogForm.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "shell/koAtelierFrame.h"
#include "views/AtelierFrameObjectInspector.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Serializes the item through its own SaveToStream into memory, so two states of the dialog can be
// compared byte for byte; the undo check and the read-back check both rest on this.
QByteArray DialogBytes(TCustomResourceItem* Item)
{
    TMemoryStream data;
    Item->SaveToStream(data);
    return data.ToByteArray();
}

class DialogEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        // Kept so TearDown can assign it back after the Initialize calls that follow, since the
        // registration outlives this test.
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        koAtelierDialog_Initialize();
        ResFile = Dir.filePath(QStringLiteral("dialog.res"));
        // The file is built on disk before the window is shown: one dialog of ordinal 100 with a
        // single button at (20, 20) in dialog units, which the test later expects at (30, 28).
        TResourceModule module;
        auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(100));
        dialog->SetStyle(0x80C800C8);
        dialog->SetCaption(QStringLiteral("Window test"));
        dialog->Font()->SetName(QStringLiteral("MS Shell Dlg"));
        dialog->SetWidth(180);
        dialog->SetHeight(90);
        TDialogResourceItemControl* button = dialog->Items()->Add();
        button->SetControlClassName(QStringLiteral("Button"));
        button->SetStyle(0x50010000);
        button->SetLeft(20);
        button->SetTop(20);
        button->SetWidth(50);
        button->SetHeight(14);
        button->SetText(QStringLiteral("Press"));
        module.Items()->Add(dialog);
        module.SaveToFile(ResFile);

        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierDialog_Finalize();
        RegisterPropertyEditorProc() = FPreviousProc;
        FinalizeResourceKinds();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    TCustomResourceItem* DialogItem() const
    {
        // Looked up on each call rather than kept, so it also finds the dialog after LoadFile
        // reads the file again; null when nothing matches type RT_DIALOG and name 100.
        return Frame()->ResourceModule()->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(100));
    }
    TFrameAtelierDialog* OpenEditor()
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, DialogItem());
        // Null when EditInWindow gives no editor or its control is not a TFrameAtelierDialog; the
        // test asserts on that before using it.
        return editor ? dynamic_cast<TFrameAtelierDialog*>(editor->GetControl()) : nullptr;
    }
    // Drags the control by Delta pixels with the mouse, as a person does in the window.
    void DragControl(QWidget* Control, QPoint Delta)
    {
        QWindow* window = Form->windowHandle();
        // The press lands 6 pixels inside the control's top left, mapped through global
        // coordinates into the main window, because every event goes to the window handle rather
        // than to the control.
        const QPoint start = Form->mapFromGlobal(Control->mapToGlobal(QPoint(6, 6)));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // Five moves before the release, each rounded to whole pixels: for a Delta of (20, 16) the
        // pointer passes start plus (4, 3), (8, 6), (12, 10), (16, 13) and (20, 16), so the last
        // step equals Delta exactly.
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(window, start + Delta * i / 5);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + Delta);
        Settle();
    }

    QTemporaryDir Dir;
    QString ResFile;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
    TRegisterPropertyEditorProc FPreviousProc;
};

} // namespace

TEST_F(DialogEditorWindow, DragUndoWithCtrlZSaveAndReadBack)
{
    Form->LoadFile(ResFile);
    Settle();
    TFrameAtelierDialog* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    auto* dialog = qobject_cast<TDialogResourceItem*>(DialogItem());
    const QByteArray original = DialogBytes(dialog);
    // Unlocked, as a person does first.
    editor->ActionLock->trigger();
    ASSERT_FALSE(editor->DialogDesigner()->Options().Contains(doLockedInverse));

    QList<TDialogDesignerControl*> controls = editor->DesignerControls();
    ASSERT_EQ(controls.size(), 1);
    const TDialogBaseUnits u = editor->DLU();
    // Delta is the difference between the pixel positions of 30 and 20 units across and 28 and 20
    // units down, not the pixel size of 10 and 8 units, so rounding in the conversion cannot leave
    // the button a unit short of (30, 28).
    const QPoint delta(DialogUnitsToPixelsX(30, u) - DialogUnitsToPixelsX(20, u), DialogUnitsToPixelsY(28, u) - DialogUnitsToPixelsY(20, u));
    DragControl(controls[0], delta);
    TDialogResourceItemControl* button = dialog->Items()->Items(0);
    EXPECT_EQ(button->Left(), 30);
    EXPECT_EQ(button->Top(), 28);
    EXPECT_TRUE(Form->Dirty());

    // Ctrl+Z where the focus is after the drag: inside the editor.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // On failure the focused widget's class name is printed to show where the focus went.
    EXPECT_TRUE(editor->isAncestorOf(focus) || focus == editor) << focus->metaObject()->className();
    // The key goes to the focused widget itself, so the shortcut context active there decides what
    // Ctrl+Z undoes.
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    // Undo must bring back the exact bytes saved before the drag, not only the button's position.
    EXPECT_EQ(DialogBytes(dialog), original);

    // Again, then save and read the file back.
    DragControl(editor->DesignerControls().at(0), delta);
    const QByteArray edited = DialogBytes(dialog);
    ASSERT_NE(edited, original);
    // The scripted prompts answer a request for a file name with ResFile, so the save goes back
    // over the file that was loaded.
    Prompts->SaveName = ResFile;
    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    Form->LoadFile(ResFile);
    Settle();
    ASSERT_NE(DialogItem(), nullptr);
    // Whole bytes are compared first and the button's position after, so a save that lost any
    // other field fails too.
    EXPECT_EQ(DialogBytes(DialogItem()), edited);
    auto* reread = qobject_cast<TDialogResourceItem*>(DialogItem());
    EXPECT_EQ(reread->Items()->Items(0)->Left(), 30);
    EXPECT_EQ(reread->Items()->Items(0)->Top(), 28);
}
