/*
 * Exercises resource items and their module with gtest: identity normalization, published
 * properties, subscriber notifications and update batching, parent and child rules, waiting
 * writes, name and language uniqueness, assignment, size caching, kept loaded bytes and the
 * on-demand stream. Each test builds a fresh TResourceModule or a loose item from the test kinds,
 * adds items through the AddTo helper, drives them with setters and batches, and checks either the
 * events a TRecorder collected or the resulting state. A test that replaces a global hook, such as
 * the application exception handler or the property inspector hook, keeps the previous one and
 * puts it back before it ends.
 */
#include "TestKinds.h"
#include "model/ItemPendingWrite.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <QThread>

#include <functional>

namespace {
// Creates an item of kind T with the given name and hands it to the module's item list; the
// returned pointer is only for driving and inspecting the item.
template <class T>
T* AddTo(TCustomResourceModule& module, const TResourceIdent& name)
{
    auto* item = new T(name);
    module.Items()->Add(item);
    return item;
}
} // namespace

// Named identifiers are upper-cased both on construction and by SetName, so "png" becomes PNG.
// Asking a named identifier for its integer throws EInvalidOperation. TextToResourceIdent("12")
// yields a numbered name, so NameInteger gives 12 and NameAsString gives "12".
TEST(ResourceItem, IdentityNormalizesNamedValues)
{
    TTestItem item(TResourceIdent("png"), TResourceIdent("logo"));
    EXPECT_EQ(item.ResourceType(), TResourceIdent("PNG"));
    EXPECT_EQ(item.Name(), TResourceIdent("LOGO"));
    EXPECT_FALSE(item.Modified()) << "construction is locked";
    EXPECT_THROW(item.NameInteger(), EInvalidOperation);
    EXPECT_THROW(item.ResourceTypeInteger(), EInvalidOperation);

    // The expected value keeps ß as one character, so this upper-casing maps character by
    // character and never lengthens a name.
    item.SetName(TResourceIdent("straße"));
    EXPECT_EQ(item.Name(), QString::fromUtf8("STRAßE")) << "upper-casing keeps the length";
    item.SetName(TextToResourceIdent("12"));
    EXPECT_TRUE(item.NameIsInteger());
    EXPECT_EQ(item.NameInteger(), 12);
    EXPECT_EQ(item.NameAsString(), "12");
    // A text type that has an ordinal, such as "icon", becomes that ordinal, RT_ICON. "avi" has
    // none, so it becomes the named type AVI, and its friendly name is that name.
    item.SetItemType("icon");
    EXPECT_EQ(item.ResourceTypeInteger(), RT_ICON);
    item.SetItemType("avi");
    EXPECT_EQ(item.ResourceType(), TResourceIdent("AVI"));
    EXPECT_EQ(item.FriendlyTypeName(), "AVI");
    // With the numbered name 12, LocalID and FriendlyName both report it as the text "12".
    EXPECT_EQ(item.LocalID()->Value(), "12");
    EXPECT_EQ(item.FriendlyName(), "12");
    // The code page follows from the language: 0x0419 gives 1251.
    item.SetLanguage(0x0419);
    EXPECT_EQ(item.CodePage(), 1251u);
}

// Properties are reached through Qt's meta-object system. ID and ItemType are published, and a
// default item's type reads as RCDATA. Language can be set through setProperty with a TLanguageID
// variant. MapPropertyName renames ItemType to Type and leaves Language as it is.
TEST(ResourceItem, PublishedProperties)
{
    TTestItem item(TResourceIdent("X"));
    const QMetaObject* mo = item.metaObject();
    EXPECT_GE(mo->indexOfProperty("ID"), 0);
    EXPECT_GE(mo->indexOfProperty("ItemType"), 0);
    EXPECT_EQ(item.property("ItemType").toString(), "RCDATA");
    item.setProperty("Language", QVariant::fromValue(TLanguageID(0x0409)));
    EXPECT_EQ(item.Language(), 0x0409);
    EXPECT_EQ(item.MapPropertyName("ItemType"), "Type");
    EXPECT_EQ(item.MapPropertyName("Language"), "Language");
}

// A second Subscribe of the same recorder still sends rnSubscribe, but the recorder is listed only
// once, so the second Unsubscribe sends nothing. Nested BeginUpdate calls hold every notification
// until the outermost EndUpdate, which then sends one rnChanging and one rnChanged for all three
// setters.
TEST(ResourceItem, SubscribersHearOnceAndInOrder)
{
    TTestItem item(TResourceIdent("X"));
    TRecorder a;
    item.Subscribe(&a);
    item.Subscribe(&a);
    EXPECT_EQ(a.Count(rnSubscribe), 2) << "told twice, listed once";

    item.BeginUpdate();
    item.BeginUpdate();
    item.SetLanguage(1);
    item.SetVersion(2);
    item.SetCharacteristics(3);
    item.EndUpdate();
    // The inner EndUpdate leaves one level open, so nothing has been sent yet.
    EXPECT_EQ(a.Count(rnChanged), 0);
    item.EndUpdate();
    EXPECT_EQ(a.Count(rnChanging), 1);
    EXPECT_EQ(a.Count(rnChanged), 1);
    EXPECT_TRUE(item.Modified());

    item.Unsubscribe(&a);
    item.Unsubscribe(&a);
    EXPECT_EQ(a.Count(rnUnsubscribe), 1);
    // The begin and end calls are balanced by now, so a further EndUpdate, or an UnlockUpdate with
    // no LockUpdate, is unmatched and throws EAssertionFailed.
    EXPECT_THROW(item.EndUpdate(), EAssertionFailed);
    EXPECT_THROW(item.UnlockUpdate(), EAssertionFailed);
}

// A change made under LockUpdate is stored, but it neither notifies subscribers nor sets Modified.
TEST(ResourceItem, LockedChangesAreSilent)
{
    TTestItem item(TResourceIdent("X"));
    TRecorder a;
    item.Subscribe(&a);
    // Drops the rnSubscribe event, so the check below sees only what the locked change sends.
    a.Events.clear();
    item.LockUpdate();
    item.SetLanguage(7);
    item.UnlockUpdate();
    EXPECT_EQ(item.Language(), 7);
    EXPECT_FALSE(item.Modified());
    EXPECT_TRUE(a.Events.empty());
    item.Unsubscribe(&a);
}

// A default item named X has language 0 and type RT_RCDATA. Setting those same values again sends
// no notification, and neither does the lower-case "x", which normalizes to X.
TEST(ResourceItem, SettingTheSameValueSendsNothing)
{
    TTestItem item(TResourceIdent("X"));
    TRecorder a;
    item.Subscribe(&a);
    a.Events.clear();
    item.SetLanguage(0);
    item.SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    item.SetName(TResourceIdent("x"));
    EXPECT_TRUE(a.Events.empty());
    item.Unsubscribe(&a);
}

// When an application exception handler is installed, an exception thrown by one subscriber goes
// to that handler and the remaining subscribers are still told. With no handler, the exception
// reaches whoever called the setter.
TEST(ResourceItem, SubscriberExceptionsGoToTheApplicationHandler)
{
    TTestItem item(TResourceIdent("X"));
    TRecorder failing, second;
    failing.OnNotify = [](TCustomResourceItem*, TResourceItemNotification n) {
        if (n == rnChanged) throw Exception("subscriber failed");
    };
    item.Subscribe(&failing);
    item.Subscribe(&second);

    int handled = 0;
    // Keeps the previous handler so that it can be put back at the end of the test.
    auto previous = SetApplicationExceptionHandler([&](std::exception_ptr) { ++handled; });
    item.SetLanguage(9);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(second.Count(rnChanged), 1) << "the others are still told";

    // With the handler cleared, the failing subscriber's throw escapes SetLanguage.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_THROW(item.SetLanguage(10), Exception);
    SetApplicationExceptionHandler(previous);
    item.Unsubscribe(&failing);
    item.Unsubscribe(&second);
}

TEST(ResourceItem, SubscriberThatLeavesWhileBeingToldDoesNotDerailTheWalk)
{
    TTestItem item(TResourceIdent("X"));
    TRecorder a, b, c;
    a.OnNotify = [&](TCustomResourceItem*, TResourceItemNotification n) {
        // a removes itself from the subscriber list while the notification loop is still walking
        // that list.
        if (n == rnChanged) item.Unsubscribe(&a);
    };
    item.Subscribe(&a);
    item.Subscribe(&b);
    item.Subscribe(&c);
    item.SetLanguage(1);
    // a left during the walk: the walk by index then skips b, as the list cannot know.
    EXPECT_EQ(c.Count(rnChanged), 1);
    item.Unsubscribe(&b);
    item.Unsubscribe(&c);
}

// Setting a child's parent sends chAdded to that parent, and from then on the child reports its
// root's ID. A later change on the child reaches the parent as chChanging followed by chChanged,
// and the parent's own subscribers hear one rnChanged.
TEST(ResourceItem, ChildChangeReportsToParent)
{
    TResourceModule module;
    auto* parent = AddTo<TTestParent>(module, Ord(1));
    auto* child = AddTo<TTestChild>(module, Ord(1));
    child->SetParent(parent);
    EXPECT_EQ(parent->ChildNotifications.back().second, chAdded);
    EXPECT_EQ(child->ID(), parent->ID()) << "a child answers its root's identifier";

    TRecorder parentRecorder;
    parent->Subscribe(&parentRecorder);
    parent->ChildNotifications.clear();
    parentRecorder.Events.clear();
    child->SetLanguage(5);
    ASSERT_EQ(parent->ChildNotifications.size(), 2u);
    EXPECT_EQ(parent->ChildNotifications[0].second, chChanging);
    EXPECT_EQ(parent->ChildNotifications[1].second, chChanged);
    EXPECT_EQ(parentRecorder.Count(rnChanged), 1);
    parent->Unsubscribe(&parentRecorder);
}

// A write an editor leaves with an item runs once, before the item's data or its parent's is read or changed
// (moving the item changes both parents), and is not run from another thread.
TEST(ResourceItem, AWaitingWriteRunsBeforeTheItemOrItsParentIsRead)
{
    // Each case builds a fresh module with two parents and a child that holds a waiting write. It
    // then reads one item with DataBytes and counts how often the write ran. Runs is the count
    // expected right after that first read.
    const struct {
        const char* Name;
        bool ReadParent;  // the parent read, else the child
        bool MoveChild;   // the child moved to the other parent first
        bool ReadOther;   // with MoveChild: the other parent read
        bool OnWorker;    // read from another thread
        bool Forget;      // the write forgotten (an empty write) before the read
        int Runs;
    } cases[] = {
        {"the item read", false, false, false, false, false, 1},
        {"its parent read", true, false, false, false, false, 1},
        {"moved to another parent, which is read", true, true, true, false, false, 1},
        {"read on a worker", true, false, false, true, false, 0},
        {"forgotten", true, false, false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceModule module;
        auto* parent = AddTo<TTestParent>(module, Ord(1));
        auto* other = AddTo<TTestParent>(module, Ord(2));
        auto* child = AddTo<TTestChild>(module, Ord(1));
        child->SetParent(parent);
        int runs = 0;
        // Leaves a write with the child that counts its own runs.
        SetItemPendingWrite(child, [&runs] { ++runs; });
        // Replacing the write with an empty function leaves nothing to run.
        if (c.Forget) SetItemPendingWrite(child, {});
        if (c.MoveChild) child->SetParent(other);
        // Chooses the item to read: the child, its current parent, or the other parent it was
        // moved to.
        TCustomResourceItem* read = c.ReadParent ? static_cast<TCustomResourceItem*>(c.ReadOther ? other : parent) : child;
        if (c.OnWorker) {
            // A read from a worker thread must not trigger the write, so these cases expect 0
            // runs.
            std::unique_ptr<QThread> worker(QThread::create([read] { read->DataBytes(); }));
            worker->start();
            worker->wait();
        } else {
            read->DataBytes();
        }
        EXPECT_EQ(runs, c.Runs);
        // Everything read on the window's thread: the write has run once, unless forgotten.
        read->DataBytes();
        parent->DataBytes();
        other->DataBytes();
        // Reading every item again still leaves the write run at most once in total.
        EXPECT_EQ(runs, c.Forget ? 0 : 1);
    }
}

// Only kinds that take a parent accept one. A plain item throws and is left with no parent. A
// TOtherChild is refused by a TTestParent with the message checked below but accepted by a group.
// Setting the parent back to nullptr leaves the group with no items.
TEST(ResourceItem, ParentRules)
{
    TResourceModule module;
    auto* parent = AddTo<TTestParent>(module, Ord(1));
    auto* group = AddTo<TTestGroup>(module, Ord(2));
    auto* item = AddTo<TTestItem>(module, Ord(3));
    auto* other = AddTo<TOtherChild>(module, Ord(4));

    EXPECT_THROW(item->SetParent(parent), Exception);
    EXPECT_EQ(item->Parent(), nullptr);
    try {
        other->SetParent(parent);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid resource item parent");
    }
    EXPECT_EQ(other->Parent(), nullptr);
    // A refused child is not added to the parent's items either.
    EXPECT_FALSE(parent->HasItems());
    other->SetParent(group);
    EXPECT_EQ(other->Parent(), group) << "a group accepts any kind that takes a parent";
    other->SetParent(nullptr);
    EXPECT_FALSE(group->HasItems());
}

// Removing a parent from the module sends its subscribers rnRemoved and rnUnsubscribe. Its
// children are detached but stay in the module, so the list still holds 2 items.
TEST(ResourceItem, DestroyingAParentLeavesChildrenInTheModule)
{
    TResourceModule module;
    auto* parent = AddTo<TTestParent>(module, Ord(1));
    auto* first = AddTo<TTestChild>(module, Ord(1));
    auto* second = AddTo<TTestChild>(module, Ord(2));
    first->SetParent(parent);
    second->SetParent(parent);
    TRecorder recorder;
    parent->Subscribe(&recorder);
    module.Items()->Remove(parent);
    EXPECT_EQ(recorder.Count(rnRemoved), 1);
    EXPECT_EQ(recorder.Count(rnUnsubscribe), 1);
    EXPECT_EQ(module.Items()->Count(), 2);
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_EQ(second->Parent(), nullptr);
}

// DeleteResourceItem removes the given member and also removes its group when that member was the
// group's only one. A parent that is not a group stays, even when left with no children.
TEST(ResourceItem, DeletingTheLastMemberOfAGroupDeletesTheGroup)
{
    struct TCase {
        const char* Name;
        bool Group;     // the parent is a group (an icon group), not another kind of parent
        int Members;    // children of the parent before the delete
        bool ParentGoes;
    };
    for (const TCase c : {TCase{"last member of a group", true, 1, true},
                          TCase{"one of two members", true, 2, false},
                          TCase{"last child of a parent that is no group", false, 1, false}}) {
        TResourceModule module;
        TCustomResourceItem* parent = c.Group ? static_cast<TCustomResourceItem*>(AddTo<TTestGroup>(module, Ord(1)))
                                              : AddTo<TTestParent>(module, Ord(1));
        // An unrelated item keeps the module from becoming empty; it is the leading 1 in the count
        // below.
        AddTo<TTestItem>(module, Ord(9));
        std::vector<TCustomResourceItem*> members;
        for (int i = 0; i < c.Members; ++i) {
            members.push_back(AddTo<TTestChild>(module, Ord(uint16_t(i + 1))));
            members.back()->SetParent(parent);
        }
        // Clears Modified so that the check at the end shows the delete sets it.
        module.SetModified(false);
        TRecorder recorder;
        module.Subscribe(&recorder);
        recorder.Events.clear();
        DeleteResourceItem(members.front());

        // Worked count: one unrelated item, plus Members, minus the deleted member, plus the
        // parent if it stays. For "one of two members" that is 1 + 2 - 1 + 1 = 3.
        EXPECT_EQ(module.Items()->Count(), 1 + c.Members - 1 + (c.ParentGoes ? 0 : 1)) << c.Name;
        EXPECT_EQ(module.Items()->Contains(parent), !c.ParentGoes) << c.Name;
        // One step: the module's batch holds the removals, and its subscribers hear each item go.
        std::vector<std::pair<TCustomResourceItem*, TResourceItemNotification>> expected = {{nullptr, rnChanging}};
        // The batch's rnChanging and rnChanged carry nullptr as the item; the removals between
        // them name each item.
        expected.emplace_back(members.front(), rnRemoved);
        if (c.ParentGoes) expected.emplace_back(parent, rnRemoved);
        expected.emplace_back(nullptr, rnChanged);
        EXPECT_EQ(recorder.Events, expected) << c.Name;
        EXPECT_TRUE(module.Modified()) << c.Name;
        module.Unsubscribe(&recorder);
    }
}

// Moving a child within a group reorders the items, but names follow position. After the first
// child moves to index 1, the items at indexes 0, 1 and 2 carry ordinals 1, 2 and 3 again, so the
// moved child is now named 2.
TEST(ResourceItem, MovingChildrenKeepsNamesInPositionOrder)
{
    TResourceModule module;
    auto* group = AddTo<TTestGroup>(module, Ord(1));
    std::vector<TCustomResourceItem*> children;
    for (uint16_t i = 1; i <= 3; ++i) {
        children.push_back(AddTo<TTestChild>(module, Ord(i)));
        children.back()->SetParent(group);
    }
    group->Items()->Move(0, 1);
    EXPECT_EQ(group->Items()->Items(0), children[1]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group->Items()->Items(i)->Name(), Ord(uint16_t(i + 1)));
}

TEST(ResourceItem, UniqueIdentifier)
{
    TResourceModule module;
    for (uint16_t n : {1, 2, 4}) AddTo<TTestItem>(module, Ord(n));
    // This item is of type OTHER, so the default type is left with a gap at 3.
    module.Items()->Add(new TTestItem(TResourceIdent("OTHER"), Ord(3)));
    // A named item adds no number to the count.
    AddTo<TTestItem>(module, TResourceIdent("NAMED"));
    auto* fresh = new TTestItem(TResourceIdent("NEW"));
    module.Items()->Add(fresh);
    // The module's own numbering goes on: the first free number above its highest resource's, whatever
    // its type, not the gap at 3.
    EXPECT_EQ(fresh->GetUniqueIdentifier(), 5);
    // InitializeNewItem gives the fresh item that number as its name.
    fresh->InitializeNewItem();
    EXPECT_EQ(fresh->Name(), Ord(5));

    // An item outside any module starts numbering at 1.
    TTestItem loose(TResourceIdent("LOOSE"));
    EXPECT_EQ(loose.GetUniqueIdentifier(), 1);
}

// Names are compared after normalization and regardless of language, so renaming A to "b" clashes
// with B even though B has another language. The refused rename leaves A's name. Names held by
// another type do not count, and an item outside a module is never checked.
TEST(ResourceItem, DuplicateNamesAreRefusedWithinAType)
{
    TResourceModule module;
    auto* a = AddTo<TTestItem>(module, TResourceIdent("A"));
    auto* b = AddTo<TTestItem>(module, TResourceIdent("B"));
    b->SetLanguage(0x0407);
    try {
        a->SetName(TResourceIdent("b"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "An item with the specified name already exist.");
    }
    EXPECT_EQ(a->Name(), TResourceIdent("A"));

    module.Items()->Add(new TTestItem(TResourceIdent("OTHERTYPE"), TResourceIdent("C")));
    a->SetName(TResourceIdent("C"));
    EXPECT_EQ(a->Name(), TResourceIdent("C")) << "other types do not count";

    TTestItem loose(TResourceIdent("B"));
    loose.SetName(TResourceIdent("A"));
    EXPECT_EQ(loose.Name(), TResourceIdent("A"));
}

TEST(ResourceItem, ALanguageOrTypeThatWouldRepeatAnotherResourceIsRefused)
{
    // Every file format holds one resource per type, name and language: a save would drop one of two.
    TResourceModule module;
    auto* english = AddTo<TTestItem>(module, TResourceIdent("GOTO"));
    english->SetLanguage(0x0409);
    auto* german = AddTo<TTestItem>(module, TResourceIdent("GOTO"));
    german->SetLanguage(0x0407);
    auto* other = new TTestItem(TResourceIdent("PNG"), TResourceIdent("GOTO"));
    module.Items()->Add(other);
    other->SetLanguage(0x0409);
    // Clears Modified so that the refused change can be seen to leave it false.
    german->SetModified(false);

    try {
        german->SetLanguage(0x0409);
        FAIL() << "a second English GOTO";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A RCDATA resource named GOTO in English (United States) already exists"));
    }
    EXPECT_EQ(german->Language(), 0x0407) << "the refused value is not stored";
    EXPECT_FALSE(german->Modified());
    try {
        // other is PNG, GOTO, 0x0409. Changing its type to RCDATA would repeat english's RCDATA,
        // GOTO, 0x0409.
        other->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
        FAIL() << "a type change that repeats a resource";
    } catch (const Exception&) {
    }
    EXPECT_EQ(other->ResourceType(), TResourceIdent("PNG"));

    // What a file can hold side by side goes through.
    german->SetLanguage(0x040C);
    EXPECT_EQ(german->Language(), 0x040C);
    // With german moved to 0x040C, 0x0407 is free for RCDATA. Moving other there first is what
    // lets its type change go through.
    other->SetLanguage(0x0407);
    other->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    EXPECT_EQ(other->ResourceType(), TResourceIdent::FromOrdinal(RT_RCDATA));

    // Readers meet repeated resources and settle them themselves; items outside a module and internal
    // items are never compared.
    module.BeforeLoad();
    german->SetLanguage(0x0409);
    EXPECT_EQ(german->Language(), 0x0409);
    module.AfterLoad();
    TTestItem loose(TResourceIdent("GOTO"));
    loose.SetLanguage(0x0409);
    auto* internal = new TSymbolsLikeInternal();
    module.Items()->Add(internal);
    auto* internalTwin = new TSymbolsLikeInternal();
    module.Items()->Add(internalTwin);
    internalTwin->SetLanguage(0x0409);
    internal->SetLanguage(0x0409);
    EXPECT_EQ(internal->Language(), 0x0409);
}

TEST(ResourceItem, ACopyTakesItsSourcesLanguageUntilGivenItsOwn)
{
    // Cloning a variant assigns the source into a new item of the same name, then picks a free language.
    TResourceModule module;
    auto* source = AddTo<TTestItem>(module, TResourceIdent("GOTO"));
    source->SetLanguage(0x0409);
    source->SetData("dialog");
    auto* copy = AddTo<TTestItem>(module, TResourceIdent("GOTO"));
    copy->SetLanguage(0x0407);
    // Assign copies data and language without the repeat check refusing it, even though copy then
    // matches source in type, name and language. The following SetLanguage to a free language is
    // accepted.
    copy->Assign(source);
    EXPECT_EQ(copy->Data, "dialog");
    EXPECT_EQ(copy->Language(), 0x0409);
    copy->SetLanguage(0x040C);
    EXPECT_EQ(copy->Language(), 0x040C);
}

namespace {
// A kind whose GetHidden returns true; it shows that hidden items are left out of the name clash
// check.
class THiddenItem : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(THiddenItem, TTestItem)

public:
    using TTestItem::TTestItem;

protected:
    bool GetHidden() const override { return true; }
};
} // namespace

TEST(ResourceItem, HiddenItemsDoNotBlockANameItUses)
{
    TResourceModule module;
    AddTo<THiddenItem>(module, TResourceIdent("SECRET"));
    auto* item = AddTo<TTestItem>(module, TResourceIdent("A"));
    item->SetName(TResourceIdent("SECRET"));
    EXPECT_EQ(item->Name(), TResourceIdent("SECRET"));
}

// Size encodes the item once and caches the result, and Saves counts the encodings. A second Size
// call therefore encodes nothing. SetData drops the cache, so the next Size encodes again. An
// export-only kind reports size 0 and throws EInvalidOperation from SaveToStream and
// LoadFromFileStream.
TEST(ResourceItem, SizeIsMeasuredAgainAfterAChange)
{
    TTestItem item(TResourceIdent("X"));
    // Data written straight into the field, with no setter, is measured on the first Size call.
    item.Data = "abc";
    EXPECT_EQ(item.Size(), 3);
    EXPECT_EQ(item.Size(), 3);
    EXPECT_EQ(item.Saves, 1) << "the size is cached";
    item.SetData("abcdef");
    EXPECT_EQ(item.Size(), 6);
    EXPECT_EQ(item.Saves, 2);

    TExportOnlyItem exportOnly(TResourceIdent("E"));
    EXPECT_EQ(exportOnly.Size(), 0);
    TMemoryStream stream;
    EXPECT_THROW(exportOnly.SaveToStream(stream), EInvalidOperation);
    EXPECT_THROW(exportOnly.LoadFromFileStream(stream), EInvalidOperation);
}

// Assign copies the header fields (type, language, version and memory flags) and the data, but
// never the name. The size then follows the copied 7-byte "payload".
TEST(ResourceItem, AssignCopiesHeaderAndData)
{
    TTestItem source(TResourceIdent("SRC"));
    source.SetData("payload");
    source.SetLanguage(0x0409);
    source.SetVersion(11);
    source.SetMemoryFlags(0x1030);
    TTestItem dest(TResourceIdent("PNG"), TResourceIdent("DST"));
    dest.Assign(&source);
    EXPECT_EQ(dest.Data, "payload");
    EXPECT_EQ(dest.ResourceType(), source.ResourceType());
    EXPECT_EQ(dest.Language(), 0x0409);
    EXPECT_EQ(dest.Version(), 11u);
    EXPECT_EQ(dest.MemoryFlags(), 0x1030);
    EXPECT_EQ(dest.Name(), TResourceIdent("DST")) << "names are never copied";
    EXPECT_EQ(dest.Size(), 7);

    // A kind that exports only can give its file to a kind that imports.
    TExportOnlyItem exporter(TResourceIdent("E"));
    TTestItem importer(TResourceIdent("I"));
    importer.Assign(&exporter);
    EXPECT_EQ(importer.Data, "file");
}

// An Assign that cannot be done throws EConvertError before the destination is touched, so its
// language stays 3. AssignTo into an item of another type throws EConvertError, and so does Assign
// from nullptr.
TEST(ResourceItem, RefusedAssignLeavesTheDestinationAsItWas)
{
    TExportOnlyItem source(TResourceIdent("S"));
    TExportOnlyItem dest(TResourceIdent("D"));
    dest.SetLanguage(3);
    try {
        dest.Assign(&source);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TExportOnlyItem to a TExportOnlyItem");
    }
    EXPECT_EQ(dest.Language(), 3);

    TTestItem item(TResourceIdent("X"));
    TTestItem otherType(TResourceIdent("PNG"), TResourceIdent("Y"));
    EXPECT_THROW(item.AssignTo(&otherType), EConvertError);
    EXPECT_THROW(item.Assign(nullptr), EConvertError);
}

// EnumerateItems calls the callback for the parent and its three children, 4 visits in all, and
// returns true when the walk runs to the end. It returns false when the callback clears its
// continue flag, which here happens on the second visit, or when no callback is given.
TEST(ResourceItem, EnumerateVisitsChildrenUntilStopped)
{
    TResourceModule module;
    auto* parent = AddTo<TTestParent>(module, Ord(1));
    for (uint16_t i = 1; i <= 3; ++i) AddTo<TTestChild>(module, Ord(i))->SetParent(parent);
    std::vector<TCustomResourceItem*> seen;
    EXPECT_TRUE(parent->EnumerateItems(nullptr, [&](TCustomResourceItem* item, QObject*, void*, bool&) {
        seen.push_back(item);
    }));
    EXPECT_EQ(seen.size(), 4u);
    seen.clear();
    EXPECT_FALSE(parent->EnumerateItems(nullptr, [&](TCustomResourceItem* item, QObject*, void*, bool& cont) {
        seen.push_back(item);
        cont = seen.size() < 2;
    }));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(parent->EnumerateItems(nullptr, nullptr));
    // The module visits children from the list and from their parent.
    int visits = 0;
    module.EnumerateItems(nullptr, [&](TCustomResourceItem*, QObject*, void*, bool&) { ++visits; });
    // Worked count: the 4 items in the module's list, plus the 3 children reached again through
    // their parent, gives 7.
    EXPECT_EQ(visits, 7);
}

// The on-demand stream encodes the item only when its bytes are first looked at. SetPosition and
// Position encode nothing. The signature match encodes once, and Size and Position afterwards
// reuse those bytes. An item of a kind without data gives an empty stream.
TEST(ResourceItem, OnDemandStreamFetchesOnFirstLook)
{
    TTestItem item(TResourceIdent("X"));
    item.Data = "BMdata";
    TResourceItemOnDemandStream stream(&item);
    // The rewinds of the factories asked in turn, before any of them reads.
    stream.SetPosition(0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(item.Saves, 0);
    EXPECT_TRUE(MatchSignature(&stream, "BM", {}, 0));
    EXPECT_EQ(item.Saves, 1);
    EXPECT_EQ(stream.Size(), 6);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(item.Saves, 1);

    TExportOnlyItem noData(TResourceIdent("N"));
    TResourceItemOnDemandStream empty(&noData);
    EXPECT_EQ(empty.Size(), 0) << "a kind without data offers an empty stream";
}

// An item read from a file keeps the bytes it was read with and everything that saves or measures it takes
// them, untouched, while nothing about the item changes.
TEST(ResourceItem, KeptBytesServeEveryReaderOfTheData)
{
    TCanonicalItem item(TResourceIdent("X"));
    TBytesStream read(QByteArray("as read"));
    item.LoadFromStream(read, read.Size());
    // Keeps the bytes as read from the file. While they are kept, saving, DataBytes, Size, the
    // on-demand stream and Assign all take them, so Saves stays 0.
    item.KeepLoadedData("as read");
    ASSERT_TRUE(item.HasLoadedData());

    TMemoryStream saved;
    item.SaveDataToStream(saved);
    EXPECT_EQ(saved.ToByteArray(), "as read");
    EXPECT_EQ(item.DataBytes(), "as read");
    EXPECT_EQ(item.Size(), 7);
    TResourceItemOnDemandStream onDemand(&item);
    EXPECT_EQ(onDemand.ReadBytes(100), "as read");
    TCanonicalItem copy(TResourceIdent("Y"));
    copy.Assign(&item);
    EXPECT_EQ(copy.Data, "as read");
    EXPECT_EQ(item.Saves, 0) << "nothing was encoded anew";
    EXPECT_TRUE(item.HasLoadedData()) << "looking at the data is no change";
}

// The stream that kinds and editors are asked about looks at the item's kept bytes where they lie (a big
// picture is not copied to be looked at); whatever is written to the stream goes into its own copy, never
// into the item's bytes.
TEST(ResourceItem, OnDemandStreamSharesKeptBytesAndWritesToACopy)
{
    TCanonicalItem item(TResourceIdent("X"));
    TBytesStream read(QByteArray("as read"));
    item.LoadFromStream(read, read.Size());
    item.KeepLoadedData("as read");
    // kept shares the item's buffer; the stream's Memory pointer is compared against it to show
    // that looking at the bytes made no copy.
    const QByteArray kept = item.DataBytes();
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "written past its end" : "written over its bytes");
        TResourceItemOnDemandStream onDemand(&item);
        ASSERT_EQ(onDemand.Size(), 7);
        EXPECT_EQ(onDemand.Memory(), reinterpret_cast<const uint8_t*>(kept.constData())) << "the bytes were copied";
        // Writing "XY" at 7 extends the stream to "as readXY", and writing it at 0 gives "XY
        // read". Either way the item's bytes and kept are unchanged, so the write went into the
        // stream's own copy.
        onDemand.SetPosition(grow ? 7 : 0);
        onDemand.WriteBytes("XY");
        onDemand.SetPosition(0);
        EXPECT_EQ(onDemand.ReadBytes(100), grow ? QByteArray("as readXY") : QByteArray("XY read"));
        EXPECT_EQ(item.DataBytes(), "as read");
        EXPECT_EQ(kept, "as read");
    }
}

// Once an item changes in any way but its name, the bytes it was read with are gone: a save encodes it
// anew and never writes stale bytes. A new name alone is no change of the data. A child's change is a
// change of its parent's data.
TEST(ResourceItem, AnyChangeDropsTheKeptBytes)
{
    // Each case starts from an item whose kept bytes are "as read", applies one change and checks
    // whether the bytes survive; Kept defaults to false. Saving then gives either the kept bytes
    // or a fresh encoding of Data, and Size always matches what was saved.
    struct Case {
        const char* Name;
        std::function<void(TCanonicalItem&)> Change;
        bool Kept = false;
    } cases[] = {
        {"a new name", [](TCanonicalItem& i) { i.SetName(TResourceIdent("OTHER")); }, true},
        {"a new number", [](TCanonicalItem& i) { i.SetNameInteger(7); }, true},
        {"a rename in a batch of the name",
         [](TCanonicalItem& i) {
             // BeginNameUpdate opens a batch for a rename alone, so the kept bytes survive it. New
             // data set inside the same kind of batch still drops them.
             i.BeginNameUpdate();
             i.SetName(TResourceIdent("OTHER"));
             i.EndUpdate();
         },
         true},
        {"a rename and new data in one batch",
         [](TCanonicalItem& i) {
             i.BeginUpdate();
             i.SetName(TResourceIdent("OTHER"));
             i.SetData("new data");
             i.EndUpdate();
         }},
        {"new data in a batch of the name",
         [](TCanonicalItem& i) {
             i.BeginNameUpdate();
             i.SetData("new data");
             i.EndUpdate();
         }},
        {"a header property", [](TCanonicalItem& i) { i.SetLanguage(0x0407); }},
        {"the kind's own setter", [](TCanonicalItem& i) { i.SetData("new data"); }},
        {"a change while locked",
         [](TCanonicalItem& i) {
             i.LockUpdate();
             i.SetData("new data");
             i.UnlockUpdate();
         }},
        {"a change reported directly",
         [](TCanonicalItem& i) {
             // Setting the field directly and then calling Changed counts as a change too.
             i.Data = "new data";
             i.Changed();
         }},
        {"an empty change batch",
         [](TCanonicalItem& i) {
             // Even an empty BeginUpdate and EndUpdate pair drops the kept bytes.
             i.BeginUpdate();
             i.EndUpdate();
         }},
        {"a state put back as data (undo, a binary edit)",
         [](TCanonicalItem& i) {
             // Loading bytes into the item drops the kept ones, just as an edit would.
             TBytesStream earlier(QByteArray("new data"));
             i.LoadFromStream(earlier, earlier.Size());
         }},
        {"an assignment",
         [](TCanonicalItem& i) {
             TCanonicalItem other(TResourceIdent("O"));
             other.Data = "new data";
             i.Assign(&other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCanonicalItem item(TResourceIdent("X"));
        item.Data = "as read";
        item.KeepLoadedData("as read");
        c.Change(item);
        EXPECT_EQ(item.HasLoadedData(), c.Kept);
        TMemoryStream saved;
        item.SaveDataToStream(saved);
        // A fresh save of TCanonicalItem writes its Data upper-cased, so "new data" is saved as
        // "NEW DATA".
        EXPECT_EQ(saved.ToByteArray(), c.Kept ? QByteArray("as read") : item.Data.toUpper());
        EXPECT_EQ(item.Size(), int(saved.Size()));
    }

    TCustomResourceModule module;
    auto* parent = AddTo<TTestGroup>(module, TResourceIdent("P"));
    auto* child = AddTo<TTestChild>(module, Ord(1));
    child->SetParent(parent);
    parent->KeepLoadedData("parent as read");
    child->KeepLoadedData("child as read");
    // The parent's bytes cover its children, so a child's rename drops them even under a lock,
    // while the child's own bytes survive.
    child->LockUpdate();
    child->SetNameInteger(2);
    child->UnlockUpdate();
    EXPECT_TRUE(child->HasLoadedData()) << "its own bytes hold no name";
    EXPECT_FALSE(parent->HasLoadedData()) << "a locked rename of a child, as the numbering before a save";
    // Keeps the bytes again so that the next check shows the effect of adding a child alone.
    parent->KeepLoadedData("parent as read");
    AddTo<TTestChild>(module, Ord(3))->SetParent(parent);
    EXPECT_FALSE(parent->HasLoadedData()) << "a child added";
}

// GetItemPropertyInspector returns nullptr when no hook is set. Once a hook is set, it is called
// with the item. The previous hook is put back at the end of the test.
TEST(ResourceItem, PropertyInspectorHook)
{
    TTestItem item(TResourceIdent("X"));
    EXPECT_EQ(GetItemPropertyInspector(&item), nullptr);
    TCustomResourceItem* asked = nullptr;
    auto previous = SetItemPropertyInspectorHook([&](TCustomResourceItem* i) -> IAtelierPropertyInspector* {
        asked = i;
        return nullptr;
    });
    GetItemPropertyInspector(&item);
    EXPECT_EQ(asked, &item);
    SetItemPropertyInspectorHook(previous);
}

// An owning TResourceItemList takes items by smart pointer or by raw pointer and lists each item
// once, so adding a again leaves the count at 1. Extract hands an item back without freeing it,
// after which keep holds b, and returns nullptr for an item that is not listed. An index out of
// range throws EListError, an unmatched EndUpdate throws EAssertionFailed, and the enumerator
// yields a only.
TEST(ResourceItemList, OwningListFreesAndExtractHandsBack)
{
    TResourceItemList list(nullptr, true);
    TResourceItemPtr owned(new TTestItem(TResourceIdent("A")));
    auto* a = owned.get();
    list.Add(std::move(owned));
    list.Add(a);
    EXPECT_EQ(list.Count(), 1);
    auto* b = new TTestItem(TResourceIdent("B"));
    list.Add(b);
    EXPECT_EQ(list.Extract(b), b);
    EXPECT_EQ(list.Extract(b), nullptr);
    TResourceItemPtr keep(b);
    EXPECT_EQ(list.IndexOf(a), 0);
    EXPECT_THROW(list.Items(5), EListError);
    EXPECT_THROW(list.EndUpdate(), EAssertionFailed);
    auto e = list.GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetCurrent(), a);
    EXPECT_FALSE(e->MoveNext());
}

#include "koResourcesItemTest.moc"
