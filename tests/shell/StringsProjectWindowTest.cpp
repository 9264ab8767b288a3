// The string table editor on a script project whose header names its strings, in the real docked main
// window: a string added with Ins takes a name of the header's kind (IDS_STRING201), and Ctrl+Z takes the
// name back with the string, so the table, the module and the window title are as read; Ctrl+S then
// writes nothing, and every file beside the script stays as read.
#include "DialogEditorWindowTesting.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierStrings.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesSymbols.h"

#include <QDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace strings_project_window_test {

namespace {

const char* const Script = "#include \"resource.h\"\r\n"
                           "#include <windows.h>\r\n"
                           "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                           "STRINGTABLE\r\n"
                           "BEGIN\r\n"
                           "    IDS_READY               \"Ready\"\r\n"
                           "END\r\n";

const char* const Header = "//{{NO_DEPENDENCIES}}\r\n"
                           "// Used by app.rc\r\n"
                           "//\r\n"
                           "#define IDS_READY                       200\r\n"
                           "\r\n"
                           "// Next default values for new objects\r\n"
                           "//\r\n"
                           "#ifdef APSTUDIO_INVOKED\r\n"
                           "#ifndef APSTUDIO_READONLY_SYMBOLS\r\n"
                           "#define _APS_NEXT_RESOURCE_VALUE        101\r\n"
                           "#define _APS_NEXT_COMMAND_VALUE         40001\r\n"
                           "#define _APS_NEXT_CONTROL_VALUE         1000\r\n"
                           "#define _APS_NEXT_SYMED_VALUE           101\r\n"
                           "#endif\r\n"
                           "#endif\r\n";

class StringsProjectWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("app.rc")), Script));
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("resource.h")), Header));
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierStrings_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    TStringListResourceItem* Table() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* table = qobject_cast<TStringListResourceItem*>(item)) return table;
        return nullptr;
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // Every file of the project's folder and its bytes.
    std::map<QString, QByteArray> Files() const
    {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(Dir.path()).entryList(QDir::Files)) files[name] = ReadAll(Dir.filePath(name));
        return files;
    }
    void CtrlKey(Qt::Key Key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Key, Qt::ControlModifier);
        Settle();
    }
};

} // namespace

// Ins, a text typed and Enter: the new string is named IDS_STRING201 in the header. Ctrl+Z takes back the
// string and its name: nothing is marked, not the window title either; Ctrl+Y and Ctrl+Z again the same.
// Ctrl+S then writes no file; another string's text typed and saved changes that text in the script and
// leaves the header as read, its counter of new names included.
TEST_F(StringsProjectWindow, UndoOfAnAddedStringTakesBackItsNameAndTheMark)
{
    Form->LoadFile(Dir.filePath(QStringLiteral("app.rc")));
    Settle();
    ASSERT_NE(Table(), nullptr);
    const std::map<QString, QByteArray> read = Files();
    IResourceItemEditorPtr editor = EditInWindow(*Form, Table());
    auto* frame = editor ? dynamic_cast<TFrameAtelierStrings*>(editor->GetControl()) : nullptr;
    ASSERT_NE(frame, nullptr);
    TStringsListView* list = frame->ListViewStrings;
    const QPoint row = list->visualRect(list->model()->index(0, 2)).center();
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, Form->mapFromGlobal(list->viewport()->mapToGlobal(row)));
    Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    Settle();
    ASSERT_NE(list->Editor(), nullptr);
    TypeOver(QStringLiteral("Saved"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    ASSERT_EQ(Table()->Strings()->Count(), 2);
    ASSERT_NE(Module()->Symbols()->Find(QStringLiteral("IDS_STRING201")), nullptr);
    ASSERT_TRUE(TitleMarked());

    for (const char* round : {"undone", "redone and undone again"}) {
        SCOPED_TRACE(round);
        CtrlKey(Qt::Key_Z);
        EXPECT_EQ(Table()->Strings()->Count(), 1);
        EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("IDS_STRING201")), nullptr);
        EXPECT_FALSE(Table()->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
        CtrlKey(Qt::Key_Y);
        EXPECT_EQ(Table()->Strings()->Count(), 2);
        EXPECT_NE(Module()->Symbols()->Find(QStringLiteral("IDS_STRING201")), nullptr);
        EXPECT_TRUE(TitleMarked());
    }
    CtrlKey(Qt::Key_Z);
    EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
    Prompts->WarningAnswer = true;
    CtrlKey(Qt::Key_S);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Files() == read) << "an unedited save wrote a file";

    // Another edit then saved: the script holds it, and the header is as read (no name, no counter moved).
    const QPoint text = list->visualRect(list->model()->index(0, 2)).center();
    QTest::mouseDClick(Form->windowHandle(), Qt::LeftButton, {}, Form->mapFromGlobal(list->viewport()->mapToGlobal(text)));
    Settle();
    ASSERT_NE(list->Editor(), nullptr);
    TypeOver(QStringLiteral("Go"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    ASSERT_TRUE(TitleMarked());
    CtrlKey(Qt::Key_S);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('|')).toStdString();
    std::map<QString, QByteArray> expected = read;
    expected[QStringLiteral("app.rc")].replace("\"Ready\"", "\"Go\"");
    const std::map<QString, QByteArray> after = Files();
    for (const auto& [name, bytes] : expected) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(after.count(name));
        EXPECT_EQ(after.at(name).toStdString(), bytes.toStdString());
    }
}

} // namespace strings_project_window_test
