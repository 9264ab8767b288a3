// The string table editor in the real docked main window, on a RES of its own: a double-click edits the
// cell under the pointer, F2 the cell of the column clicked; what is typed is committed once when another
// row is clicked, Esc keeps the old value, and the saved RES read back by windres holds the edits.
#include "../platform/PeerTools.h"
#include "MainWindowTesting.h"
#include "editors/koAtelierStrings.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelierFrame.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the changes an item reports: a commit is one change.
class TChangeCounter : public IResourceItemNotification {
public:
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (Notification == rnChanged) ++Changes;
    }
    int Changes = 0;
};

class StringsEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koAtelierStrings_Initialize();
        ModuleFile = Dir.filePath(QStringLiteral("strings.res"));
        {
            TResourceModule module;
            module.SetDeferDefaultSymbols(true);
            auto* table = new TStringListResourceItem();
            table->SetLanguage(TLanguageID(0x0409));
            module.Items()->Add(table);
            for (uint32_t id : {1u, 2u, 3u}) table->Strings()->AddID(id)->SetValue(QStringLiteral("text %1").arg(id));
            module.SaveToFile(ModuleFile);
        }
        Form = ShowMainWindow(Prompts);
        Form->LoadFile(ModuleFile);
        Settle();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierStrings_Finalize();
        FinalizeResourceKinds();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    TStringListResourceItem* Table() const
    {
        TResourceItemList* items = Frame()->ResourceModule()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (auto* table = qobject_cast<TStringListResourceItem*>(items->Items(i))) return table;
        return nullptr;
    }
    TStringsListView* OpenEditor()
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Table());
        auto* frame = editor ? dynamic_cast<TFrameAtelierStrings*>(editor->GetControl()) : nullptr;
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        EXPECT_TRUE(frame->isVisible());
        return frame->ListViewStrings;
    }
    static QPoint Cell(TStringsListView* List, int Row, int Column)
    {
        return List->visualRect(List->model()->index(Row, Column)).center();
    }
    // Where a cell's centre shows, in the window's coordinates: events go through the window's hit test.
    QPoint At(TStringsListView* List, int Row, int Column) const
    {
        return Form->mapFromGlobal(List->viewport()->mapToGlobal(Cell(List, Row, Column)));
    }
    void Click(TStringsListView* List, int Row, int Column)
    {
        QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, At(List, Row, Column));
        Settle();
    }
    // Press, release, press (a double-click to the window system), release.
    void DoubleClick(TStringsListView* List, int Row, int Column)
    {
        QTest::mouseDClick(Form->windowHandle(), Qt::LeftButton, {}, At(List, Row, Column));
        Settle();
    }
    // The cell the running editor covers, as (row, column); (-1, -1) for none.
    static std::pair<int, int> EditedCell(TStringsListView* List)
    {
        if (!List->Editor()) return {-1, -1};
        const QModelIndex index = List->indexAt(List->Editor()->GetControl()->geometry().center());
        return {index.row(), index.column()};
    }
    // Replaces the text of the running editor as a person does, where the focus is.
    static void TypeOver(const QString& Text)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, Text);
    }
    static void Key(int Key)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(Key));
        Settle();
    }
    QString RowText(TStringsListView* List, int Row, int Column) const
    {
        return List->model()->index(Row, Column).data().toString();
    }
    // The string table of the saved RES as windres reads it back into a script.
    QString SavedStrings()
    {
        Prompts->SaveName = ModuleFile;
        EXPECT_TRUE(Form->SaveFile(false));
        Settle();
        const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
        if (windres.isEmpty()) return {};
        const QString script = Dir.filePath(QStringLiteral("back.rc"));
        const TPeerToolResult run = RunPeerTool(windres, {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-i"), ModuleFile,
                                                          QStringLiteral("-O"), QStringLiteral("rc"), QStringLiteral("-o"), script});
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        QFile file(script);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(file.readAll());
    }

    QTemporaryDir Dir;
    QString ModuleFile;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
};

} // namespace

// A double-click edits the cell under the pointer, on a row selected before or not; what is typed
// reaches the string when another row is clicked, and the saved RES holds it.
TEST_F(StringsEditorWindow, DoubleClickEditsTheCellUnderThePointer)
{
    struct Case {
        const char* Name;
        int Column;
        bool SelectFirst;
        QString Typed;
    } cases[] = {
        {"number of an unselected row", 1, false, QStringLiteral("41")},
        {"text of an unselected row", 2, false, QStringLiteral("first")},
        {"number of the selected row", 1, true, QStringLiteral("42")},
        {"text of the selected row", 2, true, QStringLiteral("second")},
        // Last: a new number would leave the symbol behind.
        {"symbol of an unselected row", 0, false, QStringLiteral("IDS_ONE")},
    };
    TStringsListView* list = OpenEditor();
    ASSERT_NE(list, nullptr);
    TChangeCounter counter;
    Table()->Subscribe(&counter);
    TFinally unsubscribe([&] { Table()->Unsubscribe(&counter); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Row 0 holds the smallest ID: after a change of its number it moves only on a reload.
        list->SetSelected(c.SelectFirst ? 0 : 1);
        Settle();
        DoubleClick(list, 0, c.Column);
        ASSERT_EQ(EditedCell(list), std::make_pair(0, c.Column));
        QWidget* editor = list->Editor()->GetControl();
        EXPECT_TRUE(QApplication::focusWidget() == editor || editor->isAncestorOf(QApplication::focusWidget()));
        TypeOver(c.Typed);
        counter.Changes = 0;
        Click(list, 2, 2);
        EXPECT_EQ(counter.Changes, 1);
        EXPECT_EQ(list->Editor(), nullptr);
        EXPECT_EQ(list->Selected(), 2);
        EXPECT_EQ(RowText(list, 0, c.Column), c.Typed);
    }
    TStringListResourceItem* table = Table();
    ASSERT_EQ(table->Strings()->Count(), 3);
    EXPECT_EQ(table->Strings()->FindID(42)->Value(), "second");
    EXPECT_EQ(table->Strings()->FindID(42)->ID()->Identifier(), "IDS_ONE");
    const QString saved = SavedStrings();
    if (saved.isEmpty()) GTEST_SKIP() << "windres is not installed";
    EXPECT_TRUE(saved.contains(QStringLiteral("42, \"second\""))) << saved.toStdString();
    EXPECT_FALSE(saved.contains(QStringLiteral("\"text 1\""))) << saved.toStdString();
}

// F2 edits the cell of the column last clicked on the selected row; without a click, the text.
TEST_F(StringsEditorWindow, F2EditsTheCellOfTheColumnClicked)
{
    TStringsListView* list = OpenEditor();
    ASSERT_NE(list, nullptr);
    for (int column : {0, 1, 2}) {
        SCOPED_TRACE(column);
        // A click on a row not selected: a click on the selected one edits its cell already.
        const int row = column % 2 == 0 ? 1 : 0;
        Click(list, row, column);
        ASSERT_EQ(list->Editor(), nullptr);
        Key(Qt::Key_F2);
        EXPECT_EQ(EditedCell(list), std::make_pair(row, column));
        Key(Qt::Key_Escape);
        EXPECT_EQ(list->Editor(), nullptr);
    }
    // The column stays the current one on another row chosen with the keyboard.
    Click(list, 0, 1);
    Key(Qt::Key_Down);
    EXPECT_EQ(list->Selected(), 1);
    Key(Qt::Key_F2);
    EXPECT_EQ(EditedCell(list), std::make_pair(1, 1));
    TypeOver(QStringLiteral("7"));
    Key(Qt::Key_Return);
    EXPECT_EQ(list->Editor(), nullptr);
    TStringListResourceItem* table = Table();
    ASSERT_NE(table->Strings()->FindID(7), nullptr);
    EXPECT_EQ(table->Strings()->FindID(7)->Value(), "text 2");
    const QString saved = SavedStrings();
    if (saved.isEmpty()) GTEST_SKIP() << "windres is not installed";
    EXPECT_TRUE(saved.contains(QStringLiteral("7, \"text 2\""))) << saved.toStdString();
}

// Esc, or the same text committed by a click elsewhere, changes nothing: the module stays unmarked
// and Save writes what was read.
TEST_F(StringsEditorWindow, CancelledOrUnchangedEditsMarkNothing)
{
    TStringsListView* list = OpenEditor();
    ASSERT_NE(list, nullptr);
    QFile file(ModuleFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray read = file.readAll();
    file.close();
    for (int column : {0, 1, 2}) {
        SCOPED_TRACE(column);
        DoubleClick(list, 1, column);
        ASSERT_EQ(EditedCell(list), std::make_pair(1, column));
        TypeOver(QStringLiteral("9"));
        Key(Qt::Key_Escape);
        EXPECT_EQ(list->Editor(), nullptr);
        EXPECT_EQ(RowText(list, 1, column), column == 1 ? "2" : column == 2 ? "text 2" : "");
        // The same text typed again and left by a click on another row.
        DoubleClick(list, 1, column);
        ASSERT_EQ(EditedCell(list), std::make_pair(1, column));
        TypeOver(RowText(list, 1, column));
        Click(list, 0, 0);
        EXPECT_EQ(list->Editor(), nullptr);
    }
    // A string added with Ins and left with Esc, nothing typed or something: the row goes again.
    for (const char* typed : {"", "new"}) {
        SCOPED_TRACE(typed);
        Click(list, 1, 2);
        Key(Qt::Key_Insert);
        ASSERT_EQ(list->RowCount(), 4);
        ASSERT_NE(list->Editor(), nullptr);
        TypeOver(QString::fromLatin1(typed));
        Key(Qt::Key_Escape);
        EXPECT_EQ(list->Editor(), nullptr);
        EXPECT_EQ(list->RowCount(), 3);
        EXPECT_EQ(Table()->Strings()->Count(), 3);
        EXPECT_FALSE(Table()->Modified());
        EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
    }
    EXPECT_FALSE(Table()->Modified());
    EXPECT_FALSE(Frame()->ResourceModule()->Modified());
    // Nothing changed: there is nothing to undo.
    auto* strings = qobject_cast<TFrameAtelierStrings*>(list->parentWidget());
    ASSERT_NE(strings, nullptr);
    EXPECT_FALSE(strings->ActionEditUndo->isEnabled());
    EXPECT_EQ(strings->ActionEditUndo->text(), "Undo");
    Prompts->SaveName = ModuleFile;
    Form->SaveFile(false);
    Settle();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), read);
}

// Each command is one step: Ctrl+Z, with the focus back in the list, shows the strings as they were and
// leaves the table unmarked; Ctrl+Y shows the command's result again and marks it. The Undo and Redo
// actions are named after the step they take.
TEST_F(StringsEditorWindow, UndoAndRedoTakeBackOneCommandEach)
{
    TStringsListView* list = OpenEditor();
    ASSERT_NE(list, nullptr);
    auto* strings = qobject_cast<TFrameAtelierStrings*>(list->parentWidget());
    ASSERT_NE(strings, nullptr);
    const auto grid = [list] {
        QStringList rows;
        for (int row = 0; row < list->RowCount(); ++row)
            rows << QStringLiteral("%1|%2|%3").arg(list->model()->index(row, 0).data().toString(), list->model()->index(row, 1).data().toString(),
                                                   list->model()->index(row, 2).data().toString());
        return rows;
    };
    const auto ctrl = [this](Qt::Key Key) {
        QTest::keyClick(Form->windowHandle(), Key, Qt::ControlModifier);
        Settle();
    };
    const struct {
        const char* Step;
        std::function<void()> Gesture;
        QStringList After;
        // A name typed for an unbound string makes its symbol; the undo takes the symbol back (the module
        // keeps its mark for the symbols' change: the last row for that reason).
        const char* Made = nullptr;
    } cases[] = {
        {"string changed",
         [&] {
             DoubleClick(list, 1, 2);
             TypeOver(QStringLiteral("second"));
             Click(list, 2, 1);
         },
         {"|1|text 1", "|2|second", "|3|text 3"}},
        {"string added",
         [&] {
             Click(list, 2, 1);
             Key(Qt::Key_Insert);
             TypeOver(QStringLiteral("fourth"));
             Key(Qt::Key_Return);
         },
         {"|1|text 1", "|2|text 2", "|3|text 3", "|4|fourth"}},
        {"string deleted",
         [&] {
             Click(list, 0, 1);
             Key(Qt::Key_Delete);
         },
         {"|2|text 2", "|3|text 3"}},
        {"string changed",
         [&] {
             DoubleClick(list, 0, 0);
             TypeOver(QStringLiteral("IDS_FIRST"));
             Click(list, 2, 1);
         },
         {"IDS_FIRST|1|text 1", "|2|text 2", "|3|text 3"},
         "IDS_FIRST"},
    };
    const QStringList read = grid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Step);
        c.Gesture();
        ASSERT_EQ(list->Editor(), nullptr);
        EXPECT_EQ(grid(), c.After);
        EXPECT_TRUE(Table()->Modified());
        EXPECT_TRUE(strings->ActionEditUndo->isEnabled());
        EXPECT_EQ(strings->ActionEditUndo->text(), QStringLiteral("Undo %1").arg(QLatin1String(c.Step)));
        ctrl(Qt::Key_Z);
        EXPECT_EQ(grid(), read);
        EXPECT_FALSE(Table()->Modified());
        if (c.Made) EXPECT_EQ(Frame()->ResourceModule()->Symbols()->Find(QLatin1String(c.Made)), nullptr);
        else EXPECT_FALSE(Frame()->ResourceModule()->Modified());
        EXPECT_FALSE(strings->ActionEditUndo->isEnabled());
        EXPECT_EQ(strings->ActionEditRedo->text(), QStringLiteral("Redo %1").arg(QLatin1String(c.Step)));
        ctrl(Qt::Key_Y);
        EXPECT_EQ(grid(), c.After);
        EXPECT_TRUE(Table()->Modified());
        EXPECT_FALSE(strings->ActionEditRedo->isEnabled());
        // Back to what was read for the next case.
        ctrl(Qt::Key_Z);
        EXPECT_EQ(grid(), read);
    }
    // Undone to what was read, the table saves as read.
    QFile file(ModuleFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    Prompts->SaveName = ModuleFile;
    Form->SaveFile(false);
    Settle();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// Ctrl+Z pressed while a cell is open for typing takes back the typing first, in the cell, which stays
// open: nothing typed is lost to a step taken back under it. Pressed again with nothing typed left, it
// ends the edit and takes back the command the cell belongs to: the string Ins added goes (one step
// with its first edit), an edit of a string read changes nothing; an earlier step stays until the next
// press. No editor is left open over a row that went, and the table undone to what was read is unmarked.
TEST_F(StringsEditorWindow, CtrlZInAnOpenCellTakesBackTheTypingFirst)
{
    TStringsListView* list = OpenEditor();
    ASSERT_NE(list, nullptr);
    const auto grid = [list] {
        QStringList rows;
        for (int row = 0; row < list->RowCount(); ++row)
            rows << QStringLiteral("%1|%2|%3").arg(list->model()->index(row, 0).data().toString(), list->model()->index(row, 1).data().toString(),
                                                   list->model()->index(row, 2).data().toString());
        return rows;
    };
    const QStringList read = grid();
    struct TAfter {
        QStringList Grid;
        const char* Editing; // the open cell's text; nullptr: no cell open
        bool Modified;
        Qt::Key Pressed = Qt::Key_Z; // with Ctrl: Z undoes, Y redoes
    };
    const struct {
        const char* Name;
        std::function<void()> Gesture;
        std::vector<TAfter> Presses; // after each Ctrl+Z
    } cases[] = {
        {"a new string's text typed",
         [&] {
             Click(list, 2, 1);
             Key(Qt::Key_Insert);
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fourth"));
         },
         {{{"|1|text 1", "|2|text 2", "|3|text 3", "|4|"}, "", true}, {read, nullptr, false}, {read, nullptr, false}}},
        {"a string read typed over",
         [&] {
             DoubleClick(list, 1, 2);
             TypeOver(QStringLiteral("second"));
         },
         {{read, "text 2", false}, {read, nullptr, false}}},
        {"a new string's text typed after a string was changed",
         [&] {
             DoubleClick(list, 0, 2);
             TypeOver(QStringLiteral("first"));
             Click(list, 2, 1);
             Key(Qt::Key_Insert);
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fourth"));
         },
         {{{"|1|first", "|2|text 2", "|3|text 3", "|4|"}, "", true},
          {{"|1|first", "|2|text 2", "|3|text 3"}, nullptr, true},
          {read, nullptr, false}}},
        // The cell of a string read, its typing taken back: the next press closes it and takes back the
        // step before.
        {"a string read typed over after a string was changed",
         [&] {
             DoubleClick(list, 0, 2);
             TypeOver(QStringLiteral("first"));
             Click(list, 2, 1);
             DoubleClick(list, 1, 2);
             TypeOver(QStringLiteral("second"));
         },
         {{{"|1|first", "|2|text 2", "|3|text 3"}, "text 2", true}, {read, nullptr, false}}},
        // Redo in a cell redoes its typing; with none to redo it keeps what is typed, and a step undone
        // before the Ins is not redone over the new string.
        {"a new string's text typed, undone and redone in its cell",
         [&] {
             DoubleClick(list, 0, 2);
             TypeOver(QStringLiteral("first"));
             Click(list, 2, 1);
             QTest::keyClick(Form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
             Settle();
             Click(list, 2, 1);
             Key(Qt::Key_Insert);
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fourth"));
         },
         {{{"|1|text 1", "|2|text 2", "|3|text 3", "|4|"}, "", true},
          {{"|1|text 1", "|2|text 2", "|3|text 3", "|4|"}, "fourth", true, Qt::Key_Y},
          {{"|1|text 1", "|2|text 2", "|3|text 3", "|4|"}, "fourth", true, Qt::Key_Y},
          {{"|1|text 1", "|2|text 2", "|3|text 3", "|4|"}, "", true},
          {read, nullptr, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Gesture();
        ASSERT_NE(list->Editor(), nullptr);
        int press = 0;
        for (const TAfter& after : c.Presses) {
            SCOPED_TRACE(++press);
            QTest::keyClick(Form->windowHandle(), after.Pressed, Qt::ControlModifier);
            Settle();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            EXPECT_EQ(grid(), after.Grid);
            if (after.Editing) {
                ASSERT_NE(list->Editor(), nullptr) << "the cell was closed";
                EXPECT_EQ(list->Editor()->GetText(), QString::fromLatin1(after.Editing));
                EXPECT_TRUE(list->Editor()->GetControl()->isVisible());
                EXPECT_EQ(QApplication::focusWidget(), list->Editor()->GetControl());
            } else {
                EXPECT_EQ(list->Editor(), nullptr);
                // No editor's control is left showing over the rows.
                for (QLineEdit* edit : list->viewport()->findChildren<QLineEdit*>()) EXPECT_FALSE(edit->isVisible());
            }
            EXPECT_EQ(Table()->Modified(), after.Modified);
        }
        ASSERT_EQ(grid(), read);
    }
    // Back at what was read, the table saves as read.
    QFile file(ModuleFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_FALSE(Form->Dirty());
    Prompts->SaveName = ModuleFile;
    Form->SaveFile(false);
    Settle();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// A resource script named like a RES file opens as the script it is, and Ctrl+S writes it back as that
// script (only the edited text changes), never as a RES file over the person's text.
TEST_F(StringsEditorWindow, ScriptNamedResSavesAsTheScriptItIsInterop)
{
    const QString script = Dir.filePath(QStringLiteral("fake.res"));
    const QByteArray text = "// strings kept as a script\n"
                            "#define IDS_ONE 1\n"
                            "STRINGTABLE\n"
                            "BEGIN\n"
                            "  IDS_ONE \"first\"\n"
                            "  2 \"second\"\n"
                            "END\n";
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    Form->LoadFile(script);
    Settle();
    ASSERT_EQ(Form->Filename(), script);
    TStringsListView* list = OpenEditor();
    ASSERT_NE(list, nullptr);
    DoubleClick(list, 0, 2);
    ASSERT_EQ(EditedCell(list), std::make_pair(0, 2));
    TypeOver(QStringLiteral("edited"));
    Click(list, 1, 2);
    ASSERT_EQ(RowText(list, 0, 2), QStringLiteral("edited"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    EXPECT_FALSE(Form->Dirty());
    QFile saved(script);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray expected = text;
    expected.replace("\"first\"", "\"edited\"");
    EXPECT_EQ(saved.readAll(), expected);
    // A compiler builds it, with the edit.
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const QString back = Dir.filePath(QStringLiteral("back.rc"));
    const TPeerToolResult run = RunPeerTool(windres, {QStringLiteral("-J"), QStringLiteral("rc"), QStringLiteral("-i"), script,
                                                      QStringLiteral("-O"), QStringLiteral("rc"), QStringLiteral("-o"), back});
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    QFile compiled(back);
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    const QString decompiled = QString::fromLatin1(compiled.readAll());
    EXPECT_TRUE(decompiled.contains(QStringLiteral("1, \"edited\""))) << decompiled.toStdString();
    EXPECT_TRUE(decompiled.contains(QStringLiteral("2, \"second\""))) << decompiled.toStdString();
}

// The other way: a RES file named like a script opens as the RES file it is, and Ctrl+S keeps it one.
TEST_F(StringsEditorWindow, ResNamedRcSavesAsTheResItIsInterop)
{
    const QString named = Dir.filePath(QStringLiteral("strings.rc"));
    ASSERT_TRUE(QFile::copy(ModuleFile, named));
    Form->LoadFile(named);
    Settle();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    ASSERT_EQ(Form->Filename(), named);
    TStringsListView* list = OpenEditor();
    ASSERT_NE(list, nullptr);
    DoubleClick(list, 0, 2);
    TypeOver(QStringLiteral("edited"));
    Click(list, 1, 2);
    ASSERT_EQ(RowText(list, 0, 2), QStringLiteral("edited"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('\n').toStdString();
    EXPECT_FALSE(Form->Dirty());
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const QString back = Dir.filePath(QStringLiteral("back.rc"));
    const TPeerToolResult run = RunPeerTool(windres, {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-i"), named,
                                                      QStringLiteral("-O"), QStringLiteral("rc"), QStringLiteral("-o"), back});
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    QFile compiled(back);
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    const QString decompiled = QString::fromLatin1(compiled.readAll());
    EXPECT_TRUE(decompiled.contains(QStringLiteral("1, \"edited\""))) << decompiled.toStdString();
    EXPECT_TRUE(decompiled.contains(QStringLiteral("2, \"text 2\""))) << decompiled.toStdString();
}
