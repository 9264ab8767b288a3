// The version information editor: what the fixed fields show and what typing into them stores, the
// flags, the strings of a translation and how they are written back, and wine's version resources
// edited, saved and compiled back.
#include "../kinds/VersionTesting.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/rcwriter/koResourceModuleRCVersionInfoWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/PeerTools.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "platform/WineModules.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Row indices of the fixed-field grid, in the order ShowsTheFixedRowsFlagsAndCaption checks its
// keys; Shown, Type and CellEditor all address rows by these.
enum { rowFileVersion, rowProductVersion, rowOSHost, rowOSShell, rowFileType, rowFileSubType };

// The strings of an item, in list order, as "translation key=value".
QStringList StringsText(const TVersionResourceItem* Item)
{
    // Tests compare this list whole, so a string's place in the item's list matters as much as its
    // text.
    QStringList result;
    for (int i = 0; i < Item->Strings()->Count(); ++i) {
        const TVersionInfoString* s = Item->Strings()->Items(i);
        // The translation fills %1 as eight zero-padded hex digits, and the second arg fills %2
        // and %3 together; a string added with 0x0407 and code page 1252 (0x04E4) reads "04e40407
        // CompanyName=Firma", the high half holding the code page.
        result << QStringLiteral("%1 %2=%3").arg(s->Translation(), 8, 16, QLatin1Char('0')).arg(s->Key(), s->Value());
    }
    return result;
}

class VersionEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        Module.SetDeferDefaultSymbols(true);
        // The item goes into Module so that saving Module, as InteropEditsSaveAndCompileBack does,
        // writes it; the fixture keeps only a raw pointer to it.
        Item = new TVersionResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Item);
    }
    void TearDown() override
    {
        // Dropping the editor first means it never outlives the item it shows; Editor is also
        // declared after Module, so member destruction runs in the same order.
        Editor.reset();
    }
    // Opens the editor on the item as it is now.
    void Open(TVersionResourceItem* Target = nullptr)
    {
        // Each call builds a new editor, so an earlier one and its cell editors are gone after it.
        Editor = std::make_unique<TFrameAtelierVersion>();
        // Messages collects each message as "Caption|Text"; TranslationsCannotBeAddedOrDeletedYet
        // compares against that form.
        Editor->OnMessage = [this](const QString& Caption, const QString& Text) { Messages << Caption + QLatin1Char('|') + Text; };
        // A fixed size and a shown window give cells real geometry, which the click, visibility
        // and pixel tests rely on.
        Editor->resize(640, 480);
        Editor->SetResourceItem(Target ? Target : Item);
        Editor->show();
    }
    TValueListEditor* FileInfo() const { return Editor->ValueListEditorFileInfo; }
    TValueListEditor* Grid() const { return Editor->ValueListEditorStrings; }
    // Reads the value column of the fixed-field grid, i.e. what the editor currently displays, not
    // what the item holds.
    QString Shown(int Row) const { return FileInfo()->ValueAt(Row); }
    // Writes column 1 straight through the grid without opening a cell editor; compare the
    // keyboard path in ACellShowsWhatWasKeptNotTextThatReadsOtherwise.
    void Type(int Row, const QString& Text) { FileInfo()->SetEditText(Row, 1, Text); }
    QStringList GridText() const
    {
        QStringList result;
        for (int row = 0; row < Grid()->RowCount(); ++row) result << Grid()->Key(row) + QLatin1Char('=') + Grid()->ValueAt(row);
        return result;
    }
    // The editor a person gets by making the cell current.
    QWidget* CellEditor(TValueListEditor* Grid, int Row, int Column)
    {
        Grid->setFocus();
        // From another cell, so the editor opens afresh.
        Grid->setCurrentCell(Row == 0 ? 1 : 0, Column);
        Grid->setCurrentCell(Row, Column);
        // The editor sits in the cell as an index widget; a caller gets null back if the cell has
        // no editor.
        return Grid->indexWidget(Grid->model()->index(Row, Column));
    }

    TVersionUnits Units;
    TResourceModule Module;
    TVersionResourceItem* Item = nullptr;
    std::unique_ptr<TFrameAtelierVersion> Editor;
    QStringList Messages;
};

} // namespace

TEST_F(VersionEditor, ShowsTheFixedRowsFlagsAndCaption)
{
    Open();
    // The caption and the six keys below are fixed texts, independent of the item's values.
    EXPECT_EQ(Editor->GetCaption(), "VersionInfo");
    QStringList keys;
    for (int row = 0; row < FileInfo()->RowCount(); ++row) keys << FileInfo()->Key(row);
    EXPECT_EQ(keys, QStringList({"File Version", "Product Version", "OS Host", "OS Shell", "File Type", "File Sub-type"}));
    for (TValueListEditor* grid : {FileInfo(), Grid()})
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text() + "|" + grid->horizontalHeaderItem(1)->text(), "  Name|  Value");
    QStringList flags;
    for (int i = 0; i < Editor->ListViewFlags->topLevelItemCount(); ++i) flags << Editor->ListViewFlags->topLevelItem(i)->text(0);
    // The flag list's order matters: later tests index topLevelItem with ffDebug, ffPatched and
    // ffSpecialBuild, so item positions must equal those enum values.
    EXPECT_EQ(flags, QStringList({"Debug Build", "Pre-Release", "Patched", "Private Build", "Info Inferred", "Special Build"}));
    EXPECT_EQ(FileInfo()->PickList(rowOSHost), FileOSHostNames().Names());
    // A file type number without a name appears in the pick list as "Invalid (n)";
    // TypedOSAndTypeValues shows that this text reads back as n.
    EXPECT_EQ(FileInfo()->PickList(rowFileType).value(6), "Invalid (6)");

    EXPECT_TRUE(TVersionResourceItemEditorFactory::ClassInfo()->Handles(Item));
    TMenuResourceItem other(TResourceIdent::FromOrdinal(1));
    EXPECT_FALSE(TVersionResourceItemEditorFactory::ClassInfo()->Handles(&other));
    EXPECT_EQ(Editor->ResourceItem(), Item);
    Editor->SetResourceItem(&other);
    // The accessor casts the shown item to a version item and throws EInvalidCast when it is a
    // menu item.
    EXPECT_THROW(Editor->ResourceItem(), EInvalidCast);
    // other is a local, so the editor that now points at it is dropped before the test returns.
    Editor.reset();
}

TEST_F(VersionEditor, ShowsNamesOrNumbers)
{
    struct Case {
        uint32_t OS, Type, SubType;
        QStringList Shown; // host, shell, type, sub-type
    } cases[] = {
        {0x00040004, ftApplication, 0, {"Windows NT", "Win32", "Application", "0"}},
        {0x00070000, ftDriver, 11, {"0x00070000", "Base", "Driver", "11"}},
        {0x00050012, ftDriver, 10, {"Windows CE", "0x0012", "Driver", "Comm"}},
        {0xFFFF0005, 9, 3, {"0xFFFF0000", "0x0005", "0x0009", "3"}},
        {0x00000001, ftFont, 0, {"Unknown", "Win16", "Font", "0"}},
        {0x00000001, ftFont, 3, {"Unknown", "Win16", "Font", "TrueType"}},
        {0x00000001, ftDLL, 1, {"Unknown", "Win16", "DLL", "1"}},
    };
    Item->SetFileVersion(0x0001000200030004ull);
    Item->SetProductVersion(0xFFFF00000000FFFEull);
    Open();
    EXPECT_EQ(Shown(rowFileVersion), "1.2.3.4");
    EXPECT_EQ(Shown(rowProductVersion), "65535.0.0.65534");
    // OS is split into host (high word) and shell (low word); a part without a name shows in hex
    // at its own width, e.g. 0xFFFF0005 gives "0xFFFF0000" and "0x0005". Sub-type names depend on
    // the type: 10 is "Comm" for a driver, 3 is "TrueType" for a font, while a DLL's 1 stays "1".
    for (const Case& c : cases) {
        {
            // All three setters run inside one guard that ends at the brace; the check that
            // follows shows the editor picking up changes made directly to the item.
            TUpdateGuard batch(Item);
            Item->SetFileOS(c.OS);
            Item->SetFileType(TVersionInfoFileType(c.Type));
            Item->SetFileSubType(c.SubType);
        }
        EXPECT_EQ(QStringList({Shown(rowOSHost), Shown(rowOSShell), Shown(rowFileType), Shown(rowFileSubType)}), c.Shown)
            << std::hex << c.OS << " " << c.Type << " " << c.SubType;
    }
}

TEST_F(VersionEditor, TypedVersionsFillMissingAndBadPartsWithZero)
{
    Open();
    // A part that is missing or unreadable counts as zero: "1.x.3.4" gives 0x0001000000030004, and
    // "" or "abc" give 0. Both version rows parse the same way.
    const std::pair<const char*, uint64_t> cases[] = {
        {"1.2", 0x0001000200000000ull},    {"1.x.3.4", 0x0001000000030004ull}, {"", 0},
        {"65535.1.2.3", 0xFFFF000100020003ull}, {"abc", 0},
    };
    for (const auto& [text, expected] : cases) {
        Type(rowFileVersion, QString::fromLatin1(text));
        EXPECT_EQ(Item->FileVersion(), expected) << text;
        Type(rowProductVersion, QString::fromLatin1(text));
        EXPECT_EQ(Item->ProductVersion(), expected) << text;
    }
}

// Typed text that reads as another value leaves the cell showing the value the file will hold, not the
// text.
TEST_F(VersionEditor, ACellShowsWhatWasKeptNotTextThatReadsOtherwise)
{
    Item->SetFileVersion(0x0001000200030004ull);
    Item->SetFileOS(0x00040004);
    Open();
    const struct {
        int Row;
        const char* Typed;
        const char* Shown;
    } cases[] = {
        {rowFileVersion, "1.2.x", "1.2.0.0"},
        {rowFileVersion, "1.2.3.70000", "1.2.3.4464"},
        {rowProductVersion, "7", "7.0.0.0"},
        {rowFileVersion, "5.6.7.8", "5.6.7.8"},
        {rowOSHost, "4", "Unknown"},
        {rowFileSubType, "none", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        QWidget* editor = CellEditor(FileInfo(), c.Row, 1);
        // Rows with a pick list open a combo box whose line edit takes the typing; the other rows
        // open a plain line edit.
        auto* combo = qobject_cast<QComboBox*>(editor);
        auto* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(edit, nullptr);
        // Selecting all first makes the keystrokes replace the old text instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
        QTest::keyClick(edit, Qt::Key_Return);
        // The view commits a line edit's text on Return from the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(Shown(c.Row), c.Shown);
    }
    EXPECT_EQ(Item->FileVersion(), 0x0005000600070008ull);
    EXPECT_EQ(Item->ProductVersion(), 0x0007000000000000ull);
    EXPECT_EQ(Item->FileOSHost(), 0);
}

// The host is read from bits 16 to 23 of a number; names and the other rows' low byte as they are.
TEST_F(VersionEditor, TypedOSAndTypeValues)
{
    Item->SetFileOS(0x00040004);
    Open();
    struct Case {
        int Row;
        const char* Text;
        uint32_t OS, Type;
    } cases[] = {
        {rowOSHost, "0x00070000", 0x00070004, ftApplication}, {rowOSHost, "262144", 0x00040004, ftApplication},
        {rowOSHost, "4", 0x00000004, ftApplication},          {rowOSHost, "windows ce", 0x00050004, ftApplication},
        {rowOSHost, "$30000", 0x00030004, ftApplication},     {rowOSHost, "0X00020000", 0x00020004, ftApplication},
        {rowOSHost, "host", 0x00000004, ftApplication},       {rowOSHost, "0x", 0x00000004, ftApplication},
        {rowOSShell, "win16", 0x00000001, ftApplication},     {rowOSShell, "0x0104", 0x00000004, ftApplication},
        {rowOSShell, "shell", 0x00000000, ftApplication},     {rowFileType, "FONT", 0, ftFont},
        {rowFileType, "9", 0, 9},                              {rowFileType, "Invalid (6)", 0, 6},
        {rowFileType, "0x0203", 0, ftDriver},                  {rowFileType, "type", 0, ftUnknown},
    };
    Item->SetFileType(ftApplication);
    for (const Case& c : cases) {
        Type(c.Row, QString::fromLatin1(c.Text));
        EXPECT_EQ(Item->FileOS(), c.OS) << c.Text;
        EXPECT_EQ(uint32_t(Item->FileType()), c.Type) << c.Text;
    }
    // A shown host that has no name reads back as itself.
    Item->SetFileOSHost(TVersionInfoFileOSHost(7));
    // Host 7 has no name and shows as "0x00070000"; putting that text back in yields 7 again.
    Type(rowOSHost, Shown(rowOSHost));
    EXPECT_EQ(Item->FileOSHost(), 7);
}

TEST_F(VersionEditor, TypedSubTypes)
{
    Open();
    struct Case {
        TVersionInfoFileType Type;
        const char* Text;
        uint32_t Before, After;
    } cases[] = {
        {ftFont, "TrueType", 1, 3},     {ftFont, "raster", 3, 1},   {ftFont, "Comm", 2, 2},
        {ftDriver, "Comm", 0, 10},      {ftDriver, "$0B", 0, 11},   {ftDriver, "sub", 4, 4},
        {ftApplication, "Printer", 5, 5}, {ftApplication, "12", 5, 12}, {ftApplication, "", 5, 5},
    };
    for (const Case& c : cases) {
        Item->SetFileType(c.Type);
        Item->SetFileSubType(c.Before);
        Type(rowFileSubType, QString::fromLatin1(c.Text));
        EXPECT_EQ(Item->FileSubType(), c.After) << c.Type << " " << c.Text;
    }
}

// A person types into the cells: the file type's name opens the font names on the sub-type row, and a
// name picked there is stored at once.
TEST_F(VersionEditor, SubTypePickListFollowsTheFileType)
{
    Item->SetFileType(ftApplication);
    Open();
    // For an application the sub-type has no names, so its editor is a plain line edit.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(CellEditor(FileInfo(), rowFileSubType, 1)));

    auto* type = qobject_cast<QComboBox*>(CellEditor(FileInfo(), rowFileType, 1));
    ASSERT_NE(type, nullptr);
    type->lineEdit()->selectAll();
    QTest::keyClicks(type->lineEdit(), QStringLiteral("font"));
    QTest::keyClick(type->lineEdit(), Qt::Key_Return);
    // Checked at once after Return, with no event loop turn in between.
    EXPECT_EQ(Item->FileType(), ftFont);

    auto* subType = qobject_cast<QComboBox*>(CellEditor(FileInfo(), rowFileSubType, 1));
    ASSERT_NE(subType, nullptr);
    QStringList names;
    for (int i = 0; i < subType->count(); ++i) names << subType->itemText(i);
    EXPECT_EQ(names, QStringList({"Raster", "Vector", "TrueType"}));
    // The current sub-type 0 has no font name, so the combo shows the number itself.
    EXPECT_EQ(subType->currentText(), "0");
    subType->setCurrentIndex(2);
    // setCurrentIndex on its own does not emit activated, so the signal is sent by hand as a
    // user's pick would send it; index 2 is "TrueType", stored as 3.
    Q_EMIT subType->activated(2);
    EXPECT_EQ(Item->FileSubType(), 3u);

    Type(rowFileType, QStringLiteral("Driver"));
    auto* driver = qobject_cast<QComboBox*>(CellEditor(FileInfo(), rowFileSubType, 1));
    ASSERT_NE(driver, nullptr);
    // The driver list has eleven names, and its index 10, "Comm", matches the driver sub-type
    // value 10.
    EXPECT_EQ(driver->count(), 11);
    EXPECT_EQ(driver->itemText(10), "Comm");
}

TEST_F(VersionEditor, AClickOnAKeyGoesToItsValue)
{
    Open();
    // Clicks need an exposed window, because visualItemRect and the mouse event rely on real
    // geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    FileInfo()->setCurrentCell(rowFileVersion, 1);
    const QRect key = FileInfo()->visualItemRect(FileInfo()->item(rowOSShell, 0));
    QTest::mouseClick(FileInfo()->viewport(), Qt::LeftButton, {}, key.center());
    EXPECT_EQ(FileInfo()->currentRow(), rowOSShell);
    EXPECT_EQ(FileInfo()->currentColumn(), 1);
    // The keyboard cannot reach the key column either.
    QTest::keyClick(FileInfo(), Qt::Key_Escape);
    QTest::keyClick(FileInfo(), Qt::Key_Left);
    EXPECT_EQ(FileInfo()->currentColumn(), 1);
}

// Checking a flag makes it valid and sets it; clearing it leaves it valid: the mask says which flags the
// file speaks for.
TEST_F(VersionEditor, AFlagSetsFlagAndMaskAndClearingKeepsTheMask)
{
    {
        TUpdateGuard batch(Item);
        // ffDebug, ffPatched and ffSpecialBuild turn out to be 0x1, 0x4 and 0x20 in the checks
        // below.
        Item->SetFileFlagsMask({ffDebug, ffPatched});
        Item->SetFileFlags({ffDebug});
    }
    Open();
    auto checked = [this] {
        QString states;
        for (int i = 0; i < Editor->ListViewFlags->topLevelItemCount(); ++i)
            states += Editor->ListViewFlags->topLevelItem(i)->checkState(0) == Qt::Checked ? '1' : '0';
        return states;
    };
    // A box shows the flag, not the mask: Patched is in the mask but not set, so it stays
    // unchecked.
    EXPECT_EQ(checked(), "100000");
    Editor->ListViewFlags->topLevelItem(ffSpecialBuild)->setCheckState(0, Qt::Checked);
    // Checking Special Build adds 0x20 to both words: flags 0x01 becomes 0x21 and mask 0x05
    // becomes 0x25.
    EXPECT_EQ(Item->FileInfo().dwFileFlags, 0x21u);
    EXPECT_EQ(Item->FileInfo().dwFileFlagsMask, 0x25u);
    Editor->ListViewFlags->topLevelItem(ffSpecialBuild)->setCheckState(0, Qt::Unchecked);
    Editor->ListViewFlags->topLevelItem(ffDebug)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Item->FileInfo().dwFileFlags, 0x00u);
    // Clearing removes the flag bits only; the mask stays 0x25.
    EXPECT_EQ(Item->FileInfo().dwFileFlagsMask, 0x25u);
    // A flag changed elsewhere shows.
    {
        TUpdateGuard batch(Item);
        Item->SetFileFlagsMask({ffPreRelease});
        Item->SetFileFlags({ffPreRelease});
    }
    // Changes made to the item directly replace every box.
    EXPECT_EQ(checked(), "010000");
}

class VersionEditorStrings : public VersionEditor {
protected:
    void SetUp() override
    {
        VersionEditor::SetUp();
        // Strings are grouped by translation, and the translations are added in the same order, so
        // tab 0 is 0x0407/1252 and tab 1 is 0x0409/1200.
        Item->Strings()->Add("CompanyName", "Firma", 0x0407, 1252);
        Item->Strings()->Add("FileVersion", "1.0", 0x0407, 1252);
        Item->Strings()->Add("CompanyName", "Company", 0x0409, 1200);
        Item->Strings()->Add("Comments", "none", 0x0409, 1200);
        Item->Translations()->Add(0x0407, 1252);
        Item->Translations()->Add(0x0409, 1200);
    }
};

TEST_F(VersionEditorStrings, TabsShowTheStringsOfTheirTranslation)
{
    Open();
    EXPECT_TRUE(Editor->PanelTranslations->isVisibleTo(Editor.get()));
    ASSERT_EQ(Editor->TabSetTranslations->count(), 2);
    EXPECT_EQ(Editor->TabSetTranslations->tabText(0), Item->Translations()->LanguageName(0));
    EXPECT_EQ(Editor->TabSetTranslations->tabText(1), Item->Translations()->LanguageName(1));
    // The first tab is current when the editor opens, so the grid shows only that translation's
    // strings, in item order.
    EXPECT_EQ(Editor->Translation(), MakeTranslation(0x0407, 1252));
    EXPECT_EQ(GridText(), QStringList({"CompanyName=Firma", "FileVersion=1.0"}));
    Editor->TabSetTranslations->setCurrentIndex(1);
    EXPECT_EQ(Editor->Translation(), MakeTranslation(0x0409, 1200));
    EXPECT_EQ(GridText(), QStringList({"CompanyName=Company", "Comments=none"}));
    // Delete is enabled while there are two translations; TranslationsCannotBeAddedOrDeletedYet
    // shows that with one left it is not.
    EXPECT_TRUE(Editor->ActionDelete->isEnabled());
}

// A renamed key replaces its string: the translation is rebuilt in grid order, where it stood, and the
// other translation's strings and the order of translations survive a save.
TEST_F(VersionEditorStrings, KeyRenameRebuildsTheTranslation)
{
    Open();
    // SetEditText reports whether the grid accepted the edit; column 0 is the key.
    ASSERT_TRUE(Grid()->SetEditText(0, 0, QStringLiteral("LegalCopyright")));
    // The renamed string keeps position 0, and the 0x0409 strings are untouched.
    EXPECT_EQ(StringsText(Item), QStringList({"04e40407 LegalCopyright=Firma", "04e40407 FileVersion=1.0",
                                              "04b00409 CompanyName=Company", "04b00409 Comments=none"}));
    Grid()->SetEditText(1, 1, QStringLiteral("2.0"));
    EXPECT_EQ(StringsText(Item).value(1), "04e40407 FileVersion=2.0");
    TMemoryStream saved;
    Item->SaveToStream(saved);
    // Saving leaves the translations' order, and so the tab texts, as they were.
    EXPECT_EQ(Item->Translations()->Items(0), MakeTranslation(0x0407, 1252));
    EXPECT_EQ(Editor->TabSetTranslations->tabText(0), Item->Translations()->LanguageName(0));
}

// Keys stay unique; a key cleared keeps its value as a string without a name, which the item names as
// what keeps it from being written; rows are added and deleted from the keyboard.
TEST_F(VersionEditorStrings, KeysAreUniqueAndRowsComeAndGo)
{
    Open();
    const QStringList before = StringsText(Item);
    // A duplicate key is refused: the grid reverts to the old key and the item does not change.
    EXPECT_FALSE(Grid()->SetEditText(1, 0, QStringLiteral("CompanyName")));
    EXPECT_EQ(Grid()->Key(1), "FileVersion");
    EXPECT_EQ(StringsText(Item), before);

    // Insert in the value cell of row 0 adds an empty row below it and makes it current; the item
    // gains nothing until the row has a key.
    QTest::keyClick(CellEditor(Grid(), 0, 1), Qt::Key_Insert);
    ASSERT_EQ(Grid()->RowCount(), 3);
    EXPECT_EQ(Grid()->currentRow(), 1);
    EXPECT_EQ(StringsText(Item), before);
    auto* key = qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->model()->index(1, 0)));
    ASSERT_NE(key, nullptr);
    QTest::keyClicks(key, QStringLiteral("ProductName"));
    // Tab commits the typed key from its line edit.
    QTest::keyClick(key, Qt::Key_Tab);
    ASSERT_TRUE(Grid()->SetEditText(1, 1, QStringLiteral("Atelier")));
    // The new string goes into the translation at the grid position it was given, between
    // CompanyName and FileVersion.
    EXPECT_EQ(StringsText(Item).mid(0, 3), QStringList({"04e40407 CompanyName=Firma", "04e40407 ProductName=Atelier",
                                                        "04e40407 FileVersion=1.0"}));

    // Ctrl+Delete removes the current row and its string.
    QTest::keyClick(CellEditor(Grid(), 0, 1), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(GridText(), QStringList({"ProductName=Atelier", "FileVersion=1.0"}));
    ASSERT_TRUE(Grid()->SetEditText(0, 0, QString()));
    // The cleared key stays in the item as a string with an empty name, in its place.
    EXPECT_EQ(StringsText(Item), QStringList({"04e40407 =Atelier", "04e40407 FileVersion=1.0", "04b00409 CompanyName=Company",
                                              "04b00409 Comments=none"}));
    // Here the table is named language first, then code page ("040704e4"), the reverse of
    // StringsText's order; the value is quoted. Lower-casing makes the check ignore case.
    EXPECT_EQ(Item->IncompleteElement().toLower(), QStringLiteral("a value of the table 040704e4 (\"atelier\") has no name"));
    ASSERT_TRUE(Grid()->SetEditText(0, 0, QStringLiteral("ProductName")));
    // Once the string has a name again, nothing is reported as incomplete.
    EXPECT_TRUE(Item->IncompleteElement().isEmpty());
}

TEST_F(VersionEditorStrings, TranslationsCannotBeAddedOrDeletedYet)
{
    Open();
    // VersionModel gives a text form of the whole item, so comparing before and after shows the
    // actions changed nothing.
    const std::string before = VersionModel(Item);
    Editor->ActionAdd->trigger();
    Editor->ActionDelete->trigger();
    EXPECT_EQ(Messages, QStringList({"Sorry|Not implemented", "Sorry|Not implemented"}));
    EXPECT_EQ(VersionModel(Item), before);
    Item->Translations()->Delete(1);
    // With one translation left Delete is disabled while Add stays enabled, and the editor reacts
    // to the change without being reopened.
    EXPECT_FALSE(Editor->ActionDelete->isEnabled());
    EXPECT_TRUE(Editor->ActionAdd->isEnabled());
}

// Without translations the tabs are hidden; strings keep the translation they have (0 for neutral ones),
// and strings of another translation are never merged into the shown ones.
TEST_F(VersionEditor, NoTranslations)
{
    // Translation 0, code page 0 marks a neutral string; Item has no translations here.
    Item->Strings()->Add("FileVersion", "1.0", 0, 0);
    Item->Strings()->Add("Comments", "x", 0, 0);
    Open();
    EXPECT_FALSE(Editor->HasTranslations());
    EXPECT_FALSE(Editor->PanelTranslations->isVisibleTo(Editor.get()));
    Grid()->SetEditText(1, 1, QStringLiteral("y"));
    // Editing a value keeps the string's translation at 0.
    EXPECT_EQ(StringsText(Item), QStringList({"00000000 FileVersion=1.0", "00000000 Comments=y"}));

    TVersionResourceItem fresh;
    fresh.SetLanguage(0x0409);
    // Starting from a new item gives it default strings but no translations, as the following
    // ASSERT checks.
    fresh.InitializeNewItem();
    fresh.Strings()->Add("FileVersion", "9", 0x0407, 1252);
    ASSERT_EQ(fresh.Translations()->Count(), 0);
    // The first string's translation is read before opening, because the grid edit below is
    // expected to land in a string with this translation.
    const uint32_t language = fresh.Strings()->Items(0)->Translation();
    Open(&fresh);
    // The grid shows ten rows, which leaves out the 0x0407 string added above; strings.size() of
    // 11 confirms it is still in the item.
    EXPECT_EQ(Grid()->RowCount(), 10);
    Grid()->SetEditText(0, 1, QStringLiteral("Kestovar"));
    const QStringList strings = StringsText(&fresh);
    EXPECT_EQ(strings.size(), 11);
    EXPECT_EQ(strings.value(0), QStringLiteral("%1 CompanyName=Kestovar").arg(language, 8, 16, QLatin1Char('0')));
    EXPECT_EQ(strings.filter(QStringLiteral("04e40407 FileVersion=9")).size(), 1);
    // fresh is a local, so the editor showing it is dropped first.
    Editor.reset();
}

// Edits are written under the frame's lock: the edited cell keeps what was typed, while a change made
// elsewhere fills the frame again.
TEST_F(VersionEditor, OwnEditsDoNotRefillOthersDo)
{
    Open();
    Type(rowFileType, QStringLiteral("font"));
    // Through SetEditText the cell keeps the typed lower-case text; the item still changes, and no
    // refill rewrites the cell.
    EXPECT_EQ(Shown(rowFileType), "font");
    Item->SetFileType(ftDLL);
    // A change made to the item directly fills the frame again and shows the type's name.
    EXPECT_EQ(Shown(rowFileType), "DLL");
}

// ---------------------------------------------------------------------------------------------------
// wine's version resources

TEST_F(VersionEditor, InteropWineVersionResourcesOpen)
{
    // These tests need the platform's installed wine modules and are skipped without them.
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QList<TWineResource> resources = WineResources({RT_VERSION});
    ASSERT_FALSE(resources.isEmpty());
    for (const TWineResource& r : resources) {
        SCOPED_TRACE(r.Module.toStdString());
        // Each resource gets its own item, outside Module, with ordinal 2.
        auto item = std::make_unique<TVersionResourceItem>(TResourceIdent::FromOrdinal(2));
        TBytesStream data(r.Resource.Data);
        item->LoadFromStream(data, r.Resource.Data.size());
        const std::string before = VersionModel(item.get());
        ASSERT_NO_THROW(Open(item.get()));
        // The fixed field must match the item's version as VersionToStr writes it with '.' as
        // separator.
        EXPECT_EQ(Shown(rowFileVersion), VersionToStr(item->FileVersion(), QLatin1Char('.')));
        int shown = 0;
        // Counts the item's strings that belong to the translation the editor chose; the grid must
        // show exactly those.
        for (int i = 0; i < item->Strings()->Count(); ++i) shown += item->Strings()->Items(i)->Translation() == Editor->Translation();
        EXPECT_EQ(Grid()->RowCount(), shown);
        EXPECT_GT(shown, 0);
        // Opening and filling the editor must not change the item.
        EXPECT_EQ(VersionModel(item.get()), before);
        // Dropped before the end of the iteration, while item still exists.
        Editor.reset();
    }
}

// An edit of a fixed field and of a string saves as RES and reads back equal, and the statement our RC
// writer makes of the edited item compiles to the same resource.
TEST_F(VersionEditor, InteropEditsSaveAndCompileBack)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QList<TWineResource> resources = WineResources({RT_VERSION});
    ASSERT_FALSE(resources.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int compiled = 0;
    // At most three resources are checked, each loaded in turn into the fixture's Item so that
    // saving Module writes it.
    for (const TWineResource& r : resources.mid(0, 3)) {
        SCOPED_TRACE(r.Module.toStdString());
        TVersionResourceItem* item = Item;
        TBytesStream data(r.Resource.Data);
        item->LoadFromStream(data, r.Resource.Data.size());
        Open(item);
        Type(rowFileVersion, QStringLiteral("7.6.5.4"));
        Type(rowFileType, QStringLiteral("Driver"));
        // For a driver, "Keyboard" resolves to sub-type 2, as checked below.
        Type(rowFileSubType, QStringLiteral("Keyboard"));
        Editor->ListViewFlags->topLevelItem(ffPatched)->setCheckState(0, Qt::Checked);
        ASSERT_GT(Grid()->RowCount(), 0);
        // The quotes in the value check that the text survives the RES round trip and the RC
        // script's quoting.
        Grid()->SetEditText(0, 1, QStringLiteral("Edited \"value\""));
        EXPECT_EQ(item->FileVersion(), 0x0007000600050004ull);
        EXPECT_EQ(item->FileSubType(), 2u);
        const QString edited = QStringLiteral("[%1]=[Edited \"value\"]").arg(Grid()->Key(0));

        const QString resFile = dir.filePath(QStringLiteral("edited.res"));
        Module.SaveToFile(resFile);
        const std::string expected = VersionModel(item);
        // The expected model must contain the edit in "[key]=[value]" form, so a comparison that
        // matches cannot come from an unedited item.
        EXPECT_NE(expected.find(edited.toStdString()), std::string::npos);
        std::unique_ptr<TCustomResourceModule> back = TCustomResourceModule::LoadFromFile(resFile);
        ASSERT_NE(back, nullptr);
        TVersionResourceItem* reread = nullptr;
        // Takes the last version item found in the re-read module.
        for (TCustomResourceItem* i : *back->Items())
            if (auto* v = qobject_cast<TVersionResourceItem*>(i)) reread = v;
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(VersionModel(reread), expected);

        const QString script = dir.filePath(QStringLiteral("edited.rc"));
        {
            TFileStream out(script, fmCreate);
            // The script is written with code page 1252, and numbers are written in place of
            // symbolic names.
            TRCAnsiEncoder encoder(out, 1252);
            std::unique_ptr<TCustomRCItemWriter> writer = RCItemWriterDatabase()->Find(item)->Create(dir.path());
            writer->SetSymbolicValues(false);
            writer->SaveToStream(encoder, item, false);
        }
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
            if (tool.isEmpty()) continue;
            const QString res = dir.filePath(QStringLiteral("compiled.res"));
            // A stale output from an earlier compiler or resource could otherwise pass the checks.
            QFile::remove(res);
            // Each found compiler gets 60000 ms, i.e. 60 seconds, and runs in the temporary
            // directory.
            const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, script, res, false), 60000, dir.path());
            ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
            std::unique_ptr<TCustomResourceModule> compiledModule = TCustomResourceModule::LoadFromFile(res);
            ASSERT_NE(compiledModule, nullptr);
            TVersionResourceItem* found = nullptr;
            for (TCustomResourceItem* i : *compiledModule->Items())
                if (auto* v = qobject_cast<TVersionResourceItem*>(i)) found = v;
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(VersionModel(found), expected);
            // Counts compilers that actually ran; when none is found the test is skipped after the
            // loop, not passed.
            ++compiled;
        }
        Editor.reset();
    }
    if (compiled == 0) GTEST_SKIP() << "no resource compiler is installed";
}

// The grids draw their own cells: fixed keys in the fixed colour, values in the grid's, and a selected
// cell without the highlight.
TEST_F(VersionEditor, CellsAreDrawnWithoutHighlight)
{
    Open();
    FileInfo()->setCurrentCell(rowFileVersion, 1);
    // With the persistent editor closed, the grid paints this cell itself.
    FileInfo()->closePersistentEditor(FileInfo()->item(rowFileVersion, 1));
    FileInfo()->item(rowProductVersion, 1)->setSelected(true);
    const QImage image = FileInfo()->viewport()->grab().toImage();
    const auto colourAt = [&](int Row, int Column) {
        const QRect cell = FileInfo()->visualItemRect(FileInfo()->item(Row, Column));
        // Samples a point just inside the cell's lower-right corner.
        return image.pixelColor(cell.right() - 2, cell.bottom() - 1);
    };
    const QPalette palette = FileInfo()->palette();
    // Key cells use the palette's Button colour and value cells its Base colour.
    EXPECT_EQ(colourAt(rowOSHost, 0), palette.color(QPalette::Button));
    EXPECT_EQ(colourAt(rowOSHost, 1), palette.color(QPalette::Base));
    // The selected cell is painted in Base like any other value cell, with no highlight colour.
    EXPECT_EQ(colourAt(rowProductVersion, 1), palette.color(QPalette::Base));
}
