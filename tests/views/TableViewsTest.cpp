// The read-only list previews of string tables, accelerator tables and version information: what a
// person sees in their rows, columns and tabs, that clicks and keys change nothing, and that a change of
// the item shows at once.
#include "../model/TestKinds.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemMessageTable.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/UpdateGuard.h"
#include "views/koResourceViewAccelerator.h"
#include "views/koResourceViewString.h"
#include "views/koResourceViewVersion.h"
#include "../platform/WineModules.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <set>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// The texts of every row, cells joined by " | ".
QStringList Rows(QTreeView* List)
{
    // Cells are read through the model's display role, so every row counts whether or not the view
    // has painted it.
    QStringList rows;
    QAbstractItemModel* model = List->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

QStringList Captions(QTreeView* List)
{
    // The header texts of every column in order, read from the model's horizontal header data.
    QStringList captions;
    for (int column = 0; column < List->model()->columnCount(); ++column)
        captions << List->model()->headerData(column, Qt::Horizontal).toString();
    return captions;
}

// Clicks every row: on its text, on its check box where it has one, twice on its first cell; then walks
// the list with the keyboard. Single clicks are spaced so that no two make a double click.
void ClickAndType(QTreeView* List)
{
    // Focus first, so the key clicks below reach the list.
    List->setFocus();
    // Each event waits longer than the double-click interval, so two single clicks on the same
    // spot are never merged into a double click.
    const int spaced = QApplication::doubleClickInterval() + 10;
    for (int row = 0; row < List->model()->rowCount(); ++row) {
        const QModelIndex index = List->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(List->viewport());
        option.rect = List->visualRect(index);
        // Asking the style for a check indicator even where a row has none gives the spot a check
        // box would occupy, so that spot is clicked on every row.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect check = List->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, List);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, option.rect.center(), spaced);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, check.center(), spaced);
        // A double click on the first cell is where an editable view would open an editor.
        QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, option.rect.center(), spaced);
    }
    // Moves that set a current index in an ordinary QTreeView, then Space, and Ctrl+A below, which
    // select in one.
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Space, Qt::Key_Home})
        QTest::keyClick(List, Qt::Key(key));
    QTest::keyClick(List, Qt::Key_A, Qt::ControlModifier);
}

void ExpectUnselected(QTreeView* List, const char* Name)
{
    // Both must stay empty, since a list can hold a current index without any selection.
    EXPECT_TRUE(List->selectionModel()->selectedIndexes().isEmpty()) << Name;
    EXPECT_FALSE(List->selectionModel()->currentIndex().isValid()) << Name;
}

class TableViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the item kinds and their views; FactoriesTakeTheirKindsOnly finds these view
        // registrations through ResourceItemViewDatabase.
        koResourcesKinds_Initialize();
        koResourceItemString_Initialize();
        koResourceItemAccelerator_Initialize();
        koResourceItemVersionInfo_Initialize();
        koResourceViewString_Initialize();
        koResourceViewAccelerator_Initialize();
        koResourceViewVersion_Initialize();
        Module.SetDeferDefaultSymbols(true);
    }
    void TearDown() override
    {
        // Items go first, while their kinds are still registered; the Finalize calls then undo
        // SetUp in reverse order, with koResourceView_Finalize and koResourcesFiler_Finalize
        // added.
        Module.Items()->Clear();
        koResourceViewVersion_Finalize();
        koResourceViewAccelerator_Finalize();
        koResourceViewString_Finalize();
        koResourceView_Finalize();
        koResourceItemVersionInfo_Finalize();
        koResourceItemAccelerator_Finalize();
        koResourceItemString_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // A view of the item as the workspace makes one, shown.
    template <class TView>
    static std::unique_ptr<TView> Show(TCustomResourceItem* Item)
    {
        // The returned pointer owns the view, while the item stays owned by Module; views held in
        // a test body are destroyed before TearDown clears the items.
        auto view = std::make_unique<TView>();
        view->GetControl();
        view->SetResourceItem(Item);
        // A fixed size gives the lists a viewport to lay rows out in, which the row arithmetic in
        // LongAcceleratorTableMakesTheRowsItShows depends on.
        view->resize(400, 300);
        view->show();
        return view;
    }
    TStringListResourceItem* StringTable()
    {
        // Added to Module, so TearDown's Clear frees it and a Remove on Module reaches any view
        // showing it.
        auto* table = new TStringListResourceItem();
        Module.Items()->Add(table);
        return table;
    }
    TAcceleratorResourceItem* AcceleratorTable()
    {
        auto* table = new TAcceleratorResourceItem(TResourceIdent("MAIN"));
        Module.Items()->Add(table);
        return table;
    }
    TVersionResourceItem* VersionInfo()
    {
        auto* item = new TVersionResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(item);
        return item;
    }
    TResourceModule Module;
};

// The value column of the file information, row by row.
QStringList FileInfoValues(TVersionResourceItemView* View)
{
    QStringList values;
    // Column 1 holds each field's value, column 0 its name, one top-level row per field.
    for (int i = 0; i < View->ListViewFileInfo->topLevelItemCount(); ++i)
        values << View->ListViewFileInfo->topLevelItem(i)->text(1);
    return values;
}

std::string CheckedFlags(TVersionResourceItemView* View)
{
    // Only rows whose column 0 box is fully checked count; names are joined in row order and
    // returned as std::string for failure messages.
    QStringList checked;
    for (int i = 0; i < View->ListViewFlags->topLevelItemCount(); ++i)
        if (View->ListViewFlags->topLevelItem(i)->checkState(0) == Qt::Checked)
            checked << View->ListViewFlags->topLevelItem(i)->text(0);
    return checked.join(QStringLiteral(", ")).toStdString();
}

QStringList Tabs(QTabBar* Tabs)
{
    QStringList captions;
    for (int i = 0; i < Tabs->count(); ++i) captions << Tabs->tabText(i);
    return captions;
}
} // namespace

TEST_F(TableViews, FactoriesTakeTheirKindsOnly)
{
    TStringListResourceItem* strings = StringTable();
    TAcceleratorResourceItem* accelerators = AcceleratorTable();
    TTestItem other(TResourceIdent("OTHER"));
    // Find maps an item to the factory registered for its kind, and gives nullptr for a kind with
    // no view.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(strings), TStringResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(accelerators), TAcceleratorResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&other), nullptr);

    TStringResourceItemView empty;
    // A view with no item falls back to a fixed caption; with an item it shows the item's type
    // name.
    EXPECT_EQ(empty.GetCaption(), "String table") << "no item: no type name";
    EXPECT_EQ(Show<TStringResourceItemView>(strings)->GetCaption(), TStringListResourceItem::ResourceTypeName());
    EXPECT_EQ(Show<TAcceleratorResourceItemView>(accelerators)->GetCaption(), "Accelerator");
}

TEST_F(TableViews, StringTableListsIDsAndCaptionsAndFollowsChanges)
{
    TStringListResourceItem* table = StringTable();
    table->Strings()->AddID(1)->SetValue("Open");
    // Kept so the test can change it later from outside the view.
    TResourceStringsString* bound = table->Strings()->AddID(17);
    bound->SetValue(QString::fromUtf8("Grüße, \"world\""));
    bound->ID()->SetIdentifier("IDS_GREETING");
    table->Strings()->AddID(65535)->SetValue(QString());

    auto view = Show<TStringResourceItemView>(table);
    QTreeView* list = view->ListViewStrings;
    EXPECT_EQ(Captions(list), QStringList({"ID", "Caption"}));
    // An ID with an identifier shows the identifier, one without shows its number; 65535 with an
    // empty string still gets a row with an empty caption.
    EXPECT_EQ(Rows(list), QStringList({"1 | Open", QString::fromUtf8("IDS_GREETING | Grüße, \"world\""), "65535 | "}));
    // Column 0 has a fixed width, column 1 only a lower bound.
    EXPECT_GE(list->header()->sectionSize(1), 50);
    EXPECT_EQ(list->header()->sectionSize(0), 80);

    // Outside changes: a new string, a new text, a symbol renamed away, a string deleted.
    table->Strings()->AddID(2)->SetValue("Close");
    table->Strings()->Items(0)->SetValue("Open...");
    bound->ID()->SetIdentifier(QString());
    table->Strings()->Delete(table->Strings()->IndexOfID(65535));
    // The rows follow each change with no call on the view: 2 is appended after 17, 17 falls back
    // to its number once its identifier is cleared, and 65535 is gone.
    EXPECT_EQ(Rows(list), QStringList({"1 | Open...", QString::fromUtf8("17 | Grüße, \"world\""), "2 | Close"}));

    table->Strings()->Clear();
    // Clearing the strings empties the list as well.
    EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST_F(TableViews, MessageTextsStayOnTheLineOfTheirID)
{
    // Message texts end in CR LF; two blocks with a gap between them.
    auto* messages = new TMessageTableResourceItem(TResourceIdent::FromOrdinal(1));
    Module.Items()->Add(messages);
    messages->Strings()->AddID(1)->SetValue("The file was not found.\r\n");
    messages->Strings()->AddID(2)->SetValue("First line\r\nsecond line\r\n");
    messages->Strings()->AddID(10)->SetValue("Unix\nbreak");
    messages->Strings()->AddID(11)->SetValue("No break");
    // A backslash is shown doubled, a tab as \t: the form a message is typed in.
    messages->Strings()->AddID(12)->SetValue("C:\\dir\\r\t");
    auto view = Show<TStringResourceItemView>(messages);
    QTreeView* list = view->ListViewStrings;
    // The last literal is C:\dir\r followed by a tab, shown as C:\\dir\\r\t, so a written
    // backslash-r cannot be mistaken for a carriage return.
    EXPECT_EQ(Rows(list), QStringList({"1 | The file was not found.\\r\\n", "2 | First line\\r\\nsecond line\\r\\n",
                                       "10 | Unix\\nbreak", "11 | No break", "12 | C:\\\\dir\\\\r\\t"}));
    // Each text takes the one line of its row, as a text without breaks does.
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        // Both sizes come from the delegate with the same option, so a line break left raw in the
        // text would make the text cell taller than the ID cell.
        const QSize text = list->itemDelegate()->sizeHint(option, model->index(row, 1));
        const QSize id = list->itemDelegate()->sizeHint(option, model->index(row, 0));
        EXPECT_EQ(text.height(), id.height()) << row;
    }
}

TEST_F(TableViews, StringListLetsGoOfAnItemThatGoesAway)
{
    TStringListResourceItem* table = StringTable();
    table->Strings()->AddID(5)->SetValue("five");
    auto view = Show<TStringResourceItemView>(table);
    ASSERT_EQ(Rows(view->ListViewStrings), QStringList({"5 | five"}));
    // Removing the item from Module must reach the view, which then drops its pointer and its
    // rows.
    Module.Items()->Remove(table);
    EXPECT_EQ(view->ResourceItem(), nullptr);
    EXPECT_EQ(view->ListViewStrings->model()->rowCount(), 0) << "its rows would read freed strings";
    // Painting straight away checks that nothing in the list still reaches the removed item.
    view->ListViewStrings->viewport()->repaint();
}

TEST_F(TableViews, AcceleratorTableListsCommandShortcutAndType)
{
    TAcceleratorResourceItem* table = AcceleratorTable();
    struct Entry {
        uint16_t command;
        const char* symbol;
        // A shortcut word is the flags ORed with the key: atVirtualKey | atShift | atAlt | 0x70
        // reads Shift+Alt+F1, and the ASCII key 1 reads Ctrl+A.
        uint16_t shortcut;
        const char* row;
    } entries[] = {
        {100, "IDM_SAVE", uint16_t(atVirtualKey | atCtrl | 'S'), "IDM_SAVE | Ctrl+S | Virtual key"},
        {101, nullptr, uint16_t(atVirtualKey | atShift | atAlt | 0x70), "101 | Shift+Alt+F1 | Virtual key"},
        {102, nullptr, 1, "102 | Ctrl+A | ASCII key"},
        {103, nullptr, 'a', "103 | a | ASCII key"},
        // An entry without a key yet is listed as the table holds it.
        {104, nullptr, atVirtualKey, "104 | (None) | Virtual key"},
    };
    QStringList expected;
    for (const Entry& e : entries) {
        // Entries are appended in table order, so row i shows entry i.
        TAcceleratorItem* entry = table->Accelerators()->Add();
        entry->Command()->SetOrdinalValue(e.command);
        if (e.symbol) entry->Command()->SetIdentifier(e.symbol);
        entry->SetShortcut(e.shortcut);
        if (e.row) expected << e.row;
    }
    auto view = Show<TAcceleratorResourceItemView>(table);
    QTreeView* list = view->ListViewAccelerators;
    EXPECT_EQ(Captions(list), QStringList({"Command", "Shortcut", "Type"}));
    EXPECT_EQ(Rows(list), expected);
    // The Command and Type columns have fixed widths.
    EXPECT_EQ(list->header()->sectionSize(0), 70);
    EXPECT_EQ(list->header()->sectionSize(2), 80);
    EXPECT_GE(list->header()->sectionSize(1), 100) << "the shortcut column's minimum";

    // Item 2 is command 102, so its type and its shortcut text change in place; Delete(3) removes
    // command 103. The expected shortcut text comes from AcceleratorToText, since the type change
    // decides how the same word reads.
    table->Accelerators()->Items(2)->SetAcceleratorType(atVirtual);
    table->Accelerators()->Delete(3);
    expected[2] = "102 | " + AcceleratorToText(table->Accelerators()->Items(2)->Shortcut()) + " | Virtual key";
    expected.removeAt(3);
    EXPECT_EQ(Rows(list), expected);
}

TEST_F(TableViews, ClicksAndKeysChangeNothing)
{
    TStringListResourceItem* strings = StringTable();
    // Three rows each, so Down, Down reaches the last row and each click lands on its own row.
    for (uint32_t id = 1; id <= 3; ++id) strings->Strings()->AddID(id)->SetValue("s");
    TAcceleratorResourceItem* accelerators = AcceleratorTable();
    // Each is a virtual-key entry with no modifiers.
    for (uint16_t key : {'A', 'B', 'C'}) accelerators->Accelerators()->Add()->SetShortcut(uint16_t(atVirtualKey | key));

    auto stringView = Show<TStringResourceItemView>(strings);
    auto acceleratorView = Show<TAcceleratorResourceItemView>(accelerators);
    // Both lists get the same clicks and keys; the casts give the initializer list one element
    // type.
    for (QTreeView* list : {static_cast<QTreeView*>(stringView->ListViewStrings),
                            static_cast<QTreeView*>(acceleratorView->ListViewAccelerators)}) {
        const QStringList before = Rows(list);
        ClickAndType(list);
        ExpectUnselected(list, qPrintable(list->objectName()));
        EXPECT_EQ(Rows(list), before) << "no in-place editing";
        // Selection set from code is refused too, not only selection by mouse and keyboard.
        list->setCurrentIndex(list->model()->index(1, 0));
        list->selectAll();
        ExpectUnselected(list, qPrintable(list->objectName()));
    }
}

TEST_F(TableViews, FullStringTableShowsItsLastRow)
{
    // Every ID of a block range: rows are read from the table by index, as they are shown.
    TStringListResourceItem* table = StringTable();
    TResourceStrings* strings = table->Strings();
    {
        TUpdateGuard batch(table);
        // The 65,536 additions form one batch inside the guard; each value is twice its ID, so ID
        // 65535 carries 131070.
        for (uint32_t id = 0; id < 65536; ++id) strings->AddID(id)->SetValue(QString::number(id * 2));
    }
    auto view = Show<TStringResourceItemView>(table);
    QAbstractItemModel* model = view->ListViewStrings->model();
    ASSERT_EQ(model->rowCount(), 65536);
    EXPECT_EQ(model->index(65535, 0).data().toString(), "65535");
    EXPECT_EQ(model->index(65535, 1).data().toString(), "131070");
    // A row of a flat list must report no children, or a tree view would offer to expand it.
    EXPECT_FALSE(model->hasChildren(model->index(0, 0))) << "rows of a flat list hold nothing";
}

namespace {
// Passes a list's model through, noting the rows whose texts are asked for.
class TAskedRows : public QIdentityProxyModel {
public:
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        // Only DisplayRole requests are noted, the role that painting and Rows read text with.
        if (Role == Qt::DisplayRole) Asked.insert(Index.row());
        return QIdentityProxyModel::data(Index, Role);
    }
    // Mutable because data is const; a set, so a row asked for twice counts once.
    mutable std::set<int> Asked;
};
} // namespace

// A table of 100,000 accelerators: the list holds them all, and the rows read from the table are those the
// list shows, at the top and after a scroll to the end, where the last entry is listed.
TEST_F(TableViews, LongAcceleratorTableMakesTheRowsItShows)
{
    constexpr int Count = 100000;
    // As a module reads them: ACCEL records, virtual keys, the last one flagged.
    QByteArray records;
    for (int i = 0; i < Count; ++i) {
        // Four little-endian words per record: flags, key, command and padding; only the last
        // record carries FLASTENTRY, which ends the table.
        const uint16_t words[4] = {uint16_t(FVIRTKEY | (i == Count - 1 ? FLASTENTRY : 0)), uint16_t('A' + i % 26),
                                   uint16_t(1000 + i), 0};
        for (const uint16_t word : words) records.append(char(word & 0xFF)).append(char(word >> 8));
    }
    TAcceleratorResourceItem* table = AcceleratorTable();
    TBytesStream data(records);
    // Read the way a module's resource data is read, from a stream of the record bytes.
    table->LoadFromStream(data, records.size());
    ASSERT_EQ(table->Accelerators()->Count(), Count);
    auto view = Show<TAcceleratorResourceItemView>(table);
    QTreeView* list = view->ListViewAccelerators;
    // The proxy sits between the list and its model, so every text the list asks for while
    // painting passes through it.
    TAskedRows asked;
    asked.setSourceModel(list->model());
    list->setModel(&asked);
    ASSERT_EQ(asked.rowCount(), Count);
    // grab renders the view, which makes the list paint its visible rows and so ask for their
    // texts.
    view->grab();
    // Rows that fit the viewport plus two for partly shown ones: a 250-pixel viewport with
    // 20-pixel rows gives 14. std::max guards against a row height of zero.
    const int shown = list->viewport()->height() / std::max(1, list->sizeHintForRow(0)) + 2;
    EXPECT_FALSE(asked.Asked.empty());
    // Twice the visible count leaves room for rows asked while measuring, yet stays far below the
    // 100,000 rows held.
    EXPECT_LE(asked.Asked.size(), size_t(shown) * 2) << "rows read that the list does not show";
    EXPECT_LT(*asked.Asked.rbegin(), shown * 2);
    asked.Asked.clear();
    list->scrollToBottom();
    view->grab();
    EXPECT_LE(asked.Asked.size(), size_t(shown) * 2);
    EXPECT_TRUE(asked.Asked.count(Count - 1)) << "the last row is not shown at the end";
    // The expected command goes through the same uint16_t cast, giving 35463 rather than 100999.
    EXPECT_EQ(asked.index(Count - 1, 0).data().toString(), QString::number(uint16_t(1000 + Count - 1)));
    EXPECT_EQ(asked.index(Count - 1, 2).data().toString(), "Virtual key");
}

TEST_F(TableViews, VersionFileInformationShowsNamesAndInvalidValues)
{
    TVersionResourceItem* item = VersionInfo();
    item->SetFileVersion(0x0001000200030004ull);
    item->SetProductVersion(0xFFFF000000000000ull);
    auto view = Show<TVersionResourceItemView>(item);
    EXPECT_EQ(view->GetCaption(), "VersionInfo");
    EXPECT_EQ(Captions(view->ListViewFileInfo), QStringList({"Name", "Value"}));
    EXPECT_EQ(Captions(view->ListViewFlags), QStringList({"Flag"}));
    EXPECT_EQ(Captions(view->ListViewStrings), QStringList({"Name", "Value"}));
    QStringList names;
    for (int i = 0; i < view->ListViewFileInfo->topLevelItemCount(); ++i)
        names << view->ListViewFileInfo->topLevelItem(i)->text(0);
    EXPECT_EQ(names, QStringList({"File Version", "Product Version", "OS Host", "OS Shell", "File Type", "File Sub-type"}));

    struct Case {
        // os holds the host in its high word and the shell in its low word: 0x00050000 is host 5,
        // Windows CE, with shell 0, Base.
        uint32_t os, type, subType;
        QStringList shown; // OS host, OS shell, file type, sub-type
    } cases[] = {
        {0x00040004, ftDriver, 12, {"Windows NT", "Win32", "Driver", "Invalid (12)"}},
        {0x00050000, ftDriver, 2, {"Windows CE", "Base", "Driver", "Keyboard"}},
        {0x00010001, ftFont, 2, {"DOS", "Win16", "Font", "Vector"}},
        {0x00020002, ftFont, 3, {"OS/2, 16 bit", "PresentationManager, 16 bit", "Font", "TrueType"}},
        {0x00030003, ftFont, 0, {"OS/2, 32 bit", "PresentationManager, 32 bit", "Font", "Invalid (0)"}},
        {0x00000000, ftFont, 4, {"Unknown", "Base", "Font", "Invalid (4)"}},
        {0x00070005, 6, 5, {"Invalid (7)", "Invalid (5)", "Invalid (6)", "5"}},
        {0x00040004, 9, 1, {"Windows NT", "Win32", "Invalid (9)", "1"}},
        {0x00040004, ftApplication, 0xFFFFFFFFu, {"Windows NT", "Win32", "Application", "4294967295"}},
        // Large values read as the unsigned numbers they are.
        {0x00040004, ftDriver, 0x80000000u, {"Windows NT", "Win32", "Driver", "Invalid (2147483648)"}},
    };
    // Sub-types are named only for drivers and fonts; for other types the sub-type shows as a
    // plain number, and a number outside a known set reads Invalid (n).
    for (const Case& c : cases) {
        {
            TUpdateGuard batch(item);
            item->SetFileOS(c.os);
            item->SetFileType(TVersionInfoFileType(c.type));
            item->SetFileSubType(c.subType);
        }
        // The two versions stay fixed, so only the last four values vary from case to case.
        EXPECT_EQ(FileInfoValues(view.get()), QStringList({"1.2.3.4", "65535.0.0.0"}) + c.shown)
            << c.type << " " << c.subType;
    }
}

TEST_F(TableViews, VersionFlagsAreCheckedAsSetAndClicksChangeNothing)
{
    TVersionResourceItem* item = VersionInfo();
    item->SetFileFlagsMask(TVersionInfoFileFlags{ffDebug, ffPreRelease, ffPatched, ffPrivateBuild, ffInfoInferred, ffSpecialBuild});
    // Three of the six masked flags are set, so three boxes are checked.
    item->SetFileFlags(TVersionInfoFileFlags{ffDebug, ffPatched, ffSpecialBuild});
    item->Translations()->Add(0x0409, 1200);
    item->Strings()->Add("CompanyName", "Acme", 0x0409, 1200);
    item->Strings()->Add("FileDescription", "Tool", 0x0409, 1200);
    auto view = Show<TVersionResourceItemView>(item);
    EXPECT_EQ(CheckedFlags(view.get()), "Debug Build, Patched, Special Build");

    // Taken before the clicks, so it can be compared afterwards.
    const QStringList info = FileInfoValues(view.get());
    for (QTreeView* list : {static_cast<QTreeView*>(view->ListViewFileInfo), static_cast<QTreeView*>(view->ListViewFlags),
                            static_cast<QTreeView*>(view->ListViewStrings)}) {
        ClickAndType(list);
        ExpectUnselected(list, qPrintable(list->objectName()));
    }
    // Clicks on check boxes and presses of Space must leave every box as it was.
    EXPECT_EQ(CheckedFlags(view.get()), "Debug Build, Patched, Special Build");
    EXPECT_EQ(FileInfoValues(view.get()), info);
    EXPECT_EQ(Rows(view->ListViewStrings), QStringList({"CompanyName | Acme", "FileDescription | Tool"}));

    // Flags follow the item; a flag the mask drops is not shown.
    item->SetFileFlagsMask(TVersionInfoFileFlags{ffPatched, ffPrivateBuild});
    // With the mask cut to Patched and Private Build, Debug Build and Special Build drop out
    // although they are still set.
    EXPECT_EQ(CheckedFlags(view.get()), "Patched");
    item->SetFileFlags(TVersionInfoFileFlags{ffPrivateBuild});
    // Private Build is now set and masked; Patched is masked but no longer set.
    EXPECT_EQ(CheckedFlags(view.get()), "Private Build");
}

TEST_F(TableViews, VersionStringsPerTranslationTab)
{
    TVersionResourceItem* item = VersionInfo();
    item->Translations()->Add(0x0409, 1200);
    item->Strings()->Add("CompanyName", "Acme", 0x0409, 1200);
    // A string under a language and code page that has no translation entry yet.
    item->Strings()->Add("CompanyName", "Acme GmbH", 0x0407, 1252);
    item->Strings()->Add("ProductName", "Tool", 0x0409, 1200);
    auto view = Show<TVersionResourceItemView>(item);
    // isVisible can be relied on because Show has already shown the view.
    EXPECT_FALSE(view->TabSetTranslations->isVisible()) << "one translation: no tabs";
    EXPECT_EQ(Rows(view->ListViewStrings),
              QStringList({"CompanyName | Acme", "CompanyName | Acme GmbH", "ProductName | Tool"}))
        << "without tabs every string";

    // Adding a second translation alone shows the tabs and limits the list to the current tab's
    // strings.
    item->Translations()->Add(0x0407, 1252);
    ASSERT_TRUE(view->TabSetTranslations->isVisible());
    // Each tab names the language of its translation, in the order the translations were added.
    EXPECT_EQ(Tabs(view->TabSetTranslations), QStringList({"English (United States)", "German (Germany)"}));
    EXPECT_EQ(view->TabSetTranslations->currentIndex(), 0);
    EXPECT_EQ(Rows(view->ListViewStrings), QStringList({"CompanyName | Acme", "ProductName | Tool"}));

    // A real click on tab 1's centre, so the view's own tab-change handling switches the strings.
    QTest::mouseClick(view->TabSetTranslations, Qt::LeftButton, {}, view->TabSetTranslations->tabRect(1).center());
    EXPECT_EQ(view->TabSetTranslations->currentIndex(), 1);
    EXPECT_EQ(Rows(view->ListViewStrings), QStringList({"CompanyName | Acme GmbH"}));

    // A reload falls back to the first tab.
    item->SetFileSubType(1);
    // Changing the file sub-type, which has nothing to do with strings, is enough to cause that
    // reload.
    EXPECT_EQ(view->TabSetTranslations->currentIndex(), 0);
    EXPECT_EQ(Rows(view->ListViewStrings), QStringList({"CompanyName | Acme", "ProductName | Tool"}));

    // A translation without strings lists nothing; back to one translation, the tabs go.
    item->Translations()->Add(0x0411, 932);
    // Tab 2 is the translation just added; no string carries its language and code page.
    QTest::mouseClick(view->TabSetTranslations, Qt::LeftButton, {}, view->TabSetTranslations->tabRect(2).center());
    EXPECT_TRUE(Rows(view->ListViewStrings).isEmpty());
    // Deleted from the end, so index 1 still names the 0x0407 translation when it is removed.
    item->Translations()->Delete(2);
    item->Translations()->Delete(1);
    EXPECT_FALSE(view->TabSetTranslations->isVisible());
    EXPECT_EQ(view->TabSetTranslations->count(), 0);
    // All three strings again, as at the start with a single translation.
    EXPECT_EQ(Rows(view->ListViewStrings).size(), 3);
}

namespace {
// shell32's resources of the type, read from the module's own resource directory.
QList<TPEResource> Shell32Resources(uint16_t Type)
{
    QList<TPEResource> result;
    QFile file(WineModulesFolder() + QStringLiteral("/shell32.dll"));
    // A missing or unreadable file gives an empty list rather than a failure.
    if (!file.open(QIODevice::ReadOnly)) return result;
    // Matching resources are moved out of the temporary image's list, which is not used again.
    for (TPEResource& r : TPEImage(file.readAll()).Resources())
        if (r.Type == TResourceIdent::FromOrdinal(Type)) result.append(std::move(r));
    return result;
}
} // namespace

TEST_F(TableViews, Shell32TablesShowInteropViews)
{
    // Skipped rather than failed when the file is missing.
    if (!QFile::exists(WineModulesFolder() + QStringLiteral("/shell32.dll"))) GTEST_SKIP() << "wine's shell32 is absent";
    // BeforeLoad and AfterLoad bracket the LoadResourceItem calls, as during a module load.
    Module.BeforeLoad();
    TAcceleratorResourceItem* accelerators = nullptr;
    TVersionResourceItem* version = nullptr;
    QByteArray accelData;
    for (uint16_t type : {RT_ACCELERATOR, RT_VERSION})
        for (const TPEResource& r : Shell32Resources(type)) {
            TBytesStream data(r.Data);
            TCustomResourceItem* item = LoadResourceItem(&Module, TResourceIdent(r.Type), TResourceIdent(r.Name),
                                                         r.Language, data, r.Data.size());
            // The named table's raw bytes are kept so the expected rows can be built without the
            // item.
            if (r.Name == "SHV_ACCEL") {
                accelerators = qobject_cast<TAcceleratorResourceItem*>(item);
                accelData = r.Data;
            }
            // The first version resource is used if there are several.
            if (!version) version = qobject_cast<TVersionResourceItem*>(item);
        }
    Module.AfterLoad();
    ASSERT_TRUE(accelerators && version);

    // The entries as the file holds them: flags, key, command, padding; the last one marked.
    QStringList expected;
    // Walks 8-byte records while a whole record remains and builds each row with AccelToText from
    // the decoded ACCEL, independently of the item's own parsing.
    for (int at = 0; at + 8 <= accelData.size(); at += 8) {
        auto word = [&](int offset) {
            return uint16_t(uint8_t(accelData[at + offset]) | (uint8_t(accelData[at + offset + 1]) << 8));
        };
        ACCEL accel;
        // FLASTENTRY is masked off so it affects neither the shortcut text nor the type column.
        accel.fVirt = word(0) & ~FLASTENTRY;
        accel.key = word(2);
        accel.cmd = word(4);
        expected << QStringLiteral("%1 | %2 | %3").arg(accel.cmd).arg(AccelToText(accel),
                                                                      (accel.fVirt & FVIRTKEY) ? "Virtual key" : "ASCII key");
        // The marked record ends the table; any bytes after it are not entries.
        if (word(0) & FLASTENTRY) break;
    }
    auto acceleratorView = Show<TAcceleratorResourceItemView>(accelerators);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(Rows(acceleratorView->ListViewAccelerators), expected);

    auto versionView = Show<TVersionResourceItemView>(version);
    const QStringList rows = Rows(versionView->ListViewStrings);
    auto value = [&](const QString& key) {
        for (const QString& row : rows)
            if (row.startsWith(key + " | ")) return row.mid(key.size() + 3);
        return QStringLiteral("(missing)");
    };
    const QStringList info = FileInfoValues(versionView.get());
    // info[0] and info[1] are the file and product versions and info[4] the file type, in the row
    // order checked in VersionFileInformationShowsNamesAndInvalidValues.
    EXPECT_EQ(info[0], value("FileVersion")) << "the fixed and the string file version agree";
    EXPECT_EQ(info[1], value("ProductVersion"));
    EXPECT_EQ(info[4], "DLL");
    EXPECT_EQ(value("OriginalFilename"), "shell32.dll");
    // The tabs stay hidden, as for a version resource with a single translation.
    EXPECT_FALSE(versionView->TabSetTranslations->isVisible());
}
