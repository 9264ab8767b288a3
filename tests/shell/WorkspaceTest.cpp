// The workspace: the tree of a module, selection with its debounce, variant and frame buttons, the
// preview and editor panes, and the property inspector's calls.
#include "FrameStripTesting.h"
#include "../model/TestKinds.h"
#include "../platform/PeerTools.h"
#include "model/koResourceItemSymbols.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelierFrame.h"
#include "shell/koTreeView.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Process-wide event list that the logging view and editor append to, so a test can compare the
// exact order of attach and deactivate calls. Log() returns one function-local static that every
// test shares, so SetUp and some tests clear Events before recording.
struct TAttachLog {
    std::vector<QString> Events;
    void Add(const QString& e) { Events.push_back(e); }
};
TAttachLog& Log()
{
    static TAttachLog log;
    return log;
}

// Formats an item as name, slash, language number, or "nil" for a null item. An item named B with
// language 0 gives "B/0", the form the expected event lists use.
QString ItemText(TCustomResourceItem* item)
{
    return item ? ResourceIdentToText(item->Name()) + "/" + QString::number(item->Language()) : QStringLiteral("nil");
}

// A view that reports a picture of the size stored in the item's first two bytes.
class TLoggingView : public TCustomResourceItemView {
public:
    // The log entry is written before the base class is told, so the order a test sees is the
    // order the workspace made its calls.
    void SetResourceItem(TCustomResourceItem* item) override
    {
        Log().Add("view " + ItemText(item));
        TCustomResourceItemView::SetResourceItem(item);
    }
    // Fails for anything but a TTestItem with at least two data bytes. The bytes are read as
    // unsigned, so "\x04\x04" gives 4x4 and values of 0x80 and above never turn negative.
    bool GetImageSize(QSize& size) override
    {
        auto* test = dynamic_cast<TTestItem*>(ResourceItem());
        if (!test || test->Data.size() < 2) return false;
        size = QSize(uint8_t(test->Data[0]), uint8_t(test->Data[1]));
        return true;
    }
    // A third byte: the picture is that much red over nothing.
    void Draw(QPainter& Canvas, const QRect& Rect) override
    {
        // The third byte is used as the alpha of a red fill: 0x80 gives the half-transparent red
        // that the thumbnail and glyph tests look for. Shorter data falls back to the base
        // drawing.
        auto* test = dynamic_cast<TTestItem*>(ResourceItem());
        if (test && test->Data.size() >= 3)
            Canvas.fillRect(Rect, QColor(255, 0, 0, uint8_t(test->Data[2])));
        else
            TCustomResourceItemView::Draw(Canvas, Rect);
    }
    QString GetCaption() override { return QStringLiteral("Logging"); }
};

// View factory whose Handles accepts every item, so every selection gets a TLoggingView. SetUp
// registers it and TearDown unregisters it.
class TLoggingViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TLoggingViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
    static IResourceItemViewPtr CreateView() { return std::make_shared<TLoggingView>(); }
};

class TOtherView : public TCustomResourceItemView {
public:
    QString GetCaption() override { return QStringLiteral("Other"); }
};

// Second view factory that accepts only TTestItem instances. Only the "View as" test registers it,
// but TearDown unregisters it in every test.
class TOtherViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TOtherViewFactory, TCustomResourceItemViewFactory)
public:
    static bool Handles(TCustomResourceItem* item) { return dynamic_cast<TTestItem*>(item) != nullptr; }
    static IResourceItemViewPtr CreateView() { return std::make_shared<TOtherView>(); }
};

// Editor that logs each attach and each deactivation, and fails on purpose for an item named
// BROKEN.
class TLoggingEditor : public TCustomResourceItemEditor {
public:
    void SetResourceItem(TCustomResourceItem* item) override
    {
        Log().Add("edit " + ItemText(item));
        // The throw comes after the log entry and before the base call, so "edit BROKEN/0" is
        // recorded even though the editor never holds the item.
        if (item && item->Name() == TResourceIdent("BROKEN")) throw Exception(QStringLiteral("no way"));
        TCustomResourceItemEditor::SetResourceItem(item);
    }
    // Logs the item the editor holds at that moment. After the BROKEN failure that item is null,
    // which is why the failing-editor test expects "deactivate nil".
    void Deactivate() override { Log().Add("deactivate " + ItemText(ResourceItem())); }
    QString GetCaption() override { return QStringLiteral("Logging"); }
};

class TLoggingEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TLoggingEditorFactory, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem*) { return true; }
    static IResourceItemEditorPtr CreateEditor() { return std::make_shared<TLoggingEditor>(); }
};

// Property inspector that keeps every call as text in Calls, in arrival order. The fixture's hook
// hands this one object to the workspace for every item.
class TRecordingInspector : public IAtelierPropertyInspector {
public:
    void SetResourceItem(TCustomResourceItem* item) override { Calls.push_back("Set " + ItemText(item)); }
    void AddInstance(QObject* instance, bool exclusive) override
    {
        // The exclusive flag is appended through arg, and the expected "Add B/0 1" shows true
        // rendered as 1.
        Calls.push_back(QStringLiteral("Add %1 %2").arg(ItemText(qobject_cast<TCustomResourceItem*>(instance))).arg(exclusive));
    }
    // A null instance is recorded as "Remove all" and any other instance as "Remove item".
    void RemoveInstance(QObject* instance) override { Calls.push_back(instance ? "Remove item" : "Remove all"); }
    void Activate() override { Calls.push_back("Activate"); }
    std::vector<QString> Calls;
};

// An animation: its children are its frames.
class TTestAnimation : public TTestParent, public ISequencedResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TTestAnimation, TTestParent)
public:
    using TTestParent::TTestParent;
    // Does nothing; no test here reorders frames.
    void MoveFrame(int, int) override {}
};

class TTestFrame : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TTestFrame, TTestItem)
public:
    // Every frame has the type FRAME and takes its name from the argument.
    explicit TTestFrame(const TResourceIdent& name) : TTestItem(TResourceIdent("FRAME"), name) {}
    // Reports TTestParent's class as the parent class. TTestAnimation derives from TTestParent, so
    // a frame can be parented to an animation.
    static TResourceItemClass ParentClass() { return TTestParent::ClassInfo(); }
};

// Fixture that builds a fresh workspace frame for each test, with the logging view and editor
// factories registered and the inspector hook pointing at Inspector.
class Workspace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kinds and the .res module reader are initialised before the frame is built. TearDown
        // finalises them in the reverse order.
        koResourcesKinds_Initialize();
        koResourceModuleRes_Initialize();
        // The configuration factory is swapped for a dummy, and the previous one is kept in
        // FPreviousConfiguration so TearDown can put it back.
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
        TLoggingViewFactory::ClassInfo()->Register(0);
        TLoggingEditorFactory::ClassInfo()->Register(0);
        Log().Events.clear();
        // Every item gets the same recording inspector, so all property inspector traffic of a
        // test lands in Inspector.Calls.
        SetItemPropertyInspectorHook([this](TCustomResourceItem*) { return &Inspector; });
        Frame = std::make_unique<TFrameAtelier>();
        Frame->resize(900, 600);
    }
    void TearDown() override
    {
        // The frame is destroyed first, while the factories and the inspector hook it may still
        // call are in place. Only after that are the hook cleared, the factories unregistered and
        // the subsystems finalised.
        Frame.reset();
        SetItemPropertyInspectorHook({});
        TOtherViewFactory::ClassInfo()->Unregister();
        TLoggingEditorFactory::ClassInfo()->Unregister();
        TLoggingViewFactory::ClassInfo()->Unregister();
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        koResourceModuleRes_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // The configuration factory in force before SetUp; TearDown restores it.
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;

    // Creates a TTestItem and hands it to Module's item list. Module must already be set, which
    // Install does before running its build function. The raw pointer is returned so a test can
    // fill in Data.
    TTestItem* Add(const TResourceIdent& type, const TResourceIdent& name, uint16_t language = 0)
    {
        auto item = std::make_unique<TTestItem>(type, name);
        item->SetLanguage(TLanguageID(language));
        TTestItem* raw = item.release();
        Module->Items()->Add(raw);
        return raw;
    }
    // Items are added to a new module by build, which the workspace then shows.
    void Install(const std::function<void()>& build)
    {
        // Module is set before build runs so Add has a target. Once InstallModule takes the
        // unique_ptr, Module stays a raw pointer into a module the frame now owns.
        auto module = std::make_unique<TResourceModule>();
        Module = module.get();
        build();
        Frame->InstallModule(std::move(module), {});
    }
    // A module with two types in reverse order; one resource in two languages.
    void Populate()
    {
        // ZETA is added first, yet the tree test expects the RCDATA type at the top. RCDATA number
        // 7 exists in two languages, so one tree node covers both.
        Install([this] {
            Add(TResourceIdent("ZETA"), TResourceIdent("B"));
            Add(Ord(RT_RCDATA), Ord(7), 0x409);
            Add(Ord(RT_RCDATA), Ord(7), 0x407);
            Add(Ord(RT_RCDATA), TResourceIdent("ALPHA"));
        });
    }
    // Collects the column-0 text of each top-level node, that is, the type nodes plus any item
    // placed directly at the top.
    QStringList TopTexts() const
    {
        QStringList texts;
        for (int i = 0; i < Frame->TreeViewResources()->topLevelItemCount(); ++i)
            texts << Frame->TreeViewResources()->topLevelItem(i)->text(0);
        return texts;
    }
    TCustomTreeNodeResourceItem* NodeOf(TCustomResourceItem* item) { return Frame->FindItemNode(item); }
    // Looks an item up by type, name and language in the current module.
    TCustomResourceItem* Find(const TResourceIdent& type, const TResourceIdent& name, uint16_t lang)
    {
        return Module->Find(type, name, lang);
    }
    // Selects a node as a click does and lets the debounce run out.
    void Choose(QTreeWidgetItem* node)
    {
        // Selecting an item node starts the debounce. If a selection is pending, the timer handler
        // is called directly instead of waiting the 200 ms. A type node starts no pending
        // selection, as the cancel test shows.
        Frame->TreeViewResources()->setCurrentItem(node);
        if (Frame->SelectPending()) Frame->TimerSelectTimer();
    }

    // Receives all inspector calls of a test through the hook installed in SetUp.
    TRecordingInspector Inspector;
    std::unique_ptr<TFrameAtelier> Frame;
    // Not owned; it points into the module the frame holds after InstallModule.
    TCustomResourceModule* Module = nullptr;
};

// The type order in the tree does not follow the insertion order: RCDATA comes before the ZETA
// that was added first. Both language variants of number 7 resolve to one node holding two items.
TEST_F(Workspace, TreeGroupsLanguageVariantsUnderTypesInItemOrder)
{
    Populate();
    const QStringList top = TopTexts();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0], Find(Ord(RT_RCDATA), Ord(7), 0x409)->FriendlyTypeName());
    EXPECT_EQ(top[1], QStringLiteral("ZETA"));
    TCustomTreeNodeResourceItem* node = NodeOf(Find(Ord(RT_RCDATA), Ord(7), 0x409));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Items()->Count(), 2);
    EXPECT_EQ(node, NodeOf(Find(Ord(RT_RCDATA), Ord(7), 0x407)));
    // Named before numbered, as the item order has it.
    auto* rcdata = static_cast<TTreeNodeResource*>(Frame->TreeViewResources()->topLevelItem(0));
    // Children of a type node can be created lazily (see the next test), so Expanding is called
    // before the children are counted.
    rcdata->Expanding();
    ASSERT_EQ(rcdata->childCount(), 2);
    auto* first = static_cast<TCustomTreeNodeResourceItem*>(rcdata->child(0));
    auto* second = static_cast<TCustomTreeNodeResourceItem*>(rcdata->child(1));
    // The two children must be ordered by CompareResourceItems. The set comparison only checks
    // their texts, whatever their order.
    EXPECT_LT(CompareResourceItems(first->Items()->Items(0), second->Items()->Items(0)), 0);
    EXPECT_EQ(QSet<QString>({first->text(0), second->text(0)}), QSet<QString>({"7", "ALPHA"}));
}

// With 50 items under a collapsed type, one child node exists and the other 49 wait as pending
// entries. ChildNodeCount and ChildNode still reach all 50. Expanding the node creates the rest,
// and the 50th child, numbered 50, is last.
TEST_F(Workspace, ChildrenOfACollapsedTypeWaitUntilItIsExpanded)
{
    Install([this] {
        for (int i = 1; i <= 50; ++i) Add(Ord(RT_RCDATA), Ord(i));
    });
    auto* type = static_cast<TTreeNodeResource*>(Frame->TreeViewResources()->topLevelItem(0));
    EXPECT_EQ(type->childCount(), 1);
    EXPECT_EQ(type->PendingCount(), 49);
    int walked = 0;
    for (int c = 0; c < type->ChildNodeCount(); ++c)
        if (type->ChildNode(c)) ++walked;
    EXPECT_EQ(walked, 50);
    Frame->TreeViewResources()->expandItem(type);
    EXPECT_EQ(type->childCount(), 50);
    EXPECT_EQ(type->PendingCount(), 0);
    EXPECT_EQ(type->child(49)->text(0), QStringLiteral("50"));
}

// Two ICONS groups in different languages each get their own node with the same text, unlike plain
// variants that share one. The internal item with type number 0 becomes the first top-level node
// and cannot be edited. The two top-level entries are that info node and the ICONS type.
TEST_F(Workspace, GroupsGetOneNodeEachAndInternalItemsAnInfoNodeOnTop)
{
    auto module = std::make_unique<TResourceModule>();
    std::vector<TCustomResourceItem*> groups;
    for (uint16_t language : {uint16_t(0x409), uint16_t(0x407)}) {
        auto group = std::make_unique<TTestGroup>(TResourceIdent("ICONS"));
        group->SetLanguage(TLanguageID(language));
        groups.push_back(group.get());
        module->Items()->Add(group.release());
    }
    auto internal = std::make_unique<TSymbolsLikeInternal>();
    internal->SetResourceType(Ord(0));
    TCustomResourceItem* info = internal.get();
    module->Items()->Add(internal.release());
    Frame->InstallModule(std::move(module), {});
    // The module was built here rather than through Install, so Module is fetched back from the
    // frame.
    Module = Frame->ResourceModule();

    ASSERT_EQ(TopTexts().size(), 2);
    TCustomTreeNodeResourceItem* infoNode = NodeOf(info);
    EXPECT_EQ(Frame->TreeViewResources()->topLevelItem(0), infoNode);
    EXPECT_FALSE(infoNode->CanEdit());
    TCustomTreeNodeResourceItem* first = NodeOf(groups[0]);
    TCustomTreeNodeResourceItem* second = NodeOf(groups[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->text(0), second->text(0));
    EXPECT_TRUE(first->CanEdit());
}


TEST_F(Workspace, HiddenItemsShowOnlyAfterTheNextLoadWithViewHidden)
{
    // Builds a module with one visible RCDATA item and one text-include item. The text-include
    // item joins the module through SetModule rather than Items()->Add, and its unique_ptr is
    // released after that.
    const auto build = [] {
        auto module = std::make_unique<TResourceModule>();
        module->Items()->Add(new TTestItem(Ord(RT_RCDATA), Ord(1)));
        auto hidden = std::make_unique<TResourceItemTextInclude>(Ord(1));
        hidden->SetModule(module.get());
        hidden.release();
        return module;
    };
    Frame->InstallModule(build(), {});
    EXPECT_EQ(TopTexts().size(), 1);
    // Turning ViewHidden on does not rebuild the tree on display; the count stays 1 until the next
    // InstallModule.
    Frame->SetViewHidden(true);
    EXPECT_EQ(TopTexts().size(), 1);
    Frame->InstallModule(build(), {});
    EXPECT_EQ(TopTexts().size(), 2);
}

// A child item with no parent: installing it marks its type node with state 1, still gives it a
// node, and logs an "Orphaned child item" message naming its number and friendly type name.
TEST_F(Workspace, OrphanedChildItemIsMarkedAndLogged)
{
    struct TLogCatcher : IResourceMessageLogSubscriber {
        void LogMessage(const IResourceMessagePtr& msg) override { Texts << msg->GetMessage(); }
        QStringList Texts;
    };
    auto catcher = std::make_shared<TLogCatcher>();
    // The catcher is subscribed only around InstallModule, so Texts holds the messages from
    // building the tree.
    MessageLogger()->Subscribe(catcher);
    auto module = std::make_unique<TResourceModule>();
    auto child = std::make_unique<TTestChild>(Ord(3));
    TCustomResourceItem* orphan = child.get();
    module->Items()->Add(child.release());
    Frame->InstallModule(std::move(module), {});
    MessageLogger()->Unsubscribe(catcher);

    auto* type = static_cast<TTreeNodeResource*>(Frame->TreeViewResources()->topLevelItem(0));
    EXPECT_EQ(type->StateIndex(), 1);
    EXPECT_NE(NodeOf(orphan), nullptr);
    EXPECT_TRUE(catcher->Texts.contains(QStringLiteral("Orphaned child item: #3:%1").arg(orphan->FriendlyTypeName())))
        << catcher->Texts.join("|").toStdString();
}

// Renaming the shared node renames both language variants. The cases run in sequence on one node,
// so each starts from the name the previous case left.
TEST_F(Workspace, RenamingANodeRenamesEveryVariant)
{
    Populate();
    TCustomResourceItem* english = Find(Ord(RT_RCDATA), Ord(7), 0x409);
    TCustomResourceItem* german = Find(Ord(RT_RCDATA), Ord(7), 0x407);
    TCustomTreeNodeResourceItem* node = NodeOf(english);
    TResourceSymbol* symbol = Module->Symbols()->Add(QStringLiteral("IDR_DATA"));
    symbol->SetValue(42);

    struct TCase {
        QString Text;
        QString NodeText;
        TResourceIdent Name;
    };
    // Numbers stay numbers. Text is upper-cased: "main" becomes MAIN. "Main" after that matches
    // the current name apart from case, so nothing changes. 70000 keeps only its low 16 bits:
    // 70000 - 65536 = 4464. A symbol name gives its value 42 and ties both IDs to the symbol.
    const TCase cases[] = {
        {"12", "12", Ord(12)},
        {"main", "MAIN", TResourceIdent("MAIN")},
        {"Main", "MAIN", TResourceIdent("MAIN")}, // same text in another case: nothing
        {"70000", "4464", Ord(70000 & 0xFFFF)},
        {"IDR_DATA", "IDR_DATA", Ord(42)},
    };
    for (const TCase& c : cases) {
        Frame->RenameNode(node, c.Text);
        EXPECT_EQ(node->text(0), c.NodeText) << c.Text.toStdString();
        EXPECT_EQ(english->Name(), c.Name) << c.Text.toStdString();
        EXPECT_EQ(german->Name(), c.Name) << c.Text.toStdString();
    }
    EXPECT_EQ(english->ID()->Symbol(), symbol);
    EXPECT_EQ(german->ID()->Symbol(), symbol);
}

// Three selections inside the debounce window attach nothing, and the editor panel has updates
// turned off while it waits. The handler then attaches only the last node, ZETA/B, with the view
// before the editor, and the panel captions name the attached handlers.
TEST_F(Workspace, DebouncedSelectionAttachesOnlyTheLastNode)
{
    Populate();
    TCustomTreeNodeResourceItem* seven = NodeOf(Find(Ord(RT_RCDATA), Ord(7), 0x409));
    TCustomTreeNodeResourceItem* alpha = NodeOf(Find(Ord(RT_RCDATA), TResourceIdent("ALPHA"), 0));
    TCustomTreeNodeResourceItem* zeta = NodeOf(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0));
    Log().Events.clear();
    Frame->TreeViewResources()->setCurrentItem(seven);
    EXPECT_TRUE(Frame->SelectPending());
    EXPECT_EQ(Frame->TimerSelect()->interval(), 200);
    Frame->TreeViewResources()->setCurrentItem(alpha);
    Frame->TreeViewResources()->setCurrentItem(zeta);
    EXPECT_TRUE(Log().Events.empty());
    EXPECT_FALSE(Frame->PanelEditor()->updatesEnabled()); // no flicker while waiting
    Frame->TimerSelectTimer();
    EXPECT_EQ(Log().Events, (std::vector<QString>{"view B/0", "edit B/0"}));
    EXPECT_TRUE(Frame->PanelEditor()->updatesEnabled());
    EXPECT_FALSE(Frame->SelectPending());
    EXPECT_EQ(Frame->PanelPreview()->Text(), QStringLiteral("Preview (Logging)"));
    EXPECT_EQ(Frame->PanelEditor()->Text(), QStringLiteral("Edit (Logging)"));

    // The real timer ends the wait too.
    Frame->TreeViewResources()->setCurrentItem(alpha);
    // Here the 200 ms timer itself is left to fire. The 2-second wait only bounds the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame->EditResourceItem() != nullptr; }, 2000));
    EXPECT_EQ(Frame->EditResourceItem()->Name(), TResourceIdent("ALPHA"));
}

// After B is attached, selecting the variant node starts a pending selection. Selecting the type
// node then stops the timer, turns panel updates back on and empties the variant strip.
TEST_F(Workspace, TypeNodeCancelsAPendingSelection)
{
    Populate();
    Choose(NodeOf(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0)));
    ASSERT_NE(Frame->EditResourceItem(), nullptr);
    Frame->TreeViewResources()->setCurrentItem(NodeOf(Find(Ord(RT_RCDATA), Ord(7), 0x409)));
    EXPECT_TRUE(Frame->SelectPending());
    Frame->TreeViewResources()->setCurrentItem(Frame->TreeViewResources()->topLevelItem(0));
    EXPECT_FALSE(Frame->SelectPending());
    EXPECT_FALSE(Frame->TimerSelect()->isActive());
    EXPECT_TRUE(Frame->PanelEditor()->updatesEnabled());
    EXPECT_EQ(Frame->VariantStrip()->Count(), 0);
}

TEST_F(Workspace, VariantButtonsShowTheLanguagesAndSelectTheVariant)
{
    // A user whose language has no variant here gets the first one.
    const QLocale previous;
    // The default locale is switched to French, for which neither 0x409 nor 0x407 has a variant.
    // TRestore's destructor puts the previous locale back even if an ASSERT returns early.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    struct TRestore {
        QLocale Locale;
        ~TRestore() { QLocale::setDefault(Locale); }
    } restore{previous};
    Populate();
    TCustomResourceItem* english = Find(Ord(RT_RCDATA), Ord(7), 0x409);
    TCustomResourceItem* german = Find(Ord(RT_RCDATA), Ord(7), 0x407);
    Choose(NodeOf(english));
    TResourceVariantStrip* rows = Frame->VariantStrip();
    ASSERT_EQ(rows->Count(), 2);
    TCustomResourceItem* first = rows->Item(0);
    TCustomResourceItem* second = rows->Item(1);
    // A row caption ends with the language name on its last line.
    EXPECT_EQ(rows->RowCaption(0).section(QLatin1Char('\n'), -1), LanguageIDToString(first->Language()));
    EXPECT_EQ(Frame->ChildResourceItem(), first);
    EXPECT_EQ(rows->CurrentRow(), 0);

    Frame->show();
    // Clicking the second row makes that variant both the child and the edited item.
    ClickFrameRow(rows, 1);
    EXPECT_EQ(Frame->ChildResourceItem(), second);
    EXPECT_EQ(Frame->EditResourceItem(), second);
    EXPECT_EQ(rows->CurrentRow(), 1);
    // Only checks that the first row is one of the two variants, not which one.
    EXPECT_TRUE(english == first || german == first);
}

TEST_F(Workspace, ChosenVariantBelowTheFoldIsScrolledIntoView)
{
    const QLocale previous;
    // A Turkish default locale, together with 31 variants from 0x401 to 0x41F, makes the chosen
    // variant the last row, below what the strip first shows.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    struct TRestore {
        QLocale Locale;
        ~TRestore() { QLocale::setDefault(Locale); }
    } restore{previous};
    Install([this] {
        for (uint16_t language = 0x401; language <= 0x41F; ++language) Add(Ord(RT_RCDATA), Ord(7), language);
    });
    Frame->show();
    // The shown frame's initial layout is processed before choosing, so the strip has a real
    // viewport height.
    QCoreApplication::processEvents();
    Choose(NodeOf(Find(Ord(RT_RCDATA), Ord(7), 0x41F)));
    TResourceVariantStrip* rows = Frame->VariantStrip();
    const int chosen = rows->Count() - 1;
    ASSERT_EQ(rows->Item(chosen)->Language(), 0x41F);
    ASSERT_EQ(rows->CurrentRow(), chosen);
    // Where the user looks: before and after the pending paints and layouts have run.
    QWidget* viewport = rows->viewport();
    // The chosen row must lie inside the viewport both right after the choice and again after
    // pending events have run.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect shown = rows->RowRect(chosen);
        EXPECT_TRUE(viewport->rect().contains(shown)) << "pass " << pass << ": row at " << shown.y()
                                                      << ", viewport " << viewport->height() << " high";
        QCoreApplication::processEvents();
    }
}

TEST_F(Workspace, ThumbnailsTakeTheSizeTheirPictureAllows)
{
    struct TCase {
        int W, H, TW, TH;
    };
    // Each case maps a picture size to its thumbnail size. 4x4 grows to 16x16 and 32x32 keeps its
    // size. In this table no thumbnail is wider than 80 or higher than 64: 200x100 becomes 80x40
    // and 5x100 becomes 16x64.
    const TCase cases[] = {
        {4, 4, 16, 16}, {2, 40, 8, 64}, {200, 100, 80, 40}, {32, 32, 32, 32},
        {100, 10, 80, 16}, {5, 100, 16, 64}, {70, 10, 64, 16},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ResourceButtonThumbnailSize(c.W, c.H), QSize(c.TW, c.TH)) << c.W << "x" << c.H;
}

TEST_F(Workspace, VariantButtonTitleIsThePictureSizeAndItsGlyphTheThumbnail)
{
    // A half-transparent red picture, so its glyph shows in the row however the row is coloured.
    Install([this] { Add(Ord(RT_RCDATA), Ord(1), 0x409)->Data = QByteArray("\x04\x04\x80", 3); });
    // The data bytes 4, 4 and 0x80 give a 4x4 picture of red at alpha 0x80. By the thumbnail
    // table, a 4x4 picture gets a 16x16 thumbnail.
    Choose(NodeOf(Module->Items()->Items(0)));
    TResourceVariantStrip* rows = Frame->VariantStrip();
    ASSERT_EQ(rows->Count(), 1);
    EXPECT_EQ(rows->RowCaption(0), QStringLiteral("(4x4)\n") + LanguageIDToString(0x409));
    EXPECT_EQ(RequestResourceThumbnail(rows->Item(0)).Size, QSize(16, 16));
    // The glyph, 16 pixels high from 2 below the row's top, is red at its middle and nowhere below it.
    Frame->show();
    // The painted row is 16 pixels of glyph plus 36. The glyph is sampled at y = 2 + 8, its
    // vertical middle, and the caption area at y = 2 + 16 + 4, which must not read as red.
    const QImage row = PaintedFrameRow(rows, 0);
    ASSERT_EQ(row.height(), 16 + 36);
    const QColor glyph = row.pixelColor(row.width() / 2, 2 + 8);
    EXPECT_GT(glyph.red(), glyph.green() + 60) << glyph.name().toStdString();
    const QColor caption = row.pixelColor(row.width() / 2, 2 + 16 + 4);
    EXPECT_LT(caption.red(), caption.green() + 20) << caption.name().toStdString();
}

TEST_F(Workspace, ThumbnailsKeepThePicturesOwnTransparency)
{
    // Half-transparent red stays half-transparent red: nothing of a background colour is mixed in.
    Install([this] { Add(Ord(RT_RCDATA), Ord(1), 0x409)->Data = QByteArray("\x04\x04\x80", 3); });
    // Pixel (8, 8) of the 16x16 thumbnail must keep alpha 0x80 and pure red channels, so no
    // background colour was blended in while scaling.
    const QImage thumbnail = RequestResourceThumbnail(Module->Items()->Items(0)).Image;
    ASSERT_EQ(thumbnail.size(), QSize(16, 16));
    const QColor pixel = thumbnail.pixelColor(8, 8);
    EXPECT_EQ(pixel.alpha(), 0x80);
    EXPECT_EQ(pixel.red(), 255);
    EXPECT_EQ(pixel.green(), 0);
    EXPECT_EQ(pixel.blue(), 0);
}

// The editor throws for BROKEN. It is then deactivated while it holds no item, the error frame
// shows the message after a carriage return, the editor panel caption loses its handler name, and
// no editor remains attached while the view stays.
TEST_F(Workspace, FailingEditorShowsTheErrorFrameAndIsDeactivated)
{
    Install([this] { Add(Ord(RT_RCDATA), TResourceIdent("BROKEN")); });
    Log().Events.clear();
    Choose(NodeOf(Module->Items()->Items(0)));
    EXPECT_EQ(Log().Events, (std::vector<QString>{"view BROKEN/0", "edit BROKEN/0", "deactivate nil"}));
    EXPECT_TRUE(Frame->FrameEditError()->isVisibleTo(Frame.get()));
    EXPECT_EQ(Frame->FrameEditError()->Text(), QStringLiteral("Failed to initialize the editor:\rno way"));
    EXPECT_EQ(Frame->PanelEditor()->Text(), QStringLiteral("Edit"));
    EXPECT_EQ(Frame->GetResourceItemEditor(), nullptr);
    // The preview is not affected.
    EXPECT_NE(Frame->GetResourceItemView(), nullptr);
}

// Each step clears Calls before the next, so every expectation holds only the calls that step
// caused. Choosing an item gives Set and then an exclusive Add. Deactivate removes all, Return in
// the tree activates, and closing the module sets null.
TEST_F(Workspace, PropertyInspectorHearsTheWorkspaceInOrder)
{
    Populate();
    TCustomResourceItem* zeta = Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0);
    Choose(NodeOf(zeta));
    EXPECT_EQ(Inspector.Calls, (std::vector<QString>{"Set B/0", "Add B/0 1"}));
    Inspector.Calls.clear();
    Frame->Deactivate();
    EXPECT_EQ(Inspector.Calls, (std::vector<QString>{"Remove all"}));
    Inspector.Calls.clear();
    Frame->TreeViewResources()->setFocus();
    QTest::keyClick(Frame->TreeViewResources(), Qt::Key_Return);
    EXPECT_EQ(Inspector.Calls, (std::vector<QString>{"Activate"}));
    Inspector.Calls.clear();
    Frame->CloseModule();
    EXPECT_EQ(Inspector.Calls, (std::vector<QString>{"Set nil"}));
}

// An animation with three frames parented to it, plus a plain item of type PARENT. Choosing the
// animation shows it in the view, edits its first frame and fills the frame strip with three rows.
TEST_F(Workspace, SequencedVariantShowsItsFramesAndEditsTheFirst)
{
    auto module = std::make_unique<TResourceModule>();
    auto animation = std::make_unique<TTestAnimation>(Ord(1));
    TTestAnimation* anim = animation.get();
    module->Items()->Add(animation.release());
    std::vector<TCustomResourceItem*> frames;
    for (int i = 0; i < 3; ++i) {
        auto frame = std::make_unique<TTestFrame>(Ord(i + 1));
        frames.push_back(frame.get());
        module->Items()->Add(frame.release());
        // SetParent is called after the frame joins the module's item list.
        frames.back()->SetParent(anim);
    }
    TCustomResourceItem* plain = new TTestItem(TResourceIdent("PARENT"), Ord(2));
    module->Items()->Add(plain);
    Frame->InstallModule(std::move(module), {});
    Frame->show();

    Choose(NodeOf(anim));
    EXPECT_EQ(Frame->ViewResourceItem(), anim);
    EXPECT_EQ(Frame->EditResourceItem(), frames[0]);
    EXPECT_TRUE(Frame->PanelFrames()->isVisible());
    ASSERT_EQ(Frame->FrameStrip()->Count(), 3);
    EXPECT_EQ(Frame->FrameStrip()->RowCaption(2).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Frame #2"));

    // Picking frame row 1 moves the view and the editor to that frame, while the child item stays
    // the animation. The variant strip keeps row 0 current but is no longer active.
    ClickFrameRow(Frame->FrameStrip(), 1);
    EXPECT_EQ(Frame->FrameResourceItem(), frames[1]);
    EXPECT_EQ(Frame->ViewResourceItem(), frames[1]);
    EXPECT_EQ(Frame->EditResourceItem(), frames[1]);
    EXPECT_EQ(Frame->ChildResourceItem(), anim);
    // The variant's row waits in the inactive colours.
    EXPECT_EQ(Frame->VariantStrip()->CurrentRow(), 0);
    EXPECT_FALSE(Frame->VariantStrip()->Active());
    EXPECT_TRUE(Frame->PanelFrames()->isVisible());

    // A frame asked for from elsewhere: its resource, its variant, then the frame.
    Choose(NodeOf(plain));
    EXPECT_FALSE(Frame->PanelFrames()->isVisible());
    // Requested from outside while the plain item is shown. Once the posted request runs, the
    // workspace goes to the animation variant and then to the frame.
    Frame->SelectResourceItem(frames[2]);
    QApplication::processEvents();
    EXPECT_EQ(Frame->ChildResourceItem(), anim);
    EXPECT_EQ(Frame->FrameResourceItem(), frames[2]);
    EXPECT_EQ(Frame->EditResourceItem(), frames[2]);
}

TEST_F(Workspace, SelectResourceItemIsPostedAndClimbsToTheNode)
{
    Populate();
    TCustomResourceItem* german = Find(Ord(RT_RCDATA), Ord(7), 0x407);
    // SelectResourceItem only posts the request: the selected value is null until events are
    // processed. The request then moves the tree to the node shared by both variants and edits the
    // German one.
    Frame->SelectResourceItem(german);
    EXPECT_EQ(Frame->SelectResourceItemValue(), nullptr); // posted, not done at once
    QApplication::processEvents();
    EXPECT_EQ(Frame->SelectResourceItemValue(), german);
    EXPECT_EQ(Frame->TreeViewResources()->currentItem(), NodeOf(german));
    EXPECT_EQ(Frame->VariantStrip()->Count(), 2);
    EXPECT_EQ(Frame->EditResourceItem(), german);

    // A stale request for an item freed meanwhile does nothing.
    TCustomResourceItem* zeta = Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0);
    // The item is extracted and freed through a temporary TResourceItemPtr before the posted
    // request runs. The request then leaves the selection on the German item. Because ZETA had
    // only this item, its type node is gone too.
    Frame->SelectResourceItem(zeta);
    TResourceItemPtr(Module->Items()->Extract(zeta));
    QApplication::processEvents();
    EXPECT_EQ(Frame->SelectResourceItemValue(), german);
    EXPECT_EQ(TopTexts().size(), 1); // the emptied type went with its last item
}

TEST_F(Workspace, ViewAsListsEveryHandlerAndSwitchesThePreview)
{
    // With the second factory registered, a TTestItem has two view handlers.
    TOtherViewFactory::ClassInfo()->Register(10);
    Populate();
    Choose(NodeOf(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0)));
    // The preview popup lists one "View as" action per handler, with the current one checked.
    // Triggering "Other" swaps the preview and its caption but leaves the selected and edited item
    // unchanged.
    Frame->PopupPreview();
    const QList<QAction*> actions = Frame->PopupActionBarPreview()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("View as Logging"));
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("View as Other"));
    TCustomResourceItem* selected = Frame->SelectResourceItemValue();
    actions[1]->trigger();
    EXPECT_EQ(Frame->PanelPreview()->Text(), QStringLiteral("Preview (Other)"));
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_EQ(Frame->SelectResourceItemValue(), selected);
    EXPECT_EQ(Frame->EditResourceItem(), selected);
}

// An item change with the modified flag set raises the node's state to 2. Saving the module to a
// file brings it back to 0.
TEST_F(Workspace, ModifiedMarksFollowEditsAndSaves)
{
    Populate();
    TTestItem* zeta = static_cast<TTestItem*>(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0));
    TCustomTreeNodeResourceItem* node = NodeOf(zeta);
    EXPECT_EQ(node->StateIndex(), 0);
    zeta->SetModified(true);
    zeta->SetData("changed");
    EXPECT_EQ(node->StateIndex(), 2);
    // The temporary directory and the saved file are removed when dir goes out of scope.
    QTemporaryDir dir;
    Frame->SaveToFile(dir.filePath("saved.res"));
    EXPECT_EQ(node->StateIndex(), 0);
}

// ZETA/B is the only item of its type, so deleting its node also removes the type node and one
// module item.
TEST_F(Workspace, DeletingTheLastItemOfATypeRemovesTheTypeNode)
{
    Populate();
    TCustomTreeNodeResourceItem* node = NodeOf(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0));
    const int items = Module->Items()->Count();
    node->Delete();
    EXPECT_EQ(TopTexts().size(), 1);
    EXPECT_EQ(Module->Items()->Count(), items - 1);
}

// Two language variants of RCDATA 7, and two ICONS groups in different languages, the first of
// which has a child member.
TEST_F(Workspace, DeletingVariantsAndGroupsFreesTheirItems)
{
    std::vector<TCustomResourceItem*> groups;
    TTestItem* english = nullptr;
    TTestItem* german = nullptr;
    Install([&] {
        english = Add(Ord(RT_RCDATA), Ord(7), 0x409);
        german = Add(Ord(RT_RCDATA), Ord(7), 0x407);
        for (int i = 0; i < 2; ++i) {
            auto group = std::make_unique<TTestGroup>(TResourceIdent("ICONS"));
            group->SetLanguage(TLanguageID(0x409 + i));
            groups.push_back(group.get());
            Module->Items()->Add(group.release());
        }
        auto child = std::make_unique<TTestChild>(Ord(1));
        TTestChild* member = child.get();
        Module->Items()->Add(child.release());
        member->SetParent(groups[0]);
    });
    TCustomTreeNodeResourceItem* node = NodeOf(english);
    // DeleteItem removes one variant from the module. The node stays while another variant is
    // left, and removing the last variant takes the RCDATA type node with it.
    node->DeleteItem(english);
    EXPECT_EQ(Module->Items()->IndexOf(english), -1);
    EXPECT_EQ(NodeOf(german), node); // the other variant keeps the node
    node->DeleteItem(german);
    EXPECT_EQ(Frame->FindTypeNode(Ord(RT_RCDATA)), nullptr); // last item: node and type go

    const int before = Module->Items()->Count();
    // Deleting a group's node removes both the group and its member, so the item count drops by 2.
    // The other group keeps its node, and ICONS remains the only top-level type.
    NodeOf(groups[0])->Delete();
    EXPECT_EQ(Module->Items()->Count(), before - 2); // the group and its member
    ASSERT_NE(NodeOf(groups[1]), nullptr);
    EXPECT_EQ(TopTexts().size(), 1);
}

TEST_F(Workspace, FirstSymbolBringsASymbolsItem)
{
    Populate();
    // Before any symbol exists there is no symbols item. After the first symbol is added and an
    // item is changed, one exists and its node is the first top-level node.
    EXPECT_EQ(Frame->SymbolsResourceItem(), nullptr);
    Module->Symbols()->Add(QStringLiteral("IDC_FIRST"))->SetValue(100);
    static_cast<TTestItem*>(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0))->SetData("x");
    ASSERT_NE(Frame->SymbolsResourceItem(), nullptr);
    EXPECT_EQ(Frame->FindItemNode(Frame->SymbolsResourceItem()), Frame->TreeViewResources()->topLevelItem(0));
}

TEST_F(Workspace, ChangedTypeGetsTheKindThatHandlesIt)
{
    Populate();
    TTestItem* zeta = static_cast<TTestItem*>(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0));
    // The seven bytes of "payload" are the data the replacement item must carry.
    zeta->SetData("payload");
    const int items = Module->Items()->Count();
    // After the posted work runs, the changed item is replaced by an item that is not a TTestItem.
    // It has the same name and the same 7 data bytes, the item count is unchanged, a NEWTYPE node
    // exists, and the tree's current item is the replacement's node.
    zeta->SetResourceType(TResourceIdent("NEWTYPE"));
    QApplication::processEvents();
    TCustomResourceItem* replaced = Module->Find(TResourceIdent("NEWTYPE"), TResourceIdent("B"));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(dynamic_cast<TTestItem*>(replaced), nullptr); // the generic kind now
    EXPECT_EQ(Module->Items()->Count(), items);
    TMemoryStream data;
    replaced->SaveToStream(data);
    EXPECT_EQ(data.Size(), 7);
    EXPECT_NE(Frame->FindTypeNode(TResourceIdent("NEWTYPE")), nullptr);
    EXPECT_EQ(Frame->TreeViewResources()->currentItem(), NodeOf(replaced));

    // To a type that has a node already: only the text follows.
    TCustomResourceItem* alpha = Find(Ord(RT_RCDATA), TResourceIdent("ALPHA"), 0);
    alpha->SetResourceType(TResourceIdent("NEWTYPE"));
    QApplication::processEvents();
    EXPECT_EQ(Module->Find(TResourceIdent("NEWTYPE"), TResourceIdent("ALPHA")), alpha);
}

// The item that takes over the data of a changed type is named by the symbol the old one was: the
// tree and a saved script still say IDR_SEVEN, not 7.
TEST_F(Workspace, ChangedTypeKeepsTheSymbolOfTheName)
{
    Populate();
    // The symbol is tied to the English variant, and events run so the tree shows it, before the
    // type changes. The replacement then holds the same symbol, and its node reads IDR_SEVEN.
    TResourceSymbol* symbol = Module->Symbols()->Add(QStringLiteral("IDR_SEVEN"));
    symbol->SetValue(7);
    TCustomResourceItem* english = Find(Ord(RT_RCDATA), Ord(7), 0x409);
    english->ID()->SetSymbol(symbol);
    QApplication::processEvents();
    english->SetResourceType(TResourceIdent("NEWTYPE"));
    QApplication::processEvents();
    TCustomResourceItem* replaced = Module->Find(TResourceIdent("NEWTYPE"), Ord(7));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(dynamic_cast<TTestItem*>(replaced), nullptr);
    EXPECT_EQ(replaced->ID()->Symbol(), symbol);
    ASSERT_NE(NodeOf(replaced), nullptr);
    EXPECT_EQ(NodeOf(replaced)->text(0), QStringLiteral("IDR_SEVEN"));
}

// A symbol removed in one go with others (the Identifiers page works on the module as a whole) leaves
// the resources it named with their numbers, and the tree says so.
TEST_F(Workspace, RemovedSymbolLeavesTheNumberInTheTree)
{
    Populate();
    // Renaming the node to the symbol name ties both variants to IDR_SEVEN.
    TResourceSymbol* symbol = Module->Symbols()->Add(QStringLiteral("IDR_SEVEN"));
    symbol->SetValue(7);
    TCustomResourceItem* english = Find(Ord(RT_RCDATA), Ord(7), 0x409);
    TCustomResourceItem* german = Find(Ord(RT_RCDATA), Ord(7), 0x407);
    Frame->RenameNode(NodeOf(english), QStringLiteral("IDR_SEVEN"));
    TCustomTreeNodeResourceItem* node = NodeOf(english);
    ASSERT_EQ(node->text(0), QStringLiteral("IDR_SEVEN"));
    {
        // The symbol is deleted inside an update guard on the module, so the tree hears about it
        // as one batch once the guard ends.
        TUpdateGuard batch(Module);
        Module->Symbols()->Delete(symbol);
    }
    QApplication::processEvents();
    // Both IDs lose the symbol and keep the number 7. The node is kept, shows "7", and is marked
    // with state 2.
    EXPECT_EQ(english->ID()->Symbol(), nullptr);
    EXPECT_EQ(german->ID()->Symbol(), nullptr);
    EXPECT_EQ(english->Name(), Ord(7));
    EXPECT_EQ(NodeOf(english), node);
    EXPECT_EQ(node->text(0), QStringLiteral("7"));
    EXPECT_EQ(node->StateIndex(), 2);
}

TEST_F(Workspace, ShortcutsGoToTheEditorFirst)
{
    Populate();
    Choose(NodeOf(Find(TResourceIdent("ZETA"), TResourceIdent("B"), 0)));
    // The editor's and the view's controls each get an action bound to Ctrl+K. The actions are
    // parented to those controls.
    QWidget* editor = Frame->GetResourceItemEditor()->GetControl();
    QWidget* view = Frame->GetResourceItemView()->GetControl();
    int editorHits = 0, viewHits = 0;
    auto* inEditor = new QAction(editor);
    inEditor->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    editor->addAction(inEditor);
    QObject::connect(inEditor, &QAction::triggered, [&] { ++editorHits; });
    auto* inView = new QAction(view);
    inView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    view->addAction(inView);
    QObject::connect(inView, &QAction::triggered, [&] { ++viewHits; });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    // IsShortCut tries the editor first: the editor's action fires and the view's does not. Once
    // the editor's action is disabled, the view's fires instead. A key bound nowhere is reported
    // as not handled.
    EXPECT_TRUE(Frame->IsShortCut(&key));
    EXPECT_EQ(editorHits, 1);
    EXPECT_EQ(viewHits, 0);
    inEditor->setEnabled(false);
    EXPECT_TRUE(Frame->IsShortCut(&key));
    EXPECT_EQ(viewHits, 1);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(Frame->IsShortCut(&other));
}

TEST_F(Workspace, UnknownFileRaisesAClearError)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text, no resources");
    file.close();
    // Loading a text file must throw an Exception whose message is the path followed by a fixed
    // sentence. Reaching FAIL means nothing was thrown.
    try {
        Frame->LoadFromFile(file.fileName());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("%1: not a module of a kind the program reads").arg(file.fileName()));
    }
}

TEST_F(Workspace, WindresModuleInterop)
{
    // Needs the windres tool that REQUIRE_PEER_TOOL looks for. The script is compiled to a .res
    // file and loaded back.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    QTemporaryDir dir;
    QFile rc(dir.filePath("t.rc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    // The script holds RCDATA 7 in two languages, a named RCDATA, a custom MYDATA type and a
    // string table, which gives three top-level types with MYDATA last.
    rc.write("LANGUAGE 9, 1\n"
             "7 RCDATA { \"seven\" }\n"
             "ALPHA RCDATA { \"alpha\" }\n"
             "LANGUAGE 7, 1\n"
             "7 RCDATA { \"sieben\" }\n"
             "LANGUAGE 9, 1\n"
             "PNGS MYDATA { \"x\" }\n"
             "STRINGTABLE { 1, \"one\" }\n");
    rc.close();
    ASSERT_TRUE(RunPeerTool(windres, {rc.fileName(), "-O", "res", "-o", dir.filePath("t.res")}).Ok());
    Frame->LoadFromFile(dir.filePath("t.res"));
    Module = Frame->ResourceModule();
    EXPECT_EQ(Frame->Filename(), dir.filePath("t.res"));
    const QStringList top = TopTexts();
    ASSERT_EQ(top.size(), 3) << top.join(", ").toStdString();
    EXPECT_EQ(top.last(), QStringLiteral("MYDATA"));
    // Both language variants of 7 share one node, which shows "7". Choosing it fills the variant
    // strip with two rows.
    TCustomTreeNodeResourceItem* seven = NodeOf(Module->Find(Ord(RT_RCDATA), Ord(7), 0x0409));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->Items()->Count(), 2);
    EXPECT_EQ(seven->text(0), QStringLiteral("7"));
    Choose(seven);
    EXPECT_EQ(Frame->VariantStrip()->Count(), 2);
}

} // namespace

#include "WorkspaceTest.moc"
