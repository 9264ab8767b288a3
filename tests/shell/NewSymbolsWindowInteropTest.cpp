// Names typed in the real docked main window as a person types them, and what C code and the resource
// compilers then see: a name typed as a new resource's ID is defined in the project's header, a new
// project saved as a script has a header with every symbol, and a string whose text is a macro of the
// project is changed where the macro is defined.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierStrings.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koDialogs.h"
#include "shell/koTreeView.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

// Its own names: the test files of a folder compile together.
namespace new_symbols_window_test {

namespace {

const char* const WizardProject = ATELIER_TESTS_DIR "/fixtures/rc/save-as/wizard-project";

// What windres or llvm-rc makes of Script in Folder, by record key; Errors gets what the tool said. The
// tools read `res\\app.rc2` in an #include and `res\app.ico` in a statement as names of one file on this
// system: they compile a copy of the folder that gives both names to every file of a subfolder.
std::map<QString, QByteArray> Compiled(TResourceCompiler Compiler, const QString& Folder, const QString& Script, QString& Errors)
{
    std::map<QString, QByteArray> records;
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return records;
    const QString view = Folder + QStringLiteral("-peers");
    QDir(view).removeRecursively();
    for (const auto& [name, data] : FilesBelow(Folder)) {
        QStringList names{name};
        if (name.contains(QLatin1Char('/'))) names << QString(name).replace(QLatin1Char('/'), QLatin1Char('\\'))
                                                   << QString(name).replace(QLatin1Char('/'), QStringLiteral("\\\\"));
        for (const QString& spelled : names) {
            QDir().mkpath(QFileInfo(QDir(view).filePath(spelled)).absolutePath());
            WriteAll(QDir(view).filePath(spelled), data);
        }
    }
    const QString res = QDir(view).filePath(QStringLiteral("out.res"));
    const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, Script, res), 60000, view);
    Errors = run.Ok() ? QString() : run.Describe();
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    QFile::remove(res);
    return records;
}

bool HasCompilers()
{
    return !FindPeerTool(QString::fromLatin1(ResourceCompilerName(TResourceCompiler::Windres))).isEmpty() &&
           !FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc")).isEmpty();
}

// C code that includes Header and names Symbol, checked by the mingw-w64 compiler.
TPeerToolResult CompileC(const QString& Folder, const QString& Header, const QString& Symbol)
{
    const QString source = QDir(Folder).filePath(QStringLiteral("uses.c"));
    WriteAll(source, QStringLiteral("#include <windows.h>\n#include \"%1\"\nLPCSTR resource_name(void) { return MAKEINTRESOURCEA(%2); }\n")
                         .arg(Header, Symbol)
                         .toLatin1());
    const TPeerToolResult run =
        RunPeerTool(FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc")), {QStringLiteral("-fsyntax-only"), source}, 60000, Folder);
    QFile::remove(source);
    return run;
}

class NewSymbolsWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    // A copy of the wizard's project in a folder of its own, opened in the window.
    QString OpenWizardProject(const QString& Name)
    {
        const QString project = Dir.filePath(Name);
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(WizardProject))) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            EXPECT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        EXPECT_NE(Module(), nullptr);
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
        return project;
    }
    // Add > kind from the Resource menu's command; the item it made.
    TCustomResourceItem* AddKind(TResourceItemClass Kind)
    {
        QSet<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before << item;
        GuardedCall([&] { Form->FrameAtelier()->ItemCommands()->ResourceAddKind(Kind); });
        Settle();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.contains(item) && !item->Parent() && item->ClassType() == Kind) return item;
        return nullptr;
    }
    // The item's node clicked in the tree and Name typed over its ID in the Properties pane, then Enter.
    void TypeID(TCustomResourceItem* Item, const QString& Name)
    {
        ClickNode(Item);
        if (HasFatalFailure()) return;
        PaneText(QStringLiteral("ID"), Name);
    }
    // The strings editor opened on the table, the text Old double-clicked and Typed typed over it, Enter.
    TFrameAtelierStrings* TypeString(const QString& Old, const QString& Typed)
    {
        TCustomResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item)) table = item;
        auto* frame = OpenEditor<TFrameAtelierStrings>(table);
        if (!frame) return nullptr;
        TStringsListView* list = frame->ListViewStrings;
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 2).data().toString() == Old) row = r;
        EXPECT_GE(row, 0) << Old.toStdString();
        if (row < 0) return nullptr;
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(list->model()->index(row, 2)).center()));
        Settle();
        EXPECT_NE(list->Editor(), nullptr);
        if (!list->Editor()) return nullptr;
        TypeOverAndEnter(Typed);
        return frame;
    }
};

} // namespace

// Add > Menu or Dialog in the wizard's project, a name typed as its ID, Ctrl+S: the header defines the
// name as the number the designer's counter gave the resource, and the counter moves past it; the script
// names the resource by it and only those two files change. C code that includes the header and names
// the resource compiles, and both compilers build the resource under that number.
TEST_F(NewSymbolsWindow, ANameTypedAsANewResourcesIDIsDefinedInTheHeaderInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const struct {
        const char* Kind;
        TResourceItemClass Class;
        const char* Name;
        const char* Statement;
        const char* Type;
    } cases[] = {
        {"menu", TMenuResourceItem::ClassInfo(), "IDR_NEWMENU", "MENU", "#4"},
        {"dialog", TDialogResourceItem::ClassInfo(), "IDD_NEWDLG", "DIALOG", "#5"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const QString project = OpenWizardProject(QStringLiteral("project%1").arg(++n));
        const auto read = FilesBelow(project);
        TCustomResourceItem* item = AddKind(c.Class);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->NameIsInteger());
        const int number = item->NameInteger();
        EXPECT_EQ(number, 131) << "the designer's next resource value";
        TypeID(item, QString::fromLatin1(c.Name));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        Prompts->WarningAnswer = true;
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());

        const auto saved = FilesBelow(project);
        for (const auto& [name, data] : read)
            if (name != QLatin1String("app.rc") && name != QLatin1String("resource.h"))
                EXPECT_EQ(saved.at(name), data) << name.toStdString();
        const QString header = QString::fromLatin1(saved.at(QStringLiteral("resource.h")));
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(QLatin1String(c.Name)).arg(number))))
            << header.toStdString();
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("_APS_NEXT_RESOURCE_VALUE\\s+132\\b")))) << header.toStdString();
        const QString script = QString::fromLatin1(saved.at(QStringLiteral("app.rc")));
        EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("^%1\\s+%2").arg(QLatin1String(c.Name), QLatin1String(c.Statement)),
                                                       QRegularExpression::MultilineOption)))
            << script.toStdString();
        // What was read stays as it was: the new lines come in, nothing read goes.
        for (const QByteArray& line : read.at(QStringLiteral("app.rc")).split('\n'))
            EXPECT_TRUE(saved.at(QStringLiteral("app.rc")).contains(line)) << line.toStdString();

        const TPeerToolResult c_code = CompileC(project, QStringLiteral("resource.h"), QString::fromLatin1(c.Name));
        EXPECT_TRUE(c_code.Ok()) << c_code.Describe().toStdString();
        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
            if (records.empty() && errors.isEmpty()) continue; // not installed
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            bool byNumber = false, byText = false;
            for (const auto& [key, data] : records) {
                byNumber = byNumber || key.startsWith(QStringLiteral("%1/#%2/").arg(QLatin1String(c.Type)).arg(number));
                byText = byText || key.contains(QLatin1String(c.Name));
            }
            EXPECT_TRUE(byNumber) << "built under its number";
            EXPECT_FALSE(byText) << "built under a text name";
        }
    }
}

// File > New, Add > Dialog, IDD_MAIN typed as its ID, File > Save As app.rc in an empty folder: the
// folder gets resource.h defining IDD_MAIN, the script includes it, C code that includes it compiles, and
// both compilers build the dialog under the header's number.
TEST_F(NewSymbolsWindow, ANewProjectSavedAsAScriptHasAHeaderWithItsSymbolsInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    Form->NewFile();
    Settle();
    ASSERT_NE(Module(), nullptr);
    TCustomResourceItem* dialog = AddKind(TDialogResourceItem::ClassInfo());
    ASSERT_NE(dialog, nullptr);
    TypeID(dialog, QStringLiteral("IDD_MAIN"));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_TRUE(dialog->NameIsInteger()) << "named by a symbol, not by a text name";
    const int number = dialog->NameInteger();

    const QString folder = Dir.filePath(QStringLiteral("x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Prompts->SaveName = QDir(folder).filePath(QStringLiteral("app.rc"));
    Prompts->WarningAnswer = true;
    Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const QString header = QString::fromLatin1(ReadAll(QDir(folder).filePath(QStringLiteral("resource.h"))));
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+IDD_MAIN\\s+%1\\b").arg(number)))) << header.toStdString();
    const QString script = QString::fromLatin1(ReadAll(QDir(folder).filePath(QStringLiteral("app.rc"))));
    EXPECT_TRUE(script.contains(QLatin1String("#include \"resource.h\""))) << script.toStdString();

    const TPeerToolResult c_code = CompileC(folder, QStringLiteral("resource.h"), QStringLiteral("IDD_MAIN"));
    EXPECT_TRUE(c_code.Ok()) << c_code.Describe().toStdString();
    for (TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const auto records = Compiled(compiler, folder, QStringLiteral("app.rc"), errors);
        if (records.empty() && errors.isEmpty()) continue;
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        bool byNumber = false;
        for (const auto& [key, data] : records) byNumber = byNumber || key.startsWith(QStringLiteral("#5/#%1/").arg(number));
        EXPECT_TRUE(byNumber) << "the dialog built under its number";
    }
}

// The wizard's project: IDS_TITLE's text is APP_TITLE, defined in names.rc2 beside the script and used by
// nothing else. Its text typed in the strings editor, Ctrl+S: the definition changes, the script and every
// other file stay as read, and both compilers build the new text into the string. Where names.rc2 cannot
// be written, the edit is refused as it is typed, with the file named, and the macro stays in the script.
TEST_F(NewSymbolsWindow, AStringsMacroIsChangedWhereItIsDefinedInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const struct {
        const char* Case;
        bool Writable;
    } cases[] = {{"names.rc2 writable", true}, {"names.rc2 read-only", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString project = Dir.filePath(QStringLiteral("macro%1").arg(++n));
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(WizardProject))) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            ASSERT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        const QString names = QDir(project).filePath(QStringLiteral("names.rc2"));
        if (!c.Writable) ASSERT_TRUE(QFile::setPermissions(names, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Every file is writable to root: the refusal is seen where the tests run as a person.
        if (!c.Writable && QFileInfo(names).isWritable()) continue;
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        ASSERT_NE(Module(), nullptr);
        const auto read = FilesBelow(project);
        Prompts->Errors.clear();
        Prompts->WarningAnswer = true;
        ASSERT_NE(TypeString(QStringLiteral("Demo Application"), QStringLiteral("Demo App 2")), nullptr);
        if (!c.Writable) {
            ASSERT_EQ(Prompts->Errors.size(), 1) << "refused without a word";
            EXPECT_TRUE(Prompts->Errors.front().contains(QLatin1String("names.rc2"))) << Prompts->Errors.front().toStdString();
            EXPECT_FALSE(Form->Dirty());
            Prompts->Errors.clear();
        } else {
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        }
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());

        const auto saved = FilesBelow(project);
        for (const auto& [name, data] : read)
            if (name != QLatin1String("names.rc2")) EXPECT_EQ(saved.at(name), data) << name.toStdString();
        QByteArray expected = read.at(QStringLiteral("names.rc2"));
        if (c.Writable) expected.replace("#define APP_TITLE \"Demo Application\"", "#define APP_TITLE \"Demo App 2\"");
        EXPECT_EQ(saved.at(QStringLiteral("names.rc2")), expected);

        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
            if (records.empty() && errors.isEmpty()) continue;
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            // IDS_TITLE 201 is the second string of block 13.
            const auto block = records.find(QStringLiteral("#6/#13/0409"));
            ASSERT_NE(block, records.end());
            const char16_t* text = c.Writable ? u"Demo App 2" : u"Demo Application";
            const QByteArray bytes(reinterpret_cast<const char*>(text), int(std::char_traits<char16_t>::length(text)) * 2);
            EXPECT_TRUE(block->second.contains(bytes)) << block->second.toHex().toStdString();
        }
        QFile::setPermissions(names, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

// The module read again after a string typed in the wizard's project, by File > Revert or by "Keep theirs
// and reload" when another program changed the script before Ctrl+S: the person is where they were: the
// string table chosen in the tree, its editor open on the table read again, the tree's type nodes open
// as they were (Bitmap and the table's open, the others closed).
TEST_F(NewSymbolsWindow, ReadingAgainKeepsTheChosenItemItsEditorAndTheOpenNodes)
{
    enum class TRoute { Revert, KeepTheirs };
    const struct {
        const char* Case;
        TRoute Route;
    } cases[] = {{"Revert", TRoute::Revert}, {"keep theirs and reload", TRoute::KeepTheirs}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString project = OpenWizardProject(QStringLiteral("reload%1").arg(++n));
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        // The Bitmap node opened with the keyboard, as a person opens it.
        QTreeWidgetItem* bitmaps = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == QLatin1String("Bitmap")) bitmaps = tree->topLevelItem(i);
        ASSERT_NE(bitmaps, nullptr);
        tree->setCurrentItem(bitmaps);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Right);
        Settle();
        ASSERT_TRUE(bitmaps->isExpanded());
        ASSERT_NE(TypeString(QStringLiteral("Ready"), QStringLiteral("Ready now")), nullptr);
        ASSERT_TRUE(Form->Dirty());
        TCustomResourceItem* edited = Form->FrameAtelier()->EditResourceItem();
        ASSERT_NE(edited, nullptr);
        const TResourceIdent type = edited->ResourceType(), name = edited->Name();
        QStringList open;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isExpanded()) open << tree->topLevelItem(i)->text(0);
        ASSERT_NE(tree->currentItem(), nullptr);
        const QString chosen = tree->currentItem()->text(0);

        Prompts->WarningAnswer = true;
        if (c.Route == TRoute::Revert) {
            Form->Action(QStringLiteral("ActionFileRevert"))->trigger();
        } else {
            // Another program's change, a second later so that the file's time differs.
            QTest::qWait(1100);
            const QString script = QDir(project).filePath(QStringLiteral("app.rc"));
            ASSERT_TRUE(WriteAll(script, ReadAll(script) + "// changed by another program\r\n"));
            Prompts->ChangedElsewhereAnswer = IMainFormPrompts::paNo;
            CtrlS();
        }
        Settle();
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0), chosen);
        TCustomResourceItem* shown = Form->FrameAtelier()->EditResourceItem();
        ASSERT_NE(shown, nullptr) << "the editor is open again";
        EXPECT_EQ(shown->ResourceType(), type);
        EXPECT_EQ(shown->Name(), name);
        EXPECT_TRUE(Module()->Items()->Contains(shown));
        QStringList reopened;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isExpanded()) reopened << tree->topLevelItem(i)->text(0);
        EXPECT_EQ(reopened, open);
        EXPECT_TRUE(open.contains(QStringLiteral("Bitmap"))) << open.join(',').toStdString();
    }
}

// The picture dialogs (the bitmap editor's Load image and Save as, a layer's file) open beside the module
// that is open, not in the folder the program was started from; once a file was chosen in another folder,
// the next one opens there, until another module opens.
TEST_F(NewSymbolsWindow, PictureDialogsOpenInTheModulesFolderThenTheLastUsed)
{
    const QString project = OpenWizardProject(QStringLiteral("project"));
    ASSERT_NE(QDir::currentPath(), QDir(project).absolutePath());
    const auto folderOf = [](TOpenPictureDialog& Dialog) { return QDir(Dialog.directory()).absolutePath(); };
    {
        TOpenPictureDialog open(Form.get());
        EXPECT_EQ(folderOf(open), QDir(project).absolutePath());
        TSavePictureDialog save(Form.get());
        EXPECT_EQ(folderOf(save), QDir(project).absolutePath());
        // A picture chosen in the res folder.
        open.setFileMode(QFileDialog::ExistingFile);
        open.setDirectory(QDir(project).filePath(QStringLiteral("res")));
        open.selectFile(QStringLiteral("logo.bmp"));
        static_cast<QDialog&>(open).accept();
    }
    {
        TOpenPictureDialog next(Form.get());
        EXPECT_EQ(folderOf(next), QDir(project).absoluteFilePath(QStringLiteral("res")));
    }
    const QString other = OpenWizardProject(QStringLiteral("other"));
    TOpenPictureDialog again(Form.get());
    EXPECT_EQ(folderOf(again), QDir(other).absolutePath());
}

} // namespace new_symbols_window_test
