// The symbols editor: the symbol list (order, pictures, adding, editing, removing, references), the
// include-file tree and its properties, and the additional directives; a script with its headers
// edited, saved, compiled by windres and opened again.
#include "kinds/ScriptUnits.h"
#include "../platform/PeerTools.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourceItemSymbols.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "editors/SymbolsUndo.h"
#include "shell/koAtelierFramework.h"
#include "shell/koListView.h"
#include "shell/koTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace symbols_editor_test {

// What the user answers to the editor's boxes and dialogs, in order; a box not answered fails the test.
struct TScript {
    // One dialog's answers: the name, value and file to type, and OK, which is what the dialog
    // hook returns, so false acts as Cancel. Name and File are applied only when the dialog is not
    // value-only.
    struct TDialog {
        QString Name, Value, File;
        bool OK = true;
    };
    // Taken front first by the OnMessageBox hook set in Open; when it runs dry the hook adds a
    // failure and answers Cancel.
    std::deque<QMessageBox::StandardButton> Answers;
    // Taken front first by the OnExecuteEditSymbol hook; when it runs dry the hook adds a failure
    // and returns false.
    std::deque<TDialog> Dialogs;
    QStringList Boxes;   // "caption|text" of every box shown
    // The fields are recorded before the answer is applied, so each entry is what the editor
    // offered; the last field is "value only" or empty.
    QStringList Shown;   // "name|value|file|files|valueonly" of every dialog shown
};

// An IAtelier that records only the item handed to SelectResourceItem, so the find-item action can
// be checked. Navigation does nothing, and the view, editor and inspector getters return null.
class TFakeAtelier : public IAtelier {
public:
    void SelectResourceItem(TCustomResourceItem* Item) override { Selected = Item; }
    void Navigate(const IResourceMessagePtr&) override {}
    std::shared_ptr<IResourceItemView> GetResourceItemView() override { return nullptr; }
    std::shared_ptr<IResourceItemEditor> GetResourceItemEditor() override { return nullptr; }
    IAtelierPropertyInspector* GetPropertyInspector() override { return nullptr; }
    TCustomResourceItem* Selected = nullptr;
};

// Tells whether the module told its subscribers of a change: what marks the document changed.
class TChangeCounter : public IResourceItemNotification {
public:
    // Only rnChanged is counted; every other notification is ignored.
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (Notification == rnChanged) ++Changes;
    }
    int Changes = 0;
};

// Each test gets a module with the script app.rc, a primary resource.h and a common.h whose flags
// make it read-only, six symbols across the three files, and a string table whose string 2000 is
// bound to IDS_HELLO. The editor is built only when a test calls Open.
class SymbolsEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemSymbols_Initialize();
        InitializeResourceKinds();
        // Errors raised in the application are rethrown here and their messages gathered in
        // Errors, which tests check is empty. Only Exception is caught; any other type leaves the
        // handler.
        SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                Errors << e.Message();
            }
        });
        // Default symbols are kept deferred in these fixtures. The test that turns deferral off
        // finds IDOK in the table at once.
        Module.SetDeferDefaultSymbols(true);
        Script = Module.SymbolFile();
        Script->SetFilename(QStringLiteral("app.rc"));
        ResourceH = Script->Files()->Add(QStringLiteral("resource.h"));
        // Marked primary, resource.h is the file the add dialog offers first.
        ResourceH->SetPrimary(true);
        CommonH = Script->Files()->Add(QStringLiteral("common.h"), true, false);
        // Four symbols in resource.h: a decimal, a hex one that evaluates to 1000, one built from
        // IDC_BASE that evaluates to 1001, and a quoted text. With IDC_SHARED in common.h and
        // LOCAL_ONE in the script itself, these six are the base rows, which is why the big test
        // counts count + 6.
        Define("IDS_HELLO", "2000", ResourceH);
        Define("IDC_BASE", "0x3E8", ResourceH);
        Define("IDC_NEXT", "(IDC_BASE + 1)", ResourceH);
        // The C++ literal yields the text "My \"App\"", quotes included, as a header would write
        // it.
        Define("APP_NAME", "\"My \\\"App\\\"\"", ResourceH);
        Define("IDC_SHARED", "500", CommonH);
        Define("LOCAL_ONE", "1", Script);
        Table = new TStringListResourceItem();
        Module.Items()->Add(Table);
        // The string's ID is bound to IDS_HELLO. That gives the symbol a reference, which drives
        // its used picture, the references list and the question asked on removal.
        TResourceStringsString* hello = Table->Strings()->AddID(2000);
        hello->SetValue(QStringLiteral("Hello"));
        hello->ID()->SetSymbol(Module.Symbols()->Find(QStringLiteral("IDS_HELLO")));
        Item = new TSymbolsResourceItem();
        // The item is tied to the module but never added to its items; Open hands it to the
        // editor.
        Item->SetModule(&Module);
        // Subscribing is what lets Changes count the change notifications the editor's actions
        // cause.
        Module.Subscribe(&Changes);
        RegisterAtelier(&Atelier, PreviousAtelier);
    }
    void TearDown() override
    {
        // The editor goes first, while the atelier, the subscription and the registered kinds it
        // may use still exist.
        Editor.reset();
        UnregisterAtelier(&Atelier);
        Module.Unsubscribe(&Changes);
        SetApplicationExceptionHandler(nullptr);
        FinalizeResourceKinds();
        koResourceItemSymbols_Finalize();
        koResourcesKinds_Finalize();
    }
    // Adds the name, then ties it to File and sets its literal. The evaluated value is read back
    // later through Value or ValueText.
    TResourceSymbol* Define(const char* Name, const char* Literal, TResourceSymbolFile* File)
    {
        TResourceSymbol* symbol = Module.Symbols()->Add(QString::fromLatin1(Name));
        symbol->SetSourceFile(File);
        symbol->SetLiteralValue(QString::fromLatin1(Literal));
        return symbol;
    }
    // Null when the name is not in the table, which the removal tests rely on.
    TResourceSymbol* Symbol(const char* Name) { return Module.Symbols()->Find(QString::fromLatin1(Name)); }
    void Open()
    {
        // Both hooks are set before SetResourceItem, so any box raised while loading already goes
        // to the scripted answers instead of a real modal box.
        Editor = std::make_unique<TFrameAtelierSymbols>();
        Editor->OnMessageBox = [this](const QString& Caption, const QString& Text, QMessageBox::Icon,
                                      QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            // Recorded before an answer is taken, so an unexpected box is still listed.
            Answers.Boxes << Caption + QLatin1Char('|') + Text;
            if (Answers.Answers.empty()) {
                ADD_FAILURE() << "unexpected box: " << Text.toStdString();
                return QMessageBox::Cancel;
            }
            const QMessageBox::StandardButton answer = Answers.Answers.front();
            Answers.Answers.pop_front();
            return answer;
        };
        Editor->OnExecuteEditSymbol = [this](TFormAtelierSymbolsEditSymbol& Dialog) {
            Answers.Shown << QStringList{Dialog.SymbolName(), Dialog.Value(), Dialog.Filename(), Dialog.Filenames().join(','),
                                         Dialog.ValueOnly() ? QStringLiteral("value only") : QString()}
                                 .join('|');
            if (Answers.Dialogs.empty()) {
                ADD_FAILURE() << "unexpected dialog";
                return false;
            }
            const TScript::TDialog answer = Answers.Dialogs.front();
            Answers.Dialogs.pop_front();
            // Editing an existing symbol is value-only, so only the value is typed there. Adding
            // sets name, file and value.
            if (!Dialog.ValueOnly()) {
                Dialog.SetSymbolName(answer.Name);
                Dialog.SetFilename(answer.File);
            }
            Dialog.SetValue(answer.Value);
            return answer.OK;
        };
        // A fixed size and a shown, processed window give the view real row geometry, which
        // indexAt and visualRect in the big test need.
        Editor->resize(700, 500);
        Editor->SetResourceItem(Item);
        Editor->show();
        QApplication::processEvents();
    }
    QTreeView* List() const { return Editor->ListViewSymbols; }
    // An index outside the model is invalid, and its data gives an empty string.
    QString Cell(int Row, int Column) const { return List()->model()->index(Row, Column).data().toString(); }
    // The names of the selected rows, in row order.
    QStringList SelectedNames() const
    {
        // selectedRows gives the column-0 index of each selected row in selection order. Sorting
        // the indexes puts them in row order.
        QModelIndexList rows = List()->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end());
        QStringList names;
        for (const QModelIndex& row : rows) names << row.data().toString();
        return names;
    }
    // The rows as shown: "name|literal|value|file".
    QStringList Rows() const
    {
        QStringList rows;
        // Columns 0 to 3 are name, literal, value and file, joined with '|'.
        for (int i = 0; i < List()->model()->rowCount(); ++i) rows << QStringList{Cell(i, 0), Cell(i, 1), Cell(i, 2), Cell(i, 3)}.join('|');
        return rows;
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < List()->model()->rowCount(); ++i) names << Cell(i, 0);
        return names;
    }
    // Each name is added to the selection as a whole row and becomes current, so several rows can
    // be chosen; the last named is current. UpdateActions runs at once so the actions' enabled
    // states follow. A failed ASSERT leaves only this helper, not the test.
    void Select(std::initializer_list<const char*> Names)
    {
        List()->clearSelection();
        for (const char* name : Names) {
            const QModelIndex row = Editor->FindSymbolRow(Symbol(name));
            ASSERT_TRUE(row.isValid()) << name;
            List()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        Editor->UpdateActions();
    }
    // Makes the file's tree node current and refreshes the actions, which enable and check
    // according to that file.
    void SelectFile(TResourceSymbolFile* File)
    {
        QTreeWidgetItem* node = Editor->FindFileNode(File);
        ASSERT_TRUE(node);
        Editor->TreeViewFiles->setCurrentItem(node);
        Editor->UpdateActions();
    }
    QString NodeNames() const
    {
        QStringList names;
        // Pre-order walk of the tree. Each name is prefixed with one '>' per ancestor, e.g. "(Main
        // RC script file) >resource.h >>nested.h >common.h".
        for (QTreeWidgetItemIterator it(Editor->TreeViewFiles); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
            names << QString(depth, QLatin1Char('>')) + (*it)->text(0);
        }
        return names.join(' ');
    }
    QLineEdit* NameEditor() const
    {
        // The file tree's in-place editor control while an edit runs, or null when none is open.
        return Editor->TreeViewFiles->Editor() ? qobject_cast<QLineEdit*>(Editor->TreeViewFiles->Editor()->GetControl()) : nullptr;
    }
    // Types the name into the running in-place editor and ends it with Key.
    void TypeName(const QString& Text, Qt::Key Key = Qt::Key_Return)
    {
        // Events run first so an edit started by an action has its line edit created. Select-all
        // then delete clears the proposed name; Return commits it and Escape cancels.
        QApplication::processEvents();
        QLineEdit* edit = NameEditor();
        ASSERT_TRUE(edit) << "no name editor";
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Key);
        QApplication::processEvents();
    }

    TResourceModule Module;
    TResourceScriptSymbolFile* Script = nullptr;
    TResourceSymbolFile* ResourceH = nullptr;
    TResourceSymbolFile* CommonH = nullptr;
    TStringListResourceItem* Table = nullptr;
    TSymbolsResourceItem* Item = nullptr;
    std::unique_ptr<TFrameAtelierSymbols> Editor;
    TScript Answers;
    TChangeCounter Changes;
    TFakeAtelier Atelier;
    IAtelier* PreviousAtelier = nullptr;
    QStringList Errors;
};

// CompareSymbolRows takes a 1-based sort key whose sign is the direction: 1 name, 2 literal, 3
// value, 4 file, and a negative key sorts descending. Each case is checked in both orders, so the
// result must flip sign when the operands are swapped.
TEST(SymbolRowOrder, KeysOfEachColumnAndDirection)
{
    TResourceSymbols symbols;
    TResourceSymbolFile a(QStringLiteral("a.h")), b(QStringLiteral("b.h"));
    // Files are picked by index into root: 0 is a.h and 1 is B.h. The later read-only header is
    // index 2.
    TResourceSymbolFile root;
    root.Files()->Insert(std::unique_ptr<TResourceSymbolFile>(new TResourceSymbolFile(QStringLiteral("a.h"))));
    root.Files()->Insert(std::unique_ptr<TResourceSymbolFile>(new TResourceSymbolFile(QStringLiteral("B.h"))));
    auto define = [&](const char* Name, const char* Literal, int File) {
        TResourceSymbol* symbol = symbols.Add(QString::fromLatin1(Name));
        symbol->SetSourceFile(root.Files()->Items(File));
        symbol->SetLiteralValue(QString::fromLatin1(Literal));
        return symbol;
    };
    // x (9, B.h), Y (10, a.h), T (a text, a.h) and z (0x9, a.h). z and x share the value 9, which
    // the tie case needs.
    TResourceSymbol* x9 = define("x", "9", 1);
    TResourceSymbol* y10 = define("Y", "10", 0);
    TResourceSymbol* text = define("T", "\"abc\"", 0);
    TResourceSymbol* z9 = define("z", "0x9", 0);
    // A system header's symbol: locked.
    root.Files()->Insert(std::unique_ptr<TResourceSymbolFile>(new TResourceSymbolFile(QStringLiteral("0system.h"))));
    root.Files()->Items(2)->SetReadOnly(true);
    TResourceSymbol* locked = define("A", "1", 2);
    ASSERT_TRUE(locked->ReadOnly());
    // Sign is the expected sign of comparing Left to Right under Column.
    struct Case {
        const char* Name;
        const TResourceSymbol* Left;
        const TResourceSymbol* Right;
        int Column;
        int Sign;
    } cases[] = {
        {"name, without case", x9, y10, 1, -1},
        {"name descending", x9, y10, -1, 1},
        {"literal column goes by the value text: \"10\" before \"9\"", y10, x9, 2, -1},
        {"value by number: 9 before 10", x9, y10, 3, -1},
        {"a number before a text", y10, text, 3, -1},
        {"equal values: then the value text, then the name", x9, z9, 3, -1},
        {"file first, a.h before B.h", y10, x9, 4, -1},
        {"same file: by name", text, y10, 4, -1},
        {"same file descending", text, y10, -4, 1},
        {"the script's own before a locked one, by name", x9, locked, 1, -1},
        {"and descending too", x9, locked, -1, -1},
        {"by file, though its file sorts first", y10, locked, 4, -1},
        {"by file descending", y10, locked, -4, -1},
        {"by value", x9, locked, 3, -1},
    };
    // A case of "literal column" compares the texts "10" and "9". As text, '1' sorts before '9',
    // so Y comes first although 10 is the larger number. The file case also shows case does not
    // count: with case, "B.h" would sort before "a.h".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int result = CompareSymbolRows(c.Left, c.Right, c.Column);
        // Only the sign is specified, so the result is folded to -1, 0 or 1.
        EXPECT_EQ(result < 0 ? -1 : (result > 0 ? 1 : 0), c.Sign);
        const int reverse = CompareSymbolRows(c.Right, c.Left, c.Column);
        EXPECT_EQ(reverse < 0 ? -1 : (reverse > 0 ? 1 : 0), -c.Sign);
    }
    // A symbol against itself compares equal.
    EXPECT_EQ(CompareSymbolRows(x9, x9, 3), 0);
}

TEST_F(SymbolsEditor, ListsSymbolsWithPicturesSortedByFileAndReloadReversesIt)
{
    // A file waiting on demand stays out of the list.
    TResourceSymbolFile* waiting = Script->Files()->Add(QStringLiteral("windows.h"), true, true);
    // An include-on-demand file and its IDOK must not add a row, so six rows are expected.
    waiting->SetIncludeOnDemand(true);
    Define("IDOK", "1", waiting);
    Open();
    EXPECT_EQ(Editor->GetCaption(), "Identifiers");
    // The script's own symbols first, the locked ones (a read-only header's) after them.
    EXPECT_EQ(Rows(), QStringList({"LOCAL_ONE|1|1|(Main RC script file)", "APP_NAME|\"My \\\"App\\\"\"|\"My \\\"App\\\"\"|resource.h",
                                   "IDC_BASE|0x3E8|1000|resource.h", "IDC_NEXT|(IDC_BASE + 1)|1001|resource.h",
                                   "IDS_HELLO|2000|2000|resource.h", "IDC_SHARED|500|500|common.h"}));
    EXPECT_EQ(Editor->SymbolSortColumn(), 4);
    // (state image, image) of a symbol's row: state 0 marks a used symbol, image 0 a read-only
    // one, and -1 means no picture.
    auto pictures = [this](const char* Name) {
        const QModelIndex row = Editor->FindSymbolRow(Symbol(Name));
        return std::make_pair(row.data(TFrameAtelierSymbols::RoleStateImage).toInt(),
                              row.data(TFrameAtelierSymbols::RoleImage).toInt());
    };
    EXPECT_EQ(pictures("IDS_HELLO"), std::make_pair(0, -1)) << "used by the string";
    EXPECT_EQ(pictures("IDC_SHARED"), std::make_pair(-1, 0)) << "read-only";
    EXPECT_EQ(pictures("IDC_BASE"), std::make_pair(-1, -1));

    // A reload of a list sorted by file reverses the script's own symbols, the locked ones staying
    // after them; a header clicked twice restores the order.
    const QStringList ascending = Names();
    // A change notification reloads the list. Under key 4 the reload flips it to -4, so the first
    // five names are reversed and IDC_SHARED stays last: IDS_HELLO, IDC_NEXT, IDC_BASE, APP_NAME,
    // LOCAL_ONE, IDC_SHARED.
    Editor->ResourceItemNotification(Item, rnChanged);
    QStringList descending = ascending.mid(0, ascending.size() - 1);
    std::reverse(descending.begin(), descending.end());
    descending << QStringLiteral("IDC_SHARED");
    EXPECT_EQ(Names(), descending);
    EXPECT_EQ(Editor->SymbolSortColumn(), -4);
    // The click's argument is the same key SymbolSortColumn reports, so 3 sorts by value. Numbers
    // 1, 1000, 1001 and 2000 come first, then the text APP_NAME, then the locked row.
    Editor->ListViewSymbolsColumnClick(3);
    EXPECT_EQ(Names(), QStringList({"LOCAL_ONE", "IDC_BASE", "IDC_NEXT", "IDS_HELLO", "APP_NAME", "IDC_SHARED"}));
    // The second click on the same key turns it to -3 and the third back to 3.
    Editor->ListViewSymbolsColumnClick(3);
    Editor->ListViewSymbolsColumnClick(3);
    EXPECT_EQ(Names().first(), "LOCAL_ONE");
    EXPECT_EQ(Editor->SymbolSortColumn(), 3);

    // A definition another is made of is used where that one is: IDC_BASE once IDC_NEXT names a string.
    TResourceStringsString* next = Table->Strings()->AddID(1001);
    next->SetValue(QStringLiteral("Next"));
    next->ID()->SetSymbol(Symbol("IDC_NEXT"));
    Editor->ResourceItemNotification(Item, rnChanged);
    EXPECT_EQ(pictures("IDC_NEXT"), std::make_pair(0, -1));
    EXPECT_EQ(pictures("IDC_BASE"), std::make_pair(0, -1));
}

// 200,000 defines: the page is one view over a model that answers for every symbol at once, with no
// widget per row; a worker puts them in order while they show, and a row chosen meanwhile stays chosen.
TEST_F(SymbolsEditor, ABigListShowsAtOnceAndTakesItsOrderFromAWorker)
{
    // Names are padded to six digits (42 becomes IDC_BIG000042), so their text order matches their
    // numbers.
    const int count = 200000;
    TResourceSymbols* symbols = Module.Symbols();
    // Added last name first, so that the order put on them moves every row.
    for (int i = count - 1; i >= 0; --i) {
        TResourceSymbol* symbol = symbols->Add(QStringLiteral("IDC_BIG%1").arg(i, 6, 10, QLatin1Char('0')));
        symbol->SetSourceFile(ResourceH);
        symbol->SetLiteralValue(QString::number(i + 3000));
    }
    Open();
    const int rows = count + 6;
    ASSERT_EQ(List()->model()->rowCount(), rows);
    // Right after Open the rows are there but not yet in order; SymbolsPending stays true until
    // the worker is done.
    EXPECT_TRUE(Editor->SymbolsPending()) << "a list this long is put in order by a worker";
    EXPECT_LT(Editor->findChildren<QWidget*>().size(), 200) << "no widget per row";
    EXPECT_EQ(qobject_cast<QTreeWidget*>(List()), nullptr) << "a view over a model, not a list of items";
    // Chosen while the worker sorts, as a person clicks a row in sight.
    const QModelIndex shown = List()->indexAt(QPoint(20, 5));
    ASSERT_TRUE(shown.isValid());
    TResourceSymbol* chosen = Editor->RowSymbol(shown.siblingAtColumn(0));
    ASSERT_NE(chosen, nullptr);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(shown).center());
    EXPECT_TRUE(Editor->ActionSymbolEdit->isEnabled());
    // Waits for the worker for up to 60 seconds while events keep being processed.
    QTRY_VERIFY_WITH_TIMEOUT(!Editor->SymbolsPending(), 60000);
    // By file, then name: the script's own symbol first, the locked one last.
    EXPECT_EQ(Cell(0, 0), "LOCAL_ONE");
    EXPECT_EQ(Cell(1, 0), "APP_NAME");
    EXPECT_EQ(Cell(2, 0), "IDC_BASE");
    EXPECT_EQ(Cell(3, 0), "IDC_BIG000000");
    EXPECT_EQ(Cell(3, 2), "3000");
    EXPECT_EQ(Cell(count + 2, 0), "IDC_BIG199999");
    EXPECT_EQ(Cell(rows - 1, 0), "IDC_SHARED");
    // The chosen row moved with its symbol and is still the one chosen, with its references listed.
    const QModelIndexList selected = List()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Editor->RowSymbol(selected.first()), chosen);
    EXPECT_EQ(Editor->FindSymbolRow(chosen), selected.first());
    EXPECT_EQ(Editor->ListViewReferences->topLevelItemCount(), chosen->References()->Count());
    // The next gesture: a header click sorts by name the other way round, on the worker again.
    Editor->ListViewSymbolsColumnClick(1);
    Editor->ListViewSymbolsColumnClick(1);
    QTRY_VERIFY_WITH_TIMEOUT(!Editor->SymbolsPending(), 60000);
    EXPECT_EQ(Cell(0, 0), "LOCAL_ONE");
    EXPECT_EQ(Cell(1, 0), "IDS_HELLO");
    EXPECT_EQ(Cell(2, 0), "IDC_NEXT");
    EXPECT_EQ(Cell(3, 0), "IDC_BIG199999");
    EXPECT_EQ(Cell(count + 3, 0), "IDC_BASE");
    EXPECT_EQ(Editor->RowSymbol(List()->selectionModel()->selectedRows().value(0)), chosen);
    // The header's own list too: its 200,004 definitions answer at once, read from the file.
    SelectFile(ResourceH);
    // resource.h's own list holds its four fixture symbols plus every big one. Its last row is
    // IDC_BIG000000, the last symbol the countdown loop added.
    ASSERT_EQ(Editor->ListViewFileSymbols->model()->rowCount(), count + 4);
    EXPECT_EQ(Editor->ListViewFileSymbols->model()->index(count + 3, 0).data().toString(), "IDC_BIG000000");
    EXPECT_LT(Editor->findChildren<QWidget*>().size(), 200) << "no widget per row";
}

TEST_F(SymbolsEditor, AddingOffersTheCounterAndAdvancesItOnlyWhenTaken)
{
    // The counter's value, 110, is what the add dialog offers.
    TResourceSymbol* counter = Define("_APS_NEXT_SYMED_VALUE", "110", ResourceH);
    Open();
    Answers.Dialogs = {{"IDS_NEW", "110", "resource.h"}};
    Editor->ActionSymbolAdd->trigger();
    // The add dialog offers an empty name, the counter value and the primary file. The file
    // choices are resource.h and the script only, because read-only common.h is not offered.
    EXPECT_EQ(Answers.Shown, QStringList({"|110|resource.h|resource.h,(Main RC script file)|"}));
    ASSERT_TRUE(Symbol("IDS_NEW"));
    EXPECT_EQ(Symbol("IDS_NEW")->SourceFile(), ResourceH);
    // Taking the offered 110 moves the counter to 111. The next dialog offers 111, and a different
    // value (300) leaves it there.
    EXPECT_EQ(counter->Value().toInt(), 111);
    EXPECT_EQ(SelectedNames().value(0), "IDS_NEW");

    // Another value leaves the counter; the script's own file is a choice too.
    Answers.Dialogs = {{"IDS_OTHER", "300", "(Main RC script file)"}};
    Editor->ActionSymbolAdd->trigger();
    EXPECT_EQ(Answers.Shown.last(), "|111|resource.h|resource.h,(Main RC script file)|");
    ASSERT_TRUE(Symbol("IDS_OTHER"));
    EXPECT_EQ(Symbol("IDS_OTHER")->SourceFile(), Script);
    EXPECT_EQ(counter->Value().toInt(), 111);
    EXPECT_GE(Changes.Changes, 2) << "each addition marks the document changed";

    // Cancel changes nothing.
    const int count = Module.Symbols()->Count();
    // The dialog answered with OK false: nothing is added.
    Answers.Dialogs = {{"IDS_GONE", "5", "resource.h", false}};
    Editor->ActionSymbolAdd->trigger();
    EXPECT_EQ(Module.Symbols()->Count(), count);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(SymbolsEditor, AddingAnExistingNameChangesItWhereItIsDefined)
{
    Open();
    // Same file: No goes back to the dialog with what was typed, Yes replaces the value.
    Answers.Dialogs = {{"IDC_BASE", "7", "resource.h"}, {"IDC_BASE", "8", "resource.h"}};
    Answers.Answers = {QMessageBox::No, QMessageBox::Yes};
    Editor->ActionSymbolAdd->trigger();
    EXPECT_EQ(Answers.Boxes.value(0), "Duplicate symbol name|The resource.h file already contains a symbol named IDC_BASE.\r"
                                      "Do you wish to replace the existing symbol?");
    EXPECT_EQ(Answers.Shown.value(1), "IDC_BASE|7|resource.h|resource.h,(Main RC script file)|");
    EXPECT_EQ(Symbol("IDC_BASE")->LiteralValue(), "8");
    EXPECT_EQ(Editor->FindSymbolRow(Symbol("IDC_BASE")).siblingAtColumn(2).data().toString(), "8");
    EXPECT_EQ(SelectedNames().size(), 1);

    // Another file: a name has one definition, so the value is offered where the name is defined and
    // no second symbol is added. No goes back to the dialog.
    const int count = Module.Symbols()->Count();
    // The script file is chosen, but the name lives in resource.h. The symbol count stays the same
    // and the value moves to the existing definition there.
    Answers.Dialogs = {{"IDC_BASE", "9", "(Main RC script file)"}, {"IDC_BASE", "9", "(Main RC script file)"}};
    Answers.Answers = {QMessageBox::No, QMessageBox::Yes};
    Editor->ActionSymbolAdd->trigger();
    EXPECT_EQ(Answers.Boxes.last(), "Duplicate symbol name|A symbol with the specified name has already been defined in the file "
                                    "resource.h.\rA name has one definition: do you wish to give it the new value there?");
    EXPECT_EQ(Module.Symbols()->Count(), count);
    EXPECT_EQ(Symbol("IDC_BASE")->SourceFile(), ResourceH);
    EXPECT_EQ(Symbol("IDC_BASE")->LiteralValue(), "9");
    EXPECT_EQ(Editor->FindSymbolRow(Symbol("IDC_BASE")).siblingAtColumn(2).data().toString(), "9");

    // Defined in a read-only file: refused, whatever file was chosen.
    TResourceSymbol* shared = Symbol("IDC_SHARED");
    Answers.Boxes.clear();
    // The first dialog's name is defined in a read-only file, so only the Ok box follows. The
    // dialog then reopens and its answer (OK false) ends the add with nothing changed.
    Answers.Dialogs = {{"IDC_SHARED", "600", "resource.h"}, {"IDC_SHARED", "600", "resource.h", false}};
    Answers.Answers = {QMessageBox::Ok};
    Editor->ActionSymbolAdd->trigger();
    EXPECT_EQ(Answers.Boxes, QStringList({"Duplicate symbol name|A symbol with the specified name has already been defined in "
                                          "the file common.h, which is read-only.\rA name has one definition: choose another name."}));
    EXPECT_EQ(Module.Symbols()->Count(), count);
    EXPECT_EQ(shared->SourceFile(), CommonH);
    EXPECT_EQ(shared->ValueText(), "500");
    EXPECT_EQ(List()->model()->rowCount(), count);
}

TEST_F(SymbolsEditor, ValuesAStringCannotTakeAreRefusedAndOthersKeptAsText)
{
    Open();
    // The string's ID must stay a number: the box, OK to correct, then a good value.
    Select({"IDS_HELLO"});
    ASSERT_TRUE(Editor->ActionSymbolEdit->isEnabled());
    Answers.Dialogs = {{"", "abc", ""}, {"", "2001", ""}};
    Answers.Answers = {QMessageBox::Ok};
    Editor->ActionSymbolEdit->trigger();
    // Editing is value-only, and the file list holds only the symbol's own file.
    EXPECT_EQ(Answers.Shown.value(0), "IDS_HELLO|2000|resource.h|resource.h|value only");
    ASSERT_EQ(Answers.Boxes.size(), 1);
    EXPECT_TRUE(Answers.Boxes[0].startsWith("Invalid value|")) << Answers.Boxes[0].toStdString();
    // The box text ends with the integer rule after two bare \r breaks.
    EXPECT_TRUE(Answers.Boxes[0].endsWith("\r\rThe symbol value must be a valid integer or evaluate to a valid integer."));
    EXPECT_EQ(Symbol("IDS_HELLO")->ValueText(), "2001");
    // The bound string's ID follows the symbol's new value, and the literal column shows it.
    EXPECT_EQ(Table->Strings()->Items(0)->IDValue(), 2001u);
    EXPECT_EQ(Editor->FindSymbolRow(Symbol("IDS_HELLO")).siblingAtColumn(1).data().toString(), "2001");

    // Cancel in the box ends it with the value as it was.
    Answers.Dialogs = {{"", "abc", ""}};
    // Cancel in the refusal box ends the edit with no second dialog; the value stays 2001.
    Answers.Answers = {QMessageBox::Cancel};
    Editor->ActionSymbolEdit->trigger();
    EXPECT_EQ(Symbol("IDS_HELLO")->ValueText(), "2001");

    // A symbol nothing uses keeps a text, as a header may define one.
    Select({"APP_NAME"});
    // A string literal with escaped backslashes is kept as typed, and its file does not change.
    Answers.Dialogs = {{"", "\"C:\\\\tools\\\\app\"", ""}};
    Editor->ActionSymbolEdit->trigger();
    EXPECT_EQ(Symbol("APP_NAME")->LiteralValue(), "\"C:\\\\tools\\\\app\"");
    EXPECT_EQ(Symbol("APP_NAME")->SourceFile(), ResourceH);

    // Read-only symbols are not edited; removing is refused as soon as one is selected.
    Select({"IDC_SHARED"});
    // Editing needs one writable symbol, and removing is disabled while any read-only one is
    // selected. With two writable rows, remove is on and edit is off.
    EXPECT_FALSE(Editor->ActionSymbolEdit->isEnabled());
    Select({"IDC_BASE", "IDC_SHARED"});
    EXPECT_FALSE(Editor->ActionSymbolRemove->isEnabled());
    Select({"IDC_BASE", "IDC_NEXT"});
    EXPECT_TRUE(Editor->ActionSymbolRemove->isEnabled());
    EXPECT_FALSE(Editor->ActionSymbolEdit->isEnabled());
}

// The dialog itself, as a person uses it: a refused value leaves it open with what was typed.
TEST_F(SymbolsEditor, ARefusedValueKeepsTheDialogOpenWithWhatWasTyped)
{
    Open();
    // Without the hook, the real dialog runs modally inside trigger. The single-shot timer fires
    // inside that modal loop, where the dialog is the active modal widget.
    Editor->OnExecuteEditSymbol = nullptr;
    Select({"IDS_HELLO"});
    QString shownAfterRefusal;
    bool openAfterRefusal = false, closedAfterGoodValue = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFormAtelierSymbolsEditSymbol*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        dialog->EditValue->selectAll();
        QTest::keyClicks(dialog->EditValue, QStringLiteral("abc"));
        // The refusal box still goes through the OnMessageBox hook set by Open, so its answer is
        // queued just before OK is clicked.
        Answers.Answers = {QMessageBox::Ok};
        QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
        openAfterRefusal = dialog->isVisible();
        shownAfterRefusal = dialog->EditValue->text();
        dialog->EditValue->selectAll();
        QTest::keyClicks(dialog->EditValue, QStringLiteral("2001"));
        QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
        closedAfterGoodValue = !dialog->isVisible();
        // Rejecting a dialog still open lets the modal call return, so the test cannot hang on a
        // failure.
        if (!closedAfterGoodValue) dialog->reject();
    });
    Editor->ActionSymbolEdit->trigger();
    ASSERT_EQ(Answers.Boxes.size(), 1);
    EXPECT_TRUE(Answers.Boxes[0].startsWith("Invalid value|")) << Answers.Boxes[0].toStdString();
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(shownAfterRefusal, "abc");
    EXPECT_TRUE(closedAfterGoodValue);
    EXPECT_EQ(Symbol("IDS_HELLO")->ValueText(), "2001");
    EXPECT_EQ(Table->Strings()->Items(0)->IDValue(), 2001u);

    // Cancel in the box gives the edit up: the dialog closes, the value as it was.
    bool closedByCancel = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFormAtelierSymbolsEditSymbol*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        dialog->EditValue->selectAll();
        QTest::keyClicks(dialog->EditValue, QStringLiteral("abc"));
        // Cancel in the box is expected to close the dialog itself. Reject only runs if it did
        // not.
        Answers.Answers = {QMessageBox::Cancel};
        QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
        closedByCancel = !dialog->isVisible();
        if (!closedByCancel) dialog->reject();
    });
    Editor->ActionSymbolEdit->trigger();
    EXPECT_TRUE(closedByCancel);
    EXPECT_EQ(Symbol("IDS_HELLO")->ValueText(), "2001");
}

TEST_F(SymbolsEditor, RemovingAskedSymbolsLeavesTheirUsersWithTheirNumbers)
{
    Open();
    // IDC_NEXT is defined as IDC_BASE+1: IDC_BASE alone cannot go, and nothing is asked.
    Select({"IDS_HELLO", "IDC_BASE"});
    const int before = Changes.Changes;
    Answers.Answers = {QMessageBox::Ok};
    Editor->ActionSymbolRemove->trigger();
    ASSERT_EQ(Answers.Boxes.size(), 1);
    EXPECT_TRUE(Answers.Boxes[0].startsWith("Identifiers in use|")) << Answers.Boxes[0].toStdString();
    EXPECT_TRUE(Answers.Boxes[0].contains("IDC_BASE is used by IDC_NEXT")) << Answers.Boxes[0].toStdString();
    EXPECT_TRUE(Symbol("IDS_HELLO"));
    EXPECT_TRUE(Symbol("IDC_BASE"));
    EXPECT_EQ(Changes.Changes, before);

    Answers.Boxes.clear();
    // With IDC_NEXT selected too, the only user outside the selection is the string table, so the
    // question names just that one.
    Select({"IDS_HELLO", "IDC_BASE", "IDC_NEXT"});
    Answers.Answers = {QMessageBox::No};
    Editor->ActionSymbolRemove->trigger();
    // The question names the resources that keep their numbers without the names.
    EXPECT_EQ(Answers.Boxes.value(0).toStdString(), "Confirm|Are you sure you wish to delete the selected identifier(s)?\r\r"
                                                    "Resources use them, and keep their numbers without the names:\r"
                                                    "IDS_HELLO is used by String table");
    ASSERT_TRUE(Symbol("IDS_HELLO"));
    const int changes = Changes.Changes;
    Answers.Answers = {QMessageBox::Yes};
    // After Yes, all three go in one action, which makes one change notification. The string keeps
    // its number, 2000, as a plain ID with no symbol.
    Editor->ActionSymbolRemove->trigger();
    EXPECT_FALSE(Symbol("IDS_HELLO"));
    EXPECT_FALSE(Symbol("IDC_BASE"));
    EXPECT_FALSE(Symbol("IDC_NEXT"));
    EXPECT_FALSE(Names().contains("IDS_HELLO"));
    EXPECT_EQ(Changes.Changes, changes + 1) << "one change for the action";
    TResourceStringsString* hello = Table->Strings()->Items(0);
    EXPECT_EQ(hello->ID()->Symbol(), nullptr);
    EXPECT_EQ(hello->ID()->ID(), "2000");
}

TEST_F(SymbolsEditor, ReferencesListTheItemsAndFindItemSelectsOne)
{
    Open();
    Select({"IDS_HELLO"});
    ASSERT_EQ(Editor->ListViewReferences->topLevelItemCount(), 1);
    auto* row = dynamic_cast<TResourceListItem*>(Editor->ListViewReferences->topLevelItem(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->ResourceItem.data(), Table);
    // The reference row shows the item's friendly type name and its local ID, and carries the item
    // itself.
    EXPECT_EQ(row->text(0), ResourceTypeToFriendlyName(Table->ResourceType()));
    EXPECT_EQ(row->text(1), Table->LocalID()->ID());
    // Find-item is enabled only while a reference row is current, and it hands that item to the
    // registered atelier.
    EXPECT_FALSE(Editor->ActionFindItem->isEnabled());
    Editor->ListViewReferences->setCurrentItem(row);
    EXPECT_TRUE(Editor->ActionFindItem->isEnabled());
    Editor->ActionFindItem->trigger();
    EXPECT_EQ(Atelier.Selected, Table);
    Select({"IDC_BASE"});
    EXPECT_EQ(Editor->ListViewReferences->topLevelItemCount(), 0);
}

TEST_F(SymbolsEditor, FilePropertiesFollowTheirRules)
{
    TResourceSymbolFile* nested = ResourceH->Files()->Add(QStringLiteral("nested.h"), true, false);
    Open();
    // The nested header shows one level below resource.h.
    EXPECT_EQ(NodeNames(), "(Main RC script file) >resource.h >>nested.h >common.h");
    struct Case {
        TResourceSymbolFile* File;
        const char* Name;
        // Enabled and checked of main, read-only, hidden, check dependencies; add, remove.
        const char* States;
    } cases[] = {
        {Script, "script", "-- -- -- +x +-"},
        {ResourceH, "primary", "+x -- -- +x ++"},
        {nested, "below the primary", "-- -x -- -x -+"},
        {CommonH, "read-only include", "-- +x +- -x -+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SelectFile(c.File);
        auto mark = [](bool Value, char Yes) { return QString(QLatin1Char(Value ? Yes : '-')); };
        auto state = [&](QAction* a) -> QString { return mark(a->isEnabled(), '+') + mark(a->isChecked(), 'x'); };
        const QString states = state(Editor->ActionFileMainInclude) + ' ' + state(Editor->ActionFileRO) + ' ' +
                               state(Editor->ActionFileHidden) + ' ' + state(Editor->ActionFileCheckDependencies) + ' ' +
                               mark(Editor->ActionFilesAdd->isEnabled(), '+') + mark(Editor->ActionFilesRemove->isEnabled(), '+');
        EXPECT_EQ(states, c.States);
        // The read-only check box mirrors the read-only action, in state and enabled.
        EXPECT_EQ(Editor->CheckBoxRO->isChecked(), Editor->ActionFileRO->isChecked());
        EXPECT_EQ(Editor->CheckBoxRO->isEnabled(), Editor->ActionFileRO->isEnabled());
    }

    // Hidden makes a file read-only; clearing read-only clears hidden and asks once.
    SelectFile(CommonH);
    // Setting hidden also keeps the file read-only, and its node's state image becomes 2.
    Editor->CheckBoxHidden->click();
    EXPECT_TRUE(CommonH->Hidden());
    EXPECT_EQ(Editor->FindFileNode(CommonH)->data(0, TFrameAtelierSymbols::RoleStateImage).toInt(), 2);
    // The first try to clear read-only shows a warning, and Cancel leaves the file read-only. The
    // second try asks nothing, clears read-only and hidden together, and takes IDC_SHARED's
    // read-only picture away.
    Answers.Answers = {QMessageBox::Cancel};
    Editor->CheckBoxRO->click();
    EXPECT_TRUE(CommonH->ReadOnly()) << "the warning refused";
    EXPECT_TRUE(Editor->CheckBoxRO->isChecked());
    Editor->CheckBoxRO->click();
    EXPECT_FALSE(CommonH->ReadOnly()) << "warned once per editor";
    EXPECT_FALSE(CommonH->Hidden());
    EXPECT_EQ(Answers.Boxes.size(), 1);
    EXPECT_TRUE(Answers.Boxes[0].startsWith("Warning|The action you are about to perform")) << Answers.Boxes[0].toStdString();
    EXPECT_EQ(Editor->FindSymbolRow(Symbol("IDC_SHARED")).data(TFrameAtelierSymbols::RoleImage).toInt(), -1);

    // The writable include becomes the main symbol file; the old one is a plain include again.
    SelectFile(CommonH);
    Editor->CheckBoxMainInclude->click();
    EXPECT_TRUE(CommonH->Primary());
    EXPECT_FALSE(ResourceH->Primary());
    // Image 1 marks the primary file and 2 a plain include.
    EXPECT_EQ(Editor->FindFileNode(CommonH)->data(0, TFrameAtelierSymbols::RoleImage).toInt(), 1);
    EXPECT_EQ(Editor->FindFileNode(ResourceH)->data(0, TFrameAtelierSymbols::RoleImage).toInt(), 2);
    SelectFile(CommonH);
    Editor->CheckBoxCheckDependencies->click();
    EXPECT_FALSE(CommonH->CheckDependencies());

    // A file's own symbols, and the way back to the symbol list.
    SelectFile(ResourceH);
    QAbstractItemModel* fileSymbols = Editor->ListViewFileSymbols->model();
    // resource.h's own list is in definition order: IDS_HELLO, IDC_BASE, IDC_NEXT, APP_NAME. It
    // shows each literal as written.
    ASSERT_EQ(fileSymbols->rowCount(), 4);
    EXPECT_EQ(fileSymbols->index(1, 0).data().toString(), "IDC_BASE");
    EXPECT_EQ(fileSymbols->index(1, 1).data().toString(), "0x3E8");
    // Locate, run from the second page, goes back to the first page and selects the same symbol in
    // the main list.
    Editor->PageControl->setCurrentIndex(1);
    Editor->ListViewFileSymbols->selectionModel()->select(fileSymbols->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Editor->ActionFileSymbolLocate->trigger();
    EXPECT_EQ(Editor->PageControl->currentIndex(), 0);
    EXPECT_EQ(SelectedNames(), QStringList{"IDC_BASE"});
}

TEST_F(SymbolsEditor, AddingIncludeFilesNamesThemInPlace)
{
    // With no primary include, the first include added becomes primary.
    ResourceH->SetPrimary(false);
    Open();
    // Without a primary include the first one added is resource.h, or the first numbered name free.
    SelectFile(Script);
    Editor->ActionFilesAdd->trigger();
    EXPECT_TRUE(Editor->AddingFile());
    EXPECT_FALSE(Editor->ActionFilesAdd->isEnabled());
    QApplication::processEvents();
    ASSERT_TRUE(NameEditor());
    // resource.h already exists, so the proposed name is the first free numbered one,
    // resource0001.h.
    EXPECT_EQ(NameEditor()->text(), "resource0001.h");
    TResourceSymbolFile* added = Script->Files()->Find(QStringLiteral("resource0001.h"), false);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->Primary());
    EXPECT_FALSE(added->ReadOnly());
    TypeName(QStringLiteral("my.h"));
    EXPECT_FALSE(Editor->AddingFile());
    EXPECT_EQ(added->Filename(), "my.h");
    EXPECT_EQ(Editor->FindFileNode(added)->text(0), "my.h");

    // Below a header: the warning once, read-only; invalid and duplicate names are refused and the edit
    // opens again; a cancelled empty name takes the file away.
    SelectFile(added);
    // Three Ok answers: the warning for adding below a header, then the invalid-name box and the
    // duplicate-name box.
    Answers.Answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    Editor->ActionFilesAdd->trigger();
    ASSERT_TRUE(Editor->AddingFile());
    ASSERT_EQ(added->Files()->Count(), 1);
    TResourceSymbolFile* child = added->Files()->Items(0);
    EXPECT_TRUE(child->ReadOnly());
    TypeName(QStringLiteral("bad?.h"));
    // COMMON.H differs from common.h only in case and is refused as a duplicate. After each
    // refusal the name edit opens again.
    TypeName(QStringLiteral("COMMON.H"));
    EXPECT_EQ(Answers.Boxes.mid(1), QStringList({"Invalid file name|The specified file name is not valid.",
                                                  "Duplicate file name|A file with the specified name has already been included."}));
    EXPECT_TRUE(Editor->AddingFile());
    // Escape on an empty name removes the child that was added. The new top-level my.h stays last
    // in the tree.
    TypeName(QString(), Qt::Key_Escape);
    EXPECT_FALSE(Editor->AddingFile());
    EXPECT_EQ(added->Files()->Count(), 0);
    EXPECT_EQ(NodeNames(), "(Main RC script file) >resource.h >common.h >my.h");

    SelectFile(added);
    Editor->ActionFilesAdd->trigger();
    EXPECT_EQ(Answers.Boxes.size(), 3) << "no second warning";
    // No second warning comes, and committing an empty name with Return also removes the new
    // child.
    TypeName(QString());
    EXPECT_EQ(added->Files()->Count(), 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(SymbolsEditor, NamingANewIncludeAfterADefaultFileTakesThatFileIn)
{
    // With default symbols loaded, IDOK is in the table but its file is not listed.
    Module.SetDeferDefaultSymbols(false);
    ASSERT_TRUE(Module.Symbols()->Find(QStringLiteral("IDOK")));
    Open();
    EXPECT_FALSE(Names().contains("IDOK"));
    SelectFile(Script);
    Editor->ActionFilesAdd->trigger();
    // Naming the new include windows.h takes in the existing default file rather than adding a
    // second one. It is no longer on demand, and IDOK, now tied to it, is listed.
    TypeName(QStringLiteral("windows.h"));
    TResourceSymbolFile* windows = Script->Files()->Find(QStringLiteral("windows.h"), false);
    ASSERT_TRUE(windows);
    EXPECT_FALSE(windows->IncludeOnDemand());
    EXPECT_EQ(Module.Symbols()->Find(QStringLiteral("IDOK"))->SourceFile(), windows);
    EXPECT_TRUE(Names().contains("IDOK"));
    int named = 0;
    // Exactly one top-level file, and one tree node, may carry the name.
    for (int i = 0; i < Script->Files()->Count(); ++i) named += Script->Files()->Items(i)->Filename() == "windows.h";
    EXPECT_EQ(named, 1);
    EXPECT_EQ(NodeNames().count("windows.h"), 1);
}

TEST_F(SymbolsEditor, RemovingAnIncludeTakesItsFilesAndSymbols)
{
    TResourceSymbolFile* nested = ResourceH->Files()->Add(QStringLiteral("nested.h"), true, false);
    Define("NESTED", "3", nested);
    Open();
    SelectFile(ResourceH);
    // Yes confirms removing the include. Its nested header and every symbol of both go with it.
    Answers.Answers = {QMessageBox::Yes};
    Editor->ActionFilesRemove->trigger();
    EXPECT_EQ(Answers.Boxes.value(0), "Confirm|Are you sure you wish to remove the reference to the selected include file?");
    EXPECT_EQ(Script->Files()->Find(QStringLiteral("resource.h"), true), nullptr);
    EXPECT_FALSE(Symbol("NESTED"));
    EXPECT_FALSE(Symbol("IDS_HELLO"));
    EXPECT_EQ(Names(), QStringList({"LOCAL_ONE", "IDC_SHARED"}));
    EXPECT_EQ(NodeNames(), "(Main RC script file) >common.h");
    // With resource.h gone the script is the primary file again. The string keeps its number as a
    // plain ID.
    EXPECT_EQ(Script->PrimaryFile(), Script);
    EXPECT_EQ(Table->Strings()->Items(0)->ID()->ID(), "2000");
}

TEST_F(SymbolsEditor, AdditionalDirectivesAreTheThirdTextInclude)
{
    Open();
    // No third TEXTINCLUDE exists until text is typed. Typing creates it, holding the text with a
    // CRLF.
    EXPECT_TRUE(Editor->MemoIncludes->toPlainText().isEmpty());
    const TResourceIdent type(QStringLiteral("TEXTINCLUDE"));
    EXPECT_FALSE(Module.Find(type, TResourceIdent::FromOrdinal(3)));
    Editor->MemoIncludes->setFocus();
    QTest::keyClicks(Editor->MemoIncludes, QStringLiteral("#include \"app.rc2\""));
    TCustomResourceItem* item = Module.Find(type, TResourceIdent::FromOrdinal(3));
    ASSERT_TRUE(item);
    TMemoryStream data;
    item->SaveToStream(data);
    EXPECT_EQ(data.ToByteArray(), QByteArray("#include \"app.rc2\"\r\n"));

    // Shown again without the line break and the terminating zero.
    TBytesStream stored(QByteArray("#include \"a.rc2\"\r\n#include \"b.rc2\"\r\n\0", 37));
    item->LoadFromStream(stored, stored.Size());
    Editor->ResourceItemNotification(Item, rnChanged);
    EXPECT_EQ(Editor->MemoIncludes->toPlainText(), "#include \"a.rc2\"\n#include \"b.rc2\"");

    // What the code page cannot hold is refused, not written as question marks: the reason is told once
    // beside the editor, with no box, and the text is as before the key.
    QStringList told;
    // The refusal is reported through EditRefused, not a box or an error, and the memo text is as
    // it was.
    QObject::connect(Editor.get(), &TCustomResourceItemEditor::EditRefused, [&told](const QString& Reason) { told << Reason; });
    Editor->MemoIncludes->insertPlainText(QString(QChar(0x4E2D)));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QLatin1String("code page"))) << told[0].toStdString();
    EXPECT_EQ(Editor->MemoIncludes->toPlainText(), "#include \"a.rc2\"\n#include \"b.rc2\"");
    TMemoryStream after;
    item->SaveToStream(after);
    EXPECT_FALSE(after.ToByteArray().contains('?'));
}

// A script with two headers, edited in the symbols editor, saved as a script and opened again.

const char* const ScriptResourceH =
    "//{{NO_DEPENDENCIES}}\r\n"
    "// Used by app.rc\r\n"
    "//\r\n"
    "#define IDD_MAIN                        101\r\n"
    "#define IDR_MENU                        102\r\n"
    "#define IDC_BASE                        0x3E8\r\n"
    "#define IDC_NEXT                        (IDC_BASE + 1)\r\n"
    "#define IDS_HELLO                       2000\r\n"
    "#define IDS_BYE                         2001\r\n"
    "#define ID_FILE_EXIT                    40001\r\n"
    "#define APP_NAME                        \"My \\\"App\\\"\"\r\n"
    "#define APP_PATH                        \"C:\\\\tools\\\\app\"\r\n"
    "\r\n"
    "#ifdef APSTUDIO_INVOKED\r\n"
    "#ifndef APSTUDIO_READONLY_SYMBOLS\r\n"
    "#define _APS_NEXT_RESOURCE_VALUE        103\r\n"
    "#define _APS_NEXT_COMMAND_VALUE         40002\r\n"
    "#define _APS_NEXT_CONTROL_VALUE         1002\r\n"
    "#define _APS_NEXT_SYMED_VALUE           110\r\n"
    "#endif\r\n"
    "#endif\r\n";

// The second header, included between the read-only markers of the script.
const char* const ScriptCommonH = "#define IDC_SHARED 500\r\n";

// The script: resource.h is writable, while afxres.h and common.h sit between the
// APSTUDIO_READONLY_SYMBOLS markers and load read-only. It has the three TEXTINCLUDEs, a dialog
// using IDC_BASE, IDC_NEXT and IDC_SHARED, a menu and a string table.
const char* const ScriptAppRc =
    "#include \"resource.h\"\r\n"
    "#define APSTUDIO_READONLY_SYMBOLS\r\n"
    "#include \"afxres.h\"\r\n"
    "#include \"common.h\"\r\n"
    "#undef APSTUDIO_READONLY_SYMBOLS\r\n"
    "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
    "#ifdef APSTUDIO_INVOKED\r\n"
    "1 TEXTINCLUDE\r\nBEGIN\r\n    \"resource.h\\0\"\r\nEND\r\n"
    "2 TEXTINCLUDE\r\nBEGIN\r\n    \"#include \"\"afxres.h\"\"\\r\\n\"\r\n    \"#include \"\"common.h\"\"\\r\\n\"\r\n    \"\\0\"\r\nEND\r\n"
    "3 TEXTINCLUDE\r\nBEGIN\r\n    \"\\r\\n\"\r\n    \"\\0\"\r\nEND\r\n"
    "#endif\r\n"
    "IDD_MAIN DIALOGEX 0, 0, 120, 60\r\n"
    "STYLE DS_SETFONT | WS_POPUP | WS_CAPTION\r\n"
    "CAPTION \"Main\"\r\n"
    "FONT 8, \"MS Shell Dlg\"\r\n"
    "BEGIN\r\n"
    "    EDITTEXT        IDC_BASE,5,5,100,12\r\n"
    "    EDITTEXT        IDC_NEXT,5,20,100,12\r\n"
    "    LTEXT           \"Shared\",IDC_SHARED,5,35,100,8\r\n"
    "END\r\n"
    "IDR_MENU MENU\r\nBEGIN\r\n    POPUP \"&File\"\r\n    BEGIN\r\n        MENUITEM \"E&xit\", ID_FILE_EXIT\r\n    END\r\nEND\r\n"
    "STRINGTABLE\r\nBEGIN\r\n    IDS_HELLO \"Hello\"\r\n    IDS_BYE \"Bye\"\r\nEND\r\n";

void WriteText(const QString& Path, const QByteArray& Text)
{
    QFile file(Path);
    // A failed ASSERT leaves only this helper; callers that must stop check HasFatalFailure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
}

QString ReadText(const QString& Path)
{
    QFile file(Path);
    // Read as Latin-1; a file that cannot be opened gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class SymbolsScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test writes fresh copies of the three files into its own temporary directory.
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        WriteText(Path("resource.h"), ScriptResourceH);
        WriteText(Path("common.h"), ScriptCommonH);
        WriteText(Path("app.rc"), ScriptAppRc);
    }
    void TearDown() override
    {
        // The editor goes before the module it edits.
        Editor.reset();
        Module.reset();
        FinalizeScriptUnits();
    }
    QString Path(const char* Name) const { return QDir(Dir.path()).filePath(QString::fromLatin1(Name)); }
    // Opens the script and the symbols editor on it.
    void Open()
    {
        Editor.reset();
        // Loads from disk, so each Open sees what the last save wrote.
        Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
        ASSERT_TRUE(Module);
        Edit();
    }
    // The symbols editor on the module as it is.
    void Edit()
    {
        Editor.reset();
        auto* item = new TSymbolsResourceItem();
        item->SetModule(Module.get());
        Editor = std::make_unique<TFrameAtelierSymbols>();
        // Every box is recorded and answered with Answer. Unlike the other fixture, nothing fails
        // when a box appears.
        Editor->OnMessageBox = [this](const QString& Caption, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons,
                                      QMessageBox::StandardButton) {
            Boxes << Caption + QLatin1Char('|') + Text;
            return Answer;
        };
        // Every dialog is accepted. New names and files apply only when adding, and the value
        // always applies.
        Editor->OnExecuteEditSymbol = [this](TFormAtelierSymbolsEditSymbol& Dialog) {
            if (!Dialog.ValueOnly()) {
                Dialog.SetSymbolName(NewName);
                Dialog.SetFilename(NewFile);
            }
            Dialog.SetValue(NewValue);
            return true;
        };
        Editor->SetResourceItem(item);
    }
    TResourceSymbol* Symbol(const char* Name) const { return Module->Symbols()->Find(QString::fromLatin1(Name)); }
    void SetValue(const char* Name, const QString& Value)
    {
        // The row becomes the only selection and current index, then the edit runs with NewValue,
        // and the literal must equal it.
        const QModelIndex row = Editor->FindSymbolRow(Symbol(Name));
        ASSERT_TRUE(row.isValid()) << Name;
        Editor->ListViewSymbols->clearSelection();
        Editor->ListViewSymbols->setCurrentIndex(row);
        Editor->UpdateActions();
        NewValue = Value;
        Editor->ActionSymbolEdit->trigger();
        EXPECT_EQ(Symbol(Name)->LiteralValue(), Value);
    }
    void Add(const char* Name, const QString& Value, const char* File)
    {
        NewName = QString::fromLatin1(Name);
        NewValue = Value;
        NewFile = QString::fromLatin1(File);
        Editor->ActionSymbolAdd->trigger();
        ASSERT_TRUE(Symbol(Name)) << Name;
    }
    void Remove(const char* Name)
    {
        const QModelIndex row = Editor->FindSymbolRow(Symbol(Name));
        ASSERT_TRUE(row.isValid()) << Name;
        Editor->ListViewSymbols->clearSelection();
        Editor->ListViewSymbols->setCurrentIndex(row);
        Editor->UpdateActions();
        // Answer stays Yes after this, for any later box.
        Answer = QMessageBox::Yes;
        Editor->ActionSymbolRemove->trigger();
        EXPECT_FALSE(Symbol(Name)) << Name;
    }
    // The symbols of the script and its writable headers, "name=literal=value@file", sorted.
    QStringList OwnSymbols() const
    {
        QStringList result;
        TResourceSymbols* symbols = Module->Symbols();
        for (int i = 0; i < symbols->Count(); ++i) {
            TResourceSymbol* symbol = symbols->Items(i);
            TResourceSymbolFile* file = symbol->SourceFile();
            // Symbols with no file, or from a read-only or on-demand file, are left out. Order is
            // made stable by sorting.
            if (!file || file->ReadOnly() || file->IncludeOnDemand()) continue;
            result << QStringLiteral("%1=%2=%3@%4").arg(symbol->Symbol(), symbol->LiteralValue(), symbol->ValueText(), file->Filename());
        }
        result.sort();
        return result;
    }
    // Every item's name and its children's IDs, as bound ("type name: ids").
    QStringList Bindings() const
    {
        QStringList result;
        for (TCustomResourceItem* item : *Module->Items()) {
            // Internal items, child items, TEXTINCLUDEs and HWB are skipped. A string table adds
            // its strings' IDs as bound, names or numbers.
            if (item->Internal() || item->Parent() || item->ResourceType() == QLatin1String("TEXTINCLUDE") ||
                item->ResourceType() == QLatin1String("HWB"))
                continue;
            QString line = ResourceIdentToString(item->ResourceType()) + QLatin1Char(' ') + item->LocalID()->ID() + QLatin1Char(':');
            if (auto* table = qobject_cast<TStringListResourceItem*>(item))
                for (int i = 0; i < table->Strings()->Count(); ++i) line += QLatin1Char(' ') + table->Strings()->Items(i)->ID()->ID();
            result << line;
        }
        result.sort();
        return result;
    }
    QStringList Files() const
    {
        QStringList result;
        TResourceScriptSymbolFile* script = Module->SymbolFile();
        for (int i = 0; i < script->Files()->Count(); ++i) {
            TResourceSymbolFile* file = script->Files()->Items(i);
            if (file->IncludeOnDemand()) continue;
            // Top-level includes that are not on demand, lower-cased, with their read-only and
            // primary marks.
            result << file->Filename().toLower() + (file->ReadOnly() ? " ro" : "") + (file->Primary() ? " primary" : "");
        }
        return result;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TCustomResourceModule> Module;
    std::unique_ptr<TFrameAtelierSymbols> Editor;
    QStringList Boxes;
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    QString NewName, NewValue, NewFile;
};

TEST_F(SymbolsScript, EditsSaveAsScriptAndHeadersAndOpenAgainInterop)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Files(), QStringList({"resource.h primary", "afxres.h ro", "common.h ro"}));
    ASSERT_TRUE(Symbol("APP_NAME"));
    EXPECT_EQ(Symbol("APP_NAME")->LiteralValue(), "\"My \\\"App\\\"\"");

    // A symbol renamed the way it is done here: the string takes a new name in its editor, and the old
    // one goes in the symbols editor.
    TStringListResourceItem* table = nullptr;
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* strings = qobject_cast<TStringListResourceItem*>(item)) table = strings;
    ASSERT_TRUE(table);
    // The string takes the name IDS_WELCOME, and Edit rebuilds the editor so it sees that.
    // IDS_HELLO can then go.
    table->Strings()->FindID(2000)->ID()->SetIdentifier(QStringLiteral("IDS_WELCOME"));
    Edit();
    Remove("IDS_HELLO");
    // IDS_BYE now derives from IDS_WELCOME. Since IDS_WELCOME names string 2000, it evaluates to
    // 2005, which the compiled table confirms.
    SetValue("IDS_BYE", QStringLiteral("(IDS_WELCOME + 5)"));
    SetValue("APP_PATH", QStringLiteral("\"D:\\\\new \\\"dir\\\"\""));
    // 0x44C evaluates to 1100, as the OwnSymbols entry checks.
    Add("IDC_EXTRA", QStringLiteral("0x44C"), "resource.h");
    Add("LOCAL_DEF", QStringLiteral("7"), "(Main RC script file)");
    // The menu's name goes: the menu keeps its number.
    Remove("IDR_MENU");
    Editor->MemoIncludes->setPlainText(QStringLiteral("#include \"app.rc2\""));
    WriteText(Path("app.rc2"), "600 RCDATA { \"extra\" }\r\n");
    // The removals asked; nothing was refused.
    EXPECT_EQ(Boxes.filter(QStringLiteral("Confirm|")).size(), 2);
    EXPECT_EQ(Boxes.size(), 2) << Boxes.join('\n').toStdString();
    const QStringList symbols = OwnSymbols();
    const QStringList bindings = Bindings();
    // "#4 102:" is the menu, with its type and name both as numbers once its name was removed.
    EXPECT_TRUE(bindings.contains("#4 102:")) << bindings.join('\n').toStdString();
    EXPECT_TRUE(symbols.contains("IDC_EXTRA=0x44C=1100@resource.h")) << symbols.join('\n').toStdString();

    Module->SaveToFile(Path("app.rc"));
    const QString script = ReadText(Path("app.rc")), header = ReadText(Path("resource.h"));
    // The removed names must be gone from the script and from resource.h.
    for (const char* gone : {"IDR_MENU", "IDS_HELLO"}) {
        EXPECT_FALSE(script.contains(QLatin1String(gone))) << gone;
        EXPECT_FALSE(header.contains(QLatin1String(gone))) << gone;
    }
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define IDC_EXTRA\\s+0x44C")))) << header.toStdString();
    EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("#define LOCAL_DEF\\s+7")))) << script.toStdString();

    Module.reset();
    Open();
    EXPECT_EQ(OwnSymbols(), symbols);
    // The RCDATA of the .rc2 that the directive includes, which builds alone read, shows now, unnamed.
    QStringList reopened = Bindings();
    // The reopened module also lists the RCDATA 600 of app.rc2, unnamed. Apart from it, the
    // bindings are the same as before the save.
    EXPECT_TRUE(reopened.removeOne(QStringLiteral("#10 600:"))) << reopened.join('\n').toStdString();
    EXPECT_EQ(reopened, bindings);
    EXPECT_EQ(Files(), QStringList({"resource.h primary", "afxres.h ro", "common.h ro"}));
    EXPECT_EQ(Editor->MemoIncludes->toPlainText(), "#include \"app.rc2\"");

    // windres takes what was written, the directives too.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // windres compiles the saved script, and the .res it writes is loaded back.
    const TPeerToolResult result = RunPeerTool(
        windres, ResourceCompilerArguments(TResourceCompiler::Windres, Path("app.rc"), Path("app.res")));
    ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    std::unique_ptr<TCustomResourceModule> compiled = TCustomResourceModule::LoadFromFile(Path("app.res"));
    ASSERT_TRUE(compiled);
    auto find = [&](uint16_t Type, uint16_t Name) {
        return compiled->Find(TResourceIdent::FromOrdinal(Type), TResourceIdent::FromOrdinal(Name)) != nullptr;
    };
    // Standard Win32 type numbers: 5 is a dialog, 4 a menu and 10 RCDATA.
    EXPECT_TRUE(find(5, 101)) << "the dialog";
    EXPECT_TRUE(find(4, 102)) << "the menu by its number";
    EXPECT_TRUE(find(10, 600)) << "the additional directives' file";
    QStringList strings;
    for (TCustomResourceItem* item : *compiled->Items())
        if (auto* table = qobject_cast<TStringListResourceItem*>(item))
            for (int i = 0; i < table->Strings()->Count(); ++i)
                strings << QStringLiteral("%1=%2").arg(table->Strings()->Items(i)->IDValue()).arg(table->Strings()->Items(i)->Value());
    strings.sort();
    EXPECT_EQ(strings, QStringList({"2000=Hello", "2005=Bye"}));
}

TEST_F(SymbolsScript, TenSavesKeepEveryValueAsLastSet)
{
    // Each cycle opens the file the last cycle saved, sets three values, saves and opens again to
    // check them.
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE(cycle);
        Open();
        ASSERT_FALSE(HasFatalFailure());
        const QString path = QStringLiteral("\"C:\\\\dir%1\\\\\\\"q\\\"\"").arg(cycle);
        const QString next = QStringLiteral("(IDC_BASE + %1)").arg(cycle + 1);
        // The hex text is upper-cased and its prefix put back to lower case. Cycle 0 gives 0x7D1
        // (2001), and cycle 3 gives 0x7D4 (2004).
        const QString bye = QStringLiteral("0x%1").arg(2001 + cycle, 0, 16).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
        SetValue("APP_PATH", path);
        SetValue("IDC_NEXT", next);
        SetValue("IDS_BYE", bye);
        Module->SaveToFile(Path("app.rc"));
        Open();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Symbol("APP_PATH")->LiteralValue(), path);
        EXPECT_EQ(Symbol("IDC_NEXT")->LiteralValue(), next);
        // IDC_BASE is 0x3E8, 1000, so cycle 3's "(IDC_BASE + 4)" evaluates to 1004.
        EXPECT_EQ(Symbol("IDC_NEXT")->Value().toInt(), 1000 + cycle + 1);
        EXPECT_EQ(Symbol("IDS_BYE")->LiteralValue(), bye);
        EXPECT_EQ(Symbol("IDS_BYE")->Value().toInt(), 2001 + cycle);
        EXPECT_EQ(Symbol("APP_NAME")->LiteralValue(), "\"My \\\"App\\\"\"");
        EXPECT_EQ(Symbol("IDC_BASE")->LiteralValue(), "0x3E8") << "a value nobody edited";
    }
    // Boxes is never cleared, so this covers every cycle.
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

// Many symbols of a header changed one by one, every step undone, some redone, one more edit, saved: each
// value is what the last step left, and the header differs from the one read only in the #define lines of
// the symbols that now hold another value.
TEST_F(SymbolsScript, ManyEditsUndoneAndRedoneSaveOnlyTheirDefineLines)
{
    const int count = 200;
    QByteArray header = "//{{NO_DEPENDENCIES}}\r\n// Used by app.rc\r\n//\r\n";
    // 200 defines, IDC_Ci with the value 1000 + i. The dialog uses IDC_C0 and IDC_C5.
    for (int i = 0; i < count; ++i) header += QStringLiteral("#define IDC_C%1 %2\r\n").arg(i).arg(1000 + i).toLatin1();
    const QByteArray script = "#include \"resource.h\"\r\n"
                              "1 DIALOGEX 0, 0, 120, 60\r\nCAPTION \"Main\"\r\nFONT 8, \"MS Shell Dlg\"\r\nBEGIN\r\n"
                              "    EDITTEXT IDC_C0,5,5,100,12\r\n    EDITTEXT IDC_C5,5,20,100,12\r\nEND\r\n";
    WriteText(Path("resource.h"), header);
    WriteText(Path("app.rc"), script);
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const auto name = [](int I) { return QStringLiteral("IDC_C%1").arg(I).toLatin1(); };
    const auto value = [this, &name](int I) { return Symbol(name(I).constData())->LiteralValue(); };
    std::vector<int> edited;
    // Every fifth symbol is edited: 0, 5, … 195, which makes 40 steps.
    for (int i = 0; i < count; i += 5) edited.push_back(i);
    for (const int i : edited) {
        SetValue(name(i).constData(), QString::number(5000 + i));
        ASSERT_FALSE(HasFatalFailure());
    }
    // Every step back: each value as read, the controls' IDs with them.
    for (size_t step = 0; step < edited.size(); ++step) {
        ASSERT_TRUE(Editor->ActionEditUndo->isEnabled()) << step;
        Editor->ActionEditUndo->trigger();
    }
    EXPECT_FALSE(Editor->ActionEditUndo->isEnabled());
    for (int i = 0; i < count; ++i) EXPECT_EQ(value(i), QString::number(1000 + i)) << i;
    // Half of them again, then another edit, which ends what was left to redo.
    const size_t redone = edited.size() / 2;
    for (size_t step = 0; step < redone; ++step) Editor->ActionEditRedo->trigger();
    SetValue("IDC_C199", QStringLiteral("7777"));
    EXPECT_FALSE(Editor->ActionEditRedo->isEnabled());
    std::map<int, QString> expected;
    for (size_t k = 0; k < redone; ++k) expected[edited[k]] = QString::number(5000 + edited[k]);
    expected[199] = QStringLiteral("7777");
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(value(i), expected.count(i) ? expected[i] : QString::number(1000 + i)) << i;
    TDialogResourceItem* dialog = nullptr;
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* found = qobject_cast<TDialogResourceItem*>(item)) dialog = found;
    ASSERT_TRUE(dialog);
    QStringList ids;
    for (int i = 0; i < dialog->Items()->Count(); ++i)
        ids << dialog->Items()->Items(i)->ID()->ID() + QLatin1Char('=') + dialog->Items()->Items(i)->ID()->Value();
    // The controls keep their names, with values following the redone symbols 0 and 5.
    EXPECT_EQ(ids, QStringList({"IDC_C0=5000", "IDC_C5=5005"}));

    Module->SaveToFile(Path("app.rc"));
    // The script is written byte for byte as read, since the controls are written by name.
    EXPECT_EQ(ReadText(Path("app.rc")), QString::fromLatin1(script)) << "the names are written, not the numbers";
    const QStringList before = QString::fromLatin1(header).split(QStringLiteral("\r\n"));
    const QStringList after = ReadText(Path("resource.h")).split(QStringLiteral("\r\n"));
    // Both splits end with an empty element after the last CRLF. Simplifying each changed line
    // makes the spacing written after the name not count. The map yields the wanted lines in
    // ascending symbol order.
    ASSERT_EQ(after.size(), before.size()) << ReadText(Path("resource.h")).toStdString();
    QStringList changed;
    for (qsizetype l = 0; l < before.size(); ++l)
        if (before[l] != after[l]) changed << after[l].simplified();
    QStringList wanted;
    for (const auto& [i, text] : expected) wanted << QStringLiteral("#define IDC_C%1 %2").arg(i).arg(text);
    EXPECT_EQ(changed, wanted);
}

// The script's own #defines edited: only their values change (a comment ending the line stays), also where
// a name is the start of another name and where a comment or an #ifdef names it before its definition; the
// header stays as read.
TEST_F(SymbolsScript, ScriptDefinitionsEditedChangeOnlyTheirLines)
{
    WriteText(Path("resource.h"), "#define IDC_OTHER 3\r\n");
    const QByteArray script = "#include \"resource.h\"\r\n"
                              "// IDC_A1 and IDC_A10 are the script's own\r\n"
                              "#ifdef IDC_A1\r\n#endif\r\n"
                              "#define IDC_A10 10 /* tens */\r\n"
                              "#define  IDC_A1   1 // the first\r\n"
                              "#define IDC_A1X 11\r\n"
                              "1 DIALOGEX 0, 0, 120, 60\r\nCAPTION \"Main\"\r\nFONT 8, \"MS Shell Dlg\"\r\nBEGIN\r\n"
                              "    EDITTEXT IDC_A1,5,5,100,12\r\n    EDITTEXT IDC_A10,5,20,100,12\r\nEND\r\n";
    WriteText(Path("app.rc"), script);
    Open();
    ASSERT_FALSE(HasFatalFailure());
    SetValue("IDC_A1", QStringLiteral("7"));
    SetValue("IDC_A10", QStringLiteral("70"));
    ASSERT_FALSE(HasFatalFailure());
    Module->SaveToFile(Path("app.rc"));
    QByteArray expected = script;
    expected.replace("#define  IDC_A1   1 // the first", "#define  IDC_A1   7 // the first");
    expected.replace("#define IDC_A10 10 /* tens */", "#define IDC_A10 70 /* tens */");
    EXPECT_EQ(ReadText(Path("app.rc")).toStdString(), expected.toStdString());
    EXPECT_EQ(ReadText(Path("resource.h")), QStringLiteral("#define IDC_OTHER 3\r\n"));
    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Symbol("IDC_A1")->LiteralValue(), "7");
    EXPECT_EQ(Symbol("IDC_A10")->LiteralValue(), "70");
    // IDC_A1X was not edited and reads back as 11.
    EXPECT_EQ(Symbol("IDC_A1X")->LiteralValue(), "11");
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

} // namespace symbols_editor_test

namespace SymbolsEditorTest {
// The bytes a step's state holds after one symbol of a project of Count symbols took another value.
QByteArray StateAfterOneChange(int Count, QString* Restored)
{
    TResourceModule module;
    // Symbols are added without a file, so no defaults or headers take part.
    module.SetDeferDefaultSymbols(true);
    for (int i = 0; i < Count; ++i)
        module.Symbols()->Add(QStringLiteral("IDC_S%1").arg(i))->SetLiteralValue(QString::number(1000 + i));
    // A new history, so no earlier steps affect the saved states.
    TSymbolsUndoProvider provider(&module, TSymbolsUndoProvider::NewHistory());
    TMemoryStream before;
    provider.SaveState(before);
    module.Symbols()->Find(QStringLiteral("IDC_S0"))->SetLiteralValue(QStringLiteral("42"));
    TMemoryStream after;
    provider.SaveState(after);
    // The state before, restored, gives the value back; the one after takes it again.
    before.SetPosition(0);
    provider.RestoreState(before);
    *Restored = module.Symbols()->Find(QStringLiteral("IDC_S0"))->LiteralValue();
    after.SetPosition(0);
    provider.RestoreState(after);
    *Restored += QLatin1Char('/') + module.Symbols()->Find(QStringLiteral("IDC_S0"))->LiteralValue();
    return after.ToByteArray();
}
} // namespace SymbolsEditorTest

// A step of the Identifiers page holds what its edit changed: the state after one symbol took another value
// is the same bytes in a project of 3 symbols as in one of 30,000, and undo and redo through those states
// give the value back and take it again.
TEST(SymbolsUndoStates, AStepHoldsWhatItChanged)
{
    QString small, big;
    const QByteArray few = SymbolsEditorTest::StateAfterOneChange(3, &small);
    const QByteArray many = SymbolsEditorTest::StateAfterOneChange(30000, &big);
    EXPECT_EQ(small, "1000/42");
    EXPECT_EQ(big, "1000/42");
    // The same bytes for 3 and 30,000 symbols, and fewer than 200, means the state after the
    // change does not grow with the symbols it left alone.
    EXPECT_EQ(many.size(), few.size()) << "the state grew with the symbols it did not change";
    EXPECT_LT(many.size(), 200);
}
