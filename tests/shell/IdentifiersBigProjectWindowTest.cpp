// The Identifiers page of a project whose header holds 30,000 #defines, in the real docked main window as a
// person uses it: the page chosen in the tree shows its rows while the window still puts them in order and
// looks for where the names are used; a click on a row meanwhile is answered at once; the rows then stand
// in order with the chosen one still chosen and the names a dialog uses marked; a value typed in the symbol
// dialog; Ctrl+S. The saved files, read back as bytes, differ from those read by that #define's line alone.
#include "ScriptGesturesTesting.h"

#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "editors/SymbolRowsModel.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace identifiers_big_project_window_test {

namespace {

const int Defines = 30000;

QByteArray ReadBytes(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

QString SymbolName(int I) { return QStringLiteral("IDC_SYM%1").arg(I, 5, 10, QLatin1Char('0')); }

// resource.h: the defines last name first (the page's order moves every row), a dialog's, a string's and
// the text the string takes.
QByteArray ResourceH()
{
    QByteArray text = "//{{NO_DEPENDENCIES}}\r\n#define IDD_MAIN 100\r\n#define IDS_FIRST 200\r\n#define IDC_STATIC -1\r\n"
                      "#define APP_TITLE \"Big\"\r\n";
    for (int i = Defines - 1; i >= 0; --i) text += "#define " + SymbolName(i).toLatin1() + ' ' + QByteArray::number(1000 + i) + "\r\n";
    return text;
}

// A dialog whose controls use two of the names, and a string whose text a name gives.
const char AppRc[] = "#include \"resource.h\"\r\n"
                     "\r\n"
                     "IDD_MAIN DIALOGEX 0, 0, 200, 100\r\n"
                     "CAPTION \"Main\"\r\n"
                     "FONT 8, \"MS Shell Dlg\"\r\n"
                     "BEGIN\r\n"
                     "    PUSHBUTTON \"One\", IDC_SYM00010, 10, 10, 50, 14\r\n"
                     "    PUSHBUTTON \"Two\", IDC_SYM20000, 10, 30, 50, 14\r\n"
                     "    LTEXT \"Static\", IDC_STATIC, 10, 50, 50, 8\r\n"
                     "END\r\n"
                     "\r\n"
                     "STRINGTABLE\r\n"
                     "BEGIN\r\n"
                     "    IDS_FIRST APP_TITLE\r\n"
                     "END\r\n";

} // namespace

class IdentifiersBigProjectWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierSymbols_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierSymbols_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    QString Original() const { return Dir.filePath(QStringLiteral("original")); }
    QString Project() const { return Dir.filePath(QStringLiteral("project")); }
    // By file name, the lines that differ between the folder as read and as saved (the save's backups aside).
    std::map<QString, QStringList> Changes() const
    {
        std::map<QString, QStringList> changes;
        for (const QString& name : QDir(Project()).entryList(QDir::Files)) {
            if (name.endsWith(QLatin1String(".backup"))) continue;
            const QList<QByteArray> before = ReadBytes(QDir(Original()).filePath(name)).split('\n');
            const QList<QByteArray> after = ReadBytes(QDir(Project()).filePath(name)).split('\n');
            if (before.size() != after.size()) {
                changes[name] << QStringLiteral("%1 lines, now %2").arg(before.size()).arg(after.size());
                continue;
            }
            for (qsizetype i = 0; i < before.size(); ++i)
                if (before[i] != after[i]) changes[name] << QString::fromLatin1(after[i]).trimmed();
        }
        return changes;
    }
};

TEST_F(IdentifiersBigProjectWindow, PageAnswersWhileItWorksAndTheSaveWritesTheEditedDefineAlone)
{
    for (const QString& folder : {Original(), Project()}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteBytes(QDir(folder).filePath(QStringLiteral("resource.h")), ResourceH()));
        ASSERT_TRUE(WriteBytes(QDir(folder).filePath(QStringLiteral("app.rc")), QByteArray(AppRc)));
    }
    Form->LoadFile(QDir(Project()).filePath(QStringLiteral("app.rc")));
    Settle();
    QTRY_VERIFY_WITH_TIMEOUT(Module() && Form->FrameAtelier()->SymbolsResourceItem(), 120000);
    ASSERT_FALSE(Form->Dirty());

    // The page chosen in the tree: its rows show at once, while the window's work goes on between events.
    ClickNode(Form->FrameAtelier()->SymbolsResourceItem());
    IResourceItemEditorPtr editor = Form->FrameAtelier()->GetResourceItemEditor();
    auto* page = editor ? dynamic_cast<TFrameAtelierSymbols*>(editor->GetControl()) : nullptr;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    QTreeView* list = page->ListViewSymbols;
    ASSERT_EQ(list->model()->rowCount(), Defines + 4);
    ASSERT_TRUE(page->SymbolsPending()) << "the rows of a list this long are put in order between the window's events";

    // A click on a row in sight meanwhile: chosen at once, with the commands it allows.
    const QModelIndex shown = list->indexAt(QPoint(20, 5));
    ASSERT_TRUE(shown.isValid());
    TResourceSymbol* chosen = page->RowSymbol(shown.siblingAtColumn(0));
    ASSERT_NE(chosen, nullptr);
    Click(list->viewport(), list->visualRect(shown).center());
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(page->RowSymbol(list->selectionModel()->selectedRows().first()), chosen);
    EXPECT_TRUE(page->ActionSymbolEdit->isEnabled());

    // Done: by name, the chosen row still chosen wherever it went, the names the dialog and the string use
    // marked as used.
    QTRY_VERIFY_WITH_TIMEOUT(!page->SymbolsPending(), 120000);
    Settle();
    const auto cell = [list](int Row, int Column) { return list->model()->index(Row, Column).data().toString(); };
    EXPECT_EQ(cell(0, 0), "APP_TITLE");
    EXPECT_EQ(cell(1, 0), "IDC_STATIC");
    EXPECT_EQ(cell(2, 0), "IDC_SYM00000");
    EXPECT_EQ(cell(2, 2), "1000");
    EXPECT_EQ(cell(Defines + 1, 0), SymbolName(Defines - 1));
    EXPECT_EQ(cell(Defines + 3, 0), "IDS_FIRST");
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(page->RowSymbol(list->selectionModel()->selectedRows().first()), chosen);
    TResourceSymbol* used = Module()->Symbols()->Find(SymbolName(10));
    TResourceSymbol* unused = Module()->Symbols()->Find(SymbolName(11));
    TResourceSymbol* title = Module()->Symbols()->Find(QStringLiteral("APP_TITLE"));
    ASSERT_TRUE(used && unused && title);
    const auto mark = [page](const TResourceSymbol* Symbol) { return page->FindSymbolRow(Symbol).data(TFrameAtelierSymbols::RoleStateImage).toInt(); };
    EXPECT_EQ(mark(used), 0) << "the dialog uses it";
    EXPECT_EQ(mark(title), 0) << "the string takes its text";
    EXPECT_EQ(mark(unused), -1);

    // A double-click on the used name's row, its new value typed in the dialog that comes up, Enter.
    const QModelIndex row = page->FindSymbolRow(used);
    list->scrollTo(row);
    Settle();
    bool typed = false;
    QTimer::singleShot(0, qApp, [&] {
        TFormAtelierSymbolsEditSymbol* dialog = nullptr;
        for (int i = 0; i < 400 && !dialog; ++i) {
            dialog = qobject_cast<TFormAtelierSymbolsEditSymbol*>(QApplication::activeModalWidget());
            if (!dialog) QTest::qWait(5);
        }
        if (!dialog) return;
        QTest::keyClick(dialog->EditValue, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->EditValue, QStringLiteral("29999"));
        QTest::keyClick(dialog->EditValue, Qt::Key_Return);
        typed = !dialog->isVisible();
        if (!typed) dialog->reject();
    });
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(row).center()));
    Settle();
    ASSERT_TRUE(typed) << "no symbol dialog came up, or Enter left it open";
    EXPECT_EQ(used->LiteralValue(), "29999");
    EXPECT_EQ(page->FindSymbolRow(used).siblingAtColumn(2).data().toString(), "29999");
    EXPECT_TRUE(Form->Dirty());

    CtrlS();
    QTRY_VERIFY_WITH_TIMEOUT(!Form->Dirty(), 120000);
    const std::map<QString, QStringList> expected{{QStringLiteral("resource.h"), {QStringLiteral("#define IDC_SYM00010 29999")}}};
    EXPECT_EQ(Changes(), expected);
}

} // namespace identifiers_big_project_window_test
