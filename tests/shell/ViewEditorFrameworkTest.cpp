/*
 * Tests the registries that choose a view or editor factory for a resource item, and the view and
 * editor bases those factories make. Test factories that accept every item are registered by type,
 * by name, by both or by neither, each with a priority. The tests then check which factory Find
 * returns and what its callback reports. A counting view records each LoadView call, so the tests
 * can see when a load happens relative to SetResourceItem, GetControl, data changes and Draw.
 * TearDown runs the view and workspace finalizers after each test.
 */
#include "../model/TestKinds.h"
#include "shell/koAtelier.h"
#include "shell/koAtelierFramework.h"
#include "shell/koResourceView.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// Views that count their loads.
class TCountingView : public TCustomResourceItemView {
public:
    int Loads = 0;
    // With no item the caption is the fixed "Counting", which the lazy-load test checks before any
    // item is set.
    QString GetCaption() override { return ResourceItem() ? TCustomResourceItemView::GetCaption() : QStringLiteral("Counting"); }

protected:
    // Only counts, so a test can tell how many times the base decided to load.
    void LoadView() override { ++Loads; }
};

// Factories: by item class, by data signature, and catch-alls.
class TTypeFactory {
    // The only view factory here with CreateView; the others only answer Handles.
    RESOURCE_VIEW_FACTORY_CLASS(TTypeFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
    static IResourceItemViewPtr CreateView() { return std::make_shared<TCountingView>(); }
};
class TNameFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TNameFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
};
class TTypeNameFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TTypeNameFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
};
class TAnyFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TAnyFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
};
class TDataFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TDataFactory, TCustomResourceItemViewFactory)
public:
    // Counts calls to the data Handles below, and is reset by the test just before the Find it
    // watches.
    static inline int Asked = 0;
    static bool Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
    {
        ++Asked;
        // True only when MatchSignature accepts the stream against "BM", so "BM...." and "BMxx"
        // match.
        return MatchSignature(Data, "BM", {}, 0);
    }
};

class TEditorA {
    RESOURCE_EDITOR_FACTORY_CLASS(TEditorA, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
    // Makes a plain base editor, used below for its caption and control; TEditorB defines no
    // CreateEditor.
    static IResourceItemEditorPtr CreateEditor() { return std::make_shared<TCustomResourceItemEditor>(); }
};
class TEditorB {
    RESOURCE_EDITOR_FACTORY_CLASS(TEditorB, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
};

class Framework : public ::testing::Test {
protected:
    void TearDown() override
    {
        koResourceView_Finalize();
        koAtelier_Finalize();
    }
    std::vector<TResourceItemViewFactoryClass> AllViews(TCustomResourceItem* item)
    {
        std::vector<TResourceItemViewFactoryClass> found;
        // The stop flag is never set here, and the pass test expects all four factories reported
        // in order.
        ResourceItemViewDatabase()->Find(item, [&](TResourceItemViewFactoryClass f, bool&) { found.push_back(f); });
        return found;
    }
};
} // namespace

TEST_F(Framework, ViewPassesGoFromSpecificToAny)
{
    TTestItem item(TResourceIdent("PNG"), TResourceIdent("LOGO"));
    auto* db = ResourceItemViewDatabase();
    TAnyFactory::ClassInfo()->Register(-100);
    TNameFactory::ClassInfo()->Register({}, TResourceIdent("LOGO"), 10);
    TTypeFactory::ClassInfo()->Register(TResourceIdent("PNG"), {}, 20);
    TTypeNameFactory::ClassInfo()->Register(TResourceIdent("PNG"), TResourceIdent("LOGO"), 30);
    // Priorities are Any -100, Name 10, Type 20, TypeName 30, plus a second Type entry at -200;
    // the expected order follows the pass (type and name, type, name, any), not the priority, and
    // Type appears once.
    TTypeFactory::ClassInfo()->Register(-200); // a second entry of one factory
    EXPECT_EQ(db->Find(&item), TTypeNameFactory::ClassInfo());
    EXPECT_EQ(AllViews(&item), (std::vector<TResourceItemViewFactoryClass>{TTypeNameFactory::ClassInfo(), TTypeFactory::ClassInfo(),
                                                                           TNameFactory::ClassInfo(), TAnyFactory::ClassInfo()}))
        << "each factory once, in the earliest pass that finds it";
    // Five entries less both of TTypeFactory's leaves the three checked below.
    TTypeFactory::ClassInfo()->Unregister();
    EXPECT_EQ(db->Count(), 3) << "every entry of the factory goes";
}

TEST_F(Framework, EqualPrioritiesNewestFirstAndDataQuestions)
{
    TTestItem bitmap(TResourceIdent("X"));
    bitmap.Data = "BM....";
    TAnyFactory::ClassInfo()->Register(0);
    // Same priority 0 as TAnyFactory; the later registration is expected to be asked first.
    TDataFactory::ClassInfo()->Register(0);
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&bitmap), TDataFactory::ClassInfo()) << "registered later, asked first";

    TDataFactory::Asked = 0;
    TExportOnlyItem noData(TResourceIdent("E"));
    // TExportOnlyItem writes no data, so the counter must stay 0: the data question is never put.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&noData), TAnyFactory::ClassInfo());
    EXPECT_EQ(TDataFactory::Asked, 0) << "an item that writes no data is never offered as data";

    TBytesStream data(QByteArray("BMxx"));
    // This overload is given identifiers and a stream directly instead of an item.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(TResourceIdent("X"), {}, {}, &data), TDataFactory::ClassInfo());
}

TEST_F(Framework, EditorsOnePassAndUnregisterOneEntry)
{
    TTestItem item(TResourceIdent("X"));
    TEditorA::ClassInfo()->Register(5);
    // A duplicate entry of one factory, so the editor database holds three entries.
    TEditorA::ClassInfo()->Register(5);
    TEditorB::ClassInfo()->Register(1);
    auto* db = ResourceItemEditorDatabase();
    EXPECT_EQ(db->Find(&item), TEditorB::ClassInfo());
    int reported = 0;
    EXPECT_EQ(db->Find(&item, [&](TResourceItemEditorFactoryClass, bool&) { ++reported; }), TEditorA::ClassInfo());
    // Unlike the view passes, which name each factory once, the callback hears each editor entry.
    EXPECT_EQ(reported, 3) << "editors are reported once per entry";
    // Removes only one of TEditorA's two entries here: three less one is two.
    TEditorA::ClassInfo()->Unregister();
    EXPECT_EQ(db->Count(), 2);
    // TEditorB has no CreateEditor of its own, and asking its class info for one must throw.
    EXPECT_THROW(TEditorB::ClassInfo()->CreateEditor(), EAssertionFailed);

    IResourceItemEditorPtr editor = TEditorA::ClassInfo()->CreateEditor();
    editor->SetResourceItem(&item);
    EXPECT_EQ(editor->GetCaption(), "Test");
    EXPECT_EQ(editor->GetControl(), dynamic_cast<QWidget*>(editor.get()));
}

TEST_F(Framework, ViewsLoadLazilyAndFollowTheirItem)
{
    auto item = std::make_unique<TTestItem>(TResourceIdent("X"));
    auto view = std::make_shared<TCountingView>();
    EXPECT_EQ(view->GetCaption(), "Counting") << "a caption without an item, and no load";
    EXPECT_EQ(view->Loads, 0);
    view->GetControl();
    // Without an item the control is made but the load waits for SetResourceItem.
    EXPECT_EQ(view->Loads, 0) << "no item yet: the load waits";
    view->SetResourceItem(item.get());
    EXPECT_EQ(view->Loads, 1);
    view->GetControl();
    // A second GetControl reuses the loaded view.
    EXPECT_EQ(view->Loads, 1);
    // The data change reaches the view as a notification and triggers a reload.
    item->SetData("changed");
    EXPECT_EQ(view->Loads, 2) << "a change loads again";

    // A view made only for a thumbnail loads when it draws.
    auto thumbnail = std::make_shared<TCountingView>();
    thumbnail->SetResourceItem(item.get());
    EXPECT_EQ(thumbnail->Loads, 0);
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        // The painter must end, at the scope's close, before the pixel is read.
        thumbnail->Draw(painter, QRect(0, 0, 8, 8));
    }
    EXPECT_EQ(thumbnail->Loads, 1);
    // Drawing loads first; the expected white pixel on the black image is what the base draws
    // after a load.
    EXPECT_EQ(image.pixel(3, 3), qRgb(255, 255, 255));

    // The item going first leaves the views without a dangling item.
    item.reset();
    // Destroying the item clears both views' item instead of leaving a dangling pointer.
    EXPECT_EQ(view->ResourceItem(), nullptr);
    EXPECT_EQ(thumbnail->ResourceItem(), nullptr);
}

TEST_F(Framework, CurrentWorkspaceRegistration)
{
    struct TWorkspace : IAtelier {
        void SelectResourceItem(TCustomResourceItem*) override {}
        void Navigate(const IResourceMessagePtr&) override {}
        IResourceItemViewPtr GetResourceItemView() override { return nullptr; }
        IResourceItemEditorPtr GetResourceItemEditor() override { return nullptr; }
        IAtelierPropertyInspector* GetPropertyInspector() override { return nullptr; }
    } first, second;
    // Preset to a non-null value, so the nullptr below shows RegisterAtelier wrote it.
    IAtelier* previous = &second;
    RegisterAtelier(&first, previous);
    EXPECT_EQ(previous, nullptr);
    RegisterAtelier(&second, previous);
    EXPECT_EQ(previous, &first);
    // The first workspace is no longer current, so unregistering it leaves the second in place.
    UnregisterAtelier(&first);
    EXPECT_EQ(CurrentAtelier(), &second) << "only the current workspace unregisters";
    UnregisterAtelier(&second);
    EXPECT_EQ(CurrentAtelier(), nullptr);
}

TEST_F(Framework, ErrorFrameShowsItsText)
{
    TFrameViewEditHandlerError frame;
    EXPECT_EQ(frame.Text(), "Error message");
    // The carriage return and ampersand must come back verbatim.
    frame.SetText("Failed to initialize resource view:\r&Bad data");
    EXPECT_EQ(frame.Text(), "Failed to initialize resource view:\r&Bad data");
}

namespace {
// An editor that notes what it hears from which item.
class TListeningEditor : public TCustomResourceItemEditor {
public:
    QList<std::pair<TCustomResourceItem*, TResourceItemNotification>> Heard;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override
    {
        Heard.append({Item, Notification});
        // Forwards to the base after recording, so the base's own handling of each notification
        // still runs.
        TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    }
};
} // namespace

// Given another item, an editor stops hearing from the first, which may outlive it.
TEST_F(Framework, AnEditorGivenAnotherItemLetsGoOfTheFirst)
{
    auto first = std::make_unique<TTestItem>(TResourceIdent("X"));
    auto second = std::make_unique<TTestItem>(TResourceIdent("Y"));
    auto editor = std::make_unique<TListeningEditor>();
    editor->SetResourceItem(first.get());
    editor->SetResourceItem(second.get());
    EXPECT_EQ(editor->ResourceItem(), second.get());
    // Moving to the second item must send rnUnsubscribe for the first.
    EXPECT_TRUE(editor->Heard.contains(std::pair<TCustomResourceItem*, TResourceItemNotification>(first.get(), rnUnsubscribe)));
    editor->Heard.clear();
    first->SetData("changed");
    // After the unsubscribe, changes to the first item reach the editor no more.
    EXPECT_TRUE(editor->Heard.isEmpty());
    second->SetData("changed");
    EXPECT_FALSE(editor->Heard.isEmpty());
    // The editor going first leaves the first item nobody to tell.
    editor.reset();
    first.reset();
}
