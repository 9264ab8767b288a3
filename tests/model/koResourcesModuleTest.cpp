/*
 * Tests for TResourceModule: batched updates and the notifications a TRecorder hears, item
 * ownership through Items(), Find by type, name and language (also while loading), group merging
 * and sorting at AfterLoad, Clear and destruction. A fixture registers a line-based reader and
 * writer with the filer registry, so LoadFromFile, LoadFromStream and SaveToFile run against real
 * files in a temporary directory. Those runs cover failed saves and the silent renumbering of
 * children before a save. Later tests cover default symbols loaded on demand, identifier counters,
 * and Modified being taken back when a removed item returns. Loading always follows the same
 * order: BeforeLoad, add items, then AfterLoad, which clears msLoading and Modified.
 */
#include "TestKinds.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ResourceModule, BatchesMarkModifiedAndReachSubscribersOnce)
{
    TResourceModule module;
    TRecorder recorder;
    module.Subscribe(&recorder);
    // A null subscriber is ignored, so the count of rnSubscribe stays at one.
    module.Subscribe(nullptr);
    EXPECT_EQ(recorder.Count(rnSubscribe), 1);
    // An empty batch still marks the module modified and yields exactly one rnChanging and one
    // rnChanged.
    module.BeginUpdate();
    module.EndUpdate();
    EXPECT_TRUE(module.Modified());
    EXPECT_EQ(recorder.Count(rnChanging), 1);
    EXPECT_EQ(recorder.Count(rnChanged), 1);
    // The rnChanged that ends a batch names no item, because it stands for everything changed in
    // the batch.
    EXPECT_EQ(recorder.Events.back().first, nullptr);
    // EndUpdate without a matching BeginUpdate is an assertion failure, not a silent no-op.
    EXPECT_THROW(module.EndUpdate(), EAssertionFailed);
    // recorder is declared after module and so is destroyed first; it must leave now, or the
    // module's destructor would send it rnUnsubscribe (see DestructionTellsSubscribersAndItems).
    module.Unsubscribe(&recorder);
}

TEST(ResourceModule, ItemChangesInsideABatchAreFoldedIntoItsEnd)
{
    TResourceModule module;
    auto* item = new TTestItem(Ord(1));
    module.Items()->Add(item);
    // Adding the item marked the module; clearing the mark lets the check below see only the
    // effect of SetLanguage.
    module.SetModified(false);
    TRecorder recorder;
    module.Subscribe(&recorder);
    recorder.Events.clear();

    // Outside a batch, one item change reaches the subscriber as two events, the second an
    // rnChanged that carries the item itself.
    item->SetLanguage(1);
    ASSERT_EQ(recorder.Events.size(), 2u);
    EXPECT_EQ(recorder.Events[1], std::make_pair(static_cast<TCustomResourceItem*>(item), rnChanged));
    EXPECT_TRUE(module.Modified());

    recorder.Events.clear();
    // Inside a batch, the two language changes produce no events of their own; only the batch's
    // end is heard, as a single pair.
    module.BeginUpdate();
    item->SetLanguage(2);
    item->SetLanguage(3);
    module.EndUpdate();
    ASSERT_EQ(recorder.Events.size(), 2u);
    EXPECT_EQ(recorder.Events[1], std::make_pair(static_cast<TCustomResourceItem*>(nullptr), rnChanged));
    module.Unsubscribe(&recorder);
}

TEST(ResourceModule, AddingAndRemovingItemsIsOneOperation)
{
    TResourceModule module;
    TRecorder recorder;
    module.Subscribe(&recorder);
    auto* item = new TTestItem(Ord(1));
    // SetModule on a free item adds it to Items() and raises rnAdded, the same as Items()->Add.
    item->SetModule(&module);
    EXPECT_TRUE(module.Items()->Contains(item));
    EXPECT_EQ(item->Module(), &module);
    EXPECT_EQ(recorder.Count(rnAdded), 1);
    // Extract hands ownership to the TResourceItemPtr and detaches the item, clearing its Module;
    // Add(std::move) gives both back.
    TResourceItemPtr taken(module.Items()->Extract(item));
    EXPECT_EQ(item->Module(), nullptr);
    EXPECT_EQ(recorder.Count(rnRemoved), 1);
    module.Items()->Add(std::move(taken));
    EXPECT_EQ(item->Module(), &module);
    module.Unsubscribe(&recorder);
}

TEST(ResourceModule, FindByTypeNameAndLanguage)
{
    TResourceModule module;
    auto* en = new TTestItem(Ord(5));
    en->SetLanguage(0x0409);
    auto* de = new TTestItem(Ord(5));
    de->SetLanguage(0x0407);
    module.Items()->Add(en);
    module.Items()->Add(de);
    const TResourceIdent rcdata = TResourceIdent::FromOrdinal(RT_RCDATA);
    // With only a type, the first matching item in insertion order answers, here en.
    EXPECT_EQ(module.Find(rcdata), en);
    // Name and language together select between items that share type and name.
    EXPECT_EQ(module.Find(rcdata, Ord(5), 0x0407), de);
    EXPECT_EQ(module.Find(rcdata, Ord(6)), nullptr);
    EXPECT_EQ(module.Find(TResourceIdent("PNG")), nullptr);
}

// While a module loads, lookups by type and name go through an index: it must answer as the search
// does, follow items added meanwhile and never hand out an item that left.
TEST(ResourceModule, FindWhileLoadingAnswersAsTheSearch)
{
    TResourceModule module;
    const TResourceIdent rcdata = TResourceIdent::FromOrdinal(RT_RCDATA);
    auto* first = new TTestItem(Ord(5));
    first->SetLanguage(0x0409);
    auto* second = new TTestItem(Ord(5));
    second->SetLanguage(0x0407);
    module.Items()->Add(first);
    module.Items()->Add(second);
    // From here on, lookups use the loading index that the comment above describes.
    module.BeforeLoad();
    // Without a language, the answer is the same as asking for the first item's language 0x0409.
    EXPECT_EQ(module.Find(rcdata, Ord(5)), module.Find(rcdata, Ord(5), 0x0409));
    EXPECT_EQ(module.Find(rcdata, Ord(7)), nullptr);
    auto* added = new TTestItem(Ord(7));
    // An item added after BeforeLoad must be visible to lookups at once.
    module.Items()->Add(added);
    EXPECT_EQ(module.Find(rcdata, Ord(7)), added);
    module.Items()->Remove(module.Find(rcdata, Ord(5), 0x0409));
    module.Items()->Add(new TTestItem(Ord(8))); // the same count as before the extraction
    // After first was removed, second is the only Ord(5) item left, so it must answer even though
    // the item count is unchanged.
    TCustomResourceItem* found = module.Find(rcdata, Ord(5));
    EXPECT_EQ(found, second);
    module.AfterLoad();
    // After AfterLoad, lookups go back to the plain search and must still agree.
    EXPECT_EQ(module.Find(rcdata, Ord(5)), second);
}

TEST(ResourceModule, AfterLoadMergesGroupsAndClearsModified)
{
    TResourceModule module;
    // Items added between BeforeLoad and AfterLoad count as loaded, so AfterLoad both merges them
    // and leaves the module unmodified.
    module.BeforeLoad();
    auto* first = new TTestGroup(Ord(1));
    first->SetLanguage(0x0409);
    auto* second = new TTestGroup(Ord(1));
    second->SetLanguage(0x0409);
    auto* german = new TTestGroup(Ord(1));
    german->SetLanguage(0x0407);
    module.Items()->Add(new TTestItem(Ord(9)));
    module.Items()->Add(first);
    module.Items()->Add(second);
    module.Items()->Add(german);
    // Children: i=1 goes to first, i=2 and i=3 to second, i=4 to german. After merging, first
    // holds 1+2=3 children and german holds 1.
    for (uint16_t i = 1; i <= 4; ++i) {
        auto* child = new TTestChild(Ord(i));
        module.Items()->Add(child);
        child->SetParent(i == 1 ? first : i == 4 ? german : second);
    }
    EXPECT_TRUE(module.ModuleState().Contains(msLoading));
    // first and second share name and language, so second's children move into first and second is
    // freed; german differs in language and stays.
    module.AfterLoad();
    EXPECT_FALSE(module.ModuleState().Contains(msLoading));
    EXPECT_FALSE(module.Modified());
    ASSERT_TRUE(module.Items()->Contains(first));
    EXPECT_FALSE(module.Items()->Contains(second)) << "the second group was freed";
    EXPECT_EQ(first->Items()->Count(), 3);
    // A group of another language is a resource of its own.
    ASSERT_TRUE(module.Items()->Contains(german));
    EXPECT_EQ(german->Items()->Count(), 1);
    // 7 = one TTestItem + first + german + four children; second is gone.
    EXPECT_EQ(module.Items()->Count(), 7);
    // The sort puts the ordinal RT_RCDATA type before the named type "CHILD".
    EXPECT_EQ(module.Items()->Items(0)->ResourceType(), Ord(RT_RCDATA)) << "sorted after merging";
    EXPECT_EQ(module.Items()->Items(1)->ResourceType(), TResourceIdent("CHILD"));
}

TEST(ResourceModule, ClearEmptiesAndResets)
{
    TResourceModule module;
    module.Items()->Add(new TTestItem(Ord(1)));
    module.SetFilename("/tmp/a.res");
    TRecorder recorder;
    module.Subscribe(&recorder);
    // Clear removes every item, empties the filename, clears Modified, and reports all of this as
    // one rnChanged.
    module.Clear();
    EXPECT_EQ(module.Items()->Count(), 0);
    EXPECT_TRUE(module.Filename().isEmpty());
    EXPECT_FALSE(module.Modified());
    EXPECT_EQ(recorder.Count(rnChanged), 1);
    module.Unsubscribe(&recorder);
}

TEST(ResourceModule, DestructionTellsSubscribersAndItems)
{
    TRecorder moduleRecorder, itemRecorder;
    {
        // When this scope ends, the module's destructor sends rnUnsubscribe to its own
        // subscribers, and each item hears rnRemoved and then rnUnsubscribe.
        TResourceModule module;
        module.Subscribe(&moduleRecorder);
        auto* item = new TTestItem(Ord(1));
        module.Items()->Add(item);
        item->Subscribe(&itemRecorder);
    }
    EXPECT_EQ(moduleRecorder.Count(rnUnsubscribe), 1);
    EXPECT_EQ(itemRecorder.Count(rnRemoved), 1);
    EXPECT_EQ(itemRecorder.Count(rnUnsubscribe), 1);
}

namespace {
// A module file of one TTestItem per line "type:name=data", enough to drive loading and saving.
class TLineReader : public TCustomResourceModuleReader {
    RESOURCE_MODULE_FILER_CLASS(TLineReader, TCustomResourceModuleReader)

public:
    // A stream is claimed only when it starts with the "LINES\n" header.
    static bool Handles(TStream* Stream) { return MatchSignature(Stream, "LINES\n", {}, 0); }
    // Runs the whole load in one batch between BeforeLoad and the guard's end; AfterLoad is left
    // to the caller, and LoadAndSaveThroughTheRegistry expects msLoading cleared and items sorted
    // after LoadFromFile.
    std::unique_ptr<TCustomResourceModule> LoadFromStream(TStream& Stream) override
    {
        auto module = std::make_unique<TResourceModule>();
        module->BeforeLoad();
        TUpdateGuard batch(module.get());
        // Reads the whole stream at once and splits it on newlines; the header is element 0.
        const QList<QByteArray> lines = Stream.ReadBytes(Stream.Size()).split('\n');
        for (const QByteArray& bytes : lines.mid(1)) {
            // A trailing newline leaves an empty last element, which is skipped.
            if (bytes.isEmpty()) continue;
            const QString line = QString::fromLatin1(bytes);
            // For "10:2=second": the type is the text before ':' ("10"), the name is the text
            // between ':' and '=' ("2"), and the data is everything after '=' ("second").
            auto* item = new TTestItem(TextToResourceIdent(line.section(':', 0, 0)),
                                       TextToResourceIdent(line.section(':', 1).section('=', 0, 0)));
            item->Data = line.section('=', 1).toLatin1();
            module->Items()->Add(item);
        }
        return module;
    }
};

class TLineWriter : public TCustomResourceModuleWriter {
    RESOURCE_MODULE_FILER_CLASS(TLineWriter, TCustomResourceModuleWriter)

public:
    // The writer is chosen by file name alone: any name ending in ".lines".
    static bool Handles(TCustomResourceModule*, const QString& Filename) { return Filename.endsWith(".lines"); }
    void SaveToStream(TCustomResourceModule* Module, TStream& Stream, const QString&, const QString&) override
    {
        // Fail throws before any byte is written, so FailedSavesChangeNothing can check that a
        // writer's failure leaves the module as it was.
        if (Fail) throw EWriteError("Stream write error");
        Stream.WriteBytes("LINES\n");
        // Only TTestItem items are written, in Items() order, as "type:name=data"; the language is
        // not written.
        for (TCustomResourceItem* item : *Module->Items())
            if (auto* test = qobject_cast<TTestItem*>(item))
                Stream.WriteBytes((ResourceIdentToText(item->ResourceType()) + ":" + item->NameAsString() + "=").toLatin1() +
                                  test->Data + "\n");
    }
    // Static and shared by every test; the test that sets it resets it before making any more
    // assertions.
    static inline bool Fail = false;
};

class ModuleFiles : public ::testing::Test {
protected:
    // Registration is repeated for each test, and TearDown calls koResourcesFiler_Finalize after
    // each one, so every test starts from the same registry.
    void SetUp() override
    {
        TLineReader::ClassInfo()->Register(0);
        TLineWriter::ClassInfo()->Register(0);
    }
    void TearDown() override { koResourcesFiler_Finalize(); }
    // A temporary directory that QTemporaryDir removes with the fixture.
    QTemporaryDir Dir;
};
} // namespace

TEST_F(ModuleFiles, LoadAndSaveThroughTheRegistry)
{
    const QString path = Dir.filePath("in.lines");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file lists name 2 before name 1, so sorting on load is observable.
        f.write("LINES\n10:2=second\n10:1=first\n");
    }
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(path);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Filename(), path);
    EXPECT_FALSE(module->Modified()) << "loading adds items but leaves the module unmodified";
    EXPECT_FALSE(module->ModuleState().Contains(msLoading));
    EXPECT_EQ(module->Items()->Items(0)->Name(), Ord(1)) << "sorted after loading";

    // A missing file is an EFOpenError.
    EXPECT_THROW(TCustomResourceModule::LoadFromFile(Dir.filePath("missing.res")), EFOpenError);
    {
        QFile f(Dir.filePath("other.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nothing a reader knows");
    }
    // A file that no registered reader handles yields nullptr, not an exception.
    EXPECT_EQ(TCustomResourceModule::LoadFromFile(Dir.filePath("other.bin")), nullptr);
    // Loaded from a stream, the module has no filename.
    TBytesStream stream(QByteArray("LINES\n10:5=x\n"));
    auto fromStream = TCustomResourceModule::LoadFromStream(stream);
    ASSERT_TRUE(fromStream);
    EXPECT_TRUE(fromStream->Filename().isEmpty());

    // Changing a language marks the module; the save below must clear the mark and adopt the new
    // filename.
    module->Items()->Items(0)->SetLanguage(3);
    const QString out = Dir.filePath("out.lines");
    module->SaveToFile(out);
    EXPECT_EQ(module->Filename(), out);
    EXPECT_FALSE(module->Modified());
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The output is in sorted order, name 1 first, and shows no language because TLineWriter does
    // not write one.
    EXPECT_EQ(written.readAll(), "LINES\n10:1=first\n10:2=second\n");
}

TEST_F(ModuleFiles, FailedSavesChangeNothing)
{
    TResourceModule module;
    auto* group = new TTestGroup(Ord(1));
    module.Items()->Add(group);
    auto* child = new TTestChild(Ord(9));
    module.Items()->Add(child);
    child->SetParent(group);
    try {
        // No registered writer handles ".unknown", so the save fails with a message that quotes
        // the path.
        module.SaveToFile(Dir.filePath("x.unknown"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString("Unable to locate a resource module writer for \"%1\"").arg(Dir.filePath("x.unknown")));
    }
    // The child keeps name 9, which shows that renumbering runs only after a writer has been
    // found.
    EXPECT_EQ(child->Name(), Ord(9)) << "no renumbering before the writer is known";

    TLineWriter::Fail = true;
    module.SetModified(true);
    // The writer throws, so the filename stays empty, Modified stays set and msSaving is cleared
    // again.
    EXPECT_THROW(module.SaveToFile(Dir.filePath("x.lines")), EWriteError);
    TLineWriter::Fail = false;
    EXPECT_TRUE(module.Filename().isEmpty());
    EXPECT_TRUE(module.Modified());
    EXPECT_FALSE(module.ModuleState().Contains(msSaving));
}

TEST_F(ModuleFiles, ChildrenAreNumberedPerTypeBeforeSaving)
{
    TResourceModule module;
    auto* first = new TTestGroup(Ord(1));
    auto* second = new TTestGroup(Ord(2));
    module.Items()->Add(first);
    module.Items()->Add(second);
    auto* a5 = new TTestChild(Ord(5));
    auto* a9 = new TTestChild(Ord(9));
    auto* b3 = new TOtherChild(Ord(3));
    // All three children go in as top-level items first and are then attached to groups.
    for (TCustomResourceItem* c : {static_cast<TCustomResourceItem*>(a5), static_cast<TCustomResourceItem*>(a9), static_cast<TCustomResourceItem*>(b3)}) module.Items()->Add(c);
    // b3 gets the type "OTHER", so it is numbered in a separate sequence from the TTestChild
    // items.
    b3->SetResourceType(TResourceIdent("OTHER"));
    a5->SetParent(first);
    a9->SetParent(second);
    b3->SetParent(first);
    TRecorder recorder;
    a9->Subscribe(&recorder);
    recorder.Events.clear();
    // Before writing, children are renumbered from 1 within each type: a5 gets 1 and a9 gets 2,
    // while b3, alone in "OTHER", gets 1.
    module.SaveToFile(Dir.filePath("x.lines"));
    EXPECT_EQ(a5->Name(), Ord(1));
    EXPECT_EQ(a9->Name(), Ord(2));
    EXPECT_EQ(b3->Name(), Ord(1));
    // The renumbering sends no notifications to item subscribers.
    EXPECT_TRUE(recorder.Events.empty()) << "numbering is silent";
    a9->Unsubscribe(&recorder);
}

TEST(ModuleSymbols, DefaultSymbolsLoadOnDemand)
{
    TResourceModule module;
    // While defaults are deferred, the symbol table stays empty.
    module.SetDeferDefaultSymbols(true);
    EXPECT_EQ(module.Symbols()->Count(), 0);
    // Once deferral is off, the next Symbols() call loads the default symbols.
    module.SetDeferDefaultSymbols(false);
    TResourceSymbols* symbols = module.Symbols();
    ASSERT_TRUE(symbols->Find("IDOK"));
    EXPECT_EQ(symbols->Find("IDOK")->Value(), QVariant(1));
    EXPECT_EQ(symbols->Find("VK_RETURN")->Value(), QVariant(0x0D));
    EXPECT_EQ(symbols->Find("IDH_HELP")->Value(), QVariant(28445));
    EXPECT_EQ(symbols->Find("LANG_NEUTRAL")->Value(), QVariant(0));
    EXPECT_EQ(symbols->Find("VS_VERSION_INFO")->Value(), QVariant(1));
    EXPECT_EQ(symbols->Find("OCR_NORMAL")->Value(), QVariant(32512));
    EXPECT_TRUE(symbols->Find("VK_RETURN")->Hidden());
    EXPECT_FALSE(symbols->Find("IDOK")->Hidden());
    EXPECT_FALSE(symbols->Find("IDOK")->Modified());
    // Names that start with an underscore, such as "_filename", are not part of the defaults.
    EXPECT_EQ(symbols->Find("_filename"), nullptr);

    // The defaults come from a windows.h entry that the search finds anywhere in the include tree;
    // it is read-only, hidden and included only on demand.
    TResourceSymbolFile* windows = module.SymbolFile()->Files()->Find("windows.h", true);
    ASSERT_TRUE(windows);
    EXPECT_TRUE(windows->IncludeOnDemand());
    EXPECT_TRUE(windows->ReadOnly());
    EXPECT_TRUE(windows->Hidden());
    EXPECT_FALSE(windows->Modified());
    EXPECT_EQ(symbols->Find("IDOK")->SourceFile(), windows);
    // Referencing one of its symbols turns the on-demand file into a real include.
    symbols->Find("IDOK")->Reference();
    EXPECT_FALSE(windows->IncludeOnDemand()) << "a used symbol makes its file a real include";
}

TEST(ModuleSymbols, ExistingDefinitionsWin)
{
    TResourceModule module;
    module.SetDeferDefaultSymbols(true);
    // A definition made while defaults are deferred is kept when the defaults load: IDOK stays 77.
    TResourceSymbol* own = module.Symbols()->Add("IDOK");
    own->SetLiteralValue("77");
    module.SetDeferDefaultSymbols(false);
    EXPECT_EQ(module.Symbols()->Find("IDOK")->Value(), QVariant(77));
    // Clear drops the user's definition and re-arms the default load, so IDOK reads 1 again.
    module.Clear();
    EXPECT_EQ(module.Symbols()->Find("IDOK")->Value(), QVariant(1)) << "clearing lets the defaults load again";
}

TEST(ModuleSymbols, IdentifierCounters)
{
    TResourceModule module;
    EXPECT_FALSE(module.UsesIdentifierCounters());
    // Asking for a command ID creates the hidden _APS_NEXT_COMMAND_VALUE in the primary file: the
    // call returns 40001 and leaves the counter at 40002.
    EXPECT_EQ(module.GetNextResourceID(ricCommand, false), 40001);
    TResourceSymbol* counter = module.Symbols()->Find("_APS_NEXT_COMMAND_VALUE");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->Value(), QVariant(40002));
    EXPECT_TRUE(counter->Hidden());
    EXPECT_EQ(counter->SourceFile(), module.SymbolFile()->PrimaryFile());
    // With true, two calls in a row both return 1000, so these calls do not advance the control
    // counter.
    EXPECT_EQ(module.GetNextResourceID(ricControl, true), 1000);
    EXPECT_EQ(module.GetNextResourceID(ricControl, true), 1000);
    EXPECT_TRUE(module.UsesIdentifierCounters());

    // New items take their names from the item counter, skipping names in use.
    module.Symbols()->Add("_APS_NEXT_RESOURCE_VALUE")->SetLiteralValue("101");
    // Name 101 is already taken, so the new item must skip it.
    module.Items()->Add(new TTestItem(Ord(101)));
    auto* fresh = new TTestItem(TResourceIdent("NEW"));
    module.Items()->Add(fresh);
    // InitializeNewItem takes the counter value 101, finds it in use, takes 102 instead and leaves
    // the counter at 103.
    fresh->InitializeNewItem();
    EXPECT_EQ(fresh->Name(), Ord(102));
    EXPECT_EQ(module.Symbols()->Find("_APS_NEXT_RESOURCE_VALUE")->Value(), QVariant(103));
}

// A resource read that leaves the module and comes back as the very same item (an undo of its removal)
// takes its removal back: with nothing else changed the module is unmarked again; another one still gone,
// one freed meanwhile, or a save between keep it marked.
TEST(ResourceModule, TheSameItemComingBackTakesItsRemovalBack)
{
    // SaveBetween runs a load cycle before the item returns; OtherGone removes a second item as
    // well; Unmarked is the expected outcome.
    struct TCase {
        const char* Name;
        bool SaveBetween, OtherGone;
        bool Unmarked;
    } cases[] = {{"alone", false, false, true}, {"another still gone", false, true, false}, {"read anew between", true, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceModule module;
        // The load gives every case an unmodified baseline.
        module.BeforeLoad();
        auto* first = new TTestItem(Ord(1));
        auto* second = new TTestItem(Ord(2));
        module.Items()->Add(first);
        module.Items()->Add(second);
        module.AfterLoad();
        ASSERT_FALSE(module.Modified());
        TResourceItemPtr away;
        {
            // The removal happens in its own batch, and away now owns the removed item.
            TUpdateGuard batch(&module);
            first->SetModule(nullptr);
            away.reset(first);
        }
        TResourceItemPtr other;
        if (c.OtherGone) {
            TUpdateGuard batch(&module);
            second->SetModule(nullptr);
            other.reset(second);
        }
        EXPECT_TRUE(module.Modified());
        if (c.SaveBetween) {
            // What a load or save does to the marks.
            module.BeforeLoad();
            module.AfterLoad();
        }
        {
            TUpdateGuard batch(&module);
            // release() hands the very same object back to the module, which is what lets the
            // module recognise it as returning.
            away.release()->SetModule(&module);
        }
        EXPECT_EQ(module.Modified(), !c.Unmarked);
    }

    // An item freed while away never comes back: a new one added in its place is a change.
    TResourceModule module;
    module.BeforeLoad();
    auto* item = new TTestItem(Ord(1));
    module.Items()->Add(item);
    module.AfterLoad();
    {
        TUpdateGuard batch(&module);
        item->SetModule(nullptr);
    }
    // Freeing the item ends any chance of its return; the Ord(1) item added next is a different
    // object.
    TResourceItemDeleter()(item);
    {
        TUpdateGuard batch(&module);
        module.Items()->Add(new TTestItem(Ord(1)));
    }
    EXPECT_TRUE(module.Modified());
}
