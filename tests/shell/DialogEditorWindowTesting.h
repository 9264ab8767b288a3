// What the dialog editor's window tests share: the real docked main window with the dialog editor and
// the Properties pane registered, files written into a folder of the test's own, the editor opened as a
// click in the tree opens it, and clicks on the window's handle where a widget is.
#pragma once

#include "MainWindowTesting.h"

#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierDialog.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "shell/koAtelierFrame.h"
#include "views/AtelierFrameObjectInspector.h"

#include <QAction>
#include <QFile>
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
    void ClickAction(QAction* Action)
    {
        QWidget* button = Editor->ToolBar()->widgetForAction(Action);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(Action->isEnabled()) << Action->text().toStdString();
        Click(button, button->rect().center());
    }
    TRunTimeObjectInspector* Pane() const { return Form->FramePropertyInspector()->Inspector(); }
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
