// The menu editor: the view it embeds in design mode, navigation to an entry, and undo of its edits.
#include "../views/MenuTesting.h"
#include "editors/koAtelierMenu.h"
#include "kinds/ResourceKindUnits.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "views/koResourceViewMenu.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class MenuEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        Menu = new TMenuResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Menu);
        FillMenu(Menu, QStringLiteral("File{Open,Exit},Edit{Undo}"));
        Editor = std::make_unique<TFrameAtelierMenu>();
        Editor->resize(600, 400);
        Editor->SetResourceItem(Menu);
        Editor->GetControl();
        Editor->show();
    }
    TMenuResourceItemView* View() const { return Editor->GetView(); }
    TActionClientItemEx* Client(const QString& Path) const { return ClientAtPath(View()->ActionManager()->Items(), Path); }
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(View()->ActionMainMenuBar, Qt::Key(Key), Modifiers);
    }
    IResourceMessagePtr MessageAbout(TCustomResourceItem* Item, QObject* Element)
    {
        auto message = std::make_shared<TResourceMessageItem>(QStringLiteral("about an entry"), Element, rmWarning);
        message->SetContext(std::make_shared<TResourceMessageContext>(Item));
        return message;
    }

    TResourceModule Module;
    TMenuResourceItem* Menu = nullptr;
    std::unique_ptr<TFrameAtelierMenu> Editor;
};

} // namespace

TEST_F(MenuEditor, EmbedsTheViewInDesignMode)
{
    EXPECT_TRUE(View()->GetDesignMode());
    EXPECT_EQ(View()->parentWidget(), Editor.get());
    EXPECT_EQ(View()->ResourceItem(), Menu);
    EXPECT_EQ(Editor->GetCaption(), QStringLiteral("Menu"));
    EXPECT_EQ(Editor->GetControl(), Editor.get());
    EXPECT_EQ(ClientsText(View()->ActionManager()->Items()), QStringLiteral("File{Open,Exit},Edit{Undo}"));
}

// A message about an entry of the edited menu selects it; one about another item does nothing, and a
// message item that is no entry is refused.
TEST_F(MenuEditor, NavigationSelectsTheEntryAMessageNames)
{
    TResourceMenuItem* exit = Menu->Items()->Items(0)->Items()->Items(1);
    Editor->Navigate(MessageAbout(Menu, exit));
    EXPECT_EQ(View()->Controller()->Selected(), Client(QStringLiteral("0/1")));

    auto* other = new TMenuResourceItem(TResourceIdent::FromOrdinal(2));
    Module.Items()->Add(other);
    FillMenu(other, QStringLiteral("Other"));
    Editor->Navigate(MessageAbout(other, other->Items()->Items(0)));
    EXPECT_EQ(View()->Controller()->Selected(), Client(QStringLiteral("0/1")));
    Editor->Navigate(std::make_shared<TResourceMessage>(QStringLiteral("no element"), rmWarning));
    EXPECT_EQ(View()->Controller()->Selected(), Client(QStringLiteral("0/1")));
    EXPECT_THROW(Editor->Navigate(MessageAbout(Menu, Menu)), EInvalidCast);
}

// Each edit is one step named after it; undo brings the menu and the selection back, symbols and all,
// and redo the edit.
TEST_F(MenuEditor, EachEditIsOneUndoStep)
{
    TResourceSymbol* symbol = Module.Symbols()->Add(QStringLiteral("IDM_EXIT"));
    symbol->SetValue(105);
    TResourceMenuItem* exit = Menu->Items()->Items(0)->Items()->Items(1);
    exit->ID()->SetSymbol(symbol);
    // The menu keeps its history with it: the name bound while its editor showed it is a step, which the
    // menu taken up again keeps.
    Editor->SetResourceItem(Menu);
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("properties modified"));

    View()->Controller()->Select(Client(QStringLiteral("0/1")));
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Exit,Open},Edit{Undo}"));
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("Move menu item"));
    Key(Qt::Key_Insert);
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("Add item"));
    Menu->Items()->Items(1)->SetCaption(QStringLiteral("&Edit"));
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("properties modified"));
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{New item,Exit,Open},&Edit{Undo}"));

    Editor->ActionEditUndo->trigger();
    Editor->ActionEditUndo->trigger();
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Exit,Open},Edit{Undo}"));
    EXPECT_EQ(PathOf(View()->Controller()->Selected()), QStringLiteral("0/0"));
    Editor->ActionEditUndo->trigger();
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Open,Exit},Edit{Undo}"));
    EXPECT_EQ(ClientsText(View()->ActionManager()->Items()), QStringLiteral("File{Open,Exit},Edit{Undo}"));
    TResourceMenuItem* restored = Menu->Items()->Items(0)->Items()->Items(1);
    EXPECT_EQ(restored->ID()->Symbol(), symbol);
    EXPECT_EQ(restored->ID()->OrdinalValue(), 105);
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("properties modified")) << "only the binding is older";

    Editor->ActionEditRedo->trigger();
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("File{Exit,Open},Edit{Undo}"));
    // The bar edits the restored entries, not the ones the undo replaced.
    Key(Qt::Key_Delete);
    EXPECT_EQ(Editor->UndoManager()->PeekUndo(), QStringLiteral("Delete menu item"));
}

// Another menu gets a history of its own; a menu that goes leaves an empty editor.
TEST_F(MenuEditor, AnotherMenuOrNone)
{
    View()->Controller()->Select(Client(QStringLiteral("1")));
    Key(Qt::Key_Insert);
    ASSERT_TRUE(Editor->UndoManager()->CanUndo());
    auto* second = new TMenuResourceItem(TResourceIdent::FromOrdinal(2));
    Module.Items()->Add(second);
    FillMenu(second, QStringLiteral("Second"));
    Editor->SetResourceItem(second);
    EXPECT_FALSE(Editor->UndoManager()->CanUndo());
    EXPECT_EQ(ClientsText(View()->ActionManager()->Items()), QStringLiteral("Second"));
    Menu->Items()->Clear();
    EXPECT_EQ(ClientsText(View()->ActionManager()->Items()), QStringLiteral("Second"));

    DeleteResourceItem(second);
    EXPECT_EQ(View()->ActionManager()->Items()->Count(), 0);
    Key(Qt::Key_Insert);
    EXPECT_NO_THROW(Editor->Undo());
}

// A menu read as a standard template is not extended; undo and redo of an edit bring it back as such,
// with the help IDs the inspector hides for it still hidden, though the state holds an extended template.
TEST_F(MenuEditor, UndoKeepsAStandardMenuStandard)
{
    TMemoryStream standard;
    for (const uint16_t word : std::initializer_list<uint16_t>{0, 0, 0x0080, 100, 'O', 'p', 'e', 'n', 0}) standard.WriteWord(word);
    standard.SetPosition(0);
    Menu->LoadFromStream(standard, standard.Size());
    ASSERT_FALSE(Menu->Extended());
    Editor->SetResourceItem(Menu);

    View()->Controller()->Select(Client(QStringLiteral("0")));
    Key(Qt::Key_Insert);
    ASSERT_EQ(MenuText(Menu->Items()), QStringLiteral("New item,Open"));
    for (QAction* step : {Editor->ActionEditUndo, Editor->ActionEditRedo, Editor->ActionEditUndo}) {
        step->trigger();
        EXPECT_FALSE(Menu->Extended()) << step->text().toStdString();
        EXPECT_TRUE(Menu->Items()->Items(0)->FilterProperty(QStringLiteral("HelpID")));
    }
    EXPECT_EQ(MenuText(Menu->Items()), QStringLiteral("Open"));
}
