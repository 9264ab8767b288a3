// Values typed and not yet left, in the real docked main window on an RC script of its own: a caption
// in the Properties pane, a cell of the strings editor, a value of the version editor and an accelerator
// row in the pane. Each way of leaving (Ctrl+S, File > Save, Save as, closing the window, Exit, Revert,
// another item in the tree) is checked against the file saved, read back as text, and the question
// asked. A value that is refused stops the command with its reason. Revert asks only when there is
// something to lose. A double-click never changes what a control or a menu item is, and Esc right after
// one gives back the value it stepped from. An icon image's Width and Height typed in the pane are
// applied as a step of the bitmap editor, or refused with the reason.
#include "DialogEditorWindowTesting.h"
#include "BoxAnswerTesting.h"
#include "../platform/IconFile.h"
#include "../views/MenuTesting.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "editors/koAtelierBitmap.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "designer/koDesignCollectionEditor.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewMenuBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace pending_edits_window_test {

namespace {

const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
100 DIALOGEX 0, 0, 180, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Options"
FONT 8, "MS Shell Dlg"
BEGIN
    EDITTEXT 1002, 8, 24, 80, 14
    DEFPUSHBUTTON "OK", IDOK, 120, 56, 50, 14
END
200 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 201
        MENUITEM "E&xit", 202
    END
END
STRINGTABLE
BEGIN
    1 "first"
    2 "second"
END
STRINGTABLE
LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
BEGIN
    1 "erste"
END
1 VERSIONINFO
FILEVERSION 1,0,0,0
PRODUCTVERSION 1,0,0,0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Old Company"
            VALUE "ProductName", "Old Product"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
10 ACCELERATORS
BEGIN
    "A", 101, VIRTKEY, CONTROL
END
)";

// Counts the changes an item reports while it is counted.
class TChangeCount : public IResourceItemNotification {
public:
    explicit TChangeCount(TCustomResourceItem* Item) : FItem(Item) { FItem->Subscribe(this); }
    ~TChangeCount() { FItem->Unsubscribe(this); }
    TChangeCount(const TChangeCount&) = delete;
    TChangeCount& operator=(const TChangeCount&) = delete;
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (Notification == rnChanged) ++Count;
    }
    int Count = 0;

private:
    TCustomResourceItem* FItem;
};

class PendingEditsWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierMenu_Initialize();
        Write(QStringLiteral("project.rc"), Script);
        ModuleFile = Dir.filePath(QStringLiteral("project.rc"));
        Form->LoadFile(ModuleFile);
        Settle();
        // The script's own warning before its first save is answered once here, so that the questions
        // the tests count are theirs.
        Prompts->WarningAnswer = true;
        ReadBack = ReadFile(ModuleFile);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierMenu_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    static QByteArray ReadFile(const QString& Name)
    {
        QFile file(Name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    template <class T>
    T* ItemOf() const
    {
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* typed = qobject_cast<T*>(item)) return typed;
        return nullptr;
    }
    template <class T>
    T* OpenEditor(TCustomResourceItem* Item)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Item);
        return editor ? dynamic_cast<T*>(editor->GetControl()) : nullptr;
    }
    // A command of the window's menu bar as a person picks it: a click on the menu's title, then one on
    // the entry in the menu that opens.
    void MenuCommand(const QString& Menu, const QString& Entry)
    {
        QMenuBar* bar = Form->menuBar();
        QAction* title = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == Menu) title = action;
        ASSERT_NE(title, nullptr) << Menu.toStdString();
        Click(bar, bar->actionGeometry(title).center());
        QMenu* popup = title->menu();
        ASSERT_TRUE(popup && popup->isVisible()) << Menu.toStdString();
        QAction* entry = nullptr;
        for (QAction* action : popup->actions())
            if (action->text() == Entry) entry = action;
        ASSERT_NE(entry, nullptr) << Entry.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << Entry.toStdString();
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(entry).center());
        Settle();
    }
    void DoubleClickAt(QWidget* Widget, QPoint Local)
    {
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(Widget, Local));
        Settle();
    }

    // The holders of typed values: each opens its item and types a value, leaving the edit open.
    void TypeCaptionInPane(const QString& Text)
    {
        Edit(Dialog(100));
        ClickRow(QStringLiteral("Caption"));
        Type(Text);
    }
    void TypeStringCell(int Column, const QString& Text)
    {
        auto* strings = OpenEditor<TFrameAtelierStrings>(ItemOf<TStringListResourceItem>());
        ASSERT_NE(strings, nullptr);
        TStringsListView* list = strings->ListViewStrings;
        const int row = RowWith(list, 2, QStringLiteral("first"));
        ASSERT_GE(row, 0);
        DoubleClickAt(list->viewport(), list->visualRect(list->model()->index(row, Column)).center());
        ASSERT_NE(list->Editor(), nullptr);
        TypeOver(Text);
    }
    void TypeVersionCell(int Column, const QString& Key, const QString& Text)
    {
        auto* version = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
        ASSERT_NE(version, nullptr);
        TValueListEditor* grid = version->ValueListEditorStrings;
        const int row = grid->FindRow(Key);
        ASSERT_GE(row, 0);
        Click(grid->viewport(), grid->visualRect(grid->model()->index(row, Column)).center());
        ASSERT_NE(grid->indexWidget(grid->currentIndex()), nullptr);
        TypeOver(Text);
    }
    void TypeNameInTree(const QString& Text)
    {
        ClickNode(Dialog(100));
        Key(Qt::Key_F2);
        ASSERT_TRUE(Form->FrameAtelier()->TreeViewResources()->IsEditingItem());
        TypeOver(Text);
    }
    // The accelerators open in their collection editor from the pane; the entry chosen there shows its
    // rows in the pane.
    void TypeAcceleratorShortcut(const QString& Text)
    {
        auto* table = ItemOf<TAcceleratorResourceItem>();
        EditInWindow(*Form, table);
        ClickRow(QStringLiteral("Accelerators"));
        QWidget* button = Pane()->Editor()->Button();
        ASSERT_NE(button, nullptr);
        Click(button, button->rect().center());
        TRunTimeCollectionEditor* collection = TRunTimeCollectionEditor::Find(table, QStringLiteral("Accelerators"));
        ASSERT_NE(collection, nullptr);
        QListWidget* list = collection->ListBoxItems;
        ASSERT_GE(list->count(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        Settle();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        ClickRow(QStringLiteral("Shortcut"));
        Type(Text);
    }

    // Each case starts from the file as written above, in a new window.
    void Restart()
    {
        CloseMainWindow(Form, Prompts);
        Write(QStringLiteral("project.rc"), Script);
        QFile::remove(Dir.filePath(QStringLiteral("other.rc")));
        Form = ShowMainWindow(Prompts);
        Form->LoadFile(ModuleFile);
        Settle();
        Prompts->WarningAnswer = true;
    }

    QString ModuleFile;
    QByteArray ReadBack;
};

} // namespace

// Each holder of a typed value against each way of leaving it: what the file holds afterwards and
// which question was asked.
TEST_F(PendingEditsWindow, TypedValuesAreCommittedBeforeEveryWayOfLeaving)
{
    const QString saveQuestion = QStringLiteral("has been modified");
    const QString revertQuestion = QStringLiteral("Discard every change");
    struct THolder {
        const char* Name;
        std::function<void()> Type;
        const char* Typed; // in the file once the typed value is committed
        const char* Old;   // in the file as it was read
    };
    const THolder holders[] = {
        {"a caption in the Properties pane", [this] { TypeCaptionInPane(QStringLiteral("SaveMe")); },
         "CAPTION \"SaveMe\"", "CAPTION \"Options\""},
        {"a cell of the strings editor", [this] { TypeStringCell(2, QStringLiteral("SaveMe")); },
         "\"SaveMe\"", "\"first\""},
        {"a value of the version editor",
         [this] { TypeVersionCell(1, QStringLiteral("CompanyName"), QStringLiteral("SaveMe")); },
         "VALUE \"CompanyName\", \"SaveMe\"", "VALUE \"CompanyName\", \"Old Company\""},
        {"an accelerator row in the pane", [this] { TypeAcceleratorShortcut(QStringLiteral("Ctrl+B")); },
         "\"B\", 101, VIRTKEY, CONTROL", "\"A\", 101"},
        {"a resource's name in the tree", [this] { TypeNameInTree(QStringLiteral("SAVEME")); }, "SAVEME DIALOGEX",
         "100 DIALOGEX"},
    };
    struct TWay {
        const char* Name;
        std::function<void()> Leave;
        bool Kept;           // the typed value is in the file afterwards
        bool AsksSave;       // the save question was asked (and answered Yes)
        bool AsksRevert;     // the revert question was asked (and answered OK)
        const char* SavedAs; // the file written, when not the one read
    };
    const TWay ways[] = {
        {"Ctrl+S", [this] { Key(Qt::Key_S, Qt::ControlModifier); }, true, false, false, nullptr},
        {"File > Save", [this] { MenuCommand(QStringLiteral("&File"), QStringLiteral("&Save")); }, true,
         false, false, nullptr},
        {"File > Save as",
         [this] {
             Prompts->SaveName = Dir.filePath(QStringLiteral("other.rc"));
             MenuCommand(QStringLiteral("&File"), QStringLiteral("S&ave as..."));
         },
         true, false, false, "other.rc"},
        {"closing the window", [this] { Form->close(); }, true, true, false, nullptr},
        {"File > Exit", [this] { MenuCommand(QStringLiteral("&File"), QStringLiteral("E&xit")); }, true,
         true, false, nullptr},
        {"Alt+F4", [this] { Key(Qt::Key_F4, Qt::AltModifier); }, true, true, false, nullptr},
        {"File > Revert", [this] { MenuCommand(QStringLiteral("&File"), QStringLiteral("&Revert...")); },
         false, false, true, nullptr},
        {"another item in the tree, then Ctrl+S",
         [this] {
             ClickNode(ItemOf<TMenuResourceItem>());
             Key(Qt::Key_S, Qt::ControlModifier);
         },
         true, false, false, nullptr},
    };
    for (const THolder& holder : holders)
        for (const TWay& way : ways) {
            SCOPED_TRACE(std::string(holder.Name) + ", " + way.Name);
            Restart();
            holder.Type();
            if (HasFatalFailure()) return;
            ASSERT_TRUE(Form->CanSave()) << Form->Filename().toStdString();
            ASSERT_TRUE(Form->FrameAtelier()->HasPendingEdits());
            EXPECT_FALSE(Form->Dirty());
            Prompts->Answers = {IMainFormPrompts::paYes};
            Prompts->Asked.clear();
            way.Leave();
            if (HasFatalFailure()) return;
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Prompts->Asked.filter(saveQuestion).size(), way.AsksSave ? 1 : 0) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Prompts->Asked.filter(revertQuestion).size(), way.AsksRevert ? 1 : 0);
            const QString written = way.SavedAs ? Dir.filePath(QString::fromLatin1(way.SavedAs)) : ModuleFile;
            const QByteArray saved = ReadFile(written);
            if (way.Kept) {
                EXPECT_TRUE(saved.contains(holder.Typed)) << saved.toStdString();
                EXPECT_FALSE(saved.contains(holder.Old));
            } else {
                EXPECT_EQ(saved, ReadBack);
            }
            EXPECT_EQ(Form->isVisible(), !way.AsksSave) << "the window closes after its question only";
            if (Form->isVisible()) {
                // What the window shows agrees with the file: nothing typed is left behind, nothing is marked.
                EXPECT_FALSE(Form->FrameAtelier()->HasPendingEdits());
                EXPECT_FALSE(Form->Dirty());
                EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
            }
        }
}

// The save question asked while the accelerators' tool window is open, as the program's own box: it is
// in front (the window that has the keys, above every window the program keeps on top) and answered by
// a key where a person's key arrives. Yes writes only the typed token and goes on; Cancel keeps the file,
// the window, the tool window and the typed value, which the next Ctrl+S writes.
TEST_F(PendingEditsWindow, SaveQuestionAboveTheAcceleratorsToolWindowIsAnswered)
{
    const std::unique_ptr<IMainFormPrompts> boxes = CreateMainFormPrompts();
    const struct {
        const char* Name;
        std::function<void()> Ask;
        bool Closes; // the window closes once Yes is answered
    } routes[] = {
        {"Alt+F4", [this] { Key(Qt::Key_F4, Qt::AltModifier); }, true},
        {"File > Exit", [this] { MenuCommand(QStringLiteral("&File"), QStringLiteral("E&xit")); }, true},
        {"Ctrl+O", [this] { Key(Qt::Key_O, Qt::ControlModifier); }, false},
    };
    const struct {
        const char* Name;
        Qt::Key Key;
        bool Yes;
    } answers[] = {{"Enter on the default Yes", Qt::Key_Return, true}, {"Esc", Qt::Key_Escape, false}};
    for (const auto& route : routes)
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(route.Name) + ", " + answer.Name);
            Restart();
            TypeAcceleratorShortcut(QStringLiteral("Ctrl+B"));
            if (HasFatalFailure()) return;
            TRunTimeCollectionEditor* tool = TRunTimeCollectionEditor::Find(ItemOf<TAcceleratorResourceItem>(), QStringLiteral("Accelerators"));
            ASSERT_NE(tool, nullptr);
            ASSERT_TRUE(tool->isVisible());
            QWidget* active = QApplication::activeWindow();
            ASSERT_NE(active, nullptr);
            Prompts->Asked.clear();
            Prompts->Boxes = boxes.get();
            TBoxAnswer box(answer.Key);
            route.Ask();
            box.Stop();
            Prompts->Boxes = nullptr;
            Settle();
            ASSERT_FALSE(box.TimedOut) << "no box of the program took the keys: " << box.Text.toStdString();
            ASSERT_TRUE(box.Answered) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(box.Text.contains(QStringLiteral("has been modified"))) << box.Text.toStdString();
            EXPECT_EQ(box.Owner, active);
            EXPECT_TRUE(box.Above.isEmpty()) << box.Above.join(QStringLiteral(", ")).toStdString();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            QByteArray expected = ReadBack;
            if (answer.Yes) expected.replace("\"A\", 101, VIRTKEY, CONTROL", "\"B\", 101, VIRTKEY, CONTROL");
            EXPECT_EQ(ReadFile(ModuleFile), expected);
            EXPECT_EQ(Form->isVisible(), !(answer.Yes && route.Closes));
            if (answer.Yes || !Form->isVisible()) continue;
            // Cancel: everything as it was, the typed value still there for the next gesture.
            tool = TRunTimeCollectionEditor::Find(ItemOf<TAcceleratorResourceItem>(), QStringLiteral("Accelerators"));
            ASSERT_NE(tool, nullptr);
            EXPECT_TRUE(tool->isVisible());
            // The typed value is still there, applied to the item or waiting in the pane.
            EXPECT_TRUE(Form->FrameAtelier()->HasPendingEdits() || Form->Dirty());
            Form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            Settle();
            expected.replace("\"A\", 101, VIRTKEY, CONTROL", "\"B\", 101, VIRTKEY, CONTROL");
            EXPECT_EQ(ReadFile(ModuleFile), expected);
            EXPECT_FALSE(Form->Dirty());
        }
}

// A click on another language variant's button shows another item: the string typed for the one shown
// is committed first, and Ctrl+S then writes it.
TEST_F(PendingEditsWindow, TypedStringIsCommittedBeforeAnotherVariantShows)
{
    TypeStringCell(2, QStringLiteral("SaveMe"));
    ASSERT_TRUE(Form->FrameAtelier()->HasPendingEdits());
    TCustomResourceItem* german = nullptr;
    for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
        if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == TLanguageID(0x0407)) german = item;
    ASSERT_NE(german, nullptr);
    TResourceVariantStrip* rows = Form->FrameAtelier()->VariantStrip();
    const int row = rows->RowOfItem(german);
    ASSERT_GE(row, 0);
    rows->ScrollToRow(row);
    Click(rows->viewport(), rows->RowRect(row).center());
    EXPECT_EQ(Form->FrameAtelier()->SelectResourceItemValue(), german);
    EXPECT_TRUE(Form->Dirty());
    Key(Qt::Key_S, Qt::ControlModifier);
    const QByteArray saved = ReadFile(ModuleFile);
    EXPECT_TRUE(saved.contains("\"SaveMe\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"erste\""));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
}

// A typed value that is refused stops the command that would commit it: its reason is shown once,
// nothing is written or asked, the window stays, and the edit shows the value it had.
TEST_F(PendingEditsWindow, RefusedValuesStopTheCommand)
{
    struct THolder {
        const char* Name;
        std::function<void()> Type;
    };
    const THolder holders[] = {
        {"a position in the Properties pane",
         [this] {
             Edit(Dialog(100));
             ClickRow(QStringLiteral("Left"));
             Type(QStringLiteral("far"));
         }},
        {"a number the strings editor has already", [this] { TypeStringCell(1, QStringLiteral("2")); }},
        {"a name the version editor has already",
         [this] { TypeVersionCell(0, QStringLiteral("ProductName"), QStringLiteral("CompanyName")); }},
        {"an accelerator row in the pane", [this] { TypeAcceleratorShortcut(QStringLiteral("Ctrl+Foo")); }},
    };
    struct TWay {
        const char* Name;
        std::function<void()> Leave;
        // A click in the tree takes the focus first: leaving the edit refuses the value and shows the
        // value it had, and the click then goes on with nothing typed left to lose.
        bool StaysOnItem = true;
    };
    const TWay ways[] = {
        {"Ctrl+S", [this] { Key(Qt::Key_S, Qt::ControlModifier); }},
        {"File > Save", [this] { MenuCommand(QStringLiteral("&File"), QStringLiteral("&Save")); }},
        {"Alt+F4", [this] { Key(Qt::Key_F4, Qt::AltModifier); }},
        {"closing the window", [this] { Form->close(); }},
        {"a click on another item in the tree", [this] { ClickNode(ItemOf<TMenuResourceItem>()); }, false},
    };
    for (const THolder& holder : holders)
        for (const TWay& way : ways) {
            SCOPED_TRACE(std::string(holder.Name) + ", " + way.Name);
            Restart();
            holder.Type();
            if (HasFatalFailure()) return;
            ASSERT_TRUE(Form->FrameAtelier()->HasPendingEdits());
            TCustomResourceItem* shown = Form->FrameAtelier()->SelectResourceItemValue();
            Prompts->Answers = {IMainFormPrompts::paYes};
            Prompts->Asked.clear();
            Prompts->Errors.clear();
            way.Leave();
            if (HasFatalFailure()) return;
            EXPECT_EQ(Prompts->Errors.size(), 1) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(ReadFile(ModuleFile), ReadBack);
            EXPECT_TRUE(Form->isVisible());
            if (way.StaysOnItem) EXPECT_EQ(Form->FrameAtelier()->SelectResourceItemValue(), shown);
            EXPECT_FALSE(Form->FrameAtelier()->HasPendingEdits());
            EXPECT_FALSE(Form->Dirty());
            EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
        }
}

// A double-click on a value is how people select it: it never changes what a control or a menu item
// is, and Esc right after one that stepped a plainly visible value (an edit's alignment) gives back
// the value it had.
TEST_F(PendingEditsWindow, DoubleClickNeverChangesWhatAnObjectIs)
{
    const auto doubleClickValue = [this](const QString& Row) {
        ClickRow(Row);
        DoubleClickAt(Pane()->Editor(), Pane()->Editor()->rect().center());
    };
    const auto escape = [this] { Key(Qt::Key_Escape); };

    // The push button stays a push button, the default one.
    Edit(Dialog(100));
    TDialogResourceItemControl* ok = ControlWithText(Dialog(100), QStringLiteral("OK"));
    Click(Designed(ok), QPoint(5, 5));
    ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{ok});
    const QString okStyle = QString::number(ok->Style(), 16);
    for (const char* row : {"Control Class", "Control Style.Kind"}) {
        SCOPED_TRACE(row);
        if (QString::fromLatin1(row).contains(QLatin1Char('.'))) Pane()->ExpandPath(QString::fromLatin1(row));
        const QString shown = Shown(QString::fromLatin1(row));
        doubleClickValue(QString::fromLatin1(row));
        EXPECT_EQ(ok->ControlClass(), ccButton);
        EXPECT_EQ(QString::number(ok->Style(), 16), okStyle);
        EXPECT_EQ(Shown(QString::fromLatin1(row)), shown);
        escape();
        EXPECT_EQ(ok->ControlClass(), ccButton);
        EXPECT_EQ(QString::number(ok->Style(), 16), okStyle);
        EXPECT_FALSE(Form->Dirty());
    }

    // The edit box's alignment steps on, and Esc sets it back.
    TDialogResourceItemControl* edit = Dialog(100)->Items()->Items(0);
    ASSERT_EQ(edit->ControlClass(), ccEdit);
    Click(Designed(edit), QPoint(5, 5));
    ASSERT_EQ(Selected(), QList<TDialogResourceItemControl*>{edit});
    const uint32_t editStyle = edit->Style();
    Pane()->ExpandPath(QStringLiteral("Control Style.Kind"));
    const QString alignment = Shown(QStringLiteral("Control Style.Kind"));
    doubleClickValue(QStringLiteral("Control Style.Kind"));
    EXPECT_NE(edit->Style(), editStyle);
    EXPECT_NE(Shown(QStringLiteral("Control Style.Kind")), alignment);
    escape();
    EXPECT_EQ(edit->Style(), editStyle);
    EXPECT_EQ(Shown(QStringLiteral("Control Style.Kind")), alignment);
    // A second Esc changes nothing.
    escape();
    EXPECT_EQ(edit->Style(), editStyle);

    // "&Open" stays an entry with its caption.
    auto* menu = OpenEditor<TFrameAtelierMenu>(ItemOf<TMenuResourceItem>());
    ASSERT_NE(menu, nullptr);
    TMenuResourceItemView* view = menu->GetView();
    TActionMainMenuBar* bar = view->ActionMainMenuBar;
    QRect r;
    QWidget* control = bar->ControlOf(ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0")), &r);
    ASSERT_NE(control, nullptr);
    Click(control, r.center());
    Key(Qt::Key_Down);
    ASSERT_EQ(PathOf(view->Controller()->Selected()), QStringLiteral("0/0"));
    TResourceMenuItem* open = ItemOf<TMenuResourceItem>()->Items()->Items(0)->Items()->Items(0);
    ASSERT_EQ(open->Caption(), QStringLiteral("&Open"));
    doubleClickValue(QStringLiteral("Separator"));
    EXPECT_FALSE(open->Separator());
    EXPECT_EQ(open->Caption(), QStringLiteral("&Open"));
    escape();
    EXPECT_FALSE(open->Separator());
    EXPECT_EQ(open->Caption(), QStringLiteral("&Open"));
    Prompts->SaveName = Dir.filePath(QStringLiteral("menu.rc"));
    ASSERT_TRUE(Form->SaveFile(true));
    EXPECT_TRUE(ReadFile(Dir.filePath(QStringLiteral("menu.rc"))).contains("MENUITEM \"&Open\", 201"));
}

// File > Revert... asks before it throws anything away, Cancel the default, and asks nothing when
// nothing changed; a value typed and not yet left counts as a change.
TEST_F(PendingEditsWindow, RevertAsksWhenThereIsSomethingToLose)
{
    const QString question = QStringLiteral("Discard every change");
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        bool Asks;
    };
    const TCase cases[] = {
        {"nothing changed", [this] { Edit(Dialog(100)); }, false},
        {"a caption typed and left with Enter", [this] {
             Edit(Dialog(100));
             TypeInPane(QStringLiteral("Caption"), QStringLiteral("Changed"));
         }, true},
        {"a caption typed and not yet left", [this] { TypeCaptionInPane(QStringLiteral("Typed")); }, true},
        {"a string typed and not yet left", [this] { TypeStringCell(2, QStringLiteral("Typed")); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        c.Change();
        if (HasFatalFailure()) return;
        const bool dirty = Form->Dirty(), pending = Form->FrameAtelier()->HasPendingEdits();
        const QString title = Form->windowTitle();
        Prompts->Asked.clear();
        Prompts->WarningAnswer = false;
        if (!c.Asks) {
            // The menu offers nothing to revert; asked for anyway, it reads the file again without a word.
            Click(Form->menuBar(), Form->menuBar()->actionGeometry(Form->menuBar()->actions().first()).center());
            EXPECT_FALSE(Form->Action(QStringLiteral("ActionFileRevert"))->isEnabled());
            Key(Qt::Key_Escape);
            Form->Revert();
            Settle();
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(Form->Dirty());
            continue;
        }
        // Cancel: everything stays, the typed value in its edit included.
        MenuCommand(QStringLiteral("&File"), QStringLiteral("&Revert..."));
        if (HasFatalFailure()) return;
        EXPECT_EQ(Prompts->Asked.filter(question).size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Form->Dirty(), dirty);
        EXPECT_EQ(Form->FrameAtelier()->HasPendingEdits(), pending);
        EXPECT_EQ(Form->windowTitle(), title);
        // OK: the file as it is, nothing typed, nothing marked.
        Prompts->WarningAnswer = true;
        MenuCommand(QStringLiteral("&File"), QStringLiteral("&Revert..."));
        if (HasFatalFailure()) return;
        EXPECT_EQ(Prompts->Asked.filter(question).size(), 2);
        EXPECT_FALSE(Form->Dirty());
        EXPECT_FALSE(Form->FrameAtelier()->HasPendingEdits());
        ASSERT_NE(Dialog(100), nullptr);
        EXPECT_EQ(Dialog(100)->Caption(), QStringLiteral("Options"));
        EXPECT_EQ(ItemOf<TStringListResourceItem>()->Strings()->Items(0)->Value(), QStringLiteral("first"));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ReadFile(ModuleFile), ReadBack);
    }
}

// Icons open in the bitmap editor, as the program ships.
class PendingEditsIconWindow : public PendingEditsWindow {
protected:
    void SetUp() override
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koAtelierBitmap_Initialize();
        PendingEditsWindow::SetUp();
    }
    void TearDown() override
    {
        PendingEditsWindow::TearDown();
        koAtelierBitmap_Finalize();
        koBitmapEditorActionUndo_Finalize();
    }
};

// Width and Height typed in an icon image's Properties size its canvas, one change and one step of the
// bitmap editor each, or are refused with the reason; undone and redone with the editor's keys, then
// saved, the icon file read back by its header holds the size the pane shows.
TEST_F(PendingEditsIconWindow, IconImageSizeTypedInThePaneIsAppliedOrRefused)
{
    {
        QFile file(Dir.filePath(QStringLiteral("app.ico")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(IconFile());
    }
    Write(QStringLiteral("icon.rc"), "1 ICON \"app.ico\"\n");
    Form->LoadFile(Dir.filePath(QStringLiteral("icon.rc")));
    Settle();
    auto* icon = ItemOf<TIconResourceItem>();
    ASSERT_NE(icon, nullptr);
    IResourceItemEditorPtr opened = EditInWindow(*Form, icon);
    auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(icon->Width(), 16);
    struct {
        const char* Row;
        const char* Typed;
        int Width, Height;
        bool Refused;
    } const cases[] = {
        {"Width", "32", 32, 16, false},
        {"Height", "24", 32, 24, false},
        {"Height", "0", 32, 24, true},
        {"Width", "wide", 32, 24, true},
        {"Width", "300", 32, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Row) + " " + c.Typed);
        Prompts->Errors.clear();
        TChangeCount changes(icon);
        TypeInPane(QString::fromLatin1(c.Row), QString::fromLatin1(c.Typed));
        EXPECT_EQ(icon->Width(), c.Width);
        EXPECT_EQ(icon->Height(), c.Height);
        EXPECT_EQ(Shown(QStringLiteral("Width")), QString::number(c.Width));
        EXPECT_EQ(Shown(QStringLiteral("Height")), QString::number(c.Height));
        EXPECT_EQ(Prompts->Errors.size(), c.Refused ? 1 : 0) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(changes.Count, c.Refused ? 0 : 1);
        EXPECT_EQ(frame->Editor()->GetImageSize(), QPoint(c.Width, c.Height));
    }
    EXPECT_TRUE(Form->Dirty());
    // The editor's Ctrl+Z and Ctrl+Y take the two sizes back and give them again, item and picture alike.
    frame->Editor()->setFocus();
    const struct {
        int Key;
        int Width, Height;
        bool Marked; // undone to the icon as read, nothing is marked
    } steps[] = {{Qt::Key_Z, 32, 16, true}, {Qt::Key_Z, 16, 16, false}, {Qt::Key_Y, 32, 16, true}, {Qt::Key_Y, 32, 24, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(step.Width).arg(step.Height).toStdString());
        Key(step.Key, Qt::ControlModifier);
        EXPECT_EQ(Form->Dirty(), step.Marked);
        EXPECT_EQ(icon->Modified(), step.Marked);
        EXPECT_EQ(icon->Width(), step.Width);
        EXPECT_EQ(icon->Height(), step.Height);
        EXPECT_EQ(frame->Editor()->GetImageSize(), QPoint(step.Width, step.Height));
        EXPECT_EQ(Shown(QStringLiteral("Width")), QString::number(step.Width));
    }
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Form->Dirty());
    // The icon directory's first entry: width and height bytes after the six-byte header.
    const QByteArray saved = ReadFile(Dir.filePath(QStringLiteral("app.ico")));
    ASSERT_GE(saved.size(), 8);
    EXPECT_EQ(uint8_t(saved[6]), 32);
    EXPECT_EQ(uint8_t(saved[7]), 24);
}


// A size typed and saved, then undone to the icon as read: the icon is marked (the file holds the
// save), and the next save writes the image with the bytes it was read with, not a new encoding of
// the same pixels.
TEST_F(PendingEditsIconWindow, IconSizeSavedThenUndoneWritesTheBytesRead)
{
    const QByteArray read = IconFile();
    {
        QFile file(Dir.filePath(QStringLiteral("app.ico")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(read);
    }
    Write(QStringLiteral("icon.rc"), "1 ICON \"app.ico\"\n");
    Form->LoadFile(Dir.filePath(QStringLiteral("icon.rc")));
    Settle();
    auto* icon = ItemOf<TIconResourceItem>();
    ASSERT_NE(icon, nullptr);
    IResourceItemEditorPtr opened = EditInWindow(*Form, icon);
    auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    ASSERT_NE(frame, nullptr);
    TypeInPane(QStringLiteral("Width"), QStringLiteral("32"));
    ASSERT_EQ(icon->Width(), 32);
    frame->Editor()->setFocus();
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Form->Dirty());
    EXPECT_EQ(uint8_t(ReadFile(Dir.filePath(QStringLiteral("app.ico")))[6]), 32);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(icon->Width(), 16);
    EXPECT_TRUE(Form->Dirty());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Form->Dirty());
    EXPECT_EQ(ReadFile(Dir.filePath(QStringLiteral("app.ico"))).toHex().toStdString(), read.toHex().toStdString());
}

} // namespace pending_edits_window_test
