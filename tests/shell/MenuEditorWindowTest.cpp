// The menu editor in the real docked main window, on notepad's menu: an entry renamed by typing after
// Enter, one added with Insert, one dragged into another menu and the drag undone with Ctrl+Z where the
// focus is; saved, read back and compared with the menu those edits make.
#include "../views/MenuTesting.h"
#include "../platform/WineModules.h"
#include "MainWindowTesting.h"
#include "designer/koDesignInterface.h"
#include "editors/koAtelierMenu.h"
#include "kinds/ResourceKindUnits.h"
#include "shell/koAtelierFrame.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/koResourceViewMenu.h"

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MenuEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        koAtelierMenu_Initialize();
        ModuleFile = Dir.filePath(QStringLiteral("notepad.exe"));
        ASSERT_TRUE(QFile::copy(WineModulesFolder() + QStringLiteral("/notepad.exe"), ModuleFile));
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        if (!HasWineModules()) return;
        koAtelierMenu_Finalize();
        RegisterPropertyEditorProc() = FPreviousProc;
        FinalizeResourceKinds();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    // The English menu of the module open in the window.
    TMenuResourceItem* MenuItem() const
    {
        TResourceItemList* items = Frame()->ResourceModule()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (auto* menu = qobject_cast<TMenuResourceItem*>(items->Items(i)); menu && menu->Language() == TLanguageID(0x0409)) return menu;
        return nullptr;
    }
    TFrameAtelierMenu* OpenEditor()
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, MenuItem());
        return editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
    }
    // Where a client shows, in the window's coordinates.
    QPoint At(TActionMainMenuBar* Bar, TActionClientItemEx* Client, QPoint Offset = {}) const
    {
        QRect r;
        QWidget* control = Bar->ControlOf(Client, &r);
        EXPECT_NE(control, nullptr) << Client->Caption().toStdString();
        if (!control) return {};
        return Form->mapFromGlobal(control->mapToGlobal(Offset.isNull() ? r.center() : r.topLeft() + Offset));
    }
    void Type(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(Key), Modifiers);
        Settle();
    }

    QTemporaryDir Dir;
    QString ModuleFile;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
    TRegisterPropertyEditorProc FPreviousProc;
};

} // namespace

TEST_F(MenuEditorWindow, RenameAddMoveUndoSaveAndReadBackInterop)
{
    Form->LoadFile(ModuleFile);
    Settle();
    ASSERT_NE(MenuItem(), nullptr);
    // What the edits below make of the menu: File's first entry renamed, a new entry before it.
    TMenuResourceItem expected;
    {
        TMemoryStream data;
        MenuItem()->SaveToStream(data);
        data.SetPosition(0);
        expected.LoadFromStream(data, data.Size());
        TResourceMenuItems* file = expected.Items()->Items(0)->Items();
        file->Items(0)->SetCaption(QStringLiteral("&Blank"));
        file->Insert(0)->SetCaption(QStringLiteral("New item"));
    }

    TFrameAtelierMenu* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    TMenuResourceItemView* view = editor->GetView();
    TActionMainMenuBar* bar = view->ActionMainMenuBar;
    TActionClientsEx* clients = view->ActionManager()->Items();
    QWindow* window = Form->windowHandle();

    // File opens on a click; Down selects its first entry; Enter goes to the inspector, where the
    // typed caption replaces the old one, and Enter there comes back to the bar.
    QTest::mouseClick(window, Qt::LeftButton, {}, At(bar, ClientAtPath(clients, QStringLiteral("0"))));
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), bar);
    Type(Qt::Key_Down);
    ASSERT_EQ(PathOf(view->Controller()->Selected()), QStringLiteral("0/0"));
    Type(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("&Blank"));
    Type(Qt::Key_Return);
    EXPECT_EQ(MenuItem()->Items()->Items(0)->Items()->Items(0)->Caption(), QStringLiteral("&Blank"));
    EXPECT_EQ(QApplication::focusWidget(), bar);

    // Insert adds an entry before the selected one: a command no entry or accelerator of the program
    // uses (it keeps no counters: above them all, from 40001).
    const QSet<int32_t> commands = Frame()->ResourceModule()->IdentifierValuesInUse(ricCommand);
    Type(Qt::Key_Insert);
    TResourceMenuItem* inserted = MenuItem()->Items()->Items(0)->Items()->Items(0);
    EXPECT_EQ(inserted->Caption(), QStringLiteral("New item"));
    const int32_t command = inserted->ID()->GetOrdinal();
    EXPECT_GE(command, 40001);
    EXPECT_FALSE(commands.contains(command)) << command;
    expected.Items()->Items(0)->Items()->Items(0)->ID()->SetOrdinal(command);
    const QString beforeDrag = MenuText(MenuItem()->Items());

    // The last entry of File dragged over Edit (its menu opens) onto Edit's first entry.
    TActionClientItemEx* file = ClientAtPath(clients, QStringLiteral("0"));
    TActionClientItemEx* last = (*file->Items())[file->Items()->Count() - 1];
    const QString moved = last->Caption();
    const QPoint from = At(bar, last);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(window, from + QPoint(0, -3 * i));
    const QPoint overEdit = At(bar, ClientAtPath(clients, QStringLiteral("1")));
    QTest::mouseMove(window, overEdit);
    Settle();
    const QPoint onUndo = At(bar, ClientAtPath(clients, QStringLiteral("1/0")), QPoint(6, 2));
    QTest::mouseMove(window, onUndo);
    QTest::mouseRelease(window, Qt::LeftButton, {}, onUndo);
    Settle();
    EXPECT_EQ(MenuItem()->Items()->Items(1)->Items()->Items(0)->Caption(), moved);
    EXPECT_NE(MenuText(MenuItem()->Items()), beforeDrag);

    // Ctrl+Z where the focus is undoes the drag only.
    Type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(MenuText(MenuItem()->Items()), beforeDrag);
    EXPECT_EQ(MenuText(MenuItem()->Items()), MenuText(expected.Items()));

    Prompts->SaveName = ModuleFile;
    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    Form->LoadFile(ModuleFile);
    Settle();
    ASSERT_NE(MenuItem(), nullptr);
    EXPECT_EQ(MenuText(MenuItem()->Items()), MenuText(expected.Items()));
    // The menu reads back as the editor wrote it, byte for byte.
    TMemoryStream saved;
    expected.SaveToStream(saved);
    EXPECT_EQ(MenuItem()->DataBytes(), saved.ToByteArray());
}
