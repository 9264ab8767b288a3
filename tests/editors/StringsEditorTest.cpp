// The string table editor: insertion at a free ID, sorting, the symbol list, in-place edits and their
// keys, deletion, the "Edit text" dialog, and edits of wine's tables saved and read back.
#include "../platform/WineModules.h"
#include "RCProjectSupport.h"
#include "kinds/ScriptUnits.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierTextEditor.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemMessageTable.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include "TestPaths.h"

namespace {

// Answers the dialog's questions from the test: Modal runs instead of the modal loop and gives the
// form's result; file names are handed out from the queue.
class TScriptedTextDialogs : public ITextEditorDialogs {
public:
    std::function<void(TFormTextEditor&)> Modal;
    QStringList Files;
    QStringList Filters;
    int ExecuteModal(QDialog& Form) override
    {
        Form.setResult(QDialog::Rejected);
        if (Modal) Modal(static_cast<TFormTextEditor&>(Form));
        return Form.result();
    }
    bool ExecuteOpen(QWidget*, const QString& Filter, QString& FileName) override { return Next(Filter, FileName); }
    bool ExecuteSave(QWidget*, const QString& Filter, QString& FileName) override { return Next(Filter, FileName); }
    bool InputText(QWidget*, const QString&, const QString&, QString&) override { return false; }

private:
    bool Next(const QString& Filter, QString& FileName)
    {
        Filters << Filter;
        if (Files.isEmpty()) return false;
        FileName = Files.takeFirst();
        return true;
    }
};

class StringsEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        Module.SetDeferDefaultSymbols(true);
        Table = new TStringListResourceItem();
        Module.Items()->Add(Table);
        SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                Errors << e.Message();
            }
        });
    }
    void TearDown() override
    {
        Editor.reset();
        SetApplicationExceptionHandler(nullptr);
    }
    void Add(uint32_t ID, const QString& Text, const QString& Symbol = {})
    {
        TResourceStringsString* string = Table->Strings()->AddID(ID);
        string->SetValue(Text);
        if (!Symbol.isEmpty()) string->ID()->SetIdentifier(Symbol);
    }
    void Open()
    {
        Editor = std::make_unique<TFrameAtelierStrings>();
        Editor->SetTextEditorDialogs(&Dialogs);
        Editor->resize(500, 300);
        Editor->SetResourceItem(Table);
        Editor->show();
        QApplication::processEvents();
    }
    TStringsListView* List() const { return Editor->ListViewStrings; }
    // The rows as shown: "symbol|number|text".
    QStringList Rows() const
    {
        QStringList rows;
        QAbstractItemModel* model = List()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows << QStringLiteral("%1|%2|%3").arg(model->index(r, 0).data().toString(), model->index(r, 1).data().toString(),
                                                   model->index(r, 2).data().toString());
        return rows;
    }
    QStringList Ids() const
    {
        QStringList ids;
        QAbstractItemModel* model = List()->model();
        for (int r = 0; r < model->rowCount(); ++r) ids << model->index(r, 1).data().toString();
        return ids;
    }
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QWidget* target = List()->Editor() ? List()->Editor()->GetControl() : static_cast<QWidget*>(List());
        QTest::keyClick(target, Qt::Key(Key), Modifiers);
    }
    void Type(const QString& Text)
    {
        auto* edit = qobject_cast<QLineEdit*>(List()->Editor()->GetControl());
        ASSERT_TRUE(edit);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, Text);
    }
    void ClickHeader(int Section)
    {
        QHeaderView* header = List()->header();
        const QPoint at(header->sectionViewportPosition(Section) + header->sectionSize(Section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // The cell the running editor covers, as (row, column); (-1, -1) for none.
    std::pair<int, int> EditedCell() const
    {
        if (!List()->Editor()) return {-1, -1};
        const QPoint centre = List()->Editor()->GetControl()->geometry().center();
        const QModelIndex index = List()->indexAt(centre);
        return {index.row(), index.column()};
    }
    TResourceStringsString* String(uint32_t ID) const { return Table->Strings()->FindID(ID); }

    TResourceModule Module;
    TStringListResourceItem* Table = nullptr;
    std::unique_ptr<TFrameAtelierStrings> Editor;
    TScriptedTextDialogs Dialogs;
    QStringList Errors;
};

} // namespace

TEST_F(StringsEditor, ShowsSymbolNumberAndTextSortedByNumber)
{
    Add(20, QStringLiteral("two\r\nlines"));
    Add(3, QStringLiteral("three"), QStringLiteral("IDS_THREE"));
    Add(0xFFFF, QStringLiteral("last"));
    Open();
    EXPECT_EQ(Rows(), QStringList({"IDS_THREE|3|three", "|20|two\\r\\nlines", "|65535|last"}));
    EXPECT_EQ(Editor->GetCaption(), TStringListResourceItem::ResourceTypeName());
    EXPECT_EQ(List()->header()->sortIndicatorSection(), 1);
    EXPECT_TRUE(List()->header()->isSortIndicatorShown());
}

// Ins adds the smallest free ID from the row above upward, below the selected row or at the end;
// past the largest ID a string table holds it takes the smallest free one below. A new string never
// takes 0, not even in an empty table, nor a value a symbol of the project or a string of another
// table (another language) holds: C code names them all side by side.
TEST_F(StringsEditor, InsertTakesTheNextFreeIDFromTheRowAbove)
{
    struct Case {
        const char* Name;
        std::vector<uint32_t> IDs;
        int Select; // -1: none
        uint32_t Expected;
        int ExpectedRow;
        std::vector<uint32_t> Elsewhere = {}; // the IDs of a German table
        int Symbol = 0;                       // the value of a symbol of the project; 0 for none
    } cases[] = {
        {"empty table: 1, never 0", {}, -1, 1, 0},
        // The new row goes where the sort by ID puts it, not below the row it was numbered from.
        {"below 7 with 8 taken", {7, 8, 20}, 0, 9, 2},
        {"nothing selected: after the last", {7, 8, 20}, -1, 21, 3},
        {"below the last possible ID: the smallest free from 1", {5, 0xFFFE, 0xFFFF}, 2, 1, 0},
        {"below a string read with ID 0", {0, 1, 3}, 0, 2, 2},
        {"below 7 with a symbol of value 8", {7, 20}, 0, 9, 1, {}, 8},
        {"empty table with a symbol of value 1", {}, -1, 2, 0, {}, 1},
        {"below 7 with 8 and 9 held in another language", {7, 20}, 0, 10, 1, {8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Table->Strings()->Clear();
        for (uint32_t id : c.IDs) Add(id, QStringLiteral("s%1").arg(id));
        TStringListResourceItem* german = nullptr;
        if (!c.Elsewhere.empty()) {
            german = new TStringListResourceItem();
            german->SetLanguage(TLanguageID(0x0407));
            Module.Items()->Add(german);
            for (uint32_t id : c.Elsewhere) german->Strings()->AddID(id)->SetValue(QStringLiteral("g%1").arg(id));
        }
        TFinally removeGerman([&] {
            if (german) Module.Items()->Remove(german);
        });
        if (c.Symbol) {
            TResourceSymbol* symbol = Module.Symbols()->Add(QStringLiteral("IDS_TAKEN"));
            symbol->SetLiteralValue(QString::number(c.Symbol));
            symbol->SetSourceFile(Module.SymbolFile());
        }
        TFinally removeSymbol([&] { Module.Symbols()->Remove(QStringLiteral("IDS_TAKEN")); });
        Open();
        List()->SetSelected(c.Select);
        Key(Qt::Key_Insert);
        ASSERT_TRUE(String(c.Expected));
        EXPECT_EQ(Table->Strings()->Count(), int(c.IDs.size()) + 1);
        EXPECT_EQ(List()->Selected(), c.ExpectedRow);
        EXPECT_EQ(Ids().value(c.ExpectedRow), QString::number(c.Expected));
        // Editing its text has begun: what is typed becomes the text.
        EXPECT_EQ(EditedCell(), std::make_pair(c.ExpectedRow, 2));
        Type(QStringLiteral("new"));
        Key(Qt::Key_Return);
        EXPECT_EQ(List()->Editor(), nullptr);
        EXPECT_EQ(String(c.Expected)->Value(), "new");
    }
}

TEST_F(StringsEditor, InsertInAMessageTableWrapsPastTheLargestID)
{
    // A message table takes 32-bit IDs: the one after 0xFFFFFFFF is the smallest free one below.
    auto* messages = new TMessageTableResourceItem(TResourceIdent::FromOrdinal(1));
    Module.Items()->Add(messages);
    messages->Strings()->AddID(0xFFFFFFFFu);
    messages->Strings()->AddID(0);
    Editor = std::make_unique<TFrameAtelierStrings>();
    Editor->SetResourceItem(messages);
    List()->SetSelected(1);
    Editor->InsertString();
    EXPECT_TRUE(messages->Strings()->FindID(1));
}

// Clicking a header sorts by its column; again, the other way. Ties go to the other keys.
TEST_F(StringsEditor, HeaderClicksSortAndReverse)
{
    Add(1, QStringLiteral("beta"));
    Add(2, QStringLiteral("Alpha"), QStringLiteral("ZED"));
    Add(3, QStringLiteral("alpha"), QStringLiteral("ABC"));
    Add(4, QStringLiteral("alpha"));
    Open();
    ClickHeader(1);
    EXPECT_EQ(Ids(), QStringList({"4", "3", "2", "1"}));
    EXPECT_EQ(Editor->SortColumn(), -2);
    ClickHeader(1);
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3", "4"}));
    // Text without case, then symbol ("" < "ABC" < "ZED"), then number.
    ClickHeader(2);
    EXPECT_EQ(Editor->SortColumn(), 3);
    EXPECT_EQ(List()->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(Ids(), QStringList({"4", "3", "2", "1"}));
    ClickHeader(0);
    EXPECT_EQ(Ids(), QStringList({"1", "4", "3", "2"}));
    ClickHeader(0);
    EXPECT_EQ(Ids(), QStringList({"2", "3", "4", "1"}));
    // The selected string stays selected where the sort takes it.
    List()->SetSelected(0);
    ClickHeader(1);
    EXPECT_EQ(Ids().value(List()->Selected()), "2");
}

TEST_F(StringsEditor, ComparerKeysAndDirection)
{
    Add(1, QStringLiteral("b"), QStringLiteral("S1"));
    Add(2, QStringLiteral("B"), QStringLiteral("s1x"));
    Add(3, QStringLiteral("a"));
    TResourceStringsString* s1 = String(1);
    TResourceStringsString* s2 = String(2);
    TResourceStringsString* s3 = String(3);
    struct Case {
        int Column;
        TResourceStringsString* Left;
        TResourceStringsString* Right;
        int Expected;
    } cases[] = {
        {1, s1, s2, -1}, {-1, s1, s2, 1},  // symbols
        {1, s3, s1, -1},                   // no symbol goes first
        {2, s2, s1, 1},  {-2, s2, s1, -1}, // numbers
        {3, s1, s2, -1},                   // equal texts without case: symbol decides
        {3, s3, s1, -1}, {-3, s3, s1, 1}, {3, s1, s1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(std::clamp(TStringItemComparer(c.Column).Compare(c.Left, c.Right), -1, 1), c.Expected);
    }
}

// The combo of a row lists the symbols free to bind, its own, none that is hidden or bound to
// another string of the table, sorted without case.
TEST_F(StringsEditor, SymbolComboOffersOwnAndFreeSymbols)
{
    Add(1, QStringLiteral("one"), QStringLiteral("IDS_ONE"));
    Add(2, QStringLiteral("two"), QStringLiteral("IDS_TWO"));
    Add(3, QStringLiteral("three"));
    Module.Symbols()->Add(QStringLiteral("beta"))->SetValue(50);
    Module.Symbols()->Add(QStringLiteral("Alpha"))->SetValue(51);
    Module.Symbols()->Add(QStringLiteral("HIDDEN"))->SetHidden(true);
    Open();
    ASSERT_TRUE(List()->EditColumn(0, 0));
    auto* combo = qobject_cast<QComboBox*>(List()->Editor()->GetControl());
    ASSERT_TRUE(combo);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    EXPECT_EQ(offered, QStringList({"Alpha", "beta", "IDS_ONE"}));
    EXPECT_EQ(combo->currentText(), "IDS_ONE");
}

// Accepted edits: a symbol name binds (a new name makes the symbol with the string's number, an empty
// one unbinds), digits set the number, text sets the text. A refused number keeps the string's ID.
TEST_F(StringsEditor, AcceptedEditsReachTheString)
{
    Add(1, QStringLiteral("one"));
    Add(2, QStringLiteral("two"));
    Open();
    List()->EditColumn(0, 0);
    auto* combo = qobject_cast<QComboBox*>(List()->Editor()->GetControl());
    combo->setEditText(QStringLiteral("IDS_NEW"));
    Key(Qt::Key_Return);
    ASSERT_TRUE(String(1)->ID()->Symbol());
    EXPECT_EQ(String(1)->ID()->Identifier(), "IDS_NEW");
    EXPECT_EQ(Module.Symbols()->Find(QStringLiteral("IDS_NEW"))->Value().toInt(), 1);
    EXPECT_EQ(Rows().value(0), "IDS_NEW|1|one");

    List()->EditColumn(0, 0);
    qobject_cast<QComboBox*>(List()->Editor()->GetControl())->setEditText(QString());
    Key(Qt::Key_Return);
    EXPECT_EQ(String(1)->ID()->Symbol(), nullptr);

    struct NumberCase {
        QString Typed;
        QString Error; // empty: accepted
        QString Shown;
    } numbers[] = {
        {"abc", "'' is not a valid integer value", "1"}, // letters never reach the cell
        {"99999999999", "'99999999999' is not a valid integer value", "1"},
        {"2", "Duplicate string ID: 2 is the ID of \"two\", another string of the same table", "1"},
        // A string table's blocks are numbered in 16 bits: refused as typed, not first at the save.
        {"70000", "String ID 70000 does not fit in a string table; the largest ID is 65535", "1"},
        {"40", "", "40"},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.Typed.toStdString());
        Errors.clear();
        List()->SetSelected(0);
        ASSERT_TRUE(List()->EditColumn(0, 1));
        Type(c.Typed);
        Key(Qt::Key_Return);
        EXPECT_EQ(Errors, c.Error.isEmpty() ? QStringList() : QStringList({c.Error}));
        EXPECT_EQ(List()->Editor(), nullptr) << "the editor goes also when its value is refused";
        EXPECT_EQ(Ids().value(0), c.Shown);
    }
    EXPECT_TRUE(String(40));
    EXPECT_EQ(String(40)->Value(), "one");
    // Esc leaves the text as it was.
    List()->EditColumn(0, 2);
    Type(QStringLiteral("changed"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(List()->Editor(), nullptr);
    EXPECT_EQ(String(40)->Value(), "one");
    // An edit running when the editor goes is dropped.
    List()->EditColumn(0, 2);
    Type(QStringLiteral("dropped"));
    Editor.reset();
    EXPECT_EQ(String(40)->Value(), "one");
}

// A symbol name whose value another string holds is refused, and a refused edit changes nothing: not the
// strings, not the bindings, not the module's changed state.
TEST_F(StringsEditor, RefusedSymbolNameChangesNothing)
{
    struct TCounter : IResourceItemNotification {
        void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
        {
            if (Notification == rnChanged || Notification == rnAdded || Notification == rnRemoved) ++Changes;
        }
        int Changes = 0;
    } counter;
    Add(100, QStringLiteral("Hello"), QStringLiteral("IDS_HELLO"));
    Add(101, QStringLiteral("Bye"), QStringLiteral("IDS_BYE"));
    Module.SetModified(false);
    Table->SetModified(false);
    Module.Subscribe(&counter);
    TFinally unsubscribe([&] { Module.Unsubscribe(&counter); });
    Open();
    const QStringList rows = Rows();
    ASSERT_EQ(rows.value(1), "IDS_BYE|101|Bye");
    List()->SetSelected(1);
    ASSERT_TRUE(List()->EditColumn(1, 0));
    auto* combo = qobject_cast<QComboBox*>(List()->Editor()->GetControl());
    ASSERT_TRUE(combo);
    combo->setEditText(QStringLiteral("IDS_HELLO"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Errors, QStringList({"Duplicate string ID: 100 is the ID of IDS_HELLO \"Hello\", another string of the same table"}));
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(String(101)->ID()->Identifier(), "IDS_BYE");
    EXPECT_EQ(counter.Changes, 0);
    EXPECT_FALSE(Module.Modified());
    EXPECT_FALSE(Table->Modified());
}

// A text with line breaks shows them as escapes but is edited as it is: accepted unchanged, it keeps
// its breaks.
TEST_F(StringsEditor, TextWithLineBreaksSurvivesAnEdit)
{
    Add(1, QStringLiteral("first\r\nsecond\n"));
    Open();
    List()->EditColumn(0, 2);
    Key(Qt::Key_End);
    QTest::keyClicks(List()->Editor()->GetControl(), QStringLiteral("!"));
    Key(Qt::Key_Return);
    EXPECT_EQ(String(1)->Value(), "first\r\nsecond\n!");
}

// Tab accepts and moves right, past the last column to the next row's first; Shift+Tab moves left,
// before the first to the previous row's last; at the ends the edit just ends.
TEST_F(StringsEditor, TabAndShiftTabMoveTheEdit)
{
    Add(1, QStringLiteral("one"));
    Add(2, QStringLiteral("two"));
    Open();
    List()->SetSelected(0);
    Key(Qt::Key_F2);
    EXPECT_EQ(EditedCell(), std::make_pair(0, 2));
    Type(QStringLiteral("uno"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(String(1)->Value(), "uno");
    EXPECT_EQ(EditedCell(), std::make_pair(1, 0));
    EXPECT_TRUE(qobject_cast<QComboBox*>(List()->Editor()->GetControl()));
    Key(Qt::Key_Tab);
    EXPECT_EQ(EditedCell(), std::make_pair(1, 1));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(EditedCell(), std::make_pair(1, 0));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(EditedCell(), std::make_pair(0, 2));
    EXPECT_EQ(List()->Selected(), 0);
    List()->EditColumn(1, 2);
    Key(Qt::Key_Tab);
    EXPECT_EQ(List()->Editor(), nullptr);
    List()->EditColumn(0, 0);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(List()->Editor(), nullptr);
}

// Selecting another row ends the edit, accepted; a second click on the selected row edits the cell
// clicked.
TEST_F(StringsEditor, ClicksStartAndEndEdits)
{
    Add(1, QStringLiteral("one"));
    Add(2, QStringLiteral("two"));
    Open();
    auto cellCentre = [&](int row, int column) { return List()->visualRect(List()->model()->index(row, column)).center(); };
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cellCentre(0, 2));
    EXPECT_EQ(List()->Selected(), 0);
    EXPECT_EQ(List()->Editor(), nullptr);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cellCentre(0, 2));
    EXPECT_EQ(EditedCell(), std::make_pair(0, 2));
    Type(QStringLiteral("uno"));
    List()->SetSelected(1);
    EXPECT_EQ(List()->Editor(), nullptr);
    EXPECT_EQ(String(1)->Value(), "uno");
}

// Del removes the selected string (not while a cell is edited, where it deletes text); the next row
// is selected.
TEST_F(StringsEditor, DeleteRemovesTheSelectedString)
{
    Add(1, QStringLiteral("one"));
    Add(2, QStringLiteral("two"));
    Add(3, QStringLiteral("three"));
    Open();
    List()->SetSelected(1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(String(2), nullptr);
    EXPECT_EQ(Ids(), QStringList({"1", "3"}));
    EXPECT_EQ(List()->Selected(), 1);

    List()->EditColumn(0, 2);
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Return);
    EXPECT_EQ(Table->Strings()->Count(), 2);
    EXPECT_EQ(String(1)->Value(), "n");
}

// Changes from elsewhere reload the rows in the order shown; the frame's own edits do not.
TEST_F(StringsEditor, ChangesFromOutsideReloadKeepingTheOrder)
{
    Add(1, QStringLiteral("b"));
    Add(2, QStringLiteral("a"));
    Open();
    Editor->SetSortColumn(3);
    Add(3, QStringLiteral("0"));
    EXPECT_EQ(Ids(), QStringList({"3", "2", "1"}));
    String(2)->SetValue(QStringLiteral("c"));
    EXPECT_EQ(Ids(), QStringList({"3", "1", "2"}));
    // A running edit of a row that a reload moves is cancelled, not written to another string.
    List()->EditColumn(0, 2);
    Type(QStringLiteral("typed"));
    Table->Strings()->Items(0)->SetValue(QStringLiteral("z"));
    EXPECT_EQ(List()->Editor(), nullptr);
    for (uint32_t id : {1u, 2u, 3u}) EXPECT_NE(String(id)->Value(), "typed");
    // The item going leaves an empty list.
    Module.Items()->Remove(Table);
    Table = nullptr;
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_EQ(Editor->GetResourceItem(), nullptr);
}

TEST_F(StringsEditor, NavigationSelectsTheStringAMessageNames)
{
    for (uint32_t id = 1; id <= 200; ++id) Add(id, QStringLiteral("s%1").arg(id));
    Open();
    auto message = std::make_shared<TResourceMessageItem>(QStringLiteral("about a string"), String(150), rmWarning);
    message->SetContext(std::make_shared<TResourceMessageContext>(Table));
    Editor->Navigate(message);
    EXPECT_EQ(Ids().value(List()->Selected()), "150");
    const QRect shown = List()->visualRect(List()->model()->index(List()->Selected(), 0));
    EXPECT_TRUE(List()->viewport()->rect().intersects(shown));
}

// The text cell's button opens "Edit text" with the cell's text; OK gives the cell the dialog's text,
// which reaches the string when the cell's edit is accepted; Esc changes nothing.
TEST_F(StringsEditor, TextDialogEditsTheCell)
{
    Add(1, QStringLiteral("line one\r\nline two"));
    Open();
    auto openDialog = [&] {
        List()->EditColumn(0, 2);
        auto* edit = qobject_cast<QLineEdit*>(List()->Editor()->GetControl());
        QAction* button = edit->findChild<QAction*>(QStringLiteral("ButtonEditText"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolTip(), "Open in text editor");
        button->trigger();
    };
    QString shown;
    Dialogs.Modal = [&](TFormTextEditor& form) {
        EXPECT_EQ(form.windowTitle(), "Edit text");
        shown = form.EditText->toPlainText();
        QTest::keyClicks(form.EditText, QStringLiteral("more "));
        QTest::keyClick(form.EditText, Qt::Key_Escape);
    };
    openDialog();
    EXPECT_EQ(shown, "line one\nline two");
    ASSERT_TRUE(List()->Editor()) << "the cell's edit stays open";
    Key(Qt::Key_Return);
    EXPECT_EQ(String(1)->Value(), "line one\r\nline two");

    Dialogs.Modal = [&](TFormTextEditor& form) {
        form.EditText->moveCursor(QTextCursor::End);
        QTest::keyClick(form.EditText, Qt::Key_Return);
        QTest::keyClicks(form.EditText, QStringLiteral("line three"));
        form.ButtonOK->click();
    };
    openDialog();
    EXPECT_EQ(String(1)->Value(), "line one\r\nline two") << "not before the cell's edit is accepted";
    Key(Qt::Key_Return);
    EXPECT_EQ(String(1)->Value(), "line one\r\nline two\r\nline three");
}

TEST_F(StringsEditor, EmptyTableShowsTheHint)
{
    Open();
    EXPECT_EQ(List()->RowCount(), 0);
    auto inkInMiddle = [&] {
        const QImage picture = List()->viewport()->grab().toImage();
        const QRgb background = picture.pixel(2, picture.height() - 3);
        const int middle = picture.height() / 2;
        int ink = 0;
        for (int y = middle - 6; y <= middle + 6; ++y)
            for (int x = 0; x < picture.width(); ++x) ink += picture.pixel(x, y) != background;
        return ink;
    };
    EXPECT_GT(inkInMiddle(), 20);
    Key(Qt::Key_Insert);
    EXPECT_EQ(List()->RowCount(), 1);
    EXPECT_EQ(inkInMiddle(), 0);
    // Esc on the string just added takes it away again: the table is empty and says so.
    Key(Qt::Key_Escape);
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_GT(inkInMiddle(), 20);
}

TEST_F(StringsEditor, FactoryTakesStringAndMessageTables)
{
    koAtelierStrings_Initialize();
    auto* messages = new TMessageTableResourceItem(TResourceIdent::FromOrdinal(1));
    Module.Items()->Add(messages);
    for (TCustomResourceItem* item : {static_cast<TCustomResourceItem*>(Table), static_cast<TCustomResourceItem*>(messages)})
        EXPECT_EQ(ResourceItemEditorDatabase()->Find(item), TStringResourceItemEditorFactory::ClassInfo());
    EXPECT_TRUE(std::dynamic_pointer_cast<TFrameAtelierStrings>(TStringResourceItemEditorFactory::ClassInfo()->CreateEditor()));
    koAtelierStrings_Finalize();
}

// Files in the dialog: a byte-order mark names the encoding, else UTF-8 when valid, else the ANSI
// code page; Save As writes UTF-8 with the text's own line breaks.
TEST(TextEditorDialog, OpensAndSavesTextFiles)
{
    QTemporaryDir dir;
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {"UTF-16 LE with mark", QByteArray("\xFF\xFE" "A\0\xE9\0", 6), QStringLiteral("A\u00E9")},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF" "A\xC3\xA9"), QStringLiteral("A\u00E9")},
        {"UTF-8 without mark", QByteArray("A\xC3\xA9"), QStringLiteral("A\u00E9")},
        {"ANSI", QByteArray("A\xE9\x80"), QStringLiteral("A\u00E9\u20AC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile file(dir.filePath("in.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Bytes);
        file.close();
        EXPECT_EQ(TFormTextEditor::LoadTextFile(file.fileName()), c.Text);
    }
    EXPECT_THROW(TFormTextEditor::LoadTextFile(dir.filePath("missing.txt")), EFOpenError);

    TScriptedTextDialogs dialogs;
    TFormTextEditor form(nullptr, &dialogs);
    form.SetText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(form.Text(), "a\r\nb");
    dialogs.Files = {dir.filePath("out.txt"), dir.filePath("in.txt")};
    form.FileSaveAs1->trigger();
    QFile out(dir.filePath("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("a\r\nb"));
    form.FileOpen1->trigger();
    EXPECT_EQ(form.Text(), QStringLiteral("A\u00E9\u20AC"));
    EXPECT_EQ(dialogs.Filters, QStringList({"Text files (*.txt)|*.txt|All files (*.*)|*.*", "Text files (*.txt)|*.txt|All files (*.*)|*.*"}));
    form.EditUndo1->trigger();
    EXPECT_EQ(form.Text(), "a\r\nb");
}

// Interop: wine's string tables edited in the editor (a text changed, a string added at a free ID, one
// deleted), saved as RES and read back: every string as expected.
TEST(StringsEditorInterop, WineTablesEditedSaveAndReadBackInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    InitializeResourceKinds();
    koResourceModuleRes_Initialize();
    TFinally finish([] { koResourceModuleRes_Finalize(); });
    int checked = 0;
    for (const QString& moduleName : {QStringLiteral("shell32.dll"), QStringLiteral("tzres.dll")}) {
        SCOPED_TRACE(moduleName.toStdString());
        TResourceModule module;
        module.SetDeferDefaultSymbols(true);
        module.BeforeLoad();
        for (const TWineResource& r : WineResources({RT_STRING})) {
            if (r.Module.compare(moduleName, Qt::CaseInsensitive) != 0) continue;
            TBytesStream data(r.Resource.Data);
            LoadResourceItem(&module, TResourceIdent(r.Resource.Type), TResourceIdent(r.Resource.Name), r.Resource.Language,
                             data, r.Resource.Data.size());
        }
        module.AfterLoad();
        TStringListResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *module.Items())
            if (auto* strings = qobject_cast<TStringListResourceItem*>(item); strings && (!table || strings->Strings()->Count() > table->Strings()->Count()))
                table = strings;
        ASSERT_TRUE(table);
        ASSERT_GT(table->Strings()->Count(), 10);
        std::map<uint32_t, QString> expected;
        for (int i = 0; i < table->Strings()->Count(); ++i)
            expected[table->Strings()->Items(i)->IDValue()] = table->Strings()->Items(i)->Value();

        TFrameAtelierStrings editor;
        editor.resize(600, 400);
        editor.SetResourceItem(table);
        editor.show();
        TStringsListView* list = editor.ListViewStrings;
        // Rows are in ID order: change the text of the third, add below the fifth, delete the last.
        const uint32_t changed = editor.Items()[2]->IDValue();
        list->SetSelected(2);
        QTest::keyClick(list, Qt::Key_F2);
        auto* edit = qobject_cast<QLineEdit*>(list->Editor()->GetControl());
        edit->setText(QStringLiteral("Edited \u00E9 text"));
        QTest::keyClick(edit, Qt::Key_Return);
        expected[changed] = QStringLiteral("Edited \u00E9 text");

        list->SetSelected(4);
        uint32_t added = editor.Items()[4]->IDValue();
        while (expected.count(added)) ++added;
        QTest::keyClick(list, Qt::Key_Insert);
        edit = qobject_cast<QLineEdit*>(list->Editor()->GetControl());
        QTest::keyClicks(edit, QStringLiteral("Added"));
        QTest::keyClick(edit, Qt::Key_Return);
        expected[added] = QStringLiteral("Added");

        const int last = int(editor.Items().size()) - 1;
        const uint32_t deleted = editor.Items()[last]->IDValue();
        list->SetSelected(last);
        QTest::keyClick(list, Qt::Key_Delete);
        expected.erase(deleted);

        QTemporaryDir dir;
        const QString file = dir.filePath("edited.res");
        const uint16_t language = table->Language();
        module.SaveToFile(file);
        auto again = TCustomResourceModule::LoadFromFile(file);
        ASSERT_TRUE(again);
        auto* read = qobject_cast<TStringListResourceItem*>(again->Find(TResourceIdent::FromOrdinal(RT_STRING), TResourceIdent(), language));
        ASSERT_TRUE(read);
        std::map<uint32_t, QString> actual;
        for (int i = 0; i < read->Strings()->Count(); ++i)
            actual[read->Strings()->Items(i)->IDValue()] = read->Strings()->Items(i)->Value();
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected);
        EXPECT_EQ(actual[added], "Added");
        EXPECT_EQ(actual.count(deleted), 0u);
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

// A text is shown and typed in one form: a line break as \n, a tab as \t, a backslash as \\. What a row
// shows, typed into its cell, is the text it shows: saved with the script's escape, built by the compilers
// with the character, and typed back to what was read the table is unmarked and the script saved as read.
TEST(StringsEditorInterop, EscapesTypedAreTheCharactersTheRowShowsInterop)
{
    InitializeScriptUnits();
    TFinally finish([] { FinalizeScriptUnits(); });
    QTemporaryDir dir;
    const QByteArray header = "#define IDS_PROMPT 100\r\n#define IDS_TAB 101\r\n#define IDS_PATH 102\r\n";
    const QByteArray script = "#include \"resource.h\"\r\n\r\nSTRINGTABLE\r\nBEGIN\r\n"
                              "    IDS_PROMPT  \"Change the options\\nOptions\"\r\n"
                              "    IDS_TAB     \"Name:\\tValue\"\r\n"
                              "    IDS_PATH    \"C:\\\\dir\"\r\n"
                              "END\r\n";
    struct Case {
        uint32_t ID;
        QString Shown;     // the row's text and the cell's, as read
        QString Typed;     // typed into the cell
        QString Value;     // the string's text after Enter
        QByteArray Line;   // the script's line after the save
        QString Compiled;  // the compiled string, as "id=text"
    } cases[] = {
        {100, "Change the options\\nOptions", "Options of the app\\nOptions", "Options of the app\nOptions",
         "    IDS_PROMPT  \"Options of the app\\nOptions\"", "100=Options of the app\nOptions"},
        {101, "Name:\\tValue", "Key:\\tValue", "Key:\tValue", "    IDS_TAB     \"Key:\\tValue\"", "101=Key:\tValue"},
        {102, "C:\\\\dir", "D:\\\\dir\\\\sub", "D:\\dir\\sub", "    IDS_PATH    \"D:\\\\dir\\\\sub\"", "102=D:\\dir\\sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("resource.h")), header));
        ASSERT_TRUE(WriteAll(dir.filePath(QStringLiteral("app.rc")), script));
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(dir.filePath(QStringLiteral("app.rc")));
        ASSERT_TRUE(module);
        TStringListResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *module->Items())
            if (auto* strings = qobject_cast<TStringListResourceItem*>(item)) table = strings;
        ASSERT_TRUE(table);
        TFrameAtelierStrings editor;
        editor.resize(600, 300);
        editor.SetResourceItem(table);
        editor.show();
        TStringsListView* list = editor.ListViewStrings;
        const int row = int(std::find(editor.Items().begin(), editor.Items().end(), table->Strings()->FindID(c.ID)) - editor.Items().begin());
        ASSERT_LT(row, int(editor.Items().size()));
        EXPECT_EQ(list->model()->index(row, 2).data().toString(), c.Shown);
        // Edits the text cell as a person does: F2, the whole text typed anew, Enter.
        const auto typeText = [&](const QString& Text) {
            list->SetSelected(row);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_F2);
            ASSERT_TRUE(list->Editor());
            auto* edit = qobject_cast<QLineEdit*>(list->Editor()->GetControl());
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->text(), list->model()->index(row, 2).data().toString()) << "the cell edits what the row shows";
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, Text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
        typeText(c.Typed);
        EXPECT_EQ(table->Strings()->FindID(c.ID)->Value(), c.Value);
        EXPECT_EQ(list->model()->index(row, 2).data().toString(), c.Typed);
        EXPECT_TRUE(module->Modified());
        module->SaveToFile(dir.filePath(QStringLiteral("app.rc")));
        const QList<QByteArray> lines = ReadAll(dir.filePath(QStringLiteral("app.rc"))).split('\n');
        EXPECT_TRUE(lines.contains(c.Line + '\r')) << ReadAll(dir.filePath(QStringLiteral("app.rc"))).toStdString();
        for (const TResourceCompiler compiler : ResourceCompilers) {
            const rcproject::TRecords records = rcproject::Compile(compiler, dir.path(), QStringLiteral("app.rc"));
            if (records.empty()) continue; // not installed
            EXPECT_TRUE(rcproject::CompiledStrings(records).contains(c.Compiled)) << ResourceCompilerName(compiler);
        }
        // Typed back as the row showed it when read: the text as read, the table unmarked, the script
        // written as read.
        typeText(c.Shown);
        EXPECT_EQ(list->model()->index(row, 2).data().toString(), c.Shown);
        module->SaveToFile(dir.filePath(QStringLiteral("app.rc")));
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("app.rc"))), script);
        EXPECT_FALSE(module->Modified());
        typeText(c.Typed);
        EXPECT_TRUE(module->Modified());
        typeText(c.Shown);
        EXPECT_FALSE(module->Modified()) << "typed back to the text read";
        editor.SetResourceItem(nullptr);
    }
}

// A string inserted in a table of an included fragment (strings.rc includes resource.h; the script includes
// only the fragment) is named as the project's other new strings are, in the header the fragment includes,
// and a name typed for it is taken there too: the save adds its #define there and its line to the fragment,
// nothing else; both compilers build it, and the program reads it back unmarked.
TEST(StringsEditorInterop, NewStringOfAnIncludedFragmentIsNamedInTheFragmentsHeaderInterop)
{
    InitializeScriptUnits();
    TFinally finish([] { FinalizeScriptUnits(); });
    for (const QString& typedName : {QString(), QStringLiteral("IDS_NEW")}) {
        SCOPED_TRACE(typedName.toStdString());
        QTemporaryDir dir;
        const QString form = QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/project-files/included-fragment/");
        for (const QString name : {QStringLiteral("app.rc"), QStringLiteral("strings.rc"), QStringLiteral("resource.h")})
            ASSERT_TRUE(WriteAll(dir.filePath(name), ReadAll(form + name)));
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(dir.filePath(QStringLiteral("app.rc")));
        ASSERT_TRUE(module);
        TStringListResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *module->Items())
            if (auto* strings = qobject_cast<TStringListResourceItem*>(item)) table = strings;
        ASSERT_TRUE(table);

        TFrameAtelierStrings editor;
        editor.resize(600, 300);
        editor.SetResourceItem(table);
        editor.show();
        TStringsListView* list = editor.ListViewStrings;
        list->SetSelected(0);
        QTest::keyClick(list, Qt::Key_Insert);
        auto* edit = qobject_cast<QLineEdit*>(list->Editor()->GetControl());
        ASSERT_TRUE(edit);
        QTest::keyClicks(edit, QStringLiteral("New"));
        QTest::keyClick(edit, Qt::Key_Return);
        TResourceStringsString* added = table->Strings()->FindID(101);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->ID()->Identifier(), "IDS_STRING101");
        const QString name = typedName.isEmpty() ? QStringLiteral("IDS_STRING101") : typedName;
        if (!typedName.isEmpty()) {
            // The name cell, as a person reaches it: F2 on the row, Shift+Tab to the name, typed, Enter.
            list->SetSelected(int(std::find(editor.Items().begin(), editor.Items().end(), added) - editor.Items().begin()));
            list->setFocus();
            QTest::keyClick(list, Qt::Key_F2);
            for (int column = 2; column > 0; --column) QTest::keyClick(list->Editor()->GetControl(), Qt::Key_Backtab, Qt::ShiftModifier);
            auto* combo = qobject_cast<QComboBox*>(list->Editor()->GetControl());
            ASSERT_TRUE(combo && combo->lineEdit());
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), typedName);
            QTest::keyClick(combo, Qt::Key_Return);
            EXPECT_EQ(added->ID()->Identifier(), typedName) << "refused";
        }

        module->SaveToFile(dir.filePath(QStringLiteral("app.rc")));
        EXPECT_FALSE(module->Modified());
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("app.rc"))), ReadAll(form + QStringLiteral("app.rc")));
        const std::string named = name.toStdString();
        // In the column of its neighbours where the name fits.
        const std::string entry = named.size() < 12 ? named + std::string(12 - named.size(), ' ') : named + ' ';
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("resource.h"))).toStdString(), "#define IDS_HELLO 100\n#define " + named + " 101\n");
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("strings.rc"))).toStdString(),
                  "#include \"resource.h\"\n\nSTRINGTABLE\nBEGIN\n  IDS_HELLO   \"Hello\"\n  " + entry + "\"New\"\nEND\n");
        for (const TResourceCompiler compiler : ResourceCompilers) {
            const rcproject::TRecords records = rcproject::Compile(compiler, dir.path(), QStringLiteral("app.rc"));
            if (records.empty()) continue; // not installed
            EXPECT_EQ(rcproject::CompiledStrings(records), QStringList({QStringLiteral("100=Hello"), QStringLiteral("101=New")}))
                << ResourceCompilerName(compiler);
        }
        module.reset();
        std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(dir.filePath(QStringLiteral("app.rc")));
        ASSERT_TRUE(reopened);
        EXPECT_FALSE(reopened->Modified());
    }
}
