/*
 * Tests the extension registry: entry order, categories and their own order, parent links that
 * form each category's item tree, unregistration by handle, creating extensions, the per-kind
 * singleton and the settings section. Most cases use a fixture that owns its own service object
 * and registers factories that name themselves. The helpers flatten the registry's enumerators
 * into string lists or a bracketed tree so they can be compared with expected text. Handles, views
 * and enumerators are checked to stay meaningful while entries are added, moved or removed. The
 * settings fixture points the registry store at a temporary file and reads saved values back from
 * it.
 */
#include "bitmapeditor/koBitmapEditorExtension.h"

#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"
#include "platform/RegistryStore.h"
#include "shell/koConfigurationService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <deque>

namespace extension_test {

// An extension that says which factory made it.
class TNamedExtension : public IBitmapEditorExtension {
public:
    // Keeps the name of the factory that made it and the editor it was made for. Tests use these
    // to tell which factory answered a request and whether the editor was passed through.
    TNamedExtension(QString AMaker, IBitmapEditor* AEditor) : Maker(std::move(AMaker)), Editor(AEditor) {}
    bool GetAvailable() override { return true; }
    bool GetEnabled() override { return true; }
    QString GetCaption() override { return Maker; }
    QString GetHint() override { return {}; }
    TShortCut GetShortCut() override { return TShortCut(0); }
    TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override { return -1; }
    void Shutdown() override {}
    void Reserved() override {}
    QString Maker;
    IBitmapEditor* Editor;
};

class TNamedFactory : public IBitmapEditorExtensionFactory {
public:
    explicit TNamedFactory(QString AName) : Name(std::move(AName)) {}
    // Each call makes a new extension and counts it, so a test can see the factory was asked again
    // rather than a cached object returned.
    std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor* BitmapEditor) override
    {
        ++Created;
        return std::make_shared<TNamedExtension>(Name, BitmapEditor);
    }
    QString Name;
    int Created = 0;
};

// Flattens an extension list into its IDs in enumeration order, the form the order tests compare
// against.
QStringList IDs(const std::shared_ptr<IBitmapEditorExtensions>& Extensions)
{
    QStringList result;
    const auto e = Extensions->GetEnumerator();
    while (e->MoveNext())
        result << e->GetCurrent();
    return result;
}

// Category IDs in the order the service enumerates them.
QStringList CategoryIDs(IBitmapEditorExtensionService& Service)
{
    QStringList result;
    const auto e = Service.GetCategories()->GetEnumerator();
    while (e->MoveNext())
        result << e->GetCurrent()->GetCategoryID();
    return result;
}

// The tree of items as text: "a(b,c),d".
QString Tree(const std::shared_ptr<IBitmapEditorExtensionItems>& Items)
{
    QStringList parts;
    const auto e = Items->GetEnumerator();
    while (e->MoveNext()) {
        const auto item = e->GetCurrent();
        // Recursion stops at items with no children: their subtree is the empty string, so they
        // print bare. With a holding b, b holding e, and a also holding d, the result reads
        // a(b(e),d).
        const QString children = Tree(item->GetItems());
        parts << (children.isEmpty() ? item->GetID() : item->GetID() + u'(' + children + u')');
    }
    return parts.join(u',');
}

QString CategoryTree(IBitmapEditorExtensionService& Service, const QString& CategoryID)
{
    const auto category = Service.GetCategories()->FindCategory(CategoryID);
    return category ? Tree(category->GetItems()) : QStringLiteral("<none>");
}

class ExtensionRegistry : public ::testing::Test {
protected:
    // Registers a new factory named after ID.
    TBitmapEditorExtensionFactoryHandle Register(const QString& CategoryID, const QString& ID, int Order,
                                                 int Priority = 0, const QString& Name = {})
    {
        FFactories.emplace_back(Name.isEmpty() ? ID : Name);
        return Service.RegisterExtension(&FFactories.back(), CategoryID, ID, Order, Priority);
    }
    QString MakerOf(const QString& ID)
    {
        // A null editor is enough because TNamedExtension only stores it. <nil> is returned when
        // CreateExtension gives no extension.
        const auto extension = Service.CreateExtension(nullptr, ID);
        return extension ? static_cast<TNamedExtension*>(extension.get())->Maker : QStringLiteral("<nil>");
    }

    // A deque keeps the factories' addresses fixed while more are added. Service is a fresh
    // registry object for each test, not the process-wide singleton.
    std::deque<TNamedFactory> FFactories;
    TCustomBitmapEditorExtensionService Service;
};

// ---- order ----

TEST_F(ExtensionRegistry, EntriesSortByCategoryTextThenOrderThenIDText)
{
    // Within one category and order, IDs sort by text, so a precedes b although b was registered
    // first. Order -255 then puts x ahead of both.
    Register(QStringLiteral("pen"), QStringLiteral("b"), 0);
    Register(QStringLiteral("pen"), QStringLiteral("a"), 0);
    EXPECT_EQ(IDs(Service.GetExtensions()), (QStringList{"a", "b"}));
    Register(QStringLiteral("pen"), QStringLiteral("x"), -255);
    EXPECT_EQ(IDs(Service.GetExtensions()), (QStringList{"x", "a", "b"}));
    // Categories by their ID text, whatever their own order says; IDs compare without regard to case.
    Service.RegisterCategory(QStringLiteral("select"), -100);
    Register(QStringLiteral("Select"), QStringLiteral("wand"), 5);
    Register(QStringLiteral("select"), QStringLiteral("Lasso"), 5);
    Register(QStringLiteral("fill"), QStringLiteral("bucket"), 100);
    Register(QString(), QStringLiteral("hotspot"), 50);
    // The empty category comes first, then fill, pen and select. Inside select both entries have
    // order 5, so Lasso precedes wand by case-insensitive text.
    EXPECT_EQ(IDs(Service.GetExtensions()), (QStringList{"hotspot", "bucket", "x", "a", "b", "Lasso", "wand"}));
}

TEST_F(ExtensionRegistry, OrdersAtTheEndsOfTheIntegerRangeStillSort)
{
    // A subtraction of these orders would overflow and turn the comparison round.
    Register(QStringLiteral("c"), QStringLiteral("last"), INT_MAX);
    // Registered out of order, so the list itself has to place INT_MIN ahead of -1 and INT_MAX.
    Register(QStringLiteral("c"), QStringLiteral("first"), INT_MIN);
    Register(QStringLiteral("c"), QStringLiteral("middle"), -1);
    EXPECT_EQ(IDs(Service.GetExtensions()), (QStringList{"first", "middle", "last"}));
    // Priority gets the same check: INT_MIN must beat INT_MAX for the shared ID.
    Register(QStringLiteral("c"), QStringLiteral("same"), 0, INT_MAX, QStringLiteral("high"));
    Register(QStringLiteral("c"), QStringLiteral("same"), 0, INT_MIN, QStringLiteral("low"));
    EXPECT_EQ(MakerOf(QStringLiteral("same")), QStringLiteral("low"));
}

TEST_F(ExtensionRegistry, TheSameIDSortsByPriorityAndEqualsKeepTheirRegistrationOrder)
{
    // The lower priority creates, so one beats five even though it was registered later.
    Register(QStringLiteral("c"), QStringLiteral("dup"), 0, 5, QStringLiteral("five"));
    Register(QStringLiteral("c"), QStringLiteral("dup"), 0, 1, QStringLiteral("one"));
    EXPECT_EQ(MakerOf(QStringLiteral("DUP")), QStringLiteral("one"));
    // Equal priority: the later one goes after the earlier, so the earlier still creates.
    Register(QStringLiteral("c"), QStringLiteral("Dup"), 0, 1, QStringLiteral("one again"));
    EXPECT_EQ(MakerOf(QStringLiteral("dup")), QStringLiteral("one"));
    // The two priority-1 entries appear in registration order, then the priority-5 one, and each
    // keeps its own spelling.
    EXPECT_EQ(IDs(Service.GetExtensions()), (QStringList{"dup", "Dup", "dup"}));
}

TEST_F(ExtensionRegistry, TheSameFactoryTwiceGivesItsFirstHandleAndAddsNothing)
{
    TNamedFactory factory(QStringLiteral("f"));
    const auto first = Service.RegisterExtension(&factory, QStringLiteral("c"), QStringLiteral("one"), 0, 0);
    Register(QStringLiteral("c"), QStringLiteral("a"), -5); // shifts the first entry's place
    // Every field differs from the first call, yet the first handle comes back even though
    // registering a moved the first entry. Nothing new is listed, and category other is never
    // created.
    const auto second = Service.RegisterExtension(&factory, QStringLiteral("other"), QStringLiteral("two"), 9, 9);
    EXPECT_EQ(second, first);
    EXPECT_EQ(IDs(Service.GetExtensions()), (QStringList{"a", "one"}));
    EXPECT_FALSE(Service.GetCategories()->FindCategory(QStringLiteral("other")));
}

// ---- categories ----

TEST_F(ExtensionRegistry, AnUnknownCategoryIsCreatedWithOrder1024)
{
    Service.RegisterCategory(QStringLiteral("view"), 10);
    Register(QStringLiteral("zoom"), QStringLiteral("in"), 0);
    Service.RegisterCategory(QStringLiteral("late"), 2000);
    Register(QString(), QStringLiteral("plain"), 0); // the empty ID is a category like any other
    Register(QStringLiteral("VIEW"), QStringLiteral("grid"), 0);
    // Categories sort by order, then by ID text. view has 10. The empty ID and zoom are both
    // created at 1024, and the empty string sorts first. late has 2000. VIEW reuses view.
    EXPECT_EQ(CategoryIDs(Service), (QStringList{"view", "", "zoom", "late"}));
}

TEST_F(ExtensionRegistry, RegisteringACategoryAgainMovesIt)
{
    Service.RegisterCategory(QStringLiteral("file"), 0);
    Service.RegisterCategory(QStringLiteral("edit"), 32);
    Service.RegisterCategory(QStringLiteral("view"), 16);
    // file 0, view 16, edit 32.
    EXPECT_EQ(CategoryIDs(Service), (QStringList{"file", "view", "edit"}));
    // Registering FILE with 40 moves the existing file category to the end rather than adding a
    // second one.
    Service.RegisterCategory(QStringLiteral("FILE"), 40);
    EXPECT_EQ(CategoryIDs(Service), (QStringList{"view", "edit", "file"}));
    // Equal orders by ID text; the category keeps its first spelling.
    Service.RegisterCategory(QStringLiteral("Edit"), 16);
    // edit and view now both have 16, so text decides and edit comes first.
    EXPECT_EQ(CategoryIDs(Service), (QStringList{"edit", "view", "file"}));
}

TEST_F(ExtensionRegistry, ACategoryViewListsOnlyItsRunAndContainsSearchesEverything)
{
    Register(QStringLiteral("a"), QStringLiteral("a1"), 0);
    Register(QStringLiteral("b"), QStringLiteral("b1"), 0);
    Register(QStringLiteral("b"), QStringLiteral("b2"), 1);
    Register(QStringLiteral("c"), QStringLiteral("c1"), 0);
    // Lookup ignores case and returns the category with its registered spelling; its extensions
    // are b1 and b2 only, in order.
    const auto b = Service.GetCategories()->FindCategory(QStringLiteral("B"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetCategoryID(), QStringLiteral("b"));
    EXPECT_EQ(IDs(b->GetExtensions()), (QStringList{"b1", "b2"}));
    // Contains is not limited to the category: C1 from category c is found through b's view,
    // ignoring case.
    EXPECT_TRUE(b->GetExtensions()->Contains(QStringLiteral("C1")));
    EXPECT_FALSE(b->GetExtensions()->Contains(QStringLiteral("d1")));
    EXPECT_FALSE(Service.GetCategories()->FindCategory(QStringLiteral("d")));
}

TEST_F(ExtensionRegistry, ACategoryHandedOutKeepsDescribingItsCategory)
{
    Register(QStringLiteral("a"), QStringLiteral("a1"), 0);
    Register(QStringLiteral("b"), QStringLiteral("b1"), 0);
    const auto e = Service.GetCategories()->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    const auto first = e->GetCurrent();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    // The category taken during the walk must still report a and its extension after the
    // enumerator has moved past it and ended.
    EXPECT_EQ(first->GetCategoryID(), QStringLiteral("a"));
    EXPECT_EQ(IDs(first->GetExtensions()), QStringList{"a1"});
}

// ---- parents ----

TEST_F(ExtensionRegistry, TheLowestParentPriorityWins)
{
    Register(QStringLiteral("c"), QStringLiteral("a"), 0);
    Register(QStringLiteral("c"), QStringLiteral("g"), 1);
    Register(QStringLiteral("c"), QStringLiteral("h"), 2);
    // SetParent returns the priority in force afterwards. A request takes effect only when its
    // priority is not above that one: 5 after 0 is ignored, -1 wins, 3 is ignored, and a second -1
    // is applied.
    EXPECT_EQ(Service.SetParent(QStringLiteral("a"), QStringLiteral("g"), 0), 0);
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("c")), QStringLiteral("g(a),h"));
    EXPECT_EQ(Service.SetParent(QStringLiteral("a"), QStringLiteral("h"), 5), 0);
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("c")), QStringLiteral("g(a),h"));
    EXPECT_EQ(Service.SetParent(QStringLiteral("A"), QStringLiteral("H"), -1), -1);
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("c")), QStringLiteral("g,h(a)"));
    // An unknown parent detaches, when the priority allows a change at all.
    EXPECT_EQ(Service.SetParent(QStringLiteral("a"), QStringLiteral("nobody"), 3), -1);
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("c")), QStringLiteral("g,h(a)"));
    EXPECT_EQ(Service.SetParent(QStringLiteral("a"), QStringLiteral("nobody"), -1), -1);
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("c")), QStringLiteral("a,g,h"));
    // For an ID the registry does not hold, the call returns 0.
    EXPECT_EQ(Service.SetParent(QStringLiteral("unknown"), QStringLiteral("g"), -9), 0);
}

TEST_F(ExtensionRegistry, ChildrenComeInEntryOrderAndDoNotEndTheirCategorysRun)
{
    // All five share a category and an order, so the registry orders them a to e by ID.
    for (const char* id : {"a", "b", "c", "d", "e"})
        Register(QStringLiteral("menu"), QString::fromLatin1(id), 0);
    Register(QStringLiteral("other"), QStringLiteral("o"), 0);
    // d is attached before b, and e goes under b, which builds two levels.
    Service.SetParent(QStringLiteral("d"), QStringLiteral("a"), 0);
    Service.SetParent(QStringLiteral("b"), QStringLiteral("a"), 0);
    Service.SetParent(QStringLiteral("e"), QStringLiteral("b"), 0);
    // Attached d before b, listed as the registry orders them.
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("menu")), QStringLiteral("a(b(e),d),c"));
    const auto items = Service.GetCategories()->FindCategory(QStringLiteral("menu"))->GetItems();
    EXPECT_FALSE(items->FindItem(QStringLiteral("b"))); // a child is no item of the category
    const auto a = items->FindItem(QStringLiteral("A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetID(), QStringLiteral("a"));
    EXPECT_TRUE(a->GetItems()->FindItem(QStringLiteral("b")));
}

TEST_F(ExtensionRegistry, AParentUnderItsOwnChildIsRefused)
{
    Register(QStringLiteral("c"), QStringLiteral("a"), 0);
    Register(QStringLiteral("c"), QStringLiteral("b"), 0);
    Service.SetParent(QStringLiteral("b"), QStringLiteral("a"), 0);
    // Either would make the host's nested menus endless.
    EXPECT_THROW(Service.SetParent(QStringLiteral("a"), QStringLiteral("b"), 0), EAssertionFailed);
    EXPECT_THROW(Service.SetParent(QStringLiteral("a"), QStringLiteral("a"), 0), EAssertionFailed);
    // Both refused calls leave the tree as it was, with b under a.
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("c")), QStringLiteral("a(b)"));
}

// ---- unregistering ----

TEST_F(ExtensionRegistry, AnUnregisteredEntryIsSkippedAndItsHandleStaysWithIt)
{
    const auto b = Register(QStringLiteral("c"), QStringLiteral("b"), 0);
    const auto d = Register(QStringLiteral("c"), QStringLiteral("d"), 0);
    // These sort before b and d, so b's and d's places in the list move; their handles must not.
    Register(QStringLiteral("c"), QStringLiteral("a"), 0);
    Register(QStringLiteral("a"), QStringLiteral("first"), 0);
    // After b is removed, the list reads first (category a), then a and d. b is neither contained
    // nor creatable.
    Service.UnregisterExtension(b);
    EXPECT_EQ(IDs(Service.GetExtensions()), (QStringList{"first", "a", "d"}));
    EXPECT_FALSE(Service.GetExtensions()->Contains(QStringLiteral("b")));
    EXPECT_EQ(MakerOf(QStringLiteral("b")), QStringLiteral("<nil>"));
    Service.UnregisterExtension(d);
    // d's handle still reaches d, although entries were inserted ahead of it since it was
    // registered.
    EXPECT_EQ(IDs(Service.GetCategories()->FindCategory(QStringLiteral("c"))->GetExtensions()), QStringList{"a"});
}

TEST_F(ExtensionRegistry, AHandleTheRegistryDoesNotHoldIsInvalid)
{
    const auto a = Register(QStringLiteral("c"), QStringLiteral("a"), 0);
    // Only one entry exists, so a + 1 was never issued. Each bad handle raises an Exception
    // carrying the message checked below.
    for (const TBitmapEditorExtensionFactoryHandle handle : {a + 1, -1, 1000}) {
        try {
            Service.UnregisterExtension(handle);
            ADD_FAILURE() << "no exception for " << handle;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid tool handle"));
        }
    }
    Service.UnregisterExtension(a);
    // Once unregistered, a's own handle is invalid too.
    EXPECT_THROW(Service.UnregisterExtension(a), Exception);
}

TEST_F(ExtensionRegistry, AWalkInProgressSurvivesAnUnregistration)
{
    Register(QStringLiteral("c"), QStringLiteral("a"), 0);
    const auto b = Register(QStringLiteral("c"), QStringLiteral("b"), 0);
    Register(QStringLiteral("c"), QStringLiteral("c"), 0);
    // The walk is over category c's view. Removing b between two steps makes the next step land on
    // c.
    const auto e = Service.GetCategories()->FindCategory(QStringLiteral("c"))->GetExtensions()->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetCurrent(), QStringLiteral("a"));
    Service.UnregisterExtension(b);
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetCurrent(), QStringLiteral("c"));
    EXPECT_FALSE(e->MoveNext());
}

TEST_F(ExtensionRegistry, UnregisteringAParentFreesItsChildren)
{
    Register(QStringLiteral("c"), QStringLiteral("a"), 0);
    const auto g = Register(QStringLiteral("c"), QStringLiteral("g"), 0);
    Service.SetParent(QStringLiteral("a"), QStringLiteral("g"), 0);
    // Kept across the unregistration to check what a view of a removed entry reports.
    const auto gItem = Service.GetCategories()->FindCategory(QStringLiteral("c"))->GetItems()->FindItem(QStringLiteral("g"));
    ASSERT_TRUE(gItem);
    Service.UnregisterExtension(g);
    // a had g as its parent; with g gone, a is top-level again.
    EXPECT_EQ(CategoryTree(Service, QStringLiteral("c")), QStringLiteral("a"));
    // A view of the gone entry finds nothing rather than freed memory.
    EXPECT_EQ(gItem->GetID(), QString());
    EXPECT_EQ(Tree(gItem->GetItems()), QString());
}

// ---- creating extensions ----

TEST_F(ExtensionRegistry, CreateExtensionUsesTheFirstMatchingFactoryEveryTime)
{
    Register(QStringLiteral("c"), QStringLiteral("Pen"), 0);
    int editor = 0; // any address stands for the editor
    auto* fakeEditor = reinterpret_cast<IBitmapEditor*>(&editor);
    // IDs match regardless of case. Each call asks the factory again, which gives two distinct
    // extensions and a count of 2.
    const auto one = Service.CreateExtension(fakeEditor, QStringLiteral("pen"));
    const auto two = Service.CreateExtension(fakeEditor, QStringLiteral("PEN"));
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_EQ(static_cast<TNamedExtension*>(one.get())->Editor, fakeEditor);
    EXPECT_EQ(FFactories.front().Created, 2);
    EXPECT_FALSE(Service.CreateExtension(fakeEditor, QStringLiteral("brush")));
}

TEST_F(ExtensionRegistry, AnEntryWithoutFactoryCannotCreate)
{
    // Registration accepts a null factory; the failure comes only when creation is attempted.
    Service.RegisterExtension(nullptr, QStringLiteral("c"), QStringLiteral("ghost"), 0, 0);
    EXPECT_THROW(Service.CreateExtension(nullptr, QStringLiteral("ghost")), EAssertionFailed);
}

// ---- the singleton of a kind ----

struct TSampleKind;
using TSampleService = TBitmapEditorExtensionService<TSampleKind>;

TEST(ExtensionService, OneRegistryPerKindUntilItIsReleased)
{
    // The registry for a kind type is created by the first Instance call, and the same object is
    // returned afterwards.
    TSampleService* first = TSampleService::Instance();
    EXPECT_EQ(TSampleService::Instance(), first);
    EXPECT_EQ(TSampleService::Assigned(), first);
    try {
        // Building another object of the same kind while one exists fails an assertion.
        TSampleService second;
        ADD_FAILURE() << "a second registry was made";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Assertion failure"));
    }
    TSampleService::ReleaseInstance();
    EXPECT_EQ(TSampleService::Assigned(), nullptr);
    // After release, Assigned is null and Instance makes a new registry. That one is released too,
    // so later tests start without one.
    EXPECT_NE(TSampleService::Instance(), nullptr);
    TSampleService::ReleaseInstance();
}

TEST(ExtensionService, AViewKeptPastTheRegistryReadsNoFreedMemory)
{
    TNamedFactory factory(QStringLiteral("f"));
    TSampleService::Instance()->RegisterExtension(&factory, QStringLiteral("c"), QStringLiteral("a"), 0, 0);
    // The view outlives the registry; after the release it enumerates as empty.
    const auto view = TSampleService::Instance()->GetExtensions();
    TSampleService::ReleaseInstance();
    EXPECT_EQ(IDs(view), QStringList{});
}

// ---- the settings section ----

class TSampleOptions : public TBitmapEditorExtensionOptions {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER Width)

public:
    // The test reads this value back from the store under the key Width after SaveSettings.
    int Width = 1;
};

class ExtensionSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the registry store at a file in a temporary directory before the services start,
        // so what the test reads back comes from there. TearDown undoes the steps in reverse.
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("registry.json"));
        FPreviousFile = SetRegistryFileName(FFile);
        PublishedProperties_Initialize();
        koConfigurationService_Initialize();
        SetConfigurationServiceRoot({}, QStringLiteral("\\Software\\Kestovar\\Atelier\\"));
    }
    void TearDown() override
    {
        koBitmapEditorExtension_Finalize();
        koConfigurationService_Finalize();
        SetRegistryFileName(FPreviousFile);
    }

    QTemporaryDir FDir;
    QString FFile;
    QString FPreviousFile;
};

TEST_F(ExtensionSettings, SettingsLiveInTheBitmapSectionAndTheSectionCanBeReRooted)
{
    // The section object is created once and returned on each call.
    EXPECT_EQ(BitmapEditorExtensionSettings(), BitmapEditorExtensionSettings());
    TSampleOptions options;
    options.Width = 7;
    BitmapEditorExtensionSettings()->SaveSettings(QStringLiteral("Pen"), &options);
    // With the default section, the value lands under the configured root plus Bitmap, then the
    // name passed to SaveSettings.
    EXPECT_EQ(TRegistryStore(FFile).ReadString(QStringLiteral("\\Software\\Kestovar\\Atelier\\Bitmap\\Pen"),
                                               QStringLiteral("Width")),
              QStringLiteral("7"));

    // Re-rooted to a section opened from the configuration service, the same save lands under that
    // path instead.
    SetBitmapEditorExtensionSettings(ConfigurationService()->OpenSection(QStringLiteral("Editors\\Bitmap")));
    options.Width = 9;
    BitmapEditorExtensionSettings()->SaveSettings(QStringLiteral("Pen"), &options);
    EXPECT_EQ(TRegistryStore(FFile).ReadString(QStringLiteral("\\Software\\Kestovar\\Atelier\\Editors\\Bitmap\\Pen"),
                                               QStringLiteral("Width")),
              QStringLiteral("9"));
    // Cleared, the section is "Bitmap" again.
    SetBitmapEditorExtensionSettings(nullptr);
    TSampleOptions loaded;
    BitmapEditorExtensionSettings()->LoadSettings(QStringLiteral("Pen"), &loaded);
    // Loading after clearing reads the first save, 7, not the 9 written under the re-rooted path.
    EXPECT_EQ(loaded.Width, 7);
}

} // namespace extension_test

#include "koBitmapEditorExtensionTest.moc"
