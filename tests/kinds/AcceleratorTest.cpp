#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/rcwriter/koResourceModuleRCAcceleratorWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/ItemEditCheck.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace accelerator_test {

struct TEntry {
    uint16_t Flags;
    uint16_t Key;
    uint16_t Command;
    uint16_t Padding = 0;
};

QByteArray Entries(const std::vector<TEntry>& entries)
{
    TMemoryStream s;
    for (const TEntry& e : entries) {
        s.WriteWord(e.Flags);
        s.WriteWord(e.Key);
        s.WriteWord(e.Command);
        s.WriteWord(e.Padding);
    }
    return s.ToByteArray();
}

class Accelerators : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceModuleRC_Initialize();
        koResourceItemAccelerator_Initialize();
        koResourceModuleRCAcceleratorWriter_Initialize();
        Module.SetDeferDefaultSymbols(true);
        Table = new TAcceleratorResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Table);
    }
    void TearDown() override
    {
        koResourceModuleRCAcceleratorWriter_Finalize();
        koResourceItemAccelerator_Finalize();
        koResourceModuleRC_Finalize();
        koResourcesKinds_Finalize();
    }
    void Load(const QByteArray& bytes, int64_t size)
    {
        TBytesStream data(bytes);
        Table->LoadFromStream(data, size);
    }
    QByteArray Save()
    {
        TMemoryStream out;
        Table->SaveToStream(out);
        return out.ToByteArray();
    }
    TAcceleratorItem* Add(uint16_t shortcut, uint16_t command)
    {
        TAcceleratorItem* entry = Table->Accelerators()->Add();
        entry->SetShortcut(shortcut);
        entry->Command()->SetOrdinalValue(command);
        return entry;
    }
    // The statement as the registered writer writes it.
    QString Write(bool symbolic = true)
    {
        TMemoryStream out;
        TRCAnsiEncoder encoder(out, 1252);
        TRCItemWriterClass writerClass = RCItemWriterDatabase()->Find(Table);
        EXPECT_EQ(writerClass, TRCItemAcceleratorWriter::ClassInfo());
        std::unique_ptr<TCustomRCItemWriter> writer = writerClass->Create(QString());
        writer->SetSymbolicValues(symbolic);
        writer->SaveToStream(encoder, Table, false);
        return QString::fromLatin1(out.ToByteArray());
    }
    // The entry lines of the statement, without indentation and line ends.
    QStringList Lines(bool symbolic = true)
    {
        QStringList lines = Write(symbolic).split(QStringLiteral("\r\n"));
        const qsizetype begin = lines.indexOf(QStringLiteral("BEGIN"));
        const qsizetype end = lines.indexOf(QStringLiteral("END"));
        EXPECT_GE(begin, 0);
        EXPECT_GT(end, begin);
        QStringList entries = lines.mid(begin + 1, end - begin - 1);
        for (QString& line : entries) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("  "))) << line.toStdString();
            line = line.mid(2);
        }
        return entries;
    }
    TResourceModule Module;
    TAcceleratorResourceItem* Table = nullptr;
};

// PadText: the text, then spaces up to the width, at least one.
QString Pad(const QString& text, int width) { return text + QString(std::max<int>(1, width - text.size()), QLatin1Char(' ')); }

TEST_F(Accelerators, EntriesMapToShortcutsAndBack)
{
    Load(Entries({{0x0B, 'S', 101},     // VIRTKEY, NOINVERT, CONTROL
                  {0x15, 0x70, 102},    // VIRTKEY, SHIFT, ALT
                  {0x00, 'a', 103},     // ASCII
                  {0x1C, 0x1B, 0xFFFF}, // ASCII with every modifier
                  {0x81, 0x2E, 104}}),  // last
         40);
    ASSERT_EQ(Table->Accelerators()->Count(), 5);
    const struct {
        uint16_t Shortcut;
        uint16_t Command;
        TAcceleratorType Type;
    } expected[] = {{0x5053, 101, atVirtual}, {0xB070, 102, atVirtual}, {0x0061, 103, atASCII},
                    {0xE01B, 0xFFFF, atASCII}, {0x102E, 104, atVirtual}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        TAcceleratorItem* entry = Table->Accelerators()->Items(i);
        EXPECT_EQ(entry->Shortcut().Value, expected[i].Shortcut);
        EXPECT_EQ(entry->Command()->OrdinalValue(), expected[i].Command);
        EXPECT_EQ(entry->AcceleratorType(), expected[i].Type);
    }
    EXPECT_EQ(Table->Accelerators()->Items(3)->Command()->Value(), QStringLiteral("-1"));
    // NOINVERT stays on the entry that had it, edited or not; the last entry alone carries 0x80; padding
    // is zero.
    EXPECT_TRUE(Table->Accelerators()->Items(0)->NoInvert());
    EXPECT_EQ(Save(), Entries({{0x0B, 'S', 101}, {0x15, 0x70, 102}, {0x00, 'a', 103}, {0x1C, 0x1B, 0xFFFF},
                               {0x81, 0x2E, 104}}));
    Table->Accelerators()->Items(0)->SetShortcut(uint16_t(0x5000 | 'Q'));
    EXPECT_EQ(Save().left(8), Entries({{0x0B, 'Q', 101}}).left(8));
}

TEST_F(Accelerators, ReadingStopsAtTheLastEntryOrTheEndOfData)
{
    const QByteArray three = Entries({{0x01, 'A', 1}, {0x01, 'B', 2, 0x1234}, {0x01, 'C', 3}});
    const struct {
        const char* Case;
        QByteArray Data;
        int64_t Size;
        int Count;
    } cases[] = {
        {"no entry marked last: up to the size", three, three.size(), 3},
        {"an entry cut in the middle", three.left(21), 21, 2},
        {"size past the data", three.left(12), 64, 1},
        {"size shorter than the data", three, 16, 2},
        {"marked last in the middle", Entries({{0x01, 'A', 1}, {0x81, 'B', 2}, {0x01, 'C', 3}}), 24, 2},
        {"less than an entry", three.left(7), 7, 0},
        {"negative size", three, -8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Load(c.Data, c.Size);
        EXPECT_EQ(Table->Accelerators()->Count(), c.Count);
        for (int i = 0; i < Table->Accelerators()->Count(); ++i)
            EXPECT_EQ(Table->Accelerators()->Items(i)->Command()->OrdinalValue(), i + 1);
    }
}

TEST_F(Accelerators, SavingMarksOnlyTheLastEntryAndMasksKeys)
{
    Add(0x1000 | 0x4000 | 'S', 1);
    // An ASCII key keeps its low byte; a virtual one its low 12 bits.
    Add(0x2000 | 0x0341, 2);
    EXPECT_EQ(Save(), Entries({{0x09, 'S', 1}, {0x84, 0x41, 2}}));
    EXPECT_EQ(Save().size(), 16);
    Table->Accelerators()->Clear();
    EXPECT_EQ(Save(), QByteArray());
}

// An entry added and given no key yet is written where it lies in the table, with key 0: the bytes and the
// script statement hold what the table holds (the last entry carries the end mark), and the table says it
// cannot be written as it stands, naming the entry, so a save stops on it. Given a key, it is written with
// it and the table can be written.
TEST_F(Accelerators, AnEntryWithoutAKeyIsWrittenWithKeyZeroAndNamed)
{
    const struct {
        const char* Name;
        int KeylessAt; // where the entry without a key lies among two with keys
    } cases[] = {{"first", 0}, {"between", 1}, {"last", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Table->Accelerators()->Clear();
        std::vector<std::pair<uint16_t, uint16_t>> keyed{{0x1000 | 0x4000 | 'S', 1}, {0x1000 | 'T', 2}};
        const TEntry keyedBytes[] = {{0x09, 'S', 1}, {0x01, 'T', 2}};
        TAcceleratorItem* keyless = nullptr;
        for (int i = 0, k = 0; i < 3; ++i) {
            if (i == c.KeylessAt) keyless = Table->Accelerators()->Add();
            else {
                Add(keyed[size_t(k)].first, keyed[size_t(k)].second);
                ++k;
            }
        }
        ASSERT_NE(keyless, nullptr);
        const int command = keyless->Command()->OrdinalValue();
        ASSERT_NE(command, 0);
        std::vector<TEntry> expected;
        for (int i = 0, k = 0; i < 3; ++i) expected.push_back(i == c.KeylessAt ? TEntry{0x01, 0, uint16_t(command)} : keyedBytes[k++]);
        expected.back().Flags |= 0x80;
        EXPECT_EQ(Save().toHex().toStdString(), Entries(expected).toHex().toStdString());
        const QStringList lines = Lines(false);
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[c.KeylessAt].startsWith(QStringLiteral("0,"))) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[c.KeylessAt].contains(QString::number(command))) << lines.join('\n').toStdString();
        EXPECT_EQ(Table->IncompleteElement(), QStringLiteral("the accelerator of command %1 has no key").arg(command));

        keyless->SetShortcut(0x1000 | 'K');
        expected[size_t(c.KeylessAt)].Key = 'K';
        EXPECT_EQ(Save().toHex().toStdString(), Entries(expected).toHex().toStdString());
        EXPECT_TRUE(Lines(false)[c.KeylessAt].startsWith(QStringLiteral("\"K\","))) << Lines(false).join('\n').toStdString();
        EXPECT_EQ(Table->IncompleteElement(), QString());
    }
    // A table whose only entry has no key holds that entry, the end mark on it.
    Table->Accelerators()->Clear();
    const int command = Table->Accelerators()->Add()->Command()->OrdinalValue();
    EXPECT_EQ(Save(), Entries({{0x81, 0, uint16_t(command)}}));
    EXPECT_EQ(Lines(false).size(), 1);
}

// What the module's read source (a script's writer keeps the statement as read) holds when it first
// hears that the table changes.
class TFirstChangeSource : public TModuleReadSource {
public:
    explicit TFirstChangeSource(std::function<QByteArray()> Content) : FContent(std::move(Content)) {}
    void ItemChanging(TCustomResourceItem*) override
    {
        if (!Told) Told = FContent();
    }
    std::optional<QByteArray> Told;

private:
    std::function<QByteArray()> FContent;
};

// Every road that changes an entry tells the module before the entry changes, as the editors' batches do:
// the pane's setters on the entry itself, and a change made under a lock and told after.
TEST_F(Accelerators, TheModuleHearsOfAChangeBeforeItIsMade)
{
    const struct {
        const char* Name;
        std::function<void(TAcceleratorResourceItem*)> Edit;
    } cases[] = {
        {"key", [](TAcceleratorResourceItem* T) { T->Accelerators()->Items(0)->SetShortcut(uint16_t(0x5000 | 'Q')); }},
        {"kind", [](TAcceleratorResourceItem* T) { T->Accelerators()->Items(0)->SetAcceleratorType(atASCII); }},
        {"noinvert", [](TAcceleratorResourceItem* T) { T->Accelerators()->Items(1)->SetNoInvert(true); }},
        {"told after", [](TAcceleratorResourceItem* T) {
             KeepItemEditStart(T);
             {
                 T->LockUpdate();
                 TFinally unlock([T] { T->UnlockUpdate(); });
                 T->Accelerators()->Delete(0);
             }
             TUpdateGuard told(T);
         }},
    };
    const QByteArray read = Entries({{0x0B, 'S', 101}, {0x81, 0x70, 102}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(read, read.size());
        ASSERT_EQ(Save(), read);
        auto source = std::make_unique<TFirstChangeSource>([this] { return Save(); });
        TFirstChangeSource* told = source.get();
        Module.SetReadSource(std::move(source));
        c.Edit(Table);
        EXPECT_NE(Save(), read);
        ASSERT_TRUE(told->Told.has_value());
        EXPECT_EQ(told->Told->toHex().toStdString(), read.toHex().toStdString());
        Module.SetReadSource(nullptr);
    }
}

TEST_F(Accelerators, ChangingTheTypeAndTheShortcut)
{
    TAcceleratorItem* entry = Add(0x1000 | 0x4000 | 0x2000 | 'S', 7);
    entry->SetAcceleratorType(atASCII);
    EXPECT_EQ(entry->Shortcut().Value, 'S') << "the modifiers go with the virtual flag";
    entry->SetAcceleratorType(atASCII);
    EXPECT_EQ(entry->Shortcut().Value, 'S');
    entry->SetAcceleratorType(atVirtual);
    EXPECT_EQ(entry->Shortcut().Value, 0x1053);
    EXPECT_EQ(entry->DisplayName(), QStringLiteral("S: 7"));
    entry->SetShortcut(0);
    EXPECT_EQ(entry->DisplayName(), QStringLiteral("(None): 7"));
    entry->Command()->SetIdentifier(QStringLiteral("IDM_SEVEN"));
    entry->SetShortcut(0x5000 | 'O');
    EXPECT_EQ(entry->DisplayName(), QStringLiteral("Ctrl+O: IDM_SEVEN"));
    EXPECT_TRUE(Table->Modified());
}

// A new entry takes the form of the row it is written beside (the one before it, else the one after): a key
// pressed for it is read as their keys are, and its record and line carry NOINVERT where theirs do. No key
// yet; an entry made from a record keeps the record's form.
TEST_F(Accelerators, NewEntriesTakeTheFormOfTheirNeighbours)
{
    const struct {
        const char* Name;
        QByteArray Read;
        int At; // where the new entry goes
        TAcceleratorType Type;
        bool NoInvert;
    } cases[] = {
        {"after a virtual key with NOINVERT", Entries({{0x0B, 'O', 1}, {0x8B, 'S', 2}}), 2, atVirtual, true},
        {"after a virtual key without it", Entries({{0x0B, 'O', 1}, {0x89, 'S', 2}}), 2, atVirtual, false},
        {"after a character", Entries({{0x02, 'o', 1}, {0x80, 's', 2}}), 2, atASCII, false},
        {"first, before a character with NOINVERT", Entries({{0x82, 'o', 1}}), 0, atASCII, true},
        {"in the middle, the row before decides", Entries({{0x03, 0x70, 1}, {0x80, 's', 2}}), 1, atVirtual, true},
        {"in an empty table", QByteArray(), 0, atVirtual, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(c.Read, c.Read.size());
        TAcceleratorItem* entry = Table->Accelerators()->Insert(c.At);
        EXPECT_EQ(entry->AcceleratorType(), c.Type);
        EXPECT_EQ(entry->NoInvert(), c.NoInvert);
        EXPECT_EQ(entry->ItemToAccelerator().key, 0) << "the new entry has a key before one is typed";
        // A key typed as a person types it: the entry's form reads it.
        TAccelerator typed = entry->Shortcut();
        TextToAccelerator(QStringLiteral("K"), typed);
        entry->SetShortcut(typed);
        const ACCEL written = entry->ItemToAccelerator();
        EXPECT_EQ(written.fVirt, uint16_t((c.Type == atVirtual ? FVIRTKEY : 0) | (c.NoInvert ? FNOINVERT : 0)));
        EXPECT_EQ(written.key, 'K');
    }
    // An entry made from its record is as the record says, whatever its neighbours.
    Load(Entries({{0x8B, 'S', 2}}), 8);
    TAcceleratorItem* recorded = Table->Accelerators()->Add(ACCEL{0, 'q', 7});
    EXPECT_EQ(recorded->AcceleratorType(), atASCII);
    EXPECT_FALSE(recorded->NoInvert());
}

// In a project with a header of its own, a new entry's command is named there as it is added, as a new
// menu entry's is, in the prefix of the table's names; the key typed later keeps the name.
TEST_F(Accelerators, ANewEntrysCommandIsNamedAsItIsAdded)
{
    TResourceSymbolFile* header = Module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"), false, false);
    header->SetPrimary(true);
    TResourceSymbol* open = Module.Symbols()->Add(QStringLiteral("IDM_OPEN"));
    open->SetLiteralValue(QStringLiteral("100"));
    open->SetSourceFile(header);
    Module.BeforeLoad();
    Load(Entries({{0x8B, 'O', 100}}), 8);
    Module.AfterLoad();
    Table->Accelerators()->Items(0)->Command()->SetIdentifier(QStringLiteral("IDM_OPEN"));
    TAcceleratorItem* entry = Table->Accelerators()->Add();
    const int command = entry->Command()->GetOrdinal();
    const QString name = QStringLiteral("IDM_ACCELERATOR%1").arg(command);
    EXPECT_EQ(entry->Command()->ID(), name);
    entry->SetShortcut(0x5000 | 'K');
    EXPECT_EQ(entry->Command()->ID(), name);
    TResourceSymbol* made = Module.Symbols()->Find(name);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->SourceFile(), header);
    EXPECT_EQ(made->Value().toInt(), command);
}

TEST_F(Accelerators, NewEntriesTakeTheNextCommandID)
{
    // Without counters a new entry takes a command of its own, from 40001 as the counter would.
    EXPECT_EQ(Table->Accelerators()->Add()->Command()->OrdinalValue(), 40001);
    Module.Symbols()->Add(QStringLiteral("_APS_NEXT_COMMAND_VALUE"))->SetLiteralValue(QStringLiteral("40010"));
    // A new entry given its key, as one that is saved.
    const auto keyed = [&] {
        TAcceleratorItem* entry = Table->Accelerators()->Add();
        entry->SetShortcut(0x5000 | 'K');
        return entry;
    };
    EXPECT_EQ(keyed()->Command()->OrdinalValue(), 40010);
    EXPECT_EQ(keyed()->Command()->OrdinalValue(), 40011);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40012);
    // An entry from a record takes the record's command and nothing from the counter: the value it was
    // given first is not used.
    EXPECT_EQ(Table->Accelerators()->Add(ACCEL{FVIRTKEY, 'X', 5})->Command()->OrdinalValue(), 5);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40012);
    // Reading a module takes nothing from the counter.
    Module.BeforeLoad();
    Load(Entries({{0x81, 'A', 9}}), 8);
    Module.AfterLoad();
    EXPECT_EQ(Table->Accelerators()->Items(0)->Command()->OrdinalValue(), 9);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40012);
    // A new entry given an existing command takes nothing either; one that keeps its value does.
    keyed()->Command()->SetOrdinal(9);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40012);
    EXPECT_EQ(keyed()->Command()->OrdinalValue(), 40012);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40013);
    // An entry without a key is not saved: the counter does not count its command until it has a key, and
    // a new element skips that command meanwhile, as it is in use.
    TAcceleratorItem* keyless = Table->Accelerators()->Add();
    EXPECT_EQ(keyless->Command()->OrdinalValue(), 40013);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40013);
    EXPECT_EQ(keyed()->Command()->OrdinalValue(), 40014);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40015);
    keyless->SetShortcut(0x5000 | 'L');
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40015);
    TAcceleratorItem* last = Table->Accelerators()->Add();
    EXPECT_EQ(last->Command()->OrdinalValue(), 40015);
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40015);
    last->SetShortcut(0x5000 | 'M');
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40016);
    // A key typed for an entry that took another command meanwhile counts nothing.
    TAcceleratorItem* retyped = Table->Accelerators()->Add();
    retyped->Command()->SetOrdinal(9);
    retyped->SetShortcut(0x5000 | 'N');
    EXPECT_EQ(Module.GetNextResourceID(ricCommand, true), 40016);
}

// A new element's value is one no element of the module uses and no symbol of the project's headers
// holds, whether the module keeps the counters or not: commands are shared by menus, accelerator tables and
// toolbars, control IDs are looked for in every dialog, and neither kind takes a value of the other.
// Symbols of read-only headers do not count.
TEST_F(Accelerators, NewElementsTakeValuesNoElementOfTheModuleUses)
{
    koResourceItemMenu_Initialize();
    TFinally finalize([] { koResourceItemMenu_Finalize(); });
    const struct Case {
        const char* Name;
        TResourceIdentifierCounter Kind;
        int Counter; // 0: the module keeps no counter
        std::vector<int> Menu; // commands of menu entries, or IDs of dialog controls
        std::vector<int> Table; // commands of accelerator entries
        int Expected;
        int CounterAfter;
        std::vector<int> Symbols = {}; // values of symbols of the project's header
        std::vector<int> Toolbar = {}; // commands of toolbar buttons
        std::vector<int> Locked = {}; // values of symbols of a read-only header
        std::vector<int> Controls = {}; // IDs of dialog controls beside the commands
    } cases[] = {
        {"no counter, nothing in use: 40001", ricCommand, 0, {}, {}, 40001, 0},
        {"no counter: above the highest command of menus and tables", ricCommand, 0, {40001, 12}, {40500, 7}, 40501, 0},
        {"no counter, small commands only: 40001", ricCommand, 0, {100, 200}, {300}, 40001, 0},
        {"no counter, 0xFFFE in use: the smallest free from 40001", ricCommand, 0, {40001, 0xFFFE}, {40002}, 40003, 0},
        {"counter: its value when free, though higher ones are used", ricCommand, 40010, {}, {40500}, 40010, 40011},
        {"counter: moves past values a menu and a table use", ricCommand, 40010, {40010}, {40011}, 40012, 40013},
        {"control counter: past an ID another dialog uses", ricControl, 1000, {1000, 1001}, {}, 1002, 1003},
        {"no control counter: from 1000", ricControl, 0, {}, {}, 1000, 0},
        {"no counter: above a command a header symbol holds", ricCommand, 0, {40001}, {}, 40003, 0, {40002}},
        {"counter: past values header symbols hold", ricCommand, 40010, {}, {}, 40012, 40013, {40010, 40011}},
        {"control counter: past a header symbol's value", ricControl, 1000, {1000}, {}, 1002, 1003, {1001}},
        {"no control counter: from 1000 past a header symbol's value; a command's lifts nothing", ricControl, 0, {}, {}, 1001, 0,
         {1000, 40001}},
        {"counter: past a toolbar's command", ricCommand, 40010, {}, {}, 40011, 40012, {}, {40010}},
        {"no counter: above a toolbar's command", ricCommand, 0, {}, {}, 40021, 0, {}, {40020, 0}},
        {"no counter: a read-only header's value stays free", ricCommand, 0, {}, {}, 40001, 0, {}, {}, {40001}},
        // A program's WM_COMMAND carries a control's ID and a command alike.
        {"no control counter: past commands of a table and a toolbar, which lift nothing", ricControl, 0, {}, {1000, 40001},
         1002, 0, {}, {1001}},
        {"control counter: past an accelerator's command", ricControl, 1000, {}, {1000}, 1001, 1002},
        {"no counter: past a dialog's control ID, which lifts nothing", ricCommand, 0, {40001}, {}, 40003, 0, {}, {}, {},
         {40002, 1000}},
        {"counter: past a dialog's control ID", ricCommand, 40010, {}, {}, 40011, 40012, {}, {}, {}, {40010}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceModule module;
        module.SetDeferDefaultSymbols(true);
        if (c.Counter)
            module.Symbols()->Add(QString::fromLatin1(c.Kind == ricCommand ? "_APS_NEXT_COMMAND_VALUE" : "_APS_NEXT_CONTROL_VALUE"))
                ->SetLiteralValue(QString::number(c.Counter));
        auto* menu = new TMenuResourceItem(TResourceIdent::FromOrdinal(1));
        auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(2));
        auto* table = new TAcceleratorResourceItem(TResourceIdent::FromOrdinal(1));
        auto* toolbar = new TToolbarResourceItem(TResourceIdent::FromOrdinal(1));
        for (TCustomResourceItem* item : {static_cast<TCustomResourceItem*>(menu), static_cast<TCustomResourceItem*>(dialog),
                                          static_cast<TCustomResourceItem*>(table), static_cast<TCustomResourceItem*>(toolbar)})
            module.Items()->Add(item);
        for (int value : c.Symbols) module.Symbols()->Add(QStringLiteral("IDX_%1").arg(value))->SetLiteralValue(QString::number(value));
        TResourceSymbolFile* locked = module.SymbolFile()->Files()->Add(QStringLiteral("system.h"), true);
        for (int value : c.Locked) {
            TResourceSymbol* symbol = module.Symbols()->Add(QStringLiteral("SYS_%1").arg(value));
            symbol->SetLiteralValue(QString::number(value));
            symbol->SetSourceFile(locked);
        }
        // Read as a module reads them: nothing is drawn from a counter for them.
        module.BeforeLoad();
        for (int value : c.Menu) {
            if (c.Kind == ricCommand) menu->Items()->Add()->ID()->SetOrdinal(value);
            else dialog->Items()->Add()->ID()->SetOrdinal(value);
        }
        for (int value : c.Table) table->Accelerators()->Add(ACCEL{FVIRTKEY, 'A', uint16_t(value)});
        for (int value : c.Toolbar) toolbar->Buttons()->Add()->Command()->SetOrdinalValue(uint16_t(value));
        for (int value : c.Controls) dialog->Items()->Add()->ID()->SetOrdinal(value);
        module.AfterLoad();
        TCustomResourceOrdinalIdentifier* identifier = nullptr;
        if (c.Kind == ricCommand) {
            // An entry given its key, as one that is saved.
            TAcceleratorItem* entry = table->Accelerators()->Add();
            entry->SetShortcut(0x5000 | 'K');
            identifier = entry->Command();
        } else {
            // A control of a new dialog: in use are the IDs of every dialog of the module.
            auto* fresh = new TDialogResourceItem(TResourceIdent::FromOrdinal(4));
            module.Items()->Add(fresh);
            TDialogResourceItemControl* control = fresh->Items()->Add();
            module.GiveNewResourceID(ricControl, control->ID());
            identifier = control->ID();
        }
        EXPECT_EQ(identifier->GetOrdinal(), c.Expected);
        if (c.CounterAfter) EXPECT_EQ(module.GetNextResourceID(c.Kind, true), c.CounterAfter);
        else EXPECT_FALSE(module.UsesIdentifierCounters()) << "no counter is made where the module keeps none";
    }
}

TEST_F(Accelerators, SymbolsBindEveryEntryWithTheirCommand)
{
    Module.Symbols()->Add(QStringLiteral("IDM_OPEN"))->SetLiteralValue(QStringLiteral("100"));
    Load(Entries({{0x09, 'O', 100}, {0x01, 0x72, 200}, {0x81, 0x2D, 100}}), 24);
    Table->AssignChildItemIdentifier(100, "IDM_OPEN");
    Table->AssignChildItemIdentifier(300, "IDM_NONE");
    const TAcceleratorItems* entries = Table->Accelerators();
    EXPECT_EQ(entries->Items(0)->Command()->ID(), QStringLiteral("IDM_OPEN"));
    EXPECT_EQ(entries->Items(1)->Command()->ID(), QStringLiteral("200"));
    EXPECT_EQ(entries->Items(2)->Command()->ID(), QStringLiteral("IDM_OPEN"));
    // Taking another entry's identifier takes its binding.
    entries->Items(1)->SetCommand(entries->Items(0)->Command());
    EXPECT_EQ(entries->Items(1)->Command()->ID(), QStringLiteral("IDM_OPEN"));
    EXPECT_EQ(entries->Items(1)->Command()->OrdinalValue(), 100);
}

TEST_F(Accelerators, KindAnswers)
{
    TResourceItemClass kind =
        ResourceItemDatabase()->Find(TResourceIdent::FromOrdinal(RT_ACCELERATOR), TResourceIdent::FromOrdinal(1), nullptr);
    EXPECT_EQ(kind, TAcceleratorResourceItem::ClassInfo());
    EXPECT_FALSE(TAcceleratorResourceItem::Handles(TResourceIdent::FromOrdinal(RT_MENU), {}, nullptr));
    EXPECT_FALSE(TAcceleratorResourceItem::Handles(TResourceIdent("9"), {}, nullptr));
    EXPECT_EQ(TAcceleratorResourceItem::ResourceTypeName(), QStringLiteral("Accelerator"));
    EXPECT_EQ(kind->Capabilities(), (TResourceItemCapabilities{rcWrite, rcCreate}));
    QStringList asked;
    const TResourceGlyphLoader previous = SetResourceGlyphLoader([&](const QString& name, const QString& ident) {
        asked << name + QLatin1Char(' ') + ident;
        return int(asked.size());
    });
    EXPECT_EQ(kind->GetGlyph(rgType), 1);
    EXPECT_EQ(kind->GetGlyph(rgItem), 2);
    SetResourceGlyphLoader(previous);
    EXPECT_EQ(asked, QStringList({"RES_ACCEL_TYPE accelerator.type", "RES_ACCEL_ITEM accelerator.item"}));
}

TEST(AcceleratorText, ValuesToText)
{
    const struct {
        uint16_t Value;
        const char* Text;
    } cases[] = {
        {0x0000, "(None)"},
        {0x1000, "(None)"},
        {0x7000, "(None)"},
        {0x5053, "Ctrl+S"},
        {0xB070, "Shift+Alt+F1"},
        {0x1000 | 0xBE, "."},
        {0x0061, "a"},
        {0x0001, "Ctrl+A"},
        {0x4001, "Ctrl+A"},
        {0x2001, "Shift+Ctrl+A"},
        {0xA01B, "Alt+Shift+Ctrl+["},
        {0x4061, "Ctrl+a"},
        {0xE061, "Ctrl+Alt+Shift+a"},
        {0x2000, "Shift+Ctrl+@"},
        {0x001C, "Ctrl+\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(AcceleratorToText(c.Value), QString::fromLatin1(c.Text));
    }
}

TEST(AcceleratorText, AccelRecordsToText)
{
    const struct {
        ACCEL Accel;
        const char* Text;
    } cases[] = {
        {{FVIRTKEY, 0, 1}, "(None)"},
        {{0, 0, 1}, "(None)"},
        {{FVIRTKEY | FCONTROL | FSHIFT, 'S', 1}, "Shift+Ctrl+S"},
        {{FVIRTKEY | FALT | FNOINVERT, 0x73, 1}, "Alt+F4"},
        {{FCONTROL, 'x', 1}, "Ctrl+x"},
        {{FSHIFT, 0x09, 1}, "Shift+Ctrl+I"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(AccelToText(c.Accel), QString::fromUtf8(c.Text));
    }
    EXPECT_EQ(AccelToText({0, 0x0416, 1}), QString(QChar(0x0416))) << "every bit of the key is the character";
}

TEST(AcceleratorText, ASCIITexts)
{
    const struct {
        const char* Text;
        uint16_t Value;
    } cases[] = {
        {"Shift+Tab", 0x2009},
        {"Ctrl+Enter", 13},
        {"^A", 0x4041},
        {"#65", 65},
        {"#300", 0},
        {"#0", 0},
        {"#-1", 0},
        {"#", '#'},
        {"Ctrl+#", 0x4023},
        {"", 0},
        {"Ctrl+", 0},
        {"shift+ALT+x", 0xA078},
        {"Alt+Shift+x", 0xA078},
        {"ctrl+space", 0x4020},
        {"^esc", 27},
        {"BKSP", 8},
        {"Shift+Alt+Ctrl+Q", 0xE051},
        {"^^", 0},
        {"xyz", 'x'},
        {"\xe9", 0xE9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TextToASCIIAccelerator(QString::fromLatin1(c.Text)).Value, c.Value);
    }
    EXPECT_EQ(TextToASCIIAccelerator(QString(QChar(0x0416))).Value, 0) << "beyond a byte";
    EXPECT_THROW(TextToASCIIAccelerator(QStringLiteral("#1a")), EConvertError);
}

TEST(AcceleratorText, TheCurrentKindChoosesTheGrammar)
{
    const struct {
        uint16_t Current;
        const char* Text;
        uint16_t Value;
    } cases[] = {
        {0x1041, "Ctrl+F5", 0x5074},
        {0x1041, "Shift+Num +", 0x306B},
        {0x1041, "Nonsense", 0x1000},
        {0x1041, "(None)", 0},
        // On a character entry, modifiers make a virtual key; "^" and a letter is the control character.
        {0x0041, "Ctrl+F", 0x5046},
        {0x0000, "Shift+Tab", 0x3009},
        {0x0000, "^q", 0x11},
        {0x0000, "^[", 0x1B},
        {0x0000, "^esc", 27},
        {0x0000, "Ctrl+Enter", 13},
        {0x0041, "(none)", '('},
        {0x0000, "Tab", 9},
        {0x5000, "(None)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TAccelerator value = c.Current;
        TextToAccelerator(QString::fromLatin1(c.Text), value);
        EXPECT_EQ(value.Value, c.Value);
    }
}

TEST_F(Accelerators, WriterLineLayout)
{
    Module.Symbols()->Add(QStringLiteral("IDM_SAVE"))->SetLiteralValue(QStringLiteral("40001"));
    Add(0x5000 | 'S', 40001)->Command()->SetIdentifier(QStringLiteral("IDM_SAVE"));
    Add(0xE000 | 'a', 2);
    Add(0x3000 | '7', 3)->SetNoInvert(true);
    Table->SetLanguage(0x0409);
    const QString text = Write();
    EXPECT_TRUE(text.startsWith(QStringLiteral("1 ACCELERATORS\r\n  LANGUAGE 0x09,0x01 // English (United States)\r\n"
                                               "BEGIN\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("END\r\n\r\n"))) << text.toStdString();
    const QStringList expected = {
        Pad("\"S\",", 20) + Pad("IDM_SAVE,", 25) + Pad("CONTROL, VIRTKEY", 20) + "// Ctrl+S",
        Pad("\"a\",", 20) + Pad("2,", 25) + Pad("SHIFT, CONTROL, ALT, ASCII", 20) + "// Ctrl+Alt+Shift+a",
        Pad("\"7\",", 20) + Pad("3,", 25) + Pad("SHIFT, VIRTKEY, NOINVERT", 20) + "// Shift+7",
    };
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(expected[0], QStringLiteral("\"S\",                IDM_SAVE,                CONTROL, VIRTKEY    // Ctrl+S"));
}

// Every key goes out in a form both resource compilers read back as the same key (no key at all is not
// written: AnEntryWithoutAKeyIsNotWritten).
TEST_F(Accelerators, WriterKeyTexts)
{
    Module.SetDeferDefaultSymbols(false);
    const struct {
        uint16_t Shortcut;
        const char* Symbolic;
        const char* Numeric;
    } cases[] = {
        {0x1070, "VK_F1", "112"},
        {0x10BE, "VK_OEM_PERIOD", "190"},
        {0x1041, "\"A\"", "\"A\""},
        {0x1030, "\"0\"", "\"0\""},
        {0x1061, "VK_NUMPAD1", "97"},
        {0x1088, "136", "136"},
        {0x112C, "300", "300"},
        {0x0001, "1", "1"},
        {0x001B, "27", "27"},
        {0x001C, "28", "28"},
        {0x001F, "31", "31"},
        {0x0020, "\" \"", "\" \""},
        {0x0022, "34", "34"},
        {0x0027, "39", "39"},
        {0x005C, "92", "92"},
        {0x005E, "94", "94"},
        {0x005F, "\"_\"", "\"_\""},
        {0x0060, "96", "96"},
        {0x0061, "\"a\"", "\"a\""},
        {0x007E, "\"~\"", "\"~\""},
        {0x007F, "127", "127"},
        {0x00E9, "233", "233"},
    };
    for (const auto& c : cases) Add(c.Shortcut, 1);
    const QStringList symbolic = Lines(true);
    const QStringList numeric = Lines(false);
    ASSERT_EQ(symbolic.size(), std::size(cases));
    ASSERT_EQ(numeric.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Symbolic);
        EXPECT_TRUE(symbolic[i].startsWith(Pad(QString::fromLatin1(cases[i].Symbolic) + ",", 20))) << symbolic[i].toStdString();
        EXPECT_TRUE(numeric[i].startsWith(Pad(QString::fromLatin1(cases[i].Numeric) + ",", 20))) << numeric[i].toStdString();
    }
}

TEST_F(Accelerators, WriterCommandsAndComments)
{
    Add(0x1041, 0xFFFF);
    Add(0x001C, 2);      // Ctrl+\ as a comment would continue onto the next line
    Add(0x50DC, 3);      // Ctrl+\ as a virtual key
    Add(0x0041, 4);
    const QStringList lines = Lines(false);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], Pad("\"A\",", 20) + Pad("65535,", 25) + Pad("VIRTKEY", 20) + "// A");
    EXPECT_EQ(lines[1], Pad("28,", 20) + Pad("2,", 25) + Pad("ASCII", 20) + "/* Ctrl+\\ */");
    EXPECT_EQ(lines[2], Pad("220,", 20) + Pad("3,", 25) + Pad("CONTROL, VIRTKEY", 20) + "/* Ctrl+\\ */");
    EXPECT_EQ(lines[3], Pad("\"A\",", 20) + Pad("4,", 25) + Pad("ASCII", 20) + "// A");
}

} // namespace accelerator_test
