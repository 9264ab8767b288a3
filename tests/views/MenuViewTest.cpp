// The menu view: entries as bar clients, the design-mode keys and drags of the bar and its menus, and
// the write-back of every edit into the menu.
#include "MenuTesting.h"
#include "kinds/ResourceKindUnits.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "views/koResourceViewMenu.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the property inspector: what the view last showed there.
class TRecordingInspector : public IAtelierPropertyInspector {
public:
    void SetResourceItem(TCustomResourceItem* Item) override { ResourceItem = Item; }
    void AddInstance(QObject* Instance, bool) override { Shown = Instance; }
    void RemoveInstance(QObject*) override { Shown = nullptr; }
    void Activate() override { ++Activations; }
    TCustomResourceItem* ResourceItem = nullptr;
    QObject* Shown = nullptr;
    int Activations = 0;
};

class TChangeCounter : public IResourceItemNotification {
public:
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (Notification == rnChanged) ++Changes;
    }
    int Changes = 0;
};

class MenuView : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        FPreviousHook = SetItemPropertyInspectorHook([this](TCustomResourceItem*) { return &Inspector; });
        Menu = new TMenuResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Menu);
    }
    void TearDown() override
    {
        View.reset();
        SetItemPropertyInspectorHook(FPreviousHook);
    }
    // Opens Text in a view, in design mode unless told otherwise.
    void Open(const QString& Text, bool Design = true)
    {
        FillMenu(Menu, Text);
        View = std::make_unique<TMenuResourceItemView>();
        View->resize(600, 400);
        View->SetResourceItem(Menu);
        View->GetControl();
        View->SetDesignMode(Design);
        View->show();
    }
    TMenuBarController* Controller() const { return View->Controller(); }
    TActionClientsEx* Bar() const { return View->ActionManager()->Items(); }
    TActionClientItemEx* Client(const QString& Path) const { return ClientAtPath(Bar(), Path); }
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(View->ActionMainMenuBar, Qt::Key(Key), Modifiers);
    }
    QString Selected() const { return PathOf(Controller()->Selected()); }
    QStringList Open() const
    {
        QStringList open;
        for (TActionClientItemEx* client : Controller()->OpenPath()) open << PathOf(client);
        return open;
    }

    TResourceModule Module;
    TMenuResourceItem* Menu = nullptr;
    std::unique_ptr<TMenuResourceItemView> View;
    TRecordingInspector Inspector;

private:
    TItemPropertyInspectorHook FPreviousHook;
};

} // namespace

// What a client takes from its entry: caption up to the TAB, shortcut, default; separators by type or
// text keep no action; checked and enabled states are read from the entry.
TEST_F(MenuView, ClientsShowTheEntries)
{
    Open(QStringLiteral("&File{&Open\tCtrl+O,-,Grey,Off,Ticked,Main,Rule},Empty"), false);
    TResourceMenuItems* file = Menu->Items()->Items(0)->Items();
    file->Items(2)->SetState(MFS_GRAYED);
    file->Items(3)->SetState(0x0002);
    file->Items(4)->SetChecked(true);
    file->Items(5)->SetDefault(true);
    file->Items(6)->SetMenuType(MFT_SEPARATOR);
    EXPECT_EQ(ClientsText(Bar()), QStringLiteral("&File{&Open,-,Grey,Off,Ticked,Main,-},Empty"));
    TActionClientItemEx* open = Client(QStringLiteral("0/0"));
    EXPECT_EQ(open->ShortCut(), TextToShortCut(QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(open->HasAction());
    EXPECT_EQ(open->Item(), file->Items(0));
    for (const char* path : {"0/1", "0/6"}) {
        EXPECT_TRUE(Client(QString::fromLatin1(path))->Separator()) << path;
        EXPECT_FALSE(Client(QString::fromLatin1(path))->HasAction()) << path;
    }
    EXPECT_FALSE(Client(QStringLiteral("0/2"))->Enabled());
    EXPECT_FALSE(Client(QStringLiteral("0/3"))->Enabled());
    EXPECT_TRUE(Client(QStringLiteral("0/4"))->Checked());
    EXPECT_TRUE(Client(QStringLiteral("0/5"))->Default());
    EXPECT_TRUE(View->ActionMainMenuBar->AutoSize());
    EXPECT_GE(View->ActionMainMenuBar->height(), 20);

    // A pop-up menu opens in the view and draws every entry.
    Controller()->Select(Client(QStringLiteral("0")), true);
    ASSERT_EQ(View->ActionMainMenuBar->Popups().size(), 1u);
    EXPECT_TRUE(View->ActionMainMenuBar->Popups()[0]->isVisible());
    EXPECT_FALSE(View->grab().isNull());
}

TEST_F(MenuView, AnEmptyMenuShowsAnEmptyBarOfDesignHeight)
{
    Open(QString(), false);
    EXPECT_EQ(Bar()->Count(), 0);
    EXPECT_FALSE(View->ActionMainMenuBar->AutoSize());
    EXPECT_GE(View->ActionMainMenuBar->height(), 20);
}

// The design-mode keys of the bar and its menus, each from a selection (and the menus it opens) to the
// menu it leaves and the selection after it.
TEST_F(MenuView, DesignKeys)
{
    struct Case {
        const char* Name;
        const char* Start;
        const char* Select; // path of the selected client; "" for none
        bool OpenOwn;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Menu;     // the menu afterwards
        const char* Selected; // the selected client afterwards
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Case cases[] = {
        {"Insert without selection appends", "File{Open},Edit", "", false, Qt::Key_Insert, none, "File{Open},Edit,New item", "2"},
        {"Insert goes before the selection", "File{Open},Edit", "1", false, Qt::Key_Insert, none, "File{Open},New item,Edit", "1"},
        {"Shift+Insert goes after it", "File{Open},Edit", "0", false, Qt::Key_Insert, Qt::ShiftModifier, "File{Open},New item,Edit", "1"},
        {"Insert in a menu", "File{Open,Exit},Edit", "0/1", false, Qt::Key_Insert, none, "File{Open,New item,Exit},Edit", "0/1"},
        {"Insert in an open menu without selection", "File{Open},Edit", "0", true, Qt::Key_Insert, none, "File{Open,New item},Edit", "0/1"},
        {"Ctrl+Left on the first goes last", "File,Edit,Help", "0", false, Qt::Key_Left, Qt::ControlModifier, "Edit,Help,File", "2"},
        {"Ctrl+Right on the last goes first", "File,Edit,Help", "2", false, Qt::Key_Right, Qt::ControlModifier, "Help,File,Edit", "0"},
        {"Ctrl+Right moves one place", "File,Edit,Help", "0", false, Qt::Key_Right, Qt::ControlModifier, "Edit,File,Help", "1"},
        {"Ctrl+Down adds a first sub-entry", "File,Help", "1", false, Qt::Key_Down, Qt::ControlModifier, "File,Help{New item}", "1/0"},
        {"Ctrl+Down on a separator does nothing", "File,-,Help", "1", false, Qt::Key_Down, Qt::ControlModifier, "File,-,Help", "1"},
        {"Ctrl+Down on a menu is a plain Down", "File{Open}", "0", false, Qt::Key_Down, Qt::ControlModifier, "File{Open}", "0/0"},
        {"Ctrl+Up in a menu on the first goes last", "File{Open,Save,Exit}", "0/0", false, Qt::Key_Up, Qt::ControlModifier, "File{Save,Exit,Open}", "0/2"},
        {"Ctrl+Down in a menu on the last goes first", "File{Open,Save,Exit}", "0/2", false, Qt::Key_Down, Qt::ControlModifier, "File{Exit,Open,Save}", "0/0"},
        {"Ctrl+Right adds a sub-menu to an entry", "File{Open,Exit}", "0/0", false, Qt::Key_Right, Qt::ControlModifier, "File{Open{New item},Exit}", "0/0/0"},
        {"Ctrl+Right on a separator is a plain Right", "File{Open,-},Edit", "0/1", false, Qt::Key_Right, Qt::ControlModifier, "File{Open,-},Edit", "1"},
        {"Delete in a menu selects the next entry", "File{Open,Save,Exit}", "0/1", false, Qt::Key_Delete, none, "File{Open,Exit}", "0/1"},
        {"Delete of the last entry selects the one before", "File{Open,Save}", "0/1", false, Qt::Key_Delete, none, "File{Open}", "0/0"},
        {"Delete of the only entry selects its menu", "File{Open},Edit", "0/0", false, Qt::Key_Delete, none, "File,Edit", "0"},
        {"Delete on the bar", "File,Edit", "0", false, Qt::Key_Delete, none, "Edit", "0"},
        {"Down on the bar opens the menu", "File{Open,Exit}", "0", false, Qt::Key_Down, none, "File{Open,Exit}", "0/0"},
        {"Down wraps round in a menu", "File{Open,Exit}", "0/1", false, Qt::Key_Down, none, "File{Open,Exit}", "0/0"},
        {"Up wraps round in a menu", "File{Open,Exit}", "0/0", false, Qt::Key_Up, none, "File{Open,Exit}", "0/1"},
        {"Right on the bar", "File,Edit", "0", false, Qt::Key_Right, none, "File,Edit", "1"},
        {"Left on the first wraps to the last", "File,Edit", "0", false, Qt::Key_Left, none, "File,Edit", "1"},
        {"Right on a sub-menu entry opens it", "File{Recent{One,Two},Exit}", "0/0", false, Qt::Key_Right, none, "File{Recent{One,Two},Exit}", "0/0/0"},
        {"Left in a sub-menu closes it", "File{Recent{One,Two},Exit}", "0/0/1", false, Qt::Key_Left, none, "File{Recent{One,Two},Exit}", "0/0"},
        {"Right on an entry of a first menu goes along the bar", "File{Open},Edit{Undo}", "0/0", false, Qt::Key_Right, none, "File{Open},Edit{Undo}", "1"},
        {"End and Home on the bar", "File,Edit,Help", "1", false, Qt::Key_End, none, "File,Edit,Help", "2"},
        {"Home in a menu", "File{Open,Save,Exit}", "0/2", false, Qt::Key_Home, none, "File{Open,Save,Exit}", "0/0"},
    };
    for (const Case& c : cases) {
        Menu->Items()->Clear();
        Open(QString::fromLatin1(c.Start));
        if (*c.Select) Controller()->Select(Client(QString::fromLatin1(c.Select)), c.OpenOwn);
        Key(c.Key, c.Modifiers);
        EXPECT_EQ(MenuText(Menu->Items()), QString::fromLatin1(c.Menu)) << c.Name;
        EXPECT_EQ(ClientsText(Bar()), QString::fromLatin1(c.Menu)) << c.Name;
        EXPECT_TRUE(TMenuResourceItemView::SameStructure(Menu->Items(), Bar())) << c.Name;
        EXPECT_EQ(Selected(), QString::fromLatin1(c.Selected)) << c.Name;
        // The inspector shows the selected entry.
        if (TActionClientItemEx* selected = Controller()->Selected()) {
            EXPECT_EQ(Inspector.Shown, selected->Item()) << c.Name;
        }
    }
}

// Moving along the bar with a menu open opens the neighbour's menu; the menus of a deep selection are
// open down to it.
TEST_F(MenuView, OpenMenusFollowTheSelection)
{
    Open(QStringLiteral("File{Recent{One,Two},Exit},Edit{Undo},Help"));
    Controller()->Select(Client(QStringLiteral("0/0/1")));
    EXPECT_EQ(Open(), QStringList({QStringLiteral("0"), QStringLiteral("0/0")}));
    EXPECT_EQ(View->ActionMainMenuBar->Popups().size(), 2u);
    Key(Qt::Key_Left);
    EXPECT_EQ(Open(), QStringList({QStringLiteral("0")}));
    Key(Qt::Key_Left);
    EXPECT_EQ(Selected(), QStringLiteral("2"));
    EXPECT_TRUE(Open().isEmpty()); // Help has no menu
    Controller()->Select(Client(QStringLiteral("0")), true);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Open().isEmpty());
    EXPECT_EQ(Selected(), QStringLiteral("0"));
    EXPECT_TRUE(View->ActionMainMenuBar->Popups().empty());
}

// Deleting an entry with sub-entries asks first: Cancel keeps everything; OK frees the entry and all
// below it, and the menu reports one change for the whole edit.
TEST_F(MenuView, DeletingASubMenuAsksAndReportsOneChange)
{
    Open(QStringLiteral("File{Recent{One,Two},Exit},Edit"));
    QStringList asked;
    bool answer = false;
    View->OnConfirm = [&](const QString& Text) {
        asked << Text;
        return answer;
    };
    TChangeCounter counter;
    Menu->Subscribe(&counter);
    Controller()->Select(Client(QStringLiteral("0")));
    Key(Qt::Key_Delete);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Recent{One,Two},Exit},Edit"));
    EXPECT_EQ(Selected(), QStringLiteral("0"));
    EXPECT_EQ(counter.Changes, 0);

    answer = true;
    Key(Qt::Key_Delete);
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("Edit"));
    EXPECT_EQ(counter.Changes, 1);
    // Entries without sub-entries go without a question.
    Key(Qt::Key_Delete);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(Menu->Items()->Count(), 0);
    Menu->Unsubscribe(&counter);
}

// A client made on the bar becomes an entry with the module's next command ID when the module counts
// IDs; otherwise it keeps the ID it was made with.
TEST_F(MenuView, NewEntriesTakeTheNextCommandID)
{
    Open(QStringLiteral("File"));
    Key(Qt::Key_Insert);
    // Without counters a command of its own all the same, from 40001 as the counter starts.
    EXPECT_EQ(Menu->Items()->Items(1)->ID()->OrdinalValue(), 40001);
    EXPECT_FALSE(Module.UsesIdentifierCounters());

    // Asked for, the counter is kept from now on; its value is in use already, so the next one is taken
    // and the counter moves past both.
    const int next = Module.GetNextResourceID(ricCommand, true);
    ASSERT_EQ(next, 40001);
    Key(Qt::Key_Insert);
    TResourceMenuItem* added = Menu->Items()->Items(Controller()->Selected()->Index());
    EXPECT_EQ(added->ID()->OrdinalValue(), next + 1);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), next + 2);
}

// The inspector's edits of an entry show at once and the open menus stay open; a change of the menu's
// structure from elsewhere rebuilds the bar.
TEST_F(MenuView, ChangesFromOutsideRefreshOrRebuild)
{
    Open(QStringLiteral("File{Open,Exit},Edit"));
    Controller()->Select(Client(QStringLiteral("0/1")));
    TActionClientItemEx* exit = Controller()->Selected();
    Menu->Items()->Items(0)->Items()->Items(1)->SetText(QStringLiteral("Quit\tAlt+F4"));
    EXPECT_EQ(Controller()->Selected(), exit);
    EXPECT_EQ(exit->Caption(), QStringLiteral("Quit"));
    EXPECT_EQ(exit->ShortCut(), TextToShortCut(QStringLiteral("Alt+F4")));
    EXPECT_EQ(Open(), QStringList({QStringLiteral("0")}));

    Menu->Items()->Move(1, 0);
    EXPECT_EQ(ClientsText(Bar()), QStringLiteral("Edit,File{Open,Quit}"));
    EXPECT_EQ(Controller()->Selected(), nullptr);
    EXPECT_TRUE(Open().isEmpty());
}

// Dragging: into another menu moves the entry there; dropped outside every menu or into itself nothing
// changes.
TEST_F(MenuView, DraggingMovesEntriesBetweenMenus)
{
    Open(QStringLiteral("File{Open,Exit},Edit{Undo,Cut}"));
    TActionMainMenuBar* bar = View->ActionMainMenuBar;
    TActionClientItemEx* cut = Client(QStringLiteral("1/1"));
    Controller()->Select(cut);
    Controller()->BeginDrag(cut);
    Controller()->EndDrag({});
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open,Exit},Edit{Undo,Cut}"));

    Controller()->BeginDrag(Client(QStringLiteral("0")));
    EXPECT_FALSE(Controller()->AcceptsDrop({Client(QStringLiteral("0"))->Items(), 0}));
    Controller()->EndDrag({Client(QStringLiteral("0"))->Items(), 1});
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open,Exit},Edit{Undo,Cut}"));

    // With the mouse: press on Cut, go over File (its menu opens), drop on the upper half of Exit.
    Controller()->Select(cut);
    QRect cutRect;
    QWidget* cutMenu = bar->ControlOf(cut, &cutRect);
    ASSERT_NE(cutMenu, nullptr);
    const QPoint from = cutMenu->mapToGlobal(cutRect.center());
    bar->MousePress(Qt::LeftButton, from);
    bar->MouseMove(Qt::LeftButton, from + QPoint(0, 10));
    ASSERT_EQ(Controller()->DragClient(), cut);
    bar->MouseMove(Qt::LeftButton, bar->mapToGlobal(bar->ClientRect(Client(QStringLiteral("0"))).center()));
    QRect exitRect;
    QWidget* fileMenu = bar->ControlOf(Client(QStringLiteral("0/1")), &exitRect);
    ASSERT_NE(fileMenu, nullptr);
    const QPoint drop = fileMenu->mapToGlobal(exitRect.topLeft() + QPoint(5, 2));
    bar->MouseMove(Qt::LeftButton, drop);
    EXPECT_TRUE(Controller()->AcceptsDrop(bar->ShownDropTarget()));
    bar->MouseRelease(Qt::LeftButton, drop);
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open,Cut,Exit},Edit{Undo}"));
    EXPECT_EQ(Controller()->Selected(), cut);
}

// The context menu's actions: on an entry, on the bar, and "Add sub menu" only where there is none.
TEST_F(MenuView, ContextMenuActions)
{
    Open(QStringLiteral("File{Open},Edit"));
    TMenuBarController* c = Controller();
    c->ContextAddItem(nullptr, Client(QStringLiteral("0/0")));
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open,New item},Edit"));
    EXPECT_FALSE(c->CanAddSubMenu(Bar(), nullptr));
    EXPECT_FALSE(c->CanAddSubMenu(Bar(), Client(QStringLiteral("0"))));
    EXPECT_TRUE(c->CanAddSubMenu(Bar(), Client(QStringLiteral("1"))));
    c->ContextAddSubMenu(Bar(), Client(QStringLiteral("1")));
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open,New item},Edit{New item}"));
    c->ContextAddItem(Bar(), nullptr);
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open,New item},Edit{New item},New item"));
    c->ContextDeleteItem(Client(QStringLiteral("0")));
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("Edit{New item},New item"));
}

// SelectItem opens the menus down to an entry; an entry of no client changes nothing; anything else is
// refused.
TEST_F(MenuView, SelectItemOpensTheWayToAnEntry)
{
    Open(QStringLiteral("File{Recent{One,Two}},Edit"));
    View->SelectItem(Menu->Items()->Items(0)->Items()->Items(0)->Items()->Items(1));
    EXPECT_EQ(Selected(), QStringLiteral("0/0/1"));
    EXPECT_EQ(Open(), QStringList({QStringLiteral("0"), QStringLiteral("0/0")}));
    TMenuResourceItem other;
    FillMenu(&other, QStringLiteral("Elsewhere"));
    View->SelectItem(other.Items()->Items(0));
    EXPECT_EQ(Selected(), QStringLiteral("0/0/1"));
    EXPECT_THROW(View->SelectItem(Menu), EInvalidCast);
}

// Enter released on the bar takes the person to the property inspector; a click on the empty bar shows
// the menu itself there.
TEST_F(MenuView, EnterActivatesTheInspectorAndTheEmptyBarShowsTheMenu)
{
    Open(QStringLiteral("File"));
    Controller()->Select(Client(QStringLiteral("0")));
    QTest::keyClick(View->ActionMainMenuBar, Qt::Key_Return);
    EXPECT_EQ(Inspector.Activations, 1);
    const QRect r = View->ActionMainMenuBar->ClientRect(Client(QStringLiteral("0")));
    QTest::mouseClick(View->ActionMainMenuBar, Qt::LeftButton, {}, QPoint(r.right() + 40, r.center().y()));
    EXPECT_EQ(Inspector.Shown, Menu);
    EXPECT_EQ(Controller()->Selected(), nullptr);
}

// Outside design mode nothing edits: the keys only move through the menus and clicks open them.
TEST_F(MenuView, PreviewDoesNotEdit)
{
    Open(QStringLiteral("File{Open},Edit"), false);
    const QRect r = View->ActionMainMenuBar->ClientRect(Client(QStringLiteral("0")));
    QTest::mouseClick(View->ActionMainMenuBar, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(Open(), QStringList({QStringLiteral("0")}));
    for (int key : {int(Qt::Key_Insert), int(Qt::Key_Delete)}) Key(key);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open},Edit"));
    EXPECT_EQ(Inspector.Shown, nullptr);
}

#include "../platform/WineModules.h"

// Every menu of wine's user, shell, common-control modules and notepad previews with each of its menus
// opened, and the clients stand for exactly its entries.
TEST(MenuViewInterop, WineMenusPreviewInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    InitializeResourceKinds();
    const QStringList modules = {QStringLiteral("user32.dll"), QStringLiteral("shell32.dll"), QStringLiteral("comctl32.dll"),
                                 QStringLiteral("notepad.exe")};
    QSet<QString> seen;
    int menus = 0;
    for (const TWineResource& resource : WineResources({RT_MENU})) {
        if (!modules.contains(resource.Module, Qt::CaseInsensitive)) continue;
        const std::string where = resource.Module.toStdString() + " " + ResourceIdentToText(resource.Resource.Name).toStdString();
        TResourceModule module;
        auto* menu = new TMenuResourceItem(TResourceIdent(resource.Resource.Name));
        TBytesStream data(resource.Resource.Data);
        ASSERT_NO_THROW(menu->LoadFromStream(data, resource.Resource.Data.size())) << where;
        module.Items()->Add(menu);
        TMenuResourceItemView view;
        view.resize(700, 500);
        view.show();
        ASSERT_NO_THROW(view.SetResourceItem(menu)) << where;
        view.GetControl();
        EXPECT_TRUE(TMenuResourceItemView::SameStructure(menu->Items(), view.ActionManager()->Items())) << where;
        TActionManagerEx::ForEach(view.ActionManager()->Items(), [&](TActionClientItemEx* client) {
            if (!client->HasItems()) return;
            view.Controller()->Select(client, true);
            EXPECT_EQ(view.ActionMainMenuBar->Popups().size(), view.Controller()->OpenPath().size()) << where;
        });
        EXPECT_FALSE(view.grab().isNull()) << where;
        seen << resource.Module.toLower();
        ++menus;
    }
    // wine's comctl32 carries no menu.
    for (const char* name : {"user32.dll", "shell32.dll", "notepad.exe"}) EXPECT_TRUE(seen.contains(QString::fromLatin1(name))) << name;
    EXPECT_GT(menus, 8);
}

// A write-back that fails half-way leaves every entry in the menu, its batch closed and the view usable.
TEST_F(MenuView, AFailedWriteBackLosesNoEntry)
{
    Open(QStringLiteral("A,B,C"));
    TMenuResourceItem foreign;
    FillMenu(&foreign, QStringLiteral("Foreign"));
    Client(QStringLiteral("2"))->SetIndex(0);
    Client(QStringLiteral("2"))->SetItem(foreign.Items()->Items(0));
    EXPECT_THROW(View->Modified(QStringLiteral("Move menu item")), EAssertionFailed);
    EXPECT_EQ(Menu->Items()->Count(), 3);
    EXPECT_EQ(Menu->UpdateCount(), 0);
    QStringList texts;
    for (int i = 0; i < Menu->Items()->Count(); ++i) texts << Menu->Items()->Items(i)->Text();
    texts.sort();
    EXPECT_EQ(texts, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // A change from outside rebuilds the bar from the menu.
    Menu->Items()->Items(0)->SetText(QStringLiteral("D"));
    EXPECT_TRUE(TMenuResourceItemView::SameStructure(Menu->Items(), Bar()));
}
